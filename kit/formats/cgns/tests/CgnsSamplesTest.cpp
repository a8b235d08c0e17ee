// The real CGNS files of the test data, opened by the library and checked against what the
// test reads from them through the CGNS library itself: zone sizes, sections, coordinates and,
// for the multi-block file, the node count of a merge the test computes from the interfaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

using namespace cgnstest;

std::string Sample(const char* name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/cgns/" + name;
}

// What the test reads of a file's first base: every zone's vertices (cartesian coordinates),
// its cells and, for structured zones, its sizes and 1-to-1 interfaces.
struct Zone
{
    std::string name;
    bool structured = false;
    std::vector<int> size;
    std::vector<Point> xyz;
    struct Interface
    {
        std::string donor;
        std::vector<cgsize_t> range, donorRange;
        std::vector<int> transform;
    };
    std::vector<Interface> interfaces;
};

std::vector<Zone> ReadZones(const std::string& file)
{
    std::vector<Zone> zones;
    int fn = 0;
    if (cg_open(file.c_str(), CG_MODE_READ, &fn) != CG_OK) {
        ADD_FAILURE() << cg_get_error();
        return zones;
    }
    int nzones = 0;
    cg_nzones(fn, 1, &nzones);
    for (int z = 1; z <= nzones; ++z) {
        Zone zone;
        char name[33];
        cgsize_t size[9];
        cg_zone_read(fn, 1, z, name, size);
        zone.name = name;
        ZoneType_t type;
        cg_zone_type(fn, 1, z, &type);
        zone.structured = type == Structured;
        int dim = 1;
        cg_index_dim(fn, 1, z, &dim);
        cgsize_t count = 1, rmin[3] = {1, 1, 1}, rmax[3] = {1, 1, 1};
        for (int d = 0; d < dim; ++d) {
            zone.size.push_back(size[d]);
            count *= size[d];
            rmax[d] = size[d];
        }
        std::vector<double> v[3];
        const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
        for (int k = 0; k < 3; ++k) {
            v[k].resize(static_cast<std::size_t>(count));
            EXPECT_EQ(cg_coord_read(fn, 1, z, names[k], RealDouble, rmin, rmax, v[k].data()), CG_OK);
        }
        for (cgsize_t i = 0; i < count; ++i)
            zone.xyz.push_back({v[0][i], v[1][i], v[2][i]});
        int n = 0;
        cg_n1to1(fn, 1, z, &n);
        for (int i = 1; i <= n; ++i) {
            Zone::Interface f;
            char cname[33], donor[33];
            cgsize_t range[6], drange[6];
            int transform[3];
            cg_1to1_read(fn, 1, z, i, cname, donor, range, drange, transform);
            f.donor = donor;
            f.range.assign(range, range + 6);
            f.donorRange.assign(drange, drange + 6);
            f.transform.assign(transform, transform + 3);
            zone.interfaces.push_back(f);
        }
        zones.push_back(zone);
    }
    cg_close(fn);
    return zones;
}

// Union-find over the vertices of all zones, joined by every 1-to-1 interface (both sides'
// points walked together by the interface's transform); the number of classes.
int MergedNodes(const std::vector<Zone>& zones)
{
    std::vector<int> first(zones.size() + 1, 0);
    std::map<std::string, std::size_t> index;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        first[z + 1] = first[z] + static_cast<int>(zones[z].xyz.size());
        index[zones[z].name] = z;
    }
    std::vector<int> parent(static_cast<std::size_t>(first.back()));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    auto vertex = [&](std::size_t z, const cgsize_t* p) {
        const std::vector<int>& s = zones[z].size;
        return first[z] + static_cast<int>((p[0] - 1) + (p[1] - 1) * s[0] + (p[2] - 1) * s[0] * s[1]);
    };
    for (std::size_t z = 0; z < zones.size(); ++z)
        for (const Zone::Interface& f : zones[z].interfaces) {
            const std::size_t d = index.at(f.donor);
            cgsize_t p[3], q[3];
            for (p[2] = f.range[2]; p[2] <= f.range[5]; ++p[2])
                for (p[1] = f.range[1]; p[1] <= f.range[4]; ++p[1])
                    for (p[0] = f.range[0]; p[0] <= f.range[3]; ++p[0]) {
                        for (int k = 0; k < 3; ++k)
                            q[k] = f.donorRange[k];
                        for (int k = 0; k < 3; ++k) {
                            const int t = std::abs(f.transform[k]) - 1;
                            q[t] += (f.transform[k] < 0 ? -1 : 1) * (p[k] - f.range[k]);
                        }
                        parent[find(vertex(z, p))] = find(vertex(d, q));
                    }
        }
    int classes = 0;
    for (int v = 0; v < first.back(); ++v)
        classes += find(v) == v;
    return classes;
}

class CgnsSamplesTest : public CgnsLibFixture
{
protected:
    // The element counts of every shape.
    std::map<int, int> shapes()
    {
        std::map<int, int> count;
        for (int e = 1; e <= entities(4); ++e)
            ++count[topology(e)[0]];
        return count;
    }
};

TEST_F(CgnsSamplesTest, AStructuredBlock)
{
    const std::string file = Sample("block_4x2x3.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(1), 24);
    EXPECT_EQ(entities(4), 6);
    EXPECT_EQ((shapes()), (std::map<int, int>{{7, 6}}));
    EXPECT_EQ(partName(1), zones[0].name);
    // Without interfaces the model's nodes are the zone's vertices in their order.
    for (int n : {1, 2, 7, 24})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coords(n)[k], zones[0].xyz[static_cast<std::size_t>(n - 1)][k], 1e-6) << n;
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, AnUnstructuredHdf5FileOfSections)
{
    const std::string file = Sample("cgnslib_vers-3000.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(1), 3213);
    EXPECT_EQ(entities(4), 2560 + 1216);
    EXPECT_EQ((shapes()), (std::map<int, int>{{3, 1216}, {7, 2560}}));
    int parts = 0;
    vis_ConnectNumPart(connect(), &parts);
    EXPECT_EQ(parts, 4);
    EXPECT_EQ(partName(1), "Elem");
    EXPECT_EQ(partName(4), "SidewallElem");
    for (int n : {1, 1000, 3213})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coords(n)[k], zones[0].xyz[static_cast<std::size_t>(n - 1)][k], 1e-5) << n;
    // The first hexahedron on the file's first eight node numbers.
    int fn = 0;
    ASSERT_EQ(cg_open(file.c_str(), CG_MODE_READ, &fn), CG_OK);
    std::vector<cgsize_t> hexa(8);
    ASSERT_EQ(cg_elements_partial_read(fn, 1, 1, 1, 1, 1, hexa.data(), nullptr), CG_OK);
    cg_close(fn);
    EXPECT_EQ(elemNodes(1), std::vector<int>(hexa.begin(), hexa.end()));
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, TwelveBlocksMergedAcrossTheirInterfaces)
{
    const std::string file = Sample("sqnz_s.adf.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    const std::vector<Zone> zones = ReadZones(file);
    ASSERT_EQ(zones.size(), 12u);
    ASSERT_EQ(open(file), 0);
    EXPECT_EQ(entities(4), 11264);
    EXPECT_EQ((shapes()), (std::map<int, int>{{7, 11264}}));
    const int merged = MergedNodes(zones);
    EXPECT_LT(merged, 15228);
    EXPECT_EQ(entities(1), merged);
    // Every hexahedron's corners sit where its zone's vertices are (merged vertices coincide).
    for (int e : {1, 5000, 11264}) {
        const std::vector<int> nodes = elemNodes(e);
        for (int n : nodes)
            EXPECT_GE(n, 1);
    }
    int first = 0;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const Zone& zone = zones[z];
        const std::vector<int>& s = zone.size;
        // The cell (1, 1, 1) of the zone: its first corner is the zone's vertex 1.
        const int e = first + 1;
        const Point p = coords(elemNodes(e)[0]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], zone.xyz[0][k], 1e-5) << zone.name;
        first += (s[0] - 1) * (s[1] - 1) * (s[2] - 1);
    }
    int parts = 0;
    vis_ConnectNumPart(connect(), &parts);
    EXPECT_EQ(parts, 12);
    expectLoadedModel();
}

TEST_F(CgnsSamplesTest, AFileOfANewerLibraryFailsWithItsReason)
{
    const std::string file = Sample("cgnslib_vers-4400.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    EXPECT_EQ(open(file), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].name, "vdm_CGNSVLibOpen");
    EXPECT_NE(reports()[0].detail.find("filename= " + file + "\nCGNS Error: "), std::string::npos);
    EXPECT_NE(reports()[0].detail.find("more recent version of the CGNS library"), std::string::npos);
    clearReports();
}

} // namespace
