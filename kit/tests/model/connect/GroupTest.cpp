/*
 * Checks vis_Group, a set of flags per entity whose layout follows the parent and child entity
 * types. A group holds a flag word per entity, or a byte or 16 bits of sub-entity flags, and moves
 * to lists of 32-bit chunks once a sub-entity number outgrows the word. Writes past nument raise
 * it, while reads there give 0. The helpers read words and flags with -99 sentinels and walk the
 * iterator. The tests cover definition, growth, iteration, counts, copying, filling from a
 * vis_IdTran, vis_GroupCheck and allocation failures, and one test compares random flags against a
 * std::set.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitTestSupport.h"

namespace group_test {

namespace {

class KitGroupTest : public KitTest
{
};

// Starts at -99 so a refused read, which leaves the value alone, shows as -99.
int WordOf(vis_Group* g, int index)
{
    int value = -99;
    vis_GroupGetIndex(g, index, &value);
    return value;
}

int FlagOf(vis_Group* g, int index, int no)
{
    int flag = -99;
    vis_GroupGetEntFlag(g, index, no, &flag);
    return flag;
}

// Walks from InitIter until the iterator yields index 0 with value 0. Every entity visited must
// carry a non-zero value, and the indices are returned in visit order.
std::vector<int> Visit(vis_Group* g)
{
    std::vector<int> seen;
    vis_GroupInitIter(g);
    for (;;) {
        int index = -1, value = -1;
        vis_GroupNextIter(g, &index, &value);
        if (index == 0) {
            EXPECT_EQ(value, 0);
            break;
        }
        EXPECT_NE(value, 0);
        seen.push_back(index);
    }
    return seen;
}

TEST_F(KitGroupTest, LayoutsFollowTheEntityTypes)
{
    struct Case
    {
        int parent, child;
        int width, childtype;
        const char* error;
    };
    // Plain entity groups, and elements with child 4 (read back as child 0), have width 1. Faces
    // of elements have width 8, edges of elements 16, and edges of faces 8. Parents 2 and 1 with a
    // child are refused, as are child 1 under elements and child 4 under faces.
    const Case cases[] = {
        {4, 0, 1, 0, nullptr},  {1, 0, 1, 0, nullptr},  {4, 4, 1, 0, nullptr},
        {4, 3, 8, 3, nullptr},  {4, 2, 16, 2, nullptr}, {3, 2, 8, 2, nullptr},
        {2, 3, 0, 0, "parenttype= 2"}, {1, 2, 0, 0, "parenttype= 1"},
        {4, 1, 0, 0, "childtype= 1"},  {3, 4, 0, 0, "childtype= 4"},
    };
    for (const Case& c : cases) {
        // A fresh group starts as parent 4 with width 1.
        vis_Group* g = vis_GroupBegin();
        EXPECT_EQ(g->parenttype, 4);
        EXPECT_EQ(g->width, 1);
        vis_GroupDef(g, 10, c.parent, c.child);
        if (c.error) {
            expectReport("vis_GroupDef", SYS_ERROR_ENUM, c.error);
            EXPECT_EQ(vsy_ObjectError(g), SYS_ERROR_ENUM);
            // No storage until defined again: reads give 0, a write grows what it needs.
            EXPECT_EQ(g->nument, 0);
            EXPECT_EQ(WordOf(g, 3), 0);
            vis_GroupSetIndex(g, 3, 1);
            EXPECT_EQ(WordOf(g, 3), 1);
        } else {
            expectNoReport();
            int nument = 0, parent = 0, child = -1;
            vis_GroupInq(g, &nument, &parent, &child);
            EXPECT_EQ(nument, 10);
            EXPECT_EQ(parent, c.parent);
            EXPECT_EQ(child, c.childtype);
            EXPECT_EQ(g->width, c.width);
            EXPECT_EQ(g->maxno, c.width);
        }
        vis_GroupEnd(g);
    }
    // A refused redefinition with nument -1 keeps the flag already set on entity 2.
    vis_Group* g = vis_GroupBegin();
    vis_GroupDef(g, 4, 4, 0);
    vis_GroupSetIndex(g, 2, 1);
    vis_GroupDef(g, -1, 4, 0);
    expectReport("vis_GroupDef", SYS_ERROR_VALUE, "nument= -1");
    EXPECT_EQ(WordOf(g, 2), 1);
    vis_GroupEnd(g);
}

TEST_F(KitGroupTest, FlagWordsIterationAndCounts)
{
    vis_Group* g = vis_GroupBegin();
    vis_GroupDef(g, 20, 4, 0);
    // In a width-1 group a non-zero value flags the entity: 5 reads back as 1, and -1 flags entity
    // 17 too.
    vis_GroupSetIndex(g, 3, 5);
    vis_GroupSetIndex(g, 17, -1);
    EXPECT_EQ(WordOf(g, 3), 1);
    EXPECT_EQ(Visit(g), (std::vector<int>{3, 17}));
    // Setting beyond nument raises it; reading beyond gives 0.
    vis_GroupSetIndex(g, 100000, 1);
    EXPECT_EQ(g->nument, 100000);
    EXPECT_EQ(WordOf(g, 99999), 0);
    EXPECT_EQ(WordOf(g, 100001), 0);
    EXPECT_EQ(Visit(g), (std::vector<int>{3, 17, 100000}));
    int flagged = -1, sub = -1;
    // Three flagged entities and no sub-entity flags, the width being 1.
    vis_GroupCount(g, &flagged, &sub);
    EXPECT_EQ(flagged, 3);
    EXPECT_EQ(sub, 0);
    int num = -1, maxno = -1;
    // A plain flag counts as one sub-entity, with 1 the highest.
    vis_GroupNumEntFlag(g, 17, &num, &maxno);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(maxno, 1);
    vis_GroupSetIndex(g, 3, 0);
    EXPECT_EQ(Visit(g), (std::vector<int>{17, 100000}));
    EXPECT_EQ(vis_GroupBit(g, 17), 1);
    EXPECT_EQ(vis_GroupBit(g, 18), 0);
    // A null group answers 1 for any entity from both vis_GroupBit and vis_GroupIndexFlag.
    EXPECT_EQ(vis_GroupBit(nullptr, 18), 1);
    EXPECT_EQ(vis_GroupIndexFlag(nullptr, 18), 1);

    // All flags entities 1..nument only: an entity added later starts clear.
    vis_GroupDef(g, 13, 1, 0);
    // After the redefinition to 13 nodes the old flags on 17 and 100000 no longer show, and All
    // flags exactly 13.
    vis_GroupAll(g);
    vis_GroupCount(g, &flagged, &sub);
    EXPECT_EQ(flagged, 13);
    // Clearing entity 15 still raises nument to 15. Entity 14 in between reads 0, and the count
    // stays 13 until All runs again over 1 to 15.
    vis_GroupSetIndex(g, 15, 0);
    EXPECT_EQ(WordOf(g, 14), 0);
    vis_GroupCount(g, &flagged, &sub);
    EXPECT_EQ(flagged, 13);
    vis_GroupAll(g);
    EXPECT_EQ(Visit(g).size(), 15u);
    vis_GroupClear(g);
    EXPECT_EQ(Visit(g), std::vector<int>{});

    vis_GroupSetIndex(g, 0, 1);
    expectReport("vis_GroupSetIndex", SYS_ERROR_VALUE, "index= 0");
    // The refused read leaves the -99 sentinel.
    EXPECT_EQ(WordOf(g, 0), -99);
    expectReport("vis_GroupGetIndex", SYS_ERROR_VALUE, "index= 0");
    vis_GroupNumEntFlag(g, -2, &num, &maxno);
    expectReport("vis_GroupNumEntFlag", SYS_ERROR_VALUE, "index= -2");
    vis_GroupNthEntFlag(g, 0, 1, &num);
    expectReport("vis_GroupNthEntFlag", SYS_ERROR_VALUE, "index= 0");
    expectNoReport();
    vis_GroupEnd(g);
}

TEST_F(KitGroupTest, SubEntityFlagsAndChunkLists)
{
    vis_Group* g = vis_GroupBegin();
    // Faces of elements: one byte of flags per element.
    vis_GroupDef(g, 5, 4, 3);
    vis_GroupSetEntFlag(g, 2, 1, 1);
    vis_GroupSetEntFlag(g, 2, 3, 1);
    vis_GroupSetEntFlag(g, 4, 6, 1);
    // Sub-faces 1 and 3 are bits 0 and 2, so the word is 1 + 4 = 5.
    EXPECT_EQ(WordOf(g, 2), 5);
    // While the width is 8, sub-face 9 reads 0 without a report.
    EXPECT_EQ(FlagOf(g, 2, 9), 0);
    expectNoReport();
    int num = 0, maxno = 0;
    vis_GroupNumEntFlag(g, 2, &num, &maxno);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(maxno, 3);
    // NthEntFlag counts flagged sub-entities numbered up to n. With 1 and 3 flagged, up to 2 gives
    // 1 and up to 30 gives 2.
    vis_GroupNthEntFlag(g, 2, 2, &num);
    EXPECT_EQ(num, 1);
    vis_GroupNthEntFlag(g, 2, 30, &num);
    EXPECT_EQ(num, 2);
    // Only the low byte is kept, so 0x1FF becomes 0xFF.
    vis_GroupSetIndex(g, 1, 0x1FF);
    EXPECT_EQ(WordOf(g, 1), 0xFF);
    EXPECT_EQ(vis_GroupIndexFlag(g, 1), -1); // the byte read as signed

    // Sub-entity 9 does not fit a byte: the group moves to chunk lists.
    vis_GroupSetEntFlag(g, 2, 9, 1);
    // The flags from the byte carry over into the chunks, and entity 1's 0xFF makes sub-face 8
    // flagged.
    EXPECT_EQ(g->width, 32);
    EXPECT_EQ(FlagOf(g, 2, 1), 1);
    EXPECT_EQ(FlagOf(g, 2, 3), 1);
    EXPECT_EQ(FlagOf(g, 2, 9), 1);
    EXPECT_EQ(FlagOf(g, 4, 6), 1);
    EXPECT_EQ(FlagOf(g, 1, 8), 1);
    vis_GroupNumEntFlag(g, 2, &num, &maxno);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(maxno, 9);
    // Far sub-entities chain further chunks; a new entity beyond nument gets its own.
    vis_GroupSetEntFlag(g, 2, 70, 1);
    vis_GroupSetEntFlag(g, 7, 33, 1);
    EXPECT_EQ(g->nument, 7);
    EXPECT_EQ(WordOf(g, 7), 1); // the first chunk that is not zero
    vis_GroupNumEntFlag(g, 2, &num, &maxno);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(maxno, 70);
    // With 1, 3, 9 and 70 flagged on entity 2, up to 69 gives 3 and up to 70 gives 4.
    vis_GroupNthEntFlag(g, 2, 69, &num);
    EXPECT_EQ(num, 3);
    vis_GroupNthEntFlag(g, 2, 70, &num);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(Visit(g), (std::vector<int>{1, 2, 4, 7}));
    int flagged = 0, sub = 0;
    vis_GroupCount(g, &flagged, &sub);
    EXPECT_EQ(flagged, 4);
    // Entity 1 has eight flags from 0xFF, entity 2 has four (1, 3, 9, 70), and entities 4 and 7
    // have one each.
    EXPECT_EQ(sub, 8 + 4 + 1 + 1);
    // Clearing a set flag, or one on an entity holding none, leaves both reading 0.
    vis_GroupSetEntFlag(g, 2, 70, 0);
    vis_GroupSetEntFlag(g, 3, 90, 0);
    EXPECT_EQ(FlagOf(g, 2, 70), 0);
    EXPECT_EQ(FlagOf(g, 3, 90), 0);

    vis_GroupSetEntFlag(g, 0, 1, 1);
    expectReport("vis_GroupSetEntFlag", SYS_ERROR_VALUE, "index= 0");
    vis_GroupSetEntFlag(g, 1, 0, 1);
    expectReport("vis_GroupSetEntFlag", SYS_ERROR_VALUE, "no= 0");
    // The refused read leaves the -99 sentinel.
    EXPECT_EQ(FlagOf(g, 1, 0), -99);
    expectReport("vis_GroupGetEntFlag", SYS_ERROR_VALUE, "no= 0");

    vis_GroupClear(g);
    vis_GroupCount(g, &flagged, &sub);
    EXPECT_EQ(flagged, 0);
    // All after Clear sets the sub-entities of the existing chunks, including sub-face 1 of entity
    // 5, which never had a flag.
    vis_GroupAll(g);
    EXPECT_EQ(FlagOf(g, 2, 40), 1); // every existing chunk
    EXPECT_EQ(FlagOf(g, 5, 1), 1);
    expectNoReport();
    vis_GroupEnd(g);
}

TEST_F(KitGroupTest, SubEntityFlagsAgreeWithASet)
{
    // Random flags on edge groups (16 bits) and face groups that grow into chunk lists.
    for (int maxNo : {16, 8, 100}) {
        SCOPED_TRACE(maxNo);
        // The seed depends only on maxNo, so every run repeats the same steps.
        std::mt19937 rng(static_cast<unsigned>(maxNo));
        // Indices reach 400, past the 300 defined, so writes also grow the group.
        std::uniform_int_distribution<int> index(1, 400);
        std::uniform_int_distribution<int> no(1, maxNo);
        vis_Group* g = vis_GroupBegin();
        vis_GroupDef(g, 300, 4, maxNo == 16 ? 2 : 3);
        std::set<std::pair<int, int>> model;
        for (int k = 0; k < 5000; ++k) {
            // Every fourth step clears a flag and the others set one; the std::set follows each
            // step.
            const int i = index(rng), n = no(rng), flag = k % 4 != 0;
            vis_GroupSetEntFlag(g, i, n, flag);
            if (flag)
                model.insert({i, n});
            else
                model.erase({i, n});
        }
        // The set yields sub-entity numbers in ascending order per entity, so back() is the
        // highest. byEntity[i] below also adds empty lists, which flaggedEntities skips.
        std::map<int, std::vector<int>> byEntity;
        for (const auto& p : model)
            byEntity[p.first].push_back(p.second);
        for (int i = 1; i <= 400; ++i) {
            const std::vector<int>& nos = byEntity[i];
            int num = -1, highest = -1;
            vis_GroupNumEntFlag(g, i, &num, &highest);
            ASSERT_EQ(num, static_cast<int>(nos.size())) << i;
            ASSERT_EQ(highest, nos.empty() ? 0 : nos.back()) << i;
            for (int n = 1; n <= maxNo; ++n)
                ASSERT_EQ(vis_GroupEntFlag(g, i, n), model.count({i, n}) ? 1 : 0) << i << " " << n;
        }
        std::vector<int> flaggedEntities;
        for (const auto& e : byEntity)
            if (!e.second.empty())
                flaggedEntities.push_back(e.first);
        EXPECT_EQ(Visit(g), flaggedEntities);
        int flagged = 0, sub = 0;
        vis_GroupCount(g, &flagged, &sub);
        EXPECT_EQ(flagged, static_cast<int>(flaggedEntities.size()));
        EXPECT_EQ(sub, static_cast<int>(model.size()));

        // The copy must hold every flag and give the same sub-entity count.
        vis_Group* copy = vis_GroupBegin();
        vis_GroupCopy(copy, g);
        for (const auto& p : model)
            ASSERT_EQ(vis_GroupEntFlag(copy, p.first, p.second), 1);
        vis_GroupCount(copy, &flagged, &sub);
        EXPECT_EQ(sub, static_cast<int>(model.size()));
        expectNoReport();
        vis_GroupEnd(copy);
        vis_GroupEnd(g);
    }
}

TEST_F(KitGroupTest, CopyIdTranCheckAndAttributes)
{
    vis_Group* src = vis_GroupBegin();
    vis_GroupDef(src, 6, 4, 0);
    vis_GroupSetIndex(src, 4, 1);
    vis_GroupSetName(src, "ELSET");
    vis_GroupSetIdent(src, 3);
    vis_GroupSetType(src, 7);
    vis_GroupSetSpec(src, 8);
    // The user int is set but never read back here.
    vis_GroupSetUserInt(src, 1);
    vis_Group* copy = vis_GroupBegin();
    vis_GroupCopy(copy, src);
    char name[81];
    vis_GroupGetName(copy, name);
    EXPECT_EQ(std::string(name), "ELSET");
    int value = 0;
    vis_GroupGetIdent(copy, &value);
    EXPECT_EQ(value, 3);
    vis_GroupGetType(copy, &value);
    EXPECT_EQ(value, 7);
    vis_GroupGetSpec(copy, &value);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(Visit(copy), (std::vector<int>{4}));
    vis_Group* unnamed = vis_GroupBegin();
    vis_Group* fresh = vis_GroupBegin();
    // A copy of a group that was never named reads an empty name and keeps its name pointer null.
    vis_GroupCopy(fresh, unnamed);
    vis_GroupGetName(fresh, name);
    EXPECT_EQ(std::string(name), "");
    EXPECT_EQ(fresh->name, nullptr);

    // Set members into groups.
    vis_IdTran* nodes = vis_IdTranBegin();
    // A node IdTran with ids 9, 0 and 2 and a name.
    vis_IdTranSetEntType(nodes, 1, 0);
    vis_IdTranAddId(nodes, 9);
    vis_IdTranAddId(nodes, 0);
    vis_IdTranAddId(nodes, 2);
    vis_IdTranSetName(nodes, "NSET");
    vis_Group* faces = vis_GroupBegin();
    vis_GroupDef(faces, 10, 4, 3);
    // A face group refuses a node IdTran, and a parent-3 group refuses an edge IdTran of parent 4.
    vis_GroupIdTran(faces, nodes);
    expectReport("vis_GroupIdTran", SYS_ERROR_OPERATION, "Group child entity mismatch");
    vis_Group* faceEdges = vis_GroupBegin();
    vis_GroupDef(faceEdges, 10, 3, 2);
    vis_IdTran* edges = vis_IdTranBegin();
    vis_IdTranSetEntType(edges, 4, 2);
    vis_GroupIdTran(faceEdges, edges);
    expectReport("vis_GroupIdTran", SYS_ERROR_OPERATION, "Group parent entity improper");
    vis_Group* nodeGroup = vis_GroupBegin();
    vis_GroupDef(nodeGroup, 4, 1, 0);
    vis_GroupSetIndex(nodeGroup, 1, 1);
    // Entity 1, set before, stays flagged and ids 9 and 2 are added, while 0 adds nothing. The
    // group also takes the IdTran's name.
    vis_GroupIdTran(nodeGroup, nodes); // not cleared first
    EXPECT_EQ(Visit(nodeGroup), (std::vector<int>{1, 2, 9}));
    vis_GroupGetName(nodeGroup, name);
    EXPECT_EQ(std::string(name), "NSET");

    int err = 0;
    // vis_GroupCheck returns 1 and sets err on failure, 0 on a pass; a null group fails with
    // SYS_ERROR_NULLOBJECT.
    EXPECT_EQ(vis_GroupCheck(nullptr, 0, 0, 0, &err), 1);
    EXPECT_EQ(err, SYS_ERROR_NULLOBJECT);
    err = 0;
    // Zeros for nument, parent and child are not compared, so this passes. A child type of 2
    // against the group's 3 fails with SYS_ERROR_VALUE.
    EXPECT_EQ(vis_GroupCheck(faces, 0, 0, 0, &err), 0);
    EXPECT_EQ(vis_GroupCheck(faces, 10, 4, 3, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(vis_GroupCheck(faces, 0, 0, 2, &err), 1);
    EXPECT_EQ(err, SYS_ERROR_VALUE);
    expectNoReport();
    for (vis_Group* g : {src, copy, unnamed, fresh, faces, faceEdges, nodeGroup})
        vis_GroupEnd(g);
    vis_IdTranEnd(nodes);
    vis_IdTranEnd(edges);
}

TEST_F(KitGroupTest, FailedAllocationsKeepTheGroupUsable)
{
    failAllocation(1);
    EXPECT_EQ(vis_GroupBegin(), nullptr);
    expectReport("Group", SYS_ERROR_MEMORY, "Creation Failure");

    vis_Group* g = nullptr;
    // The body runs under allocation failures, and the second function ends the group after each
    // run. Reports are cleared at the start of each run because earlier failures leave some
    // behind.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            clearReports();
            g = vis_GroupBegin();
            if (!g)
                return;
            vis_GroupDef(g, 50, 4, 3);
            // Entities reach 20000, far past nument 50, so writes keep growing storage; sub-faces
            // 1 to 8 fit the byte.
            for (int i = 1; i <= 20000; i += 7)
                vis_GroupSetEntFlag(g, i, i % 8 + 1, 1);
            vis_GroupSetEntFlag(g, 3, 40, 1); // chunk lists
            // Numbers up to 90 need several chunks per entity.
            for (int i = 1; i <= 20000; i += 5)
                vis_GroupSetEntFlag(g, i, i % 90 + 1, 1);
            vis_GroupAll(g);
            int flagged = 0, sub = 0;
            vis_GroupCount(g, &flagged, &sub);
            // Whichever allocation failed, the flagged count never exceeds nument.
            ASSERT_LE(flagged, g->nument);
        },
        [&] {
            vis_GroupEnd(g);
            g = nullptr;
        }));
    clearReports();
}

} // namespace

} // namespace group_test
