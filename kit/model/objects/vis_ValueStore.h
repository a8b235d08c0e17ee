#pragma once
// The typed value store of the property objects (element, material and solution
// properties): up to VIS_VALUE_MAXTYPES value types, each described by a static table row
// (data type, values per row, rows), of which only those that receive values get a slot.
// The store lives inside its property's record; the property's public operations call the
// operations below with their own names, which are the names reported.
//
// Value types and slots
// - A table row gives the data type (VIS_VALUE_INT 4-byte ints, VIS_VALUE_CHAR bytes,
//   VIS_VALUE_DOUBLE doubles), values per row and rows; 0 means "set by a controlling value"
//   (the property's own dependent-size rules set them through vis_ValueStoreSetSize).
//   Properties whose values are one-dimensional use rows 1 and a count in nval.
// - The slot map holds, per type, the slot number + 1 (0: no slot yet). A slot holds a flag
//   (0 unset, 1 values stored, 2 value given by an id), the id, rows, values per row (-1:
//   undefined) and the data block (rows x values per row elements, allocated on the first
//   store and reused until a size changes). The slot array grows by doubling, from 5.
// - Real values are always kept as doubles, whether given as float or double.
//
// Checks of every typed setter and getter (reported under the operation's name, stored in
// the owner's error code, which is the first int of the owner record):
//   1. t outside lowest..ntypes-1: SYS_ERROR_ENUM with the store's range format ("Improper
//      type= %d" for the element property, "type= %d" for the others); lowest is -5000000
//      when the property has user values, else 0;
//   2. negative t: forwarded to the user-value store (vis_ValueUser), which checks it;
//   3. the type's data type differs from the operation's: SYS_ERROR_OPERATION "Improper
//      data type, type= %d".
// A store then finds or adds the slot (growth failure: SYS_ERROR_MEMORY "Realloc vect"),
// lets the property re-derive dependent sizes (the lookup hook), and allocates the block
// when there is none: rows 0 or values per row -1 is SYS_ERROR_OPERATION "Undefined
// length, type= %d" (with VIS_VALUE_ZEROSILENT a count of 0 stores nothing silently); a
// block that cannot be allocated is SYS_ERROR_MEMORY "type= %d". Getters write nothing
// unless the flag is 1.
//
// Streams (kind 0 flags as ints, 1 ints, 2 doubles, 3 characters as bytes, sized in 4-byte
// words). Types are visited in ascending order, only those with a slot:
//   kind 0: the slot-map entry of every type, then the user part (-1 and the number of
//           user values) when the property has user values;
//   kind 1: for each int type: flag, id, and with flag 1 its rows x values-per-row ints;
//   kind 2: the same for the double types, flag and id written as doubles;
//   kind 3: for each character type: the flag as one byte, with flag 1 its bytes;
//   kinds 1-3 end with the user part, kind 3 then zero bytes up to a multiple of 4.
// Loading kind 0 creates the slots of the non-zero entries (up to the first -1, after which
// the user-value store reads its count); loading kinds 1-3 stores every flag-1 value through
// the property's setters (so the int values that set dependent sizes are in place before
// the values that depend on them) and flag-2 ids through the id setter. The old layout
// (parameter 1 of the properties) has no user part; see the options for its other forms.
// A stream shorter than what its entries announce ends the load with SYS_ERROR_VALUE
// "Stream too short, type= %d" (streams come from files).
#include <cstdint>

enum { VIS_VALUE_MAXTYPES = 140 };

// Data types of value types.
enum { VIS_VALUE_INT = 1, VIS_VALUE_CHAR = 3, VIS_VALUE_DOUBLE = 4 };

// Source and requested kinds of the values handed to or asked from the user-value store
// (the suffixes i/iv, f/fv, c, d/dv).
enum { VIS_VALUE_SRC_INT = 1, VIS_VALUE_SRC_FLOAT = 2, VIS_VALUE_SRC_TEXT = 3, VIS_VALUE_SRC_DOUBLE = 4 };

// Options of a store.
enum {
    // Old layout: the flag stream creates a slot for every entry that is neither 254 nor
    // 255 (element property) instead of every non-zero entry.
    VIS_VALUE_OLDBYTEFLAGS = 1,
    // Old layout: streams 1 to 3 hold the values of every visited type directly, without
    // flags and ids (material and solution properties).
    VIS_VALUE_OLDBARE = 2,
    // Loaded int values are stored through the single-value setter from their first value
    // (material property); without this option or the next, a value of one element goes
    // through the single-value setter and longer ones through the vector setter.
    VIS_VALUE_LOADFIRST = 4,
    // Loaded int values always go through the vector setter (solution property).
    VIS_VALUE_LOADVECTOR = 8,
    // A store into a type whose count is 0 does nothing and reports nothing.
    VIS_VALUE_ZEROSILENT = 16
};

struct vis_ValueType
{
    int datatype; // VIS_VALUE_INT, VIS_VALUE_CHAR or VIS_VALUE_DOUBLE
    int nval;     // values per row, 0: set by a controlling value
    int rows;     // rows, 0: set by a controlling value
};

struct vis_ValueSlot
{
    int flag;   // 0 unset, 1 values stored, 2 value given by an id
    int id;     // the referenced id (flag 2)
    int rows;
    int nval;   // -1: undefined
    void* data; // rows x nval elements of the type's data type, or null
};

// The user values of a property (negative value types), kept by its user-value store. Every
// function receives the store first; the name is the property operation's name, under which
// the user-value store reports its failures.
struct vis_ValueUser
{
    void* store;
    // 0 when t addresses an existing user value; otherwise the store reports SYS_ERROR_ENUM
    // "type= %d" under the name, records it and gives 1.
    int (*check)(void* store, const char* name, int type);
    // Stores the field of t from values of a source kind; single: one value for all elements.
    void (*set)(void* store, const char* name, int type, int kind, int single, const void* values);
    // Reads the field of t as the requested kind; nothing is written when it holds nothing.
    void (*get)(void* store, const char* name, int type, int kind, void* out);
    void (*flag)(void* store, const char* name, int type, int* flag);
    void (*params)(void* store, const char* name, int type, int* count, int* datatype);
    // The store's part of a stream: its length in the stream's units (ints, doubles, bytes;
    // kind 0: -1 and the number of user values), written at buffer, read from buffer (n
    // units available; kind 0 starts at the -1 that ended the type entries).
    std::int64_t (*size)(void* store, int kind);
    void (*save)(void* store, int kind, void* buffer);
    void (*load)(void* store, const char* name, int kind, std::int64_t n, const void* buffer);
};

struct vis_ValueStore
{
    void* owner;                // the property record (its first int is its error code)
    const vis_ValueType* table; // ntypes rows
    int ntypes;
    int options;
    const char* rangeformat; // detail of a type outside the range, with one %d
    const char* prefix;      // the property's operation prefix ("vis_EProp"), for the
                             // names of the setters that stream loads call
    int oldlayout;           // parameter 1 of the property
    int slotmap[VIS_VALUE_MAXTYPES];
    int nslots;   // slots in use
    int capacity; // slots allocated
    vis_ValueSlot* slots;
    const vis_ValueUser* user; // null: the property has no user values
    // Called after an int type has received one value through SetValuei (the dependent-size
    // rules of the element property, the user count of the solution property).
    void (*seti)(void* owner, const char* name, int type, int value);
    // Called with t's slot present, before a value of t is stored and after the flag stream
    // has created t's slot: the solution property re-derives dependent counts here.
    void (*lookup)(void* owner, int type);
};

// A store without slots for the owner record. Allocates nothing.
void vis_ValueStoreInit(vis_ValueStore* store, void* owner, const vis_ValueType* table, int ntypes,
                        int options, const char* rangeformat, const char* prefix);
// Releases every value and slot and clears the slot map (the configuration stays).
void vis_ValueStoreClear(vis_ValueStore* store);

// The slot of a type, null when it has none (or t is out of range).
vis_ValueSlot* vis_ValueStoreFind(vis_ValueStore* store, int type);
// The slot of a type, added with the table's sizes when it has none; null (and the growth
// failure reported under the name) when the slot array cannot grow.
vis_ValueSlot* vis_ValueStoreSlot(vis_ValueStore* store, const char* name, int type);
// Releases the type's values: the data block is freed and the flag set to 0; the slot and
// its sizes stay.
void vis_ValueStoreRelease(vis_ValueStore* store, int type);
// Releases the type's values (creating its slot if needed) and gives it new sizes.
void vis_ValueStoreSetSize(vis_ValueStore* store, const char* name, int type, int rows, int nval);
// Rows x values per row of a slot, 0 when undefined.
std::int64_t vis_ValueStoreCount(const vis_ValueSlot* slot);

// The checks of an operation that takes no user values (SetValueId, the element property's
// evaluation): 0 when t is one of the store's own types and has the data type; otherwise
// reported (outside the range: the range format; a negative type or another data type:
// SYS_ERROR_OPERATION "Improper data type, type= %d") and 1.
int vis_ValueStoreCheckOwn(vis_ValueStore* store, const char* name, int type, int datatype);

// The typed setters (suffixes as in the property operations; a text type keeps at most
// nval - 1 characters; SetValueId: double types only, never a user value, id 0 does
// nothing).
void vis_ValueStoreSetValuei(vis_ValueStore* store, const char* name, int type, int value);
void vis_ValueStoreSetValueiv(vis_ValueStore* store, const char* name, int type, const int* values);
void vis_ValueStoreSetValuef(vis_ValueStore* store, const char* name, int type, float value);
void vis_ValueStoreSetValuefv(vis_ValueStore* store, const char* name, int type, const float* values);
void vis_ValueStoreSetValued(vis_ValueStore* store, const char* name, int type, double value);
void vis_ValueStoreSetValuedv(vis_ValueStore* store, const char* name, int type, const double* values);
void vis_ValueStoreSetValuec(vis_ValueStore* store, const char* name, int type, const char* text);
void vis_ValueStoreSetValueId(vis_ValueStore* store, const char* name, int type, int id);
// The typed getters: every element (ValueFloat narrows); ValueString copies up to and with
// the terminator, at most values-per-row bytes.
void vis_ValueStoreValueInteger(vis_ValueStore* store, const char* name, int type, int* values);
void vis_ValueStoreValueFloat(vis_ValueStore* store, const char* name, int type, float* values);
void vis_ValueStoreValueDouble(vis_ValueStore* store, const char* name, int type, double* values);
void vis_ValueStoreValueString(vis_ValueStore* store, const char* name, int type, char* text);
// The id of a value given by id (flag 2); nothing written otherwise. Double types only.
void vis_ValueStoreValueId(vis_ValueStore* store, const char* name, int type, int* id);
// The slot's flag (0 without a slot). Range: lowest..ntypes-1 with the detail "type= %d".
void vis_ValueStoreValueFlag(vis_ValueStore* store, const char* name, int type, int* flag);
// Values per row and rows of the slot (of the table row before the type has a slot) and the
// data type; for a negative t the user-value store gives count and data type (rows are not
// written). Range check as the flag getter.
void vis_ValueStoreValueParams(vis_ValueStore* store, const char* name, int type, int* nval, int* rows,
                               int* datatype);
// The types whose slot flag is not 0, ascending (types holds ntypes entries).
void vis_ValueStoreValueList(vis_ValueStore* store, int* count, int* types);

// Streams: the size in the kind's units (kind 3 in 4-byte words), the stream written into a
// buffer of that size, and a stream of size units read back. A kind outside 0..3:
// SYS_ERROR_ENUM "kind= %d".
void vis_ValueStoreStreamSize(vis_ValueStore* store, const char* name, int kind, int* size);
void vis_ValueStoreStreamSave(vis_ValueStore* store, const char* name, int kind, void* buffer);
void vis_ValueStoreStreamLoad(vis_ValueStore* store, const char* name, int kind, int size, const void* buffer);
// Makes the store hold what the other holds, through the four streams (kinds 0 to 3, in this
// order, read in the current layout whatever the store's old-layout parameter): the caller
// has cleared the store first. A stream buffer that cannot be had: SYS_ERROR_MEMORY "Malloc
// stream", and the copy ends there. Nothing happens when both are the same store.
void vis_ValueStoreCopy(vis_ValueStore* store, vis_ValueStore* other, const char* name);
