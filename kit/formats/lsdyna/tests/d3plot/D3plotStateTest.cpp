// The states of a state database: the time word test, state attributes and numbering, and
// every result's values taken from the right words: shell points in their delivery order,
// resultants, thickness, strains and energy, rigid shells at the fill, deletion flags in the
// kit's order, fluid groups, complex pairs, thermal databases, SPH particles, airbag particles
// and the blocks of the multi-solver extension.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

namespace d3plot_state_test {

namespace {

using namespace d3test;
using I = std::vector<std::int64_t>;

// The value a generated element word holds: state n, element k (from 0), word j (from 0).
double W(int n, int k, int j)
{
    // Each generated word names its own place: state 1, element 1, word 9 gives 1109. A value read
    // back therefore shows which file word it came from. The values used here are small enough to
    // be exact in a float.
    return n * 1000 + k * 100 + j;
}

// Writes n nodes of three reals each (x = k, y = k % 3, z = 0). It serves both the geometry's
// coordinates and a state's coordinate block, so node 1's x and y both read 1.0.
void Nodes(Family& fam, int n)
{
    for (int k = 0; k < n; ++k)
        fam.reals({double(k), double(k % 3), 0.0});
}

// Compares by bits because the all-ones fill is a NaN, and a NaN never compares equal as a float.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class D3plotState : public D3plotLibFixture
{
};

TEST_F(D3plotState, ShellResultsComeFromTheirWordsWithThePointsInDeliveryOrder)
{
    // Each case gives the shell point count, whether the 12 strain words follow, and the delivery
    // order. Delivered point q comes from file point order[q].
    const struct
    {
        int maxint;
        bool strains;
        std::vector<int> order;
    } cases[] = {{3, true, {1, 0, 2}}, {5, false, {1, 2, 0, 3, 4}}, {2, false, {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxint);
        const int P = 7; // six stresses and the plastic strain
        // The shell's words are the points, 8 resultants, then thickness, two history words and
        // the energy, with the strains placed before the energy. For example, maxint 3 with
        // strains gives 21 + 8 + 4 + 12 = 45 words.
        const int nv2d = c.maxint * P + 8 + 4 + (c.strains ? 12 : 0);
        Family fam;
        Control h;
        h[NUMNP] = 4;
        h[NEL4] = 2;
        h[NUMMAT4] = 1;
        h[MAXINT] = c.maxint;
        h[IOSHL1] = h[IOSHL2] = h[IOSHL3] = h[IOSHL4] = 1000;
        h[NV2D] = nv2d;
        h.write(fam);
        Nodes(fam, 4);
        // Two shells of four nodes and a material each: {1,2,3,4,1} and {1,2,4,3,1}.
        fam.ints({1, 2, 3, 4, 1, 1, 2, 4, 3, 1});
        // The time word starts state 1. Each shell's nv2d words follow in element order.
        fam.r(0.5);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < nv2d; ++j)
                fam.r(W(1, k, j));
        fam.endMarker();
        // Closes the previous case's database and reads its error state, and clearReports drops
        // its reports. Without this, the earlier case's state could show up in this case's open.
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
        // Each case opens under its own name.
        ASSERT_EQ(open(fam, "s" + std::to_string(c.maxint)), 0);
        const std::vector<float> s = read("S.E:1");
        const std::vector<float> eps = read("E.[EQUIV,PLAST].E:1");
        const std::vector<float> sfm = read("SFM.E:1");
        const std::vector<float> thickness = read("THICKNESS.E:1");
        const std::vector<float> sdv = read("SDV.[SHELL].E:1");
        const std::vector<float> energy = read("SE.E:1");
        ASSERT_EQ(s.size(), 2u * 6 * c.maxint);
        ASSERT_EQ(eps.size(), 2u * c.maxint);
        EXPECT_EQ(textAttribute("S.E:1", "Link.Section"), "ELEM.SECT.E");
        const std::vector<int> sections = readInts("ELEM.SECT.E");
        // The first section entry packs 3 (up to three points) or 4 in the high byte with the
        // point count. For example, maxint 5 gives (4 << 24) | 5.
        EXPECT_EQ(sections[0], ((c.maxint <= 3 ? 3 : 4) << 24) | c.maxint);
        for (int k = 0; k < 2; ++k) {
            for (int q = 0; q < c.maxint; ++q) {
                for (int j = 0; j < 6; ++j)
                    EXPECT_EQ(s[6 * (c.maxint * k + q) + j], W(1, k, c.order[q] * P + j));
                EXPECT_EQ(eps[c.maxint * k + q], W(1, k, c.order[q] * P + 6));
            }
            const int g = c.maxint * P;
            // The first three delivered resultants come from file words g + 5, g + 6 and g + 7,
            // and the remaining five from g + 0 to g + 4.
            const int resultants[8] = {5, 6, 7, 0, 1, 2, 3, 4};
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(sfm[8 * k + j], W(1, k, g + resultants[j]));
            EXPECT_EQ(thickness[k], W(1, k, g + 8));
            EXPECT_EQ(sdv[2 * k], W(1, k, g + 9));
            EXPECT_EQ(sdv[2 * k + 1], W(1, k, g + 10));
            // The energy sits after the 12 strain words when they are present, so with strains it
            // is word g + 23.
            EXPECT_EQ(energy[k], W(1, k, g + 11 + (c.strains ? 12 : 0)));
        }
        if (c.strains) {
            const std::vector<float> e = read("E.E:1");
            ASSERT_EQ(e.size(), 2u * 12);
            // The strains link to a second section table, whose entry at index 1 is (2 << 24) | 2.
            EXPECT_EQ(textAttribute("E.E:1", "Link.Section"), "ELEM.SECT.E:1");
            EXPECT_EQ(textAttribute("E.E:1", "StrainType"), "Tensor");
            EXPECT_EQ(readInts("ELEM.SECT.E:1")[1], (2 << 24) | 2);
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 12; ++j)
                    EXPECT_EQ(e[12 * k + j], W(1, k, c.maxint * P + 11 + j));
        } else {
            EXPECT_EQ(find("E.E:1"), -1);
        }
    }
}

TEST_F(D3plotState, RigidShellsKeepTheFillAndTheUndefinedModeMarksEverySlotWithoutData)
{
    // Runs once with mode 1 off and once with it on. This checks what a slot without file data
    // reads as.
    for (const int undefined : {0, 1}) {
        SCOPED_TRACE(undefined);
        Family fam;
        Control h;
        h[NDIM] = 5;
        h[NUMNP] = 8;
        h[NEL8] = 1;
        h[NUMMAT8] = 1;
        h[NV3D] = 7;
        h[NEL4] = 3;
        h[NUMMAT4] = 2;
        h[MAXINT] = 1;
        h[IOSHL1] = h[IOSHL2] = h[IOSHL3] = 1000;
        // One shell point of 7 words plus the 8 resultants, so 15 words per non-rigid shell.
        h[NV2D] = 7 + 8;
        h.write(fam);
        // Written only because NDIM is 5. The test relies on this record making material 2 rigid.
        fam.ints({1, 2, 1, 20}); // one rigid shell; material 2 is rigid
        Nodes(fam, 8);
        fam.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
        // Three shells, the middle one of material 2. Overall it is element 2, the rigid one.
        fam.ints({1, 2, 3, 4, 1, 1, 2, 3, 4, 2, 1, 2, 3, 4, 1});
        fam.r(1.0);
        for (int j = 0; j < 7; ++j)
            fam.r(W(1, 0, j));
        // The rigid shell (element 2) has no words in the state. Only elements 1 and 3 get their
        // 15 words, right after the solid's 7.
        for (const int k : {1, 3})
            for (int j = 0; j < 15; ++j)
                fam.r(W(1, k, j));
        fam.endMarker();
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
        // With mode 1 set, a slot without data reads as all-ones bits (0xFFFFFFFF); otherwise it
        // reads as zero, as checked below.
        vdm_DataFunSetMode(m_df, 1, undefined);
        ASSERT_EQ(open(fam, "r" + std::to_string(undefined)), 0);
        const std::vector<float> s = read("S.E:1");
        ASSERT_EQ(s.size(), 4u * 6);
        const std::uint32_t fill = undefined ? 0xFFFFFFFFu : 0u;
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(s[j], W(1, 0, j));
            EXPECT_EQ(s[6 + j], W(1, 1, j));
            EXPECT_EQ(Bits(s[12 + j]), fill) << "the rigid shell";
            EXPECT_EQ(s[18 + j], W(1, 3, j));
        }
        const std::vector<float> sfm = read("SFM.E:1");
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(Bits(sfm[j]), fill) << "the solid has no resultants";
        // Delivered resultant 3 is the shell's first resultant word, g = 7 with one point, so it
        // comes from file word 7.
        EXPECT_EQ(sfm[8 + 3], W(1, 1, 7));
    }
}

TEST_F(D3plotState, DeletionFlagsComeInTheKitOrderAndMarkDeletedElements)
{
    Family fam;
    Control h;
    h[NUMNP] = 4;
    h[NEL8] = 1;
    h[NUMMAT8] = 1;
    h[NEL2] = 1;
    h[NUMMAT2] = 1;
    h[NEL4] = 2;
    h[NUMMAT4] = 1;
    // Below -10000, the state ends with one deletion flag per element: 1 + 2 + 1 = 4 words. No
    // element has result words.
    h[MAXINT] = -10000 - 2;
    h.write(fam);
    Nodes(fam, 4);
    // A degenerate solid (nodes 1,2,3,4,4,4,4,4) of material 1, then the beam's six words and the
    // two shells.
    fam.ints({1, 2, 3, 4, 4, 4, 4, 4, 1});
    fam.ints({1, 2, 3, 0, 0, 1});
    fam.ints({1, 2, 3, 4, 1, 1, 2, 4, 3, 1});
    fam.r(1.0);
    fam.reals({1.0, 0.0, 1.0, 1.0}); // solid alive, shells deleted and alive, beam alive
    fam.endMarker();
    ASSERT_EQ(open(fam, "elements"), 0);
    // The file's flags lie in the order solid, shells, beam: {1, 0, 1, 1}. The kit's order solid,
    // beam, shell, shell gives {1, 1, 0, 1}. A flag of 0 marks deletion, so the result is {0, 0,
    // 1, 0}.
    EXPECT_EQ(read("DELETED.E:1"), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));

    Family nodes;
    Control n = h;
    // Between -10000 and 0, the state holds one deletion word per node instead: numnp = 4 words.
    n[MAXINT] = -2;
    n.write(nodes);
    Nodes(nodes, 4);
    nodes.ints({1, 2, 3, 4, 4, 4, 4, 4, 1});
    nodes.ints({1, 2, 3, 0, 0, 1});
    nodes.ints({1, 2, 3, 4, 1, 1, 2, 4, 3, 1});
    nodes.r(1.0);
    nodes.reals({1.0, 0.0, 1.0, 1.0});
    nodes.endMarker();
    vdm_DataFunClose(m_df);
    ASSERT_EQ(open(nodes, "nodes"), 0);
    // Node flags come out as they stand in the file, unlike element flags, which are inverted.
    EXPECT_EQ(read("DELETED.N:1"), (std::vector<float>{1.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(find("DELETED.E:1"), -1);
}

// Nine beams without element output, and states of coordinates; the second state's time word
// is the given word.
Family TimedFamily(std::int64_t secondTimeBits, int nglbv)
{
    Family fam;
    Control h;
    // The beam has no result words (NV1D stays 0). A state is thus the time, the globals and 2 × 3
    // coordinates.
    h[NUMNP] = 2;
    h[NEL2] = 1;
    h[NUMMAT2] = 1;
    h[IU] = 1;
    h[NGLBV] = nglbv;
    h.write(fam);
    Nodes(fam, 2);
    fam.ints({1, 2, 2, 0, 0, 1});
    fam.r(0.0);
    for (int g = 0; g < nglbv; ++g)
        fam.r(10 + g);
    Nodes(fam, 2);
    // Writes the raw integer in the time slot so that the caller picks its exact bits.
    fam.i(secondTimeBits);
    for (int g = 0; g < nglbv; ++g)
        fam.r(20 + g);
    Nodes(fam, 2);
    fam.endMarker();
    return fam;
}

TEST_F(D3plotState, ATimeWordThatReadsAsASmallIntegerEndsTheScan)
{
    // The bits of integer 5 read as a tiny real. The open then reports a format error while
    // keeping state 1.
    ASSERT_EQ(open(TimedFamily(5, 1), "int"), SYS_ERROR_FORMAT);
    expectReport("vdm_D3DLib_OpenLSTC3D", SYS_ERROR_FORMAT, "Time word");
    EXPECT_GE(find("X.N:1"), 0) << "the state before stays";
    EXPECT_EQ(find("X.N:2"), -1);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << "the library stayed open";

    float t = 0.25f;
    // The bit pattern of 0.25f makes a real time word. Its eight globals also supply the six
    // attributes below.
    std::int32_t bits;
    std::memcpy(&bits, &t, 4);
    ASSERT_EQ(open(TimedFamily(bits, 8), "real"), 0);
    EXPECT_FLOAT_EQ(attribute("X.N:1", "Time"), 0.0f);
    EXPECT_FLOAT_EQ(attribute("X.N:2", "Time"), 0.25f);
    // The first six globals become these attributes in this order. State 2's globals are 20 + g,
    // so they read 20 to 25.
    const char* names[] = {"KineticEnergy", "StrainEnergy", "TotalEnergy", "XMomentum", "YMomentum", "ZMomentum"};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(attribute("X.N:2", names[k]), 20.0f + k) << names[k];
}

TEST_F(D3plotState, GlobalVariablesCutShortFailTheScan)
{
    Family fam = TimedFamily(0, 4);
    // The member's tail is state 2's 4 globals, 6 coordinates and the end marker, 11 words.
    // Cutting them and keeping 2 words back ends the member just before the third global.
    fam.members[0].resize(fam.members[0].size() - 4 * (4 + 2 * 3 + 1) + 4 * 2); // the second state's third global
    ASSERT_EQ(open(fam), SYS_ERROR_FORMAT);
    expectReport("vdm_D3DLib_OpenLSTC3D", SYS_ERROR_FORMAT, "Global variables");
    EXPECT_GE(find("X.N:1"), 0);
}

TEST_F(D3plotState, EigenvalueDatabasesGiveFrequenciesAndNumberingFollowsTheParameters)
{
    Family fam = TimedFamily(0, 3);
    // FILETYPE 11 in the header.
    const std::string eleven = IntWord(11, Format{});
    // Overwrites the word at index 11, bytes 44 to 47.
    fam.members[0].replace(11 * 4, 4, eleven);
    // With these parameters, the two states are numbered 11 and 12 and carry a Frequency from
    // their time words. With the first parameter at 1, they become 10 and 11.
    vdm_DataFunSetParams(m_df, 0, 10, 0, 0);
    ASSERT_EQ(open(fam), 0);
    EXPECT_EQ(find("X.N:1"), -1);
    EXPECT_FLOAT_EQ(attribute("X.N:11", "Frequency"), 0.0f);
    EXPECT_TRUE(std::isnan(attribute("X.N:11", "Time")));
    EXPECT_GE(find("X.N:12"), 0);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetParams(m_df, 1, 10, 0, 0);
    ASSERT_EQ(open(fam), 0);
    EXPECT_GE(find("X.N:10"), 0);
    EXPECT_GE(find("X.N:11"), 0);
}

TEST_F(D3plotState, FluidGroupsNameTheirVolumeFractionsByPhaseWhenThereAreSeveral)
{
    // One group or -2 (two phases). Two phases need six words after the seven solid words instead
    // of three.
    for (const int groups : {1, -2}) {
        SCOPED_TRACE(groups);
        const int nv3d = 7 + (groups < 0 ? 6 : 3);
        Family fam;
        Control h;
        h[NUMNP] = 8;
        h[NEL8] = 1;
        h[NUMMAT8] = 1;
        h[NV3D] = nv3d;
        h[NEIPH] = nv3d - 7;
        h[NUMFLUID] = groups;
        h.write(fam);
        Nodes(fam, 8);
        fam.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
        fam.r(1.0);
        for (int j = 0; j < nv3d; ++j)
            fam.r(W(1, 0, j));
        fam.endMarker();
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        ASSERT_EQ(open(fam, "f" + std::to_string(groups + 2)), 0);
        // The density is always word 7.
        EXPECT_EQ(read("DENS.[FLUID].E:1"), std::vector<float>{float(W(1, 0, 7))});
        if (groups == 1) {
            EXPECT_EQ(read("VOF.E:1"), std::vector<float>{float(W(1, 0, 8))});
            EXPECT_EQ(read("DOM_FLUID_PHASE.E:1"), std::vector<float>{float(W(1, 0, 9))});
            EXPECT_EQ(find("MASS.E:1"), -1);
        } else {
            // With several phases, each volume fraction and mass is named by its phase: VOFs in
            // words 8 and 9, the dominant phase in 10, and masses in 11 and 12.
            EXPECT_EQ(read("VOF.[Phase=1].E:1"), std::vector<float>{float(W(1, 0, 8))});
            EXPECT_EQ(read("VOF.[Phase=2].E:1"), std::vector<float>{float(W(1, 0, 9))});
            EXPECT_EQ(read("DOM_FLUID_PHASE.E:1"), std::vector<float>{float(W(1, 0, 10))});
            EXPECT_EQ(read("MASS.[Phase=1].E:1"), std::vector<float>{float(W(1, 0, 11))});
            EXPECT_EQ(read("MASS.[Phase=2].E:1"), std::vector<float>{float(W(1, 0, 12))});
        }
    }
}

TEST_F(D3plotState, ComplexResultsPairTheirHalves)
{
    Family fam;
    Control h;
    // A complex database. Its time word is read as a frequency, and each result is stored as a
    // real half and then an imaginary half.
    h[FILETYPE] = 21;
    h[NUMNP] = 2;
    h[NEL8] = 1;
    h[NUMMAT8] = 1;
    h[NV3D] = 14;
    h[IU] = 2;
    h.write(fam);
    Nodes(fam, 2);
    fam.ints({1, 2, 2, 2, 2, 2, 2, 2, 1});
    fam.r(5.0);
    // 12 node words: the real half (6) then the imaginary half (6). They are delivered interleaved
    // as pairs.
    for (int k = 0; k < 12; ++k)
        fam.r(k);
    for (int j = 0; j < 14; ++j)
        fam.r(W(1, 0, j));
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    EXPECT_FLOAT_EQ(attribute("X.N:1", "Frequency"), 5.0f);
    EXPECT_EQ(textAttribute("X.N:1", "Complex"), "RealImaginary");
    const std::vector<float> x = read("X.N:1");
    ASSERT_EQ(x.size(), 12u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(x[2 * k], k);
        EXPECT_EQ(x[2 * k + 1], k + 6);
    }
    const std::vector<float> s = read("S.E:1");
    ASSERT_EQ(s.size(), 12u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s[2 * k], W(1, 0, k));
        // The solid's 14 words are two halves of 7. The stresses pair word k with word 7 + k. The
        // seventh word of each half is not delivered as plastic strain.
        EXPECT_EQ(s[2 * k + 1], W(1, 0, 7 + k));
    }
    EXPECT_EQ(find("E.[EQUIV,PLAST].E:1"), -1);
}

TEST_F(D3plotState, ThermalDatabasesGiveTemperaturesFluxesAndGradients)
{
    Family fam;
    Control h;
    h[NUMNP] = 2;
    h[NEL8] = 1;
    h[NUMMAT8] = 1;
    // After the temperatures (2), fluxes (6) and mass scaling (2), the 6 words in the velocity
    // slot that IV opens are delivered as temperature gradients. No V.N appears.
    h[IT] = 12; // temperatures and fluxes, and mass scaling
    h[IV] = 1;
    h.write(fam);
    Nodes(fam, 2);
    fam.ints({1, 2, 2, 2, 2, 2, 2, 2, 1});
    fam.r(1.0);
    fam.reals({300, 301});               // temperatures
    fam.reals({1, 2, 3, 4, 5, 6});       // fluxes
    fam.reals({9, 9});                   // mass scaling
    fam.reals({11, 12, 13, 14, 15, 16}); // gradients
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    EXPECT_EQ(read("TEMP.N:1"), (std::vector<float>{300, 301}));
    EXPECT_EQ(read("HEAT_FLUX.N:1"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read("TEMP_GRAD.N:1"), (std::vector<float>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(find("V.N:1"), -1);
    EXPECT_EQ(readInts("PARAMETER.INT.T")[8], 2);
}

// A solid, element deletion flags and two SPH particles; with `thermal`, coordinates and
// temperatures per state too (300 + k for node k).
Family SphFamily(bool thermal)
{
    Family fam;
    Control h;
    h[NUMNP] = 10;
    h[NEL8] = 1;
    h[NUMMAT8] = 1;
    h[NV3D] = 7;
    h[NMSPH] = 2;
    // Element deletion flags: one word for the solid. The particles need no flag word.
    h[MAXINT] = -10001;
    h[IU] = thermal ? 1 : 0;
    h[IT] = thermal ? 1 : 0;
    h.write(fam);
    // Radius, pressure, stress, plastic strain, density, energy, neighbours, strain, mass.
    fam.ints({10, 1, 1, 6, 1, 1, 1, 1, 6, 1});
    Nodes(fam, 10);
    fam.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
    // Two particle records of two words each.
    fam.ints({9, 2, 10, 2});
    fam.r(1.0);
    if (thermal) {
        Nodes(fam, 10);
        for (int k = 0; k < 10; ++k)
            fam.r(300.0 + k);
    }
    for (int j = 0; j < 7; ++j)
        fam.r(W(1, 0, j));
    // A flag of 1.0 marks the solid as alive.
    fam.r(1.0); // deletion flag of the solid
    for (int p = 1; p <= 2; ++p)
        for (int j = 0; j < 20; ++j)
            fam.r(W(1, p, j));
    fam.endMarker();
    return fam;
}

TEST_F(D3plotState, SphParticlesDeliverTheirVariablesAfterTheElements)
{
    ASSERT_EQ(open(SphFamily(false)), 0);
    const std::vector<float> s = read("S.E:1");
    // Three elements (the solid and the two particles) of six stresses each.
    ASSERT_EQ(s.size(), 18u);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(s[j], W(1, 0, j));
        // Particle words: flag 0, radius 1, pressure 2, stresses 3 to 8, plastic strain 9, density
        // 10, energy 11, neighbours 12, strain 13 to 18, mass 19.
        EXPECT_EQ(s[6 + j], W(1, 1, 3 + j)) << "the stresses after the state flag, radius and pressure";
        EXPECT_EQ(s[12 + j], W(1, 2, 3 + j));
    }
    EXPECT_EQ(read("E.[EQUIV,PLAST].E:1")[2], W(1, 2, 9));
    // The solid has no radius, so its slot reads 0.
    EXPECT_EQ(read("RADIUS.[PARTICLE].E:1"), (std::vector<float>{0.0f, float(W(1, 1, 1)), float(W(1, 2, 1))}));
    EXPECT_EQ(read("PRES.[PARTICLE].E:1")[1], W(1, 1, 2));
    EXPECT_EQ(read("DENS.[PARTICLE].E:1")[1], W(1, 1, 10));
    EXPECT_EQ(read("NUMBER.[PARTICLE,NEIGHBORS].E:1")[2], W(1, 2, 12));
    EXPECT_EQ(read("MASS.[PARTICLE].E:1")[2], W(1, 2, 19));
    EXPECT_EQ(read("DELETED.E:1"), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(D3plotState, AirbagParticlesOfTheOlderLayoutAreParticleClouds)
{
    Family fam;
    Control h;
    h[NUMNP] = 2;
    h[NEL2] = 1;
    h[NUMMAT2] = 1;
    h[NPEFG] = 1;
    h.write(fam);
    fam.ints({4, 13, 2, 0}); // NGEOM, NVAR, NPART, NSTGEOM
    fam.ints(I(17, 0));      // 17 variable types
    fam.text("", 2 * 17);    // their names
    Nodes(fam, 2);
    fam.ints({1, 2, 2, 0, 0, 1});
    fam.ints({0, 0, 0, 0});   // the airbag's geometry
    fam.r(1.0);
    // The state's airbag block: the particle count as an integer, then the volume. After that
    // comes each particle's integer id and 12 reals.
    fam.i(2);                 // particles of the airbag
    fam.r(3.5);               // its volume
    for (int p = 0; p < 2; ++p) {
        fam.i(77 + p);
        for (int j = 1; j < 13; ++j)
            fam.r(W(1, p, j));
    }
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    EXPECT_EQ(readInts("ID.[Gas].PCL:1"), (std::vector<int>{77, 78}));
    EXPECT_EQ(read("MASS.PCL:1"), (std::vector<float>{float(W(1, 0, 1)), float(W(1, 1, 1))}));
    // Coordinates come from particle words 6 to 8 and velocities from 9 to 11, so V[5] is particle
    // 1's word 11.
    EXPECT_EQ(read("X.PCL:1"), (std::vector<float>{float(W(1, 0, 6)), float(W(1, 0, 7)), float(W(1, 0, 8)),
                                                   float(W(1, 1, 6)), float(W(1, 1, 7)), float(W(1, 1, 8))}));
    EXPECT_EQ(read("V.PCL:1")[5], W(1, 1, 11));
}

TEST_F(D3plotState, ThickShellsTakeTheirPointsAndTheStrainsAfterThem)
{
    // Each of the two elements has two points of 7 words and then 12 strain words.
    const int P = 7, words = 2 * P + 12;
    Family fam;
    Control h;
    h[NUMNP] = 8;
    h[NELT] = 1;
    h[NUMMATT] = 1;
    h[NV3DT] = words;
    h[NEL4] = 1;
    h[NUMMAT4] = 1;
    h[NV2D] = words; // two points and the strains: shell strains are present
    h[MAXINT] = 2;
    h[IOSHL1] = h[IOSHL2] = 1000;
    h.write(fam);
    Nodes(fam, 8);
    fam.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
    fam.ints({1, 2, 3, 4, 1});
    fam.r(1.0);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < words; ++j)
            fam.r(W(1, k, j));
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    const std::vector<float> s = read("S.E:1");
    ASSERT_EQ(s.size(), 2u * 2 * 6);
    // The thick shell comes before the shell in the kit's order. Its second point starts at word
    // P.
    EXPECT_EQ(s[6 + 2], W(1, 0, P + 2)) << "the thick shell's second point";
    EXPECT_EQ(s[12 + 6 + 5], W(1, 1, P + 5)) << "the shell's second point";
    const std::vector<float> e = read("E.E:1");
    ASSERT_EQ(e.size(), 2u * 12);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 12; ++j)
            EXPECT_EQ(e[12 * k + j], W(1, k, 2 * P + j));
    EXPECT_EQ(read("E.[EQUIV,PLAST].E:1")[3], W(1, 1, P + 6));
}

TEST_F(D3plotState, AirbagsOfTheNewerLayoutAddParticleElementsAndStateWords)
{
    Family fam;
    Control h;
    h[NUMNP] = 4;
    h[NEL2] = 1;
    h[NUMMAT2] = 1;
    h[NV1D] = 6;
    // This value selects the newer airbag layout, with a record count and a geometry entry per
    // airbag.
    h[NPEFG] = 1000000;
    h.write(fam);
    fam.i(1);                                       // one airbag record
    fam.ints({1, 2, 0, 0, 1, 0, 0, 2});             // one geometry entry, two particles, variables 1 + 2
    fam.ints(I(3, 0));                              // the variables' codes
    fam.text("", 8 * 3);                            // and names
    Nodes(fam, 4);
    fam.ints({1, 2, 2, 0, 0, 1});
    fam.ints({0, 2, 0, 0});                         // the geometry entry
    // Each particle record is a node number and a flag, then three reals.
    fam.ints({3, 1});                               // particle on node 3
    fam.reals({0, 0, 0});
    fam.ints({4, 1});                               // particle on node 4
    fam.reals({0, 0, 0});
    for (const double t : {1.0, 2.0}) {
        fam.r(t);
        fam.reals({t, 1, 2, 3, 4, 5});              // the beam's resultants
        // Each state holds two words for each particle after the beam's six resultants.
        fam.reals({-1, -1, -1, -1});                // two words of each particle
    }
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 3);
    // The beam (shape 1) comes first, then one particle element on node 3 and one on node 4.
    EXPECT_EQ(readInts("ELEM.SHAP.E"), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(readInts("ELEM.NODE.EL"), (std::vector<int>{1, 2, 3, 4}));
    // The beam's first resultant is the time of state 2, and every one of the three elements gets
    // 8 resultant slots.
    EXPECT_EQ(read("SFM.E:2")[0], 2.0f);
    EXPECT_EQ(read("SFM.E:2").size(), 3u * 8);
}

TEST_F(D3plotState, MultiSolverBlocksAddTheirMeshAndArePassedOverInEveryState)
{
    Family fam;
    Control h;
    h[NUMNP] = 8;
    h[NEL8] = 1;
    h[NUMMAT8] = 1;
    h[NV3D] = 7;
    h[NCFDV1] = 67108864;
    h[NCFDV2] = 2;
    h[IU] = 1;
    h.write(fam);
    Nodes(fam, 8);
    fam.ints({1, 2, 3, 4, 5, 6, 7, 8, 1});
    // Solver 1, kind 2: eight words per scalar, 8 nodes, 1 element, one scalar variable.
    fam.ints({2, 8, 8, 1});
    for (int k = 0; k < 8; ++k)
        fam.i(501 + k);
    Nodes(fam, 8);
    fam.ints({9, 10, 11, 12, 13, 14, 15, 16, 0});
    fam.ints({1, 5, 0, 0, 0});
    // Solver 2, kind 15: two codes of 1 and 3 words per entity, then one pair passed over.
    fam.ints({15, 2, 5, 1500, 1, 0, 0});
    for (const double t : {1.0, 2.0}) {
        fam.r(t);
        Nodes(fam, 8);
        for (int k = 0; k < 8; ++k)
            fam.r(-1.0); // the solver's node words
        for (int j = 0; j < 7; ++j)
            fam.r(W(int(t), 0, j));
        // Per state, after the solid's words, comes the second solver's header and then 5 + 8 + 8
        // reals. They must be passed over to find state 2 at its place.
        fam.ints({0, 2, 1, 0, 0, 0}); // two entities, one group
        fam.reals(std::vector<double>(5 + 4 * 2 + 4 * 2, -2.0));
    }
    fam.endMarker();
    ASSERT_EQ(open(fam), 0);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 16);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 2);
    // The solver's nodes follow the 8 nodes of the mesh, so node index 15 carries id 508.
    EXPECT_EQ(readInts("NID.N")[15], 508);
    EXPECT_EQ(readInts("ELEM.NODE.EL")[15], 16);
    // Reads 2000, so state 2's solid words are found past state 1's solver node words and
    // extension blocks.
    EXPECT_EQ(read("S.E:2")[0], W(2, 0, 0));
    EXPECT_EQ(read("X.N:2")[3], 1.0f);
    // Exactly two states are found.
    EXPECT_EQ(find("S.E:3"), -1);
}

} // namespace

// A member shortened after the open: every read of values that it no longer holds fails with
// its reason instead of handing out the buffer as it was filled.
TEST_F(D3plotState, ValuesThatTheFileNoLongerHoldsFailTheirRead)
{
    // The state: time, coordinates (30), temperatures (10), the solid (7), its deletion flag,
    // the particles (40) and the end marker.
    Family fam = SphFamily(true);
    // Each case starts from the whole member and cuts from it after the open.
    const std::string whole = fam.members[0];
    const struct
    {
        // Words cut from the member's end after the open. The failing names must report the file
        // error; the reading names must read with no report.
        int cut; // words cut from the member's end after the open
        std::vector<const char*> failing, reading;
    } cases[] = {
        {2, {"S.E:1", "RADIUS.[PARTICLE].E:1"}, {"X.N:1", "TEMP.N:1", "DELETED.E:1"}},
        {43, {"DELETED.E:1", "S.E:1"}, {"X.N:1", "TEMP.N:1"}},
        {1 + 41 + 7 + 10 + 30, {"X.N:1", "TEMP.N:1", "S.E:1", "DELETED.E:1", "RADIUS.[PARTICLE].E:1"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        // Closes any earlier open without reports, and restores the member before writing it out.
        closeQuietly();
        fam.members[0] = whole;
        const std::string path = fam.write(m_dir).front();
        ASSERT_EQ(openPath(path), 0);
        // Rewrites the file only after the open has scanned it. Each read therefore has to find
        // the shortage at read time.
        KitTestWriteFile(path, whole.substr(0, whole.size() - 4 * c.cut));
        for (const char* name : c.reading) {
            SCOPED_TRACE(name);
            read(name);
            expectNoReport();
        }
        for (const char* name : c.failing) {
            SCOPED_TRACE(name);
            // The buffer holds more than any of these results needs.
            std::vector<float> values(64, -1.0f);
            vdm_DataFunReadDataset(m_df, find(name), values.data());
            EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
            expectReport("vdm_D3DLibReadDataset", SYS_ERROR_FILE, "Values beyond the end of the file");
        }
    }

    // Airbag particles of the older layout.
    Family bag;
    Control b;
    b[NUMNP] = 2;
    b[NEL2] = 1;
    b[NUMMAT2] = 1;
    b[NPEFG] = 1;
    b.write(bag);
    bag.ints({4, 13, 1, 0});
    bag.ints(I(17, 0));
    bag.text("", 2 * 17);
    Nodes(bag, 2);
    bag.ints({1, 2, 2, 0, 0, 1});
    bag.ints({0, 0, 0, 0});
    bag.r(1.0);
    bag.i(1);
    bag.r(3.5);
    bag.i(77);
    for (int j = 1; j < 13; ++j)
        bag.r(W(1, 0, j));
    bag.endMarker();
    closeQuietly();
    const std::string path = bag.write(m_dir, "bag").front();
    ASSERT_EQ(openPath(path), 0);
    // Three words take the marker and the particle's last two reals. The id word itself stays in
    // the file, yet the id read fails.
    KitTestWriteFile(path, bag.members[0].substr(0, bag.members[0].size() - 4 * 3));
    std::vector<int> ids(4, 0);
    vdm_DataFunReadDataset(m_df, find("ID.[Gas].PCL:1"), ids.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibReadDataset", SYS_ERROR_FILE, "Values beyond the end of the file");
}

} // namespace d3plot_state_test
