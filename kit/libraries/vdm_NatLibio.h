#pragma once
// The block file under the native dataset library (vdm_NatLib.h): a file of variable-size
// blocks, each addressed by (offset, size), that hands out space for records of any length
// and takes it back into a free list.
//
//   header   magic, free-list head (offset, size), end offset
//   block    size bytes: size - trailer bytes of record, then the trailer, the (offset, size)
//            of the next block of the same record, (0, 0) at the end of the record
//
// A record is stored in a chain of blocks, each contributing its capacity (size - trailer)
// in chain order. Four forms:
//
//   magic    offsets                       header  trailer  base record (offset, size)
//   101491   int32, bytes                  16      8        (16, 36)
//   31601    int32, 256-byte units         16      8        (1, 36)
//   82610    int64, bytes                  28      16       (28, 72)
//   32411    int64, bytes (extended form)  28      16       (28, 816)
//
// The int64 header fields start at byte 4. A file whose magic reads reversed is byte-swapped:
// its header fields and trailers are reversed on reading and writing (the records' contents
// are the caller's). New files are of the extended form: magic 32411, free list (0, 0), end
// offset 28.
//
// Every offset and size read from the file is checked before it is used: a block lies inside
// the file and is at least a trailer long, and a chain whose blocks add up to more than the
// file holds (a cycle, or blocks shared between chains) is a format error, as is a chain that
// ends before its record does. So a hostile file ends a walk with an error, never a hang.
//
// Nothing here reports through the kit's error handler: failures leave a code in the flag
// (read and cleared with vsy_ObjectError), and the library reports it once under its own
// operation's name: SYS_ERROR_FILE (6) a file that cannot be opened, read or written, or
// does not start with a magic; SYS_ERROR_VALUE (1) a negative length or size;
// SYS_ERROR_FORMAT (12) offsets, sizes or chains that do not fit the file; SYS_ERROR_OPERATION
// (8) a change to a file opened for reading or of a 32-bit form (written by no one here).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NATLIBIO_MAGIC32 = 101491,  // 32-bit, offsets in bytes
    VDM_NATLIBIO_MAGIC32U = 31601,  // 32-bit, offsets in 256-byte units
    VDM_NATLIBIO_MAGIC64 = 82610,   // 64-bit
    VDM_NATLIBIO_MAGIC64X = 32411   // 64-bit extended
};

// Forms of a file.
enum {
    VDM_NATLIBIO_FORM32 = 1,
    VDM_NATLIBIO_FORM32U = 2,
    VDM_NATLIBIO_FORM64 = 3,
    VDM_NATLIBIO_FORM64X = 4
};

// Open modes.
enum {
    VDM_NATLIBIO_READORCREATE = 0, // an existing file is read, a missing one created
    VDM_NATLIBIO_READ = 1,         // "rb"
    VDM_NATLIBIO_CREATE = 2,       // "wb+": a new, empty file
    VDM_NATLIBIO_UPDATE = 3        // "rb+"
};

struct vdm_NatLibio
{
    int ierr;
    std::FILE* file;         // null while closed
    int writable;            // opened for writing
    int form;                // VDM_NATLIBIO_FORM...
    int unit;                // bytes per offset unit: 1, or 256 for FORM32U
    int trailer;             // 8 or 16
    int headersize;          // 16 or 28
    int swap;                // header fields and trailers are byte-reversed
    std::int64_t freeoff;    // head of the free list, (0, 0) when empty
    std::int64_t freesize;
    std::int64_t endoff;     // where the next appended block goes
    std::int64_t filesize;   // bytes the file holds
};

vdm_NatLibio* vdm_NatLibioBegin();
void vdm_NatLibio_Construct(vdm_NatLibio* io);
// Closes the file when open, then frees the record.
void vdm_NatLibioEnd(vdm_NatLibio* io);

// Opens the file in the mode. An existing file (*existed 1) must start with one of the
// four magics (in either byte order) and a header that fits the file; a new one (*existed 0)
// gets the header of the extended form (written at once). A file that is not a regular file
// is refused.
void vdm_NatLibioOpen(vdm_NatLibio* io, const char* fileName, int mode, int* existed);
// Closes the file (a close that fails is SYS_ERROR_FILE); nothing when closed.
void vdm_NatLibioClose(vdm_NatLibio* io);
// Where the form's base record lies: its first block's offset and size.
void vdm_NatLibioBaseOffset(vdm_NatLibio* io, std::int64_t* offset, std::int64_t* size);

// Space for a record of length bytes; its first block's location is handed out.
// takehead 1 (data records, tables): the free list's head block when it is larger than
// length + trailer, else a new block at the end. takehead 0 (information records): blocks
// from the head of the free list in chain order until they hold the length, with a block
// for what is still missing appended behind them; a new block when the list is empty.
// The last block's trailer is (0, 0).
void vdm_NatLibioAllocate(vdm_NatLibio* io, std::int64_t length, int takehead, std::int64_t* offset,
                          std::int64_t* size);
// Puts the chain at (offset, size) at the head of the free list ((0, 0): nothing).
void vdm_NatLibioFree(vdm_NatLibio* io, std::int64_t offset, std::int64_t size);
// Makes the chain at (offset, size) hold length bytes: blocks beyond the length are freed,
// missing space is allocated (with the flag) and linked behind its last block. The first
// block stays; an empty location ((0, 0)) is allocated afresh.
void vdm_NatLibioResize(vdm_NatLibio* io, std::int64_t length, int takehead, std::int64_t* offset,
                        std::int64_t* size);
// Reads (writes) the first length bytes of the record whose chain starts at (offset, size).
// A write is flushed.
void vdm_NatLibioRead(vdm_NatLibio* io, std::int64_t length, std::int64_t offset, std::int64_t size,
                      void* buffer);
void vdm_NatLibioWrite(vdm_NatLibio* io, std::int64_t length, std::int64_t offset, std::int64_t size,
                       const void* buffer);
// Writes the header: magic, free-list head and end offset.
void vdm_NatLibioWriteHeader(vdm_NatLibio* io);
