/*
 * Keeps a library of datasets in memory and serves it through a vdm_DataFun table of slots. The
 * library is either new or loaded from a stream that vdm_MemLibOpen receives. The loader reads the
 * stream's header and its nested blocks into datasets whose values stay in the stream (IN_STREAM)
 * until a write replaces them with an own copy (OWN_COPY). A stack of parent libraries tracks the
 * current sub-library, which dataset operations use, and files appended later are served by a
 * multiplexer after the root's own datasets. Close, a failed open and the destructor share
 * CloseAll, which frees everything the open made.
 */
#include "kit/libraries/vdm_MemLib.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Who holds a dataset's values (its integer parameter 1).
enum { OWN_COPY = 1, IN_STREAM = 2 };

// Recovers the library from the untyped owner the slots receive; vdm_MemLibDataFun registers the
// library itself as that owner.
vdm_MemLib* Lib(void* owner)
{
    return static_cast<vdm_MemLib*>(owner);
}

// Sets the library's flag and reports the failure under the given operation name.
void Fail(vdm_MemLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// opentype is 0 exactly while closed: vdm_MemLibOpen sets it only once the root and stack exist,
// and CloseAll sets it back to 0.
bool NeedOpen(vdm_MemLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Fills the three-element date and time arrays from the system clock.
void Now(int* date, int* time)
{
    int status = 0;
    vsy_DateGet(&status, &date[0], &date[1], &date[2]);
    vsy_TimeGet(&status, &time[0], &time[1], &time[2]);
}

// Stamps the modification date and time; successful changes to datasets and attributes call it,
// while loading a stream keeps the stamps the stream holds.
void Touch(vdm_MemLib* lib)
{
    Now(lib->mdate, lib->mtime);
}

// The library's directory operations, for the interface slots: the library's failures
// become this library's flag, where the error slot finds them.
void TakeLibraryError(vdm_MemLib* lib, vdm_Library* library)
{
    if (const int code = vsy_ObjectError(library))
        lib->ierr = code;
}

// Null for a null library or an index outside 0 to numslots - 1, so callers test one pointer;
// while closed, current is null and every lookup fails.
vdm_Dataset* DatasetAt(vdm_Library* library, int index)
{
    if (!library || index < 0 || index >= library->numslots)
        return nullptr;
    void* object = nullptr;
    vsy_ListGet(library->datasets, index, &object);
    return static_cast<vdm_Dataset*>(object);
}

// Any value other than OWN_COPY means the user pointer is not this library's to free: FreeLibrary
// and vdm_MemLibWriteDataset free it only for OWN_COPY.
int Holder(vdm_Dataset* dataset)
{
    int holder = 0;
    vdm_DatasetGetInt(dataset, 1, &holder);
    return holder;
}

// The sub-library a dataset of data type 0 holds; null for any other dataset.
vdm_Library* SubLibrary(vdm_Dataset* dataset)
{
    if (!dataset || dataset->datatype != SYS_NODATATYPE)
        return nullptr;
    return static_cast<vdm_Library*>(dataset->userptr);
}

// Ends a library with its sub-libraries and own copies of values; values inside a stream
// are left alone. Nesting is bounded (VDM_MEMLIB_MAXDEPTH), so recursion is safe.
void FreeLibrary(vdm_Library* library)
{
    if (!library)
        return;
    // Sub-libraries are freed depth first, before vdm_LibraryEnd ends the datasets that point to
    // them.
    for (int d = 0; d < library->numslots; ++d) {
        vdm_Dataset* dataset = DatasetAt(library, d);
        if (!dataset)
            continue;
        if (vdm_Library* sub = SubLibrary(dataset))
            FreeLibrary(sub);
        else if (Holder(dataset) == OWN_COPY)
            vsy_Free(dataset->userptr);
        // Cleared for every dataset, so none keeps an address that was just freed or that lies in
        // the caller's stream when the library ends.
        dataset->userptr = nullptr;
    }
    vdm_LibraryEnd(library);
}

// Everything an open made: the libraries, the stack and the multiplexer.
void CloseAll(vdm_MemLib* lib)
{
    // The multiplexer was appended onto the root, so it is ended before the root is freed.
    if (lib->plex) {
        vdm_PlexEnd(lib->plex);
        lib->plex = nullptr;
    }
    FreeLibrary(lib->root);
    lib->root = nullptr;
    lib->current = nullptr;
    if (lib->stack) {
        vsy_ListEnd(lib->stack);
        lib->stack = nullptr;
    }
    // Counters and the byte-order flag return to their closed values so the next open starts
    // afresh; status, mode and parameters stay, since they are set before an open.
    lib->depth = 0;
    lib->owncount = 0;
    lib->swap = 0;
    lib->opentype = 0;
}

// Sub-library navigation, shared by the operation and the stream loader.
bool Enter(vdm_MemLib* lib, vdm_Library* sub)
{
    // The current library is pushed at position depth, so stack entry k is the parent at depth k;
    // when the insert fails, depth and current stay as they were.
    vsy_ListInsert(lib->stack, lib->depth, lib->current);
    if (vsy_ObjectError(lib->stack) != 0) // reported by the list
        return false;
    ++lib->depth;
    lib->current = sub;
    return true;
}

void Leave(vdm_MemLib* lib)
{
    // At the root there is no parent, and leaving does nothing.
    if (lib->depth <= 0)
        return;
    --lib->depth;
    void* previous = nullptr;
    // The entry at the new depth is the library Enter pushed when it went down from there.
    vsy_ListGet(lib->stack, lib->depth, &previous);
    lib->current = static_cast<vdm_Library*>(previous);
}

// The stream loader: a cursor over the stream's bytes that refuses every read past their
// end.
struct Loader
{
    vdm_MemLib* lib;
    const unsigned char* bytes;
    std::int64_t size;
    // Read position in bytes from the stream's start; reads advance it only after Has succeeds.
    std::int64_t at;
    // Nonzero when the stream's byte order differs from this machine's, as found from the magic
    // number.
    int swap;
    // Set by the first failure; later reads then fail quietly, so one report is made.
    bool failed;
};

// Every load failure is reported under the name of the open that runs the loader.
const char* const kOpen = "vdm_MemLibOpen";

void Refuse(Loader& in, const char* what)
{
    // Only the first refusal is reported, with the offset where reading stood.
    if (in.failed)
        return;
    in.failed = true;
    in.lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "%s, offset= %lld", what, static_cast<long long>(in.at));
}

// The failure of a kit operation that reported it itself.
void Failed(Loader& in, int code)
{
    // For failures a kit call already reported: no second report, and a zero code becomes
    // SYS_ERROR_FORMAT so the flag still shows a failure.
    in.failed = true;
    in.lib->ierr = code != 0 ? code : SYS_ERROR_FORMAT;
}

bool Has(Loader& in, std::int64_t n)
{
    // Written as a subtraction so a large n cannot overflow at + n; a negative n is refused.
    if (n >= 0 && in.size - in.at >= n)
        return true;
    Refuse(in, "Stream truncated");
    return false;
}

bool Int32(Loader& in, int* value)
{
    if (!Has(in, 4))
        return false;
    std::int32_t v;
    // memcpy reads the value whatever the alignment of the stream's bytes.
    std::memcpy(&v, in.bytes + in.at, 4);
    if (in.swap)
        vsy_Swap4(&v, 4);
    *value = v;
    in.at += 4;
    return true;
}

bool Int64(Loader& in, std::int64_t* value)
{
    if (!Has(in, 8))
        return false;
    std::int64_t v;
    std::memcpy(&v, in.bytes + in.at, 8);
    if (in.swap)
        vsy_Swap8(&v, 8);
    *value = v;
    in.at += 8;
    return true;
}

// A count or record length: at least 0 and, when each item takes at least `each` bytes,
// no more than the rest of the stream can hold.
bool Count(Loader& in, int* value, std::int64_t each, const char* what)
{
    // The position is rewound on refusal so the report gives the offset of the count itself.
    const std::int64_t start = in.at;
    if (!Int32(in, value))
        return false;
    // Example: with 100 bytes left after the count and each = 12, any count above 8 is refused;
    // the 64-bit product of a 32-bit count and a small each cannot overflow.
    if (*value < 0 || static_cast<std::int64_t>(*value) * each > in.size - in.at) {
        in.at = start;
        Refuse(in, what);
        return false;
    }
    return true;
}

// Declared ahead because a sub-library dataset loads its own library block recursively.
bool LoadLibrary(Loader& in, vdm_Library* library, int level);

// One dataset of the current library's block, with its attributes and its values or
// sub-library.
bool LoadDataset(Loader& in, vdm_Library* library, int level)
{
    vdm_MemLib* lib = in.lib;
    int length = 0;
    // With each = 1 the record's byte count cannot exceed the rest of the stream, so the record
    // load below stays within the bytes.
    if (!Count(in, &length, 1, "Dataset record size"))
        return false;
    vdm_Dataset* dataset = vdm_DatasetBegin();
    if (!dataset) {
        Failed(in, SYS_ERROR_MEMORY);
        return false;
    }
    std::int64_t used = 0;
    // The record is parsed in place; the position advances by the declared length, not by what the
    // load used.
    vdm_DatasetLoad(dataset, in.bytes + in.at, length, in.swap, &used);
    if (const int code = vsy_ObjectError(dataset)) {
        vdm_DatasetEnd(dataset);
        Failed(in, code);
        return false;
    }
    const int datatype = dataset->datatype;
    // Only sub-libraries and types with a width are kept, so every later read can size its values.
    if (datatype != SYS_NODATATYPE && vdm_MemLibWidth(datatype) == 0) {
        vdm_DatasetEnd(dataset);
        char what[40];
        std::snprintf(what, sizeof what, "datatype= %d", datatype);
        Refuse(in, what);
        return false;
    }
    // Lengths whose bytes do not fit 64 bits are refused even without values in the stream.
    const int width = vdm_MemLibWidth(datatype);
    // Example: for SYS_DOUBLECOMPLEX, width 16, any length above INT64_MAX / 16 is refused, so
    // length * width below cannot overflow.
    if (dataset->length < 0 || (width > 0 && dataset->length > INT64_MAX / width)) {
        vdm_DatasetEnd(dataset);
        Refuse(in, "Dataset length");
        return false;
    }
    // An unchanged slot count is the test of whether the library took the dataset.
    const int before = library->numslots;
    vdm_LibraryAddDataset(library, dataset);
    if (library->numslots == before) { // refused and reported: still ours
        vdm_DatasetEnd(dataset);
        Failed(in, vsy_ObjectError(library));
        return false;
    }
    // From here the dataset belongs to the library: a later failure leaves it there, and the
    // CloseAll of the failed open frees it.
    in.at += length;

    int numatt = 0;
    // Each attribute takes at least its 4-byte record size.
    if (!Count(in, &numatt, 4, "Attribute count"))
        return false;
    for (int a = 0; a < numatt; ++a) {
        int attlength = 0;
        if (!Count(in, &attlength, 1, "Attribute record size"))
            return false;
        vdm_Attribute* attribute = vdm_AttributeBegin();
        if (!attribute) {
            Failed(in, SYS_ERROR_MEMORY);
            return false;
        }
        vdm_AttributeLoad(attribute, in.bytes + in.at, attlength, in.swap, &used);
        if (const int code = vsy_ObjectError(attribute)) {
            vdm_AttributeEnd(attribute);
            Failed(in, code);
            return false;
        }
        vdm_DatasetAddAttribute(dataset, attribute); // ends it when it cannot be stored
        // The count checks that the attribute was stored; otherwise the dataset has already ended
        // it.
        if (dataset->numatt != a + 1) {
            Failed(in, SYS_ERROR_MEMORY);
            return false;
        }
        in.at += attlength;
    }

    if (datatype == SYS_NODATATYPE) {
        // level counts the blocks above this one, so nesting stops at VDM_MEMLIB_MAXDEPTH and the
        // recursion is bounded.
        if (level >= VDM_MEMLIB_MAXDEPTH) {
            Refuse(in, "Sub-libraries nested too deep");
            return false;
        }
        vdm_Library* sub = vdm_LibraryBegin();
        if (!sub) {
            Failed(in, SYS_ERROR_MEMORY);
            return false;
        }
        // The sub-library takes the parent's name and type.
        vdm_LibraryDef(sub, library->name, library->type);
        vdm_DatasetSetUserPtr(dataset, sub); // freed with the library from here on
        // The sub-library is current while its block loads, as after entering it with
        // vdm_MemLibLibDataset.
        if (!Enter(lib, sub)) {
            Failed(in, SYS_ERROR_MEMORY);
            return false;
        }
        const bool loaded = LoadLibrary(in, sub, level + 1);
        // Left even after a failure so current and depth return to the parent.
        Leave(lib);
        if (!loaded)
            return false;
    } else {
        std::int64_t present = 0;
        // A 64-bit word tells whether the values follow; with 0 the user pointer stays null and
        // reads fill the values instead.
        if (!Int64(in, &present))
            return false;
        // Marked IN_STREAM even without values, so nothing of this dataset is freed as an own
        // copy.
        vdm_DatasetSetInt(dataset, 1, IN_STREAM);
        if (vsy_ObjectError(dataset) != 0) {
            Failed(in, SYS_ERROR_MEMORY);
            return false;
        }
        if (present != 0) {
            // Divided rather than multiplied so nothing overflows; example: 40 bytes left and
            // width 8 allow at most 5 values.
            if (dataset->length > (in.size - in.at) / width) {
                Refuse(in, "Dataset values truncated");
                return false;
            }
            // The values are not copied: the pointer addresses the caller's stream, which must
            // stay alive and unchanged while the library is open; reads swap them when the
            // stream's byte order differs.
            vdm_DatasetSetUserPtr(dataset, const_cast<unsigned char*>(in.bytes + in.at));
            in.at += dataset->length * width;
        }
    }
    // The name of the last dataset loaded is what vdm_MemLibGetString returns for type 2.
    vdm_DatasetGetName(dataset, lib->lastname);
    return true;
}

// A library block: its dataset count, then each dataset.
bool LoadLibrary(Loader& in, vdm_Library* library, int level)
{
    int count = 0;
    // Each dataset takes at least its record size, its attribute count and a data-present
    // word or a sub-library's count.
    if (!Count(in, &count, 12, "Dataset count"))
        return false;
    // The first failing dataset stops the block; its failure is already recorded.
    for (int d = 0; d < count; ++d)
        if (!LoadDataset(in, library, level))
            return false;
    return true;
}

// Loads the stream named by the argument into the open root library; false after a
// failure, which was reported.
bool LoadStream(vdm_MemLib* lib, const char* streamName)
{
    // The string argument carries a pointer to a vdm_MemLibStream with the data and its size; a
    // null stream, null data or fewer than 4 bytes leave the loader empty, which ends as a wrong
    // magic number.
    const vdm_MemLibStream* stream = reinterpret_cast<const vdm_MemLibStream*>(streamName);
    Loader in = {lib, nullptr, 0, 0, 0, false};
    if (stream && stream->data && stream->size >= 4) {
        in.bytes = static_cast<const unsigned char*>(stream->data);
        in.size = stream->size;
    }
    int magic = 0;
    if (in.bytes) {
        // The magic number also gives the byte order: if it matches only after swapping, every
        // later value of the stream is swapped.
        Int32(in, &magic);
        if (magic != VDM_MEMLIB_MAGIC) {
            vsy_Swap4(&magic, 4);
            in.swap = magic == VDM_MEMLIB_MAGIC ? 1 : 0;
        }
    }
    if (magic != VDM_MEMLIB_MAGIC) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Data not from MemLibStreamSave");
        return false;
    }
    // Kept on the library so vdm_MemLibReadDataset swaps stream values read later.
    lib->swap = in.swap;
    int unused = 0;
    // The header's second word is skipped; then come creation date, creation time, modification
    // date and modification time, three 32-bit values each.
    Int32(in, &unused);
    int* const triples[4] = {lib->cdate, lib->ctime, lib->mdate, lib->mtime};
    for (int* triple : triples)
        for (int k = 0; k < 3; ++k)
            Int32(in, &triple[k]);
    // One check after the header suffices, since a failed read sets failed and later reads fail
    // without further reports.
    if (in.failed)
        return false;
    const bool loaded = LoadLibrary(in, lib->root, 0);
    // Reset to the root so the opened library always starts at the top level.
    lib->current = lib->root;
    lib->depth = 0;
    return loaded;
}

// Slots whose arguments differ from the operations'.
int SlotError(void* owner)
{
    return vsy_ObjectError(owner);
}
void SlotSetMode(void* owner, int mode, int value)
{
    vdm_MemLibSetMode(Lib(owner), mode, value);
}
void SlotOpen(void* owner, int domain, const char* stream, int type)
{
    vdm_MemLibOpen(Lib(owner), domain, stream, type);
}
void SlotClose(void* owner)
{
    vdm_MemLibClose(Lib(owner));
}
void SlotDefDataset(void* owner, const char* name, std::int64_t length, int rows, int columns, int datatype,
                    int* index)
{
    vdm_MemLibDefDataset(Lib(owner), name, length, rows, columns, datatype, index);
}
void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_MemLibGetNumEntities(Lib(owner), enttype, count);
}
void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_MemLibGetLibrary(Lib(owner), library);
}
void SlotWriteDataset(void* owner, int index, const void* values)
{
    vdm_MemLibWriteDataset(Lib(owner), index, values);
}
void SlotReadDataset(void* owner, int index, void* values)
{
    vdm_MemLibReadDataset(Lib(owner), index, values);
}
void SlotSetStatus(void* owner, int status)
{
    vdm_MemLibSetStatus(Lib(owner), status);
}
void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_MemLibAppend(Lib(owner), fileName, type);
}
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_MemLibSetParams(Lib(owner), a, b, c, d);
}
// A memory library has no connection object, so this slot always yields null.
void SlotGetObject(void*, vis_Connect** object)
{
    *object = nullptr;
}
void SlotLibDataset(void* owner, int operation, int index)
{
    vdm_MemLibLibDataset(Lib(owner), operation, index);
}
void SlotDefAttribute(void* owner, int index, const char* name, int length, int type, int* attindex)
{
    vdm_MemLibDefAttribute(Lib(owner), index, name, length, type, attindex);
}
void SlotSetAttVal(void* owner, int index, int attindex, const void* value)
{
    vdm_MemLibSetAttVal(Lib(owner), index, attindex, value);
}
void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_MemLibGetAttValue(Lib(owner), index, attindex, buffer);
}
void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_MemLibGetNumDatasets(Lib(owner), count);
}
void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_MemLibGetNumAttributes(Lib(owner), index, count);
}
void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_MemLibInqDataset(Lib(owner), index, name, length, rows, columns, datatype);
}
void SlotInqAttribute(void* owner, int index, int attindex, char* name, int* length, int* type)
{
    vdm_MemLibInqAttribute(Lib(owner), index, attindex, name, length, type);
}
void SlotGetInteger(void* owner, int type, int* values)
{
    vdm_MemLibGetInteger(Lib(owner), type, values);
}
void SlotGetString(void* owner, int type, char* text)
{
    vdm_MemLibGetString(Lib(owner), type, text);
}

// The bytes per value of a dataset that holds values; 0 (reported under the name) for a
// sub-library and for a data type without a width.
int ValueWidth(vdm_MemLib* lib, vdm_Dataset* dataset, const char* name)
{
    if (dataset->datatype == SYS_NODATATYPE) {
        Fail(lib, name, SYS_ERROR_OPERATION, "datatype= SYS_NODATATYPE");
        return 0;
    }
    const int width = vdm_MemLibWidth(dataset->datatype);
    if (width == 0) {
        // Reported here with the number, since vdm_MemLibWidth reports nothing.
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "datatype= %d", dataset->datatype);
    }
    return width;
}

// The current library for an inquiry; null (and "Library not open") when closed.
vdm_Library* Current(vdm_MemLib* lib, const char* name)
{
    return NeedOpen(lib, name) ? lib->current : nullptr;
}

} // namespace

// Bytes per value: complex types hold two parts, so SYS_COMPLEX takes 8 and SYS_DOUBLECOMPLEX 16;
// 0 marks a type without values here.
int vdm_MemLibWidth(int datatype)
{
    switch (datatype) {
    case SYS_INTEGER:
    case SYS_FLOAT:
    case SYS_HOLLERITH:
        return 4;
    case SYS_DOUBLE:
    case SYS_COMPLEX:
        return 8;
    case SYS_DOUBLECOMPLEX:
        return 16;
    default:
        return 0;
    }
}

vdm_MemLib* vdm_MemLibBegin()
{
    // When the allocation fails, Construct reports it and null is returned.
    vdm_MemLib* lib = static_cast<vdm_MemLib*>(vsy_Malloc(sizeof(vdm_MemLib)));
    vdm_MemLib_Construct(lib);
    return lib;
}

void vdm_MemLib_Construct(vdm_MemLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("MemLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves the library closed, with no root, stack or multiplexer and an empty last
    // name; status 1 then makes the next open load a stream.
    std::memset(lib, 0, sizeof *lib);
    lib->status = 1;
}

void vdm_MemLib_Destruct(vdm_MemLib* lib)
{
    if (!lib)
        return;
    // Frees what an open made and clears the flag; the memory of the library itself stays for
    // vdm_MemLibEnd or the caller.
    CloseAll(lib);
    lib->ierr = 0;
}

void vdm_MemLibEnd(vdm_MemLib* lib)
{
    if (!lib)
        return;
    vdm_MemLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_MemLibDataFun(vdm_MemLib* lib, vdm_DataFun* df)
{
    // The table is cleared first and the library set as the owner every slot receives; options,
    // update, connect, domains and groups get no-op slots.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_SETOPTIONS);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, SlotDefDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, SlotWriteDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_UPDATE);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_SETCONNECT);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetObject);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, SlotDefAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, SlotSetAttVal);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_INQATTRIBUTE, SlotInqAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_OPENGROUP);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_CLOSEGROUP);
}

void vdm_MemLibSetMode(vdm_MemLib* lib, int mode, int value)
{
    // Only mode 1 exists; its value is the fill mode for datasets without values, and is passed to
    // the multiplexer when it is made.
    if (mode != 1) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
        return;
    }
    lib->mode1 = value;
}

void vdm_MemLibSetStatus(vdm_MemLib* lib, int status)
{
    // Status can change only while closed: 2 makes a new library at the next open, 1 and 3 load a
    // stream.
    if (status < 1 || status > 3) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibSetStatus", SYS_ERROR_ENUM, "status= %d", status);
        return;
    }
    if (lib->opentype != 0) {
        Fail(lib, "vdm_MemLibSetStatus", SYS_ERROR_OPERATION, "File already open");
        return;
    }
    lib->status = status;
}

void vdm_MemLibSetParams(vdm_MemLib* lib, int a, int b, int c, int d)
{
    // Kept for the multiplexer, which receives all four at each append.
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

void vdm_MemLibOpen(vdm_MemLib* lib, int domain, const char* stream, int type)
{
    (void)domain; // one domain, whatever the caller numbers it
    if (type != VDM_LIBRARY_MEMORY) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A second open is refused so the libraries of the first are not lost.
    if (lib->opentype != 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Already open");
        return;
    }
    lib->root = vdm_LibraryBegin();
    lib->stack = vsy_ListBegin();
    // CloseAll frees whichever of the two exists and leaves the library closed.
    if (!lib->root || !lib->stack) { // reported by their Begin
        lib->ierr = SYS_ERROR_MEMORY;
        CloseAll(lib);
        return;
    }
    vdm_LibraryDef(lib->root, "", VDM_LIBRARY_MEMORY);
    lib->current = lib->root;
    lib->depth = 0;
    lib->owncount = 0;
    lib->swap = 0;
    lib->lastname[0] = '\0';
    // Marked open before the load, so the CloseAll of a failed load is what closes it again.
    lib->opentype = VDM_LIBRARY_MEMORY;
    // Status 2 starts an empty library whose creation and modification stamps are the same current
    // date and time; no stream is read.
    if (lib->status == 2) {
        Now(lib->cdate, lib->ctime);
        std::memcpy(lib->mdate, lib->cdate, sizeof lib->mdate);
        std::memcpy(lib->mtime, lib->ctime, sizeof lib->mtime);
        return;
    }
    // A failed load has set the flag and reported; CloseAll drops the partly loaded libraries.
    if (!LoadStream(lib, stream))
        CloseAll(lib);
}

void vdm_MemLibClose(vdm_MemLib* lib)
{
    if (!NeedOpen(lib, "vdm_MemLibClose"))
        return;
    CloseAll(lib);
}

void vdm_MemLibDefDataset(vdm_MemLib* lib, const char* name, std::int64_t length, int rows, int columns,
                          int datatype, int* index)
{
    // The datatype is checked here only while open; when closed, the check is left to
    // vdm_LibraryDefDataset, which receives the open state as an argument.
    if (lib->opentype != 0 && datatype != SYS_NODATATYPE && vdm_MemLibWidth(datatype) == 0) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibDefDataset", SYS_ERROR_ENUM, "datatype= %d", datatype);
        return;
    }
    char buffer[VDM_DATASET_NAME];
    int code = 0;
    // The new dataset goes into the current library, so a definition made inside a sub-library
    // stays there.
    vdm_LibraryDefDataset(lib->current, name, length, rows, columns, datatype, index, buffer, lib->opentype != 0,
                          "vdm_MemLibDefDataset", &code);
    if (code != 0) {
        lib->ierr = code;
        vsy_ObjectError(lib->current); // the library's own report of a refused dataset
        return;
    }
    Touch(lib);
}

void vdm_MemLibWriteDataset(vdm_MemLib* lib, int index, const void* values)
{
    const char* const name = "vdm_MemLibWriteDataset";
    if (lib->opentype == 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "File not open");
        return;
    }
    vdm_Dataset* dataset = DatasetAt(lib->current, index);
    if (!dataset) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Dataset= %d does not exist", index);
        return;
    }
    // A sub-library's user pointer is the library itself: it is never replaced by values.
    const int width = ValueWidth(lib, dataset, name);
    if (width == 0)
        return;
    // The copy is made before the dataset changes, so a failed allocation leaves the old values in
    // place.
    void* copy = vsy_MallocArray(dataset->length, static_cast<std::size_t>(width));
    if (!copy) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "Dataset= %d", index);
        return;
    }
    // The old holder is read before it is overwritten, to know whether the old pointer is an own
    // copy to free or bytes in the stream to leave.
    const int holder = Holder(dataset);
    vdm_DatasetSetInt(dataset, 1, OWN_COPY);
    if (const int code = vsy_ObjectError(dataset)) { // reported by the dataset
        vsy_Free(copy);
        lib->ierr = code;
        return;
    }
    // Example: 6 SYS_DOUBLE values copy 48 bytes; the copy is in this machine's byte order, so
    // reads of an own copy never swap.
    vsy_ByteCopy(values, copy, dataset->length * width);
    if (holder == OWN_COPY)
        vsy_Free(dataset->userptr);
    dataset->userptr = copy;
    Touch(lib);
}

void vdm_MemLibReadDataset(vdm_MemLib* lib, int index, void* values)
{
    const char* const name = "vdm_MemLibReadDataset";
    // While closed, current is null and the lookup fails with this error.
    vdm_Dataset* dataset = DatasetAt(lib->current, index);
    if (!dataset) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Datasets of appended files follow the root's own; sub-libraries hold none.
    if (lib->plex && lib->current == lib->root && index >= lib->owncount) {
        vdm_PlexReadDataset(lib->plex, index, values);
        if (const int code = vsy_ObjectError(lib->plex)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
        }
        return;
    }
    const int width = ValueWidth(lib, dataset, name);
    if (width == 0)
        return;
    if (!dataset->userptr) {
        // A dataset neither written nor given values by the stream is filled as mode1 chooses.
        vdm_UtilFillData(values, dataset->length, dataset->datatype, lib->mode1);
        return;
    }
    const std::int64_t bytes = dataset->length * width;
    vsy_ByteCopy(dataset->userptr, values, bytes);
    // Only stream values can be in the other byte order. Doubles and double complex values swap in
    // 8-byte units, as each part is 8 bytes; other types in 4-byte units, so 2 SYS_COMPLEX values
    // swap 16 bytes as four floats.
    if (lib->swap && Holder(dataset) == IN_STREAM) {
        if (dataset->datatype == SYS_DOUBLE || dataset->datatype == SYS_DOUBLECOMPLEX)
            vsy_Swap8(values, bytes);
        else
            vsy_Swap4(values, bytes);
    }
}

void vdm_MemLibGetNumEntities(vdm_MemLib* lib, int enttype, int* count)
{
    const char* dsname = nullptr;
    // Type 1 counts the columns of the dataset named X.N, type 4 those of ELEM.NODE.EL; any other
    // type is refused before the count is touched.
    if (enttype == 1)
        dsname = "X.N";
    else if (enttype == 4)
        dsname = "ELEM.NODE.EL";
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
        return;
    }
    *count = 0;
    // While closed, or when the dataset is not found, the count stays 0.
    if (!lib->current)
        return;
    int found = 0, index = -1;
    vdm_LibrarySearch(lib->current, dsname, 1, &index, &found);
    vsy_ObjectError(lib->current);
    if (vdm_Dataset* dataset = found == 1 ? DatasetAt(lib->current, index) : nullptr)
        *count = dataset->columns;
}

// Null while closed.
void vdm_MemLibGetLibrary(vdm_MemLib* lib, vdm_Library** library)
{
    *library = lib->current;
}

void vdm_MemLibLibDataset(vdm_MemLib* lib, int operation, int index)
{
    const char* const name = "vdm_MemLibLibDataset";
    // Operation 1 enters a dataset's sub-library, 2 returns to the parent, 3 goes to the root.
    switch (operation) {
    case 1: {
        vdm_Dataset* dataset = DatasetAt(lib->current, index);
        if (!dataset) {
            lib->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
            return;
        }
        vdm_Library* sub = SubLibrary(dataset);
        if (!sub) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
        // The same bound as the loader's, so navigation never nests deeper than a loaded stream
        // can.
        if (lib->depth >= VDM_MEMLIB_MAXDEPTH) {
            Fail(lib, name, SYS_ERROR_OVERFLOW, "Sub-libraries nested too deep");
            return;
        }
        if (!Enter(lib, sub))
            lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    case 2:
        Leave(lib);
        return;
    case 3:
        lib->current = lib->root;
        lib->depth = 0;
        return;
    default:
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", operation);
    }
}

void vdm_MemLibAppend(vdm_MemLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_MemLibAppend";
    if (!NeedOpen(lib, name))
        return;
    // Appended datasets join the root, so the current library must be the root.
    if (lib->current != lib->root) {
        Fail(lib, name, SYS_ERROR_OPERATION, "LibDataset not at top level");
        return;
    }
    // A null name becomes empty so it can be reported.
    if (!fileName)
        fileName = "";
    if (!lib->plex) {
        lib->plex = vdm_PlexBegin();
        if (!lib->plex) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "filename= %s", fileName);
            return;
        }
        // The root's datasets at the first append are the library's own; the multiplexer numbers
        // its datasets after them, which vdm_MemLibReadDataset relies on.
        lib->owncount = lib->root->numslots;
        vdm_PlexSetOffset(lib->plex, lib->owncount);
        vdm_PlexSetMode(lib->plex, 1, lib->mode1);
    }
    // The parameters are passed at each append, so a vdm_MemLibSetParams between appends takes
    // effect.
    vdm_PlexSetStatus(lib->plex, lib->params[0], lib->params[1], lib->params[2], lib->params[3]);
    vdm_PlexAppend(lib->plex, nullptr, lib->root, fileName, type);
    if (const int code = vsy_ObjectError(lib->plex)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "filename= %s", fileName);
    }
}

void vdm_MemLibDefAttribute(vdm_MemLib* lib, int index, const char* name, int length, int type, int* attindex)
{
    // The library call checks indices and the open state and reports; only success marks the
    // library modified.
    int code = 0;
    vdm_LibraryDefAttribute(lib->current, index, name, length, type, attindex, lib->opentype != 0,
                            "vdm_MemLibDefAttribute", &code);
    if (code != 0) {
        lib->ierr = code;
        return;
    }
    Touch(lib);
}

void vdm_MemLibSetAttVal(vdm_MemLib* lib, int index, int attindex, const void* value)
{
    int code = 0;
    vdm_LibrarySetAttValue(lib->current, index, attindex, value, lib->opentype != 0, "vdm_MemLibSetAttVal", &code);
    if (code != 0) {
        lib->ierr = code;
        return;
    }
    Touch(lib);
}

void vdm_MemLibGetAttValue(vdm_MemLib* lib, int index, int attindex, void* buffer)
{
    // Inquiries need an open library; their failures reach the flag through TakeLibraryError.
    if (vdm_Library* library = Current(lib, "vdm_MemLibGetAttValue")) {
        vdm_LibraryGetAttValue(library, index, attindex, buffer);
        TakeLibraryError(lib, library);
    }
}

void vdm_MemLibGetNumDatasets(vdm_MemLib* lib, int* count)
{
    if (vdm_Library* library = Current(lib, "vdm_MemLibGetNumDatasets"))
        vdm_LibraryGetNumDataset(library, count);
}

void vdm_MemLibGetNumAttributes(vdm_MemLib* lib, int index, int* count)
{
    if (vdm_Library* library = Current(lib, "vdm_MemLibGetNumAttributes")) {
        vdm_LibraryGetNumAttributes(library, index, count);
        TakeLibraryError(lib, library);
    }
}

void vdm_MemLibInqDataset(vdm_MemLib* lib, int index, char* name, std::int64_t* length, int* rows, int* columns,
                          int* datatype)
{
    if (vdm_Library* library = Current(lib, "vdm_MemLibInqDataset")) {
        vdm_LibraryInqDataset(library, index, name, length, rows, columns, datatype);
        TakeLibraryError(lib, library);
    }
}

void vdm_MemLibInqAttribute(vdm_MemLib* lib, int index, int attindex, char* name, int* length, int* type)
{
    if (vdm_Library* library = Current(lib, "vdm_MemLibInqAttribute")) {
        vdm_LibraryInqAttribute(library, index, attindex, name, length, type);
        TakeLibraryError(lib, library);
    }
}

void vdm_MemLibGetInteger(vdm_MemLib* lib, int type, int* values)
{
    // Types -2 to -5 copy three values, so values must hold three integers; types 1 and -1 write
    // one.
    const int* triple = nullptr;
    switch (type) {
    case 1:
        values[0] = 0;
        return;
    case -1:
        values[0] = lib->flagm1;
        return;
    case -2:
        triple = lib->cdate;
        break;
    case -3:
        triple = lib->ctime;
        break;
    case -4:
        triple = lib->mdate;
        break;
    case -5:
        triple = lib->mtime;
        break;
    default:
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    for (int k = 0; k < 3; ++k)
        values[k] = triple[k];
}

void vdm_MemLibGetString(vdm_MemLib* lib, int type, char* text)
{
    // Only type 2 exists: the name of the last dataset the stream loaded, empty after opening a
    // new library.
    if (type != 2) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MemLibGetString", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // text must have room for the name and its terminating null.
    std::memcpy(text, lib->lastname, std::strlen(lib->lastname) + 1);
}
