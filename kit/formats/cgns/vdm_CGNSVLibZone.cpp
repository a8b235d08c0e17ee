// One zone of a CGNS base as kit elements and parts: structured zones generate hexahedra,
// quadrilaterals or lines in one part; unstructured zones give one part per element section,
// polygon faces and polyhedra joined back to the part they came from. Then the zone's
// vertices are placed on the model nodes, its iteration pointers are read, and (after every
// zone's nodes have their coordinates) its overset holes are marked.
#include <cgnslib.h>

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Turns one CGNS zone into kit elements, parts and node data, starting from vdm_CGNSVLib_ReadZone,
// which builds the zone's property, hands off to StructuredZone or UnstructuredZone, adds the
// zone's vertex coordinates into lib->nodecoords and reads its iteration pointers;
// vdm_CGNSVLib_ReadZoneHoles is a separate, later call. For unstructured zones, UnstructuredZone
// first scans every section for NFACE_n. ReadSection then reads each section in pieces and passes
// each element to SectionElement, which makes standard shapes at once but keeps polyhedra and
// interior polygon faces in a FaceStore that MakePolyhedra resolves after the last section. Every
// element is made through MakeElement, which takes the next lib->numelems as its index. Failures
// are reported through vdm_CGNSVLib_Fail and passed up as a nonzero code, usually lib->ierr; with
// lib->givenconnect set, elements are only counted and never made.
const char* const kOpen = vdm_CGNSVLib_OpenName;

// Association slots passed to vis_ConnectSetElemAssoc and vis_ConnectSetNodeAssoc; the number is
// the slot, and the trailing comment is the association it holds.
enum {
    kAssocKind = 0,     // featype
    kAssocProperty = 2, // propid
    kAssocPart = 3,     // partid
    kAssocBlank = 6,    // iblank
    kAssocExtType = 8,  // exttype
    kAssocSpec = 12,    // feaspec
    kAssocTwoD = 25,    // featwod
    kAssocBoundary = 37 // intern0: -1 for a boundary element until a condition names its set
};

// An element about to be made.
struct Element
{
    // shape and maxi/maxj/maxk go unchanged to vis_ConnectSetTopology; for polygons and polyhedra
    // maxi is the length of the node list, closing nodes included.
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    int exttype = 0;
    int kind = VDM_CGNSVLIB_SOLID;
    int spec = -1; // feaspec, -1: not set
    int part = 0;
    int prop = 0;
    int twod = 0;
    bool boundary = false;
};

// Makes the next element with its nodes (model node numbers) and associations: its index, or
// 0 after a failure (reported).
int MakeElement(vdm_CGNSVLib* lib, int z, const Element& el, const int* nodes)
{
    // Checked before the increment, so lib->numelems never passes VDM_CGNSVLIB_MAXCOUNT and every
    // index stays within int.
    if (lib->numelems >= VDM_CGNSVLIB_MAXCOUNT) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal element limit of 2000000000 reached");
        return 0;
    }
    vis_Connect* c = lib->connect;
    // Element indices are 1-based and consecutive, so a zone's elements are the range after
    // zone.firstelem.
    const int index = ++lib->numelems;
    vis_ConnectSetTopology(c, index, el.shape, el.maxi, el.maxj, el.maxk);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, kAssocPart, index, el.part);
    vis_ConnectSetElemAssoc(c, kAssocProperty, index, el.prop);
    if (el.exttype)
        vis_ConnectSetElemAssoc(c, kAssocExtType, index, el.exttype);
    vis_ConnectSetElemAssoc(c, kAssocKind, index, el.kind);
    if (el.spec >= 0)
        vis_ConnectSetElemAssoc(c, kAssocSpec, index, el.spec);
    if (el.twod)
        vis_ConnectSetElemAssoc(c, kAssocTwoD, index, el.twod);
    if (el.boundary)
        vis_ConnectSetElemAssoc(c, kAssocBoundary, index, -1);
    // One error check after all the sets: a failure in any of them fails the element, and the
    // message gives its position within the zone (index minus firstelem), not its global index.
    if (const int code = vis_ConnectError(c)) {
        vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Invalid element= %d in zone= %d", index - lib->zones[z].firstelem, z);
        return 0;
    }
    return index;
}

// Zone node index -> model node, for n local vertex numbers of zone z (checked against the
// zone's vertices first). False after a failure (reported).
bool ModelNodes(vdm_CGNSVLib* lib, int z, int element, int n, const int* local, int* nodes)
{
    const vdm_CGNSVLibZone& zone = lib->zones[z];
    for (int i = 0; i < n; ++i) {
        // Local vertex numbers run from 1 to zone.numverts; the first one out of range stops the
        // whole element before any later node is translated.
        if (local[i] < 1 || local[i] > zone.numverts) {
            vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid node= %d of element= %d in zone= %d",
                              local[i], element, z);
            return false;
        }
        // The equivalence maps the running vertex number (zone.firstnode plus the local number) to
        // the model node that vertex was merged into. local and nodes may be the same array,
        // because each entry is read before it is overwritten.
        vis_IdTranGetId(lib->equivalence, zone.firstnode + local[i], &nodes[i]);
    }
    return true;
}

void NamePart(vdm_CGNSVLib* lib, int part, int z, const char* section)
{
    // Room for a zone name, a dot, a section name and the terminator.
    char name[2 * VDM_CGNSVLIB_NAME + 2];
    // With a single zone the part keeps the bare section name; with two or more, "zone.section"
    // keeps parts of different zones apart.
    if (lib->numzones >= 2)
        std::snprintf(name, sizeof name, "%s.%s", lib->zones[z].name, section);
    else
        std::snprintf(name, sizeof name, "%s", section);
    vis_ConnectSetPartName(lib->connect, part, name);
    vis_ConnectError(lib->connect);
}

// ---------------------------------------------------------------- structured zones

int StructuredZone(vdm_CGNSVLib* lib, int z, int prop)
{
    // zone.size holds indexdim vertex counts followed by indexdim cell counts, so size[dim + d] is
    // the number of cells along direction d.
    vdm_CGNSVLibZone& zone = lib->zones[z];
    const int dim = zone.indexdim;
    int n[3] = {1, 1, 1}, cells[3] = {0, 0, 0};
    for (int d = 0; d < dim; ++d) {
        n[d] = zone.size[d];
        cells[d] = zone.size[dim + d];
    }
    // A structured zone is always one part, and every element made here belongs to it.
    const int part = ++lib->numparts;
    lib->partid = part;
    // With a given connect the part is neither named nor dimensioned, and the elements are only
    // counted below.
    if (!lib->givenconnect) {
        vis_ConnectSetPartName(lib->connect, part, zone.name);
        // Directions the zone lacks are given as 0 in the part's i, j, k extents.
        const int ijk[3] = {n[0], dim > 1 ? n[1] : 0, dim > 2 ? n[2] : 0};
        vis_ConnectSetPartIJK(lib->connect, part, ijk);
        vis_ConnectError(lib->connect);
    }
    // The directions with cells; a direction of no cells is dropped.
    int active[3], nactive = 0;
    for (int d = 0; d < dim; ++d)
        if (cells[d] > 0)
            active[nactive++] = d;
    // Computed in 64 bits so that the product of three cell counts cannot overflow before it is
    // checked against the limit.
    std::int64_t count = 1;
    for (int a = 0; a < nactive; ++a)
        count *= cells[active[a]];
    if (lib->numelems + count > VDM_CGNSVLIB_MAXCOUNT)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal element limit of 2000000000 reached");
    zone.numelems = static_cast<int>(count);
    if (lib->givenconnect) {
        lib->numelems += zone.numelems;
        return 0;
    }
    Element el;
    el.part = part;
    el.prop = prop;
    // Only a two-dimensional structured zone with lib->axisym equal to 3 gets the featwod
    // association, and it gets the value 3; all others are left unset.
    el.twod = lib->axisym == 3 && dim == 2 ? 3 : 0;
    // Both tables are indexed by the number of active directions: 0 gives a point, 1 a line, 2 a
    // quadrilateral, 3 a hexahedron.
    static const int shapes[4] = {VIS_SHAPE_POINT, VIS_SHAPE_LINE, VIS_SHAPE_QUAD, VIS_SHAPE_HEX};
    static const int types[4] = {NODE, BAR_2, QUAD_4, HEXA_8};
    el.shape = shapes[nactive];
    // Only the point shape takes maxi = 1; the other shapes leave maxi, maxj and maxk at 0.
    el.maxi = nactive == 0 ? 1 : 0;
    el.exttype = types[nactive];
    // Corner offsets of a cell (i fastest, then j, then k) in the zone's vertex numbering.
    const std::int64_t stride[3] = {1, n[0], static_cast<std::int64_t>(n[0]) * n[1]};
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // 1 << nactive corners: 2 for a line, 4 for a quadrilateral, 8 for a hexahedron, and a point
    // needs only one.
    const int ncorner = nactive == 0 ? 1 : 1 << nactive;
    std::int64_t offset[8];
    for (int k = 0; k < ncorner; ++k) {
        offset[k] = 0;
        if (nactive == 0)
            break;
        const int* c = corner[k];
        // The a-th coordinate of a corner steps along the a-th active direction, not along i, j, k
        // as such. For example, n = {3, 1, 4} with cells {2, 0, 3} gives active = {0, 2}, strides
        // 1 and 3, and quadrilateral corner offsets 0, 1, 4 and 3.
        for (int a = 0; a < nactive; ++a)
            offset[k] += c[a] * stride[active[a]];
    }
    // Missing directions loop once with stride 0, so the triple loop below covers one, two or
    // three directions the same way.
    const int c0 = nactive > 0 ? cells[active[0]] : 1;
    const int c1 = nactive > 1 ? cells[active[1]] : 1;
    const int c2 = nactive > 2 ? cells[active[2]] : 1;
    const std::int64_t s0 = nactive > 0 ? stride[active[0]] : 0;
    const std::int64_t s1 = nactive > 1 ? stride[active[1]] : 0;
    const std::int64_t s2 = nactive > 2 ? stride[active[2]] : 0;
    int nodes[8];
    for (int k = 0; k < c2; ++k)
        for (int j = 0; j < c1; ++j)
            for (int i = 0; i < c0; ++i) {
                // The zone's 1-based vertex of the cell's first corner: firstnode + 1 + i*s0 +
                // j*s1 + k*s2. Cells are made in order with i fastest, which is the order holes
                // later rely on when they use firstelem + k.
                const std::int64_t base = zone.firstnode + 1 + i * s0 + j * s1 + k * s2;
                for (int v = 0; v < ncorner; ++v)
                    vis_IdTranGetId(lib->equivalence, static_cast<int>(base + offset[v]), &nodes[v]);
                // The first failure stops the zone, with lib->ierr already set by MakeElement.
                if (!MakeElement(lib, z, el, nodes))
                    return lib->ierr;
            }
    return 0;
}

// ---------------------------------------------------------------- unstructured zones

// The polygon faces and polyhedra of one unstructured zone, kept until its polyhedra are
// made.
struct FaceEntry
{
    std::int64_t start; // into values
    int count;          // nodes of a face, faces of a polyhedron
    int part;
    int number;         // CGNS element number
    int kind;
    int spec;
    int mark;           // faces: 0 free, 1 made an element, 2 used by a polyhedron
    int polyhedron;
};

// A FaceEntry holds either a polygon face or a polyhedron; the polyhedron field tells which. Their
// data go consecutively into values, starting at entry.start.
struct FaceStore
{
    vdm_CGNSVLibArray<FaceEntry> entries;
    vdm_CGNSVLibArray<int> values; // model nodes of faces, signed face numbers of polyhedra
    vsy_IntHash* faces = nullptr; // CGNS number of a face -> entry + 1
    int numpolyhedra = 0;

    // Only the face hash is ended here; the arrays release their own storage.
    ~FaceStore() { vsy_IntHashEnd(faces); }
};

// What the sections of a zone share while they are read.
struct ZoneRead
{
    vdm_CGNSVLib* lib;
    int z;
    int prop;            // the zone property's id, 0 without one
    bool polyhedra;      // the zone has NFACE_n sections
    vsy_IntDict* parts;  // section name -> part
    FaceStore store;
    vdm_CGNSVLibArray<int> nodes;    // one element's nodes
};

// Records the kit element of a CGNS element number. It does nothing when the zone has no element
// map, which is the case for every zone without NFACE_n sections.
bool MapElement(ZoneRead& r, int number, int index)
{
    vdm_CGNSVLibZone& zone = r.lib->zones[r.z];
    if (!zone.elemmap)
        return true;
    vsy_IntHashInsert(zone.elemmap, number, index);
    if (vsy_ObjectError(zone.elemmap)) {
        vdm_CGNSVLib_Fail(r.lib, kOpen, SYS_ERROR_MEMORY, false, "Element map of zone= %d", r.z);
        return false;
    }
    return true;
}

// A polygon face of n model nodes as an element: its node list closed by its first node.
bool MakePolygon(ZoneRead& r, Element el, int number, int n, const int* nodes)
{
    // One slot beyond the face's nodes for the repeated first node.
    if (!r.nodes.reserve(static_cast<std::int64_t>(n) + 1)) {
        vdm_CGNSVLib_Fail(r.lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
        return false;
    }
    // When called from SectionElement the nodes are already in r.nodes; from MakePolyhedra they
    // come from the face store and are copied in.
    if (nodes != r.nodes.data)
        std::memcpy(r.nodes.data, nodes, static_cast<std::size_t>(n) * sizeof(int));
    r.nodes.data[n] = r.nodes.data[0];
    el.shape = VIS_SHAPE_POLYGON;
    // A polygon's node list includes the closing node, so a triangle is given maxi = 4.
    el.maxi = n + 1;
    el.maxj = el.maxk = 0;
    const int index = MakeElement(r.lib, r.z, el, r.nodes.data);
    return index > 0 && MapElement(r, number, index);
}

// One element of a section: its row, the CGNS element number, its values (n of them).
int SectionElement(ZoneRead& r, const char* section, int part, const vdm_CGNSVLibElemRow* row, int exttype,
                   int number, bool boundary, bool* named, int n, const int* values)
{
    vdm_CGNSVLib* lib = r.lib;
    Element el;
    el.exttype = exttype;
    el.part = part;
    // Boundary elements, the first nbndry of their section, are interfaces without a property;
    // their feaspec comes from the section's name.
    if (boundary) {
        el.kind = VDM_CGNSVLIB_INTERFACE;
        el.prop = 0;
        el.spec = vdm_CGNSVLib_ZoneTypeFromName(section);
        el.boundary = true;
    } else if (vis_ShapeDimension(row->shape) == lib->celldim) {
        el.kind = VDM_CGNSVLIB_SOLID;
        el.prop = r.prop;
        el.spec = 1;
    } else {
        el.kind = VDM_CGNSVLIB_SHELL;
        el.prop = 0;
        el.spec = 1;
    }
    if (lib->givenconnect) {
        // Only counted: polygon faces of a zone of polyhedra are no elements of their own.
        if (boundary || !r.polyhedra || row->shape != VIS_SHAPE_POLYGON)
            ++lib->numelems;
        return 0;
    }
    if (!r.nodes.reserve(static_cast<std::int64_t>(n) + 1))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
    int* nodes = r.nodes.data;
    if (row->shape == VIS_SHAPE_POLYHEDRON) {
        // A polyhedron keeps its signed face numbers, not nodes, because its faces may come from
        // sections not read yet; MakePolyhedra resolves them after the last section.
        FaceEntry entry{r.store.values.count, n, part, number, el.kind, el.spec, 0, 1};
        for (int i = 0; i < n; ++i)
            if (!r.store.values.push(values[i]))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
        if (!r.store.entries.push(entry))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
        ++r.store.numpolyhedra;
        return 0;
    }
    if (row->shape == VIS_SHAPE_POLYGON) {
        if (!ModelNodes(lib, r.z, number, n, values, nodes))
            return lib->ierr;
        if (r.polyhedra) {
            // Kept for the polyhedra that use it; a boundary face is an element too.
            FaceEntry entry{r.store.values.count, n, part, number, el.kind, el.spec, boundary ? 1 : 0, 0};
            for (int i = 0; i < n; ++i)
                if (!r.store.values.push(nodes[i]))
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
            if (!r.store.entries.push(entry))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
            // Stores the entry's position plus one (the count after the push), so a lookup that
            // finds nothing, leaving 0, can be told apart from the first entry.
            vsy_IntHashInsert(r.store.faces, number, static_cast<int>(r.store.entries.count));
            if (vsy_ObjectError(r.store.faces))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
            // An interior face of a zone with polyhedra becomes an element only later: inside a
            // polyhedron, or on its own if no polyhedron uses it.
            if (!boundary)
                return 0;
        }
        // A part is named at its first element made, so a section whose elements are only stored
        // does not name its part here.
        if (!*named) {
            NamePart(lib, part, r.z, section);
            *named = true;
        }
        return MakePolygon(r, el, number, n, nodes) ? 0 : lib->ierr;
    }
    // Standard shapes: the format's node order to the kit's.
    vdm_ConnMapApply(lib->connmap, n, row->shape, row->variant, values, nodes);
    if (!ModelNodes(lib, r.z, number, n, nodes, nodes))
        return lib->ierr;
    el.shape = row->shape;
    el.maxi = row->maxi;
    el.maxj = row->maxj;
    el.maxk = row->maxk;
    if (!*named) {
        NamePart(lib, part, r.z, section);
        *named = true;
    }
    const int index = MakeElement(lib, r.z, el, nodes);
    if (index == 0)
        return lib->ierr;
    return MapElement(r, number, index) ? 0 : lib->ierr;
}

// The elements of section s, read in pieces.
int ReadSection(ZoneRead& r, int s)
{
    vdm_CGNSVLib* lib = r.lib;
    const int fn = lib->fileindex, B = lib->base, z = r.z;
    char name[VDM_CGNSVLIB_NAME] = "";
    ElementType_t type = ElementTypeNull;
    cgsize_t start = 0, end = 0;
    int nbndry = 0, parent = 0;
    // The section's name, element type, element number range and count of boundary elements come
    // from the file.
    if (cg_section_read(fn, B, z, s, name, &type, &start, &end, &nbndry, &parent) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nsections for zone= %d", z);
    vdm_CGNSVLibElemRow polygon;
    // For polygon types the returned row may point into the local polygon row instead of a static
    // table entry.
    const vdm_CGNSVLibElemRow* row = vdm_CGNSVLib_ElemType(type, lib->version, &polygon);
    if (!row)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid shape= %d", static_cast<int>(type));
    const bool mixed = type == MIXED;
    const bool poly = mixed || type == NGON_n || type == NFACE_n;
    if (row->shape == VIS_SHAPE_POLYGON || row->shape == VIS_SHAPE_POLYHEDRON)
        lib->polygonal = 1;
    // Element numbers beyond the kit's int range are refused before they are narrowed to int.
    if (start > VDM_CGNSVLIB_MAXCOUNT || end > VDM_CGNSVLIB_MAXCOUNT)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal element limit of 2000000000 reached");
    if (start < 1 || end < start)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid element range %d to %d in zone= %d",
                                 static_cast<int>(start), static_cast<int>(end), z);

    // The part: a section of polygon faces or polyhedra ("-Pg", "-Ph") joins the part of the
    // section it belongs to.
    char section[VDM_CGNSVLIB_NAME];
    std::snprintf(section, sizeof section, "%s", name);
    const std::size_t length = std::strlen(section);
    int part = 0;
    // The length of at least 4 leaves at least one character of name before the suffix. For
    // example, "wall-Pg" is looked up as "wall" and shares the part of a section "wall" that was
    // read earlier; with no such part, it makes a new part keyed "wall".
    if (length >= 4 && (std::strcmp(section + length - 3, "-Pg") == 0 || std::strcmp(section + length - 3, "-Ph") == 0)) {
        section[length - 3] = '\0';
        vsy_IntDictLookup(r.parts, section, &part);
    }
    // A name seen for the first time, or a suffixed one whose base name is unknown, opens a new
    // part, recorded under the stripped name so that later suffixed sections can find it.
    if (part == 0) {
        part = ++lib->numparts;
        vsy_IntDictInsert(r.parts, section, part);
        if (vsy_ObjectError(r.parts))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Parts");
    }
    lib->partid = part;

    cgsize_t datasize = 0;
    if (cg_ElementDataSize(fn, B, z, s, &datasize) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nsections for zone= %d", z);
    if (datasize < 1)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "No element data of section= %d in zone= %d", s, z);
    int npe = 0;
    // For fixed-size types, the node count reported by the library must match the kit's row,
    // otherwise the nodes would be read with the wrong count.
    if (!poly && (cg_npe(type, &npe) != CG_OK || npe < 1 || npe != row->nodes))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid shape= %d", static_cast<int>(type));

    bool named = false;
    // Polygonal and mixed sections are read 65536 elements at a time; fixed-size sections are read
    // so that one piece holds about VDM_CGNSVLIB_PIECE values.
    std::int64_t perPiece = poly ? 65536 : VDM_CGNSVLIB_PIECE / npe;
    if (perPiece < 1)
        perPiece = 1;
    vdm_CGNSVLibArray<cgsize_t> data;
    vdm_CGNSVLibArray<cgsize_t> offsets;
    vdm_CGNSVLibArray<int> values;
    for (std::int64_t first = start; first <= end;) {
        std::int64_t last = first + perPiece - 1 < end ? first + perPiece - 1 : end;
        std::int64_t size = 0;
        if (poly) {
            cgsize_t piece = 0;
            if (cg_ElementPartialSize(fn, B, z, s, static_cast<cgsize_t>(first), static_cast<cgsize_t>(last), &piece) !=
                CG_OK)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "CGNS Error: %s", cg_get_error());
            // A piece of more values than its elements may hold is halved first; one element of
            // that many values is no element of the kit.
            if (piece > 4 * static_cast<std::int64_t>(VDM_CGNSVLIB_PIECE)) {
                if (last == first)
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid element= %d in zone= %d",
                                             static_cast<int>(first), z);
                perPiece = (last - first + 1) / 2;
                continue;
            }
            size = piece;
        } else {
            size = (last - first + 1) * npe;
        }
        const std::int64_t count = last - first + 1;
        // Buffers are reserved for at least one value, so an empty piece still yields valid
        // pointers for the read.
        if (size < 0 || !data.reserve(size > 0 ? size : 1) || !values.reserve(size > 0 ? size : 1) ||
            (poly && !offsets.reserve(count + 1)))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", z);
        const int rc = poly ? cg_poly_elements_partial_read(fn, B, z, s, static_cast<cgsize_t>(first),
                                                            static_cast<cgsize_t>(last), data.data, offsets.data, nullptr)
                            : cg_elements_partial_read(fn, B, z, s, static_cast<cgsize_t>(first),
                                                       static_cast<cgsize_t>(last), data.data, nullptr);
        if (rc != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "CGNS Error: %s", cg_get_error());
        // The file's cgsize_t values are narrowed to int; node numbers are checked against the
        // zone later, in ModelNodes.
        for (std::int64_t i = 0; i < size; ++i)
            values.data[i] = static_cast<int>(data.data[i]);
        for (std::int64_t i = 0; i < count; ++i) {
            const int number = static_cast<int>(first + i);
            std::int64_t at = i * npe, span = npe;
            if (poly) {
                // The offsets are taken as positions in this piece's data. Each element's span
                // must be nonempty and lie within what was read before the values are touched.
                at = offsets.data[i];
                span = offsets.data[i + 1] - at;
                if (at < 0 || span < 1 || at + span > size)
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false,
                                             "Invalid element= %d in zone= %d", number, z);
            }
            const int* v = values.data + at;
            const vdm_CGNSVLibElemRow* elemRow = row;
            int exttype = type;
            int n = static_cast<int>(span);
            if (mixed) {
                // The element's own type first, then its nodes.
                exttype = v[0];
                elemRow = vdm_CGNSVLib_ElemType(exttype, lib->version, &polygon);
                n = static_cast<int>(span - 1);
                if (!elemRow || elemRow->shape < 0 || elemRow->nodes < 1 || elemRow->nodes != n)
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid shape= %d", exttype);
                if (elemRow->shape == VIS_SHAPE_POLYGON)
                    lib->polygonal = 1;
                ++v;
            }
            // Polygons and polyhedra longer than the kit's polygon limit are refused here; a
            // polyhedron's expanded node list is checked again in MakePolyhedra.
            if (n > VIS_CONNECT_MAXPOLYNODES &&
                (elemRow->shape == VIS_SHAPE_POLYGON || elemRow->shape == VIS_SHAPE_POLYHEDRON))
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid element= %d in zone= %d", number, z);
            // Boundary elements are the first nbndry of the section by position. For example,
            // start = 101 and nbndry = 5 make elements 101 to 105 boundaries.
            const bool boundary = first + i - start < nbndry;
            if (const int code =
                    SectionElement(r, section, part, elemRow, exttype, number, boundary, &named, n, v))
                return code;
        }
        first = last + 1;
    }
    return 0;
}

// The polyhedra of the zone: each face's nodes closed by its first node, reversed where the
// face number is negative; then the faces no polyhedron uses become polygons.
int MakePolyhedra(ZoneRead& r)
{
    vdm_CGNSVLib* lib = r.lib;
    FaceStore& store = r.store;
    // A zone without NFACE_n sections stores nothing, so this returns at once.
    if (store.entries.count == 0)
        return 0;
    lib->polygonal = 1;
    // The sections' names by part, each part named again at its first polyhedron.
    struct PartName
    {
        int part;
        bool named;
        char name[VDM_CGNSVLIB_NAME];
    };
    vdm_CGNSVLibArray<PartName> names;
    // Collects the parts' section names before any polyhedron is made, so that NamePart can be
    // called by part number.
    vsy_IntDictInitIter(r.parts);
    for (;;) {
        const char* key = nullptr;
        PartName entry{0, false, ""};
        vsy_IntDictNextIter(r.parts, &key, &entry.part);
        if (!key)
            break;
        std::snprintf(entry.name, sizeof entry.name, "%s", key);
        if (!names.push(entry))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Parts");
    }
    for (std::int64_t p = 0; p < store.entries.count; ++p) {
        const FaceEntry& poly = store.entries.data[p];
        if (!poly.polyhedron)
            continue;
        // Every face number is looked up among the zone's faces before it indexes anything.
        std::int64_t length = 0;
        // First pass, before any node is copied: every face must exist in the store, and the list
        // length is the sum of each face's node count plus one. For example, six quadrilateral
        // faces give 6 * 5 = 30.
        for (int f = 0; f < poly.count; ++f) {
            const int face = store.values.data[poly.start + f];
            int entry = 0;
            // 0 and INT32_MIN are refused before the sign is dropped, because negating INT32_MIN
            // would overflow.
            if (face != 0 && face != INT32_MIN)
                vsy_IntHashLookup(store.faces, face < 0 ? -face : face, &entry);
            if (entry < 1)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid face= %d of element= %d in zone= %d",
                                         face, poly.number, r.z);
            length += store.entries.data[entry - 1].count + 1;
        }
        if (length > VIS_CONNECT_MAXPOLYNODES)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid element= %d in zone= %d", poly.number,
                                     r.z);
        if (!r.nodes.reserve(length > 0 ? length : 1))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Elements of zone= %d", r.z);
        int* list = r.nodes.data;
        std::int64_t at = 0;
        for (int f = 0; f < poly.count; ++f) {
            const int face = store.values.data[poly.start + f];
            int entry = 0;
            // The first pass has already proven that every lookup finds its entry, so entry is at
            // least 1 here.
            vsy_IntHashLookup(store.faces, face < 0 ? -face : face, &entry);
            FaceEntry& fe = store.entries.data[entry - 1];
            // Only free faces are marked used; boundary faces keep mark 1 because they are
            // elements already.
            if (fe.mark == 0)
                fe.mark = 2;
            const int* nodes = store.values.data + fe.start;
            for (int i = 0; i < fe.count; ++i)
                list[at + i] = face < 0 ? nodes[fe.count - 1 - i] : nodes[i];
            list[at + fe.count] = list[at];
            at += fe.count + 1;
        }
        Element el;
        el.shape = VIS_SHAPE_POLYHEDRON;
        el.maxi = static_cast<int>(length);
        el.part = poly.part;
        // A polyhedron is a cell of the zone: it takes the zone's property like its other solids.
        el.prop = r.prop;
        el.kind = VDM_CGNSVLIB_SOLID;
        // Names the part at most once here, and only if one of its polyhedra is made.
        for (std::int64_t k = 0; k < names.count; ++k)
            if (names.data[k].part == poly.part && !names.data[k].named) {
                NamePart(lib, poly.part, r.z, names.data[k].name);
                names.data[k].named = true;
            }
        const int index = MakeElement(lib, r.z, el, list);
        if (index == 0 || !MapElement(r, poly.number, index))
            return lib->ierr;
    }
    // Faces of a zone with polyhedra that no polyhedron used and that were not made as boundaries
    // become polygons of their own part, with the zone's property only when they are solids.
    for (std::int64_t f = 0; f < store.entries.count; ++f) {
        const FaceEntry& fe = store.entries.data[f];
        if (fe.polyhedron || fe.mark != 0)
            continue;
        Element el;
        el.part = fe.part;
        el.kind = fe.kind;
        el.spec = fe.spec;
        el.exttype = NGON_n;
        el.prop = fe.kind == VDM_CGNSVLIB_SOLID ? r.prop : 0;
        if (!MakePolygon(r, el, fe.number, fe.count, store.values.data + fe.start))
            return lib->ierr;
    }
    return 0;
}

int UnstructuredZone(vdm_CGNSVLib* lib, int z, int prop)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];
    // For an unstructured zone, size[1] is its cell count.
    zone.numelems = zone.size[1];
    int nsections = 0;
    if (cg_nsections(fn, B, z, &nsections) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nsections for zone= %d", z);
    ZoneRead r{lib, z, prop, false, nullptr, {}, {}};
    // A first pass over all sections, because how SectionElement treats polygon faces depends on
    // whether any section of the zone is NFACE_n, even one that comes after them.
    for (int s = 1; s <= nsections; ++s) {
        char name[VDM_CGNSVLIB_NAME];
        ElementType_t type = ElementTypeNull;
        cgsize_t start = 0, end = 0;
        int nbndry = 0, parent = 0;
        if (cg_section_read(fn, B, z, s, name, &type, &start, &end, &nbndry, &parent) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nsections for zone= %d", z);
        if (type == NFACE_n)
            r.polyhedra = true;
    }
    // The element map and face hash exist only when polyhedra will be made. MapElement skips zones
    // without a map, and the face store is used only in that case.
    if (r.polyhedra && !lib->givenconnect) {
        // Kit element of every CGNS element number of the zone, for the cell results of
        // polyhedral zones.
        zone.elemmap = vsy_IntHashBegin();
        r.store.faces = vsy_IntHashBegin();
        if (!zone.elemmap || !r.store.faces)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Element map of zone= %d", z);
    }
    r.parts = vsy_IntDictBegin();
    if (!r.parts)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Parts");
    int code = 0;
    // Stops at the first section that fails; the polyhedra are made only after every section has
    // been read without error.
    for (int s = 1; s <= nsections && code == 0; ++s)
        code = ReadSection(r, s);
    if (code == 0 && !lib->givenconnect)
        code = MakePolyhedra(r);
    // The part dictionary lives only for this zone. The face hash is ended by FaceStore's
    // destructor, while zone.elemmap stays with the zone.
    vsy_IntDictEnd(r.parts);
    return code;
}

// ---------------------------------------------------------------- iteration pointers

int ReadIterPointers(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];
    int narrays = 0;
    // A zone without iterative data, or whose arrays cannot be counted, is not a failure.
    if (cg_goto(fn, B, "Zone_t", z, "ZoneIterativeData_t", 1, "end") != CG_OK || cg_narrays(&narrays) != CG_OK)
        return 0;
    for (int a = 1; a <= narrays; ++a) {
        // Positions at the ZoneIterativeData_t node again before each array, so that the array
        // calls below refer to that node.
        if (cg_goto(fn, B, "Zone_t", z, "ZoneIterativeData_t", 1, "end") != CG_OK)
            break;
        char name[VDM_CGNSVLIB_NAME] = "";
        DataType_t type = DataTypeNull;
        int ndim = 0;
        cgsize_t dims[12] = {};
        // An array the library cannot describe, or one whose first dimension is empty, is skipped
        // rather than failing the zone.
        if (cg_array_info(a, name, &type, &ndim, dims) != CG_OK || ndim < 1 || ndim > 12 || dims[0] < 1)
            continue;
        // Only the three pointer arrays are used: 1 for solutions, 2 for coordinates, 3 for zones.
        // Any other array is ignored.
        const int which = std::strcmp(name, "FlowSolutionPointers") == 0      ? 1
                          : std::strcmp(name, "GridCoordinatesPointers") == 0 ? 2
                          : std::strcmp(name, "ZonePointers") == 0            ? 3
                                                                              : 0;
        if (which == 0)
            continue;
        std::int64_t columns = 1;
        // Columns are the product of the dimensions after the first; 0 marks a zero-sized
        // dimension or a product above 2^24, and the array is then skipped.
        for (int d = 1; d < ndim && columns > 0; ++d)
            columns = dims[d] < 1 || columns * dims[d] > (std::int64_t(1) << 24) ? 0 : columns * dims[d];
        // Names of at most 1024 characters, 16 MB of them at most: the array's size is read
        // from the file, before any of its text is.
        const std::int64_t width = dims[0];
        if (columns == 0 || width > 1024 || width * columns > (std::int64_t(1) << 24))
            continue;
        char* text = static_cast<char*>(vsy_MallocArray(width * columns, 1));
        if (!text)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration pointers");
        if (cg_array_read_as(a, Character, text) == CG_OK) {
            // One column per step, read only as far as both the array and lib->numsteps go.
            for (std::int64_t step = 1; step <= columns && step <= lib->numsteps; ++step) {
                // A column's last character ends its text; trailing blanks go.
                char column[1025];
                std::memcpy(column, text + (step - 1) * width, static_cast<std::size_t>(width));
                // For example, with width 32, the 32nd character becomes the terminator and the
                // blanks or NULs before it are stripped from the end. With width 1 the text is
                // empty.
                column[width - 1] = '\0';
                for (std::int64_t k = width - 2; k >= 0 && (column[k] == ' ' || column[k] == '\0'); --k)
                    column[k] = '\0';
                if (which == 1) {
                    // Solution pointers map a name to its step, not a step to a name.
                    vsy_IntDictInsert(zone.solutionptrs, column, static_cast<int>(step));
                    vsy_ObjectError(zone.solutionptrs);
                    continue;
                }
                // Coordinate and zone pointer tables hold their own allocated copies, one per
                // step. An older copy for the same step is freed before it is replaced, and a copy
                // the table failed to take is freed.
                char* kept = static_cast<char*>(vsy_Malloc(VDM_CGNSVLIB_NAME));
                if (!kept) {
                    vsy_Free(text);
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration pointers");
                }
                vsy_StringCopyN(column, kept, VDM_CGNSVLIB_NAME);
                vsy_HashTable* table = which == 2 ? zone.gridptrs : zone.zoneptrs;
                void* old = nullptr;
                vsy_HashTableLookup(table, static_cast<int>(step), &old);
                vsy_Free(old);
                vsy_HashTableInsert(table, static_cast<int>(step), kept);
                if (vsy_ObjectError(table))
                    vsy_Free(kept);
            }
        }
        vsy_Free(text);
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the zone

int vdm_CGNSVLib_ReadZone(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];

    // The zone's descriptive data become its property when there are any.
    int prop = 0;
    // The property is built before the zone is read, and kept only if the zone has descriptive
    // values.
    vis_EProp* eprop = vis_EPropBegin();
    if (!eprop)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Zone property");
    vis_EPropDef(eprop, 1);
    // ReadUserValues returns the number of values it put in the property, 0 for none, or a
    // negative value after a reported failure.
    const int values = vdm_CGNSVLib_ReadUserValues(lib, z, eprop);
    if (values > 0) {
        prop = ++lib->numeprops;
        vis_EPropSetId(eprop, prop);
        // Once inserted, the property belongs to lib->eprops; on every other path it is ended
        // here.
        vsy_HashTableInsert(lib->eprops, prop, eprop);
        if (vsy_ObjectError(lib->eprops)) {
            vis_EPropEnd(eprop);
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Zone property");
        }
    } else {
        vis_EPropEnd(eprop);
        if (values < 0)
            return lib->ierr;
    }

    char name[VDM_CGNSVLIB_NAME];
    cgsize_t size[9];
    ZoneType_t type = ZoneTypeNull;
    int ncoords = 0;
    // These reads only confirm that the zone's information, type and coordinate count can be read;
    // the elements follow zone.zonetype and zone.size.
    if (cg_zone_read(fn, B, z, name, size) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information for zone= %d", z);
    if (cg_zone_type(fn, B, z, &type) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read zone type for zone= %d", z);
    if (cg_ncoords(fn, B, z, &ncoords) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read ncoords for zone= %d", z);

    // With a given layout, firstelem is kept as it is; otherwise it is the element count before
    // this zone.
    if (!lib->givenlayout)
        zone.firstelem = lib->numelems;
    const int code = zone.zonetype == Structured ? StructuredZone(lib, z, prop) : UnstructuredZone(lib, z, prop);
    if (code)
        return code;
    // The zone's elements are firstelem + 1 through lastelem.
    zone.lastelem = lib->numelems;
    std::snprintf(lib->progress, sizeof lib->progress, "zonename= %s, elem= %d", zone.name,
                  lib->numelems - zone.firstelem);

    // The zone's vertices on the model nodes: each model node the average of its vertices.
    zone.firstnode = lib->runningnodes;
    if (!lib->givenconnect && zone.coords) {
        for (int v = 1; v <= zone.numverts; ++v) {
            int m = 0;
            vis_IdTranGetId(lib->equivalence, zone.firstnode + v, &m);
            // Vertices that map to no model node are skipped.
            if (m < 1 || m > lib->numnodes)
                continue;
            // multiplicity[m] is used as the number of vertices added into node m. For example, a
            // node shared by two zones gets half of each vertex's coordinates.
            const double weight = 1.0 / lib->multiplicity[m];
            const double* x = zone.coords + 3 * static_cast<std::int64_t>(v - 1);
            // Model nodes are 1-based, and three doubles per node are indexed from m.
            double* y = lib->nodecoords + 3 * static_cast<std::int64_t>(m);
            y[0] += x[0] * weight;
            y[1] += x[1] * weight;
            y[2] += x[2] * weight;
        }
        std::snprintf(lib->progress, sizeof lib->progress, "zonename= %s, Coordinates", zone.name);
    }
    lib->runningnodes += zone.numverts;
    // The zone's coordinates are freed after this step on every path.
    vsy_Free(zone.coords);
    zone.coords = nullptr;

    if (lib->numsteps > 0)
        return ReadIterPointers(lib, z);
    return 0;
}

int vdm_CGNSVLib_ReadZoneHoles(vdm_CGNSVLib* lib, int z)
{
    const int fn = lib->fileindex, B = lib->base;
    const vdm_CGNSVLibZone& zone = lib->zones[z];
    int nholes = 0;
    // The hole count is read even with a given connect, so an unreadable count still fails.
    if (cg_nholes(fn, B, z, &nholes) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read nholes for zone= %d", z);
    if (lib->givenconnect)
        return 0;
    // An unstructured zone is treated as one-dimensional: its vertices run from 1 to size[0] and
    // its cells from 1 to size[1].
    const int dim = zone.zonetype == Structured ? zone.indexdim : 1;
    // For example, a structured zone with size {5, 4, 3, 4, 3, 2} has vertex box {5, 4, 3} and
    // cell box {4, 3, 2}.
    const int sizes[3] = {zone.size[0], dim > 1 ? zone.size[1] : 1, dim > 2 ? zone.size[2] : 1};
    const int cellsizes[3] = {dim > 0 ? zone.size[dim] : 1, dim > 1 ? zone.size[dim + 1] : 1,
                              dim > 2 ? zone.size[dim + 2] : 1};
    for (int h = 1; h <= nholes; ++h) {
        char name[VDM_CGNSVLIB_NAME];
        GridLocation_t location = GridLocationNull;
        PointSetType_t ptset = PointSetTypeNull;
        int nptsets = 0;
        cgsize_t npnts = 0;
        // A hole that cannot be described, or whose points cannot be read, is skipped and the
        // remaining holes are still read.
        if (cg_hole_info(fn, B, z, h, name, &location, &ptset, &nptsets, &npnts) != CG_OK)
            continue;
        const bool vertex = location == Vertex;
        const int* box = vertex ? sizes : cellsizes;
        const std::int64_t entities = vertex ? zone.numverts : zone.numelems;
        // A list cannot name more points than the zone has; ranges are two points each.
        const bool range = ptset == PointRange;
        // Ranges are refused unless there are two points per set and at most 4096 sets; lists are
        // refused beyond the zone's number of points.
        if (npnts < 1 || (range ? (npnts != 2 * static_cast<std::int64_t>(nptsets) || nptsets > 4096)
                                : npnts > entities))
            continue;
        vdm_CGNSVLibArray<cgsize_t> points;
        if (!points.reserve(static_cast<std::int64_t>(npnts) * dim))
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Holes of zone= %d", z);
        if (cg_hole_read(fn, B, z, h, points.data) != CG_OK)
            continue;
        // 1-based linear index of a point, with i fastest, or 0 outside the box. For example, box
        // {5, 4, 3} and point {2, 3, 1} give 1 + 2*5 + 1 = 12.
        auto linear = [&](const cgsize_t* p) -> std::int64_t {
            std::int64_t k = 0, stride = 1;
            for (int d = 0; d < dim; ++d) {
                if (p[d] < 1 || p[d] > box[d])
                    return 0;
                k += (p[d] - 1) * stride;
                stride *= box[d];
            }
            return k + 1;
        };
        // Sets the iblank association of one vertex's model node, or of one cell's element.
        // Indices outside the zone, and cells without a kit element, are ignored.
        auto mark = [&](std::int64_t k) {
            if (k < 1 || k > entities)
                return;
            if (vertex) {
                int m = 0;
                vis_IdTranGetId(lib->equivalence, zone.firstnode + static_cast<int>(k), &m);
                if (m > 0)
                    vis_ConnectSetNodeAssoc(lib->connect, kAssocBlank, m, 1);
            } else {
                // Structured cells follow the order in which StructuredZone made them;
                // unstructured cells are looked up by their CGNS number.
                const int e = zone.zonetype == Structured ? zone.firstelem + static_cast<int>(k)
                                                          : vdm_CGNSVLib_ZoneElement(lib, z, static_cast<int>(k));
                if (e > 0)
                    vis_ConnectSetElemAssoc(lib->connect, kAssocBlank, e, 1);
            }
        };
        // Ranges are walked point by point: together they may cover the zone a few times over,
        // no more.
        std::int64_t walk = 0;
        // The sum of the ranges' volumes is capped at 16 times the zone's size plus one before any
        // point is walked. A hole beyond that cap is skipped whole.
        for (int r = 0; range && r < nptsets; ++r) {
            std::int64_t volume = 1;
            for (int d = 0; d < dim; ++d) {
                const cgsize_t a = points.data[2 * r * dim + d], b = points.data[(2 * r + 1) * dim + d];
                volume *= (a < b ? b - a : a - b) + 1;
                if (volume > 16 * entities + 1)
                    break;
            }
            walk += volume;
            if (walk > 16 * entities + 1)
                break;
        }
        if (walk > 16 * entities + 1)
            continue;
        if (!range) {
            for (std::int64_t p = 0; p < npnts; ++p)
                mark(linear(points.data + p * dim));
        } else {
            for (int r = 0; r < nptsets; ++r) {
                const cgsize_t* lo = points.data + 2 * r * dim;
                const cgsize_t* hi = lo + dim;
                cgsize_t a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
                bool inside = true;
                for (int d = 0; d < dim; ++d) {
                    // Each range is normalised to low and high corners. A range that reaches
                    // outside the box in any direction is skipped whole instead of being clipped.
                    a[d] = lo[d] < hi[d] ? lo[d] : hi[d];
                    b[d] = lo[d] < hi[d] ? hi[d] : lo[d];
                    inside = inside && a[d] >= 1 && b[d] <= box[d];
                }
                if (!inside)
                    continue;
                cgsize_t p[3];
                // Directions beyond dim stay at 1, so the same triple loop walks one, two or three
                // directions.
                for (p[2] = a[2]; p[2] <= b[2]; ++p[2])
                    for (p[1] = a[1]; p[1] <= b[1]; ++p[1])
                        for (p[0] = a[0]; p[0] <= b[0]; ++p[0])
                            mark(linear(p));
            }
        }
        vis_ConnectError(lib->connect);
    }
    return 0;
}
