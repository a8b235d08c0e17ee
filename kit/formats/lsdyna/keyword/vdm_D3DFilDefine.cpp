// Definitions of a deck (pass 3): coordinate systems (*DEFINE_COORDINATE_NODES, _SYSTEM and
// _VECTOR) and load curves (*DEFINE_CURVE).
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"

namespace {

const int I = VDM_D3DFILCARD_INT;
const int R = VDM_D3DFILCARD_REAL;

enum { kNodes, kSystem, kVector };

// u / |u|; false for a vector of zero length.
bool Unit(double u[3])
{
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        u[k] /= length;
    return true;
}

void Cross(const double a[3], const double b[3], double c[3])
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// The direction cosines (rows x, y, z) of the x direction and a vector in the x-y plane;
// false (the card refused with "Zero vector") when either direction or their cross product
// has no length.
bool Axes(vdm_D3DFil* fil, const double xdir[3], const double inplane[3], double cosines[9])
{
    double* x = cosines;
    double* y = cosines + 3;
    double* z = cosines + 6;
    for (int k = 0; k < 3; ++k)
        x[k] = xdir[k];
    if (Unit(x)) {
        Cross(x, inplane, z);
        if (Unit(z)) {
            Cross(z, x, y);
            return true;
        }
    }
    vdm_D3DFil_CardError(fil, 1, "Zero vector");
    return false;
}

// The coordinates of a card's node (plus the node offset), known when a node has the id;
// false when the reading stops.
bool NodePoint(vdm_D3DFil* fil, int value, double point[3], bool* known)
{
    int id = 0;
    *known = false;
    if (!vdm_D3DFil_Offset(fil, value, VDM_D3DFIL_OFF_NODE, &id))
        return false;
    const int index = vdm_D3DFil_NodeIndex(fil, id);
    if (index == 0)
        return true;
    vis_ConnectCoordsdv(fil->connect, 1, &index, point);
    *known = true;
    return true;
}

// One coordinate system (its cards read from the first on); false when the keyword ends.
bool System(vdm_D3DFil* fil, int form)
{
    const int widths[7] = {10, 10, 10, 10, 10, 10, 10};
    const int nodes[5] = {I, I, I, I, I};
    const int reals[7] = {I, R, R, R, R, R, R};
    vdm_D3DFil_Format(fil, form == kNodes ? 5 : 7, widths, form == kNodes ? nodes : reals);
    if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
        return false;
    const int id = vdm_D3DFil_Int(fil, 0);
    double o[3] = {0.0, 0.0, 0.0}, l[3] = {0.0, 0.0, 0.0}, p[3] = {0.0, 0.0, 0.0};
    if (form == kNodes) {
        bool known[3] = {false, false, false};
        for (int k = 0; k < 3; ++k)
            if (!NodePoint(fil, vdm_D3DFil_Int(fil, 1 + k), k == 0 ? o : k == 1 ? l : p, &known[k]))
                return false;
        // A system on a node the deck does not define is not made.
        if (!known[0] || !known[1] || !known[2]) {
            vdm_D3DFil_UnhandledCard(fil);
            return true;
        }
    } else {
        vdm_D3DFilCardGetReals3(fil->card, 1, o);
        vdm_D3DFilCardGetReals3(fil->card, 4, l);
    }
    double xdir[3], inplane[3];
    if (form == kSystem) {
        vdm_D3DFil_FormatEven(fil, 3, 10, R);
        vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
        vdm_D3DFilCardGetReals3(fil->card, 0, p);
        vdm_D3DFil_Transform(fil, o);
        vdm_D3DFil_Transform(fil, l);
        vdm_D3DFil_Transform(fil, p);
    }
    if (form == kVector) {
        // The first vector is the x direction, the second lies in the x-y plane.
        for (int k = 0; k < 3; ++k) {
            xdir[k] = o[k];
            inplane[k] = l[k];
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            xdir[k] = l[k] - o[k];
            inplane[k] = p[k] - o[k];
        }
    }
    double cosines[9];
    int key = 0;
    if (!Axes(fil, xdir, inplane, cosines) || !vdm_D3DFil_Offset(fil, id, VDM_D3DFIL_OFF_DEFINE, &key))
        return false;
    vis_CoordSys* cs = vdm_D3DFil_CoordSys(fil, key);
    if (!cs)
        return false;
    // The frame's directions are what the deck's systems serve (degrees of freedom and load
    // directions); its origin stays at the global one.
    const double origin[3] = {0.0, 0.0, 0.0};
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
    vis_CoordSysDef(cs, 1);
    return !vdm_D3DFil_Failed(fil, vsy_ObjectError(cs));
}

} // namespace

vis_CoordSys* vdm_D3DFil_CoordSys(vdm_D3DFil* fil, int key)
{
    bool made = false;
    vis_CoordSys* cs =
        vdm_D3DFil_Lookup(fil, fil->csys, key, vis_CoordSysBegin, vis_CoordSysEnd, &made, "Coordinate system");
    if (cs && made) {
        vis_CoordSysSetId(cs, key);
        ++fil->numcsys;
    }
    return cs;
}

void vdm_D3DFil_kwDEFINE_COORDINATE(vdm_D3DFil* fil, int)
{
    const char* keyword = fil->keyword;
    int form = kNodes;
    if (std::strcmp(keyword, "DEFINE_COORDINATE_SYSTEM") == 0) {
        form = kSystem;
    } else if (std::strcmp(keyword, "DEFINE_COORDINATE_VECTOR") == 0) {
        form = kVector;
    } else if (std::strcmp(keyword, "DEFINE_COORDINATE_NODES") != 0) {
        vdm_D3DFil_UnhandledKeyword(fil);
        return;
    }
    while (System(fil, form) && fil->ierr == 0) {
    }
}

void vdm_D3DFil_kwDEFINE_CURVE(vdm_D3DFil* fil, int)
{
    const int widths[7] = {10, 10, 10, 10, 10, 10, 10};
    const int types[7] = {I, I, R, R, R, R, I};
    vdm_D3DFil_Format(fil, 7, widths, types);
    vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
    const int id = vdm_D3DFil_Int(fil, 0);
    double xscale = vdm_D3DFil_Real(fil, 2), yscale = vdm_D3DFil_Real(fil, 3);
    const double xshift = vdm_D3DFil_Real(fil, 4), yshift = vdm_D3DFil_Real(fil, 5);
    if (xscale == 0.0)
        xscale = 1.0;
    if (yscale == 0.0)
        yscale = 1.0;
    vsy_DblVec* x = vsy_DblVecBegin();
    vsy_DblVec* y = vsy_DblVecBegin();
    int n = 0;
    bool memory = !x || !y;
    while (!memory) {
        vdm_D3DFil_FormatEven(fil, 2, 20, R);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            break;
        if (n == INT_MAX - 1) {
            vdm_D3DFil_CardErrorInt(fil, id);
            break;
        }
        ++n;
        vsy_DblVecSet(x, n, (vdm_D3DFil_Real(fil, 0) + xshift) * xscale);
        vsy_DblVecSet(y, n, (vdm_D3DFil_Real(fil, 1) + yshift) * yscale);
        memory = vsy_ObjectError(x) != 0 || vsy_ObjectError(y) != 0;
    }
    if (memory) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_D3DFil_ReadInput", SYS_ERROR_MEMORY, "Curve");
    } else if (fil->ierr == 0 && n > 0) {
        // A curve read again replaces the earlier one.
        bool made = false;
        if (vis_TCurve* curve = vdm_D3DFil_Lookup(fil, fil->curves, id, vis_TCurveBegin, vis_TCurveEnd, &made, "Curve")) {
            vis_TCurveDef(curve, 0, 1);
            vis_TCurveSetPWLineardv(curve, n, vsy_DblVecArray(x), vsy_DblVecArray(y));
            vis_TCurveSetId(curve, id);
            ++fil->numcurves;
            vdm_D3DFil_Failed(fil, vsy_ObjectError(curve));
        }
    }
    if (x)
        vsy_DblVecEnd(x);
    if (y)
        vsy_DblVecEnd(y);
}
