/*
 * Declares the datasets a format library offers: model tables built from connectivity, node and
 * element sets, analytic surfaces, global properties, and shared datasets such as index tables,
 * histories, layers, matrices, sections, degrees of freedom and components. Every dataset is made
 * by vdm_LibraryDefOne, which creates, defines and identifies it, appends it, and ends it if the
 * library refuses it. The shared definers first search their dictionary for stored content equal
 * to the new one and reuse its name; otherwise they raise the caller's counter, build a new name,
 * keep a copy under it and add the dataset. The vdm_LMan finders wrap vdm_LibrarySearch with fixed
 * patterns, and two helpers build id translations from id lists and layered rows.
 */
#include "kit/datasets/vdm_LibraryDef.h"

#include <cstring>
#include <initializer_list>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"

namespace {

// Size of every name buffer filled here, including the caller's name buffers.
enum { NAME = 256 };

// Adds the set's checksum as a one-integer attribute "CheckSum".
void AddCheckSum(vdm_Dataset* dataset, vis_IdTran* idtran)
{
    int sum = 0;
    vis_IdTranCheckSum(idtran, &sum);
    vdm_DatasetAddAttValiv(dataset, "CheckSum", 1, &sum);
}

// The user values of a set as attributes: ints, floats or a text by their data type.
void AddUserValues(vdm_Dataset* dataset, vis_UProp* uprop)
{
    if (!uprop)
        return;
    // User values are numbered from 1 for the value calls while values[] is indexed from 0.
    for (int k = 1; k <= uprop->num; ++k) {
        const vis_UPropValue& v = uprop->values[k - 1];
        if (!v.name || !v.name[0] || !v.data)
            continue;
        int count = 0, datatype = 0;
        vis_UPropValueParams(uprop, VIS_UPROP_DATA + k - 1, &count, &datatype);
        if (count <= 0)
            continue;
        // count + 1 doubles hold count ints, count floats, or count characters plus the terminator
        // written at text[count].
        void* buffer = vsy_MallocArray(static_cast<std::int64_t>(count) + 1, sizeof(double));
        if (!buffer) {
            dataset->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_LibraryDefSet", SYS_ERROR_MEMORY, "Malloc user value");
            // A failed allocation sets the dataset's error and skips the remaining values.
            return;
        }
        // Data type 1 gives ints, 2 floats and 3 text; any other type is skipped, and the buffer
        // is still freed.
        if (datatype == 1) {
            vis_UPropValueInteger(uprop, k, static_cast<int*>(buffer));
            vdm_DatasetAddAttValiv(dataset, v.name, count, static_cast<int*>(buffer));
        } else if (datatype == 2) {
            vis_UPropValueFloat(uprop, k, static_cast<float*>(buffer));
            vdm_DatasetAddAttValfv(dataset, v.name, count, static_cast<float*>(buffer));
        } else if (datatype == 3) {
            char* text = static_cast<char*>(buffer);
            vis_UPropValueString(uprop, k, text);
            text[count] = '\0';
            vdm_DatasetAddAttValc(dataset, v.name, text);
        }
        vsy_Free(buffer);
    }
}

// An empty set name adds no "Name" attribute.
void AddName(vdm_Dataset* dataset, vis_IdTran* set)
{
    char name[81];
    vis_IdTranGetName(set, name);
    if (name[0])
        vdm_DatasetAddAttValc(dataset, "Name", name);
}

// Sums the entry counts of rows 1 to maxrow. Example: rows of 3, 0 and 2 entries give 5 with nrows
// = 3.
std::int64_t RowTotal(vsy_CVect* rows, int* nrows)
{
    int maxrow = 0;
    vsy_CVectMaxRow(rows, &maxrow);
    std::int64_t total = 0;
    for (int r = 1; r <= maxrow; ++r) {
        int n = 0;
        vsy_CVectNum(rows, r, &n);
        total += n;
    }
    *nrows = maxrow;
    return total;
}

// Number of elements from first to maxindex. Example: first 1 and maxindex 4 give 4; maxindex 0
// gives 0.
int VecCount(int first, int maxindex)
{
    return maxindex < first ? 0 : maxindex - first + 1;
}

// The first entry of the dictionary whose stored content equals the given one (the test
// returns 1), its name copied out; false when there is none.
template <typename Same>
bool FindEqual(vsy_Dictionary* dict, char* name, Same same)
{
    if (!dict)
        return false;
    // The iteration restarts from the first entry on every call, and the loop ends when NextIter
    // returns a null key.
    vsy_DictionaryInitIter(dict);
    for (;;) {
        const char* key = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(dict, &key, &value);
        if (!key)
            return false;
        // Entries with a null value are skipped; the name is copied only on a match, so the
        // caller's buffer is otherwise left unchanged.
        if (value && same(value)) {
            vsy_StringFormat(name, NAME, "%s", key);
            return true;
        }
    }
}

// The name of a new shared dataset: the counter raised, with the second index when given.
void NewName(const char* base, int* counter, int second, char* name)
{
    // The counter is raised before use, so the first name is "<base>:1". Example: "HIST.STEP.T"
    // with counter 0 gives "HIST.STEP.T:1"; with second 2 it gives "HIST.STEP.T:1:2".
    ++*counter;
    if (second != 0)
        vsy_StringFormat(name, NAME, "%s:%d:%d", base, *counter, second);
    else
        vsy_StringFormat(name, NAME, "%s:%d", base, *counter);
}

vis_IdTran* CopyIdTran(vis_IdTran* idtran)
{
    // Null when the new translation cannot be created.
    vis_IdTran* copy = vis_IdTranBegin();
    if (copy)
        vis_IdTranCopy(copy, idtran);
    return copy;
}

// Stores a copy under the name; a copy that could not be made is not stored, and one that
// the dictionary does not take (none given, or no memory) is ended.
template <typename T> void Keep(vsy_Dictionary* dict, const char* name, T* copy, void (*end)(T*))
{
    if (!copy)
        return;
    void* held = nullptr;
    if (dict) {
        vsy_DictionaryInsert(dict, name, copy);
        // Looking the name up again shows whether the dictionary took this pointer; when it did
        // not, the copy is ended, so callers must not use it after Keep.
        vsy_DictionaryLookup(dict, name, &held);
    }
    if (held != copy)
        end(copy);
}

// The single-dataset probes: nothing when the dataset found holds floats.
void FindSingle(vdm_Library* library, const char* name, int max, int* indices, int* count)
{
    vdm_LibrarySearch(library, name, max, indices, count);
    // Only the first dataset found is checked; when it holds floats the whole result is discarded.
    if (*count > 0) {
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(library, indices[0], &dataset);
        int type = 0;
        if (dataset)
            vdm_DatasetGetType(dataset, &type);
        if (type == SYS_FLOAT)
            *count = 0;
    }
}

} // namespace

void vdm_LibraryDefOne(vdm_Library* library, int id, const char* name, std::int64_t length, int rows,
                       int columns, int datatype, vdm_Dataset** dataset)
{
    *dataset = nullptr;
    // The output stays null on every failure.
    vdm_Dataset* d = vdm_DatasetBegin();
    if (!d)
        return;
    // A failed definition ends the new dataset before returning.
    vdm_DatasetDef(d, name, length, rows, columns, datatype);
    if (vsy_ObjectError(d)) {
        vdm_DatasetEnd(d);
        return;
    }
    vdm_DatasetSetId(d, id);
    int before = 0, after = 0;
    // vdm_LibraryAddDataset reports refusals through the library's flag, so the count before and
    // after is compared. Example: 7 before and 8 after means the dataset was taken.
    vdm_LibraryGetNumDataset(library, &before);
    vdm_LibraryAddDataset(library, d);
    vdm_LibraryGetNumDataset(library, &after);
    if (after == before) {
        // The library refused it, so it is still ours to end.
        vdm_DatasetEnd(d);
        return;
    }
    *dataset = d;
}

// The description is set only when the dataset was added; the return is null otherwise.
vdm_Dataset* vdm_LibraryDefDesc(vdm_Library* library, int id, const char* name, std::int64_t length, int rows,
                                int columns, int datatype, int group, const char* description)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryDefOne(library, id, name, length, rows, columns, datatype, &dataset);
    if (dataset)
        vdm_DatasetSetDescription(dataset, group, description);
    return dataset;
}

void vdm_LibraryDefNodeTable(vdm_Library* library, int type, int nnode, int id)
{
    // Types without a node table name, and models without nodes, define nothing.
    const char* name = vdm_AssocNodeName(type);
    if (name && nnode > 0)
        vdm_LibraryDefDesc(library, id, name, nnode, 1, nnode, SYS_INTEGER, 2080, vdm_AssocNodeDesc(type));
}

void vdm_LibraryDefElemTable(vdm_Library* library, int type, int nelem, int id)
{
    const char* name = vdm_AssocElemName(type);
    if (name && nelem > 0)
        vdm_LibraryDefDesc(library, id, name, nelem, 1, nelem, SYS_INTEGER, 2080, vdm_AssocElemDesc(type));
}

void vdm_LibraryDefCoordSys(vsy_HashTable* table, vdm_Library* library, int dbl)
{
    int n = 0;
    // The count is read only when a table exists; an empty table defines no dataset.
    if (!table || (vsy_HashTableCount(table, &n), n == 0))
        return;
    // 12 values per coordinate system; dbl selects doubles instead of floats.
    vdm_LibraryDefDesc(library, 1100, "CSYS.T", 12 * static_cast<std::int64_t>(n), 12, n, dbl ? SYS_DOUBLE : SYS_FLOAT,
                       2100, "Coordinate System Data");
    vdm_LibraryDefDesc(library, 1102, "CSYS.TYPE.T", n, 1, n, SYS_INTEGER, 2100, "Coordinate System Type");
    vdm_LibraryDefDesc(library, 1101, "CSYS.ID.T", n, 1, n, SYS_INTEGER, 2100, "Coordinate System Identifier");
}

void vdm_LibraryDefUnits(vis_Units* units, vdm_Library* library)
{
    // Fixed-size datasets, defined only when units are given.
    if (!units)
        return;
    vdm_LibraryDefDesc(library, 1103, "UNITS.TYPE.T", 12, 12, 1, SYS_INTEGER, 2640, "Units Type");
    vdm_LibraryDefDesc(library, 1104, "UNITS.T", 7, 7, 1, SYS_DOUBLE, 2640, "Units Real Data");
}

void vdm_LibraryDefGProp(vis_GProp* gprop, vdm_Library* library)
{
    if (!gprop)
        return;
    std::int64_t n[4] = {0, 0, 0, 0};
    // Sizes of the four streams, kinds 0 to 3.
    for (int kind = 0; kind < 4; ++kind)
        vis_GPropStreamSize(gprop, kind, &n[kind]);
    // Each stream's dataset has one entry more than the stream, so the flag, integer and real
    // datasets exist even for empty streams.
    vdm_LibraryDefDesc(library, 1285, "GLOB.FLAG.T", n[0] + 1, 1, static_cast<int>(n[0] + 1), SYS_INTEGER, 2674,
                       "Global Property Type Flag");
    vdm_LibraryDefDesc(library, 1283, "GLOB.INT.T", n[1] + 1, 1, static_cast<int>(n[1] + 1), SYS_INTEGER, 2674,
                       "Global Property Integer Data");
    vdm_LibraryDefDesc(library, 1280, "GLOB.T", n[2] + 1, 1, static_cast<int>(n[2] + 1), SYS_DOUBLE, 2674,
                       "Global Property Real Data");
    // The character stream is defined only when it holds data.
    if (n[3] > 0)
        vdm_LibraryDefDesc(library, 1284, "GLOB.HOL.T", n[3] + 1, 1, static_cast<int>(n[3] + 1), SYS_HOLLERITH, 2674,
                           "Global Property Char Data");
}

namespace {

// One dataset of an analytic surface: "ASURF.<part>.T:<key>" of length n (rows values per
// column).
void DefSurfacePart(vdm_Library* library, int key, const char* part, int id, std::int64_t n, int rows, int datatype,
                    const char* description)
{
    // Columns are n / rows. Example: 4 points give n = 12, rows 3 and 4 columns.
    char name[NAME];
    vsy_StringFormat(name, NAME, "ASURF.%s.T:%d", part, key);
    vdm_LibraryDefDesc(library, id, name, n, rows, static_cast<int>(n / rows), datatype, 2660, description);
}

// The real values of a surface type before any NURBS data.
int SurfaceReals(int type)
{
    // Real values per surface type 0 to 10; any other type counts 0.
    static const int reals[11] = {0, 1, 10, 10, 11, 12, 4, 11, 12, 0, 0};
    return type >= 0 && type <= 10 ? reals[type] : 0;
}

} // namespace

void vdm_LibraryDefASurf(vsy_HashTable* table, vdm_Library* library)
{
    if (!table)
        return;
    // Each surface's datasets carry its table key in their names.
    vsy_HashTableVisit(table, true, [&](int key, void* value) {
        auto* s = static_cast<vis_ASurf*>(value);
        int type = 0, points = 0, segments = 0, facets = 0, trims = 0, nurbs = 0;
        vis_ASurfGetType(s, &type);
        vis_ASurfNumPoint(s, &points);
        vis_ASurfNumSegment(s, &segments);
        vis_ASurfNumFacet(s, &facets);
        vis_ASurfNumTrim(s, &trims);
        vis_ASurfNumNURBS(s, &nurbs);
        char text[VIS_NAME_SIZE];
        vis_ASurfGetName(s, text);
        // The type dataset is defined for every surface.
        DefSurfacePart(library, key, "TYPE", 6000, 1, 1, SYS_INTEGER, "Analytic Surface Type");
        if (text[0])
            DefSurfacePart(library, key, "NAME", 6005, 20, 1, SYS_HOLLERITH, "Analytic Surface Name");
        if (points > 0)
            DefSurfacePart(library, key, "PNTS", 6003, 3 * static_cast<std::int64_t>(points), 3, SYS_DOUBLE,
                           "Analytic Surface Points");
        if (segments > 0) {
            std::int64_t total = 0;
            for (int k = 1; k <= segments; ++k) {
                int t = 0, ids[3];
                vis_ASurfGetSegment(s, k, &t, ids);
                // Type 1 takes 2 ints, types 2 and 3 take 3, others none. Example: segments of
                // types 1 and 2 give 5.
                total += t == 1 ? 2 : t == 2 || t == 3 ? 3 : 0;
            }
            if (total > 0)
                DefSurfacePart(library, key, "SEGS", 6001, total, 1, SYS_INTEGER, "Analytic Surface Segments");
            // The type dataset is defined for any surface with segments, even when the total is 0.
            DefSurfacePart(library, key, "SEGTYPE", 6002, segments, 1, SYS_INTEGER, "Analytic Surface Segment Type");
        }
        if (facets > 0) {
            static const int counts[5] = {0, 3, 6, 4, 8};
            std::int64_t total = 0;
            for (int k = 1; k <= facets; ++k) {
                int t = 0, ids[8];
                vis_ASurfGetFacet(s, k, &t, ids);
                // Facet types 1 to 4 take 3, 6, 4 or 8 ints; other types none.
                total += t >= 1 && t <= 4 ? counts[t] : 0;
            }
            if (total > 0)
                DefSurfacePart(library, key, "FACET", 6006, total, 1, SYS_INTEGER, "Analytic Surface Facets");
            DefSurfacePart(library, key, "FACETTYPE", 6007, facets, 1, SYS_INTEGER, "Analytic Surface Facet Type");
        }
        if (trims > 0) {
            std::int64_t total = 0;
            for (int k = 1; k <= trims; ++k) {
                int n = 0;
                // Sum of the trim counts of every trim.
                vis_ASurfGetNURBSTrimNum(s, k, &n);
                total += n;
            }
            if (total > 0)
                DefSurfacePart(library, key, "TRIM", 6008, total, 1, SYS_INTEGER, "Analytic Surface NURBS Trim");
            DefSurfacePart(library, key, "TRIMNUM", 6009, trims, 1, SYS_INTEGER,
                           "Analytic Surface NURBS Trim Number");
        }
        // Starts from the surface type's real values; each NURBS adds its own.
        std::int64_t reals = SurfaceReals(type);
        if (nurbs > 0) {
            std::int64_t connections = 0, words = 0;
            for (int k = 1; k <= nurbs; ++k) {
                int kind = 0, nu = 0, ku = 0, nv = 0, kv = 0, ntrim = 0;
                vis_ASurfGetNURBSNum(s, k, &kind, &nu, &ku, &nv, &kv, &ntrim);
                // Kind 1 has nu connections, other kinds nu * nv. Example: kind 2, nu 3, ku 4, nv
                // 2, kv 3 gives 6 connections and 6 + 3 + 4 + 2 + 3 = 18 reals.
                const std::int64_t c = kind == 1 ? nu : static_cast<std::int64_t>(nu) * nv;
                connections += c;
                reals += c + nu + ku + (kind == 1 ? 0 : static_cast<std::int64_t>(nv) + kv);
                words += ntrim;
            }
            if (connections > 0)
                DefSurfacePart(library, key, "NURBS", 6010, connections, 1, SYS_INTEGER,
                               "Analytic Surface NURBS Connection Data");
            // Six integers per NURBS, in rows of 6.
            DefSurfacePart(library, key, "NURBSNUM", 6011, 6 * static_cast<std::int64_t>(nurbs), 6, SYS_INTEGER,
                           "Analytic Surface NURBS Number");
            if (words > 0)
                DefSurfacePart(library, key, "NURBSTRIM", 6012, words, 1, SYS_INTEGER,
                               "Analytic Surface NURBS Integer Data");
        }
        // The real dataset is defined whenever there are reals, from the surface type or from
        // NURBS.
        if (reals > 0)
            DefSurfacePart(library, key, "DBL", 6004, reals, 1, SYS_DOUBLE, "Analytic Surface NURBS Real Data");
    });
}

void vdm_LibraryDefSet(vsy_HashTable* table, vdm_Library* library, int id)
{
    if (!table)
        return;
    // Id 1019 selects element sets; any other id names the datasets as node sets.
    const bool elements = id == 1019;
    vsy_HashTableVisit(table, true, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        // Empty sets define no dataset.
        if (n <= 0)
            return;
        char name[NAME];
        vsy_StringFormat(name, NAME, "%s:%-d", elements ? "SET.ELEM.T" : "SET.NODE.T", key);
        vdm_Dataset* d = vdm_LibraryDefDesc(library, id, name, n, 1, n, SYS_INTEGER, elements ? 2114 : 2113,
                                            elements ? "Element Set" : "Node Set");
        // Attributes are added only to a dataset the library took.
        if (!d)
            return;
        AddName(d, set);
        vis_UProp* uprop = nullptr;
        vis_IdTranGetUProp(set, &uprop);
        AddUserValues(d, uprop);
        AddCheckSum(d, set);
    });
}

void vdm_LibraryDefSetEnt(vsy_HashTable* table, vdm_Library* library)
{
    if (!table)
        return;
    vsy_HashTableVisit(table, true, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        int n = 0, parent = 0, child = 0;
        vis_IdTranCount(set, 0, &n);
        vis_IdTranGetEntType(set, &parent, &child);
        // Only edge (2) and face (3) sets are defined, with 2 ints per entry.
        if (n <= 0 || (child != 2 && child != 3))
            return;
        char name[NAME];
        vsy_StringFormat(name, NAME, "%s:%-d", child == 3 ? "SET.ELEM.FACE.T" : "SET.ELEM.EDGE.T", key);
        vdm_Dataset* d = vdm_LibraryDefDesc(library, 1024, name, 2 * static_cast<std::int64_t>(n), 2, n, SYS_INTEGER,
                                            2116, child == 3 ? "Element Face Set" : "Element Edge Set");
        if (!d)
            return;
        AddName(d, set);
        int type = 0, spec = 0;
        vis_IdTranGetType(set, &type);
        vis_IdTranGetSpec(set, &spec);
        // Type and Spec are added together, and only when the type is not 0.
        if (type != 0) {
            vdm_DatasetAddAttValiv(d, "Type", 1, &type);
            vdm_DatasetAddAttValiv(d, "Spec", 1, &spec);
        }
        vis_UProp* uprop = nullptr;
        vis_IdTranGetUProp(set, &uprop);
        AddUserValues(d, uprop);
        AddCheckSum(d, set);
    });
}

void vdm_LibraryDefIndx(vdm_Library* library, vsy_Dictionary* dict, int enttype, int* counter, vis_IdTran* idtran,
                        char* name)
{
    const char* base = nullptr;
    int id = 0;
    // Any other entity type returns with name and counter unchanged.
    switch (enttype) {
    case 1: base = "INDX.NODE.T"; id = 3101; break;
    case 2: base = "INDX.ELEM.EDGE.T"; id = 5114; break;
    case 3: base = "INDX.ELEM.FACE.T"; id = 5115; break;
    case 4: base = "INDX.ELEM.T"; id = 2101; break;
    case 14: base = "INDX.MODE.T"; id = 5109; break;
    case 15: base = "INDX.PANEL.T"; id = 5112; break;
    default: return;
    }
    bool found = FindEqual(dict, name, [&](void* value) {
        auto* stored = static_cast<vis_IdTran*>(value);
        int parent = 0, child = 0;
        vis_IdTranGetEntType(stored, &parent, &child);
        // Edge and face translations are compared by child type; the others are compared when the
        // stored parent is 0 or equal to enttype.
        bool kind = enttype == 2 || enttype == 3 ? child == enttype : parent == 0 || parent == enttype;
        int equal = 0;
        if (kind)
            vis_IdTranEqual(stored, idtran, &equal);
        return equal == 1;
    });
    // An equal stored translation gives its name to the caller, and no dataset is added.
    if (found)
        return;
    NewName(base, counter, 0, name);
    if (dict)
        Keep(dict, name, CopyIdTran(idtran), vis_IdTranEnd);
    // Without a library only the name and the dictionary entry are made.
    if (!library)
        return;
    int n = 0;
    vis_IdTranCount(idtran, 0, &n);
    vdm_Dataset* d = nullptr;
    // Edges and faces take 2 ints per entry; type 15 takes n / 2 pairs as Hollerith. Example: n =
    // 7 gives 3 columns and length 6.
    if (enttype == 2 || enttype == 3)
        vdm_LibraryDefOne(library, id, name, 2 * static_cast<std::int64_t>(n), 2, n, SYS_INTEGER, &d);
    else if (enttype == 15)
        vdm_LibraryDefOne(library, id, name, 2 * static_cast<std::int64_t>(n / 2), 2, n / 2, SYS_HOLLERITH, &d);
    else
        vdm_LibraryDefOne(library, id, name, n, 1, n, SYS_INTEGER, &d);
    if (d)
        AddCheckSum(d, idtran);
}

void vdm_LibraryDefHistStep(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_IntVec* steps,
                            char* name)
{
    bool found = FindEqual(dict, name, [&](void* value) {
        int equal = 0;
        vsy_IntVecIsEqual(static_cast<vsy_IntVec*>(value), steps, &equal);
        return equal == 1;
    });
    if (found)
        return;
    NewName("HIST.STEP.T", counter, 0, name);
    if (dict) {
        vsy_IntVec* copy = vsy_IntVecBegin();
        if (copy)
            vsy_IntVecCopy(copy, steps);
        Keep(dict, name, copy, vsy_IntVecEnd);
    }
    if (library) {
        // One integer per step from first to maxindex.
        int m = VecCount(steps->first, steps->maxindex);
        vdm_Dataset* d = nullptr;
        vdm_LibraryDefOne(library, 5102, name, m, 1, m, SYS_INTEGER, &d);
    }
}

void vdm_LibraryDefHistTime(vdm_Library* library, vsy_Dictionary* dict, int kind, int* counter, vsy_DblVec* values,
                            char* name)
{
    const char* base = nullptr;
    switch (kind) {
    case 1: base = "HIST.TIME.T"; break;
    case 2: base = "HIST.FREQUENCY.T"; break;
    case 3: base = "HIST.LOADFACTOR.T"; break;
    // Kinds 4 and 7 share the same base name.
    case 4:
    case 7: base = "HIST.EIGENVALUE.T"; break;
    case 8: base = "HIST.ARCLENGTH.T"; break;
    default: return;
    }
    bool found = FindEqual(dict, name, [&](void* value) {
        int equal = 0;
        vsy_DblVecEqual(static_cast<vsy_DblVec*>(value), values, &equal);
        return equal == 1;
    });
    if (found)
        return;
    NewName(base, counter, 0, name);
    if (dict) {
        vsy_DblVec* copy = vsy_DblVecBegin();
        if (copy)
            vsy_DblVecCopy(copy, values);
        Keep(dict, name, copy, vsy_DblVecEnd);
    }
    if (library) {
        int m = VecCount(values->first, values->maxindex);
        vdm_Dataset* d = nullptr;
        // Kind 7 stores complex pairs, so m values give m / 2 entries. Example: m = 10 gives 5.
        if (kind == 7)
            vdm_LibraryDefOne(library, 5101, name, m / 2, 1, m / 2, SYS_COMPLEX, &d);
        else
            vdm_LibraryDefOne(library, 5101, name, m, 1, m, SYS_FLOAT, &d);
    }
}

void vdm_LibraryDefElemLays(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_CVect* layers,
                            char* name, int* flag)
{
    *flag = 0;
    int nrows = 0;
    std::int64_t total = RowTotal(layers, &nrows);
    // A layering without rows defines nothing and leaves flag 0.
    if (nrows == 0)
        return;
    *flag = 1;
    bool found = FindEqual(dict, name, [&](void* value) {
        int same = 0;
        vsy_CVectSame(static_cast<vsy_CVect*>(value), layers, &same);
        return same == 1;
    });
    if (found)
        return;
    NewName("ELEM.LAYS.T", counter, 0, name);
    if (dict) {
        vsy_CVect* copy = vsy_CVectBegin();
        if (copy)
            vsy_CVectCopy(copy, layers);
        Keep(dict, name, copy, vsy_CVectEnd);
    }
    if (library) {
        vdm_Dataset* d = nullptr;
        // Columns are clamped to the int range while the length keeps the full 64-bit total.
        int columns = total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total);
        vdm_LibraryDefOne(library, 5106, name, total, 1, columns, SYS_INTEGER, &d);
    }
}

void vdm_LibraryDefMatrix(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_CVect* profile,
                          char* sizename, char* equnname)
{
    int nrows = 0;
    std::int64_t total = RowTotal(profile, &nrows);
    if (nrows == 0)
        return;
    bool found = FindEqual(dict, equnname, [&](void* value) {
        int same = 0;
        vsy_CVectSame(static_cast<vsy_CVect*>(value), profile, &same);
        return same == 1;
    });
    if (found) {
        // "MAT.EQUN..." -> "MAT.SIZE...": the four characters after "MAT." name the part.
        vsy_StringFormat(sizename, NAME, "%s", equnname);
        if (std::strncmp(sizename, "MAT.", 4) == 0 && std::strlen(sizename) >= 8)
            std::memcpy(sizename + 4, "SIZE", 4);
        return;
    }
    // Both names share one counter value, so a size dataset and its equation dataset carry the
    // same number.
    ++*counter;
    vsy_StringFormat(sizename, NAME, "MAT.SIZE.D:%d", *counter);
    vsy_StringFormat(equnname, NAME, "MAT.EQUN.D:%d", *counter);
    if (dict) {
        vsy_CVect* copy = vsy_CVectBegin();
        if (copy)
            vsy_CVectCopy(copy, profile);
        // The dictionary keys the profile by the equation name only.
        Keep(dict, equnname, copy, vsy_CVectEnd);
    }
    if (library) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryDefOne(library, 5117, sizename, nrows, 1, nrows, SYS_INTEGER, &d);
        // d now holds the equation dataset, which gets the structure and a link to the size name.
        vdm_LibraryDefOne(library, 5118, equnname, total, nrows, nrows, SYS_INTEGER, &d);
        if (d) {
            vdm_DatasetAddAttValc(d, "Structure", "SparseLowerTriangle");
            vdm_DatasetAddAttValc(d, "Link.Size", sizename);
        }
    }
}

void vdm_LibraryDefElemSect(vdm_Library* library, vsy_Dictionary* dict, int n, int second, int* counter,
                            vis_IdTran* idtran, char* name, vsy_Dictionary* groups, vis_Group* group)
{
    bool found = FindEqual(dict, name, [&](void* value) {
        int equal = 0;
        vis_IdTranEqual(static_cast<vis_IdTran*>(value), idtran, &equal);
        return equal == 1;
    });
    if (found)
        return;
    NewName("ELEM.SECT.E", counter, second, name);
    if (dict) {
        Keep(dict, name, CopyIdTran(idtran), vis_IdTranEnd);
        // The group copy is kept under the same name in the second dictionary, and only when a
        // dictionary for sections is given.
        if (groups && group) {
            vis_Group* copy = vis_GroupBegin();
            if (copy)
                vis_GroupCopy(copy, group);
            Keep(groups, name, copy, vis_GroupEnd);
        }
    }
    if (library) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryDefOne(library, 5105, name, n, 1, n, SYS_INTEGER, &d);
    }
}

void vdm_LibraryDefEntDof(vdm_Library* library, vsy_Dictionary* dict, int n, int second, int* counter,
                          vis_IdTran* idtran, char* name)
{
    bool found = FindEqual(dict, name, [&](void* value) {
        int equal = 0;
        vis_IdTranEqual(static_cast<vis_IdTran*>(value), idtran, &equal);
        return equal == 1;
    });
    if (found)
        return;
    NewName("ENT.DOF.T", counter, second, name);
    if (dict)
        Keep(dict, name, CopyIdTran(idtran), vis_IdTranEnd);
    if (library) {
        vdm_Dataset* d = nullptr;
        // Two integers per entry.
        vdm_LibraryDefOne(library, 5107, name, 2 * static_cast<std::int64_t>(n), 2, n, SYS_INTEGER, &d);
    }
}

void vdm_LibraryDefComp(vdm_Library* library, vsy_Dictionary* dict, int location, int elemnode,
                        std::int64_t length, int rows, int columns, const char* link, int* counter,
                        vsy_IntVec* comps, char* name)
{
    bool found = FindEqual(dict, name, [&](void* value) {
        int equal = 0;
        vsy_IntVecIsEqual(static_cast<vsy_IntVec*>(value), comps, &equal);
        return equal == 1;
    });
    if (found)
        return;
    // Location 1 names node components; otherwise elemnode chooses element-node or element
    // components.
    const char* base = location == 1 ? "COMP.N" : elemnode ? "COMP.EN" : "COMP.E";
    NewName(base, counter, 0, name);
    if (dict) {
        vsy_IntVec* copy = vsy_IntVecBegin();
        if (copy)
            vsy_IntVecCopy(copy, comps);
        Keep(dict, name, copy, vsy_IntVecEnd);
    }
    if (!library)
        return;
    vdm_Dataset* d = nullptr;
    vdm_LibraryDefOne(library, location == 1 ? 5103 : 5104, name, length, rows, columns, SYS_INTEGER, &d);
    if (!d)
        return;
    // Only element components stored per element node get the "ElementNode" structure.
    if (location != 1 && elemnode)
        vdm_DatasetAddAttValc(d, "Structure", "ElementNode");
    // The link names another dataset; vdm_LibraryOrderLinkIndex reads such attributes to reorder
    // the library.
    if (link && link[0])
        vdm_DatasetAddAttValc(d, "Link.Index", link);
}

void vdm_LibraryDefIdNames(vsy_Dictionary* dict, vdm_Library* library)
{
    if (!dict || !library)
        return;
    vsy_DictionaryInitIter(dict);
    for (;;) {
        const char* key = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(dict, &key, &value);
        if (!key)
            break;
        auto* ids = static_cast<vis_IdTran*>(value);
        if (!ids)
            continue;
        int n = 0, parent = 0, child = 0;
        vis_IdTranCount(ids, 0, &n);
        vis_IdTranGetEntType(ids, &parent, &child);
        char name[NAME];
        // Parent type 1 gives the suffix "N" and id 1090; any other parent gives "E" and 1091.
        vsy_StringFormat(name, NAME, "ID.[%s]:%s", key, parent == 1 ? "N" : "E");
        vdm_Dataset* d = nullptr;
        // Empty translations define no dataset.
        if (n > 0)
            vdm_LibraryDefOne(library, parent == 1 ? 1090 : 1091, name, n, 1, n, SYS_INTEGER, &d);
    }
}

int vdm_IdTranMatchSet(vis_IdTran* idtran, int n, const int* ids)
{
    int last = 0;
    vis_IdTranCount(idtran, 0, &last);
    // Ids in ids[] are 0-based while the translation is numbered from 1.
    bool same = last == n;
    for (int i = 1; same && i <= n; ++i) {
        int id = 0;
        vis_IdTranGetId(idtran, i, &id);
        same = id == ids[i - 1];
    }
    // 1 when the translation already holds exactly these ids in order; otherwise it is redefined
    // with them and 0 is returned.
    if (same)
        return 1;
    vis_IdTranDef(idtran, n);
    for (int i = 1; i <= n; ++i)
        vis_IdTranSetId(idtran, i, ids[i - 1]);
    return 0;
}

void vdm_IdTranFromCVect(vsy_CVect* rows, int n, vis_IdTran* idtran, int* flag)
{
    *flag = 0;
    if (idtran)
        vis_IdTranDef(idtran, n);
    int maxnum = 0;
    vsy_CVectMaxNum(rows, &maxnum);
    // The longest row needs maxnum words; both buffers take one more.
    int* words = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(maxnum) + 1, sizeof(int)));
    int* pattern = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(maxnum) + 1, sizeof(int)));
    // After a failed allocation the translation has been defined with n entries but no ids are
    // set, and flag stays 0.
    if (!words || !pattern) {
        vsy_Free(words);
        vsy_Free(pattern);
        vsy_ErrorReport("vdm_IdTranFromCVect", SYS_ERROR_MEMORY, "Malloc words");
        return;
    }
    for (int e = 1; e <= n; ++e) {
        int count = 0;
        vsy_CVectGet(rows, e, &count, words);
        int id = 0;
        // An empty row gets id 0.
        if (count > 0) {
            // Layer 1 gives the pattern; the layers follow 1, 2, 3 ... and every later one
            // repeats the pattern's codes in order; a layer starts only after a whole one,
            // the last one may stop early.
            int npattern = 0, layer = 0, inLayer = 0;
            bool regular = true;
            for (int w = 0; w < count && regular; ++w) {
                int code = 0, number = 0;
                vis_LayPosUnpack(words[w], &code, &number);
                // A new layer must be numbered one above the current one and may start only after
                // a whole layer, except for the first.
                if (number == layer + 1 && (layer == 0 || inLayer == npattern)) {
                    ++layer;
                    inLayer = 0;
                } else if (number != layer) {
                    regular = false;
                    break;
                }
                if (layer == 1) {
                    pattern[npattern++] = code;
                } else if (inLayer >= npattern || pattern[inLayer] != code) {
                    regular = false;
                    break;
                }
                ++inLayer;
            }
            // An irregular row sets flag and stores only its word count as the id.
            if (!regular) {
                *flag = 1;
                id = count;
            } else {
                // Known code sequences give their own code; any other pattern takes its first
                // code. Example: layers of codes 7, 8 then 7, 8 give 4 words and code 2, packed
                // with 4.
                int code = pattern[0];
                auto is = [&](std::initializer_list<int> list) {
                    if (static_cast<int>(list.size()) != npattern)
                        return false;
                    int i = 0;
                    for (int c : list)
                        if (pattern[i++] != c)
                            return false;
                    return true;
                };
                if (is({7, 8}))
                    code = 2;
                else if (is({7, 1, 8}))
                    code = 3;
                else if (is({7, 1}))
                    code = 5;
                else if (is({1, 8}))
                    code = 6;
                else if (is({7, 9, 1, 10, 8}))
                    code = 11;
                vis_LayPosPack(code, count, &id);
            }
        }
        if (idtran)
            vis_IdTranSetId(idtran, e, id);
    }
    vsy_Free(words);
    vsy_Free(pattern);
}

void vdm_LManFindASurf(vdm_Library* library, int max, int* indices, int* count)
{
    // The wildcard sends the search through the pattern scan; a float dataset found first empties
    // the result.
    FindSingle(library, "ASURF.TYPE.T:*", max, indices, count);
}

void vdm_LManFindCPair(vdm_Library* library, int max, int* indices, int* count)
{
    vdm_LibrarySearch(library, "CONT.T:*", max, indices, count);
}

void vdm_LManFindTCurve(vdm_Library* library, int max, int* indices, int* count)
{
    // A literal name, so the dictionary answers.
    FindSingle(library, "FUNC.T", max, indices, count);
}

void vdm_LManFindGProp(vdm_Library* library, int max, int* indices, int* count)
{
    FindSingle(library, "GLOB.T", max, indices, count);
}

void vdm_LManFindICase(vdm_Library* library, int max, int* indices, int* count)
{
    vdm_LibrarySearch(library, "INIT.*.N:*", max, indices, count);
}

void vdm_LManFindLCase(vdm_Library* library, int loadclass, int kind, int max, int* indices, int* count)
{
    *count = 0;
    // Tables are indexed by kind; a null entry, an unknown load class or a kind out of range
    // leaves count at 0.
    static const char* const nodes[8] = {nullptr, nullptr, nullptr, "LOAD.HEAT.N:*", "LOAD.TEMP.N:*",
                                         "LOAD.CSCA.N:*", "LOAD.CVEC.N:*", "LOAD.CONC.N:*"};
    static const char* const edges[11] = {nullptr,
                                          "LOAD.TRAC.EDGE.E*",
                                          "LOAD.PRES.EDGE.E*",
                                          nullptr,
                                          nullptr,
                                          "LOAD.HFLX.EDGE.E*",
                                          "LOAD.HCNV.EDGE.E*",
                                          "LOAD.DMOM.EDGE.E*",
                                          "LOAD.DSCA.EDGE.E*",
                                          "LOAD.DVEC.EDGE.E*",
                                          "LOAD.HRAD.EDGE.E*"};
    static const char* const faces[11] = {nullptr,
                                          "LOAD.TRAC.FACE.E*",
                                          "LOAD.PRES.FACE.E*",
                                          nullptr,
                                          nullptr,
                                          "LOAD.HFLX.FACE.E*",
                                          "LOAD.HCNV.FACE.E*",
                                          "LOAD.DMOM.FACE.E*",
                                          "LOAD.DSCA.FACE.E*",
                                          "LOAD.DVEC.FACE.E*",
                                          "LOAD.HRAD.FACE.E*"};
    static const char* const elements[3] = {"LOAD.ACCL.T:*", "LOAD.ACCL.ELEM.E*", "LOAD.HEAT.ELEM.E*"};
    const char* pattern = nullptr;
    if (loadclass == 1 && kind >= 0 && kind < 8)
        pattern = nodes[kind];
    else if (loadclass == 2 && kind >= 0 && kind < 11)
        pattern = edges[kind];
    else if (loadclass == 3 && kind >= 0 && kind < 11)
        pattern = faces[kind];
    else if (loadclass == 4 && kind >= 0 && kind < 3)
        pattern = elements[kind];
    if (pattern)
        vdm_LibrarySearch(library, pattern, max, indices, count);
}

void vdm_LManFindMCase(vdm_Library* library, int max, int* indices, int* count)
{
    vdm_LibrarySearch(library, "MPC.NODE.T:*", max, indices, count);
}

void vdm_LManFindMProp(vdm_Library* library, int max, int* indices, int* count)
{
    FindSingle(library, "MATL.T", max, indices, count);
}

void vdm_LManFindEProp(vdm_Library* library, int max, int* indices, int* count)
{
    FindSingle(library, "PROP.T", max, indices, count);
}

void vdm_LManFindRCase(vdm_Library* library, int max, int* indices, int* count)
{
    vdm_LibrarySearch(library, "REST.COMP.N:*", max, indices, count);
    int more = 0;
    // The element restraints fill the space left after the node restraints; with none left, more
    // stays 0.
    if (*count < max)
        vdm_LibrarySearch(library, "REST.ELEM.COMP.E:*", max - *count, indices + *count, &more);
    *count += more;
}

void vdm_LManFindSProp(vdm_Library* library, int max, int* indices, int* count)
{
    FindSingle(library, "SOLN.T", max, indices, count);
}

void vdm_LibraryDefAttribute(vdm_Library* library, int index, const char* attname, int length, int type,
                             int* attindex, int open, const char* name, int* ierr)
{
    if (!open) {
        *ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "File not open");
        return;
    }
    vdm_Dataset* dataset = nullptr;
    // Out-of-range indices and emptied slots are both reported as a missing dataset.
    if (index >= 0 && index < library->numslots)
        vsy_ListGet(library->datasets, index, reinterpret_cast<void**>(&dataset));
    if (!dataset) {
        *ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Dataset= %d does not exist", index);
        return;
    }
    vdm_Attribute* attribute = vdm_AttributeBegin();
    if (!attribute) {
        *ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_AttributeDef(attribute, attname, length, type);
    // A failed definition gives the attribute's own error code, and the attribute is ended.
    int code = vsy_ObjectError(attribute);
    if (code) {
        *ierr = code;
        vdm_AttributeEnd(attribute);
        return;
    }
    int before = 0, after = 0;
    vdm_DatasetGetNumAttributes(dataset, &before);
    vdm_DatasetAddAttribute(dataset, attribute);
    vdm_DatasetGetNumAttributes(dataset, &after);
    // A refused addition is detected by the unchanged count.
    if (after == before) {
        *ierr = SYS_ERROR_MEMORY;
        return;
    }
    *attindex = before;
}

void vdm_LibraryDefDataset(vdm_Library* library, const char* dsname, std::int64_t length, int rows, int columns,
                           int datatype, int* index, char* namebuffer, int open, const char* name, int* ierr)
{
    if (!open) {
        *ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "File not open");
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryDefOne(library, 0, dsname, length, rows, columns, datatype, &dataset);
    if (!dataset) {
        *ierr = SYS_ERROR_OPERATION;
        return;
    }
    // The id is set to 0 after the dataset was added.
    vdm_DatasetSetId(dataset, 0);
    // A dataset without data type gets a sub-library with the parent's name and type as its user
    // pointer.
    if (datatype == SYS_NODATATYPE) {
        vdm_Library* sub = vdm_LibraryBegin();
        if (sub) {
            vdm_LibraryDef(sub, library->name, library->type);
            vdm_DatasetSetUserPtr(dataset, sub);
        }
    }
    *index = library->numslots - 1;
    vdm_DatasetGetName(dataset, namebuffer);
}

int vdm_ElemSysKindValues(int kind)
{
    static const int values[32] = {0, 0, 3, 0, 3, 0, 9, 9, 3, 0, 0, 0, 3, 3, 0, 6,
                                   6, 0, 3, 3, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    // Values per kind 0 to 31; any other kind counts 0.
    return kind >= 0 && kind < 32 ? values[kind] : 0;
}

namespace {

bool AnyNode(vis_Connect* c, int type)
{
    int flag = 0;
    vis_ConnectAnyNodeAssoc(c, type, &flag);
    return flag != 0;
}

bool AnyElem(vis_Connect* c, int type)
{
    int flag = 0;
    vis_ConnectAnyElemAssoc(c, type, &flag);
    return flag != 0;
}

// Elements whose result system is defined by element data (a negative system association
// of a kind with direction values).
bool AnyElemSystem(vis_Connect* c, int nelem)
{
    // Without any type 4 element association no element is scanned.
    if (!AnyElem(c, 4))
        return false;
    for (int e = 1; e <= nelem; ++e) {
        int cid = 0;
        vis_ConnectElemAssoc(c, 4, 1, &e, &cid);
        // The scan stops at the first element with a negative association whose kind has values.
        if (cid < 0 && vdm_ElemSysKindValues(-cid) > 0)
            return true;
    }
    return false;
}

// Elements whose system code takes one vector per node (vis_DirCosPerNode).
bool AnyPerNodeSystem(vis_Connect* c, int nelem)
{
    for (int e = 1; e <= nelem; ++e) {
        int cid = 0;
        vis_ConnectElemAssoc(c, 4, 1, &e, &cid);
        if (vis_DirCosPerNode(cid))
            return true;
    }
    return false;
}

// (element, entity, value) triples of the element edges (enttype 2) or faces (3) whose
// association value is not 0.
int EntityTriples(vis_Connect* c, int type, int enttype, int nelem)
{
    // Counts the non-zero associations of every edge or face of every element; the result is the
    // number of 3-integer rows defined.
    int flag = 0;
    vis_ConnectAnyElemEntAssoc(c, type, enttype, &flag);
    if (!flag)
        return 0;
    int count = 0;
    for (int e = 1; e <= nelem; ++e) {
        int n = 0;
        vis_ConnectElemNum(c, enttype, e, &n);
        for (int no = 1; no <= n; ++no) {
            int value = 0;
            vis_ConnectElemEntAssoc(c, type, enttype, e, no, &value);
            if (value != 0)
                ++count;
        }
    }
    return count;
}

void ElemNodeDoubles(vdm_Library* library, int id, const char* name, int rows, std::int64_t length, int nelem,
                     const char* description)
{
    // length counts element nodes, so rows values per element node give rows * length.
    vdm_LibraryDefDesc(library, id, name, rows * length, rows, nelem, SYS_DOUBLE, 2540, description);
}

} // namespace

void vdm_LibraryDefPartName(vis_Connect* connect, vdm_Library* library)
{
    int parts = 0;
    vis_ConnectNumPart(connect, &parts);
    if (parts <= 0)
        return;
    vdm_LibraryDefDesc(library, 1080, "PARTNAME.ID.T", parts, 1, parts, SYS_INTEGER, 2080, "Part Name Identifier");
    // 20 Hollerith words per part.
    vdm_LibraryDefDesc(library, 1081, "PARTNAME.T", 20 * static_cast<std::int64_t>(parts), 20, parts, SYS_HOLLERITH,
                       2080, "Part Name");
}

void vdm_LibraryDefModel(vis_Connect* connect, vdm_Library* library, int nodeflags, int elemflags)
{
    int nnode = 0, nelem = 0;
    vis_ConnectInq(connect, &nnode, &nelem);
    std::int64_t length = 0;
    // Total number of element-node entries, which sizes the per-element-node datasets.
    vis_ConnectLngElemNode(connect, &length);

    vdm_Dataset* d = nullptr;
    // d is reused for each dataset that takes attributes; the datasets are appended in the order
    // of these calls.
    vdm_LibraryDefOne(library, 1012, "PARAMETER.INT.T", 200, 1, 200, SYS_INTEGER, &d);
    if (d) {
        vdm_DatasetAddAttValc(d, "Model", "Parameters");
        vdm_DatasetAddAttValc(d, "Description", "Model Integer Parameters");
    }
    vdm_LibraryDefOne(library, 1013, "PARAMETER.HOL.T", 200, 1, 200, SYS_HOLLERITH, &d);
    if (d) {
        vdm_DatasetAddAttValc(d, "Model", "Parameters");
        vdm_DatasetAddAttValc(d, "Description", "Model Hollerith Parameters");
    }

    // Nodes.
    d = vdm_LibraryDefDesc(library, 1020, "X.N", 3 * static_cast<std::int64_t>(nnode), 3, nnode,
                           nodeflags & 0x10 ? SYS_DOUBLE : SYS_FLOAT, 2080, "Node Coordinates");
    if (d) {
        vdm_DatasetAddAttValc(d, "Contents", "Position");
        vdm_DatasetAddAttValc(d, "DataType", "Vector");
    }
    // The type 10 node table is always defined, subject only to nnode > 0.
    vdm_LibraryDefNodeTable(library, 10, nnode, 1022);
    if (AnyNode(connect, 9))
        vdm_LibraryDefNodeTable(library, 9, nnode, 1042);
    if ((nodeflags & 0x1) && AnyNode(connect, 4))
        vdm_LibraryDefNodeTable(library, 4, nnode, 1025);
    if (nodeflags & 0x2)
        vdm_LibraryDefNodeTable(library, 0, nnode, 1023);
    if (nodeflags & 0x100)
        vdm_LibraryDefNodeTable(library, 5, nnode, 1027);
    if (nodeflags & 0x400)
        vdm_LibraryDefNodeTable(library, 3, nnode, 1028);
    // Types 33 to 36 take ids 1069 to 1072, each only when some node carries it.
    if (nodeflags & 0x800)
        for (int type = 33; type <= 36; ++type)
            if (AnyNode(connect, type))
                vdm_LibraryDefNodeTable(library, type, nnode, 1069 + type - 33);
    if (AnyNode(connect, 42))
        vdm_LibraryDefNodeTable(library, 42, nnode, 1058);

    // Elements.
    d = vdm_LibraryDefDesc(library, 1004, "ELEM.NODE.EL", length, 1, nelem, SYS_INTEGER, 2080, "Element Connectivity");
    if (d)
        vdm_DatasetAddAttValc(d, "Structure", "ElementNode");
    vdm_LibraryDefDesc(library, 1036, "ELEM.SIZE.E", nelem, 1, nelem, SYS_INTEGER, 2080, "Element Connectivity Size");
    vdm_LibraryDefDesc(library, 1037, "ELEM.SHAP.E", nelem, 1, nelem, SYS_INTEGER, 2080, "Element Topological Shape");
    vdm_LibraryDefDesc(library, 1038, "ELEM.MIJK.E", 3 * static_cast<std::int64_t>(nelem), 3, nelem, SYS_INTEGER, 2080,
                       "Element Topological Order");
    vdm_LibraryDefElemTable(library, 0, nelem, 1005);
    vdm_LibraryDefElemTable(library, 8, nelem, 1035);
    vdm_LibraryDefDesc(library, 1008, "ELEM.TYPE.HOL.E", 2 * static_cast<std::int64_t>(nelem), 2, nelem, SYS_HOLLERITH,
                       2080, "Element Type Name");
    vdm_LibraryDefElemTable(library, 10, nelem, 1009);

    struct Flagged
    {
        int flag, type, id;
    };
    // Each entry adds one element table when its flag is set; one flag may add several tables,
    // such as 0x1 with three.
    static const Flagged tables[] = {
        {0x1, 1, 1010},      {0x1, 2, 1011},      {0x1, 4, 1014},      {0x4, 13, 1060},     {0x4, 14, 1062},
        {0x10, 12, 1031},    {0x20, 25, 1032},    {0x40, 26, 1063},    {0x40, 27, 1064},    {0x80, 28, 1065},
        {0x80, 29, 1066},    {0x100, 5, 1015},    {0x400, 3, 1016},    {0x1000, 30, 1017},  {0x40000, 41, 1078},
        {0x400000, 43, 1043}, {0x800000, 44, 1044},
    };
    for (const Flagged& t : tables)
        if (elemflags & t.flag)
            vdm_LibraryDefElemTable(library, t.type, nelem, t.id);
    // Element systems are defined only when flag 0x2 is set and some element takes its system from
    // element data.
    if ((elemflags & 0x2) && AnyElemSystem(connect, nelem)) {
        // Systems given by one vector per node take their data per element node.
        if (AnyPerNodeSystem(connect, nelem)) {
            // Per-node systems take 3 floats per element node; otherwise 3 per element.
            d = vdm_LibraryDefDesc(library, 1018, "ERS.VEC.EL", 3 * length, 3, nelem, SYS_FLOAT, 2540,
                                   "Element System Data");
            if (d)
                vdm_DatasetAddAttValc(d, "Structure", "ElementNode");
        } else {
            vdm_LibraryDefDesc(library, 1018, "ERS.VEC.E", 3 * static_cast<std::int64_t>(nelem), 3, nelem, SYS_FLOAT,
                               2540, "Element System Data");
        }
    }
    if (elemflags & 0x8)
        vdm_LibraryDefDesc(library, 1061, "EMT.VEC.E", 3 * static_cast<std::int64_t>(nelem), 3, nelem, SYS_FLOAT, 2540,
                           "Element Material System Data");
    if (elemflags & 0x800)
        ElemNodeDoubles(library, 1050, "THICKNESS.EL", 1, length, nelem, "Element Node Thickness");
    if (elemflags & 0x2000) {
        ElemNodeDoubles(library, 1053, "FIBERBOT.EL", 1, length, nelem, "Element Node Bottom Fiber");
        ElemNodeDoubles(library, 1054, "FIBERTOP.EL", 1, length, nelem, "Element Node Top Fiber");
    }
    if (elemflags & 0x10000)
        ElemNodeDoubles(library, 1055, "OFFSET.EL", 1, length, nelem, "Element Node Offset");
    if (elemflags & 0x20000)
        ElemNodeDoubles(library, 1052, "OFFSET.VEC.EL", 3, length, nelem, "Element Node Offset Vector");
    if (elemflags & 0x4000) {
        // Types 34 to 36 take ids 1073 to 1075, each only when some element carries it.
        for (int type = 34; type <= 36; ++type)
            if (AnyElem(connect, type))
                vdm_LibraryDefElemTable(library, type, nelem, 1073 + type - 34);
        int edges = EntityTriples(connect, 34, 2, nelem);
        if (edges > 0)
            vdm_LibraryDefDesc(library, 1076, "GEOEDGE.ELEM.EDGE.T", 3 * static_cast<std::int64_t>(edges), 3, edges,
                               SYS_INTEGER, 2080, "Element Edge Geometry Edge");
        int faces = EntityTriples(connect, 35, 3, nelem);
        if (faces > 0)
            vdm_LibraryDefDesc(library, 1077, "GEOFACE.ELEM.FACE.T", 3 * static_cast<std::int64_t>(faces), 3, faces,
                               SYS_INTEGER, 2080, "Element Face Geometry Face");
    }
    if (elemflags & 0x80000) {
        int values = 0, faces = 0;
        vis_ConnectInqElemNorm(connect, &values, &faces);
        // values counts the doubles, in rows of 3 per face entry.
        if (faces > 0) {
            vdm_LibraryDefDesc(library, 1086, "INDX.ELEM.NORM.FACE.T", 2 * static_cast<std::int64_t>(faces), 2, faces,
                               SYS_INTEGER, 2080, "Element Face Normals Indices");
            d = vdm_LibraryDefDesc(library, 1085, "ELEM.NORM.FACE.EFN", values, 3, faces, SYS_DOUBLE, 2080,
                                   "Element Face Normals");
            if (d) {
                vdm_DatasetAddAttValc(d, "Contents", "Normal Unit Vector");
                vdm_DatasetAddAttValc(d, "DataType", "Vector");
                vdm_DatasetAddAttValc(d, "Structure", "ElementFaceNode");
                // The linked index dataset was added just before this one, so
                // vdm_LibraryOrderLinkIndex finds it at a lower slot and leaves both in place.
                vdm_DatasetAddAttValc(d, "Link.Index", "INDX.ELEM.NORM.FACE.T");
            }
        }
    }
    if (elemflags & 0x100000) {
        int values = 0, edges = 0;
        vis_ConnectInqElemTang(connect, &values, &edges);
        if (edges > 0) {
            vdm_LibraryDefDesc(library, 1083, "INDX.ELEM.TANG.EDGE.T", 2 * static_cast<std::int64_t>(edges), 2, edges,
                               SYS_INTEGER, 2080, "Element Edge Tangents Indices");
            d = vdm_LibraryDefDesc(library, 1082, "ELEM.TANG.EDGE.EEN", values, 3, edges, SYS_DOUBLE, 2080,
                                   "Element Edge Tangents");
            if (d) {
                vdm_DatasetAddAttValc(d, "Contents", "Tangent Unit Vector");
                vdm_DatasetAddAttValc(d, "DataType", "Vector");
                vdm_DatasetAddAttValc(d, "Structure", "ElementEdgeNode");
                // As for the normals, the index dataset precedes the tangents, so no swap follows.
                vdm_DatasetAddAttValc(d, "Link.Index", "INDX.ELEM.TANG.EDGE.T");
            }
        }
    }
    if (elemflags & 0x200000)
        vdm_LibraryDefDesc(library, 1041, "ELEM.EIPS.E", nelem, 1, nelem, SYS_INTEGER, 2080,
                           "Element Integration Point Size");
    if (AnyElem(connect, 11))
        vdm_LibraryDefElemTable(library, 11, nelem, 1039);
    if (AnyElem(connect, 42))
        vdm_LibraryDefElemTable(library, 42, nelem, 1059);

    // Parts.
    vdm_LibraryDefPartName(connect, library);
    // IJK part datasets are defined only when the model has IJK parts, with 3 ints per part.
    int ijk = 0;
    vis_ConnectNumPartIJK(connect, &ijk);
    if (ijk > 0) {
        vdm_LibraryDefDesc(library, 1088, "PARTIJK.ID.T", ijk, 1, ijk, SYS_INTEGER, 2080, "Part IJK Identifier");
        vdm_LibraryDefDesc(library, 1089, "PARTIJK.T", 3 * static_cast<std::int64_t>(ijk), 3, ijk, SYS_INTEGER, 2080,
                           "Part IJK Data");
    }
}
