#pragma once
// Error lines and failed checks of the writer API. Errors go to the logger "mor.comp.qelm"
// with the code location; a message is built only when that logger lets errors through.
// Failed checks are reported (UG_ASSERT_MSG, UG_ASSERT_TEXT) and the code goes on as each
// operation states.
#include "LibCore/gznLogManager.h"
#include "MorUnstructGrid/Assert_p.h"

namespace mor {
namespace qelm {
namespace internal {

// The logger of the writer API, looked up in the process-wide log manager of the moment.
inline gzn::Logger* apiLogger()
{
    return gzn::LogManager::instance()->logger(gzn::String("mor.comp.qelm"));
}

} // namespace internal
} // namespace qelm
} // namespace mor

#define QELM_API_ERROR(msg)                                                                   \
    do {                                                                                      \
        ::gzn::Logger* qelmApiLogger_ = ::mor::qelm::internal::apiLogger();                   \
        if (qelmApiLogger_ && qelmApiLogger_->level() >= ::gzn::Logger::LEVEL_ERROR)          \
            qelmApiLogger_->error((msg), GZN_CODE_LOCATION);                                  \
    } while (0)
