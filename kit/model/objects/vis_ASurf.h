#pragma once
// An analytic (rigid or contact) surface of a model. Types (vis_ASurfDef):
//   1 segments         points and line/arc/parabola segments, one real parameter
//   2 SEGMENT_RULE     segments ruled along a direction: points a, b, c and the parameter
//   3 SEGMENT_REV      segments revolved: points a, b, c and the parameter
//   4 PLANE            points a, b, c, length, width
//   5 BOX              points a, b, c, length, width, height
//   6 SPHERE           centre, radius
//   7 CYLINDER         points a, b, c, radius, height
//   8 CONE             a, b, c, r1, r2, height: no surface takes this type, so the cone
//                      setter and getter always answer "type not CONE"
//   9 facets           points and triangular or quadrilateral facets
//  10 NURBS            points, NURBS curves and surfaces, trim loops
// The points a, b, c give the surface's local system: a the origin, b - a and c - a span
// its first plane; they must be distinct and not collinear.
//
// Storage: points, segments, facets and NURBS entries live in an owned connectivity
// (double precision): point i is node i, segment i and facet i element i (the segment type
// as element association 37, the facet type derived back from the shape), NURBS entries
// and trim loops take elements in the order they are stored (a key table maps (entry, 0)
// to the entry's element, (entry, 1) to its trim words and (loop, 2) to a trim loop). A
// NURBS entry's element holds its control point ids and the associations 0 kind, 1 first
// control value, 2 first knot (0-based positions in the owned stores), 3 nu, 4 ku, 5 nv,
// 6 kv, 7 trim-word count.
//
// Segment types: 1 line (2 point ids), 2 circular arc, 3 parabola (3 each). Facet types:
// 1 triangle of 3 points, 2 of 6, 3 quadrilateral of 4, 4 of 8. NURBS kinds: 1 curve with
// nu control points of order ku (nu + ku knots), 2 surface with nu x nv control points of
// orders ku, kv (nu + ku + nv + kv knots) and optional trim words.
//
// Points, segments, facets and NURBS entries are set with ids 1, 2, 3, ... in order after
// vis_ASurfDef, which starts a definition afresh. Failures (nothing is stored) are reported
// under the operation's name: SYS_ERROR_ENUM "type= %d"; SYS_ERROR_OPERATION "type not
// PLANE" (BOX, CYLINDER, CONE, SPHERE, SEGMENT_RULE, SEGMENT_REV) and "Invalid type";
// SYS_ERROR_VALUE "length= %e" (width, height, radius; "r1= %e, r2= %e"), "a = b", "a = c",
// "a-b is parallel to a-c", "id= %d not in strict ascending order", "id= %d not defined",
// "id= %d"; NURBS sizes outside 1 .. 16,777,216 control points: SYS_ERROR_VALUE
// "nu= %d, ku= %d, nv= %d, kv= %d" (trim counts: "ntrim= %d", "n= %d").
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.

#include "kit/model/objects/vis_Object.h"

struct vis_Connect;
struct vsy_DblVec;
struct vsy_IntVHash;

enum {
    VIS_ASURF_SEGMENT = 1,
    VIS_ASURF_SEGMENT_RULE = 2,
    VIS_ASURF_SEGMENT_REV = 3,
    VIS_ASURF_PLANE = 4,
    VIS_ASURF_BOX = 5,
    VIS_ASURF_SPHERE = 6,
    VIS_ASURF_CYLINDER = 7,
    VIS_ASURF_CONE = 8,
    VIS_ASURF_FACET = 9,
    VIS_ASURF_NURBS = 10
};

struct vis_ASurf
{
    int ierr;
    int type; // 0 before definition
    char* name;
    int npoint;
    int nsegment;
    int nnurbs;
    int ntrim;
    int nfacet;
    vis_Connect* connect; // owned; types 1-3, 9, 10
    int nctrl;            // control values stored so far
    int nknot;            // knots stored so far
    vsy_DblVec* ctrl;     // owned; type 10 (indexed from 0)
    vsy_DblVec* knots;    // owned; type 10 (indexed from 0)
    double param;
    double abc[9];
    double length;
    double width;
    double height;
    double radius; // cylinder and sphere, or r1 of a cone
    double r2;
    double centre[3];
    vsy_IntVHash* keys; // owned; type 10
    int lastelem;
    int maxorder;
};

vis_ASurf* vis_ASurfBegin();
void vis_ASurf_Construct(vis_ASurf* asurf);
void vis_ASurf_Destruct(vis_ASurf* asurf);
void vis_ASurfEnd(vis_ASurf* asurf);
// Releases everything held and sets the type (1..10 but 8).
void vis_ASurfDef(vis_ASurf* asurf, int type);
void vis_ASurfGetType(vis_ASurf* asurf, int* type);
void vis_ASurfSetName(vis_ASurf* asurf, const char* name);
// At most 80 characters and the terminator; the empty text when none.
void vis_ASurfGetName(vis_ASurf* asurf, char* name);
void vis_ASurfNumPoint(vis_ASurf* asurf, int* n);
void vis_ASurfNumSegment(vis_ASurf* asurf, int* n);
void vis_ASurfNumFacet(vis_ASurf* asurf, int* n);
void vis_ASurfNumNURBS(vis_ASurf* asurf, int* n);
void vis_ASurfNumTrim(vis_ASurf* asurf, int* n);
// The largest NURBS order stored.
void vis_ASurfGetNURBSOrder(vis_ASurf* asurf, int* order);

// Points (types 1-3, 9, 10).
void vis_ASurfSetPointdv(vis_ASurf* asurf, int id, const double xyz[3]);
void vis_ASurfSetPoint(vis_ASurf* asurf, int id, const float xyz[3]);
void vis_ASurfGetPointdv(vis_ASurf* asurf, int id, double xyz[3]);

// Segments (types 1-3): 2 point ids for type 1, 3 for types 2 and 3.
void vis_ASurfSegSegment(vis_ASurf* asurf, int id, int type, const int* ids);
void vis_ASurfGetSegment(vis_ASurf* asurf, int id, int* type, int* ids);
void vis_ASurfSetSegmentParam(vis_ASurf* asurf, double value);
void vis_ASurfGetSegmentParam(vis_ASurf* asurf, double* value);
void vis_ASurfSetSegmentRuledv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3]);
void vis_ASurfSetSegmentRule(vis_ASurf* asurf, const float a[3], const float b[3], const float c[3]);
void vis_ASurfGetSegmentRuledv(vis_ASurf* asurf, double a[3], double b[3], double c[3]);
void vis_ASurfSetSegmentRevdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3]);
void vis_ASurfSetSegmentRev(vis_ASurf* asurf, const float a[3], const float b[3], const float c[3]);
void vis_ASurfGetSegmentRevdv(vis_ASurf* asurf, double a[3], double b[3], double c[3]);

// Primitive shapes. A setter checks the type, the dimensions (each above 0, in the order
// listed) and then the points.
void vis_ASurfSetPlanedv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double length,
                         double width);
void vis_ASurfGetPlanedv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* length, double* width);
void vis_ASurfSetBoxdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double length,
                       double width, double height);
void vis_ASurfGetBoxdv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* length, double* width,
                       double* height);
void vis_ASurfSetCylinderdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3],
                            double radius, double height);
void vis_ASurfGetCylinderdv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* radius,
                            double* height);
void vis_ASurfSetConedv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double r1,
                        double r2, double height);
void vis_ASurfGetConedv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* r1, double* r2,
                        double* height);
void vis_ASurfSetSpheredv(vis_ASurf* asurf, const double centre[3], double radius);
void vis_ASurfGetSpheredv(vis_ASurf* asurf, double centre[3], double* radius);

// Facets (type 9): 3, 6, 4 or 8 point ids by facet type 1..4.
void vis_ASurfSetFacet(vis_ASurf* asurf, int id, int type, const int* ids);
void vis_ASurfGetFacet(vis_ASurf* asurf, int id, int* type, int* ids);

// NURBS (type 10). values: nu (curve) or nu x nv (surface) control values; knots: nu + ku
// or nu + ku + nv + kv; trim words only for surfaces (ntrim 0 for none).
void vis_ASurfSetNURBSdv(vis_ASurf* asurf, int id, int kind, int nu, int ku, int nv, int kv, const int* ids,
                         const double* values, const double* knots, int ntrim, const int* trimwords);
void vis_ASurfSetNURBS(vis_ASurf* asurf, int id, int kind, int nu, int ku, int nv, int kv, const int* ids,
                       const float* values, const float* knots, int ntrim, const int* trimwords);
void vis_ASurfGetNURBSNum(vis_ASurf* asurf, int id, int* kind, int* nu, int* ku, int* nv, int* kv, int* ntrim);
void vis_ASurfGetNURBS(vis_ASurf* asurf, int id, int* kind, int* nu, int* ku, int* nv, int* kv, int* ids,
                       double* values, double* knots, int* ntrim, int* trimwords);
// Trim loop id as n integers.
void vis_ASurfSetNURBSTrim(vis_ASurf* asurf, int id, int n, const int* words);
void vis_ASurfGetNURBSTrimNum(vis_ASurf* asurf, int id, int* n);
void vis_ASurfGetNURBSTrim(vis_ASurf* asurf, int id, int* n, int* words);
