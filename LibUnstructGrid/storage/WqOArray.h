#pragma once
// Growable value arrays of the grid library. Readers fill them, the database stores them and
// the export hands their buffers to the output blocks without copying (ReleaseData).
//
// Reported capacity versus storage: GetCapacity() follows the library's growth rule (grow to
// the needed index or size plus a step of growBy, or capacity / 8 clamped to [4, 1024]); the
// storage behind it may be larger, growing geometrically, so that appending n items one by one
// costs O(n) copies in total. Slots beyond the reported capacity are always zero, and every
// newly allocated element is zero-filled. Explicit Alloc / Resize calls allocate exactly.
//
// Buffers of these arrays are allocated with the C allocator: a buffer taken with ReleaseData
// is freed with WqArray::FreeBuffer, and a buffer handed to WqRealArray::SetData must come
// from std::malloc / std::calloc.
//
// Failure (allocation, an index or size beyond the 32-bit range) is reported by a false
// result and leaves the array as it was.

#include <utility>

#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"
#include "platform/os/qpProcess.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

class WqArray {
public:
    WqArray() = default;
    virtual ~WqArray() = default;

    // Reallocates to n elements without keeping the contents (only when n differs from the
    // capacity); count = n with setCount, else 0.
    virtual bool Alloc(int n, int growBy = -1, bool setCount = false) = 0;
    // Reallocates to n elements (n < 0: the current count) keeping the leading elements.
    virtual bool Resize(int n, int growBy = -1, bool setCount = false) = 0;
    // Releases the buffer (unless it is external); count = capacity = 0.
    virtual void Free() = 0;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowBy() const { return m_growBy; }
    void SetGrowBy(int growBy) { m_growBy = growBy; }
    bool IsExternal() const { return m_external; }
    bool IsEmpty() const { return m_count <= 0; }
    // Sets the count, clamped to [0, capacity].
    void SetCount(int n)
    {
        if (n < 0)
            n = 0;
        if (n > m_capacity)
            n = m_capacity;
        m_count = n;
    }

    // The growth step: growBy when it is >= 0, else capacity / 8 clamped to [4, 1024].
    int GetGrowStep() const
    {
        if (m_growBy >= 0)
            return m_growBy;
        int step = m_capacity / 8;
        if (step < 4)
            step = 4;
        if (step > 1024)
            step = 1024;
        return step;
    }

    // Frees a buffer obtained from ReleaseData.
    static void FreeBuffer(void* buffer) { std::free(buffer); }

protected:
    WqArray(const WqArray&) = default;
    WqArray& operator=(const WqArray&) = default;

    int m_count = 0;
    int m_capacity = 0;
    int m_growBy = -1;
    bool m_external = false;
};

// Storage and the element operations shared by the arrays of plain element types.
template <class T>
class WqTypedArray : public WqArray {
    static_assert(std::is_trivially_destructible<T>::value,
                  "plain element types only; strings have their own array");

public:
    WqTypedArray() = default;
    ~WqTypedArray() override { ReleaseStorage(); }
    // Each element class defines its own copy (deep, whole capacity).
    WqTypedArray(const WqTypedArray&) = delete;
    WqTypedArray& operator=(const WqTypedArray&) = delete;

    bool Alloc(int n, int growBy = -1, bool setCount = false) override
    {
        if (n < 0)
            n = 0;
        if (n != m_capacity) {
            T* p = nullptr;
            if (n > 0) {
                p = AllocZeroed(n);
                if (!p)
                    return false;  // the array keeps what it had
            }
            ReleaseStorage();
            m_data = p;
            m_allocated = n;
        }
        m_capacity = n;
        m_growBy = growBy;
        m_count = setCount ? n : 0;
        return true;
    }

    // Sizes the array to n values, its count n, without zeroing them: for a caller that
    // writes every value at once (zeroing memory the heap takes again would be a pass over
    // it for nothing). The array keeps what it had when there is no memory.
    bool AllocForOverwrite(int n)
    {
        if (n <= 0)
            return Alloc(0, -1, true);
        if (static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T))
            return false;
        T* p = static_cast<T*>(std::malloc(static_cast<size_t>(n) * sizeof(T)));
        if (!p)
            return false;
        // Filled whole right away: huge pages make that cheaper.
        qplatform::adviseHugePages(p, static_cast<size_t>(n) * sizeof(T));
        ReleaseStorage();
        m_data = p;
        m_allocated = n;
        m_capacity = m_count = n;
        m_growBy = -1;
        return true;
    }

    bool Resize(int n, int growBy = -1, bool setCount = false) override
    {
        m_growBy = growBy;
        if (n < 0)
            n = m_count;
        if (n == m_capacity) {
            if (setCount)
                m_count = m_capacity;
            return true;
        }
        if (n == 0) {
            Free();
            return true;
        }
        T* p = AllocZeroed(n);
        if (!p)
            return false;
        const int keep = m_capacity < n ? m_capacity : n;
        if (keep > 0 && m_data)
            std::memcpy(static_cast<void*>(p), static_cast<const void*>(m_data), Bytes(keep));
        ReleaseStorage();
        m_data = p;
        m_allocated = n;
        m_capacity = n;
        if (m_count > n)
            m_count = n;
        if (m_count < 0)
            m_count = 0;
        if (setCount)
            m_count = n;
        return true;
    }

    void Free() override
    {
        ReleaseStorage();
        m_count = 0;
        m_capacity = 0;
    }

    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    // Element access without bounds check (callers keep the index below the capacity).
    T& operator[](int index) { return m_data[index]; }
    const T& operator[](int index) const { return m_data[index]; }
    const T& GetAt(int index) const { return m_data[index]; }

    // Hands the buffer to the caller (free it with WqArray::FreeBuffer); the array is empty
    // afterwards. The external flag is left as it was. Not for an external or shared array,
    // whose buffer is not the array's to hand out.
    T* ReleaseData()
    {
        T* p = m_data;
        m_data = nullptr;
        m_allocated = 0;
        m_count = 0;
        m_capacity = 0;
        return p;
    }

    // Takes over a buffer from std::malloc / std::calloc of n elements (count = capacity = n);
    // the array frees it. n <= 0 frees the buffer and leaves the array empty.
    void Adopt(T* buffer, int n)
    {
        Free();
        if (!buffer || n <= 0) {
            std::free(buffer);
            return;
        }
        m_data = buffer;
        m_capacity = m_count = m_allocated = n;
    }

    // Exchanges the contents (buffer, count, capacity, growth, external flag) with other.
    void Swap(WqTypedArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_allocated, other.m_allocated);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_growBy, other.m_growBy);
        std::swap(m_external, other.m_external);
        std::swap(m_owner, other.m_owner);
    }

    // Borrows a buffer: the array reads and copies it but never frees it. Growing such an
    // array moves its contents into storage of its own first.
    void SetExternalData(T* buffer, int n)
    {
        Free();
        if (!buffer || n < 0)
            n = 0;
        m_data = n > 0 ? buffer : nullptr;
        m_capacity = m_count = m_allocated = n;
        m_external = n > 0;
    }

    // Shares n elements of a buffer that owner keeps alive (a piece of a larger one, say): the
    // array reads and writes them in place and never frees them, and lets go of owner when it
    // lets go of the elements (freed, swapped away, grown into storage of its own).
    void ShareData(T* buffer, int n, std::shared_ptr<void> owner)
    {
        SetExternalData(buffer, n);
        if (m_external)
            m_owner = std::move(owner);
    }

    // Whether the elements are shared with an owner (ShareData): such an array may be swapped
    // into another, which then holds the owner, but its buffer is not the array's to hand out.
    bool IsShared() const { return m_owner != nullptr; }

    // Stores value at index, growing to index + step when index >= capacity; the count
    // becomes at least index + 1. False for a negative index, an index whose growth leaves the
    // 32-bit range, or when memory is short.
    bool SetAt(int index, const T& value)
    {
        if (index < 0)
            return false;
        if (index >= m_capacity) {
            const T copy = value;  // value may live in the buffer that growing frees
            int step = GetGrowStep();
            if (step < 1)
                step = 1;  // a growBy of 0 still makes room for the element
            if (!GrowTo(static_cast<int64_t>(index) + step))
                return false;
            m_data[index] = copy;
        } else {
            m_data[index] = value;
        }
        if (index >= m_count)
            m_count = index + 1;
        return true;
    }

    bool Add(const T& value) { return SetAt(m_count, value); }

    // Writes value into every allocated element (the whole capacity, not only count).
    void SetAll(const T& value)
    {
        for (int i = 0; i < m_capacity; ++i)
            m_data[i] = value;
    }

    // Copies n elements to positions start .. start + n - 1; grows to exactly start + n when
    // needed (reported capacity) and raises the count to at least start + n.
    bool SetValues(const T* source, int n, int start = 0)
    {
        const int64_t inside = OffsetInBuffer(source);
        if (!PrepareRange(n, start, source != nullptr))
            return false;
        if (inside >= 0)
            source = m_data + inside;  // the source was part of a buffer that growing replaced
        if (n > 0)
            std::memmove(static_cast<void*>(m_data + start), static_cast<const void*>(source),
                         Bytes(n));
        return true;
    }

    // n = -1: the source's count - sourceStart.
    bool SetValuesFromArray(const WqTypedArray<T>& source, int n = -1, int start = 0,
                            int sourceStart = 0)
    {
        if (sourceStart < 0 || sourceStart > source.m_count)
            return false;
        if (n < 0)
            n = source.m_count - sourceStart;
        if (n > source.m_count - sourceStart)
            return false;
        if (n == 0)
            return true;
        return SetValues(source.m_data + sourceStart, n, start);
    }

    // Appends other's elements, growing to count + other.count + step when needed.
    bool AddArray(const WqTypedArray<T>& other)
    {
        const int n = other.m_count;
        if (n <= 0)
            return true;
        const int64_t need = static_cast<int64_t>(m_count) + n;
        if (m_capacity < need && !GrowTo(need + GetGrowStep()))
            return false;
        std::memmove(static_cast<void*>(m_data + m_count), static_cast<const void*>(other.m_data),
                     Bytes(n));
        m_count += n;
        return true;
    }

    // Appends for callers that allocated enough beforehand. The capacity is still checked:
    // an undersized array grows to exactly the needed size instead of being overrun.
    bool AddArrayNoGrow(const WqTypedArray<T>& other)
    {
        return AddValuesNoGrow(other.m_data, other.m_count);
    }

    bool AddValuesNoGrow(const T* values, int n)
    {
        if (n <= 0)
            return n == 0;
        if (!values)
            return false;
        const int64_t inside = OffsetInBuffer(values);
        const int64_t need = static_cast<int64_t>(m_count) + n;
        if (m_capacity < need && !GrowTo(need))
            return false;
        if (inside >= 0)
            values = m_data + inside;
        std::memmove(static_cast<void*>(m_data + m_count), static_cast<const void*>(values),
                     Bytes(n));
        m_count += n;
        return true;
    }

    // Inserts value at index (0 <= index <= count), moving the later elements up.
    bool InsertAt(int index, const T& value)
    {
        if (index < 0 || index > m_count)
            return false;
        if (index == m_count)
            return SetAt(index, value);
        const T copy = value;  // value may live in this array's buffer
        if (m_count >= m_capacity) {
            int step = GetGrowStep();
            if (step < 1)
                step = 1;
            if (!GrowTo(static_cast<int64_t>(m_count) + step))
                return false;
        }
        std::memmove(static_cast<void*>(m_data + index + 1), static_cast<const void*>(m_data + index),
                     Bytes(m_count - index));
        m_data[index] = copy;
        ++m_count;
        return true;
    }

    // Removes n elements from start (n = -1: to the end); out-of-range parts are ignored.
    void Remove(int start, int n = -1)
    {
        if (start < 0 || start >= m_count)
            return;
        if (n < 0 || n > m_count - start)
            n = m_count - start;
        if (n == 0)
            return;
        std::memmove(static_cast<void*>(m_data + start), static_cast<const void*>(m_data + start + n),
                     Bytes(m_count - start - n));
        m_count -= n;
    }

    // Slots actually allocated (at least the capacity); exposed for the benchmark and tests.
    int GetAllocatedSlots() const { return m_allocated; }

protected:
    static size_t Bytes(int64_t n) { return static_cast<size_t>(n) * sizeof(T); }

    // The element offset of p inside this array's storage, or -1 when it points elsewhere.
    int64_t OffsetInBuffer(const T* p) const
    {
        if (!p || !m_data || m_allocated <= 0)
            return -1;
        const auto a = reinterpret_cast<uintptr_t>(m_data);
        const auto b = reinterpret_cast<uintptr_t>(p);
        if (b < a || b >= a + Bytes(m_allocated))
            return -1;
        return static_cast<int64_t>((b - a) / sizeof(T));
    }

    static T* AllocZeroed(int64_t n)
    {
        if (n <= 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T))
            return nullptr;
        void* p = std::calloc(static_cast<size_t>(n), sizeof(T));
        // A large zeroed block comes fresh from the system, untouched: huge pages make
        // filling it much cheaper.
        qplatform::adviseHugePages(p, static_cast<size_t>(n) * sizeof(T));
        return static_cast<T*>(p);
    }

    void ReleaseStorage()
    {
        if (m_data && !m_external)
            std::free(m_data);
        m_data = nullptr;
        m_allocated = 0;
        m_external = false;
        m_owner.reset();
    }

    // Raises the reported capacity to newCapacity, reallocating geometrically when the
    // storage is too small (or external).
    bool GrowTo(int64_t newCapacity)
    {
        if (newCapacity > INT_MAX)
            return false;
        if (newCapacity <= m_capacity)
            return true;
        if (!m_external && newCapacity <= m_allocated) {
            m_capacity = static_cast<int>(newCapacity);  // slack slots are already zero
            return true;
        }
        int64_t slots = static_cast<int64_t>(m_allocated) + m_allocated / 2;
        if (slots < newCapacity)
            slots = newCapacity;
        if (slots < 16)
            slots = 16;
        if (slots > INT_MAX)
            slots = INT_MAX;
        T* p = AllocZeroed(slots);
        if (!p && slots > newCapacity) {
            slots = newCapacity;
            p = AllocZeroed(slots);
        }
        if (!p)
            return false;
        if (m_data && m_capacity > 0)
            std::memcpy(static_cast<void*>(p), static_cast<const void*>(m_data), Bytes(m_capacity));
        ReleaseStorage();
        m_data = p;
        m_allocated = static_cast<int>(slots);
        m_capacity = static_cast<int>(newCapacity);
        return true;
    }

    // Makes room for n elements at start (the straight path when the whole array is
    // overwritten) and raises the count.
    bool PrepareRange(int n, int start, bool haveSource)
    {
        if (n <= 0)
            return n == 0;
        if (!haveSource || start < 0)
            return false;
        if (start == 0 && n == m_count)
            return true;
        const int64_t end = static_cast<int64_t>(start) + n;
        if (m_capacity < end && !GrowTo(end))
            return false;
        if (m_count < end)
            m_count = static_cast<int>(end);
        return true;
    }

    // Assignment: the whole capacity is copied; count and capacity follow the source.
    void CopyFrom(const WqTypedArray<T>& source, bool takeGrowBy)
    {
        if (&source == this)
            return;
        if (source.m_capacity < 1) {
            Free();
        } else if (Alloc(source.m_capacity, m_growBy, true)) {
            if (source.m_data)
                std::memcpy(static_cast<void*>(m_data), static_cast<const void*>(source.m_data),
                            Bytes(source.m_capacity));
            m_count = source.m_count;
        }
        if (takeGrowBy)
            m_growBy = source.m_growBy;
    }

    T* m_data = nullptr;
    int m_allocated = 0;  // slots of storage; >= capacity; slots past the capacity are zero
    std::shared_ptr<void> m_owner;  // keeps shared elements alive (ShareData)
};

// Array of 32-bit ints: the richest interface (sets, sorting, search).
class WqIntArray : public WqTypedArray<int> {
public:
    WqIntArray() = default;
    WqIntArray(const WqIntArray& other) : WqTypedArray<int>() { CopyFrom(other, true); }
    WqIntArray& operator=(const WqIntArray& other)
    {
        CopyFrom(other, true);
        return *this;
    }
    // Up to eight values; the first is always stored (capacity 1, growBy 9), each further one
    // that is not INT_MAX is appended.
    WqIntArray(int v1, int v2 = INT_MAX, int v3 = INT_MAX, int v4 = INT_MAX, int v5 = INT_MAX,
               int v6 = INT_MAX, int v7 = INT_MAX, int v8 = INT_MAX);

    // Fills the elements 0 .. n-1 with first, first + 1, ...; grows to exactly n when needed.
    bool SetSequence(int n, int first = 0);
    // Removes every occurrence of value, keeping the order of the rest; true when one was found.
    bool RemoveValue(int value);
    // The first index holding value, scanning from start (-1: the last element) forward or
    // backward; -1 when absent.
    int Find(int value, int start = 0, bool forward = true) const;
    // Appends value unless present.
    bool AddUnique(int value, bool* added = nullptr);
    // Adds each value of other that is not yet present, in other's order.
    bool AddUniqueArray(const WqIntArray& other, bool* anyAdded = nullptr);
    // Ascending array: inserts value at its place unless present. Returns false only when
    // memory is short.
    bool InsertSorted(int value, bool* inserted = nullptr, int* position = nullptr);
    // Ascending array: inserts value at its binary-search place even when equal values exist.
    bool AddSorted(int value);
    // The smallest number >= value that the array does not hold.
    int GetFirstFreeValue(int value, bool isSorted) const;
    // A new buffer (free with delete[]) with the ascending permutation of the elements; the
    // identity without sorting when checkSorted and already sorted. Null when empty or when
    // memory is short.
    int* GetSortedIndex(bool checkSorted) const;
    // Keeps, in order, only the elements that also occur in other.
    bool Intersect(const WqIntArray& other);
    void Sort(bool onlyIfUnsorted = false);
    bool IsSorted() const;
    // Sorts (unless isSorted) and reduces runs of equal values to one.
    bool RemoveDuplicates(bool isSorted = false);
    // Sum of n elements from start (n < 0: to the end); with checkUndefined an element equal
    // to INT_MAX makes the result INT_MAX.
    int Sum(int start = 0, int n = -1, bool checkUndefined = false) const;

    bool operator==(const WqIntArray& other) const;
    bool operator!=(const WqIntArray& other) const { return !(*this == other); }
};

class WqFloatArray : public WqTypedArray<float> {
public:
    WqFloatArray() = default;
    WqFloatArray(const WqFloatArray& other) : WqTypedArray<float>() { CopyFrom(other, true); }
    WqFloatArray& operator=(const WqFloatArray& other)
    {
        CopyFrom(other, true);
        return *this;
    }
};

class WqRealArray : public WqTypedArray<double> {
public:
    WqRealArray() = default;
    WqRealArray(const WqRealArray& other) : WqTypedArray<double>() { CopyFrom(other, true); }
    WqRealArray& operator=(const WqRealArray& other)
    {
        CopyFrom(other, true);
        return *this;
    }

    // Adopts a buffer from std::malloc / std::calloc of n doubles; the array owns it.
    void SetData(double* buffer, int n)
    {
        Free();
        if (!buffer || n <= 0)
            return;
        m_data = buffer;
        m_capacity = m_count = m_allocated = n;
    }
    // As SetValues, widening each float.
    bool SetValuesFromFloats(const float* floats, int n, int start = 0);
    // Every value above the single-precision undefined marker (2.99e38 as a float) becomes
    // DBL_MAX; true when any changed.
    bool ConvertFloatUndefined();
};

class WqUbyteArray : public WqTypedArray<unsigned char> {
public:
    WqUbyteArray() = default;
    WqUbyteArray(const WqUbyteArray& other) : WqTypedArray<unsigned char>() { CopyFrom(other, true); }
    WqUbyteArray& operator=(const WqUbyteArray& other)
    {
        CopyFrom(other, true);
        return *this;
    }
};

class WqVectorArray : public WqTypedArray<WqVector> {
public:
    WqVectorArray() = default;
    WqVectorArray(const WqVectorArray& other) : WqTypedArray<WqVector>() { CopyFrom(other, false); }
    WqVectorArray& operator=(const WqVectorArray& other)
    {
        CopyFrom(other, false);
        return *this;
    }
    // As SetValues, reading n triples of floats and widening them.
    bool SetValuesFromFloats(const float* floats, int n, int start = 0);
    // The first index from start whose vector has a component above 1e308; -1 when none.
    int FindUndefined(int start = 0) const;
    // A vector with any component above the single-precision undefined marker becomes the
    // undefined vector; true when any changed.
    bool ConvertFloatUndefined();
};

class WqVectorFloatArray : public WqTypedArray<WqVectorFloat> {
public:
    WqVectorFloatArray() = default;
    WqVectorFloatArray(const WqVectorFloatArray& other) : WqTypedArray<WqVectorFloat>()
    {
        CopyFrom(other, false);
    }
    WqVectorFloatArray& operator=(const WqVectorFloatArray& other)
    {
        CopyFrom(other, false);
        return *this;
    }
    using WqTypedArray<WqVectorFloat>::SetValuesFromArray;
    // Copies n vectors (-1: the source's count - sourceStart) narrowing each double.
    bool SetValuesFromArray(const WqVectorArray& source, int n = -1, int start = 0,
                            int sourceStart = 0);
    // As SetValues, reading n triples of doubles and narrowing them.
    bool SetValuesFromDoubles(const double* doubles, int n, int start = 0);
};

class WqMatrix4Array : public WqTypedArray<WqMatrix4> {
public:
    WqMatrix4Array() = default;
    WqMatrix4Array(const WqMatrix4Array& other) : WqTypedArray<WqMatrix4>() { CopyFrom(other, false); }
    WqMatrix4Array& operator=(const WqMatrix4Array& other)
    {
        CopyFrom(other, false);
        return *this;
    }
};

// Array of grid strings. Elements are null strings when allocated and destroyed on release;
// copies assign element by element. Slots beyond the capacity are always null strings.
class WqStringArray : public WqArray {
public:
    WqStringArray() = default;
    WqStringArray(const WqStringArray& other);
    WqStringArray& operator=(const WqStringArray& other);
    ~WqStringArray() override;

    bool Alloc(int n, int growBy = -1, bool setCount = false) override;
    bool Resize(int n, int growBy = -1, bool setCount = false) override;
    void Free() override;

    WqString* GetData() { return m_data; }
    const WqString* GetData() const { return m_data; }
    WqString& operator[](int index) { return m_data[index]; }
    const WqString& operator[](int index) const { return m_data[index]; }
    const WqString& GetAt(int index) const { return m_data[index]; }

    bool SetAt(int index, const WqString& value);
    bool Add(const WqString& value) { return SetAt(m_count, value); }
    bool AddArray(const WqStringArray& other);
    void Remove(int start, int n = -1);
    // Scans forward from start; -1 when absent.
    int Find(const WqString& text, int start = 0, bool caseSensitive = true) const;
    void Sort(bool onlyIfUnsorted = false);
    bool IsSorted() const;
    bool operator==(const WqStringArray& other) const;
    bool operator!=(const WqStringArray& other) const { return !(*this == other); }

private:
    void ReleaseStorage();
    bool GrowTo(int64_t newCapacity);

    WqString* m_data = nullptr;
    int m_allocated = 0;
};

// Result-id pairs kept as two parallel int arrays (ids and section ids).
class WqResultIDArray {
public:
    int GetCount() const { return m_ids.GetCount(); }
    bool Add(const WqResultID& id);
    bool AddUnique(const WqResultID& id, bool* added = nullptr);
    bool AddUniqueArray(const WqResultIDArray& other, bool* anyAdded = nullptr);
    // The first index from start where both members match; -1 when none.
    int Find(const WqResultID& id, int start = 0) const;
    // The pair at index; the undefined id outside [0, count).
    WqResultID GetAt(int index) const;
    void Remove(int start, int n = -1);
    void Clear();
    bool operator==(const WqResultIDArray& other) const;
    bool operator!=(const WqResultIDArray& other) const { return !(*this == other); }

    const WqIntArray& GetIDs() const { return m_ids; }
    const WqIntArray& GetSections() const { return m_sections; }

private:
    WqIntArray m_ids;
    WqIntArray m_sections;
};

// A lookup index over an int array it does not own: binary search through an ascending
// permutation built on first use. The permutation is rebuilt when the indexed array's count or
// buffer changed since it was built.
class WqIntArrayIndex {
public:
    explicit WqIntArrayIndex(const WqIntArray* array = nullptr) : m_array(array) {}
    ~WqIntArrayIndex();
    WqIntArrayIndex(const WqIntArrayIndex&) = delete;
    WqIntArrayIndex& operator=(const WqIntArrayIndex&) = delete;

    void SetArray(const WqIntArray* array);
    const WqIntArray* GetArray() const { return m_array; }
    bool Build();
    // The value's position in the indexed array, or -1.
    int Find(int value);
    // The permutation presented as an array (null before Build).
    const WqIntArray* GetIndexArray();

private:
    void Drop();

    const WqIntArray* m_array = nullptr;
    int* m_permutation = nullptr;
    WqIntArray* m_permutationArray = nullptr;
    int m_builtCount = 0;
    const int* m_builtData = nullptr;
};
