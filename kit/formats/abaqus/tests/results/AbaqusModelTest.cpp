// The model section of Abaqus result files: the element-type table and its lookups, every
// model record kind in the binary forms (both byte orders) and the ASCII form, the special
// element cases, sets and their labels, two-dimensional models, files that end early,
// malformed files, and the real ASCII samples against their input decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/abaqus/tests/results/AbaqusLibFixture.h"
#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitTestSupport.h"

namespace abaqus_model_test {

namespace {

using namespace abqtest;

// ---------------------------------------------------------------- the element-type table

TEST(AbaqusElemType, TableRows)
{
    // The table has 215 rows, indexed 0 to 214; any index outside that range gives null.
    EXPECT_EQ(VDM_ABAELEMTYPE_NUMROWS, 215);
    EXPECT_EQ(vdm_ABAElemTypeGetRow(-1), nullptr);
    EXPECT_EQ(vdm_ABAElemTypeGetRow(215), nullptr);
    struct Row
    {
        int index;
        const char* name;
        int values[10]; // shape, maxi, maxj, maxk, class, spec, 2D form, variant, system, physics
    };
    // The sampled rows and their values as they stand in the table; the last row, 214, is UNKNOWN.
    const Row rows[] = {
        {0, "AC1D2", {1, 0, 0, 0, 5, 0, 0, 0, 0, 6}},
        {20, "ACIN3D3", {2, 0, 0, 0, 1, 0, 3, 0, 0, 6}},
        {37, "S9R5", {3, 3, 3, 0, 2, 0, 0, 2, -3, 1}},
        {58, "C3D15V", {6, 3, 3, 3, 1, 0, 0, 4, 0, 1}},
        {69, "CIN3D12", {7, 3, 0xFF00000, 0, 6, 0, 0, 0, 0, 1}},
        {111, "DASHPOT1", {0, 1, 0, 0, 9, 6, 0, 0, 0, 1}},
        {170, "CCL18", {6, 3, 0, 3, 1, 0, 0, 3, 0, 7}},
        {201, "SC6", {6, 0, 0, 0, 1, 2, 0, 0, -23, 1}},
        {205, "COHAX4P", {3, 2, 3, 0, 14, 43, 3, 5, -22, 1}},
        {212, "WARP2D4", {3, 0, 0, 0, 1, 0, 2, 0, 0, 1}},
        {214, "UNKNOWN", {0, 1, 0, 0, 10, 0, 0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(r.index);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, r.name);
        // The columns are gathered in the order of values, so one loop compares all ten.
        const int got[10] = {row->shape,   row->maxi,    row->maxj,    row->maxk,   row->featype,
                             row->feaspec, row->featwod, row->variant, row->csysid, row->physics};
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(got[k], r.values[k]) << "column " << k;
    }
    // Every name fits the 8 compared characters.
    for (int i = 0; i < VDM_ABAELEMTYPE_NUMROWS; ++i)
        EXPECT_LE(std::strlen(vdm_ABAElemTypeGetRow(i)->name), 8u) << i;
}

TEST(AbaqusElemType, NameLookupTakesTheFirstPrefixInTableOrder)
{
    // The lookup compares at most 8 characters and takes the first row in table order whose name
    // is a prefix of the type. C3D8R gives C3D8, C3D15V finds its own row ahead of C3D15, and S4R5
    // gives S4 while S8R5 gives S8R. Case and leading blanks count, and "C3D" is shorter than
    // every name that starts with it, so it matches nothing.
    const struct
    {
        const char* type;
        const char* row; // null: no row
    } cases[] = {
        {"C3D8R", "C3D8"},     {"C3D8I   ", "C3D8"},  {"C3D20R", "C3D20"},     {"C3D15V", "C3D15V"},
        {"C3D15", "C3D15"},    {"C3D10M", "C3D10"},   {"S4R5", "S4"},          {"S8R5", "S8R"},
        {"CPEG4", "CPEG4"},    {"CPE4R", "CPE4"},     {"CAXA4", "CAXA4"},      {"ASI2A", "ASI2A"},
        {"ASI2", "ASI2"},      {"COH2D4P", "COH2D4P"}, {"COH2D4", "COH2D4"},   {"GK3D6L", "GK3D6L"},
        {"B31H", "B31"},       {"CONN3D2", "CONN3D"}, {"SC8R", "SC8"},         {"Z1234", "Z"},
        {"DCOUP3D", "DCOUP"},  {"IDCOUP3D", "IDCOUP"}, {"STRI65", "STRI65"},    {"UNKNOWN", "UNKNOWN"},
        {"XYZ", nullptr},      {"", nullptr},         {"C3D", nullptr},        {"c3d8", nullptr},
        // Only the first 8 characters count.
        {"ACIN3D8XYZ", "ACIN3D8"}, {"       C3D8", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const int index = vdm_ABAElemTypeFind(c.type);
        if (!c.row) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_STREQ(vdm_ABAElemTypeGetRow(index)->name, c.row);
    }
    // A null type finds no row.
    EXPECT_EQ(vdm_ABAElemTypeFind(nullptr), -1);
}

TEST(AbaqusElemType, ReverseLookup)
{
    const struct
    {
        // Given shape, the three orders, physics, class and 2-D form, the name comes back
        // blank-padded to eight characters and terminated, together with the row's variant. When
        // no row fits, the result is UNKNOWN with variant -1.
        int shape, maxi, maxj, maxk, physics, featype, featwod;
        const char* name;
        int variant;
    } cases[] = {
        {7, 0, 0, 0, 1, 1, 0, "C3D8    ", 0},
        {7, 2, 0, 0, 1, 1, 0, "C3D8    ", 0}, // maxi 2 is linear as 0
        {7, 3, 0, 0, 1, 1, 0, "C3D20   ", 1},
        {7, 3, 3, 3, 1, 1, 0, "C3D27   ", 5},
        {3, 0, 0, 0, 1, 1, 0, "CPS4    ", 0}, // a 2-D solid without form is plane stress
        {2, 0, 0, 0, 1, 1, 0, "CPS3    ", 1},
        {3, 0, 0, 0, 1, 1, 1, "CPE4    ", 0},
        {3, 0, 0, 0, 1, 1, 3, "CAX4    ", 0},
        {3, 0, 0, 0, 1, 2, 0, "S4      ", 0},
        {1, 0, 0, 0, 2, 4, 0, "DC1D2   ", 0}, // a heat-transfer beam is a truss
        {1, 0, 0, 0, 1, 4, 0, "B31     ", 0},
        {1, 0, 0, 0, 1, 2, 3, "SAX1    ", 0},
        {1, 0, 0, 0, 1, 2, 0, "UNKNOWN ", -1}, // a shell line becomes plane stress: no row
        {4, 0, 0, 0, 6, 1, 0, "AC3D4   ", 0},
        {5, 0, 0, 0, 1, 1, 0, "UNKNOWN ", -1},
        {0, 1, 0, 0, 1, 13, 0, "MASS    ", 0},
        {7, 2, 0, 3, 7, 1, 0, "CCL12   ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char name[9];
        // The buffer is filled with 'x', so a name that is short or unterminated shows in the
        // comparison.
        std::memset(name, 'x', sizeof name);
        int variant = -7;
        vdm_ABALib_ElemTypeName(c.shape, c.maxi, c.maxj, c.maxk, c.physics, c.featype, c.featwod, name, &variant);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(variant, c.variant);
    }
}

// ---------------------------------------------------------------- model fixtures

// The model of the main fixture: eight elements of the special kinds on 27 nodes.
Records MainModel(bool swap)
{
    Records r;
    r.swap = swap;
    // The counts must match the eight element records and the 27 node records that follow.
    r.heading(8, 27);
    r.element(10, "C3D8R", {101, 102, 103, 104, 105, 106, 107, 108});
    // Zeros among the element record's node words are skipped; the continuation's are not
    // (the last four nodes come from it).
    r.element(20, "C3D20R", {101, 102, 0, 103, 104, 105, 106, 107, 108});
    // The element record above gives 8 nonzero nodes and these two continuations give 8 and 4, for
    // 20 in all.
    r.ints(1990, {109, 110, 111, 112, 113, 114, 115, 116});
    r.ints(1990, {117, 118, 119, 120});
    // A 27-node element type written with only 20 nodes.
    r.element(30, "C3D27", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                            118, 119, 120});
    // A zero first node: the connector goes to ground and keeps only node 105.
    r.element(40, "CONN3D2", {0, 105});
    // A continuum wedge type written with 8 nodes.
    r.element(50, "SC6R", {101, 102, 103, 104, 105, 106, 107, 108});
    r.element(60, "DCOUP3D", {121, 122, 123});
    // A type that no row matches.
    r.element(70, "FOO", {124});
    r.element(80, "S4R", {124, 125, 126, 127});
    // Node n sits at (n, 2n, 3n), so index i = n - 100 lies at (100 + i, 200 + 2i, 300 + 3i). For
    // example, node 127 has z 381.
    for (int n = 101; n <= 127; ++n) {
        if (n == 110)
            r.node(n, {1.0 * n, 2.0 * n, 3.0 * n, 0.5, 0.25}); // with a direction
        else
            r.node(n, {1.0 * n, 2.0 * n, 3.0 * n});
    }
    // The test reads this record back as numdof 3 and dofflags[2] = 3.
    r.ints(1902, {1, 2, 3, 0, 0, 0, 0, 0});
    r.ints(1910, {1});
    r.ints(7777, {1, 2}); // not interpreted up to the next 1910
    r.ints(1910, {2});
    // Node set ALLN with 101 and 102; the 1932 continuation adds 103.
    r.named(1931, "ALLN", {101, 102});
    r.ints(1932, {103});
    // An element set whose name is the number 12 in eight characters. 999 is no element and is
    // dropped, and the 1934 continuation adds 30, so the members are 1, 2, 3.
    r.named(1933, "      12", {10, 20, 999});
    r.ints(1934, {30});
    r.named(1933, "SHELLS", {80});
    // The label for set 12 is four text words joined without blanks into
    // "ASSEMBLY_MY_LONG_SET_NAME", with the trailing blanks of the last word dropped.
    std::vector<Word> label = {r.I(12)};
    for (const char* w : {"ASSEMBLY", "_MY_LONG", "_SET_NAM", "E       "})
        label.push_back(TextW(w));
    r.add(1940, label);
    // The blanks around the title are trimmed.
    r.title("   The title   ");
    // The 2001 records and an increment follow the model, so the open ends in the results phase.
    r.ints(2001, {});
    r.increment(1, 1, 1, 1.0);
    r.ints(2001, {});
    return r;
}

class AbaqusModelTest : public AbaqusLibFixture
{
protected:
    // The helpers read the model back through the interface object and through the connection
    // object it hands out.
    AbaqusModelTest() : AbaqusLibFixture("abaqus_model_") {}

    int entities(int type)
    {
        int n = -7;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }
    vis_Connect* connect()
    {
        vis_Connect* c = nullptr;
        vdm_DataFunGetObject(m_df, &c);
        return c;
    }
    struct Info
    {
        std::string name;
        std::int64_t length = 0;
        int rows = 0;
    };
    // Dataset i of the directory.
    Info inq(int i)
    {
        char name[256] = {};
        Info info;
        int columns = 0, type = 0;
        // Returns the name, length and row count of dataset i; columns and type are read but not
        // kept.
        vdm_DataFunInqDataset(m_df, i, name, &info.length, &info.rows, &columns, &type);
        info.name = name;
        return info;
    }
    int numDatasets()
    {
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        return n;
    }
    // The datasets of the directory by name: length.
    std::map<std::string, std::int64_t> datasets()
    {
        std::map<std::string, std::int64_t> out;
        // Names are the keys, so of two datasets with one name only the last length is kept.
        for (int i = 0; i < numDatasets(); ++i) {
            const Info info = inq(i);
            out[info.name] = info.length;
        }
        return out;
    }
    int datasetIndex(const std::string& wanted)
    {
        for (int i = 0; i < numDatasets(); ++i)
            if (inq(i).name == wanted)
                return i;
        return -1;
    }
    std::vector<int> elemNodes(int e)
    {
        int n = 0;
        // Up to 64 nodes are read; the count the connection object returns trims the vector.
        int nodes[64] = {};
        vis_ConnectElemNode(connect(), e, &n, nodes);
        return std::vector<int>(nodes, nodes + n);
    }
    std::vector<int> topology(int e)
    {
        // The -9 shows any slot the call leaves unwritten.
        int shape = -9, maxi = -9, maxj = -9, maxk = -9;
        vis_ConnectTopology(connect(), e, &shape, &maxi, &maxj, &maxk);
        return {shape, maxi, maxj, maxk};
    }
    int elemAssoc(int type, int e)
    {
        int v = -99;
        // Reads one association of one element. Per the checks below, 8 holds the table row, 10
        // the user number, 0 the class, 4 the system, 12 the spec and 25 the 2-D form, while 31
        // and 32 hold the two halves of the type name.
        vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
        return v;
    }
    vis_IdTran* set(vsy_HashTable* table, int key)
    {
        void* p = nullptr;
        // Returns the set stored under key, or null when the table has none.
        vsy_HashTableLookup(table, key, &p);
        return static_cast<vis_IdTran*>(p);
    }
    std::vector<int> members(vis_IdTran* s)
    {
        int last = 0;
        // A count with 0 gives the last index, and ids 1 to last are the members in stored order.
        vis_IdTranCount(s, 0, &last);
        std::vector<int> out;
        for (int k = 1; k <= last; ++k) {
            int id = 0;
            vis_IdTranGetId(s, k, &id);
            out.push_back(id);
        }
        return out;
    }
    std::string name(vis_IdTran* s)
    {
        char text[81] = {};
        vis_IdTranGetName(s, text);
        return text;
    }

};

// A format node list in the kit's order, through the result file's maps.
std::vector<int> KitOrder(int shape, int variant, std::vector<int> nodes)
{
    // Builds the result-file connectivity map and reorders the nodes as it does for the given
    // shape and variant, so the expectations follow the map without spelling its order out.
    vdm_ConnMap* map = vdm_ConnMapBegin();
    vdm_ConnMapSetFormat(map, VDM_ABALIB_FIL);
    std::vector<int> out(nodes.size());
    vdm_ConnMapApply(map, static_cast<int>(nodes.size()), shape, variant, nodes.data(), out.data());
    vsy_FreeObject(map);
    return out;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

TEST_F(AbaqusModelTest, EveryModelRecordInBothByteOrders)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // The swapped run also uses 512-byte blocks.
        ASSERT_EQ(open(MainModel(swap).file(swap ? 512 : 4096)), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->swap, swap ? 1 : 0);
        EXPECT_EQ(entities(4), 8);
        EXPECT_EQ(entities(1), 27);
        EXPECT_EQ(m_lib->phase, VDM_ABALIB_PHASE_RESULTS);

        // Types and topologies; nodes are indices now (user number - 100).
        EXPECT_EQ(topology(1), (std::vector<int>{7, 0, 0, 0}));
        EXPECT_EQ(elemNodes(1), KitOrder(7, 0, Range(1, 8)));
        // Association 8 holds the table row: 56 for element 1 and 61 for element 3.
        EXPECT_EQ(elemAssoc(8, 1), 56);
        EXPECT_EQ(topology(2), (std::vector<int>{7, 3, 0, 0}));
        EXPECT_EQ(elemNodes(2), KitOrder(7, 1, Range(1, 20)));
        // A 27-node hexahedron written with 20 nodes is the serendipity form.
        EXPECT_EQ(topology(3), (std::vector<int>{7, 3, 0, 0}));
        EXPECT_EQ(elemNodes(3), KitOrder(7, 1, Range(1, 20)));
        EXPECT_EQ(elemAssoc(8, 3), 61);
        // A connector to ground is a point on its node.
        EXPECT_EQ(topology(4), (std::vector<int>{0, 1, 0, 0}));
        // The connector keeps node 105, which is index 5.
        EXPECT_EQ(elemNodes(4), (std::vector<int>{5}));
        // A continuum wedge written with 8 nodes drops its fourth.
        EXPECT_EQ(topology(5), (std::vector<int>{6, 0, 0, 0}));
        // The expected wedge leaves out positions 4 and 8 of the eight nodes written.
        EXPECT_EQ(elemNodes(5), KitOrder(6, 0, {1, 2, 3, 5, 6, 7}));
        // Associations 12 and 4 give spec 2 and system -23, the values of the SC6 row in
        // TableRows.
        EXPECT_EQ(elemAssoc(12, 5), 2);
        EXPECT_EQ(elemAssoc(4, 5), -23);
        // A coupling carries all its nodes.
        EXPECT_EQ(topology(6), (std::vector<int>{0, 3, 0, 0}));
        EXPECT_EQ(elemNodes(6), (std::vector<int>{21, 22, 23}));
        EXPECT_EQ(elemAssoc(12, 6), 1);
        // An unknown type is the last row.
        EXPECT_EQ(topology(7), (std::vector<int>{0, 1, 0, 0}));
        EXPECT_EQ(elemAssoc(8, 7), VDM_ABAELEMTYPE_UNKNOWN);
        // 10 is the UNKNOWN row's class, so association 0 carries the class.
        EXPECT_EQ(elemAssoc(0, 7), 10);
        // A shell.
        EXPECT_EQ(topology(8), (std::vector<int>{3, 0, 0, 0}));
        EXPECT_EQ(elemAssoc(0, 8), 2);
        EXPECT_EQ(elemAssoc(3, 8), 2);
        EXPECT_EQ(elemAssoc(4, 8), -3);
        EXPECT_EQ(elemAssoc(10, 8), 80);
        int nameA = 0, nameB = 0;
        // The type name's two four-character halves read as integers: "S4R " and four blanks.
        std::memcpy(&nameA, "S4R ", 4);
        std::memcpy(&nameB, "    ", 4);
        EXPECT_EQ(elemAssoc(31, 8), nameA);
        EXPECT_EQ(elemAssoc(32, 8), nameB);
        int any = 1;
        vis_ConnectAnyElemAssoc(connect(), 25, &any);
        EXPECT_EQ(any, 0); // no element has a 2-D form
        // The solids are elements 1, 2, 3 and 5. Only the shell, element 8, uses node 125 (index
        // 25), so nodeshell marks index 25 with 1 and index 5 with 0.
        EXPECT_EQ(m_lib->numsolid, 4);
        EXPECT_EQ(m_lib->numshell, 1);
        EXPECT_EQ(m_lib->localsys, 1);
        int shellNode = 0, otherNode = 0;
        vis_IdTranGetId(m_lib->nodeshell, 25, &shellNode);
        vis_IdTranGetId(m_lib->nodeshell, 5, &otherNode);
        EXPECT_EQ(shellNode, 1);
        EXPECT_EQ(otherNode, 0);

        // Nodes.
        double x[3] = {};
        int index = 10;
        // Index 10 is node 110, at (110, 220, 330).
        vis_ConnectCoordsdv(connect(), 1, &index, x);
        EXPECT_EQ(x[0], 110.0);
        EXPECT_EQ(x[1], 220.0);
        EXPECT_EQ(x[2], 330.0);
        int id = 0;
        vis_IdTranGetId(m_lib->nodeids, 27, &id);
        EXPECT_EQ(id, 127);
        vis_IdTranGetId(m_lib->elemids, 6, &id);
        EXPECT_EQ(id, 60);
        EXPECT_EQ(m_lib->dimension, 3);
        // nodedir is set because node 110 carries a direction.
        EXPECT_EQ(m_lib->nodedir, 1);
        EXPECT_EQ(m_lib->numdof, 3);
        EXPECT_EQ(m_lib->dofflags[2], 3);

        // Sets: running numbers, the numeric name, the label, members as indices (a
        // member the model does not have is dropped).
        vis_IdTran* nodes = set(m_lib->nodesets, 1);
        ASSERT_NE(nodes, nullptr);
        EXPECT_EQ(name(nodes), "ALLN");
        EXPECT_EQ(members(nodes), (std::vector<int>{1, 2, 3}));
        vis_IdTran* numbered = set(m_lib->elemsets, 1);
        ASSERT_NE(numbered, nullptr);
        // The set numbered 12 by its name is the same object as running number 1 in elemsets.
        EXPECT_EQ(set(m_lib->elemsetnums, 12), numbered);
        EXPECT_EQ(name(numbered), "ASSEMBLY_MY_LONG_SET_NAME");
        EXPECT_EQ(members(numbered), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(name(set(m_lib->elemsets, 2)), "SHELLS");
        EXPECT_EQ(members(set(m_lib->elemsets, 2)), (std::vector<int>{8}));

        EXPECT_STREQ(m_lib->title, "The title");
        char text[256] = {};
        vis_GPropValueString(m_lib->gprop, 3, text);
        EXPECT_STREQ(text, "The title");

        // The model's datasets.
        const auto ds = datasets();
        EXPECT_EQ(ds.at("X.N"), 3 * 27);
        // 8 + 20 + 20 + 1 + 6 + 3 + 1 + 4 = 63, one entry for each node of each element.
        EXPECT_EQ(ds.at("ELEM.NODE.EL"), 8 + 20 + 20 + 1 + 6 + 3 + 1 + 4);
        EXPECT_EQ(ds.at("EID.E"), 8);
        EXPECT_EQ(ds.at("SET.ELEM.T:1"), 3);
        EXPECT_EQ(ds.at("SET.ELEM.T:2"), 1);
        EXPECT_EQ(ds.at("SET.NODE.T:1"), 3);
        EXPECT_EQ(ds.count("ELEM.SPEC.E"), 1u);
        EXPECT_EQ(ds.count("ELEM.TWOD.E"), 0u);
        EXPECT_EQ(ds.count("PARAMETER.INT.T"), 1u);

        // Their values through the interface object.
        std::vector<float> coords(3 * 27, -1.f);
        vdm_DataFunReadDataset(m_df, datasetIndex("X.N"), coords.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        // Node index 10 starts at offset 3 * 9, and the last node's z is 3 * 127 = 381.
        EXPECT_EQ(coords[3 * 9 + 0], 110.f);
        EXPECT_EQ(coords[3 * 26 + 2], 381.f);
        std::vector<int> eids(8, -1);
        vdm_DataFunReadDataset(m_df, datasetIndex("EID.E"), eids.data());
        EXPECT_EQ(eids, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
        std::vector<int> conn(ds.at("ELEM.NODE.EL"), -1);
        vdm_DataFunReadDataset(m_df, datasetIndex("ELEM.NODE.EL"), conn.data());
        // The first eight entries are element 1's nodes, and the last entry is element 8's last
        // node.
        EXPECT_EQ(std::vector<int>(conn.begin(), conn.begin() + 8), KitOrder(7, 0, Range(1, 8)));
        EXPECT_EQ(conn.back(), elemNodes(8).back());
        std::vector<int> members(3, -1);
        vdm_DataFunReadDataset(m_df, datasetIndex("SET.ELEM.T:1"), members.data());
        EXPECT_EQ(members, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        vdm_DataFunClose(m_df);
    }
}

TEST_F(AbaqusModelTest, ModelIntegersTextsAndNodeRotations)
{
    ASSERT_EQ(open(MainModel(false).file()), 0);
    std::vector<int> ints(200, -1);
    const int intIndex = datasetIndex("PARAMETER.INT.T");
    ASSERT_GE(intIndex, 0);
    vdm_DataFunReadDataset(m_df, intIndex, ints.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    // The integer parameters start with 27 nodes, 8 elements and two threes, with the format code
    // at 13. Every other position checked, up to 199, is zero.
    EXPECT_EQ(ints[0], 27);
    EXPECT_EQ(ints[1], 8);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 3);
    EXPECT_EQ(ints[10], 0);
    EXPECT_EQ(ints[13], VDM_ABALIB_FIL);
    EXPECT_EQ(ints[4], 0);
    EXPECT_EQ(ints[199], 0);

    // 800 characters prefilled with 'x' show each field's terminator. The title is at 0 in 80
    // characters, then come 16-character fields from 80 on: "ABAQUS", the release, the time and
    // the date.
    std::vector<char> text(800, 'x');
    const int textIndex = datasetIndex("PARAMETER.HOL.T");
    ASSERT_GE(textIndex, 0);
    vdm_DataFunReadDataset(m_df, textIndex, text.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_STREQ(text.data(), "The title");
    EXPECT_EQ(text[79], '\0');
    EXPECT_STREQ(text.data() + 80, "ABAQUS");
    EXPECT_STREQ(text.data() + 96, "6.23-1  ");
    EXPECT_STREQ(text.data() + 112, "16:49:36");
    EXPECT_STREQ(text.data() + 128, "07-Nov-2024     ");
    EXPECT_EQ(text[799], '\0');

    // A node record with direction words adds the rotation angles at the nodes; their
    // values are read from the node records.
    int rotation = -1;
    const int n = numDatasets();
    for (int i = 0; i < n; ++i) {
        const Info info = inq(i);
        // The rotation dataset is found by its name prefix. It is the last in the directory, with
        // three rows for each of the 27 nodes.
        if (info.name.rfind("ROT_ANG", 0) == 0) {
            rotation = i;
            EXPECT_EQ(info.length, 3 * 27);
            EXPECT_EQ(info.rows, 3);
        }
    }
    ASSERT_GE(rotation, 0);
    EXPECT_EQ(rotation, n - 1);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(m_lib->library, rotation, &ds);
    void* var = nullptr;
    vdm_DatasetGetUserPtr(ds, &var);
    ASSERT_NE(var, nullptr);
    int block = 0, records = 0, kind = 0, section = 0, key = 0, first = 0, values = 0, all = 0;
    std::int64_t offset = -1;
    // The ABAVar tells where the values come from: 27 node records of key 1901, three values from
    // word 3, starting at the node section's block and offset.
    vdm_ABAVarGet(static_cast<vdm_ABAVar*>(var), &block, &offset, &records, &kind, &section, &key, &first, &values,
                  &all);
    EXPECT_EQ(kind, VDM_ABALIB_READ_ROTATION);
    EXPECT_EQ(records, 27);
    EXPECT_EQ(key, 1901);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(values, 3);
    EXPECT_EQ(block, m_lib->nodepos);
    EXPECT_EQ(offset, m_lib->nodeoffset);
    char attribute[256] = {};
    int natt = 0;
    vdm_DataFunGetNumAttributes(m_df, rotation, &natt);
    bool source = false;
    // One of the attributes names the source key 1901.
    for (int a = 0; a < natt; ++a) {
        vdm_DataFunGetAttValue(m_df, rotation, a, attribute);
        source = source || std::string(attribute) == "1901";
    }
    EXPECT_TRUE(source);

    // The angles turn the x axis into the node's direction: node 110's (0.5, 0.25, 0);
    // nodes without a direction are not turned.
    std::vector<float> angles(3 * 27, -1.0f);
    vdm_DataFunReadDataset(m_df, rotation, angles.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    for (int node = 1; node <= 27; ++node) {
        double v[3], m[9];
        for (int j = 0; j < 3; ++j)
            v[j] = angles[3 * (node - 1) + j] * 3.141592653589793 / 180.0;
        vsy_RotVecToMat(v, m);
        const double x[3] = {node == 10 ? 2 / std::sqrt(5.0) : 1.0, node == 10 ? 1 / std::sqrt(5.0) : 0.0, 0.0};
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[j], x[j], 1e-5) << node << " " << j;
    }
}

TEST_F(AbaqusModelTest, AsciiFormAndTwoDimensionalModels)
{
    // Plane-stress quadrilaterals on nodes of two coordinates; numeric set names.
    std::string s = ARec(1921, {AA("6.23-1"), AA("07-Nov-2"), AA("024"), AA("16:49:36"), AI(2), AI(6)});
    s += ARec(1900, {AI(1), AA("CPS4R"), AI(1), AI(2), AI(4), AI(3)});
    // Nodes 1, 2, 3, 4, 7 and 8 become indices 1 to 6, so 7 is 5 and 8 is 6. Element 2, on nodes
    // 2, 7, 8, 4, becomes 2, 5, 6, 4.
    s += ARec(1900, {AI(2), AA("CPS4R"), AI(2), AI(7), AI(8), AI(4)});
    // Each node has two coordinates; z is read back as 0.
    for (int n : {1, 2, 3, 4, 7, 8})
        s += ARec(1901, {AI(n), AD(" 1.000000000000000D+01"), AD(" 2.500000000000000D-01")});
    s += ARec(1933, {AA("       1"), AI(2)});
    s += ARec(1931, {AA("       1"), AI(8), AI(7)});
    s += ARec(1940, {AI(1), AA("SET-ONE")});
    s += ARec(1922, {AA("plane")});
    ASSERT_EQ(open(AsciiFile(s, "\r\n")), 0);
    // Two coordinates make a two-dimensional model, and CPS4R gives 2-D form 2, which is stored as
    // association 25 and in the ELEM.TWOD.E dataset.
    EXPECT_EQ(m_lib->dimension, 2);
    EXPECT_EQ(m_lib->twodform, 2);
    EXPECT_EQ(elemAssoc(25, 2), 2);
    EXPECT_EQ(elemAssoc(8, 2), 36);
    EXPECT_EQ(elemNodes(2), KitOrder(3, 0, {2, 5, 6, 4}));
    double x[3] = {-1, -1, -1};
    int index = 6;
    vis_ConnectCoordsdv(connect(), 1, &index, x);
    EXPECT_EQ(x[0], 10.0);
    EXPECT_EQ(x[1], 0.25);
    EXPECT_EQ(x[2], 0.0);
    // The label names both sets numbered 1.
    EXPECT_EQ(name(set(m_lib->elemsets, 1)), "SET-ONE");
    EXPECT_EQ(name(set(m_lib->nodesets, 1)), "SET-ONE");
    // The node set keeps the record's order: 8 then 7, that is indices 6 and 5.
    EXPECT_EQ(members(set(m_lib->nodesets, 1)), (std::vector<int>{6, 5}));
    const auto ds = datasets();
    EXPECT_EQ(ds.count("ELEM.TWOD.E"), 1u);
    // X.N still holds three values per node, so 18 for six nodes.
    EXPECT_EQ(ds.at("X.N"), 18);
}

TEST_F(AbaqusModelTest, FilesThatEndEarlyOrAfterTheTitle)
{
    // The model alone, with or without the zeros that fill the last block.
    Records r;
    // Five records: the heading, one truss, two nodes and the title.
    r.heading(1, 2);
    r.element(1, "T3D2", {1, 2});
    r.node(1, {0, 0, 0});
    r.node(2, {1, 0, 0});
    r.title("truss");
    // Both block sizes must reach the results phase without a report.
    for (int block : {4096, 128}) {
        ASSERT_EQ(open(r.file(block)), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->phase, VDM_ABALIB_PHASE_RESULTS);
        EXPECT_EQ(entities(4), 1);
        vdm_DataFunClose(m_df);
    }
    // Cut inside each section: the open fails with the record reader's end.
    for (std::size_t keep : {2u, 3u, 4u}) {
        Records cut = r;
        cut.list.resize(keep);
        EXPECT_EQ(open(cut.file()), SYS_ERROR_OPERATION) << keep;
        expectReport("vdm_ABALib_OpenFIL", SYS_ERROR_OPERATION, "Premature EOF");
        EXPECT_EQ(m_lib->opentype, VDM_ABALIB_FIL); // the library stays open
        vdm_DataFunClose(m_df);
    }
}

TEST_F(AbaqusModelTest, MalformedModelsFailWithTheFormatsErrors)
{
    struct Case
    {
        const char* what;
        std::function<void(Records&)> edit;
        int code;
        const char* detail;
    };
    // Positions in list: 0 is the heading, 1 and 2 the elements, 3 to 5 the nodes and 6 the title.
    // The edits below address records by these positions.
    auto base = [](Records& r) {
        r.heading(2, 3);
        r.element(1, "T3D2", {1, 2});
        r.element(2, "T3D2", {2, 3});
        for (int n = 1; n <= 3; ++n)
            r.node(n, {1.0 * n, 0, 0});
        r.title("t");
    };
    // Element words are the number, the type, then the nodes, so data[3] is the second node.
    // Setting element 2's second node to 9 names node 9, while a shortened list or a negative node
    // is reported as node 0.
    const std::vector<Case> cases = {
        {"node record among the elements", [](Records& r) { r.list[2].key = 1901; }, SYS_ERROR_OPERATION,
         "Record key not 1900"},
        {"element record among the nodes", [](Records& r) { r.list[4].key = 1900; }, SYS_ERROR_OPERATION,
         "Record key not 1901"},
        {"element without its type", [](Records& r) { r.list[1].data.resize(1); }, SYS_ERROR_FORMAT,
         "Improper number of words in record "},
        {"node without its number", [](Records& r) { r.list[3].data.clear(); }, SYS_ERROR_FORMAT,
         "Improper number of words in record "},
        {"unknown record before the title",
         [](Records& r) { r.list.insert(r.list.end() - 1, Record{777, {r.I(1)}}); }, SYS_ERROR_OPERATION,
         "Unexpected record key= 777"},
        {"skipped span that never ends",
         [](Records& r) { r.list.insert(r.list.end() - 1, Record{1910, {}}); }, SYS_ERROR_OPERATION,
         "Premature EOF"},
        {"element on a node without record", [](Records& r) { r.list[2].data[3] = r.I(9); }, SYS_ERROR_OPERATION,
         "Undefined element connection, element= 2, index= 2, node= 9"},
        {"element with too few nodes", [](Records& r) { r.list[2].data.resize(3); }, SYS_ERROR_OPERATION,
         "Undefined element connection, element= 2, index= 2, node= 0"},
        {"element with a negative node", [](Records& r) { r.list[1].data[3] = r.I(-4); }, SYS_ERROR_OPERATION,
         "Undefined element connection, element= 1, index= 1, node= 0"},
    };
    // Each case runs in both byte orders and is closed afterwards, because these failures leave
    // the library open.
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Records r;
            r.swap = swap;
            base(r);
            c.edit(r);
            EXPECT_EQ(open(r.file()), c.code);
            expectReport("vdm_ABALib_OpenFIL", c.code, c.detail);
            vdm_DataFunClose(m_df);
        }
    }
    // Continuation records of a set that was never started change nothing.
    Records r;
    base(r);
    // Continuations 1934 and 1932 that come before any set is begun leave the element set table
    // empty.
    r.list.insert(r.list.end() - 1, Record{1934, {r.I(1)}});
    r.list.insert(r.list.end() - 1, Record{1932, {r.I(1)}});
    EXPECT_EQ(open(r.file()), 0);
    int count = -1;
    vsy_HashTableCount(m_lib->elemsets, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(AbaqusModelTest, ReopeningForgetsTheEarlierSets)
{
    // Opening the same model twice must leave its two element sets, not four, and no third set
    // dataset.
    Records r = MainModel(false);
    ASSERT_EQ(open(r.file()), 0);
    vdm_DataFunClose(m_df);
    ASSERT_EQ(open(r.file()), 0);
    int count = -1;
    vsy_HashTableCount(m_lib->elemsets, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(datasets().count("SET.ELEM.T:3"), 0u);
}

TEST_F(AbaqusModelTest, FailedAllocationsLeaveNothingBehind)
{
    const std::string path = m_dir + "/job.fil";
    ASSERT_TRUE(WriteFile(path, MainModel(false).file()));
    vdm_ABALib* lib = nullptr;
    vdm_DataFun* df = nullptr;
    // The second function runs after each attempt. It ends df before lib, resets both pointers and
    // clears the reports, so every attempt starts from nothing.
    forEachAllocationFailure(
        [&] {
            lib = vdm_ABALibBegin();
            df = vdm_DataFunBegin();
            if (!lib || !df)
                return;
            vdm_ABALibDataFun(lib, df);
            vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_FIL);
            vdm_DataFunError(df);
        },
        [&] {
            // Ending the library closes what the open left.
            if (df)
                vdm_DataFunEnd(df);
            if (lib)
                vdm_ABALibEnd(lib);
            lib = nullptr;
            df = nullptr;
            clearReports();
        });
}

// ---------------------------------------------------------------- the real samples

// Nodes and elements of an input deck, from its *NODE and *ELEMENT data lines: node number
// -> coordinates, element number -> node numbers.
struct Deck
{
    // Node coordinates are padded to three, and element node lists may be gathered from several
    // lines.
    std::map<int, std::vector<double>> nodes;
    std::map<int, std::vector<int>> elements;
};

Deck ReadDeck(const std::string& path)
{
    Deck deck;
    std::ifstream in(path);
    std::string line, keyword;
    int continued = 0; // the element whose node list goes on
    while (std::getline(in, line)) {
        // The trailing CR is stripped, so decks with CR LF endings parse like LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines starting "**" are comments; other lines starting with '*' are keyword lines.
        if (line.rfind("**", 0) == 0)
            continue;
        if (!line.empty() && line[0] == '*') {
            // The keyword runs up to the first comma, or to the end of the line when there is
            // none. It is upper-cased and trailing blanks are trimmed, so "*Node" and "*NODE"
            // match.
            keyword = line.substr(1, line.find(',') - 1);
            std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                           [](unsigned char c) { return std::toupper(c); });
            while (!keyword.empty() && keyword.back() == ' ')
                keyword.pop_back();
            continued = 0;
            continue;
        }
        // Only data lines under NODE and ELEMENT are read.
        if (keyword != "NODE" && keyword != "ELEMENT")
            continue;
        std::vector<double> values;
        std::stringstream fields(line);
        std::string field;
        // Blank fields, such as the one after a trailing comma, are skipped.
        while (std::getline(fields, field, ','))
            if (field.find_first_not_of(" \t") != std::string::npos)
                values.push_back(std::stod(field));
        if (values.empty())
            continue;
        if (keyword == "NODE") {
            // Padding to four gives 2-D nodes a z of 0, as the result file reads them.
            values.resize(4, 0.0);
            deck.nodes[static_cast<int>(values[0])] = std::vector<double>(values.begin() + 1, values.end());
            continue;
        }
        const std::size_t end = line.find_last_not_of(" \t");
        // A trailing comma means the node list goes on in the next line. For example, "1, 1, 2,"
        // then "3, 4" stores element 1 as 1, 2, then appends 3, 4 under continued = 1.
        const bool goesOn = end != std::string::npos && line[end] == ',';
        std::vector<int> ints(values.begin(), values.end());
        if (continued) {
            auto& list = deck.elements[continued];
            list.insert(list.end(), ints.begin(), ints.end());
        } else {
            deck.elements[ints[0]] = std::vector<int>(ints.begin() + 1, ints.end());
        }
        if (!goesOn)
            continued = 0;
        else if (!continued)
            continued = ints[0];
    }
    return deck;
}

TEST_F(AbaqusModelTest, RealSamplesHoldTheMeshOfTheirDecks)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    const struct
    {
        const char* name;
        int dimension;
        const char* type;
    } samples[] = {{"hex_C3D8", 3, "C3D8"}, {"quad_CPS4R", 2, "CPS4"}, {"discontinuous_numbering_2D", 2, "CPS4"}};
    if (ReadFile(dir + "hex_C3D8.fil").empty())
        GTEST_SKIP() << "no test data";
    for (const auto& s : samples) {
        SCOPED_TRACE(s.name);
        const Deck deck = ReadDeck(dir + s.name + ".inp");
        ASSERT_FALSE(deck.nodes.empty());
        ASSERT_FALSE(deck.elements.empty());
        ASSERT_EQ(openPath(dir + s.name + ".fil"), 0);
        expectNoReport();
        int numnode = 0, numelem = 0;
        vis_ConnectInq(connect(), &numnode, &numelem);
        EXPECT_EQ(numnode, static_cast<int>(deck.nodes.size()));
        EXPECT_EQ(numelem, static_cast<int>(deck.elements.size()));
        EXPECT_EQ(m_lib->dimension, s.dimension);
        // Every element stands on the deck's points (the result file may number the nodes
        // anew; the kit's order differs from the deck's, so compared as sets).
        for (int e = 1; e <= numelem; ++e) {
            int user = 0;
            vis_IdTranGetId(m_lib->elemids, e, &user);
            ASSERT_EQ(deck.elements.count(user), 1u) << user;
            // Points to a millionth: the decks' numbers are short decimals.
            auto point = [](const double* x) {
                std::vector<long long> p;
                for (int k = 0; k < 3; ++k)
                    p.push_back(std::llround(x[k] * 1e6));
                return p;
            };
            // Multisets, so that a point used twice counts twice and the order does not matter.
            std::multiset<std::vector<long long>> expected, got;
            for (int n : deck.elements.at(user))
                expected.insert(point(deck.nodes.at(n).data()));
            for (int n : elemNodes(e)) {
                double x[3] = {};
                vis_ConnectCoordsdv(connect(), 1, &n, x);
                got.insert(point(x));
            }
            EXPECT_EQ(got, expected) << user;
            // Association 8 holds the table row.
            EXPECT_STREQ(vdm_ABAElemTypeGetRow(elemAssoc(8, e))->name, s.type);
        }
        const auto ds = datasets();
        EXPECT_EQ(ds.at("X.N"), 3 * numnode);

        // The library manager builds the same mesh from the datasets.
        vdm_LMan* lman = vdm_LManBegin();
        vis_Model* model = vis_ModelBegin();
        // The manager reads the datasets through the same interface object, which is still open.
        // Element nodes, user numbers, types and coordinates must agree with the connection object
        // the library built, and at least one element set must come through.
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
        vdm_LManLoadModel(lman, model);
        expectNoReport();
        EXPECT_EQ(vsy_ObjectError(lman), 0);
        void* object = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
        auto* loaded = static_cast<vis_Connect*>(object);
        ASSERT_NE(loaded, nullptr);
        int lnodes = 0, lelems = 0;
        vis_ConnectInq(loaded, &lnodes, &lelems);
        EXPECT_EQ(lnodes, static_cast<int>(deck.nodes.size()));
        EXPECT_EQ(lelems, static_cast<int>(deck.elements.size()));
        for (int e = 1; e <= lelems; ++e) {
            int n = 0, nodes[64] = {};
            vis_ConnectElemNode(loaded, e, &n, nodes);
            EXPECT_EQ(std::vector<int>(nodes, nodes + n), elemNodes(e));
            int user = 0, type = 0;
            vis_ConnectElemAssoc(loaded, 10, 1, &e, &user);
            vis_ConnectElemAssoc(loaded, 8, 1, &e, &type);
            EXPECT_EQ(deck.elements.count(user), 1u) << user;
            EXPECT_STREQ(vdm_ABAElemTypeGetRow(type)->name, s.type);
        }
        for (int i = 1; i <= lnodes; ++i) {
            double a[3] = {}, b[3] = {};
            vis_ConnectCoordsdv(loaded, 1, &i, a);
            vis_ConnectCoordsdv(connect(), 1, &i, b);
            EXPECT_NEAR(a[0], b[0], 1e-5);
            EXPECT_NEAR(a[1], b[1], 1e-5);
            EXPECT_NEAR(a[2], b[2], 1e-5);
        }
        vsy_HashTable* elemsets = nullptr;
        vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &elemsets);
        ASSERT_NE(elemsets, nullptr);
        int count = 0;
        vsy_HashTableCount(elemsets, &count);
        EXPECT_GE(count, 1);
        // The model is emptied before it is ended, and the interface object is closed for the next
        // sample.
        vis_ModelDelete(model);
        vis_ModelEnd(model);
        vdm_LManEnd(lman);
        vdm_DataFunClose(m_df);
    }
}

} // namespace

} // namespace abaqus_model_test
