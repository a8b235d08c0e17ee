/*
 * Keeps the failed-assertion option in a private record, always in the foundation's numbering, and
 * converts through two switch tables whenever the public numbering is read or written. Copy
 * construction and assignment copy the record, so each options object owns its own. An unknown
 * value in either direction is reported and gives 0, which is the public continue one way and the
 * foundation's CONTINUE the other.
 */
#include "MorCore/InitializationOptions.h"
#include "MorCore/InitializationOptions_p.h"

#include "LibCore/gznAssert.h"

namespace mor {

int InitializationOptionsPrivate::fromGznAssertAction(int gznAction)
{
    // For example the foundation's CONSOLE, 1, becomes public 2, and toGznAssertAction(2) gives
    // back 1.
    switch (gznAction)
    {
    case gzn::CONTINUE:
        return InitializationOptions::FAILED_ASSERT_CONTINUE;
    case gzn::CONSOLE:
        return InitializationOptions::FAILED_ASSERT_CONSOLE;
    case gzn::DIALOG:
        return InitializationOptions::FAILED_ASSERT_DIALOG;
    case gzn::THROW:
        return InitializationOptions::FAILED_ASSERT_THROW;
    default:
        GZN_FAIL("Unhandled gzn failed assert action");
        return 0;
    }
}

int InitializationOptionsPrivate::toGznAssertAction(int publicAction)
{
    switch (publicAction)
    {
    case InitializationOptions::FAILED_ASSERT_CONTINUE:
        return gzn::CONTINUE;
    case InitializationOptions::FAILED_ASSERT_THROW:
        return gzn::THROW;
    case InitializationOptions::FAILED_ASSERT_CONSOLE:
        return gzn::CONSOLE;
    case InitializationOptions::FAILED_ASSERT_DIALOG:
        return gzn::DIALOG;
    default:
        GZN_FAIL("Unhandled initialization options failed assert action");
        return 0;
    }
}

InitializationOptions::InitializationOptions() : m_private(new InitializationOptionsPrivate) {}

InitializationOptions::InitializationOptions(const InitializationOptions& other)
    : m_private(new InitializationOptionsPrivate(*other.m_private))
{
}

InitializationOptions& InitializationOptions::operator=(const InitializationOptions& other)
{
    *m_private = *other.m_private;
    return *this;
}

InitializationOptions::~InitializationOptions()
{
    delete m_private;
}

int InitializationOptions::failedAssertAction() const
{
    return InitializationOptionsPrivate::fromGznAssertAction(m_private->m_gznFailedAssertAction);
}

void InitializationOptions::setFailedAssertAction(int publicAction)
{
    m_private->m_gznFailedAssertAction = InitializationOptionsPrivate::toGznAssertAction(publicAction);
}

int InitializationOptions::gznFailedAssertAction() const
{
    return m_private->m_gznFailedAssertAction;
}

} // namespace mor
