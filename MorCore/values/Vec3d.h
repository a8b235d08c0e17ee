#pragma once
// A 3D point of doubles.
#include <cfloat>

namespace mor {

struct Vec3d
{
    constexpr Vec3d() : x(0.0), y(0.0), z(0.0) {}
    constexpr Vec3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    bool operator==(const Vec3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3d& o) const { return !(*this == o); }

    double x;
    double y;
    double z;
};

// All three components equal to the largest finite double.
inline constexpr Vec3d UNDEFINED_VEC3D(DBL_MAX, DBL_MAX, DBL_MAX);

} // namespace mor
