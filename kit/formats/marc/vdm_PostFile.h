#pragma once
// The reader of Marc post files: one way to read a post file whatever its form. A formatted
// post file (".t19") is text whose numbers stand in fields of 13 columns; a binary post file
// (".t16") is a stream of 4-byte words, either without framing or grouped in records framed
// by their byte counts, in either byte order. The form is found when the file is opened.
// Block headers ("=beg=" followed by a five-digit block number and a title) are found by
// NextBlock; values are read as characters, 32-bit integers and single-precision reals, or
// skipped; Tell and Seek let the library come back to the data of a block later.
//
// Every read answers a status (0 success, otherwise a failure code) and reports nothing:
// the callers turn failures into kit errors. Values read before a failure stay in the
// output. Memory comes from the kit's allocator.
#include <cstdint>
#include <cstdio>

// File kinds.
enum {
    VDM_POSTFILE_FORMATTED = 1,
    VDM_POSTFILE_STREAM = 2,
    VDM_POSTFILE_RECORDS = 3
};

enum {
    VDM_POSTFILE_WORDS = 1024,   // words of the read-ahead buffer
    VDM_POSTFILE_HEADERWORDS = 70, // words of a binary block header
    VDM_POSTFILE_FIELD = 13      // columns of a number in a formatted file
};

struct vdm_PostFile
{
    int unused;
    std::FILE* file;
    std::int64_t size;   // the file's length in bytes
    char* line;          // the current text line of a formatted file (grown to fit any line)
    int linecap;         // bytes the line buffer holds
    int words[VDM_POSTFILE_WORDS];
    int nwords;          // words in the buffer
    int next;            // the next unread word of the buffer
    int column;          // formatted: column of the next field; 0: a new line is read first
    int linelen;         // formatted: length of the current line after trimming
    int kind;            // VDM_POSTFILE_*; 0 while not open
    int swap;            // binary: the file's byte order is the other one
    int skip;            // values are skipped (integers are not converted)
    int reclen;          // records: words of the current record (0 between records)
    int recread;         // records: words of it read so far
};

// A new reader without a file; null when memory runs out.
vdm_PostFile* vdm_PostFileBegin();
// Closes the file (when open) and frees the reader.
void vdm_PostFileEnd(vdm_PostFile* pf);
// Closes the file; the reader can be freed or opened again.
void vdm_PostFileClose(vdm_PostFile* pf);

// Opens the file (UTF-8 name) and finds its form: text beginning with "=beg=" is formatted;
// binary words whose first bytes spell "=beg" form a stream (swapped when the model
// header's coordinates-per-node word reads above 1000 unswapped); a first word of 280 in
// either byte order starts a record file. status 0, 6 (SYS_ERROR_FILE) when the file does
// not open, 12 (SYS_ERROR_FORMAT) when it is no post file (the file is then closed).
void vdm_PostFileOpen(vdm_PostFile* pf, const char* filename, int* status);

// Reads forward to the next block header: its number and title (at most 80 characters and
// the terminator; may be null). status 0 when a header was read, 2 at the end of the file,
// 1 when a header was found but cannot be decoded (or there is no file).
void vdm_PostFileNextBlock(vdm_PostFile* pf, int* block, char* title, int* status);

// n characters into text (n + 1 bytes, terminated). status 0 or 1.
void vdm_PostFileReadChars(vdm_PostFile* pf, int n, char* text, int* status);
// n 32-bit integers. status 0 or 1.
void vdm_PostFileReadInts(vdm_PostFile* pf, int n, int* values, int* status);
// n single-precision values ('D' exponents of a formatted file read as 'E'). status 0 or 1.
void vdm_PostFileReadFloats(vdm_PostFile* pf, int n, float* values, int* status);
// k (1 or 2) integers followed by n characters on one line or record. status 0 or 1.
void vdm_PostFileReadIntsChars(vdm_PostFile* pf, int k, int* values, int n, char* text, int* status);
// Skips n values (integers or reals) without converting them. status 0 or 1.
void vdm_PostFileSkip(vdm_PostFile* pf, std::int64_t n, int* status);

// The byte position where the next unread value begins; -1 inside an unfinished record of a
// record file (and without a file).
void vdm_PostFileTell(vdm_PostFile* pf, std::int64_t* position);
// Moves to a position Tell answered, emptying the buffer. status 0 or 1.
void vdm_PostFileSeek(vdm_PostFile* pf, std::int64_t position, int* status);
void vdm_PostFileRewind(vdm_PostFile* pf);

// The largest number of values the rest of the file can still hold (4 bytes a binary value,
// 1 byte a formatted one): every count read from the file is checked against it before
// anything is sized by it.
std::int64_t vdm_PostFileMaxValues(vdm_PostFile* pf);
