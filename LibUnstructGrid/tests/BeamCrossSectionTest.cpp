// Beam cross-section shapes: creation by type id, parameter order and names, scaling,
// round sizes, and the surface of one beam element built from each shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LibUnstructGrid/beam/WqBeamCrossSection.h"
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"

namespace beam_cross_section_test {

namespace {

WqFloatArray Floats(std::initializer_list<float> values)
{
    WqFloatArray out;
    for (float v : values)
        out.Add(v);
    return out;
}

std::vector<float> Vec(const WqFloatArray& a)
{
    std::vector<float> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.push_back(a[i]);
    return out;
}

std::unique_ptr<WqBeamCrossSection> Make(int type, std::initializer_list<float> values)
{
    return std::unique_ptr<WqBeamCrossSection>(WqBeamCrossSection::Create(type, Floats(values)));
}

struct Surface
{
    std::vector<int> triangles;
    std::vector<gzn::Vector3<float>> vertices;
    std::vector<int> nodes;
};

void Tessellate(const WqBeamCrossSection& s, Surface& out, const WqVector& n1, const WqVector& n2,
                bool separate = false, const WqVector& direction = WqVector(0, 0, 1))
{
    s.Tessellate(n1, n2, direction, WqVector(0, 0, 0), WqVector(0, 0, 0), 0.0f, 1, 2, out.triangles, out.vertices,
                 out.nodes, separate);
}

// Sum over triangles of the signed volume against the origin (positive for a closed
// surface wound outwards); for open tubes the sign of the winding is read the same way.
double SignedVolume(const Surface& s, const gzn::Vector3<float>& centre)
{
    double v = 0;
    for (size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
        const auto& a = s.vertices[s.triangles[t]];
        const auto& b = s.vertices[s.triangles[t + 1]];
        const auto& c = s.vertices[s.triangles[t + 2]];
        const double ax = a.x - centre.x, ay = a.y - centre.y, az = a.z - centre.z;
        const double bx = b.x - centre.x, by = b.y - centre.y, bz = b.z - centre.z;
        const double cx = c.x - centre.x, cy = c.y - centre.y, cz = c.z - centre.z;
        v += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    return v / 6.0;
}

} // namespace

TEST(BeamCrossSection, CreateByTypeWithParameterOrderAndNames)
{
    EXPECT_EQ(WqBeamCrossSection::Create(9, Floats({1, 2, 3})), nullptr);
    EXPECT_EQ(WqBeamCrossSection::Create(-1, Floats({1, 2, 3})), nullptr);
    auto bar = Make(6, {0.5f, -0.25f, 2, 1, 3});
    ASSERT_TRUE(bar);
    EXPECT_NE(dynamic_cast<WqBeamCrossSectionBar*>(bar.get()), nullptr);
    std::unique_ptr<WqFloatArray> p(bar->GetParameters());
    EXPECT_EQ(Vec(*p), (std::vector<float>{2, 1, 3}));
    WqStringArray names;
    WqFloatArray values;
    bar->GetParameterNames(names, values);
    ASSERT_EQ(names.GetCount(), 5);
    EXPECT_TRUE(names[0] == WqString("OffsetY"));
    EXPECT_TRUE(names[4] == WqString("WidthBottom"));
    EXPECT_EQ(Vec(values), (std::vector<float>{0.5f, -0.25f, 2, 1, 3}));

    // Parameter counts of the nine shapes; names of the longest one.
    const int counts[9] = {6, 2, 5, 1, 5, 5, 3, 8, 2};
    for (int t = 0; t < 9; ++t) {
        auto s = Make(t, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_TRUE(s) << t;
        EXPECT_EQ(s->GetType(), t);
        std::unique_ptr<WqFloatArray> q(s->GetParameters());
        EXPECT_EQ(q->GetCount(), counts[t]) << t;
    }
    auto ui = Make(7, {});
    WqStringArray uiNames;
    WqFloatArray uiValues;
    ui->GetParameterNames(uiNames, uiValues);
    ASSERT_EQ(uiNames.GetCount(), 10);
    EXPECT_TRUE(uiNames[5] == WqString("WidthTopPos"));
    EXPECT_TRUE(uiNames[9] == WqString("ThicknessBottom"));
    // A short array is never read past its end: the missing values are 0.
    EXPECT_EQ(Vec(uiValues), std::vector<float>(10, 0.0f));
}

TEST(BeamCrossSection, OrientationTruncatedScaleAndRoundSize)
{
    struct Row
    {
        float given;
        float held;
    };
    const Row rows[] = {{1.9f, 1}, {0.99f, 0}, {-0.7f, 0}, {2, 2}};
    for (const Row& row : rows)
        for (int type : {4, 5}) {
            auto s = Make(type, {0, 0, 1, 1, 0.1f, 0.1f, row.given});
            std::unique_ptr<WqFloatArray> p(s->GetParameters());
            EXPECT_EQ((*p)[4], row.held) << type << " " << row.given;
        }
    auto channel = Make(5, {1, 2, 10, 4, 1, 0.5f, 1});
    channel->Scale(2);
    WqStringArray names;
    WqFloatArray values;
    channel->GetParameterNames(names, values);
    EXPECT_EQ(Vec(values), (std::vector<float>{2, 4, 20, 8, 2, 1, 1}));

    EXPECT_EQ(Make(3, {0, 0, 10})->GetRoundSize(), 5.0f);
    EXPECT_EQ(Make(1, {0, 0, 10, 1})->GetRoundSize(), 10.0f);
    EXPECT_EQ(Make(8, {0, 0, 3, 7})->GetRoundSize(), 7.0f);
    for (int t : {0, 2, 4, 5, 6, 7})
        EXPECT_EQ(Make(t, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1})->GetRoundSize(), -1.0f) << t;
}

TEST(BeamCrossSection, TessellationCounts)
{
    struct Row
    {
        int type;
        bool separate;
        size_t vertices;
        size_t triangles;
    };
    const Row rows[] = {{6, false, 24, 12}, {4, false, 48, 24}, {0, false, 72, 36}, {7, false, 72, 36},
                        {5, false, 72, 36}, {2, false, 96, 48}, {3, false, 16, 16}, {3, true, 32, 16},
                        {1, false, 64, 64}, {1, true, 96, 64}, {8, false, 16, 8},  {8, true, 16, 8}};
    for (const Row& row : rows) {
        auto s = Make(row.type, {0, 0, 4, 2, 1, 1, 1, 1, 1, 1});
        Surface out;
        Tessellate(*s, out, WqVector(0, 0, 0), WqVector(10, 0, 0), row.separate);
        EXPECT_EQ(out.vertices.size(), row.vertices) << row.type;
        EXPECT_EQ(out.triangles.size(), 3 * row.triangles) << row.type;
        EXPECT_EQ(out.nodes.size(), row.vertices) << row.type;
    }
}

TEST(BeamCrossSection, BarCornersTrianglesAndVertexTags)
{
    auto bar = Make(6, {0, 0, 2, 2, 2});
    Surface out;
    Tessellate(*bar, out, WqVector(0, 0, 0), WqVector(10, 0, 0));
    ASSERT_EQ(out.vertices.size(), 24u);
    const float expected[4][3] = {{0, 1, -1}, {0, 1, 1}, {0, -1, 1}, {0, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(out.vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(out.vertices[i].z, expected[i][2]) << i;
    }
    EXPECT_EQ(std::vector<int>(out.triangles.begin(), out.triangles.begin() + 6), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(out.nodes, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2}));
    // A second element appends: its triangles follow the vertices already held.
    Tessellate(*bar, out, WqVector(0, 0, 0), WqVector(10, 0, 0));
    EXPECT_EQ(out.vertices.size(), 48u);
    EXPECT_EQ(std::vector<int>(out.triangles.begin() + 36, out.triangles.begin() + 39), (std::vector<int>{24, 25, 26}));
    // Two closed boxes of 2 x 2 x 10; the corner order of the profile winds them inwards,
    // and plates are not re-oriented.
    EXPECT_NEAR(SignedVolume(out, gzn::Vector3<float>(5, 0, 0)), -80.0, 1e-3);
}

TEST(BeamCrossSection, OffsetsAndDirections)
{
    // Direction (0, 1, 0) on a beam along +x: the height lies along the direction.
    auto bar = Make(6, {0, 0, 2, 2, 2});
    Surface a;
    Tessellate(*bar, a, WqVector(0, 0, 0), WqVector(10, 0, 0), false, WqVector(0, 1, 0));
    EXPECT_FLOAT_EQ(a.vertices[0].y, -1.0f);  // c0 = (1, -1): y = (0, 0, -1), z = (0, 1, 0)
    EXPECT_FLOAT_EQ(a.vertices[0].z, -1.0f);
    // End offsets scaled by the factor move the ends.
    Surface b;
    bar->Tessellate(WqVector(0, 0, 0), WqVector(10, 0, 0), WqVector(0, 0, 1), WqVector(1, 0, 0), WqVector(0, 3, 0), 2.0f,
                    1, 2, b.triangles, b.vertices, b.nodes, false);
    // q4 (c0 at the second end) is vertex 4: (10, 6, 0) + y * 1 + z * (-1), y = (-0.6, 0.8, 0).
    EXPECT_NEAR(b.vertices[4].x, 10 - 0.6, 1e-5);
    EXPECT_NEAR(b.vertices[4].y, 6 + 0.8, 1e-5);
    EXPECT_NEAR(b.vertices[4].z, -1, 1e-5);
    // OffsetY moves the unsymmetric I towards +y and the other plates towards -y.
    auto ui = Make(7, {1, 0, 10, 0, 0, 0, 0, 0, 0, 1});
    auto io = Make(0, {1, 0, 10, 0, 0, 0, 0, 0});
    Surface u, o;
    Tessellate(*ui, u, WqVector(0, 0, 0), WqVector(10, 0, 0));
    Tessellate(*io, o, WqVector(0, 0, 0), WqVector(10, 0, 0));
    EXPECT_FLOAT_EQ(u.vertices[0].y, 1.0f);
    EXPECT_FLOAT_EQ(o.vertices[0].y, -1.0f);
    // The unsymmetric bottom flange lies below the height: z from -6 to -5.
    float zmin = 1e9f;
    for (int i = 0; i < 24; ++i)
        zmin = std::min(zmin, u.vertices[i].z);
    EXPECT_FLOAT_EQ(zmin, -6.0f);
}

TEST(BeamCrossSection, RoundShapesTagsAndWinding)
{
    auto cyl = Make(3, {0, 0, 2});
    Surface shared, separate;
    Tessellate(*cyl, shared, WqVector(0, 0, 0), WqVector(10, 0, 0), false);
    Tessellate(*cyl, separate, WqVector(0, 0, 0), WqVector(10, 0, 0), true);
    EXPECT_EQ(shared.nodes, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(separate.nodes[i], (i % 4) < 2 ? 1 : 2) << i;
    // Along +x the tube runs from x = 0 to 10 at radius 1.
    for (const auto& v : shared.vertices) {
        EXPECT_NEAR(std::hypot(v.y, v.z), 1.0, 1e-5);
        EXPECT_TRUE(std::fabs(v.x) < 1e-5 || std::fabs(v.x - 10) < 1e-5);
    }
    // The cone ends in one point at the second end whatever the second diameter.
    auto cone = Make(8, {0, 0, 2, 9});
    Surface c;
    Tessellate(*cone, c, WqVector(0, 0, 0), WqVector(0, 0, 5));
    for (int i = 8; i < 16; ++i) {
        EXPECT_FLOAT_EQ(c.vertices[i].z, 5.0f);
        EXPECT_NEAR(std::hypot(c.vertices[i].x, c.vertices[i].y), 0.0, 1e-6);
    }
    // The pipe is closed by its end rings; its winding faces outwards along +z, +x and -z
    // alike (a beam along -z is turned, not reflected).
    auto pipe = Make(1, {0, 0, 4, 1});
    const WqVector ends[] = {WqVector(0, 0, 10), WqVector(10, 0, 0), WqVector(0, 0, -10)};
    double first = 0;
    for (const WqVector& end : ends) {
        Surface p;
        Tessellate(*pipe, p, WqVector(0, 0, 0), end);
        const double v = SignedVolume(p, gzn::Vector3<float>(0, 0, 0));
        if (first == 0)
            first = v;
        EXPECT_NEAR(v, first, std::fabs(first) * 1e-3) << end.x << " " << end.z;
        float zmin = 1e9f;
        for (const auto& q : p.vertices)
            zmin = std::min(zmin, q.z);
        if (end.x == 0) {
            EXPECT_NEAR(zmin, end.z < 0 ? -10 : 0, 1e-4);
        }
    }
}

TEST(BeamCrossSection, ExpansionHolderSizesAndOwnsShapes)
{
    WqFEMElementExpansions h(2);
    EXPECT_TRUE(h.Resize(3, true));
    EXPECT_EQ(h.AddCrossSection(WqBeamCrossSection::Create(3, Floats({0, 0, 1}))), 0);
    EXPECT_EQ(h.AddCrossSection(nullptr), 1);
    EXPECT_EQ(h.GetCrossSectionIndices().GetCount(), 3);
    EXPECT_EQ(h.GetCrossSectionIndices()[2], -1);
    ASSERT_NE(h.GetEccentricities(), nullptr);
    EXPECT_EQ(h.GetEccentricities()->GetCount(), 6);
    h.SetEccentricity(2, 1, WqVector(1, 2, 3));
    EXPECT_EQ((*h.GetEccentricities())[5], WqVector(1, 2, 3));
    WqFEMElementExpansions none(0);
    none.Resize(2, true);
    EXPECT_EQ(none.GetEccentricities(), nullptr);
}

} // namespace beam_cross_section_test
