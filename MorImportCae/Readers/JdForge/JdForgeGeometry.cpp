// The geometry of the work piece for one state: the nodes and elements of an increment's result
// files (all processors' files joined), the initial mesh of a ".may" file, the per-state records
// of a group and the map from surface elements to the volume faces they lie on.
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "platform/os/qpFileInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

namespace {

// Element-type codes compared with the types stored in the groups. In the face mapping, any volume
// type other than TETRAHEDRON is handled with the hexahedron face table.
constexpr int TETRAHEDRON = 7;
constexpr int HEXAHEDRON = 9;
constexpr int TRIANGLE = 2;
constexpr int QUADRILATERAL = 4;

// Local nodes of the faces of a tetrahedron and of a hexahedron, in face-number order.
const int TETRAHEDRON_FACES[4][4] = {{0, 2, 1, -1}, {0, 1, 3, -1}, {1, 2, 3, -1}, {0, 3, 2, -1}};
// The -1 that ends each tetrahedron row is never read, because MakeKey takes only three nodes for
// a tetrahedron face. The order of nodes within a row does not matter for matching, since MakeKey
// sorts them.
const int HEXAHEDRON_FACES[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {0, 3, 7, 4}};

// Fills an element group with elements of one type from their connectivity.
void FillElements(QelRElementGroup& group, const std::vector<int>& connectivity, int type, bool merge)
{
    // A type with no positive node count gives zero elements, which also avoids dividing by zero.
    const int nodesPerElement = WqGetElementNodeCount(type);
    const int count = nodesPerElement > 0 ? static_cast<int>(connectivity.size() / nodesPerElement) : 0;
    // Sizes the group for count elements and the full connectivity length. A failed allocation is
    // raised as std::bad_alloc rather than returned.
    if (!group.Allocate(count, static_cast<int>(connectivity.size()), 0, false, false))
        throw std::bad_alloc();
    // The copy is skipped for empty input, because data() of an empty vector may be null.
    if (!connectivity.empty())
        std::memcpy(group.GetConnectivity(), connectivity.data(), connectivity.size() * sizeof(int));
    // Elements lie back to back, so element e starts at e * nodesPerElement. With 4 nodes per
    // element, element 2 starts at index 8.
    for (int e = 0; e < count; ++e)
        group.SetElementStart(e, e * nodesPerElement);
    group.elementType = type;
    // Callers pass true for the volume elements of a result file and false for surface elements
    // and the initial mesh.
    group.mergeCoincidentNodes = merge;
}

// A face's node numbers in ascending order (three or four of them).
struct FaceKey
{
    // Slots beyond count stay 0 and are ignored by operator==.
    int nodes[4] = {0, 0, 0, 0};
    int count = 0;

    bool operator==(const FaceKey& other) const
    {
        // Equal node sets compare equal only because both keys were sorted by MakeKey.
        return count == other.count && std::equal(nodes, nodes + count, other.nodes);
    }
    // Over the sorted nodes s0, s1, ...: s1 * 769 + s2 * 97 (+ s3 * 13) + s0, without overflow.
    uint64_t Hash() const
    {
        // Going through uint32_t keeps a negative node number from sign-extending, and the 64-bit
        // sum cannot overflow.
        const auto u = [this](int i) { return static_cast<uint64_t>(static_cast<uint32_t>(nodes[i])); };
        // Example: for sorted nodes {1, 2, 3}, 2 * 769 + 3 * 97 + 1 = 1830. The caller reduces
        // this modulo the bucket count.
        uint64_t h = u(1) * 769u + u(2) * 97u + u(0);
        if (count == 4)
            h += u(3) * 13u;
        return h;
    }
};

// With local null, the first count nodes of the element are taken in order, as for surface
// elements. Otherwise local lists the face's local node positions. Hexahedron face 2 {0, 1, 5, 4}
// picks element[0], element[1], element[5] and element[4] before sorting.
FaceKey MakeKey(const int* element, const int* local, int count)
{
    FaceKey key;
    key.count = count;
    for (int i = 0; i < count; ++i)
        key.nodes[i] = element[local ? local[i] : i];
    std::sort(key.nodes, key.nodes + count);
    return key;
}

} // namespace

// ---- Per-state records -----------------------------------------------------------------------

int YxForgeGeometryGroup::MapStateIndex(int stateIndex) const
{
    // An object that does not remesh keeps all its data in record 0, whatever state is asked for.
    // Without a geometry, or when remeshing, each state has its own index.
    return m_pGeometry && !m_pGeometry->m_bRemeshing ? 0 : stateIndex;
}

YxForgeStateData* YxForgeGeometryGroup::GetStateData(int stateIndex) const
{
    const int i = MapStateIndex(stateIndex);
    // Padding records that GetOrCreateStateData appended below a requested index keep a negative
    // iStateIndex, so they count as absent here.
    if (i < 0 || i >= static_cast<int>(m_aStateData.size()) || m_aStateData[static_cast<std::size_t>(i)]->iStateIndex < 0)
        return nullptr;
    return m_aStateData[static_cast<std::size_t>(i)].get();
}

// Grows the vector up to the mapped index and stamps only that record with its index. std::max(1,
// ...) allows record 0 even when the reader reports no states. With no reader, there is no upper
// bound.
YxForgeStateData* YxForgeGeometryGroup::GetOrCreateStateData(int stateIndex)
{
    const int i = MapStateIndex(stateIndex);
    // Records exist for the states of the analysis only.
    if (i < 0 || (m_pReader && i >= std::max(1, m_pReader->GetNumStates())))
        return nullptr;
    while (static_cast<int>(m_aStateData.size()) <= i)
        m_aStateData.push_back(std::make_unique<YxForgeStateData>());
    YxForgeStateData* record = m_aStateData[static_cast<std::size_t>(i)].get();
    if (record->iStateIndex < 0)
        record->iStateIndex = i;
    return record;
}

bool YxForgeGeometryGroup::HasStateData(int stateIndex) const
{
    // Takes the index as given, without MapStateIndex.
    return stateIndex >= 0 && stateIndex < static_cast<int>(m_aStateData.size()) &&
           m_aStateData[static_cast<std::size_t>(stateIndex)]->iStateIndex >= 0;
}

bool YxForgeGeometryGroup::LoadElements(int stateIndex, int groupIndex, WqError* error)
{
    // m_iElementsStateIndex holds the mapped index that GetResultFileElementsIntoGroup stored. A
    // negative state never counts as cached, even if the mapped index happens to match.
    if (m_iElementsStateIndex == MapStateIndex(stateIndex) && stateIndex >= 0)
        return true;
    // Clearing before the read keeps the elements of another state from surviving a partial read.
    m_surfaceElements.Reset();
    m_volumeElements.Reset();
    if (m_pReader->GetResultFileElementsIntoGroup(this, stateIndex, groupIndex, error))
        return true;
    // After a failure, the groups are emptied and the cache index is cleared, so the next call
    // reads again.
    m_surfaceElements.Reset();
    m_volumeElements.Reset();
    m_iElementsStateIndex = -1;
    return false;
}

bool YxForgeGeometryGroup::MapSurfaceToVolumeFaces(int stateIndex, int groupIndex, WqError* error)
{
    // The map is stored on the mapped state's record. A non-empty map means it was built before
    // and is reused as is.
    YxForgeStateData* record = GetOrCreateStateData(stateIndex);
    if (!record)
        return false;
    if (!record->aiSurfaceToVolumeFace.empty())
        return true;
    if (!LoadElements(stateIndex, groupIndex, error))
        return false;

    const int surfaces = m_surfaceElements.GetNumElements();
    const int volumes = m_volumeElements.GetNumElements();
    std::vector<int>& map = record->aiSurfaceToVolumeFace;
    if (volumes == 0)
    {
        // With no volume elements, every surface element is its own face: surface s maps to s.
        map.resize(static_cast<std::size_t>(surfaces));
        std::iota(map.begin(), map.end(), 0);
        return true;
    }
    // A value of -1 marks a surface element that lies on no volume face.
    map.assign(static_cast<std::size_t>(surfaces), -1);
    const int volumeType = m_volumeElements.elementType;
    // A face is numbered e * faces + f. Face 3 of hexahedron 10 gets 63, and face 2 of tetrahedron
    // 5 gets 22.
    const int faces = volumeType == TETRAHEDRON ? 4 : 6;
    const int faceNodes = volumeType == TETRAHEDRON ? 3 : 4;
    const int surfaceNodes = WqGetElementNodeCount(m_surfaceElements.elementType);
    // Surface elements with fewer nodes than a volume face, such as triangles against hexahedron
    // faces, stay -1.
    if (surfaces == 0 || surfaceNodes < faceNodes)
        return true;  // no surface element can lie on a volume face

    // The surface faces go into a table by the hash of their sorted nodes; every volume face, in
    // face-number order, then gives its number to the surface faces with the same nodes that no
    // earlier face took. One pass over the volume faces, memory for the surface faces only.
    std::vector<FaceKey> keys(static_cast<std::size_t>(surfaces));
    // A chained hash table with as many buckets as surface elements. head[b] is the last surface
    // inserted into bucket b, and next links to the one inserted before it.
    std::vector<int> head(static_cast<std::size_t>(surfaces), -1);
    std::vector<int> next(static_cast<std::size_t>(surfaces), -1);
    const uint64_t buckets = static_cast<uint64_t>(surfaces);
    const int* surface = m_surfaceElements.GetConnectivity();
    for (int s = 0; s < surfaces; ++s)
    {
        // Only the first faceNodes nodes of each surface element form its key.
        keys[static_cast<std::size_t>(s)] = MakeKey(surface + m_surfaceElements.GetElementStart(s), nullptr, faceNodes);
        const std::size_t b = static_cast<std::size_t>(keys[static_cast<std::size_t>(s)].Hash() % buckets);
        next[static_cast<std::size_t>(s)] = head[b];
        head[b] = s;
    }
    const int* volume = m_volumeElements.GetConnectivity();
    // Counting down the unmatched surfaces lets the scan stop before the last volume element once
    // all have a face.
    int unmatched = surfaces;
    for (int e = 0; e < volumes && unmatched > 0; ++e)
    {
        const int* element = volume + m_volumeElements.GetElementStart(e);
        for (int f = 0; f < faces; ++f)
        {
            const FaceKey key = MakeKey(element, volumeType == TETRAHEDRON ? TETRAHEDRON_FACES[f] : HEXAHEDRON_FACES[f],
                                        faceNodes);
            // Walks only the surfaces in the face's bucket. Keys that merely share a hash are
            // sorted out by operator==.
            for (int s = head[static_cast<std::size_t>(key.Hash() % buckets)]; s >= 0; s = next[static_cast<std::size_t>(s)])
            {
                // The map < 0 test gives the first matching volume face, in element and face
                // order, to a surface. Several surfaces with the same nodes all receive that same
                // face.
                if (map[static_cast<std::size_t>(s)] < 0 && keys[static_cast<std::size_t>(s)] == key)
                {
                    map[static_cast<std::size_t>(s)] = e * faces + f;
                    --unmatched;
                }
            }
        }
    }
    return true;
}

// ---- Geometry of an object ------------------------------------------------------------------

YxForgeGeometry* JdForgeReader::GetGeometryAt(int index, WqError* error) const
{
    // Only indices into m_aGeometries are accepted. Any other index reports WQ_ERR_INVALID and
    // yields null.
    if (index >= 0 && index < static_cast<int>(m_aGeometries.size()))
        return m_aGeometries[static_cast<std::size_t>(index)].get();
    Fail(gzn::String("Illegal geometry index %1").arg(index), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    return nullptr;
}

// A geometry is judged by the file type of its first group only. Geometries without groups are
// skipped.
YxForgeGeometry* JdForgeReader::FindFirstGeometry(bool (*test)(int kind)) const
{
    for (const auto& geometry : m_aGeometries)
        if (!geometry->m_aGroups.empty() && test(geometry->m_aGroups.front()->m_iFileType))
            return geometry.get();
    return nullptr;
}

std::FILE* JdForgeReader::OpenGroupFile(const YxForgeGeometryGroup* group, int stateIndex, int processor, int groupIndex)
{
    // Die result files are chosen by state alone. Every other group type opens the file of its
    // state, processor and group.
    if (group->m_iFileType == FT_DR3)
        return OpenDieResultFile(stateIndex);
    return OpenStateResultFile(stateIndex, processor, groupIndex);
}

bool JdForgeReader::GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress*, WqError* error)
{
    return Guarded("reading the geometry", error, [&] { return ReadGeometry(spec, geometry, error); });
}

int JdForgeReader::GetSectionElementType(const WqString& type, const YxForgeGeometryGroup* group)
{
    // "2D" sections take the group's surface type and "3D" sections its volume type. Any other
    // text gives -1, which callers report as an unknown element type.
    if (type == WqString(L"2D"))
        return group->m_iSurfaceElementType;
    if (type == WqString(L"3D"))
        return group->m_iVolumeElementType;
    return -1;
}

bool JdForgeReader::ReadGeometry(const QelRGeometrySpec& spec, QelRGeometry& out, WqError* error)
{
    YxForgeGeometry* geometry = GetGeometryAt(spec.geometryId, error);
    if (!geometry)
        return false;
    const int kind = geometry->GetFileType();
    // Die geometries of these two kinds are read whole, by their own readers, and never reach the
    // per-group loop.
    if (kind == FT_OUT)
        return Get_OUT_DieGeometry(geometry, spec, out, error);
    if (kind == FT_DR3)
        return GetDR3DieGeometry(geometry, spec, out, error);

    // Each group adds one node group and one element group to out, in group order. The element
    // group points to its nodes through nodeGroupIndex.
    for (std::size_t i = 0; i < geometry->m_aGroups.size(); ++i)
    {
        YxForgeGeometryGroup* group = geometry->m_aGroups[i].get();
        auto elements = std::make_unique<QelRElementGroup>();
        auto nodes = std::make_unique<QelRNodeGroup>();
        // The first prefix is the file path used for die, marking and initial-mesh groups; a group
        // without prefixes gets an empty path.
        const WqString first = group->m_asPrefixes.GetCount() > 0 ? group->m_asPrefixes.GetAt(0) : WqString(L"");
        bool ok = false;
        if (JdForgeIsAnalysisType(group->m_iFileType))
            ok = GetPartGeometry(group, spec, *elements, *nodes, static_cast<int>(i), error);
        else if (group->m_iFileType == FT_DIE)
            ok = ReadTriangularMesh(first, nodes.get(), elements.get(), 0, true, error);
        else if (group->m_iFileType == FT_MRK)
            ok = ReadTriangularMesh(GetMarkingGridFileName(spec.stateId, first), nodes.get(), elements.get(), 0, false,
                                    error);
        else if (group->m_iFileType == FT_MAY)
            ok = GetInitialMeshGeometry(group, spec, *elements, *nodes, error);
        else
            return Fail(gzn::String("Illegal file type found"), WQ_ERR_NOT_FOUND, error, GZN_CODE_LOCATION);
        // On failure the unique_ptrs free this group's data. Groups added to out earlier stay
        // there.
        if (!ok)
            return false;

        const int count = elements->GetNumElements();
        if (count > 0)
        {
            // Element ids run from 1: element 0 gets id 1 and element count - 1 gets id count.
            int* ids = new int[static_cast<std::size_t>(count)];
            std::iota(ids, ids + count, 1);
            elements->SetElementIds(ids);
        }
        // Node ids also start at 1, matching the 1-based numbering of the result files.
        if (!nodes->SetSequentialIds(1))
            throw std::bad_alloc();
        // The node group's index is stored in the elements before they are handed over, so each
        // element group refers to the node group added just before it.
        elements->nodeGroupIndex = out.AddNodeGroup(nodes.release());
        if (elements->nodeGroupIndex < 0 || out.AddElementGroup(elements.release()) < 0)
            throw std::bad_alloc();
    }
    return true;
}

bool JdForgeReader::GetPartGeometry(YxForgeGeometryGroup* group, const QelRGeometrySpec& spec,
                                    QelRElementGroup& elements, QelRNodeGroup& nodes, int groupIndex, WqError* error)
{
    // An object that does not remesh has one mesh, whatever state asks for it.
    const int state = group->MapStateIndex(spec.stateId);
    // Nodes and elements are read for the same mapped state, so their numbering agrees.
    if (!GetResultFileNodes(group, state, &nodes, groupIndex, error) ||
        !GetResultFileElementsIntoGroup(group, state, groupIndex, error))
        return false;
    // The surface elements of a part with volume elements serve its surface results only.
    elements = group->m_volumeElements.GetNumElements() > 0 ? group->m_volumeElements : group->m_surfaceElements;
    return true;
}

// ---- Nodes and elements of an increment ------------------------------------------------------

bool JdForgeReader::GetResultFileNodes(YxForgeGeometryGroup* group, int stateIndex, QelRNodeGroup* nodes,
                                       int groupIndex, WqError* error)
{
    // The raw index must name an increment, even for an object whose mesh is that of state 0.
    if (stateIndex < 0 || stateIndex >= m_aiIncrements.GetCount())
        return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    // For an object that does not remesh this is record 0, the mesh's own record, because
    // GetOrCreateStateData maps the index.
    YxForgeStateData* record = group->GetOrCreateStateData(stateIndex);
    if (!record)
        return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);

    std::vector<int> counts;
    std::vector<WqVector> coordinates;
    int64_t total = 0;
    // One prefix per processor. Each processor's coordinates are appended after those of the
    // processors before it.
    for (int p = 0; p < group->m_asPrefixes.GetCount(); ++p)
    {
        std::FILE* file = OpenGroupFile(group, stateIndex, p, groupIndex);
        if (!file)
            return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
        int count = 0;
        // A file without a ".POSITIONS" block adds no nodes, unless the search failed on a damaged
        // file.
        if (FindKeywordBlock(file, WqString(L".POSITIONS"), nullptr))
        {
            WqString header;
            ReadBlockToChar(file, header);
            count = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
            const WqString type = GetHeaderValue(header, WqString(L"TYPE"));
            const int width = GetFloatWidth(type);
            // The count must fit the block (and the int range of a node number) before it sizes
            // anything; with no node group the count is all that is wanted.
            bool ok = count >= 0 && total + count <= INT_MAX &&
                      (count == 0 || (width > 0 && CheckBlockLength(file, count, 3 * width)));
            // With nodes null, only the counts are gathered. The recursive call below uses this to
            // learn the mesh's counts without reading coordinates.
            if (ok && count > 0 && nodes)
            {
                coordinates.resize(static_cast<std::size_t>(total + count));
                ok = ReadFloatBlock(file, coordinates.data() + total, count, type);
            }
            if (!ok)
                return Fail(file, gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        }
        else if (FileDamaged())
            return Fail(file, gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        AddOpenFile(file);
        counts.push_back(count);
        total += count;
    }
    // For a remeshing object, or for state 0, the mesh is the state's own, and its counts are
    // simply stored.
    const int mesh = group->MapStateIndex(stateIndex);
    if (mesh == stateIndex)
        record->aiProcessorNodeCounts = counts;
    else
    {
        // The state moves the mesh of another state, whose node counts its files must keep:
        // other counts would place the nodes of every later processor wrongly.
        if (record->aiProcessorNodeCounts.empty() && !GetResultFileNodes(group, mesh, nullptr, groupIndex, error))
            return false;
        const std::vector<int>& meshCounts = record->aiProcessorNodeCounts;
        for (std::size_t p = 0; p < counts.size(); ++p)
        {
            // A processor beyond the mesh's counts is expected to hold no nodes.
            const int expected = p < meshCounts.size() ? meshCounts[p] : 0;
            if (counts[p] != expected)
                return Fail(gzn::String("The result file of increment %1 of processor %2 holds %3 nodes; the mesh of "
                                        "the part, which does not remesh, has %4 there")
                                .arg(m_aiIncrements.GetAt(stateIndex))
                                .arg(static_cast<int>(p) + 1)
                                .arg(counts[p])
                                .arg(expected),
                            WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
        }
    }
    // Coordinates reach the node group only after every file and count check passed, so a failure
    // leaves nodes untouched.
    if (nodes)
    {
        if (!nodes->Allocate(static_cast<int>(total), false))
            throw std::bad_alloc();
        if (total > 0)
            std::memcpy(nodes->GetCoordinates(), coordinates.data(), static_cast<std::size_t>(total) * sizeof(WqVector));
    }
    return true;
}

bool JdForgeReader::ReadConnections(std::FILE* file, int count, int nodesPerElement, std::vector<int>& nodes,
                                    WqError* error)
{
    // Per element its number (not used) and its node numbers, 4 bytes each.
    const int itemBytes = 4 * (1 + nodesPerElement);
    // The block must be checked to hold count items before the output is resized by count.
    if (count < 0 || nodesPerElement < 1 || !CheckBlockLength(file, count, itemBytes))
        return Fail(gzn::String("Number of elements (NBVAL) not matching number of bytes"), WQ_ERR_READ, error,
                    GZN_CODE_LOCATION);
    // The block's length word comes before the data. After the items are read, it is used to skip
    // any bytes left in the block.
    const int32_t length = ReadInt4(file);
    // Elements are appended, so several sections of one kind collect in one vector.
    const std::size_t start = nodes.size();
    nodes.resize(start + static_cast<std::size_t>(count) * static_cast<std::size_t>(nodesPerElement));
    // The buffer holds at most 4096 elements and is reused for every chunk, so memory does not
    // grow with the block.
    std::vector<int32_t> buffer(static_cast<std::size_t>(1 + nodesPerElement) * 4096);
    std::size_t at = start;
    for (int done = 0; done < count;)
    {
        // Example: 10,000 elements are read as chunks of 4096, 4096 and 1808.
        const int chunk = std::min(count - done, 4096);
        const std::size_t words = static_cast<std::size_t>(chunk) * static_cast<std::size_t>(1 + nodesPerElement);
        if (std::fread(buffer.data(), 4, words, file) != words)
        {
            m_bReadError = 1;
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        }
        if (m_bSwapBytes)
            WqSwapBytes(buffer.data(), 4, static_cast<int>(words));
        for (int e = 0; e < chunk; ++e)
            for (int k = 0; k < nodesPerElement; ++k)
                nodes[at++] = buffer[static_cast<std::size_t>(e) * (1 + nodesPerElement) + 1 + static_cast<std::size_t>(k)];
        done += chunk;
    }
    // Example: a length word of 120 with 5 items of 20 bytes leaves 20 bytes to skip.
    const int64_t rest = static_cast<int64_t>(length) - static_cast<int64_t>(count) * itemBytes;
    // A failed skip sets m_bReadError instead of failing this call.
    if (rest > 0 && !qplatform::streamSeek(file, rest, SEEK_CUR))
        m_bReadError = 1;
    // The length word that ends the block is read and discarded.
    ReadInt4(file);
    return true;
}

bool JdForgeReader::GetResultFileElementsIntoGroup(YxForgeGeometryGroup* group, int stateIndex, int groupIndex,
                                                   WqError* error)
{
    if (stateIndex < 0 || stateIndex >= m_aiIncrements.GetCount())
        return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    // The elements are those of the state's mesh, which the state record describes.
    stateIndex = group->MapStateIndex(stateIndex);
    YxForgeStateData* record = group->GetOrCreateStateData(stateIndex);
    if (!record)
        return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);

    const int processors = group->m_asPrefixes.GetCount();
    std::vector<int> volume;
    std::vector<int> surface;
    // Per-processor counts are kept in the record, so results can later be placed by processor.
    std::vector<int> nodeCounts(static_cast<std::size_t>(processors), 0);
    std::vector<int> volumeCounts(static_cast<std::size_t>(processors), 0);
    std::vector<int> surfaceCounts(static_cast<std::size_t>(processors), 0);
    // offset holds the nodes of all earlier processors. If processor 1 has 500 nodes, node 1 of
    // processor 2 becomes 0-based node 500.
    int64_t offset = 0;
    for (int p = 0; p < processors; ++p)
    {
        std::FILE* file = OpenGroupFile(group, stateIndex, p, groupIndex);
        if (!file)
            return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
        const auto fail = [&](const gzn::String& message, int code) {
            return Fail(file, message, code, error, GZN_CODE_LOCATION);
        };
        // The node count of the very file the elements come from bounds their node numbers.
        int fileNodes = -1;
        std::vector<int> fileVolume;
        std::vector<int> fileSurface;
        WqString keyword;
        // Both keywords are searched in file order. keyword receives the one found, so each
        // section is handled by its kind.
        while (FindKeywordBlock(file, WqString(L".POSITIONS|.CONNECTIONS"), &keyword))
        {
            WqString header;
            ReadBlockToChar(file, header);
            const int count = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
            if (count < 0)
                return fail(gzn::String("Error reading file"), WQ_ERR_READ);
            if (keyword == WqString(L".POSITIONS"))
            {
                // Only the first ".POSITIONS" block sets the file's node count.
                if (fileNodes < 0)
                    fileNodes = count;
                // Coordinates are not needed here; GetResultFileNodes reads them.
                SkipBlock(file);
                continue;
            }
            const int elementType = GetSectionElementType(GetHeaderValue(header, WqString(L"TYPE")), group);
            if (elementType < 0)
                return fail(gzn::String("Unknown element type"), WQ_ERR_INVALID);
            // Volume and surface sections go to separate lists, however they are interleaved in
            // the file.
            const bool isVolume = elementType == TETRAHEDRON || elementType == HEXAHEDRON;
            std::vector<int>& target = isVolume ? fileVolume : fileSurface;
            // The combined connectivity of all processors so far, plus this section, must stay
            // within int range.
            if (static_cast<int64_t>(volume.size() + surface.size() + target.size()) +
                    static_cast<int64_t>(count) * WqGetElementNodeCount(elementType) >
                INT_MAX)
                return fail(gzn::String("Error reading file"), WQ_ERR_READ);
            // ReadConnections has already reported the error. The file is still handed to
            // AddOpenFile before returning.
            if (!ReadConnections(file, count, WqGetElementNodeCount(elementType), target, error))
            {
                AddOpenFile(file);
                return false;
            }
        }
        // The search loop also ends on a read error, so damage is checked once the loop is done.
        if (FileDamaged())
            return fail(gzn::String("Error reading file"), WQ_ERR_READ);
        AddOpenFile(file);
        // A file without node positions counts as 0 nodes; any element in it then fails the range
        // check below.
        fileNodes = std::max(fileNodes, 0);
        if (offset + fileNodes > INT_MAX)
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        // Node numbers count from 1 within the processor's file.
        for (std::vector<int>* list : {&fileVolume, &fileSurface})
        {
            for (int n : *list)
            {
                // Every node number is checked before any is appended, so a failing file adds
                // nothing to volume or surface.
                if (n < 1 || n > fileNodes)
                {
                    LogError(gzn::String("Element node %1 outside the %2 nodes of the file of processor %3")
                                 .arg(n)
                                 .arg(fileNodes)
                                 .arg(p + 1),
                             GZN_CODE_LOCATION);
                    return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
                }
            }
        }
        for (int n : fileVolume)
            volume.push_back(static_cast<int>(n + offset - 1));
        for (int n : fileSurface)
            surface.push_back(static_cast<int>(n + offset - 1));
        nodeCounts[static_cast<std::size_t>(p)] = fileNodes;
        // Element counts are derived from connectivity length: 400 volume entries with 4-node
        // elements give 100.
        volumeCounts[static_cast<std::size_t>(p)] =
            static_cast<int>(fileVolume.size() / static_cast<std::size_t>(WqGetElementNodeCount(group->m_iVolumeElementType)));
        surfaceCounts[static_cast<std::size_t>(p)] = static_cast<int>(
            fileSurface.size() / static_cast<std::size_t>(WqGetElementNodeCount(group->m_iSurfaceElementType)));
        offset += fileNodes;
    }

    // The group's elements are replaced only after all processors' files were read and checked.
    group->m_volumeElements.Reset();
    group->m_surfaceElements.Reset();
    if (!volume.empty())
        FillElements(group->m_volumeElements, volume, group->m_iVolumeElementType, true);
    if (!surface.empty())
        FillElements(group->m_surfaceElements, surface, group->m_iSurfaceElementType, false);
    // Lets LoadElements reuse these elements for any state that maps to the same index.
    group->m_iElementsStateIndex = stateIndex;

    const bool hasVolume = group->m_volumeElements.GetNumElements() > 0;
    // The same choice as in GetPartGeometry, so the record's element count matches the elements
    // shown for the part.
    const QelRElementGroup& counted = hasVolume ? group->m_volumeElements : group->m_surfaceElements;
    record->iNumElements = counted.GetNumElements();
    record->iConnectivitySize = counted.GetConnectivityCount();
    record->iNumVolumeElements = group->m_volumeElements.GetNumElements();
    record->iNumSurfaceElements = group->m_surfaceElements.GetNumElements();
    record->aiProcessorNodeCounts = nodeCounts;
    record->aiProcessorElementCounts = hasVolume ? volumeCounts : surfaceCounts;
    record->aiProcessorSurfaceCounts = surfaceCounts;
    record->bElementsRead = true;
    return true;
}

bool JdForgeReader::CheckElementType(WqError* error)
{
    // Only the first analysis geometry is checked. Without one, the check returns false.
    YxForgeGeometry* analysis = FindFirstGeometry(JdForgeIsAnalysisType);
    if (!analysis)
        return false;
    // Every domain is checked on its own first file; a domain whose file is missing keeps the
    // types of the first.
    int surfaceType = TRIANGLE;
    int volumeType = TETRAHEDRON;
    for (std::size_t k = 0; k < analysis->m_aGroups.size(); ++k)
    {
        // The types are taken from the state-0 file of processor 0 of each group.
        std::FILE* file = OpenStateResultFile(0, 0, static_cast<int>(k));
        if (!file)
        {
            // A missing file for the first group ends the check with false. Later groups without a
            // file take the types found before them.
            if (k == 0)
                return false;
            analysis->m_aGroups[k]->m_iSurfaceElementType = surfaceType;
            analysis->m_aGroups[k]->m_iVolumeElementType = volumeType;
            continue;
        }
        bool tetrahedra = false;
        bool hexahedra = false;
        while (FindKeywordBlock(file, WqString(L".DESCRIPTION_ELT"), nullptr))
        {
            WqString header;
            ReadBlockToChar(file, header);
            SkipBlock(file);
            const int dimension = GetHeaderValue(header, WqString(L"DIM")).ToInt(0);
            const int nodes = GetHeaderValue(header, WqString(L"NEL")).ToInt(0);
            // A 3D element with 4 nodes or a 2D element with 3 nodes marks the tetrahedron family.
            // A 3D element with 8 nodes or a 2D one with 4 marks the hexahedron family. Any other
            // pair is ignored.
            if ((dimension == 3 && nodes == 4) || (dimension == 2 && nodes == 3))
                tetrahedra = true;
            else if ((dimension == 3 && nodes == 8) || (dimension == 2 && nodes == 4))
                hexahedra = true;
        }
        AddOpenFile(file);
        if (FileDamaged())
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        // One group may use only one family, so surface and volume types always stay paired.
        if (tetrahedra && hexahedra)
            return Fail(gzn::String("Both tetrahedrons/triangles and hexahedrons/quads not allowed"), WQ_ERR_INVALID,
                        error, GZN_CODE_LOCATION);
        // Surface and volume types are set together, e.g. hexahedra with quadrilaterals.
        surfaceType = hexahedra ? QUADRILATERAL : TRIANGLE;
        volumeType = hexahedra ? HEXAHEDRON : TETRAHEDRON;
        analysis->m_aGroups[k]->m_iSurfaceElementType = surfaceType;
        analysis->m_aGroups[k]->m_iVolumeElementType = volumeType;
    }
    return true;
}

bool JdForgeReader::GetInitialMeshGeometry(YxForgeGeometryGroup* group, const QelRGeometrySpec&,
                                           QelRElementGroup& elements, QelRNodeGroup& nodes, WqError* error)
{
    // An initial mesh group reads the file named by its first prefix.
    const WqString path = group->m_asPrefixes.GetCount() > 0 ? group->m_asPrefixes.GetAt(0) : WqString(L"");
    std::FILE* file = OpenBlockFile(path);
    if (!file)
        return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
    const auto fail = [&](const char* message, int code) {
        return Fail(file, gzn::String(message), code, error, GZN_CODE_LOCATION);
    };
    if (!FindKeywordBlock(file, WqString(L".POSITIONS"), nullptr))
        return FileDamaged() ? fail("Error reading file", WQ_ERR_READ)
                             : fail("Could not find nodes in may file", WQ_ERR_INVALID);
    WqString header;
    ReadBlockToChar(file, header);
    const int count = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
    const WqString type = GetHeaderValue(header, WqString(L"TYPE"));
    const int width = GetFloatWidth(type);
    // Unlike a result file, an initial mesh must hold at least one node.
    if (count <= 0 || width == 0 || !CheckBlockLength(file, count, 3 * width))
        return fail("Error reading file", WQ_ERR_READ);
    if (!nodes.Allocate(count, false))
        throw std::bad_alloc();
    // Coordinates are read straight into the node group, which was sized for count nodes.
    if (!ReadFloatBlock(file, reinterpret_cast<WqVector*>(nodes.GetCoordinates()), count, type))
        return fail("Error reading file", WQ_ERR_READ);

    // The elements: the first ".CONNECTIONS" section, searched from the start.
    if (!qplatform::streamSeek(file, 0, SEEK_SET))
        return fail("Error reading file", WQ_ERR_READ);
    m_bReadError = 0;
    // A file without connections yields its nodes and an empty element group, and still counts as
    // a success.
    if (!FindKeywordBlock(file, WqString(L".CONNECTIONS"), nullptr))
    {
        if (FileDamaged())
            return fail("Error reading file", WQ_ERR_READ);
        AddOpenFile(file);
        return true;
    }
    ReadBlockToChar(file, header);
    const int elementType = GetSectionElementType(GetHeaderValue(header, WqString(L"TYPE")), group);
    if (elementType < 0)
        return fail("Unknown element type", WQ_ERR_INVALID);
    const int elementCount = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
    const int nodesPerElement = WqGetElementNodeCount(elementType);
    // Zero elements, a negative count or a type without nodes are all rejected here, as is
    // connectivity beyond int range.
    if (static_cast<int64_t>(elementCount) * nodesPerElement <= 0 ||
        static_cast<int64_t>(elementCount) * nodesPerElement > INT_MAX)
        return fail("No nodes in initial mesh file", WQ_ERR_INVALID);
    std::vector<int> connectivity;
    if (!ReadConnections(file, elementCount, nodesPerElement, connectivity, error))
    {
        AddOpenFile(file);
        return false;
    }
    AddOpenFile(file);
    // Node numbers are 1-based in the file and become 0-based after the range check: node 1
    // becomes 0 and node count becomes count - 1.
    for (int& n : connectivity)
    {
        if (n < 1 || n > count)
        {
            LogError(gzn::String("Element node %1 outside the %2 nodes of the file").arg(n).arg(count), GZN_CODE_LOCATION);
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        }
        --n;
    }
    // The elements of an initial mesh are filled with merging of coincident nodes off.
    FillElements(elements, connectivity, elementType, false);
    return true;
}
