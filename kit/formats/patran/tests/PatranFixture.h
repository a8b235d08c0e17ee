#pragma once
// What the Patran tests share: a writer of neutral-file packets and result files in their
// fixed columns, and a fixture with the library installed in an interface object and
// registered with the multiplexer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitLibFixture.h"

namespace pattest {

inline std::string Header(int it, int id, int iv, int kc, int n1 = 0, int n2 = 0, int n3 = 0, int n4 = 0, int n5 = 0)
{
    char line[96];
    std::snprintf(line, sizeof line, "%2d%8d%8d%8d%8d%8d%8d%8d%8d\n", it, id, iv, kc, n1, n2, n3, n4, n5);
    return line;
}

inline std::string Real(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%16.9E", v);
    return text;
}

inline std::string Int(int v, int width = 8)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*d", width, v);
    return text;
}

// Reals five a card, 16 columns each.
inline std::string Reals(const std::vector<double>& values)
{
    std::string out;
    for (std::size_t k = 0; k < values.size(); ++k) {
        out += Real(values[k]);
        if (k % 5 == 4 || k + 1 == values.size())
            out += "\n";
    }
    return out;
}

// A neutral file being written packet by packet.
struct Neutral
{
    std::string out;

    Neutral& title(const std::string& text = "PATRAN TEST MODEL")
    {
        out += Header(25, 0, 0, 1) + text + "\n";
        return *this;
    }
    Neutral& summary(const std::string& words = "01-Jan-20 12:00:00 3.0")
    {
        out += Header(26, 0, 0, 1) + words + "\n";
        return *this;
    }
    // Node id at x, y, z with the frame and six constraint flags ("000000").
    Neutral& node(int id, double x, double y, double z, int frame = 0, const std::string& flags = "000000")
    {
        out += Header(1, id, 0, 2) + Real(x) + Real(y) + Real(z) + "\n";
        out += "1G" + Int(6) + Int(0) + Int(frame) + "  " + flags + "\n";
        return *this;
    }
    // Element id of shape iv with its node ids (NODES = ids.size() unless given) and PID.
    Neutral& element(int id, int iv, const std::vector<int>& ids, int pid = 1, int nodes = -1)
    {
        if (nodes < 0)
            nodes = static_cast<int>(ids.size());
        const int cards = (static_cast<int>(ids.size()) + 9) / 10;
        out += Header(2, id, iv, 1 + cards) + Int(nodes) + Int(0) + Int(pid) + Int(0) + "\n";
        for (std::size_t k = 0; k < ids.size(); ++k) {
            out += Int(ids[k]);
            if (k % 10 == 9 || k + 1 == ids.size())
                out += "\n";
        }
        return *this;
    }
    Neutral& raw(const std::string& text)
    {
        out += text;
        return *this;
    }
    Neutral& end()
    {
        out += Header(99, 0, 0, 1);
        return *this;
    }
};

// A model of two hexahedra side by side (nodes 101 .. 112, elements 11 and 12).
inline Neutral TwoHexes()
{
    Neutral n;
    n.title().summary();
    int id = 101;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                n.node(id++, i, j, k);
    // Node (i, j, k) has id 101 + 4 i + 2 j + k.
    const auto at = [](int i, int j, int k) { return 101 + 4 * i + 2 * j + k; };
    for (int e = 0; e < 2; ++e)
        n.element(11 + e, 8,
                  {at(e, 0, 0), at(e + 1, 0, 0), at(e + 1, 1, 0), at(e, 1, 0), at(e, 0, 1), at(e + 1, 0, 1),
                   at(e + 1, 1, 1), at(e, 1, 1)});
    return n;
}

} // namespace pattest

class PatranLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitLibTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("patran_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "model.out";
        m_type = VDM_PATLIB_NEUTRAL;
        m_lib = vdm_PatLibBegin();
        m_df = vdm_DataFunBegin();
        ASSERT_NE(m_lib, nullptr);
        ASSERT_NE(m_df, nullptr);
        vdm_PatLibDataFun(m_lib, m_df);
        vdm_PatLibPlexRegister();
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_PatLibEnd(m_lib);
        KitLibTest::TearDown();
    }

    vis_Connect* connect() { return m_lib->connect; }
    int append(const std::string& bytes, const std::string& name = "disp.nod")
    {
        vdm_DataFunAppend(m_df, write(name, bytes).c_str(), VDM_PATLIB_RESULT);
        return vdm_DataFunError(m_df);
    }
    std::vector<int> nodes(int e)
    {
        int n = 0;
        std::vector<int> out(64);
        vis_ConnectElemNode(connect(), e, &n, out.data());
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    std::vector<int> topology(int e)
    {
        std::vector<int> t(4);
        vis_ConnectTopology(connect(), e, &t[0], &t[1], &t[2], &t[3]);
        return t;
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
    // The name of the first dataset whose name begins with the text ("" when none).
    std::string named(const std::string& prefix)
    {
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

    vdm_PatLib* m_lib = nullptr;
};
