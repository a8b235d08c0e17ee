#pragma once
// The section reader of Fluent case and data files, plain or gzip-compressed (a name ending
// in ".gz"). A Fluent file is a sequence of parenthesised sections: "(" an index, then the
// section's own groups, then ")". Text is split into tokens (separated by blanks and
// parentheses; text between double quotes is one token) with a running nesting level;
// numbers are read as text (decimal or hexadecimal integers, decimal reals) or from binary
// bodies (4-byte integers, 4- or 8-byte reals, with byte-order detection); whole sections
// are skipped in text and binary files; positions between sections are remembered and
// restored.
//
//   vdm_FLUENTLibio* io = vdm_FLUENTLibioBegin();
//   int status = 0;
//   vdm_FLUENTLibioOpen(io, "case.cas", &status);     // 0, 6 cannot open, 12 not text
//   vdm_FLUENTLibioStart(io, &status);                // "(" of a section: level 1
//   vdm_FLUENTLibioDatai(io, &index, &status);        // its index
//   ...
//   vdm_FLUENTLibioSkip(io, &status);                 // to the section's end: level 0
//   vdm_FLUENTLibioClose(io);
//   vdm_FLUENTLibioEnd(io);
//
// Read modes: 0 or 1 text with decimal integers, 2 text with hexadecimal integers, 3 binary
// with 4-byte reals, 4 binary with 8-byte reals. Statuses of the reads: 1 a value read (or
// the expected parenthesis found), 2 end of file or no file, 3 no number (a token that does
// not convert, a quoted text, no more binary bytes), 4 a "(" instead of a value (the level
// rose), 5 a ")" instead of a value (the level fell), 6 a token longer than the 255
// characters kept (cut), or no "(" byte where a binary body should start.
//
// Text lines end at a line feed; a trailing carriage return and trailing blanks are dropped,
// and blank lines and lines beginning with ";;;" are passed over (in binary modes only
// empty lines). Lines of any length are read: the line buffer doubles up to 16 MB, and a
// longer line is read in pieces that the tokenizer joins. Text and binary bytes come through
// one read-ahead buffer, so a logical position is always exact (no seek back over a gzip
// stream).
//
// Reads report through their status, never through the error reporter; GetPos off level 0,
// Skip at level 0 and SetParami of an unknown type set the reader's flag and report.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vsy_ZFile;

enum {
    VDM_FLUENTLIBIO_NAME = 1028,       // the kept file name with its terminator
    VDM_FLUENTLIBIO_LINE = 1000000,    // the line buffer's first capacity
    VDM_FLUENTLIBIO_MAXLINE = 1 << 24, // the capacity it grows to at most
    VDM_FLUENTLIBIO_AHEAD = 65536,     // the read-ahead
    VDM_FLUENTLIBIO_TOKEN = 256        // a token's characters with the terminator
};

// Read statuses.
enum {
    VDM_FLUENTLIBIO_OK = 1,
    VDM_FLUENTLIBIO_EOF = 2,
    VDM_FLUENTLIBIO_NONUMBER = 3,
    VDM_FLUENTLIBIO_OPEN = 4,
    VDM_FLUENTLIBIO_CLOSE = 5,
    VDM_FLUENTLIBIO_CUT = 6
};

// Statuses of vdm_FLUENTLibioOpen.
enum { VDM_FLUENTLIBIO_OPENFAILED = 6, VDM_FLUENTLIBIO_NOTTEXT = 12 };

struct vdm_FLUENTLibio
{
    int ierr;
    char filename[VDM_FLUENTLIBIO_NAME]; // kept for reopening
    vsy_ZFile* file;                     // null while closed
    char* line;                          // the current line (or piece of a long line)
    int capacity;
    int mode;     // 0 .. 4
    int length;   // characters in the line buffer
    int cursor;   // the next one
    int level;    // nesting level
    int swap;     // -1 undecided, 0 no, 1 swap binary values
    int tiny;     // binary 8-byte reals of magnitude up to 1e-37 read as 0
    unsigned char* ahead; // bytes read from the file and not yet used
    int holds;
    int consumed;
    int index;    // values read from the current binary run
    int newline;  // the line ended with a line feed
    int more;     // the line goes on beyond the buffer
    int linestart; // the buffer begins a line (not a piece that continues one)
};

// Null when memory runs out ("FLUENTLibio", SYS_ERROR_MEMORY, "Creation Failure").
vdm_FLUENTLibio* vdm_FLUENTLibioBegin();
// Closes the file and frees the reader.
void vdm_FLUENTLibioEnd(vdm_FLUENTLibio* io);

// Opens the file (closing an open one first). status 0; 6 when it cannot be opened (no file
// then); 12 when its first line (at most 82 bytes) is empty or holds anything but tabs, line
// feeds, carriage returns and the characters from blank to "~" (the file stays open).
void vdm_FLUENTLibioOpen(vdm_FLUENTLibio* io, const char* fileName, int* status);
// When no file is open, opens the kept name again and rewinds; a name that does not open
// leaves the reader closed (reads give status 2). Reports nothing.
void vdm_FLUENTLibioReopen(vdm_FLUENTLibio* io);
void vdm_FLUENTLibioClose(vdm_FLUENTLibio* io);
// Back to the start of the file: level 0, line and read-ahead empty.
void vdm_FLUENTLibioRewind(vdm_FLUENTLibio* io);
void vdm_FLUENTLibioSetMode(vdm_FLUENTLibio* io, int mode);
// Type 1 the byte-swap state (-1, 0, 1), type 2 the tiny-value flag; another type:
// SYS_ERROR_ENUM "type= %d".
void vdm_FLUENTLibioSetParami(vdm_FLUENTLibio* io, int type, int value);
// The logical position (bytes from the start of the uncompressed file); only at level 0,
// otherwise SYS_ERROR_OPERATION "Not in level=1" and the position is left as it was.
void vdm_FLUENTLibioGetPos(vdm_FLUENTLibio* io, std::int64_t* position);
// Goes to a position from GetPos: level 0, line and read-ahead empty.
void vdm_FLUENTLibioSetPos(vdm_FLUENTLibio* io, std::int64_t position);
// The line (or piece) in the buffer, terminated; text holds `size` bytes.
void vdm_FLUENTLibioGetLine(vdm_FLUENTLibio* io, char* text, int size);

// One integer, n integers, one real, one string token (255 characters and the terminator).
// In text modes integers are decimal ("%d") or, in mode 2, hexadecimal ("%x"), reals
// "%le"; an empty token converts to 0 with status 1. Dataiv stops at the first read that is
// not status 1. In binary modes values come as 4-byte integers and 4- or 8-byte reals
// (Dataiv decides the byte order on its first integer for all n).
void vdm_FLUENTLibioDatai(vdm_FLUENTLibio* io, int* value, int* status);
void vdm_FLUENTLibioDataiv(vdm_FLUENTLibio* io, int n, int* values, int* status);
void vdm_FLUENTLibioDatad(vdm_FLUENTLibio* io, double* value, int* status);
void vdm_FLUENTLibioDatac(vdm_FLUENTLibio* io, char* text, int* status);
// Enters a list: text modes status 1 at "(" (the level rises), 5 at ")" (it falls), 1 after
// a word; binary modes read one byte, status 6 when it is not "(".
void vdm_FLUENTLibioStart(vdm_FLUENTLibio* io, int* status);
// Skips to the end of the section open at the current level L: the level ends below L.
// In binary modes whole lines are read up to the line that begins with "End of Binar" (of
// "End of Binary Section"), which closes one level. At level 0: SYS_ERROR_OPERATION "Not
// inside a section". status 1, or 2 at the end of the file.
void vdm_FLUENTLibioSkip(vdm_FLUENTLibio* io, int* status);
// The number of bytes of the file's data (uncompressed: a gzip file is read through once);
// the reader is rewound. 0 without a file.
void vdm_FLUENTLibioSize(vdm_FLUENTLibio* io, std::int64_t* size);
// Binary modes: moves on by n values of 4 bytes (mode 3, or four-byte set) or 8 bytes.
void vdm_FLUENTLibioSkipBinary(vdm_FLUENTLibio* io, int fourbyte, std::int64_t n);
// Inside a binary body: whether the body's end ("End of Binar..." on the next line, after
// an optional ")") follows n values from here: 1 it does, 0 it does not (the body is shorter
// or longer than its header says), -1 unknown (no binary mode, no file, or a gzip file,
// which is not searched back and forth). The position does not change.
int vdm_FLUENTLibioBodyEnds(vdm_FLUENTLibio* io, int fourbyte, std::int64_t n);
// The logical position at any level, and the return to one inside the same body (the level
// stays; line and read-ahead emptied).
void vdm_FLUENTLibioTell(vdm_FLUENTLibio* io, std::int64_t* position);
void vdm_FLUENTLibioSeekBody(vdm_FLUENTLibio* io, std::int64_t position);

// The position record a dataset keeps of its sections: six positions, the highest slot
// used, and a count, a kind and a number that the library sets.
struct vdm_FLUENTLibPos
{
    std::int64_t position[6];
    int highest;
    int count;
    int kind;
    int number;
};

// Null when memory runs out ("FLUENTLibPos", SYS_ERROR_MEMORY, "Creation Failure").
vdm_FLUENTLibPos* vdm_FLUENTLibPosBegin();
void vdm_FLUENTLibPosEnd(vdm_FLUENTLibPos* pos);
void vdm_FLUENTLibPosDef(vdm_FLUENTLibPos* pos, int count, int kind, int number);
void vdm_FLUENTLibPosInc(vdm_FLUENTLibPos* pos);
// Stores the position into slot 1 .. 6 (the first store fills all six) and raises the
// highest slot to it; another slot changes nothing.
void vdm_FLUENTLibPosSet(vdm_FLUENTLibPos* pos, std::int64_t position, int slot);
void vdm_FLUENTLibPosInq(vdm_FLUENTLibPos* pos, std::int64_t positions[6], int* highest, int* count, int* kind,
                         int* number);
