// The head of a PLOT3D grid or solution file: the block dimensions, held against the
// structure of a binary file, and the precision of its reals.
//
// The value probes of the detection read a binary file's first values as 4-byte integers
// and reals. A double-precision file that holds values once computed in single precision
// (the low words of its reals zero) passes every such probe as 4-byte reals, and the first
// coordinate 0.0 of a two-dimensional file reads as two more plausible block sizes, so
// that the file passes for three-dimensional. A binary file's own structure settles both:
// a record file's record lengths, a plain file's size. Where the probes contradict the
// structure and another variant fits it exactly, that variant is taken; where none fits,
// the probes' answer stands.
#include <climits>

#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/formats/plot3d/vdm_PLOT3DLibInternal.h"
#include "kit/system/vsy_Error.h"

namespace {

bool Binary(const vdm_PLOT3DFile& f)
{
    return f.encoding == VDM_PLOT3D_BINARY;
}

bool Records(const vdm_PLOT3DFile& f)
{
    return f.encoding == VDM_PLOT3D_RECORDS4 || f.encoding == VDM_PLOT3D_RECORDS8;
}

// Rewinds and reads the block count again (multiple blocks), then the dimensions of the
// variant; *record the length of the record that holds them (records), *after the
// position after them. 0, or 1 when they cannot be read.
int ReadVariant(vdm_PLOT3DLib* lib, int solution, int ndim, int layout, std::int64_t* record, std::int64_t* after)
{
    vdm_PLOT3DFile* f = &lib->file;
    int error = 0;
    vdm_PLOT3DFile_Rewind(f);
    if (lib->blockmode == VDM_PLOT3D_MULTIPLE) {
        int n = 0;
        vdm_PLOT3DFile_ReadInts(f, 1, &n, &error);
        if (error || n != lib->nblocks)
            return 1;
    }
    *record = vdm_PLOT3DFile_PeekRecord(f);
    if (solution)
        vdm_PLOT3DFile_ReadSolutionDims(f, lib->kind, ndim, lib->nblocks, lib->ni, lib->nj, lib->nk, lib->nvar,
                                        &error);
    else
        vdm_PLOT3DFile_ReadDims(f, layout, ndim, lib->nblocks, lib->ni, lib->nj, lib->nk, &error);
    *after = vdm_FileTell(f, nullptr);
    return error ? 1 : 0;
}

// Bytes of a plain binary grid with reals of r bytes (and blanking); -1 when the
// dimensions are not those of a grid.
std::int64_t GridBytes(const vdm_PLOT3DLib* lib, int ndim, int layout, int r, int iblank)
{
    std::int64_t total = 0;
    for (int b = 0; b < lib->nblocks; ++b) {
        const std::int64_t points = vdm_PLOT3DLib_Points(lib, b, layout);
        if (points < 0)
            return -1;
        if (layout == VDM_PLOT3D_UNSTRUCTURED)
            total += points * ndim * r + 16 * (static_cast<std::int64_t>(lib->nj[b]) + lib->nk[b]);
        else
            total += points * ndim * r + iblank * 4 * points;
    }
    return total;
}

// Bytes of a plain binary solution with reals of r bytes and a head of `head` bytes per
// block; -1 when the dimensions are not those of a solution.
std::int64_t SolutionBytes(const vdm_PLOT3DLib* lib, int r, int head)
{
    std::int64_t total = 0;
    for (int b = 0; b < lib->nblocks; ++b) {
        const std::int64_t points = vdm_PLOT3DLib_Points(lib, b, VDM_PLOT3D_WHOLE);
        if (points < 0 || lib->nvar[b] < 1 || lib->nvar[b] > 64)
            return -1;
        total += head + points * lib->nvar[b] * r;
    }
    return total;
}

// A plain binary file fits the variant with reals of r bytes exactly.
bool FitsBinary(const vdm_PLOT3DLib* lib, int solution, int ndim, int layout, int r, std::int64_t left)
{
    if (solution)
        return SolutionBytes(lib, r, 4 * r) == left || (r == 4 && SolutionBytes(lib, 4, 4) == left);
    return GridBytes(lib, ndim, layout, r, 0) == left || GridBytes(lib, ndim, layout, r, 1) == left;
}

// The variant fits the file: the dimensions are those of a grid (solution) and, in a
// binary file, the structure agrees.
bool Fits(vdm_PLOT3DLib* lib, int solution, int ndim, int layout, std::int64_t record, std::int64_t after)
{
    for (int b = 0; b < lib->nblocks; ++b)
        if (vdm_PLOT3DLib_Points(lib, b, solution ? VDM_PLOT3D_WHOLE : layout) < 0)
            return false;
    const vdm_PLOT3DFile& f = lib->file;
    if (Records(f)) {
        const int per = solution || layout != VDM_PLOT3D_UNSTRUCTURED ? ndim : 3;
        const std::int64_t blocks = lib->blockmode == VDM_PLOT3D_MULTIPLE ? lib->nblocks : 1;
        return record == 4 * per * blocks;
    }
    if (Binary(f)) {
        const std::int64_t left = f.size - after;
        return FitsBinary(lib, solution, ndim, layout, 4, left) || FitsBinary(lib, solution, ndim, layout, 8, left);
    }
    return true;
}

// The points of the first block (of its first plane in a grid read by planes) and what a
// record of its coordinates (or its solution's head) may hold with reals of r bytes.
bool RecordFits(const vdm_PLOT3DLib* lib, int solution, std::int64_t length, int r)
{
    std::int64_t m = vdm_PLOT3DLib_Points(lib, 0, solution ? VDM_PLOT3D_WHOLE : lib->layout);
    if (m < 0)
        return false;
    if (!solution && lib->layout == VDM_PLOT3D_PLANES)
        m = static_cast<std::int64_t>(lib->ni[0]) * lib->nj[0];
    if (solution)
        return length == 4 * r || length == 4 * r + lib->nvar[0] * m * r;
    const int d = lib->ndim;
    return length == m * d * r || length == m * d * r + 4 * m || length == m * r;
}

} // namespace

std::int64_t vdm_PLOT3DLib_Points(const vdm_PLOT3DLib* lib, int b, int layout)
{
    const std::int64_t ni = lib->ni[b], nj = lib->nj[b], nk = lib->nk[b];
    if (layout == VDM_PLOT3D_UNSTRUCTURED)
        return ni >= 1 && nj >= 0 && nk >= 0 ? ni : -1;
    if (ni < 1 || nj < 1 || nk < 1)
        return -1;
    const std::int64_t points = ni * nj;
    if (points > INT_MAX || points * nk > INT_MAX)
        return -1;
    return points * nk;
}

int vdm_PLOT3DLib_ReadHead(vdm_PLOT3DLib* lib, int solution, int detected)
{
    vdm_PLOT3DFile* f = &lib->file;
    const bool structured = Binary(*f) || Records(*f);
    // A grid read by planes keeps its dimension count and layout: they are the host's.
    const bool given = !solution && lib->layout == VDM_PLOT3D_PLANES;
    if (!detected) {
        // The probes found no variant; a binary file's structure may still tell, with the
        // block count its first integer.
        if (!structured)
            return 2;
        vdm_PLOT3DFile_Rewind(f);
        int n = 0, error = 0;
        vdm_PLOT3DFile_ReadInts(f, 1, &n, &error);
        lib->blockmode = !error && n >= 1 && n <= VDM_PLOT3D_PLAUSIBLE ? VDM_PLOT3D_MULTIPLE : VDM_PLOT3D_SINGLE;
        lib->nblocks = lib->blockmode == VDM_PLOT3D_MULTIPLE ? n : 1;
        if (!given) {
            lib->ndim = 0;
            lib->layout = VDM_PLOT3D_WHOLE;
        }
    }
    const std::int64_t n = lib->nblocks;
    if (n < 1 || n > VDM_PLOT3D_PLAUSIBLE || n > f->size)
        return detected ? 1 : 2;
    // The arrays of an earlier open go (they stay after a close, until the next open).
    vsy_Free(lib->ni);
    vsy_Free(lib->nj);
    vsy_Free(lib->nk);
    vsy_Free(lib->nvar);
    lib->ni = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    lib->nj = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    lib->nk = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    lib->nvar = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!lib->ni || !lib->nj || !lib->nk || !lib->nvar)
        return 1;
    for (int b = 0; b < lib->nblocks; ++b)
        lib->ni[b] = lib->nj[b] = lib->nk[b] = 1, lib->nvar[b] = 0;
    const int found[2] = {lib->ndim, lib->layout};
    std::int64_t record = -1, after = 0;
    if ((detected || given) && ReadVariant(lib, solution, lib->ndim, lib->layout, &record, &after) == 0 &&
        Fits(lib, solution, lib->ndim, lib->layout, record, after))
        return 0;
    // A one-dimensional grid whose first coordinates pass for block sizes (a first x of 0.0
    // reads as the size 0) is detected as a grid of two or three dimensions with a size
    // below 1: the one-dimensional reading, tried last, lets it end as one-dimensional.
    const int variants[4][2] = {
        {3, VDM_PLOT3D_WHOLE}, {2, VDM_PLOT3D_WHOLE}, {3, VDM_PLOT3D_UNSTRUCTURED}, {1, VDM_PLOT3D_WHOLE}};
    if (!structured && detected && !given && !solution) {
        const int* one = variants[3];
        if (ReadVariant(lib, solution, lib->ndim, lib->layout, &record, &after) == 0 &&
            !Fits(lib, solution, lib->ndim, lib->layout, record, after) &&
            ReadVariant(lib, solution, one[0], one[1], &record, &after) == 0 &&
            Fits(lib, solution, one[0], one[1], record, after)) {
            lib->ndim = one[0];
            lib->layout = one[1];
            return 0;
        }
    }
    if (structured && !given) {
        for (int pass = 0; pass < (detected ? 1 : 2); ++pass) {
            if (pass == 1) {
                // A single block after all: its dimensions stand at the start.
                lib->blockmode = VDM_PLOT3D_SINGLE;
                lib->nblocks = 1;
            }
            for (const auto& v : variants) {
                if ((detected && v[0] == found[0] && v[1] == found[1]) ||
                    (solution && (v[1] == VDM_PLOT3D_UNSTRUCTURED || v[0] == 1)))
                    continue;
                if (ReadVariant(lib, solution, v[0], v[1], &record, &after) == 0 &&
                    Fits(lib, solution, v[0], v[1], record, after)) {
                    lib->ndim = v[0];
                    lib->layout = v[1];
                    return 0;
                }
            }
        }
    }
    if (!detected && !given)
        return 2;
    return ReadVariant(lib, solution, found[0], found[1], &record, &after);
}

void vdm_PLOT3DLib_FitPrecision(vdm_PLOT3DLib* lib, int solution)
{
    vdm_PLOT3DFile* f = &lib->file;
    const int probed = f->single ? 4 : 8, other = 12 - probed;
    lib->headreals = 4;
    lib->headbytes = 0;
    if (Binary(*f)) {
        const std::int64_t left = f->size - vdm_FileTell(f, nullptr);
        int r = probed;
        if (!FitsBinary(lib, solution, lib->ndim, lib->layout, probed, left) &&
            FitsBinary(lib, solution, lib->ndim, lib->layout, other, left))
            r = other;
        f->single = r == 4 ? 1 : 0;
        // A solution laid out with one 4-byte word before each block's values.
        if (solution && r == 4 && SolutionBytes(lib, 4, 16) != left && SolutionBytes(lib, 4, 4) == left) {
            lib->headreals = 0;
            lib->headbytes = 4;
        }
    } else if (Records(*f)) {
        const std::int64_t length = vdm_PLOT3DFile_PeekRecord(f);
        if (!RecordFits(lib, solution, length, probed) && RecordFits(lib, solution, length, other))
            f->single = other == 4 ? 1 : 0;
    }
    lib->single = f->single;
}
