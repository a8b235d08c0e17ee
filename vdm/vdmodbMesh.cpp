// The mesh of an output database: the part records, the nodes (those of the root assembly
// merged into the instance nodes they stand for), the display bodies and the elements with
// their types, section points and connectivity, all into the library's connectivity.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbParts.h"
#include "vdm/vdmodbState.h"

namespace {

const int kMaxIndex = 0x7fffffff;
const double kZero = 1e-20; // coordinates within +-kZero are stored as 0

vis_IdTran* Translation(vsy_HashTable* table, int part)
{
    void* translation = nullptr;
    vsy_HashTableLookup(table, part, &translation);
    return static_cast<vis_IdTran*>(translation);
}

// Enters a new translation under the key; null (and the translation ended) when it could not
// be made or entered.
vis_IdTran* Keep(vsy_HashTable* table, int key, vis_IdTran* translation)
{
    if (!translation)
        return nullptr;
    if (vdm_odb_Keep(table, key, translation, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); }))
        return nullptr;
    return translation;
}

// A kit object whose end runs with the scope (temporaries of the open: an exception of the
// API or an early return releases them).
template <typename T, void (*End)(T*)> struct Scoped
{
    T* object = nullptr;
    Scoped() = default;
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    ~Scoped()
    {
        if (object)
            End(object);
    }
};

// An int buffer that grows, freed with the scope.
struct Buffer
{
    int* values = nullptr;
    int size = 0;
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { vsy_Free(values); }
    bool reserve(int n)
    {
        if (n <= size)
            return true;
        void* grown = vsy_ReallocArray(values, n, sizeof(int));
        if (!grown)
            return false;
        values = static_cast<int*>(grown);
        size = n;
        return true;
    }
};

// A memory failure of a container the open filled.
int CheckMemory(vdm_ABALib* lib, const char* what, std::initializer_list<void*> objects)
{
    int failed = 0;
    for (void* object : objects) {
        if (vsy_ObjectError(object))
            failed = 1;
    }
    return failed ? vdm_odb_Fail(lib, SYS_ERROR_MEMORY, what) : 0;
}

// 1. Part records, their label and id translations, and the connectivity sized for them.
int MakeParts(vdm_ABALib* lib, vdm_odbState* st, odb_Assembly& assembly)
{
    st->parts = static_cast<vdm_odbPart*>(vsy_MallocArray(st->numparts, sizeof(vdm_odbPart)));
    if (!st->parts) {
        st->numparts = 0;
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Part records");
    }
    for (int p = 0; p < st->numparts; ++p) {
        st->parts[p] = vdm_odbPart{};
        st->parts[p].refnodes[0] = st->parts[p].refnodes[1] = st->parts[p].refnodes[2] = -1;
    }
    std::int64_t nodes = 0, elems = 0;
    int code = vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        vdm_odbPart& part = st->parts[p - 1];
        part.index = p - 1;
        part.numnodes = entity.nodes().size();
        part.numelems = entity.elements().numElements();
        if (part.numnodes < 0 || part.numelems < 0 || nodes + part.numnodes > kMaxIndex ||
            elems + part.numelems > kMaxIndex)
            return vdm_odb_Fail(lib, SYS_ERROR_OVERFLOW, "Too many nodes or elements");
        part.firstnode = static_cast<int>(nodes) + 1;
        part.firstelem = static_cast<int>(elems) + 1;
        nodes += part.numnodes;
        elems += part.numelems;
        part.lastnode = static_cast<int>(nodes);
        part.lastelem = static_cast<int>(elems);
        const odb_String name = entity.name();
        vsy_StringCopyN(p == st->numparts ? st->assembly : name.cStr(), part.name, VDM_ODB_NAME);
        return 0;
    });
    if (code != 0)
        return code;
    lib->numnodes = static_cast<int>(nodes);
    lib->numelems = static_cast<int>(elems);

    // The nodes of the root assembly are declared as they come: some of them merge into
    // instance nodes, and the connectivity counts no more nodes than it holds.
    vis_Connect* c = lib->connect;
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, lib->numnodes - st->parts[st->numparts - 1].numnodes, lib->numelems);
    vdm_ConnMapSetFormat(lib->connmap, lib->opentype);
    vsy_IntVecDef(st->nodepart, lib->numnodes);
    vsy_IntVecDef(st->nodelocal, lib->numnodes);
    vsy_IntVecDef(st->elempart, lib->numelems);
    vsy_IntVecDef(st->elemlocal, lib->numelems);
    const bool instanceParts = (lib->options & VDM_ODB_OPT_INSTANCEPARTS) != 0;
    for (int p = 1; p <= st->numparts; ++p) {
        vdm_odbPart& part = st->parts[p - 1];
        if (instanceParts)
            vis_ConnectSetPartName(c, p, part.name);
        vsy_IntDictInsert(st->partnums, part.name, p);
        vsy_DictionaryInsert(st->partsbyname, part.name, &part);
        part.nodelabels = vis_IdTranBegin();
        part.elemlabels = vis_IdTranBegin();
        vis_IdTran* nodeIds = Keep(st->nodetrans, ++st->numnodetrans, vis_IdTranBegin());
        vis_IdTran* elemIds = Keep(st->elemtrans, ++st->numelemtrans, vis_IdTranBegin());
        if (!part.nodelabels || !part.elemlabels || !nodeIds || !elemIds)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Part translations");
        vis_IdTranDef(part.nodelabels, part.numnodes);
        vis_IdTranDef(part.elemlabels, part.numelems);
        vis_IdTranDef(nodeIds, part.numnodes);
        vis_IdTranDef(elemIds, part.numelems);
        vis_IdTranSetName(nodeIds, part.name);
        vis_IdTranSetName(elemIds, part.name);
    }
    if (const int code = vis_ConnectError(c))
        return vdm_odb_Fail(lib, code, "Connectivity");
    return CheckMemory(lib, "Part records",
                       {st->partnums, st->partsbyname, st->nodetrans, st->elemtrans, st->nodepart, st->nodelocal,
                        st->elempart, st->elemlocal});
}

// 2, 3. Nodes in part order. A node of the root assembly whose identifying pair is that of a
// node made before is that node; every other node gets the next global index.
int ImportNodes(vdm_ABALib* lib, vdm_odbState* st, odb_Assembly& assembly)
{
    vis_Connect* c = lib->connect;
    const bool instanceParts = (lib->options & VDM_ODB_OPT_INSTANCEPARTS) != 0;
    Scoped<vsy_IntVHash, vsy_IntVHashEnd> merge;
    if (st->parts[st->numparts - 1].numnodes > 0) {
        merge.object = vsy_IntVHashBegin();
        if (!merge.object)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Node merging table");
        vsy_IntVHashDef(merge.object, 2, lib->numnodes);
    }
    int next = 0;
    const int code = vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        vdm_odbPart& part = st->parts[p - 1];
        vis_IdTran* ids = Translation(st->nodetrans, p);
        const bool root = p == st->numparts;
        const odb_SequenceNode nodes = entity.nodes();
        const int n = nodes.size() < part.numnodes ? nodes.size() : part.numnodes;
        for (int i = 0; i < n; ++i) {
            const odb_Node node = nodes.node(i);
            const int label = node.label();
            const int key[2] = {node.sourceInstance() + 1, node.sourcePosition() + 1};
            if (root && merge.object) {
                int same = 0;
                vsy_IntVHashLookup(merge.object, key, &same);
                if (same > 0) {
                    vis_IdTranSetId(ids, i + 1, same);
                    vis_IdTranSetId(part.nodelabels, i + 1, label);
                    continue;
                }
            }
            const int g = ++next;
            if (merge.object)
                vsy_IntVHashInsert(merge.object, key, g);
            vis_IdTranSetId(ids, i + 1, g);
            vis_IdTranSetId(part.nodelabels, i + 1, label);
            const float* xyz = node.coordinates();
            double x[3];
            for (int k = 0; k < 3; ++k) {
                const double v = xyz[k];
                x[k] = (v > kZero || v < -kZero) ? v : 0.0;
            }
            vis_ConnectSetCoordsdv(c, g, x);
            vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, g, label);
            vsy_IntVecSet(st->nodepart, g, p);
            vsy_IntVecSet(st->nodelocal, g, i + 1);
            if (instanceParts)
                vis_ConnectSetNodeAssoc(c, VIS_ASSOC_PART, g, p);
        }
        if (root)
            part.lastnode = next;
        return CheckMemory(lib, "Nodes", {ids, part.nodelabels, merge.object});
    });
    lib->numnodes = next;
    lib->dimension = 3;
    if (code != 0)
        return code;
    if (const int error = vis_ConnectError(c))
        return vdm_odb_Fail(lib, error, "Nodes");
    return CheckMemory(lib, "Nodes", {st->nodepart, st->nodelocal});
}

// 4. Display bodies: the part drawn as the body and the global indices of its reference nodes.
void ReadDisplayBodies(vdm_odbState* st, odb_Odb& odb)
{
    cow_BtreeIterator<odb_String, odb_Constraint> it(odb.constraints());
    for (it.First(); !it.isDone(); it.Next()) {
        const odb_Constraint& constraint = it.value();
        if (!(constraint.subTypeIdentifier() == odb_DisplayBody::typeIdentifier()) || !constraint.isDisplayBody() ||
            !constraint.hasValue())
            continue;
        const odb_DisplayBody body(constraint);
        vdm_odbPart* part = vdm_odb_PartByName(st, body.instanceName().cStr());
        if (!part || !*body.instanceName().cStr())
            continue;
        const int labels[3] = {body.referenceNode1Label(), body.referenceNode2Label(), body.referenceNode3Label()};
        const odb_String instances[3] = {body.referenceNode1InstanceName(), body.referenceNode2InstanceName(),
                                         body.referenceNode3InstanceName()};
        for (int k = 0; k < 3; ++k) {
            part->refnodes[k] = -1;
            if (labels[k] == -1)
                continue;
            // A label that its part lacks is no reference node: index 0 would stand for a slot.
            const int g = vdm_odb_NodeIndex(st, vdm_odb_PartNumber(st, instances[k].cStr()), labels[k]);
            part->refnodes[k] = g > 0 ? g : -1;
        }
        if (part->refnodes[0] != -1) {
            part->displaybody = 1;
            st->displaybody = 1;
        }
    }
}

// The first eight characters of a type text, blank-padded, as two little-endian integers.
void PackTypeText(const char* text, int* first, int* second)
{
    unsigned char padded[VDM_ABAELEMTYPE_NAMELEN];
    std::memset(padded, ' ', sizeof padded);
    for (int i = 0; i < VDM_ABAELEMTYPE_NAMELEN && text[i]; ++i)
        padded[i] = static_cast<unsigned char>(text[i]);
    std::uint32_t words[2];
    for (int w = 0; w < 2; ++w)
        words[w] = static_cast<std::uint32_t>(padded[4 * w]) | static_cast<std::uint32_t>(padded[4 * w + 1]) << 8 |
                   static_cast<std::uint32_t>(padded[4 * w + 2]) << 16 |
                   static_cast<std::uint32_t>(padded[4 * w + 3]) << 24;
    std::memcpy(first, &words[0], sizeof *first);
    std::memcpy(second, &words[1], sizeof *second);
}

// True when two of the optional node labels of a 18- or 27-node solid (positions m .. n-1)
// are equal: the element is its m-node form.
bool OptionalNodesRepeat(const int* labels, int m, int n)
{
    for (int a = m; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (labels[a] == labels[b])
                return true;
        }
    }
    return false;
}

// A node label that gave no global index: its part lacks it, or the lookup had no memory.
int UnknownNode(vdm_ABALib* lib, vdm_odbState* st, int part)
{
    if (vsy_ObjectError(st->parts[part - 1].nodelabels))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element nodes");
    return vdm_odb_Fail(lib, SYS_ERROR_OPERATION, "Process Connect");
}

// What the element loop remembers from element to element.
struct TypeMemory
{
    char text[VDM_ABAELEMTYPE_NAMELEN + 1] = "";
    bool known = false;
    int row = VDM_ABAELEMTYPE_UNKNOWN;
    int packed[2] = {0, 0};
};

struct ElementPass
{
    vdm_ABALib* lib;
    vdm_odbState* st;
    TypeMemory type;
    Buffer indices; // global node indices in the database's order
    Buffer ordered; // ... and in the kit's
    int next = 0;
};

// 5, 6. One element: records, type row, section points, topology, connectivity (labels made
// global indices in the database's order, then put in the kit's order) and associations.
int ImportElement(ElementPass& pass, int p, int i, const odb_Element& element, odb_String& category, bool& haveCategory,
                  int& layout)
{
    vdm_ABALib* lib = pass.lib;
    vdm_odbState* st = pass.st;
    vdm_odbPart& part = st->parts[p - 1];
    vis_Connect* c = lib->connect;
    const bool root = p == st->numparts;
    const int g = ++pass.next;
    const int label = element.label();
    vsy_IntVecSet(st->elempart, g, p);
    vsy_IntVecSet(st->elemlocal, g, i + 1);
    vis_IdTranSetId(Translation(st->elemtrans, p), i + 1, g);
    vis_IdTranSetId(part.elemlabels, i + 1, label);

    // The row of the type text, looked up only when the text changes; a text longer than the
    // table's names is known by its first eight characters.
    const odb_String typeText = element.type();
    char text[VDM_ABAELEMTYPE_NAMELEN + 1];
    std::strncpy(text, typeText.cStr(), VDM_ABAELEMTYPE_NAMELEN);
    text[VDM_ABAELEMTYPE_NAMELEN] = '\0';
    if (!pass.type.known || std::strcmp(text, pass.type.text) != 0) {
        const int row = vdm_ABAElemTypeFind(text);
        pass.type.row = row < 0 ? VDM_ABAELEMTYPE_UNKNOWN : row;
        std::memcpy(pass.type.text, text, sizeof text);
        pass.type.known = true;
        PackTypeText(text, &pass.type.packed[0], &pass.type.packed[1]);
    }

    const odb_SectionCategory sectionCategory = element.sectionCategory();
    const odb_String categoryName = sectionCategory.name();
    if (!haveCategory || categoryName != category) {
        if (const int code = vdm_odb_AddSectionPoints(lib, sectionCategory, &layout))
            return code;
        category = categoryName;
        haveCategory = true;
    }
    const int points = sectionCategory.sectionPoints().size();
    vis_GroupSetEntFlag(st->sectgroup, g, points > 0 ? points : 1, 1);

    int count = 0;
    const int* labels = element.connectivity(count);
    const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(pass.type.row);
    int shape = row->shape, maxi = row->maxi, maxj = row->maxj, maxk = row->maxk;
    int n = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    if (n != count) {
        // A node count the row does not have: a point element holding all the nodes, and the
        // unknown row for this type text from now on.
        pass.type.row = VDM_ABAELEMTYPE_UNKNOWN;
        row = vdm_ABAElemTypeGetRow(VDM_ABAELEMTYPE_UNKNOWN);
        shape = 0;
        maxi = count;
        maxj = maxk = 0;
    }
    int variant = row->variant;
    if (row->featwod != 0)
        lib->twodform = row->featwod;
    if (maxi == 3 && maxj == 3 && maxk == 3 && (n == 18 || n == 27)) {
        int m = 0;
        vis_ShapeNumNode(shape, 3, 0, 0, &m);
        if (OptionalNodesRepeat(labels, m, n)) {
            maxj = maxk = 0;
            variant = 1;
        }
    }

    if (!pass.indices.reserve(count > 1 ? count : 1) || !pass.ordered.reserve(count > 1 ? count : 1))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element nodes");
    // Node labels become global indices through the part of each node: the element's own, or
    // for the root assembly the instance the element names for the node. A label 0 stays 0.
    int* global = pass.indices.values;
    const odb_SequenceString instances = root ? element.instanceNames() : odb_SequenceString();
    for (int k = 0; k < count; ++k) {
        global[k] = 0;
        if (labels[k] == 0)
            continue;
        const int q = root ? vdm_odb_PartNumber(st, k < instances.size() ? instances[k].cStr() : "") : p;
        global[k] = vdm_odb_NodeIndex(st, q, labels[k]);
        if (global[k] == 0)
            return UnknownNode(lib, st, q);
    }
    // A connector with a missing end: a point element on the end it has.
    if (std::strncmp(text, "CONN", 4) == 0 && count > 0 && (global[0] == 0 || (count > 1 && global[1] == 0))) {
        shape = 0;
        maxi = 1;
        maxj = maxk = 0;
        if (global[0] == 0 && count > 1)
            global[0] = global[1];
    }

    vis_ConnectSetTopology(c, g, shape, maxi, maxj, maxk);
    if (lib->options & VDM_ODB_OPT_INSTANCEPARTS)
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, g, p);
    vdm_ConnMapApply(lib->connmap, count, shape, variant, global, pass.ordered.values);
    vis_ConnectSetElemNode(c, g, pass.ordered.values);

    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTTYPE, g, pass.type.row);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, g, row->featype);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEASPEC, g, row->feaspec);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, g, label);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEA, g, pass.type.packed[0]);
    vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEB, g, pass.type.packed[1]);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, g, row->csysid);
    if (row->featwod != 0)
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEATWOD, g, row->featwod);
    vis_ConnectSetElemAssoc(c, VDM_ODB_ASSOC_LAYOUT, g, layout);
    return 0;
}

int ImportElements(vdm_ABALib* lib, vdm_odbState* st, odb_Assembly& assembly)
{
    vis_GroupDef(st->sectgroup, lib->numelems, 4, 3);
    ElementPass pass{lib, st, {}, {}, {}, 0};
    const int code = vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        vdm_odbPart& part = st->parts[p - 1];
        // Each part registers the section category of its first element again.
        odb_String category;
        bool haveCategory = false;
        int layout = 0;
        const odb_SequenceElement elements = entity.elements();
        const int n = elements.size() < part.numelems ? elements.size() : part.numelems;
        for (int i = 0; i < n; ++i) {
            if (const int failed = ImportElement(pass, p, i, elements.element(i), category, haveCategory, layout))
                return failed;
        }
        return CheckMemory(lib, "Elements", {Translation(st->elemtrans, p), part.elemlabels});
    });
    lib->numelems = pass.next;
    if (code != 0)
        return code;
    if (const int error = vis_ConnectError(lib->connect))
        return vdm_odb_Fail(lib, error, "Elements");
    return CheckMemory(lib, "Elements", {st->elempart, st->elemlocal, st->sectgroup});
}

} // namespace

int vdm_odb_ImportMesh(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    odb_Assembly& assembly = odb.rootAssembly();
    if (const int code = MakeParts(lib, st, assembly))
        return code;
    if (vdm_odb_Progress(lib, "Nodes"))
        return -1;
    if (const int code = ImportNodes(lib, st, assembly))
        return code;
    ReadDisplayBodies(st, odb);
    if (vdm_odb_Progress(lib, "Elements"))
        return -1;
    if (const int code = ImportElements(lib, st, assembly))
        return code;
    if (lib->numnodes == 0 || lib->numelems == 0)
        return vdm_odb_Fail(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
    lib->numdof = 6;
    return 0;
}
