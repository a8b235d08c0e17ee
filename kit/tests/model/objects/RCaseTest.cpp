/*
 * Checks a restraint case through its C interface: node constraints (fixed, prescribed value, tied
 * to a master node), element constraints, complex modes that pick the real or imaginary part,
 * table ids and derivative types, argument checks, name and id, and allocation failures. The
 * fixture gives each test a fresh case and ends it afterwards, and two helpers turn the
 * count-plus-array outputs into vectors. The randomized tests fill a real case and a plain Model
 * with the same calls, then compare every value a reader can ask for through Expect. Add and Copy
 * are checked by replaying the source model into the expected model under the rules the case
 * follows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/objects/vis_RCase.h"
#include "kit/tests/KitTestSupport.h"

namespace r_case_test {

namespace {

// Each test body works on the fixture's case; any other case a test creates, it ends itself.
class RCaseTest : public KitTest
{
protected:
    // Ends the fixture's case first, then runs the base teardown.
    void TearDown() override
    {
        vis_RCaseEnd(rc);
        KitTest::TearDown();
    }
    // Created in the member initializer, so the case exists before any TEST_F body runs.
    vis_RCase* rc = vis_RCaseBegin();
};

// Reads one node's constraint tags into a buffer sized by VIS_RCASE_MAXTAG. The count the call
// writes marks the end of the vector.
std::vector<int> NodeTags(vis_RCase* rc, int node)
{
    int n = -1, tags[VIS_RCASE_MAXTAG];
    vis_RCaseSPCTag(rc, node, &n, tags);
    return std::vector<int>(tags, tags + n);
}

// Reads the case-wide list of tags in use, for elements or for nodes. Test
// FixedThenPrescribedTagsOfANode shows that freeing a tag does not remove it from this list.
std::vector<int> TagsInUse(vis_RCase* rc, bool elements)
{
    int n = -1, tags[VIS_RCASE_MAXTAG];
    if (elements)
        vis_RCaseElemCTags(rc, &n, tags);
    else
        vis_RCaseSPCTags(rc, &n, tags);
    return std::vector<int>(tags, tags + n);
}

// Fixing three tags and then prescribing one keeps node 5's tag list in ascending order, and the
// prescribed tag's type becomes VALUE.
TEST_F(RCaseTest, FixedThenPrescribedTagsOfANode)
{
    for (int tag : {1, 2, 3})
        vis_RCaseSetSPCdv(rc, 5, tag, VIS_RCASE_FIXED, nullptr, 0);
    const double quarter = 0.25;
    vis_RCaseSetSPCdv(rc, 5, 3, VIS_RCASE_VALUE, &quarter, 0);
    expectNoReport();
    EXPECT_EQ(NodeTags(rc, 5), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(TagsInUse(rc, false), (std::vector<int>{1, 2, 3}));
    // master starts at -1 so the test can see that a VALUE read leaves it unwritten.
    int type = -1, master = -1, nodes = 0, nvalue = 0, nmaster = 0, max = 0;
    double value = 0;
    vis_RCaseSPCdv(rc, 5, 3, &type, &value, &master);
    EXPECT_EQ(type, VIS_RCASE_VALUE);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(master, -1); // only a master constraint writes the master
    // One node holds constraints and one of them is a prescribed value, so the counts are 1, 1, 0.
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    EXPECT_EQ(nodes, 1);
    EXPECT_EQ(nvalue, 1);
    EXPECT_EQ(nmaster, 0);
    // The highest node index with a constraint, here 5.
    vis_RCaseSPCMax(rc, &max);
    EXPECT_EQ(max, 5);

    // Above the node's highest tag and at a node without constraints: type 0, nothing else.
    value = -1;
    // Tag 9 lies above node 5's highest tag, and node 6 has no constraints. Both read type 0, and
    // value stays at its preset -1 because the read does not write it.
    for (auto [node, tag] : {std::pair<int, int>{5, 9}, {6, 1}}) {
        vis_RCaseSPCdv(rc, node, tag, &type, &value, &master);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(value, -1);
        EXPECT_TRUE(NodeTags(rc, 6).empty());
    }

    // A tag set back to free keeps its value for a later prescription to overwrite; it
    // leaves the node's tag list but not the tags in use.
    vis_RCaseSetSPCdv(rc, 5, 2, VIS_RCASE_FREE, nullptr, 0);
    // Freeing tag 2 takes it out of node 5's list, leaving 1 and 3.
    EXPECT_EQ(NodeTags(rc, 5), (std::vector<int>{1, 3}));
    EXPECT_EQ(TagsInUse(rc, false), (std::vector<int>{1, 2, 3}));

    // Tied to a master node.
    vis_RCaseSetSPCdv(rc, 9, 31, VIS_RCASE_MASTER, nullptr, 12);
    vis_RCaseSPCdv(rc, 9, 31, &type, &value, &master);
    EXPECT_EQ(type, VIS_RCASE_MASTER);
    EXPECT_EQ(master, 12);
    // The node count is now 2 (nodes 5 and 9), with one master constraint.
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(nmaster, 1);
    // Tag 31 joins the tags in use, after 1, 2 and 3.
    EXPECT_EQ(TagsInUse(rc, false), (std::vector<int>{1, 2, 3, 31}));
    int flag = 0;
    // Reads 1 once the case holds constraints; ValidationReportsAndChangesNothing shows it reads 0
    // on an empty case.
    vis_RCaseRestFlag(rc, &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(RCaseTest, ComplexModesSelectTheParts)
{
    // A new case reads as not complex.
    int flag = -1;
    vis_RCaseGetComplex(rc, &flag);
    EXPECT_EQ(flag, 0);
    vis_RCaseSetComplexMode(rc, 5);
    const double pair[2] = {1.5, -2.5};
    // Mode 5 takes both parts from the pair: real 1.5 and imaginary -2.5.
    vis_RCaseSetSPCdv(rc, 1, 4, VIS_RCASE_VALUE, pair, 0);
    struct Read
    {
        int mode;
        std::vector<double> values;
    };
    // Expected output per mode, where 9 marks a slot the read leaves alone. Mode 1 writes the real
    // part to out[0] and mode 3 writes the imaginary part to out[0]. Mode 5 writes both, and mode
    // 7 writes 0 to out[0].
    for (const Read& r : {Read{1, {1.5, 9}}, Read{3, {-2.5, 9}}, Read{5, {1.5, -2.5}}, Read{7, {0, 9}}}) {
        vis_RCaseSetComplexMode(rc, r.mode);
        int type = 0;
        double out[2] = {9, 9};
        vis_RCaseSPCdv(rc, 1, 4, &type, out, nullptr);
        EXPECT_EQ(std::vector<double>(out, out + 2), r.values) << r.mode;
        float f[2] = {9, 9};
        // The single-precision read follows the same mode rules; 1.5 and -2.5 are exact in float,
        // so the comparison is exact.
        vis_RCaseSPC(rc, 1, 4, &type, f, nullptr);
        EXPECT_EQ(std::vector<double>(f, f + 2), r.values) << r.mode;
    }
    // After the imaginary part was set, the case reads as complex.
    vis_RCaseGetComplex(rc, &flag);
    EXPECT_EQ(flag, 1);

    // Mode 1 replaces the real part only, mode 3 the imaginary part only; the single
    // precision setter takes two floats in mode 5.
    vis_RCaseSetComplexMode(rc, 1);
    const double real = 4.0;
    vis_RCaseSetSPCdv(rc, 1, 4, VIS_RCASE_VALUE, &real, 0);
    vis_RCaseSetComplexMode(rc, 5);
    double out[2];
    int type = 0;
    vis_RCaseSPCdv(rc, 1, 4, &type, out, nullptr);
    // The mode-1 set replaced the real part with 4.0 and kept the imaginary -2.5.
    EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{4.0, -2.5}));
    const float fpair[2] = {0.5f, 0.25f};
    // 0.5 and 0.25 are exact in float, so widening them to double compares equal.
    vis_RCaseSetSPC(rc, 2, 1, VIS_RCASE_VALUE, fpair, 0);
    vis_RCaseSPCdv(rc, 2, 1, &type, out, nullptr);
    EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{0.5, 0.25}));

    // An imaginary part alone makes a new case complex; so does selecting mode 3.
    vis_RCase* other = vis_RCaseBegin();
    // A case with no constraints at all turns complex just by selecting mode 3.
    vis_RCaseSetComplexMode(other, 3);
    vis_RCaseGetComplex(other, &flag);
    EXPECT_EQ(flag, 1);
    vis_RCaseEnd(other);
}

TEST_F(RCaseTest, TableIdsAndDerivativeTypesNeedAPrescribedValue)
{
    // A pair of table ids: real 7, imaginary 8.
    const int tid[2] = {7, 8};
    // No record: the error code is set.
    vis_RCaseSetSPCTId(rc, 3, 1, tid);
    // Node 3 has no record yet, so the set is refused and the object's error code is set.
    expectReport("vis_RCaseSetSPCTId", SYS_ERROR_OPERATION, "");
    EXPECT_EQ(vsy_ObjectError(rc), SYS_ERROR_OPERATION);
    vis_RCaseSetSPCDot(rc, 3, 1, 1);
    expectReport("vis_RCaseSetSPCDot", SYS_ERROR_OPERATION, "");
    EXPECT_EQ(vsy_ObjectError(rc), SYS_ERROR_OPERATION);
    // A fixed tag, or one above the node's highest: reported, the error code left alone.
    vis_RCaseSetSPCdv(rc, 3, 1, VIS_RCASE_FIXED, nullptr, 0);
    // Tag 1 is fixed and tag 5 lies above node 3's highest tag; both sets are refused.
    for (int tag : {1, 5}) {
        vis_RCaseSetSPCTId(rc, 3, tag, tid);
        expectReport("vis_RCaseSetSPCTId", SYS_ERROR_OPERATION, "");
        vis_RCaseSetSPCDot(rc, 3, tag, 2);
        expectReport("vis_RCaseSetSPCDot", SYS_ERROR_OPERATION, "");
    }
    EXPECT_EQ(vsy_ObjectError(rc), 0);
    int count = -1;
    // Refused sets leave the table-id counter at 0.
    vis_RCaseSPCNumTId(rc, &count);
    EXPECT_EQ(count, 0);

    const double v = 2.0;
    // Prescribing a value is what lets tag 1 take a table id and a derivative type.
    vis_RCaseSetSPCdv(rc, 3, 1, VIS_RCASE_VALUE, &v, 0);
    vis_RCaseSetSPCTId(rc, 3, 1, tid);
    vis_RCaseSetSPCDot(rc, 3, 1, 2);
    // 0 is accepted; 3 is refused with an enum report, so the accepted types here are 0 to 2.
    vis_RCaseSetSPCDot(rc, 3, 1, 0);
    vis_RCaseSetSPCDot(rc, 3, 1, 3);
    expectReport("vis_RCaseSetSPCDot", SYS_ERROR_ENUM, "dottype= 3");
    vis_RCaseSPCNumTId(rc, &count);
    // Only the one accepted table-id set is counted.
    EXPECT_EQ(count, 1);
    vis_RCaseSPCNumDot(rc, &count);
    EXPECT_EQ(count, 2); // a counter of sets, not of constraints
    int got[2] = {-1, -1}, dot = -1;
    // In mode 1 only the real id is written back, so got[1] keeps its -1.
    vis_RCaseSPCTId(rc, 3, 1, got);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[1], -1);
    vis_RCaseSPCDot(rc, 3, 1, &dot);
    // The last accepted derivative type, 0, is what reads back.
    EXPECT_EQ(dot, 0);

    // Both parts in mode 5, the imaginary one alone in mode 3.
    vis_RCaseSetComplexMode(rc, 5);
    vis_RCaseSetSPCTId(rc, 3, 1, tid);
    vis_RCaseSPCTId(rc, 3, 1, got);
    // In mode 5 both ids, 7 and 8, are stored and read back.
    EXPECT_EQ(std::vector<int>(got, got + 2), (std::vector<int>{7, 8}));
    vis_RCaseSetComplexMode(rc, 3);
    const int nine = 9;
    // In mode 3 the single int becomes the imaginary id, and a mode-3 read returns it in got[0].
    vis_RCaseSetSPCTId(rc, 3, 1, &nine);
    vis_RCaseSPCTId(rc, 3, 1, got);
    EXPECT_EQ(got[0], 9);

    // Once the tag is fixed again its table id and derivative type read 0.
    vis_RCaseSetComplexMode(rc, 5);
    vis_RCaseSetSPCDot(rc, 3, 1, 1);
    vis_RCaseSetSPCdv(rc, 3, 1, VIS_RCASE_FIXED, nullptr, 0);
    vis_RCaseSPCTId(rc, 3, 1, got);
    vis_RCaseSPCDot(rc, 3, 1, &dot);
    // Re-fixing the tag clears both table ids and the derivative type.
    EXPECT_EQ(std::vector<int>(got, got + 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(dot, 0);
    expectNoReport();
}

TEST_F(RCaseTest, ElementConstraints)
{
    const double v = -1.0;
    // Element 4 gets a prescribed value at tag 2 and a fixed tag 6. Element 2's free set at tag 6
    // gives it no tags.
    vis_RCaseSetElemCdv(rc, 4, 2, VIS_RCASE_VALUE, &v);
    vis_RCaseSetElemCdv(rc, 4, 6, VIS_RCASE_FIXED, nullptr);
    vis_RCaseSetElemCdv(rc, 2, 6, VIS_RCASE_FREE, nullptr);
    int type = -1, n = 0, count = 0, max = 0, flag = 0, tags[VIS_RCASE_MAXTAG];
    double out = 0;
    vis_RCaseElemCdv(rc, 4, 2, &type, &out);
    EXPECT_EQ(type, VIS_RCASE_VALUE);
    EXPECT_EQ(out, -1.0);
    vis_RCaseElemCTag(rc, 4, &n, tags);
    EXPECT_EQ(std::vector<int>(tags, tags + n), (std::vector<int>{2, 6}));
    vis_RCaseElemCTag(rc, 2, &n, tags);
    EXPECT_EQ(n, 0);
    // Element tags in use come only from element sets; node tags stay empty.
    EXPECT_EQ(TagsInUse(rc, true), (std::vector<int>{2, 6}));
    EXPECT_TRUE(TagsInUse(rc, false).empty());
    vis_RCaseElemCNum(rc, &n, &count);
    // The count is 2, because element 2 counts even though it holds only a free tag. count is 1,
    // the single prescribed value.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(count, 1);
    vis_RCaseElemCMax(rc, &max);
    EXPECT_EQ(max, 4);
    vis_RCaseSPCMax(rc, &max);
    // Element constraints leave the node maximum at 0.
    EXPECT_EQ(max, 0);
    vis_RCaseRestFlag(rc, &flag);
    EXPECT_EQ(flag, 1);
    vis_RCaseSetElemCdv(rc, 4, 2, VIS_RCASE_MASTER, &v);
    // Elements refuse type 3 (master).
    expectReport("vis_RCaseSetElemCdv", SYS_ERROR_ENUM, "type= 3");
}

TEST_F(RCaseTest, ValidationReportsAndChangesNothing)
{
    const double v[2] = {1, 2};
    // type and n are preset to 77 so the test can show that refused reads write nothing.
    int type = 0, tags[VIS_RCASE_MAXTAG], n = 0, tid[2] = {}, dot = 0;
    float f[2] = {};
    type = n = 77;
    // Indexes below 1 fail with a value report. Tags outside 1 to 31 and types outside 0 to 3 fail
    // with enum reports.
    expectFailures({
        {"vis_RCaseSetSPCdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSetSPCdv(rc, 0, 1, 1, v, 0); }},
        {"vis_RCaseSetSPCdv", SYS_ERROR_ENUM, "tag= 0", [&] { vis_RCaseSetSPCdv(rc, 1, 0, 1, v, 0); }},
        {"vis_RCaseSetSPCdv", SYS_ERROR_ENUM, "tag= 32", [&] { vis_RCaseSetSPCdv(rc, 1, 32, 1, v, 0); }},
        {"vis_RCaseSetSPCdv", SYS_ERROR_ENUM, "type= 4", [&] { vis_RCaseSetSPCdv(rc, 1, 1, 4, v, 0); }},
        {"vis_RCaseSetSPCdv", SYS_ERROR_ENUM, "type= -1", [&] { vis_RCaseSetSPCdv(rc, 1, 1, -1, v, 0); }},
        {"vis_RCaseSetSPC", SYS_ERROR_VALUE, "index= -3", [&] { vis_RCaseSetSPC(rc, -3, 1, 1, f, 0); }},
        {"vis_RCaseSetSPC", SYS_ERROR_ENUM, "tag= 32", [&] { vis_RCaseSetSPC(rc, 1, 32, 2, f, 0); }},
        {"vis_RCaseSetElemCdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSetElemCdv(rc, 0, 1, 1, v); }},
        {"vis_RCaseSetElemCdv", SYS_ERROR_ENUM, "tag= 0", [&] { vis_RCaseSetElemCdv(rc, 1, 0, 1, v); }},
        {"vis_RCaseSPCdv", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSPCdv(rc, 0, 1, &type, nullptr, nullptr); }},
        {"vis_RCaseSPCdv", SYS_ERROR_ENUM, "tag= 32", [&] { vis_RCaseSPCdv(rc, 1, 32, &type, nullptr, nullptr); }},
        {"vis_RCaseSPC", SYS_ERROR_ENUM, "tag= 0", [&] { vis_RCaseSPC(rc, 1, 0, &type, f, nullptr); }},
        {"vis_RCaseSPCTId", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSPCTId(rc, 0, 1, tid); }},
        {"vis_RCaseSPCDot", SYS_ERROR_ENUM, "tag= 32", [&] { vis_RCaseSPCDot(rc, 1, 32, &dot); }},
        {"vis_RCaseSetSPCTId", SYS_ERROR_ENUM, "tag= 0", [&] { vis_RCaseSetSPCTId(rc, 1, 0, tid); }},
        {"vis_RCaseSetSPCDot", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSetSPCDot(rc, 0, 1, 1); }},
        {"vis_RCaseSPCTag", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseSPCTag(rc, 0, &n, tags); }},
        {"vis_RCaseElemCTag", SYS_ERROR_VALUE, "index= 0", [&] { vis_RCaseElemCTag(rc, 0, &n, tags); }},
        {"vis_RCaseElemCdv", SYS_ERROR_VALUE, "index= -1", [&] { vis_RCaseElemCdv(rc, -1, 1, &type, nullptr); }},
    }, rc);
    EXPECT_EQ(type, 77);
    EXPECT_EQ(n, 77);
    // Presetting 1 shows that the reads really write 0, so nothing was stored by the refused sets.
    int max = 1, flag = 1;
    vis_RCaseSPCMax(rc, &max);
    vis_RCaseRestFlag(rc, &flag);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(TagsInUse(rc, false).empty());
    EXPECT_TRUE(TagsInUse(rc, true).empty());
}

TEST_F(RCaseTest, NameIdAndAllocationFailures)
{
    // Starts as "x" so the read shows an unnamed case gives an empty string.
    char name[VIS_NAME_SIZE] = "x";
    vis_RCaseGetName(rc, name);
    EXPECT_STREQ(name, "");
    vis_RCaseSetName(rc, std::string(100, 'a').c_str());
    vis_RCaseGetName(rc, name);
    // A 100-character name is cut to 80 characters.
    EXPECT_EQ(std::string(name), std::string(80, 'a'));
    vis_RCaseSetId(rc, 12);
    int id = 0;
    vis_RCaseGetId(rc, &id);
    EXPECT_EQ(id, 12);

    // The next allocation fails, so Begin returns null and reports a creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_RCaseBegin(), nullptr);
    expectReport("RCase", SYS_ERROR_MEMORY, "Creation Failure");
    // Changes the cases only when both were created. End is called on both even when Begin
    // returned null.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_RCase* a = vis_RCaseBegin();
        vis_RCase* b = vis_RCaseBegin();
        if (a && b) {
            vis_RCaseSetComplexMode(a, 5);
            const double v[2] = {1, 2};
            const int tid[2] = {3, 4};
            for (int node = 1; node <= 20; ++node) {
                // node % 7 + 1 spreads the prescribed tags over 1 to 7; tag 20 ties each node to
                // master node+1.
                vis_RCaseSetSPCdv(a, node, node % 7 + 1, VIS_RCASE_VALUE, v, 0);
                vis_RCaseSetSPCdv(a, node, 20, VIS_RCASE_MASTER, v, node + 1);
                vis_RCaseSetSPCTId(a, node, node % 7 + 1, tid);
                vis_RCaseSetSPCDot(a, node, node % 7 + 1, 1);
                vis_RCaseSetElemCdv(a, node, 3, VIS_RCASE_VALUE, v);
            }
            vis_RCaseSetName(a, "a");
            vis_RCaseCopy(b, a);
            vis_RCaseAdd(b, a);
        }
        vis_RCaseEnd(b);
        vis_RCaseEnd(a);
    }));
}

// A plain model of a restraint case: every (entity, tag) with its numbers, stored by the
// case's own rules.
struct Con
{
    // Type 0 means no constraint, matching what the case reads for an unset tag.
    int type = 0;
    double re = 0, im = 0;
    int master = 0, tidre = 0, tidim = 0, dot = 0;
};

struct Model
{
    // Constraints keyed by (index, tag), one map for nodes and one for elements.
    std::map<std::pair<int, int>, Con> nodes, elems;
    // Every index that has had a set, including a free one, matching the element count in
    // ElementConstraints.
    std::set<int> nodeset, elemset;
    // Incremented once per accepted set call, so setting the same tag twice counts twice.
    int nvalue = 0, nmaster = 0, ntid = 0, ndot = 0, nelemvalue = 0;

    // The mode picks the parts taken from v. For example, mode 3 with v = {2, 7} gives im = 2 and
    // leaves re alone. Types 0 and 1 keep the earlier re, im and master, and table ids and the
    // derivative type are never touched here.
    void set(bool elem, int index, int tag, int type, int mode, const double* v, int master)
    {
        Con& c = (elem ? elems : nodes)[{index, tag}];
        (elem ? elemset : nodeset).insert(index);
        c.type = type;
        if (type == 2) {
            ++(elem ? nelemvalue : nvalue);
            if (mode == 1 || mode == 5)
                c.re = v[0];
            if (mode == 3 || mode == 5)
                c.im = v[mode == 5 ? 1 : 0];
        } else if (type == 3) {
            ++nmaster;
            c.master = master;
        }
    }
};

// Random constraints in random modes on the case and the model alike.
void Fill(vis_RCase* rc, Model& m, std::mt19937& rng, bool complex)
{
    // Indexes run 1 to 40 and tags 1 to 8; Expect scans one further in each to check the empty
    // entries.
    std::uniform_int_distribution<int> index(1, 40), tag(1, 8), type(0, 3), modes(0, 2), small(0, 3);
    std::uniform_real_distribution<double> value(-10, 10);
    const int choice[3] = {1, 3, 5};
    for (int k = 0; k < 300; ++k) {
        // A real fill uses only mode 1, so im and the imaginary table id stay 0.
        const int mode = complex ? choice[modes(rng)] : 1;
        vis_RCaseSetComplexMode(rc, mode);
        // Every fourth set goes to an element.
        const bool elem = k % 4 == 3;
        // Element types come from type(rng) % 3, which maps 3 to 0, because elements refuse the
        // master type.
        const int i = index(rng), t = tag(rng), ty = elem ? type(rng) % 3 : type(rng);
        const double v[2] = {value(rng), value(rng)};
        const int master = index(rng);
        if (elem)
            vis_RCaseSetElemCdv(rc, i, t, ty, v);
        else
            vis_RCaseSetSPCdv(rc, i, t, ty, v, master);
        m.set(elem, i, t, ty, mode, v, master);
        // Table ids and derivative types go only to prescribed node constraints, since the case
        // refuses them elsewhere.
        if (elem || ty != 2)
            continue;
        const int tid[2] = {small(rng), small(rng)};
        // An all-zero pair is not sent, so ntid counts only the sets actually made.
        if (tid[0] || tid[1]) {
            vis_RCaseSetSPCTId(rc, i, t, tid);
            Con& c = m.nodes[{i, t}];
            // Mode 3 keeps the real id and mode 1 keeps the imaginary one. Mode 5 takes the
            // imaginary id from tid[1], and mode 3 takes it from tid[0].
            if (mode != 3)
                c.tidre = tid[0];
            if (mode != 1)
                c.tidim = tid[mode == 5 ? 1 : 0];
            ++m.ntid;
        }
        // small(rng) % 3 gives 0 to 2, the accepted range, and 0 is not sent.
        const int dot = small(rng) % 3;
        if (dot) {
            vis_RCaseSetSPCDot(rc, i, t, dot);
            m.nodes[{i, t}].dot = dot;
            ++m.ndot;
        }
    }
    vis_RCaseSetComplexMode(rc, 1);
}

// Compares everything a reader can ask of the case with the model (reads in mode 5).
void Expect(vis_RCase* rc, const Model& m, const std::string& what)
{
    int nodes = 0, nvalue = 0, nmaster = 0, count = 0;
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    EXPECT_EQ(nodes, static_cast<int>(m.nodeset.size())) << what;
    EXPECT_EQ(nvalue, m.nvalue) << what;
    EXPECT_EQ(nmaster, m.nmaster) << what;
    vis_RCaseSPCNumTId(rc, &count);
    EXPECT_EQ(count, m.ntid) << what;
    vis_RCaseSPCNumDot(rc, &count);
    EXPECT_EQ(count, m.ndot) << what;
    vis_RCaseElemCNum(rc, &nodes, &nvalue);
    EXPECT_EQ(nodes, static_cast<int>(m.elemset.size())) << what;
    EXPECT_EQ(nvalue, m.nelemvalue) << what;
    int max = 0;
    vis_RCaseSPCMax(rc, &max);
    EXPECT_EQ(max, m.nodeset.empty() ? 0 : *m.nodeset.rbegin()) << what;
    vis_RCaseElemCMax(rc, &max);
    EXPECT_EQ(max, m.elemset.empty() ? 0 : *m.elemset.rbegin()) << what;
    // Reads the mode directly and restores it at the end, because the reads below need mode 5 to
    // get both parts.
    const int mode = rc->mode;
    vis_RCaseSetComplexMode(rc, 5);
    // Scans one index and one tag past the fill ranges, where type must read 0.
    for (int i = 1; i <= 41; ++i) {
        for (int t = 1; t <= 9; ++t) {
            auto n = m.nodes.find({i, t});
            const Con c = n == m.nodes.end() ? Con() : n->second;
            int type = -1, master = 0, tid[2] = {}, dot = 0;
            double v[2] = {};
            vis_RCaseSPCdv(rc, i, t, &type, v, &master);
            vis_RCaseSPCTId(rc, i, t, tid);
            vis_RCaseSPCDot(rc, i, t, &dot);
            const std::string at = what + " node " + std::to_string(i) + " tag " + std::to_string(t);
            // ASSERT stops at the first type mismatch; the value checks below would mean nothing
            // after it.
            ASSERT_EQ(type, c.type) << at;
            // Values, ids and derivative type are compared only for prescribed constraints,
            // because other types may keep earlier values.
            if (c.type == 2) {
                EXPECT_EQ(v[0], c.re) << at;
                EXPECT_EQ(v[1], c.im) << at;
                EXPECT_EQ(tid[0], c.tidre) << at;
                EXPECT_EQ(tid[1], c.tidim) << at;
                EXPECT_EQ(dot, c.dot) << at;
            } else if (c.type == 3) {
                EXPECT_EQ(master, c.master) << at;
            }
            auto e = m.elems.find({i, t});
            const Con ce = e == m.elems.end() ? Con() : e->second;
            vis_RCaseElemCdv(rc, i, t, &type, v);
            ASSERT_EQ(type, ce.type) << at << " (element)";
            if (ce.type == 2) {
                EXPECT_EQ(v[0], ce.re) << at;
                EXPECT_EQ(v[1], ce.im) << at;
            }
        }
    }
    rc->mode = mode;
}

TEST_F(RCaseTest, AddMatchesAPlainModel)
{
    for (int mode : {1, 3, 5}) {
        // A distinct seed per mode gives each pass its own random constraints.
        std::mt19937 rng(100 + mode);
        vis_RCase* a = vis_RCaseBegin();
        vis_RCase* b = vis_RCaseBegin();
        Model ma, mb;
        Fill(a, ma, rng, true);
        // In the mode-1 pass, b gets only real values.
        Fill(b, mb, rng, mode != 1);
        vis_RCaseSetComplexMode(a, mode);
        vis_RCaseSetComplexMode(b, 1); // the other case is read in this case's mode
        vis_RCaseAdd(a, b);
        expectNoReport();
        // Every constraint of b with a nonzero type is set in a, in a's mode; table ids and
        // derivative types stay a's own.
        for (const auto& [key, c] : mb.nodes) {
            if (c.type == 0)
                continue;
            // b is read in a's mode. In mode 3 a's imaginary part gets b's imaginary part, passed
            // as v[0]; modes 1 and 5 take re, or re and im.
            const double v[2] = {mode == 3 ? c.im : c.re, c.im};
            // Each added constraint is one more set, so a's counters grow, while its table ids
            // stay untouched in the model.
            ma.set(false, key.first, key.second, c.type, mode, v, c.master);
        }
        for (const auto& [key, c] : mb.elems) {
            if (c.type == 0)
                continue;
            const double v[2] = {mode == 3 ? c.im : c.re, c.im};
            ma.set(true, key.first, key.second, c.type, mode, v, 0);
        }
        Expect(a, ma, "add in mode " + std::to_string(mode));
        // Adding leaves b's constraints and counters as they were.
        Expect(b, mb, "added case in mode " + std::to_string(mode));
        vis_RCaseEnd(b);
        vis_RCaseEnd(a);
    }

    // A case added into itself: refused, nothing changed.
    const double v = 1.0;
    vis_RCaseSetSPCdv(rc, 2, 2, VIS_RCASE_VALUE, &v, 0);
    // Adding a case into itself is refused, and nvalue stays 1.
    vis_RCaseAdd(rc, rc);
    expectReport("vis_RCaseAdd", SYS_ERROR_OPERATION, "Cannot add to itself");
    int nodes = 0, nvalue = 0, nmaster = 0;
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    EXPECT_EQ(nvalue, 1);
}

TEST_F(RCaseTest, CopyMatchesThePlainModel)
{
    for (bool complex : {false, true}) {
        std::mt19937 rng(complex ? 7 : 8);
        vis_RCase* src = vis_RCaseBegin();
        Model m;
        Fill(src, m, rng, complex);
        vis_RCaseSetName(src, "Step-2");
        vis_RCaseSetId(src, 42);
        // The source is left in mode 3 when complex, to show the copy does not take the source's
        // mode.
        const int srcmode = complex ? 3 : 1;
        vis_RCaseSetComplexMode(src, srcmode);

        // The copy's earlier constraints go; its tags in use stay.
        const double one = 1.0;
        // rc is reused across both passes, so the second copy also replaces what the first copy
        // left.
        vis_RCaseSetSPCdv(rc, 99, 30, VIS_RCASE_VALUE, &one, 0);
        vis_RCaseSetElemCdv(rc, 99, 29, VIS_RCASE_FIXED, nullptr);
        vis_RCaseCopy(rc, src);
        expectNoReport();
        EXPECT_EQ(src->mode, srcmode);
        // The copy ends in mode 5 when complex and in mode 1 otherwise.
        EXPECT_EQ(rc->mode, complex ? 5 : 1);
        int flag = 0, id = 0;
        vis_RCaseGetComplex(rc, &flag);
        EXPECT_EQ(flag, complex ? 1 : 0);
        vis_RCaseGetId(rc, &id);
        EXPECT_EQ(id, 42);
        char name[VIS_NAME_SIZE];
        vis_RCaseGetName(rc, name);
        EXPECT_STREQ(name, "Step-2");
        // Node 99's constraint is gone after the copy.
        EXPECT_EQ(NodeTags(rc, 99), std::vector<int>());
        // Tags 30 and 29, used before the copy, are still in use.
        EXPECT_EQ(TagsInUse(rc, false).back(), 30);
        EXPECT_EQ(TagsInUse(rc, true).back(), 29);

        // The copy holds the constraints of nonzero type, with the counters of the sets
        // that copying them makes.
        Model copy;
        for (const auto& [key, c] : m.nodes) {
            if (c.type == 0)
                continue;
            const double v[2] = {c.re, c.im};
            // Copying sets every part in mode 5 for a complex case, so each counter counts one set
            // per copied constraint.
            copy.set(false, key.first, key.second, c.type, complex ? 5 : 1, v, c.master);
            if (c.type != 2)
                continue;
            Con& cc = copy.nodes[key];
            cc.tidre = c.tidre;
            // A real copy carries no imaginary table id.
            cc.tidim = complex ? c.tidim : 0;
            cc.dot = c.dot;
            // Only nonzero table ids and derivative types are counted, because only those sets are
            // made.
            copy.ntid += cc.tidre != 0 || cc.tidim != 0;
            copy.ndot += c.dot != 0;
        }
        for (const auto& [key, c] : m.elems) {
            if (c.type == 0)
                continue;
            const double v[2] = {c.re, c.im};
            copy.set(true, key.first, key.second, c.type, complex ? 5 : 1, v, 0);
        }
        Expect(rc, copy, complex ? "complex copy" : "real copy");
        vis_RCaseEnd(src);
    }

    // A case copied onto itself keeps everything.
    int nodes = 0, nvalue = 0, nmaster = 0;
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    // Copying a case onto itself leaves the node count unchanged, and it is known to be nonzero.
    vis_RCaseCopy(rc, rc);
    int after = 0;
    vis_RCaseSPCNum(rc, &after, &nvalue, &nmaster);
    EXPECT_EQ(after, nodes);
    EXPECT_GT(after, 0);
}

} // namespace

} // namespace r_case_test
