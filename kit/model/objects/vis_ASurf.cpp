/*
 * Keeps one surface description of a chosen type: the primitive shapes hold three reference points
 * a, b, c plus sizes in plain fields, while the types that need items keep them in an owned
 * vis_Connect, with points as node coordinates and with segments, facets and NURBS entries as
 * elements that carry extra integers as element associations. vis_ASurfDef must come first: it
 * releases what was held, records the type, and creates the connectivity and, for NURBS, the
 * stores of control values and knots and the hash from (id, key kind) to element. Points,
 * segments, facets and NURBS entries are accepted only with ids 1, 2, 3, ... in turn, and each
 * count rises only when the whole item was stored. Every failure sets ierr and is reported; the
 * getters of items and shapes refuse a wrong type or an undefined id the same way.
 */
#include "kit/model/objects/vis_ASurf.h"

#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/system/vsy_Text.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Object.h"

namespace {

// SEGTYPE_ASSOC is the element association that holds a segment's type. NURBS entries use
// associations 0 to NURBS_ASSOCS - 1: kind, first control value, first knot, nu, ku, nv, kv and
// ntrim. The KEY_ values are the second int of a key in the keys hash, next to an entry or loop
// id.
enum { SEGTYPE_ASSOC = 37, NURBS_ASSOCS = 8, KEY_ENTRY = 0, KEY_TRIMWORDS = 1, KEY_LOOP = 2 };

// Records the error code on the surface as well as reporting it, so a caller can test ierr after
// any call.
void Fail(vis_ASurf* s, const char* name, int code, const char* detail)
{
    s->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vis_ASurf* s, const char* name, int code, const char* format, int value)
{
    s->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

void Faild(vis_ASurf* s, const char* name, const char* format, double value)
{
    s->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, format, value);
}

// Releases everything the surface holds; counts, parameter and points become 0.
void Free(vis_ASurf* s)
{
    if (s->connect)
        vis_ConnectEnd(s->connect);
    vsy_Free(s->name);
    if (s->ctrl)
        vsy_DblVecEnd(s->ctrl);
    if (s->knots)
        vsy_DblVecEnd(s->knots);
    if (s->keys)
        vsy_IntVHashEnd(s->keys);
    // ierr is kept across the wipe, so an earlier failure stays visible after a release or
    // redefinition. Type, counts, offsets and every pointer return to 0, so nothing is ended twice
    // by a later Free.
    const int ierr = s->ierr;
    std::memset(s, 0, sizeof *s);
    s->ierr = ierr;
}

// Creates the connectivity with no nodes and no elements; nodes and elements are added one at a
// time as ids arrive. Returns false on a failed creation or on a connectivity error.
bool NewConnect(vis_ASurf* s)
{
    s->connect = vis_ConnectBegin();
    if (!s->connect)
        return false;
    vis_ConnectPre(s->connect, 4);
    vis_ConnectDef(s->connect, 0, 0);
    return vis_ConnectError(s->connect) == 0;
}

// Creates the two value stores and the hash of two-int keys, which only the NURBS type uses.
// Returns false when any of them could not be made or the hash definition failed; vis_ASurfDef
// then releases the partial result through Free.
bool NewStores(vis_ASurf* s)
{
    s->ctrl = vsy_DblVecBegin();
    s->knots = vsy_DblVecBegin();
    s->keys = vsy_IntVHashBegin();
    if (!s->ctrl || !s->knots || !s->keys)
        return false;
    vsy_DblVecSetParami(s->ctrl, 1, 1);
    vsy_DblVecSetParami(s->knots, 1, 1);
    vsy_IntVHashDef(s->keys, 2, 100);
    return s->keys->ierr == 0;
}

// Guards the getters and setters of the primitive shapes: any type other than the exact one is an
// operation error and leaves the stored data untouched.
bool TypeIs(vis_ASurf* s, const char* name, int type, const char* detail)
{
    if (s->type == type)
        return true;
    Fail(s, name, SYS_ERROR_OPERATION, detail);
    return false;
}

// Types that keep items of a kind in the connectivity.
bool HasItems(vis_ASurf* s, const char* name, bool ok)
{
    // ok is the caller's type test. A null connect, as left by a failed vis_ASurfDef or before any
    // definition, is refused as well.
    if (ok && s->connect)
        return true;
    Fail(s, name, SYS_ERROR_OPERATION, "Invalid type");
    return false;
}

// Types 1 to 3, 9 and 10 own a connectivity, since vis_ASurfDef creates one for these only;
// segments exist only for types 1 to 3.
bool HasPoints(int type) { return (type >= 1 && type <= 3) || type == 9 || type == 10; }
bool HasSegments(int type) { return type >= 1 && type <= 3; }

// Enforces ids 1, 2, 3, ... with no gaps or repeats. With 4 items stored only id 5 is accepted; 5
// again after it is stored fails, as does 7.
bool NextId(vis_ASurf* s, const char* name, int id, int count)
{
    if (id == count + 1)
        return true;
    Failf(s, name, SYS_ERROR_VALUE, "id= %d not in strict ascending order", id);
    return false;
}

// The test is value > 0.0, so a NaN fails along with zero and negative sizes.
bool Positive(vis_ASurf* s, const char* name, const char* format, double value)
{
    if (value > 0.0)
        return true;
    Faild(s, name, format, value);
    return false;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// a, b, c distinct and not collinear (compared with exactly 0).
bool ThreePoints(vis_ASurf* s, const char* name, const double* a, const double* b, const double* c)
{
    double ab[3], ac[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ac[i] = c[i] - a[i];
    }
    const char* detail = nullptr;
    if (Dot(ab, ab) == 0.0)
        detail = "a = b";
    else if (Dot(ac, ac) == 0.0)
        detail = "a = c";
    else {
        // Cross product of a-b and a-c, which is zero exactly when the points lie on one line. For
        // example a (0,0,0), b (1,0,0) and c (2,0,0) give a-b (1,0,0), a-c (2,0,0) and a zero
        // product. Nearly collinear points pass, since only an exact zero is refused.
        const double x[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                             ab[0] * ac[1] - ab[1] * ac[0]};
        if (Dot(x, x) == 0.0)
            detail = "a-b is parallel to a-c";
    }
    if (!detail)
        return true;
    Fail(s, name, SYS_ERROR_VALUE, detail);
    return false;
}

// abc holds a in slots 0..2, b in 3..5 and c in 6..8; GetABC reads the same layout.
void StoreABC(vis_ASurf* s, const double* a, const double* b, const double* c)
{
    for (int i = 0; i < 3; ++i) {
        s->abc[i] = a[i];
        s->abc[3 + i] = b[i];
        s->abc[6 + i] = c[i];
    }
}

void GetABC(vis_ASurf* s, double* a, double* b, double* c)
{
    for (int i = 0; i < 3; ++i) {
        a[i] = s->abc[i];
        b[i] = s->abc[3 + i];
        c[i] = s->abc[6 + i];
    }
}

void Widen(const float* in, double* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i];
}

// Moves a failure of the owned connectivity to the surface (reported there already).
bool ConnectOk(vis_ASurf* s)
{
    const int ierr = vis_ConnectError(s->connect);
    if (ierr == 0)
        return true;
    s->ierr = ierr;
    return false;
}

// Element e with the topology and node list; false (and nothing kept) on failure.
bool SetElement(vis_ASurf* s, int e, int shape, int maxi, const int* nodes)
{
    vis_ConnectSetTopology(s->connect, e, shape, maxi, 0, 0);
    if (!ConnectOk(s))
        return false;
    // Shape -1 makes a blank element: only the topology is set and no node list is written.
    if (shape != -1)
        vis_ConnectSetElemNode(s->connect, e, nodes);
    return ConnectOk(s);
}

// Reads one association of element e through the array form of vis_ConnectElemAssoc with a count
// of 1.
int ElemAssoc(vis_ASurf* s, int type, int e)
{
    int value = 0;
    vis_ConnectElemAssoc(s->connect, type, 1, &e, &value);
    return value;
}

// Element stored under the key (id, which). Callers treat 0 as no such entry; this works because
// element numbers given out here start at 1.
int KeyElement(vis_ASurf* s, int id, int which)
{
    const int key[2] = {id, which};
    int e = 0;
    vsy_IntVHashLookup(s->keys, key, &e);
    return e;
}

// Point ids of a segment type (0 for none) and of a facet type.
int SegmentPoints(int type) { return type == 1 ? 2 : type == 2 || type == 3 ? 3 : 0; }

// Facet types 1 to 4 index these tables, with slot 0 unused. Type 1 gives shape 2 with 3 ids; type
// 2 shape 2, maxi 3, 6 ids; type 3 shape 3, 4 ids; type 4 shape 3, maxi 3, 8 ids. The type must be
// checked to lie in 1..4 first.
void FacetTopology(int type, int* shape, int* maxi, int* n)
{
    static const int shapes[5] = {0, 2, 2, 3, 3}, orders[5] = {0, 0, 3, 0, 3}, counts[5] = {0, 3, 6, 4, 8};
    *shape = shapes[type];
    *maxi = orders[type];
    *n = counts[type];
}

// Sizes of a NURBS entry: control points and knots; false when they are out of range.
bool NurbsSizes(int kind, int nu, int ku, int nv, int kv, int* c, int* n)
{
    // kind 1 uses only nu and ku: nu=4, ku=3 give 4 control points and 7 knots. kind 2 also uses
    // nv and kv: nu=4, ku=3, nv=5, kv=2 give 20 control points and 14 knots. The product is taken
    // in 64 bits, so a nu * nv above the node limit is refused rather than wrapped.
    const std::int64_t limit = VIS_CONNECT_MAXNODES;
    if (nu < 1 || ku < 1 || nu > limit || ku > limit)
        return false;
    if (kind == 1) {
        *c = nu;
        *n = nu + ku;
        return true;
    }
    if (nv < 1 || kv < 1 || nv > limit || kv > limit)
        return false;
    const std::int64_t cc = static_cast<std::int64_t>(nu) * nv;
    if (cc > limit)
        return false;
    *c = static_cast<int>(cc);
    *n = nu + ku + nv + kv;
    return true;
}

// Appends n values to a store at its count; false (the count unchanged) on failure.
bool AppendValues(vis_ASurf* s, vsy_DblVec* store, int* count, const double* values, int n)
{
    if (n <= 0)
        return true;
    // Keeps the next count, *count + n, within int. The values occupy positions *count .. *count +
    // n - 1, so the first entry starts at position 0.
    if (static_cast<std::int64_t>(*count) + n > INT32_MAX - 1) {
        Fail(s, "vis_ASurfSetNURBSdv", SYS_ERROR_OVERFLOW, "Too many NURBS values");
        return false;
    }
    vsy_DblVec_Expand(store, *count + n - 1);
    // The store's error moves to the surface and is cleared in the store, so it does not linger
    // there.
    if (store->ierr) {
        s->ierr = store->ierr;
        store->ierr = 0;
        return false;
    }
    for (int i = 0; i < n; ++i)
        vsy_DblVecSet(store, *count + i, values[i]);
    *count += n;
    return true;
}

// Reads n values starting at position first, the offset an entry recorded when its values were
// appended.
void ReadValues(vsy_DblVec* store, int first, int n, double* out)
{
    for (int i = 0; i < n; ++i)
        vsy_DblVecGet(store, first + i, &out[i]);
}

} // namespace

// When vsy_Malloc gives null, the constructor reports the failure and null is returned.
vis_ASurf* vis_ASurfBegin()
{
    auto* asurf = static_cast<vis_ASurf*>(vsy_Malloc(sizeof(vis_ASurf)));
    vis_ASurf_Construct(asurf);
    return asurf;
}

void vis_ASurf_Construct(vis_ASurf* asurf)
{
    if (!asurf) {
        vsy_ErrorReport("ASurf", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // All zero: no type, no connectivity and counts of 0, so every item setter fails until
    // vis_ASurfDef is called.
    std::memset(asurf, 0, sizeof *asurf);
}

void vis_ASurf_Destruct(vis_ASurf* asurf) { Free(asurf); }

void vis_ASurfEnd(vis_ASurf* asurf)
{
    if (!asurf)
        return;
    vis_ASurf_Destruct(asurf);
    vsy_Free(asurf);
}

void vis_ASurfDef(vis_ASurf* asurf, int type)
{
    // Types outside 1..10 and VIS_ASURF_CONE are refused before anything is released, so a bad
    // call keeps the current surface.
    if (type < 1 || type > 10 || type == VIS_ASURF_CONE) {
        Failf(asurf, "vis_ASurfDef", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A valid type starts afresh: the points, items, values and name of the previous definition
    // are released; only ierr survives.
    Free(asurf);
    asurf->type = type;
    bool ok = true;
    if (HasPoints(type))
        ok = NewConnect(asurf);
    if (ok && type == VIS_ASURF_NURBS)
        ok = NewStores(asurf);
    // A failed creation releases what was made and leaves type 0, so every later setter fails its
    // type test.
    if (!ok) {
        Free(asurf);
        asurf->type = 0;
        Fail(asurf, "vis_ASurfDef", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vis_ASurfGetType(vis_ASurf* asurf, int* type) { *type = asurf->type; }

void vis_ASurfSetName(vis_ASurf* asurf, const char* name)
{
    if (vsy_StringKeepName(&asurf->name, name) != 0)
        Failf(asurf, "vis_ASurfSetName", SYS_ERROR_MEMORY, "size= %d", VIS_NAME_SIZE);
}

void vis_ASurfGetName(vis_ASurf* asurf, char* name)
{
    // With no name set, the empty text is copied.
    vsy_StringCopyN(asurf->name ? asurf->name : "", name, VIS_NAME_SIZE);
}

void vis_ASurfNumPoint(vis_ASurf* asurf, int* n) { *n = asurf->npoint; }
void vis_ASurfNumSegment(vis_ASurf* asurf, int* n) { *n = asurf->nsegment; }
void vis_ASurfNumFacet(vis_ASurf* asurf, int* n) { *n = asurf->nfacet; }
void vis_ASurfNumNURBS(vis_ASurf* asurf, int* n) { *n = asurf->nnurbs; }
void vis_ASurfNumTrim(vis_ASurf* asurf, int* n) { *n = asurf->ntrim; }
// maxorder is the largest ku, or kv for kind 2 entries, over the NURBS entries stored so far; it
// is 0 before any.
void vis_ASurfGetNURBSOrder(vis_ASurf* asurf, int* order) { *order = asurf->maxorder; }

// ---------------------------------------------------------------- points

void vis_ASurfSetPointdv(vis_ASurf* asurf, int id, const double xyz[3])
{
    static const char* const kName = "vis_ASurfSetPointdv";
    // The point id is its node number in the connectivity. npoint rises to id only when the
    // coordinates were stored, so a failed call can be retried with the same id.
    if (!HasItems(asurf, kName, HasPoints(asurf->type)) || !NextId(asurf, kName, id, asurf->npoint))
        return;
    vis_ConnectSetCoordsdv(asurf->connect, id, xyz);
    if (ConnectOk(asurf))
        asurf->npoint = id;
}

void vis_ASurfSetPoint(vis_ASurf* asurf, int id, const float xyz[3])
{
    double x[3];
    Widen(xyz, x, 3);
    vis_ASurfSetPointdv(asurf, id, x);
}

void vis_ASurfGetPointdv(vis_ASurf* asurf, int id, double xyz[3])
{
    static const char* const kName = "vis_ASurfGetPointdv";
    if (!HasItems(asurf, kName, HasPoints(asurf->type)))
        return;
    // Only points 1..npoint exist; the coordinates come through the array form for one node.
    if (id < 1 || id > asurf->npoint) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d not defined", id);
        return;
    }
    vis_ConnectCoordsdv(asurf->connect, 1, &id, xyz);
}

// ---------------------------------------------------------------- segments

void vis_ASurfSegSegment(vis_ASurf* asurf, int id, int type, const int* ids)
{
    static const char* const kName = "vis_ASurfSegSegment";
    if (!HasItems(asurf, kName, HasSegments(asurf->type)) || !NextId(asurf, kName, id, asurf->nsegment))
        return;
    // The segment id is its element number. Type 1 takes 2 point ids; types 2 and 3 take 3 and get
    // maxi 3 in the topology.
    const int n = SegmentPoints(type);
    if (n == 0) {
        Failf(asurf, kName, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (!SetElement(asurf, id, 1, n == 2 ? 0 : 3, ids))
        return;
    // The segment type is kept as association SEGTYPE_ASSOC. If this step fails the element stays
    // written but nsegment does not move, so the same id is expected on the next call.
    vis_ConnectSetElemAssoc(asurf->connect, SEGTYPE_ASSOC, id, type);
    if (ConnectOk(asurf))
        asurf->nsegment = id;
}

void vis_ASurfGetSegment(vis_ASurf* asurf, int id, int* type, int* ids)
{
    static const char* const kName = "vis_ASurfGetSegment";
    if (!HasItems(asurf, kName, HasSegments(asurf->type)))
        return;
    if (id < 1 || id > asurf->nsegment) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d not defined", id);
        return;
    }
    *type = ElemAssoc(asurf, SEGTYPE_ASSOC, id);
    int n = 0;
    vis_ConnectElemNode(asurf->connect, id, &n, ids);
}

// Stored as given, without checks, for any type.
void vis_ASurfSetSegmentParam(vis_ASurf* asurf, double value) { asurf->param = value; }
void vis_ASurfGetSegmentParam(vis_ASurf* asurf, double* value) { *value = asurf->param; }

namespace {

// Checks the type and then the points; a, b and c are stored only when both checks pass, so a
// refused call keeps the old points.
void SetSegmentPoints(vis_ASurf* s, const char* name, int type, const char* detail, const double* a,
                      const double* b, const double* c)
{
    if (TypeIs(s, name, type, detail) && ThreePoints(s, name, a, b, c))
        StoreABC(s, a, b, c);
}

// Widens the three float points into one buffer of nine doubles and takes the double path.
void SetSegmentPointsf(vis_ASurf* s, const char* name, int type, const char* detail, const float* a,
                       const float* b, const float* c)
{
    double x[9];
    Widen(a, x, 3);
    Widen(b, x + 3, 3);
    Widen(c, x + 6, 3);
    SetSegmentPoints(s, name, type, detail, x, x + 3, x + 6);
}

} // namespace

void vis_ASurfSetSegmentRuledv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3])
{
    // The surface itself must be of type 2 here, and of type 3 for the revolution calls below.
    SetSegmentPoints(asurf, "vis_ASurfSetSegmentRuledv", 2, "type not SEGMENT_RULE", a, b, c);
}

void vis_ASurfSetSegmentRule(vis_ASurf* asurf, const float a[3], const float b[3], const float c[3])
{
    SetSegmentPointsf(asurf, "vis_ASurfSetSegmentRule", 2, "type not SEGMENT_RULE", a, b, c);
}

void vis_ASurfGetSegmentRuledv(vis_ASurf* asurf, double a[3], double b[3], double c[3])
{
    if (TypeIs(asurf, "vis_ASurfGetSegmentRuledv", 2, "type not SEGMENT_RULE"))
        GetABC(asurf, a, b, c);
}

void vis_ASurfSetSegmentRevdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3])
{
    SetSegmentPoints(asurf, "vis_ASurfSetSegmentRevdv", 3, "type not SEGMENT_REV", a, b, c);
}

void vis_ASurfSetSegmentRev(vis_ASurf* asurf, const float a[3], const float b[3], const float c[3])
{
    SetSegmentPointsf(asurf, "vis_ASurfSetSegmentRev", 3, "type not SEGMENT_REV", a, b, c);
}

void vis_ASurfGetSegmentRevdv(vis_ASurf* asurf, double a[3], double b[3], double c[3])
{
    if (TypeIs(asurf, "vis_ASurfGetSegmentRevdv", 3, "type not SEGMENT_REV"))
        GetABC(asurf, a, b, c);
}

// ---------------------------------------------------------------- primitive shapes

void vis_ASurfSetPlanedv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double length,
                         double width)
{
    static const char* const kName = "vis_ASurfSetPlanedv";
    // The checks run type, length, width, then points, and stop at the first failure, which is the
    // one reported; nothing is stored unless all of them pass.
    if (!TypeIs(asurf, kName, VIS_ASURF_PLANE, "type not PLANE") ||
        !Positive(asurf, kName, "length= %e", length) || !Positive(asurf, kName, "width= %e", width) ||
        !ThreePoints(asurf, kName, a, b, c))
        return;
    StoreABC(asurf, a, b, c);
    asurf->length = length;
    asurf->width = width;
}

void vis_ASurfGetPlanedv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* length, double* width)
{
    if (!TypeIs(asurf, "vis_ASurfGetPlanedv", VIS_ASURF_PLANE, "type not PLANE"))
        return;
    GetABC(asurf, a, b, c);
    *length = asurf->length;
    *width = asurf->width;
}

void vis_ASurfSetBoxdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double length,
                       double width, double height)
{
    static const char* const kName = "vis_ASurfSetBoxdv";
    if (!TypeIs(asurf, kName, VIS_ASURF_BOX, "type not BOX") || !Positive(asurf, kName, "length= %e", length) ||
        !Positive(asurf, kName, "width= %e", width) || !Positive(asurf, kName, "height= %e", height) ||
        !ThreePoints(asurf, kName, a, b, c))
        return;
    StoreABC(asurf, a, b, c);
    asurf->length = length;
    asurf->width = width;
    asurf->height = height;
}

void vis_ASurfGetBoxdv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* length, double* width,
                       double* height)
{
    if (!TypeIs(asurf, "vis_ASurfGetBoxdv", VIS_ASURF_BOX, "type not BOX"))
        return;
    GetABC(asurf, a, b, c);
    *length = asurf->length;
    *width = asurf->width;
    *height = asurf->height;
}

void vis_ASurfSetCylinderdv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3],
                            double radius, double height)
{
    static const char* const kName = "vis_ASurfSetCylinderdv";
    if (!TypeIs(asurf, kName, VIS_ASURF_CYLINDER, "type not CYLINDER") ||
        !Positive(asurf, kName, "radius= %e", radius) || !Positive(asurf, kName, "height= %e", height) ||
        !ThreePoints(asurf, kName, a, b, c))
        return;
    StoreABC(asurf, a, b, c);
    asurf->radius = radius;
    asurf->height = height;
}

void vis_ASurfGetCylinderdv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* radius,
                            double* height)
{
    if (!TypeIs(asurf, "vis_ASurfGetCylinderdv", VIS_ASURF_CYLINDER, "type not CYLINDER"))
        return;
    GetABC(asurf, a, b, c);
    *radius = asurf->radius;
    *height = asurf->height;
}

void vis_ASurfSetConedv(vis_ASurf* asurf, const double a[3], const double b[3], const double c[3], double r1,
                        double r2, double height)
{
    static const char* const kName = "vis_ASurfSetConedv";
    if (!TypeIs(asurf, kName, VIS_ASURF_CONE, "type not CONE"))
        return;
    // Both radii are tested together and reported in one message; !(r > 0.0) also refuses a NaN.
    if (!(r1 > 0.0) || !(r2 > 0.0)) {
        asurf->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "r1= %e, r2= %e", r1, r2);
        return;
    }
    if (!Positive(asurf, kName, "height= %e", height) || !ThreePoints(asurf, kName, a, b, c))
        return;
    StoreABC(asurf, a, b, c);
    // r1 shares the radius field with the cylinder and the sphere; r2 has its own field.
    asurf->radius = r1;
    asurf->r2 = r2;
    asurf->height = height;
}

void vis_ASurfGetConedv(vis_ASurf* asurf, double a[3], double b[3], double c[3], double* r1, double* r2,
                        double* height)
{
    if (!TypeIs(asurf, "vis_ASurfGetConedv", VIS_ASURF_CONE, "type not CONE"))
        return;
    GetABC(asurf, a, b, c);
    *r1 = asurf->radius;
    *r2 = asurf->r2;
    *height = asurf->height;
}

void vis_ASurfSetSpheredv(vis_ASurf* asurf, const double centre[3], double radius)
{
    static const char* const kName = "vis_ASurfSetSpheredv";
    // Only the radius is checked; the centre is taken as given.
    if (!TypeIs(asurf, kName, VIS_ASURF_SPHERE, "type not SPHERE") || !Positive(asurf, kName, "radius= %e", radius))
        return;
    for (int i = 0; i < 3; ++i)
        asurf->centre[i] = centre[i];
    asurf->radius = radius;
}

void vis_ASurfGetSpheredv(vis_ASurf* asurf, double centre[3], double* radius)
{
    if (!TypeIs(asurf, "vis_ASurfGetSpheredv", VIS_ASURF_SPHERE, "type not SPHERE"))
        return;
    for (int i = 0; i < 3; ++i)
        centre[i] = asurf->centre[i];
    *radius = asurf->radius;
}

// ---------------------------------------------------------------- facets

void vis_ASurfSetFacet(vis_ASurf* asurf, int id, int type, const int* ids)
{
    static const char* const kName = "vis_ASurfSetFacet";
    // The facet id is its element number; nfacet rises only after the topology and node list were
    // stored.
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_FACET) || !NextId(asurf, kName, id, asurf->nfacet))
        return;
    if (type < 1 || type > 4) {
        Failf(asurf, kName, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    int shape = 0, maxi = 0, n = 0;
    FacetTopology(type, &shape, &maxi, &n);
    if (SetElement(asurf, id, shape, maxi, ids))
        asurf->nfacet = id;
}

void vis_ASurfGetFacet(vis_ASurf* asurf, int id, int* type, int* ids)
{
    static const char* const kName = "vis_ASurfGetFacet";
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_FACET))
        return;
    if (id < 1 || id > asurf->nfacet) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    int n = 0;
    vis_ConnectElemNode(asurf->connect, id, &n, ids);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    // The facet type is recovered from shape and node count, the reverse of FacetTopology: shape 2
    // with 6 nodes is type 2, otherwise 1; any other shape with 8 nodes is type 4, otherwise 3.
    vis_ConnectTopology(asurf->connect, id, &shape, &maxi, &maxj, &maxk);
    *type = shape == 2 ? (n == 6 ? 2 : 1) : (n == 8 ? 4 : 3);
}

// ---------------------------------------------------------------- NURBS

void vis_ASurfSetNURBSdv(vis_ASurf* asurf, int id, int kind, int nu, int ku, int nv, int kv, const int* ids,
                         const double* values, const double* knots, int ntrim, const int* trimwords)
{
    static const char* const kName = "vis_ASurfSetNURBSdv";
    // NURBS ids also run 1, 2, 3, ..., but element numbers differ from the ids because trim-word
    // and loop elements take numbers in between, so entries are found through the keys hash.
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_NURBS) || !NextId(asurf, kName, id, asurf->nnurbs))
        return;
    if (kind != 1 && kind != 2) {
        Failf(asurf, kName, SYS_ERROR_ENUM, "type= %d", kind);
        return;
    }
    int c = 0, n = 0;
    if (!NurbsSizes(kind, nu, ku, nv, kv, &c, &n)) {
        asurf->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "nu= %d, ku= %d, nv= %d, kv= %d", nu, ku, nv, kv);
        return;
    }
    // For kind 1 the v sizes and the trim-word count are stored as 0, whatever the caller passed.
    if (kind == 1)
        nv = kv = ntrim = 0;
    if (ntrim < 0 || ntrim > VIS_CONNECT_MAXNODES) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "ntrim= %d", ntrim);
        return;
    }
    // Up to two elements are added, the entry and its trim words, so lastelem + 2 must still fit
    // in an int.
    if (asurf->lastelem > INT32_MAX - 2) {
        Fail(asurf, kName, SYS_ERROR_OVERFLOW, "Too many NURBS entries");
        return;
    }
    const int e = asurf->lastelem + 1;
    // The entry element carries the c control point ids as its nodes, for example 20 ids for nu=4
    // by nv=5.
    if (!SetElement(asurf, e, 0, c, ids))
        return;
    // Records the kind, the offsets where this entry's control values and knots will start (the
    // counts before appending), and the sizes. A first entry with c=20 and n=14 records offsets 0
    // and 0; the next entry records 20 and 14.
    const int assoc[NURBS_ASSOCS] = {kind, asurf->nctrl, asurf->nknot, nu, ku, nv, kv, ntrim};
    for (int a = 0; a < NURBS_ASSOCS; ++a)
        vis_ConnectSetElemAssoc(asurf->connect, a, e, assoc[a]);
    if (!ConnectOk(asurf))
        return;
    int trimelem = 0;
    // The ntrim words become the nodes of the element that follows the entry.
    if (ntrim > 0) {
        trimelem = e + 1;
        if (!SetElement(asurf, trimelem, 0, ntrim, trimwords))
            return;
    }
    // Both counts are saved because the control values may append while the knots fail; restoring
    // both keeps the next entry's offsets right. Elements already written are not removed, but
    // lastelem is unchanged, so the next entry takes the same element numbers.
    const int nctrl = asurf->nctrl, nknot = asurf->nknot;
    if (!AppendValues(asurf, asurf->ctrl, &asurf->nctrl, values, c) ||
        !AppendValues(asurf, asurf->knots, &asurf->nknot, knots, n)) {
        asurf->nctrl = nctrl;
        asurf->nknot = nknot;
        return;
    }
    // The keys (id, KEY_ENTRY) and (id, KEY_TRIMWORDS) lead from the id to its elements. A hash
    // error moves to the surface and is cleared in the hash, and the entry is then not counted.
    const int key0[2] = {id, KEY_ENTRY}, key1[2] = {id, KEY_TRIMWORDS};
    vsy_IntVHashInsert(asurf->keys, key0, e);
    if (trimelem)
        vsy_IntVHashInsert(asurf->keys, key1, trimelem);
    if (asurf->keys->ierr) {
        asurf->ierr = asurf->keys->ierr;
        asurf->keys->ierr = 0;
        return;
    }
    // The entry is counted only now. For example, a first entry with 3 trim words takes elements 1
    // and 2, lastelem becomes 2, and the next entry starts at element 3.
    asurf->lastelem = trimelem ? trimelem : e;
    asurf->nnurbs = id;
    if (ku > asurf->maxorder)
        asurf->maxorder = ku;
    if (kind == 2 && kv > asurf->maxorder)
        asurf->maxorder = kv;
}

void vis_ASurfSetNURBS(vis_ASurf* asurf, int id, int kind, int nu, int ku, int nv, int kv, const int* ids,
                       const float* values, const float* knots, int ntrim, const int* trimwords)
{
    int c = 0, n = 0;
    // The kind and sizes are checked here because c and n size the buffer of widened values.
    if ((kind != 1 && kind != 2) || !NurbsSizes(kind, nu, ku, nv, kv, &c, &n)) {
        // Let the double form report what is wrong.
        vis_ASurfSetNURBSdv(asurf, id, kind, nu, ku, nv, kv, ids, nullptr, nullptr, ntrim, trimwords);
        return;
    }
    // One buffer holds the c control values followed by the n knots, for example 20 + 14 = 34
    // doubles; it is freed after the call whatever its outcome.
    auto* buffer = static_cast<double*>(vsy_MallocArray(static_cast<std::int64_t>(c) + n, sizeof(double)));
    if (!buffer) {
        Fail(asurf, "vis_ASurfSetNURBS", SYS_ERROR_MEMORY, "values");
        return;
    }
    Widen(values, buffer, c);
    Widen(knots, buffer + c, n);
    vis_ASurfSetNURBSdv(asurf, id, kind, nu, ku, nv, kv, ids, buffer, buffer + c, ntrim, trimwords);
    vsy_Free(buffer);
}

namespace {

// The element of NURBS entry id, 0 (reported) when there is none.
int NurbsElement(vis_ASurf* s, const char* name, int id)
{
    if (!HasItems(s, name, s->type == VIS_ASURF_NURBS))
        return 0;
    // Ids outside 1..nnurbs are refused without a lookup; every counted id has its KEY_ENTRY key.
    const int e = id >= 1 && id <= s->nnurbs ? KeyElement(s, id, KEY_ENTRY) : 0;
    if (e == 0)
        Failf(s, name, SYS_ERROR_VALUE, "id= %d", id);
    return e;
}

// Reads the sizes from the associations written by vis_ASurfSetNURBSdv: 0 holds the kind, 3 to 6
// the sizes and 7 ntrim. The offsets in 1 and 2 are read by vis_ASurfGetNURBS itself.
void NurbsNum(vis_ASurf* s, int e, int* kind, int* nu, int* ku, int* nv, int* kv, int* ntrim)
{
    *kind = ElemAssoc(s, 0, e);
    *nu = ElemAssoc(s, 3, e);
    *ku = ElemAssoc(s, 4, e);
    *nv = ElemAssoc(s, 5, e);
    *kv = ElemAssoc(s, 6, e);
    *ntrim = ElemAssoc(s, 7, e);
}

} // namespace

void vis_ASurfGetNURBSNum(vis_ASurf* asurf, int id, int* kind, int* nu, int* ku, int* nv, int* kv, int* ntrim)
{
    const int e = NurbsElement(asurf, "vis_ASurfGetNURBSNum", id);
    if (e)
        NurbsNum(asurf, e, kind, nu, ku, nv, kv, ntrim);
}

void vis_ASurfGetNURBS(vis_ASurf* asurf, int id, int* kind, int* nu, int* ku, int* nv, int* kv, int* ids,
                       double* values, double* knots, int* ntrim, int* trimwords)
{
    const int e = NurbsElement(asurf, "vis_ASurfGetNURBS", id);
    if (!e)
        return;
    NurbsNum(asurf, e, kind, nu, ku, nv, kv, ntrim);
    int c = 0, n = 0;
    // Sizes are recomputed from the stored counts, which passed the same checks when set, to learn
    // how many values and knots to read. ids, values, knots and trimwords must hold c, c, n and
    // ntrim items; vis_ASurfGetNURBSNum gives these counts beforehand.
    NurbsSizes(*kind, *nu, *ku, *nv, *kv, &c, &n);
    int count = 0;
    vis_ConnectElemNode(asurf->connect, e, &count, ids);
    ReadValues(asurf->ctrl, ElemAssoc(asurf, 1, e), c, values);
    ReadValues(asurf->knots, ElemAssoc(asurf, 2, e), n, knots);
    if (*ntrim != 0) {
        const int t = KeyElement(asurf, id, KEY_TRIMWORDS);
        if (t)
            vis_ConnectElemNode(asurf->connect, t, &count, trimwords);
    }
}

void vis_ASurfSetNURBSTrim(vis_ASurf* asurf, int id, int n, const int* words)
{
    static const char* const kName = "vis_ASurfSetNURBSTrim";
    // Trim loops are keyed by their id alone and each id can be given only once. The ids need not
    // ascend and are not checked against the NURBS entries; ntrim counts the loops stored.
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_NURBS))
        return;
    if (n < 0 || n > VIS_CONNECT_MAXNODES) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "n= %d", n);
        return;
    }
    // lastelem must stay below INT32_MAX so that the new element number fits in an int.
    if (KeyElement(asurf, id, KEY_LOOP) != 0 || asurf->lastelem > INT32_MAX - 1) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    const int e = asurf->lastelem + 1;
    // A loop of no words is a blank element (a point element always has a node).
    if (!SetElement(asurf, e, n > 0 ? 0 : -1, n, words))
        return;
    const int key[2] = {id, KEY_LOOP};
    // On a hash error the loop element stays written but is not counted, and lastelem does not
    // move.
    vsy_IntVHashInsert(asurf->keys, key, e);
    if (asurf->keys->ierr) {
        asurf->ierr = asurf->keys->ierr;
        asurf->keys->ierr = 0;
        return;
    }
    asurf->lastelem = e;
    ++asurf->ntrim;
}

void vis_ASurfGetNURBSTrimNum(vis_ASurf* asurf, int id, int* n)
{
    static const char* const kName = "vis_ASurfGetNURBSTrimNum";
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_NURBS))
        return;
    const int e = KeyElement(asurf, id, KEY_LOOP);
    if (e == 0) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    // Gives the loop's word count, so a caller can size the buffer for vis_ASurfGetNURBSTrim.
    vis_ConnectNumElemNode(asurf->connect, e, n);
}

void vis_ASurfGetNURBSTrim(vis_ASurf* asurf, int id, int* n, int* words)
{
    static const char* const kName = "vis_ASurfGetNURBSTrim";
    if (!HasItems(asurf, kName, asurf->type == VIS_ASURF_NURBS))
        return;
    const int e = KeyElement(asurf, id, KEY_LOOP);
    if (e == 0) {
        Failf(asurf, kName, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    // words must have room for the loop's word count.
    vis_ConnectElemNode(asurf->connect, e, n, words);
}
