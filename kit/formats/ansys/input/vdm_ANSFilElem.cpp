// Element types and the creation of elements of ANSYS input files: ET and KEYOPT, the
// attribute commands, *SET parameters, the default types of undefined type numbers, and each
// element's kit topology (the ANSYS element table with its key options, absent nodes and the
// degenerate forms of collapsed bricks and quadrilaterals), its node order and associations
// and the property id of its combination of material, real set, section and type; the rigid
// elements of CERIG, and target elements fixed up on their underlying elements after the
// first pass.
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSElemName.h"
#include "kit/formats/ansys/vdm_ANSLibDegenerate.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Element routine numbers that the code compares with keys[0] + 1, because a type entry stores its
// routine minus one in word 0.
enum {
    kMASS21 = 21,
    kBEAM3 = 3,
    kSHELL208 = 208,
    kSHELL63 = 63,
    kPLANE42 = 42,
    kSOLID45 = 45,
    kSHELL93 = 93,
    kSOLID92 = 92,
    kSOLID95 = 95,
    kMESH200 = 200,
    kTARGE169 = 169,
    kTARGE170 = 170
};

// Positions after the given nodes: the work lists hold the largest topology too.
enum { kRoom = VDM_ANSFIL_MAXNODES + 64 };

// The property id of the current combination: the section when not 0 and free, else the
// real set under the same condition, else the smallest free id. 0 when memory runs out
// (reported).
int PropertyId(vdm_ANSFil* fil, int material, int real, int section, int type, bool* made = nullptr)
{
    // The key joins the four attributes with spaces, so material 1, real 5, section 0 and type 2
    // give "1 5 0 2", and only an identical combination reuses the id.
    char text[64];
    vsy_StringFormat(text, sizeof text, "%d %d %d %d", material, real, section, type);
    void* value = nullptr;
    vsy_DictionaryLookup(fil->combinations, text, &value);
    // Reports whether the combination was new. It is set before any insert, so it is true even
    // when the insert below fails.
    if (made)
        *made = value == nullptr;
    // Ids are kept in the dictionary as pointer-sized integers and cast back here.
    if (value)
        return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    // An id counts as used when propids holds a nonzero value for it.
    auto used = [&](int id) {
        int v = 0;
        vsy_IntHashLookup(fil->propids, id, &v);
        return v != 0;
    };
    // With material 1, real 5 and section 0, the section is skipped and real set 5 becomes the id
    // if it is free. A later combination with real 5 and another material finds 5 used and falls
    // to the last branch.
    int id = 0;
    if (section > 0 && !used(section))
        id = section;
    else if (real > 0 && !used(real))
        id = real;
    else
        vsy_IntHashEmptyKey(fil->propids, &id);
    // The id is marked used before the combination is stored, so every later combination skips it.
    vsy_IntHashInsert(fil->propids, id, 1);
    vsy_DictionaryInsert(fil->combinations, text, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    // Both inserts are checked together after they are made. On failure the caller sees 0 and
    // fil->ierr.
    if (vsy_ObjectError(fil->propids) || vsy_ObjectError(fil->combinations)) {
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Property combination");
        return 0;
    }
    return id;
}

} // namespace

// Returns the word array of a type number, or null when no ET or KEYOPT has made it. Word 0 is the
// routine minus one and words 1 onward are the key options.
int* vdm_ANSFil_Type(vdm_ANSFil* fil, int type)
{
    void* value = nullptr;
    vsy_HashTableLookup(fil->types, type, &value);
    return static_cast<int*>(value);
}

int* vdm_ANSFil_MakeType(vdm_ANSFil* fil, int type)
{
    // An existing array is returned unchanged, so KEYOPT before ET and ET after KEYOPT work on the
    // same words.
    if (int* entries = vdm_ANSFil_Type(fil, type))
        return entries;
    int* entries = static_cast<int*>(vsy_MallocArray(VDM_ANSFIL_TYPEWORDS, sizeof(int)));
    if (entries) {
        // The words start at zero, so unset key options read 0. A type made only by KEYOPT has
        // routine 1 until ET sets word 0.
        std::memset(entries, 0, sizeof(int) * VDM_ANSFIL_TYPEWORDS);
        vsy_HashTableInsert(fil->types, type, entries);
        // If the table cannot take the array, the array is freed so no entry points at released
        // memory, and the failure is reported below.
        if (vsy_ObjectError(fil->types)) {
            vsy_Free(entries);
            entries = nullptr;
        }
    }
    if (!entries)
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Element type");
    return entries;
}

// Picks a routine from a node count when the type number is undefined. It returns the routine
// minus one, the same encoding as word 0, and -1 for any count not listed.
int vdm_ANSFil_DefaultType(vdm_ANSFil* fil, int n)
{
    int routine = 0;
    switch (n) {
    case 1: routine = kMASS21; break;
    // For two nodes, offplane selects BEAM3 and otherwise SHELL208 is used.
    case 2: routine = fil->offplane ? kBEAM3 : kSHELL208; break;
    case 3:
    case 4: routine = fil->offplane ? kSHELL63 : kPLANE42; break;
    // For eight nodes, SOLID45 is chosen only when offplane is set and no positive current shape
    // is set. For example, curshape 3 gives SHELL93 even off the plane.
    case 8: routine = fil->offplane && fil->curshape <= 0 ? kSOLID45 : kSHELL93; break;
    case 10: routine = kSOLID92; break;
    case 20: routine = kSOLID95; break;
    default: return -1;
    }
    return routine - 1;
}

void vdm_ANSFil_Mesh200(vdm_ANSFil* fil, int routine, const int* keys, int* shape, int* maxi, int* maxj, int* maxk,
                        int* nodes, int* planar)
{
    // Every other routine keeps the topology from the element table.
    if (routine != kMESH200)
        return;
    // MESH200 takes its shape and order from KEYOPT(1); the lines, triangles and
    // quadrilaterals are plane elements (all of them in a model in the XY plane).
    static const signed char kShapes[12][2] = {{1, 2}, {1, 3}, {1, 2}, {1, 3}, {2, 2}, {2, 3},
                                               {3, 2}, {3, 3}, {4, 2}, {4, 3}, {7, 2}, {7, 3}};
    // keys[1] holds KEYOPT(1), which indexes the table rows of shape and order.
    const int k1 = keys[1];
    // An out-of-range KEYOPT(1) leaves the table topology as it is.
    if (k1 < 0 || k1 >= 12)
        return;
    *shape = kShapes[k1][0];
    *maxi = kShapes[k1][1];
    *maxj = *maxk = 0;
    // The node count is derived again from the new shape and order.
    vis_ShapeNumNode(*shape, *maxi, *maxj, *maxk, nodes);
    // Rows 0 and 1 are always planar. Rows 2 to 7 are planar only when the model is not offplane,
    // and rows 8 to 11 never are. For example, KEYOPT(1) = 5 in an XY model sets planar 2.
    if (k1 <= 1 || (k1 <= 7 && !fil->offplane))
        *planar = 2;
}

int vdm_ANSFil_CreateElement(vdm_ANSFil* fil, int id, int n, const int* given, int csys)
{
    const char* const name = "vdm_ANSFilOpen";
    // keys comes from the current TYPE. It is null when that type number was never defined, and
    // the error then names the type number.
    const int* keys = vdm_ANSFil_Type(fil, fil->curtype);
    if (!keys || n < 0 || n > VDM_ANSFIL_MAXNODES) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", fil->curtype);
        return vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
    }
    // index is numelems + 1, so INT_MAX elements would overflow it.
    if (fil->numelems == INT_MAX)
        return vdm_ANSFil_Error(fil, name, SYS_ERROR_OVERFLOW, "Too many elements");
    const int routine = keys[0] + 1;
    vis_Connect* c = fil->connect;
    // Elements are numbered from 1, and nothing is counted until every write has succeeded at the
    // end.
    const int index = fil->numelems + 1;

    int feature = 0, spec = 0, planar = 0;
    vis_ANSElemFeature(routine, keys, &feature);
    vis_ANSElemSpec(routine, keys, &spec);
    vis_ANSElemPlanar(routine, keys, &planar);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0, surface = 0;
    // Only a positive current shape reaches the table. A negative shape names a target's
    // underlying element, so 0 is passed in that case.
    vis_ANSElemTopology(routine, keys, fil->curshape > 0 ? fil->curshape : 0, &shape, &maxi, &maxj, &maxk, &nodes,
                        &surface);
    // MESH200 replaces the table's topology after the call, so its KEYOPT(1) takes precedence.
    vdm_ANSFil_Mesh200(fil, routine, keys, &shape, &maxi, &maxj, &maxk, &nodes, &planar);
    if (nodes < 0 || nodes > VDM_ANSFIL_MAXNODES || maxk < 0) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", routine);
        return vdm_ANSFil_ErrorValue(fil, text);
    }
    // The given nodes, padded with 0 to the topology; a point keeps every node given.
    int ansys[kRoom];
    int kit[kRoom];
    // Zeroed so that absent nodes read 0 and unused positions are defined.
    std::memset(ansys, 0, sizeof ansys);
    std::memset(kit, 0, sizeof kit);
    // n was checked against VDM_ANSFIL_MAXNODES, so the copy fits in kRoom.
    std::memcpy(ansys, given, sizeof(int) * static_cast<std::size_t>(n));
    // A point given 5 nodes when the table says 1 keeps all 5.
    if (shape == VIS_SHAPE_POINT && n > nodes)
        nodes = n;
    vis_ANSElemTrim(shape, nodes, ansys, &maxi, &nodes);
    int form = 0;
    // Degenerate forms are only sought for shapes beyond a point, and form stays 0 when none
    // applies.
    if (shape > VIS_SHAPE_POINT)
        vdm_ANSLib_DegenerateForm(routine, keys, shape, &form, nodes, ansys);
    // The ANSYS node count is saved before a degenerate form changes nodes. The orientation node
    // is found after this count.
    const int ansysnodes = nodes;
    if (form != 0) {
        vis_ANSElemDegenTopology(form, &shape, &maxi, &maxj, &maxk);
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &nodes);
    }
    // A beam's orientation node after its nodes.
    int orient = 0;
    // An orientation node is taken only for a feature-4, non-planar element given exactly one node
    // beyond its ANSYS count. For example, 2 nodes plus one more gives given[2].
    if (feature == 4 && planar == 0 && n == ansysnodes + 1)
        orient = given[ansysnodes];
    // Feature 0 has no shape, and its kit node list stays all zeros.
    if (feature == 0) {
        shape = VIS_SHAPE_NONE;
        maxi = maxj = maxk = 0;
    } else {
        // Reorders the ANSYS node list into kit order, following the degenerate form if there is
        // one.
        vis_ANSElemNodeMap(0, form, nodes, ansys, kit);
        if (shape > VIS_SHAPE_POINT)
            vis_ANSElemMidside(shape, &nodes, &maxi, &maxj, kit);
    }
    // An explicit csys takes precedence, and only 0 falls back to the routine's result system.
    int system = csys;
    if (system == 0)
        vis_ANSElemResultSys(routine, keys, &system);
    const int property = PropertyId(fil, fil->curmat, fil->curreal, fil->cursec, fil->curtype);
    // A property failure returns before anything is written, so no partial element is left.
    if (fil->ierr != 0)
        return fil->ierr;

    // Everything is written at index, but numelems advances only at the end. A failure leaves the
    // count unchanged, and the next element reuses the index.
    vis_IdTranSetId(fil->elemids, index, id);
    vis_ConnectSetTopology(c, index, shape, maxi, maxj, maxk);
    vis_ConnectSetElemNode(c, index, kit);
    vis_ConnectSetElemAssoc(c, 0, index, feature);
    vis_ConnectSetElemAssoc(c, 1, index, fil->curmat);
    vis_ConnectSetElemAssoc(c, 2, index, property);
    // A nonzero body part replaces the property in association 3.
    vis_ConnectSetElemAssoc(c, 3, index, fil->bodypart != 0 ? fil->bodypart : property);
    // A positive system also fills associations 13 and 14, and a negative one fills only
    // association 4. Any nonzero system sets elemsys.
    if (system != 0) {
        vis_ConnectSetElemAssoc(c, 4, index, system);
        if (system > 0) {
            vis_ConnectSetElemAssoc(c, 13, index, system);
            vis_ConnectSetElemAssoc(c, 14, index, 1);
        }
        fil->elemsys = 1;
    }
    vis_ConnectSetElemAssoc(c, 8, index, fil->curtype);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, index, id);
    if (spec != 0)
        vis_ConnectSetElemAssoc(c, 12, index, spec);
    if (form != 0)
        vis_ConnectSetElemAssoc(c, 15, index, form);
    vis_ConnectSetElemAssoc(c, 16, index, routine);
    // The last planar element decides fil->twod, and any planar element makes the model
    // two-dimensional.
    if (planar > 0) {
        vis_ConnectSetElemAssoc(c, 25, index, planar);
        fil->twod = planar;
        fil->dimension = 2;
    }
    if (orient != 0) {
        vis_ConnectSetElemAssoc(c, 30, index, orient);
        fil->orient = 1;
    }
    vdm_ANSLib_SetElemName(c, index, routine);
    // Association 17 keeps the negative shape code. FixTargets negates it to find the underlying
    // element's user id.
    if ((routine == kTARGE169 || routine == kTARGE170) && fil->curshape < 0) {
        // A target whose shape names its underlying element: its topology is that element's
        // edge or face once the first pass has read them all.
        vis_ConnectSetElemAssoc(c, 17, index, fil->curshape);
        fil->targets = 1;
    }
    if (feature == 2)
        fil->shells = 1;
    // The routine's kinds, and the degrees of freedom "ALL" names: structural 1 to 6,
    // thermal 7, electric 8.
    int kinds[5] = {};
    // The routine's kinds are combined into the model's flags, and none are cleared.
    vis_ANSElemDofKinds(routine, &kinds[0], &kinds[1], &kinds[2], &kinds[3], &kinds[4]);
    for (int k = 0; k < 5; ++k)
        if (kinds[k] != 0)
            fil->kinds[k] = 1;
    if (kinds[0] != 0)
        for (int d = 1; d <= 6; ++d)
            fil->dofs[d] = 1;
    if (kinds[1] != 0)
        fil->dofs[7] = 1;
    if (kinds[2] != 0)
        fil->dofs[8] = 1;
    // The connection error is checked first, and the id table's error only when the connection has
    // none.
    const int failed = vis_ConnectError(c);
    if (const int code = failed ? failed : vsy_ObjectError(fil->elemids))
        return vdm_ANSFil_Error(fil, name, code, "Element");
    fil->numelems = index;
    return 0;
}

// ---------------------------------------------------------------- commands

void vdm_ANSFil_ET(vdm_ANSFil* fil)
{
    // Field 1 is the type number. Field 2 is either a routine number or an element name.
    const int number = vdm_ANSFil_Int(fil, 1);
    int kind = 0;
    vdm_ANSFilioFieldType(fil->io, 2, &kind);
    int routine = 0;
    if (kind == VDM_ANSFILIO_INT || kind == VDM_ANSFILIO_REAL) {
        routine = vdm_ANSFil_Int(fil, 2);
    } else {
        char name[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 2, name);
        // An empty name or an unknown name leaves routine at 0 and is reported.
        if (name[0] != '\0')
            vis_ANSElemLookup(name, &routine);
        if (routine == 0) {
            vdm_ANSFil_ErrorValue(fil, name);
            return;
        }
    }
    int* type = vdm_ANSFil_MakeType(fil, number);
    if (!type)
        return;
    // Redefining a type overwrites its routine. Key options from fields not given keep their
    // earlier values.
    type[0] = routine - 1;
    int n = 0;
    vdm_ANSFilioNumFields(fil->io, &n);
    // Field 3 goes to word 1, KEYOPT(1), and so on. Fields beyond the array are ignored.
    for (int k = 3; k < n && k - 2 < VDM_ANSFIL_TYPEWORDS; ++k)
        type[k - 2] = vdm_ANSFil_Int(fil, k);
}

void vdm_ANSFil_KEYOPT(vdm_ANSFil* fil)
{
    const int number = vdm_ANSFil_Int(fil, 1);
    const int option = vdm_ANSFil_Int(fil, 2);
    // Word 0 holds the routine, so option 0 and options past the array are ignored.
    if (option < 1 || option >= VDM_ANSFIL_TYPEWORDS)
        return;
    if (int* type = vdm_ANSFil_MakeType(fil, number))
        type[option] = vdm_ANSFil_Int(fil, 3);
}

// Stores field 1 into whichever current attribute the caller passes.
void vdm_ANSFil_Attribute(vdm_ANSFil* fil, int* current)
{
    *current = vdm_ANSFil_Int(fil, 1);
}

void vdm_ANSFil_SET(vdm_ANSFil* fil)
{
    char name[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, name);
    // A subscripted name such as "A(2)" is stored under "A".
    if (char* paren = std::strchr(name, '('))
        *paren = '\0';
    if (name[0] == '\0')
        return;
    void* value = nullptr;
    vsy_DictionaryLookup(fil->parameters, name, &value);
    auto* param = static_cast<vdm_ANSFilParam*>(value);
    // A parameter of another kind with the same name is left untouched.
    if (param && std::strcmp(param->kind, "SET") != 0)
        return;
    if (!param) {
        param = static_cast<vdm_ANSFilParam*>(vsy_Malloc(sizeof(vdm_ANSFilParam)));
        if (param) {
            std::memset(param, 0, sizeof *param);
            std::strcpy(param->kind, "SET");
            vsy_DictionaryInsert(fil->parameters, name, param);
            if (vsy_ObjectError(fil->parameters)) {
                vsy_Free(param);
                param = nullptr;
            }
        }
        if (!param) {
            vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Parameter");
            return;
        }
    }
    int kind = 0;
    vdm_ANSFilioFieldType(fil->io, 2, &kind);
    // valuekind records which of ivalue, rvalue or text holds the value. The other two keep what
    // they held before.
    param->valuekind = kind;
    if (kind == VDM_ANSFILIO_INT)
        vdm_ANSFilioFieldInt(fil->io, 2, &param->ivalue);
    else if (kind == VDM_ANSFILIO_REAL)
        vdm_ANSFilioFieldDouble(fil->io, 2, &param->rvalue);
    else
        vdm_ANSFilioFieldRaw(fil->io, 2, param->text);
}

void vdm_ANSFil_CERIG(vdm_ANSFil* fil)
{
    const char* const name = "vdm_ANSFilOpen";
    if (fil->numelems == INT_MAX) {
        vdm_ANSFil_Error(fil, name, SYS_ERROR_OVERFLOW, "Too many elements");
        return;
    }
    // The freedoms the labels name: "UXYZ" the translations, "RXYZ" the rotations.
    int flags[6] = {};
    int n = 0;
    vdm_ANSFilioNumFields(fil->io, &n);
    static const char* const kLabels[6] = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ"};
    // Fields 1 and 2 are the nodes, so the labels start at field 3. For example, "UXYZ" sets flags
    // 0 to 2.
    for (int f = 3; f < n; ++f) {
        char label[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, f, label);
        const bool all = std::strcmp(label, "ALL") == 0;
        const bool u = std::strcmp(label, "UXYZ") == 0, r = std::strcmp(label, "RXYZ") == 0;
        for (int d = 0; d < 6; ++d)
            if (all || (u && d < 3) || (r && d >= 3) || std::strcmp(label, kLabels[d]) == 0)
                flags[d] = 1;
    }
    int mask = 0;
    // The six flags become one bit mask, and each distinct mask is one rigid property.
    vsy_IntsToBits(6, flags, &mask);
    bool made = false;
    // The mask is placed in the material slot with type -1, which keeps rigid keys apart from
    // element combinations of non-negative types. Real and section are 0, so the id is always a
    // free one.
    const int property = PropertyId(fil, mask, 0, 0, -1, &made);
    if (fil->ierr != 0)
        return;
    // The element property is built only the first time a mask is seen. Later CERIG commands with
    // the same freedoms share it.
    if (made) {
        vis_EProp* p = vis_EPropBegin();
        if (p) {
            vis_EPropDef(p, 10);
            vis_EPropSetId(p, property);
            vis_EPropSetValuei(p, 83, 2);
            vis_EPropSetValuei(p, 85, 63);
            const int masks[2] = {0, mask};
            vis_EPropSetValueiv(p, 86, masks);
            vsy_HashTableInsert(fil->eprops, property, p);
            // On failure the entry is removed before the property is ended, so the table holds no
            // released object.
            if (vsy_ObjectError(p) || vsy_ObjectError(fil->eprops)) {
                vsy_HashTableRemove(fil->eprops, property);
                vis_EPropEnd(p);
                p = nullptr;
            }
        }
        if (!p) {
            vdm_ANSFil_Error(fil, name, SYS_ERROR_MEMORY, "Rigid region");
            return;
        }
    }
    vis_Connect* c = fil->connect;
    const int index = fil->numelems + 1;
    // The master and slave node ids come from fields 1 and 2.
    const int nodes[2] = {vdm_ANSFil_Int(fil, 1), vdm_ANSFil_Int(fil, 2)};
    // Rigid elements get user id 0.
    vis_IdTranSetId(fil->elemids, index, 0);
    // A point topology of order 2 holds both nodes.
    vis_ConnectSetTopology(c, index, VIS_SHAPE_POINT, 2, 0, 0);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, 0, index, 10);
    vis_ConnectSetElemAssoc(c, 2, index, property);
    vis_ConnectSetElemAssoc(c, 3, index, property);
    const int failed = vis_ConnectError(c);
    if (const int code = failed ? failed : vsy_ObjectError(fil->elemids)) {
        vdm_ANSFil_Error(fil, name, code, "Element");
        return;
    }
    fil->numelems = index;
}

int vdm_ANSFil_FixTargets(vdm_ANSFil* fil)
{
    // Set by CreateElement only when a target named its underlying element.
    if (!fil->targets)
        return 0;
    vis_Connect* c = fil->connect;
    // Redefinition is turned on only around this loop and turned off afterward.
    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 1);
    // Faces of the solid shapes; a surface element is its own face.
    static const int kFaces[8] = {0, 0, 1, 1, 4, 5, 5, 6};
    int target[kRoom], under[kRoom];
    for (int e = 1; e <= fil->numelems; ++e) {
        int routine = 0, code = 0;
        vis_ConnectElemAssoc(c, 16, 1, &e, &routine);
        vis_ConnectElemAssoc(c, 17, 1, &e, &code);
        // Skips non-targets and targets without a negative code. INT_MIN is excluded because
        // negating it overflows.
        if ((routine != kTARGE169 && routine != kTARGE170) || code >= 0 || code == INT_MIN)
            continue;
        int u = 0;
        // -code is the underlying element's user id, and it is translated to an index. Ids that
        // are not found or that point to the target itself are skipped.
        vis_IdTranIndex(fil->elemids, -code, &u);
        if (u <= 0 || u == e)
            continue;
        int tn = 0, un = 0;
        vis_ConnectNumElemNode(c, e, &tn);
        vis_ConnectNumElemNode(c, u, &un);
        // Both node lists must fit the kRoom buffers before they are read.
        if (tn <= 0 || tn > kRoom || un <= 0 || un > kRoom)
            continue;
        vis_ConnectElemNode(c, e, &tn, target);
        vis_ConnectElemNode(c, u, &un, under);
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, u, &shape, &maxi, &maxj, &maxk);
        if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX)
            continue;
        // TARGE169 is matched against the edges of the underlying element and TARGE170 against its
        // faces.
        const bool edges = routine == kTARGE169;
        int count = 0;
        if (edges)
            vis_ShapeNumEdge(shape, un, &count);
        else
            count = kFaces[shape];
        for (int k = 0; k < count; ++k) {
            int m = 0, pos[64];
            int es = 0, emi = 0, emj = 0;
            if (edges) {
                vis_ShapeEdgeNum(shape, maxi, maxj, maxk, k, &m);
                // pos has 64 slots, so longer edges and faces are skipped.
                if (m > 64)
                    continue;
                vis_ShapeEdgeNode(shape, maxi, maxj, maxk, k, &m, pos);
                es = VIS_SHAPE_LINE;
                // A three-node edge becomes a quadratic line, otherwise a linear one. For example,
                // m = 3 gives emi 3.
                emi = m >= 3 ? 3 : 2;
            } else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
                // A triangle or quadrilateral is its own single face, with positions 0 to un - 1.
                m = un;
                for (int i = 0; i < m && i < 64; ++i)
                    pos[i] = i;
                es = shape;
                emi = maxi;
                emj = maxj;
            } else {
                vis_ShapeFaceTopo(shape, maxi, maxj, maxk, k, &es, &emi, &emj);
                vis_ShapeNumNode(es, emi, emj, 0, &m);
                if (m > 64)
                    continue;
                vis_ShapeFaceNode(shape, maxi, maxj, maxk, k, &m, pos);
            }
            // Only an edge or face with exactly the target's node count can match.
            if (m != tn)
                continue;
            // Each target node must appear among the edge or face nodes, and order is not checked.
            // For example, target {7, 9} matches an edge holding {9, 7}.
            bool holds = true;
            for (int i = 0; i < tn && holds; ++i) {
                bool found = false;
                for (int j = 0; j < m && !found; ++j)
                    found = pos[j] >= 0 && pos[j] < un && under[pos[j]] == target[i];
                holds = found;
            }
            if (holds) {
                // The target takes the matched topology but keeps its own node order. The first
                // match wins, and an unmatched target keeps its topology from creation.
                vis_ConnectSetTopology(c, e, es, emi, emj, 0);
                vis_ConnectSetElemNode(c, e, target);
                break;
            }
        }
    }
    vis_ConnectSetParami(c, VIS_CONNECT_REDEFINE, 0);
    if (const int code = vis_ConnectError(c))
        return vdm_ANSFil_Error(fil, "vdm_ANSFil_ReadInput", code, "Target elements");
    return 0;
}
