// Named objects of a deck: the coordinate systems, materials and tabulated curves that
// keywords refer to by name before or after they are defined (one number each, found or
// made by name), the curves of temperature tables, the names of section properties, the
// material orientation of elements from their local nodes, and *AMPLITUDE.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_ABAFilOpen";
// Kind suffix for amplitude curves: an amplitude named "A1" is keyed "A1-AMPLITUDE" in the curve
// dictionary, so it never collides with a temperature-table curve of the same name filed under
// another kind.
const char* const kAmplitude = "AMPLITUDE";

// Hash keys of the element data tables; vdm_ABAFil_ElemData raises hasorient or haslocalsys when
// it creates the table of one of these two kinds.
enum { kLocalSystemKind = 28, kOrientationKind = 29 };

// What the find-or-create services share: the object under the name, or a new one (made by
// `make`, given the next number by `number`) entered by number and by name.
template <typename T>
T* FindOrMake(vdm_ABAFil* fil, vsy_HashTable* numbers, vsy_Dictionary* names, int& counter, const char* key,
              int* number, T* (*begin)(), void (*end)(T*), void (*setId)(T*, int), void (*getId)(T*, int*),
              const char* what)
{
    // A name already entered returns its object and number without touching the counter, so
    // repeated references to one name all get one number.
    void* found = nullptr;
    vsy_DictionaryLookup(names, key, &found);
    if (found) {
        getId(static_cast<T*>(found), number);
        return static_cast<T*>(found);
    }
    // The next number is counter + 1, which would overflow at INT_MAX; the deck is refused there
    // instead.
    if (counter == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    T* object = begin();
    if (!object) {
        vdm_ABAFil_OutOfMemory(fil, what);
        return nullptr;
    }
    // Numbers run densely from 1 in order of first mention: after three materials the next new
    // name gets 4.
    const int id = counter + 1;
    setId(object, id);
    // The counter is advanced only after the object is kept, so a failed keep ends the object and
    // leaves the same number free for the next attempt.
    if (!vdm_ABAFil_Keep(fil, numbers, id, object)) {
        end(object);
        return nullptr;
    }
    counter = id;
    vsy_DictionaryInsert(names, key, object);
    // *number is written only on the success paths; callers must not read it when nullptr comes
    // back.
    if (vdm_ABAFil_Failed(fil, names))
        return nullptr;
    *number = id;
    return object;
}

// The key of a named curve: "name-kind".
char* CurveKey(const char* name, const char* kind)
{
    // Two bytes beyond the two lengths hold the '-' and the terminator: "T1" and "AMPLITUDE" need
    // 2 + 9 + 2 = 13 bytes for "T1-AMPLITUDE".
    const std::size_t n = std::strlen(name) + std::strlen(kind) + 2;
    char* key = static_cast<char*>(vsy_Malloc(n));
    if (key)
        std::snprintf(key, n, "%s-%s", name, kind);
    return key;
}

// Turns v about the global axis (1 x, 2 y, 3 z) by the angle in degrees.
void TurnAbout(int axis, double degrees, double v[3])
{
    // Degrees to radians.
    const double a = degrees * 0.017453292519943295;
    const double c = std::cos(a), s = std::sin(a);
    double m[9];
    // An axis outside 1 to 3 leaves v unchanged.
    switch (axis) {
    case 1: {
        const double r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
        std::memcpy(m, r, sizeof m);
        break;
    }
    case 2: {
        const double r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
        std::memcpy(m, r, sizeof m);
        break;
    }
    case 3: {
        const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
        std::memcpy(m, r, sizeof m);
        break;
    }
    default:
        return;
    }
    // The components are copied first because every output component reads all three inputs; for
    // example axis 3, 90 degrees turns (1, 0, 0) into (0, 1, 0).
    const double x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z;
}

// The kit position of the deck's local node k (0-based) in an element of n nodes: the
// position whose entry of the node-order map is k; -1 when none is.
int Position(const int* map, int n, int k)
{
    // Linear search over the n map entries; the caller keeps n within the map's size.
    for (int i = 0; i < n; ++i)
        if (map[i] == k)
            return i;
    return -1;
}

} // namespace

// ------------------------------------------------------------------ find or create

vis_CoordSys* vdm_ABAFil_CoordSys(vdm_ABAFil* fil, const char* name, int* number)
{
    return FindOrMake<vis_CoordSys>(fil, fil->csys, fil->csysnames, fil->csyscount, name, number, vis_CoordSysBegin,
                                    vis_CoordSysEnd, vis_CoordSysSetId, vis_CoordSysGetId, "Coordinate system");
}

vis_MProp* vdm_ABAFil_Material(vdm_ABAFil* fil, const char* name, int* number)
{
    // FindOrMake returns existing materials too, so a grown counter is what tells a new material,
    // the only case that gets its name set.
    const int before = fil->mpropcount;
    vis_MProp* material = FindOrMake<vis_MProp>(fil, fil->mprops, fil->mpropnames, fil->mpropcount, name, number,
                                                vis_MPropBegin, vis_MPropEnd, vis_MPropSetId, vis_MPropGetId, "Material");
    if (material && fil->mpropcount != before) {
        vis_MPropSetName(material, name);
        if (vdm_ABAFil_Failed(fil, material))
            return nullptr;
    }
    return material;
}

vis_TCurve* vdm_ABAFil_Curve(vdm_ABAFil* fil, const char* name, const char* kind, int* number)
{
    // The dictionary key carries the kind, so one name may name one curve of each kind.
    char* key = CurveKey(name, kind);
    if (!key) {
        vdm_ABAFil_OutOfMemory(fil, "Curve");
        return nullptr;
    }
    const int before = fil->tcurvecount;
    vis_TCurve* curve = FindOrMake<vis_TCurve>(fil, fil->tcurves, fil->tcurvenames, fil->tcurvecount, key, number,
                                               vis_TCurveBegin, vis_TCurveEnd, vis_TCurveSetId, vis_TCurveGetId, "Curve");
    vsy_Free(key);
    if (curve && fil->tcurvecount != before) {
        // The curve's own name is the plain name; the kind lives only in the dictionary key.
        vis_TCurveSetName(curve, name);
        if (vdm_ABAFil_Failed(fil, curve))
            return nullptr;
    }
    return curve;
}

// Only looks up, never creates: an amplitude must be defined by name before use. 0 means not
// found, and no curve has that number since numbering starts at 1.
int vdm_ABAFil_Amplitude(vdm_ABAFil* fil, const char* name)
{
    char* key = CurveKey(name, kAmplitude);
    if (!key) {
        vdm_ABAFil_OutOfMemory(fil, "Curve");
        return 0;
    }
    void* found = nullptr;
    vsy_DictionaryLookup(fil->tcurvenames, key, &found);
    vsy_Free(key);
    int number = 0;
    if (found)
        vis_TCurveGetId(static_cast<vis_TCurve*>(found), &number);
    else
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NOAMPLITUDE, name);
    return number;
}

// An unnamed curve: it enters the number table but not the name dictionary, so no name lookup
// finds it. It draws its number from the same counter as named curves, so every curve number stays
// unique.
int vdm_ABAFil_TableCurve(vdm_ABAFil* fil, int nval, int n, const double* x, const double* y)
{
    if (fil->tcurvecount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    vis_TCurve* curve = vis_TCurveBegin();
    if (!curve) {
        vdm_ABAFil_OutOfMemory(fil, "Curve");
        return 0;
    }
    const int id = fil->tcurvecount + 1;
    vis_TCurveSetId(curve, id);
    vis_TCurveDef(curve, 0, nval);
    vis_TCurveSetPWLineardv(curve, n, x, y);
    // The curve's own error is checked before it is kept, so no failed curve enters the table.
    if (vdm_ABAFil_Failed(fil, curve)) {
        vis_TCurveEnd(curve);
        return 0;
    }
    if (!vdm_ABAFil_Keep(fil, fil->tcurves, id, curve)) {
        vis_TCurveEnd(curve);
        return 0;
    }
    // Advanced only once the curve is kept, as in FindOrMake.
    fil->tcurvecount = id;
    return id;
}

void vdm_ABAFil_SetPropName(vis_EProp* eprop, const char* keyword, const char* setname, int number)
{
    // A number of 0 leaves the property's id as it is.
    if (number != 0)
        vis_EPropSetId(eprop, number);
    char name[VIS_NAME_SIZE];
    // For example keyword "SHELL SECTION" and set "PLATE" give "SHELL SECTION ELSET_PLATE"; a null
    // keyword or set name becomes an empty string, and snprintf truncates to VIS_NAME_SIZE - 1
    // characters.
    std::snprintf(name, sizeof name, "%s ELSET_%s", keyword ? keyword : "", setname ? setname : "");
    vis_EPropSetName(eprop, name);
}

// One element data table per kind, made at first request and cached in fil->elemdat under the
// kind.
vis_ElemDat* vdm_ABAFil_ElemData(vdm_ABAFil* fil, int kind)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->elemdat, kind, &found);
    if (found)
        return static_cast<vis_ElemDat*>(found);
    vis_ElemDat* data = vis_ElemDatBegin();
    if (!data) {
        vdm_ABAFil_OutOfMemory(fil, "Element data");
        return nullptr;
    }
    vis_ElemDatPre(data, 4);
    vis_ElemDatSetObject(data, 2070, fil->gridfun);
    vis_ElemDatDef(data, fil->numelems, 4, 0, 1);
    vsy_HashTableInsert(fil->elemdat, kind, data);
    // On failure the entry is removed before the data is ended, so the table never holds an ended
    // object.
    if (vdm_ABAFil_Failed(fil, data) || vdm_ABAFil_Failed(fil, fil->elemdat)) {
        vsy_HashTableRemove(fil->elemdat, kind);
        vis_ElemDatEnd(data);
        return nullptr;
    }
    if (kind == kOrientationKind)
        fil->hasorient = 1;
    else if (kind == kLocalSystemKind)
        fil->haslocalsys = 1;
    return data;
}

// For each element of the set, the direction from its first local node to its local node a, turned
// by angle about a global axis when the angle is nonzero, is stored as the element's orientation.
// The result is the code of the last element that got past the node checks: -4 when a direction
// was stored, -9 when the default edge was met; 0 when none did.
int vdm_ABAFil_NodeOrient(vdm_ABAFil* fil, vis_IdTran* set, int a, int, int axis, double angle)
{
    int count = 0;
    if (set)
        vis_IdTranCount(set, 0, &count);
    // The whole set is charged before the loop; a refused charge processes no element.
    if (!vdm_ABAFil_Charge(fil, count))
        return 0;
    vis_Connect* c = fil->connect;
    int code = 0;
    for (int k = 1; k <= count; ++k) {
        int e = 0;
        vis_IdTranGetId(set, k, &e);
        // Set entries that are not element indices of the model are skipped.
        if (e < 1 || e > fil->numelems)
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        int* nodes = nullptr;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNodePtr(c, e, &n, &nodes);
        // Fewer than two nodes gives no second node to point at; more than VDM_CONNMAP_MAXNODES
        // would overrun the map.
        if (n < 2 || n > VDM_CONNMAP_MAXNODES)
            continue;
        // The deck's node order of the element's type: the row of its name ("UNKNOWN" when no
        // row is), a Lagrange type kept in its serendipity form reads with variant 1.
        char name[VDM_ABAELEMTYPE_NAMELEN + 1] = {};
        int halves[2] = {0, 0};
        // The type name is held as two integer associations and rebuilt bytewise; the array is
        // zeroed with one byte to spare, so the name stays terminated.
        vis_ConnectElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEA, 1, &e, &halves[0]);
        vis_ConnectElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEB, 1, &e, &halves[1]);
        std::memcpy(name, halves, VDM_ABAELEMTYPE_NAMELEN);
        const int found = vdm_ABAElemTypeFind(name);
        const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(found >= 0 ? found : VDM_ABAELEMTYPE_UNKNOWN);
        int variant = row->variant;
        if (maxi == 3 && maxj == 0 && (row->maxj & 0xffff) == 3)
            variant = 1;
        int map[VDM_CONNMAP_MAXNODES];
        vdm_ConnMapGet(fil->connmap, n, shape, variant, map);
        // Positions of local node 1 and local node a; an a outside 1 to n, or a = 1 (which would
        // give a zero direction), skips the element.
        const int first = Position(map, n, 0);
        const int other = Position(map, n, a - 1);
        if (first < 0 || other < 0 || first == other)
            continue;
        int edge[2] = {-1, -1};
        // With no angle, a direction along the shape's first edge is the default orientation, so
        // nothing is stored and the code becomes -9.
        vis_ShapeEdgeCorn(shape, maxi, maxj, maxk, 0, edge);
        if (angle == 0.0 && edge[0] == first && edge[1] == other) {
            code = -9;
            continue;
        }
        double from[3], to[3], d[3];
        vis_ConnectCoordsdv(c, 1, &nodes[first], from);
        vis_ConnectCoordsdv(c, 1, &nodes[other], to);
        for (int i = 0; i < 3; ++i)
            d[i] = to[i] - from[i];
        if (angle != 0.0) {
            // Only directions that are turned are made unit length; unturned ones keep the
            // element's edge length. A zero-length direction is turned as it is.
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length > 0.0)
                for (double& v : d)
                    v /= length;
            TurnAbout(axis, angle, d);
        }
        // The orientation table is made only once a direction is actually stored, so a set whose
        // elements all keep the default creates none.
        vis_ElemDat* data = vdm_ABAFil_ElemData(fil, kOrientationKind);
        if (!data)
            return code;
        vis_ElemDatSetDatadv(data, e, 1, d);
        if (vdm_ABAFil_Failed(fil, data))
            return code;
        code = -4;
    }
    return code;
}

// ------------------------------------------------------------------ *AMPLITUDE

void vdm_ABAFil_kwAMPLITUDE(vdm_ABAFil* fil, int)
{
    vis_TCurve* curve = nullptr;
    // input stays -1 when no INPUT parameter is given.
    int number = 0, input = -1;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(param, "NAME", 4)) {
            if (!(curve = vdm_ABAFil_Curve(fil, vdm_ABAFil_ParamText(fil, i), kAmplitude, &number)))
                return;
        } else if (vdm_ABAFil_Match(param, "INPUT", 2)) {
            input = i; // opened once the keyword line is read, so that its entries name the deck
        } else if (vdm_ABAFil_Match(param, "DEFINITION", 4)) {
            // A DEFINITION of other than TABULAR ends the keyword at once: a NAME that came
            // earlier gets the constant curve, a NAME after it is never read, and the data lines
            // are not read here.
            if (!vdm_ABAFil_Match(vdm_ABAFil_ParamText(fil, i), "TABULAR", 3)) {
                // An amplitude of another form is taken as the constant 1.
                if (curve) {
                    const double x = 0.0, y = 1.0;
                    vis_TCurveDef(curve, 0, 1);
                    vis_TCurveSetPWLineardv(curve, 1, &x, &y);
                    vdm_ABAFil_Failed(fil, curve);
                }
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // Without a NAME there is no curve to fill; the data lines are left unread.
    if (!curve)
        return;
    if (input >= 0 && !vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, input)))
        return;
    // Pairs of time and value, four a line at most in the deck's own files but as many as
    // a line holds here.
    vsy_DblVec* times = fil->dblwork[0];
    vsy_DblVec* values = fil->dblwork[1];
    vsy_DblVecClear(times);
    vsy_DblVecClear(values);
    int n = 0;
    for (;;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA)
            break;
        const int items = vdm_ABAFil_NumItems(fil);
        // Each pair of items is one point, so 7 items charge 4.
        if (!vdm_ABAFil_Charge(fil, (items + 1) / 2))
            return;
        for (int i = 0; i < items; i += 2) {
            ++n;
            // The vectors are filled from index 1 by the running count n, across all data lines of
            // the keyword.
            vsy_DblVecSet(times, n, vdm_ABAFil_ItemReal(fil, i));
            vsy_DblVecSet(values, n, vdm_ABAFil_ItemReal(fil, i + 1));
        }
        if (vdm_ABAFil_Failed(fil, times) || vdm_ABAFil_Failed(fil, values))
            return;
    }
    // An error in any data line leaves the curve as FindOrMake made it.
    if (fil->ierr != 0)
        return;
    if (n == 0) {
        // A curve without points cannot be evaluated.
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
        return;
    }
    // Replaces any earlier definition of the curve, so a second *AMPLITUDE with the same name
    // wins.
    vis_TCurveDef(curve, 0, 1);
    vis_TCurveSetPWLineardv(curve, n, vsy_DblVecArray(times), vsy_DblVecArray(values));
    vdm_ABAFil_Failed(fil, curve);
}
