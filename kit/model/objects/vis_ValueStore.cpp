/*
 * Stores typed property values (int, double or text) in slots created on demand, each holding a
 * rows-by-nval block, and hands negative types to an optional user-value handler. slotmap maps a
 * type to its slot's index plus one. Setters check the type, forward user types, then Prepare the
 * slot (running the lookup hook) and fill the block; getters copy only values with flag 1. Four
 * streams serialize the store: kind 0 is the slot map, and kinds 1 to 3 carry per-type headers and
 * values, each followed by the user part. Loads replay the streams through the public setters in
 * type order.
 */
#include "kit/model/objects/vis_ValueStore.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// With user values attached, every type from this value up to -1 goes to the user handler.
const int kLowestUserType = -5000000;

// The results of CheckType: failed, one of the store's own types, or a user type.
enum { kFailed = -1, kOwn = 0, kUser = 1 };

// Writes the error code through owner, so owner must point at an int error field for every store.
void Fail(vis_ValueStore* store, const char* name, int code, const char* format, int value)
{
    *static_cast<int*>(store->owner) = code;
    vsy_ErrorReportf(name, code, format, value);
}

int Lowest(const vis_ValueStore* store) { return store->user ? kLowestUserType : 0; }

// Steps 1 and 2 of every typed operation: the range, then the user values. datatype 0
// skips the data-type check of step 3.
int CheckType(vis_ValueStore* store, const char* name, int type, int datatype, const char* rangeformat)
{
    // Example: with ntypes 10 and no user, types 0..9 are accepted; with a user, -5000000..9 are
    // accepted.
    if (type < Lowest(store) || type >= store->ntypes) {
        Fail(store, name, SYS_ERROR_ENUM, rangeformat, type);
        return kFailed;
    }
    if (type < 0)
        return store->user->check(store->user->store, name, type) ? kFailed : kUser;
    // Passing datatype 0 lets flag and parameter queries through for any data type.
    if (datatype && store->table[type].datatype != datatype) {
        Fail(store, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", type);
        return kFailed;
    }
    return kOwn;
}

int Check(vis_ValueStore* store, const char* name, int type, int datatype)
{
    return CheckType(store, name, type, datatype, store->rangeformat);
}

// Bytes per element: 8 for doubles, 4 for ints, and 1 for text or any other data type.
int Width(int datatype) { return datatype == VIS_VALUE_DOUBLE ? 8 : datatype == VIS_VALUE_INT ? 4 : 1; }

// The slot of a store with its data block: null (reported unless the store is silent) when
// the length is undefined or the block cannot be had.
vis_ValueSlot* Prepare(vis_ValueStore* store, const char* name, int type)
{
    // Creates the slot on first use, with the table's sizes.
    if (!vis_ValueStoreSlot(store, name, type))
        return nullptr;
    // The hook runs before the sizes are read, so it can still change them before this allocation.
    if (store->lookup)
        store->lookup(store->owner, type);
    // The slot is found again rather than taken from vis_ValueStoreSlot's pointer, because any
    // slot added in between may have reallocated the slot array.
    vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
    // An existing block is reused as is. SetSize frees the block whenever it changes the sizes, so
    // a kept block still fits.
    if (slot->data)
        return slot;
    if (slot->rows <= 0 || slot->nval < 0) {
        // ZEROSILENT silences only rows == 0 with a defined nval. nval < 0 (table nval 0) and
        // negative rows are always reported.
        const bool silent = (store->options & VIS_VALUE_ZEROSILENT) && slot->rows == 0 && slot->nval >= 0;
        if (!silent)
            Fail(store, name, SYS_ERROR_OPERATION, "Undefined length, type= %d", type);
        return nullptr;
    }
    const std::int64_t count = vis_ValueStoreCount(slot);
    // A count of 0 here means nval == 0 with rows > 0. Without ZEROSILENT such a value gets a
    // one-byte block.
    if (count == 0 && (store->options & VIS_VALUE_ZEROSILENT))
        return nullptr;
    // A value of no elements still gets a (one-byte) block, so that "stored" always means
    // "has a block".
    slot->data = count ? vsy_MallocArray(count, Width(store->table[type].datatype)) : vsy_Malloc(1);
    // The slot stays without a block, so a later set retries the allocation.
    if (!slot->data) {
        Fail(store, name, SYS_ERROR_MEMORY, "type= %d", type);
        return nullptr;
    }
    return slot;
}

// The slot whose values a getter copies: null when nothing is stored.
vis_ValueSlot* Stored(vis_ValueStore* store, int type)
{
    // A value given by id (flag 2) or a released slot yields null, and the getter then leaves its
    // output untouched.
    vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
    return slot && slot->flag == 1 && slot->data ? slot : nullptr;
}

// The steps every setter begins with: the checks, the hand-over of a user value (kind and
// single describe the values), the slot and its data block. Null when there is nothing to
// fill.
vis_ValueSlot* BeginStore(vis_ValueStore* store, const char* name, int type, int datatype, int kind, int single,
                          const void* values)
{
    const int c = Check(store, name, type, datatype);
    // A user type goes to the user setter and stops here, as does a failed check.
    if (c == kUser)
        store->user->set(store->user->store, name, type, kind, single, values);
    if (c != kOwn)
        return nullptr;
    return Prepare(store, name, type);
}

// The steps every getter begins with: the checks and the user values (read as kind into
// out). True when the type is one of the store's own.
bool BeginGet(vis_ValueStore* store, const char* name, int type, int datatype, int kind, void* out)
{
    const int c = Check(store, name, type, datatype);
    if (c == kUser)
        store->user->get(store->user->store, name, type, kind, out);
    return c == kOwn;
}

// Whether a type takes part in stream kind 1, 2 or 3.
bool InKind(const vis_ValueStore* store, int type, int kind)
{
    // Index 0 is unused, because kind 0 is the slot map and never reaches this function.
    static const int kDataType[4] = {0, VIS_VALUE_INT, VIS_VALUE_DOUBLE, VIS_VALUE_CHAR};
    // Only types that have a slot take part, whether or not they hold values.
    return store->slotmap[type] && store->table[type].datatype == kDataType[kind];
}

// The store's own part of a stream, in the kind's units (kind 3 in bytes).
std::int64_t OwnSize(vis_ValueStore* store, int kind)
{
    // Kind 0 is one int per type.
    if (kind == 0)
        return store->ntypes;
    std::int64_t size = 0;
    for (int type = 0; type < store->ntypes; ++type) {
        if (!InKind(store, type, kind))
            continue;
        const vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
        // Each type has a header of flag and id, or only the flag in the byte stream, and values
        // follow only with flag 1. Example: one int type with flag 1 and 6 values plus one with
        // flag 2 gives (2 + 6) + 2 = 10.
        size += kind == 3 ? 1 : 2;
        if (slot->flag == 1)
            size += vis_ValueStoreCount(slot);
    }
    return size;
}

std::int64_t UserSize(vis_ValueStore* store, int kind)
{
    // Measured in the same units as the kind.
    return store->user ? store->user->size(store->user->store, kind) : 0;
}

// A flag or id read from a double stream: truncated, 0 when it is no int.
int DoubleToInt(double v)
{
    // The negated range test also maps NaN to 0, because every comparison with NaN is false.
    // Example: 3.9 gives 3, -2.5 gives -2, and 3e9 gives 0.
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return 0;
    return static_cast<int>(v);
}

// Names of the property's setters that a stream load calls.
struct SetterName
{
    // snprintf cuts names longer than 95 characters, so the text is always terminated.
    SetterName(const vis_ValueStore* store, const char* operation)
    {
        std::snprintf(text, sizeof text, "%s%s", store->prefix, operation);
    }
    char text[96];
};

void LoadFlags(vis_ValueStore* store, const char* name, std::int64_t n, const int* entries)
{
    // Old layout: one entry per type, read as a create flag. With OLDBYTEFLAGS the entries 254 and
    // 255 mean no slot; otherwise 0 does. There is no lookup hook call and no user part.
    if (store->oldlayout) {
        const std::int64_t m = n < store->ntypes ? n : store->ntypes;
        for (int type = 0; type < m; ++type) {
            const int e = entries[type];
            const bool create = (store->options & VIS_VALUE_OLDBYTEFLAGS) ? e != 254 && e != 255 : e != 0;
            // A slot that cannot be created stops the load; the error is already recorded.
            if (create && !vis_ValueStoreSlot(store, name, type))
                return;
        }
        return;
    }
    std::int64_t pos = 0;
    for (; pos < n; ++pos) {
        const int e = entries[pos];
        // With a user, -1 marks where the user part starts; without one it reads as an ordinary
        // nonzero entry.
        if (e == -1 && store->user)
            break;
        // Only whether an entry is zero matters, because slots are recreated in type order rather
        // than at their saved indices. Entries past ntypes are skipped.
        if (e == 0 || pos >= store->ntypes)
            continue;
        const int type = static_cast<int>(pos);
        if (!vis_ValueStoreSlot(store, name, type))
            return;
        if (store->lookup)
            store->lookup(store->owner, type);
    }
    // The user loader gets the remaining entries from the -1 marker on, or none when no marker was
    // met.
    if (store->user)
        store->user->load(store->user->store, name, 0, n - pos, entries + pos);
}

void LoadValues(vis_ValueStore* store, const char* name, int kind, std::int64_t n, const void* buffer)
{
    const int* ints = static_cast<const int*>(buffer);
    const double* doubles = static_cast<const double*>(buffer);
    const signed char* bytes = static_cast<const signed char*>(buffer);
    // The bare old layout has no per-type headers, so every type of the kind counts as flag 1 with
    // id 0.
    const bool bare = store->oldlayout && (store->options & VIS_VALUE_OLDBARE);
    // These names are passed to the setters, so load errors report the property's own setter
    // names.
    const SetterName seti(store, "SetValuei"), setiv(store, "SetValueiv"), setdv(store, "SetValuedv"),
        setc(store, "SetValuec"), setid(store, "SetValueId");
    std::int64_t pos = 0;
    for (int type = 0; type < store->ntypes; ++type) {
        if (!InKind(store, type, kind))
            continue;
        int flag = 1;
        int id = 0;
        if (!bare) {
            const int head = kind == 3 ? 1 : 2;
            // A missing header stops the load and keeps the types already loaded.
            if (n - pos < head) {
                Fail(store, name, SYS_ERROR_VALUE, "Stream too short, type= %d", type);
                return;
            }
            if (kind == 1) {
                flag = ints[pos];
                id = ints[pos + 1];
            } else if (kind == 2) {
                flag = DoubleToInt(doubles[pos]);
                id = DoubleToInt(doubles[pos + 1]);
            } else {
                flag = bytes[pos];
            }
            pos += head;
        }
        // Flag 2 restores a value given by id. The byte stream carries no id, so there flag 2
        // loads nothing.
        if (flag == 2 && kind != 3) {
            vis_ValueStoreSetValueId(store, setid.text, type, id);
            continue;
        }
        // Flag 0 (no values) and any unknown flag load nothing and consume no value elements.
        if (flag != 1)
            continue;
        // The sizes the slot has now, after the rules run by the values loaded before it.
        if (store->lookup)
            store->lookup(store->owner, type);
        const std::int64_t count = vis_ValueStoreCount(vis_ValueStoreFind(store, type));
        // Values that run short stop the load and keep what was loaded before.
        if (n - pos < count) {
            Fail(store, name, SYS_ERROR_VALUE, "Stream too short, type= %d", type);
            return;
        }
        if (kind == 1) {
            const int* v = ints + pos;
            // LOADFIRST fills the whole value with its first element. Otherwise a single element
            // goes through SetValuei, which also runs the seti hook, and anything else is copied
            // whole; that includes a count of 0.
            if ((store->options & VIS_VALUE_LOADFIRST) && count > 0)
                vis_ValueStoreSetValuei(store, seti.text, type, v[0]);
            else if (count == 1 && !(store->options & (VIS_VALUE_LOADVECTOR | VIS_VALUE_LOADFIRST)))
                vis_ValueStoreSetValuei(store, seti.text, type, v[0]);
            else
                vis_ValueStoreSetValueiv(store, setiv.text, type, v);
        } else if (kind == 2) {
            // Doubles are always copied whole, even a single one.
            vis_ValueStoreSetValuedv(store, setdv.text, type, doubles + pos);
        } else {
            // The text setter reads at most the value's length, terminated or not.
            vis_ValueStoreSetValuec(store, setc.text, type, reinterpret_cast<const char*>(bytes + pos));
        }
        // The position advances by count even when the setter refused the value, so later types
        // stay aligned.
        pos += count;
    }
    // Old-layout streams have no user part.
    if (store->user && !store->oldlayout)
        store->user->load(store->user->store, name, kind, n - pos,
                          kind == 1 ? static_cast<const void*>(ints + pos)
                          : kind == 2 ? static_cast<const void*>(doubles + pos)
                                      : static_cast<const void*>(bytes + pos));
}

} // namespace

// Must come before any other call. Clear frees what the slots hold.
void vis_ValueStoreInit(vis_ValueStore* store, void* owner, const vis_ValueType* table, int ntypes, int options,
                        const char* rangeformat, const char* prefix)
{
    store->owner = owner;
    store->table = table;
    // Clamped to the slot map's size; for example, -3 becomes 0.
    store->ntypes = ntypes < 0 ? 0 : ntypes > VIS_VALUE_MAXTYPES ? VIS_VALUE_MAXTYPES : ntypes;
    store->options = options;
    store->rangeformat = rangeformat;
    store->prefix = prefix;
    store->oldlayout = 0;
    vsy_IntZero(store->slotmap, VIS_VALUE_MAXTYPES);
    store->nslots = 0;
    store->capacity = 0;
    store->slots = nullptr;
    store->user = nullptr;
    store->seti = nullptr;
    store->lookup = nullptr;
}

void vis_ValueStoreClear(vis_ValueStore* store)
{
    // Table, options, user handler and hooks stay in place, so the store can be filled again.
    for (int i = 0; i < store->nslots; ++i)
        vsy_Free(store->slots[i].data);
    vsy_Free(store->slots);
    store->slots = nullptr;
    store->nslots = 0;
    store->capacity = 0;
    vsy_IntZero(store->slotmap, VIS_VALUE_MAXTYPES);
}

vis_ValueSlot* vis_ValueStoreFind(vis_ValueStore* store, int type)
{
    // slotmap holds the slot index plus one, and 0 means no slot.
    if (type < 0 || type >= store->ntypes || !store->slotmap[type])
        return nullptr;
    return &store->slots[store->slotmap[type] - 1];
}

vis_ValueSlot* vis_ValueStoreSlot(vis_ValueStore* store, const char* name, int type)
{
    if (vis_ValueSlot* slot = vis_ValueStoreFind(store, type))
        return slot;
    if (store->nslots == store->capacity) {
        // Capacity grows 0, 5, 10, 20 and so on. On failure the old array stays and no slot is
        // created.
        const int capacity = store->capacity < 5 ? 5 : 2 * store->capacity;
        vis_ValueSlot* slots =
            static_cast<vis_ValueSlot*>(vsy_ReallocArray(store->slots, capacity, sizeof(vis_ValueSlot)));
        if (!slots) {
            *static_cast<int*>(store->owner) = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Realloc vect");
            return nullptr;
        }
        // New slots start with flag 0 and no block.
        for (int i = store->capacity; i < capacity; ++i)
            slots[i] = vis_ValueSlot{0, 0, 0, 0, nullptr};
        store->slots = slots;
        store->capacity = capacity;
    }
    vis_ValueSlot* slot = &store->slots[store->nslots++];
    // Slots are never removed one by one, so indices stay valid until Clear.
    store->slotmap[type] = store->nslots;
    const vis_ValueType& row = store->table[type];
    // A table nval of 0 becomes -1, an undefined length that Prepare refuses until SetSize gives
    // one.
    slot->nval = row.nval ? row.nval : -1;
    slot->rows = row.rows;
    return slot;
}

void vis_ValueStoreRelease(vis_ValueStore* store, int type)
{
    vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
    if (!slot)
        return;
    vsy_Free(slot->data);
    slot->data = nullptr;
    slot->flag = 0;
}

void vis_ValueStoreSetSize(vis_ValueStore* store, const char* name, int type, int rows, int nval)
{
    vis_ValueSlot* slot = vis_ValueStoreSlot(store, name, type);
    if (!slot)
        return;
    // The old block would not fit the new sizes, so the value is dropped and its flag cleared; it
    // must be set again.
    vis_ValueStoreRelease(store, type);
    slot->rows = rows;
    slot->nval = nval;
}

std::int64_t vis_ValueStoreCount(const vis_ValueSlot* slot)
{
    // Undefined or empty sizes count as 0. Example: rows 3 and nval 4 give 12. The 64-bit product
    // of two ints cannot overflow.
    if (!slot || slot->rows <= 0 || slot->nval < 0)
        return 0;
    return static_cast<std::int64_t>(slot->rows) * slot->nval;
}

void vis_ValueStoreSetValuei(vis_ValueStore* store, const char* name, int type, int value)
{
    // A user type receives the single value with single set to 1.
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_INT, VIS_VALUE_SRC_INT, 1, &value);
    if (!slot)
        return;
    vsy_IntFill(static_cast<int*>(slot->data), vis_ValueStoreCount(slot), value);
    slot->flag = 1;
    // The seti hook runs only for this setter, and only after the value is stored.
    if (store->seti)
        store->seti(store->owner, name, type, value);
}

void vis_ValueStoreSetValueiv(vis_ValueStore* store, const char* name, int type, const int* values)
{
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_INT, VIS_VALUE_SRC_INT, 0, values);
    if (!slot)
        return;
    vsy_IntCopy(values, static_cast<int*>(slot->data), vis_ValueStoreCount(slot));
    slot->flag = 1;
}

void vis_ValueStoreSetValuef(vis_ValueStore* store, const char* name, int type, float value)
{
    // The float is widened into the double block.
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_FLOAT, 1, &value);
    if (!slot)
        return;
    vsy_DoubleFill(static_cast<double*>(slot->data), vis_ValueStoreCount(slot), value);
    slot->flag = 1;
}

void vis_ValueStoreSetValuefv(vis_ValueStore* store, const char* name, int type, const float* values)
{
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_FLOAT, 0, values);
    if (!slot)
        return;
    double* data = static_cast<double*>(slot->data);
    const std::int64_t count = vis_ValueStoreCount(slot);
    for (std::int64_t i = 0; i < count; ++i)
        data[i] = values[i];
    slot->flag = 1;
}

void vis_ValueStoreSetValued(vis_ValueStore* store, const char* name, int type, double value)
{
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_DOUBLE, 1, &value);
    if (!slot)
        return;
    vsy_DoubleFill(static_cast<double*>(slot->data), vis_ValueStoreCount(slot), value);
    slot->flag = 1;
}

void vis_ValueStoreSetValuedv(vis_ValueStore* store, const char* name, int type, const double* values)
{
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_DOUBLE, 0, values);
    if (!slot)
        return;
    vsy_DoubleCopy(values, static_cast<double*>(slot->data), vis_ValueStoreCount(slot));
    slot->flag = 1;
}

void vis_ValueStoreSetValuec(vis_ValueStore* store, const char* name, int type, const char* text)
{
    vis_ValueSlot* slot = BeginStore(store, name, type, VIS_VALUE_CHAR, VIS_VALUE_SRC_TEXT, 0, text);
    if (!slot)
        return;
    const std::int64_t n = vis_ValueStoreCount(slot);
    char* data = static_cast<char*>(slot->data);
    // The block is zeroed first, so bytes after a short text read as terminators.
    vsy_ByteZero(data, n);
    for (std::int64_t i = 0; i < n && text[i]; ++i)
        data[i] = text[i];
    // The last byte is forced to a terminator, so with n = 8 at most 7 characters are kept and a
    // longer text is cut.
    if (n > 0)
        data[n - 1] = '\0';
    slot->flag = 1;
}

int vis_ValueStoreCheckOwn(vis_ValueStore* store, const char* name, int type, int datatype)
{
    // Same range test as CheckType, but without forwarding to the user handler.
    if (type < Lowest(store) || type >= store->ntypes) {
        Fail(store, name, SYS_ERROR_ENUM, store->rangeformat, type);
        return 1;
    }
    // A negative type in range fails here as an improper data type.
    if (type < 0 || store->table[type].datatype != datatype) {
        Fail(store, name, SYS_ERROR_OPERATION, "Improper data type, type= %d", type);
        return 1;
    }
    return 0;
}

void vis_ValueStoreSetValueId(vis_ValueStore* store, const char* name, int type, int id)
{
    // User values are never given by id: a negative type is refused like a type of another
    // data type.
    if (vis_ValueStoreCheckOwn(store, name, type, VIS_VALUE_DOUBLE) || id == 0)
        return;
    vis_ValueSlot* slot = vis_ValueStoreSlot(store, name, type);
    if (!slot)
        return;
    // Any stored block is kept, but getters skip it because they copy only flag 1.
    slot->flag = 2;
    slot->id = id;
}

void vis_ValueStoreValueInteger(vis_ValueStore* store, const char* name, int type, int* values)
{
    // A user type is read by the user getter, and out then stays as it left it.
    if (!BeginGet(store, name, type, VIS_VALUE_INT, VIS_VALUE_SRC_INT, values))
        return;
    if (const vis_ValueSlot* slot = Stored(store, type))
        vsy_IntCopy(static_cast<const int*>(slot->data), values, vis_ValueStoreCount(slot));
}

void vis_ValueStoreValueFloat(vis_ValueStore* store, const char* name, int type, float* values)
{
    if (!BeginGet(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_FLOAT, values))
        return;
    if (const vis_ValueSlot* slot = Stored(store, type)) {
        const double* data = static_cast<const double*>(slot->data);
        const std::int64_t count = vis_ValueStoreCount(slot);
        for (std::int64_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(data[i]);
    }
}

void vis_ValueStoreValueDouble(vis_ValueStore* store, const char* name, int type, double* values)
{
    if (!BeginGet(store, name, type, VIS_VALUE_DOUBLE, VIS_VALUE_SRC_DOUBLE, values))
        return;
    if (const vis_ValueSlot* slot = Stored(store, type))
        vsy_DoubleCopy(static_cast<const double*>(slot->data), values, vis_ValueStoreCount(slot));
}

void vis_ValueStoreValueString(vis_ValueStore* store, const char* name, int type, char* text)
{
    if (!BeginGet(store, name, type, VIS_VALUE_CHAR, VIS_VALUE_SRC_TEXT, text))
        return;
    if (const vis_ValueSlot* slot = Stored(store, type)) {
        const char* data = static_cast<const char*>(slot->data);
        // Copies at most nval bytes (one row) and stops after the first terminator, which is
        // copied too.
        const std::int64_t n = slot->nval;
        for (std::int64_t i = 0; i < n; ++i) {
            text[i] = data[i];
            if (!data[i])
                break;
        }
    }
}

void vis_ValueStoreValueId(vis_ValueStore* store, const char* name, int type, int* id)
{
    // User types return here without calling the user handler. *id is written only when the slot
    // holds flag 2.
    if (Check(store, name, type, VIS_VALUE_DOUBLE) != kOwn)
        return;
    const vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
    if (slot && slot->flag == 2)
        *id = slot->id;
}

void vis_ValueStoreValueFlag(vis_ValueStore* store, const char* name, int type, int* flag)
{
    // Uses a fixed range message instead of the store's rangeformat.
    const int c = CheckType(store, name, type, 0, "type= %d");
    if (c == kUser)
        store->user->flag(store->user->store, name, type, flag);
    if (c != kOwn)
        return;
    const vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
    *flag = slot ? slot->flag : 0;
}

void vis_ValueStoreValueParams(vis_ValueStore* store, const char* name, int type, int* nval, int* rows,
                               int* datatype)
{
    const int c = CheckType(store, name, type, 0, "type= %d");
    // The user handler is not given rows, so *rows stays untouched for user types.
    if (c == kUser)
        store->user->params(store->user->store, name, type, nval, datatype);
    if (c != kOwn)
        return;
    const vis_ValueType& row = store->table[type];
    // A slot's sizes take precedence. Without a slot the table's sizes are reported, so an
    // undefined nval shows as 0 rather than -1.
    if (const vis_ValueSlot* slot = vis_ValueStoreFind(store, type)) {
        *nval = slot->nval;
        *rows = slot->rows;
    } else {
        *nval = row.nval;
        *rows = row.rows;
    }
    *datatype = row.datatype;
}

void vis_ValueStoreValueList(vis_ValueStore* store, int* count, int* types)
{
    int n = 0;
    // Lists types with flag 1 or 2 in ascending order; types must have room for ntypes entries.
    // User types are not listed.
    for (int type = 0; type < store->ntypes; ++type) {
        const vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
        if (slot && slot->flag)
            types[n++] = type;
    }
    *count = n;
}

void vis_ValueStoreStreamSize(vis_ValueStore* store, const char* name, int kind, int* size)
{
    if (kind < 0 || kind > 3) {
        Fail(store, name, SYS_ERROR_ENUM, "kind= %d", kind);
        return;
    }
    std::int64_t n = OwnSize(store, kind) + UserSize(store, kind);
    // Kind 3 is counted in bytes but sized in ints: 10 bytes give (10 + 3) / 4 = 3.
    if (kind == 3)
        n = (n + 3) / 4;
    // Counts that do not fit an int are refused, and *size is left unwritten.
    if (n > INT_MAX) {
        Fail(store, name, SYS_ERROR_OVERFLOW, "kind= %d", kind);
        return;
    }
    *size = static_cast<int>(n);
}

void vis_ValueStoreStreamSave(vis_ValueStore* store, const char* name, int kind, void* buffer)
{
    if (kind < 0 || kind > 3) {
        Fail(store, name, SYS_ERROR_ENUM, "kind= %d", kind);
        return;
    }
    int* ints = static_cast<int*>(buffer);
    double* doubles = static_cast<double*>(buffer);
    char* bytes = static_cast<char*>(buffer);
    std::int64_t pos = 0;
    if (kind == 0) {
        // Kind 0 saves the slot map itself, and on load only its nonzero entries matter.
        vsy_IntCopy(store->slotmap, ints, store->ntypes);
        pos = store->ntypes;
    }
    for (int type = 0; kind > 0 && type < store->ntypes; ++type) {
        if (!InKind(store, type, kind))
            continue;
        const vis_ValueSlot* slot = vis_ValueStoreFind(store, type);
        // Values are written only for flag 1; flag 2 writes just its header with the id.
        const std::int64_t count = slot->flag == 1 ? vis_ValueStoreCount(slot) : 0;
        if (kind == 1) {
            ints[pos++] = slot->flag;
            ints[pos++] = slot->id;
            vsy_IntCopy(static_cast<const int*>(slot->data), ints + pos, count);
        } else if (kind == 2) {
            doubles[pos++] = slot->flag;
            doubles[pos++] = slot->id;
            vsy_DoubleCopy(static_cast<const double*>(slot->data), doubles + pos, count);
        } else {
            bytes[pos++] = static_cast<char>(slot->flag);
            vsy_ByteCopy(slot->data, bytes + pos, count);
        }
        pos += count;
    }
    if (store->user)
        store->user->save(store->user->store, kind,
                          kind == 2 ? static_cast<void*>(doubles + pos)
                          : kind == 3 ? static_cast<void*>(bytes + pos)
                                      : static_cast<void*>(ints + pos));
    // Pads the byte stream with zeros up to the 4-byte boundary that StreamSize counted.
    if (kind == 3) {
        std::int64_t end = pos + UserSize(store, 3);
        while (end % 4)
            bytes[end++] = '\0';
    }
}

void vis_ValueStoreStreamLoad(vis_ValueStore* store, const char* name, int kind, int size, const void* buffer)
{
    if (kind < 0 || kind > 3) {
        Fail(store, name, SYS_ERROR_ENUM, "kind= %d", kind);
        return;
    }
    if (size < 0) {
        Fail(store, name, SYS_ERROR_VALUE, "size= %d", size);
        return;
    }
    if (kind == 0)
        LoadFlags(store, name, size, static_cast<const int*>(buffer));
    else
        LoadValues(store, name, kind, kind == 3 ? 4 * static_cast<std::int64_t>(size) : size, buffer);
}

void vis_ValueStoreCopy(vis_ValueStore* store, vis_ValueStore* other, const char* name)
{
    // Copying into itself would load streams over the values being read, so it is skipped.
    if (store == other)
        return;
    // The streams of a living property are always in the current layout, whatever this
    // property's old-layout parameter says.
    const int oldlayout = store->oldlayout;
    store->oldlayout = 0;
    // Kinds run in order: kind 0 recreates the slots first, so InKind lets kinds 1 to 3 load into
    // them. Types that other lacks keep their values here.
    for (int kind = 0; kind < 4; ++kind) {
        int size = 0;
        vis_ValueStoreStreamSize(other, name, kind, &size);
        // Elements are doubles for kind 2 and ints otherwise, which fits kind 3 sized in ints. At
        // least one element is allocated, so the size is never zero.
        void* buffer = vsy_MallocArray(size > 0 ? size : 1, kind == 2 ? sizeof(double) : sizeof(int));
        if (!buffer) {
            *static_cast<int*>(store->owner) = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc stream");
            // Stops after the kinds already copied, leaving a partial copy.
            break;
        }
        vis_ValueStoreStreamSave(other, name, kind, buffer);
        vis_ValueStoreStreamLoad(store, name, kind, size, buffer);
        vsy_Free(buffer);
    }
    // Restored even after a failed allocation.
    store->oldlayout = oldlayout;
}
