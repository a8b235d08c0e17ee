/*
 * Checks vis_GridFun, a table of callback slots plus a user object that each slot is called with.
 * The first test sets slots by hand: it covers the slot range, calling a slot with the user
 * object, and a scratch buffer sized from the MaxElemNode answer. The rest of the file builds a
 * line mesh in vis_Connect and lets vis_ConnectGridFun fill a table. Through that table it tests
 * the translation of node and element indices to user numbers and the scan for duplicate user
 * numbers, including a scan whose allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/tests/KitTestSupport.h"

namespace grid_fun_test {

namespace {

class KitGridFunTest : public KitTest
{
};

// The user object handed to vis_GridFunSetObj. maxElemNode is what the callbacks report, and calls
// counts the MaxElemNode queries.
struct Mesh
{
    int maxElemNode;
    int calls = 0;
};

void MeshMaxElemNode(void* obj, int* n)
{
    auto* mesh = static_cast<Mesh*>(obj);
    ++mesh->calls;
    *n = mesh->maxElemNode;
}

// Type 1 answers ten times maxElemNode, any other type 0; with 20 that is the 200 checked below.
void MeshNumber(void* obj, int type, int* n)
{
    *n = type == 1 ? static_cast<Mesh*>(obj)->maxElemNode * 10 : 0;
}

TEST_F(KitGridFunTest, SlotsUserObjectAndScratchBuffers)
{
    vis_GridFun* g = vis_GridFunBegin();
    // A fresh table has every slot from 0 to VIS_GRIDFUN_MAX null.
    for (int slot = 0; slot <= VIS_GRIDFUN_MAX; ++slot)
        EXPECT_EQ(g->funcs[slot], nullptr);
    Mesh mesh{20};
    vis_GridFunSetObj(g, &mesh);
    vis_GridFunSet(g, VIS_GRIDFUN_MAXELEMNODE, reinterpret_cast<vis_GridFunc>(&MeshMaxElemNode));
    vis_GridFunSet(g, VIS_GRIDFUN_NUMBER, reinterpret_cast<vis_GridFunc>(&MeshNumber));
    // Type 33 is accepted. Types 0, 34 and -1 are refused with SYS_ERROR_ENUM left on the table,
    // so slot 0 stays null and slot 33 keeps its function.
    vis_GridFunSet(g, 33, reinterpret_cast<vis_GridFunc>(&MeshNumber));
    expectNoReport();
    for (int type : {0, 34, -1}) {
        vis_GridFunSet(g, type, reinterpret_cast<vis_GridFunc>(&MeshMaxElemNode));
        expectReport("vis_GridFunSet", SYS_ERROR_ENUM, ("type= " + std::to_string(type)).c_str());
        EXPECT_EQ(vsy_ObjectError(g), SYS_ERROR_ENUM);
    }
    EXPECT_EQ(g->funcs[0], nullptr);
    EXPECT_EQ(g->funcs[33], reinterpret_cast<vis_GridFunc>(&MeshNumber));

    int n = 0;
    // The slot is cast back to its own signature and called with the table's user object: 20 × 10
    // = 200.
    reinterpret_cast<vis_GridFunNumber*>(g->funcs[VIS_GRIDFUN_NUMBER])(g->obj, 1, &n);
    EXPECT_EQ(n, 200);
    vis_GridFunMaxElemNode(g, &n);
    EXPECT_EQ(n, 20);
    void* buffer = nullptr;
    // The size is the MaxElemNode answer times a times b: 20 × 3 × 8 = 480 bytes, which the caller
    // frees with vsy_Free.
    vis_GridFunMallocElemNode(g, 3, 8, &buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(lastAllocationSize(), 480u);
    vsy_Free(buffer);
    // A negative a is refused and buffer set to null. The report shows n= 20, so MaxElemNode was
    // asked again.
    vis_GridFunMallocElemNode(g, -1, 8, &buffer);
    expectReport("vis_GridFunMallocElemNode", SYS_ERROR_VALUE, "n= 20, a= -1, b= 8");
    EXPECT_EQ(buffer, nullptr);
    // Three queries: one from vis_GridFunMaxElemNode and one from each of the two MallocElemNode
    // calls.
    EXPECT_EQ(mesh.calls, 3);

    // Without a MaxElemNode slot the query reports and leaves n at -5.
    vis_GridFun* empty = vis_GridFunBegin();
    n = -5;
    vis_GridFunMaxElemNode(empty, &n);
    expectReport("vis_GridFunMaxElemNode", SYS_ERROR_NULLOBJECT, "MaxElemNode function");
    EXPECT_EQ(n, -5);
    vis_GridFunEnd(empty);
    vis_GridFunEnd(g);

    // When the first allocation fails, Begin returns null and the report is named GridFun.
    failAllocation(1);
    EXPECT_EQ(vis_GridFunBegin(), nullptr);
    expectReport("GridFun", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

namespace {

// A connectivity of n nodes on a line with user numbers 100 + i and n - 1 line elements
// with user numbers 500 + e, seen through a grid-function table.
struct IdMesh
{
    // c is built before g because members initialise in declaration order; the destructor ends g
    // first.
    vis_Connect* c = vis_ConnectBegin();
    vis_GridFun* g = vis_GridFunBegin();

    // Node i sits at x = i. For n = 6, node 3 has user number 103, and element 5 joins nodes 5 and
    // 6 with user number 505.
    explicit IdMesh(int n)
    {
        for (int i = 1; i <= n; ++i) {
            const double x[3] = {static_cast<double>(i), 0, 0};
            vis_ConnectSetCoordsdv(c, i, x);
            vis_ConnectSetNodeAssoc(c, 10, i, 100 + i);
        }
        for (int e = 1; e < n; ++e) {
            vis_ConnectSetTopology(c, e, VIS_SHAPE_LINE, 0, 0, 0);
            const int nodes[2] = {e, e + 1};
            vis_ConnectSetElemNode(c, e, nodes);
            vis_ConnectSetElemAssoc(c, 10, e, 500 + e);
        }
        // After this call g answers for c through the slots it was given.
        vis_ConnectGridFun(c, g);
    }
    ~IdMesh()
    {
        vis_GridFunEnd(g);
        vis_ConnectEnd(c);
    }
    std::pair<int, int> dups()
    {
        // Both start at -1 so vis_GridFunDupIds must write each flag.
        int nodeflag = -1, elemflag = -1;
        vis_GridFunDupIds(g, &nodeflag, &elemflag);
        return {nodeflag, elemflag};
    }
};

// Counts the calls of the element association slot it stands in for.
int gElemAssocCalls = 0;
// Writes type × 1000 + index, so the output shows the association type asked for: index 7 with
// type 10 gives 10007.
void CountingElemAssoc(void* obj, int type, int n, const int* indices, int* values)
{
    ++gElemAssocCalls;
    for (int i = 0; i < n; ++i)
        values[i] = type * 1000 + indices[i];
    (void)obj;
}

TEST_F(KitGridFunTest, UserNumbersOfNodesAndElements)
{
    IdMesh mesh(6);
    // Absent nodes (index 0) keep the caller's entries.
    const std::vector<int> nodes = {3, 0, 1, 6, 0};
    std::vector<int> ids = {-1, -2, -3, -4, -5};
    vis_GridFunNodeId(mesh.g, 0, 5, nodes.data(), ids.data());
    EXPECT_EQ(ids, (std::vector<int>{103, -2, 101, 106, -5}));
    // Mode 1 copies the indices back, zeros included, where mode 0 left those entries alone.
    vis_GridFunNodeId(mesh.g, 1, 5, nodes.data(), ids.data());
    EXPECT_EQ(ids, nodes);
    // Ids equal to indices in place: nothing to do.
    vis_GridFunNodeId(mesh.g, 1, 5, ids.data(), ids.data());
    EXPECT_EQ(ids, nodes);

    const std::vector<int> elems = {5, 2};
    std::vector<int> eids(2, 0);
    vis_GridFunElemId(mesh.g, 0, 2, elems.data(), eids.data());
    EXPECT_EQ(eids, (std::vector<int>{505, 502}));
    // For elements, mode 1 likewise returns the indices unchanged.
    vis_GridFunElemId(mesh.g, 1, 2, elems.data(), eids.data());
    EXPECT_EQ(eids, elems);
    expectNoReport();

    // Elements are asked in one call, with association type 10.
    vis_GridFun* counting = vis_GridFunBegin();
    // This table has only the element association slot and no user object.
    vis_GridFunSet(counting, VIS_GRIDFUN_ELEMASSOC, reinterpret_cast<vis_GridFunc>(&CountingElemAssoc));
    const std::vector<int> many = {1, 2, 3, 4, 5, 6, 7};
    std::vector<int> out(7, 0);
    gElemAssocCalls = 0;
    vis_GridFunElemId(counting, 0, 7, many.data(), out.data());
    // A single callback call covers all seven elements.
    EXPECT_EQ(gElemAssocCalls, 1);
    EXPECT_EQ(out[6], 10007);
    // A table without the node slot reports and leaves the output alone.
    vis_GridFunNodeId(counting, 0, 7, many.data(), out.data());
    expectReport("vis_GridFunNodeId", SYS_ERROR_NULLOBJECT, "NodeAssoc function");
    EXPECT_EQ(vsy_ObjectError(counting), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(out[6], 10007);
    vis_GridFunEnd(counting);
}

TEST_F(KitGridFunTest, DuplicateUserNumbers)
{
    {
        IdMesh mesh(5);
        // All user numbers are distinct, so neither flag is set.
        EXPECT_EQ(mesh.dups(), std::make_pair(0, 0));
        // Two nodes with user number 7: the elements still get their own scan.
        vis_ConnectSetNodeAssoc(mesh.c, 10, 2, 7);
        vis_ConnectSetNodeAssoc(mesh.c, 10, 4, 7);
        EXPECT_EQ(mesh.dups(), std::make_pair(1, 0));
        // Element 1 now shares 503 with element 3.
        vis_ConnectSetElemAssoc(mesh.c, 10, 1, 503);
        EXPECT_EQ(mesh.dups(), std::make_pair(1, 1));
        // Node 2 goes back to 102, leaving node 4 alone with 7, so only the element repeat
        // remains.
        vis_ConnectSetNodeAssoc(mesh.c, 10, 2, 102);
        EXPECT_EQ(mesh.dups(), std::make_pair(0, 1));
        expectNoReport();
    }
    {
        // Large enough to be scanned in several calls; the repeat is in a later one.
        IdMesh mesh(5000);
        EXPECT_EQ(mesh.dups(), std::make_pair(0, 0));
        // Node 4999 takes node 1's number 101, and element 4001 takes element 2's 502.
        vis_ConnectSetNodeAssoc(mesh.c, 10, 4999, 101);
        vis_ConnectSetElemAssoc(mesh.c, 10, 4001, 502);
        EXPECT_EQ(mesh.dups(), std::make_pair(1, 1));

        // Without memory for the scan the flags stay 0 and the table's error says why.
        failAllocation(1);
        EXPECT_EQ(mesh.dups(), std::make_pair(0, 0));
        EXPECT_EQ(vsy_ObjectError(mesh.g), SYS_ERROR_MEMORY);
        // Only the count of reports is checked here; clearing them lets the next expectation start
        // empty.
        ASSERT_EQ(reports().size(), 1u);
        clearReports();
        // With this failure the report comes from vsy_IntHashDef and names the 5000 entities the
        // hash was sized for.
        failAllocation(2);
        EXPECT_EQ(mesh.dups(), std::make_pair(0, 0));
        EXPECT_EQ(vsy_ObjectError(mesh.g), SYS_ERROR_MEMORY);
        expectReport("vsy_IntHashDef", SYS_ERROR_MEMORY, "nument= 5000");
    }
    // An empty table has nothing to compare.
    vis_GridFun* empty = vis_GridFunBegin();
    int nodeflag = -1, elemflag = -1;
    vis_GridFunDupIds(empty, &nodeflag, &elemflag);
    EXPECT_EQ(nodeflag, 0);
    EXPECT_EQ(elemflag, 0);
    expectNoReport();
    vis_GridFunEnd(empty);
}

} // namespace

} // namespace grid_fun_test
