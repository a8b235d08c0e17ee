#pragma once
// The solution property: one analysis step or subcase, a solution class and up to 79
// one-dimensional int, real or text values in the property value store
// (kit/model/objects/vis_ValueStore.h), plus user values (negative value types, kept by its
// own kit/model/objects/vis_UProp.h store). Format libraries create one per step or subcase
// and keep them in the model's list of object type 2280, at the position of the step.
//
// Solution classes (0..10): 1 static (also steady-state heat transfer), 2 natural
// frequencies, 3 buckling, 4 transient (dynamic and transient heat transfer), 5 frequency
// step with base motion, 6 frequency response; 0 and 7..10 are accepted.
//
// Value types (table vis_SPropTypes, transcribed in vis_SPropTable.cpp): 0 discipline (1
// structural, 2 heat transfer), 1 eigenvalues requested, 2 load cases of the step (count
// of 3, 4, 23, 62, 63), 3 their numbers, 4 their factors, 5-7 start time, initial
// increment and end time, 8 restraint case, 19, 21, 49 title, step name and description
// (texts of 80 characters), 22 step number, 30 and 32 output-code counts (of 31, 50, 51 and
// 33, 53, 54), 38 eigensolver, 57 and 58 damping alpha and beta, 59 the number of user
// values, 64 count of 65 and 66, 70 count of 71 to 74 ...
//
// Dependent lengths are read, not pushed: every store into a type whose table count is 0,
// and every slot the flag stream makes for one, first releases the type's values and, when
// its controlling type holds a value, takes that value's first int as its count. Storing
// into a dependent type therefore always replaces its values with as many as the
// controlling value says at that moment; with a count of 0 the store does nothing and
// reports nothing; before the controlling type has a value, and with a negative count, it
// is refused ("Undefined length, type= %d"). vis_SPropSetValuei of a negative count into a
// controlling type is reported (SYS_ERROR_VALUE "type= %d, iparam= %d ") and kept;
// vis_SPropSetValuei of type 59 sets the number of user values.
//
// Streams (vis_SPropStreamSize/Save/Load, kinds 0 flags, 1 ints, 2 doubles, 3 characters
// in 4-byte words) as the value store writes them; the flag stream has 81 entries (79
// types, -1, the number of user values). Loaded int values go through the vector setter
// (the user count comes from the flag stream). With parameter 1 set (vis_SPropSetParami)
// the streams are read in the old layout: every non-zero flag entry makes a slot, the
// values of every type with a slot follow one another without flags and ids, and there is
// no user part.
//
// Failures set the error code and are reported once under the operation's name; type
// outside -5000000..78: SYS_ERROR_ENUM "type= %d"; the other value-store failures as in
// vis_ValueStore.h. Errors, allocation and object conventions: kit/system/vsy_Error.h and
// kit/model/objects/vis_Object.h.
#include "kit/model/objects/vis_PropUser.h"
#include "kit/model/objects/vis_ValueStore.h"

enum { VIS_SPROP_NUMTYPES = 79, VIS_SPROP_USERCOUNT = 59 };

// The value-type table and the controlling type of each value type (-1: none).
extern const vis_ValueType vis_SPropTypes[VIS_SPROP_NUMTYPES];
extern const int vis_SPropControl[VIS_SPROP_NUMTYPES];

struct vis_SProp
{
    int ierr;
    int sclass; // 0..10
    vis_ValueStore store;
    vis_PropUser user; // the user values (owned vis_UProp)
};

// Null (and "SProp", "Creation Failure") when the record or its user-value store cannot be
// allocated.
vis_SProp* vis_SPropBegin();
void vis_SPropEnd(vis_SProp* sprop);
// Class 0..10 (else SYS_ERROR_ENUM "class= %d", nothing changes). Def releases every value
// and user value; ReDef keeps them.
void vis_SPropDef(vis_SProp* sprop, int sclass);
void vis_SPropReDef(vis_SProp* sprop, int sclass);
// Type 1: the old stream layout (non-zero) or the current one (0); other types:
// SYS_ERROR_ENUM "type= %d".
void vis_SPropSetParami(vis_SProp* sprop, int type, int value);

// Setters: every value of the type from one value, or copied from an array (floats
// widened); a text keeps at most 80 characters; an id (double types, id 0 does nothing)
// gives the value by a table. Negative types address the user values' fields.
void vis_SPropSetValuei(vis_SProp* sprop, int type, int value);
void vis_SPropSetValueiv(vis_SProp* sprop, int type, const int* values);
void vis_SPropSetValuef(vis_SProp* sprop, int type, float value);
void vis_SPropSetValuefv(vis_SProp* sprop, int type, const float* values);
void vis_SPropSetValued(vis_SProp* sprop, int type, double value);
void vis_SPropSetValuedv(vis_SProp* sprop, int type, const double* values);
void vis_SPropSetValuec(vis_SProp* sprop, int type, const char* text);
void vis_SPropSetValueId(vis_SProp* sprop, int type, int id);
// Appends a user value (vis_PropUserAdd with count type 59).
void vis_SPropAddUserValue(vis_SProp* sprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values);
// Getters: nothing is written unless the values are stored (flag 1).
void vis_SPropValueInteger(vis_SProp* sprop, int type, int* values);
void vis_SPropValueFloat(vis_SProp* sprop, int type, float* values);
void vis_SPropValueDouble(vis_SProp* sprop, int type, double* values);
void vis_SPropValueString(vis_SProp* sprop, int type, char* text);
// 0 no slot or unset, 1 stored, 2 given by id.
void vis_SPropValueFlag(vis_SProp* sprop, int type, int* flag);

void vis_SPropStreamSize(vis_SProp* sprop, int kind, int* size);
void vis_SPropStreamSave(vis_SProp* sprop, int kind, void* buffer);
void vis_SPropStreamLoad(vis_SProp* sprop, int kind, int size, const void* buffer);
