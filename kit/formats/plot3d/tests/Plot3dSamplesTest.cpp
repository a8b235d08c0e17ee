// The PLOT3D sample pairs of the test data: each grid opened through the library (code 2),
// its solution appended through the multiplexer (code 3); blocks, nodes, cells, boundary
// sets, coordinates and solution values against what this test reads from the files
// itself (the words at their places in the records, the plain runs and the text tokens).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/plot3d/tests/Plot3dFixture.h"

namespace plot3d_samples_test {

namespace {

// How a sample's bytes are laid out. RECORDS means length-marked records, PLAIN means the values
// with nothing between them, and TEXT means tokens separated by blanks.
enum Form { RECORDS, PLAIN, TEXT };

// One test case. The name is the file stem shared by the grid (.xyz) and the solution (.q), and
// ndim is 2 or 3 in the instances below.
struct Sample
{
    const char* name;
    Form form;
    int ndim;
};

// What a file holds, read here: the blocks' sizes and per block its value runs (the
// coordinates of a grid; the head and the variables of a solution).
struct Contents
{
    std::vector<std::vector<int>> dims;
    // Per block, `head` reals followed by the variables stored variable-major: all points of the
    // first variable, then all points of the next. This is why values are indexed as var*m+point.
    std::vector<std::vector<double>> values;
    // The block's point count is the product of its sizes. For example, dims {3,4,5} gives 60.
    std::int64_t points(std::size_t b) const
    {
        std::int64_t m = 1;
        for (int d : dims[b])
            m *= d;
        return m;
    }
};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 4-byte integer in host byte order at byte offset `at`.
int Int(const std::string& s, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// An 8-byte real in host byte order at byte offset `at`.
double Real(const std::string& s, std::size_t at)
{
    double v = 0;
    std::memcpy(&v, s.data() + at, 8);
    return v;
}

// The file's values in order: the records' contents one after the other (records), or the
// file as it is (plain); the reals are 8-byte values (the files' sizes say so, checked).
// `head` reals stand before each block's run of `per` reals per point.
Contents ReadBinary(const std::string& path, Form form, int ndim, int head, int per)
{
    const std::string raw = Bytes(path);
    std::string s;
    if (form == RECORDS) {
        // Each record is a 4-byte length n, then n bytes of content, then the same n again. For
        // example, n=12 advances `at` by 20. The loop stops once fewer than 4 bytes remain.
        for (std::size_t at = 0; at + 4 <= raw.size();) {
            const int n = Int(raw, at);
            s += raw.substr(at + 4, static_cast<std::size_t>(n));
            EXPECT_EQ(Int(raw, at + 4 + static_cast<std::size_t>(n)), n) << path;
            at += 8 + static_cast<std::size_t>(n);
        }
    } else {
        s = raw;
    }
    Contents c;
    // The block count comes first, then ndim sizes per block, and only after all the sizes come
    // the reals.
    const int n = Int(s, 0);
    std::size_t at = 4;
    for (int b = 0; b < n; ++b) {
        std::vector<int> d;
        for (int k = 0; k < ndim; ++k, at += 4)
            d.push_back(Int(s, at));
        c.dims.push_back(d);
    }
    for (int b = 0; b < n; ++b) {
        // For example, a grid block (head 0, per 3) with dims {2,3,4} takes 72 reals. A 3D
        // solution block (head 4, per 5) of the same size takes 4+120=124.
        const std::int64_t count = head + per * c.points(static_cast<std::size_t>(b));
        std::vector<double> v;
        for (std::int64_t k = 0; k < count; ++k, at += 8)
            v.push_back(Real(s, at));
        c.values.push_back(v);
    }
    // The count only lands exactly on the end of the contents when the reals are 8 bytes wide.
    EXPECT_EQ(at, s.size()) << path << ": every byte accounted for with 8-byte reals";
    return c;
}

Contents ReadText(const std::string& path, int ndim, int head, int per)
{
    std::istringstream in(Bytes(path));
    Contents c;
    int n = 0;
    in >> n;
    for (int b = 0; b < n; ++b) {
        std::vector<int> d(static_cast<std::size_t>(ndim));
        for (int& x : d)
            in >> x;
        c.dims.push_back(d);
    }
    for (int b = 0; b < n; ++b) {
        std::vector<double> v(static_cast<std::size_t>(head + per * c.points(static_cast<std::size_t>(b))));
        for (double& x : v)
            in >> x;
        c.values.push_back(v);
    }
    // Any missing or malformed token sets fail, including a file that ends early.
    EXPECT_FALSE(in.fail()) << path;
    return c;
}

Contents Read(const std::string& path, const Sample& s, int head, int per)
{
    return s.form == TEXT ? ReadText(path, s.ndim, head, per) : ReadBinary(path, s.form, s.ndim, head, per);
}

class Plot3dSamples : public Plot3dLibTest, public ::testing::WithParamInterface<Sample>
{
};

TEST_P(Plot3dSamples, GridAndSolutionReadWithTheirValues)
{
    const Sample& s = GetParam();
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/plot3d/";
    const std::string gridPath = dir + s.name + ".xyz", qPath = dir + s.name + ".q";
    // Both files of the pair must be readable; otherwise the case is skipped rather than failed.
    if (access(gridPath.c_str(), R_OK) != 0 || access(qPath.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << gridPath;
    // The grid has no head and ndim coordinates per point. The solution has a 4-real head and 4
    // (2D) or 5 (3D) variables per point. Both must agree on every block's sizes.
    const Contents g = Read(gridPath, s, 0, s.ndim);
    const int nvar = s.ndim == 2 ? 4 : 5;
    const Contents f = Read(qPath, s, 4, nvar);
    ASSERT_EQ(g.dims, f.dims);

    ASSERT_EQ(openPath(gridPath, VDM_PLOT3DLIB_OPT_DOUBLE), 0) << reportText();
    // An empty report after opening means the library raised no message for the grid.
    EXPECT_EQ(reportText(), "");
    std::int64_t nodes = 0, cells = 0;
    // Nodes are the points summed over blocks, and cells are the product of (size-1) per block.
    // For example, {3,4,5} gives 60 nodes and 2*3*4=24 cells; a 2D {3,4} block gives 6 cells.
    for (std::size_t b = 0; b < g.dims.size(); ++b) {
        nodes += g.points(b);
        std::int64_t c = 1;
        for (int d : g.dims[b])
            c *= d - 1;
        cells += c;
    }
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, nodes);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, cells);
    EXPECT_EQ(m_lib->ndim, s.ndim);
    vis_ConnectNumPartIJK(connect(), &n);
    ASSERT_EQ(n, static_cast<int>(g.dims.size()));
    for (std::size_t b = 0; b < g.dims.size(); ++b) {
        int ijk[3] = {};
        vis_ConnectPartIJK(connect(), static_cast<int>(b) + 1, ijk);
        EXPECT_EQ(ijk[0], g.dims[b][0]);
        EXPECT_EQ(ijk[1], g.dims[b][1]);
        // A 2D block is reported with a third size of 1.
        EXPECT_EQ(ijk[2], s.ndim == 3 ? g.dims[b][2] : 1);
    }
    // Boundary sets are numbered from 1 to sides×blocks. The last number must exist and the next
    // must not. For example, two 3D blocks give sets up to ":12", with ":13" absent.
    const std::string setName = s.ndim == 3 ? "SET.ELEM.FACE.T:" : "SET.ELEM.EDGE.T:";
    const int sides = s.ndim == 3 ? 6 : 4;
    const int lastSet = sides * static_cast<int>(g.dims.size());
    EXPECT_GE(datasetIndex(setName + std::to_string(lastSet)), 0);
    EXPECT_LT(datasetIndex(setName + std::to_string(lastSet + 1)), 0);

    // Nodes to look at: the first and last of every block.
    struct At
    {
        std::size_t block;
        std::int64_t point;
        int node;
    };
    std::vector<At> at;
    std::int64_t offset = 0;
    for (std::size_t b = 0; b < g.dims.size(); ++b) {
        const std::int64_t m = g.points(b);
        // Node numbers are 1-based and run through the blocks in order, so point p of a block is
        // node offset+p+1. A middle point is checked as well as the first and last. For example,
        // after a 60-point block the next block starts at node 61.
        at.push_back({b, 0, static_cast<int>(offset + 1)});
        at.push_back({b, m / 2, static_cast<int>(offset + m / 2 + 1)});
        at.push_back({b, m - 1, static_cast<int>(offset + m)});
        offset += m;
    }
    for (const At& a : at) {
        const std::int64_t m = g.points(a.block);
        const std::vector<double> x = xyz(a.node);
        for (int d = 0; d < s.ndim; ++d) {
            // Coordinate d of point p sits at d*m+p in the block's run.
            const double expected = g.values[a.block][static_cast<std::size_t>(d * m + a.point)];
            // Text values are read as 4-byte reals, binary ones in the file's precision.
            if (s.form == TEXT)
                EXPECT_FLOAT_EQ(static_cast<float>(x[static_cast<std::size_t>(d)]), static_cast<float>(expected))
                    << s.name << " node " << a.node << " coordinate " << d;
            else
                EXPECT_DOUBLE_EQ(x[static_cast<std::size_t>(d)], expected)
                    << s.name << " node " << a.node << " coordinate " << d;
        }
        if (s.ndim == 2) {
            // A 2D grid's nodes get z = 0.
            EXPECT_EQ(x[2], 0.0);
        }
    }

    const int before = numDatasets();
    ASSERT_EQ(appendPath(qPath), 0) << reportText();
    EXPECT_EQ(reportText(), "");
    // Appending the solution adds exactly three datasets: density, velocity and energy.
    EXPECT_EQ(numDatasets(), before + 3);
    const std::vector<float> dens = result("DENS."), v = result("V."), energy = result("ENERGY_DENSITY.");
    ASSERT_EQ(dens.size(), static_cast<std::size_t>(nodes));
    // Velocity holds three components per node even in 2D, where the third is 0.
    ASSERT_EQ(v.size(), static_cast<std::size_t>(3 * nodes));
    ASSERT_EQ(energy.size(), static_cast<std::size_t>(nodes));
    for (const At& a : at) {
        const std::int64_t m = f.points(a.block);
        const std::vector<double>& run = f.values[a.block];
        const auto value = [&](int var) {
            // Skips the 4-real head, so variable var of point p is at 4+var*m+p. For example, with
            // m=60 in 3D, energy (var 4) of point 59 is at 4+240+59=303.
            return static_cast<float>(run[static_cast<std::size_t>(4 + var * m + a.point)]);
        };
        const std::size_t k = static_cast<std::size_t>(a.node - 1);
        EXPECT_FLOAT_EQ(dens[k], value(0)) << s.name << " node " << a.node;
        EXPECT_FLOAT_EQ(v[3 * k], value(1));
        EXPECT_FLOAT_EQ(v[3 * k + 1], value(2));
        EXPECT_FLOAT_EQ(v[3 * k + 2], s.ndim == 3 ? value(3) : 0.0f);
        // Energy is the last variable: index 3 in 2D and index 4 in 3D.
        EXPECT_FLOAT_EQ(energy[k], value(nvar - 1));
    }
    // The DataSource attribute names the solution by its file name without the directory.
    EXPECT_EQ(attribute(named("DENS."), "DataSource"), std::string(s.name) + ".q");
    close();
}

INSTANTIATE_TEST_SUITE_P(TestData, Plot3dSamples,
                         ::testing::Values(Sample{"multi-bin", RECORDS, 3}, Sample{"multi-bin-C", PLAIN, 3},
                                           Sample{"multi-ascii", TEXT, 3}, Sample{"multi-bin-2D", PLAIN, 2}),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             // Test parameter names may only hold letters, digits and underscores,
                             // so each '-' becomes '_'.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace

} // namespace plot3d_samples_test
