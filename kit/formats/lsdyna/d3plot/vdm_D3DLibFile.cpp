/*
 * Reads a database stored as a family of numbered member files as one stream of 4- or 8-byte
 * words. Open records the name and its directory, opens member 0 and the two force text files.
 * ReadHeader must run before word reads: it sets swap, dbl, inthalf and wpv, which every word size
 * and conversion below depends on. Reads stay inside the current member through ReadRaw, while
 * Skip, NextMember and Seek change members through OpenMember, the only place a member stream is
 * replaced. offset and size always describe the current member alone.
 */
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibFile.h"

#include <cmath>
#include <cstring>
#include <string>

#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Length of the control block in words; ReadHeader reads 64 words of the detected size.
const int kControlWords = 64;
const int kChunkUnits = 1024; // 4-byte units converted at a time from 8-byte words
const std::int32_t kCompressedMark = 76893465;

// Reverses n bytes in place; a word of 4 or 8 bytes changes byte order this way.
void Reverse(unsigned char* p, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// memcpy reads an unaligned 4-byte integer in machine order.
std::int32_t Int32(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The NDIM values taken as a valid header; ReadHeader tries each byte order and half until one of
// them matches.
bool ValidNdim(std::int32_t v)
{
    return v == 4 || v == 5 || v == 7;
}

// Nulls the pointer after closing, so a second call does nothing.
void CloseStream(std::FILE*& stream)
{
    if (stream)
        std::fclose(stream);
    stream = nullptr;
}

// Cuts at VDM_D3DLIBFILE_NAME - 1 characters and always terminates.
void Copy(char* destination, const char* source)
{
    std::strncpy(destination, source, VDM_D3DLIBFILE_NAME - 1);
    destination[VDM_D3DLIBFILE_NAME - 1] = '\0';
}

// Opens member m as the current member at offset 0; false (nothing changed) when it does not
// open. A member that exists but does not open is recorded as the one that ends the family.
bool OpenMember(vdm_D3DLibFile* file, int m)
{
    char name[VDM_D3DLIBFILE_NAME];
    vdm_D3DLibFile_MemberName(file, m, name);
    std::FILE* stream = vsy_FileOpen(name, "rb");
    if (!stream) {
        // Only a member that exists but will not open becomes the stop; a missing member is a gap.
        if (qplatform::fileExistsUtf8(name)) {
            file->stopmember = m;
            const std::string why = qplatform::fileReadProblemUtf8(name);
            vsy_StringCopyN(why.empty() ? "it cannot be opened" : why.c_str(), file->stopwhy,
                            static_cast<int>(sizeof file->stopwhy));
        }
        return false;
    }
    // A stream of unknown length is closed and the current member kept.
    const std::int64_t size = qplatform::streamLength(stream);
    if (size < 0) {
        std::fclose(stream);
        return false;
    }
    // The old member is closed only after the new one opened, so a failed open leaves the position
    // intact.
    CloseStream(file->member);
    file->member = stream;
    file->number = m;
    file->offset = 0;
    file->size = size;
    Copy(file->current, vdm_D3DLibFile_BaseName(name));
    return true;
}

// Bytes at the current offset, when they all lie in the current member.
bool ReadRaw(vdm_D3DLibFile* file, void* buffer, std::int64_t bytes)
{
    // Comparing bytes with size - offset avoids overflowing offset + bytes.
    if (!file->member || bytes < 0 || file->offset < 0 || bytes > file->size - file->offset)
        return false;
    if (bytes == 0)
        return true;
    // The stream is repositioned on every read because offset is the only position kept; Skip and
    // Seek change it without touching the stream.
    if (!qplatform::streamSeek(file->member, file->offset, SEEK_SET))
        return false;
    if (std::fread(buffer, 1, static_cast<std::size_t>(bytes), file->member) != static_cast<std::size_t>(bytes))
        return false;
    file->offset += bytes;
    return true;
}

// A text file beside the database by its fixed name: exactly so, else in another case.
std::FILE* OpenCompanion(const char* dir, const char* name)
{
    char path[VDM_D3DLIBFILE_NAME];
    if (vsy_PathJoin(dir, name, path, sizeof path) != 0)
        return nullptr;
    if (std::FILE* stream = vsy_FileOpen(path, "rb"))
        return stream;
    std::string found;
    // An empty dir is searched as "./", but the join keeps the found name relative as before.
    if (!qplatform::findNameNoCaseUtf8(dir[0] ? dir : "./", name, found) ||
        vsy_PathJoin(dir, found.c_str(), path, sizeof path) != 0)
        return nullptr;
    return vsy_FileOpen(path, "rb");
}

// NaN and magnitudes up to 1e-37 become 0; for example 5e-38 gives 0.0f instead of a value below
// float's normal range.
float Narrow(double v)
{
    if (std::isnan(v) || std::fabs(v) <= 1e-37)
        return 0.0f;
    return static_cast<float>(v);
}

} // namespace

// Both separators count: "a/b\\c" gives "c"; a name without one is returned whole.
const char* vdm_D3DLibFile_BaseName(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

void vdm_D3DLibFile_Init(vdm_D3DLibFile* file)
{
    std::memset(file, 0, sizeof *file);
    // number and stopmember -1 mean none; wpv 1 keeps the 4 * wpv divisors nonzero before the
    // header is read.
    file->number = -1;
    file->wpv = 1;
    file->swwanted = 1;
    file->ncwanted = 1;
    file->stopmember = -1;
}

void vdm_D3DLibFile_MemberName(const vdm_D3DLibFile* file, int m, char* name)
{
    // A name that does not fit is cut; such a member is not found.
    int n;
    // For name "d3plot": member 0 "d3plot", 5 "d3plot05", 98 "d3plot98", 99 "d3plot099", 120
    // "d3plot120".
    if (m <= 0)
        n = std::snprintf(name, VDM_D3DLIBFILE_NAME, "%s", file->name);
    else if (m < 99)
        n = std::snprintf(name, VDM_D3DLIBFILE_NAME, "%s%02d", file->name, m);
    else
        n = std::snprintf(name, VDM_D3DLIBFILE_NAME, "%s%03d", file->name, m);
    if (n >= VDM_D3DLIBFILE_NAME)
        name[VDM_D3DLIBFILE_NAME - 1] = '\0';
}

void vdm_D3DLibFile_Open(vdm_D3DLibFile* file, const char* name, int* flag)
{
    *flag = 0;
    file->stopmember = -1;
    // Rejecting a name of VSY_PATH_BYTES or more lets Copy keep it uncut.
    if (std::strlen(name) >= static_cast<std::size_t>(VSY_PATH_BYTES)) {
        *flag = 1;
        return;
    }
    Copy(file->name, name);
    const char* base = vdm_D3DLibFile_BaseName(file->name);
    // dirlen includes the separator: "run/d3plot" gives dir "run/", a bare name an empty dir.
    const std::size_t dirlen = static_cast<std::size_t>(base - file->name);
    std::memcpy(file->dir, file->name, dirlen);
    file->dir[dirlen] = '\0';
    if (!OpenMember(file, 0)) {
        *flag = 1;
        return;
    }
    if (file->swwanted) {
        CloseStream(file->swfile);
        file->swfile = OpenCompanion(file->dir, "swforc");
        // The flags add: member 0 open and both force files missing give 6.
        if (!file->swfile)
            *flag += 2;
    }
    if (file->ncwanted) {
        CloseStream(file->ncfile);
        file->ncfile = OpenCompanion(file->dir, "ncforc");
        if (!file->ncfile)
            *flag += 4;
    }
}

void vdm_D3DLibFile_ReadHeader(vdm_D3DLibFile* file, float* version, int* flag)
{
    *flag = 1;
    if (file->number != 0 && !OpenMember(file, 0))
        return;
    file->offset = 0;
    unsigned char head[2 * 4 * kControlWords];
    // Word size: the version, word 15, read as a double lies between 900 and 1000 only in a
    // file of 8-byte words.
    if (!ReadRaw(file, head, 15 * 8))
        return;
    double v;
    std::memcpy(&v, head + 14 * 8, 8);
    unsigned char reversed[8];
    std::memcpy(reversed, head + 14 * 8, 8);
    Reverse(reversed, 8);
    double vr;
    std::memcpy(&vr, reversed, 8);
    // Both byte orders are tried because the order is not yet known.
    const bool dbl = (v > 900.0 && v < 1000.0) || (vr > 900.0 && vr < 1000.0);
    const int unit = dbl ? 8 : 4;
    file->offset = 0;
    if (!ReadRaw(file, head, static_cast<std::int64_t>(unit) * kControlWords))
        return;
    int swap = 0, inthalf = 0;
    // NDIM is word 16 (index 15).
    unsigned char* ndim = head + 15 * unit;
    if (!dbl) {
        if (!ValidNdim(Int32(ndim))) {
            unsigned char r[4];
            std::memcpy(r, ndim, 4);
            Reverse(r, 4);
            if (!ValidNdim(Int32(r)))
                return;
            swap = 1;
        }
    } else if (ValidNdim(Int32(ndim))) {
    } else if (ValidNdim(Int32(ndim + 4))) {
        inthalf = 1;
    } else {
        unsigned char r[8];
        std::memcpy(r, ndim, 8);
        Reverse(r, 8);
        if (ValidNdim(Int32(r)))
            swap = 1;
        else if (ValidNdim(Int32(r + 4)))
            swap = 1, inthalf = 1;
        else
            return;
    }
    // All 64 control words are brought to machine order, so ICODE and the version below read
    // correctly.
    if (swap)
        for (int w = 0; w < kControlWords; ++w)
            Reverse(head + w * unit, unit);
    // ICODE is word 18, read from the integer half found above.
    const std::int32_t icode = Int32(head + 17 * unit + 4 * inthalf);
    if (icode != 6)
        return;
    if (dbl) {
        double d;
        std::memcpy(&d, head + 14 * 8, 8);
        *version = static_cast<float>(d);
    } else {
        float f;
        std::memcpy(&f, head + 14 * 4, 4);
        *version = f;
    }
    file->swap = swap;
    file->dbl = dbl ? 1 : 0;
    file->inthalf = inthalf;
    file->wpv = dbl ? 2 : 1;
    // The caller starts at word 1 of member 0.
    file->offset = 0;
    *flag = 0;
}

void vdm_D3DLibFile_Read(vdm_D3DLibFile* file, std::int64_t n, int kind, void* buffer, int* flag)
{
    *flag = 1;
    // Dividing the remaining bytes by the word size checks that n words fit without overflowing n
    // * 4 * wpv.
    if (n < 0 || !file->member || n > (file->size - file->offset) / (4 * file->wpv))
        return;
    if (!file->dbl) {
        if (!ReadRaw(file, buffer, 4 * n))
            return;
        if (file->swap) {
            unsigned char* p = static_cast<unsigned char*>(buffer);
            for (std::int64_t i = 0; i < n; ++i)
                Reverse(p + 4 * i, 4);
        }
        *flag = 0;
        return;
    }
    // Each 8-byte word becomes one 4-byte value, so the buffer holds 4 * n bytes either way; n =
    // 1300 is converted in chunks of 512, 512 and 276.
    unsigned char chunk[4 * kChunkUnits];
    const std::int64_t perChunk = kChunkUnits / 2;
    int* ints = static_cast<int*>(buffer);
    float* reals = static_cast<float*>(buffer);
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t m = n - done < perChunk ? n - done : perChunk;
        // An I/O failure here leaves the earlier chunks converted and the offset past them.
        if (!ReadRaw(file, chunk, 8 * m))
            return;
        for (std::int64_t i = 0; i < m; ++i) {
            if (kind == VDM_D3DLIBFILE_INT)
                ints[done + i] = vdm_D3DLibFile_WordInt(file, chunk, i);
            else
                reals[done + i] = vdm_D3DLibFile_WordReal(file, chunk, i);
        }
        done += m;
    }
    *flag = 0;
}

int vdm_D3DLibFile_WordInt(const vdm_D3DLibFile* file, const void* words, std::int64_t k)
{
    unsigned char w[8];
    const int unit = 4 * file->wpv;
    std::memcpy(w, static_cast<const unsigned char*>(words) + k * unit, static_cast<std::size_t>(unit));
    if (file->swap)
        Reverse(w, unit);
    // Index 0 in a 4-byte file; in an 8-byte file the half found by the header test.
    return Int32(w + (file->dbl ? 4 * file->inthalf : 0));
}

float vdm_D3DLibFile_WordReal(const vdm_D3DLibFile* file, const void* words, std::int64_t k)
{
    unsigned char w[8];
    const int unit = 4 * file->wpv;
    std::memcpy(w, static_cast<const unsigned char*>(words) + k * unit, static_cast<std::size_t>(unit));
    if (file->swap)
        Reverse(w, unit);
    if (file->dbl) {
        double d;
        std::memcpy(&d, w, 8);
        return Narrow(d);
    }
    float f;
    std::memcpy(&f, w, 4);
    return f;
}

void vdm_D3DLibFile_ReadWord(vdm_D3DLibFile* file, std::int64_t* bits, float* rvalue, int* flag)
{
    unsigned char w[8];
    vdm_D3DLibFile_ReadBytes(file, 1, w, flag);
    if (*flag)
        return;
    // bits keeps the whole word after the swap: 8 raw bytes, or a sign-extended 32-bit integer.
    if (file->swap)
        Reverse(w, 4 * file->wpv);
    if (file->dbl) {
        std::memcpy(bits, w, 8);
        double d;
        std::memcpy(&d, w, 8);
        *rvalue = Narrow(d);
    } else {
        *bits = Int32(w);
        std::memcpy(rvalue, w, 4);
    }
}

void vdm_D3DLibFile_ReadBytes(vdm_D3DLibFile* file, std::int64_t n, void* buffer, int* flag)
{
    *flag = 1;
    // No byte swap: the block stays as it stands in the file, for WordInt and WordReal.
    if (n < 0 || n > (file->size - file->offset) / (4 * file->wpv))
        return;
    if (ReadRaw(file, buffer, 4 * file->wpv * n))
        *flag = 0;
}

void vdm_D3DLibFile_Skip(vdm_D3DLibFile* file, std::int64_t n, int* flag)
{
    *flag = 0;
    // Guards offset + n * 4 * wpv against overflow.
    if (!file->member || n < 0 || n > (INT64_MAX - file->offset) / (4 * file->wpv)) {
        *flag = 1;
        return;
    }
    file->offset += n * 4 * file->wpv;
    // Landing exactly on the end stays in this member; ReadRaw then refuses any nonzero read
    // there.
    if (file->offset <= file->size)
        return;
    // The overshoot carries into the next member: size 1000, offset 996, two 4-byte words give
    // offset 1004, so member + 1 at offset 4. Only that one member is tried, so a larger overshoot
    // leaves offset beyond its size.
    const std::int64_t beyond = file->offset - file->size;
    const int next = file->number + 1;
    if (next > VDM_D3DLIBFILE_MAXMEMBER || !OpenMember(file, next)) {
        CloseStream(file->member);
        file->number = -1;
        *flag = 1;
        return;
    }
    file->offset = beyond;
}

void vdm_D3DLibFile_NextMember(vdm_D3DLibFile* file, int* flag)
{
    *flag = 1;
    // With no member, the search begins at 1.
    const int from = file->number < 0 ? 0 : file->number;
    CloseStream(file->member);
    file->number = -1;
    for (int m = from + 1; m <= from + VDM_D3DLIBFILE_MAXGAP && m <= VDM_D3DLIBFILE_MAXMEMBER; ++m) {
        if (OpenMember(file, m)) {
            *flag = 0;
            return;
        }
        // A member that is there but cannot be read is no gap: the states after it would
        // follow states that are missing.
        if (file->stopmember == m)
            return;
    }
}

void vdm_D3DLibFile_Tell(vdm_D3DLibFile* file, int* member, std::int64_t* offset)
{
    *member = file->number;
    *offset = file->offset;
}

void vdm_D3DLibFile_Seek(vdm_D3DLibFile* file, int member, std::int64_t offset, int* flag)
{
    *flag = 0;
    // The offset is not checked here; ReadRaw rejects one outside the member.
    if (member != file->number || !file->member) {
        if (member < 0 || member > VDM_D3DLIBFILE_MAXMEMBER || !OpenMember(file, member)) {
            *flag = 1;
            return;
        }
    }
    file->offset = offset;
}

std::int64_t vdm_D3DLibFile_WordsLeft(vdm_D3DLibFile* file)
{
    // An offset past the end after a long skip counts as 0 words.
    if (!file->member || file->offset > file->size)
        return 0;
    return (file->size - file->offset) / (4 * file->wpv);
}

std::int64_t vdm_D3DLibFile_FamilyWords(vdm_D3DLibFile* file)
{
    std::int64_t bytes = 0;
    int misses = 0;
    // Each member is opened and closed on its own, so the current member and offset stay as they
    // are. misses counts consecutive members that do not open; an existing but unreadable member
    // counts as a miss here.
    for (int m = 0; m <= VDM_D3DLIBFILE_MAXMEMBER && misses <= VDM_D3DLIBFILE_MAXGAP; ++m) {
        char name[VDM_D3DLIBFILE_NAME];
        vdm_D3DLibFile_MemberName(file, m, name);
        std::FILE* stream = vsy_FileOpen(name, "rb");
        const std::int64_t size = stream ? qplatform::streamLength(stream) : -1;
        if (stream)
            std::fclose(stream);
        if (size < 0) {
            ++misses;
            continue;
        }
        misses = 0;
        bytes += size;
    }
    // Before ReadHeader wpv is 1, so this counts 4-byte words.
    return bytes / (4 * file->wpv);
}

void vdm_D3DLibFile_Close(vdm_D3DLibFile* file)
{
    CloseStream(file->member);
    file->number = -1;
    CloseStream(file->swfile);
    CloseStream(file->ncfile);
}

int vdm_D3DLib_IsCompressed(const char* name)
{
    std::FILE* stream = vsy_FileOpen(name, "rb");
    if (!stream)
        return 0;
    // Only the 4-byte layout is tested: 64 words of 4 bytes.
    unsigned char head[4 * kControlWords];
    const std::size_t got = std::fread(head, 1, sizeof head, stream);
    std::fclose(stream);
    if (got < sizeof head)
        return 0;
    unsigned char* ndim = head + 15 * 4;
    unsigned char* mark = head + 51 * 4;
    // When NDIM reads 4 only in reverse order, the mark word is reversed too before the
    // comparison.
    if (Int32(ndim) != 4) {
        Reverse(ndim, 4);
        if (Int32(ndim) != 4)
            return 0;
        Reverse(mark, 4);
    }
    return Int32(mark) == kCompressedMark ? 1 : 0;
}
