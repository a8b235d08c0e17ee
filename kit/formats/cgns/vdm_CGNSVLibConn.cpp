// Zone interfaces of a CGNS base: 1-to-1 interfaces and abutting vertex connectivities pair
// the vertices of two zones (or of one zone with itself); a pair merges the two into one model
// node, or, for a periodic interface and with the keep-interfaces option, is kept as a
// two-node interface element after all zone elements.
#include <cgnslib.h>

#include <cstdio>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kOpen = vdm_CGNSVLib_OpenName;

enum { kPropCentre = 131, kPropTranslation = 132, kPropAngle = 133 };

// The vertex box of a zone: its index dimension and sizes (1 beyond the dimension).
struct Box
{
    int dim = 1;
    int n[3] = {1, 1, 1};
    int firstnode = 0;

    explicit Box(const vdm_CGNSVLibZone& zone)
    {
        dim = zone.zonetype == Structured ? zone.indexdim : 1;
        for (int d = 0; d < dim; ++d)
            n[d] = zone.size[d];
        if (zone.zonetype != Structured)
            n[0] = zone.numverts;
        firstnode = zone.firstnode;
    }
    bool inside(const cgsize_t* p) const
    {
        for (int d = 0; d < dim; ++d)
            if (p[d] < 1 || p[d] > n[d])
                return false;
        return true;
    }
    // Zone node index of a point inside the box.
    int node(const cgsize_t* p) const
    {
        std::int64_t k = p[0];
        if (dim > 1)
            k += (p[1] - 1) * static_cast<std::int64_t>(n[0]);
        if (dim > 2)
            k += (p[2] - 1) * static_cast<std::int64_t>(n[0]) * n[1];
        return firstnode + static_cast<int>(k);
    }
};

// A periodic interface's property, until its first pair gives it a key.
struct Periodic
{
    vis_EProp* prop = nullptr;
    int key = 0;
    ~Periodic() { vis_EPropEnd(prop); }
};

// The property of a periodic interface (rotation centre, angle and translation); null for an
// interface without periodic data. False when memory runs out (reported).
bool PeriodicProperty(vdm_CGNSVLib* lib, bool periodic, const float* centre, const float* angle,
                      const float* translation, const char* iface, int z, const char* donor, Periodic* out)
{
    if (!periodic)
        return true;
    out->prop = vis_EPropBegin();
    if (!out->prop) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Periodic interface");
        return false;
    }
    vis_EPropDef(out->prop, 10);
    char name[3 * VDM_CGNSVLIB_NAME + 8];
    std::snprintf(name, sizeof name, "%s:%s -> %s", iface, lib->zones[z].name, donor);
    vis_EPropSetName(out->prop, name);
    vis_EPropSetValuefv(out->prop, kPropCentre, centre);
    vis_EPropSetValuefv(out->prop, kPropAngle, angle);
    vis_EPropSetValuefv(out->prop, kPropTranslation, translation);
    if (vsy_ObjectError(out->prop)) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Periodic interface");
        return false;
    }
    return true;
}

// Records a pair of zone node indices (the lower one first) of an interface.
int Pair(vdm_CGNSVLib* lib, int a, int b, Periodic* periodic)
{
    if (a >= b)
        return 0;
    int key = 0;
    if (periodic->prop || periodic->key) {
        if (periodic->key == 0) {
            periodic->key = ++lib->numperiodic;
            vsy_HashTableInsert(lib->periodic, periodic->key, periodic->prop);
            if (vsy_ObjectError(lib->periodic))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Periodic interface");
            periodic->prop = nullptr;
        }
        key = periodic->key;
    }
    return vdm_CGNSVLib_AddNodePair(lib, a, b, key);
}

// A 1-to-1 interface: the range walked with the first index fastest, its donor points by the
// transform. Ranges and transforms are checked against both zones before a node is named.
int OneToOne(vdm_CGNSVLib* lib, int z, int i)
{
    const int fn = lib->fileindex, B = lib->base;
    char name[VDM_CGNSVLIB_NAME] = "", donorname[VDM_CGNSVLIB_NAME] = "";
    cgsize_t range[6] = {}, donor[6] = {};
    int transform[3] = {};
    if (cg_1to1_read(fn, B, z, i, name, donorname, range, donor, transform) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true,
                                 "Unable to read 1to1 information for zone= %d, interface= %d", z, i);
    int d = 0;
    vsy_IntDictLookup(lib->zonenames, donorname, &d);
    if (d < z)
        return 0;
    float centre[3] = {}, angle[3] = {}, translation[3] = {};
    Periodic periodic;
    if (!PeriodicProperty(lib, cg_1to1_periodic_read(fn, B, z, i, centre, angle, translation) == CG_OK, centre, angle,
                          translation, name, z, donorname, &periodic))
        return lib->ierr;
    const Box box(lib->zones[z]), dbox(lib->zones[d]);
    const int dim = box.dim;
    const cgsize_t* begin = range;
    const cgsize_t* end = range + dim;
    const cgsize_t* dbegin = donor;
    const cgsize_t* dend = donor + dbox.dim;
    // Each direction of the range runs along the donor direction its transform names.
    bool valid = dim == dbox.dim && box.inside(begin) && box.inside(end) && dbox.inside(dbegin) && dbox.inside(dend);
    bool used[3] = {false, false, false};
    for (int k = 0; k < dim && valid; ++k) {
        const int t = transform[k] < 0 ? -transform[k] : transform[k];
        valid = t >= 1 && t <= dim && !used[t - 1];
        if (valid)
            used[t - 1] = true;
    }
    if (valid) {
        // The donor of the range's end must lie in the donor zone too.
        cgsize_t last[3] = {1, 1, 1};
        for (int k = 0; k < dim; ++k)
            last[k] = dbegin[k];
        for (int k = 0; k < dim; ++k) {
            const int t = (transform[k] < 0 ? -transform[k] : transform[k]) - 1;
            last[t] += (transform[k] < 0 ? -1 : 1) * (end[k] - begin[k]);
        }
        valid = dbox.inside(last);
    }
    if (!valid)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid 1to1 interface= %d of zone= %d", i, z);
    int step[3] = {1, 1, 1};
    cgsize_t count[3] = {1, 1, 1};
    for (int k = 0; k < dim; ++k) {
        step[k] = end[k] >= begin[k] ? 1 : -1;
        count[k] = (end[k] - begin[k]) * step[k] + 1;
    }
    cgsize_t p[3] = {1, 1, 1}, q[3] = {1, 1, 1};
    for (cgsize_t c2 = 0; c2 < count[2]; ++c2)
        for (cgsize_t c1 = 0; c1 < count[1]; ++c1)
            for (cgsize_t c0 = 0; c0 < count[0]; ++c0) {
                const cgsize_t offset[3] = {c0 * step[0], c1 * step[1], c2 * step[2]};
                for (int k = 0; k < dim; ++k) {
                    p[k] = begin[k] + offset[k];
                    q[k] = dbegin[k];
                }
                for (int k = 0; k < dim; ++k) {
                    const int t = (transform[k] < 0 ? -transform[k] : transform[k]) - 1;
                    q[t] += (transform[k] < 0 ? -1 : 1) * offset[k];
                }
                if (const int code = Pair(lib, box.node(p), dbox.node(q), &periodic))
                    return code;
            }
    return 0;
}

// The points of one side of a general connectivity: a range walked from its first point to its
// last with the first index fastest, or a list; each point checked against its zone. Calls
// point(zone node index) for each in order and stops when it returns false; false when a point
// lies outside the zone.
template <typename Point>
bool Walk(const Box& box, PointSetType_t type, const cgsize_t* points, std::int64_t npoints, Point&& point)
{
    const int dim = box.dim;
    if (type == PointList || type == PointListDonor) {
        for (std::int64_t k = 0; k < npoints; ++k) {
            const cgsize_t* p = points + k * dim;
            if (!box.inside(p))
                return false;
            if (!point(box.node(p)))
                return true;
        }
        return true;
    }
    if ((type != PointRange && type != PointRangeDonor) || npoints != 2 || !box.inside(points) ||
        !box.inside(points + dim))
        return false;
    const cgsize_t* begin = points;
    const cgsize_t* end = points + dim;
    cgsize_t step[3] = {1, 1, 1}, count[3] = {1, 1, 1};
    for (int d = 0; d < dim; ++d) {
        step[d] = end[d] >= begin[d] ? 1 : -1;
        count[d] = (end[d] - begin[d]) * step[d] + 1;
    }
    cgsize_t p[3] = {1, 1, 1};
    for (cgsize_t c2 = 0; c2 < count[2]; ++c2)
        for (cgsize_t c1 = 0; c1 < count[1]; ++c1)
            for (cgsize_t c0 = 0; c0 < count[0]; ++c0) {
                const cgsize_t offset[3] = {c0 * step[0], c1 * step[1], c2 * step[2]};
                for (int d = 0; d < dim; ++d)
                    p[d] = begin[d] + offset[d];
                if (!point(box.node(p)))
                    return true;
            }
    return true;
}

// A general connectivity: abutting 1-to-1 at vertices pairs the n-th point of its receiver
// with the n-th point of its donor.
int General(vdm_CGNSVLib* lib, int z, int i)
{
    const int fn = lib->fileindex, B = lib->base;
    char name[VDM_CGNSVLIB_NAME] = "", donorname[VDM_CGNSVLIB_NAME] = "";
    GridLocation_t location = GridLocationNull;
    GridConnectivityType_t type = GridConnectivityTypeNull;
    PointSetType_t ptset = PointSetTypeNull, dptset = PointSetTypeNull;
    ZoneType_t dzonetype = ZoneTypeNull;
    DataType_t ddatatype = DataTypeNull;
    cgsize_t npnts = 0, ndonor = 0;
    if (cg_conn_info(fn, B, z, i, name, &location, &type, &ptset, &npnts, donorname, &dzonetype, &dptset, &ddatatype,
                     &ndonor) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read conn_info for zone= %d, I= %d", z, i);
    int d = 0;
    vsy_IntDictLookup(lib->zonenames, donorname, &d);
    if (location != Vertex || type != Abutting1to1 || d < z)
        return 0;
    const Box box(lib->zones[z]), dbox(lib->zones[d]);
    // A list names at most every vertex of its zone; a range is two points.
    const bool list = ptset == PointList, dlist = dptset == PointListDonor || dptset == PointList;
    if (npnts < 1 || ndonor < 1 || (list ? npnts > lib->zones[z].numverts : npnts != 2) ||
        (dlist ? ndonor > lib->zones[d].numverts : ndonor != 2))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid conn data for zone= %d, I= %d", z, i);
    cgsize_t* points = static_cast<cgsize_t*>(vsy_MallocArray(static_cast<std::int64_t>(npnts) * box.dim,
                                                              sizeof(cgsize_t)));
    cgsize_t* dpoints = static_cast<cgsize_t*>(vsy_MallocArray(static_cast<std::int64_t>(ndonor) * dbox.dim,
                                                               sizeof(cgsize_t)));
    vdm_CGNSVLibArray<int> receivers;
    int code = 0;
    if (!points || !dpoints) {
        code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Interfaces of zone= %d", z);
    } else if (cg_conn_read(fn, B, z, i, points, Integer, dpoints) != CG_OK) {
        code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read conn data for zone= %d, I= %d", z, i);
    } else {
        float centre[3] = {}, angle[3] = {}, translation[3] = {};
        Periodic periodic;
        if (!PeriodicProperty(lib, cg_conn_periodic_read(fn, B, z, i, centre, angle, translation) == CG_OK, centre,
                              angle, translation, name, z, donorname, &periodic)) {
            code = lib->ierr;
        } else {
            // The receiver points first (at most one per vertex of the zone), then their donors.
            bool memory = true;
            const bool inside = Walk(box, ptset, points, npnts, [&](int node) {
                memory = receivers.push(node);
                return memory;
            });
            std::int64_t k = 0;
            const bool dinside = inside && memory && Walk(dbox, dptset, dpoints, ndonor, [&](int node) {
                if (k == receivers.count)
                    return false;
                code = Pair(lib, receivers.data[k++], node, &periodic);
                return code == 0;
            });
            if (!memory)
                code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Interfaces of zone= %d", z);
            else if (code == 0 && (!inside || !dinside))
                code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid conn data for zone= %d, I= %d", z,
                                         i);
        }
    }
    vsy_Free(points);
    vsy_Free(dpoints);
    return code;
}

} // namespace

int vdm_CGNSVLib_ReadZoneConn(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    char name[VDM_CGNSVLIB_NAME];
    cgsize_t size[9];
    int n = 0;
    if (cg_zone_read(fn, B, z, name, size) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information for zone= %d", z);
    if (cg_n1to1(fn, B, z, &n) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read 1to1 information for zone= %d", z);
    for (int i = 1; i <= n; ++i)
        if (const int code = OneToOne(lib, z, i))
            return code;
    if (cg_nconns(fn, B, z, &n) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nconns for zone= %d", z);
    for (int i = 1; i <= n; ++i)
        if (const int code = General(lib, z, i))
            return code;
    return 0;
}

int vdm_CGNSVLib_AddNodePair(vdm_CGNSVLib* lib, int a, int b, int key)
{
    if (key == 0 && !lib->keepinterfaces) {
        vis_IdTranEquId(lib->equivalence, a, b);
        if (const int code = vsy_ObjectError(lib->equivalence))
            return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Node equivalence");
        return 0;
    }
    if (key == 0)
        key = -1;
    const int pair[2] = {a < b ? a : b, a < b ? b : a};
    int known = 0;
    vsy_IntVHashLookup(lib->pairs, pair, &known);
    if (known)
        return 0;
    vsy_IntVHashInsert(lib->pairs, pair, lib->numpairs + 1);
    vsy_IntVecSet(lib->pairlist, 3 * lib->numpairs + 1, pair[0]);
    vsy_IntVecSet(lib->pairlist, 3 * lib->numpairs + 2, pair[1]);
    vsy_IntVecSet(lib->pairlist, 3 * lib->numpairs + 3, key);
    if (vsy_ObjectError(lib->pairs) || vsy_ObjectError(lib->pairlist))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Interfaces");
    ++lib->numpairs;
    return 0;
}

int vdm_CGNSVLib_AddInterfaceElems(vdm_CGNSVLib* lib)
{
    if (lib->numperiodic == 0 && !lib->keepinterfaces)
        return 0;
    // The periodic interfaces' properties follow the zones' properties.
    const int firstperiodic = lib->numeprops;
    for (int key = 1; key <= lib->numperiodic; ++key) {
        void* prop = nullptr;
        vsy_HashTableLookup(lib->periodic, key, &prop);
        vsy_HashTableRemove(lib->periodic, key);
        if (!prop)
            continue;
        vis_EPropSetId(static_cast<vis_EProp*>(prop), firstperiodic + key);
        vsy_HashTableInsert(lib->eprops, firstperiodic + key, prop);
        if (vsy_ObjectError(lib->eprops)) {
            vis_EPropEnd(static_cast<vis_EProp*>(prop));
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Periodic interface");
        }
        ++lib->numeprops;
    }
    const int* list = vsy_IntVecPtr(lib->pairlist); // index 1 first
    for (int k = 0; k < lib->numpairs; ++k) {
        const int a = list[3 * k], b = list[3 * k + 1], key = list[3 * k + 2];
        int nodes[2] = {0, 0};
        vis_IdTranGetId(lib->equivalence, a, &nodes[0]);
        vis_IdTranGetId(lib->equivalence, b, &nodes[1]);
        if (lib->numelems >= VDM_CGNSVLIB_MAXCOUNT)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal element limit of 2000000000 reached");
        vis_Connect* c = lib->connect;
        const int index = ++lib->numelems;
        vis_ConnectSetTopology(c, index, VIS_SHAPE_LINE, 0, 0, 0);
        vis_ConnectSetElemNode(c, index, nodes);
        vis_ConnectSetElemAssoc(c, 0, index, VDM_CGNSVLIB_INTERFACE);
        vis_ConnectSetElemAssoc(c, 12, index, key < 0 ? 2 : 11);
        vis_ConnectSetElemAssoc(c, 2, index, key < 0 ? 0 : firstperiodic + key);
        if (const int code = vis_ConnectError(c))
            return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Interface elements");
    }
    return 0;
}
