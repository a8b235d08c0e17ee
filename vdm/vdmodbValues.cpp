// The value copiers of the dataset read (vdmodbValues.h).
#include "vdm/vdmodbValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Abaqus component order to the kit's: a full tensor exchanges its last two components
// (13, 23 become zx, yz), a surface tensor's shear goes to xy.
const int kComponentMap[4][6] = {
    {0, 1, 2, 3, 5, 4},
    {0, 1, 3, -1, -1, -1},
    {0, 1, 2, 3, -1, -1},
    {0, 1, 2, 3, 4, 5},
};

// Tests in double before any narrowing, so a float buffer gets an exact 0 even where the double
// value would round to a tiny nonzero float.
double Zeroed(double v)
{
    return v >= -1e-20 && v <= 1e-20 ? 0.0 : v;
}

// An all-ones bit pattern marks a slot that no output has written yet. The bits are compared
// through memcpy because that pattern is a NaN, and a floating-point comparison with a NaN is
// always false.
bool IsUndefined(const float* slot)
{
    std::uint32_t bits;
    std::memcpy(&bits, slot, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

bool IsUndefined(const double* slot)
{
    std::uint64_t bits;
    std::memcpy(&bits, slot, sizeof bits);
    return bits == ~std::uint64_t{0};
}

// Merges v into the slot by the combine mode.
template <typename B>
void Merge(B* slot, double v, int combine)
{
    // Zeroing comes first, so a merged value follows the same zero rule as a plain write, and a
    // tiny v can never win a magnitude or larger-value test.
    v = Zeroed(v);
    // A replace mode, or a slot still unset, takes v as it stands. So the first of several outputs
    // feeding one slot always lands, and later outputs merge against it.
    if (combine <= 0 || IsUndefined(slot)) {
        *slot = static_cast<B>(v);
        return;
    }
    const double old = static_cast<double>(*slot);
    switch (combine) {
    // Example: old -4, v 3 keeps -4, because |3| < |-4|.
    case VDM_ODB_COMBINE_MAGNITUDE:
        if (std::fabs(v) > std::fabs(old))
            *slot = static_cast<B>(v);
        break;
    // Trace: old 2, v -1 is replaced, since v < 0 and -1 < 2. Old -1, v 0.5 is replaced, since v
    // >= 0 and 0.5 >= -1. Old 2, v 1 is kept.
    case VDM_ODB_COMBINE_SIGNED:
        if ((v >= 0 && v >= old) || (v < 0 && v < old))
            *slot = static_cast<B>(v);
        break;
    // Example: old 1.5, v 2 stores 3.5, narrowed to the buffer's precision.
    case VDM_ODB_COMBINE_SUM:
        *slot = static_cast<B>(old + v);
        break;
    case VDM_ODB_COMBINE_LARGER:
        if (v > old)
            *slot = static_cast<B>(v);
        break;
    // A positive mode without a case of its own replaces, like mode 0.
    default:
        *slot = static_cast<B>(v);
        break;
    }
}

// Writes without merging; the element copier and the resultant mapper write through this only.
template <typename B>
void Put(B* slot, double v)
{
    *slot = static_cast<B>(Zeroed(v));
}

// One source component offset (from, added to start) and its kit slot (to, before the complex
// doubling).
struct Pair
{
    int from, to;
};

// (source component, slot) pairs of a signed section kind and source precision; n pairs.
const Pair* ResultantMap(int kind, bool doubleSource, int* n)
{
    // The two shell-force tables differ only in which source components feed slots 2, 6 and 7. A
    // single-precision source gives components 3, 4, 5 and a double one gives 2, 3, 4.
    static const Pair shellForcesSingle[] = {{0, 0}, {1, 1}, {3, 2}, {4, 6}, {5, 7}};
    static const Pair shellForcesDouble[] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}, {4, 7}};
    static const Pair shellMoments[] = {{0, 3}, {1, 4}, {2, 5}};
    static const Pair beamForces[] = {{0, 0}, {1, 5}, {2, 4}};
    static const Pair beamMoments[] = {{0, 1}, {1, 2}, {2, 3}};
    // Any kind other than 1, 2, -1 or -2 yields no pairs, so MapResultants writes nothing at all.
    switch (kind) {
    case 1:
        *n = 5;
        return doubleSource ? shellForcesDouble : shellForcesSingle;
    case 2:
        *n = 3;
        return shellMoments;
    case -1:
        *n = 3;
        return beamForces;
    case -2:
        *n = 3;
        return beamMoments;
    default:
        *n = 0;
        return nullptr;
    }
}

template <typename S, typename B>
void MapResultants(B* buf, const S* source, const S* conjugate, long long start, int kind, int complexMode)
{
    int n = 0;
    // The pair table is picked by the source element size, so the F and D entry points reach
    // different shell-force tables.
    const Pair* pairs = ResultantMap(kind, sizeof(S) == sizeof(double), &n);
    const bool ri = complexMode == VDM_ODB_COMPLEX_REALIMAGINARY;
    for (int k = 0; k < n; ++k) {
        // Only the beam-moment pair reading source component 1 is negated. Example: a source value
        // of 7 is written as -7 in slot 2.
        const double sign = kind == -2 && pairs[k].from == 1 ? -1.0 : 1.0;
        // In RealImaginary each kit slot t doubles: slot 5 becomes 10 for the real part and 11 for
        // the imaginary part.
        const int slot = ri ? 2 * pairs[k].to : pairs[k].to;
        Put(buf + slot, sign * static_cast<double>(source[start + pairs[k].from]));
        // Without conjugate data the imaginary slots keep whatever they held.
        if (ri && conjugate)
            Put(buf + slot + 1, sign * static_cast<double>(conjugate[start + pairs[k].from]));
    }
}

template <typename S, typename B>
void CopyValues(const S* source, const S* conjugate, long long start, int first, int rows, int width, B* buf,
                int sectionKind, int combine, int complexMode)
{
    const bool ri = complexMode == VDM_ODB_COMPLEX_REALIMAGINARY;
    // Example: first 3 gives s = 2, or s = 4 in RealImaginary (2 * 3 - 1 - 1), where component 1
    // takes slots 4 and 5.
    const int s = (ri ? 2 * first - 1 : first) - 1; // 0-based
    if (sectionKind != 0) {
        // The resultant mapper writes from the first component slot and does not merge, so the
        // combine mode has no effect for section kinds.
        MapResultants(buf + s, source, conjugate, start, sectionKind, complexMode);
        return;
    }
    // Example: width 6 and rows 3 copy 3 components, so a value never writes past the entity's
    // rows.
    const int n = width < rows ? width : rows;
    for (int i = 0; i < n; ++i)
        Merge(buf + s + (ri ? 2 * i : i), static_cast<double>(source[start + i]), combine);
    // The imaginary parts merge in a second loop, each into the odd slot after its real part.
    if (ri && conjugate) {
        for (int i = 0; i < n; ++i)
            Merge(buf + s + 1 + 2 * i, static_cast<double>(conjugate[start + i]), combine);
    }
}

template <typename S, typename B>
void CopyElemValues(const S* source, const S* conjugate, long long start, int sectionMode, int sectionIndex, B* buf,
                    long long base, int sub, int tensorClass, int first, int rows, int width, int sectionKind,
                    int complexMode)
{
    const bool ri = complexMode == VDM_ODB_COMPLEX_REALIMAGINARY;
    // Example: base 100, sub 3, rows 6 gives p = 112, or 124 in RealImaginary.
    const long long p = ri ? base + 2LL * (sub - 1) * rows : base + static_cast<long long>(sub - 1) * rows;
    // A positive mode drops values of another section index. A negative index is always written,
    // and mode 0 or a negative mode writes every value.
    if (sectionMode > 0 && sectionIndex != sectionMode && sectionIndex >= 0)
        return;
    if (sectionKind != 0) {
        MapResultants(buf + p, source, conjugate, start, sectionKind, complexMode);
        return;
    }
    const int n = width < rows ? width : rows;
    for (int i = 0; i < n; ++i) {
        // Trace: tensor class 0, mode 0, first 4. Component i = 0 reads map entry 3 and lands in
        // slot 3; i = 1 reads entry 4 and lands in slot 5, the swap of the last two components.
        const int m = vdm_odb_ComponentSlot(tensorClass, sectionMode != 0 ? i : first - 1 + i);
        // Components the class lacks (entries of -1, such as a surface tensor's entries 3 to 5)
        // and slots at or beyond rows are skipped rather than written.
        if (m < 0 || m >= rows)
            continue;
        if (ri) {
            Put(buf + p + 2 * m, static_cast<double>(source[start + i]));
            if (conjugate)
                Put(buf + p + 2 * m + 1, static_cast<double>(conjugate[start + i]));
        } else {
            Put(buf + p + m, static_cast<double>(source[start + i]));
        }
    }
}

} // namespace

// Returns -1 for any class or component outside the map, and callers treat that as "no slot".
int vdm_odb_ComponentSlot(int tensorClass, int i)
{
    if (tensorClass < 0 || tensorClass > 3 || i < 0 || i > 5)
        return -1;
    return kComponentMap[tensorClass][i];
}

void vdm_odb_CopyValuesF(const float* source, const float* conjugate, long long start, int first, int rows,
                         int width, float* fbuf, double* dbuf, int sectionKind, int combine, int complexMode)
{
    // When both buffers are given the double buffer wins. When neither is given nothing is
    // written.
    if (dbuf)
        CopyValues(source, conjugate, start, first, rows, width, dbuf, sectionKind, combine, complexMode);
    else if (fbuf)
        CopyValues(source, conjugate, start, first, rows, width, fbuf, sectionKind, combine, complexMode);
}

void vdm_odb_CopyValuesD(const double* source, const double* conjugate, long long start, int first, int rows,
                         int width, float* fbuf, double* dbuf, int sectionKind, int combine, int complexMode)
{
    if (dbuf)
        CopyValues(source, conjugate, start, first, rows, width, dbuf, sectionKind, combine, complexMode);
    else if (fbuf)
        CopyValues(source, conjugate, start, first, rows, width, fbuf, sectionKind, combine, complexMode);
}

void vdm_odb_CopyElemValuesF(const float* source, const float* conjugate, long long start, int sectionMode,
                             int sectionIndex, float* fbuf, double* dbuf, long long base, int sub, int tensorClass,
                             int first, int rows, int width, int sectionKind, int complexMode)
{
    if (dbuf)
        CopyElemValues(source, conjugate, start, sectionMode, sectionIndex, dbuf, base, sub, tensorClass, first, rows,
                       width, sectionKind, complexMode);
    else if (fbuf)
        CopyElemValues(source, conjugate, start, sectionMode, sectionIndex, fbuf, base, sub, tensorClass, first, rows,
                       width, sectionKind, complexMode);
}

void vdm_odb_CopyElemValuesD(const double* source, const double* conjugate, long long start, int sectionMode,
                             int sectionIndex, float* fbuf, double* dbuf, long long base, int sub, int tensorClass,
                             int first, int rows, int width, int sectionKind, int complexMode)
{
    if (dbuf)
        CopyElemValues(source, conjugate, start, sectionMode, sectionIndex, dbuf, base, sub, tensorClass, first, rows,
                       width, sectionKind, complexMode);
    else if (fbuf)
        CopyElemValues(source, conjugate, start, sectionMode, sectionIndex, fbuf, base, sub, tensorClass, first, rows,
                       width, sectionKind, complexMode);
}

// The four entry points cover each pairing of source precision (first letter) with buffer
// precision (second letter).
void vdm_odb_MapResultantsFF(float* buf, const float* source, const float* conjugate, long long start, int kind,
                             int complexMode)
{
    MapResultants(buf, source, conjugate, start, kind, complexMode);
}

void vdm_odb_MapResultantsFD(double* buf, const float* source, const float* conjugate, long long start, int kind,
                             int complexMode)
{
    MapResultants(buf, source, conjugate, start, kind, complexMode);
}

void vdm_odb_MapResultantsDF(float* buf, const double* source, const double* conjugate, long long start, int kind,
                             int complexMode)
{
    MapResultants(buf, source, conjugate, start, kind, complexMode);
}

void vdm_odb_MapResultantsDD(double* buf, const double* source, const double* conjugate, long long start, int kind,
                             int complexMode)
{
    MapResultants(buf, source, conjugate, start, kind, complexMode);
}
