/*
 * Tests GeometryBuilderTriangles and the shape generators against exact index lists and vertex
 * positions. Helpers copy the builder's triangle and vertex arrays into std::vectors so they can
 * be compared. ContinueOnAssert and failedExpressions switch the global failed-assert action for a
 * scope. The first makes deliberately bad input only log, and the second makes the first failing
 * check throw so that its expression can be compared. The expected lists show how each primitive
 * is split into triangles and how each shape numbers and winds its vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibGeometry/gznGeometryBuilder.h"
#include "LibGeometry/gznGeometryUtils.h"

namespace gzn_geometry_builder_test {

using gzn::Array;
using gzn::GeometryBuilderTriangles;
using gzn::Vec3f;
using Triangles = std::vector<unsigned int>;

namespace {

Triangles trianglesOf(const GeometryBuilderTriangles& b)
{
    // Copies the index array so that whole lists compare with EXPECT_EQ and print on a mismatch.
    const gzn::ref<Array<unsigned int>> t = b.triangles();
    return Triangles(t->ptr(), t->ptr() + t->size());
}

std::vector<Vec3f> verticesOf(const GeometryBuilderTriangles& b)
{
    const gzn::ref<Array<Vec3f>> v = b.vertices();
    return std::vector<Vec3f>(v->ptr(), v->ptr() + v->size());
}

Array<unsigned int> indices(const std::vector<unsigned int>& v)
{
    return Array<unsigned int>(v);
}

// Gives 0, 1, …, n − 1; n = 0 gives an empty list.
Triangles range(unsigned int n)
{
    Triangles r(n);
    for (unsigned int i = 0; i < n; ++i)
        r[i] = i;
    return r;
}

// Failed checks are logged and execution goes on while a test runs.
class ContinueOnAssert
{
public:
    // Saves the action in force before switching, and the destructor puts it back, so the change
    // ends with the test's scope and doesn't reach later tests.
    ContinueOnAssert() : m_previous(gzn::failedAssertAction()) { gzn::setFailedAssertAction(gzn::CONTINUE); }
    ~ContinueOnAssert() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// The expression of the first failed check of the action (none when all pass).
std::vector<std::string> failedExpressions(const std::function<void()>& action)
{
    // The previous action is restored after the call, so each use stands alone and a test can call
    // this repeatedly on one builder.
    const gzn::FailedAssertAction previous = gzn::failedAssertAction();
    gzn::setFailedAssertAction(gzn::THROW);
    // The first failing check throws; the checks before it passed.
    std::vector<std::string> result;
    try {
        action();
    } catch (const std::logic_error& e) {
        const std::string text = e.what();
        const std::size_t at = text.find("Expression: ");
        // 12 is the length of "Expression: "; the expression runs from there to the end of that
        // line of the message.
        result.push_back(text.substr(at + 12, text.find('\n', at) - at - 12));
    }
    gzn::setFailedAssertAction(previous);
    return result;
}

} // namespace

TEST(GeometryBuilderTriangles, PrimitivesGiveTheirTrianglesInOrder)
{
    struct Case
    {
        const char* name;
        void (*add)(GeometryBuilderTriangles&);
        Triangles expected;
    };
    // A quad splits into (0,1,2) and (0,2,3). A strip swaps the first two indices of every second
    // triangle, and fan and polygon both fan out from the first index. A quad strip takes index
    // pairs as rungs, so rungs (0,1) and (2,3) give (0,1,3) and (0,3,2), and a seventh index
    // without a partner is dropped. Signed lists, even with repeated indices, pass through
    // unchanged.
    const Case cases[] = {
        {"quad", [](GeometryBuilderTriangles& b) { b.addQuad(0, 1, 2, 3); }, {0, 1, 2, 0, 2, 3}},
        {"strip5", [](GeometryBuilderTriangles& b) { b.addTriangleStrip(indices(range(5))); },
         {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"fan5", [](GeometryBuilderTriangles& b) { b.addTriangleFan(indices(range(5))); },
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"polygon5", [](GeometryBuilderTriangles& b) { b.addPolygon(indices(range(5))); },
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"polygon4", [](GeometryBuilderTriangles& b) { b.addPolygon(indices({7, 8, 9, 6})); },
         {7, 8, 9, 7, 9, 6}},
        {"polygon3", [](GeometryBuilderTriangles& b) { b.addPolygon(indices({5, 4, 3})); }, {5, 4, 3}},
        {"quadStrip6", [](GeometryBuilderTriangles& b) { b.addQuadStrip(indices(range(6))); },
         {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {"quadStrip7", [](GeometryBuilderTriangles& b) { b.addQuadStrip(indices(range(7))); },
         {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {"quads", [](GeometryBuilderTriangles& b) { b.addQuads(indices(range(8))); },
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"triangles", [](GeometryBuilderTriangles& b) { b.addTriangles(indices({2, 1, 0, 3, 4, 5})); },
         {2, 1, 0, 3, 4, 5}},
        {"signedTriangles",
         [](GeometryBuilderTriangles& b) { b.addTriangles(Array<int>(std::vector<int>{0, 0, 0, 1, 2, 3})); },
         {0, 0, 0, 1, 2, 3}},
    };
    // SCOPED_TRACE names the case in any failure, since all cases run in one loop of one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBuilderTriangles b;
        c.add(b);
        EXPECT_EQ(trianglesOf(b), c.expected);
    }
}

TEST(GeometryBuilderTriangles, ShortAndRaggedIndexListsAddWholePrimitivesOnly)
{
    // Every list here breaks a size check, so the checks must only log for the calls to go on.
    ContinueOnAssert continueOnAssert;
    // With fewer than three indices no primitive can be formed (addQuads needs four), so all six
    // calls leave the list empty.
    for (unsigned int n : {0u, 1u, 2u}) {
        GeometryBuilderTriangles b;
        b.addTriangleFan(indices(range(n)));
        b.addTriangleStrip(indices(range(n)));
        b.addPolygon(indices(range(n)));
        b.addQuadStrip(indices(range(n)));
        b.addQuads(indices(range(n)));
        b.addTriangles(indices(range(n)));
        EXPECT_TRUE(trianglesOf(b).empty()) << n;
    }
    GeometryBuilderTriangles b;
    // Seven indices hold two whole triangles; the seventh index is dropped.
    b.addTriangles(indices(range(7)));
    EXPECT_EQ(trianglesOf(b), (Triangles{0, 1, 2, 3, 4, 5}));

    // A negative index names no vertex: that triangle is reported and left out.
    GeometryBuilderTriangles s;
    s.addTriangles(Array<int>(std::vector<int>{0, -1, 2, 3, 4, 5}));
    EXPECT_EQ(trianglesOf(s), (Triangles{3, 4, 5}));
}

TEST(GeometryBuilderTriangles, ChecksReportTheirExpressions)
{
    GeometryBuilderTriangles b;
    // Only the first failed check comes back, because THROW ends the call there.
    EXPECT_EQ(failedExpressions([&] { b.addTriangles(indices(range(7))); }),
              std::vector<std::string>{"numIndices % 3 == 0"});
    EXPECT_EQ(failedExpressions([&] { b.addTriangleFan(indices(range(2))); }),
              std::vector<std::string>{"numIndices >= 3"});
    EXPECT_EQ(failedExpressions([&] { b.addQuadStrip(indices(range(5))); }),
              std::vector<std::string>{"numIndices % 2 == 0"});
    EXPECT_EQ(failedExpressions([&] { b.addQuads(indices(range(3))); }),
              std::vector<std::string>{"numIndices >= 4"});
    // A repeated index makes a degenerate triangle but breaks no check.
    EXPECT_TRUE(failedExpressions([&] { b.addTriangles(Array<int>(std::vector<int>{0, 0, 0})); }).empty());
}

TEST(GeometryBuilderTriangles, VerticesAndTransforms)
{
    GeometryBuilderTriangles b;
    // The triangle appends vertices 0–2 and the quad vertices 3–6, and each gives triangles over
    // its own new indices.
    b.addTriangleByVertices(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0));
    b.addQuadByVertices(Vec3f(0, 0, 1), Vec3f(1, 0, 1), Vec3f(1, 1, 1), Vec3f(0, 1, 1));
    EXPECT_EQ(b.vertexCount(), 7u);
    EXPECT_EQ(trianglesOf(b), (Triangles{0, 1, 2, 3, 4, 5, 3, 5, 6}));

    // Identity with element 0 set to 2 scales x by 2, and element 12 set to 10 moves x by 10, so x
    // becomes 2x + 10.
    gzn::Matrix4f move = gzn::Matrix4f::identity();
    move.m[12] = 10.0f;
    move.m[0] = 2.0f;
    // The range is inclusive: vertex 1 (x 1) becomes 12, and vertex 2 (x 0) becomes 10 with y
    // unchanged. Vertices 0 and 4 lie outside the range.
    b.transformVertexRange(1, 2, move);
    b.transformVertexRange(5, 4, move);  // last below first: nothing
    const std::vector<Vec3f> v = verticesOf(b);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[1].x, 12.0f);
    EXPECT_EQ(v[2].x, 10.0f);
    EXPECT_EQ(v[2].y, 1.0f);
    EXPECT_EQ(v[4].x, 1.0f);
}

TEST(GeometryUtils, DiscRingsAndTriangleOrder)
{
    GeometryBuilderTriangles b;
    // Four slices: the centre is at index 0, angle 0 at (0, 1) and angle π/2 at (−1, 0).
    gzn::GeometryUtils::createDisc(1.0, 4, &b);
    const std::vector<Vec3f> v = verticesOf(b);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_NEAR(v[1].x, 0.0f, 1e-6);
    EXPECT_NEAR(v[1].y, 1.0f, 1e-6);
    EXPECT_NEAR(v[2].x, -1.0f, 1e-6);
    EXPECT_NEAR(v[2].y, 0.0f, 1e-6);
    EXPECT_EQ(trianglesOf(b), (Triangles{0, 1, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1}));

    GeometryBuilderTriangles h;
    // The rings are interleaved: even indices are inner (radius 1), odd ones outer (radius 2).
    gzn::GeometryUtils::createDiscWithHole(2.0, 1.0, 4, &h);
    EXPECT_EQ(verticesOf(h).size(), 8u);
    EXPECT_NEAR(verticesOf(h)[0].y, 1.0f, 1e-6);  // inner first
    EXPECT_NEAR(verticesOf(h)[1].y, 2.0f, 1e-6);
    EXPECT_EQ(trianglesOf(h), (Triangles{0, 3, 1, 2, 3, 0, 2, 5, 3, 4, 5, 2, 4, 7, 5, 6, 7, 4, 0, 1, 7, 0, 7, 6}));

    // The null builder fails the builder check; CONTINUE lets the call return instead of stopping.
    ContinueOnAssert continueOnAssert;
    gzn::GeometryUtils::createDisc(1.0, 4, nullptr);  // nothing to do, no crash
}

TEST(GeometryUtils, ConeAndBox)
{
    GeometryBuilderTriangles cone;
    // Sides only, with one apex: 4 ring vertices plus apex index 4 at z = height.
    gzn::GeometryUtils::createCone(1.0, 2.0, 4, true, false, true, &cone);
    EXPECT_EQ(verticesOf(cone).size(), 5u);
    EXPECT_EQ(verticesOf(cone)[4].z, 2.0f);
    EXPECT_EQ(trianglesOf(cone), (Triangles{0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}));

    GeometryBuilderTriangles split;
    // One apex per slice gives 4 + 4 vertices, and the bottom disc adds 5 more. Side j uses apex 4
    // + j, and the disc's first triangle is (centre 8, 9, 12).
    gzn::GeometryUtils::createCone(1.0, 2.0, 4, true, true, false, &split);
    EXPECT_EQ(verticesOf(split).size(), 8u + 5u);
    const Triangles t = trianglesOf(split);
    EXPECT_EQ(Triangles(t.begin(), t.begin() + 12), (Triangles{0, 1, 4, 1, 2, 5, 2, 3, 6, 3, 0, 7}));
    EXPECT_EQ(Triangles(t.begin() + 12, t.begin() + 15), (Triangles{8, 9, 12}));

    GeometryBuilderTriangles box;
    const Vec3f c[8] = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(1, 1, 0), Vec3f(0, 1, 0),
                        Vec3f(0, 0, 1), Vec3f(1, 0, 1), Vec3f(1, 1, 1), Vec3f(0, 1, 1)};
    gzn::GeometryUtils::createBox(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], &box);
    const std::vector<Vec3f> v = verticesOf(box);
    // Six quads added by vertices give 24 vertices and 12 triangles.
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(trianglesOf(box).size(), 36u);
    // The bottom face (c0, c3, c2, c1) faces −z: its first triangle's normal points down.
    const Vec3f a = v[0], bb = v[1], cc = v[2];
    // This is the z of (v1 − v0) × (v2 − v0); with c0 = (0,0,0), c3 = (0,1,0) and c2 = (1,1,0) it
    // is 0·1 − 1·1 = −1.
    const float nz = (bb.x - a.x) * (cc.y - a.y) - (bb.y - a.y) * (cc.x - a.x);
    EXPECT_LT(nz, 0.0f);
    EXPECT_EQ(v[1].y, 1.0f);  // c3
    EXPECT_EQ(v[4].z, 1.0f);  // second face starts with c4
}

TEST(GeometryUtils, CylindersShareOrSplitTheirVertices)
{
    GeometryBuilderTriangles b;
    // Six slices, one band, no caps: two rings of 6 and six quads, i.e. 36 indices.
    gzn::GeometryUtils::createObliqueCylinder(1.0, 1.0, 2.0, 0.0, 0.0, 6, true, false, false, 1, &b);
    EXPECT_EQ(verticesOf(b).size(), 12u);
    const Triangles t = trianglesOf(b);
    ASSERT_EQ(t.size(), 6u * 6u);
    EXPECT_EQ(Triangles(t.begin(), t.begin() + 6), (Triangles{0, 1, 7, 0, 7, 6}));
    EXPECT_EQ(Triangles(t.end() - 6, t.end()), (Triangles{5, 0, 6, 5, 6, 11}));

    GeometryBuilderTriangles inwards;
    // Four slices and two bands give three rings of four vertices; v[4] is vertex 0 of the middle
    // ring.
    gzn::GeometryUtils::createObliqueCylinder(1.0, 0.5, 2.0, 1.0, 0.0, 4, false, false, false, 2, &inwards);
    const std::vector<Vec3f> v = verticesOf(inwards);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[4].x, 0.5f, 1e-6);       // middle ring centre (0.5, 0) radius 0.75, angle 0
    EXPECT_NEAR(v[4].y, 0.75f, 1e-6);
    EXPECT_NEAR(v[4].z, 1.0f, 1e-6);
    const Triangles ti = trianglesOf(inwards);
    // Inward winding: the first quad (1,0,4,5) splits into (1,0,4) and (1,4,5).
    EXPECT_EQ(Triangles(ti.begin(), ti.begin() + 6), (Triangles{1, 0, 4, 1, 4, 5}));

    GeometryBuilderTriangles capped;
    gzn::GeometryUtils::createObliqueCylinder(1.0, 0.5, 2.0, 1.0, 3.0, 4, true, true, true, 1, &capped);
    const std::vector<Vec3f> cv = verticesOf(capped);
    // 8 ring vertices, then the bottom disc (5) and the top disc (5), whose centre is index 13.
    ASSERT_EQ(cv.size(), 8u + 5u + 5u);
    // Top cap: centre moved to (1, 3, 2), ring turned about x (y mirrored).
    EXPECT_NEAR(cv[13].x, 1.0f, 1e-6);
    EXPECT_NEAR(cv[13].y, 3.0f, 1e-6);
    EXPECT_NEAR(cv[13].z, 2.0f, 1e-6);
    // The top ring vertex at angle 0, (0, 0.5, 0), is turned to (0, −0.5, 0) and then moved,
    // giving y = 2.5.
    EXPECT_NEAR(cv[14].y, 3.0f - 0.5f, 1e-6);
    EXPECT_NEAR(cv[14].z, 2.0f, 1e-5);

    GeometryBuilderTriangles separate;
    gzn::GeometryUtils::createObliqueCylinderSeparateQuads(1.0, 1.0, 1.0, 0.0, 0.0, 4, true, false, false, 1,
                                                           &separate);
    // Four quads of four vertices each: no vertex is shared.
    EXPECT_EQ(verticesOf(separate).size(), 16u);
    const Triangles ts = trianglesOf(separate);
    EXPECT_EQ(Triangles(ts.begin(), ts.begin() + 6), (Triangles{0, 1, 2, 0, 2, 3}));
    const std::vector<Vec3f> sv = verticesOf(separate);
    // sv[1] is lower[1] as p1 of quad 0, and sv[4] is lower[1] again as p0 of quad 1.
    EXPECT_EQ(sv[1].x, sv[4].x);  // neighbouring quads meet exactly
    // Quad 3 pairs slice 3 with slice 0, so its vertex 13 is lower[0], the same point as vertex 0.
    EXPECT_EQ(sv[13].y, sv[0].y); // the last quad closes on the first angle

    GeometryBuilderTriangles flat;
    // numPolysZDir 0 skips the mantle, so only the bottom disc, a centre plus four, is added.
    gzn::GeometryUtils::createObliqueCylinder(1.0, 1.0, 1.0, 0.0, 0.0, 4, true, true, false, 0, &flat);
    EXPECT_EQ(verticesOf(flat).size(), 5u);  // no band: only the bottom cap
}

} // namespace gzn_geometry_builder_test
