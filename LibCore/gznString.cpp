#include "LibCore/gznString.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace gzn {

namespace {

// A byte widened as a signed 8-bit value, kept in 16 bits.
inline wchar_t widen(char c)
{
    // Sign-extends through signed char and int16, so a byte of 0x80..0xFF lands in 0xFF80..0xFFFF:
    // 0xE9 becomes -23 and then 0xFFE9, while ASCII bytes keep their value.
    return static_cast<wchar_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
}

inline wchar_t unit16(std::uint32_t v)
{
    // Keeps only the low 16 bits because wchar_t may be wider than 16 bits; every stored unit
    // passes through here or through widen.
    return static_cast<wchar_t>(v & 0xFFFFu);
}

void appendWidened(std::wstring& out, const char* text, std::size_t length)
{
    // One reservation up front, since each byte becomes exactly one unit.
    out.reserve(out.size() + length);
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(widen(text[i]));
}

inline bool isSpaceUnit(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

inline bool isDigitUnit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

String fromAsciiBuffer(const char* first, const char* last)
{
    return String(first, static_cast<std::size_t>(last - first));
}

template <typename I>
String integerText(I value)
{
    // 32 bytes hold any 64-bit integer in decimal (at most 20 digits and a sign), so to_chars
    // never runs out of room here.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    // res.ptr marks the end of the written digits; to_chars writes no NUL, so the length comes
    // from the pointer difference.
    return fromAsciiBuffer(buf, res.ptr);
}

// The number part of a text as an ASCII string: leading white space skipped, then the
// longest prefix made only of characters a number may contain. Units outside ASCII stop it.
std::string numberPrefix(const std::wstring& s, bool allowFloat)
{
    std::size_t i = 0;
    while (i < s.size() && isSpaceUnit(s[i]))
        ++i;
    std::string out;
    for (; i < s.size(); ++i) {
        wchar_t c = s[i];
        // Signs are accepted anywhere in the run, and for floats also '.', 'e' and 'E';
        // parseLeading sorts out what is valid, so "  -12abc" yields "-12" and "1e+5x" yields
        // "1e+5".
        bool ok = isDigitUnit(c) || c == L'+' || c == L'-' ||
                  (allowFloat && (c == L'.' || c == L'e' || c == L'E'));
        if (!ok)
            break;
        // Every unit reaching this point is one of the ASCII characters just tested, so the
        // narrowing cast keeps its value.
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Reads an optional sign and a number from the start of text; returns the parsed value
// through from_chars, which reads the longest valid prefix. A '+' sign is accepted as the
// stream reading does.
template <typename T>
bool parseLeading(const std::string& text, T& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading '+', and for the
    // unsigned magnitude below no '-' either.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // Nothing after the sign, or a second sign, is no number: "-" and "+-5" both fail.
    if (first == last || *first == '+' || *first == '-')
        return false;
    if constexpr (std::is_floating_point_v<T>) {
        T v{};
        // general accepts fixed and scientific forms and stops at the longest valid prefix, so
        // "1.5e" reads 1.5; a value outside the type's range sets an error and fails.
        auto res = std::from_chars(first, last, v, std::chars_format::general);
        if (res.ec != std::errc())
            return false;
        value = negative ? -v : v;
        return true;
    } else {
        // Parse the magnitude wide enough to hold the negative limit.
        unsigned long long mag = 0;
        auto res = std::from_chars(first, last, mag, 10);
        if (res.ec != std::errc())
            return false;
        if (negative) {
            // The negative side allows one more than max: for int, "-2147483648" gives mag
            // 2147483648 = max + 1 and is accepted, while "2147483648" fails the positive check.
            if (mag > static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1ull)
                return false;
            // Negating in long long before narrowing keeps the limit case exact, since -2147483648
            // fits in long long and then in int.
            value = static_cast<T>(-static_cast<long long>(mag));
        } else {
            if (mag > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                return false;
            value = static_cast<T>(mag);
        }
        return true;
    }
}

} // namespace

String::String(const char* text)
{
    // A null pointer gives an empty string.
    if (text)
        appendWidened(m_str, text, std::strlen(text));
}

String::String(const char* text, std::size_t length)
{
    if (!text)
        return;
    // npos asks for the length to be measured up to the first NUL; any other length is taken as
    // given, NUL bytes included.
    if (length == npos)
        length = std::strlen(text);
    appendWidened(m_str, text, length);
}

String::String(const wchar_t* text)
{
    if (!text)
        return;
    // Reads up to the terminating NUL; each wide unit is masked to 16 bits, not split into a
    // surrogate pair.
    for (; *text; ++text)
        m_str.push_back(unit16(static_cast<std::uint32_t>(*text)));
}

String::String(const std::string& text)
{
    appendWidened(m_str, text.data(), text.size());
}

String::String(const std::wstring& text)
{
    // Same masking as the wchar_t* form, but embedded NULs are kept because the length comes from
    // the wstring.
    m_str.reserve(text.size());
    for (wchar_t c : text)
        m_str.push_back(unit16(static_cast<std::uint32_t>(c)));
}

String String::fromUtf8(const char* utf8)
{
    String result;
    if (!utf8)
        return result;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    const std::size_t n = std::strlen(utf8);
    result.m_str.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        std::size_t k;
        std::uint32_t payload;
        // Lead bytes are tested from the widest mask down because a longer lead also matches every
        // shorter mask (0xF0 passes the 0xE0 and 0xC0 tests too); k is the sequence length and
        // payload the lead's value bits.
        if ((b & 0xFC) == 0xFC) {
            k = 6;
            payload = b & 0x01;
        } else if ((b & 0xF8) == 0xF8) {
            k = 5;
            payload = b & 0x03;
        } else if ((b & 0xF0) == 0xF0) {
            k = 4;
            payload = b & 0x07;
        } else if ((b & 0xE0) == 0xE0) {
            k = 3;
            payload = b & 0x0F;
        } else if ((b & 0xC0) == 0xC0) {
            k = 2;
            payload = b & 0x1F;
        } else {
            // A byte below 0xC0, whether ASCII or a stray continuation byte, becomes one unit as
            // in the narrow constructors, so 0x80 turns into 0xFF80.
            result.m_str.push_back(widen(static_cast<char>(b)));
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (i + k - 1 < n) {
            cp = payload;
            // Each continuation byte adds its low six bits: E2 82 AC gives 0x2 << 12 | 0x2 << 6 |
            // 0x2C = 0x20AC.
            for (std::size_t j = 1; j < k; ++j)
                cp = (cp << 6) | (s[i + j] & 0x3Fu);
        }
        if (k == 4 && cp >= 0x10000 && cp <= 0x10FFFF) {
            // A character beyond 16 bits is the surrogate pair that stands for it, as every
            // UTF-8 writer of the system joins such a pair into one character.
            result.m_str.push_back(unit16(0xD800 + ((cp - 0x10000) >> 10)));
            result.m_str.push_back(unit16(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            result.m_str.push_back(unit16(cp));
        }
        i += k;
    }
    return result;
}

CharArray String::toAscii() const
{
    CharArray out;
    // One char per unit: units below 255 keep their value and every other unit becomes '?'.
    out.resize(m_str.size());
    char* p = out.ptr();
    for (std::size_t i = 0; i < m_str.size(); ++i) {
        std::uint32_t u = static_cast<std::uint32_t>(m_str[i]);
        p[i] = u < 255 ? static_cast<char>(u) : '?';
    }
    return out;
}

namespace {

// The character of a surrogate pair at position i (a high unit followed by a low one); 0 when
// the units there are no pair.
std::uint32_t pairAt(const std::wstring& units, std::size_t i)
{
    // A pair needs a following unit. The result is at least 0x10000, so 0 can only mean no pair:
    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (i + 1 >= units.size())
        return 0;
    const std::uint32_t high = static_cast<std::uint32_t>(units[i]) & 0xFFFFu;
    const std::uint32_t low = static_cast<std::uint32_t>(units[i + 1]) & 0xFFFFu;
    if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF)
        return 0;
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

CharArray String::toUtf8() const
{
    // A surrogate pair is the one character it stands for (four bytes); any other unit,
    // a lone surrogate too, is encoded on its own.
    std::size_t bytes = 0;
    // This pass only counts bytes so the buffer is sized once; it must classify units exactly as
    // the writing pass below does, or the writes would not match the size.
    for (std::size_t i = 0; i < m_str.size(); ++i) {
        std::uint32_t u = static_cast<std::uint32_t>(m_str[i]) & 0xFFFFu;
        if (pairAt(m_str, i)) {
            bytes += 4;
            // The low unit of the pair is consumed together with the high one.
            ++i;
        } else {
            bytes += u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
        }
    }
    CharArray out;
    out.resize(bytes);
    char* p = out.ptr();
    std::size_t o = 0;
    for (std::size_t i = 0; i < m_str.size(); ++i) {
        std::uint32_t u = static_cast<std::uint32_t>(m_str[i]) & 0xFFFFu;
        if (const std::uint32_t c = pairAt(m_str, i)) {
            // Four bytes carry 3, 6, 6 and 6 bits of the character: 0x1F600 becomes F0 9F 98 80.
            p[o++] = static_cast<char>(0xF0 | (c >> 18));
            p[o++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            p[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            p[o++] = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else if (u < 0x80) {
            p[o++] = static_cast<char>(u);
        } else if (u < 0x800) {
            p[o++] = static_cast<char>(0xC0 | (u >> 6));
            p[o++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Every unit from 0x800 up that is not part of a pair takes three bytes: 0x20AC
            // becomes E2 82 AC.
            p[o++] = static_cast<char>(0xE0 | (u >> 12));
            p[o++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            p[o++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string String::toStdString() const
{
    CharArray a = toAscii();
    return std::string(a.ptr()); // cut at the first NUL
}

// Each integer overload writes its exact decimal form through to_chars, which ignores the locale.
String String::number(int value) { return integerText(value); }
String String::number(unsigned int value) { return integerText(value); }
String String::number(long value) { return integerText(value); }
String String::number(unsigned long value) { return integerText(value); }
String String::number(long long value) { return integerText(value); }
String String::number(unsigned long long value) { return integerText(value); }

String String::number(float value, char format, int precision)
{
    // Widened to double so that both floating overloads share one formatting path.
    return number(static_cast<double>(value), format, precision);
}

String String::number(double value, char format, int precision)
{
    // A stream with the classic locale: no grouping, '.' as decimal point, whatever the
    // global locale is.
    std::ostringstream os;
    os.imbue(std::locale::classic());
    // 'e', 'f' and 'g' leave the stream in lower case; 'E', 'F' and 'G' also set uppercase, which
    // affects exponent letters and inf/nan text; 'g' and 'G' keep the default general notation.
    switch (format) {
    case 'e':
        os.setf(std::ios::scientific, std::ios::floatfield);
        break;
    case 'E':
        os.setf(std::ios::scientific, std::ios::floatfield);
        os.setf(std::ios::uppercase);
        break;
    case 'f':
        os.setf(std::ios::fixed, std::ios::floatfield);
        break;
    case 'F':
        os.setf(std::ios::fixed, std::ios::floatfield);
        os.setf(std::ios::uppercase);
        break;
    case 'g':
        break;
    case 'G':
        os.setf(std::ios::uppercase);
        break;
    default:
        // Any other format letter gives an empty string.
        return String();
    }
    // A negative precision means the stream default of 6: number(3.14159265) gives "3.14159", and
    // number(2.5, 'f', 2) gives "2.50".
    os.precision(precision < 0 ? 6 : precision);
    os << value;
    // The stream output is ASCII, so the narrow constructor widens it unit for unit.
    return String(os.str());
}

namespace {

struct PlaceholderScan {
    // lowest starts above any two-digit number, so the first placeholder found always replaces it;
    // count and totalLength record how many matches there are and how many units they occupy, for
    // sizing the result.
    int lowest = 100;
    std::size_t count = 0;
    std::size_t totalLength = 0;
};

// Length of a placeholder at i ('%' and one or two digits), 0 when there is none.
inline std::size_t placeholderAt(const std::wstring& s, std::size_t i, int& number)
{
    // Only one or two digits are read: "%123" is placeholder 12 followed by a plain '3', and a '%'
    // at the end or before a non-digit is plain text.
    if (s[i] != L'%' || i + 1 >= s.size() || !isDigitUnit(s[i + 1]))
        return 0;
    number = s[i + 1] - L'0';
    if (i + 2 < s.size() && isDigitUnit(s[i + 2])) {
        number = number * 10 + (s[i + 2] - L'0');
        return 3;
    }
    return 2;
}

} // namespace

String String::arg(const String& value, int fieldWidth, const wchar_t& fillChar) const
{
    const std::wstring& s = m_str;
    PlaceholderScan scan;
    // First pass: find the lowest placeholder number and its occurrences; higher numbers are left
    // for later arg calls, so "%2 %1 %1".arg("x") gives "%2 x x".
    for (std::size_t i = 0; i < s.size();) {
        int num = 0;
        std::size_t len = placeholderAt(s, i, num);
        if (len == 0) {
            ++i;
            continue;
        }
        if (num < scan.lowest) {
            scan.lowest = num;
            scan.count = 1;
            scan.totalLength = len;
        } else if (num == scan.lowest) {
            ++scan.count;
            scan.totalLength += len;
        }
        i += len;
    }
    // With no placeholder the text is returned unchanged and value is dropped.
    if (scan.count == 0)
        return *this;

    // The sign of fieldWidth chooses the padding side and its magnitude the width; the value is
    // widened to long long first so that negating INT_MIN does not overflow.
    const std::size_t width = static_cast<std::size_t>(fieldWidth < 0 ? -static_cast<long long>(fieldWidth)
                                                                       : static_cast<long long>(fieldWidth));
    const std::size_t valueLength = value.m_str.size();
    // A value longer than the width is never cut: width 5 with "ab" gives 3 fill units, and width
    // 1 with "abc" gives none.
    const std::size_t fieldLength = std::max(width, valueLength);
    const std::size_t padding = fieldLength - valueLength;
    const wchar_t fill = unit16(static_cast<std::uint32_t>(fillChar));

    String result;
    // Exact final size: the units of the matched placeholders are replaced by count fields of
    // fieldLength units each.
    result.m_str.reserve(s.size() + scan.count * fieldLength - scan.totalLength);
    for (std::size_t i = 0; i < s.size();) {
        int num = 0;
        std::size_t len = placeholderAt(s, i, num);
        // Non-placeholder text and placeholders with other numbers are copied as they are; a
        // non-placeholder advances one unit.
        if (len == 0 || num != scan.lowest) {
            if (len == 0)
                len = 1;
            result.m_str.append(s, i, len);
            i += len;
            continue;
        }
        // A positive width pads on the left and a negative one on the right: "%1".arg("ab", 5,
        // '*') gives "***ab", and width -5 gives "ab***".
        if (fieldWidth > 0)
            result.m_str.append(padding, fill);
        result.m_str += value.m_str;
        if (fieldWidth < 0)
            result.m_str.append(padding, fill);
        i += len;
    }
    return result;
}

String String::arg(const char* value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(String(value), fieldWidth, fillChar);
}

String String::arg(int value, int fieldWidth, const wchar_t& fillChar) const
{
    // Widened to long long; the decimal text is the same as for int.
    return arg(number(static_cast<long long>(value)), fieldWidth, fillChar);
}

String String::arg(unsigned int value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(number(value), fieldWidth, fillChar);
}

String String::arg(long value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(number(value), fieldWidth, fillChar);
}

String String::arg(unsigned long value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(number(value), fieldWidth, fillChar);
}

String String::arg(long long value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(number(value), fieldWidth, fillChar);
}

String String::arg(unsigned long long value, int fieldWidth, const wchar_t& fillChar) const
{
    return arg(number(value), fieldWidth, fillChar);
}

String String::arg(double value, int fieldWidth, char format, int precision, const wchar_t& fillChar) const
{
    return arg(number(value, format, precision), fieldWidth, fillChar);
}

String String::subString(std::size_t start, std::size_t length) const
{
    String result;
    // substr clamps length to what remains, so a length of npos takes the rest.
    if (start < m_str.size())
        result.m_str = m_str.substr(start, length);
    return result;
}

std::size_t String::find(const String& text, std::size_t start) const
{
    std::size_t pos = m_str.find(text.m_str, start);
    return pos == std::wstring::npos ? npos : pos;
}

bool String::startsWith(const String& text) const
{
    // An empty text always matches, and a text longer than this one never does.
    return m_str.compare(0, text.m_str.size(), text.m_str) == 0 && text.m_str.size() <= m_str.size();
}

void String::replace(const String& before, const String& after)
{
    // An empty pattern would match at every position, so it is treated as no match.
    if (before.m_str.empty())
        return;
    std::size_t first = m_str.find(before.m_str);
    if (first == std::wstring::npos)
        return;
    // Build the result in one pass so that many occurrences stay linear.
    std::wstring out;
    out.reserve(m_str.size());
    std::size_t from = 0;
    // Searching resumes after the replaced occurrence in the original text, so matches never
    // overlap: replacing "aa" in "aaa" with "b" gives "ba".
    for (std::size_t pos = first; pos != std::wstring::npos; pos = m_str.find(before.m_str, from)) {
        out.append(m_str, from, pos - from);
        out += after.m_str;
        from = pos + before.m_str.size();
    }
    // Copies the tail after the last match.
    out.append(m_str, from, std::wstring::npos);
    m_str.swap(out);
}

std::vector<String> String::split(const String& delimiters) const
{
    std::vector<String> tokens;
    if (m_str.empty())
        return tokens;
    // With no delimiters, the whole non-empty string is the only token.
    if (delimiters.m_str.empty()) {
        tokens.push_back(*this);
        return tokens;
    }
    std::size_t i = 0;
    const std::wstring& d = delimiters.m_str;
    while (i < m_str.size()) {
        // delimiters is a set of units and runs of them collapse, so "a,,b;" split by ",;" gives
        // "a" and "b", and a string of only delimiters gives no tokens.
        std::size_t start = m_str.find_first_not_of(d, i);
        if (start == std::wstring::npos)
            break;
        std::size_t end = m_str.find_first_of(d, start);
        if (end == std::wstring::npos)
            end = m_str.size();
        String token;
        token.m_str.assign(m_str, start, end - start);
        tokens.push_back(std::move(token));
        i = end;
    }
    return tokens;
}

String String::trimmed() const
{
    // An all-space string ends with b == e and gives an empty result.
    std::size_t b = 0, e = m_str.size();
    while (b < e && isSpaceUnit(m_str[b]))
        ++b;
    while (e > b && isSpaceUnit(m_str[e - 1]))
        --e;
    String result;
    result.m_str.assign(m_str, b, e - b);
    return result;
}

String String::toLower() const
{
    String result(*this);
    // Only A..Z change; other letters, accented ones included, stay as they are.
    for (wchar_t& c : result.m_str)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return result;
}

int String::toInt(bool* ok) const
{
    int value = 0;
    // The non-float prefix stops at '.', so "12.7" reads 12; "abc" and an int overflow both give
    // false and 0.
    bool good = parseLeading(numberPrefix(m_str, false), value);
    if (ok)
        *ok = good;
    return good ? value : 0;
}

double String::toDouble(bool* ok) const
{
    double value = 0.0;
    // Trailing text is ignored after the longest valid number: "  3.5e2xyz" gives 350.
    bool good = parseLeading(numberPrefix(m_str, true), value);
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

float String::toFloat(bool* ok) const
{
    float value = 0.0f;
    // from_chars parses straight into float, so a value beyond float's range fails here and gives
    // 0.
    bool good = parseLeading(numberPrefix(m_str, true), value);
    if (ok)
        *ok = good;
    return good ? value : 0.0f;
}

float String::toFloat(float defaultValue) const
{
    bool good = false;
    // defaultValue is returned both when there is no number and when the number is out of range.
    float v = toFloat(&good);
    return good ? v : defaultValue;
}

String operator+(const String& a, const String& b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(const char* a, const String& b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(const String& a, const char* b)
{
    String r(a);
    // The const char* side is widened byte by byte like any narrow text.
    r += String(b);
    return r;
}

} // namespace gzn
