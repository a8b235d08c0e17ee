// The two-pass scan of a Fluent file and its section handlers: comments, dimensions, the
// machine configuration, nodes, cells, faces, face trees and pairs, the grid size, the
// variables (settings, units, materials, domains) and the zones' names and conditions.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kOk = VDM_FLUENTLIBIO_OK, kClose = VDM_FLUENTLIBIO_CLOSE, kOpenParen = VDM_FLUENTLIBIO_OPEN };

// The highest phase or domain id kept in the phase map.
const int kMaxDomain = 1 << 20;

// A bad face stops the open.
int BadFace(vdm_FLUENTLib* lib, int face)
{
    // Returns whatever vdm_FLUENTLib_Fail returns, so a caller such as EndFirstPass can hand the
    // result straight back as its own error code.
    return vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad grid or cell for face= %d", face);
}

int IoError(vdm_FLUENTLib* lib)
{
    // Used when the reader's status shows a value could not be read where the layout of the
    // section requires one.
    return vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "IO error");
}

// Takes the error of an object the library called (it has reported itself).
// Skips until the nesting level is at most `level`.
void LeaveTo(vdm_FLUENTLibio* io, int level)
{
    // The status starts at kOk so that at least one skip is tried. The end-of-file test stops the
    // loop on a truncated file, where the wanted level is never reached.
    int st = kOk;
    while (io->level > level && st != VDM_FLUENTLIBIO_EOF)
        vdm_FLUENTLibioSkip(io, &st);
}

bool TextFollows(vdm_FLUENTLibio* io, char c)
{
    // Looks ahead in the buffered line without consuming anything. Spaces after the cursor are
    // passed over, and the next character is compared with c. The result is false when the
    // buffered line ends first.
    int i = io->cursor;
    while (i < io->length && io->line[i] == ' ')
        ++i;
    return i < io->length && io->line[i] == c;
}

} // namespace

// To the end of the current section, in the section's binary mode at its own level (a
// binary section whose ")" follows its header on the line closes in text), then back in
// decimal text mode.
void vdm_FLUENTLib_SkipSection(vdm_FLUENTLib* lib)
{
    vdm_FLUENTLibio* io = lib->io;
    // Any groups nested inside the section are left in text mode, one level at a time, until only
    // the section's own group is open.
    if (io->level > 1) {
        vdm_FLUENTLibioSetMode(io, 1);
        LeaveTo(io, 1);
    }
    if (io->level == 1) {
        // The section's closing ")" is read in the binary mode it was written in. The exception is
        // a ")" already visible on the text line, as when a binary section has an empty body.
        const int mode = lib->binary != 0 && !TextFollows(io, ')') ? lib->binary : 1;
        vdm_FLUENTLibioSetMode(io, mode);
        LeaveTo(io, 0);
    }
    // Pass reads the next section's "(index" in decimal text, so every section handler must leave
    // the reader in mode 1.
    vdm_FLUENTLibioSetMode(io, 1);
}

// The header group of a section: up to n integers in the mode, the group left afterwards.
// The number read, -1 when the section holds no header group.
int vdm_FLUENTLib_Header(vdm_FLUENTLib* lib, int mode, int n, int* values)
{
    vdm_FLUENTLibio* io = lib->io;
    vdm_FLUENTLibioSetMode(io, mode);
    int st = 0;
    // The section's own "(" has level 1, so entering a header group puts the reader at level 2.
    // Any other level means a bare value or no group follows.
    vdm_FLUENTLibioStart(io, &st);
    if (st != kOk || io->level != 2)
        return -1;
    int k = 0;
    // Reading stops early when the group closes. A header of three values read with n=5 gives k=3
    // and st==kClose.
    while (k < n) {
        vdm_FLUENTLibioDatai(io, values + k, &st);
        if (st != kOk)
            break;
        ++k;
    }
    // When n values were read but the group is still open, the surplus values and the ")" are
    // passed over. Example: a five-value header read with n=4 leaves the fifth value and the ")"
    // to skip.
    if (st != kClose)
        LeaveTo(io, 1);
    return k;
}

// Enters the body of the section in its binary mode or in text (`mode`); false when none.
bool vdm_FLUENTLib_Body(vdm_FLUENTLib* lib, int mode)
{
    vdm_FLUENTLibio* io = lib->io;
    // A binary section reads its body in its own binary mode whatever the caller asks for. `mode`
    // applies only to text sections.
    vdm_FLUENTLibioSetMode(io, lib->binary != 0 ? lib->binary : mode);
    // In text, the body must open as a new group at level 2, right after a header group that has
    // been closed. A binary body is not checked for its level.
    if (lib->binary == 0 && io->level != 1)
        return false;
    int st = 0;
    vdm_FLUENTLibioStart(io, &st);
    return st == kOk && (lib->binary != 0 || io->level == 2);
}

namespace {

// ------------------------------------------------------------ per-face and per-cell storage

// An array of the per-face or per-cell storage grown from `old` to `cap` entries, the new
// ones zero; an absent array stays absent.
template <typename T> bool Grow(T*& array, std::int64_t old, std::int64_t cap, bool make)
{
    // An array that was never made and is not required stays null. The parent and partner arrays
    // are made on demand by FaceArray, and once made they grow here with the rest.
    if (!array && !make)
        return true;
    T* grown = static_cast<T*>(vsy_ReallocArray(array, cap, sizeof(T)));
    if (!grown)
        return false;
    // Only the new tail, from `old` to `cap`, is zeroed. The existing entries keep their values,
    // and `array` is replaced only when the allocation succeeded.
    for (std::int64_t i = old; i < cap; ++i)
        grown[i] = 0;
    array = grown;
    return true;
}

// The per-face arrays grown to `cap` entries.
bool FaceTables(vdm_FLUENTLib* lib, std::int64_t cap)
{
    const std::int64_t old = lib->facecap;
    // faceblock keeps one entry per 64 faces, rounded up. Growing from 1024 to 2048 faces takes it
    // from 16 to 32 entries, and a cap of 1025 would need 17.
    if (!Grow(lib->c0, old, cap, true) || !Grow(lib->c1, old, cap, true) || !Grow(lib->facelen, old, cap, true) ||
        !Grow(lib->faceblock, (old + 63) / 64, (cap + 63) / 64, true) || !Grow(lib->parent, old, cap, false) ||
        !Grow(lib->partner, old, cap, false)) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc faces");
        return false;
    }
    // Callers keep cap within FaceLimit, which is at most INT_MAX, so the narrowing to int holds.
    lib->facecap = static_cast<int>(cap);
    return true;
}

// At most the declared faces (the whole first pass's faces when there are none).
std::int64_t FaceLimit(vdm_FLUENTLib* lib)
{
    // Face indexes start at 1 and entry 0 is unused, hence the +1. With declfaces 500 the arrays
    // may hold 501 entries, indexes 0 to 500.
    std::int64_t cap = INT_MAX;
    if (lib->declfaces > 0)
        cap = static_cast<std::int64_t>(lib->declfaces) + 1;
    return cap > INT_MAX ? INT_MAX : cap;
}

// The per-face arrays hold index `index` (at most the declared faces). The second pass finds
// them sized for the faces of the first; this grows them only for a face beyond those.
bool FaceRoom(vdm_FLUENTLib* lib, int index)
{
    if (index < lib->facecap)
        return true;
    // Doubling starts from 1024 entries. A facecap of 1024 becomes 2048, clamped to FaceLimit, so
    // a declared file never grows past its declaration.
    std::int64_t cap = lib->facecap < 1024 ? 1024 : 2 * static_cast<std::int64_t>(lib->facecap);
    if (cap > FaceLimit(lib))
        cap = FaceLimit(lib);
    // An index beyond the declared limit returns false without setting an error. StoreFace then
    // reports the face as bad.
    if (index >= cap)
        return false;
    return FaceTables(lib, cap);
}

// Room for `more` entries of the faces' node lists after the `used` ones. The second pass
// finds it sized for the lists of the first; this grows it only for lists beyond those.
bool FaceNodeRoom(vdm_FLUENTLib* lib, std::int64_t used, std::int64_t more)
{
    const std::int64_t need = used + more;
    if (need <= lib->facenodecap)
        return true;
    // The new capacity is the largest of the need, one and a half times the old capacity, and
    // 1024. With a capacity of 2000, 1998 used and 5 more, it grows to 3000.
    const std::int64_t cap = std::max({need, lib->facenodecap + lib->facenodecap / 2, std::int64_t{1024}});
    int* grown = static_cast<int*>(vsy_ReallocArray(lib->facenodes, cap, sizeof(int)));
    if (!grown) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc faces");
        return false;
    }
    lib->facenodes = grown;
    lib->facenodecap = cap;
    return true;
}

// Face `index` the next of a run of zone and type: the last run's, or a new one.
bool FaceRunRoom(vdm_FLUENTLib* lib, int index, int zone, int bctype)
{
    const short type = static_cast<short>(bctype);
    const int last = lib->numfaceruns - 1;
    // Consecutive faces of one zone and boundary type share a run, so a run records only its first
    // face index. bctype is narrowed to short in the same way as the stored field before the two
    // are compared.
    if (last >= 0 && lib->faceruns[last].zone == zone && lib->faceruns[last].bctype == type)
        return true;
    if (lib->numfaceruns == lib->faceruncap) {
        // Runs double from 8 entries. A count that would pass INT_MAX is treated like a failed
        // allocation.
        const std::int64_t cap = lib->faceruncap < 8 ? 8 : 2 * static_cast<std::int64_t>(lib->faceruncap);
        auto* grown = cap > INT_MAX ? nullptr
                                    : static_cast<vdm_FLUENTFaceRun*>(
                                          vsy_ReallocArray(lib->faceruns, cap, sizeof(vdm_FLUENTFaceRun)));
        if (!grown) {
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc faces");
            return false;
        }
        lib->faceruns = grown;
        lib->faceruncap = static_cast<int>(cap);
    }
    lib->faceruns[lib->numfaceruns++] = vdm_FLUENTFaceRun{index, zone, type};
    return true;
}

// The entries of a face's node list: its nodes, a polygon's closed by its first again; none
// for a face of fewer than two nodes.
int FaceListLength(int n)
{
    // facelen holds each list length as an unsigned short, so the longest polygon list
    // (MAXFACENODES+1 entries) must fit in 16 bits.
    static_assert(VDM_FLUENTLIB_MAXFACENODES + 1 <= 0xFFFF, "a list length is kept in 16 bits");
    const int shape = vdm_FLUENTLib_FaceShape(n);
    // A polygon list repeats its first node at the end, so a five-node polygon takes six entries.
    // Other shapes take n entries, and a shape below zero takes none.
    return shape < 0 ? 0 : shape == VIS_SHAPE_POLYGON ? n + 1 : n;
}

// A per-face array of the tree or pairs sections, made at the size of the others.
bool FaceArray(vdm_FLUENTLib* lib, int** array)
{
    if (*array)
        return true;
    // The array is made at the current facecap (one entry when there is none yet) and zeroed.
    // Later calls to FaceTables grow it along with the other per-face arrays.
    const std::int64_t cap = lib->facecap > 0 ? lib->facecap : 1;
    *array = static_cast<int*>(vsy_MallocArray(cap, sizeof(int)));
    if (!*array) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc faces");
        return false;
    }
    std::memset(*array, 0, static_cast<std::size_t>(cap) * sizeof(int));
    return true;
}

// The highest cell number a file may declare: every cell takes at least a few bytes of
// faces in the file.
int CellLimit(vdm_FLUENTLib* lib)
{
    // A declared cell count is used as it stands, since pass 1 already checked it against budget /
    // 4.
    if (lib->declcells > 0)
        return lib->declcells;
    // Without a declaration, the file size bounds the cell numbers: a budget of 4000 allows cells
    // up to 1000. The clamp to INT_MAX - 1 keeps the +1 of CountRoom inside int.
    const std::int64_t limit = lib->budget / 4;
    return limit > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(limit);
}

// The per-cell face-node counts hold cell `cell`.
bool CountRoom(vdm_FLUENTLib* lib, int cell)
{
    if (cell < lib->cellcap)
        return true;
    // Example: cellcap 0 and cell 5000 give 1024, raised to 5001 so the cell fits, then clamped to
    // CellLimit + 1.
    std::int64_t cap = lib->cellcap < 1024 ? 1024 : 2 * static_cast<std::int64_t>(lib->cellcap);
    if (cap <= cell)
        cap = static_cast<std::int64_t>(cell) + 1;
    const std::int64_t most = static_cast<std::int64_t>(CellLimit(lib)) + 1;
    if (lib->declcells > 0)
        cap = most; // the declared count (checked against the file's size): sized once
    if (cap > most)
        cap = most;
    if (!Grow(lib->cellcount, lib->cellcap, cap, true)) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc cells");
        return false;
    }
    // cap is at most CellLimit + 1, which is at most INT_MAX, so the narrowing to int holds.
    lib->cellcap = static_cast<int>(cap);
    return true;
}

vdm_FLUENTZone* Zone(vdm_FLUENTLib* lib, int id)
{
    // The value stays null when the id has no zone, so callers get nullptr for an unknown zone.
    void* value = nullptr;
    vsy_HashTableLookup(lib->zones, id, &value);
    return static_cast<vdm_FLUENTZone*>(value);
}

// The zone record of an id (a new one replaces an earlier record of the id).
bool DefZone(vdm_FLUENTLib* lib, int id, int enttype, int first, int last, int type)
{
    vdm_FLUENTZone* zone = static_cast<vdm_FLUENTZone*>(vsy_Malloc(sizeof(vdm_FLUENTZone)));
    if (!zone) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone");
        return false;
    }
    *zone = vdm_FLUENTZone{enttype, first, last, type, nullptr, nullptr, 0};
    // A zone section may have named the id's earlier record, so the name moves to the new record
    // before the old one is ended. This keeps the name from being freed with the old record.
    if (vdm_FLUENTZone* old = Zone(lib, id)) {
        zone->name = old->name;
        old->name = nullptr;
        vdm_FLUENTLib_EndZone(old);
    }
    if (!vdm_FLUENTLib_Keep(lib->zones, id, zone)) {
        // The old record was already ended above, so its entry must leave the table; otherwise the
        // table would keep a pointer to freed memory.
        vsy_HashTableRemove(lib->zones, id); // an old record of the id is ended already
        vdm_FLUENTLib_EndZone(zone);
        vdm_FLUENTLib_Taken(lib, lib->zones);
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone");
        return false;
    }
    // zonetypes maps the zone id to 4 for a cell zone or 3 for a face zone. These are the same
    // codes SetupMember derives from element classes.
    vsy_IntHashInsert(lib->zonetypes, id, enttype);
    return !vdm_FLUENTLib_Taken(lib, lib->zones) && !vdm_FLUENTLib_Taken(lib, lib->zonetypes);
}

// ------------------------------------------------------------ comment, dimensions, machine

void Comment(vdm_FLUENTLib* lib, int pass)
{
    char text[VDM_FLUENTLIBIO_TOKEN];
    int st = 0;
    vdm_FLUENTLibioDatac(lib->io, text, &st);
    // A cut token is still used, as a truncated text. Pass 1 takes the version from a comment
    // naming "fluent", and pass 2 keeps the text up to the first comma as the current comment.
    if (st == kOk || st == VDM_FLUENTLIBIO_CUT) {
        if (pass == 1) {
            if (std::strstr(text, "fluent")) {
                vsy_StringCopyN(text, lib->version, VDM_FLUENTLIB_VERSION);
                vis_GPropSetValuec(lib->gprop, 6, lib->version);
                vdm_FLUENTLib_Taken(lib, lib->gprop);
            }
        } else if (const char* comma = std::strchr(text, ',')) {
            vsy_StringCopyLen(text, static_cast<int>(comma - text), lib->comment);
        } else {
            lib->comment[0] = '\0';
        }
    }
    vdm_FLUENTLib_SkipSection(lib);
}

void Dimensions(vdm_FLUENTLib* lib)
{
    int dim = 0, st = 0;
    vdm_FLUENTLibioDatai(lib->io, &dim, &st);
    // Given a connectivity, the file must match its dimension and nothing is changed. Otherwise
    // only 2 or 3 is accepted.
    if (st == kOk && lib->givenconnect) {
        if (dim != lib->dimension)
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_OPERATION, "Incompatible dimensions");
    } else if (st == kOk) {
        if (dim != 2 && dim != 3) {
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad dimension= %d", dim);
        } else {
            lib->dimension = dim;
            lib->params[2] = dim == 2 ? 2 : 0;
            vis_ConnectSetDimension(lib->connect, dim);
            vdm_FLUENTLib_Taken(lib, lib->connect);
        }
    }
    vdm_FLUENTLib_SkipSection(lib);
}

void Machine(vdm_FLUENTLib* lib)
{
    int values[2] = {0, 0};
    // The second header value is compared with the host's byte order, and the result is passed to
    // the reader as its parameter 1. Section dispatches this in both passes, so binary sections
    // are read the same way in each pass.
    if (vdm_FLUENTLib_Header(lib, 1, 2, values) == 2) {
        int host = 0;
        vsy_ByteOrder(&host);
        vdm_FLUENTLibioSetParami(lib->io, 1, values[1] == host ? 1 : 0);
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ nodes

void Nodes(vdm_FLUENTLib* lib, int pass)
{
    int h[4] = {0, 0, 0, 0};
    // A header of three values is enough: zone, first and last node. A zone of 0 declares the
    // count, in `last`, rather than holding coordinates.
    const int k = vdm_FLUENTLib_Header(lib, 2, 4, h);
    if (k < 3) {
        if (pass == 2 && !lib->givenconnect)
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad node section= %d", lib->section);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    const int zone = h[0], first = h[1], last = h[2];
    if (zone == 0) {
        if (lib->givenconnect) {
            if (pass == 2 && last != lib->numnodes)
                vdm_FLUENTLib_Fail(lib, SYS_ERROR_OPERATION, "Incompatible number of nodes");
        } else {
            lib->declnodes = last;
            if (pass == 2)
                lib->numnodes = last;
        }
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // Pass 1 needs only the declared node count, which bounds the node numbers that CheckFace
    // accepts.
    if (pass == 1) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (lib->givenconnect) {
        vdm_FLUENTLib_NodeField(lib, zone, first, last);
        return;
    }
    // Without a declared count, a zone may span at most half the file size in nodes. This keeps a
    // corrupt header from driving a huge coordinate loop.
    if (first < 1 || last < first || (lib->declnodes > 0 && last > lib->declnodes) ||
        (lib->declnodes <= 0 && last - first >= lib->budget / 2)) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad nodes of zone= %d", zone);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (!vdm_FLUENTLib_Body(lib, 1)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTLibio* io = lib->io;
    // A 2D node gives two values, and its third coordinate stays 0.
    const int dim = lib->dimension == 2 ? 2 : 3;
    // The 64-bit counter keeps the loop finite when last is INT_MAX.
    for (std::int64_t node = first; node <= last && lib->ierr == 0; ++node) {
        double x[3] = {0, 0, 0};
        for (int j = 0; j < dim; ++j) {
            int st = 0;
            vdm_FLUENTLibioDatad(io, x + j, &st);
            if (st != kOk) {
                IoError(lib);
                break;
            }
        }
        if (lib->ierr == 0) {
            vis_ConnectSetCoordsdv(lib->connect, static_cast<int>(node), x);
            vdm_FLUENTLib_Taken(lib, lib->connect);
        }
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ cells

// The kit shape of a cell of a zone, 0 for no shape.
int CellShape(vdm_FLUENTLib* lib, int celltype, bool mixed)
{
    // Only a mixed zone's per-cell types 0 and 7 become a general polygon or polyhedron, picked by
    // the dimension. All other types are mapped by vdm_FLUENTLib_CellShape.
    if (mixed && (celltype == 0 || celltype == 7))
        return lib->dimension == 2 ? VIS_SHAPE_POLYGON : VIS_SHAPE_POLYHEDRON;
    return vdm_FLUENTLib_CellShape(celltype);
}

bool CellRange(vdm_FLUENTLib* lib, int zone, int first, int last)
{
    if (first >= 1 && last >= first && last <= lib->numcells)
        return true;
    vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad cells of zone= %d", zone);
    return false;
}

// One element of a cell: its shape, the order from the cell's face-node count, and the
// associations of a cell element.
void CellElement(vdm_FLUENTLib* lib, int cell, int shape, int zone, int zonetype)
{
    // cellcount was built in pass 1 by CheckFace, which adds n+1 for every face of n nodes
    // bounding the cell. A count of 0 means no face names the cell.
    const int count = cell < lib->cellcap ? lib->cellcount[cell] : 0;
    if (count == 0) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "No faces for cell= %d", cell);
        return;
    }
    // A polyhedron's list is the stream of its faces; a polygon's its closed loop of edges
    // (three entries per edge counted).
    const int maxi = shape == VIS_SHAPE_POLYHEDRON ? count : shape == VIS_SHAPE_POLYGON ? count / 3 + 1 : 0;
    // Elements are numbered 1, 2 and so on in the order cells are met in pass 2, which need not be
    // the cell numbers.
    const int e = ++lib->numelems;
    vis_Connect* c = lib->connect;
    vis_ConnectSetTopology(c, e, shape, maxi, 0, 0);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, cell);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, zone);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
    vis_ConnectSetElemAssoc(c, 12, e, zonetype == 17 ? 0 : 1);
    if (lib->dimension == 2)
        vis_ConnectSetElemAssoc(c, 25, e, 2);
    // The cell-to-element map is set only when the connectivity reported no error, so cellelem
    // never points at an element left unfinished.
    if (vdm_FLUENTLib_Taken(lib, c) == 0)
        lib->cellelem[cell] = e;
}

void Cells(vdm_FLUENTLib* lib, int pass)
{
    int h[5] = {0, 0, 0, 0, 0};
    const int k = vdm_FLUENTLib_Header(lib, 2, 5, h);
    if (k < 3) {
        if (pass == 2 && !lib->givenconnect)
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad cell section= %d", lib->section);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    const int zone = h[0], first = h[1], last = h[2], type = h[3];
    // Without a fifth value, the element type defaults to 1 in 2D and 2 otherwise. A zone whose
    // type is 0 is mixed and lists a type for each cell in its body.
    const int celltype = k >= 5 ? h[4] : lib->dimension == 2 ? 1 : 2;
    const bool mixed = zone != 0 && celltype == 0;
    if (pass == 1) {
        if (zone == 0) {
            // A declared count is bounded by the file size, on the same budget / 4 rule as
            // CellLimit.
            if (last < 0 || last > lib->budget / 4) {
                vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad number of cells= %d", last);
            } else {
                lib->declcells = last;
            }
        } else if (first < 1 || last < first || last > CellLimit(lib)) {
            // Checked before a body is passed over by its count.
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad cells of zone= %d", zone);
        } else if (last > lib->maxcellseen) {
            lib->maxcellseen = last;
        }
        // A mixed zone's binary body holds one integer per cell. It is passed over by that count,
        // because the binary body cannot be skipped by scanning for its ")".
        if (mixed && lib->binary != 0 && lib->ierr == 0 && vdm_FLUENTLib_Body(lib, 1))
            vdm_FLUENTLibioSkipBinary(lib->io, 1, static_cast<std::int64_t>(last) - first + 1);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // Zone declarations, a given connectivity and an earlier error all leave pass 2 nothing to
    // build from this section.
    if (zone == 0 || lib->givenconnect || lib->ierr != 0) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (!CellRange(lib, zone, first, last)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // The cells of a zone of type 32 are only marked in `dead`, which was sized in EndFirstPass to
    // index numcells. No zone record is made for them, and no elements.
    if (type == 32) {
        for (std::int64_t c = first; c <= last; ++c)
            lib->dead[c] = 1;
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (!DefZone(lib, zone, 4, first, last, type)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // A mixed zone's types are read from the body, so it must open. Other zones give every cell
    // the header's shape.
    const bool body = mixed && vdm_FLUENTLib_Body(lib, 2);
    if (mixed && !body)
        IoError(lib);
    const int shape = mixed ? 0 : CellShape(lib, celltype, false);
    if (!mixed && shape == 0)
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad cell type= %d", celltype);
    for (std::int64_t cell = first; cell <= last && lib->ierr == 0; ++cell) {
        const int c = static_cast<int>(cell);
        int s = shape;
        if (mixed) {
            int t = 0, st = 0;
            vdm_FLUENTLibioDatai(lib->io, &t, &st);
            if (st != kOk) {
                IoError(lib);
                break;
            }
            s = CellShape(lib, t, true);
            if (s == 0) {
                vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad cell type= %d", t);
                break;
            }
        }
        // A cell marked dead by another section earlier in the file gets no element here.
        if (!lib->dead[c])
            CellElement(lib, c, s, zone, type);
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ faces

// The declarations of the first pass in force: the per-cell arrays of the second.
int EndFirstPass(vdm_FLUENTLib* lib)
{
    // Faces naming cells beyond the declared count are reported through the face that named the
    // highest cell.
    if (lib->declcells > 0 && lib->maxcellref > lib->declcells)
        return BadFace(lib, lib->maxcellface);
    // Without a declaration, the cell count is the larger of the highest cell of any cell zone and
    // the highest cell any face named.
    int n = lib->declcells > 0 ? lib->declcells : lib->maxcellseen > lib->maxcellref ? lib->maxcellseen : lib->maxcellref;
    if (n < 0)
        n = 0;
    if (!CountRoom(lib, n))
        return lib->ierr;
    lib->numcells = n;
    // Both arrays index cells 1 to n directly, so they hold n+1 entries, with entry 0 unused.
    lib->dead = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(n) + 1));
    lib->cellelem = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!lib->dead || !lib->cellelem)
        return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc cells");
    std::memset(lib->dead, 0, static_cast<std::size_t>(n) + 1);
    std::memset(lib->cellelem, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
    // The cells become elements in the second pass: their tables are sized once, here.
    vis_ConnectReserveElems(lib->connect, n);
    if (vdm_FLUENTLib_Taken(lib, lib->connect))
        return lib->ierr;
    // So are the faces' tables, for the faces this pass read.
    if (lib->passfaces > 0) {
        // One less than FaceLimit because FaceTables counts entry 0. Example: 500 faces read and
        // 500 declared give tables of 501 entries, so pass 2 stores them with no regrowth.
        const std::int64_t faces = std::min<std::int64_t>(lib->passfaces, FaceLimit(lib) - 1);
        if (faces + 1 > lib->facecap && !FaceTables(lib, faces + 1))
            return lib->ierr;
        if (lib->passfacenodes > 0 && !FaceNodeRoom(lib, 0, lib->passfacenodes))
            return lib->ierr;
    }
    return 0;
}

// One face of the first pass: its node count and cells checked, the cells' counts raised.
bool CheckFace(vdm_FLUENTLib* lib, int face, int n, const int* v)
{
    // The face's values are laid out as n node numbers followed by its two cells. A cell of 0
    // means no cell on that side.
    const int c0 = v[n], c1 = v[n + 1];
    const int limit = CellLimit(lib);
    if (c0 < 0 || c1 < 0 || c0 > limit || c1 > limit) {
        BadFace(lib, face);
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (v[i] < 1 || (lib->declnodes > 0 && v[i] > lib->declnodes)) {
            BadFace(lib, face);
            return false;
        }
    // A face without nodes adds nothing to the cells' counts, though its cells were still checked.
    if (n == 0)
        return true;
    for (const int c : {c0, c1}) {
        if (c == 0)
            continue;
        if (!CountRoom(lib, c))
            return false;
        // Each face adds its n nodes plus one to both neighbouring cells, saturating at INT_MAX.
        // CellElement later derives each element's list size from these sums.
        const std::int64_t sum = static_cast<std::int64_t>(lib->cellcount[c]) + n + 1;
        lib->cellcount[c] = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
        // The face that named the highest cell is remembered so that EndFirstPass can name it when
        // the count exceeds the declaration.
        if (c > lib->maxcellref) {
            lib->maxcellref = c;
            lib->maxcellface = face;
        }
    }
    return true;
}

// One face of the second pass: the next face index with its nodes, cells, type and zone.
bool StoreFace(vdm_FLUENTLib* lib, int face, int n, int* v, int zone, int bctype)
{
    // Faces are stored at consecutive indexes from 1, in file order, whatever their ids. The
    // section's id range is tied to the indexes afterwards through faceids.
    const int index = lib->numfaces + 1;
    if (!FaceRoom(lib, index)) {
        if (lib->ierr == 0)
            BadFace(lib, face);
        return false;
    }
    const int c0 = v[n], c1 = v[n + 1];
    // Unlike pass 1, the cells are checked against numcells, which EndFirstPass fixed.
    if (c0 < 0 || c1 < 0 || c0 > lib->numcells || c1 > lib->numcells) {
        BadFace(lib, face);
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (v[i] < 1 || (lib->declnodes > 0 && v[i] > lib->declnodes)) {
            BadFace(lib, face);
            return false;
        }
    const std::int64_t from = lib->facenodeused;
    const int length = FaceListLength(n);
    if (!FaceNodeRoom(lib, from, length) || !FaceRunRoom(lib, index, zone, bctype))
        return false;
    lib->numfaces = index; // its id joins the face ids with the section's others
    // The cells v[n] and v[n+1] were copied out above, so v[n] can take the polygon's closing
    // node.
    if (length > n)
        v[n] = v[0]; // a polygon closed
    std::copy(v, v + length, lib->facenodes + from);
    lib->facelen[index] = static_cast<unsigned short>(length);
    // The start of the node list for every 64th face index is recorded. Face 64 sets faceblock[1],
    // so any face's list can be found from its block and the lengths of the faces before it.
    if ((index & 63) == 0)
        lib->faceblock[index >> 6] = from;
    lib->facenodeused = from + length;
    lib->c0[index] = c0;
    lib->c1[index] = c1;
    return true;
}

void Faces(vdm_FLUENTLib* lib, int pass)
{
    int h[5] = {0, 0, 0, 0, 0};
    const int k = vdm_FLUENTLib_Header(lib, 2, 5, h);
    // Zone headers need all five values: zone, first, last, boundary type and face type. A zone of
    // 0 needs only three, as it only declares the face count.
    if (k < 3 || (h[0] != 0 && k < 5)) {
        if (pass == 1)
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad face section= %d", lib->section);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    const int zone = h[0], first = h[1], last = h[2], bctype = h[3], facetype = h[4];
    if (zone == 0) {
        if (last < 0)
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "Bad number of faces= %d", last);
        else
            lib->declfaces = last;
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // Pass 1 checks and counts every face even for a given connectivity. Pass 2 then leaves such
    // files alone.
    if (pass == 2 && (lib->givenconnect || lib->ierr != 0)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (first < 1 || last < first || (lib->declfaces > 0 && last > lib->declfaces)) {
        BadFace(lib, first);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (pass == 2 && !DefZone(lib, zone, 3, first, last, bctype)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    if (!vdm_FLUENTLib_Body(lib, 2)) {
        IoError(lib);
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTLibio* io = lib->io;
    // Face types 0 and 5 give each face its own node count first. Any other face type is the node
    // count of every face in the zone.
    const bool counted = facetype == 0 || facetype == 5;
    int v[VDM_FLUENTLIB_MAXFACENODES + 2];
    const int before = lib->numfaces;
    for (std::int64_t id = first; id <= last && lib->ierr == 0; ++id) {
        const int face = static_cast<int>(id);
        int n = facetype, st = kOk;
        if (counted)
            vdm_FLUENTLibioDatai(io, &n, &st);
        if (st != kOk) {
            IoError(lib);
            break;
        }
        if (n < 0 || n > VDM_FLUENTLIB_MAXFACENODES) {
            BadFace(lib, face);
            break;
        }
        // Reads the n nodes and the two cells as one vector, in the layout CheckFace and StoreFace
        // expect.
        vdm_FLUENTLibioDataiv(io, n + 2, v, &st);
        if (st != kOk) {
            IoError(lib);
            break;
        }
        if (pass == 1 ? !CheckFace(lib, face, n, v) : !StoreFace(lib, face, n, v, zone, bctype))
            break;
        // The pass-1 totals stop counting at INT_MAX faces. EndFirstPass sizes the pass-2 tables
        // from them.
        if (pass == 1 && lib->passfaces < INT_MAX) {
            ++lib->passfaces;
            lib->passfacenodes += FaceListLength(n);
        }
    }
    if (pass == 2 && lib->numfaces > before) {
        // The faces stored have the ids first, first + 1 ...: one range of the face ids.
        const int ids[3] = {first, -1, first + (lib->numfaces - before) - 1};
        vis_IdTranAddThruByIds(lib->faceids, ids[2] > first ? 3 : 1, ids);
        vdm_FLUENTLib_Taken(lib, lib->faceids);
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ face trees and pairs

// The face index of a face id, 0 when no face has it.
int FaceIndex(vdm_FLUENTLib* lib, int id)
{
    int index = 0;
    // A non-positive id, or an id not added by Faces, leaves the index at 0.
    if (id > 0)
        vis_IdTranIndex(lib->faceids, id, &index);
    return index;
}

void FaceTree(vdm_FLUENTLib* lib)
{
    int h[4] = {0, 0, 0, 0};
    // The header gives the range of parent face ids in h[0] and h[1]. Each parent then lists a
    // count followed by its child face ids.
    if (vdm_FLUENTLib_Header(lib, 2, 4, h) < 2 || !vdm_FLUENTLib_Body(lib, 2) || !FaceArray(lib, &lib->parent)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTLibio* io = lib->io;
    for (std::int64_t id = h[0]; id <= h[1]; ++id) {
        const int parent = static_cast<int>(id);
        int count = 0, st = 0;
        // In text files the count is read in decimal (mode 1) and the children in mode 2. A binary
        // section keeps its own mode for both.
        if (lib->binary == 0)
            vdm_FLUENTLibioSetMode(io, 1);
        vdm_FLUENTLibioDatai(io, &count, &st);
        if (lib->binary == 0)
            vdm_FLUENTLibioSetMode(io, 2);
        if (st != kOk || count < 0)
            break;
        for (int i = 0; i < count && st == kOk; ++i) {
            int child = 0;
            vdm_FLUENTLibioDatai(io, &child, &st);
            const int index = st == kOk ? FaceIndex(lib, child) : 0;
            // Children outside the stored faces are passed over. Only the parent array, indexed by
            // the child's face index, is written, and it records the parent's id rather than its
            // index.
            if (index > 0 && index < lib->facecap)
                lib->parent[index] = parent;
        }
        if (st != kOk)
            break;
    }
    vdm_FLUENTLib_SkipSection(lib);
}

void FacePairs(vdm_FLUENTLib* lib)
{
    int h[3] = {0, 0, 0};
    // The third header value is the number of pairs. Each pair is two face ids read together.
    if (vdm_FLUENTLib_Header(lib, 1, 3, h) < 3 || !vdm_FLUENTLib_Body(lib, 2) || !FaceArray(lib, &lib->partner)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTLibio* io = lib->io;
    for (int i = 0; i < h[2]; ++i) {
        int pair[2] = {0, 0}, st = 0;
        vdm_FLUENTLibioDataiv(io, 2, pair, &st);
        if (st != kOk)
            break;
        const int a = FaceIndex(lib, pair[0]), b = FaceIndex(lib, pair[1]);
        // partner is indexed by the first face's index and holds the second face's index. That
        // index is 0 when the second id is unknown.
        if (a > 0 && a < lib->facecap)
            lib->partner[a] = b;
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ grid size

void GridSize(vdm_FLUENTLib* lib)
{
    int h[3] = {0, 0, 0};
    // The third header value must equal the node count already known, so the connectivity and this
    // file describe the same grid.
    if (vdm_FLUENTLib_Header(lib, 1, 3, h) != 3)
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_FORMAT, "");
    else if (h[2] != lib->numnodes)
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_OPERATION, "Incompatible grid size");
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ variables

// A constant value after a name: ". number", or a group "(constant . number)"; a group
// beginning with "profile" or "inactive" passes on to the group after it.
bool Constant(vdm_FLUENTLibio* io, double* value)
{
    // Examples: ". 1.5" gives 1.5, "(constant . 2)" gives 2, and "(profile ...) . 3" passes the
    // profile group and gives 3.
    char word[VDM_FLUENTLIBIO_TOKEN];
    int st = 0;
    vdm_FLUENTLibioDatac(io, word, &st);
    while (st == kOpenParen) {
        // The level inside the group just entered. LeaveTo(level - 1) takes the reader back out of
        // that group to where the value began.
        const int level = io->level;
        vdm_FLUENTLibioDatac(io, word, &st);
        if (st != kOk)
            return false;
        if (std::strcmp(word, "constant") == 0) {
            vdm_FLUENTLibioDatac(io, word, &st);
            if (st != kOk || std::strcmp(word, ".") != 0)
                return false;
            vdm_FLUENTLibioDatad(io, value, &st);
            LeaveTo(io, level - 1);
            return st == kOk;
        }
        // Any other group, such as a polynomial, gives no constant, and the caller skips the rest
        // of its entry.
        if (std::strcmp(word, "profile") != 0 && std::strcmp(word, "inactive") != 0)
            return false;
        LeaveTo(io, level - 1);
        vdm_FLUENTLibioDatac(io, word, &st);
    }
    if (st != kOk || std::strcmp(word, ".") != 0)
        return false;
    vdm_FLUENTLibioDatad(io, value, &st);
    return st == kOk;
}

// Enters the next group of a list: true with the level one deeper; false at the list's end
// (its ")" read) or at anything else.
bool NextGroup(vdm_FLUENTLibio* io)
{
    // The caller's level is compared after Start, so only a "(" that opens a deeper group counts.
    // A ")" or a plain value ends the list.
    const int level = io->level;
    int st = 0;
    vdm_FLUENTLibioStart(io, &st);
    return st == kOk && io->level == level + 1;
}

// The value slot of a material property, -1 for one that is not kept.
int MaterialSlot(const char* name)
{
    // The slots are fixed positions in the material property, and names outside this list are not
    // read.
    static const struct
    {
        const char* name;
        int slot;
    } kSlots[] = {{"density", 0},       {"youngs-modulus", 1},         {"poissons-ratio", 2},
                  {"therm-exp-coeff", 4}, {"reference-temperature", 6}, {"thermal-conductivity", 19},
                  {"specific-heat", 20}, {"speed-of-sound", 28},       {"viscosity", 33}};
    for (const auto& s : kSlots)
        if (std::strcmp(name, s.name) == 0)
            return s.slot;
    return -1;
}

// "(materials ((name type (property (constant . v) ...) ...) ...))": a material per entry.
void Materials(vdm_FLUENTLib* lib)
{
    vdm_FLUENTLibio* io = lib->io;
    const int outer = io->level;
    // The list that holds all the entries is entered first. Each entry is then one further group
    // inside it.
    if (!NextGroup(io))
        return;
    while (lib->ierr == 0 && NextGroup(io)) {
        const int entry = io->level;
        char name[VDM_FLUENTLIBIO_TOKEN], type[VDM_FLUENTLIBIO_TOKEN];
        int st = 0;
        vdm_FLUENTLibioDatac(io, name, &st);
        if (st == kOk)
            vdm_FLUENTLibioDatac(io, type, &st);
        if (st != kOk) {
            LeaveTo(io, entry - 1);
            continue;
        }
        vis_MProp* m = vis_MPropBegin();
        if (!m) {
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc material");
            break;
        }
        // Materials are numbered 1, 2 and so on in file order. CellConditions looks them up by
        // name through mpropnames.
        const int id = ++lib->nummprops;
        vis_MPropDef(m, 0);
        vis_MPropSetId(m, id);
        vis_MPropSetName(m, name);
        if (!vdm_FLUENTLib_Keep(lib->mprops, id, m)) {
            vis_MPropEnd(m);
            vdm_FLUENTLib_Taken(lib, lib->mprops);
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc material");
            break;
        }
        vsy_IntDictInsert(lib->mpropnames, name, id);
        if (vdm_FLUENTLib_Taken(lib, lib->mprops) || vdm_FLUENTLib_Taken(lib, lib->mpropnames))
            break;
        // A material named "mixture-template" is still defined, but its properties are not read.
        const bool keep = std::strcmp(name, "mixture-template") != 0;
        while (keep && NextGroup(io)) {
            const int property = io->level;
            char prop[VDM_FLUENTLIBIO_TOKEN];
            vdm_FLUENTLibioDatac(io, prop, &st);
            const int slot = st == kOk ? MaterialSlot(prop) : -1;
            // Within a property, only the first group that begins with "constant" is read. Other
            // groups, such as a polynomial, are skipped one by one, and the loop ends after the
            // constant.
            while (slot >= 0 && NextGroup(io)) {
                const int group = io->level;
                char word[VDM_FLUENTLIBIO_TOKEN];
                vdm_FLUENTLibioDatac(io, word, &st);
                if (st == kOk && std::strcmp(word, "constant") == 0) {
                    vdm_FLUENTLibioDatac(io, word, &st);
                    double value = 0;
                    if (st == kOk && std::strcmp(word, ".") == 0) {
                        vdm_FLUENTLibioDatad(io, &value, &st);
                        if (st == kOk) {
                            vis_MPropSetValued(m, slot, value);
                            vdm_FLUENTLib_Taken(lib, m);
                        }
                    }
                    LeaveTo(io, group - 1);
                    break;
                }
                LeaveTo(io, group - 1);
            }
            LeaveTo(io, property - 1);
        }
        // Each LeaveTo returns to the level just outside the group being read, so a malformed
        // entry cannot take the reader past its own list.
        LeaveTo(io, entry - 1);
    }
    LeaveTo(io, outer);
}

// "(domains (((id name ...) ...) ...))": the phase number of every domain named "phase...".
void Domains(vdm_FLUENTLib* lib)
{
    vdm_FLUENTLibio* io = lib->io;
    const int outer = io->level;
    if (!NextGroup(io))
        return;
    while (lib->ierr == 0 && NextGroup(io)) {
        const int entry = io->level;
        // Each entry holds an inner group starting with the domain id and its name. Any other
        // entry is skipped whole.
        if (NextGroup(io)) {
            int id = 0, st = 0;
            char name[VDM_FLUENTLIBIO_TOKEN];
            vdm_FLUENTLibioDatai(io, &id, &st);
            if (st == kOk)
                vdm_FLUENTLibioDatac(io, name, &st);
            if (st == kOk && std::strncmp(name, "phase", 5) == 0 && id >= 0 && id <= kMaxDomain) {
                char next[VDM_FLUENTLIBIO_TOKEN];
                vdm_FLUENTLibioDatac(io, next, &st);
                int phase = 0;
                // The phase number is read after the sixth character of the following word.
                // Example: "phase-2" has seven characters and gives 2; a shorter or different word
                // gives 0.
                if (st == kOk && std::strncmp(next, "phase", 5) == 0 && std::strlen(next) > 6)
                    phase = std::atoi(next + 6);
                // Ids are bounded by kMaxDomain, which bounds how far the phase vector is set out.
                vsy_IntVecSet(lib->phases, id, phase);
                vdm_FLUENTLib_Taken(lib, lib->phases);
            }
        }
        LeaveTo(io, entry - 1);
    }
    LeaveTo(io, outer);
}

void SetUnits(vdm_FLUENTLib* lib, const char* value)
{
    // The units object is made on first use. An unknown unit name still makes it, but sets no
    // base.
    if (!lib->units) {
        lib->units = vis_UnitsBegin();
        if (!lib->units) {
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc units");
            return;
        }
    }
    if (std::strcmp(value, "si") == 0 || std::strcmp(value, "default") == 0) {
        vis_UnitsSetBase(lib->units, VIS_UNITS_LENGTH, 1);
        vis_UnitsSetBase(lib->units, VIS_UNITS_MASS, 101);
        vis_UnitsSetBase(lib->units, VIS_UNITS_TEMPERATURE, 301);
        // Only "default" also sets the angle base, since the "si" branch shares this code.
        if (value[0] == 'd')
            vis_UnitsSetBase(lib->units, VIS_UNITS_ANGLE, 402);
    } else if (std::strcmp(value, "cgs") == 0) {
        vis_UnitsSetBase(lib->units, VIS_UNITS_LENGTH, 2);
        vis_UnitsSetBase(lib->units, VIS_UNITS_MASS, 102);
        vis_UnitsSetBase(lib->units, VIS_UNITS_TEMPERATURE, 301);
    }
    vdm_FLUENTLib_Taken(lib, lib->units);
}

bool IsSampledTime(const char* name)
{
    static const char* const kNames[] = {"delta-time-sampled",          "delta-time-sampled-dpm",
                                         "delta-time-sampled-cff",      "delta-time-sampled-premix",
                                         "delta-time-sampled-non-premix", "delta-time-sampled-wall",
                                         "delta-time-sampled-heat-flux", "delta-time-sampled-shear"};
    for (const char* n : kNames)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

void Variables(vdm_FLUENTLib* lib)
{
    vdm_FLUENTLibio* io = lib->io;
    if (!NextGroup(io)) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    // Each variable is an entry "(name value)". The handlers below read only as far as they need,
    // and LeaveTo passes the rest of the entry.
    while (lib->ierr == 0 && NextGroup(io)) {
        const int entry = io->level;
        char name[VDM_FLUENTLIBIO_TOKEN];
        int st = 0;
        vdm_FLUENTLibioDatac(io, name, &st);
        if (st == kOk) {
            if (std::strcmp(name, "time-step") == 0) {
                int v = 0;
                vdm_FLUENTLibioDatai(io, &v, &st);
                // A time step of 0 is kept as 1.
                if (st == kOk)
                    lib->timestep = v != 0 ? v : 1;
            } else if (std::strcmp(name, "flow-time") == 0) {
                double v = 0;
                vdm_FLUENTLibioDatad(io, &v, &st);
                if (st == kOk)
                    lib->flowtime = static_cast<float>(v);
            } else if (std::strcmp(name, "case-file-units") == 0) {
                char v[VDM_FLUENTLIBIO_TOKEN];
                vdm_FLUENTLibioDatac(io, v, &st);
                if (st == kOk)
                    SetUnits(lib, v);
            } else if (IsSampledTime(name)) {
                double v = 0;
                vdm_FLUENTLibioDatad(io, &v, &st);
                // The sampled times become user values of the global properties only when this
                // file is not read into a given connectivity.
                if (st == kOk && !lib->givenconnect) {
                    vis_GPropAddUserValue(lib->gprop, 0, name, nullptr, 4, &v);
                    vdm_FLUENTLib_Taken(lib, lib->gprop);
                }
            } else if (std::strncmp(name, "reference-", 10) == 0) {
                double v = 0;
                vdm_FLUENTLibioDatad(io, &v, &st);
            } else if (std::strcmp(name, "materials") == 0) {
                Materials(lib);
            } else if (std::strcmp(name, "domains") == 0) {
                Domains(lib);
            }
        }
        LeaveTo(io, entry - 1);
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ zones

// A user value of a zone's boundary condition.
void ZoneValue(vdm_FLUENTLib* lib, vdm_FLUENTZone* zone, const char* name, double value)
{
    if (!zone->uprop) {
        zone->uprop = vis_UPropBegin();
        if (!zone->uprop) {
            vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc user values");
            return;
        }
    }
    // Each value gets the next user id of its zone, starting at 1.
    const int id = ++zone->nuser;
    vis_UPropSetType(zone->uprop, id, name, 1, 2);
    vis_UPropSetValued(zone->uprop, id, value);
    vdm_FLUENTLib_Taken(lib, zone->uprop);
}

// The conditions of a fluid or solid zone: its element property.
void CellConditions(vdm_FLUENTLib* lib, int id, const char* zonename)
{
    vdm_FLUENTLibio* io = lib->io;
    vis_EProp* p = vis_EPropBegin();
    if (!p) {
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc property");
        return;
    }
    // Every fluid or solid zone section makes a new element property, numbered in file order.
    // zonepid then maps the zone id to that number.
    const int pid = ++lib->numeprops;
    vis_EPropDef(p, 1);
    vis_EPropSetId(p, pid);
    vis_EPropSetName(p, zonename);
    if (!vdm_FLUENTLib_Keep(lib->eprops, pid, p)) {
        vis_EPropEnd(p);
        vdm_FLUENTLib_Taken(lib, lib->eprops);
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc property");
        return;
    }
    vsy_IntHashInsert(lib->zonepid, id, pid);
    if (vdm_FLUENTLib_Taken(lib, p) || vdm_FLUENTLib_Taken(lib, lib->eprops) || vdm_FLUENTLib_Taken(lib, lib->zonepid))
        return;
    // The conditions are a list of "(name . value)" entries after the section's header group.
    if (!NextGroup(io))
        return;
    const int list = io->level;
    while (lib->ierr == 0 && NextGroup(io)) {
        const int entry = io->level;
        char name[VDM_FLUENTLIBIO_TOKEN];
        int st = 0;
        vdm_FLUENTLibioDatac(io, name, &st);
        if (st == kOk && std::strcmp(name, "material") == 0) {
            char dot[VDM_FLUENTLIBIO_TOKEN], material[VDM_FLUENTLIBIO_TOKEN];
            vdm_FLUENTLibioDatac(io, dot, &st);
            if (st == kOk && std::strcmp(dot, ".") == 0)
                vdm_FLUENTLibioDatac(io, material, &st);
            if (st == kOk && std::strcmp(dot, ".") == 0) {
                void* known = nullptr;
                vsy_DictionaryLookup(lib->zonematerial, zonename, &known);
                // The first material given for a zone name is kept. The insert is confirmed by
                // looking the name up again, and a failure frees the copy.
                if (!known) {
                    char* copy = vsy_StringDup(material);
                    void* held = nullptr;
                    if (copy) {
                        vsy_DictionaryInsert(lib->zonematerial, zonename, copy);
                        vsy_DictionaryLookup(lib->zonematerial, zonename, &held);
                    }
                    if (held != copy || !copy) {
                        vsy_Free(copy);
                        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc material name");
                    }
                    vdm_FLUENTLib_Taken(lib, lib->zonematerial);
                }
                int mid = 0;
                vsy_IntDictLookup(lib->mpropnames, material, &mid);
                // The material is linked only when its name was defined by a variables section
                // read earlier in pass 2, since sections are read in file order.
                if (mid > 0) {
                    vis_EPropSetValuei(p, 0, mid);
                    vdm_FLUENTLib_Taken(lib, p);
                }
            }
        } else if (st == kOk && (std::strcmp(name, "fixes") == 0 || std::strcmp(name, "source-terms") == 0)) {
            while (NextGroup(io)) {
                const int sub = io->level;
                char subname[VDM_FLUENTLIBIO_TOKEN];
                vdm_FLUENTLibioDatac(io, subname, &st);
                double value = 0;
                if (st == kOk && Constant(io, &value)) {
                    char user[2 * VDM_FLUENTLIBIO_TOKEN];
                    // Values of the "fixes" and "source-terms" groups are named after the group
                    // and the entry, as in "fixes_name".
                    std::snprintf(user, sizeof user, "%s_%s", name, subname);
                    vis_EPropAddUserValue(p, 0, user, nullptr, 4, &value);
                    vdm_FLUENTLib_Taken(lib, p);
                }
                LeaveTo(io, sub - 1);
            }
        }
        LeaveTo(io, entry - 1);
    }
    LeaveTo(io, list - 1);
}

bool IsBoundaryValue(const char* name)
{
    return std::strcmp(name, "mass-flow") == 0 || std::strcmp(name, "mass-flux") == 0 ||
           std::strcmp(name, "vmag") == 0 || std::strcmp(name, "t") == 0 || std::strcmp(name, "p") == 0;
}

// The conditions of a face zone: the constant values of its inflow conditions.
void FaceConditions(vdm_FLUENTLib* lib, vdm_FLUENTZone* zone, int flag)
{
    vdm_FLUENTLibio* io = lib->io;
    if (!NextGroup(io))
        return;
    const int list = io->level;
    while (lib->ierr == 0 && NextGroup(io)) {
        const int entry = io->level;
        char name[VDM_FLUENTLIBIO_TOKEN];
        int st = 0;
        vdm_FLUENTLibioDatac(io, name, &st);
        double value = 0;
        // Only zones whose type is below 1000, with a flag of 1, keep values. The value is still
        // read through Constant for the other zones, but nothing is stored.
        if (zone->type < 1000 && st == kOk && IsBoundaryValue(name) && Constant(io, &value) && flag == 1)
            ZoneValue(lib, zone, name, value);
        LeaveTo(io, entry - 1);
    }
    LeaveTo(io, list - 1);
}

void ZoneSection(vdm_FLUENTLib* lib, bool conditions)
{
    vdm_FLUENTLibio* io = lib->io;
    // The zone header is always text: id, type word, name and, for a conditions section, a flag.
    vdm_FLUENTLibioSetMode(io, 1);
    int st = 0;
    vdm_FLUENTLibioStart(io, &st);
    if (st != kOk || io->level != 2) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    int id = 0, flag = 0;
    char type[VDM_FLUENTLIBIO_TOKEN] = "", name[VDM_FLUENTLIBIO_TOKEN] = "";
    vdm_FLUENTLibioDatai(io, &id, &st);
    if (st == kOk)
        vdm_FLUENTLibioDatac(io, type, &st);
    if (st == kOk)
        vdm_FLUENTLibioDatac(io, name, &st);
    if (st == kOk && conditions)
        vdm_FLUENTLibioDatai(io, &flag, &st);
    // When the header closed by itself, the reader is already back at level 1.
    if (st != kClose)
        LeaveTo(io, 1);
    if (type[0] == '\0' || name[0] == '\0') {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTZone* zone = Zone(lib, id);
    // The name goes on the record made for the id by a cell or face section earlier in pass 2. An
    // id without a record keeps no name.
    if (zone && vsy_StringKeepName(&zone->name, name) != 0)
        vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone name");
    if (conditions && lib->ierr == 0) {
        // Fluid and solid zones get an element property even without a zone record. Other types
        // are read only for face zone records.
        if (std::strcmp(type, "fluid") == 0 || std::strcmp(type, "solid") == 0) {
            CellConditions(lib, id, name);
        } else if (zone && zone->enttype == 3) {
            FaceConditions(lib, zone, flag);
        }
    }
    vdm_FLUENTLib_SkipSection(lib);
}

// ------------------------------------------------------------ the scan

void Progress(vdm_FLUENTLib* lib, int pass, const char* line)
{
    // The progress text shows the pass and the header line of the section being read.
    vsy_StringFormat(lib->progress, sizeof lib->progress, pass == 1 ? "pass 1 %s" : "pass 2 %s", line);
}

void Section(vdm_FLUENTLib* lib, int pass, int kind, const char* line)
{
    // A member, which is given a connectivity, reads neither face trees nor face pairs.
    const bool member = lib->givenconnect != nullptr;
    switch (kind) {
    case 0:
        Progress(lib, pass, line);
        Comment(lib, pass);
        return;
    case 2:
        if (pass == 2)
            Dimensions(lib);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 4:
        Machine(lib);
        return;
    case 10:
        Nodes(lib, pass);
        return;
    case 12:
        Cells(lib, pass);
        return;
    case 13:
        Faces(lib, pass);
        return;
    case 33:
        if (pass == 2)
            GridSize(lib);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 37:
        if (pass == 2)
            Variables(lib);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 39:
    case 45:
        if (pass == 2)
            ZoneSection(lib, kind == 39);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 59:
        if (pass == 2 && !member && lib->ierr == 0)
            FaceTree(lib);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 62:
        if (pass == 2 && !member && lib->ierr == 0)
            FacePairs(lib);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    case 300:
    case 314:
        if (pass == 2)
            vdm_FLUENTLib_DataField(lib, kind);
        else
            vdm_FLUENTLib_SkipSection(lib);
        return;
    default:
        if (pass == 2) {
            // A section of another kind ends the current group's face index.
            vsy_StringCopyN(" ", lib->curname, sizeof lib->curname);
            vdm_FLUENTLib_CompleteIndex(lib);
        }
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
}

void Pass(vdm_FLUENTLib* lib, int pass)
{
    vdm_FLUENTLibio* io = lib->io;
    // Each pass reads the file from its start, in decimal text.
    vdm_FLUENTLibioRewind(io);
    vdm_FLUENTLibioSetMode(io, 1);
    char line[VDM_FLUENTLIB_PROGRESS];
    while (lib->ierr == 0 && io->level == 0) {
        std::int64_t before = 0, after = 0;
        vdm_FLUENTLibioGetPos(io, &before);
        int st = 0;
        vdm_FLUENTLibioStart(io, &st);
        if (st != kOk)
            break;
        // Start can read a bare value between sections. It stays at level 0, and the loop goes on
        // to the next token.
        if (io->level != 1)
            continue; // a word between sections
        vdm_FLUENTLibioGetLine(io, line, sizeof line);
        int index = 0;
        vdm_FLUENTLibioDatai(io, &index, &st);
        if (st != kOk || index < 0)
            break;
        // The section's start is kept for the handlers to use, whether or not the section is read.
        lib->section = index;
        lib->sectionpos = before;
        // Indexes of 2000 and above mark binary sections, in mode 3 below 3000 and mode 4 from
        // 3000 on. Example: 3013 gives mode 4 and kind 13, handled by Faces.
        lib->binary = index >= 3000 ? 4 : index >= 2000 ? 3 : 0;
        Section(lib, pass, index % 1000, line);
        vdm_FLUENTLibioSetMode(io, 1);
        // A handler that did not close its section ends the pass, since the next header could not
        // be found.
        if (io->level != 0)
            break;
        vdm_FLUENTLibioGetPos(io, &after);
        // In pass 2 a position that moved back ends the loop, so a reader that rewinds cannot
        // repeat the file without end.
        if (pass == 2 && after < before)
            break;
    }
}

// A member takes the case's model from the connectivity it was given.
int SetupMember(vdm_FLUENTLib* lib)
{
    vis_Connect* c = lib->givenconnect;
    // The given connectivity becomes the model: its node and element counts replace the ones a
    // file would declare.
    lib->connect = c;
    vis_ConnectInq(c, &lib->numnodes, &lib->numelems);
    int ndim = 0;
    vis_ConnectDimension(c, &ndim);
    lib->dimension = ndim == 2 ? 2 : 3;
    // A member of the case's own library finds the cells' elements in the case's map; one
    // given only the connectivity maps them here.
    const bool casecells = lib->master && lib->master->cellelem;
    if (!casecells) {
        // The map from cell numbers (user ids) to elements is sized for every element.
        lib->membercells = vsy_IntHashBegin();
        if (!lib->membercells)
            return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc cells");
        vsy_IntHashDef(lib->membercells, lib->numelems);
    }
    int lastzone = 0, lasttype = 0; // the zone type entered last (zones are runs of elements)
    // The elements' classes and zones are asked for a chunk of elements at a time.
    constexpr int kChunk = 1024;
    int chunk[kChunk], classes[kChunk], zones[kChunk];
    for (int e = 1; e <= lib->numelems; ++e) {
        // Associations are fetched for 1024 elements at a time. k indexes the current chunk, and
        // the chunk is refilled whenever k returns to 0.
        const int k = (e - 1) % kChunk;
        if (k == 0) {
            const int n = std::min(kChunk, lib->numelems - e + 1);
            for (int j = 0; j < n; ++j)
                chunk[j] = e + j;
            vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, n, chunk, classes);
            vis_ConnectElemAssoc(c, VIS_ASSOC_PART, n, chunk, zones);
        }
        int id = 0;
        const int cls = classes[k], zone = zones[k];
        // Class 1 elements are cells, giving zone type 4; all others are faces, giving type 3.
        // These are the codes that DefZone stores.
        const int type = cls == 1 ? 4 : 3;
        // zonetypes is written only when the zone or the type changes from the element before.
        // Zones laid out as runs of elements each take one insert per run.
        if (type != lasttype || zone != lastzone) {
            vsy_IntHashInsert(lib->zonetypes, zone, type);
            lastzone = zone;
            lasttype = type;
        }
        if (cls == 1) {
            if (!casecells) {
                vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, &e, &id);
                vsy_IntHashInsert(lib->membercells, id, e);
            }
        } else {
            int face = 0;
            // Face elements map to their face ids through elemids, built from association 17 of
            // each element.
            vis_ConnectElemAssoc(c, 17, 1, &e, &face);
            vis_IdTranSetId(lib->elemids, e, face);
        }
        if ((lib->membercells && vdm_FLUENTLib_Taken(lib, lib->membercells)) || vdm_FLUENTLib_Taken(lib, lib->zonetypes) ||
            vdm_FLUENTLib_Taken(lib, lib->elemids))
            return lib->ierr;
    }
    vsy_ObjectError(c);
    // The file size is the budget, as it is for a case's own model.
    vdm_FLUENTLibioSize(lib->io, &lib->budget);
    // The phases come from the case's library: the member's own vector is ended, and ownphases 0
    // marks the master's vector as not owned here.
    if (lib->master && lib->master->phases) {
        vsy_IntVecEnd(lib->phases);
        lib->phases = lib->master->phases;
        lib->ownphases = 0;
    }
    return 0;
}

// The case's own model: an empty connectivity and face connectivity.
int SetupModel(vdm_FLUENTLib* lib)
{
    // The model begins empty. The dimension defaults to 3 until a dimensions section sets it in
    // pass 2.
    lib->gprop = vis_GPropBegin();
    lib->connect = vis_ConnectBegin();
    lib->faceids = vis_IdTranBegin();
    if (!lib->gprop || !lib->connect || !lib->faceids)
        return vdm_FLUENTLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc model");
    vis_GPropSetValuec(lib->gprop, 5, "Fluent");
    vis_GPropSetValuei(lib->gprop, 2, lib->opencode);
    // Coordinates are kept in double precision when the library asks for it, set before the
    // connectivity is defined.
    if (lib->doublecoords)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, 0, 0);
    vis_ConnectSetDimension(lib->connect, 3);
    lib->dimension = 3;
    if (vdm_FLUENTLib_Taken(lib, lib->gprop) || vdm_FLUENTLib_Taken(lib, lib->connect))
        return lib->ierr;
    // The file size becomes the budget that bounds undeclared counts in Nodes, CellLimit and
    // Cells.
    vdm_FLUENTLibioSize(lib->io, &lib->budget);
    return 0;
}

} // namespace

int vdm_FLUENTLib_Open(vdm_FLUENTLib* lib)
{
    const bool member = lib->givenconnect != nullptr;
    // A member already has its grid, so pass 1, which only counts and sizes the grid's tables, is
    // left out.
    if (member) {
        if (SetupMember(lib))
            return lib->ierr;
    } else {
        if (SetupModel(lib))
            return lib->ierr;
        Pass(lib, 1);
        // The pass-2 tables are sized only after a first pass with no error.
        if (lib->ierr == 0)
            EndFirstPass(lib);
        if (lib->ierr != 0)
            return lib->ierr;
    }
    Pass(lib, 2);
    // The final group of pass 2 is completed like one ended by another section, and then the
    // library's link index is put in order.
    vsy_StringCopyN(" ", lib->curname, sizeof lib->curname);
    vdm_FLUENTLib_CompleteIndex(lib);
    vdm_LibraryOrderLinkIndex(lib->library);
    return lib->ierr;
}
