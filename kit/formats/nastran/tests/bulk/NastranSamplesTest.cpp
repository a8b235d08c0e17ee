// The real decks of the test data read card by card, checked against the cards this test
// finds in the files itself (names in order, the line each begins on, the numbers of the
// grid cards); and the library's reading of them: the meshes of the decks against their own
// grid and element cards, the decks without a mesh to the end of their first pass, and both
// passes with the tests' grid and element handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"

namespace nastran_samples_test {

namespace {

const std::string kDir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Strip(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A card as this test finds it: its name, file, first line number and first line.
struct Found
{
    std::string name, file;
    int line = 0;
    std::string text;
};

// The bulk-data cards of a file (from its BEGIN BULK on, or from its start), INCLUDE files
// followed; false once ENDDATA was met.
bool Parse(const std::string& file, bool fromBegin, std::vector<Found>& out)
{
    const std::string bytes = KitTestReadFile(kDir + file);
    EXPECT_FALSE(bytes.empty()) << file;
    std::istringstream in(bytes);
    std::string line;
    bool bulk = !fromBegin;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!bulk) {
            bulk = Upper(Strip(line)).rfind("BEGIN BULK", 0) == 0;
            continue;
        }
        const std::string head = Strip(line.substr(0, 8));
        if (!head.empty() && head[0] == '$')
            continue;
        std::string up = Upper(line);
        if (up.rfind("ENDDATA", 0) == 0)
            return false;
        up = up.substr(0, up.find('$'));
        if (Strip(up).empty())
            continue; // a blank line continues the card before it
        if (up.rfind("INCLUDE", 0) == 0) {
            out.push_back({"INCLUDE", file, number, line});
            const std::size_t q = line.find('\'');
            if (!Parse(line.substr(q + 1, line.find('\'', q + 1) - q - 1), false, out))
                return false;
            continue;
        }
        const std::size_t comma = up.find(',');
        std::string name = comma < 10 ? up.substr(0, comma) : Strip(up.substr(0, 8));
        while (!name.empty() && name.back() == '*')
            name.pop_back();
        if (name.empty() || name[0] == '+' || name[0] == '*')
            continue; // a continuation
        out.push_back({name, file, number, line});
    }
    return true;
}

class NastranSamplesTest : public NastranReaderTest
{
protected:
    // The cards of a sample through the reader, INCLUDE files opened where the deck names them.
    std::vector<nastest::Card> Read(const std::string& file, bool fromBegin)
    {
        int status = -1;
        vdm_NASFilioOpen(m_io, (kDir + file).c_str(), &status);
        EXPECT_EQ(status, 0) << file;
        if (fromBegin) {
            char line[VDM_NASFILIO_LINE];
            for (vdm_NASFilioReadStatement(m_io); !vdm_NASFilioIsEnd(m_io); vdm_NASFilioReadStatement(m_io)) {
                vdm_NASFilioGetLine(m_io, line);
                if (std::string(line).rfind("BEGIN", 0) == 0)
                    break;
            }
        }
        std::vector<nastest::Card> out = cards(true, kDir);
        EXPECT_EQ(m_io->ierr, 0);
        vdm_NASFilioClose(m_io);
        return out;
    }
};

TEST_F(NastranSamplesTest, DecksReadCardByCardAsTheFilesHoldThem)
{
    const struct
    {
        const char* file;
        bool fromBegin;
        std::size_t cards; // as counted here, for a check that the parse found the deck
    } samples[] = {
        {"bar1.dat", true, 10},
        {"plate.bdf", true, 81},
        {"static_solid_shell_bar.bdf", true, 71},
        {"geom.inc", false, 28},
    };
    int ran = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        if (KitTestReadFile(kDir + s.file).empty())
            continue;
        ++ran;
        std::vector<Found> found;
        Parse(s.file, s.fromBegin, found);
        EXPECT_EQ(found.size(), s.cards);
        const std::vector<nastest::Card> read = Read(s.file, s.fromBegin);
        ASSERT_EQ(read.size(), found.size());
        int grids = 0;
        for (std::size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(found[k].file + ":" + std::to_string(found[k].line));
            EXPECT_EQ(read[k].name, found[k].name);
            EXPECT_EQ(read[k].line, found[k].line);
            if (found[k].name != "GRID")
                continue;
            // The grid's id and location, from its columns.
            ++grids;
            const std::string& text = found[k].text;
            auto column = [&](int from) { return text.size() > static_cast<std::size_t>(from) ? text.substr(from, 8) : ""; };
            EXPECT_EQ(vdm_NASFilioTextInt(read[k].fields.at(0).c_str()), std::atoi(column(8).c_str()));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(vdm_NASFilioTextReal(read[k].fields.at(2 + c).c_str()),
                          std::strtod(column(24 + 8 * c).c_str(), nullptr))
                    << c;
        }
        const int counted = static_cast<int>(std::count_if(found.begin(), found.end(), [](const Found& f) {
            return f.name == "GRID";
        }));
        EXPECT_EQ(grids, counted);
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

class NastranSampleLibTest : public NastranLibTest
{
};

// A deck without grids (an INCLUDE file of elements) ends after its first pass.
TEST_F(NastranSampleLibTest, DecksWithoutAMeshEndAfterTheirFirstPass)
{
    int ran = 0;
    for (const char* file : {"geom.inc"}) {
        SCOPED_TRACE(file);
        if (KitTestReadFile(kDir + file).empty())
            continue;
        ++ran;
        EXPECT_EQ(openPath(kDir + file), SYS_ERROR_OPERATION);
        expectReport("vdm_NASFil_ReadBULKDATA", SYS_ERROR_OPERATION, "No nodes or elements defined");
        char progress[VDM_NASFIL_PROGRESS];
        vdm_DataFunGetString(m_df, 2, progress);
        EXPECT_STREQ(progress, "pass 1 line number 1");
        EXPECT_EQ(vdm_NASFilioIsEnd(m_fil->io), 1);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

// A small-field card with its continuation lines, as this test reads it: the name and the
// fields of 8 columns (the name field and the marker of each line left out).
struct SmallCard
{
    std::string name;
    std::vector<std::string> fields;
};

std::vector<SmallCard> SmallFieldCards(const std::vector<Found>& found)
{
    std::vector<SmallCard> out;
    std::map<std::string, std::vector<std::string>> lines;
    for (const Found& f : found) {
        if (lines.count(f.file) == 0) {
            std::istringstream in(KitTestReadFile(kDir + f.file));
            for (std::string line; std::getline(in, line);)
                lines[f.file].push_back(line);
        }
        const std::vector<std::string>& text = lines[f.file];
        SmallCard card{f.name, {}};
        for (std::size_t k = static_cast<std::size_t>(f.line) - 1; k < text.size(); ++k) {
            const std::string& line = text[k];
            if (k + 1 > static_cast<std::size_t>(f.line)) {
                const std::string head = Strip(line.substr(0, 8));
                if (!head.empty() && head[0] != '+' && head[0] != '*')
                    break;
            }
            for (std::size_t at = 8; at < 72; at += 8)
                card.fields.push_back(Strip(line.size() > at ? line.substr(at, 8) : ""));
        }
        out.push_back(card);
    }
    return out;
}

// A sample deck's cards as this test reads them (found in the files, and as small-field
// cards); false, with nothing read, when the sample is absent.
bool SampleCards(const std::string& file, std::vector<Found>* found, std::vector<SmallCard>* cards)
{
    if (KitTestReadFile(kDir + file).empty())
        return false;
    Parse(file, true, *found);
    *cards = SmallFieldCards(*found);
    return true;
}

// The decks' meshes: every grid at the location its card gives, every element by its id on
// its card's grids, counted by kind.
TEST_F(NastranSampleLibTest, DecksBuildTheirMeshes)
{
    const struct
    {
        const char* file;
        int grids;
        std::map<std::string, int> elements;
    } samples[] = {
        {"plate.bdf", 36, {{"CQUAD4", 25}}},
        {"bar1.dat", 4, {{"CBAR", 3}}},
        {"static_solid_shell_bar.bdf", 25,
         {{"CHEXA", 1}, {"CPENTA", 2}, {"CTETRA", 2}, {"CQUAD4", 4}, {"CTRIA3", 8}, {"CBEAM", 1}, {"CBAR", 1}, {"CROD", 2}}},
    };
    const std::map<std::string, std::vector<int>> topologies = {
        {"CHEXA", {7, 2, 8}}, {"CPENTA", {6, 2, 6}}, {"CTETRA", {4, 2, 4}}, {"CQUAD4", {3, 2, 4}}, {"CTRIA3", {2, 2, 3}},
        {"CBAR", {1, 2, 2}},  {"CBEAM", {1, 2, 2}},  {"CROD", {1, 2, 2}}};
    int ran = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        std::vector<Found> found;
        std::vector<SmallCard> cards;
        if (!SampleCards(s.file, &found, &cards))
            continue;
        ++ran;
        ASSERT_EQ(openPath(kDir + s.file), 0) << takeReports();
        vis_Connect* c = m_fil->connect;
        int grids = 0;
        std::map<std::string, int> elements;
        for (const SmallCard& card : cards) {
            if (card.name == "GRID") {
                ++grids;
                int node = 0;
                vis_IdTranIndex(m_fil->nodeids, std::atoi(card.fields[0].c_str()), &node);
                ASSERT_GT(node, 0) << card.fields[0];
                double x[3];
                vis_ConnectCoordsdv(c, 1, &node, x);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(x[k], vdm_NASFilioTextReal(card.fields[2 + k].c_str())) << card.fields[0] << " " << k;
                continue;
            }
            const auto topology = topologies.find(card.name);
            if (topology == topologies.end())
                continue;
            ++elements[card.name];
            const int id = std::atoi(card.fields[0].c_str());
            int e = 0;
            for (int k = 1; k <= m_fil->numelems && e == 0; ++k) {
                int user = 0;
                vis_IdTranGetId(m_fil->elemids, k, &user);
                e = user == id ? k : 0;
            }
            ASSERT_GT(e, 0) << id;
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, nodes[27];
            vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
            EXPECT_EQ((std::vector<int>{shape, maxi, maxj}), (std::vector<int>{topology->second[0], topology->second[1], 0}));
            vis_ConnectElemNode(c, e, &n, nodes);
            ASSERT_EQ(n, topology->second[2]) << id;
            for (int k = 0; k < n; ++k) {
                int grid = 0;
                vis_IdTranGetId(m_fil->nodeids, nodes[k], &grid);
                EXPECT_EQ(grid, std::atoi(card.fields[2 + k].c_str())) << id << " node " << k;
            }
        }
        EXPECT_EQ(grids, s.grids);
        EXPECT_EQ(elements, s.elements);
        int total = 0;
        for (const auto& [name, count] : elements)
            total += count;
        EXPECT_EQ(m_fil->numnodes, s.grids);
        EXPECT_EQ(m_fil->numelems, total);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

// The fields of a free-field card (its first line and the lines after it that begin with a
// comma), eight data fields a line.
std::vector<std::string> FreeFields(const Found& card)
{
    std::istringstream in(KitTestReadFile(kDir + card.file));
    std::vector<std::string> fields;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        if (++number < card.line)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number > card.line && (line.empty() || line[0] != ','))
            break;
        std::vector<std::string> items;
        std::istringstream split(line + ",");
        for (std::string item; std::getline(split, item, ',');)
            items.push_back(Strip(item));
        items.resize(9);
        fields.insert(fields.end(), items.begin() + 1, items.end());
    }
    return fields;
}

// The decks' shell, composite and solid properties reach their elements: every element of
// a card the library reads carries the property of its card's PID with the values the
// property card gives (its material, its thickness, or its plies' thicknesses).
TEST_F(NastranSampleLibTest, DecksCarryTheirPropertiesToTheirElements)
{
    const std::set<std::string> elements = {"CQUAD4", "CTRIA3", "CHEXA", "CPENTA", "CTETRA"};
    int ran = 0;
    for (const char* file : {"plate.bdf", "static_solid_shell_bar.bdf"}) {
        SCOPED_TRACE(file);
        std::vector<Found> found;
        std::vector<SmallCard> cards;
        if (!SampleCards(file, &found, &cards))
            continue;
        ++ran;
        // The property cards as this test reads them: name, material and thicknesses by id.
        struct Property
        {
            std::string name;
            int mid = 0;
            std::vector<double> thicknesses;
        };
        std::map<int, Property> properties;
        for (std::size_t k = 0; k < found.size(); ++k) {
            const std::string& card = found[k].name;
            if (card == "PSHELL" || card == "PSOLID") {
                const std::vector<std::string>& f = cards[k].fields;
                Property& p = properties[std::atoi(f[0].c_str())];
                p.name = card;
                p.mid = std::atoi(f[1].c_str());
                if (card == "PSHELL")
                    p.thicknesses = {vdm_NASFilioTextReal(f[2].c_str())};
            } else if (card == "PCOMP") {
                const std::vector<std::string> f = FreeFields(found[k]);
                Property& p = properties[std::atoi(f[0].c_str())];
                p.name = card;
                for (std::size_t at = 8; at + 1 < f.size(); at += 4) {
                    if (f[at].empty() && f[at + 1].empty())
                        continue;
                    p.mid = std::atoi(f[at].c_str());
                    p.thicknesses.push_back(vdm_NASFilioTextReal(f[at + 1].c_str()));
                }
            }
        }
        ASSERT_FALSE(properties.empty());
        ASSERT_EQ(openPath(kDir + file), 0) << takeReports();
        std::map<int, int> indices; // element id -> index
        for (int e = 1; e <= m_fil->numelems; ++e) {
            int id = 0;
            vis_IdTranGetId(m_fil->elemids, e, &id);
            indices[id] = e;
        }
        std::map<std::string, int> checked;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (elements.count(found[k].name) == 0)
                continue;
            const int id = std::atoi(cards[k].fields[0].c_str()), pid = std::atoi(cards[k].fields[1].c_str());
            SCOPED_TRACE("element " + std::to_string(id));
            ASSERT_EQ(properties.count(pid), 1u);
            const Property& expected = properties[pid];
            int e = indices[id], assoc = 0;
            vis_ConnectElemAssoc(m_fil->connect, VIS_ASSOC_PROPERTY, 1, &e, &assoc);
            EXPECT_EQ(assoc, pid);
            void* held = nullptr;
            vsy_HashTableLookup(m_fil->eprops, assoc, &held);
            auto* p = static_cast<vis_EProp*>(held);
            ASSERT_NE(p, nullptr);
            char name[VIS_NAME_SIZE] = "";
            vis_EPropGetName(p, name);
            EXPECT_EQ(std::string(name), expected.name + " PID_" + std::to_string(pid));
            if (expected.name != "PCOMP") {
                int mid = 0;
                vis_EPropValueInteger(p, 0, &mid);
                EXPECT_EQ(mid, expected.mid);
            }
            if (expected.name == "PCOMP") {
                int layers = 0;
                vis_EPropValueInteger(p, 96, &layers);
                ASSERT_EQ(static_cast<std::size_t>(layers), expected.thicknesses.size());
                // Value 99 holds a material a layer: the first layer's is the card's first.
                std::vector<int> mids(expected.thicknesses.size());
                vis_EPropValueInteger(p, 99, mids.data());
                EXPECT_EQ(mids[0], expected.mid);
                std::vector<double> t(expected.thicknesses.size());
                vis_EPropValueDouble(p, 97, t.data());
                EXPECT_EQ(t, expected.thicknesses);
            } else if (expected.name == "PSHELL") {
                double t[4] = {};
                vis_EPropValueDouble(p, 7, t);
                EXPECT_EQ(t[0], expected.thicknesses[0]);
            } else {
                // A solid's material system, the basic one of a blank CORDM.
                int flag = 0, system = -1;
                vis_ConnectElemAssoc(m_fil->connect, VDM_NASFIL_ASSOC_MATFLAG, 1, &e, &flag);
                vis_ConnectElemAssoc(m_fil->connect, VDM_NASFIL_ASSOC_MATSYS, 1, &e, &system);
                EXPECT_EQ(flag, 1);
                EXPECT_EQ(system, 0);
            }
            ++checked[expected.name];
        }
        if (std::string(file) == "plate.bdf")
            EXPECT_EQ(checked, (std::map<std::string, int>{{"PSHELL", 25}}));
        else
            EXPECT_EQ(checked, (std::map<std::string, int>{{"PCOMP", 6}, {"PSHELL", 6}, {"PSOLID", 5}}));
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

// The decks' bars, beams and rods carry the properties their cards name, with the values the
// property cards give (PBAR, PBEAM and PROD: area, moments, torsion; as this test reads the
// small fields), and the bars and beams the orientation vectors of their own cards.
TEST_F(NastranSampleLibTest, DecksCarryTheirLineElementsAndProperties)
{
    const struct
    {
        const char* file;
        std::map<std::string, int> checked;
    } samples[] = {{"bar1.dat", {{"PBAR", 3}}}, {"static_solid_shell_bar.bdf", {{"PBAR", 1}, {"PBEAM", 1}, {"PROD", 2}}}};
    const std::set<std::string> lines = {"CBAR", "CBEAM", "CROD"};
    int ran = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        std::vector<Found> found;
        std::vector<SmallCard> cards;
        if (!SampleCards(s.file, &found, &cards))
            continue;
        ++ran;
        std::map<int, const SmallCard*> properties;
        for (const SmallCard& card : cards)
            if (card.name == "PBAR" || card.name == "PBEAM" || card.name == "PROD")
                properties[std::atoi(card.fields[0].c_str())] = &card;
        ASSERT_EQ(openPath(kDir + s.file), 0) << takeReports();
        const std::vector<float> vectors = values<float>("ERS.VEC.E");
        ASSERT_EQ(vectors.size(), static_cast<std::size_t>(3 * m_fil->numelems));
        std::map<std::string, int> checked;
        for (const SmallCard& card : cards) {
            if (lines.count(card.name) == 0)
                continue;
            const int id = std::atoi(card.fields[0].c_str()), pid = std::atoi(card.fields[1].c_str());
            SCOPED_TRACE(card.name + " " + std::to_string(id));
            int e = 0;
            vis_IdTranIndex(m_fil->elemids, id, &e);
            ASSERT_GT(e, 0);
            int assoc = 0;
            vis_ConnectElemAssoc(m_fil->connect, VIS_ASSOC_PROPERTY, 1, &e, &assoc);
            EXPECT_EQ(assoc, pid);
            ASSERT_EQ(properties.count(pid), 1u);
            const SmallCard& prop = *properties[pid];
            void* held = nullptr;
            vsy_HashTableLookup(m_fil->eprops, pid, &held);
            auto* p = static_cast<vis_EProp*>(held);
            ASSERT_NE(p, nullptr);
            char name[VIS_NAME_SIZE] = "";
            vis_EPropGetName(p, name);
            EXPECT_EQ(std::string(name), prop.name + " PID_" + std::to_string(pid));
            auto field = [&](int k) { return vdm_NASFilioTextReal(prop.fields[static_cast<std::size_t>(k)].c_str()); };
            // Section values hold a row for each end: end A's is the card's.
            double area[2] = {}, torsion[2] = {};
            vis_EPropValueDouble(p, 14, area);
            EXPECT_EQ(area[0], field(2));
            if (prop.name == "PROD") {
                vis_EPropValueDouble(p, 18, torsion);
                EXPECT_EQ(torsion[0], field(3));
            } else {
                // PBAR: I1, I2, J in fields 3 to 5; PBEAM: I1, I2, I12, J in 3 to 6 (end A).
                const bool beam = prop.name == "PBEAM";
                double i1[2] = {}, i2[2] = {};
                vis_EPropValueDouble(p, 16, i1);
                vis_EPropValueDouble(p, 15, i2);
                double j[2] = {};
                vis_EPropValueDouble(p, 18, j);
                EXPECT_EQ(i1[0], field(3));
                EXPECT_EQ(i2[0], field(4));
                EXPECT_EQ(j[0], field(beam ? 6 : 5));
                // The orientation vector of the element's card.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(vectors[static_cast<std::size_t>(3 * (e - 1) + k)],
                              static_cast<float>(vdm_NASFilioTextReal(card.fields[static_cast<std::size_t>(4 + k)].c_str())))
                        << k;
            }
            ++checked[prop.name];
        }
        EXPECT_EQ(checked, s.checked);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

// With the tests' grid and quadrilateral handlers the decks read through both passes: the
// case control becomes solution properties, every other card is recorded as uninterpreted.
TEST_F(NastranSampleLibTest, DecksReadThroughBothPassesWithGridAndQuadHandlers)
{
    if (KitTestReadFile(kDir + "plate.bdf").empty() || KitTestReadFile(kDir + "static_solid_shell_bar.bdf").empty())
        GTEST_SKIP() << "no Nastran decks in " << kDir;
    useTestCards();
    ASSERT_EQ(openPath(kDir + "plate.bdf"), 0) << takeReports();
    std::vector<Found> found;
    Parse("plate.bdf", true, found);
    EXPECT_EQ(m_fil->numnodes, std::count_if(found.begin(), found.end(), [](const Found& f) { return f.name == "GRID"; }));
    EXPECT_EQ(m_fil->numelems,
              std::count_if(found.begin(), found.end(), [](const Found& f) { return f.name == "CQUAD4"; }));
    EXPECT_EQ(m_fil->numnodes, 36);
    EXPECT_EQ(m_fil->numelems, 25);
    EXPECT_EQ(m_fil->solnumber, 101);
    EXPECT_EQ(spropInt(1, 22), 1);
    EXPECT_EQ(spropInt(1, 8), 2);
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{2});
    EXPECT_EQ(spropText(1, 19), "MSC.Nastran job created on 12-Mar-13 at 12:52:23");
    EXPECT_EQ(spropText(1, 20), "Default");
    // DISPLACEMENT, STRESS and SPCFORCES, printed and plotted.
    EXPECT_EQ(spropInts(1, 33, 3), (std::vector<int>{1, 35, 3}));
    EXPECT_EQ(spropInts(1, 31, 3), (std::vector<int>{1, 35, 3}));
    // Uninterpreted: ECHO of the case control, then every bulk card but the grids and the
    // quadrilaterals, each with its line.
    std::string expected;
    const std::string text = KitTestReadFile(kDir + "plate.bdf");
    const int echo = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(text.find("ECHO")), '\n')) + 1;
    expected += "-5 " + std::to_string(echo) + " ECHO\n";
    for (const Found& f : found)
        if (f.name != "GRID" && f.name != "CQUAD4")
            expected += "-5 " + std::to_string(f.line) + " " + f.name + "\n";
    std::string got;
    std::istringstream lines(uninterpreted());
    for (std::string line; std::getline(lines, line);)
        got += line.substr(0, line.find('|')) + "\n";
    EXPECT_EQ(got, expected);
    close();

    // The INCLUDE file's quadrilaterals form its element group.
    ASSERT_EQ(openPath(kDir + "static_solid_shell_bar.bdf"), 0) << takeReports();
    EXPECT_EQ(m_fil->numnodes, 25);
    EXPECT_EQ(m_fil->numelems, 4);
    EXPECT_EQ(group(true, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(groupName(true, 1), "'geom.inc'");
    EXPECT_TRUE(group(false, 1).empty());
    EXPECT_EQ(spropInts(1, 3, 1), std::vector<int>{123458});
}

} // namespace

// The decks' materials as their MAT1 cards give them (E, G, NU, RHO as this test reads the
// small fields), and every property's material id naming one of them.
TEST_F(NastranSampleLibTest, DecksCarryTheirMaterials)
{
    int ran = 0;
    for (const char* file : {"plate.bdf", "bar1.dat", "static_solid_shell_bar.bdf"}) {
        SCOPED_TRACE(file);
        std::vector<Found> found;
        std::vector<SmallCard> cards;
        if (!SampleCards(file, &found, &cards))
            continue;
        ++ran;
        ASSERT_EQ(openPath(kDir + file), 0) << takeReports();
        int materials = 0;
        for (const SmallCard& card : cards) {
            if (card.name != "MAT1")
                continue;
            ++materials;
            std::vector<std::string> f = card.fields;
            f.resize(8);
            void* held = nullptr;
            vsy_HashTableLookup(m_fil->materials, std::atoi(f[0].c_str()), &held);
            auto* m = static_cast<vis_MProp*>(held);
            ASSERT_NE(m, nullptr) << f[0];
            EXPECT_EQ(m->type, 0);
            const double e = vdm_NASFilioTextReal(f[1].c_str()), nu = vdm_NASFilioTextReal(f[3].c_str()),
                         rho = vdm_NASFilioTextReal(f[4].c_str());
            double got[3] = {0.0, 0.0, 0.0};
            vis_MPropValueDouble(m, 1, &got[0]);
            vis_MPropValueDouble(m, 2, &got[1]);
            EXPECT_EQ(got[0], e);
            EXPECT_EQ(got[1], nu);
            int flag = 0;
            vis_MPropValueFlag(m, 0, &flag);
            EXPECT_EQ(flag, rho != 0.0 ? 1 : 0);
            if (rho != 0.0) {
                vis_MPropValueDouble(m, 0, &got[2]);
                EXPECT_EQ(got[2], rho);
            }
            // The card's own shear modulus, when it gives one (static_solid_shell_bar.bdf's
            // 1.1e7 is not E / (2 (1 + NU)) to the last digit).
            const double g = f[2].find_first_not_of(' ') == std::string::npos ? 0.0 : vdm_NASFilioTextReal(f[2].c_str());
            flag = 0;
            vis_MPropValueFlag(m, 3, &flag);
            EXPECT_EQ(flag, g != 0.0 ? 1 : 0);
            if (g != 0.0) {
                double shear = 0.0;
                vis_MPropValueDouble(m, 3, &shear);
                EXPECT_EQ(shear, g);
            }
        }
        EXPECT_GT(materials, 0);
        // Every shell, solid, bar, beam and rod property names a material the model holds,
        // and through it every element of those properties.
        int named = 0;
        for (int e = 1; e <= m_fil->numelems; ++e) {
            int pid = 0;
            vis_ConnectElemAssoc(m_fil->connect, VIS_ASSOC_PROPERTY, 1, &e, &pid);
            void* held = nullptr;
            vsy_HashTableLookup(m_fil->eprops, pid, &held);
            if (!held)
                continue;
            char name[VIS_NAME_SIZE] = "";
            vis_EPropGetName(static_cast<vis_EProp*>(held), name);
            const std::string card = std::string(name).substr(0, std::string(name).find(' '));
            if (card != "PSHELL" && card != "PSOLID" && card != "PBAR" && card != "PBEAM" && card != "PROD")
                continue;
            int mid = 0;
            vis_EPropValueInteger(static_cast<vis_EProp*>(held), 0, &mid);
            void* material = nullptr;
            vsy_HashTableLookup(m_fil->materials, mid, &material);
            EXPECT_NE(material, nullptr) << card << " " << pid << " material " << mid;
            ++named;
        }
        EXPECT_GT(named, 0);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no Nastran decks in " << kDir;
}

} // namespace nastran_samples_test
