#pragma once
// Builders of triangle geometry: generators add vertices and primitives (triangles, fans,
// strips, quads, quad strips, polygons); the triangle builder turns every primitive into
// triangles. The order of the indices of each triangle is kept exactly: the winding says
// which side of a face points outwards.
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/gznObject.h"
#include "LibCore/gznVector3.h"
#include "LibGeometry/gznMatrix4.h"

namespace gzn {

class GeometryBuilder : public Object
{
public:
    ~GeometryBuilder() override;

    // Appends the vertices; returns the index of the first one appended.
    virtual unsigned int addVertices(const Array<Vec3f>& vertices) = 0;
    virtual unsigned int vertexCount() const = 0;
    // Transforms the vertices first..last (inclusive) in place by M·(p, 1).
    virtual void transformVertexRange(unsigned int first, unsigned int last, const Matrix4f& matrix) = 0;

    virtual void addTriangle(unsigned int i0, unsigned int i1, unsigned int i2) = 0;
    virtual void addTriangles(const Array<int>& indices) = 0;
    virtual void addTriangles(const Array<unsigned int>& indices) = 0;
    virtual void addTriangleFan(const Array<unsigned int>& indices) = 0;
    virtual void addTriangleStrip(const Array<unsigned int>& indices) = 0;
    virtual void addTriangleByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c) = 0;
    virtual void addQuad(unsigned int i0, unsigned int i1, unsigned int i2, unsigned int i3) = 0;
    virtual void addQuads(const Array<int>& indices) = 0;
    virtual void addQuads(const Array<unsigned int>& indices) = 0;
    virtual void addQuadStrip(const Array<unsigned int>& indices) = 0;
    virtual void addQuadByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) = 0;
    // A convex polygon.
    virtual void addPolygon(const Array<unsigned int>& indices) = 0;

protected:
    GeometryBuilder() = default;
};

// Collects one vertex list and one triangle index list (three indices per triangle).
// Every primitive reaches the lists through the virtual addVertices, addTriangle and
// addQuad, so a derived builder that overrides addTriangle sees every triangle.
class GeometryBuilderTriangles : public GeometryBuilder
{
public:
    GeometryBuilderTriangles();
    ~GeometryBuilderTriangles() override;

    unsigned int addVertices(const Array<Vec3f>& vertices) override;
    unsigned int vertexCount() const override;
    void transformVertexRange(unsigned int first, unsigned int last, const Matrix4f& matrix) override;

    void addTriangle(unsigned int i0, unsigned int i1, unsigned int i2) override;
    void addTriangles(const Array<int>& indices) override;
    void addTriangles(const Array<unsigned int>& indices) override;
    void addTriangleFan(const Array<unsigned int>& indices) override;
    void addTriangleStrip(const Array<unsigned int>& indices) override;
    void addTriangleByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c) override;
    void addQuad(unsigned int i0, unsigned int i1, unsigned int i2, unsigned int i3) override;
    void addQuads(const Array<int>& indices) override;
    void addQuads(const Array<unsigned int>& indices) override;
    void addQuadStrip(const Array<unsigned int>& indices) override;
    void addQuadByVertices(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) override;
    void addPolygon(const Array<unsigned int>& indices) override;

    // Copies of the lists.
    ref<Array<Vec3f>> vertices() const;
    ref<Array<unsigned int>> triangles() const;

private:
    std::vector<Vec3f> m_vertices;
    std::vector<unsigned int> m_triangles;
};

} // namespace gzn
