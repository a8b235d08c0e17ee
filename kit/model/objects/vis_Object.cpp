#include "kit/model/objects/vis_Object.h"

#include "kit/containers/vsy_IntHash.h"

int vis_ObjectTableAdd(vsy_HashTable* table, int key, void* value)
{
    // An insert that cannot make or grow its slots leaves the count as it was.
    int before = 0, after = 0;
    vsy_HashTableCount(table, &before);
    vsy_HashTableInsert(table, key, value);
    vsy_HashTableCount(table, &after);
    return after > before;
}
