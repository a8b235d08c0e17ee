// The result listing of a study's states and the values read from the result files: node
// files with their rotation companions, reaction files, element files element by element
// and by blocks, text and binary in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"
#include "kit/formats/mechanica/vdm_RASLib.h"

namespace mechanica_result_test {

namespace {

using mectest::Study;
using mectest::Words;
using Records = std::vector<std::pair<int, std::vector<float>>>;

// Swaps places 2 and 3. Component c of a tensor is read from the record at base + kMap[c], so
// output component 2 takes the file's fourth value and component 3 takes its third.
const int kMap[6] = {0, 1, 3, 2, 4, 5};

// The 38 values of an element-node record of a structural element file.
std::vector<float> Record(int element, int node)
{
    std::vector<float> r(38);
    for (int i = 0; i < 38; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<float>(element * 1000 + node * 50 + i);
    return r;
}

// An all-ones bit pattern is a NaN, and NaN never compares equal. The bits are therefore compared
// through memcpy, not the float.
bool Undefined(float v)
{
    unsigned int bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits == 0xffffffffu;
}

class MechanicaResultTest : public MechanicaLibFixture
{
protected:
    // A solid (hexahedron, id 7, nodes 1 .. 27) and a shell (quadrilateral, id 8, nodes
    // 101 .. 109) of order 3 in a 3-D model.
    Study model()
    {
        Study s = study();
        s.addElement(8, 4, 101, 5.0f);
        return s;
    }
    // A text element file of stresses (dimension class 3 for solids, 2 for shells).
    static std::string StressText(const Study& s)
    {
        std::string t = "stresses 0 0 0 0 0\n";
        for (const auto& e : s.elements) {
            for (int node : e.nodes) {
                t += std::to_string(e.id) + " " + std::to_string(node) + " " + (e.type == 4 ? "2" : "3") + "\n";
                const std::vector<float> r = Record(e.id, node);
                for (int i = 0; i < 38; ++i)
                    t += std::to_string(r[static_cast<std::size_t>(i)]) + (i % 6 == 5 || i == 37 ? "\n" : " ");
            }
        }
        return t;
    }
    std::vector<float> read(const std::string& name) { return values<float>(name); }
};

// Checks the dataset list, the attributes and the values of displacement, reaction and element
// files, with rotations joined to displacements.
TEST_F(MechanicaResultTest, StaticStudyListsAndReadsItsFiles)
{
    Study s = model();
    s.write();
    Records disp, rot;
    for (const auto& n : s.nodes) {
        disp.push_back({n.id, {n.id + 0.1f, n.id + 0.2f, n.id + 0.3f}});
        rot.push_back({n.id, {-n.id * 1.0f, -n.id * 2.0f, -n.id * 3.0f}});
    }
    // The first record names node 0 and the second a node the model lacks. Both are passed over,
    // so node places 0 and 1 keep zero displacements.
    disp[0].first = 0;     // a record without a node
    disp[1].first = 99999; // a node the model does not have
    s.result("bracket.d01", s.nodeText("displacements", 0, disp));
    s.result("bracket.a01", s.nodeText("rotations", 0, rot));
    s.result("bracket.s01", StressText(s));
    s.result("bracket.r01", "Reactions\nreactions 1 1 Loads\n----\nnodes 2\n5 1 2 3 4 5 6\n103 7 8 9 10 11 12\n"
                            "groups 0 0\n");
    // Mode 1 set to 1 turns on the undefined fill. Displacements still expect zeros for
    // passed-over records, while reactions show the undefined marker.
    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(openStudy(s), 0) << reportText();
    for (const char* name : {"D.N:1", "R.N:1", "SE_DENSITY.EL:1", "ELEM.SECT.E:1", "E.EL:1", "S.EL:1"})
        EXPECT_NE(datasetIndex(name), -1) << name;
    EXPECT_EQ(attribute("D.N:1", "DataSource"), "bracket.d01");
    EXPECT_EQ(attribute("D.N:1", "Title"), "bracket");
    EXPECT_EQ(attribute("D.N:1", "Subtitle"), "static1");
    EXPECT_EQ(attribute("S.EL:1", "Link.Section"), "ELEM.SECT.E:1");
    EXPECT_EQ(attribute("E.EL:1", "StrainType"), "Engineering");
    EXPECT_EQ(attribute("R.N:1", "Label"), "Loads");

    // Displacements with their rotations: six components; records without a node of the
    // model are passed over (zeros, also with the undefined fill).
    const std::vector<float> d = read("D.N:1");
    // 27 solid nodes and 9 shell nodes give 36 nodes, six values each. The rotations from the .a01
    // file fill places 3 to 5 of each node.
    ASSERT_EQ(d.size(), 6 * s.nodes.size());
    for (std::size_t j = 0; j < s.nodes.size(); ++j) {
        const float id = static_cast<float>(s.nodes[j].id);
        for (int c = 0; c < 3; ++c) {
            const float expected = j < 2 ? 0.0f : id + 0.1f * static_cast<float>(c + 1);
            EXPECT_FLOAT_EQ(d[6 * j + static_cast<std::size_t>(c)], expected) << j << " " << c;
            EXPECT_FLOAT_EQ(d[6 * j + 3 + static_cast<std::size_t>(c)], -id * static_cast<float>(c + 1));
        }
    }
    // Reactions: nodes without one keep the undefined marker.
    const std::vector<float> r = read("R.N:1");
    ASSERT_EQ(r.size(), 6 * s.nodes.size());
    for (int c = 0; c < 6; ++c) {
        // Node 5 is place 4 and node 103 is place 29 (27 + 2). Node 1 at place 0 has no reaction
        // line, so it keeps the undefined marker.
        EXPECT_EQ(r[static_cast<std::size_t>(6 * 4 + c)], static_cast<float>(1 + c)); // node 5
        EXPECT_EQ(r[static_cast<std::size_t>(6 * 29 + c)], static_cast<float>(7 + c)); // node 103
        EXPECT_TRUE(Undefined(r[static_cast<std::size_t>(c)]));
    }

    // Stresses and strains by section: the solid's one, the shell's bottom and top.
    const std::vector<float> stress = read("S.EL:1");
    const std::vector<float> strain = read("E.EL:1");
    // The solid has one section and the shell two, so stresses hold 6 × (27 + 18) = 270 values.
    ASSERT_EQ(stress.size(), 6u * (27 + 2 * 9));
    ASSERT_EQ(strain.size(), stress.size());
    const auto& hex = s.elements[0].nodes;
    const auto& shell = s.elements[1].nodes;
    for (std::size_t p = 0; p < hex.size(); ++p) {
        const std::vector<float> rec = Record(7, hex[p]);
        for (int c = 0; c < 6; ++c) {
            // For solids, stresses come from record values 12 to 17 and strains from 0 to 5, both
            // permuted by kMap.
            EXPECT_EQ(stress[6 * p + static_cast<std::size_t>(c)], rec[static_cast<std::size_t>(12 + kMap[c])]);
            EXPECT_EQ(strain[6 * p + static_cast<std::size_t>(c)], rec[static_cast<std::size_t>(kMap[c])]);
        }
    }
    for (std::size_t p = 0; p < shell.size(); ++p) {
        const std::vector<float> rec = Record(8, shell[p]);
        for (int c = 0; c < 6; ++c) {
            // The shell's bottom section starts after the 27 × 6 = 162 solid values, and its top 9
            // × 6 = 54 values later. Bottom takes record values 18 and 6, top takes 12 and 0, for
            // stress and strain respectively.
            const std::size_t bottom = 162 + 6 * p + static_cast<std::size_t>(c), top = bottom + 54;
            EXPECT_EQ(stress[bottom], rec[static_cast<std::size_t>(18 + kMap[c])]);
            EXPECT_EQ(stress[top], rec[static_cast<std::size_t>(12 + kMap[c])]);
            EXPECT_EQ(strain[bottom], rec[static_cast<std::size_t>(6 + kMap[c])]);
            EXPECT_EQ(strain[top], rec[static_cast<std::size_t>(kMap[c])]);
        }
    }
    const std::vector<float> sed = read("SE_DENSITY.EL:1");
    // One strain-energy density per element node, taken from record value 34.
    ASSERT_EQ(sed.size(), 27u + 9u);
    EXPECT_EQ(sed[3], Record(7, hex[3])[34]);
    EXPECT_EQ(sed[27 + 8], Record(8, shell[8])[34]);
    // One section entry per element: 1 for the solid and (2 << 24) + 2 for the shell.
    const std::vector<int> sections = values<int>("ELEM.SECT.E:1");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0], 1);
    EXPECT_EQ(sections[1], (2 << 24) + 2);
}

TEST_F(MechanicaResultTest, ElementRecordOfAnotherNodeStopsTheRead)
{
    Study s = study();
    std::string t = StressText(s);
    // The first record line of element 7, "7 1 3", is renamed to node 555. The dataset is still
    // listed, but reading it finds a record of another node and fails as a format error.
    t.replace(t.find("7 1 3"), 5, "7 555 3");
    s.result("bracket.s01", t);
    ASSERT_EQ(openStudy(s), 0) << reportText();
    const int index = datasetIndex("S.EL:1");
    ASSERT_NE(index, -1);
    std::vector<float> v(6 * 27);
    vdm_DataFunReadDataset(m_df, index, v.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_ReadStudy|12|Read from element result file\n");
}

TEST_F(MechanicaResultTest, KeywordDecidesQuantityAndForm)
{
    // A ".d" file holding temperatures lists a temperature, not a displacement; a thermal
    // study's fluxes give gradients and fluxes.
    Study s = study();
    s.analysisLines = {"Thermal Analysis \"static1\"", ""};
    Records temps;
    for (const auto& n : s.nodes)
        temps.push_back({n.id, {n.id * 10.0f}});
    // Unlike displacements, temperatures go by the record's place and not its id. The record at
    // place 3 still fills node place 3 with 4 × 10 = 40.
    temps[3].first = 424242; // the value goes to the node of the record's place whatever the id
    s.result("bracket.d01", s.nodeText("temperatures", 0, temps));
    // Each flux record is the element and node, then six values. The first three become the
    // gradient and the last three the flux, so place 5's gradient component 2 is 3, and its flux
    // component 0 is the node id.
    std::string flux = "fluxes 0 0 0 0 0\n";
    for (int node : s.elements[0].nodes)
        flux += "7 " + std::to_string(node) + "\n1 2 3 " + std::to_string(node) + " 5 6\n";
    s.result("bracket.s01", flux);
    ASSERT_EQ(openStudy(s), 0) << reportText();
    // A ".d" file whose keyword is "temperatures" is listed as TEMP.N, so no D.N appears.
    EXPECT_EQ(datasetIndex("D.N:1"), -1);
    const std::vector<float> t = read("TEMP.N:1");
    ASSERT_EQ(t.size(), 27u);
    EXPECT_EQ(t[3], 40.0f);
    EXPECT_EQ(t[26], 270.0f);
    const std::vector<float> grad = read("TEMP_GRAD.EL:1");
    const std::vector<float> heat = read("HEAT_FLUX.EL:1");
    ASSERT_EQ(grad.size(), 81u);
    ASSERT_EQ(heat.size(), 81u);
    EXPECT_EQ(grad[3 * 5 + 2], 3.0f);
    EXPECT_EQ(heat[3 * 5], static_cast<float>(s.elements[0].nodes[5]));
    close();

    // A keyword at byte 4 makes a binary file; anywhere else nothing.
    Study b = study();
    // A swapped binary study. Its displacement file carries a label and the value 12.5, which a
    // modal analysis lists as the Frequency attribute.
    b.swap = true;
    b.binaryNeu = true;
    b.analysisLines = {"Modal Analysis \"static1\"", ""};
    Records disp;
    for (const auto& n : b.nodes)
        disp.push_back({n.id, {1.0f, 2.0f, n.id * 1.0f}});
    b.result("bracket.d01", b.nodeBinary("displacements", 10, 30, 9, 12.5f, "First mode", disp));
    // The keyword "velocities" is not at the start of this text, so the file is neither text nor
    // binary and no V.N is listed.
    b.result("bracket.v01", "xvelocities 0 0 0 0 0\n");
    ASSERT_EQ(openStudy(b), 0) << reportText();
    EXPECT_EQ(datasetIndex("V.N:1"), -1);
    const int index = datasetIndex("D.N:1");
    ASSERT_NE(index, -1);
    EXPECT_EQ(attribute("D.N:1", "Label"), "First mode");
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    int count = 0;
    vdm_LibraryGetNumAttributes(library, index, &count);
    bool frequency = false;
    // The Frequency attribute is found by scanning the dataset's attributes by name, since its
    // place among them is not fixed.
    for (int a = 0; a < count; ++a) {
        char name[256];
        int length = 0, type = 0;
        vdm_LibraryInqAttribute(library, index, a, name, &length, &type);
        if (std::string(name) == "Frequency") {
            float value = 0;
            vdm_LibraryGetAttValue(library, index, a, &value);
            EXPECT_EQ(value, 12.5f);
            frequency = true;
        }
    }
    EXPECT_TRUE(frequency);
    const std::vector<float> d = read("D.N:1");
    ASSERT_EQ(d.size(), 81u);
    // The third component of node place 26 is its id, 27. The first component is 1, as written.
    EXPECT_EQ(d[3 * 26 + 2], 27.0f);
    EXPECT_EQ(d[3 * 26], 1.0f);
}

TEST_F(MechanicaResultTest, StepFoldersAndTheStopRule)
{
    // A large-deformation study lists its states from step folders: (step, state).
    Study s = study();
    s.analysisLines = {"Static Analysis \"static1\"", "Large Deformation Analysis"};
    Records disp;
    for (const auto& n : s.nodes)
        disp.push_back({n.id, {1, 2, 3}});
    // Step folders list each state as D.N:step:state. Steps 1, 2 and 100 are listed but step 101
    // is not.
    for (const char* name : {"step0001/bracket.d01", "step0002/bracket.d01", "step0100/bracket.d01",
                             "step0101/bracket.d01", "bracket.d01"})
        s.result(name, s.nodeText("displacements", 0, disp));
    ASSERT_EQ(openStudy(s), 0) << reportText();
    EXPECT_NE(datasetIndex("D.N:1:1"), -1);
    EXPECT_NE(datasetIndex("D.N:2:1"), -1);
    EXPECT_NE(datasetIndex("D.N:100:1"), -1);
    EXPECT_EQ(datasetIndex("D.N:101:1"), -1);
    // The data source names the step folder with the file.
    EXPECT_EQ(attribute("D.N:2:1", "DataSource"), "step0002/bracket.d01");
    close();

    // States 1 and 150 are listed; state 350, after the states 200 to 299 without files, is not.
    Study t = study();
    // Gaps of numbers do not all end the listing: state 150 is found after states 2 to 149, but
    // state 350 is not, after states 200 to 299.
    for (const char* name : {"bracket.d01", "bracket.d150", "bracket.d350"})
        t.result(name, t.nodeText("displacements", 0, disp));
    ASSERT_EQ(openStudy(t), 0) << reportText();
    EXPECT_NE(datasetIndex("D.N:1"), -1);
    EXPECT_NE(datasetIndex("D.N:150"), -1);
    EXPECT_EQ(datasetIndex("D.N:350"), -1);
    close();

    // State numbering of an appended study: the offsets are added.
    vdm_DataFunSetParams(m_df, 0, 10, 0, 0);
    ASSERT_EQ(openStudy(t), 0) << reportText();
    EXPECT_NE(datasetIndex("D.N:11"), -1);
}

// A binary stress file read by blocks: beams, shells and solids, each a list of (element
// id, node id) entries and the values of its items, one per entry.
std::string BlockFile(bool wide, bool swap, const std::vector<std::vector<std::pair<int, int>>>& blocks,
                      const std::vector<std::vector<int>>& items)
{
    Words w;
    w.swap = swap;
    w.I(8);
    w.Text("stresses", 2);
    for (int i = 3; i < 7; ++i)
        w.I(0);
    w.Text("Block stresses", 20);
    // Header: the blocks, then the items.
    int numitems = 0;
    for (const auto& list : items)
        numitems += static_cast<int>(list.size());
    // Header bytes: 27 leading words (108 bytes), three block entries of 16 or 8 bytes, a 4-byte
    // item count, and 16 or 12 bytes an item. With wide, one item and three blocks: 108 + 48 + 4 +
    // 16 = 176. Each block's (element, node) pairs take 8 bytes an entry, and each item's values 4
    // bytes an entry.
    const std::int64_t header = 27 * 4 + 3 * (wide ? 16 : 8) + 4 + numitems * (wide ? 16 : 12);
    std::int64_t at = header;
    std::vector<std::int64_t> blockpos;
    for (const auto& b : blocks) {
        blockpos.push_back(at);
        at += 8 * static_cast<std::int64_t>(b.size());
    }
    for (std::size_t b = 0; b < 3; ++b) {
        // (count, one more, 8-byte position) from version 26, (count, position) below.
        w.I(static_cast<int>(blocks[b].size()));
        if (wide) {
            w.I(0);
            w.L(blockpos[b]);
        } else {
            w.I(static_cast<int>(blockpos[b]));
        }
    }
    w.I(numitems);
    std::vector<std::pair<int, std::int64_t>> itempos;
    for (std::size_t b = 0; b < 3; ++b)
        for (int code : items[b]) {
            itempos.push_back({code, at});
            w.I(code);
            w.I(0);
            if (wide)
                w.L(at);
            else
                w.I(static_cast<int>(at));
            at += 4 * static_cast<std::int64_t>(blocks[b].size());
        }
    // The header written must match the computed size, or every position in it would point at the
    // wrong bytes.
    EXPECT_EQ(static_cast<std::int64_t>(w.bytes.size()), header);
    for (const auto& b : blocks)
        for (const auto& e : b) {
            w.I(e.first);
            w.I(e.second);
        }
    for (std::size_t b = 0; b < 3; ++b)
        for (int code : items[b])
            for (std::size_t i = 0; i < blocks[b].size(); ++i)
                w.F(static_cast<float>(b * 10000 + static_cast<std::size_t>(code) * 100 + i));
    return w.bytes;
}

TEST_F(MechanicaResultTest, BinaryElementFilesByBlocks)
{
    // The wide case uses version 27 unswapped, and the narrow one version 20 swapped.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "version 27" : "version 20");
        Study s = model();
        s.addElement(9, 1, 201, 20.0f); // a beam: one position in a 3-D model
        s.version = wide ? "Version M-030" : "Version 20.0 (Build 5)";
        s.binaryNeu = true;
        s.swap = !wide;
        s.analysisLines = {"Contact Analysis \"static1\"", ""};
        const auto& hex = s.elements[0].nodes;
        const auto& shell = s.elements[1].nodes;
        const auto& beam = s.elements[2].nodes;
        std::vector<std::vector<std::pair<int, int>>> blocks(3);
        for (int node : beam)
            blocks[0].push_back({9, node});
        for (int node : shell)
            blocks[1].push_back({8, node});
        // The solid's entries are written in reverse node order. The read must place them by node,
        // so output place p takes entry 26 - p.
        for (auto it = hex.rbegin(); it != hex.rend(); ++it) // the solid's nodes in another order
            blocks[2].push_back({7, *it});
        // The item codes per block: beam, then shell, then solid. The checks below show which ones
        // feed each output.
        const std::vector<std::vector<int>> items = {
            {16, 32},
            {52, 53, 54, 55, 56, 57, 46, 47, 48, 49, 50, 51, 40, 41, 42, 43, 44, 45, 34, 35, 36, 37, 38, 39, 68},
            {78, 79, 80, 81, 82, 83, 72, 73, 74, 75, 76, 77, 86, 88}};
        s.result("step0001/bracket.s01", BlockFile(wide, s.swap, blocks, items));
        ASSERT_EQ(openStudy(s), 0) << reportText();
        auto value = [](int block, int item, std::size_t entry) {
            return static_cast<float>(block * 10000 + item * 100 + static_cast<int>(entry));
        };
        const std::vector<float> stress = read("S.EL:1:1");
        // 27 solid, 18 shell (9 × 2) and 3 beam positions, six values each. The beam begins at 6 ×
        // 45 = 270.
        ASSERT_EQ(stress.size(), 6u * (27 + 18 + 3));
        // The solid stress takes items 78 to 83 with the middle two swapped, as kMap does for text
        // files. The shell takes items 52 to 57 for the bottom and 46 to 51 for the top.
        const int solidStress[6] = {78, 79, 81, 80, 82, 83};
        for (std::size_t p = 0; p < hex.size(); ++p)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(stress[6 * p + static_cast<std::size_t>(c)], value(2, solidStress[c], hex.size() - 1 - p));
        const int shellStress[2][6] = {{52, 53, 55, 54, 56, 57}, {46, 47, 49, 48, 50, 51}};
        for (std::size_t p = 0; p < shell.size(); ++p)
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(stress[162 + 6 * p + static_cast<std::size_t>(c)], value(1, shellStress[0][c], p));
                EXPECT_EQ(stress[162 + 54 + 6 * p + static_cast<std::size_t>(c)], value(1, shellStress[1][c], p));
            }
        for (std::size_t p = 0; p < beam.size(); ++p) {
            EXPECT_EQ(stress[270 + 6 * p], value(0, 16, p));
            // A beam only fills its first stress component, from item 16. The other components and
            // its strain stay 0.
            EXPECT_EQ(stress[270 + 6 * p + 1], 0.0f);
        }
        const std::vector<float> strain = read("E.EL:1:1");
        ASSERT_EQ(strain.size(), stress.size());
        EXPECT_EQ(strain[6 * 4 + 2], value(2, 75, hex.size() - 1 - 4));
        EXPECT_EQ(strain[162 + 54 + 6 * 3 + 2], value(1, 37, 3));
        EXPECT_EQ(strain[270], 0.0f);
        const std::vector<float> sed = read("SE_DENSITY.EL:1:1");
        ASSERT_EQ(sed.size(), 27u + 9u + 3u);
        // The density takes item 86 for solids, 68 for shells and 32 for beams. Solid place 0
        // takes entry 26, from the reversed order.
        EXPECT_EQ(sed[0], value(2, 86, 26));
        EXPECT_EQ(sed[27 + 2], value(1, 68, 2));
        EXPECT_EQ(sed[36 + 1], value(0, 32, 1));
        // Contact pressure of a contact analysis: solids only.
        std::string contact;
        // The contact-pressure dataset is found by its prefix "PRES". Only solids get values, from
        // item 88, and shell places stay 0.
        for (const std::string& n : names())
            if (n.rfind("PRES", 0) == 0)
                contact = n;
        ASSERT_FALSE(contact.empty());
        const std::vector<float> pres = read(contact);
        ASSERT_EQ(pres.size(), 27u + 18u + 3u);
        EXPECT_EQ(pres[5], value(2, 88, 21));
        EXPECT_EQ(pres[27 + 4], 0.0f);
        close();
    }
}

// Below version 8 binary element files are read element by element: per element node its
// element, node and dimension class (structural) and the values.
TEST_F(MechanicaResultTest, BinaryElementFilesElementByElement)
{
    // A version below 8 reads binary element files record by record. A thermal file has one more
    // leading word (28 against 27), no dimension-class word, and 6 values a record instead of 38.
    for (const bool thermal : {false, true}) {
        SCOPED_TRACE(thermal ? "thermal" : "structural");
        Study s = study();
        s.version = "Version 7.5 (Build 3)";
        s.pnuValues = 10;
        s.pnuFormat = 0;
        s.binaryNeu = true;
        s.swap = true;
        if (thermal)
            s.analysisLines = {"Thermal Analysis \"static1\"", ""};
        Words w;
        w.swap = true;
        w.I(8);
        w.Text(thermal ? "fluxes" : "stresses", 2);
        for (int i = 3; i < (thermal ? 28 : 27); ++i)
            w.I(0);
        const auto& hex = s.elements[0].nodes;
        // The records are again written in reverse node order, and the values must still land at
        // their nodes.
        for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
            w.I(7);
            w.I(*it);
            if (!thermal)
                w.I(3);
            const std::vector<float> r = Record(7, *it);
            for (int i = 0; i < (thermal ? 6 : 38); ++i)
                w.F(r[static_cast<std::size_t>(i)]);
        }
        s.result("bracket.s01", w.bytes);
        ASSERT_EQ(openStudy(s), 0) << reportText();
        // "7.5" gives version 7.
        EXPECT_EQ(m_lib->version, 7);
        if (thermal) {
            const std::vector<float> grad = read("TEMP_GRAD.EL:1");
            const std::vector<float> heat = read("HEAT_FLUX.EL:1");
            ASSERT_EQ(grad.size(), 81u);
            // Thermal records give the gradient from values 0 to 2 and the flux from 3 to 5.
            EXPECT_EQ(grad[3 * 2 + 1], Record(7, hex[2])[1]);
            EXPECT_EQ(heat[3 * 26 + 2], Record(7, hex[26])[5]);
        } else {
            const std::vector<float> stress = read("S.EL:1");
            ASSERT_EQ(stress.size(), 6u * 27);
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(stress[6 * 10 + static_cast<std::size_t>(c)], Record(7, hex[10])[static_cast<std::size_t>(12 + kMap[c])]);
            EXPECT_EQ(read("SE_DENSITY.EL:1")[9], Record(7, hex[9])[34]);
        }
        close();
    }
}

TEST_F(MechanicaResultTest, HostileBlockHeadersEndTheRead)
{
    Study s = study();
    const std::vector<std::vector<std::pair<int, int>>> blocks = {{}, {}, {{7, 1}, {7, 2}}};
    std::string file = BlockFile(true, false, blocks, {{}, {}, {78}});
    // The solids' count far beyond the file.
    Words count;
    count.I(1 << 30);
    // Offset 27 × 4 + 2 × 16 = 140 is the third (solid) block's count in the wide header. Set to
    // 2^30, it is far beyond the file.
    file.replace(27 * 4 + 2 * 16, 4, count.bytes);
    s.result("bracket.s01", file);
    ASSERT_EQ(openStudy(s), 0) << reportText();
    const int index = datasetIndex("S.EL:1");
    ASSERT_NE(index, -1);
    // The output is filled with 1.0 before the read. Its first value ends as 0, so the output is
    // cleared before the block header is refused.
    std::vector<float> v(6 * 27, 1.0f);
    vdm_DataFunReadDataset(m_df, index, v.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_ReadStudy|12|Read from element result file\n");
    EXPECT_EQ(v[0], 0.0f);
}

TEST_F(MechanicaResultTest, VelocitiesWithRotationsAndThePollStep)
{
    Study s = study();
    s.analysisLines = {"Dynamic Time Analysis \"static1\"", ""};
    Records vel, rot;
    for (const auto& n : s.nodes) {
        vel.push_back({n.id, {1, 2, 3}});
        rot.push_back({n.id, {4, 5, 6}});
    }
    s.result("step0003/bracket.v01", s.nodeText("velocities", 0.25f, vel));
    // The "rotat vel" file with the .x extension gives the rotations that complete the velocities
    // to six components. Accelerations have no companion here and keep three.
    s.result("step0003/bracket.x01", s.nodeText("rotat vel", 0.25f, rot));
    s.result("step0004/bracket.w01", s.nodeText("accelerations", 0.5f, vel));
    // The poll function sees the progress; an interrupt after the first result file ends
    // the open without a report.
    struct Seen
    {
        std::vector<std::string> progress;
        bool stop = false;
    } seen;
    // The poll gets the library and its data pointer at progress points and records the progress
    // text. With stop set, it raises the interrupt once results are being read.
    vdm_RASLibSetPoll(m_lib, [](void* library, void* data) {
        auto* lib = static_cast<vdm_RASLib*>(library);
        auto* seen = static_cast<Seen*>(data);
        seen->progress.push_back(lib->progress);
        if (seen->stop && lib->phase == VDM_RASLIB_PHASE_RESULTS)
            lib->interrupt = 1;
    }, &seen);
    ASSERT_EQ(openStudy(s), 0) << reportText();
    EXPECT_EQ(seen.progress.back(), "step0004/bracket.w01");
    const std::vector<float> v = read("V.N:3:1");
    ASSERT_EQ(v.size(), 6u * 27);
    EXPECT_EQ(v[6 * 2 + 1], 2.0f);
    EXPECT_EQ(v[6 * 2 + 5], 6.0f);
    EXPECT_EQ(read("A.N:4:1").size(), 3u * 27);
    EXPECT_EQ(attribute("A.N:4:1", "DataSource"), "step0004/bracket.w01");
    close();
    // The interrupted open still answers 0 and reports nothing. Its last progress is the first
    // result file, and the step-4 accelerations are not listed.
    seen.stop = true;
    seen.progress.clear();
    ASSERT_EQ(openStudy(s), 0) << reportText();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(seen.progress.back(), "step0003/bracket.v01");
    EXPECT_EQ(datasetIndex("A.N:4:1"), -1);
    close();
}

} // namespace

} // namespace mechanica_result_test
