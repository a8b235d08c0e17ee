// The geometry of a state database: element classes and their shapes, degenerate solids,
// user ids in the order of their block, part names and user materials, ALE materials,
// 10-node tetrahedra and 20-node solids, SPH particles, and the refusal of every block that
// the file does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

namespace d3plot_model_test {

namespace {

using namespace d3test;
using I = std::vector<std::int64_t>;

// Twelve nodes: a unit cube's corners (1 .. 8) and four more along x.
void Nodes(Family& fam, int n = 12)
{
    // Node k takes x, y and z from bits 0, 1 and 2 of k, so nodes 1 .. 8 are the cube's corners;
    // from k = 8 on, k is added to x, so k = 9 gives (10, 0, 0).
    for (int k = 0; k < n; ++k)
        fam.reals({double(k & 1) + (k >= 8 ? k : 0), double((k >> 1) & 1), double((k >> 2) & 1)});
}

class D3plotModel : public D3plotLibFixture
{
};

TEST_F(D3plotModel, TheElementClassTableHasItsTwelveRows)
{
    // Row -1 and row VDM_D3DLIB_NUMCLASSES are both outside the table and give null.
    EXPECT_EQ(vdm_D3DLib_Class(-1), nullptr);
    EXPECT_EQ(vdm_D3DLib_Class(VDM_D3DLIB_NUMCLASSES), nullptr);
    // Seven of the rows are checked: their name, description, type, special and system values.
    const struct
    {
        int row;
        const char* name;
        const char* description;
        int type, special, system;
    } rows[] = {{0, "SOLID", "Solid", 1, 0, 0},       {1, "TSHELL", "Thick Shell", 1, 2, 0},
                {2, "SHELL", "Shell", 2, 0, -9},      {3, "BEAM", "Beam", 4, 0, -20},
                {7, "SEATBELT", "Seat Belt", 9, 7, -9}, {9, "SPH", "Lumped Mass", 13, 1, 0},
                {11, "DES", "Discrete Sphere", 13, 1, 0}};
    for (const auto& r : rows) {
        const vdm_D3DLibClass* k = vdm_D3DLib_Class(r.row);
        ASSERT_NE(k, nullptr);
        EXPECT_STREQ(k->name, r.name);
        EXPECT_STREQ(k->description, r.description);
        EXPECT_EQ(k->type, r.type);
        EXPECT_EQ(k->special, r.special);
        EXPECT_EQ(k->system, r.system);
    }
}

TEST_F(D3plotModel, EveryClassGetsItsShapeAndTheUserIdsFollowTheirBlock)
{
    Family fam;
    Control c;
    c[NUMNP] = 12;
    c[NEL8] = 3;
    c[NELT] = 1;
    c[NEL2] = 1;
    c[NEL4] = 2;
    c[NUMMAT8] = 1;
    // NARBS counts ten user-id header words, one id for each of the 12 nodes and seven ids for the
    // elements.
    c[NARBS] = 10 + 12 + 7;
    c.write(fam);
    Nodes(fam);
    fam.ints({1, 2, 3, 4, 4, 4, 4, 4, 1});  // tetrahedron
    fam.ints({1, 2, 3, 4, 5, 5, 6, 6, 1});  // wedge
    fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});  // hexahedron
    fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 2});  // thick shell
    // The beam joins nodes 9 and 10, takes 11 as its third node and has material 3.
    fam.ints({9, 10, 11, 0, 0, 3});         // beam
    // Shells end with material 4; a repeated fourth node makes a triangle.
    fam.ints({1, 2, 3, 3, 4});              // triangle
    fam.ints({1, 2, 4, 3, 4});              // quadrilateral
    // The ten header words, then the node ids 1001 .. 1012.
    fam.ints({12, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int k = 1; k <= 12; ++k)
        fam.i(1000 + k);
    // The ids follow the block's order (solids, beams, shells, thick shells), while the elements
    // are numbered solids, thick shell, beam, shells; so EID.E reads 11, 12, 13, 21, 31, 41, 42.
    fam.ints({11, 12, 13, 31, 41, 42, 21}); // solids, beams, shells, thick shells
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    EXPECT_EQ(readInts("ELEM.SHAP.E"), (std::vector<int>{4, 6, 7, 7, 1, 2, 3}));
    EXPECT_EQ(readInts("ELEM.SIZE.E"), (std::vector<int>{4, 6, 8, 8, 2, 3, 4}));
    // Degenerate solids lose their repeated nodes: the tetrahedron keeps 1 .. 4, the wedge comes
    // out reordered as 4, 3, 6, 1, 2, 5, and the triangle drops its repeated 3.
    EXPECT_EQ(readInts("ELEM.NODE.EL"), (std::vector<int>{1, 2, 3, 4,                  // tetrahedron
                                                         4, 3, 6, 1, 2, 5,            // wedge
                                                         1, 2, 4, 3, 5, 6, 8, 7,      // hexahedron
                                                         1, 2, 4, 3, 5, 6, 8, 7,      // thick shell
                                                         9, 10,                       // beam
                                                         1, 2, 3,                     // triangle
                                                         1, 2, 4, 3}));               // quadrilateral
    EXPECT_EQ(readInts("EID.E"), (std::vector<int>{11, 12, 13, 21, 31, 41, 42}));
    EXPECT_EQ(readInts("NID.N")[11], 1012);
    EXPECT_EQ(readInts("ELEM.TYPE.E"), (std::vector<int>{1, 1, 1, 1, 4, 2, 2}));
    EXPECT_EQ(readInts("ELEM.SPEC.E"), (std::vector<int>{0, 0, 0, 2, 0, 0, 0}));
    // The system values match the class table: -20 for the beam and -9 for the shells.
    EXPECT_EQ(readInts("ERS.CID.E"), (std::vector<int>{0, 0, 0, 0, -20, -9, -9}));
    // Each element's material is the last word of its record; with no user materials, the part ids
    // are the same numbers.
    EXPECT_EQ(readInts("MID.E"), (std::vector<int>{1, 1, 1, 2, 3, 4, 4}));
    EXPECT_EQ(readInts("PARTID.E"), (std::vector<int>{1, 1, 1, 2, 3, 4, 4}));
    // The family has no states, so there is no stress dataset.
    EXPECT_EQ(find("S.E:1"), -1);
}

TEST_F(D3plotModel, UserMaterialIdsNameThePartsOfThePartRecord)
{
    // The same database written in 4-byte and in 8-byte words.
    for (const int bytes : {4, 8}) {
        SCOPED_TRACE(bytes);
        Family fam(Format{bytes, false, 0});
        Control c;
        c[NUMNP] = 8;
        c[NEL4] = 2;
        c[NUMMAT4] = 2;
        c[NARBS] = 16 + 8 + 2 + 3 * 2;
        c.write(fam);
        Nodes(fam, 8);
        fam.ints({1, 2, 4, 3, 1});
        fam.ints({5, 6, 8, 7, 2});
        fam.ints({-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}); // NSORT < 0, NMMAT 2
        for (int k = 1; k <= 8; ++k)
            fam.i(k);
        fam.ints({71, 72});
        fam.ints({600, 500, 0, 0, 0, 0}); // user material ids, then what is passed over
        fam.endMarker();
        fam.partNames({{500, "right side"}, {600, "left side, a name of exactly seventy-two characters ...."}});
        // Closes the last pass's database; on the first pass nothing is open, and the flag and
        // reports are cleared either way.
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
        ASSERT_EQ(open(fam, "m" + std::to_string(bytes)), 0);
        // Element materials 1 and 2 map through the user material list to 600 and 500.
        EXPECT_EQ(readInts("PARTID.E"), (std::vector<int>{600, 500}));
        EXPECT_EQ(readInts("MID.E"), (std::vector<int>{600, 500}));
        EXPECT_EQ(readInts("PARTNAME.ID.T"), (std::vector<int>{500, 600}));
        const std::vector<int> words = readInts("PARTNAME.T");
        // Two names fill 40 four-byte words, 80 bytes each, so the second name begins at byte 80.
        ASSERT_EQ(words.size(), 40u);
        const char* text = reinterpret_cast<const char*>(words.data());
        EXPECT_EQ(std::string(text), "right side");
        EXPECT_STREQ(text + 80, "left side, a name of exactly seventy-two characters ....");
    }
}

TEST_F(D3plotModel, AleMaterialsMarkTheirSolidsUnlessTheWordHoldsFourBlanks)
{
    // The ALE word holds the value the test's name calls four blanks in one pass and 1 in the
    // other; only with 1 does a list follow, naming material 2.
    for (const std::int64_t ale : {0x20202020LL, 1LL}) {
        Family fam;
        Control c;
        c[NUMNP] = 8;
        c[NEL8] = 2;
        c[NUMMAT8] = 2;
        c[IALEMAT] = ale;
        c.write(fam);
        if (ale == 1)
            fam.i(2); // the ALE material
        Nodes(fam, 8);
        fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});
        fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 2});
        fam.endMarker();
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
        ASSERT_EQ(open(fam, "a" + std::to_string(ale)), 0);
        // Only solid 2, of material 2, is marked special, and only when the word is 1.
        EXPECT_EQ(readInts("ELEM.SPEC.E"), (std::vector<int>{0, ale == 1 ? 1 : 0}));
    }
}

TEST_F(D3plotModel, TenNodeTetrahedraAndTwentyNodeSolidsTakeTheirExtraNodes)
{
    Family tets;
    Control c;
    c[NUMNP] = 12;
    // A negative NEL8 announces ten-node tetrahedra: two solids whose two extra nodes each follow
    // the solids block.
    c[NEL8] = -2;
    c[NUMMAT8] = 1;
    c.write(tets);
    Nodes(tets);
    tets.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
    tets.ints({2, 3, 4, 5, 6, 7, 8, 9, 1});
    // Element 1 gets the extra nodes 11 and 12, element 2 gets 10 and 11.
    tets.ints({11, 12, 10, 11});
    tets.endMarker();
    ASSERT_EQ(open(tets, "tets"), 0);
    EXPECT_EQ(readInts("ELEM.SHAP.E"), (std::vector<int>{4, 4}));
    // Each tetrahedron keeps its first seven written nodes, then its second extra node, then its
    // eighth node, then its first extra node: 1 .. 7, 12, 8, 11 for element 1.
    EXPECT_EQ(readInts("ELEM.NODE.EL"),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 12, 8, 11, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10}));
    vdm_DataFunClose(m_df);

    Family hexes;
    Control h;
    h[NUMNP] = 20;
    h[NEL8] = 2;
    h[NUMMAT8] = 1;
    // Two extra header words follow the control words.
    h[EXTRA] = 2;
    h.write(hexes);
    hexes.ints({1, 0}); // NEL20, then a word passed over
    Nodes(hexes, 20);
    hexes.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});
    hexes.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});
    // Element 2 followed by its twelve extra nodes 9 .. 20; element 1 keeps eight nodes, so
    // element 2 starts at index 8 and its twentieth node, at 8 + 19, is 20.
    hexes.ints({2, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    hexes.endMarker();
    // On failure the message shows the last report's name and detail.
    ASSERT_EQ(open(hexes, "hexes"), 0) << (reports().empty() ? "" : reports().back().name + " " + reports().back().detail);
    EXPECT_EQ(readInts("ELEM.SIZE.E"), (std::vector<int>{8, 20}));
    EXPECT_EQ(readInts("ELEM.NODE.EL")[8 + 19], 20);
}

TEST_F(D3plotModel, SphParticlesArePointElementsAfterTheOthers)
{
    Family fam;
    Control c;
    c[NUMNP] = 10;
    c[NEL8] = 1;
    c[NUMMAT8] = 1;
    // Two SPH particles, whose flag words follow the control words.
    c[NMSPH] = 2;
    c.write(fam);
    fam.ints({3, 1, 1}); // two flags: radius and pressure
    Nodes(fam, 10);
    fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});
    // The particles sit at nodes 9 and 10, after the solid.
    fam.ints({9, 2, 10, 2});
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    // One solid plus two particles make three elements.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(readInts("ELEM.SHAP.E"), (std::vector<int>{7, 0, 0}));
    // The particles take shape 0, type 13 and special 1, as in the class table's SPH row.
    EXPECT_EQ(readInts("ELEM.TYPE.E"), (std::vector<int>{1, 13, 13}));
    EXPECT_EQ(readInts("ELEM.SPEC.E"), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(readInts("ELEM.NODE.EL"), (std::vector<int>{1, 2, 4, 3, 5, 6, 8, 7, 9, 10}));
}

TEST_F(D3plotModel, ADatabaseThatDoesNotHoldItsBlocksIsRefused)
{
    const struct
    {
        const char* name;
        // Only these control words are set; every other word keeps its default.
        std::vector<std::pair<Word, std::int64_t>> words;
        // Words written between the control words and the padding.
        I blocks; // after the control words
        int code;
        const char* detail;
    } cases[] = {
        {"no nodes", {{NUMNP, 0}, {NEL8, 1}}, {}, SYS_ERROR_OPERATION, "Number of nodes is zero"},
        {"no elements", {{NUMNP, 8}}, {}, SYS_ERROR_OPERATION, "Number of elements is zero"},
        {"negative count", {{NUMNP, 8}, {NEL4, -2}}, {}, SYS_ERROR_FORMAT, "Negative count in the control words"},
        {"nodes beyond the file", {{NUMNP, 100000000}, {NEL8, 1}, {NV3D, 7}}, {}, SYS_ERROR_FORMAT, "Geometry exceeds the file"},
        {"shells beyond the file", {{NUMNP, 1}, {NEL4, 2000000000}}, {0, 0, 0}, SYS_ERROR_FORMAT,
         "Geometry exceeds the file"},
        {"SPH particles beyond the file", {{NUMNP, 1}, {NEL2, 1}, {NMSPH, 500000000}}, {}, SYS_ERROR_FORMAT,
         "Geometry exceeds the file"},
        {"airbag particles beyond the file", {{NUMNP, 1}, {NEL2, 1}, {NPEFG, 1000000}},
         {1, 0, 400000000, 0, 0, 0, 0, 0, 0}, SYS_ERROR_FORMAT, "Geometry exceeds the file"},
        {"node out of range", {{NUMNP, 1}, {NEL2, 1}}, {0, 0, 0, 1, 99, 1, 0, 0, 1}, SYS_ERROR_OPERATION,
         "Undefined element connection, element= 1, index= 1, node= 99"},
        {"node zero", {{NUMNP, 1}, {NEL2, 1}}, {0, 0, 0, 0, 1, 1, 0, 0, 1}, SYS_ERROR_OPERATION,
         "Undefined element connection, element= 1, index= 1, node= 0"},
        {"twelve SPH flags", {{NUMNP, 1}, {NEL2, 1}, {NMSPH, 1}}, {13, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         SYS_ERROR_FORMAT, "More than eleven SPH flags"},
        {"eleven airbag records", {{NUMNP, 1}, {NEL2, 1}, {NPEFG, 1000000}}, {11}, SYS_ERROR_FORMAT,
         "More than ten airbag records"},
        {"shell words short of the stresses", {{NUMNP, 1}, {NEL4, 1}, {MAXINT, 3}, {IOSHL1, 1000}, {NV2D, 20}},
         {0, 0, 0, 1, 1, 1, 1, 1}, SYS_ERROR_FORMAT, "Shell words do not hold the output the header announces"},
        {"solid words short", {{NUMNP, 1}, {NEL8, 1}, {NV3D, 6}}, {}, SYS_ERROR_FORMAT,
         "Solid words do not hold the output the header announces"},
        {"beam words short", {{NUMNP, 1}, {NEL2, 1}, {NV1D, 5}}, {}, SYS_ERROR_FORMAT,
         "Beam words do not hold the beam resultants"},
        {"user ids short", {{NUMNP, 1}, {NEL2, 1}, {NARBS, 11}}, {0, 0, 0, 1, 1, 1, 0, 0, 1}, SYS_ERROR_FORMAT,
         "User id block shorter than its contents"},
        {"extra words beyond the file", {{NUMNP, 1}, {NEL2, 1}, {EXTRA, 1000}}, {}, SYS_ERROR_FORMAT,
         "Extra header words"},
        {"20-node solids beyond the solids", {{NUMNP, 1}, {NEL8, 1}, {NV3D, 7}, {EXTRA, 1}}, {5}, SYS_ERROR_FORMAT,
         "Number of 20-node solids"},
        // Counts of words that no database of this size can hold: those whose sums overflowed
        // 32 bits where the element words are checked, and their like.
        {"extra words per shell point at the integer limit", {{NUMNP, 1}, {NEL4, 1}, {MAXINT, 3}, {NV2D, 40},
         {NEIPS, 2147483647}}, {0, 0, 0, 1, 1, 1, 1, 1}, SYS_ERROR_FORMAT, "Control word counts exceed the database"},
        {"extra words per solid at the integer limit", {{NUMNP, 1}, {NEL8, 1}, {NV3D, 7}, {NEIPH, 2147483647}}, {},
         SYS_ERROR_FORMAT, "Control word counts exceed the database"},
        {"global variables at the integer limit", {{NUMNP, 1}, {NEL2, 1}, {NV1D, 6}, {NGLBV, 2147483647}}, {},
         SYS_ERROR_FORMAT, "Control word counts exceed the database"},
        {"shell points at the integer limit", {{NUMNP, 1}, {NEL4, 1}, {MAXINT, 2147483647}, {NV2D, 40}},
         {0, 0, 0, 1, 1, 1, 1, 1}, SYS_ERROR_FORMAT, "Control word counts exceed the database"},
        {"element words per state beyond the database", {{NUMNP, 1}, {NEL4, 2}, {NV2D, 90}},
         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, SYS_ERROR_FORMAT, "Element words per state exceed the database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Family fam;
        Control control;
        for (const auto& w : c.words)
            control[w.first] = w.second;
        // Each case is its control words, its blocks, then 16 zero words.
        control.write(fam);
        fam.ints(c.blocks);
        fam.ints(I(16, 0));
        // The member's name is taken from the case's index in the table, so every case writes its
        // own files.
        EXPECT_EQ(open(fam, std::string("r") + std::to_string(&c - cases)), c.code);
        // Every refusal is reported from the LS-DYNA open with the case's code and detail.
        expectReport("vdm_D3DLib_OpenLSTC3D", c.code, c.detail);
        // Clears what a refused open left, so each case starts from a closed library and no
        // reports.
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
    }
}

} // namespace

} // namespace d3plot_model_test
