#pragma once
// Standard shapes generated into any geometry builder. The ring vertex of angle θ and
// radius r is (−r·sin θ, r·cos θ, z); the angle step is 2π / numSlices.
#include "LibCore/gznVector3.h"
#include "LibGeometry/gznGeometryBuilder.h"

namespace gzn {
namespace GeometryUtils {

// The centre, then the ring; the disc faces −z.
void createDisc(double radius, int numSlices, GeometryBuilder* builder);
// Inner and outer ring vertex per angle; with the outer radius first the ring faces −z.
void createDiscWithHole(double outerRadius, double innerRadius, int numSlices, GeometryBuilder* builder);
void createCone(double bottomRadius, double height, int numSlices, bool sides, bool closedBottom,
                bool singleTopVertex, GeometryBuilder* builder);
// c0..c3 the bottom face, c4..c7 the face above it, corner by corner.
void createBox(const Vec3f& c0, const Vec3f& c1, const Vec3f& c2, const Vec3f& c3, const Vec3f& c4,
               const Vec3f& c5, const Vec3f& c6, const Vec3f& c7, GeometryBuilder* builder);
// Rings share their vertices with the neighbouring bands.
void createObliqueCylinder(double bottomRadius, double topRadius, double height, double topOffsetX,
                           double topOffsetY, int numSlices, bool normalsOutwards, bool closedBottom,
                           bool closedTop, int numPolysZDir, GeometryBuilder* builder);
// Every quad brings its own four vertices.
void createObliqueCylinderSeparateQuads(double bottomRadius, double topRadius, double height,
                                        double topOffsetX, double topOffsetY, int numSlices,
                                        bool normalsOutwards, bool closedBottom, bool closedTop,
                                        int numPolysZDir, GeometryBuilder* builder);

} // namespace GeometryUtils
} // namespace gzn
