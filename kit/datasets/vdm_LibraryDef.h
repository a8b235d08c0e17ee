#pragma once
// Standard model datasets: a model held in kit objects is published in a dataset library as
// a fixed family of datasets, each with a fixed name, a numeric identifier (which the
// library's read operation dispatches on to produce the values) and, for the model's own
// datasets, the attributes "Model" (the object group) and "Description". The definers
// here only define the datasets; the values come later from the library's read operation.
//
// Shared datasets: many result datasets of one library point ("Link.Index",
// "Link.Section", "Link.Time" ...) to the same index list, history, section table or
// matrix profile. Each is defined by a find-or-define operation: with a dictionary, an
// equal content already stored there is reused (its name is handed out, nothing is
// defined and the counter stays); otherwise the caller's counter rises by one, the name
// is formatted with it, a copy of the content is stored in the dictionary under that name
// (the dictionary's owner ends these copies: vis_IdTranEnd, vsy_IntVecEnd, vsy_DblVecEnd,
// vsy_CVectEnd, vis_GroupEnd) and, with a library, the dataset is added.
//
// Identifiers of the shared datasets:
//   "INDX.NODE.T:%d" 3101, "INDX.ELEM.T:%d" 2101, "INDX.ELEM.FACE.T:%d" 5115,
//   "INDX.ELEM.EDGE.T:%d" 5114, "INDX.MODE.T:%d" 5109, "INDX.PANEL.T:%d" 5112,
//   "HIST.STEP.T:%d" 5102, "HIST.<kind>.T:%d" 5101, "ELEM.LAYS.T:%d" 5106,
//   "ELEM.SECT.E:%d" 5105, "ENT.DOF.T:%d" 5107, "MAT.SIZE.D:%d" 5117, "MAT.EQUN.D:%d" 5118,
//   "COMP.N:%d" 5103, "COMP.E:%d" and "COMP.EN:%d" 5104, "ID.[%s]:N" 1090, "ID.[%s]:E" 1091.
// Name buffers hold 256 bytes.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_Dataset;
struct vdm_Library;
struct vis_Connect;
struct vis_GProp;
struct vis_Group;
struct vis_IdTran;
struct vis_Units;
struct vsy_CVect;
struct vsy_DblVec;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntVec;
struct vsy_List;

// Association types 0 .. 44 of nodes and elements: dataset names and descriptions of the
// node and element tables; null where a type has none (types 31, 32 and 37 .. 40 have no
// dataset; node types 24 .. 30 no description).
enum { VDM_ASSOC_MAX = 45 };
const char* vdm_AssocNodeName(int type);
const char* vdm_AssocNodeDesc(int type);
const char* vdm_AssocElemName(int type);
const char* vdm_AssocElemDesc(int type);

// Direction values of the element-defined coordinate systems of kind k = 0 .. 31 (an
// element system association -k): 3, 6 or 9, or 0 for kinds without element data.
int vdm_ElemSysKindValues(int kind);

// The model datasets of a connectivity. Always: "PARAMETER.INT.T" 1012 (200 ints) and
// "PARAMETER.HOL.T" 1013 (200 text words), both with "Model" "Parameters"; "X.N" 1020
// (3 per node, doubles with node flag 0x10, else floats; "Contents" "Position", "DataType"
// "Vector"); "NID.N" 1022; "ELEM.NODE.EL" 1004 ("Structure" "ElementNode"),
// "ELEM.SIZE.E" 1036, "ELEM.SHAP.E" 1037, "ELEM.MIJK.E" 1038, "ELEM.TYPE.E" 1005,
// "ELEM.TYPE.EXT.E" 1035, "ELEM.TYPE.HOL.E" 1008, "EID.E" 1009 and the part names and
// structured parts when there are any. Where any node or element has them:
// "CREFID.N" 1042, "DOMAIN.N" 1058, "ELEM.TECH.E" 1039, "DOMAIN.E" 1059.
// Node flags: 0x1 "DOF.CID.N" 1025 (when present), 0x2 "NODE.TYPE.N" 1023, 0x100
// "COLORID.N" 1027, 0x400 "PARTID.N" 1028, 0x800 "GEOVERT.N" .. "GEOBODY.N" 1069 .. 1072
// (each when present), 0x10 double-precision coordinates.
// Element flags: 0x1 "MID.E" 1010, "PID.E" 1011, "ERS.CID.E" 1014; 0x2 "ERS.VEC.E" 1018
// (3 floats per element) when elements have element-defined systems, or "ERS.VEC.EL" 1018
// (3 floats per element node, "Structure" "ElementNode") when one of them has a system code
// that takes a vector per node (-8, -13, -19); 0x4 "EMT.CID.E"
// 1060, "EMT.FLAG.E" 1062; 0x8 "EMT.VEC.E" 1061; 0x10 "ELEM.SPEC.E" 1031; 0x20
// "ELEM.TWOD.E" 1032; 0x40 "ENDA.TOPO.E" 1063, "ENDB.TOPO.E" 1064; 0x80 "ENDA.CON.E"
// 1065, "ENDB.CON.E" 1066; 0x100 "COLORID.E" 1015; 0x400 "PARTID.E" 1016; 0x800
// "THICKNESS.EL" 1050; 0x1000 "ORIENT.E" 1017; 0x2000 "FIBERBOT.EL" 1053, "FIBERTOP.EL"
// 1054; 0x4000 "GEOEDGE.E" 1073, "GEOFACE.E" 1074, "GEOBODY.E" 1075 (when present) and
// "GEOEDGE.ELEM.EDGE.T" 1076, "GEOFACE.ELEM.FACE.T" 1077 (one triple per element edge or
// face with a value); 0x10000 "OFFSET.EL" 1055; 0x20000 "OFFSET.VEC.EL" 1052; 0x40000
// "PINFLAGS.E" 1078; 0x80000 face normals "INDX.ELEM.NORM.FACE.T" 1086 and
// "ELEM.NORM.FACE.EFN" 1085, 0x100000 edge tangents "INDX.ELEM.TANG.EDGE.T" 1083 and
// "ELEM.TANG.EDGE.EEN" 1082 (when stored); 0x200000 "ELEM.EIPS.E" 1041; 0x400000
// "SEID.E" 1043; 0x800000 "SYMMID.E" 1044. Element-node data sets are doubles of group
// 2540.
void vdm_LibraryDefModel(vis_Connect* connect, vdm_Library* library, int nodeflags, int elemflags);
// "PARTNAME.ID.T" 1080 and "PARTNAME.T" 1081 (80 characters per part) when parts are
// named.
void vdm_LibraryDefPartName(vis_Connect* connect, vdm_Library* library);

// Creates a dataset, defines it, sets its identifier and adds it to the library; the
// dataset is handed out (null when it could not be defined or added).
void vdm_LibraryDefOne(vdm_Library* library, int id, const char* name, std::int64_t length, int rows,
                       int columns, int datatype, vdm_Dataset** dataset);
// vdm_LibraryDefOne, then the "Model" (the group name of the object code) and
// "Description" attributes; the dataset, or null when it could not be defined.
vdm_Dataset* vdm_LibraryDefDesc(vdm_Library* library, int id, const char* name, std::int64_t length, int rows,
                                int columns, int datatype, int group, const char* description);

// One integer per node (per element) of association type 0 .. 44: the table's dataset
// name, group 2080 ("Mesh") and description, the caller's identifier. Nothing for a type
// without a dataset name or for a count of 0.
void vdm_LibraryDefNodeTable(vdm_Library* library, int type, int nnode, int id);
void vdm_LibraryDefElemTable(vdm_Library* library, int type, int nelem, int id);

// Coordinate systems of a table (group 2100): "CSYS.T" 1100 (12 values per system, double
// with the flag, else float), "CSYS.TYPE.T" 1102, "CSYS.ID.T" 1101; nothing for an empty or
// missing table.
void vdm_LibraryDefCoordSys(vsy_HashTable* table, vdm_Library* library, int dbl);
// Units (group 2640): "UNITS.TYPE.T" 1103 (12 ints), "UNITS.T" 1104 (7 doubles); nothing
// without a units object.
void vdm_LibraryDefUnits(vis_Units* units, vdm_Library* library);
// The global property (group 2674), each stream preceded by its count: "GLOB.FLAG.T"
// 1285, "GLOB.INT.T" 1283, "GLOB.T" 1280 (doubles) and, when it has text, "GLOB.HOL.T"
// 1284 (text words).
void vdm_LibraryDefGProp(vis_GProp* gprop, vdm_Library* library);
// Analytic surfaces (vis_ASurf, group 2660), per surface of the table in key order k, named
// "ASURF.<part>.T:<k>": TYPE 6000 (1 int); NAME 6005 (20 text words) when named; PNTS 6003
// (3 doubles per point) with points; SEGS 6001 (2 point ids per line segment, 3 per arc or
// parabola) and SEGTYPE 6002 (1 per segment) with segments; FACET 6006 (3, 6, 4 or 8 point
// ids by facet type) and FACETTYPE 6007 with facets; TRIM 6008 (the loops' words) and
// TRIMNUM 6009 (1 per loop) with trim loops; NURBS 6010 (control point ids), NURBSNUM 6011
// (6 per entry) and, with trim words, NURBSTRIM 6012 with NURBS entries; DBL 6004 (doubles:
// 1 for segments, 10 ruled or revolved, 11 plane, 12 box, 4 sphere, 11 cylinder, and per
// NURBS entry its control values and knots) when there are any.
void vdm_LibraryDefASurf(vsy_HashTable* table, vdm_Library* library);
// Properties of a table (materials, element properties) or of a list (solution
// properties, at positions 1, 2, ...), in the table's iteration order. Each value stream
// of a property is one record, its count first (a double in the real dataset), the
// property's records one after the other; flags always in this one-row form:
//   materials (group 2310): "MATL.FLAG.T" 1135, "MATL.INT.T" 1133, "MATL.T" 1130
//   (doubles), "MATL.TYPE.T" 1132 (material types), "MATL.ID.T" 1131 (keys), "MATL.NAME.T"
//   1136 (20 text words per material);
//   element properties (2300): "PROP.FLAG.T" 1155, "PROP.INT.T" 1153, "PROP.T" 1150,
//   "PROP.HOL.T" 1154 (text words, when any property has text), "PROP.TYPE.T" 1152
//   (classes), "PROP.ID.T" 1151, "PROP.NAME.T" 1156;
//   solution properties (2280): "SOLN.FLAG.T" 1165, "SOLN.INT.T" 1163, "SOLN.T" 1160,
//   "SOLN.HOL.T" 1164, "SOLN.TYPE.T" 1162, "SOLN.ID.T" 1161 (positions 1 .. n).
// Nothing for an empty or missing table.
void vdm_LibraryDefMProp(vsy_HashTable* table, vdm_Library* library);
void vdm_LibraryDefEProp(vsy_HashTable* table, vdm_Library* library);
void vdm_LibraryDefSProp(vsy_List* list, vdm_Library* library);
// Tabulated curves (group 2560), in the table's iteration order: "FUNC.T" 1180 (doubles, w
// per curve: its four factors, then for a piecewise-linear curve of p points and m values
// per point the p abscissae and the p x m values point by point, zeros after; w the
// largest (m + 1) p + 4), "FUNC.INT.T" 1183 ((m, p) per curve), "FUNC.TYPE.T" 1182,
// "FUNC.ID.T" 1181 (keys).
void vdm_LibraryDefTCurve(vsy_HashTable* table, vdm_Library* library);

// The datasets of one case or contact pair of a table (the key is the case number c in
// their names, kit/datasets/vdm_ModelLayout.h); nothing when the table does not hold the
// key. nnode and nelem are the model's counts: an index dataset is left out when the
// case's entities are exactly 1 .. that count.
// Restraint case (group 2330), each with the "Link.Index" of its block's indices:
//   "REST.NAME.T:c" 1115 (20 words) when named; for the nodes that hold a constraint of a
//   nonzero type (n of them, t tags in use): "REST.INDEX.T:c" 1112 (n), "REST.COMP.N:c"
//   1110 (t per node, nnode columns), "REST.TAG.T:c" 1113 (t), "REST.DISP.N:c" 1111
//   (doubles, complex pairs for a complex case) when the case holds prescribed values,
//   "REST.MAST.N:c" 1114 with masters, "REST.TID.N:c" 1120 (t, 2t when complex) with table
//   ids, "REST.DOT.N:c" 1121 with derivative types; for constrained elements
//   "REST.ELEM.INDEX.T:c" 1118, "REST.ELEM.COMP.E:c" 1116, "REST.ELEM.TAG.T:c" 1119,
//   "REST.ELEM.DISP.N:c" 1117.
void vdm_LibraryDefRCase(vdm_Library* library, vsy_HashTable* table, int key, int nnode);
// Multipoint-constraint case (group 2550), its n constraints with terms (K terms, at most
// M per constraint): "MPC.NODE.T:c" 1170 (K values, M rows), "MPC.SIZE.T:c" 1173 (n) and
// "Link.Size" on the node, component and coefficient datasets when the term counts
// differ, "MPC.COMP.T:c" 1171, "MPC.COEF.T:c" 1172 (doubles), "MPC.RHS.T:c" 1174 (doubles)
// when a right-hand side was set, "MPC.ELEM.T:c" 1175 (constraint indices), "MPC.TYPE.T:c"
// 1176.
void vdm_LibraryDefMCase(vdm_Library* library, vsy_HashTable* table, int key);
// Initial-condition case (group 2340), per kind with values ("INIT.DOF" values,
// "INIT.DOFDOT" rates): "<kind>.INDX.T:c" 1191 / 1194 (the nodes), "<kind>.N:c" 1190 / 1193
// (doubles, one per tag in use and node, "Link.Index"), "<kind>.TAG.T:c" 1192 / 1195.
void vdm_LibraryDefICase(vdm_Library* library, vsy_HashTable* table, int key, int nnode);
// Load case (group 2320): "LOAD.NAME.T:c" 1124 when named, "LOAD.ACCL.T:c" 1123 (12
// doubles: translational acceleration, angular velocity, angular acceleration, centre)
// with accelerations, and per load kind with loads its values ("DataType", "Structure" for
// element, face and edge loads, "Link.Index"), indices and, with table ids, table ids
// (one per value for node loads, one per element, face or edge otherwise; twice when
// complex). ndof: the freedoms of a node (6), kept for the callers.
void vdm_LibraryDefLCase(vdm_Library* library, vsy_HashTable* table, int key, int ndof, int nnode, int nelem);
// Contact pair (group 2600): "CONT.T:c" 1300 (128 doubles; "Name" when named),
// "CONT.FLAG.T:c" 1301, "CONT.INT.T:c" 1302 (128 ints each), "CONT.TYPE.T:c" 1310 (master,
// slave and contact type); master faces or edges "CONT.MAST.ELEM.FACE.T:c" 1324 or
// "CONT.MAST.ELEM.EDGE.T:c" 1325 ((element, number) pairs), or the analytic surface
// "CONT.MAST.ASURF.T:c" 1323; slave nodes "CONT.SLAV.NODE.T:c" 1334 with their areas
// "CONT.SLAV.AREA.N:c" 1333 (doubles, nnode columns, "Link.Index"), or slave faces or
// edges "CONT.SLAV.ELEM.FACE.T:c" 1335 or "CONT.SLAV.ELEM.EDGE.T:c" 1336.
void vdm_LibraryDefCPair(vdm_Library* library, vsy_HashTable* table, int key, int nnode, int nelem);

// One dataset per set with members, in key order: "SET.ELEM.T:<key>" for identifier 1019
// (group 2114, "Element Set"), "SET.NODE.T:<key>" otherwise (1021: group 2113, "Node Set"),
// one int per member; attributes "Name" (a named set), the set's user values (ints, floats
// or a text by their data type) and "CheckSum".
void vdm_LibraryDefSet(vsy_HashTable* table, vdm_Library* library, int id);
// One dataset per element face or edge set with members, in key order:
// "SET.ELEM.FACE.T:<key>" or "SET.ELEM.EDGE.T:<key>" (identifier 1024, group 2116,
// "Element Face Set" / "Element Edge Set"), (element, face or edge) per member; "Name",
// "Type" and "Spec" (when the type is not 0), the user values and "CheckSum".
void vdm_LibraryDefSetEnt(vsy_HashTable* table, vdm_Library* library);

// Find-or-define (see above). library and dictionary may be null.
// Index lists of entity type 1 (nodes), 4 (elements), 3 (element faces: pairs), 2
// (element edges: pairs), 14 (modes) or 15 (panels: text pairs); n the translation's
// highest set index. Only stored translations of the same kind are compared (the child
// type for faces and edges, the entity type 0 or equal for the others). "CheckSum".
void vdm_LibraryDefIndx(vdm_Library* library, vsy_Dictionary* dict, int enttype, int* counter, vis_IdTran* idtran,
                        char* name);
// Step numbers (m values of the vector).
void vdm_LibraryDefHistStep(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_IntVec* steps,
                            char* name);
// Kind 1 "HIST.TIME.T", 2 "HIST.FREQUENCY.T", 3 "HIST.LOADFACTOR.T", 4 "HIST.EIGENVALUE.T",
// 7 the same of complex eigenvalues (m/2 complex values), 8 "HIST.ARCLENGTH.T"; single
// precision. Other kinds do nothing.
void vdm_LibraryDefHistTime(vdm_Library* library, vsy_Dictionary* dict, int kind, int* counter, vsy_DblVec* values,
                            char* name);
// The layer words of all rows (t values in all). Rows without values define nothing and
// leave the flag 0; otherwise the flag is 1.
void vdm_LibraryDefElemLays(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_CVect* layers,
                            char* name, int* flag);
// A matrix profile of r rows and t values: "MAT.SIZE.D:%d" (r) and "MAT.EQUN.D:%d" (t
// values, r rows, r columns, "Structure" "SparseLowerTriangle", "Link.Size" the size
// name), both with the same number; the dictionary holds the profile under the EQUN name.
void vdm_LibraryDefMatrix(vdm_Library* library, vsy_Dictionary* dict, int* counter, vsy_CVect* profile,
                          char* sizename, char* equnname);
// Section words of n entities; the second index, when not 0, is the name's second index.
// With a second dictionary and a group, a copy of the group is stored under the name too.
void vdm_LibraryDefElemSect(vdm_Library* library, vsy_Dictionary* dict, int n, int second, int* counter,
                            vis_IdTran* idtran, char* name, vsy_Dictionary* groups, vis_Group* group);
// Degree-of-freedom pairs of n entities.
void vdm_LibraryDefEntDof(vdm_Library* library, vsy_Dictionary* dict, int n, int second, int* counter,
                          vis_IdTran* idtran, char* name);
// Component lists at nodes (location 1) or elements (element nodes with the flag):
// "Structure" "ElementNode" for element nodes, "Link.Index" the link name when given.
void vdm_LibraryDefComp(vdm_Library* library, vsy_Dictionary* dict, int location, int elemnode,
                        std::int64_t length, int rows, int columns, const char* link, int* counter,
                        vsy_IntVec* comps, char* name);
// One integer dataset per id translation of the dictionary: "ID.[<its name>]:N" 1090 for
// node translations (entity type 1), "ID.[<its name>]:E" 1091 otherwise.
void vdm_LibraryDefIdNames(vsy_Dictionary* dict, vdm_Library* library);

// 1 when the translation holds exactly these ids at indices 1 .. n; otherwise it is
// redefined with them and 0 is returned.
int vdm_IdTranMatchSet(vis_IdTran* idtran, int n, const int* ids);
// Section words of n entities from their rows of packed (layer position code, layer
// number) words: a row that repeats one layer pattern (layers 1, 2, ... in order, each
// with the pattern's codes, the last one possibly cut short) gets the pattern's code
// ((7, 8) 2, (7, 1, 8) 3, (7, 1) 5, (1, 8) 6, (7, 9, 1, 10, 8) 11, any other its first
// code) packed with its number of words; an empty row 0; any other row its bare number of
// words, and the flag becomes 1. A null translation only computes the flag.
void vdm_IdTranFromCVect(vsy_CVect* rows, int n, vis_IdTran* idtran, int* flag);

// Probes of a library for the model families, each by vdm_LibrarySearch (at most max
// indices, in the library's order). Those of single datasets (ASURF, FUNC, GLOB, MATL,
// PROP, SOLN) find nothing when the dataset found holds floats (a result of that name).
void vdm_LManFindASurf(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindCPair(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindTCurve(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindGProp(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindICase(vdm_Library* library, int max, int* indices, int* count);
// Load class 1 (node kinds 3 .. 7), 2 (edges) or 3 (faces) (kinds 1, 2, 5 .. 10), 4
// (element kinds 1, 2; kind 0 the acceleration table); nothing for other pairs.
void vdm_LManFindLCase(vdm_Library* library, int loadclass, int kind, int max, int* indices, int* count);
void vdm_LManFindMCase(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindMProp(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindEProp(vdm_Library* library, int max, int* indices, int* count);
// Node restraints first, then element restraints.
void vdm_LManFindRCase(vdm_Library* library, int max, int* indices, int* count);
void vdm_LManFindSProp(vdm_Library* library, int max, int* indices, int* count);

// Definition bodies of the memory library's attribute and dataset operations; failures are
// reported under `name` and their code stored in *ierr.
// A new attribute of the dataset at the index; its index (the dataset's attribute count
// before it) is handed out. Not open: SYS_ERROR_OPERATION "File not open"; no dataset at
// the index: SYS_ERROR_OPERATION "Dataset= %d does not exist".
void vdm_LibraryDefAttribute(vdm_Library* library, int index, const char* attname, int length, int type,
                             int* attindex, int open, const char* name, int* ierr);
// A new dataset; its index and name are handed out. A dataset of data type 0 is a
// sub-library: a new library of this library's name and type becomes its user pointer (the
// memory library ends these). Not open: "File not open" and nothing is defined.
void vdm_LibraryDefDataset(vdm_Library* library, const char* dsname, std::int64_t length, int rows, int columns,
                           int datatype, int* index, char* namebuffer, int open, const char* name, int* ierr);
