// The H3D library's results over fixtures of the reader library's stand-in: the directory
// (result names by the name tables and qualifiers, complex subcases, steps), the reading of
// values (the fill, the "no value" marker, phases, negated rows, column maps, element-node
// rows, positions and eroded elements) and the layer layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/h3d/vdm_H3DLib.h"
#include "kit/formats/h3d/tests/H3DFixture.h"

namespace h3_d_result_test {

namespace {

class H3DResults : public H3DLibTest
{
protected:
    // The result datasets' names (identifier not a model dataset's), in directory order.
    std::vector<std::string> resultNames()
    {
        std::vector<std::string> out;
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        const int n = numDatasets();
        for (int i = 0; i < n; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(library, i, &d);
            void* user = nullptr;
            vdm_DatasetGetUserPtr(d, &user);
            int id = 0;
            vdm_DatasetGetId(d, &id);
            if (user || id == 0 || id == 178) {
                char name[256];
                vdm_DatasetGetName(d, name);
                out.push_back(name);
            }
        }
        return out;
    }

    // The dataset of a name, compared whole (names hold brackets, which a search reads as a
    // pattern).
    int indexOf(const std::string& name)
    {
        char text[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        for (int i = 0; i < numDatasets(); ++i) {
            vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
            if (name == text)
                return i;
        }
        return -1;
    }
    std::vector<float> floats(const std::string& name) { return valuesAt<float>(indexOf(name), name); }
    std::string att(const std::string& name, const std::string& attribute) { return attributeAt(indexOf(name), attribute); }

};

// Four nodes (ids 1 to 4) and a quadrilateral (id 7) in pools 1 and 2.
const std::string kModel =
    "QUENDOR-H3D-FIXTURE 1\nfile-info creator=\"OptiStruct 14.0 b1\"\nmodel \"Plate\" id=1\n"
    "component \"Skin\" id=3\nposition-pool \"Grid\" id=1\npositions pool=1 count=4 ids=yes\n"
    "1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\nelement-pool \"Shells\" id=2\n"
    "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n7 1 2 3 4\n";

TEST_F(H3DResults, DatatypeNamesGiveResultTypesComponentsAndNames)
{
    read(kModel +
         "datatype \"Displacement\" id=1 type=2\n"
         "datatype \"Stress:vonmises\" id=2 type=1 location=elemental\n"
         "datatype \"Grid Point Stresses (Prop 12)\" id=3 type=3\n"
         "datatype \"My Vector  \" id=4 type=2\n"
         "datatype \"Ignored\" id=5 type=4\n"
         "datatype \"Element Forces (1D)\" id=6 type=1 location=elemental\n"
         "subcase \"Load\" id=1 datatypes=6\n1 2 3 4 5 6\n"
         "simulation \"Time = 0.5\" index=0 subcase=1 value=0.5\n");
    EXPECT_EQ(resultNames(),
              (std::vector<std::string>{"X.N:1:1", "D.N:1:1", "S.[VONMISES].E:1:1", "S.[Prop_12].N:1:1",
                                        "UNKNOWN.[My_Vector].N:1:1", "SFM.E:1:1"}));
    EXPECT_EQ(att("S.[VONMISES].E:1:1", "DataSource"), "Stress:vonmises");
    EXPECT_EQ(att("UNKNOWN.[My_Vector].N:1:1", "DataType"), "Vector");
    EXPECT_EQ(att("D.N:1:1", "Time"), std::to_string(0.5f));
    EXPECT_EQ(floats("S.[VONMISES].E:1:1").size(), 1u);
    EXPECT_EQ(floats("UNKNOWN.[My_Vector].N:1:1").size(), 12u);
    EXPECT_EQ(floats("SFM.E:1:1").size(), 8u);
    EXPECT_EQ(floats("D.N:1:1").size(), 24u);
}

TEST_F(H3DResults, ComplexSubcasesGiveMagnitudeAndPhaseOrOneDataset)
{
    // A negated bending moment: phases of 3.0 and 4.0 radians.
    const std::string fixture =
        kModel + "datatype \"Element Forces (2D):Bending Moment X\" id=1 type=1 location=elemental\n"
                 "datatype \"Displacement\" id=2 type=2\n"
                 "subcase \"Harmonic\" id=4 type=2 datatypes=2\n1 2\n"
                 "simulation \"Frequency = 10\" index=0 subcase=4 value=10\n"
                 "dataset-info simulation=0 subcase=4 datatype=1 pool=2\ndata count=1 ids=yes complex=yes\n7 2.5 3.0\n"
                 "dataset-info simulation=0 subcase=4 datatype=2 pool=1\n"
                 "data count=1 ids=yes columns=3 complex=yes\n3 1 2 3 4.0 0 -1\n";
    read(fixture);
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"X.N:4:1", "SFM.E:4:1", "SFM.I.E:4:1", "D.N:4:1", "D.I.N:4:1"}));
    EXPECT_EQ(att("SFM.E:4:1", "Link.Complex"), "SFM.I.E:4:1");
    EXPECT_EQ(att("SFM.E:4:1", "Frequency"), std::to_string(10.0f));
    const std::vector<float> magnitude = floats("SFM.E:4:1");
    const std::vector<float> phase = floats("SFM.I.E:4:1");
    ASSERT_EQ(magnitude.size(), 8u);
    EXPECT_FLOAT_EQ(magnitude[3], -2.5f); // Bending Moment X: component 3, negated
    EXPECT_NEAR(phase[3], 3.0 * 180.0 / M_PI + 180.0, 1e-3); // 351.887...
    const std::vector<float> d = floats("D.N:4:1");
    const std::vector<float> dphase = floats("D.I.N:4:1");
    ASSERT_EQ(d.size(), 24u);
    EXPECT_EQ(std::vector<float>(d.begin() + 12, d.begin() + 18), (std::vector<float>{1, 2, 3, 0, 0, 0}));
    EXPECT_NEAR(dphase[12], 4.0 * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(dphase[14], -180.0 / M_PI, 1e-3);
    close();

    // One dataset of magnitude and phase pairs.
    read(fixture, VDM_H3DLIB_OPT_COMPLEX);
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"X.N:4:1", "SFM.E:4:1", "D.N:4:1"}));
    std::vector<float> pairs(16);
    vdm_DataFunReadDataset(m_df, indexOf("SFM.E:4:1"), pairs.data());
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_FLOAT_EQ(pairs[6], -2.5f);
    EXPECT_NEAR(pairs[7], 4.0 * 180.0 / M_PI * 0 + 3.0 * 180.0 / M_PI + 180.0, 1e-3);
}

TEST_F(H3DResults, ThePhaseOfANegatedRowTurnsByHalfATurn)
{
    struct Case
    {
        float radians;
        double degrees;
    };
    for (const Case& c : {Case{3.0f, 3.0 * 180.0 / M_PI + 180.0}, Case{4.0f, 4.0 * 180.0 / M_PI + 180.0 - 360.0},
                          Case{0.0f, 180.0}}) {
        SCOPED_TRACE(c.radians);
        read(kModel + "datatype \"Element Forces (2D):Twisting Moment XY\" id=1 type=1 location=elemental\n"
                      "subcase \"H\" id=1 type=2 datatypes=1\n1\nsimulation \"F\" index=0 subcase=1\n"
                      "dataset-info simulation=0 subcase=1 datatype=1 pool=2\ndata count=1 ids=yes complex=yes\n7 1 " +
             std::to_string(c.radians) + "\n");
        EXPECT_NEAR(floats("SFM.I.E:1:1")[5], c.degrees, 1e-3);
        close();
    }
}

TEST_F(H3DResults, ValuesLandAtTheirComponentsAndTheFillShowsWhatIsMissing)
{
    const std::string fixture =
        kModel + "datatype \"Element Forces (1D)\" id=1 type=1 location=elemental\n"
                 "datatype \"Von Mises\" id=2 type=1\n"
                 "datatype \"Stress\" id=3 type=3 location=elemental\n"
                 "layers datatype=3 pool=2 count=0 corner=yes\n"
                 "subcase \"S\" id=1 datatypes=3\n1 2 3\nsimulation \"Load Factor 0.5\" index=0 subcase=1 value=0.5\n"
                 "dataset-info simulation=0 subcase=1 datatype=1 pool=2\ndata count=1 ids=yes columns=4\n7 10 20 30 40\n"
                 "dataset-info simulation=0 subcase=1 datatype=2 pool=1\n"
                 "data count=3 ids=yes\n1 5\n2 -3.4028235e38\n99 7\n"
                 "dataset-info simulation=0 subcase=1 datatype=3 pool=2 distinction=1\n"
                 "data count=1 ids=yes columns=6 rows=4\n7 1 2 3 4 5 6  11 12 13 14 15 16  21 22 23 24 25 26  "
                 "31 32 33 34 35 36\n";
    read(fixture);
    // Element Forces (1D): columns 1 5 6 0 go to components 0, 4 and 5; the fourth is dropped.
    EXPECT_EQ(floats("SFM.E:1:1"), (std::vector<float>{10, 0, 0, 0, 20, 30, 0, 0}));
    EXPECT_EQ(att("SFM.E:1:1", "LoadFactor"), std::to_string(0.5f));
    // Node 2 has the "no value" marker and node 99 is not in the model: both keep the fill.
    EXPECT_EQ(floats("S.[VONMISES].N:1:1"), (std::vector<float>{5, 0, 0, 0}));
    // Corner data: a row per node of the element.
    const std::vector<float> corners = floats("S.EL:1:1");
    ASSERT_EQ(corners.size(), 24u);
    EXPECT_EQ(std::vector<float>(corners.begin() + 6, corners.begin() + 12),
              (std::vector<float>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(floats("S.E:1:1").size(), 6u);
    close();

    // With the fill-undefined flag, entities without values keep the marker, components that
    // the file does not deliver read 0.
    vdm_DataFunSetMode(m_df, 1, 1);
    read(fixture);
    const std::vector<float> vm = floats("S.[VONMISES].N:1:1");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &vm[1], 4);
    EXPECT_EQ(vm[0], 5.0f);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    const std::vector<float> forces = floats("SFM.E:1:1");
    EXPECT_EQ(forces[0], 10.0f);
    EXPECT_EQ(forces[1], 0.0f);
}

TEST_F(H3DResults, PositionsAndErodedElementsAreReadForTheirSimulation)
{
    read(kModel + "element-pool \"More\" id=3\n"
                  "elements pool=3 positions=1 config=103 nodes=3 count=2 ids=yes\n8 1 2 3\n9 1 3 4\n"
                  "datatype \"Displacement\" id=1 type=2\nsubcase \"Crash\" id=2 datatypes=1\n1\n"
                  "simulation \"Time = 1\" index=0 subcase=2 value=1 eroded=yes\n"
                  "simulation \"Time = 2\" index=1 subcase=2 value=2 eroded=yes\n"
                  "positions pool=1 count=2 ids=yes simulation=1 subcase=2\n2 1.5 0 0\n4 0 1.5 0\n"
                  "eroded simulation=1 subcase=2 pool=3 count=2\n9 77\n");
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"X.N:2:1", "D.N:2:1", "DELETED.E:2:1", "X.N:2:2", "D.N:2:2",
                                                       "DELETED.E:2:2"}));
    EXPECT_EQ(floats("X.N:2:2"), (std::vector<float>{0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 0, 1.5f, 0}));
    EXPECT_EQ(floats("DELETED.E:2:2"), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(floats("DELETED.E:2:1"), (std::vector<float>{0, 0, 0}));
}

TEST_F(H3DResults, DirectoriesThatCannotBeBuiltFailTheOpen)
{
    struct Case
    {
        std::string text;
        int code;
        std::string detail;
    };
    for (const Case& c :
         {Case{"subcase \"S\" id=1 type=5 datatypes=0\n", SYS_ERROR_FILE, "Unknown subcase type= 5"},
          Case{"subcase \"S\" id=1 nodal=0 datatypes=0\nsimulation \"T\" index=0 subcase=1\n", SYS_ERROR_FILE,
               "H3D_NODAL_DATA_TYPE=H3D_NODAL_UNKNOWN not supported"},
          Case{"datatype \"Von Mises\" id=1 type=1 location=elemental\nsubcase \"S\" id=1 datatypes=1\n1\n"
               "simulation \"T\" index=0 subcase=1\ndataset-info simulation=0 subcase=1 datatype=1 pool=99\n",
               SYS_ERROR_FORMAT, "No elements with poolID= 99 found"}}) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(open(kModel + c.text), c.code);
        EXPECT_EQ(takeReports(), "vdm_H3DLibOpen|" + std::to_string(c.code) + "|" + c.detail + "\n");
        EXPECT_EQ(numDatasets(), 0);
    }
}

TEST_F(H3DResults, LayerNamesGiveTheSectionLayout)
{
    struct Case
    {
        std::vector<int> kinds;
        int code;
        std::vector<int> positions;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{7}, 7, {0}},
        {{1}, 1, {0}},
        {{8}, 8, {0}},
        {{7, 1}, 5, {0, 1}},
        {{8, 7}, 2, {1, 0}},
        {{1, 8}, 6, {0, 1}},
        {{7, 1, 8}, 3, {0, 1, 2}},
        {{8, 1, 7}, 3, {2, 1, 0}},
        {{7, 7}, 0, {0, 1}},
        {{7, 0, 8}, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        int layout = -1;
        std::vector<int> positions(c.kinds.size() + 1, -1);
        vdm_H3D_LayerLayout(static_cast<int>(c.kinds.size()), c.kinds.data(), &layout, positions.data());
        positions.resize(c.kinds.size());
        EXPECT_EQ(layout >> 24, c.code);
        EXPECT_EQ(layout & 0xFFFFFF, c.kinds.empty() ? 1 : static_cast<int>(c.kinds.size()));
        EXPECT_EQ(positions, c.positions);
    }
}

TEST_F(H3DResults, NameTablesHoldTheirRows)
{
    EXPECT_EQ(VDM_H3D_NUMRESULTNAMES, 144);
    EXPECT_EQ(VDM_H3D_NUMFORCENAMES1D, 41);
    EXPECT_EQ(VDM_H3D_NUMQUALIFIERS, 23);
    const vdm_H3DResultRow& first = vdm_H3D_ResultNames[0];
    EXPECT_STREQ(first.name, "Element Stresses (1D):CWELD Bearing Stress");
    EXPECT_STREQ(first.text, "BEARING");
    const vdm_H3DResultRow& last = vdm_H3D_ResultNames[VDM_H3D_NUMRESULTNAMES - 1];
    EXPECT_STREQ(last.name, "internal energy");
    EXPECT_EQ(last.rtype, 100);
    EXPECT_EQ(last.index1, 81);
    const vdm_H3DResultRow& gap = vdm_H3D_ForceNames1D[36];
    EXPECT_STREQ(gap.name, "Element Forces (1D):CGAP(G) Shear Z");
    EXPECT_EQ(gap.rtype, 121);
    EXPECT_EQ(gap.offset, 2);
    EXPECT_EQ(gap.text, nullptr);
    EXPECT_STREQ(vdm_H3D_ForceNames1DOld[36].text, "CGAP");
    EXPECT_STREQ(vdm_H3D_ForceNames1DOld[0].text, "CBAR");
    EXPECT_EQ(vdm_H3D_ForceNames1D[4].negate, 1);
    EXPECT_EQ(vdm_H3D_ForceNames1D[40].section, -1);
    EXPECT_STREQ(vdm_H3D_Qualifiers[9].name, "vonmises");
    EXPECT_EQ(vdm_H3D_Qualifiers[9].index, 10);
}

TEST_F(H3DResults, LayeredShellsGiveSectionedResults)
{
    // Z2 first, then Z1: top at section 1, bottom at section 0 of layout 2.
    read(kModel + "datatype \"Stress\" id=1 type=3 location=elemental\n"
                  "layers datatype=1 pool=2 count=2\n\"Z2\" \"Z1\"\n"
                  "subcase \"S\" id=1 datatypes=1\n1\nsimulation \"Time = 1\" index=0 subcase=1 value=1\n"
                  "dataset-info simulation=0 subcase=1 datatype=1 pool=2 layer=0\n"
                  "data count=1 ids=yes columns=6\n7 21 22 23 24 25 26\n"
                  "dataset-info simulation=0 subcase=1 datatype=1 pool=2 layer=1\n"
                  "data count=1 ids=yes columns=6\n7 11 12 13 14 15 16\n");
    EXPECT_EQ(floats("S.E:1:1"), (std::vector<float>{11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26}));
    const std::string link = att("S.E:1:1", "Link.Section");
    ASSERT_FALSE(link.empty());
    std::vector<int> words(1);
    vdm_DataFunReadDataset(m_df, indexOf(link), words.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(words[0], 2 << 24 | 2);
}

TEST_F(H3DResults, CornerDataOfQuadraticElementsFillTheirMidsideNodes)
{
    std::string grid;
    for (int k = 1; k <= 8; ++k)
        grid += std::to_string(k) + " " + std::to_string(k % 3) + " " + std::to_string(k / 3) + " 0\n";
    read("QUENDOR-H3D-FIXTURE 1\nmodel \"Q\" id=1\nposition-pool \"G\" id=1\npositions pool=1 count=8 ids=yes\n" +
         grid +
         "element-pool \"E\" id=2\nelements pool=2 positions=1 config=108 nodes=8 count=1 ids=yes\n"
         "5 1 2 3 4 5 6 7 8\n"
         "datatype \"Von Mises\" id=1 type=1 location=elemental\nlayers datatype=1 pool=2 count=0 corner=yes\n"
         "subcase \"S\" id=1 datatypes=1\n1\nsimulation \"Time = 1\" index=0 subcase=1 value=1\n"
         "dataset-info simulation=0 subcase=1 datatype=1 pool=2 distinction=1\n"
         "data count=1 ids=yes rows=4\n5 10 20 30 40\n");
    // Corners 10, 20, 30, 40; each mid-side node the mean of its edge's corners.
    EXPECT_EQ(floats("S.[VONMISES].EL:1:1"), (std::vector<float>{10, 20, 30, 40, 15, 25, 35, 25}));
}

TEST_F(H3DResults, PropertiesAndMaterialsGoThroughTheSharedBuilders)
{
    // Without properties and materials: no property or material datasets, property 0.
    read(kModel);
    EXPECT_EQ(indexOf("PROP.ID.T"), -1);
    EXPECT_EQ(indexOf("MATL.ID.T"), -1);
    EXPECT_EQ(values<int>("PID.E"), (std::vector<int>{0}));
    close();

    // A shell property listed for elements of two pools marks the elements of both.
    read(kModel + "element-pool \"Tri\" id=5\n"
                  "elements pool=5 positions=1 config=103 nodes=3 count=1 ids=yes\n8 1 2 3\n"
                  "element-pool \"Solid\" id=6\n"
                  "elements pool=6 positions=1 config=204 nodes=4 count=1 ids=yes\n9 1 2 3 4\n"
                  "shell-properties count=1 groups=2\n21 \"Skin\" 4 4 4 0 1.5 0 1 0.8333 0 0\n"
                  "21 2 1 7\n21 5 1 8\n"
                  "solid-properties count=1 groups=1\n31 \"PSOLID\" 4 0\n31 6 1 9\n"
                  "materials kind=1 count=1\n4 \"Steel\" 210000 0.3 0 7.85e-9 0 0 0 0 0 0\n"
                  "materials kind=8 count=1\n5 \"Ply\" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n");
    EXPECT_EQ(values<int>("PID.E"), (std::vector<int>{21, 21, 31}));
    EXPECT_EQ(values<int>("PROP.ID.T"), (std::vector<int>{21, 31}));
    std::vector<int> materials = values<int>("MATL.ID.T"); // in the table's order
    std::sort(materials.begin(), materials.end());
    EXPECT_EQ(materials, (std::vector<int>{4, 5}));
}

// Simulation 3 (index 2) is remeshed: pool 1 is redefined in simulation 2 (index 1, step 2)
// and again in simulation 3 (step 3), the elements of pool 2 in simulation 3.
const std::string kRemesh =
    kModel + "datatype \"Displacement\" id=1 type=2\nsubcase \"Crash\" id=1 datatypes=1\n1\n"
             "simulation \"Time = 1\" index=0 subcase=1 value=1\n"
             "simulation \"Time = 2\" index=1 subcase=1 value=2\n"
             "simulation \"Time = 3\" index=2 subcase=1 value=3 remesh=yes\n"
             "simulation \"Time = 4\" index=3 subcase=1 value=4\n"
             "positions pool=1 count=4 ids=yes step=2 simulation=1 subcase=1\n1 0 0 0\n2 2 0 0\n3 2 2 0\n4 0 2 0\n"
             "positions pool=1 count=5 ids=yes step=3 simulation=2 subcase=1\n"
             "1 0 0 0\n2 3 0 0\n3 3 3 0\n4 0 3 0\n5 1.5 1.5 0\n"
             "elements pool=2 positions=1 config=103 nodes=3 count=2 ids=yes step=3 simulation=2 subcase=1\n"
             "17 1 2 5\n18 2 3 5\n"
             "dataset-info simulation=2 subcase=1 datatype=1 pool=1\ndata count=1 ids=yes columns=3\n5 1 2 3\n"
             "dataset-info simulation=3 subcase=1 datatype=1 pool=1\ndata count=1 ids=yes columns=3\n5 4 5 6\n";

TEST_F(H3DResults, RemeshedSimulationsBecomeChildModels)
{
    read(kRemesh);
    // Simulations 1 and 2 in the root; 3 and 4 in the child of the library dataset.
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"X.N:1:1", "D.N:1:1", "X.N:1:2", "D.N:1:2"}));
    const int remesh = indexOf("REMESH.L:1");
    ASSERT_GE(remesh, 0);
    int n = 0;
    vdm_DataFunLibDataset(m_df, 1, remesh);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 5); // pool 1 as simulation 3 defines it
    // Element steps are kept per pool and configuration: the base quadrilateral stays beside
    // the two triangles.
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"D.N:1:3", "X.N:1:4", "D.N:1:4"}));
    EXPECT_EQ(values<float>("X.N").size(), 15u);
    const std::vector<float> x = values<float>("X.N");
    EXPECT_EQ(std::vector<float>(x.begin() + 3, x.begin() + 6), (std::vector<float>{3, 0, 0}));
    const std::vector<float> d = floats("D.N:1:3");
    ASSERT_EQ(d.size(), 30u);
    EXPECT_EQ(std::vector<float>(d.begin() + 24, d.begin() + 27), (std::vector<float>{1, 2, 3}));
    // A simulation queued in the child reads its own values.
    const std::vector<float> d4 = floats("D.N:1:4");
    ASSERT_EQ(d4.size(), 30u);
    EXPECT_EQ(std::vector<float>(d4.begin() + 24, d4.begin() + 27), (std::vector<float>{4, 5, 6}));
    // Leaving returns to the root's model; entering again rebuilds the child's.
    vdm_DataFunLibDataset(m_df, 2, 0);
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 4);
    vdm_DataFunLibDataset(m_df, 1, remesh);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 3);
    // Back to the root without releasing the child's model.
    vdm_DataFunLibDataset(m_df, 3, 0);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

TEST_F(H3DResults, ColumnReadsGiveTheListedEntitiesInSlotsOfTheirOwn)
{
    read(kModel + "element-pool \"More\" id=3\n"
                  "elements pool=3 positions=1 config=103 nodes=3 count=2 ids=yes\n8 1 2 3\n9 1 3 4\n"
                  "datatype \"Stress\" id=1 type=3 location=elemental\n"
                  "datatype \"Displacement\" id=2 type=2\n"
                  "subcase \"S\" id=1 datatypes=2\n1 2\nsimulation \"Time = 1\" index=0 subcase=1 value=1\n"
                  "dataset-info simulation=0 subcase=1 datatype=1 pool=3\n"
                  "data count=2 ids=yes columns=6\n8 1 2 3 4 5 6\n9 7 8 9 10 11 12\n"
                  "dataset-info simulation=0 subcase=1 datatype=2 pool=1\n"
                  "data count=1 ids=yes columns=3\n3 0.5 0.25 0\n");
    // Two elements, n = 6 values each: offsets 0, n, 2n.
    const int ids[2] = {9, 8};
    std::vector<float> values(12, -1.0f);
    std::vector<std::int64_t> offsets(3, -7);
    vdm_DataFunReadDatasetCols(m_df, indexOf("S.E:1:1"), 2, ids, values.data(), offsets.data());
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{6, 0, 12})); // slots in the order the values came
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // A listed node without values keeps offset -1; positions have fixed slots.
    const int nodes[2] = {3, 4};
    std::vector<float> d(12, -1.0f);
    vdm_DataFunReadDatasetCols(m_df, indexOf("D.N:1:1"), 2, nodes, d.data(), offsets.data());
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, -1, 6}));
    EXPECT_EQ(std::vector<float>(d.begin(), d.begin() + 6), (std::vector<float>{0.5f, 0.25f, 0, 0, 0, 0}));
    // A model dataset is read whole, its first offset -2.
    std::vector<float> x(12);
    vdm_DataFunReadDatasetCols(m_df, indexOf("X.N"), 2, nodes, x.data(), offsets.data());
    EXPECT_EQ(offsets[0], -2);
}

TEST_F(H3DResults, ResultsInLocalSystemsLinkTheirSystems)
{
    const std::string results =
        "datatype \"Displacement\" id=1 type=2\nsubcase \"S\" id=1 datatypes=1\n1\n"
        "simulation \"Time = 1\" index=0 subcase=1 value=1\n"
        "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
        "data count=2 ids=yes columns=3 systems=yes\n2 1 5 1 0 0\n3 0 0 0 1 0\n";
    const std::string system = "system id=5 type=0\n0 0 0  1 0 0  0 1 0  0 0 1\n";
    // Without result information nothing decides: no link.
    read(kModel + system + results);
    EXPECT_EQ(att("D.N:1:1", "Link.Cid"), "");
    EXPECT_EQ(indexOf("DOF.CID.N:1"), -1);
    close();

    // The pool's result information asks for the check: node 2 comes in system 5.
    const std::string info = "result-info \"Systems\" kind=1 count=1\n2 1 1\n";
    read(kModel + system + info + results);
    EXPECT_EQ(att("D.N:1:1", "Link.Cid"), "DOF.CID.N:1");
    std::vector<int> systems(4, 99);
    vdm_DataFunReadDataset(m_df, indexOf("DOF.CID.N:1"), systems.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(systems, (std::vector<int>{0, 5, 0, 0}));
    close();

    // A node that two pieces give two systems fails the read.
    read(kModel + system + info + results +
         "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
         "data count=1 ids=yes columns=3 systems=yes\n2 1 0 1 0 0\n");
    vdm_DataFunReadDataset(m_df, indexOf("DOF.CID.N:1"), systems.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_H3DLibReadDataset|8|Changing coordinate system in layers not supported\n");
}

// Element results in local systems name a system dataset of their own, one id per element
// as the data give it (element 7 in system 5), so that a reader can turn them.
TEST_F(H3DResults, ElementResultsInLocalSystemsNameTheirSystems)
{
    read(kModel + "system id=5 type=0\n0 0 0  0 1 0  -1 0 0  0 0 1\n" +
         "result-info \"Systems\" kind=0 count=1\n2 2 1\n"
         "datatype \"Stress\" id=1 type=3 location=elemental\nsubcase \"S\" id=1 datatypes=1\n1\n"
         "simulation \"Time = 1\" index=0 subcase=1 value=1\n"
         "dataset-info simulation=0 subcase=1 datatype=1 pool=2\n"
         "data count=1 ids=yes columns=6 systems=yes\n7 1 5 1 2 3 4 5 6\n");
    std::string stress;
    for (const std::string& name : resultNames())
        if (name.rfind("S.", 0) == 0 && att(name, "Link.Cid") != "")
            stress = name;
    ASSERT_FALSE(stress.empty());
    EXPECT_EQ(att(stress, "Link.Cid"), "ERS.CID.E:1");
    std::vector<int> systems(1, 99);
    vdm_DataFunReadDataset(m_df, indexOf("ERS.CID.E:1"), systems.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(systems, std::vector<int>{5});
    // The model holds the system, for the reader to find.
    EXPECT_GE(indexOf("CSYS.T"), 0);
}

TEST_F(H3DResults, TheThicknessSubcaseGivesTheElementThickness)
{
    read(kModel + "element-pool \"More\" id=3\n"
                  "elements pool=3 positions=1 config=103 nodes=3 count=1 ids=yes\n8 1 2 3\n"
                  "datatype \"Shell Thickness\" id=1 type=1 location=elemental\n"
                  "subcase \"Thickness\" id=999999999 datatypes=1\n1\nsimulation \"Design\" index=0 subcase=999999999\n"
                  "dataset-info simulation=0 subcase=999999999 datatype=1 pool=2\ndata count=1 ids=yes\n7 1.5\n"
                  "dataset-info simulation=0 subcase=999999999 datatype=1 pool=3\ndata count=1 ids=yes\n8 2.5\n");
    EXPECT_EQ(att("THICKNESS.EL", "Contents"), "Element Thickness");
    EXPECT_EQ(floats("THICKNESS.EL"), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 2.5f, 2.5f, 2.5f}));
    const int ids[1] = {8};
    std::vector<float> one(3);
    std::vector<std::int64_t> offsets(2);
    vdm_DataFunReadDatasetCols(m_df, indexOf("THICKNESS.EL"), 1, ids, one.data(), offsets.data());
    EXPECT_EQ(one, (std::vector<float>{2.5f, 2.5f, 2.5f}));
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, 3}));
}

TEST_F(H3DResults, PositionalModelsPlaceValuesByPosition)
{
    read("QUENDOR-H3D-FIXTURE 1\nmodel \"P\" id=1 positional=yes\nposition-pool \"Grid\" id=4 count=3\n1 2 3\n"
         "positions pool=4 count=3\n0 0 0\n1 0 0\n0 1 0\nelement-pool \"Tri\" id=5\n"
         "elements pool=5 positions=4 config=103 nodes=3 count=1\n0 1 2\n"
         "datatype \"Temperature\" id=1 type=1\nsubcase \"S\" id=1 datatypes=1\n1\n"
         "simulation \"Time = 1\" index=0 subcase=1 value=1\n"
         "dataset-info simulation=0 subcase=1 datatype=1 pool=4\ndata count=3\n7 -3.4028235e38 9\n");
    // The "no value" marker is a value of a positional model.
    const std::vector<float> t = floats("UNKNOWN.[Temperature].N:1:1");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], 7.0f);
    EXPECT_EQ(t[1], -3.4028235e38f);
    EXPECT_EQ(t[2], 9.0f);
}

TEST_F(H3DResults, FlexibleBodiesGiveModesThicknessAndResults)
{
    // The second simulation is number 7, the first whose element stresses are read.
    read(kModel + "datatype \"Displacement\" id=1 type=2\nsubcase \"Modes\" id=1 datatypes=1\n1\n"
                  "simulation \"Mode 1 Freq\" index=0 subcase=1 value=1\n"
                  "simulation \"Mode 2 Freq\" index=6 subcase=1 value=2\n"
                  "flexbody id=3\nflex-kind kind=0 count=4\n1\n2\n10.5\n20.5\n"
                  "flex-kind kind=4 count=1 width=3 ids=yes\n2 0.5 0.25 0\n"
                  "flex-kind kind=6 count=1 width=6 ids=yes\n7 1 2 3 4 5 6\n"
                  "flex-kind kind=59 count=1 ids=yes\n7 1.25\n");
    // Every simulation from the second on: the node translations and the element tensors.
    EXPECT_EQ(resultNames(), (std::vector<std::string>{"D.N:1:7", "S.E:1:7", "X.N:1:1", "D.N:1:1", "X.N:1:7"}));
    // Mode 2's frequency: the second half of the modal values.
    EXPECT_EQ(att("D.N:1:7", "Frequency"), std::to_string(20.5f));
    const std::vector<float> d = floats("D.N:1:7");
    ASSERT_EQ(d.size(), 24u);
    EXPECT_EQ(std::vector<float>(d.begin() + 6, d.begin() + 9), (std::vector<float>{0.5f, 0.25f, 0}));
    // A shell's tensor in two layers: xx, yy and xy of each.
    EXPECT_EQ(floats("S.E:1:7"), (std::vector<float>{1, 2, 0, 3, 0, 0, 4, 5, 0, 6, 0, 0}));
    // The element thickness at the element's nodes.
    EXPECT_EQ(valuesAt<double>(indexOf("THICKNESS.EL"), "THICKNESS.EL"), (std::vector<double>{1.25, 1.25, 1.25, 1.25}));
}

// A flexible body's element stresses and strains (kinds 6, 19, 21 and 28) are not read below
// simulation number 7, the dataset name's second index (the simulation's index plus one):
// those datasets keep their zeros while the body's node results are read for every simulation.
TEST_F(H3DResults, FlexibleBodyElementResultsStartAtSimulationNumberSeven)
{
    // Per kind: the dataset name and the values the shell (two layers) gets from 1 2 3 4 5 6:
    // the stress kinds xx, yy and xy of each layer, the strain kinds six values in the first.
    const struct
    {
        int kind;
        const char* name;
        std::vector<float> values;
    } kinds[] = {
        {6, "S.E", {1, 2, 0, 3, 0, 0, 4, 5, 0, 6, 0, 0}},
        {28, "S.E", {1, 2, 0, 3, 0, 0, 4, 5, 0, 6, 0, 0}},
        {19, "E.E", {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {21, "E.E", {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        std::string fixture =
            kModel + "datatype \"Displacement\" id=1 type=2\nsubcase \"Modes\" id=1 datatypes=1\n1\n";
        for (int m = 1; m <= 8; ++m)
            fixture += "simulation \"Mode " + std::to_string(m) + " Freq\" index=" + std::to_string(m - 1) +
                       " subcase=1 value=" + std::to_string(m) + "\n";
        fixture += "flexbody id=3\nflex-kind kind=4 count=1 width=3 ids=yes\n2 0.5 0.25 0.125\n"
                   "flex-kind kind=" +
                   std::to_string(k.kind) + " count=1 width=6 ids=yes\n7 1 2 3 4 5 6\n";
        read(fixture);
        for (int number = 2; number <= 8; ++number) {
            SCOPED_TRACE(number);
            const std::string at = ":1:" + std::to_string(number);
            const std::vector<float> d = floats("D.N" + at);
            ASSERT_EQ(d.size(), 24u);
            EXPECT_EQ(std::vector<float>(d.begin() + 6, d.begin() + 9), (std::vector<float>{0.5f, 0.25f, 0.125f}));
            EXPECT_EQ(floats(k.name + at), number < 7 ? std::vector<float>(12, 0.0f) : k.values);
        }
        close();
    }
}

} // namespace

} // namespace h3_d_result_test
