#pragma once
// The floating-point control word of the calling thread, in the bit layout of the Windows
// runtime's control word (the layout that format code saves and restores), mapped onto the
// SSE control and status register of x86-64.
//
// Only the fields below have an effect here; other bits (precision and infinity control of
// the old x87 unit) read as 0 and are ignored when set.

namespace qplatform {

// Exception masks: a set bit masks (silences) the exception.
constexpr unsigned FP_MASK_INEXACT = 0x00000001u;
constexpr unsigned FP_MASK_UNDERFLOW = 0x00000002u;
constexpr unsigned FP_MASK_OVERFLOW = 0x00000004u;
constexpr unsigned FP_MASK_ZERODIVIDE = 0x00000008u;
constexpr unsigned FP_MASK_INVALID = 0x00000010u;
constexpr unsigned FP_MASK_DENORMAL = 0x00080000u;
constexpr unsigned FP_MASK_EXCEPTIONS = 0x0008001Fu;

// Rounding control.
constexpr unsigned FP_ROUND_MASK = 0x00000300u;
constexpr unsigned FP_ROUND_NEAREST = 0x00000000u;
constexpr unsigned FP_ROUND_DOWN = 0x00000100u;
constexpr unsigned FP_ROUND_UP = 0x00000200u;
constexpr unsigned FP_ROUND_TOWARD_ZERO = 0x00000300u;

// Denormal control: keep denormals, flush operands and results, flush operands only
// (denormals-are-zero), flush results only (flush-to-zero).
constexpr unsigned FP_DENORMAL_MASK = 0x03000000u;
constexpr unsigned FP_DENORMAL_KEEP = 0x00000000u;
constexpr unsigned FP_DENORMAL_FLUSH = 0x01000000u;
constexpr unsigned FP_DENORMAL_FLUSH_OPERANDS = 0x02000000u;
constexpr unsigned FP_DENORMAL_FLUSH_RESULTS = 0x03000000u;

// The current control word.
unsigned floatControlWord();

// Replaces the fields selected by mask with those of word; returns the resulting word.
unsigned setFloatControlWord(unsigned word, unsigned mask);

// Clears the floating-point status (sticky exception) flags.
void clearFloatStatus();

} // namespace qplatform
