// The PTC reader's life: Init on the .neu with the study's .pnu beside it, Close, and the
// element accessors answered from the h-mesh. Its file test and texts are its format row's.
#include "MorImportCae/Readers/Ptc/PtcReader.h"

#include <algorithm>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"

namespace {

// A null buffer becomes an empty text, so log messages can name a path that was never set.
gzn::String Text(const WqString& s)
{
    return gzn::String(s.GetPtr() ? s.GetPtr() : L"");
}

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// The position of the last separator before `end`; -1 when none.
int LastSeparator(const wchar_t* p, int end)
{
    // Scans backward from end - 1, so an end of 0 gives -1 without reading p.
    for (int i = end - 1; i >= 0; --i)
        if (IsSeparator(p[i]))
            return i;
    return -1;
}

} // namespace

PtcReader::~PtcReader()
{
    CloseNeuFile();
}

WqString PtcReader::pnuPathOf(const WqString& neuPath)
{
    const wchar_t* p = neuPath.GetPtr();
    if (!p)
        return WqString();
    const int length = neuPath.GetLengthConst();
    // Trace for "a/study/run/model.neu": the last separator is at 11, so the name starts at 12 and
    // is 9 long; the study separator is at 7; the result is "a/study/" + "model" + ".pnu".
    const int nameStart = LastSeparator(p, length) + 1;
    const int nameLength = length - nameStart;
    // At most four characters leaves no name once the four-character extension is cut.
    if (nameLength <= 4)
        return WqString();
    const int analysisEnd = LastSeparator(p, length);
    if (analysisEnd < 0)
        return WqString();
    const int studyEnd = LastSeparator(p, analysisEnd);
    // The .neu needs both an analysis folder and, above it, a study folder; with fewer separators
    // no path is made.
    if (studyEnd < 0)
        return WqString();
    // The study folder, its separator, the .neu's name without its last four characters.
    WqString base = neuPath.Mid(nameStart, nameLength - 4);
    return neuPath.Left(studyEnd + 1) + base + WqString(L".pnu");
}

bool PtcReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    gzn::Logger* logger = m_logger;
    // Logs at error level when the logger allows it, sets WQ_ERR_OPEN and returns false, so each
    // check below can return its result directly.
    auto fail = [&](const gzn::String& message, const gzn::CodeLocation& location) {
        if (logger->level() >= gzn::Logger::LEVEL_ERROR)
            logger->error(message, location);
        WqError::Set(error, WQ_ERR_OPEN);
        return false;
    };
    if (!formatInfo().library)
        return failLibraryNotBuilt(files, error);
    // Neither of these failures sets error or logs here.
    if (files.GetCount() < 1 || !beginLibrary())
        return false;
    // Paths keep their separators: the file system takes '/' and the derivation takes both.
    m_neuFile = WqToBackslashes(files.GetAt(0));
    if (!(WqGetFileExtension(m_neuFile) == L".neu"))
        return fail(gzn::String("Error initializing reader. File %1 has wrong extension.").arg(Text(m_neuFile)),
                    GZN_CODE_LOCATION);
    if (!WqFileIsAccessible(m_neuFile, 0) || WqFileIsNonRegular(m_neuFile))
        return fail(gzn::String("Error initializing reader. File %1 cannot be read.").arg(Text(m_neuFile)),
                    GZN_CODE_LOCATION);
    m_pnuFile = pnuPathOf(m_neuFile);
    if (!m_pnuFile.IsEmpty()) {
        // The study file is named exactly first, then without regard to case.
        const WqString found = WqFindFileNoCase(m_pnuFile);
        if (!found.IsEmpty())
            m_pnuFile = found;
    }
    // An empty derived path, from a short name or too few folders, takes the same "cannot be read"
    // message as a missing or non-regular file.
    if (m_pnuFile.IsEmpty() || !WqFileIsAccessible(m_pnuFile, 0) || WqFileIsNonRegular(m_pnuFile))
        return fail(gzn::String("Error initializing reader. File %1 cannot be read.").arg(Text(m_pnuFile)),
                    GZN_CODE_LOCATION);
    // A failed open has been logged by the access object with the kit's error.
    if (!m_vdmAccess.open(formatInfo().formatCode, firstFileUtf8(files)))
        return false;
    if (!VdmReader::Init(files, nullptr, nullptr))
        return fail("Error initializing reader", GZN_CODE_LOCATION);
    bool cannotOpen = false;
    // The flag chooses between the text and binary readers of both files; failing to open the .neu
    // here still fails Init.
    m_neuBinary = ReaderUtils::isBinaryFile(m_neuFile, &cannotOpen);
    if (cannotOpen)
        return fail("Error initializing reader", GZN_CODE_LOCATION);
    return true;
}

bool PtcReader::Close()
{
    // The h-mesh arrays are left as they are, so the element accessors keep answering after Close.
    VdmFormatReader::Close();
    CloseNeuFile();
    return true;
}

// ------------------------------------------------------------------------ element accessors

bool PtcReader::getElementTypes(int* types)
{
    // The caller's buffer must hold hElementCount() entries.
    if (!m_elementTypes.empty())
        std::copy(m_elementTypes.begin(), m_elementTypes.end(), types);
    return true;
}

bool PtcReader::getElementNodeCounts(std::vector<int>& counts)
{
    const std::size_t n = m_elementTypes.size();
    counts.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        counts[i] = m_elementOffsets[i + 1] - m_elementOffsets[i];
    return true;
}

bool PtcReader::getElementIds(std::vector<int>& ids)
{
    ids = m_elementIds;
    return true;
}

bool PtcReader::getElementConnectivity(std::vector<int>& nodes, std::vector<int>& offsets)
{
    if (!getElementNodeOffsets(offsets))
        return false;
    nodes = m_connectivity;
    return true;
}

bool PtcReader::getElementNodeOffsets(std::vector<int>& offsets)
{
    offsets = m_elementOffsets;
    if (offsets.empty())
        offsets.assign(1, 0);
    return true;
}

// ------------------------------------------------------------------------ lookups

bool PtcReader::nodeList(int nodeId, const int*& first, int& count) const
{
    // A p-node's own list is checked first, so an h-node sharing that id answers with the p-node's
    // list.
    const auto p = m_pNodePElements.find(nodeId);
    if (p != m_pNodePElements.end()) {
        first = p->second.data();
        count = static_cast<int>(p->second.size());
        return true;
    }
    const auto* h = m_hNodePElements.find(nodeId);
    if (!h)
        return false;
    // An h-node's entry holds its start in the pool and its count.
    first = m_hNodeListPool.data() + h->first;
    count = h->second;
    return true;
}

std::vector<int> PtcReader::nodePElements(int nodeId) const
{
    const int* first = nullptr;
    int count = 0;
    if (!nodeList(nodeId, first, count))
        return std::vector<int>();
    return std::vector<int>(first, first + count);
}

int PtcReader::hNodeClass(int nodeId) const
{
    const int* found = m_hNodeClasses.find(nodeId);
    // An unclassed h-node reads as 0, below the class 4 that AddMissingTets looks for.
    return found ? *found : 0;
}

int PtcReader::elementIndexOfId(int id) const
{
    const int* found = m_elementIndexOfId.find(id);
    // Indices are stored plus one, so 0 never stands for a real index.
    return found ? *found - 1 : -1;
}
