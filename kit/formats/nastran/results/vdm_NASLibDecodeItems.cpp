// The element decoders of the random-response, acoustic and failure-index tables, and the
// item codes of element histories (one table per element, each item one component at one
// location). As the other decoders, none reads past its entry: a word beyond the entry
// leaves the destination as it was.
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"

namespace {

// True only for a word index inside the entry. Every read in this file goes through it, so a code
// from a longer table layout writes nothing.
bool Has(const vdm_NASEntry& e, int k)
{
    return k >= 0 && k < e.n;
}

// Copies word k as a float. An index outside the entry returns false and leaves out as it was.
bool Put(const vdm_NASEntry& e, int k, float* out)
{
    if (!Has(e, k))
        return false;
    *out = e.f[k];
    return true;
}

// The shell types whose words come in one block per location: 17 words per block for force and
// random results, 15 for stress items.
bool IsCornerShell(int type)
{
    return type == 64 || type == 70 || type == 75 || type == 82 || type == 144 || type == 237;
}

// Types 227 and 228 count only for producer variant 7. Types 33 and 74 count for any variant.
bool IsQuadTria(int type, int variant)
{
    return type == 33 || type == 74 || (variant == 7 && (type == 227 || type == 228));
}

} // namespace

int vdm_NASLib_RandomStressValue(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out)
{
    const int type = d.type, o = d.location, s = d.section, v = d.variant;
    // Corner index from 0. The centre (location 0) and corner 1 both give 0, so a formula's centre
    // case must be chosen by o itself.
    const int i = o >= 1 ? o - 1 : 0;
    int w = -1;
    if (type == 39 || type == 67 || type == 68 || (v == 7 && type == 255))
        w = o == 0 ? 5 : 26 + 21 * i;
    else if (IsQuadTria(type, v))
        w = s == 2 ? 10 : 2;
    else if (type == 1 || type == 3 || type == 10 || (type >= 11 && type <= 13))
        w = 1;
    else if (type == 2)
        w = s + 2 + 100 * i;
    else if (type == 34)
        w = o == 0 ? 5 : s + 8 * i;
    else if (type == 53)
        w = o == 0 ? 2 : 10 + 8 * i;
    else if (type == 69)
        w = s + 2 + 10 * i;
    else if (IsCornerShell(type))
        w = (s == 2 ? (o == 0 ? 12 : 29) : (o == 0 ? 4 : 21)) + 17 * i;
    // For example, a corner shell at section 2, corner 2 reads word 29 + 17 = 46. At section 1,
    // the centre reads word 4.
    return w >= 0 && Put(e, w, out) ? 1 : 0;
}

int vdm_NASLib_RandomForceValue(const vdm_NASEntry& e, const vdm_NASDecode& d, int elemloc, float* out)
{
    const int type = d.type;
    int w = -1;
    if (IsQuadTria(type, d.variant) || type == 1 || type == 3 || type == 10 || (type >= 11 && type <= 14) ||
        type == 2 || type == 34 || type == 69)
        w = 1;
    else if (IsCornerShell(type))
        w = elemloc ? 3 + 9 * (d.location >= 1 ? d.location - 1 : 0) : 12 + 9 * (d.location >= 1 ? d.location - 1 : 0);
    return w >= 0 && Put(e, w, out) ? 1 : 0;
}

int vdm_NASLib_AcousticValues(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out)
{
    if (d.type < 76 || d.type > 79 || (d.count != 1 && d.count != 3))
        return 0;
    // Forms 3 and 4 read the second part, 9 words past code. Other forms read from 2 words past
    // code.
    const int from = d.code + (d.form >= 3 ? 9 : 2);
    // Checking the last word also covers every word before it, so the loop below reads only inside
    // the entry.
    if (!Has(e, from + d.count - 1))
        return 0;
    if (d.count == 1) {
        // An integer -1 in word 9 gives 0 for the single value, whatever `from` is.
        out[0] = Has(e, 9) && e.i[9] == -1 ? 0.0f : e.f[from];
        return 1;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = e.f[from + k];
    return 3;
}

int vdm_NASLib_FailureValues(const vdm_NASEntry& e, const vdm_NASDecode& d, float* out)
{
    const int type = d.type;
    const bool composite = (type >= 95 && type <= 98) || type == 232 || type == 233 ||
                           (d.variant == 7 && type >= 355 && type <= 358);
    if (!composite || !Has(e, d.code))
        return 0;
    // An integer -1 marks a ply without a value and is written as 0.
    out[0] = e.i[d.code] == -1 ? 0.0f : e.f[d.code];
    return 1;
}

void vdm_NASLib_ForceItem(int type, int a, int* location, int* component)
{
    *location = *component = 0;
    if (type == 34) {
        const int b = a - 2;
        if (b < 0)
            return;
        // Blocks of 8 words. Blocks 0 to 3 are two per end, even blocks giving component 3 and odd
        // ones 2. For example, word 20 gives b 18, block 2, location 2, component 3.
        const int k = b / 8;
        if (k <= 3)
            *location = b / 16 + 1, *component = k % 2 == 0 ? 3 : 2;
        else if (k == 4 || k == 5)
            *component = k + 1;
        else if (k == 6)
            *component = 1;
        else if (k == 7)
            *component = 4;
        return;
    }
    static const int beam[6] = {3, 2, 5, 6, 1, 4};
    if (type == 2) {
        int r = -1;
        // The residue is kept non-negative. A residue of 6, as for word 10, resets the location
        // and leaves the item unknown.
        if (a >= 2 && a <= 17)
            *location = 1, r = ((a - 4) % 7 + 7) % 7;
        else if (a >= 162 && a <= 177)
            *location = 2, r = ((a - 164) % 7 + 7) % 7;
        if (r >= 0 && r <= 5)
            *component = beam[r];
        else
            *location = 0;
        return;
    }
    if (type == 69) {
        static const int bend[6] = {1, 2, 5, 6, 1, 4};
        if (a < 2)
            return;
        *location = (a - 2) / 13;
        const int r = (((a - 2) % 13 - 1) % 6 + 6) % 6;
        *component = bend[r];
        return;
    }
    if (type == 1 || type == 3 || type == 10) {
        *component = a == 4 ? 1 : 4;
        return;
    }
    if ((type >= 11 && type <= 14) || (type >= 20 && type <= 23)) {
        *component = 1;
        return;
    }
    if (IsCornerShell(type)) {
        if (a < 3)
            return;
        *location = (a - 3) / 17;
        *component = (((a - 3) % 17 - 1) % 8 + 8) % 8 + 1;
        return;
    }
    if (type == 33 || type == 74 || type == 227 || type == 228) {
        if (a >= 2)
            *component = (a - 2) % 8 + 1;
        return;
    }
}

void vdm_NASLib_StressItem(int type, int variant, int a, int* part, int* location, int* component)
{
    *part = *location = *component = 0;
    if (type == 67 || type == 68 || type == 39 || (variant == 7 && type == 255)) {
        if (a < 5)
            return;
        *location = (a - 5) / 13;
        *component = ((a - 5) % 13 - 1) / 2;
        return;
    }
    if (IsCornerShell(type)) {
        if (a < 3)
            return;
        const int o = (a - 3) / 15;
        const int r = (a - 3) % 15 - 1;
        if (r < 0)
            return;
        *location = o;
        *part = -1 - r / 7;
        // For example, word 9 gives r 5, fibre -1, c 2 and so component 4. Words 5 and 7 give
        // components 1 and 2.
        const int c = (a - 15 * o - 7 * (r / 7) - 5) / 2;
        *component = c == 0 ? 1 : c == 1 ? 2 : 4;
        return;
    }
    if (type == 33 || type == 74 || type == 227 || type == 228) {
        const int b = a - 2;
        if (b < 0 || b / 7 > 1)
            return;
        *part = -1 - b / 7;
        // Residue 0 gives component 0. For example, word 10 gives b 8, fibre -2, component 1.
        const int r = (b % 7 + 1) / 2;
        *component = r == 1 ? 1 : r == 2 ? 2 : r == 3 ? 4 : 0;
        return;
    }
    if (type == 2) {
        if (a >= 2 && a <= 11)
            *location = 1, *part = ((a - 4) % 4 + 4) % 4 + 1, *component = 1;
        else if (a >= 102 && a <= 111)
            *location = 2, *part = ((a - 104) % 4 + 4) % 4 + 1, *component = 1;
        return;
    }
    if (type == 34) {
        // Words 6 and 11 carry a component with no location or point.
        if (a == 6 || a == 11)
            *component = 1;
        else if (a >= 2 && a <= 11)
            *location = 1, *part = (a - 2) % 5 + 1, *component = 1;
        else if (a > 11)
            *location = 2, *part = (a - 12) % 4 + 1, *component = 1;
        return;
    }
}
