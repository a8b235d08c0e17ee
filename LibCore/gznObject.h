#pragma once
// The reference-counted base of the foundation's shared objects and its smart reference.
#include <atomic>
#include <cstdint>

namespace gzn {

class Object {
public:
    Object() noexcept : m_refCount(0) {}
    // A copy is a new object: it starts without references.
    Object(const Object&) noexcept : m_refCount(0) {}
    Object& operator=(const Object&) noexcept { return *this; }

    // Checks, last in every destruction, that no reference is left. The failure is reported
    // (logged and handed to the failed-assertion action) but never thrown out of the
    // destructor, which would end the process.
    virtual ~Object();

    void addRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; the release that reaches 0 deletes the object.
    void release() const
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    std::int32_t refCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<std::int32_t> m_refCount;
};

// Holds one reference to an object (or nothing). Not safe to assign from two threads at once.
template <typename T>
class ref {
public:
    ref() noexcept : m_p(nullptr) {}
    ref(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    ref(const ref& other) noexcept : m_p(other.m_p)
    {
        if (m_p)
            m_p->addRef();
    }
    template <typename U>
    ref(const ref<U>& other) noexcept : m_p(other.p())
    {
        if (m_p)
            m_p->addRef();
    }
    ref(ref&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ref() { reset(); }

    // The new reference is taken before the old one is dropped, so assigning the object
    // already held keeps it alive.
    ref& operator=(T* p)
    {
        if (p)
            p->addRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->release();
        return *this;
    }
    ref& operator=(const ref& other) { return *this = other.m_p; }
    template <typename U>
    ref& operator=(const ref<U>& other)
    {
        return *this = other.p();
    }
    ref& operator=(ref&& other)
    {
        if (this != &other) {
            T* old = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (old)
                old->release();
        }
        return *this;
    }

    void reset()
    {
        T* old = m_p;
        m_p = nullptr;
        if (old)
            old->release();
    }

    bool notNull() const noexcept { return m_p != nullptr; }
    bool isNull() const noexcept { return m_p == nullptr; }

    T* p() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }

    bool operator==(const ref& other) const noexcept { return m_p == other.m_p; }
    bool operator!=(const ref& other) const noexcept { return m_p != other.m_p; }

private:
    T* m_p;
};

} // namespace gzn
