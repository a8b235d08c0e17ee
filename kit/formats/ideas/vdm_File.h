#pragma once
// The file record through which the universal-file library reads its file: it opens the
// file, tells the text form from the binary form and the binary form's byte order, and
// reads lines, fixed-width fields, real lines, texts, integers and reals.
//
// Text form: lines of at most VDM_FILE_LINECHARS characters are kept as read (their line
// feed, and a carriage return before it, stay in the buffer); the rest of a longer line is
// passed over. Numbers are read in the C locale.
//
// Binary form: the file begins with a 4-byte word holding "BUN" and three 4-byte integers
// whose first is 1 in the file's byte order. Integers are 4 bytes, reals 8 bytes, both
// reversed when the swap flag is set. A text of n characters (at most 80) occupies n / 2
// four-byte words: in the packed layout (n > 0) the characters are the first n bytes of
// those words, in the wide layout (n < 0) each word carries two characters in its first
// two bytes.
//
// vdm_FileSeek, vdm_FileTell and vdm_FileClose work on any kit file record whose first
// member is its open C stream (the FEMAP, Mechanica, Patran and PLOT3D records too).
//
// The readers return 0 on success and 1 at the end of the file or on a short read; they
// report nothing (their callers do).
#include <cstdint>
#include <cstdio>

enum {
    VDM_FILE_LINECHARS = 131, // characters kept of one line
    VDM_FILE_LINE = 132,      // bytes of a line buffer, with the terminator
    VDM_FILE_TEXTCHARS = 80   // longest text of the binary form
};

struct vdm_File
{
    std::FILE* stream; // open for binary reading; null when closed
    int binary;        // the file is in the binary universal form
    int bud;           // the file name ends in "bud"
    int swap;          // binary numbers are stored in the other byte order
    int possize;       // bytes of a dataset byte count in the binary form: 8
    std::int64_t size; // bytes of the file when it was opened
};

// A closed record.
void vdm_File_Construct(vdm_File* file);

// Opens the file by UTF-8 name for reading (a file still open is closed first) and sets the
// "bud" flag when the name's last three characters are "bud". 0, or 1 when it cannot be
// opened.
int vdm_FileOpen(vdm_File* file, const char* name);
// Rewinds and tells the form. Binary: the first word holds "BUN" (the byte order from the
// first of the three integers after it; the stream is left after them; a file shorter than
// 16 bytes is refused). Text: lines that are empty or begin with a zero byte, '$' or '*'
// are passed over and the first other line must begin with "    -1" (the stream is then
// rewound). 0, or 1 when the file is of neither form.
int vdm_FileDetect(vdm_File* file);

// One line into a buffer of VDM_FILE_LINE bytes; at the end of the file the buffer holds
// an empty text and 1 is returned.
int vdm_FileReadLine(vdm_File* file, char* line);
// Reads n lines.
int vdm_FileSkipLines(vdm_File* file, int n);
// Reads lines up to and including one that begins with "    -1".
int vdm_FileSkipDataset(vdm_File* file);
// 1 when the line begins with "    -1", the line that opens and closes a dataset.
int vdm_FileIsDelimiter(const char* line);

// A text of |n| characters (0 < |n| <= 80) into a buffer of 81 bytes, terminated: packed
// for n > 0, wide for n < 0 (see above).
int vdm_FileReadText(vdm_File* file, int n, char* text);
// count 4-byte integers, count 8-byte reals; the byte order follows the swap flag.
int vdm_FileReadInts(vdm_File* file, int count, int* values);
int vdm_FileReadReals(vdm_File* file, int count, double* values);
// One 8-byte integer (a dataset's byte count in the binary form).
int vdm_FileReadCount(vdm_File* file, std::int64_t* count);
// A line of kind (1, 2 or 3) reals, each a 25-character field after every 'D' of the line
// became 'E' ("%25le"); converted receives how many were read.
int vdm_FileReadRealLine(vdm_File* file, int kind, double* values, int* converted);

// The integer in the width characters of the line from the 0-based column: nothing is
// stored when the line is shorter than the column; a field that is empty at the line's end
// or begins with a line feed or carriage return stores 0; any other field is read as "%d"
// reads it, so that a field of blanks leaves the value as it was.
void vdm_FileFixedField(const char* line, int column, int width, int* value);

// count fields read as "%<width>d" (or "%<width>le") read them one after the other: white
// space before a field is passed over, then at most width characters form its number.
// Returns how many fields were read before the first that is not a number; the values of
// the fields not read stay as they were. end (when given) receives where reading stopped.
int vdm_FileScanInts(const char* text, int width, int count, int* values, const char** end = nullptr);
int vdm_FileScanReals(const char* text, int width, int count, double* values, const char** end = nullptr);

// Binary form: goes to the position, then forward by the byte count; 1 when that lies
// outside the file.
int vdm_FileSkipDatasetBinary(vdm_File* file, std::int64_t position, std::int64_t count);

// Absolute 64-bit seek of the record's stream; 0, or 1 on failure or without a stream.
int vdm_FileSeek(void* record, std::int64_t offset);
// The stream's position (also stored in *position when given); -1 without a stream.
std::int64_t vdm_FileTell(void* record, std::int64_t* position);
// Closes the stream when one is open and clears it.
void vdm_FileClose(void* record);
