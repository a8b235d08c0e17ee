/*
 * Stores a code in an optional error out-parameter; a null pointer is ignored, so callers may pass
 * null.
 */
#include "LibUnstructGrid/WqOError.h"

void WqError::Set(WqError* error, int code)
{
    if (error)
        error->m_code = code;
}
