/*
 * Converts the bytes of command-line names to 16-bit code units and back without loss, and tests
 * names with access and stat. Decoding checks each UTF-8 sequence with wellFormedSequence and
 * escapes every rejected byte as 0xDC00 plus the byte. Encoding rebuilds surrogate pairs through
 * appendUtf8 and turns those escapes back into single bytes, so encoding a decoded name gives back
 * the same bytes.
 */
#include "platform/os/qpFileNames.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qplatform {

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at p (at most `available` bytes), and its code
// point; 0 when the bytes there do not form one (overlong forms, surrogates and values above
// 0x10FFFF are not well-formed).
std::size_t wellFormedSequence(const unsigned char* p, std::size_t available, unsigned long& codePoint)
{
    const unsigned char b0 = p[0];
    // ASCII is always one byte. Below, the lead byte fixes the length and its payload bits; 0xC0
    // and 0xC1 are refused outright, because they could only start overlong two-byte forms.
    if (b0 < 0x80)
    {
        codePoint = b0;
        return 1;
    }
    std::size_t length = 0;
    unsigned long cp = 0;
    unsigned long minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    }
    else
        return 0;
    // A sequence cut off by the end of the string is not well-formed: its lead byte gets escaped,
    // and the following bytes are examined one by one.
    if (length > available)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if (!isContinuation(p[i]))
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0 but needs at least 0x800, so it is
    // refused, and F4 90 80 80 decodes to 0x110000, above the limit.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return length;
}

void appendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::wstring decodeFileNameUtf8(const char* bytes)
{
    std::wstring units;
    if (!bytes)
        return units;
    const std::size_t n = std::strlen(bytes);
    units.reserve(n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < n)
    {
        unsigned long cp = 0;
        const std::size_t length = wellFormedSequence(p + i, n - i, cp);
        if (length == 0)
        {
            // Only the rejected byte is escaped, and decoding resumes at the next byte, so one bad
            // byte never swallows a well-formed sequence after it.
            units.push_back(static_cast<wchar_t>(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (cp > 0xFFFF)
        {
            // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D, and its
            // low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            units.push_back(static_cast<wchar_t>(cp));
        i += length;
    }
    return units;
}

std::string encodeFileNameUtf8(const std::wstring& units)
{
    std::string out;
    out.reserve(units.size());
    const std::size_t n = units.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Masking to 16 bits treats each wchar_t as one code unit, even where wchar_t is wider.
        const unsigned long u = static_cast<unsigned long>(units[i]) & 0xFFFF;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n)
        {
            const unsigned long low = static_cast<unsigned long>(units[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Checked after the pair test, so a low surrogate that completed a pair never reaches
        // here. A lone 0xDC80..0xDCFF is one escaped byte, while a lone 0xDC00..0xDC7F is encoded
        // as three UTF-8 bytes.
        if (u >= 0xDC80 && u <= 0xDCFF)
        {
            out.push_back(static_cast<char>(u - kEscapeBase));
            continue;
        }
        appendUtf8(out, u);
    }
    return out;
}

bool fileExistsUtf8(const char* utf8Name)
{
    return utf8Name && *utf8Name && access(utf8Name, F_OK) == 0;
}

bool fileReadableUtf8(const char* utf8Name)
{
    return utf8Name && *utf8Name && access(utf8Name, R_OK) == 0;
}

bool isSameFileUtf8(const char* utf8NameA, const char* utf8NameB)
{
    if (!utf8NameA || !utf8NameB || !*utf8NameA || !*utf8NameB)
        return false;
    struct stat a;
    struct stat b;
    if (stat(utf8NameA, &a) != 0 || stat(utf8NameB, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace qplatform
