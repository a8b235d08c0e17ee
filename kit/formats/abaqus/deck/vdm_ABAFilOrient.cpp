// *ORIENTATION and *TRANSFORM: named local systems that sections, springs and rotary
// inertias refer to, and the local systems of nodes' degrees of freedom.
//
// An orientation is named in the first scan (so that a section of the third scan finds it,
// defined before or after) and its frame is built in the third, when every node exists. An
// orientation "offset to nodes" has no frame of its own: it keeps its element nodes, axis
// and angle in a property set (object 1060) that the sections evaluate element by element.
#include <climits>
#include <cstring>

#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/maths/vsy_CSys.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Text.h"

namespace {

const double kPi = 3.141592653589793;

enum { kRectangular = 1, kCylindrical = 2, kSpherical = 3 };
enum { kCoordinates, kNodes, kOffset };
// Frame kinds of three points (vsy_CSysSetPoints): x towards the first point, the second
// in the x-y plane; z towards the first, the second in the z-x plane.
enum { kAlongX = 0, kAlongZ = 2 };

// The property set of the system of a number (made, kept and attached on first use);
// cleared when it exists. Null on failure (reported).
vsy_PropSet* ElementNodes(vdm_ABAFil* fil, vis_CoordSys* system, int number)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->csysprops, number, &found);
    auto* set = static_cast<vsy_PropSet*>(found);
    if (set) {
        vsy_PropSetClear(set);
    } else {
        if (!(set = vsy_PropSetBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Orientation");
            return nullptr;
        }
        if (!vdm_ABAFil_Keep(fil, fil->csysprops, number, set)) {
            vsy_PropSetEnd(set);
            return nullptr;
        }
    }
    vis_CoordSysSetObject(system, VIS_OBJ_PROPSET, set);
    return vdm_ABAFil_Failed(fil, system) ? nullptr : set;
}

bool StoreElementNodes(vdm_ABAFil* fil, vsy_PropSet* set, int n1, int n2, int idir, double alpha)
{
    vsy_PropSetSetValuei(set, "n1", n1);
    vsy_PropSetSetValuei(set, "n2", n2);
    vsy_PropSetSetValuei(set, "idir", idir);
    vsy_PropSetSetValued(set, "alpha", alpha);
    return !vdm_ABAFil_Failed(fil, set);
}

// The coordinates of the node of a user id (item `item` of the line); false (logged -8)
// when the model has no such node.
bool NodePoint(vdm_ABAFil* fil, int item, double x[3])
{
    int index = vdm_ABAFil_NodeIndex(fil, vdm_ABAFil_ItemInt(fil, item));
    if (index == 0) {
        vdm_ABAFil_NoteData(fil);
        return false;
    }
    vis_ConnectCoordsdv(fil->connect, 1, &index, x);
    return true;
}

bool IsZero(const double v[3])
{
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

} // namespace

void vdm_ABAFil_kwORIENTATION(vdm_ABAFil* fil, int kind)
{
    // Both scans read the keyword line; the third, which builds the frame, logs what it
    // does not know.
    const bool third = kind == 2;
    char name[VDM_ABAINP_PARAMTEXT] = "";
    bool named = false, zrect = false;
    int definition = kCoordinates, type = kRectangular;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* value = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "NAME", 4)) {
            vsy_StringCopyN(value, name, sizeof name);
            named = true;
        } else if (vdm_ABAFil_Match(p, "DEFINITION", 4)) {
            if (vdm_ABAFil_Match(value, "COORDINATES", 2))
                definition = kCoordinates;
            else if (vdm_ABAFil_Match(value, "NODES", 2))
                definition = kNodes;
            else if (vdm_ABAFil_Match(value, "OFFSETTONODES", 2))
                definition = kOffset;
            else {
                if (third)
                    vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "SYSTEM", 4)) {
            zrect = false;
            if (vdm_ABAFil_Match(value, "RECTANGULAR", 2))
                type = kRectangular;
            else if (vdm_ABAFil_Match(value, "CYLINDRICAL", 2))
                type = kCylindrical;
            else if (vdm_ABAFil_Match(value, "SPHERICAL", 2))
                type = kSpherical;
            else if (vdm_ABAFil_Match(value, "ZRECTANGULAR", 2))
                type = kRectangular, zrect = true;
            else {
                if (third)
                    vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (third) {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!named) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
        return;
    }
    int number = 0;
    vis_CoordSys* system = vdm_ABAFil_CoordSys(fil, name, &number);
    if (!system)
        return;

    if (!third) {
        // The name, the type and, offset to nodes, the element nodes, axis and angle.
        vsy_PropSet* set = nullptr;
        if (definition == kOffset) {
            if (!(set = ElementNodes(fil, system, number)) || !StoreElementNodes(fil, set, 0, 0, 0, 0.0))
                return;
        } else {
            vis_CoordSysSetObject(system, VIS_OBJ_PROPSET, nullptr);
        }
        int n1 = 0, n2 = 0, idir = 0;
        double alpha = 0.0;
        for (int line = 0; set && vdm_ABAFil_DataLine(fil); ++line) {
            if (line == 0) {
                n1 = vdm_ABAFil_ItemInt(fil, 0);
                n2 = vdm_ABAFil_ItemInt(fil, 1);
            } else {
                idir = vdm_ABAFil_ItemInt(fil, 0);
                if (idir == 0)
                    idir = 1;
                alpha = vdm_ABAFil_ItemReal(fil, 1);
            }
            if (!StoreElementNodes(fil, set, n1, n2, idir, alpha))
                return;
        }
        if (fil->ierr != 0)
            return;
        vis_CoordSysDef(system, type);
        vdm_ABAFil_Failed(fil, system);
        return;
    }

    // The frame: origin c, the first axis towards a, b in the plane of the first two axes
    // (the third axis towards a, b in the plane of the third and first: ZRECTANGULAR).
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    const bool points = vdm_ABAFil_DataLine(fil);
    if (fil->ierr != 0)
        return;
    const int frameKind = zrect ? kAlongZ : kAlongX;
    if (points && definition == kCoordinates) {
        vdm_ABAFil_ItemPoint(fil, 0, a);
        vdm_ABAFil_ItemPoint(fil, 3, b);
        vdm_ABAFil_ItemPoint(fil, 6, c);
    } else if (points && definition == kNodes) {
        // A node the model does not have leaves the system without a frame.
        if (!NodePoint(fil, 0, a) || !NodePoint(fil, 1, b))
            return;
        if (vdm_ABAFil_ItemInt(fil, 2) != 0 && !NodePoint(fil, 2, c))
            return;
    }
    if (points && definition != kOffset) {
        double m[9];
        int flag = 0;
        vsy_FrameFromPoints(m, frameKind, c, a, b, &flag);
        if (flag != 0) {
            // Points of no frame: the line is not used.
            vdm_ABAFil_NoteData(fil);
            return;
        }
    }
    int idir = 0;
    double alpha = 0.0;
    if (points && vdm_ABAFil_DataLine(fil)) {
        idir = vdm_ABAFil_ItemInt(fil, 0);
        if (idir == 0)
            idir = 1;
        alpha = vdm_ABAFil_ItemReal(fil, 1);
    }
    if (fil->ierr != 0)
        return;
    vis_CoordSysDef(system, type);
    if (vdm_ABAFil_Failed(fil, system) || definition == kOffset || !points)
        return;
    vsy_CSys frame;
    vsy_CSys_Construct(&frame);
    vsy_CSysSetPoints(&frame, frameKind, type, c, a, b);
    if (idir != 0 || alpha != 0.0)
        vsy_CSysRotate(&frame, alpha * kPi / 180.0, idir);
    int frameType = 0;
    double origin[3], axes[9];
    vsy_CSysGet(&frame, &frameType, origin, axes);
    vis_CoordSysSetOriginVectorsdv(system, origin, axes);
    vdm_ABAFil_Failed(fil, system);
}

void vdm_ABAFil_kwTRANSFORM(vdm_ABAFil* fil, int)
{
    char setname[VDM_ABAINP_PARAMTEXT] = "";
    bool hasSet = false;
    int type = kRectangular;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* value = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "NSET", 4)) {
            vsy_StringCopyN(value, setname, sizeof setname);
            hasSet = true;
        } else if (vdm_ABAFil_Match(p, "TYPE", 4)) {
            if (value[0] == 'R')
                type = kRectangular;
            else if (value[0] == 'C')
                type = kCylindrical;
            else if (value[0] == 'S')
                type = kSpherical;
            else {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!hasSet) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NSET");
        return;
    }
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->nodesetnames, setname));
    if (!set) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_SETNOTFOUND, setname);
        return;
    }
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    // Rectangular: the first axis towards a, b in the plane of the first two axes, about the
    // global origin; cylindrical and spherical: about the axis from a to b.
    double a[3], b[3];
    vdm_ABAFil_ItemPoint(fil, 0, a);
    vdm_ABAFil_ItemPoint(fil, 3, b);
    bool frame = true;
    if (type == kRectangular) {
        const double origin[3] = {0, 0, 0};
        double m[9];
        int flag = 0;
        vsy_FrameFromPoints(m, kAlongX, origin, a, b, &flag);
        frame = flag == 0;
    } else {
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        frame = !IsZero(d);
    }
    if (!frame) {
        // Points of no frame: the nodes keep the global directions.
        vdm_ABAFil_NoteData(fil);
        return;
    }
    if (fil->csyscount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return;
    }
    vsy_CSys work;
    vsy_CSys_Construct(&work);
    vsy_CSysSetAxis(&work, type, a, b);
    int workType = 0;
    double origin[3], axes[9];
    vsy_CSysGet(&work, &workType, origin, axes);
    vis_CoordSys* system = vis_CoordSysBegin();
    if (!system) {
        vdm_ABAFil_OutOfMemory(fil, "Coordinate system");
        return;
    }
    const int number = fil->csyscount + 1;
    vis_CoordSysDef(system, type);
    vis_CoordSysSetOriginVectorsdv(system, origin, axes);
    vis_CoordSysSetId(system, number);
    if (vdm_ABAFil_Failed(fil, system)) {
        vis_CoordSysEnd(system);
        return;
    }
    if (!vdm_ABAFil_Keep(fil, fil->csys, number, system)) {
        vis_CoordSysEnd(system);
        return;
    }
    fil->csyscount = number;
    vdm_ABAFil_SetNodeAssoc(fil, set, VIS_ASSOC_CSYS, number);
}
