/*
 * Implements the atomic reference count. AddRef uses a relaxed increment, and Release an
 * acquire-release decrement, so that writes made before the last release are seen by the thread
 * that deletes. The static helpers accept null and then return 0.
 */
#include "LibUnstructGrid/base/WqRefCountClass.h"

int WqRefCountClass::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int WqRefCountClass::Release()
{
    const int count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
        return 0;
    }
    if (count < 0)
        m_refCount.fetch_add(1, std::memory_order_relaxed);  // undo: the count never goes below 0
    return count;
}

int WqRefCountClass::AddRefSafe(WqRefCountClass* object)
{
    return object ? object->AddRef() : 0;
}

int WqRefCountClass::ReleaseSafe(WqRefCountClass* object)
{
    return object ? object->Release() : 0;
}

int WqRefCountClass::GetRefCount(const WqRefCountClass* object)
{
    return object ? object->m_refCount.load(std::memory_order_acquire) : 0;
}
