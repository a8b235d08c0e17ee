#pragma once
// An ordered list of references to reference-counted objects.
#include "LibCore/gznAssert.h"
#include "LibCore/gznObject.h"

#include <cstddef>
#include <vector>

namespace gzn {

template <typename T>
class Collection {
public:
    // Appends the object, taking a reference.
    void push_back(T* object) { m_vector.push_back(ref<T>(object)); }
    void reserve(std::size_t n) { m_vector.reserve(n); }

    std::size_t size() const { return m_vector.size(); }
    bool empty() const { return m_vector.empty(); }

    // The object at an index below the size; null (after the report) otherwise.
    T* at(std::size_t index) const
    {
        GZN_ASSERT(index < m_vector.size());
        return index < m_vector.size() ? m_vector[index].p() : nullptr;
    }
    T* operator[](std::size_t index) const { return at(index); }

    // Removes the entry, moving the following ones down, and releases its reference.
    void erase(std::size_t index)
    {
        GZN_ASSERT(index < m_vector.size());
        if (index < m_vector.size())
            m_vector.erase(m_vector.begin() + static_cast<std::ptrdiff_t>(index));
    }

    void clear() { m_vector.clear(); }

private:
    std::vector<ref<T>> m_vector;
};

} // namespace gzn
