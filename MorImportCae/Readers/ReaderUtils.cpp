/*
 * Implements the file services shared by the readers. Every name is converted to the bytes the
 * file system knows it by before a file is opened or a directory is listed. The directory search
 * fills the handle with every matching name at once, sorts them, and then hands them out one at a
 * time. findFirstFile resets the handle before filling it, so findNextFile gives names only after
 * a findFirstFile on the same handle. Running out of memory during the search produces an empty
 * search rather than an exception.
 */
#include "MorImportCae/Readers/ReaderUtils.h"

#include "LibCore/gznString.h"
#include "platform/os/qpDirectory.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFileNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace ReaderUtils {

std::string fileNameBytes(const WqString& name)
{
    // An empty WqString may have a null pointer, which becomes an empty wide string; the stored
    // length, not a terminator, bounds the copy.
    const wchar_t* p = name.GetPtr();
    return qplatform::encodeFileNameUtf8(p ? std::wstring(p, static_cast<std::size_t>(name.GetLengthConst())) : std::wstring());
}

namespace {

// A name as the bytes the file system knows it by (file names round-trip exactly).
std::unique_ptr<char[]> utf8Of(const WqString& text)
{
    const std::string bytes = fileNameBytes(text);
    // A failed allocation returns null, which every caller treats as failure; the copy includes
    // the terminating zero.
    std::unique_ptr<char[]> out(new (std::nothrow) char[bytes.size() + 1]);
    if (out)
        std::memcpy(out.get(), bytes.c_str(), bytes.size() + 1);
    return out;
}

wchar_t foldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

bool isBinaryFile(const WqString& path, bool* cannotOpen)
{
    if (cannotOpen)
        *cannotOpen = false;
    WqFile file(path, WQ_FILE_READ);
    if (!file.Open())
    {
        if (cannotOpen)
            *cannotOpen = true;
        return false;
    }
    unsigned char buffer[1024];
    const int n = file.Read(buffer, 1, 1024);
    // Only the n bytes actually read are examined, so an empty file counts as text.
    for (int i = 0; i < n; ++i)
    {
        const unsigned char b = buffer[i];
        if ((b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) || b == 0xFF)
            return true;
    }
    return false;
}

int64_t fileSize(const wchar_t* path)
{
    if (!path)
        return 0;
    WqFile file(WqString(path), WQ_FILE_READ);
    if (!file.Open())
        return 0;
    const int64_t length = WqGetFileLength(file.GetStream());
    // A negative length from a failed measurement is reported as 0, the same as a file that cannot
    // be opened.
    return length > 0 ? length : 0;
}

bool isFiniteInRange(double value, double min, double max)
{
    return !std::isnan(value) && min <= value && value <= max;
}

bool isFiniteInRangeF(float value, float min, float max)
{
    return !std::isnan(value) && min <= value && value <= max;
}

std::FILE* openFile(const WqString& path, const WqString& mode)
{
    // An empty path or mode fails before any conversion is done.
    if (path.IsEmpty() || mode.IsEmpty())
        return nullptr;
    std::unique_ptr<char[]> name = utf8Of(path);
    std::unique_ptr<char[]> modeBytes = utf8Of(mode);
    if (!name || !modeBytes)
        return nullptr;
    return qplatform::openFileUtf8(name.get(), modeBytes.get());
}

bool matchesFilePattern(const wchar_t* name, const wchar_t* pattern)
{
    // Greedy matching with one back-track point: linear for patterns with few stars.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name)
    {
        if (*pattern == L'*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == L'?' || (*pattern && foldAscii(*pattern) == foldAscii(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (star)
        {
            // On a mismatch after a star, the star absorbs one more name character and matching
            // restarts just after it; "ab.stl" against "*.STL" retries from 'a', then from 'b',
            // then from '.', which matches because case is folded.
            pattern = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    // Trailing stars match an empty tail; any other leftover pattern means the name ran out first.
    while (*pattern == L'*')
        ++pattern;
    return *pattern == 0;
}

WqString findFirstFile(FileSearchHandle& handle, const wchar_t* pattern)
{
    handle.close();
    // The handle is marked open before the early returns, so an empty pattern gives an open search
    // with no names.
    handle.m_open = true;
    if (!pattern || !*pattern)
        return WqString(L"");
    try
    {
        const WqString full(pattern);
        const WqString directory = WqGetDirectory(full, true);
        const WqString namePattern = WqGetFileName(full, true);
        if (namePattern.IsEmpty())
            return WqString(L"");
        // A pattern without a directory part lists the current directory.
        std::unique_ptr<char[]> dir = utf8Of(directory.IsEmpty() ? WqString(L"./") : directory);
        std::vector<std::string> entries;
        if (!dir || !qplatform::listDirectoryUtf8(dir.get(), entries))
            return WqString(L"");
        for (const std::string& entry : entries)
        {
            // Entries are decoded back to wide names, so they are matched in the same code units
            // as the pattern.
            const WqString name(qplatform::decodeFileNameUtf8(entry.c_str()).c_str());
            if (matchesFilePattern(name.GetPtr(), namePattern.GetPtr()))
                handle.m_names.push_back(name);
        }
        // The same order on every system, whatever order the directory lists its entries in.
        std::sort(handle.m_names.begin(), handle.m_names.end());
    }
    catch (const std::bad_alloc&)
    {
        handle.m_names.clear();
    }
    // The first name is taken through findNextFile, so m_next is already past it.
    return findNextFile(handle);
}

WqString findNextFile(FileSearchHandle& handle)
{
    if (!handle.m_open || handle.m_next >= handle.m_names.size())
        return WqString(L"");
    return handle.m_names[handle.m_next++];
}

bool closeFileSearch(FileSearchHandle& handle)
{
    handle.close();
    return true;
}

} // namespace ReaderUtils
