#pragma once
// The element property: the physical property of a group of elements (a section, a
// property card), a class and up to 140 typed values in the property value store
// (kit/model/objects/vis_ValueStore.h), plus user values (negative value types, kept by
// its own kit/model/objects/vis_UProp.h store). Format libraries create one per property
// card or section keyword and keep it by id in the model's table of object type 2300.
//
// Classes (1..16; 0 until vis_EPropDef): 1 solid, 2 shell, 3 shear panel, 4 beam or bar,
// 5 rod, 7 gap, 9 spring, damper, bushing or fastener, 10 coupling or rigid connection,
// 13 mass, 14 surface exchange and interaction, 15 user element or superelement; 6, 8,
// 11, 12 and 16 are accepted.
//
// Value types (table vis_EPropTypes, transcribed in vis_EPropTable.cpp): 0 material id, 1
// bending, 2 transverse shear and 3 coupling material ids, 5 coordinate-system id, 7
// thickness at up to four corners, 11 non-structural mass, 14 to 18 area, second moments
// and torsion constant at both ends of a beam, 47 spring stiffness, 51 mass, 66 to 73
// texts of 8 characters, 81 section profile code and 82 its dimensions, 83 coupling
// entries, 96 plies, 118 to 120 thin-walled segments, 134 the number of user values ...
//
// Dependent sizes. After vis_EPropSetValuei has stored v into a controlling type, the
// type's rule releases each dependent (data freed, flag 0; its slot made when missing)
// and gives it its size:
//    57: rows of 58 and 60 = v          83: rows of 84, 85, 86 = v
//    96: values per row of 97, 98, 99, 100, 130 = v
//   106: values per row of 107 = v     111: of 112 = 2v, of 117 = v
//   113: of 114, 115, 116 = v          118: of 119 = v, of 120 = 2v + 2
//   122, 123: values per row of 124, 125 = d (v = 6), d(d + 1)/2 (v = 7) or d*d (v = 8),
//        d = the independent freedoms: the set bits of the first n masks of type 85,
//        n = the value of type 83 (an unset 83 or 85 counts 0)
//   134: the number of user values = v
// Refused, with v kept and no dependent touched: a negative v for 83, 96, 106, 111, 113
// and 118, and a v whose sizes leave the int range (SYS_ERROR_VALUE "type= %d, iparam= %d
// "); d = 0 (SYS_ERROR_OPERATION "Independent Dof undefined, type= %d, iparam= %d "); a v
// other than 6, 7, 8 (SYS_ERROR_ENUM "type= %d, iparam= %d "). The vector setters and the
// other setters run no rule. A dependent whose size is undefined or not positive refuses
// stores ("Undefined length, type= %d").
//
// Streams (vis_EPropStreamSize/Save/Load, kinds 0 flags, 1 ints, 2 doubles, 3 characters
// in 4-byte words) as the value store writes them; the flag stream has 142 entries (140
// types, -1, the number of user values). With parameter 1 set (vis_EPropSetParami) the
// streams are read in the old layout: every flag entry but 254 and 255 makes a slot, and
// there is no user part.
//
// Failures set the error code and are reported once under the operation's name; type
// outside -5000000..139: SYS_ERROR_ENUM "Improper type= %d" ("type= %d" for
// vis_EPropValueFlag and vis_EPropValueParams); the other value-store failures as in
// vis_ValueStore.h. Errors, allocation and object conventions: kit/system/vsy_Error.h and
// kit/model/objects/vis_Object.h.
#include "kit/model/objects/vis_PropUser.h"
#include "kit/model/objects/vis_ValueStore.h"

enum { VIS_EPROP_NUMTYPES = 140, VIS_EPROP_USERCOUNT = 134 };

// The value-type table and the controlling type of each value type (-1: none).
extern const vis_ValueType vis_EPropTypes[VIS_EPROP_NUMTYPES];
extern const int vis_EPropControl[VIS_EPROP_NUMTYPES];

struct vis_EProp
{
    int ierr;
    int eclass; // 1..16, 0 until vis_EPropDef
    int id;
    char* name; // owned, VIS_NAME_SIZE bytes once set
    vis_ValueStore store;
    vis_PropUser user; // the user values (owned vis_UProp)
};

// Null (and "EProp", "Creation Failure") when the record or its user-value store cannot be
// allocated.
vis_EProp* vis_EPropBegin();
void vis_EPropEnd(vis_EProp* eprop);
// Class 1..16 (else SYS_ERROR_ENUM "class= %d", nothing changes): every value and user
// value is released and the class stored.
void vis_EPropDef(vis_EProp* eprop, int eclass);
void vis_EPropGetClass(vis_EProp* eprop, int* eclass);
// Type 1: the old stream layout (non-zero) or the current one (0); other types:
// SYS_ERROR_ENUM "type= %d".
void vis_EPropSetParami(vis_EProp* eprop, int type, int value);
void vis_EPropSetId(vis_EProp* eprop, int id);
void vis_EPropGetId(vis_EProp* eprop, int* id);
// At most 80 characters are kept; a property without a name reads as "".
void vis_EPropSetName(vis_EProp* eprop, const char* name);
void vis_EPropGetName(vis_EProp* eprop, char* name);

// Setters: every element (rows x values per row) from one value, or copied from an array
// (floats widened); a text keeps at most values-per-row - 1 characters; an id (double
// types, id 0 does nothing) marks the value as given by a table. Negative types address
// the user values' fields.
void vis_EPropSetValuei(vis_EProp* eprop, int type, int value);
void vis_EPropSetValueiv(vis_EProp* eprop, int type, const int* values);
void vis_EPropSetValuef(vis_EProp* eprop, int type, float value);
void vis_EPropSetValuefv(vis_EProp* eprop, int type, const float* values);
void vis_EPropSetValued(vis_EProp* eprop, int type, double value);
void vis_EPropSetValuedv(vis_EProp* eprop, int type, const double* values);
void vis_EPropSetValuec(vis_EProp* eprop, int type, const char* text);
void vis_EPropSetValueId(vis_EProp* eprop, int type, int id);
// Appends a user value (vis_PropUserAdd with count type 134): number of dimensions, name,
// dimensions, data type (1 int, 2 float, 3 text, 4 double, kept as 2) and values.
void vis_EPropAddUserValue(vis_EProp* eprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values);

// Getters: nothing is written unless the values are stored (flag 1).
void vis_EPropValueInteger(vis_EProp* eprop, int type, int* values);
void vis_EPropValueFloat(vis_EProp* eprop, int type, float* values);
void vis_EPropValueDouble(vis_EProp* eprop, int type, double* values);
void vis_EPropValueString(vis_EProp* eprop, int type, char* text);
// 0 no slot or unset, 1 stored, 2 given by id.
void vis_EPropValueFlag(vis_EProp* eprop, int type, int* flag);
// The id of a double value given by a table (flag 2); nothing is written otherwise.
void vis_EPropValueId(vis_EProp* eprop, int type, int* id);
// Values per row, rows (of the table before the type has a slot) and data type; a
// negative type gives the field's count and data type (rows untouched).
void vis_EPropValueParams(vis_EProp* eprop, int type, int* nval, int* rows, int* datatype);
// The types that hold something (flag not 0), ascending, then the field types of the set
// user-value fields; types holds 140 + 5 x the number of user values entries.
void vis_EPropValueList(vis_EProp* eprop, int* count, int* types);
// The independent freedoms of a coupling or user element (d of the rules above).
void vis_EPropNumUserDof(vis_EProp* eprop, int* count);

// The values of double type t at the nodes of an element of shape 0..3 (point, line,
// triangle, quadrilateral) with orders maxi, maxj: values per row doubles per node (out
// holds vis_ShapeNumNode x values per row). A value of one row is copied to every node;
// one of c or more rows (c the corners) is interpolated linearly from its first c rows, so
// a corner thickness reaches the midside nodes of a quadratic shell as the average of its
// corners. Nothing happens for a type without a slot; nothing is written unless the values
// are stored, nor for a form whose shape functions are not defined (vis_ShapeFun.h).
// Another shape: SYS_ERROR_ENUM "shape= %d"; 2 <= rows < c: SYS_ERROR_VALUE "numcor= %d".
void vis_EPropEvaldv(vis_EProp* eprop, int type, int shape, int maxi, int maxj, double* out);

// Makes the property a copy of the other (class, values, user values, id and name);
// nothing when both are the same.
void vis_EPropCopy(vis_EProp* eprop, vis_EProp* other);
// Overlays the other's stored int and double values (types 0..139 with flag 1): an int
// type receives its first value through vis_EPropSetValuei (so its rule runs), a double
// type its values through vis_EPropSetValuedv (read with vis_EPropValueDouble; where this
// property sizes the type otherwise, the values beyond the other's are 0). A text is
// refused by both calls ("Improper data type, type= %d" on each property). Values given by
// id and user values (with their number, type 134) are passed over. Nothing when both are
// the same.
void vis_EPropMerge(vis_EProp* eprop, vis_EProp* other);

// Stream size (kind 3 in 4-byte words), save into a buffer of that size, load.
void vis_EPropStreamSize(vis_EProp* eprop, int kind, int* size);
void vis_EPropStreamSave(vis_EProp* eprop, int kind, void* buffer);
void vis_EPropStreamLoad(vis_EProp* eprop, int kind, int size, const void* buffer);
