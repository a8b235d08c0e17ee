#pragma once
// A file reader (and writer) that reads plain files and gzip-compressed files through one
// set of operations, so that format libraries read ".gz" inputs transparently: a name
// ending in ".gz" is read through zlib's gzip functions, any other name as a plain file,
// and a plain name that cannot be opened for reading is tried once more with ".gz"
// appended (that name is then kept). Positions are in uncompressed bytes.
//
//   vsy_ZFile* f = vsy_ZFileBegin();
//   int status = 0;
//   vsy_ZFileOpen(f, "model.dat", 1, &status);      // also finds model.dat.gz
//   if (status != 0) ... the caller reports "filename= %s" (SYS_ERROR_FILE)
//   char line[1024];
//   while (vsy_ZFileGets(f, sizeof line, line)) ...
//   vsy_ZFileEnd(f);
//
// Lines keep their line feed (and a carriage return before it): callers trim them. The
// reader reports nothing itself: it answers status codes and null or zero results, and the
// format libraries report. Names are UTF-8 and opened as they are.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

struct vsy_ZFile
{
    int ierr;
    char* name;       // the opened name; null while closed
    std::FILE* file;  // the plain stream, when the gzip handle is not in use
    void* gz;         // the zlib gzip handle
    int mode;         // 1 read, 2 write
    int gzip;         // the gzip handle is in use
};

// Null when the record cannot be allocated ("ZFile", SYS_ERROR_MEMORY, "Creation Failure").
vsy_ZFile* vsy_ZFileBegin();
void vsy_ZFile_Construct(vsy_ZFile* zfile);
void vsy_ZFile_Destruct(vsy_ZFile* zfile);
// Closes an open file and frees the record.
void vsy_ZFileEnd(vsy_ZFile* zfile);

// Opens the file for reading (mode 1) or writing (mode 2, gzip-compressed for a name
// ending in ".gz"). status 0 on success, 1 for another mode, 3 when the file cannot be
// opened (the reader stays closed). An open reader is closed first.
void vsy_ZFileOpen(vsy_ZFile* zfile, const char* path, int mode, int* status);
// Closes the file; the reader is closed afterwards (nothing when it is not open).
void vsy_ZFileClose(vsy_ZFile* zfile);
// 1 when a file is open.
int vsy_ZFileIsOpen(vsy_ZFile* zfile);
// The opened name ("" while closed): with the ".gz" that the fallback added.
const char* vsy_ZFileName(vsy_ZFile* zfile);
// 1 when the file is read or written through gzip.
int vsy_ZFileIsGzip(vsy_ZFile* zfile);

// Reads one line of at most size - 1 bytes, with its line feed, and terminates it; returns
// the buffer, or null at the end of the data, when closed or opened for writing, or for a
// size of 1 or less. A last line without a line feed is returned terminated.
char* vsy_ZFileGets(vsy_ZFile* zfile, int size, char* buffer);
// Reads up to n bytes; the number read (0 when closed, opened for writing, or n <= 0).
std::int64_t vsy_ZFileRead(vsy_ZFile* zfile, std::int64_t n, void* buffer);
// Writes n bytes to a file opened for writing; the number written.
std::int64_t vsy_ZFileWrite(vsy_ZFile* zfile, std::int64_t n, const void* buffer);
// 64-bit positioning (origin SEEK_SET, SEEK_CUR or SEEK_END; gzip files take no SEEK_END):
// 0 on success, -1 on failure or when closed. Tell answers 0 when closed.
int vsy_ZFileSeek(vsy_ZFile* zfile, std::int64_t offset, int origin);
std::int64_t vsy_ZFileTell(vsy_ZFile* zfile);
void vsy_ZFileRewind(vsy_ZFile* zfile);

// Whether the file starts with text: code 0 when its first line from the start (at most size - 1 bytes,
// read into a zeroed 256-byte buffer) holds at least one character and only tabs, line
// feeds, carriage returns and printable characters 0x20 to 0x7E; SYS_ERROR_FORMAT (12) for
// any other byte, an empty first line or nothing read; 8 for a size above 256. The
// position is set back to the start.
void vsy_ZFileCheckText(vsy_ZFile* zfile, int size, int* code);
