#pragma once
// The line and field reader of Nastran input decks (.dat, .bdf). It owns the stack of open
// files (the deck and every file an INCLUDE opens), turns physical lines into statements of
// the executive and case-control sections or into bulk-data lines, recognises comments,
// the end of the data and INCLUDE lines, and cuts every bulk-data card with all its
// continuation lines into text fields:
//   - small-field (8 columns) and large-field (16 columns, a '*' in the name) cards, their
//     continuation marker in columns 73-80 compared from its second character with the
//     next line's name field ("+A1" continues with "+A1" and "*A1"), implicit continuations
//     (a blank name field after a blank marker), comments between a card and an explicitly
//     marked continuation passed over;
//   - free-field cards (a ',' or '=' among the first 10 columns), with their replication:
//     "=" the previous line's field, "==" all remaining ones, "*x" / "*(x)" an increment
//     (integer "%d" or real "%f"), "=(n)" n more copies of the previous line, each
//     incremented again;
//   - tabs (to the next multiple of 8 columns), upper case outside single quotes, '$'
//     comments, "$UGSPE" and "$HMNAME COMP" lines, which read as cards "VUGSPE" and
//     "VHMNAME" that keep their case.
// Field index 0 is the first data field (field 2 of the card's first line); the card name
// is not a field. The reader knows no card besides INCLUDE and ENDDATA.
//
// Limits, all checked: a physical line is read whole but only its first 254 characters are
// kept (the rest of a longer line is passed over, never read as further lines); bulk-data
// lines are cut at 80 columns and statements at 90 characters (255 after expansion);
// a card of more than VDM_NASFILIO_MAXFIELDS fields, more lines made by "=(n)" in one reading
// of the deck than VDM_NASFILIO_MAXREPEAT and VDM_NASFILIO_REPEATPERBYTE for each byte read
// (which no deck needs, and which keeps a line of a few bytes from making millions of cards),
// and INCLUDE files nested deeper than
// VDM_NASFILIO_MAXDEPTH or opened more often than VDM_NASFILIO_MAXOPENS times in one reading
// (files that include each other twice would else be read exponentially often) are refused
// with SYS_ERROR_FORMAT (the reader's error code,
// first field, read and cleared with vsy_ObjectError, with a short reason in `failure`).
// The reader never reports through the kit's error reporter: its caller does.
//
// Memory: the fields of a card live in one text pool with an offset per field; both grow by
// doubling and are kept, so collecting cards allocates nothing once they are large enough.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NASFILIO_LINE = 256,      // line buffer: 255 characters and the terminator
    VDM_NASFILIO_KEEP = 254,      // characters of a physical line that are kept
    VDM_NASFILIO_COLUMNS = 80,    // columns of a bulk-data line
    VDM_NASFILIO_STATEMENT = 90,  // characters of a statement before its expansion
    VDM_NASFILIO_ENTRY = 25,      // name field, marker, raw entries, previous values: 24 characters
    VDM_NASFILIO_CARDNAME = 28,   // card name buffer
    VDM_NASFILIO_CARDTEXT = 91,   // card text: 90 characters
    VDM_NASFILIO_MAXDEPTH = 64,   // open files: the deck and nested INCLUDE files
    VDM_NASFILIO_MAXFIELDS = 1 << 21,     // fields of one card
    VDM_NASFILIO_MAXREPEAT = 100000,      // lines made by "=(n)" in one reading, and per byte read:
    VDM_NASFILIO_REPEATPERBYTE = 16,
    VDM_NASFILIO_MAXOPENS = 10000         // INCLUDE files opened from an open or rewind on
};

// One open file, read through a block buffer of its own.
struct vdm_NASFilioFile
{
    std::FILE* file;
    unsigned char* buffer;
    int length;   // bytes in the buffer
    int position; // next byte
    int atEnd;    // the file gave no more bytes
    int lines;    // physical lines read from this file so far
    int level;    // 1 for the deck, n for a file opened at nesting depth n
};

struct vdm_NASFilio
{
    int ierr;
    const char* failure; // what the last error was about (static text), "" when none
    vdm_NASFilioFile files[VDM_NASFILIO_MAXDEPTH];
    int depth; // open files; files[depth - 1] is current
    int opens; // INCLUDE files opened since the deck was opened or rewound

    char line[VDM_NASFILIO_LINE]; // the current line: a bulk-data line or a statement
    int linelength;
    char name[VDM_NASFILIO_ENTRY];   // name field of the current line (card name or keyword)
    char marker[VDM_NASFILIO_ENTRY]; // continuation marker of the last split line

    // Line positions 2 .. 9 of the last split line (index = position).
    char raw[10][VDM_NASFILIO_ENTRY];  // entries as written
    char prev[10][VDM_NASFILIO_ENTRY]; // values after replication
    int rawcount;   // data entries of the last split line
    int valuecount; // value positions of the last split line

    char cardname[VDM_NASFILIO_CARDNAME]; // of the card last collected, or the last statement's keyword
    int cardline;                         // line number of its first line in its own file
    char cardtext[VDM_NASFILIO_CARDTEXT]; // its first line without trailing blanks

    // The fields of the card being collected.
    char* pool;           // field texts, each terminated
    std::int64_t poolsize;
    std::int64_t poolused;
    std::int64_t* offsets; // start of each field in the pool
    int fieldcap;
    int numfields;

    int repeat;       // a free-field repetition is in progress
    int repeatsleft;
    std::int64_t repeated; // lines made by repetitions since the open or the last rewind
    std::int64_t consumed; // bytes read since then
    int freefield;    // the current line is in free-field form
    int include;      // the current line is an INCLUDE line
    int width;        // 8 or 16
    int end;          // the deck is exhausted or ENDDATA was read
};

// Lifecycle. Begin: null when memory is short. End: closes the files and frees the reader.
vdm_NASFilio* vdm_NASFilioBegin();
void vdm_NASFilioEnd(vdm_NASFilio* io);
// Opens a deck or an INCLUDE file (UTF-8 name, found as written or else with the case of its
// name's letters ignored in its folder) and makes it the current file. *status: 0; 6 when
// it cannot be opened; 12 when it is not text (empty, a zero first byte, or a byte other than
// zero, tab, line end or printable ASCII among its first 83), or when it would nest deeper than
// VDM_NASFILIO_MAXDEPTH or exceed VDM_NASFILIO_MAXOPENS (vdm_NASFilioMayOpen tells); 4
// without memory. Nothing changes on failure.
void vdm_NASFilioOpen(vdm_NASFilio* io, const char* path, int* status);
// 0 when one more file would nest too deep or exceed the INCLUDE files of one reading.
int vdm_NASFilioMayOpen(vdm_NASFilio* io);
// Closes every file; no current file, depth 0.
void vdm_NASFilioClose(vdm_NASFilio* io);
// Closes every INCLUDE file and restarts the deck (line count 0, end flag cleared, no
// repetition pending).
void vdm_NASFilioRewind(vdm_NASFilio* io);

// The next statement of the executive or case-control section: the keyword (up to a blank,
// '(', ')', ',' or '=', at most 24 characters) becomes the name field and the card name, the
// words after it up to a '=' the fields ("DISPLACEMENT(SORT1,REAL) = ALL": SORT1, REAL).
// Statements other than titles (SUBTITLE, TITLE, LABEL in upper case) are expanded.
void vdm_NASFilioReadStatement(vdm_NASFilio* io);
// The next bulk-data line (a repetition line when one is pending).
void vdm_NASFilioReadLine(vdm_NASFilio* io);
// Collects the current card with its continuation lines into the fields; the first line
// of the next card (or a comment, an INCLUDE line) becomes the current line.
void vdm_NASFilioReadCard(vdm_NASFilio* io);

int vdm_NASFilioIsEnd(vdm_NASFilio* io);
// 1 when the current line is empty or begins with '$'.
int vdm_NASFilioIsComment(vdm_NASFilio* io);
void vdm_NASFilioGetDepth(vdm_NASFilio* io, int* depth);
// kind 1: lines read from the current file; 2: the card line number; 3: the field count;
// any other kind leaves the output.
void vdm_NASFilioGetLineNumber(vdm_NASFilio* io, int kind, int* number);
// Copies into buffers of at least VDM_NASFILIO_LINE bytes.
void vdm_NASFilioGetLine(vdm_NASFilio* io, char* text);
void vdm_NASFilioGetName(vdm_NASFilio* io, char* text);
void vdm_NASFilioGetCardName(vdm_NASFilio* io, char* text);
void vdm_NASFilioGetCardText(vdm_NASFilio* io, char* text);

// Fields: an index outside 0 .. count - 1 gives "", 0, 0.0, blank (1), has a digit
// (NoDigit 0), not an integer (IsInteger 0). Texts stay valid until the next card is
// collected.
void vdm_NASFilioClearFields(vdm_NASFilio* io);
int vdm_NASFilioNumFields(vdm_NASFilio* io);
const char* vdm_NASFilioFieldc(vdm_NASFilio* io, int index);
// White space, an optional sign, the digits up to the first other character; 0 without
// digits or beyond the int range ("1.0" gives 1).
int vdm_NASFilioFieldi(vdm_NASFilio* io, int index);
void vdm_NASFilioFieldi2(vdm_NASFilio* io, int index, int* a, int* b);
// A Nastran real: blanks dropped, 'D' for 'E', an exponent sign without its 'E' ("1.5-3",
// "-2.D2", "1 000."); the longest leading decimal number of at most 24 characters, 0.0
// without one.
double vdm_NASFilioFieldd(vdm_NASFilio* io, int index);
float vdm_NASFilioFieldf(vdm_NASFilio* io, int index);
void vdm_NASFilioFielddv(vdm_NASFilio* io, int index, double values[3]);
void vdm_NASFilioFieldfv(vdm_NASFilio* io, int index, float values[3]);
// n fields from index, each read as a real and truncated toward zero (0 outside the int
// range).
void vdm_NASFilioFieldiv(vdm_NASFilio* io, int index, int n, int* values);
int vdm_NASFilioFieldBlank(vdm_NASFilio* io, int index);
int vdm_NASFilioFieldNoDigit(vdm_NASFilio* io, int index);
// 1 when every character is white space, a digit, '+' or '-' (a blank field counts).
int vdm_NASFilioFieldIsInteger(vdm_NASFilio* io, int index);

// The values of the current statement; the line itself is left as it is.
// The integer after the first blank once the first '=' counts as one ("SUBCASE = 5", 5).
void vdm_NASFilioStatementInt(vdm_NASFilio* io, int* value);
// The text after the first blank once the first '=' counts as one, without leading and
// trailing blanks ("TITLE = Wing box": "Wing box"). Buffer of VDM_NASFILIO_LINE bytes.
void vdm_NASFilioStatementValue(vdm_NASFilio* io, char* text);
// The text inside the first parentheses after the keyword ("STRESS(PLOT,SORT1) = ALL":
// "PLOT,SORT1"); empty without '('.
void vdm_NASFilioStatementParen(vdm_NASFilio* io, char* text);

// The number rules of the fields, on any text.
int vdm_NASFilioTextInt(const char* text);
double vdm_NASFilioTextReal(const char* text);
