/*
 * Tests the multipoint-constraint case through its C interface, with one case created by the
 * fixture and ended in its tear-down. Small helpers convert between the flat arrays of
 * vis_MCaseSetMPCdv and vis_MCaseMPCdv and an Equation value that compares every field. The Max
 * helper reads the three counters of vis_MCaseMax. The tests cover storage by index, reuse or
 * replacement of records seen through the allocation counter, the right-hand-side counter,
 * appending one case to another, argument validation and injected allocation failures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/model/objects/vis_MCase.h"
#include "kit/tests/KitTestSupport.h"

namespace m_case_test {

namespace {

class MCaseTest : public KitTest
{
protected:
    void TearDown() override
    {
        // The case is ended before the base tear-down runs, so its memory is already released by
        // the time the base class finishes.
        vis_MCaseEnd(mc);
        KitTest::TearDown();
    }
    // Made when the fixture is constructed, so each test begins with one empty case and does not
    // create it itself.
    vis_MCase* mc = vis_MCaseBegin();
};

// == compares the doubles exactly, so coefficients and right-hand side must come back bit for bit
// from the case.
struct Equation
{
    std::vector<int> nodes, tags;
    std::vector<double> coefficients;
    double rhs = 0;
    bool operator==(const Equation& o) const
    {
        return nodes == o.nodes && tags == o.tags && coefficients == o.coefficients && rhs == o.rhs;
    }
};

void Set(vis_MCase* mc, int index, const Equation& e)
{
    // The term count comes from nodes, so tags and coefficients must be at least as long.
    vis_MCaseSetMPCdv(mc, index, static_cast<int>(e.nodes.size()), e.nodes.data(), e.tags.data(),
                      e.coefficients.data(), e.rhs);
}

Equation Get(vis_MCase* mc, int index)
{
    // The sentinels n = -1 and rhs = -7 show a call that writes nothing. The buffers hold at most
    // 16 terms.
    int n = -1, nodes[16], tags[16];
    double c[16], rhs = -7;
    vis_MCaseMPCdv(mc, index, &n, nodes, tags, c, &rhs);
    // A count of 0 (nothing stored at the index) gives a default Equation. A negative count, where
    // n was left at -1, gives rhs -1, so the two cases compare differently.
    if (n <= 0)
        return Equation{{}, {}, {}, n == 0 ? 0.0 : -1.0};
    return Equation{{nodes, nodes + n}, {tags, tags + n}, {c, c + n}, rhs};
}

std::vector<int> Max(vis_MCase* mc)
{
    // A -1 left in any slot means that counter was not written. In these tests the first slot
    // follows the largest index and the second the largest term count, which stays 4 after the
    // four-term equation is replaced. The third is the right-hand-side counter.
    int a = -1, b = -1, c = -1;
    vis_MCaseMax(mc, &a, &b, &c);
    return {a, b, c};
}

// Tags stay within 1 to 31 here; the validation test shows 0 and 32 refused.
const Equation kTwo = {{1, 2}, {1, 3}, {1.0, -1.0}, 0.0};
const Equation kFour = {{4, 5, 6, 7}, {1, 2, 3, 31}, {0.5, 0.25, 2.0, -1.0}, 0.0};

TEST_F(MCaseTest, AnEquationIsReplacedWhenItGrowsAndReusedWhenItShrinks)
{
    Set(mc, 3, kTwo);
    EXPECT_EQ(Get(mc, 3), kTwo);
    Set(mc, 3, kFour);
    EXPECT_EQ(Get(mc, 3), kFour);
    // Largest index 3, four terms at most, and no nonzero right-hand side yet.
    EXPECT_EQ(Max(mc), (std::vector<int>{3, 4, 0}));
    // Two terms fit the four-term record: no allocation, the term count follows.
    const std::size_t allocations = allocationCount();
    Set(mc, 3, kTwo);
    EXPECT_EQ(allocationCount(), allocations);
    EXPECT_EQ(Get(mc, 3), kTwo);
    int n = 0, type = 0;
    vis_MCaseNum(mc, 3, &n);
    vis_MCaseType(mc, 3, &type);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(type, VIS_MCASE_EQUATION);
    EXPECT_EQ(Max(mc), (std::vector<int>{3, 4, 0}));
    // Nothing under another index.
    vis_MCaseNum(mc, 2, &n);
    vis_MCaseType(mc, 2, &type);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(type, 0);
    // Index 9 lies past the largest index and also reads as an empty equation; expectNoReport
    // confirms neither read is an error.
    EXPECT_EQ(Get(mc, 9), Equation());
    expectNoReport();
}

TEST_F(MCaseTest, TwoNodeConstraintsReplaceEquations)
{
    Set(mc, 1, kFour);
    const int pair[2] = {8, 9};
    // The tie takes index 1 in place of the four-term equation.
    vis_MCaseSetCon(mc, 1, VIS_MCASE_TIE, pair);
    int type = 0, n = 0, nodes[4] = {};
    vis_MCaseType(mc, 1, &type);
    vis_MCaseNum(mc, 1, &n);
    EXPECT_EQ(type, VIS_MCASE_TIE);
    EXPECT_EQ(n, 2);
    vis_MCaseCon(mc, 1, &type, &n, nodes);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{8, 9}));
    // The equation reader has no equation there.
    EXPECT_EQ(Get(mc, 1), Equation());
    // A beam over the tie reuses it; an equation reads through Con as type 1.
    const int other[2] = {10, 11};
    const std::size_t allocations = allocationCount();
    vis_MCaseSetCon(mc, 1, VIS_MCASE_BEAM, other);
    EXPECT_EQ(allocationCount(), allocations + 1); // another type: a new record
    vis_MCaseCon(mc, 1, &type, &n, nodes);
    EXPECT_EQ(type, VIS_MCASE_BEAM);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{10, 11}));
    // Con also reads equations, giving their node list.
    Set(mc, 2, kTwo);
    vis_MCaseCon(mc, 2, &type, &n, nodes);
    EXPECT_EQ(type, VIS_MCASE_EQUATION);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), kTwo.nodes);
    vis_MCaseCon(mc, 5, &type, &n, nodes);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(n, 0);
    // The largest index is now 2, and the term maximum keeps the 4 of the replaced equation.
    EXPECT_EQ(Max(mc), (std::vector<int>{2, 4, 0}));
}

TEST_F(MCaseTest, RightHandSideCounter)
{
    Set(mc, 1, kTwo);
    EXPECT_EQ(Max(mc)[2], 0);
    // Zero to 1.5 counts once.
    vis_MCaseSetRHSdv(mc, 1, 1.5);
    EXPECT_EQ(Max(mc)[2], 1);
    // A nonzero value changed to another nonzero value does not count.
    vis_MCaseSetRHSdv(mc, 1, 2.0);
    EXPECT_EQ(Max(mc)[2], 1);
    EXPECT_EQ(Get(mc, 1).rhs, 2.0);
    // Back to zero and nonzero again counts again; the counter never decreases.
    vis_MCaseSetRHSdv(mc, 1, 0.0);
    EXPECT_EQ(Max(mc)[2], 1);
    vis_MCaseSetRHSdv(mc, 1, -3.0);
    EXPECT_EQ(Max(mc)[2], 2);
    Equation e = kFour;
    e.rhs = 4.0;
    // Storing an equation with a nonzero right-hand side counts as well.
    Set(mc, 2, e);
    EXPECT_EQ(Max(mc)[2], 3);
    // Index 9 holds no equation, so the call is refused, the error code is kept on the object and
    // the counter stays 3.
    vis_MCaseSetRHSdv(mc, 9, 1.0);
    expectReport("vis_MCaseSetRHSdv", SYS_ERROR_VALUE, "index= 9");
    EXPECT_EQ(vsy_ObjectError(mc), SYS_ERROR_VALUE);
    EXPECT_EQ(Max(mc)[2], 3);
}

TEST_F(MCaseTest, AddAppendsAfterTheLargestIndex)
{
    // Index 5 is the largest in mc, so the appended constraints take 6, 7 and 8. The gap between
    // other's indices 2 and 9 is not kept.
    Set(mc, 5, kTwo);
    vis_MCase* other = vis_MCaseBegin();
    Equation e = kFour;
    e.rhs = 2.5;
    // Entered out of order: the constraints are appended by ascending index.
    const int pair[2] = {3, 4};
    vis_MCaseSetCon(other, 9, VIS_MCASE_PIN, pair);
    Set(other, 2, e);
    Set(other, 1, kTwo);
    vis_MCaseAdd(mc, other);
    expectNoReport();
    EXPECT_EQ(Get(mc, 6), kTwo);
    EXPECT_EQ(Get(mc, 7), e);
    int type = 0, n = 0, nodes[2];
    vis_MCaseCon(mc, 8, &type, &n, nodes);
    EXPECT_EQ(type, VIS_MCASE_PIN);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{3, 4}));
    // mc's counters take other's largest index after appending (8), its term maximum (4) and its
    // one nonzero right-hand side (1). other itself is left unchanged.
    EXPECT_EQ(Max(mc), (std::vector<int>{8, 4, 1}));
    EXPECT_EQ(Max(other), (std::vector<int>{9, 4, 1}));
    vis_MCaseEnd(other);

    // Adding a case to itself is refused, and the counters show nothing was appended.
    vis_MCaseAdd(mc, mc);
    expectReport("vis_MCaseAdd", SYS_ERROR_OPERATION, "Cannot add to itself");
    EXPECT_EQ(Max(mc), (std::vector<int>{8, 4, 1}));

    // Indices that would pass the int range are refused.
    vis_MCase* top = vis_MCaseBegin();
    // 2147483647 plus one appended index would pass INT_MAX.
    Set(top, 2147483647, kTwo);
    vis_MCase* one = vis_MCaseBegin();
    Set(one, 1, kTwo);
    vis_MCaseAdd(top, one);
    expectReport("vis_MCaseAdd", SYS_ERROR_OVERFLOW, "index= 2147483647");
    vis_MCaseEnd(one);
    vis_MCaseEnd(top);
}

TEST_F(MCaseTest, ValidationReportsAndStoresNothing)
{
    const int nodes[2] = {1, 2}, badtag[2] = {1, 32}, zerotag[2] = {0, 1};
    const double c[2] = {1, 1};
    int out = 77, n = 0, ns[2];
    double cs[2], rhs = 0;
    // The first call carries both a bad index and a bad tag, and the report names the index, so
    // the index is checked before the tags. SetCon refuses type 1 as well as 6.
    expectFailures({
        {"vis_MCaseSetMPCdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseSetMPCdv(mc, 0, 2, nodes, badtag, c, 0); }},
        {"vis_MCaseSetMPCdv", SYS_ERROR_VALUE, "nterms= 0", [&] { vis_MCaseSetMPCdv(mc, 1, 0, nodes, nodes, c, 0); }},
        {"vis_MCaseSetMPCdv", SYS_ERROR_ENUM, "tag= 32", [&] { vis_MCaseSetMPCdv(mc, 1, 2, nodes, badtag, c, 1); }},
        {"vis_MCaseSetMPCdv", SYS_ERROR_ENUM, "tag= 0", [&] { vis_MCaseSetMPCdv(mc, 1, 2, nodes, zerotag, c, 1); }},
        {"vis_MCaseSetCon", SYS_ERROR_VALUE, "index= -1", [&] { vis_MCaseSetCon(mc, -1, 2, nodes); }},
        {"vis_MCaseSetCon", SYS_ERROR_ENUM, "index= 4, type= 6", [&] { vis_MCaseSetCon(mc, 4, 6, nodes); }},
        {"vis_MCaseSetCon", SYS_ERROR_ENUM, "index= 4, type= 1", [&] { vis_MCaseSetCon(mc, 4, 1, nodes); }},
        {"vis_MCaseSetRHSdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseSetRHSdv(mc, 0, 1.0); }},
        {"vis_MCaseType", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseType(mc, 0, &out); }},
        {"vis_MCaseNum", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseNum(mc, 0, &out); }},
        {"vis_MCaseMPCdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseMPCdv(mc, 0, &out, ns, ns, cs, &rhs); }},
        {"vis_MCaseCon", SYS_ERROR_VALUE, "index= 0", [&] { vis_MCaseCon(mc, 0, &out, &n, ns); }},
    }, mc);
    // Refused reads leave their outputs as they were.
    EXPECT_EQ(out, 77);
    EXPECT_EQ(Max(mc), (std::vector<int>{0, 0, 0}));
    // The table stays empty, so no refused call stored anything.
    EXPECT_EQ(mc->table.count, 0);
}

TEST_F(MCaseTest, AllocationFailures)
{
    failAllocation(1);
    EXPECT_EQ(vis_MCaseBegin(), nullptr);
    expectReport("MCase", SYS_ERROR_MEMORY, "Creation Failure");
    // The record comes first; both the record allocation and the operation report.
    failAllocation(1);
    Set(mc, 1, kTwo);
    // The record allocation reports under its own name with an empty detail, then the operation
    // reports.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vis_MCase_MPCBegin");
    EXPECT_EQ(reports()[0].code, SYS_ERROR_MEMORY);
    EXPECT_EQ(reports()[0].detail, "");
    EXPECT_EQ(reports()[1].name, "vis_MCaseSetMPCdv");
    EXPECT_EQ(reports()[1].code, SYS_ERROR_MEMORY);
    clearReports();
    EXPECT_EQ(Max(mc), (std::vector<int>{0, 0, 0}));
    // The lambda handles a failure of any allocation: it checks both Begin results and ends both
    // objects either way. Even indices get four terms and odd ones two, and b gets constraint
    // types 2 to 5.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_MCase* a = vis_MCaseBegin();
        vis_MCase* b = vis_MCaseBegin();
        if (a && b) {
            const int pair[2] = {1, 2};
            for (int i = 1; i <= 30; ++i) {
                Set(a, i, i % 2 ? kTwo : kFour);
                vis_MCaseSetCon(b, i, 2 + i % 4, pair);
            }
            // Index 3 held two terms, so four terms need a new record here.
            Set(a, 3, kFour);
            vis_MCaseAdd(b, a);
            // Adding in both directions makes each append also copy records the other append
            // created.
            vis_MCaseAdd(a, b);
        }
        vis_MCaseEnd(b);
        vis_MCaseEnd(a);
    }));
}

} // namespace

} // namespace m_case_test
