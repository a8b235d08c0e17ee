// The Fluent library's write slots: a kit model written as a mesh file and its states as
// data files, checked in their text and read back by the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestSupport.h"

namespace fluent_write_test {

namespace {

// The Fluent plex writer is registered after the base setup and removed before the base teardown
// ends the library.
class FluentWriteTest : public FluentLibFixture
{
protected:
    void SetUp() override
    {
        FluentLibFixture::SetUp();
        vdm_FLUENTLibPlexRegister();
    }
    void TearDown() override
    {
        vdm_PlexRegister(VDM_PLEX_FLUENT, nullptr);
        FluentLibFixture::TearDown();
    }
    // A shell (element 1, left out of the cells) and two unit hexahedra along x (elements 2
    // and 3) sharing the face x = 1.
    vis_Model* model()
    {
        // Twelve nodes on a 3x2x2 grid with i fastest, so node 1 + i + 3j + 6k lies at (i, j, k).
        // The quadrilateral 1, 4, 10, 7 lies on the plane x = 0. The two hexahedra share the face
        // 2, 5, 11, 8.
        vis_Connect* c = vis_ConnectBegin();
        vis_ConnectDef(c, 12, 3);
        int n = 0;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) {
                    const double x[3] = {double(i), double(j), double(k)};
                    vis_ConnectSetCoordsdv(c, ++n, x);
                }
        const int q[4] = {1, 4, 10, 7}, a[8] = {1, 2, 5, 4, 7, 8, 11, 10}, b[8] = {2, 3, 6, 5, 8, 9, 12, 11};
        vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 2, 0, 0);
        vis_ConnectSetElemNode(c, 1, q);
        // The shell gets class 2, while both hexahedra get class 1 and part 1.
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, 1, 2);
        vis_ConnectSetTopology(c, 2, VIS_SHAPE_HEX, 2, 0, 0);
        vis_ConnectSetElemNode(c, 2, a);
        vis_ConnectSetTopology(c, 3, VIS_SHAPE_HEX, 2, 0, 0);
        vis_ConnectSetElemNode(c, 3, b);
        for (int e = 2; e <= 3; ++e) {
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
        }
        vis_Model* m = vis_ModelBegin();
        vis_ModelSetObject(m, VIS_OBJ_CONNECT, c);
        return m;
    }
    // Element values of a state: v per element (elements 1..3).
    void writeState(vis_Model* m, int rtype, int datatype, const std::vector<std::vector<double>>& v, int id1 = 1)
    {
        void* gridfun = nullptr;
        vis_ModelGetObject(m, VIS_OBJ_GRIDFUN, &gridfun);
        vis_State* state = vis_StateBegin();
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
        // The state covers elements 1 to 3, filled from v[e - 1], so v needs three rows long
        // enough for the data type.
        vis_StateDef(state, 3, 4, 0, datatype);
        for (int e = 1; e <= 3; ++e)
            vis_StateSetDatadv(state, e, v[static_cast<std::size_t>(e - 1)].data());
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, 4, 0);
        vis_RPropSetType(rprop, rtype);
        // The first identifier picks the data file's number: id1 1 writes out0001.dat, and 2
        // writes out0002.dat.
        rprop->ids[0] = id1;
        vdm_DataFunWriteState(m_df, rprop, state);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
    }
    void openForWriting(const std::string& file)
    {
        // Status 2 opens the file for writing; closeWriting sets 1 again, so the later openPath
        // reads.
        vdm_DataFunSetStatus(m_df, 2);
        vdm_DataFunOpen(m_df, 0, file.c_str(), VDM_FLUENTLIB_TYPE);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
    }
    void closeWriting()
    {
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        vdm_DataFunSetStatus(m_df, 1);
    }
};

TEST_F(FluentWriteTest, StatesBecomeDataFilesByTheirIdentifiers)
{
    vis_Model* m = model();
    openForWriting(path("out.msh"));
    // A state before the model.
    writeState(m, 19, 0, {{0}, {1}, {2}});
    // Writing a state before the model fails with an operation error and reports that the model is
    // not open.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_FLUENTLibWriteState|8|Model not open\n");
    vdm_DataFunWriteModel(m_df, m);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << takeReports();
    // Pressure and velocity of identifiers (1, 0, 0): one file "out0001.dat"; the shell's
    // values (element 1) are no cell's.
    writeState(m, 19, 0, {{-1}, {100.5}, {200.25}});
    writeState(m, 4, 1, {{-1, -1, -1}, {1, 2, 3}, {4, 5, 6}});
    // A result type of no row: the file of identifiers (2, 0, 0) with its grid-size lines.
    writeState(m, 1, 0, {{0}, {0}, {0}}, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << takeReports();
    closeWriting();
    // The two hexahedra have 1 shared face and 10 boundary faces, 11 in all, and the shell adds no
    // cell.
    int cells = 2, faces = 11, nodes = 12;
    char grid[64];
    std::snprintf(grid, sizeof grid, "(0 \"Grid size:\")\n(33 (%d %d %d))\n\n", cells, faces, nodes);
    const std::string data = KitTestReadFile(path("out0001.dat"));
    ASSERT_EQ(data.compare(0, std::string(grid).size(), grid), 0) << data;
    // Searching from offset 20 finds no second "Grid size", so each file gets the header once,
    // even with several states written into it.
    EXPECT_EQ(data.find("Grid size", 20), std::string::npos);
    // Pressure is written as field 1 and the three velocity components as fields 111 to 113, each
    // over cells 1 to 2 of zone 1.
    EXPECT_NE(data.find("(300 (1 1 1 0 1 1 2)\n( 1.005000e+02\n 2.002500e+02\n))\n"), std::string::npos) << data;
    for (const char* section : {"(300 (111 1 1 0 1 1 2)\n( 1.000000e+00\n 4.000000e+00\n))\n",
                                "(300 (112 1 1 0 1 1 2)\n( 2.000000e+00\n 5.000000e+00\n))\n",
                                "(300 (113 1 1 0 1 1 2)\n( 3.000000e+00\n 6.000000e+00\n))\n"})
        EXPECT_NE(data.find(section), std::string::npos) << section << data;
    EXPECT_NE(data.find("(0 \"SV_U, domain 1, cell zone 1, 2 cells\")"), std::string::npos) << data;
    // Result type 1 matches no field, so out0002.dat holds only the grid-size lines.
    EXPECT_EQ(KitTestReadFile(path("out0002.dat")), grid);

    // The mesh and its data read back by the library: two cells with the written pressure.
    ASSERT_EQ(openPath(path("out.msh")), 0) << takeReports();
    vdm_DataFunAppend(m_df, path("out0001.dat").c_str(), VDM_FLUENTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << takeReports();
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 2);
    int count = 0;
    vdm_DataFunGetNumDatasets(m_df, &count);
    bool pressure = false;
    for (int k = 0; k < count; ++k) {
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, datatype = 0;
        vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &datatype);
        // Only the pressure dataset over two cells is read, and its values are compared in single
        // precision.
        if (std::string(name).compare(0, 6, "PRES.E") == 0 && length == 2) {
            std::vector<float> v(2);
            vdm_DataFunReadDataset(m_df, k, v.data());
            EXPECT_EQ(v, (std::vector<float>{100.5f, 200.25f}));
            pressure = true;
        }
    }
    EXPECT_TRUE(pressure);
    vdm_DataFunClose(m_df);
    vdm_DataFunError(m_df);
    // Reports from closing the read file are dropped before the model is ended.
    clearReports();
    KitTestEndModel(m);
}

} // namespace

} // namespace fluent_write_test
