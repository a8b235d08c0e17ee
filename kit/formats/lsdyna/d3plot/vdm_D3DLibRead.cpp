// Reading one dataset: the model datasets from the model objects, the results of a state
// from the words its vdm_D3DVar points at, in the kit's element order (solids, thick shells,
// beams, shells, then particles).
#include <algorithm>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DVar.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

// Names the routine in every error that this file reports, through vdm_D3DLib_ReadFail and the
// final vsy_ErrorReportf.
const char kRead[] = "vdm_D3DLibReadDataset";
// A block of a state that the family no longer holds (a member shortened since the open).
const char kBeyond[] = "Values beyond the end of the file";
// Shells whose material has this type code are skipped by ReadElements: they take no words from
// the element block, and their slots keep the fill value.
const int kRigidMaterial = 20;

// What an element dataset delivers.
enum Rule { STRESS, PLASTIC, STRAIN, RESULTANTS, THICKNESS, SHELLVARS, ENERGY, HISTORY, PARTICLEVAR, NONE };

// n words of the family at (member, offset); false (nothing read) when they do not lie in
// the member.
bool ReadWords(vdm_D3DLib* lib, int member, std::int64_t offset, std::int64_t n, int kind, void* out)
{
    // The seek comes first, so a member or offset outside the family sets the flag and nothing is
    // read. The result is true only when both the seek and the read leave the flag at 0.
    int flag = 0;
    vdm_D3DLibFile_Seek(&lib->file, member, offset, &flag);
    if (flag)
        return false;
    vdm_D3DLibFile_Read(&lib->file, n, kind, out, &flag);
    return flag == 0;
}

// Copies value into a field of exactly width characters, padded with blanks and without a
// terminating null. A longer value is cut, so "LS/DYNA" in a width of 16 gives 7 letters and 9
// blanks.
void PutText(char* text, int width, const char* value)
{
    const int n = static_cast<int>(std::strlen(value));
    for (int k = 0; k < width; ++k)
        text[k] = k < n ? value[k] : ' ';
}

// The layout of one element's words and where its values go.
struct Walk
{
    const vdm_D3DLib* lib;
    Rule rule;
    int parameter;
    std::int64_t P;  // words of one shell point
    int order[5];    // delivery order of the shell points (MAXINT 3 or 5), else identity
    float* out;      // the element's first value
    // With complex values the real and imaginary parts alternate, so value i lands at out[2*i].
    // The caller shifts out by one for the imaginary part.
    int stride;      // 1, or 2 for the parts of complex values
    // put drops any index outside [0, cap), so a short slot range or a section count never lets an
    // element write into a neighbour's slots or past the buffer.
    std::int64_t cap; // values the element's slots hold

    // Index i counts values and not floats; the stride turns it into a position in the buffer.
    void put(std::int64_t i, float v) const
    {
        if (i >= 0 && i < cap)
            out[i * stride] = v;
    }
    // For MAXINT 3 or 5, delivery position q below 5 reads the point at order[q]. The default
    // {1,0,2,3,4} swaps the first two points, and ReadElements sets {1,2,0,3,4} for 5. Any other
    // maxint maps q to itself.
    int point(int q) const { return q < 5 && (lib->maxint == 3 || lib->maxint == 5) ? order[q] : q; }
};

// w holds one solid's nv words, and word() refuses any index at or past nv, so a short record
// delivers fewer values. Stresses come from words 0-5, plastic strain from word 6 and history
// value p from word 6+p. Strains are the last six words, taken only with shellstrains and neiph
// above 5.
void Solid(const Walk& x, const float* w, int nv)
{
    const auto word = [&](int j, float& v) { return j < nv ? (v = w[j], true) : false; };
    float v = 0.0f;
    switch (x.rule) {
    case STRESS:
        for (int k = 0; k < 6; ++k)
            if (word(k, v))
                x.put(k, v);
        break;
    case PLASTIC:
        if (word(6, v))
            x.put(0, v);
        break;
    case STRAIN:
        if (x.lib->shellstrains && x.lib->neiph > 5 && nv >= 6)
            for (int k = 0; k < 6; ++k)
                x.put(k, w[nv - 6 + k]);
        break;
    case HISTORY:
        if (word(6 + x.parameter, v))
            x.put(0, v);
        break;
    default:
        break;
    }
}

// Thick shells (shell = false) and shells.
void Shell(const Walk& x, const float* w, int nv, bool shell)
{
    const vdm_D3DLib* lib = x.lib;
    const auto word = [&](std::int64_t j, float& v) { return j >= 0 && j < nv ? (v = w[j], true) : false; };
    float v = 0.0f;
    // For example, maxint 3 and P 7 give 21 words of point data before the resultants.
    const std::int64_t groups = static_cast<std::int64_t>(lib->maxint) * x.P;
    const std::int64_t res = groups;                          // resultants (shells)
    const std::int64_t thick = res + 8 * lib->ioshl[2];       // thickness (shells)
    const int strains = lib->shellstrains ? 12 : 0;
    switch (x.rule) {
    case STRESS:
        if (lib->ioshl[0])
            for (int q = 0; q < lib->maxint; ++q)
                for (int k = 0; k < 6; ++k)
                    if (word(static_cast<std::int64_t>(x.point(q)) * x.P + k, v))
                        x.put(6LL * q + k, v);
        break;
    case PLASTIC:
        // The plastic strain follows the stresses of its point when they are written.
        if (lib->ioshl[1])
            for (int q = 0; q < lib->maxint; ++q)
                if (word(static_cast<std::int64_t>(x.point(q)) * x.P + 6 * lib->ioshl[0], v))
                    x.put(q, v);
        break;
    case STRAIN:
        if (strains) {
            // Shells keep their strains after the thickness block. With maxint 3, P 7 and ioshl[2]
            // and ioshl[3] both 1, thick is 29 and the strains start at 32. Thick shells keep
            // their strains right after the point groups.
            const std::int64_t at = shell ? thick + 3 * lib->ioshl[3] : groups;
            for (int k = 0; k < 12; ++k)
                if (word(at + k, v))
                    x.put(k, v);
        }
        break;
    case RESULTANTS:
        if (shell && lib->ioshl[2]) {
            // The 8 slots take words 5, 6 and 7 first, then words 0 to 4.
            static const int kOrder[8] = {5, 6, 7, 0, 1, 2, 3, 4};
            for (int k = 0; k < 8; ++k)
                if (word(res + kOrder[k], v))
                    x.put(k, v);
        }
        break;
    case THICKNESS:
        if (shell && lib->ioshl[3] && word(thick, v))
            x.put(0, v);
        break;
    case SHELLVARS:
        if (shell && lib->ioshl[3])
            for (int k = 0; k < 2; ++k)
                if (word(thick + 1 + k, v))
                    x.put(k, v);
        break;
    case ENERGY:
        // The energy word comes after thickness, its two companions and any strains. In the
        // example above it is word 29+3+12 = 44.
        if (shell && lib->ioshl[3] && word(thick + 3 + strains, v))
            x.put(0, v);
        break;
    default:
        break;
    }
}

// Words 0-5 are the resultants. Each integration point then has 5 words starting at word 6. For
// point q=1, the stress words are 11, 12 and 13, the plastic strain is word 14 and the strain is
// word 15.
void Beam(const Walk& x, const float* w, int nv)
{
    const int points = x.lib->beamip;
    const auto word = [&](int j, float& v) { return j < nv ? (v = w[j], true) : false; };
    float a = 0.0f, b = 0.0f, c = 0.0f;
    switch (x.rule) {
    case STRESS:
        for (int q = 0; q < points; ++q)
            if (word(6 + 5 * q, a) && word(7 + 5 * q, b) && word(8 + 5 * q, c)) {
                // The three beam stresses a, b, c go into a six-component tensor as {c,0,0,a,0,b},
                // and the other components are written as zero.
                const float s[6] = {c, 0.0f, 0.0f, a, 0.0f, b};
                for (int k = 0; k < 6; ++k)
                    x.put(6LL * q + k, s[k]);
            }
        break;
    case PLASTIC:
        for (int q = 0; q < points; ++q)
            if (word(9 + 5 * q, a))
                x.put(q, a);
        break;
    case STRAIN:
        for (int q = 0; q < points; ++q)
            if (word(10 + 5 * q, a)) {
                // Only the first strain component comes from the file; the remaining five slots of
                // the point are set to zero.
                x.put(6LL * q, a);
                for (int k = 1; k < 6; ++k)
                    x.put(6LL * q + k, 0.0f);
            }
        break;
    case RESULTANTS:
        if (nv >= 6) {
            // Words 0,3,4,5,1,2 fill the first six slots, and the last two are zero.
            const float s[8] = {w[0], w[3], w[4], w[5], w[1], w[2], 0.0f, 0.0f};
            for (int k = 0; k < 8; ++k)
                x.put(k, s[k]);
        }
        break;
    default:
        break;
    }
}

// One particle's record.
void Particle(const Walk& x, const float* w)
{
    // sphoffsets[flag] is the first word of that flag's values in a particle record. span copies
    // at most n values and never more than sphflags[flag]. has() refuses a flag at or past
    // numsphflags.
    const vdm_D3DLib* lib = x.lib;
    const auto has = [&](int flag) { return flag < lib->numsphflags && lib->sphflags[flag] > 0; };
    const auto span = [&](int flag, int n) {
        for (int k = 0; k < n && k < lib->sphflags[flag]; ++k)
            x.put(k, w[lib->sphoffsets[flag] + k]);
    };
    switch (x.rule) {
    case STRESS:
        if (has(VDM_D3DSPH_STRESS))
            span(VDM_D3DSPH_STRESS, 6);
        break;
    case PLASTIC:
        if (has(VDM_D3DSPH_PLASTIC))
            span(VDM_D3DSPH_PLASTIC, 1);
        break;
    case STRAIN:
        if (has(VDM_D3DSPH_STRAIN))
            span(VDM_D3DSPH_STRAIN, 6);
        break;
    case ENERGY:
        if (has(VDM_D3DSPH_ENERGY))
            span(VDM_D3DSPH_ENERGY, 1);
        break;
    case PARTICLEVAR:
        if (has(x.parameter))
            span(x.parameter, 1);
        break;
    default:
        break;
    }
}

// For particle components, the rtype selects a particle flag, which is returned through parameter;
// any other rtype gives NONE. For other components a positive parameter means a history value,
// whatever the rtype. An E result splits on comp1: EQUIV reads the plastic strain, and anything
// else reads the strain tensor.
Rule RuleOf(const vdm_D3DVar* var, int* parameter)
{
    *parameter = var->parameter;
    if (var->comp1 == VDM_D3DCOMP_PARTICLE) {
        switch (var->rtype) {
        case VDM_D3DRT_RADIUS: *parameter = VDM_D3DSPH_RADIUS; break;
        case VDM_D3DRT_PRES: *parameter = VDM_D3DSPH_PRESSURE; break;
        case VDM_D3DRT_DENS: *parameter = VDM_D3DSPH_DENSITY; break;
        case VDM_D3DRT_NUMBER: *parameter = VDM_D3DSPH_NEIGHBORS; break;
        case VDM_D3DRT_MASS: *parameter = VDM_D3DSPH_MASS; break;
        default: return NONE;
        }
        return PARTICLEVAR;
    }
    if (var->parameter > 0)
        return HISTORY;
    switch (var->rtype) {
    case VDM_D3DRT_S: return STRESS;
    case VDM_D3DRT_E: return var->comp1 == VDM_D3DCOMP_EQUIV ? PLASTIC : STRAIN;
    case VDM_D3DRT_SFM: return RESULTANTS;
    case VDM_D3DRT_THICKNESS: return THICKNESS;
    case VDM_D3DRT_SDV: return SHELLVARS;
    case VDM_D3DRT_SE: return ENERGY;
    default: return NONE;
    }
}

// shellmat holds a 1-based material number per shell. A number outside 1..nummattypes, or a
// missing table, counts as not rigid.
bool RigidShell(const vdm_D3DLib* lib, int shell)
{
    if (lib->nummattypes <= 0 || !lib->shellmat)
        return false;
    const int m = lib->shellmat[shell];
    return m >= 1 && m <= lib->nummattypes && lib->mattypes[m - 1] == kRigidMaterial;
}

// Walks the state's element words in the order nel8, nelt, nel2, nel4. Each element gets the next
// dataset index and consumes its class's word count. Values that are not found keep the fill value
// set by vdm_D3DLib_ReadDataset.
int ReadElements(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    int parameter = 0;
    const Rule rule = RuleOf(var, &parameter);
    if (rule == NONE)
        return 0;
    const bool complex = var->complex != 0;
    const int stride = complex ? 2 : 1;
    const std::int64_t rows = var->rows;
    const std::int64_t* sums = nullptr;
    // Extra -4 marks a sectioned dataset. sums[e] counts the sections before element e, so with
    // section counts 1,3,1 the sums are 0,1,4,5, and with rows 6 element 1 starts at slot 6 and
    // holds 18 values.
    if (var->extra == -4) {
        sums = vdm_D3DLib_SectionSums(lib, var->strainsections);
        if (!sums)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Section counts");
    }
    Walk x{lib, rule, parameter, vdm_D3DLib_PointWords(lib), {1, 0, 2, 3, 4}, buffer, stride, 0};
    if (lib->maxint == 5) {
        const int five[5] = {1, 2, 0, 3, 4};
        std::memcpy(x.order, five, sizeof five);
    }
    // The element's slots: its sections times the rows, never beyond the buffer.
    const auto place = [&](int e) {
        const std::int64_t first = sums ? sums[e] * rows : e * rows;
        std::int64_t cap = sums ? (sums[e + 1] - sums[e]) * rows : rows;
        if (first + cap > length)
            cap = length - first > 0 ? length - first : 0;
        x.out = buffer + first * stride;
        x.cap = cap;
    };

    // Particle variables skip the element block and go straight to the particle words.
    if (rule != PARTICLEVAR && lib->elemwords > 0) {
        float* words = vdm_D3DLib_Alloc<float>(var->words);
        if (!words)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Element words");
        const bool read = ReadWords(lib, var->member, var->offset, var->words, VDM_D3DLIBFILE_REAL, words);
        if (read) {
            std::int64_t at = 0;
            int e = 0;
            // The element is placed and e advanced before any skip, so later elements keep their
            // indices. Rigid shells and classes with no words consume nothing. The lambda returns
            // false only when a record would run past var->words, which stops every remaining
            // loop.
            const auto element = [&](int nv, int cls, int shellIndex) {
                place(e);
                ++e;
                if (shellIndex >= 0 && RigidShell(lib, shellIndex))
                    return true;
                if (nv <= 0)
                    return true;
                if (at + nv > var->words)
                    return false;
                // A complex record holds its real words first and its imaginary words after them.
                // Each half is walked separately, with out shifted by one for the imaginary part.
                const int half = complex ? nv / 2 : nv;
                for (int part = 0; part < (complex ? 2 : 1); ++part) {
                    Walk y = x;
                    y.out = x.out + part;
                    const float* w = words + at + part * half;
                    // The class codes are 0 for solids, 1 for thick shells, 2 for shells and any
                    // other value (3 here) for beams. Only class 2 enables the shell-only rules.
                    if (cls == 0)
                        Solid(y, w, half);
                    else if (cls == 1 || cls == 2)
                        Shell(y, w, half, cls == 2);
                    else
                        Beam(y, w, half);
                }
                at += nv;
                return true;
            };
            bool ok = true;
            int solid = 0;
            // The solids' stresses or plastic strains, when every solid's words lie in the
            // block and its slots in the buffer: taken in one pass, as element() takes them.
            const std::int64_t nv = lib->nv3d;
            // A fast path for the solids, taken only when no per-element checks could cut anything
            // short. Stress copies min(6, nv, rows) words from word 0; plastic copies word 6 when
            // nv exceeds 6. Setting solid, e and at lets the general loops carry on with the thick
            // shells.
            if (!complex && !sums && (rule == STRESS || rule == PLASTIC) && nv > 0 && lib->nel8 > 0 &&
                lib->nel8 * nv <= var->words && lib->nel8 * rows <= length) {
                const std::int64_t from = rule == STRESS ? 0 : 6;
                const std::int64_t n = rule == STRESS ? std::min<std::int64_t>(std::min<std::int64_t>(6, nv), rows)
                                                      : (nv > 6 && rows >= 1 ? 1 : 0);
                for (std::int64_t k = 0; k < lib->nel8; ++k) {
                    const float* w = words + k * nv + from;
                    float* out = buffer + k * rows;
                    for (std::int64_t j = 0; j < n; ++j)
                        out[j] = w[j];
                }
                solid = lib->nel8;
                e = lib->nel8;
                at = lib->nel8 * nv;
            }
            for (int k = solid; ok && k < lib->nel8; ++k)
                ok = element(lib->nv3d, 0, -1);
            for (int k = 0; ok && k < lib->nelt; ++k)
                ok = element(lib->nv3dt, 1, -1);
            for (int k = 0; ok && k < lib->nel2; ++k)
                ok = element(lib->nv1d, 3, -1);
            for (int k = 0; ok && k < lib->nel4; ++k)
                ok = element(lib->nv2d, 2, k);
        }
        // The words are freed before any failure is reported, so both outcomes release them.
        vsy_Free(words);
        if (!read)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
    }

    // Particle words follow the element words and the deletion flags, whose length depends on the
    // deletion mode. With elemwords 1000, mode 2, numordinary 200 and wpv 1, they start 4800 bytes
    // after var->offset.
    if (lib->nmsph > 0 && !complex) {
        const std::int64_t deletion =
            lib->deletion == 1 ? lib->numnp : lib->deletion == 2 ? lib->numordinary : 0;
        const std::int64_t n = static_cast<std::int64_t>(lib->nmsph) * lib->sphwords;
        float* words = vdm_D3DLib_Alloc<float>(n);
        if (!words)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Particle words");
        const std::int64_t offset = var->offset + (lib->elemwords + deletion) * 4 * lib->file.wpv;
        const bool read = ReadWords(lib, var->member, offset, n, VDM_D3DLIBFILE_REAL, words);
        if (read)
            for (int p = 0; p < lib->nmsph; ++p) {
                // Particles take the dataset indices after all numordinary elements.
                place(lib->numordinary + p);
                Particle(x, words + static_cast<std::int64_t>(p) * lib->sphwords);
            }
        vsy_Free(words);
        if (!read)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
    }
    return 0;
}

// Deletion flags: solids, thick shells, shells, beams in the file; 1 for a deleted element.
int ReadDeletion(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    // The file writes 0 for a deleted element, and the dataset delivers 1 for it and 0 otherwise.
    // The loop stops at numordinary or length, whichever is smaller.
    float* flags = vdm_D3DLib_Alloc<float>(lib->numordinary);
    if (!flags)
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Deletion flags");
    const bool read = ReadWords(lib, var->member, var->offset, lib->numordinary, VDM_D3DLIBFILE_REAL, flags);
    if (read) {
        const int solids = lib->nel8 + lib->nelt;
        const int beams = lib->nel2, shells = lib->nel4;
        for (int e = 0; e < lib->numordinary && e < length; ++e) {
            int from = e;
            // With 10 solids, 3 beams and 5 shells, index 11 (the second beam) reads file word 16,
            // and index 13 (the first shell) reads file word 10.
            if (e >= solids && e < solids + beams)
                from = e + shells; // a beam: after the shells in the file
            else if (e >= solids + beams)
                from = e - beams; // a shell: before the beams in the file
            buffer[e] = flags[from] == 0.0f ? 1.0f : 0.0f;
        }
    }
    vsy_Free(flags);
    return read ? 0 : vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
}

// Airbag particles of the older layout: `rows` values from the column of each record.
int ReadAirbag(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, int datatype, void* buffer)
{
    // The block starts with 2 words per airbag, followed by particle records of nvar words each.
    // Value k of particle p comes from column+k of its record. With 2 airbags, nvar 13, column 6
    // and p 1, k 0, that is word 4+13+6 = 23.
    const bool ints = datatype == SYS_INTEGER;
    void* words = vsy_MallocArray(var->words > 0 ? var->words : 1, 4);
    if (!words)
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Airbag particles");
    const bool read =
        ReadWords(lib, var->member, var->offset, var->words, ints ? VDM_D3DLIBFILE_INT : VDM_D3DLIBFILE_REAL, words);
    if (read) {
        const std::int64_t first = 2LL * lib->nairbags;
        // The particle count comes from the dataset length divided by rows. Indices that fall past
        // the block are skipped and keep their fill value.
        const std::int64_t particles = var->rows > 0 ? length / var->rows : 0;
        for (std::int64_t p = 0; p < particles; ++p)
            for (int k = 0; k < var->rows; ++k) {
                const std::int64_t from = first + p * lib->nvar + var->column + k;
                if (from >= var->words)
                    continue;
                if (ints)
                    static_cast<int*>(buffer)[p * var->rows + k] = static_cast<int*>(words)[from];
                else
                    static_cast<float*>(buffer)[p * var->rows + k] = static_cast<float*>(words)[from];
            }
    }
    vsy_Free(words);
    return read ? 0 : vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
}

// A complex node vector stores all n real words and then all n imaginary words; they are
// interleaved into the buffer as pairs. Any other node dataset is read straight into the buffer
// and refused when its n values exceed length.
int ReadNodes(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    const std::int64_t n = static_cast<std::int64_t>(lib->numnp) * var->rows;
    if (var->kind == VDM_D3DVAR_NODEVECTOR && var->complex) {
        float* words = vdm_D3DLib_Alloc<float>(2 * n);
        if (!words)
            return vdm_D3DLib_ReadFail(lib, SYS_ERROR_MEMORY, "Node values");
        const bool read = ReadWords(lib, var->member, var->offset, 2 * n, VDM_D3DLIBFILE_REAL, words);
        if (read)
            for (std::int64_t k = 0; k < n && k < length; ++k) {
                buffer[2 * k] = words[k];
                buffer[2 * k + 1] = words[k + n];
            }
        vsy_Free(words);
        return read ? 0 : vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
    }
    if (n > length)
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_VALUE, "Node values exceed the dataset");
    if (!ReadWords(lib, var->member, var->offset, n, VDM_D3DLIBFILE_REAL, buffer))
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, kBeyond);
    return 0;
}

} // namespace

// Stores the code in lib->ierr and reports it under kRead. It returns the code so callers can pass
// it on in one statement.
int vdm_D3DLib_ReadFail(vdm_D3DLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kRead, code, detail);
    return code;
}

// Datasets that carry a vdm_D3DVar read from the state block it points at. Those without one use
// the dataset id as kind and are first offered to vdm_DatasetReadModel. The buffer is filled
// first, with the undefined flag when mode1 is set and the kind is a result, so anything not
// delivered keeps that fill.
int vdm_D3DLib_ReadDataset(vdm_D3DLib* lib, int idst, void* buffer)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    const vdm_D3DVar* var = static_cast<const vdm_D3DVar*>(pointer);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    const int kind = var ? var->kind : id;
    const bool undefined = lib->mode1 != 0 && (kind == VDM_D3DVAR_ELEMENT || kind == VDM_D3DVAR_AIRBAG ||
                                               kind == VDM_D3DVAR_NODEVECTOR || kind == VDM_D3DVAR_NODEVALUES ||
                                               kind == -2);
    vdm_UtilFillData(buffer, length, datatype, undefined ? 1 : 0);

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (!var) {
        if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, lib->gprop, nullptr, id, first, lib->doubleprec, buffer,
                                                  length, &served)) {
            lib->ierr = code;
            return code;
        }
        // A dataset served by the model reader is complete; only those it did not serve fall
        // through to the switch.
        if (served)
            return 0;
    }
    switch (kind) {
    case VDM_D3DLIB_MODELINT: {
        int* values = static_cast<int*>(buffer);
        // A buffer shorter than 14 ints delivers nothing and ends in the operation error. Entries
        // 4-7 and 12 are never written and keep their fill.
        if (length < 14)
            break;
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[2] = lib->dimension;
        values[3] = 6;
        values[8] = lib->analysis;
        values[9] = 4;
        values[10] = 0;
        values[11] = 1;
        values[13] = lib->openformat;
        return 0;
    }
    case VDM_D3DLIB_MODELTEXT: {
        char* text = static_cast<char*>(buffer);
        // 112 bytes are needed: 80 for the title, then 16 each for the code name and the version
        // text.
        if (length * 4 < 112)
            break;
        PutText(text, 80, lib->title);
        PutText(text + 80, 16, "LS/DYNA");
        PutText(text + 96, 16, lib->versiontext);
        return 0;
    }
    case VDM_D3DLIB_SECTIONS: {
        // First index 1 selects the strain section codes; any other value selects the section
        // codes. At most min(length, numelems) codes are copied. Without codes the call still
        // succeeds and leaves the fill.
        const int* codes = first == 1 ? lib->straincodes : lib->sectcodes;
        if (codes)
            std::memcpy(buffer, codes, sizeof(int) * static_cast<std::size_t>(length < lib->numelems ? length : lib->numelems));
        return 0;
    }
    case VDM_D3DVAR_NODEVECTOR:
    case VDM_D3DVAR_NODEVALUES:
        return ReadNodes(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DVAR_DELETION:
        return ReadDeletion(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DVAR_AIRBAG:
        return ReadAirbag(lib, var, length, datatype, buffer);
    case VDM_D3DVAR_ELEMENT:
        return ReadElements(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DVAR_WELDSTEP:
        return vdm_D3DLib_ReadSwforcStep(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DVAR_CONTACT:
        return vdm_D3DLib_ReadNcforc(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DVAR_HISTELEM:
    case VDM_D3DVAR_HISTNODE:
    case VDM_D3DVAR_HISTELEMNODE:
        return vdm_D3DLib_ReadHist(lib, var, length, static_cast<float*>(buffer));
    case VDM_D3DLIB_INDXNODE:
    case VDM_D3DLIB_INDXELEM:
    case VDM_D3DLIB_HISTSTEP:
    case VDM_D3DLIB_HISTTIME:
        // These index datasets are shared only when they carry no vdm_D3DVar. With one, they fall
        // through to the error below.
        if (!var)
            return vdm_D3DLib_ReadShared(lib, kind, name, length, buffer);
        break;
    default:
        break;
    }
    // Every kind that is not handled above ends here with SYS_ERROR_OPERATION, recorded and
    // reported.
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(kRead, SYS_ERROR_OPERATION, "No values in the file, idst= %d", idst);
    return SYS_ERROR_OPERATION;
}
