// The scan of universal files: the model datasets in the text form and the binary form (both
// byte orders), the completion of the model (inverted solids, groups, the model's datasets),
// and the files the scan refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Units.h"

namespace ideas_scan_test {

namespace {

using namespace unvtest;

// Adds to the library fixture a text open and a check of failing opens, so that one test can try
// many files in turn on the same library and data function.
class IdeasScanTest : public IdeasLibFixture
{
protected:
    // A text file of the datasets; the library's error.
    int openText(const Text& t) { return open(t.text); }
    // Expects the open to fail with the code and the report.
    void expectOpenFails(const std::string& bytes, int code, const char* detail)
    {
        // The open's return code and the last report must both carry the code; the report must
        // also name vdm_SDRCLibOpen and give the exact detail text.
        EXPECT_EQ(open(bytes), code);
        // back() on an empty vector is undefined, so emptiness is asserted first; the ASSERT
        // returns from this void helper before back() is reached.
        ASSERT_FALSE(reports().empty());
        const KitReport& last = reports().back();
        EXPECT_EQ(last.name, "vdm_SDRCLibOpen");
        EXPECT_EQ(last.code, code);
        EXPECT_EQ(last.detail, detail);
        // Reports are cleared twice: once for the failed open, and again after the close and the
        // error query, which may add reports of their own. The next case then sees only its own
        // reports.
        clearReports();
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
    }
};

// Nodes 1..n at (k, 0, 0) with labels 1..n.
void Nodes(Text& t, int n)
{
    // Each node is two lines of dataset 2411: label k followed by the two coordinate-system fields
    // and colour 11, then the coordinates (k, 0, 0). Labels thus equal kit indices.
    t.begin(2411);
    for (int k = 1; k <= n; ++k) {
        t.line(I10({k, 1, 1, 11}));
        t.line(E25({double(k), 0, 0}));
    }
    t.end();
}

// A 2412 element record.
void Element2412(Text& t, int label, int descriptor, const std::vector<int>& nodes, const std::vector<int>& beam = {})
{
    // The 2412 header gives label, descriptor, the two property-table fields, colour 7 and the
    // node count. The count is taken from the vector, so a record always announces the nodes it
    // lists.
    t.line(I10({label, descriptor, 1, 1, 7, static_cast<int>(nodes.size())}));
    // The extra beam line goes between header and nodes only when the caller gives one. Callers
    // pass it for beam descriptors such as 11, which the reader expects to carry that line.
    if (!beam.empty())
        t.line(I10(beam));
    // Labels go eight to a line; 20 nodes give lines of 8, 8 and 4. The min keeps the last slice
    // inside the vector.
    for (std::size_t k = 0; k < nodes.size(); k += 8)
        t.line(I10(std::vector<int>(nodes.begin() + static_cast<long>(k),
                                    nodes.begin() + static_cast<long>(std::min(k + 8, nodes.size())))));
}

// The same main model is read as text, as binary and as binary in the other byte order. Every
// expectation below must hold for all three, so the forms differ only in the binary and swap
// flags.
TEST_F(IdeasScanTest, TheMainModelInEveryForm)
{
    struct Form
    {
        const char* name;
        std::string bytes;
        int binary, swap;
    } const forms[] = {{"text", MainText(), 0, 0},
                       {"binary", MainBinary(false), 1, 0},
                       {"binary of the other byte order", MainBinary(true), 1, 1}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(open(f.bytes), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->binary, f.binary);
        EXPECT_EQ(m_lib->swap, f.swap);
        // -1 is not a valid state, so a get that writes nothing cannot pass as the complete state.
        int state = -1;
        vdm_DataFunGetInteger(m_df, 1, &state);
        EXPECT_EQ(state, VDM_SDRCLIB_STATE_COMPLETE);
        EXPECT_EQ(entities(1), 19);
        EXPECT_EQ(entities(4), 4);
        EXPECT_EQ(m_lib->dimension, 3);
        EXPECT_EQ(m_lib->shellseen, 1);
        EXPECT_EQ(m_lib->maxelemid, 3);
        EXPECT_EQ(m_lib->maxpropid, 6);

        // The hexahedron as given, with its associations.
        EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_HEX, 0, 0, 0}));
        EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        // Pairs of association type and value for element 1. Type 8 is the descriptor (115) and
        // type 10 the label (1), the same two the samples test checks against each file's records.
        const int assoc[][2] = {{0, 1}, {1, 4}, {2, 3}, {3, 3}, {4, 0}, {5, 7}, {8, 115}, {10, 1}};
        for (const auto& a : assoc)
            EXPECT_EQ(elemAssoc(a[0], 1), a[1]) << "association " << a[0];
        // The parabolic tetrahedron was given inverted: renumbered 1 3 2 4 7 6 5 8 10 9.
        EXPECT_EQ(topology(2), (std::vector<int>{VIS_SHAPE_TET, 3, 0, 0}));
        // The file gave nodes 9..18. Taking them in the order 1 3 2 4 7 6 5 8 10 9 gives 9, 11,
        // 10, 12, 15, 14, 13, 16, 18, 17, and only this element has its flip flag set.
        EXPECT_EQ(elemNodes(2), (std::vector<int>{9, 11, 10, 12, 15, 14, 13, 16, 18, 17}));
        EXPECT_EQ(elemAssoc(1, 2), 0); // a negative material number
        ASSERT_NE(m_lib->flipflags, nullptr);
        EXPECT_EQ(std::vector<int>(m_lib->flipflags, m_lib->flipflags + 4), (std::vector<int>{0, 1, 0, 0}));
        // A two-node beam whose second node is 0 is a point on its first node.
        EXPECT_EQ(topology(3), (std::vector<int>{VIS_SHAPE_POINT, 1, 0, 0}));
        EXPECT_EQ(elemNodes(3), (std::vector<int>{19}));
        EXPECT_EQ(elemAssoc(15, 3), 9); // fore-end section
        EXPECT_EQ(elemAssoc(0, 3), 4);
        // The shell triangle of label 0 takes its index; its own coordinate-system value.
        EXPECT_EQ(topology(4), (std::vector<int>{VIS_SHAPE_TRI, 0, 0, 0}));
        EXPECT_EQ(elemAssoc(10, 4), 4);
        EXPECT_EQ(elemAssoc(4, 4), -9);
        EXPECT_EQ(elemAssoc(0, 4), 2);
        EXPECT_EQ(elemAssoc(15, 4), 0);
        // Node associations: displacement system, colour, label.
        EXPECT_EQ(nodeAssoc(4, 1), 2);
        EXPECT_EQ(nodeAssoc(5, 1), 11);
        EXPECT_EQ(nodeAssoc(10, 19), 301);
        double x[3] = {};
        int node = 15;
        vis_ConnectCoordsdv(connect(), 1, &node, x);
        EXPECT_DOUBLE_EQ(x[0], 3.5); // midside 3-1 of the given corners (4,0,0) and (3,0,0)
        EXPECT_DOUBLE_EQ(x[1], 0.0);

        // Header, units, systems and groups.
        char text[VIS_GPROP_TEXT] = {};
        // The header's strings are kept as text properties at indices 3 and 5 to 8. The release
        // text "453" is also stored as the integer checked below.
        vis_GPropValueString(m_lib->gprop, 3, text);
        EXPECT_STREQ(text, "Fixture model");
        vis_GPropValueString(m_lib->gprop, 5, text);
        EXPECT_STREQ(text, "Writer 1.0");
        vis_GPropValueString(m_lib->gprop, 6, text);
        EXPECT_STREQ(text, "453");
        vis_GPropValueString(m_lib->gprop, 7, text);
        EXPECT_STREQ(text, "22:10:15");
        vis_GPropValueString(m_lib->gprop, 8, text);
        EXPECT_STREQ(text, "24-Feb-23");
        EXPECT_EQ(m_lib->release, 453);
        ASSERT_NE(m_lib->units, nullptr);
        int unit = 0;
        vis_UnitsGetConv(m_lib->units, VIS_UNITS_LENGTH, &unit);
        EXPECT_EQ(unit, 3);
        vis_UnitsGetConv(m_lib->units, VIS_UNITS_MASS, &unit);
        EXPECT_EQ(unit, 101);
        vis_UnitsGetConv(m_lib->units, VIS_UNITS_TEMPERATURE, &unit);
        EXPECT_EQ(unit, 302);
        double factor = 0;
        vis_UnitsGetFactor(m_lib->units, VIS_UNITS_LENGTH, &factor);
        EXPECT_DOUBLE_EQ(factor, 0.001);
        // Two systems are read, and the hash table finds each one by its label; system 2 is
        // fetched here to check its origin, direction cosines and type.
        EXPECT_EQ(m_lib->numcoordsys, 2);
        void* p = nullptr;
        vsy_HashTableLookup(m_lib->coordsys, 2, &p);
        ASSERT_NE(p, nullptr);
        double origin[3] = {}, cosines[9] = {};
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(p), origin, cosines);
        EXPECT_DOUBLE_EQ(origin[2], 3.0);
        EXPECT_DOUBLE_EQ(cosines[1], 1.0);
        EXPECT_EQ(static_cast<vis_CoordSys*>(p)->type, 2);
        // Element group 1 holds elements 1 and 4. Node group 2 still counts as one of the two node
        // groups even though one of its listed nodes is unknown.
        EXPECT_EQ(group(true, 1), (std::vector<int>{1, 4}));
        EXPECT_EQ(group(false, 1), (std::vector<int>{1}));
        EXPECT_EQ(group(false, 2), (std::vector<int>{2})); // the unknown node 999 is dropped
        EXPECT_EQ(m_lib->numelemgroups, 1);
        EXPECT_EQ(m_lib->numnodegroups, 2);

        // The datasets, and their values through the library manager.
        EXPECT_EQ(datasetLength("X.N"), 3 * 19);
        EXPECT_EQ(datasetLength("CSYS.T"), 24);
        EXPECT_EQ(datasetLength("SET.ELEM.T:1"), 2);
        EXPECT_EQ(datasetLength("SET.NODE.T:2"), 1);
        EXPECT_GT(datasetLength("UNITS.T"), 0);
        // No ELEM.TWOD.E for this three-dimensional model; ElementForms expects it once a
        // plane-stress element makes the model planar.
        EXPECT_EQ(datasetIndex("ELEM.TWOD.E"), -1);
        // The first four integers repeat what was checked above: 19 nodes, 4 elements, the largest
        // element id 3 and the largest property id 6.
        int ints[200] = {};
        vdm_DataFunReadDataset(m_df, datasetIndex("PARAMETER.INT.T"), ints);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(ints[0], 19);
        EXPECT_EQ(ints[1], 4);
        EXPECT_EQ(ints[2], 3);
        EXPECT_EQ(ints[3], 6);
        EXPECT_EQ(ints[13], 14);
        // The header strings sit at fixed offsets 0, 80 and 96 of the dataset, so each is read at
        // its own offset within one buffer.
        char title[800] = {};
        vdm_DataFunReadDataset(m_df, datasetIndex("PARAMETER.HOL.T"), title);
        EXPECT_STREQ(title, "Fixture model");
        EXPECT_STREQ(title + 80, "Writer 1.0");
        EXPECT_STREQ(title + 96, "453");

        // The argument is the number of element groups, as in the samples test, which counts the
        // groups that have element members.
        expectLoadedModel(1);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
}

// Each case writes a dataset 164 with a unit code, a temperature mode, length, force and
// temperature factors, and an offset. It then checks which kit units the library chose, or that it
// made none.
TEST_F(IdeasScanTest, UnitsOfEveryKind)
{
    struct Case
    {
        int code, mode;
        double length, force, temperature, offset; // the file's factors
        int units[3];                               // length, mass, temperature; 0: no units
    } const cases[] = {
        {1, 2, 1, 1, 1, 273.15, {1, 101, 302}},
        {10, 2, 1000, 1, 1, 273.15, {3, 105, 302}},      // mm, N: tonnes
        {9, 1, 1000, 1000, 1, 0, {3, 101, 301}},          // user defined: found by its factor
        {9, 1, 7, 1, 1, 0, {11, 109, 301}},               // no unit of those factors
        {7, 1, 175.1268, 1, 0.5555555555555556, 0, {8, 106, 303}},
        {2, 2, 1, 1, 1, 459.67, {9, 101, 304}},
        {11, 2, 1, 1, 1, 0, {0, 0, 0}},
        {0, 2, 1, 1, 1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Text t;
        // The code and the mode are separated by 20 blanks where the record's description would
        // stand.
        t.dataset(164, {I10({c.code}) + std::string(20, ' ') + I10({c.mode}), E25({c.length, c.force, c.temperature}),
                        E25({c.offset})});
        Nodes(t, 3);
        t.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
        ASSERT_EQ(openText(t), 0);
        expectNoReport();
        // Codes 0 and 11 lie outside 1..10 and leave no units object and no UNITS.T dataset.
        if (c.units[0] == 0) {
            EXPECT_EQ(m_lib->units, nullptr);
            EXPECT_EQ(datasetIndex("UNITS.T"), -1);
            continue;
        }
        ASSERT_NE(m_lib->units, nullptr);
        // Every case keeps the same base units (1, 101, 301); only the conversions follow the
        // file.
        const int types[3] = {VIS_UNITS_LENGTH, VIS_UNITS_MASS, VIS_UNITS_TEMPERATURE};
        const int bases[3] = {1, 101, 301};
        for (int k = 0; k < 3; ++k) {
            int base = 0, conv = 0;
            vis_UnitsGetBase(m_lib->units, types[k], &base);
            vis_UnitsGetConv(m_lib->units, types[k], &conv);
            EXPECT_EQ(base, bases[k]);
            EXPECT_EQ(conv, c.units[k]) << k;
        }
        // The mass factor is length over force. For code 10 that is 1000 / 1 = 1000, and for code
        // 7 it is 175.1268 / 1.
        double factor = 0;
        vis_UnitsGetFactor(m_lib->units, VIS_UNITS_MASS, &factor);
        EXPECT_DOUBLE_EQ(factor, c.length / c.force);
        vis_UnitsGetFactor(m_lib->units, VIS_UNITS_TEMPERATURE_OFFSET, &factor);
        EXPECT_DOUBLE_EQ(factor, c.offset);
    }
}

TEST_F(IdeasScanTest, OldDatasetsAndLabelsOfZero)
{
    Text t;
    // Each dataset 18 system is a header line, a name line, and the points that place it. The
    // third header field names the system it is given in: system 2 gives 1, and system 1 gives 0.
    t.dataset(18, {I10({1, 0, 0, 1, 1}), "CS1", E13({1, 2, 3, 2, 2, 3}), E13({1, 2, 4}),
                   // A system given in the one before it, with a name line of its own.
                   I10({2, 1, 1, 1, 1}), "CS2", E13({0, 0, 0, 0, 1, 0}), E13({0, 0, 1})});
    // Dataset 15 puts label, system fields and colour in I10 fields and the coordinates in E13
    // fields on one line. The first node has label 0.
    t.begin(15);
    t.line(I10({0, 1, 3, 5}) + E13({0, 0, 0}));
    t.line(I10({20, 1, 3, 5}) + E13({1, 0, 0}));
    t.line(I10({30, 1, 3, 5}) + E13({1, 1, 0}));
    t.line(I10({40, 1, 3, 5}) + E13({0, 1, 0}));
    t.end();
    // Element 7 (descriptor 94) lists node 1. Label 0 became kit node 1, as the node checks below
    // show, so that entry reaches the first node. Element 8 (descriptor 21) carries an extra beam
    // line whose 12 becomes its association 15.
    t.begin(780);
    t.line(I10({7, 94, 0, 2, 0, 3, 9, 4}));
    t.line(I10({1, 20, 30, 40}));
    t.line(I10({8, 21, 0, 2, 0, 3, 9, 2}));
    t.line(I10({0, 0, 12, 0, 13}));
    t.line(I10({20, 30}));
    t.end();
    // Group 5 lists type and label pairs: (8,7), (7,20) and (8,8) give elements 1 and 2 and node
    // 2. This matches Parse in the samples test, which counts type 7 as a node and 8 as an
    // element.
    t.dataset(752, {I10({5, 0, 0, 0, 0, 3}), "Old group", I10({8, 7, 7, 20, 8, 8, 4, 99})});
    t.dataset(2417, {I10({6, 0, 0, 0, 0, 0, 1}), "Other", I10({7, 30})});
    ASSERT_EQ(openText(t), 0);
    expectNoReport();
    EXPECT_EQ(entities(1), 4);
    EXPECT_EQ(nodeAssoc(10, 1), 1); // label 0 takes the index
    EXPECT_EQ(nodeAssoc(4, 1), 3);
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(elemAssoc(1, 1), 3);
    EXPECT_EQ(elemAssoc(5, 1), 9);
    EXPECT_EQ(elemAssoc(15, 2), 12);
    EXPECT_EQ(topology(2), (std::vector<int>{VIS_SHAPE_LINE, 0, 0, 0}));
    EXPECT_EQ(group(true, 5), (std::vector<int>{1, 2}));
    EXPECT_EQ(group(false, 5), (std::vector<int>{2}));
    EXPECT_EQ(group(false, 6), (std::vector<int>{3}));
    // Single-precision points; system 2 is resolved through system 1.
    void* p = nullptr;
    vsy_HashTableLookup(m_lib->coordsys, 2, &p);
    ASSERT_NE(p, nullptr);
    auto* cs = static_cast<vis_CoordSys*>(p);
    EXPECT_EQ(cs->resolved, 1);
    EXPECT_EQ(cs->type, 2);
    double origin[3] = {}, cosines[9] = {};
    vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
    EXPECT_NEAR(origin[0], 1, 1e-12);
    EXPECT_NEAR(origin[1], 2, 1e-12);
    EXPECT_NEAR(origin[2], 3, 1e-12);
    ExpectRightHandedFrame(cosines, 1e-9, "system 2");
    // Elements of dataset 71 and nodes of 781.
    Text u;
    u.begin(781);
    for (int k = 1; k <= 3; ++k) {
        u.line(I10({k, 0, 0, 0}));
        u.line(E25({double(k), 1.0, 0.0}, true));
    }
    u.end();
    // In dataset 71 the descriptor is the third field, not the second. Label 4 and descriptor 91
    // come back as associations 10 and 8, and the fields after them as associations 1 and 5.
    u.dataset(71, {I10({4, 0, 91, 2, 3, 4, 3}), I10({1, 2, 3})});
    ASSERT_EQ(open(u.text), 0);
    EXPECT_EQ(elemAssoc(10, 1), 4);
    EXPECT_EQ(elemAssoc(8, 1), 91);
    EXPECT_EQ(elemAssoc(1, 1), 3);
    EXPECT_EQ(elemAssoc(5, 1), 4);
    expectNoReport();
}

TEST_F(IdeasScanTest, ElementForms)
{
    Text t;
    Nodes(t, 30);
    t.begin(2412);
    // A quadratic hexahedron whose fourth midside (kit node 12, file position 8) is missing.
    std::vector<int> kit = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 13, 14, 15, 16, 17, 18, 19, 20};
    // UnvOrder turns the kit order, where 0 marks the missing node, into the order the file uses.
    Element2412(t, 1, 116, UnvOrder(VIS_SHAPE_HEX, 1, kit));
    // A plane-stress quadrilateral: the model becomes planar from here on.
    Element2412(t, 2, 44, {21, 22, 23, 24});
    Element2412(t, 3, 11, {25, 26}, {0, 0, 0});
    // A point of as many nodes as its record lists, and a descriptor of 0 (as 1).
    Element2412(t, 4, 122, {27, 28, 29});
    Element2412(t, 5, 0, {30});
    t.end();
    ASSERT_EQ(openText(t), 0);
    expectNoReport();
    // The third field carries bit 16 + 3 for the fourth midside, which is missing. Removing index
    // 11 from the kit list gives the 19 nodes the element keeps.
    EXPECT_EQ(topology(1), (std::vector<int>{VIS_SHAPE_HEX, 3, 1 << (16 + 3), 0}));
    kit.erase(kit.begin() + 11);
    EXPECT_EQ(elemNodes(1), kit);
    EXPECT_EQ(m_lib->dimension, 2);
    EXPECT_EQ(m_lib->planarkind, 2);
    EXPECT_EQ(elemAssoc(25, 1), 0); // read before the model became planar
    EXPECT_EQ(elemAssoc(25, 2), 2);
    EXPECT_EQ(elemAssoc(25, 3), 0);
    EXPECT_EQ(topology(4), (std::vector<int>{VIS_SHAPE_POINT, 3, 0, 0}));
    EXPECT_EQ(elemNodes(4), (std::vector<int>{27, 28, 29}));
    EXPECT_EQ(elemAssoc(0, 5), 10);
    EXPECT_EQ(elemAssoc(8, 5), 0);
    EXPECT_GE(datasetIndex("ELEM.TWOD.E"), 0);

    // Blank fields of 2412 keep the value of the element before.
    Text u;
    Nodes(u, 3);
    u.begin(2412);
    // Element 2's header leaves its three property and colour fields blank (30 columns). Its
    // associations 2 and 5 then take 4 and 6 from element 1.
    u.line(I10({1, 91, 4, 5, 6, 3}));
    u.line(I10({1, 2, 3}));
    u.line(I10({2, 91}) + std::string(30, ' ') + I10({3}));
    u.line(I10({3, 2, 1}));
    u.end();
    ASSERT_EQ(open(u.text), 0);
    EXPECT_EQ(elemAssoc(2, 2), 4);
    EXPECT_EQ(elemAssoc(5, 2), 6);
}

TEST_F(IdeasScanTest, ScanOrderResultsAndModelHeaders)
{
    // A result completes the model; nodes after it are a second model.
    Text t;
    Nodes(t, 3);
    t.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    // Dataset 55 is a result, and a result completes the model. The node dataset after it would
    // start a second model, so the open fails.
    t.dataset(55, ResultHeader().lines55());
    Nodes(t, 3);
    expectOpenFails(t.text, SYS_ERROR_FORMAT, "Multiple models not supported");

    // A second node dataset before any result is refused too.
    Text u;
    Nodes(u, 3);
    Nodes(u, 3);
    expectOpenFails(u.text, SYS_ERROR_FORMAT, "Multiple models not supported");

    // 2400 before the model is passed over; after a complete model it ends the scan.
    Text v;
    v.dataset(2400, {I10({1}), "Fem1"});
    Nodes(v, 3);
    v.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    v.dataset(2414, ResultHeader().lines2414());
    v.dataset(2400, {I10({2})});
    v.dataset(9999, {"never read"});
    v.line("    -1");
    v.line("  2411");
    v.line("truncated");
    ASSERT_EQ(open(v.text), 0);
    expectNoReport();
    EXPECT_EQ(entities(1), 3);
    // The progress text names the last dataset the scan met, and the data function's string 2
    // returns the same text.
    EXPECT_STREQ(m_lib->progress, "dataset 2400");
    char progress[VDM_SDRCLIB_PROGRESS] = {};
    vdm_DataFunGetString(m_df, 2, progress);
    EXPECT_STREQ(progress, "dataset 2400");
}

TEST_F(IdeasScanTest, ColoursGroupsAndSystemsThatFail)
{
    // Colours 0 to 15 are kept; 16 is not.
    Text t;
    // Colour 3 fills floats 9..11 and colour 15 fills 45..47 of the 16 × 3 = 48 map. Colour 16 is
    // dropped, and the other entries read as zero.
    t.dataset(436, {I10({3}), E13({0.25, 0.5, 0.75})});
    t.dataset(436, {I10({16}), E13({1, 1, 1})});
    t.dataset(436, {I10({15}), E13({1, 0, 1})});
    Nodes(t, 3);
    t.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    ASSERT_EQ(openText(t), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->colormapflag, 1);
    const int index = datasetIndex("COLORMAP.T");
    ASSERT_GE(index, 0);
    float colors[48];
    // The buffer is filled with a non-zero byte pattern, so any float the read leaves unwritten
    // fails the zero check.
    std::memset(colors, 0x7f, sizeof colors);
    vdm_DataFunReadDataset(m_df, index, colors);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    for (int k = 0; k < 48; ++k) {
        const float expected = k == 9 ? 0.25f : k == 10 ? 0.5f : k == 11 ? 0.75f : k == 45 || k == 47 ? 1.f : 0.f;
        EXPECT_EQ(colors[k], expected) << k;
    }

    // A group header with fewer fields than its dataset needs.
    Text g;
    Nodes(g, 3);
    g.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    // The header has seven fields, while the samples test's Parse reads the member count from the
    // eighth, so this record lacks the field the count comes from.
    g.dataset(2467, {I10({1, 0, 0, 0, 0, 0, 1}), "Short", I10({8, 1, 0, 0})});
    expectOpenFails(g.text, SYS_ERROR_FORMAT, "Read Permanent group");

    // Systems that refer to each other never resolve: reported, not looped on.
    Text c;
    // System 1 is given in system 2 and system 2 in system 1. The open returns SYS_ERROR_OPERATION
    // and makes one report per system instead of looping.
    c.dataset(18, {I10({1, 0, 2, 1, 1}), "A", E13({0, 0, 0, 1, 0, 0}), E13({0, 0, 1}), I10({2, 0, 1, 1, 1}), "B",
                   E13({0, 0, 0, 1, 0, 0}), E13({0, 0, 1})});
    Nodes(c, 3);
    c.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    EXPECT_EQ(open(c.text), SYS_ERROR_OPERATION);
    std::vector<std::string> unresolved;
    for (const KitReport& r : reports())
        if (r.name == "vdm_SDRCLibOpen")
            unresolved.push_back(r.detail);
    EXPECT_EQ(unresolved, (std::vector<std::string>{"Coordinate system not resolved, id= 1",
                                                    "Coordinate system not resolved, id= 2"}));
    clearReports();

    // A system given in one that a later dataset defines resolves.
    Text f;
    f.dataset(18, {I10({1, 0, 2, 1, 1}), "A", E13({0, 0, 0, 1, 0, 0}), E13({0, 0, 1})});
    f.dataset(18, {I10({2, 0, 0, 1, 1}), "B", E13({5, 0, 0, 6, 0, 0}), E13({5, 0, 1})});
    Nodes(f, 3);
    f.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
    // The open above failed through a plain open, not through expectOpenFails, so it is closed
    // here before the next open.
    vdm_DataFunClose(m_df);
    ASSERT_EQ(open(f.text), 0);
    expectNoReport();
}

TEST_F(IdeasScanTest, MalformedFilesFailWithTheirErrors)
{
    // A file with only nodes and another with only elements; several cases below append an element
    // dataset to the nodes.
    const std::string nodes = [] {
        Text t;
        Nodes(t, 3);
        return t.text;
    }();
    const std::string elements = [] {
        Text t;
        t.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
        return t.text;
    }();
    struct Case
    {
        const char* name;
        std::string bytes;
        int code;
        const char* detail;
    } const cases[] = {
        {"neither form", "not a universal file\n", SYS_ERROR_FORMAT, ""},
        {"no elements", nodes, SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"no nodes", elements, SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"an undefined node", [] {
             Text t;
             Nodes(t, 2);
             t.dataset(2412, {I10({7, 91, 1, 1, 1, 3}), I10({1, 2, 3})});
             return t.text;
         }(),
         SYS_ERROR_OPERATION, "Undefined element connection, element= 7, index= 1, node= 3"},
        {"a descriptor above 196", nodes + [] {
             Text t;
             t.dataset(2412, {I10({1, 197, 1, 1, 1, 3}), I10({1, 2, 3})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Read"},
        {"fewer nodes than the topology", nodes + [] {
             Text t;
             t.dataset(2412, {I10({1, 94, 1, 1, 1, 3}), I10({1, 2, 3})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Improper number of nodes, element= 1, nodes= 3"},
        {"a node count the file cannot hold", nodes + [] {
             Text t;
             t.dataset(2412, {I10({1, 122, 1, 1, 1, 2000000000}), I10({1, 2, 3})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Improper number of nodes, element= 1, nodes= 2000000000"},
        {"a node count beyond the rest of the file", nodes + [] {
             Text t;
             t.dataset(2412, {I10({1, 122, 1, 1, 1, 1000}), I10({1, 2, 3})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Read"},
        {"a short node line", [] {
             Text t;
             t.dataset(2411, {I10({1, 1, 1}), E25({0, 0, 0})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Read"},
        {"a short label line", nodes + [] {
             Text t;
             t.dataset(2412, {I10({1, 91, 1, 1, 1, 3}), I10({1, 2})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Read"},
        {"a file that ends inside a dataset", nodes + "    -1\n  2412\n" + I10({1, 91, 1, 1, 1, 3}) + "\n",
         SYS_ERROR_FORMAT, "Read"},
        {"a system type the kit does not know", [] {
             Text t;
             t.dataset(2420, {I10({1}), "Part", I10({1, 7, 2}), "Bad", E25({1, 0, 0}), E25({0, 1, 0}), E25({0, 0, 1}),
                              E25({0, 0, 0})});
             return t.text;
         }(),
         SYS_ERROR_FORMAT, "Coordinate system type= 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectOpenFails(c.bytes, c.code, c.detail);
    }
    // The element record's count is refused before a buffer is sized by it.
    EXPECT_LT(m_lib->labelcap, 100000);
}

TEST_F(IdeasScanTest, MalformedBinaryFiles)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // A dataset whose byte count reaches beyond the file.
        Binary b(swap);
        b.I({1, 2, 3});
        b.dataset(2411);
        std::string bytes = b.bytes;
        bytes[4 + 12 + 4 + (swap ? 1 : 6)] = 0x10; // a byte count far beyond the file
        expectOpenFails(bytes, SYS_ERROR_FORMAT, "Read");
        // A dataset that does not begin with -1.
        Binary c(swap);
        c.I({1});
        c.dataset(164);
        std::string other = c.bytes;
        other[16 + (swap ? 3 : 0)] = 5;
        expectOpenFails(other, SYS_ERROR_FORMAT, "Read dataset type");
        // A node list cut short.
        Binary d(swap);
        d.I({1, 1, 1, 1});
        d.D({0, 0});
        d.dataset(2411);
        expectOpenFails(d.bytes, SYS_ERROR_FORMAT, "Read");
        // Datasets the scan does not read are passed over by their byte count.
        const std::string main = MainBinary(swap);
        Binary e(swap);
        e.I({1, 2, 3, 4, 5});
        e.dataset(8888);
        ASSERT_EQ(open(e.bytes + main.substr(16)), 0);
        EXPECT_EQ(entities(4), 4);
        vdm_DataFunClose(m_df);
    }
}

TEST_F(IdeasScanTest, FailedAllocationsLeaveNothingBehind)
{
    // The file is written once, so every run under allocation failure reads the same bytes.
    const std::string path = m_dir + "/main.unv";
    ASSERT_TRUE(KitTestWriteFile(path, MainText()));
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            // Whatever Begin call succeeds is matched by its End. The data function is ended
            // before the library it was attached to, and a failed Begin stops only the steps that
            // depend on it.
            vdm_SDRCLib* lib = vdm_SDRCLibBegin();
            if (!lib)
                return;
            vdm_DataFun* df = vdm_DataFunBegin();
            if (df) {
                vdm_SDRCLibDataFun(lib, df);
                vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
                vdm_DataFunError(df);
                vdm_DataFunEnd(df);
            }
            vdm_SDRCLibEnd(lib);
        },
        [&] { clearReports(); }));
    clearReports();
}

} // namespace

} // namespace ideas_scan_test
