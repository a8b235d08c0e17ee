/*
 * Reads Fluent files through a vsy_ZFile handle, either as text tokens or as raw binary values,
 * while counting open parentheses in `level`. Bytes go from vsy_ZFileRead into the read-ahead
 * buffer (Fill, Take), then into the growable line buffer (ReadPiece, ReadLine), and GetToken
 * splits lines into numbers, strings and parentheses. Modes 1 and 2 are text, with mode 2 reading
 * integers as hexadecimal; higher modes are binary, with mode 3 reading four-byte reals and the
 * others eight-byte reals. Open, Rewind, SetPos and Close all empty both buffers and reset the
 * level, and positions handed out are file offsets minus the read-ahead bytes not yet used.
 * vdm_FLUENTLibPos separately keeps up to six recorded positions with a count, kind and number.
 */
#include "kit/formats/fluent/vdm_FLUENTLibio.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/system/vsy_ZFile.h"

namespace {

// Requests of the tokenizer.
enum { kInt = 1, kReal = 2, kString = 3, kEnter = 5, kSkip = 6 };

// Modes above 2 read binary values instead of tokens.
bool IsText(const vdm_FLUENTLibio* io)
{
    return io->mode <= 2;
}

void EmptyLine(vdm_FLUENTLibio* io)
{
    io->length = 0;
    io->cursor = 0;
    io->more = 0;
    io->newline = 0;
    io->line[0] = '\0';
}

// Unread read-ahead bytes are dropped, so any caller must also seek or rewind the file to keep the
// position consistent.
void EmptyAhead(vdm_FLUENTLibio* io)
{
    io->holds = 0;
    io->consumed = 0;
    io->index = 0;
}

// Refills the read-ahead once it is used up; false at the end of the data.
bool Fill(vdm_FLUENTLibio* io)
{
    if (io->consumed < io->holds)
        return true;
    // A short or failed read leaves holds at 0, which signals the end of the data.
    io->consumed = 0;
    io->holds = 0;
    if (!io->file)
        return false;
    const std::int64_t n = vsy_ZFileRead(io->file, VDM_FLUENTLIBIO_AHEAD, io->ahead);
    io->holds = n > 0 ? static_cast<int>(n) : 0;
    return io->holds > 0;
}

// n bytes of the data; false when the data end first.
bool Take(vdm_FLUENTLibio* io, std::int64_t n, void* out)
{
    unsigned char* to = static_cast<unsigned char*>(out);
    while (n > 0) {
        if (!Fill(io))
            return false;
        // Copies the smaller of what is still wanted and what is buffered. A false return leaves
        // `out` partly filled and those bytes consumed.
        const std::int64_t part = n < io->holds - io->consumed ? n : io->holds - io->consumed;
        std::memcpy(to, io->ahead + io->consumed, static_cast<std::size_t>(part));
        io->consumed += static_cast<int>(part);
        to += part;
        n -= part;
    }
    return true;
}

// Grows the line buffer to twice its capacity, up to the largest; false when it cannot.
bool GrowLine(vdm_FLUENTLibio* io)
{
    if (io->capacity >= VDM_FLUENTLIBIO_MAXLINE)
        return false;
    // Doubling is capped at VDM_FLUENTLIBIO_MAXLINE, so the last step may grow by less than
    // double.
    const int capacity = io->capacity * 2 < VDM_FLUENTLIBIO_MAXLINE ? io->capacity * 2 : VDM_FLUENTLIBIO_MAXLINE;
    char* grown = static_cast<char*>(vsy_Realloc(io->line, static_cast<std::size_t>(capacity)));
    if (!grown)
        return false;
    io->line = grown;
    io->capacity = capacity;
    return true;
}

// Reads the next piece of text into the line buffer: up to and with a line feed, up to the
// end of the data, or as much as the buffer holds once it cannot grow (the line then goes
// on: more). Returns the bytes read, 0 at the end of the data.
int ReadPiece(vdm_FLUENTLibio* io)
{
    // A piece that follows one cut off with `more` continues the same line, so linestart is 0 for
    // it.
    io->linestart = io->more ? 0 : 1;
    io->more = 0;
    io->newline = 0;
    int n = 0;
    while (Fill(io)) {
        const unsigned char* from = io->ahead + io->consumed;
        const int avail = io->holds - io->consumed;
        const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(avail));
        int take = lf ? static_cast<int>(static_cast<const unsigned char*>(lf) - from) + 1 : avail;
        // One byte is always kept for the terminating NUL, hence capacity - 1. Growth repeats
        // until the piece fits or can grow no further.
        while (n + take > io->capacity - 1 && GrowLine(io)) {
        }
        bool full = false;
        // Once growth fails, the piece is cut at the buffer end, and `more` tells the next read to
        // continue the same line.
        if (n + take > io->capacity - 1) {
            take = io->capacity - 1 - n;
            full = true;
        }
        std::memcpy(io->line + n, from, static_cast<std::size_t>(take));
        io->consumed += take;
        n += take;
        if (full) {
            io->more = 1;
            break;
        }
        if (lf)
            break;
    }
    io->line[n] = '\0';
    return n;
}

// The next line (the Part's line reader): status 1, or 2 at the end of the data. A piece
// that continues a long line is handed out as it is, even when empty.
int ReadLine(vdm_FLUENTLibio* io)
{
    bool discard = false; // the rest of a line that is passed over
    for (;;) {
        io->length = 0;
        io->cursor = 0;
        const int raw = ReadPiece(io);
        if (raw == 0) {
            io->line[0] = '\0';
            return VDM_FLUENTLIBIO_EOF;
        }
        int n = raw;
        // The line feed is removed from the returned text and recorded in `newline` instead.
        if (io->line[n - 1] == '\n') {
            --n;
            io->newline = 1;
        }
        // While discarding, pieces of a long passed-over line are dropped until a piece arrives
        // without `more`.
        if (discard) {
            discard = io->more != 0;
            continue;
        }
        // Trailing carriage returns and spaces are stripped only in text mode, and only from a
        // piece that ends its line.
        if (IsText(io) && !io->more)
            while (n > 0 && (io->line[n - 1] == '\r' || io->line[n - 1] == ' '))
                --n;
        io->line[n] = '\0';
        // At a line start, empty lines are skipped, and text lines starting with ";;;" are
        // dropped. If such a line is too long for the buffer, its remaining pieces are discarded
        // too.
        if (io->linestart) {
            if (n == 0 && !io->more)
                continue;
            if (IsText(io) && n >= 3 && std::strncmp(io->line, ";;;", 3) == 0) {
                discard = io->more != 0;
                continue;
            }
        }
        io->length = n;
        return VDM_FLUENTLIBIO_OK;
    }
}

// Conversions in the C locale, as "%d", "%x" and "%le" read a token: leading white space
// passed over, an optional sign, then the longest number; nothing but white space gives
// status 1 with the value left at 0, no number status 3.
bool Space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int Digit(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits accumulate in 64 bits and saturate. Decimal results are clamped to the int range:
// "3000000000" gives 2147483647 and "-3000000000" gives -2147483648. A "0x" prefix is skipped only
// when a hex digit follows, so "0x" alone reads as 0 and stops at the x.
int ScanInt(const char* s, bool hex, int* value)
{
    while (Space(*s))
        ++s;
    if (*s == '\0')
        return VDM_FLUENTLIBIO_OK;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (hex && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && Digit(s[2], true) >= 0)
        s += 2;
    if (Digit(*s, hex) < 0)
        return VDM_FLUENTLIBIO_NONUMBER;
    std::uint64_t v = 0;
    for (int d; (d = Digit(*s, hex)) >= 0; ++s)
        v = v > (UINT64_MAX >> 4) ? UINT64_MAX : v * (hex ? 16 : 10) + static_cast<unsigned>(d);
    if (hex) {
        // "%x" stores the unsigned value into the int's bits.
        std::uint32_t bits = static_cast<std::uint32_t>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v);
        // The negation wraps in 32 bits: "-1" gives bits 0xFFFFFFFF, which is the int -1.
        if (negative)
            bits = 0u - bits;
        std::int32_t out;
        std::memcpy(&out, &bits, sizeof out);
        *value = out;
    } else {
        // The negative limit is one larger, so -2147483648 stays reachable.
        const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
        const std::int64_t m = v > static_cast<std::uint64_t>(limit) ? limit : static_cast<std::int64_t>(v);
        *value = static_cast<int>(negative ? -m : m);
    }
    return VDM_FLUENTLIBIO_OK;
}

int ScanReal(const char* s, double* value)
{
    while (Space(*s))
        ++s;
    if (*s == '\0')
        return VDM_FLUENTLIBIO_OK;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    double v = 0;
    // The sign is taken off above because from_chars rejects a leading plus. The minus is
    // reapplied at the end.
    const std::from_chars_result r = std::from_chars(s, s + std::strlen(s), v);
    if (r.ec == std::errc::invalid_argument || r.ptr == s)
        return VDM_FLUENTLIBIO_NONUMBER;
    if (r.ec == std::errc::result_out_of_range) {
        // As strtod: a huge magnitude gives infinity, a tiny one zero.
        const char* e = s;
        while (*e && *e != 'e' && *e != 'E')
            ++e;
        // Only the exponent's sign is used here: "1e-400" gives 0, and "1e400" gives infinity.
        v = *e && e[1] == '-' ? 0.0 : HUGE_VAL;
    }
    *value = negative ? -v : v;
    return VDM_FLUENTLIBIO_OK;
}

// Characters past the buffer set `cut` instead of being stored, so there is always room for the
// NUL.
struct Token
{
    char text[VDM_FLUENTLIBIO_TOKEN];
    int n = 0;
    bool cut = false; // characters beyond the 255 kept
    void add(char c)
    {
        if (n < VDM_FLUENTLIBIO_TOKEN - 1)
            text[n++] = c;
        else
            cut = true;
    }
};

// A cut token gives CUT for number requests. Strings are copied as far as they were kept, so
// svalue must hold VDM_FLUENTLIBIO_TOKEN bytes, and CUT is returned once the buffer was filled.
int Convert(vdm_FLUENTLibio* io, int request, Token& token, int* ivalue, double* dvalue, char* svalue)
{
    token.text[token.n] = '\0';
    switch (request) {
    case kInt:
        *ivalue = 0;
        return token.cut ? VDM_FLUENTLIBIO_CUT : ScanInt(token.text, io->mode == 2, ivalue);
    case kReal:
        *dvalue = 0;
        return token.cut ? VDM_FLUENTLIBIO_CUT : ScanReal(token.text, dvalue);
    case kString:
        std::memcpy(svalue, token.text, static_cast<std::size_t>(token.n) + 1);
        return token.n > VDM_FLUENTLIBIO_TOKEN - 2 ? VDM_FLUENTLIBIO_CUT : VDM_FLUENTLIBIO_OK;
    // kEnter or kSkip that meets a token instead of a parenthesis passes over that token and
    // returns OK.
    default:
        return VDM_FLUENTLIBIO_OK;
    }
}

// The tokenizer: one token of the request, or the parenthesis met instead.
int GetToken(vdm_FLUENTLibio* io, int request, int* ivalue, double* dvalue, char* svalue)
{
    if (!io->file)
        return VDM_FLUENTLIBIO_EOF;
    for (;;) {
        // Leading blanks and line ends are skipped. Running out of lines returns EOF before any
        // token is started.
        if (io->cursor >= io->length) {
            if (ReadLine(io) != VDM_FLUENTLIBIO_OK)
                return VDM_FLUENTLIBIO_EOF;
            continue;
        }
        if (io->line[io->cursor] != ' ')
            break;
        ++io->cursor;
    }
    // kEnter and kSkip pass over token text without storing it.
    const bool collect = request == kInt || request == kReal || request == kString;
    Token token;
    bool quoted = false;
    for (;;) {
        if (io->cursor >= io->length) {
            // A long line goes on in the next piece; any other line end ends the token.
            if (!io->more || ReadLine(io) != VDM_FLUENTLIBIO_OK)
                break;
            continue;
        }
        const char c = io->line[io->cursor];
        if (c == '"') {
            // A quote followed by "| " is kept as an ordinary character; it neither opens nor
            // closes a quoted text.
            const bool bar = io->cursor + 2 < io->length && io->line[io->cursor + 1] == '|' &&
                             io->line[io->cursor + 2] == ' ';
            if (!bar) {
                ++io->cursor;
                if (!quoted) {
                    quoted = true;
                    continue;
                }
                quoted = false;
                // For a string request, the closing quote ends the token at once, so a quoted "a
                // b" yields a b with its space.
                if (request == kString)
                    return Convert(io, request, token, ivalue, dvalue, svalue);
                // A quoted text where a number was asked for: the conversion decides.
                continue;
            }
        } else if (!quoted && c == '(') {
            // A parenthesis right after token text ends that token and is left unread, to be
            // returned by the next call.
            if (token.n > 0 || token.cut)
                break;
            ++io->cursor;
            // The level persists across calls; Skip uses it to know when its section has closed.
            ++io->level;
            return request == kEnter ? VDM_FLUENTLIBIO_OK : VDM_FLUENTLIBIO_OPEN;
        } else if (!quoted && c == ')') {
            if (token.n > 0 || token.cut)
                break;
            ++io->cursor;
            --io->level;
            return request == kSkip ? VDM_FLUENTLIBIO_OK : VDM_FLUENTLIBIO_CLOSE;
        } else if (!quoted && c == ' ') {
            ++io->cursor;
            break;
        }
        if (collect)
            token.add(c);
        ++io->cursor;
    }
    // Reached at a space, at a line end without `more`, at a parenthesis after text, or at the end
    // of the data. An empty numeric token converts to OK with value 0.
    return Convert(io, request, token, ivalue, dvalue, svalue);
}

// The byte-order step on one value of `width` bytes: swapped in state 1; in state -1 the
// guess for the value decides (and is kept once it is 0 or 1).
void Order(vdm_FLUENTLibio* io, void* value, int width, int kind)
{
    // When the byte order is undecided (-1), the value just read decides it through the
    // vsy_*NeedSwap test, and that result replaces -1 for later values.
    if (io->swap == -1) {
        if (kind == kInt) {
            std::int32_t v;
            std::memcpy(&v, value, 4);
            io->swap = vsy_IntNeedSwap(v);
        } else if (width == 4) {
            float v;
            std::memcpy(&v, value, 4);
            io->swap = vsy_FloatNeedSwap(v);
        } else {
            double v;
            std::memcpy(&v, value, 8);
            io->swap = vsy_DoubleNeedSwap(v);
        }
    }
    if (io->swap == 1) {
        if (width == 4)
            vsy_Swap4(value, 4);
        else
            vsy_Swap8(value, 8);
    }
}

} // namespace

// A failure at any allocation frees what was already made and returns null. A new reader starts in
// text mode 1 with the byte order undecided.
vdm_FLUENTLibio* vdm_FLUENTLibioBegin()
{
    vdm_FLUENTLibio* io = static_cast<vdm_FLUENTLibio*>(vsy_Malloc(sizeof(vdm_FLUENTLibio)));
    if (!io) {
        vsy_ErrorReport("FLUENTLibio", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(io, 0, sizeof *io);
    io->line = static_cast<char*>(vsy_Malloc(VDM_FLUENTLIBIO_LINE));
    io->ahead = static_cast<unsigned char*>(vsy_Malloc(VDM_FLUENTLIBIO_AHEAD));
    if (!io->line || !io->ahead) {
        vsy_Free(io->line);
        vsy_Free(io->ahead);
        vsy_Free(io);
        vsy_ErrorReport("FLUENTLibio", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    io->capacity = VDM_FLUENTLIBIO_LINE;
    io->mode = 1;
    io->swap = -1;
    io->linestart = 1;
    EmptyLine(io);
    EmptyAhead(io);
    return io;
}

void vdm_FLUENTLibioEnd(vdm_FLUENTLibio* io)
{
    if (!io)
        return;
    vdm_FLUENTLibioClose(io);
    vsy_Free(io->line);
    vsy_Free(io->ahead);
    vsy_Free(io);
}

// Any file already open is closed first. A failed open leaves the reader closed with OPENFAILED. A
// file failing the text check stays open without a rewind and returns NOTTEXT.
void vdm_FLUENTLibioOpen(vdm_FLUENTLibio* io, const char* fileName, int* status)
{
    vdm_FLUENTLibioClose(io);
    io->file = vsy_ZFileBegin();
    int st = 1;
    if (io->file)
        vsy_ZFileOpen(io->file, fileName ? fileName : "", 1, &st);
    if (st != 0) {
        vdm_FLUENTLibioClose(io);
        *status = VDM_FLUENTLIBIO_OPENFAILED;
        return;
    }
    // The name is kept for Reopen.
    vsy_StringCopyN(fileName, io->filename, VDM_FLUENTLIBIO_NAME);
    int code = 0;
    vsy_ZFileCheckText(io->file, 83, &code);
    if (code != 0) {
        *status = VDM_FLUENTLIBIO_NOTTEXT;
        return;
    }
    vdm_FLUENTLibioRewind(io);
    *status = 0;
}

// Does nothing while a file is open. Otherwise it reopens the saved name from the start, and on
// failure leaves the reader closed without reporting.
void vdm_FLUENTLibioReopen(vdm_FLUENTLibio* io)
{
    if (io->file)
        return;
    io->file = vsy_ZFileBegin();
    int st = 1;
    if (io->file)
        vsy_ZFileOpen(io->file, io->filename, 1, &st);
    if (st != 0) {
        vdm_FLUENTLibioClose(io);
        return;
    }
    vdm_FLUENTLibioRewind(io);
}

void vdm_FLUENTLibioClose(vdm_FLUENTLibio* io)
{
    if (io->file) {
        vsy_ZFileEnd(io->file);
        io->file = nullptr;
    }
    EmptyLine(io);
    EmptyAhead(io);
    io->level = 0;
}

void vdm_FLUENTLibioRewind(vdm_FLUENTLibio* io)
{
    if (io->file)
        vsy_ZFileRewind(io->file);
    EmptyLine(io);
    EmptyAhead(io);
    io->level = 0;
}

void vdm_FLUENTLibioSetMode(vdm_FLUENTLibio* io, int mode)
{
    io->mode = mode;
}

void vdm_FLUENTLibioSetParami(vdm_FLUENTLibio* io, int type, int value)
{
    if (type == 1) {
        io->swap = value;
    } else if (type == 2) {
        io->tiny = value;
    } else {
        io->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_FLUENTLibioSetParami", SYS_ERROR_ENUM, "type= %d", type);
    }
}

// Only allowed outside any section (level 0). The unread read-ahead bytes are subtracted, so the
// result is the offset of the next byte to be handed out.
void vdm_FLUENTLibioGetPos(vdm_FLUENTLibio* io, std::int64_t* position)
{
    if (io->level != 0) {
        io->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_FLUENTLibioGetPos", SYS_ERROR_OPERATION, "Not in level=1");
        return;
    }
    *position = io->file ? vsy_ZFileTell(io->file) - (io->holds - io->consumed) : 0;
}

void vdm_FLUENTLibioSetPos(vdm_FLUENTLibio* io, std::int64_t position)
{
    if (io->file)
        vsy_ZFileSeek(io->file, position, SEEK_SET);
    // After the seek, both buffers and the level are reset so the next read starts exactly at
    // `position`.
    EmptyLine(io);
    EmptyAhead(io);
    io->level = 0;
}

void vdm_FLUENTLibioGetLine(vdm_FLUENTLibio* io, char* text, int size)
{
    vsy_StringCopyN(io->line, text, size);
}

void vdm_FLUENTLibioDatai(vdm_FLUENTLibio* io, int* value, int* status)
{
    if (IsText(io)) {
        *status = GetToken(io, kInt, value, nullptr, nullptr);
        return;
    }
    std::int32_t v;
    if (!Take(io, 4, &v)) {
        *status = io->file ? VDM_FLUENTLIBIO_NONUMBER : VDM_FLUENTLIBIO_EOF;
        return;
    }
    ++io->index;
    Order(io, &v, 4, kInt);
    *value = v;
    *status = VDM_FLUENTLIBIO_OK;
}

void vdm_FLUENTLibioDataiv(vdm_FLUENTLibio* io, int n, int* values, int* status)
{
    *status = VDM_FLUENTLIBIO_OK;
    if (n <= 0)
        return;
    if (IsText(io)) {
        for (int i = 0; i < n && *status == VDM_FLUENTLIBIO_OK; ++i)
            *status = GetToken(io, kInt, values + i, nullptr, nullptr);
        return;
    }
    // The values are read straight into the caller's array.
    if (!Take(io, 4 * static_cast<std::int64_t>(n), values)) {
        *status = io->file ? VDM_FLUENTLIBIO_NONUMBER : VDM_FLUENTLIBIO_EOF;
        return;
    }
    io->index += n;
    // Order handles the first value and may decide the byte order from it. The remaining n - 1
    // values are swapped as one block, and only when the order is swapped.
    Order(io, values, 4, kInt);
    if (io->swap == 1 && n > 1)
        vsy_Swap4(values + 1, 4 * static_cast<std::int64_t>(n - 1));
}

void vdm_FLUENTLibioDatad(vdm_FLUENTLibio* io, double* value, int* status)
{
    if (IsText(io)) {
        *status = GetToken(io, kReal, nullptr, value, nullptr);
        return;
    }
    // Mode 3 widens four-byte floats to double; the other binary modes copy eight-byte doubles.
    const int width = io->mode == 3 ? 4 : 8;
    unsigned char bytes[8];
    if (!Take(io, width, bytes)) {
        *status = io->file ? VDM_FLUENTLIBIO_NONUMBER : VDM_FLUENTLIBIO_EOF;
        return;
    }
    ++io->index;
    Order(io, bytes, width, kReal);
    if (width == 4) {
        float f;
        std::memcpy(&f, bytes, 4);
        *value = f;
    } else {
        std::memcpy(value, bytes, 8);
        // With `tiny` set, doubles within ±1e-37 become 0. The negated test also turns NaN into 0.
        if (io->tiny && !(*value > 1e-37 || *value < -1e-37))
            *value = 0;
    }
    *status = VDM_FLUENTLIBIO_OK;
}

void vdm_FLUENTLibioDatac(vdm_FLUENTLibio* io, char* text, int* status)
{
    text[0] = '\0';
    *status = GetToken(io, kString, nullptr, nullptr, text);
}

void vdm_FLUENTLibioStart(vdm_FLUENTLibio* io, int* status)
{
    if (IsText(io)) {
        *status = GetToken(io, kEnter, nullptr, nullptr, nullptr);
        return;
    }
    // In binary mode a body must begin with "(". Any other byte is consumed and gives CUT, and
    // `index` restarts the count of values in this body.
    unsigned char c = 0;
    if (!Take(io, 1, &c)) {
        *status = VDM_FLUENTLIBIO_EOF;
        return;
    }
    io->index = 0;
    *status = c == '(' ? VDM_FLUENTLIBIO_OK : VDM_FLUENTLIBIO_CUT;
}

void vdm_FLUENTLibioSkip(vdm_FLUENTLibio* io, int* status)
{
    // Reads to the end of the section the reader is in. In text mode, tokens are read until the
    // level falls below its starting value or the data end.
    const int from = io->level;
    if (from <= 0) {
        io->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_FLUENTLibioSkip", SYS_ERROR_OPERATION, "Not inside a section");
        *status = VDM_FLUENTLIBIO_OK;
        return;
    }
    if (IsText(io)) {
        int st = VDM_FLUENTLIBIO_OK;
        while (io->level >= from && st != VDM_FLUENTLIBIO_EOF)
            st = GetToken(io, kSkip, nullptr, nullptr, nullptr);
        *status = st;
        return;
    }
    // Binary: whole lines from where the values ended. A section header line ("(" and
    // digits) right after an end marker counts its parentheses; the end marker closes one
    // level.
    io->index = 0;
    EmptyLine(io);
    // `armed` allows a header line to be counted only at the start, or right after an end marker.
    bool armed = true;
    while (io->level >= from) {
        if (ReadLine(io) != VDM_FLUENTLIBIO_OK) {
            io->level = 0;
            EmptyLine(io);
            *status = VDM_FLUENTLIBIO_EOF;
            return;
        }
        const char* s = io->line;
        // The line must be complete and start with "(" and a digit. Its parentheses are then
        // counted: "(5 (1 2)" adds 2 - 1 = 1.
        if (armed && io->linestart && !io->more && io->newline && s[0] == '(' && s[1] >= '0' && s[1] <= '9') {
            for (int i = 0; i < io->length; ++i)
                io->level += s[i] == '(' ? 1 : s[i] == ')' ? -1 : 0;
            continue;
        }
        armed = false;
        // Each line starting with "End of Binar" closes one level and re-arms the header test. Any
        // other line disarms it.
        if (io->linestart && std::strncmp(s, "End of Binar", 12) == 0) {
            --io->level;
            armed = true;
        }
    }
    EmptyLine(io);
    *status = VDM_FLUENTLIBIO_OK;
}

// Plain files are sized by seeking to the end. Gzip files, or any whose seek fails, are read
// through completely. Either way the reader is rewound afterwards and its place is lost.
void vdm_FLUENTLibioSize(vdm_FLUENTLibio* io, std::int64_t* size)
{
    *size = 0;
    if (!io->file)
        return;
    if (!vsy_ZFileIsGzip(io->file) && vsy_ZFileSeek(io->file, 0, SEEK_END) == 0) {
        *size = vsy_ZFileTell(io->file);
    } else {
        vsy_ZFileRewind(io->file);
        std::int64_t n = 0;
        while ((n = vsy_ZFileRead(io->file, VDM_FLUENTLIBIO_AHEAD, io->ahead)) > 0)
            *size += n;
    }
    vdm_FLUENTLibioRewind(io);
}

void vdm_FLUENTLibioSkipBinary(vdm_FLUENTLibio* io, int fourbyte, std::int64_t n)
{
    if (IsText(io) || n <= 0)
        return;
    // Four bytes per value in mode 3 or with `fourbyte`, else eight. Buffered bytes are used
    // first: 100 four-byte values with 150 bytes buffered seek 400 - 150 = 250 further.
    std::int64_t bytes = n * (io->mode == 3 || fourbyte ? 4 : 8);
    const std::int64_t buffered = io->holds - io->consumed;
    if (bytes <= buffered) {
        io->consumed += static_cast<int>(bytes);
        return;
    }
    bytes -= buffered;
    EmptyAhead(io);
    if (io->file)
        vsy_ZFileSeek(io->file, bytes, SEEK_CUR);
}

int vdm_FLUENTLibioBodyEnds(vdm_FLUENTLibio* io, int fourbyte, std::int64_t n)
{
    // Returns -1 when it cannot look ahead: in text mode, with no file, with a gzip file, or with
    // a negative n.
    if (IsText(io) || !io->file || vsy_ZFileIsGzip(io->file) || n < 0)
        return -1;
    const std::int64_t width = io->mode == 3 || fourbyte ? 4 : 8;
    const std::int64_t raw = vsy_ZFileTell(io->file);
    // The target is the offset of the next unread byte plus n values.
    const std::int64_t target = raw - (io->holds - io->consumed) + n * width;
    // The zeroed buffer keeps one byte spare, so at most 47 bytes are read.
    char buffer[48] = {};
    std::int64_t got = 0;
    if (vsy_ZFileSeek(io->file, target, SEEK_SET) == 0)
        got = vsy_ZFileRead(io->file, sizeof buffer - 1, buffer);
    // The raw position is restored, so the read-ahead stays valid and the peek leaves no trace.
    vsy_ZFileSeek(io->file, raw, SEEK_SET);
    int i = 0;
    // One ")" and any blanks or line ends may come before the marker. The result is 1 when "End of
    // Binar" follows and 0 otherwise.
    if (i < got && buffer[i] == ')')
        ++i;
    while (i < got && (buffer[i] == '\r' || buffer[i] == '\n' || buffer[i] == ' '))
        ++i;
    return got - i >= 12 && std::strncmp(buffer + i, "End of Binar", 12) == 0 ? 1 : 0;
}

void vdm_FLUENTLibioTell(vdm_FLUENTLibio* io, std::int64_t* position)
{
    *position = io->file ? vsy_ZFileTell(io->file) - (io->holds - io->consumed) : 0;
}

// Unlike SetPos, this keeps the level, so a body can be reread within its open section.
void vdm_FLUENTLibioSeekBody(vdm_FLUENTLibio* io, std::int64_t position)
{
    if (io->file)
        vsy_ZFileSeek(io->file, position, SEEK_SET);
    EmptyLine(io);
    EmptyAhead(io);
}

vdm_FLUENTLibPos* vdm_FLUENTLibPosBegin()
{
    vdm_FLUENTLibPos* pos = static_cast<vdm_FLUENTLibPos*>(vsy_Malloc(sizeof(vdm_FLUENTLibPos)));
    if (!pos) {
        vsy_ErrorReport("FLUENTLibPos", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(pos, 0, sizeof *pos);
    return pos;
}

void vdm_FLUENTLibPosEnd(vdm_FLUENTLibPos* pos)
{
    vsy_Free(pos);
}

void vdm_FLUENTLibPosDef(vdm_FLUENTLibPos* pos, int count, int kind, int number)
{
    pos->count = count;
    pos->kind = kind;
    pos->number = number;
}

void vdm_FLUENTLibPosInc(vdm_FLUENTLibPos* pos)
{
    ++pos->number;
}

void vdm_FLUENTLibPosSet(vdm_FLUENTLibPos* pos, std::int64_t position, int slot)
{
    // Only slots 1 to 6 are stored; others are ignored.
    if (slot < 1 || slot > 6)
        return;
    // The first position set fills all six slots, so slots never set read back that position.
    // `highest` records the largest slot set so far.
    if (pos->highest == 0)
        for (std::int64_t& p : pos->position)
            p = position;
    pos->position[slot - 1] = position;
    if (slot > pos->highest)
        pos->highest = slot;
}

void vdm_FLUENTLibPosInq(vdm_FLUENTLibPos* pos, std::int64_t positions[6], int* highest, int* count, int* kind,
                         int* number)
{
    for (int i = 0; i < 6; ++i)
        positions[i] = pos->position[i];
    *highest = pos->highest;
    *count = pos->count;
    *kind = pos->kind;
    *number = pos->number;
}
