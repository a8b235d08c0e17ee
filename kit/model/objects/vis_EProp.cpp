/*
 * Keeps an element property as a class, an id, a name, a store of 140 typed values and a separate
 * store of user values. Begin installs Rule as the store's single-int hook, so after
 * vis_EPropSetValuei stores a controlling count, that count's dependent types are released and
 * resized; MatrixRule derives matrix widths from the independent freedoms counted in types 83 and
 * 85. The setters, getters and stream calls forward to the value store, passing the public name
 * for reports. Evaldv spreads per-corner values to element nodes through the linear corner shape
 * functions, and Copy and Merge rebuild or overlay one property from another.
 */
#include "kit/model/objects/vis_EProp.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Nodes of the largest element form whose values are evaluated.
constexpr int kMaxNodes = 64;

// The code goes into ierr before the report, so a caller can test ierr after any refused call;
// FailRule is the same with the two integers that the rules report.
void Fail(vis_EProp* eprop, const char* name, int code, const char* format, int value)
{
    eprop->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

void FailRule(vis_EProp* eprop, const char* name, int code, const char* format, int type, int value)
{
    eprop->ierr = code;
    vsy_ErrorReportf(name, code, format, type, value);
}

// The dependent's values are released and its values per row (or rows) set; the other
// dimension stays.
void SetWidth(vis_EProp* eprop, const char* name, int type, int nval)
{
    // Only the values per row change and the slot's rows are kept; when the store gives no slot
    // there is nothing to size.
    const vis_ValueSlot* slot = vis_ValueStoreSlot(&eprop->store, name, type);
    if (slot)
        vis_ValueStoreSetSize(&eprop->store, name, type, slot->rows, nval);
}

void SetRows(vis_EProp* eprop, const char* name, int type, int rows)
{
    const vis_ValueSlot* slot = vis_ValueStoreSlot(&eprop->store, name, type);
    if (slot)
        vis_ValueStoreSetSize(&eprop->store, name, type, rows, slot->nval);
}

// The first int of a stored int type, 0 when it has none.
const int* StoredInts(vis_EProp* eprop, int type, std::int64_t* count)
{
    // A type counts only when its flag is 1 and it has data, so an unset or id-given type reads as
    // empty and yields null.
    const vis_ValueSlot* slot = vis_ValueStoreFind(&eprop->store, type);
    *count = slot && slot->flag == 1 && slot->data ? vis_ValueStoreCount(slot) : 0;
    return *count ? static_cast<const int*>(slot->data) : nullptr;
}

// The independent freedoms: the set bits of the first n masks of type 85, n the value of
// type 83 (never more masks than type 85 holds).
std::int64_t IndependentDof(vis_EProp* eprop)
{
    std::int64_t n83 = 0, n85 = 0;
    const int* entries = StoredInts(eprop, 83, &n83);
    const int* masks = StoredInts(eprop, 85, &n85);
    // An unset 83 or 85, or a count of 0 or below, gives 0 freedoms, which MatrixRule then
    // refuses.
    if (!entries || !masks || entries[0] <= 0)
        return 0;
    // n is clamped to the masks actually held, so a count larger than type 85 never reads past its
    // data.
    const std::int64_t n = entries[0] < n85 ? entries[0] : n85;
    std::int64_t d = 0;
    // Each pass of bits &= bits - 1 clears the lowest set bit. With 83 = 2 and masks 7 and 3, this
    // counts 3 + 2 = 5 freedoms.
    for (std::int64_t i = 0; i < n; ++i)
        for (unsigned bits = static_cast<unsigned>(masks[i]); bits; bits &= bits - 1)
            ++d;
    return d;
}

// The matrix sizes of types 122 and 123.
void MatrixRule(vis_EProp* eprop, const char* name, int type, int v)
{
    const std::int64_t d = IndependentDof(eprop);
    // The freedom count is checked before v, so an undefined count is reported even when v is also
    // out of range.
    if (d == 0) {
        FailRule(eprop, name, SYS_ERROR_OPERATION, "Independent Dof undefined, type= %d, iparam= %d ", type, v);
        return;
    }
    if (v < 6 || v > 8) {
        FailRule(eprop, name, SYS_ERROR_ENUM, "type= %d, iparam= %d ", type, v);
        return;
    }
    // This is worked in 64 bits so that d * d cannot overflow. For d = 5, v = 6 gives 5, v = 7
    // gives 15 and v = 8 gives 25; type 122 sizes 124 and type 123 sizes 125.
    const std::int64_t size = d > INT_MAX ? -1 : v == 6 ? d : v == 7 ? d * (d + 1) / 2 : d * d;
    if (size < 0 || size > INT_MAX) {
        FailRule(eprop, name, SYS_ERROR_VALUE, "type= %d, iparam= %d ", type, v);
        return;
    }
    SetWidth(eprop, name, type == 122 ? 124 : 125, static_cast<int>(size));
}

// The dependent-size rules, run after SetValuei stored v into the type.
void Rule(void* owner, const char* name, int type, int v)
{
    auto* eprop = static_cast<vis_EProp*>(owner);
    // The counts whose dependents are sized from v refuse a v that cannot be a size.
    if (type == 83 || type == 96 || type == 106 || type == 111 || type == 113 || type == 118) {
        // The widest width the count produces is checked in 64 bits: 2v for 112 and 2v + 2 for
        // 120. A refused v stays stored, because the store wrote it before calling this hook.
        const std::int64_t widest = type == 111 ? 2LL * v : type == 118 ? 2LL * v + 2 : v;
        if (v < 0 || widest > INT_MAX) {
            FailRule(eprop, name, SYS_ERROR_VALUE, "type= %d, iparam= %d ", type, v);
            return;
        }
    }
    switch (type) {
    case 57:
        // Type 57 sets the rows of its dependents, not their values per row, unlike most other
        // counts.
        SetRows(eprop, name, 58, v);
        SetRows(eprop, name, 60, v);
        break;
    case 83:
        for (int t : {84, 85, 86})
            SetRows(eprop, name, t, v);
        break;
    case 96:
        for (int t : {97, 98, 99, 100, 130})
            SetWidth(eprop, name, t, v);
        break;
    case 106:
        SetWidth(eprop, name, 107, v);
        break;
    case 111:
        SetWidth(eprop, name, 112, 2 * v);
        SetWidth(eprop, name, 117, v);
        break;
    case 113:
        for (int t : {114, 115, 116})
            SetWidth(eprop, name, t, v);
        break;
    case 118:
        SetWidth(eprop, name, 119, v);
        SetWidth(eprop, name, 120, 2 * v + 2);
        break;
    case 122:
    case 123:
        MatrixRule(eprop, name, type, v);
        break;
    // The user-value count is passed on to the user store, which keeps the number of user values.
    case VIS_EPROP_USERCOUNT:
        vis_PropUserSetNumber(&eprop->user, name, v);
        break;
    default:
        break;
    }
}

// Clears values and user values and sets the class (no range check).
void Reset(vis_EProp* eprop, int eclass)
{
    // Both stores are emptied but id and name are left alone; Copy sets those itself.
    vis_ValueStoreClear(&eprop->store);
    vis_PropUserClear(&eprop->user);
    eprop->eclass = eclass;
}

// Corners of the shapes whose values are evaluated, 0 for the others.
int Corners(int shape)
{
    switch (shape) {
    case VIS_SHAPE_POINT: return 1;
    case VIS_SHAPE_LINE: return 2;
    case VIS_SHAPE_TRI: return 3;
    case VIS_SHAPE_QUAD: return 4;
    default: return 0;
    }
}

// The node count of a form whose shape functions are defined (0 for any other): the
// node list of the element's own form, which the linear corner functions are then
// evaluated at.
int SupportedNodes(int shape, int maxi, int maxj)
{
    // The node count comes from the element's own form. Its shape functions are then evaluated at
    // the centre only to learn how many they define, and a mismatch means they are undefined,
    // giving 0.
    int n = 0;
    vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
    // A point skips the shape-function check, since Evaldv gives every node its one value.
    if (shape == VIS_SHAPE_POINT)
        return n; // every node takes the one corner's value
    // Counts above kMaxNodes would overflow N and the coordinate buffer in Evaldv, so they count
    // as undefined.
    if (n < 1 || n > kMaxNodes)
        return 0;
    double N[kMaxNodes];
    const double centre[2] = {0.0, 0.0};
    const int defined = shape == VIS_SHAPE_LINE ? vis_ShapeFun1Ddv(1, maxi, 0.0, N, nullptr)
                                                : vis_ShapeFun2Ddv(1, shape, maxi, maxj, centre, N, nullptr);
    return defined == n ? n : 0;
}

// The linear functions of the corners of a line, triangle or quadrilateral at a point of
// natural coordinates.
void CornerFunctions(int shape, const double* point, double* N)
{
    // Order 2 with maxj 0 selects the corner functions, so N gets one value per corner, at most
    // four.
    if (shape == VIS_SHAPE_LINE)
        vis_ShapeFun1Ddv(1, 2, point[0], N, nullptr);
    else
        vis_ShapeFun2Ddv(1, shape, 2, 0, point, N, nullptr);
}

} // namespace

vis_EProp* vis_EPropBegin()
{
    auto* eprop = static_cast<vis_EProp*>(vsy_Malloc(sizeof(vis_EProp)));
    // ierr's address is handed to the user store before ierr is set; on any failure the partly
    // made record is freed and null returned.
    if (!eprop || !vis_PropUserCreate(&eprop->user, &eprop->ierr)) {
        vsy_Free(eprop);
        vsy_ErrorReport("EProp", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    eprop->ierr = SYS_ERROR_NONE;
    eprop->eclass = 0;
    eprop->id = 0;
    eprop->name = nullptr;
    // The record is the store's owner, so Rule receives it back as owner when the hook runs.
    vis_ValueStoreInit(&eprop->store, eprop, vis_EPropTypes, VIS_EPROP_NUMTYPES, VIS_VALUE_OLDBYTEFLAGS,
                       "Improper type= %d", "vis_EProp");
    eprop->store.seti = Rule;
    // Attaching the user store lets negative types reach the user-value fields through the value
    // store.
    vis_PropUserAttach(&eprop->user, &eprop->store);
    return eprop;
}

void vis_EPropEnd(vis_EProp* eprop)
{
    if (!eprop)
        return;
    vis_ValueStoreClear(&eprop->store);
    vis_PropUserEnd(&eprop->user);
    vsy_Free(eprop->name);
    vsy_Free(eprop);
}

void vis_EPropDef(vis_EProp* eprop, int eclass)
{
    // The class is checked before Reset, so a refused class leaves every value in place.
    if (eclass < 1 || eclass > 16) {
        Fail(eprop, "vis_EPropDef", SYS_ERROR_ENUM, "class= %d", eclass);
        return;
    }
    Reset(eprop, eclass);
}

void vis_EPropGetClass(vis_EProp* eprop, int* eclass)
{
    *eclass = eprop->eclass;
}

void vis_EPropSetParami(vis_EProp* eprop, int type, int value)
{
    if (type != 1) {
        Fail(eprop, "vis_EPropSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    eprop->store.oldlayout = value;
}

void vis_EPropSetId(vis_EProp* eprop, int id)
{
    eprop->id = id;
}

void vis_EPropGetId(vis_EProp* eprop, int* id)
{
    *id = eprop->id;
}

void vis_EPropSetName(vis_EProp* eprop, const char* name)
{
    // A non-zero result from vsy_StringKeepName is reported as a memory failure of VIS_NAME_SIZE
    // bytes.
    if (vsy_StringKeepName(&eprop->name, name) != 0)
        Fail(eprop, "vis_EPropSetName", SYS_ERROR_MEMORY, "size= %d", VIS_NAME_SIZE);
}

void vis_EPropGetName(vis_EProp* eprop, char* name)
{
    vsy_StringCopyN(eprop->name ? eprop->name : "", name, VIS_NAME_SIZE);
}

void vis_EPropSetValuei(vis_EProp* eprop, int type, int value)
{
    vis_ValueStoreSetValuei(&eprop->store, "vis_EPropSetValuei", type, value);
}

void vis_EPropSetValueiv(vis_EProp* eprop, int type, const int* values)
{
    vis_ValueStoreSetValueiv(&eprop->store, "vis_EPropSetValueiv", type, values);
}

void vis_EPropSetValuef(vis_EProp* eprop, int type, float value)
{
    vis_ValueStoreSetValuef(&eprop->store, "vis_EPropSetValuef", type, value);
}

void vis_EPropSetValuefv(vis_EProp* eprop, int type, const float* values)
{
    vis_ValueStoreSetValuefv(&eprop->store, "vis_EPropSetValuefv", type, values);
}

void vis_EPropSetValued(vis_EProp* eprop, int type, double value)
{
    vis_ValueStoreSetValued(&eprop->store, "vis_EPropSetValued", type, value);
}

void vis_EPropSetValuedv(vis_EProp* eprop, int type, const double* values)
{
    vis_ValueStoreSetValuedv(&eprop->store, "vis_EPropSetValuedv", type, values);
}

void vis_EPropSetValuec(vis_EProp* eprop, int type, const char* text)
{
    vis_ValueStoreSetValuec(&eprop->store, "vis_EPropSetValuec", type, text);
}

void vis_EPropSetValueId(vis_EProp* eprop, int type, int id)
{
    vis_ValueStoreSetValueId(&eprop->store, "vis_EPropSetValueId", type, id);
}

void vis_EPropValueId(vis_EProp* eprop, int type, int* id)
{
    vis_ValueStoreValueId(&eprop->store, "vis_EPropValueId", type, id);
}

void vis_EPropAddUserValue(vis_EProp* eprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values)
{
    vis_PropUserAdd(&eprop->user, &eprop->store, "vis_EPropAddUserValue", VIS_EPROP_USERCOUNT, ndim, name, dims,
                    datatype, values);
}

void vis_EPropValueInteger(vis_EProp* eprop, int type, int* values)
{
    vis_ValueStoreValueInteger(&eprop->store, "vis_EPropValueInteger", type, values);
}

void vis_EPropValueFloat(vis_EProp* eprop, int type, float* values)
{
    vis_ValueStoreValueFloat(&eprop->store, "vis_EPropValueFloat", type, values);
}

void vis_EPropValueDouble(vis_EProp* eprop, int type, double* values)
{
    vis_ValueStoreValueDouble(&eprop->store, "vis_EPropValueDouble", type, values);
}

void vis_EPropValueString(vis_EProp* eprop, int type, char* text)
{
    vis_ValueStoreValueString(&eprop->store, "vis_EPropValueString", type, text);
}

void vis_EPropValueFlag(vis_EProp* eprop, int type, int* flag)
{
    vis_ValueStoreValueFlag(&eprop->store, "vis_EPropValueFlag", type, flag);
}

void vis_EPropValueParams(vis_EProp* eprop, int type, int* nval, int* rows, int* datatype)
{
    vis_ValueStoreValueParams(&eprop->store, "vis_EPropValueParams", type, nval, rows, datatype);
}

void vis_EPropValueList(vis_EProp* eprop, int* count, int* types)
{
    vis_ValueStoreValueList(&eprop->store, count, types);
    // User-value field types are added after the store's types, through the same count and array.
    vis_UPropValueList(eprop->user.uprop, count, types);
}

void vis_EPropNumUserDof(vis_EProp* eprop, int* count)
{
    const std::int64_t d = IndependentDof(eprop);
    *count = d > INT_MAX ? INT_MAX : static_cast<int>(d);
}

void vis_EPropEvaldv(vis_EProp* eprop, int type, int shape, int maxi, int maxj, double* out)
{
    static const char* const name = "vis_EPropEvaldv";
    // A type that is not this store's own double type is refused and reported by the check.
    if (vis_ValueStoreCheckOwn(&eprop->store, name, type, VIS_VALUE_DOUBLE))
        return;
    const vis_ValueSlot* slot = vis_ValueStoreFind(&eprop->store, type);
    if (!slot)
        return;
    const int corners = Corners(shape);
    if (!corners) {
        Fail(eprop, name, SYS_ERROR_ENUM, "shape= %d", shape);
        return;
    }
    const int rows = slot->rows;
    // Rows 0 or 1 are copied to each node and rows of c or more are interpolated. Rows between 2
    // and c - 1 cannot give a value at every corner, so they are refused.
    if (rows >= 2 && rows < corners) {
        Fail(eprop, name, SYS_ERROR_VALUE, "numcor= %d", corners);
        return;
    }
    const int n = SupportedNodes(shape, maxi, maxj);
    // Checks for unset values and unsupported forms come after the error checks, so they return
    // quietly with nothing written.
    if (slot->flag != 1 || !slot->data || n == 0)
        return;
    double coords[3 * kMaxNodes] = {};
    // A point needs no coordinates: N keeps its initial 1, so its node takes row 0.
    if (shape != VIS_SHAPE_POINT)
        vis_ShapeNatCoordsdv(shape, maxi, maxj, 0, coords);
    const double* values = static_cast<const double*>(slot->data);
    const std::int64_t nval = slot->nval;
    for (int k = 0; k < n; ++k) {
        double N[4] = {1.0, 0.0, 0.0, 0.0};
        if (shape != VIS_SHAPE_POINT)
            CornerFunctions(shape, coords + 3 * k, N);
        for (std::int64_t j = 0; j < nval; ++j) {
            double v = values[j];
            if (rows >= 2) {
                v = 0.0;
                for (int c = 0; c < corners; ++c)
                    v += N[c] * values[c * nval + j];
            }
            out[k * nval + j] = v;
        }
    }
}

void vis_EPropCopy(vis_EProp* eprop, vis_EProp* other)
{
    // Without this guard, Reset would empty the source before it is copied.
    if (eprop == other)
        return;
    Reset(eprop, other->eclass);
    vis_ValueStoreCopy(&eprop->store, &other->store, "vis_EPropCopy");
    eprop->id = other->id;
    // A source without a name clears this one's name, so no stale name survives the copy.
    if (other->name) {
        vis_EPropSetName(eprop, other->name);
    } else {
        vsy_Free(eprop->name);
        eprop->name = nullptr;
    }
}

void vis_EPropMerge(vis_EProp* eprop, vis_EProp* other)
{
    if (eprop == other)
        return;
    for (int type = 0; type < VIS_EPROP_NUMTYPES; ++type) {
        // The number of user values goes with the user values, which stay behind.
        const vis_ValueSlot* from = vis_ValueStoreFind(&other->store, type);
        // Id-given values (flag 2) and the user-value count are skipped, the count because the
        // user values themselves are not merged.
        if (!from || from->flag != 1 || type == VIS_EPROP_USERCOUNT)
            continue;
        const std::int64_t count = vis_ValueStoreCount(from);
        if (vis_EPropTypes[type].datatype == VIS_VALUE_INT) {
            // Going through SetValuei lets the rule run. Since types go in ascending order, a
            // count such as 96 resizes 97..100 here before they are copied.
            if (count > 0)
                vis_EPropSetValuei(eprop, type, static_cast<const int*>(from->data)[0]);
            continue;
        }
        // This property may size the type otherwise (its own controlling values): the
        // buffer holds what either side needs, the values beyond the other's being 0.
        const vis_ValueSlot* to = vis_ValueStoreFind(&eprop->store, type);
        // The buffer must fit both what the other writes and what this property reads. With 3
        // values per row there and 5 here, 5 doubles are used and the last two stay 0.
        const std::int64_t own = to ? vis_ValueStoreCount(to)
                                    : static_cast<std::int64_t>(vis_EPropTypes[type].rows) * vis_EPropTypes[type].nval;
        const std::int64_t size = count > own ? count : own;
        // At least one element is allocated, so a type whose size is zero still gets a buffer.
        auto* buffer = static_cast<double*>(vsy_MallocArray(size > 0 ? size : 1, sizeof(double)));
        if (!buffer) {
            // Merging stops here; types before this one have already been overlaid.
            Fail(eprop, "vis_EPropMerge", SYS_ERROR_MEMORY, "type= %d", type);
            return;
        }
        for (std::int64_t i = 0; i < size; ++i)
            buffer[i] = 0.0;
        vis_EPropValueDouble(other, type, buffer);
        vis_EPropSetValuedv(eprop, type, buffer);
        vsy_Free(buffer);
    }
}

void vis_EPropStreamSize(vis_EProp* eprop, int kind, int* size)
{
    vis_ValueStoreStreamSize(&eprop->store, "vis_EPropStreamSize", kind, size);
}

void vis_EPropStreamSave(vis_EProp* eprop, int kind, void* buffer)
{
    vis_ValueStoreStreamSave(&eprop->store, "vis_EPropStreamSave", kind, buffer);
}

void vis_EPropStreamLoad(vis_EProp* eprop, int kind, int size, const void* buffer)
{
    vis_ValueStoreStreamLoad(&eprop->store, "vis_EPropStreamLoad", kind, size, buffer);
}
