// The result section of Abaqus result files: increments and eigenmodes as states with their
// attributes, the datasets of element, node and contact output, the values read back
// (averaging, tensor layouts, section resultants, layered shells, complex parts, the
// undefined marker), hostile increments and headers, and the real ASCII samples against
// their own records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/formats/abaqus/tests/results/AbaqusLibFixture.h"
#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestSupport.h"

namespace abaqus_result_test {

namespace {

using namespace abqtest;

class AbaqusResultTest : public AbaqusLibFixture
{
protected:
    AbaqusResultTest() : AbaqusLibFixture("abaqus_result_") {}
    int index(const std::string& name)
    {
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        for (int i = 0; i < n; ++i) {
            char text[256] = {};
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
            if (name == text)
                return i;
        }
        return -1;
    }
    std::vector<std::string> names()
    {
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char text[256] = {};
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
            out.push_back(text);
        }
        return out;
    }
    std::int64_t length(const std::string& name)
    {
        char text[256] = {};
        std::int64_t len = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index(name), text, &len, &rows, &columns, &type);
        return len;
    }
    // The values of a result dataset (the test fails when it is missing or unreadable).
    std::vector<float> values(const std::string& name)
    {
        const int i = index(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return {};
        std::vector<float> v(static_cast<std::size_t>(length(name)) + 1, -7.0f);
        vdm_DataFunReadDataset(m_df, i, v.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        EXPECT_EQ(v.back(), -7.0f) << name; // nothing written past the dataset
        v.pop_back();
        return v;
    }
    // Text attributes as texts, float attributes as their first value printed.
    std::map<std::string, std::string> attributes(const std::string& name)
    {
        const int i = index(name);
        std::map<std::string, std::string> out;
        int n = 0;
        vdm_DataFunGetNumAttributes(m_df, i, &n);
        for (int a = 0; a < n; ++a) {
            char att[256] = {};
            int len = 0, type = 0;
            vdm_LibraryInqAttribute(m_lib->library, i, a, att, &len, &type);
            union {
                char text[1024];
                float f[256];
            } value;
            std::memset(&value, 0, sizeof value);
            vdm_LibraryGetAttValue(m_lib->library, i, a, &value);
            out[att] = type == VDM_ATT_TEXT ? std::string(value.text) : std::to_string(value.f[0]);
        }
        return out;
    }
    float attribute(const std::string& name, const std::string& att)
    {
        const auto a = attributes(name);
        auto it = a.find(att);
        EXPECT_NE(it, a.end()) << name << " " << att;
        return it == a.end() ? -1.0f : std::stof(it->second);
    }
    vdm_ABAVar* var(const std::string& name)
    {
        void* p = nullptr;
        vdm_LibraryGetUserPtr(m_lib->library, index(name), &p);
        return static_cast<vdm_ABAVar*>(p);
    }

};

// A model of a brick (element 1, nodes 1 .. 8), a shell on its top face (element 2) and a
// beam along its first edge (element 3), with six active degrees of freedom.
Records SolidShellBeam(bool swap)
{
    Records r;
    r.swap = swap;
    r.heading(3, 8);
    r.element(1, "C3D8", {1, 2, 3, 4, 5, 6, 7, 8});
    r.element(2, "S4R", {5, 6, 7, 8});
    r.element(3, "B31", {1, 2});
    const double x[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n)
        r.node(n + 1, {x[n][0], x[n][1], x[n][2]});
    r.ints(1902, {1, 2, 3, 4, 5, 6});
    r.title("Results");
    r.ints(2001, {});
    return r;
}

// A stress record of six components (11, 22, 33, 12, 13, 23) scaled by s.
std::vector<double> Stress(double s)
{
    return {1 * s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s};
}

Records MainResults(bool swap)
{
    Records r = SolidShellBeam(swap);
    // Step 1, increment 1: stresses of the brick at four points in two output requests,
    // beam section forces, displacements.
    r.increment(1, 1, 1, 0.5, 0.0, 0.0, "  Load step  ");
    r.add(1911, {r.I(0), TextW("ALL")});
    r.header(1, 1, 0, 0, 3, 3);
    r.reals(11, Stress(1.0));
    r.header(1, 2, 0, 0, 3, 3);
    r.reals(11, Stress(2.0));
    r.header(3, 1, 0, 0, 1, 0, 3);
    r.reals(13, {10, 11, 12, 13, 14, 15}); // N, M2, M1 (three forces), then K1 .. K3
    r.add(1911, {r.I(0), TextW("ALL")});
    r.header(1, 3, 0, 0, 3, 3);
    r.reals(11, Stress(3.0));
    r.header(1, 4, 0, 0, 3, 3);
    r.reals(11, Stress(6.0));
    r.add(1911, {r.I(1), TextW("ALL")});
    for (int n = 1; n <= 7; ++n) // node 8 has no record
        r.nodeValues(101, n, {0.1 * n, 1e-25, 0.3 * n, 0.0, 0.0, 0.5 * n});
    r.ints(2001, {});
    // Step 1, increment 2: the shell at section points 1 and 5, nodal forces of the brick.
    r.increment(1, 1, 2, 1.0);
    r.add(1911, {r.I(0), TextW("")});
    r.header(2, 1, 1, 0, 2, 1);
    r.reals(11, {1, 2, 3});
    r.header(2, 1, 5, 0, 2, 1);
    r.reals(11, {7, 8, 9});
    r.add(1911, {r.I(0), TextW("")});
    r.header(1, 0, 0, 5, 0, 0);
    for (int n = 1; n <= 8; ++n)
        r.nodeValues(15, n, {1.0 * n, 1e-38, 0, 0, 0, 2.0 * n});
    r.ints(2001, {});
    // Step 2: three vibration modes.
    r.increment(41, 2, 1, 0.0);
    for (int m = 1; m <= 3; ++m) {
        const double f = 10.0 * m;
        r.add(1980, {r.I(m), r.D(std::pow(2 * 3.141592653589793 * f, 2)), r.D(0.5 * m)});
        r.add(1911, {r.I(1), TextW("")});
        r.nodeValues(101, 2, {1.0 * m, 0, 0, 0, 0, 0});
    }
    r.ints(2001, {});
    // Step 3: a buckling mode.
    r.increment(42, 3, 1, 0.0);
    r.add(1980, {r.I(1), r.D(3.5), r.D(1.0)});
    r.add(1911, {r.I(1), TextW("")});
    r.nodeValues(101, 2, {0, 1, 0, 0, 0, 0});
    r.ints(2001, {});
    // Step 4: steady-state stresses of twelve values: real, then imaginary parts.
    r.increment(12, 4, 1, 0.0);
    r.add(1911, {r.I(0), TextW("")});
    r.header(1, 1, 0, 0, 3, 3);
    r.reals(11, {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6});
    r.ints(2001, {});
    // An increment holding nothing.
    r.increment(1, 5, 1, 2.0);
    r.ints(2001, {});
    return r;
}

TEST_F(AbaqusResultTest, IncrementsAndModesBecomeStatesInBothByteOrders)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        ASSERT_EQ(open(MainResults(swap).file(512)), 0);
        const auto all = names();
        for (const char* n : {"S.E:1:1", "SFM.E:1:1", "D.N:1:1", "S.E:1:2", "EN_FORC.EL:1:2", "D.N:2:1", "D.N:2:2",
                              "D.N:2:3", "D.N:3:1", "S.E:4:1", "S.I.E:4:1"})
            EXPECT_GE(index(n), 0) << n;
        for (const auto& n : all)
            EXPECT_EQ(n.find(":5:"), std::string::npos) << n; // the empty increment defines nothing

        // Attributes of the state and the dataset.
        auto a = attributes("S.E:1:1");
        EXPECT_EQ(a["Label"], "Load step");
        EXPECT_EQ(a["Title"], "Results");
        EXPECT_EQ(a["DataSource"], "11");
        EXPECT_FLOAT_EQ(std::stof(a["Time"]), 0.5f);
        EXPECT_EQ(a.count("Frequency"), 0u);
        for (int m = 1; m <= 3; ++m) {
            const std::string n = "D.N:2:" + std::to_string(m);
            EXPECT_NEAR(attribute(n, "Frequency"), 10.0f * m, 1e-3);
            EXPECT_FLOAT_EQ(attribute(n, "GeneralizedMass"), 0.5f * m);
            EXPECT_FLOAT_EQ(values(n)[6], 1.0f * m); // node 2, six values per node
        }
        EXPECT_FLOAT_EQ(attribute("D.N:3:1", "LoadFactor"), 3.5f);
        EXPECT_EQ(attributes("D.N:2:1")["Contents"], "Displacement - Vibration mode");
        EXPECT_EQ(m_lib->multiincr, 1);

        // The brick's stresses: one dataset over both requests, the mean of the four points,
        // shear components 12, 13, 23 at positions 3, 5, 4.
        int block = 0, records = 0, kind = 0, sel = 0, key = 0, first = 0, nv = 0, allv = 0;
        std::int64_t offset = 0;
        vdm_ABAVarGet(var("S.E:1:1"), &block, &offset, &records, &kind, &sel, &key, &first, &nv, &allv);
        EXPECT_EQ(records, 4);
        EXPECT_EQ(kind, 2000);
        const std::vector<float> s = values("S.E:1:1");
        ASSERT_EQ(s.size(), 18u);
        const float expected[6] = {3, 6, 9, 12, 18, 15};
        for (int j = 0; j < 6; ++j)
            EXPECT_FLOAT_EQ(s[j], expected[j]) << j;
        for (int j = 6; j < 18; ++j)
            EXPECT_EQ(s[j], 0.0f);

        // Beam section forces: one direct component, the second moment negated.
        const std::vector<float> sf = values("SFM.E:1:1");
        ASSERT_EQ(sf.size(), 24u);
        const float beam[8] = {10, 13, -14, 15, 12, 11, 0, 0};
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(sf[16 + j], beam[j]) << j;

        // Displacements: tiny values read as 0; the node without a record stays 0.
        const std::vector<float> d = values("D.N:1:1");
        ASSERT_EQ(d.size(), 48u);
        EXPECT_FLOAT_EQ(d[6 * 2 + 0], 0.3f);
        EXPECT_EQ(d[6 * 2 + 1], 0.0f);
        EXPECT_FLOAT_EQ(d[6 * 2 + 2], 0.9f);
        EXPECT_FLOAT_EQ(d[6 * 2 + 5], 1.5f);
        for (int j = 42; j < 48; ++j)
            EXPECT_EQ(d[j], 0.0f);

        // Shell stresses at section points 1 and 5: a layered dataset linked to its sections
        // and layers, the shell's two layers after the brick's one.
        a = attributes("S.E:1:2");
        ASSERT_EQ(a.count("Link.Section"), 1u);
        ASSERT_EQ(a.count("Link.Layers"), 1u);
        const std::vector<float> shell = values("S.E:1:2");
        ASSERT_EQ(shell.size(), 24u);
        const float layered[12] = {1, 2, 0, 3, 0, 0, 7, 8, 0, 9, 0, 0};
        for (int j = 0; j < 12; ++j)
            EXPECT_FLOAT_EQ(shell[6 + j], layered[j]) << j;
        std::vector<int> counts(3, -1);
        vdm_DataFunReadDataset(m_df, index(a["Link.Section"]), counts.data());
        EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
        std::vector<int> lays(static_cast<std::size_t>(length(a["Link.Layers"])), -1);
        vdm_DataFunReadDataset(m_df, index(a["Link.Layers"]), lays.data());
        EXPECT_EQ(lays, (std::vector<int>{1, 1, 5, 1}));

        // Nodal forces of the whole element: one value set per element node, tiny values 0.
        const std::vector<float> f = values("EN_FORC.EL:1:2");
        ASSERT_EQ(f.size(), 6u * (8 + 4 + 2));
        EXPECT_FLOAT_EQ(f[6 * 7 + 0], 8.0f);
        EXPECT_EQ(f[6 * 7 + 1], 0.0f);
        EXPECT_FLOAT_EQ(f[6 * 7 + 5], 16.0f);

        // Twelve stress values of six components: real and imaginary parts.
        EXPECT_EQ(attributes("S.E:4:1")["Complex"], "Real");
        EXPECT_EQ(attributes("S.E:4:1")["Link.Complex"], "S.I.E:4:1");
        EXPECT_EQ(attributes("S.I.E:4:1")["Complex"], "Imaginary");
        const std::vector<float> re = values("S.E:4:1"), im = values("S.I.E:4:1");
        EXPECT_FLOAT_EQ(re[3], 4.0f);
        EXPECT_FLOAT_EQ(im[3], -4.0f);
        EXPECT_FLOAT_EQ(im[5], -5.0f);
        expectNoReport();
        vdm_DataFunClose(m_df);
    }
}

// A plane-strain element with four stress values and a node vector of two degrees of
// freedom; nodes without records keep the undefined marker in mode 1.
TEST_F(AbaqusResultTest, TwoDimensionalValuesAndTheUndefinedMarker)
{
    Records r;
    r.heading(1, 5);
    r.element(1, "CPE4", {1, 2, 3, 4});
    for (int n = 1; n <= 5; ++n)
        r.node(n, {1.0 * n, 2.0});
    r.ints(1902, {1, 2});
    r.title("2-D");
    r.ints(2001, {});
    r.increment(1, 1, 1, 1.0);
    r.add(1911, {r.I(0), TextW("")});
    r.header(1, 1, 0, 0, 3, 1);
    r.reals(11, {1, 2, 3, 4});
    r.add(1911, {r.I(1), TextW("")});
    for (int n = 1; n <= 4; ++n)
        r.nodeValues(101, n, {0.5 * n, 0.25 * n});
    r.ints(2001, {});
    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(open(r.file()), 0);
    const std::vector<float> s = values("S.E:1:1");
    EXPECT_EQ(s, (std::vector<float>{1, 2, 3, 4, 0, 0}));
    const std::vector<float> d = values("D.N:1:1");
    ASSERT_EQ(d.size(), 15u);
    EXPECT_FLOAT_EQ(d[3], 1.0f);
    EXPECT_FLOAT_EQ(d[4], 0.5f);
    EXPECT_EQ(d[5], 0.0f); // the third degree of freedom is not active
    std::uint32_t bits = 0;
    for (int j = 12; j < 15; ++j) {
        std::memcpy(&bits, &d[j], 4);
        EXPECT_EQ(bits, 0xffffffffu) << j;
    }
    expectNoReport();
}

// The progress text names the state whose datasets are being defined, renumbered as its names
// are, from the state's first record on (not the state before it).
TEST_F(AbaqusResultTest, TheProgressTextNamesTheStateBeingDefined)
{
    Records r = SolidShellBeam(false);
    for (int incr = 1; incr <= 2; ++incr) {
        r.increment(1, 1, incr, 0.5 * incr);
        r.add(1911, {r.I(0), TextW("")});
        r.header(1, 1, 0, 0, 0, 0);
        r.reals(2, {20.0 * incr}); // one element record kind: one progress line per state
        r.ints(2001, {});
    }
    vdm_DataFunSetParams(m_df, 0, 10, 100, 0);
    ASSERT_EQ(open(r.file()), 0);
    EXPECT_GE(index("TEMP.E:11:101"), 0);
    EXPECT_GE(index("TEMP.E:11:102"), 0);
    EXPECT_EQ(progress(), "step 11, incr 102 record 2");
    expectNoReport();
}

// Records that the scan passes over inside an increment (1999, 1991 .. 1993, 1603 .. 1699) are
// passed over after an output block too: the increment and the ones after it are defined.
TEST_F(AbaqusResultTest, RecordsPassedOverMayFollowAnOutputBlock)
{
    Records r = SolidShellBeam(false);
    r.increment(1, 1, 1, 0.5);
    r.reals(1999, {1.0, 2.0, 3.0}); // before any block
    r.add(1911, {r.I(1), TextW("")});
    r.nodeValues(101, 2, {1, 2, 3, 4, 5, 6});
    r.reals(1999, {1.0, 2.0, 3.0}); // the energy totals after the node output
    r.ints(1991, {1});
    r.ints(1603, {1});
    r.ints(1699, {1});
    r.add(1911, {r.I(0), TextW("")});
    r.header(1, 1, 0, 0, 3, 3);
    r.reals(11, Stress(1.0));
    r.ints(1992, {1});
    r.ints(1993, {1});
    r.ints(2001, {});
    r.increment(1, 1, 2, 1.0);
    r.add(1911, {r.I(1), TextW("")});
    r.nodeValues(101, 3, {7, 8, 9, 0, 0, 0});
    r.reals(1999, {4.0});
    r.ints(2001, {});
    ASSERT_EQ(open(r.file()), 0);
    EXPECT_FLOAT_EQ(values("D.N:1:1")[6], 1.0f);
    const std::vector<float> s = values("S.E:1:1");
    EXPECT_EQ(std::vector<float>(s.begin(), s.begin() + 6), (std::vector<float>{1, 2, 3, 4, 6, 5}));
    EXPECT_FLOAT_EQ(values("D.N:1:2")[12], 7.0f);
    expectNoReport();
}

// Files whose increments or headers do not hold what the scan needs.
TEST_F(AbaqusResultTest, HostileIncrementsFailWithTheFormatsErrors)
{
    struct Case
    {
        const char* what;
        std::function<void(Records&)> build;
        int code;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"short increment", [](Records& r) { r.ints(2000, {1, 2, 3}); }, SYS_ERROR_FORMAT,
         "Improper number of words in record "},
        {"no increment", [](Records& r) { r.ints(1911, {0}); }, SYS_ERROR_OPERATION, "Record key not 2000"},
        {"stray key",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(7, {1});
         },
         SYS_ERROR_OPERATION, "Record key not 1999,1991,1980,2001,1503,1911"},
        {"short header",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {0});
             r.ints(1, {1, 1, 0});
         },
         SYS_ERROR_FORMAT, "Improper number of words in record "},
        {"negative section point",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {0});
             r.header(1, 1, -4, 0, 3, 3);
         },
         SYS_ERROR_FORMAT, "Improper section point in record 1"},
        {"file ends in element output",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {0});
             r.header(1, 1, 0, 0, 3, 3);
             r.reals(11, Stress(1.0));
         },
         SYS_ERROR_OPERATION, "Premature EOF in element"},
        {"file ends in node output",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {1});
             r.nodeValues(101, 1, {1, 2, 3, 4, 5, 6});
         },
         SYS_ERROR_OPERATION, "Premature EOF in node"},
        {"file ends in modal output",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {2});
             r.reals(301, {1.0});
         },
         SYS_ERROR_OPERATION, "Premature EOF in modal"},
        {"file ends in contact output",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1503, {});
             r.ints(1504, {1});
             r.reals(1511, {0.5});
         },
         SYS_ERROR_OPERATION, "Premature EOF in contact"},
        {"node record without node",
         [](Records& r) {
             r.increment(1, 1, 1, 1.0);
             r.ints(1911, {1});
             r.add(101, {});
         },
         SYS_ERROR_FORMAT, "Improper number of words in record "},
        {"short mode",
         [](Records& r) {
             r.increment(41, 1, 1, 1.0);
             r.ints(1980, {1});
         },
         SYS_ERROR_FORMAT, "Improper number of words in record "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Records r = SolidShellBeam(false);
        // A complete increment first: its datasets stay defined.
        r.increment(1, 9, 1, 1.0);
        r.ints(1911, {1});
        r.nodeValues(101, 1, {1, 2, 3, 4, 5, 6});
        r.ints(2001, {});
        c.build(r);
        EXPECT_EQ(open(r.file()), c.code);
        expectReport("vdm_ABALib_OpenFIL", c.code, c.detail);
        EXPECT_GE(index("D.N:9:1"), 0);
        vdm_DataFunClose(m_df);
        clearReports();
    }
}

// ------------------------------------------------------------------ the real samples

// The records of an ASCII result file, read here on their own: each record's key and
// words (integers as doubles, texts skipped as 0).
struct AsciiRecord
{
    int key = 0;
    std::vector<double> words;
};

std::vector<AsciiRecord> ParseAscii(const std::string& path)
{
    std::string raw = ReadFile(path), s;
    for (char c : raw)
        if (c != '\n' && c != '\r')
            s += c;
    std::vector<AsciiRecord> out;
    std::size_t i = 0;
    while ((i = s.find('*', i)) != std::string::npos) {
        ++i;
        std::vector<double> w;
        while (i < s.size() && s[i] != '*') {
            const char t = s[i];
            if (t == 'I') {
                const int n = std::stoi(s.substr(i + 1, 2));
                w.push_back(std::stod(s.substr(i + 3, n)));
                i += 3 + n;
            } else if (t == 'D') {
                std::string f = s.substr(i + 1, 22);
                for (char& c : f)
                    if (c == 'D')
                        c = 'E';
                w.push_back(std::stod(f));
                i += 23;
            } else if (t == 'A') {
                w.push_back(0.0);
                i += 9;
            } else {
                break; // the blanks after the last record
            }
        }
        if (w.size() >= 2)
            out.push_back({static_cast<int>(w[1]), std::vector<double>(w.begin() + 2, w.end())});
    }
    return out;
}

TEST_F(AbaqusResultTest, RealSamplesGiveTheirDisplacementsAndStresses)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    for (const char* file : {"hex_C3D8.fil", "quad_CPS4R.fil", "discontinuous_numbering_2D.fil"}) {
        SCOPED_TRACE(file);
        const std::string path = dir + file;
        if (ReadFile(path).empty())
            GTEST_SKIP() << "sample data not present";
        const std::vector<AsciiRecord> records = ParseAscii(path);
        // Per increment: displacements by node number, stresses summed by element number.
        struct Increment
        {
            int step = 0, incr = 0;
            std::map<int, std::vector<double>> u;
            std::map<int, std::vector<double>> s;
            std::map<int, int> points;
        };
        std::vector<Increment> increments;
        int element = 0, direct = 0, shear = 0;
        for (const AsciiRecord& r : records) {
            if (r.key == 2000) {
                increments.push_back({});
                increments.back().step = static_cast<int>(r.words[5]);
                increments.back().incr = static_cast<int>(r.words[6]);
            } else if (r.key == 1) {
                element = static_cast<int>(r.words[0]);
                direct = static_cast<int>(r.words[5]);
                shear = static_cast<int>(r.words[6]);
            } else if (r.key == 101 && !increments.empty()) {
                increments.back().u[static_cast<int>(r.words[0])] =
                    std::vector<double>(r.words.begin() + 1, r.words.end());
            } else if (r.key == 11 && !increments.empty()) {
                auto& sum = increments.back().s[element];
                sum.resize(6, 0.0);
                const int to[6] = {0, 1, 2, 3, 5, 4};
                for (int k = 0; k < direct; ++k)
                    sum[k] += r.words[k];
                for (int k = 0; k < shear; ++k)
                    sum[to[3 + k]] += r.words[direct + k];
                ++increments.back().points[element];
            }
        }
        ASSERT_FALSE(increments.empty());
        ASSERT_EQ(openPath(path), 0);
        for (const Increment& inc : increments) {
            const std::string tail = ":" + std::to_string(inc.step) + ":" + std::to_string(inc.incr);
            const std::vector<float> u = values("D.N" + tail);
            ASSERT_FALSE(inc.u.empty());
            for (const auto& [node, v] : inc.u) {
                int n = 0;
                vis_IdTranIndex(m_lib->nodeids, node, &n);
                ASSERT_GT(n, 0);
                for (std::size_t j = 0; j < v.size() && j < 3; ++j) {
                    const double expect = std::fabs(v[j]) <= 1e-20 ? 0.0 : v[j];
                    EXPECT_FLOAT_EQ(u[3 * (n - 1) + j], static_cast<float>(expect)) << node << " " << j;
                }
            }
            const std::vector<float> s = values("S.E" + tail);
            ASSERT_FALSE(inc.s.empty());
            for (const auto& [elem, sum] : inc.s) {
                int e = 0;
                vis_IdTranIndex(m_lib->elemids, elem, &e);
                ASSERT_GT(e, 0);
                const int c = inc.points.at(elem);
                for (int j = 0; j < 6; ++j)
                    EXPECT_NEAR(s[6 * (e - 1) + j], sum[j] / c, 1e-4 * (1.0 + std::fabs(sum[j] / c)))
                        << elem << " " << j;
            }
        }
        // The library manager loads the same values into states.
        vis_GridFun* gf = vis_GridFunBegin();
        vis_Connect* connect = nullptr;
        vdm_DataFunGetObject(m_df, &connect);
        vis_ConnectGridFun(connect, gf);
        vdm_LMan* lman = vdm_LManBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
        const Increment& last = increments.back();
        const std::string tail = ":" + std::to_string(last.step) + ":" + std::to_string(last.incr);
        for (const std::string& name : {"D.N" + tail, "S.E" + tail}) {
            SCOPED_TRACE(name);
            vis_State* state = vis_StateBegin();
            vis_RProp* rprop = vis_RPropBegin();
            vis_StateSetObject(state, 2070, gf);
            vis_RPropSetDatasetName(rprop, name.c_str());
            vdm_LManLoadState(lman, state, rprop);
            EXPECT_EQ(vsy_ObjectError(lman), 0);
            const std::vector<float> direct = values(name);
            const int rows = name[0] == 'D' ? 3 : 6;
            for (int i = 1; i <= state->nument; ++i) {
                float v[6] = {};
                vis_StateData(state, 1, &i, v);
                for (int j = 0; j < rows; ++j)
                    EXPECT_FLOAT_EQ(v[j], direct[static_cast<std::size_t>(rows * (i - 1) + j)]) << i << " " << j;
            }
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
        }
        vdm_LManEnd(lman);
        vis_GridFunEnd(gf);
        expectNoReport();
        vdm_DataFunClose(m_df);
    }
}

} // namespace

} // namespace abaqus_result_test
