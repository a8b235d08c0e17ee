#pragma once
// The element result decoders of OUTPUT2 tables (one entry -> the values of one element
// location). Entry words are numbered from 0 (word 0 is the element id x 10 + device code).

// One entry: its words as floats (8-byte words converted) and as integers (the low 32 bits).
struct vdm_NASEntry
{
    const float* f;
    const int* i;
    int n;  // words in the entry
};

// What a decoder call is asked for.
struct vdm_NASDecode
{
    int type;      // Nastran element type of the data part (IDENT word 3)
    int location;  // 0 the element centre, 1 .. n the corners in the table's order
    int section;   // shells: fibre 1 or 2; bars and beams: recovery point 1 to 4; 0 none
    int code;      // the locator's start word (component code)
    int count;     // values per location: 1, 3, 6 or 8
    int form;      // value form 0 to 4
    int random;    // random-response table
    int vm1, vm2;  // von Mises variants 1 and 2
    int curvature; // shell strains as membrane strain and curvature
    int variant;   // producer variant
    int m;         // producer variant 7: IDENT word 12 (version 5 and later), else 0
    int d;         // producer variant 7: the rotation kind, IDENT word 15 (version 9 and later, else 13); 0 others
    int w13;       // producer variant 7: IDENT word 13 (version 8 and later), else 0
    float version; // the file's version number
    int sidea;     // welds: the nodes of the element's side A (its first nodes)
};

// Where a ply decoder puts one ply's values: element-location datasets the ply's points one
// after the other (R values each); element-node datasets the nodes of one point (R values
// each, in the element's node order).
struct vdm_NASPlace
{
    int kind;         // the dataset's kind code
    int elemloc;      // element-location dataset
    int nodes;        // the element's nodes
    int corners;      // and its corners
    const int* ids;   // user ids of its nodes (null: unknown)
    int points;       // points of the ply's section
    int point;        // element-node datasets: the point decoded, from 0
    int interlaminar; // the interlaminar shears go into ply tensors
};

// How a decoded tensor is to be turned into global components (filled by the stress
// decoder for the families that need it): kind 0 none, 1 the element's material system
// (rotation kind `rotkind`, material flag `matflag`), 2 the coordinate system `system`
// (-1 the element's own system).
struct vdm_NASTurn
{
    int kind;
    int rotkind;
    int matflag;
    int system;
};

// Stress and strain values of one location: the number of values written (0 when the type
// or code is not known here, the destination untouched).
int vdm_NASLib_StressValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
// The same, also saying how the tensor is to be turned into global components (turn may be
// null).
int vdm_NASLib_StressValuesTurn(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out,
                                vdm_NASTurn* turn);
// Element forces (8 values) of one location; 0 when nothing was written.
int vdm_NASLib_ForceValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
// A value negated in its value form: magnitudes stay, a phase moves by 180 degrees
// (fmod 360: a negative phase stays negative), every other form changes sign.
float vdm_NASLib_NegateValue(int form, float value);
// The sum of two (magnitude, phase) pairs of the entry, phases in degrees: its magnitude
// (form 2; a and b the magnitude words) or its phase (form 4; a and b the phase words); da
// and db the distances from a pair's magnitude word to its phase word. The phase is
// atan(imaginary / real), plus 180 for a negative real part; 90, 270 or 0 for a real part 0.
float vdm_NASLib_AddPolar(int form, int a, int da, int b, int db, const vdm_NASEntry& entry);

// Random-response stress value of one location (o 0 the centre, 1 .. n the corners) and
// section: 1 when written, 0 when the type is not known here.
int vdm_NASLib_RandomStressValue(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
// Random-response force value of one location (element location: o 0).
int vdm_NASLib_RandomForceValue(const vdm_NASEntry& entry, const vdm_NASDecode& decode, int elemloc, float* out);
// Acoustic element results (types 76 to 79) of force tables: 1 or 3 values (decode.count)
// from word code + 2 (code + 9 for the second part); 0 when nothing was written.
int vdm_NASLib_AcousticValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
// The failure index of one ply entry of a composite shell: word `code`, 0.0 for the
// integer -1; 0 for other types.
int vdm_NASLib_FailureValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
// One ply entry of a composite shell (the same values at every node), of a producer-variant-7
// layered shell (six values per corner) or layered solid (the values of a face corner at both
// ends of the element's edge through it): R values written per place, 0 when nothing was.
int vdm_NASLib_PlyValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, const vdm_NASPlace& at, float* out);
// Producer-variant-7 layered solids (267-270, 304-307), whose plies hold several points.
bool vdm_NASLib_LayeredSolid(int type, int variant);
// The failure index of one ply entry: composite shells one value (at every node of an
// element-node dataset); producer-variant-7 layered solids six values per point (267, 268)
// or one (269, 270), at the points or at the face corners and their opposite nodes.
int vdm_NASLib_PlyFailureValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, const vdm_NASPlace& at,
                                float* out);
// The location and component (1-based; both 0 for an unknown code) of item code `item` of an
// element force history.
void vdm_NASLib_ForceItem(int type, int item, int* location, int* component);
// The part (the fibre -1 or -2, the recovery point, or 0), location and component of item
// code `item` of an element stress history; the variant decides the solid types.
void vdm_NASLib_StressItem(int type, int variant, int item, int* part, int* location, int* component);

struct vdm_NASLib;
struct vdm_NASLoc;
// Composite ply values of one ply entry (kind -8 and the ply histories): 6 values or 1 as the
// locator asks, 0 when the element type has none.
int vdm_NASLib_PlyValues(vdm_NASLib* lib, const vdm_NASEntry& entry, int type, const vdm_NASLoc* loc, float* out);
