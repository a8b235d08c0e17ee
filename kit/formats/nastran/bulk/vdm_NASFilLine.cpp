// Line and connector element cards of a bulk-data deck: bars and beams with the defaults of
// BAROR and BEAMOR, bends, gaps, bushes, rods, tubes, viscous dampers, fasteners and spot
// welds. Each becomes one element through vdm_NASFil_AddElem with the element code of its
// card; orientations, end offsets and bush offsets are left as records for the passes
// after the reading (vdm_NASFilGeom.h), pin flags go into the element's end-release mask.
// Spot welds are counted in the first pass and built in the second, when the elements whose
// patches they name exist.
#include <cstring>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

enum { kCBAR = 5, kCBEAM = 6, kCGAP = 48, kCWELD = 52, kCFAST = 57, kCBUSH = 59, kCBUSH1D = 86, kCROD = 22,
       kCONROD = 33 };
enum { kPinFlags = 41 };         // element association: the end-release mask
enum { kBushDefaultNode = -2, kBushDefaultVector = -4 };
enum { kPatchNodes = 27 };       // nodes of one element a weld patch may name
enum { kGridPatch = 8 };         // grid fields of one patch of a GRIDID weld

bool IntegerField(vdm_NASFilio* io, int field)
{
    return !vdm_NASFilioFieldBlank(io, field) && vdm_NASFilioFieldIsInteger(io, field);
}

void Orient(vdm_NASFil* fil, const char* name, int index, int g0, const double v[3], int cid)
{
    if (!vdm_NASFil_Recorded(fil, name, vdm_NASFil_SetBeamOrient(&fil->beamorients, fil->connect, index, g0, v, cid)))
        return;
    if (g0 != 0)
        fil->orientnode = 1;
}

// The orientation node or vector of field 4 on: a node when the field is an integer (a
// blank field counts as one where `blankIsNode`), else the vector of fields 4 to 6.
void NodeOrVector(vdm_NASFilio* io, bool blankIsNode, int* g0, double v[3])
{
    *g0 = 0;
    v[0] = v[1] = v[2] = 0.0;
    const bool node = blankIsNode ? vdm_NASFilioFieldIsInteger(io, 4) != 0 : IntegerField(io, 4);
    if (node)
        *g0 = vdm_NASFilioFieldi(io, 4);
    else
        vdm_NASFilioFielddv(io, 4, v);
}

// BAROR and BEAMOR: the property id and the orientation of blank bar (beam) fields.
void Defaults(vdm_NASFil* fil, vdm_NASFilOrientDefault* d)
{
    vdm_NASFilio* io = fil->io;
    d->given = 1;
    d->pid = vdm_NASFilioFieldi(io, 1);
    NodeOrVector(io, false, &d->g0, d->v);
}

// CBAR and CBEAM: the defaults of their orientation card fill blank fields.
void Bar(vdm_NASFil* fil, int code, const vdm_NASFilOrientDefault& d, bool realNodes, const char* name)
{
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    int pid = vdm_NASFilioFieldi(io, 1);
    if (vdm_NASFilioFieldBlank(io, 1))
        pid = d.given && d.pid != 0 ? d.pid : id;
    int nodes[2];
    if (realNodes) {
        vdm_NASFilioFieldiv(io, 2, 2, nodes);
    } else {
        nodes[0] = vdm_NASFilioFieldi(io, 2);
        nodes[1] = vdm_NASFilioFieldi(io, 3);
    }
    int g0 = 0;
    double v[3] = {0.0, 0.0, 0.0};
    const bool blank = vdm_NASFilioFieldBlank(io, 4) != 0;
    if (IntegerField(io, 4)) {
        g0 = vdm_NASFilioFieldi(io, 4);
    } else if (!blank || !d.given || d.g0 == 0) {
        for (int i = 0; i < 3; ++i)
            v[i] = d.given && vdm_NASFilioFieldBlank(io, 4 + i) ? d.v[i] : vdm_NASFilioFieldd(io, 4 + i);
    } else {
        g0 = d.g0;
    }
    const int pa = vdm_NASFilioFieldi(io, 8), pb = vdm_NASFilioFieldi(io, 9);
    double wa[3], wb[3];
    vdm_NASFilioFielddv(io, 10, wa);
    vdm_NASFilioFielddv(io, 13, wb);
    if (vdm_NASFil_AddElem(fil, code, id, 0, pid, VIS_SHAPE_LINE, 2, 0, 0, nodes) != 0)
        return;
    const int index = fil->numelems;
    if (!vdm_NASFil_Recorded(fil, name, vdm_NASFil_AddBeamOffsets(&fil->beamoffsets, index, wa, wb)))
        return;
    Orient(fil, name, index, g0, v, 0);
    if (fil->ierr != 0 || (pa == 0 && pb == 0))
        return;
    // Degrees of freedom 1 to 6 of end A, then of end B, into one mask.
    int flags[12];
    vdm_UtilDofDigits(pa, flags);
    vdm_UtilDofDigits(pb, flags + 6);
    int mask = 0;
    vsy_IntsToBits(12, flags, &mask);
    vis_ConnectSetElemAssoc(fil->connect, kPinFlags, index, mask);
    fil->pinflags = 1;
}

// A line element of the code between the nodes of fields `first` and `first` + 1 with the
// property of field 1; 0 or the code.
int Line(vdm_NASFil* fil, int code, int pid, int first)
{
    vdm_NASFilio* io = fil->io;
    int nodes[2] = {vdm_NASFilioFieldi(io, first), vdm_NASFilioFieldi(io, first + 1)};
    return vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, pid, VIS_SHAPE_LINE, 2, 0, 0, nodes);
}

// A rod: technology 1, counted so that rods of truss properties become trusses.
void Rod(vdm_NASFil* fil)
{
    vis_ConnectSetElemAssoc(fil->connect, VDM_NASFIL_ASSOC_TECH, fil->numelems, 1);
    ++fil->numrods;
}

// ---------------------------------------------------------------- spot welds

struct Weld
{
    int nodes[2 * kPatchNodes + 1];
    int count;
    int shape[2], order[2]; // patch A and B
};

// The nodes of the element of the id (a patch of an ELEMID or ELPAT weld) appended to the
// weld; its topology is patch `side`. False (reported) when no element has the id.
bool ElementPatch(vdm_NASFil* fil, int id, int side, Weld* w)
{
    int index = 0;
    if (id != 0)
        vis_IdTranIndex(fil->elemids, id, &index);
    if (index == 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_NASFil_bdCWELD", SYS_ERROR_OPERATION, "element id= %d not found", id);
        return false;
    }
    int maxj = 0, maxk = 0, n = 0;
    vis_ConnectTopology(fil->connect, index, &w->shape[side], &w->order[side], &maxj, &maxk);
    vis_ConnectNumElemNode(fil->connect, index, &n);
    if (n > kPatchNodes) {
        fil->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf("vdm_NASFil_bdCWELD", SYS_ERROR_FORMAT, "element id= %d has too many nodes for a patch", id);
        return false;
    }
    vis_ConnectElemNode(fil->connect, index, &n, w->nodes + w->count);
    w->count += n;
    return true;
}

// The grids of fields from .. from + 7 up to the first 0, appended; the patch's order.
int GridPatch(vdm_NASFilio* io, int from, Weld* w)
{
    int n = 0;
    for (; n < kGridPatch; ++n) {
        const int grid = vdm_NASFilioFieldi(io, from + n);
        if (grid == 0)
            break;
        w->nodes[w->count++] = grid;
    }
    return n == 3 || n == 4 ? 2 : 3;
}

// The patch shapes of a GRIDID weld's patch-type text: false when it names none.
bool PatchShapes(const char* text, int* a, int* b)
{
    static const struct
    {
        const char* pattern;
        int a, b;
    } kForms[] = {{"QQ", VIS_SHAPE_QUAD, VIS_SHAPE_QUAD}, {"TT", VIS_SHAPE_TRI, VIS_SHAPE_TRI},
                  {"QT", VIS_SHAPE_QUAD, VIS_SHAPE_TRI},  {"TQ", VIS_SHAPE_TRI, VIS_SHAPE_QUAD},
                  {"Q", VIS_SHAPE_QUAD, VIS_SHAPE_NONE},  {"T", VIS_SHAPE_TRI, VIS_SHAPE_NONE}};
    for (const auto& f : kForms) {
        if (std::strstr(text, f.pattern)) {
            *a = f.a;
            *b = f.b;
            return true;
        }
    }
    return false;
}

void BuildWeld(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_bdCWELD";
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0), pid = vdm_NASFilioFieldi(io, 1), gs = vdm_NASFilioFieldi(io, 2);
    const char* type = vdm_NASFilioFieldc(io, 3);
    const int ga = vdm_NASFilioFieldi(io, 4), gb = vdm_NASFilioFieldi(io, 5);
    int endA = ga != 0 ? ga : gs, endB = gb != 0 ? gb : gs;
    Weld w = {};
    if (std::strstr(type, "ELEMID") || std::strstr(type, "ELPAT")) {
        if (!ElementPatch(fil, vdm_NASFilioFieldi(io, 8), 0, &w))
            return;
        const int shidb = vdm_NASFilioFieldi(io, 9);
        if (shidb != 0 && !ElementPatch(fil, shidb, 1, &w))
            return;
    } else if (std::strstr(type, "GRIDID")) {
        int shapeB = VIS_SHAPE_NONE;
        if (!PatchShapes(vdm_NASFilioFieldc(io, 6), &w.shape[0], &shapeB)) {
            vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
            return;
        }
        w.order[0] = GridPatch(io, 8, &w);
        if (shapeB != VIS_SHAPE_NONE) {
            w.shape[1] = shapeB;
            w.order[1] = GridPatch(io, 16, &w);
        } else {
            // The weld's own grid stands for the missing patch B.
            w.nodes[w.count++] = gs;
            w.shape[1] = VIS_SHAPE_POINT;
            w.order[1] = 1;
            endA = ga;
            endB = gb;
        }
    } else if (std::strstr(type, "ALIGN") || std::strstr(type, "PARTPAT")) {
        int nodes[2] = {ga, gb};
        if (std::strstr(type, "PARTPAT"))
            nodes[0] = endA, nodes[1] = endB;
        vdm_NASFil_AddElem(fil, kCWELD, id, 0, pid, VIS_SHAPE_LINE, 2, 0, 0, nodes);
        return;
    } else {
        // No form the reader knows: nothing is defined from values the card does not give.
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    if (w.count == 0) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    if (vdm_NASFil_AddElem(fil, kCWELD, id, 0, pid, VIS_SHAPE_POINT, w.count, 0, 0, w.nodes) != 0)
        return;
    vdm_NASFil_SetWeld(fil->connect, fil->numelems, w.shape[0], w.order[0], w.shape[1], w.order[1], endA, endB);
    fil->weldtopo = 1;
    if (endA != 0 || endB != 0)
        fil->weldconn = 1;
    if (const int code = vis_ConnectError(fil->connect))
        vdm_NASFil_Fail(fil, name, code, "Weld");
}

} // namespace

void vdm_NASFil_bdBAROR(vdm_NASFil* fil, int)
{
    Defaults(fil, &fil->baror);
}

void vdm_NASFil_bdBEAMOR(vdm_NASFil* fil, int)
{
    Defaults(fil, &fil->beamor);
}

void vdm_NASFil_bdCBAR(vdm_NASFil* fil, int)
{
    Bar(fil, kCBAR, fil->baror, true, "vdm_NASFil_bdCBAR");
}

void vdm_NASFil_bdCBEAM(vdm_NASFil* fil, int)
{
    // The warping fields SA and SB (16, 17) are not kept.
    Bar(fil, kCBEAM, fil->beamor, false, "vdm_NASFil_bdCBEAM");
}

void vdm_NASFil_bdCBEND(vdm_NASFil* fil, int code)
{
    vdm_NASFilio* io = fil->io;
    int g0 = 0;
    double v[3];
    NodeOrVector(io, true, &g0, v);
    const int cid = code == kCGAP && vdm_NASFilioFieldIsInteger(io, 7) ? vdm_NASFilioFieldi(io, 7) : 0;
    if (Line(fil, code, vdm_NASFilioFieldi(io, 1), 2) != 0)
        return;
    Orient(fil, "vdm_NASFil_bdCBEND", fil->numelems, g0, v, cid);
}

void vdm_NASFil_bdCBUSH(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdCBUSH";
    vdm_NASFilio* io = fil->io;
    int g0 = 0;
    double v[3];
    NodeOrVector(io, true, &g0, v);
    int cid = vdm_NASFilioFieldi(io, 7);
    if (vdm_NASFilioFieldBlank(io, 7))
        cid = g0 != 0 ? kBushDefaultNode : kBushDefaultVector;
    const double s = vdm_NASFilioFieldBlank(io, 8) ? 0.5 : vdm_NASFilioFieldd(io, 8);
    const int ocid = vdm_NASFilioFieldBlank(io, 9) ? -1 : vdm_NASFilioFieldi(io, 9);
    double offset[3];
    vdm_NASFilioFielddv(io, 10, offset);
    // A bush without GB is grounded: the element builder makes it a point on GA.
    if (Line(fil, kCBUSH, vdm_NASFilioFieldi(io, 1), 2) != 0)
        return;
    const int index = fil->numelems;
    if (!vdm_NASFil_Recorded(fil, name, vdm_NASFil_AddBushOffset(&fil->beamoffsets, index, ocid, s, offset)))
        return;
    Orient(fil, name, index, g0, v, cid);
}

void vdm_NASFil_bdCBUSH1D(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int cid = vdm_NASFilioFieldBlank(io, 4) ? kBushDefaultVector : vdm_NASFilioFieldi(io, 4);
    if (Line(fil, kCBUSH1D, vdm_NASFilioFieldi(io, 1), 2) != 0)
        return;
    vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_CSYS, fil->numelems, cid);
}

void vdm_NASFil_bdCROD(vdm_NASFil* fil, int)
{
    if (Line(fil, kCROD, vdm_NASFilioFieldi(fil->io, 1), 2) == 0)
        Rod(fil);
}

void vdm_NASFil_bdCONROD(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    if (Line(fil, kCONROD, 0, 1) != 0)
        return;
    Rod(fil);
    if (const int code = vdm_NASFil_PropCONROD(fil->propdict, fil->scalarpropdict, fil->connect,
                                               vdm_NASFilioFieldi(io, 3), vdm_NASFilioFieldd(io, 4),
                                               vdm_NASFilioFieldd(io, 5), vdm_NASFilioFieldd(io, 6),
                                               vdm_NASFilioFieldd(io, 7)))
        vdm_NASFil_Fail(fil, "vdm_NASFil_bdCONROD", code, "Property");
}

void vdm_NASFil_bdCTUBE(vdm_NASFil* fil, int code)
{
    Line(fil, code, vdm_NASFilioFieldi(fil->io, 1), 2);
}

void vdm_NASFil_bdCFAST(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    // The TYPE (field 2) is not kept: the grids tell the form.
    const int id = vdm_NASFilioFieldi(io, 0), pid = vdm_NASFilioFieldi(io, 1);
    int nodes[2] = {vdm_NASFilioFieldi(io, 5), 0};
    if (nodes[0] != 0) {
        vdm_NASFil_AddElem(fil, kCFAST, id, 0, pid, VIS_SHAPE_POINT, 1, 0, 0, nodes);
        return;
    }
    nodes[0] = vdm_NASFilioFieldi(io, 6);
    nodes[1] = vdm_NASFilioFieldi(io, 7);
    if (nodes[0] != 0)
        vdm_NASFil_AddElem(fil, kCFAST, id, 0, pid, VIS_SHAPE_LINE, 2, 0, 0, nodes);
}

void vdm_NASFil_bdCWELD(vdm_NASFil* fil, int code)
{
    if (code == 1)
        ++fil->numwelds;
    else
        BuildWeld(fil);
}
