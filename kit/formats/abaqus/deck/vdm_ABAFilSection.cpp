// Sections of shells, solids and membranes and *MATERIAL (third scan), and what every
// property keyword shares: the property made under the next number, the element set of a
// parameter, the orientation a section names and its application to the set's elements.
//
// Each section keyword line makes an element property of its own (class, material,
// thickness, layers or a stiffness matrix), named "<keyword> ELSET_<set>", and assigns it
// to the elements of its set (element association 2, which also names the kit part of
// those elements). *MATERIAL makes the named material the one that the material keywords
// after it fill (vdm_ABAFilMaterial.cpp).
#include <climits>
#include <cstring>

#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kSolidClass = 1, kShellClass = 2, kMembraneClass = 3, kRodClass = 5 };
enum { kSimpson = 3, kGauss = 1 };
// Section kinds (value 89).
enum { kHomogeneous = 0, kGeneralStiffness = 1, kComposite = 2 };

// What the parameters of a section keyword give.
struct Section
{
    bool hasElset = false;
    vis_IdTran* set = nullptr;
    char setname[VDM_ABAINP_PARAMTEXT] = ""; // as the deck names it
    int material = 0;
    bool hasMaterial = false;
    bool composite = false;
    bool symmetric = false;
    bool oriented = false;
    vdm_ABAFilOrient orient = {};
    int stack = 0; // 1, 2 or 3 along a global axis; -1 along the orientation; 0 none
    double offset = 0.0;
    int integration = kSimpson;
};

// The layers of a composite section.
struct Layers
{
    vdm_ABAFilArray<double> thickness, angle;
    vdm_ABAFilArray<int> material, points;

    bool add(double t, int p, int m, double a)
    {
        return thickness.push(t) && points.push(p) && material.push(m) && angle.push(a);
    }
};

int ParamKind(vdm_ABAFil* fil, int i)
{
    const char* name = "";
    int kind = 0;
    vdm_ABAInpParam(fil->inp, i, &name, &kind);
    return kind;
}

// "ELSET": the set and its name as given; false when the keyword ends.
bool ElsetParam(vdm_ABAFil* fil, int i, Section& s)
{
    if (!(s.set = vdm_ABAFil_ParamElset(fil, i)))
        return false;
    vsy_StringCopyN(vdm_ABAFil_ParamText(fil, i), s.setname, sizeof s.setname);
    return true;
}

// "MATERIAL": the material of the name, found or made; false on failure (reported).
bool MaterialParam(vdm_ABAFil* fil, int i, Section& s)
{
    s.hasMaterial = true;
    return vdm_ABAFil_Material(fil, vdm_ABAFil_ParamText(fil, i), &s.material) != nullptr;
}

bool OrientationParam(vdm_ABAFil* fil, int i, Section& s)
{
    s.oriented = true;
    return vdm_ABAFil_Orientation(fil, vdm_ABAFil_ParamText(fil, i), &s.orient);
}

// "OFFSET": SPOS, SNEG or a fraction of the thickness; false (logged) for another text.
bool OffsetParam(vdm_ABAFil* fil, int i, Section& s)
{
    const char* value = vdm_ABAFil_ParamText(fil, i);
    const int kind = ParamKind(fil, i);
    if (kind == VDM_ABAINP_INTEGER || kind == VDM_ABAINP_REAL)
        s.offset = vdm_ABAFil_ParamReal(fil, i);
    else if (vdm_ABAFil_Match(value, "SPOS", 4))
        s.offset = 0.5;
    else if (vdm_ABAFil_Match(value, "SNEG", 4))
        s.offset = -0.5;
    else {
        vdm_ABAFil_NoteValue(fil, i);
        return false;
    }
    return true;
}

// "STACKDIRECTION": ORIENTATION or a global axis 1, 2, 3; another value is logged and
// leaves the elements' systems as they are.
void StackParam(vdm_ABAFil* fil, int i, Section& s)
{
    const char* value = vdm_ABAFil_ParamText(fil, i);
    const int axis = vdm_ABAFil_ParamInt(fil, i);
    if (vdm_ABAFil_Match(value, "ORIENTATION", 3))
        s.stack = -1;
    else if (ParamKind(fil, i) == VDM_ABAINP_INTEGER && axis >= 1 && axis <= 3)
        s.stack = axis;
    else
        vdm_ABAFil_NoteValue(fil, i);
}

// "SECTIONINTEGRATION": exactly SIMPSON or GAUSS; another value is logged, Simpson stays.
void IntegrationParam(vdm_ABAFil* fil, int i, Section& s)
{
    const char* value = vdm_ABAFil_ParamText(fil, i);
    if (std::strcmp(value, "SIMPSON") == 0)
        s.integration = kSimpson;
    else if (std::strcmp(value, "GAUSS") == 0)
        s.integration = kGauss;
    else
        vdm_ABAFil_NoteValue(fil, i);
}

// The material of a layer line's item (found or made; 0 for an empty item); -1 on failure.
int LayerMaterial(vdm_ABAFil* fil, int item)
{
    const char* name = vdm_ABAFil_ItemText(fil, item);
    if (!*name)
        return 0;
    int number = 0;
    return vdm_ABAFil_Material(fil, name, &number) ? number : -1;
}

// The sum of the layers' thicknesses.
double Total(const Layers& layers)
{
    double sum = 0.0;
    for (int k = 0; k < layers.thickness.n; ++k)
        sum += layers.thickness.v[k];
    return sum;
}

// Values 96 .. 100 of the layers (96 first: it sizes the others); the integration points
// (100) only where the keyword gives them.
void StoreLayers(vis_EProp* prop, const Layers& layers, bool points)
{
    vis_EPropSetValuei(prop, 96, layers.thickness.n);
    if (layers.thickness.n == 0)
        return;
    vis_EPropSetValuedv(prop, 97, layers.thickness.v);
    vis_EPropSetValueiv(prop, 99, layers.material.v);
    vis_EPropSetValuedv(prop, 98, layers.angle.v);
    if (points)
        vis_EPropSetValueiv(prop, 100, layers.points.v);
}

// Reads the layer lines: thickness, integration points (when the section has them),
// material and angle (or, where names are allowed, the name of the layer's orientation and
// no angle); with mirror the layers repeat in reverse order. False on failure.
bool ReadLayers(vdm_ABAFil* fil, Layers& layers, bool points, bool orientations, bool mirror)
{
    while (vdm_ABAFil_EntryLine(fil)) {
        const int material = LayerMaterial(fil, 2);
        if (material < 0)
            return false;
        double angle = vdm_ABAFil_ItemReal(fil, 3);
        if (orientations && vdm_ABAFil_ItemType(fil, 3) == VDM_ABAINP_TEXTFIELD) {
            int system = 0;
            if (!vdm_ABAFil_CoordSys(fil, vdm_ABAFil_ItemText(fil, 3), &system))
                return false;
            angle = 0.0;
        }
        if (!layers.add(vdm_ABAFil_ItemReal(fil, 0), points ? vdm_ABAFil_ItemInt(fil, 1) : 0, material, angle)) {
            vdm_ABAFil_OutOfMemory(fil, "Section");
            return false;
        }
    }
    if (fil->ierr != 0)
        return false;
    for (int k = mirror ? layers.thickness.n - 1 : -1; k >= 0; --k)
        if (!layers.add(layers.thickness.v[k], layers.points.v[k], layers.material.v[k], layers.angle.v[k])) {
            vdm_ABAFil_OutOfMemory(fil, "Section");
            return false;
        }
    return true;
}

// The parameters of the section keywords: name, letters compared, meaning.
enum Meaning { kElset, kLayered, kSymmetric, kStack, kMaterial, kOrientation, kOffset, kIntegration, kRefused };
struct Param
{
    const char* name;
    int compared;
    Meaning meaning;
};

// Walks the keyword line by the keyword's table; others are logged. False when the keyword
// ends (a parameter that is refused, a set or value that is unknown, a failure).
template <int N> bool ReadParams(vdm_ABAFil* fil, const Param (&table)[N], Section& s)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const Param* row = nullptr;
        for (const Param& r : table)
            if (vdm_ABAFil_Match(p, r.name, r.compared)) {
                row = &r;
                break;
            }
        if (!row) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        bool ok = true;
        switch (row->meaning) {
        case kElset:
            ok = ElsetParam(fil, i, s);
            s.hasElset = true;
            break;
        case kLayered:
            s.composite = true;
            break;
        case kSymmetric:
            s.symmetric = true;
            break;
        case kStack:
            StackParam(fil, i, s);
            break;
        case kMaterial:
            ok = MaterialParam(fil, i, s);
            break;
        case kOrientation:
            ok = OrientationParam(fil, i, s);
            break;
        case kOffset:
            ok = OffsetParam(fil, i, s);
            break;
        case kIntegration:
            IntegrationParam(fil, i, s);
            break;
        case kRefused:
            // What a subroutine or field variables give cannot be read here.
            vdm_ABAFil_NoteParam(fil, i);
            ok = false;
            break;
        }
        if (!ok)
            return false;
    }
    if (!s.hasElset)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "ELSET");
    return s.hasElset;
}

// The one data line of a homogeneous shell: values 0, 7 and 101. False (code 3) without it.
bool Homogeneous(vdm_ABAFil* fil, vis_EProp* prop, const Section& s)
{
    if (!vdm_ABAFil_RequiredLine(fil))
        return false;
    const double thickness = vdm_ABAFil_ItemReal(fil, 0);
    vis_EPropSetValuei(prop, 89, kHomogeneous);
    vis_EPropSetValuei(prop, 0, s.material);
    vis_EPropSetValued(prop, 7, thickness);
    vis_EPropSetValued(prop, 101, s.offset * thickness);
    return true;
}

// What every section does once its values are in: the orientation, the property on the
// set's elements and, for shells, the stack direction.
bool Assign(vdm_ABAFil* fil, vis_EProp* prop, int number, const Section& s)
{
    if (vdm_ABAFil_Failed(fil, prop))
        return false;
    if (s.oriented)
        vdm_ABAFil_ApplyOrient(fil, prop, s.set, s.orient);
    if (fil->ierr == 0)
        vdm_ABAFil_SetElemAssoc(fil, s.set, VIS_ASSOC_PROPERTY, number);
    if (fil->ierr == 0 && s.stack > 0)
        vdm_ABAFil_SetElemAssoc(fil, s.set, VIS_ASSOC_CSYS, -20 - s.stack);
    return fil->ierr == 0 && !vdm_ABAFil_Failed(fil, prop);
}

// A new property of the class for a section of the set, named after the keyword and set.
vis_EProp* NewSection(vdm_ABAFil* fil, int eclass, const char* keyword, const Section& s, int* number)
{
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, eclass, number);
    if (prop)
        vdm_ABAFil_SetPropName(prop, keyword, s.setname, *number);
    return prop;
}

// The general stiffness of a shell (value 89 = 1): 21 terms on three lines, the transverse
// shear stiffness derived from them, the thermal resultants of a fourth line and, from the
// fifth on, factors of a temperature table.
bool GeneralStiffness(vdm_ABAFil* fil, vis_EProp* prop)
{
    static const int kPerLine[3] = {8, 8, 5};
    double d[21] = {};
    int at = 0;
    for (int line = 0; line < 3; ++line) {
        if (!vdm_ABAFil_DataLine(fil)) {
            if (fil->ierr != 0)
                return false;
            if (line == 0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
                return false;
            }
            break;
        }
        for (int k = 0; k < kPerLine[line]; ++k)
            d[at++] = vdm_ABAFil_ItemReal(fil, k);
    }
    // K = (D11 + D22) / 6 + D33 / 3.
    const double k = (d[0] + d[2]) / 6.0 + d[5] / 3.0;
    const double shear[3] = {k, 0.0, k};
    double thermal[8] = {};
    bool hasThermal = false;
    vdm_ABAFilArray<double> temperature, stiffness, shears, thermals;
    if (at == 21 && vdm_ABAFil_DataLine(fil)) {
        hasThermal = true;
        for (int c = 0; c < 6; ++c)
            thermal[c] = vdm_ABAFil_ItemReal(fil, c);
        while (vdm_ABAFil_EntryLine(fil)) {
            const double f = vdm_ABAFil_ItemReal(fil, 0), g = vdm_ABAFil_ItemReal(fil, 1);
            bool ok = temperature.push(vdm_ABAFil_ItemReal(fil, 2));
            for (int c = 0; c < 21 && ok; ++c)
                ok = stiffness.push(d[c] * f);
            for (int c = 0; c < 3 && ok; ++c)
                ok = shears.push(shear[c] * g);
            for (int c = 0; c < 8 && ok; ++c)
                ok = thermals.push(thermal[c] * g);
            if (!ok) {
                vdm_ABAFil_OutOfMemory(fil, "Section");
                return false;
            }
        }
    }
    if (fil->ierr != 0)
        return false;
    vis_EPropSetValuei(prop, 89, kGeneralStiffness);
    const int n = temperature.n;
    if (n >= 2) {
        const int ids[3] = {vdm_ABAFil_TableCurve(fil, 21, n, temperature.v, stiffness.v),
                            fil->ierr == 0 ? vdm_ABAFil_TableCurve(fil, 3, n, temperature.v, shears.v) : 0,
                            fil->ierr == 0 ? vdm_ABAFil_TableCurve(fil, 8, n, temperature.v, thermals.v) : 0};
        if (fil->ierr != 0)
            return false;
        vis_EPropSetValueId(prop, 90, ids[0]);
        vis_EPropSetValueId(prop, 92, ids[1]);
        vis_EPropSetValueId(prop, 91, ids[2]);
        return true;
    }
    vis_EPropSetValuedv(prop, 90, d);
    vis_EPropSetValuedv(prop, 92, shear);
    if (hasThermal)
        vis_EPropSetValuedv(prop, 91, thermal);
    return true;
}

} // namespace

// ------------------------------------------------------------------ shared services

vis_EProp* vdm_ABAFil_NewProperty(vdm_ABAFil* fil, int eclass, int* number)
{
    if (fil->epropcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    vis_EProp* prop = vis_EPropBegin();
    if (!prop) {
        vdm_ABAFil_OutOfMemory(fil, "Element property");
        return nullptr;
    }
    const int id = fil->epropcount + 1;
    vis_EPropDef(prop, eclass);
    vis_EPropSetId(prop, id);
    if (vdm_ABAFil_Failed(fil, prop)) {
        vis_EPropEnd(prop);
        return nullptr;
    }
    if (!vdm_ABAFil_Keep(fil, fil->eprops, id, prop)) {
        vis_EPropEnd(prop);
        return nullptr;
    }
    fil->epropcount = id;
    *number = id;
    return prop;
}

vis_IdTran* vdm_ABAFil_ParamElset(vdm_ABAFil* fil, int i)
{
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->elemsetnames, vdm_ABAFil_ParamText(fil, i)));
    if (!set)
        vdm_ABAFil_NoteValue(fil, i);
    return set;
}

int vdm_ABAFil_SetClass(vdm_ABAFil* fil, vis_IdTran* set)
{
    int n = 0;
    if (set)
        vis_IdTranCount(set, 0, &n);
    for (int k = 1; k <= n; ++k) {
        int e = 0, eclass = 0;
        vis_IdTranGetId(set, k, &e);
        if (e < 1 || e > fil->numelems)
            continue;
        vis_ConnectElemAssoc(fil->connect, VIS_ASSOC_CLASS, 1, &e, &eclass);
        return eclass;
    }
    return 0;
}

bool vdm_ABAFil_SetElemData(vdm_ABAFil* fil, vis_IdTran* set, int kind, const double v[3], int code)
{
    int n = 0;
    if (set)
        vis_IdTranCount(set, 0, &n);
    if (n == 0)
        return true;
    if (!vdm_ABAFil_Charge(fil, n))
        return false;
    vis_ElemDat* data = vdm_ABAFil_ElemData(fil, kind);
    if (!data)
        return false;
    for (int k = 1; k <= n; ++k) {
        int e = 0;
        vis_IdTranGetId(set, k, &e);
        if (e < 1 || e > fil->numelems)
            continue;
        vis_ElemDatSetDatadv(data, e, 1, v);
        if (code != 0)
            vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_CSYS, e, code);
    }
    return !vdm_ABAFil_Failed(fil, data) && !vdm_ABAFil_Failed(fil, fil->connect);
}

bool vdm_ABAFil_Orientation(vdm_ABAFil* fil, const char* name, vdm_ABAFilOrient* o)
{
    *o = vdm_ABAFilOrient{};
    vis_CoordSys* system = vdm_ABAFil_CoordSys(fil, name, &o->system);
    if (!system)
        return false;
    void* object = nullptr;
    vis_CoordSysGetObject(system, VIS_OBJ_PROPSET, &object);
    vsy_ObjectError(system);
    if (auto* set = static_cast<vsy_PropSet*>(object)) {
        o->nodes = true;
        vsy_PropSetGetValue(set, "n1", &o->n1);
        vsy_PropSetGetValue(set, "n2", &o->n2);
        vsy_PropSetGetValue(set, "idir", &o->idir);
        vsy_PropSetGetValue(set, "alpha", &o->alpha);
    }
    return true;
}

void vdm_ABAFil_ApplyOrient(vdm_ABAFil* fil, vis_EProp* prop, vis_IdTran* set, const vdm_ABAFilOrient& o)
{
    const int code = o.nodes ? vdm_ABAFil_NodeOrient(fil, set, o.n1, o.n2, o.idir, o.alpha) : o.system;
    if (fil->ierr != 0)
        return;
    if (prop)
        vis_EPropSetValuei(prop, 5, code);
    vdm_ABAFil_SetElemAssoc(fil, set, 13, code);
    vdm_ABAFil_SetElemAssoc(fil, set, 14, 1);
    vdm_ABAFil_SetElemAssoc(fil, set, VIS_ASSOC_CSYS, code);
    fil->hasorient = 1;
}

// ------------------------------------------------------------------ handlers

void vdm_ABAFil_kwSHELLSECTION(vdm_ABAFil* fil, int)
{
    static const Param kParams[] = {{"ELSET", 4, kElset},
                                     {"COMPOSITE", 3, kLayered},
                                     {"SYMMETRIC", 3, kSymmetric},
                                     {"STACKDIRECTION", 3, kStack},
                                     {"MATERIAL", 3, kMaterial},
                                     {"ORIENTATION", 3, kOrientation},
                                     {"OFFSET", 3, kOffset},
                                     {"SECTIONINTEGRATION", 4, kIntegration}};
    Section s;
    if (!ReadParams(fil, kParams, s))
        return;
    if (!s.composite && !s.hasMaterial) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "MATERIAL/COMPOSITE");
        return;
    }
    int number = 0;
    vis_EProp* prop = NewSection(fil, kShellClass, "SHELLSECTION", s, &number);
    if (!prop)
        return;
    vis_EPropSetValuei(prop, 6, s.integration);
    if (s.composite) {
        Layers layers;
        if (!ReadLayers(fil, layers, true, false, s.symmetric))
            return;
        vis_EPropSetValuei(prop, 89, kComposite);
        StoreLayers(prop, layers, true);
        vis_EPropSetValued(prop, 101, s.offset * Total(layers));
    } else if (!Homogeneous(fil, prop, s)) {
        return;
    }
    if (Assign(fil, prop, number, s))
        fil->cursection = prop;
}

void vdm_ABAFil_kwSHELLGENERALSECTION(vdm_ABAFil* fil, int)
{
    static const Param kParams[] = {{"ELSET", 4, kElset},
                                     {"COMPOSITE", 4, kLayered},
                                     {"STACKDIRECTION", 3, kStack},
                                     {"MATERIAL", 4, kMaterial},
                                     {"USER", 4, kRefused},
                                     {"DEPENDENCIES", 4, kRefused},
                                     {"ORIENTATION", 4, kOrientation},
                                     {"OFFSET", 4, kOffset}};
    Section s;
    if (!ReadParams(fil, kParams, s))
        return;
    int number = 0;
    vis_EProp* prop = NewSection(fil, kShellClass, "SHELLGENERALSECTION", s, &number);
    if (!prop)
        return;
    if (s.composite) {
        // No integration points, no mirroring.
        Layers layers;
        if (!ReadLayers(fil, layers, false, false, false))
            return;
        vis_EPropSetValuei(prop, 89, kComposite);
        StoreLayers(prop, layers, false);
        vis_EPropSetValued(prop, 101, s.offset * Total(layers));
    } else if (s.hasMaterial) {
        if (!Homogeneous(fil, prop, s))
            return;
    } else if (!GeneralStiffness(fil, prop)) {
        return;
    }
    if (Assign(fil, prop, number, s))
        fil->cursection = prop;
}

void vdm_ABAFil_kwSOLIDSECTION(vdm_ABAFil* fil, int)
{
    static const Param kParams[] = {{"ELSET", 4, kElset},
                                     {"COMPOSITE", 3, kLayered},
                                     {"MATERIAL", 3, kMaterial},
                                     {"ORIENTATION", 4, kOrientation}};
    Section s;
    if (!ReadParams(fil, kParams, s))
        return;
    if (!s.composite && !s.hasMaterial) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "MATERIAL");
        return;
    }
    // The class of the set's elements (a solid for a set without any).
    int eclass = vdm_ABAFil_SetClass(fil, s.set);
    if (eclass < 1 || eclass > 16)
        eclass = kSolidClass;
    int number = 0;
    vis_EProp* prop = NewSection(fil, eclass, "SOLIDSECTION", s, &number);
    if (!prop)
        return;
    if (s.composite) {
        // A name in place of the angle names the layer's orientation.
        Layers layers;
        if (!ReadLayers(fil, layers, true, true, false))
            return;
        StoreLayers(prop, layers, true);
    } else {
        vis_EPropSetValuei(prop, 0, s.material);
        // The first line's first field: the area of rods, the thickness of plane solids.
        bool first = true;
        while (vdm_ABAFil_DataLine(fil)) {
            const double value = vdm_ABAFil_ItemReal(fil, 0);
            if (first && value != 0.0) {
                if (eclass == kRodClass)
                    vis_EPropSetValued(prop, 14, value);
                else if (eclass == kSolidClass)
                    vis_EPropSetValued(prop, 7, value);
            }
            first = false;
        }
        if (fil->ierr != 0)
            return;
    }
    if (s.oriented)
        vis_EPropSetValuei(prop, 5, s.orient.system);
    Assign(fil, prop, number, s);
}

void vdm_ABAFil_kwMEMBRANESECTION(vdm_ABAFil* fil, int)
{
    static const Param kParams[] = {{"ELSET", 4, kElset}, {"MATERIAL", 4, kMaterial}, {"ORIENTATION", 4, kOrientation}};
    Section s;
    if (!ReadParams(fil, kParams, s))
        return;
    if (!s.hasMaterial) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "MATERIAL");
        return;
    }
    int eclass = vdm_ABAFil_SetClass(fil, s.set);
    if (eclass < 1 || eclass > 16)
        eclass = kMembraneClass;
    int number = 0;
    vis_EProp* prop = NewSection(fil, eclass, "MEMBRANESECTION", s, &number);
    if (!prop)
        return;
    vis_EPropSetValuei(prop, 0, s.material);
    bool first = true;
    while (vdm_ABAFil_DataLine(fil)) {
        if (first && eclass == kMembraneClass)
            vis_EPropSetValued(prop, 7, vdm_ABAFil_ItemReal(fil, 0));
        first = false;
    }
    if (fil->ierr != 0)
        return;
    Assign(fil, prop, number, s);
}

void vdm_ABAFil_kwMATERIAL(vdm_ABAFil* fil, int)
{
    fil->curmaterial = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (!vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "NAME", 2)) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        int number = 0;
        if (!(fil->curmaterial = vdm_ABAFil_Material(fil, vdm_ABAFil_ParamText(fil, i), &number)))
            return;
    }
}
