// The real universal files of the test data, read by the library and checked against the
// records this test counts in the files itself: nodes and their coordinates, elements and
// their nodes, coordinate systems, groups and units.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Units.h"

namespace ideas_samples_test {

namespace {

// What a universal file holds, counted here line by line.
struct Sample
{
    std::vector<int> nodeLabels;
    std::map<int, std::array<double, 3>> nodes;
    struct Element
    {
        int label, descriptor;
        std::vector<int> nodes;
    };
    std::vector<Element> elements;
    int systems = 0;
    int unitCode = 0;
    std::map<int, std::pair<int, int>> groups; // number -> node and element members
    std::vector<int> datasets;                 // numbers in file order
    // 2414 datasets of data at nodes: the header's numbers and each node's numbers.
    struct Result
    {
        std::vector<int> header;   // model type, analysis type, characteristic, type, data type, values
        std::vector<int> ints;     // integer values 1 .. 10
        std::vector<double> reals; // real values 1 .. 12
        std::vector<std::pair<int, std::vector<double>>> nodes;
    };
    std::vector<Result> results;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<double> Numbers(std::string line)
{
    std::replace(line.begin(), line.end(), 'D', 'E');
    std::istringstream in(line);
    std::vector<double> out;
    double v = 0;
    while (in >> v)
        out.push_back(v);
    return out;
}

std::vector<int> Ints(const std::vector<double>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

bool IsBeam(int d)
{
    return d == 11 || (d >= 21 && d <= 25) || d == 31 || d == 32;
}

Sample Parse(const std::string& text)
{
    Sample s;
    const std::vector<std::string> lines = Lines(text);
    std::size_t i = 0;
    auto delimiter = [&](std::size_t k) { return lines[k].compare(0, 6, "    -1") == 0; };
    while (i < lines.size()) {
        if (!delimiter(i++) || i >= lines.size())
            continue;
        const int number = std::atoi(lines[i++].substr(0, 6).c_str());
        s.datasets.push_back(number);
        if (number == 2411 || number == 15) {
            while (!delimiter(i)) {
                const int label = std::atoi(lines[i].substr(0, 10).c_str());
                std::array<double, 3> x{};
                if (number == 15) {
                    for (int k = 0; k < 3; ++k)
                        x[k] = std::strtod(lines[i].substr(40 + 13 * k, 13).c_str(), nullptr);
                    ++i;
                } else {
                    const std::vector<double> v = Numbers(lines[i + 1]);
                    std::copy(v.begin(), v.begin() + 3, x.begin());
                    i += 2;
                }
                s.nodeLabels.push_back(label);
                s.nodes[label] = x;
            }
        } else if (number == 2412) {
            while (!delimiter(i)) {
                const std::vector<double> h = Numbers(lines[i++]);
                Sample::Element e{static_cast<int>(h[0]), static_cast<int>(h[1]), {}};
                if (IsBeam(e.descriptor))
                    ++i;
                const int count = static_cast<int>(h[5]);
                while (static_cast<int>(e.nodes.size()) < count)
                    for (double v : Numbers(lines[i++]))
                        e.nodes.push_back(static_cast<int>(v));
                s.elements.push_back(e);
            }
        } else if (number == 2414 && std::atoi(lines[i + 2].c_str()) == 1) {
            // Label, name, location, five lines; then the numbers of the header.
            Sample::Result r;
            r.header = Ints(Numbers(lines[i + 8]));
            r.ints = Ints(Numbers(lines[i + 9]));
            for (int v : Ints(Numbers(lines[i + 10])))
                r.ints.push_back(v);
            r.reals = Numbers(lines[i + 11]);
            for (double v : Numbers(lines[i + 12]))
                r.reals.push_back(v);
            // Records: a line of the node's label, then lines of its numbers.
            for (i += 13; !delimiter(i); ++i) {
                const std::vector<double> v = Numbers(lines[i]);
                if (lines[i].find('E') == std::string::npos)
                    r.nodes.push_back({static_cast<int>(v.at(0)), {}});
                else
                    r.nodes.back().second.insert(r.nodes.back().second.end(), v.begin(), v.end());
            }
            s.results.push_back(r);
        } else if (number == 2420) {
            for (i += 2; !delimiter(i); i += 6)
                ++s.systems;
        } else if (number == 18) {
            for (; !delimiter(i); i += 4)
                ++s.systems;
        } else if (number == 164) {
            s.unitCode = std::atoi(lines[i].substr(0, 10).c_str());
        } else if (number == 2467) {
            while (!delimiter(i)) {
                const std::vector<double> h = Numbers(lines[i]);
                const int group = static_cast<int>(h[0]), count = static_cast<int>(h[7]);
                i += 2;
                for (int read = 0; read < count; ++i) {
                    const std::vector<double> v = Numbers(lines[i]);
                    for (std::size_t k = 0; k + 1 < v.size() && read < count; k += 4, ++read) {
                        if (v[k] == 7)
                            ++s.groups[group].first;
                        if (v[k] == 8)
                            ++s.groups[group].second;
                    }
                }
            }
        }
        while (i < lines.size() && !delimiter(i))
            ++i;
        ++i;
    }
    return s;
}

class IdeasSamplesTest : public IdeasLibFixture
{
};

TEST_F(IdeasSamplesTest, RealFilesHoldTheModelsTheirRecordsDescribe)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    const struct
    {
        const char* name;
        int nodes, elements; // as the files are known to hold
    } samples[] = {{"mesh_uff15_uff2412.unv", 96, 72},
                   {"groups_test.unv", 74, 341},
                   {"heat_engine_housing.unv", 10, 8},
                   {"permas_2411_2414.unv", 441, 400},
                   {"nx_simulation_output.unv", 18, 17}};
    if (KitTestReadFile(dir + samples[0].name).empty())
        GTEST_SKIP() << "no test data in " << dir;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const Sample file = Parse(KitTestReadFile(dir + sample.name));
        ASSERT_EQ(static_cast<int>(file.nodeLabels.size()), sample.nodes);
        ASSERT_EQ(static_cast<int>(file.elements.size()), sample.elements);
        ASSERT_EQ(openPath(dir + sample.name), 0);
        expectNoReport();
        EXPECT_EQ(entities(1), sample.nodes);
        EXPECT_EQ(entities(4), sample.elements);

        // Nodes in file order with their labels and coordinates.
        for (int n = 1; n <= sample.nodes; ++n) {
            int label = 0;
            vis_IdTranGetId(m_lib->nodeids, n, &label);
            ASSERT_EQ(label, file.nodeLabels[n - 1]) << n;
            double x[3] = {};
            vis_ConnectCoordsdv(connect(), 1, &n, x);
            // Kept in single precision (the double-precision option is not set).
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(static_cast<float>(x[k]), static_cast<float>(file.nodes.at(label)[k])) << "node " << label;
        }
        // Elements with their labels, descriptors and nodes (the kit's order may differ).
        for (int e = 1; e <= sample.elements; ++e) {
            const Sample::Element& expected = file.elements[e - 1];
            EXPECT_EQ(elemAssoc(10, e), expected.label);
            EXPECT_EQ(elemAssoc(8, e), expected.descriptor);
            std::vector<int> labels;
            for (int n : elemNodes(e)) {
                int label = 0;
                vis_IdTranGetId(m_lib->nodeids, n, &label);
                labels.push_back(label);
            }
            std::vector<int> wanted = expected.nodes;
            std::sort(labels.begin(), labels.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(labels, wanted) << "element " << expected.label;
        }

        // Systems, groups and units.
        EXPECT_EQ(m_lib->numcoordsys, file.systems);
        EXPECT_EQ(datasetLength("CSYS.T"), file.systems > 0 ? 12 * file.systems : -1);
        for (const auto& [number, members] : file.groups) {
            EXPECT_EQ(datasetLength("SET.NODE.T:" + std::to_string(number)), members.first ? members.first : -1);
            EXPECT_EQ(datasetLength("SET.ELEM.T:" + std::to_string(number)), members.second ? members.second : -1);
        }
        if (file.unitCode >= 1 && file.unitCode <= 10) {
            ASSERT_NE(m_lib->units, nullptr);
            const int lengths[10] = {1, 9, 1, 9, 3, 2, 8, 3, 11, 3};
            int unit = 0;
            vis_UnitsGetConv(m_lib->units, VIS_UNITS_LENGTH, &unit);
            EXPECT_EQ(unit, lengths[file.unitCode - 1]);
        }

        // The library manager builds the same model from the datasets.
        expectLoadedModel(static_cast<int>(std::count_if(file.groups.begin(), file.groups.end(),
                                                         [](const auto& g) { return g.second.second > 0; })));
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
}

// The samples' particular datasets: groups of groups_test.unv, the old node dataset and
// system of mesh_uff15_uff2412.unv, the model header before the model of
// nx_simulation_output.unv.
TEST_F(IdeasSamplesTest, ParticularDatasetsOfTheSamples)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    if (KitTestReadFile(dir + "groups_test.unv").empty())
        GTEST_SKIP() << "no test data in " << dir;
    const Sample groups = Parse(KitTestReadFile(dir + "groups_test.unv"));
    EXPECT_FALSE(groups.groups.empty());
    const Sample old = Parse(KitTestReadFile(dir + "mesh_uff15_uff2412.unv"));
    EXPECT_EQ(old.datasets.front(), 18);
    EXPECT_EQ(old.systems, 1);
    const Sample nx = Parse(KitTestReadFile(dir + "nx_simulation_output.unv"));
    ASSERT_GE(nx.datasets.size(), 4u);
    EXPECT_EQ(nx.datasets[2], 2400);
    EXPECT_EQ(nx.systems, 18);
    EXPECT_EQ(std::count(nx.datasets.begin(), nx.datasets.end(), 2414), 176);

    ASSERT_EQ(openPath(dir + "groups_test.unv"), 0);
    // Each group's members are the elements of the listed labels, in the file's order.
    for (const auto& [number, members] : groups.groups) {
        const std::vector<int> m = group(true, number);
        EXPECT_EQ(static_cast<int>(m.size()), members.second) << number;
        for (int e : m)
            EXPECT_GE(e, 1);
    }
    EXPECT_EQ(m_lib->dimension, 2); // its triangles are plane-stress elements
    // With the double-precision option the coordinates are kept as the file gives them.
    const Sample permas = Parse(KitTestReadFile(dir + "permas_2411_2414.unv"));
    vdm_DataFunSetOptions(m_df, VDM_SDRCLIB_OPT_DOUBLE);
    ASSERT_EQ(openPath(dir + "permas_2411_2414.unv"), 0);
    for (int n = 1; n <= static_cast<int>(permas.nodeLabels.size()); ++n) {
        double x[3] = {};
        vis_ConnectCoordsdv(connect(), 1, &n, x);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(x[k], permas.nodes.at(permas.nodeLabels[n - 1])[k]) << n;
    }
    char name[256] = {};
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, datasetIndex("X.N"), name, &length, &rows, &columns, &type);
    EXPECT_EQ(type, SYS_DOUBLE);
    vdm_DataFunSetOptions(m_df, 0);
    ASSERT_EQ(openPath(dir + "nx_simulation_output.unv"), 0);
    EXPECT_EQ(m_lib->openstate, VDM_SDRCLIB_STATE_COMPLETE);
    EXPECT_EQ(std::string(m_lib->program), "NX: Correlation");
    EXPECT_EQ(std::string(m_lib->date), "05-MAY-25");
    EXPECT_EQ(m_lib->release, 2021);
    expectNoReport();
}

// The results of the samples: every 2414 dataset of data at nodes becomes its dataset (two
// for complex data) with the file's frequency, and every node's values are the numbers of
// its record in the file (real and imaginary parts of complex data).
TEST_F(IdeasSamplesTest, ResultsHoldTheNumbersOfTheirRecords)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    const struct
    {
        const char* name;
        std::size_t results; // 2414 datasets as the files are known to hold
        const char* type;    // kit result type of their datasets
        int values;          // values per node
    } samples[] = {{"heat_engine_housing.unv", 1, "TEMP", 1},
                   {"permas_2411_2414.unv", 10, "D", 6},
                   {"nx_simulation_output.unv", 176, "D", 3}};
    if (KitTestReadFile(dir + samples[0].name).empty())
        GTEST_SKIP() << "no test data in " << dir;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const Sample file = Parse(KitTestReadFile(dir + sample.name));
        ASSERT_EQ(file.results.size(), sample.results);
        ASSERT_EQ(openPath(dir + sample.name), 0);
        expectNoReport();
        std::vector<std::string> expected;
        for (const Sample::Result& r : file.results) {
            const bool complex = r.header[4] == 5;
            // Static results by solution set and load set, normal modes by solution set and mode.
            const int substep = r.header[1] == 2 ? r.ints[5] : r.ints[4];
            const std::string indices = ":" + std::to_string(r.ints[2]) + ":" + std::to_string(substep);
            const std::string name = std::string(sample.type) + ".N" + indices;
            const std::string imaginary = std::string(sample.type) + ".I.N" + indices;
            expected.push_back(name);
            if (complex)
                expected.push_back(imaginary);
            ASSERT_EQ(datasetLength(name), static_cast<std::int64_t>(sample.values) * entities(1)) << name;
            if (r.header[1] == 2) {
                EXPECT_EQ(real(name, "Frequency"), static_cast<float>(r.reals[1])) << name;
            }
            const std::vector<float> values = floats(name);
            const std::vector<float> imaginaries = complex ? floats(imaginary) : std::vector<float>();
            const int factor = complex ? 2 : 1;
            ASSERT_EQ(r.nodes.size(), static_cast<std::size_t>(entities(1))) << name;
            for (const auto& [label, numbers] : r.nodes) {
                ASSERT_EQ(numbers.size(), static_cast<std::size_t>(sample.values * factor)) << label;
                const std::size_t at = static_cast<std::size_t>(node(label) - 1) * sample.values;
                for (int k = 0; k < sample.values; ++k) {
                    EXPECT_EQ(values[at + k], static_cast<float>(numbers[k * factor])) << name << " node " << label;
                    if (complex) {
                        EXPECT_EQ(imaginaries[at + k], static_cast<float>(numbers[k * factor + 1]))
                            << imaginary << " node " << label;
                    }
                }
            }
        }
        EXPECT_EQ(results(), expected);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
}

} // namespace

} // namespace ideas_samples_test
