// Result descriptions of the kit bridge: section and layer descriptions, result-type names,
// and the result record with its conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibCore/gznString.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

namespace vdm_result_description_test {

namespace {

int Code(int kind, int count)
{
    return (kind << 24) | count;
}

std::vector<std::string> Labels(const VdmResultSectionInfoManager& m)
{
    std::vector<std::string> out;
    // Each entry is the section's id, a space, then its label taken at the section's own index, in
    // the manager's order. The id is the one the assertions key on.
    for (int i = 0; i < m.sections().GetCount(); ++i) {
        const VdmResultSectionInfo* s = m.sections()[i];
        out.push_back(std::to_string(s->id()) + " " + s->label(s->index()).ToGznString().toStdString());
    }
    return out;
}

// Labels are expected to be numbered from the link times a thousand, so link 4 yields 4000, 4001
// and 4002. Layer positions come out bottom to top, whatever order the layer codes arrive in.
TEST(VdmResultSections, LabelsOfTheSectionKinds)
{
    struct Case
    {
        const char* what;
        int link;
        std::vector<int> sections;
        std::vector<int> layers;
        std::vector<std::string> labels;
    };
    // In the kinds-in-ascending-order case, the codes arrive as kinds 4, 0, 4, 12. The labels
    // still list kind 0 first: its count of zero yields one "Section 1". Kind 4 follows with two
    // points taken from its first element, then kind 12.
    const Case cases[] = {
        {"bottom, mid, top in any order", 4, {Code(0, 3)}, {Code(7, 1), Code(1, 2), Code(8, 3)},
         {"4000 Layer 1 Shell Bot", "4001 Layer 2 Shell Mid", "4002 Layer 3 Shell Top"}},
        {"the first element of a kind decides the count", 2, {Code(4, 2), Code(4, 5)}, {},
         {"2000 Int. Pnt. 1", "2001 Int. Pnt. 2"}},
        {"no section points", 0, {Code(0, 0)}, {}, {"0 Section 1"}},
        {"numbered sections with layer ids", 1, {Code(0, 2)}, {Code(0, 5), Code(0, 9)},
         {"1000 Section 5", "1001 Section 9"}},
        {"numbered sections without layers", 1, {Code(0, 2)}, {}, {"1000 Section 1", "1001 Section 2"}},
        {"bottom and top", 3, {Code(0, 4)}, {Code(7, 1), Code(8, 1), Code(7, 2), Code(8, 2)},
         {"3000 Layer 1 Shell Bot", "3001 Layer 1 Shell Top", "3002 Layer 2 Shell Bot", "3003 Layer 2 Shell Top"}},
        {"three layers of three positions without layer ids", 8, {Code(3, 9)}, {},
         {"8000 Layer 1 Shell Bot", "8001 Layer 1 Shell Mid", "8002 Layer 1 Shell Top", "8003 Layer 2 Shell Bot",
          "8004 Layer 2 Shell Mid", "8005 Layer 2 Shell Top", "8006 Layer 3 Shell Bot", "8007 Layer 3 Shell Mid",
          "8008 Layer 3 Shell Top"}},
        {"bottom and mid", 3, {Code(0, 2)}, {Code(1, 4), Code(7, 3)}, {"3000 Layer 4 Shell Bot", "3001 Layer 3 Shell Mid"}},
        {"mid and top", 3, {Code(0, 2)}, {Code(8, 4), Code(1, 3)}, {"3000 Layer 4 Shell Mid", "3001 Layer 3 Shell Top"}},
        {"one position", 3, {Code(0, 2)}, {Code(8, 1), Code(8, 2)}, {"3000 Layer 1 Shell Top", "3001 Layer 2 Shell Top"}},
        {"five positions", 5, {Code(0, 5)}, {Code(7, 1), Code(9, 1), Code(1, 1), Code(10, 1), Code(8, 1)},
         {"5000 Layer 1 Shell Bot", "5001 Layer 1 Shell Bot-Mid", "5002 Layer 1 Shell Mid", "5003 Layer 1 Shell Mid-Top",
          "5004 Layer 1 Shell Top"}},
        {"a layer set without rule", 6, {Code(0, 2)}, {Code(7, 1), Code(9, 1)},
         {"6000 Unknown Section 1", "6001 Unknown Section 2"}},
        {"kinds in ascending order, one section for a kind without points", 7,
         {Code(4, 1), Code(0, 0), Code(4, 3), Code(12, 1)}, {},
         {"7000 Section 1", "7001 Int. Pnt. 1", "7002 Unknown Section 1"}},
    };
    for (const Case& c : cases) {
        VdmResultSectionInfoManager m(c.link);
        // The third argument is the model's element count. Here it always equals the number of
        // section codes, so every build in this table is expected to fit.
        ASSERT_TRUE(m.build(c.sections, c.layers, static_cast<int>(c.sections.size()))) << c.what;
        EXPECT_EQ(Labels(m), c.labels) << c.what;
        EXPECT_EQ(m.elementCount(), static_cast<int>(c.sections.size()));
    }
}

TEST(VdmResultSections, LayerNamesNumbersAndApplicability)
{
    // layerName cycles through the names by position modulo the count. With a count of 3,
    // positions 0 to 5 give Bot, Mid, Top twice.
    std::string names;
    for (int i = 0; i < 6; ++i)
        names += VdmResultSectionInfo::layerName(i, 3).ToGznString().toStdString() + " ";
    EXPECT_EQ(names, "Bot Mid Top Bot Mid Top ");
    EXPECT_EQ(VdmResultSectionInfo::layerName(1, 9), WqString(L"Mid"));
    EXPECT_EQ(VdmResultSectionInfo::layerName(0, 10), WqString(L"Mid"));
    EXPECT_EQ(VdmResultSectionInfo::layerName(0, 4), WqString(L"Unknown layer name"));

    VdmResultSectionInfo info;
    // With ids {5, 6}, a position inside the ids returns that id. Positions past them fall back on
    // values derived from the position and count, as the expectations below trace.
    info.setLayerIds({5, 6});
    EXPECT_EQ(info.layerNumber(1, 2), 6);
    EXPECT_EQ(info.layerNumber(3, 2), 2); // past the ids: the layer of the position
    EXPECT_EQ(info.layerNumber(1, 7), 6);
    EXPECT_EQ(info.layerNumber(4, 7), 5); // past the ids: the position + 1
    EXPECT_EQ(info.layerNumber(0, 4), -1);

    // Element 0 has 3 points of kind 0, element 1 is a bottom/top layer element of 2.
    VdmResultSectionInfoManager m(1);
    // Layer codes run parallel to the section points. Element 0's three points use entries 0 to 2,
    // which are zeros. Element 1's two points use entries 3 and 4, giving bottom and top of layer
    // 1.
    ASSERT_TRUE(m.build({Code(0, 3), Code(0, 2)}, {0, 0, 0, Code(7, 1), Code(8, 1)}, 2));
    const VdmResultSectionInfo* numbered = m.elementSection(0);
    const VdmResultSectionInfo* layered = m.elementSection(1);
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(numbered->kind(), 0);
    EXPECT_EQ(layered->kind(), 2);
    EXPECT_EQ(layered->layerIds(), std::vector<int>({1, 1}));
    EXPECT_EQ(m.elementSection(2), nullptr);
    // Five sections are expected: three numbered ones for element 0 (ids 1000 to 1002), then layer
    // 1 bottom and top for element 1 (ids 1003 and 1004).
    ASSERT_EQ(m.sections().GetCount(), 5);
    const VdmResultSectionInfo* third = m.findById(1002);
    const VdmResultSectionInfo* top = m.findById(1004);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(m.findById(1005), nullptr);
    EXPECT_TRUE(third->appliesTo(*numbered));
    EXPECT_FALSE(third->appliesTo(*layered));
    EXPECT_FALSE(top->appliesTo(*numbered)); // a layer section on a numbered element
    EXPECT_TRUE(top->appliesTo(*layered));
    // The copy keeps the top section's id but moves its index to 2. That equals the layered
    // element's two points, one past the last valid index.
    VdmResultSectionInfo past = *top;
    past.setIndex(2);
    EXPECT_FALSE(past.appliesTo(*layered)); // index equal to the element's count
    std::vector<int> ids;
    ASSERT_TRUE(m.sectionIds(ids));
    EXPECT_EQ(ids, std::vector<int>({1000, 1001, 1002, 1003, 1004}));
}

TEST(VdmResultSections, BuildsThatDoNotFitFailAndLeaveNothing)
{
    struct Case
    {
        const char* what;
        int link;
        std::vector<int> sections;
        std::vector<int> layers;
        int modelElements;
    };
    // The cases exercise several failure modes. The first gives four layer codes for five section
    // points. The next two mismatch the element count. A count of 1001 overflows the thousand ids
    // each link owns. Link 2147484 times 1000 is 2147484000, past the largest int.
    const Case cases[] = {
        {"layer codes short of the section points", 1, {Code(0, 3), Code(0, 2)}, {Code(7, 1), Code(8, 1), Code(1, 1), 0}, 2},
        {"fewer section codes than elements", 1, {Code(4, 2)}, {}, 2},
        {"more section codes than elements", 1, {Code(4, 2), Code(4, 2)}, {}, 1},
        {"ids past the link's thousand", 1, {Code(4, 1001)}, {}, 1},
        {"ids past the int range", 2147484, {Code(4, 1)}, {}, 1},
    };
    for (const Case& c : cases) {
        VdmResultSectionInfoManager m(c.link);
        // The overflowing link is skipped here, since even a one-code build could not number its
        // ids. Every other case first builds successfully, to show that a failed build also drops
        // earlier results.
        if (c.link < 1000)
            ASSERT_TRUE(m.build({Code(4, 2)}, {}, 1)); // a failed build also drops what was built
        EXPECT_FALSE(m.build(c.sections, c.layers, c.modelElements)) << c.what;
        EXPECT_EQ(m.elementCount(), 0) << c.what;
        EXPECT_EQ(m.sections().GetCount(), 0) << c.what;
    }
    VdmResultSectionInfoManager m(1);
    // Exactly 1000 sections still fits, giving ids 1000 to 1999.
    EXPECT_TRUE(m.build({Code(4, 1000)}, {}, 1));
    EXPECT_EQ(m.sections().GetCount(), 1000);
}

TEST(VdmResultSections, SectionInfosForTheMetaDataGetDistinctNames)
{
    // Link 3 numbers the two sections 3000 and 3001.
    VdmResultSectionInfoManager m(3);
    ASSERT_TRUE(m.build({Code(0, 2)}, {}, 1));
    QelROwnedList<QelRSectionInfo> infos;
    auto* held = new QelRSectionInfo;
    held->name = WqString(L"Section 1");
    infos.Add(held);
    held = new QelRSectionInfo;
    held->name = WqString(L"Section 1-1");
    infos.Add(held);
    // "Section 1" and "Section 1-1" are already held. The new first section therefore takes the
    // next free suffix, "-2". "Section 2" collides with nothing and stays unchanged.
    ASSERT_TRUE(m.appendSectionInfos(infos));
    ASSERT_EQ(infos.GetCount(), 4);
    EXPECT_EQ(infos[2]->id, 3000);
    EXPECT_EQ(infos[2]->name, WqString(L"Section 1-2"));
    EXPECT_EQ(infos[3]->id, 3001);
    EXPECT_EQ(infos[3]->name, WqString(L"Section 2"));
    // Names held before a call count, names added by the same call are not compared.
    ASSERT_TRUE(m.appendSectionInfos(infos));
    EXPECT_EQ(infos[4]->name, WqString(L"Section 1-3"));
    VdmResultSectionInfoManager twice(4);
    // Both layer ids are 5, so both sections are labelled "Section 5". Since they are added by the
    // same call, neither gets a suffix.
    ASSERT_TRUE(twice.build({Code(0, 2)}, {Code(0, 5), Code(0, 5)}, 1));
    QelROwnedList<QelRSectionInfo> fresh;
    ASSERT_TRUE(twice.appendSectionInfos(fresh));
    ASSERT_EQ(fresh.GetCount(), 2);
    EXPECT_EQ(fresh[0]->name, WqString(L"Section 5"));
    EXPECT_EQ(fresh[1]->name, WqString(L"Section 5"));
}

TEST(VdmResultTypes, NamesAndUnitGroups)
{
    int named = 0;
    // The loop starts at -1 so that a negative code is counted too. The expected total of 154
    // counts only codes with a non-empty name.
    for (int code = -1; code <= 200; ++code)
        named += VdmResultInfo::resultTypeName(code).empty() ? 0 : 1;
    EXPECT_EQ(named, 154);
    const struct
    {
        int code;
        const char* name;
        int unit;
    } cases[] = {{0, "Position", -1},
                 {1, "Displacement", 0},
                 {15, "Temperature", 3},
                 {17, "", -1},
                 {34, "Time", 1},
                 {75, "Pressure 2st Time Derivative", -1},
                 {93, "Heat Flow", 3},
                 {160, "Roughness", 0},
                 {161, "Force", -1},
                 {183, "Force", -1},
                 {184, "", -1},
                 {-3, "", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(VdmResultInfo::resultTypeName(c.code), c.name) << c.code;
        EXPECT_EQ(VdmResultInfo::unitIndexOfType(c.code), c.unit) << c.code;
    }
}

TEST(VdmResultInfoRecord, KindsFromTheDataTypeAndName)
{
    const struct
    {
        const char* dataset;
        const char* dataType;
        int kind;
        int location;
    } cases[] = {{"D.N", "SixDof", 3, 1},    {"R.N", "Vector", 2, 1},   {"D.N:2", "Vector", 3, 1},
                 {"PE.EL:1", "Tensor", -99, 3}, {"S.EL:1", "Tensor", 4, 3}, {"E.E:1", "Tensor", 5, 2},
                 {"S.N", "Scalars", -99, 1},  {"TEMP.N", "Scalar", 1, 1}, {"TEMP.N", "scalar", -99, 1},
                 {"X", "Scalar", 1, -99},     {"D.E:2", "Vector", 2, 2},  {"D.EL", "SixDof", 2, 3}};
    for (const auto& c : cases) {
        VdmResultInfo info(0);
        info.setDatasetName(c.dataset);
        info.setDataType(c.dataType);
        EXPECT_EQ(info.resultKind(), c.kind) << c.dataset << " " << c.dataType;
        EXPECT_EQ(info.location(), c.location) << c.dataset;
    }

    VdmResultInfo info(7);
    EXPECT_EQ(info.index(), 7);
    EXPECT_EQ(info.stateValue(), -1.0f);
    EXPECT_EQ(info.resultKind(), -99);
    // After the base name, the first numeric field is the case index and the second is the step
    // index.
    info.setDatasetName("S.EL:3:2");
    EXPECT_EQ(info.baseName(), "S.EL");
    EXPECT_EQ(info.caseIndex(), 3);
    EXPECT_EQ(info.stepIndex(), 2);
    info.setDatasetName("X.N");
    EXPECT_EQ(info.baseName(), "X.N");
    info.setDatasetName("D.N:5");
    EXPECT_EQ(info.nameIndex(1), 5);
    // A name with only one numeric field reports 0 for the second.
    EXPECT_EQ(info.nameIndex(2), 0);

    const struct
    {
        int location;
        const char* name;
    } suffixes[] = {{1, "U [N]"}, {2, "U [E]"}, {3, "U [EN]"}, {4, "U [EF]"}, {-99, "U"}};
    for (const auto& s : suffixes) {
        // The display name is reset on every pass because appendLocationSuffix appends to whatever
        // name is already there.
        info.setDisplayName("U");
        info.setLocation(s.location);
        info.appendLocationSuffix();
        EXPECT_EQ(info.displayName(), s.name);
    }
}

TEST(VdmResultInfoRecord, StateLabels)
{
    const struct
    {
        int kind;
        float value;
        int step, loadCase, loadCases;
        bool parentheses;
        const char* name;
    } cases[] = {
        {1, 0.25f, 3, 1, 1, true, "Time 0.25000 (3)"},
        {2, 12.5f, 4, 2, 3, false, "Frequency 12.50000  #4 [2]"},
        {3, 1.5f, 2, 1, 1, false, "Load Factor 1.50000  #2"},
        {-99, 0.0f, 6, 1, 1, false, "Occurrence  #6"},
    };
    for (const auto& c : cases) {
        VdmResultInfo info(0);
        info.setStateKind(c.kind);
        info.setStateValue(c.value);
        info.setStepIndex(c.step);
        info.setCaseIndex(c.loadCase);
        QelRStateInfo state;
        info.stateLabel(state, c.loadCases, c.parentheses);
        EXPECT_EQ(state.name.ToGznString().toStdString(), c.name);
        EXPECT_EQ(state.referenceType, c.kind);
        EXPECT_EQ(state.referenceValue, c.kind == -99 ? QELR_UNDEFINED_VALUE : double(c.value));
    }
}

TEST(VdmResultInfoRecord, FillsTheReaderResultDescription)
{
    VdmResultInfo info(0);
    info.setDatasetName("D.N:1");
    info.setDataType("SixDof");
    info.setDisplayName("Displacement");
    info.setUnitName("m");
    info.setTypeName(VdmResultInfo::resultTypeName(1));
    info.setNumRows(6);
    info.setStrainKind(1);
    info.setProperty(WqString(L"Reader ID"), WqString(L"9"));
    // A second setProperty on an existing name keeps the first value, so "Reader ID" stays "9".
    info.setProperty(WqString(L"Reader ID"), WqString(L"10"));
    info.setProperty(WqString(L"Analysis"), WqString(L"Static"));
    EXPECT_EQ(info.property(WqString(L"Reader ID")), WqString(L"9"));
    EXPECT_EQ(info.property(WqString(L"none")), WqString(L""));
    ASSERT_EQ(info.propertyNames().size(), 2u);
    EXPECT_EQ(info.propertyNames()[0], WqString(L"Analysis"));

    QelRResultInfo out;
    // With no section manager, no section ids are set. The kind-3 displacement at nodes is
    // expected to give result type 3 and displacement flag 1.
    ASSERT_TRUE(info.fillResultInfo(out, nullptr));
    EXPECT_EQ(out.name, WqString(L"Displacement"));
    EXPECT_EQ(out.unitText, WqString(L"m"));
    EXPECT_EQ(out.thirdText, WqString(L"Displacement"));
    EXPECT_EQ(out.componentCount, 6);
    EXPECT_EQ(out.resultType, 3);
    EXPECT_EQ(out.strainType, 1);
    EXPECT_EQ(out.mappingType, 1);
    EXPECT_EQ(out.displacementFlag, 1);
    EXPECT_EQ(out.GetProperty(WqString(L"Reader ID")), WqString(L"9"));
    EXPECT_FALSE(out.sectionIds.IsSet());

    VdmResultSectionInfoManager sections(2);
    ASSERT_TRUE(sections.build({Code(4, 2)}, {}, 1));
    // The data type is set again after the name changes, keeping the name-then-type order used
    // above. The new name, R.N, is expected to clear the displacement flag.
    info.setDataType("Vector");
    info.setDatasetName("R.N:1");
    info.setDataType("Vector");
    QelRResultInfo second;
    ASSERT_TRUE(info.fillResultInfo(second, &sections));
    EXPECT_EQ(second.displacementFlag, 0);
    ASSERT_TRUE(second.sectionIds.IsSet());
    EXPECT_EQ(second.sectionIds.GetCount(), 2);
    // Link 2 numbers the two integration points 2000 and 2001, so the second id is 2001.
    EXPECT_EQ((*second.sectionIds.Get())[1], 2001);
}

} // namespace

} // namespace vdm_result_description_test
