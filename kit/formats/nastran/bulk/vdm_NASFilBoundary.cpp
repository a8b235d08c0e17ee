// Heat-transfer boundary and user element cards of a bulk-data deck. CHBDYE, CHBDYG and
// CHBDYP become interface elements (element kind 14) whose nodes are a band made of the
// boundary face taken twice (vdm_NASFilFace.h): a side of an existing element (CHBDYE, built
// in the second pass once those elements exist) or the card's own grids. Their ids go to the
// boundary-element ids, which join the element ids at the end of the reading. CONV and RADBC
// become records of the library's boundary list; RADBC also gives its boundary element a
// radiation property shared by all cards of one view factor. A "$UGSPE" comment line opens a
// user element whose nodes the CGAP cards after it give.
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Concat.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kCHBDYE = 37, kCHBDYG = 38, kCHBDYP = 39, kUGSPE = 98 };
enum { kAxisymmetric = 3 };

// A band that came out as a quadrilateral (the side of a plane element) makes the model
// two-dimensional.
void Planar(vdm_NASFil* fil, int shape)
{
    if (shape == VIS_SHAPE_QUAD) {
        fil->dimension = 2;
        fil->twodtype = kAxisymmetric;
    }
}

bool Append(vdm_NASFil* fil, const char* name, const vdm_NASFilBoundary& record)
{
    if (!fil->boundaries)
        fil->boundaries = vsy_ConcatBegin();
    if (fil->boundaries)
        vsy_ConcatAdd(fil->boundaries, static_cast<int>(sizeof record), &record);
    if (!fil->boundaries || vsy_ObjectError(fil->boundaries) != 0) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Boundary");
        return false;
    }
    return true;
}

// The grids from field `from` up to `count` of them, until the first blank field.
int Grids(vdm_NASFilio* io, int from, int count, int* grids)
{
    int n = 0;
    while (n < count && !vdm_NASFilioFieldBlank(io, from + n)) {
        grids[n] = vdm_NASFilioFieldi(io, from + n);
        ++n;
    }
    return n;
}

} // namespace

void vdm_NASFil_bdCHBDYE(vdm_NASFil* fil, int mode)
{
    if (mode == 1) {
        ++fil->numbndsurf;
        return;
    }
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    int eid = vdm_NASFilioFieldi(io, 1);
    if (eid < 0)
        eid = eid == INT32_MIN ? 0 : -eid;
    int index = 0;
    if (eid > 0)
        vis_IdTranIndex(fil->elemids, eid, &index);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes[VDM_NASFIL_SIDE_NODES];
    // An element or side that does not exist gives no boundary.
    if (index == 0 || vdm_NASFil_FaceTopo(fil->connect, 1, index, vdm_NASFilioFieldi(io, 2), &shape, &maxi, &maxj,
                                          &maxk, nodes) == 0) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    Planar(fil, shape);
    vdm_NASFil_AddElem(fil, kCHBDYE, id, 0, 0, shape, maxi, maxj, maxk, nodes);
}

void vdm_NASFil_bdCHBDYG(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    static const struct
    {
        const char* word;
        int type;
    } types[] = {{"REV", VDM_NASFIL_SURF_REV},
                 {"AREA3", VDM_NASFIL_SURF_AREA3},
                 {"AREA4", VDM_NASFIL_SURF_AREA4},
                 {"AREA6", VDM_NASFIL_SURF_AREA6},
                 {"AREA8", VDM_NASFIL_SURF_AREA8}};
    const char* text = vdm_NASFilioFieldc(io, 2);
    int type = 0;
    for (const auto& t : types)
        if (type == 0 && std::strstr(text, t.word))
            type = t.type;
    int grids[8], nodes[16], shape = 0, maxi = 0, maxj = 0, maxk = 0;
    const int n = Grids(io, 8, 8, grids);
    // A surface type without a topology, or too few grids for it, defines nothing.
    if (type == 0 || vdm_NASFil_SurfTopo(1, type, n, grids, &shape, &maxi, &maxj, &maxk, nodes) == 0) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    Planar(fil, shape);
    vdm_NASFil_AddElem(fil, kCHBDYG, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 5), 0, shape, maxi, maxj,
                       maxk, nodes);
}

void vdm_NASFil_bdCHBDYP(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const char* text = vdm_NASFilioFieldc(io, 2);
    const int type = std::strstr(text, "POINT") ? 1 : (std::strstr(text, "LINE") ? 2 : 0);
    int grids[2], nodes[6], shape = 0, maxi = 0, maxj = 0;
    const int n = Grids(io, 5, 2, grids);
    if (type == 0 ||
        vdm_NASFil_PointLineTopo(1, type, n, grids, vdm_NASFilioFieldi(io, 10), &shape, &maxi, &maxj, nodes) == 0) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    vdm_NASFil_AddElem(fil, kCHBDYP, vdm_NASFilioFieldi(io, 0), 0, vdm_NASFilioFieldi(io, 1), shape, maxi, maxj, 0,
                       nodes);
}

void vdm_NASFil_bdCONV(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFilBoundary r{};
    r.eid = vdm_NASFilioFieldi(io, 0);
    r.pid = vdm_NASFilioFieldi(io, 1);
    r.film = vdm_NASFilioFieldi(io, 2);
    r.control = vdm_NASFilioFieldi(io, 3);
    for (int k = 0; k < 8; ++k) {
        r.ambient[k] = vdm_NASFilioFieldi(io, 4 + k);
        if (r.ambient[k] == 0)
            r.ambient[k] = r.ambient[0];
    }
    Append(fil, "vdm_NASFil_bdCONV", r);
}

void vdm_NASFil_bdRADBC(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdRADBC";
    vdm_NASFilio* io = fil->io;
    const int eid = vdm_NASFilioFieldi(io, 3);
    if (eid < 0)
        return;
    vdm_NASFilBoundary r{};
    r.eid = eid;
    r.control = vdm_NASFilioFieldi(io, 2);
    for (int& a : r.ambient)
        a = vdm_NASFilioFieldi(io, 0);
    if (!Append(fil, name, r))
        return;
    // The card names its boundary element by its id, which the boundary-element ids know;
    // an id none of them has gets no property.
    int k = 0, index = 0;
    if (eid > 0)
        vis_IdTranIndex(fil->bndids, eid, &k);
    if (k > 0)
        vis_IdTranGetEnt(fil->bndids, k, &index);
    if (index < 1 || index > fil->numelems) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    vdm_NASFil_PropBuilt(fil, name,
                         vdm_NASFil_PropRADBC(fil->propdict, fil->scalarpropdict, fil->connect, index,
                                              vdm_NASFilioFieldd(io, 1)));
}

void vdm_NASFil_bdUGSPE(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    fil->ugspegot = 0;
    ++fil->numugspe;
    if (!std::strstr(vdm_NASFilioFieldc(io, 0), "NODSRF"))
        return;
    const int a = vdm_NASFilioFieldi(io, 1), q = vdm_NASFilioFieldi(io, 2);
    // Node counts 2 (triangle), 3 (tetrahedron) and 4 (pyramid) have a topology; any other
    // opens no user element, and its CGAP cards stay gap elements.
    int* topo = fil->ugspetopo;
    if (a == 2) {
        topo[0] = VIS_SHAPE_TRI, topo[2] = 1, topo[3] = 0;
    } else if (a == 3 || a == 4) {
        topo[0] = a == 3 ? VIS_SHAPE_TET : VIS_SHAPE_PYR, topo[2] = 0, topo[3] = 1;
    } else {
        fil->ugspepending = 0;
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    for (int& n : fil->ugspenodes)
        n = 0;
    topo[1] = 2;
    if (q != 0) {
        topo[1] = 3;
        // The further nodes follow the a + 1 corner entries.
        const int extra = a == 2 ? 1 : (a == 3 ? 3 : 4);
        for (int k = 0; k < extra; ++k)
            fil->ugspenodes[a + 1 + k] = vdm_NASFilioFieldi(io, 3 + k);
    }
    fil->ugspepending = a;
    vis_ShapeNumNode(topo[0], topo[1], topo[2], topo[3], &fil->ugspeexpect);
}

void vdm_NASFil_bdUGSPEGap(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int a = fil->ugspepending;
    if (fil->ugspegot == 0) {
        fil->ugspeid = vdm_NASFilioFieldi(io, 0);
        fil->ugspepid = vdm_NASFilioFieldi(io, 1);
        fil->ugspenodes[a] = vdm_NASFilioFieldi(io, 2);
    }
    fil->ugspenodes[fil->ugspegot++] = vdm_NASFilioFieldi(io, 3);
    if (fil->ugspegot < a)
        return;
    fil->ugspepending = 0;
    const int* topo = fil->ugspetopo;
    int nodes[VDM_NASFIL_SIDE_NODES] = {};
    for (int k = 0; k < 9; ++k)
        nodes[k] = fil->ugspenodes[k];
    vdm_NASFil_AddElem(fil, kUGSPE, fil->ugspeid, 0, fil->ugspepid, topo[0], topo[1], topo[2], topo[3], nodes);
}

void vdm_NASFil_bdCGAP(vdm_NASFil* fil, int code)
{
    if (fil->ugspepending > 0)
        vdm_NASFil_bdUGSPEGap(fil, code);
    else
        vdm_NASFil_bdCBEND(fil, code);
}
