// Properties of point masses, rotary inertias, springs and dashpots (third scan); linear
// user elements with their matrices (first scan, so that their elements can be defined);
// the supplements of the current section (*SECTION POINTS, *SHEAR CENTER, *TRANSVERSE
// SHEAR STIFFNESS); nodal thicknesses and beam normals.
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kShellClass = 2, kBeamClass = 4, kSpringClass = 9, kMassClass = 13, kUserClass = 15 };
enum { kSymmetric = 7, kUnsymmetric = 8 };
// The nodes an element holds while it is read, and so a user element type at most.
enum { kMaxUserNodes = 64 };

// The parameters of the point properties: the element set (an unknown one is logged and
// ends the keyword) and an orientation; the others are logged. `compared`: the letters of
// the names compared. False when the keyword ends.
struct Point
{
    vis_IdTran* set = nullptr;
    bool oriented = false;
    int system = 0;
};

bool PointParams(vdm_ABAFil* fil, int compared, bool orientation, Point& p)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* name = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(name, "ELSET", compared)) {
            if (!(p.set = vdm_ABAFil_ParamElset(fil, i)))
                return false;
        } else if (orientation && vdm_ABAFil_Match(name, "ORIENTATION", compared)) {
            if (!vdm_ABAFil_CoordSys(fil, vdm_ABAFil_ParamText(fil, i), &p.system))
                return false;
            p.oriented = true;
        } else if (compared == 4 &&
                   (vdm_ABAFil_Match(name, "NONLINEAR", 4) || vdm_ABAFil_Match(name, "DEPENDENCIES", 4))) {
            // A spring or dashpot of a nonlinear or field-dependent law is not read.
            vdm_ABAFil_NoteParam(fil, i);
            return false;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    return true;
}

// The property on the set's elements; false on failure.
bool Assign(vdm_ABAFil* fil, vis_EProp* prop, vis_IdTran* set, int number)
{
    if (vdm_ABAFil_Failed(fil, prop))
        return false;
    vdm_ABAFil_SetElemAssoc(fil, set, VIS_ASSOC_PROPERTY, number);
    return fil->ierr == 0;
}

// The active degrees of freedom of user-element node lines: 1 to 32 as bits.
int Mask(vdm_ABAFil* fil, int first)
{
    int mask = 0;
    const int items = vdm_ABAFil_NumItems(fil);
    for (int i = first; i < items; ++i) {
        const int dof = vdm_ABAFil_ItemInt(fil, i);
        if (dof >= 1 && dof <= 32)
            mask |= static_cast<int>(1u << (dof - 1));
    }
    return mask;
}

int Bits(unsigned mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// The user element type of a name made (or made again): the next type number, its row a
// point of n nodes of class 15 (the row's last flag 1). False on failure (reported).
bool UserType(vdm_ABAFil* fil, const char* name, int nodes, int property)
{
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    if (root->numusertypes >= INT_MAX - VDM_ABAFIL_USERTYPE || !vdm_ABAFil_Charge(fil, 1))
        return false;
    if (!root->usertypes && !(root->usertypes = vsy_IntDictBegin())) {
        vdm_ABAFil_OutOfMemory(fil, "User element");
        return false;
    }
    auto* rows = static_cast<vdm_ABAFilUserType*>(
        vsy_ReallocArray(root->userrows, std::int64_t(root->numusertypes) + 1, sizeof(vdm_ABAFilUserType)));
    if (!rows) {
        vdm_ABAFil_OutOfMemory(fil, "User element");
        return false;
    }
    root->userrows = rows;
    vdm_ABAFilUserType& t = rows[root->numusertypes];
    t = vdm_ABAFilUserType{};
    if (!(t.name = vsy_StringDup(name))) {
        vdm_ABAFil_OutOfMemory(fil, "User element");
        return false;
    }
    t.property = property;
    t.row.name = t.name;
    t.row.shape = 0;
    t.row.maxi = nodes;
    t.row.featype = kUserClass;
    t.row.physics = 1;
    const int type = VDM_ABAFIL_USERTYPE + root->numusertypes++;
    vsy_IntDictInsert(root->usertypes, name, type);
    return !vdm_ABAFil_Failed(fil, root->usertypes);
}

} // namespace

void vdm_ABAFil_kwMASS(vdm_ABAFil* fil, int)
{
    Point p;
    if (!PointParams(fil, 2, false, p) || !vdm_ABAFil_RequiredLine(fil))
        return;
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kMassClass, &number);
    if (!prop)
        return;
    vis_EPropSetValued(prop, 51, vdm_ABAFil_ItemReal(fil, 0));
    Assign(fil, prop, p.set, number);
}

void vdm_ABAFil_kwROTARYINERTIA(vdm_ABAFil* fil, int)
{
    Point p;
    if (!PointParams(fil, 2, true, p) || !vdm_ABAFil_RequiredLine(fil))
        return;
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kMassClass, &number);
    if (!prop)
        return;
    // I11, I22, I33, I12, I13, I23 kept as I11, I22, I33, I12, I23, I13.
    static const int kItems[6] = {0, 1, 2, 3, 5, 4};
    double inertia[6];
    for (int k = 0; k < 6; ++k)
        inertia[k] = vdm_ABAFil_ItemReal(fil, kItems[k]);
    vis_EPropSetValuedv(prop, 53, inertia);
    if (p.oriented)
        vis_EPropSetValuei(prop, 5, p.system);
    if (Assign(fil, prop, p.set, number) && p.oriented)
        vdm_ABAFil_SetElemAssoc(fil, p.set, 13, p.system);
}

void vdm_ABAFil_kwSPRING(vdm_ABAFil* fil, int type)
{
    Point p;
    if (!PointParams(fil, 4, true, p))
        return;
    // The two degrees of freedom, then the coefficient.
    int dofs[2] = {0, 0};
    double coefficient = 0.0;
    if (vdm_ABAFil_DataLine(fil)) {
        dofs[0] = vdm_ABAFil_ItemInt(fil, 0);
        dofs[1] = vdm_ABAFil_ItemInt(fil, 1);
        if (vdm_ABAFil_DataLine(fil))
            coefficient = vdm_ABAFil_ItemReal(fil, 0);
    }
    if (fil->ierr != 0)
        return;
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kSpringClass, &number);
    if (!prop)
        return;
    vis_EPropSetValued(prop, type, coefficient);
    if (dofs[0] != 0 || dofs[1] != 0) {
        vis_EPropSetValuei(prop, 49, dofs[0]);
        vis_EPropSetValuei(prop, 50, dofs[1]);
    }
    if (Assign(fil, prop, p.set, number) && p.oriented)
        vdm_ABAFil_SetElemAssoc(fil, p.set, VIS_ASSOC_CSYS, p.system);
}

void vdm_ABAFil_kwUSERELEMENT(vdm_ABAFil* fil, int)
{
    char name[VDM_ABAINP_PARAMTEXT] = "";
    int nodes = 0, nodesParam = -1, typeParam = -1;
    bool linear = false, unsymmetric = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "TYPE", 4)) {
            vsy_StringCopyN(vdm_ABAFil_ParamText(fil, i), name, sizeof name);
            typeParam = i;
        } else if (vdm_ABAFil_Match(p, "NODES", 4)) {
            nodes = vdm_ABAFil_ParamInt(fil, i);
            nodesParam = i;
        } else if (vdm_ABAFil_Match(p, "LINEAR", 4)) {
            linear = true;
        } else if (vdm_ABAFil_Match(p, "UNSYMM", 4)) {
            unsymmetric = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // The matrices that follow are this user element's or nobody's.
    fil->cursection = nullptr;
    if (typeParam < 0 || nodesParam < 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, typeParam < 0 ? "TYPE" : "NODES");
        return;
    }
    // Element type names of user elements begin with U; an element is read into at most 64
    // node slots.
    if (name[0] != 'U') {
        vdm_ABAFil_NoteValue(fil, typeParam);
        return;
    }
    if (nodes < 1 || nodes > kMaxUserNodes) {
        vdm_ABAFil_NoteValue(fil, nodesParam);
        return;
    }
    if (!linear) {
        // A user element of a subroutine: its elements are read, its behaviour is not.
        UserType(fil, name, nodes, 0);
        return;
    }
    // The active degrees of freedom: those of node 1, then from node p on.
    int masks[kMaxUserNodes] = {};
    bool given[kMaxUserNodes] = {};
    for (int line = 0; vdm_ABAFil_EntryLine(fil); ++line) {
        if (line == 0) {
            masks[0] = Mask(fil, 0);
            given[0] = true;
            continue;
        }
        const int node = vdm_ABAFil_ItemInt(fil, 0);
        if (node < 1 || node > nodes) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        masks[node - 1] = Mask(fil, 1);
        given[node - 1] = true;
    }
    if (fil->ierr != 0)
        return;
    for (int k = 1; k < nodes; ++k)
        if (!given[k])
            masks[k] = masks[k - 1];
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kUserClass, &number);
    if (!prop)
        return;
    vis_EPropSetValuei(prop, 83, nodes);
    vis_EPropSetValueiv(prop, 85, masks);
    // The matrices' storage, sized by the active freedoms (none: no matrix).
    int dofs = 0;
    for (int k = 0; k < nodes; ++k)
        dofs += Bits(static_cast<unsigned>(masks[k]));
    if (dofs > 0) {
        vis_EPropSetValuei(prop, 123, unsymmetric ? kUnsymmetric : kSymmetric);
        vis_EPropSetValuei(prop, 122, unsymmetric ? kUnsymmetric : kSymmetric);
    }
    if (vdm_ABAFil_Failed(fil, prop) || !UserType(fil, name, nodes, number))
        return;
    fil->cursection = prop;
}

void vdm_ABAFil_kwMATRIX(vdm_ABAFil* fil, int)
{
    int typeParam = -1;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "TYPE", 4))
            typeParam = i;
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_EProp* prop = fil->cursection;
    int eclass = 0;
    if (prop)
        vis_EPropGetClass(prop, &eclass);
    if (eclass != kUserClass)
        return;
    if (typeParam < 0) {
        // Which matrix the values fill is not known: they are not used.
        vdm_ABAFil_NoteData(fil);
        return;
    }
    const bool stiffness = vdm_ABAFil_Match(vdm_ABAFil_ParamText(fil, typeParam), "STIFFNESS", 4);
    const int valueType = stiffness ? 125 : 124;
    int storage = 0, dofs = 0;
    vis_EPropValueInteger(prop, stiffness ? 123 : 122, &storage);
    vis_EPropNumUserDof(prop, &dofs);
    if (storage == 0 || dofs == 0)
        return;
    const std::int64_t n = dofs;
    const std::int64_t count = storage == kSymmetric ? n * (n + 1) / 2 : n * n;
    if (!vdm_ABAFil_Charge(fil, count))
        return;
    auto* values = static_cast<double*>(vsy_MallocArray(count, sizeof(double)));
    if (!values) {
        vdm_ABAFil_OutOfMemory(fil, "Matrix");
        return;
    }
    std::int64_t at = 0;
    bool beyond = false;
    while (vdm_ABAFil_DataLine(fil)) {
        const int items = vdm_ABAFil_NumItems(fil);
        for (int i = 0; i < items; ++i) {
            if (at == count) {
                // More values than the matrix holds: they are not kept.
                if (!beyond)
                    vdm_ABAFil_NoteData(fil);
                beyond = true;
                break;
            }
            values[at++] = vdm_ABAFil_ItemReal(fil, i);
        }
    }
    for (std::int64_t k = at; k < count; ++k)
        values[k] = 0.0;
    if (fil->ierr == 0) {
        vis_EPropSetValuedv(prop, valueType, values);
        vdm_ABAFil_Failed(fil, prop);
    }
    vsy_Free(values);
}

vis_EProp* vdm_ABAFil_Supplement(vdm_ABAFil* fil, bool line)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    vis_EProp* section = fil->cursection;
    return section && (!line || vdm_ABAFil_RequiredLine(fil)) ? section : nullptr;
}

void vdm_ABAFil_kwSECTIONPOINTS(vdm_ABAFil* fil, int)
{
    vis_EProp* section = vdm_ABAFil_Supplement(fil, false);
    if (!section)
        return;
    // Up to four points (y, z): a line of two fields is one, a longer line holds pairs but
    // for a last pair of zeros.
    double points[4][2] = {};
    int n = 0;
    while (n < 4 && vdm_ABAFil_DataLine(fil)) {
        const int items = vdm_ABAFil_NumItems(fil);
        for (int i = 0; i < items && n < 4; i += 2) {
            const double y = vdm_ABAFil_ItemReal(fil, i), z = vdm_ABAFil_ItemReal(fil, i + 1);
            if (items != 2 && i + 2 >= items && y == 0.0 && z == 0.0)
                break;
            points[n][0] = y;
            points[n][1] = z;
            ++n;
        }
    }
    if (fil->ierr != 0)
        return;
    for (int k = 0; k < 4; ++k) {
        const double v[4] = {points[k][0], points[k][1], points[k][0], points[k][1]};
        vis_EPropSetValuedv(section, 30 + k, v);
    }
    vdm_ABAFil_Failed(fil, section);
}

void vdm_ABAFil_kwSHEARCENTER(vdm_ABAFil* fil, int)
{
    vis_EProp* section = vdm_ABAFil_Supplement(fil, true);
    if (!section)
        return;
    double x = vdm_ABAFil_ItemReal(fil, 0), y = vdm_ABAFil_ItemReal(fil, 1);
    // Relative to the centroid when the section has one.
    int flag = 0;
    vis_EPropValueFlag(section, 23, &flag);
    if (flag == 1) {
        double centroid[2][2] = {};
        vis_EPropValueDouble(section, 23, centroid[0]);
        vis_EPropValueDouble(section, 24, centroid[1]);
        x += centroid[0][0];
        y += centroid[1][0];
    }
    vis_EPropSetValued(section, 21, x);
    vis_EPropSetValued(section, 22, y);
    vdm_ABAFil_Failed(fil, section);
}

void vdm_ABAFil_kwTRANSVERSESHEAR(vdm_ABAFil* fil, int)
{
    vis_EProp* section = vdm_ABAFil_Supplement(fil, true);
    if (!section)
        return;
    double k11 = vdm_ABAFil_ItemReal(fil, 0), k22 = vdm_ABAFil_ItemReal(fil, 1);
    const double k12 = vdm_ABAFil_ItemReal(fil, 2);
    if (k11 == 0.0)
        k11 = k22;
    if (k22 == 0.0)
        k22 = k11;
    int eclass = 0;
    vis_EPropGetClass(section, &eclass);
    if (eclass == kBeamClass) {
        vis_EPropSetValued(section, 19, k11);
        vis_EPropSetValued(section, 20, k22);
    } else if (eclass == kShellClass) {
        const double k[3] = {k11, k12, k22};
        vis_EPropSetValuedv(section, 92, k);
    }
    vdm_ABAFil_Failed(fil, section);
}

void vdm_ABAFil_kwNODALTHICKNESS(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "INPUT", 4)) {
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return;
        } else if (vdm_ABAFil_Match(p, "GENERATE", 4)) {
            return; // thicknesses generated from a subroutine
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // One double a node, defined by the first keyword; later ones add to it.
    if (!fil->thickness) {
        if (!(fil->thickness = vis_StateBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Nodal thickness");
            return;
        }
        vis_StatePre(fil->thickness, 4);
        vis_StateDef(fil->thickness, fil->numnodes, 1, 0, 0);
        if (vdm_ABAFil_Failed(fil, fil->thickness))
            return;
    }
    // A node id or a node set and the thickness; a name of no set ends the keyword (what
    // came before it stays).
    struct Value
    {
        vis_State* state;
        double value;
    } v = {fil->thickness, 0.0};
    const auto set = [](vdm_ABAFil*, int index, void* user) {
        auto* t = static_cast<Value*>(user);
        vis_StateSetDatadv(t->state, index, &t->value);
        return true;
    };
    while (vdm_ABAFil_EntryLine(fil)) {
        v.value = vdm_ABAFil_ItemReal(fil, 1);
        if (!vdm_ABAFil_EachOfItem(fil, false, set, &v))
            break;
    }
    if (fil->ierr == 0 && !vdm_ABAFil_Failed(fil, v.state))
        fil->hasthickness = 1;
}

void vdm_ABAFil_kwNORMAL(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (!vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "TYPE", 4)) {
            vdm_ABAFil_NoteParam(fil, i);
        } else if (!vdm_ABAFil_Match(vdm_ABAFil_ParamText(fil, i), "ELEMENT", 4)) {
            vdm_ABAFil_NoteValue(fil, i); // normals at nodes are not kept
            return;
        }
    }
    // The beam's normal n given, its first direction: n x t (t from its first to its second
    // node), as a unit vector of the element's local system (element data 28).
    double n[3] = {0, 0, 0};
    const auto normal = [](vdm_ABAFil* f, int e, void* user) {
        const double* given = static_cast<const double*>(user);
        vis_Connect* c = f->connect;
        int eclass = 0, count = 0;
        int* nodes = nullptr;
        vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &e, &eclass);
        vis_ConnectElemNodePtr(c, e, &count, &nodes);
        if (eclass != kBeamClass || count < 2)
            return true;
        double a[3], b[3], t[3], v[3];
        vis_ConnectCoordsdv(c, 1, &nodes[0], a);
        vis_ConnectCoordsdv(c, 1, &nodes[1], b);
        for (int k = 0; k < 3; ++k)
            t[k] = b[k] - a[k];
        v[0] = given[1] * t[2] - given[2] * t[1];
        v[1] = given[2] * t[0] - given[0] * t[2];
        v[2] = given[0] * t[1] - given[1] * t[0];
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 0.0)
            for (double& x : v)
                x /= length;
        vis_ElemDat* data = vdm_ABAFil_ElemData(f, VDM_ABAFIL_LOCALSYSTEMS);
        if (!data)
            return false;
        vis_ElemDatSetDatadv(data, e, 1, v);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, e, -4);
        return !vdm_ABAFil_Failed(f, data) && !vdm_ABAFil_Failed(f, c);
    };
    while (vdm_ABAFil_EntryLine(fil)) {
        vdm_ABAFil_ItemPoint(fil, 2, n);
        if (!vdm_ABAFil_EachOfItem(fil, true, normal, n))
            return;
    }
}
