/*
 * Reads EnSight data through a private 64 KiB block buffer over a FILE the caller owns. It
 * delivers texts, 32-bit integers, floats and mixed rows in the ASCII, C binary or Fortran binary
 * encoding named by the stream's format field. All byte traffic passes through Fill and ReadBytes,
 * which keep blockStart + blockCursor equal to the logical file offset, so GetPos, SetPos and
 * Remaining work without asking the FILE. ASCII reads go line by line through NextLine and cut
 * each line into fixed-width fields. Fortran reads go through ReadWords, which carries an open
 * record across calls. The swap field is shared by every numeric read and, for C binary, is
 * settled by the first block while it is -1.
 */
#include "kit/formats/ensight/vdm_EnSightStream.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFileInfo.h"

namespace {

const int kIntLimit = 10000000;  // a plausible integer lies within +-kIntLimit
const float kFloatLimit = 1e20f; // a plausible float has at most this magnitude
const int kFloatWidth = 12;

// Reverses each of n consecutive 4-byte words in place, swapping bytes 0 and 3 and bytes 1 and 2,
// so 01 02 03 04 becomes 04 03 02 01; the caller must supply 4*n bytes.
void Reverse4(void* data, std::int64_t n)
{
    unsigned char* p = static_cast<unsigned char*>(data);
    for (std::int64_t i = 0; i < n; ++i, p += 4) {
        unsigned char t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
}

int Word(const void* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

bool ImplausibleInt(int v)
{
    return v < -kIntLimit || v > kIntLimit;
}

// Takes raw bytes so a word can be tested before its byte order is settled; a NaN compares false
// and so counts as plausible.
bool ImplausibleFloat(const void* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return std::fabs(f) > kFloatLimit;
}

// The block buffer: refills from the file; the number of bytes now available.
int Fill(vdm_EnSightStream* s)
{
    // Held bytes are reported without touching the file; a refill happens only once the cursor has
    // reached the fill mark.
    if (s->blockCursor < s->blockFill)
        return s->blockFill - s->blockCursor;
    if (!s->file)
        return 0;
    // The old block is fully consumed here, so adding its size keeps blockStart equal to the file
    // offset of block[0].
    s->blockStart += s->blockFill;
    // A short or zero fread count (end of file or error) becomes the new fill, so a return of 0
    // tells callers nothing more can be read.
    s->blockFill = static_cast<int>(std::fread(s->block, 1, VDM_ENSIGHTSTREAM_BLOCK, s->file));
    s->blockCursor = 0;
    return s->blockFill;
}

// Up to n bytes into the destination; the number delivered.
std::int64_t ReadBytes(vdm_EnSightStream* s, void* destination, std::int64_t n)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::int64_t done = 0;
    while (done < n) {
        const int held = s->blockCursor < s->blockFill ? s->blockFill - s->blockCursor : 0;
        if (held > 0) {
            const std::int64_t take = n - done < held ? n - done : held;
            std::memcpy(out + done, s->block + s->blockCursor, static_cast<std::size_t>(take));
            s->blockCursor += static_cast<int>(take);
            done += take;
            continue;
        }
        if (!s->file)
            break;
        // Large requests go straight into the caller's array.
        if (n - done >= VDM_ENSIGHTSTREAM_BLOCK) {
            // The emptied block is retired and the directly read bytes are added, so blockStart
            // still names the next offset; the single fread ends the loop, so a short read returns
            // fewer bytes.
            s->blockStart += s->blockFill;
            s->blockFill = s->blockCursor = 0;
            const std::size_t got = std::fread(out + done, 1, static_cast<std::size_t>(n - done), s->file);
            s->blockStart += static_cast<std::int64_t>(got);
            done += static_cast<std::int64_t>(got);
            break;
        }
        if (Fill(s) == 0)
            break;
    }
    return done;
}

// A short read fails, though the bytes delivered stay in the destination and the cursor has moved
// past them.
bool ReadExact(vdm_EnSightStream* s, void* destination, std::int64_t n)
{
    return ReadBytes(s, destination, n) == n;
}

bool GrowLine(vdm_EnSightStream* s, std::int64_t need)
{
    if (need <= s->lineCap)
        return true;
    // Capacity starts at 256 and doubles until it covers the need (600 gives 256, 512, 1024); on a
    // failed reallocation the old buffer and capacity stay.
    std::int64_t cap = s->lineCap > 0 ? s->lineCap : 256;
    while (cap < need)
        cap *= 2;
    char* grown = static_cast<char*>(vsy_Realloc(s->line, static_cast<std::size_t>(cap)));
    if (!grown)
        return false;
    s->line = grown;
    s->lineCap = cap;
    return true;
}

// The next line into the line buffer; false at the end of the file or when the buffer
// cannot grow.
bool NextLine(vdm_EnSightStream* s)
{
    s->lineLength = 0;
    bool any = false;
    for (;;) {
        if (Fill(s) == 0)
            break;
        // At least one byte was available, so an empty line or a last line without a line feed
        // still counts, while a read at the very end returns false.
        any = true;
        const unsigned char* start = s->block + s->blockCursor;
        const int held = s->blockFill - s->blockCursor;
        const void* lf = std::memchr(start, '\n', static_cast<std::size_t>(held));
        // The line feed is not copied; the +1 below reserves the terminator byte.
        const int take = lf ? static_cast<int>(static_cast<const unsigned char*>(lf) - start) : held;
        if (!GrowLine(s, s->lineLength + take + 1))
            return false;
        std::memcpy(s->line + s->lineLength, start, static_cast<std::size_t>(take));
        s->lineLength += take;
        s->blockCursor += take;
        if (lf) {
            ++s->blockCursor;
            break;
        }
    }
    if (!any)
        return false;
    // Only one carriage return directly before the line feed is dropped, which handles CRLF files.
    if (s->lineLength > 0 && s->line[s->lineLength - 1] == '\r')
        --s->lineLength;
    s->line[s->lineLength] = '\0';
    return true;
}

// Characters of the current line that carry fields: up to the first line feed, carriage
// return or '#'.
std::int64_t FieldLength(const vdm_EnSightStream* s)
{
    for (std::int64_t i = 0; i < s->lineLength; ++i) {
        const char c = s->line[i];
        if (c == '\n' || c == '\r' || c == '#')
            return i;
    }
    return s->lineLength;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool BlankField(const char* p, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        if (!IsBlank(p[i]) && p[i] != '\0')
            return false;
    return true;
}

// The fields of the current line, `width` characters each (the last may be partial), from
// field `skip` on; visit(field, length) for each that holds more than blanks, until it
// returns false. The number visited.
template <typename Visit>
std::int64_t ForEachField(const vdm_EnSightStream* s, int width, Visit visit)
{
    // Fields sit at fixed offsets, not split at blanks: width 8 over a 20-character line gives
    // 0..7, 8..15 and a partial 16..19.
    const std::int64_t length = FieldLength(s);
    std::int64_t visited = 0;
    for (std::int64_t at = 0; at < length; at += width) {
        const std::int64_t n = length - at < width ? length - at : width;
        if (BlankField(s->line + at, n))
            continue;
        ++visited;
        if (!visit(s->line + at, n))
            break;
    }
    return visited;
}

// n values of `width`-character fields, line after line, each read by `scan`.
template <typename Value>
int AsciiValues(vdm_EnSightStream* s, std::int64_t n, Value* values, int width,
                int (*scan)(const char*, std::int64_t, Value*))
{
    // done persists across lines, so one request may span many lines; fields past the n-th on the
    // last line are discarded.
    std::int64_t done = 0;
    bool bad = false;
    while (done < n) {
        if (!NextLine(s))
            return 1;
        ForEachField(s, width, [&](const char* p, std::int64_t len) {
            if (!scan(p, len, &values[done])) {
                bad = true;
                return false;
            }
            return ++done < n;
        });
        if (bad)
            return 1;
    }
    return 0;
}

int AsciiMixed(vdm_EnSightStream* s, int n, const int* kinds, void* values)
{
    // Mixed fields are consecutive, not on one grid: narrow integers with kinds INT, FLOAT, FLOAT
    // start at 0, 8 and 20, widths 8, 12 and 12.
    const int width = s->wideInt ? 10 : 8;
    unsigned char* out = static_cast<unsigned char*>(values);
    for (;;) {
        if (!NextLine(s))
            return 1;
        const std::int64_t length = FieldLength(s);
        // Empty, blank or comment-only lines are passed over; the first line with any field must
        // hold all n values.
        if (BlankField(s->line, length))
            continue;
        std::int64_t at = 0;
        for (int k = 0; k < n; ++k) {
            const int w = kinds[k] == VDM_ENSIGHTSTREAM_INT ? width : kFloatWidth;
            // A line ending before the k-th field fails instead of continuing on the next line.
            if (at >= length)
                return 1;
            const std::int64_t len = length - at < w ? length - at : w;
            if (kinds[k] == VDM_ENSIGHTSTREAM_INT) {
                int v = 0;
                if (!vdm_EnSightStreamScanInt(s->line + at, len, &v))
                    return 1;
                // Each value is stored as a raw 4-byte word at byte offset 4*k, since the array
                // mixes ints and floats.
                std::memcpy(out + 4 * k, &v, 4);
            } else {
                float v = 0.0f;
                if (!vdm_EnSightStreamScanFloat(s->line + at, len, &v))
                    return 1;
                std::memcpy(out + 4 * k, &v, 4);
            }
            at += w;
        }
        return 0;
    }
}

bool ReadMarker(vdm_EnSightStream* s, int* marker)
{
    if (!ReadExact(s, marker, 4))
        return false;
    if (s->swap == 1)
        Reverse4(marker, 1);
    return true;
}

} // namespace

int vdm_EnSightStreamScanInt(const char* p, std::int64_t n, int* value)
{
    // Leading blanks, an optional sign, then at least one digit; the first non-digit ends the
    // number and the rest of the field is ignored.
    std::int64_t i = 0;
    while (i < n && IsBlank(p[i]))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        negative = p[i] == '-';
        ++i;
    }
    if (i >= n || p[i] < '0' || p[i] > '9')
        return 0;
    long long v = 0;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10 + (p[i] - '0');
        // Stopping just above 2147483648 keeps the accumulator bounded yet admits INT_MIN:
        // "-2147483648" passes, "2147483648" is rejected after the sign test.
        if (v > 2147483648LL)
            return 0;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return 0;
    *value = static_cast<int>(v);
    return 1;
}

int vdm_EnSightStreamScanFloat(const char* p, std::int64_t n, float* value)
{
    std::int64_t i = 0;
    while (i < n && IsBlank(p[i]))
        ++i;
    std::int64_t end = i;
    bool fortran = false;
    while (end < n && !IsBlank(p[end]) && p[end] != '\0') {
        fortran = fortran || p[end] == 'D' || p[end] == 'd';
        ++end;
    }
    // Fortran exponents: the number is read from a copy with 'E' in their place.
    char copy[256];
    const char* first = p + i;
    const char* last = p + end;
    if (fortran) {
        // The copy holds at most 256 characters, so a longer token with a 'D' exponent is cut
        // there before conversion.
        const std::int64_t k = end - i < static_cast<std::int64_t>(sizeof copy) ? end - i : sizeof copy;
        for (std::int64_t j = 0; j < k; ++j)
            copy[j] = (first[j] == 'D' || first[j] == 'd') ? 'E' : first[j];
        first = copy;
        last = copy + k;
    }
    // The sign is taken off here because std::from_chars accepts a leading '-' but not '+'; it is
    // put back on the result.
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // A second sign is no number.
    if (first < last && (*first == '+' || *first == '-'))
        return 0;
    float f = 0.0f;
    const std::from_chars_result r = std::from_chars(first, last, f, std::chars_format::general);
    if (r.ptr == first)
        return 0;
    // On out-of-range from_chars leaves f untouched, so the text is converted again as a double;
    // text beyond even the double range, such as "1e400", leaves d at 0.0 and yields zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the float range: infinity or zero, as a C conversion gives it.
        double d = 0.0;
        std::from_chars(first, last, d, std::chars_format::general);
        f = static_cast<float>(d);
    }
    *value = negative ? -f : f;
    return 1;
}

vdm_EnSightStream* vdm_EnSightStreamBegin()
{
    vdm_EnSightStream* s = static_cast<vdm_EnSightStream*>(vsy_Malloc(sizeof(vdm_EnSightStream)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->swap = -1;
    s->size = -1;
    s->block = static_cast<unsigned char*>(vsy_Malloc(VDM_ENSIGHTSTREAM_BLOCK));
    // A failed block allocation frees the half-built stream, so callers get a complete stream or
    // null.
    if (!s->block) {
        vsy_Free(s);
        return nullptr;
    }
    return s;
}

void vdm_EnSightStreamEnd(vdm_EnSightStream* stream)
{
    if (!stream)
        return;
    vsy_Free(stream->block);
    vsy_Free(stream->line);
    vsy_Free(stream);
}

void vdm_EnSightStreamSetFile(vdm_EnSightStream* stream, std::FILE* file)
{
    // Buffer, line and record state are dropped so nothing of a previous file carries over;
    // format, swap and width are kept.
    stream->file = file;
    stream->recordLength = 0;
    stream->recordUsed = 0;
    stream->blockFill = stream->blockCursor = 0;
    stream->blockStart = 0;
    stream->size = -1;
    stream->lineLength = 0;
    if (!file)
        return;
    // Starting blockStart at the current position makes GetPos offsets true file offsets; a failed
    // tell (negative) counts as 0.
    const std::int64_t at = qplatform::streamTell(file);
    stream->blockStart = at > 0 ? at : 0;
    stream->size = qplatform::streamLength(file);
}

void vdm_EnSightStreamSetFormat(vdm_EnSightStream* stream, int format)
{
    stream->format = format;
}

void vdm_EnSightStreamSetSwap(vdm_EnSightStream* stream, int swap)
{
    stream->swap = swap;
}

void vdm_EnSightStreamGetSwap(vdm_EnSightStream* stream, int* swap)
{
    *swap = stream->swap;
}

void vdm_EnSightStreamSetWideInt(vdm_EnSightStream* stream, int flag)
{
    stream->wideInt = flag ? 1 : 0;
}

void vdm_EnSightStreamGetPos(vdm_EnSightStream* stream, vdm_EnSightStreamPos* pos)
{
    // The offset of the next byte to deliver, not the FILE position, which runs ahead by the
    // unread part of the block.
    pos->offset = stream->blockStart + stream->blockCursor;
    pos->recordLength = stream->recordLength;
    pos->recordUsed = stream->recordUsed;
}

int vdm_EnSightStreamSetPos(vdm_EnSightStream* stream, const vdm_EnSightStreamPos* pos)
{
    // A target among the held bytes, end included, only moves the cursor: with blockStart 65536
    // and a full block, offset 100000 sets the cursor to 34464.
    if (pos->offset >= stream->blockStart && pos->offset <= stream->blockStart + stream->blockFill) {
        stream->blockCursor = static_cast<int>(pos->offset - stream->blockStart);
    } else {
        if (!stream->file || pos->offset < 0 || !qplatform::streamSeek(stream->file, pos->offset, SEEK_SET))
            return 1;
        // After a seek the buffer is emptied and blockStart set to the target, so the next refill
        // reads from there.
        stream->blockStart = pos->offset;
        stream->blockFill = stream->blockCursor = 0;
    }
    stream->recordLength = pos->recordLength;
    stream->recordUsed = pos->recordUsed;
    return 0;
}

std::int64_t vdm_EnSightStreamRemaining(vdm_EnSightStream* stream)
{
    if (stream->size < 0)
        return -1;
    const std::int64_t left = stream->size - (stream->blockStart + stream->blockCursor);
    return left > 0 ? left : 0;
}

int vdm_EnSightStreamReadLine(vdm_EnSightStream* stream, const char** line, std::int64_t* length)
{
    if (!NextLine(stream))
        return 1;
    *line = stream->line;
    if (length)
        *length = stream->lineLength;
    return 0;
}

int vdm_EnSightStreamReadString(vdm_EnSightStream* stream, int length, char* buffer)
{
    if (length < 0)
        return 1;
    // Padding and terminating come first, so the buffer needs length + 1 bytes and a short text or
    // failed read leaves blanks behind.
    std::memset(buffer, ' ', static_cast<std::size_t>(length));
    buffer[length] = '\0';
    switch (stream->format) {
    case VDM_ENSIGHTSTREAM_ASCII: {
        if (!NextLine(stream))
            return 1;
        std::int64_t end = 0;
        while (end < stream->lineLength && end < VDM_ENSIGHTSTREAM_TEXT) {
            const char c = stream->line[end];
            if (c == '\n' || c == '\r' || c == '#')
                break;
            ++end;
        }
        const std::int64_t copy = end < length ? end : length;
        std::memcpy(buffer, stream->line, static_cast<std::size_t>(copy));
        return 0;
    }
    case VDM_ENSIGHTSTREAM_CBINARY:
        return ReadExact(stream, buffer, length) ? 0 : 1;
    case VDM_ENSIGHTSTREAM_FORTRAN: {
        // A partly read numeric record would be misread as a text record, so a text must start on
        // a record boundary.
        if (stream->recordLength != 0)
            return 1;
        int marker = 0;
        if (!ReadExact(stream, &marker, 4) || !ReadExact(stream, buffer, length) || !ReadExact(stream, &marker, 4))
            return 1;
        return 0;
    }
    default:
        // Format 0 or an unknown code reads nothing and succeeds with the blank-filled buffer.
        return 0;
    }
}

int vdm_EnSightStreamReadWords(vdm_EnSightStream* stream, std::int64_t n, void* values)
{
    // Keeps the 4*take and 4*done byte counts below from overflowing.
    if (n > INT64_MAX / 4)
        return 1;
    unsigned char* out = static_cast<unsigned char*>(values);
    std::int64_t done = 0;
    while (done < n) {
        if (stream->recordLength == 0) {
            int marker = 0;
            // A zero or negative length fails at once, so the loop always makes progress.
            if (!ReadMarker(stream, &marker) || marker <= 0)
                return 1;
            stream->recordLength = marker;
            stream->recordUsed = 0;
        }
        // Example: a 12-byte record (3 words) with n = 5 delivers 3, checks the trailer, opens the
        // next record for 2 more and leaves its rest open.
        const std::int64_t left = stream->recordLength / 4 - stream->recordUsed;
        const std::int64_t take = left < n - done ? left : n - done;
        if (take > 0) {
            if (!ReadExact(stream, out + 4 * done, 4 * take))
                return 1;
            done += take;
            stream->recordUsed += take;
        }
        // The trailer is read as soon as a record is exhausted, even when the request is complete,
        // so the next request starts on a fresh marker.
        if (stream->recordUsed >= stream->recordLength / 4) {
            int trailing = 0;
            if (!ReadMarker(stream, &trailing) || trailing != stream->recordLength)
                return 1;
            stream->recordLength = 0;
            stream->recordUsed = 0;
        }
    }
    // Words are reversed once at the end, across records; markers were reversed separately by
    // ReadMarker.
    if (stream->swap == 1)
        Reverse4(values, n);
    return 0;
}

namespace {

// A block of n values in the stream's encoding: ASCII fields `width` wide read by `scan`; C
// binary words whose byte order, while undetermined, `decide` settles from the block read
// natively (1 swapped, 0 native, -1 still open); Fortran records.
template <typename Value, typename Decide>
int ReadBlock(vdm_EnSightStream* stream, std::int64_t n, Value* values, int width,
              int (*scan)(const char*, std::int64_t, Value*), Decide decide)
{
    if (n <= 0)
        return 0;
    switch (stream->format) {
    case VDM_ENSIGHTSTREAM_ASCII:
        return AsciiValues(stream, n, values, width, scan);
    case VDM_ENSIGHTSTREAM_CBINARY:
        if (n > INT64_MAX / 4 || !ReadExact(stream, values, 4 * n))
            return 1;
        // decide runs only while the order is undetermined, on words read natively; its -1 leaves
        // the order open for a later block.
        if (stream->swap == -1)
            stream->swap = decide(values, n);
        if (stream->swap == 1)
            Reverse4(values, n);
        return 0;
    case VDM_ENSIGHTSTREAM_FORTRAN:
        return vdm_EnSightStreamReadWords(stream, n, values);
    default:
        return 0;
    }
}

} // namespace

// A native 80 read in the wrong order appears as 0x50000000 = 1342177280, beyond kIntLimit, so the
// stream becomes swapped; a plausible first integer fixes native order.
int vdm_EnSightStreamReadInt(vdm_EnSightStream* stream, std::int64_t n, int* values)
{
    // The first integer decides.
    return ReadBlock(stream, n, values, stream->wideInt ? 10 : 8, vdm_EnSightStreamScanInt,
                     [](const int* v, std::int64_t) { return ImplausibleInt(v[0]) ? 1 : 0; });
}

// The float test never returns 0, so a plausible block leaves swap at -1 and a later block can
// still decide.
int vdm_EnSightStreamReadFloat(vdm_EnSightStream* stream, std::int64_t n, float* values)
{
    // Any magnitude above 1e20 means swapped data; otherwise the order stays open.
    return ReadBlock(stream, n, values, kFloatWidth, vdm_EnSightStreamScanFloat, [](const float* v, std::int64_t m) {
        for (std::int64_t i = 0; i < m; ++i)
            if (ImplausibleFloat(&v[i]))
                return 1;
        return -1;
    });
}

int vdm_EnSightStreamSkip(vdm_EnSightStream* stream, std::int64_t n, int kind)
{
    if (n <= 0)
        return 0;
    switch (stream->format) {
    case VDM_ENSIGHTSTREAM_ASCII: {
        // Skipped ASCII fields are counted, not scanned, so a field holding no number does not
        // fail here as it would in a read.
        const int width = kind == VDM_ENSIGHTSTREAM_INT ? (stream->wideInt ? 10 : 8) : kFloatWidth;
        std::int64_t done = 0;
        while (done < n) {
            if (!NextLine(stream))
                return 1;
            ForEachField(stream, width, [&](const char*, std::int64_t) { return ++done < n; });
        }
        return 0;
    }
    case VDM_ENSIGHTSTREAM_CBINARY: {
        if (n > INT64_MAX / 4)
            return 1;
        // With an unknown size (-1) the bounds check is skipped and only the seek can fail.
        const std::int64_t left = vdm_EnSightStreamRemaining(stream);
        if (left >= 0 && left < 4 * n)
            return 1;
        vdm_EnSightStreamPos pos;
        vdm_EnSightStreamGetPos(stream, &pos);
        // Going through SetPos means a skip landing inside the buffer costs no seek; the record
        // state carries over unchanged.
        pos.offset += 4 * n;
        return vdm_EnSightStreamSetPos(stream, &pos);
    }
    case VDM_ENSIGHTSTREAM_FORTRAN: {
        // Fortran words are really read into a 1024-word scratch, so record markers are still
        // checked while skipping.
        int words[1024];
        for (std::int64_t done = 0; done < n;) {
            const std::int64_t take = n - done < 1024 ? n - done : 1024;
            if (vdm_EnSightStreamReadWords(stream, take, words))
                return 1;
            done += take;
        }
        return 0;
    }
    default:
        return 0;
    }
}

int vdm_EnSightStreamReadMixed(vdm_EnSightStream* stream, int n, const int* kinds, void* values)
{
    if (n <= 0)
        return 0;
    switch (stream->format) {
    case VDM_ENSIGHTSTREAM_ASCII:
        return AsciiMixed(stream, n, kinds, values);
    case VDM_ENSIGHTSTREAM_CBINARY:
        if (!ReadExact(stream, values, 4 * static_cast<std::int64_t>(n)))
            return 1;
        if (stream->swap == -1) {
            // Only the first value, judged by its own kind, decides; this can set swapped but
            // never native, so a plausible first value leaves the order open.
            const bool implausible =
                kinds[0] == VDM_ENSIGHTSTREAM_INT ? ImplausibleInt(Word(values)) : ImplausibleFloat(values);
            if (implausible)
                stream->swap = 1;
        }
        if (stream->swap == 1)
            Reverse4(values, n);
        return 0;
    case VDM_ENSIGHTSTREAM_FORTRAN:
        return vdm_EnSightStreamReadWords(stream, n, values);
    default:
        return 0;
    }
}

int vdm_EnSightStreamDetect(const char* path, int* format, int* swap)
{
    *format = VDM_ENSIGHTSTREAM_ASCII;
    *swap = 0;
    // The outputs are set to ASCII and swap 0 before the open, so they hold those values when it
    // fails.
    std::FILE* file = vsy_FileOpen(path, "rb");
    if (!file)
        return 1;
    char head[80];
    if (std::fread(head, 1, sizeof head, file) == sizeof head) {
        char upper[8];
        for (int i = 0; i < 8; ++i)
            upper[i] = (head[i] >= 'a' && head[i] <= 'z') ? static_cast<char>(head[i] - 'a' + 'A') : head[i];
        if (std::memcmp(upper, "C BINARY", 8) == 0) {
            *format = VDM_ENSIGHTSTREAM_CBINARY;
            *swap = -1;
        } else {
            // A Fortran file starts with the 80-byte length marker of its first text record; a
            // word that is not 80 natively is tried reversed, and order records the match.
            int word = Word(head);
            int order = 0;
            if (word != 80) {
                Reverse4(&word, 1);
                order = 1;
            }
            char text[80];
            if (word == 80 && qplatform::streamSeek(file, 4, SEEK_SET) &&
                std::fread(text, 1, sizeof text, file) == sizeof text) {
                bool fortran = true;
                const char* expected = "FORTRAN BINARY";
                // Only the first 14 characters are compared, case-insensitively, so any text after
                // "FORTRAN BINARY" is allowed.
                for (int i = 0; i < 14 && fortran; ++i) {
                    const char c = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
                    fortran = c == expected[i];
                }
                if (fortran) {
                    int trailing = 0;
                    (void)std::fread(&trailing, 1, 4, file);
                    *format = VDM_ENSIGHTSTREAM_FORTRAN;
                    *swap = order;
                }
            }
        }
    }
    // The file is closed on every path past the open, and the result is 0 whatever encoding was
    // found.
    std::fclose(file);
    return 0;
}
