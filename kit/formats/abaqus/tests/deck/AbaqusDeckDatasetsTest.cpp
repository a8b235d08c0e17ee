// The datasets of a read deck: the model's parameters and texts, coordinates in both
// precisions, kit parts named after the element sets of *ELEMENT (or one part with the
// part-ids option), the sets with their names, the global property, and the element and
// node data the library fills itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/state/vis_State.h"

namespace {

using AbaqusDeckDatasets = AbaqusDeckLibTest;

const std::string kDeck = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1.5, 0.\n"
                          "*ELEMENT, TYPE=CPS4, ELSET=PLATE\n1, 1, 2, 3, 4\n"
                          "*ELEMENT, TYPE=T3D2, ELSET=BARS\n2, 1, 2\n3, 2, 3\n"
                          "*ELEMENT, TYPE=T3D2\n4, 3, 4\n"
                          "*NSET, NSET=ENDS\n4, 1\n";

std::string PartName(vis_Connect* c, int id)
{
    char name[81] = "";
    vis_ConnectPartName(c, id, name);
    return name;
}

TEST_F(AbaqusDeckDatasets, TheModelAndItsSets)
{
    read(kDeck);
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    ASSERT_EQ(parameters.size(), 200u);
    EXPECT_EQ(std::vector<int>(parameters.begin(), parameters.begin() + 14),
              (std::vector<int>{4, 4, 2, 6, 0, 0, 0, 0, 0, 0, 2, 0, 0, 13}));
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    ASSERT_EQ(words.size(), 200u);
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(text, 80), std::string(80, '\0')) << "no title";
    EXPECT_EQ(std::string(text + 80, 16), std::string("ABAQUS") + std::string(10, '\0'));
    EXPECT_EQ(values<float>("X.N"), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1.5f, 0}));
    EXPECT_EQ(values<int>("NID.N"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(values<int>("EID.E"), (std::vector<int>{1, 2, 3, 4}));
    // The element sets of *ELEMENT name the kit parts of their elements.
    EXPECT_EQ(PartName(connect(), 1), "PLATE");
    EXPECT_EQ(PartName(connect(), 2), "BARS");
    EXPECT_EQ((std::vector<int>{elemAssoc(1, VIS_ASSOC_PART), elemAssoc(2, VIS_ASSOC_PART),
                                elemAssoc(3, VIS_ASSOC_PART), elemAssoc(4, VIS_ASSOC_PART)}),
              (std::vector<int>{1, 2, 2, 0}));
    EXPECT_EQ(attribute("SET.ELEM.T:1", "Name"), "PLATE");
    EXPECT_EQ(values<int>("SET.ELEM.T:1"), (std::vector<int>{1}));
    EXPECT_EQ(attribute("SET.ELEM.T:2", "Name"), "BARS");
    EXPECT_EQ(values<int>("SET.ELEM.T:2"), (std::vector<int>{2, 3}));
    EXPECT_EQ(attribute("SET.NODE.T:1", "Name"), "ENDS");
    EXPECT_EQ(values<int>("SET.NODE.T:1"), (std::vector<int>{1, 4}));
    // The global property says which program wrote the model.
    char program[81] = "";
    vis_GPropValueString(m_fil->gprop, 5, program);
    EXPECT_STREQ(program, "ABAQUS");
    int format = 0;
    vis_GPropValueInteger(m_fil->gprop, 2, &format);
    EXPECT_EQ(format, 13);
    EXPECT_GE(datasetIndex("GLOB.INT.T"), 0);
    EXPECT_EQ(datasetIndex("ERS.VEC.E"), -1) << "no element systems in this deck";
}

TEST_F(AbaqusDeckDatasets, OptionsForPrecisionAndParts)
{
    read(kDeck, VDM_ABAFIL_OPT_DOUBLE | VDM_ABAFIL_OPT_PARTIDS);
    EXPECT_EQ(values<double>("X.N"), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1.5, 0}));
    // With parts from instances a flat deck is one part.
    EXPECT_EQ(PartName(connect(), 1), "PART-1-1");
    for (int e = 1; e <= 4; ++e)
        EXPECT_EQ(elemAssoc(e, VIS_ASSOC_PART), 1) << e;
    EXPECT_EQ(values<int>("PARTID.N"), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_PROPERTY), 0) << "the sets are no property groups then";
}

// Element local systems, material orientations and nodal thicknesses are kept by keywords
// of later scans; their datasets are filled from the objects those keep.
TEST_F(AbaqusDeckDatasets, ElementAndNodeDataTheLibraryFills)
{
    read("*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n*ELEMENT, TYPE=S3\n1, 1, 2, 3\n"
         "*ELEMENT, TYPE=T3D2\n2, 1, 2\n");
    vis_ElemDat* systems = vis_ElemDatBegin();
    vis_ElemDatSetObject(systems, 2070, m_fil->gridfun);
    vis_ElemDatDef(systems, 2, 4, 0, 1);
    const double vectors[2][3] = {{0.5, 0.25, 1}, {2, 3, 4}};
    vis_ElemDatSetDatadv(systems, 1, 1, vectors[0]);
    vis_ElemDatSetDatadv(systems, 2, 1, vectors[1]);
    vsy_HashTableInsert(m_fil->elemdat, 28, systems);
    m_fil->thickness = vis_StateBegin();
    vis_StateDef(m_fil->thickness, 3, 1, 0, 0);
    for (int node = 1; node <= 3; ++node) {
        const double t = 0.25 * node;
        vis_StateSetDatadv(m_fil->thickness, node, &t);
    }
    vdm_Library* library = m_fil->library;
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryDefOne(library, 1018, "ERS.VEC.E", 6, 2, 3, SYS_FLOAT, &dataset);
    vdm_LibraryDefOne(library, 1061, "EMT.VEC.E", 6, 2, 3, SYS_FLOAT, &dataset);
    vdm_LibraryDefOne(library, 1050, "THICKNESS.EL", 5, 5, 1, SYS_DOUBLE, &dataset);
    EXPECT_EQ(values<float>("ERS.VEC.E"), (std::vector<float>{0.5f, 0.25f, 1, 2, 3, 4}));
    EXPECT_EQ(values<float>("EMT.VEC.E"), (std::vector<float>(6, 0.0f))) << "no orientations: zeros";
    EXPECT_EQ(values<double>("THICKNESS.EL"), (std::vector<double>{0.25, 0.5, 0.75, 0, 0}))
        << "shell elements only";
}

} // namespace
