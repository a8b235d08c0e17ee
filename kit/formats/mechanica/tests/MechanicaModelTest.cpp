// The study report in its languages, the p-element and h-node files in their forms, the
// element nodes gathered from the sub-cells of every shape and order, and the model data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"
#include "kit/formats/mechanica/vdm_RASLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"

namespace mechanica_model_test {

namespace {

using mectest::Study;

// Shift-JIS texts of the reports.
const std::string kJaPlaneStress = "\x83\x82\x83\x66\x83\x8b\x83\x5e\x83\x43\x83\x76\x3a\x20\x95\xbd\x96\xca\x89\x9e\x97\xcd";
// These byte strings are spliced into the report's analysis lines below, together with the quoted
// analysis name, so the report reader must match the exact bytes.
const std::string kJaStatic = "\x90\xc3\x89\xf0\x90\xcd";
const std::string kJaModal = "\x8c\xc5\x97\x4c\x92\x6c\x89\xf0\x90\xcd";
const std::string kJaLarge = "\x91\xe5\x95\xcf\x8c\x60\x89\xf0\x90\xcd";

// Adds a helper that prepares the flagged node run and a lookup of one element association from
// the library's connection object.
class MechanicaModelTest : public MechanicaLibFixture
{
protected:
    // The first (order - 2) nodes form the run of flagged p-nodes that sets the order.
    static void Run(Study& s)
    {
        // For order 3 the loop writes nothing (3 - 2 gives one node? no: i < 1 gives node 0). For
        // order 5 it writes nodes 0, 1 and 2, each with id1 41 and id2 42, and only node 0 flagged
        // 1. The loop also stops at the node count.
        for (int i = 0; i < s.order - 2 && i < static_cast<int>(s.nodes.size()); ++i) {
            s.nodes[static_cast<std::size_t>(i)].flag = i == 0 ? 1 : 0;
            s.nodes[static_cast<std::size_t>(i)].id1 = 41;
            s.nodes[static_cast<std::size_t>(i)].id2 = 42;
        }
    }
    // Asks the library's connection for association `type` of the single element k and answers its
    // value. A list of one element is passed, so value holds exactly one result.
    int elemAssoc(int type, int k)
    {
        vis_Connect* c = nullptr;
        vdm_RASLibGetConnect(m_lib, &c);
        int value = 0;
        vis_ConnectElemAssoc(c, type, 1, &k, &value);
        return value;
    }
};

TEST_F(MechanicaModelTest, ReportLanguagesAndAnalyses)
{
    // The analysis name is written with its quotes, as the report line carries it.
    const std::string name = "\"static1\"";
    // Each case gives the report's language, model type (English text or Shift-JIS bytes) and two
    // analysis lines, followed by the fields the open must derive. The second line adds a
    // nonlinear kind to the first.
    const struct Case
    {
        const char* what;
        std::string language, modelType, japanese;
        std::vector<std::string> lines;
        int dimension, planar, physics, analysis, nonlinear, contact, layout, numdof;
        const char* statevalue;
    } cases[] = {
        {"static", "en", "Three Dimensional", "", {"Static Analysis " + name + ":", ""}, 3, 0, 1, 1, 0, 0, 0, 6, ""},
        {"large deformation", "en", "Plane Strain", "", {"Static Analysis " + name, "Large Deformation Analysis"},
         2, 1, 1, 1, 1, 0, 1, 6, ""},
        {"contact", "en", "2D Axisymmetric", "", {"Contact Analysis " + name, ""}, 2, 3, 1, 1, 1, 1, 1, 6, ""},
        {"static with contact", "en", "Plane Stress", "", {"Static Analysis " + name, "Contact Analysis"}, 2, 2,
         1, 1, 1, 1, 1, 6, ""},
        {"elasto-plastic", "en", "Three Dimensional", "", {"Static Analysis " + name, "Elasto-Plastic Analysis"}, 3,
         0, 1, 1, 1, 0, 1, 6, ""},
        {"modal", "en", "Three Dimensional", "", {"Modal Analysis " + name, ""}, 3, 0, 1, 2, 0, 0, 0, 6,
         "Frequency"},
        {"buckling", "en", "Three Dimensional", "", {"Buckling Analysis " + name, ""}, 3, 0, 1, 3, 0, 0, 0, 6,
         "LoadFactor"},
        {"transient thermal", "en", "Three Dimensional", "", {"Transient Thermal Analysis " + name, ""}, 3, 0, 2, 4,
         0, 0, 1, 1, "Time"},
        {"thermal", "en", "Three Dimensional", "", {"Steady-State Thermal Analysis " + name, ""}, 3, 0, 2, 1, 0, 0,
         0, 1, ""},
        {"dynamic time", "en", "Three Dimensional", "", {"Dynamic Time Analysis " + name, ""}, 3, 0, 1, 4, 0, 0, 1,
         6, "Time"},
        {"dynamic random", "en", "Three Dimensional", "", {"Dynamic Random Analysis " + name, ""}, 3, 0, 1, 6, 0, 0,
         2, 6, "Frequency"},
        {"another analysis's name", "en", "Three Dimensional", "", {"Modal Analysis \"static10\"", ""}, 3, 0, 1, 1,
         0, 0, 0, 6, ""},
        {"french static", "fr", "En trois dimentions", "", {"Analyse statique " + name, ""}, 3, 0, 1, 1, 0, 0, 0, 6,
         ""},
        {"japanese plane stress", "ja", "", kJaPlaneStress, {kJaStatic + " " + name, kJaLarge}, 2, 2, 1, 1, 1, 0, 1,
         6, ""},
        {"japanese modal", "ja", "", kJaPlaneStress, {kJaModal + " " + name, ""}, 2, 2, 1, 2, 0, 0, 0, 6,
         "Frequency"},
    };
    // A fresh study per case. Close is called before the next case, since a second open on an open
    // library fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Study s = study();
        s.language = c.language;
        s.modelType = c.modelType;
        s.japaneseModelType = c.japanese;
        s.analysisLines = c.lines;
        // In the case naming "static10", the line is for another analysis, so only the defaults of
        // a static analysis are expected: analysis 1, layout 0 and no state value.
        ASSERT_EQ(openStudy(s), 0) << reportText();
        EXPECT_EQ(m_lib->dimension, c.dimension);
        EXPECT_EQ(m_lib->planar, c.planar);
        EXPECT_EQ(m_lib->physics, c.physics);
        EXPECT_EQ(m_lib->analysis, c.analysis);
        EXPECT_EQ(m_lib->nonlinear, c.nonlinear);
        EXPECT_EQ(m_lib->contact, c.contact);
        EXPECT_EQ(m_lib->layout, c.layout);
        // Thermal analyses expect one degree of freedom per node and structural ones six.
        EXPECT_EQ(m_lib->numdof, c.numdof);
        EXPECT_STREQ(m_lib->statevalue, c.statevalue);
        close();
    }
}

TEST_F(MechanicaModelTest, ElementNodesFromSubCellsOfEveryShapeAndOrder)
{
    // Type (shape), order.
    const int cases[][2] = {{1, 3}, {1, 5}, {0, 4}, {3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 4}, {6, 3},
                            {6, 4}, {6, 5}, {9, 3}, {9, 4}, {12, 3}, {12, 4}, {2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c[0]) + " order " + std::to_string(c[1]));
        Study s;
        s.root = m_dir;
        s.order = c[1];
        s.addElement(11, c[0], 1);
        // A second element of type 12 follows the tested one. Its node list must also come out
        // right, which shows that the first element's read ended exactly where the second begins.
        s.addElement(12, 12, 501, 10.0f); // a second element after it
        Run(s);
        ASSERT_EQ(openStudy(s), 0) << reportText();
        EXPECT_EQ(m_lib->order, c[1]);
        // elemNodeIds must give back the node ids of each element as the study wrote them,
        // whatever the shape and order.
        EXPECT_EQ(elemNodeIds(1), s.elements[0].nodes);
        EXPECT_EQ(elemNodeIds(2), s.elements[1].nodes);
        // Association 8 answers the element's type code, for both the tested element and the
        // type-12 one.
        EXPECT_EQ(elemAssoc(8, 1), c[0]);
        EXPECT_EQ(elemAssoc(10, 2), 12);
        close();
    }
}

TEST_F(MechanicaModelTest, NodeAndElementFilesInEveryForm)
{
    // p-element format, binary h-nodes, swapped.
    const int cases[][3] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1, 1}, {2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pnu " + std::to_string(c[0]) + " binary " + std::to_string(c[1]) + " swap " +
                     std::to_string(c[2]));
        Study s;
        s.root = m_dir;
        s.order = 4;
        s.pnuFormat = c[0];
        s.binaryNeu = c[1] != 0;
        s.swap = c[2] != 0;
        s.addElement(21, 6, 100);
        s.addElement(22, 4, 200, 5.0f);
        s.elements[1].material = 7;
        s.elements[1].property = 9;
        s.nodes[3].x = 1.25f;
        Run(s);
        // The double option makes the coordinates come out as doubles, so X.N is read as double.
        ASSERT_EQ(openStudy(s, VDM_RASLIB_OPT_DOUBLE), 0) << reportText();
        EXPECT_EQ(m_lib->swap, c[2]);
        EXPECT_EQ(m_lib->pnuformat, c[0]);
        // neuformat is the opposite of the binary flag: 0 for a binary h-node file and 1 for text.
        EXPECT_EQ(m_lib->neuformat, c[1] ? 0 : 1);
        EXPECT_EQ(elemNodeIds(1), s.elements[0].nodes);
        EXPECT_EQ(elemNodeIds(2), s.elements[1].nodes);
        // For the second element, association 1 gives material 7, association 2 gives property 9,
        // and association 0 gives 2.
        EXPECT_EQ(elemAssoc(1, 2), 7);
        EXPECT_EQ(elemAssoc(2, 2), 9);
        EXPECT_EQ(elemAssoc(0, 2), 2);
        // Association 31 holds the first four characters of the type name "solid" as one integer
        // in the machine's byte order.
        EXPECT_EQ(elemAssoc(31, 1), *reinterpret_cast<const int*>("soli"));
        const std::vector<double> x = values<double>("X.N");
        // Three coordinates per node. x[9] = x[3 * 3 + 0] is node place 3's x, set to 1.25, and
        // x[61] = x[3 * 20 + 1] is node place 20's y.
        ASSERT_EQ(x.size(), 3 * s.nodes.size());
        EXPECT_EQ(x[9], 1.25);
        EXPECT_EQ(x[3 * 20 + 1], s.nodes[20].y);
        // A shell of a 3-D model has two section positions.
        EXPECT_EQ(m_lib->numtwosect, 1);
        EXPECT_EQ(m_lib->numcarrying, 1);
        close();
    }
}

TEST_F(MechanicaModelTest, BadCountsAndNodesEndTheOpen)
{
    Study s = study();
    s.write();
    // More nodes than the file can hold; an element naming a node that does not exist.
    std::string neu = s.neu();
    // The first ten characters become a node count of 99999999, more than the rest of the file can
    // hold. The count is refused as a format error before anything is sized by it.
    neu.replace(0, 10, "h-nodes 99999999");
    write("bracket/static1/bracket.neu", neu);
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|12|Number of h nodes= 99999999\n");
    close();
    std::string pnu = s.pnu();
    pnu.replace(pnu.find("elements 1"), 10, "elements -4");
    write("bracket/bracket.pnu", pnu);
    // The h-node file is rewritten as text, which replaces the damaged one, so that only the
    // p-element file's negative element count is wrong.
    s.binaryNeu = false;
    write("bracket/static1/bracket.neu", s.neu());
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|12|Number of p elements= -4\n");
    close();
    Study t = study();
    // One node of element 7 is changed to an id no node has. The open fails as an operation error
    // naming the element, the index and the node.
    t.elements[0].nodes[5] = 777;
    EXPECT_EQ(openStudy(t), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|8|Undefined element connection, element= 7, index= 1, node= 777\n");
    close();
    // A file cut inside the sub-cells.
    Study u = study();
    u.write();
    const std::string whole = u.neu();
    // Cutting the last 40 bytes ends the file inside element 7's sub-cells, so the read of that
    // element fails as a format error.
    write("bracket/static1/bracket.neu", whole.substr(0, whole.size() - 40));
    EXPECT_EQ(openPath(u.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|12|Read from .neu, element= 7\n");
    close();
}

TEST_F(MechanicaModelTest, ModelDataSystemsMaterialsShellsAndConstraints)
{
    Study s = study();
    // The hexahedron's bottom face (z = 0) is geometry face 300; its corner nodes are
    // those at places (0,0,0), (2,0,0), (0,2,0): ids 1, 3, 7.
    s.ter = "Coordinate Systems\nheader\nheader\nheader\n"
            "4 1 cylindrical\n origin 1 2 3\n x 1 0 0\n y 0 1 0\n z 0 0 1\n"
            "end of systems\n"
            "faces\nheader\nheader\n"
            "1 300\n1 tri 1 3 7\nnext\n"
            "end of faces\n"
            "Material 1\n    uidbid: 5\n    density: 7800\n    Youngs modulus: 2.1e11\n    Poissons ratio: 0.3\n"
            "    CTE           : 1.2e-5\n\n"
            "Material 2\n    uidbid: 6\n    density: 1000\n\n"
            "Shell Property 1\n             uidbid: 9\n          thickness: 0.25\n\n"
            "Constraint Set:\n   Set 3\nheader\n2 constraints enforced\n"
            "constraint 1\n1 1 110000 0 0 0 0 0 0\n1\nentities\n1 300\nend\n"
            "constraint 2\n2 2 001000 0 0 0.5 0 0 0\n1\nentities\n1 27\nend\n"
            "Constraint Set:\n   Set 4\nheader\n1 constraints loaded\n"
            "constraint 1\n1 1 111111 0 0 0 0 0 0\n1\nentities\n1 27\nend\n";
    ASSERT_EQ(openStudy(s), 0) << reportText();
    void* object = nullptr;
    vsy_HashTableLookup(m_lib->coordsys, 4, &object);
    ASSERT_NE(object, nullptr);
    object = nullptr;
    // Materials are keyed by their uidbid, 5, and not by their block number, 1. Value 1 is the
    // Young's modulus and value 4 the CTE.
    vsy_HashTableLookup(m_lib->mprops, 5, &object);
    ASSERT_NE(object, nullptr);
    double value = 0;
    vis_MPropValueDouble(static_cast<vis_MProp*>(object), 1, &value);
    EXPECT_EQ(value, 2.1e11);
    vis_MPropValueDouble(static_cast<vis_MProp*>(object), 4, &value);
    EXPECT_EQ(value, 1.2e-5);
    // A material block without a Young's modulus makes no material.
    object = nullptr;
    vsy_HashTableLookup(m_lib->mprops, 6, &object);
    EXPECT_EQ(object, nullptr);
    object = nullptr;
    // The shell property is keyed by uidbid 9. Value 7 answers one thickness a corner, so four
    // doubles are given room.
    vsy_HashTableLookup(m_lib->eprops, 9, &object);
    ASSERT_NE(object, nullptr);
    // The shell thickness holds a value a corner.
    double thickness[4] = {};
    vis_EPropValueDouble(static_cast<vis_EProp*>(object), 7, thickness);
    EXPECT_EQ(thickness[0], 0.25);
    // Set 3: the nine nodes of the bottom face fixed in x and y; node 27 given z = 0.5.
    object = nullptr;
    vsy_HashTableLookup(m_lib->rcases, 3, &object);
    ASSERT_NE(object, nullptr);
    auto* rcase = static_cast<vis_RCase*>(object);
    int nodes = 0, nvalue = 0, nmaster = 0;
    vis_RCaseSPCNum(rcase, &nodes, &nvalue, &nmaster);
    EXPECT_EQ(nodes, 10);
    for (int node = 1; node <= 9; ++node) {
        int type = 0, master = 0;
        float v[2] = {0, 0};
        vis_RCaseSPC(rcase, node, 1, &type, v, &master);
        EXPECT_EQ(type, VIS_RCASE_FIXED) << node;
        vis_RCaseSPC(rcase, node, 3, &type, v, &master);
        EXPECT_EQ(type, VIS_RCASE_FREE) << node;
    }
    int type = 0, master = 0;
    float v[2] = {0, 0};
    vis_RCaseSPC(rcase, 27, 3, &type, v, &master);
    EXPECT_EQ(type, VIS_RCASE_VALUE);
    EXPECT_EQ(v[0], 0.5f);
    // A set of another kind restrains nothing.
    object = nullptr;
    // Set 4 counts constraints "loaded", not "enforced", so no restraint case is made for it. The
    // REST.COMP.N dataset is made for set 3.
    vsy_HashTableLookup(m_lib->rcases, 4, &object);
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(datasetIndex("REST.COMP.N:3"), -1);
    EXPECT_NE(datasetIndex("CSYS.T"), -1);
    EXPECT_NE(datasetIndex("PROP.T"), -1);
}

} // namespace

} // namespace mechanica_model_test
