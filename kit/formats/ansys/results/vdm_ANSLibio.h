#pragma once
// The record file of ANSYS binary result files (.rst, .rth, .rmg, .rfl): a sequence of
// records of 4-byte words, possibly split over a family of numbered files. It knows the
// framing, byte order and release of the file and reads one record at a time as 32-bit
// integers or as doubles; it knows nothing of what the records mean (the result library
// vdm_ANSLib gives them meaning).
//
//   vdm_ANSLibio* io = vdm_ANSLibioBegin();
//   vdm_ANSLibioOpen(io, "case.rst", &error);         // 0, SYS_ERROR_FILE or SYS_ERROR_FORMAT
//   vdm_ANSLibioSeek(io, position, extra, &flag);      // a record's word position
//   vdm_ANSLibioReadInts(io, &count, values, capacity, &flag);
//   vdm_ANSLibioClose(io);
//   vdm_ANSLibioEnd(io);
//
// Records: a length word L, a flags word F, the stored words, one trailing word (read, not
// checked). The file's first word tells the framing: 404, byte-count framing (a record holds
// (L - 4) / 4 stored words), or 100, word-count framing (L stored words); read byte-reversed
// it tells that the file is in the other byte order, whose length, flags and trailing words
// and delivered values are then reversed (integers and single-precision values per 4 bytes,
// doubles per 8). Bits of F, in the word-count framing:
//   0x80000000  integer values
//   0x40000000  reduced width: single-precision values, or 16-bit integers with bit 31
//   0x20000000  the stored words are one zlib stream of the plain values (inflated through
//               vsy_ZMem; files of release 17 and later only)
//   0x10000000  sparse record, index-run form
//   0x08000000  sparse record, bitmap form (wins over 0x10000000)
// Files of the byte-count framing hold plain records only: both readers read every record
// there as plain, whatever bits 27 to 29 say.
//
// Sparse records begin with N, the number of values of the expanded record, and a second
// word; every position the record does not set is 0. Bitmap form: the second word is a
// presence mask, value i present when bit (i mod 32) is set; the present values follow in
// order, packed at their width (16-bit values two to a word, in the order of their bytes in
// the file). Index-run form: the second word is the number of entries M; an entry k >= 1
// sets position k to the value that follows; an entry -s <= 0 starts a run at position s,
// its count c > 0 is followed by c values for positions s .. s + c - 1, a count c <= 0 by one
// value for positions s .. s + max(1, -c) - 1. Of 16-bit values, a single value takes a
// word of its own (its first two bytes) and the c values of a run are packed two to a word,
// the run filled up to a whole word. In a file of the other byte order the control words
// (N, the mask, M, indices, starts and counts) are reversed as they are read.
//
// Positions count words from the start of the family. A 64-bit position is two words, the
// low half first (unsigned) and the high half second. Above release 5.45 positions are
// relative: a seek adds the two base positions and an extra position given with it; older
// files take the position alone. A family: when the opened file's size S is 1 to
// 2,147,483,647 bytes, every piece holds P = S / 4 words and position E lies in piece E / P
// at word E mod P; piece 0 is the opened file, piece k (1 .. 98) the file named after it
// with k + 1 in two digits ("case.rst02" .. "case.rst99"). A larger first file is read as one
// file. Pieces are opened when first needed and stay open until Close. A record that runs
// past the end of its piece is read on from the start of the next piece.
//
// Every read takes its destination's capacity (values: integers for ReadInts, doubles for
// ReadDoubles) and fails when the record, as plain, inflated or expanded, would not fit;
// positions are checked against the pieces' sizes before a seek, and stored-word counts
// against what the pieces hold before anything is allocated for them. Seeks and reads
// report nothing: they set their error flag to 1 and leave the rest to the caller (the
// inflater reports its own failures, "inflate error, ret= %d"). After a failed read the
// destination's contents are undefined.
//
// Reads go through a read-ahead buffer of 16,384 words: consecutive records and seeks that
// land inside it, or just after it, touch the file only to fill it; a request for more
// words than the buffer holds is read directly into its destination.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

struct vsy_ZMem;

enum {
    VDM_ANSLIBIO_BUFFER = 16384,  // words of the read-ahead buffer
    VDM_ANSLIBIO_PIECES = 99,     // files of a family, the opened one included
    VDM_ANSLIBIO_HEADER = 100,    // data words of the file header (the first record)
    VDM_ANSLIBIO_INFLATE = 1000000 // bytes the inflater writes at most per call
};

// Flag bits of a record.
enum : unsigned int {
    VDM_ANSLIBIO_INTEGER = 0x80000000u,
    VDM_ANSLIBIO_REDUCED = 0x40000000u,
    VDM_ANSLIBIO_ZLIB = 0x20000000u,
    VDM_ANSLIBIO_INDEXRUN = 0x10000000u,
    VDM_ANSLIBIO_BITMAP = 0x08000000u
};

struct vdm_ANSLibio
{
    int ierr;                 // error code of the last open (0, SYS_ERROR_FILE, SYS_ERROR_FORMAT)
    int mode;                 // 1 read (initial), 2 create for writing
    std::FILE* file;          // the current piece, null when none
    int piece;                // its number
    std::FILE* pieces[VDM_ANSLIBIO_PIECES];         // open pieces, piece 0 the opened file
    std::int64_t piecebytes[VDM_ANSLIBIO_PIECES];   // their sizes in bytes
    char* name;               // the opened file's name (forms the pieces' names), owned
    std::int64_t piecewords;  // P: words of a piece, 0 when the file is not split
    int swap;                 // the file is in the other byte order
    int wordcount;            // word-count framing (else byte-count)
    int textrev;              // parameter 2: header texts are stored reversed
    int relative;             // parameter 3: positions are relative (release above 5.45)
    int byteorder;            // parameter 4: the machine's byte-order code (1 little-endian)
    int param1;               // parameter 1: data word 26 of the file header
    float release;            // the release number, as the header's release text reads
    char releasetext[5];      // that text (after reversal), NUL-terminated
    int base1[2];             // base positions (low, high words)
    int base2[2];
    int* buffer;              // read-ahead buffer of VDM_ANSLIBIO_BUFFER words
    std::int64_t bufoffset;   // byte offset of its first word in the current piece
    int bufnext;              // index of the next word to hand out
    int bufcount;             // valid words; the file stands at bufoffset + 4 * bufcount
    int* scratch;             // stored words of compressed and sparse records
    std::int64_t scratchsize; // its capacity in words
    vsy_ZMem* zmem;           // the inflater, releases 17 and later only
};

// A new record in mode 1 with its buffers and no file; null when memory runs out.
vdm_ANSLibio* vdm_ANSLibioBegin();
// Sets the mode (1 read, 2 create); ignored while a file is open.
void vdm_ANSLibioSetMode(vdm_ANSLibio* io, int mode);
// Opens the file (pieces of an earlier open are closed first). error: 0; SYS_ERROR_FILE when
// the file cannot be opened (or created in mode 2); SYS_ERROR_FORMAT when the first word is
// neither 404 nor 100 in either byte order, when the file header (100 data words) or the
// first 40 data words of the second record cannot be read, or when the second record's first
// data word is not 12; SYS_ERROR_MEMORY when the inflater cannot be made. Reports nothing.
// On success the first record is the next to be read. Mode 2 creates the file ("wb+") and
// reads and writes nothing (release 8.1, parameter 1 16384).
void vdm_ANSLibioOpen(vdm_ANSLibio* io, const char* fileName, int* error);
// code 1 parameter 1, 2 the text-reversal flag, 3 the relative-position flag, 4 the
// machine's byte-order code; other codes leave the value unchanged.
void vdm_ANSLibioGetParami(vdm_ANSLibio* io, int code, int* value);
// Base positions of relative positions, each two words (low, high).
void vdm_ANSLibioSetBases(vdm_ANSLibio* io, const int* base1, const int* base2);
void vdm_ANSLibioSetBase(vdm_ANSLibio* io, const int* base1);
// Makes the record at a word position the next to be read: a 32-bit position (taken as
// unsigned) or a 64-bit one (two words), plus an extra position (two words) in files with
// relative positions. error 1: the effective position is negative or overflows, lies in
// piece 99 or beyond, in a piece that cannot be opened, or at or past the end of its piece;
// or the file seek failed.
void vdm_ANSLibioSeek(vdm_ANSLibio* io, int position, const int* extra, int* error);
void vdm_ANSLibioSeekPtr(vdm_ANSLibio* io, const int* position, const int* extra, int* error);
// a - b, both composed from their two words, as signed 64-bit numbers.
void vdm_ANSLibioPtrDiff(vdm_ANSLibio* io, const int* a, const int* b, std::int64_t* difference);
// Reads the record at the current position as integers into values (room for capacity
// integers); count: the number of integers. error 1 (count not set): the record cannot be
// read whole, a plain record of no words, a record that would not fit, a compressed record
// the inflater cannot inflate (or without an inflater), a sparse record whose positions lie
// outside 0 .. N - 1 or whose entries run past its stored words.
void vdm_ANSLibioReadInts(vdm_ANSLibio* io, int* count, int* values, std::int64_t capacity, int* error);
// The same as doubles (single-precision values widened); count: the number of values. A
// record of length 0 gives count 0 without reading its trailing word. Doubles whose magnitude
// is above 6.338253e29 or below 1.577722e-30 read as 0.
void vdm_ANSLibioReadDoubles(vdm_ANSLibio* io, int* count, double* values, std::int64_t capacity, int* error);
// Closes every open piece and forgets the current file; a new Open may follow.
void vdm_ANSLibioClose(vdm_ANSLibio* io);
// Closes what is still open, frees the buffers, the inflater and the record.
void vdm_ANSLibioEnd(vdm_ANSLibio* io);
