/*
 * Covers the association side of vis_Connect: typed values on nodes, elements and element faces
 * and edges; part names and IJK triples; lookups from ids to indices; node id translations; node
 * merging; and stored or computed normals and tangents. It also covers vis_PerpVecdv and
 * vis_ShapeNodeNormalsdv. The fixture begins a fresh connectivity before each test and ends it
 * after. Its helpers build a chain of line elements and wrap the list-form queries for one index.
 * The checks compare results and error reports from the KitTest support, and sometimes read
 * counters in the struct directly. The last test replays a full build under
 * forEachAllocationFailure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitTestSupport.h"

namespace connect_assoc_test {

namespace {

class KitConnectAssocTest : public KitTest
{
protected:
    // Every fixture test gets its own connectivity, ended in TearDown, so no state crosses tests.
    void SetUp() override
    {
        KitTest::SetUp();
        c = vis_ConnectBegin();
    }
    void TearDown() override
    {
        vis_ConnectEnd(c);
        KitTest::TearDown();
    }
    // Nodes 1..n on the x axis and line elements (1, 2), (2, 3), ...
    void chain(int n)
    {
        // Coordinates are set first, and the n - 1 line elements then name nodes by index.
        for (int i = 1; i <= n; ++i) {
            const double x[3] = {static_cast<double>(i), 0, 0};
            vis_ConnectSetCoordsdv(c, i, x);
        }
        for (int e = 1; e < n; ++e) {
            vis_ConnectSetTopology(c, e, VIS_SHAPE_LINE, 0, 0, 0);
            const int nodes[2] = {e, e + 1};
            vis_ConnectSetElemNode(c, e, nodes);
        }
    }
    // Queries one node through the list form of the call. The -99 preset shows whether anything
    // was written.
    int node(int type, int index)
    {
        int v = -99;
        vis_ConnectNodeAssoc(c, type, 1, &index, &v);
        return v;
    }
    int elem(int type, int index)
    {
        int v = -99;
        vis_ConnectElemAssoc(c, type, 1, &index, &v);
        return v;
    }
    // Returns every value of one type at a node. The 16-slot buffer bounds the values the tests
    // may add.
    std::vector<int> allNode(int type, int index)
    {
        int n = 0;
        std::vector<int> v(16);
        vis_ConnectAllNodeAssoc(c, type, index, &n, v.data());
        v.resize(static_cast<std::size_t>(n));
        return v;
    }
    // Reads an element's node list; the 32-slot buffer exceeds any element here.
    std::vector<int> list(int e)
    {
        int n = 0;
        std::vector<int> v(32);
        vis_ConnectElemNode(c, e, &n, v.data());
        v.resize(static_cast<std::size_t>(n));
        return v;
    }
    vis_Connect* c = nullptr;
};

TEST_F(KitConnectAssocTest, UserIdRules)
{
    chain(6);
    // Without stores user ids are the indices.
    EXPECT_EQ(elem(10, 3), 3);
    EXPECT_EQ(node(10, 5), 5);
    // Type 10 is what these tests use for user ids. Setting one node's id creates the store.
    vis_ConnectSetNodeAssoc(c, 10, 2, 200);
    EXPECT_EQ(node(10, 2), 200);
    EXPECT_EQ(node(10, 5), 0); // a node never given an id has none once ids exist
    // Node user ids must not be negative; element user ids may be, as the next call shows.
    vis_ConnectSetNodeAssoc(c, 10, 3, -1);
    expectReport("vis_ConnectSetNodeAssoc", SYS_ERROR_VALUE, "aid= -1");
    vis_ConnectSetElemAssoc(c, 10, 3, -1);
    expectNoReport();
    EXPECT_EQ(elem(10, 3), -1);
    // Element 4 holds a stored 0 and reads its own index, 4.
    EXPECT_EQ(elem(10, 4), 4); // a stored 0 reads as the index
    // One user id per node; elements may carry several.
    vis_ConnectAddNodeAssoc(c, 10, 2, 201);
    EXPECT_EQ(allNode(10, 2), std::vector<int>({201}));
    // Elements accept further user ids, listed after the primary.
    vis_ConnectAddElemAssoc(c, 10, 3, 33);
    int n = 0, values[4];
    vis_ConnectAllElemAssoc(c, 10, 3, &n, values);
    EXPECT_EQ(std::vector<int>(values, values + n), std::vector<int>({-1, 33}));
    vis_ConnectNumElemAssoc(c, 10, 3, &n);
    EXPECT_EQ(n, 2);
    std::vector<int> ids(5);
    // The array covers the 5 elements of a 6-node chain and applies the index fallback to each.
    vis_ConnectElemAssocArray(c, 10, ids.data());
    EXPECT_EQ(ids, std::vector<int>({1, 2, -1, 4, 5}));
}

TEST_F(KitConnectAssocTest, FurtherValuesAndTheirQueries)
{
    chain(4);
    int count = -1;
    // Without a store for type 1 the count is still 1, and the single value is 0.
    vis_ConnectNumNodeAssoc(c, 1, 2, &count); // no store: one value
    EXPECT_EQ(count, 1);
    EXPECT_EQ(allNode(1, 2), std::vector<int>({0}));
    int flag = -1;
    vis_ConnectAnyNodeAssoc(c, 1, &flag);
    EXPECT_EQ(flag, 0);
    // The primary is 0, so Uni sets 5 as primary. The next 5 is already held, and 6 becomes a
    // further value.
    vis_ConnectUniNodeAssoc(c, 1, 2, 5); // no value: becomes the primary
    vis_ConnectUniNodeAssoc(c, 1, 2, 5); // already held
    vis_ConnectUniNodeAssoc(c, 1, 2, 6);
    vis_ConnectAddNodeAssoc(c, 1, 2, 7);
    // Further values come newest first: 7 was added after 6.
    EXPECT_EQ(allNode(1, 2), std::vector<int>({5, 7, 6}));
    vis_ConnectAnyNodeAssoc(c, 1, &flag);
    EXPECT_EQ(flag, 1);
    // Del keeps the primary 5 and drops the further values.
    vis_ConnectDelNodeAssoc(c, 1, 2);
    EXPECT_EQ(allNode(1, 2), std::vector<int>({5}));
    std::vector<int> all(4);
    // The array holds the primary of each of the 4 nodes, and 0 where none was set.
    vis_ConnectNodeAssocArray(c, 1, all.data());
    EXPECT_EQ(all, std::vector<int>({0, 5, 0, 0}));
    const int set[4] = {9, 8, 7, 6};
    vis_ConnectSetNodeAssocArray(c, 3, 4, set);
    vis_ConnectNodeAssocArray(c, 3, all.data());
    EXPECT_EQ(all, std::vector<int>(set, set + 4));
    // Only three elements exist, so element 3 takes the third value, 7.
    vis_ConnectSetElemAssocArray(c, 2, 3, set);
    EXPECT_EQ(elem(2, 3), 7);
    vis_ConnectAnyElemAssoc(c, 2, &flag);
    EXPECT_EQ(flag, 1);
    // Type 4 was only set on nodes, so no element holds a value of it.
    vis_ConnectAnyElemAssoc(c, 4, &flag);
    EXPECT_EQ(flag, 0);
    expectNoReport();
}

TEST_F(KitConnectAssocTest, ArgumentChecks)
{
    chain(3);
    int n = 0, v[4] = {-5, -5, -5, -5};
    // Each case holds a call, the function expected to report, the error code, the detail text,
    // and whether the error is latched on the connectivity.
    struct Case
    {
        std::function<void()> call;
        const char* name;
        int code;
        const char* detail;
        bool flag;
    };
    const int list[2] = {1, 4};
    // Out-of-range types are enum errors, and indices, counts and ids below 1 are value errors.
    // Setters latch their error; list queries such as NodeAssoc report but leave the latched error
    // at 0.
    const Case cases[] = {
        {[&] { vis_ConnectSetNodeAssoc(c, 45, 1, 1); }, "vis_ConnectSetNodeAssoc", SYS_ERROR_ENUM, "type= 45", true},
        {[&] { vis_ConnectSetNodeAssoc(c, -1, 1, 1); }, "vis_ConnectSetNodeAssoc", SYS_ERROR_ENUM, "type= -1", true},
        {[&] { vis_ConnectSetElemAssoc(c, 2, 0, 1); }, "vis_ConnectSetElemAssoc", SYS_ERROR_VALUE, "index= 0", true},
        {[&] { vis_ConnectAllNodeAssoc(c, 50, 1, &n, v); }, "vis_ConnectAllNodeAssoc", SYS_ERROR_ENUM, "type= 50", true},
        {[&] { vis_ConnectNodeAssoc(c, 1, 0, list, v); }, "vis_ConnectNodeAssoc", SYS_ERROR_VALUE, "nix= 0", false},
        {[&] { vis_ConnectNodeAssoc(c, 1, 2, list, v); }, "vis_ConnectNodeAssoc", SYS_ERROR_VALUE, "ix[1]= 4", false},
        {[&] { vis_ConnectElemAssoc(c, 99, 1, list, v); }, "vis_ConnectElemAssoc", SYS_ERROR_ENUM, "type= 99", true},
        {[&] { vis_ConnectElemAssoc(c, 3, 2, list, v); }, "vis_ConnectElemAssoc", SYS_ERROR_VALUE, "ix[1]= 4", false},
        {[&] { vis_ConnectSetElemEntAssoc(c, 3, 4, 1, 1, 7); }, "vis_ConnectSetElemEntAssoc", SYS_ERROR_ENUM, "enttype= 4", true},
        {[&] { vis_ConnectSetElemEntAssoc(c, 3, 3, 0, 1, 7); }, "vis_ConnectSetElemEntAssoc", SYS_ERROR_VALUE, "index= 0, no= 1", true},
        {[&] { vis_ConnectAddElemEntAssoc(c, 3, 2, 1, 0, 7); }, "vis_ConnectAddElemEntAssoc", SYS_ERROR_VALUE, "index= 1, no= 0", true},
        {[&] { vis_ConnectElemEntAssoc(c, 45, 3, 1, 1, v); }, "vis_ConnectElemEntAssoc", SYS_ERROR_ENUM, "type= 45", true},
        {[&] { vis_ConnectSetPartName(c, 0, "x"); }, "vis_ConnectSetPartName", SYS_ERROR_VALUE, "partid= 0", true},
        {[&] { vis_ConnectSetPartIJK(c, 0, list); }, "vis_ConnectSetPartIJK", SYS_ERROR_VALUE, "partid= 0", true},
        {[&] { vis_ConnectNodeIdTran(c, 53, nullptr, nullptr); }, "vis_ConnectNodeIdTran", SYS_ERROR_ENUM, "oper= 53", true},
    };
    // Each case is checked on its own: the report, then the latched code for setters or 0 for
    // refused queries.
    for (const Case& t : cases) {
        t.call();
        expectReport(t.name, t.code, t.detail);
        EXPECT_EQ(vis_ConnectError(c), t.flag ? t.code : 0) << t.detail;
    }
    // Nothing was written by a refused query.
    EXPECT_EQ(v[0], -5);
}

TEST_F(KitConnectAssocTest, FaceAndEdgeValues)
{
    chain(3);
    int v = -1, n = 0, values[4];
    // Arguments are type, entity kind (3 faces, 2 edges), element, face or edge number, and value.
    // Nothing is stored yet, so the value reads 0 and All gives a single 0.
    vis_ConnectElemEntAssoc(c, 3, 3, 1, 2, &v);
    EXPECT_EQ(v, 0);
    vis_ConnectAllElemEntAssoc(c, 3, 3, 1, 2, &n, values);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(values[0], 0);
    int flag = -1;
    vis_ConnectAnyElemEntAssoc(c, 3, 3, &flag);
    EXPECT_EQ(flag, 0);
    // Set gives face 2 of element 1 its primary, and Add appends 41 after it.
    vis_ConnectSetElemEntAssoc(c, 3, 3, 1, 2, 40);
    vis_ConnectAddElemEntAssoc(c, 3, 3, 1, 2, 41);
    vis_ConnectSetElemEntAssoc(c, 3, 2, 1, 2, 50); // edges are a store of their own
    vis_ConnectElemEntAssoc(c, 3, 3, 1, 2, &v);
    EXPECT_EQ(v, 40);
    vis_ConnectAllElemEntAssoc(c, 3, 3, 1, 2, &n, values);
    EXPECT_EQ(std::vector<int>(values, values + n), std::vector<int>({40, 41}));
    // Once the element has face values, an unset face still counts and reads one 0 value.
    vis_ConnectNumElemEntAssoc(c, 3, 3, 1, 5, &n); // the element has values, face 5 none
    EXPECT_EQ(n, 1);
    vis_ConnectAllElemEntAssoc(c, 3, 3, 1, 5, &n, values);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(values[0], 0);
    vis_ConnectElemEntAssoc(c, 3, 2, 1, 2, &v);
    EXPECT_EQ(v, 50);
    vis_ConnectAnyElemEntAssoc(c, 3, 2, &flag);
    EXPECT_EQ(flag, 1);
    expectNoReport();
}

TEST_F(KitConnectAssocTest, Parts)
{
    const std::string longName(100, 'p');
    // Part ids may be negative. Names beyond 80 characters are cut to 80, as the 81-byte buffer
    // below allows.
    vis_ConnectSetPartName(c, 7, longName.c_str());
    vis_ConnectSetPartName(c, -3, "Wing");
    vis_ConnectSetPartName(c, 7, "Hull"); // replaces, keeps the ordinal
    // Reading an unnamed part writes an empty string over the buffer's old text.
    char name[81] = "junk";
    vis_ConnectPartName(c, 7, name);
    EXPECT_STREQ(name, "Hull");
    vis_ConnectPartName(c, 8, name);
    EXPECT_STREQ(name, "");
    vis_ConnectSetPartName(c, 9, longName.c_str());
    vis_ConnectPartName(c, 9, name);
    EXPECT_EQ(std::string(name), longName.substr(0, 80));
    int n = 0, id = 0;
    // Parts count in the order first named: 7, then -3, then 9, so ordinal 2 is -3.
    vis_ConnectNumPart(c, &n);
    EXPECT_EQ(n, 3);
    vis_ConnectPartIdName(c, 2, &id, name);
    EXPECT_EQ(id, -3);
    EXPECT_STREQ(name, "Wing");
    // An ordinal past the count gives id 0 and an empty name.
    vis_ConnectPartIdName(c, 4, &id, name);
    EXPECT_EQ(id, 0);
    EXPECT_STREQ(name, "");
    const int ijk[3] = {4, 5, 6};
    vis_ConnectSetPartIJK(c, 7, ijk);
    int back[3] = {9, 9, 9};
    vis_ConnectPartIJK(c, 7, back);
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>({4, 5, 6}));
    // A part without an IJK triple reads zeros.
    vis_ConnectPartIJK(c, 1, back);
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>({0, 0, 0}));
    // Only parts given a triple count here, independently of named parts.
    vis_ConnectNumPartIJK(c, &n);
    EXPECT_EQ(n, 1);
    vis_ConnectPartIdIJK(c, 1, &id, back);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(back[2], 6);
    expectNoReport();
}

TEST_F(KitConnectAssocTest, IdLookupsFollowTheIds)
{
    chain(5);
    int index = -1;
    // Without user ids, lookup returns the id itself as the index.
    vis_ConnectNodeIndex(c, 3, &index);
    EXPECT_EQ(index, 3); // no ids yet: ids are indices
    for (int i = 1; i <= 5; ++i)
        vis_ConnectSetNodeAssoc(c, 10, i, 100 + i);
    // Once ids exist, lookup goes through them, and the old identity id 3 no longer resolves.
    vis_ConnectNodeIndex(c, 103, &index);
    EXPECT_EQ(index, 3);
    vis_ConnectNodeIndex(c, 3, &index);
    EXPECT_EQ(index, 0);
    // Lookup follows a changed id: 777 now finds node 4.
    vis_ConnectSetNodeAssoc(c, 10, 4, 777);
    vis_ConnectNodeIndex(c, 777, &index);
    EXPECT_EQ(index, 4);
    const double x[3] = {9, 9, 9};
    vis_ConnectSetCoordsdv(c, 6, x);
    // A node added after the other ids were set is still found.
    vis_ConnectSetNodeAssoc(c, 10, 6, 600);
    vis_ConnectNodeIndex(c, 600, &index);
    EXPECT_EQ(index, 6);

    vis_ConnectElemIndex(c, 2, &index);
    EXPECT_EQ(index, 2);
    vis_ConnectSetElemAssoc(c, 10, 2, 55);
    vis_ConnectElemIndex(c, 55, &index);
    EXPECT_EQ(index, 2);
    // Element -8 is stored, but the lookup returns 0 for it.
    vis_ConnectSetElemAssoc(c, 10, 3, -8);
    vis_ConnectElemIndex(c, -8, &index);
    EXPECT_EQ(index, 0);
    // A new definition forgets the ids.
    vis_ConnectDef(c, 0, 0);
    chain(2);
    vis_ConnectNodeIndex(c, 102, &index);
    EXPECT_EQ(index, 0);
    vis_ConnectNodeIndex(c, 2, &index);
    EXPECT_EQ(index, 2);
    expectNoReport();
}

TEST_F(KitConnectAssocTest, ResolvingNodeIdsInElementLists)
{
    for (int i = 1; i <= 5; ++i) {
        const double x[3] = {static_cast<double>(i), 0, 0};
        vis_ConnectSetCoordsdv(c, i, x);
        // User ids 11..15 are given before any element exists, so the element lists below are
        // written in user ids.
        vis_ConnectSetNodeAssoc(c, 10, i, 10 + i);
    }
    const int lists[4][2] = {{11, 12}, {12, 13}, {13, 14}, {99, 15}};
    for (int e = 1; e <= 4; ++e) {
        vis_ConnectSetTopology(c, e, VIS_SHAPE_LINE, 0, 0, 0);
        vis_ConnectSetElemNode(c, e, lists[e - 1]);
    }
    // Element values of types 30, 28 and 29 also hold node ids, which resolution translates too.
    vis_ConnectSetElemAssoc(c, 30, 1, 13);
    vis_ConnectSetElemAssoc(c, 28, 2, 77);
    vis_ConnectSetElemAssoc(c, 29, 3, 15);
    int e = -1, id = -1;
    // Resolution rewrites lists into indices. It reports element 4 with id 99, which matches no
    // node, and leaves that entry as 99 while converting 15 to 5.
    vis_ConnectResolveElemNode(c, &e, &id);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(id, 99);
    // Node ids 11 and 12 become indices 1 and 2.
    EXPECT_EQ(list(1), std::vector<int>({1, 2}));
    EXPECT_EQ(list(3), std::vector<int>({3, 4}));
    EXPECT_EQ(list(4), std::vector<int>({99, 5}));
    // Ids 13 and 15 resolve to indices 3 and 5. Type 28's 77 matches no node and becomes 0.
    EXPECT_EQ(elem(30, 1), 3);
    EXPECT_EQ(elem(28, 2), 0);
    EXPECT_EQ(elem(29, 3), 5);
    expectNoReport();
}

TEST_F(KitConnectAssocTest, SpanningNodesAndIdTranslations)
{
    const double pts[5][3] = {{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, {5, -1, 0}, {50, 50, 50}};
    for (int i = 1; i <= 5; ++i) {
        vis_ConnectSetCoordsdv(c, i, pts[i - 1]);
        vis_ConnectSetNodeAssoc(c, 10, i, 100 + i);
    }
    // A type 0 value of 0 leaves node 5 out of the translations below.
    vis_ConnectSetNodeAssoc(c, 0, 5, 0); // node 5 takes no part
    vis_IdTran* t = vis_IdTranBegin();
    // Operation 52 with no group fills the translation for entries 1, 2 and 3.
    vis_ConnectNodeIdTran(c, 52, nullptr, t);
    std::vector<int> ids(3);
    const int entries[3] = {1, 2, 3};
    vis_IdTranGetIds(t, 3, entries, ids.data());
    // The entries give nodes 2, 1 and 3. Of the nodes taking part, nodes 1 and 2 lie farthest
    // apart (10). Node 3 lies 3 off their line, against node 4's 1.
    EXPECT_EQ(ids, std::vector<int>({2, 1, 3}));

    vis_Group* g = vis_GroupBegin();
    vis_GroupDef(g, 5, 1, 0);
    vis_GroupSetIndex(g, 2, 1);
    vis_GroupSetIndex(g, 4, 1);
    vis_GroupSetIndex(g, 5, 1);
    // Operation 54 maps nodes of the group to their user ids, and others to 0.
    vis_ConnectNodeIdTran(c, 54, g, t);
    ids.resize(5);
    const int five[5] = {1, 2, 3, 4, 5};
    vis_IdTranGetIds(t, 5, five, ids.data());
    // Nodes 2 and 4 give 102 and 104. Node 5 is in the group but left out by its type 0 value, so
    // it reads 0.
    EXPECT_EQ(ids, std::vector<int>({0, 102, 0, 104, 0}));
    // A group defined with 4 in place of 1 is refused by operation 54, with an empty detail.
    vis_GroupDef(g, 5, 4, 0);
    vis_ConnectNodeIdTran(c, 54, g, t);
    expectReport("vis_ConnectNodeIdTran", SYS_ERROR_VALUE, "");
    // Nodes that all coincide: A and B the first node, no third.
    vis_ConnectDef(c, 0, 0);
    for (int i = 1; i <= 3; ++i)
        vis_ConnectSetCoordsdv(c, i, pts[1]);
    // With three coincident nodes there is no spread, so both ends are node 1 and the third entry
    // is 0.
    vis_ConnectNodeIdTran(c, 52, nullptr, t);
    ids.resize(3);
    vis_IdTranGetIds(t, 3, entries, ids.data());
    EXPECT_EQ(ids, std::vector<int>({1, 1, 0}));
    vis_GroupEnd(g);
    vis_IdTranEnd(t);
}

TEST_F(KitConnectAssocTest, MergingNodes)
{
    const double pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {5, 5, 5}};
    for (int i = 1; i <= 4; ++i) {
        vis_ConnectSetCoordsdv(c, i, pts[i - 1]);
        vis_ConnectSetNodeAssoc(c, 10, i, 100 + i);
    }
    // Type 3 values on nodes 1, 3 and 4 show how merging combines values.
    vis_ConnectSetNodeAssoc(c, 3, 1, 7);
    vis_ConnectSetNodeAssoc(c, 3, 3, 8);
    vis_ConnectSetNodeAssoc(c, 3, 4, 9);
    const int lists[2][2] = {{1, 2}, {3, 4}};
    for (int e = 1; e <= 2; ++e) {
        vis_ConnectSetTopology(c, e, VIS_SHAPE_LINE, 0, 0, 0);
        vis_ConnectSetElemNode(c, e, lists[e - 1]);
    }
    // A kernel is built here so the check on kernnode after the merge shows the merge drops it.
    vis_ConnectKernel(c);
    int index = 0;
    vis_ConnectNodeIndex(c, 104, &index);
    EXPECT_EQ(index, 4);

    vis_IdTran* t = vis_IdTranBegin();
    vis_IdTranDef(t, 4);
    vis_IdTranSetId(t, 3, 1);
    // The map sends node 3 to node 1. Other nodes map to themselves.
    vis_ConnectMergeIdTran(c, t);
    expectNoReport();
    std::vector<int> map(4);
    const int four[4] = {1, 2, 3, 4};
    vis_IdTranGetIds(t, 4, four, map.data());
    // Node 3 disappears and node 4 moves down to 3, giving the map {1, 2, 1, 3} and three nodes.
    EXPECT_EQ(map, std::vector<int>({1, 2, 1, 3}));
    EXPECT_EQ(c->numnode, 3);
    EXPECT_EQ(c->kernnode, 0);
    // Element 2's list {3, 4} becomes {1, 3} under the renumbering.
    EXPECT_EQ(list(2), std::vector<int>({1, 3}));
    double x[3];
    const int three = 3;
    // The new node 3 carries old node 4's coordinates (5, 5, 5).
    vis_ConnectCoordsdv(c, 1, &three, x);
    EXPECT_EQ(std::vector<double>(x, x + 3), std::vector<double>({5, 5, 5}));
    // The kept node 1 keeps its primary 7 and gains the merged node's 8 as a further value. Node
    // 4's 9 moves with it to node 3.
    EXPECT_EQ(allNode(3, 1), std::vector<int>({7, 8}));
    EXPECT_EQ(allNode(3, 3), std::vector<int>({9}));
    EXPECT_EQ(node(10, 1), 101);
    // User ids move with the nodes, so 104 now finds index 3 and 103 finds nothing.
    EXPECT_EQ(node(10, 3), 104);
    vis_ConnectNodeIndex(c, 104, &index);
    EXPECT_EQ(index, 3);
    vis_ConnectNodeIndex(c, 103, &index);
    EXPECT_EQ(index, 0);
    // A chain 4 -> 3 -> 1 ends at 1; a target at or above the node keeps it.
    vis_IdTranDef(t, 3);
    // Node 2 targets itself and stays. Node 3 (old 4) joins node 1.
    vis_IdTranSetId(t, 2, 2);
    vis_IdTranSetId(t, 3, 1);
    vis_ConnectMergeIdTran(c, t);
    map.resize(3);
    vis_IdTranGetIds(t, 3, four, map.data());
    EXPECT_EQ(map, std::vector<int>({1, 2, 1}));
    EXPECT_EQ(c->numnode, 2);
    // Both ends of element 2 now name node 1.
    EXPECT_EQ(list(2), std::vector<int>({1, 1}));
    // Node 1 keeps 7. The incoming 9 goes ahead of 8, newest first, as with Add.
    EXPECT_EQ(allNode(3, 1), std::vector<int>({7, 9, 8}));

    // Nodes beyond the coordinate storage read zeros, also where they move to.
    vis_ConnectDef(c, 0, 0);
    const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, nine[3] = {9, 9, 9};
    vis_ConnectSetCoordsdv(c, 40, zero);
    vis_ConnectSetCoordsdv(c, 1, one);
    vis_ConnectSetCoordsdv(c, 32, nine);
    // Node 40 has zero coordinates and does not extend the storage past node 32.
    ASSERT_EQ(c->coordcap, 32);
    vis_IdTranDef(t, 40);
    vis_IdTranSetId(t, 2, 1);
    // Merging node 2 into 1 shifts every later node down by one.
    vis_ConnectMergeIdTran(c, t);
    const int moved[2] = {31, 32};
    double y[6];
    vis_ConnectCoordsdv(c, 2, moved, y);
    // Old node 32 (9, 9, 9) becomes 31. Old node 33 lay beyond the storage and becomes 32, reading
    // zeros.
    EXPECT_EQ(std::vector<double>(y, y + 6), std::vector<double>({9, 9, 9, 0, 0, 0}));
    vis_IdTranEnd(t);
}

TEST_F(KitConnectAssocTest, StoredAndComputedNormalsAndTangents)
{
    // A unit square (quadrilateral 1), a hexahedron (2) and a curved 3-node line (3).
    const double pts[11][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                               {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    for (int i = 1; i <= 11; ++i)
        vis_ConnectSetCoordsdv(c, i, pts[i - 1]);
    // The quad and the hex share nodes 1..4. The curved line uses nodes 9..11 and is ordered below
    // by natural coordinate.
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 0, 0, 0);
    const int quad[4] = {1, 2, 3, 4};
    vis_ConnectSetElemNode(c, 1, quad);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_HEX, 0, 0, 0);
    const int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetElemNode(c, 2, hex);
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_LINE, 3, 0, 0);
    double nat[9];
    // The list follows the shape's own node order, whatever it is, so each natural point gets the
    // node placed there.
    vis_ShapeNatCoordsdv(VIS_SHAPE_LINE, 3, 0, 0, nat);
    // Nodes 9, 10, 11 sit at natural coordinates -1, 0, 1: x = 1 + r, y = 1 - r^2.
    int line[3];
    for (int k = 0; k < 3; ++k)
        line[k] = nat[3 * k] < -0.5 ? 9 : nat[3 * k] > 0.5 ? 11 : 10;
    vis_ConnectSetElemNode(c, 3, line);

    int flag = -1, nv = -1, ne = -1;
    // Element 0, entity 0 asks whether any normals are stored at all.
    vis_ConnectHasElemNorm(c, 0, 0, &flag);
    EXPECT_EQ(flag, 0);
    std::vector<double> n(3 * 8, -9);
    // Nothing is stored, so the quad's normals are computed: (0, 0, 1) at each of its four nodes
    // in the plane z = 0.
    vis_ConnectElemNormdv(c, 1, 1, n.data());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::vector<double>(n.begin() + 3 * k, n.begin() + 3 * k + 3), std::vector<double>({0, 0, 1}));
    std::vector<double> stored(12, 0.1);
    // Stores four node normals (12 values) on face 3 of the hex.
    vis_ConnectSetElemNormdv(c, 2, 3, stored.data());
    vis_ConnectHasElemNorm(c, 0, 0, &flag);
    EXPECT_EQ(flag, 1);
    vis_ConnectHasElemNorm(c, 2, 3, &flag);
    EXPECT_EQ(flag, 1);
    vis_ConnectHasElemNorm(c, 2, 4, &flag);
    EXPECT_EQ(flag, 0);
    // Reports 12 stored values over 1 face.
    vis_ConnectInqElemNorm(c, &nv, &ne);
    EXPECT_EQ(nv, 12);
    EXPECT_EQ(ne, 1);
    vis_ConnectElemNormdv(c, 2, 3, n.data());
    EXPECT_EQ(n[0], static_cast<double>(0.1f)); // kept at the connectivity's precision
    // A hex has no face 7, and a line element has no face 1; both are operation errors naming
    // element and face. Element 4 does not exist, a value error.
    vis_ConnectSetElemNormdv(c, 2, 7, stored.data());
    expectReport("vis_ConnectSetElemNormdv", SYS_ERROR_OPERATION, "Improper element face id= 2, no= 7");
    vis_ConnectSetElemNormdv(c, 3, 1, stored.data());
    expectReport("vis_ConnectSetElemNormdv", SYS_ERROR_OPERATION, "Improper element face id= 3, no= 1");
    vis_ConnectSetElemNormdv(c, 4, 1, stored.data());
    expectReport("vis_ConnectSetElemNormdv", SYS_ERROR_VALUE, "id= 4");

    std::vector<double> t(9, -9);
    // With x = 1 + r and y = 1 - r², the tangent is (1, -2r) normalised. At r = -1 this is (1,
    // 2)/√5, at 0 it is (1, 0), and at 1 it is (1, -2)/√5.
    vis_ConnectElemTangdv(c, 3, 1, t.data());
    const double s5 = 1 / std::sqrt(5.0);
    const double expected[3][3] = {{s5, 2 * s5, 0}, {1, 0, 0}, {s5, -2 * s5, 0}};
    for (int k = 0; k < 3; ++k) {
        const int at = line[k] - 9;
        for (int m = 0; m < 3; ++m)
            EXPECT_NEAR(t[3 * k + m], expected[at][m], 1e-12);
    }
    // The computed tangent on a hex edge comes out as a unit vector.
    vis_ConnectElemTangdv(c, 2, 1, t.data());
    const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    EXPECT_NEAR(len, 1, 1e-12);
    // A hex has 12 edges, so edge 13 is refused and edge 12 is accepted.
    vis_ConnectSetElemTangdv(c, 2, 13, stored.data());
    expectReport("vis_ConnectSetElemTangdv", SYS_ERROR_OPERATION, "Improper element edge id= 2, no= 13");
    // Two node tangents give 6 stored values on 1 edge.
    vis_ConnectSetElemTangdv(c, 2, 12, stored.data());
    vis_ConnectInqElemTang(c, &nv, &ne);
    EXPECT_EQ(nv, 6);
    EXPECT_EQ(ne, 1);
    vis_ConnectHasElemTang(c, 2, 12, &flag);
    EXPECT_EQ(flag, 1);
    expectNoReport();
}

TEST(KitShapeNormal, NormalsAndPerpendiculars)
{
    struct Case
    {
        double a[3], b[3], v[3];
    };
    // Each case gives a, b and the expected vis_PerpVecdv output.
    for (const Case& t : {Case{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, Case{{2, 0, 0}, {0, 0, 0}, {0, 0, -1}},
                          Case{{0, 0, 3}, {0, 0, 0}, {0, -1, 0}}, Case{{0, 0, 0}, {0, 0, 3}, {0, -1, 0}}}) {
        double v[3];
        vis_PerpVecdv(t.a, t.b, v);
        EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>(t.v, t.v + 3));
    }
    // A flat 5 x 5 Lagrange grid and a flat complete triangle of 5 nodes per edge: every
    // node normal is the plane's.
    std::vector<double> x, n(3 * 25, -1);
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k)
            x.insert(x.end(), {static_cast<double>(k), static_cast<double>(r), 2.0});
    // Orders 5 and 5 with 25 nodes flat at z = 2; a return of 1 means normals were written. Only
    // the z component is checked.
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_QUAD, 5, 5, x.data(), n.data()), 1);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(n[3 * i + 2], 1.0) << i;
    x.clear();
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5 - r; ++k)
            x.insert(x.end(), {static_cast<double>(k), static_cast<double>(r), 0.0});
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_TRI, 5, 5, x.data(), n.data()), 1);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(n[3 * i + 2], 1.0) << i;
    // A polygon takes the normal of its first three nodes; a triangle whose first edges are
    // parallel takes their perpendicular.
    const double pentagon[18] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 1, -1, 0, 0, 0, 0};
    // The first edges (0, 1, 0) and (1, 1, 0) from node 1 cross to (0, 0, -1), which the sixth
    // node also takes.
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_POLYGON, 6, 5, pentagon, n.data()), 1);
    EXPECT_EQ(std::vector<double>(n.begin() + 15, n.begin() + 18), std::vector<double>({0, 0, -1}));
    const double line[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    // Collinear nodes along x give the perpendicular (0, 0, -1), as vis_PerpVecdv gives for (2, 0,
    // 0).
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_TRI, 0, 0, line, n.data()), 1);
    EXPECT_EQ(std::vector<double>(n.begin(), n.begin() + 3), std::vector<double>({0, 0, -1}));
    // Faces of up to four nodes per edge take the normal at each node's natural point: a
    // flat 8-node quadrilateral and 6-node triangle in the plane z = 2 (nodes in local order).
    const double quad8[24] = {0, 0, 2, 2, 0, 2, 2, 1, 2, 0, 1, 2, 1, 0, 2, 2, 0.5, 2, 1, 1, 2, 0, 0.5, 2};
    const double tri6[18] = {0, 0, 2, 1, 0, 2, 0, 1, 2, 0.5, 0, 2, 0.5, 0.5, 2, 0, 0.5, 2};
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_QUAD, 3, 0, quad8, n.data()), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::vector<double>(n.begin() + 3 * i, n.begin() + 3 * i + 3), std::vector<double>({0, 0, 1})) << i;
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_TRI, 3, 0, tri6, n.data()), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::vector<double>(n.begin() + 3 * i, n.begin() + 3 * i + 3), std::vector<double>({0, 0, 1})) << i;
    // Forms without shape functions are not written.
    EXPECT_EQ(vis_ShapeNodeNormalsdv(VIS_SHAPE_TRI, 3, 2, tri6, n.data()), 0);
}

// Builds 300 nodes and 299 elements with ids, further values, face values, parts, a tangent, a
// lookup and a merge, with each allocation failing in turn.
TEST_F(KitConnectAssocTest, AllocationFailuresDoNotLeak)
{
    EXPECT_TRUE(forEachAllocationFailure([&] {
        // Reports left by the previous failing run are cleared first.
        clearReports();
        vis_Connect* t = vis_ConnectBegin();
        if (!t)
            return;
        for (int i = 1; i <= 300; ++i) {
            const double x[3] = {static_cast<double>(i), 0, 0};
            vis_ConnectSetCoordsdv(t, i, x);
            vis_ConnectSetNodeAssoc(t, 10, i, 1000 - i);
            vis_ConnectAddNodeAssoc(t, 3, i, i % 7);
        }
        for (int e = 1; e < 300; ++e) {
            vis_ConnectSetTopology(t, e, VIS_SHAPE_LINE, 0, 0, 0);
            const int nodes[2] = {e, e + 1};
            vis_ConnectSetElemNode(t, e, nodes);
            vis_ConnectSetElemAssoc(t, 2, e, e % 300);
            vis_ConnectSetElemEntAssoc(t, 1, 2, e, 1, e);
        }
        vis_ConnectSetPartName(t, 4, "four");
        const int ijk[3] = {1, 2, 3};
        vis_ConnectSetPartIJK(t, 4, ijk);
        const double tang[6] = {1, 0, 0, 1, 0, 0};
        vis_ConnectSetElemTangdv(t, 5, 1, tang);
        int index = 0;
        vis_ConnectNodeIndex(t, 990, &index);
        vis_IdTran* map = vis_IdTranBegin();
        if (map) {
            vis_IdTranDef(map, 300);
            vis_IdTranSetId(map, 20, 10);
            vis_ConnectMergeIdTran(t, map);
            vis_IdTranEnd(map);
        }
        vis_ConnectEnd(t);
    }));
}

} // namespace

} // namespace connect_assoc_test
