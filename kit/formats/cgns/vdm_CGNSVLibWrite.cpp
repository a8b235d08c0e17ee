// The CGNS writer: a kit model becomes one base "Base" with one unstructured zone "Zone"
// (coordinates, one section per part and kind with its boundary elements first, polygons and
// the faces of polyhedra as NGON_n, polyhedra as NFACE_n, boundary conditions from the
// boundary elements, units, axisymmetry), each result state one field (or one per
// component) of a flow solution named after the state's identifiers, and the iteration data
// are written when the library is closed.
#include <cgnslib.h>
#include <cstdio>
#include <cstring>
#include <new>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_EnumName.h"
#include "kit/system/vsy_Error.h"

namespace {

// Writes a kit model and its result states through the library handle `lib`. `WriteModel` must run
// first: it fills `lib->elemnumbers` (the CGNS element number of each kit element, 0 for an
// element not written), `writtennodes` and `writtenelems`, and `WriteState` refuses to run without
// them. `WriteState` makes one flow solution per distinct solution name and records that name and
// the solution's index in `lib->wsolnames`. It also keeps one time per solution index in
// `lib->wtimes`. `vdm_CGNSVLib_WriteIterData` reads those two at close to write the time values
// and the solution pointers. The inner functions return 0 or the code that `vdm_CGNSVLib_Fail`
// gives back.
const char* const kWriteModel = "vdm_CGNSVLibWriteModel";
const char* const kWriteState = "vdm_CGNSVLibWriteState";

// Association codes passed to `vis_ConnectElemAssoc`. The element kind is compared with
// `VDM_CGNSVLIB_INTERFACE`. The part gives the section key. The `kAssocSpec` value is read as the
// element's zone type. The `kAssocTwoD` value equal to 3 triggers the axisymmetry record.
enum { kAssocKind = 0, kAssocPart = 3, kAssocSpec = 12, kAssocTwoD = 25 };

// The CGNS units of the kit's base units (kit type 2 mass, 1 length, 3 time, 4 temperature,
// 6 angle); UserDefined for any other.
MassUnits_t CgnsMass(int code)
{
    switch (code) {
    case 101: return Kilogram;
    case 102: return Gram;
    case 104: return Slug;
    case 103: return PoundMass;
    default: return MassUnitsUserDefined;
    }
}

LengthUnits_t CgnsLength(int code)
{
    switch (code) {
    case 1: return Meter;
    case 2: return Centimeter;
    case 3: return Millimeter;
    case 9: return Foot;
    case 8: return Inch;
    default: return LengthUnitsUserDefined;
    }
}

TemperatureUnits_t CgnsTemperature(int code)
{
    switch (code) {
    case 301: return Kelvin;
    case 302: return Celsius;
    case 303: return Rankine;
    case 304: return Fahrenheit;
    default: return TemperatureUnitsUserDefined;
    }
}

AngleUnits_t CgnsAngle(int code)
{
    switch (code) {
    case 402: return Degree;
    case 401: return Radian;
    default: return AngleUnitsUserDefined;
    }
}

// The element-type row of a kit element, null for one the writer does not write.
const vdm_CGNSVLibElemRow* RowOf(int shape, int maxi, int maxj, int maxk)
{
    // A topology of (shape, 2, 0, 0) is looked up as (shape, 0, 0, 0), so such an element matches
    // the row stored with `maxi` 0.
    if (maxi == 2 && maxj == 0 && maxk == 0)
        maxi = 0;
    for (int r = 0; r < VDM_CGNSVLIB_NUMELEMROWS; ++r) {
        const vdm_CGNSVLibElemRow* row = vdm_CGNSVLibElemRowAt(r);
        // Rows with no node count never match, and the first matching row in table order wins.
        if (row->nodes > 0 && row->shape == shape && row->maxi == maxi && row->maxj == maxj && row->maxk == maxk)
            return row;
    }
    return nullptr;
}

int Dimension(int shape)
{
    switch (shape) {
    case VIS_SHAPE_POINT: return 0;
    case VIS_SHAPE_LINE: return 1;
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_POLYGON: return 2;
    // Polyhedra and every shape not listed count as solids. `WriteModel` takes the highest of
    // these values as the cell dimension.
    default: return 3;
    }
}

// A CGNS name from a text: "/" becomes ".", at most 32 characters (or `most`).
void CgnsName(const char* text, char* name, std::size_t most = 32)
{
    // `name` needs room for `most + 1` characters. A callsite passing 29 leaves room for a
    // three-character suffix such as "-IF" within 32 characters.
    std::size_t k = 0;
    for (; text[k] && k < most; ++k)
        name[k] = text[k] == '/' ? '.' : text[k];
    name[k] = '\0';
}

// A section's name: its part's name, "partid-%d" for a part without name, "section-%d" for
// elements without part.
void SectionName(vis_Connect* c, int part, int section, char* text)
{
    // A part of 0 or less means the elements have no part, so the running section number names
    // them, e.g. "section-4".
    char pname[VIS_RPROP_NAME] = {};
    if (part > 0)
        vis_ConnectPartName(c, part, pname);
    if (part <= 0)
        std::snprintf(text, VIS_RPROP_NAME, "section-%d", section);
    else if (pname[0])
        std::snprintf(text, VIS_RPROP_NAME, "%s", pname);
    else
        std::snprintf(text, VIS_RPROP_NAME, "partid-%d", part);
}

int Fail(vdm_CGNSVLib* lib, const char* name, int code, bool cgns, const char* text)
{
    // The text is passed as the argument of a "%s" format, so a '%' in it is printed rather than
    // read as a conversion.
    return vdm_CGNSVLib_Fail(lib, name, code, cgns, "%s", text);
}

// The faces of polyhedra: each face once, by its four smallest nodes (ascending, the fourth 0
// for a triangle), as a polygon element (its element index, positive) or an extra face of
// its own (-k, k from 1) whose nodes are kept.
struct FaceTable
{
    // Keyed by four ints (`Key`). The value is a polygon's kit element index when positive, or
    // `-k` for extra face `k`. A lookup that finds nothing yields 0.
    vsy_IntVHash* hash = nullptr;
    vdm_CGNSVLibArray<int> nodes;         // the extra faces' nodes, one after the other
    // `from.data[k]` is where extra face `k`'s nodes start in `nodes`, and `from.data[k + 1]` is
    // where they end.
    vdm_CGNSVLibArray<std::int64_t> from; // per extra face (from 1): its first node; one more at the end
    // Entry 0 is unused. Entries stay 0 until the NGON section that introduces the face is
    // numbered.
    vdm_CGNSVLibArray<int> number;        // per extra face: its CGNS element number

    ~FaceTable()
    {
        if (hash)
            vsy_IntVHashEnd(hash);
    }
    // Seeds `from` with 0, 0 and `number` with 0. The count of `number` is then the `k` of the
    // next extra face, starting from 1, and `from.data[k]` already exists as a slot to overwrite.
    bool init()
    {
        hash = vsy_IntVHashBegin();
        if (!hash)
            return false;
        vsy_IntVHashDef(hash, 4, 0);
        return from.push(0) && number.push(0) && from.push(0);
    }
    // A four-slot insertion sort, with 0 as an empty slot; a value pushed past the last slot is
    // dropped. Example: nodes 7 3 9 5 2 give 3 7 0 0, then 3 7 9 0, then 3 5 7 9, and 2 pushes 9
    // out, giving key 2 3 5 7.
    static void Key(const int* f, int n, int* key)
    {
        for (int k = 0; k < 4; ++k)
            key[k] = 0;
        // The four smallest, ascending.
        for (int i = 0; i < n; ++i) {
            int v = f[i];
            for (int k = 0; k < 4; ++k) {
                if (key[k] == 0 || v < key[k]) {
                    const int t = key[k];
                    key[k] = v;
                    v = t;
                    if (v == 0)
                        break;
                }
            }
        }
    }
    int lookup(const int* f, int n)
    {
        // `value` starts at 0, so a face not in the table returns 0.
        int key[4], value = 0;
        Key(f, n, key);
        vsy_IntVHashLookup(hash, key, &value);
        return value;
    }
    bool insert(const int* f, int n, int value)
    {
        int key[4];
        Key(f, n, key);
        vsy_IntVHashInsert(hash, key, value);
        // The insert itself reports nothing, so the hash's error state decides the result.
        return vsy_ObjectError(hash) == 0;
    }
    // A new extra face of the nodes: its k, 0 when memory runs out.
    int add(const int* f, int n)
    {
        // The nodes are pushed first. Example: after `init`, a triangle gives `k` 1, `from[1]` = 0
        // and `from` 0 0 3. A quad after it gives `k` 2, `from[2]` = 3 and `from` 0 0 3 7.
        for (int i = 0; i < n; ++i)
            if (!nodes.push(f[i]))
                return 0;
        const int k = static_cast<int>(number.count);
        from.data[k] = nodes.count - n;
        if (!from.push(nodes.count) || !number.push(0) || !insert(f, n, -k))
            return 0;
        return k;
    }
};

// Whether face g runs the same way round as face f (the same nodes).
bool SameWay(const int* f, int n, const int* g, int m)
{
    // Faces of different length, or of fewer than three nodes, count as the same way. So does `g`
    // when its first node is not in `f`. Example: f = 1 2 3 4 and g = 3 2 1 4: g[0] is at p = 2
    // and f[3] = 4 differs from g[1] = 2, so the result is false.
    if (n != m || n < 3)
        return true;
    for (int p = 0; p < n; ++p)
        if (f[p] == g[0])
            return f[(p + 1) % n] == g[1];
    return true;
}

// Calls face(nodes, count) for each closed loop of a polyhedron's list.
template <typename Face> bool ForFaces(const int* list, int n, Face&& face)
{
    // Each face in the list is its nodes followed by its first node again, which closes the loop.
    // Example: 1 2 3 1 4 5 6 4 gives faces (1 2 3) from `i` 0 to `j` 3 and (4 5 6) from 4 to 7. A
    // false return from `face` stops the walk.
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && list[j] != list[i])
            ++j;
        if (j - i >= 1 && !face(list + i, j - i))
            return false;
        i = j + 1;
    }
    return true;
}

// The first condition type whose zone types hold the kit zone type; BCTypeNull when none.
int BCTypeOfZone(int zonetype)
{
    // Rows are searched in table order. Rows whose condition type is `BCTypeNull` are passed over
    // even when they list the zone type.
    for (int t = 0; t < VDM_CGNSVLIB_NUMBCROWS; ++t) {
        const vdm_CGNSVLibBCRow* row = vdm_CGNSVLibBCRowOf(t);
        for (int z = 0; z < row->numzonetypes; ++z)
            if (row->zonetypes[z] == zonetype && row->bctype != BCTypeNull)
                return row->bctype;
    }
    return BCTypeNull;
}

// The distributed values of a load case on faces (enttype 3) or edges (2) as a condition of
// the boundary elements that carry them: a PointList of their element numbers at CellCenter
// with Neumann arrays, one value (or X, Y and Z) per element from its first loaded face or
// edge. The type of the first loaded element (heat convection aside) chooses the elements;
// the zone type of the last of them the condition type. Elements written here are marked in
// loaded, so that no boundary condition names them again. 0 or the code.
int WriteDistributed(vdm_CGNSVLib* lib, vis_LCase* lcase, const char* bname, vis_Connect* c, int nelems, int enttype,
                     int B, int Z, unsigned char* loaded)
{
    // Names and values per node of the kit's distributed types 1 to 10: arrays follow the
    // values the kit stores, three (X, Y, Z) for the vector types, one otherwise.
    static const char* const names[10] = {"Traction", "Pressure", "TangForce", "TangMoment", "HeatFlux",
                                          "HeatConvection", "Moment", "Scalar", "Vector", "HeatRadiation"};
    // Only used to choose three arrays (X, Y, Z) or one. The types with two values per node get a
    // single array.
    static const int perNode[10] = {3, 1, 1, 1, 1, 2, 3, 1, 3, 2};
    const auto flag = [&](int e, int t) {
        int mask = 0;
        vis_LCaseDistFlag(lcase, enttype, e, t, &mask);
        return mask;
    };
    // The loop condition stops at the first flag found. `dtype` is therefore the lowest type, 6
    // excepted, on the lowest-numbered element that has any.
    int dtype = 0;
    for (int e = 1; e <= nelems && !dtype; ++e)
        for (int t = 1; t <= 10 && !dtype; ++t)
            if (t != 6 && flag(e, t))
                dtype = t;
    if (!dtype)
        return 0;
    vdm_CGNSVLibArray<int> elements;
    vdm_CGNSVLibArray<cgsize_t> points;
    int zonetype = 0;
    for (int e = 1; e <= nelems; ++e) {
        int kind = 0, shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        // Only boundary elements that have a CGNS number and carry `dtype` are taken.
        if (kind != VDM_CGNSVLIB_INTERFACE || lib->elemnumbers[e] <= 0 || !flag(e, dtype))
            continue;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        const bool surface = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD;
        // For edge loads, triangles and quads are skipped; for face loads, lines are skipped.
        if ((enttype == 2 && surface) || (enttype == 3 && shape == VIS_SHAPE_LINE))
            continue;
        if (!elements.push(e) || !points.push(lib->elemnumbers[e]))
            return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
        // Read for every taken element, so the last one's zone type chooses the condition type.
        vis_ConnectElemAssoc(c, kAssocSpec, 1, &e, &zonetype);
    }
    if (elements.count == 0)
        return 0;
    // Marked before the file is written, so `WriteModel` leaves these elements out of its own
    // boundary conditions.
    for (std::int64_t i = 0; i < elements.count; ++i)
        loaded[elements.data[i]] = 1;
    const int fn = lib->fileindex;
    const BCType_t bctype = static_cast<BCType_t>(BCTypeOfZone(zonetype));
    int BC = 0, D = 0;
    const auto failed = [&]() { return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to save LCase"); };
    if (cg_boco_write(fn, B, Z, bname, bctype, PointList, points.count, points.data, &BC) != CG_OK ||
        cg_boco_gridlocation_write(fn, B, Z, BC, CellCenter) != CG_OK ||
        cg_dataset_write(fn, B, Z, BC, "Dataset", bctype, &D) != CG_OK ||
        cg_bcdata_write(fn, B, Z, BC, D, Neumann) != CG_OK)
        return failed();
    vdm_CGNSVLibArray<float> values, face;
    // One value per taken element; the next condition write overwrites the buffer.
    if (!values.reserve(elements.count + 1))
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
    // Every type with values is written for the elements chosen by `dtype`. An element without
    // that type's flag gets 0.
    for (int t = 1; t <= 10; ++t) {
        int n = 0;
        std::int64_t v = 0;
        vis_LCaseDistNum(lcase, enttype, t, &n, &v);
        if (t == 6 || n == 0)
            continue;
        // `cg_array_write` writes under the node `cg_goto` last went to, so each type goes back to
        // this condition's Neumann data.
        if (cg_goto(fn, B, "Zone_t", Z, "ZoneBC_t", 1, "BC_t", BC, "BCDataSet_t", D, "BCData_t", Neumann, "end") !=
            CG_OK)
            return failed();
        static const char* const xyz[] = {"X", "Y", "Z"};
        const int arrays = perNode[t - 1] == 3 ? 3 : 1;
        for (int k = 0; k < arrays; ++k) {
            for (std::int64_t i = 0; i < elements.count; ++i) {
                const int e = elements.data[i];
                const int mask = flag(e, t);
                values.data[i] = 0;
                if (!mask)
                    continue;
                // `no` is the position of the lowest set bit, counted from 1. Example: mask 0b0100
                // gives `no` 3.
                int no = 1;
                while (!(mask & (1 << (no - 1))))
                    ++no;
                // Room for every node of the element, two parts of three values each.
                int count = 0;
                int* nodes = nullptr;
                vis_ConnectElemNodePtr(c, e, &count, &nodes);
                if (!face.reserve(6 * static_cast<std::int64_t>(count) + 6))
                    return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
                vis_LCaseDist(lcase, enttype, e, no, t, 0, face.data);
                // Only value `k` of the returned array is used: X, Y or Z for vector types, the
                // first value otherwise.
                values.data[i] = face.data[k];
            }
            char aname[40];
            std::snprintf(aname, sizeof aname, "%s%s", names[t - 1], arrays == 3 ? xyz[k] : "");
            const cgsize_t dim = elements.count;
            if (cg_array_write(aname, RealSingle, 1, &dim, values.data) != CG_OK)
                return failed();
        }
    }
    return 0;
}

// The model's load cases as conditions with data sets: concentrated values as a PointList
// at Vertex with Dirichlet arrays, distributed values on the boundary elements that carry
// them (WriteDistributed). A case of concentrated and distributed values, of values on both
// faces and edges, or of none ends the writing of load cases. 0 or the code.
int WriteLoadCases(vdm_CGNSVLib* lib, vis_Model* model, vis_Connect* c, int B, int Z, int nnodes, int nelems,
                   unsigned char* loaded)
{
    // With no load-case table, nothing is written and 0 is returned.
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &table);
    if (!table)
        return 0;
    static const char* const concNames[] = {"Force", "Moment", "Heat", "Temperature", "Scalar", "Vector"};
    const int fn = lib->fileindex;
    int code = 0;
    bool stop = false;
    vsy_HashTableVisit(table, true, [&](int id, void* value) {
        // Once a case stops the writing or fails, every later case visited returns at once.
        if (stop || code)
            return;
        auto* lcase = static_cast<vis_LCase*>(value);
        int conc = 0, faces = 0, edges = 0;
        for (int t = 1; t <= 6; ++t) {
            int n = 0;
            vis_LCaseConcNum(lcase, t, &n);
            conc += n;
        }
        for (int t = 1; t <= 10; ++t) {
            int n = 0;
            std::int64_t v = 0;
            vis_LCaseDistNum(lcase, 3, t, &n, &v);
            faces += n;
            n = 0;
            vis_LCaseDistNum(lcase, 2, t, &n, &v);
            edges += n;
        }
        // Examples: 2 concentrated and 1 face value mixes kinds; 0 concentrated, 3 face and 1 edge
        // values mixes entities; all zero is empty. Each of these cases stops the writing.
        if ((conc > 0 && faces + edges > 0) || (faces > 0 && edges > 0) || conc + faces + edges == 0) {
            stop = true;
            return;
        }
        char text[VIS_RPROP_NAME] = {}, bname[40];
        vis_LCaseGetName(lcase, text);
        if (!text[0])
            std::snprintf(text, sizeof text, "LCase-%d", id);
        // At most 31 characters.
        CgnsName(text, bname, 31);
        if (conc == 0) {
            // With no concentrated values, face values are written when there are any, otherwise
            // edge values.
            code = WriteDistributed(lib, lcase, bname, c, nelems, faces > 0 ? 3 : 2, B, Z, loaded);
            return;
        }
        // The type of the first loaded node, and the nodes that carry it.
        int first = 0;
        // The first type of the lowest-numbered node with a concentrated value chooses the nodes
        // written below.
        for (int n = 1; n <= nnodes && !first; ++n) {
            int count = 0, types[6] = {};
            vis_LCaseConcType(lcase, n, &count, types);
            if (count > 0)
                first = types[0];
        }
        vdm_CGNSVLibArray<cgsize_t> points;
        for (int n = 1; n <= nnodes; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lcase, n, first, &flag);
            if (flag && !points.push(n)) {
                code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
                return;
            }
        }
        int BC = 0, D = 0;
        const auto failed = [&]() { code = Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to save LCase"); };
        if (cg_boco_write(fn, B, Z, bname, BCTypeUserDefined, PointList, points.count, points.data, &BC) != CG_OK ||
            cg_boco_gridlocation_write(fn, B, Z, BC, Vertex) != CG_OK ||
            cg_dataset_write(fn, B, Z, BC, "Dataset", BCTypeUserDefined, &D) != CG_OK ||
            cg_bcdata_write(fn, B, Z, BC, D, Dirichlet) != CG_OK)
            return failed();
        // Force, Moment and Vector (types 1, 2, 6 in `concNames`) get X, Y and Z arrays; the
        // others get one array.
        const bool three = first == 1 || first == 2 || first == 6;
        vdm_CGNSVLibArray<float> values;
        if (!values.reserve(points.count + 1)) {
            code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
            return;
        }
        // Every concentrated type with values is written for the nodes chosen by `first`, in the
        // same Dirichlet data.
        for (int t = 1; t <= 6; ++t) {
            int n = 0;
            vis_LCaseConcNum(lcase, t, &n);
            if (n == 0)
                continue;
            if (cg_goto(fn, B, "Zone_t", Z, "ZoneBC_t", 1, "BC_t", BC, "BCDataSet_t", D, "BCData_t", Dirichlet,
                        "end") != CG_OK)
                return failed();
            static const char* const xyz[] = {"X", "Y", "Z"};
            for (int k = 0; k < (three ? 3 : 1); ++k) {
                for (std::int64_t i = 0; i < points.count; ++i) {
                    float v[6] = {};
                    // `v` has room for six values; component `k` is kept.
                    vis_LCaseConc(lcase, static_cast<int>(points.data[i]), t, v);
                    values.data[i] = v[k];
                }
                char aname[40];
                std::snprintf(aname, sizeof aname, "%s%s", concNames[t - 1], three ? xyz[k] : "");
                const cgsize_t dim = points.count;
                if (cg_array_write(aname, RealSingle, 1, &dim, values.data) != CG_OK)
                    return failed();
            }
        }
    });
    return code;
}

// ---------------------------------------------------------------- solution properties

// One user value of a solution property: its path ("Group/Name"), dimensions, data type
// (1 integers, 2 reals, 3 text) and data (ints, doubles or characters).
struct UserValue
{
    const char* path;
    int ndim;
    const int* dims;
    int datatype;
    const void* data;
};

std::int64_t CountOf(const UserValue& v)
{
    // A non-positive dimension counts as 0, and no dimensions give 1. Example: dims {2, 3} give 6.
    std::int64_t n = 1;
    for (int d = 0; d < v.ndim; ++d)
        n *= v.dims[d] > 0 ? v.dims[d] : 0;
    return n;
}

// The characters of a text value up to its terminator (at most its count), into text.
bool TextOf(const UserValue& v, vdm_CGNSVLibArray<char>& text)
{
    const char* c = static_cast<const char*>(v.data);
    // A value that is not text, or has null data, yields an empty string.
    const std::int64_t n = v.datatype == 3 && c ? CountOf(v) : 0;
    std::int64_t len = 0;
    while (len < n && c[len])
        ++len;
    if (!text.reserve(len + 1))
        return false;
    if (len > 0)
        std::memcpy(text.data, c, static_cast<std::size_t>(len));
    text.data[len] = '\0';
    text.count = len;
    return true;
}

// The array of a user value under the node cg_goto went to: integers as Integer, reals as
// RealSingle, text as Character of its length + 1. CG_OK, CG_ERROR, or -1 without memory.
int WriteUserArray(const char* name, const UserValue& v)
{
    // Text is written with its terminator, so "abc" becomes a Character array of length 4.
    if (v.datatype == 3) {
        vdm_CGNSVLibArray<char> text;
        if (!TextOf(v, text))
            return -1;
        const cgsize_t dim = static_cast<cgsize_t>(text.count) + 1;
        return cg_array_write(name, Character, 1, &dim, text.data);
    }
    // Values with a dimension count outside 1 to 12, or with no data, are skipped and reported as
    // written. The third pass's index count relies on this rule.
    if (v.ndim < 1 || v.ndim > 12 || !v.data)
        return CG_OK;
    cgsize_t dims[12];
    for (int d = 0; d < v.ndim; ++d)
        dims[d] = v.dims[d];
    if (v.datatype == 1)
        return cg_array_write(name, Integer, v.ndim, dims, v.data);
    // Real values are held as doubles and written converted to single precision.
    vdm_CGNSVLibArray<float> single;
    const std::int64_t n = CountOf(v);
    if (!single.reserve(n + 1))
        return -1;
    const double* d = static_cast<const double*>(v.data);
    for (std::int64_t i = 0; i < n; ++i)
        single.data[i] = static_cast<float>(d[i]);
    return cg_array_write(name, RealSingle, v.ndim, dims, single.data);
}

// A CGNS enumeration value by its name among the names given (index = value); -1 when none.
int ValueOfName(const char* text, const char* const* names, int count)
{
    // Null entries are skipped.
    for (int i = 0; i < count; ++i)
        if (names[i] && std::strcmp(text, names[i]) == 0)
            return i;
    return -1;
}

// Whether a kind of model of the flow equation set accepts the CGNS model type.
bool ModelAccepts(const char* kind, int type)
{
    // A kind not listed, or a type the kind does not accept, gives false. The caller then writes
    // the value as a user-data array.
    const auto is = [kind](const char* name) { return std::strcmp(kind, name) == 0; };
    if (is("GasModel"))
        return type == Ideal || type == VanderWaals || type == CaloricallyPerfect || type == ThermallyPerfect ||
               type == ConstantDensity || type == RedlichKwong;
    if (is("ViscosityModel"))
        return type == Constant || type == PowerLaw || type == SutherlandLaw;
    if (is("ThermalConductivityModel"))
        return type == PowerLaw || type == SutherlandLaw || type == ConstantPrandtl;
    if (is("TurbulenceModel"))
        return type >= Algebraic_BaldwinLomax && type <= TwoEquation_Wilcox;
    if (is("TurbulenceClosure"))
        return type == EddyViscosity || type == ReynoldsStress || type == ReynoldsStressAlgebraic;
    if (is("ThermalRelaxationModel"))
        return type == Frozen || type == ThermalEquilib || type == ThermalNonequilib;
    if (is("ChemicalKineticsModel"))
        return type == Frozen || type == ChemicalEquilibCurveFit || type == ChemicalEquilibMinimization ||
               type == ChemicalNonequilib;
    if (is("EMElectricalFieldModel") || is("EMMagneticFieldModel"))
        return type == Voltage || type == Interpolated || type == Constant;
    if (is("EMConductivityModel"))
        return type == Constant || type == Frozen || type == Equilibrium_LinRessler || type == Chemistry_LinRessler;
    return false;
}

// The first solution property of the model, written as the base's descriptive data: flow
// equation set (dimension, governing equations, models, further arrays), simulation type,
// reference state (description, arrays, dimensional exponents) and user data of any other
// group. 0 or the code.
int WriteSolutionProperties(vdm_CGNSVLib* lib, vis_Model* model, int B)
{
    vsy_List* list = nullptr;
    vis_ModelGetList(model, VIS_OBJ_SPROP, &list);
    if (!list)
        return 0;
    int first = 0;
    void* object = nullptr;
    vsy_ListInitIter(list);
    // Only the first solution property in list order is written.
    vsy_ListNextIter(list, &first, &object);
    auto* sprop = static_cast<vis_SProp*>(object);
    vis_UProp* uprop = sprop ? sprop->user.uprop : nullptr;
    if (!uprop || uprop->num <= 0)
        return 0;
    vdm_CGNSVLibArray<UserValue> values;
    for (int k = 0; k < uprop->num; ++k) {
        const vis_UPropValue& u = uprop->values[k];
        // Values without a name or data, or of a type other than 1 to 3, are dropped before any
        // pass.
        if (!u.name || !u.data || u.datatype < 1 || u.datatype > 3)
            continue;
        if (!values.push(UserValue{u.name, u.ndim, u.dims, u.datatype, u.data}))
            return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Solution properties");
    }
    const int fn = lib->fileindex;
    const auto saveFailed = [&](const char* what) {
        return vdm_CGNSVLib_Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "Unable to save %s: %s", what,
                                 cg_get_error());
    };
    const auto memory = [&]() { return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Solution properties"); };
    vdm_CGNSVLibArray<char> text;

    // First pass: the equation dimension and the reference-state description.
    bool dimension = false, flowEquations = false, description = false;
    for (std::int64_t i = 0; i < values.count; ++i) {
        const UserValue& v = values.data[i];
        if (std::strncmp(v.path, "FlowEquationSet/", 16) == 0)
            flowEquations = true;
        // Only a single integer is taken as the dimension. Any other form of this path is written
        // neither here nor in the second pass.
        if (std::strcmp(v.path, "FlowEquationSet/EquationDimension") == 0 && v.datatype == 1 && v.ndim == 1 &&
            CountOf(v) == 1) {
            if (cg_goto(fn, B, "end") != CG_OK || cg_equationset_write(*static_cast<const int*>(v.data)) != CG_OK)
                return saveFailed("EquationDimension");
            dimension = true;
        } else if (std::strcmp(v.path, "ReferenceState/ReferenceStateDescription") == 0 && v.datatype == 3) {
            // A second description fails the whole writing.
            if (description)
                return Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "Invalid or multiple ReferenceStateDescription");
            if (!TextOf(v, text))
                return memory();
            if (cg_goto(fn, B, "end") != CG_OK || cg_state_write(text.data) != CG_OK)
                return saveFailed("ReferenceStateDescription");
            description = true;
        }
    }
    // The second pass goes to `FlowEquationSet_t` 1, which only exists once `cg_equationset_write`
    // has made it. So flow values without a dimension get dimension 3.
    if (flowEquations && !dimension && (cg_goto(fn, B, "end") != CG_OK || cg_equationset_write(3) != CG_OK))
        return saveFailed("EquationDimension");

    // Second pass: every other value by its group.
    static const char* const governing[] = {"Null", "UserDefined", "FullPotential", "Euler", "NSLaminar",
                                            "NSTurbulent", "NSLaminarIncompressible", "NSTurbulentIncompressible"};
    static const char* const modelNames[] = {
        "Null", "UserDefined", "Ideal", "VanderWaals", "Constant", "PowerLaw", "SutherlandLaw", "ConstantPrandtl",
        "EddyViscosity", "ReynoldsStress", "ReynoldsStressAlgebraic", "Algebraic_BaldwinLomax",
        "Algebraic_CebeciSmith", "HalfEquation_JohnsonKing", "OneEquation_BaldwinBarth",
        "OneEquation_SpalartAllmaras", "TwoEquation_JonesLaunder", "TwoEquation_MenterSST", "TwoEquation_Wilcox",
        "CaloricallyPerfect", "ThermallyPerfect", "ConstantDensity", "RedlichKwong", "Frozen", "ThermalEquilib",
        "ThermalNonequilib", "ChemicalEquilibCurveFit", "ChemicalEquilibMinimization", "ChemicalNonequilib",
        "EMElectricField", "EMMagneticField", "EMConductivity", "Voltage", "Interpolated", "Equilibrium_LinRessler",
        "Chemistry_LinRessler"};
    const int numModelNames = static_cast<int>(sizeof modelNames / sizeof modelNames[0]);
    static const char* const kinds[][2] = {
        {"GasModel", "GasModel_t"},
        {"ViscosityModel", "ViscosityModel_t"},
        {"ThermalConductivityModel", "ThermalConductivityModel_t"},
        {"TurbulenceModel", "TurbulenceModel_t"},
        {"TurbulenceClosure", "TurbulenceClosure_t"},
        {"ThermalRelaxationModel", "ThermalRelaxationModel_t"},
        {"ChemicalKineticsModel", "ChemicalKineticsModel_t"},
        {"EMElectricalFieldModel", "EMElectricFieldModel_t"},
        {"EMMagneticFieldModel", "EMMagneticFieldModel_t"},
        {"EMConductivityModel", "EMConductivityModel_t"},
    };
    bool flowUserData = false;
    struct GroupName
    {
        char name[33];
    };
    vdm_CGNSVLibArray<GroupName> userGroups;
    for (std::int64_t i = 0; i < values.count; ++i) {
        const UserValue& v = values.data[i];
        if (std::strcmp(v.path, "FlowEquationSet/EquationDimension") == 0 ||
            std::strcmp(v.path, "ReferenceState/ReferenceStateDescription") == 0)
            continue;
        // The group before the first "/" ("__zPh@@_" without one, or with nothing after it),
        // the name after it (32 characters at most, as CGNS names are).
        const char* slash = std::strchr(v.path, '/');
        // A path ending in "/" counts as having no group, like a path with no "/".
        const bool grouped = slash && slash[1];
        char group[33], name[33];
        if (grouped) {
            const std::size_t len = static_cast<std::size_t>(slash - v.path);
            std::snprintf(group, sizeof group, "%.*s", static_cast<int>(len < 32 ? len : 32), v.path);
            if (std::strchr(slash + 1, '/'))
                continue; // a node below the group: the third pass
            std::snprintf(name, sizeof name, "%s", slash + 1);
        } else {
            std::snprintf(group, sizeof group, "%s", "__zPh@@_");
            std::snprintf(name, sizeof name, "%s", v.path);
        }
        // Only the top-level "SimulationType" is taken. A name not among the four is ignored.
        if (!slash && std::strcmp(v.path, "SimulationType") == 0) {
            static const char* const simulation[] = {"Null", "UserDefined", "TimeAccurate", "NonTimeAccurate"};
            if (!TextOf(v, text))
                return memory();
            const int type = ValueOfName(text.data, simulation, 4);
            if (type >= 0 && cg_simulation_type_write(fn, B, static_cast<SimulationType_t>(type)) != CG_OK)
                return saveFailed(v.path);
            continue;
        }
        int rc = CG_OK;
        // Each value goes back to the flow equation set, because a previous value may have left
        // `cg_goto` inside its user data node.
        if (std::strcmp(group, "FlowEquationSet") == 0) {
            if (cg_goto(fn, B, "FlowEquationSet_t", 1, "end") != CG_OK)
                return saveFailed(v.path);
            if (v.datatype == 3 && !TextOf(v, text))
                return memory();
            // A name not among the governing types falls through to the model check and then to
            // user data.
            if (v.datatype == 3 && std::strcmp(name, "GoverningEquations") == 0) {
                const int type = ValueOfName(text.data, governing, 8);
                if (type >= 0) {
                    if (cg_governing_write(static_cast<GoverningEquationsType_t>(type)) != CG_OK)
                        return saveFailed(v.path);
                    continue;
                }
            }
            bool written = false;
            for (const auto& kind : kinds)
                if (v.datatype == 3 && std::strcmp(name, kind[0]) == 0) {
                    const int type = ValueOfName(text.data, modelNames, numModelNames);
                    if (type >= 0 && ModelAccepts(kind[0], type)) {
                        if (cg_model_write(kind[1], static_cast<ModelType_t>(type)) != CG_OK)
                            return saveFailed(v.path);
                        written = true;
                    }
                }
            if (written)
                continue;
            // Any other value: the first goes into a user data node "UserData", later ones
            // directly under the flow equation set.
            if (!flowUserData) {
                flowUserData = true;
                if (cg_user_data_write("UserData") != CG_OK ||
                    cg_goto(fn, B, "FlowEquationSet_t", 1, "UserDefinedData_t", 1, "end") != CG_OK)
                    return saveFailed(v.path);
            }
            rc = WriteUserArray(name, v);
        } else if (std::strcmp(group, "ReferenceState") == 0) {
            // `cg_state_write` in the first pass made `ReferenceState_t`, so without a description
            // there is no node to write into.
            if (!description)
                return Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "ReferenceState data with no Description");
            if (cg_goto(fn, B, "ReferenceState_t", 1, "end") != CG_OK)
                return saveFailed(v.path);
            rc = WriteUserArray(name, v);
        } else {
            // Any other group: a user data node of its name under the base, made once (the
            // nodes are numbered in the order made; a file open for writing cannot be read).
            std::int64_t index = 0;
            // The index is the group's place in `userGroups`, which matches the order in which
            // `cg_user_data_write` made the nodes.
            for (std::int64_t u = 0; u < userGroups.count && !index; ++u)
                if (std::strcmp(userGroups.data[u].name, group) == 0)
                    index = u + 1;
            if (!index) {
                GroupName made;
                std::memcpy(made.name, group, sizeof made.name);
                if (!userGroups.push(made))
                    return memory();
                if (cg_goto(fn, B, "end") != CG_OK || cg_user_data_write(group) != CG_OK)
                    return saveFailed(v.path);
                index = userGroups.count;
            }
            if (cg_goto(fn, B, "UserDefinedData_t", static_cast<int>(index), "end") != CG_OK)
                return saveFailed(v.path);
            rc = WriteUserArray(name, v);
        }
        if (rc == -1)
            return memory();
        if (rc != CG_OK)
            return saveFailed(v.path);
    }

    // Third pass: "ReferenceState/<array>/DimensionalExponents", five reals of an array of
    // the reference state.
    static const char prefix[] = "ReferenceState/", suffix[] = "/DimensionalExponents";
    const std::size_t pl = sizeof prefix - 1, sl = sizeof suffix - 1;
    // Runs only when a description was written, since the arrays then sit under `ReferenceState_t`
    // 1.
    for (std::int64_t i = 0; description && i < values.count; ++i) {
        const UserValue& v = values.data[i];
        const std::size_t len = std::strlen(v.path);
        if (len <= pl + sl || std::strncmp(v.path, prefix, pl) != 0 || std::strcmp(v.path + len - sl, suffix) != 0 ||
            v.datatype != 2 || CountOf(v) != 5)
            continue;
        char array[33];
        const std::size_t alen = len - pl - sl;
        // Names longer than 32 characters, or holding a "/", are skipped.
        if (alen > 32 || std::memchr(v.path + pl, '/', alen))
            continue;
        std::snprintf(array, sizeof array, "%.*s", static_cast<int>(alen), v.path + pl);
        // The array's place among the reference state's arrays, as the second pass wrote them.
        int index = 0, seen = 0;
        // Counts the arrays in the same order and with the same skips as the second pass and
        // `WriteUserArray`. Example: "ReferenceState/Mach" then "ReferenceState/Reynolds" give
        // Reynolds index 2.
        for (std::int64_t j = 0; j < values.count && !index; ++j) {
            const UserValue& w = values.data[j];
            const char* p = w.path;
            if (std::strncmp(p, prefix, pl) != 0 || !p[pl] || std::strchr(p + pl, '/') ||
                std::strcmp(p, "ReferenceState/ReferenceStateDescription") == 0 ||
                (w.datatype != 3 && (w.ndim < 1 || w.ndim > 12)))
                continue;
            ++seen;
            if (std::strncmp(p + pl, array, 32) == 0)
                index = seen;
        }
        if (!index)
            continue;
        float exponents[5];
        const double* d = static_cast<const double*>(v.data);
        for (int k = 0; k < 5; ++k)
            exponents[k] = static_cast<float>(d[k]);
        if (cg_goto(fn, B, "ReferenceState_t", 1, "DataArray_t", index, "end") != CG_OK ||
            cg_exponents_write(RealSingle, exponents) != CG_OK)
            return saveFailed(v.path);
    }
    return 0;
}

int WriteModel(vdm_CGNSVLib* lib, vis_Model* model)
{
    // Only a library open as CGNS, with status 2 and a file index above 0, is written to.
    if (lib->opentype != VDM_CGNSVLIB_TYPE || lib->status != 2 || lib->fileindex <= 0)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "Dataset type not CGNS");
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    if (!c)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "Model has no connect object");
    int nnodes = 0, nelems = 0, physdim = 0;
    vis_ConnectNumber(c, 1, &nnodes);
    vis_ConnectNumber(c, 4, &nelems);
    vis_ConnectDimension(c, &physdim);

    // Supported elements and their part keys: part id + 1, polygons after all standard
    // groups.
    vdm_CGNSVLibArray<int> key;
    // `key.data[e]` is 0 for an element not written, else its group. Entry 0 stays 0.
    if (!key.reserve(static_cast<std::int64_t>(nelems) + 1))
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Elements");
    key.data[0] = 0;
    int highest = 0, celldim = 0, written = 0, lastwritten = 0;
    for (int e = 1; e <= nelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, part = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        key.data[e] = 0;
        if (shape != VIS_SHAPE_POLYGON && shape != VIS_SHAPE_POLYHEDRON && !RowOf(shape, maxi, maxj, maxk))
            continue; // shapes without a CGNS type are not written
        vis_ConnectElemAssoc(c, kAssocPart, 1, &e, &part);
        if (part < 0)
            part = 0;
        // Part `p` gives key `p + 1`, so elements without a part (part 0) share key 1. Example:
        // part 3 gives key 4.
        key.data[e] = part + 1;
        lastwritten = e;
        if (part + 1 > highest)
            highest = part + 1;
        if (Dimension(shape) > celldim)
            celldim = Dimension(shape);
        ++written;
    }
    if (written == 0)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, false, "No supported element");
    // Polygons move up by `highest` and polyhedra by `2 * highest`. Example: with `highest` 4, a
    // part 2 polygon gets key 7 and a part 2 polyhedron key 11.
    for (int e = 1; e <= nelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        if (key.data[e] > 0 && shape == VIS_SHAPE_POLYGON)
            key.data[e] += highest;
        else if (key.data[e] > 0 && shape == VIS_SHAPE_POLYHEDRON)
            key.data[e] += 2 * highest;
    }
    // The physical dimension is at least the cell dimension and at least 2; the cell dimension is
    // at least 1.
    if (celldim > physdim)
        physdim = celldim;
    if (physdim < 2)
        physdim = 2;
    if (celldim < 1)
        celldim = 1;

    // The elements ordered by key; within a group the boundary elements first (descending),
    // then the others (ascending).
    const int nkeys = 3 * highest + 1;
    vdm_CGNSVLibArray<std::int64_t> start, nbound, fill, fillb;
    vdm_CGNSVLibArray<int> order;
    if (!start.reserve(nkeys + 1) || !nbound.reserve(nkeys + 1) || !fill.reserve(nkeys + 1) ||
        !fillb.reserve(nkeys + 1) || !order.reserve(written))
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Elements");
    for (int k = 0; k <= nkeys; ++k)
        start.data[k] = nbound.data[k] = 0;
    vdm_CGNSVLibArray<unsigned char> boundary;
    if (!boundary.reserve(static_cast<std::int64_t>(nelems) + 1))
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Elements");
    for (int e = 1; e <= nelems; ++e) {
        boundary.data[e] = 0;
        if (key.data[e] == 0)
            continue;
        int kind = 0;
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        boundary.data[e] = kind == VDM_CGNSVLIB_INTERFACE;
        ++start.data[key.data[e]];
        nbound.data[key.data[e]] += boundary.data[e];
    }
    // Prefix sums. `start` is a group's first slot in `order`, `fillb` fills its boundary elements
    // from there, and `fill` starts after them. Example: counts 0, 3 (1 boundary), 2 give starts
    // 0, 0, 3, with `fill` of key 1 at 1.
    std::int64_t running = 0;
    for (int k = 0; k <= nkeys; ++k) {
        const std::int64_t n = start.data[k];
        start.data[k] = running;
        fillb.data[k] = running;
        fill.data[k] = running + nbound.data[k];
        running += n;
    }
    // Boundary elements are filled from the highest index down, so they land in descending order;
    // the loop below fills the others ascending.
    for (int e = nelems; e >= 1; --e)
        if (key.data[e] > 0 && boundary.data[e])
            order.data[fillb.data[key.data[e]]++] = e;
    for (int e = 1; e <= nelems; ++e)
        if (key.data[e] > 0 && !boundary.data[e])
            order.data[fill.data[key.data[e]]++] = e;

    // Base, zone and coordinates.
    const int fn = lib->fileindex;
    int B = 0, Z = 0, G = 0;
    if (cg_base_write(fn, "Base", celldim, physdim, &B) != CG_OK)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to create CGNS Base");
    // The zone's cell count is the number of written elements of the top dimension only.
    int topcount = 0;
    for (int e = 1; e <= nelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        if (key.data[e] > 0 && Dimension(shape) == celldim)
            ++topcount;
    }
    cgsize_t size[3] = {nnodes, topcount, 0};
    if (cg_zone_write(fn, B, "Zone", size, Unstructured, &Z) != CG_OK)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to create CGNS Zone");
    if (cg_grid_write(fn, B, Z, "GridCoordinates", &G) != CG_OK)
        return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to create CGNS GridCoordinate");
    lib->base = B;
    {
        vdm_CGNSVLibArray<double> xyz;
        vdm_CGNSVLibArray<double> comp;
        vdm_CGNSVLibArray<float> single;
        if (!xyz.reserve(3 * static_cast<std::int64_t>(nnodes) + 3) || !comp.reserve(nnodes + 1) ||
            !single.reserve(nnodes + 1))
            return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Nodes");
        if (nnodes > 0)
            vis_ConnectCoordsArraydv(c, xyz.data);
        const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
        // A two-dimensional model gets only X and Y, although the kit stores three coordinates per
        // node.
        for (int k = 0; k < (physdim == 3 ? 3 : 2); ++k) {
            for (int n = 0; n < nnodes; ++n) {
                comp.data[n] = xyz.data[3 * static_cast<std::int64_t>(n) + k];
                single.data[n] = static_cast<float>(comp.data[n]);
            }
            int C = 0;
            const bool dbl = lib->options & VDM_CGNSVLIB_OPT_DOUBLE;
            if (cg_coord_write(fn, B, Z, dbl ? RealDouble : RealSingle, names[k],
                               dbl ? static_cast<const void*>(comp.data) : static_cast<const void*>(single.data),
                               &C) != CG_OK)
                return vdm_CGNSVLib_Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write %s", names[k]);
        }
    }

    // Sections, one per group; every written element gets its CGNS element number.
    vsy_Free(lib->elemnumbers);
    // Indexed by kit element from 1, and read again by every later `WriteState` call.
    lib->elemnumbers = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(nelems) + 1, sizeof(int)));
    if (!lib->elemnumbers)
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Elements");
    for (int e = 0; e <= nelems; ++e)
        lib->elemnumbers[e] = 0;
    lib->writtenelems = 0;
    lib->writtennodes = nnodes;
    // Boundary groups: (zone type, part) -> the group's elements.
    vsy_Dictionary* groups = vsy_DictionaryBegin();
    if (!groups)
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary groups");
    struct GroupList
    {
        vdm_CGNSVLibArray<int> elements;
        int zonetype = 0;
        int part = 0;
    };
    // The groups were made with `vsy_Malloc` and placement new, so each needs its destructor run
    // before being freed.
    const auto endGroups = [&]() {
        vsy_DictionaryInitIter(groups);
        for (;;) {
            const char* name = nullptr;
            void* value = nullptr;
            vsy_DictionaryNextIter(groups, &name, &value);
            if (!name)
                break;
            auto* g = static_cast<GroupList*>(value);
            g->~GroupList();
            vsy_Free(g);
        }
        vsy_DictionaryEnd(groups);
    };
    int number = 0, section = 0;
    vdm_CGNSVLibArray<cgsize_t> data, offsets;
    FaceTable faces;
    vdm_CGNSVLibArray<int> polyGroups;
    if (!faces.init())
        return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
    for (int k = 1; k <= nkeys; ++k) {
        // The last key's group ends at `written`, the count of elements in `order`.
        const std::int64_t first = start.data[k], last = k < nkeys ? start.data[k + 1] : written;
        if (last <= first)
            continue;
        // Polyhedron groups have the highest keys, so every polygon is already in `faces` when
        // they are reached. Their faces' NGON section is written here, and the NFACE sections
        // after every key.
        if (k > 2 * highest) {
            // Polyhedra: the faces this group meets first that are no polygon element.
            const int part = k - 2 * highest - 1;
            ++section;
            data.count = 0;
            offsets.count = 0;
            const int firstface = static_cast<int>(faces.number.count);
            bool ok = offsets.push(0);
            for (std::int64_t p = first; p < last && ok; ++p) {
                int n = 0;
                int* list = nullptr;
                vis_ConnectElemNodePtr(c, order.data[p], &n, &list);
                ok = ForFaces(list, n, [&](const int* f, int m) {
                    // A face that is already a polygon element, or an extra face of an earlier
                    // polyhedron, is not written again.
                    if (faces.lookup(f, m) != 0)
                        return true;
                    if (faces.add(f, m) == 0)
                        return false;
                    for (int i = 0; i < m; ++i)
                        if (!data.push(f[i]))
                            return false;
                    return offsets.push(data.count);
                });
            }
            if (!ok || !polyGroups.push(k))
                return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
            const int newfaces = static_cast<int>(faces.number.count) - firstface;
            if (newfaces == 0)
                continue;
            // Extra faces get the next numbers in the order met, so the section spans `number -
            // newfaces + 1` to `number`.
            for (int f = firstface; f < firstface + newfaces; ++f)
                faces.number.data[f] = ++number;
            char text[VIS_RPROP_NAME], sname[40];
            SectionName(c, part, section, text);
            CgnsName(text, sname, 29);
            std::strcat(sname, "-IF");
            int S = 0;
            if (cg_poly_section_write(fn, B, Z, sname, NGON_n, number - newfaces + 1, number, 0, data.data,
                                      offsets.data, &S) != CG_OK)
                return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write section information");
            continue;
        }
        const bool polygons = k > highest;
        const int part = (polygons ? k - highest : k) - 1;
        ++section;
        data.count = 0;
        offsets.count = 0;
        if (!offsets.push(0))
            return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
        for (std::int64_t p = first; p < last; ++p) {
            const int e = order.data[p];
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
            int* nodes = nullptr;
            vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
            vis_ConnectElemNodePtr(c, e, &n, &nodes);
            if (polygons) {
                // A polygon whose node list repeats its first node at the end loses that closing
                // node.
                const int corners = n > 1 && nodes[n - 1] == nodes[0] ? n - 1 : n;
                for (int i = 0; i < corners; ++i)
                    if (!data.push(nodes[i]))
                        return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
            } else {
                // Never null: these groups only hold elements whose row `RowOf` found while
                // keying.
                const vdm_CGNSVLibElemRow* row = RowOf(shape, maxi, maxj, maxk);
                int mapped[64];
                if (n > 64)
                    n = 64;
                // Reorders the element's nodes with `lib->connmap` for the row's shape and variant
                // before they are written.
                vdm_ConnMapApplyInverse(lib->connmap, n, row->shape, row->variant, nodes, mapped);
                // A MIXED section stores each element as its type followed by its nodes.
                if (!data.push(row->type))
                    return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
                for (int i = 0; i < n; ++i)
                    if (!data.push(mapped[i]))
                        return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
            }
            if (!offsets.push(data.count))
                return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
            lib->elemnumbers[e] = ++number;
            // The polygon is stored under its kit index, so a polyhedron face with the same four
            // smallest nodes takes its element number.
            if (polygons && !faces.insert(nodes, n > 1 && nodes[n - 1] == nodes[0] ? n - 1 : n, e))
                return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
            if (boundary.data[e]) {
                int zonetype = 0;
                vis_ConnectElemAssoc(c, kAssocSpec, 1, &e, &zonetype);
                char pname[VIS_RPROP_NAME] = {};
                // With no zone type set, `vdm_CGNSVLib_ZoneTypeFromName` derives one from the
                // part's name, or from an empty name when there is no part.
                if (zonetype == 0) {
                    if (part > 0)
                        vis_ConnectPartName(c, part, pname);
                    zonetype = vdm_CGNSVLib_ZoneTypeFromName(pname);
                }
                char gname[32];
                // Elements of the same zone type and part share a group.
                std::snprintf(gname, sizeof gname, "%d %d", zonetype, part);
                void* found = nullptr;
                vsy_DictionaryLookup(groups, gname, &found);
                auto* g = static_cast<GroupList*>(found);
                if (!g) {
                    g = static_cast<GroupList*>(vsy_Malloc(sizeof(GroupList)));
                    if (!g)
                        return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary groups");
                    new (g) GroupList();
                    g->zonetype = zonetype;
                    g->part = part;
                    vsy_DictionaryInsert(groups, gname, g);
                }
                if (!g->elements.push(e))
                    return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary groups");
            }
        }
        char text[VIS_RPROP_NAME];
        SectionName(c, part, section, text);
        char sname[40];
        CgnsName(text, sname, polygons ? 29 : 32);
        if (polygons)
            std::strcat(sname, "-Pg");
        int S = 0;
        // The section's elements are numbered consecutively up to `number`.
        const cgsize_t from = number - (last - first) + 1;
        // Boundary elements lead the section, so their count is passed as the boundary count.
        // Polygons are written as NGON_n, the other elements as MIXED.
        if (cg_poly_section_write(fn, B, Z, sname, polygons ? NGON_n : MIXED, from, number,
                                  static_cast<int>(nbound.data[k]), data.data, offsets.data, &S) != CG_OK)
            return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write section information");
    }
    // Each polyhedron group as NFACE_n: every polyhedron its faces' element numbers, negative
    // where it runs round a face the other way.
    for (std::int64_t g = 0; g < polyGroups.count; ++g) {
        const int k = polyGroups.data[g];
        const std::int64_t first = start.data[k], last = k < nkeys ? start.data[k + 1] : written;
        const int part = k - 2 * highest - 1;
        ++section;
        data.count = 0;
        offsets.count = 0;
        bool ok = offsets.push(0);
        for (std::int64_t p = first; p < last && ok; ++p) {
            const int e = order.data[p];
            int n = 0;
            int* list = nullptr;
            vis_ConnectElemNodePtr(c, e, &n, &list);
            ok = ForFaces(list, n, [&](const int* f, int m) {
                // A positive value is a polygon element and its nodes come from the model. A
                // negative value is an extra face and its nodes come from `faces`.
                const int value = faces.lookup(f, m);
                int face = 0;
                bool same = true;
                if (value > 0) {
                    int pn = 0;
                    int* pnodes = nullptr;
                    vis_ConnectElemNodePtr(c, value, &pn, &pnodes);
                    if (pn > 1 && pnodes[pn - 1] == pnodes[0])
                        --pn;
                    face = lib->elemnumbers[value];
                    same = SameWay(pnodes, pn, f, m);
                } else if (value < 0) {
                    const std::int64_t from = faces.from.data[-value], to = faces.from.data[-value + 1];
                    face = faces.number.data[-value];
                    same = SameWay(faces.nodes.data + from, static_cast<int>(to - from), f, m);
                }
                return data.push(same ? face : -face);
            });
            ok = ok && offsets.push(data.count);
            // Polyhedra are numbered after all earlier sections, including the face sections, and
            // keep the key order.
            lib->elemnumbers[e] = ++number;
        }
        if (!ok)
            return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Sections");
        char text[VIS_RPROP_NAME], sname[40];
        SectionName(c, part, section, text);
        CgnsName(text, sname, 29);
        std::strcat(sname, "-Ph");
        int S = 0;
        const cgsize_t from = number - (last - first) + 1;
        if (cg_poly_section_write(fn, B, Z, sname, NFACE_n, from, number, 0, data.data, offsets.data, &S) != CG_OK)
            return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write section information");
    }
    lib->writtenelems = number;

    vdm_CGNSVLibArray<unsigned char> loaded;
    if (!loaded.reserve(static_cast<std::int64_t>(nelems) + 1))
        return endGroups(), Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Load cases");
    std::memset(loaded.data, 0, static_cast<std::size_t>(nelems) + 1);
    // Runs before the boundary conditions, so the elements it marks in `loaded` are left out
    // below.
    if (const int lcode = WriteLoadCases(lib, model, c, B, Z, nnodes, nelems, loaded.data))
        return endGroups(), lcode;

    // Boundary conditions from the boundary groups.
    vsy_DictionaryInitIterOrder(groups);
    int code = 0;
    for (;;) {
        const char* gname = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(groups, &gname, &value);
        if (!gname || code)
            break;
        auto* g = static_cast<GroupList*>(value);
        // The group's elements that no load case has written.
        std::int64_t kept = 0;
        // Keeps the group's unmarked elements in place, in their order.
        for (std::int64_t i = 0; i < g->elements.count; ++i)
            if (!loaded.data[g->elements.data[i]])
                g->elements.data[kept++] = g->elements.data[i];
        g->elements.count = kept;
        if (g->elements.count == 0)
            continue;
        const int bctype = BCTypeOfZone(g->zonetype);
        char pname[VIS_RPROP_NAME] = {};
        if (g->part > 0)
            vis_ConnectPartName(c, g->part, pname);
        if (!pname[0])
            std::snprintf(pname, sizeof pname, "%d", g->part);
        // Named by the part and the kit's name of the zone type ("part-wall"); a zone type the
        // kit has no name for by its number.
        char zname[32], text[2 * VIS_RPROP_NAME + 2], bname[40];
        if (const char* known = vsy_EnumName(23, g->zonetype))
            std::snprintf(zname, sizeof zname, "%s", known);
        else
            std::snprintf(zname, sizeof zname, "%d", g->zonetype);
        std::snprintf(text, sizeof text, "%s-%s", pname, zname);
        CgnsName(text, bname, 31);
        vdm_CGNSVLibArray<cgsize_t> points;
        int BC = 0;
        // With this option the condition is a sorted PointList of the group's nodes at Vertex;
        // without it, an ElementList of the elements' CGNS numbers.
        if (lib->options & VDM_CGNSVLIB_OPT_BCNODES) {
            // The sorted nodes of the group's elements.
            vdm_CGNSVLibArray<unsigned char> mark;
            if (!mark.reserve(static_cast<std::int64_t>(nnodes) + 1)) {
                code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary conditions");
                break;
            }
            std::memset(mark.data, 0, static_cast<std::size_t>(nnodes) + 1);
            for (std::int64_t i = 0; i < g->elements.count; ++i) {
                int n = 0;
                int* nodes = nullptr;
                vis_ConnectElemNodePtr(c, g->elements.data[i], &n, &nodes);
                for (int j = 0; j < n; ++j)
                    if (nodes[j] >= 1 && nodes[j] <= nnodes)
                        mark.data[nodes[j]] = 1;
            }
            for (int n = 1; n <= nnodes && code == 0; ++n)
                if (mark.data[n] && !points.push(n))
                    code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary conditions");
            if (code)
                break;
            if (cg_boco_write(fn, B, Z, bname, static_cast<BCType_t>(bctype), PointList, points.count, points.data,
                              &BC) != CG_OK ||
                cg_boco_gridlocation_write(fn, B, Z, BC, Vertex) != CG_OK)
                code = vdm_CGNSVLib_Fail(lib, kWriteModel, SYS_ERROR_FILE, true,
                                         "Unable to write boundary condition %s", zname);
        } else {
            for (std::int64_t i = 0; i < g->elements.count && code == 0; ++i)
                if (!points.push(lib->elemnumbers[g->elements.data[i]]))
                    code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, false, "Boundary conditions");
            if (code)
                break;
            if (cg_boco_write(fn, B, Z, bname, static_cast<BCType_t>(bctype), ElementList, points.count,
                              points.data, &BC) != CG_OK)
                code = vdm_CGNSVLib_Fail(lib, kWriteModel, SYS_ERROR_FILE, true,
                                         "Unable to write boundary condition %s", zname);
        }
    }
    endGroups();
    if (code)
        return code;

    // Units, when the model has a unit system.
    void* units = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_UNITS, &units);
    if (units) {
        auto* u = static_cast<vis_Units*>(units);
        int mass = 0, length = 0, time = 0, temperature = 0, angle = 0;
        vis_UnitsGetBase(u, 2, &mass);
        vis_UnitsGetBase(u, 1, &length);
        vis_UnitsGetBase(u, 3, &time);
        vis_UnitsGetBase(u, 4, &temperature);
        vis_UnitsGetBase(u, 6, &angle);
        // The time unit is Second only for kit code 201; any other is `TimeUnitsUserDefined`.
        if (cg_goto(fn, B, "end") != CG_OK || cg_dataclass_write(Dimensional) != CG_OK ||
            cg_units_write(CgnsMass(mass), CgnsLength(length), time == 201 ? Second : TimeUnitsUserDefined,
                           CgnsTemperature(temperature), CgnsAngle(angle)) != CG_OK)
            return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write units");
    }
    // Axisymmetry of a planar model whose elements say so.
    int twod = 0;
    // Only the last written element's value is read.
    if (lastwritten > 0)
        vis_ConnectElemAssoc(c, kAssocTwoD, 1, &lastwritten, &twod);
    if (twod == 3 && celldim == 2 && physdim == 2) {
        // The axis runs through the origin along Y.
        const float point[2] = {0, 0}, axis[2] = {0, 1};
        if (cg_axisym_write(fn, B, point, axis) != CG_OK)
            return Fail(lib, kWriteModel, SYS_ERROR_FILE, true, "Unable to write axisymmetric information");
    }
    // Solution properties are written last; their result is the model's result.
    return WriteSolutionProperties(lib, model, B);
}

// ---------------------------------------------------------------- states

int WriteState(vdm_CGNSVLib* lib, vis_RProp* rprop, vis_State* state)
{
    if (lib->opentype != VDM_CGNSVLIB_TYPE || lib->status != 2 || lib->fileindex <= 0)
        return Fail(lib, kWriteState, SYS_ERROR_FILE, false, "Dataset type not CGNS");
    void* gridfun = nullptr;
    if (state)
        vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &gridfun);
    if (!state || !rprop || !gridfun)
        return Fail(lib, kWriteState, SYS_ERROR_NULLOBJECT, false, "GridFun object");
    if (!lib->elemnumbers)
        return Fail(lib, kWriteState, SYS_ERROR_FILE, false, "Model not written");
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    // Only element results written nowhere else, and vector, six-dof or tensor data on nodes or
    // elements, go on. Everything else returns 0 with nothing written.
    if (datatype == VIS_ELEMENTRESULT || datatype >= VIS_SCALARS || child != 0 ||
        (parent != 1 && parent != 4))
        return 0;
    const bool nodes = parent == 1;
    if (!nodes && datatype == VIS_SIXDOF)
        return 0;
    int nvals = 0;
    const char* const* suffix = nullptr;
    static const char* const none[] = {""};
    static const char* const vec[] = {"X", "Y", "Z"};
    static const char* const ten[] = {"XX", "YY", "ZZ", "XY", "YZ", "XZ"};
    switch (datatype) {
    case VIS_SCALAR: nvals = 1; suffix = none; break;
    case VIS_VECTOR: nvals = 3; suffix = vec; break;
    case VIS_SIXDOF: nvals = 3; suffix = vec; break;
    case VIS_TENSOR: nvals = 6; suffix = ten; break;
    default: return 0;
    }
    // Six-dof data hold six values per entity, of which the first three are written.
    const int stride = datatype == VIS_SIXDOF ? 6 : nvals;

    // The solution of the state's identifiers.
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    char sol[64];
    // Example: node results with identifiers 5, 2, 0 give "FlowSolution.N:5:2".
    const char* base = nodes ? "FlowSolution.N" : "FlowSolution.E";
    if (id3 != 0)
        std::snprintf(sol, sizeof sol, "%s:%d:%d:%d", base, id1, id2, id3);
    else if (id2 != 0)
        std::snprintf(sol, sizeof sol, "%s:%d:%d", base, id1, id2);
    else if (id1 != 0)
        std::snprintf(sol, sizeof sol, "%s:%d", base, id1);
    else
        std::snprintf(sol, sizeof sol, "%s", base);
    // Cut to 32 characters, so names differing only after that share one solution.
    sol[32] = '\0';
    // `WriteModel` writes the file's single base and zone, so both are 1 here.
    const int fn = lib->fileindex, B = 1, Z = 1;
    int S = 0;
    if (!lib->wsolnames) {
        lib->wsolnames = vsy_IntDictBegin();
        if (!lib->wsolnames)
            return Fail(lib, kWriteState, SYS_ERROR_MEMORY, false, "Solutions");
    }
    // A name met before reuses its solution, so states with the same identifiers add fields to one
    // solution.
    vsy_IntDictLookup(lib->wsolnames, sol, &S);
    if (S <= 0) {
        if (cg_sol_write(fn, B, Z, sol, nodes ? Vertex : CellCenter, &S) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kWriteState, SYS_ERROR_FILE, true, "Unable to write FlowSolution %s", sol);
        vsy_IntDictInsert(lib->wsolnames, sol, S);
        if (vsy_ObjectError(lib->wsolnames))
            return Fail(lib, kWriteState, SYS_ERROR_MEMORY, false, "Solutions");
    }
    int hastime = 0;
    vis_RPropValueFlag(rprop, 3, &hastime);
    // Once any state had a time, every later solution gets an entry; one without a time records 0.
    // Example: `S` 3 with none before gives `wtimes` 0, 0, t.
    if (hastime || lib->wtimes) {
        if (S > lib->numwtimes) {
            float* grown = static_cast<float*>(vsy_Realloc(lib->wtimes, static_cast<std::size_t>(S) * sizeof(float)));
            if (!grown)
                return Fail(lib, kWriteState, SYS_ERROR_MEMORY, false, "Time values");
            for (int s = lib->numwtimes; s < S; ++s)
                grown[s] = 0;
            lib->wtimes = grown;
            lib->numwtimes = S;
        }
        float t = 0;
        if (hastime)
            vis_RPropValueFloat(rprop, 3, &t);
        lib->wtimes[S - 1] = t;
    }

    // The field name: the qualifier text followed by "_" and the name of each component; an
    // unknown quantity is named by that text alone, any other by its type's description
    // followed by it. A plain quantity takes the first CGNS field name of its type without
    // qualifier ("Mach" for the Mach number), else its description.
    int ncomp = 0, comps[4] = {};
    char comptext[VIS_RPROP_NAME] = {};
    vis_RPropGetComp(rprop, &ncomp, comps, comptext);
    char qualifier[2 * VIS_RPROP_NAME] = {};
    std::snprintf(qualifier, sizeof qualifier, "%s", comptext);
    for (int k = 0; k < ncomp && k < 4; ++k) {
        if (comps[k] < 0)
            continue;
        char cname[VIS_RPROP_NAME] = {};
        vis_CompName(comps[k], cname);
        const std::size_t used = std::strlen(qualifier);
        std::snprintf(qualifier + used, sizeof qualifier - used, "_%s", cname);
    }
    const int rtype = rprop->type;
    char name[3 * VIS_RPROP_NAME] = {};
    char desc[VIS_RPROP_NAME] = {};
    vis_RTypeDesc(rtype, desc);
    desc[30] = '\0';
    if (qualifier[0] && rtype == VIS_RTYPE_UNKNOWN) {
        std::snprintf(name, sizeof name, "%s", qualifier);
    } else if (qualifier[0]) {
        std::snprintf(name, sizeof name, "%s%s", desc, qualifier);
    } else {
        const vdm_CGNSVLibFieldRow* plain = nullptr;
        for (int r = 0; r < VDM_CGNSVLIB_NUMFIELDROWS && !plain; ++r) {
            const vdm_CGNSVLibFieldRow* row = vdm_CGNSVLibFieldRowAt(r);
            if (row && row->rtype == rtype && row->numqual == 0)
                plain = row;
        }
        std::snprintf(name, sizeof name, "%s", plain ? plain->name : desc);
    }
    for (char* p = name; *p; ++p)
        if (*p == ' ')
            *p = '_';
    // Leaves room for the component suffix: two characters for tensors, one for vectors and
    // six-dof data.
    name[32 - (nvals == 6 ? 2 : nvals == 3 ? 1 : 0)] = '\0';

    // Values: one per node, or one per written element at its number.
    const std::int64_t count = nodes ? lib->writtennodes : lib->writtenelems;
    vdm_CGNSVLibArray<double> values, all;
    vdm_CGNSVLibArray<int> index;
    vdm_CGNSVLibArray<float> single;
    // Element values are read for every kit element counted when the model was written, and placed
    // by their CGNS numbers.
    const int have = nodes ? lib->writtennodes : lib->numwrittenmodel;
    if (!values.reserve(count + 1) || !single.reserve(count + 1) || !all.reserve(static_cast<std::int64_t>(have) * 6 + 6) ||
        !index.reserve(have + 1))
        return Fail(lib, kWriteState, SYS_ERROR_MEMORY, false, "Values");
    for (int i = 0; i < have; ++i)
        index.data[i] = i + 1;
    // Only as many entities as both the model and the state have are read. The rest stay 0.
    const int n = have < nument ? have : nument;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(have) * stride; ++i)
        all.data[i] = 0;
    if (n > 0)
        vis_StateDatadv(state, n, index.data, all.data);
    const bool dbl = lib->options & VDM_CGNSVLIB_OPT_DOUBLE;
    for (int v = 0; v < nvals; ++v) {
        for (std::int64_t i = 0; i < count; ++i)
            values.data[i] = 0;
        for (int i = 0; i < n; ++i) {
            // Element `i + 1` goes to slot number − 1. An element not written has number 0, giving
            // −1, and is skipped.
            const std::int64_t at = nodes ? i : static_cast<std::int64_t>(lib->elemnumbers[i + 1]) - 1;
            if (at >= 0 && at < count)
                values.data[at] = all.data[static_cast<std::int64_t>(i) * stride + v];
        }
        for (std::int64_t i = 0; i < count; ++i)
            single.data[i] = static_cast<float>(values.data[i]);
        char fname[40];
        char joined[2 * VIS_RPROP_NAME + 4];
        std::snprintf(joined, sizeof joined, "%s%s", name, suffix[v]);
        CgnsName(joined, fname, 32);
        int F = 0;
        if (cg_field_write(fn, B, Z, S, dbl ? RealDouble : RealSingle, fname,
                           dbl ? static_cast<const void*>(values.data) : static_cast<const void*>(single.data),
                           &F) != CG_OK) {
            const char* text = cg_get_error();
            // The field is skipped, and the remaining components are still written.
            if (text && std::strstr(text, "Duplicate child"))
                continue; // the same field written twice into one solution
            return vdm_CGNSVLib_Fail(lib, kWriteState, SYS_ERROR_FILE, true, "Unable to write %s", fname);
        }
    }
    return 0;
}

} // namespace

void vdm_CGNSVLibWriteModel(vdm_CGNSVLib* lib, vis_Model* model)
{
    if (!lib)
        return;
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    // Set before `WriteModel` runs, so it holds the kit element count even if writing fails.
    if (object)
        vis_ConnectNumber(static_cast<vis_Connect*>(object), 4, &lib->numwrittenmodel);
    WriteModel(lib, model);
}

void vdm_CGNSVLibWriteState(vdm_CGNSVLib* lib, vis_RProp* rprop, vis_State* state)
{
    if (lib)
        WriteState(lib, rprop, state);
}

int vdm_CGNSVLib_WriteIterData(vdm_CGNSVLib* lib)
{
    int nsols = 0;
    if (lib->wsolnames)
        vsy_IntDictCount(lib->wsolnames, &nsols);
    const int n = lib->numwtimes;
    // Nothing is written without times, solutions or an open file.
    if (n <= 0 || nsols <= 0 || lib->fileindex <= 0)
        return 0;
    const int fn = lib->fileindex;
    const auto fail = [&]() {
        return vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibClose", SYS_ERROR_FILE, true, "Unable to write iterative data");
    };
    if (cg_biter_write(fn, 1, "BaseIterativeData", n) != CG_OK ||
        cg_goto(fn, 1, "BaseIterativeData_t", 1, "end") != CG_OK)
        return fail();
    cgsize_t dim = n;
    if (cg_array_write("TimeValues", RealSingle, 1, &dim, lib->wtimes) != CG_OK)
        return fail();
    if (cg_ziter_write(fn, 1, 1, "ZoneIterativeData") != CG_OK ||
        cg_goto(fn, 1, "Zone_t", 1, "ZoneIterativeData_t", 1, "end") != CG_OK)
        return fail();
    // One 32-character column per solution index, padded with blanks, so that solution `S` fills
    // column `S - 1`.
    char* pointers = static_cast<char*>(vsy_MallocArray(32 * static_cast<std::int64_t>(nsols), 1));
    if (!pointers)
        return vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibClose", SYS_ERROR_MEMORY, false, "Iterative data");
    std::memset(pointers, ' ', 32 * static_cast<std::size_t>(nsols));
    vsy_IntDictInitIter(lib->wsolnames);
    for (;;) {
        const char* name = nullptr;
        int S = 0;
        vsy_IntDictNextIter(lib->wsolnames, &name, &S);
        if (!name)
            break;
        if (S < 1 || S > nsols)
            continue;
        char* column = pointers + 32 * static_cast<std::size_t>(S - 1);
        const std::size_t len = std::strlen(name);
        std::memcpy(column, name, len < 32 ? len : 32);
        // A name shorter than 32 characters ends with a terminator within its column.
        if (len < 32)
            column[len] = '\0';
    }
    cgsize_t dims[2] = {32, nsols};
    const int rc = cg_array_write("FlowSolutionPointers", Character, 2, dims, pointers);
    vsy_Free(pointers);
    return rc == CG_OK ? 0 : fail();
}
