#pragma once
// Shared by the writer API tests: the components started once per process, failed checks
// that report and go on, and the lines the log and the checks print while a call runs.
#include <gtest/gtest.h>

#include <string>

#include "LibCore/gznAssert.h"
#include "MorCore/CoreComponent.h"
#include "MorQelm/QelmComponent.h"

namespace writertest {

// Starts the core and output-format components (once per process).
inline void startComponents()
{
    static mor::PtrRef<mor::Instance> core;
    if (core.isNull()) {
        mor::InitializationOptions options;
        options.setFailedAssertAction(mor::InitializationOptions::FAILED_ASSERT_CONTINUE);
        core = mor::CoreComponent::initialize(options);
        ASSERT_TRUE(core.notNull());
        ASSERT_TRUE(mor::QelmComponent::initialize(core.get()));
    }
    gzn::setFailedAssertAction(gzn::CONTINUE);
}

// What the log destination and the failed checks print while f runs.
template <typename F>
std::string captured(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

inline int countOf(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

inline bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

} // namespace writertest
