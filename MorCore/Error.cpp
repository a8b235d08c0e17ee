#include "MorCore/Error.h"

namespace mor {
namespace ug {

void setErrorCode(Error* error, ErrorCode code)
{
    if (error)
        error->setCode(code);
}

} // namespace ug
} // namespace mor
