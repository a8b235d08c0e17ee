/*
 * Tests failed-assertion reporting: the exact log-line format, the text of the thrown exception,
 * what each failed-assert action does, and which handler object goes with each action. thrownText
 * runs reportAssert under THROW and returns the exception text. Standard output is captured around
 * every report so the text logged before a throw is consumed.
 */
#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "testSupport.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace gzn_assert_test {

namespace {

std::string thrownText(const char* file, int line, const char* expr, const char* msg)
{
    ScopedAssertAction action(gzn::THROW);
    try {
        testing::internal::CaptureStdout();
        gzn::reportAssert(file, line, expr, msg);
    } catch (const std::logic_error& e) {
        testing::internal::GetCapturedStdout();
        return e.what();
    }
    testing::internal::GetCapturedStdout();
    // Reached only if reportAssert returned without throwing under THROW.
    return "<no exception>";
}

TEST(GznAssert, LogLineHasTwoSpacesAfterTheColon)
{
    ScopedAssertAction action(gzn::CONTINUE);
    int result = -1;
    std::string out = captureStdout([&] { result = gzn::reportAssert("/x/y/src.cpp", 17, "a < b", nullptr); });
    EXPECT_EQ(result, 0);
    // Only the base name of the path is logged, with two spaces after "ASSERT:" and the expression
    // in parentheses. Under CONTINUE the report returns 0.
    EXPECT_EQ(out, "ERROR: ASSERT:  (a < b)\n        -file: src.cpp(17)\n");
    out = captureStdout([&] { gzn::reportAssert("src.cpp", 3, nullptr, "Unknown ColorIdent"); });
    // Without an expression, only the quoted message appears.
    EXPECT_EQ(out, "ERROR: ASSERT:  'Unknown ColorIdent'\n        -file: src.cpp(3)\n");
    out = captureStdout([&] { gzn::reportAssert("src.cpp", 3, "e", "m"); });
    EXPECT_EQ(out, "ERROR: ASSERT:  (e) 'm'\n        -file: src.cpp(3)\n");
}

TEST(GznAssert, ContinueRunsOnAfterTheMacro)
{
    ScopedAssertAction action(gzn::CONTINUE);
    int reached = 0;
    std::string out = captureStdout([&] {
        GZN_ASSERT(1 + 1 == 3);
        ++reached;
        GZN_FAIL("Unhandled variant type");
        ++reached;
    });
    // Both counter increments ran, so neither macro stops the code under CONTINUE.
    EXPECT_EQ(reached, 2);
    EXPECT_NE(out.find("ERROR: ASSERT:  (1 + 1 == 3)"), std::string::npos);
    EXPECT_NE(out.find("ERROR: ASSERT:  'Unhandled variant type'"), std::string::npos);
    EXPECT_NE(out.find("-file: gznAssertTest.cpp("), std::string::npos);
}

TEST(GznAssert, ThrowTexts)
{
    // The layout is: message, blank line, expression, blank line, file and line. The expression
    // part is left out when there is no expression, and a null message leaves only the leading
    // blank lines.
    EXPECT_EQ(thrownText("f.cpp", 12, "x > 0", "bad x"), "bad x\n\nExpression: x > 0\n\nFile: f.cpp\nLine: 12");
    EXPECT_EQ(thrownText("f.cpp", 12, "x > 0", nullptr), "\n\nExpression: x > 0\n\nFile: f.cpp\nLine: 12");
    EXPECT_EQ(thrownText("f.cpp", 0, nullptr, "only"), "only\n\nFile: f.cpp\nLine: 0");
    // A null file and a negative line both give empty fields.
    EXPECT_EQ(thrownText(nullptr, -1, nullptr, nullptr), "\n\nFile: \nLine: ");
}

TEST(GznAssert, ThrowRaisesLogicErrorFromTheMacro)
{
    ScopedAssertAction action(gzn::THROW);
    testing::internal::CaptureStdout();
    EXPECT_THROW(GZN_ASSERT(false), std::logic_error);
    testing::internal::GetCapturedStdout();
}

TEST(GznAssert, NothingIsLoggedWhenTheCategoryIsOff)
{
    ScopedAssertAction action(gzn::CONTINUE);
    gzn::Logger* l = gzn::LogManager::instance()->logger("mor.gzn");
    int saved = l->level();
    // Level 0 on the "mor.gzn" logger silences the assertion log, and the saved level is restored
    // afterwards.
    l->setLevel(0);
    EXPECT_EQ(captureStdout([] { GZN_ASSERT(false); }), "");
    l->setLevel(saved);
}

TEST(GznAssert, ActionsAndHandlers)
{
    // The shipped default is the dialog.
    EXPECT_EQ(gzn::failedAssertAction(), gzn::DIALOG);
    // With the DIALOG action, the current handler is a dialog handler object.
    gzn::internal::AssertHandler* dialog = gzn::internal::currentAssertHandler();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<gzn::internal::AssertHandlerWinDialog*>(dialog), nullptr);
    gzn::setFailedAssertAction(gzn::DIALOG);
    // Setting the action that is already current keeps the existing handler object.
    EXPECT_EQ(gzn::internal::currentAssertHandler(), dialog); // same action: same handler
    gzn::setFailedAssertAction(gzn::THROW);
    // THROW and CONTINUE have no handler object.
    EXPECT_EQ(gzn::internal::currentAssertHandler(), nullptr);
    gzn::setFailedAssertAction(gzn::CONSOLE);
    EXPECT_NE(dynamic_cast<gzn::internal::AssertHandlerConsole*>(gzn::internal::currentAssertHandler()), nullptr);
    gzn::setFailedAssertAction(gzn::CONTINUE);
    EXPECT_EQ(gzn::internal::currentAssertHandler(), nullptr);
    gzn::setFailedAssertAction(gzn::DIALOG);
    EXPECT_NE(dynamic_cast<gzn::internal::AssertHandlerWinDialog*>(gzn::internal::currentAssertHandler()), nullptr);
}

TEST(GznAssert, DialogNeverBlocksWithoutATerminal)
{
    // Standard input from /dev/null: nobody can answer, so the run goes on.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    ScopedAssertAction action(gzn::DIALOG);
    int result = -1;
    std::string out = captureStdout([&] { result = gzn::reportAssert("d.cpp", 5, "dialog", nullptr); });
    // The dialog action still logs the line and returns 0, so the code goes on.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "ERROR: ASSERT:  (dialog)\n        -file: d.cpp(5)\n");
}

TEST(GznAssertDeathTest, ConsoleWritesAndAborts)
{
    // The threadsafe style re-executes the test binary for each death check, so the action set
    // inside the statement affects only the child process.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            gzn::setFailedAssertAction(gzn::CONSOLE);
            gzn::reportAssert("c.cpp", 9, "p != 0", nullptr);
        },
        "Assertion failed: \\(p != 0\\), file c\\.cpp, line 9");
    EXPECT_DEATH(
        {
            gzn::setFailedAssertAction(gzn::CONSOLE);
            gzn::reportAssert("c.cpp", 9, nullptr, "msg");
        },
        "Assertion failed: 'msg', file c\\.cpp, line 9");
}

} // namespace

} // namespace gzn_assert_test
