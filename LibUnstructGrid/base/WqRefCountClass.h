#pragma once
// Intrusive reference-counted base of the grid library's data objects.
//
// A new object has count 0: whoever creates it takes the first reference. The count
// is changed atomically, so references may be taken and dropped on any thread.

#include <atomic>

class WqRefCountClass
{
public:
    WqRefCountClass() = default;
    // A copy is a new object: it starts with its own count of 0.
    WqRefCountClass(const WqRefCountClass&) : m_refCount(0) {}
    WqRefCountClass& operator=(const WqRefCountClass&) { return *this; }
    virtual ~WqRefCountClass() = default;

    // Returns the new count.
    int AddRef();
    // Drops one reference; at 0 the object deletes itself and 0 is returned.
    // Releasing an object whose count is already 0 is a caller error: the object is
    // then left alone (never deleted twice) and the negative count is returned.
    int Release();

    static int AddRefSafe(WqRefCountClass* object);
    static int ReleaseSafe(WqRefCountClass* object);
    static int GetRefCount(const WqRefCountClass* object);

private:
    std::atomic<int> m_refCount{0};
};
