// What the end of a deck's second pass completes once every card is read and the properties
// carry their final ids (vdm_NASFil_CompleteModel): the temperature tables of MATT cards on
// their materials, the film coefficients of convection properties, the convection and
// radiation records on their boundary elements, the material systems of shells and the
// offsets of concentrated masses.
//
// Several of these write values that belong to one element into the property the element
// uses, and Nastran shares one property among many elements (a PSHELL among shells of
// different material systems, a CONM2 property among masses at different places). Such
// values go through one split: a property whose every element gives it the same values
// takes them itself; any other set of values gets a copy of the property under a new id,
// and the elements that give it point at the copy. Elements that give nothing keep their
// property untouched, and no element takes another's values.
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kDriver = "vdm_NASFil_ReadBULKDATA";

enum { kMatSystems = 0x4 };
enum { kHyperelastic = 4 };
// Material values read here: the Young's and Poisson's triples of an orthotropic material,
// the free convection coefficient and the emissivity.
enum { kMatModuli = 7, kMatRatios = 8, kMatFilm = 21, kMatEmissivity = 24 };
// Element property values written here.
enum { kPropMid = 0, kPropSystem = 5, kPropArea = 14, kPropFilm = 61, kPropUnit = 64, kPropMassOffset = 52,
       kPropEmissivity = 135 };
enum { kConvClass = 14 };
enum { kCONM2 = 32 };
// Table types of TABLEM2 and TABLEM3, whose values scale the material's own value.
enum { kScaledTable2 = 2, kScaledTable3 = 3 };
enum { kFactorScale = 1 };

int Stop(vdm_NASFil* fil, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(kDriver, code, detail);
    return code;
}

int ElemAssoc(vis_Connect* c, int type, int e)
{
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &e, &value);
    return value;
}

template <typename T> T* Held(vsy_HashTable* table, int key)
{
    void* found = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &found);
    return static_cast<T*>(found);
}

// A new object sound and held by the table under the key; else it is ended and false.
template <typename T> bool Held(vsy_HashTable* table, int key, T* object)
{
    if (vsy_ObjectError(object) == 0) {
        vsy_HashTableInsert(table, key, object);
        vsy_ObjectError(table);
        if (Held<T>(table, key) == object)
            return true;
    }
    if constexpr (std::is_same_v<T, vis_EProp>)
        vis_EPropEnd(object);
    else
        vis_TCurveEnd(object);
    return false;
}

// ---------------------------------------------------------------- one element's values

// What one element gives the property it is to use: up to two value types, each as numbers
// (the type's full count) or as the id of a table.
struct Change
{
    int elem = 0; // element index
    int pid = 0;  // the property the element is to use
    int n = 0;
    struct Value
    {
        int type;
        int count;    // numbers (1 .. 3)
        int id;       // a table id instead of numbers, 0 for none
        bool integer; // an int value type: v[0] holds it
        double v[3];
    } values[2] = {};

    void number(int type, int count, const double* v, bool integer = false)
    {
        Value& x = values[n++];
        x.type = type;
        x.count = count;
        x.id = 0;
        x.integer = integer;
        for (int k = 0; k < count; ++k)
            x.v[k] = v[k];
    }
    void table(int type, int id)
    {
        Value& x = values[n++];
        x.type = type;
        x.count = 0;
        x.id = id;
        x.integer = false;
    }
    // The value of a double type as the property holds it (numbers or a table); false when
    // it holds none.
    bool copy(vis_EProp* from, int type)
    {
        int flag = 0;
        if (from)
            vis_EPropValueFlag(from, type, &flag);
        if (flag == 2) {
            int id = 0;
            vis_EPropValueId(from, type, &id);
            table(type, id);
            return true;
        }
        if (flag != 1)
            return false;
        int nval = 0, rows = 0, datatype = 0;
        vis_EPropValueParams(from, type, &nval, &rows, &datatype);
        const long long count = static_cast<long long>(nval) * rows;
        if (count < 1 || count > 3)
            return false;
        double v[3] = {};
        vis_EPropValueDouble(from, type, v);
        number(type, static_cast<int>(count), v);
        return true;
    }
    // The text that tells sets of values apart: the property and every value to its bits.
    void key(char* text, int size) const
    {
        int at = vsy_StringFormat(text, size, "%d", pid);
        for (int k = 0; k < n && at < size; ++k) {
            const Value& x = values[k];
            at += vsy_StringFormat(text + at, size - at, x.id ? " %d#%d" : " %d:", x.type, x.id);
            for (int j = 0; j < x.count && !x.id && at < size; ++j)
                at += vsy_StringFormat(text + at, size - at, " %.17g", x.v[j]);
        }
    }
    void write(vis_EProp* p) const
    {
        for (int k = 0; k < n; ++k) {
            const Value& x = values[k];
            if (x.id)
                vis_EPropSetValueId(p, x.type, x.id);
            else if (x.integer)
                vis_EPropSetValuei(p, x.type, static_cast<int>(x.v[0]));
            else
                vis_EPropSetValuedv(p, x.type, x.v);
        }
    }
};

enum { kKeySize = 256 };

// A material's value of one number (mtype) as the property value ptype of the Change: the
// number, or the table that gives it. False when the material (null: none) holds neither.
bool MaterialValue(vis_MProp* mat, int mtype, int ptype, Change* ch)
{
    int flag = 0;
    if (mat)
        vis_MPropValueFlag(mat, mtype, &flag);
    if (flag == 1) {
        double v = 0.0;
        vis_MPropValueDouble(mat, mtype, &v);
        ch->number(ptype, 1, &v);
    } else if (flag == 2) {
        int id = 0;
        vis_MPropValueId(mat, mtype, &id);
        ch->table(ptype, id);
    }
    return flag == 1 || flag == 2;
}

// The split of the Changes that generate(emit) produces (it is run three times and must
// give the same Changes each time): an element named more than once takes its last Change.
// 0, or the code (reported).
template <typename Generate> int SplitProperties(vdm_NASFil* fil, Generate generate)
{
    vis_Connect* c = fil->connect;
    vsy_IntHash* last = vsy_IntHashBegin();    // element -> the ordinal of its last Change
    vsy_IntHash* stays = vsy_IntHashBegin();   // property -> elements that keep it unchanged
    vsy_IntHash* taken = vsy_IntHashBegin();   // property -> 1 once a set of values took it
    vsy_IntDict* made = vsy_IntDictBegin();    // key -> the property its elements use
    auto end = [&](int code) {
        vsy_IntHashEnd(last);
        vsy_IntHashEnd(stays);
        vsy_IntHashEnd(taken);
        vsy_IntDictEnd(made);
        return code ? Stop(fil, code, "Element properties") : 0;
    };
    if (!last || !stays || !taken || !made)
        return end(SYS_ERROR_MEMORY);
    int ordinal = 0;
    generate([&](const Change& ch) { vsy_IntHashInsert(last, ch.elem, ++ordinal); });
    if (vsy_ObjectError(last))
        return end(SYS_ERROR_MEMORY);
    if (ordinal == 0)
        return end(0);
    for (int e = 1; e <= fil->numelems; ++e) {
        const int pid = ElemAssoc(c, VIS_ASSOC_PROPERTY, e);
        int changed = 0;
        vsy_IntHashLookup(last, e, &changed);
        if (pid != 0 && changed == 0) {
            int n = 0;
            vsy_IntHashLookup(stays, pid, &n);
            vsy_IntHashInsert(stays, pid, n + 1);
        }
    }
    int largest = 0;
    vsy_HashTableMaxKey(fil->eprops, &largest);
    int failed = vsy_ObjectError(stays) ? SYS_ERROR_MEMORY : 0;
    ordinal = 0;
    generate([&](const Change& ch) {
        int mine = 0;
        vsy_IntHashLookup(last, ch.elem, &mine);
        if (++ordinal != mine || failed)
            return;
        char key[kKeySize];
        ch.key(key, sizeof key);
        int result = 0;
        vsy_IntDictLookup(made, key, &result);
        if (result == 0) {
            vis_EProp* p = Held<vis_EProp>(fil->eprops, ch.pid);
            if (!p)
                return;
            int n = 0, took = 0;
            vsy_IntHashLookup(stays, ch.pid, &n);
            vsy_IntHashLookup(taken, ch.pid, &took);
            if (n == 0 && !took) {
                // Every element of the property that is left gives it these values.
                vsy_IntHashInsert(taken, ch.pid, 1);
                result = ch.pid;
            } else {
                if (largest == INT_MAX) {
                    failed = SYS_ERROR_OVERFLOW;
                    return;
                }
                vis_EProp* copy = vis_EPropBegin();
                if (!copy) {
                    failed = SYS_ERROR_MEMORY;
                    return;
                }
                vis_EPropCopy(copy, p);
                result = ++largest;
                vis_EPropSetId(copy, result);
                if (!Held(fil->eprops, result, copy)) {
                    failed = SYS_ERROR_MEMORY;
                    return;
                }
                p = copy;
            }
            ch.write(p);
            vsy_IntDictInsert(made, key, result);
            if (vsy_ObjectError(made) || vsy_ObjectError(taken) || vsy_ObjectError(p)) {
                failed = SYS_ERROR_MEMORY;
                return;
            }
        }
        if (ElemAssoc(c, VIS_ASSOC_PROPERTY, ch.elem) != result)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, ch.elem, result);
    });
    if (!failed && vis_ConnectError(c))
        failed = vis_ConnectError(c);
    return end(failed);
}

// ---------------------------------------------------------------- temperature tables

struct Tables
{
    vdm_NASFil* fil;
    int deck = 0;                     // the largest table id of the deck
    int largest = 0;                  // the largest table id
    vsy_IntHash* scaled = nullptr;    // tables scaled in place -> 1
    vsy_IntDict* copies = nullptr;    // "table value" -> the table scaled by that value
    int failed = 0;

    vis_TCurve* find(int id) { return Held<vis_TCurve>(fil->tables, id); }
    // A table of the deck that a MATT card can name: one value per point. The tables made
    // here (above the deck's ids) and any other are none.
    vis_TCurve* named(int id)
    {
        vis_TCurve* t = id >= 1 && id <= deck ? find(id) : nullptr;
        return t && t->nval == 1 && t->npts > 0 ? t : nullptr;
    }

    // A new table under the next free id; null on failure (failed set).
    vis_TCurve* add(int nval)
    {
        if (largest == INT_MAX) {
            failed = SYS_ERROR_OVERFLOW;
            return nullptr;
        }
        vis_TCurve* t = vis_TCurveBegin();
        if (!t) {
            failed = SYS_ERROR_MEMORY;
            return nullptr;
        }
        vis_TCurveDef(t, 0, nval);
        vis_TCurveSetId(t, ++largest);
        if (!Held(fil->tables, largest, t)) {
            failed = SYS_ERROR_MEMORY;
            return nullptr;
        }
        return t;
    }

    // The table of the id as the material value reads it: a TABLEM2 or TABLEM3 table scales
    // the material's value. A table that one value scaled already gives a copy for another
    // value, so that no material takes another's value. Null for an id without a table.
    vis_TCurve* scaledBy(int id, double value)
    {
        vis_TCurve* t = named(id);
        int kind = 0;
        if (t)
            vis_TCurveGetParami(t, 3, &kind);
        if (!t || (kind != kScaledTable2 && kind != kScaledTable3))
            return t;
        char key[64];
        vsy_StringFormat(key, sizeof key, "%d %.17g", id, value);
        int copied = 0;
        vsy_IntDictLookup(copies, key, &copied);
        if (copied != 0)
            return find(copied);
        int done = 0;
        vsy_IntHashLookup(scaled, id, &done);
        vis_TCurve* out = t;
        if (done) {
            out = add(t->nval);
            if (!out)
                return nullptr;
            vis_TCurveSetPWLineardv(out, t->npts, t->x, t->y);
            for (int f = 2; f <= 4; ++f) {
                double v = 0.0;
                vis_TCurveGetFactord(t, f, &v);
                vis_TCurveSetFactord(out, f, v);
            }
            for (int p = 2; p <= 3; ++p) {
                int v = 0;
                vis_TCurveGetParami(t, p, &v);
                vis_TCurveSetParami(out, p, v);
            }
        }
        vis_TCurveSetFactord(out, kFactorScale, value);
        int outid = id;
        vis_TCurveGetId(out, &outid);
        vsy_IntHashInsert(scaled, id, 1);
        vsy_IntDictInsert(copies, key, outid);
        if (vsy_ObjectError(scaled) || vsy_ObjectError(copies) || vsy_ObjectError(out))
            failed = SYS_ERROR_MEMORY;
        return out;
    }
};

int TableId(double value)
{
    const double v = value + 1.0e-12;
    return v >= 1.0 && v < 2147483648.0 ? static_cast<int>(v) : 0;
}

// The tables of one MATT entry's value of several numbers merged into one table of that
// many values per point, under the next free id: a table for each non-zero id (scaled by
// the material's number where its type says so), a constant table of the material's number
// for each zero id. The id, or 0 (failed set on failure).
int MergedTable(Tables& tb, const double* ids, const double* own, int count)
{
    vis_TCurve* curves[21] = {};
    vis_TCurve* constants[21] = {};
    int made = 0;
    double first = 0.0;
    bool found = false;
    for (int k = 0; k < count && !found; ++k)
        if (vis_TCurve* t = tb.named(TableId(ids[k])))
            first = t->x[0], found = true;
    for (int k = 0; k < count && !tb.failed; ++k) {
        const int id = TableId(ids[k]);
        curves[k] = id ? tb.scaledBy(id, own[k]) : nullptr;
        if (curves[k] && curves[k]->npts > 0)
            continue;
        // A constant at an abscissa the tables have, so that it adds no point of its own.
        vis_TCurve* t = vis_TCurveBegin();
        if (!t) {
            tb.failed = SYS_ERROR_MEMORY;
            break;
        }
        constants[made++] = t;
        vis_TCurveDef(t, 0, 1);
        vis_TCurveSetPWLineardv(t, 1, &first, &own[k]);
        curves[k] = t;
    }
    int id = 0;
    if (!tb.failed) {
        if (vis_TCurve* merged = tb.add(count)) {
            vis_TCurveMerge(merged, count, curves);
            if (vsy_ObjectError(merged))
                tb.failed = vsy_ObjectError(merged);
            vis_TCurveGetId(merged, &id);
        }
    }
    for (int k = 0; k < made; ++k)
        vis_TCurveEnd(constants[k]);
    return tb.failed ? 0 : id;
}

// In a plane model the Poisson's ratios go with the moduli: the ratios' table becomes, over
// the points of the moduli's table, the products of the two.
void PlaneRatios(Tables& tb, int moduli, int ratios)
{
    vis_TCurve* e = tb.find(moduli);
    vis_TCurve* nu = tb.find(ratios);
    if (!e || !nu || e->npts < 1 || e->nval != 3 || nu->nval != 3)
        return;
    const int n = e->npts;
    double* x = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
    double* ev = static_cast<double*>(vsy_MallocArray(n, 3 * sizeof(double)));
    double* nv = static_cast<double*>(vsy_MallocArray(n, 3 * sizeof(double)));
    if (x && ev && nv) {
        std::memcpy(x, e->x, static_cast<std::size_t>(n) * sizeof(double));
        vis_TCurveEvaldv(e, n, x, ev);
        vis_TCurveEvaldv(nu, n, x, nv);
        for (long long k = 0; k < 3LL * n; ++k)
            nv[k] *= ev[k];
        vis_TCurveSetPWLineardv(nu, n, x, nv);
        if (vsy_ObjectError(nu))
            tb.failed = vsy_ObjectError(nu);
    } else {
        tb.failed = SYS_ERROR_MEMORY;
    }
    vsy_Free(x);
    vsy_Free(ev);
    vsy_Free(nv);
}

// Every material with a MATT entry (hyperelastic ones aside) takes, for each value the entry
// holds that the material holds too, the table its id names in place of its number: one id
// names its table directly, several are merged into a new table.
int TempMaterials(vdm_NASFil* fil)
{
    int count = 0;
    if (fil->tempmaterials)
        vsy_HashTableCount(fil->tempmaterials, &count);
    if (count == 0)
        return 0;
    Tables tb{fil};
    vsy_HashTableMaxKey(fil->tables, &tb.deck);
    tb.largest = tb.deck;
    tb.scaled = vsy_IntHashBegin();
    tb.copies = vsy_IntDictBegin();
    if (!tb.scaled || !tb.copies)
        tb.failed = SYS_ERROR_MEMORY;
    vsy_HashTableVisit(fil->tempmaterials, true, [&](int mid, void* value) {
        auto* temp = static_cast<vis_MProp*>(value);
        vis_MProp* mat = Held<vis_MProp>(fil->materials, mid);
        if (tb.failed)
            return false;
        if (!mat || mat->type == kHyperelastic)
            return true;
        int ntypes = 0, types[VIS_MPROP_NUMTYPES];
        vis_MPropValueList(temp, &ntypes, types);
        int moduli = 0;
        for (int k = 0; k < ntypes && !tb.failed; ++k) {
            const int type = types[k];
            int flag = 0, n = 0, datatype = 0;
            vis_MPropValueFlag(temp, type, &flag);
            vis_MPropGetParams(temp, type, &n, &datatype);
            if (flag != 1 || n < 1 || n > 21 || datatype != VIS_VALUE_DOUBLE)
                continue;
            double ids[21] = {}, own[21] = {};
            vis_MPropValueDouble(temp, type, ids);
            bool any = false;
            for (int j = 0; j < n; ++j)
                any = any || TableId(ids[j]) != 0;
            // A value the MATT card gives no table keeps its numbers, except the ratios of a
            // plane model whose moduli have tables: they go with the moduli.
            const bool plane = type == kMatRatios && fil->dimension == 2 && moduli != 0;
            if (!any && !plane)
                continue;
            // A value the material does not hold (a field its card left blank, or one of
            // another kind of material) gets no table: the MATT entry is passed over, as a
            // table scaled by a number the material lacks would give 0 at every temperature.
            int ownflag = 0;
            vis_MPropValueFlag(mat, type, &ownflag);
            if (ownflag != 1)
                continue;
            vis_MPropValueDouble(mat, type, own);
            int table = 0;
            if (n == 1) {
                const int id = TableId(ids[0]);
                // An id that names no table leaves the material's number as it is.
                vis_TCurve* t = id ? tb.scaledBy(id, own[0]) : nullptr;
                if (t)
                    vis_TCurveGetId(t, &table);
            } else {
                table = MergedTable(tb, ids, own, n);
                if (type == kMatModuli)
                    moduli = table;
                else if (type == kMatRatios && fil->dimension == 2 && moduli != 0 && table != 0)
                    PlaneRatios(tb, moduli, table);
            }
            if (table != 0)
                vis_MPropSetValueId(mat, type, table);
        }
        if (!tb.failed && vsy_ObjectError(mat))
            tb.failed = vsy_ObjectError(mat);
        return !tb.failed;
    });
    const int failed = tb.failed;
    vsy_IntHashEnd(tb.scaled);
    vsy_IntDictEnd(tb.copies);
    return failed ? Stop(fil, failed, "Temperature tables") : 0;
}

// ---------------------------------------------------------------- convection and boundaries

// Convection properties take their material's free convection coefficient, as a number or
// as the table that gives it.
int ConvectionFilms(vdm_NASFil* fil)
{
    int failed = 0;
    vsy_HashTableVisit(fil->eprops, false, [&](int, void* value) {
        auto* p = static_cast<vis_EProp*>(value);
        int eclass = 0, flag = 0;
        vis_EPropGetClass(p, &eclass);
        vis_EPropValueFlag(p, kPropMid, &flag);
        if (eclass != kConvClass || flag != 1)
            return;
        int mid = 0;
        vis_EPropValueInteger(p, kPropMid, &mid);
        Change ch;
        if (MaterialValue(Held<vis_MProp>(fil->materials, mid), kMatFilm, kPropFilm, &ch))
            ch.write(p);
        if (!failed)
            failed = vsy_ObjectError(p);
    });
    return failed ? Stop(fil, failed, "Convection properties") : 0;
}

// The element index of a boundary element's id, 0 when none has it.
int BoundaryElement(vdm_NASFil* fil, int id)
{
    int k = 0, index = 0;
    if (id > 0)
        vis_IdTranIndex(fil->bndids, id, &k);
    if (k > 0)
        vis_IdTranGetEnt(fil->bndids, k, &index);
    return index >= 1 && index <= fil->numelems ? index : 0;
}

// The second half of a boundary element's band holds the record's ambient points.
void AmbientPoints(vdm_NASFil* fil, int e, const int ambient[8])
{
    int n = 0;
    int* nodes = nullptr;
    vis_ConnectElemNodePtr(fil->connect, e, &n, &nodes);
    if (!nodes || n < 2 || n > VDM_NASFIL_SIDE_NODES)
        return;
    int list[VDM_NASFIL_SIDE_NODES];
    std::memcpy(list, nodes, static_cast<std::size_t>(n) * sizeof(int));
    bool changed = false;
    for (int k = 0; k < n / 2 && k < 8; ++k) {
        int index = 0;
        if (ambient[k] > 0)
            vis_IdTranIndex(fil->nodeids, ambient[k], &index);
        if (index > 0 && list[n / 2 + k] != index) {
            list[n / 2 + k] = index;
            changed = true;
        }
    }
    if (changed)
        vis_ConnectSetElemNode(fil->connect, e, list);
}

// CONV and RADBC records: an element of a record with a convection property takes that
// property, which takes the area and heat-boundary values of the element's own; an element
// of a record without one gives its property the emissivity of its material; every record
// puts its ambient points into the second half of its element's band.
int BoundaryRecords(vdm_NASFil* fil)
{
    if (!fil->boundaries)
        return 0;
    vis_Connect* c = fil->connect;
    auto convection = [&](const vdm_NASFilBoundary& r) -> vis_EProp* {
        return r.pid != 0 ? Held<vis_EProp>(fil->convprops, r.pid) : nullptr;
    };
    int code = SplitProperties(fil, [&](auto emit) {
        vdm_NASFil_ForEachRecord<vdm_NASFilBoundary>(fil->boundaries, [&](const vdm_NASFilBoundary& r) {
            const int e = BoundaryElement(fil, r.eid);
            vis_EProp* conv = convection(r);
            if (!e || !conv)
                return;
            Change ch;
            ch.elem = e;
            vis_EPropGetId(conv, &ch.pid);
            vis_EProp* own = Held<vis_EProp>(fil->eprops, ElemAssoc(c, VIS_ASSOC_PROPERTY, e));
            ch.copy(own, kPropArea);
            ch.copy(own, kPropUnit);
            emit(ch);
        });
    });
    if (code)
        return code;
    code = SplitProperties(fil, [&](auto emit) {
        vdm_NASFil_ForEachRecord<vdm_NASFilBoundary>(fil->boundaries, [&](const vdm_NASFilBoundary& r) {
            const int e = BoundaryElement(fil, r.eid);
            if (!e || convection(r))
                return;
            Change ch;
            ch.elem = e;
            ch.pid = ElemAssoc(c, VIS_ASSOC_PROPERTY, e);
            vis_EProp* own = Held<vis_EProp>(fil->eprops, ch.pid);
            if (!own)
                return;
            // The element's own material (a CHBDYG's radiation material), else its property's.
            int mid = ElemAssoc(c, VIS_ASSOC_MATERIAL, e);
            int flag = 0;
            vis_EPropValueFlag(own, kPropMid, &flag);
            if (mid == 0 && flag == 1)
                vis_EPropValueInteger(own, kPropMid, &mid);
            if (MaterialValue(Held<vis_MProp>(fil->materials, mid), kMatEmissivity, kPropEmissivity, &ch))
                emit(ch);
        });
    });
    if (code)
        return code;
    vdm_NASFil_ForEachRecord<vdm_NASFilBoundary>(fil->boundaries, [&](const vdm_NASFilBoundary& r) {
        if (const int e = BoundaryElement(fil, r.eid))
            AmbientPoints(fil, e, r.ambient);
    });
    if (const int err = vis_ConnectError(c))
        return Stop(fil, err, "Connect");
    return 0;
}

// ---------------------------------------------------------------- shells and masses

// Shells with a material system give it to their property.
int ShellMatSystems(vdm_NASFil* fil)
{
    if (!(fil->matorient & kMatSystems) || !fil->matorients)
        return 0;
    vis_Connect* c = fil->connect;
    return SplitProperties(fil, [&](auto emit) {
        vdm_NASFil_ForEachRecord<vdm_NASFilMatOrient>(fil->matorients, [&](const vdm_NASFilMatOrient& r) {
            int e = r.index;
            if (e == 0)
                vis_ConnectElemIndex(c, r.userid, &e);
            if (e < 1 || e > fil->numelems || r.mcid < 0 || ElemAssoc(c, VIS_ASSOC_CLASS, e) != VDM_NASFIL_KIND_SHELL)
                return;
            Change ch;
            ch.elem = e;
            ch.pid = ElemAssoc(c, VIS_ASSOC_PROPERTY, e);
            if (ch.pid == 0)
                return;
            const double system = r.mcid;
            ch.number(kPropSystem, 1, &system, true);
            emit(ch);
        });
    });
}

// CONM2 masses with a coordinate system: the offset of a system -1 (the centre of gravity
// in global coordinates) becomes relative to the node, and the mass has no system then; the
// offset of a system above 0 turns into global components.
int MassOffsets(vdm_NASFil* fil)
{
    if (fil->nummasses == 0)
        return 0;
    vis_Connect* c = fil->connect;
    auto offset = [&](int e, Change* ch) {
        if (ElemAssoc(c, VDM_NASFIL_ASSOC_CODE, e) != kCONM2 ||
            ElemAssoc(c, VIS_ASSOC_CLASS, e) != VDM_NASFIL_KIND_MASS)
            return false;
        const int cid = ElemAssoc(c, VIS_ASSOC_CSYS, e);
        ch->elem = e;
        ch->pid = ElemAssoc(c, VIS_ASSOC_PROPERTY, e);
        vis_EProp* p = Held<vis_EProp>(fil->eprops, ch->pid);
        if (cid == 0 || !p)
            return false;
        double v[3] = {0.0, 0.0, 0.0};
        int flag = 0;
        vis_EPropValueFlag(p, kPropMassOffset, &flag);
        if (flag == 1)
            vis_EPropValueDouble(p, kPropMassOffset, v);
        if (!vdm_NASFil_MassOffset(c, fil->coordsys, e, cid, v))
            return false;
        ch->number(kPropMassOffset, 3, v);
        return true;
    };
    const int code = SplitProperties(fil, [&](auto emit) {
        for (int e = 1; e <= fil->numelems; ++e) {
            Change ch;
            if (offset(e, &ch))
                emit(ch);
        }
    });
    if (code)
        return code;
    for (int e = 1; e <= fil->numelems; ++e)
        if (ElemAssoc(c, VDM_NASFIL_ASSOC_CODE, e) == kCONM2 && ElemAssoc(c, VIS_ASSOC_CSYS, e) == -1)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, e, 0);
    if (const int err = vis_ConnectError(c))
        return Stop(fil, err, "Connect");
    return 0;
}

} // namespace

int vdm_NASFil_CompleteModel(vdm_NASFil* fil)
{
    if (const int code = TempMaterials(fil))
        return code;
    if (const int code = ConvectionFilms(fil))
        return code;
    if (const int code = BoundaryRecords(fil))
        return code;
    if (const int code = ShellMatSystems(fil))
        return code;
    return MassOffsets(fil);
}
