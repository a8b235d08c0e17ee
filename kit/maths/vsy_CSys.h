#pragma once
// A local coordinate system of the kinds analysis programs define: an origin, an
// orientation (three axes) and a type that says how the three local coordinates (u, v, w)
// of a point are read:
//   1 rectangular                 (x, y, z)
//   2 cylindrical                 (radius, azimuth, z)
//   3 spherical with elevation    (radius, azimuth, elevation above the x-y plane)
//   4 spherical with polar angle  (radius, polar angle from z, azimuth)
//   5 toroidal                    (minor radius, angle about z, angle about the ring);
//                                 the ring has the major radius in the x-y plane
//   6 cylindrical, axial first    (z, angle from y towards x, radius)
// Points convert between local and global coordinates; the local axes at a point give the
// directions into which vector and tensor results are transformed. Angles are radians
// unless the caller's degrees flag is set.
//
// The orientation is nine doubles by rows: row 0 is the local x axis, row 1 the local y
// axis, row 2 the local z axis, each in global coordinates. A new system is type 1 at the
// global origin with the identity orientation and major radius 1.0. Types outside 1..6
// are kept; they map every local point to the origin and every global point to (0, 0, 0).
//
// Single-precision outputs store magnitudes not above 1e-37 as 0.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vsy_CSys
{
    int ierr;
    int type;
    double origin[3];
    double orientation[9];
    double radius; // major radius of the toroidal type
};

vsy_CSys* vsy_CSysBegin();
void vsy_CSys_Construct(vsy_CSys* csys);
void vsy_CSysEnd(vsy_CSys* csys);

// Type, the global origin and the identity orientation (the radius is kept).
void vsy_CSysSetType(vsy_CSys* csys, int type);
// Type, origin and the identity orientation.
void vsy_CSysSetTypeOrigin(vsy_CSys* csys, int type, const double* origin);
void vsy_CSysSetMatrix(vsy_CSys* csys, int type, const double* origin, const double* orientation);
// The same from single-precision values.
void vsy_CSysSetRecord(vsy_CSys* csys, int type, const float* origin, const float* orientation);
// Type and origin; the orientation is the frame of the given kind (0..4, as
// vsy_FrameFromPoints) from the origin and the two points. A kind outside 0..4 reports
// SYS_ERROR_ENUM and changes nothing; points that define no frame report SYS_ERROR_COMPUTE
// and leave the identity orientation.
void vsy_CSysSetPoints(vsy_CSys* csys, int kind, int type, const double* origin, const double* p1,
                       const double* p2);
// Type 1: the global origin, x' along p1 and p2 in the x'-y' plane; other types: the origin
// at p1 and local z along p2 - p1. Points that define no axis report SYS_ERROR_COMPUTE and
// leave the identity orientation.
void vsy_CSysSetAxis(vsy_CSys* csys, int type, const double* p1, const double* p2);
void vsy_CSysSetRadius(vsy_CSys* csys, double radius);
// Turns the orientation by angle (radians, right-handed) about its own axis 1, 2 or 3:
// about axis 3 the new x is cos x + sin y. This is the additional rotation of an Abaqus
// orientation (90 degrees about local 3 take local x onto the former local y). Other axis
// numbers leave it unchanged.
void vsy_CSysRotate(vsy_CSys* csys, double angle, int axis);

void vsy_CSysGet(const vsy_CSys* csys, int* type, double* origin, double* orientation);
void vsy_CSysGetf(const vsy_CSys* csys, int* type, float* origin, float* orientation);

// Local point (u, v, w) to its global point; degrees: the angles are in degrees.
void vsy_CSysToGlobal(const vsy_CSys* csys, int degrees, const double* local, double* global);
void vsy_CSysToGlobalf(const vsy_CSys* csys, int degrees, const float* local, float* global);
// Global point to local coordinates; angles that a point does not determine (on an axis,
// at the origin, on the ring) are 0; azimuths of types 2, 3 and 6 lie in [0, 2 pi).
void vsy_CSysFromGlobal(const vsy_CSys* csys, int degrees, const double* global, double* local);
// The three local unit directions at the global point (the directions in which its local
// coordinates grow), as rows in global coordinates. Where the curvilinear directions are
// undefined (on the axis of types 2, 5 and 6, at the origin of types 3 and 4, on the ring
// of type 5) the orientation itself; on the z axis of types 3 and 4 the directions of
// azimuth 0.
void vsy_CSysLocalBasis(const vsy_CSys* csys, const double* point, double* matrix);
void vsy_CSysLocalBasisf(const vsy_CSys* csys, const float* point, float* matrix);
