// Text and binary reads of the study's files through the file record, and the lookup of a
// companion file by name.
#include <cstring>

#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Size of a number's text buffer. TakeNumber stops taking characters at 61, which leaves room for
// an exponent letter, its sign and the terminator. At most 62 characters plus the null fit in the
// 64 bytes.
enum { kNumberChars = 64 };

bool IsSpace(int c)
{
    // Tests the six white-space characters of C's isspace in the C locale, without consulting any
    // locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Passes over white space; the first other character stays in the stream. EOF at the end.
int SkipSpace(std::FILE* f)
{
    // Gives the first character that is not white space, pushed back so the next read starts with
    // it, or EOF; callers test only for EOF.
    int c = 0;
    while ((c = std::getc(f)) != EOF && IsSpace(c)) {
    }
    if (c != EOF)
        std::ungetc(c, f);
    return c;
}

// The longest prefix of the stream that can begin a number (sign, digits and, for reals, a
// point and an exponent), into text; the first character after it stays in the stream.
void TakeNumber(std::FILE* f, bool real, char* text)
{
    int n = 0;
    // A point is accepted only before any exponent. An exponent needs at least one digit before
    // it, so a lone "e5" is not taken.
    bool digits = false, point = false, exponent = false;
    int c = std::getc(f);
    if (c == '+' || c == '-') {
        text[n++] = static_cast<char>(c);
        c = std::getc(f);
    }
    while (c != EOF && n < kNumberChars - 3) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (real && c == '.' && !point && !exponent) {
            point = true;
        } else if (real && (c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
            text[n++] = static_cast<char>(c);
            c = std::getc(f);
            // A sign right after the exponent letter falls through and is stored below; any other
            // character goes back to the loop head to be judged as a digit or the end. Example:
            // "-1.5e+3x" gives "-1.5e+3" and leaves 'x'.
            if (c != '+' && c != '-')
                continue;
        } else {
            break;
        }
        text[n++] = static_cast<char>(c);
        c = std::getc(f);
    }
    // The character that ended the number goes back, so the next read sees it.
    if (c != EOF)
        std::ungetc(c, f);
    text[n] = '\0';
}

} // namespace

int vdm_RASFileLine(vdm_File* file, char** buffer, int* capacity)
{
    if (!file->stream)
        return 1;
    int n = 0;
    int c = 0;
    bool any = false;
    while ((c = std::getc(file->stream)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Keeps room for this character and the terminator.
        if (n + 2 > *capacity) {
            // Below 256 the buffer starts at 256 bytes; otherwise it doubles while the result
            // stays within 2^30; a larger line fails. Example: 0 gives 256, and 256 gives 512.
            const int grown = *capacity < 256 ? 256 : *capacity <= (1 << 29) ? 2 * *capacity : -1;
            char* bigger = grown > 0 ? static_cast<char*>(vsy_Realloc(*buffer, static_cast<std::size_t>(grown))) : nullptr;
            if (!bigger)
                return 1;
            *buffer = bigger;
            *capacity = grown;
        }
        (*buffer)[n++] = static_cast<char>(c);
    }
    // Only an end of file with nothing read fails; an empty line returns 0 with an empty string.
    if (!any)
        return 1;
    if (n > 0 && (*buffer)[n - 1] == '\r')
        --n;
    // Capacity is still zero only when no character was stored, so the terminator needs a first
    // allocation.
    if (*capacity == 0) {
        char* first = static_cast<char*>(vsy_Malloc(256));
        if (!first)
            return 1;
        *buffer = first;
        *capacity = 256;
    }
    (*buffer)[n] = '\0';
    return 0;
}

int vdm_RASFileSkipLine(vdm_File* file)
{
    if (!file->stream)
        return 1;
    int c = 0;
    bool any = false;
    while ((c = std::getc(file->stream)) != EOF) {
        any = true;
        if (c == '\n')
            return 0;
    }
    // An unterminated last line still counts as skipped; only an end of file with nothing read
    // fails.
    return any ? 0 : 1;
}

int vdm_RASFileSkipLines(vdm_File* file, int n)
{
    // Stops at the first failure; n of zero or less succeeds without reading.
    for (int i = 0; i < n; ++i)
        if (vdm_RASFileSkipLine(file))
            return 1;
    return 0;
}

int vdm_RASFileInt(vdm_File* file, int* value)
{
    if (!file->stream || SkipSpace(file->stream) == EOF)
        return 1;
    char text[kNumberChars];
    // Integers take no point or exponent, so "12.5" gives 12 and leaves ".5" in the stream.
    TakeNumber(file->stream, false, text);
    int v = 0;
    // *value is untouched on failure.
    if (vdm_UtilScanInts(text, kNumberChars, 1, &v) != 1)
        return 1;
    *value = v;
    return 0;
}

int vdm_RASFileInts(vdm_File* file, int n, int* values)
{
    for (int i = 0; i < n; ++i)
        if (vdm_RASFileInt(file, &values[i]))
            return 1;
    return 0;
}

int vdm_RASFileReal(vdm_File* file, float* value)
{
    if (!file->stream || SkipSpace(file->stream) == EOF)
        return 1;
    char text[kNumberChars];
    TakeNumber(file->stream, true, text);
    double v = 0;
    if (vdm_UtilScanReals(text, kNumberChars, 1, &v) != 1)
        return 1;
    *value = static_cast<float>(v);
    return 0;
}

int vdm_RASFileReals(vdm_File* file, int n, float* values)
{
    for (int i = 0; i < n; ++i)
        if (vdm_RASFileReal(file, &values[i]))
            return 1;
    return 0;
}

int vdm_RASFileWord(vdm_File* file, char* word, int size)
{
    // Cleared first so that a failed read leaves an empty word.
    word[0] = '\0';
    if (!file->stream || SkipSpace(file->stream) == EOF)
        return 1;
    int n = 0, c = 0;
    // Characters past size - 1 are still read and dropped, so the stream ends after the whole
    // word.
    while ((c = std::getc(file->stream)) != EOF && !IsSpace(c))
        if (n < size - 1)
            word[n++] = static_cast<char>(c);
    if (c != EOF)
        std::ungetc(c, file->stream);
    word[n] = '\0';
    return 0;
}

int vdm_RASFileFloats(vdm_File* file, int n, float* values)
{
    static_assert(sizeof(float) == 4, "4-byte floats");
    // Zero or fewer words succeed without touching the stream.
    if (n <= 0)
        return 0;
    const std::size_t count = static_cast<std::size_t>(n);
    if (!file->stream || std::fread(values, 4, count, file->stream) != count)
        return 1;
    // Byte order is converted in place over 4 * n bytes, computed in 64 bits.
    if (file->swap)
        vsy_Swap4(values, 4 * static_cast<std::int64_t>(n));
    return 0;
}

int vdm_RASFileSkipWords(vdm_File* file, std::int64_t n)
{
    if (!file->stream || n < 0)
        return 1;
    const std::int64_t here = qplatform::streamTell(file->stream);
    // Dividing the remaining bytes by 4 avoids overflowing 4 * n. Example: size 100 at offset 20
    // allows at most 20 words.
    if (here < 0 || n > (file->size - here) / 4)
        return 1;
    return qplatform::streamSeek(file->stream, here + 4 * n, SEEK_SET) ? 0 : 1;
}

int vdm_RASTextWord(const char* text, int n, char* word, int size)
{
    word[0] = '\0';
    const char* p = text;
    // Walks the words in turn until the n-th. Example: "  ab  cd" with n = 1 gives "cd".
    for (int w = 0;; ++w) {
        while (*p && IsSpace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            return 1;
        const char* start = p;
        while (*p && !IsSpace(static_cast<unsigned char>(*p)))
            ++p;
        if (w == n) {
            int len = static_cast<int>(p - start);
            if (len > size - 1)
                len = size - 1;
            std::memcpy(word, start, static_cast<std::size_t>(len));
            word[len] = '\0';
            return 0;
        }
    }
}

int vdm_RASFileOpen(vdm_File* file, char* path)
{
    // Any file already in the record is closed first.
    vdm_FileClose(file);
    std::FILE* probe = vsy_FileOpenAnyCase(path, VDM_RASLIB_PATH, "rb");
    if (!probe)
        return 1;
    // The probe may have rewritten path to the matching name; it is closed so that vdm_FileOpen
    // opens the record from that path.
    std::fclose(probe);
    return vdm_FileOpen(file, path);
}
