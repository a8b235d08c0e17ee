#pragma once
// The element tables whose results lie on what their entries name, and what the result
// scanners keep in the model besides datasets:
// - face pressures ("OPRESS", "OPRESSFP"): values at the corners of element faces or edges;
// - user-material outputs ("OUMAT", "OUMATG"): state variables at element corners, one
//   result per material with its own count of variables;
// - acoustic coupling ("OACCQ"): one value per coupled element face;
// - the solution number and design cycle of the case control, and the model's first
//   solution property, typed by the approaches of the tables met;
// - the scan's own index and layer datasets (faces and edges of an element, ply layers),
//   read back from the lists the scan kept.
// Words are IDENT words from 1 and entry words from 1 as in vdm_NASLibScan.h.
#include <cstdint>

struct vdm_NASClass;
struct vdm_NASIdent;
struct vdm_NASLib;

// Face pressures: from the data parts of the table's first state, the faces (IDENT word 6
// of 1 or 4) and edges (other values) that the entries name through their element (entry
// word 1 / 10) and two corner grids (entry words 6 and 7 for faces, 4 and 5 for edges), in
// file order, into the scan's face and edge lists. Descriptors: edges 67 (table code 77) or
// 89 (100) per edge node; faces 66 or 88 per face node, and with a traction part (word 6 of
// 4) 86 or 90 with three values per face node. Kind -43, or 0 when nothing was found. The
// file is left at start.
void vdm_NASLib_FacePressurePrescan(vdm_NASLib* lib, std::int64_t start, vdm_NASClass* cls);

// User-material outputs: the element blocks of the whole table (a head of element id x 10
// + device, material id and count n of state variables, then corners x (2 m (n + 1) + 1)
// words, m = 4 for element types 2 and 34, else 1) give one descriptor 77/2/n per material
// (ascending ids) with the qualifier "Material=<id>" and the material as selector; kind
// -49, or 0 without materials. A block that does not fit its data part ends that part and
// names no material. "OUMATG" marks integration-point results. The file is left at start.
void vdm_NASLib_UserMaterialPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls);

// Acoustic coupling: the entries of the data part just read (element id and three grids)
// each name the first face of the element that holds all three grids; the faces go into
// the scan's face list in file order and give one descriptor 79/1/1 over them, with the
// coupling variant (IDENT word 3: 0 coupled fluid, 1 uncoupled fluid, 2 coupled structure,
// 3 uncoupled structure) as components and selector. An entry whose element or face is
// not in the model names nothing. The file is left at the part's end.
void vdm_NASLib_AcousticCouplingScan(vdm_NASLib* lib, const vdm_NASIdent* ident, vdm_NASClass* cls);

// The solution number (SOL) and design cycle the case control gave, for the scan (a member
// of a superelement family asks its parent).
void vdm_NASLib_ScanSolutionNumber(vdm_NASLib* lib);
// The design cycle a solution 200 file qualifies its names with; 0 none.
int vdm_NASLib_ScanDesignCycle(vdm_NASLib* lib);
// The model's solution values after a table's state of the subcase, approach and approach
// row solution type: nonlinear approaches (10, 12), the analysis class, the solution type,
// the subcase's own solution property re-typed from the second state on, and the first
// solution property with the solution type, nonlinear flag, analysis class and, once,
// the values of its type; the solution-property datasets follow its sizes.
void vdm_NASLib_SetSolution(vdm_NASLib* lib, int subcase, int approach, int soltype, int thermal);

// The complex-eigenvalue store of the scanners: an eigenvalue table's entry of mode number
// mode (above 0) with its eigenvalue (real, imaginary) is added, a later entry of the same
// mode replacing it (false when memory runs out: the library's error is set then); the
// eigenvalue of a mode (false when the store has none); the number of modes held, which is
// the solution's number of complex modes.
bool vdm_NASLib_AddComplexEigen(vdm_NASLib* lib, int mode, double real, double imaginary);
bool vdm_NASLib_ComplexEigen(vdm_NASLib* lib, int mode, double eigenvalue[2]);
int vdm_NASLib_ComplexModeCount(vdm_NASLib* lib);

// The scan's model datasets: element face and edge index lists (identifiers 5115, 5114:
// pairs of element index and face or edge number) and ply layers ("ELEM.LAYS.T", 5106).
// Returns 1 when the dataset is one of them (values, or the error code in *code), else 0.
int vdm_NASLib_ReadScanDataset(vdm_NASLib* lib, int id, const char* name, int ncols, const int* cols, int* values,
                               std::int64_t* offsets, std::int64_t length, int* code);
