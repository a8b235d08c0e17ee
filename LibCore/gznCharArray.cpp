/*
 * Keeps 8-bit text in a vector ending in a NUL element, so the count is one less than the vector
 * size and ptr hands the buffer straight to C functions.
 */
#include "LibCore/gznCharArray.h"

#include "LibCore/gznAssert.h"

#include <cstring>

namespace gzn {

void CharArray::push_back(char c)
{
    // An emptied vector first gets its terminator back, so the character still lands before a NUL.
    if (m_data.empty())
        m_data.push_back('\0');
    m_data.back() = c;
    m_data.push_back('\0');
}

void CharArray::resize(std::size_t n)
{
    m_data.resize(n + 1, '\0');
    m_data[n] = '\0';
}

const char* CharArray::ptr() const
{
    GZN_ASSERT(!m_data.empty());
    GZN_ASSERT(m_data.empty() || m_data.back() == '\0');
    return m_data.empty() ? "" : m_data.data();
}

char* CharArray::ptr()
{
    GZN_ASSERT(!m_data.empty());
    GZN_ASSERT(m_data.empty() || m_data.back() == '\0');
    if (m_data.empty())
        m_data.push_back('\0');
    return m_data.data();
}

std::size_t safeStrlen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

} // namespace gzn
