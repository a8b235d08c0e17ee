// Continuum and plot element cards of a bulk-data deck: shells (CQUAD4, CQUADR, CQUAD8,
// CTRIA3, CTRIAR, CTRIA6), the plane and axisymmetric elements (CQUAD, CQUADX, CQUADX4 ...
// CPLSTS8, CTRIAX, CTRIAX6), solids (CHEXA, CPENTA, CTETRA, CPYRAM and the cohesive CHEXCZ
// and CPENTCZ read as CHEXA and CPENTA), shear panels and plot elements. Each becomes one
// element through vdm_NASFil_AddElem with the element code of its card; node lists are put
// into the kit's order here, and shells and plane elements leave their thickness and
// material-orientation records for the passes after the reading.
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kMaxNodes = 27 };
enum { kMatOrientFlags = 12 }; // element material systems and their vectors
enum {
    kCQUAD8 = 21,
    kCSHEAR = 23,
    kCTRIA6 = 24,
    kCTRIAX6 = 25,
    kCTRIAX = 26,
    kCPLSTS3 = 93,
    kCPLSTS4 = 94,
    kCPLSTS6 = 95,
    kCPLSTS8 = 96
};

// The THETA/MCID field: blank, no system and no angle; an integer, that system; anything
// else, that angle.
void AngleOrSystem(vdm_NASFilio* io, int field, int* mcid, double* theta)
{
    *mcid = -1;
    *theta = 0.0;
    if (vdm_NASFilioFieldBlank(io, field))
        return;
    if (vdm_NASFilioFieldIsInteger(io, field))
        *mcid = vdm_NASFilioFieldi(io, field);
    else
        *theta = vdm_NASFilioFieldd(io, field);
}

// Field positions of the shell cards.
struct ShellFields
{
    int nodes, theta, zoffs, tflag, shape, maxi;
};

void Shell(vdm_NASFil* fil, int code, const ShellFields& f, const char* name)
{
    vdm_NASFilio* io = fil->io;
    int nodes[kMaxNodes] = {};
    vdm_NASFilioFieldiv(io, 2, f.nodes, nodes);
    const int tflag = vdm_NASFilioFieldi(io, f.tflag);
    int mcid = -1;
    double theta = 0.0;
    AngleOrSystem(io, f.theta, &mcid, &theta);
    double t[4];
    for (int k = 0; k < 4; ++k)
        t[k] = vdm_NASFilioFieldd(io, 10 + k);
    const double zoffs = vdm_NASFilioFieldd(io, f.zoffs);
    if (zoffs != 0.0)
        fil->shelloffset = 1;
    if (vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, vdm_NASFilioFieldi(io, 1), f.shape, f.maxi, 0, 0,
                           nodes) != 0)
        return;
    const int index = fil->numelems;
    if (!vdm_NASFil_Recorded(fil, name, vdm_NASFil_AddShellThick(&fil->shellthick, index, tflag, t, zoffs)) ||
        !vdm_NASFil_Recorded(fil, name, vdm_NASFil_SetMatOrient(&fil->matorients, fil->connect, index, mcid, theta)))
        return;
    if (mcid >= 0 || theta != 0.0)
        fil->matorient |= kMatOrientFlags;
    ++fil->numshells;
}

// The model becomes two-dimensional with the row's form, which the new element carries.
void PlaneModel(vdm_NASFil* fil, int twod)
{
    fil->dimension = 2;
    fil->twodtype = twod;
}

} // namespace

void vdm_NASFil_bdCQUAD4(vdm_NASFil* fil, int code)
{
    const ShellFields quad4 = {4, 6, 7, 9, VIS_SHAPE_QUAD, 2};
    const ShellFields quad8 = {8, 14, 15, 16, VIS_SHAPE_QUAD, 3};
    Shell(fil, code, code == kCQUAD8 ? quad8 : quad4, "vdm_NASFil_bdCQUAD4");
}

void vdm_NASFil_bdCTRIA3(vdm_NASFil* fil, int code)
{
    const ShellFields tria3 = {3, 5, 6, 9, VIS_SHAPE_TRI, 2};
    const ShellFields tria6 = {6, 8, 9, 13, VIS_SHAPE_TRI, 3};
    Shell(fil, code, code == kCTRIA6 ? tria6 : tria3, "vdm_NASFil_bdCTRIA3");
}

void vdm_NASFil_bdCQUAD(vdm_NASFil* fil, int code)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    vdm_NASFilio* io = fil->io;
    int nodes[9];
    int given = 0;
    for (int k = 0; k < 9; ++k) {
        nodes[k] = vdm_NASFilioFieldi(io, 2 + k);
        given += nodes[k] != 0;
    }
    int order = 2, maxj = 0;
    if (given == 9) {
        // Corners, midsides and centre become the kit's rows of the 3 by 3 lattice.
        vdm_ConnMapReorder(fil->connmap, 9, VIS_SHAPE_QUAD, row->variant, nodes);
        order = 3;
        maxj = 3;
    } else if (given == 8) {
        order = 3;
    }
    PlaneModel(fil, row->twod);
    if (vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, vdm_NASFilioFieldi(io, 1), VIS_SHAPE_QUAD, order,
                           maxj, 0, nodes) != 0)
        return;
    vis_ConnectSetElemAssoc(fil->connect, VDM_NASFIL_ASSOC_TWOD, fil->numelems, row->twod);
}

void vdm_NASFil_bdCQUADX4(vdm_NASFil* fil, int code)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    vdm_NASFilio* io = fil->io;
    int n = 0;
    vis_ShapeNumNode(row->shape, row->maxi, row->maxj, 0, &n);
    int nodes[kMaxNodes] = {};
    vdm_NASFilioFieldiv(io, 2, n, nodes);
    int mid = 0, pid = 0, angleField = n + 2;
    if (code == kCTRIAX6) {
        vdm_ConnMapReorder(fil->connmap, n, row->shape, row->variant, nodes);
        mid = vdm_NASFilioFieldi(io, 1);
        angleField = 8;
    } else {
        pid = vdm_NASFilioFieldi(io, 1);
        if (code == kCTRIAX)
            angleField = -1;
        else if (code == kCPLSTS3 || code == kCPLSTS4)
            angleField = 6;
        else if (code == kCPLSTS6 || code == kCPLSTS8)
            angleField = 10;
    }
    const double angle = angleField < 0 ? 0.0 : vdm_NASFilioFieldd(io, angleField);
    PlaneModel(fil, row->twod);
    if (vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), mid, pid, row->shape, row->maxi, row->maxj, 0,
                           nodes) != 0)
        return;
    const int index = fil->numelems;
    if (!vdm_NASFil_Recorded(fil, "vdm_NASFil_bdCQUADX4", vdm_NASFil_SetMatOrient(&fil->matorients, fil->connect, index, -1, angle)))
        return;
    if (angle != 0.0)
        fil->matorient |= kMatOrientFlags;
    vis_ConnectSetElemAssoc(fil->connect, VDM_NASFIL_ASSOC_TWOD, index, row->twod);
}

void vdm_NASFil_bdCHEXA(vdm_NASFil* fil, int code)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    vdm_NASFilio* io = fil->io;
    int n = 0;
    vis_ShapeNumNode(row->shape, 3, row->maxj, 0, &n);
    int nodes[kMaxNodes] = {};
    vdm_NASFilioFieldiv(io, 2, n, nodes);
    // Corner-only cards leave their midside entries 0: the builder makes them linear.
    vdm_ConnMapReorder(fil->connmap, n, row->shape, row->variant, nodes);
    vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, vdm_NASFilioFieldi(io, 1), row->shape, 3, row->maxj,
                       0, nodes);
}

void vdm_NASFil_bdCSHEAR(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    int nodes[4];
    for (int k = 0; k < 4; ++k)
        nodes[k] = vdm_NASFilioFieldi(io, 2 + k);
    vdm_NASFil_AddElem(fil, kCSHEAR, vdm_NASFilioFieldi(io, 0), 0, vdm_NASFilioFieldi(io, 1), VIS_SHAPE_QUAD, 2, 0, 0,
                       nodes);
}

void vdm_NASFil_bdPLOTEL(vdm_NASFil* fil, int code)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    vdm_NASFilio* io = fil->io;
    int n = 0;
    vis_ShapeNumCorn(row->shape, 0, &n);
    int nodes[8] = {};
    vdm_NASFilioFieldiv(io, 1, n, nodes);
    vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, 0, row->shape, 2, 0, 0, nodes);
}
