// OUTPUT2 reading rules on datasets the tests define themselves (the locator and the
// dataset made here, pointing at data parts written here) and on the scanned tables of
// face pressures, user-material outputs and acoustic coupling: values by point and section,
// face and edge values, coupling parts, corner rotations, modal matrices, bearings; the ply
// decoders of layered solids, the weld force decoder, and the material angles of
// axisymmetric elements turning their stresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_read_rules_test {

using namespace op2test;

namespace {

const double kPi = 3.141592653589793;

// An IDENT record of 146 words: element type (word 2), words per entry (word 9) and further
// (0-based word, integer) pairs.
std::vector<Word> Ident(int type, int numwde, const std::vector<std::pair<int, int>>& more = {})
{
    std::vector<Word> id(146, I(0));
    id[0] = I(11);
    id[2] = I(type);
    id[3] = I(1);
    id[9] = I(numwde);
    for (const auto& m : more)
        id[static_cast<std::size_t>(m.first)] = I(m.second);
    return id;
}

// A data part: its IDENT record and its entries.
struct DataPart
{
    std::vector<Word> ident;
    std::vector<Word> entries;
};

// A block of data parts that no reader knows (the open passes it over); the byte position
// of each part's IDENT record.
std::vector<std::int64_t> Block(Writer& w, const std::vector<DataPart>& parts, const std::string& name = "ZZTEST")
{
    w.header(name);
    std::vector<std::int64_t> positions;
    int number = -4;
    for (const DataPart& p : parts) {
        positions.push_back(static_cast<std::int64_t>(w.bytes.size()));
        w.logical({{p.ident}, 0}, number--);
        w.logical({{p.entries}, 0}, number--);
    }
    w.endBlock();
    return positions;
}

// Five grids (11 to 15) and two quadrilaterals 101 (11, 12, 13, 14) and 102 (12, 15, 13, 14),
// after the element groups given.
void Quads(Writer& w, const std::vector<Writer::Record>& before = {})
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    for (int n = 0; n < 5; ++n) {
        const std::vector<Word> e = {I(11 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> quads = {I(2958), I(51), I(177)};
    const int nodes[2][4] = {{11, 12, 13, 14}, {12, 15, 13, 14}};
    for (int e = 0; e < 2; ++e) {
        const std::vector<Word> q = {I(101 + e), I(7), I(nodes[e][0]), I(nodes[e][1]), I(nodes[e][2]),
                                     I(nodes[e][3]), R(0), R(0), I(0), I(0), R(1), R(1), R(1), R(1)};
        quads.insert(quads.end(), q.begin(), q.end());
    }
    std::vector<Writer::Record> groups = before;
    groups.push_back(Writer::Record{{quads}, 0});
    w.block("GEOM2", groups);
}

class NastranOp2ReadRules : public Op2LibTest
{
protected:
    NastranOp2ReadRules() : Op2LibTest("op2rules_") {}
    // A result dataset of the open library read by the given rule: `columns` entities of
    // `length` values of the data type, the locator at the first position (further positions
    // after it unless `parts` counts consecutive data parts).
    vdm_NASLoc* define(const std::string& name, std::int64_t length, int columns, int datatype, int kind,
                       const std::vector<std::int64_t>& positions, int start, int count, int form = 0, int parts = 0)
    {
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, name.c_str(), length, columns > 0 ? static_cast<int>(length / columns) : 1, columns, datatype);
        vdm_NASLoc* loc = vdm_NASLocBegin();
        vdm_NASLocDef(loc, positions.at(0), kind, 0, 0, start, count, form);
        if (parts > 0)
            loc->parts = parts;
        else
            for (std::size_t k = 1; k < positions.size(); ++k)
                vdm_NASLocAddPos(loc, positions[k]);
        vdm_NASLib_AddDataset(m_lib, loc, ds);
        return loc;
    }
    // Links a dataset to an id translation of the library's index (or section) dictionary.
    void link(const std::string& dataset, const char* att, vsy_Dictionary* dict, const std::string& name,
              const std::vector<std::pair<int, int>>& rows)
    {
        vis_IdTran* t = vis_IdTranBegin();
        vis_IdTranDef(t, static_cast<int>(rows.size()));
        for (std::size_t k = 0; k < rows.size(); ++k) {
            vis_IdTranSetId(t, static_cast<int>(k + 1), rows[k].first);
            vis_IdTranSetEnt(t, static_cast<int>(k + 1), rows[k].second);
        }
        vsy_DictionaryInsert(dict, name.c_str(), t);
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(library, datasetIndex(dataset), &ds);
        vdm_DatasetAddAttValc(ds, att, name.c_str());
    }
    // Element index of a user id.
    int elem(int id)
    {
        int index = 0;
        vis_IdTranIndex(m_lib->elemids, id, &index);
        return index;
    }
};

// ------------------------------------------------------------------ consecutive histories

// ------------------------------------------------------------------ element tables

// Cohesive values by point and section: a head (element key, selector, points p), then per
// corner (2p + 2) + 1 words; value j of corner u is word 2j + u(2p + 3) + the start word,
// the same for both sections; an element of another selector keeps the prefill.
TEST_F(NastranOp2ReadRules, PointValuesBySection)
{
    Writer w;
    w.label();
    Quads(w);
    std::vector<Word> entries;
    for (int eid : {101, 102}) {
        entries.push_back(I(eid * 10 + 1));
        entries.push_back(I(eid == 101 ? 7 : 8));
        entries.push_back(I(1));
        for (int u = 0; u < 4; ++u)
            for (int k = 0; k < 5; ++k)
                entries.push_back(R(eid + 0.01 * (5 * u + k)));
    }
    const std::vector<std::int64_t> pos = Block(w, {{Ident(33, 23), entries}});
    w.endFile();
    read(w.bytes);
    vdm_NASLoc* loc = define("TPS.EL:1:1", 2 * 2 * 4 * 2, 2, 2, -49, pos, 1, 2);
    loc->section = -4;
    loc->selector = 7;
    std::vector<std::pair<int, int>> sections;
    for (int e = 1; e <= 2; ++e) {
        int packed = 0;
        vis_LayPosPack(0, 2, &packed);
        sections.push_back({packed, 0});
    }
    link("TPS.EL:1:1", "Link.Section", m_lib->scan->sections, "ELEM.SECT.E:92", sections);
    const std::vector<float> v = values<float>("TPS.EL:1:1");
    ASSERT_EQ(v.size(), 32u);
    for (int s = 0; s < 2; ++s)
        for (int u = 0; u < 4; ++u) {
            EXPECT_NEAR(v[s * 8 + u * 2], 101 + 0.01 * (5 * u + 1), 1e-4) << s << " " << u;
            EXPECT_NEAR(v[s * 8 + u * 2 + 1], 101 + 0.01 * (5 * u + 3), 1e-4) << s << " " << u;
        }
    for (int k = 16; k < 32; ++k)
        EXPECT_EQ(v[k], 0.0f) << k;
    close();
}

// Values on element edges: each entry an edge of the index list, its values starting at the
// corner of the entry's grid (word 3) and going round.
TEST_F(NastranOp2ReadRules, EdgeValuesFromTheEntrysGrid)
{
    Writer w;
    w.label();
    Quads(w);
    const std::vector<Word> entries = {I(1011), R(1.5), R(2.5), I(12), I(1021), R(3.5), R(4.5), I(12)};
    const std::vector<std::int64_t> pos = Block(w, {{Ident(33, 4, {{5, 2}}), entries}});
    w.endFile();
    read(w.bytes);
    vdm_NASLoc* loc = define("TED.EL:1:1", 4, 2, 2, -43, pos, 1, 1);
    loc->resultkind = 67;
    loc->indexflag = 1;
    link("TED.EL:1:1", "Link.Index", m_lib->scan->indexes, "INDX.ELEM.EDGE.T:91", {{elem(101), 1}, {elem(102), 1}});
    // The edges' nodes as the model gives them.
    int n1 = 0, n2 = 0, a[8], b[8];
    vis_ConnectElemCon(m_lib->connect, 2, elem(101), 1, &n1, a);
    vis_ConnectElemCon(m_lib->connect, 2, elem(102), 1, &n2, b);
    ASSERT_EQ(n1, 2);
    ASSERT_EQ(n2, 2);
    int node12 = 0;
    vis_IdTranIndex(m_lib->nodeids, 12, &node12);
    const std::vector<float> v = values<float>("TED.EL:1:1");
    ASSERT_EQ(v.size(), 4u);
    // Edge 1 of element 101 is (11, 12): 1.5 at grid 12, then 2.5 at grid 11.
    EXPECT_FLOAT_EQ(v[a[0] == node12 ? 0 : 1], 1.5f);
    EXPECT_FLOAT_EQ(v[a[0] == node12 ? 1 : 0], 2.5f);
    EXPECT_FLOAT_EQ(v[2 + (b[0] == node12 ? 0 : 1)], 3.5f);
    EXPECT_FLOAT_EQ(v[2 + (b[0] == node12 ? 1 : 0)], 4.5f);
    close();
}

// Rotation vectors at the corners of element nodes (from word start + 1 + 4k), in degrees.
TEST_F(NastranOp2ReadRules, CornerRotationVectorsInDegrees)
{
    Writer w;
    w.label();
    Quads(w);
    std::vector<Word> entries = {I(1011)};
    for (int k = 0; k < 4; ++k) {
        entries.push_back(I(11 + k));
        entries.push_back(R(0.0));
        entries.push_back(R(0.0));
        entries.push_back(R(0.5 * kPi * (k + 1)));
    }
    const std::vector<std::int64_t> pos = Block(w, {{Ident(33, 17), entries}});
    w.endFile();
    read(w.bytes);
    define("TRV.EL:1:1", 2 * 4 * 3, 2, 2, -64, pos, 1, 3);
    const std::vector<float> v = values<float>("TRV.EL:1:1");
    ASSERT_EQ(v.size(), 24u);
    // 90, 180, 270 (= -90) and 360 (= 0) degrees about z.
    EXPECT_NEAR(v[2], 90.0f, 1e-3);
    EXPECT_NEAR(std::fabs(v[5]), 180.0f, 1e-3);
    EXPECT_NEAR(v[8], -90.0f, 1e-3);
    EXPECT_NEAR(v[11], 0.0f, 1e-3);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(v[3 * k], 0.0f, 1e-3) << k;
    for (int k = 12; k < 24; ++k)
        EXPECT_EQ(v[k], 0.0f) << k;
    close();
}

// A bearing element of the dynamics records that shares its id with a quadrilateral: the
// force entries of its type (280) are the bearing's (six values when not all 0); the
// quadrilateral keeps the prefill.
TEST_F(NastranOp2ReadRules, BearingForcesFindTheBearingOfTheirId)
{
    Writer w;
    w.label();
    Quads(w);
    std::vector<Word> cbear = {I(5601), I(56), I(569), I(101), I(3), I(11), I(15)};
    for (int k = 0; k < 6; ++k)
        cbear.push_back(I(0));
    w.block("DYNAMICS", {Writer::Record{{cbear}, 0}});
    const std::vector<Word> bearing = {I(1011), R(1), R(2), R(3), R(4), R(5), R(6),
                                       I(1021), R(0), R(0), R(0), R(0), R(0), R(0)};
    const std::vector<std::int64_t> pos = Block(w, {{Ident(280, 7), bearing}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 3);
    vdm_NASLoc* loc = define("TBF.E:1:1", 3 * 8, 3, 2, -4, pos, 1, 8);
    loc->elemloc = 1;
    const std::vector<float> v = values<float>("TBF.E:1:1");
    ASSERT_EQ(v.size(), 24u);
    int bear = 0;
    vis_IdTranIndex(m_lib->elemids2, 101, &bear);
    ASSERT_EQ(bear, 3);
    const float b[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(v[16 + k], b[k]) << k;
        EXPECT_EQ(v[k], 0.0f) << k;
        EXPECT_EQ(v[8 + k], 0.0f) << k;
    }
    close();
}

// A heat boundary surface (CHBDYG, type AREA4) whose id 101 a quadrilateral after it repeats:
// the vector entries of boundary element types find the boundary element, those of other
// types the quadrilateral (the element the id was given last).
TEST_F(NastranOp2ReadRules, BoundaryElementResultsFindTheBoundaryElementOfTheirId)
{
    const struct
    {
        int type, count;
        std::vector<float> values;
    } cases[] = {
        // A boundary type: its single value, word 7 of the entry, at the boundary element.
        {108, 1, {7, 0, 0}},
        // A quadrilateral's vector, words 2 to 4, at the quadrilateral.
        {33, 3, {0, 0, 0, 2, 3, 4, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Writer w;
        w.label();
        std::vector<Word> chbdyg = {I(4201), I(42), I(406), I(101), I(0), I(5), I(0), I(0), I(0), I(0), I(0)};
        for (int k = 0; k < 8; ++k)
            chbdyg.push_back(I(k < 4 ? 11 + k : 0));
        Quads(w, {Writer::Record{{chbdyg}, 0}});
        const std::vector<Word> entry = {I(1011), R(1), R(2), R(3), R(4), R(5), R(6), R(7)};
        const std::vector<std::int64_t> pos = Block(w, {{Ident(c.type, 8), entry}});
        w.endFile();
        read(w.bytes);
        ASSERT_EQ(m_lib->numelems, 3);
        int boundary = 0;
        vis_IdTranIndex(m_lib->elemids3, 101, &boundary);
        ASSERT_EQ(boundary, 1);
        ASSERT_EQ(elem(101), 2);
        vdm_NASLoc* loc = define("TBH.E:1:1", 3 * c.count, 3, 2, -6, pos, 0, c.count);
        loc->elemloc = 1;
        EXPECT_EQ(values<float>("TBH.E:1:1"), c.values);
        close();
    }
}

// A unit cube (grids 1 to 8, CHEXA 10) and a quadrilateral 20 on grids 2, 9, 10, 3.
void Cube(Writer& w)
{
    const double xyz[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                               {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {2, 1, 0}};
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    for (int n = 0; n < 10; ++n) {
        const std::vector<Word> e = {I(1 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> hexa = {I(7308), I(73), I(253), I(10), I(7)};
    for (int g = 1; g <= 20; ++g)
        hexa.push_back(I(g <= 8 ? g : 0));
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(20), I(8), I(2), I(9), I(10), I(3),
                                    R(0),    R(0),  I(0),   I(0),  R(1), R(1), R(1), R(1)};
    w.block("GEOM2", {Writer::Record{{hexa}, 0}, Writer::Record{{quad}, 0}});
}

// A scanned IDENT record: approach 1, table code, element type, subcase 1, words 4 and 5.
std::vector<Word> ScannedIdent(int tablecode, int type, int w4, int w5, int numwde)
{
    std::vector<Word> id = Ident(type, numwde, {{1, tablecode}, {4, w4}, {5, w5}, {8, 1}});
    for (std::size_t k = 50; k < 146; ++k)
        id[k] = T("    ");
    return id;
}

// Face pressures and tractions of the scanned tables: each entry's values start at the
// corner of its first grid and go round its face; tractions along the entry's direction;
// an entry of an element the model lacks names no face and is passed over.
TEST_F(NastranOp2ReadRules, ScannedFacePressuresGoRoundTheirFaces)
{
    Writer w;
    w.label();
    Cube(w);
    auto entry = [](int eid, int a, int b, bool face, double v0) {
        std::vector<Word> e = {I(eid * 10 + 1), R(v0), R(v0 + 1), R(v0 + 2), R(v0 + 3), R(0), R(0), R(0), R(0), R(2)};
        e[face ? 5 : 3] = I(a);
        e[face ? 6 : 4] = I(b);
        return e;
    };
    // A face by its first grid and the diagonally opposite one.
    std::vector<Word> faces = entry(99, 1, 3, true, 50.0);
    for (const auto& e : {entry(10, 3, 1, true, 10.0), entry(10, 6, 8, true, 20.0)})
        faces.insert(faces.end(), e.begin(), e.end());
    w.block("OPRESS", {{{ScannedIdent(77, 0, 0, 1, 10)}, 0}, {{faces}, 0},
                       {{ScannedIdent(77, 0, 0, 2, 10)}, 0}, {{entry(20, 9, 2, false, 30.0)}, 0},
                       {{ScannedIdent(77, 0, 0, 4, 10)}, 0}, {{entry(10, 1, 6, true, 40.0)}, 0}});
    w.endFile();
    read(w.bytes);
    std::map<int, std::string> byKind = resultsOfKind(-43);
    ASSERT_EQ(byKind.count(66), 1u);
    ASSERT_EQ(byKind.count(67), 1u);
    ASSERT_EQ(byKind.count(86), 1u);
    // The faces in file order: the bottom, the top, then the side 1-2-6-5 of the traction part.
    const std::string index = attribute(byKind[66], "Link.Index");
    const std::vector<int> pairs = values<int>(index);
    ASSERT_EQ(pairs.size(), 6u);
    auto corners = [&](int k) {
        int n = 0, nodes[8];
        vis_ConnectElemCon(m_lib->connect, 3, pairs[2 * k], pairs[2 * k + 1], &n, nodes);
        std::vector<int> ids;
        for (int c = 0; c < n; ++c) {
            int id = 0;
            vis_IdTranGetId(m_lib->nodeids, nodes[c], &id);
            ids.push_back(id);
        }
        return ids;
    };
    const std::vector<float> p = values<float>(byKind[66]);
    ASSERT_EQ(p.size(), 12u);
    const int first[3] = {3, 6, 1};
    const int diagonal[3] = {1, 8, 6};
    const double base[3] = {10.0, 20.0, 40.0};
    for (int k = 0; k < 3; ++k) {
        const std::vector<int> ids = corners(k);
        ASSERT_EQ(ids.size(), 4u);
        const int at = static_cast<int>(std::find(ids.begin(), ids.end(), first[k]) - ids.begin());
        ASSERT_LT(at, 4) << k;
        EXPECT_EQ(ids[static_cast<std::size_t>((at + 2) % 4)], diagonal[k]) << k;
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(p[4 * k + (at + j) % 4], static_cast<float>(base[k] + j)) << k << " " << j;
    }
    // Tractions: the values along the entry's direction (0, 0, 2).
    const std::vector<float> tr = values<float>(byKind[86]);
    ASSERT_EQ(tr.size(), 36u);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(tr[3 * k], 0.0f) << k;
        EXPECT_FLOAT_EQ(tr[3 * k + 2], 2.0f * p[k]) << k;
    }
    // The edge 9-2 of the quadrilateral: 30 at grid 9, 31 at grid 2.
    const std::vector<float> edge = values<float>(byKind[67]);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_FLOAT_EQ(edge[0] + edge[1], 61.0f);
    close();
}

// Acoustic coupling per data part of a coupling variant: one value per face; an entry whose
// grids are on no face of its element is passed over.
TEST_F(NastranOp2ReadRules, ScannedAcousticCouplingByFace)
{
    Writer w;
    w.label();
    Cube(w);
    auto entry = [](int eid, int a, int b, int c, double v) { return std::vector<Word>{I(eid), I(a), I(b), I(c), R(v)}; };
    std::vector<Word> coupled;
    for (const auto& e : {entry(10, 1, 7, 9, 3.0), entry(10, 5, 6, 7, 1.0), entry(10, 1, 2, 6, 2.0)})
        coupled.insert(coupled.end(), e.begin(), e.end());
    std::vector<Word> id = Ident(0, 5, {{0, 51}, {1, 1}, {3, 1}, {4, 0}, {8, 1}});
    id[4] = R(10.0);
    for (std::size_t k = 50; k < 146; ++k)
        id[k] = T("    ");
    w.block("OACCQ", {{{id}, 0}, {{coupled}, 0}});
    w.endFile();
    read(w.bytes);
    std::string name;
    for (int i = 0; i < numDatasets(); ++i)
        if (const vdm_NASLoc* loc = locator(i))
            if (loc->kind == -60) {
                char text[256] = "";
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = 0;
                vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
                name = text;
            }
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(values<float>(name), (std::vector<float>{1.0f, 2.0f}));
    close();
}

// User-material outputs by material: each element block of the dataset's material gives
// value j of corner u from word 2j + u (2n + 3) + 2 after its head.
TEST_F(NastranOp2ReadRules, ScannedUserMaterialOutputsByCorner)
{
    Writer w;
    w.label();
    Cube(w);
    auto block = [](int eid, int material, int n) {
        std::vector<Word> b = {I(eid * 10 + 1), I(material), I(n)};
        for (int k = 0; k < 4 * (2 * (n + 1) + 1); ++k)
            b.push_back(R(eid + 0.01 * k));
        return b;
    };
    std::vector<Word> blocks = block(20, 5, 2);
    const std::vector<Word> other = block(20, 3, 1);
    blocks.insert(blocks.end(), other.begin(), other.end());
    w.block("OUMAT", {{{ScannedIdent(5, 33, 0, 0, 1)}, 0}, {{blocks}, 0}});
    w.endFile();
    read(w.bytes);
    std::map<int, std::string> bySelector;
    for (int i = 0; i < numDatasets(); ++i)
        if (const vdm_NASLoc* loc = locator(i))
            if (loc->kind == -49) {
                char text[256] = "";
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = 0;
                vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
                bySelector[loc->selector] = text;
            }
    ASSERT_EQ(bySelector.size(), 2u);
    const std::vector<float> five = values<float>(bySelector[5]);
    const int quad = elem(20);
    std::int64_t start = 0;
    vis_ConnectIndElemNodeLng(m_lib->connect, quad, &start);
    const std::int64_t sections = static_cast<std::int64_t>(five.size()) / (2 * 12);
    ASSERT_GE(sections, 1);
    // Material 5, n = 2: corner u's values j = 0, 1 at words 2j + 7u + 2.
    const std::int64_t at = start * 2 * sections;
    for (int u = 0; u < 4; ++u)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(five[static_cast<std::size_t>(at + 2 * u + j)], 20 + 0.01 * (2 * j + 7 * u + 2), 1e-4)
                << u << " " << j;
    const std::vector<float> three = values<float>(bySelector[3]);
    EXPECT_NEAR(three[static_cast<std::size_t>(start * sections)], 20 + 0.01 * 2, 1e-4);
    close();
}

// ------------------------------------------------------------------ appended tables

// Acoustic coupling without a face list: the data parts of the dataset's coupling variant
// (IDENT word 2), one value per entry from word 4 in file order.
TEST_F(NastranOp2ReadRules, CouplingPartsOfTheSelector)
{
    Writer w;
    w.label();
    Quads(w);
    auto rows = [](std::vector<std::vector<Word>> r) {
        std::vector<Word> out;
        for (auto& e : r)
            out.insert(out.end(), e.begin(), e.end());
        return out;
    };
    const std::vector<std::int64_t> sel =
        Block(w, {{Ident(7, 5), rows({{I(1), I(0), I(0), I(0), R(1.5)}, {I(2), I(0), I(0), I(0), R(2.5)}})},
                  {Ident(8, 5), rows({{I(3), I(0), I(0), I(0), R(9.5)}})},
                  {Ident(7, 5), rows({{I(4), I(0), I(0), I(0), R(3.5)}})}});
    w.endFile();
    read(w.bytes);
    define("TSEL.T:1", 3, 3, 2, -60, sel, 0, 1)->selector = 7;
    EXPECT_EQ(values<float>("TSEL.T:1"), (std::vector<float>{1.5f, 2.5f, 3.5f}));
    close();
}

// A modal matrix column by column: each piece the row of its first value and 8-byte values;
// the lower triangle packed by rows, a term above the diagonal passed over; complex
// matrices in pairs. Files of 8-byte words give the same values.
TEST_F(NastranOp2ReadRules, ModalMatricesPackedByRows)
{
    for (const int wordsize : {4, 8})
        for (const bool swapped : {false, true})
            for (const bool complex : {false, true}) {
                SCOPED_TRACE(std::to_string(wordsize) + (swapped ? " swapped" : "") + (complex ? " complex" : ""));
                Writer w(wordsize, swapped);
                w.label();
                Quads(w);
                auto value = [&](double v, std::vector<Word>& out) {
                    if (wordsize == 8) {
                        out.push_back(R(v));
                        return;
                    }
                    std::uint32_t halves[2];
                    std::memcpy(halves, &v, sizeof v);
                    // A big-endian writer puts the high half first.
                    out.push_back(I(static_cast<std::int32_t>(halves[swapped ? 1 : 0])));
                    out.push_back(I(static_cast<std::int32_t>(halves[swapped ? 0 : 1])));
                };
                auto piece = [&](int row, std::vector<double> v) {
                    std::vector<Word> out = {I(row)};
                    for (double x : v) {
                        value(x, out);
                        if (complex)
                            value(-x, out);
                    }
                    return out;
                };
                w.header("KHH");
                const std::int64_t position = static_cast<std::int64_t>(w.bytes.size());
                w.logical({{piece(1, {11.0, 21.0, 31.0})}, 1}, -4);
                w.logical({{piece(1, {12.0, 22.0}), piece(3, {32.0})}, 1}, -5);
                w.logical({{piece(3, {33.0})}, 1}, -6);
                w.endBlock();
                w.endFile();
                read(w.bytes);
                define("TMAT.D:1", 6, 1, complex ? 7 : 4, -35, {position}, 0, 0);
                const std::vector<double> expect = {11.0, 21.0, 22.0, 31.0, 32.0, 33.0};
                if (complex) {
                    std::vector<std::pair<double, double>> got(6);
                    vdm_DataFunReadDataset(m_df, datasetIndex("TMAT.D:1"), got.data());
                    EXPECT_EQ(vdm_DataFunError(m_df), 0);
                    for (int k = 0; k < 6; ++k) {
                        EXPECT_EQ(got[k].first, expect[k]) << k;
                        EXPECT_EQ(got[k].second, -expect[k]) << k;
                    }
                } else {
                    EXPECT_EQ(values<double>("TMAT.D:1"), expect);
                }
                close();
            }
}

// A modal matrix whose records have no pieces (start word 0) holds no terms: the read
// passes each record over and ends at the block's end with zeros.
TEST_F(NastranOp2ReadRules, ModalMatrixRecordsWithoutPieces)
{
    Writer w;
    w.label();
    Quads(w);
    const std::vector<std::int64_t> pos = Block(w, {{Ident(0, 4), {I(1), I(2), I(3), I(4)}}}, "KHH");
    w.endFile();
    read(w.bytes);
    define("TMAT0.D:1", 3, 1, 4, -35, pos, 0, 0);
    EXPECT_EQ(values<double>("TMAT0.D:1"), (std::vector<double>{0.0, 0.0, 0.0}));
    close();
}

// Grid histories of a model with fluid elements keep the entries of their points' kind.
TEST_F(NastranOp2ReadRules, GridHistoriesKeepTheirPointKind)
{
    Writer w;
    w.label();
    AcousticModel(w, true);
    std::vector<Word> entries;
    for (int step = 0; step < 3; ++step) {
        entries.push_back(R(step));
        entries.push_back(I(step == 1 ? 2 : 1));
        for (int k = 0; k < 6; ++k)
            entries.push_back(R(10 * step + k));
    }
    const std::vector<std::int64_t> pos = Block(w, {{Ident(0, 8, {{4, 111}}), entries}});
    w.endFile();
    read(w.bytes);
    define("TGH.T:1", 2 * 6, 2, 2, 3100, pos, 2, 6, 0, 1);
    vdm_NASLoc* fluid = define("TGHP.T:1", 1, 1, 2, 3100, pos, 2, 1, 0, 1);
    fluid->resultkind = 29;
    const std::vector<float> v = values<float>("TGH.T:1");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[5], 5.0f);
    EXPECT_FLOAT_EQ(v[6], 20.0f);
    EXPECT_EQ(values<float>("TGHP.T:1"), (std::vector<float>{10.0f}));
    close();
}

// Grid point force balances: a balance row goes only into the dataset of its name (the
// constraint forces ignore the applied loads), element rows into the element
// contributions; in undefined-fill mode a grid without a row of the dataset's name stays
// undefined, and a modal matrix term absent from the file stays 0.
TEST_F(NastranOp2ReadRules, BalanceRowsByNameAndTheUndefinedFill)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Writer w;
        w.label();
        Quads(w);
        auto row = [](int grid, int eid, const std::string& name, double base) {
            std::vector<Word> r = {I(grid * 10 + 1), I(eid), T(name.substr(0, 4)), T(name.substr(4, 4))};
            for (int k = 0; k < 6; ++k)
                r.push_back(R(base + k));
            return r;
        };
        std::vector<Word> entries;
        for (const auto& r : {row(11, 0, "APP-LOAD", 1), row(11, 0, "F-OF-SPC", 10), row(11, 101, "QUAD4   ", 20),
                              row(12, 0, "APP-LOAD", 30)})
            entries.insert(entries.end(), r.begin(), r.end());
        std::vector<Word> id = Ident(0, 10, {{1, 19}});
        for (std::size_t k = 50; k < 146; ++k)
            id[k] = T("    ");
        w.block("OGPFB1", {{{id}, 0}, {{entries}, 0}});
        w.header("KHH");
        const std::int64_t position = static_cast<std::int64_t>(w.bytes.size());
        const std::vector<Word> column = {I(1), I(0), I(0x40260000)}; // row 1: 11.0 as a double
        w.logical({{column}, 1}, -4);
        w.endBlock();
        w.endFile();
        vdm_NASLibSetMode(m_lib, 1, mode);
        read(w.bytes);
        std::map<int, std::string> byKind = resultsOfKind(-5);
        ASSERT_EQ(byKind.count(40), 1u);
        ASSERT_EQ(byKind.count(42), 1u);
        ASSERT_EQ(byKind.count(10), 1u);
        const std::vector<float> spc = values<float>(byKind[40]);
        const std::vector<float> load = values<float>(byKind[42]);
        ASSERT_EQ(spc.size(), 30u);
        for (int k = 0; k < 6; ++k) {
            EXPECT_FLOAT_EQ(spc[k], 10.0f + k);
            EXPECT_FLOAT_EQ(load[k], 1.0f + k);
            EXPECT_FLOAT_EQ(load[6 + k], 30.0f + k);
            if (mode)
                EXPECT_TRUE(std::isnan(spc[6 + k])) << k;
            else
                EXPECT_EQ(spc[6 + k], 0.0f) << k;
        }
        const std::vector<float> elems = values<float>(byKind[10]);
        ASSERT_EQ(elems.size(), 48u);
        EXPECT_FLOAT_EQ(elems[0], 20.0f);
        EXPECT_FLOAT_EQ(elems[5], 25.0f);
        define("TMAT.D:1", 3, 1, 4, -35, {position}, 0, 0);
        EXPECT_EQ(values<double>("TMAT.D:1"), (std::vector<double>{11.0, 0.0, 0.0}));
        close();
    }
}

// Tables whose thermal flag (word 23) is 0 in a model with a heat-transfer boundary element
// (a CHBDYG) are heat-transfer tables: the grid table gives temperatures, the force table
// temperature gradients and heat fluxes, the force balance element heat flows; in the same
// model without the boundary element displacements, forces and element forces.
TEST_F(NastranOp2ReadRules, HeatModelsReadTheirTablesAsHeatTransfer)
{
    for (const bool heat : {true, false}) {
        SCOPED_TRACE(heat);
        Writer w;
        w.label();
        std::vector<Writer::Record> before;
        if (heat) {
            std::vector<Word> chbdyg = {I(4201), I(42), I(406), I(201), I(0), I(5), I(0), I(0), I(0), I(0), I(0)};
            for (int k = 0; k < 8; ++k)
                chbdyg.push_back(I(k < 4 ? 11 + k : 0));
            before.push_back(Writer::Record{{chbdyg}, 0});
        }
        Quads(w, before);
        std::vector<Word> grids;
        for (int g = 11; g <= 15; ++g) {
            const std::vector<Word> e = {I(g * 10 + 1), I(1), R(g), R(0), R(0), R(0), R(0), R(0)};
            grids.insert(grids.end(), e.begin(), e.end());
        }
        // Blank titles.
        auto scanned = [](std::vector<Word> id) {
            for (std::size_t k = 50; k < 146; ++k)
                id[k] = T("    ");
            return id;
        };
        w.block("OUGV1", {{{scanned(Ident(0, 8, {{1, 1}}))}, 0}, {{grids}, 0}});
        std::vector<Word> forces = {I(1011)};
        for (int k = 0; k < 8; ++k)
            forces.push_back(R(k));
        w.block("OEF1", {{{scanned(Ident(33, 9, {{1, 4}}))}, 0}, {{forces}, 0}});
        std::vector<Word> balance = {I(111), I(101), T("QUAD"), T("4   ")};
        for (int k = 0; k < 6; ++k)
            balance.push_back(R(k));
        w.block("OGPFB1", {{{scanned(Ident(0, 10, {{1, 19}}))}, 0}, {{balance}, 0}});
        w.endFile();
        read(w.bytes);
        const std::map<int, std::string> grid = resultsOfKind(-42);
        EXPECT_EQ(grid.count(12), heat ? 1u : 0u);
        EXPECT_EQ(grid.count(1), heat ? 0u : 1u);
        const std::map<int, std::string> flux = resultsOfKind(-6);
        EXPECT_EQ(flux.count(28) + flux.count(29), heat ? 2u : 0u);
        EXPECT_EQ(resultsOfKind(-4).empty(), heat);
        const std::map<int, std::string> flows = resultsOfKind(-5);
        EXPECT_EQ(flows.count(31), heat ? 1u : 0u);
        EXPECT_EQ(flows.count(10), heat ? 0u : 1u);
        close();
    }
}

// ------------------------------------------------------------------ material angles

// A CTRIAX6 with a material angle of 90 degrees: the open keeps the angle, and the
// element's stresses (rotation kind 21 of a producer-7 file) come turned by it about the
// third axis; the same element without an angle keeps them as read.
TEST_F(NastranOp2ReadRules, AxisymmetricStressesTurnedByTheMaterialAngle)
{
    for (const double theta : {90.0, 0.0}) {
        SCOPED_TRACE(theta);
        Writer w;
        w.label("NASTRAN FORT TAPE ID CODE - ", "NX2019.2");
        std::vector<Word> grids = {I(4501), I(45), I(1)};
        const double xz[6][2] = {{1, 0}, {1.5, 0}, {2, 0}, {1.5, 0.5}, {1, 1}, {1, 0.5}};
        for (int n = 0; n < 6; ++n) {
            const std::vector<Word> e = {I(1 + n), I(0), R(xz[n][0]), R(0), R(xz[n][1]), I(-1), I(0), I(0)};
            grids.insert(grids.end(), e.begin(), e.end());
        }
        w.block("GEOM1", {Writer::Record{{grids}, 0}});
        const std::vector<Word> triax = {I(6108), I(61), I(107), I(7), I(1), I(1), I(2), I(3), I(4), I(5), I(6),
                                         R(theta), I(0), I(0)};
        w.block("GEOM2", {Writer::Record{{triax}, 0}});
        // Four locations of 8 words: id, radial, azimuthal, axial, shear and three more.
        std::vector<Word> entry = {I(71)};
        for (int o = 0; o < 4; ++o) {
            entry.push_back(I(o));
            const double t[7] = {1, 2, 3, 4, 0, 0, 0};
            for (double x : t)
                entry.push_back(R(x + 10 * o));
        }
        std::vector<Word> id(146, I(0));
        id[0] = I(11), id[1] = I(5), id[2] = I(53), id[3] = I(1), id[8] = I(1), id[9] = I(33), id[15] = I(21);
        for (std::size_t k = 50; k < 146; ++k)
            id[k] = T("    ");
        w.block("OES1X1", {{{id}, 0}, {{entry}, 0}});
        w.endFile();
        read(w.bytes);
        // Without an angle the model has no table of them.
        if (theta != 0.0) {
            ASSERT_NE(m_lib->matangle, nullptr);
            EXPECT_FLOAT_EQ(m_lib->matangle[elem(7) - 1], static_cast<float>(theta));
        } else {
            EXPECT_EQ(m_lib->matangle, nullptr);
        }
        int found = 0;
        for (int i = 0; i < numDatasets(); ++i) {
            char name[256] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
            if (std::string(name).rfind("S.E", 0) != 0 || rows != 6)
                continue;
            ++found;
            const std::vector<float> s = valuesAt<float>(i, name);
            // (xx, yy, zz, xy) = (1, 2, 3, 4) + 10 o in the material system; turned by 90
            // degrees about z: xx and yy swap and the shear changes sign.
            for (std::size_t k = 0; k + 6 <= s.size(); k += 6) {
                const float base = s[k + 2] - 3.0f;
                const float expect[6] = {theta != 0 ? 2 + base : 1 + base, theta != 0 ? 1 + base : 2 + base,
                                         3 + base, theta != 0 ? -(4 + base) : 4 + base, 0, 0};
                for (int j = 0; j < 6; ++j)
                    EXPECT_NEAR(s[k + j], expect[j], 1e-4) << name << " " << k << " " << j;
            }
        }
        EXPECT_GT(found, 0);
        close();
    }
}

// A shell's angle word of 512 or more holds a material system (angle / 512 - 1); a word
// beyond any system id gives none, and the shell has no material angle.
TEST_F(NastranOp2ReadRules, ShellAngleWordsBeyondAnySystem)
{
    for (const double word : {1.0e30, 1536.0}) {
        SCOPED_TRACE(word);
        Writer w;
        w.label();
        std::vector<Word> grids = {I(4501), I(45), I(1)};
        for (int n = 0; n < 4; ++n) {
            const std::vector<Word> e = {I(11 + n), I(0), R(n % 2), R(n / 2), R(0), I(-1), I(0), I(0)};
            grids.insert(grids.end(), e.begin(), e.end());
        }
        w.block("GEOM1", {Writer::Record{{grids}, 0}});
        const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(14), I(13), R(word), R(0),
                                        I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
        w.block("GEOM2", {Writer::Record{{quad}, 0}});
        w.endFile();
        read(w.bytes);
        const int e = elem(101);
        if (word > 1.0e9) {
            EXPECT_EQ(m_lib->matangle, nullptr);
        } else {
            // System 2 is not in the file: the shell keeps no angle.
            ASSERT_NE(m_lib->matangle, nullptr);
            EXPECT_EQ(m_lib->matangle[e - 1], 0.0f);
        }
        close();
    }
}

// ------------------------------------------------------------------ decoders

struct PlyEntry
{
    std::vector<float> f;
    std::vector<int> i;
    explicit PlyEntry(int n) : f(static_cast<std::size_t>(n), 0.0f), i(static_cast<std::size_t>(n), 0) {}
    void real(int k, float v)
    {
        f[static_cast<std::size_t>(k)] = v;
        std::memcpy(&i[static_cast<std::size_t>(k)], &v, sizeof v);
    }
    void integer(int k, int v)
    {
        i[static_cast<std::size_t>(k)] = v;
        std::memcpy(&f[static_cast<std::size_t>(k)], &v, sizeof v);
    }
    vdm_NASEntry entry() const { return {f.data(), i.data(), static_cast<int>(f.size())}; }
};

// Layered solid plies of producer 7: the face named by its first three corners' ids takes
// the values of its corners at both ends of the element's edges; older versions swap the
// middle pairs of the six values.
TEST(NastranDecodePly, LayeredSolidFacesAndPoints)
{
    const int ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vdm_NASDecode d = {};
    d.variant = 7;
    d.version = 2019.0f;
    d.count = 6;
    d.type = 267;
    vdm_NASPlace at = {};
    at.nodes = 8;
    at.corners = 8;
    at.ids = ids;
    at.points = 1;
    // 267, real: grid ids at words 4, 11, 18 (w = 7), corner i's values from word 5 + 7i.
    PlyEntry e(40);
    const int face[3] = {4, 8, 7}; // the row 4-8-7-3 / 1-5-6-2
    for (int c = 0; c < 3; ++c)
        e.integer(4 + 7 * c, face[c]);
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 6; ++k)
            e.real(5 + 7 * c + k, 10.0f * c + k);
    std::vector<float> out(48, -1.0f);
    ASSERT_EQ(vdm_NASLib_PlyValues(e.entry(), d, at, out.data()), 6);
    const int bottom[4] = {3, 7, 6, 2}, top[4] = {0, 4, 5, 1};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(out[bottom[c] * 6 + k], 10.0f * c + k) << c << " " << k;
            EXPECT_EQ(out[top[c] * 6 + k], 10.0f * c + k) << c << " " << k;
        }
    d.version = 10.0f;
    ASSERT_EQ(vdm_NASLib_PlyValues(e.entry(), d, at, out.data()), 6);
    EXPECT_EQ(out[bottom[0] * 6 + 2], 3.0f);
    EXPECT_EQ(out[bottom[0] * 6 + 3], 2.0f);
    // Ids that name no face write nothing.
    e.integer(4, 2);
    std::vector<float> none(48, -1.0f);
    EXPECT_EQ(vdm_NASLib_PlyValues(e.entry(), d, at, none.data()), 0);
    EXPECT_EQ(none, std::vector<float>(48, -1.0f));
    // 269 with IDENT word 13 set, element location: point k's value at word 4 + 41k.
    d.type = 269;
    d.count = 1;
    d.w13 = 1;
    at.elemloc = 1;
    at.points = 2;
    PlyEntry f(100);
    f.real(4, 1.5f);
    f.real(45, 2.5f);
    std::vector<float> pts(2, 0.0f);
    ASSERT_EQ(vdm_NASLib_PlyValues(f.entry(), d, at, pts.data()), 1);
    EXPECT_EQ(pts, (std::vector<float>{1.5f, 2.5f}));
    // Without IDENT word 13, element nodes: every corner gets word (w + 1) p + v.
    d.w13 = 0;
    at.elemloc = 0;
    at.point = 1;
    f.real(9 + 4, 7.5f);
    std::vector<float> corners(8, 0.0f);
    ASSERT_EQ(vdm_NASLib_PlyValues(f.entry(), d, at, corners.data()), 1);
    EXPECT_EQ(corners, std::vector<float>(8, 7.5f));
    // Failure indices of 269 at element nodes: the face of the ids at words b + 6, 9, 12.
    PlyEntry g(2 + 15);
    g.integer(6, 1), g.integer(9, 2), g.integer(12, 3);
    g.real(8, 0.5f), g.real(11, 0.6f), g.real(14, 0.7f);
    d.code = 5;
    at.point = 0;
    at.points = 1;
    std::vector<float> fi(8, -1.0f);
    ASSERT_EQ(vdm_NASLib_PlyFailureValues(g.entry(), d, at, fi.data()), 1);
    EXPECT_EQ(fi, (std::vector<float>{0.5f, 0.6f, 0.7f, -1.0f, 0.5f, 0.6f, 0.7f, -1.0f}));
}

// Weld forces: the corners of side A take the end A moments, the others those of end B,
// both negated and swapped.
TEST(NastranDecodePly, WeldForcesBySide)
{
    PlyEntry e(9);
    for (int k = 1; k < 9; ++k)
        e.real(k, static_cast<float>(k));
    vdm_NASDecode d = {};
    d.type = 118;
    d.count = 8;
    d.sidea = 4;
    float out[8];
    d.location = 4;
    ASSERT_EQ(vdm_NASLib_ForceValues(e.entry(), d, out), 8);
    const float a[8] = {7, -2, -1, 8, 5, 6, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], a[k]) << k;
    d.location = 5;
    ASSERT_EQ(vdm_NASLib_ForceValues(e.entry(), d, out), 8);
    const float b[8] = {7, -4, -3, 8, 5, 6, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], b[k]) << k;
}

} // namespace

} // namespace nastran_op2_read_rules_test
