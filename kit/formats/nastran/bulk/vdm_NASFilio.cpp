/*
 * Turns the files of a Nastran deck into cards and statements for the bulk-data readers. Open
 * pushes files on a stack, the deck first and each INCLUDE file on top; physical lines come from
 * the top file through a block buffer, and the reader goes back to the including file when one
 * ends. vdm_NASFilioReadLine makes the current line, handling comments, INCLUDE, ENDDATA,
 * free-field detection, tab expansion and pending "=n" repetitions. vdm_NASFilioReadCard then
 * splits that line and its continuations into field texts held in one pool and addressed by
 * offsets, which the Field accessors read by index. ReadCard stops with the next card's first line
 * already read, and fields accumulate until vdm_NASFilioClearFields.
 */
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFormat.h"

namespace {

const int kBufferBytes = 16384;  // block buffer of each open file
const int kTextCheckBytes = 83;  // bytes that must look like text before a file is read
// Starting capacities of the field offsets and the text pool, which AppendField doubles as needed.
const int kFirstFields = 256;
const int kFirstPool = 4096;
const int kPathBytes = VSY_PATH_BYTES;
const int kFreeEntry = 24;       // characters of a free-field entry and of a previous value
const int kNumberText = 24;      // characters of the text a real is read from
const int kIncludeAppend = 90;   // characters of the line that continues an INCLUDE name

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool BeginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A text of blanks only (or empty).
bool BlankText(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

// The text from its second character on ("" for an empty text).
const char* Tail(const char* text)
{
    return text[0] ? text + 1 : text;
}

// Copies at most n characters and terminates (the buffer holds n + 1 bytes).
void CopyCut(char* to, const char* from, int n)
{
    int k = 0;
    for (; k < n && from[k]; ++k)
        to[k] = from[k];
    to[k] = '\0';
}

// Strips trailing blanks, carriage returns and line feeds from the first n characters and returns
// the new length: "AB \r" with n = 4 gives "AB" and 2.
int TrimRight(char* text, int n)
{
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    text[n] = '\0';
    return n;
}

// Only the first failure's code and reason are kept. Every failure also sets end, so readers stop
// at their next end check.
void Fail(vdm_NASFilio* io, int code, const char* reason)
{
    if (io->ierr == 0) {
        io->ierr = code;
        io->failure = reason;
    }
    io->end = 1;
}

// ---------------------------------------------------------------- files

bool Fill(vdm_NASFilioFile* f)
{
    // A short or failed read sets atEnd, after which no further read is tried and false is
    // returned.
    if (f->atEnd || !f->file)
        return false;
    f->position = 0;
    f->length = static_cast<int>(std::fread(f->buffer, 1, kBufferBytes, f->file));
    if (f->length <= 0) {
        f->length = 0;
        f->atEnd = 1;
        return false;
    }
    return true;
}

// One physical line of the file: its first `keep` characters are kept (a zero byte kept as
// a blank), the rest of a longer line is passed over; the bytes consumed are added to *bytes.
// False when the file has no byte left.
bool ReadPhysical(vdm_NASFilioFile* f, char* out, int keep, int* length, std::int64_t* bytes)
{
    int n = 0;
    bool any = false;
    for (;;) {
        if (f->position >= f->length && !Fill(f))
            break;
        any = true;
        const unsigned char* p = f->buffer + f->position;
        const unsigned char* end = f->buffer + f->length;
        // A line may run over several blocks, so the loop refills and goes on copying until a line
        // feed is found. The feed is consumed but not kept, a carriage return is kept for
        // TrimRight to strip, and out needs keep + 1 bytes.
        const auto* feed = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const unsigned char* stop = feed ? feed : end;
        for (; p < stop && n < keep; ++p)
            out[n++] = *p ? static_cast<char>(*p) : ' ';
        const int next = static_cast<int>(stop - f->buffer) + (feed ? 1 : 0);
        *bytes += next - f->position;
        f->position = next;
        if (feed)
            break;
    }
    out[n] = '\0';
    *length = n;
    return any;
}

void CloseFile(vdm_NASFilioFile* f)
{
    if (f->file)
        std::fclose(f->file);
    vsy_Free(f->buffer);
    *f = vdm_NASFilioFile{};
}

void PopFile(vdm_NASFilio* io)
{
    CloseFile(&io->files[io->depth - 1]);
    --io->depth;
}

// The next physical line, counted in its file: an INCLUDE file that ends goes back to the
// file that included it. False at the end of the deck (or without a file).
bool NextPhysical(vdm_NASFilio* io, char* out, int* length)
{
    for (;;) {
        if (io->depth == 0) {
            out[0] = '\0';
            *length = 0;
            return false;
        }
        vdm_NASFilioFile* top = &io->files[io->depth - 1];
        if (ReadPhysical(top, out, VDM_NASFILIO_KEEP, length, &io->consumed)) {
            ++top->lines;
            return true;
        }
        // The deck file at depth 1 stays open at its end, which lets vdm_NASFilioRewind start it
        // again.
        if (io->depth == 1)
            return false;
        PopFile(io);
    }
}

// ---------------------------------------------------------------- lines

// Expands n characters into at most cap - 1: tabs to the next multiple of 8 columns (a single
// blank in a line that begins with '$'), lower-case letters upper case and an unquoted '$'
// (not the first character) ending the text, both outside single quotes. Returns the length.
int Expand(const char* in, int n, char* out, int cap)
{
    const bool dollarLine = n > 0 && in[0] == '$';
    bool quoted = false;
    int k = 0;
    // Quoted text keeps its case, tabs and '$'. A tab at column 3 of a card line gives five
    // blanks, up to column 8, and the output stops at cap - 1 characters.
    for (int i = 0; i < n && k < cap - 1; ++i) {
        char c = in[i];
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '$' && i > 0)
                break;
            if (c == '\t') {
                const int blanks = dollarLine ? 1 : 8 - k % 8;
                for (int b = 0; b < blanks && k < cap - 1; ++b)
                    out[k++] = ' ';
                continue;
            }
            c = Upper(c);
        }
        out[k++] = c;
    }
    out[k] = '\0';
    return k;
}

// The name field from its ninth character back to its second: blanks and '*' removed.
void TrimName(vdm_NASFilio* io)
{
    // Each blank or '*' among positions 1 to 8 becomes a terminator, so the earliest one ends the
    // name: "GRID*" gives "GRID" and width 16. A name that begins with '*' also selects
    // 16-character fields.
    char* name = io->name;
    const int length = static_cast<int>(std::strlen(name));
    bool star = false;
    for (int i = (length - 1 < 8 ? length - 1 : 8); i >= 1; --i) {
        if (name[i] == ' ' || name[i] == '*') {
            star = star || name[i] == '*';
            name[i] = '\0';
        }
    }
    io->width = name[0] == '*' || star ? 16 : 8;
}

// Kinds of a free-field entry.
enum { kPlain, kCopy, kCopyAll, kRepeat, kIntIncrement, kRealIncrement };

struct Entry
{
    int kind;
    long long count;  // kRepeat
    long long iinc;   // kIntIncrement
    double rinc;      // kRealIncrement
};

// An entry of at most kFreeEntry characters (terminated).
Entry Classify(const char* entry)
{
    // At most nine leading blanks are passed over, and a repetition count or an increment without
    // parentheses must end by the entry's ninth character. "=(3)" leaves "3)", which
    // vdm_NASFilioTextInt reads as 3. An increment of digits and blanks only is an integer; any
    // other text, such as "-1" or "1.5", makes a real increment.
    Entry e = {kPlain, 0, 0, 0.0};
    int at = 0;
    while (at < 9 && entry[at] == ' ')
        ++at;
    const char* s = entry + at;
    if (*s == '=') {
        const char* t = s + 1;
        if (*t == '=') {
            e.kind = kCopyAll;
            return e;
        }
        while (*t == ' ')
            ++t;
        if (*t == '\0') {
            e.kind = kCopy;
            return e;
        }
        if (*t == '(') {
            ++t;
            while (*t == ' ')
                ++t;
        }
        // The count ends at the ninth character of the entry.
        char text[16];
        const int from = static_cast<int>(t - entry);
        CopyCut(text, t, from < 9 ? 9 - from : 0);
        e.kind = kRepeat;
        e.count = vdm_NASFilioTextInt(text);
        return e;
    }
    if (*s == '*') {
        const char* t = s + 1;
        char text[kFreeEntry + 1];
        if (*t == '(') {
            ++t;
            int n = 0;
            while (t[n] && t[n] != ')' && n < kFreeEntry)
                ++n;
            CopyCut(text, t, n);
        } else {
            const int from = static_cast<int>(t - entry);
            CopyCut(text, t, from < 9 ? 9 - from : 0);
        }
        bool digits = true;
        for (const char* c = text; *c; ++c)
            digits = digits && (IsDigit(*c) || *c == ' ');
        if (digits) {
            e.kind = kIntIncrement;
            e.iinc = vdm_NASFilioTextInt(text);
        } else {
            e.kind = kRealIncrement;
            e.rinc = vdm_NASFilioTextReal(text);
        }
        return e;
    }
    return e;
}

// The line of a pending repetition: the name field and the raw entries of the last split
// line.
void BuildRepeat(vdm_NASFilio* io)
{
    // The rebuilt line is free-field text made from the raw entries, not the results, so an
    // increment such as "*1" applies again on each repeated line when it is split. Each call uses
    // up one repetition and clears the repeat flag after the last.
    int k = 0;
    auto put = [&](const char* text) {
        for (; *text && k < VDM_NASFILIO_LINE - 1; ++text)
            io->line[k++] = *text;
    };
    put(io->name);
    for (int p = 2; p <= io->rawcount + 1 && p <= 9; ++p) {
        put(",");
        put(io->raw[p]);
    }
    io->line[k] = '\0';
    io->linelength = k;
    if (--io->repeatsleft <= 0) {
        io->repeatsleft = 0;
        io->repeat = 0;
    }
}

// An INCLUDE line whose quoted name is not closed on the line continues on the next one.
void ContinueInclude(vdm_NASFilio* io, char* raw, int* n)
{
    int at = 7;
    while (at < *n && IsBlank(raw[at]))
        ++at;
    // Nothing is appended unless the name opens with a quote and the line holds no closing one.
    // Only one further line is taken, and only up to kIncludeAppend characters of it after its
    // leading blanks.
    if (at >= *n || raw[at] != '\'' || std::strchr(raw + at + 1, '\'') != nullptr)
        return;
    // The name goes on in the same file, never in the one that included it.
    char next[VDM_NASFILIO_LINE];
    int m = 0;
    vdm_NASFilioFile* top = &io->files[io->depth - 1];
    if (!ReadPhysical(top, next, VDM_NASFILIO_KEEP, &m, &io->consumed))
        return;
    ++top->lines;
    int from = 0;
    while (from < m && IsBlank(next[from]))
        ++from;
    int to = from;
    while (to < m && next[to] != '\r' && next[to] != '\n' && to - from < kIncludeAppend)
        ++to;
    for (int i = from; i < to && *n < VDM_NASFILIO_LINE - 1; ++i)
        raw[(*n)++] = next[i];
    raw[*n] = '\0';
}

// ---------------------------------------------------------------- fields

bool AppendField(vdm_NASFilio* io, const char* text, int n)
{
    // Fields are stored as pool offsets, not pointers, so reallocating the pool leaves the stored
    // fields valid. The offset array doubles up to VDM_NASFILIO_MAXFIELDS and keeps one spare
    // slot; the pool doubles until the text and its terminator fit.
    if (io->numfields + 1 >= io->fieldcap) {
        if (io->fieldcap >= VDM_NASFILIO_MAXFIELDS) {
            Fail(io, SYS_ERROR_FORMAT, "Too many fields");
            return false;
        }
        const int cap = io->fieldcap * 2;
        auto* grown = static_cast<std::int64_t*>(vsy_ReallocArray(io->offsets, cap, sizeof(std::int64_t)));
        if (!grown) {
            Fail(io, SYS_ERROR_MEMORY, "Fields");
            return false;
        }
        io->offsets = grown;
        io->fieldcap = cap;
    }
    if (io->poolused + n + 1 > io->poolsize) {
        std::int64_t size = io->poolsize;
        while (size < io->poolused + n + 1)
            size *= 2;
        char* grown = static_cast<char*>(vsy_ReallocArray(io->pool, size, 1));
        if (!grown) {
            Fail(io, SYS_ERROR_MEMORY, "Fields");
            return false;
        }
        io->pool = grown;
        io->poolsize = size;
    }
    std::memcpy(io->pool + io->poolused, text, static_cast<std::size_t>(n));
    io->pool[io->poolused + n] = '\0';
    io->offsets[io->numfields++] = io->poolused;
    io->poolused += n + 1;
    return true;
}

bool AppendText(vdm_NASFilio* io, const char* text)
{
    return AppendField(io, text, static_cast<int>(std::strlen(text)));
}

// Fields start at column 8, after the name, and are 8 or 16 characters wide as TrimName chose;
// column 72 begins the continuation marker. Width 8 gives eight fields from columns 8 to 64, and
// width 16 gives four from 8 to 56. Positions 2 to 9 are kept in prev and raw so that a following
// free-field line can copy or repeat them.
void SplitFixed(vdm_NASFilio* io)
{
    int position = 2;
    for (int at = 8; at < io->linelength; at += io->width) {
        if (at >= 72) {
            CopyCut(io->marker, io->line + 72, 8);
            break;
        }
        int w = io->width;
        if (at + w > io->linelength)
            w = io->linelength - at;
        if (!AppendField(io, io->line + at, w))
            return;
        if (position <= 9) {
            CopyCut(io->prev[position], io->line + at, w);
            CopyCut(io->raw[position], io->line + at, w);
        }
        ++position;
    }
    io->rawcount = io->valuecount = position - 2 < 8 ? position - 2 : 8;
}

// The next entry of a free-field line from *at: entries are separated by a comma with
// optional blanks around it or by blanks alone. False at the end of the line.
bool NextEntry(const char* line, int length, int* at, int* start, int* n)
{
    // "1, 2 ,3" gives 1, 2 and 3; "1  2" gives 1 and 2; "1,,2" gives 1, an empty entry and 2.
    int i = *at;
    if (i >= length)
        return false;
    *start = i;
    while (i < length && line[i] != ',' && line[i] != ' ')
        ++i;
    *n = i - *start;
    int j = i;
    while (j < length && line[j] == ' ')
        ++j;
    if (j < length && line[j] == ',') {
        i = j + 1;
        while (i < length && line[i] == ' ')
            ++i;
        *at = i; // a comma at the end of the line opens no further entry
    } else {
        *at = j;
    }
    return true;
}

void PrintInt(char* out, long long value)
{
    char text[32];
    vsy_StringFormat(text, sizeof text, "%lld", value);
    CopyCut(out, text, kFreeEntry);
}

// "%f" writes six decimals, so a real increment gives text such as "1.500000", cut to kFreeEntry
// characters.
void PrintReal(char* out, double value)
{
    char text[400];
    vsy_StringFormat(text, sizeof text, "%f", value);
    CopyCut(out, text, kFreeEntry);
}

void SplitFree(vdm_NASFilio* io)
{
    // Entries 2 to 9 are values, and a tenth entry is the continuation marker. prev holds the last
    // value of each position, so increments chain: "10" then "*1" on the next line gives 11, and a
    // further "*1" gives 12. "==" copies the previous line's values from its own position to that
    // line's last and ends the line.
    const int lastbefore = io->valuecount + 1; // last value position of the previous line
    int last = 1;
    int at = 0;
    while (at < io->linelength && io->line[at] == ' ')
        ++at;
    int start = 0, n = 0;
    // The name entry.
    if (!NextEntry(io->line, io->linelength, &at, &start, &n))
        return;
    for (int position = 2;; ++position) {
        if (!NextEntry(io->line, io->linelength, &at, &start, &n))
            break;
        if (position == 10) {
            CopyCut(io->marker, io->line + start, n < 8 ? n : 8);
            break;
        }
        char entry[kFreeEntry + 1];
        CopyCut(entry, io->line + start, n < kFreeEntry ? n : kFreeEntry);
        std::memcpy(io->raw[position], entry, sizeof entry);
        const Entry e = Classify(entry);
        char* prev = io->prev[position];
        bool ok = true;
        switch (e.kind) {
        case kPlain:
            ok = AppendText(io, entry);
            std::memcpy(prev, entry, sizeof entry);
            break;
        case kCopy:
            ok = AppendText(io, prev);
            break;
        case kIntIncrement:
            PrintInt(prev, static_cast<long long>(vdm_NASFilioTextInt(prev)) + e.iinc);
            ok = AppendText(io, prev);
            break;
        case kRealIncrement:
            PrintReal(prev, vdm_NASFilioTextReal(prev) + e.rinc);
            ok = AppendText(io, prev);
            break;
        case kCopyAll:
            for (int q = position; q <= lastbefore && q <= 9 && ok; ++q) {
                ok = AppendText(io, io->prev[q]);
                last = q;
            }
            break;
        default: // a repetition count where a value stands: an empty field
            ok = AppendText(io, "");
            prev[0] = '\0';
            break;
        }
        if (!ok)
            return;
        if (e.kind == kCopyAll)
            break;
        last = position;
    }
    // Empty fields pad the card to a multiple of eight, so each line adds whole groups of eight.
    while (io->numfields % 8 != 0)
        if (!AppendText(io, ""))
            return;
    // Positions past the last value are cleared, so a later '=' there copies an empty field.
    for (int q = last + 1; q <= 9; ++q)
        io->prev[q][0] = '\0';
    io->rawcount = io->valuecount = last - 1;
}

// The one field of an INCLUDE line: the first word after the keyword, a quoted name whole.
void SplitInclude(vdm_NASFilio* io)
{
    const char* line = io->line;
    int at = 7;
    while (at < io->linelength && IsBlank(line[at]))
        ++at;
    int end = at;
    // A quote that is never closed takes the rest of the line as the name.
    if (at < io->linelength && line[at] == '\'') {
        const char* close = std::strchr(line + at + 1, '\'');
        end = close ? static_cast<int>(close - line) + 1 : io->linelength;
    } else {
        while (end < io->linelength && !IsBlank(line[end]))
            ++end;
    }
    AppendField(io, line + at, end - at);
}

void Split(vdm_NASFilio* io)
{
    io->marker[0] = '\0';
    if (io->include)
        SplitInclude(io);
    else if (io->freefield)
        SplitFree(io);
    else
        SplitFixed(io);
    int n = static_cast<int>(std::strlen(io->marker));
    // Trailing blanks go but one character stays, so a blank marker becomes " ", which
    // vdm_NASFilioReadCard still sees as blank.
    while (n > 1 && io->marker[n - 1] == ' ')
        --n;
    io->marker[n] = '\0';
}

// An index out of range gives null, which the accessors read as empty text, 0 or blank.
const char* Field(vdm_NASFilio* io, int index)
{
    if (index < 0 || index >= io->numfields)
        return nullptr;
    return io->pool + io->offsets[index];
}

} // namespace

// ---------------------------------------------------------------- lifecycle and files

vdm_NASFilio* vdm_NASFilioBegin()
{
    // Returns null when memory runs out; the state starts zeroed, with 8-character fields.
    auto* io = static_cast<vdm_NASFilio*>(vsy_Malloc(sizeof(vdm_NASFilio)));
    if (!io)
        return nullptr;
    *io = vdm_NASFilio{};
    io->failure = "";
    io->width = 8;
    io->fieldcap = kFirstFields;
    io->poolsize = kFirstPool;
    io->offsets = static_cast<std::int64_t*>(vsy_MallocArray(kFirstFields, sizeof(std::int64_t)));
    io->pool = static_cast<char*>(vsy_Malloc(kFirstPool));
    if (!io->offsets || !io->pool) {
        vdm_NASFilioEnd(io);
        return nullptr;
    }
    return io;
}

void vdm_NASFilioEnd(vdm_NASFilio* io)
{
    if (!io)
        return;
    vdm_NASFilioClose(io);
    vsy_Free(io->offsets);
    vsy_Free(io->pool);
    vsy_Free(io);
}

// Pushes the file as the new top of the stack; status is 0 or a file, format or memory code. The
// path is copied into a VSY_PATH_BYTES buffer, which vsy_FileOpenAnyCase gets along with its size,
// and vdm_FileCheckText must accept the opening kTextCheckBytes bytes. Opening the deck at depth 0
// resets the open, repetition and byte counters, and each nested open counts toward
// VDM_NASFILIO_MAXOPENS.
void vdm_NASFilioOpen(vdm_NASFilio* io, const char* path, int* status)
{
    *status = 0;
    if (!vdm_NASFilioMayOpen(io)) {
        *status = SYS_ERROR_FORMAT;
        return;
    }
    char name[kPathBytes];
    if (!path || std::strlen(path) >= sizeof name) {
        *status = SYS_ERROR_FILE;
        return;
    }
    std::memcpy(name, path, std::strlen(path) + 1);
    std::FILE* file = vsy_FileOpenAnyCase(name, sizeof name, "rb");
    if (!file) {
        *status = SYS_ERROR_FILE;
        return;
    }
    int code = 0;
    vdm_FileCheckText(file, kTextCheckBytes, &code);
    if (code != 0) {
        std::fclose(file);
        *status = SYS_ERROR_FORMAT;
        return;
    }
    auto* buffer = static_cast<unsigned char*>(vsy_Malloc(kBufferBytes));
    if (!buffer) {
        std::fclose(file);
        *status = SYS_ERROR_MEMORY;
        return;
    }
    vdm_NASFilioFile& f = io->files[io->depth];
    f = vdm_NASFilioFile{};
    f.file = file;
    f.buffer = buffer;
    f.level = io->depth + 1;
    if (io->depth == 0) {
        io->opens = 0;
        io->repeated = 0;
        io->consumed = 0;
    } else
        ++io->opens;
    ++io->depth;
    io->end = 0;
}

// 1 while the depth is below VDM_NASFILIO_MAXDEPTH and, for a nested file, fewer than
// VDM_NASFILIO_MAXOPENS included files have been opened since the deck.
int vdm_NASFilioMayOpen(vdm_NASFilio* io)
{
    return io->depth < VDM_NASFILIO_MAXDEPTH && (io->depth == 0 || io->opens < VDM_NASFILIO_MAXOPENS) ? 1 : 0;
}

void vdm_NASFilioClose(vdm_NASFilio* io)
{
    while (io->depth > 0)
        PopFile(io);
}

// Closes every INCLUDE file, puts the deck back at its first byte and line, and clears the
// repetition, byte and open counters, so a second pass reads the same lines.
void vdm_NASFilioRewind(vdm_NASFilio* io)
{
    while (io->depth > 1)
        PopFile(io);
    if (io->depth == 1) {
        vdm_NASFilioFile& deck = io->files[0];
        std::rewind(deck.file);
        deck.length = deck.position = deck.atEnd = 0;
        deck.lines = 0;
    }
    io->end = 0;
    io->repeat = 0;
    io->repeatsleft = 0;
    io->repeated = 0;
    io->consumed = 0;
    io->opens = 0;
}

// ---------------------------------------------------------------- statements and lines

void vdm_NASFilioReadStatement(vdm_NASFilio* io)
{
    // A case-control statement is one physical line, cut to VDM_NASFILIO_STATEMENT characters. Its
    // name is the text up to a blank, parenthesis, comma or '=', and its fields are the words
    // after that up to the first '='; "DISP(PLOT) = ALL" gives name DISP and field PLOT. INCLUDE
    // lines keep their text after the upper-cased keyword, and TITLE, SUBTITLE and LABEL lines are
    // kept unexpanded.
    char raw[VDM_NASFILIO_LINE];
    int n = 0;
    if (!NextPhysical(io, raw, &n)) {
        io->end = 1;
        return;
    }
    io->cardline = io->files[io->depth - 1].lines;
    io->end = 0;
    if (n > VDM_NASFILIO_STATEMENT)
        n = VDM_NASFILIO_STATEMENT;
    raw[n] = '\0';
    n = TrimRight(raw, n);
    int lead = 0;
    while (lead < n && IsBlank(raw[lead]))
        ++lead;
    const char* s = raw + lead;
    n -= lead;
    if (vsy_StringNCaseEqual(s, "INCLUDE", 7) && n >= 7) {
        std::memcpy(io->line, s, static_cast<std::size_t>(n) + 1);
        std::memcpy(io->line, "INCLUDE", 7);
        io->linelength = n;
    } else if (BeginsWith(s, "SUBTITLE") || BeginsWith(s, "TITLE") || BeginsWith(s, "LABEL")) {
        std::memcpy(io->line, s, static_cast<std::size_t>(n) + 1);
        io->linelength = n;
    } else {
        io->linelength = Expand(s, n, io->line, VDM_NASFILIO_LINE);
    }
    io->include = 0;
    io->freefield = 0;

    // The keyword, then the words up to a '='.
    const char* line = io->line;
    auto stops = [](char c) { return c == '\0' || IsBlank(c) || c == '(' || c == ')' || c == ',' || c == '='; };
    int k = 0;
    while (!stops(line[k]))
        ++k;
    CopyCut(io->name, line, k < VDM_NASFILIO_ENTRY - 1 ? k : VDM_NASFILIO_ENTRY - 1);
    CopyCut(io->cardname, io->name, VDM_NASFILIO_CARDNAME - 1);
    CopyCut(io->cardtext, line, VDM_NASFILIO_CARDTEXT - 1);
    vdm_NASFilioClearFields(io);
    const char* p = line + k;
    while (IsBlank(*p))
        ++p;
    if (*p == '=' || *p == '\0')
        return;
    while (*p && *p != '=') {
        if (stops(*p)) {
            ++p;
            continue;
        }
        const char* w = p;
        while (!stops(*p))
            ++p;
        if (!AppendField(io, w, static_cast<int>(p - w)))
            return;
    }
}

// A pending repetition is served first, without reading. Otherwise the line is cut to
// VDM_NASFILIO_COLUMNS, and a '$' after at most seven blanks makes it a comment, with the '$'
// moved to column 0. Card lines are padded with blanks to VDM_NASFILIO_COLUMNS, so fixed fields
// past the text read blank, and a ',' or '=' in the first ten columns makes the line free-field.
void vdm_NASFilioReadLine(vdm_NASFilio* io)
{
    if (io->repeat && io->repeatsleft > 0) {
        BuildRepeat(io);
        return;
    }
    char raw[VDM_NASFILIO_LINE];
    int n = 0;
    if (!NextPhysical(io, raw, &n)) {
        io->end = 1;
        return;
    }
    io->end = 0;
    if (n > VDM_NASFILIO_COLUMNS)
        n = VDM_NASFILIO_COLUMNS;
    n = TrimRight(raw, n);

    bool comment = false;
    for (int i = 0; i < n && i < 8; ++i) {
        if (raw[i] == ' ')
            continue;
        if (raw[i] == '$') {
            comment = true;
            raw[0] = '$';
        }
        break;
    }
    io->include = !comment && n >= 7 && vsy_StringNCaseEqual(raw, "INCLUDE", 7) ? 1 : 0;
    if (io->include) {
        std::memcpy(raw, "INCLUDE", 7);
        ContinueInclude(io, raw, &n);
        std::memcpy(io->line, raw, static_cast<std::size_t>(n) + 1);
        io->linelength = n;
    } else if (comment) {
        std::memcpy(io->line, raw, static_cast<std::size_t>(n) + 1);
        io->linelength = n;
        // Comments of pre-processors that carry data read as cards of their own.
        if (std::strncmp(io->line + 1, "UGSPE", 5) == 0 || std::strncmp(io->line + 1, "HMNAME COMP", 11) == 0)
            io->line[0] = 'V';
    } else {
        io->linelength = Expand(raw, n, io->line, VDM_NASFILIO_LINE);
    }

    // ENDDATA ends the deck whether it starts in column 0 or column 1.
    if (io->linelength >= 7 && (BeginsWith(io->line, "ENDDATA") || BeginsWith(io->line, " ENDDATA"))) {
        io->end = 1;
        return;
    }
    if (!io->include) {
        int k = io->linelength;
        while (k < VDM_NASFILIO_COLUMNS)
            io->line[k++] = ' ';
        io->line[VDM_NASFILIO_COLUMNS] = '\0';
        io->linelength = VDM_NASFILIO_COLUMNS;
    }
    io->freefield = 0;
    io->repeat = 0;
    io->repeatsleft = 0;
    if (!io->include && io->line[0] != '$')
        for (int i = 0; i < 10; ++i)
            if (io->line[i] == ',' || io->line[i] == '=')
                io->freefield = 1;

    if (io->freefield) {
        if (char* dollar = std::strchr(io->line, '$')) {
            *dollar = '\0';
            io->linelength = static_cast<int>(dollar - io->line);
        }
        int k = 0;
        while (k < 8 && k < io->linelength && io->line[k] != ',')
            ++k;
        const int n8 = k < 8 ? k : (io->linelength < 8 ? io->linelength : 8);
        char entry[9];
        CopyCut(entry, io->line, n8);
        const Entry e = Classify(entry);
        if (e.kind == kCopy)
            return; // the name field of the previous line stays
        if (e.kind == kRepeat) {
            if (e.count <= 0)
                return;
            // The repetition budget grows with the bytes read: VDM_NASFILIO_MAXREPEAT plus
            // VDM_NASFILIO_REPEATPERBYTE per byte consumed, less the lines repeated so far, which
            // bounds the repeated lines by the size of the deck.
            const std::int64_t budget =
                VDM_NASFILIO_MAXREPEAT + VDM_NASFILIO_REPEATPERBYTE * io->consumed - io->repeated;
            if (e.count > budget) {
                Fail(io, SYS_ERROR_FORMAT, "Too many repeated lines");
                return;
            }
            io->repeated += e.count;
            io->repeat = 1;
            io->repeatsleft = static_cast<int>(e.count);
            BuildRepeat(io);
            return;
        }
        // A free-field name is the text before the first comma, at most 8 characters.
        CopyCut(io->name, entry, 8);
    } else {
        CopyCut(io->name, io->line, 8);
    }
    TrimName(io);
}

// The current line is the card's first. A line read after it continues the card when its name,
// past the first character, equals the last marker past its first character, or when both are
// blank; a marker "+A1" is continued by a line named "+A1" or "*A1". Comments between a card and a
// marked continuation are passed over, while a comment after a blank marker ends the card. The
// line that ends the card stays current for the next call.
void vdm_NASFilioReadCard(vdm_NASFilio* io)
{
    CopyCut(io->cardname, io->name, VDM_NASFILIO_CARDNAME - 1);
    io->cardline = io->depth > 0 ? io->files[io->depth - 1].lines : 0;
    CopyCut(io->cardtext, io->line, VDM_NASFILIO_CARDTEXT - 1);
    TrimRight(io->cardtext, static_cast<int>(std::strlen(io->cardtext)));
    if (!vdm_NASFilioIsComment(io)) {
        Split(io);
        if (io->ierr)
            return;
    }
    // An INCLUDE card is a single line and reads nothing ahead.
    if (io->include)
        return;
    for (;;) {
        vdm_NASFilioReadLine(io);
        if (io->end || io->ierr)
            return;
        const bool comment = vdm_NASFilioIsComment(io) != 0;
        if (comment && BlankText(io->marker))
            return;
        const bool explicitly = std::strcmp(Tail(io->name), Tail(io->marker)) == 0;
        const bool implicitly = BlankText(Tail(io->name)) && BlankText(Tail(io->marker));
        if (explicitly || implicitly) {
            if (!comment) {
                Split(io);
                if (io->ierr)
                    return;
            }
            continue;
        }
        if (comment)
            continue; // between a card and its marked continuation
        return;
    }
}

// ---------------------------------------------------------------- queries

int vdm_NASFilioIsEnd(vdm_NASFilio* io)
{
    return io->end;
}

// An empty line counts as a comment.
int vdm_NASFilioIsComment(vdm_NASFilio* io)
{
    return io->linelength == 0 || io->line[0] == '\0' || io->line[0] == '$' ? 1 : 0;
}

void vdm_NASFilioGetDepth(vdm_NASFilio* io, int* depth)
{
    *depth = io->depth;
}

// Kind 1 gives the current file's line, kind 2 the line the card or statement began on, and kind 3
// the field count; any other kind leaves *number as it was.
void vdm_NASFilioGetLineNumber(vdm_NASFilio* io, int kind, int* number)
{
    if (kind == 1)
        *number = io->depth > 0 ? io->files[io->depth - 1].lines : 0;
    else if (kind == 2)
        *number = io->cardline;
    else if (kind == 3)
        *number = io->numfields;
}

// Each getter copies the whole buffer, so the caller's buffer must be as large as the matching
// VDM_NASFILIO size.
void vdm_NASFilioGetLine(vdm_NASFilio* io, char* text)
{
    std::memcpy(text, io->line, VDM_NASFILIO_LINE);
}

void vdm_NASFilioGetName(vdm_NASFilio* io, char* text)
{
    std::memcpy(text, io->name, VDM_NASFILIO_ENTRY);
}

void vdm_NASFilioGetCardName(vdm_NASFilio* io, char* text)
{
    std::memcpy(text, io->cardname, VDM_NASFILIO_CARDNAME);
}

void vdm_NASFilioGetCardText(vdm_NASFilio* io, char* text)
{
    std::memcpy(text, io->cardtext, VDM_NASFILIO_CARDTEXT);
}

// ---------------------------------------------------------------- fields

void vdm_NASFilioClearFields(vdm_NASFilio* io)
{
    io->numfields = 0;
    io->poolused = 0;
}

int vdm_NASFilioNumFields(vdm_NASFilio* io)
{
    return io->numfields;
}

const char* vdm_NASFilioFieldc(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    return text ? text : "";
}

int vdm_NASFilioFieldi(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    return text ? vdm_NASFilioTextInt(text) : 0;
}

void vdm_NASFilioFieldi2(vdm_NASFilio* io, int index, int* a, int* b)
{
    *a = vdm_NASFilioFieldi(io, index);
    *b = vdm_NASFilioFieldi(io, index + 1);
}

double vdm_NASFilioFieldd(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    return text ? vdm_NASFilioTextReal(text) : 0.0;
}

// Values beyond the float range become infinities of their sign instead of going through an
// out-of-range conversion.
float vdm_NASFilioFieldf(vdm_NASFilio* io, int index)
{
    const double v = vdm_NASFilioFieldd(io, index);
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

void vdm_NASFilioFielddv(vdm_NASFilio* io, int index, double values[3])
{
    for (int k = 0; k < 3; ++k)
        values[k] = vdm_NASFilioFieldd(io, index + k);
}

void vdm_NASFilioFieldfv(vdm_NASFilio* io, int index, float values[3])
{
    for (int k = 0; k < 3; ++k)
        values[k] = vdm_NASFilioFieldf(io, index + k);
}

// Each value is read as a real and truncated, so "12." and "1.5+1" give 12 and 15; a value outside
// the int range gives 0.
void vdm_NASFilioFieldiv(vdm_NASFilio* io, int index, int n, int* values)
{
    for (int k = 0; k < n; ++k) {
        const double v = std::trunc(vdm_NASFilioFieldd(io, index + k));
        values[k] = v > -2147483649.0 && v < 2147483648.0 ? static_cast<int>(v) : 0;
    }
}

// A field past the card counts as blank.
int vdm_NASFilioFieldBlank(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    if (!text)
        return 1;
    for (; *text; ++text)
        if (!IsWhite(*text))
            return 0;
    return 1;
}

// A field past the card gives 0, not 1.
int vdm_NASFilioFieldNoDigit(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    if (!text)
        return 0;
    for (; *text; ++text)
        if (IsDigit(*text))
            return 0;
    return 1;
}

// Signs may stand anywhere and blanks count, so "1-2" and a blank field pass, while a field past
// the card does not.
int vdm_NASFilioFieldIsInteger(vdm_NASFilio* io, int index)
{
    const char* text = Field(io, index);
    if (!text)
        return 0;
    for (; *text; ++text)
        if (!IsWhite(*text) && !IsDigit(*text) && *text != '+' && *text != '-')
            return 0;
    return 1;
}

// ---------------------------------------------------------------- statement values

namespace {

// The text after the first blank of the line, leading blanks passed over; "" without a blank.
void AfterFirstBlank(const char* line, char* text)
{
    const char* blank = std::strchr(line, ' ');
    if (!blank) {
        text[0] = '\0';
        return;
    }
    while (*blank == ' ')
        ++blank;
    std::memmove(text, blank, std::strlen(blank) + 1);
}

// A copy of the current line with its first `from` a blank.
void CopyLine(vdm_NASFilio* io, char from, char* copy)
{
    std::memcpy(copy, io->line, VDM_NASFILIO_LINE);
    if (char* c = std::strchr(copy, from))
        *c = ' ';
}

} // namespace

// The '=' becomes a blank and the text after the first blank is read, so "SPC=10" and "SPC = 10"
// both give 10.
void vdm_NASFilioStatementInt(vdm_NASFilio* io, int* value)
{
    char copy[VDM_NASFILIO_LINE];
    CopyLine(io, '=', copy);
    AfterFirstBlank(copy, copy);
    *value = vdm_NASFilioTextInt(copy);
}

// The text after the '=' (or after the first blank), with trailing blanks removed: "ECHO = NONE"
// gives "NONE".
void vdm_NASFilioStatementValue(vdm_NASFilio* io, char* text)
{
    char copy[VDM_NASFILIO_LINE];
    CopyLine(io, '=', copy);
    if (char* feed = std::strchr(copy, '\n'))
        *feed = '\0';
    TrimRight(copy, static_cast<int>(std::strlen(copy)));
    AfterFirstBlank(copy, text);
}

// The words inside the first parentheses: "DISP(PLOT) = ALL" gives "PLOT", and a line without '('
// gives "".
void vdm_NASFilioStatementParen(vdm_NASFilio* io, char* text)
{
    text[0] = '\0';
    if (!std::strchr(io->line, '('))
        return;
    char copy[VDM_NASFILIO_LINE];
    CopyLine(io, '(', copy);
    if (char* close = std::strchr(copy, ')'))
        *close = '\0';
    TrimRight(copy, static_cast<int>(std::strlen(copy)));
    AfterFirstBlank(copy, text);
}

// ---------------------------------------------------------------- numbers

int vdm_NASFilioTextInt(const char* text)
{
    // Leading white space, an optional sign and digits are read up to the first other character.
    // Accumulation stops past 2147483648 so the long long cannot overflow. Any value outside the
    // int range gives 0, while "-2147483648" is kept.
    while (IsWhite(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + (*text - '0');
        if (value > 2147483648LL)
            return 0;
    }
    if (negative)
        value = -value;
    return value >= -2147483648LL && value <= 2147483647LL ? static_cast<int>(value) : 0;
}

// The text is rewritten first: blanks are dropped, D is read as E, and a sign after the first
// character that does not follow an exponent letter starts an exponent, so "1.5-3" becomes
// "1.5E-3" and "7.+2" becomes "7.E+2". Only the longest leading decimal number is parsed, in the
// classic locale. Text without digits gives 0.0, and an exponent without digits is dropped, as in
// "1.E".
double vdm_NASFilioTextReal(const char* text)
{
    while (*text == ' ')
        ++text;
    char built[kNumberText + 1];
    int k = 0;
    for (; *text && k < kNumberText; ++text) {
        char c = *text;
        if (c == ' ')
            continue;
        if (c == 'D' || c == 'd')
            c = 'E';
        if ((c == '+' || c == '-') && k > 0 && built[k - 1] != 'E' && built[k - 1] != 'e') {
            built[k++] = 'E';
            if (k >= kNumberText)
                break;
        }
        built[k++] = c;
    }
    built[k] = '\0';
    // The longest leading decimal number: sign, digits, a point, digits, an exponent.
    int i = 0;
    if (built[i] == '+' || built[i] == '-')
        ++i;
    int digits = 0;
    while (IsDigit(built[i]))
        ++i, ++digits;
    if (built[i] == '.') {
        ++i;
        while (IsDigit(built[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (built[i] == 'E' || built[i] == 'e') {
        int j = i + 1;
        if (built[j] == '+' || built[j] == '-')
            ++j;
        if (IsDigit(built[j])) {
            while (IsDigit(built[j]))
                ++j;
            i = j;
        }
    }
    built[i] = '\0';
    return qplatform::parseDoubleClassic(built, nullptr);
}
