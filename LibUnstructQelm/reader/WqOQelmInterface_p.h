#pragma once
// Failure reporting of the Qelm data interface: the code goes into the caller's error, and
// the message is composed only when the interface's logger takes error lines.
#include "LibUnstructGrid/base/WqOError.h"

#define QELM_IF_FAIL(error, code, text)                                                        \
    do {                                                                                       \
        WqError::Set((error), (code));                                                         \
        if (LogOn())                                                                           \
            m_logger->error((text), GZN_CODE_LOCATION);                                        \
        return false;                                                                          \
    } while (0)

#define QELM_IF_LOG(text)                                                                      \
    do {                                                                                       \
        if (LogOn())                                                                           \
            m_logger->error((text), GZN_CODE_LOCATION);                                        \
    } while (0)
