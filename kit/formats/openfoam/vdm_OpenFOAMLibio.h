#pragma once
// The file reader of the OpenFOAM library: it opens one file of a case (plain or gzip, see
// kit/system/vsy_ZFile.h), reads its FoamFile header, splits the dictionary text after it
// into tokens and reads the raw values of binary lists. A case is indexed once at open
// (every header read, the data position kept) and its lists read later from those
// positions, so every position the reader hands out is a logical one: the file offset
// minus the bytes still unread in the read buffer, given as that pair.
//
//   vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
//   vdm_OpenFOAMLibioOpenHeader(io, nullptr, path, &format, &version, cls, obj, note,
//                               &offset, &unread, &status, caseDir);
//   ...
//   vdm_OpenFOAMLibioOpenAt(io, path, offset, unread, caseDir);
//   int code = 0;
//   char message[VDM_OPENFOAMLIBIO_MESSAGE];
//   vdm_OpenFOAMLibioGetToken(io, &code, message);   // code 1: vdm_OpenFOAMLibioGetWord
//   vdm_OpenFOAMLibioEnd(io);
//
// Tokens: comments ("//" to the line end, "/*" to "*/") are dropped, and with them a word
// that touches one; text in double quotes is one word without its quotes; "(", ")", "{",
// "}", ";", "[" and "]" are tokens of their own; "<" and ">" are tokens only around the
// type of a "List<type>" (">" closes a type word of more than five characters, so
// "List<label>" gives the word "label>"), elsewhere characters of a word. A word that
// begins with "$FOAM_CASE" has those ten characters replaced by the case directory.
// "#include name" reads the named file (relative to the directory of the file opened
// first, unless the name is absolute or came from "$FOAM_CASE") in place and returns at
// its end. The first word of each statement (after a ";", and where reading starts) is
// recorded with its include depth and the position after it; a later word "$keyword" is
// replaced by what follows the recorded keyword up to its ";". Includes and references
// nest at most VDM_OPENFOAMLIBIO_MAXNEST deep; a file that is already being read, or a
// reference that would expand inside its own value, is refused with code 12 (either would
// repeat forever), as is a word of more than 255 characters.
//
// Binary values: labels are 32 or 64 bits wide (decided once by the start rules of
// vdm_OpenFOAMLibioDatai) and reals 4 or 8 bytes (vdm_OpenFOAMLibioProbeWidth); the byte
// order is guessed from the first telling values. The caller keeps width and byte order
// for the whole case and hands them in.
//
// The reader reports nothing through the kit's error reporter: failures are answered by
// status codes and by code 12 with a message, and the OpenFOAM library reports them.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vsy_ZFile;
struct vsy_Dictionary;
struct vsy_IntDict;
struct vsy_Stack;

enum {
    VDM_OPENFOAMLIBIO_WORD = 256,    // bytes of the word buffer: at most 255 characters
    VDM_OPENFOAMLIBIO_BUFFER = 4096, // bytes of the read buffer
    VDM_OPENFOAMLIBIO_PATH = VSY_PATH_BYTES, // bytes of a directory or file name
    VDM_OPENFOAMLIBIO_TEXT = 256,    // bytes of a header text (class, object, note)
    VDM_OPENFOAMLIBIO_MESSAGE = 1280, // bytes of the message text of code 12
    VDM_OPENFOAMLIBIO_MAXNEST = 64   // includes and references open at once
};

// Token codes of vdm_OpenFOAMLibioGetToken.
enum {
    VDM_OPENFOAM_TOKEN_WORD = 1,
    VDM_OPENFOAM_TOKEN_LPAREN = 2,
    VDM_OPENFOAM_TOKEN_RPAREN = 3,
    VDM_OPENFOAM_TOKEN_LBRACE = 4,
    VDM_OPENFOAM_TOKEN_RBRACE = 5,
    VDM_OPENFOAM_TOKEN_SEMICOLON = 6,
    VDM_OPENFOAM_TOKEN_LBRACKET = 7,
    VDM_OPENFOAM_TOKEN_RBRACKET = 8,
    VDM_OPENFOAM_TOKEN_LANGLE = 9,
    VDM_OPENFOAM_TOKEN_RANGLE = 10,
    VDM_OPENFOAM_TOKEN_END = 11,
    VDM_OPENFOAM_TOKEN_ERROR = 12
};

// Header formats.
enum { VDM_OPENFOAM_ASCII = 1, VDM_OPENFOAM_BINARY = 2 };

// One file of the file table: the first file opened and every file it includes.
struct vdm_OpenFOAMLibioFile
{
    vsy_ZFile* file;
    char* name; // the full name, owned
};

struct vdm_OpenFOAMLibio
{
    int ierr;
    vsy_ZFile* file;  // the current file, one of the table's; null when none
    int line;         // line feeds seen by the header reader and in line comments
    int format;       // the header's format: 1 ascii, 2 binary; 0 until a header is read
    int pending;      // token code the next GetToken returns at once, 0 when none
    char word[VDM_OPENFOAMLIBIO_WORD];
    int wordlen;
    unsigned char buffer[VDM_OPENFOAMLIBIO_BUFFER];
    std::int64_t bufpos;  // next unread byte of the buffer
    std::int64_t buflen;  // bytes the buffer holds
    std::int64_t fileoff; // offset in the current file of the byte after the buffered ones
    int mark;             // the next word delivered is recorded as a keyword
    vsy_Dictionary* refs;  // "%d.%s" of depth and keyword -> position record
    vsy_IntDict* names;    // full name of each file of the table -> its number
    vdm_OpenFOAMLibioFile* files; // numbered from 1 (entry 0 unused)
    int current;    // number of the current file
    int numfiles;
    int maxfiles;
    int list;       // inside the "<" ... ">" of a list type
    char directory[VDM_OPENFOAMLIBIO_PATH]; // of the file opened first ("" when it has none)
    char casedir[VDM_OPENFOAMLIBIO_PATH];   // the value of "$FOAM_CASE"
    vsy_Stack* stack; // return records of the includes and references being read
    int depth;        // include depth
    int maxdepth;     // the highest include depth reached
    int quoted;       // inside double quotes
    int skipword;     // dropping the rest of a word that was too long
    int expanded;     // the word began with "$FOAM_CASE"
};

vdm_OpenFOAMLibio* vdm_OpenFOAMLibioBegin();
void vdm_OpenFOAMLibio_Construct(vdm_OpenFOAMLibio* io);
void vdm_OpenFOAMLibio_Destruct(vdm_OpenFOAMLibio* io);
// Closes the files and frees the tables, the stack and the reader.
void vdm_OpenFOAMLibioEnd(vdm_OpenFOAMLibio* io);

// Opens the file at path (the name argument is not used) as the only file of the table and
// reads its header. status 0 on success, 1 when the header is malformed (a format other
// than ascii or binary, a version that is not a number, a word of 255 or more characters,
// a "{" after another word that begins with 'F', the end of the file inside the header or
// before any word), -1 when the file cannot be opened (no file is kept then). format 1
// ascii, 2 binary; version -1 when absent; class, object and note (buffers of
// VDM_OPENFOAMLIBIO_TEXT bytes) empty when absent. A file whose first word is not
// "FoamFile" has no header: it succeeds with empty texts and the data start after that
// word (at a "(" that ends or begins it: "3(...)" and "(...)" keep their list whole). offset and unread give
// the position where the data begin. casedir is the value of "$FOAM_CASE".
void vdm_OpenFOAMLibioOpenHeader(vdm_OpenFOAMLibio* io, const char* name, const char* path, int* format,
                                 float* version, char* cls, char* object, char* note, std::int64_t* offset,
                                 std::int64_t* unread, int* status, const char* casedir);
// Opens the file by its name at the position (offset, unread) as the only file of the
// table, ready to read tokens there; status 0, or 1 when it cannot be opened or positioned
// (the reader then keeps what it had).
void vdm_OpenFOAMLibioOpenAt(vdm_OpenFOAMLibio* io, const char* path, std::int64_t offset, std::int64_t unread,
                             const char* casedir, int* status);
// Closes every file of the table and forgets the recorded keywords.
void vdm_OpenFOAMLibioClose(vdm_OpenFOAMLibio* io);

// The logical position in the current file as (file offset, unread bytes).
void vdm_OpenFOAMLibioGetPos(vdm_OpenFOAMLibio* io, std::int64_t* offset, std::int64_t* unread);
// Goes to the position in the current file; status 0, 1 when the seek fails or no file is
// open.
void vdm_OpenFOAMLibioSetPos(vdm_OpenFOAMLibio* io, std::int64_t offset, std::int64_t unread, int* status);

// The next token (VDM_OPENFOAM_TOKEN_*); message (VDM_OPENFOAMLIBIO_MESSAGE bytes) is empty
// except for code 12. Reading may go on after code 12.
void vdm_OpenFOAMLibioGetToken(vdm_OpenFOAMLibio* io, int* code, char* message);
// Copies the word (VDM_OPENFOAMLIBIO_WORD bytes) and empties the word buffer; returns the
// position just after the copied text.
char* vdm_OpenFOAMLibioGetWord(vdm_OpenFOAMLibio* io, char* text);
void vdm_OpenFOAMLibioClearWord(vdm_OpenFOAMLibio* io);
// The word as a number (as atof, atoi would read it, in the C locale: 0 when it does not
// begin with one; integers beyond the int range are clamped); the word is emptied.
void vdm_OpenFOAMLibioWordd(vdm_OpenFOAMLibio* io, double* value);
void vdm_OpenFOAMLibioWordf(vdm_OpenFOAMLibio* io, float* value);
void vdm_OpenFOAMLibioWordi(vdm_OpenFOAMLibio* io, int* value);

// Binary reads at the current position. status 0 on success, 1 when fewer bytes than
// needed remain (the values read so far are kept) or a rule fails, 2 when a 64-bit label
// does not fit 32 bits, -1 when no file is open.
//
// n labels into ints. width: -1 unknown, 0 32-bit, 1 64-bit; order: -1 unknown, 0 as
// stored, 1 swapped; both are decided here when unknown and handed back. While the width is
// unknown the start rule decides from the first 8 bytes: 0 refuses (status 1); 1 (face
// node labels) takes them as one 64-bit value, a label of 64 bits when it is at most
// 2,000,000,000, else two 32-bit labels; 2 (offsets, whose first value is 0) takes 32-bit
// labels when the second 4 bytes are non-zero, else 64-bit. While the order is unknown a
// label above 100,000,000 means swapped, any other non-zero label as stored.
void vdm_OpenFOAMLibioDatai(vdm_OpenFOAMLibio* io, const char* name, int n, int* values, int rule, int* width,
                            int* order, int* status);
// The bytes from the current position to the end of the current file; -1 when that is not
// known (a gzip file, a seek that fails). Lets a count read from the file size an array once
// when the file has room for that many values.
std::int64_t vdm_OpenFOAMLibioLeft(vdm_OpenFOAMLibio* io);
// n 8-byte (4-byte) reals; while the order is unknown the first value that the kit's swap
// guess decides sets it (as stored when none decides).
void vdm_OpenFOAMLibioDatad(vdm_OpenFOAMLibio* io, const char* name, int n, double* values, int* order,
                            int* status);
void vdm_OpenFOAMLibioDataf(vdm_OpenFOAMLibio* io, const char* name, int n, float* values, int* order,
                            int* status);
// While width is -1: 1 when the ")" that ends a list of n values of 4 bytes follows them
// (with two bytes below 128 after it, where the file has them), else 2 when it follows
// n values of 8 bytes; otherwise width stays -1. The position does not change.
void vdm_OpenFOAMLibioProbeWidth(vdm_OpenFOAMLibio* io, int n, int* width);
// After the word "List": "<", "scalar" or "vector", ">", a count, "(", the count's values
// (one or three 8-byte reals each) and ")" are passed over. Returns 0 when all of it
// matched, 1 otherwise.
int vdm_OpenFOAMLibioSkipList(vdm_OpenFOAMLibio* io);

// The files of one field: the library's per-file records in the order appended (not
// owned), with the field's name, number, kind, count, time value and a flag.
struct vdm_OpenFOAMLibGroup
{
    int ierr;
    int count;   // members
    int cursor;  // next member of an iteration, -1 until one starts
    int number;
    char name[256];
    float time;
    int kind;
    int size;    // the count given to Def
    int flag;
    int capacity;
    void** members;
};

vdm_OpenFOAMLibGroup* vdm_OpenFOAMLibGroupBegin();
void vdm_OpenFOAMLibGroup_Construct(vdm_OpenFOAMLibGroup* group);
void vdm_OpenFOAMLibGroup_Destruct(vdm_OpenFOAMLibGroup* group);
void vdm_OpenFOAMLibGroupEnd(vdm_OpenFOAMLibGroup* group);
void vdm_OpenFOAMLibGroupDef(vdm_OpenFOAMLibGroup* group, const char* name, int number, int kind, int count,
                             float time, int flag);
// Any output may be null.
void vdm_OpenFOAMLibGroupInq(vdm_OpenFOAMLibGroup* group, char* name, int* number, int* kind, int* count,
                             float* time, int* flag);
// SYS_ERROR_MEMORY "Realloc members" when the array cannot grow.
void vdm_OpenFOAMLibGroupAppend(vdm_OpenFOAMLibGroup* group, void* member);
void vdm_OpenFOAMLibGroupInitIter(vdm_OpenFOAMLibGroup* group);
// The member at the cursor (the cursor then advances); null at the end or before InitIter.
void vdm_OpenFOAMLibGroupNextIter(vdm_OpenFOAMLibGroup* group, void** member);
