// Boundary conditions of the zones: each condition's points become a named node set (at
// vertices), an element-face set (faces of structured cells) or marks on boundary elements
// that later form element sets; the conditions' data sets become load cases. Every point a
// file names is checked against the zone's vertices or cells before it is used.
#include <cgnslib.h>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kOpen = vdm_CGNSVLib_OpenName;

enum {
    kAssocKind = 0,     // featype
    kAssocSpec = 12,    // feaspec
    kAssocBoundary = 37 // intern0: the element set of a boundary element, -1 for none
};

enum { kEntNode = 1, kEntElem = 4, kChildEdge = 2, kChildFace = 3 };

// A boundary condition read from the file, and the walk over its entities.
struct Condition
{
    int z = 0;
    int structured = 0;
    int indexdim = 1;
    int range = 0; // PointRange or ElementRange: two points, a box between them
    GridLocation_t location = Vertex;
    std::int64_t npnts = 0;
    vdm_CGNSVLibArray<cgsize_t> points;
    int n[3] = {1, 1, 1};     // vertices per direction
    int cells[3] = {1, 1, 1}; // cells per direction (at least 1)

    // Walk state: position in the list, or the current box point.
    std::int64_t cursor = -1;
    int ijk[3] = {0, 0, 0};
};

// One entity of a condition: a model node, or an element with a face number (0 none).
struct Entity
{
    int node = 0;
    int element = 0;
    int face = 0;
};

void Reset(Condition& bc)
{
    bc.cursor = -1;
}

// The index point p (0-based) of the condition's list.
void PointAt(const Condition& bc, std::int64_t p, int* ijk)
{
    for (int d = 0; d < 3; ++d)
        ijk[d] = d < bc.indexdim ? static_cast<int>(bc.points.data[p * bc.indexdim + d]) : 1;
}

// The next index point of the condition: false at its end.
bool NextPoint(Condition& bc, int* ijk)
{
    if (!bc.range) {
        if (++bc.cursor >= bc.npnts)
            return false;
        PointAt(bc, bc.cursor, ijk);
        return true;
    }
    int lo[3], hi[3];
    PointAt(bc, 0, lo);
    PointAt(bc, 1, hi);
    for (int d = 0; d < 3; ++d)
        if (lo[d] > hi[d]) {
            const int t = lo[d];
            lo[d] = hi[d];
            hi[d] = t;
        }
    if (bc.cursor < 0) {
        bc.cursor = 0;
        for (int d = 0; d < 3; ++d)
            bc.ijk[d] = lo[d];
    } else {
        int d = 0;
        for (; d < 3; ++d) {
            if (bc.ijk[d] < hi[d]) {
                ++bc.ijk[d];
                break;
            }
            bc.ijk[d] = lo[d];
        }
        if (d == 3)
            return false;
        ++bc.cursor;
    }
    for (int d = 0; d < 3; ++d)
        ijk[d] = bc.ijk[d];
    return true;
}

bool InBox(const int* ijk, const int* size)
{
    for (int d = 0; d < 3; ++d)
        if (ijk[d] < 1 || ijk[d] > size[d])
            return false;
    return true;
}

// The next entity of the condition: 1 one, 0 the end, -1 a point outside the zone (reported).
int NextEntity(vdm_CGNSVLib* lib, Condition& bc, int b, Entity* ent)
{
    const vdm_CGNSVLibZone& zone = lib->zones[bc.z];
    *ent = Entity{};
    int ijk[3];
    if (!NextPoint(bc, ijk))
        return 0;
    const auto bad = [&]() {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid point of BC= %d in zone= %d", b, bc.z);
        return -1;
    };
    if (bc.location == Vertex) {
        std::int64_t local = 0;
        if (bc.structured) {
            if (!InBox(ijk, bc.n))
                return bad();
            local = ijk[0] + static_cast<std::int64_t>(ijk[1] - 1) * bc.n[0] +
                    static_cast<std::int64_t>(ijk[2] - 1) * bc.n[0] * bc.n[1];
        } else {
            local = ijk[0];
            if (local < 1 || local > zone.numverts)
                return bad();
        }
        int node = 0;
        vis_IdTranGetId(lib->equivalence, zone.firstnode + static_cast<int>(local), &node);
        if (node <= 0)
            return 0;
        ent->node = node;
        return 1;
    }
    if (!bc.structured) {
        if (bc.location != CellCenter && bc.location != FaceCenter && bc.location != EdgeCenter)
            return 0; // I, J and K face centres have no meaning in an unstructured zone
        const int e = vdm_CGNSVLib_ZoneElement(lib, bc.z, ijk[0]);
        if (e <= 0) {
            // In a zone with polyhedra, faces that are no element of their own name nothing;
            // elsewhere the number lies outside the zone.
            if (zone.elemmap && ijk[0] >= 1)
                return 1;
            return bad();
        }
        ent->element = e;
        return 1;
    }
    std::int64_t cell = 0;
    switch (bc.location) {
    case FaceCenter:
        // Faces of a two-dimensional zone are its cells.
        if (ijk[0] < 1 || ijk[0] > bc.cells[0] || ijk[1] < 1 || ijk[1] > bc.cells[1])
            return bad();
        cell = static_cast<std::int64_t>(ijk[1] - 1) * bc.cells[0] + ijk[0];
        break;
    case EdgeCenter:
        cell = ijk[0];
        break;
    case IFaceCenter:
    case JFaceCenter:
    case KFaceCenter: {
        // A face index runs to the vertex count: the last face belongs to the last cell.
        int c[3];
        for (int d = 0; d < 3; ++d) {
            if (ijk[d] < 1 || ijk[d] > bc.n[d])
                return bad();
            c[d] = ijk[d] > bc.cells[d] ? bc.cells[d] : ijk[d];
        }
        cell = c[0] + static_cast<std::int64_t>(bc.cells[0]) * ((c[1] - 1) + static_cast<std::int64_t>(bc.cells[1]) * (c[2] - 1));
        ent->face = bc.location == IFaceCenter ? 5 : bc.location == JFaceCenter ? 3 : 1;
        break;
    }
    default:
        return 0; // cell centres name no boundary entity of a structured zone
    }
    if (cell < 1 || cell > zone.lastelem - zone.firstelem)
        return bad();
    ent->element = zone.firstelem + static_cast<int>(cell);
    return 1;
}

// ---------------------------------------------------------------- sets

// A new set of the entity types, type, zone type and name (none when null) in the table
// under the id; null when memory runs out (nothing left behind).
vis_IdTran* NewSet(vsy_HashTable* table, int id, int child, int type, int spec, const char* name, int parent = 4)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    vis_IdTranSetEntType(set, parent, child);
    if (type)
        vis_IdTranSetType(set, type);
    vis_IdTranSetSpec(set, spec);
    if (name)
        vis_IdTranSetName(set, name);
    vsy_HashTableInsert(table, id, set);
    if (vsy_ObjectError(table)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    return set;
}

vis_IdTran* GetNodeSet(vdm_CGNSVLib* lib, const char* name, int zonetype)
{
    void* found = nullptr;
    vsy_DictionaryLookup(lib->sets, name, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    const int id = lib->numnodesets + 1;
    vis_IdTran* set = NewSet(lib->nodesets, id, 0, VDM_CGNSVLIB_INTERFACE, zonetype, name, kEntNode);
    if (!set)
        return nullptr;
    lib->numnodesets = id;
    vsy_DictionaryInsert(lib->sets, name, set);
    vsy_IntDictInsert(lib->setparts, name, lib->partid);
    vsy_IntDictInsert(lib->setzonetypes, name, zonetype + 1);
    if (vsy_ObjectError(lib->sets) || vsy_ObjectError(lib->setparts) || vsy_ObjectError(lib->setzonetypes))
        return nullptr;
    return set;
}

// The id that the condition name holds, or a new one from the counter.
int NameId(vdm_CGNSVLib* lib, const char* name, int* counter)
{
    int id = 0;
    vsy_IntDictLookup(lib->bcnames, name, &id);
    if (id > 0)
        return id;
    id = ++*counter;
    vsy_IntDictInsert(lib->bcnames, name, id);
    return vsy_ObjectError(lib->bcnames) ? 0 : id;
}

bool AddFaceToSet(vdm_CGNSVLib* lib, const char* name, int zonetype, int element, int face)
{
    const int id = NameId(lib, name, &lib->numfacesets);
    if (id <= 0)
        return false;
    void* found = nullptr;
    vsy_HashTableLookup(lib->facesets, id, &found);
    auto* set = static_cast<vis_IdTran*>(found);
    if (!set) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
        set = NewSet(lib->facesets, id, shape == VIS_SHAPE_QUAD ? kChildEdge : kChildFace, VDM_CGNSVLIB_INTERFACE,
                     zonetype, name);
        if (!set)
            return false;
    }
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    vis_IdTranSetId(set, n + 1, element);
    vis_IdTranSetEnt(set, n + 1, face);
    return vsy_ObjectError(set) == 0;
}

bool MarkElemSet(vdm_CGNSVLib* lib, const char* name, int zonetype, int element)
{
    if (lib->givenconnect)
        return true;
    int kind = 0;
    vis_ConnectElemAssoc(lib->connect, kAssocKind, 1, &element, &kind);
    if (kind != VDM_CGNSVLIB_INTERFACE)
        return true;
    const int id = NameId(lib, name, &lib->numelemsets);
    if (id <= 0)
        return false;
    // The set is made with its name now; its members are gathered once every element is
    // settled (vdm_CGNSVLib_CollectElemSets).
    void* found = nullptr;
    vsy_HashTableLookup(lib->elemsets, id, &found);
    if (!found && !NewSet(lib->elemsets, id, 0, 0, -1, name))
        return false;
    int spec = 0;
    vis_ConnectElemAssoc(lib->connect, kAssocSpec, 1, &element, &spec);
    if (spec == 0)
        vis_ConnectSetElemAssoc(lib->connect, kAssocSpec, element, zonetype);
    vis_ConnectSetElemAssoc(lib->connect, kAssocBoundary, element, id);
    return vis_ConnectError(lib->connect) == 0;
}

// ---------------------------------------------------------------- load cases

// Values of the data set's arrays grouped by their names given to the condition's entities.
void ReadBCData(vdm_CGNSVLib* lib, Condition& bc, int b, vis_LCase* lcase)
{
    int narrays = 0;
    if (cg_narrays(&narrays) != CG_OK || narrays < 1)
        return;
    // Groups: the name without a trailing X, Y or Z (component bits 1, 2, 4) or whole (8).
    struct Group
    {
        char name[VDM_CGNSVLIB_NAME];
        int bits;
    };
    vdm_CGNSVLibArray<Group> groups;
    for (int a = 1; a <= narrays; ++a) {
        char name[VDM_CGNSVLIB_NAME] = {};
        DataType_t type = DataTypeNull;
        int dim = 0;
        cgsize_t dims[12] = {};
        if (cg_array_info(a, name, &type, &dim, dims) != CG_OK || dim != 1)
            continue;
        Group g{};
        std::snprintf(g.name, sizeof g.name, "%s", name);
        const std::size_t len = std::strlen(g.name);
        const char last = len > 1 ? g.name[len - 1] : 0;
        g.bits = last == 'X' ? 1 : last == 'Y' ? 2 : last == 'Z' ? 4 : 8;
        if (g.bits != 8)
            g.name[len - 1] = 0;
        bool seen = false;
        for (std::int64_t k = 0; k < groups.count; ++k)
            if (std::strcmp(groups.data[k].name, g.name) == 0) {
                groups.data[k].bits |= g.bits;
                seen = true;
            }
        if (!seen && !groups.push(g))
            return;
    }
    vdm_CGNSVLibArray<float> values;
    for (std::int64_t gi = 0; gi < groups.count; ++gi) {
        const Group& g = groups.data[gi];
        for (int a = 1; a <= narrays; ++a) {
            char name[VDM_CGNSVLIB_NAME] = {};
            DataType_t type = DataTypeNull;
            int dim = 0;
            cgsize_t dims[12] = {};
            if (cg_array_info(a, name, &type, &dim, dims) != CG_OK || dim != 1)
                continue;
            const std::size_t glen = std::strlen(g.name);
            if (std::strncmp(name, g.name, glen) != 0)
                continue;
            // The array names no more values than the condition has points: a longer one is
            // cut to them (an array is stored in the file, so its size is bounded by it).
            const std::int64_t count = dims[0];
            if (count < 1 || count > VDM_CGNSVLIB_MAXCOUNT || !values.reserve(count))
                continue;
            if (cg_array_read_as(a, RealSingle, values.data) != CG_OK)
                continue;
            const char last = name[std::strlen(name) - 1];
            const int comp = g.bits == 8 ? -1 : last == 'X' ? 0 : last == 'Y' ? 1 : last == 'Z' ? 2 : -1;
            if (g.bits != 8 && comp < 0)
                continue;
            Reset(bc);
            Entity ent;
            for (std::int64_t k = 0; k < count; ++k) {
                if (NextEntity(lib, bc, b, &ent) <= 0)
                    break;
                const float v = values.data[k];
                if (g.bits == 8) {
                    if (bc.location == Vertex) {
                        const float c[1] = {v};
                        vis_LCaseSetConc(lcase, ent.node, 3, c);
                    } else if (ent.element > 0) {
                        float c[27];
                        for (float& x : c)
                            x = v;
                        vis_LCaseSetDist(lcase, bc.location == EdgeCenter ? 2 : 3, ent.element,
                                         ent.face ? ent.face : 1, bc.location == EdgeCenter ? 2 : 3, c);
                    }
                } else if (bc.location == Vertex) {
                    float c[6] = {};
                    vis_LCaseConc(lcase, ent.node, 1, c);
                    c[comp] = v;
                    vis_LCaseSetConc(lcase, ent.node, 1, c);
                } else if (ent.element > 0) {
                    const int enttype = bc.location == EdgeCenter ? 2 : 3;
                    const int type = bc.location == EdgeCenter ? 2 : 3;
                    float c[27 * 3] = {};
                    vis_LCaseDist(lcase, enttype, ent.element, ent.face ? ent.face : 1, type, 0, c);
                    for (int p = 0; p < 9; ++p)
                        c[3 * p + comp] = v;
                    vis_LCaseSetDist(lcase, enttype, ent.element, ent.face ? ent.face : 1, type, c);
                }
            }
            if (lib->ierr)
                return;
        }
    }
    vsy_ObjectError(lcase);
}

int ReadDataSets(vdm_CGNSVLib* lib, Condition& bc, int b, const char* name, int ndataset)
{
    vis_LCase* lcase = vis_LCaseBegin();
    if (!lcase)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Load case");
    vis_LCaseSetObject(lcase, 2070, lib->gridfun);
    const int id = ++lib->numlcases;
    vis_LCaseSetId(lcase, id);
    char text[2 * VDM_CGNSVLIB_NAME + 2];
    std::snprintf(text, sizeof text, "%s.%s", lib->zones[bc.z].name, name);
    vis_LCaseSetName(lcase, text);
    vsy_HashTableInsert(lib->lcases, id, lcase);
    if (vsy_ObjectError(lib->lcases)) {
        vis_LCaseEnd(lcase);
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Load case");
    }
    const int fn = lib->fileindex, B = lib->base;
    for (int i = 1; i <= ndataset; ++i) {
        char dsname[VDM_CGNSVLIB_NAME] = {};
        BCType_t type = BCTypeNull;
        int dirichlet = 0, neumann = 0;
        if (cg_dataset_read(fn, B, bc.z, b, i, dsname, &type, &dirichlet, &neumann) != CG_OK)
            continue; // data-set read failures are not reported
        for (int pass = 0; pass < 2; ++pass) {
            if (!(pass == 0 ? dirichlet : neumann))
                continue;
            if (cg_goto(fn, B, "Zone_t", bc.z, "ZoneBC_t", 1, "BC_t", b, "BCDataSet_t", i, "BCData_t",
                        pass == 0 ? Dirichlet : Neumann, "end") != CG_OK)
                continue;
            ReadBCData(lib, bc, b, lcase);
            if (lib->ierr)
                return lib->ierr;
        }
    }
    return 0;
}

} // namespace

int vdm_CGNSVLib_ReadZoneBC(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];
    char zname[VDM_CGNSVLIB_NAME];
    cgsize_t size[9] = {};
    ZoneType_t ztype = ZoneTypeNull;
    if (cg_zone_read(fn, B, z, zname, size) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information for zone= %d", z);
    if (cg_zone_type(fn, B, z, &ztype) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read zone type for zone= %d", z);
    int nbocos = 0;
    if (cg_nbocos(fn, B, z, &nbocos) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nbocos for zone= %d", z);
    for (int b = 1; b <= nbocos; ++b) {
        char name[VDM_CGNSVLIB_NAME] = {};
        BCType_t bctype = BCTypeNull;
        PointSetType_t ptset = PointSetTypeNull;
        cgsize_t npnts = 0, normallistsize = 0;
        int normalindex[3] = {};
        DataType_t normaltype = DataTypeNull;
        int ndataset = 0;
        if (cg_boco_info(fn, B, z, b, name, &bctype, &ptset, &npnts, normalindex, &normallistsize, &normaltype,
                         &ndataset) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read boco info for zone= %d, BC= %d",
                                     z, b);
        if (ptset != PointList && ptset != PointRange && ptset != ElementRange && ptset != ElementList)
            continue;
        if (static_cast<std::int64_t>(npnts) > VDM_CGNSVLIB_MAXCOUNT)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal limit of 2000000000 reached");

        // The condition's row and type text; a family condition takes its family's.
        const vdm_CGNSVLibBCRow* row = vdm_CGNSVLibBCRowOf(bctype);
        char typetext[VDM_CGNSVLIB_NAME];
        std::snprintf(typetext, sizeof typetext, "%s", row->name);
        if (bctype == FamilySpecified) {
            char family[VDM_CGNSVLIB_NAME] = {};
            if (cg_goto(fn, B, "Zone_t", z, "ZoneBC_t", 1, "BC_t", b, "end") == CG_OK &&
                cg_famname_read(family) == CG_OK) {
                // From CGNS 4 a family may be named by its path; one to a family of a family, or
                // of another base, names none this library reads.
                if (lib->version > 3.9995f && std::strchr(family, '/') &&
                    !vdm_CGNSVLib_FamilyOfPath(family, lib->basename, family))
                    vsy_ErrorReportf(kOpen, 0,
                                     "CGNS family %s of boundary condition %s in zone %s: a family this library "
                                     "does not read (families of families are passed over)",
                                     family, name, zname);
                row = vdm_CGNSVLibBCRowOf(-1);
                std::snprintf(typetext, sizeof typetext, "%s", family);
                for (int f = 0; f < lib->numfamilies; ++f)
                    if (std::strcmp(lib->families[f].name, family) == 0) {
                        row = vdm_CGNSVLibBCRowOf(lib->families[f].bctype);
                        std::snprintf(typetext, sizeof typetext, "%s", row->name);
                        break;
                    }
            }
        }
        const int zonetype = row->numzonetypes > 0 ? row->zonetypes[0] : 0;

        Condition bc;
        bc.z = z;
        bc.structured = ztype == Structured;
        bc.indexdim = bc.structured ? zone.indexdim : 1;
        if (bc.indexdim < 1 || bc.indexdim > 3)
            bc.indexdim = 1;
        bc.range = ptset == PointRange || ptset == ElementRange;
        if (bc.structured)
            for (int d = 0; d < bc.indexdim; ++d) {
                bc.n[d] = zone.size[d];
                bc.cells[d] = zone.size[bc.indexdim + d] > 0 ? zone.size[bc.indexdim + d] : 1;
            }
        if (bc.range)
            npnts = 2;
        if (npnts < 1)
            continue;
        // A list names each vertex, face or cell of the zone at most once or so: a longer one
        // is no condition of this zone, and is refused before its points are read.
        const std::int64_t most = 3 * static_cast<std::int64_t>(zone.numverts) +
                                  (zone.lastelem - zone.firstelem) + 16;
        if (npnts > most)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid number of points of BC= %d in zone= %d",
                                     b, z);
        bc.npnts = npnts;
        if (!bc.points.reserve(npnts * bc.indexdim))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "BC points");
        if (cg_boco_read(fn, B, z, b, bc.points.data, nullptr) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read bc data for zone= %d, BC= %d",
                                     z, b);
        GridLocation_t location = Vertex;
        if (cg_boco_gridlocation_read(fn, B, z, b, &location) != CG_OK)
            location = Vertex;
        bc.location = location;

        const char* setname = name[0] ? name : typetext;
        Reset(bc);
        Entity ent;
        vis_IdTran* nodeset = nullptr;
        for (;;) {
            const int got = NextEntity(lib, bc, b, &ent);
            if (got < 0)
                return lib->ierr;
            if (got == 0)
                break;
            bool ok = true;
            if (ent.node > 0) {
                if (!nodeset)
                    nodeset = GetNodeSet(lib, setname, zonetype);
                if (!nodeset)
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Node set");
                vis_IdTranAddId(nodeset, ent.node);
                ok = vsy_ObjectError(nodeset) == 0;
            } else if (ent.face > 0) {
                ok = AddFaceToSet(lib, name, zonetype, ent.element, ent.face);
            } else if (ent.element > 0) {
                ok = MarkElemSet(lib, name, zonetype, ent.element);
            }
            if (!ok)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Boundary condition sets");
        }
        if (ndataset > 0)
            if (const int code = ReadDataSets(lib, bc, b, name, ndataset))
                return code;
    }
    return 0;
}

int vdm_CGNSVLib_ClassifyBoundaryElems(vdm_CGNSVLib* lib)
{
    if (lib->givenconnect || lib->celldim < 2 || lib->numelems < 1 || lib->numnodesets < 1)
        return 0;
    vdm_CGNSVLibArray<unsigned char> marked, settled;
    if (!marked.reserve(static_cast<std::int64_t>(lib->numnodes) + 1) ||
        !settled.reserve(static_cast<std::int64_t>(lib->numelems) + 1))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Boundary elements");
    std::memset(marked.data, 0, static_cast<std::size_t>(lib->numnodes) + 1);
    std::memset(settled.data, 0, static_cast<std::size_t>(lib->numelems) + 1);
    vis_Connect* c = lib->connect;
    // Elements that no vertex condition can make an interface are settled once, up front.
    vdm_CGNSVLibArray<int> candidates;
    for (int e = 1; e <= lib->numelems; ++e) {
        int kind = 0, spec = 0;
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        vis_ConnectElemAssoc(c, kAssocSpec, 1, &e, &spec);
        if (kind == 2 || kind == 4 || (kind == VDM_CGNSVLIB_INTERFACE && spec != 11)) {
            if (!candidates.push(e))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Boundary elements");
        }
    }
    if (candidates.count == 0)
        return 0;
    for (int id = 1; id <= lib->numnodesets; ++id) {
        void* found = nullptr;
        vsy_HashTableLookup(lib->nodesets, id, &found);
        auto* set = static_cast<vis_IdTran*>(found);
        if (!set)
            continue;
        int n = 0, zonetype = 0;
        vis_IdTranCount(set, 0, &n);
        vis_IdTranGetSpec(set, &zonetype);
        for (int k = 1; k <= n; ++k) {
            int node = 0;
            vis_IdTranGetId(set, k, &node);
            if (node >= 1 && node <= lib->numnodes)
                marked.data[node] = 1;
        }
        for (std::int64_t ci = 0; ci < candidates.count; ++ci) {
            const int e = candidates.data[ci];
            if (settled.data[e])
                continue;
            int nn = 0;
            int* nodes = nullptr;
            vis_ConnectElemNodePtr(c, e, &nn, &nodes);
            bool all = nn > 0 && nodes;
            for (int k = 0; all && k < nn; ++k)
                all = nodes[k] >= 1 && nodes[k] <= lib->numnodes && marked.data[nodes[k]];
            if (!all)
                continue;
            int kind = 0;
            vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
            if (kind == VDM_CGNSVLIB_INTERFACE && zonetype != 0)
                continue; // left for the following sets
            vis_ConnectSetElemAssoc(c, kAssocKind, e, VDM_CGNSVLIB_INTERFACE);
            vis_ConnectSetElemAssoc(c, kAssocSpec, e, zonetype);
            settled.data[e] = 1;
        }
        for (int k = 1; k <= n; ++k) {
            int node = 0;
            vis_IdTranGetId(set, k, &node);
            if (node >= 1 && node <= lib->numnodes)
                marked.data[node] = 0;
        }
    }
    if (const int code = vis_ConnectError(c))
        return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Boundary elements");
    return 0;
}

int vdm_CGNSVLib_CollectElemSets(vdm_CGNSVLib* lib)
{
    if (lib->givenconnect || lib->numelems < 1)
        return 0;
    vis_Connect* c = lib->connect;
    int code = 0;
    for (int e = 1; e <= lib->numelems && code == 0; ++e) {
        int kind = 0, id = -1;
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        if (kind != VDM_CGNSVLIB_INTERFACE)
            continue;
        vis_ConnectElemAssoc(c, kAssocBoundary, 1, &e, &id);
        if (id < 0)
            continue; // a boundary element that no condition names joins no set
        void* found = nullptr;
        vsy_HashTableLookup(lib->elemsets, id, &found);
        auto* set = static_cast<vis_IdTran*>(found);
        if (!set) {
            set = NewSet(lib->elemsets, id, 0, 0, -1, nullptr);
            if (!set) {
                code = SYS_ERROR_MEMORY;
                break;
            }
        }
        int spec = 0;
        vis_IdTranGetSpec(set, &spec);
        if (spec < 0) {
            // The set's zone type is its first element's.
            vis_ConnectElemAssoc(c, kAssocSpec, 1, &e, &spec);
            vis_IdTranSetSpec(set, spec);
        }
        vis_IdTranAddId(set, e);
        code = vsy_ObjectError(set);
    }
    if (code)
        return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Element sets");
    return 0;
}
