/*
 * Stores an error code in an optional, caller-owned holder.
 */
#include "LibUnstructGrid/base/WqOError.h"

#include "LibCore/gznAssert.h"

void WqError::Set(WqError* error, int errorCode)
{
    GZN_ASSERT(errorCode != WQ_ERR_NOT_SET);
    if (error)
        error->m_code = errorCode;
}
