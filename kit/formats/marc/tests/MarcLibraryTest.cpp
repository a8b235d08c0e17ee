// The Marc library: its tables, the model blocks in every form and byte order, the
// operations and their failures, split jobs, remesh sections and contact bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/marc/tests/MarcTestFiles.h"
#include "kit/formats/marc/vdm_MarcElemTable.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_GProp.h"

namespace marc_library_test {

namespace {

using namespace marctest;

// Association numbers handed to elemAssoc; the tests read each one back for a known element, e.g.
// kExtType gives type 7 and kUserId gives id 101 for the first element of MainJob.
const int kExtType = 8, kUserId = 10, kKind = 0, kNameA = 31, kDomain = 42;

TEST(MarcTables, RowsAsTheFormatDescribesThem)
{
    // Type, then shape, maxi, maxj, maxk, kind, 2-D, map, rule, csys.
    const int rows[][10] = {
        {7, 7, 2, 0, 0, 1, 0, 0, 30, 0},    {97, 1, 2, 0, 0, 7, 0, -1, 0, 0},   {243, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {99, -1, 0, 0, 0, 0, 0, 0, 0, 0},   {4, 3, 0, 0, 0, 2, 0, 0, 20, -24},  {9, 1, 2, 0, 0, 5, 0, 0, 1, -1},
        {106, 7, 3, 3, 3, 6, 0, 2, 33, 0},  {154, 3, 3, 0, 0, 1, 3, 1, 8, 0},   {203, 6, 3, 0, 0, 1, 0, 0, 35, 0},
        {172, 1, 2, 0, 0, 14, 3, 0, 0, 0},  {21, 7, 3, 0, 0, 1, 0, 0, 32, 0},   {11, 3, 2, 0, 0, 1, 1, 0, 16, 0},
    };
    // Column 0 of each row indexes vdm_MarcElemTypes; the other nine are compared field by field,
    // and the "column" message counts from 0 for shape.
    for (const auto& r : rows) {
        // Tags any failure with the element type, so a bad row is named by its type rather than
        // its position in rows.
        SCOPED_TRACE(r[0]);
        const vdm_MarcElemType& t = vdm_MarcElemTypes[r[0]];
        const int got[9] = {t.shape, t.maxi, t.maxj, t.maxk, t.kind, t.twod, t.map, t.rule, t.csys};
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(got[k], r[k + 1]) << "column " << k;
    }
    // Counts the types 1 to VDM_MARC_NUMTYPES that have no shape; the table is indexed from 1, so
    // entry 0 is not counted.
    int none = 0;
    for (int type = 1; type <= VDM_MARC_NUMTYPES; ++type)
        none += vdm_MarcElemTypes[type].shape == VIS_SHAPE_NONE;
    EXPECT_EQ(none, 22);
    // Rules: shape, code, points and their order.
    EXPECT_EQ(vdm_MarcRules[30].points, 8);
    // Rule 30 has no order table; the rules checked below do, and their first `points` entries are
    // read through the pointer.
    EXPECT_EQ(vdm_MarcRules[30].order, nullptr);
    EXPECT_EQ(vdm_MarcRules[24].code, -6);
    EXPECT_EQ(vdm_MarcRules[24].points, 28);
    // Building a vector from order requires a non-null table holding at least that many entries,
    // seven here for rule 14.
    EXPECT_EQ(std::vector<int>(vdm_MarcRules[14].order, vdm_MarcRules[14].order + 7),
              (std::vector<int>{0, 6, 4, 5, 3, 1, 2}));
    EXPECT_EQ(std::vector<int>(vdm_MarcRules[36].order, vdm_MarcRules[36].order + 6),
              (std::vector<int>{1, 2, 0, 4, 5, 3}));
    EXPECT_EQ(vdm_MarcRules[35].points, 21);
    // Index 20 is the last of rule 35's 21 points.
    EXPECT_EQ(vdm_MarcRules[35].order[20], 14);
    EXPECT_EQ(vdm_MarcRules[9].shape, VIS_SHAPE_NONE);
}

// Adds readers for the title, the packed element name and the named sets of the current library to
// the fixture's helpers.
class MarcLibraryTest : public MarcLibFixture
{
protected:
    std::string title()
    {
        // The zero fill keeps the text terminated if vis_GPropValueString writes nothing, so a
        // missing title comes back as "".
        char text[256] = {};
        vis_GPropValueString(m_lib->current->gprop, 3, text);
        return text;
    }
    std::string nameA(int e)
    {
        // This association holds four characters packed into one int.
        const int v = elemAssoc(kNameA, e);
        char text[5] = {};
        // memcpy keeps the bytes in memory order, and the fifth zero byte ends the string; for
        // type 7 this gives "7   ".
        std::memcpy(text, &v, 4);
        return text;
    }
    // The members of the set of that name.
    std::vector<int> set(bool elements, const char* name)
    {
        // Looks the name up in the element or node set dictionary of the current library, so a
        // sub-library's sets are searched once it is entered.
        void* found = nullptr;
        vsy_DictionaryLookup(elements ? m_lib->current->elemsetnames : m_lib->current->nodesetnames, name, &found);
        std::vector<int> out;
        // A missing name gives {-1}, which tells it apart from a set that exists but is empty.
        if (!found)
            return {-1};
        auto* s = static_cast<vis_IdTran*>(found);
        int n = 0;
        // Positions in a vis_IdTran run from 1 to the count, so the loop below reads ids 1 to n.
        vis_IdTranCount(s, 0, &n);
        for (int k = 1; k <= n; ++k) {
            int id = 0;
            vis_IdTranGetId(s, k, &id);
            out.push_back(id);
        }
        return out;
    }
};

// Reads the same job in every form and byte order and expects identical results from each.
TEST_F(MarcLibraryTest, MainJobInEveryFormAndByteOrder)
{
    // The formatted form is tried only unswapped, so five cases cover all the combinations.
    const struct
    {
        Form form;
        bool swapped;
    } cases[] = {{Form::Formatted, false}, {Form::Stream, false}, {Form::Stream, true},
                 {Form::Records, false},   {Form::Records, true}};
    for (const auto& c : cases) {
        // form * 10 + swapped gives each case its own trace number, as long as the forms have
        // distinct values.
        SCOPED_TRACE(static_cast<int>(c.form) * 10 + c.swapped);
        // Formatted bytes go into a .t19 file and binary bytes into a .t16 file.
        ASSERT_EQ(open(MainJob().bytes(c.form, c.swapped), c.form == Form::Formatted ? "job.t19" : "job.t16"), 0);
        expectNoReport();
        EXPECT_EQ(entities(1), 12);
        EXPECT_EQ(entities(4), 3);
        EXPECT_EQ(title(), "Block job");
        // The type-7 hexahedron: eight points of rule 30, its type and id.
        EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_HEX, 2, 0, 0}));
        EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        // The hexahedron's integration point count equals the eight points of rule 30 checked in
        // MarcTables.
        int eip = 0;
        vis_ConnectNumEIP(connect(), 1, &eip);
        EXPECT_EQ(eip, 8);
        EXPECT_EQ(elemAssoc(kExtType, 1), 7);
        EXPECT_EQ(elemAssoc(kUserId, 1), 101);
        EXPECT_EQ(nameA(1), "7   ");
        EXPECT_EQ(elemAssoc(kKind, 1), 1);
        // Type 0 holds no element; type 250 is a point of kind 10 with the nodes before the 0.
        EXPECT_EQ(topology(2), (std::vector<int>{VIS_SHAPE_POINT, 2, 0, 0}));
        EXPECT_EQ(elemNodes(2), (std::vector<int>{9, 10}));
        EXPECT_EQ(elemAssoc(kKind, 2), 10);
        EXPECT_EQ(elemAssoc(kUserId, 2), 103);
        // Positions 2 and 3 of elempos read 0 and 2, so its entries are not consecutive across the
        // element records.
        ASSERT_NE(m_lib->elempos, nullptr);
        int index = -1;
        vis_IdTranGetId(m_lib->elempos, 2, &index);
        EXPECT_EQ(index, 0);
        vis_IdTranGetId(m_lib->elempos, 3, &index);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(topology(3), (std::vector<int>{VIS_SHAPE_QUAD, 2, 0, 0}));
        EXPECT_EQ(elemNodes(3), (std::vector<int>{9, 10, 11, 12}));
        EXPECT_EQ(coords(12), (std::vector<double>{2.5, 1.25, -0.5}));
        EXPECT_EQ(set(false, "TOP"), (std::vector<int>{5, 6, 7, 8}));
        EXPECT_EQ(set(true, "SOLID"), (std::vector<int>{1}));
        // Each named set also becomes a SET dataset numbered from 1.
        EXPECT_GE(datasetIndex("SET.NODE.T:1"), 0);
        EXPECT_GE(datasetIndex("SET.ELEM.T:1"), 0);
        // MainJob has no remesh section, so no REMESH.L dataset exists.
        EXPECT_EQ(datasetIndex("REMESH.L:1"), -1);
        // Data function integer 1 is expected to be 3 after the open.
        int progress = 0;
        vdm_DataFunGetInteger(m_df, 1, &progress);
        EXPECT_EQ(progress, 3);
        expectLoadedModel();
    }
}

TEST_F(MarcLibraryTest, OperationsAndTheirFailures)
{
    const std::string path = write("job.t16", MainJob().bytes(Form::Stream));
    int value = 0;
    // GetString writes into a buffer of VDM_MARCLIB_PROGRESS characters.
    char text[VDM_MARCLIB_PROGRESS];
    vdm_Library* none = nullptr;
    // Each entry pairs a call with the function, error number and detail it must report through
    // m_lib->ierr; these run with no library open.
    expectFailures(
        {
            {"vdm_MarcLibOpen", 8, "Multiple domains not supported",
             [&] { vdm_MarcLibOpen(m_lib, 1, path.c_str(), 27); }},
            {"vdm_MarcLibOpen", 2, "type= 26", [&] { vdm_MarcLibOpen(m_lib, 0, path.c_str(), 26); }},
            {"vdm_MarcLibClose", 8, "Library not open", [&] { vdm_MarcLibClose(m_lib); }},
            {"vdm_MarcLibOpen", 6, ("filename= " + m_dir + "/none.t16").c_str(),
             [&] { vdm_MarcLibOpen(m_lib, 0, (m_dir + "/none.t16").c_str(), 27); }},
            {"vdm_MarcLibAppend", 8, "Not supported", [&] { vdm_MarcLibAppend(m_lib, path.c_str(), 27); }},
            {"vdm_MarcLibSetMode", 2, "mode= 3", [&] { vdm_MarcLibSetMode(m_lib, 3, 0); }},
            {"vdm_MarcLibSetStatus", 8, "status= 2", [&] { vdm_MarcLibSetStatus(m_lib, 2); }},
            {"vdm_MarcLibGetNumEntities", 2, "entitytype= 2", [&] { vdm_MarcLibGetNumEntities(m_lib, 2, &value); }},
            {"vdm_MarcLibGetInteger", 2, "type= 2", [&] { vdm_MarcLibGetInteger(m_lib, 2, &value); }},
            {"vdm_MarcLibGetString", 2, "type= 1", [&] { vdm_MarcLibGetString(m_lib, 1, text); }},
        },
        &m_lib->ierr);
    // After all these failures no format is recorded as open.
    EXPECT_EQ(m_lib->openformat, 0);
    (void)none;
    // The second group needs an open library, so that "already open" and the dataset checks can be
    // reached.
    ASSERT_EQ(openPath(path), 0);
    // Dataset indices run from 0 to n - 1, so idst = n is the first out of range.
    const int n = numDatasets();
    std::vector<int> buffer(64);
    expectFailures(
        {
            {"vdm_MarcLibOpen", 8, "Library already open", [&] { vdm_MarcLibOpen(m_lib, 0, path.c_str(), 27); }},
            {"vdm_MarcLibLibDataset", 2, "oper= 5", [&] { vdm_MarcLibLibDataset(m_lib, 5, 0); }},
            {"vdm_MarcLibLibDataset", 1, ("idst= " + std::to_string(n)).c_str(),
             [&] { vdm_MarcLibLibDataset(m_lib, 1, n); }},
            {"vdm_MarcLibLibDataset", 8, "Dataset is not library", [&] { vdm_MarcLibLibDataset(m_lib, 1, 0); }},
            {"vdm_MarcLibReadDataset", 1, "idst= -1", [&] { vdm_MarcLibReadDataset(m_lib, -1, buffer.data()); }},
            {"vdm_MarcLibSetStatus", 8, "status= 1", [&] { vdm_MarcLibSetStatus(m_lib, 1); }},
        },
        &m_lib->ierr);
    // Without sub-libraries, moving up keeps the library itself current.
    vdm_MarcLibLibDataset(m_lib, 2, 0);
    vdm_MarcLibLibDataset(m_lib, 3, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    expectNoReport();
    // The caller may keep the connectivity.
    vis_Connect* kept = connect();
    // Mode 2 set to 1 before closing keeps the connectivity alive after the library ends.
    vdm_MarcLibSetMode(m_lib, 2, 1);
    vdm_DataFunClose(m_df);
    vdm_MarcLibEnd(m_lib);
    // A new library is bound to m_df so the fixture still has one to end at teardown.
    m_lib = vdm_MarcLibBegin();
    vdm_MarcLibDataFun(m_lib, m_df);
    // The kept connectivity is now the test's own to end.
    vis_ConnectEnd(kept);
}

TEST_F(MarcLibraryTest, FilesThatAreNoPostFileOrHoldNoModel)
{
    // Plain text is no post file: error 12, reported with the default file name job.t16.
    EXPECT_EQ(open("just some text\n"), 12);
    expectReport("vdm_MarcLibOpen", 12, ("filename= " + m_dir + "/job.t16").c_str());
    EXPECT_EQ(m_lib->openformat, 0);
    // The first block is taken as the title block: a file that starts with its model header
    // has no title and its header is not read, so nothing is defined.
    Post p;
    ModelHeader(p, 2, 0, 8, 3);
    p.block(50800, "nodes");
    p.ints({1});
    p.floats({0, 0, 0});
    // The only nodes follow a header that is never read, so the open fails with 8.
    EXPECT_EQ(open(p.bytes(Form::Stream)), 8);
    expectReport("vdm_MarcLibOpen", 8, "No nodes or elements defined");
    // No block was taken as a title, so the title stays empty.
    EXPECT_EQ(title(), "");
}

TEST_F(MarcLibraryTest, ElementNodesPerElementLimit)
{
    // 2197 nodes per element is accepted and 2198 is refused, which pins the limit between them.
    for (int npe : {2197, 2198}) {
        SCOPED_TRACE(npe);
        Post p;
        p.block(50100, "t");
        p.chars("limit", 70);
        ModelHeader(p, 1, 1, npe, 3);
        p.block(50800, "nodes");
        p.ints({1});
        p.floats({0, 0, 0});
        p.block(50701, "elements");
        p.ints({1, npe});
        // One element of id 1 and type 300; type 300 gives a one-node point here.
        std::vector<int> e = {1, 300, 1, 1};
        // The record is padded with zeros to 3 + npe ints, e.g. 2200 ints for npe = 2197.
        e.resize(3 + static_cast<std::size_t>(npe), 0);
        p.ints(e);
        const int code = open(p.bytes(Form::Records));
        if (npe == 2197) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
        } else {
            EXPECT_NE(code, 0);
            ASSERT_FALSE(reports().empty());
            EXPECT_EQ(reports().front().detail, "Maximum element nodes exceeded");
            // Clears the reports so the next npe starts with none.
            clearReports();
        }
    }
}

TEST_F(MarcLibraryTest, SpecialElementTypesAndNodeValues)
{
    Post p;
    p.block(50100, "t");
    p.chars("types", 70);
    ModelHeader(p, 4, 0, 4, 14, 13, 0, 1, 1);
    p.block(50801, "nodes");
    p.ints({4, 14});
    // Each node has 14 values, all -1 except positions 2, 5 and 8.
    for (int n = 1; n <= 4; ++n) {
        p.ints({10 * n});
        std::vector<float> v(14, -1.0f);
        // Node n gets n, 2n and 3n there; coords(2) = {2, 4, 6} shows the coordinates come from
        // these positions.
        v[2] = static_cast<float>(n), v[5] = 2.0f * n, v[8] = 3.0f * n;
        p.floats(v);
    }
    p.block(50702, "elements");
    p.ints({5, 4, 2});
    p.ints({1, 12, 4, 10, 20, 30, 40, 7, 0});  // gap: first and fourth nodes
    p.ints({2, 97, 4, 10, 20, 30, 40, 0, 0});  // gap with the special map
    p.ints({3, 194, 1, 30, 0, 0, 0, 0, 0});    // spring of one node: a point
    p.ints({4, 99, 4, 10, 20, 30, 40, 0, 0});  // a type Marc does not define
    p.ints({5, 11, 4, 10, 20, 30, 40, 0, 0});  // a plane-strain quadrilateral
    p.block(50900, "springs");
    p.ints({2, 10, 0, 40, 0});
    p.block(51000, "node systems");
    p.ints({0});
    p.ints({3005});
    p.ints({0});
    p.ints({0});
    p.block(51200, "transformations");
    p.floats({0, 1, 0, -1, 0, 0, 0, 0, 1});
    ASSERT_EQ(open(p.bytes(Form::Stream, true)), 0);
    // An unsupported type is reported with code 0 and the open still succeeds.
    expectReport("vdm_MarcLibOpen", 0, "Element type not supported, element= 4, type= 99");
    EXPECT_EQ(coords(2), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(entities(4), 5);
    // Node ids 10 and 40 are the first and fourth nodes, numbered 1 and 4 in the model.
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 4}));
    EXPECT_EQ(elemAssoc(1, 1), 7) << "the first extra integer is the material";
    EXPECT_EQ(elemNodes(2), (std::vector<int>{1, 4}));
    EXPECT_EQ(topology(3), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
    // The type-99 record is passed over, so the fourth element is the record with id 5.
    EXPECT_EQ(elemAssoc(kUserId, 4), 5);
    EXPECT_EQ(m_lib->dimension, 2);
    // The spring link: a line numbered after the largest element id.
    EXPECT_EQ(topology(5), (std::vector<int>{VIS_SHAPE_LINE, 2, 0, 0}));
    EXPECT_EQ(elemNodes(5), (std::vector<int>{1, 4}));
    EXPECT_EQ(elemAssoc(kUserId, 5), 7);
    EXPECT_EQ(elemAssoc(kKind, 5), 9);
    EXPECT_EQ(nodeAssoc(4, 2), 3);
    // The node systems and transformation blocks give one local system and a CSYS.T dataset.
    EXPECT_EQ(m_lib->localsystems, 1);
    EXPECT_GE(datasetIndex("CSYS.T"), 0);
    expectLoadedModel();
}

TEST_F(MarcLibraryTest, CountsBeyondTheFileEndTheScan)
{
    // One count far beyond what the file holds and one negative; each must make the open fail with
    // a report.
    const int huge[] = {2000000000, -5};
    for (int count : huge) {
        SCOPED_TRACE(count);
        Post p;
        p.block(50100, "t");
        p.chars("hostile", 70);
        ModelHeader(p, 1, 1, 8, 3);
        p.block(50801, "nodes");
        p.ints({count, 3});
        p.ints({1});
        p.floats({0, 0, 0});
        p.block(51301, "sets");
        p.ints({count});
        EXPECT_NE(open(p.bytes(Form::Records)), 0);
        ASSERT_FALSE(reports().empty());
        clearReports();
    }
}

// A spring link's id follows the largest element id; beyond the id range it keeps its link
// number.
TEST_F(MarcLibraryTest, SpringLinkIdsBeyondTheIdRange)
{
    Post p;
    p.block(50100, "t");
    p.chars("springs", 70);
    ModelHeader(p, 2, 1, 2, 3, 13, 0, 0, 1);
    p.block(50700, "elements");
    // With a largest element id of 2147483600, adding link 100 would pass 2147483647, so the link
    // keeps the id 100.
    p.ints({2147483600, 9, 2, 1, 2});
    p.block(50800, "nodes");
    p.ints({1});
    p.floats({0, 0, 0});
    p.ints({2});
    p.floats({1, 0, 0});
    p.block(50900, "springs");
    p.ints({100, 1, 0, 2, 0});
    ASSERT_EQ(open(p.bytes(Form::Records)), 0);
    EXPECT_EQ(elemAssoc(kUserId, 2), 100);
}

TEST_F(MarcLibraryTest, SecondModelHeaderEndsTheFileQuietly)
{
    Post p = MainJob();
    // A second model header after the whole job ends the read without a report.
    ModelHeader(p, 2, 1, 8, 3);
    p.block(50800, "nodes");
    p.ints({99});
    p.floats({9, 9, 9});
    ASSERT_EQ(open(p.bytes(Form::Formatted), "job.t19"), 0);
    expectNoReport();
    // Node 99 after the second header is not read, so the count stays at 12.
    EXPECT_EQ(entities(1), 12);
}

// A job split over two files that share nodes 5 to 8.
TEST_F(MarcLibraryTest, TwoFileJobSharesNodes)
{
    // SplitJob describes two part files; they are written below as 1job.t16 and 2job.t16 in the
    // same directory.
    const Post master = SplitJob(2, 8);
    // Builds a part of one type-7 hexahedron on eight consecutive nodes starting at first, with x
    // equal to the node id.
    auto part = [](int first, int id) {
        Post p;
        p.block(50100, "t");
        p.chars("part", 70);
        ModelHeader(p, 8, 1, 8, 3);
        p.block(50700, "elements");
        std::vector<int> e = {id, 7, 8};
        for (int k = 0; k < 8; ++k)
            e.push_back(first + k);
        p.ints(e);
        p.block(50800, "nodes");
        for (int k = 0; k < 8; ++k) {
            p.ints({first + k});
            p.floats({static_cast<float>(first + k), 0, 0});
        }
        return p;
    };
    // Part 1 holds nodes 1 to 8 and part 2 nodes 5 to 12, so nodes 5 to 8 are shared and 12
    // distinct nodes remain.
    write("1job.t16", part(1, 11).bytes(Form::Records));
    write("2job.t16", part(5, 12).bytes(Form::Records));
    ASSERT_EQ(open(master.bytes(Form::Records)), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->numfiles, 2);
    EXPECT_EQ(entities(1), 12);
    EXPECT_EQ(entities(4), 2);
    EXPECT_EQ(elemNodes(2), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    // Each element records the file it came from: 1 for the first part and 2 for the second.
    EXPECT_EQ(elemAssoc(kDomain, 1), 1);
    EXPECT_EQ(elemAssoc(kDomain, 2), 2);
    expectLoadedModel();
    // A missing part is reported and the rest is read.
    std::remove((m_dir + "/2job.t16").c_str());
    EXPECT_EQ(open(master.bytes(Form::Records)), 6);
    expectReport("vdm_MarcLibOpen", 6, ("filename= " + m_dir + "/2job.t16").c_str());
    EXPECT_EQ(entities(1), 8);
}

// Remeshing twice: sections REMESH.L:1 and REMESH.L:2 with their own models.
TEST_F(MarcLibraryTest, RemeshSectionsBecomeSubLibraries)
{
    Post p;
    p.block(50100, "t");
    p.chars("remesh", 70);
    // Three model sections with 8, 9 and 10 nodes; the first is the main model and the later two
    // become REMESH.L:1 and REMESH.L:2.
    for (int section = 0; section < 3; ++section) {
        const int nodes = 8 + section;
        ModelHeader(p, nodes, 1, 8, 3);
        p.block(50700, "elements");
        p.ints({1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
        p.block(50800, "nodes");
        for (int n = 1; n <= nodes; ++n) {
            p.ints({n});
            // y is the section number, so coords(10) = {10, 2, 0} shows the node comes from
            // section 2.
            p.floats({static_cast<float>(n), static_cast<float>(section), 0});
        }
        p.block(51701, "increment");
        p.ints({0, section, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Only the first two sections get a second increment block.
        if (section < 2) {
            p.block(51701, "increment");
            p.ints({1, section + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        }
    }
    for (Form form : {Form::Formatted, Form::Stream, Form::Records}) {
        SCOPED_TRACE(static_cast<int>(form));
        ASSERT_EQ(open(p.bytes(form)), 0);
        expectNoReport();
        const int n = numDatasets();
        ASSERT_GE(n, 2);
        // The remesh datasets are the last two, in section order.
        EXPECT_EQ(datasetName(n - 2), "REMESH.L:1");
        EXPECT_EQ(datasetName(n - 1), "REMESH.L:2");
        EXPECT_EQ(entities(1), 8);
        // Operation 1 on dataset n - 1 enters REMESH.L:2, whose model has 10 nodes and one
        // element.
        vdm_DataFunLibDataset(m_df, 1, n - 1);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(entities(1), 10);
        EXPECT_EQ(entities(4), 1);
        EXPECT_EQ(coords(10), (std::vector<double>{10, 2, 0}));
        EXPECT_EQ(title(), "remesh");
        expectLoadedModel();
        // Operation 2 returns to the main model's 8 nodes.
        vdm_DataFunLibDataset(m_df, 2, 0);
        EXPECT_EQ(entities(1), 8);
        // Entering REMESH.L:1 gives its 9 nodes; operation 3 below also returns to the main model.
        vdm_DataFunLibDataset(m_df, 1, n - 2);
        EXPECT_EQ(entities(1), 9);
        vdm_DataFunLibDataset(m_df, 3, 0);
        EXPECT_EQ(entities(1), 8);
    }
}

TEST_F(MarcLibraryTest, ContactBodies)
{
    Post p;
    p.block(50100, "t");
    p.chars("contact", 70);
    // One type-7 hexahedron on a unit cube, followed by three contact bodies.
    ModelHeader(p, 8, 1, 8, 3, 13, 3);
    p.block(50700, "elements");
    p.ints({101, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    p.block(50800, "nodes");
    const float xyz[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n) {
        p.ints({n + 1});
        p.floats({xyz[n][0], xyz[n][1], xyz[n][2]});
    }
    p.block(51400, "bodies");
    // Body 1, TOOL, is defined by element 101; body 2, DIE, by a two-point surface; body 3, ARC,
    // by a NURBS curve.
    p.ints({1, 0, 1, 0});
    p.chars("TOOL", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    p.ints({1});
    p.ints({101});
    p.ints({2, 1, 1, 0});
    p.chars("DIE", 24);
    p.floats({0, 0, 5, 0, 0, 0});
    p.ints({1, 2});
    p.ints({1, 0, 11, 12});
    p.ints({11});
    p.floats({0, 0});
    p.ints({12});
    p.floats({1, 0});
    // A NURBS curve of two control points of order 2.
    p.ints({3, 3, 1, 0});
    p.chars("ARC", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    p.ints({0, 2, 0, 2, 0, 0});
    p.floats({0, 0, 0, 1, 1, 0});
    p.floats({1, 1});
    p.floats({0, 0, 1, 1});
    ASSERT_EQ(open(p.bytes(Form::Stream)), 0);
    expectNoReport();
    void* found = nullptr;
    // An element-defined body also gets an element set named after it with " - CONTACT" appended.
    vsy_DictionaryLookup(m_lib->elemsetnames, "TOOL - CONTACT", &found);
    ASSERT_NE(found, nullptr);
    vsy_HashTableLookup(m_lib->cpairs, 1, &found);
    ASSERT_NE(found, nullptr);
    auto* tool = static_cast<vis_CPair*>(found);
    char name[96] = {};
    vis_CPairGetName(tool, name);
    EXPECT_STREQ(name, "TOOL");
    int mast = 0, slav = -1;
    vis_CPairInq(tool, &mast, &slav);
    EXPECT_EQ(mast, VIS_CPAIR_FACE);
    int elements = 0, faces = 0;
    vis_CPairMasterNum(tool, &elements, &faces);
    EXPECT_EQ(elements, 1);
    EXPECT_EQ(faces, 6) << "every face of a lone hexahedron is on the skin";
    vsy_HashTableLookup(m_lib->cpairs, 2, &found);
    ASSERT_NE(found, nullptr);
    auto* die = static_cast<vis_CPair*>(found);
    vis_CPairInq(die, &mast, &slav);
    EXPECT_EQ(mast, VIS_CPAIR_ASURF);
    int surface = 0;
    vis_CPairGetInt(die, &surface);
    // DIE's master is analytic surface 1.
    EXPECT_EQ(surface, 1);
    vsy_HashTableLookup(m_lib->asurfs, 1, &found);
    ASSERT_NE(found, nullptr);
    auto* asurf = static_cast<vis_ASurf*>(found);
    int points = 0, segments = 0;
    vis_ASurfNumPoint(asurf, &points);
    vis_ASurfNumSegment(asurf, &segments);
    EXPECT_EQ(points, 2);
    EXPECT_EQ(segments, 1);
    double x[3] = {};
    // Point 2 is (1, 0) from the DIE data with z = 5, the value of the body's third header float.
    vis_ASurfGetPointdv(asurf, 2, x);
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{1, 0, 5}));
    // The contact datasets are numbered by body: type for 1, element faces for TOOL, the analytic
    // surface for DIE.
    EXPECT_GE(datasetIndex("CONT.TYPE.T:1"), 0);
    EXPECT_GE(datasetIndex("CONT.MAST.ELEM.FACE.T:1"), 0);
    EXPECT_GE(datasetIndex("CONT.MAST.ASURF.T:2"), 0);
    // ARC becomes analytic surface 2, holding one NURBS curve of two control points.
    vsy_HashTableLookup(m_lib->asurfs, 2, &found);
    ASSERT_NE(found, nullptr);
    int nurbs = 0;
    vis_ASurfNumNURBS(static_cast<vis_ASurf*>(found), &nurbs);
    vis_ASurfNumPoint(static_cast<vis_ASurf*>(found), &points);
    EXPECT_EQ(nurbs, 1);
    EXPECT_EQ(points, 2);
    expectLoadedModel();
}

// In a two-dimensional model an element-defined body's masters are the boundary edges of its
// elements.
TEST_F(MarcLibraryTest, ContactBodyOfPlaneElementsTakesEdges)
{
    Post p;
    p.block(50100, "t");
    p.chars("plane", 70);
    ModelHeader(p, 6, 2, 4, 2, 13, 1);
    p.block(50700, "elements");
    // Two type-11 quadrilaterals sharing the edge of nodes 2 and 5.
    p.ints({1, 11, 4, 1, 2, 5, 4});
    p.ints({2, 11, 4, 2, 3, 6, 5});
    p.block(50800, "nodes");
    const float xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (int n = 0; n < 6; ++n) {
        p.ints({n + 1});
        p.floats({xy[n][0], xy[n][1]});
    }
    p.block(51400, "bodies");
    p.ints({1, 0, 1, 0});
    p.chars("PLATE", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    p.ints({2});
    p.ints({1, 2});
    ASSERT_EQ(open(p.bytes(Form::Records)), 0);
    expectNoReport();
    void* found = nullptr;
    vsy_HashTableLookup(m_lib->cpairs, 1, &found);
    ASSERT_NE(found, nullptr);
    int mast = 0, slav = -1, elements = 0, edges = 0;
    vis_CPairInq(static_cast<vis_CPair*>(found), &mast, &slav);
    EXPECT_EQ(mast, VIS_CPAIR_EDGE);
    vis_CPairMasterNum(static_cast<vis_CPair*>(found), &elements, &edges);
    EXPECT_EQ(elements, 2);
    // Two quadrilaterals have 4 + 4 edges; the shared one is dropped from both, leaving 6.
    EXPECT_EQ(edges, 6) << "the shared edge is inside";
    EXPECT_GE(datasetIndex("CONT.MAST.ELEM.EDGE.T:1"), 0);
}

// Every allocation of an open, failed in turn (a remeshed job, and a job of two files with
// contact bodies), leaves nothing behind.
TEST_F(MarcLibraryTest, FailedAllocationsLeaveNothingBehind)
{
    Post p = MainJob();
    p.block(51701, "increment");
    p.ints({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ModelHeader(p, 2, 1, 2, 3);
    p.block(50701, "elements");
    p.ints({1, 2});
    p.ints({1, 9, 2, 1, 2});
    p.block(50800, "nodes");
    p.ints({1});
    p.floats({0, 0, 0});
    p.ints({2});
    p.floats({1, 0, 0});
    const std::string path = write("job.t16", p.bytes(Form::Records));
    // The first callable is run once for each allocation made to fail, the second after each run,
    // and every run builds its own library and data function.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            // When the library itself cannot be made there is nothing to free.
            vdm_MarcLib* lib = vdm_MarcLibBegin();
            if (!lib)
                return;
            vdm_DataFun* df = vdm_DataFunBegin();
            // A failed data function skips the open, but the library is still ended.
            if (df) {
                vdm_MarcLibDataFun(lib, df);
                vdm_DataFunOpen(df, 0, path.c_str(), VDM_MARCLIB_TYPE);
                vdm_DataFunError(df);
                vdm_DataFunEnd(df);
            }
            // The data function is ended before the library it uses.
            vdm_MarcLibEnd(lib);
        },
        [&] { clearReports(); }));
    // Clears the reports left by the last run.
    clearReports();
}

// The scan's failures: the first header cannot be read, a later one cannot be decoded, an
// element names a node the file does not define.
TEST_F(MarcLibraryTest, ScanFailuresAreReported)
{
    // A file holding only a header line fails with 8 and "Premature EOF".
    EXPECT_EQ(open("=beg=x5100 (title)\n", "job.t19"), 8);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().front().detail, "Premature EOF");
    clearReports();

    Post p = MainJob();
    // A valid formatted job followed by a header that cannot be decoded gives "Unable to find next
    // block".
    std::string text = p.bytes(Form::Formatted) + "=beg=?5800 (broken)\n";
    EXPECT_EQ(open(text, "job.t19"), 8);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().front().detail, "Unable to find next block");
    clearReports();

    Post q;
    q.block(50100, "t");
    q.chars("undefined", 70);
    ModelHeader(q, 1, 1, 2, 3);
    q.block(50700, "elements");
    // Element 5 names node 77, which no node block defines; index 1 is its second node counting
    // from 0.
    q.ints({5, 9, 2, 1, 77});
    q.block(50800, "nodes");
    q.ints({1});
    q.floats({0, 0, 0});
    EXPECT_EQ(open(q.bytes(Form::Records, true)), 8);
    expectReport("vdm_MarcLibOpen", 8, "Undefined element connection, element= 5, index= 1, node= 77");
}

} // namespace

} // namespace marc_library_test
