#include "LibCore/gznObject.h"

#include "LibCore/gznAssert.h"

namespace gzn {

Object::~Object()
{
    if (m_refCount.load(std::memory_order_acquire) != 0) {
        try {
            GZN_ASSERT(m_refCount == 0);
        } catch (...) {
            // The report has been logged; a destructor must not throw.
        }
    }
}

} // namespace gzn
