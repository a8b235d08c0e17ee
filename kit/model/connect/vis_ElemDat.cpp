/*
 * Keeps value arrays only for the element, face or edge entities that are actually set. Def checks
 * the definition and sizes a hash table keyed by (element index, entity number). Store and Read
 * both pass through Address and then Find the entry. Length gives the entry size from the data
 * type's value count, multiplied for child type 1 by the node count that the attached
 * grid-function table reports. Entries and their part arrays are cut from a chain of growing
 * blocks, and FreeEntries clears the table and releases that chain together, so Clear, Def and
 * Destruct each discard everything at once.
 */
#include "kit/model/connect/vis_ElemDat.h"

#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/model/connect/vis_GridFun.h"

namespace {

// The entry table starts with room for this many entities at most and grows from there:
// only entities with values take entries, usually few of a large model.
constexpr int kInitialKeys = 4096;

// One stored entity. Each part pointer stays null until a store in a mode that writes that part,
// so an entity stored only in real mode never holds an imaginary array.
struct Entry
{
    void* part[2]; // real, imaginary: `length` floats or doubles, null until needed
    int length;
};

// Sets ierr before reporting, so callers can read the code after a refused call.
void Report(vis_ElemDat* e, const char* name, int code, const char* detail)
{
    e->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Any other value makes Def refuse with SYS_ERROR_ENUM.
bool ValidDataType(int datatype)
{
    return (datatype >= 0 && datatype <= 3) || datatype == VIS_ELEMENTRESULT || datatype == VIS_SIXDOF ||
           (datatype >= 11 && datatype < VIS_DATATYPE_MAX);
}

// The blocks that entries and part arrays are cut from: a chain, the newest first, each
// block's header followed by its room. A block holds at least 64 KiB and grows with the
// data (to 4 MiB), so that a model's million entries take a few hundred allocations, not
// millions of small ones each with its allocator's overhead.
struct Block
{
    Block* next;
    std::int64_t used;
    std::int64_t room;
};

// The header size is rounded up to a multiple of 16 so the room after it starts 16-aligned; a
// 24-byte header, for example, takes 32.
constexpr std::int64_t kBlockHeader = (sizeof(Block) + 15) / 16 * 16;
constexpr std::int64_t kFirstBlock = 64 * 1024;
constexpr std::int64_t kLargestBlock = 4 * 1024 * 1024;

// Zeroed room for `bytes` (rounded up to 8) from the blocks; null when memory is short.
void* Cut(vis_ElemDat* e, std::int64_t bytes)
{
    // Keeps every cut 8-aligned: 13 bytes become 16, and a size of 0 or less becomes 8.
    bytes = (bytes > 0 ? bytes + 7 : 8) / 8 * 8;
    auto* block = static_cast<Block*>(e->blocks);
    // Only the newest block is tried, so room left over in older blocks is never reused.
    if (!block || block->room - block->used < bytes) {
        // Block sizes double from 64 KiB (128 KiB, 256 KiB and so on) up to 4 MiB, and later
        // blocks stay at 4 MiB.
        std::int64_t room = block ? (block->room < kLargestBlock ? 2 * block->room : kLargestBlock) : kFirstBlock;
        // A larger request gets a block of exactly its size, so a 5 MiB request gets a 5 MiB
        // block.
        if (room < bytes)
            room = bytes;
        auto* fresh = static_cast<Block*>(vsy_Malloc(kBlockHeader + room));
        if (!fresh)
            return nullptr;
        fresh->next = block;
        fresh->used = 0;
        fresh->room = room;
        e->blocks = fresh;
        block = fresh;
    }
    unsigned char* at = reinterpret_cast<unsigned char*>(block) + kBlockHeader + block->used;
    block->used += bytes;
    vsy_ByteZero(at, bytes);
    return at;
}

void FreeEntries(vis_ElemDat* e)
{
    // The table is emptied before the blocks its entries live in are freed, so no key is left
    // pointing into freed memory.
    if (e->table)
        vsy_VHashTableClear(e->table);
    for (auto* block = static_cast<Block*>(e->blocks); block;) {
        Block* next = block->next;
        vsy_Free(block);
        block = next;
    }
    e->blocks = nullptr;
    e->nvalues = 0;
    e->nentries = 0;
}

bool ElementParent(const vis_ElemDat* e) { return e->parenttype == 4; }

// Checks that the entity can be addressed; reports under name when it cannot.
bool Address(vis_ElemDat* e, const char* name, int index, int no)
{
    if (e->parenttype == 0) {
        Report(e, name, SYS_ERROR_OPERATION, "No entities defined");
        return false;
    }
    // Only the lower bound is checked here; higher indices are accepted, and Store raises nument
    // to them.
    if (index < 1) {
        e->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", index);
        return false;
    }
    if (!e->gridfun) {
        Report(e, name, SYS_ERROR_NULLOBJECT, "GridFun object");
        return false;
    }
    // A face or edge number must lie within the element's count, so an element whose count is
    // reported as 0 refuses every number.
    if (!ElementParent(e) && (no < 1 || no > vis_GridFun_ElemNum(e->gridfun, e->parenttype, index))) {
        e->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "no= %d", no);
        return false;
    }
    return true;
}

// Entry length by the definition and the mesh; 0 when it does not fit an int.
int Length(vis_ElemDat* e, int index, int no)
{
    // Widened to 64 bits so that nvals times the node count cannot overflow before the range
    // check.
    std::int64_t n = e->nvals;
    if (e->childtype == 1) {
        const int nodes = ElementParent(e) ? vis_GridFun_ElemNodeCount(e->gridfun, index)
                                           : vis_GridFun_EntNodeCount(e->gridfun, e->parenttype, index, no);
        n *= nodes;
    }
    // The INT_MAX/2 cap keeps the interleaved mode-5 index, which reaches 2·length−1, within int.
    // For example, nvals 3 on an 8-node element gives a length of 24.
    return n <= INT_MAX / 2 ? static_cast<int>(n) : 0;
}

Entry* Find(vis_ElemDat* e, int index, int no)
{
    // Element parents always use entity number 1 in the key, so every no finds the same entry for
    // them.
    const int key[2] = {index, ElementParent(e) ? 1 : no};
    void* value = nullptr;
    vsy_VHashTableLookup(e->table, key, &value);
    return static_cast<Entry*>(value);
}

bool Supported(int mode) { return mode == 1 || mode == 3 || mode == 5; }

// The parts a mode writes: bit 0 the real part, bit 1 the imaginary part.
int Parts(int mode) { return mode == 1 ? 1 : mode == 3 ? 2 : mode == 5 ? 3 : 0; }

template <typename T> void Store(vis_ElemDat* e, const char* name, int index, int no, const T* values)
{
    if (!Address(e, name, index, no))
        return;
    if (!Supported(e->complexmode)) {
        e->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "complexmode= %d", e->complexmode);
        return;
    }
    Entry* entry = Find(e, index, no);
    // An existing entry keeps the length it was made with, even if the grid-function table now
    // reports a different node count.
    const int length = entry ? entry->length : Length(e, index, no);
    const std::size_t width = e->precision == 2 ? sizeof(float) : sizeof(double);
    const int parts = Parts(e->complexmode);
    // Every allocation first, so that a failure leaves the object as it was.
    void* fresh[2] = {nullptr, nullptr};
    bool ok = true;
    for (int p = 0; p < 2 && ok; ++p) {
        // Only parts that this mode writes and the entry lacks are cut. An entry first set in mode
        // 1 gets its imaginary array on a later store in mode 3 or 5.
        if ((parts >> p & 1) && !(entry && entry->part[p])) {
            // A length of 0 still cuts room for one value.
            fresh[p] = Cut(e, static_cast<std::int64_t>(length > 0 ? length : 1) * static_cast<std::int64_t>(width));
            ok = fresh[p] != nullptr;
        }
    }
    Entry* made = nullptr;
    if (ok && !entry) {
        made = static_cast<Entry*>(Cut(e, sizeof(Entry)));
        if (made) {
            made->part[0] = made->part[1] = nullptr;
            made->length = length;
            const int key[2] = {index, ElementParent(e) ? 1 : no};
            // A table that could not grow still holds the key; one without slots does not.
            vsy_VHashTableInsert(e->table, key, made);
            vsy_ObjectError(e->table);
            // Looking the key up again detects an insert that did not keep the entry.
            if (Find(e, index, no) != made)
                made = nullptr; // its room stays in the blocks until they are freed
        }
        ok = made != nullptr;
    }
    if (!ok) {
        // Whatever was cut stays in the blocks, unused, until they are freed.
        Report(e, name, SYS_ERROR_MEMORY, "Malloc data pointer");
        return;
    }
    if (made) {
        entry = made;
        // nvalues counts values per part, so a mode-5 entry of length 24 adds 24, not 48.
        e->nvalues += length;
        e->nentries += 1;
    }
    for (int p = 0; p < 2; ++p)
        if (fresh[p])
            entry->part[p] = fresh[p]; // zeroed when cut
    if (index > e->nument)
        e->nument = index;

    // In mode 5 the input is interleaved: real parts sit at values[0], [2], [4] and so on,
    // imaginary parts at [1], [3], [5]. Modes 1 and 3 read a plain run of length values.
    const int stride = parts == 3 ? 2 : 1;
    for (int p = 0; p < 2; ++p) {
        if (!(parts >> p & 1))
            continue;
        const int first = parts == 3 ? p : 0;
        if (e->precision == 2) {
            auto* out = static_cast<float*>(entry->part[p]);
            for (int i = 0; i < length; ++i) {
                // A double stored in single precision goes through vsy_DoubleToFloat one value at
                // a time; float input is assigned directly.
                if constexpr (sizeof(T) == sizeof(double))
                    vsy_DoubleToFloat(&values[first + stride * i], &out[i], 1);
                else
                    out[i] = values[first + stride * i];
            }
        } else {
            auto* out = static_cast<double*>(entry->part[p]);
            for (int i = 0; i < length; ++i)
                out[i] = values[first + stride * i];
        }
    }
}

template <typename T> void Read(vis_ElemDat* e, const char* name, int index, int no, T* values)
{
    if (!Address(e, name, index, no))
        return;
    Entry* entry = Find(e, index, no);
    const int length = entry ? entry->length : Length(e, index, no);
    const int parts = Parts(e->complexmode);
    // An unsupported mode fills the whole entry length with zeros as one plain run.
    if (parts == 0) {
        for (int i = 0; i < length; ++i)
            values[i] = 0;
        return;
    }
    const int stride = parts == 3 ? 2 : 1;
    for (int p = 0; p < 2; ++p) {
        if (!(parts >> p & 1))
            continue;
        const int first = parts == 3 ? p : 0;
        // A missing entry, or a part never stored, reads as zeros for that part only; the other
        // part is still read.
        const void* src = entry ? entry->part[p] : nullptr;
        for (int i = 0; i < length; ++i) {
            T& out = values[first + stride * i];
            if (!src) {
                out = 0;
            } else if (e->precision == 2) {
                out = static_cast<const float*>(src)[i];
            } else {
                const double* v = static_cast<const double*>(src) + i;
                if constexpr (sizeof(T) == sizeof(float))
                    vsy_DoubleToFloat(v, &out, 1);
                else
                    out = *v;
            }
        }
    }
}

} // namespace

vis_ElemDat* vis_ElemDatBegin()
{
    auto* e = static_cast<vis_ElemDat*>(vsy_Malloc(sizeof(vis_ElemDat)));
    vis_ElemDat_Construct(e);
    // If Construct could not create the table, the object is freed and null is returned. A null
    // allocation passes straight through as null.
    if (e && !e->table) {
        vsy_Free(e);
        return nullptr;
    }
    return e;
}

void vis_ElemDat_Construct(vis_ElemDat* elemdat)
{
    if (!elemdat) {
        vsy_ErrorReport("vis_ElemDatBegin", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vis_ElemDat* e = elemdat;
    e->ierr = 0;
    // The defaults are single precision, the real-part mode, no definition (parent type 0) and one
    // value per point.
    e->precision = 2;
    e->nument = 0;
    e->parenttype = 0;
    e->childtype = 0;
    e->datatype = 0;
    e->complexmode = 1;
    e->imagflag = 0;
    e->gridfun = nullptr;
    e->nvalues = 0;
    e->nentries = 0;
    e->param = 30.0f;
    e->nvals = 1;
    e->blocks = nullptr;
    e->table = vsy_VHashTableBegin();
    if (!e->table)
        vsy_ErrorReport("vis_ElemDatBegin", SYS_ERROR_MEMORY, "Creation Failure");
}

void vis_ElemDat_Destruct(vis_ElemDat* elemdat)
{
    FreeEntries(elemdat);
    vsy_VHashTableEnd(elemdat->table);
    elemdat->table = nullptr;
}

void vis_ElemDatEnd(vis_ElemDat* elemdat)
{
    if (!elemdat)
        return;
    vis_ElemDat_Destruct(elemdat);
    vsy_Free(elemdat);
}

void vis_ElemDatDef(vis_ElemDat* elemdat, int nument, int parenttype, int childtype, int datatype)
{
    static const char* const kName = "vis_ElemDatDef";
    vis_ElemDat* e = elemdat;
    if (nument <= 0) {
        e->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "nument= %d", nument);
        return;
    }
    // All checks run before anything is discarded, so a refused Def keeps the old definition and
    // its entries.
    if (parenttype < 2 || parenttype > 4 || childtype < 0 || childtype > 1) {
        e->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "parenttype= %d, childtype= %d", parenttype, childtype);
        return;
    }
    if (!ValidDataType(datatype)) {
        e->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "datatype= %d", datatype);
        return;
    }
    FreeEntries(e);
    // The key is two ints, and the table is sized for nument keys but never more than 4096, so a
    // definition of 100 entities sizes it for 100.
    vsy_VHashTableDef(e->table, 2, nument < kInitialKeys ? nument : kInitialKeys);
    if (vsy_ObjectError(e->table)) {
        // Parent type 0 makes Address refuse every set and read until a later Def succeeds.
        e->parenttype = 0;
        Report(e, kName, SYS_ERROR_MEMORY, "Malloc table");
        return;
    }
    e->nument = nument;
    e->parenttype = parenttype;
    e->childtype = childtype;
    e->datatype = datatype;
    vis_DataTypeNumVals(datatype, &e->nvals);
}

void vis_ElemDatPre(vis_ElemDat* elemdat, int ipre)
{
    if (ipre != 2 && ipre != 4) {
        elemdat->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_ElemDatPre", SYS_ERROR_VALUE, "ipre= %d", ipre);
        return;
    }
    // Re-setting the current precision is always accepted; a change is accepted only while no
    // entries exist.
    if (ipre != elemdat->precision && elemdat->nentries > 0) {
        elemdat->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vis_ElemDatPre", SYS_ERROR_OPERATION, "Precision redefined, ipre= %d", ipre);
        return;
    }
    elemdat->precision = ipre;
}

void vis_ElemDatSetComplexMode(vis_ElemDat* elemdat, int complexmode)
{
    // The value is stored unchecked, and Store later refuses any mode other than 1, 3 or 5.
    elemdat->complexmode = complexmode;
    // imagflag is only ever raised, so returning to mode 1 leaves it at 1.
    if (complexmode == 3 || complexmode == 5)
        elemdat->imagflag = 1;
}

void vis_ElemDatSetObject(vis_ElemDat* elemdat, int objecttype, void* object)
{
    if (objecttype != 2070) {
        elemdat->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ElemDatSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    // The table is attached, not owned, and may be null; while it is null, Address refuses every
    // set and read.
    elemdat->gridfun = static_cast<vis_GridFun*>(object);
}

void vis_ElemDatGetObject(vis_ElemDat* elemdat, int objecttype, void** object)
{
    if (objecttype != 2070) {
        elemdat->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ElemDatGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    *object = elemdat->gridfun;
}

void vis_ElemDatSetData(vis_ElemDat* elemdat, int index, int no, const float* values)
{
    Store(elemdat, "vis_ElemDatSetData", index, no, values);
}

void vis_ElemDatSetDatadv(vis_ElemDat* elemdat, int index, int no, const double* values)
{
    Store(elemdat, "vis_ElemDatSetDatadv", index, no, values);
}

void vis_ElemDatData(vis_ElemDat* elemdat, int index, int no, float* values)
{
    Read(elemdat, "vis_ElemDatData", index, no, values);
}

void vis_ElemDatDatadv(vis_ElemDat* elemdat, int index, int no, double* values)
{
    Read(elemdat, "vis_ElemDatDatadv", index, no, values);
}

// Needs no grid-function table and reports nothing. An undefined object or an index below 1 gives
// 0 without a lookup.
void vis_ElemDatHasData(vis_ElemDat* elemdat, int index, int no, int* flag)
{
    *flag = elemdat->parenttype != 0 && index >= 1 && Find(elemdat, index, no) ? 1 : 0;
}

void vis_ElemDatClear(vis_ElemDat* elemdat)
{
    FreeEntries(elemdat);
}

int vis_ElemDat_Length(vis_ElemDat* elemdat, int index, int no)
{
    vis_ElemDat* e = elemdat;
    // Unlike Address, this reports nothing and leaves ierr untouched.
    if (e->parenttype == 0 || index < 1)
        return 0;
    if (Entry* entry = Find(e, index, no))
        return entry->length;
    if (!e->gridfun) {
        // Without a grid-function table, the length is known only for element parents with child
        // type 0, where it is nvals.
        if (e->childtype == 1 || !ElementParent(e))
            return 0;
        return e->nvals;
    }
    if (!ElementParent(e) && (no < 1 || no > vis_GridFun_ElemNum(e->gridfun, e->parenttype, index)))
        return 0;
    return Length(e, index, no);
}
