#pragma once
// User values: named arrays of integers, reals or characters that a format library attaches
// to a property, a set or the model's global property beside their fixed value types (an
// attribute of a set dataset, a keyword of a deck the kit has no slot for).
//
// User value k (k = 1 .. number) has five fields, each addressed by a negative field type:
//
//   number of dimensions   k - 1000001   (-1000000 .. -1)
//   dimensions             k - 2000001   (-2000000 .. -1000001)
//   name                   k - 3000001   (-3000000 .. -2000001)
//   data type              k - 4000001   (-4000000 .. -3000001): 1 int, 2 real, 3 character
//   data                   k - 5000001   (-5000000 .. -4000001)
//
// so the user value of field type t is ((t + 5000000) mod 1000000) + 1. The data hold the
// product of the dimensions (1 without dimensions) elements: 4-byte ints, doubles for reals,
// or bytes. The properties that own a store forward their negative value types to the
// field operations below, under their own operation names; the store's public operations
// address user values by number.
//
// Data kinds of the values handed in (SetValue..., vis_UPropSet) or asked for (Value...,
// vis_UPropGet): VIS_UPROP_INT, VIS_UPROP_FLOAT, VIS_UPROP_TEXT, VIS_UPROP_DOUBLE name an
// array of the field's count elements (a text: its characters up to the terminator, the
// rest of the data zero-filled); with VIS_UPROP_SCALAR added, one value that every element
// takes. Real data are kept as doubles: floats are widened, and read back narrowed when
// floats are asked for; int and character data are copied as stored whatever the kind.
//
// Changing a user value's number of dimensions, dimensions or data type releases its data,
// so data never outlive the size they were stored for.
//
// Streams: the store's part of the four streams of its owner (kind 0 flags as ints, 1
// ints, 2 doubles, 3 bytes), written after the owner's own part:
//   kind 0: -1 and the number of user values;
//   kind 1: per user value its number of dimensions, its dimensions, its data type and,
//           for data type 1, its data;
//   kind 2: per user value of data type 2 its data;
//   kind 3: per user value its name with the terminator (one 0 byte without a name) and,
//           for data type 3, its data.
// Positions and sizes count elements of the kind (ints, doubles, bytes). Loading kind 0
// finds the first -1 and takes the entry after it as the number of user values; loading
// kinds 1 to 3 sets the fields in the order written, so a value's dimensions exist before
// its data. Streams come from files: a stream that ends before what its entries announce
// ends the load (SYS_ERROR_VALUE "Stream too short, type= %d").
//
// Every failure sets the store's error code and is reported once under the name of the
// public operation called (a forwarding property passes its own); the field stays as it was.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

enum {
    VIS_UPROP_INT = 1,
    VIS_UPROP_FLOAT = 2,
    VIS_UPROP_TEXT = 3,
    VIS_UPROP_DOUBLE = 4,
    VIS_UPROP_SCALAR = 8 // added to a kind: one value for every element
};

// Field bases: field type = base + k - 1.
enum {
    VIS_UPROP_NDIM = -1000000,
    VIS_UPROP_DIMS = -2000000,
    VIS_UPROP_NAME = -3000000,
    VIS_UPROP_DATATYPE = -4000000,
    VIS_UPROP_DATA = -5000000
};

struct vis_UPropValue
{
    int ndim;
    int* dims;    // ndim ints, null while ndim is 0
    char* name;   // owned, null while unset
    int datatype; // 0 while unset
    void* data;   // count elements of the data type, null while unset
};

struct vis_UProp
{
    int ierr;
    int num;                 // user values; never decreases
    vis_UPropValue* values;  // values[0 .. num-1], null while num is 0
};

vis_UProp* vis_UPropBegin();
void vis_UProp_Construct(vis_UProp* uprop);
void vis_UProp_Destruct(vis_UProp* uprop);
void vis_UPropEnd(vis_UProp* uprop);

// Public operations by user-value number id (1 .. number; any other: SYS_ERROR_VALUE
// "id= %d", nothing else happens).
// Raises the number of user values to id (an id below the number reports "Decreasing user
// number, num= %d" and still redefines the value), then makes user value id a
// one-dimensional array of `length` elements of the data type with the name.
void vis_UPropSetType(vis_UProp* uprop, int id, const char* name, int length, int datatype);
// The name (a buffer of at least the name's length + 1, see vis_UPropValueParams), the
// dimensions (one int per dimension) and the data type.
void vis_UPropGetType(vis_UProp* uprop, int id, char* name, int* dims, int* datatype);
void vis_UPropSetValuei(vis_UProp* uprop, int id, int value);
void vis_UPropSetValueiv(vis_UProp* uprop, int id, const int* values);
void vis_UPropSetValuef(vis_UProp* uprop, int id, float value);
void vis_UPropSetValuefv(vis_UProp* uprop, int id, const float* values);
void vis_UPropSetValued(vis_UProp* uprop, int id, double value);
void vis_UPropSetValuedv(vis_UProp* uprop, int id, const double* values);
void vis_UPropSetValuec(vis_UProp* uprop, int id, const char* text);
// The data of user value id; nothing is written when it has none.
void vis_UPropValueInteger(vis_UProp* uprop, int id, int* values);
void vis_UPropValueFloat(vis_UProp* uprop, int id, float* values);
void vis_UPropValueDouble(vis_UProp* uprop, int id, double* values);
void vis_UPropValueString(vis_UProp* uprop, int id, char* text);

// By field type t. Flag: 1 when the field is set (number of dimensions non-zero, first
// dimension non-zero, a name, a data type, data), else 0; a field type that addresses no
// user value reports SYS_ERROR_ENUM "type= %d" and gives 0.
void vis_UPropValueFlag(vis_UProp* uprop, int t, int* flag);
// Count and data type of a field: number of dimensions and data type 1, 1; dimensions the
// number of dimensions, 1; name its length + 1, 3; data the product of the dimensions and
// the user value's data type.
void vis_UPropValueParams(vis_UProp* uprop, int t, int* count, int* datatype);
// Appends at types[*n] the field types of the set fields (per user value: number of
// dimensions, dimensions, name, data type, data) and raises *n by their number.
void vis_UPropValueList(vis_UProp* uprop, int* n, int* types);
// Makes this store a copy of the other (nothing when both are the same).
void vis_UPropCopy(vis_UProp* uprop, vis_UProp* other);

// Operations of the owning properties, reporting under `name`.
// 0 when t addresses a field of an existing user value; otherwise SYS_ERROR_ENUM
// "type= %d" and non-zero.
int vis_UPropCheck(vis_UProp* uprop, int t, const char* name);
// Sets the number of user values: a smaller number is refused (SYS_ERROR_VALUE
// "Decreasing user number, num= %d"); new user values start empty.
void vis_UPropSetNumber(vis_UProp* uprop, int n, const char* name);
// Sets or reads one field (after the check). Setting: number of dimensions below 0 is
// refused (SYS_ERROR_OPERATION "Improper number user dimensions= %d"); dimensions while
// the number of dimensions is 0 too ("Number user dimensions is zero"); data without a
// data type of 1, 2 or 3 ("Improper user data type= %d") or with dimensions whose product
// is negative or beyond the int range ("Improper user dimensions, type= %d").
void vis_UPropSet(vis_UProp* uprop, int t, int kind, const void* values, const char* name);
void vis_UPropGet(vis_UProp* uprop, int t, int kind, void* values, const char* name);
void vis_UPropFlag(vis_UProp* uprop, int t, int* flag, const char* name);
void vis_UPropParams(vis_UProp* uprop, int t, int* count, int* datatype, const char* name);

// Stream part of kind 0..3. Size adds the part's number of elements to *n (64-bit). Save
// writes the part at data[*position] and advances *position. Load reads the part from
// data[*position], never at or beyond data[count], and advances *position.
void vis_UPropStreamSize(vis_UProp* uprop, int kind, std::int64_t* n);
void vis_UPropStreamSave(vis_UProp* uprop, int kind, std::int64_t* position, void* data);
void vis_UPropStreamLoad(vis_UProp* uprop, int kind, std::int64_t count, std::int64_t* position,
                         const void* data, const char* name);
