/*
 * Loads a little-endian binary Pvox model in one of three layouts, chosen by its first word, into
 * a list of parts. It then builds from them a stored geometry and an optional scalar result, which
 * later calls copy out. Init runs the steps in order: load the parts through Input, which tracks
 * the bytes left so every count from the file is checked before memory is sized; read the .pvxr
 * values beside the file; join the parts into element groups, one per part or, from 10000 parts
 * on, one per colour; then read part names from the .json tree. GetMetaData, GetGeometry and
 * GetResults then describe and copy that stored state, with colours and names indexed by element
 * group.
 */
#include "MorImportCae/Readers/Pvox/PvoxReader.h"

#include "MorImportCae/Readers/Pvox/PvoxJson.h"

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>

namespace {

// The first word of a .pvox file selects the layout; V3 and V4 are read by the same code, and V4
// adds an id word before each part.
constexpr int32_t PVOX_MAGIC_V1 = 120203;
constexpr int32_t PVOX_MAGIC_V3 = 23121972;
constexpr int32_t PVOX_MAGIC_V4 = 12072001;
constexpr int32_t PVXR_MAGIC = 20161115;
// From this many parts on, Init joins by colour: 9999 parts give 9999 element groups, while 10000
// parts in three colours give three.
constexpr int PVOX_COLOR_JOIN_PARTS = 10000;
// The part tree is a small description; a larger file is not read.
constexpr int64_t PVOX_MAX_TREE_BYTES = 64 * 1024 * 1024;

const char* const LOGGER_NAME = "mor.gzn.OpenGL";

// Assembles four bytes least significant first, so the bytes 01 00 00 00 give 1 on any host.
int32_t wordOf(const unsigned char* b)
{
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                (uint32_t(b[3]) << 24));
}

// A path beside the file with its last extension replaced; the spelling on disk is found
// without case when the exact one does not exist.
WqString companionPath(const WqString& fileName, const wchar_t* extension)
{
    WqString path = WqGetDirectory(fileName, true);
    path += WqGetFileName(fileName, false);
    path += extension;
    // When no case-insensitive match is found, the exact spelling is returned, so callers still
    // get a path they can test.
    const WqString found = WqFindFileNoCase(path);
    return found.IsEmpty() ? path : found;
}

} // namespace

// A binary input read word by word with the count of bytes left, so that no count taken from
// the file sizes memory before it is checked against what the file holds.
class PvoxReader::Input
{
public:
    // m_left starts as the file length and stays 0 if the open fails, so every read on an unopened
    // input fails on its size test.
    explicit Input(const WqString& name) : m_file(name, WQ_FILE_READ)
    {
        if (m_file.Open())
            m_left = WqGetFileLength(m_file.GetStream());
    }
    bool isOpen() const { return m_file.IsOpen(); }
    int64_t left() const { return m_left; }

    bool word(int32_t& value)
    {
        unsigned char b[4];
        // The size test runs before the read, so a file that ends in the middle of a word fails
        // without a short read.
        if (m_left < 4 || m_file.Read(b, 1, 4) != 4)
            return false;
        m_left -= 4;
        value = wordOf(b);
        return true;
    }
    // count 4-byte values; false (nothing allocated) when the file does not hold them.
    template <class T>
    bool words(std::vector<T>& out, int64_t count)
    {
        static_assert(sizeof(T) == 4, "4-byte values");
        // count is compared with m_left / 4 rather than multiplied, so a huge count cannot
        // overflow; with 100 bytes left, a count of 26 fails before resize allocates anything.
        if (count < 0 || count > m_left / 4)
            return false;
        out.resize(static_cast<std::size_t>(count));
        if (count > 0 &&
            m_file.Read(out.data(), 4, static_cast<int>(count)) != static_cast<int>(count))
            return false;
        m_left -= 4 * count;
        // The file stores words least significant first; on a big-endian host each value's bytes
        // are reversed after the bulk read.
        if (!isLittleEndianHost())
        {
            for (T& v : out)
            {
                unsigned char* b = reinterpret_cast<unsigned char*>(&v);
                std::reverse(b, b + 4);
            }
        }
        return true;
    }
    // A negative size or one beyond the bytes left, taken from a corrupt file, fails without
    // reading.
    bool skip(int64_t bytes)
    {
        if (bytes < 0 || bytes > m_left)
            return false;
        if (bytes > 0 && !qplatformSeek(bytes))
            return false;
        m_left -= bytes;
        return true;
    }

private:
    static bool isLittleEndianHost()
    {
        const uint32_t one = 1;
        unsigned char b;
        std::memcpy(&b, &one, 1);
        return b == 1;
    }
    bool qplatformSeek(int64_t bytes)
    {
        // Skipped blocks are read through in pieces: portable and bounded in memory.
        unsigned char buffer[65536];
        while (bytes > 0)
        {
            const int n = bytes > static_cast<int64_t>(sizeof buffer) ? static_cast<int>(sizeof buffer)
                                                                      : static_cast<int>(bytes);
            if (m_file.Read(buffer, 1, n) != n)
                return false;
            bytes -= n;
        }
        return true;
    }

    WqFile m_file;
    // Bytes of the file not yet consumed; word, words and skip each subtract what they take, so
    // the count follows the stream position.
    int64_t m_left = 0;
};

PvoxReader::PvoxReader() : m_logger(gzn::LogManager::instance()->logger(gzn::String(LOGGER_NAME))) {}

PvoxReader::~PvoxReader() = default;

// Maps the vertices per primitive to an element type code; only counts 1 to 4 have one, so a part
// with 5-vertex primitives gets QELR_UNKNOWN_ELEMENT_TYPE.
int PvoxReader::elementTypeOf(int verticesPerPrimitive)
{
    switch (verticesPerPrimitive)
    {
    case 1:
        return 17;
    case 2:
        return 0;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return QELR_UNKNOWN_ELEMENT_TYPE;
    }
}

// With nothrow new, a failed allocation returns null instead of throwing.
WqFEMReader* PvoxReader::CreateInstance()
{
    return new (std::nothrow) PvoxReader();
}

bool PvoxReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.name = WqString(L"Pvox Interface");
    info.tag = WqString(L"PVOX");
    info.description = WqString(L"Pvox File");
    info.fileFilter = WqString(L"*.pvox");
    info.capability1 = info.capability2 = info.capability3 = 0;
    info.supportsQuery = info.capability5 = info.capability6 = 0;
    info.elementNodeResults = 1;
    info.value1 = 1;
    info.value2 = 0;
    return true;
}

// Accepts only when the first name has a .pvox extension in any case and the file's first word is
// one of the three Pvox magic values; nothing beyond that word is read.
bool PvoxReader::CanOpen(const WqStringArray& files)
{
    if (files.GetCount() < 1)
        return false;
    const WqString& name = files.GetAt(0);
    if (WqGetFileExtension(name).GetLower() != WqString(L".pvox"))
        return false;
    Input file(name);
    int32_t magic = 0;
    if (!file.isOpen() || !file.word(magic))
        return false;
    return magic == PVOX_MAGIC_V1 || magic == PVOX_MAGIC_V3 || magic == PVOX_MAGIC_V4;
}

bool PvoxReader::Init(const WqStringArray& files, WqProgress*, WqError*)
{
    if (files.GetCount() != 1)
        return false;
    // All state from an earlier Init is cleared first, so the same reader can load another file.
    m_fileName = files.GetAt(0);
    m_parts.clear();
    m_results.clear();
    m_geometry.reset();
    m_result.reset();
    m_partColors.clear();
    m_partNames.clear();
    try
    {
        {
            // The Input lives in this block, so the .pvox file is closed before the companion
            // files are examined.
            Input file(m_fileName);
            int32_t magic = 0;
            if (!file.isOpen() || !file.word(magic))
                return false;
            // On failure the parts read so far are dropped.
            if (!load(file, magic))
            {
                m_parts.clear();
                return false;
            }
        }
        // The result and part-tree files are optional, but a name of theirs that is not a
        // regular file (a FIFO, a directory) is refused rather than read.
        for (const wchar_t* extension : {L".pvxr", L".json"})
        {
            const WqString companion = companionPath(m_fileName, extension);
            if (WqFileIsNonRegular(companion))
            {
                if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
                    m_logger->error(gzn::String("Cannot read %1: not a regular file").arg(companion.ToGznString()),
                                    GZN_CODE_LOCATION);
                m_parts.clear();
                return false;
            }
        }
        // A missing or faulty result file is no error: m_results stays empty, and the model loads
        // without values.
        readResults(m_fileName);
        // Joining comes after readResults because joinGroup adds a value group beside each element
        // group when results exist.
        const bool joined = m_parts.size() >= static_cast<std::size_t>(PVOX_COLOR_JOIN_PARTS) ? joinPartsByColor()
                                                                                               : joinParts();
        if (!joined)
        {
            if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
                m_logger->error(gzn::String("The parts do not fit into one model: %1").arg(m_fileName.ToGznString()),
                                GZN_CODE_LOCATION);
            return false;
        }
        // Names come last; without a usable tree m_partNames stays empty, and GetMetaData falls
        // back to numbered names.
        readPartTree();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory in any step discards the partly built model.
        m_parts.clear();
        m_results.clear();
        m_geometry.reset();
        m_result.reset();
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String("Out of memory reading file: %1").arg(m_fileName.ToGznString()),
                            GZN_CODE_LOCATION);
        return false;
    }
}

// V1 has its own reader. V3 and V4 share a header of table count and part count, then the tables,
// which are skipped, then the parts. Any read failure is logged once as a truncated or corrupt
// file.
bool PvoxReader::load(Input& file, int32_t magic)
{
    const gzn::String name = m_fileName.ToGznString();
    bool ok = false;
    if (magic == PVOX_MAGIC_V1)
    {
        if (m_logger->level() >= gzn::Logger::LEVEL_INFO)
            m_logger->info(gzn::String("Loading V1 file: %1").arg(name), GZN_CODE_LOCATION);
        ok = readV1(file);
    }
    else if (magic == PVOX_MAGIC_V3 || magic == PVOX_MAGIC_V4)
    {
        const bool v4 = magic == PVOX_MAGIC_V4;
        if (m_logger->level() >= gzn::Logger::LEVEL_INFO)
            m_logger->info(gzn::String(v4 ? "Loading V4 file: %1" : "Loading V3 file: %1").arg(name),
                           GZN_CODE_LOCATION);
        int32_t tableCount = 0;
        int32_t partCount = 0;
        // Both counts must be non-negative; a negative count in a corrupt file stops the load
        // here.
        ok = file.word(tableCount) && file.word(partCount) && tableCount >= 0 && partCount >= 0;
        // Each table is three words followed by columns × rows words that are skipped unread: 10
        // columns and 5 rows skip 200 bytes. Testing rows == 0 first avoids a division by zero.
        for (int32_t t = 0; ok && t < tableCount; ++t)
        {
            int32_t unused = 0, columns = 0, rows = 0;
            // The table's size is checked against the file before it is multiplied out.
            ok = file.word(unused) && file.word(columns) && file.word(rows) && columns >= 0 && rows >= 0 &&
                 (rows == 0 || int64_t(columns) <= file.left() / 4 / rows) &&
                 file.skip(int64_t(columns) * int64_t(rows) * 4);
        }
        // Every part takes at least six words: a count beyond that is not in the file.
        if (ok && int64_t(partCount) > file.left() / 24)
            ok = false;
        if (ok)
            m_parts.resize(static_cast<std::size_t>(partCount));
        for (int32_t i = 0; ok && i < partCount; ++i)
            ok = readPart(file, i, v4, tableCount, m_parts[static_cast<std::size_t>(i)]);
    }
    else
    {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String("Illegal magic value: %1. File: %2").arg(static_cast<int>(magic)).arg(name),
                            GZN_CODE_LOCATION);
        return false;
    }
    if (!ok && m_logger->level() >= gzn::Logger::LEVEL_ERROR)
        m_logger->error(gzn::String("Truncated or corrupt file: %1").arg(name), GZN_CODE_LOCATION);
    return ok;
}

bool PvoxReader::readV1(Input& file)
{
    // A V1 part is a colour word, a vertex count and a triangle count followed by its data, so the
    // part count is checked against twelve bytes per part. V1 parts have no id and always three
    // vertices per primitive.
    int32_t partCount = 0;
    if (!file.word(partCount) || partCount < 0 || int64_t(partCount) > file.left() / 12)
        return false;
    m_parts.resize(static_cast<std::size_t>(partCount));
    for (int32_t i = 0; i < partCount; ++i)
    {
        PvoxPart& part = m_parts[static_cast<std::size_t>(i)];
        part.index = i;
        part.id = -1;
        part.verticesPerPrimitive = 3;
        int32_t color = 0;
        if (!file.word(color) || !file.word(part.vertexCount) || !file.word(part.primitiveCount))
            return false;
        part.color = static_cast<uint32_t>(color);
        // Capping primitiveCount at INT_MAX / 3 keeps the index count, three per triangle, within
        // int.
        if (part.vertexCount < 0 || part.primitiveCount < 0 || part.primitiveCount > INT_MAX / 3)
            return false;
        if (!file.words(part.vertices, int64_t(part.vertexCount) * 3) ||
            !file.words(part.indices, int64_t(part.primitiveCount) * 3))
            return false;
        // Each index must name a vertex of its own part; joinGroup relies on this when it adds the
        // part's vertex offset.
        for (int32_t index : part.indices)
        {
            if (index < 0 || index >= part.vertexCount)
                return false;
        }
    }
    return true;
}

// Word order: id (V4 only), colour, vertex count, flag, table index, primitive count, vertices per
// primitive; then three floats per vertex, optional per-vertex blocks that are skipped, and the
// indices.
bool PvoxReader::readPart(Input& file, int32_t index, bool withId, int32_t tableCount, PvoxPart& part)
{
    part.index = index;
    part.id = -1;
    if (withId && !file.word(part.id))
        return false;
    int32_t color = 0, tripleFlag = 0, tableIndex = 0;
    if (!file.word(color) || !file.word(part.vertexCount) || !file.word(tripleFlag) || !file.word(tableIndex) ||
        !file.word(part.primitiveCount) || !file.word(part.verticesPerPrimitive))
        return false;
    part.color = static_cast<uint32_t>(color);
    if (part.vertexCount < 0 || part.primitiveCount < 0)
        return false;
    // A part with primitives needs positive vertices per primitive and at most INT_MAX indices:
    // 1,000,000,000 primitives of 3 vertices fail.
    if (part.primitiveCount > 0 &&
        (part.verticesPerPrimitive <= 0 || int64_t(part.primitiveCount) * part.verticesPerPrimitive > INT_MAX))
        return false;
    if (!file.words(part.vertices, int64_t(part.vertexCount) * 3))
        return false;
    // With the flag equal to 1, three more words per vertex follow and are skipped; any other
    // value means there are none.
    if (tripleFlag == 1 && !file.skip(int64_t(part.vertexCount) * 12))
        return false;
    // When the file has tables and the part's table index is non-negative, two words per vertex
    // follow and are skipped.
    if (tableCount > 0 && tableIndex >= 0 && !file.skip(int64_t(part.vertexCount) * 8))
        return false;
    // With no primitives, no indices are read, whatever verticesPerPrimitive holds.
    const int64_t indexCount = part.primitiveCount > 0 ? int64_t(part.primitiveCount) * part.verticesPerPrimitive : 0;
    if (!file.words(part.indices, indexCount))
        return false;
    for (int32_t i : part.indices)
    {
        if (i < 0 || i >= part.vertexCount)
            return false;
    }
    return true;
}

// Values are read into a local vector and swapped into m_results only after every part has been
// read, so any failure leaves m_results empty, as Init left it.
void PvoxReader::readResults(const WqString& name)
{
    const bool info = m_logger->level() >= gzn::Logger::LEVEL_INFO;
    const WqString resultName = companionPath(name, L".pvxr");
    const gzn::String text = resultName.ToGznString();
    if (info)
        m_logger->info(gzn::String("Trying to open file: %1").arg(text), GZN_CODE_LOCATION);
    if (!WqFileAccess(resultName, 3))
    {
        if (info)
            m_logger->info(gzn::String("File not found: %1").arg(text), GZN_CODE_LOCATION);
        return;
    }
    Input file(resultName);
    if (!file.isOpen())
    {
        if (info)
            m_logger->info(gzn::String("Error opening file: %1").arg(text), GZN_CODE_LOCATION);
        return;
    }
    int32_t magic = 0;
    if (!file.word(magic) || magic != PVXR_MAGIC)
    {
        if (info)
            m_logger->info(gzn::String("Illegal magic number in .pvxr file: %1, should be 20161115")
                               .arg(static_cast<int>(magic)),
                           GZN_CODE_LOCATION);
        return;
    }
    int32_t partCount = 0;
    // The result file must list exactly as many parts as the geometry, in the same order.
    if (!file.word(partCount) || int64_t(partCount) != int64_t(m_parts.size()))
    {
        if (info)
            m_logger->info(gzn::String("Part count does not match .pvox: geo:%1, res:%2")
                               .arg(static_cast<int>(m_parts.size()))
                               .arg(static_cast<int>(partCount)),
                           GZN_CODE_LOCATION);
        return;
    }
    std::vector<PvoxResult> results(m_parts.size());
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        PvoxResult& r = results[i];
        r.index = static_cast<int32_t>(i);
        // A part has one value for all its vertices or one per vertex; anything else (or a file
        // that ends early) is a faulty result file, and no result is used.
        if (!file.word(r.vertexCount) || (r.vertexCount != 1 && r.vertexCount != m_parts[i].vertexCount) ||
            !file.words(r.values, r.vertexCount))
        {
            if (info)
                m_logger->info(gzn::String("Values of part %1 do not fit its vertices in file: %2")
                                   .arg(static_cast<int>(i))
                                   .arg(text),
                               GZN_CODE_LOCATION);
            return;
        }
    }
    m_results.swap(results);
}

namespace {

// The part's vertices into a node group (as doubles); the group stays empty for no vertices.
bool fillNodes(QelRNodeGroup& nodes, const std::vector<const PvoxReader::PvoxPart*>& parts, int vertexCount)
{
    if (vertexCount == 0)
        return true;
    // vertexCount must equal the sum of the parts' vertex counts, which joinGroup ensures by
    // summing the same used parts, so the writes stay within the array; parts are copied in order,
    // each after the previous one.
    double* xyz = new (std::nothrow) double[static_cast<std::size_t>(vertexCount) * 3];
    if (!xyz)
        return false;
    std::size_t k = 0;
    for (const PvoxReader::PvoxPart* part : parts)
    {
        for (float v : part->vertices)
            xyz[k++] = v;
    }
    nodes.SetData(xyz, vertexCount);
    return true;
}

// The values of the parts for their vertices: one value repeated, or the values as stored.
bool fillResult(QelRResultGroup& group, const std::vector<const PvoxReader::PvoxPart*>& parts,
                const std::vector<PvoxReader::PvoxResult>& results, int vertexCount)
{
    if (vertexCount == 0)
        return true;
    // One component per vertex, in the same vertex order as fillNodes.
    if (!group.Allocate(vertexCount, 1, false))
        return false;
    double* out = group.GetValues();
    std::size_t k = 0;
    for (const PvoxReader::PvoxPart* part : parts)
    {
        // Results are indexed by part index; readResults keeps one entry per part in file order.
        const PvoxReader::PvoxResult& r = results[static_cast<std::size_t>(part->index)];
        // A single stored value fills every vertex of the part; otherwise the v-th value belongs
        // to the v-th vertex.
        for (int32_t v = 0; v < part->vertexCount; ++v)
            out[k++] = r.values.size() == 1 ? r.values[0] : r.values[static_cast<std::size_t>(v)];
    }
    return true;
}

// Splits the word from the top byte down into four channels scaled to 0..1: 0xFF000080 gives {1,
// 0, 0, about 0.502}.
std::array<float, 4> colorOf(uint32_t color)
{
    return {static_cast<float>((color >> 24) & 0xFF) / 255.0f, static_cast<float>((color >> 16) & 0xFF) / 255.0f,
            static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f};
}

// One element group and one node group (and a result group) of the given parts, which lie
// in one colour group or are one part on its own.
bool joinGroup(const std::vector<const PvoxReader::PvoxPart*>& parts, const std::vector<PvoxReader::PvoxResult>& results,
               QelRGeometry& geometry, QelRResult* result)
{
    // Totals are summed in 64 bits over non-empty parts, so the INT_MAX tests below see the true
    // sizes.
    int64_t vertices = 0, elements = 0, connectivity = 0;
    bool sameType = true;
    const int firstType = PvoxReader::elementTypeOf(parts.front()->verticesPerPrimitive);
    for (const PvoxReader::PvoxPart* part : parts)
    {
        if (part->vertexCount == 0 || part->primitiveCount == 0)
            continue;
        vertices += part->vertexCount;
        elements += part->primitiveCount;
        connectivity += int64_t(part->primitiveCount) * part->verticesPerPrimitive;
        sameType = sameType && PvoxReader::elementTypeOf(part->verticesPerPrimitive) == firstType;
    }
    // vertices is held to INT_MAX / 3 so that the coordinate count, three per vertex, also fits in
    // an int.
    if (vertices > INT_MAX / 3 || elements > INT_MAX || connectivity > INT_MAX)
        return false;
    // Parts without vertices or primitives add nothing to the group.
    std::vector<const PvoxReader::PvoxPart*> used;
    used.reserve(parts.size());
    for (const PvoxReader::PvoxPart* part : parts)
    {
        if (part->vertexCount > 0 && part->primitiveCount > 0)
            used.push_back(part);
    }

    std::unique_ptr<QelRNodeGroup> nodes(new (std::nothrow) QelRNodeGroup);
    std::unique_ptr<QelRElementGroup> group(new (std::nothrow) QelRElementGroup);
    if (!nodes || !group)
        return false;
    // With no used parts, empty node and element groups are still added, so in joinParts group i
    // stays part i and the colours stay aligned.
    if (!used.empty())
    {
        if (!fillNodes(*nodes, used, static_cast<int>(vertices)))
            return false;
        // The last argument requests per-element types only when the parts mix element types;
        // otherwise one type is set for the whole group.
        if (!group->Allocate(static_cast<int>(elements), static_cast<int>(connectivity), 0, true, !sameType))
            return false;
        if (sameType)
            group->elementType = firstType;
        // element counts elements, position the connectivity slots, and vertexBase the first node
        // of the current part in the joined node group.
        int element = 0, position = 0, vertexBase = 0;
        for (const PvoxReader::PvoxPart* part : used)
        {
            const int type = PvoxReader::elementTypeOf(part->verticesPerPrimitive);
            for (int32_t k = 0; k < part->primitiveCount; ++k)
            {
                group->SetElementStart(element, position);
                // The element id is the part index, so elements joined by colour still record the
                // part they came from.
                group->SetElementId(element, part->index);
                if (!sameType)
                    group->SetElementTypeOf(element, type);
                for (int32_t v = 0; v < part->verticesPerPrimitive; ++v)
                {
                    const std::size_t at = static_cast<std::size_t>(k) * part->verticesPerPrimitive + v;
                    // A local index is shifted into the joined node group: when the first part has
                    // 4 vertices, index 2 of the second part becomes node 6.
                    group->SetConnectivityEntry(position++, part->indices[at] + vertexBase);
                }
                ++element;
            }
            vertexBase += part->vertexCount;
        }
    }
    // The node group goes in first because the element group refers to it through nodeGroupIndex.
    const int nodeIndex = geometry.AddNodeGroup(nodes.release());
    if (nodeIndex < 0)
        return false;
    group->nodeGroupIndex = nodeIndex;
    if (geometry.AddElementGroup(group.release()) < 0)
        return false;
    if (result)
    {
        // One result group per element group, filled from the same used parts, so the values line
        // up with the nodes just added.
        std::unique_ptr<QelRResultGroup> values(new (std::nothrow) QelRResultGroup);
        if (!values || !fillResult(*values, used, results, static_cast<int>(vertices)))
            return false;
        if (result->AddGroup(values.release()) < 0)
            return false;
    }
    return true;
}

} // namespace

// One element group per part in file order, with its colour pushed in step, so group i,
// m_partColors[i] and m_partNames[i] all refer to part i. A result object exists only when
// readResults found values.
bool PvoxReader::joinParts()
{
    m_geometry.reset(new QelRGeometry);
    m_result.reset(m_results.empty() ? nullptr : new QelRResult);
    std::vector<const PvoxPart*> one(1);
    for (const PvoxPart& part : m_parts)
    {
        one[0] = &part;
        if (!joinGroup(one, m_results, *m_geometry, m_result.get()))
            return false;
        m_partColors.push_back(colorOf(part.color));
    }
    return true;
}

// One element group per distinct colour, and one colour per group in map order: 0xFF0000FF is
// negative as a signed int, so its group comes before the group of 0x00FF00FF.
bool PvoxReader::joinPartsByColor()
{
    m_geometry.reset(new QelRGeometry);
    m_result.reset(m_results.empty() ? nullptr : new QelRResult);
    // Ordered by the colour word read as a signed int; parts keep file order within a colour.
    std::map<int32_t, std::vector<const PvoxPart*>> byColor;
    for (const PvoxPart& part : m_parts)
        byColor[static_cast<int32_t>(part.color)].push_back(&part);
    for (const auto& entry : byColor)
    {
        if (!joinGroup(entry.second, m_results, *m_geometry, m_result.get()))
            return false;
        m_partColors.push_back(colorOf(static_cast<uint32_t>(entry.first)));
    }
    return true;
}

// Resets both outputs, then takes "name" only when it is a string, and from "geoPartIndices" only
// integer numbers, so entries such as 2.5 or "3" are skipped.
void PvoxReader::readTreeNode(const pvoxjson::Value& node, WqString& name, std::vector<int64_t>& partIndices)
{
    name = WqString(L"");
    partIndices.clear();
    if (const pvoxjson::Value* n = node.member(L"name"))
    {
        if (n->isString())
            name.Set(n->text.c_str(), static_cast<int>(n->text.size()));
    }
    if (const pvoxjson::Value* indices = node.member(L"geoPartIndices"))
    {
        if (indices->isArray())
        {
            for (const pvoxjson::Value& v : indices->items)
            {
                if (v.type == pvoxjson::Type::Number && v.isInteger)
                    partIndices.push_back(v.integer);
            }
        }
    }
}

void PvoxReader::assignPartNames(const WqString& prefix, const pvoxjson::Value& node)
{
    WqString name;
    std::vector<int64_t> indices;
    readTreeNode(node, name, indices);
    // Names are joined with " / ": prefix "Engine" and name "Block" give "Engine / Block". With an
    // empty prefix the name stands alone.
    WqString full = prefix.IsEmpty() ? name : prefix + WqString(L" / ") + name;
    for (int64_t index : indices)
    {
        // Indices outside the part list are ignored; a part listed by several nodes keeps the name
        // from the last node visited.
        if (index >= 0 && index < static_cast<int64_t>(m_parts.size()))
            m_partNames[static_cast<std::size_t>(index)] = full;
    }
}

// Names each child's parts under prefix, then recurses with the child's full path as the new
// prefix when the child has children, so the tree is walked depth-first and the names grow by one
// level each time.
void PvoxReader::assignChildNames(const WqString& prefix, const pvoxjson::Value& node)
{
    const pvoxjson::Value* children = node.member(L"children");
    if (!children || !children->isArray())
        return;
    for (const pvoxjson::Value& child : children->items)
    {
        WqString childName;
        std::vector<int64_t> indices;
        readTreeNode(child, childName, indices);
        // readTreeNode above only supplies childName; assignPartNames reads the child again for
        // its indices.
        assignPartNames(prefix, child);
        const pvoxjson::Value* grandChildren = child.member(L"children");
        if (grandChildren && grandChildren->isArray())
            assignChildNames(prefix + WqString(L" / ") + childName, child);
    }
}

// Any failure (no file, an empty file or one over 64 MiB, a short read, bad JSON, or roots not an
// array of exactly one node) returns before m_partNames is touched.
void PvoxReader::readPartTree()
{
    const WqString treeName = companionPath(m_fileName, L".json");
    std::string text;
    {
        WqFile file(treeName, WQ_FILE_READ);
        if (!file.Open())
            return;
        const int64_t size = WqGetFileLength(file.GetStream());
        if (size <= 0 || size > PVOX_MAX_TREE_BYTES)
            return;
        // size is at most 64 MiB here, so the casts to size_t and int keep the whole length.
        text.resize(static_cast<std::size_t>(size));
        if (file.Read(&text[0], 1, static_cast<int>(size)) != static_cast<int>(size))
            return;
    }
    pvoxjson::Value root;
    if (!pvoxjson::parse(text.data(), text.size(), root) || !root.isObject())
        return;
    const pvoxjson::Value* roots = root.member(L"roots");
    if (!roots || !roots->isArray() || roots->items.size() != 1)
        return;
    const pvoxjson::Value& top = roots->items[0];
    // Every part starts with an empty name, which parts that no node lists keep.
    m_partNames.assign(m_parts.size(), WqString(L""));
    WqString topName;
    std::vector<int64_t> indices;
    readTreeNode(top, topName, indices);
    // The top node's own parts get topName alone; all names below it start with topName.
    assignPartNames(WqString(L""), top);
    assignChildNames(topName, top);
}

// Only the name is cleared; the parts, geometry and results stay until the next Init.
bool PvoxReader::Close()
{
    m_fileName = WqString();
    return true;
}

// Describes one geometry with one element group entry per stored element group, ids counting from
// 1, a result entry only when values were read, and one state.
bool PvoxReader::GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*)
{
    try
    {
        info.analysisType = 4;
        info.modelName = WqString(L"Pvox Model");
        info.fileName = WqGetFileName(m_fileName, true);
        std::unique_ptr<QelRGeometryInfo> geometry(new QelRGeometryInfo);
        geometry->id = 0;
        const int groups = m_geometry ? m_geometry->GetNumElementGroups() : 0;
        for (int i = 0; i < groups; ++i)
        {
            std::unique_ptr<QelRElementGroupInfo> group(new QelRElementGroupInfo);
            group->id = i + 1;
            group->groupIndex = i;
            // Colours and names are taken by group index; without a name list the groups are
            // called "Part: 1", "Part: 2" and so on.
            if (static_cast<std::size_t>(i) < m_partColors.size())
                std::copy(m_partColors[static_cast<std::size_t>(i)].begin(),
                          m_partColors[static_cast<std::size_t>(i)].end(), group->colour);
            if (static_cast<std::size_t>(i) < m_partNames.size())
                group->name = m_partNames[static_cast<std::size_t>(i)];
            else
                group->name = WqString::Format("Part: %d", i + 1);
            // release runs only after Add succeeds, so after a failed Add the unique_ptr still
            // deletes the info.
            if (geometry->elementGroups.Add(group.get()) < 0)
                return false;
            group.release();
        }
        if (info.geometries.Add(geometry.get()) < 0)
            return false;
        geometry.release();

        if (m_result)
        {
            std::unique_ptr<QelRResultInfo> result(new QelRResultInfo);
            result->id = 1;
            result->name = WqString(L"Pvox Scalar result");
            result->componentCount = 1;
            result->resultType = QELR_RESTYPE_SCALAR;
            result->mappingType = QELR_MAPTYPE_NODES;
            if (info.results.Add(result.get()) < 0)
                return false;
            result.release();
        }
        std::unique_ptr<QelRStateInfo> state(new QelRStateInfo);
        state->id = 1;
        state->name = WqString(L"Pvox Geometry");
        if (info.states.Add(state.get()) < 0)
            return false;
        state.release();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Copies each stored group into the caller's geometry, element groups first, so every call gives
// new copies and the reader keeps its own.
bool PvoxReader::GetGeometry(const QelRGeometrySpec&, QelRGeometry& geometry, WqProgress*, WqError*)
{
    if (!m_geometry)
        return false;
    try
    {
        for (int i = 0; i < m_geometry->GetNumElementGroups(); ++i)
        {
            if (geometry.AddElementGroup(new QelRElementGroup(*m_geometry->GetElementGroup(i))) < 0)
                return false;
        }
        for (int i = 0; i < m_geometry->GetNumNodeGroups(); ++i)
        {
            if (geometry.AddNodeGroup(new QelRNodeGroup(*m_geometry->GetNodeGroup(i))) < 0)
                return false;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Copies each value group in full: items × components doubles are copied after Allocate, and an
// empty group is added without values.
bool PvoxReader::GetResults(const QelRResultSpec&, QelRResult& result, WqProgress*, WqError*)
{
    if (!m_result)
        return false;
    try
    {
        for (int i = 0; i < m_result->GetNumGroups(); ++i)
        {
            const QelRResultGroup* source = m_result->GetGroup(i);
            std::unique_ptr<QelRResultGroup> copy(new QelRResultGroup);
            if (source->GetNumItems() > 0)
            {
                if (!copy->Allocate(source->GetNumItems(), source->GetNumComponents(), false))
                    return false;
                std::memcpy(copy->GetValues(), source->GetValues(),
                            sizeof(double) * static_cast<std::size_t>(source->GetNumItems()) *
                                static_cast<std::size_t>(source->GetNumComponents()));
            }
            if (result.AddGroup(copy.release()) < 0)
                return false;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
