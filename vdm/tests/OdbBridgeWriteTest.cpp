// Writing output databases: a kit model with two parts and an assembly part, sets, sections
// and a cylindrical system becomes a new database; result states become steps, frames and
// field outputs; both read back through the bridge as written.
#include "vdm/tests/OdbBridgeFixture.h"
#include "vdm/tests/OdbWriteModel.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodb.h"

namespace {

class OdbBridgeWrite : public OdbBridgeTest
{
protected:
    std::string openForWriting(const std::string& name)
    {
        const std::string path = m_dir + "/" + name;
        vdm_DataFunSetStatus(m_df, 2);
        vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_ABALIB_ODB);
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
        return path;
    }
    // A state of the model's nodes or elements with the values, one run per entity.
    void writeState(vis_State* state, vis_RProp* rprop, const char* dataset, int parent, int datatype,
                    const std::vector<std::vector<double>>& values, vis_GridFun* gridfun)
    {
        vis_StateDef(state, static_cast<int>(values.size()), parent, 0, datatype);
        vis_StateSetObject(state, 2070, gridfun);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty())
                vis_StateSetDatadv(state, static_cast<int>(i + 1), values[i].data());
        vis_RPropDef(rprop, parent, 0);
        vis_RPropSetDatasetName(rprop, dataset);
        vdm_DataFunWriteState(m_df, rprop, state);
    }
};

TEST_F(OdbBridgeWrite, AModelAndItsStatesReadBack)
{
    const std::string path = m_dir + "/written.odb";
    ASSERT_EQ(OdbWriteModelFile(path), 0) << reportTexts();

    // The API reads back what was written.
    {
        odb_Odb& odb = openOdb(odb_String(path.c_str()));
        EXPECT_STREQ(odb.analysisTitle().cStr(), "Written model");
        const odb_Assembly& root = odb.constRootAssembly();
        ASSERT_EQ(root.instances().size(), 2);
        const odb_Instance& plate = root.instances()["PLATE"];
        const odb_Instance& block = root.instances()["BLOCK"];
        EXPECT_EQ(plate.nodes().size(), 5);
        EXPECT_EQ(block.nodes().size(), 8);
        // The block's nodes are named by the model set equal to them (stripped only for input
        // decks with instance parts), which is not written again.
        EXPECT_TRUE(block.nodeSets().isMember("Assembly.BLOCKNODES"));
        EXPECT_TRUE(plate.nodeSets().isMember("ALL_INSTANCE_NODES"));
        EXPECT_TRUE(root.nodeSets().isMember("MIXED"));
        EXPECT_EQ(root.nodeSets()["MIXED"].instanceNames().size(), 2);
        // Elements: the shell group named by the model set, the others "eset-%d"; the spring of
        // the assembly part at assembly level.
        EXPECT_TRUE(plate.elementSets().isMember("SHELLS"));
        ASSERT_EQ(plate.elements().size(), 2);
        EXPECT_STREQ(plate.elements()[0].type().cStr(), "S4");
        EXPECT_EQ(root.elements().size(), 1);
        EXPECT_EQ(root.elements()[0].label(), 41);
        EXPECT_STREQ(root.elements()[0].instanceNames()[1].cStr(), "BLOCK");
        // The composite shell: four section points, the inner two at their positions.
        const odb_SectionCategory category = plate.elements()[0].sectionCategory();
        EXPECT_STREQ(category.name().cStr(), "SHELLS");
        ASSERT_EQ(category.sectionPoints().size(), 4);
        EXPECT_STREQ(category.sectionPoints(0).description().cStr(), "SNEG, (fraction = -1.0)");
        EXPECT_STREQ(category.sectionPoints(3).description().cStr(), "SPOS, (fraction = 1.0)");
        EXPECT_NE(std::string(category.sectionPoints(1).description().cStr()).find("Section, (fraction = 0.788675)"),
                  std::string::npos)
            << category.sectionPoints(1).description().cStr();
        // The beam's four points.
        const odb_SectionCategory beam = plate.elements()[1].sectionCategory();
        ASSERT_EQ(beam.sectionPoints().size(), 4);
        EXPECT_STREQ(beam.sectionPoints(1).description().cStr(), "(1-coordinate = 1.000000, 2-coordinate = -1.000000)");
        // The cylindrical system only.
        EXPECT_TRUE(root.datumCsyses().isMember("TRANSFORMATION-5"));
        EXPECT_FALSE(root.datumCsyses().isMember("TRANSFORMATION-6"));
        // The states: step "step-1", frame 0 "Null frame", frame 1 with "U", "UR" and "S".
        ASSERT_TRUE(odb.steps().isMember("step-1"));
        const odb_Step& step = odb.steps()["step-1"];
        ASSERT_EQ(step.frames().size(), 2);
        EXPECT_STREQ(step.frames()[0].description().cStr(), "Null frame");
        const odb_FieldOutputRepository& fields = step.frames()[1].fieldOutputs();
        ASSERT_TRUE(fields.isMember("U"));
        EXPECT_STREQ(fields["U"].componentLabels()[2].cStr(), "U3");
        EXPECT_TRUE(fields.isMember("UR"));
        EXPECT_TRUE(fields.isMember("S"));
        odb.close();
    }

    // The bridge reads the database back.
    ASSERT_EQ(openPath(path), 0) << reportTexts();
    EXPECT_EQ(nodeAssoc(10, 1), 101);
    EXPECT_EQ(m_lib->numnodes, 13);
    EXPECT_EQ(m_lib->numelems, 4);
    const int u = datasetIndex("D.N:1:1");
    std::string names;
    for (const std::string& n : datasetNames())
        names += n + " ";
    ASSERT_GE(u, 0) << names;
    std::vector<float> values(13 * 6, -7.0f);
    vdm_DataFunReadDataset(m_df, u, values.data());
    for (int n = 1; n <= 13; ++n) {
        const int k = nodeAssoc(10, n) - 100;
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(6 * (n - 1))], float(k)) << n;
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(6 * (n - 1) + 5)], float(k) / 10) << n;
    }
    // The stresses of the shell and the block (the tensor in the kit's order both ways).
    const int s = datasetIndex("S.E:1:1");
    ASSERT_GE(s, 0) << names;
    std::vector<float> stress(12, -7.0f);
    vdm_DataFunReadDataset(m_df, s, stress.data());
    EXPECT_EQ(stress, (std::vector<float>{1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60})) << names;
    close();
}

// The checks of the write side.
TEST_F(OdbBridgeWrite, WritesNeedTheirDatabase)
{
    OdbWriteModel m;
    // A state before the model: not saved.
    openForWriting("early.odb");
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    writeState(state, rprop, "D.N:1:1", 1, 1, {{1, 2, 3}}, m.gridFun());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_NE(reportTexts().find("Model not saved"), std::string::npos) << reportTexts();
    // No connectivity.
    vis_Model* empty = vis_ModelBegin();
    vdm_DataFunWriteModel(m_df, empty);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_NE(reportTexts().find("No nodes and elements"), std::string::npos);
    vis_ModelEnd(empty);
    // Nodal tensors are refused.
    vdm_DataFunWriteModel(m_df, m.model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    // A second model: the database exists already.
    vdm_DataFunWriteModel(m_df, m.model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_NE(reportTexts().find("File not opened with VDM_STATUS_NEW"), std::string::npos) << reportTexts();
    writeState(state, rprop, "S.N:1:1", 1, 2, std::vector<std::vector<double>>(13, {1, 2, 3, 4, 5, 6}), m.gridFun());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_NE(reportTexts().find("Nodal tensor data not supported"), std::string::npos);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);
    vis_StateEnd(state);
    vis_RPropEnd(rprop);
}

} // namespace
