// OUTPUT2 element tables whose results lie on what their entries name (face pressures on
// element faces and edges, user-material state variables by material, acoustic coupling
// on faces), the solution property the result tables type, the solution number and design
// cycle of the case control, and the layers of ply tables; on small files written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_special_test {

namespace {

using namespace op2test;

// Grids 1 to 12: a unit cube (1 to 8) and, beside it, a quadrilateral 2, 9, 10, 3 with a
// further grid 11, 12 unused. Element 10 a CHEXA over 1 to 8, element 20 a CQUAD4.
void Model(Writer& w)
{
    const double xyz[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                               {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}};
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    for (int n = 0; n < 12; ++n) {
        const std::vector<Word> e = {I(1 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> hexa = {I(7308), I(73), I(253), I(10), I(7)};
    for (int g = 1; g <= 8; ++g)
        hexa.push_back(I(g));
    for (int g = 9; g <= 20; ++g)
        hexa.push_back(I(0));
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(20), I(8), I(2), I(9), I(10), I(3),
                                    R(0), R(0), I(0), I(0), R(1), R(1), R(1), R(1), I(-1)};
    w.block("GEOM2", {Writer::Record{{hexa}, 0}, Writer::Record{{quad}, 0}});
}

class NastranOp2Special : public Op2LibTest
{
protected:
    NastranOp2Special() : Op2LibTest("op2spec_") {}
    void shape(const std::string& name, std::int64_t* length, int* rows, int* columns)
    {
        char text[256] = "";
        int type = 0;
        vdm_DataFunInqDataset(m_df, datasetIndex(name), text, length, rows, columns, &type);
    }
};

// Face-pressure entries: element id x 10 + 1, then words 2 to 10; faces name their corners
// in words 6 and 7, edges in words 4 and 5.
std::vector<Word> PressureEntry(int eid, int a, int b, bool face, double value)
{
    std::vector<Word> e = {I(eid * 10 + 1), R(value), R(value), R(value), R(value), R(value), R(value),
                           R(0), R(0), R(1)};
    e[face ? 5 : 3] = I(a);
    e[face ? 6 : 4] = I(b);
    return e;
}

TEST_F(NastranOp2Special, FacePressuresOnFacesAndEdges)
{
    Writer w;
    w.label();
    Model(w);
    // State 1: two hexahedron faces (the bottom by grids 1 and 3, the top by 5 and 7), the
    // quadrilateral's edge 2-9; state 2 repeats the faces with tractions (word 6 of 4).
    std::vector<Word> faces = PressureEntry(10, 1, 3, true, 1.0);
    const std::vector<Word> top = PressureEntry(10, 5, 7, true, 2.0);
    faces.insert(faces.end(), top.begin(), top.end());
    // An element the model lacks names nothing.
    const std::vector<Word> stray = PressureEntry(99, 1, 3, true, 3.0);
    faces.insert(faces.end(), stray.begin(), stray.end());
    w.block("OPRESS", {{{IdentRecord(1, 77, 0, 1, I(1), 10, {{6, I(1)}})}, 0},
                       {{faces}, 0},
                       {{IdentRecord(1, 77, 0, 1, I(1), 10, {{6, I(2)}})}, 0},
                       {{PressureEntry(20, 2, 9, false, 4.0)}, 0},
                       {{IdentRecord(1, 77, 0, 2, I(2), 10, {{6, I(4)}})}, 0},
                       {{faces}, 0}});
    w.endFile();
    read(w.bytes);
    // Per state: edges, faces, face tractions (the traction part makes them for both).
    const std::vector<std::string> expected = {
        "PRES.[COUPLED].EEN:1:1", "PRES.[COUPLED].EFN:1:1", "TRAC.[COUPLED].EFN:1:1",
        "PRES.[COUPLED].EEN:2:1", "PRES.[COUPLED].EFN:2:1", "TRAC.[COUPLED].EFN:2:1"};
    EXPECT_EQ(results(), expected);
    vdm_NASLoc* loc = locator("PRES.[COUPLED].EFN:1:1");
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->kind, -43);
    EXPECT_EQ(loc->resultkind, 66);
    EXPECT_EQ(loc->indexflag, 1);
    // Two quadrilateral faces of four nodes: 8 values over 2 faces; tractions 3 per node.
    std::int64_t length = 0;
    int rows = 0, columns = 0;
    shape("PRES.[COUPLED].EFN:1:1", &length, &rows, &columns);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
    shape("TRAC.[COUPLED].EFN:1:1", &length, &rows, &columns);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(rows, 3);
    shape("PRES.[COUPLED].EEN:1:1", &length, &rows, &columns);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(attribute("PRES.[COUPLED].EFN:2:1", "DataSource"), "OPRESS");
    // The index lists: (element index, kit face or edge number) in file order; both states
    // share them.
    const std::string faceindex = attribute("PRES.[COUPLED].EFN:1:1", "Link.Index");
    EXPECT_EQ(faceindex, attribute("TRAC.[COUPLED].EFN:2:1", "Link.Index"));
    EXPECT_EQ(faceindex.rfind("INDX.ELEM.FACE.T:", 0), 0u);
    const std::vector<int> pairs = values<int>(faceindex);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[2], 1);
    EXPECT_NE(pairs[1], pairs[3]);
    EXPECT_GE(pairs[1], 1);
    EXPECT_LE(pairs[1], 6);
    const std::vector<int> edge = values<int>(attribute("PRES.[COUPLED].EEN:1:1", "Link.Index"));
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[0], 2);
    EXPECT_EQ(edge[1], 1);
    close();
}

// A user-material block: element id x 10 + 1, material, n, then 4 corners x (2 (n + 1) + 1)
// words for a quadrilateral.
std::vector<Word> MaterialBlock(int eid, int material, int n)
{
    std::vector<Word> b = {I(eid * 10 + 1), I(material), I(n)};
    for (int k = 0; k < 4 * (2 * (n + 1) + 1); ++k)
        b.push_back(R(0.5 * k));
    return b;
}

TEST_F(NastranOp2Special, UserMaterialOutputsByMaterial)
{
    for (const char* table : {"OUMAT", "OUMATG"}) {
        SCOPED_TRACE(table);
        Writer w;
        w.label();
        Model(w);
        std::vector<Word> blocks = MaterialBlock(20, 5, 2);
        const std::vector<Word> other = MaterialBlock(20, 3, 4);
        blocks.insert(blocks.end(), other.begin(), other.end());
        // A block that claims more words than its part holds names no material.
        std::vector<Word> cut = {I(201), I(9), I(1000)};
        for (int k = 0; k < 10; ++k)
            cut.push_back(R(0));
        w.block(table, {{{IdentRecord(1, 5, 33, 1, I(0), 1)}, 0}, {{blocks}, 0},
                        {{IdentRecord(1, 5, 33, 1, I(0), 1)}, 0}, {{cut}, 0}});
        w.endFile();
        read(w.bytes);
        const std::string eip = std::string(table) == "OUMATG" ? "EIP," : "";
        // Materials in ascending order, each with its own count of variables.
        const std::vector<std::string> names = {"SDV.[" + eip + "Material=3].EL:1:1",
                                                "SDV.[" + eip + "Material=5].EL:1:1"};
        EXPECT_EQ(results(), names);
        for (int k = 0; k < 2; ++k) {
            vdm_NASLoc* loc = locator(names[static_cast<std::size_t>(k)]);
            ASSERT_NE(loc, nullptr);
            EXPECT_EQ(loc->kind, -49);
            EXPECT_EQ(loc->resultkind, 77);
            EXPECT_EQ(loc->selector, k == 0 ? 3 : 5);
            EXPECT_EQ(loc->count, k == 0 ? 4 : 2);
            EXPECT_EQ(loc->start, 2);
        }
        close();
    }
}

// Acoustic-coupling entries: element, three grids, a value.
std::vector<Word> CouplingEntry(int eid, int a, int b, int c, double value)
{
    return {I(eid), I(a), I(b), I(c), R(value)};
}

TEST_F(NastranOp2Special, AcousticCouplingOnFacesPerDataPart)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> coupled = CouplingEntry(10, 5, 6, 7, 1.0);
    const std::vector<Word> side = CouplingEntry(10, 1, 2, 6, 2.0);
    coupled.insert(coupled.end(), side.begin(), side.end());
    // Three grids on no face of the element name nothing.
    const std::vector<Word> none = CouplingEntry(10, 1, 7, 11, 3.0);
    coupled.insert(coupled.end(), none.begin(), none.end());
    w.block("OACCQ", {{{IdentRecord(5, 1, 0, 1, R(10.0), 5)}, 0},
                      {{coupled}, 0},
                      {{IdentRecord(5, 1, 2, 1, R(10.0), 5)}, 0},
                      {{CouplingEntry(10, 1, 2, 3, 4.0)}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "DIST.[ACOUSTIC,COUPLED,FLUID].EF");
    EXPECT_EQ(names[1], "DIST.[ACOUSTIC,COUPLED,STRUCT].EF");
    vdm_NASLoc* loc = locator(names[0]);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->kind, -60);
    EXPECT_EQ(loc->selector, 0);
    EXPECT_EQ(locator(names[1])->selector, 2);
    std::int64_t length = 0;
    int rows = 0, columns = 0;
    shape(names[0], &length, &rows, &columns);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(columns, 2);
    // Each part its own faces: the top and a side of the cube, then the bottom.
    const std::vector<int> first = values<int>(attribute(names[0], "Link.Index"));
    const std::vector<int> second = values<int>(attribute(names[1], "Link.Index"));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[1], first[3]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_NE(second[1], first[3]);
    close();
}

// A subcase record of the case control with the solution number.
std::vector<Word> Subcase(int id, int sol)
{
    std::vector<Word> w(300, I(0));
    w[0] = I(id);
    w[165] = I(300);
    w[243] = I(sol);
    for (std::size_t k = 38; k < 38 + 96; ++k)
        w[k] = T("    ");
    return w;
}

std::vector<Word> GridEntries(std::initializer_list<int> ids, double base)
{
    std::vector<Word> out;
    for (int id : ids) {
        out.push_back(I(id * 10 + 1));
        out.push_back(I(1));
        for (int k = 0; k < 6; ++k)
            out.push_back(R(base + id + 0.1 * k));
    }
    return out;
}

TEST_F(NastranOp2Special, SolutionPropertyTypedByTheTables)
{
    const struct
    {
        int approach, sclass;
    } cases[] = {{1, 1}, {6, 4}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.approach);
        Writer w;
        w.label();
        Model(w);
        const Word w5 = c.approach == 6 ? R(0.5) : I(1);
        w.block("OUGV1", {{{IdentRecord(c.approach, 1, 0, 1, w5, 8)}, 0},
                          {{GridEntries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0.0)}, 0}});
        w.endFile();
        read(w.bytes);
        ASSERT_NE(m_lib->control, nullptr);
        void* p = nullptr;
        vsy_ListGet(m_lib->control->sprops, 1, &p);
        ASSERT_NE(p, nullptr);
        vis_SProp* sp = static_cast<vis_SProp*>(p);
        EXPECT_EQ(sp->sclass, c.sclass);
        int analysis = 0, nonlinear = -1;
        vis_SPropValueInteger(sp, 0, &analysis);
        vis_SPropValueInteger(sp, 16, &nonlinear);
        EXPECT_EQ(analysis, 1);
        EXPECT_EQ(nonlinear, 0);
        double start = 0.0;
        vis_SPropValueDouble(sp, 5, &start);
        EXPECT_EQ(start, c.sclass == 1 ? 1.0 : 0.0);
        // The solution-property datasets hold what the property holds now.
        for (const char* name : {"SOLN.FLAG.T", "SOLN.INT.T", "SOLN.T", "SOLN.TYPE.T", "SOLN.ID.T"}) {
            ASSERT_GE(datasetIndex(name), 0) << name;
            std::int64_t length = 0;
            int rows = 0, columns = 0;
            shape(name, &length, &rows, &columns);
            std::vector<int> words(static_cast<std::size_t>(length) * 2 + 2);
            vdm_DataFunReadDataset(m_df, datasetIndex(name), words.data());
            EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        }
        const std::vector<int> types = values<int>("SOLN.TYPE.T");
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0], c.sclass);
        close();
    }
}

TEST_F(NastranOp2Special, DesignCycleAndSolutionNumberFromTheCaseControl)
{
    Writer w;
    w.label();
    w.block("CASECC", {Writer::Record{{Subcase(1, 200)}, 0}});
    w.block("HISADD", {Writer::Record{{{I(4), I(0), I(0), I(0), I(0), I(0), I(0)}}, 0}});
    Model(w);
    // Two tables of one result and state: the second's name gets the solution 200 number.
    for (int k = 0; k < 2; ++k)
        w.block("OUGV1", {{{IdentRecord(1, 1, 0, 1, I(0), 8)}, 0},
                          {{GridEntries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, k)}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_NE(m_lib->scan, nullptr);
    EXPECT_EQ(m_lib->scan->solution, 200);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.[DesignCycle=4].N:1:1", "D.[DesignCycle=4].N:1:1:1"}));
    close();
}

// A composite stress entry of a CQUAD4 ply: element id x 10 + 1, ply, nine values.
std::vector<Word> PlyEntry(int eid, int ply)
{
    std::vector<Word> e = {I(eid * 10 + 1), I(ply)};
    for (int k = 0; k < 9; ++k)
        e.push_back(R(ply + 0.1 * k));
    return e;
}

TEST_F(NastranOp2Special, PlyTablesLinkTheirLayers)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> plies = PlyEntry(20, 1);
    const std::vector<Word> second = PlyEntry(20, 2);
    plies.insert(plies.end(), second.begin(), second.end());
    w.block("OES1C", {{{IdentRecord(1, 5, 95, 1, I(0), 11)}, 0}, {{plies}, 0}});
    w.endFile();
    read(w.bytes);
    std::string layers;
    for (const std::string& name : results()) {
        const std::string link = attribute(name, "Link.Layers");
        if (!link.empty())
            layers = link;
    }
    ASSERT_EQ(layers.rfind("ELEM.LAYS.T:", 0), 0u) << layers;
    // One word per section of every element: the hexahedron (no plies) an empty word, the
    // quadrilateral its two plies (layout 0, ply ids 1 and 2).
    EXPECT_EQ(values<int>(layers), (std::vector<int>{0, 1, 2}));
    close();
}

// Data parts whose entry length is 0 (reading entries of no words never reaches the part's
// end) or beyond any record (a buffer would be sized to it) are passed over: they define
// nothing and join no state, with or without the option that reads the grids of each part.
TEST_F(NastranOp2Special, PartsWithoutAUsableEntryLengthArePassedOver)
{
    for (const int options : {0, static_cast<int>(VDM_NASLIB_OPT_NODECOVER)}) {
        SCOPED_TRACE(options);
        for (const int numwde : {0, -8, 0x7fffffff}) {
            SCOPED_TRACE(numwde);
            Writer w;
            w.label();
            Model(w);
            w.block("OUGV1", {{{IdentRecord(1, 1, 0, 1, I(0), 8)}, 0},
                              {{GridEntries({1, 2}, 0.0)}, 0},
                              {{IdentRecord(1, 1, 0, 2, I(0), numwde)}, 0},
                              {{GridEntries({1, 2, 3}, 0.0)}, 0},
                              {{IdentRecord(1, 1, 0, 3, I(0), 8)}, 0},
                              {{GridEntries({3}, 0.0)}, 0}});
            // Stresses of a quadrilateral, then a part of another element type for the
            // same state whose entry length is unusable.
            std::vector<Word> quad = {I(201)};
            for (int k = 0; k < 16; ++k)
                quad.push_back(R(k));
            w.block("OES1X1", {{{IdentRecord(1, 5, 33, 1, I(0), 17)}, 0},
                               {{quad}, 0},
                               {{IdentRecord(1, 5, 67, 1, I(0), numwde)}, 0},
                               {{quad}, 0}});
            w.endFile();
            vdm_DataFunSetOptions(m_df, options);
            read(w.bytes);
            std::vector<std::string> grids;
            for (const std::string& name : results())
                if (name.rfind("D.N", 0) == 0)
                    grids.push_back(name);
            EXPECT_EQ(grids, (std::vector<std::string>{"D.N:1:1", "D.N:3:1"}));
            for (const std::string& name : results()) {
                if (name.rfind("S.", 0) != 0)
                    continue;
                vdm_NASLoc* loc = locator(name);
                ASSERT_NE(loc, nullptr);
                EXPECT_EQ(loc->numpos, 0) << name;
            }
            close();
        }
    }
}

// Publishing a result dataset: the library counts it and it carries its locator; the
// complex part is named unless both parts share a dataset of a data type other than
// complex; titles, strain type and data source only when given.
TEST_F(NastranOp2Special, PublishedDatasetsAndTheirAttributes)
{
    Writer w;
    w.label();
    Model(w);
    w.endFile();
    read(w.bytes);
    const struct
    {
        const char* name;
        int datatype, complex, link, straintype;
        const char *title, *source, *expected;
        bool linked;
    } cases[] = {{"A.N", 2, 5, 0, 0, "", "", "", false},
                 {"B.N", 6, 5, 0, 2, "T", "OUGV1", "RealImaginary", false},
                 {"C.N", 2, 1, 1, 0, "T", "OUGV1", "Real", true},
                 {"D.N", 2, 4, 0, 0, "", "", "Phase", false},
                 {"E.N", 2, 0, 0, 0, "", "OQG1", "", false},
                 {"F.N", 7, 6, 0, 0, "", "", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, c.name, 12, 1, 12, c.datatype);
        int before = 0;
        vdm_LibraryGetNumDataset(m_lib->library, &before);
        vdm_NASLoc* loc = vdm_NASLocBegin();
        vdm_NASLib_AddDataset(m_lib, loc, ds);
        EXPECT_EQ(m_lib->numdatasets, before + 1);
        vdm_NASLib_SetDatasetAttributes(ds, c.title, "", "", c.complex, c.link, c.straintype, c.source);
        EXPECT_EQ(locator(c.name), loc);
        EXPECT_EQ(attribute(c.name, "Complex"), c.expected);
        EXPECT_EQ(!attribute(c.name, "Link.Complex").empty(), c.linked);
        EXPECT_EQ(attribute(c.name, "Title"), c.title);
        EXPECT_EQ(attribute(c.name, "DataSource"), c.source);
        EXPECT_EQ(attribute(c.name, "StrainType").empty(), c.straintype == 0);
    }
    close();
}

} // namespace

} // namespace nastran_op2_special_test
