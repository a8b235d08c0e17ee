/*
 * Exercises intrusive reference counting. gzn::Object holds a count that gzn::ref raises on copy
 * or assignment and lowers on reset, reassignment or destruction, deleting the object when the
 * last ref lets go. Counted records each destructor run through a caller-owned int, so the tests
 * see exactly when and how often deletion happens. Captured stdout shows whether the destructor's
 * check reported a nonzero count.
 */
#include "LibCore/gznObject.h"
#include "LibCore/gznLogManager.h"
#include "testSupport.h"

#include <thread>
#include <vector>

namespace gzn_object_test {

namespace {

// The int behind m_deletions must outlive the object, because the destructor increments it.
struct Counted : gzn::Object {
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    ~Counted() override { ++*m_deletions; }
    int* m_deletions;
};

TEST(GznObject, NewObjectHasCountZero)
{
    int deletions = 0;
    Counted* c = new Counted(&deletions);
    EXPECT_EQ(c->refCount(), 0);
    delete c; // never referenced: a direct delete is fine
    EXPECT_EQ(deletions, 1);
}

TEST(GznRef, LastReleaseDeletesExactlyOnceWithoutReport)
{
    // With THROW set, the empty-output check at the end shows that releasing the last ref reports
    // no assertion.
    ScopedAssertAction action(gzn::THROW);
    int deletions = 0;
    std::string out = captureStdout([&] {
        gzn::ref<Counted> a(new Counted(&deletions));
        EXPECT_EQ(a->refCount(), 1);
        {
            // Copy construction and copy assignment from b each add one, giving 3; leaving the
            // block drops both.
            gzn::ref<Counted> b = a;
            gzn::ref<Counted> c;
            c = b;
            EXPECT_EQ(a->refCount(), 3);
        }
        EXPECT_EQ(a->refCount(), 1);
        EXPECT_EQ(deletions, 0);
        a.reset();
        EXPECT_TRUE(a.isNull());
    });
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(out.find("ASSERT"), std::string::npos) << out;
}

TEST(GznRef, SelfAssignmentKeepsObjectAlive)
{
    int deletions = 0;
    gzn::ref<Counted> a(new Counted(&deletions));
    gzn::ref<Counted>& alias = a;
    // Assigning a ref to itself, or to its own raw pointer, must not release first, or the count
    // would reach 0 and delete the object.
    a = alias;
    EXPECT_EQ(a->refCount(), 1);
    a = a.p();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(a.notNull());
}

TEST(GznRef, NullCopyAndResetDoNothing)
{
    gzn::ref<Counted> a;
    gzn::ref<Counted> b(a);
    b.reset();
    a = b;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(a.p(), nullptr);
}

TEST(GznRef, AssignmentReleasesPreviousObject)
{
    int d1 = 0, d2 = 0;
    gzn::ref<Counted> a(new Counted(&d1));
    // Assigning a raw pointer releases the old object, and deletes it because a held its only
    // reference.
    a = new Counted(&d2);
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(d2, 0);
    gzn::ref<gzn::Object> base = a; // a reference to a base type shares the count
    EXPECT_EQ(a->refCount(), 2);
}

TEST(GznObject, DirectDeleteOfReferencedObjectIsReported)
{
    // The check runs in a destructor, so it is logged but never thrown, whatever the action.
    for (gzn::FailedAssertAction act : {gzn::CONTINUE, gzn::THROW}) {
        ScopedAssertAction action(act);
        int deletions = 0;
        Counted* c = new Counted(&deletions);
        // addRef without a ref leaves the count at 1, so the direct delete trips the destructor's
        // m_refCount == 0 check; the object is still destroyed.
        c->addRef();
        std::string out = captureStdout([&] { delete c; });
        EXPECT_EQ(deletions, 1);
        EXPECT_NE(out.find("ERROR: ASSERT:  (m_refCount == 0)"), std::string::npos) << out;
    }
}

TEST(GznRef, ConcurrentReferencesKeepCountExact)
{
    int deletions = 0;
    gzn::ref<Counted> shared(new Counted(&deletions));
    std::vector<std::thread> threads;
    // Four threads each copy and drop the shared ref 20000 times. A count of exactly 1 afterwards
    // shows that no increment or decrement was lost.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                gzn::ref<Counted> local(shared);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(shared->refCount(), 1);
    EXPECT_EQ(deletions, 0);
}

} // namespace

} // namespace gzn_object_test
