/*
 * Answers read requests for model datasets by identifier. vdm_DatasetReadModel routes an
 * identifier to the family whose object it was given: connectivity, units, global properties,
 * coordinate systems, sets, properties, curves, analytic surfaces, the case families or contact
 * pairs. Each server either checks the buffer length with Fits before writing or fills a sink
 * through vdm_Serve. Connectivity reads its counts once in vdm_DatasetReadConnect, which then
 * answers association tables, per-element integers, coordinates, stored vectors and parts.
 * Separate entry points read element data from a hash table, and id translations or compact
 * vectors by dictionary name, optionally for selected entries with offsets.
 */
#include "kit/manager/vdm_DatasetReadModel.h"

#include <cstring>
#include <type_traits>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetServe.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_Units.h"

namespace {

using i64 = std::int64_t;

// Identifiers 1012 and 1013 always take exactly this many ints.
enum { PARAMS = 200 };

template <typename T>
using Sink = vdm_Sink<T>;

// Fills the buffer through vdm_Serve, with the fill lambda producing the values into a sink.
template <typename T, typename Fill>
int Serve(const char* name, int id, T* buffer, i64 length, Fill fill)
{
    return vdm_Serve(name, id, buffer, length, fill);
}

// Gives true when the buffer may take the values. Otherwise *status receives the code the caller
// returns.
template <typename T>
bool Fits(const char* name, int id, const T* buffer, i64 length, i64 values, int* status)
{
    return vdm_Serve_Fits(name, id, buffer, length, values, status);
}

template <typename S>
void PutName(S& out, const char* text)
{
    vdm_Serve_Name(out, text);
}

// ---------------------------------------------------------------- connectivity

const char* const kConnect = "vdm_DatasetReadConnect";

// Maps a dataset identifier to the association type it reads.
struct IdAssoc
{
    int id, type;
};

// Element association identifiers; any identifier listed here is answered as an element
// association table.
const IdAssoc kElemAssoc[] = {
    {1005, 0},  {1035, 8},  {1009, 10}, {1015, 5},  {1031, 12}, {1039, 11}, {1032, 25}, {1010, 1},  {1011, 2},
    {1014, 4},  {1060, 13}, {1062, 14}, {1063, 26}, {1064, 27}, {1065, 28}, {1066, 29}, {1016, 3},  {1017, 30},
    {1078, 41}, {1059, 42}, {1073, 34}, {1074, 35}, {1075, 36}, {1043, 43}, {1044, 44},
};
// Node association identifiers, answered as node association tables.
const IdAssoc kNodeAssoc[] = {
    {1022, 10}, {1042, 9}, {1025, 4}, {1023, 0}, {1027, 5}, {1034, 6},
    {1028, 3},  {1069, 33}, {1070, 34}, {1071, 35}, {1072, 36}, {1058, 42},
};

// Gives the row's type, or −1 when the identifier is not in the table. Callers use −1 to mean "not
// an association".
template <int N>
int AssocOf(const IdAssoc (&table)[N], int id)
{
    for (const IdAssoc& row : table)
        if (row.id == id)
            return row.type;
    return -1;
}

struct Counts
{
    int nnode = 0, nelem = 0;  // as the definers count them (declared or defined)
    int defnode = 0, defelem = 0; // defined
};

// The defined counts are clipped to the declared ones. This keeps the loops over defined entities
// inside arrays sized by the declared counts.
Counts CountsOf(vis_Connect* c)
{
    Counts n;
    vis_ConnectInq(c, &n.nnode, &n.nelem);
    vis_ConnectNumber(c, 1, &n.defnode);
    vis_ConnectNumber(c, 4, &n.defelem);
    if (n.defnode > n.nnode)
        n.defnode = n.nnode;
    if (n.defelem > n.nelem)
        n.defelem = n.nelem;
    return n;
}

// Association values of entities 1 .. count, of which the first `defined` are stored; the
// others read 0 (user ids: their index, as the connectivity answers them).
int AssocTable(vis_Connect* c, int id, bool elements, int type, int count, int defined, int* buffer, i64 length)
{
    // The buffer must hold exactly count values before the array call writes into it.
    int status = 0;
    if (!Fits(kConnect, id, buffer, length, count, &status))
        return status;
    if (elements)
        vis_ConnectElemAssocArray(c, type, buffer);
    else
        vis_ConnectNodeAssocArray(c, type, buffer);
    // For example, with count 5 and 3 defined, entries 4 and 5 read 0, or 4 and 5 for the user-id
    // association.
    for (int i = defined + 1; i <= count; ++i)
        buffer[i - 1] = type == VIS_ASSOC_USERID ? i : 0;
    return 0;
}

// Per-element integers of the defined elements, 0 for the others.
template <typename PerElement>
int ElemInts(int id, const Counts& n, int per, int* buffer, i64 length, PerElement value)
{
    // Each element gets a slice of per ints. Elements past the defined ones are still visited,
    // with defined false, so the callback can zero them.
    int status = 0;
    if (!Fits(kConnect, id, buffer, length, static_cast<i64>(per) * n.nelem, &status))
        return status;
    for (int e = 1; e <= n.nelem; ++e)
        value(e, e <= n.defelem, buffer + static_cast<i64>(per) * (e - 1));
    return 0;
}

// (element, number, value) of the edges (2) or faces (3) whose association is not 0.
int EntityTriples(vis_Connect* c, int id, int type, int enttype, const Counts& n, int* buffer, i64 length)
{
    // When no element carries this association at all, the loop does not run and the dataset is
    // empty.
    int any = 0;
    vis_ConnectAnyElemEntAssoc(c, type, enttype, &any);
    return Serve(kConnect, id, buffer, length, [&](Sink<int>& out) {
        for (int e = 1; any && e <= n.defelem; ++e) {
            int count = 0;
            vis_ConnectElemNum(c, enttype, e, &count);
            for (int no = 1; no <= count; ++no) {
                int value = 0;
                vis_ConnectElemEntAssoc(c, type, enttype, e, no, &value);
                if (value != 0) {
                    out.put(e);
                    out.put(no);
                    out.put(value);
                }
            }
        }
        return true;
    });
}

// Stored face normals (enttype 3) or edge tangents (2): the values, 3 per node of the face
// or edge, or the (element, number) pairs.
int StoredVectors(vis_Connect* c, int id, int enttype, bool pairs, const Counts& n, int* ibuf, double* dbuf,
                  i64 length)
{
    // A query with element 0 and number 0 asks whether any value is stored at all.
    int any = 0;
    if (enttype == 3)
        vis_ConnectHasElemNorm(c, 0, 0, &any);
    else
        vis_ConnectHasElemTang(c, 0, 0, &any);
    // Walks the entities with stored values; `visit` gets element, number and node count.
    auto walk = [&](auto visit) {
        for (int e = 1; any && e <= n.defelem; ++e) {
            int count = 0;
            vis_ConnectElemNum(c, enttype, e, &count);
            for (int no = 1; no <= count; ++no) {
                int has = 0;
                if (enttype == 3)
                    vis_ConnectHasElemNorm(c, e, no, &has);
                else
                    vis_ConnectHasElemTang(c, e, no, &has);
                if (!has)
                    continue;
                // The face's or edge's node count comes from its topology and shape.
                int shape = 0, maxi = 0, maxj = 0, nodes = 0;
                vis_ConnectElemTopo(c, enttype, e, no, &shape, &maxi, &maxj);
                vis_ShapeNumNode(shape, maxi, maxj, 0, &nodes);
                visit(e, no, nodes);
            }
        }
    };
    if (pairs)
        return Serve(kConnect, id, ibuf, length, [&](Sink<int>& out) {
            walk([&](int e, int no, int) {
                out.put(e);
                out.put(no);
            });
            return true;
        });
    return Serve(kConnect, id, dbuf, length, [&](Sink<double>& out) {
        walk([&](int e, int no, int nodes) {
            // Three components per node. For example, a stored normal on a 4-node face takes 12
            // doubles.
            if (double* at = out.take(3LL * nodes)) {
                if (enttype == 3)
                    vis_ConnectElemNormdv(c, e, no, at);
                else
                    vis_ConnectElemTangdv(c, e, no, at);
            }
        });
        return true;
    });
}

template <typename T>
int Coordinates(vis_Connect* c, const Counts& n, T* buffer, i64 length)
{
    // The buffer must hold exactly 3 values per declared node. Nodes past the defined ones are
    // then set to 0.
    int status = 0;
    if (!Fits(kConnect, 1020, buffer, length, 3LL * n.nnode, &status))
        return status;
    if (n.defnode > 0) {
        // The element size decides between the double and the float array call.
        if constexpr (sizeof(T) == sizeof(double))
            vis_ConnectCoordsArraydv(c, buffer);
        else
            vis_ConnectCoordsArray(c, buffer);
    }
    for (i64 i = 3LL * n.defnode; i < 3LL * n.nnode; ++i)
        buffer[i] = 0;
    return 0;
}

// ---------------------------------------------------------------- other families

const char* const kModel = "vdm_DatasetReadModel";

int Units(vis_Units* units, int id, void* buffer, i64 length)
{
    // Identifier 1103 gives a (base, conversion) pair for each of these six kinds, 12 ints in all
    // (kind 5 is not among them). Identifier 1104 gives 7 factors for kinds 1 to 7.
    static const int kinds[6] = {1, 2, 3, 4, 6, 7};
    if (id == 1103)
        return Serve(kModel, id, static_cast<int*>(buffer), length, [&](Sink<int>& out) {
            for (int kind : kinds) {
                int base = 0, conv = 0;
                vis_UnitsGetBase(units, kind, &base);
                vis_UnitsGetConv(units, kind, &conv);
                out.put(base);
                out.put(conv);
            }
            return true;
        });
    return Serve(kModel, id, static_cast<double*>(buffer), length, [&](Sink<double>& out) {
        for (int kind = 1; kind <= 7; ++kind) {
            double factor = 0.0;
            vis_UnitsGetFactor(units, kind, &factor);
            out.put(factor);
        }
        return true;
    });
}

int GlobalProperty(vis_GProp* gprop, int id, void* buffer, i64 length)
{
    // Identifier 1285 selects stream kind 0, 1283 kind 1, 1280 kind 2, and any other identifier
    // kind 3. Only kind 2 is served as doubles.
    const int kind = id == 1285 ? 0 : id == 1283 ? 1 : id == 1280 ? 2 : 3;
    i64 n = 0;
    vis_GPropStreamSize(gprop, kind, &n);
    int status = 0;
    if (kind == 2) {
        auto* out = static_cast<double*>(buffer);
        // The stream is preceded by its length. For example, a stream of 10 values needs a buffer
        // of exactly 11.
        if (!Fits(kModel, id, out, length, n + 1, &status))
            return status;
        out[0] = static_cast<double>(n);
        vis_GPropStreamSave(gprop, kind, out + 1);
        return 0;
    }
    auto* out = static_cast<int*>(buffer);
    if (!Fits(kModel, id, out, length, n + 1, &status))
        return status;
    out[0] = static_cast<int>(n);
    vis_GPropStreamSave(gprop, kind, out + 1);
    return 0;
}

int CoordSystems(vsy_HashTable* table, int id, int dbl, void* buffer, i64 length)
{
    // Visits every coordinate system of the table. The visitor's result is handed back, so
    // returning false ends the fill.
    auto walk = [&](auto visit) {
        return vsy_HashTableVisit(table, true,
                                  [&](int key, void* value) { return visit(key, static_cast<vis_CoordSys*>(value)); });
    };
    if (id == 1101 || id == 1102)
        return Serve(kModel, id, static_cast<int*>(buffer), length, [&](Sink<int>& out) {
            return walk([&](int key, vis_CoordSys* cs) {
                // Identifier 1101 gives the table keys, and 1102 the system types.
                out.put(id == 1101 ? key : cs->type);
                return true;
            });
        });
    // Frames: 12 values per system in the precision the flag asks for.
    auto serveFrames = [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        return Serve(kModel, id, typed, length, [&](Sink<T>& out) {
            return walk([&](int key, vis_CoordSys* cs) {
                double frame[12] = {};
                // Systems are resolved only while filling. The counting pass puts 12 zeros per
                // system just to size the output, and an unresolved system fails the fill with
                // SYS_ERROR_OPERATION.
                if (out.data) {
                    int resolved = 0;
                    vis_CoordSysResolve(cs, &resolved);
                    if (!resolved) {
                        vsy_ErrorReportf(kModel, SYS_ERROR_OPERATION, "Unresolved coordinate system, id= %d", key);
                        return false;
                    }
                    vis_CoordSysGetOriginVectorsdv(cs, frame, frame + 3);
                }
                for (double v : frame)
                    out.put(static_cast<T>(v));
                return true;
            });
        });
    };
    // The flag dbl chooses double or float frames from the same walk.
    return dbl ? serveFrames(static_cast<double*>(buffer)) : serveFrames(static_cast<float*>(buffer));
}

// The object of number m of a table; null (reported, the code in *status) when the table
// does not hold it.
void* Numbered(vsy_HashTable* table, int id, int m, int* status)
{
    void* value = nullptr;
    vsy_HashTableLookup(table, m, &value);
    if (!value) {
        vsy_ErrorReportf(kModel, SYS_ERROR_VALUE, "No object, identifier= %d, number= %d", id, m);
        *status = SYS_ERROR_VALUE;
    }
    return value;
}

int Sets(vsy_HashTable* table, int id, int m, void* buffer, i64 length)
{
    int status = 0;
    // An absent set number has already been reported, and its status is returned unchanged.
    auto* set = static_cast<vis_IdTran*>(Numbered(table, id, m, &status));
    if (!set)
        return status;
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    // Identifier 1024 gives (id, entity) pairs; the node and element sets give one id each.
    const int per = id == 1024 ? 2 : 1;
    auto* out = static_cast<int*>(buffer);
    if (!Fits(kModel, id, out, length, static_cast<i64>(per) * n, &status))
        return status;
    for (int i = 1; i <= n; ++i) {
        vis_IdTranGetId(set, i, &out[per * static_cast<i64>(i - 1)]);
        if (per == 2)
            vis_IdTranGetEnt(set, i, &out[2 * static_cast<i64>(i - 1) + 1]);
    }
    return 0;
}

// ---------------------------------------------------------------- analytic surfaces

int SegmentPoints(int type) { return type == 1 ? 2 : type == 2 || type == 3 ? 3 : 0; }
// The number of point ids a facet of the type lists. Unknown types list none.
int FacetPoints(int type) { return type == 1 ? 3 : type == 2 ? 6 : type == 3 ? 4 : type == 4 ? 8 : 0; }

int SurfaceData(vis_ASurf* s, int id, void* buffer, i64 length)
{
    int type = 0;
    vis_ASurfGetType(s, &type);
    auto ints = [&](auto fill) { return Serve(kModel, id, static_cast<int*>(buffer), length, fill); };
    auto reals = [&](auto fill) { return Serve(kModel, id, static_cast<double*>(buffer), length, fill); };
    int npoint = 0, nseg = 0, nfacet = 0, nnurbs = 0, ntrim = 0;
    vis_ASurfNumPoint(s, &npoint);
    vis_ASurfNumSegment(s, &nseg);
    vis_ASurfNumFacet(s, &nfacet);
    vis_ASurfNumNURBS(s, &nnurbs);
    vis_ASurfNumTrim(s, &ntrim);
    // Each NURBS entry: its six numbers (sizes in c and n).
    auto nurbs = [&](auto visit) {
        for (int k = 1; k <= nnurbs; ++k) {
            int num[6] = {};
            vis_ASurfGetNURBSNum(s, k, &num[0], &num[1], &num[2], &num[3], &num[4], &num[5]);
            // For example, num = {2, 4, 3, 5, 3, ...} gives c = 4 × 5 = 20 and n = 4 + 3 + 5 + 3 =
            // 15; when num[0] is 1, they are num[1] and num[1] + num[2].
            const i64 c = num[0] == 1 ? num[1] : static_cast<i64>(num[1]) * num[3];
            const i64 n = num[0] == 1 ? static_cast<i64>(num[1]) + num[2]
                                      : static_cast<i64>(num[1]) + num[2] + num[3] + num[4];
            if (!visit(k, num, c, n))
                return false;
        }
        return true;
    };
    // Reads NURBS entry k whole (ids, values, knots, trim words) into scratch arrays.
    auto readNurbs = [&](int k, i64 c, i64 n, int ntw, auto use) {
        // The ids array holds c ids followed by ntw trim words, and the values array holds c
        // values followed by n more. The extra element keeps each allocation non-empty. Both
        // arrays are freed on every path.
        int* ids = static_cast<int*>(vsy_MallocArray(c + ntw + 1, sizeof(int)));
        double* vals = static_cast<double*>(vsy_MallocArray(c + n + 1, sizeof(double)));
        bool ok = ids && vals;
        if (ok) {
            int num[6];
            vis_ASurfGetNURBS(s, k, &num[0], &num[1], &num[2], &num[3], &num[4], ids, vals, vals + c, &num[5],
                              ids + c);
            use(ids, vals);
        } else {
            vsy_ErrorReport(kModel, SYS_ERROR_MEMORY, "NURBS entry");
        }
        vsy_Free(ids);
        vsy_Free(vals);
        return ok;
    };
    switch (id) {
    case 6000:
        // The surface type, one int.
        return ints([&](Sink<int>& out) { out.put(type); return true; });
    case 6005: {
        char name[VIS_NAME_SIZE];
        vis_ASurfGetName(s, name);
        return ints([&](Sink<int>& out) { PutName(out, name); return true; });
    }
    case 6003:
        return reals([&](Sink<double>& out) {
            // Three coordinates per point.
            for (int k = 1; k <= npoint; ++k)
                if (double* at = out.take(3))
                    vis_ASurfGetPointdv(s, k, at);
            return true;
        });
    case 6001:
    case 6002:
        // Identifier 6002 gives one type per segment, and 6001 that segment's point ids, their
        // count set by its type.
        return ints([&](Sink<int>& out) {
            for (int k = 1; k <= nseg; ++k) {
                int t = 0, ids[3] = {};
                vis_ASurfGetSegment(s, k, &t, ids);
                if (id == 6002)
                    out.put(t);
                else
                    for (int i = 0; i < SegmentPoints(t); ++i)
                        out.put(ids[i]);
            }
            return true;
        });
    case 6006:
    case 6007:
        // Identifier 6007 gives one type per facet, and 6006 that facet's point ids, their count
        // set by its type.
        return ints([&](Sink<int>& out) {
            for (int k = 1; k <= nfacet; ++k) {
                int t = 0, ids[8] = {};
                vis_ASurfGetFacet(s, k, &t, ids);
                if (id == 6007)
                    out.put(t);
                else
                    for (int i = 0; i < FacetPoints(t); ++i)
                        out.put(ids[i]);
            }
            return true;
        });
    case 6008:
    case 6009:
        return ints([&](Sink<int>& out) {
            for (int k = 1; k <= ntrim; ++k) {
                int n = 0;
                vis_ASurfGetNURBSTrimNum(s, k, &n);
                // An error flagged on the surface after the count query ends the fill before the
                // count is used.
                if (vsy_ObjectError(s))
                    return false;
                if (id == 6009)
                    out.put(n);
                else if (int* at = out.take(n))
                    vis_ASurfGetNURBSTrim(s, k, &n, at);
            }
            return true;
        });
    case 6011:
        return ints([&](Sink<int>& out) {
            // Six numbers per NURBS entry.
            return nurbs([&](int, const int* num, i64, i64) {
                for (int i = 0; i < 6; ++i)
                    out.put(num[i]);
                return true;
            });
        });
    case 6010:
    case 6012:
        return ints([&](Sink<int>& out) {
            return nurbs([&](int k, const int* num, i64 c, i64 n) {
                // Identifier 6010 gives the entry's c ids, and 6012 its num[5] trim words. The
                // counting pass only reserves the space, without reading the entry.
                const i64 count = id == 6010 ? c : num[5];
                if (!out.data) {
                    out.take(count);
                    return true;
                }
                return readNurbs(k, c, n, num[5], [&](const int* ids, const double*) {
                    const int* from = id == 6010 ? ids : ids + c;
                    for (i64 i = 0; i < count; ++i)
                        out.put(from[i]);
                });
            });
        });
    case 6004:
        return reals([&](Sink<double>& out) {
            double abc[9] = {}, v[4] = {};
            // The values depend on the surface type. A type not handled below gives an empty
            // dataset.
            switch (type) {
            case 1: vis_ASurfGetSegmentParam(s, &v[0]); out.put(v[0]); return true;
            case 2:
            // Nine vector components followed by one parameter: 10 doubles.
            case 3:
                if (type == 2)
                    vis_ASurfGetSegmentRuledv(s, abc, abc + 3, abc + 6);
                else
                    vis_ASurfGetSegmentRevdv(s, abc, abc + 3, abc + 6);
                vis_ASurfGetSegmentParam(s, &v[0]);
                for (double x : abc)
                    out.put(x);
                out.put(v[0]);
                return true;
            case 4:
            case 5:
            // Nine vector components, then two values (three for type 5).
            case 7: {
                int count = 2;
                if (type == 4)
                    vis_ASurfGetPlanedv(s, abc, abc + 3, abc + 6, &v[0], &v[1]);
                else if (type == 5) {
                    vis_ASurfGetBoxdv(s, abc, abc + 3, abc + 6, &v[0], &v[1], &v[2]);
                    count = 3;
                } else
                    vis_ASurfGetCylinderdv(s, abc, abc + 3, abc + 6, &v[0], &v[1]);
                for (double x : abc)
                    out.put(x);
                for (int i = 0; i < count; ++i)
                    out.put(v[i]);
                return true;
            }
            case 6:
                // Four values.
                vis_ASurfGetSpheredv(s, v, &v[3]);
                for (double x : v)
                    out.put(x);
                return true;
            case 10:
                // Each NURBS entry contributes c + n doubles, read whole into scratch arrays while
                // filling.
                return nurbs([&](int k, const int* num, i64 c, i64 n) {
                    if (!out.data) {
                        out.take(c + n);
                        return true;
                    }
                    return readNurbs(k, c, n, num[5], [&](const int*, const double* vals) {
                        for (i64 i = 0; i < c + n; ++i)
                            out.put(vals[i]);
                    });
                });
            default: return true;
            }
        });
    default: return 0;
    }
}

// ---------------------------------------------------------------- identifier families

bool In(int id, int first, int last) { return id >= first && id <= last; }

bool ConnectId(int id)
{
    // vdm_DatasetReadModel keeps 1012 and 1013 out of this family, although they are listed here.
    return id == 1012 || id == 1013 || id == 1002 || id == 1003 || id == 1004 || id == 1008 || id == 1020 ||
           id == 1026 || id == 1030 || id == 1036 || id == 1037 || id == 1038 || id == 1041 || id == 1076 ||
           id == 1077 || id == 1080 || id == 1081 || id == 1082 || id == 1083 || id == 1085 || id == 1086 ||
           id == 1088 || id == 1089 || AssocOf(kElemAssoc, id) >= 0 || AssocOf(kNodeAssoc, id) >= 0;
}

bool LoadId(int id)
{
    int part = 0;
    // A non-null load kind is what later makes the lookup in ServeLCase give one.
    return id == 1123 || id == 1124 || vdm_LoadKindById(id, &part) != nullptr;
}

bool ContactId(int id)
{
    return id == 1300 || id == 1301 || id == 1302 || id == 1310 || In(id, 1320, 1325) || In(id, 1330, 1336);
}

} // namespace

int vdm_Serve_Mismatch(const char* name, int id, std::int64_t length, std::int64_t values)
{
    // The values count is reported next to the buffer length, and SYS_ERROR_VALUE is returned for
    // the caller to pass on.
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "Buffer length= %lld does not match the dataset, identifier= %d, values= %lld",
                     static_cast<long long>(length), id, static_cast<long long>(values));
    return SYS_ERROR_VALUE;
}

int vdm_DatasetReadConnect(vis_Connect* connect, int id, int dbl, int* ibuf, float* fbuf, double* dbuf,
                           std::int64_t length)
{
    vis_Connect* c = connect;
    // The counts are read once and shared by every branch. The association tables are tried before
    // the switch.
    const Counts n = CountsOf(c);
    const int elemtype = AssocOf(kElemAssoc, id);
    if (elemtype >= 0)
        return AssocTable(c, id, true, elemtype, n.nelem, n.defelem, ibuf, length);
    const int nodetype = AssocOf(kNodeAssoc, id);
    if (nodetype >= 0)
        return AssocTable(c, id, false, nodetype, n.nnode, n.defnode, ibuf, length);
    int status = 0;
    switch (id) {
    case 1012:
    case 1013:
        // The buffer must take exactly PARAMS ints, all zeroed. Only 1012 then sets its first
        // four.
        if (!Fits(kConnect, id, ibuf, length, PARAMS, &status))
            return status;
        std::memset(ibuf, 0, PARAMS * sizeof(int));
        if (id == 1012) {
            ibuf[0] = n.nnode;
            ibuf[1] = n.nelem;
            ibuf[2] = 3;
            ibuf[3] = 6;
        }
        return 0;
    case 1002: {
        // Start positions are 1-based and cumulative. For example, node counts of 4, 8 and 4 give
        // starts 1, 5 and 13. An undefined element adds nothing.
        i64 start = 1;
        bool over = false;
        status = ElemInts(id, n, 1, ibuf, length, [&](int e, bool defined, int* out) {
            int count = 0;
            if (defined)
                vis_ConnectNumElemNode(c, e, &count);
            over = over || start > INT32_MAX;
            *out = static_cast<int>(start);
            start += count;
        });
        // The overflow is checked only after the whole fill, and only when the length fitted.
        if (status == 0 && over) {
            vsy_ErrorReportf(kConnect, SYS_ERROR_OVERFLOW, "Element start beyond the int range, identifier= %d", id);
            return SYS_ERROR_OVERFLOW;
        }
        return status;
    }
    case 1003:
    case 1036:
        return ElemInts(id, n, 1, ibuf, length, [&](int e, bool defined, int* out) {
            *out = 0;
            if (defined)
                vis_ConnectNumElemNode(c, e, out);
        });
    case 1004: {
        // The buffer must hold the whole element-node array, and the array call is made only when
        // it has entries.
        i64 total = 0;
        vis_ConnectLngElemNode(c, &total);
        if (!Fits(kConnect, id, ibuf, length, total, &status))
            return status;
        if (total > 0)
            vis_ConnectElemNodeArray(c, ibuf);
        return 0;
    }
    case 1030:
    case 1037:
    case 1038:
        // Identifier 1037 gives one shape per element, 1038 three numbers per element, and 1030
        // one packed int. Packing keeps 12 bits of the first number and 8 of each other. For
        // example, shape 2 with {2, 0, 0} gives 0x20020000. Undefined elements have shape −1.
        return ElemInts(id, n, id == 1038 ? 3 : 1, ibuf, length, [&](int e, bool defined, int* out) {
            int shape = -1, mijk[3] = {0, 0, 0};
            if (defined)
                vis_ConnectTopology(c, e, &shape, &mijk[0], &mijk[1], &mijk[2]);
            if (id == 1037)
                *out = shape;
            else if (id == 1038)
                std::memcpy(out, mijk, sizeof mijk);
            else // bit fields; a negative shape fills the top four bits
                *out = static_cast<int>((static_cast<unsigned>(shape) << 28) |
                                        ((static_cast<unsigned>(mijk[0]) & 0xFFFu) << 16) |
                                        ((static_cast<unsigned>(mijk[1]) & 0xFFu) << 8) |
                                        (static_cast<unsigned>(mijk[2]) & 0xFFu));
        });
    case 1041:
        return ElemInts(id, n, 1, ibuf, length, [&](int e, bool defined, int* out) {
            *out = 0;
            if (defined)
                vis_ConnectNumEIP(c, e, out);
        });
    case 1008:
        // Two ints per element, from associations 31 and 32, both 0 for undefined elements.
        return ElemInts(id, n, 2, ibuf, length, [&](int e, bool defined, int* out) {
            out[0] = out[1] = 0;
            if (defined) {
                vis_ConnectElemAssoc(c, 31, 1, &e, &out[0]);
                vis_ConnectElemAssoc(c, 32, 1, &e, &out[1]);
            }
        });
    // Edge association 34 gives edge triples, and face association 35 face triples.
    case 1076: return EntityTriples(c, id, 34, 2, n, ibuf, length);
    case 1077: return EntityTriples(c, id, 35, 3, n, ibuf, length);
    case 1085: return StoredVectors(c, id, 3, false, n, ibuf, dbuf, length);
    case 1086: return StoredVectors(c, id, 3, true, n, ibuf, dbuf, length);
    case 1082: return StoredVectors(c, id, 2, false, n, ibuf, dbuf, length);
    case 1083: return StoredVectors(c, id, 2, true, n, ibuf, dbuf, length);
    case 1020: return dbl ? Coordinates(c, n, dbuf, length) : Coordinates(c, n, fbuf, length);
    case 1080:
    case 1081: {
        int parts = 0;
        vis_ConnectNumPart(c, &parts);
        // Identifier 1080 gives part ids, and 1081 part names.
        return Serve(kConnect, id, ibuf, length, [&](Sink<int>& out) {
            for (int k = 1; k <= parts; ++k) {
                int partid = 0;
                char name[VIS_NAME_SIZE] = {};
                vis_ConnectPartIdName(c, k, &partid, name);
                if (id == 1080)
                    out.put(partid);
                else
                    PutName(out, name);
            }
            return true;
        });
    }
    case 1088:
    case 1089: {
        int parts = 0;
        vis_ConnectNumPartIJK(c, &parts);
        // Identifier 1088 gives part ids, and 1089 three ijk numbers per part.
        return Serve(kConnect, id, ibuf, length, [&](Sink<int>& out) {
            for (int k = 1; k <= parts; ++k) {
                int partid = 0, ijk[3] = {};
                vis_ConnectPartIdIJK(c, k, &partid, ijk);
                if (id == 1088)
                    out.put(partid);
                else
                    for (int v : ijk)
                        out.put(v);
            }
            return true;
        });
    }
    // Answers success without touching the buffer.
    case 1026: return 0;
    default:
        // An identifier of none of the branches is an error.
        vsy_ErrorReportf(kConnect, SYS_ERROR_VALUE, "identifier= %d", id);
        return SYS_ERROR_VALUE;
    }
}

int vdm_DatasetReadModel(vis_Connect* connect, vsy_HashTable* csys, vsy_HashTable* nodesets, vsy_HashTable* elemsets,
                         vsy_HashTable* entsets, vsy_HashTable* mprop, vsy_HashTable* eprop, vsy_HashTable* tcurve,
                         vsy_HashTable* rcase, vsy_HashTable* icase, vsy_HashTable* lcase, vsy_HashTable* mcase,
                         vsy_HashTable* asurf, vsy_HashTable* cpair, vsy_List* sprop, vis_GProp* gprop,
                         vis_Units* units, int id, int m, int dbl, void* buffer, std::int64_t length, int* served)
{
    *served = 0;
    // A request that reaches no branch keeps −1 and returns 0 with *served 0, so the caller can
    // answer it elsewhere.
    int status = -1; // -1: not of a family whose object is given
    if (connect && ConnectId(id) && id != 1012 && id != 1013)
        status = vdm_DatasetReadConnect(connect, id, dbl, static_cast<int*>(buffer), static_cast<float*>(buffer),
                                        static_cast<double*>(buffer), length);
    else if (units && (id == 1103 || id == 1104))
        status = Units(units, id, buffer, length);
    else if (gprop && (id == 1280 || In(id, 1283, 1285)))
        status = GlobalProperty(gprop, id, buffer, length);
    else if (csys && In(id, 1100, 1102))
        status = CoordSystems(csys, id, dbl, buffer, length);
    else if (id == 1019 && elemsets)
        status = Sets(elemsets, id, m, buffer, length);
    else if (id == 1021 && nodesets)
        status = Sets(nodesets, id, m, buffer, length);
    else if (id == 1024 && entsets)
        status = Sets(entsets, id, m, buffer, length);
    else if ((mprop && (In(id, 1130, 1133) || id == 1135 || id == 1136)) || (eprop && In(id, 1150, 1156)) ||
             (sprop && In(id, 1160, 1165)))
        status = vdm_Serve_Properties(mprop, eprop, sprop, id, buffer, length);
    else if (tcurve && In(id, 1180, 1183))
        status = vdm_Serve_Curves(tcurve, id, buffer, length);
    else if (asurf && In(id, 6000, 6012)) {
        // When the table does not hold number m, Numbered has already reported it and set status
        // to SYS_ERROR_VALUE.
        if (void* s = Numbered(asurf, id, m, &status))
            status = SurfaceData(static_cast<vis_ASurf*>(s), id, buffer, length);
    } else if (rcase && In(id, 1110, 1121)) {
        if (void* c = Numbered(rcase, id, m, &status))
            status = vdm_Serve_RCase(static_cast<vis_RCase*>(c), id, buffer, length);
    } else if (mcase && In(id, 1170, 1176)) {
        if (void* c = Numbered(mcase, id, m, &status))
            status = vdm_Serve_MCase(static_cast<vis_MCase*>(c), id, buffer, length);
    } else if (icase && In(id, 1190, 1195)) {
        if (void* c = Numbered(icase, id, m, &status))
            status = vdm_Serve_ICase(static_cast<vis_ICase*>(c), id, buffer, length);
    } else if (lcase && LoadId(id)) {
        if (void* c = Numbered(lcase, id, m, &status))
            status = vdm_Serve_LCase(static_cast<vis_LCase*>(c), id, buffer, length);
    } else if (cpair && ContactId(id)) {
        if (void* c = Numbered(cpair, id, m, &status))
            status = vdm_Serve_CPair(static_cast<vis_CPair*>(c), id, buffer, length);
    }
    // Only a successful serve marks the request as served.
    if (status == 0)
        *served = 1;
    return status < 0 ? 0 : status;
}

int vdm_DatasetReadElemDat(vsy_HashTable* hash, int key, int dbl, float* fbuf, double* dbuf, std::int64_t length)
{
    static const char* const kName = "vdm_DatasetReadElemDat";
    void* value = nullptr;
    // Without the hash table, or without an entry for the key, 0 is returned and nothing is
    // written.
    if (hash)
        vsy_HashTableLookup(hash, key, &value);
    if (!value)
        return 0;
    auto* elemdat = static_cast<vis_ElemDat*>(value);
    // Complex mode 5 gives two values per stored value.
    const int parts = elemdat->complexmode == 5 ? 2 : 1;
    auto fill = [&](auto& out) {
        for (int e = 1; e <= elemdat->nument; ++e) {
            const i64 n = static_cast<i64>(vis_ElemDat_Length(elemdat, e, 1)) * parts;
            auto* at = out.take(n);
            // Entities with no data only reserve their (zero) space.
            if (!at || n == 0)
                continue;
            if constexpr (sizeof(*at) == sizeof(double))
                vis_ElemDatDatadv(elemdat, e, 1, at);
            else
                vis_ElemDatData(elemdat, e, 1, at);
        }
        return true;
    };
    if (dbl)
        return Serve(kName, key, dbuf, length, [&](Sink<double>& out) { return fill(out); });
    return Serve(kName, key, fbuf, length, [&](Sink<float>& out) { return fill(out); });
}

namespace {

// The named object of a dictionary, reported when absent.
void* Named(vsy_Dictionary* dict, const char* name, const char* caller)
{
    // An absent dictionary or name is reported like a missing object.
    void* value = nullptr;
    if (dict && name)
        vsy_DictionaryLookup(dict, name, &value);
    if (!value)
        vsy_ErrorReportf(caller, SYS_ERROR_VALUE, "No object, name= %s", name ? name : "");
    return value;
}

// Entries 1 .. n, or the selected ones, each giving `size` values through `put`.
template <typename Size, typename Put>
int Entries(const char* caller, int n, int s, const int* selected, int* buffer, int* offsets, i64 length, Size size,
            Put put)
{
    // A negative count, or a selection without its array, is refused before any value is read.
    if (n < 0 || s < 0 || (s > 0 && !selected)) {
        vsy_ErrorReportf(caller, SYS_ERROR_VALUE, "n= %d, s= %d", n, s);
        return SYS_ERROR_VALUE;
    }
    const int count = s > 0 ? s : n;
    i64 total = 0;
    for (int k = 0; k < count; ++k) {
        const int entry = s > 0 ? selected[k] : k + 1;
        if (entry < 1 || entry > n) {
            vsy_ErrorReportf(caller, SYS_ERROR_VALUE, "Selected entry= %d outside 1 .. %d", entry, n);
            return SYS_ERROR_VALUE;
        }
        // Every entry is sized first, so a selection outside 1 to n fails before anything is
        // written.
        total += size(entry);
    }
    // The offsets are ints, so a selection whose total exceeds the int range is refused.
    if (total > INT32_MAX && s > 0) {
        vsy_ErrorReportf(caller, SYS_ERROR_OVERFLOW, "values= %lld", static_cast<long long>(total));
        return SYS_ERROR_OVERFLOW;
    }
    // The length must equal the total exactly. The mismatch is reported with identifier 0.
    if (length != total || (total > 0 && !buffer) || (s > 0 && !offsets))
        return vdm_Serve_Mismatch(caller, 0, length, total);
    i64 at = 0;
    for (int k = 0; k < count; ++k) {
        const int entry = s > 0 ? selected[k] : k + 1;
        if (s > 0)
            offsets[k] = static_cast<int>(at);
        at += put(entry, buffer + at);
    }
    // The offsets array takes s + 1 entries. For example, entry sizes 3 and 2 with selection {2,
    // 1} give offsets 0, 2 and 5.
    if (s > 0)
        offsets[s] = static_cast<int>(at);
    return 0;
}

} // namespace

int vdm_DatasetReadIdTran(vsy_Dictionary* dict, const char* name, int n, int s, const int* selected, int* buffer,
                          int* offsets, std::int64_t length)
{
    static const char* const kName = "vdm_DatasetReadIdTran";
    auto* idtran = static_cast<vis_IdTran*>(Named(dict, name, kName));
    if (!idtran)
        return SYS_ERROR_VALUE;
    // One translated id per entry.
    return Entries(
        kName, n, s, selected, buffer, offsets, length, [](int) { return 1; },
        [&](int entry, int* out) {
            vis_IdTranGetId(idtran, entry, out);
            return 1;
        });
}

int vdm_DatasetReadCVect(vsy_Dictionary* dict, const char* name, int n, int s, const int* selected, int* buffer,
                         int* offsets, std::int64_t length)
{
    static const char* const kName = "vdm_DatasetReadCVect";
    auto* rows = static_cast<vsy_CVect*>(Named(dict, name, kName));
    if (!rows)
        return SYS_ERROR_VALUE;
    // Each row gives as many ints as vsy_CVectNum counts for it. The same count is what
    // vsy_CVectGet writes.
    return Entries(
        kName, n, s, selected, buffer, offsets, length,
        [&](int row) {
            int count = 0;
            vsy_CVectNum(rows, row, &count);
            return count;
        },
        [&](int row, int* out) {
            int count = 0;
            vsy_CVectGet(rows, row, &count, out);
            return count;
        });
}

int vdm_DatasetReadElemDatv(vsy_Dictionary* dict, vdm_Dataset* dataset, int* buffer, std::int64_t length)
{
    static const char* const kName = "vdm_DatasetReadElemDatv";
    char name[VDM_DATASET_NAME] = {};
    vdm_DatasetGetName(dataset, name);
    // The text between "ID.[" and the last ']'.
    const char* open = std::strchr(name, '[');
    const char* close = std::strrchr(name, ']');
    char key[VDM_DATASET_NAME] = {};
    if (open && close && close > open)
        std::memcpy(key, open + 1, static_cast<std::size_t>(close - open - 1));
    auto* idtran = static_cast<vis_IdTran*>(Named(dict, key, kName));
    if (!idtran)
        return SYS_ERROR_VALUE;
    int n = 0;
    vis_IdTranCount(idtran, 0, &n);
    // The whole translation is read, with no selection and no offsets.
    return vdm_DatasetReadIdTran(dict, key, n, 0, nullptr, buffer, nullptr, length);
}
