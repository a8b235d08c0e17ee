#pragma once
// Numbers in the tokens of PERMAS statements and data lines, read in the C locale.
#include <charconv>
#include <cstring>

// A decimal integer at the start of the text (a sign allowed); false when there is none.
inline bool vdm_PERMAS_LeadingInt(const char* text, int* value)
{
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    return std::from_chars(text, end, *value).ec == std::errc();
}

// A whole token that is an integer.
inline bool vdm_PERMAS_WholeInt(const char* text, int* value)
{
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, *value);
    return result.ec == std::errc() && result.ptr == end;
}

// A real at the start of the text; false when there is none.
inline bool vdm_PERMAS_Real(const char* text, double* value)
{
    if (*text == '+')
        ++text;
    return std::from_chars(text, text + std::strlen(text), *value).ec == std::errc();
}

// A real at the start of the text, 0 when there is none (as the C library's atof reads).
inline double vdm_PERMAS_LeadingReal(const char* text)
{
    double value = 0.0;
    return vdm_PERMAS_Real(text, &value) ? value : 0.0;
}
