#pragma once
// A counted reference to a grid-library object: storing takes a reference, replacing or
// destroying lets it go. Assigning the object already held keeps it alive.
#include "LibUnstructGrid/base/WqRefCountClass.h"

namespace mor {
namespace ug {

template <class T>
class WqRef
{
public:
    WqRef() noexcept : m_p(nullptr) {}
    WqRef(T* p) noexcept : m_p(p) { WqRefCountClass::AddRefSafe(m_p); }
    WqRef(const WqRef& other) noexcept : m_p(other.m_p) { WqRefCountClass::AddRefSafe(m_p); }
    ~WqRef() { reset(); }

    WqRef& operator=(T* p)
    {
        WqRefCountClass::AddRefSafe(p);
        T* old = m_p;
        m_p = p;
        WqRefCountClass::ReleaseSafe(old);
        return *this;
    }
    WqRef& operator=(const WqRef& other) { return *this = other.m_p; }

    void reset()
    {
        T* old = m_p;
        m_p = nullptr;
        WqRefCountClass::ReleaseSafe(old);
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    bool isNull() const noexcept { return m_p == nullptr; }
    bool notNull() const noexcept { return m_p != nullptr; }

private:
    T* m_p;
};

} // namespace ug
} // namespace mor
