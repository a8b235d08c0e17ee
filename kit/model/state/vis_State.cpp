/*
 * Holds one value set over the entities of a parent type, optionally with several points per
 * entity (child type 1 or 12) or with sections. vis_StateDef validates the types and fixes nument,
 * data type and values per point. Section counts, layer data and flagged faces or edges may
 * follow. The first value set or vis_StateClear calls vis_State_Storage, which measures the layout
 * once (maxvalues becomes nonzero) and allocates real and imaginary arrays of the current
 * precision for the complex mode. Values of other parents go into those arrays at per-entity
 * offsets; values of parents 2 and 3 go to an element data object, filtered by a flag group.
 */
#include "kit/model/state/vis_State.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "kit/containers/vsy_CVect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/state/vis_StateInternal.h"

namespace {

// Once the running value total passes this limit, offsets switch from int to 64-bit.
// vis_State_OffsetLimit can lower the limit but never raise it above this value.
constexpr std::int64_t kDefaultOffsetLimit = 2000000000;
std::int64_t offsetLimit = kDefaultOffsetLimit;

// One entity's values (times the multiplicity) must fit an int.
constexpr std::int64_t kMaxEntityValues = INT_MAX / 2;

// Start values of params, indexed by parameter type. vis_StateSetParami can change only types 2 to
// 7 and 15 to 18.
const int kInitialParams[VIS_STATE_NPARAM] = {0, 0, 0, 0, 0, 1, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 19};

// Parents 1, 13 and 14 take only child 0; parents 2 and 3 take child 0 or 1; parent 4 also takes
// 12. Any other parent is refused.
bool ValidTypes(int parenttype, int childtype)
{
    switch (parenttype) {
    case 1:
    case 13:
    case 14:
        return childtype == 0;
    case 2:
    case 3:
        return childtype == 0 || childtype == 1;
    case 4:
        return childtype == 0 || childtype == 1 || childtype == 12;
    default:
        return false;
    }
}

// Accepts codes 0..3, the element-result and six-dof codes, and codes from 11 up to, but not
// including, VIS_DATATYPE_MAX.
bool ValidDataType(int datatype)
{
    return (datatype >= 0 && datatype <= 3) || datatype == VIS_ELEMENTRESULT || datatype == VIS_SIXDOF ||
           (datatype >= 11 && datatype < VIS_DATATYPE_MAX);
}

// Resetting maxvalues to 0 marks the state as having no storage, so the next vis_State_Storage
// lays everything out again.
void FreeValues(vis_State* s)
{
    vsy_Free(s->realf);
    vsy_Free(s->imagf);
    vsy_Free(s->reald);
    vsy_Free(s->imagd);
    vsy_Free(s->offsets);
    vsy_Free(s->offsets64);
    s->realf = s->imagf = nullptr;
    s->reald = s->imagd = nullptr;
    s->offsets = nullptr;
    s->offsets64 = nullptr;
    s->offsetform = 0;
    s->total = 0;
    s->maxvalues = 0;
}

// Also drops section counts, layer positions, layers, range, status and the face/edge element data
// and group. It is used by vis_StateDef and by destruction; bound objects such as the mesh are not
// touched.
void FreeAll(vis_State* s)
{
    FreeValues(s);
    vsy_Free(s->nsects);
    vsy_Free(s->laypos);
    vsy_CVectEnd(s->layers);
    vsy_Free(s->range);
    vsy_Free(s->status);
    vis_ElemDatEnd(s->elemdat);
    vis_GroupEnd(s->elemgroup);
    s->nsects = nullptr;
    s->laypos = nullptr;
    s->layers = nullptr;
    s->range = nullptr;
    s->status = nullptr;
    s->elemdat = nullptr;
    s->elemgroup = nullptr;
    s->sectflag = 0;
    s->entpoints = 0;
}

// The largest value count of an entity of p points and sc sections (Tensor states keep
// room for nine values per point, the most a derived Tensor quantity delivers).
std::int64_t RoomFor(const vis_State* s, std::int64_t points)
{
    // For example, 4 points reserve 36 values in a Tensor state and 12 in a Vector state.
    return points * (s->datatype == VIS_TENSOR ? 9 : s->nvals);
}

// Walks the entities of a point or section layout: counts per entity, the maxima and the
// total; with `build`, the offsets too (switching to 64-bit beyond the limit). False when
// an entity's values do not fit an int or memory fails (nothing kept then).
bool WalkPoints(vis_State* s, bool build, int* maxpoints, int* maxvalues, int* maxsects, std::int64_t* total)
{
    int* off32 = nullptr;
    std::int64_t* off64 = nullptr;
    // Uses nument + 2 entries. Index i holds the first value of entity i (ids start at 1), and
    // index nument + 1 holds the end of the last entity.
    const std::int64_t slots = static_cast<std::int64_t>(s->nument) + 2;
    if (build) {
        off32 = static_cast<int*>(vsy_MallocArray(slots, sizeof(int)));
        if (!off32)
            return false;
        off32[0] = off32[1] = 0;
    }
    std::int64_t t = 0;
    // The maxima start at one point, one section and the room of one point, so a layout whose
    // entities have no points still reports usable sizes.
    std::int64_t mp = 1, ms = 1, mv = RoomFor(s, 1);
    bool ok = true;
    for (int i = 1; i <= s->nument && ok; ++i) {
        const std::int64_t p = vis_State_GridPoints(s, i);
        // Sections multiply the points. An element of 8 points and 3 sections takes 24 point
        // slots, which is 24 × nvals stored values.
        const std::int64_t sc = s->sectflag ? s->nsects[i] : 1;
        const std::int64_t sp = sc * p; // both below 2^31
        // Refusing here keeps the int casts of the maxima and of each entity's count in range;
        // nothing is built then.
        if (sp > kMaxEntityValues || RoomFor(s, sp) > kMaxEntityValues) {
            ok = false;
            break;
        }
        // Values actually stored, as opposed to the larger room RoomFor reserves for derived
        // Tensor quantities.
        const std::int64_t count = sp * s->nvals;
        mp = p > mp ? p : mp;
        ms = sc > ms ? sc : ms;
        mv = RoomFor(s, sp) > mv ? RoomFor(s, sp) : mv;
        t += count;
        if (!build)
            continue;
        // The first time the total passes the limit, the int offsets written so far (indices 0..i)
        // move to a 64-bit array and the int array is freed. Later entries go only to the 64-bit
        // array.
        if (!off64 && t > offsetLimit) {
            off64 = static_cast<std::int64_t*>(vsy_MallocArray(slots, sizeof(std::int64_t)));
            if (!off64) {
                ok = false;
                break;
            }
            for (int k = 0; k <= i; ++k)
                off64[k] = off32[k];
            vsy_Free(off32);
            off32 = nullptr;
        }
        if (off64)
            off64[i + 1] = t;
        else
            off32[i + 1] = static_cast<int>(t);
    }
    // On failure whichever offset array exists is freed, so the state keeps no partial offsets.
    if (!ok) {
        vsy_Free(off32);
        vsy_Free(off64);
        return false;
    }
    *maxpoints = static_cast<int>(mp);
    *maxsects = static_cast<int>(ms);
    *maxvalues = static_cast<int>(mv);
    *total = t;
    // offsetform tells vis_State_Offset which of the two arrays to read.
    if (build) {
        s->offsets = off32;
        s->offsets64 = off64;
        s->offsetform = off64 ? 1 : 0;
    }
    return true;
}

bool Layout(vis_State* s)
{
    // Face and edge values live in the element data object, so there are no arrays (total 0). The
    // room is sized by the largest flagged point count so far.
    if (vis_State_EdgeOrFace(s)) {
        s->maxpoints = s->entpoints > 1 ? s->entpoints : 1;
        s->maxsects = 1;
        s->total = 0;
        s->maxvalues = static_cast<int>(RoomFor(s, s->maxpoints));
        return true;
    }
    // Per-point or sectioned values get variable-length slots located through offsets.
    if (vis_State_PointLayout(s)) {
        int mp = 1, mv = 0, ms = 1;
        std::int64_t total = 0;
        if (!WalkPoints(s, true, &mp, &mv, &ms, &total))
            return false;
        s->maxpoints = mp;
        s->maxsects = ms;
        s->maxvalues = mv;
        s->total = total + 1;
        return true;
    }
    // Otherwise each entity has a fixed slot of nvals values at id × nvals, and slot 0 is
    // allocated but unused. For example, nument 10 and nvals 3 give a total of 33.
    s->maxpoints = 1;
    s->maxsects = 1;
    s->maxvalues = static_cast<int>(RoomFor(s, 1));
    s->total = (static_cast<std::int64_t>(s->nument) + 1) * s->nvals;
    return true;
}

// An array of `count` values of the precision in force, zeroed.
void* NewArray(const vis_State* s, std::int64_t count)
{
    // Precision 2 means floats, anything else doubles. Float arrays are always zeroed, double
    // arrays only while zerofill is set, and a count of 0 still allocates one value.
    const std::size_t width = s->precision == 2 ? sizeof(float) : sizeof(double);
    void* a = vsy_MallocArray(count > 0 ? count : 1, width);
    if (a && (s->precision != 2 || s->zerofill))
        vsy_ByteZero(a, count * static_cast<std::int64_t>(width));
    return a;
}

bool MakeArrays(vis_State* s)
{
    if (vis_State_EdgeOrFace(s))
        return true;
    // Bit 0 of the parts selects the real array and bit 1 the imaginary one. An existing array is
    // kept, so a repeated call only adds the arrays that are missing.
    const int parts = vis_State_Parts(s->complexmode);
    for (int p = 0; p < 2; ++p) {
        if (!(parts >> p & 1))
            continue;
        if (s->precision == 2) {
            float*& a = p == 0 ? s->realf : s->imagf;
            if (!a && !(a = static_cast<float*>(NewArray(s, s->total))))
                return false;
        } else {
            double*& a = p == 0 ? s->reald : s->imagd;
            if (!a && !(a = static_cast<double*>(NewArray(s, s->total))))
                return false;
        }
    }
    return true;
}

bool BadId(vis_State* s, const char* name, int id)
{
    // Entity ids run from 1 to nument.
    if (id >= 1 && id <= s->nument)
        return false;
    s->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", id);
    return true;
}

bool RefuseMode(vis_State* s, const char* name)
{
    // Only complex modes 1, 3 and 5 give parts; any other mode refuses to store values.
    if (vis_State_Parts(s->complexmode))
        return false;
    s->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "complexmode= %d", s->complexmode);
    return true;
}

// Lays out storage for a value set; false after a report under name.
bool Ready(vis_State* s, const char* name)
{
    // Child-point and face/edge states need a bound mesh whose entity count matches nument before
    // storage can be laid out.
    if (vis_State_NeedsMesh(s) && !vis_State_CheckMesh(s, name, "GridFun object", true))
        return false;
    if (vis_State_Storage(s))
        return true;
    vsy_ErrorReport(name, s->ierr, "Malloc state");
    return false;
}

// Copies one entity's slot of cnt values from the caller's layout (multiplicity
// interleaved) into the arrays of the complex mode.
template <typename In, typename Out> void Put(const In* in, Out* out, std::int64_t cnt, int first, int stride)
{
    // The conversion is chosen at compile time: doubles going into float arrays go through
    // vsy_DoubleToFloat, and every other pairing is a plain assignment.
    for (std::int64_t k = 0; k < cnt; ++k) {
        if constexpr (sizeof(In) > sizeof(Out))
            vsy_DoubleToFloat(&in[first + stride * k], &out[k], 1);
        else
            out[k] = in[first + stride * k];
    }
}

template <typename T> void PutEntity(vis_State* s, std::int64_t at, std::int64_t cnt, const T* values)
{
    // For example, complexmode 5 gives parts 3 and stride 2, so the real array takes input values
    // 0, 2, 4 … and the imaginary array 1, 3, 5 …. Modes 1 and 3 copy the input contiguously into
    // their single array.
    const int parts = vis_State_Parts(s->complexmode);
    const int stride = parts == 3 ? 2 : 1;
    for (int p = 0; p < 2; ++p) {
        if (!(parts >> p & 1))
            continue;
        const int first = parts == 3 ? p : 0;
        if (s->precision == 2)
            Put(values, (p == 0 ? s->realf : s->imagf) + at, cnt, first, stride);
        else
            Put(values, (p == 0 ? s->reald : s->imagd) + at, cnt, first, stride);
    }
}

template <typename T> void ElemDatPut(vis_ElemDat* e, int id, int no, const T* values)
{
    // Float input goes to the float setter, double input to the dv setter.
    if constexpr (sizeof(T) == sizeof(float))
        vis_ElemDatSetData(e, id, no, values);
    else
        vis_ElemDatSetDatadv(e, id, no, values);
}

// The element data refused a value set (it reported); the state takes its code.
bool ElemDatFailed(vis_State* s)
{
    // Read after each element-data call; a nonzero code is copied into ierr and stops the caller.
    const int code = vsy_ObjectError(s->elemdat);
    if (code)
        s->ierr = code;
    return code != 0;
}

template <typename T> void SetData(vis_State* s, const char* name, int id, const T* values)
{
    // The id and complex mode are checked before storage is laid out, so a refused call allocates
    // nothing.
    if (BadId(s, name, id) || RefuseMode(s, name) || !Ready(s, name))
        return;
    if (vis_State_EdgeOrFace(s)) {
        const int mult = s->multiplicity;
        const int n = vis_GridFun_ElemNum(s->gridfun, s->parenttype, id);
        std::int64_t pos = 0;
        // The caller's array holds only the flagged faces or edges, back to back in face-number
        // order, each taking its point count × nvals × multiplicity values.
        for (int no = 1; no <= n; ++no) {
            if (!vis_GroupEntFlag(s->elemgroup, id, no))
                continue;
            ElemDatPut(s->elemdat, id, no, values + pos);
            if (ElemDatFailed(s))
                return;
            pos += static_cast<std::int64_t>(vis_State_EntPoints(s, id, no)) * s->nvals * mult;
        }
    } else {
        // The layout supplies the offset and the per-part count; PutEntity then spreads the
        // possibly interleaved input over the parts.
        PutEntity(s, vis_State_Offset(s, id), vis_State_Count(s, id), values);
    }
    // Marks the entity as having values; vis_StateClear and vis_StateDef reset the mark.
    s->status[id] = 1;
}

// Most points flagged on element id (the sum over its flagged faces or edges).
void CountFlagged(vis_State* s, int id)
{
    const int n = vis_GridFun_ElemNum(s->gridfun, s->parenttype, id);
    std::int64_t points = 0;
    for (int no = 1; no <= n; ++no)
        if (vis_GroupEntFlag(s->elemgroup, id, no))
            points += vis_State_EntPoints(s, id, no);
    // Capped so that nine values per point still fit kMaxEntityValues.
    if (points > kMaxEntityValues / 9)
        points = kMaxEntityValues / 9;
    if (points > s->entpoints)
        s->entpoints = static_cast<int>(points);
    // Once storage exists, the room grows to fit the new count instead of the layout being built
    // again.
    if (vis_State_HasStorage(s) && s->entpoints > s->maxpoints) {
        s->maxpoints = s->entpoints;
        s->maxvalues = static_cast<int>(RoomFor(s, s->maxpoints));
    }
}

// Checks faces (or edges) nos[0..n-1] of element id; false after a report under name.
bool CheckEntities(vis_State* s, const char* name, int id, int n, const int* nos)
{
    // Only parent types 2 and 3 have faces or edges.
    if (!vis_State_EdgeOrFace(s)) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "ElemEnt specified for non-face/edge state");
        return false;
    }
    if (BadId(s, name, id))
        return false;
    if (n < 0) {
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "n= %d", n);
        return false;
    }
    // Face numbers are checked against the mesh, so a matching mesh must be bound first.
    if (!vis_State_CheckMesh(s, name, "GridFun object", true))
        return false;
    const int count = vis_GridFun_ElemNum(s->gridfun, s->parenttype, id);
    // Any out-of-range number refuses the whole call before anything is flagged.
    for (int k = 0; k < n; ++k) {
        if (nos[k] < 1 || nos[k] > count) {
            s->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "no= %d", nos[k]);
            return false;
        }
    }
    return true;
}

// Flags checked faces (or edges) of element id; false after a report under name.
bool FlagEntities(vis_State* s, const char* name, int id, int n, const int* nos)
{
    for (int k = 0; k < n; ++k)
        vis_GroupSetEntFlag(s->elemgroup, id, nos[k], 1);
    if (vsy_ObjectError(s->elemgroup)) {
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc state");
        return false;
    }
    CountFlagged(s, id);
    return true;
}

template <typename T> void SetDataElemEnt(vis_State* s, const char* name, int id, int no, const T* values)
{
    // Values of a face or edge that is not flagged would never be delivered: setting them
    // flags it.
    if (!CheckEntities(s, name, id, 1, &no) || RefuseMode(s, name) || !FlagEntities(s, name, id, 1, &no) ||
        !Ready(s, name))
        return;
    // Flagging happens before Ready so that the layout sees the new point count; the values then
    // go straight to the element data.
    ElemDatPut(s->elemdat, id, no, values);
    if (ElemDatFailed(s))
        return;
    s->status[id] = 1;
}

bool NonElement(vis_State* s, const char* name)
{
    // Sections, layer positions and layers apply only to parent type 4.
    if (s->parenttype == 4)
        return false;
    s->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReport(name, SYS_ERROR_OPERATION, "Section specified for non-element state");
    return true;
}

// An array of entities 1..nument, every entry `value`; false after a memory report.
bool MakeEntityInts(vis_State* s, const char* name, int** array, int value)
{
    // An existing array keeps its entries; only the first call fills every entry, index 0
    // included, with value.
    if (*array)
        return true;
    *array = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(s->nument) + 1, sizeof(int)));
    if (!*array) {
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc state");
        return false;
    }
    vsy_IntFill(*array, static_cast<std::int64_t>(s->nument) + 1, value);
    return true;
}

bool MakeLayers(vis_State* s, const char* name)
{
    // Created once with nument entries; if creation or definition fails, layers is left null.
    if (s->layers)
        return true;
    s->layers = vsy_CVectBegin();
    if (s->layers)
        vsy_CVectDef(s->layers, s->nument);
    if (!s->layers || vsy_ObjectError(s->layers)) {
        vsy_CVectEnd(s->layers);
        s->layers = nullptr;
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc state");
        return false;
    }
    return true;
}

// The derived quantity of a derive code for a data type: 0 and the stored code, derived
// nvals and derived data type, or the error code (SYS_ERROR_OPERATION for a data-type
// code of another type, SYS_ERROR_ENUM otherwise).
int DeriveTable(int datatype, int derive, int* code, int* dnvals, int* dtype)
{
    // scalar yields one value of type VIS_SCALAR; group yields a given count and type.
    auto scalar = [&](int c) { *code = c; *dnvals = 1; *dtype = VIS_SCALAR; return 0; };
    auto group = [&](int c, int n, int t) { *code = c; *dnvals = n; *dtype = t; return 0; };
    // A derive of -1, or the data type's own code, selects the stored values unchanged.
    if (derive == -1 || derive == datatype) {
        vis_DataTypeNumVals(datatype, dnvals);
        *code = datatype;
        *dtype = datatype;
        return 0;
    }
    // Codes 0..265 are data-type codes; any of them other than the state's own is a type mismatch.
    if (derive >= 0 && derive <= 265)
        return SYS_ERROR_OPERATION;
    const bool vector = datatype == VIS_VECTOR, sixdof = datatype == VIS_SIXDOF;
    // Vector and six-dof states share 326..329. For six-dof they map to 411..413 and 417, so 327
    // becomes 412.
    if (derive >= 326 && derive <= 328 && (vector || sixdof))
        return scalar(vector ? derive : 411 + derive - 326);
    if (derive == 329 && (vector || sixdof))
        return scalar(vector ? 329 : 417);
    // Tensor codes 331..351 give single values, 352 the three principal values as a vector, and
    // 353 nine direction values as a general tensor.
    if (datatype == VIS_TENSOR) {
        if (derive >= 331 && derive <= 351)
            return scalar(derive);
        if (derive == 352)
            return group(352, 3, VIS_VECTOR);
        if (derive == 353)
            return group(353, 9, VIS_GENERALTENSOR);
    }
    if (datatype == VIS_GENERALTENSOR) {
        if (derive >= 361 && derive <= 369)
            return scalar(derive);
        if (derive == 370)
            return group(370, 6, VIS_TENSOR);
        if (derive >= 371 && derive <= 373)
            return group(derive, 3, VIS_VECTOR);
    }
    if (datatype == VIS_ELEMENTRESULT &&
        ((derive >= 381 && derive <= 388) || (derive >= 391 && derive <= 397) || (derive >= 400 && derive <= 405)))
        return scalar(derive);
    if (sixdof) {
        if (derive >= 411 && derive <= 418)
            return scalar(derive);
        if (derive == 419 || derive == 420)
            return group(derive, 3, VIS_VECTOR);
    }
    // ScalarsN: the component must be one of the N.
    if (datatype > VIS_SCALARS && derive >= 421 && derive - 421 < datatype - VIS_SCALARS)
        return scalar(derive);
    return SYS_ERROR_ENUM;
}

} // namespace

// ---------------------------------------------------------------- internal helpers

std::int64_t vis_State_OffsetLimit(std::int64_t limit)
{
    // Returns the previous limit. Zero, negative or above-default values restore the default, and
    // only layouts built afterwards are affected.
    const std::int64_t old = offsetLimit;
    offsetLimit = limit <= 0 || limit > kDefaultOffsetLimit ? kDefaultOffsetLimit : limit;
    return old;
}

int vis_State_HasStorage(const vis_State* state)
{
    // maxvalues stays 0 until a layout is measured, so it marks whether storage exists.
    return state->maxvalues != 0;
}

bool vis_State_Measure(vis_State* state, int* maxpoints, int* maxvalues, int* maxsects)
{
    vis_State* s = state;
    // For point or section layouts of non-face states, this measures by walking the entities
    // without building offsets or changing the state. Other states report one point (or the
    // flagged count for faces and edges) and one section.
    if (vis_State_PointLayout(s) && !vis_State_EdgeOrFace(s)) {
        std::int64_t total = 0;
        return WalkPoints(s, false, maxpoints, maxvalues, maxsects, &total);
    }
    *maxpoints = vis_State_EdgeOrFace(s) && s->entpoints > 1 ? s->entpoints : 1;
    *maxsects = 1;
    *maxvalues = static_cast<int>(RoomFor(s, *maxpoints));
    return true;
}

bool vis_State_Storage(vis_State* state)
{
    // Layout runs only while no storage exists, so the sizes are fixed by the first call; growth
    // afterwards comes only from CountFlagged.
    if (!vis_State_HasStorage(state) && !Layout(state)) {
        state->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    if (!MakeArrays(state)) {
        state->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    return true;
}

std::int64_t vis_State_Offset(const vis_State* state, int id)
{
    // Without offsets, entity id starts at id × nvals.
    if (!state->offsets && !state->offsets64)
        return static_cast<std::int64_t>(id) * state->nvals;
    return state->offsetform ? state->offsets64[id] : state->offsets[id];
}

std::int64_t vis_State_Count(const vis_State* state, int id)
{
    if (!state->offsets && !state->offsets64)
        return state->nvals;
    // With offsets, the count is the gap to the next entity's start. For example, offsets 0, 0,
    // 24, 30 give entity 1 24 values and entity 2 six.
    return vis_State_Offset(state, id + 1) - vis_State_Offset(state, id);
}

bool vis_State_EdgeOrFace(const vis_State* state)
{
    return state->parenttype == 2 || state->parenttype == 3;
}

bool vis_State_PointLayout(const vis_State* state)
{
    // Child points or sections need variable-length slots.
    return state->childtype != 0 || state->sectflag;
}

bool vis_State_NeedsMesh(const vis_State* state)
{
    return state->childtype != 0 || vis_State_EdgeOrFace(state);
}

bool vis_State_CheckMesh(vis_State* state, const char* name, const char* nullDetail, bool setFlag)
{
    if (!state->gridfun) {
        if (setFlag)
            state->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, nullDetail);
        return false;
    }
    // Parent types 13 and 14 skip the entity count check.
    if (state->parenttype == 13 || state->parenttype == 14)
        return true;
    // Parent 1 is compared with the mesh's count of kind 1, every other parent with its count of
    // kind 4.
    if (vis_GridFun_Number(state->gridfun, state->parenttype == 1 ? 1 : 4) != state->nument) {
        if (setFlag)
            state->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "Entity number mismatch");
        return false;
    }
    return true;
}

int vis_State_Parts(int complexmode)
{
    // A bit mask of the stored parts: 1 for the real array only, 2 for the imaginary array only, 3
    // for both. Any other mode gives 0.
    return complexmode == 1 ? 1 : complexmode == 3 ? 2 : complexmode == 5 ? 3 : 0;
}

int vis_State_GridPoints(vis_State* state, int id)
{
    // Child type 1 uses the element's count from vis_GridFun_ElemNum of kind 1, child type 12 the
    // count from vis_GridFun_NumEIP; other states have one point per entity.
    if (state->childtype == 1)
        return vis_GridFun_ElemNum(state->gridfun, 1, id);
    if (state->childtype == 12)
        return vis_GridFun_NumEIP(state->gridfun, id);
    return 1;
}

int vis_State_EntPoints(vis_State* state, int id, int no)
{
    // Only child type 1 gives a face or edge several points, taken from the mesh.
    if (state->childtype != 1)
        return 1;
    return vis_GridFun_EntNodeCount(state->gridfun, state->parenttype, id, no);
}

// ---------------------------------------------------------------- lifecycle

vis_State* vis_StateBegin()
{
    // A failed allocation passes null to Construct, which reports it, and null is returned.
    auto* s = static_cast<vis_State*>(vsy_Malloc(sizeof(vis_State)));
    vis_State_Construct(s);
    return s;
}

void vis_State_Construct(vis_State* state)
{
    if (!state) {
        vsy_ErrorReport("State", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vis_State* s = state;
    s->ierr = 0;
    // Defaults: float precision, complex mode 1, one value per entity, zero-fill on, and no
    // storage (maxvalues 0).
    s->precision = 2;
    s->nument = 0;
    s->parenttype = 0;
    s->childtype = 0;
    s->datatype = 0;
    s->multiplicity = 1;
    s->strainflag = 0;
    s->magphaseflag = 0;
    s->integerflag = 0;
    s->complexmode = 1;
    s->complexflag = 0;
    s->nparts = 1;
    s->gridfun = nullptr;
    s->csysidtran = nullptr;
    s->csyshash = nullptr;
    s->elemdathash = nullptr;
    s->dircos = nullptr;
    s->rotang = nullptr;
    s->object2580 = nullptr;
    s->elemdat = nullptr;
    s->elemgroup = nullptr;
    s->realf = s->imagf = nullptr;
    s->reald = s->imagd = nullptr;
    s->total = 0;
    s->offsetform = 0;
    s->offsets = nullptr;
    s->offsets64 = nullptr;
    s->sectflag = 0;
    s->nsects = nullptr;
    s->laypos = nullptr;
    s->layers = nullptr;
    s->nvals = 1;
    s->maxpoints = 1;
    s->maxvalues = 0;
    s->maxsects = 0;
    s->range = nullptr;
    s->status = nullptr;
    s->derive = 0;
    s->dnvals = 1;
    s->dtype = 0;
    s->section = 1;
    s->system = 0;
    s->systemtype = 0;
    for (int i = 0; i < VIS_STATE_NPARAM; ++i)
        s->params[i] = kInitialParams[i];
    s->zerofill = 1;
    s->entpoints = 0;
}

void vis_State_Destruct(vis_State* state)
{
    FreeAll(state);
}

void vis_StateEnd(vis_State* state)
{
    if (!state)
        return;
    vis_State_Destruct(state);
    vsy_Free(state);
}

void vis_StatePre(vis_State* state, int ipre)
{
    static const char* const kName = "vis_StatePre";
    if (ipre != 2 && ipre != 4) {
        state->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "ipre= %d", ipre);
        return;
    }
    // Precision shapes the arrays, so it can change only before storage exists; repeating the
    // current precision is accepted at any time.
    if (ipre != state->precision && vis_State_HasStorage(state)) {
        state->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kName, SYS_ERROR_OPERATION, "Precision redefined, ipre= %d", ipre);
        return;
    }
    state->precision = ipre;
    if (state->elemdat)
        vis_ElemDatPre(state->elemdat, ipre);
}

void vis_StateDef(vis_State* state, int nument, int parenttype, int childtype, int datatype)
{
    static const char* const kName = "vis_StateDef";
    vis_State* s = state;
    if (nument <= 0) {
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "nument= %d", nument);
        return;
    }
    if (!ValidTypes(parenttype, childtype)) {
        s->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "parenttype= %d, childtype= %d", parenttype, childtype);
        return;
    }
    if (!ValidDataType(datatype)) {
        s->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "datatype= %d", datatype);
        return;
    }
    // The new storage first, so that a failure leaves the state as it was.
    const std::int64_t n1 = static_cast<std::int64_t>(nument) + 1;
    auto* status = static_cast<unsigned char*>(vsy_MallocArray(n1, 1));
    vis_ElemDat* elemdat = nullptr;
    vis_Group* group = nullptr;
    bool ok = status != nullptr;
    // Only face and edge parents get an element data object and a flag group, both defined over
    // nument entities and bound to the mesh if one is set.
    if (ok && (parenttype == 2 || parenttype == 3)) {
        elemdat = vis_ElemDatBegin();
        group = elemdat ? vis_GroupBegin() : nullptr;
        ok = group != nullptr;
        if (ok) {
            vis_ElemDatPre(elemdat, s->precision);
            vis_ElemDatDef(elemdat, nument, parenttype, childtype, datatype);
            if (s->gridfun)
                vis_ElemDatSetObject(elemdat, 2070, s->gridfun);
            vis_GroupDef(group, nument, 4, parenttype);
            ok = !vsy_ObjectError(elemdat) && !vsy_ObjectError(group);
        }
    }
    if (!ok) {
        vsy_Free(status);
        vis_ElemDatEnd(elemdat);
        vis_GroupEnd(group);
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Malloc state");
        return;
    }
    // The old content is freed only after every new allocation has succeeded. Derive, flags and
    // complex mode return to their defaults, while precision, the bound objects, section and
    // system stay.
    FreeAll(s);
    vsy_ByteZero(status, n1);
    s->status = status;
    s->elemdat = elemdat;
    s->elemgroup = group;
    s->nument = nument;
    s->parenttype = parenttype;
    s->childtype = childtype;
    s->datatype = datatype;
    // The derived count and type start out equal to the stored ones.
    vis_DataTypeNumVals(datatype, &s->nvals);
    s->dnvals = s->nvals;
    s->derive = datatype;
    s->dtype = datatype;
    s->strainflag = 0;
    s->magphaseflag = 0;
    s->integerflag = 0;
    s->complexflag = 0;
    s->multiplicity = 1;
    s->nparts = 1;
    s->complexmode = 1;
    s->systemtype = parenttype;
    s->maxpoints = 1;
    s->maxvalues = 0;
    s->maxsects = 0;
}

void vis_StateInq(vis_State* state, int* nument, int* parenttype, int* childtype, int* datatype)
{
    *nument = state->nument;
    *parenttype = state->parenttype;
    *childtype = state->childtype;
    *datatype = state->datatype;
}

void vis_StateSetObject(vis_State* state, int objecttype, void* object)
{
    switch (objecttype) {
    // Binding a mesh also passes it on to an existing element data object.
    case 2070:
        state->gridfun = static_cast<vis_GridFun*>(object);
        if (state->elemdat)
            vis_ElemDatSetObject(state->elemdat, 2070, object);
        return;
    case 2090:
        state->dircos = static_cast<vis_State*>(object);
        return;
    case 2091:
        state->rotang = static_cast<vis_State*>(object);
        return;
    case 2110:
        state->csysidtran = static_cast<vis_IdTran*>(object);
        return;
    case 2580:
        state->object2580 = object;
        return;
    // Any other object type is refused, and the existing bindings stay.
    default:
        state->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_StateSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
    }
}

void vis_StateGetObject(vis_State* state, int objecttype, void** object)
{
    switch (objecttype) {
    case 2070:
        *object = state->gridfun;
        return;
    case 2090:
        *object = state->dircos;
        return;
    case 2091:
        *object = state->rotang;
        return;
    case 2110:
        *object = state->csysidtran;
        return;
    case 2580:
        *object = state->object2580;
        return;
    default:
        state->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_StateGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
    }
}

void vis_StateSetHashTable(vis_State* state, int type, vsy_HashTable* hashtable)
{
    if (type == 2100) {
        state->csyshash = hashtable;
    } else if (type == 2540) {
        state->elemdathash = hashtable;
    } else {
        state->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_StateSetHashTable", SYS_ERROR_OBJECTTYPE, "type= %d", type);
    }
}

void vis_StateSetStrainType(vis_State* state, int flag)
{
    state->strainflag = flag;
}

void vis_StateSetMagPhase(vis_State* state, int flag)
{
    state->magphaseflag = flag;
}

void vis_StateGetMagPhase(vis_State* state, int* flag)
{
    *flag = state->magphaseflag;
}

void vis_StateSetInteger(vis_State* state, int flag)
{
    state->integerflag = flag;
}

void vis_StateSetParami(vis_State* state, int type, int value)
{
    static const char* const kName = "vis_StateSetParami";
    int code = 0;
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 15:
    case 17:
        break;
    // Only types 6, 7, 16 and 18 have their values checked; types 2 to 5, 15 and 17 accept any
    // value.
    case 6:
        if (value < 8 || value > 13)
            code = SYS_ERROR_ENUM;
        break;
    case 7:
        if (value != 1 && (value < 8 || value > 12) && value != 14)
            code = SYS_ERROR_ENUM;
        break;
    case 16:
        if (value < 9 || value > 25)
            code = SYS_ERROR_VALUE;
        break;
    case 18:
        if (value != 19 && value != 20)
            code = SYS_ERROR_ENUM;
        break;
    default:
        state->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (code) {
        state->ierr = code;
        vsy_ErrorReportf(kName, code, "iparam= %d", value);
        return;
    }
    state->params[type] = value;
}

void vis_StateSetComplexMode(vis_State* state, int complexmode)
{
    // Only mode 6 is refused here; any mode other than 1, 3 and 5 is stored but makes later value
    // sets fail in RefuseMode.
    if (complexmode == 6) {
        state->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_StateSetComplexMode", SYS_ERROR_ENUM, "complexmode= %d", complexmode);
        return;
    }
    state->complexmode = complexmode;
    if (complexmode == 3 || complexmode == 5) {
        state->complexflag = 1;
        state->nparts = 2;
    }
    // Mode 5 interleaves real and imaginary values, so each entity's input is twice as long, and
    // face/edge positions advance by this multiplicity.
    state->multiplicity = complexmode == 5 ? 2 : 1;
    if (state->elemdat)
        vis_ElemDatSetComplexMode(state->elemdat, complexmode);
}

void vis_StateGetComplexMode(vis_State* state, int* complexmode)
{
    *complexmode = state->complexmode;
}

void vis_StateSetSection(vis_State* state, int section)
{
    if (section < -2) {
        state->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_StateSetSection", SYS_ERROR_VALUE, "section= %d", section);
        return;
    }
    // -1 is stored as 1; -2, 0 and positive values are kept as given.
    state->section = section == -1 ? 1 : section;
}

void vis_StateGetSection(vis_State* state, int* section)
{
    *section = state->section;
}

void vis_StateSetSystem(vis_State* state, int system)
{
    if (system < 0 || system > 3) {
        state->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_StateSetSystem", SYS_ERROR_ENUM, "system= %d", system);
        return;
    }
    state->system = system;
}

void vis_StateGetSystem(vis_State* state, int* system)
{
    *system = state->system;
}

void vis_StateSetSystemType(vis_State* state, int systemtype)
{
    // Only 1 and 4 are accepted. 4 is refused for parent type 1, and 1 for element states without
    // child points.
    int code = 0;
    if (systemtype == 4)
        code = state->parenttype == 1 ? SYS_ERROR_OPERATION : 0;
    else if (systemtype == 1)
        code = state->parenttype == 4 && state->childtype == 0 ? SYS_ERROR_OPERATION : 0;
    else
        code = SYS_ERROR_ENUM;
    if (code) {
        state->ierr = code;
        vsy_ErrorReportf("vis_StateSetSystemType", code, "systemtype= %d", systemtype);
        return;
    }
    state->systemtype = systemtype;
}

void vis_StateSetDerive(vis_State* state, int derive)
{
    static const char* const kName = "vis_StateSetDerive";
    int code = 0, dnvals = 0, dtype = 0;
    // On success, derive holds the mapped code (a six-dof 326 is stored as 411) and dnvals and
    // dtype the derived shape; on failure nothing changes.
    const int error = DeriveTable(state->datatype, derive, &code, &dnvals, &dtype);
    if (error) {
        state->ierr = error;
        vsy_ErrorReportf(kName, error, error == SYS_ERROR_OPERATION ? "Data type mismatch, derive= %d" : "derive= %d",
                         derive);
        return;
    }
    state->derive = code;
    state->dnvals = dnvals;
    state->dtype = dtype;
}

void vis_StateGetDerive(vis_State* state, int* derive)
{
    *derive = state->derive;
}

void vis_StateNumDerive(vis_State* state, int* n)
{
    *n = state->dnvals;
}

// ---------------------------------------------------------------- setting values

void vis_StateSetData(vis_State* state, int id, const float* values)
{
    SetData(state, "vis_StateSetData", id, values);
}

void vis_StateSetDatadv(vis_State* state, int id, const double* values)
{
    SetData(state, "vis_StateSetDatadv", id, values);
}

void vis_StateSetDataElemEnt(vis_State* state, int id, int no, const float* values)
{
    SetDataElemEnt(state, "vis_StateSetDataElemEnt", id, no, values);
}

void vis_StateSetDataElemEntdv(vis_State* state, int id, int no, const double* values)
{
    SetDataElemEnt(state, "vis_StateSetDataElemEntdv", id, no, values);
}

void vis_StateSetDataEnt(vis_State* state, int id, int n, const int* nos)
{
    // Flags faces or edges without setting values. The numbers are checked first, so one bad
    // number means none are flagged.
    if (CheckEntities(state, "vis_StateSetDataEnt", id, n, nos))
        FlagEntities(state, "vis_StateSetDataEnt", id, n, nos);
}

void vis_StateSetDataSect(vis_State* state, int id, int nsecs)
{
    static const char* const kName = "vis_StateSetDataSect";
    vis_State* s = state;
    if (NonElement(s, kName))
        return;
    // Section counts shape the layout, so they are fixed once storage exists.
    if (vis_State_HasStorage(s)) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kName, SYS_ERROR_OPERATION, "Number of sections redefined, id= %d", id);
        return;
    }
    if (id < 1 || id > s->nument || nsecs < 0) {
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "id= %d, nsecs= %d", id, nsecs);
        return;
    }
    // Entities not named here keep one section.
    if (!MakeEntityInts(s, kName, &s->nsects, 1))
        return;
    s->nsects[id] = nsecs;
    s->sectflag = 1;
}

void vis_StateSetDataLayPos(vis_State* state, int id, int laypos)
{
    static const char* const kName = "vis_StateSetDataLayPos";
    vis_State* s = state;
    if (NonElement(s, kName))
        return;
    if (id < 1 || id > s->nument || laypos < 0) {
        s->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "id= %d, laypos= %d", id, laypos);
        return;
    }
    // Entities not named here keep layer position 0.
    if (!MakeEntityInts(s, kName, &s->laypos, 0))
        return;
    s->laypos[id] = laypos;
}

void vis_StateSetDataLayers(vis_State* state, int id, const int* codes, const int* layers)
{
    static const char* const kName = "vis_StateSetDataLayers";
    vis_State* s = state;
    if (NonElement(s, kName))
        return;
    // The section counts give the length of each entity's list, so they must be set first.
    if (!s->nsects) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kName, SYS_ERROR_OPERATION, "Number of sections not defined");
        return;
    }
    if (BadId(s, kName, id))
        return;
    // One code and one layer per section of this entity, packed pairwise into one int each.
    const int n = s->nsects[id];
    int* packed = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
    if (!packed) {
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Malloc state");
        return;
    }
    for (int k = 0; k < n; ++k)
        vis_LayPosPack(codes[k], layers[k], &packed[k]);
    if (MakeLayers(s, kName)) {
        vsy_CVectSet(s->layers, id, n, packed);
        if (vsy_ObjectError(s->layers)) {
            s->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Malloc state");
        }
    }
    // packed is freed whether or not storing the layers succeeded.
    vsy_Free(packed);
}

void vis_StateSetDataSectLayPos(vis_State* state, const int* packed, const int* layers)
{
    static const char* const kName = "vis_StateSetDataSectLayPos";
    vis_State* s = state;
    // Section counts shape the storage: they cannot change under values already laid out,
    // and face and edge values have no sections.
    if (vis_State_HasStorage(s)) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kName, SYS_ERROR_OPERATION, "Number of sections redefined");
        return;
    }
    if (vis_State_EdgeOrFace(s) || s->nument == 0) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kName, SYS_ERROR_OPERATION, "Section specified for non-element state");
        return;
    }
    if (!MakeEntityInts(s, kName, &s->nsects, 1) || !MakeEntityInts(s, kName, &s->laypos, 0))
        return;
    if (layers && !MakeLayers(s, kName))
        return;
    // layers is consumed in entity order, count values per entity, so it holds the sum of all
    // section counts.
    std::int64_t pos = 0;
    for (int i = 1; i <= s->nument; ++i) {
        int code = 0, count = 1;
        // A zero packed entry means one section with layer position 0.
        if (packed[i - 1] != 0)
            vis_LayPosUnpack(packed[i - 1], &code, &count);
        s->nsects[i] = count;
        s->laypos[i] = code;
        if (layers && count > 0) {
            vsy_CVectSet(s->layers, i, count, layers + pos);
            pos += count;
        }
    }
    s->sectflag = 1;
    if (layers && vsy_ObjectError(s->layers)) {
        s->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Malloc state");
    }
}

void vis_StateClear(vis_State* state)
{
    static const char* const kName = "vis_StateClear";
    vis_State* s = state;
    // Clearing needs a defined state and, for mesh-dependent layouts, a bound mesh.
    if (s->nument == 0) {
        s->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kName, SYS_ERROR_OPERATION, "No entities defined");
        return;
    }
    if (vis_State_NeedsMesh(s) && !s->gridfun) {
        s->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kName, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    // A bound mesh is checked even when the layout does not need it.
    if (s->gridfun && !vis_State_CheckMesh(s, kName, "GridFun object", true))
        return;
    // Status is reset before storage is made, so a clear that then fails to allocate still leaves
    // every entity unset.
    vsy_ByteZero(s->status, static_cast<std::int64_t>(s->nument) + 1);
    if (!vis_State_Storage(s)) {
        vsy_ErrorReport(kName, s->ierr, "Malloc state");
        return;
    }
    // Face and edge values live in the element data; the flag group is left alone, so flagged
    // faces and edges stay flagged.
    if (vis_State_EdgeOrFace(s)) {
        vis_ElemDatClear(s->elemdat);
        return;
    }
    // Both precisions are tried; only the arrays that exist are zeroed, over total values each.
    for (float* a : {s->realf, s->imagf})
        if (a)
            vsy_ByteZero(a, s->total * static_cast<std::int64_t>(sizeof(float)));
    for (double* a : {s->reald, s->imagd})
        if (a)
            vsy_DoubleZero(a, s->total);
}
