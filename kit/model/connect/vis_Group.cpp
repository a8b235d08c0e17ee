/*
 * Keeps a set of flags over entities 1..nument: either one flag per entity or, when a child type
 * is defined, one bit per sub-entity number no of each parent entity. The layout follows the types
 * given to Define. Width 1 packs one bit per entity into bytes. Widths 8 and 16 give each entity a
 * byte or short whose bit no-1 is sub-entity no. Width 32 switches to chunk lists, where heads[i]
 * starts a chain of (bits, next) int pairs covering 32 numbers each. A group moves to chunk lists
 * the first time a number beyond its width is set, and stays there until redefined. Setters grow
 * storage and nument on demand, getters answer 0 past nument, and failures store a code in ierr
 * and are reported under the public function's name.
 */
#include "kit/model/connect/vis_Group.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/model/connect/vis_IdTran.h"

namespace {

// Longest name handed out by vis_GroupGetName or read from an IdTran; the buffers hold
// kNameLength+1 chars.
constexpr int kNameLength = 80;
// Sub-entity numbers per chunk, one per bit of a chunk's first int; a width equal to this marks a
// group in chunk lists.
constexpr int kChunkWidth = 32;

int PopCount(unsigned w) { return __builtin_popcount(w); }
// Highest set bit as a 1-based number, e.g. 0b1010 gives 4; zero is tested first because
// __builtin_clz is undefined for 0.
int BitLength(unsigned w) { return w ? 32 - __builtin_clz(w) : 0; }

bool InChunks(const vis_Group* g) { return g->width == kChunkWidth; }

void Report(vis_Group* g, const char* name, int code, const char* detail)
{
    // The code is stored before reporting, so callers can test ierr afterwards.
    g->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void ReportIndex(vis_Group* g, const char* name, const char* what, int value)
{
    g->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "%s= %d", what, value);
}

// Bytes of the flag array (of the head array in chunk lists) for slots 0..capacity.
std::int64_t StorageBytes(int width, int capacity)
{
    const std::int64_t c = capacity;
    // Slot 0 is counted in every layout so index i is used directly; e.g. capacity 20 needs 20/8+1
    // = 3 bytes (bits 0..23) at width 1 and 42 bytes at width 16.
    switch (width) {
    case 1:
        return c / 8 + 1;
    case 8:
        return c + 1;
    case 16:
        return 2 * (c + 1);
    default:
        return 4 * (c + 1);
    }
}

unsigned char* StorageBase(vis_Group* g)
{
    // This is the array whose bytes StorageBytes counts, cleared by Resize and Fill with memset;
    // in chunk lists it is the heads array, not the chunks.
    switch (g->width) {
    case 1:
    case 8:
        return g->bits;
    case 16:
        return reinterpret_cast<unsigned char*>(g->words);
    default:
        return reinterpret_cast<unsigned char*>(g->heads);
    }
}

void ReleaseStorage(vis_Group* g)
{
    // Frees all four arrays and zeroes the counts but keeps width, types, maxno and name; Define
    // sets the layout again afterwards.
    vsy_Free(g->bits);
    vsy_Free(g->words);
    vsy_Free(g->heads);
    vsy_Free(g->chunks);
    g->bits = nullptr;
    g->words = nullptr;
    g->heads = nullptr;
    g->chunks = nullptr;
    g->nchunk = 0;
    g->chunkcap = 0;
    g->length = 0;
    g->capacity = 0;
    g->nument = 0;
}

// Chunk c occupies chunks[2c], its 32 flag bits, and chunks[2c+1], the next chunk's number with 0
// ending the chain.
unsigned ChunkBits(const vis_Group* g, int c) { return static_cast<unsigned>(g->chunks[2 * c]); }
int ChunkNext(const vis_Group* g, int c) { return g->chunks[2 * c + 1]; }

// The flag word of entity i (1..nument).
unsigned Word(const vis_Group* g, int i)
{
    switch (g->width) {
    case 1:
        // Width 1 answers only 0 or 1; e.g. entity 10 is bit 2 of byte 1.
        return (g->bits[i >> 3] >> (i & 7)) & 1u;
    case 8:
        return g->bits[i];
    case 16:
        return g->words[i];
    default:
        // In chunk lists this gives the bits of the first non-zero chunk, which is enough for
        // tests that ask whether any flag is set; it is not the word of numbers 1..32 when that
        // chunk is clear.
        for (int c = g->heads[i]; c; c = ChunkNext(g, c))
            if (ChunkBits(g, c))
                return ChunkBits(g, c);
        return 0;
    }
}

// The storage holds slots 0..n afterwards: grown by the growth rule of index arrays when n
// exceeds the capacity, else cut to exactly n. New bytes are zeroed.
bool Resize(vis_Group* g, int n)
{
    int cap = g->capacity;
    int error = 0;
    switch (g->width) {
    case 1:
        vsy_GrowBits(n, &cap, &g->bits, &error);
        break;
    case 8: {
        char* a = reinterpret_cast<char*>(g->bits);
        vsy_GrowChars(n, &cap, &a, &error);
        g->bits = reinterpret_cast<unsigned char*>(a);
        break;
    }
    case 16: {
        short* a = reinterpret_cast<short*>(g->words);
        vsy_GrowShorts(n, &cap, &a, &error);
        g->words = reinterpret_cast<unsigned short*>(a);
        break;
    }
    default:
        // Chunk lists grow only the heads array here, and new zeroed heads have no chain; the
        // chunks array grows separately in NewChunk.
        vsy_GrowInts(n, &cap, &g->heads, &error);
        break;
    }
    if (error)
        return false;
    const std::int64_t bytes = StorageBytes(g->width, cap);
    // Only bytes past the old length are zeroed, so a cut clears nothing and just keeps the
    // shorter length. For example, width 8 growing from capacity 10 zeroes from byte 11 onward.
    if (bytes > g->length)
        std::memset(StorageBase(g) + g->length, 0, static_cast<std::size_t>(bytes - g->length));
    g->length = static_cast<int>(bytes);
    g->capacity = cap;
    return true;
}

// A new empty chunk, 0 without memory.
int NewChunk(vis_Group* g)
{
    if (g->nchunk + 1 > g->chunkcap) {
        // The int array holds pairs for chunks 0..chunkcap; growing to need makes room for the
        // pair of chunk nchunk+1.
        const std::int64_t need = 2 * (static_cast<std::int64_t>(g->nchunk) + 1) + 1;
        if (need > INT_MAX)
            return 0;
        const std::int64_t oldInts = g->chunks ? 2 * (static_cast<std::int64_t>(g->chunkcap) + 1) : 0;
        int intcap = g->chunks ? 2 * g->chunkcap + 1 : 0;
        int error = 0;
        vsy_GrowInts(static_cast<int>(need), &intcap, &g->chunks, &error);
        if (error)
            return 0;
        // The chunk capacity is taken back from the grown int capacity, rounded down so the last
        // counted pair lies inside the array; e.g. intcap 21 gives chunkcap 9, whose pair sits at
        // 18 and 19.
        const int chunkcap = intcap / 2 - 1;
        const std::int64_t newInts = 2 * (static_cast<std::int64_t>(chunkcap) + 1);
        if (newInts > oldInts)
            std::memset(g->chunks + oldInts, 0, static_cast<std::size_t>(newInts - oldInts) * sizeof(int));
        g->chunkcap = chunkcap;
    }
    // Numbering starts at 1 because a head or next of 0 marks no chunk.
    const int c = ++g->nchunk;
    g->chunks[2 * c] = 0;
    g->chunks[2 * c + 1] = 0;
    return c;
}

// Moves the group to chunk lists: every entity 1..nument gets chunk i holding its word.
bool ConvertToChunks(vis_Group* g)
{
    // Pairs are made for 0..capacity so chunk i can be entity i's first chunk, which makes
    // chunkcap equal the capacity; an entity with a clear word still gets a chunk holding 0.
    const std::int64_t slots = static_cast<std::int64_t>(g->capacity) + 1;
    int* heads = static_cast<int*>(vsy_MallocArray(slots, sizeof(int)));
    int* chunks = static_cast<int*>(vsy_MallocArray(2 * slots, sizeof(int)));
    if (!heads || !chunks) {
        vsy_Free(heads);
        vsy_Free(chunks);
        return false;
    }
    std::memset(heads, 0, static_cast<std::size_t>(slots) * sizeof(int));
    std::memset(chunks, 0, static_cast<std::size_t>(2 * slots) * sizeof(int));
    for (int i = 1; i <= g->nument; ++i) {
        heads[i] = i;
        // Word still reads the old layout here, because width changes only after every entity is
        // copied.
        chunks[2 * i] = static_cast<int>(Word(g, i));
    }
    vsy_Free(g->bits);
    vsy_Free(g->words);
    g->bits = nullptr;
    g->words = nullptr;
    g->heads = heads;
    g->chunks = chunks;
    g->nchunk = g->nument;
    g->chunkcap = g->capacity;
    g->width = kChunkWidth;
    // From here length counts the bytes of the heads array.
    g->length = static_cast<int>(StorageBytes(kChunkWidth, g->capacity));
    return true;
}

// Stores the flag word of entity i (within the capacity).
bool StoreWord(vis_Group* g, int i, int value)
{
    switch (g->width) {
    case 1:
        // Width 1 keeps only whether value is non-zero.
        if (value)
            g->bits[i >> 3] = static_cast<unsigned char>(g->bits[i >> 3] | (1u << (i & 7)));
        else
            g->bits[i >> 3] = static_cast<unsigned char>(g->bits[i >> 3] & ~(1u << (i & 7)));
        return true;
    case 8:
        // Widths 8 and 16 keep only the low 8 or 16 bits, so -1 stores 0xFF or 0xFFFF.
        g->bits[i] = static_cast<unsigned char>(value & 0xFF);
        return true;
    case 16:
        g->words[i] = static_cast<unsigned short>(value & 0xFFFF);
        return true;
    default: {
        // In chunk lists the value goes to the first chunk, i.e. numbers 1..32; a zero value for
        // an entity without a chain creates no chunk.
        int c = g->heads[i];
        if (!c) {
            if (value == 0)
                return true;
            c = NewChunk(g);
            if (!c)
                return false;
            g->heads[i] = c;
        }
        g->chunks[2 * c] = value;
        return true;
    }
    }
}

bool SetIndex(vis_Group* g, int index, int value, const char* name)
{
    if (index < 1) {
        ReportIndex(g, name, "index", index);
        return false;
    }
    // Growth comes first because StoreWord writes without a bound check; e.g. nument 10 and index
    // 15 grows the storage, stores, and raises nument to 15.
    if ((index > g->capacity && !Resize(g, index)) || !StoreWord(g, index, value)) {
        Report(g, name, SYS_ERROR_MEMORY, "Realloc");
        return false;
    }
    if (index > g->nument)
        g->nument = index;
    return true;
}

// The flag of sub-entity no (1 or more) of entity i (1..nument).
int EntFlag(const vis_Group* g, int i, int no)
{
    // Outside chunk lists, number no is bit no-1 of the entity's word and numbers above the width
    // read 0, so width 1 answers only no 1.
    if (!InChunks(g))
        return no <= g->width ? static_cast<int>((Word(g, i) >> (no - 1)) & 1u) : 0;
    int c = g->heads[i];
    // Skips (no-1)/32 links, so no 40 reads bit 7 of the second chunk; a chain that ends first
    // reads 0.
    for (int k = (no - 1) / kChunkWidth; c && k > 0; --k)
        c = ChunkNext(g, c);
    return c ? static_cast<int>((ChunkBits(g, c) >> ((no - 1) % kChunkWidth)) & 1u) : 0;
}

bool SetEntFlag(vis_Group* g, int index, int no, int flag, const char* name)
{
    if (index < 1) {
        ReportIndex(g, name, "index", index);
        return false;
    }
    if (no < 1) {
        ReportIndex(g, name, "no", no);
        return false;
    }
    // maxno records the highest number ever set or cleared; vis_GroupCopy bounds its scan with it.
    if (no > g->maxno)
        g->maxno = no;
    if (!InChunks(g) && no <= g->width) {
        // The word is read only within nument, since an entity past it may lie beyond the
        // capacity.
        unsigned word = index <= g->nument ? Word(g, index) : 0u;
        if (flag)
            word |= 1u << (no - 1);
        else
            word &= ~(1u << (no - 1));
        return SetIndex(g, index, static_cast<int>(word), name);
    }
    // A number beyond the width moves the group to chunk lists for good; once there, a new index
    // only grows the heads array.
    if ((!InChunks(g) && !ConvertToChunks(g)) || (index > g->capacity && !Resize(g, index))) {
        Report(g, name, SYS_ERROR_MEMORY, "Realloc");
        return false;
    }
    if (index > g->nument)
        g->nument = index;
    // Clearing a flag that no chunk holds needs no chunk.
    int c = g->heads[index];
    if (!c) {
        if (!flag)
            return true;
        c = NewChunk(g);
        if (!c) {
            Report(g, name, SYS_ERROR_MEMORY, "Realloc");
            return false;
        }
        g->heads[index] = c;
    }
    // Walks to link (no-1)/32 of the chain, appending clear chunks when setting; e.g. no 70 passes
    // two links and sets bit 5 of the third chunk. A clear whose chain ends early returns, since
    // the missing bit already reads 0.
    for (int k = (no - 1) / kChunkWidth; k > 0; --k) {
        int next = ChunkNext(g, c);
        if (!next) {
            if (!flag)
                return true;
            next = NewChunk(g);
            if (!next) {
                Report(g, name, SYS_ERROR_MEMORY, "Realloc");
                return false;
            }
            g->chunks[2 * c + 1] = next;
        }
        c = next;
    }
    const unsigned bit = 1u << ((no - 1) % kChunkWidth);
    const unsigned bits = flag ? ChunkBits(g, c) | bit : ChunkBits(g, c) & ~bit;
    g->chunks[2 * c] = static_cast<int>(bits);
    return true;
}

bool Define(vis_Group* g, int nument, int parenttype, int childtype)
{
    static const char* const kName = "vis_GroupDef";
    // A negative nument is rejected before anything changes; a bad type pair is caught only after
    // the release below, leaving the group empty with nument 0.
    if (nument < 0) {
        ReportIndex(g, kName, "nument", nument);
        return false;
    }
    ReleaseStorage(g);
    // A child type equal to the parent type means plain entity flags.
    if (childtype == parenttype)
        childtype = 0;
    if (childtype != 0) {
        if (parenttype != 3 && parenttype != 4) {
            g->ierr = SYS_ERROR_ENUM;
            vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "parenttype= %d", parenttype);
            return false;
        }
        // The pairs allowed are parent 4 with child 2 or 3, and parent 3 with child 2.
        if (!(parenttype == 4 && (childtype == 2 || childtype == 3)) && !(parenttype == 3 && childtype == 2)) {
            g->ierr = SYS_ERROR_ENUM;
            vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "childtype= %d", childtype);
            return false;
        }
    }
    g->parenttype = parenttype;
    g->childtype = childtype;
    // Plain flags use 1 bit, parent 4 with child 2 uses 16, and the other two pairs use 8; maxno
    // starts at the width.
    g->width = childtype == 0 ? 1 : (parenttype == 4 && childtype == 2 ? 16 : 8);
    g->maxno = g->width;
    // For example, nument 100 at width 1 allocates 13 bytes, and nument 0 still allocates one byte
    // for slot 0.
    const std::int64_t bytes = StorageBytes(g->width, nument);
    auto* storage = static_cast<unsigned char*>(vsy_MallocArray(bytes, 1));
    if (!storage) {
        Report(g, kName, SYS_ERROR_MEMORY, "Malloc");
        return false;
    }
    std::memset(storage, 0, static_cast<std::size_t>(bytes));
    if (g->width == 16)
        g->words = reinterpret_cast<unsigned short*>(storage);
    else
        g->bits = storage;
    g->nument = nument;
    g->capacity = nument;
    g->length = static_cast<int>(bytes);
    return true;
}

// Clear (all false) or All: every flag of entities 1..nument.
void Fill(vis_Group* g, bool all, const char* name)
{
    // Storage is first cut or grown to exactly nument, so the memset covers only slots 0..nument.
    if (g->capacity != g->nument && !Resize(g, g->nument)) {
        Report(g, name, SYS_ERROR_MEMORY, "Realloc");
        return;
    }
    if (InChunks(g)) {
        // Every chunk already in a chain gets all 32 bits set or cleared; no chunk is added, so an
        // entity without a chain stays clear.
        for (int i = 1; i <= g->capacity; ++i)
            for (int c = g->heads[i]; c; c = ChunkNext(g, c))
                g->chunks[2 * c] = all ? -1 : 0;
        return;
    }
    unsigned char* base = StorageBase(g);
    if (!base)
        return;
    std::memset(base, all ? 0xFF : 0, static_cast<std::size_t>(g->length));
    if (all && g->width == 1) {
        // Only entities 1..nument: bit 0 and the bits past nument in the last byte stay
        // clear, so that entities added later start clear.
        g->bits[0] = static_cast<unsigned char>(g->bits[0] & ~1u);
        const int n = g->nument;
        // For example, nument 10 masks byte 1 with (2<<2)-1 = 7, keeping entities 8..10.
        g->bits[n >> 3] = static_cast<unsigned char>(g->bits[n >> 3] & ((2u << (n & 7)) - 1u));
    }
}

void SetName(vis_Group* g, const char* text)
{
    if (vsy_StringKeepName(&g->name, text) != 0)
        Report(g, "vis_GroupSetName", SYS_ERROR_MEMORY, "Malloc name");
}

} // namespace

// ---------------------------------------------------------------- creation

vis_Group* vis_GroupBegin()
{
    auto* g = static_cast<vis_Group*>(vsy_Malloc(sizeof(vis_Group)));
    // Construct reports a null record from vsy_Malloc, and the null is returned.
    vis_Group_Construct(g);
    return g;
}

void vis_Group_Construct(vis_Group* group)
{
    if (!group) {
        vsy_ErrorReport("Group", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Every field is zeroed, and the group is defined as an empty plain element group (parent 4,
    // no child), so it always has storage to grow from.
    std::memset(group, 0, sizeof(vis_Group));
    group->bits = nullptr;
    group->words = nullptr;
    group->heads = nullptr;
    group->chunks = nullptr;
    group->name = nullptr;
    group->width = 1;
    vis_GroupDef(group, 0, 4, 0);
}

void vis_Group_Destruct(vis_Group* group)
{
    // Frees storage and name but not the record; vis_GroupEnd frees that as well.
    ReleaseStorage(group);
    vsy_Free(group->name);
    group->name = nullptr;
}

void vis_GroupEnd(vis_Group* group)
{
    if (!group)
        return;
    vis_Group_Destruct(group);
    vsy_Free(group);
}

void vis_GroupDef(vis_Group* group, int nument, int parenttype, int childtype)
{
    // Define's result is dropped here; failures are seen only through ierr.
    Define(group, nument, parenttype, childtype);
}

void vis_GroupInq(vis_Group* group, int* nument, int* parenttype, int* childtype)
{
    *nument = group->nument;
    *parenttype = group->parenttype;
    *childtype = group->childtype;
}

void vis_GroupClear(vis_Group* group) { Fill(group, false, "vis_GroupClear"); }
void vis_GroupAll(vis_Group* group) { Fill(group, true, "vis_GroupAll"); }

// ---------------------------------------------------------------- flags

void vis_GroupSetIndex(vis_Group* group, int index, int value)
{
    SetIndex(group, index, value, "vis_GroupSetIndex");
}

void vis_GroupGetIndex(vis_Group* group, int index, int* value)
{
    // A bad index is reported but leaves value and ierr untouched. At width 8 a stored -1 reads
    // 255 here, while vis_GroupIndexFlag gives -1.
    if (index < 1) {
        vsy_ErrorReportf("vis_GroupGetIndex", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    *value = index <= group->nument ? static_cast<int>(Word(group, index)) : 0;
}

void vis_GroupSetEntFlag(vis_Group* group, int index, int no, int flag)
{
    SetEntFlag(group, index, no, flag, "vis_GroupSetEntFlag");
}

void vis_GroupGetEntFlag(vis_Group* group, int index, int no, int* flag)
{
    static const char* const kName = "vis_GroupGetEntFlag";
    if (index < 1) {
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    if (no < 1) {
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "no= %d", no);
        return;
    }
    *flag = index <= group->nument ? EntFlag(group, index, no) : 0;
}

void vis_GroupNumEntFlag(vis_Group* group, int index, int* num, int* maxno)
{
    if (index < 1) {
        vsy_ErrorReportf("vis_GroupNumEntFlag", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    // num counts set flags and maxno is the highest set number, both 0 past nument; e.g. word
    // 0b1010 gives 2 and 4.
    int n = 0, highest = 0;
    if (index <= group->nument) {
        if (InChunks(group)) {
            int k = 0;
            for (int c = group->heads[index]; c; c = ChunkNext(group, c), ++k) {
                const unsigned bits = ChunkBits(group, c);
                if (!bits)
                    continue;
                n += PopCount(bits);
                // Later chunks overwrite highest, so the last non-zero chunk decides; a second
                // chunk holding 0b100 gives 32+3 = 35.
                highest = kChunkWidth * k + BitLength(bits);
            }
        } else {
            const unsigned w = Word(group, index);
            n = PopCount(w);
            highest = BitLength(w);
        }
    }
    *num = n;
    *maxno = highest;
}

void vis_GroupNthEntFlag(vis_Group* group, int index, int no, int* num)
{
    if (index < 1) {
        vsy_ErrorReportf("vis_GroupNthEntFlag", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    // num counts the flags among numbers 1..no; e.g. no 5 with word 0b10110 masks with 31 and
    // gives 3.
    int n = 0;
    if (index <= group->nument && no >= 1) {
        if (InChunks(group)) {
            int first = 1; // sub-entity number of the chunk's first bit
            for (int c = group->heads[index]; c && first <= no; c = ChunkNext(group, c), first += kChunkWidth) {
                const unsigned bits = ChunkBits(group, c);
                const int span = no - first + 1;
                // A span of 32 or more takes the whole chunk, which keeps 1u<<span defined.
                n += PopCount(span >= kChunkWidth ? bits : bits & ((1u << span) - 1u));
                // Stops before first would overflow int.
                if (first > INT_MAX - kChunkWidth)
                    break;
            }
        } else {
            const unsigned w = Word(group, index);
            // A no at or above the width takes the whole word, which also keeps the shift below
            // 32.
            n = PopCount(no >= group->width ? w : w & ((1u << no) - 1u));
        }
    }
    *num = n;
}

void vis_GroupCount(vis_Group* group, int* numflagged, int* numsub)
{
    // numflagged counts entities with any flag; numsub counts sub-entity flags, is 0 for plain
    // groups and is clamped to INT_MAX.
    int flagged = 0;
    std::int64_t sub = 0;
    const int n = group->nument;
    if (group->width == 1) {
        if (n >= 1) {
            const int lastByte = n >> 3;
            for (int b = 0; b <= lastByte; ++b) {
                unsigned byte = group->bits[b];
                // Slot 0 and the bits past nument in the last byte are masked off, so they never
                // count.
                if (b == 0)
                    byte &= ~1u;
                if (b == lastByte)
                    byte &= (2u << (n & 7)) - 1u;
                flagged += PopCount(byte);
            }
        }
        sub = flagged;
    } else {
        for (int i = 1; i <= n; ++i) {
            if (InChunks(group)) {
                bool any = false;
                for (int c = group->heads[i]; c; c = ChunkNext(group, c)) {
                    const unsigned bits = ChunkBits(group, c);
                    sub += PopCount(bits);
                    any = any || bits != 0;
                }
                flagged += any;
            } else {
                const unsigned w = Word(group, i);
                sub += PopCount(w);
                flagged += w != 0;
            }
        }
    }
    *numflagged = flagged;
    *numsub = group->childtype == 0 ? 0 : (sub > INT_MAX ? INT_MAX : static_cast<int>(sub));
}

void vis_GroupInitIter(vis_Group* group) { group->cursor = 0; }

void vis_GroupNextIter(vis_Group* group, int* index, int* value)
{
    // InitIter and NextIter share the group's own cursor, so only one such walk runs at a time;
    // vis_Group_Next with a caller's cursor allows more.
    vis_Group_Next(group, &group->cursor, index, value);
}

void vis_Group_Next(vis_Group* group, int* cursor, int* index, int* value)
{
    const int n = group->nument;
    // Kept in 64 bits so a cursor of INT_MAX, or a step of 8 past it, cannot overflow. A negative
    // cursor restarts at entity 1.
    std::int64_t i = static_cast<std::int64_t>(*cursor) + 1;
    if (i < 1)
        i = 1;
    while (i <= n) {
        const int e = static_cast<int>(i);
        // Eight clear entities of the bit array are passed at once.
        if (group->width == 1 && (e & 7) == 0 && group->bits[e >> 3] == 0) {
            // The skip happens only at multiples of 8, where entity e starts byte e>>3, so
            // entities 1..7 are tested one by one.
            i += 8;
            continue;
        }
        // value is the stored word: 1 at width 1, the raw byte or short at 8 and 16, and the first
        // non-zero chunk in chunk lists.
        const unsigned w = Word(group, e);
        if (w) {
            *cursor = e;
            *index = e;
            *value = static_cast<int>(w);
            return;
        }
        ++i;
    }
    *cursor = n;
    *index = 0;
    *value = 0;
}

// ---------------------------------------------------------------- whole groups

void vis_GroupCopy(vis_Group* group, vis_Group* src)
{
    static const char* const kName = "vis_GroupCopy";
    if (group == src)
        return;
    // Define gives this group the source's types and nument and starts it narrow and clear;
    // numbers past the width convert it through SetEntFlag.
    if (!Define(group, src->nument, src->parenttype, src->childtype))
        return;
    for (int i = 1; i <= src->nument; ++i) {
        if (InChunks(src)) {
            int first = 1;
            // Bits are copied one at a time up to the source's maxno, the highest number ever set
            // there.
            for (int c = src->heads[i]; c && first <= src->maxno; c = ChunkNext(src, c), first += kChunkWidth) {
                const unsigned bits = ChunkBits(src, c);
                for (int b = 0; b < kChunkWidth && first + b <= src->maxno; ++b)
                    if ((bits >> b) & 1u)
                        if (!SetEntFlag(group, i, first + b, 1, kName))
                            return;
                if (first > INT_MAX - kChunkWidth)
                    break;
            }
        } else {
            const unsigned w = Word(src, i);
            // Narrow words are copied whole; a width 1 word is 1.
            if (w && !SetIndex(group, i, static_cast<int>(w), kName))
                return;
        }
    }
    // Attributes are copied after the flags, so a failed flag copy returns before them.
    group->type = src->type;
    group->spec = src->spec;
    group->ident = src->ident;
    if (src->name)
        SetName(group, src->name);
}

void vis_GroupIdTran(vis_Group* group, vis_IdTran* idtran)
{
    static const char* const kName = "vis_GroupIdTran";
    int parent = 0, child = 0;
    vis_IdTranGetEntType(idtran, &parent, &child);
    // The translator's child type must equal the group's, and sub-entity flags need parent type 4.
    if (child != group->childtype) {
        Report(group, kName, SYS_ERROR_OPERATION, "Group child entity mismatch");
        return;
    }
    if (child != 0 && group->parenttype != 4) {
        Report(group, kName, SYS_ERROR_OPERATION, "Group parent entity improper");
        return;
    }
    // Entries with id 0 are skipped, and each other id sets its entity to -1 or sets sub-entity
    // ent. Existing flags are kept, since the group is not cleared first.
    for (int i = 1; i <= idtran->nument; ++i) {
        int id = 0;
        vis_IdTranGetId(idtran, i, &id);
        if (id == 0)
            continue;
        if (child == 0) {
            if (!SetIndex(group, id, -1, "vis_GroupSetIndex"))
                return;
        } else {
            int ent = 0;
            vis_IdTranGetEnt(idtran, i, &ent);
            if (!SetEntFlag(group, id, ent, 1, "vis_GroupSetEntFlag"))
                return;
        }
    }
    // The IdTran name replaces the group's name only when it is non-empty.
    char name[kNameLength + 1];
    vis_IdTranGetName(idtran, name);
    if (name[0])
        SetName(group, name);
    group->ident = idtran->ident;
    group->type = idtran->type;
    group->spec = idtran->spec;
}

// ---------------------------------------------------------------- quick tests

int vis_GroupIndexFlag(vis_Group* group, int index)
{
    // With no group every index tests as flagged; indices out of range answer 0.
    if (!group)
        return 1;
    if (index < 1 || index > group->nument)
        return 0;
    switch (group->width) {
    // Widths 8 and 16 read signed, so a stored -1 (0xFF) comes back as -1.
    case 8:
        return static_cast<signed char>(group->bits[index]);
    case 16:
        return static_cast<short>(group->words[index]);
    default:
        return static_cast<int>(Word(group, index));
    }
}

int vis_GroupEntFlag(vis_Group* group, int index, int no)
{
    // As in vis_GroupIndexFlag, this answers 1 without a group and 0 out of range.
    if (!group)
        return 1;
    if (index < 1 || index > group->nument || no < 1)
        return 0;
    return EntFlag(group, index, no);
}

int vis_GroupBit(vis_Group* group, int index)
{
    if (!group)
        return 1;
    if (index < 1 || index > group->nument)
        return 0;
    return Word(group, index) != 0;
}

int vis_GroupCheck(vis_Group* group, int nument, int parenttype, int childtype, int* err)
{
    if (!group) {
        *err = SYS_ERROR_NULLOBJECT;
        return 1;
    }
    // Zero arguments match anything, so (0, 4, 0) checks only the parent type. It returns 1 with
    // err set on a mismatch or a null group, else 0, and leaves the group's ierr alone.
    if ((nument != 0 && nument != group->nument) || (parenttype != 0 && parenttype != group->parenttype) ||
        (childtype != 0 && childtype != group->childtype)) {
        *err = SYS_ERROR_VALUE;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- attributes

void vis_GroupSetName(vis_Group* group, const char* name) { SetName(group, name); }

void vis_GroupGetName(vis_Group* group, char* name)
{
    // The buffer must hold kNameLength+1 chars; a group without a name gives an empty string.
    vsy_StringCopyN(group->name ? group->name : "", name, kNameLength + 1);
}

// Ident, type and spec are stored as given; vis_GroupCopy copies them and vis_GroupIdTran sets
// them.
void vis_GroupSetIdent(vis_Group* group, int ident) { group->ident = ident; }
void vis_GroupGetIdent(vis_Group* group, int* ident) { *ident = group->ident; }
void vis_GroupSetType(vis_Group* group, int type) { group->type = type; }
void vis_GroupGetType(vis_Group* group, int* type) { *type = group->type; }
void vis_GroupSetSpec(vis_Group* group, int spec) { group->spec = spec; }
void vis_GroupGetSpec(vis_Group* group, int* spec) { *spec = group->spec; }
void vis_GroupSetUserInt(vis_Group* group, int value) { group->userint = value; }
