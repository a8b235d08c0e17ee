#pragma once
// The descriptive attributes that every result dataset of a format library carries, so the
// library manager and the readers know what a dataset holds without knowing the format,
// and the older abbreviation-based name builders. Attribute values are texts (their
// length counts the terminator; at most 256 characters are kept, kit/datasets/vdm_Attribute.h)
// unless said otherwise. Every setter appends a new attribute.
//
//   "Contents"       the readable label of the result (kit/elements/results/vis_RType.h), and for
//                    buckling and vibration results " - Buckling mode" / " - Vibration mode"
//   "Category"       the analysis kind's name, kinds 1 .. 10
//   "DataType"       the data-type name of the result at its values per entity ("Vector")
//   "Complex"        the complex mode's name; "Link.Complex" for the real and magnitude
//                    parts: the name of the companion part (vdm_DatasetNameHist)
//   "DataSource", "Label[n]", "Subtitle[n]", "Scalar<n>", "StrainType", "Title",
//   "Sublabel", "Model" and "Description" (object group and description of model datasets),
//   "Link.Cid" (the dataset holding the systems of vector and tensor results) and
//   "Structure" ("ElementNode", "ElementIP" ...).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vdm_Dataset;

// Analysis kinds of result datasets: 0 none, 1 "Buckling", 2 "Vibration", 3 "Static",
// 4 "Transient", 5 "Constraint", 6 "ConcentratedLoad", 7 "DistributedLoad",
// 8 "EquivalentInertia", 9 "EffectiveInertia", 10 "RigidMode".
enum { VDM_KIND_BUCKLING = 1, VDM_KIND_VIBRATION = 2, VDM_KIND_MAX = 10 };
// The kind's name; the empty text for 0 and for kinds outside 0 .. 10.
const char* vdm_AnalysisKindName(int kind);

// Name qualifiers, written among the bracketed components of a name: kind 0 "Phase=%d",
// 1 "Harmonic=%d", 2 "RotorSpeed=%e" (the real value), 3 "Node=%d", 4 "Material=%d",
// 5 "Set=%d", 6 "DesignCycle=%d", 7 "Section=%d" ("Section=BOT", "Section=TOP",
// "Section=MID" for -1, -2, -3), 8 "IntPnt=%d", 9 "ContactPair=%d", 10 "Species=%d",
// 11 "BoltSequence=%d", 12 "Step=%d". Another kind leaves the text unchanged. The text
// buffer holds 256 bytes.
void vdm_DatasetQualifier(int kind, int value, double real, char* text);

// Abbreviation-based names (256-byte buffers): the result type's abbreviation
// (vis_RTypeAbbr with the given length), the infix (null: none), ".N", and the indices up
// to the last non-zero one: "D.N", "D.N:3", "D.N:3:1", "D.N:3:0:2".
void vdm_DatasetNameNode(int rtype, int abbrlen, const char* infix, int i, int j, int k, char* name);
// The same for elements with a section part: none for section 0, ".SEC.<n>" for n > 0,
// ".SEC.BOT", ".SEC.TOP", ".SEC.MID" for -1, -2, -3, ".SEC.ALL.1" for -4 (none for other
// codes), then ".EL" with the element-node flag, else ".E": "S.SEC.TOP.EL:2".
void vdm_DatasetNameElem(int rtype, int abbrlen, int section, int elemnode, const char* infix, int i, int j,
                         int k, char* name);
// The name of the companion part of a complex dataset: the dataset's name with ".I"
// inserted after its quantity ("D.N:3" -> "D.I.N:3", "HIST.S.EL" -> "HIST.S.I.EL",
// "S.[XX].E" -> "S.[XX].I.E"). A name without a '.' after its quantity gives only its
// "HIST." prefix (or the empty text).
void vdm_DatasetNameHist(vdm_Dataset* dataset, char* name);

// One new attribute, defined and filled: a text (type 3, length with the terminator),
// n ints (type 1) or n floats (type 2).
void vdm_DatasetAddAttValc(vdm_Dataset* dataset, const char* name, const char* text);
void vdm_DatasetAddAttValiv(vdm_Dataset* dataset, const char* name, int n, const int* values);
void vdm_DatasetAddAttValfv(vdm_Dataset* dataset, const char* name, int n, const float* values);

// "Contents" from the result type, its components (-1 entries passed over) and the extra
// description; "Category" for kinds 1 .. 10.
void vdm_DatasetSetContents(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps, const char* description,
                            int kind);
// "DataType" of the result type at nvals values per entity (vdm_DataTypeComponents).
void vdm_DatasetSetDataType(vdm_Dataset* dataset, int rtype, int nvals);
// Nothing for mode 0; "Complex" with the name of mode |mode| (1 .. 6), and with the link
// flag, for modes 1 and 2, "Link.Complex".
void vdm_DatasetSetComplex(vdm_Dataset* dataset, int mode, int link);
// Each only for a non-empty text: "DataSource"; "Label" (n = 0) or "Label<n>"; "Subtitle"
// or "Subtitle<n>".
void vdm_DatasetSetDataSource(vdm_Dataset* dataset, const char* text);
void vdm_DatasetSetLabel(vdm_Dataset* dataset, int n, const char* text);
void vdm_DatasetSetSubtitle(vdm_Dataset* dataset, int n, const char* text);
// "Scalar<n>" with the component's name.
void vdm_DatasetSetScalarName(vdm_Dataset* dataset, int n, const char* name);
// "StrainType": 1 "Tensor", 2 "Engineering" (3 .. 6 "BOT", "TOP", "MID", "ALL"); nothing
// for other codes.
void vdm_DatasetSetStrainType(vdm_Dataset* dataset, int type);
// "Title", "Subtitle", "Label", "Sublabel", each when given and not empty.
void vdm_DatasetSetTitles(vdm_Dataset* dataset, const char* title, const char* subtitle, const char* label,
                          const char* sublabel);
// "Model" = the group name of the object code (vdm_GroupName; none for an unknown code)
// and "Description" (none when null or empty).
void vdm_DatasetSetDescription(vdm_Dataset* dataset, int group, const char* description);

// The result attributes together: "Contents" (with the qualifier as extra description)
// and "Category", "DataType" at the rows (values per entity), "Link.Cid" when the system
// flag or kind asks for it and the values at rows per entity are vectors or tensors
// ("DOF.CID.N" for nodes; "ERS.CID.E" for kind 1, "EMT.CID.E" for kind 2 for elements),
// and for elements "Structure": "ElementNode" for structure 2, "ElementIP" for 3.
void vdm_DatasetSetResultNode(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps,
                              const char* qualifier, int kind, int syslink, int rows);
void vdm_DatasetSetResultElem(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps,
                              const char* qualifier, int kind, int structure, int syskind, int rows);
