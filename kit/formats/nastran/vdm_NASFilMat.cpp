// Material builders of the Nastran libraries (vdm_NASFilMat.h).
#include "kit/formats/nastran/vdm_NASFilMat.h"

#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"

namespace {

// Value types of vis_MProp.
enum {
    kDensity = 0,
    kYoung = 1,
    kPoisson = 2,
    kShear = 3,
    kExpansion = 4,
    kDamping = 5,
    kRefTemp = 6,
    kYoungs = 7,
    kPoissons = 8,
    kShears = 9,
    kExpansions = 10,
    kStiffness = 11,
    kExpansions6 = 12,
    kTension1 = 13,
    kCompression1 = 14,
    kTension2 = 15,
    kCompression2 = 16,
    kShearLimit = 17,
    kConductivity = 19,
    kSpecificHeat = 20,
    kConvection = 21,
    kConductivities = 26,
    kBulk = 27,
    kSoundSpeed = 28
};

// Non-zero: different from 0.0, a NaN included.
bool Given(double v)
{
    // -0.0 compares equal to 0.0, so it counts as not given.
    return !(v == 0.0);
}

void SetIf(vis_MProp* m, int type, double v)
{
    if (Given(v))
        vis_MPropSetValued(m, type, v);
}

// One tension and one compression limit are stored for both directions 1 and 2; each is written
// only when given.
void StressLimits(vis_MProp* m, double st, double sc, double ss)
{
    if (Given(st)) {
        vis_MPropSetValued(m, kTension1, st);
        vis_MPropSetValued(m, kTension2, st);
    }
    if (Given(sc)) {
        vis_MPropSetValued(m, kCompression1, sc);
        vis_MPropSetValued(m, kCompression2, sc);
    }
    SetIf(m, kShearLimit, ss);
}

// The first failure the object recorded while the values were written (reported by it).
int Done(vis_MProp* m)
{
    return vsy_ObjectError(m);
}

} // namespace

vis_MProp* vdm_NASFil_MatFind(vsy_HashTable* table, int mid, int type, const char* name)
{
    void* held = nullptr;
    vsy_HashTableLookup(table, mid, &held);
    // An existing material is returned whatever its type, so several cards with one id add their
    // values to one object.
    if (held)
        return static_cast<vis_MProp*>(held);
    vis_MProp* m = vis_MPropBegin();
    if (!m) {
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "Material %d", mid);
        return nullptr;
    }
    // A new material takes the type, the id and a place in the table before any value is written.
    vis_MPropDef(m, type);
    vis_MPropSetId(m, mid);
    vsy_HashTableInsert(table, mid, m);
    // On any failure, the new material is ended and null returned. The report names the caller and
    // the material id.
    if (vsy_ObjectError(table) != 0 || vsy_ObjectError(m) != 0) {
        vis_MPropEnd(m);
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "Material %d", mid);
        return nullptr;
    }
    return m;
}

int vdm_NASFil_MatIsotropic(vsy_HashTable* table, int mid, const double en[3], double rho, double a, double tref,
                            double ge, double st, double sc, double ss)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ISOTROPIC, "vdm_NASFil_MatIsotropic");
    if (!m)
        return SYS_ERROR_MEMORY;
    // Young's modulus and Poisson's ratio are always written, 0.0 included; the shear modulus only
    // when given.
    vis_MPropSetValued(m, kYoung, en[0]);
    vis_MPropSetValued(m, kPoisson, en[1]);
    SetIf(m, kShear, en[2]);
    SetIf(m, kDensity, rho);
    // The reference temperature is written only along with an expansion coefficient.
    if (Given(a)) {
        vis_MPropSetValued(m, kExpansion, a);
        vis_MPropSetValued(m, kRefTemp, tref);
    }
    SetIf(m, kDamping, ge);
    StressLimits(m, st, sc, ss);
    return Done(m);
}

int vdm_NASFil_MatFluid(vsy_HashTable* table, int mid, double bulk, double rho, double c, double)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ISOTROPIC, "vdm_NASFil_MatFluid");
    if (!m)
        return SYS_ERROR_MEMORY;
    vis_MPropSetValued(m, kBulk, bulk);
    vis_MPropSetValued(m, kSoundSpeed, c);
    SetIf(m, kDensity, rho);
    return Done(m);
}

int vdm_NASFil_MatAniso(vsy_HashTable* table, int mid, const double g[21], double rho, const double a[6], double tref,
                        double ge, double st, double sc, double ss)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ANISOTROPIC, "vdm_NASFil_MatAniso");
    if (!m)
        return SYS_ERROR_MEMORY;
    vis_MPropSetValuedv(m, kStiffness, g);
    SetIf(m, kDensity, rho);
    bool expands = false;
    // The six expansion coefficients and the reference temperature are written when any one of the
    // coefficients is given.
    for (int k = 0; k < 6; ++k)
        expands = expands || Given(a[k]);
    if (expands) {
        vis_MPropSetValuedv(m, kExpansions6, a);
        vis_MPropSetValued(m, kRefTemp, tref);
    }
    SetIf(m, kDamping, ge);
    StressLimits(m, st, sc, ss);
    return Done(m);
}

int vdm_NASFil_MatOrthotropic(vsy_HashTable* table, int mid, const double e[3], const double nu[3], const double g[3],
                              const double a[3], double rho, double tref, double ge)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ORTHOTROPIC, "vdm_NASFil_MatOrthotropic");
    if (!m)
        return SYS_ERROR_MEMORY;
    vis_MPropSetValuedv(m, kYoungs, e);
    vis_MPropSetValuedv(m, kPoissons, nu);
    vis_MPropSetValuedv(m, kShears, g);
    if (Given(a[0]) || Given(a[1]) || Given(a[2])) {
        vis_MPropSetValuedv(m, kExpansions, a);
        vis_MPropSetValued(m, kRefTemp, tref);
    }
    SetIf(m, kDensity, rho);
    SetIf(m, kDamping, ge);
    return Done(m);
}

int vdm_NASFil_MatThermal(vsy_HashTable* table, int mid, double k, double cp, double rho, double h)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ISOTROPIC, "vdm_NASFil_MatThermal");
    if (!m)
        return SYS_ERROR_MEMORY;
    vis_MPropSetValued(m, kConductivity, k);
    SetIf(m, kSpecificHeat, cp);
    SetIf(m, kDensity, rho);
    SetIf(m, kConvection, h);
    return Done(m);
}

int vdm_NASFil_MatThermalAniso(vsy_HashTable* table, int mid, const double k[6], double cp, double rho)
{
    vis_MProp* m = vdm_NASFil_MatFind(table, mid, VDM_NASFIL_MAT_ANISOTROPIC, "vdm_NASFil_MatThermalAniso");
    if (!m)
        return SYS_ERROR_MEMORY;
    // A material first made under this id with another type, for example by vdm_NASFil_MatThermal,
    // is switched to the anisotropic type before the conductivities are written.
    if (m->type != VDM_NASFIL_MAT_ANISOTROPIC)
        vis_MPropReDef(m, VDM_NASFIL_MAT_ANISOTROPIC);
    vis_MPropSetValuedv(m, kConductivities, k);
    vis_MPropSetValued(m, kSpecificHeat, cp);
    SetIf(m, kDensity, rho);
    return Done(m);
}

namespace {

// Entry (i, j) of the lower triangle (components from 0: xx, yy, zz, xy, yz, zx).
int Tri(int i, int j)
{
    // Packed lower triangle, row by row, symmetric in i and j: Tri(3,1) = Tri(1,3) = 3·4/2 + 1 =
    // 7, and Tri(5,5) = 20, the last of 21 entries.
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
}

} // namespace

int vdm_NASFil_MatCard(vsy_HashTable* table, int mode, int mid, bool temp, const double* fields,
                       const unsigned char* blank)
{
    // Fields outside 0..VDM_NASFIL_MATFIELDS-1 read as 0.0 and count as not blank.
    auto f = [fields](int k) { return k >= 0 && k < VDM_NASFIL_MATFIELDS ? fields[k] : 0.0; };
    auto Blank = [blank](int k) { return k >= 0 && k < VDM_NASFIL_MATFIELDS && blank[k] != 0; };
    switch (mode) {
    case 1: {
        double e = f(1), g = temp ? 0.0 : f(2), nu = f(3);
        if (!temp) {
            // A blank E is derived: G = 80 and nu = 0.25 give E = 2·1.25·80 = 200. A blank nu with
            // E = 200 and G = 80 gives 200/160 - 1 = 0.25, and with G = 0 it gives 0.
            if (Blank(1))
                e = 2.0 * (1.0 + nu) * g;
            else if (Blank(3))
                nu = g == 0.0 ? 0.0 : e / (2.0 * g) - 1.0;
        }
        const double en[3] = {e, nu, g};
        return vdm_NASFil_MatIsotropic(table, mid, en, f(4), f(5), temp ? 0.0 : f(6), f(7), f(8), f(9), f(10));
    }
    case 2: {
        double g[21] = {};
        // The six fields fill the xx, yy and xy rows and columns (components 0, 1, 3) of the 6×6
        // matrix.
        const int at[6] = {Tri(0, 0), Tri(1, 0), Tri(3, 0), Tri(1, 1), Tri(3, 1), Tri(3, 3)};
        for (int k = 0; k < 6; ++k)
            g[at[k]] = f(1 + k);
        if (!temp) {
            // Without temp, zz, yz and zx receive values derived from fields 1 and 4 as written
            // here.
            g[Tri(2, 2)] = 1.0;
            g[Tri(4, 4)] = (f(4) + 1.0) / 4.0;
            g[Tri(5, 5)] = (f(1) + 1.0) / 4.0;
        }
        // Expansion fields 8, 9 and 10 go to xx, yy and xy.
        const double a[6] = {f(8), f(9), 0.0, f(10), 0.0, 0.0};
        return vdm_NASFil_MatAniso(table, mid, g, f(7), a, temp ? 0.0 : f(11), f(12), f(13), f(14), f(15));
    }
    case 3: {
        const double ez = f(3);
        // Field 6 times field 1 over ez: 0.3 · 100 / 50 = 0.6. With ez 0 the result is 0.
        const double nuzx = temp ? f(6) : (ez == 0.0 ? 0.0 : f(6) * f(1) / ez);
        const double e[3] = {f(1), f(2), ez}, nu[3] = {f(4), f(5), nuzx}, g[3] = {0.0, 0.0, f(10)};
        const double a[3] = {f(11), f(12), f(13)};
        return vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, f(7), temp ? 0.0 : f(14), f(15));
    }
    case 4: {
        // Without temp, a blank density becomes 1.0.
        const double rho = !temp && Blank(3) ? 1.0 : f(3);
        return vdm_NASFil_MatThermal(table, mid, f(1), f(2), rho, f(4));
    }
    case 5: {
        // KXX, KXY, KXZ, KYY, KYZ, KZZ into (xx, xy, yy, xz, yz, zz).
        const double k[6] = {f(1), f(2), f(4), f(3), f(5), f(6)};
        const double rho = !temp && Blank(8) ? 1.0 : f(8);
        return vdm_NASFil_MatThermalAniso(table, mid, k, f(7), rho);
    }
    case 8: {
        const double g12 = f(4);
        double g1z = f(5), g2z = f(6);
        // Without temp, a zero g1z or g2z takes g12; the shear moduli are passed in the order g12,
        // g2z, g1z.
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
        // 21 fields fill the upper triangle row by row: field 1 is (0,0), field 6 is (0,5), and
        // field 7 starts row 1 at (1,1).
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j)
                g[Tri(j, i)] = f(field++);
        // Without temp, a zero (4,4) takes (3,3); a zero (5,5) then takes (4,4) as already filled.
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
        // An unknown mode stores nothing and returns -1.
        return -1;
    }
}
