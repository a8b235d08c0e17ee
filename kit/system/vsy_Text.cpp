/*
 * Implements the kit's text helpers: in-place edits and trims of terminated texts, conversions
 * between blank-padded fixed-length fields and terminated texts, case-insensitive comparison,
 * digit reading, word abbreviation, a state machine that builds a normalised copy of a number
 * before parsing it, and UTF-8 to 16-bit unit conversion in both directions. The file-local
 * helpers set the shared rules. IsBlank decides what trimming removes, and a tab is kept.
 * FieldLength stops every field read at its first zero byte or at n. ClampLength caps size_t
 * lengths at INT_MAX for the int outputs. Only vsy_StringDup and vsy_StringKeepName allocate,
 * through vsy_Malloc.
 */
#include "kit/system/vsy_Text.h"

#include <charconv>
#include <cstdarg>
#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "platform/os/qpFormat.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lengths reported through int outputs stop at INT_MAX instead of wrapping when a text is longer
// than that.
int ClampLength(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// Length of a field of n characters up to its first zero byte.
int FieldLength(const char* field, int n)
{
    int len = 0;
    while (len < n && field[len] != '\0')
        ++len;
    return len;
}

} // namespace

void vsy_StringUpper(char* text)
{
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

void vsy_StringReplaceChar(char* text, char from, char to)
{
    for (; *text; ++text)
        if (*text == from)
            *text = to;
}

void vsy_StringDToE(char* text)
{
    vsy_StringReplaceChar(text, 'D', 'E');
}

void vsy_StringTrimRight(char* text)
{
    std::size_t n = std::strlen(text);
    // Each trailing blank is overwritten with a terminator, so "AB \r\n" ends as "AB" followed by
    // three zero bytes.
    while (n > 0 && IsBlank(text[n - 1]))
        text[--n] = '\0';
}

void vsy_StringTrimLength(const char* text, int* length)
{
    std::size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    *length = ClampLength(n);
}

void vsy_StringLeadBlank(const char* text, int* count)
{
    std::size_t n = 0;
    // The terminator is not a blank, so the scan stops at the end of an all-blank text and the
    // count is then its whole length.
    while (IsBlank(text[n]))
        ++n;
    *count = ClampLength(n);
}

int vsy_StringBlank(char* buffer, int n)
{
    // A negative count is treated as zero, so the call still writes a lone terminator at
    // buffer[0].
    if (n < 0)
        n = 0;
    std::memset(buffer, ' ', static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

void vsy_StringPadCopy(const char* text, int n, char* field)
{
    if (n <= 0)
        return;
    std::memset(field, ' ', static_cast<std::size_t>(n));
    // Only the characters before the text's first zero byte are copied, at most n of them; the
    // rest of the field keeps the blanks written above.
    const int len = FieldLength(text, n);
    std::memcpy(field, text, static_cast<std::size_t>(len));
}

int vsy_StringCopyTrim(const char* field, int n, char* text)
{
    // Source and destination may overlap because memmove is used; for example, field "AB  " with n
    // 4 gives "AB" and returns 2.
    int len = n > 0 ? FieldLength(field, n) : 0;
    while (len > 0 && IsBlank(field[len - 1]))
        --len;
    std::memmove(text, field, static_cast<std::size_t>(len));
    text[len] = '\0';
    return len;
}

int vsy_StringTrimBlankNull(char* buffer, int n)
{
    int len = n > 0 ? n : 0;
    // Scans back from position n - 1, so blanks and zero bytes mixed at the end are all removed:
    // the bytes 'A', 'B', ' ', 0, 0 with n 5 give length 2 and a terminator at buffer[2].
    while (len > 0 && (buffer[len - 1] == '\0' || IsBlank(buffer[len - 1])))
        --len;
    buffer[len] = '\0';
    return len;
}

void vsy_StringCopyStrip(const char* field, char* text, int n)
{
    const int len = n > 0 ? FieldLength(field, n) : 0;
    int first = 0;
    while (first < len && IsBlank(field[first]))
        ++first;
    int last = len;
    // An empty field (len 0) also takes this branch and gives an empty text.
    if (first == len) {
        first = 0; // blanks only: copied unchanged
    } else {
        while (last > first && IsBlank(field[last - 1]))
            --last;
    }
    std::memmove(text, field + first, static_cast<std::size_t>(last - first));
    text[last - first] = '\0';
}

void vsy_StringCopyLen(const char* text, int n, char* buffer)
{
    if (n < 0)
        n = 0;
    // The terminator is copied when it comes before n, and the loop stops there; bytes between it
    // and position n keep their old values, and position n is terminated in every case.
    for (int i = 0; i < n; ++i) {
        buffer[i] = text[i];
        if (text[i] == '\0')
            break;
    }
    buffer[n] = '\0';
}

void vsy_StringCopyN(const char* text, char* buffer, int n)
{
    if (n <= 0)
        return;
    // The length is bounded by n - 1 so the terminator always fits; n of 1 gives an empty text.
    const int len = FieldLength(text, n - 1);
    std::memmove(buffer, text, static_cast<std::size_t>(len));
    buffer[len] = '\0';
}

char* vsy_StringDup(const char* text)
{
    const std::size_t len = std::strlen(text);
    // The block is len + 1 bytes so that the copy carries the terminator along.
    char* copy = static_cast<char*>(vsy_Malloc(len + 1));
    if (copy)
        std::memcpy(copy, text, len + 1);
    return copy;
}

int vsy_StringKeepName(char** name, const char* text)
{
    // An existing buffer is reused as it is and is taken to hold 81 bytes; when the allocation
    // fails, *name stays null.
    if (!*name) {
        *name = static_cast<char*>(vsy_Malloc(81));
        if (!*name)
            return SYS_ERROR_MEMORY;
    }
    vsy_StringCopyN(text ? text : "", *name, 81);
    return 0;
}

void vsy_StringCutExtension(const char* fileName, char* text)
{
    const std::size_t len = std::strlen(fileName);
    std::memmove(text, fileName, len + 1);
    // Scans back from the end and stops at the first '/' or '\\', so only a '.' in the last
    // component counts: "run.v2/model.tar.gz" becomes "run.v2/model.tar", and "notes" stays whole.
    for (std::size_t i = len; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            text[i - 1] = '\0';
            break;
        }
    }
}

int vsy_StringCaseCmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Characters that differ after lowering give 1 at once; equal characters that are the
        // terminator mean both texts ended together. The result carries no order, unlike strcmp.
        if (Lower(*a) != Lower(*b))
            return 1;
        if (*a == '\0')
            return 0;
    }
}

int vsy_StringNCaseEqual(const char* a, const char* b, int n)
{
    if (n <= 0)
        return vsy_StringCaseCmp(a, b) == 0 ? 1 : 0;
    // The loop stops at a shared terminator before n, so "ab" against "AB" with n 5 is equal; a
    // difference anywhere in the first n positions, including one text ending earlier, gives 0.
    for (int i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return 0;
        if (a[i] == '\0')
            return 1;
    }
    return 1;
}

void vsy_StringIsInteger(const char* text, int* flag)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    // At least one digit must follow the sign and run to the terminator or a carriage return: "-",
    // "12a" and "" give 0, while "+12\r" gives 1.
    const char* digits = p;
    while (IsDigit(*p))
        ++p;
    *flag = (p > digits && (*p == '\0' || *p == '\r')) ? 1 : 0;
}

int vsy_StringReadInt(const char* text, int* position, int* value)
{
    const char* p = text + *position;
    int count = 0;
    long long v = 0;
    // Twelve digits stay below 10^12, so a long long holds the value without overflow, and the
    // INT_MAX test below depends on that.
    while (count < 12 && IsDigit(p[count])) {
        v = v * 10 + (p[count] - '0');
        ++count;
    }
    if (count == 0) {
        *value = 0;
        return 0;
    }
    *position += count;
    // The position has already moved past the digits read, so a run that is too large still
    // consumes them: "2147483648" returns 2 with the position 10 further on, and a 13-digit run
    // leaves it 12 further on.
    if (IsDigit(p[count]) || v > INT_MAX) {
        *value = 0;
        return 2;
    }
    *value = static_cast<int>(v);
    return 1;
}

void vsy_StringAbbrev(const char* text, int n, char* out)
{
    const std::size_t len = std::strlen(text);
    char* o = out;
    // Only the space is dropped here; line feeds and carriage returns are copied.
    if (n <= 0 || len <= static_cast<std::size_t>(n)) {
        for (const char* p = text; *p; ++p)
            if (*p != ' ')
                *o++ = *p;
        *o = '\0';
        return;
    }
    // The word count is spaces + 1, so two adjacent spaces make an empty word that still takes a
    // share of n.
    std::size_t words = 1;
    for (const char* p = text; *p; ++p)
        if (*p == ' ')
            ++words;
    const std::size_t share = static_cast<std::size_t>(n) / words;
    const std::size_t extra = static_cast<std::size_t>(n) % words;
    // Room a word leaves unused is carried forward only, so a long word can take characters spared
    // by earlier words but not by later ones.
    std::size_t spare = 0;
    const char* p = text;
    for (std::size_t m = 1; m <= words; ++m) {
        const char* end = std::strchr(p, ' ');
        if (!end)
            end = p + std::strlen(p);
        const std::size_t wordLen = static_cast<std::size_t>(end - p);
        const bool entitled = m <= extra;
        const std::size_t allowance = share + (entitled ? 1 : 0);
        std::size_t take = wordLen < allowance ? wordLen : allowance;
        // For "a longword" with n 6 there are two words, share 3 and extra 0; "a" takes 1 and
        // spares 2, and "longword" takes 3 plus the 2 spare, giving "alongw".
        if (wordLen < share)
            spare += share - wordLen;
        else if (wordLen == share && entitled)
            spare += 1;
        else if (wordLen > allowance) {
            const std::size_t more = wordLen - allowance < spare ? wordLen - allowance : spare;
            take += more;
            spare -= more;
        }
        std::memcpy(o, p, take);
        o += take;
        p = *end ? end + 1 : end;
    }
    *o = '\0';
}

namespace {

double ReadReal(const char* text)
{
    return qplatform::parseDoubleClassic(text, nullptr);
}

} // namespace

void vsy_StringParseNumber(const char* text, int quoted, int* kind, int* integer, double* real)
{
    if (quoted) {
        *kind = VSY_NUMBER_TEXT;
        return;
    }
    if (text[0] == '\0') {
        *kind = VSY_NUMBER_EMPTY;
        return;
    }
    enum State { None, Digits, Fraction, ExponentLetter, Exponent };
    const int kMax = 127;
    // Holds the normalised number: a leading '+' dropped, a leading '.' given a zero, each
    // exponent letter written as 'e' with an explicit sign, and a '.' inserted before an exponent
    // that follows digits directly; 127 characters plus the terminator.
    char copy[kMax + 1];
    int len = 0;
    State state = None;
    bool tooLong = false;
    // add stops at kMax characters and sets tooLong, which the loop checks after every input
    // character.
    auto add = [&](const char* s) {
        for (; *s; ++s) {
            if (len == kMax) {
                tooLong = true;
                return;
            }
            copy[len++] = *s;
        }
    };
    // Traces: "1.5D3" builds "1.5e+3", "-.5" builds "-0.5" and "1e5" builds "1.e+5", all kind 4;
    // "12 abc" stops at the blank and gives kind 1 with 12.
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        const bool first = p == text;
        if (IsDigit(c)) {
            const char digit[2] = {c, '\0'};
            if (state == None) {
                if (len == 0 || (len == 1 && copy[0] == '-')) {
                    add(digit);
                    state = Digits;
                } else {
                    *kind = VSY_NUMBER_TEXT;
                    return;
                }
            } else if (state == ExponentLetter) {
                add("+");
                add(digit);
                state = Exponent;
            } else {
                add(digit);
            }
        } else if (c == '.') {
            if (state == None)
                add("0.");
            else if (state == Digits)
                add(".");
            else {
                *kind = VSY_NUMBER_TEXT;
                return;
            }
            state = Fraction;
        } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            if (state == Digits)
                add(".e");
            else if (state == Fraction)
                add("e");
            else {
                *kind = VSY_NUMBER_TEXT;
                return;
            }
            state = ExponentLetter;
        } else if (c == '+' || c == '-') {
            // A sign is accepted only as the very first character or right after an exponent
            // letter.
            if (first) {
                if (c == '-')
                    add("-");
            } else if (state == ExponentLetter) {
                const char sign[2] = {c, '\0'};
                add(sign);
                state = Exponent;
            } else {
                *kind = VSY_NUMBER_TEXT;
                return;
            }
        } else if (c == ' ') {
            // A blank ends the scan, so nothing after it is examined; a leading blank ends it
            // before any digit, and the state stays None.
            break;
        } else {
            *kind = VSY_NUMBER_TEXT;
            return;
        }
        if (tooLong) {
            *kind = VSY_NUMBER_TEXT;
            return;
        }
    }
    copy[len] = '\0';
    switch (state) {
    case Digits: {
        long long v = 0;
        const std::from_chars_result r = std::from_chars(copy, copy + len, v);
        // from_chars also reports an error beyond the long long range, so that case and a value
        // outside int both go to the real branch: "3000000000" gives kind 4 with real 3e9 and
        // integer 0.
        if (r.ec == std::errc() && v >= INT_MIN && v <= INT_MAX) {
            *kind = VSY_NUMBER_INTEGER;
            *integer = static_cast<int>(v);
            *real = static_cast<double>(v);
        } else {
            // Beyond the int range: kept as the real it is rather than cut.
            *kind = VSY_NUMBER_REAL;
            *integer = 0;
            *real = ReadReal(copy);
        }
        break;
    }
    case Fraction:
    case Exponent:
        *kind = VSY_NUMBER_REAL;
        *integer = 0;
        *real = ReadReal(copy);
        break;
    case ExponentLetter:
        *kind = VSY_NUMBER_TEXT;
        *integer = 0;
        *real = 0.0;
        break;
    case None:
        break; // no digit: the outputs stay as they were
    }
}

int vsy_Utf8ToWide(const char* text, std::uint16_t* buffer, int n)
{
    if (!text || text[0] == '\0' || !buffer || n <= 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int k = 0;
    // The loop stops once n - 1 units are stored so that the terminator fits, and the returned k +
    // 1 is then n.
    while (*p && k < n - 1) {
        const unsigned c = *p;
        int follow;
        std::uint32_t code;
        // The lead byte sets how many continuation bytes follow and which of its low bits begin
        // the code point; only the low six bits of each continuation byte are used.
        if (c < 0x80) {
            follow = 0;
            code = c;
        } else if (c < 0xC0 || c >= 0xFE) {
            buffer[0] = 0;
            return 0;
        } else if (c < 0xE0) {
            follow = 1;
            code = c & 0x1F;
        } else if (c < 0xF0) {
            follow = 2;
            code = c & 0x0F;
        } else if (c < 0xF8) {
            follow = 3;
            code = c & 0x07;
        } else if (c < 0xFC) {
            follow = 4;
            code = c & 0x03;
        } else {
            follow = 5;
            code = c & 0x01;
        }
        ++p;
        bool cut = false;
        for (int i = 0; i < follow; ++i, ++p) {
            if (*p == 0) {
                cut = true;
                break;
            }
            // Example: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = (code << 6) | (*p & 0x3Fu);
        }
        // A text that ends inside a sequence drops that partial character and is terminated at k.
        if (cut) {
            buffer[k] = 0;
            return k + 1;
        }
        // Code points beyond 0xFFFF keep only their low 16 bits; no surrogate pair is formed.
        buffer[k++] = static_cast<std::uint16_t>(code & 0xFFFFu);
    }
    buffer[k] = 0;
    return k + 1;
}

int vsy_WideToUtf8(const std::uint16_t* wide, char* buffer, int n)
{
    if (!wide || wide[0] == 0 || !buffer || n <= 0)
        return 0;
    int k = 0;
    for (const std::uint16_t* w = wide; *w; ++w) {
        const unsigned u = *w;
        // Each unit is encoded alone by its value, so a surrogate unit becomes three bytes of its
        // own.
        const int need = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
        // One byte is kept for the terminator. With n 4 and the units 'a', 0x20AC, 'a' takes byte
        // 0; the second unit needs three bytes and 1 + 3 > 3, so bytes 1 to 3 are zeroed and 4 is
        // returned.
        if (k + need > n - 1) {
            // Full: cut after the last whole character.
            std::memset(buffer + k, 0, static_cast<std::size_t>(n - k));
            return n;
        }
        if (need == 1) {
            buffer[k++] = static_cast<char>(u);
        } else if (need == 2) {
            buffer[k++] = static_cast<char>(0xC0 | (u >> 6));
            buffer[k++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            buffer[k++] = static_cast<char>(0xE0 | (u >> 12));
            buffer[k++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            buffer[k++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    buffer[k] = '\0';
    return k + 1;
}

int vsy_StringFormat(char* buffer, int size, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // A negative size is passed on as 0; the count returned is the one the platform formatter
    // reports.
    int n = qplatform::vformatClassic(buffer, size > 0 ? static_cast<std::size_t>(size) : 0, format, args);
    va_end(args);
    return n;
}
