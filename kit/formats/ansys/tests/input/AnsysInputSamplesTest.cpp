// The .cdb files of the test data read through both passes: their node blocks (format, count,
// every node's id and coordinates) and element blocks (lines, element ids in order) against
// what this test reads from the files itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/ansys/tests/input/AnsysInputFixture.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"

namespace ansys_input_samples_test {

namespace {

// Directory of the .cdb samples under the build's test data root; every file name in this file is
// joined to it.
const std::string kDir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";

// What a file's blocks hold, as this test reads them.
struct Blocks
{
    std::string nodeFormat;
    // nodeIds and coords run in step: entry k of each comes from the k-th node line of the block.
    std::vector<int> nodeIds;
    std::vector<std::vector<double>> coords;
    // Counts every line of the element block, continuation lines included, so it can exceed
    // elementIds.size().
    int elementLines = 0;
    std::vector<int> elementIds;
};

// Widths of a format such as (3i9,6e21.13e3): count x width per item.
std::vector<int> Widths(const std::string& format)
{
    std::vector<int> out;
    // Drops the outer parentheses, so "(3i9,6e21.13e3)" gives "3i9,6e21.13e3", which is then split
    // at the commas.
    std::stringstream items(format.substr(1, format.find(')') - 1));
    std::string item;
    while (std::getline(items, item, ',')) {
        std::size_t k = 0;
        int repeat = 0;
        // Leading digits are the repeat count; an item without them, such as "i8", counts once.
        while (k < item.size() && std::isdigit(static_cast<unsigned char>(item[k])))
            repeat = repeat * 10 + (item[k++] - '0');
        ++k; // the letter
        // atoi stops at the first non-digit, so "21.13e3" yields width 21 and the rest is ignored;
        // the example format gives 9, 9, 9 then six 21s.
        const int width = std::atoi(item.c_str() + k);
        for (int r = 0; r < (repeat == 0 ? 1 : repeat); ++r)
            out.push_back(width);
    }
    return out;
}

std::vector<std::string> Cut(const std::string& line, const std::vector<int>& widths)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (int w : widths) {
        // A line shorter than the format yields empty trailing fields instead of an out_of_range
        // throw, and atoi or atof read those as 0.
        out.push_back(at < line.size() ? line.substr(at, static_cast<std::size_t>(w)) : "");
        at += static_cast<std::size_t>(w);
    }
    return out;
}

Blocks Read(const std::string& file)
{
    Blocks b;
    std::istringstream in(KitTestReadFile(kDir + file));
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files from block lines; the format lines read by the
        // inner getline calls keep theirs.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("NBLOCK", 0) == 0) {
            std::getline(in, b.nodeFormat);
            const std::vector<int> widths = Widths(b.nodeFormat);
            // Node lines run until the "N," line that closes the block; field 0 is the id, fields
            // 1 and 2 are skipped and 3 to 5 are x, y, z.
            while (std::getline(in, line) && line.rfind("N,", 0) != 0) {
                const std::vector<std::string> f = Cut(line, widths);
                b.nodeIds.push_back(std::atoi(f[0].c_str()));
                b.coords.push_back({std::atof(f[3].c_str()), std::atof(f[4].c_str()), std::atof(f[5].c_str())});
            }
        } else if (line.rfind("EBLOCK", 0) == 0) {
            std::string format;
            std::getline(in, format);
            const std::vector<int> widths = Widths(format);
            int continuation = 0;
            // The block ends at a line whose leading integer is negative; a blank line reads as 0
            // and is counted.
            while (std::getline(in, line) && std::atoi(line.c_str()) >= 0) {
                ++b.elementLines;
                if (continuation > 0) {
                    --continuation;
                    continue;
                }
                const std::vector<std::string> f = Cut(line, widths);
                const int nodes = std::atoi(f[8].c_str());
                b.elementIds.push_back(std::atoi(f[10].c_str()));
                continuation = nodes > 8 ? (nodes - 8 + 18) / 19 : 0;
            }
        }
    }
    return b;
}

class AnsysInputSamplesTest : public AnsysInputLibTest
{
};

TEST_F(AnsysInputSamplesTest, BlocksOfTheSamples)
{
    struct Sample
    {
        const char* file;
        const char* format;
        int nodes;
        int lines;
    };
    const Sample samples[] = {{"HexBeam.cdb", "(3i9,6e21.13e3)", 321, 80},
                              {"all_solid_cells.cdb", "(3i8,6e20.13)", 52, 8},
                              {"hypermesh.cdb", "(3i8,6e16.9)", 105, 80}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        const std::string path = kDir + s.file;
        // A missing or empty file skips the whole test, including the samples after it.
        if (KitTestReadFile(path).empty())
            GTEST_SKIP() << "no test data";
        const Blocks b = Read(s.file);
        // Compares only a prefix because the stored format line may still end in a carriage
        // return.
        EXPECT_EQ(b.nodeFormat.substr(0, std::string(s.format).size()), s.format);
        ASSERT_EQ(static_cast<int>(b.nodeIds.size()), s.nodes);
        EXPECT_EQ(b.elementLines, s.lines);

        // Coordinates are later compared with exact equality against atof's doubles, so the file
        // is opened with the double option.
        ASSERT_EQ(openPath(path, VDM_ANSFIL_OPT_DOUBLE), 0) << reportText();
        clearReports();
        int status = 0;
        vdm_DataFunGetInteger(m_df, 1, &status);
        EXPECT_EQ(status, VDM_ANSFIL_OPENED);
        ASSERT_EQ(m_fil->numnodes, s.nodes);
        ASSERT_EQ(m_fil->numelems, static_cast<int>(b.elementIds.size()));
        vis_Connect* c = nullptr;
        vdm_DataFunGetObject(m_df, &c);
        for (int k = 0; k < s.nodes; ++k) {
            int id = 0;
            // Internal indices are 1-based; index k+1 must map back to the id of the k-th node
            // line.
            vis_IdTranGetId(m_fil->nodeids, k + 1, &id);
            ASSERT_EQ(id, b.nodeIds[static_cast<std::size_t>(k)]);
            double x[3];
            const int node = k + 1;
            vis_ConnectCoordsdv(c, 1, &node, x);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(x[j], b.coords[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]);
        }
        for (std::size_t e = 0; e < b.elementIds.size(); ++e) {
            int id = 0;
            // Element indices follow the order in which the test reader met the elements' first
            // lines.
            vis_IdTranGetId(m_fil->elemids, static_cast<int>(e) + 1, &id);
            EXPECT_EQ(id, b.elementIds[e]);
        }
        close();
    }
}

TEST_F(AnsysInputSamplesTest, ComponentsOfHexBeam)
{
    const std::string path = kDir + "HexBeam.cdb";
    if (KitTestReadFile(path).empty())
        GTEST_SKIP() << "no test data";
    ASSERT_EQ(openPath(path), 0) << reportText();
    clearReports();
    // Two element and two node components (CMBLOCK ECOMP1, ECOMP2, NCOMP2, NODE_SELECTION).
    EXPECT_EQ(m_fil->numelemcomps, 2);
    EXPECT_EQ(m_fil->numnodecomps, 2);
    EXPECT_EQ(values<int>("PARAMETER.INT.T").at(1), 40);
    // ECOMP1 is "17, -18, 21, -40": the element ids of its members.
    void* value = nullptr;
    // Element component 1 is keyed by 1 in the hash table; its value is an id translation whose
    // entries are element indices.
    vsy_HashTableLookup(m_fil->elemcomps, 1, &value);
    ASSERT_NE(value, nullptr);
    auto* comp = static_cast<vis_IdTran*>(value);
    int n = 0;
    vis_IdTranCount(comp, 0, &n);
    std::vector<int> ids;
    for (int k = 1; k <= n; ++k) {
        int index = 0, id = 0;
        vis_IdTranGetId(comp, k, &index);
        // Each member's element index is turned into its element id through elemids.
        vis_IdTranGetId(m_fil->elemids, index, &id);
        ids.push_back(id);
    }
    // A negative entry closes a range from the previous one, so "17, -18, 21, -40" expands to 17,
    // 18 and 21 through 40, 22 ids in all.
    std::vector<int> expected = {17, 18};
    for (int id = 21; id <= 40; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
}

} // namespace

} // namespace ansys_input_samples_test
