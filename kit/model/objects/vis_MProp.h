#pragma once
// The material property: one material, a material type and up to 39 one-dimensional real
// or int values in the property value store (kit/model/objects/vis_ValueStore.h), each
// given by value or by the id of a tabulated curve. No user values, no texts. Format
// libraries create one per material definition and keep it by material id in the model's
// table of object type 2310; element properties name it by their material ids.
//
// Material types (0..5): 0 isotropic, 2 orthotropic (engineering constants), 3
// anisotropic (stiffness matrix), 4 hyperelastic, 5 unspecified (decided once its values
// are known); 1 is accepted.
//
// Value types (table vis_MPropTypes, transcribed in vis_MPropTable.cpp; D double, I int,
// count): 0 density, 1 Young's modulus, 2 Poisson's ratio, 4 expansion coefficient, 5
// structural damping, 6 reference temperature (D 1 each); 7, 8, 9 E, nu and G of an
// orthotropic material (D 3); 10 expansions x, y, z (D 3); 11 stiffness matrix, upper
// triangle of the symmetric 6 x 6 matrix column by column (D 21); 12 expansions, six
// terms (D 6); 13-17 stress limits Xt, Xc, Yt, Yc, S; 18 (I 1); 19 conductivity, 20
// specific heat; 25 conductivities x, y, z (D 3); 26 conductivity, six terms (D 6); 29
// hyperelastic C (D 27), 30 D (D 6), 31 order N (I 1); 34-38 strain limits. The others
// are D 1.
//
// Streams (kinds 0 flags: the 39 slot-map entries, 1 ints, 2 doubles; kind 3 is empty).
// Loading an int value stores its first value through vis_MPropSetValuei. With parameter
// 1 set (vis_MPropSetParami) the value streams are read in the old layout: no flags and
// ids, the values of every type with a slot follow one another.
//
// Failures set the error code and are reported once under the operation's name: type
// outside 0..38: SYS_ERROR_ENUM "type= %d"; another data type: SYS_ERROR_OPERATION
// "Improper data type, type= %d"; the other value-store failures as in vis_ValueStore.h.
// Errors, allocation and object conventions: kit/system/vsy_Error.h and
// kit/model/objects/vis_Object.h.
#include "kit/model/objects/vis_ValueStore.h"

enum { VIS_MPROP_NUMTYPES = 39 };

extern const vis_ValueType vis_MPropTypes[VIS_MPROP_NUMTYPES];

struct vis_MProp
{
    int ierr;
    int type; // material type 0..5
    int id;
    char* name; // owned, VIS_NAME_SIZE bytes once set
    vis_ValueStore store;
};

// Null (and "MProp", "Creation Failure") when the record cannot be allocated.
vis_MProp* vis_MPropBegin();
void vis_MPropEnd(vis_MProp* mprop);
// Type 0..5 (else SYS_ERROR_ENUM "proptype= %d", nothing changes). Def releases every
// value; ReDef keeps them.
void vis_MPropDef(vis_MProp* mprop, int type);
void vis_MPropReDef(vis_MProp* mprop, int type);
// Type 1: the old stream layout (non-zero) or the current one (0); other types:
// SYS_ERROR_ENUM "type= %d".
void vis_MPropSetParami(vis_MProp* mprop, int type, int value);
void vis_MPropSetId(vis_MProp* mprop, int id);
void vis_MPropGetId(vis_MProp* mprop, int* id);
// At most 80 characters are kept; a material without a name reads as "".
void vis_MPropSetName(vis_MProp* mprop, const char* name);
void vis_MPropGetName(vis_MProp* mprop, char* name);

// Setters: every value of the type from one value, or copied from an array; an id (double
// types, id 0 does nothing) gives the value by a curve.
void vis_MPropSetValuei(vis_MProp* mprop, int type, int value);
void vis_MPropSetValuef(vis_MProp* mprop, int type, float value);
void vis_MPropSetValued(vis_MProp* mprop, int type, double value);
void vis_MPropSetValuedv(vis_MProp* mprop, int type, const double* values);
void vis_MPropSetValueId(vis_MProp* mprop, int type, int id);
// Getters: the values when they are stored (flag 1), the id when the value is given by one
// (flag 2); otherwise nothing is written.
void vis_MPropValueFloat(vis_MProp* mprop, int type, float* values);
void vis_MPropValueDouble(vis_MProp* mprop, int type, double* values);
void vis_MPropValueId(vis_MProp* mprop, int type, int* id);
// 0 no slot or unset, 1 stored, 2 given by id.
void vis_MPropValueFlag(vis_MProp* mprop, int type, int* flag);
// The number of values and the data type.
void vis_MPropGetParams(vis_MProp* mprop, int type, int* count, int* datatype);
// The types whose flag is not 0, ascending (types holds 39 entries).
void vis_MPropValueList(vis_MProp* mprop, int* count, int* types);
// Makes the material a copy of the other (type, values, id and name); nothing when both
// are the same.
void vis_MPropCopy(vis_MProp* mprop, vis_MProp* other);

void vis_MPropStreamSize(vis_MProp* mprop, int kind, int* size);
void vis_MPropStreamSave(vis_MProp* mprop, int kind, void* buffer);
void vis_MPropStreamLoad(vis_MProp* mprop, int kind, int size, const void* buffer);
