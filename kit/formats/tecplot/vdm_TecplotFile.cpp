// The file record of the Tecplot library: one 4096-byte read buffer over the file, the
// logical position kept as the buffer's file position plus the unread bytes, values in the
// file's byte order.
#include "kit/formats/tecplot/vdm_TecplotLib.h"

#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"

namespace {

// Reverses the two bytes of each of n values in place; n counts values, not bytes, since p moves
// two bytes per step.
void Swap2(unsigned char* p, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i, p += 2) {
        const unsigned char t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

// Called only when the buffer is used up, so bufferStart can move past all bufferFill bytes and
// bufferStart + bufferPos still gives the logical position. It returns false with an empty buffer
// when there is no file or fread gives nothing, which ends the calling read.
bool Fill(vdm_TecplotFile* f)
{
    f->bufferStart += f->bufferFill;
    f->bufferPos = 0;
    f->bufferFill = 0;
    if (!f->file)
        return false;
    const std::size_t got = std::fread(f->buffer, 1, VDM_TECPLOTFILE_BUFFER, f->file);
    f->bufferFill = static_cast<int>(got);
    return got > 0;
}

// Frees each of the numNames strings and then the array, and resets both fields so a second call
// does nothing.
void FreeNames(vdm_TecplotFile* f)
{
    for (int i = 0; i < f->numNames; ++i)
        vsy_Free(f->names[i]);
    vsy_Free(f->names);
    f->names = nullptr;
    f->numNames = 0;
}

} // namespace

vdm_TecplotFile* vdm_TecplotFileBegin()
{
    vdm_TecplotFile* f = static_cast<vdm_TecplotFile*>(vsy_Malloc(sizeof(vdm_TecplotFile)));
    if (!f) {
        vsy_ErrorReport("TecplotFile", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    // Zeroing leaves no file, an empty buffer at position 0, no names and swap 0 (the host's byte
    // order) until vdm_TecplotFileReadMagic sets it.
    std::memset(f, 0, sizeof *f);
    return f;
}

void vdm_TecplotFileEnd(vdm_TecplotFile* f)
{
    if (!f)
        return;
    // Closing first gives back the FILE handle before the record holding it is freed.
    vdm_TecplotFileClose(f);
    FreeNames(f);
    vsy_Free(f);
}

bool vdm_TecplotFileOpenRead(vdm_TecplotFile* f, const char* fileName)
{
    // Any file already open is closed first, so one record can be reopened.
    vdm_TecplotFileClose(f);
    f->file = vsy_FileOpen(fileName, "rb");
    if (!f->file)
        return false;
    // The size is measured by seeking to the end and taking ftell, then rewinding. Any failure
    // closes the file, so the record is never left open with no size.
    if (std::fseek(f->file, 0, SEEK_END) != 0) {
        vdm_TecplotFileClose(f);
        return false;
    }
    const long size = std::ftell(f->file);
    if (size < 0 || std::fseek(f->file, 0, SEEK_SET) != 0) {
        vdm_TecplotFileClose(f);
        return false;
    }
    f->size = size;
    f->bufferStart = 0;
    f->bufferPos = f->bufferFill = 0;
    return true;
}

void vdm_TecplotFileClose(vdm_TecplotFile* f)
{
    if (f->file)
        std::fclose(f->file);
    // The position is reset too, so Tell reports 0 after a close.
    f->file = nullptr;
    f->bufferStart = 0;
    f->bufferPos = f->bufferFill = 0;
}

std::int64_t vdm_TecplotFileRead(vdm_TecplotFile* f, std::int64_t n, void* destination)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::int64_t done = 0;
    while (done < n) {
        if (f->bufferPos >= f->bufferFill) {
            // Large reads go straight to the destination.
            if (n - done >= VDM_TECPLOTFILE_BUFFER && f->file) {
                // bufferPos equals bufferFill here, so moving bufferStart past the used buffer
                // keeps the logical position unchanged.
                f->bufferStart += f->bufferFill;
                f->bufferPos = f->bufferFill = 0;
                const std::size_t got = std::fread(out + done, 1, static_cast<std::size_t>(n - done), f->file);
                f->bufferStart += static_cast<std::int64_t>(got);
                done += static_cast<std::int64_t>(got);
                break;
            }
            if (!Fill(f))
                break;
        }
        std::int64_t take = f->bufferFill - f->bufferPos;
        if (take > n - done)
            take = n - done;
        std::memcpy(out + done, f->buffer + f->bufferPos, static_cast<std::size_t>(take));
        f->bufferPos += static_cast<int>(take);
        done += take;
    }
    // Fewer than n bytes comes back only at end of file or when no file is open.
    return done;
}

void vdm_TecplotFileReadInts(vdm_TecplotFile* f, std::int64_t n, std::int32_t* destination, int* error)
{
    const std::int64_t got = vdm_TecplotFileRead(f, 4 * n, destination);
    // On a short read the error flag is set but never cleared, so one flag can collect errors over
    // several calls. The unread tail is zeroed so the destination holds no stale bytes.
    if (got < 4 * n) {
        *error = 1;
        std::memset(reinterpret_cast<unsigned char*>(destination) + got, 0, static_cast<std::size_t>(4 * n - got));
    }
    if (f->swap)
        vsy_Swap4(destination, 4 * n);
}

void vdm_TecplotFileReadFloats(vdm_TecplotFile* f, std::int64_t n, float* destination, int* error)
{
    // Floats share the 4-byte path, including the swap, and are used as raw bit patterns.
    vdm_TecplotFileReadInts(f, n, reinterpret_cast<std::int32_t*>(destination), error);
}

void vdm_TecplotFileReadDoubles(vdm_TecplotFile* f, std::int64_t n, double* destination, int* error)
{
    const std::int64_t got = vdm_TecplotFileRead(f, 8 * n, destination);
    if (got < 8 * n) {
        *error = 1;
        std::memset(reinterpret_cast<unsigned char*>(destination) + got, 0, static_cast<std::size_t>(8 * n - got));
    }
    if (f->swap)
        vsy_Swap8(destination, 8 * n);
}

// Width in bytes of one value for format codes 1 to 6. An unknown code gives 0, which
// vdm_TecplotFileReadValues takes as nothing to read.
int vdm_TecplotFormatSize(int format)
{
    switch (format) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 4;
    case 4: return 2;
    case 5: return 1;
    case 6: return 1;
    default: return 0;
    }
}

// Uses the same format codes as vdm_TecplotFormatSize. Codes 5 and 6 give the same result, and
// unknown codes give 0.
int vdm_TecplotFormatType(int format)
{
    switch (format) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 10;
    case 4: return 9;
    case 5: return 3;
    case 6: return 3;
    default: return 0;
    }
}

std::int64_t vdm_TecplotFileReadValues(vdm_TecplotFile* f, int format, std::int64_t n, double* destination)
{
    const int size = vdm_TecplotFormatSize(format);
    if (size == 0 || n <= 0)
        return 0;
    // The raw values go to the tail of the destination and are widened from the front,
    // which never overtakes them (every value takes 8 bytes at most).
    unsigned char* raw = reinterpret_cast<unsigned char*>(destination) + (8 - size) * n;
    // got counts whole values, so a partial value at end of file is dropped. Example: format 1
    // with n = 10 puts the floats in bytes 40 to 79, and the last float is read from 76 to 79
    // before its double is written to 72 to 79.
    const std::int64_t got = vdm_TecplotFileRead(f, size * n, raw) / size;
    // Only the got values read are swapped. One-byte formats need no swap.
    if (f->swap) {
        if (size == 4)
            vsy_Swap4(raw, 4 * got);
        else if (size == 8)
            vsy_Swap8(raw, 8 * got);
        else if (size == 2)
            Swap2(raw, got);
    }
    for (std::int64_t i = 0; i < got; ++i) {
        const unsigned char* p = raw + i * size;
        double v = 0;
        switch (format) {
        case 1: {
            float x;
            std::memcpy(&x, p, 4);
            v = x;
            break;
        }
        case 2: std::memcpy(&v, p, 8); break;
        case 3: {
            std::int32_t x;
            std::memcpy(&x, p, 4);
            v = x;
            break;
        }
        case 4: {
            std::int16_t x;
            std::memcpy(&x, p, 2);
            v = x;
            break;
        }
        // Formats 5 and 6 both come here and read one unsigned byte.
        default: v = *p; break;
        }
        destination[i] = v;
    }
    return got;
}

void vdm_TecplotFileReadString(vdm_TecplotFile* f, char* destination, int* error)
{
    // Each character is stored as a 4-byte integer, and only its low byte is kept. Reading stops
    // at a zero, on an error, or after 257 characters, so the destination needs at least 258
    // bytes.
    int kept = 0;
    for (;;) {
        std::int32_t c = 0;
        int err = 0;
        vdm_TecplotFileReadInts(f, 1, &c, &err);
        if (err) {
            *error = 1;
            break;
        }
        if (c == 0)
            break;
        destination[kept++] = static_cast<char>(c & 0xFF);
        if (kept == 257)
            break;
    }
    // Trailing blanks, newlines and carriage returns are cut. Example: "ABC \r\n" becomes "ABC".
    while (kept > 0 && (destination[kept - 1] == ' ' || destination[kept - 1] == '\n' || destination[kept - 1] == '\r'))
        --kept;
    destination[kept] = '\0';
}

std::int64_t vdm_TecplotFileTell(vdm_TecplotFile* f)
{
    return f->bufferStart + f->bufferPos;
}

void vdm_TecplotFileSeek(vdm_TecplotFile* f, std::int64_t position, int* error)
{
    // A target inside the buffered window, its end included, only moves bufferPos and keeps the
    // buffer. Any other target is checked against 0 and size, then fseeked, and the buffer is
    // emptied so the next read fills from there.
    if (position >= f->bufferStart && position <= f->bufferStart + f->bufferFill) {
        f->bufferPos = static_cast<int>(position - f->bufferStart);
        return;
    }
    if (!f->file || position < 0 || position > f->size || std::fseek(f->file, static_cast<long>(position), SEEK_SET)) {
        *error = 1;
        return;
    }
    f->bufferStart = position;
    f->bufferPos = f->bufferFill = 0;
}

std::int64_t vdm_TecplotFileLeft(vdm_TecplotFile* f)
{
    const std::int64_t left = f->size - vdm_TecplotFileTell(f);
    // Clamped at 0, so a seek or read past the end never gives a negative count.
    return left > 0 ? left : 0;
}

int vdm_TecplotFileFindMarker(vdm_TecplotFile* f, int kind)
{
    // Scans 4-byte words as floats and consumes the matching marker. It returns 2 for 299.0 and,
    // only when kind is 3, 3 for 357.0. It returns 1 once a read comes up short, so a file with no
    // marker ends at the end of the data.
    for (;;) {
        float word = 0;
        int err = 0;
        vdm_TecplotFileReadFloats(f, 1, &word, &err);
        if (err)
            return 1;
        if (word == 299.0f)
            return 2;
        if (kind == 3 && word == 357.0f)
            return 3;
    }
}

int vdm_TecplotFileReadMagic(vdm_TecplotFile* f)
{
    int err = 0;
    vdm_TecplotFileSeek(f, 0, &err);
    char head[8];
    // The header must be 8 bytes starting with "#!TD", and the other four bytes are kept as
    // versionText.
    if (err || vdm_TecplotFileRead(f, 8, head) != 8 || std::memcmp(head, "#!TD", 4) != 0)
        return SYS_ERROR_FORMAT;
    std::memcpy(f->versionText, head + 4, 4);
    f->versionText[4] = '\0';
    f->version = 0;
    // The version is built from characters 1 to 3 and stops at the first non-digit. Example:
    // "V112" gives 112, and "V1x2" gives 1.
    for (int i = 1; i < 4; ++i) {
        const char c = f->versionText[i];
        if (c < '0' || c > '9')
            break;
        f->version = 10 * f->version + (c - '0');
    }
    std::uint32_t order = 0;
    if (vdm_TecplotFileRead(f, 4, &order) != 4)
        return SYS_ERROR_FORMAT;
    // The 4-byte integer must read 1 either as stored or with its bytes swapped. Which one matches
    // sets swap for every later read.
    if (order == 1) {
        f->swap = 0;
    } else {
        vsy_Swap4(&order, 4);
        if (order != 1)
            return SYS_ERROR_FORMAT;
        f->swap = 1;
    }
    return 0;
}
