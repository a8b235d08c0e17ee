// The model of a Fluent case after its scan: the cell elements assembled from the faces,
// parts, element and face sets, boundary-face elements, and the elements' material and
// property associations; the zone-type and shape tables.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

struct ZoneType
{
    int type;
    const char* name;
    int kit;
};

// Fluent zone types with the names of unnamed zones and the kit zone types.
const ZoneType kZoneTypes[] = {
    {2, "interior", 2},
    {3, "wall", 3},
    {4, "pressure-inlet", 46},
    {5, "pressure-outlet", 47},
    {7, "symmetry", 7},
    {8, "periodic-shadow", 8},
    {9, "pressure-far-field", 9},
    {10, "velocity-inlet", 10},
    {12, "periodic", 11},
    {14, "fan", 12},
    {20, "mass-flow-inlet", 13},
    {24, "interface", 14},
    {31, "parent", 15},
    {36, "outflow", 16},
    {37, "axis", 17},
};

int FaceId(vdm_FLUENTLib* lib, int index)
{
    int id = 0;
    vis_IdTranGetId(lib->faceids, index, &id);
    return id;
}

int CellElementOf(vdm_FLUENTLib* lib, int cell)
{
    return cell > 0 && cell <= lib->numcells ? lib->cellelem[cell] : 0;
}

// A face on its way onto the elements of its two cells (0: none).
struct Pending
{
    int shape; // the face's
    int maxi;
    int n;
    const int* nodes;
    int cell[2];
    int element[2];
    int elemshape[2];
    int length[2];
    int* list[2];
};

// The faces are taken a batch at a time, each step over the whole batch: the cells'
// elements, then the elements' lists, then the faces onto them in their order. The cells of
// consecutive faces lie anywhere in the model; a step of independent look-ups lets their
// memory be fetched together instead of one miss after the other.
constexpr int kBatch = 64;

// Each face onto the elements of its cells: as given onto c0's (its normal points into
// c0), reversed onto c1's (a polygon face is handed as its closed list). Faces of a zone type
// from 1000 on and faces with a partner are left out; a cell that is dead, or that the
// face's parent face also bounds, takes nothing.
int AssembleCells(vdm_FLUENTLib* lib)
{
    std::vector<int> reversed;
    Pending batch[kBatch];
    const vdm_FLUENTFaceRun* run = lib->faceruns;
    for (std::int64_t first = 1; first <= lib->numfaces && lib->ierr == 0; first += kBatch) {
        const int last = static_cast<int>(std::min<std::int64_t>(lib->numfaces, first + kBatch - 1));
        int count = 0, bad = 0;
        for (int i = static_cast<int>(first); i <= last && bad == 0; ++i) {
            Pending& f = batch[count];
            f.shape = vdm_FLUENTLib_Face(lib, i, &f.maxi, &f.n, &f.nodes);
            run = vdm_FLUENTLib_FaceRun(lib, i, static_cast<int>(run - lib->faceruns));
            if (f.shape < 0 || run->bctype >= 1000 || (lib->partner && lib->partner[i] != 0))
                continue;
            for (int k = 0; k < f.n && bad == 0; ++k)
                if (f.nodes[k] < 1 || f.nodes[k] > lib->numnodes)
                    bad = i; // the faces before it still go onto their cells
            if (bad != 0)
                break;
            int a = lib->c0[i], b = lib->c1[i];
            if (a > 0 && a <= lib->numcells && lib->dead[a])
                a = 0;
            if (b > 0 && b <= lib->numcells && lib->dead[b])
                b = 0;
            if (lib->parent && lib->parent[i] != 0) {
                int p = 0;
                vis_IdTranIndex(lib->faceids, lib->parent[i], &p);
                if (p > 0 && p <= lib->numfaces) {
                    if (a != 0 && (a == lib->c0[p] || a == lib->c1[p]))
                        a = 0;
                    if (b != 0 && (b == lib->c0[p] || b == lib->c1[p]))
                        b = 0;
                }
            }
            f.cell[0] = a;
            f.cell[1] = b;
            ++count;
        }
        for (int k = 0; k < count; ++k)
            for (int s = 0; s < 2; ++s)
                batch[k].element[s] = CellElementOf(lib, batch[k].cell[s]);
        for (int k = 0; k < count; ++k)
            for (int s = 0; s < 2; ++s) {
                Pending& f = batch[k];
                f.list[s] = nullptr;
                f.length[s] = 0;
                f.elemshape[s] = -1;
                if (f.element[s] == 0)
                    continue;
                int maxi = 0, maxj = 0, maxk = 0;
                vis_ConnectTopology(lib->connect, f.element[s], &f.elemshape[s], &maxi, &maxj, &maxk);
                vis_ConnectElemNodePtr(lib->connect, f.element[s], &f.length[s], &f.list[s]);
#if defined(__GNUC__)
                if (f.list[s])
                    __builtin_prefetch(f.list[s], 1);
#endif
            }
        for (int k = 0; k < count; ++k) {
            const Pending& f = batch[k];
            if (f.list[0] && f.length[0] > 0)
                vis_ShapeAddFace(f.elemshape[0], f.shape, f.n, f.nodes, f.length[0], f.list[0]);
            if (f.element[1] == 0)
                continue;
            reversed.assign(f.nodes, f.nodes + f.n);
            if (f.shape == VIS_SHAPE_LINE)
                std::swap(reversed[0], reversed[1]);
            else if ((f.shape == VIS_SHAPE_TRI && f.n == 3) || (f.shape == VIS_SHAPE_QUAD && f.n == 4))
                std::swap(reversed[1], reversed[f.n - 1]); // the kit's reversal of a linear face
            else
                vis_ShapeReverse(f.shape, f.maxi, 0, reversed.data());
            if (f.list[1] && f.length[1] > 0)
                vis_ShapeAddFace(f.elemshape[1], f.shape, f.n, reversed.data(), f.length[1], f.list[1]);
        }
        if (bad != 0)
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad grid or cell for face= %d", FaceId(lib, bad));
    }
    return lib->ierr;
}

// A polygon or polyhedron whose faces fill less than its counted list (faces left out by a
// face tree, pairs or dead cells) is cut to what its faces wrote: a polyhedron's stream up to
// the position its last entry keeps, a polygon's loop up to its closing node.
int TrimPoly(vdm_FLUENTLib* lib, int e, int shape, int length, const int* list)
{
    int keep = length;
    if (shape == VIS_SHAPE_POLYHEDRON) {
        if (length >= 2 && list[length - 2] == 0 && list[length - 1] > 0 && list[length - 1] < length - 1)
            keep = list[length - 1];
    } else if (list[0] > 0) {
        for (int i = 1; i < length; ++i)
            if (list[i] == list[0]) {
                keep = i + 1;
                break;
            }
    }
    if (keep == length)
        return 0;
    for (int i = keep; i < length; ++i)
        if (list[i] > 0 && !(shape == VIS_SHAPE_POLYHEDRON && i == length - 1))
            return 0; // not a shorter complete list: left for the check
    std::vector<int> kept(list, list + keep);
    vis_ConnectSetParami(lib->connect, VIS_CONNECT_REDEFINE, 1);
    vis_ConnectSetTopology(lib->connect, e, shape, keep, 0, 0);
    vis_ConnectSetElemNode(lib->connect, e, kept.data());
    vis_ConnectSetParami(lib->connect, VIS_CONNECT_REDEFINE, 0);
    return vdm_FLUENTLib_Taken(lib, lib->connect);
}

// Every cell element complete: its list filled with nodes (polygons and polyhedra cut to
// what their faces wrote, then completed by the connectivity).
int CompleteCells(vdm_FLUENTLib* lib)
{
    const int cells = lib->numelems;
    for (int e = 1; e <= cells && lib->ierr == 0; ++e) {
        int shape = -1, maxi = 0, maxj = 0, maxk = 0, length = 0;
        vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
        if (shape != VIS_SHAPE_POLYGON && shape != VIS_SHAPE_POLYHEDRON)
            continue;
        int* list = nullptr;
        vis_ConnectElemNodePtr(lib->connect, e, &length, &list);
        if (length > 0)
            TrimPoly(lib, e, shape, length, list);
    }
    if (lib->ierr != 0)
        return lib->ierr;
    vis_ConnectPolyUpdate(lib->connect);
    if (vdm_FLUENTLib_Taken(lib, lib->connect))
        return lib->ierr;
    for (int e = 1; e <= cells; ++e) {
        int length = 0, shape = -1, maxi = 0, maxj = 0, maxk = 0;
        int* list = nullptr;
        vis_ConnectElemNodePtr(lib->connect, e, &length, &list);
        bool complete = length > 0;
        for (int k = 0; k < length && complete; ++k)
            complete = list[k] >= 1 && list[k] <= lib->numnodes;
        vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
        if ((shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON) && maxj == 0)
            complete = false;
        if (!complete) {
            int cell = 0;
            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_USERID, 1, &e, &cell);
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Faces do not close cell= %d", cell);
        }
    }
    return 0;
}

// The set of a zone: its cells' elements, or the (element, face) pairs of its faces on
// their c0 cells.
vis_IdTran* ZoneSet(vdm_FLUENTLib* lib, int id, vdm_FLUENTZone* zone)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    if (zone->enttype == 4) {
        vis_IdTranSetEntType(set, 4, 0);
        // The cells' elements are runs of consecutive indices: a run is added at once.
        for (std::int64_t c = zone->first; c <= zone->last;) {
            const int e = CellElementOf(lib, static_cast<int>(c));
            int last = e;
            for (++c; e != 0 && c <= zone->last && last < INT_MAX &&
                      CellElementOf(lib, static_cast<int>(c)) == last + 1;
                 ++c)
                ++last;
            if (e != 0) {
                const int range[3] = {e, -1, last};
                vis_IdTranAddThruByIds(set, last > e ? 3 : 1, range);
            }
        }
    } else {
        vis_IdTranSetEntType(set, 4, lib->dimension == 2 ? 2 : 3);
        for (std::int64_t f = zone->first; f <= zone->last; ++f) {
            int i = 0;
            vis_IdTranIndex(lib->faceids, static_cast<int>(f), &i);
            if (i < 1 || i > lib->numfaces)
                continue;
            const int e = CellElementOf(lib, lib->c0[i]);
            int maxi = 0, n = 0;
            const int* nodes = nullptr;
            const int shape = vdm_FLUENTLib_Face(lib, i, &maxi, &n, &nodes);
            if (e == 0 || shape < 0)
                continue;
            if (const int number = vdm_FLUENTLib_FaceNumber(lib->connect, lib->dimension, e, shape, n, nodes)) {
                vis_IdTranAddId(set, e);
                int last = 0;
                vis_IdTranCount(set, 0, &last);
                vis_IdTranSetEnt(set, last, number);
            }
        }
        vis_IdTranSetType(set, 14);
        vis_IdTranSetSpec(set, vdm_FLUENTLib_KitZoneType(zone->type));
        if (zone->uprop) {
            vis_IdTranSetUProp(set, zone->uprop);
            zone->uprop = nullptr; // the set owns it now
        }
    }
    (void)id;
    return set;
}

// Parts named after their zones; an element set of every cell zone and a face set of every
// face zone but interior, parent and zones from type 1000 on; the zones' material ids.
int ZoneSets(vdm_FLUENTLib* lib)
{
    vsy_HashTableInitIter(lib->zones);
    for (;;) {
        int id = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->zones, &id, &value);
        vdm_FLUENTZone* zone = static_cast<vdm_FLUENTZone*>(value);
        if (!zone)
            break;
        if (zone->name) {
            vis_ConnectSetPartName(lib->connect, id, zone->name);
            if (vdm_FLUENTLib_Taken(lib, lib->connect))
                return lib->ierr;
        }
        if (zone->type == 2 || zone->type == 31 || zone->type >= 1000)
            continue;
        char name[VDM_FLUENTLIB_TEXT];
        if (zone->name)
            vsy_StringCopyN(zone->name, name, sizeof name);
        else
            vsy_StringFormat(name, sizeof name, "%s-%d", vdm_FLUENTLib_ZoneTypeName(zone->type), id);
        int mid = -1;
        void* material = nullptr;
        if (zone->name)
            vsy_DictionaryLookup(lib->zonematerial, zone->name, &material);
        if (material) {
            int found = 0;
            vsy_IntDictLookup(lib->mpropnames, static_cast<const char*>(material), &found);
            if (found > 0)
                mid = found;
        }
        vsy_IntHashInsert(lib->zonemid, id, mid);
        vis_IdTran* set = ZoneSet(lib, id, zone);
        if (!set)
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc set, zone= %d", id);
        vis_IdTranSetName(set, name);
        vis_IdTranSetIdent(set, id);
        vsy_HashTable* table = zone->enttype == 4 ? lib->elemsets : lib->facesets;
        void* old = nullptr;
        vsy_HashTableLookup(table, id, &old);
        if (old)
            vdm_FLUENTLib_EndSet(old);
        if (!vdm_FLUENTLib_Keep(table, id, set)) {
            vdm_FLUENTLib_EndSet(set);
            vsy_HashTableRemove(table, id);
            vdm_FLUENTLib_Taken(lib, table);
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc set, zone= %d", id);
        }
        if (vdm_FLUENTLib_Taken(lib, set) || vdm_FLUENTLib_Taken(lib, table) || vdm_FLUENTLib_Taken(lib, lib->zonemid))
            return lib->ierr;
        if (zone->enttype == 4)
            ++lib->numelemsets;
        else
            ++lib->numfacesets;
    }
    return 0;
}

// With the option: every boundary face (a face with one cell, of a zone that is not interior
// or parent) an element of its own, its normal out of its cell.
int BoundaryElements(vdm_FLUENTLib* lib)
{
    vis_Connect* c = lib->connect;
    std::vector<int> list;
    const vdm_FLUENTFaceRun* run = lib->faceruns;
    for (int i = 1; i <= lib->numfaces && lib->ierr == 0; ++i) {
        int maxi = 0, n = 0;
        const int* nodes = nullptr;
        const int shape = vdm_FLUENTLib_Face(lib, i, &maxi, &n, &nodes);
        run = vdm_FLUENTLib_FaceRun(lib, i, static_cast<int>(run - lib->faceruns));
        const int bc = run->bctype;
        if (shape < 0 || bc == 2 || bc == 31 || bc >= 1000 || (lib->c0[i] != 0 && lib->c1[i] != 0))
            continue;
        list.assign(nodes, nodes + n);
        if (lib->c0[i] != 0) {
            if (shape == VIS_SHAPE_LINE)
                std::swap(list[0], list[1]);
            else
                vis_ShapeReverse(shape, maxi, 0, list.data());
        }
        if (lib->numelems == INT_MAX)
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Too many elements, face= %d", FaceId(lib, i));
        const int e = ++lib->numelems;
        vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, list.data());
        const std::int64_t userid = static_cast<std::int64_t>(i) + lib->declcells;
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, userid > INT_MAX ? INT_MAX : static_cast<int>(userid));
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, run->zone);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 14);
        if (bc >= 0 && bc <= 37)
            vis_ConnectSetElemAssoc(c, 12, e, vdm_FLUENTLib_KitZoneType(bc));
        vis_ConnectSetElemAssoc(c, 17, e, FaceId(lib, i));
        if (lib->dimension == 2)
            vis_ConnectSetElemAssoc(c, 25, e, 2);
        vis_IdTranSetId(lib->elemids, e, FaceId(lib, i));
        if (vdm_FLUENTLib_Taken(lib, c) || vdm_FLUENTLib_Taken(lib, lib->elemids))
            return lib->ierr;
    }
    return lib->ierr;
}

} // namespace

int vdm_FLUENTLib_Mesh(vdm_FLUENTLib* lib)
{
    int defined = 0, elements = 0;
    vis_ConnectInq(lib->connect, &defined, &elements);
    lib->numnodes = defined;
    if (lib->numfaces > 0 && lib->numcells > 0) {
        if (AssembleCells(lib) || CompleteCells(lib))
            return lib->ierr;
    }
    if (ZoneSets(lib))
        return lib->ierr;
    if (lib->boundaryfaces && BoundaryElements(lib))
        return lib->ierr;
    // Materials and properties by the elements' zones, set for all elements at once: the
    // zones' ids become their material ids, then their property ids (zones are runs of
    // elements: each run looks its zone up once).
    vis_Connect* c = lib->connect;
    const int n = lib->numelems;
    int nodecount = 0, elemcount = 0;
    vis_ConnectInq(c, &nodecount, &elemcount);
    const std::int64_t room = std::max(n, elemcount);
    if (n <= 0)
        return vdm_FLUENTLib_Taken(lib, c);
    int* zones = static_cast<int*>(vsy_MallocArray(room, sizeof(int)));
    int* values = zones ? static_cast<int*>(vsy_MallocArray(room, sizeof(int))) : nullptr;
    if (!values) {
        vsy_Free(zones);
        return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc elements");
    }
    if (n > elemcount)
        vsy_IntFill(zones + elemcount, n - elemcount, 0);
    vis_ConnectElemAssocArray(c, VIS_ASSOC_PART, zones);
    for (vsy_IntHash* table : {lib->zonemid, lib->zonepid}) {
        for (int k = 0; k < n;) {
            const int zone = zones[k];
            int value = 0;
            vsy_IntHashLookup(table, zone, &value);
            for (; k < n && zones[k] == zone; ++k)
                values[k] = value;
        }
        vis_ConnectSetElemAssocArray(c, table == lib->zonemid ? VIS_ASSOC_MATERIAL : VIS_ASSOC_PROPERTY, n, values);
    }
    vsy_Free(zones);
    vsy_Free(values);
    return vdm_FLUENTLib_Taken(lib, c);
}

int vdm_FLUENTLib_Face(vdm_FLUENTLib* lib, int index, int* maxi, int* n, const int** nodes)
{
    *maxi = 0;
    *n = 0;
    *nodes = nullptr;
    if (index < 1 || index > lib->numfaces || !lib->facelen)
        return -1;
    std::int64_t from = 0;
    if (index == lib->facecursor + 1) {
        from = lib->facecursorstart + lib->facelen[lib->facecursor];
    } else if (index == lib->facecursor) {
        from = lib->facecursorstart;
    } else {
        from = lib->faceblock[index >> 6];
        for (int j = index & ~63; j < index; ++j)
            from += lib->facelen[j];
    }
    lib->facecursor = index;
    lib->facecursorstart = from;
    const int length = lib->facelen[index];
    if (length < 2)
        return -1;
    *n = length;
    *nodes = lib->facenodes + from;
    if (length > 4) {
        *maxi = length;
        return VIS_SHAPE_POLYGON;
    }
    return length == 2 ? VIS_SHAPE_LINE : length == 3 ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD;
}

const vdm_FLUENTFaceRun* vdm_FLUENTLib_FaceRun(const vdm_FLUENTLib* lib, int index, int from)
{
    int r = from > 0 && from < lib->numfaceruns && lib->faceruns[from].first <= index ? from : 0;
    while (r + 1 < lib->numfaceruns && lib->faceruns[r + 1].first <= index)
        ++r;
    return lib->faceruns + r;
}

int vdm_FLUENTLib_FaceNumber(vis_Connect* connect, int dimension, int element, int faceshape, int n,
                             const int* nodes)
{
    struct Masks
    {
        int shape;
        int corners;
        int count;
        int mask[6];
    };
    static const Masks kMasks[] = {
        {VIS_SHAPE_TRI, 3, 3, {3, 6, 5}},
        {VIS_SHAPE_QUAD, 4, 4, {3, 6, 12, 9}},
        {VIS_SHAPE_TET, 4, 4, {7, 11, 13, 14}},
        {VIS_SHAPE_PYR, 5, 5, {15, 19, 22, 28, 25}},
        {VIS_SHAPE_WED, 6, 5, {7, 56, 27, 45, 54}},
        {VIS_SHAPE_HEX, 8, 6, {15, 240, 51, 204, 153, 102}},
    };
    int shape = -1, maxi = 0, maxj = 0, maxk = 0, length = 0;
    int* list = nullptr;
    vis_ConnectTopology(connect, element, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemNodePtr(connect, element, &length, &list);
    if (!list)
        return 0;
    for (const Masks& m : kMasks) {
        if (m.shape != shape)
            continue;
        if (length < m.corners)
            return 0;
        int mask = 0;
        for (int k = 0; k < n; ++k) {
            int at = -1;
            for (int j = 0; j < m.corners && at < 0; ++j)
                if (list[j] == nodes[k])
                    at = j;
            if (at < 0)
                return 0;
            mask |= 1 << at;
        }
        for (int f = 0; f < m.count; ++f)
            if (m.mask[f] == mask)
                return f + 1;
        return 0;
    }
    // Polygons and polyhedra: the first of the element's edges or faces that holds the face's
    // nodes (a closed polygon face without its closing node) among its own (without its last).
    const int type = dimension == 2 ? 2 : 3;
    int count = 0, most = 0;
    vis_ConnectElemNum(connect, type, element, &count);
    vis_ConnectMaxElemNode(connect, &most);
    std::vector<int> candidate(static_cast<std::size_t>(most > 0 ? most + 1 : 1));
    const bool standard = faceshape == VIS_SHAPE_TRI || faceshape == VIS_SHAPE_QUAD;
    const int want = n + (standard ? 1 : 0);
    const int check = standard ? n : n - 1;
    for (int f = 1; f <= count; ++f) {
        int m = 0;
        vis_ConnectElemCon(connect, type, element, f, &m, candidate.data());
        if (m != want || m < 1)
            continue;
        bool all = true;
        for (int k = 0; k < check && all; ++k) {
            bool found = false;
            for (int j = 0; j < m - 1 && !found; ++j)
                found = candidate[static_cast<std::size_t>(j)] == nodes[k];
            all = found;
        }
        if (all)
            return f;
    }
    return 0;
}

bool vdm_FLUENTLib_Keep(vsy_HashTable* table, int key, void* object)
{
    vsy_HashTableInsert(table, key, object);
    void* held = nullptr;
    vsy_HashTableLookup(table, key, &held);
    return held == object;
}

const char* vdm_FLUENTLib_ZoneTypeName(int type)
{
    if (type > 37)
        return "zone";
    for (const ZoneType& z : kZoneTypes)
        if (z.type == type)
            return z.name;
    return "";
}

int vdm_FLUENTLib_KitZoneType(int type)
{
    for (const ZoneType& z : kZoneTypes)
        if (z.type == type)
            return z.kit;
    return 0;
}

int vdm_FLUENTLib_CellShape(int celltype)
{
    static const int kShapes[8] = {0,
                                   VIS_SHAPE_TRI,
                                   VIS_SHAPE_TET,
                                   VIS_SHAPE_QUAD,
                                   VIS_SHAPE_HEX,
                                   VIS_SHAPE_PYR,
                                   VIS_SHAPE_WED,
                                   VIS_SHAPE_POLYHEDRON};
    return celltype >= 1 && celltype <= 7 ? kShapes[celltype] : 0;
}

int vdm_FLUENTLib_FaceShape(int n)
{
    switch (n) {
    case 0:
    case 1:
        return -1;
    case 2:
        return VIS_SHAPE_LINE;
    case 3:
        return VIS_SHAPE_TRI;
    case 4:
        return VIS_SHAPE_QUAD;
    default:
        return VIS_SHAPE_POLYGON;
    }
}
