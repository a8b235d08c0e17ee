#include "MorCore/RefCountedObject.h"

#include "LibCore/gznAssert.h"

namespace mor {

RefCountedObject::~RefCountedObject()
{
    if (m_refCount.load(std::memory_order_acquire) != DELETED_MARKER)
    {
        // Reported, never thrown: an exception leaving a destructor would end the process.
        try
        {
            if (gzn::reportAssert(__FILE__, __LINE__, "m_refCount == -9999",
                                  "Destructor being invoked directly on reference counted object."))
                gzn::internal::debugBreak();
        }
        catch (...)
        {
        }
    }
}

int RefCountedObject::addRef() const noexcept
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

void RefCountedObject::release() const
{
    // The decision rests on the value this very decrement produced, so two threads that drop
    // the last two references delete the object exactly once.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
    {
        m_refCount.store(DELETED_MARKER, std::memory_order_relaxed);
        delete this;
    }
}

} // namespace mor
