#pragma once
// The global property of a model: the model-wide facts a format library records about the
// file it read, in 23 typed value slots, and any number of named user values
// (kit/model/objects/vis_UProp.h). A model holds at most one (object type 2674).
//
// Value types and what the format libraries keep there:
//
//   0, 1, 2        1 int          2: the format code of the library that read the file
//   3 .. 8         text of 80     3: a title; 5: the analysis program's name ("Nastran")
//                  characters
//   9              1 int          the number of user values
//   10             1 int
//   11, 12         3 reals
//   13, 14         1 real
//   15, 16         1 int          16: the multiplier of types 17 .. 21
//   17, 18, 19     1 int x the value of type 16
//   20, 21         3 reals x the value of type 16
//   22             1 int
//
// A type gets a slot when it is first set or loaded; a slot stays with its type. A slot's
// state is 0 (no values), 1 (values set) or 2 (the value is given by an identifier, real
// types only). Every setting of types 17 .. 21 starts from a fresh buffer sized by the
// current value of type 16; before type 16 has a value they cannot be set ("Undefined
// length, type= %d").
//
// Negative types -5000000 .. -1 are the field types of the user values and go to the
// user property (the int setters and getters as ints, the real ones as doubles, the text
// ones as text).
//
// Streams (kind 0 flags, 1 ints, 2 doubles, 3 characters counted in 4-byte words), each
// ending with the user property's part:
//   kind 0: 23 ints, entry t = the slot number of type t or 0;
//   kind 1: per int type with a slot, ascending: its state, its identifier and, in state 1,
//           its values;
//   kind 2: the same for the real types (state and identifier as doubles);
//   kind 3: per text type with a slot: its state as one character and, in state 1, its 81
//           characters; after the user part zero bytes up to a multiple of 4.
// Load kind 0 first (it makes the slots), then kinds 1, 2 and 3. Streams come from files:
// one that ends before what its entries announce ends the load (SYS_ERROR_VALUE "Stream too
// short, type= %d").
//
// Failures set the error flag and are reported under the operation's name: SYS_ERROR_ENUM
// "type= %d" (outside -5000000 .. 22), SYS_ERROR_OPERATION "Improper data type, type= %d"
// (an int operation on a real type ...) and "Undefined length, type= %d", SYS_ERROR_MEMORY
// "Realloc vect". After a failure nothing of the value is stored.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vis_UProp;

enum {
    VIS_GPROP_NUMTYPES = 23,
    VIS_GPROP_TEXT = 81 // characters of a text value with its terminator
};

struct vis_GPropSlot
{
    int state; // 0 no values, 1 values set, 2 given by id
    int id;
    int nval;  // number of values, -1 while undefined
    void* values;
};

struct vis_GProp
{
    int ierr;
    unsigned char map[VIS_GPROP_NUMTYPES]; // slot number (from 1) of each type, 0 for none
    int nused;
    int nalloc;
    vis_GPropSlot* slots;
    vis_UProp* uprop; // owned
};

vis_GProp* vis_GPropBegin();
void vis_GProp_Construct(vis_GProp* gprop);
void vis_GProp_Destruct(vis_GProp* gprop);
void vis_GPropEnd(vis_GProp* gprop);

// Every value of the slot becomes the value. Type 9 also sets the number of user values
// (a smaller number than the user property has is refused).
void vis_GPropSetValuei(vis_GProp* gprop, int type, int value);
void vis_GPropSetValueiv(vis_GProp* gprop, int type, const int* values);
void vis_GPropSetValued(vis_GProp* gprop, int type, double value);
void vis_GPropSetValuedv(vis_GProp* gprop, int type, const double* values);
// At most 80 characters are kept.
void vis_GPropSetValuec(vis_GProp* gprop, int type, const char* text);
// Real types: a non-zero id puts the slot in state 2; id 0 changes nothing.
void vis_GPropSetValueId(vis_GProp* gprop, int type, int id);

// The slot's state, 0 when the type has no slot (only the range is checked).
void vis_GPropValueFlag(vis_GProp* gprop, int type, int* state);
// The values (a text with its terminator, at most VIS_GPROP_TEXT bytes) of a slot in state
// 1; otherwise the output is left unchanged.
void vis_GPropValueInteger(vis_GProp* gprop, int type, int* values);
void vis_GPropValueString(vis_GProp* gprop, int type, char* text);

// Appends user value k = number + 1: type 9 := k, then its number of dimensions, name,
// dimensions, data type (4, double values, is stored as 2) and values of that type.
void vis_GPropAddUserValue(vis_GProp* gprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values);

// Stream sizes count ints (kind 0, 1), doubles (2) or 4-byte words (3); a load reads at
// most count of them.
void vis_GPropStreamSize(vis_GProp* gprop, int kind, std::int64_t* n);
void vis_GPropStreamSave(vis_GProp* gprop, int kind, void* data);
void vis_GPropStreamLoad(vis_GProp* gprop, int kind, std::int64_t count, const void* data);
