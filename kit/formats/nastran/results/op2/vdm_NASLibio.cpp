// The OUTPUT2 record reader: framing, word size and byte order, the label, data-block headers
// and the words of logical records.
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"

#include <charconv>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFileInfo.h"

namespace {

// kSmallRecord is the most words ReadSmall takes in one record, which sizes the stack buffers
// below; kCompactRoom is the most words the single record of an unlabelled header may hold.
enum { kFormat = SYS_ERROR_FORMAT, kSmallRecord = 16, kCompactRoom = 10 };

// Reverses n bytes in place, end to end; it converts both the 4-byte length markers and each data
// word when the file's byte order differs from the machine's.
void Reverse(unsigned char* bytes, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const unsigned char t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

// The low-order 32 bits of a word in machine order.
int LowInt(const unsigned char* word, int wordsize)
{
    // An 8-byte word keeps only its low 32 bits, so a 64-bit word holding 5 gives 5, while the
    // high half is dropped.
    if (wordsize == 8) {
        std::int64_t v = 0;
        std::memcpy(&v, word, 8);
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
    }
    std::int32_t v = 0;
    std::memcpy(&v, word, 4);
    return v;
}

// A word as a 64-bit integer: all 8 bytes of a 64-bit word, a 32-bit word sign-extended.
std::int64_t WholeWord(const unsigned char* word, int wordsize)
{
    if (wordsize == 8) {
        std::int64_t v = 0;
        std::memcpy(&v, word, 8);
        return v;
    }
    std::int32_t v = 0;
    std::memcpy(&v, word, 4);
    return v;
}

// Character j (0..3) of a word in machine order, as the file holds it.
char TextByte(const vdm_NASLibio* io, const unsigned char* word, int j)
{
    // SwapWords has already reversed each word into machine order, so a swapped file is read from
    // the far end to recover the characters in file order; for an 8-byte word, j 0..3 reads bytes
    // 7..4.
    return static_cast<char>(io->swapped ? word[io->wordsize - 1 - j] : word[j]);
}

// The position is tracked in `at` rather than queried from the stream, so every read and seek
// below must advance it.
std::int64_t Left(const vdm_NASLibio* io)
{
    return io->size - io->at;
}

// Returns false so a caller can write `return Fail(io)`; the pending ierr makes later ReadSmall,
// Skip and ReadPhysical calls fail at once.
bool Fail(vdm_NASLibio* io)
{
    io->ierr = kFormat;
    return false;
}

// Reads n bytes; a short read sets the error code.
bool ReadBytes(vdm_NASLibio* io, void* buffer, std::int64_t n)
{
    // The count is checked against the bytes left before reading, so a corrupt length larger than
    // the file fails here instead of in fread; `at` moves only on success.
    if (n < 0 || n > Left(io))
        return Fail(io);
    if (n > 0 && std::fread(buffer, 1, static_cast<std::size_t>(n), io->file) != static_cast<std::size_t>(n))
        return Fail(io);
    io->at += n;
    return true;
}

bool SkipBytes(vdm_NASLibio* io, std::int64_t n)
{
    if (n < 0 || n > Left(io))
        return Fail(io);
    // Seeks to the absolute target at + n so the stream and `at` stay in step.
    if (n > 0 && !qplatform::streamSeek(io->file, io->at + n, SEEK_SET))
        return Fail(io);
    io->at += n;
    return true;
}

// Record length markers are 4 bytes whatever the word size, so they are read and swapped
// separately from data words.
bool ReadLength(vdm_NASLibio* io, int* length)
{
    unsigned char b[4];
    if (!ReadBytes(io, b, 4))
        return false;
    if (io->swapped)
        Reverse(b, 4);
    std::int32_t v = 0;
    std::memcpy(&v, b, 4);
    *length = v;
    return true;
}

// Reverses each of n words of wordsize bytes; nothing happens for a file in machine order.
void SwapWords(vdm_NASLibio* io, unsigned char* bytes, int n)
{
    if (!io->swapped)
        return;
    for (int i = 0; i < n; ++i)
        Reverse(bytes + static_cast<std::size_t>(i) * io->wordsize, io->wordsize);
}

// Does the file hold a record of exactly n words here (both length words included)?
bool Fits(vdm_NASLibio* io, std::int64_t n)
{
    // A record of n words occupies n * wordsize bytes plus a 4-byte marker before and after; for
    // example 7 words of an 8-byte file need 64 bytes.
    return n >= 0 && n * io->wordsize + 8 <= Left(io);
}

// One whole record of n words (n at most kSmallRecord) into bytes, machine order.
bool ReadSmall(vdm_NASLibio* io, int n, unsigned char* bytes)
{
    // A pending error also fails here, so a chain of reads joined by && stops at the first
    // failure. The leading marker must match exactly n words: a key record of a 4-byte file has
    // length 4.
    if (io->ierr || n < 0 || n > kSmallRecord || !Fits(io, n))
        return Fail(io);
    int length = 0, trailing = 0;
    if (!ReadLength(io, &length))
        return false;
    if (length != n * io->wordsize)
        return Fail(io);
    if (!ReadBytes(io, bytes, length) || !ReadLength(io, &trailing))
        return false;
    if (trailing != length)
        return Fail(io);
    SwapWords(io, bytes, n);
    return true;
}

bool ReadInts(vdm_NASLibio* io, int n, int* values)
{
    // Room for kSmallRecord words of the largest (8-byte) size.
    unsigned char bytes[kSmallRecord * 8];
    if (!ReadSmall(io, n, bytes))
        return false;
    for (int i = 0; i < n; ++i)
        values[i] = LowInt(bytes + static_cast<std::size_t>(i) * io->wordsize, io->wordsize);
    return true;
}

// A key is a one-word record whose value tells what follows: a positive word count, 0 for the end
// of a data block, a negative value for the end of a logical record (see NextKey).
bool ReadKey(vdm_NASLibio* io, int* key)
{
    return ReadInts(io, 1, key);
}

// Text of n words of a record in machine order: the first 4 characters of each word. A
// two-word name of a 64-bit file whose first word holds more than 4 characters is the 8
// characters of that word (64-bit files write data-block names so).
void WordsText(const vdm_NASLibio* io, const unsigned char* bytes, int n, char* text, bool name)
{
    // In a 64-bit file the name's first word may carry all 8 characters; any non-blank among bytes
    // 4..7 (file order) selects that reading.
    if (name && n == 2 && io->wordsize == 8) {
        char first[8];
        bool wide = false;
        for (int j = 0; j < 8; ++j) {
            first[j] = static_cast<char>(io->swapped ? bytes[7 - j] : bytes[j]);
            if (j >= 4 && first[j] != ' ')
                wide = true;
        }
        if (wide) {
            std::memcpy(text, first, 8);
            text[8] = '\0';
            return;
        }
    }
    // Otherwise each word contributes its first 4 characters, so text needs 4n + 1 bytes.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 4; ++j)
            text[4 * i + j] = TextByte(io, bytes + static_cast<std::size_t>(i) * io->wordsize, j);
    text[4 * n] = '\0';
}

bool ReadText(vdm_NASLibio* io, int n, char* text, bool name)
{
    unsigned char bytes[kSmallRecord * 8];
    if (!ReadSmall(io, n, bytes))
        return false;
    WordsText(io, bytes, n, text, name);
    return true;
}

// Passes over a record of n words.
bool Skip(vdm_NASLibio* io, std::int64_t n)
{
    // Same framing checks as ReadSmall, but the data is seeked over, so a record of any size can
    // be passed.
    if (io->ierr || !Fits(io, n))
        return Fail(io);
    int length = 0, trailing = 0;
    if (!ReadLength(io, &length))
        return false;
    if (length != n * io->wordsize || !SkipBytes(io, length) || !ReadLength(io, &trailing) || trailing != length)
        return Fail(io);
    return true;
}

// Sizes the buffers for a capacity of words (the contents of the value buffer are kept).
bool Grow(vdm_NASLibio* io, int capacity)
{
    // Both buffers get room words: capacity plus 2 words per further 64 words plus 2; capacity
    // 1000 gives 1000 + 2 * 15 + 2 = 1032. Reallocation keeps the words already copied to the
    // value buffer.
    if (capacity < 1)
        capacity = 1;
    const std::int64_t room = static_cast<std::int64_t>(capacity) + 2 * ((capacity - 1) / 64) + 2;
    void* values = vsy_ReallocArray(io->values, room, static_cast<std::size_t>(io->wordsize));
    if (!values)
        return Fail(io);
    io->values = static_cast<unsigned char*>(values);
    void* raw = vsy_ReallocArray(io->raw, room, static_cast<std::size_t>(io->wordsize));
    if (!raw)
        return Fail(io);
    io->raw = static_cast<unsigned char*>(raw);
    io->capacity = capacity;
    io->room = static_cast<int>(room);
    return true;
}

// One physical record of n words into the raw buffer (which holds at least n words).
bool ReadPhysical(vdm_NASLibio* io, int n)
{
    // The caller must have grown the buffers first; NextKey does so before calling this.
    if (io->ierr || n > io->capacity || !Fits(io, n))
        return Fail(io);
    int length = 0, trailing = 0;
    if (!ReadLength(io, &length))
        return false;
    if (length != static_cast<std::int64_t>(n) * io->wordsize)
        return Fail(io);
    if (!ReadBytes(io, io->raw, length) || !ReadLength(io, &trailing) || trailing != length)
        return Fail(io);
    SwapWords(io, io->raw, n);
    return true;
}

// With pos and len both 0, the available count in a piece is 0 and recopen tells Read to begin a
// new logical record.
void CloseRecord(vdm_NASLibio* io)
{
    io->recopen = 0;
    io->pos = 0;
    io->len = 0;
}

// The key after a piece. 0: a piece is loaded; 1: end of the logical record; 2: end of the
// data block; -1: failure. need: words the value buffer must hold from index 0 for the
// request (the caller's count, bounded by what the file can still deliver).
int NextKey(vdm_NASLibio* io, std::int64_t need)
{
    // Key 0 closes the data block, a negative key the logical record; either way the piece state
    // is cleared.
    int key = 0;
    if (!ReadKey(io, &key))
        return -1;
    if (key == 0) {
        CloseRecord(io);
        return 2;
    }
    if (key < 0) {
        CloseRecord(io);
        return 1;
    }
    // Under a nonzero start word a piece holds one word more than its key.
    const std::int64_t n = static_cast<std::int64_t>(key) + (io->startword != 0 ? 1 : 0);
    // A length is checked against the bytes left before anything is sized by it.
    if (!Fits(io, n) || n > 0x7FFFFFF0) {
        Fail(io);
        return -1;
    }
    if (io->startword != 0)
        io->piecewords = static_cast<int>(n);
    // Growth takes the largest of the piece, the current capacity and need, so a long request is
    // sized once; capacity 1000, a piece of 300 and need 2500 give 2500.
    std::int64_t want = n > io->capacity ? n : io->capacity;
    if (need > want)
        want = need;
    if (want > io->capacity && !Grow(io, static_cast<int>(want)))
        return -1;
    if (!ReadPhysical(io, static_cast<int>(n)))
        return -1;
    io->len = static_cast<int>(n);
    io->pos = 0;
    io->recopen = 1;
    return 0;
}

// Words the value buffer needs for a request of count words of which copied are done.
std::int64_t Need(const vdm_NASLibio* io, int count, int copied)
{
    // Caps the request by what the file could still hold, counting length markers as words too; a
    // count of a million with 4000 bytes left in a 4-byte file and nothing copied gives 1000.
    const std::int64_t deliverable = copied + Left(io) / io->wordsize;
    return count < deliverable ? count : deliverable;
}

// Copies m words of the piece to the value buffer at index at, and to the caller's array
// below its room (the count the caller asked for).
void Copy(vdm_NASLibio* io, int* words, int room, int at, int m, bool last)
{
    // The value buffer receives the raw bytes of each word; the caller's int array only gets
    // indices below room.
    const std::size_t ws = static_cast<std::size_t>(io->wordsize);
    std::memcpy(io->values + static_cast<std::size_t>(at) * ws, io->raw + static_cast<std::size_t>(io->pos) * ws,
                static_cast<std::size_t>(m) * ws);
    // The int conversion is skipped for the final chunk of a request when valuesonly is set
    // (SetParami type 1) and words are 4 bytes.
    if (words && !(last && io->valuesonly && io->wordsize == 4))
        for (int i = 0; i < m && at + i < room; ++i)
            words[at + i] = LowInt(io->raw + (static_cast<std::size_t>(io->pos) + i) * ws, io->wordsize);
    io->pos += m;
}

// A double of value-buffer word i.
double ValueDouble(const vdm_NASLibio* io, int i)
{
    // Indices outside what the last Read delivered give 0; 8-byte words are read as double, 4-byte
    // words as float then widened.
    if (i < 0 || i >= io->valuecount)
        return 0.0;
    const unsigned char* w = io->values + static_cast<std::size_t>(i) * io->wordsize;
    if (io->wordsize == 8) {
        double d = 0;
        std::memcpy(&d, w, 8);
        return d;
    }
    float f = 0;
    std::memcpy(&f, w, 4);
    return f;
}

} // namespace

// A fresh reader has no file and no buffers; word size 4 and variant 2 are the defaults until Open
// and ReadLabel set them.
vdm_NASLibio* vdm_NASLibioBegin()
{
    vdm_NASLibio* io = static_cast<vdm_NASLibio*>(vsy_Malloc(sizeof(vdm_NASLibio)));
    if (!io)
        return nullptr;
    std::memset(io, 0, sizeof *io);
    io->variant = 2;
    io->wordsize = 4;
    return io;
}

// Any previous file is closed first, so one reader can be reused for several opens.
void vdm_NASLibioOpen(vdm_NASLibio* io, const char* filename, int* err)
{
    *err = 0;
    vdm_NASLibioClose(io);
    io->ierr = 0;
    io->file = vsy_FileOpen(filename, "rb");
    if (!io->file) {
        *err = SYS_ERROR_FILE;
        return;
    }
    io->size = qplatform::streamLength(io->file);
    io->at = 0;
    io->swapped = 0;
    io->wide = 0;
    io->wordsize = 4;
    io->variant = 2;
    io->unlabelled = 0;
    unsigned char b[4];
    // The first 4 bytes are the leading marker of the first record, a single key word, so its
    // value (4 or 8) gives the word size, and if it reads as neither, its reversed value gives the
    // byte order.
    bool ok = io->size >= 4 && ReadBytes(io, b, 4);
    if (ok) {
        std::int32_t first = 0;
        std::memcpy(&first, b, 4);
        if (first != 4 && first != 8) {
            Reverse(b, 4);
            std::memcpy(&first, b, 4);
            io->swapped = 1;
        }
        ok = first == 4 || first == 8;
        io->wordsize = first == 8 ? 8 : 4;
        io->wide = first == 8 ? 1 : 0;
    }
    int key = 0;
    if (ok) {
        // Going back to 0 lets ReadKey read the first record whole; key 3 means a labelled file (a
        // 3-word date follows), key 2 an unlabelled one.
        vdm_NASLibioSeek(io, 0);
        ok = io->ierr == 0 && ReadKey(io, &key) && (key == 3 || key == 2);
    }
    // A failed open leaves no file and no pending ierr; the failure is reported only through err.
    if (!ok) {
        vdm_NASLibioClose(io);
        io->ierr = 0;
        *err = kFormat;
        return;
    }
    io->unlabelled = key == 2 ? 1 : 0;
}

// Expects key 3 and the date, key 7 and the tape id, key 2 and the two-word label, then one more
// key.
void vdm_NASLibioReadLabel(vdm_NASLibio* io, int date[3], char* tapeid, char* label, float* version,
                           char* versiontext, int* err)
{
    *err = 0;
    date[0] = date[1] = date[2] = 0;
    tapeid[0] = '\0';
    label[0] = '\0';
    if (!io->file) {
        *err = kFormat;
        return;
    }
    vdm_NASLibioSeek(io, 0);
    if (!io->unlabelled) {
        int key = 0;
        char text[4 * kSmallRecord + 1];
        bool ok = ReadKey(io, &key) && key == 3 && ReadInts(io, 3, date) && ReadKey(io, &key) && key == 7 &&
                  ReadText(io, 7, tapeid, false) && ReadKey(io, &key) && key == 2 && ReadText(io, 2, label, true) &&
                  ReadKey(io, &key);
        // A key of 3 after the label is a version record; any other key leaves the version to be
        // taken from the label text.
        if (ok && key == 3) {
            // The version record: three words of 4 characters, each a decimal number.
            ok = ReadText(io, 3, text, false);
            int part[3] = {0, 0, 0};
            // Only '-' and digits count in each word; words "2022", "   1" and "   0" give
            // "2022.1.0" and version 2022 + 0.1 + 0 = 2022.1.
            for (int w = 0; ok && w < 3; ++w) {
                int v = 0, sign = 1;
                for (int j = 0; j < 4; ++j) {
                    const char c = text[4 * w + j];
                    if (c == '-')
                        sign = -1;
                    else if (c >= '0' && c <= '9')
                        v = v * 10 + (c - '0');
                }
                part[w] = sign * v;
            }
            if (ok) {
                std::snprintf(versiontext, 16, "%d.%d.%d", part[0], part[1], part[2]);
                *version = static_cast<float>(part[0] + part[1] * 0.1 + part[2] * 0.01);
            }
            ok = ok && ReadKey(io, &key);
        } else if (ok) {
            vdm_NASLibio_LabelVersion(label, version, versiontext, &io->variant);
        }
        // A remaining positive key is a record that is passed over, after which the end-of-record
        // key -1 must follow; key 0 then closes the label block.
        if (ok && key != -1)
            ok = key > 0 && Skip(io, key) && ReadKey(io, &key) && key == -1;
        ok = ok && ReadKey(io, &key) && key == 0;
        if (!ok) {
            io->ierr = kFormat;
            *err = kFormat;
            return;
        }
    }
    // Buffers from a previous file are dropped and sized afresh for this file's word size; for an
    // unlabelled file the position is still 0, so header reading starts at the first record.
    CloseRecord(io);
    vsy_Free(io->values);
    vsy_Free(io->raw);
    io->values = io->raw = nullptr;
    io->capacity = io->room = 0;
    if (!Grow(io, VDM_NASLIBIO_CAPACITY))
        *err = kFormat;
}

void vdm_NASLibio_LabelVersion(const char* label, float* version, char* versiontext, int* variant)
{
    // A real at the start of the text (blanks and a sign allowed), 0 when there is none.
    auto number = [](const char* text) -> float {
        // The sign is taken apart because std::from_chars accepts a leading '-' but not '+';
        // anything unparsable gives 0.
        const char* p = text;
        const char* end = text + std::strlen(text);
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        double v = 0;
        const std::from_chars_result r = std::from_chars(p, end, v);
        if (r.ec != std::errc())
            return 0.0f;
        return static_cast<float>(negative ? -v : v);
    };
    auto trimmed = [versiontext](const char* text) {
        // versiontext takes at most 15 characters, with trailing blanks stripped.
        std::snprintf(versiontext, 16, "%s", text);
        int n = static_cast<int>(std::strlen(versiontext));
        while (n > 0 && versiontext[n - 1] == ' ')
            versiontext[--n] = '\0';
    };
    if (std::strncmp(label, "NX", 2) == 0) {
        *version = number(label + 2) + 0.001f;
        trimmed(label + 2);
        *variant = 7;
    } else if (std::strncmp(label, "SC", 2) == 0) {
        *version = number(label + 2);
        trimmed(label + 2);
        *variant = 7;
    } else if (std::strncmp(label, "20", 2) == 0) {
        *version = number(label);
        trimmed(label);
        *variant = 7;
    } else if (std::strncmp(label, "OS", 2) == 0) {
        *version = number(label + 2);
        trimmed(label + 2);
        *variant = 6;
    } else {
        *version = 0.0f;
        versiontext[0] = '\0';
    }
}

void vdm_NASLibioReadHeader(vdm_NASLibio* io, char* name, int trailer[7], int header[4], int* recno, int* end)
{
    // The name starts as 8 blanks with its terminator, which is what callers see on failure.
    std::memcpy(name, "        ", 9);
    for (int i = 0; i < 7; ++i)
        trailer[i] = 0;
    for (int i = 0; i < 4; ++i)
        header[i] = 0;
    *recno = 0;
    *end = 0;
    CloseRecord(io);
    bool ok = io->file && io->raw && io->ierr == 0;
    int key = 0;
    // An unlabelled header is one record: 8 words give a compact header (4 trailer words, then the
    // two-word name, recno -1), and 1 word must be the key 2, after which the labelled path
    // continues.
    if (ok && io->unlabelled) {
        // One length word and its record: 8 words a compact header, one word the key 2.
        int length = 0;
        unsigned char bytes[kCompactRoom * 8];
        ok = Fits(io, 0) && ReadLength(io, &length) && length > 0 && length % io->wordsize == 0 &&
             length <= kCompactRoom * io->wordsize && ReadBytes(io, bytes, length);
        int trailing = 0;
        ok = ok && ReadLength(io, &trailing) && trailing == length;
        const int n = ok ? length / io->wordsize : 0;
        if (ok)
            SwapWords(io, bytes, n);
        if (ok && n == 8) {
            for (int i = 0; i < 4; ++i)
                trailer[i] = LowInt(bytes + static_cast<std::size_t>(i) * io->wordsize, io->wordsize);
            WordsText(io, bytes + 4 * static_cast<std::size_t>(io->wordsize), 2, name, true);
            *recno = -1;
            return;
        }
        ok = ok && n == 1 && LowInt(bytes, io->wordsize) == 2;
    } else if (ok) {
        // A labelled header opens with the key 2 of the two-word name.
        ok = ReadKey(io, &key) && key == 2;
    }
    ok = ok && ReadText(io, 2, name, true) && ReadKey(io, &key);
    if (ok && key != -1)
        ok = key > 0 && Skip(io, key) && ReadKey(io, &key) && key == -1;
    // Then key 7 and the 7-word trailer, key -2, key 1 with the record number, and the length (at
    // least 2) of the header record.
    ok = ok && ReadKey(io, &key) && key == 7 && ReadInts(io, 7, trailer) && ReadKey(io, &key) && key == -2 &&
         ReadKey(io, &key) && key == 1 && ReadInts(io, 1, recno) && ReadKey(io, &key) && key >= 2;
    // The header record is read into the raw buffer, which it does not grow.
    ok = ok && key <= io->capacity && ReadPhysical(io, key);
    if (ok) {
        // At most the first 4 header words are returned.
        for (int i = 0; i < 4 && i < key; ++i)
            header[i] = LowInt(io->raw + static_cast<std::size_t>(i) * io->wordsize, io->wordsize);
        // Further pieces of the header's logical record are passed over up to the -3 marker.
        for (;;) {
            ok = ReadKey(io, &key);
            if (!ok || key == -3)
                break;
            ok = key > 0 && Skip(io, key);
            if (!ok)
                break;
        }
    }
    // A malformed or missing header reports the end of the file rather than an error, and the
    // pending error is cleared.
    if (!ok) {
        *end = 1;
        io->ierr = 0;
    }
}

// count > 0 copies that many words, count < 0 skips -count words, and under a nonzero start word
// each call delivers one whole piece; finish passes over the rest of the logical record.
void vdm_NASLibioRead(vdm_NASLibio* io, int* words, int count, int finish, int* nread, int* status, int* err)
{
    *nread = 0;
    *status = 0;
    *err = 0;
    io->valuecount = 0;
    if (io->ierr || !io->file || !io->raw) {
        *err = 1;
        return;
    }
    int copied = 0;
    auto afterKey = [&](int r) -> bool {
        if (r < 0) {
            *err = 1;
            return false;
        }
        if (r == 2) {
            *status = 2;
            *nread = 0;
            return false;
        }
        if (r == 1) {
            *status = 1;
            *nread = copied;
            io->valuecount = copied;
            return false;
        }
        return true;
    };
    // A new logical record starts with key 1 and a one-word start value, which decides how pieces
    // are framed until the record ends.
    if (!io->recopen) {
        int key = 0, start = 0;
        if (!ReadKey(io, &key) || key != 1 || !ReadInts(io, 1, &start)) {
            *err = 1;
            return;
        }
        io->startword = start;
        if (!afterKey(NextKey(io, Need(io, count, 0))))
            return;
    }
    // The caller's array holds what it asked for; a record with a start word delivers a whole
    // piece a call, whose words beyond that reach the value buffer only.
    const int room = count > 0 ? count : 0;
    // A call that finds the current piece used up loads the next, so successive calls walk the
    // record piece by piece.
    if (io->startword != 0) {
        if (io->pos >= io->len && !afterKey(NextKey(io, 0)))
            return;
        count = io->piecewords;
    }
    // Skipping crosses pieces without copying; running into the end of the record stops it with
    // status 1.
    if (count < 0) {
        std::int64_t left = -static_cast<std::int64_t>(count);
        while (left > 0) {
            const int avail = io->len - io->pos;
            if (avail >= left) {
                io->pos += static_cast<int>(left);
                left = 0;
            } else {
                left -= avail;
                io->pos = io->len;
                if (!afterKey(NextKey(io, 0)))
                    return;
            }
        }
    } else {
        // Copying moves on to the next piece whenever the current one runs out; a request of 500
        // words over pieces of 200 takes 200, 200 and 100. Ending the record early returns the
        // shorter count with status 1.
        while (copied < count) {
            const int avail = io->len - io->pos;
            if (avail >= count - copied) {
                const int m = count - copied;
                Copy(io, words, room, copied, m, true);
                copied += m;
            } else {
                Copy(io, words, room, copied, avail, false);
                copied += avail;
                if (!afterKey(NextKey(io, Need(io, count, copied))))
                    return;
            }
        }
    }
    // Later GetValues calls read only the words of this call.
    io->valuecount = copied;
    // Without finish the record stays open at pos for the next call.
    if (!finish) {
        *nread = copied;
        return;
    }
    // The rest of the logical record, piece by piece.
    for (;;) {
        int key = 0;
        if (!ReadKey(io, &key)) {
            *err = 1;
            return;
        }
        if (key > 0) {
            if (!Skip(io, static_cast<std::int64_t>(key) + (io->startword != 0 ? 1 : 0))) {
                *err = 1;
                return;
            }
            continue;
        }
        CloseRecord(io);
        // The end of a record reports 1, or start word * 10 + 1 under a start word: start word 3
        // gives 31.
        if (key < 0) {
            *status = io->startword != 0 ? io->startword * 10 + 1 : 1;
            *nread = copied;
        } else {
            *status = 2;
            *nread = 0;
        }
        return;
    }
}

// Looks at the current piece without moving pos and never crosses into the next piece; status 1
// when no piece is loaded.
void vdm_NASLibioPeek(vdm_NASLibio* io, int* words, int count, int* n, int* status)
{
    *n = 0;
    if (!io->recopen) {
        *status = 1;
        return;
    }
    *status = 0;
    const int avail = io->len - io->pos;
    const int m = count < avail ? count : avail;
    for (int i = 0; i < m; ++i)
        words[i] = LowInt(io->raw + (static_cast<std::size_t>(io->pos) + i) * io->wordsize, io->wordsize);
    *n = m > 0 ? m : 0;
}

// Same as Peek but with whole words, so 8-byte integers keep their high half.
void vdm_NASLibioPeekl(vdm_NASLibio* io, std::int64_t* words, int count, int* n, int* status)
{
    *n = 0;
    if (!io->recopen) {
        *status = 1;
        return;
    }
    *status = 0;
    const int avail = io->len - io->pos;
    const int m = count < avail ? count : avail;
    for (int i = 0; i < m; ++i)
        words[i] = WholeWord(io->raw + (static_cast<std::size_t>(io->pos) + i) * io->wordsize, io->wordsize);
    *n = m > 0 ? m : 0;
}

// Only the in-piece state is kept, not the file offset or the buffer contents, so restoring is
// meaningful only while the same piece is still loaded.
void vdm_NASLibioSavePos(vdm_NASLibio* io)
{
    io->saved[0] = io->recopen;
    io->saved[1] = io->pos;
    io->saved[2] = io->len;
}

void vdm_NASLibioRestorePos(vdm_NASLibio* io)
{
    io->recopen = io->saved[0];
    io->pos = io->saved[1];
    io->len = io->saved[2];
}

// The current record is closed even on failure; a bad offset sets ierr, which makes later reads
// fail.
void vdm_NASLibioSeek(vdm_NASLibio* io, std::int64_t offset)
{
    CloseRecord(io);
    if (!io->file)
        return;
    if (offset < 0 || offset > io->size || !qplatform::streamSeek(io->file, offset, SEEK_SET)) {
        io->ierr = kFormat;
        return;
    }
    io->at = offset;
}

// -1 tells that no file is open.
std::int64_t vdm_NASLibioTell(vdm_NASLibio* io)
{
    return io->file ? io->at : -1;
}

// 1 gives wide, 2 swapped, 3 variant; any other type leaves value untouched.
void vdm_NASLibioGetParami(vdm_NASLibio* io, int type, int* value)
{
    if (type == 1)
        *value = io->wide;
    else if (type == 2)
        *value = io->swapped;
    else if (type == 3)
        *value = io->variant;
}

// Only type 1 (valuesonly) is accepted; any other type sets ierr, which stops later reads.
void vdm_NASLibioSetParami(vdm_NASLibio* io, int type, int value)
{
    if (type == 1) {
        io->valuesonly = value;
        return;
    }
    io->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_NASLibioSetParami", SYS_ERROR_ENUM, "type= %d", type);
}

// Words beyond what the last Read delivered come back as 0.
void vdm_NASLibioGetValuesd(vdm_NASLibio* io, int index, int n, double* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = ValueDouble(io, index + i);
}

void vdm_NASLibioGetValuesf(vdm_NASLibio* io, int index, int n, float* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(ValueDouble(io, index + i));
}

// The destination is indexed like the source, so values must hold index + n floats.
void vdm_NASLibioGetValuesfAt(vdm_NASLibio* io, int index, int n, float* values)
{
    for (int i = 0; i < n; ++i)
        values[index + i] = static_cast<float>(ValueDouble(io, index + i));
}

// Integers are the low 32 bits of each word, 0 outside the words delivered.
void vdm_NASLibioGetValuesi(vdm_NASLibio* io, int index, int n, int* values)
{
    for (int i = 0; i < n; ++i) {
        const int k = index + i;
        values[i] = k >= 0 && k < io->valuecount
                        ? LowInt(io->values + static_cast<std::size_t>(k) * io->wordsize, io->wordsize)
                        : 0;
    }
}

// The whole word, so 8-byte integers keep their high half; 0 outside the words delivered.
void vdm_NASLibioGetValuel(vdm_NASLibio* io, int index, std::int64_t* value)
{
    *value = 0;
    if (index < 0 || index >= io->valuecount)
        return;
    *value = WholeWord(io->values + static_cast<std::size_t>(index) * io->wordsize, io->wordsize);
}

// Four characters a word in file order, blanks outside the words delivered; text needs 4n + 1
// bytes.
void vdm_NASLibioGetText(vdm_NASLibio* io, int index, int n, char* text)
{
    for (int i = 0; i < n; ++i) {
        const int k = index + i;
        for (int j = 0; j < 4; ++j)
            text[4 * i + j] = k >= 0 && k < io->valuecount
                                  ? TextByte(io, io->values + static_cast<std::size_t>(k) * io->wordsize, j)
                                  : ' ';
    }
    text[4 * (n > 0 ? n : 0)] = '\0';
}

// The reader itself stays allocated; with no file or buffers, later Read calls report err 1 until
// another Open and ReadLabel.
void vdm_NASLibioClose(vdm_NASLibio* io)
{
    if (io->file)
        std::fclose(io->file);
    io->file = nullptr;
    vsy_Free(io->values);
    vsy_Free(io->raw);
    io->values = io->raw = nullptr;
    io->capacity = io->room = 0;
    io->valuecount = 0;
    CloseRecord(io);
}
