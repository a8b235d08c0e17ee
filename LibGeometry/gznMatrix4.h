#pragma once
// A 4x4 float matrix stored column by column (element k is row k mod 4 of column k div 4),
// the translation in elements 12, 13 and 14.
#include "LibCore/gznVector3.h"

namespace gzn {

// The vertex type of triangle geometry.
using Vec3f = Vector3<float>;

struct Matrix4f
{
    float m[16];

    static Matrix4f identity();
};

// The right-handed rotation by `angle` radians about `axis`. The axis is normalised in
// place first. No translation.
Matrix4f rotationMatrix(Vec3f& axis, float angle);

} // namespace gzn
