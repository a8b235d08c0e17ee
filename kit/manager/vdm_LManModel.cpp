// Loading a model: the connectivity with its associations, parts, normals and tangents,
// then units, coordinate systems, element data and sets, each from the standard model
// datasets of the attached library.
//
// Every dataset is read whole into a buffer of its own length; every position that
// advances by counts taken from the data (element node counts, rows, entity counts) is
// checked against that length before the values there are used, so an inconsistent
// library fails with SYS_ERROR_FORMAT instead of reading past a buffer.
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"

namespace {

// Name under which every failure of the model loader is reported; it is also the name handed to
// vdm_LManLoadConnect when the model builds its own connectivity.
const char* const kName = "vdm_LManLoadModel";

using Data = vdm_LManHeld;
using Ints = vdm_LManInts;
using Ctx = vdm_LManCtx;

// "%s:%d" for k >= 1, the name itself for k = 0.
void Numbered(char* out, const char* name, int k)
{
    // Builds the names of a numbered series: with "X.N", k 0 gives "X.N" and k 2 gives "X.N:2",
    // written into a buffer of VDM_DATASET_NAME bytes.
    if (k == 0)
        vsy_StringFormat(out, VDM_DATASET_NAME, "%s", name);
    else
        vsy_StringFormat(out, VDM_DATASET_NAME, "%s:%d", name, k);
}

// Inserts an object the table will own under the key; an object already held under the
// key (a repeated id in the data) is ended first so that nothing is lost track of.
template <typename T>
void InsertOwned(vsy_HashTable* table, int key, T* object, void (*end)(T*))
{
    // Looks up the current holder of the key. The pointer comparison keeps an object inserted
    // twice under one key from being ended while the table still holds it; the insert then puts
    // the new object under the key.
    void* old = nullptr;
    vsy_HashTableLookup(table, key, &old);
    if (old && old != object)
        end(static_cast<T*>(old));
    vsy_HashTableInsert(table, key, object);
}

// End function handed to InsertOwned for sets: vis_IdTranEndUProp runs on the set before
// vis_IdTranEnd, matching the user property LoadSetAttributes may attach.
void EndSet(vis_IdTran* set)
{
    vis_IdTranEndUProp(set);
    vis_IdTranEnd(set);
}

// A connectivity failure met while building from the data: the data do not describe a
// valid mesh.
bool ConnectOk(const Ctx& ctx, vis_Connect* c, const Data& ds)
{
    // The connectivity keeps its own error code. Any code other than memory is taken as data that
    // do not form a valid mesh and reported as a format failure of the dataset passed in, so
    // callers pass the dataset whose values were just applied.
    const int code = vis_ConnectError(c);
    if (code == SYS_ERROR_NONE)
        return true;
    if (code == SYS_ERROR_MEMORY)
        return ctx.fail(SYS_ERROR_MEMORY, "vis_Connect");
    vdm_LMan_FormatFail(ctx.ierr, &ds, ctx.name);
    return false;
}

// ------------------------------------------------------------------ associations

// Node (nodes true) or element association arrays "name", "name:1", ...: k = 0 (and every
// k of class and user ids) replaces the whole array, later k add the non-zero values.
bool LoadAssoc(const Ctx& ctx, vis_Connect* c, bool nodes, const char* name, int type, int count)
{
    // No upper bound: the series ends at the first k whose dataset is absent, so "name:2" is never
    // read when "name:1" is missing.
    for (int k = 0;; ++k) {
        char dsname[VDM_DATASET_NAME];
        Numbered(dsname, name, k);
        Data ds;
        const int found = ctx.read(dsname, VDM_LMAN_INTS, "ptr_int", &ds);
        if (found == 0)
            return true;
        // Each array must hold one value per node or element (count); a shorter one fails here
        // before v is indexed.
        if (found < 0 || !ctx.span(ds, 0, count))
            return false;
        const int* v = ds.ints();
        // k 0 sets the whole array. For class and user id types every numbered dataset replaces it
        // again, so the last one present wins; other types only add entries where the value is
        // non-zero, entity j being 1-based while v is 0-based.
        if (k == 0 || type == VIS_ASSOC_CLASS || type == VIS_ASSOC_USERID) {
            if (nodes)
                vis_ConnectSetNodeAssocArray(c, type, count, v);
            else
                vis_ConnectSetElemAssocArray(c, type, count, v);
        } else {
            for (int j = 1; j <= count; ++j)
                if (v[j - 1] != 0) {
                    if (nodes)
                        vis_ConnectAddNodeAssoc(c, type, j, v[j - 1]);
                    else
                        vis_ConnectAddElemAssoc(c, type, j, v[j - 1]);
                }
        }
        if (!ConnectOk(ctx, c, ds))
            return false;
    }
}

// Element edge (enttype 2) or face (3) associations: (element, number, value) triples.
bool LoadElemEntAssoc(const Ctx& ctx, vis_Connect* c, const char* name, int enttype, int type, int nelem)
{
    // Names shorter than two characters have no base and read nothing. Otherwise the last two
    // characters are replaced: a name "ABC.E" gives "ABC.ELEM.EDGE.T" for enttype 2 and
    // "ABC.ELEM.FACE.T" for 3, then numbered as in LoadAssoc.
    const std::size_t len = std::strlen(name);
    if (len < 2)
        return true;
    char base[VDM_DATASET_NAME];
    vsy_StringFormat(base, VDM_DATASET_NAME, "%.*s%s", static_cast<int>(len - 2), name,
                     enttype == 2 ? ".ELEM.EDGE.T" : ".ELEM.FACE.T");
    for (int k = 0;; ++k) {
        char dsname[VDM_DATASET_NAME];
        Numbered(dsname, base, k);
        Data ds;
        const int found = ctx.read(dsname, VDM_LMAN_INTS, "ptr_int", &ds);
        if (found == 0)
            return true;
        // columns counts the triples, so the dataset must hold 3 ints per column; 5 columns need
        // 15 values.
        if (found < 0 || !ctx.span(ds, 0, 3 * static_cast<std::int64_t>(ds.columns)))
            return false;
        const int* v = ds.ints();
        for (int i = 0; i < ds.columns; ++i) {
            const int e = v[3 * i], no = v[3 * i + 1], value = v[3 * i + 2];
            // An element outside 1..nelem is reported as a format failure of this dataset: a span
            // starting at position -1 lies outside it, so vdm_LMan_Span sets the flag, reports and
            // gives false.
            if (e < 1 || e > nelem)
                return ctx.span(ds, -1, 0);
            // As in LoadAssoc, the unnumbered dataset sets values and the numbered ones add to
            // them.
            if (k == 0)
                vis_ConnectSetElemEntAssoc(c, type, enttype, e, no, value);
            else
                vis_ConnectAddElemEntAssoc(c, type, enttype, e, no, value);
        }
        if (!ConnectOk(ctx, c, ds))
            return false;
    }
}

// Stored face normals (enttype 3) or edge tangents (2): pairs of (element, number) and
// three doubles per node of each face or edge, one after the other.
bool LoadNormals(const Ctx& ctx, vis_Connect* c, int enttype, int nelem)
{
    // Both the values and the index dataset must exist; if either is missing there are no stored
    // normals or tangents, and that is not a failure.
    const char* values = enttype == 3 ? "ELEM.NORM.FACE.EFN" : "ELEM.TANG.EDGE.EEN";
    const char* index = enttype == 3 ? "INDX.ELEM.NORM.FACE.T" : "INDX.ELEM.TANG.EDGE.T";
    if (vdm_LMan_Find(ctx.lib, values) < 0 || vdm_LMan_Find(ctx.lib, index) < 0)
        return true;
    Data vs, ix;
    // The values are accepted only in double precision (mask 1 << 4 alone), since they are passed
    // on as doubles.
    if (ctx.read(values, 1 << 4, "ptr_x", &vs) < 0 || ctx.read(index, VDM_LMAN_INTS, "ptr_int", &ix) < 0)
        return false;
    if (!ctx.span(ix, 0, 2 * static_cast<std::int64_t>(ix.columns)))
        return false;
    std::int64_t position = 0;
    for (int i = 0; i < ix.columns; ++i) {
        const int e = ix.ints()[2 * i], no = ix.ints()[2 * i + 1];
        // count stays 0 for an element outside 1..nelem, so the number check below rejects such an
        // element as well.
        int count = 0;
        if (e >= 1 && e <= nelem)
            vis_ConnectElemNum(c, enttype, e, &count);
        if (no < 1 || no > count)
            return ctx.span(ix, -1, 0);
        int shape = 0, maxi = 0, maxj = 0, n = 0;
        vis_ConnectElemTopo(c, enttype, e, no, &shape, &maxi, &maxj);
        // The node count of the face or edge sets how many triples follow. A face of 4 nodes takes
        // 12 doubles from position, and position then moves on by 12 for the next pair.
        vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
        if (!ctx.span(vs, position, 3 * static_cast<std::int64_t>(n)))
            return false;
        if (enttype == 3)
            vis_ConnectSetElemNormdv(c, e, no, vs.doubles() + position);
        else
            vis_ConnectSetElemTangdv(c, e, no, vs.doubles() + position);
        position += 3 * static_cast<std::int64_t>(n);
    }
    // vs is the dataset named in the report when the connectivity refuses the values.
    return ConnectOk(ctx, c, vs);
}

// ------------------------------------------------------------------ connectivity steps

// Topologies from "ELEM.SHAP.E" with "ELEM.MIJK.E", else from the packed "ELEM.TOPO.E".
bool LoadTopology(const Ctx& ctx, vis_Connect* c, int nelem)
{
    // The explicit pair is used only when both datasets exist. Otherwise the packed dataset is
    // required, and its absence is an operation failure.
    if (vdm_LMan_Find(ctx.lib, "ELEM.MIJK.E") >= 0 && vdm_LMan_Find(ctx.lib, "ELEM.SHAP.E") >= 0) {
        Data shap, mijk;
        if (ctx.read("ELEM.SHAP.E", VDM_LMAN_INTS, "ptr_numel", &shap) < 0 ||
            ctx.read("ELEM.MIJK.E", VDM_LMAN_INTS, "ptr_mijk", &mijk) < 0)
            return false;
        if (!ctx.span(shap, 0, nelem) || !ctx.span(mijk, 0, 3 * static_cast<std::int64_t>(nelem)))
            return false;
        const int* s = shap.ints();
        const int* m = mijk.ints();
        // Three ints per element in ELEM.MIJK.E, with m stepping by 3; the shape for element e
        // comes from ELEM.SHAP.E at e - 1.
        for (int e = 1; e <= nelem; ++e, m += 3)
            vis_ConnectSetTopology(c, e, s[e - 1], m[0], m[1], m[2]);
        return ConnectOk(ctx, c, shap);
    }
    Data topo;
    const int found = ctx.read("ELEM.TOPO.E", VDM_LMAN_INTS, "ptr_numel", &topo);
    if (found == 0)
        return ctx.fail(SYS_ERROR_OPERATION, "Dataset not found= ELEM.TOPO.E");
    if (found < 0 || !ctx.span(topo, 0, nelem))
        return false;
    for (int e = 1; e <= nelem; ++e) {
        // Packed word: bits 28..31 hold the shape, 16..27 the first size, 8..15 the second and
        // 0..7 the third. For example 0x20030201 gives shape 2 and sizes 3, 2, 1.
        const unsigned v = static_cast<unsigned>(topo.ints()[e - 1]);
        // The shape is a signed 4-bit field: 0xF is the blank shape -1.
        const int shape4 = static_cast<int>(v >> 28);
        const int shape = shape4 >= 8 ? shape4 - 16 : shape4;
        vis_ConnectSetTopology(c, e, shape, static_cast<int>((v >> 16) & 0xFFF), static_cast<int>((v >> 8) & 0xFF),
                               static_cast<int>(v & 0xFF));
    }
    return ConnectOk(ctx, c, topo);
}

bool LoadElemNodes(const Ctx& ctx, vis_Connect* c, int nelem, int reorder)
{
    // total is the element node length the connectivity derives from the topologies just set, so
    // LoadTopology must run first; ELEM.NODE.EL must hold at least that many ints.
    std::int64_t total = 0;
    vis_ConnectLngElemNode(c, &total);
    Data conn;
    const int found = ctx.read("ELEM.NODE.EL", VDM_LMAN_INTS, "ptr_conn", &conn);
    if (found == 0)
        return ctx.fail(SYS_ERROR_OPERATION, "Dataset not found= ELEM.NODE.EL");
    if (found < 0 || !ctx.span(conn, 0, total))
        return false;
    int maxnode = 0;
    vis_ConnectMaxElemNode(c, &maxnode);
    Ints local;
    // local is scratch space for one reordered element, sized to the largest node count of any
    // element. It is allocated only when reordering is asked for.
    if (reorder && !local.alloc(maxnode))
        return ctx.fail(SYS_ERROR_MEMORY, "ptr_conn");
    std::int64_t position = 0;
    for (int e = 1; e <= nelem; ++e) {
        int n = 0;
        vis_ConnectNumElemNode(c, e, &n);
        // Elements with no nodes take no values and leave the running position unchanged.
        if (n <= 0)
            continue;
        // Each element's slice of n ints from the running position is checked before use. Elements
        // of 8 and 4 nodes read positions 0..7 and then 8..11.
        if (!ctx.span(conn, position, n))
            return false;
        const int* nodes = conn.ints() + position;
        if (reorder) {
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, serendipity = 0;
            vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
            // Only the serendipity quadratic form has the node count the permutation uses.
            if (maxi == 3 && shape > 1)
                vis_ShapeNumNode(shape, 3, 0, 0, &serendipity);
            // Any other count, including 0 when the element is not of the quadratic form tested
            // above, leaves the nodes in dataset order.
            if (serendipity == n) {
                vdm_ElemNodeReorder(shape, nodes, local.p);
                nodes = local.p;
            }
        }
        vis_ConnectSetElemNode(c, e, nodes);
        position += n;
    }
    return ConnectOk(ctx, c, conn);
}

// Integration point counts and the element type names (associations 31 and 32).
bool LoadElemExtras(const Ctx& ctx, vis_Connect* c, int nelem)
{
    Data ds;
    int found = ctx.read("ELEM.EIPS.E", VDM_LMAN_INTS, "ptr_numel", &ds);
    // Integration point counts are optional: an absent dataset is fine, but a present one must
    // cover nelem values.
    if (found < 0 || (found > 0 && !ctx.span(ds, 0, nelem)))
        return false;
    if (found > 0)
        for (int e = 1; e <= nelem; ++e)
            vis_ConnectSetNumEIP(c, e, ds.ints()[e - 1]);
    found = ctx.read("ELEM.TYPE.HOL.E", VDM_LMAN_TEXT, "ptr_numel", &ds);
    // Two words per element. Part 0 of every element goes to association 31 and part 1 to 32,
    // gathered through the scratch array words; element index 3 takes words 6 and 7.
    if (found < 0 || (found > 0 && !ctx.span(ds, 0, 2 * static_cast<std::int64_t>(nelem))))
        return false;
    if (found > 0) {
        Ints words;
        if (!words.alloc(nelem))
            return ctx.fail(SYS_ERROR_MEMORY, "ptr_numel");
        for (int part = 0; part < 2; ++part) {
            for (int e = 0; e < nelem; ++e)
                words.p[e] = ds.ints()[2 * e + part];
            vis_ConnectSetElemAssocArray(c, 31 + part, nelem, words.p);
        }
    }
    return ConnectOk(ctx, c, ds);
}

bool LoadCoords(const Ctx& ctx, vis_Connect* c, int nnode, int precision)
{
    Data x;
    const int found = ctx.read("X.N", VDM_LMAN_REALS, "ptr_x", &x);
    if (found == 0)
        return ctx.fail(SYS_ERROR_OPERATION, "Dataset not found= X.N");
    if (found < 0 || !ctx.span(x, 0, 3 * static_cast<std::int64_t>(nnode)))
        return false;
    // An array is handed over whole only when the dataset's type matches the connectivity
    // precision (2 single, 4 double). Otherwise each node's three values are set one by one
    // through the call for the dataset's own type.
    if (x.datatype == SYS_FLOAT && precision == 2) {
        vis_ConnectSetCoordsArray(c, nnode, x.floats());
    } else if (x.datatype == SYS_DOUBLE && precision == 4) {
        vis_ConnectSetCoordsArraydv(c, nnode, x.doubles());
    } else if (x.datatype == SYS_FLOAT) {
        for (int i = 1; i <= nnode; ++i)
            vis_ConnectSetCoords(c, i, x.floats() + 3 * static_cast<std::int64_t>(i - 1));
    } else {
        for (int i = 1; i <= nnode; ++i)
            vis_ConnectSetCoordsdv(c, i, x.doubles() + 3 * static_cast<std::int64_t>(i - 1));
    }
    return ConnectOk(ctx, c, x);
}

bool LoadParts(const Ctx& ctx, vis_Connect* c)
{
    // Part names: ids.columns gives the part count, and each part takes 20 ints (80 characters) of
    // PARTNAME.T. Each name is copied and terminated after 80 characters.
    if (vdm_LMan_Find(ctx.lib, "PARTNAME.ID.T") >= 0 && vdm_LMan_Find(ctx.lib, "PARTNAME.T") >= 0) {
        Data ids, names;
        if (ctx.read("PARTNAME.ID.T", VDM_LMAN_INTS, "ptr_int", &ids) < 0 ||
            ctx.read("PARTNAME.T", VDM_LMAN_TEXT, "ptr_int", &names) < 0)
            return false;
        const int n = ids.columns;
        if (!ctx.span(ids, 0, n) || !ctx.span(names, 0, 20 * static_cast<std::int64_t>(n)))
            return false;
        for (int i = 0; i < n; ++i) {
            char name[VIS_NAME_SIZE];
            std::memcpy(name, names.ints() + 20 * static_cast<std::int64_t>(i), 80);
            name[80] = '\0';
            vis_ConnectSetPartName(c, ids.ints()[i], name);
        }
        if (!ConnectOk(ctx, c, names))
            return false;
    }
    // Part sizes: three ints of PARTIJK.T per part id, in the same order as the ids.
    if (vdm_LMan_Find(ctx.lib, "PARTIJK.ID.T") >= 0 && vdm_LMan_Find(ctx.lib, "PARTIJK.T") >= 0) {
        Data ids, ijk;
        if (ctx.read("PARTIJK.ID.T", VDM_LMAN_INTS, "ptr_int", &ids) < 0 ||
            ctx.read("PARTIJK.T", VDM_LMAN_INTS, "ptr_int", &ijk) < 0)
            return false;
        const int n = ids.columns;
        if (!ctx.span(ids, 0, n) || !ctx.span(ijk, 0, 3 * static_cast<std::int64_t>(n)))
            return false;
        for (int i = 0; i < n; ++i)
            vis_ConnectSetPartIJK(c, ids.ints()[i], ijk.ints() + 3 * i);
        if (!ConnectOk(ctx, c, ijk))
            return false;
    }
    return true;
}

bool BuildConnect(const Ctx& ctx, vis_Connect* c, int nnode, int nelem, int precision, int reorder)
{
    // Order matters. Topologies fix the node counts and the total length the element nodes need;
    // element associations follow, and normals and tangents use the element topologies of faces
    // and edges. Coordinates and node associations come after that. The first failure stops the
    // chain.
    if (!LoadTopology(ctx, c, nelem) || !LoadElemNodes(ctx, c, nelem, reorder) || !LoadElemExtras(ctx, c, nelem))
        return false;
    // Every association type that has an element dataset name is loaded as its series; a null name
    // skips the type.
    for (int a = 0; a < VDM_ASSOC_MAX; ++a)
        if (const char* name = vdm_AssocElemName(a))
            if (!LoadAssoc(ctx, c, false, name, a, nelem))
                return false;
    for (int a = 0; a < VDM_ASSOC_MAX; ++a)
        if (const char* name = vdm_AssocElemName(a))
            if (!LoadElemEntAssoc(ctx, c, name, 2, a, nelem) || !LoadElemEntAssoc(ctx, c, name, 3, a, nelem))
                return false;
    // Faces first (enttype 3), then edges (2).
    if (!LoadNormals(ctx, c, 3, nelem) || !LoadNormals(ctx, c, 2, nelem))
        return false;
    if (!LoadCoords(ctx, c, nnode, precision))
        return false;
    for (int a = 0; a < VDM_ASSOC_MAX; ++a)
        if (const char* name = vdm_AssocNodeName(a))
            if (!LoadAssoc(ctx, c, true, name, a, nnode))
                return false;
    return LoadParts(ctx, c);
}

// ------------------------------------------------------------------ model steps

bool LoadUnits(const Ctx& ctx, vis_Model* model)
{
    // Units need both datasets; if either is missing the model gets no units object.
    if (vdm_LMan_Find(ctx.lib, "UNITS.TYPE.T") < 0 || vdm_LMan_Find(ctx.lib, "UNITS.T") < 0)
        return true;
    Data types, factors;
    if (ctx.read("UNITS.TYPE.T", VDM_LMAN_INTS, "ptr_int", &types) < 0 ||
        ctx.read("UNITS.T", 1 << SYS_DOUBLE, "ptr_int", &factors) < 0)
        return false;
    // 12 ints form six (base, conversion) pairs, and 7 doubles give one factor for each kind from
    // 1 to 7.
    if (!ctx.span(types, 0, 12) || !ctx.span(factors, 0, 7))
        return false;
    vis_Units* units = vis_UnitsBegin();
    if (!units)
        return ctx.fail(SYS_ERROR_MEMORY, "vis_Units");
    // The pairs go to kinds 1, 2, 3, 4, 6 and 7 in order, so kind 5 gets a factor but no base or
    // conversion; pair i 4 is types[8], types[9] for kind 6.
    static const int kinds[6] = {1, 2, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i) {
        vis_UnitsSetBase(units, kinds[i], types.ints()[2 * i]);
        vis_UnitsSetConv(units, kinds[i], types.ints()[2 * i + 1]);
    }
    for (int kind = 1; kind <= 7; ++kind)
        vis_UnitsSetFactor(units, kind, factors.doubles()[kind - 1]);
    vis_ModelSetObject(model, VIS_OBJ_UNITS, units);
    return true;
}

vis_ElemDat* NewElemDat(const Ctx& ctx, vis_GridFun* gridfun, int precision, int nelem, int child, int datatype)
{
    vis_ElemDat* ed = vis_ElemDatBegin();
    if (!ed) {
        ctx.fail(SYS_ERROR_MEMORY, "vis_ElemDat");
        return nullptr;
    }
    // The data are defined over nelem elements. Callers pass child 1 for element-node values
    // (LoadElemDat, per-node systems) and 0 for one value set per element.
    vis_ElemDatPre(ed, precision);
    vis_ElemDatDef(ed, nelem, 4, child, datatype);
    vis_ElemDatSetObject(ed, VIS_OBJ_GRIDFUN, gridfun);
    return ed;
}

// The values of one element entry at the position, in the dataset's precision; the
// entry's own length is checked against the dataset first.
bool SetEntry(const Ctx& ctx, vis_ElemDat* ed, const Data& ds, int e, std::int64_t position)
{
    // The length of element e's entry comes from the element data's own definition, so the dataset
    // slice is checked against that length, not against rows.
    const int length = vis_ElemDat_Length(ed, e, 1);
    if (!ctx.span(ds, position, length))
        return false;
    if (ds.datatype == SYS_DOUBLE)
        vis_ElemDatSetDatadv(ed, e, 1, ds.doubles() + position);
    else
        vis_ElemDatSetData(ed, e, 1, ds.floats() + position);
    return true;
}

int Assoc(vis_Connect* c, int type, int e)
{
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &e, &value);
    return value;
}

// Element-node data of a feature type into the element data of the key.
bool LoadElemDat(const Ctx& ctx, vsy_HashTable* hash, vis_Connect* c, vis_GridFun* gridfun, int nelem,
                 const char* name, int key, int featype)
{
    Data ds;
    const int found = ctx.read(name, VDM_LMAN_REALS, "ptr_x", &ds);
    // found 0 (absent) gives true and -1 gives false, so an absent dataset is not a failure.
    if (found <= 0)
        return found == 0;
    void* value = nullptr;
    // The key may already hold element data from an earlier row of the table. OFFSET.VEC.EL is
    // listed for two feature types under key 37, so the second pass fills the same object further.
    vsy_HashTableLookup(hash, key, &value);
    auto* ed = static_cast<vis_ElemDat*>(value);
    if (!ed) {
        // The value type comes from the rows per node: 1 row gives 0, 3 rows give 1, and any other
        // count r gives 10 + r, so 6 rows give 16. Precision is 2 for single and 4 for double
        // data.
        const int datatype = ds.rows == 1 ? 0 : ds.rows == 3 ? 1 : 10 + ds.rows;
        ed = NewElemDat(ctx, gridfun, ds.datatype == SYS_FLOAT ? 2 : 4, nelem, 1, datatype);
        if (!ed)
            return false;
        vsy_HashTableInsert(hash, key, ed);
    }
    std::int64_t position = 0;
    for (int e = 1; e <= nelem; ++e) {
        int n = 0;
        vis_ConnectNumElemNode(c, e, &n);
        // Only elements whose class association equals the feature type take values, but position
        // moves past every element's n * rows values; an element of 4 nodes with 3 rows skips 12.
        if (Assoc(c, VIS_ASSOC_CLASS, e) == featype && !SetEntry(ctx, ed, ds, e, position))
            return false;
        position += static_cast<std::int64_t>(n) * ds.rows;
    }
    // The data must cover every element, also those that take nothing.
    return ctx.span(ds, 0, position);
}

// Per-element triples ("NORMAL.E", "EMT.VEC.E", "ENDA.VEC.E", "ENDB.VEC.E") in single
// precision for the elements the test accepts.
template <typename Accept>
bool LoadElemTriples(const Ctx& ctx, vsy_HashTable* hash, vis_GridFun* gridfun, int nelem, const char* name,
                     int key, Accept accept)
{
    Data ds;
    const int found = ctx.read(name, VDM_LMAN_REALS, "ptr_x", &ds);
    if (found <= 0)
        return found == 0;
    // One triple per element, for all elements; those the test rejects are skipped, not read.
    if (!ctx.span(ds, 0, 3 * static_cast<std::int64_t>(nelem)))
        return false;
    vis_ElemDat* ed = NewElemDat(ctx, gridfun, 2, nelem, 0, 1);
    if (!ed)
        return false;
    // The object goes under the key before it is filled; an older object under the same key is
    // ended.
    InsertOwned(hash, key, ed, vis_ElemDatEnd);
    for (int e = 1; e <= nelem; ++e) {
        if (!accept(e))
            continue;
        const std::int64_t position = 3 * static_cast<std::int64_t>(e - 1);
        // Values are narrowed to float whatever the dataset's precision, since these element data
        // were made with precision 2.
        const float v[3] = {static_cast<float>(ds.real(position)), static_cast<float>(ds.real(position + 1)),
                            static_cast<float>(ds.real(position + 2))};
        vis_ElemDatSetData(ed, e, 1, v);
    }
    return true;
}

// Element result systems: per element ("ERS.VEC.E") or per element node ("ERS.VEC.EL").
bool LoadElemSystems(const Ctx& ctx, vsy_HashTable* hash, vis_Connect* c, vis_GridFun* gridfun, int nelem)
{
    Data ds;
    bool pernode = false;
    // Per-element systems are preferred, and the per-node dataset is read only when ERS.VEC.E is
    // absent. pernode then decides both the child flag of the element data and the step of
    // position.
    int found = ctx.read("ERS.VEC.E", VDM_LMAN_REALS, "ptr_x", &ds);
    if (found == 0) {
        found = ctx.read("ERS.VEC.EL", VDM_LMAN_REALS, "ptr_x", &ds);
        pernode = true;
    }
    if (found <= 0)
        return found == 0;
    vis_ElemDat* ed = NewElemDat(ctx, gridfun, ds.datatype == SYS_FLOAT ? 2 : 4, nelem, pernode ? 1 : 0, 1);
    if (!ed)
        return false;
    InsertOwned(hash, 28, ed, vis_ElemDatEnd);
    std::int64_t position = 0;
    for (int e = 1; e <= nelem; ++e) {
        const int cid = Assoc(c, VIS_ASSOC_CSYS, e);
        // Only elements whose coordinate system association is negative, and whose kind taken from
        // the negated id has values, get an entry. Every element still advances position by rows,
        // times its node count when per node.
        if (cid < 0 && vdm_ElemSysKindValues(-cid) != 0 && !SetEntry(ctx, ed, ds, e, position))
            return false;
        int n = 1;
        if (pernode)
            vis_ConnectNumElemNode(c, e, &n);
        position += static_cast<std::int64_t>(ds.rows) * n;
    }
    return ctx.span(ds, 0, position);
}

bool LoadCoordSys(const Ctx& ctx, vis_Model* model)
{
    // All three datasets are needed; if one is missing the model gets no coordinate systems, and
    // that is not a failure.
    if (vdm_LMan_Find(ctx.lib, "CSYS.T") < 0 || vdm_LMan_Find(ctx.lib, "CSYS.TYPE.T") < 0 ||
        vdm_LMan_Find(ctx.lib, "CSYS.ID.T") < 0)
        return true;
    Data data, types, ids;
    if (ctx.read("CSYS.T", VDM_LMAN_REALS, "ptr_x", &data) < 0 ||
        ctx.read("CSYS.TYPE.T", VDM_LMAN_INTS, "ptr_int", &types) < 0 ||
        ctx.read("CSYS.ID.T", VDM_LMAN_INTS, "ptr_int", &ids) < 0)
        return false;
    // n comes from the columns of CSYS.T. Each system takes 12 reals, with the origin at 12 * i
    // and the vectors from 12 * i + 3, plus one type and one id.
    const int n = data.columns;
    if (!ctx.span(data, 0, 12 * static_cast<std::int64_t>(n)) || !ctx.span(types, 0, n) || !ctx.span(ids, 0, n))
        return false;
    vsy_HashTable* hash = vsy_HashTableBegin();
    if (!hash)
        return ctx.fail(SYS_ERROR_MEMORY, "vsy_HashTable");
    vsy_HashTableDef(hash, n);
    // The table is given to the model before it is filled, so systems already inserted stay with
    // the model when a later one cannot be created.
    vis_ModelSetHashTable(model, VIS_OBJ_COORDSYS, hash);
    for (int i = 0; i < n; ++i) {
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs)
            return ctx.fail(SYS_ERROR_MEMORY, "vis_CoordSys");
        vis_CoordSysDef(cs, types.ints()[i]);
        const std::int64_t at = 12 * static_cast<std::int64_t>(i);
        if (data.datatype == SYS_DOUBLE)
            vis_CoordSysSetOriginVectorsdv(cs, data.doubles() + at, data.doubles() + at + 3);
        else
            vis_CoordSysSetOriginVectors(cs, data.floats() + at, data.floats() + at + 3);
        // Keyed by the id from CSYS.ID.T; a repeated id ends the earlier system.
        InsertOwned(hash, ids.ints()[i], cs, vis_CoordSysEnd);
    }
    return true;
}

// The attributes of a set dataset beside "Name" (and those of entity sets) become user
// values of the set, numbered from 1 in attribute order.
bool LoadSetAttributes(const Ctx& ctx, vdm_Dataset* dataset, vis_IdTran* set, bool entity)
{
    // number counts only attributes that become user values, so their numbers run 1, 2, ... with
    // no gaps for skipped attributes.
    int natt = 0;
    vdm_DatasetGetNumAttributes(dataset, &natt);
    vis_UProp* uprop = nullptr;
    int number = 0;
    for (int a = 0; a < natt; ++a) {
        vdm_Attribute* att = nullptr;
        vdm_DatasetGetAttribute(dataset, a, &att);
        if (!att)
            continue;
        char name[VDM_ATTRIBUTE_NAME];
        int length = 0, type = 0;
        vdm_AttributeInq(att, name, &length, &type);
        // The buffer is zeroed, aligned for double and 8 bytes longer than VDM_ATTRIBUTE_VALUE,
        // since the value is read back as int, float, double or text.
        alignas(double) unsigned char value[VDM_ATTRIBUTE_VALUE + 8] = {};
        vdm_AttributeGetValue(att, value);
        if (std::strcmp(name, "Model") == 0 || std::strcmp(name, "Description") == 0)
            continue;
        if (std::strcmp(name, "Name") == 0) {
            vis_IdTranSetName(set, reinterpret_cast<const char*>(value));
            continue;
        }
        if (entity && (std::strcmp(name, "Type") == 0 || std::strcmp(name, "Spec") == 0)) {
            int v = 0;
            std::memcpy(&v, value, sizeof v);
            // Only "Type" and "Spec" reach this point, and their first letter tells them apart.
            if (name[0] == 'T')
                vis_IdTranSetType(set, v);
            else
                vis_IdTranSetSpec(set, v);
            continue;
        }
        // Attribute types map to user value types: 1 for integer, 2 for float and double, 3 for
        // text. Anything else, or a length of zero or less, is left out.
        int datatype = 0;
        if (type == VDM_ATT_INTEGER)
            datatype = 1;
        else if (type == VDM_ATT_FLOAT || type == VDM_ATT_DOUBLE)
            datatype = 2;
        else if (type == VDM_ATT_TEXT)
            datatype = 3;
        if (datatype == 0 || length <= 0)
            continue;
        // The user property object is made only at the first attribute that becomes a user value;
        // a set with none gets none.
        if (!uprop) {
            uprop = vis_UPropBegin();
            if (!uprop)
                return ctx.fail(SYS_ERROR_MEMORY, "vis_UProp");
            vis_IdTranSetUProp(set, uprop);
        }
        ++number;
        vis_UPropSetType(uprop, number, name, length, datatype);
        if (type == VDM_ATT_INTEGER)
            vis_UPropSetValueiv(uprop, number, reinterpret_cast<const int*>(value));
        else if (type == VDM_ATT_FLOAT)
            vis_UPropSetValuefv(uprop, number, reinterpret_cast<const float*>(value));
        else if (type == VDM_ATT_DOUBLE)
            vis_UPropSetValuedv(uprop, number, reinterpret_cast<const double*>(value));
        else
            vis_UPropSetValuec(uprop, number, reinterpret_cast<const char*>(value));
    }
    return true;
}

// Every dataset matching the pattern becomes a set of the table, created on the first.
bool LoadSets(const Ctx& ctx, vis_Model* model, int objecttype, const char* pattern, bool entity)
{
    int count = 0, total = 0;
    // indices is sized to the library's dataset count, the most vdm_LibrarySearch can report.
    vdm_LibraryGetNumDataset(ctx.lib, &total);
    if (total <= 0)
        return true;
    Ints indices;
    if (!indices.alloc(total))
        return ctx.fail(SYS_ERROR_MEMORY, "ptr_int");
    vdm_LibrarySearch(ctx.lib, pattern, total, indices.p, &count);
    if (count <= 0)
        return true;
    // A table is made only when the pattern matches. It goes to the model at once, and each match
    // adds one set.
    vsy_HashTable* hash = vsy_HashTableBegin();
    if (!hash)
        return ctx.fail(SYS_ERROR_MEMORY, "vsy_HashTable");
    vsy_HashTableDef(hash, count);
    vis_ModelSetHashTable(model, objecttype, hash);
    for (int s = 0; s < count; ++s) {
        Data ds;
        vdm_LMan_Inq(ctx.lib, indices.p[s], &ds);
        // Each match is described and read by its index, not by name.
        if (!vdm_LMan_Read(ctx.df, &ds, VDM_LMAN_INTS, ctx.name, "ptr_int", ctx.ierr))
            return false;
        const int n = ds.columns;
        // Entity sets hold (id, entity number) pairs, so 2 ints per column; other sets hold one id
        // per column.
        if (!ctx.span(ds, 0, (entity ? 2 : 1) * static_cast<std::int64_t>(n)))
            return false;
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(ctx.lib, indices.p[s], &dataset);
        char base[VDM_DATASET_NAME];
        int key = 0, j = 0, k = 0;
        // The set's key is the number decoded from the dataset name.
        vdm_DatasetDecodeName(dataset, base, &key, &j, &k);
        vis_IdTran* set = vis_IdTranBegin();
        if (!set)
            return ctx.fail(SYS_ERROR_MEMORY, "vis_IdTran");
        // The set goes into the table, which the model already holds, before it is filled, so a
        // later failure leaves it owned by the table.
        InsertOwned(hash, key, set, EndSet);
        vis_IdTranDef(set, n);
        if (entity) {
            // Entity sets whose name starts with "SET.ELEM.FACE.T" get entity type 3, others 2.
            // For plain sets, the "SET.ELEM.T" prefix gives type 4 and any other name type 1.
            vis_IdTranSetEntType(set, 4, std::strncmp(ds.name, "SET.ELEM.FACE.T", 15) == 0 ? 3 : 2);
            for (int i = 1; i <= n; ++i) {
                vis_IdTranSetId(set, i, ds.ints()[2 * (i - 1)]);
                vis_IdTranSetEnt(set, i, ds.ints()[2 * (i - 1) + 1]);
            }
        } else {
            vis_IdTranSetEntType(set, std::strncmp(ds.name, "SET.ELEM.T", 10) == 0 ? 4 : 1, 0);
            for (int i = 1; i <= n; ++i)
                vis_IdTranSetId(set, i, ds.ints()[i - 1]);
        }
        if (!LoadSetAttributes(ctx, dataset, set, entity))
            return false;
    }
    return true;
}

// Creates a table of the model of the object type, sized to n.
vsy_HashTable* NewTable(const Ctx& ctx, vis_Model* model, int objecttype, int n)
{
    vsy_HashTable* hash = vsy_HashTableBegin();
    if (!hash) {
        ctx.fail(SYS_ERROR_MEMORY, "vsy_HashTable");
        return nullptr;
    }
    // A size of 0 or less is taken as 1.
    vsy_HashTableDef(hash, n > 0 ? n : 1);
    vis_ModelSetHashTable(model, objecttype, hash);
    return hash;
}

// Materials, element properties, analytic surfaces, solution properties and curves, each
// family into a new table (list) of the model when its probe finds its dataset.
bool LoadProperties(const Ctx& ctx, vis_Model* model)
{
    int index = -1, count = 0;
    // Each probe gives an index and a count; a family with count 0 gets no table and is not
    // loaded.
    vdm_LManFindMProp(ctx.lib, 1, &index, &count);
    vsy_HashTable* hash = nullptr;
    // hash is assigned inside the condition. A NewTable failure has already been reported, and so
    // has a loader failure.
    if (count > 0 && (!(hash = NewTable(ctx, model, VIS_OBJ_MPROP, 16)) || !vdm_LMan_LoadMProp(ctx, hash, index)))
        return false;
    vdm_LManFindEProp(ctx.lib, 1, &index, &count);
    if (count > 0 && (!(hash = NewTable(ctx, model, VIS_OBJ_EPROP, 16)) || !vdm_LMan_LoadEProp(ctx, hash, index)))
        return false;
    vdm_LManFindASurf(ctx.lib, 1, &index, &count);
    if (count > 0 && (!(hash = NewTable(ctx, model, VIS_OBJ_ASURF, 16)) || !vdm_LMan_LoadASurf(ctx, hash)))
        return false;
    vdm_LManFindSProp(ctx.lib, 1, &index, &count);
    if (count > 0) {
        // Solution properties go into a list held by the model, not into a table.
        vsy_List* list = vsy_ListBegin();
        if (!list)
            return ctx.fail(SYS_ERROR_MEMORY, "vsy_List");
        vis_ModelSetList(model, VIS_OBJ_SPROP, list);
        if (!vdm_LMan_LoadSProp(ctx, list, index))
            return false;
    }
    vdm_LManFindTCurve(ctx.lib, 1, &index, &count);
    // The last family gives the result directly: an absent family counts as success.
    return count == 0 || ((hash = NewTable(ctx, model, VIS_OBJ_FPROP, 16)) && vdm_LMan_LoadTCurve(ctx, hash, index));
}

// Every dataset the probe finds, each loaded into the model's table of the object type,
// which the first find makes (sized to the count) and later ones reuse.
template <typename Find, typename Load>
bool LoadEach(const Ctx& ctx, vis_Model* model, int objecttype, Find find, Load load)
{
    int total = 0, count = 0;
    vdm_LibraryGetNumDataset(ctx.lib, &total);
    Ints indices;
    if (total <= 0)
        return true;
    if (!indices.alloc(total))
        return ctx.fail(SYS_ERROR_MEMORY, "ptr_int");
    find(ctx.lib, total, indices.p, &count);
    if (count <= 0)
        return true;
    vsy_HashTable* hash = nullptr;
    // The table of the object type is looked up first, so every call with that type fills one
    // table. Only the first call that finds datasets makes it, sized to its own count.
    vis_ModelGetHashTable(model, objecttype, &hash);
    if (!hash && !(hash = NewTable(ctx, model, objecttype, count)))
        return false;
    for (int i = 0; i < count; ++i)
        if (!load(ctx, hash, indices.p[i]))
            return false;
    return true;
}

} // namespace

// Builds a connectivity from the library's datasets into *connect, which stays null on any
// failure. Failures go to lman->ierr and are reported under the given name, so the model loader
// and other callers each keep their own name.
void vdm_LManLoadConnect(vdm_DataFun* datafun, vdm_Library* library, int precision, vis_Connect** connect,
                         const char* name, vdm_LMan* lman, int reorder)
{
    *connect = nullptr;
    // The flag is cleared here so that the check after BuildConnect can tell whether anything
    // failed.
    lman->ierr = SYS_ERROR_NONE;
    const Ctx ctx{datafun, library, &lman->ierr, name};
    int nnode = 0, nelem = 0;
    // The two counts are read into nnode and nelem; both must be positive.
    vdm_DataFunGetNumEntities(datafun, 1, &nnode);
    vdm_DataFunGetNumEntities(datafun, 4, &nelem);
    // An error of the interface object is passed on as the flag without a report of its own.
    if (const int code = vdm_DataFunError(datafun)) {
        lman->ierr = code;
        return;
    }
    if (nnode <= 0) {
        ctx.fail(SYS_ERROR_OPERATION, "No nodes");
        return;
    }
    if (nelem <= 0) {
        ctx.fail(SYS_ERROR_OPERATION, "No elements");
        return;
    }
    // The coordinates dataset is only described here, not read. Its length is compared with 3 *
    // nnode so that counts larger than the data fail before vis_ConnectDef sizes anything by them.
    const int ix = vdm_LMan_Find(library, "X.N");
    if (ix < 0) {
        ctx.fail(SYS_ERROR_OPERATION, "Dataset not found= X.N");
        return;
    }
    // The counts the library gives must fit its own datasets before anything is sized by
    // them.
    Data x;
    vdm_LMan_Inq(library, ix, &x);
    if (!ctx.span(x, 0, 3 * static_cast<std::int64_t>(nnode)))
        return;
    // Precision 2 means single, 0 follows the coordinates' type, and anything else gives double.
    // So 0 with SYS_DOUBLE coordinates gives 4, while 2 with SYS_DOUBLE gives 2, and LoadCoords
    // then sets nodes one by one.
    const int pre = precision == 2 || (precision == 0 && x.datatype == SYS_FLOAT) ? 2 : 4;
    vis_Connect* c = vis_ConnectBegin();
    if (!c) {
        ctx.fail(SYS_ERROR_MEMORY, "vis_Connect");
        return;
    }
    vis_ConnectPre(c, pre);
    vis_ConnectDef(c, nnode, nelem);
    // An error after the definition is reported as a memory failure, and the unused connectivity
    // is ended.
    if (vis_ConnectError(c) != 0) {
        vis_ConnectEnd(c);
        ctx.fail(SYS_ERROR_MEMORY, "ptr_numel");
        return;
    }
    if (!BuildConnect(ctx, c, nnode, nelem, pre, reorder)) {
        // Never handed out: the caller cannot end it.
        vis_ConnectEnd(c);
        // A failure that left the flag clear still reaches the caller as SYS_ERROR_OPERATION, so a
        // null connect always comes with a flag set.
        if (lman->ierr == SYS_ERROR_NONE)
            lman->ierr = SYS_ERROR_OPERATION;
        return;
    }
    *connect = c;
}

// Fills the model step by step. A step that fails has already reported and set lman->ierr, and the
// loader returns keeping whatever the model already holds.
void vdm_LManLoadModel(vdm_LMan* lman, vis_Model* model)
{
    // A null model is reported under this loader's name before the library is looked at.
    if (!model) {
        vdm_LMan_Fail(&lman->ierr, kName, SYS_ERROR_NULLOBJECT, "Model object");
        return;
    }
    vdm_Library* library = nullptr;
    if (!vdm_LMan_Library(lman, kName, &library))
        return;
    int ndatasets = 0;
    vdm_LibraryGetNumDataset(library, &ndatasets);
    if (ndatasets <= 0) {
        vdm_LMan_Fail(&lman->ierr, kName, SYS_ERROR_OPERATION, "No datasets");
        return;
    }
    vdm_DataFun* df = lman->datafun;
    const Ctx ctx{df, library, &lman->ierr, kName};

    // The model's integer parameter.
    {
        Data params;
        // PARAMETER.INT.T is optional. The model parameter is its fourteenth value, taken only
        // when at least 14 values are present.
        const int found = ctx.read("PARAMETER.INT.T", VDM_LMAN_INTS, "ptr_int", &params);
        if (found < 0)
            return;
        if (found > 0 && params.length >= 14)
            vis_ModelSetParam(model, params.ints()[13]);
    }

    // Connectivity: the library's own one, lent to the model, or one built from the data.
    vis_Connect* connect = nullptr;
    bool borrowed = false;
    // A non-zero LMAN_LIBCONNECT parameter asks the interface object for its own connectivity
    // through mode 2.
    if (lman->param[LMAN_LIBCONNECT]) {
        vdm_DataFunSetMode(df, 2, lman->param[LMAN_LIBCONNECT]);
        vdm_DataFunGetObject(df, &connect);
        // The model only borrows the connectivity, so the library must go on owning it: left
        // in mode 2 it would leave it to a caller that never ends it.
        vdm_DataFunSetMode(df, 2, 0);
        // The error check comes after the mode has been reset, so even a failed fetch leaves mode
        // 2 at 0.
        if (const int code = vdm_DataFunError(df)) {
            lman->ierr = code;
            return;
        }
        // Only a connectivity handed out this way is borrowed. When none comes back, one is built
        // from the data and the model owns it.
        borrowed = connect != nullptr;
    }
    if (!connect) {
        vdm_LManLoadConnect(df, library, lman->param[LMAN_MODELPRECISION], &connect, kName, lman,
                            lman->param[LMAN_NODEORDER]);
        // A build failure has already been reported by vdm_LManLoadConnect.
        if (lman->ierr != SYS_ERROR_NONE || !connect)
            return;
    }
    if (borrowed)
        vis_ModelSetObjectBorrowed(model, VIS_OBJ_CONNECT, connect);
    else
        vis_ModelSetObject(model, VIS_OBJ_CONNECT, connect);
    int nelem = 0;
    // The element count is read from the connectivity itself, whether borrowed or built.
    vis_ConnectNumber(connect, 4, &nelem);

    // Global properties.
    {
        int index = -1, count = 0;
        // Global properties follow the same probe; vdm_LManLoadGProp's outcome is not tested here.
        vdm_LManFindGProp(library, 1, &index, &count);
        if (count > 0) {
            vis_GProp* gprop = vis_GPropBegin();
            if (!gprop) {
                ctx.fail(SYS_ERROR_MEMORY, "vis_GProp");
                return;
            }
            vis_ModelSetObject(model, VIS_OBJ_GPROP, gprop);
            vdm_LManLoadGProp(df, library, gprop, index);
        }
    }

    if (!LoadUnits(ctx, model))
        return;

    // The grid functions of the connectivity and the table of element data.
    vis_GridFun* gridfun = vis_GridFunBegin();
    if (!gridfun) {
        ctx.fail(SYS_ERROR_MEMORY, "vis_GridFun");
        return;
    }
    // The grid functions come from the connectivity and are owned by the model; the element data
    // made below refer to them.
    vis_ConnectGridFun(connect, gridfun);
    vis_ModelSetObject(model, VIS_OBJ_GRIDFUN, gridfun);
    vsy_HashTable* elemdat = NewTable(ctx, model, VIS_OBJ_ELEMDAT, 16);
    if (!elemdat)
        return;

    // Element data tables are loaded only when LMAN_ELEMDATA is set. Each row gives the dataset,
    // the element data key and the element class whose elements take values.
    if (lman->param[LMAN_ELEMDATA]) {
        static const struct
        {
            const char* name;
            int key, featype;
        } tables[] = {{"THICKNESS.EL", 2, 2}, {"OFFSET.EL", 4, 2},     {"FIBERBOT.EL", 6, 2},
                      {"FIBERTOP.EL", 7, 2},  {"OFFSET.VEC.EL", 37, 4}, {"OFFSET.VEC.EL", 37, 9}};
        for (const auto& t : tables)
            if (!LoadElemDat(ctx, elemdat, connect, gridfun, nelem, t.name, t.key, t.featype))
                return;
    }
    vis_Connect* c = connect;
    // Normals go under key 5, only for elements of class 2. The connectivity is captured by value
    // for the tests.
    if (!LoadElemTriples(ctx, elemdat, gridfun, nelem, "NORMAL.E", 5,
                         [c](int e) { return Assoc(c, VIS_ASSOC_CLASS, e) == 2; }))
        return;
    // Result systems go under key 28. Key 29 below takes elements whose association 13 is a
    // negative id of kind 3.
    if (!LoadElemSystems(ctx, elemdat, connect, gridfun, nelem))
        return;
    if (!LoadElemTriples(ctx, elemdat, gridfun, nelem, "EMT.VEC.E", 29, [c](int e) {
            const int cid = Assoc(c, 13, e);
            return cid < 0 && vdm_ElemSysKindValues(-cid) == 3;
        }))
        return;
    // End vectors: A goes under key 35 and B under 36, for elements whose end connection
    // association is -1 or -2.
    for (int end = 0; end < 2; ++end) {
        const int type = end == 0 ? VIS_ASSOC_ENDACONN : VIS_ASSOC_ENDBCONN;
        if (!LoadElemTriples(ctx, elemdat, gridfun, nelem, end == 0 ? "ENDA.VEC.E" : "ENDB.VEC.E", 35 + end,
                             [c, type](int e) {
                                 const int v = Assoc(c, type, e);
                                 return v == -1 || v == -2;
                             }))
            return;
    }

    if (!LoadCoordSys(ctx, model))
        return;

    // Sets are loaded only when LMAN_SETS is set. Node, element and entity sets go into three
    // tables, in that order.
    if (lman->param[LMAN_SETS]) {
        if (!LoadSets(ctx, model, VIS_OBJ_NODESETS, "SET.NODE.T*", false) ||
            !LoadSets(ctx, model, VIS_OBJ_ELEMSETS, "SET.ELEM.T*", false) ||
            !LoadSets(ctx, model, VIS_OBJ_ENTSETS, "SET.ELEM.*.T*", true))
            return;
    }

    if (!LoadProperties(ctx, model))
        return;
    // Cases: restraints and constraints with parameter 12, initial conditions always, loads
    // with parameter 11 (by load class and kind, in the order below), contact pairs always.
    if (lman->param[LMAN_RESTCASES] &&
        (!LoadEach(ctx, model, VIS_OBJ_RCASE, vdm_LManFindRCase, vdm_LMan_LoadRCase) ||
         !LoadEach(ctx, model, VIS_OBJ_MCASE, vdm_LManFindMCase, vdm_LMan_LoadMCase)))
        return;
    if (!LoadEach(ctx, model, VIS_OBJ_ICASE, vdm_LManFindICase, vdm_LMan_LoadICase))
        return;
    if (lman->param[LMAN_LOADCASES]) {
        // Each pair is (load class, kind). The order decides in which order cases enter the single
        // load case table that LoadEach shares between them.
        static const int order[][2] = {{1, 3}, {1, 4}, {1, 5},  {1, 6}, {1, 7},  {4, 1}, {4, 2}, {2, 2},
                                       {3, 2}, {2, 5}, {3, 5},  {2, 6}, {3, 6},  {2, 7}, {3, 7}, {2, 1},
                                       {3, 1}, {2, 8}, {3, 8},  {2, 9}, {3, 9},  {2, 10}, {3, 10}, {4, 0}};
        for (const auto& ck : order) {
            const int loadclass = ck[0], kind = ck[1];
            if (!LoadEach(
                    ctx, model, VIS_OBJ_LCASE,
                    [loadclass, kind](vdm_Library* lib, int max, int* indices, int* count) {
                        vdm_LManFindLCase(lib, loadclass, kind, max, indices, count);
                    },
                    [gridfun, loadclass, kind](const Ctx& c, vsy_HashTable* hash, int index) {
                        return vdm_LMan_LoadLCase(c, hash, index, gridfun, loadclass, kind);
                    }))
                return;
        }
    }
    // Contact pairs come last, into their own table, with the grid functions passed on to each
    // loaded pair.
    LoadEach(ctx, model, VIS_OBJ_CPAIR, vdm_LManFindCPair, [gridfun](const Ctx& c, vsy_HashTable* hash, int index) {
        return vdm_LMan_LoadCPair(c, hash, index, gridfun);
    });
}
