// Material, material-orientation and table cards of a bulk-data deck (second pass). A MATi
// card's values, with the derived values and defaults the card defines, go to the shared
// material builder of its kind (vdm_NASFilMat.h), which keeps one material per id in the
// library's material table, so that properties and elements find it by their material ids.
// A MATTi card gives temperature-table ids in the places of its MATi card's values: they go,
// as they stand, through the same builder into the temperature-material table. MATHP and
// RADM write their values themselves; MATCID adds material-orientation records; TABLEM1 to
// TABLEM3 and TABLES1 make table curves.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kMatSystems = 4, kMatVectors = 8 };
enum { kEmissivity = 24, kHyperC = 29, kHyperD = 30, kHyperOrder = 31 };
enum { kDensity = 0, kExpansion = 4, kDamping = 5, kRefTemp = 6 };

// The card of mode `mode` (1 .. 11) read into its builder, on the material table (a MATi
// card, `temp` false) or the temperature-material table (its MATTi card: no derived values
// and no defaults). 0 or the code; -1 for a mode without a card.
int ReadMaterial(vdm_NASFil* fil, int mode, bool temp)
{
    vdm_NASFilio* io = fil->io;
    vsy_HashTable* table = temp ? fil->tempmaterials : fil->materials;
    double fields[VDM_NASFIL_MATFIELDS];
    unsigned char blank[VDM_NASFIL_MATFIELDS];
    for (int k = 0; k < VDM_NASFIL_MATFIELDS; ++k) {
        fields[k] = k == 0 ? 0.0 : vdm_NASFilioFieldd(io, k);
        blank[k] = k == 0 ? 0 : vdm_NASFilioFieldBlank(io, k) ? 1 : 0;
    }
    return vdm_NASFil_MatCard(table, mode, vdm_NASFilioFieldi(io, 0), temp, fields, blank);
}

void Material(vdm_NASFil* fil, int mode, bool temp, const char* name)
{
    const int code = ReadMaterial(fil, mode, temp);
    if (code < 0)
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
    else if (code > 0)
        vdm_NASFil_Fail(fil, name, code, "Material");
}

// MATT1 reads neither G nor TREF; MATT2 and MATT9 no TREF; that is what temp does above.

} // namespace

void vdm_NASFil_bdMAT(vdm_NASFil* fil, int mode)
{
    Material(fil, mode, false, "vdm_NASFil_bdMAT");
}

void vdm_NASFil_bdMATT(vdm_NASFil* fil, int mode)
{
    Material(fil, mode, true, "vdm_NASFil_bdMATT");
}

void vdm_NASFil_bdMATHP(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdMATHP";
    vdm_NASFilio* io = fil->io;
    auto f = [io](int k) { return vdm_NASFilioFieldd(io, k); };
    vis_MProp* m = vdm_NASFil_MatFind(fil->materials, vdm_NASFilioFieldi(io, 0), VDM_NASFIL_MAT_HYPERELASTIC, name);
    if (!m) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Material");
        return;
    }
    // A10, A01, then A20 .. A02, A30 .. A03, A40 .. A04, A50 .. A05.
    static const int fields[20] = {1, 2, 16, 17, 18, 24, 25, 26, 27, 32, 33, 34, 35, 36, 40, 41, 42, 43, 44, 45};
    double c[27] = {}, d[6] = {};
    for (int k = 0; k < 20; ++k)
        c[k] = f(fields[k]);
    d[0] = vdm_NASFilioFieldBlank(io, 3) ? 1000.0 * (c[0] + c[1]) : f(3);
    d[1] = f(19);
    d[2] = f(28);
    d[3] = f(37);
    d[4] = f(46);
    const double rho = f(4), av = f(5);
    const int na = vdm_NASFilioFieldBlank(io, 9) ? 1 : vdm_NASFilioFieldi(io, 9);
    if (rho != 0.0)
        vis_MPropSetValued(m, kDensity, rho);
    if (av != 0.0) {
        vis_MPropSetValued(m, kExpansion, av);
        vis_MPropSetValued(m, kRefTemp, f(6));
    }
    vis_MPropSetValued(m, kDamping, f(7));
    vis_MPropSetValuei(m, kHyperOrder, na);
    vis_MPropSetValuedv(m, kHyperC, c);
    vis_MPropSetValuedv(m, kHyperD, d);
    if (const int code = vsy_ObjectError(m))
        vdm_NASFil_Fail(fil, name, code, "Material");
}

void vdm_NASFil_bdRADM(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdRADM";
    vdm_NASFilio* io = fil->io;
    vis_MProp* m = vdm_NASFil_MatFind(fil->materials, vdm_NASFilioFieldi(io, 0), VDM_NASFIL_MAT_ISOTROPIC, name);
    if (!m) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Material");
        return;
    }
    vis_MPropSetValued(m, kEmissivity, vdm_NASFilioFieldd(io, 2));
    if (const int code = vsy_ObjectError(m))
        vdm_NASFil_Fail(fil, name, code, "Material");
}

void vdm_NASFil_bdMATCID(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdMATCID";
    vdm_NASFilio* io = fil->io;
    const int cid = vdm_NASFilioFieldi(io, 0), first = vdm_NASFilioFieldi(io, 1);
    int last = first, by = 1;
    const bool range = std::strstr(vdm_NASFilioFieldc(io, 2), "THRU") != nullptr;
    if (range) {
        last = vdm_NASFilioFieldi(io, 3);
        if (std::strstr(vdm_NASFilioFieldc(io, 4), "BY"))
            by = vdm_NASFilioFieldi(io, 5);
        if (by < 1)
            by = 1;
    }
    auto add = [&](int id) {
        return vdm_NASFil_Recorded(fil, name, vdm_NASFil_SetMatOrient(&fil->matorients, fil->connect, -id, cid, 0.0));
    };
    bool any = false;
    if (!range) {
        if (first <= 0 || !add(first))
            return;
        any = true;
    } else {
        // A range walks the elements that exist, not every number in it: a range of a
        // thousand million ids costs no more than the model.
        for (int e = 1; e <= fil->numelems; ++e) {
            int id = 0;
            vis_IdTranGetId(fil->elemids, e, &id);
            if (id < first || id > last || (static_cast<long long>(id) - first) % by != 0)
                continue;
            if (!add(id))
                return;
            any = true;
        }
    }
    if (any && cid > 0)
        fil->matorient |= kMatSystems | kMatVectors;
}

void vdm_NASFil_bdTABLEM(vdm_NASFil* fil, int mode)
{
    const char* const name = "vdm_NASFil_bdTABLEM";
    vdm_NASFilio* io = fil->io;
    const int tid = vdm_NASFilioFieldi(io, 0);
    // Blank fields after the card's last value are no pair.
    const int nfields = vdm_NASFilioNumFields(io);
    int last = nfields - 1;
    while (last >= 8 && vdm_NASFilioFieldBlank(io, last))
        --last;
    int n = 0;
    for (int k = 8; k + 1 < nfields && k <= last; k += 2) {
        if (std::strstr(vdm_NASFilioFieldc(io, k), "ENDT") || std::strstr(vdm_NASFilioFieldc(io, k + 1), "ENDT"))
            break;
        if (!vdm_NASFil_GrowLists(&fil->tabcap, n + 1, fil->tabx, fil->taby)) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Table");
            return;
        }
        fil->tabx[n] = vdm_NASFilioFieldd(io, k);
        fil->taby[n] = vdm_NASFilioFieldd(io, k + 1);
        ++n;
    }
    // A table without points defines no curve (a curve must have points to be evaluated).
    if (n == 0) {
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    void* held = nullptr;
    vsy_HashTableLookup(fil->tables, tid, &held);
    auto* curve = static_cast<vis_TCurve*>(held);
    if (!curve) {
        curve = vis_TCurveBegin();
        if (!curve) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Table");
            return;
        }
        vis_TCurveDef(curve, 0, 1);
        vis_TCurveSetId(curve, tid);
        vsy_HashTableInsert(fil->tables, tid, curve);
        if (vsy_ObjectError(fil->tables) != 0) {
            vis_TCurveEnd(curve);
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Table");
            return;
        }
    }
    if (mode == 2 || mode == 3)
        vis_TCurveSetFactord(curve, 4, vdm_NASFilioFieldd(io, 1));
    // A zero divisor of the abscissa is no scale: the table reads unscaled.
    if (mode == 3 && vdm_NASFilioFieldd(io, 2) != 0.0)
        vis_TCurveSetFactord(curve, 3, vdm_NASFilioFieldd(io, 2));
    vis_TCurveSetPWLineardv(curve, n, fil->tabx, fil->taby);
    vis_TCurveSetParami(curve, 3, mode);
    if (const int code = vsy_ObjectError(curve))
        vdm_NASFil_Fail(fil, name, code, "Table");
}
