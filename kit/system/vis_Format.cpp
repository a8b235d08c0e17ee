// Real numbers in the fixed-width fields of card formats.
#include "kit/system/vis_Format.h"

#include <cmath>
#include <cstring>

#include "kit/system/vsy_Text.h"

namespace {

// The printer's word for a non-finite value, when it fits w characters; else empty.
void NonFinite(double value, int w, int upper, char* text)
{
    const char* word = std::isnan(value) ? (upper ? "NAN" : "nan")
                       : value < 0       ? (upper ? "-INF" : "-inf")
                                         : (upper ? "INF" : "inf");
    const int len = static_cast<int>(std::strlen(word));
    if (len <= w)
        std::memcpy(text, word, static_cast<std::size_t>(len) + 1);
    else
        text[0] = '\0';
}

// The exponent form of a finite value into text, at most w characters.
void ExpForm(double value, int w, int m, int upper, int mode, char* text)
{
    text[0] = '\0';
    if (mode == 2 && value == 0)
        return;
    // "%23.15E": the 18 characters before the "E" are the sign position, a digit, the
    // point and 15 decimals; then the exponent's sign and two or three digits.
    char printed[48];
    const int len = vsy_StringFormat(printed, sizeof printed, "%23.15E", value);
    const char* e = std::strchr(printed, 'E');
    if (len >= static_cast<int>(sizeof printed) || !e || e - printed < 18)
        return;
    const char* mantissa = e - 18;
    const char sign = e[1];
    const char* digits = e + 2;
    const int ndigits = static_cast<int>(std::strlen(digits));
    int dropped = 0;
    if (ndigits == 2 && m <= 1 && digits[0] == '0')
        dropped = 1;
    if (ndigits == 3 && m <= 2 && digits[0] == '0')
        dropped = m <= 1 && digits[1] == '0' ? 2 : 1;
    const int kept = ndigits - dropped;
    const int edigits = m > kept ? m : kept;
    // What the width leaves the mantissa; it needs its sign position, a digit and the point.
    if (static_cast<long long>(w) - 2 - edigits < 3)
        return;
    int n = static_cast<int>(static_cast<long long>(w) - 2 - edigits);
    if (n > 18)
        n = 18;
    if (mode != 0)
        while (n > 4 && mantissa[n - 1] == '0')
            --n;
    char* out = text;
    std::memcpy(out, mantissa, static_cast<std::size_t>(n));
    out += n;
    *out++ = upper ? 'E' : 'e';
    *out++ = sign;
    for (int i = kept; i < edigits; ++i)
        *out++ = '0';
    std::memcpy(out, digits + dropped, static_cast<std::size_t>(kept));
    out[kept] = '\0';
}

} // namespace

void vis_FormatRealExp(double value, int w, int m, int upper, int mode, char* text)
{
    if (!std::isfinite(value))
        NonFinite(value, w, upper, text);
    else
        ExpForm(value, w, m, upper, mode, text);
}

void vis_FormatRealFixed(double value, int w, int mode, char* text, int* fail)
{
    *fail = 0;
    text[0] = '\0';
    const int n = w < 16 ? w : 16;
    if (value == 0) {
        if (mode == 2)
            return;
        if (n < 2) {
            *fail = 1;
            return;
        }
        std::memcpy(text, "0.", 3);
        return;
    }
    const double magnitude = std::fabs(value);
    const double L = std::log10(magnitude);
    if (!std::isfinite(value) || L < -4 || L > 10) {
        *fail = 1;
        return;
    }
    // About 16 significant digits: "%d.%df" with d = 15 - trunc(L + 0.5) (5 .. 18).
    const int d = 15 - static_cast<int>(std::trunc(L + 0.5));
    char format[16];
    vsy_StringFormat(format, sizeof format, "%s%d.%df", "%", d, d);
    char printed[64];
    vsy_StringFormat(printed, sizeof printed, format, value);
    const char* point = n > 0 ? static_cast<const char*>(std::memchr(printed, '.', static_cast<std::size_t>(n))) : nullptr;
    if (!point) {
        *fail = 1;
        return;
    }
    char* p = printed;
    if (magnitude < 1) {
        // 0.5 -> .5, -0.5 -> -.5
        char* zero = std::strchr(p, '.') - 1;
        if (zero >= p && *zero == '0')
            std::memmove(zero, zero + 1, std::strlen(zero + 1) + 1);
    }
    int len = static_cast<int>(std::strlen(p));
    if (len > n)
        len = n;
    if (mode != 0)
        while (len > 1 && p[len - 1] == '0')
            --len;
    bool digit = false;
    for (int i = 0; i < len; ++i)
        digit = digit || (p[i] >= '0' && p[i] <= '9');
    if (!digit) {
        *fail = 1;
        return;
    }
    std::memcpy(text, p, static_cast<std::size_t>(len));
    text[len] = '\0';
}

void vis_FormatReal(double value, int w, int upper, int mode, char* text)
{
    int fail = 0;
    vis_FormatRealFixed(value, w, mode, text, &fail);
    if (mode == 0 && !fail)
        return;
    if (!std::isfinite(value)) {
        NonFinite(value, w, upper, text);
        return;
    }
    // The exponent form with its sign blank counted in the width; a width beyond what the
    // form fills changes nothing, so the scratch text stays small.
    const bool positive = !std::signbit(value);
    int width = positive ? (w < 40 ? w + 1 : 41) : (w < 40 ? w : 40);
    char exp[48];
    ExpForm(value, width, 0, upper, mode, exp);
    const int expLen = static_cast<int>(std::strlen(exp));
    if (!fail && (static_cast<int>(std::strlen(text)) < expLen || (expLen == 0 && text[0] != '\0')))
        return;
    const char* from = exp[0] == ' ' ? exp + 1 : exp;
    std::memmove(text, from, std::strlen(from) + 1);
}
