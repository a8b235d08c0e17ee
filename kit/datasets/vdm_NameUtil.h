#pragma once
// Small routines over dataset names and the kit's name tables, shared by datasets, format
// libraries and the library manager. Plain reads: nothing allocates, nothing reports.
// Text buffers hold 256 bytes.

// The name without its index part, and the indices: the index part starts at the first
// ":" after the last "." and holds up to three decimal numbers (at most 12 digits each),
// each followed by one separating character. Missing indices are 0.
//   "D.N:3:7" -> "D.N", 3, 7, 0     "X.N" -> "X.N", 0, 0, 0     "REMESH.L:" -> "REMESH.L"
void vdm_DatasetParseName(const char* name, char* base, int* i, int* j, int* k);

// The first result type (0..185) whose stored four-character abbreviation (vis_RTypeAbbr with
// length 0: "MaFx" for mass flux, not the squeezed description "MaFl") is the text; -1 when
// none. Variable descriptions written with those abbreviations are read back this way.
void vdm_RTypeAbbrIndex(const char* text, int* index);
// The data type (0..265) whose name is the text ("Vector" 1, "Scalars3" 13); -1 when none.
void vdm_DataTypeIndex(const char* text, int* index);

// Complex modes: 0 " ", 1 "Real", 2 "Magnitude", 3 "Imaginary", 4 "Phase",
// 5 "RealImaginary", 6 "MagnitudePhase".
enum {
    VDM_COMPLEX_NONE = 0,
    VDM_COMPLEX_REAL = 1,
    VDM_COMPLEX_MAGNITUDE = 2,
    VDM_COMPLEX_IMAGINARY = 3,
    VDM_COMPLEX_PHASE = 4,
    VDM_COMPLEX_REALIMAGINARY = 5,
    VDM_COMPLEX_MAGNITUDEPHASE = 6
};
// The mode named by the text; 5 (real and imaginary) for any other text.
void vdm_ComplexModeIndex(const char* text, int* index);

// The data type describing a result of the type stored with n values per entity: with t
// the type's data type and c its values per entity, Scalars (10) for t = 10 or n not a
// multiple of c, SixDof (9) for n = 6 and c = 3, Scalar (0) for n = 1, Scalars for c = 1,
// else t (Scalar instead of Scalars whenever n = 1).
void vdm_DataTypeComponents(int rtype, int n, int* dataType);

// The text of a dataset group code (2080 "Mesh" ... 2674 "Global Properties"); the buffer
// is left unchanged for any other code.
void vdm_GroupName(int code, char* buffer);
