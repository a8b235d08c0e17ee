/*
 * Translates field by field between the header's control word and the x86 SSE control register:
 * exception masks through a table of bit pairs, the rounding bits by shifting, and the two
 * denormal flags as a two-bit code. Setting reads the register, edits only the masked fields of
 * its translation and writes the result back, so other register bits survive. On other processors
 * only the rounding mode is applied, through fesetround.
 */
#include "platform/os/qpFloatControl.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define QP_HAVE_MXCSR 1
#endif

namespace qplatform {

#ifdef QP_HAVE_MXCSR

namespace {

// MXCSR fields.
constexpr unsigned MX_DAZ = 0x0040u;
constexpr unsigned MX_IM = 0x0080u, MX_DM = 0x0100u, MX_ZM = 0x0200u, MX_OM = 0x0400u,
                   MX_UM = 0x0800u, MX_PM = 0x1000u;
constexpr unsigned MX_RC_SHIFT = 13, MX_RC = 0x6000u;
constexpr unsigned MX_FZ = 0x8000u;

struct MaskPair
{
    unsigned word;
    unsigned mxcsr;
};
constexpr MaskPair kMasks[] = {
    {FP_MASK_INEXACT, MX_PM},    {FP_MASK_UNDERFLOW, MX_UM}, {FP_MASK_OVERFLOW, MX_OM},
    {FP_MASK_ZERODIVIDE, MX_ZM}, {FP_MASK_INVALID, MX_IM},   {FP_MASK_DENORMAL, MX_DM},
};

unsigned WordFromMxcsr(unsigned mx)
{
    unsigned word = 0;
    for (const MaskPair& m : kMasks)
        if (mx & m.mxcsr)
            word |= m.word;
    // The two rounding bits have the same order in both layouts.
    word |= ((mx & MX_RC) >> MX_RC_SHIFT) << 8;
    const bool daz = (mx & MX_DAZ) != 0;
    const bool fz = (mx & MX_FZ) != 0;
    // Both flags map to FP_DENORMAL_FLUSH, one flag alone to the matching operands-only or
    // results-only code, and neither to FP_DENORMAL_KEEP.
    if (daz && fz)
        word |= FP_DENORMAL_FLUSH;
    else if (daz)
        word |= FP_DENORMAL_FLUSH_OPERANDS;
    else if (fz)
        word |= FP_DENORMAL_FLUSH_RESULTS;
    return word;
}

unsigned MxcsrFromWord(unsigned word, unsigned mx)
{
    // Each mask bit is set or cleared from word, while the mx passed in keeps every other register
    // bit, such as the status flags.
    for (const MaskPair& m : kMasks)
        mx = (word & m.word) ? (mx | m.mxcsr) : (mx & ~m.mxcsr);
    mx = (mx & ~MX_RC) | (((word & FP_ROUND_MASK) >> 8) << MX_RC_SHIFT);
    mx &= ~(MX_DAZ | MX_FZ);
    switch (word & FP_DENORMAL_MASK) {
    case FP_DENORMAL_FLUSH:
        mx |= MX_DAZ | MX_FZ;
        break;
    case FP_DENORMAL_FLUSH_OPERANDS:
        mx |= MX_DAZ;
        break;
    case FP_DENORMAL_FLUSH_RESULTS:
        mx |= MX_FZ;
        break;
    default:
        break;
    }
    return mx;
}

} // namespace

unsigned floatControlWord()
{
    return WordFromMxcsr(_mm_getcsr());
}

unsigned setFloatControlWord(unsigned word, unsigned mask)
{
    const unsigned mx = _mm_getcsr();
    const unsigned current = WordFromMxcsr(mx);
    // Example: mask FP_ROUND_MASK with word FP_ROUND_UP changes only the rounding; masks and
    // denormal flags keep their current values.
    const unsigned next = (current & ~mask) | (word & mask);
    _mm_setcsr(MxcsrFromWord(next, mx));
    // The result is read back from the register rather than computed, so the caller sees what
    // actually took effect.
    return floatControlWord();
}

void clearFloatStatus()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    // The register's low six bits, its sticky status flags, are cleared as well.
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}

#else // Other processors: only the rounding is kept; everything stays masked.

namespace {

struct RoundPair
{
    unsigned word;
    int mode;
};
constexpr RoundPair kRounding[] = {
    {FP_ROUND_NEAREST, FE_TONEAREST},
    {FP_ROUND_DOWN, FE_DOWNWARD},
    {FP_ROUND_UP, FE_UPWARD},
    {FP_ROUND_TOWARD_ZERO, FE_TOWARDZERO},
};

} // namespace

unsigned floatControlWord()
{
    const int mode = std::fegetround();
    unsigned word = FP_MASK_EXCEPTIONS;
    for (const RoundPair& r : kRounding)
        if (r.mode == mode)
            word |= r.word;
    return word;
}

unsigned setFloatControlWord(unsigned word, unsigned mask)
{
    // Without a rounding bit in mask nothing changes, since exception masks always read as masked
    // here and denormal flags have no counterpart.
    if (mask & FP_ROUND_MASK) {
        const unsigned next = (floatControlWord() & ~mask) | (word & mask);
        for (const RoundPair& r : kRounding)
            if (r.word == (next & FP_ROUND_MASK))
                std::fesetround(r.mode);
    }
    return floatControlWord();
}

void clearFloatStatus()
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

#endif

} // namespace qplatform
