#pragma once
// The line reader of FEMAP neutral files. A neutral file is text: blocks follow one another,
// each opened and closed by a delimiter line ("   -1"); the first line inside a block is
// the block id, the lines after it the block's records. The reader walks the file forward,
// one line of at most 255 characters at a time, and splits a line into at most 20 fields
// (commas count as blanks) on the first field access; a field that is missing or does not
// read as a number reads 0. Numbers are read in the C locale; a real written with a Fortran
// 'D' exponent (1.5D-08) reads as with an 'E'.
//
// Record lines are numbered within the current block: the id line is 0, the first line
// after it 1. A block has ended once its closing delimiter was read (line index -1); every
// access then answers "ended" (1) until the next block is entered.
//
// The record's first member is its C stream, so that vdm_FileSeek, vdm_FileTell and
// vdm_FileClose (kit/formats/ideas/vdm_File.h) serve it. Nothing here reports or allocates
// beyond the record itself.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NEUFILE_FIELDS = 20,   // fields kept of one line
    VDM_NEUFILE_LINE = 256,    // bytes of the line buffer: 255 characters and the terminator
    VDM_NEUFILE_TEXT = 81      // bytes of a text line as handed out (80 characters)
};

struct vdm_NeuFile
{
    std::FILE* file;
    int linecount;  // lines read so far; restored with vdm_NeuFileSetLine
    int nfields;    // fields of the current line after its split
    int lineindex;  // line of the current block (id line 0); -1 once the block has ended
    int split;      // the current line has been split
    char line[VDM_NEUFILE_LINE];
    int length;     // of the current line, without its line end
    int used;       // bytes of the line buffer the current line took as read
    char copy[VDM_NEUFILE_LINE];       // the split copy: commas blanked, fields terminated
    const char* fields[VDM_NEUFILE_FIELDS];
};

// A reader without a file, line index -1; null when memory runs out.
vdm_NeuFile* vdm_NeuFileBegin();
// Closes the file when open and frees the reader.
void vdm_NeuFileEnd(vdm_NeuFile* neu);
// Opens the file (UTF-8 name) for binary reading; out code 6 when it cannot, else 0.
void vdm_NeuFileOpen(vdm_NeuFile* neu, const char* path, int* code);
void vdm_NeuFileClose(vdm_NeuFile* neu);

// The id of the next block (lines are read up to a delimiter; when the line after it is a
// delimiter too, the line after that is the id line); 0 at the end of the file.
void vdm_NeuFileNextBlock(vdm_NeuFile* neu, int* id);

// Moves to record line `line` of the current block (no move when it is at or before the
// current line) and reads field `field` of it as an integer or a real: 0, or 1 when the
// block or the file ends before that line (the output is then untouched).
int vdm_NeuFileGetInt(vdm_NeuFile* neu, int line, int field, int* value);
int vdm_NeuFileGetDouble(vdm_NeuFile* neu, int line, int field, double* value);
// `count` consecutive fields from `field` on.
int vdm_NeuFileGetInts(vdm_NeuFile* neu, int line, int field, int count, int* values);
int vdm_NeuFileGetDoubles(vdm_NeuFile* neu, int line, int field, int count, double* values);
// The text of record line `line` into a buffer of VDM_NEUFILE_TEXT bytes (at most 80
// characters, terminated): -1 when the block ends first (text untouched); 0 for a plain
// text; otherwise the text is taken as a two-byte text (bytes of 128 and more, or a zero
// byte inside the line, or an empty line) and the answer is its byte length plus 2.
int vdm_NeuFileGetString(vdm_NeuFile* neu, int line, char* text);

// The stream's position; the line counter.
std::int64_t vdm_NeuFileTell(vdm_NeuFile* neu);
void vdm_NeuFileSetLine(vdm_NeuFile* neu, int count);
// Goes back to a position told earlier as line `lineindex` of a block (the line counter
// restored to `linecount`); 0, or 1 when the seek fails.
int vdm_NeuFileSeekLine(vdm_NeuFile* neu, std::int64_t position, int linecount, int lineindex);

// Field parsing as the reader does it (exposed for the tests): "%d" and "%le" of one
// field, 'D' exponents read as 'E'; a field that does not parse gives 0.
int vdm_NeuFieldInt(const char* field);
double vdm_NeuFieldDouble(const char* field);
