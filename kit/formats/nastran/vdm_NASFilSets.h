#pragma once
// Two services the Nastran readers share: the unit system a unit-system text names (PARAM
// UNITSYS of bulk data, the same parameter of OUTPUT2 parameter tables), and the splitting of
// id sets whose members may be grids or elements (SET1, case-control SET) into node sets
// and element sets of entity indices.

struct vis_IdTran;
struct vis_Units;
struct vsy_HashTable;

// Sets the base units of length, mass and temperature of the name the text begins with:
//   "N-MM" mm, 105, C;  "N-M" m, kg, C;  "MN-MM" mm, kg, C;  "CN-CM" cm, kg, C;
//   "KGF-MM" mm, 108, C;  "KGF-M" m, 107, C;  "LBF-FT" ft, slug, F;  "LBF-IN" in, 106, F;
//   "PDL-FT" ft, lb, F
// (tried in this order, so that "N-MM" comes before "N-M"); a letter C, F, K or R after the
// name and a separator ("N-MM-K") chooses the temperature. A text that begins with no name
// changes nothing.
void vdm_NASFil_SetUnitSystem(const char* text, vis_Units* units);

// Every set of the source table (number -> vis_IdTran of user ids, in the table's order)
// becomes a node set, an element set or both, numbered on from the counts in the node and
// element set tables: by its parent entity type (1 nodes, 4 elements) or, for any other
// type, by its members: all of them node ids (element ids) make a node (element) set; when
// neither holds, the kind that more of its leading members belong to. An empty set of
// unknown type becomes both. Each new set is named by its set's name (its number when it
// has none) and holds the members of its kind in order, the others dropped. Finally the
// members of every set of both tables that still holds ids (user integer 0) become indices
// through the node or element id table (and the user integer 1). 0, or SYS_ERROR_MEMORY
// (nothing reported).
int vdm_NASFil_SplitSets(vsy_HashTable* sets, vis_IdTran* nodeids, vis_IdTran* elemids, int* numnodesets,
                         vsy_HashTable* nodesets, int* numelemsets, vsy_HashTable* elemsets);
