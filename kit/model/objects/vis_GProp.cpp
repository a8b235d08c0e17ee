/*
 * Holds global property values by type: each non-negative type gets at most one slot in a growing
 * array, found through map, where map[type] is the slot index plus one and 0 means none. Negative
 * types are forwarded to an owned user property, and TakeUserError moves its error code into this
 * object's ierr. A setting passes through Check, Slot, Values and Store in that order; types 17-21
 * are sized by the first value of type 16, and Slot recomputes that size each time it is reached.
 * Streams come in four kinds (0 the map, 1 ints, 2 reals, 3 text), each followed by the user
 * property's own section. Loading must follow the order kind 0, then 1, then 2, because only types
 * with a slot are read and the reals of types 20-21 take their length from the int type 16.
 */
#include "kit/model/objects/vis_GProp.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/model/objects/vis_UProp.h"

namespace {

// Data type codes of the rows below; the type's row decides which setter and stream kind may touch
// it.
enum { INT = 1, REAL = 2, TEXT = 3 };

struct TypeRow
{
    int datatype;
    int nval;
    // The stored size is nval times the multiplier type's first value. For example, type 20 with
    // type 16 set to 4 holds 12 doubles.
    int multiplier; // the type whose first value multiplies nval, -1 for none
};

const TypeRow Types[VIS_GPROP_NUMTYPES] = {
    {INT, 1, -1},  {INT, 1, -1},  {INT, 1, -1},                                     // 0-2
    {TEXT, VIS_GPROP_TEXT, -1}, {TEXT, VIS_GPROP_TEXT, -1}, {TEXT, VIS_GPROP_TEXT, -1}, // 3-5
    {TEXT, VIS_GPROP_TEXT, -1}, {TEXT, VIS_GPROP_TEXT, -1}, {TEXT, VIS_GPROP_TEXT, -1}, // 6-8
    {INT, 1, -1},  {INT, 1, -1},                                                    // 9, 10
    {REAL, 3, -1}, {REAL, 3, -1}, {REAL, 1, -1}, {REAL, 1, -1},                     // 11-14
    {INT, 1, -1},  {INT, 1, -1},                                                    // 15, 16
    {INT, 1, 16},  {INT, 1, 16},  {INT, 1, 16},                                     // 17-19
    {REAL, 3, 16}, {REAL, 3, 16},                                                   // 20, 21
    {INT, 1, -1}};                                                                  // 22

std::size_t Width(int datatype)
{
    // Text is one byte per value; its nval is the buffer length VIS_GPROP_TEXT.
    return datatype == REAL ? sizeof(double) : datatype == INT ? sizeof(int) : 1;
}

void Fail(vis_GProp* gprop, const char* name, int code, const char* format, int value)
{
    gprop->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// A failure of the owned user property is the global property's: its code moves over.
void TakeUserError(vis_GProp* gprop)
{
    // The user property's code is cleared after moving, so a later failure there is not taken as a
    // new one.
    if (gprop->uprop->ierr) {
        gprop->ierr = gprop->uprop->ierr;
        gprop->uprop->ierr = 0;
    }
}

// The range and the type's data type. A negative type is checked by the user property.
bool Check(vis_GProp* gprop, int type, int datatype, const char* name)
{
    // Valid types run from VIS_UPROP_DATA up to the last global type; everything below 0 belongs
    // to the user property.
    if (type < VIS_UPROP_DATA || type >= VIS_GPROP_NUMTYPES) {
        Fail(gprop, name, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    if (type < 0) {
        // A nonzero return from the user check means failure, and its code is taken over.
        if (vis_UPropCheck(gprop->uprop, type, name)) {
            TakeUserError(gprop);
            return false;
        }
        return true;
    }
    if (Types[type].datatype != datatype) {
        Fail(gprop, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", type);
        return false;
    }
    return true;
}

vis_GPropSlot* SlotOf(vis_GProp* gprop, int type)
{
    // Null when the type has never been given a slot.
    return gprop->map[type] ? &gprop->slots[gprop->map[type] - 1] : nullptr;
}

void Unset(vis_GPropSlot* slot)
{
    // Only the values and the state are dropped; nval and id stay.
    vsy_Free(slot->values);
    slot->values = nullptr;
    slot->state = 0;
}

// The type's slot, made when it has none; a dependent type starts over with the number of
// values that the current value of its multiplier gives. Null after a memory failure.
vis_GPropSlot* Slot(vis_GProp* gprop, int type, const char* name)
{
    if (!gprop->map[type]) {
        // Capacity grows 0, 5, 10, 20 and so on, and new slots are zeroed so that their state, id,
        // nval and values start empty.
        if (gprop->nused == gprop->nalloc) {
            int n = std::max(2 * gprop->nused, 5);
            auto* slots = static_cast<vis_GPropSlot*>(vsy_ReallocArray(gprop->slots, n, sizeof(vis_GPropSlot)));
            if (!slots) {
                gprop->ierr = SYS_ERROR_MEMORY;
                vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Realloc vect");
                return nullptr;
            }
            for (int i = gprop->nalloc; i < n; ++i)
                slots[i] = vis_GPropSlot{0, 0, 0, nullptr};
            gprop->slots = slots;
            gprop->nalloc = n;
        }
        vis_GPropSlot* slot = &gprop->slots[gprop->nused++];
        // Slots are handed out in creation order, one per type, so the stored index plus one fits
        // the byte map.
        gprop->map[type] = static_cast<unsigned char>(gprop->nused);
        // An independent type takes its fixed count; a dependent one starts undefined (-1) until
        // its multiplier has a slot.
        slot->nval = Types[type].multiplier < 0 ? Types[type].nval : -1;
    }
    vis_GPropSlot* slot = SlotOf(gprop, type);
    int m = Types[type].multiplier;
    // Whenever the multiplier has a slot, the dependent's values are discarded and its length
    // rederived. If the multiplier has no values yet, or the product is negative or exceeds
    // INT_MAX, the length becomes -1. If the multiplier has no slot, the old length and values are
    // kept.
    if (m >= 0 && gprop->map[m]) {
        Unset(slot);
        const vis_GPropSlot* ms = SlotOf(gprop, m);
        slot->nval = -1;
        if (ms->values) {
            long long n = static_cast<long long>(Types[type].nval) * *static_cast<const int*>(ms->values);
            if (n >= 0 && n <= INT_MAX)
                slot->nval = static_cast<int>(n);
        }
    }
    return slot;
}

// The slot's value buffer, allocated on first use; null when nothing is to be stored (no
// values: silently; undefined length or memory: reported).
void* Values(vis_GProp* gprop, vis_GPropSlot* slot, int type, const char* name)
{
    // An existing buffer is reused as is; its size was fixed by nval at allocation.
    if (slot->values)
        return slot->values;
    // A zero length, such as type 17 when type 16 holds 0, stores nothing and leaves the state at
    // 0 without an error.
    if (slot->nval == 0)
        return nullptr;
    if (slot->nval < 0) {
        Fail(gprop, name, SYS_ERROR_OPERATION, "Undefined length, type= %d", type);
        return nullptr;
    }
    slot->values = vsy_MallocArray(slot->nval, Width(Types[type].datatype));
    if (!slot->values) {
        gprop->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc vect");
    }
    return slot->values;
}

// Stores the values of a type (after its check): scalar fills every value.
void Store(vis_GProp* gprop, int type, const void* values, bool scalar, const char* name)
{
    vis_GPropSlot* slot = Slot(gprop, type, name);
    if (!slot)
        return;
    void* out = Values(gprop, slot, type, name);
    if (!out)
        return;
    int datatype = Types[type].datatype;
    if (datatype == TEXT) {
        char* text = static_cast<char*>(out);
        // The buffer is zeroed and at most VIS_GPROP_TEXT - 1 characters are copied, so the stored
        // text is always terminated.
        std::memset(text, 0, VIS_GPROP_TEXT);
        const char* in = static_cast<const char*>(values);
        for (int i = 0; i < VIS_GPROP_TEXT - 1 && in[i]; ++i)
            text[i] = in[i];
    } else if (datatype == INT) {
        const int* in = static_cast<const int*>(values);
        int* o = static_cast<int*>(out);
        // A scalar repeats in[0] across all nval values; otherwise the caller must supply nval
        // values.
        for (int i = 0; i < slot->nval; ++i)
            o[i] = in[scalar ? 0 : i];
    } else {
        const double* in = static_cast<const double*>(values);
        double* o = static_cast<double*>(out);
        for (int i = 0; i < slot->nval; ++i)
            o[i] = in[scalar ? 0 : i];
    }
    // State 1 marks stored values; SetId uses state 2 instead.
    slot->state = 1;
}

void SetInts(vis_GProp* gprop, int type, const int* values, bool scalar, const char* name)
{
    if (!Check(gprop, type, INT, name))
        return;
    if (type < 0) {
        vis_UPropSet(gprop->uprop, type, VIS_UPROP_INT | (scalar ? VIS_UPROP_SCALAR : 0), values, name);
        TakeUserError(gprop);
        return;
    }
    // A scalar setting of type 9 first passes the count to the user property, which is how
    // vis_GPropAddUserValue announces a new user value. If that fails, type 9 is not stored.
    if (type == 9 && scalar) {
        vis_UPropSetNumber(gprop->uprop, *values, name);
        if (gprop->uprop->ierr) {
            TakeUserError(gprop);
            return;
        }
    }
    Store(gprop, type, values, scalar, name);
}

void SetReals(vis_GProp* gprop, int type, const double* values, bool scalar, const char* name)
{
    if (!Check(gprop, type, REAL, name))
        return;
    if (type < 0) {
        vis_UPropSet(gprop->uprop, type, VIS_UPROP_DOUBLE | (scalar ? VIS_UPROP_SCALAR : 0), values, name);
        TakeUserError(gprop);
        return;
    }
    Store(gprop, type, values, scalar, name);
}

void SetText(vis_GProp* gprop, int type, const char* text, const char* name)
{
    if (!Check(gprop, type, TEXT, name))
        return;
    if (type < 0) {
        vis_UPropSet(gprop->uprop, type, VIS_UPROP_TEXT, text, name);
        TakeUserError(gprop);
        return;
    }
    Store(gprop, type, text, false, name);
}

void SetId(vis_GProp* gprop, int type, int id, const char* name)
{
    // Only non-negative real types take an id, and an id of 0 is ignored without an error. For
    // types 20-21, Slot discards any stored values first.
    if (!Check(gprop, type, REAL, name) || type < 0 || id == 0)
        return;
    vis_GPropSlot* slot = Slot(gprop, type, name);
    if (!slot)
        return;
    slot->state = 2;
    slot->id = id;
}

const char* const LoadName = "vis_GPropStreamLoad";

bool Short(vis_GProp* gprop, std::int64_t need, std::int64_t position, std::int64_t count, int type)
{
    // need is compared against the items left after position, so a failure is reported before
    // anything is read past count.
    if (need <= count - position)
        return false;
    Fail(gprop, LoadName, SYS_ERROR_VALUE, "Stream too short, type= %d", type);
    return true;
}

// The number of values a state-1 setting of the type will take from a stream; -1 when
// the type cannot be set.
int ValuesToLoad(vis_GProp* gprop, int type)
{
    // Calling Slot here also rederives a dependent type's length from the multiplier already
    // loaded earlier in the same pass.
    vis_GPropSlot* slot = Slot(gprop, type, LoadName);
    return slot ? slot->nval : -1;
}

void LoadNumbers(vis_GProp* gprop, int kind, std::int64_t count, const void* data)
{
    int datatype = kind == 1 ? INT : REAL;
    std::int64_t position = 0;
    // The stream must follow StreamSave's layout: for each slotted type of this data type, the
    // state and id, then nval values when the state is 1. Types without a slot are skipped, so the
    // map (kind 0) must have been loaded first.
    for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t) {
        if (Types[t].datatype != datatype || !gprop->map[t])
            continue;
        if (Short(gprop, 2, position, count, t))
            return;
        int state, id;
        if (kind == 1) {
            const int* in = static_cast<const int*>(data) + position;
            state = in[0];
            id = in[1];
        } else {
            const double* in = static_cast<const double*>(data) + position;
            // Real streams carry the state and id as doubles; they are truncated to int.
            state = static_cast<int>(in[0]);
            id = static_cast<int>(in[1]);
        }
        position += 2;
        if (state == 1) {
            int n = ValuesToLoad(gprop, t);
            if (n < 0) {
                Fail(gprop, LoadName, SYS_ERROR_OPERATION, "Undefined length, type= %d", t);
                return;
            }
            if (Short(gprop, n, position, count, t))
                return;
            if (kind == 1)
                Store(gprop, t, static_cast<const int*>(data) + position, false, LoadName);
            else
                Store(gprop, t, static_cast<const double*>(data) + position, false, LoadName);
            position += n;
        } else if (state == 2 && kind == 2) {
            SetId(gprop, t, id, LoadName);
        }
    }
    // Whatever follows the global records belongs to the user property, which reads on from
    // position.
    vis_UPropStreamLoad(gprop->uprop, kind, count, &position, data, LoadName);
    TakeUserError(gprop);
}

// count here is in characters; vis_GPropStreamLoad converts from 4-byte words.
void LoadText(vis_GProp* gprop, std::int64_t count, const void* data)
{
    const char* in = static_cast<const char*>(data);
    std::int64_t position = 0;
    for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t) {
        if (Types[t].datatype != TEXT || !gprop->map[t])
            continue;
        if (Short(gprop, 1, position, count, t))
            return;
        // One byte holds the state; only state 1 is followed by a text field of VIS_GPROP_TEXT
        // characters.
        int state = in[position++];
        if (state != 1)
            continue;
        if (Short(gprop, VIS_GPROP_TEXT, position, count, t))
            return;
        // The field need not be terminated in the stream: at most 80 characters are kept.
        char text[VIS_GPROP_TEXT];
        std::memcpy(text, in + position, VIS_GPROP_TEXT);
        text[VIS_GPROP_TEXT - 1] = '\0';
        Store(gprop, t, text, false, LoadName);
        position += VIS_GPROP_TEXT;
    }
    vis_UPropStreamLoad(gprop->uprop, 3, count, &position, data, LoadName);
    TakeUserError(gprop);
}

} // namespace

vis_GProp* vis_GPropBegin()
{
    auto* gprop = static_cast<vis_GProp*>(vsy_Malloc(sizeof(vis_GProp)));
    vis_GProp_Construct(gprop);
    // A null return covers both a failed allocation and a failed user property creation.
    if (gprop && !gprop->uprop) {
        vsy_Free(gprop);
        return nullptr;
    }
    return gprop;
}

void vis_GProp_Construct(vis_GProp* gprop)
{
    if (!gprop) {
        vsy_ErrorReport("GProp", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    gprop->ierr = 0;
    std::memset(gprop->map, 0, sizeof gprop->map);
    gprop->nused = 0;
    gprop->nalloc = 0;
    gprop->slots = nullptr;
    gprop->uprop = vis_UPropBegin();
}

void vis_GProp_Destruct(vis_GProp* gprop)
{
    // Only the first nused slots can own values; the rest of the capacity is always empty.
    for (int i = 0; i < gprop->nused; ++i)
        vsy_Free(gprop->slots[i].values);
    vsy_Free(gprop->slots);
    gprop->slots = nullptr;
    gprop->nused = 0;
    gprop->nalloc = 0;
    std::memset(gprop->map, 0, sizeof gprop->map);
    vis_UPropEnd(gprop->uprop);
    gprop->uprop = nullptr;
}

void vis_GPropEnd(vis_GProp* gprop)
{
    if (!gprop)
        return;
    vis_GProp_Destruct(gprop);
    vsy_Free(gprop);
}

void vis_GPropSetValuei(vis_GProp* gprop, int type, int value)
{
    SetInts(gprop, type, &value, true, "vis_GPropSetValuei");
}

void vis_GPropSetValueiv(vis_GProp* gprop, int type, const int* values)
{
    SetInts(gprop, type, values, false, "vis_GPropSetValueiv");
}

void vis_GPropSetValued(vis_GProp* gprop, int type, double value)
{
    SetReals(gprop, type, &value, true, "vis_GPropSetValued");
}

void vis_GPropSetValuedv(vis_GProp* gprop, int type, const double* values)
{
    SetReals(gprop, type, values, false, "vis_GPropSetValuedv");
}

void vis_GPropSetValuec(vis_GProp* gprop, int type, const char* text)
{
    SetText(gprop, type, text, "vis_GPropSetValuec");
}

void vis_GPropSetValueId(vis_GProp* gprop, int type, int id)
{
    SetId(gprop, type, id, "vis_GPropSetValueId");
}

void vis_GPropValueFlag(vis_GProp* gprop, int type, int* state)
{
    static const char* const op = "vis_GPropValueFlag";
    // The range check is done here instead of in Check because the flag query has no data type to
    // match.
    if (type < VIS_UPROP_DATA || type >= VIS_GPROP_NUMTYPES) {
        Fail(gprop, op, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (type < 0) {
        vis_UPropFlag(gprop->uprop, type, state, op);
        TakeUserError(gprop);
        return;
    }
    const vis_GPropSlot* slot = SlotOf(gprop, type);
    *state = slot ? slot->state : 0;
}

void vis_GPropValueInteger(vis_GProp* gprop, int type, int* values)
{
    static const char* const op = "vis_GPropValueInteger";
    if (!Check(gprop, type, INT, op))
        return;
    if (type < 0) {
        vis_UPropGet(gprop->uprop, type, VIS_UPROP_INT, values, op);
        TakeUserError(gprop);
        return;
    }
    const vis_GPropSlot* slot = SlotOf(gprop, type);
    // The caller's buffer must hold nval ints. When nothing is stored, it is left untouched and no
    // error is set.
    if (slot && slot->state == 1 && slot->values)
        std::memcpy(values, slot->values, sizeof(int) * static_cast<std::size_t>(slot->nval));
}

void vis_GPropValueString(vis_GProp* gprop, int type, char* text)
{
    static const char* const op = "vis_GPropValueString";
    if (!Check(gprop, type, TEXT, op))
        return;
    if (type < 0) {
        vis_UPropGet(gprop->uprop, type, VIS_UPROP_TEXT, text, op);
        TakeUserError(gprop);
        return;
    }
    const vis_GPropSlot* slot = SlotOf(gprop, type);
    // The caller's buffer must hold VIS_GPROP_TEXT characters.
    if (slot && slot->state == 1 && slot->values)
        std::strcpy(text, static_cast<const char*>(slot->values));
}

void vis_GPropAddUserValue(vis_GProp* gprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values)
{
    static const char* const op = "vis_GPropAddUserValue";
    // k is the next user value number; its entries sit at index k - 1 of each negative block.
    int k = gprop->uprop->num + 1;
    int before = gprop->ierr;
    // The previous error is saved and cleared so that a failure in this call can be seen; on
    // success it is put back.
    gprop->ierr = 0;
    SetInts(gprop, 9, &k, true, op);
    if (gprop->ierr)
        return;
    SetInts(gprop, VIS_UPROP_NDIM + k - 1, &ndim, true, op);
    SetText(gprop, VIS_UPROP_NAME + k - 1, name, op);
    if (ndim > 0)
        SetInts(gprop, VIS_UPROP_DIMS + k - 1, dims, false, op);
    // Data type 4 is recorded as 2, but its values are still passed to the user property as
    // doubles.
    int stored = datatype == 4 ? 2 : datatype;
    SetInts(gprop, VIS_UPROP_DATATYPE + k - 1, &stored, true, op);
    if (gprop->ierr)
        return;
    int kind = datatype == 1 ? VIS_UPROP_INT
               : datatype == 2 ? VIS_UPROP_FLOAT
               : datatype == 3 ? VIS_UPROP_TEXT
                               : VIS_UPROP_DOUBLE;
    vis_UPropSet(gprop->uprop, VIS_UPROP_DATA + k - 1, kind, values, op);
    TakeUserError(gprop);
    if (!gprop->ierr)
        gprop->ierr = before;
}

void vis_GPropStreamSize(vis_GProp* gprop, int kind, std::int64_t* n)
{
    std::int64_t size = 0;
    if (kind == 0) {
        // Kind 0 is one int per type for the map, plus the user property's part below.
        size = VIS_GPROP_NUMTYPES;
    } else if (kind >= 1 && kind <= 3) {
        int datatype = kind == 1 ? INT : kind == 2 ? REAL : TEXT;
        for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t) {
            const vis_GPropSlot* slot = SlotOf(gprop, t);
            if (Types[t].datatype != datatype || !slot)
                continue;
            // Each slotted type costs its state and id (a single byte for text), plus nval items
            // when its state is 1, mirroring StreamSave.
            size += kind == 3 ? 1 : 2;
            if (slot->state == 1)
                size += slot->nval;
        }
    } else {
        *n = 0;
        return;
    }
    vis_UPropStreamSize(gprop->uprop, kind, &size);
    *n = kind == 3 ? (size + 3) / 4 : size;
}

// data must hold the size vis_GPropStreamSize reports for the same kind. An unknown kind writes
// nothing.
void vis_GPropStreamSave(vis_GProp* gprop, int kind, void* data)
{
    std::int64_t position = 0;
    if (kind == 0) {
        int* out = static_cast<int*>(data);
        for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t)
            out[t] = gprop->map[t];
        position = VIS_GPROP_NUMTYPES;
    } else if (kind == 1 || kind == 2) {
        int datatype = kind == 1 ? INT : REAL;
        for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t) {
            const vis_GPropSlot* slot = SlotOf(gprop, t);
            if (Types[t].datatype != datatype || !slot)
                continue;
            int n = slot->state == 1 ? slot->nval : 0;
            if (kind == 1) {
                int* out = static_cast<int*>(data) + position;
                out[0] = slot->state;
                out[1] = slot->id;
                if (n)
                    std::memcpy(out + 2, slot->values, sizeof(int) * static_cast<std::size_t>(n));
            } else {
                double* out = static_cast<double*>(data) + position;
                out[0] = slot->state;
                out[1] = slot->id;
                if (n)
                    std::memcpy(out + 2, slot->values, sizeof(double) * static_cast<std::size_t>(n));
            }
            position += 2 + n;
        }
    } else if (kind == 3) {
        char* out = static_cast<char*>(data);
        for (int t = 0; t < VIS_GPROP_NUMTYPES; ++t) {
            const vis_GPropSlot* slot = SlotOf(gprop, t);
            if (Types[t].datatype != TEXT || !slot)
                continue;
            out[position++] = static_cast<char>(slot->state);
            if (slot->state == 1) {
                std::memcpy(out + position, slot->values, VIS_GPROP_TEXT);
                position += VIS_GPROP_TEXT;
            }
        }
    } else {
        return;
    }
    vis_UPropStreamSave(gprop->uprop, kind, &position, data);
    if (kind == 3) {
        char* out = static_cast<char*>(data);
        // Zero bytes pad the text to a whole number of 4-byte words, matching the size reported.
        while (position % 4)
            out[position++] = '\0';
    }
}

void vis_GPropStreamLoad(vis_GProp* gprop, int kind, std::int64_t count, const void* data)
{
    if (count < 0)
        count = 0;
    if (kind == 0) {
        const int* in = static_cast<const int*>(data);
        std::int64_t position = 0;
        // A -1 entry stops the scan, and the user property reads its section from that entry's
        // position. A slot failure returns before the user property is loaded.
        for (; position < count && position < VIS_GPROP_NUMTYPES; ++position) {
            if (in[position] == -1)
                break;
            // Only whether an entry is nonzero matters; the slots get new indices in type order.
            if (in[position] != 0 && !Slot(gprop, static_cast<int>(position), LoadName))
                return;
        }
        vis_UPropStreamLoad(gprop->uprop, 0, count, &position, data, LoadName);
        TakeUserError(gprop);
    } else if (kind == 1 || kind == 2) {
        LoadNumbers(gprop, kind, count, data);
    } else if (kind == 3) {
        // The word count is turned into characters, saturating instead of overflowing for huge
        // counts.
        LoadText(gprop, count > INT64_MAX / 4 ? INT64_MAX : count * 4, data);
    }
}
