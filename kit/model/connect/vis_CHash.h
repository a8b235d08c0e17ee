#pragma once
// Association values of element faces or edges (entity numbers from 1 within their
// element), for the few elements that have any: a hash table from the element index to a
// chain of (entity number, value) nodes. Nodes come from blocks of 1024 that live until the
// end; an element's lookups cost one hash probe and a walk over its own nodes.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include "kit/containers/vsy_IntHash.h"

struct vis_CHashNode
{
    vis_CHashNode* next;
    int no; // 0: free
    int value;
};

struct vis_CHash
{
    int ierr;
    vis_CHashNode** blocks;
    vis_CHashNode* freelist;
    int nblocks;
    vsy_HashTable* table; // element index -> first node of its chain
};

vis_CHash* vis_CHashBegin();
void vis_CHash_Construct(vis_CHash* chash);
void vis_CHash_Destruct(vis_CHash* chash);
void vis_CHashEnd(vis_CHash* chash);
// Appends a value (into the first free node of the element's chain); duplicates remain.
void vis_CHashAdd(vis_CHash* chash, int index, int no, int value);
// Replaces the value of the first node of that entity (or appends one).
void vis_CHashSet(vis_CHash* chash, int index, int no, int value);
// The value of the first node of that entity, 0 when none.
void vis_CHashGet(vis_CHash* chash, int index, int no, int* value);
// The number of nodes of that entity; 1 when the element has no chain at all.
void vis_CHashNum(vis_CHash* chash, int index, int no, int* num);
// The values of all nodes of that entity in chain order; one 0 when the element has no
// chain at all.
void vis_CHashAll(vis_CHash* chash, int index, int no, int* num, int* values);
