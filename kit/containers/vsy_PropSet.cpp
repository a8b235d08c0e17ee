/*
 * Keeps each named value as one heap block, a Header followed by the value bytes, stored in the
 * set's dictionary under the name. Every typed setter and Copy write through vsy_PropSet_Insert.
 * It works out the byte length from the type and count, drops any old block, then allocates, fills
 * and inserts the new one. Readers look up the block by name and read its header or copy the bytes
 * after it. Blocks are freed by Remove, by Clear (run by Def and Destruct) and when an insert
 * fails.
 */
#include "kit/containers/vsy_PropSet.h"

#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// Kit data type codes of the values the setters store.
enum { kInteger = 1, kDouble = 4, kText = 5, kPointer = 8 };

// A value block: this header, then `length` value bytes.
struct Header
{
    int type;
    int count;
    int length;
};
// The value bytes begin at block + 1, 12 bytes into the block, and the assertion pins that offset.
static_assert(sizeof(Header) == 12, "a value block starts with three 32-bit ints");

Header* Block(vsy_PropSet* p, const char* name)
{
    // Starts as null, and callers take a null result to mean the name is absent.
    void* block = nullptr;
    vsy_DictionaryLookup(p->entries, name, &block);
    return static_cast<Header*>(block);
}

// Matches the one-pointer callback form, so Clear can hand it to vsy_DictionaryForEach.
void FreeBlock(void* block) { vsy_Free(block); }

} // namespace

vsy_PropSet* vsy_PropSetBegin()
{
    vsy_PropSet* p = static_cast<vsy_PropSet*>(vsy_Malloc(sizeof(vsy_PropSet)));
    vsy_PropSet_Construct(p);
    // If the dictionary could not be made, the set is freed and null is returned, so every set
    // Begin returns has a dictionary.
    if (p && !p->entries) {
        vsy_Free(p);
        return nullptr;
    }
    return p;
}

void vsy_PropSet_Construct(vsy_PropSet* p)
{
    if (!p) {
        vsy_ErrorReport("PropSet", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    p->ierr = SYS_ERROR_NONE;
    p->entries = vsy_DictionaryBegin();
}

void vsy_PropSet_Destruct(vsy_PropSet* p)
{
    // Returns at once when there is no dictionary, as after an earlier Destruct.
    if (!p->entries)
        return;
    // Frees the blocks while the dictionary still leads to them, before the dictionary itself
    // ends.
    vsy_PropSetClear(p);
    vsy_DictionaryEnd(p->entries);
    p->entries = nullptr;
}

void vsy_PropSetEnd(vsy_PropSet* p)
{
    if (!p)
        return;
    vsy_PropSet_Destruct(p);
    vsy_Free(p);
}

void vsy_PropSetDef(vsy_PropSet* p, int nument)
{
    // Blocks of names held would be lost with the names.
    vsy_PropSetClear(p);
    vsy_DictionaryDef(p->entries, nument);
}

void vsy_PropSet_Insert(vsy_PropSet* p, const char* name, int type, int count, const void* bytes)
{
    std::int64_t length = 0;
    switch (type) {
    // Byte length by type: type 1 with count 3 gives 12 bytes, type 4 with count 2 gives 16. A
    // text takes its strlen + 1 whatever the count, so "abc" gives 4. The sum is done in 64 bits
    // so a large count cannot overflow.
    case 1:
    case 2: length = 4 * static_cast<std::int64_t>(count); break;
    case 4:
    case 8:
    case 10: length = 8 * static_cast<std::int64_t>(count); break;
    case kText: length = static_cast<std::int64_t>(std::strlen(static_cast<const char*>(bytes))) + 1; break;
    default:
        p->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_PropSet_Insert", SYS_ERROR_VALUE, "type= %d", type);
        return;
    }
    // The limit keeps the header plus the value bytes within a 32-bit int, so block->length stores
    // the size exactly.
    if (count < 0 || length > INT32_MAX - static_cast<std::int64_t>(sizeof(Header))) {
        p->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_PropSet_Insert", SYS_ERROR_VALUE, "count= %d", count);
        return;
    }
    // The old block is removed before the new one is allocated, so if allocation fails the name
    // ends up absent.
    vsy_PropSetRemove(p, name);
    Header* block = static_cast<Header*>(vsy_Malloc(sizeof(Header) + static_cast<std::size_t>(length)));
    if (!block) {
        p->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vsy_PropSet_Insert", SYS_ERROR_MEMORY, "");
        return;
    }
    block->type = type;
    block->count = count;
    block->length = static_cast<int>(length);
    // A length of 0 (count 0) copies nothing, so bytes is not read.
    if (length)
        std::memcpy(block + 1, bytes, static_cast<std::size_t>(length));
    vsy_DictionaryInsert(p->entries, name, block);
    // Looking the name up again confirms that the dictionary now leads to the new block. If it
    // does not, the block has no owner and is freed here.
    if (Block(p, name) != block) {
        // The dictionary could not take the name (it reported why).
        p->ierr = SYS_ERROR_MEMORY;
        vsy_Free(block);
    }
}

void vsy_PropSetSetValuei(vsy_PropSet* p, const char* name, int value) { vsy_PropSet_Insert(p, name, kInteger, 1, &value); }

void vsy_PropSetSetValueiv(vsy_PropSet* p, const char* name, int n, const int* values)
{
    vsy_PropSet_Insert(p, name, kInteger, n, values);
}

void vsy_PropSetSetValued(vsy_PropSet* p, const char* name, double value) { vsy_PropSet_Insert(p, name, kDouble, 1, &value); }

void vsy_PropSetSetValuec(vsy_PropSet* p, const char* name, const char* text) { vsy_PropSet_Insert(p, name, kText, 1, text); }

void vsy_PropSetSetObject(vsy_PropSet* p, const char* name, void* object)
{
    // Stores the pointer's own 8 bytes, not the object it points to.
    static_assert(sizeof(void*) == 8, "a pointer value is stored as 8 bytes");
    vsy_PropSet_Insert(p, name, kPointer, 1, &object);
}

void vsy_PropSetInq(vsy_PropSet* p, const char* name, int* type, int* count, int* length)
{
    const Header* block = Block(p, name);
    *type = block ? block->type : 0;
    *count = block ? block->count : 0;
    *length = block ? block->length : 0;
}

void vsy_PropSetGetValue(vsy_PropSet* p, const char* name, void* bytes)
{
    // The caller's buffer must hold at least the block's length in bytes; an absent name leaves
    // the buffer untouched.
    if (const Header* block = Block(p, name))
        std::memcpy(bytes, block + 1, static_cast<std::size_t>(block->length));
}

void vsy_PropSetRemove(vsy_PropSet* p, const char* name)
{
    if (Header* block = Block(p, name)) {
        vsy_DictionaryRemove(p->entries, name);
        vsy_Free(block);
    }
}

void vsy_PropSetClear(vsy_PropSet* p)
{
    // Frees each block first, then empties the dictionary of names.
    vsy_DictionaryForEach(p->entries, FreeBlock);
    vsy_DictionaryClear(p->entries);
}

void vsy_PropSetInitIter(vsy_PropSet* p) { vsy_DictionaryInitIter(p->entries); }

void vsy_PropSetNextIter(vsy_PropSet* p, const char** name)
{
    void* block = nullptr;
    // The block the dictionary iterator gives back is not used here; only the name is passed on.
    vsy_DictionaryNextIter(p->entries, name, &block);
}

void vsy_PropSetCopy(vsy_PropSet* p, vsy_PropSet* source)
{
    // Copying a set into itself would insert into the same dictionary it is iterating, so it
    // returns at once.
    if (p == source)
        return;
    vsy_PropSetInitIter(source);
    for (;;) {
        const char* name = nullptr;
        vsy_PropSetNextIter(source, &name);
        if (!name)
            break;
        const Header* block = Block(source, name);
        // Each block is inserted again from its header and bytes. Insert recomputes the length,
        // and for a text it does so from the terminator.
        vsy_PropSet_Insert(p, name, block->type, block->count, block + 1);
    }
}
