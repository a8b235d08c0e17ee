#pragma once
// Small 3D vectors: gzn::Vector3<float> elements of geometry arrays, gzn::Vec3d for points.

namespace gzn {

template <typename T>
struct Vector3 {
    T x, y, z;

    Vector3() : x(0), y(0), z(0) {}
    Vector3(T vx, T vy, T vz) : x(vx), y(vy), z(vz) {}

    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
};

using Vec3d = Vector3<double>;

} // namespace gzn
