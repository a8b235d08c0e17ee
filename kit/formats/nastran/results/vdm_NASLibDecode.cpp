// The element result decoders of OUTPUT2 tables: one entry of a stress, strain or force
// table becomes the values of one element location (a symmetric tensor xx, yy, zz, xy, yz,
// zx; an element force set of eight values; or a single value), by the entry layouts of
// the Nastran element types. A decoder never reads past its entry: a word beyond the
// entry's length counts as absent and the destination keeps its prefill; an element type
// or component code a decoder does not know writes nothing.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kit/formats/nastran/results/vdm_NASLibDecode.h"

namespace {

// True only when word k lies inside the entry and its integer reading equals value; an index past
// the end gives false rather than a read.
bool IsInt(const vdm_NASEntry& e, int k, int value)
{
    return k >= 0 && k < e.n && e.i[k] == value;
}

// A value of the entry; false beyond its end.
bool Word(const vdm_NASEntry& e, int k, float* v)
{
    if (k < 0 || k >= e.n)
        return false;
    *v = e.f[k];
    return true;
}

// Absent words read as 0.0, so the force decoders and AddPolar can add or copy a missing word
// without a separate check.
float W(const vdm_NASEntry& e, int k)
{
    return k >= 0 && k < e.n ? e.f[k] : 0.0f;
}

// The one bounds rule of the decoders: index k must lie in [0, e.n).
bool Has(const vdm_NASEntry& e, int k)
{
    return k >= 0 && k < e.n;
}

// Types 39, 67 and 68 for every producer; 255 only for producer variant 7.
bool IsSolid(int type, int variant)
{
    return type == 39 || type == 67 || type == 68 || (variant == 7 && type == 255);
}

// Types 70 and 82 count as centre shells only when the entry is 17 words long; IsCornerShell lists
// them too, and callers test the centre layout first, so a 17-word entry of either takes the
// centre words.
bool IsCentreShell(int type, int variant, int n)
{
    return type == 33 || type == 74 || type == 235 || type == 236 ||
           (variant == 7 && (type == 227 || type == 228)) || ((type == 70 || type == 82) && n == 17);
}

bool IsCornerShell(int type)
{
    return type == 64 || type == 70 || type == 75 || type == 82 || type == 144 || type == 237;
}

// Which part of a complex entry a value form reads: 0 real, 1 first part, 2 second part.
int PartOf(int form)
{
    // For example, form 0 gives 0, forms 1 and 2 give 1, and 3, 4 or any other form gives 2.
    return form == 0 ? 0 : form == 1 || form == 2 ? 1 : 2;
}

// Writes the six tensor components from the given words (-1: 0).
bool Tensor(const vdm_NASEntry& e, const int pos[6], float* out)
{
    // Every wanted word is checked before anything is written, so a short entry leaves all six
    // outputs as the caller filled them.
    for (int k = 0; k < 6; ++k)
        if (pos[k] >= 0 && !Has(e, pos[k]))
            return false;
    for (int k = 0; k < 6; ++k)
        out[k] = pos[k] >= 0 ? e.f[pos[k]] : 0.0f;
    return true;
}

// A safety factor from a margin word: margin + 1, an integer 1 (no margin) giving 0.
bool Safety(const vdm_NASEntry& e, int k, float* out)
{
    // For example, a margin word of 0.25 gives 1.25; the integer 1 gives 0.0.
    if (!Has(e, k))
        return false;
    *out = IsInt(e, k, 1) ? 0.0f : e.f[k] + 1.0f;
    return true;
}

// Picks the end A word, end B word and axial word from section s and the part. Real non-random
// section 2 gives A 2, B 10, axial 5; random real gives B s+5; the second part shifts to A s+5, B
// s+14, axial 10. Returns true; callers check the words with Has.
bool Bar(const vdm_NASEntry& e, const vdm_NASDecode& d, int* A, int* B, int* axial)
{
    const int part = PartOf(d.form);
    const int s = d.section;
    if (part == 2) {
        *A = s + 5, *B = s + 14, *axial = 10;
    } else if (d.random && part == 0) {
        *A = s, *B = s + 5, *axial = 5;
    } else if (part == 1) {
        *A = s, *B = s + 10, *axial = 5;
    } else {
        *A = s, *B = s + 8, *axial = 5;
    }
    (void)e;
    return true;
}

// BAR with stations: an entry is one station; it serves end A (location 0 or 1) when its
// station (word 1) is 0.0 and end B (location 2) when it is 1.0.
bool Station(const vdm_NASEntry& e, int o)
{
    // Needs word 1. Locations 0 and 1 match only station 0.0 and location 2 only 1.0; any other
    // location never matches.
    if (!Has(e, 1))
        return false;
    return o <= 1 ? e.f[1] == 0.0f : o == 2 && e.f[1] == 1.0f;
}

// A word of the entry, 0.0 for the integer -1 (no value).
float Valued(const vdm_NASEntry& e, int k)
{
    // Reads e.f[k] without its own bounds test; each caller has checked k with Has first.
    return IsInt(e, k, -1) ? 0.0f : e.f[k];
}

// Word 1 names the point layout ("GRID" or "DIRG") and word 2 the first point.
bool PointRule(const vdm_NASEntry& e, int o)
{
    // The location must be at least 1 and word 2 non-zero; word 1's four bytes are compared with
    // the texts GRID and DIRG.
    if (o < 1 || !Has(e, 2) || e.i[2] == 0)
        return false;
    return std::memcmp(&e.i[1], "GRID", 4) == 0 || std::memcmp(&e.i[1], "DIRG", 4) == 0;
}

// 85, 91 and 93 for every producer; 256 only for producer variant 7.
bool NonlinearSolid(int type, int variant)
{
    return type == 85 || type == 91 || type == 93 || (variant == 7 && type == 256);
}

// Nonlinear solid entries that carry their values' coordinate system in word 1 are two
// words longer.
bool LongNonlinearSolid(const vdm_NASEntry& e, int type)
{
    // For example, a type 85 entry of 84 words is the long form, and its values sit two words
    // later than in the short form.
    return (type == 85 && e.n == 84) || (type == 91 && e.n == 116) || (type == 93 && e.n == 148);
}

bool In(int type, std::initializer_list<int> list)
{
    for (int t : list)
        if (t == type)
            return true;
    return false;
}

// Writes xx, yy, zz and a shear from the given words; the shear goes to zx, or to xy for
// rotation kind 21 (axisymmetric families).
bool Axisymmetric(const vdm_NASEntry& e, int xx, int yy, int zz, int shear, int rotkind, float* out)
{
    // For example, with rotkind 21 the shear word goes to slot 3 (xy); any other rotkind puts it
    // in slot 5 (zx).
    int pos[6] = {xx, yy, zz, -1, -1, -1};
    pos[rotkind == 21 ? 3 : 5] = shear;
    return Tensor(e, pos, out);
}

// The single nonlinear values (component codes 8 and 9).
bool NonlinearValue(const vdm_NASEntry& e, const vdm_NASDecode& d, float* v)
{
    // Code 9 always reads the word after code 8's. For types 88, 90, 172 and 173, section 2 adds
    // 12 words unless the entry has 13: code 8 in a 25-word entry reads word 19.
    const int type = d.type, o = d.location, c = d.code, variant = d.variant;
    const int nine = c == 9 ? 1 : 0;
    if (In(type, {88, 90, 172, 173})) {
        const int w = 7 + nine + (d.section == 2 && e.n != 13 ? 12 : 0);
        return Word(e, w, v);
    }
    // For example, code 8 at location 1 of an 84-word type 85 entry reads word 8 + 16 + 2 + 2 =
    // 28.
    if (NonlinearSolid(type, variant))
        return Word(e, c + 16 * o + 2 + (LongNonlinearSolid(e, type) ? 2 : 0), v);
    // Location 0 gives nothing; section 1 at location 1 reads word 6 (code 8) or 7 (code 9).
    if (type == 94)
        return o >= 1 && Word(e, 6 * d.section + 25 * o - 25 + nine, v);
    if (In(type, {87, 89, 92}))
        return Word(e, 4 + nine, v);
    // The types below exist only for producer variant 7.
    if (variant != 7)
        return false;
    if (In(type, {246, 247, 248, 249, 337, 338, 339, 340, 283, 284, 287, 288, 289, 290}))
        return Word(e, 12 * o + 8 + nine, v);
    if (type == 281 || type == 285)
        return Word(e, 6 + nine, v);
    if (type == 240 || type == 241 || type == 254)
        return Word(e, 25 * o + 9 + nine + (d.section == 2 ? 12 : 0), v);
    return false;
}

// The tensors of the axisymmetric, nonlinear, hyperelastic and producer-variant-7 families
// (6 values); 0 when the type is none of them.
int FamilyTensor(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out, vdm_NASTurn* turn)
{
    // Returns 6 with the tensor written and turn set for the families it knows, or 0 both for an
    // unknown type and for a known type whose entry is too short. g and h widen the complex and
    // random strides: k = h + 2g.
    const int type = d.type, o = d.location, variant = d.variant;
    const int part = PartOf(d.form);
    const int g = d.vm1, h = d.vm2, k = h + 2 * g;
    int pos[6] = {-1, -1, -1, -1, -1, -1};
    auto inorder = [&](int from) {
        for (int j = 0; j < 6; ++j)
            pos[j] = from + j;
        return Tensor(e, pos, out) ? 6 : 0;
    };
    // later moves the variant-7 types one word on. Real non-random type 53 at location 1 gives A =
    // 10, so xx, yy, zz and shear are words 10 to 13.
    if (type == 53 || (variant == 7 && type >= 242 && type <= 245)) {
        const int later = type == 53 ? 0 : 1;
        int A = 0;
        bool ok;
        if (part == 0) {
            A = (d.random ? (5 + g) * o : 8 * o) + 2 + later;
            ok = Axisymmetric(e, A, A + 1, A + 2, A + 3, d.d, out);
        } else {
            // Complex entries keep each component two words apart, the second part one word later.
            // With g = h = 0, type 53, part 1, location 1: A = 11, giving words 11, 13, 15 and 17.
            A = (9 + k) * o + 2 + later + (part == 2 ? 1 : 0);
            ok = Axisymmetric(e, A, A + 2, A + 4, A + 6, d.d, out);
        }
        if (!ok)
            return 0;
        turn->kind = 1, turn->rotkind = d.d;
        return 6;
    }
    if (variant == 7 && type >= 271 && type <= 278) {
        // Types 271 and 275 hold only the centre (location 0) and read from word 1; the others
        // step 6 words (real) or 9 + k (complex) per location.
        const bool centre = type == 271 || type == 275;
        if (centre && o != 0)
            return 0;
        bool ok;
        if (part == 0) {
            const int B = centre ? 1 : (d.random ? (5 + g) * o : 6 * o) + 3;
            ok = Axisymmetric(e, B, B + 1, B + 2, B + 3, d.d, out);
        } else {
            const int B = (centre ? 1 : (9 + k) * o + 3) + (part == 2 ? 1 : 0);
            ok = Axisymmetric(e, B, B + 2, B + 4, B + 6, d.d, out);
        }
        if (!ok)
            return 0;
        turn->kind = 1, turn->rotkind = d.d;
        return 6;
    }
    if (NonlinearSolid(type, variant)) {
        const bool longer = LongNonlinearSolid(e, type);
        if (!inorder(d.code + 16 * o + 2 + (longer ? 2 : 0)))
            return 0;
        // Long entries give their own system in word 1 (turn kind 2); short ones take turn kind 1
        // with the material flag d.m.
        if (longer) {
            turn->kind = 2, turn->system = e.i[1];
        } else {
            turn->kind = 1, turn->matflag = d.m;
        }
        return 6;
    }
    if (variant == 7 && ((type >= 300 && type <= 303) || (type >= 312 && type <= 323) ||
                         (type >= 328 && type <= 331) || (type >= 337 && type <= 340))) {
        // Same point test as PointRule but without checking word 1's text. Real location 1 reads
        // words 4 to 9; complex part 1 starts at 14o - 10, part 2 at 14o - 4.
        if (o < 1 || !Has(e, 2) || e.i[2] == 0)
            return 0;
        if (!inorder(part == 0 ? 8 * o - 4 : part == 1 ? 14 * o - 10 : 14 * o - 4))
            return 0;
        // Only types 300 to 303 report a system, and only when word 1 is non-zero.
        if (type <= 303 && e.i[1] != 0)
            turn->kind = 2, turn->system = e.i[1];
        return 6;
    }
    if (type == 40) {
        // A single value in slot 0: word 5 for code 10, else word 4; the integer -1 becomes 0.0.
        const int w = d.code == 10 ? 5 : 4;
        if (!Has(e, w))
            return 0;
        for (int j = 0; j < 6; ++j)
            out[j] = 0.0f;
        out[0] = Valued(e, w);
        return 6;
    }
    if (In(type, {87, 89, 92})) {
        pos[0] = d.code == 10 ? 3 : 1;
        return Tensor(e, pos, out) ? 6 : 0;
    }
    if (type == 94) {
        if (o < 1)
            return 0;
        // For example, location 1 section 1 gives i = 2, so code 10 reads word 5 and other codes
        // word 3; section 0 gives i = 25o - 23.
        const int i = d.section == 0 ? 25 * o - 23 : 6 * d.section + 25 * o - 29;
        pos[0] = d.code == 10 ? i + 3 : i + 1;
        return Tensor(e, pos, out) ? 6 : 0;
    }
    if (In(type, {88, 90, 172, 173})) {
        // Four values into xx, yy, zz and xy. Code 10 starts 7 words after the others; section 2
        // adds 12 except in 13-word entries. Code 10, section 2, 25 words: words 21 to 24.
        const int from = (d.code == 10 ? 9 : 2) + (d.section == 2 && e.n != 13 ? 12 : 0);
        if (!Has(e, from + 3))
            return 0;
        for (int j = 0; j < 6; ++j)
            out[j] = 0.0f;
        out[0] = Valued(e, from), out[1] = Valued(e, from + 1), out[2] = Valued(e, from + 2);
        out[3] = Valued(e, from + 3);
        return 6;
    }
    if (variant == 7 && (type == 347 || type == 348)) {
        // For example, section 1 at location 1 reads word 2 into xx alone.
        pos[0] = d.section + 5 * o - 4;
        return Tensor(e, pos, out) ? 6 : 0;
    }
    if (variant == 7 && type >= 341 && type <= 346) {
        // Part 1 gives nothing; part 0 strides 17 words per location, part 2 strides 29, and
        // section 2 starts later within each.
        if (part == 1)
            return 0;
        const bool two = d.section == 2;
        return inorder(part == 0 ? (two ? 17 * o - 4 : 17 * o - 12) : (two ? 29 * o - 10 : 29 * o - 24));
    }
    if (In(type, {139, 162, 164, 167, 168, 169, 170, 171})) {
        if (!PointRule(e, o))
            return 0;
        // Seven words per point: xx, yy and xy from words 3, 4 and 5 at location 1.
        pos[0] = 7 * o - 4, pos[1] = 7 * o - 3, pos[3] = 7 * o - 2;
        return Tensor(e, pos, out) ? 6 : 0;
    }
    if (In(type, {140, 160, 161, 163, 165, 166})) {
        if (!PointRule(e, o))
            return 0;
        // Twenty words per point. At location 1, i = 3 gives xx, yy, zz, xy, yz, zx from words 3,
        // 10, 16, 4, 11 and 17.
        const int i = 20 * o - 17;
        const int q[6] = {i, i + 7, i + 13, i + 1, i + 8, i + 14};
        return Tensor(e, q, out) ? 6 : 0;
    }
    if (In(type, {202, 204, 205, 207, 209, 210, 216, 218, 220, 221}) || (variant == 7 && (type == 257 || type == 258))) {
        // Only codes 1 and 10 are served; code 10 reads 8 words further on within each 15-word
        // point.
        if (!PointRule(e, o) || (d.code != 1 && d.code != 10))
            return 0;
        return inorder(d.code == 1 ? 15 * o - 12 : 15 * o - 4);
    }
    const bool v7axi = variant == 7 && ((type >= 261 && type <= 264) || type == 266);
    if (In(type, {201, 206, 208, 211, 212, 213, 214, 215, 217, 219, 222, 223}) || v7axi ||
        (variant == 7 && type >= 291 && type <= 298)) {
        if (!PointRule(e, o) || (d.code != 1 && d.code != 10))
            return 0;
        // Eleven words per point; the shear goes to xy except for the variant-7 axisymmetric
        // types, where it goes to zx unless d.d is 21.
        const int s0 = d.code == 1 ? 11 * o - 8 : 11 * o - 2;
        int q[6] = {s0, s0 + 1, s0 + 2, -1, -1, -1};
        q[v7axi && d.d != 21 ? 5 : 3] = s0 + 3;
        return Tensor(e, q, out) ? 6 : 0;
    }
    if (variant == 7 && type >= 250 && type <= 253) {
        if (!PointRule(e, o))
            return 0;
        // Seven words per point, as in Axisymmetric: shear to xy for rotation kind 21, else zx.
        int q[6] = {7 * o - 4, 7 * o - 3, -1, -1, -1, -1};
        q[d.d == 21 ? 3 : 5] = 7 * o - 2;
        return Tensor(e, q, out) ? 6 : 0;
    }
    return 0;
}

} // namespace

// Form 2 is given the magnitude words; any other form is given the phase words. Each magnitude
// sits da (or db) words before its phase. Both pairs become complex numbers and are added; absent
// words count as 0.0.
float vdm_NASLib_AddPolar(int form, int a, int da, int b, int db, const vdm_NASEntry& e)
{
    // The pairs (magnitude, phase): for the phase form the given words are the phases.
    const int ma = form == 2 ? a : a - da, pa = ma + da;
    const int mb = form == 2 ? b : b - db, pb = mb + db;
    const double rad = 3.141592653589793 / 180.0;
    // For example, magnitude 1 at 0 degrees plus magnitude 1 at 90 degrees gives re 1 and im 1:
    // form 2 returns about 1.414, other forms return 45.
    const double re = W(e, ma) * std::cos(W(e, pa) * rad) + W(e, mb) * std::cos(W(e, pb) * rad);
    const double im = W(e, ma) * std::sin(W(e, pa) * rad) + W(e, mb) * std::sin(W(e, pb) * rad);
    if (form == 2)
        return static_cast<float>(std::sqrt(re * re + im * im));
    // atan alone cannot place re = 0 or a negative re; these branches set 90 or 270 degrees
    // directly and add 180 when re < 0. The result lies in (-90, 270].
    if (re == 0.0)
        return im > 0.0 ? 90.0f : im < 0.0 ? 270.0f : 0.0f;
    double phase = std::atan(im / re) / rad;
    if (re < 0.0)
        phase += 180.0;
    return static_cast<float>(phase);
}

// Form 2 magnitudes stay as they are; form 4 phases turn by 180 degrees (270 becomes 90); other
// forms change sign.
float vdm_NASLib_NegateValue(int form, float v)
{
    if (form == 2)
        return v;
    if (form == 4)
        return static_cast<float>(std::fmod(static_cast<double>(v) + 180.0, 360.0));
    return -v;
}

// The same decode with its rotation record thrown away.
int vdm_NASLib_StressValues(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out)
{
    return vdm_NASLib_StressValuesTurn(e, d, out, nullptr);
}

// turn is always reset first, and a local record takes the writes when the caller passes none.
// d.count picks the layout: 6 a tensor, 3 three values, 8 a force set, 1 a single value. Any other
// count gives 0.
int vdm_NASLib_StressValuesTurn(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out, vdm_NASTurn* turn)
{
    vdm_NASTurn none = {};
    if (!turn)
        turn = &none;
    *turn = {};
    const int type = d.type;
    const int o = d.location;
    const int part = PartOf(d.form);
    const int g = d.vm1, h = d.vm2, k2 = h + 2 * g;
    const int variant = d.variant;
    if (d.count == 6) {
        int pos[6] = {-1, -1, -1, -1, -1, -1};
        if (IsSolid(type, variant)) {
            if (part == 0 && !d.random) {
                // Real non-random solids have a 4-word header and 21 words per location. At
                // location 1, p = 25 gives xx, yy, zz, xy, yz, zx from words 26, 34, 40, 27, 35
                // and 41.
                const int p = 4 + 21 * o;
                const int rel[6] = {1, 9, 15, 2, 10, 16};
                for (int k = 0; k < 6; ++k)
                    pos[k] = p + rel[k];
            } else if (part == 0) {
                const int p = 4 + (7 + g) * o;
                for (int k = 0; k < 6; ++k)
                    pos[k] = p + 1 + k;
            } else {
                // Complex solids stride 13 + 2g + h words per location; the second part begins 7 +
                // g words after the first.
                const int p = 4 + (13 + 2 * g + h) * o;
                for (int k = 0; k < 6; ++k)
                    pos[k] = p + (part == 1 ? 1 : 7 + g) + k;
            }
            if (!Tensor(e, pos, out))
                return 0;
            turn->kind = 1;
            return 6;
        }
        // The family tensors are tried before the shells; a zero return falls through to the tests
        // below.
        if (const int n = FamilyTensor(e, d, out, turn))
            return n;
        if (IsCentreShell(type, variant, e.n) || IsCornerShell(type)) {
            // Curvature results have no tensor here.
            if (d.curvature)
                return 0;
            int xx, yy, xy;
            const bool centre = IsCentreShell(type, variant, e.n);
            const bool two = d.section == 2;
            if (centre) {
                if (part == 0 && !d.random)
                    xx = two ? 10 : 2, yy = two ? 11 : 3, xy = two ? 12 : 4;
                else if (part == 0)
                    xx = two ? 6 + g : 2, yy = two ? 7 + g : 3, xy = two ? 8 + g : 4;
                else if (part == 1)
                    xx = two ? 9 + k2 : 2, yy = two ? 11 + k2 : 4, xy = two ? 13 + k2 : 6;
                else
                    xx = two ? 10 + k2 : 3, yy = two ? 12 + k2 : 5, xy = two ? 14 + k2 : 7;
            } else {
                int S;
                if (part == 0 && !d.random) {
                    // Real non-random corner shells take 17 words per location. At location 1,
                    // section 1, S = 21 gives xx, yy, xy from words 21, 22, 23; section 2 gives
                    // 29, 30, 31.
                    S = 17 * o + 4;
                    xx = two ? S + 8 : S, yy = xx + 1, xy = xx + 2;
                } else if (part == 0) {
                    S = (9 + 2 * g) * o + 4;
                    xx = two ? S + 4 + g : S, yy = xx + 1, xy = xx + 2;
                } else {
                    // Complex corners keep components two words apart, the second part one word
                    // later.
                    S = (15 + 2 * k2) * o + 4;
                    xx = two ? S + h + 7 : S, yy = xx + 2, xy = xx + 4;
                    if (part == 2)
                        ++xx, ++yy, ++xy;
                }
            }
            pos[0] = xx, pos[1] = yy, pos[3] = xy;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if (type == 34) {
            int A, B, axial;
            Bar(e, d, &A, &B, &axial);
            // Section 0 gives the axial value alone; other sections add the end word (end A for
            // location 0 or 1) to the axial word.
            if (d.section == 0) {
                pos[0] = axial;
                return Tensor(e, pos, out) ? 6 : 0;
            }
            const int at = o <= 1 ? A : B;
            if (!Has(e, at) || !Has(e, axial))
                return 0;
            for (int k = 0; k < 6; ++k)
                out[k] = 0.0f;
            // Magnitudes and phases add as the complex numbers they are.
            if (d.form == 2 || d.form == 4)
                out[0] = vdm_NASLib_AddPolar(d.form, at, o <= 1 ? 5 : 4, axial, 5, e);
            else
                out[0] = e.f[at] + e.f[axial];
            return 6;
        }
        if (type == 100) {
            // One entry per station: end A at station 0.0, end B at 1.0.
            if (d.section < 1 || !Station(e, o))
                return 0;
            // The second part reads 7 words later for both the end and the axial word.
            const int at = part == 2 ? d.section + 8 : d.section + 1, axial = part == 2 ? 13 : 6;
            if (!Has(e, at) || !Has(e, axial))
                return 0;
            for (int k = 0; k < 6; ++k)
                out[k] = 0.0f;
            if (d.form == 2 || d.form == 4)
                out[0] = vdm_NASLib_AddPolar(d.form, at, 7, axial, 7, e);
            else
                out[0] = e.f[at] + e.f[axial];
            return 6;
        }
        if (type == 2) {
            const int s = d.section;
            // End B words sit 100 words after end A's, or 60 for random entries. The second part
            // starts 4 words later.
            const int at = part == 2 ? (o <= 1 ? s + 6 : s + 106) : (o <= 1 ? s + 2 : (d.random ? s + 62 : s + 102));
            pos[0] = at;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if (type == 69) {
            const int s = d.section;
            // The same scheme as type 2, with end B 10 words after end A (6 for random).
            const int at = part == 2 ? (o <= 1 ? s + 6 : s + 16) : (o <= 1 ? s + 2 : (d.random ? s + 8 : s + 12));
            pos[0] = at;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if (type == 1 || type == 3 || type == 10 || (type >= 11 && type <= 14)) {
            // Axial types: xx from word 1, or word 2 for the second part.
            pos[0] = part == 2 ? 2 : 1;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if (type == 4) {
            // The single value is a shear and goes to xy.
            pos[3] = part == 2 ? 2 : 1;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if ((type >= 55 && type <= 61) || type == 126 || type == 102 || (variant == 7 && type == 352)) {
            // Six values in order from word 1; the second part of types 102 and 126 starts at word
            // 7.
            const int from = part == 2 && (type == 102 || type == 126) ? 7 : 1;
            for (int k = 0; k < 6; ++k)
                pos[k] = from + k;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        if (type == 117 || type == 118 || type == 200 || (variant == 7 && type >= 349 && type <= 351)) {
            pos[0] = 1;
            return Tensor(e, pos, out) ? 6 : 0;
        }
        return 0;
    }
    if (d.count == 3) {
        // Code 2 writes two words with 0.0 between them. Solids use words 21o + 7, +15 and +21;
        // shells put the later word first.
        if (d.code == 2) {
            int a = -1, b = -1;
            if (IsSolid(type, variant)) {
                const int pa = 21 * o + 7, pb = 21 * o + 15, pc = 21 * o + 21;
                if (!Has(e, pa) || !Has(e, pb) || !Has(e, pc))
                    return 0;
                out[0] = e.f[pa], out[1] = e.f[pb], out[2] = e.f[pc];
                return 3;
            }
            if (IsCentreShell(type, variant, e.n))
                a = d.section == 2 ? 15 : 7, b = d.section == 2 ? 14 : 6;
            else if (IsCornerShell(type))
                a = d.section == 2 ? 17 * o + 17 : 17 * o + 9, b = d.section == 2 ? 17 * o + 16 : 17 * o + 8;
            if (a < 0 || !Has(e, a) || !Has(e, b))
                return 0;
            out[0] = e.f[a], out[1] = 0.0f, out[2] = e.f[b];
            return 3;
        }
        // Type 86 with code 1 or 4: three words in a row starting at the code.
        if ((d.code == 1 || d.code == 4) && type == 86) {
            if (!Has(e, d.code + 2))
                return 0;
            for (int k = 0; k < 3; ++k)
                out[k] = e.f[d.code + k];
            return 3;
        }
        return 0;
    }
    if (d.count == 8) {
        // Shells fill six slots, then 0.0 in slots 6 and 7; types 40, 224 and 225 fill slot 0 from
        // word 1 alone.
        int p[6] = {-1, -1, -1, -1, -1, -1};
        if (IsCentreShell(type, variant, e.n)) {
            if (part == 0) {
                const int f2 = d.random ? 6 : 10;
                const int q[6] = {2, 3, 4, f2, f2 + 1, f2 + 2};
                std::memcpy(p, q, sizeof p);
            } else {
                const int q[6] = {2, 4, 6, 9, 11, 13};
                for (int k = 0; k < 6; ++k)
                    p[k] = q[k] + (part == 2 ? 1 : 0);
            }
        } else if (IsCornerShell(type)) {
            if (part == 0) {
                // Real corner shells stride 17 words (9 random) from word 4; the second set of
                // three is 8 words on (4 random).
                const int S = (d.random ? 9 : 17) * o + 4;
                const int f2 = d.random ? S + 4 : S + 8;
                const int q[6] = {S, S + 1, S + 2, f2, f2 + 1, f2 + 2};
                std::memcpy(p, q, sizeof p);
            } else {
                const int S = 15 * o + 4 + (part == 2 ? 1 : 0);
                const int q[6] = {S, S + 2, S + 4, S + 7, S + 9, S + 11};
                std::memcpy(p, q, sizeof p);
            }
        } else if (type == 40 || type == 224 || type == 225) {
            if (!Has(e, 1))
                return 0;
            for (int k = 0; k < 8; ++k)
                out[k] = 0.0f;
            out[0] = e.f[1];
            return 8;
        } else if (type == 226) {
            const int q[6] = {1, 2, 3, 10, 11, 12};
            std::memcpy(p, q, sizeof p);
        } else {
            return 0;
        }
        for (int k = 0; k < 6; ++k)
            if (!Has(e, p[k]))
                return 0;
        for (int k = 0; k < 6; ++k)
            out[k] = e.f[p[k]];
        out[6] = out[7] = 0.0f;
        return 8;
    }
    // From here on one value; each code reads a fixed word per type, and a type the code does not
    // cover leaves ok false.
    if (d.count != 1)
        return 0;
    float v = 0.0f;
    bool ok = false;
    switch (d.code) {
    case 1:
        if (type == 1 || type == 3 || type == 10)
            ok = Word(e, part == 2 ? 4 : d.random ? 2 : 3, &v);
        else if (variant == 7 && type == 363)
            ok = Word(e, 3 * o, &v);
        break;
    case 2:
    case 3:
        // Safety factors from margin words, end B further on for types 2 and 69; type 100 only at
        // a matching station.
        if (type == 34)
            ok = Safety(e, d.code == 2 ? 8 : 15, &v);
        else if (type == 2)
            ok = Safety(e, o <= 1 ? d.code + 7 : d.code + 107, &v);
        else if (type == 69)
            ok = Safety(e, o <= 1 ? d.code + 7 : d.code + 17, &v);
        else if (type == 100 && Station(e, o))
            ok = Safety(e, 9, &v);
        break;
    case 8:
    case 9:
        ok = NonlinearValue(e, d, &v);
        break;
    case 4:
    case 7:
        // Code 7 is served only for type 144, which then reads the same words as code 4.
        if (d.code == 7 && type != 144)
            break;
        if (IsSolid(type, variant))
            ok = Word(e, 4 + 21 * o + 8, &v);
        else if (IsCentreShell(type, variant, e.n))
            ok = Word(e, d.section == 2 ? 16 : 8, &v);
        else if (IsCornerShell(type))
            ok = Word(e, d.section == 2 ? 17 * o + 18 : 17 * o + 10, &v);
        else if (type == 2)
            ok = Word(e, o <= 1 ? d.section + 2 : d.section + 102, &v);
        else if (type == 69)
            ok = Word(e, o <= 1 ? d.section + 2 : d.section + 12, &v);
        else if (type == 34)
            ok = Word(e, d.section <= 1 ? 5 : o <= 1 ? d.section : d.section + 8, &v);
        else if (type == 1 || type == 3 || type == 10 || (type >= 11 && type <= 13))
            ok = Word(e, 1, &v);
        break;
    case 5:
        if (type == 34)
            ok = Word(e, part == 2 ? 10 : 5, &v);
        else if (type == 100 && Station(e, o))
            ok = Word(e, part == 2 ? 13 : 6, &v);
        break;
    case 11:
        if (IsSolid(type, variant))
            ok = Word(e, part == 0 ? 8 * o + 11 : part == 1 ? (13 + 2 * g + h) * o + 6 * h + 11 : 15 * o + 18, &v);
        else if (IsCentreShell(type, variant, e.n))
            ok = Word(e, part == 0 ? (d.section == 2 ? 10 : 5) : part == 1 ? (d.section == 2 ? g + 16 : 8)
                                                                            : (d.section == 2 ? 18 : 9),
                      &v);
        else if (IsCornerShell(type) && !d.curvature) {
            // Complex corner shells stride 15 + 2k2 per location, as in the tensor case above.
            const int S = (15 + 2 * k2) * o + 4;
            ok = Word(e, part == 0 ? (d.section == 2 ? 11 * o + 12 : 11 * o + 7)
                         : part == 1 ? (d.section == 2 ? S + g + 14 : S + 6)
                                     : (d.section == 2 ? 19 * o + 20 : 19 * o + 11),
                      &v);
        }
        break;
    default:
        break;
    }
    if (!ok)
        return 0;
    out[0] = v;
    return 1;
}

static int ForceInto(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out);

// The local set is copied in full, so dst must hold 8 floats. An entry too short for its family,
// or a type not known, leaves dst untouched.
int vdm_NASLib_ForceValues(const vdm_NASEntry& e, const vdm_NASDecode& d, float* dst)
{
    // Decoded aside: an entry too short for its family leaves the destination alone.
    float out[8];
    const int n = ForceInto(e, d, out);
    if (n)
        std::memcpy(dst, out, sizeof out);
    return n;
}

static int ForceInto(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out)
{
    const int type = d.type;
    const int o = d.location;
    const int part = PartOf(d.form);
    const int f = d.form;
    auto neg = [f](float v) { return vdm_NASLib_NegateValue(f, v); };
    // All eight slots start at 0.0, so a family that fills only some slots returns zeros in the
    // rest.
    for (int k = 0; k < 8; ++k)
        out[k] = 0.0f;
    if (type == 33 || type == 74 || (d.variant == 7 && (type == 227 || type == 228))) {
        // Centre shells: eight words from word 1, or word 9 for the second part. Words 4 to 6 go
        // through NegateValue, so they change sign for real values and turn 180 degrees for
        // phases.
        const int b = part == 2 ? 8 : 0;
        if (!Has(e, b + 8))
            return 0;
        out[0] = W(e, b + 1), out[1] = W(e, b + 2), out[2] = W(e, b + 3);
        out[3] = neg(W(e, b + 4)), out[4] = neg(W(e, b + 5)), out[5] = neg(W(e, b + 6));
        out[6] = W(e, b + 7), out[7] = W(e, b + 8);
        return 8;
    }
    if (IsCornerShell(type)) {
        const int per = part == 0 ? 9 : 17;
        // Corners stride 9 words per location for real entries and 17 for complex, from word 3.
        const int b = per * o + 3 + (part == 2 ? 8 : 0);
        if (!Has(e, b + 7))
            return 0;
        out[0] = W(e, b), out[1] = W(e, b + 1), out[2] = W(e, b + 2);
        out[3] = neg(W(e, b + 3)), out[4] = neg(W(e, b + 4)), out[5] = neg(W(e, b + 5));
        out[6] = W(e, b + 6), out[7] = W(e, b + 7);
        return 8;
    }
    if (type == 34) {
        const int b = part == 2 ? 8 : 0;
        if (!Has(e, b + 8))
            return 0;
        out[0] = W(e, b + 7), out[3] = W(e, b + 8), out[4] = W(e, b + 5), out[5] = W(e, b + 6);
        // End A (location 0 or 1) takes words 2 and 1, end B words 4 and 3; both are negated and
        // swapped into slots 1 and 2.
        if (o <= 1)
            out[1] = neg(W(e, b + 2)), out[2] = neg(W(e, b + 1));
        else
            out[1] = neg(W(e, b + 4)), out[2] = neg(W(e, b + 3));
        return 8;
    }
    if (type == 117 || type == 118 || type == 200) {
        // Welds: the corners of side A take the end A moments, the others those of end B.
        const int b = part == 2 ? 8 : 0;
        if (!Has(e, b + 8))
            return 0;
        out[0] = W(e, b + 7), out[3] = W(e, b + 8), out[4] = W(e, b + 5), out[5] = W(e, b + 6);
        // Locations up to d.sidea count as side A; when sidea is not positive only locations 0 and
        // 1 do.
        if (o <= (d.sidea > 0 ? d.sidea : 1))
            out[1] = neg(W(e, b + 2)), out[2] = neg(W(e, b + 1));
        else
            out[1] = neg(W(e, b + 4)), out[2] = neg(W(e, b + 3));
        return 8;
    }
    if (type == 100) {
        const int b = part == 2 ? 6 : 0;
        if (!Station(e, o) || !Has(e, b + 7))
            return 0;
        out[0] = W(e, b + 6), out[1] = neg(W(e, b + 3)), out[2] = neg(W(e, b + 2));
        out[3] = W(e, b + 7), out[4] = W(e, b + 4), out[5] = W(e, b + 5);
        return 8;
    }
    if (type == 2) {
        // End B words start 90 words on for real entries and 160 for complex; the second part adds
        // 7.
        const int end = o <= 1 ? 0 : (part == 0 ? 90 : 160);
        const int b = end + (part == 2 ? 7 : 0);
        if (!Has(e, b + 9))
            return 0;
        out[0] = W(e, b + 7), out[1] = neg(W(e, b + 4)), out[2] = neg(W(e, b + 3));
        out[3] = W(e, b + 8), out[4] = W(e, b + 5), out[5] = W(e, b + 6), out[6] = W(e, b + 9);
        return 8;
    }
    if (type == 1 || type == 3 || type == 10) {
        // Real entries read words 1 and 2, the first part 1 and 3, the second part 2 and 4, into
        // slots 0 and 3.
        const int a = part == 0 ? 1 : part == 1 ? 1 : 2;
        const int t = part == 0 ? 2 : part == 1 ? 3 : 4;
        if (!Has(e, t))
            return 0;
        out[0] = W(e, a), out[3] = W(e, t);
        return 8;
    }
    if ((type >= 11 && type <= 14) || (type >= 20 && type <= 23)) {
        const int a = part == 2 ? 2 : 1;
        if (!Has(e, a))
            return 0;
        out[0] = W(e, a);
        return 8;
    }
    if (type == 40 || (d.variant == 7 && type >= 349 && type <= 351)) {
        if (!Has(e, 1))
            return 0;
        out[0] = W(e, 1);
        return 8;
    }
    if (type == 102 || type == 126 || type == 280) {
        const int b = part == 2 ? 7 : 1;
        if (!Has(e, b + 5))
            return 0;
        bool any = false;
        for (int k = 0; k < 6; ++k) {
            out[k] = W(e, b + k);
            any = any || out[k] != 0.0f;
        }
        // A type 280 entry whose six values are all 0.0 returns 0, so ForceValues leaves the
        // destination as it was.
        if (type == 280 && !any)
            return 0;
        return 8;
    }
    if (d.variant == 7 && type == 352) {
        if (!Has(e, 6))
            return 0;
        for (int k = 0; k < 6; ++k)
            out[k] = W(e, 1 + k);
        return 8;
    }
    return 0;
}
