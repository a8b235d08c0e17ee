#pragma once
// Line-by-line parsing of the text form of data files. Every scan works on an explicit
// range of the entry's bytes: nothing relies on a terminating zero or on the C locale.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "LibCore/gznString.h"

class QelmTextLine {
public:
    QelmTextLine(const char* begin, const char* end, const char* dataEnd)
        : m_begin(begin), m_end(end), m_dataEnd(dataEnd)
    {
    }

    bool StartsWithU() const { return m_begin < m_end && *m_begin == 'U'; }

    // Up to maxCount integers separated by white space, as "%d" reads them; stops at the
    // first text that is not an integer. Returns how many were read.
    int ScanInts(int* out, int maxCount) const
    {
        const char* p = m_begin;
        int n = 0;
        while (n < maxCount) {
            p = SkipSpace(p);
            const char* q = p;
            bool neg = false;
            if (q < m_end && (*q == '+' || *q == '-')) {
                neg = *q == '-';
                ++q;
            }
            if (q >= m_end || *q < '0' || *q > '9')
                break;
            long long v = 0;
            while (q < m_end && *q >= '0' && *q <= '9') {
                v = v * 10 + (*q - '0');
                if (v > static_cast<long long>(INT_MAX) + 1)
                    return n;  // out of the int range: no further value scans
                ++q;
            }
            if (neg)
                v = -v;
            if (v > INT_MAX || v < INT_MIN)
                return n;
            out[n++] = static_cast<int>(v);
            p = q;
        }
        return n;
    }

    // Up to count floating-point numbers separated by white space, as "%g" reads them.
    int ScanFloats(float* out, int count) const
    {
        const char* p = m_begin;
        int n = 0;
        while (n < count) {
            p = SkipSpace(p);
            if (p < m_end && *p == '+' && p + 1 < m_end && p[1] != '-' && p[1] != '+')
                ++p;
            double d = 0.0;
            auto r = std::from_chars(p, m_end, d, std::chars_format::general);
            if (r.ec == std::errc::result_out_of_range) {
                // Too large or too small for a double: the magnitude decides.
                bool neg = *p == '-';
                const char* e = p;
                while (e < m_end && *e != ' ' && *e != '\t' && *e != '\r' && *e != '\v' && *e != '\f')
                    ++e;
                std::string t(p, e);
                const size_t ex = t.find_first_of("eE");
                const bool big = ex != std::string::npos && t.find('-', ex) == std::string::npos;
                d = big ? (neg ? -HUGE_VAL : HUGE_VAL) : (neg ? -0.0 : 0.0);
                r.ptr = e;
            } else if (r.ec != std::errc()) {
                break;
            }
            out[n++] = static_cast<float>(d);
            p = r.ptr;
        }
        return n;
    }

    // The line's text, bytes widened.
    gzn::String Text() const { return Widen(m_begin, m_end); }
    // Up to n bytes of the data from the line start (the end of the data may cut it short).
    gzn::String Preview(int n) const
    {
        const char* e = m_dataEnd - m_begin > n ? m_begin + n : m_dataEnd;
        return Widen(m_begin, e);
    }

private:
    const char* SkipSpace(const char* p) const
    {
        while (p < m_end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f'))
            ++p;
        return p;
    }
    static gzn::String Widen(const char* b, const char* e)
    {
        std::wstring w;
        w.reserve(static_cast<size_t>(e - b));
        for (; b < e; ++b)
            w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*b)));
        return gzn::String(w);
    }

    const char* m_begin;
    const char* m_end;
    const char* m_dataEnd;
};

class QelmTextCursor {
public:
    QelmTextCursor(const char* data, unsigned size) : m_pos(data), m_end(data + size) {}
    bool AtEnd() const { return m_pos >= m_end; }
    // The next line (up to, not including, the next line feed); the cursor moves past it.
    QelmTextLine NextLine()
    {
        const char* b = m_pos;
        const char* e = b;
        while (e < m_end && *e != '\n')
            ++e;
        m_pos = e < m_end ? e + 1 : e;
        return QelmTextLine(b, e, m_end);
    }

private:
    const char* m_pos;
    const char* m_end;
};
