// Loads (third scan): concentrated, distributed and surface loads, heat fluxes, films,
// radiation and temperatures go into the load case of the step (vis_LCase), which the
// step's first load keyword makes from the loads of the step before unless it replaces
// them (OP=NEW); initial conditions into the model's initial-condition case (vis_ICase)
// and, for temperatures, a load case of their own that the first step names.
//
// Face and edge loads hold one value (or pair, or vector) per node of the face or edge;
// element loads one per node of the element.
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Element classes as VIS_ASSOC_CLASS reports them; elements of any other class get no distributed
// or thermal side load here.
enum { kSolid = 1, kShell = 2, kMembrane = 3, kTruss = 5 };
// Entity types for edges and faces, passed to the vis_Connect and vis_LCase side calls and checked
// against a surface set's child type.
enum { kEdge = 2, kFace = 3 };
// Load types.
enum { kForce = 1, kMoment = 2, kHeat = 3, kTemperature = 4 };
// Distributed load types; the same number is the type stored with each side load in the load case.
enum { kTraction = 1, kPressure = 2, kFlux = 5, kFilm = 6, kRadiation = 10 };
// The element-load type that BodyFlux writes and Fluxes clears.
enum { kElemHeat = 2 };
// The most numbers a face or edge load holds: a vector at each node of the side.
enum { kMaxSideNodes = 64, kMaxValues = 3 * kMaxSideNodes };

// The parameters of a load keyword: "OP" (one letter; a value beginning with N replaces),
// and for the mechanical loads "REAL", "IMAGINARY" and "AMPLITUDE" (whole). False when the
// keyword ends.
struct LoadParams
{
    // True when OP's value starts with N: the keyword clears its own kind of load in the step's
    // case, and StepLoadCase starts a new case empty instead of copying the step before.
    bool replace = false;
    // Passed to vis_LCaseSetComplexMode while the lines are read: 1 for REAL, the default, and 3
    // for IMAGINARY; the mechanical loaders set it back to 1 afterwards.
    int mode = 1;
    // The id of the AMPLITUDE curve from vdm_ABAFil_Curve; 0 means none, and then no table ids are
    // stored.
    int amplitude = 0;
};

// Walks every parameter once, so a later OP, REAL or IMAGINARY overrides an earlier one. For
// thermal keywords REAL, IMAGINARY and AMPLITUDE are noted like any unknown name. Returns false
// only when the amplitude curve cannot be had, and the caller then reads no data lines.
bool ReadParams(vdm_ABAFil* fil, bool mechanical, LoadParams* lp)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "OP", 1)) {
            // Only the first letter counts: "NEW" replaces, while "MOD" or an empty value keeps
            // the loads.
            lp->replace = vdm_ABAFil_ParamText(fil, i)[0] == 'N';
        } else if (mechanical && std::strcmp(p, "REAL") == 0) {
            lp->mode = 1;
        } else if (mechanical && std::strcmp(p, "IMAGINARY") == 0) {
            lp->mode = 3;
        } else if (mechanical && std::strcmp(p, "AMPLITUDE") == 0) {
            if (!vdm_ABAFil_Curve(fil, vdm_ABAFil_ParamText(fil, i), "AMPLITUDE", &lp->amplitude))
                return false;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    return true;
}

// The class comes from the element's association; with none set it stays 0, a class every caller
// passes over.
int ElemClass(vis_Connect* c, int element)
{
    int value = 0;
    vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &element, &value);
    return value;
}

// Only the shape is kept; the orders maxi, maxj and maxk are dropped.
int ElemShape(vis_Connect* c, int element)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, element, &shape, &maxi, &maxj, &maxk);
    return shape;
}

// The number of nodes of a face or edge of the element; 0 when it has no such one.
int SideNodes(vis_Connect* c, int enttype, int element, int no)
{
    int count = 0;
    // count is how many sides of this entity type the element has, so `no` is checked against
    // 1..count before its topology is asked for.
    vis_ConnectElemNum(c, enttype, element, &count);
    if (no < 1 || no > count)
        return 0;
    int shape = 0, maxi = 0, maxj = 0, n = 0;
    vis_ConnectElemTopo(c, enttype, element, no, &shape, &maxi, &maxj);
    // The node count follows from the side's shape and orders, for example 8 for a quadratic
    // quadrilateral face.
    vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
    return n;
}

// A face or edge load of the element: `per` numbers given once, repeated at each node of
// the side; with an amplitude its table id. A side the element does not have is logged.
bool SideLoad(vdm_ABAFil* fil, vis_LCase* lcase, int enttype, int element, int no, int type, const double* one,
              int per, int amplitude)
{
    const int n = SideNodes(fil->connect, enttype, element, no);
    // n = 0 means the element has no such side, and n*per above kMaxValues would not fit in
    // values; both are logged and the data lines go on. Eight face nodes of a traction (per 3)
    // make 24 numbers and fit.
    if (n == 0 || n * per > kMaxValues) {
        vdm_ABAFil_NoteData(fil);
        return true;
    }
    double values[kMaxValues];
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < per; ++j)
            values[k * per + j] = one[j];
    vis_LCaseSetDistdv(lcase, enttype, element, no, type, values);
    if (amplitude != 0) {
        // Both table-id slots take the same amplitude curve.
        const int tids[2] = {amplitude, amplitude};
        vis_LCaseSetDistTId(lcase, enttype, element, no, type, tids);
    }
    // True unless the load case recorded an error, which stops the walk and the keyword.
    return !vdm_ABAFil_Failed(fil, lcase);
}

// The heat of an element, the same at each of its nodes.
bool BodyFlux(vdm_ABAFil* fil, vis_LCase* lcase, int element, double magnitude)
{
    int n = 0;
    // Entity type 1 asks for the element's own nodes; an element with none, or with more than
    // VIS_LCASE_MAXELEMNODE, is passed over without a log.
    vis_ConnectElemNum(fil->connect, 1, element, &n);
    if (n < 1 || n > VIS_LCASE_MAXELEMNODE)
        return true;
    // Grown one value at a time; a failed push reports out of memory and stops the walk.
    vdm_ABAFilArray<double> values;
    for (int k = 0; k < n; ++k)
        if (!values.push(magnitude)) {
            vdm_ABAFil_OutOfMemory(fil, "Body flux");
            return false;
        }
    vis_LCaseSetElemdv(lcase, element, kElemHeat, values.v);
    return !vdm_ABAFil_Failed(fil, lcase);
}

// A number 1..6 after the letters of the label ("P3" -> 3), 0 for the label alone, -1 for
// anything else.
int LabelNumber(const char* label, const char* letters)
{
    const std::size_t n = std::strlen(letters);
    // Only the prefix is compared here, so "TRVEC2" fails against "P" at once, while "PX" passes
    // the prefix and fails at the digit test.
    if (std::strncmp(label, letters, n) != 0)
        return -1;
    if (label[n] == '\0')
        return 0;
    // Exactly one digit 1..6 may follow the letters: "P3" gives 3, while "P7", "P0" and "P12" give
    // -1.
    if (label[n] >= '1' && label[n] <= '6' && label[n + 1] == '\0')
        return label[n] - '0';
    return -1;
}

// What a distributed-load line applies to each element.
struct Distributed
{
    vis_LCase* lcase;
    const char* label;
    double magnitude;
    int amplitude;
    int face; // the face of a surface (0 for none)
};

// The distributed-load labels: gravity, centrifugal and rotary loads set the case's
// accelerations; pressures and tractions load the faces of solids (mapped) and of shells
// and membranes (as given, pressures negated).
bool Decode(vdm_ABAFil* fil, int element, void* user)
{
    // Called once per element of the line. Accelerations belong to the whole case, so a GRAV line
    // over many elements writes the same row once per element.
    auto* d = static_cast<Distributed*>(user);
    vis_LCase* lcase = d->lcase;
    double accel[4][3];
    // Gravity: items 3-5 give a direction, which is normalized; a zero direction is ignored.
    // Magnitude 9.81 with direction (0, 0, -2) gives length 2 and row 0 = (0, 0, -9.81).
    if (std::strcmp(d->label, "GRAV") == 0) {
        double dir[3];
        vdm_ABAFil_ItemPoint(fil, 3, dir);
        const double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        if (length == 0.0)
            return true;
        // The four rows are read first so that only the row this label owns changes, and rows set
        // by earlier lines keep their values.
        vis_LCaseAcceldv(lcase, accel[0], accel[1], accel[2], accel[3]);
        for (int k = 0; k < 3; ++k)
            accel[0][k] = dir[k] / length * d->magnitude;
        vis_LCaseSetAcceldv(lcase, accel[0], accel[1], accel[2], accel[3]);
        return !vdm_ABAFil_Failed(fil, lcase);
    }
    const bool centrif = std::strcmp(d->label, "CENTRIF") == 0;
    if (centrif || std::strcmp(d->label, "ROTA") == 0) {
        double point[3], dir[3];
        vdm_ABAFil_ItemPoint(fil, 3, point);
        vdm_ABAFil_ItemPoint(fil, 6, dir);
        // With twodform 3 the axis is forced to (0, 1, 0) whatever items 6-8 hold.
        if (fil->twodform == 3) {
            dir[0] = dir[2] = 0.0;
            dir[1] = 1.0;
        }
        const double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // A centrifugal magnitude is square-rooted below, so a negative one is refused, like a
        // zero axis, as a bad value, and the keyword stops.
        if (length == 0.0 || (centrif && d->magnitude < 0.0)) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return false;
        }
        vis_LCaseAcceldv(lcase, accel[0], accel[1], accel[2], accel[3]);
        // CENTRIF stores the square root of its magnitude in row 2, so magnitude 100 stores 10
        // times the unit axis; ROTA stores the magnitude itself in row 3. Row 1 takes the point on
        // the axis either way.
        const double factor = centrif ? std::sqrt(d->magnitude) : d->magnitude;
        for (int k = 0; k < 3; ++k) {
            accel[1][k] = point[k];
            accel[centrif ? 2 : 3][k] = dir[k] / length * factor;
        }
        vis_LCaseSetAcceldv(lcase, accel[0], accel[1], accel[2], accel[3]);
        return !vdm_ABAFil_Failed(fil, lcase);
    }
    // P and P1..P6 are pressures; TRVEC and TRVEC1..6 are tractions; any other label is passed
    // over with no log.
    int deckface = LabelNumber(d->label, "P");
    int type = kPressure;
    if (deckface < 0) {
        deckface = LabelNumber(d->label, "TRVEC");
        type = kTraction;
    }
    if (deckface < 0)
        return true;
    // A bare P or TRVEC is taken as deck face 1.
    if (deckface == 0)
        deckface = 1;
    double value[3] = {d->magnitude, 0.0, 0.0};
    int per = 1;
    if (type == kTraction) {
        double dir[3];
        // The traction is items 3-5 scaled by the magnitude, not normalized, with three numbers
        // per node.
        vdm_ABAFil_ItemPoint(fil, 3, dir);
        for (int k = 0; k < 3; ++k)
            value[k] = dir[k] * d->magnitude;
        per = 3;
    }
    vis_Connect* c = fil->connect;
    const int eclass = ElemClass(c, element);
    const int shape = ElemShape(c, element);
    int face = 0, enttype = kFace;
    if (eclass == kSolid) {
        // A face taken from a surface is used as it stands; a deck face number goes through
        // vdm_ABAFil_KitFace, and a 0 result is logged below.
        face = d->face != 0 ? d->face : vdm_ABAFil_KitFace(c, element, deckface);
        // Solids of shape 2 or 3 are loaded on an edge, all other solids on a face.
        enttype = shape == 2 || shape == 3 ? kEdge : kFace;
    } else if (eclass == kShell || eclass == kMembrane) {
        // Shell and membrane pressures are stored negated, and their deck face number is used
        // without mapping.
        if (type == kPressure)
            value[0] = -value[0];
        face = d->face != 0 ? d->face : deckface;
        // Shell or membrane elements of shape 1 are loaded on an edge.
        enttype = shape == 1 ? kEdge : kFace;
    } else {
        return true;
    }
    if (face == 0) {
        vdm_ABAFil_NoteData(fil); // a face that the element's shape does not map
        return true;
    }
    return SideLoad(fil, lcase, enttype, element, face, type, value, per, d->amplitude);
}

// What a heat-flux or film line applies to each element.
struct Thermal
{
    vis_LCase* lcase;
    const char* label;
    int type; // kFlux, kFilm, kRadiation
    double values[2];
    bool property; // the film coefficient is a film property: nothing is stored
    int face;      // the face of a surface (0 for none)
};

// Used for each element of a *DFLUX, *DSFLUX, *FILM or *SFILM line: it stores either a body flux
// on the element's nodes or a face or edge value. It returns false only when storing fails.
bool DecodeThermal(vdm_ABAFil* fil, int element, void* user)
{
    auto* t = static_cast<Thermal*>(user);
    vis_Connect* c = fil->connect;
    const int eclass = ElemClass(c, element);
    // The label BF together with a flux type makes a body flux.
    const bool body = std::strcmp(t->label, "BF") == 0 && t->type == kFlux;
    // Trusses never get a side load: BF goes to BodyFlux and any other label is passed over.
    // Solids and shells with BF go to BodyFlux as well, unless a film property is set.
    if (eclass == kTruss || (eclass == kShell && body) || (eclass == kSolid && body))
        return body && !t->property ? BodyFlux(fil, t->lcase, element, t->values[0]) : true;
    int enttype = 0, no = 0;
    if (eclass == kSolid) {
        const int shape = ElemShape(c, element);
        if (shape >= 4 && shape <= 7)
            enttype = kFace; // a pyramid has no face map: logged below
        else if (shape == 2 || shape == 3)
            enttype = kEdge;
        else
            return true;
        const char* l = t->label;
        int number = 0;
        // F1..F6, S1..S6 and R1..R6 name a side by its number; a bare S is accepted only with a
        // face from a surface; any other label is passed over.
        if ((l[0] == 'F' || l[0] == 'S' || l[0] == 'R') && l[1] >= '1' && l[1] <= '6' && l[2] == '\0')
            number = l[1] - '0';
        else if (std::strcmp(l, "S") == 0 && t->face != 0)
            number = -1;
        else
            return true;
        if (number == -1)
            no = t->face;
        else if (enttype == kFace)
            no = t->face != 0 ? t->face : vdm_ABAFil_KitFace(c, element, number);
        else
            no = number;
    } else if (eclass == kShell) {
        // Shells take only SPOS and SNEG, and both are stored on face 1.
        if (std::strcmp(t->label, "SPOS") != 0 && std::strcmp(t->label, "SNEG") != 0)
            return true;
        enttype = kFace;
        no = 1;
    } else {
        return true;
    }
    // A line that names a film property stores nothing, whatever its label.
    if (t->property)
        return true;
    if (no == 0) {
        vdm_ABAFil_NoteData(fil);
        return true;
    }
    // A flux stores one number per node. Film and radiation store the pair values[0], values[1]
    // per node, so the two values 5 and 20 on a 4-node face become 5, 20 repeated four times.
    const int per = t->type == kFlux ? 1 : 2;
    return SideLoad(fil, t->lcase, enttype, element, no, t->type, t->values, per, 0);
}

// Each (element, face) of the surface that item 0 names; a name of no element surface is
// logged and passed over.
bool EachOfSurface(vdm_ABAFil* fil, bool (*each)(vdm_ABAFil*, int, void*), int* face, void* user)
{
    // Item 0 names the surface. Only a set whose parent type is 4 and whose child type is kEdge or
    // kFace is walked.
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, vdm_ABAFil_ItemText(fil, 0)));
    int parent = 0, child = 0;
    if (set)
        vis_IdTranGetEntType(set, &parent, &child);
    if (!set || parent != 4 || (child != kEdge && child != kFace)) {
        vdm_ABAFil_NoteData(fil);
        return true;
    }
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    // n units of work are charged before the walk; a refused charge stops the keyword.
    if (!vdm_ABAFil_Charge(fil, n))
        return false;
    for (int k = 1; k <= n; ++k) {
        int element = 0;
        vis_IdTranGetId(set, k, &element);
        // The face is written through `face`, which points into the caller's record, so the
        // callback reads it as d->face or t->face.
        vis_IdTranGetEnt(set, k, face);
        // Element ids outside 1..numelems and faces that are not positive are skipped without a
        // log.
        if (element >= 1 && element <= fil->numelems && *face > 0 && !each(fil, element, user))
            return false;
    }
    *face = 0;
    return true;
}

// A concentrated load line: the component of the load type and the magnitude, in the
// node's system when it has one (*TRANSFORM), stored in global components.
struct Concentrated
{
    vis_LCase* lcase;
    int type;
    int component;
    double magnitude;
    int amplitude;
};

// Adds to what the node already holds, so two lines on the same node and the same freedom sum.
bool AddConcentrated(vdm_ABAFil* fil, int node, void* user)
{
    auto* k = static_cast<Concentrated*>(user);
    double add[3] = {0.0, 0.0, 0.0};
    int tids[3] = {0, 0, 0};
    // component picks one of the load type's three slots; heat uses slot 0 only.
    add[k->component] = k->magnitude;
    int system = 0;
    // Heat loads are never turned; forces and moments look up the node's system through its
    // association.
    if (k->type != kHeat)
        vis_ConnectNodeAssoc(fil->connect, VIS_ASSOC_CSYS, 1, &node, &system);
    void* found = nullptr;
    if (system != 0)
        vsy_HashTableLookup(fil->csys, system, &found);
    if (found) {
        double x[3], e[9];
        vis_ConnectCoordsdv(fil->connect, 1, &node, x);
        // e holds three rows of three numbers; the local vector is rebuilt in global components as
        // local[0] times row 0, plus local[1] times row 1, plus local[2] times row 2.
        vis_CoordSysGlobalToLocal(static_cast<vis_CoordSys*>(found), x, e);
        if (vdm_ABAFil_Failed(fil, found))
            return false;
        const double local[3] = {add[0], add[1], add[2]};
        for (int j = 0; j < 3; ++j)
            add[j] = local[0] * e[j] + local[1] * e[3 + j] + local[2] * e[6 + j];
    }
    double values[3] = {0.0, 0.0, 0.0};
    vis_LCaseConcdv(k->lcase, node, k->type, values);
    // Heat has one value and forces and moments three; only these are summed.
    const int n = k->type == kHeat ? 1 : 3;
    for (int j = 0; j < n; ++j)
        values[j] += add[j];
    vis_LCaseSetConcdv(k->lcase, node, k->type, values);
    if (k->amplitude != 0) {
        vis_LCaseConcTId(k->lcase, node, k->type, tids);
        for (int j = 0; j < n; ++j)
            if ((found ? add[j] != 0.0 : j == k->component) && tids[j] < k->amplitude)
                tids[j] = k->amplitude;
        vis_LCaseSetConcTId(k->lcase, node, k->type, tids);
    }
    return !vdm_ABAFil_Failed(fil, k->lcase);
}

// A value of one number at a node (temperatures, concentrated fluxes), replacing the one
// before.
struct NodeValue
{
    vis_LCase* lcase;
    int type;
    double value;
    vis_ICase* icase; // initial conditions: also kept there
    int kind;
    int tag;
};

// Sets rather than adds, so a later line for the same node overwrites the earlier value. It writes
// to the load case, the initial-condition case or both, whichever pointer is non-null, and stops
// on the first error.
bool SetNodeValue(vdm_ABAFil* fil, int node, void* user)
{
    auto* v = static_cast<NodeValue*>(user);
    if (v->lcase) {
        vis_LCaseSetConcdv(v->lcase, node, v->type, &v->value);
        if (vdm_ABAFil_Failed(fil, v->lcase))
            return false;
    }
    if (v->icase) {
        vis_ICaseSetSPVdv(v->icase, node, v->kind, 1, &v->tag, &v->value);
        if (vdm_ABAFil_Failed(fil, v->icase))
            return false;
    }
    return true;
}

// The load case kept under that number, or null when none is kept there.
vis_LCase* CaseAt(vdm_ABAFil* fil, int number)
{
    void* found = nullptr;
    vsy_HashTableLookup(fil->lcases, number, &found);
    return static_cast<vis_LCase*>(found);
}

} // namespace

// Load case numbers run 1, 2, 3 in order of creation, and lcasecount holds the last one made.
vis_LCase* vdm_ABAFil_NewLoadCase(vdm_ABAFil* fil)
{
    // Stops here because lcasecount + 1 would overflow.
    if (fil->lcasecount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    vis_LCase* lcase = vis_LCaseBegin();
    if (!lcase) {
        vdm_ABAFil_OutOfMemory(fil, "Load case");
        return nullptr;
    }
    const int number = fil->lcasecount + 1;
    vis_LCaseSetObject(lcase, 2070, fil->gridfun);
    vis_LCaseSetId(lcase, number);
    // On failure the new case is ended and lcasecount is unchanged, so the same number is tried
    // next time.
    if (vdm_ABAFil_Failed(fil, lcase) || !vdm_ABAFil_Keep(fil, fil->lcases, number, lcase)) {
        vis_LCaseEnd(lcase);
        return nullptr;
    }
    fil->lcasecount = number;
    return lcase;
}

// Returns the load case of the current step and makes it on the step's first load keyword.
// prevlcase is the case of the step before; once a case has been made, lcasecount differs from it,
// and later keywords of the step get the newest case back.
vis_LCase* vdm_ABAFil_StepLoadCase(vdm_ABAFil* fil, bool replace)
{
    if (fil->lcasecount != fil->prevlcase) {
        vis_LCase* lcase = CaseAt(fil, fil->lcasecount);
        // A newest number with no case kept under it is reported as out of memory.
        if (!lcase)
            vdm_ABAFil_OutOfMemory(fil, "Load case");
        return lcase;
    }
    // Loads carry over from step to step; a step that removed every load leaves none. The
    // copy is work of the size of the loads copied.
    vis_LCase* before = fil->prevlcase != 0 && !fil->noloads ? CaseAt(fil, fil->prevlcase) : nullptr;
    if (before && !replace) {
        // Counts the loads of the case before: concentrated types 1..6, distributed types 1..10 on
        // edges and faces, and element types 1..2. With 10 concentrated and 4 distributed loads
        // the charge is 14 times VDM_ABAFIL_COPYCOST.
        std::int64_t loads = 0;
        for (int type = 1; type <= 6; ++type) {
            int n = 0;
            vis_LCaseConcNum(before, type, &n);
            loads += n;
        }
        for (int type = 1; type <= 10; ++type)
            for (int enttype = kEdge; enttype <= kFace; ++enttype) {
                int n = 0;
                std::int64_t values = 0;
                vis_LCaseDistNum(before, enttype, type, &n, &values);
                loads += n;
            }
        for (int type = 1; type <= 2; ++type) {
            int n = 0;
            std::int64_t values = 0;
            vis_LCaseElemNum(before, type, &n, &values);
            loads += n;
        }
        // The charge comes before the case is made, so a refused charge leaves lcasecount
        // unchanged.
        if (!vdm_ABAFil_Charge(fil, VDM_ABAFIL_COPYCOST * loads))
            return nullptr;
    }
    vis_LCase* lcase = vdm_ABAFil_NewLoadCase(fil);
    if (!lcase)
        return nullptr;
    if (!replace && before) {
        // The new case starts with every load of the step before, and the keyword then adds to it.
        vis_LCaseAdd(lcase, before);
        if (vdm_ABAFil_Failed(fil, lcase))
            return nullptr;
    }
    return lcase;
}

// ------------------------------------------------------------------ mechanical loads

void vdm_ABAFil_kwCLOAD(vdm_ABAFil* fil, int)
{
    // Each data line gives in item 1 the freedom and in item 2 the magnitude for what item 0
    // names, which vdm_ABAFil_EachOf walks.
    if (!vdm_ABAFil_InStep(fil))
        return;
    LoadParams lp;
    if (!ReadParams(fil, true, &lp))
        return;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, lp.replace);
    if (!lcase)
        return;
    // Matters when the step already has a case from an earlier load keyword; a case made by this
    // call with replace set starts empty anyway.
    if (lp.replace)
        vis_LCaseClearConc(lcase, 0);
    // The lines write to the part picked by REAL or IMAGINARY; mode 1 is restored after the loop.
    vis_LCaseSetComplexMode(lcase, lp.mode);
    Concentrated k{lcase, 0, 0, 0.0, lp.amplitude};
    while (vdm_ABAFil_DataLine(fil)) {
        // The mapped tag selects the slot: 1..3 are force components, 4..6 moment components and 7
        // heat; any other tag skips the line.
        const int tag = vdm_ABAFil_MapDof(vdm_ABAFil_ItemInt(fil, 1));
        if (tag >= 1 && tag <= 3) {
            k.type = kForce;
            k.component = tag - 1;
        } else if (tag >= 4 && tag <= 6) {
            k.type = kMoment;
            k.component = tag - 4;
        } else if (tag == 7) {
            k.type = kHeat;
            k.component = 0;
        } else {
            continue;
        }
        k.magnitude = vdm_ABAFil_ItemReal(fil, 2);
        if (!vdm_ABAFil_EachOf(fil, false, VDM_ABAFIL_REFS, AddConcentrated, &k))
            break;
    }
    vis_LCaseSetComplexMode(lcase, 1);
}

namespace {

// *DLOAD (elements of item 0) and *DSLOAD (the faces of a surface).
void DistributedLoads(vdm_ABAFil* fil, bool surface)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    LoadParams lp;
    if (!ReadParams(fil, true, &lp))
        return;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, lp.replace);
    if (!lcase)
        return;
    // Accelerations are cleared too, because GRAV, CENTRIF and ROTA lines store their values
    // there.
    if (lp.replace) {
        vis_LCaseClearDist(lcase, 0);
        vis_LCaseClearAccel(lcase);
    }
    vis_LCaseSetComplexMode(lcase, lp.mode);
    Distributed d{lcase, "", 0.0, lp.amplitude, 0};
    char label[VDM_ABAINP_TEXT];
    while (vdm_ABAFil_DataLine(fil)) {
        // A bounded copy of item 1 into a local buffer, which d.label points at for the walk.
        vsy_StringCopyN(vdm_ABAFil_ItemText(fil, 1), label, sizeof label);
        d.label = label;
        d.magnitude = vdm_ABAFil_ItemReal(fil, 2);
        // Reset for each line; EachOfSurface fills it for each element of a surface.
        d.face = 0;
        const bool ok = surface ? EachOfSurface(fil, Decode, &d.face, &d)
                                : vdm_ABAFil_EachOf(fil, true, VDM_ABAFIL_REFS | VDM_ABAFIL_LOGUNKNOWN, Decode, &d);
        // Also stops when the walk recorded an error even though the callback returned true.
        if (!ok || fil->ierr != 0)
            break;
    }
    vis_LCaseSetComplexMode(lcase, 1);
}

} // namespace

void vdm_ABAFil_kwDLOAD(vdm_ABAFil* fil, int)
{
    DistributedLoads(fil, false);
}

void vdm_ABAFil_kwDSLOAD(vdm_ABAFil* fil, int)
{
    DistributedLoads(fil, true);
}

// ------------------------------------------------------------------ thermal loads

void vdm_ABAFil_kwCFLUX(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    LoadParams lp;
    if (!ReadParams(fil, false, &lp))
        return;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, lp.replace);
    if (!lcase)
        return;
    // Only concentrated heat is cleared; forces and moments stay.
    if (lp.replace)
        vis_LCaseClearConc(lcase, kHeat);
    // With no initial-condition case, the value goes into the load case only and overwrites per
    // node.
    NodeValue v{lcase, kHeat, 0.0, nullptr, 0, 0};
    while (vdm_ABAFil_DataLine(fil)) {
        v.value = vdm_ABAFil_ItemReal(fil, 2);
        if (!vdm_ABAFil_EachOf(fil, false, VDM_ABAFIL_LOGUNKNOWN, SetNodeValue, &v))
            break;
    }
}

namespace {

// *DFLUX (elements) and *DSFLUX (surfaces).
void Fluxes(vdm_ABAFil* fil, bool surface)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    LoadParams lp;
    if (!ReadParams(fil, false, &lp))
        return;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, lp.replace);
    if (!lcase)
        return;
    // Both forms of flux are cleared: side fluxes and element body heat.
    if (lp.replace) {
        vis_LCaseClearDist(lcase, kFlux);
        vis_LCaseClearElem(lcase, kElemHeat);
    }
    Thermal t{lcase, "", kFlux, {0.0, 0.0}, false, 0};
    char label[VDM_ABAINP_TEXT];
    while (vdm_ABAFil_DataLine(fil)) {
        vsy_StringCopyN(vdm_ABAFil_ItemText(fil, 1), label, sizeof label);
        t.label = label;
        // Only one value is read; values[1] stays 0, which a flux does not use.
        t.values[0] = vdm_ABAFil_ItemReal(fil, 2);
        t.face = 0;
        const bool ok = surface ? EachOfSurface(fil, DecodeThermal, &t.face, &t)
                                : vdm_ABAFil_EachOf(fil, true, VDM_ABAFIL_LOGUNKNOWN, DecodeThermal, &t);
        if (!ok || fil->ierr != 0)
            break;
    }
}

} // namespace

void vdm_ABAFil_kwDFLUX(vdm_ABAFil* fil, int)
{
    Fluxes(fil, false);
}

void vdm_ABAFil_kwDSFLUX(vdm_ABAFil* fil, int)
{
    Fluxes(fil, true);
}

void vdm_ABAFil_kwFILM(vdm_ABAFil* fil, int radiate)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    // Set before the parameters are read, so it holds even when the keyword ends early.
    if (radiate)
        fil->radiation = 1;
    LoadParams lp;
    if (!ReadParams(fil, false, &lp))
        return;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, lp.replace);
    if (!lcase)
        return;
    // Radiation is stored under kRadiation and films under kFilm, and OP=NEW clears only the type
    // of this keyword.
    const int type = radiate ? kRadiation : kFilm;
    if (lp.replace)
        vis_LCaseClearDist(lcase, type);
    Thermal t{lcase, "", type, {0.0, 0.0}, false, 0};
    char label[VDM_ABAINP_TEXT];
    while (vdm_ABAFil_DataLine(fil)) {
        vsy_StringCopyN(vdm_ABAFil_ItemText(fil, 1), label, sizeof label);
        t.label = label;
        t.values[0] = vdm_ABAFil_ItemReal(fil, 2);
        t.values[1] = vdm_ABAFil_ItemReal(fil, 3);
        // A film property named instead of a coefficient: the curve is made, the condition
        // not stored.
        t.property = vdm_ABAFil_ItemType(fil, 3) == VDM_ABAINP_TEXTFIELD;
        int number = 0;
        // The curve is made or found under the name in item 3; its id is not kept, and a failure
        // stops the keyword.
        if (t.property && !vdm_ABAFil_Curve(fil, vdm_ABAFil_ItemText(fil, 3), "FILMPROPERTY", &number))
            break;
        if (!vdm_ABAFil_EachOf(fil, true, VDM_ABAFIL_LOGUNKNOWN, DecodeThermal, &t) || fil->ierr != 0)
            break;
    }
}

// Surface films: item 0 names a surface, and items 2 and 3 give the two values for each of its
// faces or edges.
void vdm_ABAFil_kwSFILM(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    bool replace = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "OP", 1))
            replace = vdm_ABAFil_ParamText(fil, i)[0] == 'N';
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, replace);
    if (!lcase)
        return;
    if (replace)
        vis_LCaseClearDist(lcase, kFilm);
    // The film on each face (edge) of the surface; its faces are the kit's already.
    Thermal t{lcase, "S", kFilm, {0.0, 0.0}, false, 0};
    while (vdm_ABAFil_DataLine(fil)) {
        auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->surfaces, vdm_ABAFil_ItemText(fil, 0)));
        int parent = 0, child = 0;
        if (set)
            vis_IdTranGetEntType(set, &parent, &child);
        // Unlike EachOfSurface, which logs and goes on, a surface that cannot be resolved here is
        // reported and ends the keyword.
        if (!set || parent != 4 || (child != kEdge && child != kFace)) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
            return;
        }
        t.values[0] = vdm_ABAFil_ItemReal(fil, 2);
        t.values[1] = vdm_ABAFil_ItemReal(fil, 3);
        if (!EachOfSurface(fil, DecodeThermal, &t.face, &t) || fil->ierr != 0)
            return;
    }
}

// Builds a piecewise-linear curve of film coefficient against temperature under the NAME given.
// Without a NAME, or if the curve cannot be had, the data lines are not read here.
void vdm_ABAFil_kwFILMPROPERTY(vdm_ABAFil* fil, int)
{
    const char* name = nullptr;
    int further = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "NAME", 2)) {
            name = vdm_ABAFil_ParamText(fil, i);
        } else if (vdm_ABAFil_Match(p, "DEPENDENCIES", 2)) {
            const int d = vdm_ABAFil_ParamInt(fil, i);
            // Extra lines per entry: DEPENDENCIES 14 gives (14 - 6) / 8 = 1, 10 gives 0, and any
            // value up to 6 gives 0.
            further = d > 6 ? (d - 6) / 8 : 0;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!name)
        return;
    int number = 0;
    vis_TCurve* curve = vdm_ABAFil_Curve(fil, name, "FILMPROPERTY", &number);
    if (!curve)
        return;
    // Per entry the film coefficient and its temperature, then the lines of the
    // dependencies, which are passed over.
    vdm_ABAFilArray<double> temperatures, coefficients;
    while (vdm_ABAFil_EntryLine(fil)) {
        // One unit of work is charged per entry; a refused charge stops the read.
        if (!vdm_ABAFil_Charge(fil, 1))
            return;
        if (!coefficients.push(vdm_ABAFil_ItemReal(fil, 0)) || !temperatures.push(vdm_ABAFil_ItemReal(fil, 1))) {
            vdm_ABAFil_OutOfMemory(fil, "Film property");
            return;
        }
        for (int k = 0; k < further; ++k)
            if (!vdm_ABAFil_RequiredLine(fil))
                return;
    }
    // The curve is left undefined when an error was recorded or no entry was read.
    if (fil->ierr != 0 || coefficients.n == 0)
        return;
    vis_TCurveDef(curve, 0, 1);
    // Temperatures are the abscissas and coefficients the ordinates, in entry order.
    vis_TCurveSetPWLineardv(curve, coefficients.n, temperatures.v, coefficients.v);
    vdm_ABAFil_Failed(fil, curve);
}

// Step temperatures: item 1 of each line is set at the nodes that item 0 names, overwriting any
// value set before.
void vdm_ABAFil_kwTEMPERATURE(vdm_ABAFil* fil, int)
{
    bool replace = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "OP", 2)) {
            replace = vdm_ABAFil_ParamText(fil, i)[0] == 'N';
        } else if (vdm_ABAFil_Match(p, "INPUT", 4)) {
            // INPUT opens the source that the data lines then come from; failing to open it ends
            // the keyword.
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return;
        } else if (vdm_ABAFil_Match(p, "USER", 4) || vdm_ABAFil_Match(p, "FILE", 4)) {
            // USER or FILE temperatures are only noted; no data line is read and tempfield stays
            // as it was.
            vdm_ABAFil_NoteParam(fil, i);
            return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    fil->tempfield = 1;
    vis_LCase* lcase = vdm_ABAFil_StepLoadCase(fil, replace);
    if (!lcase)
        return;
    if (replace)
        vis_LCaseClearConc(lcase, kTemperature);
    NodeValue v{lcase, kTemperature, 0.0, nullptr, 0, 0};
    while (vdm_ABAFil_DataLine(fil)) {
        v.value = vdm_ABAFil_ItemReal(fil, 1);
        if (!vdm_ABAFil_EachOf(fil, false, 0, SetNodeValue, &v))
            return;
    }
}

void vdm_ABAFil_kwINITIALCONDITIONS(vdm_ABAFil* fil, int)
{
    enum { kNone, kTemperatures, kVelocities };
    int type = kNone;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "TYPE", 2)) {
            const char* v = vdm_ABAFil_ParamText(fil, i);
            if (vdm_ABAFil_Match(v, "TEMPERATURE", 2)) {
                type = kTemperatures;
            } else if (vdm_ABAFil_Match(v, "VELOCITY", 2)) {
                type = kVelocities;
            } else {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "INPUT", 2)) {
            if (!vdm_ABAFil_OpenData(fil, vdm_ABAFil_ParamText(fil, i)))
                return;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    void* found = nullptr;
    // There is one initial-condition case, kept under 1; the first keyword makes it, even one with
    // no TYPE.
    vsy_HashTableLookup(fil->icases, 1, &found);
    auto* icase = static_cast<vis_ICase*>(found);
    if (!icase) {
        if (!(icase = vis_ICaseBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Initial conditions");
            return;
        }
        if (!vdm_ABAFil_Keep(fil, fil->icases, 1, icase)) {
            vis_ICaseEnd(icase);
            return;
        }
    }
    // Without a valid TYPE, nothing more is read after the case exists.
    if (type == kNone)
        return;
    // Temperatures use kind 1 with tag 7; velocities switch to kind 2 and take their tag from each
    // line.
    NodeValue v{nullptr, kTemperature, 0.0, icase, 1, 7};
    if (type == kTemperatures) {
        // Initial temperatures also go into a load case of their own, made once; later keywords
        // find it again through templcase.
        v.lcase = fil->templcase != 0 ? CaseAt(fil, fil->templcase) : nullptr;
        if (!v.lcase) {
            if (!(v.lcase = vdm_ABAFil_NewLoadCase(fil)))
                return;
            // lcasecount is the number that NewLoadCase has just given.
            fil->templcase = fil->lcasecount;
        }
    } else {
        v.kind = 2;
    }
    while (vdm_ABAFil_DataLine(fil)) {
        if (type == kTemperatures) {
            v.value = vdm_ABAFil_ItemReal(fil, 1);
        } else {
            // The freedom is the tag as it stands; one the case cannot hold is no line.
            v.tag = vdm_ABAFil_ItemInt(fil, 1);
            v.value = vdm_ABAFil_ItemReal(fil, 2);
            // Tags outside 1..31 are logged, and the line is passed over.
            if (v.tag < 1 || v.tag > 31) {
                vdm_ABAFil_NoteData(fil);
                continue;
            }
        }
        if (!vdm_ABAFil_EachOf(fil, false, VDM_ABAFIL_LOGUNKNOWN, SetNodeValue, &v))
            return;
    }
}
