// The native library's file: reading the directory of an existing file, setting up a new
// one, reading dataset values and writing what changed.
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/libraries/vdm_DiskLoc.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/libraries/vdm_NatLibInternal.h"
#include "kit/libraries/vdm_NatLibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Widths of the information record by version: dataset name, attribute name, attribute value.
struct Widths
{
    int name, attname, attvalue;
};
// Indexed by version minus one, so version 3 gives a 64-byte dataset name, 16-byte attribute names
// and 64-byte attribute values; the caller must keep the version within 1 to 5.
const Widths kWidths[5] = {{32, 16, 32}, {64, 16, 32}, {64, 16, 64}, {64, 32, 64}, {256, 256, 256}};

// The 32-bit and 64-bit forms both carry only words 0 to 6; only the extended form has the 100
// words (800 bytes) that hold the kit version and the date and time stamps.
const int kBaseWords32 = 7;   // base record words of the 32-bit form
const int kBaseWords64 = 7;   // of the 64-bit form
const int kBaseWordsExt = 100; // of the extended form
// Sizes the stack buffers for names and attribute values read from any version.
const int kMaxWidth = 256;    // the widest field of any version

// Callers pass only checked versions: vdm_NatLib_ReadFile rejects anything outside 1 to 5 first,
// and vdm_NatLib_NewFile passes 1 or 5.
void SetVersion(vdm_NatLib* lib, int version)
{
    lib->version = version;
    lib->namewidth = kWidths[version - 1].name;
    lib->attnamewidth = kWidths[version - 1].attname;
    lib->attvalwidth = kWidths[version - 1].attvalue;
}

// Bytes of the fixed part of an information record, and of one attribute.
std::int64_t FixedBytes(const vdm_NatLib* lib)
{
    // Eight words (data length, offset and block size before the name; values, rows, entities,
    // data type and attribute count after it) plus the name; version 5 with W = 8 gives 8*8 + 256
    // = 320 bytes.
    return 8 * lib->word + lib->namewidth;
}

std::int64_t AttributeBytes(const vdm_NatLib* lib)
{
    // Name, then count and type words, then value; version 5 with W = 8 gives 256 + 16 + 256 = 528
    // bytes, version 1 with W = 4 gives 16 + 8 + 32 = 56.
    return lib->attnamewidth + 2 * lib->word + lib->attvalwidth;
}

// Byte-reverses n bytes of `width`-byte items (2, 4 or 8).
void SwapItems(void* buffer, std::int64_t n, int width)
{
    // n counts bytes, not items; a width of 0, 1 or 3 leaves the buffer untouched, and with width
    // 2 an odd trailing byte is left as it is.
    if (width == 4) {
        vsy_Swap4(buffer, n);
    } else if (width == 8) {
        vsy_Swap8(buffer, n);
    } else if (width == 2) {
        unsigned char* b = static_cast<unsigned char*>(buffer);
        for (std::int64_t i = 0; i + 1 < n; i += 2) {
            const unsigned char t = b[i];
            b[i] = b[i + 1];
            b[i + 1] = t;
        }
    }
}

// The item width in which values of a data type are byte-reversed: each number on its own
// (the two parts of a complex number each), texts (3) and bytes (5) never, nor 3-byte items.
int SwapWidth(int datatype)
{
    // Complex types return the width of one part, so the real and imaginary parts are each
    // reversed on their own.
    switch (datatype) {
    case SYS_INTEGER:
    case SYS_FLOAT:
    case SYS_COMPLEX: return 4;
    case SYS_DOUBLE:
    case SYS_DOUBLECOMPLEX: return 8;
    default: return 0;
    }
}

// Widths of the attribute types, 0 for any other type.
int AttributeItem(int type)
{
    // A 0 here makes vdm_NatLib_ReadAttribute reject the attribute and makes BuildRecord write no
    // value bytes for it.
    switch (type) {
    case VDM_ATT_INTEGER:
    case VDM_ATT_FLOAT: return 4;
    case VDM_ATT_TEXT: return 1;
    case VDM_ATT_DOUBLE: return 8;
    case VDM_ATT_WIDE: return 2;
    default: return 0;
    }
}

// A word of W bytes at a position of a record (in the machine's order once swapped).
std::int64_t GetWord(const vdm_NatLib* lib, const unsigned char* record, std::int64_t position)
{
    // memcpy reads at any byte position regardless of alignment; a 4-byte word is sign-extended
    // from int32, so a stored -1 reads as -1.
    if (lib->word == 4) {
        std::int32_t v = 0;
        std::memcpy(&v, record + position, 4);
        return v;
    }
    std::int64_t v = 0;
    std::memcpy(&v, record + position, 8);
    return v;
}

void PutWord(const vdm_NatLib* lib, unsigned char* record, std::int64_t position, std::int64_t value)
{
    if (lib->word == 4) {
        // In the 4-byte form the value is narrowed to 32 bits.
        const std::int32_t v = static_cast<std::int32_t>(value);
        std::memcpy(record + position, &v, 4);
    } else {
        std::memcpy(record + position, &value, 8);
    }
}

// Reverses one W-byte word in place at the given byte position.
void SwapWord(const vdm_NatLib* lib, unsigned char* record, std::int64_t position)
{
    SwapItems(record + position, lib->word, lib->word);
}

// A growable buffer of the kit's heap.
struct Buffer
{
    // Reserve only ever grows the buffer and keeps its bytes; when reallocation fails the old
    // block stays owned and is freed by the destructor, so one Buffer can be reused across many
    // records.
    unsigned char* bytes = nullptr;
    std::int64_t size = 0;
    ~Buffer() { vsy_Free(bytes); }
    bool Reserve(std::int64_t n)
    {
        if (n <= size)
            return true;
        void* more = vsy_ReallocArray(bytes, n, 1);
        if (!more)
            return false;
        bytes = static_cast<unsigned char*>(more);
        size = n;
        return true;
    }
};

// Guards every narrowing of a 64-bit file word to int.
bool InIntRange(std::int64_t v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

// The name with the library's name-index parameters applied; false when an index leaves
// the range of an int.
bool MapName(vdm_NatLib* lib, const char* name, char* mapped, std::size_t size)
{
    // With mode 0 and all three offsets 0 the name passes through unchanged, so the default
    // parameters cost nothing.
    const int mode = lib->params[0];
    if (mode == 0 && lib->params[1] == 0 && lib->params[2] == 0 && lib->params[3] == 0) {
        std::snprintf(mapped, size, "%s", name);
        return true;
    }
    char base[VDM_DATASET_NAME] = {};
    int index[3] = {0, 0, 0};
    vdm_DatasetParseName(name, base, &index[0], &index[1], &index[2]);
    // The arithmetic runs in int64 so that an index plus an offset cannot overflow before the
    // range check. In mode 1 with offset 1, a first name "D:5" records first[0] = 5 and maps to
    // "D:1", and a later "D:7" maps to 7 + 1 - 5 = 3. Any other mode leaves the parsed indices as
    // they are.
    for (int p = 0; p < 3; ++p) {
        const std::int64_t offset = lib->params[p + 1];
        std::int64_t v = index[p];
        if (mode == 0) {
            v = index[p] + offset;
        } else if (mode == 1) {
            // The first index is recorded even when it is 0, and it stays recorded for every later
            // name read by this library.
            if (lib->first[p] == -1)
                lib->first[p] = index[p];
            v = index[p] + offset - lib->first[p];
        } else if (mode == 2) {
            v = offset;
        }
        if (!InIntRange(v))
            return false;
        index[p] = static_cast<int>(v);
    }
    // Trailing zero indices are dropped but inner ones kept: {3,0,0} gives "D:3", while {0,2,0}
    // gives "D:0:2".
    if (index[2] != 0)
        std::snprintf(mapped, size, "%s:%d:%d:%d", base, index[0], index[1], index[2]);
    else if (index[1] != 0)
        std::snprintf(mapped, size, "%s:%d:%d", base, index[0], index[1]);
    else if (index[0] != 0)
        std::snprintf(mapped, size, "%s:%d", base, index[0]);
    else
        std::snprintf(mapped, size, "%s", base);
    return true;
}

// A text field of a record: at most `most` characters, up to the first zero byte.
void FieldText(const unsigned char* field, int most, char* text)
{
    // text must hold most + 1 bytes; a field filled to its width without a zero byte is cut at
    // most characters.
    int n = 0;
    while (n < most && field[n] != 0)
        ++n;
    std::memcpy(text, field, static_cast<std::size_t>(n));
    text[n] = '\0';
}

// One attribute of an information record, added to the dataset.
bool ReadAttribute(vdm_NatLib* lib, const char* name, const unsigned char* field, vdm_Dataset* dataset)
{
    // The two words are copied out before swapping, so the record bytes stay untouched and the
    // same field is never reversed twice.
    const int A = lib->attnamewidth, W = lib->word, V = lib->attvalwidth;
    unsigned char words[16];
    std::memcpy(words, field + A, static_cast<std::size_t>(2 * W));
    if (lib->swap) {
        SwapWord(lib, words, 0);
        SwapWord(lib, words, W);
    }
    std::int64_t count = GetWord(lib, words, 0);
    const std::int64_t type = GetWord(lib, words, W);
    const int item = InIntRange(type) ? AttributeItem(static_cast<int>(type)) : 0;
    // A text of the 32-bit form is stored without its terminator.
    if (item == 1 && W == 4 && count >= 0)
        ++count;
    // The most values the value field can hold: a double in a 256-byte field gives 256 / 8 = 32. A
    // text of the 32-bit form with V = 32 allows 33, counting the terminator added above.
    const std::int64_t most = item == 0 ? 0 : item == 1 ? (W == 4 ? V + 1 : V) : V / item;
    // Checking the count against the field width keeps the value copy and the swap inside the
    // value buffer; an unknown type or a count of 0 is a format error.
    if (item == 0 || count < 1 || count > most)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Read dataset");

    char attname[VDM_ATTRIBUTE_NAME];
    FieldText(field, A < VDM_ATTRIBUTE_NAME - 1 ? A : VDM_ATTRIBUTE_NAME - 1, attname);
    // Zero-filled and longer than any field, so a 32-bit text counted with its terminator finds
    // that terminator in the padding after the V copied bytes.
    unsigned char value[kMaxWidth + 8] = {};
    std::memcpy(value, field + A + 2 * W, static_cast<std::size_t>(V));
    // Only items wider than a byte are reversed, over count * item bytes, which the check above
    // keeps within V.
    if (lib->swap && item > 1)
        SwapItems(value, count * item, item);

    vdm_Attribute* attribute = vdm_AttributeBegin();
    if (!attribute) {
        lib->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    // Both narrowings hold: count is at most 257, and type passed the range check, since an
    // out-of-range type gives item 0 and is rejected.
    vdm_AttributeDef(attribute, attname, static_cast<int>(count), static_cast<int>(type));
    if (const int code = vsy_ObjectError(attribute)) {
        vdm_AttributeEnd(attribute);
        lib->ierr = code;
        return false;
    }
    vdm_AttributeSetValue(attribute, value);
    const int before = dataset->numatt;
    vdm_DatasetAddAttribute(dataset, attribute);
    // A failure to add shows only as an unchanged attribute count, so that count is compared.
    if (dataset->numatt == before) { // not stored: the dataset ended it and reported
        lib->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    return true;
}

// The information record of dataset d at its location in the tables: the dataset with its
// attributes and its vdm_DiskLoc, added to the root library.
bool ReadDataset(vdm_NatLib* lib, const char* name, int d, Buffer& record)
{
    // The record is read in two passes: first the fixed part, to learn the attribute count, then
    // the whole record. The second read starts again from the file's bytes, so the first pass's
    // partial swap is never applied twice.
    const std::int64_t W = lib->word, N = lib->namewidth;
    const std::int64_t fixed = FixedBytes(lib);
    const std::int64_t offset = lib->offsets[d], size = lib->sizes[d];
    if (!record.Reserve(fixed))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Read dataset");
    vdm_NatLibioRead(lib->io, fixed, offset, size, record.bytes);
    if (lib->io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Read dataset");
    // Only the words after the name are reversed here, because only the attribute count at 7 * W +
    // N is needed before the full read.
    if (lib->swap)
        for (std::int64_t p = 3 * W + N; p < fixed; p += W)
            SwapWord(lib, record.bytes, p);
    const std::int64_t numatt = GetWord(lib, record.bytes, 7 * W + N);
    const std::int64_t filesize = lib->io->filesize;
    // Each attribute takes AttributeBytes of the file, which bounds the count: a 1,000,000-byte
    // file of version 5 with W = 8 allows at most (1,000,000 - 320) / 528 = 1893 attributes. This
    // also keeps the length below from overflowing.
    if (numatt < 0 || numatt > INT_MAX || numatt > (filesize - fixed) / AttributeBytes(lib))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Read dataset");
    const std::int64_t length = fixed + numatt * AttributeBytes(lib);
    if (!record.Reserve(length))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Read dataset");
    vdm_NatLibioRead(lib->io, length, offset, size, record.bytes);
    if (lib->io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Read dataset");
    unsigned char* r = record.bytes;
    // The name field lies between the first three words and the last five and is left unswapped.
    if (lib->swap)
        for (std::int64_t p = 0; p < fixed; p += W)
            if (p < 3 * W || p >= 3 * W + N)
                SwapWord(lib, r, p);

    // Word 0, the stored data length, is not used; the length in bytes is worked out as numvalues
    // * width when the disk location is made.
    const std::int64_t dataoff = GetWord(lib, r, W), datasize = GetWord(lib, r, 2 * W);
    const std::int64_t numvalues = GetWord(lib, r, 3 * W + N);
    const std::int64_t rows = GetWord(lib, r, 4 * W + N), entities = GetWord(lib, r, 5 * W + N);
    const std::int64_t datatype = GetWord(lib, r, 6 * W + N);
    int width = 0;
    if (InIntRange(datatype) && datatype != SYS_NODATATYPE)
        vsy_DataTypeSize(static_cast<int>(datatype), &width);
    // The values must fit the file (a dataset without a data type holds none).
    const bool values = numvalues >= 0 && (datatype == SYS_NODATATYPE || (width > 0 && numvalues <= filesize / width));
    if (!values || !InIntRange(rows) || !InIntRange(entities) || dataoff < 0 || datasize < 0)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Read dataset");

    char stored[kMaxWidth + 1];
    // The name is cut to N - 1 characters, so the buffer of kMaxWidth + 1 bytes and the 256-byte
    // lastname both have room for the terminator.
    FieldText(r + 3 * W, static_cast<int>(N - 1), stored);
    std::memcpy(lib->lastname, stored, std::strlen(stored) + 1); // at most 255 characters
    // Twice the dataset-name size leaves room for the index suffixes written back by MapName;
    // snprintf cuts anything longer.
    char mapped[2 * VDM_DATASET_NAME];
    if (!MapName(lib, stored, mapped, sizeof mapped))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Read dataset");

    vdm_Dataset* dataset = vdm_DatasetBegin();
    if (!dataset) {
        lib->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    vdm_DatasetDef(dataset, mapped, numvalues, static_cast<int>(rows), static_cast<int>(entities),
                   static_cast<int>(datatype));
    bool ok = true;
    if (const int code = vsy_ObjectError(dataset)) {
        lib->ierr = code;
        ok = false;
    }
    for (std::int64_t a = 0; ok && a < numatt; ++a)
        ok = ReadAttribute(lib, name, r + fixed + a * AttributeBytes(lib), dataset);
    // The disk location carries the value bytes, the data record's offset and its block size;
    // ReadValues reads through it and Update rewrites records through it.
    vdm_DiskLoc* diskloc = ok ? vdm_DiskLocBegin(numvalues * width, dataoff, datasize) : nullptr;
    if (ok && !diskloc) {
        ok = vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Read dataset");
    }
    if (ok) {
        // A record just read matches the file, so Update skips it until something changes it.
        diskloc->changed = 0;
        vdm_LibraryAddDataset(lib->root, dataset);
        // Datasets are added in table order, so dataset d must land in slot d; any other slot
        // count means the add failed. The library's own error is used when it has one.
        if (lib->root->numslots != d + 1) {
            const int code = vsy_ObjectError(lib->root);
            lib->ierr = code ? code : SYS_ERROR_MEMORY;
            ok = false;
        }
    }
    if (!ok) {
        // On failure the location and the dataset are released here, because neither was handed to
        // the library.
        vsy_Free(diskloc);
        vdm_DatasetEnd(dataset);
        return false;
    }
    // The user pointer is how a dataset finds its disk location later, both in ReadValues and in
    // Update.
    vdm_DatasetSetUserPtr(dataset, diskloc);
    return true;
}

// Both tables in memory for the capacity, the first `keep` entries kept, the rest zero.
bool SizeTables(vdm_NatLib* lib, int capacity, int keep)
{
    // Each array is assigned as soon as its reallocation succeeds, so if the second one fails the
    // first is still owned by the record and nothing leaks; the capacity stays unchanged in that
    // case.
    std::int64_t* offsets = static_cast<std::int64_t*>(vsy_ReallocArray(lib->offsets, capacity, 8));
    if (offsets)
        lib->offsets = offsets;
    std::int64_t* sizes = offsets ? static_cast<std::int64_t*>(vsy_ReallocArray(lib->sizes, capacity, 8)) : nullptr;
    if (sizes)
        lib->sizes = sizes;
    if (!offsets || !sizes)
        return false;
    // Entries from keep upward are zeroed; an offset of 0 marks a dataset with no information
    // record yet, and a size of 0 makes Update allocate one rather than resize it.
    for (int i = keep; i < capacity; ++i)
        lib->offsets[i] = lib->sizes[i] = 0;
    lib->capacity = capacity;
    return true;
}

// A table of the file: count entries of W bytes into the int64 table.
bool ReadTable(vdm_NatLib* lib, const char* name, std::int64_t offset, std::int64_t size, std::int64_t* table,
               int count, const char* detail)
{
    // The table must already hold at least count entries. A count of 0 reads no bytes.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * lib->word;
    vdm_NatLibioRead(lib->io, bytes, offset, size, table);
    if (lib->io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, detail);
    unsigned char* b = reinterpret_cast<unsigned char*>(table);
    if (lib->swap)
        SwapItems(b, bytes, lib->word);
    // Entries j < i occupy bytes 4j to 4j + 3, which lie below byte 8i where table[i] starts, so
    // going downwards never overwrites an entry that has not been read; entry 0 is copied out
    // before it is written.
    if (lib->word == 4) // widen in place, from the last entry down
        for (int i = count - 1; i >= 0; --i) {
            std::int32_t v = 0;
            std::memcpy(&v, b + 4 * i, 4);
            table[i] = v;
        }
    return true;
}

int CapacityFor(int count)
{
    // Rounds up to whole steps, with at least one: 0 gives 4096, 4096 gives 4096 and 5000 gives
    // 8192. The int64 sum avoids overflow, and callers keep count at most INT_MAX - 4096.
    const std::int64_t steps = (static_cast<std::int64_t>(count) + VDM_NATLIB_TABLESTEP - 1) / VDM_NATLIB_TABLESTEP;
    return static_cast<int>((steps < 1 ? 1 : steps) * VDM_NATLIB_TABLESTEP);
}

} // namespace

void vdm_NatLib_SwapValues(void* values, std::int64_t bytes, int datatype)
{
    // bytes counts bytes; text and byte data pass through unchanged.
    SwapItems(values, bytes, SwapWidth(datatype));
}

int vdm_NatLib_OwnCount(const vdm_NatLib* lib)
{
    // Once files are appended, the root also holds their datasets, so the count recorded at the
    // first append is the file's own; without appends every root slot is the file's own.
    return lib->plex ? lib->owncount : lib->root ? lib->root->numslots : 0;
}

bool vdm_NatLib_ReadFile(vdm_NatLib* lib, const char* name)
{
    vdm_NatLibio* io = lib->io;
    lib->form = io->form;
    const bool extended = io->form == VDM_NATLIBIO_FORM64X;
    lib->word = io->form == VDM_NATLIBIO_FORM64 || extended ? 8 : 4;
    // Words 0 to 6 share one layout in every form; words 7 to 99 exist only in the extended form.
    const int numwords = extended ? kBaseWordsExt : lib->word == 8 ? kBaseWords64 : kBaseWords32;
    // Sized for the largest base record and zeroed, so the shorter forms read zero for words they
    // lack.
    unsigned char base[kBaseWordsExt * 8] = {};
    vdm_NatLibioBaseOffset(io, &lib->baseoff, &lib->basesize);
    vdm_NatLibioRead(io, static_cast<std::int64_t>(numwords) * lib->word, lib->baseoff, lib->basesize, base);
    if (io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Read base size");

    // The byte order of the data: word 1 as stored is the machine's code, or the data's words
    // are all reversed and the word reads 0 then.
    const std::int64_t stored = GetWord(lib, base, lib->word);
    lib->swap = stored != lib->machineorder;
    if (lib->swap)
        SwapItems(base, static_cast<std::int64_t>(numwords) * lib->word, lib->word);
    const std::int64_t order = GetWord(lib, base, lib->word);
    // After any swap the order word must be 0 or 1, and it must differ from the machine's code
    // exactly when a swap was chosen. Otherwise the word was neither form of a valid code, for
    // instance 5 stored on a little-endian machine, and the file is refused.
    if ((order != 0 && order != 1) || (order != lib->machineorder) != lib->swap)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Unrecognized byte order");
    lib->fileorder = static_cast<int>(order);

    const std::int64_t version = GetWord(lib, base, 0);
    if (version < 1 || version > 5)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Unrecognized version number");
    SetVersion(lib, static_cast<int>(version));
    // A file is writable only if it was opened for writing, is in the extended form and has
    // version 5.
    lib->writable = io->writable && extended && version == 5;

    // Every dataset needs its table entries and an information record in the file.
    const std::int64_t count = GetWord(lib, base, 2 * lib->word);
    // Each dataset needs a table entry of W bytes and an information record of FixedBytes, which
    // bounds the count by the file size: a 10,000-byte version-5 file allows 10,000 / 328 = 30.
    // The INT_MAX margin keeps CapacityFor and later growth inside an int.
    if (count < 0 || count > INT_MAX - VDM_NATLIB_TABLESTEP || count > io->filesize / (FixedBytes(lib) + lib->word))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Read dataset offset");
    // The table locations are taken as stored; the chain reads below check them against the file.
    lib->offtaboff = GetWord(lib, base, 3 * lib->word);
    lib->offtabsize = GetWord(lib, base, 4 * lib->word);
    lib->siztaboff = GetWord(lib, base, 5 * lib->word);
    lib->siztabsize = GetWord(lib, base, 6 * lib->word);
    if (extended)
        for (int w = 0; w < 13; ++w) {
            // Words 7 to 19 of the extended form; a value outside the range of an int is kept as
            // 0.
            const std::int64_t v = GetWord(lib, base, (7 + w) * 8);
            lib->baseinfo[w] = InIntRange(v) ? static_cast<int>(v) : 0;
        }

    const int n = static_cast<int>(count);
    // Tables are sized to whole steps above the count before reading, so the unused entries start
    // at zero.
    if (!SizeTables(lib, CapacityFor(n), 0))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Read dataset offset");
    if (!ReadTable(lib, name, lib->offtaboff, lib->offtabsize, lib->offsets, n, "Read dataset offset") ||
        !ReadTable(lib, name, lib->siztaboff, lib->siztabsize, lib->sizes, n, "Read dataset size"))
        return false;

    Buffer record;
    for (int d = 0; d < n; ++d)
        if (!ReadDataset(lib, name, d, record))
            return false;
    // The dataset count is set only after every record has been read.
    lib->numdatasets = n;
    return true;
}

bool vdm_NatLib_NewFile(vdm_NatLib* lib, const char* name)
{
    vdm_NatLibio* io = lib->io;
    lib->form = io->form;
    // New files always use 8-byte words and the machine's byte order; the version-1 option changes
    // only the field widths.
    lib->word = 8;
    lib->swap = 0;
    lib->fileorder = lib->machineorder;
    SetVersion(lib, lib->version1 ? 1 : 5);
    lib->writable = 1;
    const std::int64_t tablebytes = static_cast<std::int64_t>(VDM_NATLIB_TABLESTEP) * 8;
    // Space for the 800-byte base record and for two tables of 4096 eight-byte entries is
    // allocated; each allocation runs only if the one before it succeeded.
    vdm_NatLibioAllocate(io, kBaseWordsExt * 8, 1, &lib->baseoff, &lib->basesize);
    if (io->ierr == 0)
        vdm_NatLibioAllocate(io, tablebytes, 1, &lib->offtaboff, &lib->offtabsize);
    if (io->ierr == 0)
        vdm_NatLibioAllocate(io, tablebytes, 1, &lib->siztaboff, &lib->siztabsize);
    if (io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Allocation");
    if (!SizeTables(lib, VDM_NATLIB_TABLESTEP, 0))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Allocation");
    for (int& w : lib->baseinfo)
        w = 0; // the first update stamps the date and time
    lib->numdatasets = 0;
    // Marks the file changed, so closing writes the base record, the tables and the header even
    // when nothing was defined.
    lib->dirty = 1;
    return true;
}

bool vdm_NatLib_ReadValues(vdm_NatLib* lib, vdm_Dataset* dataset, std::int64_t bytes, void* values,
                           const char* name)
{
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    const vdm_DiskLoc* diskloc = static_cast<const vdm_DiskLoc*>(pointer);
    if (!diskloc)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_OPERATION, "");
    // A request longer than the stored values is cut to the stored length.
    if (bytes > diskloc->length)
        bytes = diskloc->length;
    // Values held in memory by the disk location are copied instead of read from the file. They
    // are in the file's byte order too, since both paths are swapped below.
    if (diskloc->buffer) {
        std::memcpy(values, diskloc->buffer, static_cast<std::size_t>(bytes));
    } else {
        vdm_NatLibioRead(lib->io, bytes, diskloc->offset, diskloc->size, values);
        if (lib->io->ierr != 0)
            return vdm_NatLib_FailFile(lib, name, "");
    }
    if (lib->swap)
        vdm_NatLib_SwapValues(values, bytes, dataset->datatype);
    return true;
}

bool vdm_NatLib_Count(vdm_NatLib* lib, const char* name)
{
    lib->numnodes = lib->numelems = 0;
    // A connectivity given by the caller takes precedence over anything found in the datasets.
    if (lib->connect) {
        vis_ConnectNumber(lib->connect, 1, &lib->numnodes);
        vis_ConnectNumber(lib->connect, 4, &lib->numelems);
        return true;
    }
    vdm_Library* library = lib->current;
    // Only a search that reports found as 1 yields a dataset; anything else counts as absent.
    const auto entities = [&](const char* dsname) {
        int index = -1, found = 0;
        vdm_LibrarySearch(library, dsname, 1, &index, &found);
        vdm_Dataset* dataset = nullptr;
        if (found == 1)
            vdm_LibraryGetDataset(library, index, &dataset);
        return dataset;
    };
    if (vdm_Dataset* x = entities("X.N"))
        lib->numnodes = x->columns;
    if (vdm_Dataset* e = entities("ELEM.NODE.EL"))
        lib->numelems = e->columns;
    // When either count is still 0, the first two integers of PARAMETER.INT.T replace both counts.
    // For example, X.N with 100 columns and no ELEM.NODE.EL still takes its node count from the
    // parameters.
    if (lib->numnodes != 0 && lib->numelems != 0)
        return true;
    vdm_Dataset* parameters = entities("PARAMETER.INT.T");
    if (!parameters || parameters->datatype != SYS_INTEGER || parameters->length < 2)
        return true;
    int counts[2] = {0, 0};
    if (!vdm_NatLib_ReadValues(lib, parameters, sizeof counts, counts, name))
        return false;
    // Negative counts are stored as 0.
    lib->numnodes = counts[0] > 0 ? counts[0] : 0;
    lib->numelems = counts[1] > 0 ? counts[1] : 0;
    return true;
}

namespace {

// The information record of a dataset for the file: zero-filled, the name over the full N
// bytes, attribute values cut to the value field, in the data's byte order.
bool BuildRecord(vdm_NatLib* lib, vdm_Dataset* dataset, const vdm_DiskLoc* diskloc, Buffer& record,
                 std::int64_t* length)
{
    const std::int64_t W = lib->word, N = lib->namewidth, A = lib->attnamewidth, V = lib->attvalwidth;
    const std::int64_t fixed = FixedBytes(lib);
    const int numatt = dataset->numatt;
    *length = fixed + static_cast<std::int64_t>(numatt) * AttributeBytes(lib);
    if (!record.Reserve(*length))
        return false;
    unsigned char* r = record.bytes;
    // Zeroing first leaves every unused byte of the name, attribute name and value fields as zero
    // padding.
    std::memset(r, 0, static_cast<std::size_t>(*length));
    PutWord(lib, r, 0, diskloc->length);
    PutWord(lib, r, W, diskloc->offset);
    PutWord(lib, r, 2 * W, diskloc->size);
    // strncpy fills at most N bytes; a name of N or more characters is stored without a
    // terminator.
    if (dataset->name)
        std::strncpy(reinterpret_cast<char*>(r + 3 * W), dataset->name, static_cast<std::size_t>(N));
    PutWord(lib, r, 3 * W + N, dataset->length);
    PutWord(lib, r, 4 * W + N, dataset->rows);
    PutWord(lib, r, 5 * W + N, dataset->columns);
    PutWord(lib, r, 6 * W + N, dataset->datatype);
    PutWord(lib, r, 7 * W + N, numatt);
    // As on reading, all words are reversed except the name bytes between word 3 and word 3 + N.
    if (lib->swap)
        for (std::int64_t p = 0; p < fixed; p += W)
            if (p < 3 * W || p >= 3 * W + N)
                SwapWord(lib, r, p);
    for (int a = 0; a < numatt; ++a) {
        unsigned char* field = r + fixed + a * AttributeBytes(lib);
        vdm_Attribute* attribute = nullptr;
        vdm_DatasetGetAttribute(dataset, a, &attribute);
        if (!attribute)
            return false;
        char attname[VDM_ATTRIBUTE_NAME];
        int count = 0, type = 0;
        vdm_AttributeInq(attribute, attname, &count, &type);
        const int item = AttributeItem(type);
        // The count is capped to what the value field holds: with V = 64, a float attribute keeps
        // at most 16 values and a text at most 64 bytes.
        const std::int64_t most = item == 0 ? 0 : item == 1 ? V : V / item;
        if (count > most)
            count = static_cast<int>(most);
        // Zero-filled and 8 bytes longer than an attribute value, so a capped count never reads
        // past it.
        unsigned char value[VDM_ATTRIBUTE_VALUE + 8] = {};
        vdm_AttributeGetValue(attribute, value);
        std::strncpy(reinterpret_cast<char*>(field), attname, static_cast<std::size_t>(A));
        PutWord(lib, field, A, count);
        PutWord(lib, field, A + W, type);
        if (lib->swap) {
            SwapWord(lib, field, A);
            SwapWord(lib, field, A + W);
            if (item > 1)
                SwapItems(value, static_cast<std::int64_t>(count) * item, item);
        }
        // Only count * item bytes are copied; the rest of the value field keeps its zeros, and an
        // unknown type writes no value.
        std::memcpy(field + A + 2 * W, value, static_cast<std::size_t>(count) * item);
    }
    return true;
}

// The base record of the extended form, in the data's byte order.
void BuildBase(vdm_NatLib* lib, unsigned char* base)
{
    std::memset(base, 0, kBaseWordsExt * 8);
    // The date and time are stamped only when words 8 to 13 are all zero, as for a new file or a
    // file never stamped; otherwise the stored stamp stays.
    if (lib->baseinfo[1] == 0 && lib->baseinfo[2] == 0 && lib->baseinfo[3] == 0 && lib->baseinfo[4] == 0 &&
        lib->baseinfo[5] == 0 && lib->baseinfo[6] == 0) {
        int status = 0;
        vsy_DateGet(&status, &lib->baseinfo[1], &lib->baseinfo[2], &lib->baseinfo[3]);
        vsy_TimeGet(&status, &lib->baseinfo[4], &lib->baseinfo[5], &lib->baseinfo[6]);
    }
    lib->baseinfo[0] = VDM_NATLIB_KITVERSION;
    // Words 14 to 19 are refreshed from words 8 to 13 on every update.
    for (int w = 0; w < 6; ++w)
        lib->baseinfo[7 + w] = lib->baseinfo[1 + w];
    // The dataset count written is the file's own, so datasets of appended files are never
    // recorded in it.
    const std::int64_t words[7] = {lib->version,    lib->fileorder,  vdm_NatLib_OwnCount(lib), lib->offtaboff,
                                   lib->offtabsize, lib->siztaboff, lib->siztabsize};
    for (int w = 0; w < 7; ++w)
        PutWord(lib, base, w * 8, words[w]);
    for (int w = 0; w < 13; ++w)
        PutWord(lib, base, (7 + w) * 8, lib->baseinfo[w]);
    // All 100 words are reversed together, since every word of the extended form is 8 bytes wide.
    if (lib->swap)
        SwapItems(base, kBaseWordsExt * 8, 8);
}

// A table in the data's byte order, written over its chain.
bool WriteTable(vdm_NatLib* lib, const char* name, const std::int64_t* table, std::int64_t offset,
                std::int64_t size, const char* detail)
{
    // The whole capacity is written, entries past the last dataset included, which are zero.
    const std::int64_t bytes = static_cast<std::int64_t>(lib->capacity) * 8;
    if (!lib->swap) {
        vdm_NatLibioWrite(lib->io, bytes, offset, size, table);
    } else {
        // A swapped copy is written so that the in-memory table stays in the machine's order for
        // later updates.
        Buffer copy;
        if (!copy.Reserve(bytes))
            return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, detail);
        std::memcpy(copy.bytes, table, static_cast<std::size_t>(bytes));
        SwapItems(copy.bytes, bytes, 8);
        vdm_NatLibioWrite(lib->io, bytes, offset, size, copy.bytes);
    }
    if (lib->io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, detail);
    return true;
}

} // namespace

bool vdm_NatLib_GrowTables(vdm_NatLib* lib, const char* name)
{
    // Keeps the capacity plus one step inside an int.
    if (lib->capacity > INT_MAX - VDM_NATLIB_TABLESTEP)
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_OVERFLOW, "Allocation");
    const int capacity = lib->capacity + VDM_NATLIB_TABLESTEP;
    const int keep = lib->capacity;
    const std::int64_t bytes = static_cast<std::int64_t>(capacity) * 8;
    // The file chains of both tables grow before the memory tables. Going from 4096 to 8192
    // entries makes each chain 65,536 bytes.
    vdm_NatLibioResize(lib->io, bytes, 1, &lib->offtaboff, &lib->offtabsize);
    if (lib->io->ierr == 0)
        vdm_NatLibioResize(lib->io, bytes, 1, &lib->siztaboff, &lib->siztabsize);
    if (lib->io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Allocation");
    if (!SizeTables(lib, capacity, keep))
        return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Allocation");
    return true;
}

bool vdm_NatLib_Update(vdm_NatLib* lib, const char* name)
{
    vdm_NatLibio* io = lib->io;
    // Tables of a file written elsewhere may be shorter than their capacity.
    const std::int64_t tablebytes = static_cast<std::int64_t>(lib->capacity) * 8;
    // The table chains are resized before the base record is built, because a resize can move them
    // and the base record stores their offsets and sizes.
    vdm_NatLibioResize(io, tablebytes, 1, &lib->offtaboff, &lib->offtabsize);
    if (io->ierr == 0)
        vdm_NatLibioResize(io, tablebytes, 1, &lib->siztaboff, &lib->siztabsize);
    if (io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Allocation");

    unsigned char base[kBaseWordsExt * 8];
    BuildBase(lib, base);
    vdm_NatLibioWrite(io, kBaseWordsExt * 8, lib->baseoff, lib->basesize, base);
    if (io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Write base size");

    Buffer record;
    const int own = vdm_NatLib_OwnCount(lib);
    for (int d = 0; d < own; ++d) {
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(lib->root, d, &dataset);
        void* pointer = nullptr;
        if (dataset)
            vdm_DatasetGetUserPtr(dataset, &pointer);
        vdm_DiskLoc* diskloc = static_cast<vdm_DiskLoc*>(pointer);
        if (!diskloc || !diskloc->changed)
            continue;
        std::int64_t length = 0;
        if (!BuildRecord(lib, dataset, diskloc, record, &length))
            return vdm_NatLib_Fail(lib, name, SYS_ERROR_MEMORY, "Write dataset information");
        // A dataset that already has a record resizes its chain; a dataset with size 0 gets a new
        // chain. Either way the call updates the dataset's table entry.
        if (lib->sizes[d] != 0)
            vdm_NatLibioResize(io, length, 0, &lib->offsets[d], &lib->sizes[d]);
        else
            vdm_NatLibioAllocate(io, length, 0, &lib->offsets[d], &lib->sizes[d]);
        if (io->ierr == 0)
            vdm_NatLibioWrite(io, length, lib->offsets[d], lib->sizes[d], record.bytes);
        if (io->ierr != 0)
            return vdm_NatLib_FailFile(lib, name, "Write dataset information");
        // The changed mark is cleared only after a successful write, so a failed update rewrites
        // this record next time.
        diskloc->changed = 0;
    }

    // The tables are written after the records, because allocating and resizing records changes
    // their entries.
    if (!WriteTable(lib, name, lib->offsets, lib->offtaboff, lib->offtabsize, "Disk write offsets") ||
        !WriteTable(lib, name, lib->sizes, lib->siztaboff, lib->siztabsize, "Disk write sizes"))
        return false;
    // The header goes last, after every block it covers has been written.
    vdm_NatLibioWriteHeader(io);
    if (io->ierr != 0)
        return vdm_NatLib_FailFile(lib, name, "Disk update");
    // The file counts as unchanged only when every step succeeded; any earlier failure leaves it
    // marked for the next update.
    lib->dirty = 0;
    return true;
}
