// The real Fluent files of the test data, read by the library and checked against what this
// test reads from the files' own sections: the zone-0 declarations, the nodes' coordinates,
// every face with its cells, the cell zones' types and the zones' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/tests/FluentSampleSections.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/model/connect/vis_Connect.h"

namespace fluent_samples_test {

namespace {

using fluentsections::Parse;
using fluentsections::Sample;

class FluentSamples : public FluentLibFixture
{
};

TEST_F(FluentSamples, RealFilesHoldTheMeshesTheirSectionsDescribe)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/";
    const struct
    {
        const char* name;
        int nodes, cells; // as the files are known to hold
        std::map<int, int> shapes;
    } samples[] = {
        {"hex.cas", 343, 216, {{VIS_SHAPE_HEX, 216}}},
        {"cylinder_tutorial.cas", 13290, 25740, {{VIS_SHAPE_TRI, 25100}, {VIS_SHAPE_QUAD, 640}}},
        {"pro_species.cas", 861, 800, {{VIS_SHAPE_QUAD, 800}}},
        {"plate.cas.gz", 6324, 3025, {{VIS_SHAPE_HEX, 3025}}},
        {"solid.msh", 646, 585, {{VIS_SHAPE_QUAD, 585}}},
    };
    if (KitTestReadFile(dir + samples[0].name).empty())
        GTEST_SKIP() << "no test data in " << dir;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        std::string bytes = KitTestReadFile(dir + sample.name);
        if (std::string(sample.name).find(".gz") != std::string::npos)
            bytes = KitTestGunzip(bytes);
        const Sample file = Parse(bytes);
        ASSERT_EQ(file.nodes, sample.nodes);
        ASSERT_EQ(file.cells, sample.cells);
        ASSERT_EQ(static_cast<int>(file.faceNodes.size()), file.faces);
        EXPECT_EQ(file.shapes, sample.shapes);

        ASSERT_EQ(openPath(dir + sample.name), 0);
        expectNoReport();
        EXPECT_EQ(entities(1), file.nodes);
        EXPECT_EQ(entities(4), file.cells);
        EXPECT_EQ(m_lib->numfaces, file.faces);
        EXPECT_EQ(m_lib->dimension, file.dim);

        // Coordinates (kept in single precision) of the file's nodes.
        for (const auto& [n, x] : file.xyz) {
            double got[3] = {};
            vis_ConnectCoordsdv(connect(), 1, &n, got);
            for (int k = 0; k < file.dim; ++k)
                ASSERT_EQ(static_cast<float>(got[k]), static_cast<float>(x[static_cast<std::size_t>(k)]))
                    << "node " << n;
        }
        // Every cell an element of its shape, turned the right way, whose faces (edges) are
        // those the file gives it.
        std::map<int, int> shapes;
        std::vector<std::set<std::vector<int>>> faces(static_cast<std::size_t>(file.cells) + 1);
        const int type = file.dim == 2 ? 2 : 3;
        for (int e = 1; e <= file.cells; ++e) {
            ++shapes[topology(e)[0]];
            ASSERT_GT(measure(e), 0) << "element " << e;
            ASSERT_EQ(elemAssoc(10, e), e);
            int count = 0;
            vis_ConnectElemNum(connect(), type, e, &count);
            for (int f = 1; f <= count; ++f) {
                int n = 0, nodes[32];
                vis_ConnectElemCon(connect(), type, e, f, &n, nodes);
                std::vector<int> face(nodes, nodes + n);
                std::sort(face.begin(), face.end());
                faces[static_cast<std::size_t>(e)].insert(face);
            }
        }
        EXPECT_EQ(shapes, sample.shapes);
        for (std::size_t f = 0; f < file.faceNodes.size(); ++f) {
            std::vector<int> face = file.faceNodes[f];
            std::sort(face.begin(), face.end());
            for (const int c : {file.faceCells[f].first, file.faceCells[f].second})
                if (c != 0) {
                    ASSERT_EQ(faces[static_cast<std::size_t>(c)].count(face), 1u) << "face " << f + 1 << " cell " << c;
                }
        }
        // Zones: cell zones parts and element sets of their names, boundary zones face sets.
        for (const auto& [zone, zonetype] : file.cellZone) {
            char part[81] = {};
            vis_ConnectPartName(connect(), zone, part);
            std::string name;
            EXPECT_FALSE(set(false, zone, &name).empty()) << "zone " << zone;
            if (file.names.count(zone)) {
                EXPECT_EQ(part, file.names.at(zone));
                EXPECT_EQ(name, file.names.at(zone));
            }
        }
        for (const auto& [zone, bc] : file.faceZone) {
            std::string name;
            const std::vector<int> pairs = set(true, zone, &name);
            EXPECT_EQ(pairs.empty(), bc == 2) << "zone " << zone;
            if (bc != 2 && file.names.count(zone)) {
                EXPECT_EQ(name, file.names.at(zone));
            }
        }
    }
}

} // namespace

} // namespace fluent_samples_test
