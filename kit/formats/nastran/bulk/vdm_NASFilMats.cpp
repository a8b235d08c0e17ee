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

// Entry (i, j) of the lower triangle (components from 0: xx, yy, zz, xy, yz, zx).
int Tri(int i, int j)
{
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
}

// The card of mode `mode` (1 .. 11) read into its builder, on the material table (a MATi
// card, `temp` false) or the temperature-material table (its MATTi card: no derived values
// and no defaults). 0 or the code; -1 for a mode without a card.
int ReadMaterial(vdm_NASFil* fil, int mode, bool temp)
{
    vdm_NASFilio* io = fil->io;
    vsy_HashTable* table = temp ? fil->tempmaterials : fil->materials;
    auto f = [io](int k) { return vdm_NASFilioFieldd(io, k); };
    const int mid = vdm_NASFilioFieldi(io, 0);
    switch (mode) {
    case 1: {
        double e = f(1), g = temp ? 0.0 : f(2), nu = f(3);
        if (!temp) {
            if (vdm_NASFilioFieldBlank(io, 1))
                e = 2.0 * (1.0 + nu) * g;
            else if (vdm_NASFilioFieldBlank(io, 3))
                nu = g == 0.0 ? 0.0 : e / (2.0 * g) - 1.0;
        }
        const double en[3] = {e, nu, g};
        return vdm_NASFil_MatIsotropic(table, mid, en, f(4), f(5), temp ? 0.0 : f(6), f(7), f(8), f(9), f(10));
    }
    case 2: {
        double g[21] = {};
        const int at[6] = {Tri(0, 0), Tri(1, 0), Tri(3, 0), Tri(1, 1), Tri(3, 1), Tri(3, 3)};
        for (int k = 0; k < 6; ++k)
            g[at[k]] = f(1 + k);
        if (!temp) {
            g[Tri(2, 2)] = 1.0;
            g[Tri(4, 4)] = (f(4) + 1.0) / 4.0;
            g[Tri(5, 5)] = (f(1) + 1.0) / 4.0;
        }
        const double a[6] = {f(8), f(9), 0.0, f(10), 0.0, 0.0};
        return vdm_NASFil_MatAniso(table, mid, g, f(7), a, temp ? 0.0 : f(11), f(12), f(13), f(14), f(15));
    }
    case 3: {
        const double ez = f(3);
        const double nuzx = temp ? f(6) : (ez == 0.0 ? 0.0 : f(6) * f(1) / ez);
        const double e[3] = {f(1), f(2), ez}, nu[3] = {f(4), f(5), nuzx}, g[3] = {0.0, 0.0, f(10)};
        const double a[3] = {f(11), f(12), f(13)};
        return vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, f(7), temp ? 0.0 : f(14), f(15));
    }
    case 4: {
        const double rho = !temp && vdm_NASFilioFieldBlank(io, 3) ? 1.0 : f(3);
        return vdm_NASFil_MatThermal(table, mid, f(1), f(2), rho, f(4));
    }
    case 5: {
        // KXX, KXY, KXZ, KYY, KYZ, KZZ into (xx, xy, yy, xz, yz, zz).
        const double k[6] = {f(1), f(2), f(4), f(3), f(5), f(6)};
        const double rho = !temp && vdm_NASFilioFieldBlank(io, 8) ? 1.0 : f(8);
        return vdm_NASFil_MatThermalAniso(table, mid, k, f(7), rho);
    }
    case 8: {
        const double g12 = f(4);
        double g1z = f(5), g2z = f(6);
        if (!temp) {
            if (g1z == 0.0)
                g1z = g12;
            if (g2z == 0.0)
                g2z = g12;
        }
        const double e[3] = {f(1), f(2), temp ? 0.0 : 1.0}, nu[3] = {f(3), 0.0, 0.0}, g[3] = {g12, g2z, g1z};
        const double a[3] = {f(8), f(9), 0.0};
        return vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, f(7), temp ? 0.0 : f(10), f(16));
    }
    case 9: {
        double g[21] = {};
        int field = 1;
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j)
                g[Tri(j, i)] = f(field++);
        if (!temp) {
            if (g[Tri(4, 4)] == 0.0)
                g[Tri(4, 4)] = g[Tri(3, 3)];
            if (g[Tri(5, 5)] == 0.0)
                g[Tri(5, 5)] = g[Tri(4, 4)];
        }
        const double a[6] = {f(23), f(24), f(25), f(26), f(27), f(28)};
        return vdm_NASFil_MatAniso(table, mid, g, f(22), a, temp ? 0.0 : f(29), f(30), 0.0, 0.0, 0.0);
    }
    case 10:
        return vdm_NASFil_MatFluid(table, mid, f(1), f(2), f(3), f(4));
    case 11: {
        const double e[3] = {f(1), f(2), f(3)}, nu[3] = {f(4), f(5), f(6)}, g[3] = {f(7), f(8), f(9)};
        const double a[3] = {f(11), f(12), f(13)};
        return vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, f(10), temp ? 0.0 : f(14), f(15));
    }
    default:
        return -1;
    }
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
