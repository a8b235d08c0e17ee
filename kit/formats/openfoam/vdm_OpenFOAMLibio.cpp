/*
 * Reads dictionary files that open with a "FoamFile" header, through one byte buffer over a table
 * of open files. The open calls start the table with one file; GetToken then hands out words,
 * brackets and ";", following "#include" into further files and "$name" into the recorded value of
 * a keyword. A stack of Return records says where each include or reference resumes, and a
 * dictionary keyed by include depth and keyword holds the recorded positions. The logical
 * position, fileoff less the unread buffered bytes, ties GetPos, SetPos, the seeks and the binary
 * Data and SkipList readers together. A small group object keeps a name and a growing, null-ended
 * array of members with a cursor.
 */
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/system/vsy_ZFile.h"

namespace {

// Returned by GetByte and PeekByte when the buffer is empty and cannot be refilled.
const int kEof = -1;
// 64-bit labels are read through a buffer of this many values.
const int kLabelChunk = 65536;
// A 64-bit first value at most this large is a 64-bit label (start rule 1).
const std::int64_t kLargestFirstLabel = 2000000000;
// A label above this, read as stored, says the file's bytes are swapped.
const int kSwappedLabel = 100000000;

// Kinds of Return record: only includes change the include depth, and only a reference's value
// ends at ";".
enum { kInclude = 1, kReference = 2 };

// A recorded keyword: where its value starts.
struct Position
{
    // Number of the file in the table that the keyword was read from.
    int file;
    std::int64_t pos; // logical position in that file
};

// What GetToken returns to at the end of an include or a reference's value.
struct Return
{
    // The file being read before the entry; Leave makes it current again at pos.
    int file;
    // kInclude or kReference.
    int kind;
    std::int64_t pos;    // where reading goes on
    int target;          // references: the file and position entered, to refuse a loop
    std::int64_t tarpos;
};

// ---------------------------------------------------------------------------------------
// Buffered reading

std::int64_t Logical(const vdm_OpenFOAMLibio* io)
{
    // fileoff counts the bytes fetched from the file so far, so the unread part of the buffer is
    // subtracted. Example: fileoff 8192, buflen 8192, bufpos 100 gives 100.
    return io->fileoff - (io->buflen - io->bufpos);
}

// The buffer is emptied before reading, so a failed read leaves bufpos == buflen == 0 and every
// later GetByte reports kEof again.
bool Refill(vdm_OpenFOAMLibio* io)
{
    io->bufpos = 0;
    io->buflen = 0;
    if (!io->file)
        return false;
    const std::int64_t n = vsy_ZFileRead(io->file, VDM_OPENFOAMLIBIO_BUFFER, io->buffer);
    if (n <= 0)
        return false;
    io->buflen = n;
    io->fileoff += n;
    return true;
}

int GetByte(vdm_OpenFOAMLibio* io)
{
    if (io->bufpos >= io->buflen && !Refill(io))
        return kEof;
    return io->buffer[io->bufpos++];
}

int PeekByte(vdm_OpenFOAMLibio* io)
{
    if (io->bufpos >= io->buflen && !Refill(io))
        return kEof;
    return io->buffer[io->bufpos];
}

// Goes to a logical position of the current file: within the buffer when it lies there,
// otherwise by a seek that empties the buffer.
bool SeekLogical(vdm_OpenFOAMLibio* io, std::int64_t pos)
{
    // The buffer holds the bytes from fileoff - buflen up to fileoff. pos equal to fileoff is
    // accepted in place: bufpos becomes buflen and the next byte refills.
    if (!io->file || pos < 0)
        return false;
    const std::int64_t start = io->fileoff - io->buflen;
    if (pos >= start && pos <= io->fileoff && io->buflen > 0) {
        io->bufpos = pos - start;
        return true;
    }
    io->bufpos = 0;
    io->buflen = 0;
    if (vsy_ZFileSeek(io->file, pos, SEEK_SET) != 0) {
        // After a failed seek fileoff is taken from the stream, so Logical stays true to the
        // stream with the buffer empty.
        io->fileoff = vsy_ZFileTell(io->file);
        return false;
    }
    io->fileoff = pos;
    return true;
}

// Copies n bytes through the buffer; the number copied (fewer at the end of the file).
std::int64_t ReadBytes(vdm_OpenFOAMLibio* io, std::int64_t n, void* out)
{
    // Buffered bytes go first, then either direct reads or refills; a read that returns nothing
    // ends the copy short.
    unsigned char* dst = static_cast<unsigned char*>(out);
    std::int64_t done = 0;
    while (done < n) {
        if (io->bufpos < io->buflen) {
            std::int64_t take = io->buflen - io->bufpos;
            if (take > n - done)
                take = n - done;
            std::memcpy(dst + done, io->buffer + io->bufpos, static_cast<std::size_t>(take));
            io->bufpos += take;
            done += take;
            continue;
        }
        if (!io->file)
            break;
        // Large reads go straight into the destination.
        if (n - done >= VDM_OPENFOAMLIBIO_BUFFER) {
            const std::int64_t got = vsy_ZFileRead(io->file, n - done, dst + done);
            if (got <= 0)
                break;
            io->fileoff += got;
            done += got;
            continue;
        }
        // Smaller remainders pass through the buffer, so the bytes after them stay buffered for
        // the tokenizer.
        if (!Refill(io))
            break;
    }
    return done;
}

// Passes over n bytes; false when the seek fails (a position beyond the end shows in the
// next read).
bool SkipBytes(vdm_OpenFOAMLibio* io, std::int64_t n)
{
    // Within the buffer only bufpos moves; beyond it the stream seeks to the logical target and
    // the buffer is dropped.
    const std::int64_t buffered = io->buflen - io->bufpos;
    if (n <= buffered) {
        io->bufpos += n;
        return true;
    }
    return SeekLogical(io, Logical(io) + n);
}

// ---------------------------------------------------------------------------------------
// File table, records

void CloseFiles(vdm_OpenFOAMLibio* io)
{
    // File numbers start at 1: slot 0 is never used, so 0 means "no file" to AddFile and to the
    // name lookup.
    for (int i = 1; i <= io->numfiles; ++i) {
        if (io->files[i].file)
            vsy_ZFileEnd(io->files[i].file);
        vsy_Free(io->files[i].name);
        io->files[i].file = nullptr;
        io->files[i].name = nullptr;
    }
    io->numfiles = 0;
    io->current = 0;
    io->file = nullptr;
    io->bufpos = io->buflen = io->fileoff = 0;
    // The name dictionary maps names to numbers that are no longer valid once the table is
    // emptied.
    if (io->names)
        vsy_IntDictClear(io->names);
}

void FreeObject(void* object)
{
    vsy_Free(object);
}

// The recorded keyword positions and the Return records are both allocated one by one, so each is
// freed before its container is emptied.
void ClearReferences(vdm_OpenFOAMLibio* io)
{
    if (io->refs) {
        vsy_DictionaryForEach(io->refs, FreeObject);
        vsy_DictionaryClear(io->refs);
    }
    if (io->stack) {
        void* top = nullptr;
        for (vsy_StackTop(io->stack, &top); top; vsy_StackTop(io->stack, &top)) {
            vsy_Free(top);
            vsy_StackPop(io->stack);
        }
    }
    io->depth = 0;
    io->maxdepth = 0;
}

// mark is set so the first word read afterwards is recorded as a keyword.
void ResetTokens(vdm_OpenFOAMLibio* io)
{
    io->pending = 0;
    io->word[0] = '\0';
    io->wordlen = 0;
    io->list = 0;
    io->quoted = 0;
    io->skipword = 0;
    io->expanded = 0;
    io->mark = 1;
}

// Appends a file to the table; its number, or 0 when the table cannot grow.
int AddFile(vdm_OpenFOAMLibio* io, vsy_ZFile* file, const char* name)
{
    // Because slot 0 is unused, numbers run 1 to maxfiles - 1. Example: maxfiles 10 and numfiles 9
    // grow the table to 20 before number 10 is handed out.
    if (io->numfiles + 1 >= io->maxfiles) {
        const int grown = io->maxfiles + 10;
        void* files = vsy_ReallocArray(io->files, grown, sizeof(vdm_OpenFOAMLibioFile));
        if (!files)
            return 0;
        io->files = static_cast<vdm_OpenFOAMLibioFile*>(files);
        io->maxfiles = grown;
    }
    // The table owns this copy; CloseFiles frees it. The dictionary is given the same pointer.
    char* copy = vsy_StringDup(name);
    if (!copy)
        return 0;
    const int number = ++io->numfiles;
    io->files[number].file = file;
    io->files[number].name = copy;
    vsy_IntDictInsert(io->names, copy, number);
    return number;
}

void CopyText(char* destination, const char* source, std::size_t size)
{
    // A null source is copied as an empty text; the helper takes the source first and the
    // destination second.
    vsy_StringCopyN(source ? source : "", destination, static_cast<int>(size));
}

// The directory of a file name: up to its last separator, "" without one.
void DirectoryOf(const char* path, char* directory)
{
    // index stays -1 when vsy_PathSplitIndex finds no separator.
    int index = -1;
    vsy_PathSplitIndex(path, &index);
    if (index < 0) {
        directory[0] = '\0';
        return;
    }
    // Copies index bytes, but never more than the buffer less its terminator.
    const std::size_t n = static_cast<std::size_t>(index) < VDM_OPENFOAMLIBIO_PATH - 1
                              ? static_cast<std::size_t>(index)
                              : VDM_OPENFOAMLIBIO_PATH - 1;
    std::memcpy(directory, path, n);
    directory[n] = '\0';
}

// Opens a file as the only one of the table; false (the table untouched) when it cannot be
// opened.
bool StartTable(vdm_OpenFOAMLibio* io, const char* path, int* zstatus)
{
    // The new file is opened before the old table is closed, so a failure leaves the old table as
    // it was. status starts as a memory error in case no stream could be made.
    vsy_ZFile* file = vsy_ZFileBegin();
    int status = SYS_ERROR_MEMORY;
    if (file)
        vsy_ZFileOpen(file, path, 1, &status);
    *zstatus = status;
    if (status != 0) {
        vsy_ZFileEnd(file);
        return false;
    }
    // Only after a successful open are the old files, references and pending includes dropped.
    CloseFiles(io);
    ClearReferences(io);
    const int number = AddFile(io, file, path);
    if (number == 0) {
        vsy_ZFileEnd(file);
        *zstatus = SYS_ERROR_MEMORY;
        return false;
    }
    io->current = number;
    io->file = file;
    io->bufpos = io->buflen = io->fileoff = 0;
    DirectoryOf(path, io->directory);
    ResetTokens(io);
    return true;
}

// ---------------------------------------------------------------------------------------
// Includes and references

void Fail(char* message, const char* format, const char* text)
{
    // The message is cut to VDM_OPENFOAMLIBIO_MESSAGE bytes.
    vsy_StringFormat(message, VDM_OPENFOAMLIBIO_MESSAGE, format, text);
}

// A file is busy when it is being read or when any entry on the stack, include or reference,
// returns to it; including it again would loop.
bool Busy(vdm_OpenFOAMLibio* io, int file)
{
    if (io->current == file)
        return true;
    // stack->top is the index of the top item, -1 when the stack is empty.
    for (int i = 0; i <= io->stack->top; ++i) {
        if (static_cast<Return*>(io->stack->items[i])->file == file)
            return true;
    }
    return false;
}

// A reference loops when the same recorded position is already being expanded further down the
// stack.
bool Expanding(vdm_OpenFOAMLibio* io, int file, std::int64_t pos)
{
    for (int i = 0; i <= io->stack->top; ++i) {
        const Return* r = static_cast<Return*>(io->stack->items[i]);
        if (r->kind == kReference && r->target == file && r->tarpos == pos)
            return true;
    }
    return false;
}

// Leaves the current file for (file, pos) and remembers where to come back.
bool Enter(vdm_OpenFOAMLibio* io, int kind, int file, std::int64_t pos)
{
    // The record saves the current file and logical position for Leave, and the target for the
    // loop checks.
    Return* r = static_cast<Return*>(vsy_Malloc(sizeof(Return)));
    if (!r)
        return false;
    r->file = io->current;
    r->kind = kind;
    r->pos = Logical(io);
    r->target = file;
    r->tarpos = pos;
    vsy_StackPush(io->stack, r);
    // On a failed push the record is not on the stack, so it is freed here.
    if (vsy_ObjectError(io->stack)) {
        vsy_Free(r);
        return false;
    }
    io->current = file;
    io->file = io->files[file].file;
    // The buffer belongs to the file being left; buflen 0 makes SeekLogical seek instead of
    // reusing it.
    io->bufpos = io->buflen = 0;
    io->fileoff = 0;
    if (!SeekLogical(io, pos)) {
        // Back where we were; the include or reference is refused.
        vsy_StackPop(io->stack);
        io->current = r->file;
        io->file = io->files[r->file].file;
        SeekLogical(io, r->pos);
        vsy_Free(r);
        return false;
    }
    // Only includes deepen the level at which keywords are recorded; maxdepth keeps the deepest
    // level reached so Reference can search it.
    if (kind == kInclude) {
        ++io->depth;
        if (io->depth > io->maxdepth)
            io->maxdepth = io->depth;
    }
    // Drops any pending token and word, and sets mark so the first word read in the new place is
    // recorded.
    ResetTokens(io);
    return true;
}

void Leave(vdm_OpenFOAMLibio* io)
{
    // With an empty stack nothing happens.
    void* top = nullptr;
    vsy_StackTop(io->stack, &top);
    if (!top)
        return;
    Return* r = static_cast<Return*>(top);
    vsy_StackPop(io->stack);
    io->current = r->file;
    io->file = io->files[r->file].file;
    io->bufpos = io->buflen = 0;
    io->fileoff = 0;
    // Resumes the caller's file at the position saved by Enter, with an empty buffer.
    SeekLogical(io, r->pos);
    if (r->kind == kInclude && io->depth > 0)
        --io->depth;
    vsy_Free(r);
    // Reading goes on after an include or a reference as at the start of a statement.
    io->mark = 1;
}

// GetToken uses this to end a reference's value at the first ";".
bool TopIsReference(vdm_OpenFOAMLibio* io)
{
    void* top = nullptr;
    vsy_StackTop(io->stack, &top);
    return top && static_cast<Return*>(top)->kind == kReference;
}

// Reads the named file in place; false with the message when it cannot.
bool Include(vdm_OpenFOAMLibio* io, const char* name, int absolute, char* message)
{
    // A name expanded from $FOAM_CASE, a name starting with "/", or a table without directory is
    // used as it stands; any other name is joined to the directory of the file opened first.
    char full[VDM_OPENFOAMLIBIO_PATH];
    if (absolute || name[0] == '/' || io->directory[0] == '\0') {
        CopyText(full, name, sizeof full);
    } else if (vsy_PathJoin(io->directory, name, full, sizeof full) != 0) {
        Fail(message, "File= %s", name);
        return false;
    }
    // Includes and references share this nesting limit, since both sit on the same stack.
    if (io->stack->top + 1 >= VDM_OPENFOAMLIBIO_MAXNEST) {
        Fail(message, "Include nesting too deep, File= %s", full);
        return false;
    }
    int number = 0;
    // number stays 0 when the name was never opened.
    vsy_IntDictLookup(io->names, full, &number);
    // A file already in the table but not busy keeps its stream and is read again from its start.
    if (number != 0 && Busy(io, number)) {
        Fail(message, "File= %s includes itself", full);
        return false;
    }
    if (number == 0) {
        vsy_ZFile* file = vsy_ZFileBegin();
        int status = SYS_ERROR_MEMORY;
        if (file)
            vsy_ZFileOpen(file, full, 1, &status);
        if (status == 0)
            number = AddFile(io, file, full);
        // number is 0 both when the open failed and when the table could not grow.
        if (number == 0) {
            vsy_ZFileEnd(file);
            Fail(message, "File= %s", full);
            return false;
        }
    }
    // Includes always start at logical position 0 of the file.
    if (!Enter(io, kInclude, number, 0)) {
        Fail(message, "File= %s", full);
        return false;
    }
    return true;
}

// The value of "$name": the keyword recorded at the deeper include levels first, then at
// the current and the shallower ones. 1 entered, 0 not recorded, -1 refused (message set).
int Reference(vdm_OpenFOAMLibio* io, const char* name, char* message)
{
    // Keys are "depth.name", as Mark builds them.
    char key[VDM_OPENFOAMLIBIO_WORD + 16];
    void* found = nullptr;
    // Deeper levels are searched upward first, then the current level down to 0. Example: depth 1,
    // maxdepth 3 and name "a" try "2.a", "3.a", "1.a", "0.a"; the first found wins.
    for (int d = io->depth + 1; d <= io->maxdepth && !found; ++d) {
        vsy_StringFormat(key, sizeof key, "%d.%s", d, name);
        vsy_DictionaryLookup(io->refs, key, &found);
    }
    for (int d = io->depth; d >= 0 && !found; --d) {
        vsy_StringFormat(key, sizeof key, "%d.%s", d, name);
        vsy_DictionaryLookup(io->refs, key, &found);
    }
    if (!found)
        return 0;
    const Position* p = static_cast<Position*>(found);
    // The check runs before the nesting limit, so a self-reference is reported as such.
    if (Expanding(io, p->file, p->pos)) {
        Fail(message, "Reference= $%s refers to itself", name);
        return -1;
    }
    if (io->stack->top + 1 >= VDM_OPENFOAMLIBIO_MAXNEST) {
        Fail(message, "Reference nesting too deep, Reference= $%s", name);
        return -1;
    }
    if (!Enter(io, kReference, p->file, p->pos)) {
        Fail(message, "Reference= $%s", name);
        return -1;
    }
    return 1;
}

// Records the word as a keyword when a statement starts with it.
void Mark(vdm_OpenFOAMLibio* io)
{
    // Only the first word after a statement start is a keyword; ";", Leave, SetPos and the open
    // calls set mark again.
    if (!io->mark)
        return;
    io->mark = 0;
    char key[VDM_OPENFOAMLIBIO_WORD + 16];
    // A keyword seen again at the same depth gets its position overwritten, so the latest entry is
    // the one a reference reads.
    vsy_StringFormat(key, sizeof key, "%d.%s", io->depth, io->word);
    void* found = nullptr;
    vsy_DictionaryLookup(io->refs, key, &found);
    Position* p = static_cast<Position*>(found);
    if (!p) {
        p = static_cast<Position*>(vsy_Malloc(sizeof(Position)));
        if (!p)
            return;
        vsy_DictionaryInsert(io->refs, key, p);
        if (vsy_ObjectError(io->refs)) {
            vsy_Free(p);
            return;
        }
    }
    p->file = io->current;
    // The position follows the character that ended the word, so entering it reads the tokens
    // after the keyword.
    p->pos = Logical(io);
}

int BracketCode(int c)
{
    // Returns 0 for every other character, which RawToken takes as "not a bracket".
    switch (c) {
    case '(': return VDM_OPENFOAM_TOKEN_LPAREN;
    case ')': return VDM_OPENFOAM_TOKEN_RPAREN;
    case '{': return VDM_OPENFOAM_TOKEN_LBRACE;
    case '}': return VDM_OPENFOAM_TOKEN_RBRACE;
    case '[': return VDM_OPENFOAM_TOKEN_LBRACKET;
    case ']': return VDM_OPENFOAM_TOKEN_RBRACKET;
    case ';': return VDM_OPENFOAM_TOKEN_SEMICOLON;
    default: return 0;
    }
}

// Passes over a comment whose opening character c ('/' or '*') was just read.
void SkipComment(vdm_OpenFOAMLibio* io, int c)
{
    // A line comment ends with its newline, which is counted in io->line; a comment open at the
    // end of the file simply ends there.
    if (c == '/') {
        for (int b = GetByte(io); b != kEof; b = GetByte(io)) {
            if (b == '\n') {
                ++io->line;
                return;
            }
        }
        return;
    }
    int previous = 0;
    for (int b = GetByte(io); b != kEof; b = GetByte(io)) {
        if (previous == '*' && b == '/')
            return;
        previous = b;
    }
}

// Adds a character to the word. False when the word would pass 255 characters: the word
// is dropped, and so is the rest of it.
bool AddChar(vdm_OpenFOAMLibio* io, int c)
{
    // After an overflow the rest of the word is swallowed until RawToken starts a new token.
    if (io->skipword)
        return true;
    // The limit leaves room for the terminator.
    if (io->wordlen >= VDM_OPENFOAMLIBIO_WORD - 1) {
        io->wordlen = 0;
        io->word[0] = '\0';
        io->skipword = 1;
        return false;
    }
    io->word[io->wordlen++] = static_cast<char>(c);
    io->word[io->wordlen] = '\0';
    // When the word has just become "$FOAM_CASE" those ten characters are replaced by casedir, and
    // later characters are appended: "$FOAM_CASE/constant/x" becomes casedir followed by
    // "/constant/x". expanded then makes Include use the name as it stands.
    if (io->wordlen == 10 && std::memcmp(io->word, "$FOAM_CASE", 10) == 0) {
        const std::size_t n = std::strlen(io->casedir);
        if (n >= VDM_OPENFOAMLIBIO_WORD) {
            io->wordlen = 0;
            io->word[0] = '\0';
            io->skipword = 1;
            return false;
        }
        std::memcpy(io->word, io->casedir, n + 1);
        io->wordlen = static_cast<int>(n);
        io->expanded = 1;
    }
    return true;
}

enum { kNoWord = 0, kWord = 1, kTooLong = 2 };

// Collects the next raw token: a word (code 1, in the word buffer), a bracket or ";", an
// angle bracket, the end of the current file (code 11, nothing collected) or a word too
// long (code 12). Comments, quotes and "$FOAM_CASE" are handled here; includes, references
// and keywords by the caller.
int RawToken(vdm_OpenFOAMLibio* io)
{
    // Each call starts with an empty word and cleared per-token flags.
    io->wordlen = 0;
    io->word[0] = '\0';
    io->expanded = 0;
    io->skipword = 0;
    io->quoted = 0;
    bool inword = false; // a word has begun (a quoted empty text counts)
    for (;;) {
        const int c = GetByte(io);
        // A word under way when the file ends is returned as a word; the next call then reports
        // the end.
        if (c == kEof) {
            io->quoted = 0;
            if (io->skipword)
                return VDM_OPENFOAM_TOKEN_ERROR;
            return inword ? VDM_OPENFOAM_TOKEN_WORD : VDM_OPENFOAM_TOKEN_END;
        }
        // Inside quotes every character, including blanks, brackets and "/", joins the word.
        if (io->quoted) {
            if (c == '"') {
                // The closing quote does not end the word: `"a"b` is collected as ab.
                io->quoted = 0;
                continue;
            }
            // A line end closes a quoted text left open and ends the word.
            if (c == '\n' || c == '\r') {
                if (c == '\n')
                    ++io->line;
                io->quoted = 0;
                if (io->skipword)
                    return VDM_OPENFOAM_TOKEN_ERROR;
                return VDM_OPENFOAM_TOKEN_WORD;
            }
            AddChar(io, c);
            continue;
        }
        // An opening quote starts a word even when nothing follows, so `""` yields an empty word.
        if (c == '"') {
            io->quoted = 1;
            inword = true;
            continue;
        }
        if (c == '/') {
            const int next = PeekByte(io);
            if (next == '/' || next == '*') {
                // PeekByte left the byte in the buffer, so stepping bufpos consumes it.
                ++io->bufpos;
                SkipComment(io, next);
                // A word that touches a comment goes with it.
                io->wordlen = 0;
                io->word[0] = '\0';
                io->expanded = 0;
                io->skipword = 0;
                inword = false;
                continue;
            }
        }
        // Blanks end a word; an overflowed word is reported only once it has ended.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (c == '\n')
                ++io->line;
            if (!inword)
                continue;
            return io->skipword ? VDM_OPENFOAM_TOKEN_ERROR : VDM_OPENFOAM_TOKEN_WORD;
        }
        // A bracket that ends a word is kept in pending, and GetToken returns it on the next call.
        if (const int code = BracketCode(c)) {
            if (!inword)
                return code;
            if (io->skipword) {
                io->pending = code;
                return VDM_OPENFOAM_TOKEN_ERROR;
            }
            // A reference reads its value first; what ends it is read again afterwards.
            if (io->word[0] == '$')
                --io->bufpos;
            else
                io->pending = code;
            return VDM_OPENFOAM_TOKEN_WORD;
        }
        // "<" before any word starts list mode; after the word "List" it splits "List<". After any
        // other word it joins the word.
        if (c == '<') {
            if (!inword) {
                io->list = 1;
                return VDM_OPENFOAM_TOKEN_LANGLE;
            }
            if (!io->skipword && std::strcmp(io->word, "List") == 0) {
                io->list = 1;
                io->pending = VDM_OPENFOAM_TOKEN_LANGLE;
                return VDM_OPENFOAM_TOKEN_WORD;
            }
        } else if (c == '>') {
            if (!inword) {
                io->list = 0;
                return VDM_OPENFOAM_TOKEN_RANGLE;
            }
            // ">" ends a word only in list mode and after more than five characters: "scalar>"
            // splits into "scalar" and ">", while a word of five characters or fewer keeps the
            // ">".
            if (io->list && !io->skipword && io->wordlen > 5) {
                io->list = 0;
                io->pending = VDM_OPENFOAM_TOKEN_RANGLE;
                return VDM_OPENFOAM_TOKEN_WORD;
            }
        }
        inword = true;
        AddChar(io, c);
    }
}

// ---------------------------------------------------------------------------------------
// Header

enum { kKeyNone = 0, kKeyVersion, kKeyFormat, kKeyClass, kKeyObject, kKeyNote };

// ReadHeader fills this as it goes; key names the entry whose value the next word supplies.
struct Header
{
    int seen = 0;     // the word "FoamFile" was read
    int key = kKeyNone;
    int binary = 0;
    // Stays -1 unless a version entry holds a number.
    float version = -1.0f;
    char cls[VDM_OPENFOAMLIBIO_TEXT] = "";
    char object[VDM_OPENFOAMLIBIO_TEXT] = "";
    char note[VDM_OPENFOAMLIBIO_TEXT] = "";
};

// A leading "+" is passed over because from_chars refuses it. At least one character must convert;
// anything after the number is ignored.
bool ParseFloat(const char* text, float* value)
{
    const char* p = text;
    if (*p == '+')
        ++p;
    float v = 0.0f;
    const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec != std::errc() || r.ptr == p)
        return false;
    *value = v;
    return true;
}

// One completed word of the header's entries; false when its value is refused.
bool HeaderEntry(Header& h, const char* word)
{
    // With a key pending, the word is that entry's value and the key is cleared.
    switch (h.key) {
    case kKeyVersion:
        h.key = kKeyNone;
        // A version is accepted when it reads as a number or contains the marker text tested here;
        // only a number sets h.version.
        if (!ParseFloat(word, &h.version) && !std::strstr(word, "Ennova"))
            return false;
        return true;
    case kKeyFormat:
        h.key = kKeyNone;
        // Only the start of the value is compared: "ascii" or "binary".
        if (std::strncmp(word, "ascii", 5) == 0)
            h.binary = 0;
        else if (std::strncmp(word, "binary", 6) == 0)
            h.binary = 1;
        else
            return false;
        return true;
    case kKeyClass:
        CopyText(h.cls, word, sizeof h.cls);
        h.key = kKeyNone;
        return true;
    case kKeyObject:
        CopyText(h.object, word, sizeof h.object);
        h.key = kKeyNone;
        return true;
    case kKeyNote:
        CopyText(h.note, word, sizeof h.note);
        h.key = kKeyNone;
        return true;
    default:
        break;
    }
    // Otherwise the word may name a key. Unknown words are passed over, and so are their values,
    // unless a value matches a key name.
    if (std::strcmp(word, "version") == 0)
        h.key = kKeyVersion;
    else if (std::strcmp(word, "format") == 0)
        h.key = kKeyFormat;
    else if (std::strcmp(word, "class") == 0)
        h.key = kKeyClass;
    else if (std::strcmp(word, "object") == 0)
        h.key = kKeyObject;
    else if (std::strcmp(word, "note") == 0 || std::strcmp(word, "Note") == 0)
        h.key = kKeyNote;
    return true;
}

enum { kHeaderRead = 0, kHeaderBad = 1, kNoHeader = 2 };

// The file has no header: its data begin after its first word.
int NoHeader(vdm_OpenFOAMLibio* io, std::int64_t end)
{
    SeekLogical(io, end);
    return kNoHeader;
}

// Reads the header from the start of the current file. On kHeaderRead and kNoHeader the
// position is where the data begin.
int ReadHeader(vdm_OpenFOAMLibio* io, Header& h)
{
    // Two buffers alternate, so last still points at the previous completed word while the next
    // one is collected.
    char words[2][VDM_OPENFOAMLIBIO_WORD];
    int cur = 0;
    int len = 0;
    const char* last = nullptr; // the last completed word
    std::int64_t end = 0;       // logical position of the byte after the current word
    int quoted = 0;
    for (;;) {
        const std::int64_t at = Logical(io);
        const int c = GetByte(io);
        // A file ending while its first word is being read has no header. Ending anywhere else
        // before "}", including a file with no word at all, is a bad header.
        if (c == kEof) {
            if (!h.seen && len > 0) {
                return NoHeader(io, end);
            }
            return kHeaderBad;
        }
        // Carriage returns are dropped wherever they appear.
        if (c == '\r')
            continue;
        if (!quoted && c == '/') {
            const int next = PeekByte(io);
            if (next == '/' || next == '*') {
                ++io->bufpos;
                SkipComment(io, next);
                len = 0; // a word that touches a comment goes with it
                continue;
            }
        }
        const bool blank = c == ' ' || c == '\t';
        // Blanks inside quotes are dropped: "a b" in quotes is read as "ab", with its quote marks
        // kept.
        if (quoted && blank)
            continue;
        // A line end always ends a word and any open quote. Outside quotes blanks, ";", "{", "}"
        // and "(" end it; ")" does not.
        const bool ends = c == '\n' || (!quoted && (blank || c == ';' || c == '{' || c == '}' || c == '('));
        if (!ends) {
            if (c == '"')
                quoted = !quoted;
            // An overlong header word makes the header bad rather than being cut.
            if (len >= VDM_OPENFOAMLIBIO_WORD - 2)
                return kHeaderBad;
            words[cur][len++] = static_cast<char>(c);
            // end follows the last character of the word, which is where NoHeader resumes.
            end = Logical(io);
            continue;
        }
        if (c == '\n') {
            ++io->line;
            quoted = 0;
        }
        if (len > 0) {
            words[cur][len] = '\0';
            const char* w = words[cur];
            // The first completed word decides: "FoamFile" starts a header, anything else means
            // the data begin right after that word.
            if (!h.seen) {
                if (std::strcmp(w, "FoamFile") != 0)
                    return NoHeader(io, end);
                h.seen = 1;
            } else if (!HeaderEntry(h, w)) {
                return kHeaderBad;
            }
            last = w;
            cur = 1 - cur;
            len = 0;
        } else if (!h.seen && (c == '{' || c == '}' || c == ';' || c == '(')) {
            // Structure before any word (a list that starts the file): no header, the data
            // begin here.
            SeekLogical(io, at);
            return kNoHeader;
        }
        // "{" after a later word starting with "F" that is not "FoamFile" is a bad header. Any
        // other "{" clears the pending key.
        if (c == '{') {
            if (last && last[0] == 'F' && std::strcmp(last, "FoamFile") != 0)
                return kHeaderBad;
            h.key = kKeyNone;
        } else if (c == '}') {
            return kHeaderRead;
        }
    }
}

// Number conversion in the manner of atof and atoi.
const char* SkipSpace(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

// The sign is taken by hand because from_chars refuses "+". A text without a number, or a result
// out of range (from_chars then leaves v as 0), gives 0; anything after the number is ignored:
// "1.5e3x" gives 1500.
double ToDouble(const char* text)
{
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    return negative ? -v : v;
}

int ToInt(const char* text)
{
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    // The running value is held at INT_MAX + 1, so "-2147483648" still gives INT_MIN. Example:
    // "99999999999" gives INT_MAX, "-99999999999" gives INT_MIN, "x12" gives 0.
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

std::int64_t Swap64(std::int64_t v)
{
    vsy_Swap8(&v, 8);
    return v;
}

// The byte order from labels read as stored: -1 undecided, 0 as stored, 1 swapped.
void OrderFromLabels(const int* values, int n, int* order)
{
    // The first label above kSwappedLabel decides "swapped" at once. Any non-zero label sets "as
    // stored" but the scan goes on. All zeros leave the order as it was. Example: {0, 5,
    // 300000000} gives 1.
    for (int i = 0; i < n; ++i) {
        if (values[i] > kSwappedLabel) {
            *order = 1;
            return;
        }
        if (values[i] != 0)
            *order = 0;
    }
}

void OrderFromLabels64(const std::int64_t* values, int n, int* order)
{
    for (int i = 0; i < n; ++i) {
        if (values[i] > kSwappedLabel) {
            *order = 1;
            return;
        }
        if (values[i] != 0)
            *order = 0;
    }
}

// Narrows 64-bit labels; false when one does not fit.
bool Narrow(const std::int64_t* values, int n, int* out)
{
    // Labels before the one that does not fit are already written to out.
    for (int i = 0; i < n; ++i) {
        if (values[i] > INT_MAX || values[i] < INT_MIN)
            return false;
        out[i] = static_cast<int>(values[i]);
    }
    return true;
}

// n 64-bit labels into out, in chunks.
int ReadLabels64(vdm_OpenFOAMLibio* io, int n, int* out, int* order)
{
    // Returns 0 when all n labels are read, 1 on a short read or no memory, 2 when a label does
    // not fit in an int.
    if (n <= 0)
        return 0;
    // The buffer holds at most kLabelChunk values, 512 KiB.
    const int chunk = n < kLabelChunk ? n : kLabelChunk;
    std::int64_t* buffer = static_cast<std::int64_t*>(vsy_MallocArray(chunk, sizeof(std::int64_t)));
    if (!buffer)
        return 1;
    int status = 0;
    for (int done = 0; done < n && status == 0;) {
        const int m = n - done < chunk ? n - done : chunk;
        const std::int64_t got = ReadBytes(io, static_cast<std::int64_t>(m) * 8, buffer);
        // Bytes after the last whole label of a short read are dropped.
        const int whole = static_cast<int>(got / 8);
        // The order is decided from the first chunk holding a decisive label. While it stays -1,
        // the labels are used as stored.
        if (*order == -1) {
            int decided = -1;
            OrderFromLabels64(buffer, whole, &decided);
            if (decided != -1)
                *order = decided;
        }
        if (*order == 1)
            vsy_Swap8(buffer, static_cast<std::int64_t>(whole) * 8);
        if (!Narrow(buffer, whole, out + done))
            status = 2;
        else if (whole < m)
            status = 1;
        done += whole;
    }
    vsy_Free(buffer);
    return status;
}

} // namespace

// ---------------------------------------------------------------------------------------

vdm_OpenFOAMLibio* vdm_OpenFOAMLibioBegin()
{
    // Construct reports a null allocation itself.
    vdm_OpenFOAMLibio* io = static_cast<vdm_OpenFOAMLibio*>(vsy_Malloc(sizeof(vdm_OpenFOAMLibio)));
    vdm_OpenFOAMLibio_Construct(io);
    // A part-built object is taken apart and freed.
    if (io && io->ierr) {
        vdm_OpenFOAMLibio_Destruct(io);
        vsy_Free(io);
        return nullptr;
    }
    return io;
}

void vdm_OpenFOAMLibio_Construct(vdm_OpenFOAMLibio* io)
{
    if (!io) {
        vsy_ErrorReport("OpenFOAMLibio", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing first means every pointer is null, so Destruct can run after any partial failure.
    std::memset(io, 0, sizeof *io);
    io->refs = vsy_DictionaryBegin();
    io->names = vsy_IntDictBegin();
    io->stack = vsy_StackBegin();
    io->maxfiles = 10;
    io->files = static_cast<vdm_OpenFOAMLibioFile*>(vsy_MallocArray(io->maxfiles, sizeof(vdm_OpenFOAMLibioFile)));
    if (!io->refs || !io->names || !io->stack || !io->files) {
        io->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("OpenFOAMLibio", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    ResetTokens(io);
}

void vdm_OpenFOAMLibio_Destruct(vdm_OpenFOAMLibio* io)
{
    if (!io)
        return;
    // CloseFiles indexes the table, so it runs only when the table exists.
    if (io->files)
        CloseFiles(io);
    ClearReferences(io);
    vsy_DictionaryEnd(io->refs);
    vsy_IntDictEnd(io->names);
    vsy_StackEnd(io->stack);
    vsy_Free(io->files);
    io->refs = nullptr;
    io->names = nullptr;
    io->stack = nullptr;
    io->files = nullptr;
}

void vdm_OpenFOAMLibioEnd(vdm_OpenFOAMLibio* io)
{
    if (!io)
        return;
    vdm_OpenFOAMLibio_Destruct(io);
    vsy_Free(io);
}

void vdm_OpenFOAMLibioOpenHeader(vdm_OpenFOAMLibio* io, const char*, const char* path, int* format, float* version,
                                 char* cls, char* object, char* note, std::int64_t* offset, std::int64_t* unread,
                                 int* status, const char* casedir)
{
    // casedir is taken before opening, since the header words may already need $FOAM_CASE.
    CopyText(io->casedir, casedir, sizeof io->casedir);
    *version = -1.0f;
    // Outputs get their defaults first, so every failure returns them.
    cls[0] = object[0] = note[0] = '\0';
    *offset = 0;
    *unread = 0;
    io->line = 0;
    int zstatus = 0;
    // StartTable leaves the old table on failure; it is closed here so nothing stays open.
    if (!StartTable(io, path, &zstatus)) {
        CloseFiles(io);
        ClearReferences(io);
        ResetTokens(io);
        *status = zstatus == 3 ? -1 : 1;
        return;
    }
    Header h;
    const int result = ReadHeader(io, h);
    // On a bad header the file stays open; only status tells the caller.
    if (result == kHeaderBad) {
        *status = 1;
        return;
    }
    if (result == kHeaderRead) {
        io->format = h.binary ? VDM_OPENFOAM_BINARY : VDM_OPENFOAM_ASCII;
        *version = h.version;
        CopyText(cls, h.cls, VDM_OPENFOAMLIBIO_TEXT);
        CopyText(object, h.object, VDM_OPENFOAMLIBIO_TEXT);
        CopyText(note, h.note, VDM_OPENFOAMLIBIO_TEXT);
    } else {
        io->format = VDM_OPENFOAM_ASCII;
    }
    *format = io->format;
    // The first word of the data is recorded as a keyword, and offset and unread say where the
    // data begin, for a later OpenAt or SetPos.
    io->mark = 1;
    vdm_OpenFOAMLibioGetPos(io, offset, unread);
    *status = 0;
}

void vdm_OpenFOAMLibioOpenAt(vdm_OpenFOAMLibio* io, const char* path, std::int64_t offset, std::int64_t unread,
                             const char* casedir, int* status)
{
    *status = 1;
    // offset and unread are the pair GetPos gave; their difference is the logical position.
    // Example: offset 8192 and unread 7000 give 1192.
    const std::int64_t pos = offset - unread;
    if (pos < 0)
        return;
    vsy_ZFile* file = vsy_ZFileBegin();
    int zstatus = SYS_ERROR_MEMORY;
    if (file)
        vsy_ZFileOpen(file, path, 1, &zstatus);
    // The new file is opened and positioned before the old table is closed, so a failure leaves
    // the old table as it was.
    if (zstatus != 0 || vsy_ZFileSeek(file, pos, SEEK_SET) != 0) {
        vsy_ZFileEnd(file);
        return;
    }
    CloseFiles(io);
    ClearReferences(io);
    const int number = AddFile(io, file, path);
    if (number == 0) {
        vsy_ZFileEnd(file);
        return;
    }
    CopyText(io->casedir, casedir, sizeof io->casedir);
    io->current = number;
    io->file = file;
    io->bufpos = io->buflen = 0;
    // With an empty buffer, fileoff equal to pos makes Logical return pos.
    io->fileoff = pos;
    DirectoryOf(path, io->directory);
    ResetTokens(io);
    *status = 0;
}

void vdm_OpenFOAMLibioClose(vdm_OpenFOAMLibio* io)
{
    CloseFiles(io);
    ClearReferences(io);
    ResetTokens(io);
}

// The pair describes a position in the current file only, which may be an included one.
void vdm_OpenFOAMLibioGetPos(vdm_OpenFOAMLibio* io, std::int64_t* offset, std::int64_t* unread)
{
    *offset = io->fileoff;
    *unread = io->buflen - io->bufpos;
}

void vdm_OpenFOAMLibioSetPos(vdm_OpenFOAMLibio* io, std::int64_t offset, std::int64_t unread, int* status)
{
    // Emptying the buffer first makes SeekLogical always seek.
    io->bufpos = io->buflen = 0;
    *status = SeekLogical(io, offset - unread) ? 0 : 1;
    // A bracket waiting from the old position is dropped, and reading resumes as at a statement
    // start.
    io->pending = 0;
    io->mark = 1;
}

void vdm_OpenFOAMLibioGetToken(vdm_OpenFOAMLibio* io, int* code, char* message)
{
    message[0] = '\0';
    // A bracket or angle that ended the previous word is returned first, without reading.
    if (io->pending) {
        *code = io->pending;
        io->pending = 0;
        return;
    }
    if (!io->file) {
        *code = VDM_OPENFOAM_TOKEN_END;
        return;
    }
    for (;;) {
        int c = RawToken(io);
        if (c == VDM_OPENFOAM_TOKEN_END) {
            // The end of an included file or of a reference's value resumes the caller; only the
            // end of the first file is reported.
            if (io->stack->top >= 0) {
                Leave(io);
                continue;
            }
            *code = c;
            return;
        }
        if (c == VDM_OPENFOAM_TOKEN_ERROR) {
            vsy_StringFormat(message, VDM_OPENFOAMLIBIO_MESSAGE, "Word of more than %d characters",
                             VDM_OPENFOAMLIBIO_WORD - 1);
            *code = c;
            return;
        }
        if (c == VDM_OPENFOAM_TOKEN_SEMICOLON) {
            // ";" ends the statement, so the next word is a keyword, and it ends the value of the
            // innermost reference.
            io->mark = 1;
            if (TopIsReference(io))
                Leave(io);
            *code = c;
            return;
        }
        if (c != VDM_OPENFOAM_TOKEN_WORD) {
            *code = c;
            return;
        }
        if (std::strcmp(io->word, "#include") == 0) {
            // The next word names the file, which is read in place.
            io->pending = 0;
            const int n = RawToken(io);
            if (n != VDM_OPENFOAM_TOKEN_WORD) {
                if (n == VDM_OPENFOAM_TOKEN_ERROR) {
                    vsy_StringFormat(message, VDM_OPENFOAMLIBIO_MESSAGE, "Word of more than %d characters",
                                     VDM_OPENFOAMLIBIO_WORD - 1);
                    *code = n;
                    return;
                }
                // Ending right after "#include" goes round again, so the end is handled like any
                // other.
                if (n == VDM_OPENFOAM_TOKEN_END)
                    continue;
                *code = n;
                return;
            }
            char name[VDM_OPENFOAMLIBIO_WORD];
            // The name is copied because entering the file clears the word buffer, and the
            // messages still need it.
            std::memcpy(name, io->word, static_cast<std::size_t>(io->wordlen) + 1);
            const int absolute = io->expanded;
            io->wordlen = 0;
            io->word[0] = '\0';
            if (!Include(io, name, absolute, message)) {
                *code = VDM_OPENFOAM_TOKEN_ERROR;
                return;
            }
            continue;
        }
        // The word is recorded before the reference check, so a statement starting with "$name"
        // records that word as its keyword.
        Mark(io);
        if (io->word[0] == '$' && io->wordlen > 1) {
            const int entered = Reference(io, io->word + 1, message);
            // A recorded reference is entered, and its value's tokens come next; an unknown
            // "$name" falls through as a plain word.
            if (entered > 0)
                continue;
            if (entered < 0) {
                io->wordlen = 0;
                io->word[0] = '\0';
                *code = VDM_OPENFOAM_TOKEN_ERROR;
                return;
            }
        }
        // A word ended by ";" ends the statement now, so the pending ";" later returned at the top
        // of GetToken does not leave a reference twice.
        if (io->pending == VDM_OPENFOAM_TOKEN_SEMICOLON) {
            io->mark = 1;
            if (TopIsReference(io))
                Leave(io);
        }
        *code = VDM_OPENFOAM_TOKEN_WORD;
        return;
    }
}

char* vdm_OpenFOAMLibioGetWord(vdm_OpenFOAMLibio* io, char* text)
{
    // text needs room for the word and its terminator; the returned pointer is at that terminator.
    std::memcpy(text, io->word, static_cast<std::size_t>(io->wordlen) + 1);
    char* end = text + io->wordlen;
    io->wordlen = 0;
    io->word[0] = '\0';
    return end;
}

void vdm_OpenFOAMLibioClearWord(vdm_OpenFOAMLibio* io)
{
    io->wordlen = 0;
    io->word[0] = '\0';
}

void vdm_OpenFOAMLibioWordd(vdm_OpenFOAMLibio* io, double* value)
{
    *value = ToDouble(io->word);
    vdm_OpenFOAMLibioClearWord(io);
}

void vdm_OpenFOAMLibioWordf(vdm_OpenFOAMLibio* io, float* value)
{
    *value = static_cast<float>(ToDouble(io->word));
    vdm_OpenFOAMLibioClearWord(io);
}

void vdm_OpenFOAMLibioWordi(vdm_OpenFOAMLibio* io, int* value)
{
    *value = ToInt(io->word);
    vdm_OpenFOAMLibioClearWord(io);
}

void vdm_OpenFOAMLibioDatai(vdm_OpenFOAMLibio* io, const char*, int n, int* values, int rule, int* width, int* order,
                            int* status)
{
    // status is -1 with no open file, 1 for negative n, 0 with nothing read for n == 0.
    if (!io->file) {
        *status = -1;
        return;
    }
    if (n <= 0) {
        *status = n < 0 ? 1 : 0;
        return;
    }
    // width -1 means undecided; rule 1 or 2 decides it from the first 8 bytes, which are read and
    // then rewound.
    if (*width == -1) {
        // The start rule looks at the first 8 bytes; the labels are then read from the start.
        if (rule != 1 && rule != 2) {
            *status = 1;
            return;
        }
        const std::int64_t start = Logical(io);
        unsigned char bytes[8];
        if (ReadBytes(io, 8, bytes) != 8 || !SeekLogical(io, start)) {
            *status = 1;
            return;
        }
        std::int64_t v64 = 0;
        int second = 0;
        std::memcpy(&v64, bytes, 8);
        std::memcpy(&second, bytes + 4, 4);
        // Rule 1 reads the 8 bytes as one value in native order, swapped when the order is already
        // known to be swapped; at most kLargestFirstLabel means 8-byte labels. On a little-endian
        // machine, 4-byte labels 5 and 7 read as 7 * 2^32 + 5, about 3.0e10, giving width 0.
        if (rule == 1) {
            if (*order == 1)
                v64 = Swap64(v64);
            *width = v64 <= kLargestFirstLabel ? 1 : 0;
        } else {
            *width = second != 0 ? 0 : 1;
        }
    }
    // width 1 reads 8-byte labels narrowed to int, width 0 reads 4-byte labels, and any other
    // value is refused.
    if (*width == 1) {
        *status = ReadLabels64(io, n, values, order);
        return;
    }
    if (*width != 0) {
        *status = 1;
        return;
    }
    const std::int64_t want = static_cast<std::int64_t>(n) * 4;
    const std::int64_t got = ReadBytes(io, want, values);
    // Bytes after the last whole label of a short read are dropped; status 1 reports the
    // shortfall.
    const int whole = static_cast<int>(got / 4);
    if (*order == -1)
        OrderFromLabels(values, whole, order);
    if (*order == 1)
        vsy_Swap4(values, static_cast<std::int64_t>(whole) * 4);
    *status = got < want ? 1 : 0;
}

namespace {

// The overloads let ReadReals pick the order test and the swap from the type of its values.
int NeedSwap(double value)
{
    return vsy_DoubleNeedSwap(value);
}

int NeedSwap(float value)
{
    return vsy_FloatNeedSwap(value);
}

void Swap(double* values, std::int64_t n)
{
    vsy_Swap8(values, n * 8);
}

void Swap(float* values, std::int64_t n)
{
    vsy_Swap4(values, n * 4);
}

// n binary reals; the order from the first value the kit's guess decides.
template <typename Real> void ReadReals(vdm_OpenFOAMLibio* io, int n, Real* values, int* order, int* status)
{
    if (!io->file) {
        *status = -1;
        return;
    }
    if (n <= 0) {
        *status = n < 0 ? 1 : 0;
        return;
    }
    const std::int64_t want = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(Real));
    const std::int64_t got = ReadBytes(io, want, values);
    const int whole = static_cast<int>(got / static_cast<std::int64_t>(sizeof(Real)));
    // The first value the kit's test decides fixes the order. When some values were read but none
    // decided, they count as stored; with none read, the order stays -1.
    if (*order == -1) {
        for (int i = 0; i < whole && *order == -1; ++i) {
            const int guess = NeedSwap(values[i]);
            if (guess != -1)
                *order = guess;
        }
        if (*order == -1 && whole > 0)
            *order = 0;
    }
    if (*order == 1)
        Swap(values, whole);
    *status = got < want ? 1 : 0;
}

} // namespace

void vdm_OpenFOAMLibioDatad(vdm_OpenFOAMLibio* io, const char*, int n, double* values, int* order, int* status)
{
    ReadReals(io, n, values, order, status);
}

void vdm_OpenFOAMLibioDataf(vdm_OpenFOAMLibio* io, const char*, int n, float* values, int* order, int* status)
{
    ReadReals(io, n, values, order, status);
}

namespace {

// Up to three bytes at `ahead` bytes past the logical position, from the buffer when they
// lie there, else read from the file (whose offset is restored). The number found.
int PeekAhead(vdm_OpenFOAMLibio* io, std::int64_t ahead, unsigned char* bytes)
{
    const std::int64_t buffered = io->buflen - io->bufpos;
    // When all three bytes are buffered they are copied without touching the stream.
    if (ahead + 3 <= buffered) {
        std::memcpy(bytes, io->buffer + io->bufpos + ahead, 3);
        return 3;
    }
    // The stream sits at fileoff, the end of the buffered bytes; it is put back there so the
    // buffer stays valid.
    const std::int64_t saved = io->fileoff;
    const std::int64_t target = Logical(io) + ahead;
    if (vsy_ZFileSeek(io->file, target, SEEK_SET) != 0) {
        vsy_ZFileSeek(io->file, saved, SEEK_SET);
        return 0;
    }
    const std::int64_t got = vsy_ZFileRead(io->file, 3, bytes);
    vsy_ZFileSeek(io->file, saved, SEEK_SET);
    // The count found may be under three near the end of the file.
    return got > 0 ? static_cast<int>(got) : 0;
}

} // namespace

std::int64_t vdm_OpenFOAMLibioLeft(vdm_OpenFOAMLibio* io)
{
    // -1 with no open file, for a compressed stream, or when the size cannot be found.
    if (!io->file || vsy_ZFileIsGzip(io->file))
        return -1;
    // The stream goes back to the end of the buffered bytes, so the buffer stays valid.
    const bool found = vsy_ZFileSeek(io->file, 0, SEEK_END) == 0;
    const std::int64_t size = found ? vsy_ZFileTell(io->file) : -1;
    if (vsy_ZFileSeek(io->file, io->fileoff, SEEK_SET) != 0 || size < 0)
        return -1;
    // Bytes from the logical position to the end of the file, never below 0.
    const std::int64_t left = size - Logical(io);
    return left < 0 ? 0 : left;
}

void vdm_OpenFOAMLibioProbeWidth(vdm_OpenFOAMLibio* io, int n, int* width)
{
    // Only an undecided width is probed.
    if (*width != -1 || !io->file || n < 0)
        return;
    unsigned char bytes[3] = {0, 0, 0};
    int got = PeekAhead(io, static_cast<std::int64_t>(n) * 4, bytes);
    // width becomes 1 when ")" follows n * 4 bytes and the next two bytes, where present, are
    // below 0x80; otherwise 2 when ")" follows n * 8 bytes; otherwise it stays -1.
    if (got >= 1 && bytes[0] == ')' && (got < 2 || bytes[1] < 0x80) && (got < 3 || bytes[2] < 0x80)) {
        *width = 1;
        return;
    }
    got = PeekAhead(io, static_cast<std::int64_t>(n) * 8, bytes);
    if (got >= 1 && bytes[0] == ')')
        *width = 2;
}

int vdm_OpenFOAMLibioSkipList(vdm_OpenFOAMLibio* io)
{
    // Expects "<", "scalar" or "vector", ">", a count and "(", then passes over the binary values
    // and expects ")". Returns 0 on success, 1 otherwise; tokens already read are not put back.
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    int code = 0;
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    if (code != VDM_OPENFOAM_TOKEN_LANGLE)
        return 1;
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    if (code != VDM_OPENFOAM_TOKEN_WORD)
        return 1;
    int components = 0;
    if (std::strcmp(io->word, "scalar") == 0)
        components = 1;
    else if (std::strcmp(io->word, "vector") == 0)
        components = 3;
    else
        return 1;
    vdm_OpenFOAMLibioClearWord(io);
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    if (code != VDM_OPENFOAM_TOKEN_RANGLE)
        return 1;
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    if (code != VDM_OPENFOAM_TOKEN_WORD)
        return 1;
    int count = 0;
    int flag = 0;
    vsy_StringIsInteger(io->word, &flag);
    if (!flag)
        return 1;
    vdm_OpenFOAMLibioWordi(io, &count);
    if (count < 0)
        return 1;
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    if (code != VDM_OPENFOAM_TOKEN_LPAREN)
        return 1;
    // Whether "(" was pending or read, the position is right after it, where the values start.
    // Example: List<vector> with count 10 passes over 10 * 3 * 8 = 240 bytes.
    if (!SkipBytes(io, static_cast<std::int64_t>(count) * components * 8))
        return 1;
    vdm_OpenFOAMLibioGetToken(io, &code, message);
    return code == VDM_OPENFOAM_TOKEN_RPAREN ? 0 : 1;
}

// ---------------------------------------------------------------------------------------

vdm_OpenFOAMLibGroup* vdm_OpenFOAMLibGroupBegin()
{
    vdm_OpenFOAMLibGroup* group = static_cast<vdm_OpenFOAMLibGroup*>(vsy_Malloc(sizeof(vdm_OpenFOAMLibGroup)));
    vdm_OpenFOAMLibGroup_Construct(group);
    return group;
}

void vdm_OpenFOAMLibGroup_Construct(vdm_OpenFOAMLibGroup* group)
{
    if (!group) {
        vsy_ErrorReport("OpenFOAMLibGroup", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    std::memset(group, 0, sizeof *group);
    // cursor -1 makes NextIter return null until InitIter is called.
    group->cursor = -1;
}

void vdm_OpenFOAMLibGroup_Destruct(vdm_OpenFOAMLibGroup* group)
{
    vsy_Free(group->members);
    group->members = nullptr;
    group->count = group->capacity = 0;
}

void vdm_OpenFOAMLibGroupEnd(vdm_OpenFOAMLibGroup* group)
{
    if (!group)
        return;
    vdm_OpenFOAMLibGroup_Destruct(group);
    vsy_Free(group);
}

void vdm_OpenFOAMLibGroupDef(vdm_OpenFOAMLibGroup* group, const char* name, int number, int kind, int count,
                             float time, int flag)
{
    CopyText(group->name, name, sizeof group->name);
    group->number = number;
    group->kind = kind;
    group->size = count;
    group->time = time;
    group->flag = flag;
}

void vdm_OpenFOAMLibGroupInq(vdm_OpenFOAMLibGroup* group, char* name, int* number, int* kind, int* count, float* time,
                             int* flag)
{
    // name must have room for the whole stored name; null outputs are left out.
    if (name)
        std::strcpy(name, group->name);
    if (number)
        *number = group->number;
    if (kind)
        *kind = group->kind;
    if (count)
        *count = group->size;
    if (time)
        *time = group->time;
    if (flag)
        *flag = group->flag;
}

void vdm_OpenFOAMLibGroupAppend(vdm_OpenFOAMLibGroup* group, void* member)
{
    // One spare slot stays free.
    if (group->count + 2 > group->capacity) {
        // Stops capacity from doubling past the int range.
        if (group->capacity > INT_MAX / 2 - 2) {
            group->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_OpenFOAMLibGroupAppend", SYS_ERROR_MEMORY, "Realloc members");
            return;
        }
        // Capacity grows to 10 first, then doubles: 10, 20, 40. Example: with capacity 10, counts
        // up to 8 fit and the ninth member triggers growth.
        const int grown = group->capacity < 8 ? 10 : group->capacity * 2;
        void* members = vsy_ReallocArray(group->members, grown, sizeof(void*));
        if (!members) {
            group->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_OpenFOAMLibGroupAppend", SYS_ERROR_MEMORY, "Realloc members");
            return;
        }
        group->members = static_cast<void**>(members);
        group->capacity = grown;
    }
    group->members[group->count++] = member;
    // A null always follows the last member.
    group->members[group->count] = nullptr;
}

void vdm_OpenFOAMLibGroupInitIter(vdm_OpenFOAMLibGroup* group)
{
    group->cursor = 0;
}

void vdm_OpenFOAMLibGroupNextIter(vdm_OpenFOAMLibGroup* group, void** member)
{
    // Iteration ends at count, and also before InitIter has been called.
    if (group->cursor < 0 || group->cursor >= group->count) {
        *member = nullptr;
        return;
    }
    *member = group->members[group->cursor++];
}
