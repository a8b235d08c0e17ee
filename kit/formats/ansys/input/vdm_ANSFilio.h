#pragma once
// The line reader of ANSYS input files (.cdb archives and command files in the same
// language). It turns lines into records of typed fields in one of three modes:
//   - free format (mode 1): a line is split into commands at every '$'; in a command '!'
//     starts a comment, tabs are blanks, fields are separated by commas (blanks before a
//     field skipped, inside kept; a field beginning with ' or " runs to the next quote of
//     either kind, commas included; a trailing empty field does not count); a command that is
//     empty or begins with "C***" is passed over. Each field is classified as an integer
//     (kind 1, also kept as a real), a real (kind 4: a point or an exponent E, e, D or d),
//     text (kind 3) or empty (kind 0);
//   - format line (mode 3): a Fortran format such as (3i9,6e21.13e3) or (19i10) becomes the
//     list of field kinds and widths;
//   - fixed format (mode 2): the data line is cut into the fields of the format in force,
//     a field the line ends inside padded with '0' characters ("12" read with (i4) is 1200),
//     a blank field 0; a line that does not convert is read as a free-format record instead
//     (status 1), which is how block data end at a command line.
// A line holding "! end of nblock command" reads as "N,R5.0,LOC,     -1,".
//
// Limits, all checked (a record beyond them is refused with status 5, never cut): 128 fields
// per record, 255 characters per field, a format line of at most 257 entries, a fixed format
// of at most 50 fields each at most 49 characters wide. A line is read in pieces of at most
// 640 characters: a longer one continues as the next line.
//
// Fields naming a parameter of the attached dictionary (names upper case; records
// vdm_ANSFilParam) read as the parameter's value in the integer and real accessors. The
// reader never reports through the kit's error reporter: its caller does.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

struct vsy_Dictionary;

enum {
    VDM_ANSFILIO_LINE = 640,      // characters of one line piece
    VDM_ANSFILIO_PATH = VSY_PATH_BYTES, // file name buffer
    VDM_ANSFILIO_MAXFIELDS = 128, // fields of one record
    VDM_ANSFILIO_FIELD = 256,     // field text buffer: 255 characters
    VDM_ANSFILIO_MAXFORMAT = 257, // entries of a format line
    VDM_ANSFILIO_MAXFIXED = 50,   // fields of a fixed format
    VDM_ANSFILIO_MAXWIDTH = 49,   // width of a fixed field
    VDM_ANSFILIO_BUFFER = 1 << 16 // bytes read from the file at a time
};

// Reading modes.
enum { VDM_ANSFILIO_FREE = 1, VDM_ANSFILIO_FIXED = 2, VDM_ANSFILIO_FORMAT = 3 };

// Record status codes of vdm_ANSFilioRead (and of vdm_ANSFilioOpen: 0, 6, 12).
enum {
    VDM_ANSFILIO_RECORD = 1, // a free-format record
    VDM_ANSFILIO_DATA = 2,   // a fixed-format record
    VDM_ANSFILIO_FORMATLINE = 3,
    VDM_ANSFILIO_EOF = 4,
    VDM_ANSFILIO_REJECTED = 5, // no file, or a line beyond the reader's limits
    VDM_ANSFILIO_NOFILE = 6
};

// Field kinds.
enum { VDM_ANSFILIO_EMPTY = 0, VDM_ANSFILIO_INT = 1, VDM_ANSFILIO_TEXT = 3, VDM_ANSFILIO_REAL = 4 };

// A parameter (*SET, *DIM): its kind word ("SET", or the *DIM type), the kind of its *SET
// value (a field kind) and the value of that kind, and the *DIM sizes, variable names,
// system and function number.
struct vdm_ANSFilParam
{
    char kind[17];
    int valuekind;
    int ivalue;
    double rvalue;
    char text[VDM_ANSFILIO_FIELD];
    int imax, jmax, kmax;
    char var[3][VDM_ANSFILIO_FIELD];
    int csys;
    int function;
};

struct vdm_ANSFilioField
{
    int kind;
    int ivalue;
    double rvalue;
    int quoted;
    char text[VDM_ANSFILIO_FIELD];
};

struct vdm_ANSFilio
{
    int ierr;
    std::FILE* file;
    char filename[VDM_ANSFILIO_PATH];

    // The file's bytes are read in blocks; the position of the block's first byte in the file.
    unsigned char* buffer;
    int length;
    int position;
    std::int64_t bufferstart;
    int atend;

    char line[VDM_ANSFILIO_LINE + 1]; // the current line, terminated
    int linelength;                   // its length as read (line end removed)
    int commandstarts[VDM_ANSFILIO_LINE + 1]; // starts of its '$'-separated commands
    int commandends[VDM_ANSFILIO_LINE + 1];
    int numcommands;
    int nextcommand; // commands of the line read so far
    char card[VDM_ANSFILIO_LINE + 1]; // the command just read

    int numfields;
    vdm_ANSFilioField* fields; // VDM_ANSFILIO_MAXFIELDS of them

    int mode;
    int notformat; // the last format-mode read met a line that is no format line
    int numformat; // the last format line read
    int formatkinds[VDM_ANSFILIO_MAXFORMAT];
    int formatwidths[VDM_ANSFILIO_MAXFORMAT];
    int numfixed; // the fixed format in force
    int fixedkinds[VDM_ANSFILIO_MAXFIXED];
    int fixedwidths[VDM_ANSFILIO_MAXFIXED];

    int linecount;
    vsy_Dictionary* params; // not owned
};

// Lifecycle. Begin: null when memory is short. End: frees the reader (and closes its file).
vdm_ANSFilio* vdm_ANSFilioBegin();
void vdm_ANSFilioEnd(vdm_ANSFilio* r);
// status 0; 6 when the file cannot be opened; 12 when it is empty or one of its first 83
// bytes is not text (vdm_FileCheckText).
void vdm_ANSFilioOpen(vdm_ANSFilio* r, const char* filename, int* status);
void vdm_ANSFilioClose(vdm_ANSFilio* r);
// The start of the file, line counter 0, no command pending.
void vdm_ANSFilioRewind(vdm_ANSFilio* r);
// An absolute byte position (as vdm_ANSFilioTell gave it); the line counter is kept and no
// command is pending. 0 when the position cannot be reached.
int vdm_ANSFilioSeek(vdm_ANSFilio* r, std::int64_t position);
// The position of the first byte not read yet (the start of the next line).
void vdm_ANSFilioTell(vdm_ANSFilio* r, std::int64_t* position);
void vdm_ANSFilioSetLine(vdm_ANSFilio* r, int n);
// which 1: the line counter (lines read since the open or the rewind); n is left otherwise.
void vdm_ANSFilioGetLine(vdm_ANSFilio* r, int which, int* n);
void vdm_ANSFilioSetMode(vdm_ANSFilio* r, int mode);
void vdm_ANSFilioSetParams(vdm_ANSFilio* r, vsy_Dictionary* params);

// The next record in the current mode; status as above.
void vdm_ANSFilioRead(vdm_ANSFilio* r, int* status);
// 1 when the last read in format-line mode refused a line because it does not begin with
// "(" (a missing format line), 0 after any other read.
int vdm_ANSFilioNotFormat(vdm_ANSFilio* r);
// The last format line read (arrays of VDM_ANSFILIO_MAXFORMAT entries), and a format made
// the one in force (at most VDM_ANSFILIO_MAXFIXED fields; more are refused: 0 returned).
void vdm_ANSFilioGetFormat(vdm_ANSFilio* r, int* n, int* kinds, int* widths);
int vdm_ANSFilioSetFormat(vdm_ANSFilio* r, int n, const int* kinds, const int* widths);

// Fields of the current record; i from 0 (the keyword). Beyond the last field: kind 0, text
// "", values 0.
void vdm_ANSFilioNumFields(vdm_ANSFilio* r, int* n);
void vdm_ANSFilioFieldType(vdm_ANSFilio* r, int i, int* kind);
// Upper case: an integer as "%d", a real as "%21.14e", text as read. Buffers of
// VDM_ANSFILIO_FIELD bytes (a real needs at most 24).
void vdm_ANSFilioFieldText(vdm_ANSFilio* r, int i, char* text);
// As read, case kept.
void vdm_ANSFilioFieldRaw(vdm_ANSFilio* r, int i, char* text);
// A text field naming a parameter gives the parameter's value (an integer parameter read as
// a real is converted, a real one read as an integer truncated toward zero within the int
// range); any other text 0.
void vdm_ANSFilioFieldInt(vdm_ANSFilio* r, int i, int* value);
void vdm_ANSFilioFieldDouble(vdm_ANSFilio* r, int i, double* value);
void vdm_ANSFilioFieldVector(vdm_ANSFilio* r, int i, double* xyz);
// isTable 1 and the name between the '%' signs when field i is "%NAME%..."; else 0.
void vdm_ANSFilioFieldTable(vdm_ANSFilio* r, int i, int* isTable, char* name);
// The command just read (buffer of VDM_ANSFILIO_LINE + 1 bytes); the file name (buffer of
// VDM_ANSFILIO_PATH bytes).
void vdm_ANSFilioCardImage(vdm_ANSFilio* r, char* text);
void vdm_ANSFilioFileName(vdm_ANSFilio* r, char* text);
