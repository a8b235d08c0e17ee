// PLOT3D grid files: every block a part, its points nodes, its cells elements, the sides of
// structured blocks element edge or face sets; and the reading of the grid's datasets.
#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/formats/plot3d/vdm_PLOT3DLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Reported as the failing function by every error raised during the open, whether by
// vdm_PLOT3DLib_OpenGrid or by its helpers in this namespace.
const char* const kOpen = "vdm_PLOT3DLib_OpenGrid";

// The KIND_ values go to vdm_PLOT3DLib_SetElement as element kinds: lines get KIND_BEAM; quads,
// hexahedra and tetrahedra get KIND_SOLID; triangles get KIND_INTERFACE only when their block also
// has tetrahedra. ASSOC_IBLANK is the node association that holds blanking values, and the node
// table defined at the end of the open uses the same number.
enum { KIND_SOLID = 1, KIND_BEAM = 4, KIND_INTERFACE = 14, ASSOC_IBLANK = 6 };

// The scratch arrays of one open, freed at its end.
struct Buffers
{
    // Allocated with 8 bytes per real, so it holds either precision. A block's reals lie as one
    // run per dimension: all x values, then all y values, then all z values.
    void* coords = nullptr;  // largest block's points x dimension count reals
    int* iblank = nullptr;   // largest block's points
    // Reallocated for each unstructured block, with 4 ints per triangle (3 nodes and a tag) or per
    // tetrahedron.
    int* ints = nullptr;     // an unstructured block's node numbers and tags
    // Frees the three arrays on every return path of vdm_PLOT3DLib_OpenGrid, the failure returns
    // included, so none of those returns frees them itself.
    ~Buffers()
    {
        vsy_Free(coords);
        vsy_Free(iblank);
        vsy_Free(ints);
    }
};

// k counts reals, not bytes, so the same index serves float and double buffers; lib->single must
// already be settled by vdm_PLOT3DLib_FitPrecision.
double Coord(const vdm_PLOT3DLib* lib, const void* coords, std::int64_t k)
{
    return lib->single ? static_cast<const float*>(coords)[k] : static_cast<const double*>(coords)[k];
}

// A new boundary set s of element faces (3) or edges (2), stored in the table.
vis_IdTran* NewSet(vdm_PLOT3DLib* lib, int s, int child)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    vis_IdTranDef(set, 1);
    vis_IdTranSetType(set, 14);
    vis_IdTranSetSpec(set, 3);
    char name[32];
    vsy_StringFormat(name, sizeof name, "set %d", s);
    vis_IdTranSetName(set, name);
    vis_IdTranSetEntType(set, 4, child);
    // Any failure while defining the set shows as the set's own error. The set is then ended and
    // never inserted, so the table holds only fully defined sets.
    if (vsy_ObjectError(set)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    // Keyed by s, which the callers number consecutively across all blocks, starting from 1.
    vsy_HashTableInsert(lib->sets, s, set);
    if (vsy_ObjectError(lib->sets)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    return set;
}

// Entries are numbered from 1 by the running count. Each one pairs an element number with that
// element's side number.
void Add(vis_IdTran* set, int* count, int element, int number)
{
    ++*count;
    vis_IdTranSetId(set, *count, element);
    vis_IdTranSetEnt(set, *count, number);
}

// The four edge sets of a quadrilateral block whose first cell is element e0.
int QuadSets(vdm_PLOT3DLib* lib, int* s, int e0, int ni, int nj)
{
    // ci and cj are cell counts. Cell (i, j) is element e0 + j*ci + i, in the row order Structured
    // makes them. Example: ni=4, nj=3 gives ci=3, cj=2, and side 2 (i = ci-1) takes elements e0+2
    // and e0+5.
    const int ci = ni - 1, cj = nj - 1;
    // Sides 1 to 4 are j=0, i=last, j=last and i=0. Every cell is scanned, and only the cells
    // lying on the current side are kept.
    for (int side = 1; side <= 4; ++side) {
        vis_IdTran* set = NewSet(lib, ++*s, 2);
        if (!set)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "set %d", *s);
        int count = 0;
        for (int j = 0; j < cj; ++j)
            for (int i = 0; i < ci; ++i) {
                const bool on = (side == 1 && j == 0) || (side == 2 && i == ci - 1) || (side == 3 && j == cj - 1) ||
                                (side == 4 && i == 0);
                if (on)
                    Add(set, &count, e0 + j * ci + i, side);
            }
        // Errors from the Add calls build up on the set and are checked once, after the set is
        // filled.
        if (vsy_ObjectError(set))
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "set %d", *s);
    }
    return 0;
}

// The six face sets of a hexahedral block whose first cell is element e0. Each set walks
// only its own layer of cells.
int HexSets(vdm_PLOT3DLib* lib, int* s, int e0, int ni, int nj, int nk)
{
    // Cell (i, j, k) is element e0 + (k*cj + j)*ci + i, matching the loop order Structured uses to
    // make hexahedra.
    const int ci = ni - 1, cj = nj - 1, ck = nk - 1;
    for (int face = 1; face <= 6; ++face) {
        vis_IdTran* set = NewSet(lib, ++*s, 3);
        if (!set)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "set %d", *s);
        // Faces 1 to 6 are the layers k=0, k=last, j=0, j=last, i=0 and i=last. When a direction
        // has no cells (for example ni=1 gives ci=0), the std::min keeps the upper bound at 0, and
        // the std::max in the loops lifts the lower bound of -1 to 0, so the range is empty.
        int k0 = 0, k1 = ck, j0 = 0, j1 = cj, i0 = 0, i1 = ci;
        switch (face) {
        case 1: k1 = std::min(1, ck); break;
        case 2: k0 = ck - 1; break;
        case 3: j1 = std::min(1, cj); break;
        case 4: j0 = cj - 1; break;
        case 5: i1 = std::min(1, ci); break;
        default: i0 = ci - 1; break;
        }
        int count = 0;
        // Example: a 3x3x3 block has ci=cj=ck=2. Face 2 walks only k=1 and takes elements e0+4
        // through e0+7.
        for (int k = std::max(k0, 0); k < k1; ++k)
            for (int j = std::max(j0, 0); j < j1; ++j)
                for (int i = std::max(i0, 0); i < i1; ++i)
                    Add(set, &count, e0 + (k * cj + j) * ci + i, face);
        if (vsy_ObjectError(set))
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "set %d", *s);
    }
    return 0;
}

// The cells of structured block b (1-based) after element e (the last one made) and node
// offset o; the boundary sets after set number s.
int Structured(vdm_PLOT3DLib* lib, int b, int o, int* e, int* s)
{
    const int ni = lib->ni[b - 1], nj = lib->nj[b - 1], nk = lib->nk[b - 1];
    const int ijk[3] = {ni, nj, nk};
    // The part's IJK size is registered under block number b before any of its cells are made.
    vis_ConnectSetPartIJK(lib->connect, b, ijk);
    // e0 is the number the block's first cell receives, because every element is made with ++*e.
    // The boundary sets find their cells by offsets from it.
    const int e0 = *e + 1;
    int nodes[8];
    // nj == 1 makes ni-1 beam elements whatever nk is, and such a block gets no boundary sets. nk
    // == 1 makes quadrilaterals; any other block makes hexahedra.
    if (nj == 1) {
        for (int i = 0; i < ni - 1; ++i) {
            vdm_PLOT3DLib_LineNodes(o, i, nodes);
            vdm_PLOT3DLib_SetElement(lib, ++*e, VIS_SHAPE_LINE, nodes, KIND_BEAM, 0, b);
        }
        return 0;
    }
    if (nk == 1) {
        for (int j = 0; j < nj - 1; ++j)
            for (int i = 0; i < ni - 1; ++i) {
                vdm_PLOT3DLib_QuadNodes(o, ni, i, j, nodes);
                vdm_PLOT3DLib_SetElement(lib, ++*e, VIS_SHAPE_QUAD, nodes, KIND_SOLID, 0, b);
            }
        return QuadSets(lib, s, e0, ni, nj);
    }
    for (int k = 0; k < nk - 1; ++k)
        for (int j = 0; j < nj - 1; ++j)
            for (int i = 0; i < ni - 1; ++i) {
                vdm_PLOT3DLib_HexNodes(o, ni, nj, i, j, k, nodes);
                vdm_PLOT3DLib_SetElement(lib, ++*e, VIS_SHAPE_HEX, nodes, KIND_SOLID, 0, b);
            }
    return HexSets(lib, s, e0, ni, nj, nk);
}

// The triangles and tetrahedra of unstructured block b (1-based) of ni points after node
// offset o. Their node numbers count within the block.
int Unstructured(vdm_PLOT3DLib* lib, int b, int o, int* e, Buffers& buf)
{
    // In an unstructured block, ni is the point count, nj the triangle count and nk the
    // tetrahedron count.
    const int ni = lib->ni[b - 1], ntri = lib->nj[b - 1], ntet = lib->nk[b - 1];
    // The max with 1 keeps the allocation nonzero for a block that has neither triangles nor
    // tetrahedra.
    const std::int64_t nints = 4 * std::max<std::int64_t>(ntri, ntet);
    vsy_Free(buf.ints);
    buf.ints = static_cast<int*>(vsy_MallocArray(std::max<std::int64_t>(nints, 1), sizeof(int)));
    if (!buf.ints)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "grid %d", b);
    int error = 0;
    // Checks each node number against the block's range 1..ni. While the numbers are valid it
    // shifts each one by o to a model-wide number, and it stops at the first invalid one. Example:
    // with o=100 and ni=50, node 7 becomes 107, while 0 or 51 fails the block.
    const auto check = [&](int* nodes, int n) {
        for (int k = 0; k < n; ++k) {
            if (nodes[k] < 1 || nodes[k] > ni)
                return false;
            nodes[k] += o;
        }
        return true;
    };
    if (ntri > 0) {
        // The file holds all triangle node triples first, then one tag per triangle. The tags are
        // stored after the triples, at offset 3*ntri, and the tag read runs only when the triple
        // read succeeded.
        vdm_PLOT3DFile_ReadInts(&lib->file, 3 * static_cast<std::int64_t>(ntri), buf.ints, &error);
        if (!error)
            vdm_PLOT3DFile_ReadInts(&lib->file, ntri, buf.ints + 3 * static_cast<std::int64_t>(ntri), &error);
        if (error)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
        // A triangle's last argument is its tag from the file rather than b.
        const int kind = ntet > 0 ? KIND_INTERFACE : KIND_SOLID, special = ntet > 0 ? 3 : 0;
        for (int t = 0; t < ntri; ++t) {
            int* nodes = buf.ints + 3 * static_cast<std::int64_t>(t);
            if (!check(nodes, 3))
                return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Improper node number, grid %d", b);
            vdm_PLOT3DLib_SetElement(lib, ++*e, VIS_SHAPE_TRI, nodes, kind, special,
                                     buf.ints[3 * static_cast<std::int64_t>(ntri) + t]);
        }
    }
    if (ntet > 0) {
        // The tetrahedra reuse the buffer from its start, overwriting the triangle data, which has
        // already been turned into elements.
        vdm_PLOT3DFile_ReadInts(&lib->file, 4 * static_cast<std::int64_t>(ntet), buf.ints, &error);
        if (error)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
        for (int t = 0; t < ntet; ++t) {
            int* nodes = buf.ints + 4 * static_cast<std::int64_t>(t);
            if (!check(nodes, 4))
                return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Improper node number, grid %d", b);
            vdm_PLOT3DLib_SetElement(lib, ++*e, VIS_SHAPE_TET, nodes, KIND_SOLID, 0, b);
        }
    }
    return 0;
}

// The coordinates (and blanking values) of block b (1-based) of a grid read by planes: for
// each of its nk planes the x, y and z values of the plane's points, then their blanking
// values. In the first block the blanking values are probed plane by plane until a plane has
// them; the planes before it get 0.
int Planes(vdm_PLOT3DLib* lib, int b, std::int64_t points, int bound, Buffers& buf)
{
    // The reals of dimension d in plane k land at d*points + k*plane, so after every plane is read
    // the buffer holds the same x, y, z runs as a block read whole. Example: with ni=nj=2 and
    // nk=3, the y values of plane 2 start at real 12+8=20.
    const std::int64_t plane = static_cast<std::int64_t>(lib->ni[b - 1]) * lib->nj[b - 1];
    const int size = lib->single ? 4 : 8;
    char* coords = static_cast<char*>(buf.coords);
    int error = 0;
    for (int k = 0; k < lib->nk[b - 1]; ++k) {
        const std::int64_t first = k * plane;
        for (int d = 0; d < 3 && !error; ++d)
            vdm_PLOT3DFile_ReadReals(&lib->file, plane, coords + (d * points + first) * size, &error);
        if (error)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
        // Blanking is probed only in block 1, and only until it is found. Once lib->iblank is set,
        // every later plane and block reads its blanking values unconditionally, in the step
        // below.
        if (b == 1 && !lib->iblank) {
            vdm_PLOT3DFile_ProbeIblank(&lib->file, bound, plane, buf.iblank + first, &lib->iblank);
            if (!lib->iblank)
                std::memset(buf.iblank + first, 0, static_cast<std::size_t>(plane) * sizeof(int));
        }
        if (lib->iblank) {
            vdm_PLOT3DFile_ReadInts(&lib->file, plane, buf.iblank + first, &error);
            if (error)
                return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
        }
    }
    return 0;
}

// Counts nodes and cells and holds them against the file: a binary file holds at least 4
// bytes per real or integer of a block, a text file at least two per point (consecutive
// points differ in some coordinate, so no repeat count spares a point its own token).
int Count(vdm_PLOT3DLib* lib, int* sample, int* bound)
{
    // need is a lower bound on the file's size in bytes, summed over the blocks.
    std::int64_t nodes = 0, cells = 0, need = 0;
    lib->largest = 0;
    *bound = lib->nblocks;
    const bool text = lib->file.encoding == VDM_PLOT3D_TEXT || lib->file.encoding == VDM_PLOT3D_LIST;
    for (int b = 0; b < lib->nblocks; ++b) {
        const std::int64_t points = vdm_PLOT3DLib_Points(lib, b, lib->layout);
        if (points < 0)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read dimensions");
        const std::int64_t ni = lib->ni[b], nj = lib->nj[b], nk = lib->nk[b];
        std::int64_t blockcells = 0;
        if (lib->layout == VDM_PLOT3D_UNSTRUCTURED) {
            // Binary needs 4 bytes per coordinate, plus 4 ints per triangle (3 nodes and a tag)
            // and 4 per tetrahedron. Text needs 2 bytes per point and per cell.
            blockcells = nj + nk;
            need += text ? 2 * (points + nj + nk) : 4 * (points * lib->ndim + 4 * nj + 4 * nk);
        } else {
            // Example: a 5x4x1 block has 4*3*1 = 12 cells; a 5x4x3 block has 4*3*2 = 24. nk=1
            // counts as a single layer.
            blockcells = nj == 1 ? ni - 1 : (ni - 1) * (nj - 1) * std::max<std::int64_t>(nk - 1, 1);
            need += text ? 2 * points : 4 * points * lib->ndim;
            *bound = static_cast<int>(std::max<std::int64_t>({*bound, ni, nj, nk}));
        }
        nodes += points;
        cells += blockcells;
        lib->largest = std::max(lib->largest, points);
        // The check runs after every block, so the 64-bit sums fail as soon as they leave int
        // range, or as soon as need passes the file size by more than one byte.
        if (nodes > INT_MAX || cells > INT_MAX || need > lib->file.size + 1)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Improper grid size, grid %d", b + 1);
    }
    if (lib->layout == VDM_PLOT3D_UNSTRUCTURED)
        *bound = VDM_PLOT3D_PLAUSIBLE;
    lib->numnodes = static_cast<int>(nodes);
    lib->numelems = static_cast<int>(cells);
    // sample is the number of reals the precision probe examines: the first block's points, or one
    // plane's points in a grid read by planes, capped at 1000. Example: a 40x30 plane gives 1000.
    const std::int64_t first = vdm_PLOT3DLib_Points(lib, 0, lib->layout);
    *sample = static_cast<int>(std::min<std::int64_t>(
        lib->layout == VDM_PLOT3D_PLANES ? static_cast<std::int64_t>(lib->ni[0]) * lib->nj[0] : first, 1000));
    return 0;
}

} // namespace

int vdm_PLOT3DLib_OpenGrid(vdm_PLOT3DLib* lib)
{
    lib->connect = vis_ConnectBegin();
    lib->gprop = vis_GPropBegin();
    if (!lib->connect || !lib->gprop)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", "Creation Failure");
    vis_GPropSetValuec(lib->gprop, 5, "PLOT3D");
    vis_GPropSetValuei(lib->gprop, 2, lib->opentype);
    int error = 0;
    // A detection error means the probes found no variant. ReadHead then gets detected = 0 and
    // tries the file's structure instead.
    vdm_PLOT3DFile_Detect(&lib->file, &lib->blockmode, &lib->layout, &lib->ndim, &lib->nblocks, &error);
    if (!error && lib->ndim == 1)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, "One dimensional format not supported");
    const int head = vdm_PLOT3DLib_ReadHead(lib, 0, error ? 0 : 1);
    // ReadHead returns 2 when nothing fits the file at all; any other nonzero value means the
    // dimensions could not be read.
    if (head == 2)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Initial file check");
    if (head != 0)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read dimensions");
    // Checked again because ReadHead may settle on a one-dimensional variant.
    if (lib->ndim == 1)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, "One dimensional format not supported");
    int sample = 0, bound = 0;
    if (const int code = Count(lib, &sample, &bound))
        return code;
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    // Sizes the model to the node and element totals from Count, which every later element and
    // node number must stay within.
    vis_ConnectDef(lib->connect, lib->numnodes, lib->numelems);
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_PLOT3DLib_Fail(lib, kOpen, code, "%s", "Read dimensions");

    Buffers buf;
    buf.coords = vsy_MallocArray(lib->largest * lib->ndim, 8);
    buf.iblank = static_cast<int*>(vsy_MallocArray(lib->largest, sizeof(int)));
    if (!buf.coords || !buf.iblank)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", "Read coordinates");
    // The probe starts from single precision. vdm_PLOT3DLib_FitPrecision may then overrule it by
    // the file's structure, and it copies the result into lib->single, which every later read and
    // Coord relies on.
    lib->file.single = 1;
    int single = 1;
    vdm_PLOT3DFile_ProbeSingle(&lib->file, 1e10, sample, buf.coords, &single);
    lib->file.single = single;
    vdm_PLOT3DLib_FitPrecision(lib, 0);

    vis_Connect* c = lib->connect;
    // o is the node offset, e the last element number and s the last set number. All three carry
    // across blocks, so numbering stays unique model-wide.
    int o = 0, e = 0, s = 0;
    for (int b = 1; b <= lib->nblocks; ++b) {
        const std::int64_t points = vdm_PLOT3DLib_Points(lib, b - 1, lib->layout);
        const int size = lib->single ? 4 : 8;
        if (lib->layout == VDM_PLOT3D_PLANES) {
            if (const int code = Planes(lib, b, points, bound, buf))
                return code;
        } else {
            for (int d = 0; d < lib->ndim && !error; ++d)
                vdm_PLOT3DFile_ReadReals(&lib->file, points, static_cast<char*>(buf.coords) + d * points * size,
                                         &error);
        }
        if (error)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
        // Only a grid read whole takes per-block blanking values here, right after the block's
        // coordinates. Unstructured blocks never read blanking.
        if (lib->layout == VDM_PLOT3D_WHOLE) {
            if (b == 1 && !lib->iblank)
                vdm_PLOT3DFile_ProbeIblank(&lib->file, bound, points, buf.iblank, &lib->iblank);
            if (lib->iblank) {
                vdm_PLOT3DFile_ReadInts(&lib->file, points, buf.iblank, &error);
                if (error)
                    return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read coordinates");
            }
        }
        vsy_StringFormat(lib->progress, sizeof lib->progress, "grid %d", b);
        // An interrupt returns 0 with the open cut short and lib->state left unset.
        if (vdm_PLOT3DLib_Interrupt(lib))
            return 0;
        // Nodes are numbered from 1 across the model. Example: after a first block of 100 points,
        // the first point of block 2 becomes node 101. Each node's user id is its own number.
        for (std::int64_t p = 0; p < points; ++p) {
            const int node = o + static_cast<int>(p) + 1;
            double x[3] = {Coord(lib, buf.coords, p), 0, 0};
            // Coordinates beyond ndim stay 0.
            if (lib->ndim > 1)
                x[1] = Coord(lib, buf.coords, points + p);
            if (lib->ndim > 2)
                x[2] = Coord(lib, buf.coords, 2 * points + p);
            vis_ConnectSetCoordsdv(c, node, x);
            vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, node, node);
            if (lib->iblank)
                vis_ConnectSetNodeAssoc(c, ASSOC_IBLANK, node, buf.iblank[p]);
        }
        if (vdm_PLOT3DLib_Interrupt(lib))
            return 0;
        const int code = lib->layout == VDM_PLOT3D_UNSTRUCTURED ? Unstructured(lib, b, o, &e, buf)
                                                                : Structured(lib, b, o, &e, &s);
        if (code)
            return code;
        if (const int failed = vis_ConnectError(c))
            return vdm_PLOT3DLib_Fail(lib, kOpen, failed, "grid %d", b);
        // o advances only after the block's elements are made, since they use o as the base for
        // their node numbers.
        o += static_cast<int>(points);
    }
    vdm_LibraryDefModel(c, lib->library, lib->doubleprec ? 16 : 0, 1040);
    vdm_LibraryDefSetEnt(lib->sets, lib->library);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    // The blanking node table is defined only when blanking was found.
    if (lib->iblank)
        vdm_LibraryDefNodeTable(lib->library, ASSOC_IBLANK, lib->numnodes, 1034);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_PLOT3DLib_Fail(lib, kOpen, code, "%s", "Model datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The state becomes DEFINED first, and OPEN only if no interrupt arrives at this final check.
    lib->state = VDM_PLOT3DLIB_STATE_DEFINED;
    if (vdm_PLOT3DLib_Interrupt(lib) == 0)
        lib->state = VDM_PLOT3DLIB_STATE_OPEN;
    return 0;
}

void vdm_PLOT3DLib_ReadGrid(vdm_PLOT3DLib* lib, int index, void* data)
{
    vdm_Dataset* dataset = nullptr;
    // On a missing dataset, lib->ierr takes the library's own error.
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        lib->ierr = vsy_ObjectError(lib->library);
        return;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The buffer is filled with zeros first, so any entries the code below leaves unwritten read
    // as 0.
    vdm_UtilFillData(data, length, datatype, 0);
    // The model's connect object, sets and properties serve most datasets; served reports whether
    // this call filled the data.
    if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, nullptr, nullptr, lib->sets, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              lib->gprop, nullptr, id, first, lib->doubleprec, data, length,
                                              &served)) {
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLib_ReadGrid", code, "idst= %d", index);
        return;
    }
    if (served)
        return;
    if (id == 1012) {
        int* values = static_cast<int*>(data);
        // Pairs of (index, value). A value is written only where its index is below length, so a
        // shorter buffer receives only the leading entries.
        const int known[][2] = {{0, lib->numnodes}, {1, lib->numelems}, {2, lib->ndim}, {3, 3},
                                {8, 5},             {9, 0},             {10, 0},        {11, 0},
                                {12, lib->nblocks}, {13, lib->opentype}};
        for (const auto& k : known)
            if (k[0] < length)
                values[k[0]] = k[1];
    } else if (id == 1013) {
        vdm_UtilModelTexts(data, length, "", "PLOT3D", "", "", "");
    }
}
