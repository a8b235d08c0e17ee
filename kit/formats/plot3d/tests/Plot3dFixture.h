#pragma once
// What the PLOT3D tests share: a writer of PLOT3D files in every encoding (values grouped
// in records, lines or plain runs), and a fixture with the library installed in an
// interface object, the PLOT3D and STAR-CCM+ libraries registered with the multiplexer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitLibFixture.h"

namespace p3dtest {

// A PLOT3D file being written: begin() opens a group of values (a record of a record file,
// a line of a text file), end() closes it.
struct Writer
{
    int encoding = VDM_PLOT3D_BINARY;
    bool swap = false;  // the other byte order
    bool dbl = false;   // 8-byte reals
    std::string out;
    std::string group;

    void begin() { group.clear(); }
    void end()
    {
        if (encoding == VDM_PLOT3D_RECORDS4 || encoding == VDM_PLOT3D_RECORDS8) {
            const std::string marker = word(static_cast<std::int32_t>(group.size())) +
                                       (encoding == VDM_PLOT3D_RECORDS8 ? std::string(4, '\0') : std::string());
            out += marker + group + marker;
        } else if (encoding == VDM_PLOT3D_TEXT || encoding == VDM_PLOT3D_LIST) {
            out += group + "\n";
        } else {
            out += group;
        }
        group.clear();
    }
    std::string word(std::int32_t v) const { return bytes(&v, 4); }
    std::string bytes(const void* p, int n) const
    {
        std::string s(static_cast<const char*>(p), static_cast<std::size_t>(n));
        if (swap)
            s = std::string(s.rbegin(), s.rend());
        return s;
    }
    void separator()
    {
        if (!group.empty())
            group += encoding == VDM_PLOT3D_LIST ? "," : " ";
    }
    void ints(const std::vector<int>& v)
    {
        for (int x : v) {
            if (encoding >= VDM_PLOT3D_TEXT) {
                separator();
                group += std::to_string(x);
            } else {
                group += word(x);
            }
        }
    }
    void reals(const std::vector<double>& v)
    {
        for (double x : v) {
            if (encoding >= VDM_PLOT3D_TEXT) {
                separator();
                char text[64];
                std::snprintf(text, sizeof text, "%.9e", x);
                group += text;
            } else if (dbl) {
                group += bytes(&x, 8);
            } else {
                const float f = static_cast<float>(x);
                group += bytes(&f, 4);
            }
        }
    }
    // One group of integers (of reals).
    void intGroup(const std::vector<int>& v)
    {
        begin();
        ints(v);
        end();
    }
    void realGroup(const std::vector<double>& v)
    {
        begin();
        reals(v);
        end();
    }
};

// Plain runs of 4-byte integers, 4-byte reals and 8-byte reals in this machine's order.
inline std::string Words(const std::vector<std::int32_t>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), 4 * v.size());
}

inline std::string Floats(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), 4 * v.size());
}

inline std::string Doubles(const std::vector<double>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), 8 * v.size());
}

// A structured block and its made-up coordinates and solution: point p of block b at
// (p % ni + 10 b, 0.5 (p / ni % nj), 0.25 (p / (ni nj))); variable v of point p
// 100 v + p + 0.5 + 1000 b.
struct Block
{
    int ni, nj, nk;
    int points() const { return ni * nj * nk; }
};

inline double coord(const Block& k, int b, int d, int p)
{
    if (d == 0)
        return p % k.ni + 10.0 * b;
    if (d == 1)
        return 0.5 * (p / k.ni % k.nj);
    return 0.25 * (p / (k.ni * k.nj));
}

inline double variable(int b, int v, int p)
{
    return 100.0 * v + p + 0.5 + 1000.0 * b;
}

// A grid file of the blocks (multiple-block form when multi), with blanking values 1 when
// asked; ndim 2 writes ni, nj and x, y.
inline std::string grid(Writer w, const std::vector<Block>& blocks, int ndim, bool multi = true, bool iblank = false)
{
    w.out.clear();
    if (multi)
        w.intGroup({static_cast<int>(blocks.size())});
    w.begin();
    for (const Block& k : blocks)
        w.ints(ndim == 2 ? std::vector<int>{k.ni, k.nj} : std::vector<int>{k.ni, k.nj, k.nk});
    w.end();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        w.begin();
        for (int d = 0; d < ndim; ++d) {
            std::vector<double> v;
            for (int p = 0; p < blocks[b].points(); ++p)
                v.push_back(coord(blocks[b], static_cast<int>(b), d, p));
            w.reals(v);
        }
        if (iblank)
            w.ints(std::vector<int>(static_cast<std::size_t>(blocks[b].points()), 1));
        w.end();
    }
    return w.out;
}

// The same grid (three dimensions) laid out by planes: for each block and each of its nk
// planes one group of the plane's x, y and z values and, when asked, its blanking values
// (the value of point p being 1 + p % 3, so that planes differ).
inline std::string planes(Writer w, const std::vector<Block>& blocks, bool multi = true, bool iblank = false)
{
    w.out.clear();
    if (multi)
        w.intGroup({static_cast<int>(blocks.size())});
    w.begin();
    for (const Block& k : blocks)
        w.ints({k.ni, k.nj, k.nk});
    w.end();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& k = blocks[b];
        const int plane = k.ni * k.nj;
        for (int z = 0; z < k.nk; ++z) {
            w.begin();
            for (int d = 0; d < 3; ++d) {
                std::vector<double> v;
                for (int p = z * plane; p < (z + 1) * plane; ++p)
                    v.push_back(coord(k, static_cast<int>(b), d, p));
                w.reals(v);
            }
            if (iblank) {
                std::vector<int> v;
                for (int p = z * plane; p < (z + 1) * plane; ++p)
                    v.push_back(1 + p % 3);
                w.ints(v);
            }
            w.end();
        }
    }
    return w.out;
}

// The solution file of the blocks: per block its head of four reals, then 4 (two
// dimensions) or 5 variables.
inline std::string solution(Writer w, const std::vector<Block>& blocks, int ndim, bool multi = true)
{
    w.out.clear();
    if (multi)
        w.intGroup({static_cast<int>(blocks.size())});
    w.begin();
    for (const Block& k : blocks)
        w.ints(ndim == 2 ? std::vector<int>{k.ni, k.nj} : std::vector<int>{k.ni, k.nj, k.nk});
    w.end();
    const int nvar = ndim == 2 ? 4 : 5;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        w.realGroup({0.5, 1.0, 1e6, 2.0});
        w.begin();
        for (int v = 0; v < nvar; ++v) {
            std::vector<double> values;
            for (int p = 0; p < blocks[b].points(); ++p)
                values.push_back(variable(static_cast<int>(b), v, p));
            w.reals(values);
        }
        w.end();
    }
    return w.out;
}

} // namespace p3dtest

class Plot3dLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitLibTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("plot3d_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "grid.xyz";
        m_type = VDM_PLOT3DLIB_GRID;
        m_lib = vdm_PLOT3DLibBegin();
        m_df = vdm_DataFunBegin();
        ASSERT_NE(m_lib, nullptr);
        ASSERT_NE(m_df, nullptr);
        vdm_PLOT3DLibDataFun(m_lib, m_df);
        vdm_PLOT3DLibPlexRegister();
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_PLOT3DLibEnd(m_lib);
        KitLibTest::TearDown();
    }

    vis_Connect* connect() { return m_lib->connect; }
    // Appends a solution file through the multiplexer; the library's error code.
    int append(const std::string& bytes, const std::string& name = "flow.q")
    {
        return appendPath(write(name, bytes));
    }
    int appendPath(const std::string& path)
    {
        vdm_DataFunAppend(m_df, path.c_str(), VDM_PLOT3DLIB_SOLUTION);
        return vdm_DataFunError(m_df);
    }
    std::vector<int> nodes(int e)
    {
        int n = 0;
        std::vector<int> out(8);
        vis_ConnectElemNode(connect(), e, &n, out.data());
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    int shape(int e)
    {
        int s = 0, i = 0, j = 0, k = 0;
        vis_ConnectTopology(connect(), e, &s, &i, &j, &k);
        return s;
    }
    int elemAssoc(int type, int e)
    {
        int v = -1;
        vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
        return v;
    }
    int nodeAssoc(int type, int n)
    {
        int v = -1;
        vis_ConnectNodeAssoc(connect(), type, 1, &n, &v);
        return v;
    }
    std::vector<double> xyz(int node)
    {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(connect(), 1, &node, x.data());
        return x;
    }
    // The name of the first dataset whose name begins with the text ("" when none).
    std::string named(const std::string& prefix)
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        for (int d = 0; d < numDatasets(); ++d) {
            char name[256] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, d, name, &length, &rows, &columns, &type);
            if (std::string(name).rfind(prefix, 0) == 0)
                return name;
        }
        return "";
    }
    std::vector<float> result(const std::string& prefix) { return values<float>(named(prefix)); }

    vdm_PLOT3DLib* m_lib = nullptr;
};
