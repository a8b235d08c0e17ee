// What a part defines beyond its mesh and properties reaches every instance of it: a deck of
// one part placed twice publishes the same constraint case, tie contact pairs and beam-end
// releases as the deck that writes the two copies out flat. Keywords of the model or its
// steps met inside a part are left out with a warning line, and the completion of the model
// runs also when a keyword of the third scan fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/objects/vis_MCase.h"

namespace abaqus_deck_instance_constraints_test {

namespace {

class AbaqusDeckInstanceConstraints : public AbaqusDeckLibTest
{
protected:
    // Every published dataset whose name begins with one of the prefixes, read through the
    // interface object: name -> its bytes. A contact pair's interaction property (the first
    // of its integers) is taken out: a flat deck numbers its properties by element sets, so
    // the two decks give the same property other numbers; pids receives each pair's.
    std::map<std::string, std::vector<char>> published(const std::vector<std::string>& prefixes,
                                                       std::vector<int>* pids)
    {
        std::map<std::string, std::vector<char>> out;
        for (int index = 0; index < numDatasets(); ++index) {
            char name[256] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
            bool wanted = false;
            for (const std::string& prefix : prefixes)
                wanted = wanted || std::string(name).compare(0, prefix.size(), prefix) == 0;
            if (!wanted)
                continue;
            // Room for the widest value type; the buffer starts zeroed, so the bytes a dataset
            // does not fill compare equal.
            std::vector<char> bytes(static_cast<std::size_t>(length) * 8 + 8, '\0');
            vdm_DataFunReadDataset(m_df, index, bytes.data());
            EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
            if (std::string(name).compare(0, 10, "CONT.INT.T") == 0) {
                pids->push_back(intAt(bytes, 1));
                std::memset(bytes.data(), 0, sizeof(int));
            }
            out[name] = bytes;
        }
        return out;
    }
    // The value of an element by index in an int dataset of one value per element.
    static int intAt(const std::vector<char>& bytes, int index)
    {
        int value = 0;
        std::memcpy(&value, bytes.data() + 4 * static_cast<std::size_t>(index - 1), sizeof value);
        return value;
    }
};

// One copy of the model: a hexahedron (1), a beam released at its first end (2), a spring (3)
// and a mass (4); two equations (the second with a node-set term), a beam constraint and a
// tie of a node surface to a face of the hexahedron. Ids are offset by `id`, coordinates
// moved by `dx` in x, names end in `tag` (the flat deck's two copies need names and ids of
// their own; the part's copy has them plain).
std::string Copy(int id, double dx, const std::string& tag)
{
    const auto n = [&](int k) { return std::to_string(k + id); };
    const auto x = [&](double v) { return std::to_string(v + dx); };
    const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::string mesh = "*Node\n";
    for (int k = 0; k < 8; ++k)
        mesh += n(k + 1) + ", " + x(cube[k][0]) + ", " + std::to_string(cube[k][1]) + ", " +
                std::to_string(cube[k][2]) + "\n";
    mesh += n(9) + ", " + x(2) + ", 0., 0.\n" + n(10) + ", " + x(3) + ", 0., 0.\n";
    mesh += "*Element, type=C3D8, elset=BLOCK" + tag + "\n" + n(1) + ", " + n(1) + ", " + n(2) + ", " + n(3) + ", " +
            n(4) + ", " + n(5) + ", " + n(6) + ", " + n(7) + ", " + n(8) + "\n";
    mesh += "*Element, type=B31, elset=BEAM" + tag + "\n" + n(2) + ", " + n(2) + ", " + n(9) + "\n";
    mesh += "*Element, type=SPRINGA, elset=SPR" + tag + "\n" + n(3) + ", " + n(9) + ", " + n(10) + "\n";
    mesh += "*Element, type=MASS, elset=M" + tag + "\n" + n(4) + ", " + n(10) + "\n";
    mesh += "*Nset, nset=PAIR" + tag + "\n" + n(9) + ", " + n(10) + "\n";
    mesh += "*Surface, type=NODE, name=SLV" + tag + "\nPAIR" + tag + "\n";
    mesh += "*Surface, type=ELEMENT, name=MST" + tag + "\nBLOCK" + tag + ", S2\n";
    mesh += "*Solid Section, elset=BLOCK" + tag + ", material=STEEL\n";
    mesh += "*Beam Section, elset=BEAM" + tag + ", material=STEEL, section=RECT\n0.1, 0.1\n0., 0., -1.\n";
    mesh += "*Spring, elset=SPR" + tag + "\n\n1000.\n*Mass, elset=M" + tag + "\n5.\n";
    mesh += "*Release\n" + n(2) + ", S1, M1-T\n";
    mesh += "*Equation\n2\n" + n(9) + ", 1, 1., " + n(10) + ", 1, -1.\n2\nPAIR" + tag + ", 2, 0.5\n" + n(1) + ", 3, 1.\n";
    mesh += "*MPC\nBEAM, " + n(1) + ", " + n(5) + "\n";
    mesh += "*Tie, name=T" + tag + "\nSLV" + tag + ", MST" + tag + "\n";
    return mesh;
}

const std::string kMaterial = "*Material, name=STEEL\n*Elastic\n210000., 0.3\n";

const std::string kPartDeck = "*Part, name=P\n" + Copy(0, 0, "") +
                              "*End Part\n*Assembly, name=A\n*Instance, name=I1, part=P\n*End Instance\n"
                              "*Instance, name=I2, part=P\n10., 0., 0.\n*End Instance\n*End Assembly\n" +
                              kMaterial;
const std::string kFlatDeck = Copy(0, 0, "1") + Copy(100, 10, "2") + kMaterial;

const std::vector<std::string> kCompared = {"MPC.", "CONT.", "X.N", "ELEM.NODE.EL", vdm_AssocElemName(41)};

TEST_F(AbaqusDeckInstanceConstraints, PartDeckPublishesWhatItsFlatCopiesPublish)
{
    std::vector<int> flatpids, partpids;
    read(kFlatDeck);
    const auto flat = published(kCompared, &flatpids);
    close();
    read(kPartDeck);
    const auto parts = published(kCompared, &partpids);
    // Each instance's tie has an interaction of its own, named by the instance.
    ASSERT_EQ(partpids.size(), 2u);
    EXPECT_EQ(flatpids.size(), 2u);
    EXPECT_NE(partpids[0], partpids[1]);
    const char* const names[] = {"A.I1.T", "A.I2.T"};
    for (int k = 0; k < 2; ++k) {
        vis_EProp* interaction = property(partpids[static_cast<std::size_t>(k)]);
        ASSERT_NE(interaction, nullptr);
        EXPECT_EQ(name(interaction), names[k]);
        EXPECT_EQ(ints(interaction, 136), (std::vector<int>{1})) << "tied";
    }
    // Constraints: two equations and a beam in each copy; both ties as contact pairs.
    for (const char* name : {"MPC.NODE.T:1", "MPC.COMP.T:1", "MPC.COEF.T:1", "MPC.TYPE.T:1", "CONT.INT.T:1",
                             "CONT.INT.T:2", "CONT.SLAV.NODE.T:2", "CONT.MAST.ELEM.FACE.T:2", "X.N"})
        EXPECT_EQ(flat.count(name), 1u) << name;
    ASSERT_EQ(parts.size(), flat.size());
    for (const auto& [name, bytes] : flat) {
        auto found = parts.find(name);
        ASSERT_NE(found, parts.end()) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
    // The constraint case holds six constraints; the second copy's first equation ties the
    // second instance's nodes 9 and 10 (indices 19 and 20).
    EXPECT_EQ(m_fil->mpccount, 6);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->mcases, 1, &found);
    ASSERT_NE(found, nullptr);
    int n = 0, nodes[8] = {}, tags[8] = {};
    double coefs[8] = {}, rhs = 0;
    vis_MCaseMPCdv(static_cast<vis_MCase*>(found), 4, &n, nodes, tags, coefs, &rhs);
    EXPECT_EQ((std::vector<int>(nodes, nodes + n)), (std::vector<int>{19, 20}));
    EXPECT_EQ((std::vector<double>(coefs, coefs + n)), (std::vector<double>{1.0, -1.0}));
    // Each instance's beam holds its release (M1 and T at the first end: bits 3 and 5).
    const std::vector<char>& releases = parts.at(vdm_AssocElemName(41));
    EXPECT_EQ(intAt(releases, 2), (1 << 3) | (1 << 5));
    EXPECT_EQ(intAt(releases, 6), (1 << 3) | (1 << 5));
    EXPECT_EQ(intAt(releases, 1), 0);
    EXPECT_EQ(intAt(releases, 5), 0);
}

TEST_F(AbaqusDeckInstanceConstraints, CopyingUnderAllocationFailures)
{
    EXPECT_TRUE(readsUnderEachAllocationFailure(write("parts.inp", kPartDeck)));
}

TEST_F(AbaqusDeckInstanceConstraints, ModelAndStepDataInsideAPartAreLeftOutWithAWarning)
{
    const std::string deck = "*Part, name=P\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n*Element, type=T3D2, elset=E\n1, 1, 2\n"
                             "*Nset, nset=N\n1\n*Boundary\nN, 1, 3\n*Cload\n2, 1, 5.\n*Contact Pair\nA, B\n"
                             "*Initial Conditions, type=TEMPERATURE\n1, 20.\n*End Part\n"
                             "*Assembly, name=A\n*Instance, name=I1, part=P\n*End Instance\n*End Assembly\n";
    ASSERT_EQ(open(deck), 0) << reportText();
    const std::string tail = " inside PART P left out: model or step data reach no instance, filename:" + m_dir +
                             "/deck.inp, line:";
    EXPECT_EQ(takeReports(), "vdm_ABAFil_ReadInput|0|BOUNDARY" + tail + "9\n" + "vdm_ABAFil_ReadInput|0|CLOAD" + tail +
                                 "11\n" + "vdm_ABAFil_ReadInput|0|CONTACTPAIR" + tail + "13\n" +
                                 "vdm_ABAFil_ReadInput|0|INITIALCONDITIONS" + tail + "15\n");
    // Nothing of them reaches the model, nor lingers in the part.
    int count = -1;
    vsy_HashTableCount(m_fil->rcases, &count);
    EXPECT_EQ(count, 0);
    void* found = nullptr;
    vsy_DictionaryLookup(m_fil->parts, "P", &found);
    auto* part = static_cast<vdm_ABAFil*>(found);
    ASSERT_NE(part, nullptr);
    vsy_HashTableCount(part->rcases, &count);
    EXPECT_EQ(count, 0);
    vsy_HashTableCount(part->lcases, &count);
    EXPECT_EQ(count, 0);
    vsy_HashTableCount(part->cpairdefs, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(AbaqusDeckInstanceConstraints, CompletionRunsAfterAKeywordFailsInTheThirdScan)
{
    // A contact pair and a coupling are read; the equation after them fails.
    const std::string deck =
        "*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0., 0., 1.\n6, 1., 0., 1.\n"
        "7, 1., 1., 1.\n8, 0., 1., 1.\n9, 0.5, 0.5, 2.\n*Element, type=C3D8, elset=HEX\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
        "*Nset, nset=TOPN\n5, 6, 7, 8\n*Surface, name=S1\nHEX, S1\n*Surface, name=S2\nHEX, S2\n"
        "*Surface, type=NODE, name=NS\nTOPN\n*Contact Pair\nS1, S2\n"
        "*Coupling, ref node=9, surface=NS, constraint name=C1\n*Kinematic\n*Equation\n3\n1, 1, 1.\n";
    EXPECT_EQ(open(deck), SYS_ERROR_OPERATION);
    EXPECT_EQ(reports()[0].detail, "Data line missing, keyword= EQUATION");
    clearReports();
    EXPECT_EQ(m_fil->cpaircount, 1) << "the contact pair is completed";
    EXPECT_EQ(m_fil->numelems, 2) << "the coupling element is made";
    close();
}

} // namespace

} // namespace abaqus_deck_instance_constraints_test
