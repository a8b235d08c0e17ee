#pragma once
// The foundation's text type: a value sequence of 16-bit code units.
//
// Units are stored in wchar_t but always kept within 0..0xFFFF. Narrow text widens byte by
// byte as signed bytes (0x80..0xFF become 0xFF80..0xFFFF); no character set is interpreted
// except by the explicit UTF-8 conversions. Numbers are read and written in the classic
// locale whatever the process's locale.
#include "LibCore/gznCharArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gzn {

class String {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    String() = default;
    String(const char* text);
    String(const char* text, std::size_t length);
    String(const wchar_t* text);
    String(const std::string& text);
    String(const std::wstring& text);
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;

    static String fromUtf8(const char* utf8);

    std::wstring toStdWString() const { return m_str; }
    CharArray toAscii() const;
    CharArray toUtf8() const;
    std::string toStdString() const;
    // The units as NUL-terminated wide text (valid until the string changes).
    const wchar_t* c_str() const { return m_str.c_str(); }

    static String number(int value);
    static String number(unsigned int value);
    static String number(long value);
    static String number(unsigned long value);
    static String number(long long value);
    static String number(unsigned long long value);
    static String number(float value, char format = 'g', int precision = -1);
    static String number(double value, char format = 'g', int precision = -1);

    String arg(const String& value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(const char* value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(int value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(unsigned int value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(long value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(unsigned long value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(long long value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(unsigned long long value, int fieldWidth = 0, const wchar_t& fillChar = L' ') const;
    String arg(double value, int fieldWidth = 0, char format = 'g', int precision = -1,
               const wchar_t& fillChar = L' ') const;

    bool operator==(const String& other) const { return m_str == other.m_str; }
    bool operator!=(const String& other) const { return m_str != other.m_str; }
    // Lexicographic by unsigned 16-bit unit; a proper prefix sorts first.
    bool operator<(const String& other) const { return m_str < other.m_str; }

    // The unit at an index below the length (0 for an index out of range).
    wchar_t operator[](std::size_t index) const { return index < m_str.size() ? m_str[index] : L'\0'; }
    std::size_t size() const { return m_str.size(); }
    bool isEmpty() const { return m_str.empty(); }

    String& operator+=(const String& other)
    {
        m_str += other.m_str;
        return *this;
    }

    // Units from start, at most length of them; a start beyond the end gives an empty string.
    String subString(std::size_t start, std::size_t length = npos) const;
    // First occurrence at or after start, npos when none.
    std::size_t find(const String& text, std::size_t start = 0) const;
    bool startsWith(const String& text) const;
    // Replaces every occurrence, left to right, never searching inserted text again.
    void replace(const String& before, const String& after);
    // Maximal runs of units that are not delimiters; no empty tokens.
    std::vector<String> split(const String& delimiters) const;
    // Without leading and trailing space, tab, LF, VT, FF and CR.
    String trimmed() const;
    // ASCII letters mapped to lower case; every other unit unchanged.
    String toLower() const;

    // Leading white space is skipped, then an optional sign and the number; the rest is ignored.
    int toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    float toFloat(float defaultValue) const;

private:
    std::wstring m_str;
};

String operator+(const String& a, const String& b);
String operator+(const char* a, const String& b);
String operator+(const String& a, const char* b);

} // namespace gzn
