#pragma once
// mor::Str: the text type of the component layer's interfaces (file names, result names,
// messages, option values, property keys): a value type of 16-bit code units.
#include <string>
#include <vector>

namespace gzn {
class String;
}

namespace mor {

class Str
{
public:
    Str();
    Str(const Str& other);
    Str(const char* text);          // bytes widened as signed bytes (0x80 -> 0xFF80); null gives empty
    Str(const wchar_t* text);       // null gives empty
    Str(const std::string& text);   // every byte widened, embedded NULs included
    Str(const std::wstring& text);
    ~Str();

    Str& operator=(const Str& other);

    bool isEmpty() const;
    std::size_t size() const;
    // The NUL-terminated units; valid until the string is next changed or destroyed.
    const wchar_t* c_str() const;

    bool operator==(const Str& other) const;
    bool operator!=(const Str& other) const { return !(*this == other); }
    // Lexicographic by unsigned unit value; a proper prefix orders first.
    bool operator<(const Str& other) const;

    bool startsWith(const Str& prefix) const;
    // Whole-text, case-sensitive match; '*' is any run of units, '?' exactly one unit.
    bool matchesWildcard(const Str& pattern) const;

    Str operator+(const Str& other) const;

    // The text with its lowest-numbered placeholder %0..%99 filled (see gzn::String::arg).
    Str arg(int value, int fieldWidth = 0, char fillChar = ' ') const;
    Str arg(double value, int fieldWidth = 0, char format = 'g', int precision = -1, char fillChar = ' ') const;

    // Replaces every occurrence of `before`, resuming behind each inserted copy.
    void replace(const Str& before, const Str& after);
    // Cuts at every run of the delimiter characters; no empty part.
    std::vector<Str> split(const Str& delimiters) const;
    Str toLower() const;
    Str trimmed() const;
    // The number at the start of the text (white space skipped, trailing text ignored); 0.0
    // when none, with `ok` (when given) telling which.
    double toDouble(bool* ok = nullptr) const;

    // Units below 255 as bytes, every other unit as '?', up to the first NUL unit.
    std::string toStdString() const;
    std::wstring toStdWString() const;

private:
    std::wstring* m_text; // never null
};

Str operator+(const char* left, const Str& right);

gzn::String toGznString(const Str& text);
Str fromGznString(const gzn::String& text);

} // namespace mor
