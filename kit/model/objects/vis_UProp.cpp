/*
 * Keeps a growable array of user values, each with dimensions, a name, a data type and owned data,
 * and reaches their five fields either through negative field types or through public user-value
 * numbers. FieldOf and ValueOf split a field type into a field and a user value. SetField and
 * GetField do all the writing and reading, and each public setter or getter validates the type or
 * id before forwarding to them. A change of dimensions or data type drops the data through
 * KeepDataConsistent. The stream functions write kinds 0 to 3, and kind 1 must be loaded before
 * kinds 2 and 3, because its dimensions and data types give their counts; vis_UPropCopy depends on
 * this order.
 */
#include "kit/model/objects/vis_UProp.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// Field numbers in the order of their bases: field f of user value k has type -1000000 * (f + 1) +
// k - 1.
enum { FIELD_NDIM = 0, FIELD_DIMS = 1, FIELD_NAME = 2, FIELD_DATATYPE = 3, FIELD_DATA = 4 };

// The field types address at most this many user values.
constexpr int MAX_VALUES = 1000000;

// For -1000000 (k = 1), 999999 / 1000000 = 0, the number of dimensions; for -1000001, 1000000 /
// 1000000 = 1, the dimensions.
int FieldOf(int t)
{
    return (-t - 1) / 1000000;
}

// -1000000 gives 4000000 mod 1000000 + 1 = 1; -1 gives 999999 + 1 = 1000000. The shift by 5000000
// keeps the left operand non-negative for every type from -5000000 up, so the remainder is never
// negative.
int ValueOf(int t)
{
    return (t + 5000000) % 1000000 + 1;
}

// Inverse of FieldOf and ValueOf: FieldType(1, 3) = -2000000 + 2 = -1999998, whose field is 1 and
// whose user value is 3.
int FieldType(int field, int k)
{
    return -1000000 * (field + 1) + k - 1;
}

// Sets the error code and reports one int; callers return right after it, so the field stays as it
// was.
void Fail(vis_UProp* uprop, const char* name, int code, const char* format, int value)
{
    uprop->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Elements of the data: the product of the dimensions (1 without dimensions); -1 when a
// dimension is negative or the product leaves the int range.
std::int64_t Count(const vis_UPropValue& v)
{
    // The check after each factor keeps n within the int range, so the next product cannot
    // overflow 64 bits. A zero dimension keeps the count at 0, and dims {3, 4} give 12.
    std::int64_t n = 1;
    for (int i = 0; i < v.ndim; ++i) {
        if (v.dims[i] < 0)
            return -1;
        n *= v.dims[i];
        if (n > INT_MAX)
            return -1;
    }
    return n;
}

std::size_t ElementSize(int datatype)
{
    // Any type other than 1 or 2 counts one byte per element, as character data do.
    return datatype == 2 ? sizeof(double) : datatype == 1 ? sizeof(int) : 1;
}

// Count for the streams and the size queries: an invalid size counts as 0.
std::int64_t StreamCount(const vis_UPropValue& v)
{
    std::int64_t n = Count(v);
    return n < 0 ? 0 : n;
}

std::int64_t NameLength(const vis_UPropValue& v)
{
    // Length without the terminator, 0 without a name.
    return v.name ? static_cast<std::int64_t>(std::strlen(v.name)) : 0;
}

void ReleaseData(vis_UPropValue& v)
{
    vsy_Free(v.data);
    // The pointer is cleared so that a later release or flag never sees the freed data.
    v.data = nullptr;
}

void ReleaseValue(vis_UPropValue& v)
{
    vsy_Free(v.dims);
    vsy_Free(v.name);
    vsy_Free(v.data);
    // Resets the value to the empty state that new user values start in.
    v = vis_UPropValue{0, nullptr, nullptr, 0, nullptr};
}

void ReleaseValues(vis_UProp* uprop)
{
    for (int i = 0; i < uprop->num; ++i)
        ReleaseValue(uprop->values[i]);
    vsy_Free(uprop->values);
    uprop->values = nullptr;
    uprop->num = 0;
}

// Data whose count or type no longer matches the value's are released.
void KeepDataConsistent(vis_UPropValue& v, std::int64_t oldCount, int oldType)
{
    // Comparing counts also catches a change of ndim alone. Going from ndim 0 to 2 leaves dims {0,
    // 0} and a count of 0 instead of 1, so the data go. A name change keeps both count and type,
    // and so keeps the data.
    if (Count(v) != oldCount || v.datatype != oldType)
        ReleaseData(v);
}

// One int from the values: a scalar or the first of an array read the same.
int FirstInt(const void* values)
{
    int value;
    std::memcpy(&value, values, sizeof value);
    return value;
}

// New data of count elements from the source kind, or null with a report.
void* MakeData(vis_UProp* uprop, int t, const vis_UPropValue& v, std::int64_t count, int kind,
               const void* values, const char* name)
{
    // Without the scalar bit the kind names the source type; with it, every element copies in[0].
    int base = kind & ~VIS_UPROP_SCALAR;
    bool scalar = (kind & VIS_UPROP_SCALAR) != 0;
    // Only int sources fill int data, float or double sources fill real data, and text fills
    // character data. Any other pairing is refused before allocation, so the old data stay.
    bool suits = (v.datatype == 1 && base == VIS_UPROP_INT) ||
                 (v.datatype == 2 && (base == VIS_UPROP_FLOAT || base == VIS_UPROP_DOUBLE)) ||
                 (v.datatype == 3 && base == VIS_UPROP_TEXT);
    if (!suits) {
        Fail(uprop, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", t);
        return nullptr;
    }
    // count elements of the stored type (4-byte ints, doubles or bytes), whatever the source kind.
    void* data = vsy_MallocArray(count, ElementSize(v.datatype));
    if (!data) {
        uprop->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc data");
        return nullptr;
    }
    if (v.datatype == 1) {
        auto* out = static_cast<int*>(data);
        const auto* in = static_cast<const int*>(values);
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = in[scalar ? 0 : i];
    } else if (v.datatype == 2) {
        auto* out = static_cast<double*>(data);
        // Floats are widened to doubles one element at a time.
        if (base == VIS_UPROP_FLOAT) {
            const auto* in = static_cast<const float*>(values);
            for (std::int64_t i = 0; i < count; ++i)
                out[i] = in[scalar ? 0 : i];
        } else {
            const auto* in = static_cast<const double*>(values);
            for (std::int64_t i = 0; i < count; ++i)
                out[i] = in[scalar ? 0 : i];
        }
    } else {
        // A text is copied up to its terminator (never read beyond it); the rest is zero.
        auto* out = static_cast<char*>(data);
        const char* in = static_cast<const char*>(values);
        std::int64_t i = 0;
        for (; i < count && in[i] != '\0'; ++i)
            out[i] = in[i];
        for (; i < count; ++i)
            out[i] = '\0';
    }
    return data;
}

void SetField(vis_UProp* uprop, int t, int kind, const void* values, const char* name)
{
    // SetField is reached only with types already checked or built for an existing user value, so
    // the index lies in 0..num-1.
    vis_UPropValue& v = uprop->values[ValueOf(t) - 1];
    // Count and type before the change; KeepDataConsistent compares them with the new ones.
    std::int64_t oldCount = Count(v);
    int oldType = v.datatype;
    switch (FieldOf(t)) {
    case FIELD_NDIM: {
        int n = FirstInt(values);
        // Refused before any allocation. A count of 0 frees the dimensions and makes the value a
        // scalar of count 1.
        if (n < 0) {
            Fail(uprop, name, SYS_ERROR_OPERATION, "Improper number user dimensions= %d", n);
            return;
        }
        int* dims = nullptr;
        if (n > 0) {
            dims = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
            if (!dims) {
                uprop->ierr = SYS_ERROR_MEMORY;
                vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc dims");
                return;
            }
            // New dimensions start at 0, so after a new ndim above 0 the count is 0 until the
            // dimensions are set.
            std::memset(dims, 0, sizeof(int) * static_cast<std::size_t>(n));
        }
        // The old dimensions are freed only once the new ones exist, so an allocation failure
        // leaves them in place.
        vsy_Free(v.dims);
        v.dims = dims;
        v.ndim = n;
        break;
    }
    case FIELD_DIMS: {
        if (v.ndim == 0) {
            uprop->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport(name, SYS_ERROR_OPERATION, "Number user dimensions is zero");
            return;
        }
        const auto* in = static_cast<const int*>(values);
        // A scalar kind gives every dimension in[0], e.g. 4 for a 4 by 4 array.
        bool scalar = (kind & VIS_UPROP_SCALAR) != 0;
        for (int i = 0; i < v.ndim; ++i)
            v.dims[i] = in[scalar ? 0 : i];
        break;
    }
    case FIELD_NAME: {
        char* copy = nullptr;
        // A null text clears the name. The copy is made before the old name is freed.
        if (values) {
            std::size_t n = std::strlen(static_cast<const char*>(values));
            copy = static_cast<char*>(vsy_Malloc(n + 1));
            if (!copy) {
                uprop->ierr = SYS_ERROR_MEMORY;
                vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc name");
                return;
            }
            std::memcpy(copy, values, n + 1);
        }
        vsy_Free(v.name);
        v.name = copy;
        break;
    }
    case FIELD_DATATYPE:
        // Any int is stored here; a type outside 1..3 is refused only when data are set.
        v.datatype = FirstInt(values);
        break;
    default: {
        if (v.datatype < 1 || v.datatype > 3) {
            Fail(uprop, name, SYS_ERROR_OPERATION, "Improper user data type= %d", v.datatype);
            return;
        }
        // For example, dims {2, 3} give 6 elements, and a value without dimensions gives 1.
        std::int64_t count = Count(v);
        if (count < 0) {
            Fail(uprop, name, SYS_ERROR_OPERATION, "Improper user dimensions, type= %d", t);
            return;
        }
        void* data = MakeData(uprop, t, v, count, kind, values, name);
        if (!data)
            return;
        // The old data go only once the new data exist. This case returns here because it changes
        // neither count nor type.
        vsy_Free(v.data);
        v.data = data;
        return;
    }
    }
    // Reached only after a successful change of dimensions, name or data type.
    KeepDataConsistent(v, oldCount, oldType);
}

void GetField(vis_UProp* uprop, int t, int kind, void* values, const char* name)
{
    const vis_UPropValue& v = uprop->values[ValueOf(t) - 1];
    switch (FieldOf(t)) {
    case FIELD_NDIM:
        // The number of dimensions and the data type are single ints, whatever kind is asked for.
        std::memcpy(values, &v.ndim, sizeof(int));
        return;
    case FIELD_DIMS:
        // The caller's buffer takes ndim ints; nothing is written when there are no dimensions.
        if (v.ndim > 0)
            std::memcpy(values, v.dims, sizeof(int) * static_cast<std::size_t>(v.ndim));
        return;
    case FIELD_NAME: {
        // An unset name reads as its terminator only.
        const char* text = v.name ? v.name : "";
        std::memcpy(values, text, std::strlen(text) + 1);
        return;
    }
    case FIELD_DATATYPE:
        std::memcpy(values, &v.datatype, sizeof(int));
        return;
    default:
        break;
    }
    // Without data the buffer is left untouched and no error is set.
    if (!v.data)
        return;
    int base = kind & ~VIS_UPROP_SCALAR;
    // Reading accepts more than writing: int data also answer a float request, and their stored
    // bytes are copied as they are.
    bool suits = (v.datatype == 1 && (base == VIS_UPROP_INT || base == VIS_UPROP_FLOAT)) ||
                 (v.datatype == 2 && (base == VIS_UPROP_FLOAT || base == VIS_UPROP_DOUBLE)) ||
                 (v.datatype == 3 && base == VIS_UPROP_TEXT);
    if (!suits) {
        Fail(uprop, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", t);
        return;
    }
    std::int64_t count = Count(v);
    // Only real data asked for as floats are converted, narrowed one element at a time.
    if (v.datatype == 2 && base == VIS_UPROP_FLOAT) {
        const auto* in = static_cast<const double*>(v.data);
        auto* out = static_cast<float*>(values);
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(in[i]);
        return;
    }
    // Every other accepted request copies count elements of the stored size, e.g. 6 ints for dims
    // {2, 3}.
    std::memcpy(values, v.data, static_cast<std::size_t>(count) * ElementSize(v.datatype));
}

// The user value of a public id, or null with a report.
bool CheckId(vis_UProp* uprop, int id, const char* name)
{
    // True only for ids 1..num; any other id sets the error and reports it.
    if (id < 1 || id > uprop->num) {
        Fail(uprop, name, SYS_ERROR_VALUE, "id= %d", id);
        return false;
    }
    return true;
}

void SetData(vis_UProp* uprop, int id, int kind, const void* values, const char* name)
{
    // Id k maps to the data field type -5000000 + k - 1.
    if (CheckId(uprop, id, name))
        SetField(uprop, FieldType(FIELD_DATA, id), kind, values, name);
}

void GetData(vis_UProp* uprop, int id, int kind, void* values, const char* name)
{
    if (CheckId(uprop, id, name))
        GetField(uprop, FieldType(FIELD_DATA, id), kind, values, name);
}

// True, after a report, when fewer than need elements remain between position and count. With
// count 10, position 8 and need 3, 3 > 2, so the stream is short.
bool StreamShort(vis_UProp* uprop, std::int64_t need, std::int64_t position, std::int64_t count, int t,
                 const char* name)
{
    if (need <= count - position)
        return false;
    Fail(uprop, name, SYS_ERROR_VALUE, "Stream too short, type= %d", t);
    return true;
}

// Sets a field from the stream, reporting false when the setting failed.
bool LoadField(vis_UProp* uprop, int t, int kind, const void* values, const char* name)
{
    // The code is cleared so that this setting's own failure shows. On success the earlier code
    // comes back, so loading never hides an error set before it.
    int before = uprop->ierr;
    uprop->ierr = 0;
    SetField(uprop, t, kind, values, name);
    bool ok = uprop->ierr == 0;
    if (ok)
        uprop->ierr = before;
    return ok;
}

void LoadInts(vis_UProp* uprop, std::int64_t count, std::int64_t* position, const int* data, const char* name)
{
    // Per user value the order is ndim, its dimensions, the data type, then int data, the same
    // order vis_UPropStreamSave writes.
    for (int k = 1; k <= uprop->num; ++k) {
        // The array is not reallocated during the load, so this reference stays valid and sees
        // each field as LoadField sets it.
        const vis_UPropValue& v = uprop->values[k - 1];
        if (StreamShort(uprop, 1, *position, count, FieldType(FIELD_NDIM, k), name))
            return;
        // The dimensions follow: a number the stream cannot hold is refused before the
        // dimensions are allocated.
        int ndim = data[*position];
        // ndim 0 needs only its own entry, while ndim 3 needs 4 entries left. A negative ndim is
        // refused by SetField.
        if ((ndim > 0 && StreamShort(uprop, std::int64_t{1} + ndim, *position, count, FieldType(FIELD_DIMS, k), name)) ||
            !LoadField(uprop, FieldType(FIELD_NDIM, k), VIS_UPROP_INT, data + *position, name))
            return;
        *position += 1;
        if (v.ndim > 0) {
            if (StreamShort(uprop, v.ndim, *position, count, FieldType(FIELD_DIMS, k), name) ||
                !LoadField(uprop, FieldType(FIELD_DIMS, k), VIS_UPROP_INT, data + *position, name))
                return;
            *position += v.ndim;
        }
        if (StreamShort(uprop, 1, *position, count, FieldType(FIELD_DATATYPE, k), name) ||
            !LoadField(uprop, FieldType(FIELD_DATATYPE, k), VIS_UPROP_INT, data + *position, name))
            return;
        *position += 1;
        // The count comes from the dimensions just loaded. When they are invalid it is 0, and the
        // data setting then fails with "Improper user dimensions", ending the load.
        if (v.datatype == 1) {
            std::int64_t n = StreamCount(v);
            if (StreamShort(uprop, n, *position, count, FieldType(FIELD_DATA, k), name) ||
                !LoadField(uprop, FieldType(FIELD_DATA, k), VIS_UPROP_INT, data + *position, name))
                return;
            *position += n;
        }
    }
}

void LoadDoubles(vis_UProp* uprop, std::int64_t count, std::int64_t* position, const double* data,
                 const char* name)
{
    for (int k = 1; k <= uprop->num; ++k) {
        const vis_UPropValue& v = uprop->values[k - 1];
        // Relies on the dimensions and data types from the int stream; values of other data types
        // take no doubles.
        if (v.datatype != 2)
            continue;
        std::int64_t n = StreamCount(v);
        if (StreamShort(uprop, n, *position, count, FieldType(FIELD_DATA, k), name) ||
            !LoadField(uprop, FieldType(FIELD_DATA, k), VIS_UPROP_DOUBLE, data + *position, name))
            return;
        *position += n;
    }
}

void LoadBytes(vis_UProp* uprop, std::int64_t count, std::int64_t* position, const char* data, const char* name)
{
    for (int k = 1; k <= uprop->num; ++k) {
        vis_UPropValue& v = uprop->values[k - 1];
        // The name's terminator must lie inside the stream. A name that runs to data[count]
        // without one ends the load.
        const void* end = *position < count
                              ? std::memchr(data + *position, '\0', static_cast<std::size_t>(count - *position))
                              : nullptr;
        if (!end) {
            Fail(uprop, name, SYS_ERROR_VALUE, "Stream too short, type= %d", FieldType(FIELD_NAME, k));
            return;
        }
        const char* text = data + *position;
        // A lone zero byte clears the name, matching what vis_UPropStreamSave writes for a value
        // without one.
        if (!LoadField(uprop, FieldType(FIELD_NAME, k), VIS_UPROP_TEXT, *text ? text : nullptr, name))
            return;
        *position += static_cast<const char*>(end) - text + 1;
        if (v.datatype != 3)
            continue;
        // Character data are taken byte for byte, zero bytes included.
        std::int64_t n = StreamCount(v);
        if (StreamShort(uprop, n, *position, count, FieldType(FIELD_DATA, k), name))
            return;
        // The bytes are copied directly rather than through MakeData, which would stop at the
        // first zero byte.
        void* bytes = vsy_MallocArray(n, 1);
        if (!bytes) {
            uprop->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc data");
            return;
        }
        std::memcpy(bytes, data + *position, static_cast<std::size_t>(n));
        vsy_Free(v.data);
        v.data = bytes;
        *position += n;
    }
}

} // namespace

vis_UProp* vis_UPropBegin()
{
    // When the allocation fails, vis_UProp_Construct reports it and null is returned.
    auto* uprop = static_cast<vis_UProp*>(vsy_Malloc(sizeof(vis_UProp)));
    vis_UProp_Construct(uprop);
    return uprop;
}

void vis_UProp_Construct(vis_UProp* uprop)
{
    if (!uprop) {
        vsy_ErrorReport("UProp", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    uprop->ierr = 0;
    uprop->num = 0;
    uprop->values = nullptr;
}

void vis_UProp_Destruct(vis_UProp* uprop)
{
    ReleaseValues(uprop);
}

void vis_UPropEnd(vis_UProp* uprop)
{
    // A null store is ignored.
    if (!uprop)
        return;
    vis_UProp_Destruct(uprop);
    vsy_Free(uprop);
}

int vis_UPropCheck(vis_UProp* uprop, int t, const char* name)
{
    // Valid types run from VIS_UPROP_DATA (-5000000) to -1, and their user value must exist; -1,
    // for example, needs 1000000 user values.
    if (t < VIS_UPROP_DATA || t > -1 || ValueOf(t) > uprop->num) {
        Fail(uprop, name, SYS_ERROR_ENUM, "type= %d", t);
        return 1;
    }
    return 0;
}

void vis_UPropSetNumber(vis_UProp* uprop, int n, const char* name)
{
    // The number only grows, so existing field types and ids stay valid.
    if (n < uprop->num) {
        Fail(uprop, name, SYS_ERROR_VALUE, "Decreasing user number, num= %d", n);
        return;
    }
    // Beyond MAX_VALUES the field types would address the next field.
    if (n > MAX_VALUES) {
        Fail(uprop, name, SYS_ERROR_VALUE, "num= %d", n);
        return;
    }
    if (n == uprop->num)
        return;
    auto* values = static_cast<vis_UPropValue*>(vsy_ReallocArray(uprop->values, n, sizeof(vis_UPropValue)));
    if (!values) {
        uprop->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Realloc values");
        return;
    }
    // New user values start with no dimensions, name, data type or data.
    for (int i = uprop->num; i < n; ++i)
        values[i] = vis_UPropValue{0, nullptr, nullptr, 0, nullptr};
    uprop->values = values;
    uprop->num = n;
}

void vis_UPropSet(vis_UProp* uprop, int t, int kind, const void* values, const char* name)
{
    // Every field operation by type starts with this check, so SetField and GetField index the
    // values without bounds checks.
    if (vis_UPropCheck(uprop, t, name))
        return;
    SetField(uprop, t, kind, values, name);
}

void vis_UPropGet(vis_UProp* uprop, int t, int kind, void* values, const char* name)
{
    if (vis_UPropCheck(uprop, t, name))
        return;
    GetField(uprop, t, kind, values, name);
}

void vis_UPropFlag(vis_UProp* uprop, int t, int* flag, const char* name)
{
    if (vis_UPropCheck(uprop, t, name)) {
        *flag = 0;
        return;
    }
    const vis_UPropValue& v = uprop->values[ValueOf(t) - 1];
    switch (FieldOf(t)) {
    case FIELD_NDIM:
        *flag = v.ndim != 0;
        break;
    case FIELD_DIMS:
        *flag = v.ndim > 0 && v.dims[0] != 0;
        break;
    case FIELD_NAME:
        *flag = v.name != nullptr;
        break;
    case FIELD_DATATYPE:
        *flag = v.datatype != 0;
        break;
    default:
        *flag = v.data != nullptr;
        break;
    }
}

void vis_UPropParams(vis_UProp* uprop, int t, int* count, int* datatype, const char* name)
{
    // For an invalid type nothing is written to count or datatype.
    if (vis_UPropCheck(uprop, t, name))
        return;
    const vis_UPropValue& v = uprop->values[ValueOf(t) - 1];
    switch (FieldOf(t)) {
    case FIELD_DIMS:
        *count = v.ndim;
        *datatype = 1;
        break;
    case FIELD_NAME:
        *count = static_cast<int>(NameLength(v) + 1);
        *datatype = 3;
        break;
    case FIELD_DATA:
        *count = static_cast<int>(StreamCount(v));
        *datatype = v.datatype;
        break;
    default:
        *count = 1;
        *datatype = 1;
        break;
    }
}

void vis_UPropSetType(vis_UProp* uprop, int id, const char* name, int length, int datatype)
{
    static const char* const op = "vis_UPropSetType";
    if (id < 1) {
        Fail(uprop, op, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    // Raises the number to id when id is above it. An id below it reports a decrease and sets the
    // error, yet the value still exists and is redefined.
    vis_UPropSetNumber(uprop, id, op);
    // Only a failed raise stops here.
    if (id > uprop->num)
        return;
    // Setting ndim to 1 zeroes the single dimension, which already releases any data whose count
    // was not 0. The dimension then becomes length, and the data type is set last.
    int one = 1;
    SetField(uprop, FieldType(FIELD_NAME, id), VIS_UPROP_TEXT, name, op);
    SetField(uprop, FieldType(FIELD_NDIM, id), VIS_UPROP_INT, &one, op);
    SetField(uprop, FieldType(FIELD_DIMS, id), VIS_UPROP_INT, &length, op);
    SetField(uprop, FieldType(FIELD_DATATYPE, id), VIS_UPROP_INT, &datatype, op);
}

void vis_UPropGetType(vis_UProp* uprop, int id, char* name, int* dims, int* datatype)
{
    static const char* const op = "vis_UPropGetType";
    if (!CheckId(uprop, id, op))
        return;
    // The caller's dims buffer receives ndim ints.
    GetField(uprop, FieldType(FIELD_NAME, id), VIS_UPROP_TEXT, name, op);
    GetField(uprop, FieldType(FIELD_DIMS, id), VIS_UPROP_INT, dims, op);
    GetField(uprop, FieldType(FIELD_DATATYPE, id), VIS_UPROP_INT, datatype, op);
}

void vis_UPropSetValuei(vis_UProp* uprop, int id, int value)
{
    // Scalar kinds make every element take the one value; array kinds read count elements.
    SetData(uprop, id, VIS_UPROP_INT | VIS_UPROP_SCALAR, &value, "vis_UPropSetValuei");
}

void vis_UPropSetValueiv(vis_UProp* uprop, int id, const int* values)
{
    SetData(uprop, id, VIS_UPROP_INT, values, "vis_UPropSetValueiv");
}

void vis_UPropSetValuef(vis_UProp* uprop, int id, float value)
{
    SetData(uprop, id, VIS_UPROP_FLOAT | VIS_UPROP_SCALAR, &value, "vis_UPropSetValuef");
}

void vis_UPropSetValuefv(vis_UProp* uprop, int id, const float* values)
{
    SetData(uprop, id, VIS_UPROP_FLOAT, values, "vis_UPropSetValuefv");
}

void vis_UPropSetValued(vis_UProp* uprop, int id, double value)
{
    SetData(uprop, id, VIS_UPROP_DOUBLE | VIS_UPROP_SCALAR, &value, "vis_UPropSetValued");
}

void vis_UPropSetValuedv(vis_UProp* uprop, int id, const double* values)
{
    SetData(uprop, id, VIS_UPROP_DOUBLE, values, "vis_UPropSetValuedv");
}

void vis_UPropSetValuec(vis_UProp* uprop, int id, const char* text)
{
    // Accepted only by character data: characters up to the terminator, the rest zero.
    SetData(uprop, id, VIS_UPROP_TEXT, text, "vis_UPropSetValuec");
}

void vis_UPropValueInteger(vis_UProp* uprop, int id, int* values)
{
    GetData(uprop, id, VIS_UPROP_INT, values, "vis_UPropValueInteger");
}

void vis_UPropValueFloat(vis_UProp* uprop, int id, float* values)
{
    // Answered by real data (narrowed) and by int data (copied as stored).
    GetData(uprop, id, VIS_UPROP_FLOAT, values, "vis_UPropValueFloat");
}

void vis_UPropValueDouble(vis_UProp* uprop, int id, double* values)
{
    GetData(uprop, id, VIS_UPROP_DOUBLE, values, "vis_UPropValueDouble");
}

void vis_UPropValueString(vis_UProp* uprop, int id, char* text)
{
    GetData(uprop, id, VIS_UPROP_TEXT, text, "vis_UPropValueString");
}

void vis_UPropValueFlag(vis_UProp* uprop, int t, int* flag)
{
    vis_UPropFlag(uprop, t, flag, "vis_UPropValueFlag");
}

void vis_UPropValueParams(vis_UProp* uprop, int t, int* count, int* datatype)
{
    vis_UPropParams(uprop, t, count, datatype, "vis_UPropValueParams");
}

void vis_UPropValueList(vis_UProp* uprop, int* n, int* types)
{
    // *n is not reset: types are appended after those already there, per user value in field
    // order.
    for (int k = 1; k <= uprop->num; ++k) {
        for (int field = FIELD_NDIM; field <= FIELD_DATA; ++field) {
            int flag = 0;
            // Each built type addresses an existing user value, so the check cannot fail here.
            vis_UPropFlag(uprop, FieldType(field, k), &flag, "vis_UPropValueList");
            if (flag)
                types[(*n)++] = FieldType(field, k);
        }
    }
}

void vis_UPropStreamSize(vis_UProp* uprop, int kind, std::int64_t* n)
{
    // Kind 0 holds only the -1 marker and the number.
    if (kind == 0) {
        *n += 2;
        return;
    }
    for (int i = 0; i < uprop->num; ++i) {
        const vis_UPropValue& v = uprop->values[i];
        // dims {2, 3} with data type 1 take 2 + 2 + 6 = 10 ints; name "ab" with data type 3 and
        // count 4 takes 3 + 4 bytes. Kinds above 3 add nothing.
        if (kind == 1)
            *n += 2 + v.ndim + (v.datatype == 1 ? StreamCount(v) : 0);
        else if (kind == 2)
            *n += v.datatype == 2 ? StreamCount(v) : 0;
        else if (kind == 3)
            *n += NameLength(v) + 1 + (v.datatype == 3 ? StreamCount(v) : 0);
    }
}

void vis_UPropStreamSave(vis_UProp* uprop, int kind, std::int64_t* position, void* data)
{
    if (kind == 0) {
        int* out = static_cast<int*>(data) + *position;
        // The -1 marks the start of the store's part, which loading searches for.
        out[0] = -1;
        out[1] = uprop->num;
        *position += 2;
        return;
    }
    for (int i = 0; i < uprop->num; ++i) {
        const vis_UPropValue& v = uprop->values[i];
        std::int64_t n = StreamCount(v);
        if (kind == 1) {
            int* out = static_cast<int*>(data) + *position;
            *out++ = v.ndim;
            for (int d = 0; d < v.ndim; ++d)
                *out++ = v.dims[d];
            *out++ = v.datatype;
            *position += 2 + v.ndim;
            if (v.datatype == 1) {
                // Missing data are written as zeros, so the part is as long as vis_UPropStreamSize
                // counted.
                if (v.data)
                    std::memcpy(out, v.data, static_cast<std::size_t>(n) * sizeof(int));
                else
                    std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(int));
                *position += n;
            }
        } else if (kind == 2 && v.datatype == 2) {
            double* out = static_cast<double*>(data) + *position;
            if (v.data)
                std::memcpy(out, v.data, static_cast<std::size_t>(n) * sizeof(double));
            else
                std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
            *position += n;
        } else if (kind == 3) {
            char* out = static_cast<char*>(data) + *position;
            std::int64_t length = NameLength(v);
            if (length)
                std::memcpy(out, v.name, static_cast<std::size_t>(length));
            // The terminator is written even without a name, as one 0 byte.
            out[length] = '\0';
            *position += length + 1;
            if (v.datatype == 3) {
                out += length + 1;
                if (v.data)
                    std::memcpy(out, v.data, static_cast<std::size_t>(n));
                else
                    std::memset(out, 0, static_cast<std::size_t>(n));
                *position += n;
            }
        }
    }
}

void vis_UPropStreamLoad(vis_UProp* uprop, int kind, std::int64_t count, std::int64_t* position,
                         const void* data, const char* name)
{
    if (kind == 0) {
        const int* in = static_cast<const int*>(data);
        // Entries before the first -1 are skipped. The number after it goes through
        // vis_UPropSetNumber, so a number below the current one is refused.
        for (std::int64_t i = *position; i < count; ++i) {
            if (in[i] != -1)
                continue;
            // A -1 as the last entry gives no number: the position moves to the end and the number
            // stays. With no -1 at all, the position is unchanged.
            if (i + 1 < count) {
                vis_UPropSetNumber(uprop, in[i + 1], name);
                *position = i + 2;
            } else {
                *position = count;
            }
            return;
        }
        return;
    }
    // Kinds 2 and 3 use the dimensions and data types loaded with kind 1, so kind 1 must come
    // first.
    if (kind == 1)
        LoadInts(uprop, count, position, static_cast<const int*>(data), name);
    else if (kind == 2)
        LoadDoubles(uprop, count, position, static_cast<const double*>(data), name);
    else if (kind == 3)
        LoadBytes(uprop, count, position, static_cast<const char*>(data), name);
}

void vis_UPropCopy(vis_UProp* uprop, vis_UProp* other)
{
    static const char* const op = "vis_UPropCopy";
    // Copying into itself would release the source first.
    if (uprop == other)
        return;
    // After the release the number is 0, so raising it to the other's can never count as a
    // decrease.
    ReleaseValues(uprop);
    vis_UPropSetNumber(uprop, other->num, op);
    if (uprop->num != other->num)
        return;
    // Element width per stream kind, indexed by kind. Entry 0 is unused because the number is set
    // directly.
    static const std::size_t widths[4] = {sizeof(int), sizeof(int), sizeof(double), 1};
    // Kinds 1, 2 and 3 in this order, so dimensions and data types exist before the data that
    // depend on them.
    for (int kind = 1; kind <= 3; ++kind) {
        std::int64_t n = 0;
        vis_UPropStreamSize(other, kind, &n);
        void* buffer = vsy_MallocArray(n, widths[kind]);
        if (!buffer) {
            uprop->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(op, SYS_ERROR_MEMORY, "Malloc stream");
            return;
        }
        std::int64_t out = 0;
        vis_UPropStreamSave(other, kind, &out, buffer);
        std::int64_t in = 0;
        // Loads from the start of a buffer of exactly n elements, reporting under this operation's
        // name.
        vis_UPropStreamLoad(uprop, kind, n, &in, buffer, op);
        vsy_Free(buffer);
    }
}
