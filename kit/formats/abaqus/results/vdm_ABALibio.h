#pragma once
// The record reader of Abaqus result files (.fil). It owns the file and delivers one record
// at a time: its length in words (counting the length and the key words), its key and its
// data words, 8 bytes each. It reads the three forms result files come in:
//   - binary in the machine's byte order: blocks of L bytes (taken from the file), each
//     framed as a Fortran sequential record (4-byte length, L bytes, 4-byte length); the
//     8-byte words of all blocks form one stream of records, which may cross blocks;
//   - binary in the other byte order: the reader reverses the 32-bit integers it
//     interprets (framing length, record length and key) but delivers data words as
//     stored; query 2 tells the caller to reverse the halves of the data words it uses;
//   - ASCII: lines of 80 characters followed by one or two line-end characters; a record
//     is '*' followed by words that run on across line ends: 'I' (two characters digit
//     count n, then n digits), 'D' (22 characters, a Fortran real) or 'A' (8 characters).
//     Delivered as words: an 'I' as a 32-bit integer in the first 4 bytes of its slot (the
//     other 4 bytes are not written), a 'D' as a double, an 'A' as its 8 characters.
// The reader interprets nothing but lengths and keys; the library gives meaning to keys
// and data. A record whose data words do not fit the caller's buffer (query 1) is refused.
//
// Kept in memory: one block (or line) of the file. Moving to a marked position inside the
// block in memory does not touch the file.
#include <cstdint>
#include <cstdio>

struct vdm_ABALibio
{
    int ierr;                  // error of the last write failure (0 or SYS_ERROR_FILE)
    std::FILE* file;           // null until opened
    std::int64_t fileSize;     // bytes (read mode)
    int mode;                  // 1 read (default), any other value write
    int ascii;                 // form: ASCII text
    int swap;                  // form: binary in the other byte order
    int blockBytes;            // L: bytes per block; 4096 for the ASCII form
    int unitChars;             // characters (ASCII: 80) or bytes (binary: L) of data per unit
    int unitStride;            // file bytes per block or line: L + 8, or 81 or 82
    unsigned char* buffer;     // the block (framing included) or the line in memory
    std::int64_t offset;       // file offset of the block or line that holds the position
    int loaded;                // the buffer holds the block or line at `offset`
    int position;              // byte (binary) or character (ASCII) position of the next word
    std::int64_t loads;        // blocks or lines read from the file since the open
    unsigned char* writeBlock; // write mode: 4096 bytes
    int writeCount;            // bytes of the write block in use
};

// A new reader in read mode with no file; null when the allocation fails.
vdm_ABALibio* vdm_ABALibioBegin();
// Sets the mode (1 read, anything else write); ignored while a file is open.
void vdm_ABALibioSetMode(vdm_ABALibio* reader, int mode);
// Opens the file by UTF-8 name ("rb" in read mode, "wb" otherwise; a file still open is
// closed first). error: 0; SYS_ERROR_FILE when the file cannot be opened;
// SYS_ERROR_FORMAT when the form is not recognised or the file is too short for its
// first block or line (the reader then keeps no file). In read mode the position is then
// at the first record; in write mode a zeroed write block is ready.
void vdm_ABALibioOpen(vdm_ABALibio* reader, const char* fileName, int* error);
// what 1: bytes of a buffer that holds the data words of any record the reader delivers
// (L; 4096 for the ASCII form); 2: the byte-swap flag; 3: 8-byte words in the write block.
// Other values leave value unchanged.
void vdm_ABALibioInq(vdm_ABALibio* reader, int what, int* value);
// Reads the next record: length N (words, length and key included), key, and the N - 2
// data words into data. status 0: read. 1: the file ends or a block or line cannot be
// read in full, the text is not a record (no '*', a word of another type, a number that
// does not read), or no file is open for reading. 2: N below 2, or more data words than
// query 1 allows. With status 2 nothing else is written.
void vdm_ABALibioRead(vdm_ABALibio* reader, int* length, int* key, void* data, int* status);
// The mark of the next record: position in its block or line and the block's file offset.
void vdm_ABALibioGetPos(vdm_ABALibio* reader, int* position, std::int64_t* offset);
// Makes the next read start at a mark taken with GetPos. Within the block in memory the
// file is not touched; otherwise the block is read when the next record needs it (a mark
// that is not a place of this file makes that read give status 1).
void vdm_ABALibioSetPos(vdm_ABALibio* reader, int position, std::int64_t offset);
// Write mode: writes the write block framed as one Fortran record of 4096 bytes, then
// zeroes it. 0 on success; 1 on a failed write (error SYS_ERROR_FILE kept in the reader)
// or when no file is open for writing.
int vdm_ABALibioFlush(vdm_ABALibio* reader);
// Closes the file (write mode: after flushing a write block that holds bytes) and frees
// the buffers. The reader itself is freed by its owner with vsy_Free.
void vdm_ABALibioClose(vdm_ABALibio* reader);
