// Shell, composite, solid, plane and heat-transfer property cards of a bulk-data deck
// (second pass): each card's values go to its property builder (vdm_NASFilProp.h), which
// enters the property into the library's property dictionary; the resolution at the end of
// the reading gives the properties to their elements.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kFirstPly = 8 };
enum { kConvMaterial = 0, kConvForm = 62, kConvExponent = 63 };
enum { kDefaultStacking = 13 };
enum { kShellClass = 2, kSolidClass = 1, kConvClass = 14 };

// The ply lists hold n plies afterwards; false (reported) without memory.
bool PlyRoom(vdm_NASFil* fil, const char* name, int n)
{
    if (vdm_NASFil_GrowLists(&fil->plycap, n, fil->plyids, fil->plymids, fil->plythick, fil->plyangles))
        return true;
    vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Plies");
    return false;
}

bool AllBlank(vdm_NASFilio* io, int from, int count)
{
    for (int k = 0; k < count; ++k)
        if (!vdm_NASFilioFieldBlank(io, from + k))
            return false;
    return true;
}

// The plies from field 8 in groups of `width` fields (MID, T, THETA at `mid`, `mid` + 1 and
// `mid` + 2 of a group, a ply id at its first field when `ids`), into the ply lists. A group
// whose first `given` fields are all blank is no ply and the plies go on after it (a
// free-field continuation holds one ply and leaves the rest of its line blank); a blank MID
// or T is the previous ply's, as Nastran reads them. The number of plies, -1 on failure; *total
// the sum of the thicknesses.
int ReadPlies(vdm_NASFil* fil, const char* name, int width, int given, int mid, bool ids, double* total)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    *total = 0.0;
    if (!PlyRoom(fil, name, 2 * ((fields - kFirstPly) / width + 1)))
        return -1;
    int n = 0, material = 0;
    double thickness = 0.0;
    for (int f = kFirstPly; f < fields; f += width) {
        if (AllBlank(io, f, given))
            continue;
        if (!vdm_NASFilioFieldBlank(io, f + mid))
            material = vdm_NASFilioFieldi(io, f + mid);
        if (!vdm_NASFilioFieldBlank(io, f + mid + 1))
            thickness = vdm_NASFilioFieldd(io, f + mid + 1);
        fil->plyids[n] = ids ? vdm_NASFilioFieldi(io, f) : 0;
        fil->plymids[n] = material;
        fil->plythick[n] = thickness;
        fil->plyangles[n] = vdm_NASFilioFieldd(io, f + mid + 2);
        *total += thickness;
        ++n;
    }
    return n;
}

// Z0 blank or zero: the bottom of the laminate is at minus half its thickness.
double BottomOffset(vdm_NASFilio* io, double total)
{
    const double z0 = vdm_NASFilioFieldd(io, 1);
    return z0 == 0.0 ? -total / 2.0 : z0;
}

} // namespace

void vdm_NASFil_bdPSHELL(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    int mid2 = vdm_NASFilioFieldi(io, 3);
    if (mid2 == -1)
        mid2 = 0;
    const double z1 = vdm_NASFilioFieldd(io, 8), z2 = vdm_NASFilioFieldd(io, 9);
    // A Z1 of 0 counts as not given (the default of minus half the thickness stays).
    const int z1given = z1 != 0.0;
    const int z2given = !vdm_NASFilioFieldBlank(io, 9);
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPSHELL",
          vdm_NASFil_DefPSHELL(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1), mid2,
                               vdm_NASFilioFieldi(io, 5), vdm_NASFilioFieldi(io, 10), vdm_NASFilioFieldd(io, 2),
                               vdm_NASFilioFieldd(io, 7), vdm_NASFilioFieldd(io, 4), vdm_NASFilioFieldd(io, 6), z1given,
                               z2given, z1, z2));
}

void vdm_NASFil_bdPCOMP(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdPCOMP";
    vdm_NASFilio* io = fil->io;
    double total = 0.0;
    int n = ReadPlies(fil, name, 4, 4, 0, false, &total);
    if (n < 0)
        return;
    // A symmetric layup: the plies once more in the same order.
    if (std::strstr(vdm_NASFilioFieldc(io, 7), "SYM")) {
        for (int k = 0; k < n; ++k) {
            fil->plymids[n + k] = fil->plymids[k];
            fil->plythick[n + k] = fil->plythick[k];
            fil->plyangles[n + k] = fil->plyangles[k];
        }
        n *= 2;
        total *= 2.0;
    }
    const double z0 = BottomOffset(io, total);
    vdm_NASFil_PropBuilt(fil, name,
          vdm_NASFil_DefPCOMP(fil->propdict, kShellClass, vdm_NASFilioFieldi(io, 0), 0, total, total / 2.0 + z0,
                              vdm_NASFilioFieldd(io, 2), n, nullptr, fil->plymids, fil->plythick, fil->plyangles, 0,
                              0));
}

void vdm_NASFil_bdPCOMPG(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdPCOMPG";
    vdm_NASFilio* io = fil->io;
    double total = 0.0;
    const int n = ReadPlies(fil, name, 8, 5, 1, true, &total);
    if (n < 0)
        return;
    const double z0 = BottomOffset(io, total);
    vdm_NASFil_PropBuilt(fil, name,
          vdm_NASFil_DefPCOMP(fil->propdict, kShellClass, vdm_NASFilioFieldi(io, 0), code, total, total / 2.0 + z0,
                              vdm_NASFilioFieldd(io, 2), n, fil->plyids, fil->plymids, fil->plythick, fil->plyangles, 0,
                              0));
}

void vdm_NASFil_bdPCOMPS(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdPCOMPS";
    vdm_NASFilio* io = fil->io;
    double total = 0.0;
    const int n = ReadPlies(fil, name, 8, 5, 1, true, &total);
    if (n < 0)
        return;
    const int psdir = vdm_NASFilioFieldi(io, 2);
    vdm_NASFil_PropBuilt(fil, name,
          vdm_NASFil_DefPCOMP(fil->propdict, kSolidClass, vdm_NASFilioFieldi(io, 0), 1, total, 0.0, 0.0, n,
                              fil->plyids, fil->plymids, fil->plythick, fil->plyangles, vdm_NASFilioFieldi(io, 1),
                              psdir != 0 ? psdir : kDefaultStacking));
}

void vdm_NASFil_bdPSOLID(vdm_NASFil* fil, int code)
{
    vdm_NASFilio* io = fil->io;
    int cordm = vdm_NASFilioFieldi(io, 2);
    if (cordm == -1)
        cordm = -10; // the element's own system
    // A cohesive-zone solid (PSOLCZ, code 1) carries no thickness of its own here: where its
    // card holds one is not settled, and a guessed field would give wrong values.
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPSOLID",
          vdm_NASFil_DefProperty(fil->propdict, code == 1 ? "PSOLCZ" : "PSOLID", vdm_NASFilioFieldi(io, 0),
                                 vdm_NASFilioFieldi(io, 1), 1, cordm, 0.0, 0.0));
}

void vdm_NASFil_bdPLSOLID(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPLSOLID",
          vdm_NASFil_DefProperty(fil->propdict, "PLSOLID", vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1), 0, 0,
                                 0.0, 0.0));
}

void vdm_NASFil_bdPLPLANE(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPLPLANE",
          vdm_NASFil_DefProperty(fil->propdict, "PLPLANE", vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1), 0, 0,
                                 vdm_NASFilioFieldd(io, 4), 0.0));
}

void vdm_NASFil_bdPPLANE(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    // Under its own name, which the plane-stress and plane-strain elements look for.
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPPLANE",
          vdm_NASFil_DefProperty(fil->propdict, "PPLANE", vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1), 0, 0,
                                 vdm_NASFilioFieldd(io, 2), vdm_NASFilioFieldd(io, 3)));
}

void vdm_NASFil_bdPSHEAR(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPSHEAR",
          vdm_NASFil_DefPSHEAR(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1),
                               vdm_NASFilioFieldd(io, 2), vdm_NASFilioFieldd(io, 3), vdm_NASFilioFieldd(io, 4),
                               vdm_NASFilioFieldd(io, 5)));
}

void vdm_NASFil_bdPCONV(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdPCONV";
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    const double expf = vdm_NASFilioFieldd(io, 3);
    int form = 1;
    double exponent = 0.0;
    if (vdm_NASFilioFieldd(io, 2) != 0.0) {
        form = 2;
    } else if (expf != 0.0) {
        form = 3;
        exponent = expf + 1.0;
    }
    vis_EProp* p = vis_EPropBegin();
    if (!p) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Property");
        return;
    }
    vis_EPropDef(p, kConvClass);
    vis_EPropSetValuei(p, kConvMaterial, vdm_NASFilioFieldi(io, 1));
    vis_EPropSetValuei(p, kConvForm, form);
    vis_EPropSetValued(p, kConvExponent, exponent);
    int code = vsy_ObjectError(p);
    if (code == 0)
        code = vdm_NASFil_PropInsert(fil->propdict, "PCONV", 0, id, p);
    if (code != 0) {
        vis_EPropEnd(p);
        vdm_NASFil_Fail(fil, name, code, "Property");
        return;
    }
    // The table refers to the object the dictionary holds.
    vsy_HashTableInsert(fil->convprops, id, p);
    if (vsy_ObjectError(fil->convprops) != 0)
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Convection property");
}

void vdm_NASFil_bdPHBDY(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPHBDY",
          vdm_NASFil_DefPHBDY(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldd(io, 1)));
}
