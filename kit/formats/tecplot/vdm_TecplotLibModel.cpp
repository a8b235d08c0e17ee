// The model of a Tecplot file: nodes and elements zone by zone (ordered zones, finite-element
// zones, polygon and polyhedron zones from their faces, child zones on their parent's
// nodes), parts from zone names, states from zones that share a connectivity, and the
// result datasets; and the reading of result values at the positions kept from the open.
#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/formatutil/vdm_Cell.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Batch size of the reading loops: values, points or elements handled per pass. It keeps scratch
// arrays at 4096 entries however large a zone is.
const std::int64_t kChunk = 4096;

// Association types set on elements.
enum { kFeaType = 0, kPropId = 2, kPartId = 3, kExtType = 8, kUserId = 10, kFeaSpec = 12 };

// An owned int array, freed when it goes out of scope. alloc asks for at least one element, so a
// zero or negative count still gives a usable pointer; it returns false when allocation fails.
struct Ints
{
    int* v = nullptr;
    ~Ints() { vsy_Free(v); }
    bool alloc(std::int64_t n) { return (v = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)))); }
};

// The double counterpart of Ints, with the same ownership and the same minimum of one element.
struct Doubles
{
    double* v = nullptr;
    ~Doubles() { vsy_Free(v); }
    bool alloc(std::int64_t n)
    {
        return (v = static_cast<double*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(double))));
    }
};

// Reports a memory failure that names the zone and returns the code, so callers can write `return
// Memory(lib, z);`.
int Memory(vdm_TecplotLib* lib, const vdm_TecplotZone* z)
{
    return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone= %s", z->name);
}

// Turns a pending error of the connectivity object into a failure naming the zone; returns 0 when
// there is none. Callers check after each batch, so a failing zone stops early.
int Connected(vdm_TecplotLib* lib, const vdm_TecplotZone* z)
{
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_TecplotLib_Fail(lib, code, "Zone= %s", z->name);
    return 0;
}

// The value of one raw value of a data format in the file's byte order.
double Value(const vdm_TecplotFile* f, int format, const unsigned char* p)
{
    // With swap set the bytes are taken in reverse: a 4-byte float reads p[3], p[2], p[1], p[0].
    // The format's size decides how many bytes are copied.
    unsigned char b[8];
    const int size = vdm_TecplotFormatSize(format);
    for (int i = 0; i < size; ++i)
        b[i] = f->swap ? p[size - 1 - i] : p[i];
    switch (format) {
    case 1: {
        float x;
        std::memcpy(&x, b, 4);
        return x;
    }
    case 2: {
        double x;
        std::memcpy(&x, b, 8);
        return x;
    }
    case 3: {
        std::int32_t x;
        std::memcpy(&x, b, 4);
        return x;
    }
    case 4: {
        std::int16_t x;
        std::memcpy(&x, b, 2);
        return x;
    }
    // Byte and Bit both have a size of one byte and give that byte's unsigned value.
    default: return b[0];
    }
}

// The shapes whose elements take a zone's boundary-condition index in ElemAssoc.
bool TwoDimensional(int shape)
{
    return shape == VIS_SHAPE_LINE || shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD || shape == VIS_SHAPE_POLYGON;
}

// The associations of a new element of a zone.
void ElemAssoc(vdm_TecplotLib* lib, const vdm_TecplotZone* z, int e, int shape)
{
    // The part id is set both as the part and as the property. The zone type is set only when it
    // is non-zero. Only line, triangle, quadrilateral and polygon elements of a zone with a
    // boundary-condition index get FEA type 14 and the index.
    vis_Connect* c = lib->connect;
    vis_ConnectSetElemAssoc(c, kPartId, e, z->partid);
    vis_ConnectSetElemAssoc(c, kPropId, e, z->partid);
    if (z->zonetype != 0)
        vis_ConnectSetElemAssoc(c, kExtType, e, z->zonetype);
    if (z->feaspec >= 0 && TwoDimensional(shape)) {
        vis_ConnectSetElemAssoc(c, kFeaType, e, 14);
        vis_ConnectSetElemAssoc(c, kFeaSpec, e, z->feaspec);
    }
}

// The connectivity node of a zone's local point k (1-based); 0 when out of range.
int Node(const vdm_TecplotZone* z, std::int64_t k)
{
    // A child zone goes through its map to the parent's nodes. Any other zone numbers its points
    // after stanode: with stanode 100, point 1 is node 101. A result of 0 lets callers reject bad
    // connectivity numbers.
    if (k < 1 || k > z->numnode)
        return 0;
    return z->childmap ? z->childmap[k - 1] : static_cast<int>(z->stanode + k);
}

// The dictionary is created on first use. Zones with the same name share one part id, and ids are
// handed out from 1 in order of first appearance. Zones "wing", "tail", "wing" get 1, 2 and 1, and
// each new part is named in the connectivity.
int PartId(vdm_TecplotLib* lib, vdm_TecplotZone* z)
{
    if (!lib->partIds) {
        lib->partIds = vsy_IntDictBegin();
        if (!lib->partIds)
            return Memory(lib, z);
        vsy_IntDictDef(lib->partIds, 16);
    }
    int id = 0;
    vsy_IntDictLookup(lib->partIds, z->name, &id);
    if (id == 0) {
        id = ++lib->numParts;
        vsy_IntDictInsert(lib->partIds, z->name, id);
        if (vsy_ObjectError(lib->partIds))
            return Memory(lib, z);
        vis_ConnectSetPartName(lib->connect, id, z->name);
    }
    z->partid = id;
    return 0;
}

// Coordinates are compared by raw bit pattern, so only exactly equal floats match. -0 is mapped to
// 0 so that a child point at -0 still matches a parent node at +0.
std::uint32_t Bits(float f)
{
    if (f == 0)
        return 0; // -0 equals 0
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

vdm_TecplotPoint Point(const float x[3], int node)
{
    return {Bits(x[0]), Bits(x[1]), Bits(x[2]), node};
}

// Orders points by unsigned bit patterns, not by numeric value. This is enough because the lookup
// only tests equality. The node tie-break puts the lowest-numbered node first among equal
// positions.
bool Before(const vdm_TecplotPoint& a, const vdm_TecplotPoint& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    if (a.z != b.z)
        return a.z < b.z;
    return a.node < b.node;
}

// Points first .. first + n - 1 of a zone, one array per axis (zero without the axis).
void Coordinates(vdm_TecplotLib* lib, int zi, std::int64_t first, std::int64_t n, Doubles xyz[3])
{
    // Each array is zeroed first. A file without a Z variable, or a short read, therefore leaves 0
    // in that axis.
    for (int axis = 0; axis < 3; ++axis) {
        std::memset(xyz[axis].v, 0, sizeof(double) * static_cast<std::size_t>(n));
        if (lib->coordVar[axis] >= 0)
            vdm_TecplotLib_ReadVar(lib, zi, lib->coordVar[axis], first, n, xyz[axis].v);
    }
}

// The nodes of a zone with its own points: coordinates and user ids, in chunks; a parent
// zone's nodes are also sorted by position for its children's lookups.
int Nodes(vdm_TecplotLib* lib, int zi)
{
    // Node numbers run stanode + 1 onward. A user id is set only for points whose id value was
    // actually read (k < gotIds). The connectivity error is checked after every chunk.
    vdm_TecplotZone* z = &lib->zones[zi];
    vis_Connect* c = lib->connect;
    Doubles xyz[3], ids;
    for (auto& a : xyz)
        if (!a.alloc(kChunk))
            return Memory(lib, z);
    if (!ids.alloc(kChunk))
        return Memory(lib, z);
    for (std::int64_t first = 0; first < z->numnode; first += kChunk) {
        const std::int64_t n = z->numnode - first < kChunk ? z->numnode - first : kChunk;
        Coordinates(lib, zi, first, n, xyz);
        std::int64_t gotIds = 0;
        if (lib->nodeIdVar >= 0)
            gotIds = vdm_TecplotLib_ReadVar(lib, zi, lib->nodeIdVar, first, n, ids.v);
        for (std::int64_t k = 0; k < n; ++k) {
            const double x[3] = {xyz[0].v[k], xyz[1].v[k], xyz[2].v[k]};
            const int id = static_cast<int>(z->stanode + first + k + 1);
            vis_ConnectSetCoordsdv(c, id, x);
            if (k < gotIds)
                vis_ConnectSetNodeAssoc(c, kUserId, id, static_cast<int>(ids.v[k]));
        }
        if (const int code = Connected(lib, z))
            return code;
    }
    // Only zones that some child names as parent keep the sorted table. Finish frees every table.
    if (!z->isparent || z->numnode == 0)
        return 0;
    vdm_TecplotParent& parent = lib->parents[zi];
    parent.points = static_cast<vdm_TecplotPoint*>(vsy_MallocArray(z->numnode, sizeof(vdm_TecplotPoint)));
    if (!parent.points)
        return Memory(lib, z);
    parent.count = z->numnode;
    for (int k = 0; k < z->numnode; ++k) {
        float x[3];
        const int id = z->stanode + k + 1;
        // Coordinates are read back from the connectivity as floats. The keys therefore use the
        // same single precision that ChildMap compares against.
        vis_ConnectCoords(c, 1, &id, x);
        parent.points[k] = Point(x, id);
    }
    std::sort(parent.points, parent.points + parent.count, Before);
    return 0;
}

// A child zone's points found among its parent zone's nodes.
int ChildMap(vdm_TecplotLib* lib, int zi)
{
    vdm_TecplotZone* z = &lib->zones[zi];
    const int p = z->parentzone;
    // An out-of-range parent index, a parent not read yet, or a parent with no nodes leaves no
    // table, and the child fails.
    const vdm_TecplotParent* parent = p >= 0 && p < lib->numZones ? &lib->parents[p] : nullptr;
    if (!parent || !parent->points)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Child coordinate not found in parent zone");
    z->childmap = static_cast<int*>(vsy_MallocArray(z->numnode > 0 ? z->numnode : 1, sizeof(int)));
    Doubles xyz[3];
    for (auto& a : xyz)
        if (!a.alloc(kChunk))
            return Memory(lib, z);
    if (!z->childmap)
        return Memory(lib, z);
    for (std::int64_t first = 0; first < z->numnode; first += kChunk) {
        const std::int64_t n = z->numnode - first < kChunk ? z->numnode - first : kChunk;
        Coordinates(lib, zi, first, n, xyz);
        for (std::int64_t k = 0; k < n; ++k) {
            const float x[3] = {static_cast<float>(xyz[0].v[k]), static_cast<float>(xyz[1].v[k]),
                                static_cast<float>(xyz[2].v[k])};
            // The lowest-numbered parent node at exactly this position (no match for NaN).
            int found = 0;
            // x == x is false for NaN, so a NaN coordinate never matches and the zone fails.
            if (x[0] == x[0] && x[1] == x[1] && x[2] == x[2]) {
                const vdm_TecplotPoint key = Point(x, 0);
                // The key carries node 0, below every real node number, so lower_bound lands on
                // the first, lowest-numbered, parent node at that position.
                const vdm_TecplotPoint* at = std::lower_bound(parent->points, parent->points + parent->count, key, Before);
                if (at != parent->points + parent->count && at->x == key.x && at->y == key.y && at->z == key.z)
                    found = at->node;
            }
            if (!found)
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Child coordinate not found in parent zone");
            z->childmap[first + k] = found;
        }
    }
    return 0;
}

// The elements of an ordered zone.
int Ordered(vdm_TecplotLib* lib, const vdm_TecplotZone* z)
{
    // Local point (i, j, k) is number (k - 1)·I·J + (j - 1)·I + i. Elements are numbered from
    // staelem + 1. The connectivity error is checked after each row.
    vis_Connect* c = lib->connect;
    const std::int64_t I = z->ijk[0], J = z->ijk[1], K = z->ijk[2];
    const int shape = z->shpelem;
    int e = z->staelem;
    // Lines take the first row only, quadrilaterals the first layer (as the zone's element
    // count says).
    const std::int64_t layers = shape == VIS_SHAPE_HEX ? K - 1 : 1, rows = shape == VIS_SHAPE_LINE ? 1 : J - 1;
    for (std::int64_t k = 1; k <= layers; ++k)
        for (std::int64_t j = 1; j <= rows; ++j) {
            for (std::int64_t i = 1; i <= I - 1; ++i) {
                int nodes[8];
                if (shape == VIS_SHAPE_LINE) {
                    nodes[0] = Node(z, i);
                    nodes[1] = Node(z, i + 1);
                } else if (shape == VIS_SHAPE_QUAD) {
                    // For I = 3 and J = 2, the cell at i = 1, j = 1 has n = 1 and nodes 1, 2, 5,
                    // 4, taken counter-clockwise.
                    const std::int64_t n = (j - 1) * I + i;
                    nodes[0] = Node(z, n);
                    nodes[1] = Node(z, n + 1);
                    nodes[2] = Node(z, n + 1 + I);
                    nodes[3] = Node(z, n + I);
                } else {
                    // m is the same point one layer up (I·J further on), so the hexahedron is the
                    // quadrilateral at n followed by the one at m.
                    const std::int64_t n = ((k - 1) * J + (j - 1)) * I + i, m = n + I * J;
                    const std::int64_t local[8] = {n, n + 1, n + 1 + I, n + I, m, m + 1, m + 1 + I, m + I};
                    for (int a = 0; a < 8; ++a)
                        nodes[a] = Node(z, local[a]);
                }
                ++e;
                vis_ConnectSetTopology(c, e, shape, 0, 0, 0);
                vis_ConnectSetElemNode(c, e, nodes);
                ElemAssoc(lib, z, e, shape);
            }
            if (const int code = Connected(lib, z))
                return code;
        }
    return 0;
}

// Nodes of one element for the standard finite-element shapes; 0 for any other shape.
int NodesPerElement(int shape)
{
    switch (shape) {
    case VIS_SHAPE_LINE: return 2;
    case VIS_SHAPE_TRI: return 3;
    case VIS_SHAPE_QUAD: return 4;
    case VIS_SHAPE_TET: return 4;
    case VIS_SHAPE_HEX: return 8;
    default: return 0;
    }
}

// Reads n ints of the connectivity; false where the file ends (reported as a truncation).
bool ReadInts(vdm_TecplotLib* lib, std::int64_t n, int* out)
{
    // The caller's ints are filled in the file's byte order. Any short read gives false.
    int error = 0;
    vdm_TecplotFileReadInts(lib->file, n, reinterpret_cast<std::int32_t*>(out), &error);
    return error == 0;
}

// The elements of a finite-element zone of a standard shape, read in chunks.
int Elements(vdm_TecplotLib* lib, vdm_TecplotZone* z, bool* stop)
{
    // The size check comes before any allocation. When the file holds fewer bytes than numelem ·
    // npe · 4, the zone is reported as truncated and *stop ends the data section, while the open
    // carries on.
    vis_Connect* c = lib->connect;
    const int npe = NodesPerElement(z->shpelem);
    // Files of version 105 and later store node numbers from 0, and 1 is added. Older files store
    // them from 1. In a version-112 file a stored 0 becomes local point 1.
    const int base = lib->file->version >= 105 ? 1 : 0; // 0-based numbers get 1
    if (static_cast<std::int64_t>(z->numelem) * npe * 4 > vdm_TecplotFileLeft(lib->file)) {
        vdm_TecplotLib_Truncated(lib, z);
        *stop = true;
        return 0;
    }
    Ints raw;
    if (!raw.alloc(static_cast<std::int64_t>(kChunk) * npe))
        return Memory(lib, z);
    for (int first = 0; first < z->numelem; first += static_cast<int>(kChunk)) {
        const int n = z->numelem - first < kChunk ? z->numelem - first : static_cast<int>(kChunk);
        if (!ReadInts(lib, static_cast<std::int64_t>(n) * npe, raw.v)) {
            vdm_TecplotLib_Truncated(lib, z);
            *stop = true;
            return 0;
        }
        for (int k = 0; k < n; ++k) {
            int nodes[8];
            for (int a = 0; a < npe; ++a) {
                const int read = raw.v[k * npe + a];
                nodes[a] = Node(z, static_cast<std::int64_t>(read) + base);
                // Node returns 0 for a number outside the zone's points. The message gives the
                // 1-based element and position and the raw stored value.
                if (nodes[a] == 0)
                    return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION,
                                               "Undefined element connection, element= %d, index= %d, node= %d",
                                               first + k + 1, a + 1, read);
            }
            const int e = z->staelem + first + k + 1;
            vis_ConnectSetTopology(c, e, z->shpelem, 0, 0, 0);
            vis_ConnectSetElemNode(c, e, nodes);
            ElemAssoc(lib, z, e, z->shpelem);
        }
        if (const int code = Connected(lib, z))
            return code;
    }
    return 0;
}

// The face arrays of a polygon or polyhedron zone, checked.
struct Faces
{
    Ints start; // numface + 1 offsets into nodes
    Ints nodes; // connectivity nodes
    Ints left;  // 0-based cells, -1 none
    Ints right;
};

int ReadFaces(vdm_TecplotLib* lib, vdm_TecplotZone* z, Faces& f, bool* stop)
{
    // The words needed are the offsets (nf + 1, polyhedron only), the face nodes, and a left and a
    // right cell per face. These are checked against the bytes left before anything is allocated.
    const std::int64_t nf = z->numface, total = z->totfacenode;
    const bool polyhedron = z->shpelem == VIS_SHAPE_POLYHEDRON;
    const std::int64_t words = (polyhedron ? nf + 1 : 0) + total + 2 * nf;
    if (words * 4 > vdm_TecplotFileLeft(lib->file)) {
        vdm_TecplotLib_Truncated(lib, z);
        *stop = true;
        return 0;
    }
    if (!f.start.alloc(nf + 1) || !f.nodes.alloc(total) || !f.left.alloc(nf) || !f.right.alloc(nf))
        return Memory(lib, z);
    if (polyhedron) {
        ReadInts(lib, nf + 1, f.start.v);
        // Offsets must start at 0 and end at total, and each face must have from 3 to
        // VIS_CONNECT_MAXPOLYNODES nodes.
        if (f.start.v[0] != 0 || f.start.v[nf] != total)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper face offsets, zone= %s", z->name);
        for (std::int64_t i = 0; i < nf; ++i)
            if (f.start.v[i + 1] < f.start.v[i] + 3 || f.start.v[i + 1] - f.start.v[i] > VIS_CONNECT_MAXPOLYNODES)
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper face offsets, face= %lld",
                                           static_cast<long long>(i + 1));
    } else {
        // A polygon zone's faces are its edges of two nodes each, so no offsets are stored. With
        // nf = 4, total must be 8 and start becomes 0, 2, 4, 6, 8.
        if (total != 2 * nf)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper face offsets, zone= %s", z->name);
        for (std::int64_t i = 0; i <= nf; ++i)
            f.start.v[i] = static_cast<int>(2 * i);
    }
    ReadInts(lib, total, f.nodes.v);
    ReadInts(lib, nf, f.left.v);
    ReadInts(lib, nf, f.right.v);
    for (std::int64_t i = 0; i < nf; ++i)
        for (std::int64_t a = f.start.v[i]; a < f.start.v[i + 1]; ++a) {
            const int read = f.nodes.v[a];
            // Face node numbers are 0-based in the file. They are turned into connectivity nodes
            // here, so child zones go through their map.
            f.nodes.v[a] = Node(z, static_cast<std::int64_t>(read) + 1);
            if (f.nodes.v[a] == 0)
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Undefined face node, face= %lld, node= %d",
                                           static_cast<long long>(i + 1), read);
        }
    for (std::int64_t i = 0; i < nf; ++i)
        for (int* side : {&f.left.v[i], &f.right.v[i]}) {
            // Every negative cell number becomes -1, meaning no cell on that side. Numbers at or
            // past numelem are rejected.
            if (*side < 0) {
                *side = -1;
            } else if (*side >= z->numelem) {
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Undefined face element, face= %lld, element= %d",
                                           static_cast<long long>(i + 1), *side);
            }
        }
    return 0;
}

// Face kind by node count: two nodes give 1, three give 2, four give 3. Five or more nodes make a
// polygon face.
int FaceKind(int n)
{
    return n == 2 ? 1 : n == 3 ? 2 : n == 4 ? 3 : VIS_SHAPE_POLYGON;
}

// Merges a face into a cell's node list: reversed for the left cell, as stored for the right.
void AddFace(vis_Connect* c, int e, bool reversed, bool closePolygon, const int* nodes, int n, int* scratch)
{
    // Faces are skipped for an element that has no node list. The element's shape and node list
    // are handed to vis_ShapeAddFace, which merges the face into the list.
    int count = 0;
    int* list = nullptr;
    vis_ConnectElemNodePtr(c, e, &count, &list);
    if (!list || count < 1)
        return;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
    for (int i = 0; i < n; ++i)
        scratch[i] = reversed ? nodes[n - 1 - i] : nodes[i];
    int kind = FaceKind(n);
    // A polygon face is closed by repeating its first node, which takes n + 1 entries. The
    // caller's scratch must hold the longest face plus one.
    if (closePolygon || kind == VIS_SHAPE_POLYGON) {
        scratch[n] = scratch[0];
        vis_ShapeAddFace(shape, VIS_SHAPE_POLYGON, n + 1, scratch, count, list);
    } else {
        vis_ShapeAddFace(shape, kind, n, scratch, count, list);
    }
}

// The cells of a polygon or polyhedron zone from its faces.
int PolyCells(vdm_TecplotLib* lib, vdm_TecplotZone* z, bool* stop)
{
    // The faces are counted per cell together with the length of each cell's node list. A
    // polyhedron face adds its n nodes plus a closing one; a polygon edge adds 1. A length too
    // large for an int is held at INT_MAX, so the range check later rejects it.
    Faces f;
    if (const int code = ReadFaces(lib, z, f, stop))
        return code;
    if (*stop)
        return 0;
    vis_Connect* c = lib->connect;
    const int ncell = z->numelem;
    const bool polyhedron = z->shpelem == VIS_SHAPE_POLYHEDRON;
    Ints faces, length;
    if (!faces.alloc(ncell) || !length.alloc(ncell))
        return Memory(lib, z);
    std::memset(faces.v, 0, sizeof(int) * static_cast<std::size_t>(ncell));
    std::memset(length.v, 0, sizeof(int) * static_cast<std::size_t>(ncell));
    int most = 0;
    for (int i = 0; i < z->numface; ++i) {
        const int n = f.start.v[i + 1] - f.start.v[i];
        if (n > most)
            most = n;
        for (const int cell : {f.left.v[i], f.right.v[i]})
            if (cell >= 0) {
                ++faces.v[cell];
                const std::int64_t grown = static_cast<std::int64_t>(length.v[cell]) + (polyhedron ? n + 1 : 1);
                length.v[cell] = grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
            }
    }
    // Standard shapes are tried only with the option set, and only when every cell has at most 6
    // faces (polyhedra) or 4 edges (polygons). A hexahedron has 6 faces, a quadrilateral 4 edges.
    bool small = lib->polyToShapes != 0;
    for (int e = 0; e < ncell && small; ++e)
        if (faces.v[e] > (polyhedron ? 6 : 4))
            small = false;
    int shape = z->shpelem;
    if (small) {
        // Standard shapes where the faces make one (the classification is from the kit).
        Ints store;
        unsigned char* cells = static_cast<unsigned char*>(
            vsy_MallocArray(static_cast<std::int64_t>(ncell > 0 ? ncell : 1) * VDM_CELL_RECORD, 1));
        if (!cells || !store.alloc(static_cast<std::int64_t>(ncell > 0 ? ncell : 1) * VDM_CELL_STORE)) {
            vsy_Free(cells);
            return Memory(lib, z);
        }
        std::memset(cells, 0, static_cast<std::size_t>(ncell) * VDM_CELL_RECORD);
        for (int i = 0; i < z->numface; ++i)
            for (const int cell : {f.left.v[i], f.right.v[i]})
                if (cell >= 0)
                    vdm_CellAddFace(store.v, cells, cell + 1, f.start.v[i + 1] - f.start.v[i], f.nodes.v + f.start.v[i]);
        vdm_CellFinish(store.v, cells, ncell);
        for (int e = 0; e < ncell; ++e) {
            // From here faces.v holds each cell's shape and length.v its node-list length, as
            // vdm_CellInq gives them.
            vdm_CellInq(cells, e + 1, &shape, &length.v[e]);
            faces.v[e] = shape; // the shape of each cell from here on
        }
        vsy_Free(cells);
    } else {
        for (int e = 0; e < ncell; ++e) {
            if (!polyhedron && length.v[e] > 0)
                ++length.v[e];
            faces.v[e] = z->shpelem;
        }
    }
    for (int e = 0; e < ncell; ++e) {
        const int s = faces.v[e];
        const bool poly = s == VIS_SHAPE_POLYGON || s == VIS_SHAPE_POLYHEDRON;
        // A polygon or polyhedron cell must have from 2 to VIS_CONNECT_MAXPOLYNODES entries. A
        // cell that no face names has length 0 and fails here.
        if (poly && (length.v[e] < 2 || length.v[e] > VIS_CONNECT_MAXPOLYNODES))
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper cell faces, element= %d", e + 1);
        const int id = z->staelem + e + 1;
        vis_ConnectSetTopology(c, id, s, poly ? length.v[e] : 0, 0, 0);
        int count = 0;
        int* list = nullptr;
        vis_ConnectElemNodePtr(c, id, &count, &list);
        // The node list is cleared so that AddFace merges faces into an empty list.
        if (list && count > 0)
            std::memset(list, 0, sizeof(int) * static_cast<std::size_t>(count));
        ElemAssoc(lib, z, id, s);
    }
    if (const int code = Connected(lib, z))
        return code;
    Ints scratch;
    if (!scratch.alloc(static_cast<std::int64_t>(most) + 1))
        return Memory(lib, z);
    for (int i = 0; i < z->numface; ++i) {
        const int* nodes = f.nodes.v + f.start.v[i];
        const int n = f.start.v[i + 1] - f.start.v[i];
        // Polyhedron faces go in as closed polygons; a polygon zone's faces are its edges.
        if (f.right.v[i] >= 0) {
            const int e = z->staelem + f.right.v[i] + 1;
            // Closed polygons are used only for polyhedra without classification. Classified cells
            // take each face by its node count.
            AddFace(c, e, false, !small && polyhedron, nodes, n, scratch.v);
        }
        if (f.left.v[i] >= 0) {
            const int e = z->staelem + f.left.v[i] + 1;
            AddFace(c, e, true, !small && polyhedron, nodes, n, scratch.v);
        }
    }
    return 0;
}

// Element user ids, one per cell in order.
void ElementIds(vdm_TecplotLib* lib, int zi)
{
    // Nothing is set when the file has no element-id variable or scratch cannot be allocated.
    const vdm_TecplotZone* z = &lib->zones[zi];
    Doubles ids;
    if (lib->elemIdVar < 0 || !ids.alloc(kChunk))
        return;
    std::int64_t count = z->numelem;
    // Only cell-centred block values have one per element. Otherwise at most min(numelem, numnode)
    // ids are read: 10 elements and 8 nodes give 8 ids.
    if (z->locvar[lib->elemIdVar] != 1 || z->datapack)
        count = count < z->numnode ? count : z->numnode;
    for (std::int64_t first = 0; first < count; first += kChunk) {
        const std::int64_t n = count - first < kChunk ? count - first : kChunk;
        const std::int64_t got = vdm_TecplotLib_ReadVar(lib, zi, lib->elemIdVar, first, n, ids.v);
        for (std::int64_t k = 0; k < got; ++k)
            vis_ConnectSetElemAssoc(lib->connect, kUserId, static_cast<int>(z->staelem + first + k + 1),
                                    static_cast<int>(ids.v[k]));
    }
}

// The two indices of state s after the library's index parameters.
void Indices(vdm_TecplotLib* lib, int s, int* id1, int* id2)
{
    // The kit utility derives the indices from the library's parameters. The updated starting
    // values are written back, so each call continues from the previous one. The state number
    // enters only when there is more than one state, and results are held to the int range.
    std::int64_t first[2] = {lib->firstIndex[0], lib->firstIndex[1]};
    std::int64_t ids[2] = {lib->numStates > 1 ? s : 0, 0};
    vdm_UtilSizeAccum(lib->params[0], lib->params[1], lib->params[2], &first[0], &first[1], &ids[0], &ids[1]);
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    };
    lib->firstIndex[0] = clamp(first[0]);
    lib->firstIndex[1] = clamp(first[1]);
    *id1 = clamp(ids[0]);
    *id2 = clamp(ids[1]);
}

// Returns the directory's dataset of that name, or null when the search finds none.
vdm_Dataset* Named(vdm_Library* library, const char* name)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(library, name, 1, &index, &count);
    vsy_ObjectError(library);
    vdm_Dataset* ds = nullptr;
    if (count > 0 && index >= 0)
        vdm_LibraryGetDataset(library, index, &ds);
    return ds;
}

// The dataset of variable v in state s (defined, or the one of its name already there).
int DefineResult(vdm_TecplotLib* lib, int s, int v, int id1, int id2, bool hasTime, float time,
                 const vdm_TecplotZone* last)
{
    const char* name = lib->file->names[v];
    vsy_StringFormat(lib->progressText, sizeof lib->progressText, "Variable= %s", name);
    // These defaults hold for whatever vdm_TecplotLib_VarType leaves unset. The location and data
    // format come from the last zone read; the entity count is the element or node total.
    int rtype = 28, ncomp = 1, comp = 1, section = 0;
    char extra[VDM_TECPLOTLIB_NAME];
    vdm_TecplotLib_VarType(name, &rtype, &ncomp, &comp, extra, &section);
    const bool cells = last->locvar[v] == 1;
    const int entities = cells ? lib->numElems : lib->numNodes;
    vdm_Dataset* ds = nullptr;
    if (cells)
        vdm_ResultDefElemSec(0, rtype, 0, nullptr, extra, lib->doubleResults, 0, 0, 0, section, ncomp, entities, id1,
                             id2, 0, &ds);
    else
        vdm_ResultDefNode(rtype, 0, nullptr, extra, lib->doubleResults, 0, 0, ncomp, entities, id1, id2, 0, &ds);
    if (!ds)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Variable= %s", name);
    char dsname[256];
    vdm_DatasetGetName(ds, dsname);
    // Variables that map to one quantity give the same dataset name. U, V, W all land on one
    // Velocity dataset: the new definition is dropped, the existing one's user record gains the
    // component, and the rows are enlarged to ncomp.
    vdm_Dataset* existing = Named(lib->library, dsname);
    vdm_TecplotVar* var = nullptr;
    if (existing) {
        vdm_DatasetEnd(ds);
        void* record = nullptr;
        vdm_DatasetGetUserPtr(existing, &record);
        var = static_cast<vdm_TecplotVar*>(record);
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(existing, dsname, &length, &rows, &columns, &type);
        if (rows < ncomp)
            vdm_DatasetResize(existing, static_cast<std::int64_t>(ncomp) * columns, ncomp, columns);
    } else {
        // A new dataset gets a fresh record with the kit type of the variable's data format. A
        // Time attribute is added for version 101 and later, and a Title attribute when the file
        // has a title.
        var = vdm_TecplotVarBegin();
        if (!var) {
            vdm_DatasetEnd(ds);
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Variable= %s", name);
        }
        vdm_TecplotVarDef(var, vdm_TecplotFormatType(last->fmtvar[v]),
                          cells ? VDM_TECPLOT_LOCATION_ELEM : VDM_TECPLOT_LOCATION_NODE);
        if (hasTime)
            vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
        if (lib->title[0])
            vdm_DatasetAddAttValc(ds, "Title", lib->title);
        vdm_DatasetSetUserPtr(ds, var);
        // Success is judged by the dataset count before and after adding. On no change, the record
        // and dataset are released and a memory failure is reported.
        int before = 0, after = 0;
        vdm_LibraryGetNumDataset(lib->library, &before);
        if (vsy_ObjectError(ds) == 0)
            vdm_LibraryAddDataset(lib->library, ds);
        vdm_LibraryGetNumDataset(lib->library, &after);
        if (after == before) {
            vdm_TecplotVarEnd(var);
            vdm_DatasetSetUserPtr(ds, nullptr);
            vdm_DatasetEnd(ds);
            vsy_ObjectError(lib->library);
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Variable= %s", name);
        }
        lib->numDatasets = after;
    }
    if (var) {
        // The component number maps to the 1-based variable: U, V, W become var[0..2] of one
        // record. The record is tagged with state s, which ReadResult matches against zones.
        vdm_TecplotVarSetComp(var, comp, v + 1);
        vdm_TecplotVarSetState(var, s);
    }
    return 0;
}

} // namespace

// Only sets the flag and reports a code-0 warning naming the zone. Nothing is returned, so the
// open continues with what was read.
void vdm_TecplotLib_Truncated(vdm_TecplotLib* lib, const vdm_TecplotZone* z)
{
    lib->truncated = 1;
    char text[VDM_TECPLOTLIB_NAME + 64];
    vsy_StringFormat(text, sizeof text, "File ends inside the data of zone= %s", z->name);
    vsy_ErrorReport("vdm_TecplotLib_Open", SYS_ERROR_NONE, text);
}

int vdm_TecplotLib_ZoneModel(vdm_TecplotLib* lib, int zi)
{
    vdm_TecplotZone* z = &lib->zones[zi];
    if (const int code = PartId(lib, z))
        return code;
    // A zone with its own connectivity starts a group at state 1, numbered after all nodes and
    // elements so far.
    if (z->sharezone == -1) {
        ++lib->numGroups;
        lib->zoneState[zi] = 1;
        z->stanode = lib->numNodes;
        z->staelem = lib->numElems;
    } else {
        const int s = z->sharezone;
        // A sharing zone takes the next state of the zone it shares and uses that zone's node and
        // element numbers, building nothing. If zones 1 and 2 share zone 0, they become states 2
        // and 3 and zone 0's count reaches 3.
        lib->zoneState[zi] = ++lib->zoneState[s];
        z->stanode = lib->zones[s].stanode;
        z->staelem = lib->zones[s].staelem;
        return 0;
    }
    const bool child = z->parentzone >= 0;
    // A child zone adds no nodes; its points are its parent's.
    const std::int64_t nodes = child ? 0 : z->numnode;
    // Zones whose values are passive or shared hold no bytes of their own: the nodes of all
    // zones together are still bounded by the file's size.
    lib->fileNodes += nodes;
    // The node and element totals must fit an int. fileNodes counts nodes over all zones of the
    // file and must not exceed the file's byte size.
    if (lib->numNodes + nodes > INT_MAX || static_cast<std::int64_t>(lib->numElems) + z->numelem > INT_MAX ||
        lib->fileNodes > lib->file->size)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Improper zone size, zone= %s", z->name);
    if (!z->femzone)
        vis_ConnectSetPartIJK(lib->connect, zi + 1, z->ijk);
    if (const int code = child ? ChildMap(lib, zi) : Nodes(lib, zi))
        return code;
    int error = 0;
    // Nodes and ChildMap move the file by reading values. The position is set back to the zone's
    // connectivity before elements are read.
    vdm_TecplotFileSeek(lib->file, z->connpos, &error);
    bool stop = false;
    int elems = z->numelem;
    if (!z->femzone) {
        if (const int code = Ordered(lib, z))
            return code;
    } else if (!z->ownconn) {
        // A finite-element zone without connectivity of its own adds no elements.
        elems = 0;
    } else if (z->shpelem == VIS_SHAPE_POLYGON || z->shpelem == VIS_SHAPE_POLYHEDRON) {
        if (const int code = PolyCells(lib, z, &stop))
            return code;
    } else {
        if (const int code = Elements(lib, z, &stop))
            return code;
    }
    // A truncated zone keeps its nodes but drops out of the states and the result reading, since
    // hasdata is cleared.
    if (stop) {
        // The zone's nodes stand; its elements are not complete and none are kept.
        lib->numNodes += static_cast<int>(nodes);
        lib->zoneState[zi] = 0;
        z->hasdata = 0;
        return 0;
    }
    ElementIds(lib, zi);
    lib->numNodes += static_cast<int>(nodes);
    lib->numElems += elems;
    // numelem now counts the elements actually made, which is 0 for zones without connectivity of
    // their own. ReadResult uses it for cell values.
    z->numelem = elems;
    return Connected(lib, z);
}

int vdm_TecplotLib_Finish(vdm_TecplotLib* lib)
{
    // The sorted parent tables serve only child lookups while the file is read. They are released
    // before the model is defined.
    for (int z = 0; z < lib->numZones; ++z) {
        vsy_Free(lib->parents[z].points);
        lib->parents[z].points = nullptr;
        lib->parents[z].count = 0;
    }
    vis_ConnectPolyUpdate(lib->connect);
    lib->numStates = 0;
    // Every group read must have the same number of states. Groups with 3 and 2 states fail,
    // because a state spans one zone of each group.
    for (int z = 0; z < lib->numZones; ++z) {
        if (!lib->zones[z].hasdata || lib->zones[z].sharezone != -1)
            continue;
        if (lib->numStates == 0)
            lib->numStates = lib->zoneState[z];
        else if (lib->zoneState[z] != lib->numStates)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Unsupported connectivity sharing");
    }
    // The zone that starts a group is its state 1. Its count was needed only for the check above.
    for (int z = 0; z < lib->numZones; ++z)
        if (lib->zones[z].hasdata && lib->zones[z].sharezone == -1)
            lib->zoneState[z] = 1;
    if (!lib->givenConnect && (lib->numNodes == 0 || lib->numElems == 0))
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
    // Without a given connectivity, the model datasets come from this file's connectivity. The
    // second argument is 16 for double coordinates; the last is 1041 when some zone carries a
    // boundary condition and 1025 otherwise.
    if (!lib->givenConnect)
        vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleCoords ? 16 : 0, lib->boundary ? 1041 : 1025);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_TecplotLib_Fail(lib, code, "%s", "Model datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
    lib->phase = VDM_TECPLOTLIB_PHASE_MODEL;
    lib->progressText[0] = '\0';
    lib->phase = VDM_TECPLOTLIB_PHASE_RESULTS;
    // The last zone read gives every variable its location and data format.
    const vdm_TecplotZone* last = nullptr;
    for (int z = lib->numZones - 1; z >= 0 && !last; --z)
        if (lib->zones[z].hasdata)
            last = &lib->zones[z];
    if (!last)
        return 0;
    // Only files of version 101 and later give results a Time attribute.
    const bool times = lib->file->version >= 101;
    for (int s = 1; s <= lib->numStates; ++s) {
        float time = 0;
        // A state's time is that of its first zone with data.
        for (int z = 0; z < lib->numZones; ++z)
            if (lib->zones[z].hasdata && lib->zoneState[z] == s) {
                time = lib->zones[z].time;
                break;
            }
        int id1 = 0, id2 = 0;
        Indices(lib, s, &id1, &id2);
        vsy_StringFormat(lib->progressText, sizeof lib->progressText, "id1= %d, id2= %d", id1, id2);
        // One dataset per result variable and state. Variables of one quantity meet in
        // DefineResult.
        for (int v = 0; v < lib->numVars; ++v)
            if (lib->varRole[v] == VDM_TECPLOT_ROLE_RESULT)
                if (const int code = DefineResult(lib, s, v, id1, id2, times, time, last))
                    return code;
    }
    return 0;
}

std::int64_t vdm_TecplotLib_ReadVar(vdm_TecplotLib* lib, int zi, int v, std::int64_t first, std::int64_t count,
                                    double* values)
{
    // Shared values stand in an earlier zone (checked at open), so the chain ends.
    const vdm_TecplotZone* z = &lib->zones[zi];
    // Shared values are found by following the chain to the zone that holds them. That zone also
    // gives the position, format and packing.
    while (z->shrvar[v] >= 0)
        z = &lib->zones[z->shrvar[v]];
    if (z->pasvar[v] || z->lncvar[v] == 0 || count <= 0)
        return 0;
    vdm_TecplotFile* f = lib->file;
    const int format = z->fmtvar[v];
    const int size = vdm_TecplotFormatSize(format);
    int error = 0;
    if (!z->datapack) {
        // Block packing stores a variable's values together. Value 4096 of a Double variable
        // starts 4096 × 8 = 32768 bytes after its position.
        vdm_TecplotFileSeek(f, z->lncvar[v] + first * size, &error);
        return error ? 0 : vdm_TecplotFileReadValues(f, format, count, values);
    }
    // Point records: the variable's value in each.
    std::int64_t offset = 0;
    // In a point record, passive and shared variables take no bytes. With X Float, Y Double, Z
    // passive and P Float, P sits 4 + 8 = 12 bytes into each record.
    for (int u = 0; u < v; ++u)
        if (!z->pasvar[u] && z->shrvar[u] < 0)
            offset += vdm_TecplotFormatSize(z->fmtvar[u]);
    const std::int64_t record = z->pointsize;
    unsigned char buffer[VDM_TECPLOTFILE_BUFFER * 4];
    // Whole records fit the 16384-byte buffer: with 16-byte records, 1024 are read per pass.
    const std::int64_t per = static_cast<std::int64_t>(sizeof buffer) / record;
    if (per < 1) {
        // Records longer than the buffer: the value of each one on its own.
        std::int64_t done = 0;
        for (; done < count; ++done) {
            vdm_TecplotFileSeek(f, z->lncvar[v] + (first + done) * record + offset, &error);
            if (error || vdm_TecplotFileRead(f, size, buffer) != size)
                break;
            values[done] = Value(f, format, buffer);
        }
        return done;
    }
    vdm_TecplotFileSeek(f, z->lncvar[v] + first * record, &error);
    if (error)
        return 0;
    std::int64_t done = 0;
    while (done < count) {
        std::int64_t n = count - done < per ? count - done : per;
        // Only complete records count. A short read ends the loop, and the count read so far is
        // returned.
        const std::int64_t got = vdm_TecplotFileRead(f, n * record, buffer) / record;
        for (std::int64_t k = 0; k < got; ++k)
            values[done + k] = Value(f, format, buffer + k * record + offset);
        done += got;
        if (got < n)
            break;
    }
    return done;
}

void vdm_TecplotLib_ReadResult(vdm_TecplotLib* lib, const vdm_TecplotVar* var, int rows, int datatype,
                               std::int64_t length, void* data)
{
    Doubles chunk;
    // Reads nothing for a dataset with no rows or when scratch cannot be allocated. Components
    // beyond the dataset's rows are skipped.
    if (rows < 1 || !chunk.alloc(kChunk))
        return;
    const bool cells = var->location == VDM_TECPLOT_LOCATION_ELEM;
    const bool dbl = datatype == 4;
    for (int c = 1; c <= var->numComp && c <= rows; ++c) {
        const int v = var->var[c - 1] - 1;
        if (v < 0 || v >= lib->numVars)
            continue;
        for (int zi = 0; zi < lib->numZones; ++zi) {
            const vdm_TecplotZone* z = &lib->zones[zi];
            if (!z->hasdata || lib->zoneState[zi] != var->state)
                continue;
            // Values of another location in this zone are not these entities' values.
            const bool zoneCells = z->locvar[v] == 1 && !z->datapack;
            if (zoneCells != cells)
                continue;
            // A sharing zone has no elements or map of its own. Cell counts and the child map come
            // from the zone it shares, and its values go to the same entity numbers.
            const vdm_TecplotZone* owner = z->sharezone >= 0 ? &lib->zones[z->sharezone] : z;
            const int* map = cells ? nullptr : owner->childmap;
            const std::int64_t count = cells ? owner->numelem : z->numnode;
            const std::int64_t start = cells ? z->staelem : z->stanode;
            for (std::int64_t first = 0; first < count; first += kChunk) {
                const std::int64_t n = count - first < kChunk ? count - first : kChunk;
                const std::int64_t got = vdm_TecplotLib_ReadVar(lib, zi, v, first, n, chunk.v);
                for (std::int64_t k = 0; k < got; ++k) {
                    const std::int64_t entity = map ? map[first + k] : start + first + k + 1;
                    // Components are interleaved per entity. With 3 rows, entity 5's component 2
                    // lands at (5 - 1) × 3 + 1 = 13. Entities outside the buffer are skipped.
                    const std::int64_t at = (entity - 1) * rows + c - 1;
                    if (entity < 1 || at >= length)
                        continue;
                    // Data type 4 writes doubles; any other type writes the value rounded to
                    // float.
                    if (dbl)
                        static_cast<double*>(data)[at] = chunk.v[k];
                    else
                        static_cast<float*>(data)[at] = static_cast<float>(chunk.v[k]);
                }
                if (got < n)
                    break;
            }
        }
    }
}
