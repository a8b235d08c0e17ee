// The p-mesh (".pnu") and the h-mesh (the h-node and h-element sections at the start of the
// ".neu"), text or binary, the p-elements of every p-node and h-node, the p-element of every
// h-element and the element group of the h-mesh.
//
// Text records are lines of tokens separated by blanks, tabs or commas; a number is an
// optional sign and digits (what follows the digits is ignored, as a carriage return at the
// end of a line), and 2147483647 marks a token that is no number. Binary records are 4-byte
// words in the .neu's byte order (a first byte of 2 is this host's order).
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/ReaderUtils.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"

namespace {

constexpr int kNoNumber = INT_MAX;

gzn::String Text(const WqString& s)
{
    return gzn::String(s.GetPtr() ? s.GetPtr() : L"");
}

std::int64_t SizeOf(std::FILE* f)
{
    return WqGetFileLength(f);
}

// Lines of a file read as bytes: a carriage return before the line feed is dropped, a last
// line without line feed counts.
class LineReader
{
public:
    explicit LineReader(std::FILE* f) : m_file(f) {}

    bool next(std::string& line)
    {
        line.clear();
        // In pieces up to the line feed: a line may be of any length.
        char piece[4096];
        bool any = false;
        while (std::fgets(piece, sizeof piece, m_file)) {
            any = true;
            const std::size_t n = std::strlen(piece);
            if (n > 0 && piece[n - 1] == '\n') {
                line.append(piece, n - 1);
                break;
            }
            line.append(piece, n);
        }
        if (!any)
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

private:
    std::FILE* m_file;
};

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

// Splits a line into at most `most` tokens; the number of words, which may be above `most`.
int Tokens(const std::string& line, const char** starts, int most)
{
    int count = 0;
    bool inWord = false;
    for (const char& c : line) {
        if (IsSeparator(c) || c == '\r') {
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (count < most)
                starts[count] = &c;
            ++count;
            inWord = true;
        }
    }
    return count;
}

// The number a token starts with; kNoNumber when it starts with none or leaves the int range.
int ToInt(const char* p)
{
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return kNoNumber;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return kNoNumber;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value >= INT_MAX)
        return kNoNumber;
    return static_cast<int>(value);
}

// A line of exactly n tokens whose first `numbers` tokens are numbers; those land in out.
bool ReadNumbers(LineReader& reader, std::string& line, int n, int numbers, int* out)
{
    const char* starts[16];
    if (!reader.next(line) || Tokens(line, starts, 16) != n)
        return false;
    for (int i = 0; i < numbers; ++i) {
        out[i] = ToInt(starts[i]);
        if (out[i] == kNoNumber)
            return false;
    }
    return true;
}

// The node ids of a record up to its first 0: their count.
int NodeCount(const int* nodes)
{
    int n = 0;
    while (n < 8 && nodes[n] != 0)
        ++n;
    return n;
}

void Swap(int* words, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned int v = static_cast<unsigned int>(words[i]);
        v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
        words[i] = static_cast<int>(v);
    }
}

bool ReadWords(std::FILE* f, int* words, int n, bool swap)
{
    if (std::fread(words, 4, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n))
        return false;
    if (swap)
        Swap(words, n);
    return true;
}

// Keeps the entries of `list` that occur in [other, other + n), in their order.
void Intersect(std::vector<int>& list, const int* other, int n)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::find(other, other + n, list[i]) != other + n)
            list[kept++] = list[i];
    list.resize(kept);
}

// Bytes that a record of `tokens` text tokens takes at least (a character and a separator
// each).
constexpr std::int64_t TextBytes(int tokens)
{
    return 2 * static_cast<std::int64_t>(tokens);
}

// Whether `count` records of at least `bytes` bytes fit into `available` bytes.
bool Fits(std::int64_t count, std::int64_t bytes, std::int64_t available)
{
    return count >= 0 && available >= 0 && count <= available / bytes;
}

} // namespace

int PtcReader::ConvertElementCode(int code, int nodeCount)
{
    switch (static_cast<unsigned int>(code)) {
    case 0:
        return nodeCount == 1 ? WQFEM_ELEM_POINT : nodeCount == 2 ? WQFEM_ELEM_BEAM : WQFEM_ELEM_UNKNOWN;
    case 1:
        return nodeCount == 2 ? WQFEM_ELEM_BEAM : WQFEM_ELEM_UNKNOWN;
    case 3:
        return nodeCount == 3 ? WQFEM_ELEM_TRIANGLE : WQFEM_ELEM_UNKNOWN;
    case 4:
        return nodeCount == 4 ? WQFEM_ELEM_QUAD : WQFEM_ELEM_UNKNOWN;
    case 6:
        return nodeCount == 4 ? WQFEM_ELEM_TETRAHEDRON : WQFEM_ELEM_UNKNOWN;
    case 12:
        return nodeCount == 8 ? WQFEM_ELEM_HEXAHEDRON : WQFEM_ELEM_UNKNOWN;
    default:
        return WQFEM_ELEM_UNKNOWN;
    }
}

// ------------------------------------------------------------------------ p-mesh

void PtcReader::AddPElement(int index, int id, int code, const int* nodes, int nodeCount)
{
    m_pElementIds[static_cast<std::size_t>(index)] = id;
    if (ConvertElementCode(code, nodeCount) == WQFEM_ELEM_UNKNOWN)
        return;
    for (int k = 0; k < nodeCount; ++k) {
        std::vector<int>& list = m_pNodePElements[nodes[k]];
        // A record naming a node twice lists its element once.
        if (list.empty() || list.back() != index)
            list.push_back(index);
    }
}

bool PtcReader::ReadPElementsText()
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(ReaderUtils::openFile(m_pnuFile, WqString(L"rb")),
                                                           std::fclose);
    if (!file)
        return false;
    const std::int64_t size = SizeOf(file.get());
    LineReader reader(file.get());
    std::string line;
    int head[3] = {0, 0, 0};
    const char* starts[16];
    if (!reader.next(line) || Tokens(line, starts, 16) != 3)
        return false;
    head[1] = ToInt(starts[1]);
    head[2] = ToInt(starts[2]);
    const int count = head[2];
    if (head[1] == kNoNumber || count == kNoNumber || !Fits(count, TextBytes(13), size))
        return false;
    m_pElementIds.assign(static_cast<std::size_t>(count), 0);
    m_pNodePElements.clear();
    for (int i = 0; i < count; ++i) {
        if (!reader.next(line) || Tokens(line, starts, 16) != 13)
            return false;
        int record[10] = {0};
        for (int k = 0; k < 2; ++k)
            if ((record[k] = ToInt(starts[k])) == kNoNumber)
                return false;
        // The node ids up to the first 0; what follows is not read.
        for (int k = 2; k < 10; ++k) {
            if ((record[k] = ToInt(starts[k])) == kNoNumber)
                return false;
            if (record[k] == 0)
                break;
        }
        const int* nodes = record + 2;
        AddPElement(i, record[0], record[1], nodes, NodeCount(nodes));
    }
    return true;
}

bool PtcReader::ReadPElementsBinary()
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(ReaderUtils::openFile(m_pnuFile, WqString(L"rb")),
                                                           std::fclose);
    if (!file) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String("Failed to open geometry file : %1").arg(Text(m_pnuFile)), GZN_CODE_LOCATION);
        return false;
    }
    const std::int64_t size = SizeOf(file.get());
    int head[7];
    if (!ReadWords(file.get(), head, 7, m_swap))
        return false;
    const int count = head[6];
    if (!Fits(count, 52, size - 28))
        return false;
    m_pElementIds.assign(static_cast<std::size_t>(count), 0);
    m_pNodePElements.clear();
    for (int i = 0; i < count; ++i) {
        int record[13];
        if (!ReadWords(file.get(), record, 13, m_swap))
            return false;
        const int* nodes = record + 2;
        AddPElement(i, record[0], record[1], nodes, NodeCount(nodes));
    }
    return true;
}

// ------------------------------------------------------------------------ h-nodes

bool PtcReader::OpenNeuFile()
{
    CloseNeuFile();
    m_neuStream = ReaderUtils::openFile(m_neuFile, WqString(L"rb"));
    if (!m_neuStream) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String("Failed to open geometry file : %1").arg(Text(m_neuFile)), GZN_CODE_LOCATION);
        return false;
    }
    m_neuSize = SizeOf(m_neuStream);
    // The byte order of a binary study, as the kit decides it: from the .neu's first byte.
    int first = std::getc(m_neuStream);
    m_swap = m_neuBinary && first != 2;
    std::rewind(m_neuStream);
    return true;
}

void PtcReader::CloseNeuFile()
{
    if (m_neuStream)
        std::fclose(m_neuStream);
    m_neuStream = nullptr;
}

void PtcReader::AddHNode(int id, int classNumber, int count, const int* pNodes)
{
    m_hNodeClasses.emplace(id, classNumber);
    if (classNumber == 0)
        return;
    // An id that has a list already (a p-node's, or an earlier h-node's) keeps it.
    if (m_pNodePElements.count(id) || m_hNodePElements.count(id))
        return;
    std::vector<int> list;
    if (count > 0) {
        const auto first = m_pNodePElements.find(pNodes[0]);
        if (first != m_pNodePElements.end())
            list = first->second;
        for (int k = 1; k < count && list.size() > 1; ++k) {
            const auto other = m_pNodePElements.find(pNodes[k]);
            if (other == m_pNodePElements.end())
                list.clear();
            else
                Intersect(list, other->second.data(), static_cast<int>(other->second.size()));
        }
    }
    m_hNodePElements.emplace(id, std::make_pair(static_cast<std::int64_t>(m_hNodeListPool.size()),
                                                static_cast<int>(list.size())));
    m_hNodeListPool.insert(m_hNodeListPool.end(), list.begin(), list.end());
}

bool PtcReader::ReadHNodesText()
{
    LineReader reader(m_neuStream);
    std::string line;
    const char* starts[16];
    if (!reader.next(line) || Tokens(line, starts, 16) != 2 || std::strncmp(starts[0], "h-nodes", 7) != 0)
        return false;
    int count = ToInt(starts[1]);
    if (count == kNoNumber)
        count = -1;
    // Two lines of 4 and 9 tokens per h-node.
    if (count <= 0 || !Fits(count, TextBytes(13), m_neuSize))
        return false;
    m_hNodeClasses.reserve(static_cast<std::size_t>(count));
    m_hNodePElements.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        int id = 0;
        int record[9] = {0};
        if (!ReadNumbers(reader, line, 4, 1, &id))
            return false;
        if (!reader.next(line) || Tokens(line, starts, 16) != 9)
            return false;
        if ((record[0] = ToInt(starts[0])) == kNoNumber)
            return false;
        int n = 0;
        while (n < 8) {
            const int v = ToInt(starts[1 + n]);
            if (v == kNoNumber)
                return false;
            if (v == 0)
                break;
            record[1 + n++] = v;
        }
        AddHNode(id, record[0], n, record + 1);
    }
    return true;
}

bool PtcReader::ReadHNodesBinary()
{
    int head[7];
    if (!ReadWords(m_neuStream, head, 7, m_swap))
        return false;
    const int count = head[5];
    if (count <= 0 || !Fits(count, 52, m_neuSize - 28))
        return false;
    m_hNodeClasses.reserve(static_cast<std::size_t>(count));
    m_hNodePElements.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        int record[13];
        if (!ReadWords(m_neuStream, record, 13, m_swap))
            return false;
        AddHNode(record[0], record[1], NodeCount(record + 2), record + 2);
    }
    return true;
}

// ------------------------------------------------------------------------ h-elements

bool PtcReader::AddHElement(int id, int code, const int k[8])
{
    const int n = NodeCount(k);
    if (code == -12) {
        // An octahedron: four tetrahedra around its diagonal k1-k3.
        if (n != 6)
            return false;
        const int tets[4][4] = {{k[4], k[1], k[3], k[5]},
                                {k[4], k[3], k[1], k[0]},
                                {k[1], k[2], k[3], k[5]},
                                {k[2], k[1], k[3], k[0]}};
        for (const auto& t : tets) {
            m_elementIds.push_back(id);
            m_elementTypes.push_back(WQFEM_ELEM_TETRAHEDRON);
            m_connectivity.insert(m_connectivity.end(), t, t + 4);
        }
        return true;
    }
    const int type = ConvertElementCode(code, n);
    if (type == WQFEM_ELEM_UNKNOWN)
        return false;
    m_elementIds.push_back(id);
    m_elementTypes.push_back(type);
    m_connectivity.insert(m_connectivity.end(), k, k + n);
    return true;
}

bool PtcReader::ReadHElements()
{
    int count = -1;
    const std::int64_t position = std::ftell(m_neuStream);
    const std::int64_t rest = m_neuSize - (position < 0 ? m_neuSize : position);
    std::string line;
    LineReader reader(m_neuStream);
    if (m_neuBinary) {
        int head[7];
        if (ReadWords(m_neuStream, head, 7, m_swap) && Fits(head[6], 40, rest - 28))
            count = head[6];
    } else {
        const char* starts[16];
        if (reader.next(line) && Tokens(line, starts, 16) == 2 && std::strncmp(starts[0], "h-elements", 10) == 0) {
            const int k = ToInt(starts[1]);
            if (k != kNoNumber && Fits(k, TextBytes(10), rest))
                count = k;
        }
    }
    if (count < 0) {
        CloseNeuFile();
        return false;
    }
    clearHMesh();
    m_elementTypes.reserve(static_cast<std::size_t>(count));
    m_elementIds.reserve(static_cast<std::size_t>(count));
    m_connectivity.reserve(8 * static_cast<std::size_t>(count));
    bool complete = true;
    for (int i = 0; i < count && complete; ++i) {
        int record[10];
        complete = m_neuBinary ? ReadWords(m_neuStream, record, 10, m_swap)
                               : ReadNumbers(reader, line, 10, 10, record);
        complete = complete && AddHElement(record[0], record[1], record + 2);
    }
    // The starts, also of what was read before a failure.
    m_elementOffsets.assign(m_elementTypes.size() + 1, 0);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < m_elementTypes.size(); ++i) {
        total += WqGetElementNodeCount(m_elementTypes[i]);
        if (total > INT_MAX)
            return false;
        m_elementOffsets[i + 1] = static_cast<int>(total);
    }
    return complete;
}

void PtcReader::clearHMesh()
{
    m_elementTypes.clear();
    m_elementIds.clear();
    m_connectivity.clear();
    m_elementOffsets.clear();
    m_hElementPElementIds.clear();
    m_hElementPElementIndices.clear();
    m_elementIndexOfId.clear();
}

bool PtcReader::MapHElementsToPElements()
{
    const std::size_t count = m_elementTypes.size();
    m_hElementPElementIds.assign(count, 0);
    m_hElementPElementIndices.assign(count, 0);
    std::vector<int> list;
    for (std::size_t i = 0; i < count; ++i) {
        const int begin = m_elementOffsets[i], end = m_elementOffsets[i + 1];
        if (end <= begin)
            return false;
        const int* first = nullptr;
        int n = 0;
        if (!nodeList(m_connectivity[static_cast<std::size_t>(begin)], first, n))
            return false;
        list.assign(first, first + n);
        for (int k = begin + 1; k < end; ++k) {
            if (!nodeList(m_connectivity[static_cast<std::size_t>(k)], first, n))
                return false;
            Intersect(list, first, n);
        }
        if (list.empty())
            return false;
        // The highest p-element index common to all the h-element's nodes.
        const int p = list.back();
        if (p < 0 || static_cast<std::size_t>(p) >= m_pElementIds.size())
            return false;
        m_hElementPElementIndices[i] = p;
        m_hElementPElementIds[i] = m_pElementIds[static_cast<std::size_t>(p)];
    }
    return true;
}

// ------------------------------------------------------------------------ the element group

bool PtcReader::getElements(QelRGeometry& geometry)
{
    const bool logErrors = m_logger->level() >= gzn::Logger::LEVEL_ERROR;
    auto fail = [&](const char* message, const WqString& file, const gzn::CodeLocation& location) {
        if (logErrors)
            m_logger->error(gzn::String(message).arg(Text(file)), location);
        return false;
    };
    m_hNodeClasses.clear();
    m_hNodePElements.clear();
    m_hNodeListPool.clear();
    m_pNodePElements.clear();
    // The byte order comes from the .neu: open it first to learn it.
    if (m_neuBinary && !OpenNeuFile())
        return fail("Failed to initialize file : %1 for reading", m_neuFile, GZN_CODE_LOCATION);
    CloseNeuFile();
    if (!(m_neuBinary ? ReadPElementsBinary() : ReadPElementsText()))
        return fail("Failed to read the p-mesh from file %1", m_pnuFile, GZN_CODE_LOCATION);
    if (!OpenNeuFile())
        return fail("Failed to initialize file : %1 for reading", m_neuFile, GZN_CODE_LOCATION);
    if (!(m_neuBinary ? ReadHNodesBinary() : ReadHNodesText())) {
        m_hNodeClasses.clear();
        CloseNeuFile();
        return fail("Error reading number of elements in file : %1", m_neuFile, GZN_CODE_LOCATION);
    }
    if (!ReadHElements()) {
        clearHMesh();
        CloseNeuFile();
        return fail("Error reading elements in file : %1", m_neuFile, GZN_CODE_LOCATION);
    }
    CloseNeuFile();
    if (m_elementTypes.empty()) {
        clearHMesh();
        return fail("The h-element section of file %1 holds no element", m_neuFile, GZN_CODE_LOCATION);
    }
    AddMissingTets();
    // Room was made for eight nodes an element: the h-mesh is kept for the results, at its size.
    m_connectivity.shrink_to_fit();
    m_elementIds.shrink_to_fit();
    m_elementTypes.shrink_to_fit();
    m_numElements = static_cast<int>(m_elementTypes.size());
    m_connectivityLength = static_cast<std::int64_t>(m_connectivity.size());
    if (!MapHElementsToPElements())
        return fail("Error mapping h-elements to p-elements in file : %1", m_neuFile, GZN_CODE_LOCATION);

    const int count = m_numElements;
    const int first = m_elementTypes.front();
    const bool mixed = std::any_of(m_elementTypes.begin(), m_elementTypes.end(), [&](int t) { return t != first; });
    std::unique_ptr<QelRElementGroup> group(new QelRElementGroup);
    group->nodeGroupIndex = geometry.GetNumNodeGroups() - 1; // the nodes read just before
    if (!group->Allocate(count, static_cast<int>(m_connectivity.size()), 0, true, mixed))
        return fail("Out of memory building the elements of file : %1", m_neuFile, GZN_CODE_LOCATION);
    // The connectivity names node ids, which the data interface turns into node indices.
    group->connectivityHoldsNodeIds = true;
    std::copy(m_connectivity.begin(), m_connectivity.end(), group->GetConnectivity());
    for (int i = 0; i < count; ++i) {
        group->SetElementStart(i, m_elementOffsets[static_cast<std::size_t>(i)]);
        group->SetElementId(i, m_elementIds[static_cast<std::size_t>(i)]);
        if (mixed)
            group->SetElementTypeOf(i, m_elementTypes[static_cast<std::size_t>(i)]);
    }
    if (!mixed)
        group->elementType = first;

    // Every h-element carries the part id of its p-element.
    std::vector<int> pids;
    const std::size_t pCount = m_pElementIds.size();
    if (!(m_vdmAccess.dataset("PID.E").read(pids) && pids.size() == pCount) &&
        !(m_vdmAccess.dataset("PARTID.E").read(pids) && pids.size() == pCount))
        pids.assign(pCount, 0);
    group->partIds.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        group->partIds[static_cast<std::size_t>(i)] =
            pids[static_cast<std::size_t>(m_hElementPElementIndices[static_cast<std::size_t>(i)])];
    if (geometry.AddElementGroup(group.get()) < 0)
        return fail("Out of memory building the elements of file : %1", m_neuFile, GZN_CODE_LOCATION);
    group.release();

    m_elementIndexOfId.clear();
    m_elementIndexOfId.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_elementIndexOfId.emplace(m_elementIds[static_cast<std::size_t>(i)], i + 1);
    // Kept for the results: as tables where the ids fill their range.
    m_elementIndexOfId.compact();
    m_hNodeClasses.compact();
    m_hNodePElements.compact();
    return true;
}
