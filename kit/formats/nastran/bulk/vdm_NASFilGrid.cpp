// Grid points, scalar points and coordinate systems of a bulk-data deck: GRDSET, GRID,
// SPOINT, CORD1R/C/S and CORD2R/C/S. Nodes are numbered 1, 2, ... in the order their ids are
// first defined; the node ids go into the library's node id table, through which element
// lists and systems find them after the first pass. Locations stay in the system the card
// gives (association 9) until the driver has resolved the systems.
#include <climits>
#include <cstring>

#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

// A SPOINT range may make this many points, and as many more for every byte of the deck
// read so far: a range of a billion ids in a small deck is a bad card, not a model.
enum { kRangeBase = 1000000, kRangePerByte = 16 };

// The default of a blank field after a GRDSET, else the field.
int Defaulted(vdm_NASFil* fil, int field, int value)
{
    return fil->grdset && vdm_NASFilioFieldBlank(fil->io, field) ? value : vdm_NASFilioFieldi(fil->io, field);
}

// Defines the node of the id unless one has it: 0, or the code (reported under name).
int DefineNode(vdm_NASFil* fil, const char* name, int type, int id, int cp, const double* x, int cd, int ps,
               int seid)
{
    if (id < 1) {
        fil->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(name, SYS_ERROR_FORMAT, "Improper point id= %d", id);
        return fil->ierr;
    }
    int index = 0;
    vis_IdTranIndex(fil->nodeids, id, &index);
    if (index != 0)
        return 0;
    if (fil->numnodes == INT_MAX)
        return vdm_NASFil_Fail(fil, name, SYS_ERROR_OVERFLOW, "Too many points");
    index = fil->numnodes + 1;
    vdm_NASFil_AddNode(fil->connect, index, type, id, cp, x, cd, ps, seid);
    vis_IdTranSetId(fil->nodeids, index, id);
    const int failed = vis_ConnectError(fil->connect);
    if (const int code = failed ? failed : vsy_ObjectError(fil->nodeids))
        return vdm_NASFil_Fail(fil, name, code, "Point");
    fil->numnodes = index;
    return 0;
}

} // namespace

void vdm_NASFil_bdGRDSET(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    fil->grdset = 1;
    fil->grdcp = vdm_NASFilioFieldi(io, 1);
    fil->grdcd = vdm_NASFilioFieldi(io, 5);
    fil->grdps = vdm_NASFilioFieldi(io, 6);
}

void vdm_NASFil_bdGRID(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdGRID";
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    const int cp = Defaulted(fil, 1, fil->grdcp);
    double x[3];
    vdm_NASFilioFielddv(io, 2, x);
    const int cd = Defaulted(fil, 5, fil->grdcd);
    const int ps = Defaulted(fil, 6, fil->grdps);
    const int seid = vdm_NASFilioFieldi(io, 7);
    if (ps != 0 && !fil->pscase) {
        fil->pscase = vis_RCaseBegin();
        if (!fil->pscase) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Permanent constraints");
            return;
        }
    }
    DefineNode(fil, name, VDM_NASFIL_GRIDPOINT, id, cp, x, cd, ps, seid);
}

void vdm_NASFil_bdSPOINT(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdSPOINT";
    vdm_NASFilio* io = fil->io;
    fil->scalarpoints = 1;
    const double origin[3] = {0.0, 0.0, 0.0};
    if (std::strstr(vdm_NASFilioFieldc(io, 1), "THRU")) {
        const int first = vdm_NASFilioFieldi(io, 0);
        const int last = vdm_NASFilioFieldi(io, 2);
        if (last < first)
            return;
        const std::int64_t count = static_cast<std::int64_t>(last) - first + 1;
        fil->rangepoints += count;
        if (fil->rangepoints > kRangeBase + kRangePerByte * io->consumed) {
            fil->ierr = SYS_ERROR_FORMAT;
            vsy_ErrorReportf(name, SYS_ERROR_FORMAT, "Scalar point range beyond the deck's size, %d THRU %d", first,
                             last);
            return;
        }
        for (std::int64_t id = first; id <= last; ++id)
            if (DefineNode(fil, name, VDM_NASFIL_SCALARPOINT, static_cast<int>(id), 0, origin, 0, 0, 0) != 0)
                return;
        return;
    }
    for (int field = 0; field < 8 && !vdm_NASFilioFieldBlank(io, field); ++field)
        if (DefineNode(fil, name, VDM_NASFIL_SCALARPOINT, vdm_NASFilioFieldi(io, field), 0, origin, 0, 0, 0) != 0)
            return;
}

void vdm_NASFil_bdCORD1(vdm_NASFil* fil, int type)
{
    vdm_NASFilio* io = fil->io;
    int fields[8];
    for (int k = 0; k < 8; ++k)
        fields[k] = vdm_NASFilioFieldi(io, k);
    int code = vdm_NASFil_DefCORD1(fil->coordsys, fields[0], type, fields[1], fields[2], fields[3]);
    if (code == 0 && fields[4] != 0 && fields[5] != 0 && fields[6] != 0 && fields[7] != 0)
        code = vdm_NASFil_DefCORD1(fil->coordsys, fields[4], type, fields[5], fields[6], fields[7]);
    if (code != 0)
        vdm_NASFil_Fail(fil, "vdm_NASFil_bdCORD1", code, "Coordinate system");
}

void vdm_NASFil_bdCORD2(vdm_NASFil* fil, int type)
{
    vdm_NASFilio* io = fil->io;
    double a[3], b[3], c[3];
    vdm_NASFilioFielddv(io, 2, a);
    vdm_NASFilioFielddv(io, 5, b);
    vdm_NASFilioFielddv(io, 8, c);
    if (const int code = vdm_NASFil_DefCORD2(fil->coordsys, vdm_NASFilioFieldi(io, 0), type, a, b, c,
                                             vdm_NASFilioFieldi(io, 1)))
        vdm_NASFil_Fail(fil, "vdm_NASFil_bdCORD2", code, "Coordinate system");
}
