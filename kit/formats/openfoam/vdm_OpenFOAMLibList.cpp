/*
 * Reads the data of OpenFOAM files through the token stream on lib->io: it opens a file at a
 * stored offset, reads the optional count before a list and the labels inside it, and skips
 * statements the reader does not need, including binary List<type> blocks. Word tokens are turned
 * into labels or reals and cleared from io as they are read. Label and scalar byte widths and the
 * byte order are kept on lib, so later lists are read with the same settings. Labels are collected
 * in a growable int array that the caller frees.
 */
#include "kit/formats/openfoam/vdm_OpenFOAMLibList.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Binary labels are read in chunks of this many.
const int kLabelChunk = 65536;
// Lists of more labels than this are sized once from their count.
const int kPresizeLabels = 4096;

int Next(vdm_OpenFOAMLib* lib)
{
    return vdm_OpenFOAMLib_NextToken(lib);
}

} // namespace

// Grows to 1024 slots at first, then by half again, and never to less than need: cap 2000 and need
// 2001 give 3000. If the allocation fails, a->v and a->cap are not changed.
bool vdm_OpenFOAMLibIntsReserve(vdm_OpenFOAMLibInts* a, std::int64_t need)
{
    if (need <= a->cap)
        return true;
    std::int64_t cap = a->cap < 1024 ? 1024 : a->cap + a->cap / 2;
    if (cap < need)
        cap = need;
    void* p = vsy_ReallocArray(a->v, cap, sizeof(int));
    if (!p)
        return false;
    a->v = static_cast<int*>(p);
    a->cap = cap;
    return true;
}

// Reserves only when the array is full, so the growth policy of Reserve sets how often it
// reallocates.
bool vdm_OpenFOAMLibIntsPush(vdm_OpenFOAMLibInts* a, int value)
{
    if (a->n >= a->cap && !vdm_OpenFOAMLibIntsReserve(a, a->n + 1))
        return false;
    a->v[a->n++] = value;
    return true;
}

// Leaves the array empty with no storage, so it can be filled again or freed a second time.
void vdm_OpenFOAMLibIntsFree(vdm_OpenFOAMLibInts* a)
{
    vsy_Free(a->v);
    a->v = nullptr;
    a->n = a->cap = 0;
}

// The whole word must be a decimal integer within int range: "12x" fails because parsing stops
// early, and "3000000000" fails the range check. The word is cleared on both outcomes, and *value
// is set only on success.
bool vdm_OpenFOAMLib_WordLabel(vdm_OpenFOAMLib* lib, std::int64_t* value)
{
    const char* w = lib->io->word;
    const char* end = w + lib->io->wordlen;
    std::int64_t v = 0;
    const std::from_chars_result r = std::from_chars(w, end, v);
    vdm_OpenFOAMLibioClearWord(lib->io);
    if (r.ec != std::errc() || r.ptr != end || v < INT_MIN || v > INT_MAX)
        return false;
    *value = v;
    return true;
}

// std::from_chars rejects a leading '+', so the sign is skipped here. Only one '+' is skipped, so
// "+-1" still fails.
bool vdm_OpenFOAMLib_WordReal(vdm_OpenFOAMLib* lib, double* value)
{
    const char* w = lib->io->word;
    const char* end = w + lib->io->wordlen;
    // A leading '+' is accepted as the solvers' own reading does.
    if (w < end && *w == '+')
        ++w;
    double v = 0;
    const std::from_chars_result r = std::from_chars(w, end, v);
    vdm_OpenFOAMLibioClearWord(lib->io);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    *value = v;
    return true;
}

bool vdm_OpenFOAMLib_Binary(vdm_OpenFOAMLib* lib)
{
    return lib->io->format == VDM_OPENFOAM_BINARY;
}

bool vdm_OpenFOAMLib_OpenData(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    // The path is recorded in curfile before the open, so it names the file even when the open
    // fails.
    vsy_StringCopyN(file->path, lib->curfile, static_cast<int>(sizeof lib->curfile));
    int status = 1;
    // status starts at 1, so the open counts as failed unless OpenAt resets it.
    vdm_OpenFOAMLibioOpenAt(lib->io, file->path, file->offset, 0, lib->casedirfs, &status);
    if (status != 0)
        return false;
    lib->io->format = file->format;
    return true;
}

// Returns 1 at '(' and 0 for any other token, a negative count or a bad count; returns -1 on a
// tokenizer error. "3 (" gives count 3, and a bare "(" gives count -1.
int vdm_OpenFOAMLib_ListStart(vdm_OpenFOAMLib* lib, std::int64_t* count)
{
    *count = -1;
    int code = Next(lib);
    if (code == VDM_OPENFOAM_TOKEN_WORD) {
        if (!vdm_OpenFOAMLib_WordLabel(lib, count) || *count < 0)
            return 0;
        code = Next(lib);
    }
    if (code == VDM_OPENFOAM_TOKEN_ERROR)
        return -1;
    return code == VDM_OPENFOAM_TOKEN_LPAREN ? 1 : 0;
}

// Appends to out and returns 0 after ')', 1 on a syntax or read error, 2 when a binary read fails
// while the label width is still -1, and 3 when memory runs out.
int vdm_OpenFOAMLib_ReadLabels(vdm_OpenFOAMLib* lib, std::int64_t count, int rule, vdm_OpenFOAMLibInts* out)
{
    // A long list whose values the rest of the file can hold (4 or 8 bytes a binary label,
    // a digit and a separator a word) is given its room at once; short ones (the faces of a
    // face list) grow without asking the file's size.
    const bool binary = vdm_OpenFOAMLib_Binary(lib);
    if (count > kPresizeLabels && out->n + count > out->cap) {
        const std::int64_t bytes = vdm_OpenFOAMLibioLeft(lib->io);
        const std::int64_t each = !binary ? 2 : lib->labelwidth == 1 ? 8 : 4;
        // The list is sized in one step only if the bytes left could hold count labels. For
        // example, 100000 four-byte labels need 400000 bytes. A larger count, as from a corrupt
        // file, grows in steps instead of forcing one huge allocation.
        if (bytes >= 0 && count <= bytes / each && !vdm_OpenFOAMLibIntsReserve(out, out->n + count))
            return 3;
    }
    if (binary) {
        // A binary list cannot be read without its count.
        if (count < 0)
            return 1;
        std::int64_t left = count;
        while (left > 0) {
            // Reading at most 65536 labels per pass limits each reserve, and out->v + out->n is
            // taken again after each reserve because the array may have moved.
            const int m = left > kLabelChunk ? kLabelChunk : static_cast<int>(left);
            if (!vdm_OpenFOAMLibIntsReserve(out, out->n + m))
                return 3;
            int status = 0;
            vdm_OpenFOAMLibioDatai(lib->io, "", m, out->v + out->n, rule, &lib->labelwidth, &lib->byteorder,
                                   &status);
            if (status != 0)
                return lib->labelwidth == -1 ? 2 : 1;
            out->n += m;
            left -= m;
        }
        return Next(lib) == VDM_OPENFOAM_TOKEN_RPAREN ? 0 : 1;
    }
    // An ASCII list ends at ')'. The count given before it only sizes the array.
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RPAREN)
            return 0;
        std::int64_t v = 0;
        if (code != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordLabel(lib, &v))
            return 1;
        if (!vdm_OpenFOAMLibIntsPush(out, static_cast<int>(v)))
            return 3;
    }
}

void** vdm_OpenFOAMLib_SortedValues(vsy_Dictionary* dict, int* n)
{
    int count = 0;
    vsy_DictionaryCount(dict, &count);
    // At least one slot is allocated, so an empty dictionary gives a list with *n == 0 and not
    // nullptr. At most count values are copied, in the order set by vsy_DictionaryInitIterOrder.
    void** list = static_cast<void**>(vsy_MallocArray(count > 0 ? count : 1, sizeof(void*)));
    *n = 0;
    if (!list)
        return nullptr;
    const char* key = nullptr;
    void* value = nullptr;
    vsy_DictionaryInitIterOrder(dict);
    for (vsy_DictionaryNextIter(dict, &key, &value); key && *n < count; vsy_DictionaryNextIter(dict, &key, &value))
        list[(*n)++] = value;
    return list;
}

// Called after the word List has been consumed. Expects <type> count ( raw bytes ), for example
// List<vector> 10 (, which with 8-byte scalars covers 240 bytes.
bool vdm_OpenFOAMLib_SkipBinaryList(vdm_OpenFOAMLib* lib)
{
    vdm_OpenFOAMLibio* io = lib->io;
    if (Next(lib) != VDM_OPENFOAM_TOKEN_LANGLE || Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
        return false;
    char type[VDM_OPENFOAMLIBIO_WORD];
    vdm_OpenFOAMLibioGetWord(io, type);
    std::size_t len = std::strlen(type);
    // The tokenizer can leave '>' attached to the type word ("scalar>"). In that case it is
    // stripped here; otherwise a separate '>' token must follow.
    if (len > 0 && type[len - 1] == '>')
        type[--len] = '\0';
    else if (Next(lib) != VDM_OPENFOAM_TOKEN_RANGLE)
        return false;
    int values = 0;
    bool label = false;
    if (std::strcmp(type, "scalar") == 0 || std::strcmp(type, "sphericalTensor") == 0)
        values = 1;
    else if (std::strcmp(type, "vector") == 0)
        values = 3;
    else if (std::strcmp(type, "symmTensor") == 0)
        values = 6;
    else if (std::strcmp(type, "tensor") == 0)
        values = 9;
    else if (std::strcmp(type, "label") == 0)
        values = 1, label = true;
    else
        return false;
    std::int64_t count = -1;
    if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordLabel(lib, &count) || count < 0 ||
        Next(lib) != VDM_OPENFOAM_TOKEN_LPAREN)
        return false;
    std::int64_t width = 8;
    if (label) {
        if (lib->labelwidth == -1)
            return false;
        width = lib->labelwidth == 1 ? 8 : 4;
    } else {
        // The scalar width is probed only while it is unknown and the value count fits in an int.
        // If it stays unknown, 8 bytes are assumed.
        if (lib->scalarwidth == -1 && count * values <= INT_MAX)
            vdm_OpenFOAMLibioProbeWidth(io, static_cast<int>(count * values), &lib->scalarwidth);
        width = lib->scalarwidth == 1 ? 4 : 8;
    }
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioGetPos(io, &offset, &unread);
    int status = 1;
    // The payload is passed over by giving SetPos the current position with its unread figure
    // lowered by the payload size.
    vdm_OpenFOAMLibioSetPos(io, offset, unread - count * values * width, &status);
    return status == 0 && Next(lib) == VDM_OPENFOAM_TOKEN_RPAREN;
}

// Stops after ';' at depth 0 or at the brace that closes a block the statement opened. A '}' met
// at depth 0 belongs to the enclosing dictionary, so it is put back as pending for the caller.
bool vdm_OpenFOAMLib_SkipStatement(vdm_OpenFOAMLib* lib)
{
    int depth = 0;
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_END || code == VDM_OPENFOAM_TOKEN_ERROR)
            return false;
        if (code == VDM_OPENFOAM_TOKEN_WORD) {
            const bool list = std::strcmp(lib->io->word, "List") == 0;
            vdm_OpenFOAMLibioClearWord(lib->io);
            // In binary files a List is skipped by its byte size, because its raw bytes would
            // otherwise be read as tokens.
            if (list && vdm_OpenFOAMLib_Binary(lib) && !vdm_OpenFOAMLib_SkipBinaryList(lib))
                return false;
            continue;
        }
        if (code == VDM_OPENFOAM_TOKEN_LBRACE) {
            ++depth;
        } else if (code == VDM_OPENFOAM_TOKEN_RBRACE) {
            if (depth == 0) {
                lib->io->pending = VDM_OPENFOAM_TOKEN_RBRACE;
                return true;
            }
            if (--depth == 0)
                return true;
        } else if (code == VDM_OPENFOAM_TOKEN_SEMICOLON && depth == 0) {
            return true;
        }
    }
}
