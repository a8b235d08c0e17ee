// The model half of the open scan: control words, airbag, material, ALE and SPH headers,
// coordinates, connectivity, user ids, extra solid nodes, particles, multi-solver headers and
// the model datasets, read in exactly the order the database stores them.
#include <climits>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/vdm_D3DElem.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Name under which every failure of the scan is reported, both through vdm_D3DLib_ScanFail and in
// undefined-node errors.
const char kScan[] = "vdm_D3DLib_OpenLSTC3D";
// A control word equal to this value counts as unset: the ALE material count and the two solver
// words read it as zero.
const int kFourBlanks = 0x20202020;
// Value of the ncfdv1 control word that makes ReadSolvers read the multi-solver headers; any other
// value skips them.
const int kMultiSolver = 67108864;
const int kRigidMaterial = 20;
// Node and element flags handed to vdm_LibraryDefModel at step 20; the node flags switch to
// kNodeFlagsDouble when the database is double precision.
const int kNodeFlags = 0x1;
const int kNodeFlagsDouble = 0x11;
const int kElemFlags = 1041;

// The element class table.
const vdm_D3DLibClass kClasses[VDM_D3DLIB_NUMCLASSES] = {
    {"SOLID", "Solid", 1, 0, 0},
    {"TSHELL", "Thick Shell", 1, 2, 0},
    {"SHELL", "Shell", 2, 0, -9},
    {"BEAM", "Beam", 4, 0, -20},
    {"DISCRETE", "Discrete Spring or Damper", 9, 0, -9},
    {"MASS", "Lumped Mass", 13, 1, 0},
    {"INERTIA", "Lumped Inertia", 13, 1, 0},
    {"SEATBELT", "Seat Belt", 9, 7, -9},
    {"PLOTEL", "Plot", 12, 0, 0},
    {"SPH", "Lumped Mass", 13, 1, 0},
    {"PARTICLE", "Particle", 13, 1, 0},
    {"DES", "Discrete Sphere", 13, 1, 0},
};

// Section layouts packed as the kit packs them (8-bit code, 24-bit count).
int Pack(int code, int count)
{
    // The code takes the top 8 bits and the count the low 24; a count above 0xFFFFFF loses its
    // high bits. For example Pack(4, 3) gives 0x04000003, and Pack(0, 1) is simply 1.
    return static_cast<int>((static_cast<unsigned int>(code) << 24) | (static_cast<unsigned int>(count) & 0xFFFFFFu));
}

} // namespace

// Words of output per integration point: six when ioshl[0] is set, one more for ioshl[1], plus
// neips extra words. With both flags set and neips 0 this gives 7, which the callers multiply by
// maxint.
std::int64_t vdm_D3DLib_PointWords(const vdm_D3DLib* lib)
{
    return 6LL * lib->ioshl[0] + lib->ioshl[1] + static_cast<std::int64_t>(lib->neips);
}

namespace {

// The reads of the scan; every count is checked against the member's words first.
struct Reader
{
    // All reads go through this pointer's file, whose position only moves forward except for the
    // title read in the scan itself.
    vdm_D3DLib* lib;
    // Holds the error code of the most recent failing check, so the scan can return it directly; 0
    // means no check has failed.
    int failed = 0;

    vdm_D3DLibFile* file() { return &lib->file; }
    std::int64_t left() { return vdm_D3DLibFile_WordsLeft(file()); }

    // A block of n words must lie in the member: else SYS_ERROR_FORMAT with the block's name.
    bool fits(std::int64_t n, const char* what)
    {
        // Negative counts, which a corrupt header can produce, fail here just like counts beyond
        // the words left in the member.
        if (n >= 0 && n <= left())
            return true;
        failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, what);
        return false;
    }
    bool ints(std::int64_t n, int* values, const char* what)
    {
        if (!fits(n, what))
            return false;
        int flag = 0;
        vdm_D3DLibFile_Read(file(), n, VDM_D3DLIBFILE_INT, values, &flag);
        // A nonzero flag from the file layer becomes a format error under the same block name.
        if (flag)
            failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, what);
        return flag == 0;
    }
    bool reals(std::int64_t n, float* values, const char* what)
    {
        if (!fits(n, what))
            return false;
        int flag = 0;
        vdm_D3DLibFile_Read(file(), n, VDM_D3DLIBFILE_REAL, values, &flag);
        if (flag)
            failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, what);
        return flag == 0;
    }
    bool skip(std::int64_t n, const char* what)
    {
        if (!fits(n, what))
            return false;
        int flag = 0;
        // Only the fit check guards the skip, so the result is true whenever the words lie in the
        // member.
        vdm_D3DLibFile_Skip(file(), n, &flag);
        return true;
    }
    bool memory(const void* p, const char* what)
    {
        // Takes any pointer, so callers can pass a combined null-or-not value to test several
        // allocations at once.
        if (p)
            return true;
        failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, what);
        return false;
    }
    bool bad(const char* what)
    {
        failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, what);
        return false;
    }
};

// A kit element from a class row: topology, nodes, class associations, material and part.
void SetElement(vdm_D3DLib* lib, int index, int row, int shape, int order, const int* nodes, int material)
{
    vis_Connect* c = lib->connect;
    const vdm_D3DLibClass& k = kClasses[row];
    // Point shapes get order 0 whatever the caller passes; the other callers pass 2 for linear
    // shapes and 3 for the ten-node tetrahedron.
    const int maxi = shape == VIS_SHAPE_POINT ? 0 : order;
    vis_ConnectSetTopology(c, index, shape, maxi, 0, 0);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, index, k.type);
    int special = k.special;
    // Solids whose material is in the ALE list take special 1 instead of the class value. The
    // binary search relies on ReadAleMaterials having sorted alemats, which the scan does before
    // reading any connectivity.
    if (k.type == 1 && lib->numalemat > 0) {
        int at = -1;
        vsy_IntBinarySearch(lib->numalemat, lib->alemats, material, &at);
        if (at >= 0)
            special = 1;
    }
    vis_ConnectSetElemAssoc(c, 12, index, special);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, index, k.system);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, index, material);
    // Part takes the same number as material; step 19 of the scan may later replace both with the
    // user material id.
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, index, material);
}

// Shape and kit node list of an eight-node solid record, by its repeated nodes.
int Degenerate(const int* n, int* nodes)
{
    // Copies the eight record nodes first so the record in the read buffer stays untouched;
    // vdm_D3DElemShape may then change both the shape and the list in nodes.
    std::memcpy(nodes, n, 8 * sizeof(int));
    int shape = VIS_SHAPE_HEX;
    vdm_D3DElemShape(VDM_D3DELEM_SOLID, &shape, nodes);
    return shape;
}

// The words the readers take from one element of each class must lie within the element's
// words: a database whose flags announce more is refused. A class without words per state
// (0) delivers nothing. The counts are at most the database's words (TakeControlWords), so
// these sums and products of two of them stay far inside 64 bits.
bool CheckElementWords(vdm_D3DLib* lib, Reader& r)
{
    // Each class's needed words are compared with its words per state and refused if larger; a
    // class with a zero word count is not checked.
    const std::int64_t P = vdm_D3DLib_PointWords(lib);
    const std::int64_t points = static_cast<std::int64_t>(lib->maxint) * P;
    const int strains = lib->shellstrains ? 12 : 0;
    // Complex output doubles every requirement below, so each need is multiplied by half before
    // the comparison.
    const int half = lib->complextype ? 2 : 1;
    // Shells are checked only when some are not rigid. Example: maxint 3, P 7, both stress flags
    // and strains give 21 + 8 + 4 + 12 = 45, so nv2d 44 is refused and 45 passes.
    if (lib->nel4 > lib->numrbe && lib->nv2d > 0) {
        const std::int64_t need = points + 8 * lib->ioshl[2] + 4 * lib->ioshl[3] + strains;
        if (need * half > lib->nv2d)
            return r.bad("Shell words do not hold the output the header announces");
    }
    if (lib->nelt > 0 && lib->nv3dt > 0 && (points + strains) * half > lib->nv3dt)
        return r.bad("Thick shell words do not hold the output the header announces");
    // A beam must at least carry six resultant words, twelve for complex output.
    if (lib->nel2 > 0 && lib->nv1d > 0 && lib->nv1d < 6 * half)
        return r.bad("Beam words do not hold the beam resultants");
    if (lib->nel8 > 0 && lib->nv3d > 0) {
        std::int64_t need = 7 + static_cast<std::int64_t>(lib->neiph);
        if (lib->numfluid != 0) {
            // The last history word read: the dominant phase after the groups, or the last
            // group's mass.
            const std::int64_t groups = lib->numfluid < 0 ? -static_cast<std::int64_t>(lib->numfluid) : lib->numfluid;
            // For example numfluid -3 gives 7 + 8 = 15 and numfluid 3 gives 7 + 5 = 12; need
            // becomes the larger of that and 7 + neiph.
            const std::int64_t last = 7 + (lib->numfluid < 0 ? 2 * groups + 2 : groups + 2);
            need = last > need ? last : need;
        }
        if (need * half > lib->nv3d)
            return r.bad("Solid words do not hold the output the header announces");
    }
    return true;
}

// Control words: counts, flags and the values derived from them.
bool TakeControlWords(vdm_D3DLib* lib, Reader& r)
{
    // Copies the counts and flags out of the control words by their fixed positions; the derived
    // values below depend on these copies, so they must come first.
    const int* c = lib->control;
    lib->filetype = c[11];
    const int ndim = c[15];
    lib->numnp = c[16];
    lib->nglbv = c[18];
    const int it = c[19], iu = c[20], iv = c[21], ia = c[22];
    const int nel8 = c[23];
    lib->nv3d = c[27];
    lib->nel2 = c[28];
    lib->nv1d = c[30];
    lib->nel4 = c[31];
    lib->nv2d = c[33];
    lib->neiph = c[34];
    lib->neips = c[35];
    int maxint = c[36];
    lib->nmsph = c[37];
    lib->narbs = c[39];
    lib->nelt = c[40];
    lib->nv3dt = c[42];
    for (int k = 0; k < 4; ++k)
        lib->ioshl[k] = (c[43 + k] == 1000 || c[43 + k] == 0) ? 1 : 0;
    lib->ncfdv1 = c[48] == kFourBlanks ? 0 : c[48];
    lib->ncfdv2 = c[49] == kFourBlanks ? 0 : c[49];
    lib->numfluid = c[52];
    lib->npefg = c[54];
    lib->extra = c[57];
    // A model without nodes is an operation error rather than a format error, and nothing further
    // is derived from it.
    if (lib->numnp <= 0) {
        r.failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_OPERATION, "Number of nodes is zero");
        return false;
    }
    // nel8 and numfluid may be negative because their sign carries meaning, so only INT_MIN, which
    // cannot be negated, is refused for them.
    if (lib->nglbv < 0 || it < 0 || iu < 0 || iv < 0 || ia < 0 || nel8 == INT_MIN || lib->nv3d < 0 ||
        lib->nel2 < 0 || lib->nv1d < 0 || lib->nel4 < 0 || lib->nv2d < 0 || lib->neiph < 0 || lib->neips < 0 ||
        lib->nmsph < 0 || lib->narbs < 0 || lib->nelt < 0 || lib->nv3dt < 0 || lib->npefg < 0 ||
        lib->numfluid == INT_MIN || iu > 2 || iv > 2 || ia > 2)
        return r.bad("Negative count in the control words");
    // A negative solid count marks ten-node tetrahedra: -50 gives 50 solids with tet10 set, and
    // ReadConnectivity and ReadExtraSolidNodes then read tetrahedron layouts.
    lib->tet10 = nel8 < 0 ? 1 : 0;
    lib->nel8 = nel8 < 0 ? -nel8 : nel8;
    lib->eigenflag = lib->filetype == 11 ? 2 : 0;
    // Complex output is assumed only for file type 21 with at least one of iu, iv, ia equal to 2.
    lib->complextype = (lib->filetype == 21 && (iu == 2 || iv == 2 || ia == 2)) ? 6 : 0;
    // The dimension is always 3 regardless of the ndim control word, which is only read here for
    // its value.
    lib->dimension = 3;
    (void)ndim;

    lib->deletion = 0;
    // Decoding maxint: -3 gives deletion 1 and maxint 3; -10003 gives deletion 2 and maxint 3;
    // 10003 gives deletion 0 and maxint 3. INT_MIN becomes INT_MAX, which then fails the family
    // check below.
    if (maxint < 0) {
        lib->deletion = 1;
        if (maxint < -10000) {
            lib->deletion = 2;
            maxint = maxint == INT_MIN ? INT_MAX : -maxint - 10000;
        } else {
            maxint = -maxint;
        }
    } else if (maxint > 10000) {
        maxint -= 10000;
    }
    lib->maxint = maxint;
    // A count of words per item (per state, element or integration point) larger than the
    // whole database's words cannot be: every word it counts would have to be in the file.
    // (Counts of items are checked against the blocks that hold them.)
    const std::int64_t family = vdm_D3DLibFile_FamilyWords(&lib->file);
    for (const int count : {lib->nglbv, lib->nv3d, lib->nv1d, lib->nv2d, lib->nv3dt, lib->neiph, lib->neips,
                            lib->maxint})
        if (count > family)
            return r.bad("Control word counts exceed the database");
    // Derives the shell strain flag from what is left over in the shell words once the stress
    // output is subtracted.
    const std::int64_t P = vdm_D3DLib_PointWords(lib);
    // Example: maxint 3, P 7, both shell flags, real output: 45 - (21 + 8 + 4) = 12, which is more
    // than 1, so shellstrains becomes 1.
    const std::int64_t shellextra =
        lib->nv2d - (lib->maxint * P + 8 * lib->ioshl[2] + 4 * lib->ioshl[3]) * (lib->complextype ? 2 : 1);
    lib->shellstrains = shellextra > 1 ? 1 : 0;
    lib->nummat = 0;
    // nummat sums the four positive control words and skips any word whose addition would overflow
    // int.
    for (const int w : {c[24], c[41], c[29], c[32]})
        if (w > 0 && lib->nummat <= INT_MAX - w)
            lib->nummat += w;
    const std::int64_t ordinary = static_cast<std::int64_t>(lib->nel8) + lib->nelt + lib->nel2 + lib->nel4;
    // Elements are counted as int64 so four large counts cannot wrap before the zero and range
    // checks.
    if (ordinary == 0) {
        r.failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_OPERATION, "Number of elements is zero");
        return false;
    }
    // The SPH particles are added after the ordinary elements, and the sum must still fit in int.
    if (ordinary + lib->nmsph > INT_MAX)
        return r.bad("Number of elements exceeds the integer range");
    lib->numordinary = static_cast<int>(ordinary);
    lib->numelems = static_cast<int>(ordinary + lib->nmsph);
    lib->numnodes = lib->numnp;
    // analysis becomes 2 only when it has a nonzero ones digit, iu and ia are 0, iv is set and no
    // element class has words per state; in every other case it is 1.
    lib->analysis = (it % 10 != 0 && iu == 0 && ia == 0 && iv != 0 && lib->nv3d == 0 && lib->nv3dt == 0 &&
                     lib->nv2d == 0 && lib->nv1d == 0)
                        ? 2
                        : 1;
    // Beam integration points come from the words beyond the six resultants, five per point: nv1d
    // 21 gives (21 - 6) / 5 = 3, and complex output halves nv1d first.
    lib->beamip = lib->nv1d >= 6 ? (lib->nv1d / (lib->complextype ? 2 : 1) - 6) / 5 : 0;
    return true;
}

// Newer airbag layout: the record headers.
bool ReadAirbagRecords(vdm_D3DLib* lib, Reader& r)
{
    // The millions part of npefg selects the newer airbag layout and gives the header length per
    // record; for example npefg 2000003 gives factor 2 and 16 header words.
    const int factor = lib->npefg / 1000000;
    lib->airbagfactor = factor;
    // Older layout: the last three digits give the airbag count, so npefg 1005 gives 5 airbags,
    // and no words are read here.
    if (factor <= 0) {
        lib->nairbags = lib->npefg % 1000;
        return true;
    }
    int count = 0;
    if (!r.ints(1, &count, "Airbag records"))
        return false;
    // The count is limited to the size of the airbaghdr table that each record is copied into.
    if (count < 0 || count > VDM_D3DLIB_MAXAIRBAGS)
        return r.bad("More than ten airbag records");
    lib->numairbagrec = count;
    const std::int64_t headerWords = 8LL * factor;
    int* header = vdm_D3DLib_Alloc<int>(headerWords);
    if (!r.memory(header, "Airbag records"))
        return false;
    bool ok = true;
    for (int k = 0; ok && k < count; ++k) {
        ok = r.ints(headerWords, header, "Airbag records");
        if (!ok)
            break;
        // Keeps only as many header words as airbaghdr holds; words 0 and 1 are later used as the
        // geometry and particle counts by the scan and ReadNewAirbags.
        for (int w = 0; w < VDM_D3DLIB_AIRBAGHEADER && w < headerWords; ++w)
            lib->airbaghdr[k][w] = header[w];
        std::int64_t s = 0;
        // Words 4 to 7 are variable counts whose names take nine words each. Counts 2, 3, 0 and 1
        // skip 54 words. The sum is taken in int64 so four large counts cannot overflow.
        for (int w = 4; w < 8; ++w) {
            if (header[w] < 0)
                ok = r.bad("Airbag variable counts");
            s += header[w];
        }
        if (header[0] < 0 || header[1] < 0)
            ok = r.bad("Airbag counts");
        // After a bad count, ok is already false, so the name skip is not attempted.
        ok = ok && r.skip(9 * s, "Airbag variable names");
    }
    vsy_Free(header);
    return ok;
}

bool ReadMaterialTypes(vdm_D3DLib* lib, Reader& r, int ndim)
{
    // Only databases whose ndim control word is 5 or 7 carry this block; for all others numrbe and
    // the type list stay as they were.
    if (ndim != 5 && ndim != 7)
        return true;
    int words[2] = {0, 0};
    if (!r.ints(2, words, "Material types"))
        return false;
    // The first word is the rigid shell count that the shell word check and step 21 subtract from
    // nel4.
    lib->numrbe = words[0];
    if (words[0] < 0 || words[1] < 0)
        return r.bad("Material types");
    // The fit is checked before allocation so that a huge declared count fails without attempting
    // a large allocation.
    if (!r.fits(words[1], "Material types"))
        return false;
    lib->mattypes = vdm_D3DLib_Alloc<int>(words[1]);
    if (!r.memory(lib->mattypes, "Material types"))
        return false;
    lib->nummattypes = words[1];
    return r.ints(words[1], lib->mattypes, "Material types");
}

bool ReadAleMaterials(vdm_D3DLib* lib, Reader& r)
{
    // A count equal to the four-blank word or zero means the block is absent.
    const int n = lib->control[47];
    if (n == kFourBlanks || n == 0)
        return true;
    // When fits has already reported, failed is set and is returned; only a negative count needs
    // its own report.
    if (n < 0 || !r.fits(n, "ALE materials"))
        return r.failed ? false : r.bad("ALE materials");
    lib->alemats = vdm_D3DLib_Alloc<int>(n);
    if (!r.memory(lib->alemats, "ALE materials") || !r.ints(n, lib->alemats, "ALE materials"))
        return false;
    lib->numalemat = n;
    // Sorted so that SetElement can find ALE materials by binary search.
    vsy_SortInt(n, lib->alemats);
    return true;
}

bool ReadSphHeader(vdm_D3DLib* lib, Reader& r)
{
    if (lib->nmsph <= 0)
        return true;
    int n = 0;
    if (!r.ints(1, &n, "SPH header"))
        return false;
    // The first word counts itself, so n flags follow; more than VDM_D3DLIB_MAXSPHFLAGS would
    // overrun sphflags.
    if (n < 1 || n - 1 > VDM_D3DLIB_MAXSPHFLAGS)
        return r.bad("More than eleven SPH flags");
    lib->numsphflags = n - 1;
    if (!r.ints(n - 1, lib->sphflags, "SPH header"))
        return false;
    // Offsets start at 1 and accumulate the flag values: flags 1, 3, 1 give offsets 1, 2, 5 and
    // sphwords 6.
    std::int64_t words = 1;
    for (int k = 0; k < lib->numsphflags; ++k) {
        // Each flag is limited to 1000 words, so sphwords stays far below the int range.
        if (lib->sphflags[k] < 0 || lib->sphflags[k] > 1000)
            return r.bad("SPH flags");
        lib->sphoffsets[k] = static_cast<int>(words);
        words += lib->sphflags[k];
    }
    lib->sphwords = static_cast<int>(words);
    return true;
}

bool ReadOldAirbagHeader(vdm_D3DLib* lib, Reader& r)
{
    // Read only for the older airbag layout, when there are no newer records and npefg is
    // positive.
    if (lib->airbagfactor > 0 || lib->npefg <= 0)
        return true;
    int w[4] = {0, 0, 0, 0};
    if (!r.ints(4, w, "Airbag header"))
        return false;
    if (w[0] < 0 || w[1] < 0 || w[2] < 0 || w[3] < 0)
        return r.bad("Airbag header");
    lib->ngeom = w[0];
    lib->nvar = w[1];
    lib->npart = w[2];
    lib->nstgeom = w[3];
    // One type word per entry of the three counts, then names of two words each when nvar is 13
    // and eight words otherwise.
    const std::int64_t types = static_cast<std::int64_t>(w[1]) + w[3] + w[0];
    return r.skip(types, "Airbag variable types") && r.skip((w[1] == 13 ? 2 : 8) * types, "Airbag variable names");
}

bool ReadCoordinates(vdm_D3DLib* lib, Reader& r)
{
    // Three single-precision words per node. Precision is widened to double afterwards when the
    // library is double precision, so the file read itself does not change.
    const std::int64_t n = 3LL * lib->numnp;
    if (!r.fits(n, "Coordinates exceed the file"))
        return false;
    float* x = vdm_D3DLib_Alloc<float>(n);
    if (!r.memory(x, "Coordinates"))
        return false;
    bool ok = r.reals(n, x, "Coordinates exceed the file");
    if (ok && lib->doubleprec) {
        double* d = vdm_D3DLib_Alloc<double>(n);
        ok = r.memory(d, "Coordinates");
        if (ok) {
            for (std::int64_t i = 0; i < n; ++i)
                d[i] = x[i];
            vis_ConnectSetCoordsArraydv(lib->connect, lib->numnp, d);
        }
        vsy_Free(d);
    } else if (ok) {
        vis_ConnectSetCoordsArray(lib->connect, lib->numnp, x);
    }
    vsy_Free(x);
    return ok;
}

// A node number of an element record: 1 .. NUMNP.
bool NodesInRange(vdm_D3DLib* lib, Reader& r, int element, int n, const int* nodes)
{
    for (int k = 0; k < n; ++k)
        if (nodes[k] < 1 || nodes[k] > lib->numnp) {
            // Reports the element number and the offending node through the kit's undefined-node
            // error and keeps that code as the scan's result.
            lib->ierr = vdm_UtilErrUndefConnect(nullptr, element, nodes[k], kScan);
            r.failed = lib->ierr;
            return false;
        }
    return true;
}

bool ReadConnectivity(vdm_D3DLib* lib, Reader& r, int* buffer, std::int64_t words)
{
    if (!r.ints(words, buffer, "Connectivity exceeds the file"))
        return false;
    // Shells and thick shells pack their section as code 3 when maxint is at most 3 and as code 4
    // otherwise, with maxint as the count.
    const int shellcode = lib->maxint <= 3 ? 3 : 4;
    const bool shellsect = lib->ioshl[0] || lib->ioshl[1];
    const int* w = buffer;
    int e = 0;
    int nodes[20];
    // Record layouts in the buffer: solids and thick shells take 9 words (8 nodes and a material),
    // beams 6 (material at word 5), shells 5 (material at word 4). e counts elements across all
    // classes from 1.
    for (int k = 0; k < lib->nel8; ++k, w += 9) {
        ++e;
        if (!NodesInRange(lib, r, e, 8, w))
            return false;
        if (lib->tet10) {
            // Only seven nodes come from this record; positions 7 and 9 stay 0 until
            // ReadExtraSolidNodes fills them from the extra node block.
            const int tet[10] = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], 0, w[7], 0};
            SetElement(lib, e, VDM_D3DLIB_CLASS_SOLID, VIS_SHAPE_TET, 3, tet, w[8]);
        } else {
            const int shape = Degenerate(w, nodes);
            SetElement(lib, e, VDM_D3DLIB_CLASS_SOLID, shape, 2, nodes, w[8]);
        }
        // Solids have no integration-point layout; Pack(0, 1) is the single-section code 1.
        lib->sectcodes[e - 1] = Pack(0, 1);
        lib->straincodes[e - 1] = Pack(0, 1);
    }
    for (int k = 0; k < lib->nelt; ++k, w += 9) {
        ++e;
        if (!NodesInRange(lib, r, e, 8, w))
            return false;
        const int shape = Degenerate(w, nodes);
        SetElement(lib, e, VDM_D3DLIB_CLASS_TSHELL, shape, 2, nodes, w[8]);
        lib->sectcodes[e - 1] = shellsect ? Pack(shellcode, lib->maxint) : Pack(0, 1);
        lib->straincodes[e - 1] = Pack(2, 2);
    }
    // Beams with integration points pack code 4 with the point count (3 points give 0x04000003);
    // otherwise they get the single-section code.
    const int beamcode = lib->beamip > 0 ? Pack(4, lib->beamip) : Pack(0, 1);
    for (int k = 0; k < lib->nel2; ++k, w += 6) {
        ++e;
        // Only the first two beam nodes are range-checked and stored; the remaining record words
        // are not used as nodes.
        if (!NodesInRange(lib, r, e, 2, w))
            return false;
        SetElement(lib, e, VDM_D3DLIB_CLASS_BEAM, VIS_SHAPE_LINE, 2, w, w[5]);
        lib->sectcodes[e - 1] = beamcode;
        lib->straincodes[e - 1] = beamcode;
    }
    for (int k = 0; k < lib->nel4; ++k, w += 5) {
        ++e;
        if (!NodesInRange(lib, r, e, 4, w))
            return false;
        // A shell whose third and fourth nodes are equal is stored as a triangle.
        const int shape = w[2] == w[3] ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD;
        SetElement(lib, e, VDM_D3DLIB_CLASS_SHELL, shape, 2, w, w[4]);
        // shellmat is indexed by shell number from 0, not by element number.
        lib->shellmat[k] = w[4];
        lib->sectcodes[e - 1] = shellsect ? Pack(shellcode, lib->maxint) : Pack(0, 1);
        lib->straincodes[e - 1] = Pack(2, 2);
    }
    return true;
}

// The user-id block: node ids, element ids (solids, beams, shells, thick shells in the
// block; the kit's order is solids, thick shells, beams, shells) and the user material ids.
bool ReadUserIds(vdm_D3DLib* lib, Reader& r, int* buffer)
{
    if (lib->narbs <= 0)
        return true;
    // The whole block must fit before any of it is read, since its end is found from narbs and not
    // from its contents.
    if (!r.fits(lib->narbs, "User ids exceed the file"))
        return false;
    vdm_D3DLibFile* f = r.file();
    // The start is kept as a byte offset so the words consumed can be computed after the
    // variable-length parts.
    const std::int64_t start = f->offset;
    int head[16] = {0};
    if (!r.ints(10, head, "User ids"))
        return false;
    lib->nsort = head[0];
    std::int64_t used = 10;
    // A negative nsort announces six more header words; the last one is the user material count,
    // whose three words each are counted in used.
    if (lib->nsort < 0) {
        if (!r.ints(6, head + 10, "User ids"))
            return false;
        lib->nmmat = head[15];
        if (lib->nmmat < 0)
            return r.bad("User material count");
        used += 6 + 3LL * lib->nmmat;
    }
    // The node and element ids must fit in narbs as well; otherwise the block is refused before it
    // is read.
    used += static_cast<std::int64_t>(lib->numnp) + lib->numordinary;
    if (used > lib->narbs)
        return r.bad("User id block shorter than its contents");
    int* ids = buffer;
    // The buffer holds numnp words because the scan sizes it to at least numnp when narbs is
    // positive, and it also holds numordinary words because connwords is larger.
    if (!r.ints(lib->numnp, ids, "User ids"))
        return false;
    vis_ConnectSetNodeAssocArray(lib->connect, VIS_ASSOC_USERID, lib->numnp, ids);
    int* elem = vdm_D3DLib_Alloc<int>(lib->numordinary);
    if (!r.memory(elem, "User ids"))
        return false;
    bool ok = r.ints(lib->numordinary, ids, "User ids");
    if (ok) {
        const int solids = lib->nel8, beams = lib->nel2, shells = lib->nel4, tshells = lib->nelt;
        // Example with 2 solids, 1 beam, 3 shells and 1 thick shell: file order s0 s1 b0 h0 h1 h2
        // t0 becomes kit order s0 s1 t0 b0 h0 h1 h2.
        std::memcpy(elem, ids, sizeof(int) * solids);
        std::memcpy(elem + solids, ids + solids + beams + shells, sizeof(int) * tshells);
        std::memcpy(elem + solids + tshells, ids + solids, sizeof(int) * beams);
        std::memcpy(elem + solids + tshells + beams, ids + solids + beams, sizeof(int) * shells);
        for (int e = 0; e < lib->numordinary; ++e)
            vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_USERID, e + 1, elem[e]);
    }
    vsy_Free(elem);
    if (!ok)
        return false;
    // Stored for step 19 of the scan, which maps each element's material number through this
    // table.
    if (lib->nsort < 0 && lib->nmmat > 0) {
        lib->usermat = vdm_D3DLib_Alloc<int>(lib->nmmat);
        if (!r.memory(lib->usermat, "User material ids") ||
            !r.ints(lib->nmmat, lib->usermat, "User material ids"))
            return false;
    }
    // The rest of the block (the material order and what newer writers add) is passed over.
    const std::int64_t consumed = (f->offset - start) / (4 * f->wpv);
    return r.skip(lib->narbs - consumed, "User ids");
}

bool ReadExtraSolidNodes(vdm_D3DLib* lib, Reader& r, int* buffer)
{
    if (lib->tet10) {
        // Two words per tetrahedron; the second goes to node position 7 and the first to position
        // 9, which ReadConnectivity left as 0.
        const std::int64_t n = 2LL * lib->nel8;
        if (!r.ints(n, buffer, "Tetrahedron nodes exceed the file"))
            return false;
        for (int k = 0; k < lib->nel8; ++k) {
            const int e = k + 1;
            int count = 0;
            int* nodes = nullptr;
            vis_ConnectElemNodePtr(lib->connect, e, &count, &nodes);
            // Each solid must already hold ten nodes, which ReadConnectivity gave every
            // tetrahedron, and both new nodes must be valid.
            if (count != 10 || !NodesInRange(lib, r, e, 2, buffer + 2 * k))
                return r.failed ? false : r.bad("Tetrahedron nodes");
            int list[10];
            std::memcpy(list, nodes, sizeof list);
            list[7] = buffer[2 * k + 1];
            list[9] = buffer[2 * k];
            vis_ConnectSetElemNode(lib->connect, e, list);
        }
        return true;
    }
    if (lib->nel20 <= 0)
        return true;
    // Thirteen words per 20-node solid: the solid's element number, then its twelve extra nodes.
    const std::int64_t n = 13LL * lib->nel20;
    if (!r.ints(n, buffer, "20-node solid nodes exceed the file"))
        return false;
    for (int k = 0; k < lib->nel20; ++k) {
        const int* w = buffer + 13 * k;
        // The element number refers to a solid of the connectivity block, so it must lie in 1 ..
        // nel8.
        const int e = w[0];
        if (e < 1 || e > lib->nel8)
            return r.bad("20-node solid number");
        if (!NodesInRange(lib, r, e, 12, w + 1))
            return false;
        int count = 0;
        int* nodes = nullptr;
        vis_ConnectElemNodePtr(lib->connect, e, &count, &nodes);
        int list[20];
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
        // Only solids that stayed hexahedra after degenerate-node reduction can be promoted; the
        // eight existing nodes stay first and the twelve new ones follow.
        if (shape != VIS_SHAPE_HEX || count < 8)
            return r.bad("20-node solid of fewer than eight distinct nodes");
        std::memcpy(list, nodes, 8 * sizeof(int));
        std::memcpy(list + 8, w + 1, 12 * sizeof(int));
        // Redefinition is switched on only around the topology change to order 3 and off again
        // before the new node list is set.
        vis_ConnectSetParami(lib->connect, VIS_CONNECT_REDEFINE, 1);
        vis_ConnectSetTopology(lib->connect, e, VIS_SHAPE_HEX, 3, 0, 0);
        vis_ConnectSetParami(lib->connect, VIS_CONNECT_REDEFINE, 0);
        vis_ConnectSetElemNode(lib->connect, e, list);
    }
    return true;
}

bool ReadSphParticles(vdm_D3DLib* lib, Reader& r, int* buffer)
{
    if (lib->nmsph <= 0)
        return true;
    if (!r.ints(2LL * lib->nmsph, buffer, "SPH particles exceed the file"))
        return false;
    for (int p = 0; p < lib->nmsph; ++p) {
        // Particles are numbered after the ordinary elements; each takes two words, the node and
        // then the material.
        const int e = lib->numordinary + p + 1;
        if (!NodesInRange(lib, r, e, 1, buffer + 2 * p))
            return false;
        SetElement(lib, e, VDM_D3DLIB_CLASS_SPH, VIS_SHAPE_POINT, 0, buffer + 2 * p, buffer[2 * p + 1]);
        lib->sectcodes[e - 1] = Pack(0, 1);
        lib->straincodes[e - 1] = Pack(0, 1);
    }
    return true;
}

// Grows the per-element section tables for elements added after the declared ones.
bool GrowSections(vdm_D3DLib* lib, Reader& r, std::int64_t count)
{
    if (count > INT_MAX)
        return r.bad("Number of elements exceeds the integer range");
    // Asks for at least one entry so that a zero count does not reach the reallocation.
    int* s = static_cast<int*>(vsy_ReallocArray(lib->sectcodes, count > 0 ? count : 1, sizeof(int)));
    if (s)
        lib->sectcodes = s;
    // straincodes is grown only if sectcodes grew, and a null from either call is reported as a
    // memory failure; on success both library pointers are updated.
    int* t = s ? static_cast<int*>(vsy_ReallocArray(lib->straincodes, count > 0 ? count : 1, sizeof(int))) : nullptr;
    if (t)
        lib->straincodes = t;
    return r.memory(t, "Section codes");
}

bool ReadNewAirbags(vdm_D3DLib* lib, Reader& r)
{
    for (int k = 0; k < lib->numairbagrec; ++k) {
        // Words 0 and 1 of each record's header, copied by ReadAirbagRecords, count the geometry
        // blocks and the particles.
        const int geoms = lib->airbaghdr[k][0], particles = lib->airbaghdr[k][1];
        for (int g = 0; g < geoms; ++g) {
            int two[2];
            // Each geometry block is a pair whose second word gives the number of words to skip.
            if (!r.ints(2, two, "Airbag geometry"))
                return false;
            if (two[1] < 0)
                return r.bad("Airbag geometry");
            if (!r.skip(two[1], "Airbag geometry"))
                return false;
        }
        // Each particle has five words, two integers and three reals, so all of them must fit
        // before the tables grow.
        if (!r.fits(5LL * particles, "Airbag particles exceed the file"))
            return false;
        const std::int64_t total = static_cast<std::int64_t>(lib->numelems) + particles;
        if (!GrowSections(lib, r, total))
            return false;
        for (int p = 0; p < particles; ++p) {
            int two[2];
            float xyz[3];
            if (!r.ints(2, two, "Airbag particles") || !r.reals(3, xyz, "Airbag particles"))
                return false;
            // Particles are appended after every earlier element; the connectivity object was
            // defined with room for them in the scan.
            const int e = ++lib->numelems;
            if (!NodesInRange(lib, r, e, 1, two))
                return false;
            SetElement(lib, e, VDM_D3DLIB_CLASS_DES, VIS_SHAPE_POINT, 0, two, two[1]);
            lib->sectcodes[e - 1] = Pack(0, 1);
            lib->straincodes[e - 1] = Pack(0, 1);
            ++lib->numairbagparticles;
        }
    }
    return true;
}

bool ReadOldAirbags(vdm_D3DLib* lib, Reader& r)
{
    if (lib->airbagfactor > 0 || lib->npefg <= 0)
        return true;
    // Five words per airbag when ngeom is 5 and four otherwise are passed over without being used.
    const std::int64_t words = (lib->ngeom == 5 ? 5LL : 4LL) * lib->nairbags;
    return r.skip(words, "Airbag geometry");
}

// Multi-solver headers: new nodes and hexahedra of solver kind 2, the per-entity words of
// kinds 15 and 16.
bool ReadSolvers(vdm_D3DLib* lib, Reader& r)
{
    if (lib->ncfdv1 != kMultiSolver)
        return true;
    const int n = lib->ncfdv2;
    // When fits has already reported, failed is set and is returned; only a negative count needs
    // its own report.
    if (n < 0 || !r.fits(n, "Solver blocks exceed the file"))
        return r.failed ? false : r.bad("Solver count");
    lib->solvers = vdm_D3DLib_Alloc<vdm_D3DLibSolver>(n);
    if (!r.memory(lib->solvers, "Solvers"))
        return false;
    lib->numsolvers = n;
    for (int s = 0; s < n; ++s) {
        vdm_D3DLibSolver& solver = lib->solvers[s];
        // Each solver starts zeroed so that the word totals accumulated below begin at 0.
        solver = vdm_D3DLibSolver{};
        if (!r.ints(1, &solver.kind, "Solver kind"))
            return false;
        if (solver.kind == 2) {
            int ane[3];
            if (!r.ints(3, ane, "Solver sizes"))
                return false;
            // Kind 2 gives a, the node and element counts; a is the unit by which the variable
            // codes below add node words.
            const int a = ane[0], nn = ane[1], ne = ane[2];
            if (a < 0 || nn < 0 || ne < 0)
                return r.bad("Solver sizes");
            // Per node: one id word and three coordinate words; per element: nine words.
            if (!r.fits(4LL * nn + 9LL * ne, "Solver mesh exceeds the file"))
                return false;
            if (static_cast<std::int64_t>(lib->numnodes) + nn > INT_MAX)
                return r.bad("Number of nodes exceeds the integer range");
            int* ids = vdm_D3DLib_Alloc<int>(nn);
            float* x = vdm_D3DLib_Alloc<float>(3LL * nn);
            int* words = vdm_D3DLib_Alloc<int>(9LL * ne);
            bool ok = r.memory(ids && x && words ? ids : nullptr, "Solver mesh");
            ok = ok && r.ints(nn, ids, "Solver nodes") && r.reals(3LL * nn, x, "Solver nodes") &&
                 r.ints(9LL * ne, words, "Solver elements");
            // New nodes are numbered after every node already defined, and their ids become
            // user-id associations.
            const int firstnode = lib->numnodes;
            for (int k = 0; ok && k < nn; ++k) {
                vis_ConnectSetCoords(lib->connect, firstnode + k + 1, x + 3 * k);
                vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_USERID, firstnode + k + 1, ids[k]);
            }
            // numnodes grows before the elements are read so that their node checks include the
            // new nodes.
            if (ok)
                lib->numnodes += nn;
            ok = ok && GrowSections(lib, r, static_cast<std::int64_t>(lib->numelems) + ne);
            for (int k = 0; ok && k < ne; ++k) {
                const int* w = words + 9 * k;
                const int e = lib->numelems + 1;
                for (int q = 0; q < 8 && ok; ++q)
                    if (w[q] < 1 || w[q] > lib->numnodes) {
                        lib->ierr = vdm_UtilErrUndefConnect(nullptr, e, w[q], kScan);
                        r.failed = lib->ierr;
                        ok = false;
                    }
                if (!ok)
                    break;
                SetElement(lib, e, VDM_D3DLIB_CLASS_SOLID, VIS_SHAPE_HEX, 2, w, w[0]);
                lib->sectcodes[e - 1] = Pack(0, 1);
                lib->straincodes[e - 1] = Pack(0, 1);
                ++lib->numelems;
            }
            vsy_Free(ids);
            vsy_Free(x);
            vsy_Free(words);
            if (!ok)
                return false;
            int v = 0;
            if (!r.ints(1, &v, "Solver variables"))
                return false;
            if (v < 0 || v > VDM_D3DLIB_MAXSOLVERVARS)
                return r.bad("More than 100 solver variables");
            int codes[VDM_D3DLIB_MAXSOLVERVARS];
            if (!r.ints(v, codes, "Solver variables"))
                return false;
            // A code below 999 adds a words per state, below 1999 adds 3a, and any other code adds
            // nothing; after the codes, three words are skipped.
            for (int k = 0; k < v; ++k)
                if (codes[k] < 999)
                    lib->solvernodewords += a;
                else if (codes[k] < 1999)
                    lib->solvernodewords += 3LL * a;
            if (!r.skip(3, "Solver variables"))
                return false;
        } else if (solver.kind == 15 || solver.kind == 16) {
            int m = 0;
            if (!r.ints(1, &m, "Solver codes") || m < 0 || !r.fits(m, "Solver codes"))
                return r.failed ? false : r.bad("Solver codes");
            int* codes = vdm_D3DLib_Alloc<int>(m);
            if (!r.memory(codes, "Solver codes"))
                return false;
            const bool ok = r.ints(m, codes, "Solver codes");
            for (int k = 0; ok && k < m; ++k)
                solver.entitywords += codes[k] < 1000 ? 1 : codes[k] < 2000 ? 3 : codes[k] < 3000 ? 6 : 1;
            vsy_Free(codes);
            int kk = 0;
            // The trailing count kk introduces 2kk words that are passed over.
            if (!ok || !r.ints(1, &kk, "Solver codes") || kk < 0)
                return r.failed ? false : r.bad("Solver codes");
            if (!r.skip(2LL * kk, "Solver codes"))
                return false;
        } else {
            // Only kinds 2, 15 and 16 are known; any other kind ends the scan, since its layout
            // and length cannot be determined.
            return r.bad("Unknown solver kind");
        }
    }
    return true;
}

// The integer section dataset of the stress (name "ELEM.SECT.E") or strain table.
bool DefineSections(vdm_D3DLib* lib, Reader& r, const char* name)
{
    vdm_Dataset* dataset = nullptr;
    // One integer row per element, including every particle and solver element appended during the
    // scan.
    vdm_LibraryDefOne(lib->library, VDM_D3DLIB_SECTIONS, name, lib->numelems, 1, lib->numelems, SYS_INTEGER,
                      &dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        r.failed = vdm_D3DLib_ScanFail(lib, code, "Section dataset");
        return false;
    }
    return r.memory(dataset, "Section dataset");
}

} // namespace

const vdm_D3DLibClass* vdm_D3DLib_Class(int row)
{
    // Returns null for any row outside the class table.
    return row >= 0 && row < VDM_D3DLIB_NUMCLASSES ? &kClasses[row] : nullptr;
}

int vdm_D3DLib_ScanFail(vdm_D3DLib* lib, int code, const char* detail)
{
    // Sets ierr and reports the failure before returning the code, so callers can store it in
    // Reader::failed or return it.
    lib->ierr = code;
    vsy_ErrorReport(kScan, code, detail);
    return code;
}

int vdm_D3DLib_OpenLSTC3D(vdm_D3DLib* lib)
{
    // Every step below returns r.failed, the code of the failing check, or 0 when an interrupt
    // ends the scan early.
    Reader r{lib};
    vdm_D3DLibFile* f = &lib->file;

    // 1. Control words, title, extra header words.
    if (!r.ints(VDM_D3DLIB_CONTROLWORDS, lib->control, "Control words"))
        return r.failed;
    {
        // The title's words as they stand: 40 characters in 4-byte words, 80 in 8-byte words.
        const std::int64_t after = f->offset;
        // The title is read again from offset 0 as raw bytes, and the read position is put back
        // afterwards so that the control words stay consumed.
        f->offset = 0;
        char title[81] = {0};
        int flag = 0;
        vdm_D3DLibFile_ReadBytes(f, 10, title, &flag);
        f->offset = after;
        // Nulls become blanks so that the trailing-blank trim treats them the same way.
        for (int k = 0; k < 80; ++k)
            if (title[k] == '\0')
                title[k] = ' ';
        // The title spans ten words: 40 bytes with wpv 1 and 80 with wpv 2, less trailing blanks.
        int n = 4 * 10 * f->wpv;
        while (n > 0 && title[n - 1] == ' ')
            --n;
        std::memcpy(lib->title, title, n);
        lib->title[n] = '\0';
    }
    if (!TakeControlWords(lib, r))
        return r.failed;
    if (lib->extra > 0) {
        if (!r.fits(lib->extra, "Extra header words"))
            return r.failed;
        // The first extra header word is the 20-node solid count and the rest are skipped; the
        // count cannot exceed the solid count.
        if (!r.ints(1, &lib->nel20, "Extra header words") || !r.skip(lib->extra - 1, "Extra header words"))
            return r.failed;
        // The comma operator returns the code that bad just stored.
        if (lib->nel20 < 0 || lib->nel20 > lib->nel8)
            return r.bad("Number of 20-node solids"), r.failed;
        // Tetrahedron databases use the extra solid block for their two nodes per solid, so no
        // 20-node solids are read.
        if (lib->tet10)
            lib->nel20 = 0;
    }

    // 2. Global property.
    vis_GPropSetValuec(lib->gprop, 3, lib->title);
    vis_GPropSetValuec(lib->gprop, 5, "LS/DYNA");
    vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
    vis_GPropSetValuei(lib->gprop, 2, lib->openformat);

    // 3. Airbag records of the newer layout; the subset ranges of a time-history database.
    if (!ReadAirbagRecords(lib, r))
        return r.failed;
    if (lib->openformat == VDM_D3DLIB_TIMEHISTORY)
        if (const int code = vdm_D3DLib_ReadHistSubsets(lib))
            return code;

    // The coordinates and the connectivity block must lie in this member before the model
    // is sized by them.
    const std::int64_t connwords = 9LL * lib->nel8 + 9LL * lib->nelt + 6LL * lib->nel2 + 5LL * lib->nel4;
    // So must the SPH particles (two words each) and the airbag particles of the newer layout
    // (five words each), which the model declares with the other elements.
    std::int64_t airbagparticles = 0;
    // Particles of the newer airbag layout are elements too, so their counts are summed to size
    // the model.
    for (int k = 0; k < lib->numairbagrec; ++k)
        airbagparticles += lib->airbaghdr[k][1];
    // All geometry blocks are checked together before the model is allocated by their counts.
    if (!r.fits(3LL * lib->numnp + connwords + 2LL * lib->nmsph + 5 * airbagparticles, "Geometry exceeds the file"))
        return r.failed;
    if (lib->numelems + airbagparticles > INT_MAX)
        return r.bad("Number of elements exceeds the integer range"), r.failed;

    // 4. The connectivity object.
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    // The element count includes the airbag particles that ReadNewAirbags will append; the solver
    // elements are added to numelems later.
    vis_ConnectDef(lib->connect, lib->numnp, static_cast<int>(lib->numelems + airbagparticles));
    vis_ConnectSetDimension(lib->connect, 3);
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    // These tables have one entry per declared element and are grown by GrowSections when
    // particles and solver elements are added.
    lib->sectcodes = vdm_D3DLib_Alloc<int>(lib->numelems);
    lib->straincodes = vdm_D3DLib_Alloc<int>(lib->numelems);
    lib->shellmat = vdm_D3DLib_Alloc<int>(lib->nel4);
    // lib stands in as a non-null pointer only when all three allocations succeeded.
    if (!r.memory(lib->sectcodes && lib->straincodes && lib->shellmat ? lib : nullptr, "Model"))
        return r.failed;

    // 5 to 8. Material types, ALE materials, SPH and older airbag headers.
    if (!ReadMaterialTypes(lib, r, lib->control[15]) || !CheckElementWords(lib, r) || !ReadAleMaterials(lib, r) ||
        !ReadSphHeader(lib, r) || !ReadOldAirbagHeader(lib, r))
        return r.failed;
    if (vdm_D3DLib_Interrupt(lib))
        return 0;

    // 10. Coordinates.
    if (!ReadCoordinates(lib, r))
        return r.failed;
    if (vdm_D3DLib_Interrupt(lib))
        return 0;

    // 12. Connectivity, in one buffer that serves the later integer blocks too.
    std::int64_t bufwords = connwords;
    // The single buffer must also hold the node ids, the extra solid nodes and the SPH pairs that
    // are later read into it, so it takes the largest of these sizes.
    const std::int64_t later[3] = {lib->narbs > 0 ? static_cast<std::int64_t>(lib->numnp) : 0,
                                   lib->tet10 ? 2LL * lib->nel8 : 13LL * lib->nel20, 2LL * lib->nmsph};
    for (const std::int64_t w : later)
        if (w > bufwords)
            bufwords = w;
    if (!r.fits(bufwords, "Geometry exceeds the file"))
        return r.failed;
    int* buffer = vdm_D3DLib_Alloc<int>(bufwords);
    if (!r.memory(buffer, "Connectivity"))
        return r.failed;
    // Order matters: the user ids follow the connectivity, and the extra nodes rely on the
    // tetrahedra and hexahedra that ReadConnectivity has already set.
    const bool ok = ReadConnectivity(lib, r, buffer, connwords) && ReadUserIds(lib, r, buffer) &&
                    ReadExtraSolidNodes(lib, r, buffer) && ReadSphParticles(lib, r, buffer);
    vsy_Free(buffer);
    if (!ok)
        return r.failed;
    if (!ReadNewAirbags(lib, r) || !ReadOldAirbags(lib, r) || !ReadSolvers(lib, r))
        return r.failed;

    // 19. User material ids become the elements' materials and parts.
    if (lib->nsort < 0 && lib->usermat) {
        for (int e = 1; e <= lib->numordinary; ++e) {
            int m = 0;
            // The material stored so far is a 1-based index into usermat; numbers outside 1 ..
            // nmmat are left as they are.
            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_MATERIAL, 1, &e, &m);
            if (m >= 1 && m <= lib->nmmat) {
                vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_MATERIAL, e, lib->usermat[m - 1]);
                vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_PART, e, lib->usermat[m - 1]);
            }
        }
    }
    // Errors that the connectivity object gathered during the many set calls are checked once
    // here.
    if (const int code = vsy_ObjectError(lib->connect))
        return vdm_D3DLib_ScanFail(lib, code, "Model");

    // 20. Model datasets.
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags, kElemFlags);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_D3DLib_ScanFail(lib, code, "Model datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    lib->phase = VDM_D3DLIB_PHASE_MODEL;
    if (vdm_D3DLib_Interrupt(lib))
        return 0;

    // 21. Element words per state and the section datasets.
    lib->phase = VDM_D3DLIB_PHASE_STATES;
    // The rigid shell count from the material types block must lie in 0 .. nel4.
    if (lib->nel4 - lib->numrbe < 0 || lib->numrbe < 0)
        return r.bad("Number of rigid shells"), r.failed;
    {
        // Each class's words per state, and their sum, within the database's words: a state
        // larger than the whole database cannot be.
        const std::int64_t family = vdm_D3DLibFile_FamilyWords(&lib->file);
        const std::int64_t terms[4][2] = {{lib->nv1d, lib->nel2},
                                          {lib->nel4 - lib->numrbe, lib->nv2d},
                                          {lib->nelt, lib->nv3dt},
                                          {lib->nel8, lib->nv3d}};
        lib->elemwords = 0;
        for (const auto& t : terms) {
            // Testing by division before multiplying keeps elemwords within the family total
            // without overflowing. For example, a family of 1000 words with 900 already used
            // refuses 11 shells of 10 words each.
            if (t[1] != 0 && t[0] > (family - lib->elemwords) / t[1])
                return r.bad("Element words per state exceed the database"), r.failed;
            lib->elemwords += t[0] * t[1];
        }
    }
    // Section datasets are defined only when some element has words per state or there are SPH
    // particles; the strain table follows only for shell strains or beams with integration points.
    if (lib->elemwords != 0 || lib->nmsph > 0) {
        if (!DefineSections(lib, r, "ELEM.SECT.E"))
            return r.failed;
        if (lib->shellstrains || (lib->nel2 > 0 && lib->beamip > 0)) {
            if (!DefineSections(lib, r, "ELEM.SECT.E:1"))
                return r.failed;
        }
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The state scan that follows depends on the open format: a time-history scan or an ordinary
    // state scan.
    return lib->openformat == VDM_D3DLIB_TIMEHISTORY ? vdm_D3DLib_ScanHistStates(lib) : vdm_D3DLib_ScanStates(lib);
}
