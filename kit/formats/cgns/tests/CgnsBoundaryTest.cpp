// Boundary conditions of the CGNS library: named node sets at vertices, element-face sets of
// structured cells, element sets of boundary elements, the zone types of condition and family
// types, data sets as load cases, and points outside their zone refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"

namespace cgns_boundary_test {

namespace {

using namespace cgnstest;

enum { kKind = 0, kSpec = 12 };

// A condition written through the CGNS library: its index.
int Boco(Writer& w, int B, int Z, const char* name, BCType_t type, PointSetType_t set, GridLocation_t location,
         const std::vector<cgsize_t>& points, int indexdim)
{
    int bc = 0;
    const cgsize_t npnts = static_cast<cgsize_t>(points.size()) / indexdim;
    EXPECT_EQ(cg_boco_write(w.fn, B, Z, name, type, set, npnts, points.data(), &bc), CG_OK) << cg_get_error();
    // Element ranges and lists are stored as points at face (or edge) centres already.
    if (location != Vertex && set != ElementRange && set != ElementList) {
        EXPECT_EQ(cg_boco_gridlocation_write(w.fn, B, Z, bc, location), CG_OK) << name << ": " << cg_get_error();
    }
    return bc;
}

class CgnsBoundaryTest : public CgnsLibFixture
{
protected:
    vis_IdTran* nodeSet(const char* name)
    {
        void* set = nullptr;
        vsy_DictionaryLookup(m_lib->sets, name, &set);
        return static_cast<vis_IdTran*>(set);
    }
    static std::vector<int> ids(vis_IdTran* set)
    {
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        std::vector<int> v;
        for (int k = 1; k <= n; ++k) {
            int id = 0;
            vis_IdTranGetId(set, k, &id);
            v.push_back(id);
        }
        return v;
    }
    static int spec(vis_IdTran* set)
    {
        int s = 0;
        vis_IdTranGetSpec(set, &s);
        return s;
    }
};

// A strip of 100 quadrilaterals (nodes 1..101 along y = 0, 102..202 along y = 1), a boundary
// section W of 50 bars 101..150 on y = 0 named by a wall condition, and 10 boundary bars that
// no condition names.
TEST_F(CgnsBoundaryTest, BoundaryElementsOfAConditionFormItsElementSet)
{
    {
        Writer w(path("strip.cgns"));
        const int B = w.base("Base", 2, 3);
        const int Z = w.unstructured(B, "Z", 202, 100);
        std::vector<Point> p;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= 100; ++i)
                p.push_back({double(i), double(j), 0});
        w.points(B, Z, p);
        std::vector<cgsize_t> quads, bars, more;
        for (int i = 1; i <= 100; ++i)
            quads.insert(quads.end(), {i, i + 1, i + 102, i + 101});
        for (int i = 1; i <= 50; ++i)
            bars.insert(bars.end(), {i, i + 1});
        for (int i = 102; i < 112; ++i)
            more.insert(more.end(), {i, i + 1});
        w.section(B, Z, "fluid", QUAD_4, 1, 100, quads);
        w.section(B, Z, "W", BAR_2, 101, 150, bars, 50);
        w.section(B, Z, "top", BAR_2, 151, 160, more, 10);
        Boco(w, B, Z, "W", BCWall, ElementRange, EdgeCenter, {101, 150}, 1);
    }
    ASSERT_EQ(open(path("strip.cgns")), 0);
    ASSERT_EQ(entities(4), 160);
    std::vector<int> expected;
    for (int e = 101; e <= 150; ++e) {
        expected.push_back(e);
        EXPECT_EQ(elemAssoc(kKind, e), 14);
        EXPECT_EQ(elemAssoc(kSpec, e), 3) << e;
    }
    EXPECT_EQ(ints("SET.ELEM.T:1"), expected);
    EXPECT_EQ(textAttribute("SET.ELEM.T:1", "Name"), "W");
    // The bars that no condition names join no set.
    for (const std::string& name : datasetNames())
        EXPECT_EQ(name.rfind("SET.ELEM.T:", 0) == 0, name == "SET.ELEM.T:1") << name;
}

// A block of 3 x 3 x 3 vertices (8 hexahedra) with an inflow at vertices over i = 1, a far
// field at I face centres over i = 1, a family wall at vertices over k = 1 and a vertex
// condition holding a Dirichlet scalar.
TEST_F(CgnsBoundaryTest, StructuredConditionsGiveNodeAndFaceSetsAndALoadCase)
{
    {
        Writer w(path("block.cgns"));
        const int B = w.base("Base");
        const int Z = w.block(B, "blk", 3, 3, 3, {0, 0, 0});
        int F = 0, FB = 0;
        ASSERT_EQ(cg_family_write(w.fn, B, "Walls", &F), CG_OK);
        ASSERT_EQ(cg_fambc_write(w.fn, B, F, "fbc", BCWall, &FB), CG_OK);
        Boco(w, B, Z, "inflow", BCInflow, PointRange, Vertex, {1, 1, 1, 1, 3, 3}, 3);
        Boco(w, B, Z, "far", BCFarfield, PointRange, IFaceCenter, {1, 1, 1, 1, 2, 2}, 3);
        const int fw = Boco(w, B, Z, "fw", FamilySpecified, PointRange, Vertex, {1, 1, 1, 3, 3, 1}, 3);
        ASSERT_EQ(cg_goto(w.fn, B, "Zone_t", Z, "ZoneBC_t", 1, "BC_t", fw, "end"), CG_OK);
        ASSERT_EQ(cg_famname_write("Walls"), CG_OK);
        const int hot = Boco(w, B, Z, "hot", BCWall, PointList, Vertex, {3, 1, 1, 3, 2, 1}, 3);
        int D = 0;
        ASSERT_EQ(cg_dataset_write(w.fn, B, Z, hot, "ds", BCWall, &D), CG_OK);
        ASSERT_EQ(cg_bcdata_write(w.fn, B, Z, hot, D, Dirichlet), CG_OK);
        ASSERT_EQ(cg_goto(w.fn, B, "Zone_t", Z, "ZoneBC_t", 1, "BC_t", hot, "BCDataSet_t", D, "BCData_t", Dirichlet,
                          "end"),
                  CG_OK);
        const float t[2] = {300.5f, 400.25f};
        const cgsize_t n = 2;
        ASSERT_EQ(cg_array_write("Temperature", RealSingle, 1, &n, t), CG_OK);
    }
    ASSERT_EQ(open(path("block.cgns")), 0);
    ASSERT_EQ(entities(1), 27);
    ASSERT_EQ(entities(4), 8);

    vis_IdTran* inflow = nodeSet("inflow");
    ASSERT_NE(inflow, nullptr);
    EXPECT_EQ(ids(inflow), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25}));
    EXPECT_EQ(spec(inflow), 10);
    int type = 0;
    vis_IdTranGetType(inflow, &type);
    EXPECT_EQ(type, 14);
    EXPECT_EQ(ints("SET.NODE.T:1"), ids(inflow));
    EXPECT_EQ(textAttribute("SET.NODE.T:1", "Name"), "inflow");

    vis_IdTran* wall = nodeSet("fw");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(spec(wall), 3); // the family's wall
    EXPECT_EQ(ids(wall), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The far field: the I faces (face 5) of the cells at i = 1.
    EXPECT_EQ(ints("SET.ELEM.FACE.T:1"), (std::vector<int>{1, 5, 3, 5, 5, 5, 7, 5}));
    EXPECT_EQ(textAttribute("SET.ELEM.FACE.T:1", "Name"), "far");

    // The Dirichlet scalar: concentrated values of type 3 on the condition's nodes.
    void* found = nullptr;
    vsy_HashTableLookup(m_lib->lcases, 1, &found);
    auto* lcase = static_cast<vis_LCase*>(found);
    ASSERT_NE(lcase, nullptr);
    char name[81];
    vis_LCaseGetName(lcase, name);
    EXPECT_STREQ(name, "blk.hot");
    float v[6] = {};
    vis_LCaseConc(lcase, 3, 3, v);
    EXPECT_FLOAT_EQ(v[0], 300.5f);
    vis_LCaseConc(lcase, 6, 3, v);
    EXPECT_FLOAT_EQ(v[0], 400.25f);
}

// Points outside their zone end the open with a clear error, not a read beyond the zone.
TEST_F(CgnsBoundaryTest, PointsOutsideTheZoneAreRefused)
{
    struct Case
    {
        const char* what;
        PointSetType_t set;
        GridLocation_t location;
        std::vector<cgsize_t> points;
    };
    const Case cases[] = {
        {"vertex list", PointList, Vertex, {3, 1, 1, 4, 1, 1}},
        {"vertex range", PointRange, Vertex, {1, 1, 1, 3, 3, 9}},
        {"face range", PointRange, IFaceCenter, {1, 1, 1, 1, 7, 2}},
    };
    for (const Case& c : cases) {
        {
            Writer w(path("bad.cgns"));
            const int B = w.base("Base");
            const int Z = w.block(B, "blk", 3, 3, 3, {0, 0, 0});
            Boco(w, B, Z, "bad", BCWall, c.set, c.location, c.points, 3);
        }
        EXPECT_EQ(open(path("bad.cgns")), 6) << c.what;
        close();
    }
}

std::string Sample(const char* name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/cgns/" + name;
}

// The conditions of the multi-block file as the test reads them: per name, its zone type and
// the number of vertices its ranges cover.
TEST_F(CgnsBoundaryTest, TheMultiBlockSampleGivesNodeSetsPerCondition)
{
    const std::string file = Sample("sqnz_s.adf.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    std::map<std::string, std::pair<int, int>> expected; // name -> (zone type, points)
    {
        int fn = 0;
        ASSERT_EQ(cg_open(file.c_str(), CG_MODE_READ, &fn), CG_OK);
        std::map<std::string, int> familyType;
        int nfam = 0;
        cg_nfamilies(fn, 1, &nfam);
        for (int f = 1; f <= nfam; ++f) {
            char name[33], bcname[33];
            int nbc = 0, ngeo = 0;
            cg_family_read(fn, 1, f, name, &nbc, &ngeo);
            BCType_t t = BCTypeNull;
            if (nbc > 0)
                cg_fambc_read(fn, 1, f, 1, bcname, &t);
            familyType[name] = t;
        }
        int nzones = 0;
        cg_nzones(fn, 1, &nzones);
        for (int z = 1; z <= nzones; ++z) {
            int nb = 0;
            cg_nbocos(fn, 1, z, &nb);
            for (int b = 1; b <= nb; ++b) {
                char name[33];
                BCType_t t;
                PointSetType_t ps;
                cgsize_t np, nl;
                int ni[3], nd;
                DataType_t dt;
                ASSERT_EQ(cg_boco_info(fn, 1, z, b, name, &t, &ps, &np, ni, &nl, &dt, &nd), CG_OK);
                ASSERT_EQ(ps, PointRange) << name;
                cgsize_t r[6];
                ASSERT_EQ(cg_boco_read(fn, 1, z, b, r, nullptr), CG_OK);
                int count = 1;
                for (int d = 0; d < 3; ++d)
                    count *= std::abs(static_cast<int>(r[3 + d] - r[d])) + 1;
                if (t == FamilySpecified) {
                    char family[33];
                    cg_goto(fn, 1, "Zone_t", z, "ZoneBC_t", 1, "BC_t", b, "end");
                    cg_famname_read(family);
                    t = static_cast<BCType_t>(familyType[family]);
                }
                const vdm_CGNSVLibBCRow* row = vdm_CGNSVLibBCRowOf(t);
                expected[name].first = row->zonetypes[0];
                expected[name].second += count;
            }
        }
        cg_close(fn);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(open(file), 0);
    for (const auto& [name, e] : expected) {
        vis_IdTran* set = nodeSet(name.c_str());
        ASSERT_NE(set, nullptr) << name;
        EXPECT_EQ(spec(set), e.first) << name;
        EXPECT_EQ(static_cast<int>(ids(set).size()), e.second) << name;
    }
    // The families' types as the sample holds them: inflow, symmetry and inviscid walls.
    std::map<int, int> zoneTypes;
    for (const auto& [name, e] : expected)
        ++zoneTypes[e.first];
    EXPECT_GT(zoneTypes[7], 0);
    int sets = 0;
    vsy_DictionaryCount(m_lib->sets, &sets);
    EXPECT_EQ(sets, static_cast<int>(expected.size()));
    int nodeSets = 0;
    for (const std::string& n : datasetNames())
        nodeSets += n.rfind("SET.NODE.T:", 0) == 0;
    EXPECT_EQ(nodeSets, sets);
}

// The conditions of the unstructured sample name quadrilaterals that are no boundary elements
// of their sections: they give no element set, and the file still opens.
TEST_F(CgnsBoundaryTest, ConditionsOnElementsThatAreNoBoundaryElementsGiveNoSet)
{
    const std::string file = Sample("cgnslib_vers-3000.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    ASSERT_EQ(open(file), 0);
    for (const std::string& name : datasetNames())
        EXPECT_NE(name.rfind("SET.ELEM.T:", 0), 0u) << name;
}

} // namespace

} // namespace cgns_boundary_test
