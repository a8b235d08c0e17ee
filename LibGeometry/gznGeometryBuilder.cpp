/*
 * Builds triangle meshes. A 4x4 matrix helper uses column-major storage, with translation in
 * elements 12 to 14. GeometryBuilderTriangles gathers vertices in one list and triangle indices in
 * another. Every composite primitive (triangle lists, fans, strips, quads, quad strips, polygons)
 * is broken into calls to addTriangle or addQuad, so the index order of each piece keeps the
 * caller's winding. vertices and triangles hand the lists out as new Array objects.
 */
#include "LibGeometry/gznGeometryBuilder.h"

#include <cmath>

#include "LibCore/gznAssert.h"

namespace gzn {

Matrix4f Matrix4f::identity()
{
    // Zero-initialised first, so only the diagonal elements 0, 5, 10 and 15 need setting.
    Matrix4f r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Rotation by angle radians about axis. The caller's axis is normalised in place; a zero-length
// axis is left unchanged.
Matrix4f rotationMatrix(Vec3f& axis, float angle)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length > 0.0f) {
        axis.x /= length;
        axis.y /= length;
        axis.z /= length;
    }
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    Matrix4f r{};
    // Axis-angle rotation with t = 1 - cos. For axis z and angle pi/2, m[0] = 0, m[1] = 1, m[4] =
    // -1, so the x axis maps to the y axis.
    r.m[0] = x * x * t + c;
    r.m[1] = x * y * t + z * s;
    r.m[2] = x * z * t - y * s;
    r.m[4] = x * y * t - z * s;
    r.m[5] = y * y * t + c;
    r.m[6] = y * z * t + x * s;
    r.m[8] = x * z * t + y * s;
    r.m[9] = y * z * t - x * s;
    r.m[10] = z * z * t + c;
    r.m[15] = 1.0f;
    return r;
}

GeometryBuilder::~GeometryBuilder() = default;

GeometryBuilderTriangles::GeometryBuilderTriangles() = default;

GeometryBuilderTriangles::~GeometryBuilderTriangles() = default;

unsigned int GeometryBuilderTriangles::addVertices(const Array<Vec3f>& vertices)
{
    // The current count becomes the index of the first appended vertex: with 5 vertices and 3
    // appended, it returns 5 and the new ones are 5 to 7. An empty array appends nothing and still
    // returns the count.
    const unsigned int first = static_cast<unsigned int>(m_vertices.size());
    const std::size_t n = static_cast<std::size_t>(vertices.size());
    if (n > 0) {
        const Vec3f* p = vertices.ptr();
        m_vertices.insert(m_vertices.end(), p, p + n);
    }
    return first;
}

unsigned int GeometryBuilderTriangles::vertexCount() const
{
    return static_cast<unsigned int>(m_vertices.size());
}

void GeometryBuilderTriangles::transformVertexRange(unsigned int first, unsigned int last, const Matrix4f& matrix)
{
    // An empty range (last before first) is no error and changes nothing.
    if (last < first)
        return;
    const unsigned int count = vertexCount();
    GZN_ASSERT(first < count);
    GZN_ASSERT(last < count);
    // When assertions do not stop execution, a start beyond the list is ignored and an end beyond
    // it is clamped to the last vertex.
    if (first >= count)
        return;
    if (last >= count)
        last = count - 1;
    const float* m = matrix.m;
    for (unsigned int i = first; i <= last; ++i) {
        // The old point is copied first because all three new coordinates read its old x, y and z.
        const Vec3f p = m_vertices[i];
        // The point is used with w = 1: elements 12 to 14 add the translation, and the fourth row
        // is ignored with no division by w.
        m_vertices[i] = Vec3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                              m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    }
}

void GeometryBuilderTriangles::addTriangle(unsigned int i0, unsigned int i1, unsigned int i2)
{
    // Indices are not checked against the vertex count here.
    m_triangles.push_back(i0);
    m_triangles.push_back(i1);
    m_triangles.push_back(i2);
}

void GeometryBuilderTriangles::addTriangles(const Array<int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 3);
    GZN_ASSERT(numIndices % 3 == 0);
    // Integer division drops trailing indices that do not fill a triangle: 7 indices give 2
    // triangles.
    const std::size_t numTriangles = numIndices / 3;
    GZN_ASSERT(numTriangles >= 1);
    GZN_ASSERT(3*numTriangles == numIndices);
    const int* p = indices.ptr();
    for (std::size_t k = 0; k < numTriangles; ++k) {
        const int i0 = p[3 * k];
        const int i1 = p[3 * k + 1];
        const int i2 = p[3 * k + 2];
        // A negative index can never name a vertex: the triangle is reported and left out.
        GZN_ASSERT(i0 >= 0 && i1 >= 0 && i2 >= 0);
        if (i0 < 0 || i1 < 0 || i2 < 0)
            continue;
        addTriangle(static_cast<unsigned int>(i0), static_cast<unsigned int>(i1), static_cast<unsigned int>(i2));
    }
}

void GeometryBuilderTriangles::addTriangles(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 3);
    GZN_ASSERT(numIndices % 3 == 0);
    const std::size_t numTriangles = numIndices / 3;
    GZN_ASSERT(numTriangles >= 1);
    GZN_ASSERT(3*numTriangles == numIndices);
    const unsigned int* p = indices.ptr();
    for (std::size_t k = 0; k < numTriangles; ++k)
        addTriangle(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
}

void GeometryBuilderTriangles::addTriangleFan(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 3);
    // Guards the unsigned numIndices - 2 against wrapping; with exactly 2 indices, no triangle is
    // made.
    if (numIndices < 2)
        return;
    const std::size_t numTriangles = numIndices - 2;
    GZN_ASSERT(numTriangles >= 1);
    const unsigned int* p = indices.ptr();
    // Every triangle shares the first index: [0,1,2,3] gives (0,1,2) and (0,2,3).
    for (std::size_t k = 0; k < numTriangles; ++k)
        addTriangle(p[0], p[k + 1], p[k + 2]);
}

void GeometryBuilderTriangles::addTriangleStrip(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 3);
    if (numIndices < 2)
        return;
    const std::size_t numTriangles = numIndices - 2;
    GZN_ASSERT(numTriangles >= 1);
    const unsigned int* p = indices.ptr();
    // Odd triangles swap their first two indices so all keep the winding of the first.
    for (std::size_t k = 0; k < numTriangles; ++k) {
        // [0,1,2,3] gives (0,1,2), then (2,1,3) for k = 1.
        if (k % 2 == 0)
            addTriangle(p[k], p[k + 1], p[k + 2]);
        else
            addTriangle(p[k + 1], p[k], p[k + 2]);
    }
}

void GeometryBuilderTriangles::addTriangleByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c)
{
    const std::vector<Vec3f> corners{a, b, c};
    // Three fresh vertices are appended for each call, never shared with existing ones.
    const Array<Vec3f> vertices(corners);
    const unsigned int first = addVertices(vertices);
    addTriangle(first, first + 1, first + 2);
}

void GeometryBuilderTriangles::addQuad(unsigned int i0, unsigned int i1, unsigned int i2, unsigned int i3)
{
    addTriangle(i0, i1, i2);
    // Split along the i0-i2 diagonal; both halves keep the quad's winding.
    addTriangle(i0, i2, i3);
}

void GeometryBuilderTriangles::addQuads(const Array<int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 4);
    GZN_ASSERT(numIndices % 4 == 0);
    const std::size_t numQuads = numIndices / 4;
    GZN_ASSERT(numQuads >= 1);
    GZN_ASSERT(4*numQuads == numIndices);
    const int* p = indices.ptr();
    for (std::size_t k = 0; k < numQuads; ++k) {
        const int i0 = p[4 * k];
        const int i1 = p[4 * k + 1];
        const int i2 = p[4 * k + 2];
        const int i3 = p[4 * k + 3];
        GZN_ASSERT(i0 >= 0 && i1 >= 0 && i2 >= 0 && i3 >= 0);
        if (i0 < 0 || i1 < 0 || i2 < 0 || i3 < 0)
            continue;
        addQuad(static_cast<unsigned int>(i0), static_cast<unsigned int>(i1), static_cast<unsigned int>(i2),
                static_cast<unsigned int>(i3));
    }
}

void GeometryBuilderTriangles::addQuads(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 4);
    GZN_ASSERT(numIndices % 4 == 0);
    const std::size_t numQuads = numIndices / 4;
    GZN_ASSERT(numQuads >= 1);
    GZN_ASSERT(4*numQuads == numIndices);
    const unsigned int* p = indices.ptr();
    for (std::size_t k = 0; k < numQuads; ++k)
        addQuad(p[4 * k], p[4 * k + 1], p[4 * k + 2], p[4 * k + 3]);
}

void GeometryBuilderTriangles::addQuadStrip(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 4);
    GZN_ASSERT(numIndices % 2 == 0);
    if (numIndices < 2)
        return;
    // Indices come in pairs across the strip, and an odd last index is ignored: 6 indices give 2
    // quads.
    const std::size_t numQuads = (numIndices - 2) / 2;
    GZN_ASSERT(numQuads >= 1);
    const unsigned int* p = indices.ptr();
    for (std::size_t k = 0; k < numQuads; ++k)
        addQuad(p[2 * k], p[2 * k + 1], p[2 * k + 3], p[2 * k + 2]);
}

void GeometryBuilderTriangles::addQuadByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d)
{
    const std::vector<Vec3f> corners{a, b, c, d};
    const Array<Vec3f> vertices(corners);
    const unsigned int first = addVertices(vertices);
    addQuad(first, first + 1, first + 2, first + 3);
}

void GeometryBuilderTriangles::addPolygon(const Array<unsigned int>& indices)
{
    const std::size_t numIndices = static_cast<std::size_t>(indices.size());
    GZN_ASSERT(numIndices >= 3);
    if (numIndices < 3)
        return;
    const unsigned int* p = indices.ptr();
    if (numIndices == 3) {
        addTriangle(p[0], p[1], p[2]);
    } else if (numIndices == 4) {
        // Four indices go through addQuad so a builder overriding it sees the quad.
        addQuad(p[0], p[1], p[2], p[3]);
    } else {
        // More than four indices form a fan from the first: 5 indices give (0,1,2), (0,2,3),
        // (0,3,4).
        for (std::size_t k = 0; k + 2 < numIndices; ++k)
            addTriangle(p[0], p[k + 1], p[k + 2]);
    }
}

ref<Array<Vec3f>> GeometryBuilderTriangles::vertices() const
{
    // Each call allocates a new Array built from the current vertex list.
    return ref<Array<Vec3f>>(new Array<Vec3f>(m_vertices));
}

ref<Array<unsigned int>> GeometryBuilderTriangles::triangles() const
{
    return ref<Array<unsigned int>>(new Array<unsigned int>(m_triangles));
}

} // namespace gzn
