#pragma once
// The page file of Nastran XDB databases: a binary file of fixed-size pages of 4-byte or
// 8-byte words in either byte order. Page 1 holds the file header; a chain of directory
// pages lists the named entities (24-word entries); each entity's records lie in a chain of
// data pages. This reader decides word size and byte order, walks the directory, opens an
// entity's record stream and steps through its records and keys; it knows nothing of what
// the entities mean (the results library's XDB open does).
//
//   vdm_NASxdbio* io = vdm_NASxdbioBegin();
//   vdm_NASxdbioOpen(io, "model.xdb", version, &status);     // status 0 success, 1 failure
//   vdm_NASxdbioFirstEntry(io);
//   for (;;) { vdm_NASxdbioNextEntry(io, name, &status); if (status != 1) break; ... }
//   vdm_NASxdbioOpenData(io, &keylength);
//   for (;;) { vdm_NASxdbioNextRecord(io, &status); if (status != 1) break;
//              vdm_NASxdbioRecordInts(io, 1, n, ints); ... }
//   vdm_NASxdbioEnd(io);
//
// Words are numbered as the file stores them: header, directory-page, entry and page-header
// words from 0, record words from 1. In a 64-bit file an integer is the low 32 bits of its
// word and reals are doubles; in a 32-bit file reals are floats.
//
// Hostile files: the page size must leave room for a directory entry and a file of at least
// one page; every page number must lie within the file; every chain (directory pages, an
// entity's data pages) stops with a read failure once it has visited as many pages as the
// file holds, so a chain that points back never loops; a record longer than all data the
// file can hold is refused before the record buffer grows. Nothing here reports through the
// kit's error reporter: statuses say what failed, the callers report.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NASXDBIO_HEADER = 24, // words of the file header and of a directory entry
    VDM_NASXDBIO_MINPAGE = 28 // the smallest page that holds a directory entry
};

struct vdm_NASxdbio
{
    std::FILE* file;
    std::int64_t size;        // file length in bytes
    std::int64_t numpages;    // whole pages in the file
    int pagesize;             // P, words per page
    int wide;                 // 8-byte words
    int swapped;              // words are byte-reversed
    int wordsize;             // 4 or 8
    unsigned char* page;      // directory page buffer (P words)
    unsigned char* data;      // data page buffer (P words)
    unsigned char* record;    // record buffer
    std::int64_t capacity;    // record buffer capacity in words
    int header[VDM_NASXDBIO_HEADER];
    int entry[VDM_NASXDBIO_HEADER];
    int entry7;               // the current entry's data pages have 7-word headers
    // Directory cursor.
    int dirpage;              // page in the buffer, 0 none
    int dircount;             // entries in the page
    int dirtaken;
    int dirpos;               // word position of the next entry
    int entrypage, entrypos;  // where the current entry lies
    std::int64_t dirvisits;   // directory pages read in this walk
    // Stream cursor.
    int streamtype;
    int hdrlen;               // H of the stream
    int pagehdr;              // header words of the data page in the buffer
    int datapage;             // data page in the buffer, 0 none
    int nextlink;
    int inpage;               // records in the page
    int taken;                // records taken from it
    int words;                // words taken from the page after its header
    std::int64_t reclen;      // record length in words
    std::int64_t valid;       // valid words in the record buffer
    int keylen;
    int divisor;
    int negative;             // negative one-word keys let through
    std::int64_t visits;      // data pages visited by the stream
};

// A new handle without a file; null when memory runs out.
vdm_NASxdbio* vdm_NASxdbioBegin();
void vdm_NASxdbioEnd(vdm_NASxdbio* io);

// The layout the first 8 bytes of a file announce: 0 when they announce none (32-bit words
// beyond 900000000 in both byte orders, a page size below VDM_NASXDBIO_MINPAGE or above
// 2^30 words); else 1 with the 64-bit flag, the byte-reversal flag and the page size.
int vdm_NASxdbioLayout(const unsigned char first[8], int* wide, int* swapped, std::int64_t* pagesize);

// Opens and checks the file and reads page 1; status 0 success, 1 failure (the file is then
// closed). version: at least 16 bytes, header word 13 in decimal.
void vdm_NASxdbioOpen(vdm_NASxdbio* io, const char* path, char* version, int* status);

// Directory walk. FirstEntry: 0, or 1 when the first directory page cannot be read.
int vdm_NASxdbioFirstEntry(vdm_NASxdbio* io);
// name: 9 bytes. status 1 an entry taken, 0 the end of the directory, -1 a read failure.
void vdm_NASxdbioNextEntry(vdm_NASxdbio* io, char* name, int* status);
void vdm_NASxdbioEntryPos(vdm_NASxdbio* io, int* pos, int* page);
// Makes the entry at (pos, page) current; 0, or 1 when it cannot be read.
int vdm_NASxdbioReadEntry(vdm_NASxdbio* io, int pos, int page, char* name);
void vdm_NASxdbioEntrySubcase(vdm_NASxdbio* io, int* value);
void vdm_NASxdbioEntryGroup(vdm_NASxdbio* io, int* value);
void vdm_NASxdbioEntryAnalysis(vdm_NASxdbio* io, int* value);

// Record stream of the current entry. OpenData: 0, or 1 on a read failure or a record
// length the file cannot hold.
int vdm_NASxdbioOpenData(vdm_NASxdbio* io, int* keylength);
// status 1 a record read, 0 the end of the data, -1 a failure.
void vdm_NASxdbioNextRecord(vdm_NASxdbio* io, int* status);
void vdm_NASxdbioRecordLength(vdm_NASxdbio* io, int* length);
// From the current record on, the next record with a key (that record stays current): 1
// found, 0 the end of the data (or a failure).
int vdm_NASxdbioNextKey(vdm_NASxdbio* io, int key[3]);
void vdm_NASxdbioSetNegativeKeys(vdm_NASxdbio* io, int on);

// n values from record word first (from 1); values beyond the record are 0.
void vdm_NASxdbioRecordInts(vdm_NASxdbio* io, int first, int n, int* values);
void vdm_NASxdbioRecordReals(vdm_NASxdbio* io, int first, int n, double* values);
void vdm_NASxdbioRecordFloats(vdm_NASxdbio* io, int first, int n, float* values);

// Whether the file (UTF-8 path) is an XDB database: its first words give a layout, it holds
// whole pages, at least two, and its first directory page lies within them past page 1.
// Reads the first 72 bytes only.
int vdm_NASxdbioProbe(const char* path);
