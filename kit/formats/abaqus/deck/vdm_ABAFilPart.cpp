// Parts, instances and the assembly: the handlers of the scope keywords, the parts' own
// objects, the placement of instances and the copies that make one flat model of a deck of
// parts.
//
// Each part is read into a library object of its own (a child of the main object that reads
// through the main object's line reader): its keywords build a mesh with the part's user
// ids, plain set names and its own properties. An instance copies that mesh into the main
// model: nodes placed by the instance, elements, sets named "assembly.instance.set" (first
// scan); the element associations of later keywords (releases among them), element-entity
// sets and surfaces, then coordinate systems, element properties with their materials
// (shared by name) and element orientations, then the part's equations, two-node
// constraints and ties (third scan); the part's coupling elements (those of its kinematic
// couplings and its surface couplings), once the deck has been read and the part completed.
// The record of an instance maps the part's user ids to the main model's indices, so that
// later lines reach the copies by "instance.id" or inside the instance's block by plain ids.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_ABAFilOpen";
const char* const kAssembly = "Assembly";
const double kPi = 3.141592653589793;

enum { kLocalSystemKind = 28, kOrientationKind = 29 };
enum { kPartWork = 256 }; // the work a part's own object is booked as

// Error 12 with a text naming the name, under "vdm_ABAFilOpen", and the location lines.
void NameError(vdm_ABAFil* fil, const char* format, const char* name)
{
    fil->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, format, name);
    vdm_ABAFil_ReportLocation(fil);
}

void SetText(char*& field, const char* text)
{
    vsy_Free(field);
    field = text ? vsy_StringDup(text) : nullptr;
}

// The value of the first parameter of the keyword line whose name matches (n letters), in
// an owned copy; the parameters matching none of the names are logged (-6). False without
// memory (reported).
bool ReadParams(vdm_ABAFil* fil, const char* const* names, int n, char** values, int count)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* param = vdm_ABAFil_ParamName(fil, i);
        int k = 0;
        while (k < count && !vdm_ABAFil_Match(param, names[k], n))
            ++k;
        if (k == count) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        if (values[k])
            continue; // the first one counts
        const char* text = vdm_ABAFil_ParamText(fil, i);
        if (!*text)
            continue; // no value: as if not given
        if (!(values[k] = vsy_StringDup(text))) {
            vdm_ABAFil_OutOfMemory(fil, "Name");
            return false;
        }
    }
    return true;
}

void FreeAll(char** values, int count)
{
    for (int k = 0; k < count; ++k)
        vsy_Free(values[k]);
}

// The part object of an instance record: code 9 when the deck has no such part.
vdm_ABAFil* PartOf(vdm_ABAFil* fil, const vdm_ABAFilInstance* instance)
{
    void* part = nullptr;
    if (instance->partname)
        vsy_DictionaryLookup(vdm_ABAFil_Root(fil)->parts, instance->partname, &part);
    if (!part)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_NOPART, instance->partname ? instance->partname : "");
    return static_cast<vdm_ABAFil*>(part);
}

void Rotate(const double* r, const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = r[3 * i] * in[0] + r[3 * i + 1] * in[1] + r[3 * i + 2] * in[2];
}

int NodeAssoc(vis_Connect* c, int type, int index)
{
    int value = 0;
    vis_ConnectNodeAssoc(c, type, 1, &index, &value);
    return value;
}

int ElemAssoc(vis_Connect* c, int type, int index)
{
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &index, &value);
    return value;
}

bool AnyElemAssoc(vis_Connect* c, int type)
{
    int flag = 0;
    vis_ConnectAnyElemAssoc(c, type, &flag);
    return flag != 0;
}

bool AnyNodeAssoc(vis_Connect* c, int type)
{
    int flag = 0;
    vis_ConnectAnyNodeAssoc(c, type, &flag);
    return flag != 0;
}

// An int array of n + 1 zeros (entries 1 .. n used); null (reported) without memory.
int* Map(vdm_ABAFil* fil, int n)
{
    int* map = static_cast<int*>(vsy_MallocArray(std::int64_t(n) + 1, sizeof(int)));
    if (!map) {
        vdm_ABAFil_OutOfMemory(fil, "Instance");
        return nullptr;
    }
    std::memset(map, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
    return map;
}

// The main index of a part entity through its user id and the record's hash (0 when the
// copy does not hold it).
int Mapped(vis_Connect* part, vsy_IntHash* hash, int index, bool elements)
{
    const int userid = elements ? ElemAssoc(part, VIS_ASSOC_USERID, index) : NodeAssoc(part, VIS_ASSOC_USERID, index);
    int mapped = 0;
    if (userid != 0)
        vsy_IntHashLookup(hash, userid, &mapped);
    return mapped;
}

// ------------------------------------------------------------------ first scan

// Part node i as a node of the instance: the main node of its user id (the next main index
// on first sight) at the placed coordinates, with the user id and, with part ids, the
// instance's. The main index; 0 on failure (reported).
int PlaceNode(vdm_ABAFil* fil, vdm_ABAFil* part, vdm_ABAFilInstance* instance, int i, int partid)
{
    vis_Connect* to = fil->connect;
    const int userid = NodeAssoc(part->connect, VIS_ASSOC_USERID, i);
    const int index = vdm_ABAFil_NodeSlot(fil, instance->nodehash, userid, vdm_ABAFil_NodeDefined(part, i) != 0);
    if (index == 0)
        return 0;
    double x[3], placed[3];
    vis_ConnectCoordsdv(part->connect, 1, &i, x);
    vdm_ABAFil_InstanceTransform(instance, x, placed);
    vis_ConnectSetCoordsdv(to, index, placed);
    vis_ConnectSetNodeAssoc(to, VIS_ASSOC_USERID, index, userid);
    if (fil->partids)
        vis_ConnectSetNodeAssoc(to, VIS_ASSOC_PART, index, partid);
    return index;
}

// The part's node (element) sets, in the order of their numbers, as main sets named after
// the instance, their entries mapped through map (part index -> main index).
bool CopySets(vdm_ABAFil* fil, vdm_ABAFil* part, const int* map, int mapsize, bool elements)
{
    vsy_Dictionary* names = elements ? part->elemsetnames : part->nodesetnames;
    int count = 0;
    vsy_DictionaryCount(names, &count);
    if (count == 0)
        return true;
    struct Entry
    {
        int number;
        const char* name;
        vis_IdTran* set;
    };
    auto* entries = static_cast<Entry*>(vsy_MallocArray(count, sizeof(Entry)));
    if (!entries) {
        vdm_ABAFil_OutOfMemory(fil, "Instance");
        return false;
    }
    int n = 0;
    vsy_DictionaryVisit(names, [&](const char* name, void* set) {
        if (!set || n == count)
            return;
        Entry& e = entries[n++];
        e.name = name;
        e.set = static_cast<vis_IdTran*>(set);
        e.number = 0;
        vis_IdTranGetIdent(e.set, &e.number);
    });
    std::sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.number < b.number; });
    bool ok = true;
    for (int k = 0; k < n && ok; ++k) {
        vis_IdTran* from = entries[k].set;
        int size = 0;
        vis_IdTranCount(from, 0, &size);
        if (!(ok = vdm_ABAFil_ChargeCopy(fil, size)))
            break;
        vis_IdTran* to = elements ? vdm_ABAFil_ElemSet(fil, entries[k].name, 1) : vdm_ABAFil_NodeSet(fil, entries[k].name, 1);
        if (!(ok = to != nullptr))
            break;
        int value = 0;
        vis_IdTranGetType(from, &value);
        vis_IdTranSetType(to, value);
        vis_IdTranGetSpec(from, &value);
        vis_IdTranSetSpec(to, value);
        vis_IdTranGetUserInt(from, &value);
        vis_IdTranSetUserInt(to, value); // an internal set stays internal
        for (int i = 1; i <= size; ++i) {
            int index = 0;
            vis_IdTranGetId(from, i, &index);
            if (index >= 1 && index <= mapsize && map[index] != 0)
                vis_IdTranAddId(to, map[index]);
        }
        ok = !vdm_ABAFil_Failed(fil, to);
    }
    vsy_Free(entries);
    return ok;
}

// The topology and nodes of part element e given to main element index, the nodes mapped
// by `node` (part node index -> main index, 0 when not copied); a topology that replaces
// the one the element has (a point grown into a coupling) is allowed. list is scratch,
// grown as needed. False on failure (reported).
template <typename NodeMap>
bool PlaceElement(vdm_ABAFil* fil, vis_Connect* from, int e, int index, NodeMap node, int*& list, int& listsize)
{
    vis_Connect* to = fil->connect;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
    int* own = nullptr;
    vis_ConnectTopology(from, e, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemNodePtr(from, e, &n, &own);
    if (n > listsize) {
        int* grown = static_cast<int*>(vsy_ReallocArray(list, n, sizeof(int)));
        if (!grown) {
            vdm_ABAFil_OutOfMemory(fil, "Instance");
            return false;
        }
        list = grown;
        listsize = n;
    }
    for (int k = 0; k < n; ++k)
        list[k] = node(own[k]);
    vis_ConnectSetParami(to, VIS_CONNECT_REDEFINE, 1);
    vis_ConnectSetTopology(to, index, shape, maxi, maxj, maxk);
    vis_ConnectSetParami(to, VIS_CONNECT_REDEFINE, 0);
    vis_ConnectSetElemNode(to, index, list);
    return true;
}

// ------------------------------------------------------------------ third scan

// A copy's entity types, its name, "Type", "Spec" and internal flag (the stored user
// integer) from the part's set.
void CopySetTraits(vis_IdTran* from, vis_IdTran* to, const char* name)
{
    int parent = 0, child = 0, value = 0;
    vis_IdTranGetEntType(from, &parent, &child);
    vis_IdTranSetEntType(to, parent, child);
    vis_IdTranSetName(to, name);
    vis_IdTranGetType(from, &value);
    vis_IdTranSetType(to, value);
    vis_IdTranGetSpec(from, &value);
    vis_IdTranSetSpec(to, value);
    vis_IdTranGetUserInt(from, &value);
    vis_IdTranSetUserInt(to, value);
}

// The main copy of a part's node surface. The surface's own node set is made in the second
// scan, after the first scan's copies, and kept by number only: its copy is made here, its
// nodes mapped through their user ids in the set's order, under its qualified name and the
// next main node-set number. positions receives, for each entry of the copy, the entry of
// the part's set it stands for (its weight's position). Null on failure (reported).
vis_IdTran* CopyNodeSurface(vdm_ABAFil* fil, vdm_ABAFil* part, const vdm_ABAFilInstance* instance, vis_IdTran* set,
                            const char* qualified, vdm_ABAFilArray<int>* positions)
{
    int size = 0;
    vis_IdTranCount(set, 0, &size);
    if (!vdm_ABAFil_ChargeCopy(fil, size))
        return nullptr;
    if (fil->nodesetcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return nullptr;
    }
    vis_IdTran* copy = vis_IdTranBegin();
    if (!copy) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return nullptr;
    }
    CopySetTraits(set, copy, qualified);
    bool ok = true;
    for (int i = 1; ok && i <= size; ++i) {
        int node = 0;
        vis_IdTranGetId(set, i, &node);
        const int index = node >= 1 && node <= part->numnodes ? Mapped(part->connect, instance->nodehash, node, false) : 0;
        if (index == 0)
            continue;
        vis_IdTranAddId(copy, index);
        ok = positions->push(i);
    }
    const int number = fil->nodesetcount + 1;
    vis_IdTranSetIdent(copy, number);
    if (!ok)
        vdm_ABAFil_OutOfMemory(fil, "Surface");
    if (!ok || vdm_ABAFil_Failed(fil, copy) || !vdm_ABAFil_Keep(fil, fil->nodesets, number, copy)) {
        vis_IdTranEnd(copy);
        return nullptr;
    }
    fil->nodesetcount = number;
    return copy;
}

// A surface of the part under its name qualified by the instance: the copy of the part's
// node set of its name, else the given copy of its entity set, else, for a node surface,
// the copy of its own node set (made here); with the copy of its node weights (those of
// the entries that were copied, in the copy's order).
bool CopySurface(vdm_ABAFil* fil, vdm_ABAFil* part, const vdm_ABAFilInstance* instance, const char* name,
                 vis_IdTran* surface, void* entcopy)
{
    void* nodeset = nullptr;
    vsy_DictionaryLookup(part->nodesetnames, name, &nodeset);
    const char* text = vdm_ABAFil_Qualify(fil, name);
    char* qualified = text ? vsy_StringDup(text) : nullptr;
    if (!qualified) {
        vdm_ABAFil_OutOfMemory(fil, "Surface");
        return false;
    }
    void* copy = entcopy;
    if (nodeset)
        vsy_DictionaryLookup(fil->nodesetnames, qualified, &copy);
    int parent = 0, child = 0;
    if (surface)
        vis_IdTranGetEntType(surface, &parent, &child);
    vdm_ABAFilArray<int> positions; // of the entries of a copy made here
    const bool made = !copy && surface && parent == 1;
    if (made) {
        copy = CopyNodeSurface(fil, part, instance, surface, qualified, &positions);
        if (!copy) {
            vsy_Free(qualified);
            return false;
        }
    }
    bool ok = true;
    if (copy) {
        vsy_DictionaryInsert(fil->surfaces, qualified, copy);
        ok = !vdm_ABAFil_Failed(fil, fil->surfaces);
    }
    void* weights = nullptr;
    if (ok && copy)
        vsy_DictionaryLookup(part->surfweights, name, &weights);
    if (weights) {
        vsy_DblVec* vec = vsy_DblVecBegin();
        if (vec && !made) {
            vsy_DblVecCopy(vec, static_cast<vsy_DblVec*>(weights));
        } else if (vec) {
            for (int k = 0; k < positions.n; ++k) {
                double w = 1.0;
                vsy_DblVecGet(static_cast<vsy_DblVec*>(weights), positions.v[k], &w);
                vsy_DblVecSet(vec, k + 1, w);
            }
        }
        if (!vec || vsy_ObjectError(vec) != 0) {
            vsy_DblVecEnd(vec);
            vdm_ABAFil_OutOfMemory(fil, "Surface");
            ok = false;
        } else {
            void* old = nullptr;
            vsy_DictionaryLookup(fil->surfweights, qualified, &old);
            if (!vdm_ABAFil_KeepNamed(fil, fil->surfweights, qualified, vec)) {
                vsy_DblVecEnd(vec);
                ok = false;
            } else {
                vsy_DblVecEnd(static_cast<vsy_DblVec*>(old)); // the weights it replaces
            }
        }
    }
    vsy_Free(qualified);
    return ok;
}

// A part's element-entity set as a main set named after the instance, its elements
// mapped through their user ids and their face or edge numbers kept, under the next main
// entity-set number; pair receives the part set and its copy.
bool CopyEntitySet(vdm_ABAFil* fil, vdm_ABAFil* part, const vdm_ABAFilInstance* instance, vis_IdTran* set,
                   vis_IdTran** pair)
{
    int size = 0;
    vis_IdTranCount(set, 0, &size);
    if (!vdm_ABAFil_ChargeCopy(fil, size))
        return false;
    if (fil->entsetcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return false;
    }
    char name[VIS_NAME_SIZE] = "";
    vis_IdTranGetName(set, name);
    const char* qualified = vdm_ABAFil_Qualify(fil, name);
    vis_IdTran* copy = qualified ? vis_IdTranBegin() : nullptr;
    if (!copy) {
        vdm_ABAFil_OutOfMemory(fil, "Set");
        return false;
    }
    CopySetTraits(set, copy, qualified);
    int last = 0;
    for (int i = 1; i <= size; ++i) {
        int element = 0, ent = 0;
        vis_IdTranGetId(set, i, &element);
        vis_IdTranGetEnt(set, i, &ent);
        const int index =
            element >= 1 && element <= part->numelems ? Mapped(part->connect, instance->elemhash, element, true) : 0;
        if (index == 0)
            continue;
        vis_IdTranSetId(copy, ++last, index);
        vis_IdTranSetEnt(copy, last, ent);
    }
    const int number = fil->entsetcount + 1;
    vis_IdTranSetIdent(copy, number);
    if (vdm_ABAFil_Failed(fil, copy)) {
        vis_IdTranEnd(copy);
        return false;
    }
    if (!vdm_ABAFil_Keep(fil, fil->entsets, number, copy)) {
        vis_IdTranEnd(copy);
        return false;
    }
    fil->entsetcount = number;
    pair[0] = set;
    pair[1] = copy;
    return true;
}

// The vector of a part element in element data of a kind, rotated into the main element's.
bool RotateElemDat(vdm_ABAFil* fil, vdm_ABAFil* part, const double* rotation, int kind, int from, int to)
{
    void* found = nullptr;
    vsy_HashTableLookup(part->elemdat, kind, &found);
    if (!found)
        return true;
    auto* source = static_cast<vis_ElemDat*>(found);
    int has = 0;
    vis_ElemDatHasData(source, from, 1, &has);
    if (!has)
        return true;
    double v[3] = {0, 0, 0}, w[3];
    vis_ElemDatDatadv(source, from, 1, v);
    Rotate(rotation, v, w);
    vis_ElemDat* target = vdm_ABAFil_ElemData(fil, kind);
    if (!target)
        return false;
    vis_ElemDatSetDatadv(target, to, 1, w);
    return !vdm_ABAFil_Failed(fil, target);
}

// The nodal thicknesses of a part's nodes at their copies (the main state made on first use).
bool CopyThickness(vdm_ABAFil* fil, vdm_ABAFil* part, const vdm_ABAFilInstance* instance)
{
    if (!fil->thickness) {
        if (!(fil->thickness = vis_StateBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Nodal thickness");
            return false;
        }
        vis_StatePre(fil->thickness, 4);
        vis_StateDef(fil->thickness, fil->numnodes, 1, 0, 0);
        if (vdm_ABAFil_Failed(fil, fil->thickness))
            return false;
    }
    for (int i = 1; i <= part->numnodes; ++i) {
        const int index = Mapped(part->connect, instance->nodehash, i, false);
        if (index == 0)
            continue;
        double value = 0.0;
        vis_StateDatadv(part->thickness, 1, &i, &value);
        vis_StateSetDatadv(fil->thickness, index, &value);
    }
    fil->hasthickness = 1;
    return !vdm_ABAFil_Failed(fil, fil->thickness);
}

// What the property copies of one instance share: the maps of part numbers to main numbers.
// The systems' map stays with the instance: the coupling elements copied after the deck
// has been read take the same copies of the part's systems.
struct PropCopy
{
    vdm_ABAFil* fil;
    vdm_ABAFil* part;
    vdm_ABAFilInstance* instance;       // its systems: part system -> main system
    vsy_IntHash* properties = nullptr; // part property -> main property
    vsy_IntHash* materials = nullptr;  // part material without a name -> main material
    vsy_IntHash* curves = nullptr;     // part curve -> main curve

    ~PropCopy()
    {
        vsy_IntHashEnd(properties);
        vsy_IntHashEnd(materials);
        vsy_IntHashEnd(curves);
    }
};

bool Lazy(vdm_ABAFil* fil, vsy_IntHash*& hash)
{
    if (!hash && !(hash = vsy_IntHashBegin())) {
        vdm_ABAFil_OutOfMemory(fil, "Instance");
        return false;
    }
    return true;
}

// The main copy of a part coordinate system, made on first use: placed by the instance,
// the next main number, kept by number. 0 for a system the part does not hold (the number
// stays the part's), -1 on failure.
int MainSystem(PropCopy& p, int number)
{
    vdm_ABAFil* fil = p.fil;
    vsy_IntHash*& systems = p.instance->systems;
    if (!Lazy(fil, systems))
        return -1;
    int mapped = 0;
    vsy_IntHashLookup(systems, number, &mapped);
    if (mapped != 0)
        return mapped;
    void* found = nullptr;
    vsy_HashTableLookup(p.part->csys, number, &found);
    if (!found)
        return 0;
    auto* from = static_cast<vis_CoordSys*>(found);
    if (fil->csyscount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return -1;
    }
    vis_CoordSys* to = vis_CoordSysBegin();
    if (!to) {
        vdm_ABAFil_OutOfMemory(fil, "Coordinate system");
        return -1;
    }
    vis_CoordSysCopy(to, from);
    vsy_ObjectError(to);
    // The frame as the part resolves it, then placed: origin o at R o + offset, every axis
    // turned by R. A frame that cannot be resolved (nodes the part lacks) stays as defined.
    int resolved = 0;
    vis_CoordSysResolve(to, &resolved);
    vsy_ObjectError(to);
    if (resolved) {
        double origin[3], cosines[9], placed[3], shift[3];
        vis_CoordSysGetOriginVectorsdv(to, origin, cosines);
        vdm_ABAFil_InstanceTransform(p.instance, origin, placed);
        for (int k = 0; k < 3; ++k)
            shift[k] = origin[k] - placed[k];
        vis_CoordSysTransform(to, shift, p.instance->rotation);
    }
    vis_CoordSysSetObject(to, 1020, fil->csys);
    const int id = ++fil->csyscount;
    vis_CoordSysSetId(to, id);
    if (!vdm_ABAFil_Keep(fil, fil->csys, id, to)) {
        vis_CoordSysEnd(to);
        return -1;
    }
    vsy_IntHashInsert(systems, number, id);
    return vdm_ABAFil_Failed(fil, systems) ? -1 : id;
}

// The main copy of a part curve, made on first use under the next main number; 0 for a
// curve the part does not hold, -1 on failure.
int MainCurve(PropCopy& p, int number)
{
    vdm_ABAFil* fil = p.fil;
    if (!Lazy(fil, p.curves))
        return -1;
    int mapped = 0;
    vsy_IntHashLookup(p.curves, number, &mapped);
    if (mapped != 0)
        return mapped;
    void* found = nullptr;
    vsy_HashTableLookup(p.part->tcurves, number, &found);
    if (!found)
        return 0;
    const auto* from = static_cast<const vis_TCurve*>(found);
    if (fil->tcurvecount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return -1;
    }
    vis_TCurve* to = vis_TCurveBegin();
    if (!to) {
        vdm_ABAFil_OutOfMemory(fil, "Curve");
        return -1;
    }
    const int id = fil->tcurvecount + 1;
    vis_TCurveDef(to, from->type, from->nval);
    if (from->npts > 0)
        vis_TCurveSetPWLineardv(to, from->npts, from->x, from->y);
    for (int k = 1; k <= 4; ++k)
        vis_TCurveSetFactord(to, k, from->factor[k - 1]);
    vis_TCurveSetParami(to, 2, from->extrap);
    vis_TCurveSetParami(to, 3, from->kind);
    if (from->name)
        vis_TCurveSetName(to, from->name);
    vis_TCurveSetId(to, id);
    if (vdm_ABAFil_Failed(fil, to)) {
        vis_TCurveEnd(to);
        return -1;
    }
    if (!vdm_ABAFil_Keep(fil, fil->tcurves, id, to)) {
        vis_TCurveEnd(to);
        return -1;
    }
    fil->tcurvecount = id;
    vsy_IntHashInsert(p.curves, number, id);
    return vdm_ABAFil_Failed(fil, p.curves) ? -1 : id;
}

// The values that a copied property or material holds by the part's curves take the main
// copies of those curves. False on failure.
template <typename T>
bool MapCurves(PropCopy& p, T* object, int ntypes, void (*flagOf)(T*, int, int*), void (*idOf)(T*, int, int*),
               void (*setId)(T*, int, int))
{
    for (int type = 0; type < ntypes; ++type) {
        int flag = 0, id = 0;
        flagOf(object, type, &flag);
        if (flag != 2)
            continue;
        idOf(object, type, &id);
        const int curve = id > 0 ? MainCurve(p, id) : 0;
        if (curve < 0)
            return false;
        if (curve > 0)
            setId(object, type, curve);
    }
    return true;
}

// The main material of a part material: the main material of its name, else a copy kept
// under the next main number and the name; a material of no name (a general beam
// section's own) is copied once for the instance. 0 for none, -1 on failure.
int MainMaterial(PropCopy& p, int number)
{
    vdm_ABAFil* fil = p.fil;
    void* found = nullptr;
    vsy_HashTableLookup(p.part->mprops, number, &found);
    if (!found)
        return 0;
    auto* from = static_cast<vis_MProp*>(found);
    char name[VIS_NAME_SIZE] = "";
    vis_MPropGetName(from, name);
    int id = 0;
    vis_MProp* to = nullptr;
    if (!name[0]) {
        if (!Lazy(fil, p.materials))
            return -1;
        vsy_IntHashLookup(p.materials, number, &id);
        if (id != 0)
            return id;
        if (fil->mpropcount == INT_MAX) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return -1;
        }
        if (!(to = vis_MPropBegin())) {
            vdm_ABAFil_OutOfMemory(fil, "Material");
            return -1;
        }
        id = fil->mpropcount + 1;
        if (!vdm_ABAFil_Keep(fil, fil->mprops, id, to)) {
            vis_MPropEnd(to);
            return -1;
        }
        fil->mpropcount = id;
        vsy_IntHashInsert(p.materials, number, id);
        if (vdm_ABAFil_Failed(fil, p.materials))
            return -1;
    } else if (!(to = vdm_ABAFil_Material(fil, name, &id))) {
        return -1;
    }
    int given = 0, types[VIS_MPROP_NUMTYPES];
    vis_MPropValueList(to, &given, types);
    if (given == 0) {
        // A material the main model names but has not defined yet takes the part's values;
        // a later definition of the name fills the same material.
        vis_MPropCopy(to, from);
        vis_MPropSetId(to, id);
        if (name[0])
            vis_MPropSetName(to, name);
        if (vdm_ABAFil_Failed(fil, to) ||
            !MapCurves<vis_MProp>(p, to, VIS_MPROP_NUMTYPES, vis_MPropValueFlag, vis_MPropValueId, vis_MPropSetValueId) ||
            vdm_ABAFil_Failed(fil, to))
            return -1;
    }
    return id;
}

// The layers' materials of a copied property (value 99) take their main numbers.
bool MapLayers(PropCopy& p, vis_EProp* to)
{
    int flag = 0, layers = 0;
    vis_EPropValueFlag(to, 99, &flag);
    vis_EPropValueInteger(to, 96, &layers);
    if (flag != 1 || layers <= 0)
        return true;
    int* materials = static_cast<int*>(vsy_MallocArray(layers, sizeof(int)));
    if (!materials) {
        vdm_ABAFil_OutOfMemory(p.fil, "Element property");
        return false;
    }
    vis_EPropValueInteger(to, 99, materials);
    bool ok = true;
    for (int k = 0; k < layers && ok; ++k) {
        const int material = materials[k] > 0 ? MainMaterial(p, materials[k]) : 0;
        ok = material >= 0;
        if (material > 0)
            materials[k] = material;
    }
    if (ok)
        vis_EPropSetValueiv(to, 99, materials);
    vsy_Free(materials);
    return ok;
}

// The main property of a part property number, made on first sight: the next main number,
// its part name recomposed with the instance as scope, and a copy of the part's property
// (its system and material mapped) when the part holds one. 0 on failure.
int MainProperty(PropCopy& p, int number)
{
    vdm_ABAFil* fil = p.fil;
    if (!Lazy(fil, p.properties))
        return 0;
    int mapped = 0;
    vsy_IntHashLookup(p.properties, number, &mapped);
    if (mapped != 0)
        return mapped;
    if (fil->epropcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    const int id = ++fil->epropcount;
    vsy_IntHashInsert(p.properties, number, id);
    if (vdm_ABAFil_Failed(fil, p.properties))
        return 0;
    // The part's name of the property: "keyword set" or, for *ELEMENT sets, "set".
    void* text = nullptr;
    vsy_HashTableLookup(p.part->partnames, number, &text);
    if (text) {
        const char* name = static_cast<const char*>(text);
        const char* blank = std::strchr(name, ' ');
        char keyword[VDM_ABAINP_TEXT] = "ELEMENT";
        if (blank) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(blank - name), sizeof keyword - 1);
            std::memcpy(keyword, name, n);
            keyword[n] = '\0';
        }
        vdm_ABAFil_PropName(fil, keyword, blank ? blank + 1 : name, p.instance->name, id);
        if (fil->ierr != 0)
            return 0;
    }
    void* found = nullptr;
    vsy_HashTableLookup(p.part->eprops, number, &found);
    if (!found)
        return id;
    vis_EProp* to = vis_EPropBegin();
    if (!to) {
        vdm_ABAFil_OutOfMemory(fil, "Element property");
        return 0;
    }
    vis_EPropCopy(to, static_cast<vis_EProp*>(found));
    vis_EPropSetId(to, id);
    if (!vdm_ABAFil_Keep(fil, fil->eprops, id, to)) {
        vis_EPropEnd(to);
        return 0;
    }
    // The orientation: a positive value 5 is a system of the part (of sections, rotary
    // inertias), a negative one the code of an element-node orientation.
    int flag = 0, value = 0;
    vis_EPropValueFlag(to, 5, &flag);
    if (flag == 1) {
        vis_EPropValueInteger(to, 5, &value);
        const int system = value > 0 ? MainSystem(p, value) : 0;
        if (system < 0)
            return 0;
        if (system > 0)
            vis_EPropSetValuei(to, 5, system);
    }
    if (!MapLayers(p, to) ||
        !MapCurves<vis_EProp>(p, to, VIS_EPROP_NUMTYPES, vis_EPropValueFlag, vis_EPropValueId, vis_EPropSetValueId))
        return 0;
    vis_EPropValueFlag(to, 0, &flag);
    if (flag == 1) {
        vis_EPropValueInteger(to, 0, &value);
        const int material = value > 0 ? MainMaterial(p, value) : 0;
        if (material < 0)
            return 0;
        if (material > 0)
            vis_EPropSetValuei(to, 0, material);
    }
    return vdm_ABAFil_Failed(fil, to) ? 0 : id;
}

// ------------------------------------------------------------------ constraints

// The instance's node of a part node: its copy through the user id and the record's node
// hash; a node the part made after that copy (one that a constraint named and no line
// defined) is placed now, as the first copy placed the others. 0 for no node (a constraint
// end left 0) and on failure (then reported).
int InstanceNode(vdm_ABAFil* fil, vdm_ABAFil* part, vdm_ABAFilInstance* instance, int node, int partid)
{
    if (node < 1 || node > part->numnodes)
        return 0;
    const int index = Mapped(part->connect, instance->nodehash, node, false);
    if (index != 0 || NodeAssoc(part->connect, VIS_ASSOC_USERID, node) == 0)
        return index;
    return PlaceNode(fil, part, instance, node, partid);
}

// Grows the array to n entries (at least); false without memory (reported).
template <typename T> bool Room(vdm_ABAFil* fil, vdm_ABAFilArray<T>& a, int n)
{
    while (a.n < n) {
        if (!a.push(T())) {
            vdm_ABAFil_OutOfMemory(fil, "MPC");
            return false;
        }
    }
    return true;
}

// The part's equations and two-node constraints, in the order of their numbers, one copy
// each in the main constraint case under the next constraint numbers, their nodes the
// instance's (a node-set term of the part was expanded into the part's nodes when read, so
// each term reaches the instance's copy of its node).
bool CopyEquations(vdm_ABAFil* fil, vdm_ABAFil* part, vdm_ABAFilInstance* instance)
{
    void* found = nullptr;
    vsy_HashTableLookup(part->mcases, 1, &found);
    auto* from = static_cast<vis_MCase*>(found);
    int last = 0, most = 0, nrhs = 0;
    if (from)
        vis_MCaseMax(from, &last, &most, &nrhs);
    if (last < 1)
        return true;
    vis_MCase* to = vdm_ABAFil_MCase(fil);
    if (!to)
        return false;
    const int partid = fil->partids ? vdm_ABAFil_PartId(fil, instance->name) : 0;
    vdm_ABAFilArray<int> nodes, tags;
    vdm_ABAFilArray<double> coefs;
    if (fil->ierr != 0 || !Room(fil, nodes, std::max(most, 2)) || !Room(fil, tags, most) || !Room(fil, coefs, most))
        return false;
    for (int k = 1; k <= last; ++k) {
        int type = 0, n = 0;
        vis_MCaseType(from, k, &type);
        vis_MCaseNum(from, k, &n);
        if (type == 0 || n < 1 || n > nodes.n)
            continue;
        if (!vdm_ABAFil_ChargeCopy(fil, n))
            return false;
        double rhs = 0.0;
        if (type == VIS_MCASE_EQUATION)
            vis_MCaseMPCdv(from, k, &n, nodes.v, tags.v, coefs.v, &rhs);
        else
            vis_MCaseCon(from, k, &type, &n, nodes.v);
        for (int i = 0; i < n; ++i) {
            nodes.v[i] = InstanceNode(fil, part, instance, nodes.v[i], partid);
            if (fil->ierr != 0)
                return false;
        }
        const int number = vdm_ABAFil_NextMpc(fil);
        if (number == 0)
            return false;
        if (type == VIS_MCASE_EQUATION)
            vis_MCaseSetMPCdv(to, number, n, nodes.v, tags.v, coefs.v, rhs);
        else
            vis_MCaseSetCon(to, number, type, nodes.v);
        if (vdm_ABAFil_Failed(fil, to))
            return false;
    }
    return true;
}

// A part's tie as the instance's: its name and surfaces qualified by the instance (the
// surfaces are the instance's copies of the part's), its interaction a copy of the part's
// under the qualified name, kept under the next tie number.
bool CopyTie(vdm_ABAFil* fil, vdm_ABAFil* part, vsy_PropSet* from)
{
    static const char* const kNames[] = {"name", "slave", "master"};
    char* qualified[3] = {nullptr, nullptr, nullptr};
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
        vdm_ABAFilArray<char> text;
        const char* q = vdm_ABAFil_EntryText(from, kNames[k], &text) ? vdm_ABAFil_Qualify(fil, text.v) : nullptr;
        ok = q && (qualified[k] = vsy_StringDup(q)) != nullptr;
    }
    if (!ok)
        vdm_ABAFil_OutOfMemory(fil, "Tie");
    int pid = 0, number = 0;
    vsy_PropSetGetValue(from, "pid", &pid);
    void* own = nullptr;
    vsy_HashTableLookup(part->eprops, pid, &own);
    vis_EProp* interaction = ok ? vdm_ABAFil_Interaction(fil, qualified[0], &number) : nullptr;
    if (interaction && own) {
        vis_EPropCopy(interaction, static_cast<vis_EProp*>(own));
        vis_EPropSetId(interaction, number);
        vis_EPropSetName(interaction, qualified[0]);
    }
    ok = interaction && !vdm_ABAFil_Failed(fil, interaction);
    if (ok && fil->tiecount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        ok = false;
    }
    vsy_PropSet* tie = ok ? vsy_PropSetBegin() : nullptr;
    if (ok && !tie) {
        vdm_ABAFil_OutOfMemory(fil, "Tie");
        ok = false;
    }
    if (tie) {
        vsy_PropSetDef(tie, 10);
        vsy_PropSetCopy(tie, from);
        vsy_PropSetSetValuei(tie, "pid", number);
        for (int k = 0; k < 3; ++k)
            vsy_PropSetSetValuec(tie, kNames[k], qualified[k]);
        ok = !vdm_ABAFil_Failed(fil, tie) && vdm_ABAFil_Keep(fil, fil->ties, fil->tiecount + 1, tie);
        if (ok)
            ++fil->tiecount;
        else
            vsy_PropSetEnd(tie);
    }
    for (char* text : qualified)
        vsy_Free(text);
    return ok;
}

} // namespace

// ------------------------------------------------------------------ handlers

vdm_ABAFil* vdm_ABAFil_kwPART(vdm_ABAFil* fil)
{
    static const char* const kNames[] = {"NAME"};
    char* name = nullptr;
    if (!ReadParams(fil, kNames, 2, &name, 1))
        return nullptr;
    vdm_ABAFil* part = nullptr;
    if (!name)
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
    else if (std::strchr(name, '.'))
        NameError(fil, "Part %s has invalid period in name", name);
    else
        part = vdm_ABAFil_Part(fil, name);
    vsy_Free(name);
    return part;
}

vdm_ABAFilInstance* vdm_ABAFil_kwINSTANCE(vdm_ABAFil* fil)
{
    static const char* const kNames[] = {"NAME", "PART"};
    char* values[2] = {nullptr, nullptr};
    vdm_ABAFilInstance* instance = nullptr;
    if (!ReadParams(fil, kNames, 2, values, 2)) {
        FreeAll(values, 2);
        return nullptr;
    }
    if (!values[0])
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
    else if (std::strchr(values[0], '.'))
        NameError(fil, "Instance %s has invalid period in name", values[0]);
    else if (!values[1])
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "PART");
    else
        instance = vdm_ABAFil_Instance(fil, values[0]);
    if (!instance) {
        FreeAll(values, 2);
        return nullptr;
    }
    vsy_Free(instance->partname);
    instance->partname = values[1];
    values[1] = nullptr;
    if (!PartOf(fil, instance)) {
        // Said where the instance stands, before its data lines are read.
        FreeAll(values, 2);
        return nullptr;
    }
    vsy_Free(fil->scopename);
    fil->scopename = values[0];
    values[0] = nullptr;
    // The placement: the translation on the first data line, the rotation axis (points a
    // and b) and its angle on the second; further lines change nothing.
    for (double* v : {instance->translation, instance->pointa, instance->pointb})
        v[0] = v[1] = v[2] = 0.0;
    instance->angle = 0.0;
    for (int line = 0; line < 2;) {
        const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
        if (status == VDM_ABAFIL_SKIPPED)
            continue;
        if (status != VDM_ABAINP_DATA)
            break;
        if (line++ == 0) {
            vdm_ABAFil_ItemPoint(fil, 0, instance->translation);
        } else {
            vdm_ABAFil_ItemPoint(fil, 0, instance->pointa);
            vdm_ABAFil_ItemPoint(fil, 3, instance->pointb);
            instance->angle = vdm_ABAFil_ItemReal(fil, 6);
        }
    }
    vdm_ABAFil_InstancePlace(instance);
    if (!fil->scopename)
        vdm_ABAFil_OutOfMemory(fil, "Name");
    return fil->ierr == 0 ? instance : nullptr;
}

vdm_ABAFilInstance* vdm_ABAFil_kwASSEMBLY(vdm_ABAFil* fil)
{
    static const char* const kNames[] = {"NAME"};
    char* name = nullptr;
    if (!ReadParams(fil, kNames, 2, &name, 1))
        return nullptr;
    if (!name) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "NAME");
        return nullptr;
    }
    vdm_ABAFilInstance* assembly = vdm_ABAFil_Instance(fil, kAssembly);
    if (!assembly) {
        vsy_Free(name);
        return nullptr;
    }
    for (double* v : {assembly->translation, assembly->pointa, assembly->pointb})
        v[0] = v[1] = v[2] = 0.0;
    assembly->angle = 0.0;
    vdm_ABAFil_InstancePlace(assembly);
    SetText(fil->assemblyname, name);
    vsy_Free(fil->scopename);
    fil->scopename = name;
    if (!fil->assemblyname) {
        vdm_ABAFil_OutOfMemory(fil, "Name");
        return nullptr;
    }
    return assembly;
}

// ------------------------------------------------------------------ parts and placement

vdm_ABAFil* vdm_ABAFil_Part(vdm_ABAFil* fil, const char* name)
{
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    void* found = nullptr;
    vsy_DictionaryLookup(root->parts, name, &found);
    if (found)
        return static_cast<vdm_ABAFil*>(found);
    // A part's own object holds its empty model (some kilobytes): it is booked as that many
    // items, so that lines of nothing but parts cannot ask for more than a deck of their size.
    if (!vdm_ABAFil_Charge(fil, kPartWork))
        return nullptr;
    vdm_ABAFil* part = vdm_ABAFilBegin();
    if (!part) {
        root->ierr = SYS_ERROR_MEMORY;
        return nullptr;
    }
    part->parent = root;
    // Coordinates in double precision: the placement of an instance rounds them only once.
    vdm_ABAFilSetOptions(part, root->options | VDM_ABAFIL_OPT_DOUBLE);
    vdm_ABAFilOpen(part, 0, root->filename, VDM_ABAFIL_TYPE);
    part->partname = vsy_StringDup(name);
    if (part->ierr != 0 || !part->partname || !vdm_ABAFil_KeepNamed(root, root->parts, name, part)) {
        const int code = part->ierr != 0 ? part->ierr : SYS_ERROR_MEMORY;
        vdm_ABAFilEnd(part);
        root->ierr = code;
        if (code == SYS_ERROR_MEMORY)
            vsy_ErrorReport(kOpen, SYS_ERROR_MEMORY, "Part");
        return nullptr;
    }
    part->inpart = 1;
    return part;
}

void vdm_ABAFil_InstancePlace(vdm_ABAFilInstance* instance)
{
    double axis[3], r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 3; ++k)
        axis[k] = instance->pointb[k] - instance->pointa[k];
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length > 0.0) {
        const double angle = instance->angle * kPi / 180.0;
        double vector[3];
        for (int k = 0; k < 3; ++k)
            vector[k] = axis[k] / length * angle;
        vsy_RotVecToMat(vector, r);
    }
    std::memcpy(instance->rotation, r, sizeof r);
    double t[3];
    for (int k = 0; k < 3; ++k)
        t[k] = instance->translation[k] - instance->pointa[k];
    Rotate(r, t, instance->offset);
    for (int k = 0; k < 3; ++k)
        instance->offset[k] += instance->pointa[k];
}

// ------------------------------------------------------------------ the copies

bool vdm_ABAFil_InstanceCopy(vdm_ABAFil* fil, vdm_ABAFilInstance* instance)
{
    vdm_ABAFil* part = PartOf(fil, instance);
    if (!part)
        return false;
    const int partid = fil->partids ? vdm_ABAFil_PartId(fil, instance->name) : 0;
    if (fil->ierr != 0 || !vdm_ABAFil_ChargeCopy(fil, std::int64_t(part->numnodes) + part->numelems))
        return false;
    vis_Connect* from = part->connect;
    vis_Connect* to = fil->connect;
    int* nodes = Map(fil, part->numnodes);
    int* elems = nodes ? Map(fil, part->numelems) : nullptr;
    int* list = nullptr;
    int listsize = 0;
    bool ok = elems != nullptr;
    for (int i = 1; ok && i <= part->numnodes; ++i)
        ok = (nodes[i] = PlaceNode(fil, part, instance, i, partid)) != 0;
    // The element associations of the first scan, those the part holds.
    static const int kAssocs[] = {VDM_ABA_ASSOC_EXTTYPE, VIS_ASSOC_CLASS, VDM_ABA_ASSOC_FEASPEC,
                                  VDM_ABA_ASSOC_EXTNAMEA, VDM_ABA_ASSOC_EXTNAMEB, 11, VDM_ABA_ASSOC_FEATWOD};
    bool has[sizeof kAssocs / sizeof kAssocs[0]];
    for (std::size_t k = 0; k < sizeof kAssocs / sizeof kAssocs[0]; ++k)
        has[k] = AnyElemAssoc(from, kAssocs[k]);
    for (int e = 1; ok && e <= part->numelems; ++e) {
        const int userid = ElemAssoc(from, VIS_ASSOC_USERID, e);
        const int index = vdm_ABAFil_ElemSlot(fil, instance->elemhash, userid);
        if (!(ok = index != 0))
            break;
        const auto mapped = [&](int node) { return node >= 1 && node <= part->numnodes ? nodes[node] : 0; };
        if (!(ok = PlaceElement(fil, from, e, index, mapped, list, listsize)))
            break;
        vis_ConnectSetElemAssoc(to, VIS_ASSOC_USERID, index, userid);
        if (fil->partids)
            vis_ConnectSetElemAssoc(to, VIS_ASSOC_PART, index, partid);
        for (std::size_t k = 0; k < sizeof kAssocs / sizeof kAssocs[0]; ++k)
            if (has[k])
                vis_ConnectSetElemAssoc(to, kAssocs[k], index, ElemAssoc(from, kAssocs[k], e));
        elems[e] = index;
    }
    vsy_Free(list);
    instance->partelems = part->numelems;
    ok = ok && !vdm_ABAFil_Failed(fil, to);
    if (ok) {
        // What the part's elements make of the model.
        if (part->twodform != 0) {
            fil->dimension = part->dimension;
            fil->twodform = part->twodform;
        }
        if (part->hasquadratic)
            fil->hasquadratic = 1;
        ok = CopySets(fil, part, nodes, part->numnodes, false) && CopySets(fil, part, elems, part->numelems, true);
    }
    vsy_Free(nodes);
    vsy_Free(elems);
    return ok && fil->ierr == 0;
}

bool vdm_ABAFil_InstanceSets(vdm_ABAFil* fil, vdm_ABAFilInstance* instance)
{
    vdm_ABAFil* part = PartOf(fil, instance);
    if (!part || !vdm_ABAFil_ChargeCopy(fil, part->numelems))
        return false;
    vis_Connect* from = part->connect;
    vis_Connect* to = fil->connect;
    // The element associations of later keywords: orientations, systems and the releases
    // of beam ends (the model's release flag is already set by the part's *RELEASE).
    for (const int type : {13, 14, static_cast<int>(VIS_ASSOC_CSYS),
                           static_cast<int>(VDM_ABA_ASSOC_RELEASE)}) {
        if (!AnyElemAssoc(from, type))
            continue;
        for (int e = 1; e <= part->numelems; ++e)
            if (const int index = Mapped(from, instance->elemhash, e, true))
                vis_ConnectSetElemAssoc(to, type, index, ElemAssoc(from, type, e));
    }
    // Elements the part's keywords of the third scan made over (a distributing coupling
    // turns its point elements into points of all its nodes): their copies follow.
    int* list = nullptr;
    int listsize = 0;
    const auto node = [&](int n) {
        return n >= 1 && n <= part->numnodes ? Mapped(from, instance->nodehash, n, false) : 0;
    };
    for (int e = 1; e <= part->numelems; ++e) {
        const int index = Mapped(from, instance->elemhash, e, true);
        if (index == 0 || index > fil->numelems)
            continue;
        int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
        vis_ConnectTopology(from, e, &a[0], &a[1], &a[2], &a[3]);
        vis_ConnectTopology(to, index, &b[0], &b[1], &b[2], &b[3]);
        if (std::equal(a, a + 4, b))
            continue;
        if (!PlaceElement(fil, from, e, index, node, list, listsize)) {
            vsy_Free(list);
            return false;
        }
    }
    vsy_Free(list);
    if (vdm_ABAFil_Failed(fil, to))
        return false;
    // Element-entity sets, in the order of their numbers: each part set and its copy.
    int count = 0;
    vsy_HashTableCount(part->entsets, &count);
    const int capacity = 2 * count;
    auto* copies = static_cast<vis_IdTran**>(vsy_MallocArray(std::max(capacity, 1), sizeof(vis_IdTran*)));
    if (!copies) {
        vdm_ABAFil_OutOfMemory(fil, "Instance");
        return false;
    }
    int ncopies = 0;
    bool ok = vsy_HashTableVisit(part->entsets, true, [&](int, void* value) {
        if (ncopies + 2 > capacity)
            return true;
        if (!CopyEntitySet(fil, part, instance, static_cast<vis_IdTran*>(value), copies + ncopies))
            return false;
        ncopies += 2;
        return true;
    });
    // Surfaces: a node surface is the copy of the part's node set of its name, an element
    // surface the copy of its entity set; both under the qualified name, with the node
    // weights of the surface.
    if (ok)
        ok = vsy_DictionaryVisit(part->surfaces, [&](const char* name, void* value) {
            void* copy = nullptr;
            for (int k = 0; k < ncopies; k += 2)
                if (copies[k] == value)
                    copy = copies[k + 1];
            return CopySurface(fil, part, instance, name, static_cast<vis_IdTran*>(value), copy);
        });
    vsy_Free(copies);
    return ok && fil->ierr == 0;
}

bool vdm_ABAFil_InstanceProps(vdm_ABAFil* fil, vdm_ABAFilInstance* instance)
{
    vdm_ABAFil* part = PartOf(fil, instance);
    if (!part || !vdm_ABAFil_ChargeCopy(fil, std::int64_t(part->numnodes) + part->numelems))
        return false;
    if (part->hassection)
        fil->hassection = 1;
    if (part->hasorient)
        fil->hasorient = 1;
    PropCopy p{fil, part, instance};
    vis_Connect* from = part->connect;
    vis_Connect* to = fil->connect;
    // Nodes given in a coordinate system of the part: the main copy of the system.
    if (AnyNodeAssoc(from, VIS_ASSOC_CSYS)) {
        for (int i = 1; i <= part->numnodes; ++i) {
            const int number = NodeAssoc(from, VIS_ASSOC_CSYS, i);
            const int index = number > 0 ? Mapped(from, instance->nodehash, i, false) : 0;
            if (index == 0)
                continue;
            const int system = MainSystem(p, number);
            if (system < 0)
                return false;
            if (system > 0)
                vis_ConnectSetNodeAssoc(to, VIS_ASSOC_CSYS, index, system);
        }
    }
    // Nodal thicknesses of the part's nodes.
    if (part->hasthickness && part->thickness && !CopyThickness(fil, part, instance))
        return false;
    const bool properties = AnyElemAssoc(from, VIS_ASSOC_PROPERTY);
    const bool systems = AnyElemAssoc(from, VIS_ASSOC_CSYS);
    const bool orientations = AnyElemAssoc(from, 13);
    for (int e = 1; (properties || systems || orientations) && e <= part->numelems; ++e) {
        const int index = Mapped(from, instance->elemhash, e, true);
        if (index == 0)
            continue;
        const int number = properties ? ElemAssoc(from, VIS_ASSOC_PROPERTY, e) : 0;
        if (number != 0) {
            const int property = MainProperty(p, number);
            if (property == 0)
                return false;
            vis_ConnectSetElemAssoc(to, VIS_ASSOC_PROPERTY, index, property);
            if (part->hasorient && !RotateElemDat(fil, part, instance->rotation, kOrientationKind, e, index))
                return false;
        }
        const int system = systems ? ElemAssoc(from, VIS_ASSOC_CSYS, e) : 0;
        if (system > 0) {
            const int mapped = MainSystem(p, system);
            if (mapped < 0)
                return false;
            if (mapped > 0)
                vis_ConnectSetElemAssoc(to, VIS_ASSOC_CSYS, index, mapped);
        } else if (system < 0 && part->haslocalsys &&
                   !RotateElemDat(fil, part, instance->rotation, kLocalSystemKind, e, index)) {
            return false;
        }
        // The system of a section's orientation (a negative code stays).
        const int orientation = orientations ? ElemAssoc(from, 13, e) : 0;
        if (orientation > 0) {
            const int mapped = MainSystem(p, orientation);
            if (mapped < 0)
                return false;
            if (mapped > 0)
                vis_ConnectSetElemAssoc(to, 13, index, mapped);
        }
    }
    return !vdm_ABAFil_Failed(fil, to) && fil->ierr == 0;
}

bool vdm_ABAFil_InstanceCouplings(vdm_ABAFil* fil, vdm_ABAFilInstance* instance)
{
    vdm_ABAFil* part = PartOf(fil, instance);
    if (!part)
        return false;
    PropCopy p{fil, part, instance};
    vis_Connect* from = part->connect;
    vdm_ABAFilArray<int> nodes;
    // The elements after those the first scan copied: made by the part's later keywords.
    for (int e = instance->partelems + 1; e <= part->numelems; ++e) {
        int* own = nullptr;
        int n = 0;
        vis_ConnectElemNodePtr(from, e, &n, &own);
        nodes.n = 0;
        bool all = true;
        for (int k = 0; k < n && all; ++k) {
            const int node = own[k] >= 1 && own[k] <= part->numnodes
                                 ? Mapped(from, instance->nodehash, own[k], false) : 0;
            all = node != 0;
            if (all && !nodes.push(node)) {
                vdm_ABAFil_OutOfMemory(fil, "Coupling");
                return false;
            }
        }
        if (!all || n < 1)
            continue; // a node the instance does not hold: the coupling has no copy
        if (!vdm_ABAFil_ChargeCopy(fil, n))
            return false;
        const int number = ElemAssoc(from, VIS_ASSOC_PROPERTY, e);
        const int property = number != 0 ? MainProperty(p, number) : 0;
        if (number != 0 && property == 0)
            return false;
        const int system = ElemAssoc(from, VIS_ASSOC_CSYS, e);
        const int mapped = system > 0 ? MainSystem(p, system) : 0;
        if (mapped < 0)
            return false;
        const int index = vdm_ABAFil_PointElement(fil, n, nodes.v, property, ElemAssoc(from, 12, e),
                                                  mapped > 0 ? mapped : system);
        if (index == 0)
            return false;
        if (fil->partids)
            vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_PART, index, vdm_ABAFil_PartId(fil, instance->name));
    }
    return !vdm_ABAFil_Failed(fil, fil->connect) && fil->ierr == 0;
}

bool vdm_ABAFil_InstanceConstraints(vdm_ABAFil* fil, vdm_ABAFilInstance* instance)
{
    vdm_ABAFil* part = PartOf(fil, instance);
    if (!part || !CopyEquations(fil, part, instance))
        return false;
    return vsy_HashTableVisit(part->ties, true, [&](int, void* value) {
        return CopyTie(fil, part, static_cast<vsy_PropSet*>(value));
    }) && fil->ierr == 0;
}
