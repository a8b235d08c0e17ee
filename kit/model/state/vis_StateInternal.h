#pragma once
// Internal to the operations of result states (kit/model/state/vis_State.h) and the code that
// derives, maps and transforms them.
#include <cstdint>

struct vis_State;

// The running total beyond which offsets become 64-bit (2,000,000,000); limit <= 0
// restores it. Returns the limit in force before. Tests lower it to reach the 64-bit path
// on small data.
std::int64_t vis_State_OffsetLimit(std::int64_t limit);
// Storage laid out (the largest value count is not 0).
int vis_State_HasStorage(const vis_State* state);
// Lays out storage when there is none and makes the arrays the complex mode needs; false
// with the flag set to SYS_ERROR_MEMORY when an entity's values do not fit or memory fails.
bool vis_State_Storage(vis_State* state);
// The largest point, value and section counts that laying out storage would give (false
// when an entity's values would not fit an int).
bool vis_State_Measure(vis_State* state, int* maxpoints, int* maxvalues, int* maxsects);
// First value position and value count of entity id in the storage layout (plain layout:
// id * nvals and nvals).
std::int64_t vis_State_Offset(const vis_State* state, int id);
std::int64_t vis_State_Count(const vis_State* state, int id);
// Points and sections of entity id as the value queries deliver them (edge and face
// states: the points of the flagged faces or edges, one section).
void vis_State_Counts(vis_State* state, int id, int* npoints, int* nsect);
bool vis_State_EdgeOrFace(const vis_State* state);
// Child type or section counts: values placed by offsets.
bool vis_State_PointLayout(const vis_State* state);
// Child type, or an edge or face state: the state asks the grid functions per entity.
bool vis_State_NeedsMesh(const vis_State* state);
// A grid-function table is attached (else SYS_ERROR_NULLOBJECT with nullDetail) and,
// unless the state holds particles or modes, counts nument nodes (node states) or
// elements (else SYS_ERROR_OPERATION "Entity number mismatch"). Reports under name;
// setFlag also sets the state's flag.
bool vis_State_CheckMesh(vis_State* state, const char* name, const char* nullDetail, bool setFlag);
// The parts a complex mode addresses: bit 0 real, bit 1 imaginary; 0 for modes without
// storage.
int vis_State_Parts(int complexmode);
// Points of entity id by the grid functions (1 without child type), and of face or edge
// no of element id.
int vis_State_GridPoints(vis_State* state, int id);
int vis_State_EntPoints(vis_State* state, int id, int no);
// The values of every node of element id, section by section, node by node (node states:
// with every section selected, section k of each node, zeros where a node has fewer
// sections). npoints nodes (the element's points for element-node states), nsect
// sections, per values per point. Capacity is the room of values; false after a report
// under name.
bool vis_State_ElemValues(vis_State* state, const char* name, int id, int nnodes, const int* nodes,
                          double* values, std::int64_t capacity, int* npoints, int* nsect, int* per);
