#pragma once
// The file stream of the EnSight library: it hides the three encodings of EnSight geometry,
// variable and measured-particle files from their readers.
//   ASCII (3)          text lines with fixed-width fields: integers 10 characters wide in
//                      EnSight Gold files, 8 in EnSight 6 files (the wide-integer flag),
//                      floats 12 characters wide ('D' exponents allowed), '#' starts a
//                      comment, a partial last field counts;
//   C binary (1)       raw 4-byte words and 80-byte texts, in either byte order;
//   Fortran binary (2) the same words in records framed by 4-byte length markers.
//
//   int format = 0, swap = -1;
//   vdm_EnSightStreamDetect(path, &format, &swap);   // once per library, on its first file
//   std::FILE* file = vsy_FileOpen(path, "rb");
//   vdm_EnSightStream* s = vdm_EnSightStreamBegin();
//   vdm_EnSightStreamSetFile(s, file);
//   vdm_EnSightStreamSetFormat(s, format);
//   vdm_EnSightStreamSetSwap(s, swap);
//   vdm_EnSightStreamSetWideInt(s, isGold);
//   char text[81];
//   if (vdm_EnSightStreamReadString(s, 80, text)) ... the reader reports its own error
//   ...
//   vdm_EnSightStreamGetSwap(s, &swap);              // the geometry reader keeps the order
//   vdm_EnSightStreamEnd(s);
//   std::fclose(file);
//
// The byte order of a C binary file is decided from the data while it is undetermined
// (swap -1): by the first integer read (swapped when it lies outside -10,000,000 ..
// 10,000,000), or by a float block holding a magnitude above 1e20 (swapped). A Fortran
// request may span records, and the rest of a record stays open for the next request; a
// trailing marker that differs from its leading marker fails the read.
//
// The stream reads the file through a block buffer of its own from the position the file
// had when it was attached; it does not own the file. Positions it hands out are logical
// byte offsets in the file. ASCII lines may be of any length (the buffer grows; a line of
// the file is bounded by the file's size).
//
// Reads return 0 on success and 1 on failure (end of file, short read, bad record framing,
// an ASCII field that holds no number); values delivered before a failure stay in the
// caller's array. With format 0 they read nothing and return 0. The stream reports nothing
// through the kit's error reporter: its callers do.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

// Encodings (the library's data-file format codes).
enum {
    VDM_ENSIGHTSTREAM_NONE = 0,
    VDM_ENSIGHTSTREAM_CBINARY = 1,
    VDM_ENSIGHTSTREAM_FORTRAN = 2,
    VDM_ENSIGHTSTREAM_ASCII = 3
};

// Value kinds of a mixed line.
enum { VDM_ENSIGHTSTREAM_INT = 1, VDM_ENSIGHTSTREAM_FLOAT = 2 };

enum {
    VDM_ENSIGHTSTREAM_BLOCK = 65536, // bytes of the read buffer
    VDM_ENSIGHTSTREAM_TEXT = 80      // characters of a text (the readers' length)
};

// A position to come back to: the logical offset and the state of the Fortran record.
struct vdm_EnSightStreamPos
{
    std::int64_t offset;
    int recordLength;
    std::int64_t recordUsed;
};

struct vdm_EnSightStream
{
    std::FILE* file;       // not owned
    int swap;              // -1 undetermined, 0 native, 1 every 4-byte word reversed
    int format;            // VDM_ENSIGHTSTREAM_*
    int wideInt;           // ASCII integers 10 characters wide (1) or 8 (0)
    int recordLength;      // bytes of the open Fortran record, 0 when none is open
    std::int64_t recordUsed; // 4-byte words of the open record already delivered
    std::int64_t size;     // bytes of the file, -1 when unknown
    unsigned char* block;  // the read buffer, VDM_ENSIGHTSTREAM_BLOCK bytes
    std::int64_t blockStart; // file offset of block[0]
    int blockFill;         // bytes held
    int blockCursor;       // next byte to deliver
    char* line;            // the current ASCII line, terminated (grows)
    std::int64_t lineCap;  // bytes of the line buffer
    std::int64_t lineLength; // characters of the current line, without line feed
};

// A new stream (swap -1, format 0, narrow integers, no record open, no file); null when it
// cannot be allocated.
vdm_EnSightStream* vdm_EnSightStreamBegin();
// Frees the stream; the file stays open.
void vdm_EnSightStreamEnd(vdm_EnSightStream* stream);

// Attaches the file: reading starts at the file's current position; the record state is
// cleared.
void vdm_EnSightStreamSetFile(vdm_EnSightStream* stream, std::FILE* file);
void vdm_EnSightStreamSetFormat(vdm_EnSightStream* stream, int format);
void vdm_EnSightStreamSetSwap(vdm_EnSightStream* stream, int swap);
void vdm_EnSightStreamGetSwap(vdm_EnSightStream* stream, int* swap);
void vdm_EnSightStreamSetWideInt(vdm_EnSightStream* stream, int flag);
// Remember and restore the position (to look one line ahead and step back). SetPos returns
// 1 when the file cannot be positioned there.
void vdm_EnSightStreamGetPos(vdm_EnSightStream* stream, vdm_EnSightStreamPos* pos);
int vdm_EnSightStreamSetPos(vdm_EnSightStream* stream, const vdm_EnSightStreamPos* pos);
// Bytes from the position to the end of the file; -1 when the size is unknown. Readers
// check counts read from a file against it before they allocate.
std::int64_t vdm_EnSightStreamRemaining(vdm_EnSightStream* stream);

// One text of `length` characters into a buffer of length + 1 bytes: blank padded and
// terminated after `length` characters.
//   ASCII: one line; its text ends at the first line feed, carriage return or '#' among its
//          first 80 characters and is blank padded to 80 characters; at most `length` of
//          them are copied. The rest of a longer line is passed over.
//   C binary: exactly `length` bytes.
//   Fortran: fails while a record is partly consumed; otherwise a marker, `length` bytes and
//          a marker (the markers are neither swapped nor compared).
int vdm_EnSightStreamReadString(vdm_EnSightStream* stream, int length, char* buffer);
// n 32-bit integers. ASCII: fields of 10 (wide) or 8 characters read line after line until
// n values are delivered (of each line at most the missing number; fields that hold only
// blanks and lines without fields add nothing).
int vdm_EnSightStreamReadInt(vdm_EnSightStream* stream, std::int64_t n, int* values);
// n single-precision values. ASCII: 12-character fields, as for integers; 'D' exponents.
int vdm_EnSightStreamReadFloat(vdm_EnSightStream* stream, std::int64_t n, float* values);
// n values of the given kinds (VDM_ENSIGHTSTREAM_INT / _FLOAT) as 4-byte words. ASCII: one
// line holds them (an integer field as wide as for integers, a float field 12 characters;
// lines without fields are passed over); a line with fewer fields fails.
int vdm_EnSightStreamReadMixed(vdm_EnSightStream* stream, int n, const int* kinds, void* values);
// n 4-byte words of Fortran records (the word reader of the three numeric reads).
int vdm_EnSightStreamReadWords(vdm_EnSightStream* stream, std::int64_t n, void* values);
// Passes over n values of a kind (VDM_ENSIGHTSTREAM_INT / _FLOAT) as the reads of that
// kind would take them, without converting them (ASCII fields are counted line by line).
int vdm_EnSightStreamSkip(vdm_EnSightStream* stream, std::int64_t n, int kind);

// The next line of the file, terminated, without its line feed (and a carriage return
// before it); valid until the next read. A last line without a line feed counts. Returns 1
// at the end of the file (nothing read).
int vdm_EnSightStreamReadLine(vdm_EnSightStream* stream, const char** line, std::int64_t* length);

// The numbers of fields and words, in the C locale: an integer as "%d" reads it (blanks, a
// sign, digits; what follows the digits is passed over; a value beyond the int range is
// none), a float as "%e" reads it after every 'D' or 'd' became 'E' (blanks, then the
// longest number that stands there; beyond the float range infinity or zero). The n
// characters at text need no terminator (a blank or zero byte ends the number). 1 when a
// number was read, 0 otherwise (the value is left as it was).
int vdm_EnSightStreamScanInt(const char* text, std::int64_t n, int* value);
int vdm_EnSightStreamScanFloat(const char* text, std::int64_t n, float* value);

// The encoding of a data file from its first 80 bytes: "C BINARY" (any case) gives C
// binary with the byte order undetermined (-1); a first word of 80 (in either byte order)
// followed by "FORTRAN BINARY" (any case) gives Fortran binary with that byte order (0
// native, 1 swapped); anything else, also a file shorter than 80 bytes, ASCII with swap 0.
// Returns 1 (ASCII, swap 0) when the file cannot be opened.
int vdm_EnSightStreamDetect(const char* path, int* format, int* swap);
