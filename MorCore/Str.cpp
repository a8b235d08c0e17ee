/*
 * Str holds its text as a heap-allocated wide string of units limited to 16 bits: narrow input
 * passes each byte through signed char and unsigned short, and wide input is masked. Equality,
 * ordering, search, split, trimming and case folding work directly on those units. Numeric
 * formatting goes through the foundation's string type and back. Conversion to a narrow string
 * stops at the first zero unit and writes '?' for any unit that does not fit.
 */
#include "MorCore/Str.h"

#include "LibCore/gznString.h"

#include <locale>
#include <sstream>

namespace mor {

namespace {

// Units keep their 16-bit meaning whatever the width of wchar_t.
std::wstring maskedUnits(const wchar_t* text, std::size_t length)
{
    std::wstring units(text, length);
    for (wchar_t& u : units)
        u = static_cast<wchar_t>(static_cast<unsigned long>(u) & 0xFFFF);
    return units;
}

std::wstring widenedBytes(const char* text, std::size_t length)
{
    std::wstring units(length, L'\0');
    for (std::size_t i = 0; i < length; ++i)
        units[i] = static_cast<wchar_t>(static_cast<unsigned short>(static_cast<signed char>(text[i])));
    return units;
}

bool isTrimSpace(wchar_t u)
{
    return u == L' ' || u == L'\t' || u == L'\n' || u == L'\v' || u == L'\f' || u == L'\r';
}

// The fill character as a wide stream in the classic locale widens it: ASCII stays, any other
// byte widens to nothing, which gives the fill character 0.
wchar_t widenedFill(char fill)
{
    const unsigned char b = static_cast<unsigned char>(fill);
    return b < 0x80 ? static_cast<wchar_t>(b) : L'\0';
}

} // namespace

Str::Str() : m_text(new std::wstring) {}

Str::Str(const Str& other) : m_text(new std::wstring(*other.m_text)) {}

Str::Str(const char* text) : m_text(new std::wstring)
{
    // A null pointer gives an empty string.
    if (text)
        *m_text = widenedBytes(text, std::char_traits<char>::length(text));
}

Str::Str(const wchar_t* text) : m_text(new std::wstring)
{
    if (text)
        *m_text = maskedUnits(text, std::char_traits<wchar_t>::length(text));
}

Str::Str(const std::string& text) : m_text(new std::wstring(widenedBytes(text.data(), text.size()))) {}

Str::Str(const std::wstring& text) : m_text(new std::wstring(maskedUnits(text.data(), text.size()))) {}

Str::~Str()
{
    delete m_text;
}

Str& Str::operator=(const Str& other)
{
    if (this != &other)
        *m_text = *other.m_text;
    return *this;
}

bool Str::isEmpty() const
{
    return m_text->empty();
}

std::size_t Str::size() const
{
    return m_text->size();
}

const wchar_t* Str::c_str() const
{
    return m_text->c_str();
}

bool Str::operator==(const Str& other) const
{
    return *m_text == *other.m_text;
}

bool Str::operator<(const Str& other) const
{
    const std::wstring& a = *m_text;
    const std::wstring& b = *other.m_text;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Units compare as unsigned values, so the order does not depend on whether wchar_t is
        // signed; when one string is a prefix of the other, the shorter sorts first, so "ab" <
        // "abc".
        const unsigned long ua = static_cast<unsigned long>(a[i]);
        const unsigned long ub = static_cast<unsigned long>(b[i]);
        if (ua != ub)
            return ua < ub;
    }
    return a.size() < b.size();
}

bool Str::startsWith(const Str& prefix) const
{
    // compare clamps the count to the text, so a prefix longer than the string never matches and
    // an empty prefix always does.
    return m_text->compare(0, prefix.m_text->size(), *prefix.m_text) == 0;
}

bool Str::matchesWildcard(const Str& pattern) const
{
    // Greedy match with one restart point: on a mismatch after a '*' the star takes one more
    // unit and the rest is tried again, so the cost stays within the product of the lengths.
    const wchar_t* t = m_text->c_str();
    const wchar_t* tEnd = t + m_text->size();
    const wchar_t* p = pattern.m_text->c_str();
    const wchar_t* pEnd = p + pattern.m_text->size();
    const wchar_t* star = nullptr;
    const wchar_t* mark = nullptr;

    // Matches the part before the first star unit by unit; without any star, the text and the
    // pattern must have the same length.
    while (t != tEnd && (p == pEnd || *p != L'*'))
    {
        if (p == pEnd || (*p != *t && *p != L'?'))
            return false;
        ++t;
        ++p;
    }
    while (t != tEnd)
    {
        // With "a*c" against "abbc", the star first takes nothing, then one and two units on each
        // retry, until 'c' meets the last unit.
        if (p != pEnd && *p == L'*')
        {
            ++p;
            if (p == pEnd)
                return true;
            star = p;
            mark = t + 1;
        }
        else if (p != pEnd && (*p == *t || *p == L'?'))
        {
            ++t;
            ++p;
        }
        else
        {
            // Reachable only after a star was seen: the first loop stops only at a star or
            // at the end of the text.
            p = star;
            t = mark;
            ++mark;
        }
    }
    // Stars left over once the text is used up match nothing, so "ab*" matches "ab" and "*"
    // matches the empty string.
    while (p != pEnd && *p == L'*')
        ++p;
    return p == pEnd;
}

Str Str::operator+(const Str& other) const
{
    return Str(*m_text + *other.m_text);
}

Str operator+(const char* left, const Str& right)
{
    return Str(left) + right;
}

Str Str::arg(int value, int fieldWidth, char fillChar) const
{
    const wchar_t fill = widenedFill(fillChar);
    return fromGznString(toGznString(*this).arg(value, fieldWidth, fill));
}

Str Str::arg(double value, int fieldWidth, char format, int precision, char fillChar) const
{
    const wchar_t fill = widenedFill(fillChar);
    return fromGznString(toGznString(*this).arg(value, fieldWidth, format, precision, fill));
}

void Str::replace(const Str& before, const Str& after)
{
    const std::wstring& b = *before.m_text;
    // An empty search string would match at every position, so it leaves the text unchanged.
    if (b.empty())
        return;
    const std::wstring a = *after.m_text; // a copy: `after` may be this very string
    const std::wstring& s = *m_text;
    std::wstring result;
    std::size_t from = 0;
    bool changed = false;
    for (;;)
    {
        const std::size_t at = s.find(b, from);
        if (at == std::wstring::npos)
            break;
        // Nothing is reserved until the first match; with no match the early return below leaves
        // the text untouched.
        if (!changed)
        {
            result.reserve(s.size());
            changed = true;
        }
        result.append(s, from, at - from);
        result.append(a);
        // The search resumes past the whole match, so matches never overlap: replacing "aa" by "b"
        // in "aaa" gives "ba".
        from = at + b.size();
    }
    if (!changed)
        return;
    result.append(s, from, std::wstring::npos);
    *m_text = std::move(result);
}

std::vector<Str> Str::split(const Str& delimiters) const
{
    std::vector<Str> parts;
    const std::wstring& s = *m_text;
    const std::wstring& d = *delimiters.m_text;
    std::size_t i = 0;
    while (i < s.size())
    {
        // Runs of delimiters count as one, and leading or trailing delimiters give no empty parts:
        // ",a,,b," split on "," gives "a" and "b". An empty delimiter set gives the whole string
        // as one part, and an empty string gives no parts.
        const std::size_t start = s.find_first_not_of(d, i);
        if (start == std::wstring::npos)
            break;
        std::size_t end = s.find_first_of(d, start);
        if (end == std::wstring::npos)
            end = s.size();
        parts.emplace_back(s.substr(start, end - start));
        i = end;
    }
    return parts;
}

Str Str::toLower() const
{
    std::wstring lower(*m_text);
    for (wchar_t& u : lower)
    {
        // Only ASCII A to Z are folded; every other unit, accented letters included, stays as it
        // is.
        if (u >= L'A' && u <= L'Z')
            u = static_cast<wchar_t>(u - L'A' + L'a');
    }
    return Str(lower);
}

Str Str::trimmed() const
{
    const std::wstring& s = *m_text;
    std::size_t begin = 0;
    std::size_t end = s.size();
    // Only the six ASCII whitespace units are stripped; a string made only of them becomes empty.
    while (begin < end && isTrimSpace(s[begin]))
        ++begin;
    while (end > begin && isTrimSpace(s[end - 1]))
        --end;
    return Str(s.substr(begin, end - begin));
}

double Str::toDouble(bool* ok) const
{
    std::wistringstream stream(*m_text);
    // The classic locale fixes '.' as the decimal point. Leading whitespace is skipped and text
    // after the number is ignored, so "2.5x" gives 2.5 with ok true; a failed read gives 0.0 with
    // ok false.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    const bool read = !stream.fail();
    if (ok)
        *ok = read;
    return read ? value : 0.0;
}

std::string Str::toStdString() const
{
    const std::wstring& s = *m_text;
    std::string bytes;
    bytes.reserve(s.size());
    for (wchar_t u : s)
    {
        const unsigned long v = static_cast<unsigned long>(u);
        // The result ends at the first zero unit, as a C string would.
        if (v == 0)
            break;
        // Each unit below 255 becomes one byte, and every other unit becomes '?'.
        bytes.push_back(v < 255 ? static_cast<char>(v) : '?');
    }
    return bytes;
}

std::wstring Str::toStdWString() const
{
    return *m_text;
}

gzn::String toGznString(const Str& text)
{
    return gzn::String(text.toStdWString());
}

Str fromGznString(const gzn::String& text)
{
    return Str(text.toStdWString());
}

} // namespace mor
