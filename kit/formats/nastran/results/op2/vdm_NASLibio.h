#pragma once
// The record reader of Nastran OUTPUT2 files: Fortran-style records (a 4-byte length word,
// the record's bytes, the length word again) of 4-byte or 8-byte words in either byte order,
// grouped into a label and data blocks. It finds the word size and byte order, reads the
// label, hands out data-block headers and the words of data records; it does not know what
// a data block means (the results library vdm_NASLib does).
//
//   vdm_NASLibio* io = vdm_NASLibioBegin();
//   vdm_NASLibioOpen(io, "model.op2", &err);            // 0, 6 (file) or 12 (not OUTPUT2)
//   vdm_NASLibioReadLabel(io, date, tapeid, label, &version, versiontext, &err);
//   vdm_NASLibioReadHeader(io, name, trailer, header, &recno, &end);  // end 1: no more blocks
//   vdm_NASLibioRead(io, words, count, finish, &nread, &status, &err);
//   vdm_NASLibioGetValuesf(io, 0, nread, floats);        // typed values of the last read
//   vdm_NASLibioClose(io);
//   vsy_Free(io);
//
// Keys are one-word records: a positive key n announces a record of n words, negative keys
// end the parts of a block, key 0 ends a block (and, where a block would begin, the file).
// A data block: key 2 and its 8-character name; key -1 (or one record and -1); key 7 and
// the 7-word trailer; -2, 1 and the header's record number; the header record; further
// records up to -3; then logical records (key 1, the start word, pieces of key n and n
// words, n + 1 when the start word is not 0, ended by a negative key); key 1, a word, key 0.
// In an unlabelled file a header may also be a compact record of 8 words (four trailer
// words, the name, two unused words).
//
// In a 64-bit file integers are the low-order 4 bytes of their word, reals are doubles and
// text is the first 4 bytes of each word in file order; a data-block name whose first word
// holds more than 4 characters (as 64-bit files write them) is taken as 8 characters of
// that word. A byte-reversed file is corrected word by word as it is read.
//
// Every length read from the file (length words, keys, piece sizes) is checked against the
// bytes left in the file before a buffer grows or a record is read; records that are read
// whole (keys, label records, header records) have fixed room and longer ones are refused.
// Nothing here reports through the kit's error reporter: failures leave the reader's error
// code (12) and the err outputs described with each operation; the library reports them.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NASLIBIO_CAPACITY = 100000, // words the buffers hold after the label is read
    VDM_NASLIBIO_WHOLEWORDS = 40000 // most words of a record read whole in a 64-bit file
};

struct vdm_NASLibio
{
    int ierr;                 // 0, or 12 once a read failed
    std::FILE* file;
    std::int64_t size;        // the file's length in bytes
    std::int64_t at;          // the file position (bytes)
    int capacity;             // the largest physical record (words) the buffers hold
    int room;                 // words of each buffer: capacity + 2 * ((capacity - 1) / 64) + 2
    unsigned char* values;    // the words of the last read, in machine byte order
    unsigned char* raw;       // the physical record being served, in machine byte order
    int recopen;              // a physical record is loaded and open
    int pos;                  // read position in it (words)
    int len;                  // its length (words)
    int saved[3];             // SavePos: recopen, pos, len
    int unlabelled;           // the first key was 2
    int swapped;              // the file's byte order is not the machine's
    int wide;                 // 8-byte words
    int wordsize;             // 4 or 8
    int variant;              // producer variant: 2, 6 or 7
    int startword;            // start word of the current logical record
    int piecewords;           // word count of the current piece when the start word is not 0
    int valuesonly;           // SetParami 1
    int valuecount;           // words in the value buffer after the last read
};

// A reader without a file: producer variant 2. Null when memory runs out.
vdm_NASLibio* vdm_NASLibioBegin();
// Opens the file ("rb"; err 6 when it does not open), decides word size and byte order from
// the first length word and reads the first key: 3 labelled, 2 unlabelled. Anything else,
// or any failure after the file opened, gives err 12 and closes the file.
void vdm_NASLibioOpen(vdm_NASLibio* io, const char* filename, int* err);
// Reads the label from the file's start (an unlabelled file: nothing; date 0, tape id and
// label empty, version and text untouched), then allocates the buffers at 100,000 words.
// tapeid: 29 bytes, label: 9 bytes, versiontext: 16 bytes. err 12 on any misfit.
void vdm_NASLibioReadLabel(vdm_NASLibio* io, int date[3], char* tapeid, char* label, float* version,
                           char* versiontext, int* err);
// Reads one data-block header at the current position: name (9 bytes, blank padded),
// trailer (7 ints), the header record's first words (4 ints, zero when shorter) and its
// record number (-1 for a compact header). end 1 (and the error code cleared) when what
// follows is not a header: the end of the file.
void vdm_NASLibioReadHeader(vdm_NASLibio* io, char* name, int trailer[7], int header[4], int* recno, int* end);
// Reads count words of the current logical record (count < 0 skips -count, 0 copies none);
// finish 1 skips the rest of the logical record afterwards. status 0 the record goes on,
// 1 its end (start word x 10 + 1 when finishing a record whose start word is not 0), 2 the
// end of the data block (nread 0). A record with a start word gives one whole piece a call,
// whatever the count. words receives the low 32 bits of each word, at most count of them (and
// not the words of the request's last piece with the values-only flag in a 32-bit file); the
// value buffer receives them all for the typed accessors. err 1 on any failure.
void vdm_NASLibioRead(vdm_NASLibio* io, int* words, int count, int finish, int* nread, int* status, int* err);
// Up to count words of the loaded record from the read position, without moving.
void vdm_NASLibioPeek(vdm_NASLibio* io, int* words, int count, int* n, int* status);
// The same as whole words: all 64 bits of an 8-byte word (a double's bits), a 4-byte word
// sign-extended. Words are compared so when reals may be among them, since in an 8-byte
// file the low halves of different doubles (0.0 and 1.0) are alike.
void vdm_NASLibioPeekl(vdm_NASLibio* io, std::int64_t* words, int count, int* n, int* status);
void vdm_NASLibioSavePos(vdm_NASLibio* io);
void vdm_NASLibioRestorePos(vdm_NASLibio* io);
// Moves to a byte offset (one the caller took with vdm_NASLibioTell); no record open.
void vdm_NASLibioSeek(vdm_NASLibio* io, std::int64_t offset);
// The byte offset of the file position (-1 without a file).
std::int64_t vdm_NASLibioTell(vdm_NASLibio* io);
// type 1 the 64-bit flag, 2 the byte-swapped flag, 3 the producer variant.
void vdm_NASLibioGetParami(vdm_NASLibio* io, int type, int* value);
// type 1 the values-only flag; other: SYS_ERROR_ENUM "type= %d" (reported).
void vdm_NASLibioSetParami(vdm_NASLibio* io, int type, int value);

// Typed values of the last vdm_NASLibioRead; index counts its words from 0. Indices beyond
// what the read delivered give zeros.
void vdm_NASLibioGetValuesd(vdm_NASLibio* io, int index, int n, double* values);
void vdm_NASLibioGetValuesf(vdm_NASLibio* io, int index, int n, float* values);
void vdm_NASLibioGetValuesi(vdm_NASLibio* io, int index, int n, int* values);
void vdm_NASLibioGetValuel(vdm_NASLibio* io, int index, std::int64_t* value);
// Word index + i goes to position index + i of values.
void vdm_NASLibioGetValuesfAt(vdm_NASLibio* io, int index, int n, float* values);
// n words of the last read as text (4 characters a word, terminated: 4n + 1 bytes).
void vdm_NASLibioGetText(vdm_NASLibio* io, int index, int n, char* text);

// The version of a label without a version record (label: 8 characters): "NX" and the
// number after it + 0.001, variant 7; "SC" the number after it, 7; "20" the whole label, 7;
// "OS" the number after it, 6; anything else 0 and an empty text, the variant unchanged.
// versiontext: 16 bytes, trailing blanks dropped.
void vdm_NASLibio_LabelVersion(const char* label, float* version, char* versiontext, int* variant);

// Closes the file and frees the buffers; the record itself is freed by its owner.
void vdm_NASLibioClose(vdm_NASLibio* io);
