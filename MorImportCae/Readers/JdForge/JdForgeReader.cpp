/*
 * Sets up and tears down the reader's analysis state and applies the analysis file-name rules. It
 * classifies a file by an extension found in its name and splits a result-file name into prefix,
 * increment digits and extension. It also builds names back from those parts. Objects and their
 * groups are created through AddGeometry and AddGroup, which give each group its owner, and are
 * looked up by kind. The constructor and Close both go through Reset, which clears the flags, the
 * increments and the open-file list; Close also drops every object.
 */
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "MorImportCae/Readers/ReaderUtils.h"

#include <algorithm>
#include <new>

namespace {

const char* const LOGGER_NAME = "mor.tsv.JdForgeReader";

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// Index of the first character of the file-name part of a path.
int NameStart(const WqString& path)
{
    const wchar_t* p = path.GetPtr();
    // Scanning from the end makes the last separator win; a path without one gives 0, so the whole
    // path is the name.
    for (int i = path.GetLengthConst() - 1; i >= 0; --i)
        if (IsSeparator(p[i]))
            return i + 1;
    return 0;
}

// Index of the last '.' of the file-name part; -1 when it has none.
int LastDotOfName(const WqString& path)
{
    const wchar_t* p = path.GetPtr();
    const int start = NameStart(path);
    // Stops at the name start, so a dot in a folder name such as "run.v2/billet" is never taken.
    for (int i = path.GetLengthConst() - 1; i >= start; --i)
        if (p[i] == L'.')
            return i;
    return -1;
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

bool JdForgeIsAnalysisType(int kind)
{
    return kind == FT_FG3 || kind == FT_FR3 || kind == FT_IN3 || kind == FT_TH3 || kind == FT_FG2;
}

bool JdForgeIsDieType(int kind)
{
    return kind == FT_DIE || kind == FT_OUT || kind == FT_DR3;
}

int YxForgeGeometry::GetFileType() const
{
    return m_aGroups.empty() ? FT_UNKNOWN : m_aGroups.front()->m_iFileType;
}

YxForgeGeometryGroup* YxForgeGeometry::AddGroup(std::unique_ptr<YxForgeGeometryGroup> group)
{
    // The back pointer is set before the move, because the unique_ptr is empty afterwards.
    group->m_pGeometry = this;
    m_aGroups.push_back(std::move(group));
    return m_aGroups.back().get();
}

JdForgeReader::JdForgeReader() : m_pLogger(gzn::LogManager::instance()->logger(gzn::String(LOGGER_NAME)))
{
    Reset();
}

JdForgeReader::~JdForgeReader()
{
    Close();
}

WqFEMReader* JdForgeReader::CreateInstance()
{
    // Allocation failure yields null instead of an exception.
    return new (std::nothrow) JdForgeReader();
}

bool JdForgeReader::Close()
{
    m_aGeometries.clear();
    Reset();
    return true;
}

void JdForgeReader::Reset()
{
    m_bSwapBytes = 0;
    m_bReadError = 0;
    m_bZeroPaddedIncrements = false;
    m_iFileType = FT_FG3;
    m_aiIncrements.Free();
    // Because Reset closes the handles, the destructor (through Close) leaves none open.
    CloseOpenFiles();
}

void JdForgeReader::CloseOpenFiles()
{
    for (std::FILE* file : m_aOpenFiles)
        std::fclose(file);
    m_aOpenFiles.clear();
}

void JdForgeReader::AddOpenFile(std::FILE* file)
{
    if (!file)
        return;
    m_aOpenFiles.push_back(file);
    // On the sixth handle all six close at once, including the one just added, so a handle passed
    // here may already be closed on return.
    if (m_aOpenFiles.size() > MAX_OPEN_FILES)
        CloseOpenFiles();
}

void JdForgeReader::LogError(const gzn::String& message, const gzn::CodeLocation& location) const
{
    if (m_pLogger->level() >= gzn::Logger::LEVEL_ERROR)
        m_pLogger->error(message, location);
}

// ---- File kinds and names ------------------------------------------------------------------

JdForgeFileType JdForgeReader::GetFileType(const WqString& path)
{
    // Only the file name decides: a folder called "run.fg3" says nothing about the files in it.
    // A shortcut to a result file (billet00010.fg3.lnk) has the kind of its target.
    static const struct
    {
        const wchar_t* extension;
        JdForgeFileType kind;
    } kinds[] = {{L".fg3", FT_FG3}, {L".fg2", FT_FG2}, {L".fr3", FT_FR3}, {L".die", FT_DIE},
                 {L".dr3", FT_DR3}, {L".dr2", FT_DR3}, {L".mrk", FT_MRK}, {L".may", FT_MAY},
                 {L".in3", FT_IN3}, {L".th3", FT_TH3}, {L".don", FT_DON}};
    // The search starts at index 1 and accepts a match anywhere in the name. For example,
    // "billet00010.fg3.lnk" finds ".fg3" at 11 and gives FT_FG3, while a bare ".fg3" does not
    // match. The first table entry that matches wins, and ".dr2" counts as FT_DR3.
    const WqString name = path.Mid(NameStart(path));
    for (const auto& k : kinds)
        if (name.Find(WqString(k.extension), 1) >= 1)
            return k.kind;
    return FT_UNKNOWN;
}

WqString JdForgeReader::GetFileExtension(int kind) const
{
    // Indexed by enum value; FT_OUT (3) and FT_UNKNOWN (11) have no extension.
    static const wchar_t* const extensions[] = {L".fg3", L".fr3", L".die", L"",     L".dr3", L".mrk",
                                                L".may", L".in3", L".th3", L".don", L".fg2", L""};
    if (kind == FT_DR3 && m_iFileType == FT_FG2)
        return WqString(L".dr2");
    if (kind < FT_FG3 || kind > FT_UNKNOWN)
        return WqString(L"");
    return WqString(extensions[kind]);
}

WqString JdForgeReader::GetFilePrefix(const WqString& path)
{
    // For "C:/run/billet00010.fg3" end starts at the dot, steps back over "00010" and leaves
    // "C:/run/billet". Without a dot, trailing digits of the name are stripped. The separator is
    // not a digit, so folder digits stay.
    const int dot = LastDotOfName(path);
    int end = dot < 0 ? path.GetLengthConst() : dot;
    const wchar_t* p = path.GetPtr();
    while (end > 0 && IsDigit(p[end - 1]))
        --end;
    return path.Left(end);
}

WqString JdForgeReader::GetIncrementText(const WqString& name)
{
    if (name.IsBlank())
        return WqString(L"-1");
    WqString base(name);
    // Dropping ".lnk" lets a shortcut report its target's increment.
    if (WqGetFileExtension(base) == WqString(L".lnk"))
        base = base.Left(base.GetLengthConst() - 4);
    const int dot = LastDotOfName(base);
    if (dot < 0)
        return WqString(L"-1");
    const wchar_t* p = base.GetPtr();
    const int first = NameStart(base);
    int start = dot;
    // "billet00010.fg3" yields "00010". A name whose digits reach its start yields "-1", and a
    // name with no digits before the dot yields an empty text.
    while (start > first && IsDigit(p[start - 1]))
        --start;
    if (start == first)
        return WqString(L"-1");
    return base.Mid(start, dot - start);
}

WqString JdForgeReader::GetStateFileName(int increment, int processor, const YxForgeGeometryGroup* group) const
{
    // A null group or a processor outside its prefix list gives an empty name.
    if (!group || processor < 0 || processor >= group->m_asPrefixes.GetCount())
        return WqString(L"");
    return GetIncrementFileName(group->m_asPrefixes.GetAt(processor), increment, GetFileExtension(m_iFileType));
}

WqString JdForgeReader::GetIncrementFileName(const WqString& prefix, int increment, const WqString& extension) const
{
    // Prefix "billet", increment 10 and ".fg3" give "billet00010.fg3"; unpadded, the same parts
    // give "billet10.fg3".
    if (m_bZeroPaddedIncrements)
        return WqString::Format("%ls%05d%ls", prefix.GetPtr(), increment, extension.GetPtr());
    return WqString::Format("%ls%d%ls", prefix.GetPtr(), increment, extension.GetPtr());
}

YxForgeGeometry* JdForgeReader::AddGeometry(int kind, const WqString& prefix, const WqString& name)
{
    auto geometry = std::make_unique<YxForgeGeometry>();
    auto group = std::make_unique<YxForgeGeometryGroup>(this);
    group->m_iFileType = kind;
    group->m_asPrefixes.Add(prefix);
    group->m_sName = name;
    geometry->AddGroup(std::move(group));
    m_aGeometries.push_back(std::move(geometry));
    return m_aGeometries.back().get();
}

YxForgeGeometryGroup* JdForgeReader::FindAnalysisGroup() const
{
    for (const auto& geometry : m_aGeometries)
        for (const auto& group : geometry->m_aGroups)
            if (JdForgeIsAnalysisType(group->m_iFileType))
                return group.get();
    return nullptr;
}

WqString JdForgeReader::GetAnalysisPrefix() const
{
    const YxForgeGeometryGroup* group = FindAnalysisGroup();
    if (!group || group->m_asPrefixes.GetCount() < 1)
        return WqString(L"");
    return group->m_asPrefixes.GetAt(0);
}

int JdForgeReader::CountDieGroups() const
{
    int count = 0;
    for (const auto& geometry : m_aGeometries)
        for (const auto& group : geometry->m_aGroups)
            if (JdForgeIsDieType(group->m_iFileType))
                ++count;
    return count;
}

std::vector<WqString> JdForgeReader::FindFiles(const WqString& pattern)
{
    std::vector<WqString> names;
    ReaderUtils::FileSearchHandle handle;
    // Enumeration ends at the first empty name.
    for (WqString name = ReaderUtils::findFirstFile(handle, pattern.GetPtr()); !name.IsEmpty();
         name = ReaderUtils::findNextFile(handle))
        names.push_back(name);
    ReaderUtils::closeFileSearch(handle);
    return names;
}

WqString JdForgeReader::FindCompanionFile(const WqString& path)
{
    const WqString found = WqFindFileNoCase(path);
    // A null result means neither spelling exists, so the caller gets the path unchanged.
    return found.IsNull() ? path : found;
}
