// The state databases of the test data through the d3plot library: counts, states, times and
// values checked against words that the test reads itself at offsets it computes from the
// control words (LS-DYNA's published layout), never against what the library prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotSampleWords.h"

namespace d3plot_sample_test {

namespace {

using namespace d3words;

class D3plotSample : public D3plotLibFixture
{
protected:
    bool load(const char* name, int bytes)
    {
        m_path = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/" + name;
        return access((m_path + "/d3plot").c_str(), R_OK) == 0 && Load(m_path, bytes, m_sample);
    }
    int openSample() { return openPath(m_path + "/d3plot"); }
    int entities(int type)
    {
        int n = -1;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }

    std::string m_path;
    Sample m_sample;
};

std::string State(const char* base, int n)
{
    return std::string(base) + ":" + std::to_string(n);
}

TEST_F(D3plotSample, BeamWithIntegrationPointsHasTwoStatesOfResultantsAndPointStresses)
{
    if (!load("d3plot_beamip", 4))
        GTEST_SKIP() << "test data absent: " << m_path;
    const Sample& s = m_sample;
    const Layout l = Walk(s);
    ASSERT_EQ(openSample(), 0);
    EXPECT_EQ(entities(1), s.c[17]);
    EXPECT_EQ(entities(4), 1);
    ASSERT_EQ(l.states.size(), 2u);
    const int points = (s.c[31] - 6) / 5;
    ASSERT_EQ(points, 4);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const StateAt at = l.states[n - 1];
        EXPECT_FLOAT_EQ(attribute(State("X.N", n), "Time"), s.r(at.member, at.word));
        const std::vector<float> x = read(State("X.N", n));
        ASSERT_EQ(x.size(), 6u);
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(x[k], s.r(at.member, at.word + l.nodeWords + k));
        // Resultants: axial force, the shears, then the moments (file words 1, 4, 5, 6, 2, 3).
        const std::int64_t e = at.word + l.elementWords;
        const std::vector<float> sfm = read(State("SFM.E", n));
        ASSERT_EQ(sfm.size(), 8u);
        const int order[6] = {0, 3, 4, 5, 1, 2};
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(sfm[k], s.r(at.member, e + order[k]));
        // Per point: axial stress (third word of the point) as xx, the two shears as xy, zx.
        const std::vector<float> stress = read(State("S.E", n));
        ASSERT_EQ(stress.size(), 6u * points);
        for (int p = 0; p < points; ++p) {
            EXPECT_FLOAT_EQ(stress[6 * p], s.r(at.member, e + 6 + 5 * p + 2));
            EXPECT_FLOAT_EQ(stress[6 * p + 3], s.r(at.member, e + 6 + 5 * p));
            EXPECT_FLOAT_EQ(stress[6 * p + 5], s.r(at.member, e + 6 + 5 * p + 1));
        }
        // Per point: the plastic strain (fourth word) and the axial strain (fifth word) as xx.
        const std::vector<float> plastic = read(State("E.[EQUIV,PLAST].E", n));
        const std::vector<float> strain = read(State("E.E", n));
        ASSERT_EQ(plastic.size(), static_cast<std::size_t>(points));
        ASSERT_EQ(strain.size(), 6u * points);
        for (int p = 0; p < points; ++p) {
            EXPECT_FLOAT_EQ(plastic[p], s.r(at.member, e + 6 + 5 * p + 3));
            EXPECT_FLOAT_EQ(strain[6 * p], s.r(at.member, e + 6 + 5 * p + 4));
            EXPECT_EQ(strain[6 * p + 1], 0.0f);
        }
        // The beam is alive: its deletion flag reads 1 in the file, 0 (not deleted) here.
        ASSERT_EQ(s.r(at.member, e + s.c[31]), 1.0);
        EXPECT_EQ(read(State("DELETED.E", n)), std::vector<float>{0.0f});
    }
}

TEST_F(D3plotSample, ThermalShellsHaveTwentyThreeStatesOfTemperaturesAndVelocities)
{
    if (!load("d3plot_node_temperature", 4))
        GTEST_SKIP() << "test data absent: " << m_path;
    const Sample& s = m_sample;
    const Layout l = Walk(s);
    ASSERT_EQ(openSample(), 0);
    const int numnp = s.c[17];
    EXPECT_EQ(entities(1), 2185);
    EXPECT_EQ(entities(4), 2075);
    ASSERT_EQ(l.states.size(), 23u);
    // No coordinates per state, no element output: temperatures and velocities only.
    EXPECT_EQ(find("X.N:1"), -1);
    EXPECT_EQ(find("S.E:1"), -1);
    EXPECT_EQ(find("TEMP.N:24"), -1);
    for (int n : {1, 2, 12, 23}) {
        SCOPED_TRACE(n);
        const StateAt at = l.states[n - 1];
        EXPECT_FLOAT_EQ(attribute(State("TEMP.N", n), "Time"), s.r(at.member, at.word));
        EXPECT_EQ(textAttribute(State("TEMP.N", n), "DataSource"), "d3plot01");
        const std::vector<float> t = read(State("TEMP.N", n));
        const std::vector<float> v = read(State("V.N", n));
        ASSERT_EQ(t.size(), static_cast<std::size_t>(numnp));
        ASSERT_EQ(v.size(), 3u * numnp);
        for (int k : {0, 1, 1000, numnp - 1}) {
            EXPECT_FLOAT_EQ(t[k], s.r(at.member, at.word + l.nodeWords + k));
            for (int d = 0; d < 3; ++d)
                EXPECT_FLOAT_EQ(v[3 * k + d], s.r(at.member, at.word + l.nodeWords + numnp + 3 * k + d));
        }
    }
    // User ids: the block's header is 16 words (its first word is negative), then node ids,
    // then the shells' ids.
    const std::int64_t ids = s.userIds();
    ASSERT_LT(s.i(0, ids), 0);
    const std::vector<int> nid = readInts("NID.N");
    const std::vector<int> eid = readInts("EID.E");
    ASSERT_EQ(nid.size(), static_cast<std::size_t>(numnp));
    ASSERT_EQ(eid.size(), 2075u);
    for (int k : {0, 7, numnp - 1})
        EXPECT_EQ(nid[k], s.i(0, ids + 16 + k));
    for (int k : {0, 99, 2074})
        EXPECT_EQ(eid[k], s.i(0, ids + 16 + numnp + k));
    EXPECT_EQ(readInts("PARTNAME.ID.T").size(), 1u);
}

TEST_F(D3plotSample, SolidsAndShellsOfTwentyThreeMembersHaveNamedPartsAndPointStresses)
{
    if (!load("d3plot_solid_int", 4))
        GTEST_SKIP() << "test data absent: " << m_path;
    const Sample& s = m_sample;
    const Layout l = Walk(s);
    ASSERT_EQ(s.members.size(), 23u);
    ASSERT_EQ(openSample(), 0);
    EXPECT_EQ(entities(1), 106);
    EXPECT_EQ(entities(4), 32);
    ASSERT_EQ(l.states.size(), 22u);
    EXPECT_EQ(find("X.N:23"), -1);
    const int nel8 = s.c[24], nv3d = s.c[28], nv2d = s.c[34];
    ASSERT_EQ(s.c[37], -10005); // five shell points, element deletion
    const int P = 8;            // six stresses, plastic strain, one history word
    const int order[5] = {1, 2, 0, 3, 4};
    for (int n : {1, 2, 22}) {
        SCOPED_TRACE(n);
        const StateAt at = l.states[n - 1];
        EXPECT_EQ(at.member, n);
        EXPECT_FLOAT_EQ(attribute(State("S.E", n), "Time"), s.r(at.member, at.word));
        EXPECT_FLOAT_EQ(attribute(State("S.E", n), "KineticEnergy"), s.r(at.member, at.word + 1));
        const std::int64_t e = at.word + l.elementWords;
        const std::vector<float> stress = read(State("S.E", n));
        // Solids: one section of six; shells: five points of six, delivered 2, 3, 1, 4, 5.
        ASSERT_EQ(stress.size(), 6u * nel8 + 16u * 5 * 6);
        for (int k : {0, 15})
            for (int c = 0; c < 6; ++c)
                EXPECT_FLOAT_EQ(stress[6 * k + c], s.r(at.member, e + k * nv3d + c));
        for (int k : {0, 9})
            for (int q = 0; q < 5; ++q)
                for (int c = 0; c < 6; ++c)
                    EXPECT_FLOAT_EQ(stress[6 * nel8 + 30 * k + 6 * q + c],
                                    s.r(at.member, e + nel8 * nv3d + k * nv2d + order[q] * P + c));
        // Shell thickness after the points and the eight resultants.
        const std::vector<float> thickness = read(State("THICKNESS.E", n));
        EXPECT_FLOAT_EQ(thickness[nel8 + 3], s.r(at.member, e + nel8 * nv3d + 3 * nv2d + 5 * P + 8));
        // Deletion: 1 for an element whose flag is 0 in the file.
        const std::vector<float> deleted = read(State("DELETED.E", n));
        const std::int64_t flags = e + nel8 * nv3d + 16 * nv2d;
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(deleted[k], s.r(at.member, flags + k) == 0.0 ? 1.0f : 0.0f) << k;
    }
    // The parts carry the user material ids (after the node and element ids of the user-id
    // block) at each element's material number, and the names of the part record.
    const std::vector<int> pid = readInts("PARTID.E");
    ASSERT_EQ(pid.size(), 32u);
    const std::int64_t ids = s.userIds(), connectivity = s.connectivity();
    ASSERT_LT(s.i(0, ids), 0);
    for (int k : {0, 15}) {
        const int material = s.i(0, connectivity + 9 * k + 8);
        EXPECT_EQ(pid[k], s.i(0, ids + 16 + s.c[17] + 32 + material - 1)) << k;
    }
    for (int k : {0, 15}) {
        const int material = s.i(0, connectivity + 9 * nel8 + 5 * k + 4);
        EXPECT_EQ(pid[nel8 + k], s.i(0, ids + 16 + s.c[17] + 32 + material - 1)) << k;
    }
    EXPECT_EQ(readInts("PARTNAME.ID.T"), (std::vector<int>{1000, 2000, 3000, 4000}));
}

TEST_F(D3plotSample, DoublePrecisionProjectileHasTwoStatesOfSolidStresses)
{
    if (!load("projectile_double", 8))
        GTEST_SKIP() << "test data absent: " << m_path;
    const Sample& s = m_sample;
    const Layout l = Walk(s);
    ASSERT_EQ(openSample(), 0);
    EXPECT_EQ(entities(1), 7668);
    EXPECT_EQ(entities(4), 5664);
    ASSERT_EQ(l.states.size(), 2u);
    const int numnp = s.c[17], nv3d = s.c[28];
    const std::vector<float> x0 = read("X.N");
    for (int k : {0, 4000, numnp - 1})
        for (int d = 0; d < 3; ++d)
            EXPECT_FLOAT_EQ(x0[3 * k + d], static_cast<float>(s.r(0, 64 + 3 * k + d)));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const StateAt at = l.states[n - 1];
        EXPECT_FLOAT_EQ(attribute(State("X.N", n), "Time"), static_cast<float>(s.r(at.member, at.word)));
        const std::vector<float> x = read(State("X.N", n));
        const std::vector<float> a = read(State("A.N", n));
        for (int k : {0, 1234, numnp - 1})
            for (int d = 0; d < 3; ++d) {
                EXPECT_FLOAT_EQ(x[3 * k + d], static_cast<float>(s.r(at.member, at.word + l.nodeWords + 3 * k + d)));
                EXPECT_FLOAT_EQ(a[3 * k + d], static_cast<float>(s.r(at.member, at.word + l.nodeWords +
                                                                         6LL * numnp + 3 * k + d)));
            }
        const std::vector<float> stress = read(State("S.E", n));
        const std::vector<float> plastic = read(State("E.[EQUIV,PLAST].E", n));
        ASSERT_EQ(stress.size(), 6u * 5664);
        for (int e : {0, 2831, 5663}) {
            for (int c = 0; c < 6; ++c)
                EXPECT_FLOAT_EQ(stress[6 * e + c], static_cast<float>(s.r(at.member, at.word + l.elementWords +
                                                                                   static_cast<std::int64_t>(e) * nv3d + c)));
            EXPECT_FLOAT_EQ(plastic[e], static_cast<float>(s.r(at.member, at.word + l.elementWords +
                                                                            static_cast<std::int64_t>(e) * nv3d + 6)));
        }
    }
    EXPECT_EQ(readInts("PARTNAME.ID.T"), (std::vector<int>{1, 2}));
}

} // namespace

} // namespace d3plot_sample_test
