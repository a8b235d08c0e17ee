// The properties, groups and shell data of an ANSYS result file's model: components as node
// and element sets, shell sections as element properties, materials, the master and
// duplicate groups of cyclic models, the orientation and thickness of shells at their nodes,
// and the datasets of all of these.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/vdm_ANSLayers.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/vdm_ANSNumbers.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Reads the model's components, section layers and materials from positions in the geometry
// header, builds the master and duplicate groups of cyclic models, and works out each shell's
// per-node orientation and thickness as element data. Components are translated from file numbers
// to solution indices through vdm_ANSNumbers, and every group goes through EnterGroup into a
// number table and a name dictionary. Sections and materials are kept in the eprops and mprops
// tables under their ids, and an entry already held is reused. vdm_ANSLib_ElemSystems and
// vdm_ANSLib_ElemThickness size their ElementGeometry buffers by lib->maxelemnode, so they run
// only after ReadModel has finished the connectivity. vdm_ANSLib_DefPropDatasets turns each group
// into indices once, using the group's user int as the mark, and then writes the property
// datasets.
const int kZero[2] = {0, 0};
// Upper limit on the layers taken from one section record; the layer buffers of
// vdm_ANSLib_ReadSections are sized from it.
const int kMaxLayers = 4096;

// ---------------------------------------------------------------- components

// The name of a component: 32 characters, byte-reversed per word when the file says so,
// without leading and trailing blanks (a buffer of 257 characters).
void ComponentName(const int* words, int textrev, char* name)
{
    // The name is copied into a local buffer so the caller's words stay as they are; eight 4-byte
    // words make the 32 characters.
    char text[32];
    std::memcpy(text, words, 32);
    if (textrev)
        for (int k = 0; k < 8; ++k) {
            // Each 4-byte word is reversed in place: bytes 0, 1, 2, 3 become 3, 2, 1, 0, so the
            // word 'ABCD' reads 'DCBA'.
            std::swap(text[4 * k], text[4 * k + 3]);
            std::swap(text[4 * k + 1], text[4 * k + 2]);
        }
    // The length is passed explicitly because text carries no terminator.
    vdm_UtilTrimText(text, 32, name);
}

// Enters a group under its number and its name; false (the group ended, the failure
// reported) when the table cannot take it.
bool EnterGroup(vdm_ANSLib* lib, vsy_HashTable* table, vsy_Dictionary* names, int number, vis_IdTran* group)
{
    // vdm_ANSLib_Keep checks the insert by looking the key up again. On failure the group is ended
    // here, so the caller must not use it after a false return.
    if (!vdm_ANSLib_Keep(table, number, group)) {
        vis_IdTranEnd(group);
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Group table");
        return false;
    }
    // Through the dictionary, a lookup by name reaches the same object that the number table
    // holds.
    char name[81];
    vis_IdTranGetName(group, name);
    vsy_DictionaryInsert(names, name, group);
    return true;
}

// ---------------------------------------------------------------- shells

bool IsShell(vis_Connect* c, int e)
{
    // Association 0 holds the feature class that OneElement stores. Classes 2 and 3 are the ones
    // that Count tallies as shells.
    int feature = 0;
    vis_ConnectElemAssoc(c, 0, 1, &e, &feature);
    return feature == 2 || feature == 3;
}

// The system of a shell's positive system number; null for none (also for a number the
// table does not hold: such a shell has no system).
vis_CoordSys* ShellSystem(vdm_ANSLib* lib, int e)
{
    // Association 4 is the result system that OneElement stored, taken from word 4 of the
    // description or from vis_ANSElemResultSys.
    int number = 0;
    vis_ConnectElemAssoc(lib->connect, 4, 1, &e, &number);
    if (number <= 0)
        return nullptr;
    void* value = nullptr;
    vsy_HashTableLookup(lib->coordsys, number, &value);
    return static_cast<vis_CoordSys*>(value);
}

// One element's nodes and coordinates, in buffers of the largest element.
struct ElementGeometry
{
    // The topology of the loaded element: shape and the maxi, maxj and maxk orders from
    // vis_ConnectTopology, with n as its node count.
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
    int* nodes = nullptr;
    double* x = nullptr;
    // values holds three doubles per node for orientations or one per node for thickness. natural
    // holds each node's natural coordinates, and functions holds the shape functions at one point.
    double* values = nullptr;
    double* natural = nullptr;
    double* functions = nullptr;

    ~ElementGeometry()
    {
        vsy_Free(nodes);
        vsy_Free(x);
        vsy_Free(values);
        vsy_Free(natural);
        vsy_Free(functions);
    }
    bool allocate(int most)
    {
        // At least one slot is reserved, so an empty model still allocates. The 64-bit count keeps
        // 3 * m from overflowing int.
        const std::int64_t m = most > 0 ? most : 1;
        nodes = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        x = static_cast<double*>(vsy_MallocArray(3 * m, sizeof(double)));
        values = static_cast<double*>(vsy_MallocArray(3 * m, sizeof(double)));
        natural = static_cast<double*>(vsy_MallocArray(3 * m, sizeof(double)));
        functions = static_cast<double*>(vsy_MallocArray(m, sizeof(double)));
        // Buffers allocated before a failed one are still released by the destructor.
        return nodes && x && values && natural && functions;
    }
    // The nodes buffer must hold the element's node count, which allocate guarantees by sizing for
    // the model's largest element.
    void load(vis_Connect* c, int e)
    {
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNode(c, e, &n, nodes);
        vis_ConnectCoordsdv(c, n, nodes, x);
    }
};

// Element data of doubles at the element nodes, and the work buffers of the largest element;
// false (reported) when memory runs out.
bool Prepare(vdm_ANSLib* lib, vis_ElemDat* elemdat, int datatype, ElementGeometry& g)
{
    // The buffers are sized once by lib->maxelemnode, so the connectivity and that maximum must
    // already be set.
    if (!g.allocate(lib->maxelemnode)) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc element");
        return false;
    }
    // The element data are set up for lib->numelems elements, with values at the element nodes of
    // the given datatype and bound to the model's grid functions. vsy_ObjectError then reports a
    // failure of any of these calls in one check.
    vis_ElemDatPre(elemdat, 4);
    vis_ElemDatSetObject(elemdat, 2070, lib->gridfun);
    vis_ElemDatDef(elemdat, lib->numelems, 4, 1, datatype);
    if (const int code = vsy_ObjectError(elemdat)) {
        vdm_ANSLib_Stop(lib, code, "Element data");
        return false;
    }
    return true;
}

// The frame of a shell at a natural point in a coordinate system: the surface normal n, y
// along n x (local first axis), or n x (local second axis) when that vanishes, x = y x n.
void SystemFrame(vis_CoordSys* cs, ElementGeometry& g, const double point[2], double frame[9])
{
    // The point's global position is interpolated from the node coordinates with the 2-D shape
    // functions. The count is capped at g.n so the sum never reads past the element's nodes.
    double position[3] = {0, 0, 0};
    const int count = vis_ShapeFun2Ddv(1, g.shape, g.maxi, g.maxj, point, g.functions, nullptr);
    for (int k = 0; k < count && k < g.n; ++k)
        for (int c = 0; c < 3; ++c)
            position[c] += g.functions[k] * g.x[3 * k + c];
    double local[9];
    // local receives the system's axes at that position as three rows. Row 0 is the first axis and
    // row 1, at local + 3, is the second.
    vis_CoordSysGlobalToLocal(cs, position, local);
    double normal[3] = {0, 0, 1};
    vis_ShapeNormaldv(g.shape, g.maxi, g.maxj, g.x, point, normal);
    double y[3];
    vsy_VecCross(normal, local, y);
    // An exactly zero cross product means the normal is parallel to the first axis, for example
    // normal (0,0,1) with first axis (0,0,1); the second axis is used instead.
    if (y[0] == 0 && y[1] == 0 && y[2] == 0)
        vsy_VecCross(normal, local + 3, y);
    vsy_VecNormalize(y);
    double x[3];
    vsy_VecCross(y, normal, x);
    // frame holds x, y and the normal as rows 0, 1 and 2, the layout that vsy_RotMatToVec reads in
    // ElemSystems.
    for (int c = 0; c < 3; ++c) {
        frame[c] = x[c];
        frame[3 + c] = y[c];
        frame[6 + c] = normal[c];
    }
}

} // namespace

void vdm_ANSLib_ReadComponents(vdm_ANSLib* lib, int count, int size, const int* position)
{
    // Each component record is size + 1 words. A size below 9 leaves no room for the type word,
    // the 8 name words and at least one number.
    const std::int64_t words = static_cast<std::int64_t>(size) + 1;
    // Counts beyond the file's words are rejected before any buffer is sized by them.
    if (count <= 0 || size < 9 || words > lib->filewords || count > lib->filewords)
        return;
    if (!vdm_ANSLib_GrowBuffers(lib, words)) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc buffers");
        return;
    }
    // The components follow one another as consecutive records from this position.
    if (!vdm_ANSLib_Seek(lib, position, kZero))
        return;
    // Each translator is built on first use from the solution node or element ids, so a file with
    // only node components never builds the element one.
    vdm_ANSNumbers nodes, elems;
    bool nodesBuilt = false, elemsBuilt = false;
    for (int k = 0; k < count; ++k) {
        int n = 0;
        // When the record is shorter than 9 words, it is zeroed through word 8 so the type and
        // name are defined. n is the count actually read.
        if (!vdm_ANSLib_ReadInts(lib, lib->ibuf, words, 9, &n))
            return;
        const int* w = lib->ibuf;
        // A type word of 1 marks a node component; any other value is taken as an element
        // component.
        const bool isNode = w[0] == 1;
        vdm_ANSNumbers& numbers = isNode ? nodes : elems;
        bool& built = isNode ? nodesBuilt : elemsBuilt;
        if (!built) {
            if (!numbers.build(isNode ? lib->solnodeids : lib->solelemids)) {
                vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc components");
                return;
            }
            built = true;
        }
        vis_IdTran* group = vis_IdTranBegin();
        if (!group) {
            vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        char name[257];
        ComponentName(w + 1, lib->textrev, name);
        vis_IdTranSetName(group, name);
        // The callback adds each translated id to the group; its second argument is not used here.
        const auto add = [group](int id, int) { vis_IdTranAddId(group, id); };
        // A positive value is a number; a value -w after a positive u the numbers u + 1 .. w.
        int previous = 0;
        for (int m = 9; m < n; ++m) {
            // The guards keep previous + 1 and -v within int. For example, the words 5, -8 add 5
            // and then 6 through 8. The word -8 after -3, or after 9, adds nothing.
            const int v = w[m];
            if (v > 0)
                numbers.one(v, add);
            else if (previous > 0 && previous < INT_MAX && v > INT_MIN && -v > previous)
                numbers.range(previous + 1, -v, add);
            // previous takes every value, so a range must directly follow its starting number.
            previous = v;
        }
        // The translator is reset before the next component reuses it.
        numbers.reset();
        // Group numbers continue from the current totals, so components are numbered after any
        // groups already held.
        const bool held = isNode ? EnterGroup(lib, lib->nodegroups, lib->nodegroupnames, ++lib->numnodegroups, group)
                                 : EnterGroup(lib, lib->elemgroups, lib->elemgroupnames, ++lib->numelemgroups, group);
        // On failure EnterGroup has already ended the group and reported the error, so reading
        // stops.
        if (!held)
            return;
        if (!isNode)
            ++lib->numelemgroups;
    }
}

void vdm_ANSLib_ReadSections(vdm_ANSLib* lib, int count, const int* position, int* error)
{
    vdm_ANSLib_Progress(lib, "SEC");
    *error = 0;
    // error marks a format fault for the caller to report. A memory failure goes through
    // vdm_ANSLib_Stop instead and leaves error at 0.
    if (count > lib->filewords) {
        *error = 1;
        return;
    }
    // Section records are read into lib->dbuf with capacity lib->bufsize, which is at least count
    // after this call.
    if (!vdm_ANSLib_GrowBuffers(lib, count)) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc buffers");
        return;
    }
    // An index longer than the count does not fit its place.
    bool longer = false;
    // index[k] is the record position of section number k + 1, or 0 for an unused number. A sparse
    // index from release 21.1 is expanded by ReadIndex.
    int* index = vdm_ANSLib_ReadIndex(lib, position, kZero, count, &longer);
    if (!index)
        return;
    if (longer) {
        vsy_Free(index);
        *error = 1;
        return;
    }
    const int n = count;
    // Thickness and angles share one double buffer, and materials and points share one int buffer,
    // each split at kMaxLayers.
    double* layers = static_cast<double*>(vsy_MallocArray(4 * kMaxLayers, sizeof(double)));
    int* ints = static_cast<int*>(vsy_MallocArray(2 * kMaxLayers, sizeof(int)));
    if (!layers || !ints) {
        vsy_Free(index);
        vsy_Free(layers);
        vsy_Free(ints);
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc sections");
        return;
    }
    for (int k = 0; k < n; ++k) {
        int values = 0;
        // Positions are relative to the section table's own position, which is passed as the extra
        // base.
        const int at[2] = {index[k], 0};
        // Records that are unused or unreadable are skipped and the remaining sections still load.
        // At least 30 words are zeroed, so words 0 to 29 are always defined.
        if (index[k] == 0 || !vdm_ANSLib_Seek(lib, at, position) ||
            !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 30, &values))
            continue;
        const double* d = lib->dbuf;
        // Only records whose word 1 is 2 are taken, and word 0 must fit an int before it is cast
        // to the id.
        if (d[1] != 2 || !(d[0] >= INT_MIN && d[0] <= INT_MAX))
            continue;
        const int id = static_cast<int>(d[0]);
        void* value = nullptr;
        vsy_HashTableLookup(lib->eprops, id, &value);
        vis_EProp* eprop = static_cast<vis_EProp*>(value);
        // A new element property is kept in lib->eprops before use and ended if the table refuses
        // it. A property already held under the id is redefined in place.
        if (!eprop) {
            eprop = vis_EPropBegin();
            if (eprop && !vdm_ANSLib_Keep(lib->eprops, id, eprop)) {
                vis_EPropEnd(eprop);
                eprop = nullptr;
            }
            if (!eprop) {
                vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Element property");
                break;
            }
            vis_EPropSetId(eprop, id);
        }
        vis_EPropDef(eprop, 2);
        // Value 7 takes word 4 of the record. vdm_ANSLib_ElemThickness reads value 7 back as a
        // shell's thickness when no real constant set applies.
        vis_EPropSetValued(eprop, 7, d[4]);
        // The layers the record holds, at most 4096.
        const int held = values > 30 ? (values - 30) / 4 : 0;
        // Word 5 is the layer count, clamped to 0..4096 and then to the layers the record holds.
        // For example, 38 values hold (38 - 30) / 4 = 2 layers, so a count of 5 becomes 2. A NaN
        // count fails every test and gives 0.
        int nlayers = d[5] >= 0 && d[5] <= kMaxLayers ? static_cast<int>(d[5]) : d[5] > kMaxLayers ? kMaxLayers : 0;
        if (nlayers > held)
            nlayers = held;
        // Word 31, the first layer's material, must have a magnitude of at least 1; a NaN fails
        // both tests and no layers are set.
        if (nlayers <= 0 || !(d[31] >= 1 || d[31] <= -1))
            continue;
        double* thickness = layers;
        double* angles = layers + kMaxLayers;
        int* materials = ints;
        int* points = ints + kMaxLayers;
        for (int l = 0; l < nlayers; ++l) {
            // Each layer is four words starting at word 30: thickness, material, angle and the
            // points value.
            const double* layer = d + 30 + 4 * l;
            thickness[l] = layer[0];
            // A material or points word outside the int range, or NaN, becomes 0 instead of being
            // cast.
            materials[l] = layer[1] >= INT_MIN && layer[1] <= INT_MAX ? static_cast<int>(layer[1]) : 0;
            angles[l] = layer[2];
            points[l] = layer[3] >= INT_MIN && layer[3] <= INT_MAX ? static_cast<int>(layer[3]) : 0;
        }
        vdm_ANSLib_SetLayers(eprop, nlayers, thickness, materials, angles, points);
    }
    vsy_Free(index);
    vsy_Free(layers);
    vsy_Free(ints);
}

void vdm_ANSLib_ReadMaterials(vdm_ANSLib* lib, int count, int size, const int* position)
{
    vdm_ANSLib_Progress(lib, "MAT");
    // capacity is the size of the whole material index: count entries of size words each.
    const std::int64_t capacity = static_cast<std::int64_t>(count) * (size > 0 ? size : 0);
    // Before release 15.0, entries are 158 words each with 2 words after them. Later entries are
    // 159 words each, with 4 words before them and 1 after.
    const bool early = lib->release10 < 150;
    const std::int64_t expected = early ? 158 * static_cast<std::int64_t>(count) + 2
                                        : 159 * static_cast<std::int64_t>(count) + 5;
    if (count <= 0 || capacity <= 0 || capacity > lib->filewords || expected > capacity)
        return;
    int* index = static_cast<int*>(vsy_MallocArray(capacity, sizeof(int)));
    if (!index) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc materials");
        return;
    }
    int n = 0;
    // The index must be exactly the expected length. For example, 3 early materials need 158 * 3 +
    // 2 = 476 words.
    if (!vdm_ANSLib_Seek(lib, position, kZero) || !vdm_ANSLib_ReadInts(lib, index, capacity, 0, &n) ||
        n != expected) {
        vsy_Free(index);
        return;
    }
    for (int m = 1; m <= count; ++m) {
        const int* entries = index + (early ? 158 * static_cast<std::int64_t>(m - 1)
                                            : 159 * static_cast<std::int64_t>(m - 1) + 4);
        // A zero first word means material m is not defined.
        if (entries[0] == 0)
            continue;
        double value[14] = {};
        bool present[14] = {};
        // Word k - 1 of the entry is the position of property k (1..13), or 0 when absent. The
        // value taken is word 100 of that property's record.
        for (int k = 1; k <= 13; ++k) {
            present[k] = entries[k - 1] != 0;
            const int at[2] = {entries[k - 1], 0};
            int values = 0;
            // A property that is present but cannot be read keeps the value 0 while still counting
            // as present.
            if (present[k] && vdm_ANSLib_Seek(lib, at, position) &&
                vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 101, &values))
                value[k] = lib->dbuf[100];
        }
        void* old = nullptr;
        vsy_HashTableLookup(lib->mprops, m, &old);
        vis_MProp* mprop = static_cast<vis_MProp*>(old);
        if (!mprop) {
            mprop = vis_MPropBegin();
            if (mprop && !vdm_ANSLib_Keep(lib->mprops, m, mprop)) {
                vis_MPropEnd(mprop);
                mprop = nullptr;
            }
            if (!mprop) {
                vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Material");
                break;
            }
        }
        // The id is set even on a reused material, so it always matches its table key m.
        vis_MPropSetId(mprop, m);
        // Without properties 2 and 3 the material takes definition 0. Property 1 goes to value 1,
        // and properties 4, 7 and 10, when present, go to values 2, 3 and 4.
        if (!present[2] && !present[3]) {
            vis_MPropDef(mprop, 0);
            vis_MPropSetValued(mprop, 1, value[1]);
            const int isotropic[3][2] = {{2, 4}, {3, 7}, {4, 10}};
            for (const auto& t : isotropic)
                if (present[t[1]])
                    vis_MPropSetValued(mprop, t[0], value[t[1]]);
        } else {
            vis_MPropDef(mprop, 2);
            // Definition 2 takes the properties in triples: 1-3 as value 7, 4-6 as 8, 7-9 as 9 and
            // 10-12 as 10. A triple is set when any of its three is present, with absent members
            // at 0.
            for (int triple = 0; triple < 4; ++triple) {
                const int first = 1 + 3 * triple;
                if (present[first] || present[first + 1] || present[first + 2])
                    vis_MPropSetValuedv(mprop, 7 + triple, value + first);
            }
        }
        // Property 13 goes to value 0 under either definition.
        if (present[13])
            vis_MPropSetValued(mprop, 0, value[13]);
    }
    vsy_Free(index);
}

void vdm_ANSLib_CyclicGroups(vdm_ANSLib* lib)
{
    const int nelem = lib->numelems, nnode = lib->numnodes;
    struct Group
    {
        const char* name;
        bool elements;
    };
    const Group groups[4] = {
        {"Master elements", true}, {"Duplicate elements", true}, {"Master nodes", false}, {"Duplicate nodes", false}};
    for (const Group& g : groups) {
        vis_IdTran* group = vis_IdTranBegin();
        if (!group) {
            vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        vis_IdTranSetName(group, g.name);
        // User int 1 marks the group as already holding indices, so vdm_ANSLib_DefPropDatasets
        // does not translate it again.
        vis_IdTranSetUserInt(group, 1);
        const int n = g.elements ? nelem : nnode;
        vis_IdTranDef(group, n / 2);
        int k = 0;
        if (g.elements) {
            // Odd element indices are masters, even ones duplicates.
            const int parity = g.name[0] == 'M' ? 1 : 0;
            // Elements alternate by index parity. For example, 6 elements give masters 1, 3, 5 and
            // duplicates 2, 4, 6.
            for (int i = 1; i <= n; ++i)
                if (i % 2 == parity)
                    vis_IdTranSetId(group, ++k, i);
            if (!EnterGroup(lib, lib->elemgroups, lib->elemgroupnames, ++lib->numelemgroups, group))
                return;
        } else {
            const bool master = g.name[0] == 'M';
            // Nodes are split into halves instead: masters 1..n/2 and duplicates n/2+1..n. For
            // example, 10 nodes give 1-5 and 6-10.
            for (int i = master ? 1 : n / 2 + 1; i <= (master ? n / 2 : n); ++i)
                vis_IdTranSetId(group, ++k, i);
            if (!EnterGroup(lib, lib->nodegroups, lib->nodegroupnames, ++lib->numnodegroups, group))
                return;
        }
    }
}

void vdm_ANSLib_ElemSystems(vdm_ANSLib* lib, vis_ElemDat* elemdat, int* flag)
{
    *flag = 0;
    vis_Connect* c = lib->connect;
    const int nelem = lib->numelems;
    // Only shells that name a system of the table hold orientation data; without one the
    // data are not kept and need not be worked out.
    bool any = false;
    for (int e = 1; e <= nelem && !any; ++e)
        any = IsShell(c, e) && ShellSystem(lib, e);
    if (!any)
        return;
    ElementGeometry g;
    // VIS_VECTOR data: three values at each element node.
    if (!Prepare(lib, elemdat, VIS_VECTOR, g))
        return;
    for (int e = 1; e <= nelem; ++e) {
        if (!IsShell(c, e))
            continue;
        vis_CoordSys* cs = ShellSystem(lib, e);
        if (cs) {
            // For a shell with a system, association 4 is set to -19 and read back below as code.
            // flag 1 means the element data will be kept.
            vis_ConnectSetElemAssoc(c, 4, e, -19);
            *flag = 1;
        }
        int code = 0;
        // code is the shell's association 4 at this point, and it is passed to the direction
        // cosine routines.
        vis_ConnectElemAssoc(c, 4, 1, &e, &code);
        g.load(c, e);
        if (g.n <= 0)
            continue;
        vis_ShapeNatCoordsdv(g.shape, g.maxi, g.maxj, g.maxk, g.natural);
        double centre[3] = {0, 0, 0};
        vis_ShapeCenterdv(g.shape, centre);
        const double zeros[3] = {0, 0, 0};
        for (int j = 0; j < g.n; ++j) {
            // Elements with maxi 3 get a frame at each node's own natural coordinates. All other
            // elements use one frame at the centre for every node.
            const double* nat = g.maxi == 3 ? g.natural + 3 * j : centre;
            double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            if (g.shape == VIS_SHAPE_LINE)
                vis_DirCosLine(g.maxi, code, zeros, 0.0, g.x, nat[0], frame);
            else if (cs)
                SystemFrame(cs, g, nat, frame);
            else
                vis_DirCosElem(g.shape, g.maxi, g.maxj, code, zeros, 0.0, g.x, nat, frame);
            double rotation[3];
            // Each node's frame is stored as a rotation vector converted from radians to degrees,
            // three values per node.
            vsy_RotMatToVec(frame, rotation);
            for (int k = 0; k < 3; ++k)
                g.values[3 * j + k] = rotation[k] * (180.0 / 3.141592653589793);
        }
        vis_ElemDatSetDatadv(elemdat, e, 1, g.values);
    }
    // The data are kept in the element data table only when some shell had a system. Otherwise the
    // caller ends them.
    if (*flag && !vdm_ANSLib_Keep(lib->elemdata, VDM_ANSLIB_ELEMDAT_SYSTEMS, elemdat)) {
        *flag = 0;
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Element data table");
    }
}

void vdm_ANSLib_ElemThickness(vdm_ANSLib* lib)
{
    vis_Connect* c = lib->connect;
    const int nelem = lib->numelems;
    vis_ElemDat* elemdat = lib->elemdat[0];
    // lib->elemdat[0] is handed to the element data table, and the slot is cleared so that the
    // library no longer refers to it directly.
    if (!vdm_ANSLib_Keep(lib->elemdata, VDM_ANSLIB_ELEMDAT_THICKNESS, elemdat)) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Element data table");
        return;
    }
    lib->elemdat[0] = nullptr;
    ElementGeometry g;
    if (!Prepare(lib, elemdat, VIS_SCALAR, g))
        return;
    // previous and held cache the last real constant record read: its set number, and how many of
    // its first 8 words were copied.
    int previous = 0, held = 0;
    double record[8] = {};
    for (int e = 1; e <= nelem; ++e) {
        int property = 0;
        // Association 2 is the property number chosen by PropertyNumber, either a real constant
        // set or a section.
        vis_ConnectElemAssoc(c, 2, 1, &e, &property);
        if (property <= 0 || !IsShell(c, e))
            continue;
        vis_ConnectTopology(c, e, &g.shape, &g.maxi, &g.maxj, &g.maxk);
        vis_ConnectNumElemNode(c, e, &g.n);
        if (g.n <= 0)
            continue;
        // At most four corner thicknesses are taken, and never more than the element's nodes.
        int corners = 0;
        vis_ShapeNumCorn(g.shape, g.n, &corners);
        if (corners > g.n)
            corners = g.n;
        if (corners > 4)
            corners = 4;
        std::memset(g.values, 0, sizeof(double) * static_cast<std::size_t>(g.n));
        const int routine = lib->elemroutine[e - 1];
        // A property that names a held real constant set takes its thickness from that record.
        // Otherwise it is treated as a section, whose value 7 was set by ReadSections.
        if (property <= lib->numreals && lib->realindex[property - 1] != 0) {
            if (property != previous) {
                // The record is read once for a run of elements of the same set.
                held = 0;
                const int at[2] = {lib->realindex[property - 1], 0};
                int values = 0;
                if (vdm_ANSLib_Seek(lib, at, lib->realbase) &&
                    vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 0, &values)) {
                    held = values < 8 ? values : 8;
                    std::memcpy(record, lib->dbuf, sizeof(double) * static_cast<std::size_t>(held));
                }
                previous = property;
            }
            int from = -1;
            // For these routines the corner thicknesses start at word 0 of the record, and for
            // routine 163 at word 2; other routines take none. For example, routine 163 with 4
            // words held and 4 corners takes words 2 and 3 only.
            if (routine == 41 || routine == 43 || routine == 51 || routine == 61 || routine == 63 ||
                routine == 93 || routine == 143 || routine == 181 || routine == 281 || routine == 282)
                from = 0;
            else if (routine == 163)
                from = 2;
            for (int k = 0; from >= 0 && k < corners && from + k < held; ++k)
                g.values[k] = record[from + k];
        } else {
            void* value = nullptr;
            vsy_HashTableLookup(lib->eprops, property, &value);
            int set = 0;
            if (value)
                vis_EPropValueFlag(static_cast<vis_EProp*>(value), 7, &set);
            if (set == 1) {
                double thickness[4] = {};
                vis_EPropValueDouble(static_cast<vis_EProp*>(value), 7, thickness);
                g.values[0] = thickness[0];
            }
        }
        // Corners without a value of their own take the first corner's.
        for (int k = 1; k < corners; ++k)
            if (g.values[k] == 0)
                g.values[k] = g.values[0];
        // Quadratic elements (maxi 3) get their midside values from the corner values, giving one
        // value at every node.
        if (g.maxi == 3)
            vis_ShapeMidsidedv(g.shape, g.maxi, g.maxj, g.maxk, 1, g.values);
        vis_ElemDatSetDatadv(elemdat, e, 1, g.values);
    }
}

namespace {

// The element's routine, its own type and the type the routine map gives (for word 93).
struct ElemTypes
{
    int routine = 0;
    int feature = 0;
    const vdm_ANSLibType* own = nullptr;
    const vdm_ANSLibType* mapped = nullptr;
};

ElemTypes TypesOf(vdm_ANSLib* lib, int e)
{
    ElemTypes t;
    // Indices outside 1..numelems give an empty result with feature 0 and no types.
    if (e < 1 || e > lib->numelems)
        return t;
    t.routine = lib->elemroutine[e - 1];
    const int ref = lib->elemtype[e - 1];
    if (ref >= 1 && ref <= lib->numtypes)
        t.own = &lib->types[ref - 1];
    // routinemap, filled by ReadTypes, gives the last type number read for each routine, or 0 when
    // there is none.
    const int mapped = t.routine >= 1 && t.routine <= VDM_ANSLIB_ROUTINES ? lib->routinemap[t.routine - 1] : 0;
    if (mapped >= 1 && mapped <= lib->numtypes)
        t.mapped = &lib->types[mapped - 1];
    vis_ConnectElemAssoc(lib->connect, 0, 1, &e, &t.feature);
    return t;
}

// n / d, 0 for a divisor of 0 and for a quotient beyond the int range.
int Quotient(std::int64_t n, std::int64_t d)
{
    if (d == 0)
        return 0;
    const std::int64_t q = n / d;
    return q >= INT_MIN && q <= INT_MAX ? static_cast<int>(q) : 0;
}

bool Routine(int routine, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), routine) != set.end();
}

} // namespace

int vdm_ANSLib_SectionLayout(vdm_ANSLib* lib, int e, int w, std::int64_t length, int values, int* layers)
{
    *layers = 0;
    // The defaults, code 0 and count 1, are packed for elements that match no case below.
    int code = 0, count = 1;
    const ElemTypes t = TypesOf(lib, e);
    if (w != 0 && t.own) {
        // A positive w uses the record length. A negative w is itself the length, so w = -24 gives
        // L = 24.
        const std::int64_t L = w > 0 ? length : -static_cast<std::int64_t>(w);
        const std::int64_t t93 = t.mapped ? t.mapped->word93 : 0;
        const int k3 = t.own->keyopts[3], k8 = t.own->keyopts[8];
        const int r = t.routine;
        if (t.feature == 2) {
            code = 2;
            count = 2;
            *layers = 1;
        }
        if (Routine(r, {46, 91, 99, 181, 190, 191, 208, 209, 281, 282}) || ((r == 185 || r == 186) && k3 == 1)) {
            code = 2;
            count = 2;
            if (r == 91 || r == 99) {
                if (k8 == 1) {
                    // Layered elements divide the length into positions of word93 * values. For
                    // example, L 48, word93 4 and values 3 give count 4 and 2 layers.
                    count = Quotient(L, t93 * values);
                    *layers = count / 2;
                } else {
                    *layers = 1;
                }
            } else if (r == 181 || r == 281 || r == 282) {
                // A single position gives code 0 and one layer. Keyoption 8 equal to 2 gives three
                // positions per layer, so count 6 gives 2 layers with code 3.
                count = Quotient(L, t93 * values);
                if (count == 1) {
                    code = 0;
                    *layers = 1;
                } else if (k8 == 1) {
                    *layers = count / 2;
                } else if (k8 == 2) {
                    code = 3;
                    *layers = count / 3;
                } else {
                    *layers = 1;
                }
            } else if (r == 208 || r == 209) {
                *layers = 1;
            } else if (k8 == 1) {
                // The remaining layered routines divide by half of word 93. For example, word93 8,
                // values 3 and L 48 give 48 / 12 = 4 positions and 2 layers.
                count = Quotient(L, (t93 / 2) * values);
                *layers = count / 2;
            } else {
                *layers = 1;
            }
        }
        // Beams take a fixed count for routines 4, 44 and 16. Routines 188 and 189 divide the
        // length by 6 or 9, so L 36 with routine 189 gives 4.
        if (t.feature == 4)
            count = r == 4 || r == 44 ? 4 : r == 16 ? 8 : r == 188 ? Quotient(L, 6) : r == 189 ? Quotient(L, 9) : 1;
    }
    // A count outside 0..2^24-1, which includes the results of failed quotients, becomes 0 before
    // packing.
    if (count < 0 || count >= (1 << 24))
        count = 0;
    int packed = 0;
    vis_LayPosPack(code, count, &packed);
    return packed;
}

// Returns true exactly in the cases where vdm_ANSLib_SectionLayout takes count from the length
// through Quotient rather than using a constant.
bool vdm_ANSLib_SectionUsesLength(vdm_ANSLib* lib, int e)
{
    const ElemTypes t = TypesOf(lib, e);
    if (!t.own)
        return false;
    const int r = t.routine, k3 = t.own->keyopts[3], k8 = t.own->keyopts[8];
    if (Routine(r, {181, 281, 282}))
        return true;
    if (Routine(r, {91, 99, 46, 190, 191}) || ((r == 185 || r == 186) && k3 == 1))
        return k8 == 1;
    return t.feature == 4 && (r == 188 || r == 189);
}

int vdm_ANSLib_TempLayout(vdm_ANSLib* lib, int e, std::int64_t length)
{
    const ElemTypes t = TypesOf(lib, e);
    int layout = 0;
    // Feature 1 elements take layout 2 when the length exceeds word 62 of the mapped type, and 1
    // otherwise. Elements matching no case keep layout 0.
    if (t.feature == 1)
        layout = t.mapped && length > t.mapped->word62 ? 2 : 1;
    else if (t.feature == 2)
        layout = 2;
    else if (t.feature == 3)
        layout = 1;
    else if (Routine(t.routine, {3, 23, 54}))
        layout = 2;
    else if (t.routine == 4 || t.routine == 44)
        layout = 4;
    else if (Routine(t.routine, {24, 188, 189}))
        layout = 3;
    int packed = 0;
    vis_LayPosPack(0, layout, &packed);
    return packed;
}

int vdm_ANSLib_StateVarCount(vdm_ANSLib* lib, int e, std::int64_t length, int count)
{
    const ElemTypes t = TypesOf(lib, e);
    // Gives 0 when the element has no mapped type, because Quotient returns 0 for a divisor of 0.
    return Quotient(length, static_cast<std::int64_t>(count) * (t.mapped ? t.mapped->word93 : 0));
}

int vdm_ANSLib_DefPropDatasets(vdm_ANSLib* lib)
{
    // Groups of numbers become groups of indices.
    struct Kind
    {
        vsy_HashTable* table;
        vis_IdTran* ids;
        int id;
    };
    // Element and node groups, each with the id table used for translation and its dataset id.
    const Kind kinds[2] = {{lib->elemgroups, lib->elemids, 1019}, {lib->nodegroups, lib->nodeids, 1021}};
    for (const Kind& k : kinds) {
        int n = 0;
        vsy_HashTableCount(k.table, &n);
        if (n == 0)
            continue;
        // Only groups still holding numbers (user int 0) are translated and then marked 1, so
        // cyclic groups and groups already translated are left as they are.
        vsy_HashTableVisit(k.table, false, [&](int, void* value) {
            auto* group = static_cast<vis_IdTran*>(value);
            int indices = 0;
            vis_IdTranGetUserInt(group, &indices);
            if (indices == 0) {
                vdm_IdTranToIndex(group, k.ids);
                vis_IdTranSetUserInt(group, 1);
            }
        });
        vdm_LibraryDefSet(k.table, lib->library, k.id);
    }
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (lib->units)
        vdm_LibraryDefUnits(lib->units, lib->library);
    vdm_LibraryDefMProp(lib->mprops, lib->library);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    // vsy_ObjectError picks up a failure of any Def call above in one check. numdatasets is
    // updated only when all of them succeed.
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_ANSLib_Stop(lib, code, "Property datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}
