/*
 * Gives one handle over either a plain stdio file or a zlib gzip stream, and each read, write,
 * seek, tell and rewind dispatches on the gzip flag. Open picks the stream by a ".gz" ending. When
 * reading a plain name that cannot be opened, it falls back to that name with ".gz" appended. The
 * handle's state is the stored name, the two stream pointers, the mode (1 read, 2 write) and the
 * flag, and a non-empty name is what marks it open. A handle must be constructed before its first
 * open, because open first closes and frees whatever the fields hold; close returns the handle to
 * its constructed state.
 */
#include "kit/system/vsy_ZFile.h"

#include <climits>
#include <cstring>

#include <zlib.h>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFileInfo.h"

namespace {

// zlib's own buffer of a gzip handle: larger than its default for whole-file reads.
const unsigned kGzipBuffer = 1u << 17;
// The most bytes handed to one gzip read or write (zlib counts them in an int).
const std::int64_t kGzipChunk = 1 << 30;

gzFile Gz(vsy_ZFile* zfile)
{
    return static_cast<gzFile>(zfile->gz);
}

bool EndsWithGz(const char* path, std::size_t length)
{
    // The test length > 3 keeps a bare ".gz" from counting as a compressed name.
    return length > 3 && std::strcmp(path + length - 3, ".gz") == 0;
}

gzFile OpenGz(const char* path, const char* mode)
{
    gzFile gz = gzopen(path, mode);
    // zlib takes gzbuffer only before a stream's first read or write, so it is set right after
    // gzopen.
    if (gz)
        gzbuffer(gz, kGzipBuffer);
    return gz;
}

char* CopyName(const char* path, const char* suffix)
{
    const std::size_t a = std::strlen(path);
    const std::size_t b = std::strlen(suffix);
    char* name = static_cast<char*>(vsy_Malloc(a + b + 1));
    if (name) {
        std::memcpy(name, path, a);
        std::memcpy(name + a, suffix, b + 1);
    }
    return name;
}

} // namespace

vsy_ZFile* vsy_ZFileBegin()
{
    vsy_ZFile* zfile = static_cast<vsy_ZFile*>(vsy_Malloc(sizeof(vsy_ZFile)));
    // Construct reports a null block through the error handler, and the null is then returned to
    // the caller.
    vsy_ZFile_Construct(zfile);
    return zfile;
}

void vsy_ZFile_Construct(vsy_ZFile* zfile)
{
    if (!zfile) {
        vsy_ErrorReport("ZFile", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    zfile->ierr = 0;
    zfile->name = nullptr;
    zfile->file = nullptr;
    zfile->gz = nullptr;
    zfile->mode = 0;
    zfile->gzip = 0;
}

void vsy_ZFile_Destruct(vsy_ZFile* zfile)
{
    if (!zfile)
        return;
    // The handle itself stays allocated and can be opened again.
    vsy_ZFileClose(zfile);
    zfile->ierr = 0;
}

void vsy_ZFileEnd(vsy_ZFile* zfile)
{
    if (!zfile)
        return;
    vsy_ZFile_Destruct(zfile);
    vsy_Free(zfile);
}

void vsy_ZFileOpen(vsy_ZFile* zfile, const char* path, int mode, int* status)
{
    // A bad mode returns status 1 before anything else and leaves an already open file untouched;
    // past this point the handle is closed, and any failure gives status 3.
    if (mode != 1 && mode != 2) {
        *status = 1;
        return;
    }
    vsy_ZFileClose(zfile);
    *status = 3;
    if (!path || !path[0])
        return;
    const bool gzipName = EndsWithGz(path, std::strlen(path));
    const char* suffix = "";
    std::FILE* file = nullptr;
    gzFile gz = nullptr;
    if (mode == 1) {
        if (gzipName) {
            gz = OpenGz(path, "rb");
        } else {
            file = vsy_FileOpen(path, "rb");
            // Only reads fall back to name + ".gz", and that suffix is kept so the stored name is
            // the file actually opened.
            if (!file) {
                suffix = ".gz";
                char* gzName = CopyName(path, suffix);
                if (gzName) {
                    gz = OpenGz(gzName, "rb");
                    vsy_Free(gzName);
                }
            }
        }
    } else if (gzipName) {
        gz = OpenGz(path, "wb");
    } else {
        file = vsy_FileOpen(path, "wb");
    }
    if (!file && !gz)
        return;
    zfile->name = CopyName(path, suffix);
    // Without a stored name the handle would not count as open, so the stream just opened is
    // closed again and status stays 3.
    if (!zfile->name) {
        if (file)
            std::fclose(file);
        else
            gzclose(gz);
        return;
    }
    zfile->file = file;
    zfile->gz = gz;
    zfile->gzip = gz ? 1 : 0;
    zfile->mode = mode;
    *status = 0;
}

void vsy_ZFileClose(vsy_ZFile* zfile)
{
    if (zfile->gz)
        gzclose(Gz(zfile));
    if (zfile->file)
        std::fclose(zfile->file);
    vsy_Free(zfile->name);
    zfile->name = nullptr;
    zfile->file = nullptr;
    zfile->gz = nullptr;
    zfile->gzip = 0;
    zfile->mode = 0;
}

int vsy_ZFileIsOpen(vsy_ZFile* zfile)
{
    return zfile->name && zfile->name[0] ? 1 : 0;
}

const char* vsy_ZFileName(vsy_ZFile* zfile)
{
    return zfile->name ? zfile->name : "";
}

int vsy_ZFileIsGzip(vsy_ZFile* zfile)
{
    return zfile->gzip;
}

char* vsy_ZFileGets(vsy_ZFile* zfile, int size, char* buffer)
{
    // size must leave room for at least one character besides the terminator; a handle opened for
    // writing gives null.
    if (!vsy_ZFileIsOpen(zfile) || zfile->mode != 1 || size <= 1)
        return nullptr;
    if (zfile->gzip)
        return gzgets(Gz(zfile), buffer, size);
    return std::fgets(buffer, size, zfile->file);
}

std::int64_t vsy_ZFileRead(vsy_ZFile* zfile, std::int64_t n, void* buffer)
{
    if (!vsy_ZFileIsOpen(zfile) || zfile->mode != 1 || n <= 0)
        return 0;
    if (!zfile->gzip)
        return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(n), zfile->file));
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    // gzread takes an unsigned count and returns an int, so reads go in chunks of at most 2^30
    // bytes. A zero or negative return, or a short chunk, ends the loop with the bytes gathered so
    // far; 2.5 times 2^30 bytes take three calls.
    while (done < n) {
        const std::int64_t chunk = n - done < kGzipChunk ? n - done : kGzipChunk;
        const int got = gzread(Gz(zfile), out + done, static_cast<unsigned>(chunk));
        if (got <= 0)
            break;
        done += got;
        if (got < chunk)
            break;
    }
    return done;
}

std::int64_t vsy_ZFileWrite(vsy_ZFile* zfile, std::int64_t n, const void* buffer)
{
    if (!vsy_ZFileIsOpen(zfile) || zfile->mode != 2 || n <= 0)
        return 0;
    if (!zfile->gzip)
        return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(n), zfile->file));
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < n) {
        const std::int64_t chunk = n - done < kGzipChunk ? n - done : kGzipChunk;
        const int put = gzwrite(Gz(zfile), in + done, static_cast<unsigned>(chunk));
        // gzwrite returns 0 on error, which ends the loop with the count written so far.
        if (put <= 0)
            break;
        done += put;
    }
    return done;
}

int vsy_ZFileSeek(vsy_ZFile* zfile, std::int64_t offset, int origin)
{
    if (!vsy_ZFileIsOpen(zfile))
        return -1;
    if (!zfile->gzip)
        return qplatform::streamSeek(zfile->file, offset, origin) ? 0 : -1;
    // zlib's gzseek does not accept SEEK_END, so that origin fails for compressed files.
    if (origin == SEEK_END)
        return -1;
    return gzseek(Gz(zfile), static_cast<z_off_t>(offset), origin) < 0 ? -1 : 0;
}

std::int64_t vsy_ZFileTell(vsy_ZFile* zfile)
{
    if (!vsy_ZFileIsOpen(zfile))
        return 0;
    if (!zfile->gzip)
        return qplatform::streamTell(zfile->file);
    // For a gzip stream the position is counted in uncompressed bytes.
    return static_cast<std::int64_t>(gztell(Gz(zfile)));
}

void vsy_ZFileRewind(vsy_ZFile* zfile)
{
    if (!vsy_ZFileIsOpen(zfile))
        return;
    if (zfile->gzip)
        gzrewind(Gz(zfile));
    else
        std::rewind(zfile->file);
}

void vsy_ZFileCheckText(vsy_ZFile* zfile, int size, int* code)
{
    *code = 0;
    // The line buffer holds 256 bytes, so a larger size is refused with SYS_ERROR_OPERATION.
    if (size > 256) {
        *code = SYS_ERROR_OPERATION;
        return;
    }
    char line[256] = {};
    // The first line is read from the start and the position is set back to 0 afterwards, so the
    // caller's place is lost; for gzip files the decompressed text is what gets checked.
    vsy_ZFileRewind(zfile);
    vsy_ZFileGets(zfile, size, line);
    vsy_ZFileSeek(zfile, 0, SEEK_SET);
    // The buffer starts zeroed. A zero byte reached after one or more tabs, line ends or printable
    // ASCII characters means text (code 0). An empty or unread first line, or any other byte such
    // as 0xE9, gives SYS_ERROR_FORMAT.
    for (int i = 0; i < 256; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0 && i > 0)
            return; // text
        if (c != '\t' && c != '\n' && c != '\r' && (c < 0x20 || c > 0x7E))
            break;
    }
    *code = SYS_ERROR_FORMAT;
}
