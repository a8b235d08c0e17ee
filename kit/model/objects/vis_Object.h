#pragma once
// Conventions shared by the model objects of the kit (properties, coordinate systems, unit
// systems, cases, contact pairs ...), on top of those of every kit object
// (kit/system/vsy_Error.h):
// - the record starts with its error code; a failing operation stores its SYS_ERROR_ code
//   there (nothing clears it later except vsy_ObjectError), reports (its public name, the
//   code, a detail text) once and leaves the object otherwise unchanged; a getter that
//   finds nothing stored leaves its outputs untouched and reports nothing;
// - create (Begin, null when the record cannot be allocated: "<Short name>", "Creation
//   Failure"), define (Def), typed setters and getters named by suffix (i int, f float,
//   d double, c text, iv, fv, dv vectors), attach and read of other objects by their
//   object code (SetObject, GetObject: an unknown code reports SYS_ERROR_OBJECTTYPE with
//   "objecttype= %d"), a user id (0 = none), a name and End;
// - names: an owned buffer of VIS_NAME_SIZE bytes allocated on the first set, which keeps
//   at most 80 characters and is always terminated; an object that never had one reads as
//   the empty text;
// - attached objects are referenced, never owned.

// Buffer size of an object name: 80 characters and the terminator.
enum { VIS_NAME_SIZE = 81 };

// Object codes. The model keeps its objects under the codes 2080..2674 (a hash table keyed
// by id for each code from 2100 to 2660 except 2280, a list for 2280, a single object for
// 2080, 2640 and 2674); the attach operations take the codes of the objects they use.
enum {
    VIS_OBJ_HASHTABLE = 1020,   // vsy_HashTable of coordinate systems keyed by id
    VIS_OBJ_PROPSET = 1060,     // vsy_PropSet
    VIS_OBJ_GRIDFUN = 2070,     // vis_GridFun
    VIS_OBJ_CONNECT = 2080,     // the connectivity ("Mesh")
    VIS_OBJ_COORDSYS = 2100,    // vis_CoordSys ("Coordinate Systems")
    VIS_OBJ_IDTRAN = 2110,      // vis_IdTran of the nodes
    VIS_OBJ_NODESETS = 2113,    // node groups
    VIS_OBJ_ELEMSETS = 2114,    // element groups
    VIS_OBJ_ENTSETS = 2116,     // element face and edge groups
    VIS_OBJ_SPROP = 2280,       // solution properties (a list)
    VIS_OBJ_EPROP = 2300,       // element properties
    VIS_OBJ_MPROP = 2310,       // material properties
    VIS_OBJ_LCASE = 2320,       // load cases
    VIS_OBJ_RCASE = 2330,       // restraint cases
    VIS_OBJ_ICASE = 2340,       // initial-condition cases
    VIS_OBJ_ELEMDAT = 2540,     // element data arrays
    VIS_OBJ_MCASE = 2550,       // multipoint-constraint cases
    VIS_OBJ_FPROP = 2560,       // function properties
    VIS_OBJ_CPAIR = 2600,       // contact pairs
    VIS_OBJ_UNITS = 2640,       // vis_Units
    VIS_OBJ_ASURF = 2660,       // analytic surfaces
    VIS_OBJ_GPROP = 2674        // the global property
};

struct vsy_HashTable;

// Enters a value under a key that the table does not hold yet: 1 when the table holds it
// afterwards, 0 when the table could not take it (memory).
int vis_ObjectTableAdd(vsy_HashTable* table, int key, void* value);

// Complex modes of the cases' values: 1 the real part, 3 the imaginary part, 5 both (a pair
// in the caller's arrays, real part first); any other mode selects no part. Selecting 3 or
// 5 makes a case complex for good.
inline bool vis_ComplexReal(int mode) { return mode == 1 || mode == 5; }
inline bool vis_ComplexImag(int mode) { return mode == 3 || mode == 5; }

// The numbers (from 1) of the set bits of a 32-bit mask of faces, edges or tags (bit j-1
// for number j), ascending, into numbers (null: only counted); gives their count.
inline int vis_MaskNumbers(unsigned mask, int* numbers)
{
    int n = 0;
    for (int j = 1; mask != 0; ++j, mask >>= 1)
        if (mask & 1u) {
            if (numbers)
                numbers[n] = j;
            ++n;
        }
    return n;
}
