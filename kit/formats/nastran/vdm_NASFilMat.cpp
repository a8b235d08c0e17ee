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
    return !(v == 0.0);
}

void SetIf(vis_MProp* m, int type, double v)
{
    if (Given(v))
        vis_MPropSetValued(m, type, v);
}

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
    if (held)
        return static_cast<vis_MProp*>(held);
    vis_MProp* m = vis_MPropBegin();
    if (!m) {
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "Material %d", mid);
        return nullptr;
    }
    vis_MPropDef(m, type);
    vis_MPropSetId(m, mid);
    vsy_HashTableInsert(table, mid, m);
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
    vis_MPropSetValued(m, kYoung, en[0]);
    vis_MPropSetValued(m, kPoisson, en[1]);
    SetIf(m, kShear, en[2]);
    SetIf(m, kDensity, rho);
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
    if (m->type != VDM_NASFIL_MAT_ANISOTROPIC)
        vis_MPropReDef(m, VDM_NASFIL_MAT_ANISOTROPIC);
    vis_MPropSetValuedv(m, kConductivities, k);
    vis_MPropSetValued(m, kSpecificHeat, cp);
    SetIf(m, kDensity, rho);
    return Done(m);
}
