/*
 * Tests mor::RefCountedObject and mor::PtrRef: a new object has count 0, the last release deletes
 * it exactly once, even under concurrent releases, and a direct delete is reported as a failed
 * assert. Reports are counted in captured standard output, so the tests that count them run under
 * the continue action.
 */
#include "MorCore/RefCountedObject.h"

#include "LibCore/gznAssert.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace ref_counted_object_test {

namespace {

// Counts its own destructions into a caller-owned integer, which must outlive the object.
struct Counted : mor::RefCountedObject
{
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    ~Counted() override { ++*m_deletions; }
    int* m_deletions;
};

// Counts occurrences of `what`, overlapping ones included, since the search resumes one character
// after each hit.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Sets the continue action for its lifetime so a report prints instead of stopping the test, then
// restores the previous action.
class ContinueOnAssert
{
public:
    ContinueOnAssert() : m_previous(gzn::failedAssertAction()) { gzn::setFailedAssertAction(gzn::CONTINUE); }
    ~ContinueOnAssert() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

TEST(MorRefCountedObject, LastReleaseDeletesWithoutReport)
{
    ContinueOnAssert action;
    int deletions = 0;
    testing::internal::CaptureStdout();
    Counted* c = new Counted(&deletions);
    EXPECT_EQ(c->refCount(), 0);
    EXPECT_EQ(c->addRef(), 1);
    c->release();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(countOf(out, "ASSERT:"), 0) << out;
}

TEST(MorPtrRef, HoldersShareOneObject)
{
    int deletions = 0;
    mor::PtrRef<Counted> a(new Counted(&deletions));
    {
        mor::PtrRef<Counted> b(a);
        mor::PtrRef<Counted> c;
        c = b;
        EXPECT_EQ(a->refCount(), 3);
        b.reset();
        c.reset();
        EXPECT_EQ(a->refCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    // Self-assignment and assigning the held object keep it alive with its count.
    a = a;
    // Assigning the raw pointer already held must not drop the count to zero and delete the object
    // on the way.
    a = a.get();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(deletions, 0);
    a.reset();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(a.isNull());
    a.reset(); // a null reset does nothing
    mor::PtrRef<Counted> empty;
    mor::PtrRef<Counted> copy(empty);
    EXPECT_TRUE(copy.isNull());
}

TEST(MorRefCountedObject, DirectDeleteIsReportedOnce)
{
    ContinueOnAssert action;
    int deletions = 0;
    testing::internal::CaptureStdout();
    Counted* fresh = new Counted(&deletions);
    delete fresh; // count 0: not from a release
    Counted* held = new Counted(&deletions);
    held->addRef();
    delete held; // count 1
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(deletions, 2);
    // Both direct deletes, at count 0 and at count 1, are reported, and each report quotes both
    // the message and the checked expression.
    EXPECT_EQ(countOf(out, "'Destructor being invoked directly on reference counted object.'"), 2) << out;
    EXPECT_EQ(countOf(out, "(m_refCount == -9999)"), 2) << out;
}

TEST(MorRefCountedObject, ConcurrentReleasesDeleteOnce)
{
    for (int round = 0; round < 50; ++round)
    {
        int deletions = 0;
        Counted* c = new Counted(&deletions);
        const int holders = 8;
        for (int i = 0; i < holders; ++i)
            c->addRef();
        std::vector<std::thread> threads;
        for (int i = 0; i < holders; ++i)
            threads.emplace_back([c] { c->release(); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(deletions, 1);
    }
}

} // namespace

} // namespace ref_counted_object_test
