// The property dictionary's operations and the builders of the Nastran property cards
// (vdm_NASFilProp.h).
#include "kit/formats/nastran/vdm_NASFilProp.h"

#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// The value-type numbers of vis_EProp that the builders write; each builder's comment in
// vdm_NASFilProp.h names them by these numbers.
enum {
    kMid = 0,
    kMidBend = 1,
    kMidShear = 2,
    kMidCouple = 3,
    kSystem = 5,
    kThickness = 7,
    kShearRatio = 9,
    kBendRatio = 10,
    kNsm = 11,
    kFiber1 = 12,
    kFiber2 = 13,
    kArea = 14,
    kI2 = 15,
    kI1 = 16,
    kI12 = 17,
    kTorsion = 18,
    kShear1 = 19,
    kShear2 = 20,
    kOffset1 = 21,
    kOffset2 = 22,
    kNeutral1 = 23,
    kNeutral2 = 24,
    kWarping = 25,
    kWeldZero = 26,
    kWeldDiameter = 27,
    kRecovery = 29,
    kPointC = 30,
    kGap = 34,
    kStiffness = 47,
    kDamping = 48,
    kMass = 51,
    kBoundaryUnit = 64,
    kStressCoef = 65,
    kTransStiff = 74,
    kSA = 78,
    kEA = 79,
    kET = 80,
    kSectionType = 81,
    kSectionDims = 82,
    kPanel1 = 87,
    kPanel2 = 88,
    kShellForm = 89,
    kLayers = 96,
    kLayerThick = 97,
    kLayerAngle = 98,
    kLayerMid = 99,
    kLaminateOffset = 101,
    kSectionInt1 = 102,
    kSectionInt2 = 103,
    kSectionAngle = 104,
    kPlyIds = 130,
    kGE = 137,
    kTransGE = 138,
    kRotGE = 139
};

// Shell forms written to kShellForm: plain for one material, composite for a laminate, separate
// when the bending, shear or coupling material differs.
enum { kShellPlain = 0, kShellComposite = 2, kShellSeparate = 4 };
// Element classes given to vis_EPropDef; the class decides which kind of element a property
// serves.
enum { kSolidClass = 1, kShellClass = 2, kPanelClass = 3, kBeamClass = 4, kTrussClass = 5, kGapClass = 7 };
enum { kSpringClass = 9, kMassClass = 13, kBoundaryClass = 14 };
// kTube is the section type of PTUBE; kSectionValues is the count of section dimensions kept per
// beam end, so end B starts at index 20.
enum { kTube = 5, kSectionValues = 20 };

// Scans the first n values and stops at the first that differs from 0.0; n of 0 or less gives
// false.
bool AnyNonZero(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (v[k] != 0.0) // a NaN counts as non-zero
            return true;
    return false;
}

// A new object of the class; null (reported by the kit) without memory.
vis_EProp* NewProp(int eclass)
{
    // The class is only defined when the kit made an object, so a null result passes straight to
    // Enter, which turns it into SYS_ERROR_MEMORY.
    vis_EProp* p = vis_EPropBegin();
    if (p)
        vis_EPropDef(p, eclass);
    return p;
}

// A made object entered last (builders that replace): 0, or the code, the object ended.
int Enter(vsy_Dictionary* dict, const char* card, int pid, vis_EProp* p)
{
    // Builders pass NewProp's result unchecked, so a null here is the memory failure.
    if (!p)
        return SYS_ERROR_MEMORY;
    // An object that refused a value during building is not entered; it is ended below, so nothing
    // is half entered.
    int code = vsy_ObjectError(p);
    if (code == 0)
        code = vdm_NASFil_PropInsert(dict, card, 0, pid, p);
    // Whether the object refused a value or the dictionary refused the key, the dictionary did not
    // take it, so it is still ours and must be ended here.
    if (code != 0)
        vis_EPropEnd(p);
    return code;
}

// A new object of the class with one value, entered.
int EnterOne(vsy_Dictionary* dict, const char* card, int pid, int eclass, int type, double value)
{
    // The value is set only on a made object; Enter handles the null case.
    vis_EProp* p = NewProp(eclass);
    if (p)
        vis_EPropSetValued(p, type, value);
    return Enter(dict, card, pid, p);
}

// The object already under (card, 0, pid), or a new one of the class entered there
// (builders that update); null with *code set when none could be made.
vis_EProp* Updated(vsy_Dictionary* dict, const char* card, int pid, int eclass, int* code)
{
    // Number 0 is the property-card slot of the key; element-defined properties use their
    // provisional id there and never meet these objects.
    vis_EProp* p = nullptr;
    vdm_NASFil_PropLookup(dict, card, 0, pid, &p);
    *code = 0;
    if (p)
        return p;
    // Only a missing key makes a new object, so a later card of the same key (PBARL after PBAR)
    // writes into the first one.
    p = NewProp(eclass);
    if (!p) {
        *code = SYS_ERROR_MEMORY;
        return nullptr;
    }
    *code = vdm_NASFil_PropInsert(dict, card, 0, pid, p);
    // The dictionary did not take the new object, so it is ended; nothing else points at it yet.
    if (*code != 0) {
        vis_EPropEnd(p);
        return nullptr;
    }
    return p;
}

// The values an updated object refused, as the builder's code (the object stays entered).
int Done(vis_EProp* p)
{
    // The object's error state covers every value set by the builder; the object is left entered
    // even when this is non-zero.
    return vsy_ObjectError(p);
}

// A NaN is not equal to 0.0, so it is written.
void SetIfNonZero(vis_EProp* p, int type, double v)
{
    if (v != 0.0)
        vis_EPropSetValued(p, type, v);
}

// The stress recovery points (16 numbers) when any is non-zero.
void SetPoints(vis_EProp* p, const double* points)
{
    // The 16 numbers are four groups of four: C, D, E, F, each (y, z) at end A then end B; they go
    // to types 30 to 33, and all-zero points leave earlier ones in place.
    if (!AnyNonZero(points, 16))
        return;
    for (int k = 0; k < 4; ++k)
        vis_EPropSetValuedv(p, kPointC + k, points + 4 * k);
}

} // namespace

// ---------------------------------------------------------------- the dictionary

void vdm_NASFil_PropKey(const char* card, int number, int pid, char* key)
{
    // 24 characters and a terminator; longer card names are cut to this.
    char name[25];
    vsy_StringCopyN(card ? card : "", name, sizeof name);
    // Trailing blanks are dropped before padding, so "PSOLID " and "PSOLID" give one key; "%-8s"
    // then pads to 8, e.g. ("PSHELL", 0, 12) gives "PSHELL   0 12".
    vsy_StringTrimRight(name);
    vsy_StringFormat(key, VDM_NASFIL_PROPKEY, "%-8s %d %d", name, number, pid);
}

int vdm_NASFil_PropInsert(vsy_Dictionary* dict, const char* card, int number, int pid, vis_EProp* prop)
{
    char key[VDM_NASFIL_PROPKEY];
    vdm_NASFil_PropKey(card, number, pid, key);
    // The earlier object is fetched before the insert, because after it the key points at the new
    // one and the old one could not be found to be ended.
    void* old = nullptr;
    vsy_DictionaryLookup(dict, key, &old);
    vsy_DictionaryInsert(dict, key, prop);
    // On failure the old object stays under the key and is not ended.
    if (vsy_ObjectError(dict) != 0)
        return SYS_ERROR_MEMORY;
    // Reinserting the object already held must not end it; only a different earlier object is
    // ended.
    if (old && old != prop)
        vis_EPropEnd(static_cast<vis_EProp*>(old));
    return 0;
}

void vdm_NASFil_PropLookup(vsy_Dictionary* dict, const char* card, int number, int pid, vis_EProp** prop)
{
    char key[VDM_NASFIL_PROPKEY];
    vdm_NASFil_PropKey(card, number, pid, key);
    // Starts null so an absent key yields null.
    void* found = nullptr;
    vsy_DictionaryLookup(dict, key, &found);
    *prop = static_cast<vis_EProp*>(found);
}

void vdm_NASFil_PropEndAll(vsy_Dictionary* dict, vsy_Dictionary* scalars)
{
    if (dict) {
        // Every held object is ended before the keys are cleared; clearing first would leave no
        // way to reach them.
        vsy_DictionaryForEach(dict, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
        vsy_DictionaryClear(dict);
    }
    // The scalar dictionary only refers to objects already ended above, so its keys are just
    // forgotten.
    if (scalars)
        vsy_DictionaryClear(scalars);
}

// ---------------------------------------------------------------- shells, laminates, solids

int vdm_NASFil_DefPSHELL(vsy_Dictionary* dict, int pid, int mid1, int mid2, int mid3, int mid4, double t, double nsm,
                         double bend, double shear, int z1given, int z2given, double z1, double z2)
{
    // Widened to 64 bits so a large pid plus 200000000 cannot overflow int; e.g. pid 12 with MID1
    // 100000012 and MID2 200000012 makes nothing and returns 0.
    if (static_cast<std::int64_t>(mid1) == pid + 100000000LL && static_cast<std::int64_t>(mid2) == pid + 200000000LL)
        return 0;
    int code = 0;
    vis_EProp* p = Updated(dict, "PSHELL", pid, kShellClass, &code);
    if (!p)
        return code;
    // E.g. MID1 = MID2 = MID3 = 5 and MID4 = 0 gives the plain form; MID4 = 7 alone makes it
    // separate.
    const bool separate = mid2 != mid1 || mid3 != mid1 || mid4 != 0;
    vis_EPropSetValuei(p, kShellForm, separate ? kShellSeparate : kShellPlain);
    vis_EPropSetValuei(p, kMid, mid1);
    SetIfNonZero(p, kThickness, t);
    // A card value of 0 is written as the default, so an earlier non-zero ratio is overwritten
    // rather than kept.
    vis_EPropSetValued(p, kBendRatio, bend != 0.0 ? bend : 1.0);
    // 0.8333333333333334 is the double nearest 5/6.
    vis_EPropSetValued(p, kShearRatio, shear != 0.0 ? shear : 0.8333333333333334);
    SetIfNonZero(p, kNsm, nsm);
    // The given flags, not the values, decide, so a given Z1 of 0.0 is still stored.
    if (z1given)
        vis_EPropSetValued(p, kFiber1, z1);
    if (z2given)
        vis_EPropSetValued(p, kFiber2, z2);
    // The three material ids are written even when 0, unlike T and NSM.
    vis_EPropSetValuei(p, kMidBend, mid2);
    vis_EPropSetValuei(p, kMidShear, mid3);
    vis_EPropSetValuei(p, kMidCouple, mid4);
    return Done(p);
}

int vdm_NASFil_DefPCOMP(vsy_Dictionary* dict, int eclass, int pid, int plykind, double total, double offset,
                        double nsm, int n, const int* plyids, const int* mids, const double* thicknesses,
                        const double* angles, int mcsys, int psdir)
{
    const char* card = "PCOMP";
    // Ply ids choose the key: a shell with kind 1 is PCOMPG, kind 2 PCOMPG1, any other kind gives
    // no key; a solid is PCOMPS; without ply ids PCOMP.
    if (plyids) {
        if (eclass == kShellClass)
            card = plykind == 1 ? "PCOMPG" : plykind == 2 ? "PCOMPG1" : nullptr;
        else
            card = "PCOMPS";
    }
    // An unknown ply-id kind makes no object and is not a failure.
    if (!card)
        return 0;
    // Laminates always make a new object, replacing any under the key rather than updating it.
    vis_EProp* p = NewProp(eclass);
    if (!p)
        return SYS_ERROR_MEMORY;
    vis_EPropSetValuei(p, kShellForm, kShellComposite);
    vis_EPropSetValued(p, kThickness, total);
    if (eclass == kSolidClass) {
        vis_EPropSetValuei(p, kSystem, mcsys);
    } else if (eclass == kShellClass) {
        vis_EPropSetValued(p, kLaminateOffset, offset);
        SetIfNonZero(p, kNsm, nsm);
    }
    // A negative layer count is stored as 0 and then, like 0, writes no layer values.
    vis_EPropSetValuei(p, kLayers, n < 0 ? 0 : n);
    // Layer values need a layer to hold them.
    if (n > 0) {
        vis_EPropSetValueiv(p, kLayerMid, mids);
        vis_EPropSetValuedv(p, kLayerThick, thicknesses);
        vis_EPropSetValuedv(p, kLayerAngle, angles);
        if (plyids)
            vis_EPropSetValueiv(p, kPlyIds, plyids);
    }
    // Only PCOMPS keeps the stacking direction, as a one-element integer user value.
    if (plyids && eclass != kShellClass && psdir != 0) {
        const int dims[1] = {1};
        vis_EPropAddUserValue(p, 1, "PSDIR", dims, 1, &psdir);
    }
    return Enter(dict, card, pid, p);
}

int vdm_NASFil_DefPSHEAR(vsy_Dictionary* dict, int pid, int mid, double t, double nsm, double f1, double f2)
{
    // Every value is written, zeros included.
    vis_EProp* p = NewProp(kPanelClass);
    if (p) {
        vis_EPropSetValuei(p, kMid, mid);
        vis_EPropSetValued(p, kThickness, t);
        vis_EPropSetValued(p, kNsm, nsm);
        vis_EPropSetValued(p, kPanel1, f1);
        vis_EPropSetValued(p, kPanel2, f2);
    }
    return Enter(dict, "PSHEAR", pid, p);
}

int vdm_NASFil_DefProperty(vsy_Dictionary* dict, const char* card, int pid, int mid, int sysflag, int system,
                           double t, double nsm)
{
    vis_EProp* p = NewProp(kSolidClass);
    if (p) {
        vis_EPropSetValuei(p, kMid, mid);
        // The flag, not the system number, decides, so a system 0 is stored when flagged.
        if (sysflag)
            vis_EPropSetValuei(p, kSystem, system);
        SetIfNonZero(p, kThickness, t);
        SetIfNonZero(p, kNsm, nsm);
    }
    return Enter(dict, card, pid, p);
}

int vdm_NASFil_DefPHBDY(vsy_Dictionary* dict, int pid, double af)
{
    vis_EProp* p = NewProp(kBoundaryClass);
    if (p) {
        vis_EPropSetValued(p, kArea, af);
        // The boundary value 64 is fixed at 1.0 for PHBDY.
        vis_EPropSetValued(p, kBoundaryUnit, 1.0);
    }
    return Enter(dict, "PHBDY", pid, p);
}

// ---------------------------------------------------------------- bars, beams, rods, welds

int vdm_NASFil_DefPBAR(vsy_Dictionary* dict, int pid, int mid, double a, double i1, double i2, double i12, double j,
                       double k1, double k2, double nsm, const double points[16])
{
    int code = 0;
    vis_EProp* p = Updated(dict, "PBAR", pid, kBeamClass, &code);
    if (!p)
        return code;
    // The section type is reset to 0, so a PBAR after a PBARL of the same id turns the object back
    // into a plain section while keeping the PBARL's dimensions.
    vis_EPropSetValuei(p, kSectionType, 0);
    vis_EPropSetValuei(p, kMid, mid);
    // Area, inertias, torsion and shear factors are written even when 0, overwriting earlier
    // values.
    vis_EPropSetValued(p, kArea, a);
    vis_EPropSetValued(p, kI1, i1);
    vis_EPropSetValued(p, kI2, i2);
    vis_EPropSetValued(p, kI12, i12);
    vis_EPropSetValued(p, kTorsion, j);
    vis_EPropSetValued(p, kShear1, k1);
    vis_EPropSetValued(p, kShear2, k2);
    SetIfNonZero(p, kNsm, nsm);
    SetPoints(p, points);
    return Done(p);
}

int vdm_NASFil_DefPBEAM(vsy_Dictionary* dict, int pid, const vdm_NASFilBeamValues* v)
{
    int code = 0;
    vis_EProp* p = Updated(dict, "PBEAM", pid, kBeamClass, &code);
    if (!p)
        return code;
    vis_EPropSetValuei(p, kSectionType, 0);
    vis_EPropSetValuei(p, kMid, v->mid);
    // Each of these arrays holds end A then end B, written as one two-value vector.
    vis_EPropSetValuedv(p, kArea, v->area);
    vis_EPropSetValuedv(p, kI2, v->i2);
    vis_EPropSetValuedv(p, kI1, v->i1);
    vis_EPropSetValuedv(p, kI12, v->i12);
    vis_EPropSetValuedv(p, kTorsion, v->j);
    // Each pair of pairs only when one of its four numbers is non-zero.
    auto pairs = [&](int ta, const double* a, int tb, const double* b) {
        if (AnyNonZero(a, 2) || AnyNonZero(b, 2)) {
            vis_EPropSetValuedv(p, ta, a);
            vis_EPropSetValuedv(p, tb, b);
        }
    };
    pairs(kShear1, v->k1, kShear2, v->k2);
    if (AnyNonZero(v->warp, 2))
        vis_EPropSetValuedv(p, kWarping, v->warp);
    pairs(kNeutral1, v->n1, kNeutral2, v->n2);
    pairs(kOffset1, v->off21, kOffset2, v->off22);
    if (AnyNonZero(v->nsm, 2)) {
        // NSM is stored as four values, the two ends followed by two zeros.
        const double nsm[4] = {v->nsm[0], v->nsm[1], 0.0, 0.0};
        vis_EPropSetValuedv(p, kNsm, nsm);
    }
    // points[4][4] is contiguous, so it reads as the 16 numbers SetPoints expects.
    SetPoints(p, &v->points[0][0]);
    return Done(p);
}

int vdm_NASFil_DefBeamSection(vsy_Dictionary* dict, int beam, int pid, int mid, int type, const double* dims,
                              const double nsm[2], double angle, int param1, int param2, const double* points)
{
    int code = 0;
    // beam chooses the key; a PBEAML updates a PBEAM object and a PBARL a PBAR object of the same
    // id.
    vis_EProp* p = Updated(dict, beam ? "PBEAM" : "PBAR", pid, kBeamClass, &code);
    if (!p)
        return code;
    vis_EPropSetValuei(p, kMid, mid);
    // Without dimensions only the material id is written.
    if (dims) {
        vis_EPropSetValuei(p, kSectionType, type);
        vis_EPropSetValuedv(p, kSectionDims, dims);
        // A null nsm is allowed and writes nothing.
        if (nsm && AnyNonZero(nsm, 2)) {
            const double four[4] = {nsm[0], nsm[1], 0.0, 0.0};
            vis_EPropSetValuedv(p, kNsm, four);
        }
        SetIfNonZero(p, kSectionAngle, angle);
        if (param1 != 0)
            vis_EPropSetValuei(p, kSectionInt1, param1);
        if (param2 != 0)
            vis_EPropSetValuei(p, kSectionInt2, param2);
        if (points)
            SetPoints(p, points);
    }
    return Done(p);
}

int vdm_NASFil_DefPTUBE(vsy_Dictionary* dict, int pid, int mid, double od, double t, double od2, double nsm)
{
    vis_EProp* p = NewProp(kBeamClass);
    if (p) {
        // Zero-initialised so the unused dimensions of both ends are 0; e.g. OD 10, T 1, OD2 8
        // gives dims[0] = 5, dims[1] = 1, dims[20] = 4, dims[21] = 1.
        double dims[2 * kSectionValues] = {};
        dims[0] = od / 2.0;
        dims[1] = t;
        dims[kSectionValues] = od2 / 2.0;
        dims[kSectionValues + 1] = t;
        vis_EPropSetValuei(p, kMid, mid);
        vis_EPropSetValuei(p, kSectionType, kTube);
        vis_EPropSetValuedv(p, kSectionDims, dims);
        vis_EPropSetValued(p, kNsm, nsm);
    }
    return Enter(dict, "PTUBE", pid, p);
}

// The values of a rod (PROD, CONROD) into a new object of the class its J gives; null
// without memory.
vis_EProp* vdm_NASFil_RodProp(int mid, double a, double j, double c, double nsm)
{
    // J decides the class: non-zero gives a beam with zero inertias, zero gives a truss.
    vis_EProp* p = NewProp(j != 0.0 ? kBeamClass : kTrussClass);
    if (!p)
        return nullptr;
    if (j != 0.0) {
        vis_EPropSetValuei(p, kSectionType, 0);
        vis_EPropSetValuei(p, kMid, mid);
        vis_EPropSetValued(p, kArea, a);
        vis_EPropSetValued(p, kTorsion, j);
        vis_EPropSetValued(p, kI2, 0.0);
        vis_EPropSetValued(p, kI1, 0.0);
        vis_EPropSetValued(p, kI12, 0.0);
    } else {
        vis_EPropSetValuei(p, kMid, mid);
        vis_EPropSetValued(p, kArea, a);
    }
    SetIfNonZero(p, kRecovery, c);
    SetIfNonZero(p, kNsm, nsm);
    return p;
}

int vdm_NASFil_DefPROD(vsy_Dictionary* dict, int pid, int mid, double a, double j, double c, double nsm)
{
    // A null from vdm_NASFil_RodProp reaches Enter and becomes SYS_ERROR_MEMORY.
    return Enter(dict, "PROD", pid, vdm_NASFil_RodProp(mid, a, j, c, nsm));
}

int vdm_NASFil_DefPWELD(vsy_Dictionary* dict, int pid, int mid, double d)
{
    vis_EProp* p = NewProp(kBeamClass);
    if (p) {
        vis_EPropSetValuei(p, kMid, mid);
        // Type 26 is always written as 0.0 for a weld.
        vis_EPropSetValued(p, kWeldZero, 0.0);
        vis_EPropSetValued(p, kWeldDiameter, d);
    }
    return Enter(dict, "PWELD", pid, p);
}

// ---------------------------------------------------------------- springs, dampers, gaps, masses

int vdm_NASFil_DefPBUSH(vsy_Dictionary* dict, int pid, const double k[6], const double b[6], const double ge[6],
                        double sa, double st, double ea, double et)
{
    vis_EProp* p = NewProp(kSpringClass);
    if (p) {
        // The six triples are the three-value halves of K, B and GE, written to 74 to 77, 138 and
        // 139; an all-zero triple is skipped.
        const double* triples[6] = {k, k + 3, b, b + 3, ge, ge + 3};
        const int types[6] = {kTransStiff, kTransStiff + 1, kTransStiff + 2, kTransStiff + 3, kTransGE, kRotGE};
        for (int t = 0; t < 6; ++t)
            if (AnyNonZero(triples[t], 3))
                vis_EPropSetValuedv(p, types[t], triples[t]);
        // The four stress and strain coefficients are written even when 0.
        vis_EPropSetValued(p, kSA, sa);
        vis_EPropSetValued(p, kRecovery, st);
        vis_EPropSetValued(p, kEA, ea);
        vis_EPropSetValued(p, kET, et);
    }
    return Enter(dict, "PBUSH", pid, p);
}

int vdm_NASFil_DefPDAMP(vsy_Dictionary* dict, int pid, double b)
{
    return EnterOne(dict, "PDAMP", pid, kSpringClass, kDamping, b);
}

int vdm_NASFil_DefPELAS(vsy_Dictionary* dict, int pid, double k, double ge, double s)
{
    vis_EProp* p = NewProp(kSpringClass);
    if (p) {
        // K is always written; GE and S only when non-zero.
        vis_EPropSetValued(p, kStiffness, k);
        SetIfNonZero(p, kGE, ge);
        SetIfNonZero(p, kStressCoef, s);
    }
    return Enter(dict, "PELAS", pid, p);
}

// The unnamed diameter, system and flag parameters are not used.
int vdm_NASFil_DefPFAST(vsy_Dictionary* dict, int pid, double, int, int, const double kt[3], const double kr[3],
                        double mass, double ge)
{
    vis_EProp* p = NewProp(kSpringClass);
    if (p) {
        vis_EPropSetValuedv(p, kTransStiff, kt);
        vis_EPropSetValuedv(p, kTransStiff + 1, kr);
        SetIfNonZero(p, kMass, mass);
        SetIfNonZero(p, kGE, ge);
    }
    return Enter(dict, "PFAST", pid, p);
}

int vdm_NASFil_DefPGAP(vsy_Dictionary* dict, int pid, double u0, double f0, double ka, double kb, double kt,
                       double mu1, double mu2, double tmax, double mar)
{
    vis_EProp* p = NewProp(kGapClass);
    if (p) {
        const double head[5] = {u0, f0, ka, kb, kt};
        double tail[6];
        // E.g. TMAX 0.5, KA 100, MAR 2 gives (MU1, MU1, MU2, MU2, 0.5, 200); TMAX -1 takes the
        // next branch; TMAX -0.5, or a NaN, fails both tests and takes the last.
        if (tmax >= 0.0) {
            const double v[6] = {mu1, mu1, mu2, mu2, tmax, ka * mar};
            std::memcpy(tail, v, sizeof tail);
        } else if (tmax < -0.99999) {
            const double v[6] = {mu1, mu2, mu1, mu2, 0.0, 0.0};
            std::memcpy(tail, v, sizeof tail);
        } else {
            const double v[6] = {mar, mar, mar, mar, mar, ka * mar};
            std::memcpy(tail, v, sizeof tail);
        }
        // Types 34 to 38 take the five head values and 39 to 44 the chosen tail.
        for (int k = 0; k < 5; ++k)
            vis_EPropSetValued(p, kGap + k, head[k]);
        for (int k = 0; k < 6; ++k)
            vis_EPropSetValued(p, kGap + 5 + k, tail[k]);
    }
    return Enter(dict, "PGAP", pid, p);
}

int vdm_NASFil_DefPMASS(vsy_Dictionary* dict, int pid, double m)
{
    return EnterOne(dict, "PMASS", pid, kMassClass, kMass, m);
}

int vdm_NASFil_DefPVISC(vsy_Dictionary* dict, int pid, double ce1, double cr1)
{
    vis_EProp* p = NewProp(kSpringClass);
    if (p) {
        // Each damping coefficient is written once, as a single value, under types 76 and 77.
        vis_EPropSetValued(p, kTransStiff + 2, ce1);
        vis_EPropSetValued(p, kTransStiff + 3, cr1);
    }
    return Enter(dict, "PVISC", pid, p);
}
