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
};

// Stress and strain values of one location: the number of values written (0 when the type
// or code is not known here, the destination untouched).
int vdm_NASLib_StressValues(const vdm_NASEntry& entry, const vdm_NASDecode& decode, float* out);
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
