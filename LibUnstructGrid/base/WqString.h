#pragma once
// The grid library's own wide string: 16-bit code units held in wchar_t, a lazily
// cached length, a token cursor for word-by-word parsing of text lines and an
// optional 8-bit copy for byte-oriented interfaces.
//
// Every conversion between bytes and code units is done here without the C
// library's locale machinery: a byte b is the unit b (0..255), a unit above 255
// has no 8-bit form, case mapping and character classes are ASCII, and numbers
// are read and printed in the classic "C" notation whatever the process locale.

#include <cstdarg>
#include <cstddef>

namespace gzn {
class String;
}

class WqString
{
public:
    WqString();
    WqString(const WqString& other);
    WqString(WqString&& other) noexcept;
    WqString(const wchar_t* text);
    WqString(const char* text);
    WqString(const gzn::String& text);
    explicit WqString(int value);
    explicit WqString(wchar_t c);
    ~WqString();

    WqString& operator=(const WqString& other);
    WqString& operator=(WqString&& other) noexcept;
    WqString& operator=(const wchar_t* text);

    // Assignment primitive: length -1 means "up to the terminator". A null text
    // leaves a null string. Returns false (and leaves a null string) when the
    // buffer cannot be allocated. The token cursor is left to the caller.
    bool Set(const wchar_t* text, int length = -1);

    const wchar_t* GetPtr() const;
    int GetLength();
    int GetLengthConst() const;
    wchar_t* GetBufferForWrite();
    bool SetBufferSize(int n);
    int GetBufferSize() const { return m_capacity; }

    bool IsNull() const { return m_text == nullptr; }
    bool IsEmpty() const;
    bool IsBlank() const;

    // Comparison
    bool operator==(const WqString& other) const;
    bool operator==(const wchar_t* other) const;
    bool operator!=(const WqString& other) const { return !(*this == other); }
    bool operator!=(const wchar_t* other) const { return !(*this == other); }
    bool operator<(const WqString& other) const;
    bool operator>(const WqString& other) const;
    int Compare(const WqString& other, int n = -1) const;
    int CompareNoCase(const WqString& other, int n = -1) const;
    bool BeginsWith(const WqString& prefix) const;

    // Search and character tests
    int Find(const WqString& sub, int start = 0, bool forward = true, bool caseSensitive = true) const;
    int Find(wchar_t c, int start = 0, bool forward = true, bool caseSensitive = true) const;
    int CountChar(wchar_t c, int start = 0, bool forward = true) const;
    int FindFirstNumber() const;
    bool IsNumber(bool allowFortranExponent = false) const;
    int GetHashValue() const;

    // Conversions
    gzn::String ToGznString() const;
    const char* GetAscii();
    bool GetAsciiString(char* buffer, int size) const;
    char* ToUTF8(int& byteCount) const;
    bool ToBool(bool defaultValue) const;
    int ToInt(int defaultValue) const;
    double ToDouble(double defaultValue) const;
    float ToFloat(float defaultValue) const;
    static WqString FromInt(int value);

    // Copies and parts
    WqString operator+(const WqString& other) const;
    WqString GetLower() const;
    WqString GetUpper() const;
    WqString GetTrimmed() const;
    WqString Mid(int start, int n = -1) const;
    WqString Left(int n) const;
    WqString Right(int n) const;
    WqString GetSubString(int start, int end = -1) const;
    WqString GetRemainder() const;

    // In-place editing
    WqString& operator+=(const WqString& other);
    WqString& operator+=(const wchar_t* text);
    void MakeLower();
    void MakeUpper();
    void Trim(bool alsoControl = false);
    void TrimLeft(bool alsoControl = false);
    void TrimRight(bool alsoControl = false);
    int Replace(const WqString& from, const WqString& to, int maxCount = 0, bool caseSensitive = true);
    int ReplaceChar(wchar_t from, wchar_t to, int maxCount = 0, bool caseSensitive = true);
    int RemoveChar(wchar_t c);
    void Truncate(int index);
    bool TruncateAtChar(wchar_t c, int start = 0, bool forward = true);
    bool TruncateAtChar(char c, int start = 0, bool forward = true);

    // Tokenising (moves the token cursor)
    WqString GetFirstToken();
    WqString GetNextToken();
    WqString GetFirstToken(wchar_t delimiter, bool* found = nullptr);
    WqString GetFirstToken(const WqString& delimiter, bool* found = nullptr);
    WqString GetNextToken(wchar_t delimiter, bool* found = nullptr);
    WqString GetNextToken(const WqString& delimiter, bool* found = nullptr);
    WqString GetToken(int index);
    int GetTokenPosition() const { return m_tokenPos; }
    int GetNumWords() const;
    int GetNumTokens() const;
    int GetNumIntegers();

    // printf-style formatting into a bounded work buffer of 4000 code units (longer
    // output is cut). In both forms the C convention holds: "%s" takes 8-bit text
    // (widened byte by byte), "%ls" or "%S" wide text, "%c" a byte, "%lc" a unit.
    // Numbers are printed in the classic notation; "%n" stores nothing.
    static WqString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static WqString Format(const wchar_t* format, ...);
    void FormatV(const char* format, va_list args);
    void FormatV(const wchar_t* format, va_list args);
    static WqString FromFormatV(const wchar_t* format, va_list args);

    // Character classes used by the string (ASCII, independent of any locale).
    static bool IsSpaceChar(wchar_t c);
    static bool IsDigitChar(wchar_t c);
    static bool IsControlChar(wchar_t c);
    static wchar_t ToLowerChar(wchar_t c);
    static wchar_t ToUpperChar(wchar_t c);

private:
    // A non-null string of exactly the n units at text (n >= 0).
    static WqString FromUnits(const wchar_t* text, int n);
    void FreeAll();
    void TakeBuffer(wchar_t* buffer, int length, int capacity);

    wchar_t* m_text = nullptr;
    int m_length = 0;
    int m_capacity = 0;
    int m_tokenPos = 0;
    char* m_ascii = nullptr;
};
