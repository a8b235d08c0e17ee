// The OpenFOAM library's model writer: kit models written as polyMesh folders, checked in
// their files and read back by the library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/openfoam/tests/OpenFOAMLibFixture.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/tests/KitTestSupport.h"

namespace open_foam_writer_test {

namespace {

class OpenFOAMWriterTest : public OpenFOAMLibFixture
{
protected:
    OpenFOAMWriterTest() : OpenFOAMLibFixture("foam_writer_") {}

    // Joins every report as name|code|detail, one per line, to print with a failed assertion.
    std::string reportText()
    {
        std::string out;
        for (const KitReport& r : reports())
            out += r.name + "|" + std::to_string(r.code) + "|" + r.detail + "\n";
        return out;
    }

    // Two unit hexahedra along x sharing the face x = 1 (nodes 1..12, x fastest) and, when
    // asked, a shell on the face x = 0 (element 3).
    vis_Model* twoHexes(bool shell = false)
    {
        vis_Connect* c = vis_ConnectBegin();
        vis_ConnectDef(c, 12, shell ? 3 : 2);
        // The node number is 1 + i + 3j + 6k, so node 11 is (1, 1, 1) and nodes 1, 4, 10, 7 are
        // the four corners with x = 0.
        int n = 0;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) {
                    const double x[3] = {double(i), double(j), double(k)};
                    vis_ConnectSetCoordsdv(c, ++n, x);
                }
        // a spans x from 0 to 1 and b from 1 to 2, sharing nodes 2, 5, 11, 8; q lies on the face x
        // = 0 of a.
        const int a[8] = {1, 2, 5, 4, 7, 8, 11, 10}, b[8] = {2, 3, 6, 5, 8, 9, 12, 11}, q[4] = {1, 4, 10, 7};
        vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 2, 0, 0);
        vis_ConnectSetElemNode(c, 1, a);
        vis_ConnectSetTopology(c, 2, VIS_SHAPE_HEX, 2, 0, 0);
        vis_ConnectSetElemNode(c, 2, b);
        if (shell) {
            vis_ConnectSetTopology(c, 3, VIS_SHAPE_QUAD, 2, 0, 0);
            vis_ConnectSetElemNode(c, 3, q);
        }
        vis_Model* model = vis_ModelBegin();
        vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
        return model;
    }
    // Writes the model into the output folder through the library's slot; the error.
    int writeModel(vis_Model* model, const std::string& out)
    {
        // Status 2 sends the library's open down its writing branch, which takes the path as the
        // output directory; status 1 is set again at the end so that later opens read.
        vdm_DataFunSetStatus(m_df, 2);
        vdm_DataFunOpen(m_df, 0, out.c_str(), VDM_OPENFOAMLIB_TYPE);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        vdm_DataFunWriteModel(m_df, model);
        const int code = vdm_DataFunError(m_df);
        vdm_DataFunClose(m_df);
        // The result is dropped: reading it clears any code the close left.
        vdm_DataFunError(m_df);
        vdm_DataFunSetStatus(m_df, 1);
        return code;
    }
    // The entries of a list file (between the first "(\n" and the last ")").
    static std::vector<std::string> Entries(const std::string& text)
    {
        // For "2\n(\n0\n1\n)\n" the entries start after "\n(\n" and stop at the line before the
        // last "\n)", giving "0" and "1".
        const std::size_t open = text.find("\n(\n");
        const std::size_t close = text.rfind("\n)");
        std::vector<std::string> out;
        std::size_t at = open + 3;
        while (at < close + 1) {
            const std::size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

TEST_F(OpenFOAMWriterTest, TwoHexahedraGiveOneInteriorFaceAndTenWalls)
{
    vis_Model* model = twoHexes();
    vsy_HashTable* facesets = vsy_HashTableBegin();
    vis_IdTran* inlet = vis_IdTranBegin();
    // The face x = 0 of the first hexahedron: its corners 1, 4, 10, 7.
    int face = 0;
    {
        void* object = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
        auto* c = static_cast<vis_Connect*>(object);
        const int hex[8] = {1, 2, 5, 4, 7, 8, 11, 10};
        // Looks for the face of element 1 whose corners are nodes 1, 4, 10, 7; the loop stops at
        // the first match.
        for (int f = 1; f <= 6 && face == 0; ++f) {
            int n = 0, corners[8];
            vis_ConnectElemCorn(c, 3, 1, f, &n, corners); // positions in the node list
            std::set<int> nodes;
            for (int k = 0; k < n; ++k)
                nodes.insert(hex[corners[k] - 1]);
            if (nodes == std::set<int>{1, 4, 10, 7})
                face = f;
        }
    }
    ASSERT_NE(face, 0);
    vis_IdTranAddId(inlet, 1);
    // The face set holds element 1 with the face number found above.
    vis_IdTranSetEnt(inlet, 1, face);
    vis_IdTranSetName(inlet, "inlet");
    vsy_HashTableInsert(facesets, 1, inlet);
    vis_ModelSetHashTable(model, VIS_OBJ_ENTSETS, facesets);
    const std::string out = m_dir + "/out";
    ASSERT_EQ(writeModel(model, out), 0) << reportText();
    const std::string mesh = out + "/constant/polyMesh/";
    const std::vector<std::string> faces = Entries(KitTestReadFile(mesh + "faces"));
    const std::vector<std::string> owner = Entries(KitTestReadFile(mesh + "owner"));
    const std::vector<std::string> neighbour = Entries(KitTestReadFile(mesh + "neighbour"));
    // Twelve hexahedron faces with the shared one counted once: 1 interior face and 10 boundary
    // faces.
    ASSERT_EQ(faces.size(), 11u);
    ASSERT_EQ(owner.size(), 11u);
    // The single interior face goes from cell 0 to cell 1 and is written first.
    EXPECT_EQ(neighbour, std::vector<std::string>{"1"});
    EXPECT_EQ(owner[0], "0");
    // The interior face is x = 1: nodes 2, 5, 11, 8 (0-based 1, 4, 10, 7).
    std::set<std::string> interior;
    {
        // Drops the leading count and bracket and the closing bracket, e.g. "4(1 4 10 7)" becomes
        // "1 4 10 7".
        std::string f = faces[0].substr(2, faces[0].size() - 3);
        for (std::size_t at = 0; at <= f.size();) {
            const std::size_t sp = f.find(' ', at);
            interior.insert(f.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
            if (sp == std::string::npos)
                break;
            at = sp + 1;
        }
    }
    // Compared as sets, so the order of the corners does not matter.
    EXPECT_EQ(interior, (std::set<std::string>{"1", "4", "10", "7"}));
    const std::string boundary = KitTestReadFile(mesh + "boundary");
    // The inlet patch takes the one face after the interior face; the other 9 boundary faces form
    // the wall patch starting at face 2.
    EXPECT_NE(boundary.find("2\n(\n   inlet_face_set1\n   {\n      type        inlet;\n      nFaces      1;\n"
                            "      startFace   1;\n   }\n   unidentified\n   {\n      type        wall;\n"
                            "      nFaces      9;\n      startFace   2;\n   }\n)\n"),
              std::string::npos)
        << boundary;
    EXPECT_NE(KitTestReadFile(out + "/system/controlDict").find("object      controlDict;"), std::string::npos);

    // The library reads the case back: 12 points and two hexahedral cells.
    ASSERT_EQ(openCase(out), 0) << reportText();
    int nodes = 0, cells = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &nodes);
    vdm_DataFunGetNumEntities(m_df, 4, &cells);
    EXPECT_EQ(nodes, 12);
    // Only a lower bound on the cells is checked.
    EXPECT_GE(cells, 2);
    vdm_DataFunClose(m_df);
    KitTestEndModel(model);
}

// A shell in an element set selects the boundary face it covers; the set's cells go to a
// cellSet file named after the set, and a hostile set name stays inside polyMesh/sets.
TEST_F(OpenFOAMWriterTest, ElementSetsSelectFacesAndWriteCellSets)
{
    vis_Model* model = twoHexes(true);
    vsy_HashTable* elemsets = vsy_HashTableBegin();
    vis_IdTran* skin = vis_IdTranBegin();
    vis_IdTranAddId(skin, 3);
    vis_IdTranSetName(skin, "skin");
    vis_IdTranSetSpec(skin, 47);
    vsy_HashTableInsert(elemsets, 1, skin);
    vis_IdTran* evil = vis_IdTranBegin();
    vis_IdTranAddId(evil, 1);
    vis_IdTranAddId(evil, 2);
    vis_IdTranSetName(evil, "../../../escaped");
    vsy_HashTableInsert(elemsets, 2, evil);
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMSETS, elemsets);
    const std::string out = m_dir + "/out";
    ASSERT_EQ(writeModel(model, out), 0) << reportText();
    const std::string mesh = out + "/constant/polyMesh/";
    const std::string boundary = KitTestReadFile(mesh + "boundary");
    // The shell on x = 0 selects that boundary face as a patch of its own, right after the
    // interior face.
    EXPECT_NE(boundary.find("   skin_elem_set1\n   {\n      type        outlet;\n      nFaces      1;\n"
                            "      startFace   1;\n"),
              std::string::npos)
        << boundary;
    // Nothing named escaped may appear beside or inside the output folder.
    EXPECT_EQ(access((m_dir + "/escaped").c_str(), F_OK), -1);
    EXPECT_EQ(access((out + "/escaped").c_str(), F_OK), -1);
    // Each of the nine characters of "../../../" appears as an underscore in the set's file name.
    const std::string set = KitTestReadFile(mesh + "sets/_________escaped");
    // The header keeps the set name as given.
    EXPECT_NE(set.find("object      ../../../escaped;"), std::string::npos) << set;
    // Elements 1 and 2 are written as the 0-based cells 0 and 1.
    EXPECT_NE(set.find("2\n(\n0\n1\n)\n"), std::string::npos) << set;
    EXPECT_EQ(KitTestReadFile(mesh + "sets/skin"), ""); // the shell is no cell
    KitTestEndModel(model);
}

TEST_F(OpenFOAMWriterTest, FailuresAndModelsWithoutCells)
{
    // Only a shell: nothing written, no report.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 3, 1);
    for (int n = 1; n <= 3; ++n) {
        const double x[3] = {double(n), 0, 0};
        vis_ConnectSetCoordsdv(c, n, x);
    }
    const int tri[3] = {1, 2, 3};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_TRI, 2, 0, 0);
    vis_ConnectSetElemNode(c, 1, tri);
    vis_Model* flat = vis_ModelBegin();
    vis_ModelSetObject(flat, VIS_OBJ_CONNECT, c);
    // A model with only a triangle has no cells: the write succeeds but leaves no constant folder.
    EXPECT_EQ(writeModel(flat, m_dir + "/flat"), 0);
    EXPECT_EQ(access((m_dir + "/flat/constant").c_str(), F_OK), -1);
    KitTestEndModel(flat);
    // A file in the place of the folder "constant".
    ::mkdir((m_dir + "/out").c_str(), 0755);
    // A plain file named constant makes the writer's directory creation fail.
    ASSERT_TRUE(KitTestWriteFile(m_dir + "/out/constant", "a file"));
    vis_Model* model = twoHexes();
    EXPECT_EQ(writeModel(model, m_dir + "/out"), SYS_ERROR_FILE);
    bool reported = false;
    // Looks for the writer's report naming the folder it could not create.
    for (const KitReport& r : reports())
        reported = reported || (r.name == "vdm_OpenFOAMLibWriteModel" &&
                                r.detail == "Unable to create directory= " + m_dir + "/out/constant");
    EXPECT_TRUE(reported) << reportText();
    clearReports();
    KitTestEndModel(model);
}

} // namespace

} // namespace open_foam_writer_test
