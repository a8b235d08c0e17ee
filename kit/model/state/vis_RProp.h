#pragma once
// Result property: the description of one result dataset: its result type ("S" stress,
// "D" displacement ...), the entities it lives on, the components and qualifiers of its
// standard dataset name, the identifiers that end the name, and up to 35 named values
// that travel with it as dataset attributes (load factor, frequency, time, titles, links
// to section and layer datasets ...). The state loader describes a result with one before
// it loads it, and readers compose dataset names with it.
//
// The dataset name comes either from the fields (after vis_RPropSetType: composed on
// demand) or as given (vis_RPropSetDatasetName: kept as it was, and decomposed into the
// fields).
//
// Value types (the names are the attribute names on result datasets):
//   0 "LoadFactor"  1 "Frequency"  2 "Eigenvalue"  3 "Time"  4 "TimeStep"  5 "Amplitude"
//   6 "Phase"  7 "GeneralizedMass": one real each; 8 "LoadCase": one integer;
//   9 "Contents" .. 34 "Scalar3": texts of at most 80 characters.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

enum { VIS_RPROP_NVALUE = 35, VIS_RPROP_TEXT = 81, VIS_RPROP_NAME = 256 };

struct vis_RPropSlot
{
    int set;     // 1 once a value was set
    void* value; // doubles, ints or characters of the type's length; null until needed
};

struct vis_RProp
{
    int ierr;
    int parenttype;
    int childtype;
    int fromfields; // 1: the name is composed from the fields
    int type;       // result type, -1 for none
    int domain;     // 1, or 2 for frequency-domain results
    int hist;       // "HIST." name
    int imag;       // ".I" name part
    int ncomp;
    int comps[4];
    char comptext[VIS_RPROP_NAME]; // bracketed names that are no component, joined by ","
    int ids[3];
    char name[VIS_RPROP_NAME];
    int dataset;    // library index of the dataset, -1 when unknown
    char parts[VIS_RPROP_NAME]; // further name parts joined by "."
    int nvaluetypes;
    int slotindex[VIS_RPROP_NVALUE]; // value type i uses slot i + 1 (0: not available)
    int length[VIS_RPROP_NVALUE];    // values per type (-1: undefined)
    vis_RPropSlot slots[VIS_RPROP_NVALUE];
};

vis_RProp* vis_RPropBegin();
void vis_RProp_Construct(vis_RProp* rprop);
void vis_RProp_Destruct(vis_RProp* rprop);
void vis_RPropEnd(vis_RProp* rprop);
// Parent types 1, 2, 3, 4, 10, 13, 14, 15; child types 0, 1, 12. Frees every value,
// empties the dataset name and forgets the dataset index; result type, components,
// identifiers and flags stay.
void vis_RPropDef(vis_RProp* rprop, int parenttype, int childtype);
// Result type 0..185; the name is composed from the fields from now on.
void vis_RPropSetType(vis_RProp* rprop, int type);
// Keeps the first 255 characters as the name and takes the fields from it (at most four
// component codes; later recognised component names are dropped).
void vis_RPropSetDatasetName(vis_RProp* rprop, const char* name);
// Into a buffer of 256 characters.
void vis_RPropGetDatasetName(vis_RProp* rprop, char* name);
void vis_RPropGetIds(vis_RProp* rprop, int* id1, int* id2, int* id3);
// Component count, codes (room for four) and component text (256 characters).
void vis_RPropGetComp(vis_RProp* rprop, int* n, int* codes, char* text);
void vis_RPropGetHist(vis_RProp* rprop, int* flag);
void vis_RPropGetDataset(vis_RProp* rprop, int* index);
void vis_RPropSetDataset(vis_RProp* rprop, int index);
// Setters by the value type's kind: text, reals (stored as doubles), integers.
void vis_RPropSetValuec(vis_RProp* rprop, int type, const char* text);
void vis_RPropSetValuefv(vis_RProp* rprop, int type, const float* values);
void vis_RPropSetValueiv(vis_RProp* rprop, int type, const int* values);
// 1 when the value was set.
void vis_RPropValueFlag(vis_RProp* rprop, int type, int* flag);
// Getters by kind; an unset value leaves the output untouched.
void vis_RPropValueDouble(vis_RProp* rprop, int type, double* values);
void vis_RPropValueFloat(vis_RProp* rprop, int type, float* values);
void vis_RPropValueInteger(vis_RProp* rprop, int type, int* values);
void vis_RPropValueString(vis_RProp* rprop, int type, char* text);
// The value type's name (a buffer of 33 characters suffices), and its length and kit data
// type (1 integer, 2 real, 3 text).
void vis_RPropValueName(vis_RProp* rprop, int type, char* name);
void vis_RPropValueParams(vis_RProp* rprop, int type, int* length, int* datatype);
// The value types that are set, ascending.
void vis_RPropValueTypes(vis_RProp* rprop, int* n, int* types);
