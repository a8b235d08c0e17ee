// The kit reader's geometry: the one geometry with its one element group and its parts,
// the nodes, the elements (types, ids, connectivity, polyhedra), the element-type filter,
// remesh libraries and the model's units. Every dataset is checked against the model's
// counts before it is used: the counts and the datasets both come from the file.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "platform/os/qpProcess.h"

namespace {

// Shapes 8 and 9 bypass the order-number table in elementTypeOf and take the polyhedron path
// everywhere in this file.
bool IsPolyhedral(int shape)
{
    return shape == 8 || shape == 9;
}

// The node lists of elements without polyhedra as the kit hands them: one buffer from
// std::malloc (the caller frees it), turned to zero-based node indices within the mesh.
bool ReadElementNodes(VdmAccess& access, int numNodes, int** nodes, std::int64_t* length)
{
    *nodes = nullptr;
    *length = 0;
    // The dataset yields one node number per element node, from 1 up to the node count, all in one
    // malloc'ed buffer.
    VdmDataset dataset = access.dataset("ELEM.NODE.EL");
    int* list = nullptr;
    if (!dataset.read(&list))
        return false;
    const std::int64_t n = dataset.length();
    // Checked before it is counted from 0: the most negative number has no predecessor.
    for (std::int64_t i = 0; i < n; ++i) {
        // With four nodes, 4 becomes 3, while 0 or 5 frees the whole buffer and fails, so the
        // caller never sees a half-converted list.
        if (list[i] < 1 || list[i] > numNodes) {
            std::free(list);
            return false;
        }
        --list[i];
    }
    *nodes = list;
    *length = n;
    return true;
}

// Kit unit codes and their names.
struct UnitName
{
    int code;
    const char* name;
};

// unitNameOf searches this list linearly. Codes missing from it give an empty name, and several
// codes share the same name.
const UnitName kUnitNames[] = {
    {1, "Meter"},          {2, "Centimeter"},   {3, "Millimeter"},    {4, "Micron"},
    {5, "Nanometer"},      {6, "Angstrom"},     {7, "Kilometer"},     {8, "Inch"},
    {9, "Foot"},           {10, "Mile"},        {11, "User defined"}, {101, "Kilogram"},
    {102, "Gram"},         {103, "Pound"},      {104, "Slug"},        {105, "Metric ton"},
    {106, "Blob"},         {107, "kgf-sec**2/m"}, {108, "kgf-sec**2/mm"}, {109, "User defined"},
    {201, "Second"},       {202, "Minute"},     {203, "Hour"},        {204, "User defined"},
    {301, "Kelvin"},       {302, "Celsius"},    {303, "Rankine"},     {304, "Fahrenheit"},
    {305, "User defined"}, {401, "Radian"},     {402, "Degree"},      {403, "Cycle, 2 pi radians"},
    {404, "User defined"}, {501, "Coulomb"},    {502, "User defined"},
};

} // namespace

unsigned int VdmReader::elementTypeFilterBit(int kitType)
{
    // Indexed by kit element type 0 to 15. Types 0 and 12, and any type outside the range, get
    // 0x8000, the bit for types no filter names. For example, type 4 gives 0x10.
    static const unsigned int bits[16] = {0x8000, 0x1,   0x2,   0x4,   0x10,   0x20,   0x40,   0x80,
                                          0x100,  0x200, 0x400, 0x800, 0x8000, 0x1000, 0x2000, 0x4000};
    return kitType >= 0 && kitType < 16 ? bits[kitType] : 0x8000u;
}

int VdmReader::elementTypeOf(int shape, int i, int j, int k)
{
    // Polyhedra are recognised by shape alone, whatever their order numbers.
    if (IsPolyhedral(shape))
        return WQFEM_ELEM_POLYHEDRON;
    if (j != 0)
        return WQFEM_ELEM_UNKNOWN;
    // An i of 0 is read as linear, so shape 2 with (0, 0, 0) gives WQFEM_ELEM_TRIANGLE.
    if (i == 0)
        i = 2;
    // Rows by shape: linear (i = 2) and quadratic (i = 3) type; solids need k = 0.
    struct Row
    {
        int linear;
        int quadratic;
        bool solid;
    };
    static const Row rows[8] = {
        {-1, -1, false}, // point: only i = 1
        {WQFEM_ELEM_BEAM, WQFEM_ELEM_BEAM_3, false},
        {WQFEM_ELEM_TRIANGLE, WQFEM_ELEM_TRIANGLE_6, false},
        {WQFEM_ELEM_QUAD, WQFEM_ELEM_QUAD_8, false},
        {WQFEM_ELEM_TETRAHEDRON, WQFEM_ELEM_TETRAHEDRON_10, true},
        {WQFEM_ELEM_PYRAMID, WQFEM_ELEM_PYRAMID_13, true},
        {WQFEM_ELEM_PENTAHEDRON, WQFEM_ELEM_PENTAHEDRON_15, true},
        {WQFEM_ELEM_HEXAHEDRON, WQFEM_ELEM_HEXAHEDRON_20, true},
    };
    // Shape 0 needs i = 1 exactly; an i of 0 has already become 2 above and so gives unknown.
    if (shape == 0)
        return i == 1 ? WQFEM_ELEM_POINT : WQFEM_ELEM_UNKNOWN;
    if (shape < 1 || shape > 7)
        return WQFEM_ELEM_UNKNOWN;
    // Row 0 is never reached because shape 0 returns above. Shape 4 with (3, 0, 0) gives
    // WQFEM_ELEM_TETRAHEDRON_10, with k = 1 unknown. Shape 3 ignores k.
    const Row& row = rows[shape];
    if (row.solid && k != 0)
        return WQFEM_ELEM_UNKNOWN;
    if (i == 2)
        return row.linear;
    if (i == 3)
        return row.quadratic;
    return WQFEM_ELEM_UNKNOWN;
}

std::string VdmReader::unitNameOf(int code)
{
    for (const UnitName& unit : kUnitNames)
        if (unit.code == code)
            return unit.name;
    return std::string();
}

void VdmReader::readUnits()
{
    const VdmDataset dataset = m_vdmAccess.dataset("UNITS.TYPE.T");
    // Twelve numbers are expected; only those at even positions are taken as unit codes, giving
    // six names.
    if (!dataset.isValid() || dataset.length() != 12)
        return;
    std::vector<int> codes;
    if (!dataset.read(codes) || codes.size() != 12)
        return;
    // The names are built aside and swapped in only when complete, so running out of memory keeps
    // the previous names.
    try {
        std::vector<std::string> names;
        for (std::size_t p = 0; p < 12; p += 2)
            names.push_back(unitNameOf(codes[p]));
        m_unitNames.swap(names);
    } catch (const std::bad_alloc&) {
        // The results go without units.
    }
}

// ------------------------------------------------------------------------ geometry of a state

bool VdmReader::GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* /*progress*/,
                            WqError* /*error*/)
{
    // A state's mesh comes from its first result description. An unknown state, or one without
    // descriptions, reads the base mesh (-1).
    const VdmResultInfo* info = findResultInfoByState(spec.stateId);
    const int remesh = info ? info->remeshIndex() : -1;
    // Sizes are read again when the mesh changes, and also when the last sizes were invalid, for
    // example after Close or a failed Init.
    if (remesh != m_vdmAccess.currentRemesh() || !m_modelSizesValid) {
        if (remesh == -1)
            m_vdmAccess.clearRemesh();
        else
            m_vdmAccess.selectRemesh(remesh);
        // The access object might not switch to the requested mesh; reading sizes then would
        // describe the wrong mesh.
        if (m_vdmAccess.currentRemesh() != remesh || !readModelSizes(false)) {
            if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
                m_logger->error("Error reading the sizes of the model", GZN_CODE_LOCATION);
            return false;
        }
    }
    try {
        // Nodes come first: getElements links its group to the last node group added.
        return getNodes(geometry) && getElements(geometry);
    } catch (const std::bad_alloc&) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error("Out of memory reading the geometry", GZN_CODE_LOCATION);
        return false;
    }
}

bool VdmReader::getFRGeometryMetaData(QelRGeometryInfoPtrArray* geometries)
{
    if (!geometries)
        return false;
    // Each object stays owned by its unique_ptr until its Add succeeds, so a failed Add deletes it
    // here.
    std::unique_ptr<QelRGeometryInfo> geometryInfo(new QelRGeometryInfo);
    geometryInfo->id = 0;
    std::unique_ptr<QelRElementGroupInfo> group(new QelRElementGroupInfo);
    group->id = 1;
    group->name = WqString(L"One and only group");
    group->groupIndex = 0;
    if (!getParts(*group)) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error("Error reading data for group's part sub-divison", GZN_CODE_LOCATION);
        return false;
    }
    if (geometryInfo->elementGroups.Add(group.get()) < 0)
        return false;
    group.release();
    if (geometries->Add(geometryInfo.get()) < 0)
        return false;
    geometryInfo.release();
    return true;
}

bool VdmReader::elementPartIdsFiltered(std::vector<int>& ids)
{
    // An empty list means the model has no parts. A non-empty list must hold exactly one id per
    // element.
    ids = m_vdmAccess.elementPartIds();
    if (!ids.empty() && ids.size() != static_cast<std::size_t>(m_numElements))
        return false;
    // Without a filter the element types are not read at all.
    if (m_elementTypeFilter == 0)
        return true;
    std::vector<int> types;
    if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(types) || types.size() != static_cast<std::size_t>(m_numElements))
        return false;
    if (ids.empty())
        return true; // no parts to leave elements out of
    for (std::size_t e = 0; e < ids.size(); ++e) {
        const unsigned int bit = elementTypeFilterBit(types[e]);
        // Once any filter bit is set, elements whose type has no filter bit (0x8000) are always
        // left out, along with those whose bit is in the filter.
        if (bit == 0x8000u || (bit & m_elementTypeFilter) != 0)
            ids[e] = -1;
    }
    return true;
}

bool VdmReader::getParts(QelRElementGroupInfo& group)
{
    std::vector<int> ids;
    if (!elementPartIdsFiltered(ids))
        return false;
    VdmSortUnique(ids);
    for (int id : ids) {
        // -1 marks filtered elements, not a part.
        if (id == -1)
            continue;
        group.AddPart(id, m_vdmAccess.partName(id), 0);
    }
    return true;
}

bool VdmReader::getElementPartIds(QelRElementGroup& group)
{
    std::vector<int> ids;
    if (!elementPartIdsFiltered(ids))
        return false;
    // Without parts, the group's part ids stay as they are.
    if (!ids.empty())
        group.partIds.swap(ids);
    return true;
}

bool VdmReader::getNodes(QelRGeometry& geometry)
{
    const bool logErrors = m_logger->level() >= gzn::Logger::LEVEL_ERROR;
    const std::size_t n = static_cast<std::size_t>(m_numNodes);
    std::unique_ptr<QelRNodeGroup> group(new QelRNodeGroup);
    // With no nodes an empty node group is still added, so getElements' node-group index stays
    // right.
    if (n > 0) {
        WqRealArray coordinates;
        // Three coordinates per node, checked against the node count before the buffer is handed
        // on.
        if (!m_vdmAccess.dataset("X.N").read(coordinates) ||
            static_cast<std::size_t>(coordinates.GetCount()) != 3 * n) {
            if (logErrors)
                m_logger->error("Error reading coordinates for nodes", GZN_CODE_LOCATION);
            return false;
        }
        std::vector<int> ids;
        if (!m_vdmAccess.dataset("NID.N").read(ids) || ids.size() != n) {
            if (logErrors)
                m_logger->error("Error reading ids for nodes", GZN_CODE_LOCATION);
            return false;
        }
        // The buffer read is the group's (and, through it, the part's): not copied.
        group->SetMallocData(coordinates.ReleaseData(), m_numNodes);
        // The ids go into a plain array for SetIds; the vector read from the dataset is left to go
        // out of scope.
        int* nodeIds = new int[n];
        qplatform::adviseHugePages(nodeIds, n * sizeof(int));
        std::copy(ids.begin(), ids.end(), nodeIds);
        group->SetIds(nodeIds);
    }
    return geometry.AddNodeGroup(group.release()) >= 0;
}

bool VdmReader::getElements(QelRGeometry& geometry)
{
    return getElements(geometry, true);
}

bool VdmReader::getElements(QelRGeometry& geometry, bool numberFaceNodes)
{
    gzn::Timer timer;
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_logger->debug("VdmReader::GetElements() called...", GZN_CODE_LOCATION);
    const std::size_t count = static_cast<std::size_t>(m_numElements);
    std::vector<int> nodes, offsets, ids;
    // Without polyhedra the kit's buffer of the node lists becomes the group's connectivity
    // (and, as it stands, the part's): not copied.
    std::unique_ptr<int, decltype(&std::free)> buffer(nullptr, &std::free);
    std::int64_t length = 0;
    // This branch takes the kit's buffer over directly. Meshes with polyhedra, and empty meshes,
    // go through the overridable getElementConnectivity instead.
    if (m_numPolyhedra == 0 && count > 0) {
        int* list = nullptr;
        if (!ReadElementNodes(m_vdmAccess, m_numNodes, &list, &length))
            return false;
        buffer.reset(list);
        if (!getElementNodeOffsets(offsets))
            return false;
    } else {
        if (!getElementConnectivity(nodes, offsets))
            return false;
        length = static_cast<std::int64_t>(nodes.size());
    }
    if (!getElementIds(ids))
        return false;
    // Everything must agree: 3 elements of 4 nodes give offsets {0, 4, 8, 12}, 3 ids and a length
    // of 12. An empty mesh passes with offsets {0} and a length of 0.
    if (offsets.size() != count + 1 || ids.size() != count || length != offsets.back())
        return false;
    std::unique_ptr<QelRElementGroup> group(new QelRElementGroup);
    group->nodeGroupIndex = geometry.GetNumNodeGroups() - 1; // the nodes read just before
    // The connectivity size is 0 when a kit buffer is set next, because SetMallocConnectivity
    // supplies the connectivity then.
    if (!group->Allocate(m_numElements, buffer ? 0 : static_cast<int>(length), 0, true, true))
        return false;
    if (buffer)
        group->SetMallocConnectivity(buffer.release(), static_cast<int>(length));
    else if (!nodes.empty())
        std::copy(nodes.begin(), nodes.end(), group->GetConnectivity());

    if (m_numPolyhedra > 0) {
        gzn::Timer polyTimer;
        std::vector<unsigned char> facesPerPolyhedron, nodesPerFace;
        std::vector<int> faceNodes;
        if (!group->AllocatePolyhedronData(m_numPolyhedra) ||
            !buildPolyhedronFaces(facesPerPolyhedron, nodesPerFace, faceNodes))
            return false;
        // Maps element indices to polyhedron indices in element order, the order
        // buildPolyhedronFaces walks: shapes {7, 8, 3, 9} give {-1, 0, -1, 1}.
        std::vector<int> polyhedronOf(count, -1);
        int next = 0;
        for (std::size_t e = 0; e < count; ++e)
            if (IsPolyhedral(m_elementShapes[e]))
                polyhedronOf[e] = next++;
        group->SetPolyhedronFaceCounts(facesPerPolyhedron);
        group->SetFaceNodeCounts(nodesPerFace);
        group->SetFaceNodes(faceNodes);
        group->SetPolyhedronIndices(polyhedronOf);
        if (debug)
            m_logger->debug(gzn::String("VdmReader::GetElements() Polyhedron processing: Time used: %1")
                                .arg(polyTimer.time(), 0, 'g', 6),
                            GZN_CODE_LOCATION);
    }

    for (std::size_t e = 0; e < count; ++e) {
        group->SetElementStart(static_cast<int>(e), offsets[e]);
        group->SetElementId(static_cast<int>(e), ids[e]);
    }
    // A failing getElementTypes is not fatal: no element type is set then.
    std::vector<int> types(count, WQFEM_ELEM_UNKNOWN);
    if (count > 0 && getElementTypes(types.data()))
        for (std::size_t e = 0; e < count; ++e)
            group->SetElementTypeOf(static_cast<int>(e), types[e]);
    // The result is ignored; part ids are optional for the group.
    getElementPartIds(*group);
    // Local face numbering needs the connectivity and the polyhedron data above to be in place
    // already.
    if (m_numPolyhedra > 0 && numberFaceNodes && !group->ComputePolyhedronFaceLocalNodes()) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error("Polyhedron faces do not fit their elements' nodes", GZN_CODE_LOCATION);
        return false;
    }
    if (geometry.AddElementGroup(group.release()) < 0)
        return false;
    if (debug)
        m_logger->debug(gzn::String("VdmReader::GetElements() finished. Time used: %1").arg(timer.time(), 0, 'g', 6),
                        GZN_CODE_LOCATION);
    return true;
}

bool VdmReader::buildPolyhedronFaces(std::vector<unsigned char>& facesPerPolyhedron,
                                     std::vector<unsigned char>& nodesPerFace, std::vector<int>& faceNodes)
{
    facesPerPolyhedron.assign(static_cast<std::size_t>(m_numPolyhedra), 0);
    nodesPerFace.clear();
    faceNodes.clear();
    std::size_t p = 0;
    unsigned char faceCount = 0;
    std::vector<unsigned char> perFace;
    std::vector<int> nodes;
    for (int e = 0; e < m_numElements; ++e) {
        if (!IsPolyhedral(m_elementShapes[static_cast<std::size_t>(e)]))
            continue;
        // p counts the polyhedra found so far. Meeting more than m_numPolyhedra fails here, and
        // meeting fewer fails at the return.
        if (p >= facesPerPolyhedron.size() || !m_vdmAccess.elementFaces(e, faceCount, perFace, nodes))
            return false;
        // The face nodes are zero-based indices of this mesh; one out of range rejects the whole
        // mesh.
        for (int node : nodes)
            if (node < 0 || node >= m_numNodes)
                return false;
        facesPerPolyhedron[p++] = faceCount;
        nodesPerFace.insert(nodesPerFace.end(), perFace.begin(), perFace.end());
        faceNodes.insert(faceNodes.end(), nodes.begin(), nodes.end());
    }
    return p == facesPerPolyhedron.size();
}

bool VdmReader::getElementConnectivity(std::vector<int>& nodes, std::vector<int>& offsets)
{
    nodes.clear();
    offsets.clear();
    const std::size_t count = static_cast<std::size_t>(m_numElements);
    if (m_numPolyhedra != 0) {
        // With polyhedra present, every element's list comes from the access object, one element
        // at a time.
        offsets.assign(count + 1, 0);
        nodes.reserve(static_cast<std::size_t>(m_connectivityLength));
        WqIntArray list;
        for (std::size_t e = 0; e < count; ++e) {
            offsets[e] = static_cast<int>(nodes.size());
            if (!m_vdmAccess.elementNodes(static_cast<int>(e), list))
                return false;
            int* first = list.GetData();
            int* last = first + list.GetCount();
            // A polyhedron's list is sorted with duplicates removed, so each node appears once:
            // {5, 2, 5, 7} becomes {2, 5, 7}.
            if (IsPolyhedral(m_elementShapes[e])) {
                std::sort(first, last);
                last = std::unique(first, last);
            }
            // The sizes were counted the same way: more nodes than counted is a changed model.
            if (static_cast<std::int64_t>(nodes.size()) + (last - first) > m_connectivityLength)
                return false;
            nodes.insert(nodes.end(), first, last);
        }
        offsets[count] = static_cast<int>(nodes.size());
        // Fewer nodes than counted fails too, so the total matches the size read earlier exactly.
        if (static_cast<std::int64_t>(nodes.size()) != m_connectivityLength)
            return false;
    } else {
        if (count > 0) {
            int* list = nullptr;
            std::int64_t length = 0;
            // ReadElementNodes has already range-checked the numbers and made them zero-based; the
            // buffer is copied and freed.
            if (!ReadElementNodes(m_vdmAccess, m_numNodes, &list, &length))
                return false;
            nodes.assign(list, list + length);
            std::free(list);
            if (!getElementNodeOffsets(offsets))
                return false;
        } else {
            // Without elements, the single offset 0 keeps offsets at count + 1 entries.
            offsets.assign(1, 0);
        }
        return offsets.size() == count + 1 && nodes.size() == static_cast<std::size_t>(offsets.back());
    }
    // Node numbers name nodes of this mesh.
    for (int node : nodes)
        if (node < 0 || node >= m_numNodes)
            return false;
    return true;
}

bool VdmReader::getElementNodeCounts(std::vector<int>& counts)
{
    counts.clear();
    const std::size_t count = static_cast<std::size_t>(m_numElements);
    if (count == 0)
        return true;
    if (m_numPolyhedra != 0) {
        counts.resize(count);
        for (std::size_t e = 0; e < count; ++e) {
            // For polyhedra one less than the access object's count is taken. A count below 1
            // rejects the mesh.
            int n = m_vdmAccess.elementNodeCount(static_cast<int>(e));
            if (IsPolyhedral(m_elementShapes[e]))
                --n;
            if (n < 1)
                return false;
            counts[e] = n;
        }
        return true;
    }
    // The size dataset needs one count per element. Zero-node elements pass, while negative counts
    // fail.
    if (!m_vdmAccess.dataset("ELEM.SIZE.E").read(counts) || counts.size() != count)
        return false;
    return std::all_of(counts.begin(), counts.end(), [](int n) { return n >= 0; });
}

bool VdmReader::getElementNodeOffsets(std::vector<int>& offsets)
{
    std::vector<int> counts;
    if (!getElementNodeCounts(counts))
        return false;
    offsets.assign(counts.size() + 1, 0);
    // The running total is kept in 64 bits and refused above INT_MAX, since the offsets are int:
    // counts {4, 4, 3} give {0, 4, 8, 11}.
    std::int64_t total = 0;
    for (std::size_t e = 0; e < counts.size(); ++e) {
        total += counts[e];
        if (total > INT_MAX)
            return false;
        offsets[e + 1] = static_cast<int>(total);
    }
    return true;
}

bool VdmReader::getElementIds(std::vector<int>& ids)
{
    ids.clear();
    // No elements means no dataset is read; the empty list matches.
    if (m_numElements == 0)
        return true;
    return m_vdmAccess.dataset("EID.E").read(ids) && ids.size() == static_cast<std::size_t>(m_numElements);
}

bool VdmReader::getElementTypes(int* types)
{
    const std::size_t count = static_cast<std::size_t>(m_numElements);
    std::vector<int> order;
    // Three order numbers (i, j, k) per element, passed to elementTypeOf together with the
    // element's shape.
    if (!m_vdmAccess.dataset("ELEM.MIJK.E").read(order) || order.size() != 3 * count ||
        m_elementShapes.size() != count)
        return false;
    int unsupported = 0;
    for (std::size_t e = 0; e < count; ++e) {
        types[e] = elementTypeOf(m_elementShapes[e], order[3 * e], order[3 * e + 1], order[3 * e + 2]);
        if (types[e] == WQFEM_ELEM_UNKNOWN)
            ++unsupported;
    }
    // Unsupported elements stay WQFEM_ELEM_UNKNOWN and only produce a warning; the call still
    // succeeds.
    if (unsupported > 0 && m_logger->level() >= gzn::Logger::LEVEL_WARNING)
        m_logger->warning(gzn::String("Found %1 unsupported elements.").arg(unsupported), GZN_CODE_LOCATION);
    return true;
}
