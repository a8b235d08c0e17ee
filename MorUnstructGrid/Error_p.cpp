/*
 * Translates the grid database's numeric error codes into the public error codes, with an overload
 * that first reads the code out of a database error object.
 */
#include "MorUnstructGrid/Error_p.h"
#include "MorUnstructGrid/Assert_p.h"
#include "LibUnstructGrid/base/WqOError.h"

namespace mor {
namespace ug {

ErrorCode errorCodeFromWq(int wqCode)
{
    switch (wqCode)
    {
    case 0: return ERR_NONE;
    case 1: return ERR_UNSPECIFIED;
    case 2: return ERR_GENERAL;
    case 3: return ERR_FILE_NOT_FOUND;
    // Codes 4 and 5 both become ERR_FILE_OPEN, so callers cannot tell these two database failures
    // apart.
    case 4:
    case 5: return ERR_FILE_OPEN;
    case 6: return ERR_FILE_READ;
    case 7: return ERR_FILE_TYPE;
    case 8: return ERR_FILE_CONTENT;
    case 9: return ERR_PASSWORD;
    default: break;
    }
    UG_ASSERT_TEXT(false, "0", "Error code not handled");
    return ERR_UNSPECIFIED;
}

ErrorCode errorCodeFromWq(const WqError& error)
{
    return errorCodeFromWq(error.GetCode());
}

} // namespace ug
} // namespace mor
