// The keyword decks of the test data through the library: the two meshes read whole, their
// nodes and elements checked against the decks' own cards (read here by a parser of the
// test's own); the decks the library cannot read fail with the reason; the node sets,
// restraint and coordinate systems of the bird-strike deck against its own cards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_RCase.h"

namespace keyword_sample_test {

namespace {

using KeywordSamples = KeywordLibTest;

// What a deck's *NODE, *ELEMENT_SOLID (ten-node layout: a card of id and part, a card of ten
// nodes) and *ELEMENT_SHELL cards say, read in their fixed columns.
struct DeckElement
{
    int id, part;
    bool shell;
    std::vector<int> nodes; // the node ids of the cards, zeros dropped
};

struct Deck
{
    std::map<int, std::vector<double>> nodes;
    std::vector<DeckElement> elements; // in the deck's order (solids and shells share ids)
    std::size_t solids = 0, shells = 0;
    std::string title;
};

int Field(const std::string& line, int column, int width)
{
    return column < static_cast<int>(line.size()) ? std::atoi(line.substr(column, width).c_str()) : 0;
}

Deck ReadDeck(const std::string& path)
{
    Deck deck;
    std::ifstream file(path);
    std::string line, keyword;
    bool pending = false; // a solid whose node card follows
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '$')
            continue;
        if (line[0] == '*') {
            keyword = line.substr(1, line.find(' ') - 1);
            continue;
        }
        if (keyword == "TITLE" && deck.title.empty()) {
            deck.title = line;
        } else if (keyword == "NODE") {
            deck.nodes[Field(line, 0, 8)] = {std::atof(line.substr(8, 16).c_str()), std::atof(line.substr(24, 16).c_str()),
                                             std::atof(line.substr(40, 16).c_str())};
        } else if (keyword == "ELEMENT_SOLID") {
            if (!pending) {
                deck.elements.push_back({Field(line, 0, 8), Field(line, 8, 8), false, {}});
                ++deck.solids;
                pending = true;
                continue;
            }
            for (int k = 0; k < 10; ++k)
                if (const int n = Field(line, 8 * k, 8))
                    deck.elements.back().nodes.push_back(n);
            pending = false;
        } else if (keyword == "ELEMENT_SHELL") {
            deck.elements.push_back({Field(line, 0, 8), Field(line, 8, 8), true, {}});
            ++deck.shells;
            for (int k = 0; k < 8; ++k)
                if (const int n = Field(line, 16 + 8 * k, 8))
                    deck.elements.back().nodes.push_back(n);
        }
    }
    return deck;
}

std::string Sample(const std::string& name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/" + name;
}

TEST_F(KeywordSamples, MeshDecksReadWhole)
{
    struct Case
    {
        const char* name;
        std::size_t nodes, solids, shells;
    } const cases[] = {
        {"taylor_bar_mesh.k", 1122, 768, 0},
        {"bar_impact_mesh.k", 1411, 768, 256},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sample(c.name);
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        const Deck deck = ReadDeck(path);
        ASSERT_EQ(deck.nodes.size(), c.nodes);
        ASSERT_EQ(deck.solids, c.solids);
        ASSERT_EQ(deck.shells, c.shells);
        ASSERT_EQ(openPath(path), 0) << reportText();
        EXPECT_TRUE(reports().empty()) << reportText();
        EXPECT_EQ(numNodes(), static_cast<int>(c.nodes));
        EXPECT_EQ(numElems(), static_cast<int>(c.solids + c.shells));
        for (const auto& [id, xyz] : deck.nodes) {
            const std::vector<double> x = node(id);
            ASSERT_EQ(x.size(), 3u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(x[k], xyz[k], 1e-6 * std::max(1.0, std::fabs(xyz[k]))) << "node " << id;
        }
        // The elements in the deck's order: the kit's index is the position.
        for (std::size_t k = 0; k < deck.elements.size(); ++k) {
            const DeckElement& e = deck.elements[k];
            const int index = static_cast<int>(k) + 1;
            SCOPED_TRACE("element " + std::to_string(e.id) + (e.shell ? " (shell)" : " (solid)"));
            EXPECT_EQ(assocAt(index, VIS_ASSOC_USERID), e.id);
            const std::vector<int> kit = elementAt(index);
            EXPECT_EQ(std::set<int>(kit.begin(), kit.end()), std::set<int>(e.nodes.begin(), e.nodes.end()));
            EXPECT_EQ(assocAt(index, VIS_ASSOC_PART), e.part);
            const int shape = topologyAt(index)[0];
            if (e.shell)
                EXPECT_TRUE(shape == VIS_SHAPE_QUAD || shape == VIS_SHAPE_TRI) << shape;
            else if (std::set<int>(e.nodes.begin(), e.nodes.end()).size() == 8)
                EXPECT_EQ(shape, VIS_SHAPE_HEX);
            else
                EXPECT_TRUE(shape == VIS_SHAPE_TET || shape == VIS_SHAPE_WED) << shape;
        }
        EXPECT_STREQ(m_fil->title, deck.title.substr(0, 80).c_str());
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// keyfile.key: empty lines before *KEYWORD, comments everywhere, a scalar beam (its second card
// passed over), a shell, a part whose last heading line is one of blanks, and two includes, the
// second holding an encrypted block: the deck reads whole with a warning for the block that
// names its file and line; the nodes and elements as the three files' cards give them. Each
// include alone is a deck of nodes without elements.
TEST_F(KeywordSamples, TheKeyfileDeckReadsWithAWarningForItsEncryptedBlock)
{
    const std::string path = Sample("keyfile.key");
    const std::string first = Sample("keyfile_include1.key"), second = Sample("keyfile_include2.key");
    if (access(path.c_str(), R_OK) != 0 || access(first.c_str(), R_OK) != 0 || access(second.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    // The *NODE cards of the three files, up to an encrypted block.
    std::map<int, std::vector<double>> nodes;
    for (const std::string& name : {path, first, second}) {
        std::ifstream file(name);
        std::string line, keyword;
        while (std::getline(file, line) && line.rfind("-----BEGIN PGP MESSAGE-----", 0) != 0) {
            if (line.empty() || line[0] == '$')
                continue;
            if (line[0] == '*')
                keyword = line.substr(1);
            else if (keyword == "NODE" && line.size() >= 56)
                nodes[Field(line, 0, 8)] = {std::atof(line.substr(8, 16).c_str()), std::atof(line.substr(24, 16).c_str()),
                                            std::atof(line.substr(40, 16).c_str())};
        }
    }
    const Deck deck = ReadDeck(path);
    ASSERT_EQ(deck.shells, 1u);
    // The line of the block's first line in the second include.
    int blockLine = 0;
    {
        std::ifstream file(second);
        std::string line;
        for (int n = 1; blockLine == 0 && std::getline(file, line); ++n)
            if (line.rfind("-----BEGIN PGP MESSAGE-----", 0) == 0)
                blockLine = n;
    }
    ASSERT_GT(blockLine, 0);

    ASSERT_EQ(openPath(path), 0) << reportText();
    EXPECT_EQ(takeReports(), "vdm_D3DFil_ReadInput|0|Encrypted block passed over, its cards are not read, filename= " +
                                 second + ", line= " + std::to_string(blockLine) + "\n");
    EXPECT_EQ(numNodes(), static_cast<int>(nodes.size()));
    for (const auto& [id, xyz] : nodes) {
        const std::vector<double> x = node(id);
        ASSERT_EQ(x.size(), 3u) << "node " << id;
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(x[k], xyz[k]) << "node " << id;
    }
    // The beam's first card (id, part, nodes 1 to 3) and the shell's card.
    ASSERT_EQ(numElems(), 2);
    std::vector<int> beam;
    {
        std::ifstream file(path);
        std::string line;
        bool next = false;
        while (beam.empty() && std::getline(file, line)) {
            if (next && !line.empty() && line[0] != '$')
                for (int k = 0; k < 5; ++k)
                    beam.push_back(Field(line, 8 * k, 8));
            next = next || line.rfind("*ELEMENT_BEAM_SCALAR", 0) == 0;
        }
    }
    ASSERT_EQ(beam.size(), 5u);
    EXPECT_EQ(assocAt(1, VIS_ASSOC_USERID), beam[0]);
    EXPECT_EQ(elementAt(1), (std::vector<int>{beam[2], beam[3]}));
    EXPECT_EQ(assocAt(1, 30), nodeIndex(beam[4])) << "the orientation node, as an index";
    EXPECT_EQ(assocAt(2, VIS_ASSOC_USERID), deck.elements[0].id);
    const std::vector<int> shell = elementAt(2);
    EXPECT_EQ(std::set<int>(shell.begin(), shell.end()),
              std::set<int>(deck.elements[0].nodes.begin(), deck.elements[0].nodes.end()));
    close();

    for (const std::string& file : {first, second}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(openPath(file), SYS_ERROR_OPERATION);
        const std::string warning = file == second ? "vdm_D3DFil_ReadInput|0|Encrypted block passed over, its cards are "
                                                     "not read, filename= " + second + ", line= " +
                                                         std::to_string(blockLine) + "\n"
                                                   : "";
        EXPECT_EQ(takeReports(), warning + "vdm_D3DFil_ReadInput|8|No nodes or elements defined\n");
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
    }
}

// The bird-strike deck holds one composite shell per *ELEMENT_SHELL_OFFSET_COMPOSITE keyword
// (an offset card and layer cards follow the element card) and a block of particles: every
// shell as its element card gives it, the option cards passed over, then one element per
// particle card.
TEST_F(KeywordSamples, BirdStrikeCompositeShellsAndParticlesAsTheirCardsGiveThem)
{
    const std::string path = Sample("bird_strike_input.k");
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    std::vector<DeckElement> shells;
    std::size_t particles = 0;
    {
        std::ifstream file(path);
        std::string line, keyword;
        bool first = false; // the element card of a composite keyword is still to come
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '$')
                continue;
            if (line[0] == '*') {
                keyword = line.substr(1, line.find(' ') - 1);
                first = keyword == "ELEMENT_SHELL_OFFSET_COMPOSITE";
                continue;
            }
            if (first) {
                shells.push_back({Field(line, 0, 8), Field(line, 8, 8), true, {}});
                for (int k = 0; k < 4; ++k)
                    shells.back().nodes.push_back(Field(line, 16 + 8 * k, 8));
                first = false;
            } else if (keyword == "ELEMENT_SPH") {
                ++particles;
            }
        }
    }
    ASSERT_EQ(shells.size(), 2304u);
    ASSERT_EQ(particles, 701u);
    ASSERT_EQ(openPath(path), 0) << reportText();
    EXPECT_EQ(numElems(), static_cast<int>(shells.size() + particles));
    for (std::size_t k = 0; k < shells.size(); ++k) {
        const DeckElement& e = shells[k];
        const int index = static_cast<int>(k) + 1;
        SCOPED_TRACE("shell " + std::to_string(e.id));
        EXPECT_EQ(assocAt(index, VIS_ASSOC_USERID), e.id);
        EXPECT_EQ(assocAt(index, VIS_ASSOC_PART), e.part);
        const std::set<int> cards(e.nodes.begin(), e.nodes.end());
        const std::vector<int> kit = elementAt(index);
        EXPECT_EQ(std::set<int>(kit.begin(), kit.end()), cards);
        EXPECT_EQ(topologyAt(index)[0], cards.size() == 3 ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD);
    }
    for (std::size_t k = 0; k < particles; ++k)
        EXPECT_EQ(topologyAt(static_cast<int>(shells.size() + k) + 1)[0], VIS_SHAPE_POINT);
    close();
}

// The node sets, the restraint on a set and the coordinate systems of the bird-strike deck,
// as its cards give them (read here in their fixed columns), with the deck cut down to its
// nodes, its particles and those keywords: the whole deck stops at its offset composite
// shells.
struct SampleSets
{
    std::string deck; // *KEYWORD, the *NODE and *ELEMENT_SPH blocks and the keywords below, then *END
    std::map<int, std::pair<std::string, std::set<int>>> nodesets; // key: title ("" without), node ids
    std::vector<std::pair<int, std::vector<int>>> restraints;     // node set, six flags
    std::vector<int> systems;                                      // ids
};

SampleSets ReadSampleSets(const std::string& path)
{
    SampleSets out;
    std::ifstream file(path);
    std::string line, keyword;
    bool keep = false;
    int card = 0; // data cards of the current keyword so far
    int set = 0;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '*') {
            keyword = line.substr(1, line.find(' ') - 1);
            keep = keyword == "KEYWORD" || keyword == "NODE" || keyword == "ELEMENT_SPH" ||
                   keyword.compare(0, 13, "SET_NODE_LIST") == 0 ||
                   keyword == "DEFINE_COORDINATE_SYSTEM" || keyword == "BOUNDARY_SPC_SET";
            card = 0;
            if (keep)
                out.deck += line + "\n";
            continue;
        }
        if (!keep)
            continue;
        out.deck += line + "\n";
        if (line.empty() || line[0] == '$')
            continue;
        ++card;
        if (keyword.compare(0, 13, "SET_NODE_LIST") == 0) {
            const bool titled = keyword.size() > 6 && keyword.compare(keyword.size() - 6, 6, "_TITLE") == 0;
            if (titled && card == 1) {
                set = -1;
                out.nodesets[set].first = line.substr(0, line.find_last_not_of(' ') + 1);
            } else if (card == (titled ? 2 : 1)) {
                const std::string title = set == -1 ? out.nodesets[-1].first : "";
                out.nodesets.erase(-1);
                set = Field(line, 0, 10);
                out.nodesets[set].first = title;
            } else {
                for (int k = 0; k < 8; ++k) {
                    const int id = Field(line, 10 * k, 10);
                    if (id == 0)
                        break;
                    out.nodesets[set].second.insert(id);
                }
            }
        } else if (keyword == "BOUNDARY_SPC_SET") {
            std::vector<int> flags;
            for (int k = 0; k < 6; ++k)
                flags.push_back(Field(line, 20 + 10 * k, 10));
            out.restraints.push_back({Field(line, 0, 10), flags});
        } else if (keyword == "DEFINE_COORDINATE_SYSTEM" && card % 2 == 1) {
            out.systems.push_back(Field(line, 0, 10));
        }
    }
    out.deck += "*END\n";
    return out;
}

TEST_F(KeywordSamples, BirdStrikeSetsRestraintAndSystemsAsItsCardsGiveThem)
{
    const std::string path = Sample("bird_strike_input.k");
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    const SampleSets sample = ReadSampleSets(path);
    ASSERT_EQ(sample.nodesets.size(), 4u);
    ASSERT_EQ(sample.restraints.size(), 1u);
    ASSERT_EQ(sample.systems, (std::vector<int>{41, 221}));
    read(sample.deck);
    EXPECT_TRUE(unhandled().empty());
    EXPECT_EQ(m_fil->nodesetcount, 4);
    for (const auto& [key, set] : sample.nodesets) {
        SCOPED_TRACE("node set " + std::to_string(key));
        ASSERT_FALSE(set.second.empty());
        const std::string dataset = "SET.NODE.T:" + std::to_string(key);
        EXPECT_EQ(attribute(dataset, "Name"), set.first.empty() ? "Sid " + std::to_string(key) : set.first);
        std::set<int> ids;
        for (int index : values<int>(dataset)) {
            int id = 0;
            vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &index, &id);
            ids.insert(id);
        }
        EXPECT_EQ(ids, set.second);
    }
    // The restraint: the flagged degrees of freedom of every node of its set.
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &found);
    auto* rcase = static_cast<vis_RCase*>(found);
    ASSERT_NE(rcase, nullptr);
    const auto& [setkey, flags] = sample.restraints[0];
    std::vector<int> tags;
    for (int k = 0; k < 6; ++k)
        if (flags[static_cast<std::size_t>(k)] != 0)
            tags.push_back(k + 1);
    ASSERT_FALSE(tags.empty());
    for (int id : sample.nodesets.at(setkey).second) {
        int n = 0, got[VIS_RCASE_MAXTAG];
        vis_RCaseSPCTag(rcase, nodeIndex(id), &n, got);
        EXPECT_EQ(std::vector<int>(got, got + n), tags) << "node " << id;
    }
    EXPECT_EQ(values<int>("REST.INDEX.T:1").size(), sample.nodesets.at(setkey).second.size());
    // Both systems lie along the global axes (origin 0, x towards (1, 0, 0), (0, 1, 0) in
    // the x-y plane, written as integers in their real fields).
    EXPECT_EQ(values<int>("CSYS.ID.T"), sample.systems);
    for (int id : sample.systems) {
        found = nullptr;
        vsy_HashTableLookup(m_fil->csys, id, &found);
        ASSERT_NE(found, nullptr) << id;
        double origin[3], cosines[9];
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(found), origin, cosines);
        EXPECT_EQ(std::vector<double>(cosines, cosines + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1})) << id;
    }
}

} // namespace

} // namespace keyword_sample_test
