#include "kit/formats/abaqus/results/vdm_ABALibio.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFormat.h"

namespace {

const int kFirstKey = 1921;     // the key of the first record of every result file
const int kEndIncrement = 2001; // after it the ASCII form is padded with blank lines
const int kLineChars = 80;
const int kAsciiBlockBytes = 4096;
const int kWriteBlockBytes = 4096;

std::uint32_t Reverse32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

int Int32At(const unsigned char* p, int swap)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if (swap)
        v = Reverse32(v);
    int i;
    std::memcpy(&i, &v, 4);
    return i;
}

bool IsLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ';
}

// Bytes read at a 64-bit offset; 0 when the offset cannot be sought.
std::size_t ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t n)
{
    if (offset < 0 || !qplatform::streamSeek(file, offset, SEEK_SET))
        return 0;
    return std::fread(buffer, 1, n, file);
}

// The data of the block or line in memory (binary blocks start after their framing length).
unsigned char* Unit(vdm_ABALibio* r)
{
    return r->ascii ? r->buffer : r->buffer + 4;
}

// The block or line at the current offset in memory; false when it cannot be read in full
// (a final ASCII line without its line end counts as full).
bool Load(vdm_ABALibio* r)
{
    if (r->loaded)
        return true;
    if (!r->file || !r->buffer)
        return false;
    const std::size_t want = static_cast<std::size_t>(r->unitStride);
    const std::size_t got = ReadAt(r->file, r->offset, r->buffer, want);
    ++r->loads;
    const std::size_t need = r->ascii ? static_cast<std::size_t>(kLineChars) : want;
    if (got < need)
        return false;
    r->loaded = 1;
    return true;
}

// Moves to the start of the next block or line; it is read when it is needed.
void Advance(vdm_ABALibio* r)
{
    r->offset += r->unitStride;
    r->position = 0;
    r->loaded = 0;
}

// The block or line that holds the position, loaded; the position is checked against it
// (binary positions are on word boundaries).
bool Ready(vdm_ABALibio* r)
{
    if (r->position == r->unitChars)
        Advance(r);
    if (r->position < 0 || r->position > r->unitChars || (!r->ascii && r->position % 8 != 0))
        return false;
    return Load(r);
}

// ---- binary form ----------------------------------------------------------------------

// The 32-bit integer in the first half of the next word; the position moves past the word.
bool NextInt(vdm_ABALibio* r, int* value)
{
    if (!Ready(r))
        return false;
    *value = Int32At(Unit(r) + r->position, r->swap);
    r->position += 8;
    return true;
}

void ReadBinary(vdm_ABALibio* r, int* length, int* key, void* data, int* status)
{
    if (!Ready(r)) {
        *status = 1;
        return;
    }
    const int n = Int32At(Unit(r) + r->position, r->swap);
    // The caller's buffer holds one block (query 1); a longer record is not one of this file.
    if (n < 2 || n - 2 > r->blockBytes / 8) {
        *status = 2;
        return;
    }
    r->position += 8;
    int k = 0;
    if (!NextInt(r, &k)) {
        *status = 1;
        return;
    }
    auto* out = static_cast<unsigned char*>(data);
    std::int64_t remaining = static_cast<std::int64_t>(n - 2) * 8;
    while (remaining > 0) {
        if (!Ready(r)) {
            *status = 1;
            return;
        }
        const std::int64_t room = r->unitChars - r->position;
        const std::int64_t take = remaining < room ? remaining : room;
        std::memcpy(out, Unit(r) + r->position, static_cast<std::size_t>(take));
        out += take;
        remaining -= take;
        r->position += static_cast<int>(take);
    }
    // A record that ends with its block leaves the mark at the start of the next one.
    if (r->position == r->unitChars)
        Advance(r);
    *length = n;
    *key = k;
    *status = 0;
}

// ---- ASCII form -----------------------------------------------------------------------

// n characters of the character stream that runs on across line ends.
bool Chars(vdm_ABALibio* r, int n, char* out)
{
    while (n > 0) {
        if (!Ready(r))
            return false;
        const int room = r->unitChars - r->position;
        const int take = n < room ? n : room;
        std::memcpy(out, Unit(r) + r->position, static_cast<std::size_t>(take));
        out += take;
        n -= take;
        r->position += take;
    }
    if (r->position == r->unitChars)
        Advance(r);
    return true;
}

// A decimal integer between blanks, with an optional sign; false for anything else or a
// value outside the int range.
bool ParseInt(const char* text, int n, int* value)
{
    int i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const int digitsStart = i;
    long long v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++i;
    }
    if (i == digitsStart)
        return false;
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// A Fortran real of a fixed-width field: the exponent letter D (or E) reads as E, and an
// exponent of three digits, which Fortran writes without its letter ("1.0-100"), gets one.
bool ParseReal(const char* field, int n, double* value)
{
    char text[64];
    int start = 0;
    while (start < n && IsBlank(field[start]))
        ++start;
    int end = n;
    while (end > start && IsBlank(field[end - 1]))
        --end;
    int len = 0;
    bool exponent = false;
    for (int i = start; i < end && len < static_cast<int>(sizeof text) - 2; ++i) {
        char c = field[i];
        if (!exponent && (c == 'D' || c == 'd' || c == 'E' || c == 'e')) {
            c = 'E';
            exponent = true;
        } else if (!exponent && (c == '+' || c == '-') && len > 0 &&
                   ((text[len - 1] >= '0' && text[len - 1] <= '9') || text[len - 1] == '.')) {
            text[len++] = 'E';
            exponent = true;
        }
        text[len++] = c;
    }
    if (len == 0)
        return false;
    text[len] = '\0';
    char* stop = nullptr;
    const double v = qplatform::parseDoubleClassic(text, &stop);
    if (stop != text + len)
        return false;
    *value = v;
    return true;
}

// One word into an 8-byte slot; type receives its letter. False when the text is not a
// word of the file.
bool Word(vdm_ABALibio* r, unsigned char* slot, char* type)
{
    char c;
    if (!Chars(r, 1, &c))
        return false;
    *type = c;
    char text[100];
    switch (c) {
    case 'I': {
        int digits = 0;
        int value = 0;
        if (!Chars(r, 2, text) || !ParseInt(text, 2, &digits) || digits < 1 ||
            !Chars(r, digits, text) || !ParseInt(text, digits, &value))
            return false;
        std::memcpy(slot, &value, 4);
        return true;
    }
    case 'D': {
        double value = 0;
        if (!Chars(r, 22, text) || !ParseReal(text, 22, &value))
            return false;
        std::memcpy(slot, &value, 8);
        return true;
    }
    case 'A':
        if (!Chars(r, 8, text))
            return false;
        std::memcpy(slot, text, 8);
        return true;
    default:
        return false;
    }
}

// An 'I' word's value.
bool IntWord(vdm_ABALibio* r, int* value)
{
    unsigned char slot[8];
    char type = 0;
    if (!Word(r, slot, &type) || type != 'I')
        return false;
    std::memcpy(value, slot, 4);
    return true;
}

// After an increment the ASCII form is padded with blanks up to its next block: the next
// record starts at the first character that is not a blank. The end of the file here is
// no error (the next read reports it).
void SkipPadding(vdm_ABALibio* r)
{
    while (Ready(r)) {
        const unsigned char* line = Unit(r);
        while (r->position < r->unitChars && IsBlank(static_cast<char>(line[r->position])))
            ++r->position;
        if (r->position < r->unitChars)
            return;
        Advance(r);
    }
}

void ReadAscii(vdm_ABALibio* r, int* length, int* key, void* data, int* status)
{
    char star = 0;
    int n = 0;
    int k = 0;
    if (!Chars(r, 1, &star) || star != '*' || !IntWord(r, &n)) {
        *status = 1;
        return;
    }
    if (n < 2 || n - 2 > kAsciiBlockBytes / 8) {
        *status = 2;
        return;
    }
    if (!IntWord(r, &k)) {
        *status = 1;
        return;
    }
    auto* out = static_cast<unsigned char*>(data);
    for (int i = 0; i < n - 2; ++i) {
        char type = 0;
        if (!Word(r, out + 8 * i, &type)) {
            *status = 1;
            return;
        }
    }
    if (k == kEndIncrement)
        SkipPadding(r);
    *length = n;
    *key = k;
    *status = 0;
}

void CloseFile(vdm_ABALibio* r)
{
    if (r->file)
        std::fclose(r->file);
    r->file = nullptr;
    vsy_Free(r->buffer);
    vsy_Free(r->writeBlock);
    r->buffer = nullptr;
    r->writeBlock = nullptr;
    r->writeCount = 0;
    r->fileSize = 0;
    r->ascii = r->swap = 0;
    r->blockBytes = r->unitChars = r->unitStride = 0;
    r->offset = -1;
    r->loaded = 0;
    r->position = 0;
}

// Recognises the form of the open file and sets the block geometry: 0 or SYS_ERROR_FORMAT.
int DetectForm(vdm_ABALibio* r)
{
    unsigned char head[82];
    const std::size_t got = ReadAt(r->file, 0, head, 16);
    if (got < 16)
        return SYS_ERROR_FORMAT;
    if (std::memcmp(head, "*I 1", 4) == 0) {
        // The first line decides the line length: 80 characters and one or two line ends.
        const std::size_t line = ReadAt(r->file, 0, head, sizeof head);
        int stride = 0;
        if (line >= 81 && IsLineEnd(head[80]))
            stride = line >= 82 && IsLineEnd(head[81]) ? 82 : 81;
        else if (line == static_cast<std::size_t>(kLineChars))
            stride = 81; // a file of one line without a line end
        else
            return SYS_ERROR_FORMAT;
        r->ascii = 1;
        r->blockBytes = kAsciiBlockBytes;
        r->unitChars = kLineChars;
        r->unitStride = stride;
        return 0;
    }
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = Int32At(head + 4 * i, 0);
    if (v[3] != kFirstKey) {
        for (int i = 0; i < 4; ++i)
            v[i] = Int32At(head + 4 * i, 1);
        if (v[3] != kFirstKey)
            return SYS_ERROR_FORMAT;
        r->swap = 1;
    }
    // The block length sizes the buffer: it must hold the first record's length and key,
    // be whole words and fit the file with its framing.
    const std::int64_t blockBytes = v[0];
    if (blockBytes < 16 || blockBytes % 8 != 0 || blockBytes + 8 > r->fileSize)
        return SYS_ERROR_FORMAT;
    r->blockBytes = static_cast<int>(blockBytes);
    r->unitChars = r->blockBytes;
    r->unitStride = r->blockBytes + 8;
    return 0;
}

} // namespace

vdm_ABALibio* vdm_ABALibioBegin()
{
    auto* r = static_cast<vdm_ABALibio*>(vsy_Malloc(sizeof(vdm_ABALibio)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    r->mode = 1;
    r->offset = -1;
    return r;
}

void vdm_ABALibioSetMode(vdm_ABALibio* reader, int mode)
{
    if (!reader->file)
        reader->mode = mode;
}

void vdm_ABALibioOpen(vdm_ABALibio* reader, const char* fileName, int* error)
{
    vdm_ABALibio* r = reader;
    if (r->file)
        vdm_ABALibioClose(r);
    if (r->mode != 1) {
        r->file = vsy_FileOpen(fileName, "wb");
        if (!r->file) {
            *error = SYS_ERROR_FILE;
            return;
        }
        r->writeBlock = static_cast<unsigned char*>(vsy_Malloc(kWriteBlockBytes));
        if (!r->writeBlock) {
            CloseFile(r);
            *error = SYS_ERROR_MEMORY;
            return;
        }
        std::memset(r->writeBlock, 0, kWriteBlockBytes);
        r->writeCount = 0;
        *error = 0;
        return;
    }
    r->file = vsy_FileOpen(fileName, "rb");
    if (!r->file) {
        *error = SYS_ERROR_FILE;
        return;
    }
    r->fileSize = qplatform::streamLength(r->file);
    if (r->fileSize < 0) {
        CloseFile(r);
        *error = SYS_ERROR_FILE;
        return;
    }
    int code = DetectForm(r);
    if (code == 0) {
        r->buffer = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(r->unitStride)));
        if (!r->buffer)
            code = SYS_ERROR_MEMORY;
    }
    if (code != 0) {
        CloseFile(r);
        *error = code;
        return;
    }
    r->offset = 0;
    r->position = 0;
    r->loaded = 0;
    r->loads = 0;
    Load(r);
    *error = 0;
}

void vdm_ABALibioInq(vdm_ABALibio* reader, int what, int* value)
{
    switch (what) {
    case 1:
        *value = reader->blockBytes;
        break;
    case 2:
        *value = reader->swap;
        break;
    case 3:
        *value = reader->writeCount / 8;
        break;
    default:
        break;
    }
}

void vdm_ABALibioRead(vdm_ABALibio* reader, int* length, int* key, void* data, int* status)
{
    if (!reader->file || reader->mode != 1 || !reader->buffer) {
        *status = 1;
        return;
    }
    if (reader->ascii)
        ReadAscii(reader, length, key, data, status);
    else
        ReadBinary(reader, length, key, data, status);
}

void vdm_ABALibioGetPos(vdm_ABALibio* reader, int* position, std::int64_t* offset)
{
    *position = reader->position;
    *offset = reader->offset;
}

void vdm_ABALibioSetPos(vdm_ABALibio* reader, int position, std::int64_t offset)
{
    reader->position = position;
    if (offset != reader->offset) {
        reader->offset = offset;
        reader->loaded = 0;
    }
}

int vdm_ABALibioFlush(vdm_ABALibio* reader)
{
    if (!reader->file || !reader->writeBlock)
        return 1;
    const std::uint32_t frame = kWriteBlockBytes;
    const bool ok = std::fwrite(&frame, 4, 1, reader->file) == 1 &&
                    std::fwrite(reader->writeBlock, 1, kWriteBlockBytes, reader->file) ==
                        static_cast<std::size_t>(kWriteBlockBytes) &&
                    std::fwrite(&frame, 4, 1, reader->file) == 1;
    std::memset(reader->writeBlock, 0, kWriteBlockBytes);
    reader->writeCount = 0;
    if (!ok) {
        reader->ierr = SYS_ERROR_FILE;
        return 1;
    }
    return 0;
}

void vdm_ABALibioClose(vdm_ABALibio* reader)
{
    if (reader->file && reader->writeBlock && reader->writeCount > 0)
        vdm_ABALibioFlush(reader);
    CloseFile(reader);
}
