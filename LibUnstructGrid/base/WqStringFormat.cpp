/*
 * Formats a printf-style format, narrow or wide, into a fixed wqformat::Buffer of wide code units.
 * Run walks the format once. It widens and copies ordinary characters and text arguments ("%s",
 * "%c" and their wide forms) itself. Each numeric conversion is rebuilt as a narrow spec and
 * handed to std::snprintf under the classic locale, and the resulting bytes are then widened.
 * Width and precision are clamped to the buffer size, and every write goes through Buffer::Put, so
 * output past kUnits - 1 units is dropped. FormatNarrow and FormatWide run it on a copy of the
 * caller's va_list and terminate the buffer after the last unit.
 */
#include "LibUnstructGrid/base/WqStringFormat_p.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <sys/types.h>

namespace wqformat {

// Function-local static initialisation runs once, even with concurrent first callers. The result
// is null when newlocale fails, and the scope below then leaves the thread's locale alone.
locale_t ClassicLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

namespace {

// Switches the calling thread to the classic locale for the life of the object, so
// that numbers are printed with '.' whatever locale the process may have set.
class ClassicLocaleScope
{
public:
    ClassicLocaleScope()
    {
        // uselocale returns the thread's previous locale, which may be LC_GLOBAL_LOCALE; it is
        // saved for the destructor to restore. Without a classic locale, m_old stays null and
        // nothing is switched or restored.
        locale_t loc = ClassicLocale();
        if (loc != static_cast<locale_t>(0))
            m_old = uselocale(loc);
    }
    ~ClassicLocaleScope()
    {
        if (m_old != static_cast<locale_t>(0))
            uselocale(m_old);
    }
    // A copy would restore the saved locale a second time.
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t m_old = static_cast<locale_t>(0);
};

constexpr int kMaxField = kUnits;  // widths and precisions beyond the buffer change nothing

// Narrow format characters map to 0..255, so bytes above 127 are not sign-extended. Wide ones keep
// their low 16 bits, for example 0x1F600 becomes 0xF600.
template <class C>
inline unsigned UnitOf(C c)
{
    if (sizeof(C) == 1)
        return static_cast<unsigned char>(c);
    return static_cast<unsigned>(static_cast<uint32_t>(c) & 0xFFFFu);
}

// Padding goes on the left unless left is set. A width of -1, or one not above the text length,
// adds none. For example, width 5 with "ab" right-aligned gives three spaces then "ab".
void PutPadded(Buffer& out, const std::wstring& text, int width, bool left)
{
    int pad = width - static_cast<int>(text.size());
    if (!left)
        for (int i = 0; i < pad && !out.Full(); ++i)
            out.Put(L' ');
    for (wchar_t c : text) {
        if (out.Full())
            break;
        out.Put(c);
    }
    if (left)
        for (int i = 0; i < pad && !out.Full(); ++i)
            out.Put(L' ');
}

// Each byte of snprintf's output becomes the unit of the same value.
void PutNarrowNumber(Buffer& out, const char* text)
{
    for (const char* p = text; *p && !out.Full(); ++p)
        out.Put(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
}

template <class C>
void Run(Buffer& out, const C* f, va_list* ap)
{
    // Held for the whole call, so every snprintf below prints '.' as the decimal point.
    ClassicLocaleScope classic;
    // Every snprintf is bounded by sizeof(number), so a longer number is cut here instead of
    // overrunning.
    char number[kUnits + 512];
    while (*f && !out.Full()) {
        if (*f != C('%')) {
            out.Put(static_cast<wchar_t>(UnitOf(*f)));
            ++f;
            continue;
        }
        // Kept so that an unknown conversion can be copied starting from its '%'.
        const C* specStart = f;
        ++f;
        if (*f == C('%')) {
            out.Put(L'%');
            ++f;
            continue;
        }
        std::string flags;
        while (*f == C('-') || *f == C('+') || *f == C(' ') || *f == C('#') || *f == C('0') || *f == C('\'')) {
            if (*f != C('\''))  // digit grouping: none in the classic notation
                flags += static_cast<char>(*f);
            ++f;
        }
        int width = -1;
        // A '*' width is taken off the list before a '*' precision, in C's argument order. A
        // negative value means left-justify with its magnitude; INT32_MIN, whose negation
        // overflows, becomes kMaxField.
        if (*f == C('*')) {
            width = va_arg(*ap, int);
            if (width < 0) {
                flags += '-';
                width = width == INT32_MIN ? kMaxField : -width;
            }
            ++f;
        } else {
            // Clamping after every digit keeps a long run from overflowing int: "%99999d" stops at
            // kMaxField.
            while (*f >= C('0') && *f <= C('9')) {
                width = (width < 0 ? 0 : width) * 10 + static_cast<int>(*f - C('0'));
                if (width > kMaxField)
                    width = kMaxField;
                ++f;
            }
        }
        // This also catches a large positive '*' width.
        if (width > kMaxField)
            width = kMaxField;
        int precision = -1;
        if (*f == C('.')) {
            ++f;
            // A '.' with no digits means precision 0, as in C, so "%.s" prints none of its string.
            precision = 0;
            if (*f == C('*')) {
                precision = va_arg(*ap, int);
                // A negative '*' precision counts as omitted, as in C.
                if (precision < 0)
                    precision = -1;
                ++f;
            } else {
                while (*f >= C('0') && *f <= C('9')) {
                    precision = precision * 10 + static_cast<int>(*f - C('0'));
                    if (precision > kMaxField)
                        precision = kMaxField;
                    ++f;
                }
            }
        }
        if (precision > kMaxField)
            precision = kMaxField;
        std::string length;
        // Modifiers are gathered as written. A combination the conversions below do not accept,
        // such as "hl", ends at unknown.
        while (*f == C('h') || *f == C('l') || *f == C('L') || *f == C('q') || *f == C('j') || *f == C('z') ||
               *f == C('t')) {
            length += static_cast<char>(*f);
            ++f;
        }
        if (length == "q")
            length = "ll";
        const C conv = *f;
        // A format that ends inside a spec ends the output, and the partial spec is dropped.
        if (conv == C(0))
            break;
        ++f;
        const bool left = flags.find('-') != std::string::npos;
        const bool longArg = length == "l" || length == "ll";

        // The rebuilt narrow spec carries the flags as given and the width and precision as
        // clamped numbers, because '*' arguments are already consumed. For example, "%-*.*f" with
        // 8 and 2 becomes "%-8.2f".
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);

        switch (static_cast<int>(conv)) {
        case 'd':
        case 'i': {
            spec += length + "d";
            // "hh" and "h" arguments arrive promoted to int, so an int is read and snprintf
            // narrows it according to the spec.
            if (length == "hh" || length == "h" || length.empty())
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, int));
            else if (length == "l")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, long));
            else if (length == "ll")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, long long));
            else if (length == "j")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, intmax_t));
            else if (length == "z")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, ssize_t));
            else if (length == "t")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, ptrdiff_t));
            else
                goto unknown;
            PutNarrowNumber(out, number);
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            spec += length + static_cast<char>(conv);
            if (length == "hh" || length == "h" || length.empty())
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, unsigned int));
            else if (length == "l")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, unsigned long));
            else if (length == "ll")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, unsigned long long));
            else if (length == "j")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, uintmax_t));
            else if (length == "z")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, size_t));
            else if (length == "t")
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, ptrdiff_t));
            else
                goto unknown;
            PutNarrowNumber(out, number);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // "L" reads a long double. "l" is accepted and dropped from the spec, because float
            // arguments arrive as double anyway.
            if (length == "L") {
                spec += "L";
                spec += static_cast<char>(conv);
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, long double));
            } else if (length.empty() || length == "l") {
                spec += static_cast<char>(conv);
                std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, double));
            } else {
                goto unknown;
            }
            PutNarrowNumber(out, number);
            break;
        }
        case 'p': {
            spec += "p";
            std::snprintf(number, sizeof(number), spec.c_str(), va_arg(*ap, void*));
            PutNarrowNumber(out, number);
            break;
        }
        // The pointer is still taken off the list so that later conversions read their own
        // arguments.
        case 'n':
            // Writing through an argument pointer is never done by a text formatter here.
            (void)va_arg(*ap, void*);
            break;
        case 'c':
        case 'C': {
            std::wstring text;
            // "%C" or "%lc" reads a wint_t and keeps 16 bits; otherwise an int is read and its low
            // byte kept. Width pads the single unit, and precision is ignored.
            if (conv == C('C') || longArg)
                text += static_cast<wchar_t>(static_cast<uint32_t>(va_arg(*ap, wint_t)) & 0xFFFFu);
            else
                text += static_cast<wchar_t>(static_cast<unsigned char>(va_arg(*ap, int)));
            PutPadded(out, text, width, left);
            break;
        }
        case 's':
        case 'S': {
            std::wstring text;
            // Precision caps the units copied: "%.3s" of "abcdef" gives "abc". Without one, the
            // cap is kUnits, more than the buffer can take. A null pointer prints "(null)".
            const size_t limit = precision >= 0 ? static_cast<size_t>(precision) : static_cast<size_t>(kUnits);
            if (conv == C('S') || longArg) {
                const wchar_t* s = va_arg(*ap, const wchar_t*);
                if (!s)
                    s = L"(null)";
                for (size_t i = 0; s[i] && i < limit; ++i)
                    text += static_cast<wchar_t>(static_cast<uint32_t>(s[i]) & 0xFFFFu);
            } else {
                const char* s = va_arg(*ap, const char*);
                if (!s)
                    s = "(null)";
                for (size_t i = 0; s[i] && i < limit; ++i)
                    text += static_cast<wchar_t>(static_cast<unsigned char>(s[i]));
            }
            PutPadded(out, text, width, left);
            break;
        }
        // Also reached by goto for a modifier a conversion does not take. For example, "%hf"
        // copies itself and the rest of the format verbatim, and no further arguments are read.
        default:
        unknown:
            // An unknown conversion: its argument type is unknown too, so the rest of
            // the format is copied as text rather than guessing at the arguments.
            for (const C* p = specStart; *p && !out.Full(); ++p)
                out.Put(static_cast<wchar_t>(UnitOf(*p)));
            return;
        }
    }
}

}  // namespace

// va_copy lets Run advance its own list and leaves args as the caller passed it. Output is
// appended after any units already counted. Because Put stops at kUnits - 1, the terminator always
// lands inside the array.
void FormatNarrow(Buffer& out, const char* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    Run(out, format, &ap);
    va_end(ap);
    out.units[out.count] = 0;
}

// This is the wide-format twin of FormatNarrow, with the same copy and termination.
void FormatWide(Buffer& out, const wchar_t* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    Run(out, format, &ap);
    va_end(ap);
    out.units[out.count] = 0;
}

}  // namespace wqformat
