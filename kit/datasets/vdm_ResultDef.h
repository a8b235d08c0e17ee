#pragma once
// Result datasets defined in one call: each definer creates a dataset, names it by the
// standard scheme (kit/elements/results/vdm_DatasetName.h: result type, components, qualifier,
// ".I" for the imaginary or phase part, location, indices), defines its length, rows
// (values per entity), entities and data type, sets its identifier to the result type and
// its result attributes (kit/datasets/vdm_DatasetAtt.h), and hands it out; the caller adds it
// to its library (or ends it). A definition that fails hands out null.
//
// Common arguments:
//   hist        non-zero: a history dataset ("HIST." name); a count above 1 multiplies the
//               length of node and element datasets
//   rtype, ncomp, comps   result type and component codes (-1 entries passed over)
//   qualifier   extra bracketed text (null or empty: none)
//   dbl         double precision: data type 4 (7 for complex modes 5 and 6), else 2 (6)
//   complex     complex mode 0 none, 1 real, 2 magnitude, 3 imaginary, 4 phase, 5 real and
//               imaginary, 6 magnitude and phase; "Complex" is set for a mode other than 0,
//               with "Link.Complex" for modes 1 and 2
//   kind        analysis kind (vdm_DatasetAtt.h): "Category", and a mode note in "Contents"
//   syslink     node datasets: non-zero links vectors and tensors to "DOF.CID.N";
//   syskind     element datasets: 1 links them to "ERS.CID.E", 2 to "EMT.CID.E"
//   section     0 none, -4 all sections (no name part); any other code adds the section
//               qualifier ("Section=TOP" ...) after the qualifier, separated by ","
//   length      the number of values of element-node, integration-point and general
//               datasets (given by the caller, who knows the element sizes)
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_Dataset;
struct vsy_CVect;

// ".N": length rows x entities (x hist).
void vdm_ResultDefNodeSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                          int complex, int kind, int syslink, int rows, int entities, int i, int j, int k,
                          vdm_Dataset** dataset);
// ".E": length rows x entities (x hist).
void vdm_ResultDefElemSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                          int complex, int kind, int syskind, int section, int rows, int entities, int i, int j,
                          int k, vdm_Dataset** dataset);
// ".EL" with "Structure" "ElementNode", and ".EIP" with "ElementIP".
void vdm_ResultDefElemNodeSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                              int complex, int kind, int syskind, int section, std::int64_t length, int rows,
                              int entities, int i, int j, int k, vdm_Dataset** dataset);
void vdm_ResultDefElemIPSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                            int complex, int kind, int syskind, int section, std::int64_t length, int rows,
                            int entities, int i, int j, int k, vdm_Dataset** dataset);
// Any location: entity and child type of the name suffix ("EF" 3/0, "EE" 2/0 ...) and a
// "Structure" text (null or empty: none).
void vdm_ResultDefGeneralSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                             int complex, int kind, int syskind, int section, int enttype, int subtype,
                             const char* structure, std::int64_t length, int rows, int entities, int i, int j,
                             int k, vdm_Dataset** dataset);

// The same without history, complex mode and section.
void vdm_ResultDefNode(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                       int syslink, int rows, int entities, int i, int j, int k, vdm_Dataset** dataset);
void vdm_ResultDefElem(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                       int syskind, int rows, int entities, int i, int j, int k, vdm_Dataset** dataset);
void vdm_ResultDefElemNode(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                           int syskind, std::int64_t length, int rows, int entities, int i, int j, int k,
                           vdm_Dataset** dataset);
void vdm_ResultDefGeneral(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                          int enttype, int subtype, const char* structure, std::int64_t length, int rows,
                          int entities, int i, int j, int k, vdm_Dataset** dataset);

// Global values (location 13, ".PCL"): data type 2 for value kind 0, 1 (ints) for a
// negative, 4 for a positive value kind; only "Contents" and "DataType".
void vdm_ResultDefGlobal(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int valuekind,
                         int rows, int entities, int i, int j, int k, vdm_Dataset** dataset);
// A matrix (location 10, ".D") of the data type: `terms` values when sparse, otherwise
// size (size + 1) / 2 for a lower triangle or size x size; "Structure"
// "SparseLowerTriangle", "LowerTriangle" or "Sparse" as the flags say (none for a full
// dense matrix); "DataType" of the result type itself.
void vdm_ResultDefMatrix(int rtype, int ncomp, const int* comps, const char* qualifier, int size, int datatype,
                         int sparse, std::int64_t terms, int triangle, int i, int j, int k, vdm_Dataset** dataset);
// Rows of a matrix by mode (location 14, ".MOD"): rows x entities values of the data type.
void vdm_ResultDefMatrixRow(int rtype, int ncomp, const int* comps, const char* qualifier, int datatype, int rows,
                            int entities, int i, int j, int k, vdm_Dataset** dataset);

// Appends to the row one packed (layer position code, number) word per part of the
// component kind: 2 bottom and top (codes 7, 8), 3 bottom, middle, top (7, 1, 8), 5 (7, 1),
// 6 (1, 8), 11 (7, 9, 1, 10, 8); any other kind the kind itself.
void vdm_ResultDefComponents(vsy_CVect* rows, int row, int kind, int number);
