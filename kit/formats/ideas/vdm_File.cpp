/*
 * Reads universal files through a C stream opened for binary reading. vdm_FileOpen records the
 * file's size and the "bud" flag. vdm_FileDetect then sets the binary and swap flags that the
 * integer, real and count readers consult, so detection comes before those readers. Text datasets
 * are walked with line reads and delimiter checks. Binary datasets are skipped by seeking past
 * their byte counts, bounded by the size recorded at open. Seek, tell and close reach the stream
 * through the record's first member, so they accept any record laid out that way.
 */
#include "kit/formats/ideas/vdm_File.h"

#include <cstring>

#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Compared without its terminator (sizeof - 1 = 6 characters), so any line whose first six
// characters match counts as a delimiter, whatever follows them.
const char kDelimiter[] = "    -1";

// Returns a reference to the pointer rather than a copy, so vdm_FileClose can clear the member in
// place.
std::FILE*& Stream(void* record)
{
    // Every file record that these operations serve begins with its stream.
    return *static_cast<std::FILE**>(record);
}

} // namespace

// Value-initialising zeroes every member (null stream, text form, no swap, size 0); only possize
// takes the binary form's 8.
void vdm_File_Construct(vdm_File* file)
{
    *file = vdm_File{};
    file->possize = 8;
}

int vdm_FileOpen(vdm_File* file, const char* name)
{
    // Closing first keeps a reopened record from holding two streams; bud and size are cleared
    // before any failure return, so a failed open leaves neither from the previous file. The
    // binary and swap flags are left for vdm_FileDetect to reset.
    vdm_FileClose(file);
    file->bud = 0;
    file->size = 0;
    if (!name)
        return 1;
    file->stream = vsy_FileOpen(name, "rb");
    if (!file->stream)
        return 1;
    const std::size_t n = std::strlen(name);
    // Case-sensitive test of the last three characters: "model.bud" gives 1, "model.BUD" gives 0,
    // and a name shorter than 3 gives 0 without reading before its start.
    file->bud = n >= 3 && std::strcmp(name + n - 3, "bud") == 0 ? 1 : 0;
    const std::int64_t size = qplatform::streamLength(file->stream);
    // A failed or negative length is stored as 0, after which vdm_FileSkipDatasetBinary refuses
    // every positive count.
    file->size = size > 0 ? size : 0;
    return 0;
}

int vdm_FileDetect(vdm_File* file)
{
    if (!file->stream)
        return 1;
    // The form flags are reset on every detection, so a record reused for another file does not
    // keep the last file's byte order.
    std::rewind(file->stream);
    file->binary = 0;
    file->swap = 0;
    file->possize = 8;
    unsigned char word[4];
    // The marker may occupy bytes 0-2 or bytes 1-3 of the first word, and both are accepted; a
    // file shorter than 4 bytes goes on to the text check.
    if (std::fread(word, 1, 4, file->stream) == 4 &&
        (std::memcmp(word, "BUN", 3) == 0 || std::memcmp(word + 1, "BUN", 3) == 0)) {
        int head[3];
        if (std::fread(head, 4, 3, file->stream) != 3)
            return 1;
        // The first integer is 1 in the file's byte order. If it reads as 1, no swap is needed. If
        // it reads otherwise but its reversal is 1, swap is set: bytes 00 00 00 01 read on a
        // little-endian host give 16777216, which reverses to 1. Any other value still counts as
        // binary, with swap 0.
        int swapped = head[0];
        vsy_Swap4(&swapped, 4);
        file->binary = 1;
        file->swap = head[0] != 1 && swapped == 1 ? 1 : 0;
        return 0;
    }
    // Rewound because the binary probe consumed the first four bytes.
    std::rewind(file->stream);
    char line[VDM_FILE_LINE];
    while (vdm_FileReadLine(file, line) == 0) {
        const char c = line[0];
        // A line holding only "\r\n" begins with '\r', so it is not passed over and must then pass
        // the delimiter test.
        if (c == '\0' || c == '\n' || c == '$' || c == '*')
            continue;
        if (!vdm_FileIsDelimiter(line))
            return 1;
        // Rewound so the caller reads from the very start, passed-over lines and first delimiter
        // included.
        std::rewind(file->stream);
        return 0;
    }
    return 1;
}

int vdm_FileReadLine(vdm_File* file, char* line)
{
    std::memset(line, 0, 81);
    line[0] = '\0';
    if (!file->stream || !std::fgets(line, VDM_FILE_LINE, file->stream)) {
        line[0] = '\0';
        return 1;
    }
    // A longer line: the characters beyond those kept are passed over.
    const std::size_t n = std::strlen(line);
    // fgets stops after 131 characters; when the last kept character is not a line feed, the rest
    // of the line is consumed so the next read starts on the next line. A 131-character line
    // followed by its line feed has only that line feed discarded here.
    if (n == VDM_FILE_LINECHARS && line[n - 1] != '\n') {
        int c = 0;
        while ((c = std::getc(file->stream)) != EOF && c != '\n') {
        }
    }
    return 0;
}

int vdm_FileSkipLines(vdm_File* file, int n)
{
    char line[VDM_FILE_LINE];
    for (int i = 0; i < n; ++i)
        if (vdm_FileReadLine(file, line))
            return 1;
    return 0;
}

int vdm_FileIsDelimiter(const char* line)
{
    return std::strncmp(line, kDelimiter, sizeof kDelimiter - 1) == 0 ? 1 : 0;
}

int vdm_FileSkipDataset(vdm_File* file)
{
    char line[VDM_FILE_LINE];
    for (;;) {
        // Returns 1 when the file ends before any delimiter; the delimiter line itself is
        // consumed.
        if (vdm_FileReadLine(file, line))
            return 1;
        if (vdm_FileIsDelimiter(line))
            return 0;
    }
}

int vdm_FileReadText(vdm_File* file, int n, char* text)
{
    // The sign selects the layout and the magnitude the length; a length of 0 or above 80 is
    // refused before anything is read.
    const int chars = n < 0 ? -n : n;
    if (chars <= 0 || chars > VDM_FILE_TEXTCHARS)
        return 1;
    std::memset(text, 0, static_cast<std::size_t>(chars) + 1);
    unsigned char words[4 * (VDM_FILE_TEXTCHARS / 2)];
    // Two characters per word: n = 10 reads five words, 20 bytes.
    const std::size_t nwords = static_cast<std::size_t>(chars / 2);
    if (!file->stream || std::fread(words, 4, nwords, file->stream) != nwords)
        return 1;
    if (n > 0) {
        // Packed: the bytes are the characters in order, taken as stored with no byte reversal.
        std::memcpy(text, words, static_cast<std::size_t>(chars));
    } else {
        // Wide: only bytes 0 and 1 of each word are kept, so for n = -4 bytes 0, 1, 4 and 5 become
        // the four characters.
        for (std::size_t w = 0; w < nwords; ++w) {
            text[2 * w] = static_cast<char>(words[4 * w]);
            text[2 * w + 1] = static_cast<char>(words[4 * w + 1]);
        }
    }
    text[chars] = '\0';
    return 0;
}

int vdm_FileReadInts(vdm_File* file, int count, int* values)
{
    // A zero or negative count reads nothing and succeeds.
    if (count <= 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(count);
    if (!file->stream || std::fread(values, 4, n, file->stream) != n)
        return 1;
    // Reversal happens only after the whole read succeeds; a short read returns 1 with the bytes
    // left as read.
    if (file->swap)
        vsy_Swap4(values, 4 * static_cast<std::int64_t>(count));
    return 0;
}

int vdm_FileReadReals(vdm_File* file, int count, double* values)
{
    if (count <= 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(count);
    if (!file->stream || std::fread(values, 8, n, file->stream) != n)
        return 1;
    if (file->swap)
        vsy_Swap8(values, 8 * static_cast<std::int64_t>(count));
    return 0;
}

int vdm_FileReadCount(vdm_File* file, std::int64_t* count)
{
    if (!file->stream || std::fread(count, 8, 1, file->stream) != 1)
        return 1;
    if (file->swap)
        vsy_Swap8(count, 8);
    return 0;
}

int vdm_FileReadRealLine(vdm_File* file, int kind, double* values, int* converted)
{
    *converted = 0;
    char line[VDM_FILE_LINE];
    if (vdm_FileReadLine(file, line))
        return 1;
    // Fortran 'D' exponents such as 1.5D+02 become 'E' before scanning. A return of 0 only means
    // the line was read; callers compare converted with kind.
    for (char* p = line; *p; ++p)
        if (*p == 'D')
            *p = 'E';
    *converted = vdm_FileScanReals(line, 25, kind, values);
    return 0;
}

void vdm_FileFixedField(const char* line, int column, int width, int* value)
{
    // Example: line "    12   34\n" (length 12), column 6, width 5 reads the field "   34" and
    // stores 34; column 12 stores 0; column 13 stores nothing.
    const int length = static_cast<int>(std::strlen(line));
    if (length < column)
        return;
    const char* field = line + column;
    if (length == column || field[0] == '\n' || field[0] == '\r') {
        *value = 0;
        return;
    }
    char text[64];
    // The copy is bounded both by the characters left on the line and by the 63 that the local
    // buffer can hold.
    int n = length - column < width ? length - column : width;
    if (n > static_cast<int>(sizeof text) - 1)
        n = static_cast<int>(sizeof text) - 1;
    std::memcpy(text, field, static_cast<std::size_t>(n));
    text[n] = '\0';
    int v = 0;
    // Only a successful scan stores, so a field of blanks leaves the caller's preset value.
    if (vdm_UtilScanInts(text, n, 1, &v) == 1)
        *value = v;
}

int vdm_FileScanInts(const char* text, int width, int count, int* values, const char** end)
{
    return vdm_UtilScanInts(text, width, count, values, end);
}

int vdm_FileScanReals(const char* text, int width, int count, double* values, const char** end)
{
    return vdm_UtilScanReals(text, width, count, values, end);
}

int vdm_FileSkipDatasetBinary(vdm_File* file, std::int64_t position, std::int64_t count)
{
    // The count is compared with the bytes left after the position rather than added to it, which
    // cannot overflow. Example: size 100, position 90: a count of 10 seeks to 100, and a count of
    // 11 fails.
    if (position < 0 || count < 0 || count > file->size - position)
        return 1;
    return vdm_FileSeek(file, position + count);
}

int vdm_FileSeek(void* record, std::int64_t offset)
{
    std::FILE* stream = Stream(record);
    if (!stream || offset < 0)
        return 1;
    return qplatform::streamSeek(stream, offset, SEEK_SET) ? 0 : 1;
}

std::int64_t vdm_FileTell(void* record, std::int64_t* position)
{
    std::FILE* stream = Stream(record);
    // Position -1 signals a closed record both through the return value and through *position.
    const std::int64_t where = stream ? qplatform::streamTell(stream) : -1;
    if (position)
        *position = where;
    return where;
}

void vdm_FileClose(void* record)
{
    std::FILE*& stream = Stream(record);
    if (stream)
        std::fclose(stream);
    // Cleared even when already null, so a second close does nothing.
    stream = nullptr;
}
