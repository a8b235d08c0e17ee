#pragma once
// Id translation: maps the kit's dense entry numbers 1..nument to the user ids that analysis
// programs print (node, element and set-member numbers) and back. It is also the kit's set
// type: the entity types of its members (nodes, or elements with an optional face or edge
// number per entry), a name, an identifying number, the set's "Type" and "Spec" attributes,
// a caller's integer and pointer and an attached user property.
//
// Storage follows the ids: one id for every entry (constant form) or ids rising by one
// (consecutive form) cost no array; anything else keeps one int per entry. The form is
// re-derived (explicit ids can return to a compact form) when ordering is prepared and
// when the id-to-index lookup is built.
//
// The lookup answers an id in constant time: a two-level table of pages of 65536 indices,
// allocated only for the id ranges in use. When the ids are so sparse that the pages would
// cost more than 16 bytes per entry (plus one page), the lookup is an integer hash table
// instead. An id carried by several entries maps to the highest of them, or, after later
// vis_IdTranSetId calls, to the entry it was set on last; an id replaced after the lookup
// was built keeps mapping to its entry too.
//
// Ids are 32-bit signed; 0 means "no id". Indices are 1-based; 0 as an index result means
// "not found". Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include "kit/containers/vsy_IntHash.h"

struct vis_Group;
struct vis_UProp;

// Forms of id storage.
enum {
    VIS_IDTRAN_CONSTANT = 0,    // no array: entries 1..last carry the id base
    VIS_IDTRAN_CONSECUTIVE = 1, // no array: entry i (1..last) carries base + i - 1
    VIS_IDTRAN_ASCENDING = 2,   // id array; non-decreasing once re-derived
    VIS_IDTRAN_UNORDERED = 3    // id array, found out of order by a re-derivation
};

struct vis_IdTran
{
    int ierr;
    int nument;
    int capacity; // entries the id and entity-number arrays hold (slots 0..capacity), 0 without arrays
    int last;     // highest index whose id was set; entries above it read 0
    int ordered;  // the ordering data are valid for the current ids
    int form;
    int base;
    int* ids;      // slots 1..capacity, or null
    int* ents;     // face or edge number per entry, slots 1..capacity, or null
    int* sortids;  // form unordered once ordered: the ids ascending (0-based) ...
    int* sortperm; // ... and the 0-based entry each came from
    char* name;    // 81 characters once set
    int ident;
    int userint;
    void* userptr; // the caller's, never freed here
    int parenttype;
    int childtype;
    int type; // the set's "Type" attribute
    int spec; // the set's "Spec" attribute
    int npages;   // entries of the page table
    int growstep; // position of npages in the table sizes 16, 256, 4096, 65536; -1 without a table
    int** pages;  // page p maps ids p * 65536 .. p * 65536 + 65535
    int lookup;   // the lookup is built
    vis_UProp* uprop;
    int pagesused;      // pages allocated
    vsy_IntHash* hash;  // the lookup of sparse ids, instead of the pages
    int hashzero;       // in the hash lookup: the index that id 0 maps to
};

vis_IdTran* vis_IdTranBegin();
void vis_IdTran_Construct(vis_IdTran* idtran);
void vis_IdTran_Destruct(vis_IdTran* idtran);
void vis_IdTranEnd(vis_IdTran* idtran);
// nument entries, all without id.
void vis_IdTranDef(vis_IdTran* idtran, int nument);
// Every id forgotten (arrays and lookup released); nument and the attributes stay.
void vis_IdTranClear(vis_IdTran* idtran);

// Sets the id of an entry; nument rises to the index. With the lookup built, a negative id
// is refused. When memory fails the id is not stored and nothing changes.
void vis_IdTranSetId(vis_IdTran* idtran, int index, int id);
// vis_IdTranSetId at last + 1.
void vis_IdTranAddId(vis_IdTran* idtran, int id);
// Appends the ids of a range list: single ids c, and ranges c, -1, e (c to e) or
// c, -1, e, -2, s (c to e by s).
void vis_IdTranAddThruByIds(vis_IdTran* idtran, int n, const int* list);
// Every entry 1..nument carries the id.
void vis_IdTranSetConst(vis_IdTran* idtran, int id);
// 0 for an index above last.
void vis_IdTranGetId(vis_IdTran* idtran, int index, int* id);
// The ids of n entries (0 above nument).
void vis_IdTranGetIds(vis_IdTran* idtran, int n, const int* indices, int* ids);
// The entry carrying the id, 0 when none or when the id is negative.
void vis_IdTranIndex(vis_IdTran* idtran, int id, int* index);
void vis_IdTranIndices(vis_IdTran* idtran, int n, const int* ids, int* indices);
// Type 0: last; 1: entries with an id; 2: distinct non-zero ids.
void vis_IdTranCount(vis_IdTran* idtran, int type, int* n);
// Sorts the entries by id: without entity numbers repeated ids are dropped; with entity
// numbers repeats stay, ordered by entity number.
void vis_IdTranOrder(vis_IdTran* idtran);
// Writes the distinct non-zero ids of src ascending into entries 1, 2, ... of idtran.
void vis_IdTranUnique(vis_IdTran* idtran, vis_IdTran* src);
// Sorts entries 1..nument of both translations together by the ids of idtran.
void vis_IdTranSortPair(vis_IdTran* idtran, vis_IdTran* other);
// The "CheckSum" attribute of set and index datasets.
void vis_IdTranCheckSum(vis_IdTran* idtran, int* sum);

// Face or edge number of an entry that has an id.
void vis_IdTranSetEnt(vis_IdTran* idtran, int index, int ent);
// 0 when the translation has no entity numbers.
void vis_IdTranGetEnt(vis_IdTran* idtran, int index, int* ent);
// Parent node (1) with child 0, or parent element (4) with child 0, edge (2) or face (3).
void vis_IdTranSetEntType(vis_IdTran* idtran, int parenttype, int childtype);
void vis_IdTranGetEntType(vis_IdTran* idtran, int* parenttype, int* childtype);

// Equivalence classes: an entry's id links to a lower equivalent entry, 0 for the lowest
// entry of a class.
void vis_IdTranEquId(vis_IdTran* idtran, int index1, int index2);
// Every link replaced by the lowest entry of its chain.
void vis_IdTranEquRoot(vis_IdTran* idtran);
// Classes numbered 1..n in the order of their lowest entries; every link replaced by its
// class number.
void vis_IdTranEquClass(vis_IdTran* idtran, int* n);

// Ids, entity numbers, entity types, identifying number, "Type", "Spec" and the name of src
// (not the user integer, pointer and property).
void vis_IdTranCopy(vis_IdTran* idtran, vis_IdTran* src);
// Appends every entry of src (with its entity number when src has them).
void vis_IdTranAppend(vis_IdTran* idtran, vis_IdTran* src);
void vis_IdTranEqual(vis_IdTran* idtran, vis_IdTran* other, int* equal);
// Among the vis_IdTran objects of a hash table, the one with the lowest key that has the
// entity types of idtran and equals it (vis_IdTranEqual); null when none does. The table's
// own iteration is left as it was.
void vis_IdTranFindEqual(vsy_HashTable* table, vis_IdTran* idtran, vis_IdTran** found);
// Refills the translation with the flagged entities of a group, ascending (with a child
// type: one entry per flagged face or edge).
void vis_IdTranGroup(vis_IdTran* idtran, vis_Group* group);

// At most 80 characters; GetName gives an empty text when none was set (buffer of 81).
void vis_IdTranSetName(vis_IdTran* idtran, const char* name);
void vis_IdTranGetName(vis_IdTran* idtran, char* name);
void vis_IdTranSetIdent(vis_IdTran* idtran, int ident);
void vis_IdTranGetIdent(vis_IdTran* idtran, int* ident);
void vis_IdTranSetType(vis_IdTran* idtran, int type);
void vis_IdTranGetType(vis_IdTran* idtran, int* type);
void vis_IdTranSetSpec(vis_IdTran* idtran, int spec);
void vis_IdTranGetSpec(vis_IdTran* idtran, int* spec);
void vis_IdTranSetUserInt(vis_IdTran* idtran, int value);
void vis_IdTranGetUserInt(vis_IdTran* idtran, int* value);
void vis_IdTranSetUserPtr(vis_IdTran* idtran, void* pointer);
void vis_IdTranGetUserPtr(vis_IdTran* idtran, void** pointer);
// Attaches a user property; the translation does not own it (ending the translation leaves
// it alone).
void vis_IdTranSetUProp(vis_IdTran* idtran, vis_UProp* uprop);
void vis_IdTranGetUProp(vis_IdTran* idtran, vis_UProp** uprop);
// Ends the attached user property and detaches it: what the owner of a set (the model, a
// library's set table) calls before it ends the set.
void vis_IdTranEndUProp(vis_IdTran* idtran);
