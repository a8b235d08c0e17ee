// Writing output databases: a kit model with two parts and an assembly part, sets, sections
// and a cylindrical system becomes a new database; result states become steps, frames and
// field outputs; both read back through the bridge as written.
#include "vdm/tests/OdbBridgeFixture.h"
#include "vdm/tests/OdbWriteModel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/model/objects/vis_EProp.h"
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
#include "vdm/vdmodbWrite.h"

namespace odb_bridge_write_test {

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
                    const std::vector<std::vector<double>>& values, vis_GridFun* gridfun, const char* step = nullptr)
    {
        vis_StateDef(state, static_cast<int>(values.size()), parent, 0, datatype);
        vis_StateSetObject(state, 2070, gridfun);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty())
                vis_StateSetDatadv(state, static_cast<int>(i + 1), values[i].data());
        vis_RPropDef(rprop, parent, 0);
        vis_RPropSetDatasetName(rprop, dataset);
        if (step)
            vis_RPropSetValuec(rprop, 18, step);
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

namespace {

std::vector<std::string> PointTexts(const odb_SectionCategory& category)
{
    std::vector<std::string> texts;
    for (int i = 0; i < category.sectionPoints().size(); ++i)
        texts.push_back(category.sectionPoints(i).description().cStr());
    return texts;
}

// The sections and section points of written element groups by property and element kind.
TEST_F(OdbBridgeWrite, SectionsAndSectionPointsOfElementGroups)
{
    OdbWriteModel m;
    openForWriting("sections.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    odb_Odb& odb = *static_cast<odb_Odb*>(m_lib->odb);
    vsy_HashTable* eprops = vsy_HashTableBegin();
    auto shell = [&](int id, int points) {
        vis_EProp* p = vis_EPropBegin();
        vis_EPropDef(p, 2);
        vis_EPropSetId(p, id);
        vis_EPropSetValuei(p, 89, 0);
        vis_EPropSetValuei(p, 96, 1);
        vis_EPropSetValuei(p, 100, points);
        vis_EPropSetValued(p, 7, 0.5);
        vsy_HashTableInsert(eprops, id, p);
    };
    shell(1, 5);
    shell(2, 2);
    shell(3, 1);
    vis_EProp* solid = vis_EPropBegin();
    vis_EPropDef(solid, 1);
    vis_EPropSetId(solid, 4);
    vis_EPropSetValuei(solid, 0, 7);
    vsy_HashTableInsert(eprops, 4, solid);
    struct Case
    {
        const char* name;
        int property;
        int kind;
        std::vector<std::string> points;
    };
    const std::string f = "Section, (fraction = ";
    const Case cases[] = {
        {"none", 99, 2, {"SNEG, (fraction = -1.0)", "Mid, (fraction = 0.0)", "SPOS, (fraction = 1.0)"}},
        {"five", 1, 2, {"SNEG, (fraction = -1.0)", f + "-0.500000)", "Mid, (fraction = 0.0)", f + "0.500000)",
                        "SPOS, (fraction = 1.0)"}},
        {"two", 2, 2, {"SNEG, (fraction = -1.0)", "SPOS, (fraction = 1.0)"}},
        {"one", 3, 2, {"SNEG, (fraction = -1.0)"}},
        {"solid", 4, 1, {}},
        {"membrane", 99, 3, {}},
    };
    for (const Case& c : cases) {
        odb_SectionCategory& category = odb.SectionCategory(c.name, c.name);
        vdm_odb_WriteSections(m_lib, category, c.property, eprops, c.kind);
        EXPECT_EQ(PointTexts(category), c.points) << c.name;
    }
    kseO_ApiExtension sections;
    odb.extendApi(1, sections);
    EXPECT_FALSE(sections.sections().isMember("none"));
    EXPECT_STREQ(sections.sections()["five"].subTypeIdentifier().cStr(), "HomogeneousShellSection");
    EXPECT_EQ(kseO_HomogeneousShellSection(sections.sections()["five"]).numIntPts(), 5);
    EXPECT_STREQ(kseO_HomogeneousSolidSection(sections.sections()["solid"]).material().cStr(), "NO_MATERIAL_DEFINED");
    EXPECT_FALSE(sections.sections().isMember("membrane"));
    vsy_HashTableForEach(eprops, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
    vsy_HashTableEnd(eprops);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);
}

// A result type that the result-type table does not hold (stiffness).
const int kOtherType = 40;

// Steps and frames: the step's name, a frame per identifier pair, the result-type table and
// the kit's names for other types, imaginary parts, undefined nodes, shell resultants.
TEST_F(OdbBridgeWrite, StatesFindOrMakeTheirStepsFramesAndOutputs)
{
    OdbWriteModel m;
    const std::string path = openForWriting("states.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    // Temperatures of the plate's nodes only (the block's undefined), in the step of string 18.
    std::vector<std::vector<double>> t(13);
    for (int n = 1; n <= 5; ++n)
        t[static_cast<std::size_t>(n - 1)] = {double(n)};
    vis_StateDef(state, 13, 1, 0, 0);
    vis_StateSetObject(state, 2070, m.gridFun());
    for (int n = 1; n <= 5; ++n)
        vis_StateSetDatadv(state, n, t[static_cast<std::size_t>(n - 1)].data());
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetDatasetName(rprop, "TEMP.N:1:1");
    vis_RPropSetValuec(rprop, 18, "Heating");
    vdm_DataFunWriteState(m_df, rprop, state);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    // The imaginary part writes nothing; the same pair again goes into the same frame, a new
    // second identifier into the next.
    char name[96], tname[64];
    vis_RTypeName(kOtherType, tname);
    ASSERT_NE(tname[0], '\0');
    std::snprintf(name, sizeof name, "%s.N:1:1", tname);
    writeState(state, rprop, "D.I.N:1:1", 1, 1, std::vector<std::vector<double>>(13, {9, 9, 9}), m.gridFun(),
               "Heating");
    writeState(state, rprop, name, 1, 0, std::vector<std::vector<double>>(13, {2}), m.gridFun(), "Heating");
    writeState(state, rprop, "D.N:1:2", 1, 1, std::vector<std::vector<double>>(13, {1, 2, 3}), m.gridFun(),
               "Heating");
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    // Shell resultants (section forces) of the shell: forces and moments, two field outputs.
    vis_StateDef(state, 4, 4, 0, 5);
    vis_StateSetObject(state, 2070, m.gridFun());
    const double resultants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_StateSetDatadv(state, 1, resultants);
    vis_RPropDef(rprop, 4, 0);
    char sf[96];
    vis_RTypeName(94, tname);
    std::snprintf(sf, sizeof sf, "%s.E:1:2", tname);
    vis_RPropSetDatasetName(rprop, sf);
    vis_RPropSetValuec(rprop, 18, "Heating");
    vdm_DataFunWriteState(m_df, rprop, state);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_StateEnd(state);
    vis_RPropEnd(rprop);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);

    odb_Odb& odb = openOdb(odb_String(path.c_str()));
    ASSERT_TRUE(odb.steps().isMember("Heating")) << odb.steps().keys().size();
    const odb_Step& heating = odb.steps()["Heating"];
    ASSERT_EQ(heating.frames().size(), 3);
    EXPECT_STREQ(heating.frames()[1].description().cStr(), "frame description");
    const odb_FieldOutputRepository& first = heating.frames()[1].fieldOutputs();
    ASSERT_TRUE(first.isMember("NT"));
    EXPECT_STREQ(first["NT"].description().cStr(), "Temperature");
    // Only the plate's nodes: one block, five values.
    ASSERT_EQ(first["NT"].bulkDataBlocks().size(), 1);
    EXPECT_EQ(first["NT"].bulkDataBlocks()[0].length(), 5);
    EXPECT_STREQ(first["NT"].bulkDataBlocks()[0].instance().name().cStr(), "PLATE");
    // The kit's description and abbreviation for a type the table lacks.
    char description[256], abbreviation[16];
    vis_RTypeDesc(kOtherType, description);
    vis_RTypeAbbr(kOtherType, 10, abbreviation);
    ASSERT_TRUE(first.isMember(abbreviation)) << abbreviation;
    EXPECT_STREQ(first[abbreviation].description().cStr(), description);
    EXPECT_FALSE(first.isMember("U")) << "the imaginary part writes nothing";
    const odb_FieldOutputRepository& second = heating.frames()[2].fieldOutputs();
    ASSERT_TRUE(second.isMember("U"));
    EXPECT_EQ(second["U"].componentLabels().size(), 3);
    // Shell forces as a tensor (11, 22, none, 12, 13, 23 from 0, 1, -, 2, 6, 7) and moments.
    ASSERT_TRUE(second.isMember("SF"));
    ASSERT_TRUE(second.isMember("SM"));
    const odb_FieldBulkData forces = second["SF"].bulkDataBlocks()[0];
    EXPECT_EQ(std::vector<float>(forces.data(), forces.data() + 6), (std::vector<float>{1, 2, 0, 3, 7, 8}));
    const odb_FieldBulkData moments = second["SM"].bulkDataBlocks()[0];
    EXPECT_EQ(std::vector<float>(moments.data(), moments.data() + 6), (std::vector<float>{4, 5, 6, 0, 0, 0}));
    odb.close();
}

// A database the API cannot create (its path is open): the library is closed.
TEST_F(OdbBridgeWrite, AFailedCreationClosesTheLibrary)
{
    OdbWriteModel m;
    const std::string path = write("open.odb", "QUENDOR-ODB-FIXTURE 1\n");
    odb_Odb& open = openOdb(odb_String(path.c_str()));
    openForWriting("open.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_NE(reportTexts().find("it is open"), std::string::npos) << reportTexts();
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->odb, nullptr);
    vdm_DataFunSetStatus(m_df, 1);
    open.close();
}

// The model writer's checks of the parts.
TEST_F(OdbBridgeWrite, PartsMustBeDefinedAndOneAssembly)
{
    OdbWriteModel m;
    // A second part whose element joins two parts.
    vis_ConnectSetElemAssoc(m.c, 3, 3, 1);
    vis_ConnectSetNodeAssoc(m.c, 3, 13, 3);
    openForWriting("two.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_NE(reportTexts().find("Multiple VIS_PARTID values qualify as Assembly"), std::string::npos)
        << reportTexts();
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);
}

} // namespace

namespace {

// Element-node values go into the database at the element's nodes, and read back at the same
// kit nodes.
TEST_F(OdbBridgeWrite, ElementNodeValuesKeepTheirNodes)
{
    OdbWriteModel m;
    const std::string path = openForWriting("nodes.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    vis_StateDef(state, 4, 4, 1, 2);
    vis_StateSetObject(state, 2070, m.gridFun());
    std::vector<double> hex(48, 0.0);
    for (int k = 0; k < 8; ++k) {
        hex[static_cast<std::size_t>(6 * k)] = k + 1;
        hex[static_cast<std::size_t>(6 * k + 4)] = 10 * (k + 1); // yz
    }
    vis_StateSetDatadv(state, 3, hex.data());
    vis_RPropDef(rprop, 4, 1);
    vis_RPropSetDatasetName(rprop, "S.EL:1:1");
    vdm_DataFunWriteState(m_df, rprop, state);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_StateEnd(state);
    vis_RPropEnd(rprop);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);
    {
        odb_Odb& odb = openOdb(odb_String(path.c_str()));
        const odb_FieldOutput s = odb.steps()["step-1"].frames()[1].fieldOutputs()["S"];
        ASSERT_EQ(s.bulkDataBlocks().size(), 1);
        const odb_FieldBulkData block = s.bulkDataBlocks()[0];
        EXPECT_EQ(block.position(), odb_Enum::ELEMENT_NODAL);
        ASSERT_EQ(block.length(), 8);
        EXPECT_EQ(block.nodeLabels()[7], 113);
        // S23 is the kit's yz.
        EXPECT_EQ(block.data()[6 * 7], 8.0f);
        EXPECT_EQ(block.data()[6 * 7 + 5], 80.0f);
        odb.close();
    }
    ASSERT_EQ(openPath(path), 0) << reportTexts();
    const int i = datasetIndex("S.EL:1:1");
    ASSERT_GE(i, 0);
    std::vector<float> values(64, -7.0f);
    vdm_DataFunReadDataset(m_df, i, values.data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(values[static_cast<std::size_t>(6 * k)], float(k + 1)) << k;
        EXPECT_EQ(values[static_cast<std::size_t>(6 * k + 4)], float(10 * (k + 1))) << k;
    }
    close();
}

} // namespace

namespace {

// A shell state of three sections with the bottom-middle-top code: section 1 at the category's
// first point, 2 at point 2, 3 at its last; a state without sections at no section point.
TEST_F(OdbBridgeWrite, ShellSectionsGoToTheirSectionPoints)
{
    OdbWriteModel m;
    const std::string path = openForWriting("layers.odb");
    vdm_DataFunWriteModel(m_df, m.model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    vis_StateDef(state, 4, 4, 0, 2);
    vis_StateSetObject(state, 2070, m.gridFun());
    vis_StateSetDataSect(state, 1, 3);
    vis_StateSetDataLayPos(state, 1, 2);
    const double values[18] = {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    vis_StateSetDatadv(state, 1, values);
    vis_RPropDef(rprop, 4, 0);
    vis_RPropSetDatasetName(rprop, "S.E:1:1");
    vdm_DataFunWriteState(m_df, rprop, state);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    vis_StateEnd(state);
    vis_RPropEnd(rprop);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);

    odb_Odb& odb = openOdb(odb_String(path.c_str()));
    const odb_FieldOutput s = odb.steps()["step-1"].frames()[1].fieldOutputs()["S"];
    std::vector<std::pair<int, float>> written;
    for (int b = 0; b < s.bulkDataBlocks().size(); ++b)
        written.emplace_back(s.bulkDataBlocks()[b].sectionPoint().number(), s.bulkDataBlocks()[b].data()[0]);
    EXPECT_EQ(written, (std::vector<std::pair<int, float>>{{1, 1.0f}, {2, 2.0f}, {4, 3.0f}}));
    odb.close();
}

} // namespace

} // namespace odb_bridge_write_test
