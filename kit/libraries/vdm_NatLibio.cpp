/*
 * Keeps a library's native file as chains of blocks: a record fills one or more blocks, and each
 * block ends in a trailer holding the offset and size of the next block, with (0, 0) ending the
 * chain. The header holds the magic, which fixes the form and byte order, then the head of the
 * free list and the end offset where new blocks are appended. Open reads or writes that header.
 * Allocate, Resize and Free take blocks from the free list or the file's end and put chains back
 * on the list. Read and Write walk a chain to move a record's bytes. The public calls return
 * nothing and report failure only through the code left in ierr.
 */
#include "kit/libraries/vdm_NatLibio.h"

#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"

namespace {

const std::int64_t kInt64Max = INT64_MAX;

// Records the code and returns false, so helpers can chain their steps with || and stop at the
// first failure.
bool Fail(vdm_NatLibio* io, int code)
{
    io->ierr = code;
    return false;
}

// Moves exactly n bytes at the byte position, so a short read or write counts as a file error.
// With n of zero it succeeds without touching the stream.
bool ReadAt(vdm_NatLibio* io, std::int64_t position, std::int64_t n, void* buffer)
{
    if (n == 0)
        return true;
    if (!qplatform::streamSeek(io->file, position, SEEK_SET) ||
        std::fread(buffer, 1, static_cast<std::size_t>(n), io->file) != static_cast<std::size_t>(n))
        return Fail(io, SYS_ERROR_FILE);
    return true;
}

bool WriteAt(vdm_NatLibio* io, std::int64_t position, std::int64_t n, const void* buffer)
{
    if (n == 0)
        return true;
    if (!qplatform::streamSeek(io->file, position, SEEK_SET) ||
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), io->file) != static_cast<std::size_t>(n))
        return Fail(io, SYS_ERROR_FILE);
    // filesize follows the furthest byte written, so blocks appended in this session pass the
    // bounds that Locate checks against it.
    if (position + n > io->filesize)
        io->filesize = position + n;
    return true;
}

// Two header or trailer fields in the file's form and byte order.
void EncodePair(const vdm_NatLibio* io, std::int64_t a, std::int64_t b, unsigned char* bytes)
{
    // A trailer of 8 holds two 32-bit fields, so the values are narrowed to 32 bits; a trailer of
    // 16 holds two 64-bit fields. When swap is set, each field is reversed on its own.
    if (io->trailer == 8) {
        const std::int32_t w[2] = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
        std::memcpy(bytes, w, 8);
        if (io->swap)
            vsy_Swap4(bytes, 8);
    } else {
        const std::int64_t w[2] = {a, b};
        std::memcpy(bytes, w, 16);
        if (io->swap)
            vsy_Swap8(bytes, 16);
    }
}

void DecodePair(const vdm_NatLibio* io, unsigned char* bytes, std::int64_t* a, std::int64_t* b)
{
    // The byte reversal is done in place, so the caller's buffer is changed.
    if (io->trailer == 8) {
        if (io->swap)
            vsy_Swap4(bytes, 8);
        std::int32_t w[2];
        std::memcpy(w, bytes, 8);
        *a = w[0];
        *b = w[1];
    } else {
        if (io->swap)
            vsy_Swap8(bytes, 16);
        std::int64_t w[2];
        std::memcpy(w, bytes, 16);
        *a = w[0];
        *b = w[1];
    }
}

// The byte position of a block, once the block is known to lie inside the file, past the
// header, and to be at least a trailer long.
bool Locate(vdm_NatLibio* io, std::int64_t offset, std::int64_t size, std::int64_t* position)
{
    // The offset counts units of io->unit (256 in the 32U form, otherwise 1), and the division
    // keeps offset * unit from overflowing. For example, offset 2 with unit 256 is byte 512, which
    // must not lie inside the header and must leave size bytes before the file's end.
    if (offset < 0 || size < io->trailer || offset > kInt64Max / io->unit)
        return Fail(io, SYS_ERROR_FORMAT);
    const std::int64_t p = offset * io->unit;
    if (p < io->headersize || p > io->filesize || size > io->filesize - p)
        return Fail(io, SYS_ERROR_FORMAT);
    *position = p;
    return true;
}

// A walk along a chain: the blocks it visits add up to at most the file's size, which no
// chain of a sound file exceeds; a cycle runs into this bound.
struct Walk
{
    std::int64_t bytes = 0;
};

bool Visit(vdm_NatLibio* io, Walk& walk, std::int64_t size)
{
    walk.bytes += size;
    // For example, in a 1000-byte file, a chain that keeps looping back to one 72-byte block fails
    // on the fourteenth visit, when the total reaches 1008.
    if (walk.bytes > io->filesize)
        return Fail(io, SYS_ERROR_FORMAT);
    return true;
}

bool ReadTrailer(vdm_NatLibio* io, std::int64_t position, std::int64_t size, std::int64_t* offset,
                 std::int64_t* next)
{
    unsigned char bytes[16];
    // The trailer is the block's last trailer bytes. For a block at byte 100 of size 72 with a
    // 16-byte trailer, it is read from byte 156.
    if (!ReadAt(io, position + size - io->trailer, io->trailer, bytes))
        return false;
    DecodePair(io, bytes, offset, next);
    return true;
}

bool WriteTrailer(vdm_NatLibio* io, std::int64_t position, std::int64_t size, std::int64_t offset,
                  std::int64_t next)
{
    unsigned char bytes[16];
    EncodePair(io, offset, next, bytes);
    return WriteAt(io, position + size - io->trailer, io->trailer, bytes);
}

bool Changeable(vdm_NatLibio* io)
{
    // Only an open, writable file in a 64-bit form may be changed, so files with 8-byte trailers
    // can only be read here. Because these forms have a unit of 1, byte positions can serve as
    // offsets.
    if (!io->file || !io->writable || io->trailer != 16)
        return Fail(io, SYS_ERROR_OPERATION);
    return true;
}

// A new block for length bytes at the end of the file; its trailer is written, so the file
// always covers every block handed out.
bool Append(vdm_NatLibio* io, std::int64_t length, std::int64_t* offset, std::int64_t* size)
{
    // Checks that endoff + length + trailer cannot overflow. For example, endoff 1000 with length
    // 40 and a 16-byte trailer gives a 56-byte block at 1000 whose (0, 0) trailer is written at
    // 1040, and endoff becomes 1056.
    if (length > kInt64Max - io->trailer - io->endoff)
        return Fail(io, SYS_ERROR_VALUE);
    const std::int64_t s = length + io->trailer;
    const std::int64_t p = io->endoff;
    if (!WriteTrailer(io, p, s, 0, 0))
        return false;
    io->endoff += s;
    *offset = p;
    *size = s;
    return true;
}

// The last block of the chain at (offset, size): its position and size.
bool LastBlock(vdm_NatLibio* io, std::int64_t offset, std::int64_t size, std::int64_t* position,
               std::int64_t* lastsize)
{
    Walk walk;
    // Follows the trailers until one reads (0, 0); the Walk bound stops a chain that loops.
    for (;;) {
        std::int64_t p = 0;
        if (!Locate(io, offset, size, &p) || !Visit(io, walk, size))
            return false;
        std::int64_t nextoff = 0, nextsize = 0;
        if (!ReadTrailer(io, p, size, &nextoff, &nextsize))
            return false;
        if (nextoff == 0 && nextsize == 0) {
            *position = p;
            *lastsize = size;
            return true;
        }
        offset = nextoff;
        size = nextsize;
    }
}

bool AllocateBlocks(vdm_NatLibio* io, std::int64_t length, int takehead, std::int64_t* offset,
                    std::int64_t* size)
{
    const bool empty = io->freesize == 0;
    // Takehead uses only the head free block, and only when its capacity exceeds length. A 72-byte
    // head with a 16-byte trailer holds 56 bytes, so a length of 55 takes it and a length of 56
    // appends instead. The whole block is handed out with its trailer cleared, and the head moves
    // to the next free block.
    if (takehead) {
        if (empty || io->freesize - io->trailer <= length)
            return Append(io, length, offset, size);
        std::int64_t p = 0, nextoff = 0, nextsize = 0;
        if (!Locate(io, io->freeoff, io->freesize, &p) || !ReadTrailer(io, p, io->freesize, &nextoff, &nextsize) ||
            !WriteTrailer(io, p, io->freesize, 0, 0))
            return false;
        *offset = io->freeoff;
        *size = io->freesize;
        io->freeoff = nextoff;
        io->freesize = nextsize;
        return true;
    }
    if (empty)
        return Append(io, length, offset, size);
    // Free blocks from the head in chain order until they hold the length; the head moves
    // behind the last one taken, or the list is used up and a block for the rest is appended.
    Walk walk;
    std::int64_t curoff = io->freeoff, cursize = io->freesize, held = 0;
    std::int64_t headoff = 0, headsize = 0;
    for (;;) {
        std::int64_t p = 0, nextoff = 0, nextsize = 0;
        if (!Locate(io, curoff, cursize, &p) || !Visit(io, walk, cursize) ||
            !ReadTrailer(io, p, cursize, &nextoff, &nextsize))
            return false;
        // For example, free blocks of 40 and 56 bytes with 16-byte trailers hold 24 and then 64
        // bytes in all. A length of 50 takes both blocks, clears the second one's trailer, and
        // makes that block's old next the new head.
        held += cursize - io->trailer;
        if (held >= length) {
            if (!WriteTrailer(io, p, cursize, 0, 0))
                return false;
            headoff = nextoff;
            headsize = nextsize;
            break;
        }
        // When the list runs out, the appended block is linked behind the last free block and the
        // head stays (0, 0), so the list is left empty.
        if (nextoff == 0 && nextsize == 0) {
            std::int64_t addoff = 0, addsize = 0;
            if (!Append(io, length - held, &addoff, &addsize) || !WriteTrailer(io, p, cursize, addoff, addsize))
                return false;
            break;
        }
        curoff = nextoff;
        cursize = nextsize;
    }
    *offset = io->freeoff;
    *size = io->freesize;
    // The chain handed out always starts at the old head.
    io->freeoff = headoff;
    io->freesize = headsize;
    return true;
}

} // namespace

// If vsy_Malloc returns null, the constructor reports it and null is returned.
vdm_NatLibio* vdm_NatLibioBegin()
{
    vdm_NatLibio* io = static_cast<vdm_NatLibio*>(vsy_Malloc(sizeof(vdm_NatLibio)));
    vdm_NatLibio_Construct(io);
    return io;
}

void vdm_NatLibio_Construct(vdm_NatLibio* io)
{
    if (!io) {
        vsy_ErrorReport("NatLibio", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The defaults are the widths of the 64-bit forms with no form set; Open sets the real form.
    io->ierr = 0;
    io->file = nullptr;
    io->writable = 0;
    io->form = 0;
    io->unit = 1;
    io->trailer = 16;
    io->headersize = 28;
    io->swap = 0;
    io->freeoff = 0;
    io->freesize = 0;
    io->endoff = 0;
    io->filesize = 0;
}

// Closes the file without checking the close result, then frees the state.
void vdm_NatLibioEnd(vdm_NatLibio* io)
{
    if (!io)
        return;
    if (io->file)
        std::fclose(io->file);
    vsy_Free(io);
}

namespace {

// The form of a magic as read: 0 when it is none of the four.
int FormOf(std::int32_t magic)
{
    switch (magic) {
    case VDM_NATLIBIO_MAGIC32: return VDM_NATLIBIO_FORM32;
    case VDM_NATLIBIO_MAGIC32U: return VDM_NATLIBIO_FORM32U;
    case VDM_NATLIBIO_MAGIC64: return VDM_NATLIBIO_FORM64;
    case VDM_NATLIBIO_MAGIC64X: return VDM_NATLIBIO_FORM64X;
    default: return 0;
    }
}

// The 32U form counts offsets in 256-byte units. The 64-bit forms use 16-byte trailers and a
// 28-byte header (magic 4, free pair 16, end offset 8); the others use 8-byte trailers and a
// 16-byte header (4 + 8 + 4).
void SetForm(vdm_NatLibio* io, int form)
{
    io->form = form;
    const bool wide = form == VDM_NATLIBIO_FORM64 || form == VDM_NATLIBIO_FORM64X;
    io->unit = form == VDM_NATLIBIO_FORM32U ? 256 : 1;
    io->trailer = wide ? 16 : 8;
    io->headersize = wide ? 28 : 16;
}

// Any other form, including 0, gives the 64X magic.
std::int32_t MagicOf(int form)
{
    switch (form) {
    case VDM_NATLIBIO_FORM32: return VDM_NATLIBIO_MAGIC32;
    case VDM_NATLIBIO_FORM32U: return VDM_NATLIBIO_MAGIC32U;
    case VDM_NATLIBIO_FORM64: return VDM_NATLIBIO_MAGIC64;
    default: return VDM_NATLIBIO_MAGIC64X;
    }
}

// The header of an existing file: magic, byte order and the three fields.
bool ReadHeader(vdm_NatLibio* io)
{
    unsigned char bytes[28];
    if (io->filesize < 4 || !ReadAt(io, 0, 4, bytes))
        return Fail(io, SYS_ERROR_FILE);
    std::int32_t magic = 0;
    std::memcpy(&magic, bytes, 4);
    // A magic that matches no form as read is tried again byte-reversed. A match then means the
    // file has the other byte order, and every later field is reversed.
    int form = FormOf(magic);
    if (form == 0) {
        vsy_Swap4(&magic, 4);
        form = FormOf(magic);
        io->swap = 1;
    }
    if (form == 0)
        return Fail(io, SYS_ERROR_FILE);
    SetForm(io, form);
    if (io->filesize < io->headersize || !ReadAt(io, 4, io->headersize - 4, bytes))
        return Fail(io, SYS_ERROR_FILE);
    std::int64_t end = 0, unused = 0;
    DecodePair(io, bytes, &io->freeoff, &io->freesize);
    unsigned char last[16] = {};
    // bytes holds the header from file byte 4 on: the free pair fills the first trailer bytes and
    // the end offset the next half-trailer. That half is copied into a zeroed pair so that it
    // decodes as the first field.
    std::memcpy(last, bytes + 2 * (io->trailer / 2), static_cast<std::size_t>(io->trailer / 2));
    DecodePair(io, last, &end, &unused);
    io->endoff = end;
    if (io->freesize < 0 || io->freeoff < 0 || end < 0)
        return Fail(io, SYS_ERROR_FORMAT);
    // Blocks are appended at the end offset: in a file to be changed it must lie between
    // the header and the file's end.
    if (io->writable && (end > io->filesize / io->unit || end * io->unit < io->headersize))
        return Fail(io, SYS_ERROR_FORMAT);
    return true;
}

} // namespace

void vdm_NatLibioOpen(vdm_NatLibio* io, const char* fileName, int mode, int* existed)
{
    // Reopening closes the previous file first, and the position fields are reset so that none
    // carry over.
    if (io->file)
        vdm_NatLibioClose(io);
    io->swap = 0;
    io->freeoff = io->freesize = io->endoff = io->filesize = 0;
    if (mode < VDM_NATLIBIO_READORCREATE || mode > VDM_NATLIBIO_UPDATE) {
        io->ierr = SYS_ERROR_VALUE;
        return;
    }
    // A directory, FIFO or device is never opened: a FIFO would block the open.
    if (!fileName || !*fileName || qplatform::isNonRegularFileUtf8(fileName)) {
        io->ierr = SYS_ERROR_FILE;
        return;
    }
    bool create = mode == VDM_NATLIBIO_CREATE;
    if (mode == VDM_NATLIBIO_READORCREATE)
        create = !qplatform::fileAccessUtf8(fileName, 3);
    // wb+ empties an existing file and rb+ keeps it for update. A file opened with rb is not
    // writable, so Changeable refuses every change to it.
    const char* how = create ? "wb+" : mode == VDM_NATLIBIO_UPDATE ? "rb+" : "rb";
    io->file = vsy_FileOpen(fileName, how);
    if (!io->file) {
        io->ierr = SYS_ERROR_FILE;
        return;
    }
    io->writable = create || mode == VDM_NATLIBIO_UPDATE;
    if (create) {
        // A new file gets the 64X form, and its first block is appended right after the 28-byte
        // header. Writing the header also raises filesize to 28 through WriteAt.
        SetForm(io, VDM_NATLIBIO_FORM64X);
        io->endoff = io->headersize;
        vdm_NatLibioWriteHeader(io);
    } else {
        io->filesize = qplatform::streamLength(io->file);
        ReadHeader(io);
    }
    // Any nonzero code closes the file again, including a code already left in ierr before this
    // call. existed is set only on success.
    if (io->ierr != 0) {
        std::fclose(io->file);
        io->file = nullptr;
        io->writable = 0;
        return;
    }
    *existed = create ? 0 : 1;
}

void vdm_NatLibioClose(vdm_NatLibio* io)
{
    if (!io->file)
        return;
    // A failed close is reported, but the state is reset either way.
    if (std::fclose(io->file) != 0)
        io->ierr = SYS_ERROR_FILE;
    io->file = nullptr;
    io->writable = 0;
}

void vdm_NatLibioBaseOffset(vdm_NatLibio* io, std::int64_t* offset, std::int64_t* size)
{
    // Gives the fixed place of the base record for each form. In the 32 and 64 forms the record
    // starts right after the header (16 and 28 bytes). In the 32U form, offset 1 is byte 256
    // through the unit.
    switch (io->form) {
    case VDM_NATLIBIO_FORM32: *offset = 16; *size = 36; break;
    case VDM_NATLIBIO_FORM32U: *offset = 1; *size = 36; break;
    case VDM_NATLIBIO_FORM64: *offset = 28; *size = 72; break;
    default: *offset = 28; *size = 816; break;
    }
}

void vdm_NatLibioAllocate(vdm_NatLibio* io, std::int64_t length, int takehead, std::int64_t* offset,
                          std::int64_t* size)
{
    if (length < 0) {
        io->ierr = SYS_ERROR_VALUE;
        return;
    }
    if (Changeable(io))
        AllocateBlocks(io, length, takehead, offset, size);
}

void vdm_NatLibioFree(vdm_NatLibio* io, std::int64_t offset, std::int64_t size)
{
    if (offset < 0 || size < 0) {
        io->ierr = SYS_ERROR_VALUE;
        return;
    }
    // A size of zero stands for an empty chain, so nothing is freed.
    if (size == 0 || !Changeable(io))
        return;
    std::int64_t p = 0, lastsize = 0;
    // The freed chain's last trailer is pointed at the old head and the chain becomes the new
    // head, so the list is a stack of whole chains. If the walk fails, the head stays as it was.
    if (!LastBlock(io, offset, size, &p, &lastsize) || !WriteTrailer(io, p, lastsize, io->freeoff, io->freesize))
        return;
    io->freeoff = offset;
    io->freesize = size;
}

void vdm_NatLibioResize(vdm_NatLibio* io, std::int64_t length, int takehead, std::int64_t* offset,
                        std::int64_t* size)
{
    if (length < 0 || *offset < 0 || *size < 0) {
        io->ierr = SYS_ERROR_VALUE;
        return;
    }
    if (!Changeable(io))
        return;
    // An empty chain is simply allocated anew, with takehead applied as in Allocate.
    if (*size == 0) {
        AllocateBlocks(io, length, takehead, offset, size);
        return;
    }
    Walk walk;
    std::int64_t curoff = *offset, cursize = *size, held = 0;
    for (;;) {
        std::int64_t p = 0, nextoff = 0, nextsize = 0;
        if (!Locate(io, curoff, cursize, &p) || !Visit(io, walk, cursize) ||
            !ReadTrailer(io, p, cursize, &nextoff, &nextsize))
            return;
        held += cursize - io->trailer;
        const bool last = nextoff == 0 && nextsize == 0;
        // For example, with 72-byte blocks (56 usable) and a length of 100, the first block holds
        // 56 and the second brings the total to 112. The chain is cut after the second block and
        // any blocks behind it are freed.
        if (held >= length) {
            if (!last) {
                // The blocks behind go to the free list, this one ends the chain.
                if (!WriteTrailer(io, p, cursize, 0, 0))
                    return;
                vdm_NatLibioFree(io, nextoff, nextsize);
            }
            return;
        }
        // When the chain is too short, blocks for the remainder are allocated and linked behind
        // its last block.
        if (last) {
            std::int64_t addoff = 0, addsize = 0;
            if (AllocateBlocks(io, length - held, takehead, &addoff, &addsize))
                WriteTrailer(io, p, cursize, addoff, addsize);
            return;
        }
        curoff = nextoff;
        cursize = nextsize;
    }
}

namespace {

// Walks the chain of a record of length bytes, handing each block's part to `move`.
template <typename Move>
bool WalkRecord(vdm_NatLibio* io, std::int64_t length, std::int64_t offset, std::int64_t size, Move move)
{
    if (length < 0 || offset < 0 || size < 0)
        return Fail(io, SYS_ERROR_VALUE);
    if (!io->file)
        return Fail(io, SYS_ERROR_FILE);
    Walk walk;
    std::int64_t done = 0;
    // Each block gives at most its capacity. For example, a length of 100 over 72-byte blocks
    // moves 56 bytes and then 44. The trailer of the last block used is never read, so blocks
    // beyond the length are ignored. A length of 0 returns without locating any block.
    while (done < length) {
        std::int64_t p = 0;
        if (!Locate(io, offset, size, &p) || !Visit(io, walk, size))
            return false;
        const std::int64_t capacity = size - io->trailer;
        const std::int64_t part = length - done < capacity ? length - done : capacity;
        if (!move(p, done, part))
            return false;
        done += part;
        if (done == length)
            break;
        if (!ReadTrailer(io, p, size, &offset, &size))
            return false;
        if (offset == 0 && size == 0) // the chain ends before the record does
            return Fail(io, SYS_ERROR_FORMAT);
    }
    return true;
}

} // namespace

void vdm_NatLibioRead(vdm_NatLibio* io, std::int64_t length, std::int64_t offset, std::int64_t size,
                      void* buffer)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    // Each part lands at its running position in the buffer, so the buffer must hold length bytes.
    WalkRecord(io, length, offset, size, [&](std::int64_t position, std::int64_t done, std::int64_t part) {
        return ReadAt(io, position, part, bytes + done);
    });
}

void vdm_NatLibioWrite(vdm_NatLibio* io, std::int64_t length, std::int64_t offset, std::int64_t size,
                       const void* buffer)
{
    if (!Changeable(io))
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    const bool written =
        WalkRecord(io, length, offset, size, [&](std::int64_t position, std::int64_t done, std::int64_t part) {
            return WriteAt(io, position, part, bytes + done);
        });
    // The stream is flushed once, after the whole record is written, and a failed flush is
    // reported.
    if (written && std::fflush(io->file) != 0)
        io->ierr = SYS_ERROR_FILE;
}

void vdm_NatLibioWriteHeader(vdm_NatLibio* io)
{
    if (!Changeable(io))
        return;
    // The zeroed buffer holds the magic, then the free pair, then only the first half of the
    // (endoff, 0) pair, which is the layout ReadHeader decodes.
    unsigned char bytes[28] = {};
    std::int32_t magic = MagicOf(io->form);
    if (io->swap)
        vsy_Swap4(&magic, 4);
    std::memcpy(bytes, &magic, 4);
    EncodePair(io, io->freeoff, io->freesize, bytes + 4);
    unsigned char last[16];
    EncodePair(io, io->endoff, 0, last);
    std::memcpy(bytes + 4 + io->trailer, last, static_cast<std::size_t>(io->trailer / 2));
    if (WriteAt(io, 0, io->headersize, bytes) && std::fflush(io->file) != 0)
        io->ierr = SYS_ERROR_FILE;
}
