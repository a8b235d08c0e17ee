#pragma once
// The NUL-terminated 8-bit buffer that the string's narrowing conversions produce.
#include <cstddef>
#include <vector>

namespace gzn {

class CharArray {
public:
    CharArray() : m_data(1, '\0') {}

    // Overwrites the terminating NUL with the character and appends a new NUL.
    void push_back(char c);
    // Afterwards the array holds n characters and a NUL; added characters are NUL.
    void resize(std::size_t n);
    // The NUL-terminated text.
    const char* ptr() const;
    char* ptr();
    // Number of characters before the terminating NUL element.
    std::size_t size() const { return m_data.empty() ? 0 : m_data.size() - 1; }

private:
    std::vector<char> m_data;
};

// Length of the text up to its NUL; 0 for a null pointer.
std::size_t safeStrlen(const char* text);

} // namespace gzn
