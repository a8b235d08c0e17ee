/*
 * Stores values per pair (index, no), both 1 or more, for indices that may be sparse. A vsy hash
 * table maps the index to the first node of a singly linked chain, and each node carries one no
 * and one value. Nodes come from blocks of kBlockNodes kept in blocks, are handed out by TakeNode
 * through freelist, and are freed together only by vis_CHash_Destruct. vis_CHashSet overwrites the
 * first node of its no, vis_CHashAdd places another, and the readers walk the index's chain.
 */
#include "kit/model/connect/vis_CHash.h"

#include <climits>

#include "kit/system/vsy_Error.h"

namespace {

const int kBlockNodes = 1024;

bool BadIndex(vis_CHash* chash, const char* name, int index, int no)
{
    if (index >= 1 && no >= 1)
        return false;
    chash->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "index= %d, no= %d", index, no);
    return true;
}

// The first node of the index's chain, as entered by vsy_HashTableInsert in Target.
vis_CHashNode* Chain(vis_CHash* chash, int index)
{
    void* first = nullptr;
    vsy_HashTableLookup(chash->table, index, &first);
    return static_cast<vis_CHashNode*>(first);
}

// A cleared node from the free list; a new block of nodes when the list is empty.
vis_CHashNode* TakeNode(vis_CHash* chash, const char* name)
{
    if (!chash->freelist) {
        // nblocks + 1 must not overflow the int count.
        if (chash->nblocks == INT_MAX) {
            chash->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        // The grown pointer array is kept even if the block then fails; nblocks rises only once
        // the block exists, so Destruct frees just the blocks made.
        vis_CHashNode** blocks = static_cast<vis_CHashNode**>(
            vsy_ReallocArray(chash->blocks, static_cast<std::int64_t>(chash->nblocks) + 1, sizeof(vis_CHashNode*)));
        if (blocks)
            chash->blocks = blocks;
        vis_CHashNode* block = blocks ? static_cast<vis_CHashNode*>(vsy_MallocArray(kBlockNodes, sizeof(vis_CHashNode))) : nullptr;
        if (!block) {
            chash->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        // The block's nodes are chained in order and become the whole free list, which was empty.
        for (int i = 0; i < kBlockNodes; ++i)
            block[i].next = i + 1 < kBlockNodes ? &block[i + 1] : nullptr;
        chash->blocks[chash->nblocks++] = block;
        chash->freelist = block;
    }
    vis_CHashNode* node = chash->freelist;
    chash->freelist = node->next;
    // Cleared so the node carries no old link; no 0 marks it as holding no value yet.
    node->next = nullptr;
    node->no = 0;
    node->value = 0;
    return node;
}

// The node of the element's chain that receives a value: with `match`, the first node of
// entity `no`; otherwise (or when there is none) the first free node, appended when needed.
vis_CHashNode* Target(vis_CHash* chash, const char* name, int index, int no, bool match)
{
    vis_CHashNode* first = Chain(chash, index);
    vis_CHashNode* last = nullptr;
    vis_CHashNode* free = nullptr;
    // One pass finds the match, the first node with no 0, and the tail. Without a match, a node
    // with no 0 is reused before a new one is appended. Set overwrites the first value of its no,
    // while Add always places a new one.
    for (vis_CHashNode* node = first; node; node = node->next) {
        if (match && node->no == no)
            return node;
        if (!free && node->no == 0)
            free = node;
        last = node;
    }
    if (free)
        return free;
    vis_CHashNode* node = TakeNode(chash, name);
    if (!node)
        return nullptr;
    // An existing chain gets the new node at its tail, so chains keep insertion order.
    if (last) {
        last->next = node;
        return node;
    }
    // A table that cannot grow still enters the key; one that could not be made at all
    // does not.
    vsy_HashTableInsert(chash->table, index, node);
    vsy_ObjectError(chash->table);
    // A lookup, not the insert call, decides whether the key was entered.
    if (Chain(chash, index) != node) {
        // Not entered: the node goes back to the free list.
        node->next = chash->freelist;
        chash->freelist = node;
        chash->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
        return nullptr;
    }
    return node;
}

void Store(vis_CHash* chash, const char* name, int index, int no, int value, bool match)
{
    if (BadIndex(chash, name, index, no))
        return;
    vis_CHashNode* node = Target(chash, name, index, no, match);
    if (!node)
        return;
    node->no = no;
    node->value = value;
}

} // namespace

vis_CHash* vis_CHashBegin()
{
    vis_CHash* chash = static_cast<vis_CHash*>(vsy_Malloc(sizeof(vis_CHash)));
    vis_CHash_Construct(chash);
    // A store whose hash table could not be made is released and null is returned; Construct has
    // already reported it.
    if (chash && !chash->table) {
        vsy_Free(chash);
        return nullptr;
    }
    return chash;
}

void vis_CHash_Construct(vis_CHash* chash)
{
    if (!chash) {
        vsy_ErrorReport("CHash", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    chash->ierr = 0;
    chash->blocks = nullptr;
    chash->freelist = nullptr;
    chash->nblocks = 0;
    chash->table = vsy_HashTableBegin();
    if (!chash->table) {
        chash->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("CHash", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vis_CHash_Destruct(vis_CHash* chash)
{
    // Freeing the blocks frees every node; the hash table only holds pointers to them.
    for (int b = 0; b < chash->nblocks; ++b)
        vsy_Free(chash->blocks[b]);
    vsy_Free(chash->blocks);
    vsy_HashTableEnd(chash->table);
    chash->blocks = nullptr;
    chash->freelist = nullptr;
    chash->nblocks = 0;
    chash->table = nullptr;
}

void vis_CHashEnd(vis_CHash* chash)
{
    if (!chash)
        return;
    vis_CHash_Destruct(chash);
    vsy_Free(chash);
}

void vis_CHashAdd(vis_CHash* chash, int index, int no, int value)
{
    Store(chash, "vis_CHashAdd", index, no, value, false);
}

void vis_CHashSet(vis_CHash* chash, int index, int no, int value)
{
    Store(chash, "vis_CHashSet", index, no, value, true);
}

void vis_CHashGet(vis_CHash* chash, int index, int no, int* value)
{
    // When index or no is below 1, the error is reported and *value is left as it was. Otherwise
    // the result is the value of the first node with that no, or 0 when there is none.
    if (BadIndex(chash, "vis_CHashGet", index, no))
        return;
    *value = 0;
    for (vis_CHashNode* node = Chain(chash, index); node; node = node->next) {
        if (node->no == no) {
            *value = node->value;
            return;
        }
    }
}

void vis_CHashNum(vis_CHash* chash, int index, int no, int* num)
{
    if (BadIndex(chash, "vis_CHashNum", index, no))
        return;
    vis_CHashNode* node = Chain(chash, index);
    // An index without a chain gives 1, matching the single 0 that vis_CHashAll returns. With a
    // chain, the result is the number of nodes with that no, which is 0 when only other numbers
    // are held.
    if (!node) {
        *num = 1;
        return;
    }
    int n = 0;
    for (; node; node = node->next)
        n += node->no == no;
    *num = n;
}

void vis_CHashAll(vis_CHash* chash, int index, int no, int* num, int* values)
{
    // values needs room for vis_CHashNum entries, written in chain (insertion) order.
    if (BadIndex(chash, "vis_CHashAll", index, no))
        return;
    vis_CHashNode* node = Chain(chash, index);
    if (!node) {
        *num = 1;
        values[0] = 0;
        return;
    }
    int n = 0;
    for (; node; node = node->next)
        if (node->no == no)
            values[n++] = node->value;
    *num = n;
}
