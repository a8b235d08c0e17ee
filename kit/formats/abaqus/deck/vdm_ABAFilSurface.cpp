// Surfaces (second scan): element faces and edges, nodes with weights and analytic rigid
// surfaces; and what the third scan makes of them directly: interaction properties and
// their surface behaviour, ties, kinematic couplings, two-node constraints and the end
// releases of beams.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Element class codes read through the class association. Only solid, shell and membrane change
// how SideKind counts a label. Rigid and interface are the classes given to new coupling and
// interaction properties.
enum { kSolidClass = 1, kShellClass = 2, kMembraneClass = 3, kRigidClass = 10, kInterfaceClass = 14 };
// Entity kinds used as the parent and child kinds of groups; kFaceEnt and kEdgeEnt also serve as
// Label kinds.
enum { kNodeEnt = 1, kEdgeEnt = 2, kFaceEnt = 3, kElemEnt = 4 };
// Type and spec given to entity sets kept as element or node surfaces; *SURFACE DEFINITION sets
// are kept without them.
enum { kSurfaceType = 14, kSurfaceSpec = 6 };

// Abaqus face n of an element of a kit shape gives the kit's face kFaces[shape][n - 1]
// (0: the shape has no such face).
const int kFaces[8][6] = {
    {0, 0, 0, 0, 0, 0}, // point
    {1, 0, 0, 0, 0, 0}, // line
    {1, 2, 3, 0, 0, 0}, // triangle
    {1, 2, 3, 4, 0, 0}, // quadrilateral
    {1, 2, 4, 3, 0, 0}, // tetrahedron
    {0, 0, 0, 0, 0, 0}, // pyramid
    {1, 2, 3, 5, 4, 0}, // wedge
    {1, 2, 3, 6, 4, 5}, // hexahedron
};

// A face label: 'S1'..'S6' (face), 'E1'..'E4' (edge), 'SPOS' and 'SNEG' (face 1).
struct Label
{
    int kind = 0; // 0 none, kFaceEnt or kEdgeEnt; -1 not a label
    // Side number from the label: 1 to 6 for faces, 1 to 4 for edges, and 1 for SPOS and SNEG.
    int number = 0;
};

// Null or empty text yields kind 0, which callers treat as no label. Anything not in an exact form
// yields -1, so "S7", "S10" or lowercase "s1" are not labels.
Label ParseLabel(const char* text)
{
    Label l;
    if (!text || !*text)
        return l;
    // SPOS and SNEG both name face 1; the sign is not kept.
    if (std::strcmp(text, "SPOS") == 0 || std::strcmp(text, "SNEG") == 0) {
        l.kind = kFaceEnt;
        l.number = 1;
    } else if (text[0] == 'S' && text[1] >= '1' && text[1] <= '6' && text[2] == '\0') {
        l.kind = kFaceEnt;
        l.number = text[1] - '0';
    } else if (text[0] == 'E' && text[1] >= '1' && text[1] <= '4' && text[2] == '\0') {
        l.kind = kEdgeEnt;
        l.number = text[1] - '0';
    } else {
        l.kind = -1;
    }
    return l;
}

int ShapeDimension(int shape)
{
    // Shape codes up to 0 give 0, line gives 1, triangle and quadrilateral give 2, and every later
    // row of kFaces, tetrahedron to hexahedron, gives 3.
    return shape <= 0 ? 0 : shape == 1 ? 1 : shape <= 3 ? 2 : 3;
}

int ElemShape(vis_Connect* c, int element)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    // Only the shape is used; the three other values are read and dropped.
    vis_ConnectTopology(c, element, &shape, &maxi, &maxj, &maxk);
    return shape;
}

int ElemClass(vis_Connect* c, int element)
{
    int value = 0;
    vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &element, &value);
    return value;
}

// The kind of sub-entity a surface holds, from its first element and label: the dimension
// of the element's shape, less 1 for a face of a solid and 2 for its edge, less 1 for the
// edge of a shell or membrane; 1 means edges, anything else faces.
int SideKind(vis_Connect* c, int element, const Label& label)
{
    // Example: a solid-class hexahedron (dimension 3) gives 2, so faces, with S2, and 1, so edges,
    // with E1. A shell quadrilateral with E3 gives 1, so edges. An unlabelled line element already
    // has dimension 1, so it gives edges.
    int dim = ShapeDimension(ElemShape(c, element));
    const int eclass = ElemClass(c, element);
    if (eclass == kSolidClass)
        dim -= label.kind == kFaceEnt ? 1 : label.kind == kEdgeEnt ? 2 : 0;
    else if ((eclass == kShellClass || eclass == kMembraneClass) && label.kind == kEdgeEnt)
        dim -= 1;
    return dim == 1 ? kEdgeEnt : kFaceEnt;
}

// The kit's side of a label on an element (0 when its shape has none of that number).
int KitSide(vis_Connect* c, int element, const Label& label)
{
    // Edge numbers pass through unchanged, while face numbers go through kFaces, so a hexahedron's
    // S4 becomes kit face 6.
    return label.kind == kEdgeEnt ? label.number : vdm_ABAFil_KitFace(c, element, label.number);
}

// The side flags that a surface's lines collect.
struct Collect
{
    // Group the surface is collected into; the keyword handler creates it and ends it.
    vis_Group* group = nullptr;
    // Set by DefineGroup once the group's entity kinds are fixed; every later element reuses them.
    bool defined = false;
    bool whole = false;    // *SURFACE DEFINITION lines without label: whole elements
    bool skinned = false;  // lines without label: the exterior sides
    // Exterior sides of the whole model, built by Skin on the first unlabelled line that needs
    // them; the handler ends it.
    vis_Group* skin = nullptr;
    // Label of the current data line, replaced on each line by ReadElementLines.
    Label label;
    // Child entity kind of the group: 0 for whole elements, else kEdgeEnt or kFaceEnt as SideKind
    // chose for the first element.
    int child = 0;
};

// Defines the group from the first element that a surface's lines name.
bool DefineGroup(vdm_ABAFil* fil, Collect* k, int element)
{
    // Only the first element fixes the child kind. Later elements are flagged under that same
    // kind, whatever their label.
    if (k->defined)
        return true;
    // A whole-element surface holds elements, not sides, so its group has no child kind.
    k->child = k->whole ? 0 : SideKind(fil->connect, element, k->label);
    vis_GroupDef(k->group, fil->numelems, kElemEnt, k->child);
    k->defined = true;
    return !vdm_ABAFil_Failed(fil, k->group);
}

// The exterior faces (edges) of all elements, computed once per surface.
bool Skin(vdm_ABAFil* fil, Collect* k)
{
    // The skin depends only on the model and the child kind, so one build serves every unlabelled
    // line of the surface.
    if (k->skin)
        return true;
    k->skin = vis_GroupBegin();
    if (!k->skin) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return false;
    }
    // Edges when the surface holds edges and faces otherwise, matching the group's child kind so
    // flag numbers line up.
    vis_GroupDef(k->skin, fil->numelems, kElemEnt, k->child == kEdgeEnt ? kEdgeEnt : kFaceEnt);
    // The edge and face queries run on the kernel. It is freed right after and before the error
    // checks, so both outcomes release it.
    vis_ConnectKernel(fil->connect);
    if (k->child == kEdgeEnt)
        vis_ConnectEdgeGroup(fil->connect, 1, nullptr, k->skin);
    else
        vis_ConnectFaceGroup(fil->connect, 1, nullptr, k->skin);
    vis_Connect_FreeKernel(fil->connect);
    // An error on either the connection or the new group counts as failure.
    return !vdm_ABAFil_Failed(fil, fil->connect) && !vdm_ABAFil_Failed(fil, k->skin);
}

bool MarkElement(vdm_ABAFil* fil, int element, void* user)
{
    // user is the Collect that ReadElementLines passes.
    auto* k = static_cast<Collect*>(user);
    // The first element to reach here fixes the group's layout.
    if (!DefineGroup(fil, k, element))
        return false;
    // In a whole-element surface, a labelled line is noted and skipped, and an unlabelled line
    // marks the element itself.
    if (k->child == 0) {
        if (k->label.kind != 0) {
            vdm_ABAFil_NoteData(fil); // a side of a surface of whole elements
            return true;
        }
        vis_GroupSetIndex(k->group, element, 1);
        return true;
    }
    // An unlabelled line in a surface of sides copies every exterior side of the element, as
    // flagged in the skin, into the group.
    if (k->label.kind == 0) {
        if (k->whole) {
            vdm_ABAFil_NoteData(fil); // a whole element in a surface of sides
            return true;
        }
        if (!Skin(fil, k))
            return false;
        int count = 0;
        // Number of sides of the child kind that this element has.
        vis_ConnectElemNum(fil->connect, k->child, element, &count);
        // Side flags are read for at most 32 sides per element.
        for (int no = 1; no <= count && no <= 32; ++no) {
            int flag = 0;
            vis_GroupGetEntFlag(k->skin, element, no, &flag);
            if (flag)
                vis_GroupSetEntFlag(k->group, element, no, 1);
        }
        return true;
    }
    // A labelled line flags one side in the kit's numbering. A side of 0 or beyond the element's
    // count is noted and skipped without stopping the read, for example S6 on a tetrahedron or any
    // face of a pyramid.
    const int side = KitSide(fil->connect, element, k->label);
    int count = 0;
    vis_ConnectElemNum(fil->connect, k->child, element, &count);
    if (side < 1 || side > count) {
        vdm_ABAFil_NoteData(fil);
        return true;
    }
    vis_GroupSetEntFlag(k->group, element, side, 1);
    return true;
}

// Reads the element lines of a surface into the group; false when the keyword ends.
bool ReadElementLines(vdm_ABAFil* fil, Collect* k)
{
    // Each data line gives an element or element set in item 0 and an optional label in item 1.
    while (vdm_ABAFil_DataLine(fil)) {
        // A line with one item passes "", which ParseLabel turns into kind 0, meaning no label.
        k->label = ParseLabel(vdm_ABAFil_NumItems(fil) > 1 ? vdm_ABAFil_ItemText(fil, 1) : "");
        // A label that is neither a face nor an edge label is noted and only that line is skipped.
        if (k->label.kind < 0) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        // Runs MarkElement with k over what item 0 names. A false return or an error recorded on
        // fil ends the read.
        if (!vdm_ABAFil_EachOfItem(fil, true, MarkElement, k))
            return false;
        if (fil->ierr)
            return false;
    }
    // False when an error stopped the read, so the handler then keeps no set.
    return fil->ierr == 0;
}

// Keeps an entity set made from a group under the next entity-set number and as a surface
// under the qualified name; null on failure (reported).
vis_IdTran* KeepSurfaceSet(vdm_ABAFil* fil, vis_Group* group, const char* name, int internal, bool typed)
{
    // The next number would overflow int, so the set is refused before anything is built.
    if (fil->entsetcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return nullptr;
    }
    // The set's ids come from the entities marked in the group.
    vis_IdTranGroup(set, group);
    vis_IdTranSetName(set, name);
    // The INTERNAL flag is stored as the set's user integer.
    vis_IdTranSetUserInt(set, internal);
    if (typed) {
        vis_IdTranSetType(set, kSurfaceType);
        vis_IdTranSetSpec(set, kSurfaceSpec);
    }
    // The number is only tentative. fil->entsetcount advances once the table has accepted the set,
    // so a refused keep leaves the counter unchanged.
    const int number = fil->entsetcount + 1;
    vis_IdTranSetIdent(set, number);
    // Before the table owns the set it is ended here. After that the table owns it, and later
    // failures only return null.
    if (vdm_ABAFil_Failed(fil, set) || !vdm_ABAFil_Keep(fil, fil->entsets, number, set)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    fil->entsetcount = number;
    const char* qualified = vdm_ABAFil_Qualify(fil, name);
    if (!qualified) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return nullptr;
    }
    // The surface dictionary maps the qualified name to the same set object the entity-set table
    // holds.
    vsy_DictionaryInsert(fil->surfaces, qualified, set);
    if (vdm_ABAFil_Failed(fil, fil->surfaces))
        return nullptr;
    return set;
}

// ------------------------------------------------------------------ node surfaces

struct NodeCollect
{
    // Nodes of the surface, marked by index.
    vis_Group* group;
    vsy_DblVec* weights; // by node index
    // Weight of the current data line, applied to every node that line names.
    double weight;
};

bool MarkNode(vdm_ABAFil* fil, int node, void* user)
{
    auto* k = static_cast<NodeCollect*>(user);
    // A node named on several lines keeps the weight of its last line.
    vis_GroupSetIndex(k->group, node, 1);
    vsy_DblVecSet(k->weights, node, k->weight);
    return !vdm_ABAFil_Failed(fil, k->weights);
}

void NodeSurface(vdm_ABAFil* fil, const char* name, int internal)
{
    // The group, raw weights, set and reordered weights are all made up front. Whichever is still
    // owned is ended at the bottom on every path.
    NodeCollect k{vis_GroupBegin(), vsy_DblVecBegin(), 1.0};
    vis_IdTran* set = vis_IdTranBegin();
    vsy_DblVec* kept = vsy_DblVecBegin();
    const char* qualified = nullptr;
    // If any allocation fails, only the final ending runs.
    bool ok = k.group && k.weights && set && kept;
    if (!ok)
        vdm_ABAFil_OutOfMemory(fil, "Surface");
    if (ok) {
        vis_GroupDef(k.group, fil->numnodes, kNodeEnt, 0);
        ok = !vdm_ABAFil_Failed(fil, k.group);
    }
    while (ok && vdm_ABAFil_DataLine(fil)) {
        // Item 1 is the weight, and a missing item or 0 counts as 1. So "N1" and "N1, 0" weigh 1,
        // while "N1, 2.5" weighs 2.5.
        const double w = vdm_ABAFil_NumItems(fil) > 1 ? vdm_ABAFil_ItemReal(fil, 1) : 0.0;
        k.weight = w == 0.0 ? 1.0 : w;
        ok = vdm_ABAFil_EachOfItem(fil, false, MarkNode, &k) && fil->ierr == 0;
    }
    // An error recorded by the reader also stops the keeping.
    ok = ok && fil->ierr == 0;
    if (ok) {
        vis_IdTranGroup(set, k.group);
        vis_IdTranSetName(set, name);
        vis_IdTranSetUserInt(set, internal);
        vis_IdTranSetType(set, kSurfaceType);
        vis_IdTranSetSpec(set, kSurfaceSpec);
        // The n-th node of the set (ascending) takes the n-th weight.
        int n = 0;
        // Count of ids the set took from the group.
        vis_IdTranCount(set, 0, &n);
        // Weights move from node index to set position. Example: nodes 7 and 3 with weights 2 and
        // 5 give the set 3, 7 and kept weights 5 at 1 and 2 at 2.
        for (int i = 1; i <= n; ++i) {
            int node = 0;
            double w = 1.0;
            vis_IdTranGetId(set, i, &node);
            vsy_DblVecGet(k.weights, node, &w);
            vsy_DblVecSet(kept, i, w);
        }
        ok = !vdm_ABAFil_Failed(fil, kept) && !vdm_ABAFil_Failed(fil, set);
        if (ok && fil->nodesetcount == INT_MAX) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            ok = false;
        }
    }
    if (ok) {
        // The node-set counter advances only once the table keeps the set, as for entity sets.
        const int number = fil->nodesetcount + 1;
        vis_IdTranSetIdent(set, number);
        ok = vdm_ABAFil_Keep(fil, fil->nodesets, number, set);
        if (ok) {
            fil->nodesetcount = number;
            set = nullptr; // the table owns it
            qualified = vdm_ABAFil_Qualify(fil, name);
            if (!qualified) {
                vdm_ABAFil_OutOfMemory(fil, "Surface");
                ok = false;
            }
        }
    }
    if (ok) {
        void* found = nullptr;
        // set was cleared on keeping, so the kept set is fetched back from the table by its new
        // number for the surface dictionary.
        vsy_HashTableLookup(fil->nodesets, fil->nodesetcount, &found);
        vsy_DictionaryInsert(fil->surfaces, qualified, found);
        ok = !vdm_ABAFil_Failed(fil, fil->surfaces);
    }
    if (ok) {
        void* old = nullptr;
        // An earlier weight vector under the same qualified name is ended only when the new one
        // has replaced it.
        vsy_DictionaryLookup(fil->surfweights, qualified, &old);
        if (vdm_ABAFil_KeepNamed(fil, fil->surfweights, qualified, kept)) {
            vsy_DblVecEnd(static_cast<vsy_DblVec*>(old));
            kept = nullptr;
        }
    }
    // Null when surfweights took the weights; otherwise this ends the unused vector.
    vsy_DblVecEnd(kept);
    vis_IdTranEnd(set);
    vsy_DblVecEnd(k.weights);
    vis_GroupEnd(k.group);
}

// ------------------------------------------------------------------ analytic surfaces

enum { kSegments = 1, kCylinder = 2, kRevolution = 3 };

void AnalyticSurface(vdm_ABAFil* fil, const char* name, int type)
{
    // Default points: origin, a point on x and a point on y, used where the lines give none.
    double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    // Cylinder and revolution may give an axis line before START, and a cylinder also gives a line
    // with a third point.
    if (std::strcmp(vdm_ABAFil_ItemText(fil, 0), "START") != 0) {
        // For SEGMENTS a non-START first line is passed over, and the next line must be START.
        if (type == kCylinder || type == kRevolution) {
            double pa[3], pb[3];
            vdm_ABAFil_ItemPoint(fil, 0, pa);
            vdm_ABAFil_ItemPoint(fil, 3, pb);
            // Inside a part the revolution keeps its own axis.
            if (type == kCylinder || !fil->parent) {
                std::memcpy(a, pa, sizeof a);
                std::memcpy(b, pb, sizeof b);
            }
            if (type == kCylinder) {
                if (!vdm_ABAFil_RequiredLine(fil))
                    return;
                // c is read relative to a and made absolute before the ruled segment is set.
                vdm_ABAFil_ItemPoint(fil, 0, c);
            }
        }
        if (!vdm_ABAFil_RequiredLine(fil))
            return;
    }
    // After the optional lines the current line must be START; otherwise a bad value is reported
    // and no surface is made.
    if (std::strcmp(vdm_ABAFil_ItemText(fil, 0), "START") != 0) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return;
    }
    // The count is checked before the surface is made, so no object is built that could not be
    // numbered.
    if (fil->asurfcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return;
    }
    vis_ASurf* surf = vis_ASurfBegin();
    if (!surf) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return;
    }
    vis_ASurfDef(surf, type);
    vis_ASurfSetName(surf, name);
    // START's two reals are the first profile point, with z 0.
    double p[3] = {vdm_ABAFil_ItemReal(fil, 1), vdm_ABAFil_ItemReal(fil, 2), 0};
    int points = 1;
    vis_ASurfSetPointdv(surf, points, p);
    // For a cylinder c becomes a + c, and the ruled segment is set from a, b and c.
    if (type == kCylinder) {
        for (int i = 0; i < 3; ++i)
            c[i] += a[i];
        vis_ASurfSetSegmentRuledv(surf, a, b, c);
    } else if (type == kRevolution) {
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
        // axis is the coordinate where d is smallest in size, with ties going to the later axis.
        // For d = (1, 0, 0), ay = az = 0, so neither strict test passes and axis is 2.
        const int axis = ax < ay && ax < az ? 0 : ay <= ax && ay < az ? 1 : 2;
        // The second point: a moved by d x u, square to the axis of revolution.
        double u[3] = {0, 0, 0};
        u[axis] = 1;
        // Example: a = 0, b = (1, 0, 0) and u = (0, 0, 1) give d x u = (0, -1, 0), so m = (0, -1,
        // 0), off the axis.
        const double m[3] = {a[0] + d[1] * u[2] - d[2] * u[1], a[1] + d[2] * u[0] - d[0] * u[2],
                             a[2] + d[0] * u[1] - d[1] * u[0]};
        vis_ASurfSetSegmentRevdv(surf, a, m, b);
    }
    // A surface whose points the kit refuses is still kept: its segments are what it is.
    vsy_ObjectError(surf);
    const int number = fil->asurfcount + 1;
    // If the table refuses the surface it is ended here; once kept, the table owns it.
    if (!vdm_ABAFil_Keep(fil, fil->asurfs, number, surf)) {
        vis_ASurfEnd(surf);
        return;
    }
    fil->asurfcount = number;
    const char* qualified = vdm_ABAFil_Qualify(fil, name);
    if (!qualified) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return;
    }
    // The name maps to the surface's number, carried in the pointer slot, not to the object.
    vsy_DictionaryInsert(fil->asurfnames, qualified, reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
    if (vdm_ABAFil_Failed(fil, fil->asurfnames))
        return;
    int segments = 0;
    // Segment lines follow until the keyword ends, and each segment starts at the last point so
    // far.
    while (vdm_ABAFil_DataLine(fil)) {
        const char* kind = vdm_ABAFil_ItemText(fil, 0);
        const int last = points;
        // LINE adds one point and a two-point segment from the previous end.
        if (std::strcmp(kind, "LINE") == 0) {
            const double q[3] = {vdm_ABAFil_ItemReal(fil, 1), vdm_ABAFil_ItemReal(fil, 2), 0};
            vis_ASurfSetPointdv(surf, ++points, q);
            const int ids[2] = {last, points};
            vis_ASurfSegSegment(surf, ++segments, 1, ids);
        } else {
            // Other words add two points. CIRCL gives segment type 2 and PARAB type 3; any other
            // word adds the points but no segment.
            const double q1[3] = {vdm_ABAFil_ItemReal(fil, 1), vdm_ABAFil_ItemReal(fil, 2), 0};
            const double q2[3] = {vdm_ABAFil_ItemReal(fil, 3), vdm_ABAFil_ItemReal(fil, 4), 0};
            vis_ASurfSetPointdv(surf, ++points, q1);
            vis_ASurfSetPointdv(surf, ++points, q2);
            const int segtype = std::strcmp(kind, "CIRCL") == 0 ? 2 : std::strcmp(kind, "PARAB") == 0 ? 3 : 0;
            if (segtype) {
                const int ids[3] = {last, last + 1, last + 2};
                vis_ASurfSegSegment(surf, ++segments, segtype, ids);
            }
        }
        vsy_ObjectError(surf); // a degenerate segment costs only itself
        // Checked after each line, so the up to two points the next line adds cannot overflow
        // points.
        if (points > INT_MAX - 2) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
    }
}

// The text of parameter "NAME" (four letters); null, with code 2, when there is none.
const char* RequiredName(vdm_ABAFil* fil, const char* param)
{
    // The first matching parameter wins; if none matches, a missing parameter named param is
    // reported.
    const int n = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < n; ++i)
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), param, 4))
            return vdm_ABAFil_ParamText(fil, i);
    vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, param);
    return nullptr;
}

// The copy of a text (the line reader's texts live until the next line).
char* Copy(vdm_ABAFil* fil, const char* text)
{
    // A null text is copied as an empty string; the caller frees the copy with vsy_Free.
    char* copy = vsy_StringDup(text ? text : "");
    if (!copy)
        vdm_ABAFil_OutOfMemory(fil, "Surface");
    return copy;
}

} // namespace

// ------------------------------------------------------------------ interaction properties

vis_EProp* vdm_ABAFil_Interaction(vdm_ABAFil* fil, const char* name, int* number)
{
    // TIE and SURFACE INTERACTION look names up in this one dictionary, so both keywords with the
    // same name share one property.
    void* found = nullptr;
    vsy_DictionaryLookup(fil->interactions, name, &found);
    auto* prop = static_cast<vis_EProp*>(found);
    if (prop) {
        vis_EPropGetId(prop, number);
        return prop;
    }
    // A new property gets the interface class and its number from NewProperty. Its name error
    // state is taken by vsy_ObjectError and does not stop it.
    prop = vdm_ABAFil_NewProperty(fil, kInterfaceClass, number);
    if (!prop)
        return nullptr;
    vis_EPropSetName(prop, name);
    vsy_ObjectError(prop);
    vis_EPropSetId(prop, *number);
    vsy_DictionaryInsert(fil->interactions, name, prop);
    if (vdm_ABAFil_Failed(fil, fil->interactions))
        return nullptr;
    return prop;
}

int vdm_ABAFil_KitFace(vis_Connect* connect, int element, int face)
{
    // Shapes outside rows 0 to 7, faces outside 1 to 6, and 0 entries all give 0. For example,
    // wedge face 4 gives 5, hexahedron face 4 gives 6, and any pyramid face gives 0.
    const int shape = ElemShape(connect, element);
    if (shape < 0 || shape > 7 || face < 1 || face > 6)
        return 0;
    return kFaces[shape][face - 1];
}

int vdm_ABAFil_MapDof(int dof)
{
    // Indexed by the Abaqus freedom. Entries 0 and 10 are 0, so freedom 10 and anything outside 1
    // to 11 map to nothing. Freedoms 1 to 6 stay 1 to 6, 7 gives 9 and 11 gives 7.
    static const int kMap[12] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 8, 0, 7};
    return dof >= 1 && dof <= 11 ? kMap[dof] : 0;
}

int vdm_ABAFil_DofMask(int first, int last, int limit)
{
    // A range given as a single freedom (last 0) covers just that freedom.
    if (last == 0)
        last = first;
    // Ranges from data lines are clamped to the freedoms that have a place in the mask.
    first = first < 1 ? 1 : first;
    last = last > 11 ? 11 : last;
    // Example: DofMask(1, 3, 6) sets bits 0 to 2 and gives 7. DofMask(4, 0, 6) gives 8. DofMask(7,
    // 0, 6) gives 0, because freedom 7 maps to 9, which is above the limit of 6.
    int mask = 0;
    for (int dof = first; dof <= last; ++dof) {
        const int kit = vdm_ABAFil_MapDof(dof);
        if (kit >= 1 && kit <= limit)
            mask |= 1 << (kit - 1);
    }
    return mask;
}

// ------------------------------------------------------------------ handlers

void vdm_ABAFil_kwSURFACE(vdm_ABAFil* fil, int)
{
    // Element surfaces are the default when TYPE is absent.
    enum { kElement, kNode, kAnalytic };
    const char* name = nullptr;
    int kind = kElement, atype = 0, internal = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    // Parameters are scanned in order, so a later NAME or TYPE replaces an earlier one.
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "NAME", 4)) {
            name = vdm_ABAFil_ParamText(fil, i);
        } else if (vdm_ABAFil_Match(p, "TYPE", 4)) {
            const char* v = vdm_ABAFil_ParamText(fil, i);
            if (std::strcmp(v, "ELEMENT") == 0) {
                kind = kElement;
            } else if (std::strcmp(v, "NODE") == 0) {
                kind = kNode;
            } else if (std::strcmp(v, "SEGMENTS") == 0 || std::strcmp(v, "CYLINDER") == 0 ||
                       std::strcmp(v, "REVOLUTION") == 0) {
                kind = kAnalytic;
                // The three analytic type names differ in their first letter, which picks the
                // kind.
                atype = v[0] == 'S' ? kSegments : v[0] == 'C' ? kCylinder : kRevolution;
            } else {
                // An unknown TYPE value ends the keyword before its data lines are read.
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "INTERNAL", 4)) {
            internal = 1;
        } else {
            // Unknown parameters are noted but do not stop the keyword.
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!name) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
        return;
    }
    // The parameter text does not outlive the data lines read below, so the name is copied first.
    char* own = Copy(fil, name);
    if (!own)
        return;
    if (kind == kNode) {
        NodeSurface(fil, own, internal);
    } else if (kind == kAnalytic) {
        AnalyticSurface(fil, own, atype);
    } else {
        // Element lines are read into a Collect and kept as a typed entity set under the name.
        Collect k;
        k.group = vis_GroupBegin();
        if (!k.group)
            vdm_ABAFil_OutOfMemory(fil, "Surface");
        else if (ReadElementLines(fil, &k)) {
            // A surface where no element defined the group still gets a face group, so an empty
            // set is kept under the name.
            if (!k.defined)
                vis_GroupDef(k.group, fil->numelems, kElemEnt, kFaceEnt);
            KeepSurfaceSet(fil, k.group, own, internal, true);
        }
        // The skin, if Skin built one, is ended with the group; neither outlives the handler.
        vis_GroupEnd(k.skin);
        vis_GroupEnd(k.group);
    }
    vsy_Free(own);
}

void vdm_ABAFil_kwSURFACEDEFINITION(vdm_ABAFil* fil, int)
{
    const char* name = nullptr;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "NAME", 4))
            name = vdm_ABAFil_ParamText(fil, i);
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    if (!name) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
        return;
    }
    char* own = Copy(fil, name);
    if (!own)
        return;
    Collect k;
    // whole makes DefineGroup give the group no child kind. Each line then adds whole elements,
    // and labelled lines are only noted.
    k.whole = true;
    k.group = vis_GroupBegin();
    if (!k.group)
        vdm_ABAFil_OutOfMemory(fil, "Surface");
    else if (ReadElementLines(fil, &k)) {
        // An empty definition still keeps an element group without a child kind.
        if (!k.defined)
            vis_GroupDef(k.group, fil->numelems, kElemEnt, 0);
        // Kept untyped and with user integer 0, unlike *SURFACE sets.
        KeepSurfaceSet(fil, k.group, own, 0, false);
    }
    vis_GroupEnd(k.group);
    vsy_Free(own);
}

void vdm_ABAFil_kwSURFACEINTERACTION(vdm_ABAFil* fil, int)
{
    const char* name = RequiredName(fil, "NAME");
    if (!name)
        return;
    int number = 0;
    // Finds or makes the property; a property found by name keeps its existing number.
    vis_EProp* prop = vdm_ABAFil_Interaction(fil, name, &number);
    if (!prop)
        return;
    bool first = true;
    while (vdm_ABAFil_DataLine(fil)) {
        // Only the first data line counts, and only when its first real is nonzero. That value is
        // stored twice as a two-value entry, and later lines are read and dropped.
        if (first && vdm_ABAFil_ItemReal(fil, 0) != 0.0) {
            const double t = vdm_ABAFil_ItemReal(fil, 0);
            const double v[2] = {t, t};
            vis_EPropSetValuedv(prop, 14, v);
            vsy_ObjectError(prop);
        }
        first = false;
    }
    // SURFACE BEHAVIOR keywords that follow write into this property through fil->cursection.
    fil->cursection = prop;
}

void vdm_ABAFil_kwSURFACEBEHAVIOR(vdm_ABAFil* fil, int)
{
    // Property of the last SURFACE INTERACTION. When it is null, parameters are still checked and
    // lines still read, but nothing is written.
    vis_EProp* prop = fil->cursection;
    bool linear = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "NOSEPARATION", 4)) {
            if (prop)
                vis_EPropSetValuei(prop, 45, 1);
        } else if (vdm_ABAFil_Match(p, "PRESSURE-OVERCLOSURE", 4)) {
            const char* v = vdm_ABAFil_ParamText(fil, i);
            // LINEAR and HARD are matched on two letters. HARD leaves linear false, so the slope
            // written below stays 0.
            if (vdm_ABAFil_Match(v, "LINEAR", 2)) {
                linear = true;
            } else if (!vdm_ABAFil_Match(v, "HARD", 2)) {
                // Any other value ends the keyword before its lines are read and before any slope
                // is written.
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    double slope = 0;
    bool first = true;
    // Only the first line's first real is used, and only with LINEAR.
    while (vdm_ABAFil_DataLine(fil)) {
        if (first && linear)
            slope = vdm_ABAFil_ItemReal(fil, 0);
        first = false;
    }
    if (prop) {
        // Written on every call that has a property, so a HARD behaviour sets the slope back to 0.
        vis_EPropSetValued(prop, 36, slope);
        vsy_ObjectError(prop);
    }
}

void vdm_ABAFil_kwTIE(vdm_ABAFil* fil, int)
{
    const char* name = nullptr;
    // Adjustment is on unless ADJUST is given without YES. The tie is surface to surface unless
    // TYPE matches NODE.
    bool project = true, nodebased = false;
    double tolerance = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "NAME", 4))
            name = vdm_ABAFil_ParamText(fil, i);
        else if (vdm_ABAFil_Match(p, "ADJUST", 4))
            project = vdm_ABAFil_Match(vdm_ABAFil_ParamText(fil, i), "YES", 3) != 0;
        else if (vdm_ABAFil_Match(p, "POSITION", 4))
            tolerance = vdm_ABAFil_ParamReal(fil, i);
        else if (vdm_ABAFil_Match(p, "TYPE", 4))
            nodebased = vdm_ABAFil_Match(vdm_ABAFil_ParamText(fil, i), "NODE", 4) != 0;
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    if (!name) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
        return;
    }
    char* own = Copy(fil, name);
    if (!own)
        return;
    int number = 0;
    // The tie has an interaction property of its own name, with value 136 set to 1. If no property
    // is made, no line is read.
    vis_EProp* prop = vdm_ABAFil_Interaction(fil, own, &number);
    if (prop) {
        vis_EPropSetValuei(prop, 136, 1);
        vsy_ObjectError(prop);
    }
    bool any = false;
    // Each data line makes one tie, with the slave surface in item 0 and the master in item 1.
    while (prop && vdm_ABAFil_DataLine(fil)) {
        any = true;
        const char* slave = vdm_ABAFil_ItemText(fil, 0);
        const char* master = vdm_ABAFil_NumItems(fil) > 1 ? vdm_ABAFil_ItemText(fil, 1) : "";
        // Both names must be known surfaces. The first unknown one notes the line and ends the
        // keyword, and earlier ties stay kept.
        if (!vdm_ABAFil_FindSet(fil, fil->surfaces, slave) || !vdm_ABAFil_FindSet(fil, fil->surfaces, master)) {
            vdm_ABAFil_NoteData(fil);
            break;
        }
        if (fil->tiecount == INT_MAX) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            break;
        }
        vsy_PropSet* tie = vsy_PropSetBegin();
        if (!tie) {
            vdm_ABAFil_OutOfMemory(fil, "Tie");
            break;
        }
        vsy_PropSetDef(tie, 10);
        vsy_PropSetSetValuei(tie, "surftosurf", nodebased ? 0 : 1);
        if (project)
            vsy_PropSetSetValuei(tie, "project", 1);
        if (tolerance != 0.0)
            vsy_PropSetSetValued(tie, "positiontol", tolerance);
        vsy_PropSetSetValuei(tie, "type", 1);
        // pid links the tie to the property's number.
        vsy_PropSetSetValuei(tie, "pid", number);
        vsy_PropSetSetValuec(tie, "name", own);
        vsy_PropSetSetValuec(tie, "slave", slave);
        vsy_PropSetSetValuec(tie, "master", master);
        // Kept under tiecount + 1; the counter advances only once the table holds the tie.
        if (vdm_ABAFil_Failed(fil, tie) || !vdm_ABAFil_Keep(fil, fil->ties, fil->tiecount + 1, tie)) {
            vsy_PropSetEnd(tie);
            break;
        }
        ++fil->tiecount;
    }
    vsy_Free(own);
    // If no line was read and no other error is recorded, the tie is reported as having no data.
    if (prop && !any && fil->ierr == 0)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NODATA, nullptr);
}

void vdm_ABAFil_kwKINEMATICCOUPLING(vdm_ABAFil* fil, int)
{
    // system stays 0 without ORIENTATION.
    int refnode = 0, system = 0;
    bool hasref = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "REFNODE", 2)) {
            hasref = true;
            // A failure to read the reference node ends the keyword, and a node of 0 is reported
            // as a bad value.
            if (!vdm_ABAFil_RefNode(fil, i, &refnode))
                return;
            if (refnode == 0) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "ORIENTATION", 2)) {
            // A coordinate system that carries a property-set object is refused.
            vis_CoordSys* cs = vdm_ABAFil_CoordSys(fil, vdm_ABAFil_ParamText(fil, i), &system);
            if (!cs)
                return;
            void* nodes = nullptr;
            vis_CoordSysGetObject(cs, VIS_OBJ_PROPSET, &nodes);
            if (nodes) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
                return;
            }
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!hasref) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "REFNODE");
        return;
    }
    // Parallel arrays. Entry 0 is the reference node, with freedoms 63 (bits 0 to 5) and mask 0.
    // Each coupled node has freedom value 0 and its own mask.
    vdm_ABAFilArray<int> nodes, dofs, masks;
    if (!nodes.push(refnode) || !dofs.push(63) || !masks.push(0)) {
        vdm_ABAFil_OutOfMemory(fil, "Coupling");
        return;
    }
    int position = 0;
    while (vdm_ABAFil_DataLine(fil)) {
        int node = 0;
        // A node number must resolve to an index; an unknown one notes the line and skips it.
        if (vdm_ABAFil_ItemType(fil, 0) == VDM_ABAINP_INTEGER) {
            node = vdm_ABAFil_NodeIndex(fil, vdm_ABAFil_ItemInt(fil, 0));
            if (node == 0) {
                vdm_ABAFil_NoteData(fil);
                continue;
            }
        } else {
            // A node set stands for its first node only, and an unknown set name ends the keyword
            // as unresolved.
            auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->nodesetnames, vdm_ABAFil_ItemText(fil, 0)));
            if (!set) {
                vdm_ABAFil_Report(fil, VDM_ABAFIL_UNRESOLVED, nullptr);
                return;
            }
            vis_IdTranGetId(set, 1, &node);
            if (node < 1 || node > fil->numnodes) {
                vdm_ABAFil_NoteData(fil);
                continue;
            }
        }
        // Items 1 and 2 are the first and last freedom, limited to six kit freedoms; for example
        // "N, 1, 3" gives mask 7.
        const int mask = vdm_ABAFil_DofMask(vdm_ABAFil_ItemInt(fil, 1), vdm_ABAFil_ItemInt(fil, 2), 6);
        // Charged once per coupled node; a false return ends the keyword.
        if (!vdm_ABAFil_Charge(fil, 1))
            return;
        if (!nodes.push(node) || !dofs.push(0) || !masks.push(mask)) {
            vdm_ABAFil_OutOfMemory(fil, "Coupling");
            return;
        }
        // position becomes the entry count at the first coupled node and whenever a node's mask
        // differs from the one before. Masks 7, 7, 56 after the reference give 2, then 2, then 4.
        if (nodes.n == 2 || masks.v[nodes.n - 1] != masks.v[nodes.n - 2])
            position = nodes.n;
    }
    if (fil->ierr)
        return;
    // Only the reference node means no coupled node was read.
    if (nodes.n == 1) {
        // Without a coupled node there is nothing to couple: no element is made.
        vdm_ABAFil_NoteData(fil);
        return;
    }
    int number = 0;
    // Each coupling gets its own rigid-class property, carrying position, freedoms and masks.
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kRigidClass, &number);
    if (!prop)
        return;
    vis_EPropSetValuei(prop, 83, position);
    vis_EPropSetValueiv(prop, 85, dofs.v);
    vis_EPropSetValueiv(prop, 86, masks.v);
    if (vdm_ABAFil_Failed(fil, prop))
        return;
    // One element over all nodes, reference first, takes the property; the property is named only
    // once the element exists.
    const int element = vdm_ABAFil_PointElement(fil, nodes.n, nodes.v, number, 0, system);
    if (element == 0)
        return;
    vdm_ABAFil_PropName(fil, "KINEMATICCOUPLING", "", fil->scopename, number);
}

void vdm_ABAFil_kwMPC(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InputParams(fil))
        return;
    // Constraints go into the case that vdm_ABAFil_MCase returns; null ends the keyword.
    vis_MCase* mcase = vdm_ABAFil_MCase(fil);
    if (!mcase)
        return;
    vdm_ABAFilArray<int> nodes;
    while (vdm_ABAFil_DataLine(fil)) {
        // The type word is upper-cased into at most seven letters, so "tie" and "Tie" match TIE.
        char type[8] = "";
        const char* text = vdm_ABAFil_ItemText(fil, 0);
        for (int i = 0; i < 7 && text[i]; ++i)
            type[i] = static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
        const int kind = std::strcmp(type, "TIE") == 0    ? VIS_MCASE_TIE
                         : std::strcmp(type, "PIN") == 0  ? VIS_MCASE_PIN
                         : std::strcmp(type, "LINK") == 0 ? VIS_MCASE_LINK
                         : std::strcmp(type, "BEAM") == 0 ? VIS_MCASE_BEAM
                                                          : 0;
        // Unknown words, and words longer than four letters, are noted and skipped.
        if (kind == 0 || std::strlen(text) > 4) {
            vdm_ABAFil_NoteData(fil);
            continue;
        }
        // The array is reused on each line: emptied but not freed.
        nodes.n = 0;
        const int items = vdm_ABAFil_NumItems(fil);
        for (int i = 1; i < items; ++i) {
            // Integer items are node numbers turned into indexes. Other non-empty items are node
            // sets, expanded in set order. Items of type 0 are passed over.
            if (vdm_ABAFil_ItemType(fil, i) == VDM_ABAINP_INTEGER) {
                if (!nodes.push(vdm_ABAFil_NodeIndex(fil, vdm_ABAFil_ItemInt(fil, i)))) {
                    vdm_ABAFil_OutOfMemory(fil, "MPC");
                    return;
                }
            } else if (vdm_ABAFil_ItemType(fil, i) != 0) {
                auto* set = static_cast<vis_IdTran*>(
                    vdm_ABAFil_FindSet(fil, fil->nodesetnames, vdm_ABAFil_ItemText(fil, i)));
                // An unknown set name leaves n at 0 and adds no nodes.
                int n = 0;
                if (set)
                    vis_IdTranCount(set, 0, &n);
                if (!vdm_ABAFil_Charge(fil, n))
                    return;
                for (int k = 1; k <= n; ++k) {
                    int node = 0;
                    vis_IdTranGetId(set, k, &node);
                    if (!nodes.push(node)) {
                        vdm_ABAFil_OutOfMemory(fil, "MPC");
                        return;
                    }
                }
            }
        }
        // A two-node constraint reads two nodes; fewer leave the missing ones 0.
        int two[2] = {nodes.n > 0 ? nodes.v[0] : 0, nodes.n > 1 ? nodes.v[1] : 0};
        // Next constraint number; 0 ends the keyword.
        const int number = vdm_ABAFil_NextMpc(fil);
        if (number == 0)
            return;
        // Only the first two collected nodes are used; further nodes on the line are read and
        // dropped.
        vis_MCaseSetCon(mcase, number, kind, two);
        if (vdm_ABAFil_Failed(fil, mcase))
            return;
    }
}

namespace {

struct Release
{
    // Release bits to OR into each element's mask.
    int bits;
};

bool ReleaseElement(vdm_ABAFil* fil, int element, void* user)
{
    int mask = 0;
    // Releases accumulate: the element's current mask is read, the new bits are ORed in, and the
    // result is kept to 12 bits by 0xfff.
    vis_ConnectElemAssoc(fil->connect, VDM_ABA_ASSOC_RELEASE, 1, &element, &mask);
    vis_ConnectSetElemAssoc(fil->connect, VDM_ABA_ASSOC_RELEASE, element, (mask | static_cast<Release*>(user)->bits) & 0xfff);
    return true;
}

} // namespace

void vdm_ABAFil_kwRELEASE(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InputParams(fil))
        return;
    // Both this reader and its root record that releases exist.
    vdm_ABAFil_Root(fil)->hasrelease = 1;
    fil->hasrelease = 1;
    while (vdm_ABAFil_DataLine(fil)) {
        // Item 1 names the beam end: S1 selects the first end, and anything else the second.
        const bool first = vdm_ABAFil_Match(vdm_ABAFil_ItemText(fil, 1), "S1", 2) != 0;
        const char* c = vdm_ABAFil_ItemText(fil, 2);
        bool m1 = false, m2 = false, t = false;
        // The exact combined names are tested first, then the single components through Match. An
        // unknown component gives no bits, so the line changes nothing.
        if (std::strcmp(c, "M1-M2") == 0)
            m1 = m2 = true;
        else if (std::strcmp(c, "M1-T") == 0)
            m1 = t = true;
        else if (std::strcmp(c, "M2-T") == 0)
            m2 = t = true;
        else if (std::strcmp(c, "ALLM") == 0)
            m1 = m2 = t = true;
        else if (vdm_ABAFil_Match(c, "M1", 2))
            m1 = true;
        else if (vdm_ABAFil_Match(c, "M2", 2))
            m2 = true;
        else if (vdm_ABAFil_Match(c, "T", 1))
            t = true;
        // Bits 3, 4, 5 (M1, M2, T; counted from 0) at the first end, 9, 10, 11 at the second.
        const int shift = first ? 3 : 9;
        // Example: S1 with M1-T gives 8 | 32 = 40, and S2 with ALLM gives 512 | 1024 | 2048 =
        // 3584.
        Release r{(m1 ? 1 << shift : 0) | (m2 ? 2 << shift : 0) | (t ? 4 << shift : 0)};
        // EachOfItem applies r through ReleaseElement to what item 0 names; a false return ends
        // the keyword.
        if (!vdm_ABAFil_EachOfItem(fil, true, ReleaseElement, &r))
            return;
        if (vdm_ABAFil_Failed(fil, fil->connect))
            return;
    }
}
