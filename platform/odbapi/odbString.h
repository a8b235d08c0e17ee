#pragma once
// Text of the output-database API: 8-bit characters, as the database stores names.
#include <string>

class odb_String
{
public:
    odb_String() = default;
    odb_String(const char* text) : m_text(text ? text : "") {}
    odb_String(const std::string& text) : m_text(text) {}
    // The decimal form of a number.
    explicit odb_String(int number) : m_text(std::to_string(number)) {}

    const char* cStr() const { return m_text.c_str(); }
    int length() const { return static_cast<int>(m_text.size()); }
    bool empty() const { return m_text.empty(); }

    bool operator==(const odb_String& other) const { return m_text == other.m_text; }
    bool operator!=(const odb_String& other) const { return m_text != other.m_text; }
    bool operator<(const odb_String& other) const { return m_text < other.m_text; }

private:
    std::string m_text;
};
