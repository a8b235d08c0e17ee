#pragma once
// One integer association per entity (a user number, a part or material number ...) for
// the entities 1 .. n of one kind, plus any number of further values per entity.
//
// The primary values are held in the smallest form that fits what was set so far: one
// constant (kind 1), the identity value = index (kind 5), or an array of 8-, 16- or 32-bit
// integers (kinds 2, 3, 4; a value fits 8 bits within -127..127, 16 bits within
// -32767..32767), and the store widens itself as wider values arrive. So the
// associations of a million elements that all lie in part 1 cost one integer, and their
// user numbers 1, 2, 3 ... none. Further values live in chains of (next, value) pairs
// drawn from one pool. Indices above the highest one set read as 0.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

enum { VIS_ASSOC_CONST = 1, VIS_ASSOC_CHAR = 2, VIS_ASSOC_SHORT = 3, VIS_ASSOC_INT = 4, VIS_ASSOC_IDENTITY = 5 };

struct vis_Assoc
{
    int ierr;
    int count;    // the highest index set
    int capacity; // entities the arrays hold (each has capacity + 1 elements, from index 1)
    int kind;
    int constant;
    signed char* values8;
    short* values16;
    int* values32;
    int freehead;  // first free pool node, -1 none
    int freecount; // free pool nodes
    int* heads;    // first node of each entity's chain (capacity + 1 entries), -1 none
    int poolsize;  // nodes in the pool
    int* pool;     // nodes: next node (-1 none), value
};

vis_Assoc* vis_AssocBegin();
void vis_Assoc_Construct(vis_Assoc* assoc);
void vis_Assoc_Destruct(vis_Assoc* assoc);
void vis_AssocEnd(vis_Assoc* assoc);
int vis_AssocError(vis_Assoc* assoc);
// An empty store for n entities: everything held is released, kind 1 with constant 0.
void vis_AssocDef(vis_Assoc* assoc, int nument);
void vis_AssocSet(vis_Assoc* assoc, int index, int value);
void vis_AssocGet(vis_Assoc* assoc, int index, int* value);
// Replaces the primary values by values[0 .. n-1] for the indices 1 .. n.
void vis_AssocSetArray(vis_Assoc* assoc, int n, const int* values);
// Every index 1 .. n holds the value.
void vis_AssocSetConst(vis_Assoc* assoc, int n, int value);
// The primary values of the indices 1 .. m.
void vis_AssocGetArray(vis_Assoc* assoc, int m, int* values);
// A further value of an entity.
void vis_AssocAdd(vis_Assoc* assoc, int index, int value);
// The value as primary value when the entity has none (0), else as a further value unless
// the entity already holds it.
void vis_AssocUni(vis_Assoc* assoc, int index, int value);
// 1 plus the number of further values.
void vis_AssocNum(vis_Assoc* assoc, int index, int* num);
// The primary value, then the further values, most recently added first (vis_AssocNum of
// them).
void vis_AssocAll(vis_Assoc* assoc, int index, int* num, int* values);
// Releases an entity's further values.
void vis_AssocDel(vis_Assoc* assoc, int index);
// Shrinks an array store to its count.
void vis_AssocFit(vis_Assoc* assoc);
