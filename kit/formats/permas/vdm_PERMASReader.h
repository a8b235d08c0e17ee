#pragma once
// The statement reader of PERMAS input files (vdm_PERMASLib.h). It turns the text of a file
// and of the files it includes into statements and data lines of tokens:
//
//   $COOR NSET = 'top Nodes'     ! a statement line: '$', the keyword, the parameters
//   1  0.0 0.0 0.0               ! data lines, up to the next statement line
//   2  1.0 0.0                   ! '!' starts a comment
//   & 0.0                        ! a line beginning with '&' continues the line before
//
//   vdm_PERMASReader* reader = vdm_PERMASReaderBegin();
//   int result = 0;
//   vdm_PERMASReaderOpen(reader, "model.dat", &result);           // 0, or 6
//   char* keyword; int count;
//   while (vdm_PERMASReaderNextStatement(reader, &keyword, &count), count >= 0)
//       while (vdm_PERMASReaderNextData(reader, &count), count > 0)
//           ... vdm_PERMASReaderTokenText(reader, k) for k = 1 .. count ...
//   vdm_PERMASReaderCloseAll(reader);
//   vdm_PERMASReaderEnd(reader);
//
// Tokens: outside quotes a blank ends a token, each of ',', ':' and '=' ends one and is a
// token of its own, letters are upper-cased; ', " and ` quote (the quote characters are not
// kept, the text inside keeps its case, blanks and separators); a '!' ends the line's text
// also inside quotes; tabs are ordinary characters. A statement's keyword is its first
// token, or its first two joined for ENTER, END and EXIT ("ENTERCOMPONENT"); a parameter
// token followed by a "=" token is upper-cased even when quoted.
//
// Lines and tokens of any length are read whole (a carriage return before the line feed is
// dropped, a last line without one counts). Every file is scanned once when it is opened to
// mark its continuation lines, so that no read ever has to look ahead and step back.
//
// Files stay open, under the name they were opened by, until CloseAll; opening a name that
// is already open rewinds that file. An include of a file that is open on the stack of
// includes (a file including itself, or a cycle), an include deeper than
// VDM_PERMASREADER_MAXDEPTH files and more than VDM_PERMASREADER_MAXINCLUDES includes in
// all are refused (result 6), so that no deck reads forever. A file whose last statement was
// followed out of it in search of continuation lines is still open for that statement: an
// include made by it puts the file back on the stack, at its end, under the included file.
//
// Positions: right after a statement was delivered, Tell gives where its data lines begin;
// a handler comes back to them with Push (the file by name), Seek, NextData until 0 and Pop.
// The reader reports nothing through the kit's error reporter: the library reports.
#include <cstdint>

struct vdm_PERMASFile;
struct vsy_Dictionary;

enum {
    VDM_PERMASREADER_TOKEN = 257,      // bytes vdm_PERMASReaderToken copies at most
    VDM_PERMASREADER_MAXDEPTH = 32,    // included files open above the first file
    VDM_PERMASREADER_MAXINCLUDES = 100000 // includes of one reader in all
};

struct vdm_PERMASReader
{
    int ierr;
    // The line being tokenised (the last physical line read).
    char* line;
    std::int64_t linecap;
    std::int64_t linelen;
    // Tokens of the current statement or data line: NUL-terminated texts one after the other.
    char* tokens;
    std::int64_t tokcap;
    std::int64_t toklen;
    std::int64_t* tokstart; // start of token n (0-based) in `tokens`
    int tokcount;
    int tokstartcap;
    int numkey; // keyword tokens of the current token list: 0 data line, 1 or 2 statement
    // The pending statement: met while data lines were read, delivered next.
    int pending;
    int pendingcount;
    char* keyword; // the keyword of the last statement line parsed
    std::int64_t keycap;
    // Files.
    int depth;     // included files open above the first
    int includes;  // includes made in all
    vsy_Dictionary* files; // name -> vdm_PERMASFile, every file opened
    vdm_PERMASFile** stack; // stack[0] the first file, stack[numstack - 1] the current
    int* pushed;            // 1 for a file made current by Push
    int numstack;
    int stackcap;
    // Included files left at their ends while the continuation lines of the last line read
    // were sought: they still sit on the stack just above numstack until the next push, and
    // an include made by that line puts them back (see above).
    int left;
};

// Null when the reader cannot be allocated.
vdm_PERMASReader* vdm_PERMASReaderBegin();
// Closes every file and frees the reader.
void vdm_PERMASReaderEnd(vdm_PERMASReader* reader);
// Closes every file and forgets them; the reader can open a file again.
void vdm_PERMASReaderCloseAll(vdm_PERMASReader* reader);

// Opens the first file (a name ending in ".gz" is read through gzip): result 0, or 6 when
// it cannot be opened.
void vdm_PERMASReaderOpen(vdm_PERMASReader* reader, const char* path, int* result);
// Opens a file above the current one; the include depth rises by 1 on success. Result 6
// when it cannot be opened or is refused (see above).
void vdm_PERMASReaderInclude(vdm_PERMASReader* reader, const char* path, int* result);

// The next statement: its keyword (valid until the next read) and its number of parameter
// tokens; count -1 (keyword "") at the end of the input.
void vdm_PERMASReaderNextStatement(vdm_PERMASReader* reader, const char** keyword, int* count);
// The next data line of the current statement: its number of tokens, or 0 at the end of
// the block (a statement line reached, kept pending, or the end of the input).
void vdm_PERMASReaderNextData(vdm_PERMASReader* reader, int* count);
// Token k (from 1) of the current statement's parameters or data line; "" outside 1 ..
// count. TokenText gives the whole token (valid until the next read); Token copies at most
// VDM_PERMASREADER_TOKEN - 1 bytes of it and the terminator.
const char* vdm_PERMASReaderTokenText(vdm_PERMASReader* reader, int k);
void vdm_PERMASReaderToken(vdm_PERMASReader* reader, int k, char* text);

// The current file's name (valid while the reader holds the file), its data offset and line
// number; "" and zeros without a file.
void vdm_PERMASReaderTell(vdm_PERMASReader* reader, const char** filename, std::int64_t* offset, int* line);
// Makes the open file of that name current above the current one: 0, or 1 when no such
// file is open (or the stack cannot grow).
int vdm_PERMASReaderPush(vdm_PERMASReader* reader, const char* filename);
// The current file continues at the offset, as line number `line`: 0, or 1 when the file
// cannot seek there.
int vdm_PERMASReaderSeek(vdm_PERMASReader* reader, int line, std::int64_t offset);
// Returns to the file below the current one.
void vdm_PERMASReaderPop(vdm_PERMASReader* reader);
// The current file starts again at line 0; nothing is pending.
void vdm_PERMASReaderRewind(vdm_PERMASReader* reader);

// 1 when line n (from 1) of the current file is a continuation line.
int vdm_PERMASReaderIsContinuation(vdm_PERMASReader* reader, int n);
// The number of lines of the current file (0 without one).
int vdm_PERMASReaderNumLines(vdm_PERMASReader* reader);
