// The Tecplot writer: in write status the library writes a binary Tecplot file of version
// 112. WriteModel and WriteState keep the model and the result states in a scratch native
// file beside the output ("<output>.vdm"); Close writes the whole output from them and
// removes the scratch file. The elements form zones by part and shape; every saved state
// writes one set of zones, later states sharing the first state's coordinates and
// connectivity; every result component is one variable, passive in the zones of a state that
// lacks its result.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_EnumName.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

// One zone: the elements of one part and zone code, in ascending order, its name, and at
// Close its nodes (ascending) and, for polygon and polyhedron zones, its faces.
struct vdm_TecplotWriterZone
{
    // part * 10 + zone code, so key % 10 gives the zone code (ZoneType accepts codes 0..9) and one
    // hash entry holds each part and shape family.
    int key;
    // The part's name, otherwise "<code>d-<part>", or "<code>d" for part 0 or less.
    char name[VDM_TECPLOTLIB_NAME];
    // Global element numbers, appended by WriteModel in rising element order.
    vsy_IntVec* elems; // from index 1
    int numElems;
    // Global node numbers, filled by WriteHeader from the corner nodes of the zone's elements.
    int* nodes;        // numNodes, ascending
    int numNodes;
    // Faces: nodes as 0-based positions in the zone's node list.
    int numFaces;
    // The running total of face nodes, which is also the last value in faceOffsets.
    std::int64_t faceNodeTotal;
    vsy_IntVec* faceNodes;   // from index 1
    vsy_IntVec* faceOffsets; // from index 1: offsets, one more than faces
    // 1 means no element on that side; the writer outputs value - 2, so 1 becomes -1.
    vsy_IntVec* left;        // from index 1 (element positions, -1 none; stored + 2)
    vsy_IntVec* right;
};

// Writer state kept in lib->writer from OpenWrite to CloseWrite: WriteModel and WriteState fill
// it, and Close reads it back to write the file.
struct vdm_TecplotWriter
{
    // Saves the model and states into scratchFun and loads them back at Close.
    vdm_LMan* lman;
    vdm_DataFun* scratchFun;
    vdm_Library* scratchLib;
    vdm_NatLib* natLib;
    // The extra 8 bytes leave room for the ".vdm" suffix after a full-length output name.
    char scratchName[VDM_TECPLOTLIB_FILENAME + 8];
    vis_Model* model;
    // Visited in ascending key order, both when writing zone records and when writing zone data,
    // so zone positions agree between the two passes.
    vsy_HashTable* writerZones; // zone key -> vdm_TecplotWriterZone
    int numZones;
    int stateCount;
    vsy_Dictionary* stateDatasets; // base name -> (last dataset index + 1)
    // The ids are padded to width 8, so ascending text order matches numeric order for
    // non-negative ids.
    vsy_IntDict* stateKeys;        // "%8d %8d %8d" -> dataset index + 1
    // 0 means no interface element seen, 1 means the part's elements disagree, and spec + 2 means
    // every one agreed on spec.
    vsy_IntHash* bcCode;           // part id + 1 -> code
    // Three coordinates plus every component of every base.
    int numVars;
    // One flag per variable: 0 for node values, 1 for element values.
    int* varCellCentred;
    int numNodes, numElems, dimension;
    std::FILE* out;
    // Sticky: once set, Bytes writes nothing more, and Close reports a file error.
    int ierr; // a write of the output failed
};

namespace {

const char* const kClose = "vdm_TecplotLibClose";

// Records the code on the library and returns it, so callers can write `return Fail(...)`.
int Fail(vdm_TecplotLib* lib, const char* name, int code, const char* detail)
{
    lib->errorCode = code;
    vsy_ErrorReport(name, code, detail);
    return code;
}

// ---------------------------------------------------------------- output records

void Bytes(vdm_TecplotWriter* w, const void* p, std::size_t n)
{
    // Skipping writes after the first failure keeps one error and avoids further partial output.
    if (!w->ierr && n > 0 && std::fwrite(p, 1, n, w->out) != n)
        w->ierr = 1;
}
// Values go out in host byte order, as they lie in memory.
void Int(vdm_TecplotWriter* w, std::int32_t v) { Bytes(w, &v, 4); }
void Float(vdm_TecplotWriter* w, float v) { Bytes(w, &v, 4); }
void Double(vdm_TecplotWriter* w, double v) { Bytes(w, &v, 8); }
// Each character becomes one 32-bit int, followed by a 0 int, so "ab" writes three ints.
void String(vdm_TecplotWriter* w, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        Int(w, *p);
    Int(w, 0);
}

// Zone code of a kit shape; Tecplot zone type of a zone code.
int ZoneCode(int shape)
{
    if (shape == VIS_SHAPE_POINT)
        return VIS_SHAPE_LINE;
    // Pyramids and wedges join hex zones, written as hexes with repeated corners.
    if (shape == VIS_SHAPE_PYR || shape == VIS_SHAPE_WED)
        return VIS_SHAPE_HEX;
    return shape;
}

int ZoneType(int code)
{
    static const int types[10] = {1, 1, 2, 3, 4, 5, 5, 5, 6, 7};
    // Codes outside the table fall back to the first entry.
    return code >= 0 && code <= 9 ? types[code] : 1;
}

void EndZone(void* object)
{
    auto* z = static_cast<vdm_TecplotWriterZone*>(object);
    // Face vectors exist only for polygon and polyhedron zones, so the others are null and
    // skipped.
    for (vsy_IntVec* v : {z->elems, z->faceNodes, z->faceOffsets, z->left, z->right})
        if (v)
            vsy_IntVecEnd(v);
    vsy_Free(z->nodes);
    vsy_Free(z);
}

// The datasets of stateDatasets in iteration order: base name and dataset index.
struct Base
{
    const char* name;
    vdm_Dataset* dataset;
    int numComp;
    int cellCentred;
};

// Returns the count, or -1 when allocation fails; n + 1 keeps the allocation non-empty when there
// are no results.
int Bases(vdm_TecplotWriter* w, Base** out)
{
    int n = 0;
    vsy_DictionaryCount(w->stateDatasets, &n);
    *out = static_cast<Base*>(vsy_MallocArray(n + 1, sizeof(Base)));
    if (!*out)
        return -1;
    int k = 0;
    vsy_DictionaryVisit(w->stateDatasets, [&](const char* name, void* value) {
        Base& b = (*out)[k++];
        b.name = name;
        b.dataset = nullptr;
        // The dictionary stores the index plus 1, so a stored value is never 0.
        const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(value)) - 1;
        vdm_LibraryGetDataset(w->scratchLib, index, &b.dataset);
        char dsname[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(b.dataset, dsname, &length, &rows, &columns, &type);
        // The row count is the component count, at least 1.
        b.numComp = rows > 0 ? rows : 1;
        int enttype = 0, subtype = 0;
        vdm_DatasetGetEntType(b.dataset, &enttype, &subtype);
        // Entity type 1 gives node values; every other entity type is written per element.
        b.cellCentred = enttype == 1 ? 0 : 1;
    });
    return n;
}

vdm_Attribute* Attribute(vdm_Dataset* ds, const char* name)
{
    if (!ds)
        return nullptr;
    int index = -1, count = 0;
    // The first attribute with this name is used.
    vdm_DatasetSearchAttribute(ds, name, 1, &index, &count);
    vdm_Attribute* a = nullptr;
    if (count > 0)
        vdm_DatasetGetAttribute(ds, index, &a);
    return a;
}

// The first value of a float or double attribute (0 for other types).
double AttributeNumber(vdm_Attribute* a)
{
    char aname[VDM_DATASET_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(a, aname, &length, &type);
    if (length < 1)
        return 0;
    if (type == SYS_FLOAT) {
        // The whole attribute is read because the get call fills every value, and only the first
        // is kept.
        float* v = static_cast<float*>(vsy_MallocArray(length, sizeof(float)));
        if (!v)
            return 0;
        vdm_AttributeGetValue(a, v);
        const double x = v[0];
        vsy_Free(v);
        return x;
    }
    if (type == SYS_DOUBLE) {
        double* v = static_cast<double*>(vsy_MallocArray(length, sizeof(double)));
        if (!v)
            return 0;
        vdm_AttributeGetValue(a, v);
        const double x = v[0];
        vsy_Free(v);
        return x;
    }
    return 0;
}

// An attribute's value as text ("%d", "%e" or the text); false without the attribute.
bool AttributeText(vdm_Dataset* ds, const char* name, char* text, std::size_t size)
{
    vdm_Attribute* a = Attribute(ds, name);
    if (!a)
        return false;
    char aname[VDM_DATASET_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(a, aname, &length, &type);
    if (type == SYS_HOLLERITH) {
        char buffer[VDM_DATASET_NAME * 4] = {};
        vdm_AttributeString(a, buffer);
        std::snprintf(text, size, "%s", buffer);
    } else if (type == SYS_INTEGER) {
        // At least one int is allocated and v[0] is zeroed, so an empty attribute prints 0.
        int* v = static_cast<int*>(vsy_MallocArray(length > 0 ? length : 1, sizeof(int)));
        if (!v)
            return false;
        v[0] = 0;
        vdm_AttributeGetValue(a, v);
        std::snprintf(text, size, "%d", v[0]);
        vsy_Free(v);
    } else {
        std::snprintf(text, size, "%e", AttributeNumber(a));
    }
    return true;
}

// The component labels of a data type.
const char* ComponentLabel(int datatype, int c, char* buffer)
{
    static const char* const vec[] = {"x", "y", "z"};
    static const char* const ten[] = {"xx", "yy", "zz", "xy", "yz", "zx"};
    static const char* const gen[] = {"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"};
    static const char* const six[] = {"tx", "ty", "tz", "rx", "ry", "rz"};
    switch (datatype) {
    case VIS_VECTOR: return c < 3 ? vec[c] : "";
    case VIS_TENSOR: return c < 6 ? ten[c] : "";
    case VIS_GENERALTENSOR: return c < 9 ? gen[c] : "";
    case VIS_SIXDOF: return c < 6 ? six[c] : "";
    default: std::snprintf(buffer, 16, "s%d", c + 1); return buffer;
    }
}

// The dataset of a base name at a state ("%s:%d:%d", "%s:%d", the base); -1 when missing.
int Find(vdm_TecplotWriter* w, const char* base, int i, int j)
{
    char name[VDM_DATASET_NAME * 2];
    // Ids 0, 0 give the bare base; base "D" with ids 2, 0 gives "D:2", and with 2, 1 gives
    // "D:2:1".
    if (i == 0 && j == 0)
        std::snprintf(name, sizeof name, "%s", base);
    else if (j == 0)
        std::snprintf(name, sizeof name, "%s:%-d", base, i);
    else
        std::snprintf(name, sizeof name, "%s:%-d:%-d", base, i, j);
    int index = -1, count = 0;
    vdm_LibrarySearch(w->scratchLib, name, 1, &index, &count);
    return count > 0 ? index : -1;
}

// ---------------------------------------------------------------- faces

// Face table of one zone: faces keyed by their sorted node list.
struct Faces
{
    // The lookup yields 0 for an absent key, which is why face numbers start at 1.
    vsy_Dictionary* keys = nullptr; // key text -> face number + 1
    // Ends the dictionary on every return from ZoneFaces, including the error returns.
    ~Faces()
    {
        if (keys)
            vsy_DictionaryEnd(keys);
    }
};

// Adds one face or edge of element `element` (0-based within the zone) to the zone, or records the
// element on the free side of an existing one. Returns false on a container error, and sets bad
// when a face already has elements on both sides. Requires n <= VIS_CONNECT_MAXPOLYNODES and local
// to map global nodes to 1-based zone positions.
bool AddFace(vdm_TecplotWriterZone* z, Faces& f, const int* nodes, int n, const int* local, int element, bool edge,
             int* bad)
{
    // The key: the nodes sorted ascending (an edge's two nodes), with a rising count for
    // edges already taken on the side wanted.
    int sorted[VIS_CONNECT_MAXPOLYNODES];
    for (int i = 0; i < n; ++i)
        sorted[i] = nodes[i];
    // Insertion sort, since faces have few nodes.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j)
            std::swap(sorted[j], sorted[j - 1]);
    bool leftSide;
    if (edge) {
        // An edge goes on the left when its element runs it from the lower node to the higher.
        leftSide = nodes[0] < nodes[1];
    } else {
        // The face runs lowest, second, third in the element's own order: the left element.
        int p0 = 0, p1 = 0, p2 = 0;
        for (int i = 0; i < n; ++i) {
            if (nodes[i] == sorted[0])
                p0 = i;
            if (nodes[i] == sorted[1])
                p1 = i;
            // With n of 2, the third index falls back to the last node.
            if (nodes[i] == sorted[2 < n ? 2 : n - 1])
                p2 = i;
        }
        // The cyclic distance from a to b. For nodes {5,2,9,4}, the sorted nodes are 2,4,5,9 at
        // positions 1,3,0, and ahead(1,3) = 2 < ahead(1,0) = 3, so the element is on the left.
        const auto ahead = [n](int a, int b) { return (b - a + n) % n; };
        leftSide = ahead(p0, p1) < ahead(p0, p2);
    }
    // Room for 12 characters per node plus the edge counter.
    char key[VIS_CONNECT_MAXPOLYNODES * 12 + 16];
    // Only edges go past k = 0: when an edge key already has both sides taken, the next key "#1",
    // "#2" and so on makes a new face.
    for (int k = 0;; ++k) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at += static_cast<std::size_t>(std::snprintf(key + at, sizeof key - at, "%d ", sorted[i]));
        if (edge)
            std::snprintf(key + at, sizeof key - at, "#%d", k);
        void* value = nullptr;
        vsy_DictionaryLookup(f.keys, key, &value);
        const int face = static_cast<int>(reinterpret_cast<std::intptr_t>(value));
        if (face == 0) {
            const int number = ++z->numFaces;
            vsy_DictionaryInsert(f.keys, key, reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
            // Written in the lowest node's cyclic order, or as the edge (min, max).
            int start = 0;
            for (int i = 0; i < n; ++i)
                if (nodes[i] == sorted[0])
                    start = i;
            // Faces are stored in the orientation of their left element: forward from the lowest
            // node when this element is on the left, otherwise reversed.
            const bool forward = edge || leftSide;
            for (int i = 0; i < n; ++i) {
                // For {5,2,9,4} with start 1 going forward, this writes 2,9,4,5; going backward it
                // would write 2,5,4,9.
                const int node = edge ? sorted[i] : nodes[(start + (forward ? i : n - i)) % n];
                // local holds 1-based positions, so this stores 0-based positions.
                vsy_IntVecAppend(z->faceNodes, local[node] - 1);
            }
            z->faceNodeTotal += n;
            // One offset per face after the leading 0, so face f's nodes run from offsets[f-1] to
            // offsets[f].
            vsy_IntVecAppend(z->faceOffsets, static_cast<int>(z->faceNodeTotal));
            // The other side starts as 1 (none) until a second element claims it.
            vsy_IntVecSet(z->left, number, leftSide ? element + 2 : 1);
            vsy_IntVecSet(z->right, number, leftSide ? 1 : element + 2);
            // Container errors are read only here, after all appends to the new face.
            return vsy_ObjectError(f.keys) == 0 && vsy_ObjectError(z->faceNodes) == 0 &&
                   vsy_ObjectError(z->left) == 0 && vsy_ObjectError(z->right) == 0;
        }
        int side = 0;
        vsy_IntVecGet(leftSide ? z->left : z->right, face, &side);
        // 0 or 1: nothing on that side yet, so this element takes it.
        if (side <= 1) {
            vsy_IntVecSet(leftSide ? z->left : z->right, face, element + 2);
            return true;
        }
        if (!edge) {
            *bad = 1;
            return true;
        }
    }
}

// The faces of a polygon or polyhedron zone: 0, or the code after the report.
int ZoneFaces(vdm_TecplotLib* lib, vis_Connect* c, vdm_TecplotWriterZone* z, const int* local)
{
    // Builds the face table of a polygon or polyhedron zone: polygons contribute edges, and
    // polyhedra contribute faces.
    const int memory = SYS_ERROR_MEMORY;
    z->faceNodes = vsy_IntVecBegin();
    z->faceOffsets = vsy_IntVecBegin();
    z->left = vsy_IntVecBegin();
    z->right = vsy_IntVecBegin();
    Faces f;
    f.keys = vsy_DictionaryBegin();
    if (!z->faceNodes || !z->faceOffsets || !z->left || !z->right || !f.keys)
        return Fail(lib, kClose, memory, "Creation Failure");
    // The leading offset 0 makes faceOffsets one entry longer than the number of faces.
    vsy_IntVecAppend(z->faceOffsets, 0);
    const int* elems = vsy_IntVecPtr(z->elems);
    const bool polygon = z->key % 10 == VIS_SHAPE_POLYGON;
    for (int k = 0; k < z->numElems; ++k) {
        int n = 0;
        int* nodes = nullptr;
        vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
        int bad = 0;
        if (polygon) {
            // Each consecutive node pair of a polygon is an edge, giving n - 1 edges for n nodes.
            for (int i = 0; i + 1 < n; ++i)
                if (!AddFace(z, f, nodes + i, 2, local, k, true, &bad))
                    return Fail(lib, kClose, memory, "Creation Failure");
            continue;
        }
        // A polyhedron's node list holds its faces one after another, each closed by repeating its
        // first node: {1,2,3,1,1,3,4,1} gives the faces 1,2,3 and 1,3,4.
        for (int at = 0; at < n;) {
            int end = at + 1;
            while (end < n && nodes[end] != nodes[at])
                ++end;
            // Runs of fewer than 3 nodes form no face and are skipped.
            if (end - at >= 3 && !AddFace(z, f, nodes + at, end - at, local, k, false, &bad))
                return Fail(lib, kClose, memory, "Creation Failure");
            if (bad) {
                // The face's three lowest nodes name it.
                int s[3] = {INT_MAX, INT_MAX, INT_MAX};
                for (int i = at; i < end; ++i) {
                    int v = nodes[i];
                    for (int j = 0; j < 3; ++j)
                        if (v < s[j])
                            std::swap(v, s[j]);
                }
                char text[96];
                std::snprintf(text, sizeof text, "Invalid adjacent elements on face [%d-%d-%d]", s[0], s[1], s[2]);
                return Fail(lib, kClose, SYS_ERROR_OPERATION, text);
            }
            // Steps past the closing repeat of the face's first node.
            at = end + 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- header and data

struct StateRef
{
    // The dataset's index in the scratch library; i and j are the first two ids of its state key.
    int index; // scratch dataset
    int i, j;
};

// Writes the header section, sets numVars and varCellCentred, loads the model back, and gives each
// zone its nodes and faces. WriteData depends on all of these, so this must run first.
int WriteHeader(vdm_TecplotLib* lib, vdm_TecplotWriter* w, Base* bases, int numBases, StateRef* states,
                int numStates)
{
    Int(w, 0);
    String(w, "Tecplot Export");
    w->numVars = 3;
    for (int b = 0; b < numBases; ++b)
        w->numVars += bases[b].numComp;
    // The count goes out before any variable name.
    Int(w, w->numVars);
    w->varCellCentred = static_cast<int*>(vsy_MallocArray(w->numVars, sizeof(int)));
    if (!w->varCellCentred)
        return Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
    String(w, "CoordinateX");
    String(w, "CoordinateY");
    String(w, "CoordinateZ");
    int v = 0;
    for (; v < 3; ++v)
        w->varCellCentred[v] = 0;
    for (int b = 0; b < numBases; ++b) {
        char contents[VDM_DATASET_NAME * 4] = "", complex[VDM_DATASET_NAME * 4] = "", dtype[VDM_ATTRIBUTE_VALUE] = "";
        AttributeText(bases[b].dataset, "Contents", contents, sizeof contents);
        const bool isComplex = AttributeText(bases[b].dataset, "Complex", complex, sizeof complex);
        int datatype = VIS_SCALAR;
        vdm_DatasetGetDataType(bases[b].dataset, dtype, &datatype);
        // Each variable name is the dataset's Contents, then its Complex text if that attribute
        // exists, then a component label for non-scalar data.
        for (int c = 0; c < bases[b].numComp; ++c, ++v) {
            w->varCellCentred[v] = bases[b].cellCentred;
            char name[VDM_DATASET_NAME * 12], label[16];
            std::snprintf(name, sizeof name, "%s", contents);
            if (isComplex) {
                std::strncat(name, " ", sizeof name - std::strlen(name) - 1);
                std::strncat(name, complex, sizeof name - std::strlen(name) - 1);
            }
            if (datatype != VIS_SCALAR) {
                std::strncat(name, " ", sizeof name - std::strlen(name) - 1);
                std::strncat(name, ComponentLabel(datatype, c, label), sizeof name - std::strlen(name) - 1);
            }
            String(w, name);
        }
    }

    // The model back from the scratch file, and the zones' nodes and faces.
    w->model = vis_ModelBegin();
    if (!w->model)
        return Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
    // Zones were built from the model given to WriteModel; the model reloaded here must number
    // elements and nodes the same way.
    vdm_LManLoadModel(w->lman, w->model);
    if (const int code = vsy_ObjectError(w->lman))
        return Fail(lib, kClose, code, "Model");
    void* object = nullptr;
    vis_ModelGetObject(w->model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    if (!c)
        return Fail(lib, kClose, SYS_ERROR_NULLOBJECT, "Connect object");
    // Indexed by global node, 1..numNodes: 0 means not in the zone, -1 means seen in it, and after
    // the scan the node's 1-based position in the zone.
    int* local = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(w->numNodes) + 1, sizeof(int)));
    if (!local)
        return Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
    std::memset(local, 0, (static_cast<std::size_t>(w->numNodes) + 1) * sizeof(int));
    int code = 0;
    vsy_HashTableVisit(w->writerZones, true, [&](int, void* value) {
        auto* z = static_cast<vdm_TecplotWriterZone*>(value);
        const int* elems = vsy_IntVecPtr(z->elems);
        int count = 0;
        for (int k = 0; k < z->numElems; ++k) {
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
            int* nodes = nullptr;
            vis_ConnectTopology(c, elems[k], &shape, &maxi, &maxj, &maxk);
            vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
            int ncorn = 0;
            int corners[VIS_CONNECT_MAXPOLYNODES];
            const bool poly = shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON;
            // Polygons and polyhedra use every node; other shapes use only their corner nodes, so
            // midside nodes never enter a zone.
            if (poly) {
                ncorn = n;
                for (int i = 0; i < n; ++i)
                    corners[i] = i;
            } else {
                vis_ShapeNumCorn(shape, maxi, &ncorn);
                vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
            }
            for (int i = 0; i < ncorn; ++i) {
                const int at = corners[i];
                // A corner index outside the element's node list reads as node 0 and fails the
                // check below.
                const int node = at >= 0 && at < n ? nodes[at] : 0;
                if (node < 1 || node > w->numNodes) {
                    char text[96];
                    std::snprintf(text, sizeof text, "Invalid node in element= %d, ix[%d]= %d", elems[k], i + 1, node);
                    code = Fail(lib, kClose, SYS_ERROR_OPERATION, text);
                    // Returning false stops the visit, and code carries the error out.
                    return false;
                }
                if (!local[node]) {
                    local[node] = -1;
                    ++count;
                }
            }
        }
        z->nodes = static_cast<int*>(vsy_MallocArray(count + 1, sizeof(int)));
        if (!z->nodes) {
            code = Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
            return false;
        }
        z->numNodes = 0;
        // Scanning all global nodes yields each zone's node list in ascending order, which the
        // binary search in WriteData needs.
        for (int n = 1; n <= w->numNodes; ++n)
            if (local[n]) {
                z->nodes[z->numNodes++] = n;
                // The position is 1-based here, so 0 still means absent while ZoneFaces reads it.
                local[n] = z->numNodes;
            }
        const int zc = z->key % 10;
        if (zc == VIS_SHAPE_POLYGON || zc == VIS_SHAPE_POLYHEDRON)
            code = ZoneFaces(lib, c, z, local);
        // Clearing only this zone's nodes leaves local all zero for the next zone.
        for (int k = 0; k < z->numNodes; ++k)
            local[z->nodes[k]] = 0;
        return code == 0;
    });
    vsy_Free(local);
    if (code)
        return code;

    // Zone records.
    vsy_IntHash* strands = vsy_IntHashBegin(); // time bits -> zones written with that time
    if (!strands)
        return Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
    // Without saved states, one set of zones is still written, with time 0 and no results.
    const int rounds = numStates > 0 ? numStates : 1;
    for (int s = 0; s < rounds; ++s) {
        vdm_Dataset* ds = nullptr;
        if (numStates > 0)
            vdm_LibraryGetDataset(w->scratchLib, states[s].index, &ds);
        double time = 0;
        if (vdm_Attribute* a = Attribute(ds, "Time"))
            time = AttributeNumber(a);
        // Zones of equal times count up their strand ids (the time's float bits as the key).
        const float single = static_cast<float>(time);
        int bits = 0;
        std::memcpy(&bits, &single, 4);
        vsy_HashTableVisit(w->writerZones, true, [&](int, void* value) {
            auto* z = static_cast<vdm_TecplotWriterZone*>(value);
            Float(w, 299.0f);
            char name[VDM_TECPLOTLIB_NAME + 48];
            // Step and increment go into the zone name unless there is a single state whose ids
            // are 0, 0.
            if (numStates > 0 && (numStates > 1 || states[s].i != 0 || states[s].j != 0))
                std::snprintf(name, sizeof name, "%s Step %d Incr %d", z->name, states[s].i, states[s].j);
            else
                std::snprintf(name, sizeof name, "%s", z->name);
            String(w, name);
            Int(w, -1);
            int strand = 0;
            vsy_IntHashLookup(strands, bits, &strand);
            vsy_IntHashInsert(strands, bits, strand + 1);
            Int(w, strand);
            Double(w, time);
            Int(w, -1);
            const int zc = z->key % 10;
            Int(w, ZoneType(zc));
            Int(w, 1);
            // One flag per variable, in variable order, from varCellCentred.
            for (int v = 0; v < w->numVars; ++v)
                Int(w, w->varCellCentred[v]);
            Int(w, 0);
            Int(w, 0);
            Int(w, z->numNodes);
            // Polygon and polyhedron zones carry their face count and face node total.
            if (zc == VIS_SHAPE_POLYGON || zc == VIS_SHAPE_POLYHEDRON) {
                Int(w, z->numFaces);
                Int(w, static_cast<std::int32_t>(z->faceNodeTotal));
                Int(w, 0);
                Int(w, 0);
            }
            Int(w, z->numElems);
            Int(w, 0);
            Int(w, 0);
            Int(w, 0);
            if (numStates > 0) {
                // Only items present as attributes on the state's first saved dataset are written,
                // each as a name and a text value.
                for (const char* item : {"LoadFactor", "Frequency", "Eigenvalue", "Time", "TimeStep", "Title", "Subtitle"}) {
                    char text[VDM_DATASET_NAME * 4];
                    if (!AttributeText(ds, item, text, sizeof text))
                        continue;
                    Int(w, 1);
                    String(w, item);
                    Int(w, 0);
                    String(w, text);
                }
                // A zone of interface elements carries its part's boundary condition.
                const int first = vsy_IntVecPtr(z->elems)[0];
                int fea = 0, part = 0, bc = 0;
                vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &first, &fea);
                vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &first, &part);
                vsy_IntHashLookup(w->bcCode, part + 1, &bc);
                // Only a part whose interface elements all agreed gets the condition; 0 (none) and
                // 1 (mixed) are skipped.
                if (fea == 14 && bc > 2) {
                    const char* bcname = vsy_EnumName(23, bc - 2);
                    Int(w, 1);
                    String(w, "Common.BoundaryCondition");
                    Int(w, 0);
                    String(w, bcname ? bcname : "");
                }
            }
            Int(w, 0);
        });
    }
    vsy_IntHashEnd(strands);
    // Written once, after every zone record.
    Float(w, 357.0f);
    return 0;
}

// Writes one data section per zone and state, in the same zone order as WriteHeader. The first
// state writes coordinates and connectivity; later states share them from the first state's zones.
int WriteData(vdm_TecplotLib* lib, vdm_TecplotWriter* w, Base* bases, int numBases, StateRef* states, int numStates)
{
    void* object = nullptr;
    vis_ModelGetObject(w->model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    void* gridfun = nullptr;
    vis_ModelGetObject(w->model, VIS_OBJ_GRIDFUN, &gridfun);
    // One float per node or element of the whole model, enough for any zone's block.
    const int most = (w->numNodes > w->numElems ? w->numNodes : w->numElems) + 1;
    float* values = static_cast<float*>(vsy_MallocArray(most, sizeof(float)));
    // all holds up to 9 values per entity, the row stride of one result.
    float* all = static_cast<float*>(vsy_MallocArray(static_cast<std::int64_t>(most) * 9, sizeof(float)));
    int* found = static_cast<int*>(vsy_MallocArray(numBases + 1, sizeof(int)));
    vis_State** loaded = static_cast<vis_State**>(vsy_MallocArray(numBases + 1, sizeof(vis_State*)));
    int code = 0;
    if (!values || !all || !found || !loaded)
        code = Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
    const int rounds = numStates > 0 ? numStates : 1;
    for (int s = 0; s < rounds && !code; ++s) {
        // The results of this state, loaded once for all its zones.
        for (int b = 0; b < numBases; ++b) {
            loaded[b] = nullptr;
            // Without states nothing is found, so every result variable is passive.
            found[b] = numStates > 0 ? Find(w, bases[b].name, states[s].i, states[s].j) : -1;
            if (found[b] < 0)
                continue;
            vdm_Dataset* ds = nullptr;
            vdm_LibraryGetDataset(w->scratchLib, found[b], &ds);
            char name[VDM_DATASET_NAME];
            vdm_DatasetGetName(ds, name);
            int enttype = 0, subtype = 0;
            vdm_DatasetGetEntType(ds, &enttype, &subtype);
            vis_RProp* rprop = vis_RPropBegin();
            vis_State* state = vis_StateBegin();
            if (!rprop || !state) {
                code = Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
                break;
            }
            // The loaded state uses the model's grid function for its entities.
            vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
            vis_RPropDef(rprop, enttype, 0);
            vis_RPropSetDatasetName(rprop, name);
            vdm_LManLoadState(w->lman, state, rprop);
            vis_RPropEnd(rprop);
            // A dataset that fails to load is treated as missing: its variables become passive in
            // this state.
            if (vsy_ObjectError(w->lman)) {
                vis_StateEnd(state);
                found[b] = -1;
                continue;
            }
            loaded[b] = state;
        }
        // The zone's 0-based position in the visit. In the first state it is also the zone's index
        // in the file, so later states share coordinates and connectivity from zone t.
        int t = 0;
        vsy_HashTableVisit(w->writerZones, true, [&](int, void* value) {
            if (code)
                return false;
            auto* z = static_cast<vdm_TecplotWriterZone*>(value);
            Float(w, 299.0f);
            for (int v = 0; v < w->numVars; ++v)
                Int(w, 1);
            // Passive variables: those of the results this state lacks.
            bool missing = false;
            // Passive flags are written only when at least one result is missing from this state.
            for (int b = 0; b < numBases; ++b)
                missing = missing || loaded[b] == nullptr;
            if (!missing) {
                Int(w, 0);
            } else {
                Int(w, 1);
                for (int v = 0; v < 3; ++v)
                    Int(w, 0);
                for (int b = 0; b < numBases; ++b)
                    for (int k = 0; k < bases[b].numComp; ++k)
                        Int(w, loaded[b] ? 0 : 1);
            }
            if (s > 0) {
                Int(w, 1);
                for (int v = 0; v < w->numVars; ++v)
                    Int(w, v < 3 ? t : -1);
            } else {
                Int(w, 0);
            }
            // Connectivity is written in the first state and shared from zone t afterwards.
            Int(w, s == 0 ? -1 : t);
            // Room for the minimum and maximum of the variables written here.
            int written = (s == 0 ? 3 : 0);
            for (int b = 0; b < numBases; ++b)
                if (loaded[b])
                    written += bases[b].numComp;
            // Zeros reserve room for each written variable's minimum and maximum, which are only
            // known after the values, and are filled in by seeking back.
            const long room = std::ftell(w->out);
            for (int k = 0; k < 2 * written; ++k)
                Double(w, 0.0);
            double* range = static_cast<double*>(vsy_MallocArray(2 * written + 2, sizeof(double)));
            if (!range) {
                code = Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
                return false;
            }
            int r = 0;
            const auto block = [&](int n) {
                // min and max of values[0..n); an empty zone gives 0 and 0.
                double lo = 0, hi = 0;
                for (int k = 0; k < n; ++k) {
                    if (k == 0 || values[k] < lo)
                        lo = values[k];
                    if (k == 0 || values[k] > hi)
                        hi = values[k];
                }
                range[r++] = lo;
                range[r++] = hi;
                Bytes(w, values, static_cast<std::size_t>(n) * sizeof(float));
            };
            if (s == 0) {
                for (int axis = 0; axis < 3; ++axis) {
                    for (int k = 0; k < z->numNodes; ++k) {
                        double x[3];
                        vis_ConnectCoordsdv(c, 1, &z->nodes[k], x);
                        values[k] = static_cast<float>(x[axis]);
                    }
                    block(z->numNodes);
                }
            }
            const int* elems = vsy_IntVecPtr(z->elems);
            for (int b = 0; b < numBases; ++b) {
                vis_State* state = loaded[b];
                if (!state)
                    continue;
                int nument = 0, parent = 0, child = 0, datatype = 0;
                vis_StateInq(state, &nument, &parent, &child, &datatype);
                // Uses the state's values per entity, or the base's component count when nvals is
                // not positive.
                const int stride = state->nvals > 0 ? state->nvals : bases[b].numComp;
                const bool cells = bases[b].cellCentred != 0;
                const int n = cells ? z->numElems : z->numNodes;
                const int* ix = cells ? elems : z->nodes;
                for (int k = 0; k < n * stride; ++k)
                    all[k] = 0;
                // Entities past the state's count stay zero.
                for (int k = 0; k < n; k += 1)
                    if (ix[k] <= nument)
                        vis_StateData(state, 1, ix + k, all + static_cast<std::size_t>(k) * stride);
                for (int comp = 0; comp < bases[b].numComp; ++comp) {
                    for (int k = 0; k < n; ++k)
                        values[k] = comp < stride ? all[static_cast<std::size_t>(k) * stride + comp] : 0.0f;
                    block(n);
                }
            }
            const long end = std::ftell(w->out);
            // Returns to the reserved room, writes the ranges in variable order, then goes back to
            // the end; any failure marks the file as failed.
            if (room >= 0 && end >= 0 && std::fseek(w->out, room, SEEK_SET) == 0) {
                Bytes(w, range, static_cast<std::size_t>(r) * sizeof(double));
                if (std::fseek(w->out, end, SEEK_SET) != 0)
                    w->ierr = 1;
            } else {
                w->ierr = 1;
            }
            vsy_Free(range);
            // Connectivity, in the first state only.
            if (s == 0) {
                const int zc = z->key % 10;
                if (zc == VIS_SHAPE_POLYGON || zc == VIS_SHAPE_POLYHEDRON) {
                    if (zc == VIS_SHAPE_POLYHEDRON)
                        Bytes(w, vsy_IntVecPtr(z->faceOffsets), static_cast<std::size_t>(z->numFaces + 1) * 4);
                    Bytes(w, vsy_IntVecPtr(z->faceNodes), static_cast<std::size_t>(z->faceNodeTotal) * 4);
                    for (vsy_IntVec* side : {z->left, z->right})
                        for (int f = 1; f <= z->numFaces; ++f) {
                            int e = 0;
                            vsy_IntVecGet(side, f, &e);
                            // Left elements first, then right elements, one per face: a 0-based
                            // element position, or -1 for none.
                            Int(w, e - 2);
                        }
                } else {
                    for (int k = 0; k < z->numElems; ++k) {
                        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, ncorn = 0;
                        int* nodes = nullptr;
                        int corners[27];
                        vis_ConnectTopology(c, elems[k], &shape, &maxi, &maxj, &maxk);
                        vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
                        vis_ShapeNumCorn(shape, maxi, &ncorn);
                        vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
                        int loc[8] = {};
                        // Only the first 8 corners are used, the most a hex zone element has.
                        for (int i = 0; i < ncorn && i < 8; ++i) {
                            const int node = nodes[corners[i]];
                            // Position in the zone's node list (ascending): binary search.
                            int lo = 0, hi = z->numNodes - 1;
                            while (lo < hi) {
                                const int mid = (lo + hi) / 2;
                                if (z->nodes[mid] < node)
                                    lo = mid + 1;
                                else
                                    hi = mid;
                            }
                            loc[i] = lo;
                        }
                        // Degenerate hex maps: a pyramid repeats its apex, a wedge repeats its
                        // third and sixth corners, and a point becomes a line from itself to
                        // itself.
                        static const int pyr[8] = {0, 1, 2, 3, 4, 4, 4, 4};
                        static const int wed[8] = {0, 1, 2, 2, 3, 4, 5, 5};
                        static const int pnt[2] = {0, 0};
                        const int* map = nullptr;
                        int count = ncorn;
                        if (shape == VIS_SHAPE_PYR)
                            map = pyr, count = 8;
                        else if (shape == VIS_SHAPE_WED)
                            map = wed, count = 8;
                        else if (shape == VIS_SHAPE_POINT)
                            map = pnt, count = 2;
                        for (int i = 0; i < count; ++i)
                            Int(w, loc[map ? map[i] : i]);
                    }
                }
            }
            ++t;
            return true;
        });
        // A state's results are freed after all its zones are written.
        for (int b = 0; b < numBases; ++b)
            if (loaded[b])
                vis_StateEnd(loaded[b]);
    }
    vsy_Free(values);
    vsy_Free(all);
    vsy_Free(found);
    vsy_Free(loaded);
    return code;
}

} // namespace

int vdm_TecplotLib_OpenWrite(vdm_TecplotLib* lib, const char* fileName)
{
    const char* const name = "vdm_TecplotLibOpen";
    // The writer is zeroed and stored on the library before any creation, so FreeWriter can end
    // whatever part of it exists after a failure.
    auto* w = static_cast<vdm_TecplotWriter*>(vsy_Malloc(sizeof(vdm_TecplotWriter)));
    if (!w)
        return Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
    std::memset(w, 0, sizeof *w);
    lib->writer = w;
    // The scratch file sits beside the output as "<output>.vdm", truncated to fit if the name is
    // long.
    std::snprintf(w->scratchName, sizeof w->scratchName, "%s.vdm", fileName);
    w->natLib = vdm_NatLibBegin();
    w->scratchFun = vdm_DataFunBegin();
    w->lman = vdm_LManBegin();
    w->writerZones = vsy_HashTableBegin();
    w->stateDatasets = vsy_DictionaryBegin();
    w->stateKeys = vsy_IntDictBegin();
    w->bcCode = vsy_IntHashBegin();
    if (!w->natLib || !w->scratchFun || !w->lman || !w->writerZones || !w->stateDatasets || !w->stateKeys || !w->bcCode)
        return Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
    vdm_NatLibDataFun(w->natLib, w->scratchFun);
    vdm_DataFunSetOptions(w->scratchFun, 16);
    vdm_DataFunSetStatus(w->scratchFun, VDM_NATLIB_CREATE);
    // The scratch native file is created here and holds the model and states until Close.
    vdm_DataFunOpen(w->scratchFun, 0, w->scratchName, 1);
    if (const int code = vdm_DataFunError(w->scratchFun)) {
        lib->errorCode = code;
        vsy_ErrorReportf(name, code, "filename= %s", w->scratchName);
        return code;
    }
    vdm_LManSetObject(w->lman, VDM_LMAN_DATAFUN, w->scratchFun);
    vdm_DataFunGetLibrary(w->scratchFun, &w->scratchLib);
    // Opened for reading and writing, since WriteData seeks back into written data.
    w->out = vsy_FileOpen(fileName, "wb+");
    if (!w->out) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", fileName);
        return SYS_ERROR_FILE;
    }
    // The file header; the 32-bit int that follows is written in host byte order.
    Bytes(w, "#!TDV112", 8);
    Int(w, 1);
    return 0;
}

void vdm_TecplotLib_FreeWriter(vdm_TecplotLib* lib)
{
    vdm_TecplotWriter* w = lib->writer;
    // The pointer is cleared before anything is freed, so a second call does nothing.
    lib->writer = nullptr;
    if (!w)
        return;
    if (w->out)
        std::fclose(w->out);
    if (w->model) {
        vis_ModelDelete(w->model);
        vis_ModelEnd(w->model);
    }
    if (w->scratchFun) {
        // scratchLib is set only after the scratch file opened, so only then is it closed.
        if (w->scratchLib)
            vdm_DataFunClose(w->scratchFun);
        vdm_DataFunEnd(w->scratchFun);
    }
    if (w->natLib)
        vdm_NatLibEnd(w->natLib);
    // The scratch file is removed whenever a name was set, even if opening failed.
    if (w->scratchName[0])
        std::remove(w->scratchName);
    if (w->lman)
        vdm_LManEnd(w->lman);
    if (w->writerZones) {
        // Frees each zone with its vectors and node list before the table itself.
        vsy_HashTableForEach(w->writerZones, EndZone);
        vsy_HashTableEnd(w->writerZones);
    }
    if (w->stateDatasets)
        vsy_DictionaryEnd(w->stateDatasets);
    if (w->stateKeys)
        vsy_IntDictEnd(w->stateKeys);
    if (w->bcCode)
        vsy_IntHashEnd(w->bcCode);
    vsy_Free(w->varCellCentred);
    vsy_Free(w);
}

// Writes the whole output from the scratch file in header-then-data order, closes it, and always
// frees the writer, so the library leaves write status after any outcome.
int vdm_TecplotLib_CloseWrite(vdm_TecplotLib* lib)
{
    vdm_TecplotWriter* w = lib->writer;
    int code = 0;
    if (w && w->out) {
        Base* bases = nullptr;
        const int numBases = Bases(w, &bases);
        // The states: the state keys in ascending text order.
        int numStates = 0;
        vsy_IntDictCount(w->stateKeys, &numStates);
        // numStates + 1 keeps the allocation non-empty with no states.
        StateRef* states = static_cast<StateRef*>(vsy_MallocArray(numStates + 1, sizeof(StateRef)));
        if (numBases < 0 || !states) {
            code = Fail(lib, kClose, SYS_ERROR_MEMORY, "Creation Failure");
        } else {
            int k = 0;
            // Ascending text order of the padded keys, so states go out by ascending ids.
            vsy_IntDictInitIterOrder(w->stateKeys);
            for (;;) {
                const char* key = nullptr;
                int value = 0;
                vsy_IntDictNextIter(w->stateKeys, &key, &value);
                if (!key)
                    break;
                StateRef& s = states[k++];
                // Stored values are index + 1, so this recovers the scratch dataset index.
                s.index = value - 1;
                int third = 0;
                std::sscanf(key, "%d %d %d", &s.i, &s.j, &third);
            }
            // The count actually read back replaces the dictionary count.
            numStates = k;
            code = WriteHeader(lib, w, bases, numBases, states, numStates);
            if (!code)
                code = WriteData(lib, w, bases, numBases, states, numStates);
        }
        vsy_Free(bases);
        vsy_Free(states);
        // Failed writes and a failed close become a file error only when no earlier error was
        // reported.
        const bool failed = w->ierr || std::ferror(w->out);
        const int closed = std::fclose(w->out);
        w->out = nullptr;
        if (!code && (failed || closed != 0)) {
            lib->errorCode = code = SYS_ERROR_FILE;
            vsy_ErrorReportf(kClose, SYS_ERROR_FILE, "Unable to write file= %s", lib->fileName);
        }
    }
    vdm_TecplotLib_FreeWriter(lib);
    return code;
}

// Groups the model's elements into zones by part and shape family and saves the model to the
// scratch file. Must run before Close, which reads both back; zone elements stay in rising element
// order.
void vdm_TecplotLibWriteModel(vdm_TecplotLib* lib, vis_Model* model)
{
    const char* const name = "vdm_TecplotLibWriteModel";
    vdm_TecplotWriter* w = lib->writer;
    if (!w || !w->lman) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    vdm_LManSaveModel(w->lman, model);
    if (const int code = vsy_ObjectError(w->lman)) {
        lib->errorCode = code;
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    if (!c) {
        Fail(lib, name, SYS_ERROR_NULLOBJECT, "Connect object");
        return;
    }
    vis_ConnectInq(c, &w->numNodes, &w->numElems);
    w->dimension = 3;
    for (int e = 1; e <= w->numElems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, part = 0, fea = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &e, &part);
        vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &e, &fea);
        // Class 14 elements record their part's boundary spec. Specs 3 then 3 leave 5; specs 3
        // then 4 leave 1, and the part stays at 1 afterwards.
        if (fea == 14) {
            int spec = 0, code = 0;
            vis_ConnectElemAssoc(c, 12, 1, &e, &spec);
            vsy_IntHashLookup(w->bcCode, part + 1, &code);
            if (code == 0)
                vsy_IntHashInsert(w->bcCode, part + 1, spec + 2);
            else if (code != spec + 2)
                vsy_IntHashInsert(w->bcCode, part + 1, 1);
        }
        const int zc = ZoneCode(shape);
        // Part 7 with zone code c gives key 70 + c.
        const int key = part * 10 + zc;
        void* value = nullptr;
        vsy_HashTableLookup(w->writerZones, key, &value);
        auto* z = static_cast<vdm_TecplotWriterZone*>(value);
        if (!z) {
            z = static_cast<vdm_TecplotWriterZone*>(vsy_Malloc(sizeof(vdm_TecplotWriterZone)));
            if (!z) {
                Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
                return;
            }
            std::memset(z, 0, sizeof *z);
            z->key = key;
            z->elems = vsy_IntVecBegin();
            char pname[VIS_RPROP_NAME] = {};
            if (part > 0)
                vis_ConnectPartName(c, part, pname);
            // Part names come first; otherwise the name is built from the zone code and part
            // number.
            if (pname[0])
                std::snprintf(z->name, sizeof z->name, "%s", pname);
            else if (part > 0)
                std::snprintf(z->name, sizeof z->name, "%dd-%d", zc, part);
            else
                std::snprintf(z->name, sizeof z->name, "%dd", zc);
            vsy_HashTableInsert(w->writerZones, key, z);
            ++w->numZones;
            // Checked after the insert so that a failed insert is caught as well; the zone is
            // already counted.
            if (!z->elems || vsy_ObjectError(w->writerZones)) {
                Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
                return;
            }
        }
        vsy_IntVecAppend(z->elems, e);
        ++z->numElems;
    }
}

// Records a saved state for Close: the first new scratch dataset's base name and its state key.
// History results and parent types other than 1 and 4 are skipped without error.
void vdm_TecplotLibWriteState(vdm_TecplotLib* lib, vis_RProp* rprop, vis_State* state)
{
    const char* const name = "vdm_TecplotLibWriteState";
    vdm_TecplotWriter* w = lib->writer;
    if (!w || !w->lman) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!rprop || !state)
        return;
    int hist = 0;
    vis_RPropGetHist(rprop, &hist);
    if (hist || (rprop->parenttype != 1 && rprop->parenttype != 4))
        return;
    int before = 0;
    vdm_LibraryGetNumDataset(w->scratchLib, &before);
    vdm_LManSaveState(w->lman, state, rprop);
    if (const int code = vsy_ObjectError(w->lman)) {
        lib->errorCode = code;
        return;
    }
    int after = 0;
    vdm_LibraryGetNumDataset(w->scratchLib, &after);
    // A save that added no dataset leaves nothing to record.
    if (after <= before)
        return;
    vdm_Dataset* ds = nullptr;
    // Only the first dataset added by this save is recorded.
    vdm_LibraryGetDataset(w->scratchLib, before, &ds);
    char dsname[VDM_DATASET_NAME];
    vdm_DatasetGetName(ds, dsname);
    char base[VDM_DATASET_NAME];
    std::snprintf(base, sizeof base, "%s", dsname);
    int ids[3] = {};
    // The base name ends at the first colon; "D:3:2" gives base "D" and ids 3, 2, 0, and missing
    // ids stay 0.
    if (char* colon = std::strchr(base, ':')) {
        std::sscanf(colon + 1, "%d:%d:%d", &ids[0], &ids[1], &ids[2]);
        *colon = '\0';
    }
    // Stored as index + 1 so that a stored value is never 0.
    vsy_DictionaryInsert(w->stateDatasets, base, reinterpret_cast<void*>(static_cast<std::intptr_t>(before + 1)));
    char key[48];
    std::snprintf(key, sizeof key, "%8d %8d %8d", ids[0], ids[1], ids[2]);
    // States with equal ids share a key.
    vsy_IntDictInsert(w->stateKeys, key, before + 1);
    ++w->stateCount;
    if (vsy_ObjectError(w->stateDatasets) || vsy_ObjectError(w->stateKeys))
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
}
