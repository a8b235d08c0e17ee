/*
 * Reads STL triangle meshes in text or binary form into one node group and one triangle element
 * group. CanOpen and GetGeometry both choose the form with the shared binary test. A binary file
 * must carry a triangle count, in either byte order, equal to what its size implies; a text file
 * is recognised by keywords after a "solid" line. Init only stores the file name, GetMetaData
 * describes a fixed model without reading the file, and each GetGeometry call reads the file in
 * full. Nodes are never shared: each vertex line or binary corner becomes its own node.
 */
#include "MorImportCae/Readers/Stl/StlReader.h"

#include "MorImportCae/Readers/ReaderUtils.h"

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int STL_LINE_LIMIT = 255;
// The probe loop runs for numbers 1 to 99, so at most 99 lines are examined.
constexpr int STL_PROBE_LINES = 100;
// A binary file is an 80-byte header and a 4-byte triangle count, then 50 bytes per facet: a
// normal and three corners as 32-bit floats, and a 2-byte attribute count.
constexpr int64_t STL_HEADER_BYTES = 80;
constexpr int64_t STL_FACET_BYTES = 50;
constexpr int STL_TRIANGLE_TYPE = 2;

// The line's code units narrowed to bytes (units above 0xFF cannot be part of a keyword or a
// number and become '?').
std::string narrow(const WqString& line)
{
    std::string out;
    const wchar_t* p = line.GetPtr();
    const int n = line.GetLengthConst();
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(p[i] <= 0xFF ? static_cast<char>(p[i]) : '?');
    return out;
}

bool contains(const std::string& line, const char* word)
{
    return line.find(word) != std::string::npos;
}

// LINE_OTHER covers "facet", "endfacet", blank lines and anything unrecognised, all of which
// readText ignores.
enum LineKind { LINE_OTHER, LINE_START, LINE_END, LINE_LOOP_START, LINE_VERTEX, LINE_LOOP_END };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The word of the line that begins at or after `from`; `next` is set past it.
std::string wordAt(const std::string& line, std::size_t from, std::size_t* next)
{
    std::size_t begin = from;
    while (begin < line.size() && isSpace(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !isSpace(line[end]))
        ++end;
    if (next)
        *next = end;
    return line.substr(begin, end - begin);
}

// A line is what its first word says ("end solid" counts as one word), case-sensitively: the
// name after "solid" or "endsolid" is free text and never changes how a line is read.
LineKind classify(const std::string& line)
{
    std::size_t next = 0;
    const std::string first = wordAt(line, 0, &next);
    if (first == "solid")
        return LINE_START;
    // The second word is read from where the first ended, so "end   solid part" gives "end" then
    // "solid" and counts as an end line.
    if (first == "endsolid" || (first == "end" && wordAt(line, next, nullptr) == "solid"))
        return LINE_END;
    if (first == "outer")
        return LINE_LOOP_START;
    if (first == "vertex")
        return LINE_VERTEX;
    if (first == "endloop")
        return LINE_LOOP_END;
    return LINE_OTHER;
}

// The three numbers after the first word, read in the C locale; a number that cannot be read
// (and every one after it) stays 0.
void parseVertex(const std::string& line, double xyz[3])
{
    // Zeroing first is what leaves an unreadable number, and every one after it, at 0.
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    const char* p = line.c_str();
    const char* end = p + line.size();
    while (p < end && isSpace(*p))
        ++p;
    while (p < end && !isSpace(*p))
        ++p;
    for (int k = 0; k < 3; ++k)
    {
        while (p < end && isSpace(*p))
            ++p;
        // std::from_chars does not accept a leading '+', so it is skipped here.
        if (p < end && *p == '+')
            ++p;
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        // "vertex 1 2 x" gives (1, 2, 0).
        if (r.ec != std::errc())
            return;
        xyz[k] = value;
        p = r.ptr;
    }
}

uint32_t readUint32(const unsigned char* b, bool bigEndian)
{
    if (bigEndian)
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | uint32_t(b[0]);
}

float readFloat(const unsigned char* b, bool bigEndian)
{
    const uint32_t bits = readUint32(b, bigEndian);
    float value;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t reversed(uint32_t v)
{
    // Swaps the byte order; 0x0A000000 becomes 10.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The triangle count a binary file of that size holds; -1 when it is too short for one.
int64_t expectedTriangleCount(int64_t size)
{
    if (size < STL_HEADER_BYTES + 4)
        return -1;
    // The 4 count bytes are not subtracted; the truncating division absorbs them. A file of 84 +
    // 50*10 = 584 bytes gives 504 / 50 = 10, and up to 45 further trailing bytes still give 10.
    return (size - STL_HEADER_BYTES) / STL_FACET_BYTES;
}

// The connectivity 0, 1, 2, ... and the element starts 0, 3, 6, ... of n triangles, handed to
// the group; false when memory is short (the group is then left empty).
bool fillTriangleGroup(QelRElementGroup& group, int triangleCount, int* connectivity)
{
    // From this call on, connectivity is owned here: it is deleted when starts cannot be
    // allocated, and otherwise handed to the group.
    int* starts = new (std::nothrow) int[static_cast<std::size_t>(triangleCount)];
    if (!starts)
    {
        delete[] connectivity;
        return false;
    }
    for (int i = 0; i < triangleCount; ++i)
        starts[i] = 3 * i;
    group.elementType = STL_TRIANGLE_TYPE;
    group.SetConnectivity(connectivity, 3 * triangleCount);
    group.SetElementStarts(starts, triangleCount);
    return true;
}

} // namespace

WqFEMReader* StlReader::CreateInstance()
{
    // A failed allocation returns null to the caller.
    return new (std::nothrow) StlReader();
}

bool StlReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.capability1 = info.capability2 = info.capability3 = 0;
    info.supportsQuery = info.capability5 = info.capability6 = info.elementNodeResults = 0;
    info.description = WqString(L"STL File");
    info.fileFilter = WqString(L"*.stl;*.sla");
    info.tag = WqString(L"STL");
    info.name = WqString(L"STL Interface");
    info.value1 = 1;
    info.value2 = 0;
    return true;
}

bool StlReader::CanOpen(const WqStringArray& files)
{
    if (files.GetCount() < 1)
        return false;
    const WqString& name = files.GetAt(0);
    bool cannotOpen = false;
    const bool binary = ReaderUtils::isBinaryFile(name, &cannotOpen);
    if (cannotOpen)
        return false;
    if (binary)
    {
        // A file that cannot be measured has size 0, so the expected count is -1 and the file is
        // refused.
        const int64_t expected = expectedTriangleCount(ReaderUtils::fileSize(name.GetPtr()));
        if (expected < 0)
            return false;
        WqFile file(name, WQ_FILE_READ);
        if (!file.Open())
            return false;
        unsigned char header[STL_HEADER_BYTES + 4];
        if (file.Read(header, 1, sizeof header) != static_cast<int>(sizeof header))
            return false;
        const uint32_t count = readUint32(header + STL_HEADER_BYTES, false);
        // Either byte order is accepted. Ten triangles with a big-endian count read as 0x0A000000
        // little-endian, and its reversal is 10.
        return int64_t(count) == expected || int64_t(reversed(count)) == expected;
    }

    WqASCIIFile file(name, WQ_FILE_READ);
    if (!file.Open())
        return false;
    WqString line;
    bool solidSeen = false;
    // The first line containing "solid" anywhere arms the probe, and any later line containing one
    // of the keywords accepts the file; these are substring tests, not first-word tests.
    for (int number = 1; number < STL_PROBE_LINES; ++number)
    {
        if (!file.readLine(line, STL_LINE_LIMIT))
            return false;
        if (file.IsEOF())
            return false;  // the last line of the file is not examined
        const std::string text = narrow(line);
        if (!solidSeen)
            solidSeen = contains(text, "solid");
        else if (contains(text, "endsolid") || contains(text, "end solid") || contains(text, "outer") ||
                 contains(text, "vertex") || contains(text, "endloop"))
            return true;
    }
    return false;
}

bool StlReader::Init(const WqStringArray& files, WqProgress*, WqError*)
{
    // Exactly one file is required.
    if (files.GetCount() != 1)
        return false;
    m_fileName = files.GetAt(0);
    return true;
}

bool StlReader::Close()
{
    m_fileName = WqString();
    return true;
}

bool StlReader::GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*)
{
    info.modelName = WqString(L"STL Geometry Model");
    info.fileName = WqGetFileName(m_fileName, true);
    info.analysisType = 4;

    // Each object stays in its unique_ptr until its Add succeeds and is released only then, so a
    // failed Add frees it here.
    std::unique_ptr<QelRGeometryInfo> geometry(new (std::nothrow) QelRGeometryInfo);
    std::unique_ptr<QelRElementGroupInfo> group(new (std::nothrow) QelRElementGroupInfo);
    std::unique_ptr<QelRStateInfo> state(new (std::nothrow) QelRStateInfo);
    if (!geometry || !group || !state)
        return false;
    geometry->id = 0;
    group->id = 1;
    group->name = WqString(L"One and only group");
    group->groupIndex = 0;
    if (geometry->elementGroups.Add(group.get()) < 0)
        return false;
    group.release();
    if (info.geometries.Add(geometry.get()) < 0)
        return false;
    geometry.release();

    state->id = 999;
    state->name = WqString(L"Stl Geometry");
    state->isGroup = false;
    if (info.states.Add(state.get()) < 0)
        return false;
    state.release();
    return true;
}

bool StlReader::GetGeometry(const QelRGeometrySpec&, QelRGeometry& geometry, WqProgress*, WqError*)
{
    bool binary = false;
    {
        // The file is opened first, so an unopenable file fails before the binary test; it closes
        // at the end of the block, before reading starts.
        WqFile file(m_fileName, WQ_FILE_READ);
        if (!file.Open())
            return false;
        bool cannotOpen = false;
        binary = ReaderUtils::isBinaryFile(m_fileName, &cannotOpen);
        if (cannotOpen)
            return false;
    }
    try
    {
        return binary ? readBinary(geometry) : readText(geometry);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool StlReader::readText(QelRGeometry& geometry)
{
    WqASCIIFile file(m_fileName, WQ_FILE_READ);
    if (!file.Open())
        return false;

    std::vector<double> coordinates;
    std::vector<int> connectivity;
    int nodeCount = 0;
    int triangleCount = 0;
    int loop[3] = {0, 0, 0};
    int loopCount = 0;
    QelRNodeGroup* nodeGroup = nullptr;
    QelRElementGroup* elementGroup = nullptr;

    WqString line;
    while (file.readLine(line, STL_LINE_LIMIT))
    {
        const std::string text = narrow(line);
        switch (classify(text))
        {
        case LINE_START:
        {
            // Every "solid" line adds a fresh node group and element group to the geometry, even
            // for a solid that later has no triangles; those groups remain empty.
            nodeGroup = new (std::nothrow) QelRNodeGroup;
            if (!nodeGroup || geometry.AddNodeGroup(nodeGroup) < 0)
                return false;
            elementGroup = new (std::nothrow) QelRElementGroup;
            if (!elementGroup || geometry.AddElementGroup(elementGroup) < 0)
                return false;
            coordinates.clear();
            connectivity.clear();
            nodeCount = 0;
            loopCount = 0;
            break;
        }
        case LINE_VERTEX:
        {
            // Vertices after the third in one loop are ignored; "outer" and "endloop" reset the
            // loop.
            if (loopCount >= 3)
                break;
            // Node indices are ints; a file that names more vertices is refused.
            if (nodeCount >= INT_MAX / 3)
                return false;
            double xyz[3];
            parseVertex(text, xyz);
            coordinates.insert(coordinates.end(), xyz, xyz + 3);
            // Node numbers run across the whole solid, so the loop stores the indices of its three
            // nodes; with no incomplete loops, triangle k gets nodes 3k, 3k+1 and 3k+2.
            loop[loopCount++] = nodeCount++;
            break;
        }
        case LINE_LOOP_START:
            loopCount = 0;
            break;
        case LINE_LOOP_END:
            // A loop with fewer than three vertices adds no triangle, but its nodes stay in
            // coordinates.
            if (loopCount == 3)
            {
                connectivity.insert(connectivity.end(), loop, loop + 3);
                ++triangleCount;
            }
            loopCount = 0;
            break;
        case LINE_END:
        {
            // An end line in a solid with no vertices fails the whole read.
            if (nodeCount == 0)
                return false;
            // A solid with vertices but no complete triangle, or one seen before any "solid" line,
            // is skipped and reading goes on.
            if (triangleCount == 0 || !nodeGroup || !elementGroup)
                break;
            const int triangles = static_cast<int>(connectivity.size() / 3);
            // The vectors are copied into new[] arrays, the form that SetData and
            // fillTriangleGroup take.
            double* xyz = new (std::nothrow) double[coordinates.size()];
            int* nodes = new (std::nothrow) int[connectivity.size() > 0 ? connectivity.size() : 1];
            if (!xyz || !nodes)
            {
                delete[] xyz;
                delete[] nodes;
                return false;
            }
            std::memcpy(xyz, coordinates.data(), coordinates.size() * sizeof(double));
            std::memcpy(nodes, connectivity.data(), connectivity.size() * sizeof(int));
            nodeGroup->SetData(xyz, nodeCount);
            // The last node group added is the one created by this solid's start line.
            elementGroup->nodeGroupIndex = geometry.GetNumNodeGroups() - 1;
            if (!fillTriangleGroup(*elementGroup, triangles, nodes))
                return false;
            // Only the first solid with triangles is read.
            return true;
        }
        case LINE_OTHER:
            break;
        }
    }
    // The lines ran out: a read error, or a file that ends before the end line of a solid with
    // triangles (a truncated file, whose model would otherwise be silently empty).
    return false;
}

bool StlReader::readBinary(QelRGeometry& geometry)
{
    const int64_t size = ReaderUtils::fileSize(m_fileName.GetPtr());
    const int64_t expected = expectedTriangleCount(size);
    if (expected < 0)
        return false;
    WqFile file(m_fileName, WQ_FILE_READ);
    if (!file.Open())
        return false;
    unsigned char header[STL_HEADER_BYTES + 4];
    if (file.Read(header, 1, sizeof header) != static_cast<int>(sizeof header))
        return false;
    bool bigEndian = false;
    // The count is read little-endian first; its big-endian reading is also the byte order used
    // for every float.
    int64_t count = readUint32(header + STL_HEADER_BYTES, false);
    if (count != expected)
    {
        bigEndian = true;
        count = readUint32(header + STL_HEADER_BYTES, true);
        if (count != expected)
            return false;
    }
    // The count is bounded by the file size; it must also leave the node indices in the int range.
    if (count <= 0 || count > INT_MAX / 9)
        return false;
    const int triangles = static_cast<int>(count);
    const int nodes = 3 * triangles;

    std::unique_ptr<double[]> xyz(new (std::nothrow) double[static_cast<std::size_t>(nodes) * 3]);
    std::unique_ptr<int[]> connectivity(new (std::nothrow) int[static_cast<std::size_t>(nodes)]);
    if (!xyz || !connectivity)
        return false;

    // Facets are read in chunks: 12 floats (normal and three corners) and a 2-byte attribute count.
    constexpr int CHUNK = 4096;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(CHUNK) * STL_FACET_BYTES);
    int done = 0;
    while (done < triangles)
    {
        // The last chunk is shorter; 10000 triangles are read as 4096, 4096 and 1808.
        const int n = triangles - done < CHUNK ? triangles - done : CHUNK;
        if (file.Read(buffer.data(), static_cast<int>(STL_FACET_BYTES), n) != n)
            return false;  // the file ends inside a facet
        for (int t = 0; t < n; ++t)
        {
            const unsigned char* facet = buffer.data() + static_cast<std::size_t>(t) * STL_FACET_BYTES;
            const std::size_t first = static_cast<std::size_t>(done + t) * 3;
            for (int corner = 0; corner < 3; ++corner)
            {
                // The offset of 12 skips the normal, so the corners are at bytes 12, 24 and 36,
                // and bytes 48 and 49 (the attribute count) are ignored.
                const unsigned char* p = facet + 12 + corner * 12;
                double* out = xyz.get() + (first + corner) * 3;
                out[0] = readFloat(p, bigEndian);
                out[1] = readFloat(p + 4, bigEndian);
                out[2] = readFloat(p + 8, bigEndian);
                connectivity[first + corner] = static_cast<int>(first + corner);
            }
        }
        done += n;
    }

    std::unique_ptr<QelRNodeGroup> nodeGroup(new (std::nothrow) QelRNodeGroup);
    std::unique_ptr<QelRElementGroup> elementGroup(new (std::nothrow) QelRElementGroup);
    if (!nodeGroup || !elementGroup)
        return false;
    nodeGroup->SetData(xyz.release(), nodes);
    if (!fillTriangleGroup(*elementGroup, triangles, connectivity.release()))
        return false;
    elementGroup->nodeGroupIndex = 0;
    const int nodeIndex = geometry.AddNodeGroup(nodeGroup.release());
    if (nodeIndex < 0)
        return false;
    // The element group refers to the index that AddNodeGroup returned.
    elementGroup->nodeGroupIndex = nodeIndex;
    return geometry.AddElementGroup(elementGroup.release()) >= 0;
}
