#pragma once
// Helpers shared by the foundation tests.
#include "LibCore/gznAssert.h"

#include <gtest/gtest.h>
#include <string>

// Selects a failed-assertion action for the life of a scope and restores the previous one.
class ScopedAssertAction {
public:
    explicit ScopedAssertAction(gzn::FailedAssertAction action) : m_previous(gzn::failedAssertAction())
    {
        gzn::setFailedAssertAction(action);
    }
    ~ScopedAssertAction() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// Runs f with standard output captured and returns what it wrote.
template <typename F>
std::string captureStdout(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}
