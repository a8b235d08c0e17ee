/*
 * Wraps C stdio streams for opening and reading the grid storage files: WqFile turns flag bits
 * into an fopen mode and opens the name as UTF-8 bytes, and the text and binary subclasses layer
 * their decoding on top. WqASCIIFile reads single bytes or 16-bit units, handles a byte-order mark
 * and CR LF, and keeps one pushed-back unit in m_pending that Open, Close and SeekToEnd clear.
 * WqBinaryFile reverses the bytes of each element it reads when swapping is on. The free functions
 * test access, find names without regard to case and split paths at either kind of slash.
 */
#include "LibUnstructGrid/storage/WqOFile.h"

#include "LibCore/gznString.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFileNames.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The bytes of a name for the file-system calls (file names round-trip exactly); null when
// it cannot be made.
std::unique_ptr<char[]> Utf8Name(const WqString& name)
{
    // A null string pointer is encoded as an empty name rather than read.
    const wchar_t* p = name.GetPtr();
    const std::string bytes =
        qplatform::encodeFileNameUtf8(p ? std::wstring(p, static_cast<size_t>(name.GetLengthConst())) : std::wstring());
    // One extra byte holds the terminator copied from c_str().
    std::unique_ptr<char[]> out(new (std::nothrow) char[bytes.size() + 1]);
    if (out)
        std::memcpy(out.get(), bytes.c_str(), bytes.size() + 1);
    return out;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

WqString MakeString(const std::wstring& s)
{
    WqString out;
    out.Set(s.c_str(), static_cast<int>(s.size()));
    return out;
}

// Returns the index of the last slash or backslash among the first n units, or -1 when there is
// none.
int LastSeparator(const wchar_t* p, int n)
{
    for (int i = n - 1; i >= 0; --i)
        if (IsSeparator(p[i]))
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------

WqFile::WqFile(const WqString& name, int flags) : m_name(name), m_flags(flags) {}

WqFile::~WqFile()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

// When *retry is set, the caller may reopen with every 'r' in the mode turned into 'w' if the
// first open fails; with no read, write or append flag the mode is empty, which Open rejects.
const char* WqFile::GetOpenMode(int flags, bool* retry)
{
    if (retry)
        *retry = false;
    const bool read = (flags & WQ_FILE_READ) != 0;
    const bool write = (flags & WQ_FILE_WRITE) != 0;
    const bool create = (flags & WQ_FILE_CREATE) != 0;
    const bool update = (flags & WQ_FILE_UPDATE_EXISTING) != 0;
    // The stream is always binary: this layer drops a CR before LF itself, on every platform.
    if (flags & WQ_FILE_APPEND)
        return read ? "a+b" : "ab";
    // With both create and update, an existing file is opened without truncation and only created
    // when missing.
    if (read && write) {
        if (create && update) {
            if (retry)
                *retry = true;
            return "r+b";
        }
        if (create)
            return "w+b";
        return "r+b";
    }
    if (write) {
        if (update) {
            if (retry)
                *retry = true;
            return "r+b";
        }
        return "wb";
    }
    if (read)
        return "rb";
    return "";
}

bool WqFile::Open()
{
    // Any earlier stream is closed first, so calling Open twice never leaks a handle.
    Close();
    if (m_name.IsEmpty())
        return false;
    bool retry = false;
    const char* mode = GetOpenMode(m_flags, &retry);
    if (!*mode)
        return false;
    std::unique_ptr<char[]> name = Utf8Name(m_name);
    if (!name)
        return false;
    m_stream = qplatform::openFileUtf8(name.get(), mode);
    // Example: "r+b" fails because the file does not exist, so it is retried as "w+b", which
    // creates it.
    if (!m_stream && retry) {
        std::string again(mode);
        for (char& c : again)
            if (c == 'r')
                c = 'w';
        m_stream = qplatform::openFileUtf8(name.get(), again.c_str());
    }
    return m_stream != nullptr;
}

void WqFile::Close()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

// Returns whole elements read, which is 0 for a closed stream, null buffer or non-positive size or
// count.
int WqFile::Read(void* buffer, int elementSize, int count)
{
    if (!m_stream || !buffer || elementSize <= 0 || count <= 0)
        return 0;
    return static_cast<int>(
        std::fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), m_stream));
}

int WqFile::Write(const void* data, int elementSize, int count)
{
    if (!m_stream || !data || elementSize <= 0 || count <= 0)
        return 0;
    return static_cast<int>(
        std::fwrite(data, static_cast<size_t>(elementSize), static_cast<size_t>(count), m_stream));
}

// ---------------------------------------------------------------------------------------------

WqASCIIFile::WqASCIIFile(const WqString& name, int flags) : WqFile(name, flags | WQ_FILE_TEXT) {}

WqASCIIFile::~WqASCIIFile()
{
    std::free(m_lineBuffer);
}

bool WqASCIIFile::Open()
{
    // Reset before opening so a unit pushed back from an earlier file is never returned.
    m_pending = -1;
    m_bigEndianUnits = false;
    if (!WqFile::Open())
        return false;
    // Append streams are positioned at the end, so there is no mark to look for.
    if ((m_flags & WQ_FILE_UNICODE) && (m_flags & WQ_FILE_READ) && !(m_flags & WQ_FILE_APPEND)) {
        // A byte-order mark selects the unit order and is skipped; without one the units are
        // little-endian.
        const int b0 = std::getc(m_stream);
        // A one-byte file gets b1 = EOF, fails both tests and is rewound.
        const int b1 = b0 == EOF ? EOF : std::getc(m_stream);
        if (b0 == 0xFE && b1 == 0xFF)
            m_bigEndianUnits = true;
        else if (!(b0 == 0xFF && b1 == 0xFE))
            qplatform::streamSeek(m_stream, 0, SEEK_SET);
    }
    return true;
}

void WqASCIIFile::Close()
{
    m_pending = -1;
    WqFile::Close();
}

bool WqASCIIFile::IsEOF() const
{
    // A pushed-back unit is still unread, even when the stream itself has hit end of file.
    if (m_pending >= 0)
        return false;
    return !m_stream || std::feof(m_stream) != 0;
}

bool WqASCIIFile::SeekToEnd()
{
    if (!m_stream)
        return false;
    m_pending = -1;
    const int64_t length = qplatform::streamLength(m_stream);
    if (length < 0)
        return false;
    return qplatform::streamSeek(m_stream, length, SEEK_SET);
}

// Returns the next unit, or -1 at end of file or on error; a unit from UngetUnit is returned
// first.
int WqASCIIFile::GetUnit()
{
    if (m_pending >= 0) {
        const int u = m_pending;
        m_pending = -1;
        return u;
    }
    if (!m_stream)
        return -1;
    const int b0 = getc_unlocked(m_stream);
    if (b0 == EOF)
        return -1;
    if (!(m_flags & WQ_FILE_UNICODE))
        return b0;  // the byte widens to the unit of the same value
    const int b1 = getc_unlocked(m_stream);
    if (b1 == EOF)
        return -1;  // half a unit at the end is dropped
    // Example: bytes 0x41 0x00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
    return m_bigEndianUnits ? ((b0 << 8) | b1) : ((b1 << 8) | b0);
}

bool WqASCIIFile::readLine(WqString& line, int maxChars)
{
    line = L"";
    if (!m_stream)
        return false;
    size_t n = 0;
    bool complete = false;
    bool readAny = false;
    // A negative maxChars means no limit; the limit counts units stored, including the final LF.
    const bool limited = maxChars >= 0;
    for (;;) {
        if (limited && n >= static_cast<size_t>(maxChars))
            break;
        int u = GetUnit();
        if (u < 0) {
            if (std::ferror(m_stream))
                return false;
            if (!readAny)
                return false;
            complete = true;  // a final line without line feed
            break;
        }
        readAny = true;
        // A lone CR does not end the line: it is stored as is, and the unit after it is pushed
        // back.
        if (u == L'\r') {
            const int next = GetUnit();
            if (next == L'\n')
                u = L'\n';  // CR LF becomes LF
            else if (next >= 0)
                UngetUnit(next);
        }
        // Keeps room for this unit and the terminator; capacity goes 0 to 256, then doubles to
        // 512, 1024 and so on.
        if (n + 2 > m_lineCapacity) {
            size_t cap = m_lineCapacity < 256 ? 256 : m_lineCapacity * 2;
            auto* p = static_cast<wchar_t*>(std::realloc(m_lineBuffer, cap * sizeof(wchar_t)));
            if (!p)
                return false;
            m_lineBuffer = p;
            m_lineCapacity = cap;
        }
        m_lineBuffer[n++] = static_cast<wchar_t>(u);
        if (u == L'\n') {
            complete = true;
            break;
        }
    }
    // For an empty read, line stays the empty string set at the top.
    if (n > 0) {
        m_lineBuffer[n] = 0;
        if (!line.Set(m_lineBuffer, static_cast<int>(n)))
            return false;
    }
    if (!complete) {
        // The allowance ran out: drop the rest of the line.
        const bool skipped = SkipLine();
        if (!skipped && !IsEOF())
            return false;
        // With maxChars 0 nothing is stored, so success depends only on whether a line was there
        // to skip.
        if (!readAny)
            return skipped;
    }
    return true;
}

// Returns true once an LF is consumed, or at end of file if at least one unit was read and the
// stream has no error.
bool WqASCIIFile::SkipLine()
{
    if (!m_stream)
        return false;
    bool any = false;
    for (;;) {
        const int u = GetUnit();
        if (u < 0)
            return any && !std::ferror(m_stream);
        any = true;
        if (u == L'\n')
            return true;
    }
}

// ---------------------------------------------------------------------------------------------

WqBinaryFile::WqBinaryFile(const WqString& name, int flags, bool swapBytes)
    : WqFile(name, flags), m_swapBytes(swapBytes ? 1 : 0)
{
}

int WqBinaryFile::Read(void* buffer, int elementSize, int count)
{
    const int got = WqFile::Read(buffer, elementSize, count);
    // Only the elements actually read are swapped; a short count with a stream error leaves the
    // data as read.
    if (m_swapBytes && got > 0 && (got == count || !std::ferror(m_stream)))
        WqSwapBytes(buffer, elementSize, got);
    return got;
}

// ---------------------------------------------------------------------------------------------

void WqSwapBytes(void* data, int elementSize, int count)
{
    // One-byte elements need no change, and sizes above 32 are left untouched.
    if (!data || count <= 0 || elementSize <= 1 || elementSize > 32)
        return;
    auto* p = static_cast<unsigned char*>(data);
    switch (elementSize) {
    case 2:
        // Unaligned buffers are handled by copying each element through memcpy.
        for (int i = 0; i < count; ++i, p += 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v = __builtin_bswap16(v);
            std::memcpy(p, &v, 2);
        }
        return;
    case 4:
        for (int i = 0; i < count; ++i, p += 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            v = __builtin_bswap32(v);
            std::memcpy(p, &v, 4);
        }
        return;
    case 8:
        for (int i = 0; i < count; ++i, p += 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            v = __builtin_bswap64(v);
            std::memcpy(p, &v, 8);
        }
        return;
    default:
        // Other sizes reverse the bytes in place; for example, three bytes a b c become c b a.
        for (int i = 0; i < count; ++i, p += elementSize)
            for (int a = 0, b = elementSize - 1; a < b; ++a, --b) {
                const unsigned char t = p[a];
                p[a] = p[b];
                p[b] = t;
            }
        return;
    }
}

// Reads the first 32-bit word, reverses its bytes and reports whether the result falls in [low,
// high]; the stream is rewound both before and after the read.
bool WqFileNeedsByteSwap(std::FILE* stream, int low, int high)
{
    if (!stream)
        return false;
    std::rewind(stream);
    int32_t word = 0;
    const size_t got = std::fread(&word, 4, 1, stream);
    std::rewind(stream);
    if (got != 1)
        return false;
    WqSwapBytes(&word, 4, 1);
    return word >= low && word <= high;
}

bool WqIsBigEndian()
{
    // On a big-endian machine the first byte in memory of the value 1 is 0.
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

bool WqFileAccess(const WqString& name, int mode)
{
    // Only modes 0 to 3 are passed to the platform check; other modes and empty names give false.
    if (mode < 0 || mode > 3 || name.IsEmpty())
        return false;
    std::unique_ptr<char[]> utf8 = Utf8Name(name);
    return utf8 && qplatform::fileAccessUtf8(utf8.get(), mode);
}

bool WqFileIsNonRegular(const WqString& name)
{
    std::unique_ptr<char[]> utf8 = Utf8Name(name);
    return utf8 && qplatform::isNonRegularFileUtf8(utf8.get());
}

bool WqFileIsAccessible(const WqString& name, int mode)
{
    // If the mode 3 check passes, only the requested mode is checked next.
    if (WqFileAccess(name, 3))
        return mode == 3 ? true : WqFileAccess(name, mode);
    // When that check fails, only mode 1 falls back to checking the directory, which covers a file
    // that does not exist yet.
    if (mode != 1)
        return false;
    WqString dir = WqGetDirectory(name, true);
    // A bare name is checked against the current directory.
    if (dir.IsBlank())
        return WqFileAccess(WqString(L"."), 1);
    const wchar_t* d = dir.GetPtr();
    if (dir.GetLengthConst() > 1 && IsSeparator(d[0]) && IsSeparator(d[1]))
        return WqFileAccess(dir, 3);  // a network path only has to exist
    return WqFileAccess(dir, 1);
}

int64_t WqGetFileLength(std::FILE* stream)
{
    if (!stream)
        return 0;
    const int64_t n = qplatform::streamLength(stream);
    // A length the platform cannot find is reported as 0.
    return n < 0 ? 0 : n;
}

WqString WqFindFileNoCase(const WqString& path)
{
    if (path.IsEmpty())
        return WqString();
    // An exact match is returned unchanged without searching the directory.
    if (WqFileAccess(path, 3))
        return path;
    const WqString dir = WqGetDirectory(path, true);
    const WqString name = WqGetFileName(path, true);
    if (dir.IsNull() || name.IsEmpty())
        return WqString();
    std::unique_ptr<char[]> utf8Dir = Utf8Name(dir);
    std::unique_ptr<char[]> utf8Name = Utf8Name(name);
    if (!utf8Dir || !utf8Name)
        return WqString();
    std::string found;
    if (!qplatform::findNameNoCaseUtf8(utf8Dir.get(), utf8Name.get(), found))
        return WqString();
    // dir keeps its trailing separator, so the name found can be appended directly.
    WqString result(dir);
    result += WqString(qplatform::decodeFileNameUtf8(found.c_str()).c_str());
    return result;
}

// ---------------------------------------------------------------------------------------------

WqString WqToBackslashes(const WqString& path)
{
    WqString out(path);
    out.ReplaceChar(L'\\', L'/', 0, true);
    return out;
}

WqString WqGetPathSeparator()
{
    return WqString(L"/");
}

WqString WqGetFileName(const WqString& path, bool keepExtension)
{
    const wchar_t* p = path.GetPtr();
    const int n = path.GetLengthConst();
    const int last = LastSeparator(p, n);
    std::wstring name;
    // Example: "dir/a.txt" has last = 3 and gives "a.txt", or "a" when keepExtension is false.
    if (last < 0) {
        name.assign(p, static_cast<size_t>(n));  // no separator: quotes are kept
    } else {
        if (last == 1 && IsSeparator(p[0]))
            return WqString();  // a bare network prefix followed by a name
        for (int i = last + 1; i < n; ++i)
            if (p[i] != L'"')
                name.push_back(p[i]);
    }
    if (!keepExtension) {
        const size_t dot = name.rfind(L'.');
        // A dot at index 0, as in ".cfg", is kept, so that name has no extension to remove.
        if (dot != std::wstring::npos && dot > 0)
            name.resize(dot);
    }
    // A null path gives a null string rather than an empty one.
    if (path.IsNull() && name.empty())
        return WqString();
    return MakeString(name);
}

WqString WqGetDirectory(const WqString& path, bool keepSeparator)
{
    const wchar_t* p = path.GetPtr();
    const int n = path.GetLengthConst();
    const int last = LastSeparator(p, n);
    // A path without a separator has an empty directory, not a null one.
    if (last < 0)
        return WqString(L"");
    if (last == 1 && IsSeparator(p[0]))
        return WqString();
    // A root path such as "/a" has last = 0, and end is raised to 1 so the directory is "/" rather
    // than empty.
    int end = keepSeparator ? last + 1 : last;
    if (end < 1)
        end = 1;
    std::wstring dir;
    for (int i = 0; i < end; ++i) {
        if (p[i] == L'"')
            continue;
        // Backslashes become forward slashes, so "dir\a.txt" gives "dir/" when keepSeparator is
        // true.
        dir.push_back(p[i] == L'\\' ? L'/' : p[i]);
    }
    return MakeString(dir);
}

WqString WqGetFileExtension(const WqString& path)
{
    if (path.IsBlank())
        return WqString(L"");
    WqString name = WqGetFileName(path, true);
    const wchar_t* p = name.GetPtr();
    const int n = name.GetLengthConst();
    // The extension includes its dot and starts at the last one: "a.tar.gz" gives ".gz".
    for (int i = n - 1; i >= 0; --i)
        if (p[i] == L'.')
            return MakeString(std::wstring(p + i, p + n));
    return WqString(L"");
}
