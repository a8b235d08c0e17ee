// The real Fluent files of the test data, read by the library and checked against what this
// test reads from the files' own sections: the zone-0 declarations, the nodes' coordinates,
// every face with its cells, the cell zones' types and the zones' names.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

std::string Gunzip(const std::string& bytes)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// What a Fluent file holds, read here section by section.
struct Sample
{
    int dim = 3;
    int nodes = 0, cells = 0, faces = 0; // zone 0 of the node, cell and face sections
    std::map<int, std::vector<double>> xyz;          // by node number
    std::vector<std::vector<int>> faceNodes;          // every face in file order
    std::vector<std::pair<int, int>> faceCells;       // its c0 and c1
    std::map<int, int> cellZone;                      // cell zone id -> its Fluent type
    std::map<int, int> faceZone;                      // face zone id -> its boundary type
    std::map<int, int> shapes;                        // kit shape -> number of cells
    std::map<int, std::string> names;                 // zone id -> name (39 and 45 sections)
};

// A reader of a section body: 4-byte words, 4- or 8-byte reals, or hexadecimal and decimal
// text numbers.
struct Body
{
    const std::string& bytes;
    std::size_t at;
    int binary; // 0 text, 2 single, 3 double
    std::int32_t word()
    {
        if (binary) {
            std::int32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            at += 4;
            return v;
        }
        return static_cast<std::int32_t>(std::stoul(token(), nullptr, 16));
    }
    double real()
    {
        if (binary == 2) {
            float v;
            std::memcpy(&v, bytes.data() + at, 4);
            at += 4;
            return v;
        }
        if (binary == 3) {
            double v;
            std::memcpy(&v, bytes.data() + at, 8);
            at += 8;
            return v;
        }
        return std::stod(token());
    }
    std::string token()
    {
        while (std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        const std::size_t from = at;
        while (!std::isspace(static_cast<unsigned char>(bytes[at])) && bytes[at] != ')')
            ++at;
        return bytes.substr(from, at - from);
    }
};

Sample Parse(const std::string& bytes)
{
    Sample s;
    const std::regex dimension("\\(2 ([23])\\)");
    std::smatch m;
    if (std::regex_search(bytes, m, dimension))
        s.dim = std::stoi(m[1]);
    // Section headers at the start of a line: "(index (hex ...)".
    const std::regex header("\\n\\(([0-9]+) \\(([0-9a-fA-F ]+)\\)");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), header); it != std::sregex_iterator(); ++it) {
        const int index = std::stoi((*it)[1]);
        const int kind = index % 1000;
        std::vector<int> h;
        std::istringstream words((*it)[2]);
        std::string w;
        while (words >> w)
            h.push_back(static_cast<int>(std::stoul(w, nullptr, 16)));
        if (kind != 10 && kind != 12 && kind != 13)
            continue;
        if (h[0] == 0) {
            (kind == 10 ? s.nodes : kind == 12 ? s.cells : s.faces) = h[2];
            continue;
        }
        const std::size_t end = static_cast<std::size_t>(it->position() + it->length());
        Body body{bytes, bytes.find('(', end) + 1, index >= 3000 ? 3 : index >= 2000 ? 2 : 0};
        if (kind == 10) {
            for (int n = h[1]; n <= h[2]; ++n) {
                std::vector<double>& x = s.xyz[n];
                for (int k = 0; k < s.dim; ++k)
                    x.push_back(body.real());
            }
        } else if (kind == 12) {
            s.cellZone[h[0]] = h[3];
            const int celltype = h.size() > 4 ? h[4] : 0;
            for (int c = h[1]; c <= h[2]; ++c) {
                const int t = celltype != 0 ? celltype : body.word();
                ++s.shapes[t == 0 || t == 7 ? (s.dim == 2 ? 8 : 9) : vdm_FLUENTLib_CellShape(t)];
            }
        } else {
            s.faceZone[h[0]] = h[3];
            if (body.binary == 3)
                body.binary = 2; // integers are 4-byte words either way
            for (int f = h[1]; f <= h[2]; ++f) {
                const int n = h[4] == 0 || h[4] == 5 ? body.word() : h[4];
                std::vector<int> nodes;
                for (int k = 0; k < n; ++k)
                    nodes.push_back(body.word());
                const int c0 = body.word(), c1 = body.word();
                s.faceNodes.push_back(nodes);
                s.faceCells.emplace_back(c0, c1);
            }
        }
    }
    const std::regex zone("\\n\\((39|45) \\(([0-9]+) ([^ )]+) ([^ )]+)");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), zone); it != std::sregex_iterator(); ++it)
        s.names[std::stoi((*it)[2])] = (*it)[4];
    return s;
}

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
            bytes = Gunzip(bytes);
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
                if (c != 0)
                    ASSERT_EQ(faces[static_cast<std::size_t>(c)].count(face), 1u) << "face " << f + 1 << " cell " << c;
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
            if (bc != 2 && file.names.count(zone))
                EXPECT_EQ(name, file.names.at(zone));
        }
    }
}

} // namespace
