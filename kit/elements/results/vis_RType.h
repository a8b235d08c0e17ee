#pragma once
// The kit's result vocabulary: result types (what a quantity is: "S" stress, "D"
// displacement, "TEMP" temperature), components ("XX", "VONMISES"), the qualifier keywords
// that may stand among the components of a dataset name, readable result labels and the
// names and component labels of the data types.
//
// Plain table reads: nothing is allocated, nothing is reported. Out texts are caller
// buffers; a name or description is at most 31 characters, a label at most 255 (a buffer
// of 256 bytes always suffices). Codes outside the tables give an empty text, data type 0
// (Scalar) and one value per entity, so that a code read from a file can never index
// beyond a table.

// Rows of the tables: result types 0..185, components 0..192, qualifier keywords 0..12.
enum { VIS_RTYPE_MAX = 186, VIS_COMP_MAX = 193, VIS_COMPQUAL_MAX = 13 };
// Result type 28, "UNKNOWN": a quantity of no known kind.
enum { VIS_RTYPE_UNKNOWN = 28 };
// Data types of result values (10 + n: n scalars per entity, n = 1..256).
enum {
    VIS_SCALAR = 0,
    VIS_VECTOR = 1,
    VIS_TENSOR = 2,
    VIS_GENERALTENSOR = 3,
    VIS_ELEMENTRESULT = 5,
    VIS_DIAGONALMATRIX = 6,
    VIS_SYMMETRICMATRIX = 7,
    VIS_UNSYMMETRICMATRIX = 8,
    VIS_SIXDOF = 9,
    VIS_SCALARS = 10,
    VIS_DATATYPE_MAX = 267
};

// The short name used in dataset names ("S"); -1 gives an empty text.
void vis_RTypeName(int type, char* text);
// The readable description ("Stress"); -1 gives "NONE".
void vis_RTypeDesc(int type, char* text);
// n = 0 (or less): the four-character abbreviation ("Stre"); n > 0: the description
// squeezed into at most n characters without blanks; -1 gives an empty text.
void vis_RTypeAbbr(int type, int n, char* text);
// The data type of the type's values, and the number of values per entity of that data type.
void vis_RTypeDataType(int type, int* dataType);
void vis_RTypeNumComp(int type, int* n);
// The first type whose name equals the text exactly (case and trailing blanks count); -1
// when none does.
void vis_RTypeFind(const char* name, int* type);

// Component name ("XX") and description ("XX Component").
void vis_CompName(int comp, char* text);
void vis_CompDesc(int comp, char* text);
// The first component whose name equals the text exactly; -1 when none does.
void vis_CompFind(const char* name, int* comp);
// Qualifier keyword 0..12 ("Phase", "Harmonic" ...) and the type of its value: 1 integer,
// 2 real. An index outside the table gives an empty text and type 0.
void vis_CompQualName(int index, char* text, int* valueType);

// The readable label of a result: the descriptions of the components (-1 entries passed
// over), then the extra text, joined by ", ", then a blank and the type's description
// ("X Component, Y Component Displacement"). For type 28 the description "Unknown" is
// written only when nothing else is. Cut at 255 characters.
void vis_RTypeLabel(int type, int ncomp, const int* comps, const char* extra, char* label);

// The data type's name: "Scalar" .. "SixDof", "Scalars", "Scalars1" .. "Scalars64" for 11
// to 74, an empty text above; 4 is a single blank.
void vis_DataTypeName(int dataType, char* text);
// The short label of component index (from 1) of a data type: "x", "xx", "tx" ...; " "
// where a data type has no label; "s<index>" for data types 10 and above.
void vis_DataTypeCompLabel(int dataType, int index, char* text);
// Values per entity of a data type: Scalar 1, Vector 3, Tensor 6, GeneralTensor 9, 4 none,
// ElementResult 8, the matrices 1, SixDof 6, Scalars 1, 10 + n n; 0 outside 0..266.
void vis_DataTypeNumVals(int dataType, int* n);
