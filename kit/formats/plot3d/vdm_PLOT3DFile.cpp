// The PLOT3D file record: integers and reals from every encoding, the probes that read ahead
// and return, and the detection of the file's variant.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFileInfo.h"

namespace {

// The upper bound for a count or size. Values are compared as unsigned, so a negative int turns
// into a large value and fails as well.
const std::uint32_t kPlausible = VDM_PLOT3D_PLAUSIBLE;

// Succeeds only when exactly n bytes are read. n <= 0 reads nothing and succeeds.
bool Raw(vdm_PLOT3DFile* f, std::int64_t n, void* dst)
{
    if (n <= 0)
        return true;
    return std::fread(dst, 1, static_cast<std::size_t>(n), f->stream) == static_cast<std::size_t>(n);
}

// Moves n bytes forward; false when that passes the end of the file.
bool Skip(vdm_PLOT3DFile* f, std::int64_t n)
{
    const std::int64_t at = vdm_FileTell(f, nullptr);
    // Checked against the known file size before seeking, so a skip never leaves the position past
    // the end. A negative n is refused.
    if (at < 0 || n < 0 || n > f->size - at)
        return false;
    return vdm_FileSeek(f, at + n) == 0;
}

// Does nothing unless the file was detected as byte-swapped. `size` selects a 4-byte or 8-byte
// swap over all nbytes.
void Swap(vdm_PLOT3DFile* f, void* values, std::int64_t nbytes, int size)
{
    if (!f->swap)
        return;
    if (size == 4)
        vsy_Swap4(values, nbytes);
    else
        vsy_Swap8(values, nbytes);
}

std::int32_t Word(const unsigned char* b, int swap)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b, 4);
    if (swap)
        v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
    return static_cast<std::int32_t>(v);
}

// A record marker's length; false at the end of the file.
bool Marker(vdm_PLOT3DFile* f, std::int64_t* length)
{
    unsigned char b[8];
    // RECORDS8 markers are 8 bytes long, but only their first 4 bytes are taken as the length.
    const int n = f->encoding == VDM_PLOT3D_RECORDS8 ? 8 : 4;
    if (!Raw(f, n, b))
        return false;
    *length = Word(b, f->swap);
    return true;
}

// nbytes of values of `size` bytes from the records (dst null: passed over). A read may go
// on into the next record, but no value is split between two.
bool Records(vdm_PLOT3DFile* f, std::int64_t nbytes, unsigned char* dst, int size)
{
    while (nbytes > 0) {
        // When the current record is used up, the next lead marker is read. A negative length, or
        // one larger than the file, fails.
        if (f->recordread >= f->recordlength) {
            std::int64_t length = 0;
            if (!Marker(f, &length) || length < 0 || length > f->size)
                return false;
            f->recordread = 0;
            f->recordlength = length;
            // An empty record has its trailer read, and the loop goes on to the next record.
            if (length == 0) {
                std::int64_t trailer = 0;
                Marker(f, &trailer);
                continue;
            }
        }
        // Takes at most what is left of this record. For example, with a 12-byte record of which 8
        // bytes are read and 16 bytes wanted, 4 bytes are taken now and 12 from the next record.
        const std::int64_t take = std::min(nbytes, f->recordlength - f->recordread);
        // A take that is not a multiple of the value size would split a value across two records.
        // For example, 8-byte reals against 4 remaining bytes fail.
        if (take % size != 0)
            return false;
        if (dst ? !Raw(f, take, dst) : !Skip(f, take))
            return false;
        if (dst)
            dst += take;
        nbytes -= take;
        f->recordread += take;
        if (f->recordread >= f->recordlength) {
            // The trailing marker is not checked; a file may end without it.
            std::int64_t trailer = 0;
            Marker(f, &trailer);
            f->recordread = f->recordlength = 0;
        }
    }
    return true;
}

// The next blank-separated token of a text file (a buffer of VDM_PLOT3D_TOKEN bytes);
// false at the end of the file or for a longer token.
bool TextToken(vdm_PLOT3DFile* f, char* token)
{
    int c = std::getc(f->stream);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v')
        c = std::getc(f->stream);
    if (c == EOF)
        return false;
    int n = 0;
    while (c != EOF && c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\v') {
        // Fails once a token reaches VDM_PLOT3D_TOKEN-1 characters, which keeps room for the
        // terminator.
        if (n >= VDM_PLOT3D_TOKEN - 1)
            return false;
        token[n++] = static_cast<char>(c);
        c = std::getc(f->stream);
    }
    token[n] = '\0';
    return true;
}

// A number at the start of a token as "%e" takes it (Fortran's 'D' exponent too); false
// when it holds none.
bool ParseReal(const char* token, double* value)
{
    char buf[VDM_PLOT3D_TOKEN];
    int n = 0;
    // 'D' and 'd' become 'E' so that from_chars takes a Fortran exponent. For example, "1.5D+02"
    // reads as 150.
    for (const char* p = token; *p && n < VDM_PLOT3D_TOKEN - 1; ++p)
        buf[n++] = (*p == 'D' || *p == 'd') ? 'E' : *p;
    buf[n] = '\0';
    const char* s = buf;
    // A leading '+' is skipped because from_chars does not accept one.
    if (*s == '+')
        ++s;
    const auto r = std::from_chars(s, buf + n, *value, std::chars_format::general);
    // Only the error code is checked, so text after the number is ignored. A number outside the
    // double range still counts as found.
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

// An integer at the start of a token as "%d" takes it.
bool ParseInt(const char* token, int* value)
{
    const char* s = token;
    if (*s == '+')
        ++s;
    long long v = 0;
    const auto r = std::from_chars(s, s + std::strlen(s), v);
    // Parsed as long long so that values beyond 32 bits are refused rather than wrapped. Trailing
    // text is ignored, as with "%d".
    if (r.ec != std::errc() || v > INT32_MAX || v < INT32_MIN)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// List text: the next line into the line buffer; false when none is left.
bool ListLine(vdm_PLOT3DFile* f)
{
    // The line buffer doubles from 256 bytes as needed and is kept NUL-terminated. The '\n' is not
    // stored, but a '\r' is, and Separator later skips it.
    f->linelength = 0;
    int c = std::getc(f->stream);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(f->stream)) {
        if (f->linelength + 1 >= f->linecap) {
            const std::int64_t cap = f->linecap ? 2 * f->linecap : 256;
            char* grown = static_cast<char*>(vsy_Realloc(f->line, static_cast<std::size_t>(cap)));
            if (!grown)
                return false;
            f->line = grown;
            f->linecap = cap;
        }
        f->line[f->linelength++] = static_cast<char>(c);
    }
    // The buffer may still be null when an empty line arrives before any allocation.
    if (f->line)
        f->line[f->linelength] = '\0';
    return true;
}

bool Separator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == ',';
}

// List text: the next value token. Values end at a comma or a blank (a list-directed file
// separates by either); the line end ends the last one.
bool ListToken(vdm_PLOT3DFile* f, char* token)
{
    for (;;) {
        // newline means the next token must come from a fresh line. Construct and Rewind set it.
        if (f->newline) {
            if (!ListLine(f))
                return false;
            f->tokenpos = 0;
            f->newline = 0;
        }
        while (f->tokenpos < f->linelength && Separator(f->line[f->tokenpos]))
            ++f->tokenpos;
        // Only separators are left, so the next line is read.
        if (f->tokenpos >= f->linelength) {
            f->newline = 1;
            continue;
        }
        int n = 0;
        while (f->tokenpos < f->linelength && !Separator(f->line[f->tokenpos])) {
            if (n >= VDM_PLOT3D_TOKEN - 1)
                return false;
            token[n++] = f->line[f->tokenpos++];
        }
        token[n] = '\0';
        // After a token, blanks and at most one comma are consumed. Any further commas are skipped
        // as separators on the next call, so "1,,2" yields two values and no empty one.
        while (f->tokenpos < f->linelength && (f->line[f->tokenpos] == ' ' || f->line[f->tokenpos] == '\t'))
            ++f->tokenpos;
        if (f->tokenpos < f->linelength && f->line[f->tokenpos] == ',')
            ++f->tokenpos;
        // Looks ahead: if only separators remain, newline is set so the next call reads a new line
        // instead of rescanning this one.
        std::int64_t rest = f->tokenpos;
        while (rest < f->linelength && Separator(f->line[rest]))
            ++rest;
        if (rest >= f->linelength)
            f->newline = 1;
        return true;
    }
}

// List text: one value, a repeat ("n*value") giving it n times.
bool ListValue(vdm_PLOT3DFile* f, bool integer, double* real, int* whole)
{
    // A pending repeat serves the stored value without reading a token.
    if (f->repeat > 0) {
        --f->repeat;
        *real = f->repeatreal;
        *whole = f->repeatint;
        return true;
    }
    char token[VDM_PLOT3D_TOKEN];
    if (!ListToken(f, token))
        return false;
    char* value = token;
    int count = 1;
    // For example, "3*2.5" gives count 3 and value 2.5. The value is returned once, and repeat is
    // left at 2.
    if (char* star = std::strchr(token, '*')) {
        *star = '\0';
        if (!ParseInt(token, &count) || count < 1)
            return false;
        value = star + 1;
    }
    if (integer) {
        // An integer token with '.' is refused even when it starts with digits.
        if (std::strchr(value, '.') || !ParseInt(value, whole))
            return false;
        *real = *whole;
    } else {
        if (!ParseReal(value, real))
            return false;
        *whole = 0;
    }
    f->repeat = count - 1;
    f->repeatreal = *real;
    f->repeatint = *whole;
    return true;
}

// A text token "n*value" stands for n copies of the value, as in list text: the detection
// looks at the first 256 bytes only, and a list-directed file may use its first repeat
// further on. The token after the '*' is left in `token`; false for a bad count.
bool TextRepeat(vdm_PLOT3DFile* f, char* token)
{
    // A token without '*' is left as it stands.
    char* star = std::strchr(token, '*');
    if (!star)
        return true;
    *star = '\0';
    int count = 0;
    if (!ParseInt(token, &count) || count < 1)
        return false;
    // Moves the value part to the start of the token. For example, "4*0" becomes "0" with repeat
    // 3. The caller stores the value to be repeated.
    std::memmove(token, star + 1, std::strlen(star + 1) + 1);
    f->repeat = count - 1;
    return true;
}

// Text integers: a token with '.' or without a number ends the reading with an error; an
// implausible value or a token that is a non-zero real read as 0 sets the error and the
// reading goes on.
bool TextInts(vdm_PLOT3DFile* f, std::int64_t n, int* values)
{
    bool ok = true;
    char token[VDM_PLOT3D_TOKEN];
    for (std::int64_t k = 0; k < n; ++k) {
        if (f->repeat > 0) {
            --f->repeat;
            values[k] = f->repeatint;
        } else {
            if (!TextToken(f, token) || !TextRepeat(f, token) || std::strchr(token, '.') ||
                !ParseInt(token, &values[k])) {
                // Clearing repeat on failure keeps a stale repeat from feeding later reads.
                f->repeat = 0;
                return false;
            }
            f->repeatint = values[k];
            double real = 0;
            // A token whose integer reading is 0 but whose real reading is not marks the error
            // without stopping the read.
            if (values[k] == 0 && ParseReal(token, &real) && real != 0)
                ok = false;
        }
        // Applied after both paths, so repeated values are also checked.
        if (static_cast<std::uint32_t>(values[k]) > kPlausible)
            ok = false;
    }
    return ok;
}

void Store(void* values, int single, std::int64_t k, double v)
{
    if (single)
        static_cast<float*>(values)[k] = static_cast<float>(v);
    else
        static_cast<double*>(values)[k] = v;
}

} // namespace

// Bytes allowed in a text file's head: digits, line ends, blanks, signs, '.', the repeat '*', ','
// and exponent letters. A tab is not among them.
int vdm_PLOT3DFile_IsText(int byte)
{
    if (byte >= '0' && byte <= '9')
        return 1;
    switch (byte) {
    case '\n': case '\r': case ' ': case '+': case '-': case '.': case '*': case ',':
    case 'D': case 'E': case 'd': case 'e':
        return 1;
    default:
        return 0;
    }
}

void vdm_PLOT3DFile_Construct(vdm_PLOT3DFile* file)
{
    // Zeroing everything, then defaulting to 4-byte reals, with newline set so the first list
    // token reads a line.
    std::memset(file, 0, sizeof *file);
    file->single = 1;
    file->newline = 1;
}

// Closes the stream and frees both line buffers, then constructs again so the record can be
// reused.
void vdm_PLOT3DFile_Destruct(vdm_PLOT3DFile* file)
{
    vdm_FileClose(file);
    vsy_Free(file->line);
    vsy_Free(file->savedline);
    vdm_PLOT3DFile_Construct(file);
}

void vdm_PLOT3DFile_Open(vdm_PLOT3DFile* file, const char* name, int* error)
{
    // Starting from a destructed record closes any earlier stream and clears all state. The size
    // falls back to 0 when the length is not positive.
    vdm_PLOT3DFile_Destruct(file);
    *error = 0;
    file->stream = name ? vsy_FileOpen(name, "rb") : nullptr;
    if (!file->stream) {
        *error = 1;
        return;
    }
    const std::int64_t size = qplatform::streamLength(file->stream);
    file->size = size > 0 ? size : 0;
}

void vdm_PLOT3DFile_Rewind(vdm_PLOT3DFile* file)
{
    // The reading state is reset along with the position, so no record, line or repeat carries
    // over.
    vdm_FileSeek(file, 0);
    file->newline = 1;
    file->linelength = 0;
    file->tokenpos = 0;
    file->repeat = 0;
    file->recordread = file->recordlength = 0;
}

void vdm_PLOT3DFile_Save(vdm_PLOT3DFile* file)
{
    vdm_PLOT3DFileState& s = file->saved;
    // A snapshot of the position and reading state. For list text, the partly used line is copied
    // too, since the stream position is already past it.
    s.position = vdm_FileTell(file, nullptr);
    s.newline = file->newline;
    s.tokenpos = file->tokenpos;
    s.repeat = file->repeat;
    s.repeatreal = file->repeatreal;
    s.repeatint = file->repeatint;
    s.recordread = file->recordread;
    s.recordlength = file->recordlength;
    file->savedlength = 0;
    if (file->linelength > 0) {
        if (file->savedcap < file->linelength + 1) {
            // Grows to linecap, which is always more than linelength, so the copy fits.
            char* grown = static_cast<char*>(vsy_Realloc(file->savedline, static_cast<std::size_t>(file->linecap)));
            if (!grown) {
                s.newline = 1; // the rest of the line cannot come back: read on from the next
                return;
            }
            file->savedline = grown;
            file->savedcap = file->linecap;
        }
        std::memcpy(file->savedline, file->line, static_cast<std::size_t>(file->linelength) + 1);
        file->savedlength = file->linelength;
    }
}

void vdm_PLOT3DFile_Restore(vdm_PLOT3DFile* file)
{
    const vdm_PLOT3DFileState& s = file->saved;
    vdm_FileSeek(file, s.position);
    file->newline = s.newline;
    file->tokenpos = s.tokenpos;
    file->repeat = s.repeat;
    file->repeatreal = s.repeatreal;
    file->repeatint = s.repeatint;
    file->recordread = s.recordread;
    file->recordlength = s.recordlength;
    file->linelength = 0;
    // The line comes back only if the current buffer can hold it. Otherwise newline is set and
    // reading goes on from the next line.
    if (file->savedlength > 0 && file->linecap >= file->savedlength + 1) {
        std::memcpy(file->line, file->savedline, static_cast<std::size_t>(file->savedlength) + 1);
        file->linelength = file->savedlength;
    } else if (file->savedlength > 0) {
        file->newline = 1;
    }
}

void vdm_PLOT3DFile_ReadInts(vdm_PLOT3DFile* file, std::int64_t n, int* values, int* error)
{
    *error = 0;
    if (n <= 0)
        return;
    switch (file->encoding) {
    case VDM_PLOT3D_BINARY:
        // The count is checked against size/4 before 4*n is formed, which refuses counts the file
        // cannot hold and keeps the product within the file size.
        if (n > file->size / 4 || !Raw(file, 4 * n, values)) {
            *error = 1;
            return;
        }
        Swap(file, values, 4 * n, 4);
        return;
    case VDM_PLOT3D_RECORDS4:
    case VDM_PLOT3D_RECORDS8:
        if (n > file->size / 4 || !Records(file, 4 * n, reinterpret_cast<unsigned char*>(values), 4)) {
            *error = 1;
            return;
        }
        Swap(file, values, 4 * n, 4);
        return;
    case VDM_PLOT3D_TEXT:
        *error = TextInts(file, n, values) ? 0 : 1;
        return;
    // The list encoding reads each integer through ListValue, with repeats.
    default:
        for (std::int64_t k = 0; k < n; ++k) {
            double real = 0;
            if (!ListValue(file, true, &real, &values[k])) {
                *error = 1;
                return;
            }
        }
    }
}

void vdm_PLOT3DFile_ReadReals(vdm_PLOT3DFile* file, std::int64_t n, void* values, int* error)
{
    *error = 0;
    if (n <= 0)
        return;
    // Reals are 4 bytes when single, else 8. The same n > size/size check guards the product.
    const int size = file->single ? 4 : 8;
    switch (file->encoding) {
    case VDM_PLOT3D_BINARY:
        if (n > file->size / size || !Raw(file, size * n, values)) {
            *error = 1;
            return;
        }
        Swap(file, values, size * n, size);
        return;
    case VDM_PLOT3D_RECORDS4:
    case VDM_PLOT3D_RECORDS8:
        if (n > file->size / size || !Records(file, size * n, static_cast<unsigned char*>(values), size)) {
            *error = 1;
            return;
        }
        Swap(file, values, size * n, size);
        return;
    case VDM_PLOT3D_TEXT: {
        char token[VDM_PLOT3D_TOKEN];
        for (std::int64_t k = 0; k < n; ++k) {
            double v = 0;
            if (file->repeat > 0) {
                --file->repeat;
                v = file->repeatreal;
            } else if (!TextToken(file, token) || !TextRepeat(file, token) || !ParseReal(token, &v)) {
                file->repeat = 0;
                *error = 1;
                return;
            }
            // Stored so that a later repeat yields this value.
            file->repeatreal = v;
            Store(values, file->single, k, v);
        }
        return;
    }
    default:
        for (std::int64_t k = 0; k < n; ++k) {
            double v = 0;
            int whole = 0;
            if (!ListValue(file, false, &v, &whole)) {
                *error = 1;
                return;
            }
            Store(values, file->single, k, v);
        }
    }
}

void vdm_PLOT3DFile_SkipValues(vdm_PLOT3DFile* file, std::int64_t n, int integers, int* error)
{
    *error = 0;
    if (n <= 0)
        return;
    // Integers are always 4 bytes; reals follow single.
    const int size = integers || file->single ? 4 : 8;
    if (file->encoding == VDM_PLOT3D_BINARY) {
        *error = (n > file->size / size || !Skip(file, size * n)) ? 1 : 0;
        return;
    }
    if (file->encoding == VDM_PLOT3D_RECORDS4 || file->encoding == VDM_PLOT3D_RECORDS8) {
        *error = (n > file->size / size || !Records(file, size * n, nullptr, size)) ? 1 : 0;
        return;
    }
    // Text and list values cannot be skipped by seeking, so they are read in chunks of 256. Reals
    // are read as doubles into the 256-double scratch array, and single is restored afterwards.
    double scratch[256];
    int whole[256];
    for (std::int64_t done = 0; done < n && *error == 0;) {
        const std::int64_t take = std::min<std::int64_t>(n - done, 256);
        if (integers)
            vdm_PLOT3DFile_ReadInts(file, take, whole, error);
        else {
            const int single = file->single;
            file->single = 0;
            vdm_PLOT3DFile_ReadReals(file, take, scratch, error);
            file->single = single;
        }
        done += take;
    }
}

void vdm_PLOT3DFile_ReadDims(vdm_PLOT3DFile* file, int layout, int ndim, int nblocks, int* ni, int* nj, int* nk,
                             int* error)
{
    *error = 0;
    // An unstructured block always has 3 integers. Sizes not read stay 1. For example, a 2D block
    // with {3,4} gives ni=3, nj=4, nk=1.
    const int per = layout == VDM_PLOT3D_UNSTRUCTURED ? 3 : ndim;
    for (int b = 0; b < nblocks; ++b) {
        int d[3] = {1, 1, 1};
        vdm_PLOT3DFile_ReadInts(file, per, d, error);
        if (*error)
            return;
        ni[b] = d[0];
        nj[b] = per > 1 ? d[1] : 1;
        nk[b] = per > 2 ? d[2] : 1;
    }
}

void vdm_PLOT3DFile_ReadSolutionDims(vdm_PLOT3DFile* file, int kind, int ndim, int nblocks, int* ni, int* nj,
                                     int* nk, int* nvar, int* error)
{
    // The solution sizes are read as ndim integers per block in the whole layout.
    vdm_PLOT3DFile_ReadDims(file, VDM_PLOT3D_WHOLE, ndim, nblocks, ni, nj, nk, error);
    if (*error)
        return;
    for (int b = 0; b < nblocks; ++b) {
        // Kind 1 has a fixed 4 (2D) or 5 (3D) variables. Otherwise, one count per block follows
        // all the sizes.
        if (kind == 1) {
            nvar[b] = ndim == 2 ? 4 : 5;
            continue;
        }
        vdm_PLOT3DFile_ReadInts(file, 1, &nvar[b], error);
        if (*error)
            return;
    }
}

void vdm_PLOT3DFile_ProbeSingle(vdm_PLOT3DFile* file, double limit, std::int64_t n, void* buffer, int* flag)
{
    // Reads ahead and always returns to the saved point. flag is 1 only when all n reals are read
    // and each lies within [-limit, limit].
    vdm_PLOT3DFile_Save(file);
    int error = 0;
    vdm_PLOT3DFile_ReadReals(file, n, buffer, &error);
    *flag = error ? 0 : 1;
    for (std::int64_t k = 0; k < n && *flag; ++k) {
        const double v = file->single ? static_cast<float*>(buffer)[k] : static_cast<double*>(buffer)[k];
        if (v < -limit || v > limit)
            *flag = 0;
    }
    vdm_PLOT3DFile_Restore(file);
}

void vdm_PLOT3DFile_ProbeIblank(vdm_PLOT3DFile* file, int bound, std::int64_t n, int* buffer, int* flag)
{
    // The same read-ahead as above, for n integers, each within [-bound, bound].
    vdm_PLOT3DFile_Save(file);
    int error = 0;
    vdm_PLOT3DFile_ReadInts(file, n, buffer, &error);
    *flag = error ? 0 : 1;
    for (std::int64_t k = 0; k < n && *flag; ++k)
        if (buffer[k] < -bound || buffer[k] > bound)
            *flag = 0;
    vdm_PLOT3DFile_Restore(file);
}

std::int64_t vdm_PLOT3DFile_PeekRecord(vdm_PLOT3DFile* file)
{
    // The length of the next record without consuming its marker. Returns -1 when the file has no
    // records, when it is inside a record, or at the end.
    if ((file->encoding != VDM_PLOT3D_RECORDS4 && file->encoding != VDM_PLOT3D_RECORDS8) ||
        file->recordread < file->recordlength)
        return -1;
    const std::int64_t at = vdm_FileTell(file, nullptr);
    std::int64_t length = -1;
    if (!Marker(file, &length))
        length = -1;
    vdm_FileSeek(file, at);
    return length;
}

namespace {

// One integer with its own result (the value 0 when it fails).
bool One(vdm_PLOT3DFile* f, int* value)
{
    int error = 0;
    *value = 0;
    vdm_PLOT3DFile_ReadInts(f, 1, value, &error);
    return error == 0;
}

bool Plausible(int v)
{
    // The unsigned cast makes negative values fail.
    return static_cast<std::uint32_t>(v) <= kPlausible;
}

bool InRange(int v)
{
    return v >= 1 && v <= VDM_PLOT3D_PLAUSIBLE;
}

// A Fortran record marker: at least 4 and a multiple of 4.
bool GoodMarker(std::int32_t m)
{
    // For example, 12 passes, while 0, 6 and negatives fail.
    return m >= 4 && m % 4 == 0;
}

// Records with 4-byte markers: the first two records (or all there are) are well formed.
bool FourByteRecords(vdm_PLOT3DFile* f)
{
    // Checks up to two records. A file with no first marker fails, but one that ends after the
    // first record passes.
    for (int r = 0; r < 2; ++r) {
        unsigned char b[4];
        if (!Raw(f, 4, b))
            return r > 0 || false;
        const std::int32_t lead = Word(b, f->swap);
        if (!GoodMarker(lead) || !Skip(f, lead) || !Raw(f, 4, b))
            return false;
        if (Word(b, f->swap) != lead)
            return false;
    }
    return true;
}

// Records with 8-byte markers over the whole file.
bool EightByteRecords(vdm_PLOT3DFile* f)
{
    // Checks the whole file. A clean end at a record boundary passes, and a partial marker fails.
    for (;;) {
        unsigned char b[8];
        const std::size_t got = std::fread(b, 1, 8, f->stream);
        if (got == 0)
            return true;
        if (got != 8)
            return false;
        const std::int32_t lead = Word(b, f->swap);
        if (!GoodMarker(lead) || !Skip(f, lead) || !Raw(f, 8, b) || Word(b, f->swap) != lead)
            return false;
    }
}

} // namespace

void vdm_PLOT3DFile_Detect(vdm_PLOT3DFile* file, int* blockmode, int* layout, int* ndim, int* nblocks, int* error)
{
    *error = 0;
    file->swap = 0;
    vdm_PLOT3DFile_Rewind(file);
    unsigned char head[256];
    // The first 256 bytes decide. Any non-text byte means binary, and a '*' or ',' in an all-text
    // head means list text. An empty file stays TEXT.
    const std::size_t got = std::fread(head, 1, sizeof head, file->stream);
    file->encoding = VDM_PLOT3D_TEXT;
    for (std::size_t k = 0; k < got; ++k) {
        if (!vdm_PLOT3DFile_IsText(head[k])) {
            file->encoding = VDM_PLOT3D_BINARY;
            break;
        }
        if (head[k] == '*' || head[k] == ',')
            file->encoding = VDM_PLOT3D_LIST;
    }
    vdm_PLOT3DFile_Rewind(file);
    if (file->encoding == VDM_PLOT3D_BINARY) {
        unsigned char b[4];
        if (!Raw(file, 4, b)) {
            *error = 1;
            return;
        }
        // If the first integer is implausible as read but in range once swapped, the file is
        // byte-swapped. If neither holds, it is an error.
        if (static_cast<std::uint32_t>(Word(b, 0)) > kPlausible) {
            if (!InRange(Word(b, 1))) {
                *error = 1;
                return;
            }
            file->swap = 1;
        }
        vdm_PLOT3DFile_Rewind(file);
        // Four-byte records are preferred. Eight-byte records are tried only when the four-byte
        // check fails.
        if (FourByteRecords(file))
            file->encoding = VDM_PLOT3D_RECORDS4;
        vdm_PLOT3DFile_Rewind(file);
        if (file->encoding == VDM_PLOT3D_BINARY && EightByteRecords(file))
            file->encoding = VDM_PLOT3D_RECORDS8;
        vdm_PLOT3DFile_Rewind(file);
    }
    if (*blockmode == VDM_PLOT3D_DETECT) {
        int d[5];
        bool ok[5];
        for (int k = 0; k < 5; ++k)
            ok[k] = One(file, &d[k]);
        // Multiple blocks when the first integer is 1, or when the fourth or fifth integer is in
        // range. For example, "2 3 4 5 6 7 8" has d[3]=5 and so is multiple.
        bool multiple = d[0] == 1 && ok[0];
        if (ok[3])
            multiple = multiple || InRange(d[3]) || (ok[4] && InRange(d[4]));
        *blockmode = multiple ? VDM_PLOT3D_MULTIPLE : VDM_PLOT3D_SINGLE;
        vdm_PLOT3DFile_Rewind(file);
    }
    // ndim and layout are filled in only when the caller passed ndim as 0.
    const bool setShape = *ndim == 0;
    if (*blockmode == VDM_PLOT3D_MULTIPLE) {
        int n = 0;
        if (!One(file, &n) || !InRange(n)) {
            *error = 1;
            return;
        }
        int count = 0;
        // Counts the plausible integers after the block count, up to 3n. A count of n, 2n or 3n
        // gives the dimension. For example, n=2 followed by six sizes and then reals gives 6 = 3n,
        // so 3D.
        for (int k = 0; k < 3 * n; ++k) {
            int v = 0;
            if (!One(file, &v) || !Plausible(v))
                break;
            ++count;
        }
        int dims = 0;
        if (count == n)
            dims = 1;
        else if (count == 2 * n)
            dims = 2;
        else if (count == 3 * n)
            dims = 3;
        else {
            *error = 1;
            return;
        }
        vdm_PLOT3DFile_Rewind(file);
        One(file, &n);
        int shape = VDM_PLOT3D_WHOLE;
        // Any zero among the 3n sizes marks the blocks as unstructured.
        if (dims == 3) {
            for (int k = 0; k < 3 * n; ++k) {
                int v = 1;
                One(file, &v);
                if (v == 0)
                    shape = VDM_PLOT3D_UNSTRUCTURED;
            }
        }
        vdm_PLOT3DFile_Rewind(file);
        // The file is left just after the block count.
        One(file, &n);
        *nblocks = n;
        if (setShape) {
            *ndim = dims;
            *layout = shape;
        }
        return;
    }
    *nblocks = 1;
    int d[5];
    bool ok[5];
    for (int k = 0; k < 5; ++k)
        ok[k] = One(file, &d[k]);
    // Whether the second, third and fourth integers were read and are plausible.
    const bool v2 = ok[1] && Plausible(d[1]), v3 = ok[2] && Plausible(d[2]), v4 = ok[3] && Plausible(d[3]);
    int dims = 1, shape = VDM_PLOT3D_WHOLE;
    // For example, the text "3 4 5 0.1" fails on the fourth token because of its '.', and with
    // d[0]=3 it goes on to the final branch: v2 and v3 hold, so 3D. "3 4 0.1" gives 2D.
    if (v4 || (ok[0] && d[0] == 1)) {
        if (v3 && d[2] >= 1) {
            dims = 3;
            if (d[1] == 0)
                shape = VDM_PLOT3D_UNSTRUCTURED;
        } else if (v2 && d[1] >= 1) {
            dims = 2;
            if (v3 && d[2] == 0)
                shape = VDM_PLOT3D_UNSTRUCTURED;
        }
    } else if (v2 && !v3) {
        dims = 2;
    } else if (v2 && v3) {
        dims = 3;
        if (d[1] == 0 || d[2] == 0)
            shape = VDM_PLOT3D_UNSTRUCTURED;
    }
    if (setShape) {
        *ndim = dims;
        *layout = shape;
    }
    vdm_PLOT3DFile_Rewind(file);
}
