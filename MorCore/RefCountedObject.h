#pragma once
// The intrusive reference count of the component layer's shared classes and its smart
// reference. An object starts with count 0 and belongs to nobody; the creator hands it at once
// to a PtrRef, and the release that takes the count back to 0 deletes it.
#include <atomic>
#include <cstdint>

namespace mor {

class RefCountedObject
{
public:
    RefCountedObject() noexcept : m_refCount(0) {}
    // A copy is a new object without holders.
    RefCountedObject(const RefCountedObject&) noexcept : m_refCount(0) {}
    RefCountedObject& operator=(const RefCountedObject&) noexcept { return *this; }

    // Reports a destruction that did not come from the last release (an object on the stack,
    // a delete by hand) and then completes it.
    virtual ~RefCountedObject();

    // Returns the new count.
    int addRef() const noexcept;
    // The release whose decrement gives 0 marks the object and deletes it.
    void release() const;

    // The current count (a plain read, for checks and tests).
    int refCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

    // The count from the moment the last holder let go until the object is gone.
    static constexpr std::int32_t DELETED_MARKER = -9999;

private:
    mutable std::atomic<std::int32_t> m_refCount;
};

template <typename T>
class PtrRef
{
public:
    PtrRef() noexcept : m_p(nullptr) {}
    PtrRef(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    PtrRef(const PtrRef& other) noexcept : m_p(other.m_p)
    {
        if (m_p)
            m_p->addRef();
    }
    template <typename U>
    PtrRef(const PtrRef<U>& other) noexcept : m_p(other.get())
    {
        if (m_p)
            m_p->addRef();
    }
    ~PtrRef() { reset(); }

    // The new object is taken before the old one is let go, so assigning the held object to
    // itself never deletes it.
    PtrRef& operator=(T* p)
    {
        if (p)
            p->addRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->release();
        return *this;
    }
    PtrRef& operator=(const PtrRef& other) { return *this = other.m_p; }
    template <typename U>
    PtrRef& operator=(const PtrRef<U>& other)
    {
        return *this = other.get();
    }

    void reset()
    {
        T* old = m_p;
        m_p = nullptr;
        if (old)
            old->release();
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    bool isNull() const noexcept { return m_p == nullptr; }
    bool notNull() const noexcept { return m_p != nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p;
};

} // namespace mor
