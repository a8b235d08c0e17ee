#pragma once
// Checks of the data-source model: a failed check is reported with its expression and an
// optional message, and the code goes on after the report (the process decides whether a
// failed check stops it).
#include "LibCore/gznAssert.h"

#define UG_ASSERT(cond) UG_ASSERT_MSG(cond, nullptr)

#define UG_ASSERT_MSG(cond, msg)                                                              \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            if (::gzn::reportAssert(__FILE__, __LINE__, #cond, (msg)))                        \
                ::gzn::internal::debugBreak();                                                \
        }                                                                                     \
    } while (0)

// A failed check whose expression text is given explicitly.
#define UG_ASSERT_TEXT(cond, text, msg)                                                       \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            if (::gzn::reportAssert(__FILE__, __LINE__, (text), (msg)))                       \
                ::gzn::internal::debugBreak();                                                \
        }                                                                                     \
    } while (0)
