// The start-up protocol of the components. The started flags live for the whole process, so
// everything that depends on the order of start-ups sits in one test.
#include "MorCore/AppLogging.h"
#include "MorCore/CoreComponent.h"
#include "MorCore/InitializationOptions.h"
#include "MorCore/InitializationOptions_p.h"
#include "MorCore/Instance.h"
#include "MorCore/LogManager.h"
#include "MorCore/Timer.h"
#include "MorCore/Version.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorPlot2d/Plot2dComponent.h"
#include "MorQelm/QelmComponent.h"
#include "MorUnstructGrid/UnstructGridComponent.h"
#include "MorVisualization/VisualizationComponent.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"

#include <gtest/gtest.h>
#include <string>

namespace startup_test {

namespace {

// Counts occurrences of `what`, overlapping ones included.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Runs f with standard output captured and returns what it printed, which is where failed-assert
// reports appear.
template <typename F>
std::string capture(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Holds a failed-assert action for its lifetime and restores the previous one when destroyed.
class ScopedAction
{
public:
    explicit ScopedAction(gzn::FailedAssertAction action) : m_previous(gzn::failedAssertAction())
    {
        gzn::setFailedAssertAction(action);
    }
    ~ScopedAction() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// An instance of another component version.
class OtherVersionInstance : public mor::Instance
{
public:
    OtherVersionInstance() : mor::Instance(mor::InitializationOptions()) {}
    // 0x30005 differs from COMPONENT_VERSION 0x30004 only in the patch part, and that is enough
    // for a component start-up to report a mismatch.
    int version() const override { return 0x30005; }
};

TEST(MorInitializationOptions, DefaultIsDialogAndTablesMapBothWays)
{
    ScopedAction action(gzn::CONTINUE);
    mor::InitializationOptions options;
    EXPECT_EQ(options.gznFailedAssertAction(), gzn::DIALOG);
    EXPECT_EQ(options.failedAssertAction(), mor::InitializationOptions::FAILED_ASSERT_DIALOG);

    // Public value i maps to gznOfPublic[i]; the public order is continue, throw, console, dialog.
    const int gznOfPublic[] = {gzn::CONTINUE, gzn::THROW, gzn::CONSOLE, gzn::DIALOG};
    for (int publicValue = 0; publicValue < 4; ++publicValue)
    {
        EXPECT_EQ(mor::InitializationOptionsPrivate::toGznAssertAction(publicValue), gznOfPublic[publicValue]);
        EXPECT_EQ(mor::InitializationOptionsPrivate::fromGznAssertAction(gznOfPublic[publicValue]), publicValue);
    }
    int result = -1;
    // The unknown public value 7 is reported once and falls back to the foundation continue
    // action.
    std::string out = capture([&] { result = mor::InitializationOptionsPrivate::toGznAssertAction(7); });
    EXPECT_EQ(result, gzn::CONTINUE);
    EXPECT_EQ(countOf(out, "'Unhandled initialization options failed assert action'"), 1) << out;
    // The unknown foundation value 9 is reported once and gives public 0, which maps to continue
    // in the table above.
    out = capture([&] { result = mor::InitializationOptionsPrivate::fromGznAssertAction(9); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(countOf(out, "'Unhandled gzn failed assert action'"), 1) << out;

    // Options are values.
    options.setFailedAssertAction(mor::InitializationOptions::FAILED_ASSERT_THROW);
    // The copy keeps throw after the original changes to console.
    mor::InitializationOptions copy(options);
    options.setFailedAssertAction(mor::InitializationOptions::FAILED_ASSERT_CONSOLE);
    EXPECT_EQ(copy.gznFailedAssertAction(), gzn::THROW);
    EXPECT_EQ(options.gznFailedAssertAction(), gzn::CONSOLE);
    mor::PtrRef<mor::Instance> instance(new mor::Instance(copy));
    // The instance holds its own copy of the options, so changing `copy` afterwards leaves the
    // instance at throw.
    copy.setFailedAssertAction(mor::InitializationOptions::FAILED_ASSERT_CONTINUE);
    EXPECT_EQ(instance->initializationOptions().gznFailedAssertAction(), gzn::THROW);
    EXPECT_EQ(instance->version(), mor::COMPONENT_VERSION);
    EXPECT_EQ(mor::COMPONENT_VERSION, 0x30004);
}

TEST(MorComponents, StartupProtocol)
{
    // The tests run with the continue action so that every report can be counted.
    mor::InitializationOptions options;
    options.setFailedAssertAction(mor::InitializationOptions::FAILED_ASSERT_CONTINUE);
    // The foundation action is set directly as well, since the first check below runs before any
    // core instance exists.
    gzn::setFailedAssertAction(gzn::CONTINUE);

    // A null instance is reported once and fails the start-up.
    bool ok = true;
    // The null check prints its expression `(instance)`; exactly one report means no further check
    // fires after it.
    std::string out = capture([&] { ok = mor::Plot2dComponent::initialize(nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(countOf(out, "ASSERT:"), 1) << out;
    EXPECT_EQ(countOf(out, "(instance)"), 1) << out;

    mor::PtrRef<mor::Instance> core;
    out = capture([&] { core = mor::CoreComponent::initialize(options); });
    ASSERT_TRUE(core.notNull());
    EXPECT_EQ(countOf(out, "ASSERT:"), 0) << out;
    EXPECT_EQ(core->version(), 0x30004);
    // Starting the core with the continue option leaves the foundation action at continue.
    EXPECT_EQ(gzn::failedAssertAction(), gzn::CONTINUE);

    // The core starts once per process.
    mor::PtrRef<mor::Instance> second;
    out = capture([&] { second = mor::CoreComponent::initialize(options); });
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(countOf(out, "'Core Component can only be initialized once per process.'"), 1) << out;

    // The converter's order: output format, then import (which starts the grid, plot and
    // visualization components).
    out = capture([&] {
        EXPECT_TRUE(mor::QelmComponent::initialize(core.get()));
        EXPECT_TRUE(mor::ImportCaeComponent::initialize(core.get()));
    });
    EXPECT_EQ(countOf(out, "ASSERT:"), 0) << out;
    // Every component logs through the one foundation manager of the component log manager.
    ASSERT_NE(mor::LogManager::instance(), nullptr);
    EXPECT_EQ(mor::LogManager::instance(), mor::LogManager::instance());
    EXPECT_EQ(gzn::LogManager::instance(), mor::LogManager::instance()->gznLogManager());

    // A second start-up succeeds without touching the action or the log manager again.
    gzn::ref<gzn::LogManager> otherManager(new gzn::LogManager);
    // A different log manager and the throw action are installed so that a start-up which reset
    // either one would be detected; under throw any report would also throw.
    gzn::LogManager::setInstance(otherManager.p());
    gzn::setFailedAssertAction(gzn::THROW);
    EXPECT_TRUE(mor::Plot2dComponent::initialize(core.get()));
    EXPECT_TRUE(mor::UnstructGridComponent::initialize(core.get()));
    EXPECT_TRUE(mor::VisualizationComponent::initialize(core.get()));
    EXPECT_TRUE(mor::QelmComponent::initialize(core.get()));
    EXPECT_TRUE(mor::ImportCaeComponent::initialize(core.get()));
    EXPECT_EQ(gzn::failedAssertAction(), gzn::THROW);
    EXPECT_EQ(gzn::LogManager::instance(), otherManager.p());
    // Restores continue and the component log manager's foundation manager for what follows.
    gzn::setFailedAssertAction(gzn::CONTINUE);
    gzn::LogManager::setInstance(mor::LogManager::instance()->gznLogManager());

    // A version mismatch is reported, and the start-up goes on.
    mor::PtrRef<mor::Instance> other(new OtherVersionInstance);
    out = capture([&] { ok = mor::VisualizationComponent::initialize(other.get()); });
    EXPECT_TRUE(ok);
    // The mismatch between 0x30005 and 0x30004 is the only report, and the call still returns
    // true.
    EXPECT_EQ(countOf(out, "'Component version mismatch'"), 1) << out;
    EXPECT_EQ(countOf(out, "ASSERT:"), 1) << out;

    // The components keep the core instance alive.
    const int holders = core->refCount();
    EXPECT_GT(holders, 1);
    // Because the components keep their references, this reset alone leaves the core alive.
    core.reset();
}

TEST(MorAppLogging, DefaultLevels)
{
    gzn::LogManager* manager = gzn::LogManager::instance();
    // mor.gzn is created before the application logger is named, yet it ends at level 2 like the
    // root.
    manager->logger(gzn::String("mor.gzn"));
    mor::AppLogging::setAppLoggerName(mor::Str("mor.quendor"));
    EXPECT_EQ(mor::AppLogging::appLoggerName(), mor::Str("mor.quendor"));
    EXPECT_EQ(manager->logger(gzn::String("mor.gzn"))->level(), 2);
    EXPECT_EQ(manager->rootLogger()->level(), 2);
    // The application logger gets level 3, above the root's 2.
    EXPECT_EQ(manager->logger(gzn::String("mor.quendor"))->level(), 3);
    // Created afterwards below the application logger: inherits its level.
    EXPECT_EQ(manager->logger(gzn::String("mor.quendor.route"))->level(), 3);
}

TEST(MorAppLogging, EmptyNameIsReportedTwiceAndStored)
{
    ScopedAction action(gzn::CONTINUE);
    const mor::Str previous = mor::AppLogging::appLoggerName();
    // The empty name trips two separate checks, each reported once, and is stored anyway.
    const std::string out = capture([] { mor::AppLogging::setAppLoggerName(mor::Str()); });
    EXPECT_EQ(countOf(out, "'An app logger name must be specified'"), 1) << out;
    EXPECT_EQ(countOf(out, "'An app logger name must be set'"), 1) << out;
    EXPECT_TRUE(mor::AppLogging::appLoggerName().isEmpty());
    // The empty name addresses the root logger, which gets the info level.
    EXPECT_EQ(gzn::LogManager::instance()->rootLogger()->level(), 3);
    // Only a non-empty previous name is restored, which avoids triggering the two reports again.
    if (!previous.isEmpty())
        mor::AppLogging::setAppLoggerName(previous);
}

TEST(MorTimer, LapAndTotal)
{
    mor::Timer timer;
    // The volatile sink keeps the loop from being dropped, so some time passes before the first
    // lap.
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i)
        sink = sink + i;
    const double first = timer.lapTime();
    const double second = timer.lapTime();
    const double total = timer.time();
    // Only ordering is checked: without a high-resolution clock every reading can be 0, and 0
    // still passes each comparison.
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, 0.0);
    // Both laps lie within the time since construction, so the second lap cannot exceed the total.
    EXPECT_LE(second, total);
    EXPECT_GE(total, first);
}

} // namespace

} // namespace startup_test
