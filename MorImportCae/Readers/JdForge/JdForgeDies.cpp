// The geometry of the dies and marking grids for a state: dies cut out of a die result file by
// their node separators, the dies of one binary ".out" file, and the triangle-mesh text files
// (".die", ".mrk").
#include "MorImportCae/Readers/JdForge/ForgeTextFile.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstring>
#include <numeric>
#include <string>

namespace {

// Element type codes given to MakeElements: TRIANGLE types every die of an .out file and every
// full tri-mesh, while POINT and LINE type tri-meshes whose triangles all collapse.
constexpr int LINE = 0;
constexpr int TRIANGLE = 2;
constexpr int POINT = 17;
// An element node that cannot be read; it lies outside every mesh.
constexpr long long UNREADABLE_NODE = 0x7FFFFFFF;

// Numbers read one after the other from a line of text, as the C library's formatted input
// reads them (white space first), but in the C locale whatever the process's locale.
class LineScanner
{
public:
    // Each wide character becomes one byte. Characters outside 1..0x7F become 0x01, which is
    // neither a blank nor part of a number, so a scan stops there rather than reading a changed
    // character as a digit. m_p and m_end point into m_text, which owns the bytes.
    explicit LineScanner(const WqString& line)
    {
        m_text.reserve(static_cast<std::size_t>(line.GetLengthConst()));
        for (const wchar_t* p = line.GetPtr(); *p; ++p)
            m_text.push_back(*p > 0 && *p < 0x80 ? static_cast<char>(*p) : '\x01');
        m_p = m_text.data();
        m_end = m_p + m_text.size();
    }

    // Blanks are skipped and one leading '+' is stepped over, since from_chars does not accept it.
    // An out-of-range value still counts as read: from_chars leaves value untouched, so "1e999"
    // keeps the DBL_MAX the caller put there. On failure the cursor stays put, so every later read
    // on the line fails too.
    bool Double(double& value)
    {
        Skip();
        const char* start = m_p;
        if (start < m_end && *start == '+')
            ++start;
        const std::from_chars_result r = std::from_chars(start, m_end, value);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
            return false;
        m_p = r.ptr;
        return true;
    }

    // Unlike Double, an out-of-range integer is a failure and leaves the cursor in place. For
    // example, "+12" reads 12.
    bool Integer(long long& value)
    {
        Skip();
        const char* start = m_p;
        if (start < m_end && *start == '+')
            ++start;
        const std::from_chars_result r = std::from_chars(start, m_end, value);
        if (r.ec != std::errc())
            return false;
        m_p = r.ptr;
        return true;
    }

private:
    // Only the blanks listed here come before a number. Any other byte, including 0x01, ends the
    // skip and then makes the next read fail.
    void Skip()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\v' || *m_p == '\f'))
            ++m_p;
    }

    std::string m_text;
    const char* m_p;
    const char* m_end;
};

// The elements get ids 1 to count in order; an empty group gets no id array.
void NumberElements(QelRElementGroup& group)
{
    const int count = group.GetNumElements();
    if (count <= 0)
        return;
    int* ids = new int[static_cast<std::size_t>(count)];
    std::iota(ids, ids + count, 1);
    group.SetElementIds(ids);
}

// Element and node groups appended to a geometry; each element group refers to its node group.
void Append(QelRGeometry& out, std::unique_ptr<QelRElementGroup> elements, std::unique_ptr<QelRNodeGroup> nodes)
{
    // With a node group, its nodes are numbered from 1 and the element group takes the node
    // group's index. Without one, the caller must already have set nodeGroupIndex. The groups are
    // released to the geometry before they are added, and a failed add is reported as
    // std::bad_alloc.
    if (nodes)
    {
        if (!nodes->SetSequentialIds(1))
            throw std::bad_alloc();
        elements->nodeGroupIndex = out.AddNodeGroup(nodes.release());
        if (elements->nodeGroupIndex < 0)
            throw std::bad_alloc();
    }
    if (out.AddElementGroup(elements.release()) < 0)
        throw std::bad_alloc();
}

// Elements of one type and node count from their connectivity.
std::unique_ptr<QelRElementGroup> MakeElements(int type, const int* connectivity, int count, int nodesPerElement)
{
    // The connectivity size is computed in 64 bits before the cast. Element e starts at e *
    // nodesPerElement, so 2 triangles start at 0 and 3 in a 6-entry array. A zero count allocates
    // an empty group and copies nothing.
    auto group = std::make_unique<QelRElementGroup>();
    const int64_t size = static_cast<int64_t>(count) * nodesPerElement;
    if (!group->Allocate(count, static_cast<int>(size), 0, false, false))
        throw std::bad_alloc();
    if (size > 0)
        std::memcpy(group->GetConnectivity(), connectivity, static_cast<std::size_t>(size) * sizeof(int));
    for (int e = 0; e < count; ++e)
        group->SetElementStart(e, e * nodesPerElement);
    group->elementType = type;
    NumberElements(*group);
    return group;
}

} // namespace

// A state outside the list of increments gives an empty name. Otherwise the name is built from the
// prefix, that state's increment number and ".mrk".
WqString JdForgeReader::GetMarkingGridFileName(int stateIndex, const WqString& prefix) const
{
    if (stateIndex < 0 || stateIndex >= m_aiIncrements.GetCount())
        return WqString(L"");
    return GetIncrementFileName(prefix, m_aiIncrements.GetAt(stateIndex), WqString(L".mrk"));
}

// The NBVAL values of the .UTIL_OUTIL block of the state's die result file replace
// geometry->m_aiDieSeparators. Without that block, or with NBVAL 0, the separators are left
// unchanged. A missing block fails only when FileDamaged reports the file as damaged.
bool JdForgeReader::ReadDieSeparators(YxForgeGeometry* geometry, int stateIndex, WqError* error)
{
    std::FILE* file = OpenDieResultFile(stateIndex);
    if (!file)
    {
        const int increment = stateIndex >= 0 && stateIndex < m_aiIncrements.GetCount() ? m_aiIncrements.GetAt(stateIndex) : -1;
        return Fail(gzn::String("Cannot open .dr3 file: %1").arg(GetDieResultFileName(increment).ToGznString()),
                    WQ_ERR_FILE_OPEN, error, GZN_CODE_LOCATION);
    }
    if (FindKeywordBlock(file, WqString(L".UTIL_OUTIL"), nullptr))
    {
        WqString header;
        ReadBlockToChar(file, header);
        const int count = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
        if (count > 0)
        {
            // The first node of every die, then one past the last node; no trailing length.
            if (!CheckBlockLength(file, count, 4))
                return Fail(file, gzn::String("Number of dies (NBVAL) not matching number of bytes"), WQ_ERR_READ, error,
                            GZN_CODE_LOCATION);
            // A word stands before the separator values and is read and dropped.
            ReadInt4(file);
            WqIntArray separators;
            if (!separators.Alloc(count, -1, true))
                throw std::bad_alloc();
            for (int i = 0; i < count; ++i)
                separators[i] = ReadInt4(file) - 1;
            geometry->m_aiDieSeparators = separators;
        }
    }
    else if (FileDamaged())
        return Fail(file, gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
    AddOpenFile(file);
    return true;
}

bool JdForgeReader::GetDR3DieGeometry(YxForgeGeometry* geometry, const QelRGeometrySpec& spec, QelRGeometry& out,
                                      WqError* error)
{
    // The first group stands for all the dies: its nodes and elements are read once, and its
    // elements are shared out among the groups.
    YxForgeGeometryGroup* first = geometry->m_aGroups.front().get();
    // Dies that do not remesh keep the mesh of the first increment in every state.
    const int state = first->MapStateIndex(spec.stateId);
    auto nodes = std::make_unique<QelRNodeGroup>();
    if (!ReadDieSeparators(geometry, state, error) || !GetResultFileNodes(first, state, nodes.get(), 0, error) ||
        !GetResultFileElementsIntoGroup(first, state, 0, error))
        return false;
    if (!nodes->SetSequentialIds(1))
        throw std::bad_alloc();
    const int nodeGroup = out.AddNodeGroup(nodes.release());
    if (nodeGroup < 0)
        throw std::bad_alloc();

    // Volume elements are used when there are any; otherwise the surface elements are. With
    // neither, the type falls back to the group's surface element type.
    const QelRElementGroup& source =
        first->m_volumeElements.GetNumElements() > 0 ? first->m_volumeElements : first->m_surfaceElements;
    const int type = source.GetNumElements() > 0 ? source.elementType : first->m_iSurfaceElementType;
    const int nodesPerElement = WqGetElementNodeCount(type);
    const YxForgeStateData* record = first->GetStateData(state);
    // With no state record, or a record of no elements, count is 0 and every die gets an empty
    // element group.
    const bool any = record && record->iNumElements >= 1 && source.GetNumElements() > 0;
    const int dies = static_cast<int>(geometry->m_aGroups.size());

    // The die of an element is found from its last node v: the smallest j >= 1 with
    // v < separator[j], minus one (0 when there is none). A running maximum of the separators
    // keeps that a binary search whatever order they come in.
    const WqIntArray& separators = geometry->m_aiDieSeparators;
    // runningMax[j-1] is the largest of separators 1..j. For example, separators {0, 100, 250,
    // 400} give {100, 250, 400}; a last node of 120 has upper_bound at index 1, so it lands in die
    // 1, while 99 lands in die 0 and 450 finds none and gets die 0. Unordered separators {0, 300,
    // 200} give {300, 300}, so the array stays sorted.
    std::vector<int> runningMax;
    for (int j = 1; j < separators.GetCount(); ++j)
        runningMax.push_back(std::max(runningMax.empty() ? INT_MIN : runningMax.back(), separators.GetAt(j)));
    const int count = any ? source.GetNumElements() : 0;
    std::vector<int> dieOf(static_cast<std::size_t>(count), 0);
    std::vector<int> perDie(static_cast<std::size_t>(dies), 0);
    for (int e = 0; e < count; ++e)
    {
        const int last = source.GetConnectivityEntry(source.GetElementStart(e) + nodesPerElement - 1);
        const auto it = std::upper_bound(runningMax.begin(), runningMax.end(), last);
        const int die = it == runningMax.end() ? 0 : static_cast<int>(it - runningMax.begin());
        dieOf[static_cast<std::size_t>(e)] = die;
        // A die index at or past the number of groups is counted nowhere, and the second pass
        // drops that element.
        if (die < dies)
            ++perDie[static_cast<std::size_t>(die)];
    }
    // The first pass counted each die's elements, so each connectivity list is reserved to its
    // exact size before the copy.
    std::vector<std::vector<int>> connectivity(static_cast<std::size_t>(dies));
    for (int k = 0; k < dies; ++k)
        connectivity[static_cast<std::size_t>(k)].reserve(static_cast<std::size_t>(perDie[static_cast<std::size_t>(k)]) *
                                                          static_cast<std::size_t>(nodesPerElement));
    for (int e = 0; e < count; ++e)
    {
        const int die = dieOf[static_cast<std::size_t>(e)];
        if (die >= dies)
            continue;
        const int* element = source.GetConnectivity() + source.GetElementStart(e);
        connectivity[static_cast<std::size_t>(die)].insert(connectivity[static_cast<std::size_t>(die)].end(), element,
                                                           element + nodesPerElement);
    }
    for (int k = 0; k < dies; ++k)
    {
        const std::vector<int>& c = connectivity[static_cast<std::size_t>(k)];
        auto elements = MakeElements(type, c.data(), perDie[static_cast<std::size_t>(k)], nodesPerElement);
        // Every die's element group refers to the one shared node group. Its connectivity keeps
        // the global node indices, and Append is given no node group so it leaves this index as
        // set.
        elements->nodeGroupIndex = nodeGroup;
        Append(out, std::move(elements), nullptr);
    }
    return true;
}

// The .out file named by the first prefix of the first group is read whole: its header, the
// coordinates of all nodes, then all triangle corners. It is split into one node group and one
// triangle group per die. The spec is not used, so every state gets the same dies.
bool JdForgeReader::Get_OUT_DieGeometry(YxForgeGeometry* geometry, const QelRGeometrySpec&, QelRGeometry& out,
                                        WqError* error)
{
    const YxForgeGeometryGroup* group = geometry->m_aGroups.front().get();
    const WqString path = group->m_asPrefixes.GetCount() > 0 ? group->m_asPrefixes.GetAt(0) : WqString(L"");
    std::FILE* file = OpenBlockFile(path);
    if (!file)
        return Fail(gzn::String("Error opening file. '%1'").arg(path.ToGznString()), WQ_ERR_OPEN, error,
                    GZN_CODE_LOCATION);
    const auto fail = [&](const char* message, int code) {
        return Fail(file, gzn::String(message), code, error, GZN_CODE_LOCATION);
    };
    // The header words are: opening, triangle count, node count, die count, an unused word, one
    // triangle end per die, dies + 1 node starts, then a closing word equal to the opening. That
    // makes 7 + 2 * dies words. For 2 dies, 10 nodes and 5 triangles, needed = 44 + 248 + 68 = 360
    // bytes.
    const int64_t fileLength = WqGetFileLength(file);
    const int32_t opening = ReadInt4(file);
    const int32_t triangles = ReadInt4(file);
    const int32_t nodeCount = ReadInt4(file);
    const int32_t dies = ReadInt4(file);
    if (triangles <= 0 || nodeCount <= 0 || dies <= 0)
        return fail("Error in .out file: Num Nodes, polygons or parts <= 0", WQ_ERR_INVALID);
    // Header words, the node block and the triangle block must fit the file before the counts
    // size anything.
    const int64_t needed = 4 * (7 + 2 * static_cast<int64_t>(dies)) + 8 + 24 * static_cast<int64_t>(nodeCount) + 8 +
                           12 * static_cast<int64_t>(triangles);
    // The number of corners must fit an int, because it is passed as an int to WqSwapBytes and
    // MakeElements.
    if (needed > fileLength || 3 * static_cast<int64_t>(triangles) > INT_MAX)
        return fail("Error in .out file: Num Nodes, polygons or parts do not fit the file size", WQ_ERR_INVALID);

    ReadInt4(file);  // not used
    std::vector<int> triangleEnds(static_cast<std::size_t>(dies));
    std::vector<int> nodeStarts(static_cast<std::size_t>(dies) + 1);
    for (int& end : triangleEnds)
        end = ReadInt4(file) - 1;
    for (int& start : nodeStarts)
        start = ReadInt4(file) - 1;
    if (ReadInt4(file) != opening)
        return fail("Header start/end does not match", WQ_ERR_INVALID);
    if (nodeStarts.back() != nodeCount)
        return fail("Last node part does not match number of nodes", WQ_ERR_INVALID);
    if (triangleEnds.back() != triangles)
        return fail("Last connect does not match number of connects", WQ_ERR_INVALID);
    // Every die's triangles and nodes are a range of the lists: the ends and starts ascend from
    // 0 within the counts.
    int previousEnd = 0;
    for (int end : triangleEnds)
    {
        if (end < previousEnd)
            return fail("Error in .out file: triangle ends of the dies are not ascending", WQ_ERR_INVALID);
        previousEnd = end;
    }
    for (std::size_t d = 0; d < nodeStarts.size(); ++d)
        if (nodeStarts[d] < (d == 0 ? 0 : nodeStarts[d - 1]))
            return fail("Error in .out file: node starts of the dies are not ascending", WQ_ERR_INVALID);
    // The separators become the dies + 1 node starts, so each die's node range is separators[d] up
    // to separators[d + 1].
    geometry->m_aiDieSeparators.Free();
    for (int start : nodeStarts)
        geometry->m_aiDieSeparators.Add(start);

    // The node block holds nodeCount records of 24 bytes, three 8-byte reals each, which is the
    // "RE8" layout read next.
    if (!CheckBlockLength(file, nodeCount, 24))
        return fail("Error reading file", WQ_ERR_READ);
    std::vector<WqVector> coordinates(static_cast<std::size_t>(nodeCount));
    if (!ReadFloatBlock(file, coordinates.data(), nodeCount, WqString(L"RE8")))
        return fail("Error reading file", WQ_ERR_READ);
    // The triangle block is read raw and lies between two equal framing words. It is swapped when
    // the file's byte order differs. m_bReadError also catches a failed ReadInt4 earlier in the
    // header.
    const int32_t blockStart = ReadInt4(file);
    std::vector<int32_t> corners(static_cast<std::size_t>(3) * static_cast<std::size_t>(triangles));
    if (std::fread(corners.data(), 4, corners.size(), file) != corners.size())
        return fail("Error reading file", WQ_ERR_READ);
    if (m_bSwapBytes)
        WqSwapBytes(corners.data(), 4, static_cast<int>(corners.size()));
    if (ReadInt4(file) != blockStart || m_bReadError)
        return fail("Header start/end does not match", WQ_ERR_INVALID);
    // The file is handed to AddOpenFile once reading is done. Failures after this point call Fail
    // without the file.
    AddOpenFile(file);

    for (int d = 0; d < dies; ++d)
    {
        const int firstNode = nodeStarts[static_cast<std::size_t>(d)];
        const int dieNodes = nodeStarts[static_cast<std::size_t>(d) + 1] - firstNode;
        auto nodes = std::make_unique<QelRNodeGroup>();
        if (!nodes->Allocate(dieNodes, false))
            throw std::bad_alloc();
        if (dieNodes > 0)
            std::memcpy(nodes->GetCoordinates(), coordinates.data() + firstNode,
                        static_cast<std::size_t>(dieNodes) * sizeof(WqVector));
        const int firstTriangle = d == 0 ? 0 : triangleEnds[static_cast<std::size_t>(d) - 1];
        const int dieTriangles = triangleEnds[static_cast<std::size_t>(d)] - firstTriangle;
        std::vector<int> local(static_cast<std::size_t>(dieTriangles) * 3);
        for (std::size_t k = 0; k < local.size(); ++k)
        {
            // Node numbers of a die's triangles are made local to the die's nodes.
            const int64_t n =
                static_cast<int64_t>(corners[static_cast<std::size_t>(firstTriangle) * 3 + k]) - 1 - firstNode;
            if (n < 0 || n >= dieNodes)
                return Fail(gzn::String("Error in .out file: a triangle of die %1 refers to a node outside the die")
                                .arg(d + 1),
                            WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
            local[k] = static_cast<int>(n);
        }
        Append(out, MakeElements(TRIANGLE, local.data(), dieTriangles, 3), std::move(nodes));
    }
    return true;
}

// The text layout is a line with the node and element counts, one "x y z" line per node, then one
// line of three 1-based node numbers per element. Either output may be null. The unnamed int and
// bool are not used.
bool JdForgeReader::ReadTriangularMesh(const WqString& path, QelRNodeGroup* nodes, QelRElementGroup* elements, int,
                                       bool, WqError* error)
{
    if (!nodes && !elements)
        return Fail(gzn::String("No elements or nodes"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    std::FILE* stream = path.IsBlank() ? nullptr : ReaderUtils::openFile(path, WqString(L"rb"));
    if (!stream)
        return Fail(gzn::String("Error opening file. '%1'").arg(path.ToGznString()), WQ_ERR_OPEN, error,
                    GZN_CODE_LOCATION);
    // Closer closes the stream on every return, including the exceptions from Allocate and
    // MakeElements.
    struct Closer
    {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{stream};
    const auto invalid = [&]() {
        return Fail(gzn::String("Invalid specification found in tri-mesh file"), WQ_ERR_INVALID, error,
                    GZN_CODE_LOCATION);
    };
    const auto truncated = [&]() {
        return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
    };

    ForgeTextFile file(stream, ForgeTextFile::EIGHT_BIT);
    WqString line;
    long long nodeCount = 0;
    long long elementCount = 0;
    if (!file.ReadLine(line))
        return invalid();
    {
        LineScanner scan(line);
        // Capping the element count at INT_MAX / 3 keeps 3 * count, and the int cast of
        // elementCount further down, within an int.
        if (!scan.Integer(nodeCount) || !scan.Integer(elementCount) || nodeCount < 0 || elementCount < 0 ||
            nodeCount > INT_MAX || elementCount > INT_MAX / 3)
            return invalid();
    }

    // One line per node and per element: the lists grow with the lines the file holds, so the
    // counts of the first line size nothing.
    std::vector<WqVector> coordinates;
    for (long long i = 0; i < nodeCount; ++i)
    {
        if (!file.ReadLine(line))
            return truncated();
        // Without a node output the node lines are still read, so that reading reaches the element
        // lines.
        if (!nodes)
            continue;
        // A value that cannot be read stays undefined, and so do the ones after it.
        double xyz[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
        LineScanner scan(line);
        for (double& v : xyz)
            if (!scan.Double(v))
            {
                v = DBL_MAX;
                break;
            }
        coordinates.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    // The node group is sized by the lines actually read, which equals nodeCount because a short
    // file has already failed.
    if (nodes)
    {
        if (!nodes->Allocate(static_cast<int>(coordinates.size()), false))
            throw std::bad_alloc();
        if (!coordinates.empty())
            std::memcpy(nodes->GetCoordinates(), coordinates.data(), coordinates.size() * sizeof(WqVector));
    }
    // With only a node output, the element lines are never read.
    if (!elements)
        return true;

    std::vector<int> corners;
    for (long long i = 0; i < elementCount; ++i)
    {
        if (!file.ReadLine(line))
            return truncated();
        LineScanner scan(line);
        // A missing number leaves UNREADABLE_NODE in its place and in every place after it.
        long long n[3] = {UNREADABLE_NODE, UNREADABLE_NODE, UNREADABLE_NODE};
        for (long long& v : n)
            if (!scan.Integer(v))
            {
                v = UNREADABLE_NODE;
                break;
            }
        for (long long v : n)
        {
            // Node numbers count from 1 and name nodes of this file.
            if (v < 1 || v > nodeCount)
            {
                LogError(gzn::String("Element %1 of the tri-mesh file refers to node %2 of %3")
                             .arg(static_cast<int>(i + 1))
                             .arg(static_cast<double>(v))
                             .arg(static_cast<int>(nodeCount)),
                         GZN_CODE_LOCATION);
                return invalid();
            }
            corners.push_back(static_cast<int>(v - 1));
        }
    }

    // Degenerate sets: triangles whose three nodes are one are points; whose last two nodes are
    // one are lines.
    const int count = static_cast<int>(elementCount);
    // The check needs every element to qualify: a single real triangle keeps the whole set as
    // triangles. For example, (4,4,4),(7,7,7) become points, while (1,2,2),(3,3,3) become lines,
    // since a triangle of one node also has equal last corners. No elements gives an empty
    // triangle group.
    bool points = count > 0;
    bool lines = count > 0;
    for (int e = 0; e < count && (points || lines); ++e)
    {
        const int* c = corners.data() + 3 * e;
        points = points && c[0] == c[1] && c[1] == c[2];
        lines = lines && c[1] == c[2];
    }
    std::unique_ptr<QelRElementGroup> made;
    if (points || lines)
    {
        const int per = points ? 1 : 2;
        std::vector<int> reduced;
        reduced.reserve(static_cast<std::size_t>(count) * per);
        for (int e = 0; e < count; ++e)
            reduced.insert(reduced.end(), corners.data() + 3 * e, corners.data() + 3 * e + per);
        made = MakeElements(points ? POINT : LINE, reduced.data(), count, per);
    }
    else
        made = MakeElements(TRIANGLE, corners.data(), count, 3);
    *elements = *made;
    return true;
}
