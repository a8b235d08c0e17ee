// OUTPUT2 result tables: classification, datasets by result and state with their locators,
// and the values read back, on small files written here and on the samples (whose tables
// the tests read themselves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLibTransform.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_result_test {

namespace {

using namespace op2test;

// ------------------------------------------------------------------ tables and classifiers

TEST(NastranResultKinds, TablesAsTheFormatListsThem)
{
    EXPECT_EQ(vdm_NASElemResultKindCount, 91);
    EXPECT_EQ(vdm_NASNodeResultKindCount, 45);
    // Every row names a kit result type and known components.
    for (int node = 0; node <= 1; ++node) {
        const int n = node ? vdm_NASNodeResultKindCount : vdm_NASElemResultKindCount;
        for (int i = 1; i < n; ++i) {
            const vdm_NASResultKind& row = node ? vdm_NASNodeResultKinds[i] : vdm_NASElemResultKinds[i];
            int rtype = -1, ncomp = 0, comps[3];
            vdm_NASLib_ResultKind(node, i, &rtype, &ncomp, comps);
            EXPECT_GE(rtype, 0) << node << " " << i;
            int quals = 0;
            while (quals < 3 && row.quals[quals])
                ++quals;
            EXPECT_EQ(ncomp, quals) << node << " " << i;
        }
    }
    const struct
    {
        int node, index;
        const char* type;
        const char* q1;
        const char* q2;
    } rows[] = {
        {0, 2, "S", "VONMISES", nullptr},      {0, 9, "SEK", nullptr, nullptr},
        {0, 41, "R", "MPC", "GPF"},            {0, 83, "ROT_ANG", nullptr, nullptr},
        {0, 90, "TRAC", "PENETRATION", nullptr}, {1, 1, "D", nullptr, nullptr},
        {1, 4, "R", "MPC", nullptr},           {1, 32, "D", "CONTACT", "SLIP"},
        {1, 44, "DECIBEL", "SOUND", "AWEIGHT"},
    };
    for (const auto& r : rows) {
        const vdm_NASResultKind& row = r.node ? vdm_NASNodeResultKinds[r.index] : vdm_NASElemResultKinds[r.index];
        EXPECT_STREQ(row.type, r.type);
        EXPECT_STREQ(row.quals[0] ? row.quals[0] : "", r.q1 ? r.q1 : "");
        EXPECT_STREQ(row.quals[1] ? row.quals[1] : "", r.q2 ? r.q2 : "");
    }
    EXPECT_STREQ(vdm_NASNodeResultKinds[32].quals[2], "TOT");
    int rtype = 0, ncomp = 5, comps[3];
    vdm_NASLib_ResultKind(0, 91, &rtype, &ncomp, comps);
    EXPECT_EQ(rtype, -1);
    EXPECT_EQ(ncomp, 0);
}

TEST(NastranResultKinds, ApproachTableAndEigenFrequency)
{
    const int rows[][6] = {{1, 4, 0, 5, 7, 1}, {2, 4, 2, 4, 5, 2}, {6, 7, 0, 1, 4, 4},
                           {8, 4, 1, 3, 5, 3}, {9, 4, 2, 7, 5, 7}, {15, 7, 0, 1, 4, 8}};
    for (const auto& r : rows) {
        int row[5];
        vdm_NASLib_Approach(r[0], row);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(row[k], r[k + 1]) << r[0];
    }
    int row[5] = {9, 9, 9, 9, 9};
    vdm_NASLib_Approach(17, row);
    EXPECT_EQ(row[0], 0);
    const double twopi = 6.283185307179586;
    EXPECT_NEAR(vdm_NASLib_EigenFrequency(twopi * twopi * 9.0), 3.0, 1e-12);
    EXPECT_NEAR(vdm_NASLib_EigenFrequency(-twopi * twopi), -1.0, 1e-12);
}

// An IDENT record of 146 words with the given words (numbered from 1).
vdm_NASIdent Ident(std::initializer_list<std::pair<int, int>> words)
{
    vdm_NASIdent id;
    std::memset(&id, 0, sizeof id);
    for (const auto& w : words) {
        id.w[w.first] = w.second;
        id.f[w.first] = static_cast<float>(w.second);
    }
    id.numwde = id.w[10];
    return id;
}

std::string Descriptors(const vdm_NASClass& cls)
{
    std::string s;
    for (int i = 0; i < cls.ndesc; ++i)
        s += (i ? " " : "") + std::to_string(cls.desc[i].kind) + "/" + std::to_string(cls.desc[i].start) + "/" +
             std::to_string(cls.desc[i].count);
    return s;
}

TEST(NastranClassify, ComplexCodeFromSortAndFormat)
{
    const struct
    {
        int tablecode, format, complex, random;
    } cases[] = {
        {5, 2, 0, 0},    {1005, 1, 1, 0}, {1005, 3, 2, 0}, {3005, 2, 1, 0}, {2005, 3, 0, 0},
        {4005, 2, 1, 0}, {4005, 3, 2, 0}, {4005, 1, 0, 0}, {1605, 2, 1, 1}, {4805, 0, 0, 3},
    };
    for (const auto& c : cases) {
        vdm_NASClass cls;
        std::memset(&cls, 0, sizeof cls);
        const vdm_NASIdent id = Ident({{2, c.tablecode}, {9, c.format}});
        cls.sortcode = c.tablecode / 1000;
        cls.randomdigit = (c.tablecode / 100) % 10;
        vdm_NASLib_ComplexCode(&cls, &id);
        EXPECT_EQ(cls.complex, c.complex) << c.tablecode << " " << c.format;
        EXPECT_EQ(cls.random, c.random) << c.tablecode;
    }
}

TEST(NastranClassify, ElementTablesByNameTypeAndCodeBits)
{
    vdm_NASLib* lib = vdm_NASLibBegin();
    ASSERT_NE(lib, nullptr);
    const struct
    {
        const char* name;
        int tablecode, type, bits, family, variant, w4;
        const char* descriptors;
        int kind, curvature;
    } cases[] = {
        // Shell strains: membrane strain and curvature unless the fibre bit is set.
        {"OES1X   ", 5, 33, 3, 1, 2, 1, "9/1/8", -3, 1},
        {"OES1X   ", 5, 33, 7, 1, 2, 1, "5/10/6", -3, 0},
        {"OSTR1X  ", 5, 67, 3, 1, 2, 1, "5/10/6", -3, 0},
        {"OES1X1  ", 5, 33, 1, 1, 2, 1, "1/1/6", -3, 0},
        {"OESVM1C ", 5, 95, 1, 1, 2, 1, "36/1/6 64/11/1", -8, 0},
        {"OSTRVM1 ", 5, 67, 3, 1, 2, 1, "5/10/6 63/11/1", -3, 0},
        {"OEF1X   ", 4, 33, 0, 2, 2, 1, "8/1/8", -4, 0},
        {"ONRGY1  ", 18, 33, 0, 3, 2, 1, "11/1/1 12/2/1 13/3/1", -2, 0},
        // A strain-energy table of producer 6 for subcase 0: only the volume fraction.
        {"ONRGY1  ", 18, 33, 0, 3, 6, 0, "87/1/1", -2, 0},
        {"OERPEL1 ", 18, 33, 0, 3, 2, 1, "55/1/1 56/2/1", -36, 0},
        {"OESRT   ", 25, 95, 0, 1, 2, 1, "14/4/1 15/6/1", -19, 0},
        {"OUNKNOWN", 99, 33, 0, 1, 2, 1, "", 0, 0},
    };
    for (const auto& c : cases) {
        lib->variant = c.variant;
        vdm_NASClass cls;
        const vdm_NASIdent id = Ident({{1, 10}, {2, c.tablecode}, {3, c.type}, {4, c.w4}, {11, c.bits}});
        vdm_NASLib_ClassifyElem(lib, c.name, &id, c.family, &cls);
        EXPECT_EQ(Descriptors(cls), c.descriptors) << c.name << " " << c.type << " " << c.bits;
        EXPECT_EQ(cls.kindcode, c.kind) << c.name;
        EXPECT_EQ(cls.curvature, c.curvature) << c.name;
        EXPECT_EQ(cls.approach, 1);
    }
    vdm_NASLibEnd(lib);
}

TEST(NastranClassify, GridTablesByTableType)
{
    vdm_NASLib* lib = vdm_NASLibBegin();
    ASSERT_NE(lib, nullptr);
    const struct
    {
        const char* name;
        int tablecode, w11, w23;
        const char* descriptors;
        int kind;
    } cases[] = {
        {"OUGV1   ", 1, 0, 0, "1/1/6", -42},    {"OPG1    ", 2, 0, 0, "2/1/6", -42},
        {"OQG1    ", 3, 0, 0, "3/1/6", -42},    {"OQMG1   ", 3, 1, 0, "4/1/6", -42},
        {"OUGV1   ", 10, 0, 0, "5/1/6", -42},   {"OUGV1   ", 11, 0, 0, "6/1/6", -42},
        {"OUGV1   ", 1, 0, 1, "12/1/1", -42},   {"RALDATC ", 3, 0, 0, "2/1/6", -42},
        {"RMSOUGS ", 1, 0, 0, "1/1/1", -24},    {"OUGV1   ", 99, 0, 0, "", -42},
    };
    for (const auto& c : cases) {
        vdm_NASClass cls;
        const vdm_NASIdent id = Ident({{1, 10}, {2, c.tablecode}, {11, c.w11}, {23, c.w23}});
        vdm_NASLib_ClassifyNode(lib, c.name, &id, &cls);
        EXPECT_EQ(Descriptors(cls), c.descriptors) << c.name << " " << c.tablecode;
        EXPECT_EQ(cls.kindcode, c.kind) << c.name;
    }
    vdm_NASLibEnd(lib);
}

// ------------------------------------------------------------------------------ decoders

TEST(NastranDecode, ShellFibresBarMarginsAndForces)
{
    std::vector<float> f(17);
    std::vector<int> i(17);
    for (int k = 0; k < 17; ++k)
        f[k] = static_cast<float>(k) + 0.5f;
    vdm_NASEntry e{f.data(), i.data(), 17};
    vdm_NASDecode d = {};
    d.type = 33;
    d.count = 6;
    d.code = 1;
    d.section = 2;
    float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // QUAD4 fibre 2: words 10, 11, 0, 12, 0, 0.
    EXPECT_EQ(vdm_NASLib_StressValues(e, d, out), 6);
    const float fibre2[6] = {10.5f, 11.5f, 0, 12.5f, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[k], fibre2[k]);
    // Membrane strain and curvature are not a tensor.
    d.curvature = 1;
    EXPECT_EQ(vdm_NASLib_StressValues(e, d, out), 0);
    d.curvature = 0;
    // An entry too short for the fibre leaves the destination alone.
    vdm_NASEntry shortentry{f.data(), i.data(), 11};
    float keep[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(vdm_NASLib_StressValues(shortentry, d, keep), 0);
    EXPECT_EQ(keep[0], 7.0f);

    // BAR safety factors: a margin holding the integer 1 gives 0, a margin of 0.25 1.25.
    std::vector<float> bf(16, 0.0f);
    std::vector<int> bi(16, 0);
    bi[8] = 1;
    std::memcpy(&bf[8], &bi[8], 4);
    bf[15] = 0.25f;
    vdm_NASEntry bar{bf.data(), bi.data(), 16};
    d = {};
    d.type = 34;
    d.count = 1;
    d.code = 2;
    EXPECT_EQ(vdm_NASLib_StressValues(bar, d, out), 1);
    EXPECT_EQ(out[0], 0.0f);
    d.code = 3;
    EXPECT_EQ(vdm_NASLib_StressValues(bar, d, out), 1);
    EXPECT_EQ(out[0], 1.25f);

    // QUAD4 forces: the bending moments negated; as magnitudes they stay, as phases they
    // move by 180 degrees.
    std::vector<float> q = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 270, 90, 200, 60, 70};
    vdm_NASEntry force{q.data(), i.data(), 17};
    d = {};
    d.type = 33;
    d.count = 8;
    EXPECT_EQ(vdm_NASLib_ForceValues(force, d, out), 8);
    const float real[8] = {1, 2, 3, -4, -5, -6, 7, 8};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], real[k]);
    d.form = 4;
    EXPECT_EQ(vdm_NASLib_ForceValues(force, d, out), 8);
    EXPECT_EQ(out[3], 90.0f);
    EXPECT_EQ(out[4], 270.0f);
    EXPECT_EQ(out[5], 20.0f);
    d.form = 2;
    EXPECT_EQ(vdm_NASLib_ForceValues(force, d, out), 8);
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_EQ(vdm_NASLib_NegateValue(4, 180.0f), 0.0f);
    EXPECT_EQ(vdm_NASLib_NegateValue(4, 90.0f), 270.0f);
    EXPECT_EQ(vdm_NASLib_NegateValue(4, 270.0f), 90.0f);
    EXPECT_EQ(vdm_NASLib_NegateValue(1, 2.0f), -2.0f);

    // A complex BAR entry in magnitude and phase: the bending stress (2, 0 degrees) and the
    // axial stress (2, 90 degrees) add as complex numbers.
    std::vector<float> cf(19, 0.0f);
    cf[1] = 2.0f, cf[6] = 0.0f, cf[5] = 2.0f, cf[10] = 90.0f;
    vdm_NASEntry complexbar{cf.data(), i.data(), 17};
    d = {};
    d.type = 34;
    d.count = 6;
    d.section = 1;
    d.location = 1;
    d.form = 2;
    EXPECT_EQ(vdm_NASLib_StressValues(complexbar, d, out), 6);
    EXPECT_NEAR(out[0], 2.0f * std::sqrt(2.0f), 1e-5);
    d.form = 4;
    EXPECT_EQ(vdm_NASLib_StressValues(complexbar, d, out), 6);
    EXPECT_NEAR(out[0], 45.0f, 1e-4);
}

// An entry of n words whose word k holds k + 0.5 (integer view k), word 1 optionally the
// text "GRID".
struct TestEntry
{
    std::vector<float> f;
    std::vector<int> i;
    TestEntry(int n, bool grid = false) : f(n), i(n)
    {
        for (int k = 0; k < n; ++k)
            f[k] = k + 0.5f, i[k] = k;
        if (grid && n > 1)
            std::memcpy(&i[1], "GRID", 4);
    }
    vdm_NASEntry entry() const { return {f.data(), i.data(), static_cast<int>(f.size())}; }
};

// The tensors of the further stress families, as the words they come from (-1: 0).
TEST(NastranDecode, TensorFamiliesByTheirWords)
{
    const struct
    {
        int type, variant, n, location, section, code, rot;
        bool grid;
        int words[6];
    } cases[] = {
        {53, 2, 40, 1, 0, 1, 0, false, {10, 11, 12, -1, -1, 13}},      // TRIAX6: shear to zx
        {53, 7, 40, 1, 0, 1, 21, false, {10, 11, 12, 13, -1, -1}},     // rotation kind 21: to xy
        {242, 7, 40, 1, 0, 1, 13, false, {11, 12, 13, -1, -1, 14}},    // one word later
        {272, 7, 40, 1, 0, 1, 13, false, {9, 10, 11, -1, -1, 12}},
        {271, 7, 40, 0, 0, 1, 13, false, {1, 2, 3, -1, -1, 4}},        // centre only
        {85, 2, 60, 1, 0, 1, 0, false, {19, 20, 21, 22, 23, 24}},      // nonlinear solid
        {85, 2, 84, 1, 0, 1, 0, false, {21, 22, 23, 24, 25, 26}},      // the longer entry
        {300, 7, 40, 1, 0, 1, 13, false, {4, 5, 6, 7, 8, 9}},
        {40, 2, 8, 0, 0, 10, 0, false, {5, -1, -1, -1, -1, -1}},       // BUSH1D
        {87, 2, 8, 0, 0, 10, 0, false, {3, -1, -1, -1, -1, -1}},       // nonlinear rod
        {94, 2, 60, 1, 0, 1, 0, false, {3, -1, -1, -1, -1, -1}},
        {90, 2, 25, 0, 1, 1, 0, false, {2, 3, 4, 5, -1, -1}},          // nonlinear shell
        {90, 2, 25, 0, 2, 10, 0, false, {21, 22, 23, 24, -1, -1}},     // fibre 2: 12 words later
        {139, 2, 30, 1, 0, 1, 0, true, {3, 4, -1, 5, -1, -1}},         // hyperelastic points
        {140, 2, 30, 1, 0, 1, 0, true, {3, 10, 16, 4, 11, 17}},
        {202, 2, 40, 1, 0, 1, 0, true, {3, 4, 5, 6, 7, 8}},
        {201, 2, 40, 1, 0, 10, 0, true, {9, 10, 11, 12, -1, -1}},
        {250, 7, 40, 1, 0, 1, 13, true, {3, 4, -1, -1, -1, 5}},
    };
    for (const auto& c : cases) {
        const TestEntry t(c.n, c.grid);
        vdm_NASDecode d = {};
        d.type = c.type, d.variant = c.variant, d.location = c.location, d.section = c.section;
        d.code = c.code, d.count = 6, d.d = c.rot;
        float out[6] = {9, 9, 9, 9, 9, 9};
        vdm_NASTurn turn = {};
        ASSERT_EQ(vdm_NASLib_StressValuesTurn(t.entry(), d, out, &turn), 6) << c.type << " " << c.n;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(out[k], c.words[k] < 0 ? 0.0f : c.words[k] + 0.5f) << c.type << " " << k;
        if (c.type == 85) {
            // The nonlinear solids' layout depends on the entry's length: no cut entry.
            EXPECT_EQ(turn.kind, c.n == 84 ? 2 : 1);
            continue;
        }
        // Cut one word short of its last value, the entry writes nothing.
        int last = 0;
        for (int w : c.words)
            last = w > last ? w : last;
        const TestEntry cut(last, c.grid);
        float keep[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(vdm_NASLib_StressValues(cut.entry(), d, keep), 0) << c.type;
        EXPECT_EQ(keep[0], 7.0f);
    }
    // Without the "GRID" word the point layouts write nothing.
    const TestEntry plain(30);
    vdm_NASDecode d = {};
    d.type = 139, d.location = 1, d.code = 1, d.count = 6;
    float out[6] = {};
    EXPECT_EQ(vdm_NASLib_StressValues(plain.entry(), d, out), 0);

    // BAR with stations: the station word chooses the end; bending plus axial stress.
    TestEntry bar(16);
    bar.f[1] = 1.0f;
    d = {};
    d.type = 100, d.count = 6, d.section = 2;
    d.location = 1;
    EXPECT_EQ(vdm_NASLib_StressValues(bar.entry(), d, out), 0);
    d.location = 2;
    ASSERT_EQ(vdm_NASLib_StressValues(bar.entry(), d, out), 6);
    EXPECT_EQ(out[0], 3.5f + 6.5f);
    d.count = 1, d.code = 5;
    ASSERT_EQ(vdm_NASLib_StressValues(bar.entry(), d, out), 1);
    EXPECT_EQ(out[0], 6.5f);
    float force[8];
    d.count = 8;
    ASSERT_EQ(vdm_NASLib_ForceValues(bar.entry(), d, force), 8);
    const float barforce[8] = {6.5f, -3.5f, -2.5f, 7.5f, 4.5f, 5.5f, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(force[k], barforce[k]) << k;

    // Nonlinear single values (codes 8 and 9).
    const struct
    {
        int type, n, location, section, code, word;
    } singles[] = {{90, 25, 0, 1, 8, 7}, {90, 25, 0, 2, 9, 20}, {90, 13, 0, 2, 8, 7}, {85, 60, 0, 0, 9, 11},
                   {87, 8, 0, 0, 9, 5}};
    for (const auto& c : singles) {
        const TestEntry t(c.n);
        d = {};
        d.type = c.type, d.location = c.location, d.section = c.section, d.code = c.code, d.count = 1;
        ASSERT_EQ(vdm_NASLib_StressValues(t.entry(), d, out), 1) << c.type;
        EXPECT_EQ(out[0], c.word + 0.5f) << c.type;
    }
}

TEST(NastranDecode, RandomAcousticFailureAndItemCodes)
{
    const struct
    {
        int type, location, section, word;
    } stress[] = {{67, 0, 0, 5}, {67, 1, 0, 26}, {33, 0, 2, 10}, {34, 2, 3, 11}, {64, 1, 2, 29}, {2, 2, 1, 103},
                  {53, 1, 0, 10}, {1, 0, 0, 1}};
    for (const auto& c : stress) {
        const TestEntry t(120);
        vdm_NASDecode d = {};
        d.type = c.type, d.location = c.location, d.section = c.section, d.count = 1;
        float v = 0;
        ASSERT_EQ(vdm_NASLib_RandomStressValue(t.entry(), d, &v), 1) << c.type;
        EXPECT_EQ(v, c.word + 0.5f) << c.type;
    }
    const TestEntry t(40);
    vdm_NASDecode d = {};
    d.type = 64;
    float v = 0;
    ASSERT_EQ(vdm_NASLib_RandomForceValue(t.entry(), d, 1, &v), 1);
    EXPECT_EQ(v, 3.5f);
    d.location = 2;
    ASSERT_EQ(vdm_NASLib_RandomForceValue(t.entry(), d, 0, &v), 1);
    EXPECT_EQ(v, 21.5f);
    d.type = 99;
    EXPECT_EQ(vdm_NASLib_RandomForceValue(t.entry(), d, 0, &v), 0);

    // Acoustic elements: three values from word code + 2 (code + 9 for the second part).
    d = {};
    d.type = 76, d.code = 1, d.count = 3;
    float three[3] = {};
    ASSERT_EQ(vdm_NASLib_AcousticValues(t.entry(), d, three), 3);
    EXPECT_EQ(three[0], 3.5f);
    d.form = 3;
    ASSERT_EQ(vdm_NASLib_AcousticValues(t.entry(), d, three), 3);
    EXPECT_EQ(three[2], 12.5f);

    // A ply failure index; the integer -1 is no value.
    TestEntry ply(8);
    d = {};
    d.type = 95, d.code = 4, d.count = 1;
    ASSERT_EQ(vdm_NASLib_FailureValues(ply.entry(), d, &v), 1);
    EXPECT_EQ(v, 4.5f);
    ply.i[4] = -1;
    ASSERT_EQ(vdm_NASLib_FailureValues(ply.entry(), d, &v), 1);
    EXPECT_EQ(v, 0.0f);
    d.type = 33;
    EXPECT_EQ(vdm_NASLib_FailureValues(ply.entry(), d, &v), 0);

    const struct
    {
        int type, item, location, component;
    } forces[] = {{34, 2, 1, 3}, {34, 10, 1, 2}, {34, 34, 0, 5}, {34, 50, 0, 1}, {2, 4, 1, 3},
                  {2, 164, 2, 3}, {2, 8, 1, 1}, {1, 4, 0, 1}, {1, 5, 0, 4}, {33, 5, 0, 4}, {64, 21, 1, 1},
                  {12, 2, 0, 1}, {99, 2, 0, 0}};
    for (const auto& c : forces) {
        int location = -1, component = -1;
        vdm_NASLib_ForceItem(c.type, c.item, &location, &component);
        EXPECT_EQ(location, c.location) << c.type << " " << c.item;
        EXPECT_EQ(component, c.component) << c.type << " " << c.item;
    }
    const struct
    {
        int type, item, part, location, component;
    } stresses[] = {{67, 21, 0, 1, 1}, {33, 12, -2, 0, 2}, {33, 4, -1, 0, 1}, {34, 6, 0, 0, 1},
                    {34, 13, 2, 2, 1}, {34, 3, 2, 1, 1}, {2, 104, 1, 2, 1}, {99, 5, 0, 0, 0}};
    for (const auto& c : stresses) {
        int part = -9, location = -9, component = -9;
        vdm_NASLib_StressItem(c.type, 2, c.item, &part, &location, &component);
        EXPECT_EQ(part, c.part) << c.type << " " << c.item;
        EXPECT_EQ(location, c.location) << c.type << " " << c.item;
        EXPECT_EQ(component, c.component) << c.type << " " << c.item;
    }
}

// -------------------------------------------------------------------------- small files

// A model of five grids (11 to 15) and two quadrilaterals (101, 102) for the tables.
void Model(Writer& w, const std::string& suffix = "")
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    for (int n = 0; n < 5; ++n) {
        const std::vector<Word> e = {I(11 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1" + suffix, {Writer::Record{{grids}, 0}});
    std::vector<Word> quads = {I(2958), I(51), I(177)};
    const int nodes[2][4] = {{11, 12, 13, 14}, {12, 15, 13, 14}};
    for (int e = 0; e < 2; ++e) {
        const std::vector<Word> q = {I(101 + e), I(7), I(nodes[e][0]), I(nodes[e][1]), I(nodes[e][2]),
                                     I(nodes[e][3]), R(0), R(0), I(0), I(0), R(1), R(1), R(1), R(1), I(-1)};
        quads.insert(quads.end(), q.begin(), q.end());
    }
    w.block("GEOM2" + suffix, {Writer::Record{{quads}, 0}});
}

// An IDENT record as file words, titled "A TITLE".
std::vector<Word> IdentWords(int approach, int tablecode, int type, int subcase, Word w5, int numwde,
                             const std::vector<std::pair<int, Word>>& more = {})
{
    return IdentRecord(approach, tablecode, type, subcase, w5, numwde, more, "A TITLE");
}

// Grid entries (id x 10 + 1, point type 1, six values base + k).
std::vector<Word> GridEntries(const std::vector<int>& ids, double base)
{
    std::vector<Word> out;
    for (int id : ids) {
        out.push_back(I(id * 10 + 1));
        out.push_back(I(1));
        for (int k = 0; k < 6; ++k)
            out.push_back(R(base + id + 0.1 * k));
    }
    return out;
}

class NastranOp2ResultTest : public Op2LibTest
{
protected:
    NastranOp2ResultTest() : Op2LibTest("op2res_") {}
    bool hasAttribute(const std::string& dataset, const std::string& name)
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        const int index = datasetIndex(dataset);
        int count = 0;
        vdm_LibraryGetNumAttributes(library, index, &count);
        for (int a = 0; a < count; ++a) {
            char attname[256] = "";
            int length = 0, type = 0;
            vdm_LibraryInqAttribute(library, index, a, attname, &length, &type);
            if (name == attname)
                return true;
        }
        return false;
    }
    int intAttribute(const std::string& dataset, const std::string& name)
    {
        const std::string text = attribute(dataset, name);
        int v = 0;
        std::memcpy(&v, text.data(), text.size() < 4 ? text.size() : 4);
        return v;
    }
};

TEST_F(NastranOp2ResultTest, StaticSubcasesWithAndWithoutLoadCase)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8)}, 0},
                      {{GridEntries({11, 13}, 0.0)}, 0},
                      {{IdentWords(1, 1, 0, 2, I(0), 8, {{8, I(7)}})}, 0},
                      {{GridEntries({11, 12, 13, 14, 15}, 100.0)}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:2:1"}));
    EXPECT_FALSE(hasAttribute("D.N:1:1", "LoadCase"));
    EXPECT_EQ(intAttribute("D.N:2:1", "LoadCase"), 7);
    EXPECT_EQ(attribute("D.N:1:1", "Title"), "A TITLE");
    EXPECT_EQ(attribute("D.N:1:1", "DataSource"), "OUGV1");
    // Values at each grid's place; grids absent from the table stay 0.
    const std::vector<float> d1 = values<float>("D.N:1:1");
    ASSERT_EQ(d1.size(), 30u);
    EXPECT_FLOAT_EQ(d1[0], 11.0f);
    EXPECT_FLOAT_EQ(d1[5], 11.5f);
    EXPECT_FLOAT_EQ(d1[6], 0.0f);
    EXPECT_FLOAT_EQ(d1[12], 13.0f);
    const std::vector<float> d2 = values<float>("D.N:2:1");
    EXPECT_FLOAT_EQ(d2[24 + 2], 115.2f);
    // A selective read: grid 12 (node 2) and grid 14 (node 4) of the first subcase, one of
    // them absent from its table.
    const int cols[2] = {4, 1};
    std::vector<float> sel(12, -1.0f);
    std::int64_t offsets[3] = {0, 0, 0};
    vdm_DataFunReadDatasetCols(m_df, datasetIndex("D.N:1:1"), 2, cols, sel.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(offsets[0], -1);
    EXPECT_EQ(offsets[1], 0);
    EXPECT_EQ(offsets[2], 6);
    EXPECT_FLOAT_EQ(sel[0], 11.0f);
    close();
}

// With option 0x4 a grid table that lists some nodes gives datasets over those nodes, in
// file order, with their index dataset; one that lists all nodes gives none.
TEST_F(NastranOp2ResultTest, PartialGridTablesWithTheirNodeIndex)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8)}, 0},
                      // Grid 99 is not in the model: it is passed over.
                      {{GridEntries({13, 99, 11}, 0.0)}, 0},
                      {{IdentWords(1, 1, 0, 2, I(0), 8)}, 0},
                      {{GridEntries({11, 12, 13, 14, 15}, 100.0)}, 0}});
    w.endFile();
    read(w.bytes, VDM_NASLIB_OPT_NODECOVER);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:2:1"}));
    EXPECT_EQ(attribute("D.N:1:1", "Link.Index"), "INDX.NODE.T:1");
    EXPECT_FALSE(hasAttribute("D.N:2:1", "Link.Index"));
    EXPECT_EQ(values<int>("INDX.NODE.T:1"), (std::vector<int>{3, 1}));
    const std::vector<float> d = values<float>("D.N:1:1");
    ASSERT_EQ(d.size(), 12u);
    EXPECT_FLOAT_EQ(d[0], 13.0f);
    EXPECT_FLOAT_EQ(d[6], 11.0f);
    EXPECT_FLOAT_EQ(values<float>("D.N:2:1")[6], 112.0f);
    close();
    // Without the option the same table covers all nodes.
    vdm_DataFunSetOptions(m_df, 0);
    read(w.bytes);
    EXPECT_FALSE(hasAttribute("D.N:1:1", "Link.Index"));
    EXPECT_EQ(values<float>("D.N:1:1").size(), 30u);
    close();
}

TEST_F(NastranOp2ResultTest, ModesByNumberWithEigenvalueAndSignedFrequency)
{
    const double twopi = 6.283185307179586;
    Writer w;
    w.label();
    Model(w);
    w.block("OUGV1", {{{IdentWords(2, 7, 0, 1, I(1), 8, {{6, R(-twopi * twopi)}})}, 0},
                      {{GridEntries({11}, 0.0)}, 0},
                      {{IdentWords(2, 7, 0, 1, I(2), 8, {{6, R(twopi * twopi * 4)}})}, 0},
                      {{GridEntries({11}, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:1:2"}));
    EXPECT_NEAR(std::stof(attribute("D.N:1:1", "Frequency")), -1.0f, 1e-5);
    EXPECT_NEAR(std::stof(attribute("D.N:1:2", "Frequency")), 2.0f, 1e-5);
    EXPECT_NEAR(std::stof(attribute("D.N:1:2", "Eigenvalue")), twopi * twopi * 4, 1e-3);
    EXPECT_EQ(attribute("D.N:1:2", "Category"), "Vibration");
    close();
}

TEST_F(NastranOp2ResultTest, TransientTablesShareTheirStates)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OUGV1", {{{IdentWords(6, 1, 0, 1, R(0.5), 8)}, 0},
                      {{GridEntries({11}, 0.0)}, 0},
                      {{IdentWords(6, 1, 0, 1, R(1.0), 8)}, 0},
                      {{GridEntries({11}, 0.0)}, 0}});
    // The loads list the times in another order and a time 0 after the others.
    w.block("OPG1", {{{IdentWords(6, 2, 0, 1, R(1.0), 8)}, 0},
                     {{GridEntries({11}, 0.0)}, 0},
                     {{IdentWords(6, 2, 0, 1, R(0.0), 8)}, 0},
                     {{GridEntries({11}, 0.0)}, 0},
                     {{IdentWords(6, 2, 0, 1, R(0.5), 8)}, 0},
                     {{GridEntries({11}, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:1:2", "XF.N:1:2", "XF.N:1", "XF.N:1:1"}));
    EXPECT_EQ(attribute("XF.N:1:2", "Time"), std::to_string(1.0f));
    EXPECT_EQ(attribute("XF.N:1", "Time"), std::to_string(0.0f));
    close();
}

// Element entries of QUAD4 or TRIA3 stresses (17 words): values base + word.
std::vector<Word> ShellEntry(int eid, double base)
{
    std::vector<Word> e = {I(eid * 10 + 1)};
    for (int k = 1; k < 17; ++k)
        e.push_back(R(base + k));
    return e;
}

TEST_F(NastranOp2ResultTest, ElementTypesOfOneStateShareItsDatasets)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> skipped = {I(1011)};
    for (int k = 1; k < 5; ++k)
        skipped.push_back(R(k));
    w.block("OES1X1", {{{IdentWords(1, 5, 33, 1, I(0), 17, {{11, I(1)}})}, 0},
                       {{ShellEntry(101, 0.0)}, 0},
                       // An element type passed over after the first data part.
                       {{IdentWords(1, 5, 145, 1, I(0), 5, {{11, I(1)}})}, 0},
                       {{skipped}, 0},
                       {{IdentWords(1, 5, 74, 1, I(0), 17, {{11, I(1)}})}, 0},
                       {{ShellEntry(102, 100.0)}, 0},
                       // A data part without an entry length is passed over: it joins
                       // no dataset.
                       {{IdentWords(1, 5, 33, 1, I(0), 0, {{11, I(1)}})}, 0},
                       {{ShellEntry(101, 500.0)}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"S.E:1:1", "S.EL:1:1"}));
    const vdm_NASLoc* loc = locator(datasetIndex("S.E:1:1"));
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->kind, -3);
    EXPECT_EQ(loc->section, -4);
    EXPECT_EQ(loc->numpos, 1);
    EXPECT_EQ(attribute("S.E:1:1", "Link.Section"), "ELEM.SECT.E:1");
    // Each shell has two fibres: xx, yy, xy of each, the rest 0.
    const std::vector<float> s = values<float>("S.E:1:1");
    ASSERT_EQ(s.size(), 24u);
    const float e101[12] = {2, 3, 0, 4, 0, 0, 10, 11, 0, 12, 0, 0};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(s[k], e101[k]) << k;
        EXPECT_EQ(s[12 + k], e101[k] == 0 ? 0.0f : e101[k] + 100.0f) << k;
    }
    // Element nodes: the centre values at every corner, fibre by fibre.
    const std::vector<float> en = values<float>("S.EL:1:1");
    ASSERT_EQ(en.size(), 96u);
    EXPECT_EQ(en[6 * 3], 2.0f);
    EXPECT_EQ(en[6 * 4], 10.0f);
    const std::vector<int> sect = values<int>("ELEM.SECT.E:1");
    ASSERT_EQ(sect.size(), 2u);
    EXPECT_EQ(sect[0], (2 << 24) | 2);
    close();
}

// A unit hexahedron (grids 1 to 8, element 201) whose PSOLID names material system
// `cordm`: CORD2R 5 has its x axis along global y and its z axis along global z.
void SolidModel(Writer& w, int cordm)
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n) {
        const std::vector<Word> e = {I(1 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    const std::vector<Word> cord = {I(2101), I(21), I(8), I(5), I(1), I(2), I(0), R(0), R(0), R(0),
                                    R(0), R(0), R(1), R(0), R(1), R(0)};
    w.block("GEOM1", {Writer::Record{{grids}, 0}, Writer::Record{{cord}, 0}});
    std::vector<Word> hexa = {I(7308), I(73), I(253), I(201), I(9)};
    for (int n = 0; n < 20; ++n)
        hexa.push_back(I(n < 8 ? n + 1 : 0));
    w.block("GEOM2", {Writer::Record{{hexa}, 0}});
    const std::vector<Word> psolid = {I(2402), I(24), I(281), I(9), I(1), I(cordm), I(0), I(0), I(0), T("SMEC")};
    w.block("EPT", {Writer::Record{{psolid}, 0}});
}

// A HEXA stress entry: the centre and the eight corners, each location's tensor
// (xx, yy, zz, xy, yz, zx) = base + (1, 2, 3, 4, 5, 6).
std::vector<Word> HexaEntry(int eid, double base)
{
    std::vector<Word> e = {I(eid * 10 + 1), I(0), T("GRID"), I(8)};
    for (int o = 0; o <= 8; ++o) {
        std::vector<Word> loc(21, R(0));
        loc[0] = I(o);
        loc[1] = R(base + 1), loc[9] = R(base + 2), loc[15] = R(base + 3);
        loc[2] = R(base + 4), loc[10] = R(base + 5), loc[16] = R(base + 6);
        e.insert(e.end(), loc.begin(), loc.end());
    }
    return e;
}

// Solid stresses come in the material system of their property and are read in global
// components; a property naming system 0 keeps them as the file gives them.
TEST_F(NastranOp2ResultTest, SolidStressesTurnedFromTheirMaterialSystem)
{
    // System 5's axes in global components: x' = (0, 1, 0), y' = (-1, 0, 0), z' = (0, 0, 1),
    // so (xx, yy, zz, xy, yz, zx)' = (1, 2, 3, 4, 5, 6) is globally (2, 1, 3, -4, 6, -5).
    const struct
    {
        int cordm;
        float global[6];
    } cases[] = {{0, {1, 2, 3, 4, 5, 6}}, {5, {2, 1, 3, -4, 6, -5}}};
    for (const auto& c : cases) {
        Writer w;
        w.label();
        SolidModel(w, c.cordm);
        w.block("OES1X1", {{{IdentWords(1, 5, 67, 1, I(0), 193, {{11, I(1)}})}, 0}, {{HexaEntry(201, 0.0)}, 0}});
        w.endFile();
        read(w.bytes);
        bool element = false;
        for (const std::string& name : results()) {
            if (name.rfind("S.E", 0) != 0)
                continue;
            const std::vector<float> s = values<float>(name);
            ASSERT_TRUE(s.size() == 6u || s.size() == 48u) << name << " " << s.size();
            for (std::size_t k = 0; k < s.size(); ++k)
                EXPECT_NEAR(s[k], c.global[k % 6], 1e-5) << c.cordm << " " << name << " " << k;
            element = true;
        }
        EXPECT_TRUE(element) << c.cordm;
        close();
    }
}

TEST(NastranTransform, TensorsVectorsAndComplexPairs)
{
    // Engineering shears rotated by the identity come back unchanged.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float t[6] = {1, 2, 3, 4, 5, 6};
    vdm_NASLib_TransformTensor(t, 1, identity);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(t[k], k + 1.0f);
    // A pure shear of 2 (engineering) given in axes turned by 45 degrees about z: globally
    // the principal values -1 and 1, no shear.
    const float c = std::sqrt(0.5f);
    const float turn[9] = {c, c, 0, -c, c, 0, 0, 0, 1};
    float shear[6] = {0, 0, 0, 2, 0, 0};
    vdm_NASLib_TransformTensor(shear, 1, turn);
    EXPECT_NEAR(shear[0], -1.0f, 1e-6);
    EXPECT_NEAR(shear[1], 1.0f, 1e-6);
    EXPECT_NEAR(shear[3], 0.0f, 1e-6);

    // Rotation kinds 13 and 21 turn by minus the element's material angle; an angle 0, a
    // missing table, another kind or the rotation-angle mark leave the values alone.
    vdm_NASLib* lib = vdm_NASLibBegin();
    ASSERT_NE(lib, nullptr);
    float v[3] = {1, 0, 0};
    vdm_NASLib_TransformValues(lib, 1, 53, 0, 0, 0, 21, 3, 0, 0, v);
    EXPECT_EQ(v[0], 1.0f);
    lib->numelems = 2;
    lib->matangle = static_cast<float*>(vsy_MallocArray(2, sizeof(float)));
    ASSERT_NE(lib->matangle, nullptr);
    lib->matangle[0] = 90.0f;
    lib->matangle[1] = 0.0f;
    float R[9];
    ASSERT_TRUE(vdm_NASLib_ElemRotation(lib, 1, 53, 0, 0, 0, 21, R));
    // About axis 3 by -90 degrees: rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const float expect[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(R[k], expect[k], 1e-6) << k;
    EXPECT_FALSE(vdm_NASLib_ElemRotation(lib, 2, 53, 0, 0, 0, 21, R));
    EXPECT_FALSE(vdm_NASLib_ElemRotation(lib, 1, 53, 0, 0, 0, 7, R));
    EXPECT_FALSE(vdm_NASLib_ElemRotation(lib, 1, 33, 0, 0, 0, 0, R));
    // x of the system is -y globally.
    vdm_NASLib_TransformValues(lib, 1, 53, 0, 0, 0, 21, 3, 0, 0, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-6);
    EXPECT_NEAR(v[1], -1.0f, 1e-6);
    // Pairs (real, imaginary) turn part by part; (magnitude, phase) as complex numbers: the
    // system's (1 at 0 degrees, 1 at 90 degrees) is globally x = (1 at 90), y = (1 at 180).
    float pairs[6] = {1, 2, 3, 4, 5, 6};
    vdm_NASLib_TransformValues(lib, 1, 53, 0, 0, 0, 21, 3, 0, 5, pairs);
    const float turned[6] = {3, 4, -1, -2, 5, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(pairs[k], turned[k], 1e-6) << k;
    float polar[6] = {1, 0, 1, 90, 0, 0};
    vdm_NASLib_TransformValues(lib, 1, 53, 0, 0, 0, 21, 3, 0, 6, polar);
    EXPECT_NEAR(polar[0], 1.0f, 1e-6);
    EXPECT_NEAR(polar[1], 90.0f, 1e-4);
    EXPECT_NEAR(polar[2], 1.0f, 1e-6);
    EXPECT_NEAR(polar[3], 180.0f, 1e-4);
    lib->scan = vdm_NASScanBegin();
    ASSERT_NE(lib->scan, nullptr);
    lib->scan->rotangle = 1;
    float kept[3] = {1, 0, 0};
    vdm_NASLib_TransformValues(lib, 1, 53, 0, 0, 0, 21, 3, 0, 0, kept);
    EXPECT_EQ(kept[0], 1.0f);
    vdm_NASLibEnd(lib);
}

// Strain energies of a normal modes run: numbered by mode, the eigenvalue taken from IDENT
// words 14 and 15 of the energy table; one value per element from the entry.
TEST_F(NastranOp2ResultTest, StrainEnergiesOfModes)
{
    const double twopi = 6.283185307179586;
    Writer w;
    w.label();
    Model(w);
    const std::vector<Word> entries = {I(1011), R(2.5), R(60.0), R(0.5), I(1021), R(1.5), R(40.0), R(0.25)};
    w.block("ONRGY1", {{{IdentWords(2, 18, 33, 1, I(3), 4, {{14, R(twopi * twopi * 25)}})}, 0}, {{entries}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"SE.E:1:3", "SE_PERCENT.E:1:3", "SE_DENSITY.E:1:3"}));
    EXPECT_NEAR(std::stof(attribute("SE.E:1:3", "Frequency")), 5.0f, 1e-4);
    EXPECT_EQ(values<float>("SE.E:1:3"), (std::vector<float>{2.5f, 1.5f}));
    EXPECT_EQ(values<float>("SE_DENSITY.E:1:3"), (std::vector<float>{0.5f, 0.25f}));
    close();
}

// A symmetric composite (ply count -2, two plies of 0.1) becomes four plies of total
// thickness 0.4 around the mid-plane when its z0 is 0.
TEST_F(NastranOp2ResultTest, SymmetricCompositeProperty)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> pcomp = {I(2706), I(27), I(287), I(7), I(-2), R(0), R(0), R(0), I(0), R(0), R(0)};
    for (int k = 0; k < 2; ++k) {
        const std::vector<Word> ply = {I(3 + k), R(0.1), R(15.0 * k), I(0)};
        pcomp.insert(pcomp.end(), ply.begin(), ply.end());
    }
    w.block("EPT", {Writer::Record{{pcomp}, 0}});
    w.endFile();
    read(w.bytes);
    void* held = nullptr;
    vsy_HashTableLookup(m_lib->eprops, 7, &held);
    ASSERT_NE(held, nullptr);
    vis_EProp* prop = static_cast<vis_EProp*>(held);
    // Value buffers with room for any value's terms.
    int n[64] = {0};
    vis_EPropValueInteger(prop, 96, n);
    EXPECT_EQ(n[0], 4);
    double total[64] = {0};
    vis_EPropValueDouble(prop, 7, total);
    EXPECT_NEAR(total[0], 0.4, 1e-6);
    int materials[64] = {0};
    vis_EPropValueInteger(prop, 99, materials);
    EXPECT_EQ(std::vector<int>(materials, materials + 4), (std::vector<int>{3, 4, 4, 3}));
    close();
}

// DYNAMICS: the eigenvalue methods' normalisation ("MASS" 7, anything else 8), the first
// entry deciding; the block read to its end.
TEST_F(NastranOp2ResultTest, DynamicsNormalisation)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> eigrl = {I(3107), I(31), I(348)};
    for (const char* norm : {"MASS", "MAX "}) {
        std::vector<Word> e(13, I(0));
        e[0] = I(1);
        e[9] = T(norm);
        eigrl.insert(eigrl.end(), e.begin(), e.end());
    }
    std::vector<Word> eigr = {I(307), I(3), I(87)};
    std::vector<Word> e(6, I(0));
    e[3] = T("MAX ");
    eigr.insert(eigr.end(), e.begin(), e.end());
    w.block("DYNAMICS", {Writer::Record{{eigrl}, 0}, Writer::Record{{eigr}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(m_lib->dynamicsread, 1);
    EXPECT_EQ(m_lib->normalisation[1], 7);
    EXPECT_EQ(m_lib->normalisation[0], 8);
    close();
}

// A PBUSH group whose key gives no entry length and whose entries have 23 words (a damping
// per component): the first entry shows the length, the second is read with it.
TEST_F(NastranOp2ResultTest, BushPropertiesFindTheirEntryLength)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> pbush = {I(1402), I(14), I(37)};
    for (int p = 0; p < 2; ++p) {
        std::vector<Word> e(23, R(0.0));
        e[0] = I(11 + p);
        for (int c = 0; c < 6; ++c)
            e[static_cast<std::size_t>(1 + c)] = R(100.0 * (p + 1) + c);
        e[19] = R(0.5); // sa
        pbush.insert(pbush.end(), e.begin(), e.end());
    }
    w.block("EPT", {Writer::Record{{pbush}, 0}});
    w.endFile();
    read(w.bytes);
    for (int p = 0; p < 2; ++p) {
        void* held = nullptr;
        vsy_HashTableLookup(m_lib->eprops, 11 + p, &held);
        ASSERT_NE(held, nullptr) << p;
        double k[64] = {0};
        vis_EPropValueDouble(static_cast<vis_EProp*>(held), 74, k);
        EXPECT_EQ(k[0], 100.0 * (p + 1));
        EXPECT_EQ(k[2], 100.0 * (p + 1) + 2);
    }
    close();
}

// Coordinate-system tables: system 5 (rectangular, origin (1, 2, 3), its x axis along the
// global y axis) in entries of 14 words and in the indexed layout (heads, then the values;
// once with values written as doubles in a table of single precision). A grid given in it
// lies where the system puts it.
TEST_F(NastranOp2ResultTest, CoordinateSystemTables)
{
    // Origin, then the rotation matrix column by column.
    const double system[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        Writer w;
        w.label();
        if (layout == 0) {
            std::vector<Word> entry = {I(5), I(1)};
            for (double v : system)
                entry.push_back(R(v));
            w.block("CSTM", {Writer::Record{{entry}, 0}});
        } else {
            std::vector<Word> values;
            for (double v : system) {
                if (layout == 1) {
                    values.push_back(R(v));
                } else {
                    // A double as two 4-byte words, low word first.
                    std::int64_t bits = 0;
                    std::memcpy(&bits, &v, 8);
                    values.push_back(I(static_cast<std::int32_t>(bits & 0xFFFFFFFF)));
                    values.push_back(I(static_cast<std::int32_t>(bits >> 32)));
                }
            }
            w.block("CSTM", {Writer::Record{{{I(5), I(1), I(0), I(1)}}, 0}, Writer::Record{{values}, 0}},
                    {101, 0, 1, 1, 1, 12, 0});
        }
        std::vector<Word> grids = {I(4501), I(45), I(1), I(11), I(5), R(1), R(0), R(0), I(-1), I(0), I(0),
                                   I(12), I(0), R(0), R(0), R(0), I(-1), I(0), I(0)};
        w.block("GEOM1", {Writer::Record{{grids}, 0}});
        std::vector<Word> rods = {I(3001), I(30), I(48), I(1), I(1), I(11), I(12)};
        w.block("GEOM2", {Writer::Record{{rods}, 0}});
        w.endFile();
        read(w.bytes);
        const std::vector<float> x = values<float>("X.N");
        ASSERT_EQ(x.size(), 6u);
        EXPECT_NEAR(x[0], 1.0f, 1e-6);
        EXPECT_NEAR(x[1], 3.0f, 1e-6);
        EXPECT_NEAR(x[2], 3.0f, 1e-6);
        close();
    }
}

// Element tables read without the stress and force decoders: shell thicknesses at the
// corners (table type 60, words 5, 7, 9, 11) and strain-energy error estimates (one value
// per element from the descriptor's start word).
TEST_F(NastranOp2ResultTest, ThicknessAndErrorEstimateTables)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> thick;
    for (int e = 0; e < 2; ++e) {
        std::vector<Word> entry(13, R(0.0));
        entry[0] = I((101 + e) * 10 + 1);
        for (int k = 0; k < 4; ++k)
            entry[static_cast<std::size_t>(5 + 2 * k)] = R(1.0 + e + 0.1 * k);
        thick.insert(thick.end(), entry.begin(), entry.end());
    }
    w.block("OES1X1", {{{IdentWords(1, 60, 33, 1, I(0), 13)}, 0}, {{thick}, 0}});
    const std::vector<Word> errors = {I(1011), R(0.25), R(2.5), I(1021), R(0.75), R(3.5)};
    w.block("OERRES", {{{IdentWords(1, 18, 33, 1, I(0), 3)}, 0}, {{errors}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> names = results();
    ASSERT_EQ(names.size(), 3u) << names.size();
    EXPECT_EQ(names[0], "THICKNESS.EL:1:1");
    const std::vector<float> t = values<float>(names[0]);
    ASSERT_EQ(t.size(), 8u);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[3], 1.3f);
    EXPECT_FLOAT_EQ(t[4], 2.0f);
    EXPECT_EQ(values<float>(names[1]), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(values<float>(names[2]), (std::vector<float>{2.5f, 3.5f}));
    close();
}

TEST_F(NastranOp2ResultTest, ComplexTablesAsTwoDatasetsOrOne)
{
    for (int options : {0, static_cast<int>(VDM_NASLIB_OPT_COMPLEXONE)}) {
        SCOPED_TRACE(options);
        Writer w;
        w.label();
        Model(w);
        std::vector<Word> entry = {I(111), I(1)};
        for (int k = 0; k < 12; ++k)
            entry.push_back(R(k + 1));
        w.block("OUGV1", {{{IdentWords(5, 1001, 0, 1, R(10.0), 14, {{9, I(2)}})}, 0}, {{entry}, 0}});
        w.endFile();
        read(w.bytes, options);
        if (options == 0) {
            ASSERT_EQ(results().size(), 2u);
            EXPECT_EQ(attribute(results()[0], "Complex"), "Real");
            EXPECT_EQ(attribute(results()[1], "Complex"), "Imaginary");
            const std::vector<float> re = values<float>(results()[0]);
            const std::vector<float> im = values<float>(results()[1]);
            EXPECT_EQ(re[0], 1.0f);
            EXPECT_EQ(re[5], 6.0f);
            EXPECT_EQ(im[0], 7.0f);
            EXPECT_EQ(im[5], 12.0f);
        } else {
            ASSERT_EQ(results().size(), 1u);
            EXPECT_EQ(attribute(results()[0], "Complex"), "RealImaginary");
            std::vector<float> v(60);
            vdm_DataFunReadDataset(m_df, datasetIndex(results()[0]), v.data());
            EXPECT_EQ(v[0], 1.0f);
            EXPECT_EQ(v[1], 7.0f);
            EXPECT_EQ(v[10], 6.0f);
            EXPECT_EQ(v[11], 12.0f);
        }
        EXPECT_EQ(attribute(results()[0], "Frequency"), std::to_string(10.0f));
        close();
    }
}

TEST_F(NastranOp2ResultTest, RmsStressTablesCarryNoState)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OESXRMS1", {{{IdentWords(5, 805, 33, 1, R(10.0), 17, {{11, I(1)}})}, 0}, {{ShellEntry(101, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> names = results();
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
        EXPECT_EQ(n.substr(n.size() - 2), ":1") << n;
        EXPECT_FALSE(hasAttribute(n, "Frequency")) << n;
    }
    close();
}

// A random stress table of one value per location: QUAD4 fibre 1 word 2, fibre 2 word 10;
// an element absent from the table keeps the prefill.
TEST_F(NastranOp2ResultTest, RandomStressValuesOfShells)
{
    Writer w;
    w.label();
    Model(w);
    w.block("RMSOESS", {{{IdentWords(5, 5, 33, 1, R(10.0), 17, {{11, I(1)}})}, 0}, {{ShellEntry(102, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    std::string element;
    for (const std::string& n : results())
        if (locator(datasetIndex(n))->kind == -25 && locator(datasetIndex(n))->elemloc)
            element = n;
    ASSERT_FALSE(element.empty());
    const std::vector<float> s = values<float>(element);
    ASSERT_EQ(s.size(), 4u) << element;
    // Element 101 is not in the table; element 102's fibres are words 2 and 10.
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2], 2.0f);
    EXPECT_EQ(s[3], 10.0f);
    close();
}

// A ply failure-index table keyed by the element id itself: the entries after an element's
// first go on with its next plies (word 0 is -1); the index of each ply is word 4.
TEST_F(NastranOp2ResultTest, FailureIndicesOfPlies)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> entries;
    for (int p = 0; p < 3; ++p) {
        const std::vector<Word> e = {I(p == 0 ? 102 : -1), T("HILL"), I(p + 1), R(0), R(0.5 + p), R(0), R(7 + p), I(0), I(0)};
        entries.insert(entries.end(), e.begin(), e.end());
    }
    w.block("OEFIT", {{{IdentWords(1, 25, 95, 1, I(0), 9, {{11, I(1)}})}, 0}, {{entries}, 0}});
    w.endFile();
    read(w.bytes);
    // Element 101 has no plies in the table: the datasets hold element 102's three.
    const std::vector<float> ply = values<float>("FAIL_INDEX.[PLY].E:1:1");
    EXPECT_EQ(ply, (std::vector<float>{0.5f, 1.5f, 2.5f}));
    const std::vector<float> bond = values<float>("FAIL_INDEX.[INTERLAMINAR].E:1:1");
    EXPECT_EQ(bond, (std::vector<float>{7.0f, 8.0f, 9.0f}));
    close();
}

// A contact table of grid points: vectors from their start words, the status code word 4
// as a value (0 gives 0, 1 gives 2, others keep the prefill).
TEST_F(NastranOp2ResultTest, GridContactValuesAndStatus)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> entries;
    for (int g = 0; g < 3; ++g) {
        std::vector<Word> e = {I((12 + g) * 10 + 1)};
        for (int k = 1; k < 16; ++k)
            e.push_back(k == 4 ? I(g) : R(100 * g + k));
        entries.insert(entries.end(), e.begin(), e.end());
    }
    w.block("OFCON3D", {{{IdentWords(1, 5, 0, 1, I(0), 16, {{11, I(1)}})}, 0}, {{entries}, 0}});
    w.endFile();
    read(w.bytes);
    // Grids 12, 13 and 14 (nodes 2 to 4) are in the table, 11 and 15 keep zeros.
    const std::vector<float> trac = values<float>("TRAC.[CONTACT].N:1:1");
    ASSERT_EQ(trac.size(), 15u);
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(trac[3 * (g + 1) + k], 100.0f * g + 7 + k);
    EXPECT_EQ(trac[0], 0.0f);
    EXPECT_EQ(values<float>("STAT.[CONTACT].N:1:1"), (std::vector<float>{0, 0, 2, 0, 0}));
    const std::vector<float> friction = values<float>("FORCE.[CONTACT,FRICTION].N:1:1");
    ASSERT_EQ(friction.size(), 15u);
    EXPECT_EQ(friction[3 * 3 + 2], 215.0f);
    close();
}

// Element-node values in groups of 7 words per node from word 2, node by node in the
// element's order.
TEST_F(NastranOp2ResultTest, ElementNodeGroupsInNodeOrder)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> e = {I(101 * 10 + 1), I(4)};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 6; ++j)
            e.push_back(R(10 * k + j));
        e.push_back(I(0));
    }
    w.block("OES1X1", {{{IdentWords(1, 66, 33, 1, I(0), 30, {{11, I(1)}})}, 0}, {{e}, 0}});
    w.endFile();
    read(w.bytes);
    std::string name;
    for (const std::string& n : results())
        if (locator(datasetIndex(n))->kind == -21)
            name = n;
    ASSERT_FALSE(name.empty());
    const std::vector<float> v = values<float>(name);
    ASSERT_EQ(v.size(), 48u) << name;
    // Node k's six values are words 2 + 7k to 7 + 7k: 10k + j.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(v[6 * k + j], 10.0f * k + j) << k << " " << j;
    // Element 102 is not in the table.
    EXPECT_EQ(v[24], 0.0f);
    close();
}

// History groups: one entity per data part, the parts one after the other from the first
// position, each entry one step. The reading rules are tried on a grid table's dataset whose
// locator is made a history locator here.
TEST_F(NastranOp2ResultTest, HistoryGroupsReadPartAfterPart)
{
    Writer w;
    w.label();
    Model(w);
    // Word 5 names grid 11 in both parts, as a history table's would.
    w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(111), 8)}, 0},
                      {{GridEntries({11, 12}, 0.0)}, 0},
                      {{IdentWords(1, 1, 0, 2, I(111), 8, {{6, I(5)}})}, 0},
                      {{GridEntries({13, 14, 15}, 100.0)}, 0}});
    w.endFile();
    read(w.bytes);
    vdm_NASLoc* loc = locator(datasetIndex("D.N:1:1"));
    ASSERT_NE(loc, nullptr);
    // Grid histories: six values from word 2 of each entry, appended: 5 steps fill the 30.
    loc->kind = 3100;
    loc->parts = 2;
    const std::vector<float> d = values<float>("D.N:1:1");
    ASSERT_EQ(d.size(), 30u);
    const float firsts[5] = {11, 12, 113, 114, 115};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(d[6 * k], firsts[k]) << k;
        EXPECT_FLOAT_EQ(d[6 * k + 5], firsts[k] + 0.5f) << k;
    }
    // Only the first part when the group says one.
    loc->parts = 1;
    const std::vector<float> one = values<float>("D.N:1:1");
    EXPECT_FLOAT_EQ(one[6], 12.0f);
    EXPECT_EQ(one[12], 0.0f);
    // Random-response functions of grids: one value (word 1, here the integer 1 of the grid
    // entries) per entry at block + item - 3 + step x 6, the item being IDENT word 5: part 1
    // (item 0) gives its second step at 3, part 2 (item 5, the same entity 0) its steps at 2,
    // 8 and 14.
    loc->kind = -16;
    loc->parts = 2;
    const std::vector<float> r = values<float>("D.N:1:1");
    std::vector<int> bits(r.size());
    std::memcpy(bits.data(), r.data(), r.size() * sizeof(float));
    for (int at : {3, 2, 8, 14})
        EXPECT_EQ(bits[at], 1) << at;
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[9], 0);
    close();
}

// Element histories: one element per data part (IDENT word 4 / 10), each entry one step
// decoded as the element's stresses, section by section, appended.
TEST_F(NastranOp2ResultTest, ElementHistoriesDecodedStepByStep)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OES1X1", {{{IdentWords(1, 5, 33, 1, I(1011), 17, {{11, I(1)}})}, 0},
                       {{ShellEntry(101, 0.0)}, 0},
                       {{IdentWords(1, 5, 33, 1, I(1021), 17, {{11, I(1)}})}, 0},
                       {{ShellEntry(102, 100.0)}, 0}});
    w.endFile();
    read(w.bytes);
    std::string name;
    for (const std::string& n : results())
        if (n.rfind("S.E:", 0) == 0 && name.empty())
            name = n;
    ASSERT_FALSE(name.empty());
    vdm_NASLoc* loc = locator(datasetIndex(name));
    loc->kind = -10;
    loc->parts = 2;
    const std::vector<float> s = values<float>(name);
    ASSERT_EQ(s.size(), 24u) << name;
    const float fibres[12] = {2, 3, 0, 4, 0, 0, 10, 11, 0, 12, 0, 0};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(s[k], fibres[k]) << k;
        EXPECT_EQ(s[12 + k], fibres[k] == 0 ? 0.0f : fibres[k] + 100.0f) << k;
    }
    // Forces of the same entries: the membrane forces, then the bending moments negated.
    loc->kind = -11;
    loc->count = 8;
    loc->section = 0;
    const std::vector<float> f = values<float>(name);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[3], -4.0f);
    EXPECT_EQ(f[8], 101.0f);
    close();
}

// A random statistics table of element stresses (RMS of one selected component): its
// datasets carry the DCOMLABEL value, the component list, the component and "RMS" in their
// names, and no state.
TEST_F(NastranOp2ResultTest, RandomStatisticsTables)
{
    Writer w;
    w.label();
    Model(w);
    const std::vector<Word> entries = {I(1011), R(3.5), I(1021), R(4.5)};
    w.block("RMSOESS", {{{IdentWords(5, 5, 33, 1, R(10.0), 2, {{20, I(77)}, {27, I(2)}})}, 0}, {{entries}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> names = results();
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
        EXPECT_NE(n.find("XY"), std::string::npos) << n;
        EXPECT_NE(n.find("RMS"), std::string::npos) << n;
        EXPECT_EQ(n.substr(n.size() - 2), ":1") << n;
        EXPECT_EQ(intAttribute(n, "DCOMLABEL"), 77) << n;
        EXPECT_EQ(intAttribute(n, "Component"), 4) << n;
        EXPECT_FALSE(hasAttribute(n, "Frequency")) << n;
    }
    close();
}

// Special element tables that need no entries at the open: bolts with their scalar names,
// normalised densities and inactivity (no state of their own for the densities), rotation
// angles (one element dataset in the whole open, whichever table comes later).
TEST_F(NastranOp2ResultTest, BoltDensityInactivityAndRotationTables)
{
    Writer w;
    w.label();
    Model(w);
    // Bolts: 7 words, the element and six scalars.
    std::vector<Word> bolts;
    for (int e = 0; e < 2; ++e) {
        bolts.push_back(I((101 + e) * 10 + 1));
        for (int k = 0; k < 6; ++k)
            bolts.push_back(R(10.0 * (e + 1) + k));
    }
    w.block("OBOLT1", {{{IdentWords(1, 5, 33, 1, I(0), 7)}, 0}, {{bolts}, 0}});
    const std::vector<Word> dens = {I(1011), R(0.25), I(1021), R(0.75)};
    w.block("ONMD", {{{IdentWords(1, 5, 33, 1, I(0), 2)}, 0}, {{dens}, 0}});
    const std::vector<Word> inactive = {I(1011), I(0), R(1.5), I(1021), I(0), R(2.5)};
    w.block("OELAR", {{{IdentWords(1, 5, 33, 1, I(0), 3)}, 0}, {{inactive}, 0}});
    // Rotation vectors in radians; the second turns by 270 degrees about z, which is -90.
    const std::vector<Word> rot = {I(1011), R(0.1), R(0.2), R(0.3), I(1021), R(0), R(0), R(1.5 * 3.141592653589793)};
    w.block("TRMBU", {{{IdentWords(1, 5, 33, 1, I(0), 4)}, 0}, {{rot}, 0}});
    w.block("TRMBU", {{{IdentWords(1, 5, 33, 2, I(0), 4)}, 0}, {{rot}, 0}});
    w.endFile();
    read(w.bytes);
    std::map<int, std::vector<std::string>> byKind;
    for (int i = 0; i < numDatasets(); ++i)
        if (const vdm_NASLoc* loc = locator(i)) {
            byKind[loc->kind].push_back(datasetName(i));
            if (loc->kind == -48) {
                EXPECT_EQ(loc->count, 6);
            }
        }
    ASSERT_EQ(byKind[-48].size(), 1u);
    ASSERT_EQ(byKind[-62].size(), 1u);
    ASSERT_EQ(byKind[-66].size(), 1u);
    ASSERT_EQ(byKind[-63].size(), 1u);
    const std::string bolt = byKind[-48][0];
    EXPECT_EQ(attribute(bolt, "Scalar1"), "Axial Force");
    EXPECT_EQ(attribute(bolt, "Scalar3"), "Shear Force 2");
    EXPECT_EQ(attribute(bolt, "Scalar6"), "Axial Initial Strain");
    EXPECT_EQ(values<float>(bolt), (std::vector<float>{10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(values<float>(byKind[-62][0]), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(values<float>(byKind[-66][0]), (std::vector<float>{1.5f, 2.5f}));
    const std::vector<float> degrees = values<float>(byKind[-63][0]);
    const float expect[6] = {5.729578f, 11.459156f, 17.188734f, 0.0f, 0.0f, -90.0f};
    ASSERT_EQ(degrees.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(degrees[k], expect[k], 1e-3) << k;
    // Densities and rotations carry neither subcase nor state in their names.
    for (int kind : {-62, -63})
        EXPECT_EQ(byKind[kind][0].find(':'), std::string::npos) << byKind[kind][0];
    EXPECT_NE(byKind[-66][0].find(":1:1"), std::string::npos) << byKind[-66][0];
    close();
}

// Rotation angles of element corners ("TRMBD": per element its corners, each a grid and a
// rotation vector in radians) are element-node datasets of their subcase and state. Once a
// "TRMBU" table gave the element angles, element-node results of six values link the corner
// angles of their subcase and state ("Link.RotAng"); a subcase without corner angles gets no
// link; without corner angles at all the link names the element angles; without "TRMBU"
// nothing is linked.
TEST_F(NastranOp2ResultTest, CornerRotationAnglesLinkTheElementNodeResults)
{
    const double half = 0.5 * 3.141592653589793;
    for (const int form : {0, 1, 2}) {
        SCOPED_TRACE(form);
        const bool corners = form != 1, elements = form != 2;
        Writer w;
        w.label();
        Model(w);
        if (elements) {
            const std::vector<Word> rot = {I(1011), R(0), R(0), R(half), I(1021), R(0), R(0), R(0)};
            w.block("TRMBU", {{{IdentWords(1, 5, 33, 1, I(0), 4)}, 0}, {{rot}, 0}});
        }
        if (corners) {
            // Element 101 on grids 11 to 14: corner k turns by k quarter turns about z.
            std::vector<Word> rot;
            for (int e = 0; e < 2; ++e) {
                rot.push_back(I((101 + e) * 10 + 1));
                for (int k = 0; k < 4; ++k) {
                    const std::vector<Word> corner = {I(11 + k), R(0), R(0), R(e == 0 ? k * half : 0.0)};
                    rot.insert(rot.end(), corner.begin(), corner.end());
                }
            }
            w.block("TRMBD", {{{IdentWords(1, 5, 33, 1, I(0), 17)}, 0}, {{rot}, 0}});
        }
        for (int subcase : {1, 2})
            w.block("OES1X1", {{{IdentWords(1, 5, 33, subcase, I(0), 17, {{11, I(1)}})}, 0},
                               {{ShellEntry(101, 0.0), ShellEntry(102, 100.0)}, 0}});
        w.endFile();
        read(w.bytes);
        const std::string link1 = attribute("S.EL:1:1", "Link.RotAng"), link2 = attribute("S.EL:2:1", "Link.RotAng");
        if (!elements) {
            EXPECT_EQ(link1, "");
            EXPECT_EQ(link2, "");
        } else if (!corners) {
            EXPECT_EQ(link1, "ROT_ANG.E");
            EXPECT_EQ(link2, "ROT_ANG.E");
            EXPECT_GE(datasetIndex(link1), 0);
        } else {
            EXPECT_EQ(link1, "ROT_ANG.EL:1:1");
            EXPECT_EQ(link2, "");
            ASSERT_GE(datasetIndex(link1), 0);
            const vdm_NASLoc* loc = locator(datasetIndex(link1));
            ASSERT_NE(loc, nullptr);
            EXPECT_EQ(loc->kind, -64);
            // In degrees, corner by corner: 0, 90, 180 and 270 (read back as -90) about z.
            const std::vector<float> angles = values<float>(link1);
            ASSERT_EQ(angles.size(), 24u);
            const float z[4] = {0.0f, 90.0f, 180.0f, -90.0f};
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(angles[3 * k], 0.0f, 1e-4) << k;
                EXPECT_NEAR(std::fabs(angles[3 * k + 2]), std::fabs(z[k]), 1e-3) << k;
            }
            for (int k = 12; k < 24; ++k)
                EXPECT_NEAR(angles[k], 0.0f, 1e-4) << k;
        }
        close();
    }
}

// Cohesive separations and tractions: one group of words per corner after the element's
// head (4 words after a 2-word head for the cohesive types 353 and 354, 5 after a 1-word
// head for 335 and 336), the group's first word passed over; another element type adds the
// scalar result before the vector.
TEST_F(NastranOp2ResultTest, CohesiveDamageTablesByCorner)
{
    Writer w;
    w.label();
    Model(w);
    // An element's entry: its key, then word k holds 100 x (element - 101) + k.
    auto entry = [](int elem, int words) {
        std::vector<Word> out = {I(elem * 10 + 1)};
        for (int k = 1; k < words; ++k)
            out.push_back(R(100.0 * (elem - 101) + k));
        return out;
    };
    std::vector<Word> both = entry(101, 18), second = entry(102, 18);
    both.insert(both.end(), second.begin(), second.end());
    w.block("ODAMGCZR", {{{IdentWords(1, 5, 353, 1, I(0), 18)}, 0}, {{both}, 0}});
    w.block("ODAMGCZT", {{{IdentWords(1, 5, 353, 1, I(0), 18)}, 0},
                         {{entry(101, 18)}, 0},
                         {{IdentWords(1, 5, 335, 1, I(0), 21)}, 0},
                         {{entry(102, 21)}, 0}});
    w.endFile();
    read(w.bytes);
    std::map<int, std::string> byResult;
    for (const std::string& n : results()) {
        const vdm_NASLoc* loc = locator(datasetIndex(n));
        EXPECT_EQ(loc->kind, -45) << n;
        byResult[loc->resultkind] = n;
    }
    ASSERT_EQ(byResult.size(), 3u);
    ASSERT_TRUE(byResult.count(70) && byResult.count(71) && byResult.count(72));
    // Word head + c x group + start + j for corner c and component j; a word beyond the
    // entry leaves the fill (0).
    auto expected = [](int start, int count, bool wide102) {
        std::vector<float> out;
        for (int e = 0; e < 2; ++e) {
            const bool wide = e == 1 && wide102;
            const int head = wide ? 1 : 2, group = wide ? 5 : 4, words = wide ? 21 : 18;
            for (int c = 0; c < 4; ++c)
                for (int j = 0; j < count; ++j) {
                    const int k = head + c * group + start + j;
                    out.push_back(k < words ? 100.0f * e + k : 0.0f);
                }
        }
        return out;
    };
    EXPECT_EQ(values<float>(byResult[70]), expected(1, 3, false));
    EXPECT_EQ(values<float>(byResult[71]), expected(1, 1, true));
    const std::vector<float> tractions = expected(2, 3, true);
    EXPECT_EQ(tractions[11], 0.0f);
    EXPECT_EQ(values<float>(byResult[72]), tractions);
    close();
}

// Cohesive damage: per element a head (key, section type, values per corner less one) and
// a group per corner; one damage result per section type, each read from its elements.
TEST_F(NastranOp2ResultTest, CohesiveDamageBySectionType)
{
    Writer w;
    w.label();
    Model(w);
    std::vector<Word> part;
    for (int e = 0; e < 2; ++e) {
        part.push_back(I((101 + e) * 10 + 1));
        part.push_back(I(1 + e));
        part.push_back(I(7));
        for (int k = 0; k < 32; ++k)
            part.push_back(R(100.0 * e + k));
    }
    w.block("ODAMGCZD", {{{IdentWords(1, 5, 335, 1, I(0), 35)}, 0}, {{part}, 0}});
    w.endFile();
    read(w.bytes);
    std::vector<std::string> names;
    for (const std::string& n : results()) {
        const vdm_NASLoc* loc = locator(datasetIndex(n));
        EXPECT_EQ(loc->kind, -44) << n;
        EXPECT_EQ(loc->count, 7) << n;
        names.push_back(n);
    }
    ASSERT_EQ(names.size(), 2u);
    const int poly = names[0].find("POLY") != std::string::npos ? 0 : 1;
    EXPECT_NE(names[poly].find("POLY"), std::string::npos) << names[poly];
    EXPECT_NE(names[1 - poly].find("BITR"), std::string::npos) << names[1 - poly];
    // Corner c's values are words 1 to 7 of its 8-word group: 8c + 1 + j.
    for (int e = 0; e < 2; ++e) {
        const std::vector<float> v = values<float>(names[e == 0 ? poly : 1 - poly]);
        ASSERT_EQ(v.size(), 56u);
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 7; ++j) {
                EXPECT_EQ(v[static_cast<std::size_t>(28 * e + 7 * c + j)], 100.0f * e + 8 * c + 1 + j) << e;
                EXPECT_EQ(v[static_cast<std::size_t>(28 * (1 - e) + 7 * c + j)], 0.0f) << e;
            }
    }
    close();
}

// Flutter summaries: one dataset per IDENT record (subcase, point), a row of velocity,
// damping and frequency (words 0, 2 and 3) per entry, the record's Mach number, density
// ratio and reduced frequency as attributes.
TEST_F(NastranOp2ResultTest, FlutterSummariesByPoint)
{
    Writer w;
    w.label();
    Model(w);
    auto rows = [](int count, double base) {
        std::vector<Word> out;
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < 4; ++j)
                out.push_back(R(base + 10 * k + j));
        return out;
    };
    w.block("OVG", {{{IdentWords(1, 1, 3, 7, I(10), 4, {{6, R(0.5)}, {7, R(0.25)}, {8, R(2.0)}})}, 0},
                    {{rows(2, 100)}, 0},
                    {{IdentWords(1, 1, 3, 7, I(20), 4, {{6, R(0.75)}, {7, R(0.5)}, {8, R(4.0)}})}, 0},
                    {{rows(3, 200)}, 0}});
    w.endFile();
    read(w.bytes);
    std::vector<std::string> names;
    for (const std::string& n : results()) {
        EXPECT_EQ(locator(datasetIndex(n))->kind, -69) << n;
        names.push_back(n);
    }
    ASSERT_EQ(names.size(), 2u);
    const std::string first = names[0].find(":7:1") != std::string::npos ? names[0] : names[1];
    const std::string second = first == names[0] ? names[1] : names[0];
    EXPECT_NE(first.find(":7:1"), std::string::npos) << first;
    EXPECT_NE(second.find(":7:2"), std::string::npos) << second;
    EXPECT_EQ(values<float>(first), (std::vector<float>{100, 102, 103, 110, 112, 113}));
    EXPECT_EQ(values<float>(second), (std::vector<float>{200, 202, 203, 210, 212, 213, 220, 222, 223}));
    EXPECT_EQ(intAttribute(first, "Method"), 3);
    EXPECT_EQ(attribute(second, "Scalar2"), "Damping");
    EXPECT_EQ(attribute(second, "Mach Number"), std::to_string(0.75f));
    EXPECT_EQ(attribute(second, "Reduced Frequency"), std::to_string(4.0f));
    // A selective read: the third row, then the first.
    const int cols[2] = {3, 1};
    std::vector<float> sel(6, -1.0f);
    std::int64_t offsets[3] = {0, 0, 0};
    vdm_DataFunReadDatasetCols(m_df, datasetIndex(second), 2, cols, sel.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(offsets[0], 3);
    EXPECT_EQ(offsets[1], 0);
    EXPECT_EQ(offsets[2], 6);
    EXPECT_EQ(sel, (std::vector<float>{200, 202, 203, 220, 222, 223}));
    close();
}

// The nonlinear stress tables get their results from the element types of their IDENT
// records: gaps, nonlinear forces and nonlinear stresses with plastic and creep strains.
TEST_F(NastranOp2ResultTest, NonlinearTablesByElementType)
{
    struct Case
    {
        std::vector<int> types;
        std::multiset<int> kinds;
    };
    const Case cases[] = {
        {{85}, {38, 39, 6, 7}},
        {{202}, {38, 39}},
        {{86, 224}, {34, 35, 44}},
        {{203}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.front());
        Writer w;
        w.label();
        Model(w);
        std::vector<Writer::Record> records;
        for (int type : c.types) {
            records.push_back({{IdentWords(1, 5, type, 1, I(0), 2)}, 0});
            records.push_back({{std::vector<Word>{I(1011), R(1.0)}}, 0});
        }
        w.block("OESNLXR", records);
        w.endFile();
        read(w.bytes);
        // One element and one element-node dataset each for the stresses and strains, one
        // element dataset for the others.
        std::set<int> kinds;
        for (int i = 0; i < numDatasets(); ++i)
            if (const vdm_NASLoc* loc = locator(i)) {
                EXPECT_EQ(loc->kind, -28);
                kinds.insert(loc->resultkind);
            }
        EXPECT_EQ(kinds, std::set<int>(c.kinds.begin(), c.kinds.end()));
        close();
    }
}

// Heat-transfer element forces: gradients and fluxes, and the total flux of flux elements;
// "HOEF1" followed by "OEF1" (the same results) gives nothing of its own.
TEST_F(NastranOp2ResultTest, HeatFluxTables)
{
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        Writer w;
        w.label();
        Model(w);
        const std::vector<Word> entry = {I(1011), R(1), R(2), R(3), R(4), R(5), R(6), R(7)};
        const std::vector<Writer::Record> records = {{{IdentWords(1, 4, 107, 1, I(0), 8, {{23, I(1)}})}, 0},
                                                     {{entry}, 0}};
        w.block("HOEF1", records);
        if (follow)
            w.block("OEF1", records);
        w.endFile();
        read(w.bytes);
        std::map<std::string, std::set<int>> kinds;
        for (int i = 0; i < numDatasets(); ++i)
            if (const vdm_NASLoc* loc = locator(i)) {
                EXPECT_EQ(loc->kind, -6);
                kinds[attributeAt(i, "DataSource")].insert(loc->resultkind);
            }
        if (follow)
            EXPECT_EQ(kinds, (std::map<std::string, std::set<int>>{{"OEF1", {28, 29, 30}}}));
        else
            EXPECT_EQ(kinds, (std::map<std::string, std::set<int>>{{"HOEF1", {28, 29, 30}}}));
        close();
    }
}

// The append mode renumbers subcases and states: mode 0 adds the offsets, mode 2 replaces
// them, mode 1 counts on from the first values met.
TEST_F(NastranOp2ResultTest, AppendModeRenumbersSubcasesAndStates)
{
    struct Case
    {
        int mode, a, b;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, 10, 100, {"D.N:11:101", "D.N:12:101"}},
        // Both subcases get the same name: the second is a name variant of the first.
        {2, 10, 100, {"D.N:10:100", "D.N:10:100:"}},
        {1, 10, 100, {"D.N:10:100", "D.N:11:100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        vdm_NASLibSetParams(m_lib, c.mode, c.a, c.b, 0);
        Writer w;
        w.label();
        Model(w);
        w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8)}, 0},
                          {{GridEntries({11, 12, 13, 14, 15}, 0.0)}, 0},
                          {{IdentWords(1, 1, 0, 2, I(0), 8)}, 0},
                          {{GridEntries({11, 12, 13, 14, 15}, 100.0)}, 0}});
        w.endFile();
        read(w.bytes);
        const std::vector<std::string> names = results();
        ASSERT_EQ(names.size(), c.names.size());
        for (std::size_t k = 0; k < names.size(); ++k)
            EXPECT_EQ(names[k].substr(0, c.names[k].size()), c.names[k]);
        close();
        vdm_NASLibSetParams(m_lib, 0, 0, 0, 0);
    }
}

// Producer 7 qualifiers: rotor speed (its name word beside the speed), bolt sequence, and
// states told apart by the bolt sequence.
TEST_F(NastranOp2ResultTest, RotorSpeedAndBoltSequenceQualifiers)
{
    Writer w;
    w.label("NASTRAN FORT TAPE ID CODE - ", "2019.1  ");
    Model(w);
    const std::vector<Word> grids = GridEntries({11, 12, 13, 14, 15}, 0.0);
    w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8, {{24, R(100.0)}, {25, T("ROT1")}})}, 0},
                      {{grids}, 0},
                      {{IdentWords(1, 1, 0, 2, I(0), 8, {{24, R(1.0)}, {25, T("SYNC")}})}, 0},
                      {{grids}, 0},
                      {{IdentWords(1, 1, 0, 3, I(0), 8, {{28, I(2)}})}, 0},
                      {{grids}, 0}});
    // Two bolt sequences of one subcase are two states of an element table.
    w.block("OES1X1", {{{IdentWords(1, 5, 33, 4, I(0), 17, {{11, I(1)}, {28, I(1)}})}, 0},
                       {{ShellEntry(101, 0.0)}, 0},
                       {{IdentWords(1, 5, 33, 4, I(0), 17, {{11, I(1)}, {28, I(2)}})}, 0},
                       {{ShellEntry(101, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    const std::vector<std::string> names = results();
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[0], "D.[RotorSpeed=1.000000e+02,ROT1].N:1:1");
    EXPECT_EQ(names[1], "D.[Synchronous].N:2:1");
    EXPECT_EQ(names[2], "D.[BoltSequence=2].N:3:1");
    int bolt1 = 0, bolt2 = 0;
    for (const std::string& n : names) {
        const bool state = n.size() > 4 && n.substr(n.size() - 4) == ":4:1";
        bolt1 += state && n.find("[BoltSequence=1]") != std::string::npos;
        bolt2 += state && n.find("[BoltSequence=2]") != std::string::npos;
    }
    EXPECT_GT(bolt1, 0);
    EXPECT_EQ(bolt1, bolt2);
    close();
}

// An IDENT record whose subtitle names a superelement: "   SUPERELEMENT" at characters 97
// to 111 and the number at 113 to 120.
std::vector<Word> SuperElemIdent(std::vector<Word> id, int seid)
{
    char number[16];
    std::snprintf(number, sizeof number, "%8d", seid);
    const std::string text = std::string(96, ' ') + "   SUPERELEMENT " + number + std::string(8, ' ');
    for (std::size_t k = 0; k < 32; ++k)
        id[82 + k] = T(text.substr(4 * k, 4));
    return id;
}

// Tables in a superelement part whose subtitles name another superelement are scanned by
// that superelement's library; a superelement that no library holds gives nothing.
TEST_F(NastranOp2ResultTest, SuperelementTablesGoToTheirLibrary)
{
    Writer w;
    w.label("NASTRAN FORT TAPE ID CODE - ", "NX8.5");
    // The parts' grid lists: the external ids in internal order.
    w.block("GPLS", {Writer::Record{{Ints(5, 11)}, 0}}, {}, {I(5)});
    Model(w, "S");
    w.block("GPLS", {Writer::Record{{Ints(5, 11)}, 0}}, {}, {I(77)});
    Model(w, "S");
    const std::vector<Word> grids = GridEntries({11, 12, 13, 14, 15}, 0.0);
    for (int seid : {0, 77, 99}) {
        w.block("OUGV1", {{{SuperElemIdent(IdentWords(1, 1, 0, seid + 1, I(0), 8), seid)}, 0}, {{grids}, 0}});
        w.block("OES1X1", {{{SuperElemIdent(IdentWords(1, 5, 33, seid + 1, I(0), 17, {{11, I(1)}}), seid)}, 0},
                           {{ShellEntry(101, 0.0)}, 0}});
    }
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->nummembers, 1);
    const std::vector<std::string> top = results();
    EXPECT_NE(std::find(top.begin(), top.end(), "D.N:1:1"), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), "S.E:1:1"), top.end());
    for (const std::string& n : top) {
        EXPECT_EQ(n.find(":78:"), std::string::npos) << n;
        EXPECT_EQ(n.find(":100:"), std::string::npos) << n;
    }
    vdm_DataFunLibDataset(m_df, 1, m_lib->memberidx[0]);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    const std::vector<std::string> member = results();
    EXPECT_NE(std::find(member.begin(), member.end(), "D.N:78:1"), member.end());
    EXPECT_NE(std::find(member.begin(), member.end(), "S.E:78:1"), member.end());
    for (const std::string& n : member) {
        EXPECT_EQ(n.find(":1:1"), std::string::npos) << n;
        EXPECT_EQ(n.find(":100:"), std::string::npos) << n;
    }
    EXPECT_FLOAT_EQ(values<float>("D.N:78:1").at(6), 12.0f);
    close();
}

// Under solution 200 the design cycles repeat the datasets' names: each repetition gets
// the next ":%d" number of its name; other solutions keep the kit's variant rule.
TEST_F(NastranOp2ResultTest, DesignCycleNamesAreNumbered)
{
    Writer w;
    w.label();
    Model(w);
    w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8)}, 0}, {{GridEntries({11, 12, 13, 14, 15}, 0.0)}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_NE(m_lib->scan, nullptr);
    m_lib->scan->solution = 200;
    const char* const names[] = {"D.N:1:1", "S.E:1:1", "D.N:1:1", "D.N:1:1", "S.E:1:1"};
    const int numbers[] = {0, 0, 1, 2, 1};
    for (int k = 0; k < 5; ++k) {
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, names[k], 1, 1, 1, 2);
        int n = -1;
        vdm_NASLib_UniqueName(m_lib, ds, &n);
        EXPECT_EQ(n, numbers[k]) << k;
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
        EXPECT_EQ(std::string(name), numbers[k] ? std::string(names[k]) + ":" + std::to_string(numbers[k])
                                                : std::string(names[k]));
        vdm_DatasetEnd(ds);
    }
    // Other solutions: a name the library holds gets the kit's variant number.
    m_lib->scan->solution = 101;
    vdm_Dataset* ds = vdm_DatasetBegin();
    vdm_DatasetDef(ds, "D.N:1:1", 1, 1, 1, 2);
    int n = 0;
    vdm_NASLib_UniqueName(m_lib, ds, &n);
    EXPECT_GT(n, 0);
    vdm_DatasetEnd(ds);
    close();
}

// ------------------------------------------------------------------------------ samples

// The tables of a sample as the test reads them: per data block, its data parts (IDENT
// words and entry words, integers and reals).
struct Part
{
    std::vector<std::int64_t> ident;
    std::vector<std::int64_t> ints;
    std::vector<double> reals;
};
std::map<std::string, std::vector<Part>> Tables(const std::string& bytes,
                                                std::map<std::string, std::vector<std::vector<std::int64_t>>>* records =
                                                    nullptr)
{
    auto i32 = [&](std::size_t p) {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    const std::size_t ws = i32(0) == 8 ? 8 : 4;
    std::vector<std::string> recs;
    for (std::size_t p = 0; p + 4 <= bytes.size();) {
        const std::size_t n = static_cast<std::size_t>(i32(p));
        recs.push_back(bytes.substr(p + 4, n));
        p += n + 8;
    }
    auto key = [&](const std::string& r) {
        std::int32_t v = 0;
        std::memcpy(&v, r.data(), 4);
        return v;
    };
    auto words = [&](const std::string& r, std::vector<std::int64_t>* iv, std::vector<double>* rv) {
        for (std::size_t k = 0; k + ws <= r.size(); k += ws) {
            if (ws == 4) {
                std::int32_t v = 0;
                float f = 0;
                std::memcpy(&v, r.data() + k, 4);
                std::memcpy(&f, r.data() + k, 4);
                iv->push_back(v);
                if (rv)
                    rv->push_back(f);
            } else {
                std::int64_t v = 0;
                double f = 0;
                std::memcpy(&v, r.data() + k, 8);
                std::memcpy(&f, r.data() + k, 8);
                iv->push_back(v);
                if (rv)
                    rv->push_back(f);
            }
        }
    };
    std::map<std::string, std::vector<Part>> out;
    std::size_t i = 0;
    if (key(recs[0]) == 3)
        while (true) {
            const int k = key(recs.at(i++));
            if (k > 0)
                ++i;
            else if (k == 0)
                break;
        }
    while (i < recs.size() && key(recs[i]) == 2) {
        const std::string& r = recs.at(i + 1);
        std::string name = ws == 4 || r.substr(4, 4) != "    " ? r.substr(0, 8) : r.substr(0, 4) + r.substr(8, 4);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        i += 2;
        // Logical records: pieces up to a negative key; the first word of each is its number.
        std::vector<std::string> logical;
        std::string cur;
        bool any = false;
        for (;;) {
            const int k = key(recs.at(i++));
            if (k > 0) {
                cur += recs.at(i++);
                any = true;
            } else {
                if (any)
                    logical.push_back(cur.substr(ws));
                cur.clear();
                any = false;
                if (k == 0)
                    break;
            }
        }
        if (records) {
            auto& list = (*records)[name];
            for (std::size_t k = 2; k < logical.size(); ++k) {
                std::vector<std::int64_t> w;
                words(logical[k], &w, nullptr);
                list.push_back(w);
            }
        }
        // Trailer, header, then IDENT and data records in turn.
        std::vector<Part> parts;
        for (std::size_t k = 2; k + 1 < logical.size(); k += 2) {
            Part p;
            std::vector<double> unused;
            words(logical[k], &p.ident, &unused);
            words(logical[k + 1], &p.ints, &p.reals);
            if (p.ident.size() == 146)
                parts.push_back(p);
        }
        out[name] = parts;
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each sample's result directory: one dataset per grid table state, and for the element
// tables the stress, strain and force datasets of each subcase and state, named by the
// subcases and modes of their IDENT records.
TEST_F(NastranOp2ResultTest, SampleDirectoriesHoldOneDatasetPerResultAndState)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    const struct
    {
        const char* file;
        const char* grid;   // a grid table and its kit result type name
        const char* gridtype;
        const char* elem;   // an element table and the dataset of its states
        const char* elemtype;
    } samples[] = {
        {"plate.op2", "OUGV1", "D", "OES1X1", "S.E"},
        {"beam_modes_m2.op2", "OUGV1", "D", "OEF1", "SFM.E"},
        {"static_solid_shell_bar.op2", "OQMG1", "R.[MPC]", "OSTR1X", "E.E"},
        {"d173.op2", "OUGV1", "D", "OES1", "S.E"},
    };
    int ran = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        const std::string bytes = ReadFile(dir + s.file);
        if (bytes.empty())
            continue;
        ++ran;
        const auto tables = Tables(bytes);
        ASSERT_EQ(openPath(dir + s.file), 0) << reportText();
        clearReports();
        const std::vector<std::string> names = results();
        const std::set<std::string> all(names.begin(), names.end());
        EXPECT_EQ(all.size(), names.size());
        // Grid table: one dataset per data part, by subcase and (statics) 1 or the mode.
        const auto& grid = tables.at(s.grid);
        ASSERT_FALSE(grid.empty());
        int gridsets = 0;
        for (const std::string& n : names)
            gridsets += n.rfind(std::string(s.gridtype) + ".N:", 0) == 0;
        EXPECT_EQ(gridsets, static_cast<int>(grid.size()));
        std::set<std::string> keys;
        for (const Part& p : tables.at(s.elem)) {
            const int approach = static_cast<int>(p.ident[0] / 10);
            const std::int64_t subcase = p.ident[3];
            const std::int64_t state = approach == 1 ? 1 : p.ident[4];
            keys.insert(std::string(s.elemtype) + ":" + std::to_string(subcase) + ":" + std::to_string(state));
        }
        for (const Part& p : grid) {
            const int approach = static_cast<int>(p.ident[0] / 10);
            const std::string n = std::string(s.gridtype) + ".N:" + std::to_string(p.ident[3]) + ":" +
                                  std::to_string(approach == 1 ? 1 : p.ident[4]);
            EXPECT_EQ(all.count(n), 1u) << n;
        }
        int elemsets = 0;
        for (const std::string& n : names)
            elemsets += n.rfind(std::string(s.elemtype) + ":", 0) == 0;
        EXPECT_EQ(elemsets, static_cast<int>(keys.size()));
        for (const std::string& k : keys)
            EXPECT_EQ(all.count(k), 1u) << k;
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no OUTPUT2 samples in " << dir;
}

// Values read back equal the samples' own words: displacements of plate.op2 and d173.op2
// (8-byte words), the plate's corner stresses, and the mode shapes and frequencies of
// beam_modes_m2.op2.
TEST_F(NastranOp2ResultTest, SampleValuesAreTheFilesOwn)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    int ran = 0;
    for (const char* file : {"plate.op2", "d173.op2", "beam_modes_m2.op2"}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(dir + file);
        if (bytes.empty())
            continue;
        ++ran;
        const auto tables = Tables(bytes);
        ASSERT_EQ(openPath(dir + file), 0) << reportText();
        clearReports();
        const std::vector<int> nid = values<int>("NID.N");
        std::map<std::int64_t, int> node;
        for (std::size_t k = 0; k < nid.size(); ++k)
            node[nid[k]] = static_cast<int>(k);
        for (const Part& p : tables.at("OUGV1")) {
            const int approach = static_cast<int>(p.ident[0] / 10);
            const std::string name = "D.N:" + std::to_string(p.ident[3]) + ":" +
                                     std::to_string(approach == 1 ? 1 : p.ident[4]);
            const std::vector<float> d = values<float>(name);
            ASSERT_EQ(d.size(), nid.size() * 6) << name;
            const std::size_t w = static_cast<std::size_t>(p.ident[9]);
            for (std::size_t e = 0; e + w <= p.ints.size(); e += w) {
                const int at = node.at(p.ints[e] / 10);
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ(d[static_cast<std::size_t>(at) * 6 + k], static_cast<float>(p.reals[e + 2 + k]))
                        << name;
            }
            if (approach == 2) {
                float eigen = 0;
                std::memcpy(&eigen, &p.ident[5], 4);
                EXPECT_NEAR(std::stof(attribute(name, "Frequency")),
                            static_cast<float>(std::sqrt(std::fabs(eigen)) / 6.283185307179586),
                            1e-6 * std::sqrt(std::fabs(eigen)));
            }
        }
        if (std::string(file) == "plate.op2") {
            // CQUAD4 stresses at the corners (element type 144): corner o of the entry holds
            // its grid id and, for fibre 1, xx, yy, xy at words 17o + 4 to 17o + 6.
            const Part& p = tables.at("OES1X1").at(0);
            const std::vector<float> en = values<float>("S.EL:1:1");
            const std::vector<int> eid = values<int>("EID.E");
            const std::vector<int> conn = values<int>("ELEM.NODE.EL");
            ASSERT_EQ(en.size(), 25u * 4 * 2 * 6);
            const std::size_t w = static_cast<std::size_t>(p.ident[9]);
            for (std::size_t e = 0; e + w <= p.ints.size(); e += w) {
                int elem = -1;
                for (std::size_t k = 0; k < eid.size(); ++k)
                    if (eid[k] == p.ints[e] / 10)
                        elem = static_cast<int>(k);
                ASSERT_GE(elem, 0);
                for (int o = 1; o <= 4; ++o) {
                    const int grid = static_cast<int>(p.ints[e + 17 * o + 2]);
                    int corner = -1;
                    for (int c = 0; c < 4; ++c)
                        if (nid[static_cast<std::size_t>(conn[static_cast<std::size_t>(elem) * 4 + c] - 1)] == grid)
                            corner = c;
                    ASSERT_GE(corner, 0);
                    const std::size_t at = (static_cast<std::size_t>(elem) * 8 + corner) * 6;
                    EXPECT_EQ(en[at], static_cast<float>(p.reals[e + 17 * o + 4]));
                    EXPECT_EQ(en[at + 1], static_cast<float>(p.reals[e + 17 * o + 5]));
                    EXPECT_EQ(en[at + 3], static_cast<float>(p.reals[e + 17 * o + 6]));
                    // The second fibre's block follows the element's four corners.
                    EXPECT_EQ(en[at + 24], static_cast<float>(p.reals[e + 17 * o + 12]));
                }
            }
        }
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no OUTPUT2 samples in " << dir;
}

// The composite ply stresses of static_solid_shell_bar.op2 (OES1C): one dataset over the
// elements that have plies, by element id, each with its plies in file order, holding
// each ply's xx, yy and xy as the file's entries give them (words 2 to 4 after the ply id).
TEST_F(NastranOp2ResultTest, SamplePlyStressesAreTheFilesOwn)
{
    const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/static_solid_shell_bar.op2";
    const std::string bytes = ReadFile(path);
    if (bytes.empty())
        GTEST_SKIP() << path;
    const auto tables = Tables(bytes);
    std::map<std::int64_t, std::vector<std::vector<float>>> plies;
    for (const Part& p : tables.at("OES1C")) {
        const std::size_t w = static_cast<std::size_t>(p.ident[9]);
        ASSERT_EQ(w, 11u);
        for (std::size_t e = 0; e + w <= p.ints.size(); e += w)
            plies[p.ints[e] / 10].push_back({static_cast<float>(p.reals[e + 2]), static_cast<float>(p.reals[e + 3]),
                                             static_cast<float>(p.reals[e + 4]), static_cast<float>(p.reals[e + 5]),
                                             static_cast<float>(p.reals[e + 6])});
    }
    ASSERT_FALSE(plies.empty());
    ASSERT_EQ(openPath(path), 0) << reportText();
    clearReports();
    std::string name, inter;
    for (const std::string& n : results()) {
        if (n.rfind("S.[PLY].E:", 0) == 0)
            name = n;
        if (n.rfind("S.[INTERLAMINAR].E:", 0) == 0)
            inter = n;
    }
    ASSERT_FALSE(name.empty());
    // The interlaminar shears (words 5 and 6 after the ply id) have a dataset of their own.
    ASSERT_FALSE(inter.empty());
    const std::vector<float> shears = values<float>(inter);
    const std::string index = attribute(name, "Link.Index");
    ASSERT_FALSE(index.empty());
    const std::vector<int> listed = values<int>(index);
    const std::vector<int> eid = values<int>("EID.E");
    ASSERT_EQ(listed.size(), plies.size());
    std::size_t k = 0;
    for (const auto& entry : plies)
        EXPECT_EQ(eid.at(static_cast<std::size_t>(listed[k++] - 1)), entry.first);
    const std::vector<float> v = values<float>(name);
    std::size_t at = 0;
    for (const auto& entry : plies)
        for (const auto& ply : entry.second) {
            ASSERT_LE(at + 6, v.size());
            EXPECT_EQ(v[at], ply[0]) << entry.first;
            EXPECT_EQ(v[at + 1], ply[1]) << entry.first;
            EXPECT_EQ(v[at + 2], 0.0f);
            EXPECT_EQ(v[at + 3], ply[2]) << entry.first;
            EXPECT_EQ(v[at + 4], 0.0f);
            EXPECT_EQ(v[at + 5], 0.0f);
            ASSERT_LE(at + 6, shears.size());
            EXPECT_EQ(shears[at], 0.0f);
            EXPECT_EQ(shears[at + 4], ply[4]) << entry.first;
            EXPECT_EQ(shears[at + 5], ply[3]) << entry.first;
            at += 6;
        }
    EXPECT_EQ(at, v.size());
    close();
}

// The grid point forces of static_solid_shell_bar.op2: at every grid the element
// contributions, the applied load and the constraint force balance.
TEST_F(NastranOp2ResultTest, SampleGridPointForcesBalance)
{
    const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/static_solid_shell_bar.op2";
    if (ReadFile(path).empty())
        GTEST_SKIP() << path;
    ASSERT_EQ(openPath(path), 0) << reportText();
    clearReports();
    const std::vector<float> spc = values<float>("R.[GPF].N:1:1");
    const std::vector<float> load = values<float>("XF.[GPF].N:1:1");
    const std::vector<float> elem = values<float>("EN_FORC.EL:1:1");
    const std::vector<int> conn = values<int>("ELEM.NODE.EL");
    ASSERT_EQ(spc.size(), 150u);
    ASSERT_EQ(elem.size(), conn.size() * 6);
    std::vector<double> sum(150, 0.0), scale(150, 0.0);
    for (std::size_t k = 0; k < 150; ++k) {
        sum[k] = static_cast<double>(spc[k]) + load[k];
        scale[k] = std::fabs(spc[k]) + std::fabs(load[k]);
    }
    for (std::size_t k = 0; k < conn.size(); ++k)
        for (int c = 0; c < 6; ++c) {
            const std::size_t at = static_cast<std::size_t>(conn[k] - 1) * 6 + c;
            sum[at] += elem[k * 6 + c];
            scale[at] += std::fabs(elem[k * 6 + c]);
        }
    double largest = 0.0;
    for (double v : scale)
        largest = std::max(largest, v);
    EXPECT_GT(largest, 0.0);
    for (std::size_t k = 0; k < 150; ++k)
        EXPECT_NEAR(sum[k], 0.0, 1e-3 * largest) << k;
    close();
}

// beam_modes_m2.op2 (grids of GPL, GPDT and BGPDT) and d173.op2 (8-byte words) convert with
// the grids their GPDT records list (7 words a grid) and the elements their GEOM2 records
// list, counted here from each record's key and the entry length of its element card.
TEST_F(NastranOp2ResultTest, SampleMeshesCountTheirOwnRecords)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    // Entry words of the element records the two files hold, by record code.
    const std::map<std::int64_t, int> lengths = {{180, 16}, {261, 18}, {64, 13}, {177, 14},
                                                 {48, 4},   {61, 6},   {282, 13}};
    int ran = 0;
    for (const char* file : {"beam_modes_m2.op2", "d173.op2"}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(dir + file);
        if (bytes.empty())
            continue;
        ++ran;
        std::map<std::string, std::vector<std::vector<std::int64_t>>> records;
        Tables(bytes, &records);
        int grids = 0;
        for (const auto& r : records.at("GPDT"))
            grids += static_cast<int>(r.size() / 7);
        int elements = 0;
        for (const auto& r : records.at("GEOM2")) {
            if (r.size() < 3 || r[0] == 65535)
                continue;
            const auto it = lengths.find(r[2]);
            ASSERT_NE(it, lengths.end()) << r[2];
            EXPECT_EQ((r.size() - 3) % static_cast<std::size_t>(it->second), 0u) << r[2];
            elements += static_cast<int>((r.size() - 3) / static_cast<std::size_t>(it->second));
        }
        ASSERT_EQ(openPath(dir + file), 0) << reportText();
        clearReports();
        EXPECT_GT(grids, 0);
        EXPECT_EQ(m_lib->numnodes, grids);
        EXPECT_EQ(m_lib->numelems, elements);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no OUTPUT2 samples in " << dir;
}

// The datasets of a file opened through a library: name -> its bytes.
std::map<std::string, std::string> DatasetBytes(vdm_DataFun* df, const std::vector<std::string>& names)
{
    std::map<std::string, std::string> out;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    for (const std::string& name : names) {
        int indices[2] = {-1, -1}, count = 0;
        vdm_LibrarySearch(library, name.c_str(), 2, indices, &count);
        if (count != 1)
            continue;
        char text[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, indices[0], text, &length, &rows, &columns, &type);
        const std::size_t size = type == 4 ? 8 : type == 6 ? 8 : type == 7 ? 16 : 4;
        std::string bytes(static_cast<std::size_t>(length) * size, '\0');
        vdm_DataFunReadDataset(df, indices[0], &bytes[0]);
        EXPECT_EQ(vdm_DataFunError(df), 0) << name;
        out[name] = bytes;
    }
    return out;
}

// plate.op2 and static_solid_shell_bar.op2 hold the properties and materials of their decks:
// each element's property id, the material ids and types and the property tables (shells,
// composites, solids, rods, bars and beams) equal those of the decks read by the bulk-data
// library, the file's single-precision reals within their precision. The solid-shell-bar
// deck's MAT1 card gives a shear modulus that the file does not keep apart from the
// computed one, so only the plate's material values are compared; its file also holds the
// MAT2 materials that Nastran made for the composites.
TEST_F(NastranOp2ResultTest, SamplePropertiesAndMaterialsAreTheDecks)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    int ran = 0;
    for (const char* name : {"plate", "static_solid_shell_bar"}) {
        SCOPED_TRACE(name);
        const std::string op2 = dir + name + ".op2", deck = dir + name + ".bdf";
        if (ReadFile(op2).empty() || ReadFile(deck).empty())
            continue;
        ++ran;
        const bool plate = std::string(name) == "plate";
        const std::vector<std::string> names = {"PID.E",     "EID.E",  "MATL.ID.T", "MATL.TYPE.T", "MATL.T",
                                                "PROP.ID.T", "PROP.T", "PROP.TYPE.T"};
        ASSERT_EQ(openPath(op2), 0) << reportText();
        clearReports();
        const auto fromOp2 = DatasetBytes(m_df, names);
        close();
        vdm_NASFil* fil = vdm_NASFilBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_NASFilDataFun(fil, df);
        vdm_DataFunOpen(df, 0, deck.c_str(), VDM_NASFIL_TYPE);
        ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
        const auto fromDeck = DatasetBytes(df, names);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_NASFilEnd(fil);
        clearReports();
        auto ints = [](const std::string& bytes) {
            std::vector<int> v(bytes.size() / 4);
            if (!v.empty())
                std::memcpy(v.data(), bytes.data(), v.size() * 4);
            return v;
        };
        auto reals = [](const std::string& bytes) {
            std::vector<double> v(bytes.size() / 8);
            if (!v.empty())
                std::memcpy(v.data(), bytes.data(), v.size() * 8);
            return v;
        };
        // Every material of the deck, with its type; the solid-shell-bar file also holds the
        // equivalent materials Nastran made for its composites (ids of 100,000,000 and more).
        {
            const std::vector<int> ia = ints(fromOp2.at("MATL.ID.T")), ta = ints(fromOp2.at("MATL.TYPE.T"));
            const std::vector<int> ib = ints(fromDeck.at("MATL.ID.T")), tb = ints(fromDeck.at("MATL.TYPE.T"));
            std::map<int, int> types;
            for (std::size_t k = 0; k < ia.size(); ++k)
                types[ia[k]] = ta.at(k);
            for (std::size_t k = 0; k < ib.size(); ++k) {
                ASSERT_EQ(types.count(ib[k]), 1u) << ib[k];
                EXPECT_EQ(types.at(ib[k]), tb.at(k)) << ib[k];
            }
            for (int id : ia) {
                EXPECT_TRUE(std::find(ib.begin(), ib.end(), id) != ib.end() || id >= 100000000) << id;
            }
            if (plate) {
                EXPECT_EQ(ia, ib);
            }
        }
        {
            for (const char* n : {"PROP.ID.T", "PROP.TYPE.T"})
                EXPECT_EQ(ints(fromOp2.at(n)), ints(fromDeck.at(n))) << n;
            for (const char* n : {"MATL.T", "PROP.T"}) {
                if (!plate && std::string(n) == "MATL.T")
                    continue;
                const std::vector<double> a = reals(fromOp2.at(n)), b = reals(fromDeck.at(n));
                ASSERT_EQ(a.size(), b.size()) << n;
                for (std::size_t k = 0; k < a.size(); ++k)
                    EXPECT_NEAR(a[k], b[k], 1e-6 * std::max(1.0, std::fabs(b[k]))) << n << " " << k;
            }
        }
        // Each element's property, by element id.
        const std::vector<int> ea = ints(fromOp2.at("EID.E")), eb = ints(fromDeck.at("EID.E"));
        const std::vector<int> pa = ints(fromOp2.at("PID.E")), pb = ints(fromDeck.at("PID.E"));
        ASSERT_EQ(ea.size(), eb.size());
        std::map<int, int> deckpid;
        for (std::size_t k = 0; k < eb.size(); ++k)
            deckpid[eb[k]] = pb[k];
        int compared = 0;
        for (std::size_t k = 0; k < ea.size(); ++k) {
            const int want = deckpid.at(ea[k]);
            EXPECT_EQ(pa[k], want) << ea[k];
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
    if (ran == 0)
        GTEST_SKIP() << "no decks and OUTPUT2 samples in " << dir;
}

} // namespace

// Grid entries of the given point types.
std::vector<Word> TypedEntries(const std::vector<std::pair<int, int>>& points, double base)
{
    std::vector<Word> out;
    for (const auto& p : points) {
        out.push_back(I(p.first * 10 + 1));
        out.push_back(I(p.second));
        for (int k = 0; k < 6; ++k)
            out.push_back(R(base + p.first + 0.1 * k));
    }
    return out;
}

// In a model with fluid elements a displacement table is read twice: its structural points
// (type 1) as displacements, then its fluid points (type 2) as pressures; without structural
// elements only the fluid pass defines datasets, over every point.
TEST_F(NastranOp2ResultTest, AcousticGridTablesInTwoPasses)
{
    for (const bool structural : {true, false}) {
        SCOPED_TRACE(structural);
        Writer w;
        w.label();
        AcousticModel(w, structural);
        w.block("OUGV1", {{{IdentWords(1, 1, 0, 1, I(0), 8)}, 0},
                          {{TypedEntries({{11, 1}, {12, 1}, {13, 2}, {14, 3}, {15, 2}}, 0.0)}, 0}});
        w.endFile();
        read(w.bytes);
        // A point of neither type (14) is listed by neither pass: the reader gives it no slot.
        const std::vector<std::string> got = results();
        if (structural) {
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[0], "D.N:1:1");
            EXPECT_EQ(values<int>(attribute(got[0], "Link.Index")), (std::vector<int>{1, 2}));
            EXPECT_EQ(values<int>(attribute(got[1], "Link.Index")), (std::vector<int>{3, 5}));
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(values<int>(attribute(got[0], "Link.Index")), (std::vector<int>{1, 2, 3, 5}));
        }
        EXPECT_EQ(locator(datasetIndex(got.back()))->resultkind, 29);
        // The pressures are the fluid points' first values, in file order.
        const std::vector<float> p = values<float>(got.back());
        if (structural) {
            EXPECT_EQ(got[1], "PRES.N:1:1");
            EXPECT_EQ(p, (std::vector<float>{13.0f, 15.0f}));
            const std::vector<float> d = values<float>(got[0]);
            ASSERT_EQ(d.size(), 12u);
            EXPECT_FLOAT_EQ(d[6], 12.0f);
        } else {
            EXPECT_EQ(p, (std::vector<float>{11.0f, 12.0f, 13.0f, 15.0f}));
        }
        close();
    }
}

// Force tables of a model with fluid elements: the fluid elements give acoustic velocities,
// accelerations and pressures; without structural entries nothing structural is listed.
TEST_F(NastranOp2ResultTest, AcousticForceTablesGiveFluidResults)
{
    Writer w;
    w.label();
    AcousticModel(w, true);
    std::vector<Word> fluid = {I(3011)};
    for (int k = 0; k < 9; ++k)
        fluid.push_back(R(1 + k));
    w.block("OEF1", {{{IdentWords(1, 4, 77, 1, I(0), 10)}, 0}, {{fluid}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(results(), (std::vector<std::string>{"A.[ACOUSTIC].E:1:1", "V.[ACOUSTIC].E:1:1",
                                                    "PRES.[ACOUSTIC].E:1:1"}));
    close();
}

// A real of a double-precision group in a file of 4-byte words: two words, in the file's
// byte order.
std::vector<Word> DoubleWords(double v, bool swapped)
{
    std::int32_t h[2];
    std::memcpy(h, &v, sizeof v);
    return swapped ? std::vector<Word>{I(h[1]), I(h[0])} : std::vector<Word>{I(h[0]), I(h[1])};
}

// Property groups in double precision (key code + 20000) in files of 4-byte words give the
// same properties as their single-precision twins.
TEST_F(NastranOp2ResultTest, DoublePrecisionPropertyGroups)
{
    const double shell[11] = {7, 1, 0.25, 1, 1.0, 1, 0.833, 0.5, -0.125, 0.125, 0};
    const bool shellReal[11] = {false, false, true, false, true, false, true, true, true, true, false};
    auto file = [&](bool dbl, bool swapped) {
        Writer w(4, swapped);
        w.label();
        Model(w);
        std::vector<Word> pshell = {I(2402), I(24), I(dbl ? 20283 : 283)};
        for (int f = 0; f < 11; ++f) {
            if (!shellReal[f]) {
                pshell.push_back(I(static_cast<int>(shell[f])));
            } else if (dbl) {
                const std::vector<Word> d = DoubleWords(shell[f], swapped);
                pshell.insert(pshell.end(), d.begin(), d.end());
            } else {
                pshell.push_back(R(shell[f]));
            }
        }
        w.block("EPT", {Writer::Record{{pshell}, 0}});
        w.endFile();
        return w.bytes;
    };
    auto propertyValues = [&]() {
        std::vector<double> out;
        void* held = nullptr;
        vsy_HashTableLookup(m_lib->eprops, 7, &held);
        if (!held)
            return out;
        // Thickness, shear and bending ratios, mass and fibre distances; the materials and form.
        for (int type : {7, 9, 10, 11, 12, 13}) {
            double v[64] = {0};
            vis_EPropValueDouble(static_cast<vis_EProp*>(held), type, v);
            out.push_back(v[0]);
        }
        for (int type : {0, 1, 2, 3, 89}) {
            int v[64] = {0};
            vis_EPropValueInteger(static_cast<vis_EProp*>(held), type, v);
            out.push_back(v[0]);
        }
        return out;
    };
    read(file(false, false));
    const std::vector<double> single = propertyValues();
    close();
    ASSERT_FALSE(single.empty());
    EXPECT_NEAR(single[0], 0.25, 1e-7);
    EXPECT_NEAR(single[4], -0.125, 1e-7);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        read(file(true, swapped));
        const std::vector<double> got = propertyValues();
        ASSERT_EQ(got.size(), single.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], single[k], 1e-6) << k;
        close();
    }
}

// Every value a property holds, the types in order, as doubles.
static std::vector<double> AllPropertyValues(vsy_HashTable* eprops, int pid)
{
    std::vector<double> out;
    void* held = nullptr;
    vsy_HashTableLookup(eprops, pid, &held);
    if (!held)
        return out;
    vis_EProp* p = static_cast<vis_EProp*>(held);
    int count = 0, types[512] = {0};
    vis_EPropValueList(p, &count, types);
    for (int k = 0; k < count && k < 512; ++k) {
        int nval = 0, rows = 1, datatype = 0;
        vis_EPropValueParams(p, types[k], &nval, &rows, &datatype);
        const int n = std::max(1, nval) * std::max(1, rows);
        out.push_back(types[k]);
        if (datatype == SYS_INTEGER) {
            std::vector<int> v(n + 64, 0);
            vis_EPropValueInteger(p, types[k], v.data());
            out.insert(out.end(), v.begin(), v.begin() + n);
        } else if (datatype == SYS_DOUBLE || datatype == SYS_FLOAT) {
            std::vector<double> v(n + 64, 0.0);
            vis_EPropValueDouble(p, types[k], v.data());
            out.insert(out.end(), v.begin(), v.begin() + n);
        }
    }
    return out;
}

// Property groups in double precision, of fixed and of variable length, give the same property
// values as their single-precision twins, each real of the double group taking two words.
TEST_F(NastranOp2ResultTest, DoublePrecisionPropertyGroupsOfEveryLayout)
{
    struct Field
    {
        double v;
        bool real;
        const char* text = nullptr; // four characters in one word
    };
    struct Group
    {
        const char* card;
        int code, pid;
        std::vector<Field> fields;
    };
    std::vector<Group> groups;
    {
        // PBEAM: id, material, two integers, then reals; end A's station block, end B's,
        // and the tail of K1, K2, warping and offsets.
        std::vector<Field> f = {{31, false}, {1, false}, {0, false}, {0, false}};
        for (int k = 5; k <= 197; ++k)
            f.push_back({0.0, true});
        const double a[16] = {1.0, 0.0, 2.0, 3.0, 4.0, 0.5, 5.0, 0.1, 0.2, 0.3, -0.2, 0.3, -0.2, -0.3, 0.2, -0.3};
        for (int k = 0; k < 16; ++k) {
            f[5 + k].v = a[k];
            f[21 + k].v = k == 1 ? 1.0 : a[k] * 1.5;
        }
        for (int k = 181; k < 197; ++k)
            f[k].v = 0.01 * (k - 180);
        groups.push_back({"PBEAM", 262, 31, f});
    }
    {
        std::vector<Field> f = {{32, false}};
        for (int k = 2; k <= 25; ++k)
            f.push_back({k == 18 ? 0.0 : k == 19 ? 1.0 : 0.25 * k, k != 18 && k != 19});
        groups.push_back({"PFAST", 510, 32, f});
    }
    {
        std::vector<Field> f = {{33, false}, {1, false}, {0.375, true}};
        for (int k = 4; k <= 14; ++k)
            f.push_back({0, false});
        groups.push_back({"PWELD", 560, 33, f});
    }
    groups.push_back({"PLPLANE", 375, 34,
                      {{34, false}, {1, false}, {0, false}, {0, false}, {0.5, true}, {0, false}, {0, false},
                       {0, false}, {0, false}, {0, false}, {0, false}}});
    groups.push_back({"PLSOLID", 376, 35, {{35, false}, {1, false}, {0, false}, {0, false}, {0, false}, {0, false},
                                           {0, false}}});
    groups.push_back({"PPLANE", 979, 36, {{36, false}, {1, false}, {0.125, true}, {0.0625, true}, {0, false},
                                          {0, false}, {0, false}, {0, false}}});
    groups.push_back({"PSOLCZ", 905, 37, {{37, false}, {1, false}, {0, false}, {0.75, true}, {0, false},
                                          {0, false}, {0, false}, {0, false}}});
    // Composites: a symmetric PCOMP of two plies and one whose plies end at -1, in one
    // record; a PCOMPG with ply ids.
    const Field end = {-1, false};
    groups.push_back({"PCOMP", 287, 38,
                      {{38, false}, {-2, false}, {0, true}, {0.01, true}, {0, true}, {0, false}, {0, true}, {0, true},
                       {1, false}, {0.1, true}, {45, true}, {0, false}, {1, false}, {0.2, true}, {-45, true}, {0, false},
                       {39, false}, {0, false}, {-0.1, true}, {0, true}, {0, true}, {0, false}, {0, true}, {0, true},
                       {1, false}, {0.25, true}, {30, true}, {0, false}, end}});
    groups.push_back({"PCOMPG", 604, 40,
                      {{40, false}, {0, false}, {0, true}, {0.02, true}, {0, true}, {0, false}, {0, true}, {0, true},
                       {101, false}, {1, false}, {0.1, true}, {30, true}, {0, false},
                       {102, false}, {1, false}, {0.3, true}, {-60, true}, {0, false}, end}});
    // Sections: two PBARL entries in one record, a PBEAML of two stations.
    groups.push_back({"PBARL", 52, 41,
                      {{41, false}, {1, false}, {0, false}, {0, false}, {0, false, "BAR "}, {0, false, "    "},
                       {0.5, true}, {1.0, true}, {0.02, true}, end,
                       {42, false}, {1, false}, {0, false}, {0, false}, {0, false, "ROD "}, {0, false, "    "},
                       {0.3, true}, {0, true}, end}});
    groups.push_back({"PBEAML", 53, 43,
                      {{43, false}, {1, false}, {0, false}, {0, false}, {0, false, "BAR "}, {0, false, "    "},
                       {0, true}, {0, true}, {0.5, true}, {1.0, true}, {0.01, true},
                       {0, true}, {1.0, true}, {0.4, true}, {0.8, true}, {0.02, true}, end}});
    // PBUSH: entries of 23 fields (a damping per component) found from the first entry.
    {
        std::vector<Field> f;
        for (const int pid : {44, 45}) {
            f.push_back({static_cast<double>(pid), false});
            for (int k = 2; k <= 23; ++k)
                f.push_back({k < 14 ? 100.0 * k + pid : 0.01 * k, true});
        }
        groups.push_back({"PBUSH", 37, 44, f});
    }
    const std::vector<int> second = {39, 42, 45};
    auto file = [&](bool dbl, bool swapped) {
        Writer w(4, swapped);
        w.label("NASTRAN FORT TAPE ID CODE - ", "NX8.5");
        Model(w);
        std::vector<Writer::Record> records;
        for (const Group& g : groups) {
            std::vector<Word> r = {I(g.code * 100), I(g.code / 100), I(dbl ? 20000 + g.code : g.code)};
            for (const Field& f : g.fields) {
                if (f.text) {
                    r.push_back(T(f.text));
                } else if (!f.real) {
                    r.push_back(I(static_cast<int>(f.v)));
                } else if (dbl) {
                    const std::vector<Word> d = DoubleWords(f.v, swapped);
                    r.insert(r.end(), d.begin(), d.end());
                } else {
                    r.push_back(R(f.v));
                }
            }
            records.push_back(Writer::Record{{r}, 0});
        }
        w.block("EPT", records);
        w.endFile();
        return w.bytes;
    };
    std::vector<int> pids;
    for (const Group& g : groups)
        pids.push_back(g.pid);
    pids.insert(pids.end(), second.begin(), second.end());
    read(file(false, false));
    std::vector<std::vector<double>> single;
    for (const int pid : pids) {
        single.push_back(AllPropertyValues(m_lib->eprops, pid));
        EXPECT_FALSE(single.back().empty()) << pid;
    }
    close();
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        read(file(true, swapped));
        for (std::size_t k = 0; k < pids.size(); ++k) {
            SCOPED_TRACE(pids[k]);
            const std::vector<double> got = AllPropertyValues(m_lib->eprops, pids[k]);
            ASSERT_EQ(got.size(), single[k].size());
            for (std::size_t j = 0; j < got.size(); ++j)
                EXPECT_NEAR(got[j], single[k][j], 1e-6) << j;
        }
        close();
    }
}

} // namespace nastran_op2_result_test
