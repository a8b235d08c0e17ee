#pragma once
// Operations that format libraries share while they build model objects: the id
// translation a dataset links to, resolving a table of coordinate systems, turning the node
// ids of element lists into node indices, bringing node coordinates given in local
// systems into the global system, and finding or making a case of a table. None of them
// reports through the error reporter (the objects they call may: a system that cannot be
// resolved reports on itself).
struct vdm_Dataset;
struct vis_Connect;
struct vis_GridFun;
struct vis_IdTran;
struct vis_LCase;
struct vis_RCase;
struct vsy_Dictionary;
struct vsy_HashTable;

// With a "Link.Index" attribute whose text names an id translation in the dictionary:
// that translation and its number of entries with a non-zero id. Otherwise (no attribute,
// or a name the dictionary does not hold) null and the dataset's column count.
void vdm_DatasetGetLinkIndex(vdm_Dataset* dataset, vsy_Dictionary* dictionary, int* count, vis_IdTran** idtran);

// Resolves every system (vis_CoordSys) of the table by id, after attaching the node id
// translation and the grid functions to each; systems that depend on others resolve over
// several passes. Returns the number of systems in the table. status: 0 all resolved,
// 2 a pass resolved no further system (the rest cannot be resolved), 1 the table yields
// fewer systems than its count (a null system is stored in it).
int vdm_ConnectResolveCoordSys(vsy_HashTable* table, vis_IdTran* idtran, vis_GridFun* gridfun, int* status);

// Element node lists that hold node ids become node indices through the id translation,
// element by element; node ids in element associations 28, 29 and 30 (end A and end B
// nodes, orientation node) become indices too (0 for an unknown id). The first element
// listing an id of 0 or below, or an id the translation does not know, is given with that
// id (both 0 when every id was found); such ids stay in the list as they were.
void vdm_ConnectMapNodeIds(vis_Connect* connect, vis_IdTran* idtran, int* elem, int* nodeid);

// Every id of the first translation becomes its index in the second (0 when unknown).
void vdm_IdTranToIndex(vis_IdTran* ids, vis_IdTran* index);
// The members of every set of the table (vis_IdTran of user ids) become entity indices
// through the id translation; members it does not know are dropped. 0, or the code of a
// set that failed (its flag is read and cleared).
int vdm_SetTableToIndex(vsy_HashTable* sets, vis_IdTran* ids);

// Nodes whose association 9 names a system of the table (vis_CoordSys by id) hold
// coordinates in that system: they are converted to global coordinates (double precision)
// and stored back. Nodes without one, naming no system of the table, or naming a system
// that cannot be resolved keep their coordinates.
void vdm_ConnectCoordToGlobal(vis_Connect* connect, vsy_HashTable* table);

// The case stored under the key in a table of load (restraint) cases; when the table holds
// none, a new case is created, inserted under the key and handed out (a load case with the
// grid functions attached when given). Null when it cannot be created or inserted (it is
// not kept then).
void vdm_HashGetLCase(vsy_HashTable* table, vis_GridFun* gridfun, int key, vis_LCase** lcase);
void vdm_HashGetRCase(vsy_HashTable* table, int key, vis_RCase** rcase);
