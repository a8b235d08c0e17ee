#pragma once
// The card reader of LS-DYNA keyword decks (vdm_D3DFil.h). It keeps the stack of open deck
// files (the main deck on the bottom, the files that *INCLUDE keywords open above it), finds
// keyword lines and splits data cards into fields: in fixed columns of the widths and types
// that the calling handler sets (vdm_D3DFilCardFormat), or, when a card holds a comma
// anywhere, as comma-separated free fields. It knows nothing of keywords beyond their
// syntax.
//
//   vdm_D3DFilCard* card = vdm_D3DFilCardBegin();
//   vdm_D3DFilCardOpen(card, "model.k", &ierr);         // 0, 6 or 12
//   vdm_D3DFilCardKeyword(card, &status);               // 1 keyword, 3 data line, 4 end
//   const int widths[] = {8, 16, 16, 16}, types[] = {1, 4, 4, 4};
//   vdm_D3DFilCardFormat(card, 4, widths, types);
//   while (vdm_D3DFilCardRead(card, VDM_D3DFILCARD_FIELDS, &status), status == 2) ...
//   vdm_D3DFilCardEnd(card);
//
// Lines. Every line is read whole, whatever its length; the line buffer keeps its first 255
// characters (the line ends at a line feed; carriage returns before it are dropped, a last
// line without one counts). A longer line is marked (vdm_D3DFilCardOverlong): its tail is
// never read as a line of its own, a free-format card that does not fit is refused (status
// 3) and a file name that does not fit is not opened. When an included file ends, reading
// goes on in the file that included it, where it stopped, for keyword and card reads alike.
//
// Fields. Fixed fields: the next w characters of the line for each field of the format; a
// field that the line does not reach reads as empty. Integer fields ("%d": leading blanks
// passed over, the number ends where it cannot go on, so "12.5" reads 12) and real fields
// ('D' and 'E' read as exponent letters, a lower-case 'd' ends the number, so "1.0D+03" is
// 1000 and "1.0d+03" is 1.0) of blanks only, or empty, read 0; a field that does not start
// with a number makes the card fail (status 3). A real field's integer value is the real
// truncated toward zero when it lies strictly between -10,000,000 and 10,000,000, else 0.
// After a fixed read only text fields keep their text. Free fields: a comma ends a field,
// blanks are dropped, the kit's number classifier (vsy_StringParseNumber) gives an integer
// (and the same real), a real (and integer 0) or a text (both 0); every field keeps its
// text; a last field that received no character is not counted ("1,2," has two fields).
//
// Limits: 128 fields of at most 80 characters each (a free card beyond them is refused), 50
// fields per format, keywords of 83 characters (a longer one is cut), paths as long as the
// system takes them (VSY_PATH_BYTES; a longer name is refused as too long, never cut),
// VDM_D3DFILCARD_MAXDEPTH files open at once.
//
// Before the first keyword line of the main deck, empty lines, lines of blanks and comment
// lines are read past, as LS-DYNA reads them. An encrypted block (a line that begins with
// "-----BEGIN PGP MESSAGE-----", up to and including the line that begins with
// "-----END PGP MESSAGE-----", or to the end of its file) is never given as lines: it is passed
// over, and the notice function (vdm_D3DFilCardSetNotice) is told its file and first line.
//
// Includes: a relative name is found from the main deck's folder, whichever file names it
// ('\' and '/' both separate folders; an exact name first, then the last part of the name
// with the case of letters ignored), never from the process's current directory.
//
// The reader reports nothing through the kit's error reporter: it answers codes and
// statuses, and the library reports them.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

struct vsy_Stack;

enum {
    VDM_D3DFILCARD_LINE = 256,      // line buffer: 255 characters and the terminator
    VDM_D3DFILCARD_MAXFIELDS = 128, // fields of one card
    VDM_D3DFILCARD_TEXT = 81,       // field text: 80 characters and the terminator
    VDM_D3DFILCARD_KEYLEN = 84,     // keyword: 83 characters and the terminator
    VDM_D3DFILCARD_MAXFORMAT = 50,  // fields of a format
    VDM_D3DFILCARD_PATH = VSY_PATH_BYTES, // file names: any the system takes, and the terminator
    VDM_D3DFILCARD_MAXDEPTH = 32    // files open at once (the main deck and its includes)
};

// Read status.
enum {
    VDM_D3DFILCARD_KEYWORD = 1, // a keyword line (keyword read), or one ends the cards (card
                                // read: it is read again by the next keyword read)
    VDM_D3DFILCARD_DATA = 2,    // a data card
    VDM_D3DFILCARD_ERROR = 3,   // no file open; a data line where a keyword line is expected;
                                // in field mode an empty line or a card that fails to read
    VDM_D3DFILCARD_END = 4      // the main deck ended
};

// Card modes.
enum { VDM_D3DFILCARD_FIELDS = 1, VDM_D3DFILCARD_WHOLE = 2 };

// Field types of a format.
enum { VDM_D3DFILCARD_INT = 1, VDM_D3DFILCARD_TEXTFIELD = 3, VDM_D3DFILCARD_REAL = 4 };

// Results of vdm_D3DFilCardInclude.
enum {
    VDM_D3DFILCARD_OPENED = 0,
    VDM_D3DFILCARD_NOTFOUND = 1, // the file does not open (or its name does not fit)
    VDM_D3DFILCARD_NESTED = 2,   // the file is open already (an include of itself, or of a
                                 // file that includes it), or too many files are open
    VDM_D3DFILCARD_NOMEMORY = 3,
    VDM_D3DFILCARD_TOOLONG = 4   // the name, put after the main deck's folder, is too long
};

// Told of an encrypted block passed over: the owner given with it, the file and the line
// number of the block's first line.
typedef void (*vdm_D3DFilCardNotice)(void* owner, const char* path, int line);

// One open deck file, read through a block buffer of its own.
struct vdm_D3DFilCardFile
{
    char path[VDM_D3DFILCARD_PATH];
    int line;   // lines read from it so far
    int number; // 1 the main deck, 2, 3 ... the included files in the order they are opened
    std::FILE* file;
    unsigned char* buffer;
    std::int64_t base;      // file offset of buffer[0]
    int length;             // bytes in the buffer
    int position;           // next byte
    int atEnd;              // the file gave no more bytes
    std::int64_t linestart; // file offset of the last line read (where a step back returns)
};

struct vdm_D3DFilCard
{
    int ierr; // always 0
    char line[VDM_D3DFILCARD_LINE]; // the current line, line end removed
    int overlong;                   // the current line was longer than the buffer
    int count;                      // fields of the current card
    int* ints;                      // VDM_D3DFILCARD_MAXFIELDS values
    double* reals;                  // VDM_D3DFILCARD_MAXFIELDS values
    char* texts;                    // VDM_D3DFILCARD_MAXFIELDS texts of VDM_D3DFILCARD_TEXT bytes
    char keyword[VDM_D3DFILCARD_KEYLEN];
    int mode;                       // of the last card read
    int nformat;
    int widths[VDM_D3DFILCARD_MAXFORMAT];
    int types[VDM_D3DFILCARD_MAXFORMAT];
    int nextinclude;                // the number last given to an included file
    char mainpath[VDM_D3DFILCARD_PATH];
    vsy_Stack* files;               // vdm_D3DFilCardFile records, the current file on top
    char* scratch;                  // VDM_D3DFILCARD_PATH bytes: names being composed
    int started;                    // a keyword line was read since the open or rewind
    char problem[96];               // why the last open failed ("" after a success)
    vdm_D3DFilCardNotice notice;    // told of every encrypted block passed over (may be null)
    void* noticeowner;
};

// A new reader (null when it cannot be allocated): mode 1, an empty format and no file.
vdm_D3DFilCard* vdm_D3DFilCardBegin();
// Closes every file left and frees the reader.
void vdm_D3DFilCardEnd(vdm_D3DFilCard* card);

// Opens the main deck (files still open are closed first). *ierr: 0; 6 the file does not
// open (or its name is too long); 12 its first 83 bytes are not text, it holds nothing but
// empty lines, lines of blanks and encrypted blocks, or the first line that is none of these
// begins with neither '*' nor '$'. 4 without memory. On failure nothing stays open and the
// problem text says what is wrong.
void vdm_D3DFilCardOpen(vdm_D3DFilCard* card, const char* path, int* ierr);
// Why the last open failed, as a short text ("" after a success).
const char* vdm_D3DFilCardProblem(vdm_D3DFilCard* card);
// The function told of encrypted blocks passed over, with its owner (null: nobody is told).
void vdm_D3DFilCardSetNotice(vdm_D3DFilCard* card, vdm_D3DFilCardNotice notice, void* owner);
// Opens an included file on top of the stack (VDM_D3DFILCARD_OPENED ..): a relative name is
// found from the main deck's folder. Included files are not tested for text.
void vdm_D3DFilCardInclude(vdm_D3DFilCard* card, const char* name, int* result);
// Closes every included file and goes back to the start of the main deck: line 0, the next
// included file numbered 2. 0, or 6 when the main deck cannot be read again.
int vdm_D3DFilCardRewind(vdm_D3DFilCard* card);
// Closes every file and empties the stack.
void vdm_D3DFilCardCloseAll(vdm_D3DFilCard* card);

// Reads the next keyword line, passing over empty lines and comment lines ('$'), and before
// the first keyword line of the main deck lines of blanks too: status 1 with the keyword (the text after '*' up to the first blank, letters upper-cased), 3 for
// any other line (it is consumed) or no file, 4 at the end of the main deck.
void vdm_D3DFilCardKeyword(vdm_D3DFilCard* card, int* status);
// Copies the keyword (VDM_D3DFILCARD_KEYLEN bytes).
void vdm_D3DFilCardGetKeyword(vdm_D3DFilCard* card, char* keyword);
// Reads the next data card in field (1) or whole-line (2) mode, passing over comment lines:
// status 2 a card; 1 a keyword line ends the cards (it is given again by the next keyword
// read); 3 in field mode an empty line (consumed) or a card that fails to read, or no file;
// 4 the end of the main deck. In whole-line mode an empty line is a card.
void vdm_D3DFilCardRead(vdm_D3DFilCard* card, int mode, int* status);
// The format of field mode: n fields (0 .. 50) of these widths and types; other n leave it.
void vdm_D3DFilCardFormat(vdm_D3DFilCard* card, int n, const int* widths, const int* types);

// Values of field i (from 0): 0 when i is not below the field count.
void vdm_D3DFilCardGetInt(vdm_D3DFilCard* card, int i, int* value);
void vdm_D3DFilCardGetReal(vdm_D3DFilCard* card, int i, double* value);
void vdm_D3DFilCardGetReals3(vdm_D3DFilCard* card, int i, double values[3]);
// Whole-line mode: the line for index 0, "" otherwise. Field mode: the field's text without
// its leading blanks (trailing blanks stay), "" when i is not below the field count. text
// holds VDM_D3DFILCARD_LINE bytes.
void vdm_D3DFilCardGetText(vdm_D3DFilCard* card, int i, char* text);
void vdm_D3DFilCardGetCount(vdm_D3DFilCard* card, int* count);
// The current line whole (n = 0) or its first n characters (n < VDM_D3DFILCARD_LINE), terminated.
void vdm_D3DFilCardGetLine(vdm_D3DFilCard* card, int n, char* text);
// 1 when the current line was longer than the line buffer.
int vdm_D3DFilCardOverlong(vdm_D3DFilCard* card);
// The path and line counter of the current file ("" and 0 when none is open).
void vdm_D3DFilCardGetFileName(vdm_D3DFilCard* card, char* path);
void vdm_D3DFilCardGetLineNumber(vdm_D3DFilCard* card, int* line);
// The number of files open (the main deck counts one).
int vdm_D3DFilCardDepth(vdm_D3DFilCard* card);
