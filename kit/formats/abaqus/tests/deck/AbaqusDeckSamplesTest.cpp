// The sample decks of the test data through the deck library: the flat decks read whole,
// their nodes, elements and sets checked against the decks' own lines (read here by a
// parser of the test's own), the decks of parts with the mesh of their instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"

namespace abaqus_deck_samples_test {

namespace {


// What a flat deck's model lines say, read naively: keyword lines up to their first comma
// (blanks removed, upper case) with their "NAME=VALUE" parameters, data lines split at
// commas.
struct Deck
{
    std::map<int, std::vector<double>> nodes;        // rectangular lines only
    std::map<int, std::vector<double>> cylindrical;  // *NODE, SYSTEM=C lines
    std::map<int, std::vector<int>> elements;        // every integer after the id
    std::map<std::string, std::vector<std::string>> elsets, nsets; // data items as written
    std::vector<std::vector<double>> system;         // the *SYSTEM lines
};

std::string Upper(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> items;
    std::stringstream in(line);
    std::string item;
    while (std::getline(in, item, ',')) {
        item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   item.end());
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// The next line of a deck that is no comment, without its CR; false at the end.
bool NextLine(std::ifstream& file, std::string& line)
{
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 2, "**") != 0)
            return true;
    }
    return false;
}

// The items of a data line as reals.
std::vector<double> Reals(const std::vector<std::string>& items)
{
    std::vector<double> values;
    for (const std::string& item : items)
        values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

Deck ReadDeck(const std::string& path)
{
    Deck deck;
    std::ifstream file(path);
    std::string line, keyword, name;
    bool cylindrical = false;
    while (NextLine(file, line)) {
        if (!line.empty() && line[0] == '*') {
            const std::vector<std::string> parts = Split(line.substr(1));
            keyword = parts.empty() ? "" : Upper(parts[0]);
            cylindrical = false;
            name.clear();
            for (std::size_t i = 1; i < parts.size(); ++i) {
                const std::string p = Upper(parts[i]);
                if (p == "SYSTEM=C")
                    cylindrical = true;
                if (p.compare(0, 6, "ELSET=") == 0 && keyword != "NSET")
                    name = p.substr(6);
                if (p.compare(0, 5, "NSET=") == 0)
                    name = p.substr(5);
            }
            if (keyword == "ELEMENT" && !name.empty())
                deck.elsets[name];
            continue;
        }
        const std::vector<std::string> items = Split(line);
        if (items.empty())
            continue;
        if (keyword == "NODE") {
            std::vector<double> x(3, 0.0);
            for (std::size_t k = 1; k < items.size() && k <= 3; ++k)
                x[k - 1] = std::strtod(items[k].c_str(), nullptr);
            (cylindrical ? deck.cylindrical : deck.nodes)[std::atoi(items[0].c_str())] = x;
            if (!name.empty())
                deck.nsets[name].push_back(items[0]);
        } else if (keyword == "ELEMENT") {
            std::vector<int>& nodes = deck.elements[std::atoi(items[0].c_str())];
            for (std::size_t k = 1; k < items.size(); ++k)
                nodes.push_back(std::atoi(items[k].c_str()));
            if (!name.empty())
                deck.elsets[name].push_back(items[0]);
        } else if (keyword == "ELSET" || keyword == "NSET") {
            std::vector<std::string>& set = (keyword == "ELSET" ? deck.elsets : deck.nsets)[name];
            set.insert(set.end(), items.begin(), items.end());
        } else if (keyword == "SYSTEM") {
            deck.system.push_back(Reals(items));
        }
    }
    return deck;
}

// The user ids a set's items name: numbers, and the members of sets named before.
std::vector<int> Members(const Deck& deck, const std::string& name, bool elements)
{
    std::set<int> ids;
    for (const std::string& item : (elements ? deck.elsets : deck.nsets).at(name)) {
        if (std::isdigit(static_cast<unsigned char>(item[0]))) {
            ids.insert(std::atoi(item.c_str()));
            continue;
        }
        for (int id : Members(deck, Upper(item), elements))
            ids.insert(id);
    }
    return std::vector<int>(ids.begin(), ids.end());
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// The reals of the data lines after the first keyword line that begins with the keyword
// (case and blanks ignored), up to the next keyword line.
std::vector<std::vector<double>> DataAfter(const std::string& path, const std::string& keyword)
{
    std::ifstream file(path);
    std::string line;
    std::vector<std::vector<double>> lines;
    bool in = false;
    while (NextLine(file, line)) {
        if (!line.empty() && line[0] == '*') {
            if (in)
                break;
            in = Upper(line.substr(1)).compare(0, keyword.size(), keyword) == 0;
            continue;
        }
        const std::vector<std::string> items = Split(line);
        if (in && !items.empty())
            lines.push_back(Reals(items));
    }
    return lines;
}

// The history of a deck read naively: the data items (upper case) of every *BOUNDARY and
// *CLOAD line, the steps' names and the items of their *STATIC lines.
struct History
{
    std::vector<std::vector<std::string>> boundary, cload;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> statics;
};

History ReadHistory(const std::string& path)
{
    History h;
    std::ifstream file(path);
    std::string line, keyword;
    bool first = false;
    while (NextLine(file, line)) {
        if (!line.empty() && line[0] == '*') {
            const std::vector<std::string> parts = Split(line.substr(1));
            keyword = parts.empty() ? "" : Upper(parts[0]);
            first = true;
            if (keyword == "STEP") {
                h.names.emplace_back();
                for (std::size_t i = 1; i < parts.size(); ++i)
                    if (Upper(parts[i]).compare(0, 5, "NAME=") == 0)
                        h.names.back() = Upper(parts[i]).substr(5);
            }
            continue;
        }
        std::vector<std::string> items;
        std::stringstream in(line);
        std::string item;
        while (std::getline(in, item, ','))
            items.push_back(Upper(item));
        if (keyword == "BOUNDARY" && !Split(line).empty())
            h.boundary.push_back(items);
        else if (keyword == "CLOAD" && !Split(line).empty())
            h.cload.push_back(items);
        else if (keyword == "STATIC" && first)
            h.statics.push_back(items);
        first = false;
    }
    return h;
}

class AbaqusDeckSamples : public AbaqusDeckLibTest
{
protected:
    // The deck's history against the model's: one static step of the deck's name and period,
    // the restraint case in force in it holding every freedom the deck's *BOUNDARY lines fix
    // (and nothing else), its load case the *CLOAD forces, summed per node.
    void expectHistory(const Deck& deck, const std::string& path)
    {
        const History h = ReadHistory(path);
        ASSERT_EQ(h.names.size(), 1u);
        int steps = 0;
        vsy_ListCount(m_fil->sprops, &steps);
        ASSERT_EQ(steps, 1);
        void* found = nullptr;
        vsy_ListGet(m_fil->sprops, 1, &found);
        auto* step = static_cast<vis_SProp*>(found);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->sclass, 1);
        char name[VIS_NAME_SIZE + 8] = "";
        vis_SPropValueString(step, 21, name);
        EXPECT_EQ(name, h.names[0]);
        ASSERT_EQ(h.statics.size(), 1u);
        double start = -1, end = -1, increment = -1;
        vis_SPropValueDouble(step, 5, &start);
        vis_SPropValueDouble(step, 6, &increment);
        vis_SPropValueDouble(step, 7, &end);
        const std::vector<std::string>& st = h.statics[0];
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(increment, st.size() > 0 && !st[0].empty() ? std::strtod(st[0].c_str(), nullptr) : 1.0);
        EXPECT_EQ(end, st.size() > 1 && !st[1].empty() ? std::strtod(st[1].c_str(), nullptr) : 1.0);
        // Fixed freedoms by node user id.
        std::map<int, std::set<int>> fixed;
        for (const auto& items : h.boundary) {
            const int a = std::atoi(items.at(1).c_str());
            const int b = items.size() > 2 && !items[2].empty() ? std::atoi(items[2].c_str()) : a;
            for (int id : Members(deck, items[0], false))
                for (int dof = a; dof <= b; ++dof)
                    fixed[id].insert(dof);
        }
        ASSERT_FALSE(fixed.empty());
        int rcase = 0;
        vis_SPropValueInteger(step, 8, &rcase);
        found = nullptr;
        vsy_HashTableLookup(m_fil->rcases, rcase, &found);
        ASSERT_NE(found, nullptr);
        auto* r = static_cast<vis_RCase*>(found);
        int constrained = 0, nvalue = 0, nmaster = 0;
        vis_RCaseSPCNum(r, &constrained, &nvalue, &nmaster);
        EXPECT_EQ(constrained, static_cast<int>(fixed.size()));
        EXPECT_EQ(nvalue, 0);
        for (const auto& [id, dofs] : fixed) {
            int n = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(r, nodeIndex(id), &n, tags);
            EXPECT_EQ(std::set<int>(tags, tags + n), dofs) << "node " << id;
            for (int k = 0; k < n; ++k) {
                int type = 0;
                vis_RCaseSPCdv(r, nodeIndex(id), tags[k], &type, nullptr, nullptr);
                EXPECT_EQ(type, 1) << "node " << id;
            }
        }
        // Forces by node user id.
        std::map<int, std::vector<double>> forces;
        for (const auto& items : h.cload) {
            const int dof = std::atoi(items.at(1).c_str());
            const double magnitude = std::strtod(items.at(2).c_str(), nullptr);
            ASSERT_TRUE(dof >= 1 && dof <= 3);
            const std::vector<int> ids = std::isdigit(static_cast<unsigned char>(items[0][0]))
                                             ? std::vector<int>{std::atoi(items[0].c_str())}
                                             : Members(deck, items[0], false);
            for (int id : ids) {
                forces[id].resize(3, 0.0);
                forces[id][dof - 1] += magnitude;
            }
        }
        ASSERT_FALSE(forces.empty());
        int nlcases = 0, lcaseid = 0;
        vis_SPropValueInteger(step, 2, &nlcases);
        vis_SPropValueInteger(step, 3, &lcaseid);
        EXPECT_EQ(nlcases, 1);
        found = nullptr;
        vsy_HashTableLookup(m_fil->lcases, lcaseid, &found);
        ASSERT_NE(found, nullptr);
        auto* l = static_cast<vis_LCase*>(found);
        int loaded = 0;
        vis_LCaseConcNum(l, 1, &loaded);
        EXPECT_EQ(loaded, static_cast<int>(forces.size()));
        for (const auto& [id, f] : forces) {
            std::vector<double> got(3, -1.0);
            vis_LCaseConcdv(l, nodeIndex(id), 1, got.data());
            EXPECT_EQ(got, f) << "node " << id;
        }
    }

    // The nodes of the model have the coordinates of the deck's node lines.
    void expectNodes(const std::map<int, std::vector<double>>& nodes)
    {
        for (const auto& [id, x] : nodes) {
            const std::vector<double> got = node(id);
            ASSERT_EQ(got.size(), 3u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(Near(got[k], x[k])) << "node " << id << ": " << got[k] << " " << x[k];
        }
    }
};

std::string Sample(const std::string& name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/" + name;
}

TEST_F(AbaqusDeckSamples, FlatDeckOfBeams)
{
    const std::string path = Sample("b31h.inp");
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << path;
    const Deck deck = ReadDeck(path);
    ASSERT_EQ(openPath(path), 0) << reportText();
    EXPECT_TRUE(reports().empty()) << reportText();
    ASSERT_EQ(deck.nodes.size(), 21u);
    ASSERT_EQ(deck.elements.size(), 20u);
    int count = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &count);
    EXPECT_EQ(count, 21);
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    EXPECT_EQ(count, 20);
    expectNodes(deck.nodes);
    for (const auto& [id, nodes] : deck.elements)
        EXPECT_EQ(element(id), nodes) << "element " << id;
    for (const std::string name : {"EEDGES", "EALL", "M0B0RSTDD0"})
        EXPECT_EQ(elset(name), Members(deck, name, true)) << name;
    for (const std::string name : {"NALL", "CONSTRAINTFIXED"})
        EXPECT_EQ(nset(name), Members(deck, name, false)) << name;
    EXPECT_EQ(elset("EALL").size(), 20u);
    // The material of the beam section: E and nu of its *ELASTIC line.
    const auto elastic = DataAfter(path, "ELASTIC");
    ASSERT_EQ(elastic.size(), 1u);
    vis_MProp* solid = material("MATERIALSOLID");
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(reals(solid, 1), std::vector<double>({elastic[0][0]}));
    EXPECT_EQ(reals(solid, 2), std::vector<double>({elastic[0][1]}));
    // The section: a rectangle of the first line's sides, the second line's direction, on
    // every beam.
    const auto section = DataAfter(path, "BEAMSECTION");
    ASSERT_EQ(section.size(), 2u);
    const int number = propertyOf(1);
    vis_EProp* beam = property(number);
    ASSERT_NE(beam, nullptr);
    int eclass = 0, id = 0;
    vis_EPropGetClass(beam, &eclass);
    EXPECT_EQ(eclass, 4);
    vis_MPropGetId(solid, &id);
    EXPECT_EQ(ints(beam, 0), std::vector<int>({id}));
    EXPECT_EQ(ints(beam, 81), std::vector<int>({8}));
    std::vector<double> d(40, 0.0);
    d[0] = d[20] = section[0][0];
    d[1] = d[21] = section[0][1];
    EXPECT_EQ(reals(beam, 82), d);
    EXPECT_EQ(name(beam), "BEAMSECTION ELSET_M0B0RSTDD0");
    const std::vector<float> directions = values<float>("ERS.VEC.E");
    ASSERT_EQ(directions.size(), 60u);
    for (const auto& [id, nodes] : deck.elements) {
        EXPECT_EQ(propertyOf(id), number) << id;
        const std::size_t at = 3 * static_cast<std::size_t>(elemIndex(id) - 1);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(directions[at + k], static_cast<float>(section[1][k])) << id;
    }
    // The step: CONSTRAINTFIXED fixed in freedoms 1 to 6, 100 in z at node 2. Only
    // parameters the output requests do not know are logged.
    expectHistory(deck, path);
    EXPECT_EQ(log(), "-6 132 NODEFILE OUTPUT\n-6 138 NODEPRINT NSET\n-6 138 NODEPRINT TOTALS\n");
}

TEST_F(AbaqusDeckSamples, FlatDeckWithANodeInACylindricalFrame)
{
    const std::string path = Sample("test_xform.inp");
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << path;
    const Deck deck = ReadDeck(path);
    ASSERT_EQ(openPath(path), 0) << reportText();
    EXPECT_TRUE(reports().empty()) << reportText();
    ASSERT_EQ(deck.nodes.size() + deck.cylindrical.size(), 702u);
    ASSERT_EQ(deck.elements.size(), 700u);
    EXPECT_EQ(numNodes(), 702);
    EXPECT_EQ(numElems(), 700);
    expectNodes(deck.nodes);
    // Node 241: cylindrical coordinates in the frame of *SYSTEM (origin a, x towards b, c
    // in the x-y plane).
    ASSERT_EQ(deck.system.size(), 2u);
    const std::vector<double>& first = deck.system[0];
    const double a[3] = {first[0], first[1], first[2]};
    double ex[3], ey[3], ez[3], w[3];
    for (int k = 0; k < 3; ++k) {
        ex[k] = first[3 + k] - a[k];
        w[k] = deck.system[1][k] - a[k];
    }
    auto normalise = [](double* v) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k)
            v[k] /= n;
    };
    auto cross = [](const double* u, const double* v, double* out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    normalise(ex);
    cross(ex, w, ez);
    normalise(ez);
    cross(ez, ex, ey);
    ASSERT_EQ(deck.cylindrical.count(241), 1u);
    const std::vector<double>& c = deck.cylindrical.at(241);
    const double angle = c[1] * 3.14159265358979323846 / 180.0;
    const double local[3] = {c[0] * std::cos(angle), c[0] * std::sin(angle), c[2]};
    const std::vector<double> got = node(241);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const double expected = a[k] + local[0] * ex[k] + local[1] * ey[k] + local[2] * ez[k];
        EXPECT_TRUE(Near(got[k], expected)) << k << ": " << got[k] << " " << expected;
    }
    // Two-node beams: the third field of each line names the orientation node, unused.
    for (const auto& [id, nodes] : deck.elements) {
        ASSERT_EQ(nodes.size(), 3u) << "element " << id;
        EXPECT_EQ(element(id), std::vector<int>(nodes.begin(), nodes.begin() + 2)) << "element " << id;
    }
    for (const std::string name : {"INSIDE", "OUTSIDE", "TOP_TIP", "HMPROP_BEAM", "OUTSIDE_ELEMS"})
        EXPECT_EQ(elset(name), Members(deck, name, true)) << name;
    for (const std::string name : {"OUTSIDE_LOAD", "BC", "HM_AUTO_TRANSFORM_3"})
        EXPECT_EQ(nset(name), Members(deck, name, false)) << name;
    // One step without procedure, loads or boundary conditions.
    EXPECT_EQ(log(), "");
    int steps = 0;
    vsy_ListCount(m_fil->sprops, &steps);
    EXPECT_EQ(steps, 1);
    void* step = nullptr;
    vsy_ListGet(m_fil->sprops, 1, &step);
    ASSERT_NE(step, nullptr);
    int number = -1, rcase = -1, nlcases = -1;
    vis_SPropValueInteger(static_cast<vis_SProp*>(step), 22, &number);
    vis_SPropValueInteger(static_cast<vis_SProp*>(step), 8, &rcase);
    vis_SPropValueInteger(static_cast<vis_SProp*>(step), 2, &nlcases);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(rcase, 0);
    EXPECT_EQ(nlcases, 0);
    // The nodes of the *TRANSFORM set turn with a cylindrical system about the axis from a
    // to b of its line.
    const auto transform = DataAfter(path, "TRANSFORM");
    ASSERT_EQ(transform.size(), 1u);
    ASSERT_EQ(transform[0].size(), 6u);
    const std::vector<int> transformed = Members(deck, "HM_AUTO_TRANSFORM_3", false);
    EXPECT_EQ(transformed, std::vector<int>({3, 241}));
    number = 0;
    for (const int id : transformed) {
        int index = nodeIndex(id), value = 0;
        vis_ConnectNodeAssoc(connect(), VIS_ASSOC_CSYS, 1, &index, &value);
        EXPECT_NE(value, 0) << id;
        EXPECT_TRUE(number == 0 || value == number) << id;
        number = value;
    }
    int others = 0;
    for (int index = 1; index <= numNodes(); ++index) {
        int value = 0;
        vis_ConnectNodeAssoc(connect(), VIS_ASSOC_CSYS, 1, &index, &value);
        others += value != 0;
    }
    EXPECT_EQ(others, 2);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->csys, number, &found);
    ASSERT_NE(found, nullptr);
    auto* cylinder = static_cast<vis_CoordSys*>(found);
    EXPECT_EQ(cylinder->type, 2);
    double origin[3], axes[9], axis[3];
    vis_CoordSysGetOriginVectorsdv(cylinder, origin, axes);
    for (int k = 0; k < 3; ++k)
        axis[k] = transform[0][3 + k] - transform[0][k];
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(origin[k], transform[0][k]) << k;
        EXPECT_NEAR(axes[6 + k], axis[k] / length, 1e-12) << k;
    }
}

// The decks of parts beside the result files: an empty part whose instance block defines
// the mesh, sets at assembly level by instance (internal ones), model data after the
// assembly. The instance places nothing: the mesh is the deck's own lines.
TEST_F(AbaqusDeckSamples, DecksOfPartsReadWithTheirInstancesMesh)
{
    struct Case
    {
        const char* name;
        std::size_t nodes, elements;
        int dimension;
        const char* internal; // an internal node set and its members, as the deck lists them
        std::vector<int> members;
        const char* log;
    } const cases[] = {
        {"hex_C3D8.inp", 8, 1, 3, "ASSEMBLY.SET_LOAD", {5, 6, 7, 8},
         "-5 3 PREPRINT\n-6 63 STEP INC\n-5 74 RESTART\n-5 78 OUTPUT\n-5 82 OUTPUT\n-5 86 FILEFORMAT\n"},
        {"quad_CPS4R.inp", 4, 1, 2, "ASSEMBLY.SET_LOAD", {3, 4},
         "-5 3 PREPRINT\n-6 59 STEP INC\n-5 71 RESTART\n-5 75 OUTPUT\n-5 79 OUTPUT\n-5 83 FILEFORMAT\n"},
        {"discontinuous_numbering_2D.inp", 6, 2, 2, "ASSEMBLY.SET_BC_2", {2, 7},
         "-5 3 PREPRINT\n-6 62 STEP INC\n-5 74 RESTART\n-5 78 OUTPUT\n-5 82 OUTPUT\n-5 86 FILEFORMAT\n"},
    };
    int ran = 0;
    for (const Case& c : cases) {
        const std::string path = Sample(c.name);
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        SCOPED_TRACE(c.name);
        const Deck deck = ReadDeck(path);
        ASSERT_EQ(deck.nodes.size(), c.nodes);
        ASSERT_EQ(deck.elements.size(), c.elements);
        for (const int options : {0, static_cast<int>(VDM_ABAFIL_OPT_INTERNALSETS)}) {
            vdm_DataFunSetOptions(m_df, options);
            ASSERT_EQ(openPath(path), 0) << reportText();
            EXPECT_TRUE(reports().empty()) << reportText();
            EXPECT_EQ(numNodes(), static_cast<int>(c.nodes));
            EXPECT_EQ(numElems(), static_cast<int>(c.elements));
            expectNodes(deck.nodes);
            for (const auto& [id, nodes] : deck.elements)
                EXPECT_EQ(element(id), nodes) << "element " << id;
            // The instance's own sets under the names of the assembly and the instance.
            std::vector<int> all;
            for (const auto& [id, x] : deck.nodes)
                all.push_back(id);
            EXPECT_EQ(nset("ASSEMBLY.TEST_INSTANCE.SET-TEST_PART"), all);
            EXPECT_EQ(elset("ASSEMBLY.TEST_INSTANCE.SET-TEST_PART"), Members(deck, "SET-TEST_PART", true));
            EXPECT_NE(datasetIndex("SET.ELEM.T:1"), -1);
            // The sets marked INTERNAL are dropped unless they are asked for.
            EXPECT_EQ(nset(c.internal), options ? c.members : std::vector<int>{-1});
            EXPECT_EQ(values<int>("PARAMETER.INT.T")[2], c.dimension);
            // Their history: the boundary sets, 1000 in y at the nodes of SET_LOAD, one static
            // step; the log holds keywords and parameters the library does not read.
            expectHistory(deck, path);
            EXPECT_EQ(log(), c.log);
            // The material after the assembly and the solid section of the instance block,
            // which names the kit part of the elements.
            const auto elastic = DataAfter(path, "ELASTIC");
            const auto solid = DataAfter(path, "SOLIDSECTION");
            ASSERT_EQ(elastic.size(), 1u);
            ASSERT_EQ(solid.size(), 1u);
            vis_MProp* steel = material("TEST-MATERIAL");
            ASSERT_NE(steel, nullptr);
            EXPECT_EQ(reals(steel, 1), std::vector<double>({elastic[0][0]}));
            EXPECT_EQ(reals(steel, 2), std::vector<double>({elastic[0][1]}));
            int id = 0;
            vis_MPropGetId(steel, &id);
            for (const auto& [user, nodes] : deck.elements) {
                vis_EProp* section = property(propertyOf(user));
                ASSERT_NE(section, nullptr) << user;
                EXPECT_EQ(ints(section, 0), std::vector<int>({id}));
                EXPECT_EQ(reals(section, 7), std::vector<double>(4, solid[0][0]));
                EXPECT_EQ(elemAssoc(user, VIS_ASSOC_PART), propertyOf(user));
                char part[81] = "";
                vis_ConnectPartName(connect(), propertyOf(user), part);
                EXPECT_STREQ(part, "SOLIDSECTION TEST_INSTANCE.SET-TEST_PART");
            }
            close();
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// test_bracket.inp defines its mesh in a part that no instance places: no model.
TEST_F(AbaqusDeckSamples, APartWithoutAnInstanceIsNoModel)
{
    const std::string path = Sample("test_bracket.inp");
    if (access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << path;
    EXPECT_EQ(openPath(path), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFil_ReadInput", SYS_ERROR_OPERATION, "No nodes or elements defined");
    ASSERT_NE(m_fil->parts, nullptr);
    void* part = nullptr;
    vsy_DictionaryLookup(m_fil->parts, "CAT", &part);
    ASSERT_NE(part, nullptr);
    const Deck deck = ReadDeck(path);
    EXPECT_EQ(static_cast<vdm_ABAFil*>(part)->numnodes, static_cast<int>(deck.nodes.size()));
    EXPECT_EQ(static_cast<vdm_ABAFil*>(part)->numelems, static_cast<int>(deck.elements.size()));
}

} // namespace

} // namespace abaqus_deck_samples_test
