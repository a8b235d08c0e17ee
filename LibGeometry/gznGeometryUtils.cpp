/*
 * Generates discs, rings with a hole, cones, boxes and oblique cylinders into a GeometryBuilder.
 * Positions are computed first and appended with addVertices, then triangles or quads are added
 * with indices offset by the index the builder returned for the first new vertex. Every ring
 * vertex comes from ringVertex, so index order runs counterclockwise seen from +z, starting at +y,
 * and the winding of each triangle decides which way it faces. The cylinders build their mantle
 * band by band between rings interpolated by ringOf. They then add caps through createDisc,
 * turning the top cap with a rotation matrix after it has been added.
 */
#include "LibGeometry/gznGeometryUtils.h"

#include <cmath>
#include <vector>

#include "LibCore/gznAssert.h"

namespace gzn {
namespace GeometryUtils {

namespace {

// Each ring divides this by numSlices, so every caller must reject numSlices below 1 before
// building a ring.
constexpr double TWO_PI = 6.283185307179586;

// Degrees to radians as the foundation's math does it: in float, in this order.
float toRadiansF(float degrees)
{
    return degrees * 3.1415927f / 180.0f;
}

// Angle 0 lies at (cx, cy + r) and angle π/2 at (cx − r, cy), so a growing angle, and with it a
// growing index, turns counterclockwise seen from +z.
Vec3f ringVertex(double radius, double angle, double centreX, double centreY, double z)
{
    return Vec3f(static_cast<float>(centreX - radius * std::sin(angle)),
                 static_cast<float>(centreY + radius * std::cos(angle)), static_cast<float>(z));
}

// Copies the positions into an Array and appends them; callers use the returned value as the index
// of the first appended vertex and offset all their triangle indices by it.
unsigned int addVertexList(const std::vector<Vec3f>& vertices, GeometryBuilder* builder)
{
    const Array<Vec3f> array(vertices);
    return builder->addVertices(array);
}

// One ring of a cylinder: numSlices vertices around (cx, cy) at height z.
std::vector<Vec3f> cylinderRing(double radius, double centreX, double centreY, double z, int numSlices)
{
    const double step = TWO_PI / numSlices;
    std::vector<Vec3f> ring;
    ring.reserve(static_cast<std::size_t>(numSlices));
    // Vertex j sits at angle j·2π/numSlices, so no duplicate of vertex 0 is made; callers close
    // the ring by pairing the last index with index 0.
    for (int j = 0; j < numSlices; ++j)
        ring.push_back(ringVertex(radius, j * step, centreX, centreY, z));
    return ring;
}

// Centre, radius and height of one ring of an oblique cylinder.
struct RingGeometry
{
    double radius;
    double centreX;
    double centreY;
    double z;
};

RingGeometry ringOf(int k, double bottomRadius, double topRadius, double height, double topOffsetX,
                    double topOffsetY, int numPolysZDir)
{
    // t runs from 0 at the bottom ring to 1 at the top: the radius is interpolated linearly, and
    // the centre and height scale with t. Example: bottom 1, top 0.5, height 2, offset (1, 0), two
    // bands, k = 1 gives t = 0.5, radius 0.75, centre (0.5, 0), z 1.
    const double t = static_cast<double>(k) / numPolysZDir;
    return RingGeometry{bottomRadius + (topRadius - bottomRadius) * t, t * topOffsetX, t * topOffsetY, t * height};
}

// The caps of both cylinders: the bottom disc as it stands (facing −z), the top disc turned
// half a revolution about x (so it faces +z) and moved to the top centre.
void cylinderCaps(double bottomRadius, double topRadius, double height, double topOffsetX, double topOffsetY,
                  int numSlices, bool closedBottom, bool closedTop, GeometryBuilder* builder)
{
    if (closedBottom)
        createDisc(bottomRadius, numSlices, builder);
    if (closedTop) {
        // The vertex counts before and after the top disc mark exactly the vertices it appended,
        // so only those are transformed.
        const unsigned int first = builder->vertexCount();
        createDisc(topRadius, numSlices, builder);
        const unsigned int end = builder->vertexCount();
        // When the disc added nothing, end − 1 would fall below first, and would wrap to the
        // largest unsigned value when both are 0, so the transform is skipped.
        if (end > first) {
            Vec3f axis(1.0f, 0.0f, 0.0f);
            // Half a turn about x maps (x, y, z) to (x, −y, −z), so the disc turns from facing −z
            // to facing +z. The rotation carries no translation, so adding to elements 12–14 puts
            // the centre at (topOffsetX, topOffsetY, height).
            Matrix4f m = rotationMatrix(axis, toRadiansF(180.0f));
            m.m[12] += static_cast<float>(topOffsetX);
            m.m[13] += static_cast<float>(topOffsetY);
            m.m[14] += static_cast<float>(height);
            // The last index of the range is inclusive, hence end − 1.
            builder->transformVertexRange(first, end - 1, m);
        }
    }
}

} // namespace

void createDisc(double radius, int numSlices, GeometryBuilder* builder)
{
    // The checks ask for at least four slices, but if a failed check lets execution go on, one to
    // three slices are still built; below one slice, or without a builder, nothing is added.
    GZN_ASSERT(numSlices >= 4);
    GZN_ASSERT(builder);
    if (!builder || numSlices < 1)
        return;
    const double step = TWO_PI / numSlices;
    std::vector<Vec3f> vertices;
    vertices.reserve(static_cast<std::size_t>(numSlices) + 1);
    // The centre comes first as index c, so ring vertex k is index c + k for k = 1..numSlices.
    vertices.push_back(Vec3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < numSlices; ++i)
        vertices.push_back(ringVertex(radius, i * step, 0.0, 0.0, 0.0));
    const unsigned int c = addVertexList(vertices, builder);
    const unsigned int n = static_cast<unsigned int>(numSlices);
    // Clockwise seen from +z: the disc faces −z.
    for (unsigned int j = 0; j < n; ++j) {
        // i walks the ring backwards from c + n down to c + 1, and next is the following ring
        // vertex, with c + n wrapping to c + 1. With c = 0 and four slices the triangles are
        // (0,1,4), (0,4,3), (0,3,2), (0,2,1).
        const unsigned int i = c + n - j;
        const unsigned int next = (i == c + n) ? c + 1 : i + 1;
        builder->addTriangle(c, next, i);
    }
}

void createDiscWithHole(double outerRadius, double innerRadius, int numSlices, GeometryBuilder* builder)
{
    GZN_ASSERT(numSlices >= 4);
    GZN_ASSERT(builder);
    if (!builder || numSlices < 1)
        return;
    const double step = TWO_PI / numSlices;
    std::vector<Vec3f> vertices;
    vertices.reserve(2 * static_cast<std::size_t>(numSlices));
    // The rings are interleaved: the inner vertex of angle i is e + 2i and the outer one is e + 2i
    // + 1.
    for (int i = 0; i < numSlices; ++i) {
        vertices.push_back(ringVertex(innerRadius, i * step, 0.0, 0.0, 0.0));
        vertices.push_back(ringVertex(outerRadius, i * step, 0.0, 0.0, 0.0));
    }
    const unsigned int e = addVertexList(vertices, builder);
    const unsigned int n = static_cast<unsigned int>(numSlices);
    for (unsigned int i = 0; i + 1 < n; ++i) {
        // f is the outer vertex of angle i + 1, so f − 3, f − 2 and f − 1 are inner i, outer i and
        // inner i + 1, and the two triangles fill the quad between angles i and i + 1. With e = 0
        // and i = 0 they are (0,3,1) and (2,3,0).
        const unsigned int f = e + 3 + 2 * i;
        builder->addTriangle(f - 3, f, f - 2);
        builder->addTriangle(f - 1, f, f - 3);
    }
    // The closing quad between the last angle and angle 0 can't use the f pattern, which would
    // step past the last vertex. With four slices it gives (0,1,7) and (0,7,6).
    builder->addTriangle(e, e + 1, e + 2 * n - 1);
    builder->addTriangle(e, e + 2 * n - 1, e + 2 * n - 2);
}

void createCone(double bottomRadius, double height, int numSlices, bool sides, bool closedBottom,
                bool singleTopVertex, GeometryBuilder* builder)
{
    // Unlike the discs there are no checks here; a null builder or fewer than one slice just adds
    // nothing.
    if (!builder || numSlices < 1)
        return;
    const double step = TWO_PI / numSlices;
    const unsigned int n = static_cast<unsigned int>(numSlices);
    std::vector<Vec3f> vertices;
    vertices.reserve(singleTopVertex ? n + 1 : 2 * static_cast<std::size_t>(n));
    for (unsigned int j = 0; j < n; ++j)
        vertices.push_back(ringVertex(bottomRadius, j * step, 0.0, 0.0, 0.0));
    const Vec3f apex(0.0f, 0.0f, static_cast<float>(height));
    // Either one shared apex, or one apex copy per slice so that side triangle j gets its own top
    // vertex h + n + j.
    const unsigned int apexCount = singleTopVertex ? 1 : n;
    for (unsigned int j = 0; j < apexCount; ++j)
        vertices.push_back(apex);
    const unsigned int h = addVertexList(vertices, builder);
    if (sides) {
        for (unsigned int j = 0; j < n; ++j) {
            // The last side wraps to ring vertex h. With four slices and one apex the sides are
            // (0,1,4), (1,2,4), (2,3,4), (3,0,4).
            const unsigned int next = (j + 1 < n) ? h + j + 1 : h;
            const unsigned int top = singleTopVertex ? h + n : h + n + j;
            builder->addTriangle(h + j, next, top);
        }
    }
    if (closedBottom)
        createDisc(bottomRadius, numSlices, builder);
}

void createBox(const Vec3f& c0, const Vec3f& c1, const Vec3f& c2, const Vec3f& c3, const Vec3f& c4,
               const Vec3f& c5, const Vec3f& c6, const Vec3f& c7, GeometryBuilder* builder)
{
    if (!builder)
        return;
    // Each quad brings its own four vertices, 24 in all. The bottom corners are reversed so that
    // face looks −z. For a bottom c0..c3 counterclockwise seen from +z, with c4..c7 above, each
    // side also winds outwards; for example (c4, c0, c1, c5) on the unit cube has normal −y.
    builder->addQuadByVertices(c0, c3, c2, c1);
    builder->addQuadByVertices(c4, c5, c6, c7);
    builder->addQuadByVertices(c4, c0, c1, c5);
    builder->addQuadByVertices(c5, c1, c2, c6);
    builder->addQuadByVertices(c6, c2, c3, c7);
    builder->addQuadByVertices(c7, c3, c0, c4);
}

void createObliqueCylinder(double bottomRadius, double topRadius, double height, double topOffsetX,
                           double topOffsetY, int numSlices, bool normalsOutwards, bool closedBottom,
                           bool closedTop, int numPolysZDir, GeometryBuilder* builder)
{
    if (!builder || numSlices < 1)
        return;
    const unsigned int n = static_cast<unsigned int>(numSlices);
    // Without a band there is no mantle (and no ring to divide by zero for); only the caps.
    if (numPolysZDir >= 1) {
        // Read only once k ≥ 1, after the first ring has set it.
        unsigned int previous = 0;
        for (int k = 0; k <= numPolysZDir; ++k) {
            const RingGeometry g =
                ringOf(k, bottomRadius, topRadius, height, topOffsetX, topOffsetY, numPolysZDir);
            // Builds numPolysZDir + 1 rings of numSlices vertices each; vertex j of the current
            // ring is current + j.
            const unsigned int current =
                addVertexList(cylinderRing(g.radius, g.centreX, g.centreY, g.z, numSlices), builder);
            if (k >= 1) {
                for (unsigned int j = 0; j < n; ++j) {
                    // The last slice pairs with vertex 0 to close the band.
                    const unsigned int j1 = (j + 1 < n) ? j + 1 : 0;
                    // The outward order is (j, j+1 below, j+1, j above); the inward order swaps
                    // each pair and so reverses the winding. Example: six slices, one band, ring
                    // bases 0 and 6 give a first quad of (0,1,7,6) and a last one of (5,0,6,11).
                    if (normalsOutwards)
                        builder->addQuad(previous + j, previous + j1, current + j1, current + j);
                    else
                        builder->addQuad(previous + j1, previous + j, current + j, current + j1);
                }
            }
            previous = current;
        }
    }
    // The caps get vertices of their own even when a mantle exists; with numPolysZDir below 1 they
    // are all that is added.
    cylinderCaps(bottomRadius, topRadius, height, topOffsetX, topOffsetY, numSlices, closedBottom, closedTop,
                 builder);
}

void createObliqueCylinderSeparateQuads(double bottomRadius, double topRadius, double height,
                                        double topOffsetX, double topOffsetY, int numSlices,
                                        bool normalsOutwards, bool closedBottom, bool closedTop,
                                        int numPolysZDir, GeometryBuilder* builder)
{
    if (!builder || numSlices < 1)
        return;
    const unsigned int n = static_cast<unsigned int>(numSlices);
    if (numPolysZDir >= 1) {
        // The rings are only computed here, never added: addQuadByVertices appends four fresh
        // vertices per quad, 4 · numSlices · numPolysZDir in all.
        RingGeometry g = ringOf(0, bottomRadius, topRadius, height, topOffsetX, topOffsetY, numPolysZDir);
        std::vector<Vec3f> lower = cylinderRing(g.radius, g.centreX, g.centreY, g.z, numSlices);
        for (int k = 0; k < numPolysZDir; ++k) {
            g = ringOf(k + 1, bottomRadius, topRadius, height, topOffsetX, topOffsetY, numPolysZDir);
            std::vector<Vec3f> upper = cylinderRing(g.radius, g.centreX, g.centreY, g.z, numSlices);
            for (unsigned int j = 0; j < n; ++j) {
                const unsigned int j1 = (j + 1 < n) ? j + 1 : 0;
                const Vec3f& p0 = lower[j];
                const Vec3f& p1 = lower[j1];
                const Vec3f& p2 = upper[j1];
                const Vec3f& p3 = upper[j];
                // The inward order walks the same four corners the other way round.
                if (normalsOutwards)
                    builder->addQuadByVertices(p0, p1, p2, p3);
                else
                    builder->addQuadByVertices(p0, p3, p2, p1);
            }
            // The upper ring becomes the lower ring of the next band, so adjacent bands use the
            // very same computed positions and meet exactly.
            lower.swap(upper);
        }
    }
    cylinderCaps(bottomRadius, topRadius, height, topOffsetX, topOffsetY, numSlices, closedBottom, closedTop,
                 builder);
}

} // namespace GeometryUtils
} // namespace gzn
