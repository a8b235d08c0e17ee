/*
 * Checks the logging layer through the text it writes to stdout, which captureStdout collects.
 * Loggers are fetched from a LogManager by dotted name. A new logger copies its level and
 * destination from its direct parent name if that logger is registered, and from the root
 * otherwise. Messages at or below a logger's level reach the console destination. Each test builds
 * its own LogManager held by gzn::ref, except InstanceAndSetInstance, which swaps the process-wide
 * instance and then clears it. The lines helper splits captured text so that the threaded output
 * can be checked line by line.
 */
#include "LibCore/gznLogDestinationConsole.h"
#include "LibCore/gznLogManager.h"
#include "testSupport.h"

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gzn_log_test {

using gzn::CodeLocation;
using gzn::Logger;
using gzn::LogManager;
using gzn::String;

namespace {

// std::getline drops each '\n' and adds no empty entry after a final newline, so "x\ny\n" gives
// two lines; the concurrency test relies on that exact count of 600.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream is(text);
    std::string line;
    while (std::getline(is, line))
        out.push_back(line);
    return out;
}

TEST(GznLogManager, LoggerTakesLevelAndDestinationOfRegisteredParentOnly)
{
    // A fresh manager's root starts at level 2 with an empty name and a destination named Console;
    // "a.b" below gets the very same destination pointer.
    gzn::ref<LogManager> m(new LogManager);
    Logger* root = m->rootLogger();
    EXPECT_EQ(root->level(), 2);
    EXPECT_TRUE(root->name().isEmpty());
    ASSERT_NE(root->destination(), nullptr);
    EXPECT_EQ(root->destination()->name(), String("Console"));

    Logger* ab = m->logger("a.b");
    EXPECT_EQ(ab->name(), String("a.b"));
    EXPECT_EQ(ab->level(), 2);
    EXPECT_EQ(ab->destination(), root->destination());
    // Fetching a name a second time returns the same pointer, so the logger is registered once and
    // then reused.
    EXPECT_EQ(m->logger("a.b"), ab);

    // The root is raised before "a" is first fetched, so the copy taken when "a" is created sees
    // 4.
    root->setLevel(4);
    Logger* a = m->logger("a");
    EXPECT_EQ(a->level(), 4); // from the root: "a" did not exist
    ab->setLevel(1);
    EXPECT_EQ(m->logger("a.b.c")->level(), 1); // from "a.b"
    a->setLevel(3);
    EXPECT_EQ(m->logger("a.x.y")->level(), 4); // "a.x" is not registered: from the root, no intermediate
    EXPECT_EQ(m->logger("a.x")->level(), 3);   // "a.x" itself comes from "a"
}

TEST(GznLogManager, SetLevelRecursiveReachesOnlyRealDescendants)
{
    gzn::ref<LogManager> m(new LogManager);
    // All seven names are registered at level 2 first. "morx", "mo" and "mor-" share text with
    // "mor" but not the "mor." boundary, and "a.mor" contains it elsewhere, so the recursive call
    // is seen to skip them.
    for (const char* n : {"mor", "mor.x", "mor.x.y", "morx", "mo", "mor-", "a.mor"})
        m->logger(n)->setLevel(2);
    // Only "mor" itself and names that begin with "mor." change; the root keeps its level.
    m->setLevelRecursive("mor", 4);
    EXPECT_EQ(m->logger("mor")->level(), 4);
    EXPECT_EQ(m->logger("mor.x")->level(), 4);
    EXPECT_EQ(m->logger("mor.x.y")->level(), 4);
    EXPECT_EQ(m->logger("morx")->level(), 2);
    EXPECT_EQ(m->logger("mo")->level(), 2);
    EXPECT_EQ(m->logger("mor-")->level(), 2);
    EXPECT_EQ(m->logger("a.mor")->level(), 2);
    EXPECT_EQ(m->rootLogger()->level(), 2);
    // An empty name starts at the root, so the root and each logger checked below drop to 0.
    m->setLevelRecursive("", 0);
    for (const char* n : {"", "mor", "mor.x", "mor.x.y", "morx", "mo", "a.mor"})
        EXPECT_EQ(m->logger(n)->level(), 0) << n;
    // Loggers created later only copy their parent's level.
    m->logger("mor")->setLevel(3);
    EXPECT_EQ(m->logger("mor.new")->level(), 3);
}

TEST(GznLogger, LevelFilterAndExactPrefixes)
{
    gzn::ref<LogManager> m(new LogManager);
    Logger* l = m->logger("t");
    // The location carries a full path, but only the base name "file.cpp" appears in the output.
    CodeLocation here("/src/dir/file.cpp", "void f(int)", 12);
    auto all = [&] {
        l->error("e", here);
        l->warning("w", here);
        l->info("i", here);
        l->debug("d", here);
    };
    // Level 4 admits all four severities. Error adds two indented lines for the function and for
    // file(line), while warning, info and debug each print a single line behind a 7-character
    // prefix.
    l->setLevel(4);
    EXPECT_EQ(captureStdout(all), "ERROR: e\n        -func: void f(int)\n        -file: file.cpp(12)\n"
                                  "warn:  w\ninfo:  i\ndebug: d\n");
    // At level 2, info and debug are dropped.
    l->setLevel(2);
    EXPECT_EQ(captureStdout(all), "ERROR: e\n        -func: void f(int)\n        -file: file.cpp(12)\nwarn:  w\n");
    // Level 0 suppresses even errors.
    l->setLevel(0);
    EXPECT_EQ(captureStdout(all), "");
}

TEST(GznLogger, ErrorLocationLines)
{
    gzn::ref<LogManager> m(new LogManager);
    Logger* l = m->logger("t");
    // In these cases, a -func line appears only for a non-empty function name, and both '/' and
    // '\\' count as separators for the base name. The -file line is omitted when the file is null
    // and the line is -1, but printed as "(0)" when the file is null and the line is 0.
    struct Case {
        CodeLocation where;
        const char* out;
    } cases[] = {
        {CodeLocation("C:\\src\\a/b\\name.cpp", nullptr, -1), "ERROR: x\n        -file: name.cpp(-1)\n"},
        {CodeLocation(nullptr, nullptr, -1), "ERROR: x\n"},
        {CodeLocation(nullptr, "", 0), "ERROR: x\n        -file: (0)\n"},
        {CodeLocation("plain.cpp", "g()", 7), "ERROR: x\n        -func: g()\n        -file: plain.cpp(7)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureStdout([&] { l->error("x", c.where); }), c.out);
}

TEST(GznLogger, UnitsFrom255AreWrittenAsQuestionMarks)
{
    gzn::ref<LogManager> m(new LogManager);
    // 0xFE is written as the single byte of the same value, while 0xFF and 0x4E2D each become '?'.
    String text(std::wstring{L'a', wchar_t(0xFE), wchar_t(0xFF), wchar_t(0x4E2D), L'z'});
    EXPECT_EQ(captureStdout([&] { m->rootLogger()->warning(text, CodeLocation()); }), "warn:  a\xFE??z\n");
}

TEST(GznLogger, CodeLocationMacroNamesTheFunction)
{
    // fileName() returns only the base name, and the function name contains TestBody because gtest
    // runs the test as a member of that name.
    CodeLocation where = GZN_CODE_LOCATION;
    EXPECT_EQ(where.fileName(), String("gznLogTest.cpp"));
    EXPECT_NE(where.functionName().find("TestBody"), String::npos);
    EXPECT_GT(where.lineNumber(), 0);
}

TEST(GznLogger, ConcurrentMessagesStayWholeLines)
{
    gzn::ref<LogManager> m(new LogManager);
    Logger* l = m->logger("threads");
    // Two threads each write 300 long messages. The check requires 600 lines, each exactly one
    // whole message, so any mixing of text inside a line fails the test.
    const std::string a(300, 'a'), b(300, 'b');
    std::string out = captureStdout([&] {
        std::thread t1([&] { for (int i = 0; i < 300; ++i) l->warning(String(a), CodeLocation()); });
        std::thread t2([&] { for (int i = 0; i < 300; ++i) l->warning(String(b), CodeLocation()); });
        t1.join();
        t2.join();
    });
    std::vector<std::string> ls = lines(out);
    ASSERT_EQ(ls.size(), 600u);
    for (const std::string& line : ls)
        EXPECT_TRUE(line == "warn:  " + a || line == "warn:  " + b);
}

TEST(GznLogManager, InstanceAndSetInstance)
{
    // instance() creates a manager on first use and returns the same pointer afterwards.
    LogManager* first = LogManager::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LogManager::instance(), first);
    gzn::ref<LogManager> mine(new LogManager);
    // setInstance takes its own reference, raising the count from 1 to 2. Clearing it with nullptr
    // releases that reference, after which instance() builds a new manager rather than returning
    // the old one.
    LogManager::setInstance(mine.p());
    EXPECT_EQ(LogManager::instance(), mine.p());
    EXPECT_EQ(mine->refCount(), 2);
    LogManager::setInstance(nullptr);
    EXPECT_EQ(mine->refCount(), 1);
    LogManager* fresh = LogManager::instance();
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, mine.p());
}

TEST(GznTrace, ShowFormatsAndCutsLongOutput)
{
    // Trace::show formats like printf and appends a newline.
    EXPECT_EQ(captureStdout([] { gzn::Trace::show("n=%d s=%s %.1f", 5, "x", 2.5); }), "n=5 s=x 2.5\n");
    std::string big(5000, 'q');
    // Output is cut to 4000 characters before the newline, so the 5000-character argument loses
    // its last 1000.
    std::string out = captureStdout([&] { gzn::Trace::show("%s", big.c_str()); });
    EXPECT_EQ(out, std::string(4000, 'q') + "\n");
    // With false, showTraceOutput writes the text without a trailing newline.
    EXPECT_EQ(captureStdout([] { gzn::Trace::showTraceOutput(String("t"), false); }), "t");
}

} // namespace

} // namespace gzn_log_test
