/*
 * Reads an ANSYS input file through its own byte buffer, one record at a time, in one of three
 * modes: free-format commands split into comma fields, fixed-width data laid out by
 * vdm_ANSFilioSetFormat, and format lines such as "(3I8,2E16.9)". ReadLine fills r->line, and the
 * line's '$'-separated commands stay pending in commandstarts and commandends with nextcommand.
 * Every mode takes a pending command before reading a new line, so after a mode change reading
 * goes on with the rest of the line. A read leaves its fields in r->fields and the command as
 * written in r->card, where the vdm_ANSFilioField calls find them until the next read clears them.
 * Calls run Begin, Open, then SetMode and Read as often as needed, and End.
 */
#include "kit/formats/ansys/input/vdm_ANSFilio.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFileInfo.h"

namespace {

const char kNblockEnd[] = "! end of nblock command";
const char kNblockClose[] = "N,R5.0,LOC,     -1,";

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// The next byte of the file, -1 at its end.
int NextByte(vdm_ANSFilio* r)
{
    // bufferstart grows by the length of each buffer used up, so bufferstart + position is the
    // file offset of the next byte. atend stays set until a seek clears it, so later calls return
    // -1 without reading.
    if (r->position >= r->length) {
        if (r->atend)
            return -1;
        r->bufferstart += r->length;
        r->length = static_cast<int>(std::fread(r->buffer, 1, VDM_ANSFILIO_BUFFER, r->file));
        r->position = 0;
        if (r->length <= 0) {
            r->length = 0;
            r->atend = 1;
            return -1;
        }
    }
    return r->buffer[r->position++];
}

int PeekByte(vdm_ANSFilio* r)
{
    // Stepping back one is valid even after a refill, since NextByte then returns buffer[0] and
    // leaves position at 1.
    const int c = NextByte(r);
    if (c >= 0)
        --r->position;
    return c;
}

// The next line piece into r->line without its line end; false at the end of the file.
bool ReadLine(vdm_ANSFilio* r)
{
    // Reads up to a '\n' or up to VDM_ANSFILIO_LINE bytes, whichever comes first, so a longer line
    // comes back as several pieces, each counted in linecount. r->line needs room for
    // VDM_ANSFILIO_LINE + 1 bytes.
    int n = 0;
    int c = NextByte(r);
    if (c < 0)
        return false;
    bool ended = false;
    while (c >= 0) {
        if (c == '\n') {
            ended = true;
            break;
        }
        // NUL bytes become blanks so the piece stays one C string.
        r->line[n++] = static_cast<char>(c == 0 ? ' ' : c);
        if (n == VDM_ANSFILIO_LINE)
            break;
        c = NextByte(r);
    }
    // A piece of exactly the full length whose line ends right after it takes its line end.
    if (!ended && n == VDM_ANSFILIO_LINE) {
        const int next = PeekByte(r);
        if (next == '\n') {
            NextByte(r);
        } else if (next == '\r') {
            NextByte(r);
            if (PeekByte(r) == '\n')
                NextByte(r);
        }
    }
    // Drops the '\r' of a CRLF line end.
    if (n > 0 && r->line[n - 1] == '\r')
        --n;
    r->line[n] = '\0';
    // A line holding kNblockEnd anywhere is replaced whole by kNblockClose, so free-format reading
    // gets an N record where the comment alone would have parsed to nothing.
    if (std::strstr(r->line, kNblockEnd)) {
        std::memcpy(r->line, kNblockClose, sizeof kNblockClose);
        n = static_cast<int>(sizeof kNblockClose) - 1;
    }
    r->linelength = n;
    ++r->linecount;
    return true;
}

// The line split into its '$'-separated commands.
void SplitLine(vdm_ANSFilio* r)
{
    // A '$' splits wherever it stands, and the loop runs to linelength inclusive, so there is
    // always at least one command: "A$B" gives [0,1) and [2,3), an empty line gives one empty
    // command, and a trailing '$' gives an empty last one that ParseCommand returns as nothing.
    r->numcommands = 0;
    r->nextcommand = 0;
    int start = 0;
    for (int k = 0; k <= r->linelength; ++k) {
        if (k == r->linelength || r->line[k] == '$') {
            r->commandstarts[r->numcommands] = start;
            r->commandends[r->numcommands] = k;
            ++r->numcommands;
            start = k + 1;
        }
    }
}

// The line as one pending command (fixed format and format lines).
void WholeLine(vdm_ANSFilio* r)
{
    r->numcommands = 1;
    r->nextcommand = 0;
    r->commandstarts[0] = 0;
    r->commandends[0] = r->linelength;
}

void ClearFields(vdm_ANSFilio* r)
{
    r->numfields = 0;
    r->fields[0].kind = VDM_ANSFILIO_EMPTY;
    r->fields[0].text[0] = '\0';
}

// vsy_StringParseNumber decides the kind from the text and the quoted flag; rvalue is kept for
// integer and real kinds and ivalue only for integers.
void Classify(vdm_ANSFilioField& f)
{
    int kind = VDM_ANSFILIO_EMPTY, integer = 0;
    double real = 0.0;
    vsy_StringParseNumber(f.text, f.quoted, &kind, &integer, &real);
    f.kind = kind;
    f.ivalue = kind == VDM_ANSFILIO_INT ? integer : 0;
    f.rvalue = kind == VDM_ANSFILIO_INT || kind == VDM_ANSFILIO_REAL ? real : 0.0;
    // A leading '+' of an integer is dropped.
    if (kind == VDM_ANSFILIO_INT && f.text[0] == '+')
        std::memmove(f.text, f.text + 1, std::strlen(f.text));
}

// One command (bytes [start, end) of the line) as free-format fields: 1 a record, 0 nothing
// to read (empty or a C*** line), -1 rejected.
int ParseCommand(vdm_ANSFilio* r, int start, int end)
{
    // r->card keeps the command as written, comment included, for vdm_ANSFilioCardImage.
    const int length = end - start;
    std::memcpy(r->card, r->line + start, static_cast<std::size_t>(length));
    r->card[length] = '\0';
    // The text up to a comment, tabs as blanks.
    char text[VDM_ANSFILIO_LINE + 1];
    int n = 0;
    for (int k = start; k < end && r->line[k] != '!'; ++k)
        text[n++] = r->line[k] == '\t' ? ' ' : r->line[k];
    text[n] = '\0';
    int lead = 0;
    while (lead < n && text[lead] == ' ')
        ++lead;
    if (lead == n)
        return 0;
    // The C*** test looks at the first character of the command, so only such a line starting in
    // its first column is passed over.
    if ((text[0] == 'C' || text[0] == 'c') && std::strncmp(text + 1, "***", 3) == 0)
        return 0;

    ClearFields(r);
    // Worked: "N, 5 ,1.0,," gives four fields N, 5, 1.0 and an empty one; the empty field before
    // the last comma counts, the nothing after it does not.
    int k = 0;
    while (true) {
        // A field that would start after VDM_ANSFILIO_MAXFIELDS have been stored rejects the whole
        // command.
        if (r->numfields == VDM_ANSFILIO_MAXFIELDS)
            return -1;
        vdm_ANSFilioField& f = r->fields[r->numfields];
        f.kind = VDM_ANSFILIO_EMPTY;
        f.ivalue = 0;
        f.rvalue = 0.0;
        f.quoted = 0;
        int used = 0;
        while (k < n && text[k] == ' ')
            ++k;
        // A quoted field ends at the next quote of either kind, so its text may hold commas and
        // blanks, and an empty quoted text still makes a field. Text too long for the field
        // rejects the command.
        if (k < n && (text[k] == '\'' || text[k] == '"')) {
            f.quoted = 1;
            ++k;
            while (k < n && text[k] != '\'' && text[k] != '"') {
                if (used == VDM_ANSFILIO_FIELD - 1)
                    return -1;
                f.text[used++] = text[k++];
            }
            // What follows the closing quote up to the comma is passed over.
            while (k < n && text[k] != ',')
                ++k;
        } else {
            // Trailing blanks are cut: only blanks may pass the field's room.
            bool full = false;
            while (k < n && text[k] != ',') {
                // Quote marks inside an unquoted field are dropped.
                if (text[k] != '\'' && text[k] != '"') {
                    if (used == VDM_ANSFILIO_FIELD - 1)
                        full = true;
                    if (full && text[k] != ' ')
                        return -1;
                    if (!full)
                        f.text[used++] = text[k];
                }
                ++k;
            }
            while (used > 0 && f.text[used - 1] == ' ')
                --used;
        }
        f.text[used] = '\0';
        const bool comma = k < n && text[k] == ',';
        // A last field that is empty adds nothing.
        if (!comma && used == 0 && !f.quoted)
            break;
        Classify(f);
        ++r->numfields;
        if (!comma)
            break;
        ++k;
    }
    return 1;
}

// Free-format records from the pending commands and the following lines.
int ReadFree(vdm_ANSFilio* r)
{
    // Empty commands, blank lines and C*** lines are passed over here, so a return is a record, a
    // rejection or the end of the file.
    while (true) {
        if (r->nextcommand >= r->numcommands) {
            if (!ReadLine(r))
                return VDM_ANSFILIO_EOF;
            SplitLine(r);
        }
        const int c = r->nextcommand++;
        const int got = ParseCommand(r, r->commandstarts[c], r->commandends[c]);
        if (got < 0)
            return VDM_ANSFILIO_REJECTED;
        if (got > 0)
            return VDM_ANSFILIO_RECORD;
    }
}

// The pending command, or the next line, as the text of a fixed or format record: false at
// the end of the file.
bool TakeLine(vdm_ANSFilio* r, int* start, int* end)
{
    // A command left pending from a '$'-split line is used first; a line read here is taken whole,
    // so a '$' in fixed data or in a format line stays as text.
    if (r->nextcommand >= r->numcommands) {
        if (!ReadLine(r))
            return false;
        WholeLine(r);
    }
    const int c = r->nextcommand++;
    *start = r->commandstarts[c];
    *end = r->commandends[c];
    std::memcpy(r->card, r->line + *start, static_cast<std::size_t>(*end - *start));
    r->card[*end - *start] = '\0';
    return true;
}

// Worked: "(3I8,2E16.9)" gives five entries, three INT of width 8 and two REAL of width 16, the
// ".9" after the width digits being ignored. An item without a known letter takes the kind of the
// one before, an empty item as in "(3I8,)" is skipped, and reading stops at ')' or the end of the
// command. Only a line not starting with '(' sets notformat.
int ReadFormat(vdm_ANSFilio* r)
{
    int start = 0, end = 0;
    if (!TakeLine(r, &start, &end))
        return VDM_ANSFILIO_EOF;
    int k = start;
    while (k < end && Blank(r->line[k]))
        ++k;
    if (k == end || r->line[k] != '(') {
        r->notformat = 1;
        return VDM_ANSFILIO_REJECTED;
    }
    ++k;
    std::int64_t count = 0;
    int previous = VDM_ANSFILIO_EMPTY;
    bool closed = false;
    while (!closed && k < end) {
        char item[VDM_ANSFILIO_FIELD];
        int used = 0;
        while (k < end && r->line[k] != ',' && r->line[k] != ')') {
            if (!Blank(r->line[k])) {
                if (used == VDM_ANSFILIO_FIELD - 1)
                    return VDM_ANSFILIO_REJECTED;
                item[used++] = r->line[k];
            }
            ++k;
        }
        item[used] = '\0';
        closed = k >= end || r->line[k] == ')';
        ++k;
        if (used == 0)
            continue;
        int p = 0;
        std::int64_t repeat = 0;
        while (item[p] >= '0' && item[p] <= '9') {
            repeat = repeat * 10 + (item[p++] - '0');
            // The repeat count is checked after each digit, so a long digit run cannot overflow.
            if (repeat > VDM_ANSFILIO_MAXFORMAT)
                return VDM_ANSFILIO_REJECTED;
        }
        if (p == 0)
            repeat = 1;
        int kind = previous;
        if (item[p] != '\0') {
            const char letter = Upper(item[p++]);
            if (letter == 'I')
                kind = VDM_ANSFILIO_INT;
            else if (letter == 'F' || letter == 'E' || letter == 'D' || letter == 'G')
                kind = VDM_ANSFILIO_REAL;
        }
        int width = 0;
        while (item[p] >= '0' && item[p] <= '9') {
            width = width * 10 + (item[p++] - '0');
            if (width > VDM_ANSFILIO_MAXWIDTH)
                return VDM_ANSFILIO_REJECTED;
        }
        previous = kind;
        if (count + repeat > VDM_ANSFILIO_MAXFORMAT)
            return VDM_ANSFILIO_REJECTED;
        for (std::int64_t m = 0; m < repeat; ++m, ++count) {
            r->formatkinds[count] = kind;
            r->formatwidths[count] = width;
        }
    }
    // Every format line introduces fixed data: one that reading cannot hold is refused here.
    if (count > VDM_ANSFILIO_MAXFIXED)
        return VDM_ANSFILIO_REJECTED;
    // The layout goes to formatkinds and formatwidths for vdm_ANSFilioGetFormat; fixed reads use
    // only what vdm_ANSFilioSetFormat installs.
    r->numformat = static_cast<int>(count);
    return VDM_ANSFILIO_FORMATLINE;
}

// "%d": blanks, a sign, digits up to any other character; false without a digit or beyond
// the int range.
bool ConvertInt(const char* text, int* value)
{
    // Worked: "  -12x" gives -12, and "+" alone gives false. The bound INT_MAX + 1 lets the
    // magnitude of INT_MIN through before the sign is applied.
    int k = 0;
    while (text[k] == ' ' || text[k] == '\t')
        ++k;
    bool negative = false;
    if (text[k] == '+' || text[k] == '-')
        negative = text[k++] == '-';
    if (text[k] < '0' || text[k] > '9')
        return false;
    long long v = 0;
    while (text[k] >= '0' && text[k] <= '9') {
        v = v * 10 + (text[k++] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// "%le": blanks, then the longest real; a Fortran exponent letter D reads as E.
bool ConvertReal(char* text, double* value)
{
    // Worked: "1.5D+03" reads as 1500. A leading '+' is stepped over because std::from_chars does
    // not accept one, and the D-to-E change is made in the caller's buffer.
    int k = 0;
    while (text[k] == ' ' || text[k] == '\t')
        ++k;
    if (text[k] == '+')
        ++k;
    for (char* c = text + k; *c; ++c)
        if (*c == 'D' || *c == 'd')
            *c = 'E';
    const char* first = text + k;
    const char* last = first + std::strlen(first);
    double v = 0.0;
    const std::from_chars_result got = std::from_chars(first, last, v);
    if (got.ptr == first)
        return false;
    if (got.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: as the C library gives it.
        v = 0.0;
    }
    *value = v;
    return true;
}

// Each of the numfixed fields takes the next width columns of the command and the kind set by
// vdm_ANSFilioSetFormat. Fields starting past the line's end and all-blank fields keep their kind
// with zero values, and numfields is numfixed in every case.
int ReadFixed(vdm_ANSFilio* r)
{
    int start = 0, end = 0;
    if (!TakeLine(r, &start, &end))
        return VDM_ANSFILIO_EOF;
    int length = end - start;
    while (length > 0 && (r->line[start + length - 1] == '\n' || r->line[start + length - 1] == '\r'))
        --length;
    const char* line = r->line + start;
    ClearFields(r);
    int column = 0;
    for (int k = 0; k < r->numfixed; ++k) {
        vdm_ANSFilioField& f = r->fields[k];
        const int width = r->fixedwidths[k];
        f.kind = r->fixedkinds[k];
        f.ivalue = 0;
        f.rvalue = 0.0;
        f.quoted = 0;
        f.text[0] = '\0';
        if (column < length) {
            char text[VDM_ANSFILIO_MAXWIDTH + 1];
            bool blank = true;
            for (int c = 0; c < width; ++c) {
                text[c] = column + c < length ? line[column + c] : '0';
                blank = blank && Blank(text[c]);
            }
            text[width] = '\0';
            vsy_StringCopyStrip(text, f.text, width);
            if (!blank) {
                bool converted = true;
                if (f.kind == VDM_ANSFILIO_INT) {
                    converted = ConvertInt(text, &f.ivalue);
                    f.rvalue = f.ivalue;
                } else if (f.kind == VDM_ANSFILIO_REAL) {
                    converted = ConvertReal(text, &f.rvalue);
                }
                if (!converted) {
                    // Not data: the line is read again as a command.
                    SplitLine(r);
                    const int got = ReadFree(r);
                    return got == VDM_ANSFILIO_EOF ? VDM_ANSFILIO_EOF : got;
                }
            }
        }
        column += width;
    }
    r->numfields = r->numfixed;
    return VDM_ANSFILIO_DATA;
}

const vdm_ANSFilioField* FieldAt(vdm_ANSFilio* r, int i)
{
    return i >= 0 && i < r->numfields ? &r->fields[i] : nullptr;
}

// Only a non-empty text field is looked up, upper-cased, in the dictionary given to
// vdm_ANSFilioSetParams; null without a dictionary or without a match.
const vdm_ANSFilParam* Param(vdm_ANSFilio* r, const vdm_ANSFilioField* f)
{
    if (!r->params || f->kind != VDM_ANSFILIO_TEXT || f->text[0] == '\0')
        return nullptr;
    char name[VDM_ANSFILIO_FIELD];
    vsy_StringCopyN(f->text, name, VDM_ANSFILIO_FIELD);
    for (char* c = name; *c; ++c)
        *c = Upper(*c);
    void* value = nullptr;
    vsy_DictionaryLookup(r->params, name, &value);
    return static_cast<const vdm_ANSFilParam*>(value);
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2; a value outside the int range, or NaN, which
// fails both comparisons, gives 0.
int Truncate(double v)
{
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return 0;
    return static_cast<int>(v);
}

} // namespace

vdm_ANSFilio* vdm_ANSFilioBegin()
{
    // The struct is zeroed before the two allocations, so on failure vdm_ANSFilioEnd finds no open
    // file to close.
    auto* r = static_cast<vdm_ANSFilio*>(vsy_Malloc(sizeof(vdm_ANSFilio)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    r->buffer = static_cast<unsigned char*>(vsy_Malloc(VDM_ANSFILIO_BUFFER));
    r->fields = static_cast<vdm_ANSFilioField*>(vsy_MallocArray(VDM_ANSFILIO_MAXFIELDS, sizeof(vdm_ANSFilioField)));
    if (!r->buffer || !r->fields) {
        vdm_ANSFilioEnd(r);
        return nullptr;
    }
    r->mode = VDM_ANSFILIO_FREE;
    ClearFields(r);
    return r;
}

void vdm_ANSFilioEnd(vdm_ANSFilio* r)
{
    if (!r)
        return;
    vdm_ANSFilioClose(r);
    vsy_Free(r->buffer);
    vsy_Free(r->fields);
    vsy_Free(r);
}

void vdm_ANSFilioOpen(vdm_ANSFilio* r, const char* filename, int* status)
{
    // Any file already open is closed first. A file that vdm_FileCheckText refuses is closed again
    // and its code returned in status, and VDM_ANSFILIO_NOFILE is returned when the file cannot be
    // opened.
    vdm_ANSFilioClose(r);
    std::FILE* file = vsy_FileOpen(filename, "rb");
    if (!file) {
        *status = VDM_ANSFILIO_NOFILE;
        return;
    }
    int code = 0;
    vdm_FileCheckText(file, 83, &code);
    if (code != 0) {
        std::fclose(file);
        *status = code;
        return;
    }
    r->file = file;
    vsy_StringCopyN(filename, r->filename, VDM_ANSFILIO_PATH);
    vdm_ANSFilioRewind(r);
    *status = 0;
}

void vdm_ANSFilioClose(vdm_ANSFilio* r)
{
    if (r->file)
        std::fclose(r->file);
    r->file = nullptr;
}

void vdm_ANSFilioRewind(vdm_ANSFilio* r)
{
    vdm_ANSFilioSeek(r, 0);
    r->linecount = 0;
}

// Discards the buffer and any pending commands. A missing file, a negative position or a failed
// seek leaves atend set, so reads meet the end of the file, and returns 0. linecount is left as it
// is; vdm_ANSFilioRewind and vdm_ANSFilioSetLine set it.
int vdm_ANSFilioSeek(vdm_ANSFilio* r, std::int64_t position)
{
    r->numcommands = r->nextcommand = 0;
    r->length = r->position = 0;
    r->atend = 0;
    if (!r->file || position < 0 || !qplatform::streamSeek(r->file, position, SEEK_SET)) {
        r->bufferstart = 0;
        r->atend = 1;
        return 0;
    }
    r->bufferstart = position;
    return 1;
}

// The offset counts only bytes taken from the buffer, so commands still pending from the current
// line lie before it.
void vdm_ANSFilioTell(vdm_ANSFilio* r, std::int64_t* position)
{
    *position = r->bufferstart + r->position;
}

void vdm_ANSFilioSetLine(vdm_ANSFilio* r, int n)
{
    r->linecount = n;
}

// Only which 1 is answered; any other value leaves n as it was.
void vdm_ANSFilioGetLine(vdm_ANSFilio* r, int which, int* n)
{
    if (which == 1)
        *n = r->linecount;
}

void vdm_ANSFilioSetMode(vdm_ANSFilio* r, int mode)
{
    r->mode = mode;
}

void vdm_ANSFilioSetParams(vdm_ANSFilio* r, vsy_Dictionary* params)
{
    r->params = params;
}

int vdm_ANSFilioNotFormat(vdm_ANSFilio* r)
{
    return r->notformat;
}

// Fields and notformat are reset first so nothing stays from the previous record; with no open
// file every read is rejected.
void vdm_ANSFilioRead(vdm_ANSFilio* r, int* status)
{
    ClearFields(r);
    r->notformat = 0;
    if (!r->file) {
        *status = VDM_ANSFILIO_REJECTED;
        return;
    }
    switch (r->mode) {
    case VDM_ANSFILIO_FIXED: *status = ReadFixed(r); break;
    case VDM_ANSFILIO_FORMAT: *status = ReadFormat(r); break;
    default: *status = ReadFree(r); break;
    }
    if (*status == VDM_ANSFILIO_REJECTED || *status == VDM_ANSFILIO_EOF)
        ClearFields(r);
}

// kinds and widths need room for numformat entries, at most VDM_ANSFILIO_MAXFIXED, since
// ReadFormat stores a count only for a line it accepted.
void vdm_ANSFilioGetFormat(vdm_ANSFilio* r, int* n, int* kinds, int* widths)
{
    *n = r->numformat;
    std::memcpy(kinds, r->formatkinds, sizeof(int) * static_cast<std::size_t>(r->numformat));
    std::memcpy(widths, r->formatwidths, sizeof(int) * static_cast<std::size_t>(r->numformat));
}

// Returns 0 and keeps the previous layout when n or any width is out of range; a width must fit
// the VDM_ANSFILIO_MAXWIDTH buffer ReadFixed converts in.
int vdm_ANSFilioSetFormat(vdm_ANSFilio* r, int n, const int* kinds, const int* widths)
{
    if (n < 0 || n > VDM_ANSFILIO_MAXFIXED)
        return 0;
    for (int k = 0; k < n; ++k)
        if (widths[k] < 0 || widths[k] > VDM_ANSFILIO_MAXWIDTH)
            return 0;
    r->numfixed = n;
    std::memcpy(r->fixedkinds, kinds, sizeof(int) * static_cast<std::size_t>(n));
    std::memcpy(r->fixedwidths, widths, sizeof(int) * static_cast<std::size_t>(n));
    return 1;
}

void vdm_ANSFilioNumFields(vdm_ANSFilio* r, int* n)
{
    *n = r->numfields;
}

void vdm_ANSFilioFieldType(vdm_ANSFilio* r, int i, int* kind)
{
    const vdm_ANSFilioField* f = FieldAt(r, i);
    *kind = f ? f->kind : VDM_ANSFILIO_EMPTY;
}

// Numbers come back reformatted, so "+5" and "5" read alike and 1.5 becomes
// "1.50000000000000e+00"; every result is upper-cased, and an index past the fields gives an empty
// string.
void vdm_ANSFilioFieldText(vdm_ANSFilio* r, int i, char* text)
{
    const vdm_ANSFilioField* f = FieldAt(r, i);
    if (!f) {
        text[0] = '\0';
        return;
    }
    if (f->kind == VDM_ANSFILIO_INT)
        vsy_StringFormat(text, VDM_ANSFILIO_FIELD, "%d", f->ivalue);
    else if (f->kind == VDM_ANSFILIO_REAL)
        vsy_StringFormat(text, VDM_ANSFILIO_FIELD, "%21.14e", f->rvalue);
    else
        vsy_StringCopyN(f->text, text, VDM_ANSFILIO_FIELD);
    for (char* c = text; *c; ++c)
        *c = Upper(*c);
}

// The text as parsed, case kept, or empty for an index past the fields.
void vdm_ANSFilioFieldRaw(vdm_ANSFilio* r, int i, char* text)
{
    const vdm_ANSFilioField* f = FieldAt(r, i);
    vsy_StringCopyN(f ? f->text : "", text, VDM_ANSFILIO_FIELD);
}

// A real is cut toward zero by Truncate; a text field gives the value of the parameter it names,
// and anything else leaves 0.
void vdm_ANSFilioFieldInt(vdm_ANSFilio* r, int i, int* value)
{
    *value = 0;
    const vdm_ANSFilioField* f = FieldAt(r, i);
    if (!f)
        return;
    if (f->kind == VDM_ANSFILIO_INT) {
        *value = f->ivalue;
    } else if (f->kind == VDM_ANSFILIO_REAL) {
        *value = Truncate(f->rvalue);
    } else if (const vdm_ANSFilParam* p = Param(r, f)) {
        if (p->valuekind == VDM_ANSFILIO_INT)
            *value = p->ivalue;
        else if (p->valuekind == VDM_ANSFILIO_REAL)
            *value = Truncate(p->rvalue);
    }
}

// Same order as vdm_ANSFilioFieldInt without any cutting; an integer field gives its rvalue.
void vdm_ANSFilioFieldDouble(vdm_ANSFilio* r, int i, double* value)
{
    *value = 0.0;
    const vdm_ANSFilioField* f = FieldAt(r, i);
    if (!f)
        return;
    if (f->kind == VDM_ANSFILIO_INT || f->kind == VDM_ANSFILIO_REAL) {
        *value = f->rvalue;
    } else if (const vdm_ANSFilParam* p = Param(r, f)) {
        if (p->valuekind == VDM_ANSFILIO_INT)
            *value = p->ivalue;
        else if (p->valuekind == VDM_ANSFILIO_REAL)
            *value = p->rvalue;
    }
}

// Reads fields i, i + 1 and i + 2; each missing one gives 0.
void vdm_ANSFilioFieldVector(vdm_ANSFilio* r, int i, double* xyz)
{
    for (int k = 0; k < 3; ++k)
        vdm_ANSFilioFieldDouble(r, i + k, &xyz[k]);
}

// Worked: "%T1%" gives the name "T1" and isTable 1; text after the second '%' is ignored, and a
// field without both signs is no table. name needs room for VDM_ANSFILIO_FIELD bytes.
void vdm_ANSFilioFieldTable(vdm_ANSFilio* r, int i, int* isTable, char* name)
{
    *isTable = 0;
    name[0] = '\0';
    const vdm_ANSFilioField* f = FieldAt(r, i);
    if (!f || f->kind != VDM_ANSFILIO_TEXT || f->text[0] != '%')
        return;
    const char* close = std::strchr(f->text + 1, '%');
    if (!close)
        return;
    const int n = static_cast<int>(close - f->text) - 1;
    for (int k = 0; k < n; ++k)
        name[k] = Upper(f->text[1 + k]);
    name[n] = '\0';
    *isTable = 1;
}

// Copies the whole card buffer, so text must be at least as large as r->card.
void vdm_ANSFilioCardImage(vdm_ANSFilio* r, char* text)
{
    std::memcpy(text, r->card, sizeof r->card);
}

void vdm_ANSFilioFileName(vdm_ANSFilio* r, char* text)
{
    std::memcpy(text, r->filename, sizeof r->filename);
}
