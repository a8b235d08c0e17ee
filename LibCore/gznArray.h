#pragma once
// Reference-counted arrays of plain elements (bytes, unsigned ints, float 3D vectors) and
// the read-only interface through which a holder reads values without knowing the storage.
#include "LibCore/gznAssert.h"
#include "LibCore/gznObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace gzn {

template <typename T>
class ValueArray {
public:
    virtual ~ValueArray() = default;
    // The element at an index below the count.
    virtual T val(std::size_t index) const = 0;
    virtual std::size_t size() const = 0;
};

// Owns its storage, or wraps storage that belongs to somebody else (shared data), which it
// then never resizes or frees. Elements are copied as plain bytes. Storage sizes are
// exact: resize allocates exactly the new count.
template <typename T>
class Array : public Object, public ValueArray<T> {
    static_assert(std::is_trivially_copyable<T>::value, "gzn::Array holds plain elements");

public:
    Array() : m_size(0), m_capacity(0), m_data(nullptr), m_sharedData(false) {}

    explicit Array(const ValueArray<T>& other) : Array()
    {
        const std::size_t n = other.size();
        if (n > 0) {
            allocateExactly(n);
            for (std::size_t i = 0; i < n; ++i)
                m_data[i] = other.val(i);
        }
    }

    Array(const Array& other) : Array(static_cast<const ValueArray<T>&>(other)) {}

    explicit Array(const std::vector<T>& values) : Array()
    {
        if (!values.empty()) {
            allocateExactly(values.size());
            std::memcpy(static_cast<void*>(m_data), values.data(), values.size() * sizeof(T));
        }
    }

    Array& operator=(const Array&) = delete;

    ~Array() override { freeStorage(); }

    T val(std::size_t index) const override { return m_data[index]; }
    std::size_t size() const override { return static_cast<std::size_t>(m_size); }
    std::size_t capacity() const { return static_cast<std::size_t>(m_capacity); }
    bool isSharedData() const { return m_sharedData; }

    T* ptr() { return m_data; }
    const T* ptr() const { return m_data; }
    T& operator[](std::size_t index) { return m_data[index]; }
    const T& operator[](std::size_t index) const { return m_data[index]; }

    // Exactly n elements afterwards (count and capacity n); the first min(n, count) are
    // kept, the others are not initialised. 0 releases the storage.
    void resize(std::size_t n)
    {
        GZN_ASSERT(!m_sharedData);
        if (n == 0) {
            freeStorage();
            return;
        }
        T* fresh = new T[n];
        const std::size_t keep = n < m_size ? n : static_cast<std::size_t>(m_size);
        if (keep > 0)
            std::memcpy(static_cast<void*>(fresh), m_data, keep * sizeof(T));
        freeStorage();
        m_data = fresh;
        m_size = n;
        m_capacity = n;
    }

    // Room for n elements; never shrinks; the count stays.
    void reserve(std::size_t n)
    {
        GZN_ASSERT(!m_sharedData);
        if (n <= m_size || n <= m_capacity)
            return;
        T* fresh = new T[n];
        const std::size_t count = static_cast<std::size_t>(m_size);
        if (count > 0)
            std::memcpy(static_cast<void*>(fresh), m_data, count * sizeof(T));
        freeStorage();
        m_data = fresh;
        m_size = count;
        m_capacity = n;
        GZN_ASSERT(m_size <= m_capacity);
    }

    // Replaces the contents by a copy of size elements.
    void assign(const T* data, std::size_t size)
    {
        GZN_ASSERT(data);
        GZN_ASSERT(size > 0);
        GZN_ASSERT(!m_sharedData);
        freeStorage();
        if (!data || size == 0)
            return;
        resize(size);
        std::memcpy(static_cast<void*>(m_data), data, size * sizeof(T));
    }

    void assign(const std::vector<T>& values)
    {
        GZN_ASSERT(!m_sharedData);
        freeStorage();
        if (!values.empty()) {
            resize(values.size());
            std::memcpy(static_cast<void*>(m_data), values.data(), values.size() * sizeof(T));
        }
    }

    // Copies into the existing elements from destIndex on, never past the count.
    void copyData(const T* pSource, std::size_t numElementsToCopy, std::size_t destIndex)
    {
        GZN_ASSERT(pSource);
        GZN_ASSERT(numElementsToCopy > 0);
        GZN_ASSERT(destIndex < m_size);
        GZN_ASSERT(destIndex + numElementsToCopy <= m_size);
        if (!pSource || numElementsToCopy == 0 || destIndex >= m_size)
            return;
        const std::size_t room = static_cast<std::size_t>(m_size) - destIndex;
        const std::size_t n = numElementsToCopy < room ? numElementsToCopy : room;
        std::memcpy(static_cast<void*>(m_data + destIndex), pSource, n * sizeof(T));
    }

    // Wraps storage owned by somebody else; it must outlive this array or be replaced first.
    void setSharedData(T* data, std::size_t size)
    {
        freeStorage();
        if (!data || size == 0)
            return;
        m_data = data;
        m_size = size;
        m_capacity = size;
        m_sharedData = true;
    }

private:
    void allocateExactly(std::size_t n)
    {
        m_data = new T[n];
        m_size = n;
        m_capacity = n;
    }

    // Empty and not shared afterwards; shared storage is left to its owner.
    void freeStorage()
    {
        if (!m_sharedData)
            delete[] m_data;
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
        m_sharedData = false;
    }

    std::uint64_t m_size;
    std::uint64_t m_capacity;
    T* m_data;
    bool m_sharedData;
};

} // namespace gzn
