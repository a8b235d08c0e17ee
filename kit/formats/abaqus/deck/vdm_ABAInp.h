#pragma once
// The line reader of Abaqus input decks (.inp). It owns every file of a deck: the main deck,
// the files that "*INCLUDE, INPUT=..." lines splice in (a stack of them) and the data file
// that a data keyword may name with its own "INPUT" parameter. It turns physical lines into
// logical lines of three kinds:
//   - keyword lines ('*Solid Section, elset=Plate, material=Steel'), continued on the next
//     line while a line ends with "," or "=": the keyword upper-cased without blanks
//   ("SOLIDSECTION") and its parameters (name, value);
//   - data lines, read in one of five modes: fields (integer, real, text or empty), the
//     whole line raw, or the tokens of a "PARAMETER" expression;
//   - comment lines ("**"), which are skipped.
// It also keeps the deck's named parameters and puts their values in place of references
// ('<name>') in keyword values and data fields.
//
// Includes and data files named in the deck are found where the analysis itself would look
// when run in the root deck's folder: an absolute name as it stands, a relative one in the
// root deck's folder (never the current directory); '\' and '/' both separate folders; an
// exact name first, then the name in its folder with the case of letters ignored.
//
// Limits, all checked: a keyword or data line holds at most VDM_ABAINP_LINE - 1 characters
// after its leading blanks and no zero byte (otherwise it is refused whole with status 3,
// never read as two lines; a comment is skipped whatever it holds), at most
// VDM_ABAINP_MAXFIELDS fields, parameters or tokens, texts of at most VDM_ABAINP_TEXT - 1
// characters, file names of at most VDM_ABAINP_PATH - 1 characters and VDM_ABAINP_MAXDEPTH
// nested includes.
//
// The reader never reports through the kit's error reporter: it sets its error code (first
// field, read and cleared with vsy_ObjectError) and the read status, and its callers report
// with the file name, line number and line text it gives. Error codes: SYS_ERROR_FILE (6) a
// file that cannot be opened (the main deck; an include while the include strictness is 1),
// SYS_ERROR_FORMAT (12) an "INCLUDE" parameter that names no file, or includes nested deeper
// than VDM_ABAINP_MAXDEPTH; SYS_ERROR_MEMORY (4) the include stack or the parameter table
// could not grow; SYS_ERROR_VALUE (1) a parameter definition the table cannot hold.
//
// Memory: everything is allocated by Begin except the include stack and the parameter
// table, which grow by doubling; no line allocates. Parameter records never move once made.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

struct vsy_Dictionary;

enum {
    VDM_ABAINP_LINE = 256,      // line buffer: 255 characters and the terminator
    VDM_ABAINP_TEXT = 256,      // field text, parameter name and keyword buffers
    VDM_ABAINP_PATH = VSY_PATH_BYTES, // file names
    VDM_ABAINP_MAXFIELDS = 128, // fields, parameters or tokens of one logical line
    VDM_ABAINP_MAXDEPTH = 64,   // nested includes
    VDM_ABAINP_PARAMTEXT = 260  // text of a parameter: 259 characters and the terminator
};

// Read status of every line read.
enum {
    VDM_ABAINP_KEYWORD = 1, // a keyword line was read (keyword read), or one ends the data
                            // (data read: it is read again by the next read)
    VDM_ABAINP_DATA = 2,    // a data line was read
    VDM_ABAINP_ERROR = 3,   // no current file, a line that breaks the syntax or a limit, or a
                            // data line where a keyword line was expected (no fields)
    VDM_ABAINP_END = 4,     // the main deck ended (no include, no data file open)
    VDM_ABAINP_MORE = 5,    // mode 2: a data line that ends with a comma, more fields follow
    VDM_ABAINP_BLANK = 6    // a blank line where a keyword line was expected
};

// Data-read modes.
enum {
    VDM_ABAINP_FIELDS = 1,    // fields (mode 0 reads alike)
    VDM_ABAINP_CONTINUED = 2, // fields; a trailing comma gives status 5
    VDM_ABAINP_RAW = 3,       // the whole line (from its first non-blank character) as field 0
    VDM_ABAINP_EXPR = 4       // the tokens of an expression ("PARAMETER" data lines)
};

// Field types after a keyword or data line.
enum { VDM_ABAINP_EMPTY = 0, VDM_ABAINP_INTEGER = 1, VDM_ABAINP_TEXTFIELD = 3, VDM_ABAINP_REAL = 4 };

// Token kinds of expression lines: the token codes of the kit's calculator
// (kit/maths/vsy_Calc.h), which continues them with the functions 13 "abs" .. 26 "str".
// Kinds 10 to 12 are also the kinds of deck parameters.
enum {
    VDM_ABAINP_TOK_OPEN = 1,   // (
    VDM_ABAINP_TOK_CLOSE = 2,  // )
    VDM_ABAINP_TOK_PLUS1 = 3,  // unary +
    VDM_ABAINP_TOK_MINUS1 = 4, // unary -
    VDM_ABAINP_TOK_PLUS = 5,   // +
    VDM_ABAINP_TOK_MINUS = 6,  // -
    VDM_ABAINP_TOK_DIV = 7,    // /
    VDM_ABAINP_TOK_MUL = 8,    // *
    VDM_ABAINP_TOK_POW = 9,    // **
    VDM_ABAINP_TOK_INT = 10,   // integer
    VDM_ABAINP_TOK_REAL = 11,  // real
    VDM_ABAINP_TOK_NAME = 12   // name, string or "="
};

// One field of a data line, parameter of a keyword line or token of an expression line.
struct vdm_ABAInpSlot
{
    int reference;  // data field written as '<...>'
    int integer;
    int type;       // field type, or token kind on expression lines
    double real;
    int unresolved; // a reference to a parameter that is not defined (text left as written)
    int quoted;     // expression token: a quoted string (never taken as a parameter name)
    char text[VDM_ABAINP_TEXT]; // field text, parameter value or token text
    char name[VDM_ABAINP_TEXT]; // parameter name (keyword lines)
};

// A deck parameter (kind 10 integer, 11 real, 12 text).
struct vdm_ABAInpParamRec
{
    int kind;
    double real;
    int integer;
    char text[VDM_ABAINP_PARAMTEXT];
};

// A file being read through its own block buffer (no system call per line).
struct vdm_ABAInpStream
{
    std::FILE* file;
    unsigned char* buffer;
    std::int64_t base; // file offset of buffer[0]
    int length;        // bytes in the buffer
    int position;      // next byte
    int atEnd;         // the file gave no more bytes
};

// A deck file suspended by an include.
struct vdm_ABAInpLevel
{
    std::FILE* file;
    std::int64_t position; // where its next line starts
    int line; // lines read from it so far
};

struct vdm_ABAInp
{
    int ierr;
    int strict; // 1: an include that cannot be opened is an error; 0: it is skipped
    vdm_ABAInpStream deck; // the main deck or the included file being read
    vdm_ABAInpStream data; // the data file while its keyword's lines are read
    int dataCurrent;       // the next line comes from the data file
    char* line;            // VDM_ABAINP_LINE bytes: the last physical line from its first
                           // non-blank character
    int lineLength;
    int lineRefused;       // the last physical line did not fit the line buffer or held a
                           // zero byte: it is refused unless it is a comment
    std::int64_t lineStart; // file offset of the last physical line
    int count;             // fields, parameters or tokens of the last line
    vdm_ABAInpSlot* slots; // VDM_ABAINP_MAXFIELDS
    char* keyword;         // VDM_ABAINP_TEXT bytes
    int depth, capacity;   // include stack
    vdm_ABAInpLevel* levels; // `capacity` records, then their file names (VDM_ABAINP_PATH each)
    int deckLine;
    char* deckName; // VDM_ABAINP_PATH bytes each, in one block
    char* rootName; // the first deck opened: relative names are found in its folder
    int dataLine;
    char* dataName;
    char* scratch; // file names being composed
    int mode;      // mode of the last data read (0 after a keyword read)
    int continued; // the last mode-2 data line ended with a comma
    std::int64_t bytesRead; // bytes read from all files since the main deck was opened
    int nparams, paramCapacity;
    int nblocks;
    vdm_ABAInpParamRec* blocks[32]; // block 0: records 0-99; block b > 0: 100 * 2^(b-1) records
    vsy_Dictionary* names;          // parameter name (case kept) -> record
};

// Lifecycle. Begin: a new reader (null when it cannot be allocated) with include
// strictness 1, no file and no parameter. End: closes what is still open and frees the
// reader.
vdm_ABAInp* vdm_ABAInpBegin();
void vdm_ABAInpEnd(vdm_ABAInp* inp);
// Opens the main deck by UTF-8 name, closing files still open. status 0; 6 (error code 6)
// when it cannot be opened or the name is too long; 12 when it does not begin as text (a
// byte other than tab, line end or printable ASCII among its first 83) or is empty. The
// first deck opened since Begin or the last Close is the root deck.
void vdm_ABAInpOpen(vdm_ABAInp* inp, const char* path, int* status);
// Closes the data file, the deck file and every suspended include; forgets the root deck.
void vdm_ABAInpClose(vdm_ABAInp* inp);
// type 4: the include strictness (1 default, 0 skips includes that cannot be opened);
// other types are ignored.
void vdm_ABAInpSetParami(vdm_ABAInp* inp, int type, int value);
// Back to the start of the main deck for another pass: the data file and the includes are
// closed, the line number set to 0. Parameters stay defined.
void vdm_ABAInpRewind(vdm_ABAInp* inp);
// Bytes read from the deck's files (main deck, includes and data files, every pass) since
// the main deck was opened: a measure of the input a deck reader has seen so far.
std::int64_t vdm_ABAInpBytesRead(vdm_ABAInp* inp);
// Opens the data file of the current keyword (its "INPUT" value), found like an include;
// its lines are read until it ends, then the deck goes on. status 0; 1 when a data file is
// already open, the name is too long or the file cannot be opened.
void vdm_ABAInpOpenData(vdm_ABAInp* inp, const char* path, int* status);

// Reading. status: see VDM_ABAINP_KEYWORD .. VDM_ABAINP_BLANK.
// The next keyword line, following "INCLUDE" lines: 1, 3, 4 or 6. When an include sets the
// error code, the read stops at the "INCLUDE" line (status 1) so that it can be reported.
void vdm_ABAInpNextKeyword(vdm_ABAInp* inp, int* status);
// One keyword line with its continuation lines: 1, 3, 4 or 6.
void vdm_ABAInpReadKeyword(vdm_ABAInp* inp, int* status);
// One data line in the mode (0 to 4): 1 to 5. An "INCLUDE" line among data lines splices
// the file into them.
void vdm_ABAInpReadData(vdm_ABAInp* inp, int mode, int* status);

// Results of the last line. Indices from 0; an index outside 0 .. count - 1 gives the empty
// value (0, 0.0, ""). Texts stay valid until the next read.
int vdm_ABAInpNumFields(vdm_ABAInp* inp);
int vdm_ABAInpFieldType(vdm_ABAInp* inp, int i);
// Mode 3: index 0 is the whole line.
const char* vdm_ABAInpFieldText(vdm_ABAInp* inp, int i);
int vdm_ABAInpFieldInt(vdm_ABAInp* inp, int i);
double vdm_ABAInpFieldReal(vdm_ABAInp* inp, int i);
// The reals of fields i, i + 1 and i + 2.
void vdm_ABAInpFieldPoint(vdm_ABAInp* inp, int i, double point[3]);
// 1 when field (or parameter value) i refers to a parameter that no definition gave: its
// text is kept as written, so that the caller can refuse it rather than read 0.
int vdm_ABAInpFieldUnresolved(vdm_ABAInp* inp, int i);
// Parameter i of a keyword line: its name (upper case) and the type of its value.
void vdm_ABAInpParam(vdm_ABAInp* inp, int i, const char** name, int* type);
const char* vdm_ABAInpParamText(vdm_ABAInp* inp, int i);
int vdm_ABAInpParamInt(vdm_ABAInp* inp, int i);
double vdm_ABAInpParamReal(vdm_ABAInp* inp, int i);
// The keyword of the last keyword line (upper case, no blanks).
const char* vdm_ABAInpKeyword(vdm_ABAInp* inp);
// The last physical line from its first non-blank character, line end removed.
const char* vdm_ABAInpLineText(vdm_ABAInp* inp);
// The file of the last line: the deck file (main or included), or the data file while its
// lines are read.
const char* vdm_ABAInpFileName(vdm_ABAInp* inp);
// selector 1: the line number of the last line in its file; other selectors leave it.
void vdm_ABAInpLineNumber(vdm_ABAInp* inp, int selector, int* line);

// Defines or redefines a parameter (kind 10 integer, 11 real, 12 text: the value of that
// kind is kept). A null or empty name, a name of VDM_ABAINP_TEXT or more characters, a text
// of VDM_ABAINP_PARAMTEXT or more or another kind set error code 1 and define nothing.
void vdm_ABAInpDefParam(vdm_ABAInp* inp, const char* name, int kind, int integer, double real, const char* text);
