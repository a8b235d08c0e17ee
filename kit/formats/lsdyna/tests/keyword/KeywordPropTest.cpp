// Parts, sections and elastic materials of keyword decks, and their join after the third
// pass: parts take their section's class and values and their material; a part without a
// section is dropped; elements get their material.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"

namespace keyword_prop_test {

namespace {

using KeywordProps = KeywordLibTest;

vis_EProp* Find(vsy_HashTable* table, int key)
{
    void* found = nullptr;
    vsy_HashTableLookup(table, key, &found);
    return static_cast<vis_EProp*>(found);
}

TEST_F(KeywordProps, PartsSectionsAndMaterialsAreJoined)
{
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 8) +
         "*PART\n"
         "  Part one heading   \n" + IntCard({1, 1, 1}, 10) +
         "second\n" + IntCard({2, 2, 1}, 10) +
         "third, its section is missing\n" + IntCard({3, 9, 2}, 10) +
         "*ELEMENT_SOLID\n" + IntCard({1, 1, 1, 2, 3, 4, 5, 6, 7, 8}) +
         "*ELEMENT_SHELL\n" + IntCard({2, 2, 1, 2, 3, 4}) + IntCard({3, 3, 1, 2, 3, 4}) +
         "*ELEMENT_BEAM\n" + IntCard({4, 5, 1, 2}) +
         "*SECTION_SOLID\n" + IntCard({1, 1}, 10) +
         // ten integration points of a composite: two cards of angles follow the thicknesses
         "*SECTION_SHELL\n         2        16       0.0      10.0       0.0       0.0         1\n" +
         RealCard({0.5, 0.5, 0.6, 0.6, 1.0}) + RealCard({0, 45, 90, -45, 0, 45, 90, -45}) + RealCard({0, 45}) +
         "*MAT_ELASTIC\n" + RealCard({7.8e-9, 210000, 0.3}, 10, "         1") +
         "*MAT_ELASTIC_PLASTIC_THERMAL\n" + IntCard({2}, 10) + "\n" +
         "*MAT_ELASTIC_TITLE\naluminium\n" + RealCard({2.7e-9, 70000, 0.33}, 10, "         2") + "*END\n");
    // Parts 1 and 2 stay; part 3 names section 9, which no deck line defines.
    EXPECT_NE(Find(m_fil->parts, 1), nullptr);
    EXPECT_NE(Find(m_fil->parts, 2), nullptr);
    EXPECT_EQ(Find(m_fil->parts, 3), nullptr);
    std::vector<int> ids = values<int>("PROP.ID.T");
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, std::vector<int>({1, 2}));
    int propclass = 0, material = 0, sections = -1;
    vis_EPropGetClass(Find(m_fil->parts, 1), &propclass);
    EXPECT_EQ(propclass, VDM_D3DFIL_PSOLID);
    vis_EPropValueInteger(Find(m_fil->parts, 1), 0, &material);
    EXPECT_EQ(material, 1);
    vis_EProp* plate = Find(m_fil->parts, 2);
    vis_EPropGetClass(plate, &propclass);
    EXPECT_EQ(propclass, VDM_D3DFIL_PSHELL);
    vis_EPropValueInteger(plate, 89, &sections);
    EXPECT_EQ(sections, 0);
    double thickness[4] = {}, reference[4] = {};
    vis_EPropValueDouble(plate, 7, thickness);
    EXPECT_EQ(std::vector<double>(thickness, thickness + 4), std::vector<double>({0.5, 0.5, 0.6, 0.6}));
    vis_EPropValueDouble(plate, 11, reference);
    EXPECT_EQ(reference[0], 1.0);
    char name[81] = "";
    vis_EPropGetName(plate, name);
    EXPECT_STREQ(name, "2 1");
    // The elements' materials: by part; none for the dropped part or a part never defined.
    EXPECT_EQ(values<int>("MID.E"), std::vector<int>({1, 1, 0, 0}));
    EXPECT_EQ(values<int>("PID.E"), std::vector<int>({1, 2, 3, 5}));
    // Heading lines name the parts of the connectivity (trailing blanks removed).
    char heading[81] = "";
    vis_ConnectPartName(connect(), 1, heading);
    EXPECT_STREQ(heading, "  Part one heading");
    vis_ConnectPartName(connect(), 3, heading);
    EXPECT_STREQ(heading, "third, its section is missing");
    // Materials: the elastic ones; the plastic form is recorded as unhandled.
    std::vector<int> materials = values<int>("MATL.ID.T");
    std::sort(materials.begin(), materials.end());
    EXPECT_EQ(materials, std::vector<int>({1, 2}));
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->materials, 2, &found);
    ASSERT_NE(found, nullptr);
    double e = 0.0;
    vis_MPropValueDouble(static_cast<vis_MProp*>(found), 1, &e);
    EXPECT_EQ(e, 70000.0);
    EXPECT_EQ(unhandled(), std::vector<int>({34}));
}

TEST_F(KeywordProps, SectionAndMaterialIdentifiersMustBePositive)
{
    const std::string base = "*KEYWORD\n*NODE\n" + NodeRange(1, 2) + "*ELEMENT_BEAM\n" + IntCard({1, 1, 1, 2});
    struct Case
    {
        const char* keyword;
        std::string cards;
        std::string value;
    } const cases[] = {
        {"SECTION_BEAM", IntCard({0}, 10) + "\n", "0"},
        {"SECTION_SOLID", IntCard({-3}, 10), "-3"},
        {"MAT_ELASTIC", IntCard({0}, 10), "0"},
        {"SECTION_SHELL", IntCard({4}, 10) + "*END\n", "*END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(open(base + "*" + c.keyword + "\n" + c.cards), SYS_ERROR_VALUE);
        const std::vector<KitReport> r = reports();
        ASSERT_EQ(r.size(), 3u) << reportText();
        EXPECT_EQ(r[0].detail, "Improper value, keyword= " + std::string(c.keyword) + ", value= " + c.value);
        clearReports();
        close();
    }
}

} // namespace

} // namespace keyword_prop_test
