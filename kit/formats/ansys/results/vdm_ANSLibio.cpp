#include "kit/formats/ansys/results/vdm_ANSLibio.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/system/vsy_ZMem.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFormat.h"

namespace {

const std::int64_t kLargestPiece = 2147483647; // bytes of a first file that is still split
const int kByteCount = 404;                    // first word of the byte-count framing
const int kWordCount = 100;                    // first word of the word-count framing
const int kSecondRecordWords = 40;             // data words of the second record checked at open
const int kSecondRecordMark = 12;              // its first data word

// Doubles outside these magnitudes are not values the program writes: they read as 0.
const double kLargestDouble = 6.338253e29;
const double kSmallestDouble = 1.577722e-30;

std::int32_t Reverse(std::int32_t word)
{
    std::uint32_t u = static_cast<std::uint32_t>(word);
    u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
    return static_cast<std::int32_t>(u);
}

// A 64-bit position from its two words: the low half unsigned, the high half signed.
std::int64_t Compose(const int* words)
{
    const std::uint64_t low = static_cast<std::uint32_t>(words[0]);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::int64_t>(words[1])) << 32) |
                                     low);
}

void Invalidate(vdm_ANSLibio* io)
{
    io->bufoffset = -1;
    io->bufnext = 0;
    io->bufcount = 0;
}

// Fills the read-ahead buffer from the file's current position, which is byte `offset` of
// the current piece.
void Fill(vdm_ANSLibio* io, std::int64_t offset)
{
    io->bufoffset = offset;
    io->bufnext = 0;
    io->bufcount = static_cast<int>(std::fread(io->buffer, 4, VDM_ANSLIBIO_BUFFER, io->file));
}

// Hands out up to n words from the current position of the current piece; fewer only at
// its end.
std::int64_t ReadWords(vdm_ANSLibio* io, void* destination, std::int64_t n)
{
    if (!io->file || io->bufoffset < 0 || n <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const std::int64_t have = io->bufcount - io->bufnext;
    if (have >= n) {
        std::memcpy(out, io->buffer + io->bufnext, static_cast<std::size_t>(4 * n));
        io->bufnext += static_cast<int>(n);
        return n;
    }
    std::memcpy(out, io->buffer + io->bufnext, static_cast<std::size_t>(4 * have));
    io->bufnext = io->bufcount;
    const std::int64_t rest = n - have;
    const std::int64_t following = io->bufoffset + 4 * static_cast<std::int64_t>(io->bufcount);
    if (rest > VDM_ANSLIBIO_BUFFER) {
        // Large requests go straight into the destination; the buffer resumes after them.
        const std::size_t got = std::fread(out + 4 * have, 4, static_cast<std::size_t>(rest), io->file);
        Fill(io, following + 4 * static_cast<std::int64_t>(got));
        return have + static_cast<std::int64_t>(got);
    }
    Fill(io, following);
    const std::int64_t take = std::min<std::int64_t>(rest, io->bufcount);
    std::memcpy(out + 4 * have, io->buffer, static_cast<std::size_t>(4 * take));
    io->bufnext = static_cast<int>(take);
    return have + take;
}

// Makes byte offset b of the current piece the next to be handed out.
bool SeekByte(vdm_ANSLibio* io, std::int64_t b)
{
    if (io->bufoffset >= 0 && b >= io->bufoffset) {
        const std::int64_t end = io->bufoffset + 4 * static_cast<std::int64_t>(io->bufcount);
        if (b < end) {
            io->bufnext = static_cast<int>((b - io->bufoffset) / 4);
            return true;
        }
        if (b == end) { // just after the buffered words: the file stands there
            Fill(io, b);
            return true;
        }
    }
    if (!qplatform::streamSeek(io->file, b, SEEK_SET)) {
        Invalidate(io);
        return false;
    }
    Fill(io, b);
    return true;
}

// Opens piece k (1 .. 98) when it is not open yet.
bool OpenPiece(vdm_ANSLibio* io, int k)
{
    if (k < 0 || k >= VDM_ANSLIBIO_PIECES || !io->name)
        return false;
    if (io->pieces[k])
        return true;
    if (k == 0)
        return false;
    const std::size_t length = std::strlen(io->name);
    char* pieceName = static_cast<char*>(vsy_Malloc(length + 3));
    if (!pieceName)
        return false;
    std::memcpy(pieceName, io->name, length);
    pieceName[length] = static_cast<char>('0' + (k + 1) / 10);
    pieceName[length + 1] = static_cast<char>('0' + (k + 1) % 10);
    pieceName[length + 2] = '\0';
    std::FILE* f = vsy_FileOpen(pieceName, "rb");
    vsy_Free(pieceName);
    if (!f)
        return false;
    const std::int64_t bytes = qplatform::streamLength(f);
    if (bytes < 0) {
        std::fclose(f);
        return false;
    }
    io->pieces[k] = f;
    io->piecebytes[k] = bytes;
    return true;
}

// Makes piece k current; its position is unknown until the next SeekByte.
bool Piece(vdm_ANSLibio* io, int k)
{
    if (!OpenPiece(io, k))
        return false;
    if (k != io->piece || io->file != io->pieces[k]) {
        io->file = io->pieces[k];
        io->piece = k;
        Invalidate(io);
    }
    return true;
}

// Words of the current piece from the current position to its end.
std::int64_t WordsLeft(const vdm_ANSLibio* io)
{
    if (io->bufoffset < 0)
        return 0;
    const std::int64_t at = io->bufoffset + 4 * static_cast<std::int64_t>(io->bufnext);
    return std::max<std::int64_t>(0, (io->piecebytes[io->piece] - at) / 4);
}

// True when n words can be handed out from the current position: the rest of the current
// piece and, in a family, the next piece.
bool Available(vdm_ANSLibio* io, std::int64_t n)
{
    const std::int64_t left = WordsLeft(io);
    if (n <= left)
        return true;
    if (io->piecewords <= 0 || !OpenPiece(io, io->piece + 1))
        return false;
    return n - left <= io->piecebytes[io->piece + 1] / 4;
}

// Hands out n words, reading on from the start of the next piece when the current one ends
// first.
bool Take(vdm_ANSLibio* io, void* destination, std::int64_t n)
{
    const std::int64_t got = ReadWords(io, destination, n);
    if (got == n)
        return true;
    if (io->piecewords <= 0 || !Piece(io, io->piece + 1) || !SeekByte(io, 0))
        return false;
    return ReadWords(io, static_cast<unsigned char*>(destination) + 4 * got, n - got) == n - got;
}

// Reads the L stored words of a compressed or sparse record into the scratch buffer.
bool LoadStored(vdm_ANSLibio* io, std::int64_t L)
{
    if (L <= 0 || !Available(io, L))
        return false;
    if (io->scratchsize < L) {
        vsy_Free(io->scratch);
        io->scratchsize = 0;
        io->scratch = static_cast<int*>(vsy_MallocArray(2 * L, sizeof(int)));
        if (!io->scratch)
            return false;
        io->scratchsize = 2 * L;
    }
    return Take(io, io->scratch, L);
}

void RenewInflater(vdm_ANSLibio* io)
{
    vsy_ZMemEnd(io->zmem);
    io->zmem = vsy_ZMemBegin();
}

// Inflates the L stored words into at most `room` bytes of the destination; produced: the
// bytes written. Fails without an inflater, on an inflate error (reported by the inflater,
// which is not called again for the record) and when the output would not fit.
bool Inflate(vdm_ANSLibio* io, std::int64_t L, void* destination, std::int64_t room, std::int64_t* produced)
{
    if (!io->zmem || L > INT_MAX / 4)
        return false;
    const int inBytes = static_cast<int>(4 * L);
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::int64_t total = 0;
    while (total < room) {
        const int step = static_cast<int>(std::min<std::int64_t>(room - total, VDM_ANSLIBIO_INFLATE));
        int got = 0, full = 0;
        vsy_ZMemUncompress(io->zmem, 2, inBytes, io->scratch, step, out + total, &got, &full);
        if (vsy_ObjectError(io->zmem))
            return false;
        total += got;
        if (!full) {
            *produced = total;
            return true;
        }
    }
    // The destination is full: the stream must have nothing more to give.
    unsigned char probe[8];
    int got = 0, full = 0;
    vsy_ZMemUncompress(io->zmem, 2, inBytes, io->scratch, static_cast<int>(sizeof probe), probe, &got, &full);
    if (vsy_ObjectError(io->zmem))
        return false;
    if (got > 0 || full) {
        RenewInflater(io); // its stream still holds the record's rest
        return false;
    }
    *produced = total;
    return true;
}

// A control word of a sparse record, in the machine's byte order.
std::int32_t Control(const vdm_ANSLibio* io, std::int64_t w)
{
    return io->swap ? Reverse(io->scratch[w]) : io->scratch[w];
}

// Expands the L stored words of a sparse record (in the scratch buffer) into the
// destination: N values of `width` bytes (8, 4 or 2), the positions not set 0, the values
// as they lie in the file. Fails when N exceeds the capacity, when a position or run lies
// outside 0 .. N - 1 or when the entries run past the stored words.
bool Expand(vdm_ANSLibio* io, std::int64_t L, bool bitmap, int width, void* destination, std::int64_t capacity,
            std::int64_t* count)
{
    if (L < 2)
        return false;
    const std::int64_t n = Control(io, 0);
    if (n < 0 || n > capacity)
        return false;
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::memset(out, 0, static_cast<std::size_t>(n * width));
    const unsigned char* stored = reinterpret_cast<const unsigned char*>(io->scratch);
    if (bitmap) {
        const std::uint32_t mask = static_cast<std::uint32_t>(Control(io, 1));
        const std::int64_t end = 4 * L;
        std::int64_t at = 8;
        for (std::int64_t i = 0; i < n; ++i) {
            if (!((mask >> (i % 32)) & 1u))
                continue;
            if (at + width > end)
                return false;
            std::memcpy(out + i * width, stored + at, static_cast<std::size_t>(width));
            at += width;
        }
        *count = n;
        return true;
    }
    const std::int64_t entries = Control(io, 1);
    if (entries < 0)
        return false;
    const std::int64_t valueWords = width == 8 ? 2 : 1; // words of a single value
    std::int64_t w = 2;
    for (std::int64_t e = 0; e < entries; ++e) {
        if (w >= L)
            return false;
        const std::int64_t k = Control(io, w++);
        if (k >= 1) {
            if (k >= n || w + valueWords > L)
                return false;
            std::memcpy(out + k * width, stored + 4 * w, static_cast<std::size_t>(width));
            w += valueWords;
            continue;
        }
        const std::int64_t start = -k;
        if (w >= L)
            return false;
        const std::int64_t c = Control(io, w++);
        if (c > 0) {
            const std::int64_t words = width == 2 ? (c + 1) / 2 : c * width / 4;
            if (start + c > n || w + words > L)
                return false;
            std::memcpy(out + start * width, stored + 4 * w, static_cast<std::size_t>(c * width));
            w += words;
        } else {
            const std::int64_t repeat = std::max<std::int64_t>(1, -c);
            if (start + repeat > n || w + valueWords > L)
                return false;
            for (std::int64_t j = 0; j < repeat; ++j)
                std::memcpy(out + (start + j) * width, stored + 4 * w, static_cast<std::size_t>(width));
            w += valueWords;
        }
    }
    *count = n;
    return true;
}

// The n 16-bit integers at the start of the buffer, as the file holds them, become 32-bit
// integers of the machine with their sign (the last first, so that none is overwritten
// before it is read).
void Widen16(vdm_ANSLibio* io, int* values, std::int64_t n)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::int64_t i = n - 1; i >= 0; --i) {
        std::uint16_t u;
        std::memcpy(&u, bytes + 2 * i, 2);
        if (io->swap)
            u = static_cast<std::uint16_t>((u >> 8) | (u << 8));
        values[i] = static_cast<std::int16_t>(u);
    }
}

// Reads a record's length and flags words.
bool ReadHead(vdm_ANSLibio* io, std::int64_t* length, std::uint32_t* flags)
{
    int head[2];
    if (!io->file || !Take(io, head, 2))
        return false;
    if (io->swap)
        vsy_Swap4(head, sizeof head);
    *length = head[0];
    *flags = static_cast<std::uint32_t>(head[1]);
    return true;
}

bool ReadTrailer(vdm_ANSLibio* io)
{
    int trailing = 0;
    return Take(io, &trailing, 1);
}

// The record's value words as stored: a plain record's count (word-count framing L, else
// (L - 4) / 4), or -1 when the framing gives a negative one.
std::int64_t PlainWords(const vdm_ANSLibio* io, std::int64_t L)
{
    const std::int64_t m = io->wordcount ? L : (L - 4) / 4;
    return m < 0 ? -1 : m;
}

bool Compressed(const vdm_ANSLibio* io, std::uint32_t flags)
{
    return io->wordcount && (flags & VDM_ANSLIBIO_ZLIB);
}

bool Sparse(const vdm_ANSLibio* io, std::uint32_t flags)
{
    return io->wordcount && (flags & (VDM_ANSLIBIO_BITMAP | VDM_ANSLIBIO_INDEXRUN));
}

void ClosePieces(vdm_ANSLibio* io)
{
    for (int k = 0; k < VDM_ANSLIBIO_PIECES; ++k) {
        if (io->pieces[k])
            std::fclose(io->pieces[k]);
        io->pieces[k] = nullptr;
        io->piecebytes[k] = 0;
    }
    io->file = nullptr;
    io->piece = 0;
    Invalidate(io);
}

// The release text as "%f" reads it in the C locale; 0 when it holds no number.
float ParseRelease(const char* text)
{
    char* end = nullptr;
    const double v = qplatform::parseDoubleClassic(text, &end);
    if (end == text)
        return 0.0f;
    // Beyond the range of a float the text reads as an infinity, as "%f" gives it.
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

// The open of a file for reading; the error code.
int OpenRead(vdm_ANSLibio* io)
{
    io->file = vsy_FileOpen(io->name, "rb");
    if (!io->file)
        return SYS_ERROR_FILE;
    io->pieces[0] = io->file;
    const std::int64_t size = qplatform::streamLength(io->file);
    if (size < 0)
        return SYS_ERROR_FILE;
    io->piecebytes[0] = size;
    io->piecewords = size >= 1 && size <= kLargestPiece ? size / 4 : 0;
    if (!SeekByte(io, 0))
        return SYS_ERROR_FILE;

    int head[2];
    if (ReadWords(io, head, 2) != 2)
        return SYS_ERROR_FORMAT;
    if (head[0] != kByteCount && head[0] != kWordCount) {
        head[0] = Reverse(head[0]);
        if (head[0] != kByteCount && head[0] != kWordCount)
            return SYS_ERROR_FORMAT;
        io->swap = 1;
    }
    io->wordcount = head[0] == kWordCount ? 1 : 0;
    io->textrev = io->swap;

    int header[VDM_ANSLIBIO_HEADER];
    if (ReadWords(io, header, VDM_ANSLIBIO_HEADER) != VDM_ANSLIBIO_HEADER)
        return SYS_ERROR_FORMAT;
    if (io->swap)
        vsy_Swap4(header, sizeof header);
    char* text = io->releasetext;
    std::memcpy(text, &header[9], 4);
    text[4] = '\0';
    if (!io->swap && (text[0] == '.' || text[1] == '.'))
        io->textrev = 1;
    if (io->textrev) {
        std::swap(text[0], text[3]);
        std::swap(text[1], text[2]);
    }
    io->release = ParseRelease(text);
    io->relative = io->release > 5.45f ? 1 : 0;
    io->param1 = header[25];

    // The first record's trailing word, the second record's length and flags and 40 words.
    int second[3 + kSecondRecordWords];
    if (ReadWords(io, second, 3 + kSecondRecordWords) != 3 + kSecondRecordWords)
        return SYS_ERROR_FORMAT;
    const int mark = io->swap ? Reverse(second[3]) : second[3];
    if (mark != kSecondRecordMark)
        return SYS_ERROR_FORMAT;

    if (io->release >= 17.0f) {
        if (!io->zmem)
            io->zmem = vsy_ZMemBegin();
        if (!io->zmem)
            return SYS_ERROR_MEMORY;
    } else if (io->zmem) {
        // Files before release 17 hold no compressed records: none is inflated.
        vsy_ZMemEnd(io->zmem);
        io->zmem = nullptr;
    }
    return SeekByte(io, 0) ? 0 : SYS_ERROR_FILE;
}

} // namespace

vdm_ANSLibio* vdm_ANSLibioBegin()
{
    vdm_ANSLibio* io = static_cast<vdm_ANSLibio*>(vsy_Malloc(sizeof(vdm_ANSLibio)));
    if (!io)
        return nullptr;
    std::memset(io, 0, sizeof *io);
    io->mode = 1;
    vsy_ByteOrder(&io->byteorder);
    Invalidate(io);
    io->buffer = static_cast<int*>(vsy_MallocArray(VDM_ANSLIBIO_BUFFER, sizeof(int)));
    if (!io->buffer) {
        vsy_Free(io);
        return nullptr;
    }
    return io;
}

void vdm_ANSLibioSetMode(vdm_ANSLibio* io, int mode)
{
    if (!io->file)
        io->mode = mode;
}

void vdm_ANSLibioOpen(vdm_ANSLibio* io, const char* fileName, int* error)
{
    ClosePieces(io);
    io->ierr = 0;
    io->piecewords = 0;
    io->swap = 0;
    io->wordcount = 0;
    io->textrev = 0;
    io->relative = 0;
    io->param1 = 0;
    io->release = 0.0f;
    io->releasetext[0] = '\0';
    vsy_ByteOrder(&io->byteorder);
    vsy_Free(io->name);
    io->name = fileName ? vsy_StringDup(fileName) : nullptr;
    int code = SYS_ERROR_FILE;
    if (fileName && !io->name) {
        code = SYS_ERROR_MEMORY;
    } else if (io->name && io->mode == 2) {
        io->file = vsy_FileOpen(io->name, "wb+");
        if (io->file) {
            io->pieces[0] = io->file;
            io->release = 8.1f;
            std::memcpy(io->releasetext, "8.1", 4);
            io->param1 = 16384;
            code = 0;
        }
    } else if (io->name) {
        code = OpenRead(io);
    }
    if (code != 0)
        ClosePieces(io);
    io->ierr = code;
    *error = code;
}

void vdm_ANSLibioGetParami(vdm_ANSLibio* io, int code, int* value)
{
    switch (code) {
    case 1:
        *value = io->param1;
        break;
    case 2:
        *value = io->textrev;
        break;
    case 3:
        *value = io->relative;
        break;
    case 4:
        *value = io->byteorder;
        break;
    default:
        break;
    }
}

void vdm_ANSLibioSetBases(vdm_ANSLibio* io, const int* base1, const int* base2)
{
    io->base1[0] = base1[0];
    io->base1[1] = base1[1];
    io->base2[0] = base2[0];
    io->base2[1] = base2[1];
}

void vdm_ANSLibioSetBase(vdm_ANSLibio* io, const int* base1)
{
    io->base1[0] = base1[0];
    io->base1[1] = base1[1];
}

void vdm_ANSLibioSeek(vdm_ANSLibio* io, int position, const int* extra, int* error)
{
    const int words[2] = {position, 0};
    vdm_ANSLibioSeekPtr(io, words, extra, error);
}

void vdm_ANSLibioSeekPtr(vdm_ANSLibio* io, const int* position, const int* extra, int* error)
{
    *error = 1;
    if (!io->file)
        return;
    std::int64_t e = Compose(position);
    if (io->relative) {
        const std::int64_t parts[3] = {Compose(io->base1), Compose(io->base2), Compose(extra)};
        for (const std::int64_t p : parts)
            if (__builtin_add_overflow(e, p, &e))
                return;
    }
    if (e < 0)
        return;
    std::int64_t byte = 0;
    if (io->piecewords > 0) {
        const std::int64_t k = e / io->piecewords;
        if (k >= VDM_ANSLIBIO_PIECES || !Piece(io, static_cast<int>(k)))
            return;
        byte = 4 * (e % io->piecewords);
    } else {
        if (e > INT64_MAX / 4)
            return;
        byte = 4 * e;
    }
    // A record's length word must lie in the piece (its flags word may begin the next one).
    if (byte > io->piecebytes[io->piece] - 4)
        return;
    if (SeekByte(io, byte))
        *error = 0;
}

void vdm_ANSLibioPtrDiff(vdm_ANSLibio*, const int* a, const int* b, std::int64_t* difference)
{
    *difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(Compose(a)) -
                                            static_cast<std::uint64_t>(Compose(b)));
}

void vdm_ANSLibioReadInts(vdm_ANSLibio* io, int* count, int* values, std::int64_t capacity, int* error)
{
    *error = 1;
    capacity = std::clamp<std::int64_t>(capacity, 0, INT64_MAX / 8);
    std::int64_t L = 0;
    std::uint32_t flags = 0;
    if (!ReadHead(io, &L, &flags))
        return;
    std::int64_t n = 0;
    bool reversed = false; // values already in the machine's byte order
    if (Compressed(io, flags)) {
        std::int64_t bytes = 0;
        if (!LoadStored(io, L) || !Inflate(io, L, values, 4 * capacity, &bytes))
            return;
        n = bytes / 4;
    } else if (Sparse(io, flags)) {
        const bool half = (flags & VDM_ANSLIBIO_REDUCED) != 0;
        if (!LoadStored(io, L) ||
            !Expand(io, L, (flags & VDM_ANSLIBIO_BITMAP) != 0, half ? 2 : 4, values, capacity, &n))
            return;
        if (half) {
            Widen16(io, values, n);
            reversed = true;
        }
    } else {
        n = PlainWords(io, L);
        if (n <= 0 || n > capacity || !Take(io, values, n))
            return;
    }
    if (!ReadTrailer(io) || n > INT_MAX)
        return;
    if (io->swap && !reversed)
        vsy_Swap4(values, 4 * n);
    *count = static_cast<int>(n);
    *error = 0;
}

void vdm_ANSLibioReadDoubles(vdm_ANSLibio* io, int* count, double* values, std::int64_t capacity, int* error)
{
    *error = 1;
    std::int64_t L = 0;
    std::uint32_t flags = 0;
    if (!ReadHead(io, &L, &flags))
        return;
    if (L == 0) {
        *count = 0;
        *error = 0;
        return;
    }
    capacity = std::clamp<std::int64_t>(capacity, 0, INT64_MAX / 8);
    const bool single = (flags & VDM_ANSLIBIO_REDUCED) != 0;
    const int width = single ? 4 : 8;
    std::int64_t n = 0;
    if (Compressed(io, flags)) {
        std::int64_t bytes = 0;
        if (!LoadStored(io, L) || !Inflate(io, L, values, width * capacity, &bytes))
            return;
        n = bytes / width;
    } else if (Sparse(io, flags)) {
        if (!LoadStored(io, L) || !Expand(io, L, (flags & VDM_ANSLIBIO_BITMAP) != 0, width, values, capacity, &n))
            return;
    } else {
        // Single-precision values land in the destination's first half, then are widened.
        const std::int64_t m = PlainWords(io, L);
        if (m < 0 || m > (single ? capacity : 2 * capacity) || !Take(io, values, m))
            return;
        n = single ? m : m / 2;
    }
    if (!ReadTrailer(io) || n > INT_MAX)
        return;
    if (single) {
        if (io->swap)
            vsy_Swap4(values, 4 * n);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
        for (std::int64_t i = n - 1; i >= 0; --i) {
            float f;
            std::memcpy(&f, bytes + 4 * i, 4);
            values[i] = f;
        }
    } else {
        if (io->swap)
            vsy_Swap8(values, 8 * n);
        for (std::int64_t i = 0; i < n; ++i) {
            const double a = values[i] < 0 ? -values[i] : values[i];
            if (a > kLargestDouble || a < kSmallestDouble)
                values[i] = 0.0;
        }
    }
    *count = static_cast<int>(n);
    *error = 0;
}

void vdm_ANSLibioClose(vdm_ANSLibio* io)
{
    ClosePieces(io);
}

void vdm_ANSLibioEnd(vdm_ANSLibio* io)
{
    if (!io)
        return;
    ClosePieces(io);
    vsy_Free(io->buffer);
    vsy_Free(io->scratch);
    vsy_Free(io->name);
    vsy_ZMemEnd(io->zmem);
    vsy_Free(io);
}
