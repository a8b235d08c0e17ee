/*
 * Implements a wide-character string whose units are held to 16 bits and whose null state is kept
 * apart from the empty string. The object owns its text buffer. m_length caches the length, with
 * -1 meaning unknown; an unknown length is recounted up to m_capacity, which includes the
 * terminator. Editing methods either work in place or build a new buffer and hand it over through
 * TakeBuffer. The tokenising methods share the cursor m_tokenPos, which assignment and formatting
 * reset. GetAscii keeps a separate 8-bit copy, numbers are parsed in the "C" locale, and
 * formatting is done by the wqformat helpers.
 */
#include "LibUnstructGrid/base/WqString.h"

#include "LibUnstructGrid/base/WqStringFormat_p.h"

#include "LibCore/gznString.h"

#include <clocale>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

namespace {

// GetPtr returns this for a null string, so callers always get a terminated text.
const wchar_t kEmptyText[1] = {0};

// Units are kept to 16 bits whatever the width of wchar_t on the platform.
inline wchar_t Unit16(wchar_t c)
{
    return static_cast<wchar_t>(static_cast<uint32_t>(c) & 0xFFFFu);
}

inline unsigned UnitValue(wchar_t c)
{
    return static_cast<unsigned>(static_cast<uint32_t>(c) & 0xFFFFu);
}

// Length of a wide text up to its terminator; -1 when it does not fit an int.
int CountUnits(const wchar_t* text)
{
    // Stops at INT_MAX - 1 so that the length plus a terminator still fits the int passed to
    // AllocUnits.
    size_t n = 0;
    while (text[n] != 0) {
        if (n >= static_cast<size_t>(INT_MAX - 1))
            return -1;
        ++n;
    }
    return static_cast<int>(n);
}

int CountBytes(const char* text)
{
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(INT_MAX - 1))
        return -1;
    return static_cast<int>(n);
}

wchar_t* AllocUnits(int count)
{
    // A zero or negative count gives null rather than a zero-sized array, and an allocation
    // failure also gives null instead of throwing.
    if (count <= 0)
        return nullptr;
    return new (std::nothrow) wchar_t[static_cast<size_t>(count)];
}

inline bool IsTokenSeparator(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L',';
}

inline bool IsLineEnd(wchar_t c)
{
    return c == L'\n' || c == L'\r';
}

// Parses a number the way wcstod does in the "C" locale: returns the value and the
// number of units consumed (0 when no number starts the text, leading whitespace
// then not counted as consumed).
double ParseDouble(const wchar_t* text, int length, int* consumed)
{
    *consumed = 0;
    // Only ASCII can be part of a number; anything else stops the parse.
    char local[128];
    // Texts of up to 127 units use the stack buffer; longer ones need a heap copy, and if that
    // copy fails the result is 0.0 with nothing consumed.
    char* buf = local;
    char* heap = nullptr;
    if (length + 1 > static_cast<int>(sizeof(local))) {
        heap = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (!heap)
            return 0.0;
        buf = heap;
    }
    for (int i = 0; i < length; ++i) {
        unsigned u = UnitValue(text[i]);
        // Zero, non-ASCII units and units above 16 bits become byte 1, which strtod_l cannot
        // accept, so parsing stops there without dropping any unit, and consumed still indexes the
        // wide text one to one.
        buf[i] = (u > 0 && u < 0x80) ? static_cast<char>(u) : '\x01';
    }
    buf[length] = 0;
    char* end = buf;
    double value = 0.0;
    // If the "C" locale is unavailable, end stays at buf, so consumed is 0 and callers treat the
    // text as not a number.
    locale_t loc = wqformat::ClassicLocale();
    if (loc != static_cast<locale_t>(0))
        value = strtod_l(buf, &end, loc);
    *consumed = static_cast<int>(end - buf);
    delete[] heap;
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Character classes

bool WqString::IsSpaceChar(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

bool WqString::IsDigitChar(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool WqString::IsControlChar(wchar_t c)
{
    // Covers the C0 range, DEL and the C1 range 0x80 to 0x9F.
    unsigned u = UnitValue(c);
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

wchar_t WqString::ToLowerChar(wchar_t c)
{
    // Only ASCII letters change case; every other unit is returned unchanged, and all
    // case-insensitive methods here rely on this.
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

wchar_t WqString::ToUpperChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
}

// ---------------------------------------------------------------------------
// Construction, assignment, access

WqString::WqString() = default;

WqString::WqString(const WqString& other)
{
    // A null source leaves this string null, so a copy keeps the difference between null and
    // empty.
    if (other.m_text)
        Set(other.m_text, other.GetLengthConst());
}

// Takes the buffer without copying and leaves the source null; the 8-bit cache is not carried
// over.
WqString::WqString(WqString&& other) noexcept
    : m_text(other.m_text), m_length(other.m_length), m_capacity(other.m_capacity), m_tokenPos(0), m_ascii(nullptr)
{
    other.m_text = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
    other.m_tokenPos = 0;
}

WqString::WqString(const wchar_t* text)
{
    Set(text, -1);
}

WqString::WqString(const char* text)
{
    if (!text)
        return;
    int n = CountBytes(text);
    if (n < 0)
        return;
    // Each byte widens to the unit of the same value, so bytes 0x80 to 0xFF become units 0x80 to
    // 0xFF rather than being decoded as multibyte text.
    wchar_t* buf = AllocUnits(n + 1);
    if (!buf)
        return;
    // A byte is the code unit of the same value (unsigned widening).
    for (int i = 0; i < n; ++i)
        buf[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    buf[n] = 0;
    TakeBuffer(buf, n, n + 1);
}

WqString::WqString(const gzn::String& text)
{
    // An empty foundation string gives an empty, non-null string.
    Set(text.c_str(), static_cast<int>(text.size() < static_cast<size_t>(INT_MAX) ? text.size() : 0));
}

WqString::WqString(int value)
{
    *this = FromInt(value);
}

WqString::WqString(wchar_t c)
{
    // A unit that masks to 0 gives an empty, non-null string.
    wchar_t buf[2] = {Unit16(c), 0};
    Set(buf, -1);
}

WqString::~WqString()
{
    FreeAll();
}

WqString WqString::FromUnits(const wchar_t* text, int n)
{
    WqString result;
    // A negative count is treated as 0, so on success the result is always an allocated, non-null
    // string, empty when n is 0; only a failed allocation leaves it null.
    if (n < 0)
        n = 0;
    wchar_t* buf = AllocUnits(n + 1);
    if (!buf)
        return result;
    if (n > 0)
        std::memcpy(buf, text, static_cast<size_t>(n) * sizeof(wchar_t));
    buf[n] = 0;
    result.TakeBuffer(buf, n, n + 1);
    return result;
}

void WqString::FreeAll()
{
    // Frees the 8-bit cache as well, which TakeBuffer leaves alone.
    delete[] m_text;
    delete[] m_ascii;
    m_text = nullptr;
    m_ascii = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void WqString::TakeBuffer(wchar_t* buffer, int length, int capacity)
{
    // Takes ownership of buffer, which must come from new[], and frees the old text.
    delete[] m_text;
    m_text = buffer;
    m_length = length;
    m_capacity = capacity;
}

WqString& WqString::operator=(const WqString& other)
{
    // Copies with the source's length, so embedded content past a terminator is not copied; a null
    // source makes this string null.
    if (this != &other)
        Set(other.m_text, other.m_text ? other.GetLengthConst() : -1);
    m_tokenPos = 0;
    return *this;
}

WqString& WqString::operator=(WqString&& other) noexcept
{
    if (this != &other) {
        delete[] m_text;
        m_text = other.m_text;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        other.m_text = nullptr;
        other.m_length = 0;
        other.m_capacity = 0;
        other.m_tokenPos = 0;
    }
    m_tokenPos = 0;
    return *this;
}

WqString& WqString::operator=(const wchar_t* text)
{
    // Assigning the string's own pointer is skipped, since Set frees the old buffer before the
    // copy would finish.
    if (text != m_text || text == nullptr) {
        Set(text, -1);
    }
    m_tokenPos = 0;
    return *this;
}

bool WqString::Set(const wchar_t* text, int length)
{
    // Null text makes a null string and counts as success.
    if (!text) {
        delete[] m_text;
        m_text = nullptr;
        m_length = 0;
        m_capacity = 0;
        return true;
    }
    if (length < 0) {
        length = CountUnits(text);
        if (length < 0) {
            Set(nullptr);
            return false;
        }
    }
    if (length >= INT_MAX) {
        Set(nullptr);
        return false;
    }
    wchar_t* buf = AllocUnits(length + 1);
    if (!buf) {
        Set(nullptr);
        return false;
    }
    int n = 0;
    // Copies up to length units but stops at a terminator. The capacity still stays length + 1 and
    // the rest is zero-filled, so a stated length beyond the text gives a shorter string with
    // spare room.
    while (n < length && text[n] != 0) {
        buf[n] = Unit16(text[n]);
        if (buf[n] == 0)
            break;  // a unit outside 16 bits that masks to zero ends the text
        ++n;
    }
    for (int i = n; i <= length; ++i)
        buf[i] = 0;
    TakeBuffer(buf, n, length + 1);
    return true;
}

const wchar_t* WqString::GetPtr() const
{
    return m_text ? m_text : kEmptyText;
}

int WqString::GetLength()
{
    if (!m_text)
        return 0;
    // Caches the recount, which the const variant cannot do.
    if (m_length < 0)
        m_length = GetLengthConst();
    return m_length;
}

int WqString::GetLengthConst() const
{
    if (!m_text)
        return 0;
    if (m_length >= 0)
        return m_length;
    int n = 0;
    // Counting is bounded by the capacity, so a buffer written through GetBufferForWrite without a
    // terminator is not read past its end.
    while (n < m_capacity && m_text[n] != 0)
        ++n;
    return n;
}

wchar_t* WqString::GetBufferForWrite()
{
    // Marks the length unknown because the caller may move the terminator; the next length query
    // recounts.
    m_length = -1;
    return m_text;
}

bool WqString::SetBufferSize(int n)
{
    // Requesting the current capacity is a no-op. Otherwise a new buffer is allocated even when
    // shrinking.
    if (n == m_capacity && m_text)
        return true;
    if (n <= 0)
        return false;
    wchar_t* buf = AllocUnits(n);
    if (!buf)
        return false;
    int len = GetLengthConst();
    int copy = len < n ? len : n;
    if (m_text && copy > 0)
        std::memcpy(buf, m_text, static_cast<size_t>(copy) * sizeof(wchar_t));
    else
        copy = 0;
    // New room is zero-filled so that a caller writing into it never meets stale data.
    for (int i = copy; i < n; ++i)
        buf[i] = 0;
    // The last slot is forced to 0, so shrinking cuts the text one short of n. For example,
    // "hello" with n 3 copies "hel" and then becomes "he".
    buf[n - 1] = 0;
    TakeBuffer(buf, -1, n);
    return true;
}

bool WqString::IsEmpty() const
{
    return !m_text || m_text[0] == 0;
}

bool WqString::IsBlank() const
{
    if (!m_text)
        return true;
    for (const wchar_t* p = m_text; *p; ++p) {
        // Only space, tab, LF and CR count as blank here, unlike IsSpaceChar, which also accepts
        // VT and FF.
        if (*p != L' ' && *p != L'\t' && *p != L'\n' && *p != L'\r')
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Comparison

bool WqString::operator==(const WqString& other) const
{
    return *this == other.m_text;
}

bool WqString::operator==(const wchar_t* other) const
{
    if (m_text && other) {
        const wchar_t* a = m_text;
        const wchar_t* b = other;
        // Units are compared masked to 16 bits. The loop stops at this string's terminator, and
        // equality then needs the other text to end at the same point.
        while (*a && UnitValue(*a) == UnitValue(*b)) {
            ++a;
            ++b;
        }
        return *a == 0 && *b == 0;
    }
    // Null equals only null, so an empty non-null string differs from a null one.
    return m_text == nullptr && other == nullptr;
}

namespace {
// Three-way comparison by unsigned code units of at most n units (n < 0: unlimited).
int CompareUnits(const wchar_t* a, const wchar_t* b, long long n)
{
    // A shorter text compares less, because its terminator 0 is below any unit of the longer text.
    for (long long i = 0; n < 0 || i < n; ++i) {
        unsigned ua = UnitValue(a[i]);
        unsigned ub = UnitValue(b[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (ua == 0)
            return 0;
    }
    return 0;
}
}  // namespace

bool WqString::operator<(const WqString& other) const
{
    return CompareUnits(GetPtr(), other.GetPtr(), -1) < 0;
}

bool WqString::operator>(const WqString& other) const
{
    return CompareUnits(GetPtr(), other.GetPtr(), -1) > 0;
}

int WqString::Compare(const WqString& other, int n) const
{
    if (m_text && other.m_text)
        return CompareUnits(m_text, other.m_text, n);
    if (!m_text && !other.m_text)
        return 0;
    // A null string sorts before every non-null string, the empty one included.
    return m_text ? 1 : -1;
}

int WqString::CompareNoCase(const WqString& other, int n) const
{
    if (!m_text || !other.m_text) {
        if (!m_text && !other.m_text)
            return 0;
        return m_text ? 1 : -1;
    }
    const wchar_t* a = m_text;
    const wchar_t* b = other.m_text;
    for (long long i = 0; n < 0 || i < n; ++i) {
        // The end of either text is checked before folding, so a shorter text sorts first whatever
        // its case.
        if (a[i] == 0 || b[i] == 0) {
            if (a[i] == 0 && b[i] == 0)
                return 0;
            return a[i] != 0 ? 1 : -1;
        }
        unsigned ua = UnitValue(ToUpperChar(a[i]));
        unsigned ub = UnitValue(ToUpperChar(b[i]));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

bool WqString::BeginsWith(const WqString& prefix) const
{
    // Null matches only null. An empty prefix matches any non-null string, because the loop runs
    // zero times.
    if (!m_text || !prefix.m_text)
        return !m_text && !prefix.m_text;
    int m = prefix.GetLengthConst();
    for (int i = 0; i < m; ++i) {
        if (m_text[i] != prefix.m_text[i])
            return false;  // also stops at this string's terminator
    }
    return true;
}

// ---------------------------------------------------------------------------
// Search and character tests

int WqString::Find(const WqString& sub, int start, bool forward, bool caseSensitive) const
{
    const int n = GetLengthConst();
    const int m = sub.GetLengthConst();
    // A start of -1 means the last position where sub still fits, which suits a backward search.
    if (start == -1)
        start = n - m;
    // A start where sub would run past the end gives -1 even for a backward search; for example,
    // "abc" searched backward for "bc" from 2 fails, while from -1 it starts at 1.
    if (n <= 0 || m <= 0 || start < 0 || start >= n || static_cast<long long>(start) + m > n)
        return -1;
    const wchar_t* t = m_text;
    const wchar_t* s = sub.m_text;
    auto matches = [&](int pos) {
        for (int k = 0; k < m; ++k) {
            wchar_t a = t[pos + k];
            wchar_t b = s[k];
            if (a == b)
                continue;
            if (caseSensitive || ToUpperChar(a) != ToUpperChar(b))
                return false;
        }
        return true;
    };
    if (forward) {
        for (int pos = start; pos <= n - m; ++pos)
            if (matches(pos))
                return pos;
    } else {
        for (int pos = start; pos >= 0; --pos)
            if (matches(pos))
                return pos;
    }
    return -1;
}

int WqString::Find(wchar_t c, int start, bool forward, bool caseSensitive) const
{
    const int n = GetLengthConst();
    if (start == -1)
        start = n - 1;
    if (start < 0 || start >= n)
        return -1;
    // When case is ignored, both sides are lowered, so only ASCII letters match across case.
    const wchar_t want = caseSensitive ? c : ToLowerChar(c);
    if (forward) {
        for (int i = start; i < n; ++i)
            if ((caseSensitive ? m_text[i] : ToLowerChar(m_text[i])) == want)
                return i;
    } else {
        for (int i = start; i >= 0; --i)
            if ((caseSensitive ? m_text[i] : ToLowerChar(m_text[i])) == want)
                return i;
    }
    return -1;
}

int WqString::CountChar(wchar_t c, int start, bool forward) const
{
    const int n = GetLengthConst();
    // As in Find, -1 means the last unit. The count covers the units from start to the end, or
    // down to the beginning when searching backward.
    if (start == -1)
        start = n - 1;
    if (start < 0 || start >= n)
        return 0;
    int count = 0;
    if (forward) {
        for (int i = start; i < n; ++i)
            count += m_text[i] == c;
    } else {
        for (int i = start; i >= 0; --i)
            count += m_text[i] == c;
    }
    return count;
}

int WqString::FindFirstNumber() const
{
    const int n = GetLengthConst();
    for (int i = 0; i < n; ++i) {
        if (IsDigitChar(m_text[i])) {
            // A sign directly before the first digit is included: "x=-4" gives 2.
            if (i > 0 && (m_text[i - 1] == L'+' || m_text[i - 1] == L'-'))
                return i - 1;
            return i;
        }
    }
    return -1;
}

bool WqString::IsNumber(bool allowFortranExponent) const
{
    if (IsEmpty())
        return false;
    // Only the set of characters is checked, not their order. Spaces may surround the text, but a
    // space between two non-space characters rejects it, so "1 2" fails.
    bool seen = false;
    bool gap = false;
    for (const wchar_t* p = m_text; *p; ++p) {
        wchar_t c = *p;
        if (IsSpaceChar(c)) {
            if (seen)
                gap = true;
            continue;
        }
        if (gap)
            return false;
        seen = true;
        if (IsDigitChar(c) || c == L'+' || c == L'-' || c == L'.' || c == L'E' || c == L'e')
            continue;
        if (allowFortranExponent && (c == L'D' || c == L'd'))
            continue;
        return false;
    }
    return true;
}

int WqString::GetHashValue() const
{
    if (IsEmpty())
        return 0;
    // A multiplicative hash over the 16-bit units with a multiplier that changes at each unit.
    // Empty and null both give 0.
    uint32_t h = 0;
    uint32_t b = 63689u;
    for (const wchar_t* p = m_text; *p; ++p) {
        h = h * b + static_cast<uint32_t>(UnitValue(*p));
        b = b * 378551u;
    }
    return static_cast<int>(h);
}

// ---------------------------------------------------------------------------
// Conversions

gzn::String WqString::ToGznString() const
{
    return gzn::String(GetPtr());
}

const char* WqString::GetAscii()
{
    // The cached copy is rebuilt on every call, so a pointer returned earlier becomes invalid once
    // this is called again or the string is destroyed.
    delete[] m_ascii;
    m_ascii = nullptr;
    if (!m_text)
        return nullptr;
    const int n = GetLength();
    for (int i = 0; i < n; ++i) {
        // A string with any unit above 0xFF has no 8-bit form and gives null, with no partial
        // result.
        if (UnitValue(m_text[i]) > 0xFF)
            return nullptr;  // no 8-bit form
    }
    m_ascii = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (!m_ascii)
        return nullptr;
    for (int i = 0; i < n; ++i)
        m_ascii[i] = static_cast<char>(static_cast<unsigned char>(UnitValue(m_text[i])));
    m_ascii[n] = 0;
    return m_ascii;
}

bool WqString::GetAsciiString(char* buffer, int size) const
{
    if (!buffer || size < 0)
        return false;
    // The buffer is cleared first, so units left after a stop read as terminators.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (m_text) {
        const int n = GetLengthConst();
        // Units without an 8-bit form end the conversion; what came before stays.
        for (int i = 0; i < n && i < size; ++i) {
            unsigned u = UnitValue(m_text[i]);
            if (u > 0xFF)
                break;
            buffer[i] = static_cast<char>(static_cast<unsigned char>(u));
        }
    }
    buffer[size] = 0;
    return true;
}

char* WqString::ToUTF8(int& byteCount) const
{
    // byteCount counts the terminator, and stays -1 when no buffer is returned. The caller owns
    // the result and frees it with delete[].
    byteCount = -1;
    const int n = GetLengthConst();
    // Null and empty strings both give a one-byte buffer holding only the terminator.
    if (n <= 0) {
        char* out = new (std::nothrow) char[1];
        if (!out)
            return nullptr;
        out[0] = 0;
        byteCount = 1;
        return out;
    }
    bool plain = true;
    // Printable ASCII is copied byte for byte; anything else, including control units, takes the
    // encoding path.
    for (int i = 0; i < n && plain; ++i) {
        unsigned u = UnitValue(m_text[i]);
        plain = u >= 32 && u <= 126;
    }
    if (plain) {
        char* out = new (std::nothrow) char[static_cast<size_t>(n) + 1];
        if (!out)
            return nullptr;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<char>(m_text[i]);
        out[n] = 0;
        byteCount = n + 1;
        return out;
    }
    // Four bytes per unit covers the worst case: a single unit needs at most three bytes, and a
    // surrogate pair needs four bytes for two units.
    const long long size = 4LL * n + 1;
    if (size > INT_MAX)
        return nullptr;
    char* out = new (std::nothrow) char[static_cast<size_t>(size)]();
    if (!out)
        return nullptr;
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    long long k = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t cp = UnitValue(m_text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            uint32_t lo = UnitValue(m_text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // A high unit 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, written as four bytes.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                // A high surrogate without a low one becomes U+FFFD, and the next unit is still
                // encoded on its own.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            o[k++] = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            o[k++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            o[k++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o[k++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            o[k++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            o[k++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            o[k++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            o[k++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            o[k++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            o[k++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
    }
    byteCount = static_cast<int>(k) + 1;
    return out;
}

bool WqString::ToBool(bool defaultValue) const
{
    if (IsBlank())
        return defaultValue;
    // Only the first unit decides, so "Yes", "yellow" and "1000" are all true. Leading blanks are
    // not skipped, so " 1" gives the default.
    switch (m_text[0]) {
    case L'0': case L'F': case L'N': case L'f': case L'n':
        return false;
    case L'1': case L'T': case L'Y': case L't': case L'y':
        return true;
    default:
        return defaultValue;
    }
}

int WqString::ToInt(int defaultValue) const
{
    if (IsEmpty())
        return defaultValue;
    const wchar_t* p = m_text;
    // Leading whitespace and one sign are accepted. Digits stop at the first non-digit, so "12abc"
    // gives 12.
    while (IsSpaceChar(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    if (!IsDigitChar(*p))
        return defaultValue;
    long long value = 0;
    for (; IsDigitChar(*p); ++p) {
        value = value * 10 + (*p - L'0');
        // Allowing INT_MAX + 1 lets "-2147483648" reach INT_MIN. The check after negation then
        // rejects "2147483648".
        if (value > static_cast<long long>(INT_MAX) + 1)
            return defaultValue;  // out of the int range: not a usable number
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

double WqString::ToDouble(double defaultValue) const
{
    if (IsEmpty())
        return defaultValue;
    const int n = GetLengthConst();
    int consumed = 0;
    double value = ParseDouble(m_text, n, &consumed);
    // Only trailing whitespace may follow the number, so "1.5 " parses and "1.5x" gives the
    // default. A text of whitespace alone parses nothing but passes this loop, so it gives 0.0.
    for (int i = consumed; i < n; ++i) {
        if (!IsSpaceChar(m_text[i]))
            return defaultValue;
    }
    return value;
}

float WqString::ToFloat(float defaultValue) const
{
    if (IsEmpty())
        return defaultValue;
    const int n = GetLengthConst();
    int consumed = 0;
    double value = ParseDouble(m_text, n, &consumed);
    for (int i = consumed; i < n; ++i) {
        if (!IsSpaceChar(m_text[i]))
            return defaultValue;
    }
    // Parsed as double and then narrowed, so values beyond the float range do not give the
    // default.
    return static_cast<float>(value);
}

WqString WqString::FromInt(int value)
{
    wchar_t buf[16];
    wchar_t* p = buf + 15;
    *p = 0;
    // Negating in long long keeps INT_MIN exact. Digits are written backward from the end, so -305
    // fills '5', '0', '3' and then '-'.
    long long v = value;
    bool negative = v < 0;
    if (negative)
        v = -v;
    do {
        *--p = static_cast<wchar_t>(L'0' + (v % 10));
        v /= 10;
    } while (v != 0);
    if (negative)
        *--p = L'-';
    return WqString(p);
}

// ---------------------------------------------------------------------------
// Copies and parts

WqString WqString::operator+(const WqString& other) const
{
    // A null operand yields a copy of the other one, and two nulls give null.
    if (!m_text)
        return other.m_text ? WqString(other) : WqString();
    if (!other.m_text)
        return WqString(*this);
    const long long a = GetLengthConst();
    const long long b = other.GetLengthConst();
    WqString result;
    if (a + b + 1 > INT_MAX)
        return result;  // cannot be represented: a null string, as for a failed allocation
    wchar_t* buf = AllocUnits(static_cast<int>(a + b + 1));
    if (!buf)
        return result;
    std::memcpy(buf, m_text, static_cast<size_t>(a) * sizeof(wchar_t));
    std::memcpy(buf + a, other.m_text, static_cast<size_t>(b) * sizeof(wchar_t));
    buf[a + b] = 0;
    result.TakeBuffer(buf, static_cast<int>(a + b), static_cast<int>(a + b + 1));
    return result;
}

WqString WqString::GetLower() const
{
    WqString copy(*this);
    copy.MakeLower();
    return copy;
}

WqString WqString::GetUpper() const
{
    WqString copy(*this);
    copy.MakeUpper();
    return copy;
}

WqString WqString::GetTrimmed() const
{
    WqString copy(*this);
    copy.Trim(false);
    return copy;
}

WqString WqString::Mid(int start, int n) const
{
    const int len = GetLengthConst();
    if (start < 0 || start >= len)
        return FromUnits(nullptr, 0);
    const int rest = len - start;
    if (n < 0 || n > rest)
        n = rest;
    return FromUnits(m_text + start, n);
}

WqString WqString::Left(int n) const
{
    return Mid(0, n);
}

WqString WqString::Right(int n) const
{
    const int len = GetLengthConst();
    // Right(2) on "abcde" starts at 3 and gives "de". A count larger than the length starts at 0,
    // and a negative count puts start past the end, which gives an empty string.
    long long start = static_cast<long long>(len) - n;
    if (start < 0)
        start = 0;
    if (start > len)
        return FromUnits(nullptr, 0);
    return Mid(static_cast<int>(start), n);
}

WqString WqString::GetSubString(int start, int end) const
{
    const int len = GetLengthConst();
    // end is inclusive, and a negative end means the last unit; GetSubString(1, 3) on "abcde" is
    // "bcd".
    if (end < 0)
        end = len - 1;
    if (start < 0 || start >= len || end < start || end >= len)
        return FromUnits(nullptr, 0);
    return Mid(start, end - start + 1);
}

WqString WqString::GetRemainder() const
{
    const int len = GetLengthConst();
    // Returns what the token cursor has not yet passed, without moving it.
    if (m_tokenPos < 0 || m_tokenPos >= len)
        return FromUnits(nullptr, 0);
    return Mid(m_tokenPos, -1);
}

// ---------------------------------------------------------------------------
// In-place editing

WqString& WqString::operator+=(const WqString& other)
{
    if (other.IsEmpty())
        return *this;
    const int b = other.GetLengthConst();
    // Appends in place when the length is known and the capacity, which counts the terminator, has
    // room for it. Otherwise a joined copy is built and its buffer taken.
    if (m_text && m_length >= 0 && static_cast<long long>(m_length) + b < m_capacity) {
        std::memmove(m_text + m_length, other.m_text, static_cast<size_t>(b) * sizeof(wchar_t));
        m_length += b;
        m_text[m_length] = 0;
        return *this;
    }
    // If the join fails, joined is null and this string becomes null too.
    WqString joined = *this + other;
    delete[] m_text;
    m_text = joined.m_text;
    m_length = joined.m_length;
    m_capacity = joined.m_capacity;
    joined.m_text = nullptr;
    joined.m_capacity = 0;
    joined.m_length = 0;
    return *this;
}

WqString& WqString::operator+=(const wchar_t* text)
{
    WqString joined = *this + WqString(text);
    delete[] m_text;
    m_text = joined.m_text;
    m_length = joined.m_length;
    m_capacity = joined.m_capacity;
    joined.m_text = nullptr;
    joined.m_capacity = 0;
    joined.m_length = 0;
    return *this;
}

void WqString::MakeLower()
{
    if (!m_text)
        return;
    for (wchar_t* p = m_text; *p; ++p)
        *p = ToLowerChar(*p);
}

void WqString::MakeUpper()
{
    if (!m_text)
        return;
    for (wchar_t* p = m_text; *p; ++p)
        *p = ToUpperChar(*p);
}

void WqString::Trim(bool alsoControl)
{
    if (!m_text)
        return;
    TrimLeft(alsoControl);
    TrimRight(alsoControl);
}

void WqString::TrimLeft(bool alsoControl)
{
    if (!m_text)
        return;
    const int len = GetLengthConst();
    int skip = 0;
    // With alsoControl, control units are stripped as well, which the plain whitespace test would
    // keep.
    while (skip < len && (IsSpaceChar(m_text[skip]) || (alsoControl && IsControlChar(m_text[skip]))))
        ++skip;
    if (skip > 0)
        std::memmove(m_text, m_text + skip, static_cast<size_t>(len - skip + 1) * sizeof(wchar_t));
    m_length = len - skip;
}

void WqString::TrimRight(bool alsoControl)
{
    if (!m_text)
        return;
    int len = GetLengthConst();
    while (len > 0 && (IsSpaceChar(m_text[len - 1]) || (alsoControl && IsControlChar(m_text[len - 1]))))
        --len;
    // The buffer is kept; only the terminator moves.
    m_text[len] = 0;
    m_length = len;
}

int WqString::Replace(const WqString& from, const WqString& to, int maxCount, bool caseSensitive)
{
    const int m = from.GetLengthConst();
    if (m <= 0 || !m_text)
        return 0;
    const int n = GetLengthConst();
    const int t = to.GetLengthConst();
    // First pass: find the occurrences in the text as it is, so that inserted text
    // is never searched again and the result is allocated once.
    int count = 0;
    long long newLength = n;
    // Matches are found left to right without overlap, because the search resumes after each
    // match; "aaa" with "aa" replaced by "b" gives "ba". A maxCount of 0 or below means no limit.
    for (int pos = Find(from, 0, true, caseSensitive); pos >= 0;
         pos = (pos + m < n) ? Find(from, pos + m, true, caseSensitive) : -1) {
        ++count;
        newLength += t - m;
        if (maxCount > 0 && count >= maxCount)
            break;
    }
    if (count == 0)
        return 0;
    // When the result is too long, or the allocation below fails, the string is left unchanged and
    // 0 is returned.
    if (newLength + 1 > INT_MAX)
        return 0;
    wchar_t* buf = AllocUnits(static_cast<int>(newLength + 1));
    if (!buf)
        return 0;
    long long k = 0;
    int done = 0;
    int copied = 0;
    // The second pass repeats the same searches on the unchanged text and copies the gaps between
    // matches, with each match replaced by to.
    for (int pos = Find(from, 0, true, caseSensitive); pos >= 0 && done < count;
         pos = (pos + m < n) ? Find(from, pos + m, true, caseSensitive) : -1) {
        std::memcpy(buf + k, m_text + copied, static_cast<size_t>(pos - copied) * sizeof(wchar_t));
        k += pos - copied;
        if (t > 0)
            std::memcpy(buf + k, to.m_text, static_cast<size_t>(t) * sizeof(wchar_t));
        k += t;
        copied = pos + m;
        ++done;
    }
    std::memcpy(buf + k, m_text + copied, static_cast<size_t>(n - copied) * sizeof(wchar_t));
    k += n - copied;
    buf[k] = 0;
    TakeBuffer(buf, static_cast<int>(k), static_cast<int>(newLength + 1));
    return count;
}

int WqString::ReplaceChar(wchar_t from, wchar_t to, int maxCount, bool caseSensitive)
{
    if (IsEmpty())
        return 0;
    const int n = GetLengthConst();
    const wchar_t want = caseSensitive ? from : ToLowerChar(from);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        wchar_t c = caseSensitive ? m_text[i] : ToLowerChar(m_text[i]);
        if (c == want) {
            // Replacing with a unit that masks to 0 cuts the text at the first replacement.
            m_text[i] = Unit16(to);
            ++count;
            if (maxCount > 0 && count >= maxCount)
                break;
        }
    }
    if (Unit16(to) == 0 && count > 0)
        m_length = -1;  // the terminator moved
    return count;
}

int WqString::RemoveChar(wchar_t c)
{
    if (IsEmpty() || c == 0)
        return 0;
    const int n = GetLengthConst();
    int k = 0;
    for (int i = 0; i < n; ++i) {
        // Compacts in place first. If the exact-size reallocation below fails, the compacted text
        // stays in the old, larger buffer.
        if (m_text[i] != c)
            m_text[k++] = m_text[i];
    }
    const int removed = n - k;
    m_text[k] = 0;
    m_length = k;
    if (removed > 0) {
        wchar_t* buf = AllocUnits(k + 1);
        if (buf) {
            std::memcpy(buf, m_text, static_cast<size_t>(k + 1) * sizeof(wchar_t));
            TakeBuffer(buf, k, k + 1);
        }
    }
    return removed;
}

void WqString::Truncate(int index)
{
    // The caller keeps the index inside the buffer; an index outside it is ignored
    // rather than written past the allocation.
    if (!m_text || index < 0 || index >= m_capacity)
        return;
    m_text[index] = 0;
    m_length = -1;
}

bool WqString::TruncateAtChar(wchar_t c, int start, bool forward)
{
    // The search is always case-sensitive, and start and direction follow Find, with -1 meaning
    // the last unit.
    const int pos = Find(c, start, forward, true);
    if (pos < 0)
        return false;
    m_text[pos] = 0;
    m_length = -1;
    return true;
}

bool WqString::TruncateAtChar(char c, int start, bool forward)
{
    // The byte widens unsigned, the same way as in the char constructor.
    return TruncateAtChar(static_cast<wchar_t>(static_cast<unsigned char>(c)), start, forward);
}

// ---------------------------------------------------------------------------
// Tokenising

WqString WqString::GetFirstToken()
{
    // Each First variant rewinds the shared cursor, and the matching Next variant continues from
    // where the last call stopped.
    m_tokenPos = 0;
    return GetNextToken();
}

WqString WqString::GetNextToken()
{
    const int len = GetLength();
    if (m_tokenPos < 0)
        m_tokenPos = 0;
    // Leading spaces and tabs are skipped. The token then runs from its first unit to the next
    // space, tab or comma, and the cursor moves past that separator, so "a, b" gives "a" and then
    // "b".
    while (m_tokenPos < len && (m_text[m_tokenPos] == L' ' || m_text[m_tokenPos] == L'\t'))
        ++m_tokenPos;
    const int s = m_tokenPos;
    // When nothing is left, an empty, non-null string is returned; GetNumIntegers relies on this
    // to end its loop.
    if (s >= len)
        return FromUnits(nullptr, 0);
    int stop = s + 1;
    while (stop < len && !IsTokenSeparator(m_text[stop]))
        ++stop;
    int n = stop - s;
    m_tokenPos = stop + 1;
    // Up to two trailing line-end units are cut, so "1.5\r\n" read as the last token gives "1.5".
    if (n > 0 && IsLineEnd(m_text[s + n - 1])) {
        --n;
        if (n >= 2 && IsLineEnd(m_text[s + n - 1]))
            --n;
    }
    return FromUnits(m_text + s, n);
}

WqString WqString::GetFirstToken(wchar_t delimiter, bool* found)
{
    m_tokenPos = 0;
    return GetNextToken(delimiter, found);
}

WqString WqString::GetFirstToken(const WqString& delimiter, bool* found)
{
    m_tokenPos = 0;
    return GetNextToken(delimiter, found);
}

WqString WqString::GetNextToken(wchar_t delimiter, bool* found)
{
    if (found)
        *found = true;
    const int len = GetLength();
    if (m_tokenPos < 0)
        m_tokenPos = 0;
    // Past the end the result is null and found is false. Adjacent delimiters give empty tokens,
    // so "a;;b" split at ';' gives "a", "", then "b", with found false for "b".
    if (m_tokenPos >= len) {
        if (found)
            *found = false;
        return WqString();
    }
    int stop = Find(delimiter, m_tokenPos, true, true);
    if (stop < 0) {
        if (found)
            *found = false;
        stop = len;
    }
    WqString result = FromUnits(m_text + m_tokenPos, stop - m_tokenPos);
    m_tokenPos = stop + 1;
    return result;
}

WqString WqString::GetNextToken(const WqString& delimiter, bool* found)
{
    if (found)
        *found = true;
    const int len = GetLength();
    if (m_tokenPos < 0)
        m_tokenPos = 0;
    if (m_tokenPos >= len) {
        if (found)
            *found = false;
        return WqString();
    }
    const int dl = delimiter.GetLengthConst();
    // An empty delimiter never matches, so the whole rest of the text is returned as one token
    // with found false.
    int stop = dl > 0 ? Find(delimiter, m_tokenPos, true, true) : -1;
    if (stop < 0) {
        if (found)
            *found = false;
        stop = len;
    }
    WqString result = FromUnits(m_text + m_tokenPos, stop - m_tokenPos);
    // The cursor moves past the whole delimiter. After the last token it moves to the end of the
    // text.
    long long next = static_cast<long long>(stop) + (stop < len ? dl : 0);
    m_tokenPos = next > INT_MAX ? INT_MAX : static_cast<int>(next);
    return result;
}

WqString WqString::GetToken(int index)
{
    // Restarts the cursor. If an earlier token is empty, that empty token is returned instead of
    // the requested one.
    WqString token = GetFirstToken();
    for (int i = 1; i <= index; ++i) {
        if (token.IsEmpty())
            break;
        token = GetNextToken();
    }
    return token;
}

int WqString::GetNumWords() const
{
    if (!m_text)
        return 0;
    int count = 0;
    wchar_t prev = L' ';
    for (const wchar_t* p = m_text; *p; ++p) {
        const wchar_t c = *p;
        // A word starts at any unit that follows a space, tab or comma, or opens the text, and is
        // not a blank or a line end. Both "a, b" and "a,b" count 2.
        if (IsTokenSeparator(prev) && c != L' ' && c != L'\t' && !IsLineEnd(c))
            ++count;
        prev = c;
    }
    return count;
}

int WqString::GetNumTokens() const
{
    if (!m_text)
        return 0;
    int count = 0;
    wchar_t prev = L' ';
    for (const wchar_t* p = m_text; *p; ++p) {
        const wchar_t c = *p;
        // Unlike GetNumWords, commas do not separate here but line ends do, so "a,b" counts 1 and
        // "a\nb" counts 2.
        const bool sepPrev = prev == L' ' || prev == L'\t' || IsLineEnd(prev);
        if (sepPrev && c != L' ' && c != L'\t' && !IsLineEnd(c))
            ++count;
        prev = c;
    }
    return count;
}

int WqString::GetNumIntegers()
{
    int count = 0;
    // Uses the token cursor and leaves it at the end. Counting stops at the first empty token, and
    // any token holding a '.' is skipped.
    for (WqString token = GetFirstToken(); !(token == L""); token = GetNextToken()) {
        if (token.Find(L'.', 0, true, true) >= 0)
            continue;
        bool ok = true;
        bool seen = false;
        bool gap = false;
        for (const wchar_t* p = token.GetPtr(); *p && ok; ++p) {
            const wchar_t c = *p;
            if (IsSpaceChar(c)) {
                if (seen)
                    gap = true;
                continue;
            }
            if (gap)
                ok = false;
            seen = true;
            // Only digits, signs and E are checked, not their order, in the same way as IsNumber.
            if (!(IsDigitChar(c) || c == L'+' || c == L'-' || c == L'E' || c == L'e'))
                ok = false;
        }
        if (ok && seen)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Formatting

WqString WqString::Format(const char* format, ...)
{
    WqString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

WqString WqString::Format(const wchar_t* format, ...)
{
    WqString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

void WqString::FormatV(const char* format, va_list args)
{
    // Formatting resets the token cursor. A null format makes the string null rather than empty.
    m_tokenPos = 0;
    if (!format) {
        Set(nullptr);
        return;
    }
    wqformat::Buffer out;
    wqformat::FormatNarrow(out, format, args);
    // The formatted units are copied with their counted length, so the result does not depend on a
    // terminator in the helper's buffer.
    Set(out.units, out.count);
}

void WqString::FormatV(const wchar_t* format, va_list args)
{
    m_tokenPos = 0;
    if (!format) {
        Set(nullptr);
        return;
    }
    wqformat::Buffer out;
    wqformat::FormatWide(out, format, args);
    Set(out.units, out.count);
}

WqString WqString::FromFormatV(const wchar_t* format, va_list args)
{
    // A static form of the wide FormatV for callers that already hold a va_list.
    WqString result;
    result.FormatV(format, args);
    return result;
}
