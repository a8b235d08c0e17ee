// The real neutral files of the test data: the four model files open with their nodes,
// elements, coordinates, constraints and (zaero_cp2anti.neu) results, checked against the
// blocks the test reads itself; the two result-only files fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/femap/tests/FemapTestFiles.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_RCase.h"

namespace femap_samples_test {

namespace {

// The blocks of a neutral file as the test reads them: id and lines.
struct Block
{
    int id = 0;
    std::vector<std::string> lines;
};

// Splits the file into blocks by its marker lines. A marker while inside a block closes it, and a
// marker outside a block means the next line is an id. For example, the lines "   -1", "   100",
// "t", "8.2,", "   -1" give one block with id 100 and the lines "t" and "8.2,". Lines between
// blocks are dropped. std::stoi throws on an id line that holds no number.
std::vector<Block> Blocks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<Block> out;
    std::string line;
    bool inside = false, wantId = false;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files, so the marker test below still sees exactly
        // five characters.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a line that is exactly "   -1" counts as a marker; data lines such as "-1," or
        // "-1,0.," stay inside their block.
        if (line.rfind("   -1", 0) == 0 && line.size() == 5) {
            if (inside)
                inside = false;
            else
                wantId = true;
            continue;
        }
        if (wantId) {
            out.push_back({std::stoi(line), {}});
            wantId = false;
            inside = true;
            continue;
        }
        if (inside)
            out.back().lines.push_back(line);
    }
    return out;
}

// The comma-separated fields of a line, 'D' exponents read as 'E'.
std::vector<double> Fields(std::string line)
{
    // Commas become spaces so that stream extraction can split the fields.
    std::replace(line.begin(), line.end(), ',', ' ');
    std::replace(line.begin(), line.end(), 'D', 'E');
    std::istringstream in(line);
    std::vector<double> out;
    double v = 0;
    // Extraction stops at the first token that is not a number, so a title line gives few or no
    // fields.
    while (in >> v)
        out.push_back(v);
    return out;
}

class FemapSamples : public FemapLibFixture
{
protected:
    // Returns an empty path when the file cannot be opened, and every test skips that sample.
    std::string sample(const char* name)
    {
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/femap/" + name;
        return std::ifstream(path) ? path : std::string();
    }
};

TEST_F(FemapSamples, ModelFilesOpenWithTheirBlocks)
{
    int ran = 0;
    for (const char* name : {"MC361.neu", "A342.neu", "ems_mesh_sample.neu", "zaero_cp2anti.neu"}) {
        SCOPED_TRACE(name);
        const std::string path = sample(name);
        if (path.empty())
            continue;
        ++ran;
        // Nodes: every line of the node blocks; elements: every record of a topology the
        // library makes elements of (these files hold no node lists).
        std::vector<std::vector<double>> nodes;
        int elements = 0;
        double version = 0;
        for (const Block& b : Blocks(path)) {
            if (b.id == 100)
                version = Fields(b.lines.at(1)).at(0);
            if (b.id == 403)
                for (const std::string& l : b.lines)
                    nodes.push_back(Fields(l));
            if (b.id == 404)
                for (std::size_t r = 0; r + 6 < b.lines.size(); r += 7)
                    elements += Fields(b.lines[r]).at(4) != 14;
        }
        ASSERT_EQ(openPath(path, VDM_FEMAPLIB_OPT_DOUBLE), 0) << reportText();
        EXPECT_EQ(numEntities(1), static_cast<int>(nodes.size()));
        EXPECT_EQ(numEntities(4), elements);
        EXPECT_GT(elements, 0);
        const std::vector<double> x = values<double>("X.N");
        ASSERT_EQ(x.size(), 3 * nodes.size());
        // Checks the first, middle and last node. The coordinates are fields 11 to 13 of a node
        // line, after the id and ten further fields.
        for (std::size_t n : {std::size_t(0), nodes.size() / 2, nodes.size() - 1})
            for (int k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(x[3 * n + k], nodes[n].at(11 + k)) << "node " << n;
        const std::vector<int> ids = values<int>("NID.N");
        EXPECT_EQ(ids.back(), static_cast<int>(nodes.back().at(0)));
        char text[16];
        // "%f" prints six decimals: 8.2 gives "8.200000", which is already eight characters, and
        // 11.4 gives "11.400000", which is cut to "11.40000".
        std::snprintf(text, sizeof text, "%f", version);
        EXPECT_EQ(std::string(m_lib->versiontext), std::string(text).substr(0, 8));
        close();
    }
    // The test reports as skipped rather than passed when none of the four samples is present.
    if (ran == 0)
        GTEST_SKIP() << "no FEMAP samples";
}

TEST_F(FemapSamples, ConstraintsOfA342)
{
    const std::string path = sample("A342.neu");
    if (path.empty())
        GTEST_SKIP();
    // The constraint set's node lines up to the first -1, with their six freedom flags.
    std::vector<std::vector<double>> entries;
    for (const Block& b : Blocks(path))
        if (b.id == 506)
            for (std::size_t l = 2; l < b.lines.size(); ++l) {
                const std::vector<double> f = Fields(b.lines[l]);
                if (f.at(0) == -1)
                    break;
                entries.push_back(f);
            }
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(openPath(path), 0) << reportText();
    void* value = nullptr;
    vsy_HashTableLookup(m_lib->rcases, 1, &value);
    ASSERT_NE(value, nullptr);
    for (const std::vector<double>& e : entries) {
        int index = 0;
        // An id that the library does not know leaves the index at 0, which fails the assertion
        // below.
        vis_IdTranIndex(m_lib->nodeids, static_cast<int>(e[0]), &index);
        ASSERT_GT(index, 0);
        for (int d = 0; d < 6; ++d) {
            int type = -1;
            vis_RCaseSPCdv(static_cast<vis_RCase*>(value), index, d + 1, &type, nullptr, nullptr);
            // A nonzero flag in the file must read back as constraint type 1 for that freedom, and
            // a zero flag as type 0.
            EXPECT_EQ(type, e[3 + d] != 0 ? 1 : 0) << "node " << e[0] << " freedom " << d + 1;
        }
    }
}

TEST_F(FemapSamples, ZaeroPressuresAreElementResults)
{
    const std::string path = sample("zaero_cp2anti.neu");
    if (path.empty())
        GTEST_SKIP();
    // The first vector of the output set: its title and first data lines.
    std::string title;
    std::vector<std::vector<double>> data;
    for (const Block& b : Blocks(path))
        if (b.id == 451 && title.empty()) {
            // Only the first block 451 is used: its second line is the title and its data lines
            // start at the eighth line.
            title = b.lines.at(1);
            for (std::size_t l = 7; l < b.lines.size(); ++l) {
                const std::vector<double> f = Fields(b.lines[l]);
                if (f.at(0) == -1)
                    break;
                data.push_back(f);
            }
        }
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(openPath(path), 0) << reportText();
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 4u) << "CPRE, CPIM, MAGN, PHAS";
    std::string cpre;
    for (const std::string& n : names)
        if (attribute(n, "DataSource") == title.substr(0, title.find_last_not_of(' ') + 1))
            cpre = n;
    ASSERT_FALSE(cpre.empty()) << title;
    EXPECT_FLOAT_EQ(real(cpre, "Time"), 0.1f) << "the output set's value";
    const std::vector<float> values = floats(cpre);
    // One value per element, in element index order, so each value is found through the position
    // of its id in EID.E.
    ASSERT_EQ(values.size(), static_cast<std::size_t>(numEntities(4)));
    const std::vector<int> eids = this->values<int>("EID.E");
    for (const std::vector<double>& d : {data.front(), data[data.size() / 2], data.back()}) {
        const auto at = std::find(eids.begin(), eids.end(), static_cast<int>(d[0]));
        ASSERT_NE(at, eids.end());
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(at - eids.begin())], static_cast<float>(d[1]))
            << "element " << d[0];
    }
}

TEST_F(FemapSamples, ResultOnlyFilesHoldNoModel)
{
    for (const char* name : {"ems_post_sample451.neu", "ems_post_sample1051.neu"}) {
        const std::string path = sample(name);
        if (path.empty())
            continue;
        // These files hold no nodes or elements, so the open stops at the first check of
        // CompleteOpen with that message.
        EXPECT_EQ(openPath(path), SYS_ERROR_OPERATION) << name;
        expectReport("vdm_FEMAPLibOpen", SYS_ERROR_OPERATION, "No nodes or elements defined");
        close();
    }
}

} // namespace

} // namespace femap_samples_test
