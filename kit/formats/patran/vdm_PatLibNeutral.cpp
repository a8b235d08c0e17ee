// The Patran neutral file: its two passes and the dataset directory.
//
// Pass 1 takes the title (25), the summary (26), nodes (1), elements (2), coordinate
// frames (5) and named components (21), then turns element node ids and set members into
// indices. Pass 2 takes materials (3), element properties (4), distributed loads (6), node
// forces (7), prescribed displacements (8), temperatures (10), multipoint constraints (14),
// heat sources (15), distributed heat (16) and convection (17) into the kit's property and
// case objects, and packet 99 or the end of the file defines the directory. Every packet
// that a pass does not take is passed over by its card count; a handled packet whose cards
// disagree with its card count is brought back to the count's end.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// The routine name that every failure of the open below hands to vdm_PatLib_Fail.
const char* const kOpen = "vdm_PatLib_OpenNEUTRAL";

// Positions in lib->header as the handlers read them: ID is the packet's entity or property id, IV
// the type or case number, KC the card count the main loops skip by, and N1 to N3 the
// packet-specific fields.
enum { ID = 0, IV = 1, KC = 2, N1 = 3, N2 = 4, N3 = 5 };

// The element shapes of packet 2 by IV: kit shape, type name, element type in a model of
// dimension 2 and otherwise.
struct ShapeRow
{
    // Kit shape of the row; -1 in row 0, which Elem never reaches because it refuses an IV below
    // 1.
    int shape;
    // Eight characters that Elem packs into two 4-byte integers and stores as element associations
    // 31 and 32.
    const char* name;
    // Element class used while lib->ndim is 2; type3 is used for any other dimension.
    int type2;
    int type3;
};
// Indexed directly by IV, so the 9 rows cover IV 0 to 8 and Elem refuses anything outside 1 to 8
// before indexing.
const ShapeRow kShapes[9] = {
    {-1, "", 0, 0},
    {VIS_SHAPE_POINT, "POINT   ", 13, 13},
    {VIS_SHAPE_LINE, "BEAM    ", 2, 4},
    {VIS_SHAPE_TRI, "TRIA    ", 1, 2},
    {VIS_SHAPE_QUAD, "QUAD    ", 1, 2},
    {VIS_SHAPE_TET, "TETRA   ", 1, 1},
    {VIS_SHAPE_PYR, "PYR     ", 1, 1},
    {VIS_SHAPE_WED, "WEDGE   ", 1, 1},
    {VIS_SHAPE_HEX, "HEX     ", 1, 1},
};

// Topology and node-order variant of a shape with n nodes; variant -1 keeps the file's
// order. 1 when the count is one the reader refuses (a bar of fewer than 2 or more than 7
// nodes).
int Topology(int shape, int n, int* maxi, int* maxj, int* maxk, int* variant)
{
    *maxi = *maxj = *maxk = 0;
    *variant = 0;
    // Writes all four outputs at once; a branch that never calls it leaves the zeros and variant 0
    // set above.
    const auto set = [&](int i, int j, int k, int v) {
        *maxi = i, *maxj = j, *maxk = k, *variant = v;
    };
    switch (shape) {
    case VIS_SHAPE_POINT:
        set(n, 0, 0, 0);
        // A point keeps its node count as maxi, e.g. 1 node gives maxi 1.
        return 0;
    case VIS_SHAPE_LINE:
        // A bar takes its node count as maxi and n - 2 as variant, e.g. 3 nodes give maxi 3 and
        // variant 1.
        if (n < 2 || n > 7)
            return 1;
        set(n, 0, 0, n - 2);
        return 0;
    case VIS_SHAPE_TRI:
        // The accepted counts come in pairs or groups per order, e.g. 3 or 4 nodes are linear
        // (maxi 2) and 6 or 7 are quadratic (maxi 3, variant 1); any other count leaves maxi 0 and
        // variant -1, so Elem keeps the file's order.
        if (n == 3 || n == 4)
            set(2, 0, 0, 0);
        else if (n == 6 || n == 7)
            set(3, 0, 0, 1);
        else if (n == 9 || n == 13)
            set(4, 0, 0, 2);
        else
            *variant = -1;
        return 0;
    case VIS_SHAPE_QUAD:
        // 9 and 16 nodes set maxj as well as maxi; unlike the triangle, an unlisted count leaves
        // variant 0.
        if (n == 4 || n == 5)
            set(2, 0, 0, 0);
        else if (n == 8)
            set(3, 0, 0, 1);
        else if (n == 9)
            set(3, 3, 0, 3);
        else if (n == 12)
            set(4, 0, 0, 2);
        else if (n == 16)
            set(4, 4, 0, 4);
        return 0;
    case VIS_SHAPE_TET:
        if (n == 4 || n == 5)
            set(2, 0, 0, 0);
        else if (n == 10 || n == 11 || n == 14 || n == 15)
            set(3, 0, 0, 1);
        else if (n == 16 || n == 40)
            set(4, 0, 0, 2);
        else
            *variant = -1;
        return 0;
    case VIS_SHAPE_PYR:
        // No topology values are set for a pyramid.
        return 0;
    case VIS_SHAPE_WED:
        if (n == 6 || n == 7)
            set(2, 0, 0, 0);
        else if (n == 15 || n == 16 || n == 20 || n == 21)
            set(3, 0, 0, 1);
        else if (n == 24 || n == 52)
            set(4, 0, 0, 2);
        else
            *variant = -1;
        return 0;
    case VIS_SHAPE_HEX:
        if (n == 8 || n == 9)
            set(2, 0, 0, 0);
        else if (n == 20 || n == 21 || n == 26)
            set(3, 0, 0, 1);
        else if (n == 27)
            set(3, 3, 3, 3);
        else if (n == 32)
            set(4, 0, 0, 2);
        else if (n == 64)
            set(4, 4, 4, 4);
        return 0;
    default:
        // A shape outside the table is refused, which makes Elem fail the open.
        return 1;
    }
}

// Dimension of a kit shape: 0 point, 1 line, 2 triangle and quadrilateral, 3 solids.
int ShapeDim(int shape)
{
    if (shape == VIS_SHAPE_POINT)
        return 0;
    if (shape == VIS_SHAPE_LINE)
        return 1;
    if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD)
        return 2;
    // Every shape not matched above, including the pyramid, wedge and hex, counts as a solid.
    return 3;
}

// The corner-node patterns of faces and edges.
const char* const kTriEdges[] = {"110", "011", "101"};
// Character k is '1' when corner k of the element belongs to that side; the row position plus one
// is the side number.
const char* const kQuadEdges[] = {"1100", "0110", "0011", "1001"};
const char* const kTetFaces[] = {"1110", "1101", "1011", "0111"};
const char* const kWedFaces[] = {"111000", "000111", "110110", "101101", "011011"};
const char* const kHexFaces[] = {"11110000", "00001111", "11001100", "00110011", "10011001", "01100110"};

// Returns the first row whose '1' positions equal exactly the nonzero flags, checking only as many
// flags as the row has characters; e.g. tet flags {1,1,0,1} match "1101", giving face 2.
int Match(const int* flags, const char* const* rows, int nrows)
{
    for (int r = 0; r < nrows; ++r) {
        const char* row = rows[r];
        bool same = true;
        for (int k = 0; row[k]; ++k)
            if ((flags[k] != 0) != (row[k] == '1'))
                same = false;
        if (same)
            return r + 1;
    }
    return 0;
}

// The face (1-based) of a shape whose corner flags match a row; 0 when none.
int FaceFromNodes(int shape, const int* flags)
{
    // A shell is one face whatever its flags; solids are matched against their corner patterns.
    switch (shape) {
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
        return 1;
    case VIS_SHAPE_TET:
        return Match(flags, kTetFaces, 4);
    case VIS_SHAPE_WED:
        return Match(flags, kWedFaces, 5);
    case VIS_SHAPE_HEX:
        return Match(flags, kHexFaces, 6);
    default:
        return 0;
    }
}

// The edge (1-based) whose corner flags match: a line is always edge 1, and quad flags {0,1,1,0}
// give edge 2.
int EdgeFromNodes(int shape, const int* flags)
{
    switch (shape) {
    case VIS_SHAPE_LINE:
        return 1;
    case VIS_SHAPE_TRI:
        return Match(flags, kTriEdges, 3);
    case VIS_SHAPE_QUAD:
        return Match(flags, kQuadEdges, 4);
    default:
        return 0;
    }
}

// Signed component of a distributed load on a face or edge (0: none).
int ElemComponent(int shape, int face, int edge)
{
    // Signed component per hex face: face 1 gives 3, face 2 gives -3 and so on; DistLoad stores a
    // matching value with this sign applied.
    static const int hex[6] = {3, -3, 2, -2, 1, -1};
    // Quad edges 1 to 4 map to components 2, -1, -2 and 1; edges of lines and triangles give 0, so
    // their element values are not stored.
    static const int quadEdges[4] = {2, -1, -2, 1};
    if (edge) {
        if (shape == VIS_SHAPE_QUAD && edge >= 1 && edge <= 4)
            return quadEdges[edge - 1];
        return 0;
    }
    // A shell's single face takes component 3.
    if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD)
        return face == 1 ? 3 : 0;
    if (shape == VIS_SHAPE_HEX && face >= 1 && face <= 6)
        return hex[face - 1];
    return 0;
}

// Component a distributed load's node values must carry: 3 for a shell face, 1 for any face of a
// solid, 0 otherwise.
int NodeComponent(int shape, int face)
{
    if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD)
        return face == 1 ? 3 : 0;
    if (ShapeDim(shape) == 3)
        return face >= 1 ? 1 : 0;
    return 0;
}

template <typename T> T* Lookup(vsy_HashTable* table, int key)
{
    // Starts null, so a lookup that writes nothing reads as absent.
    void* value = nullptr;
    vsy_HashTableLookup(table, key, &value);
    return static_cast<T*>(value);
}

// The case of the key, made at first use; null without memory.
template <typename T, T* (*Begin)(), void (*End)(T*)> T* Case(vsy_HashTable* table, int key)
{
    // Reuses the object already stored under the key, so every packet with the same case number
    // adds to one case.
    T* found = Lookup<T>(table, key);
    if (found)
        return found;
    T* made = Begin();
    if (!made)
        return nullptr;
    vsy_HashTableInsert(table, key, made);
    // An insert the table reports as failed ends the new object, so nothing is left that the table
    // does not own.
    if (vsy_ObjectError(table)) {
        End(made);
        return nullptr;
    }
    return made;
}

// Load case of the key; with grid set the case is also given lib->gridfun under object 2070 on
// each call, which the callers storing face or edge values ask for.
vis_LCase* LoadCase(vdm_PatLib* lib, int key, bool grid)
{
    vis_LCase* lcase = Case<vis_LCase, vis_LCaseBegin, vis_LCaseEnd>(lib->lcases, key);
    if (lcase && grid)
        vis_LCaseSetObject(lcase, 2070, lib->gridfun);
    return lcase;
}

// One-column field read as 0 or 1, so summing flags counts the set ones even when a column holds
// another digit.
int Flag(const char* card, int column)
{
    return vdm_PatLib_FieldInt(card, column, 1) != 0 ? 1 : 0;
}

// 1-based node index of a file id, 0 when the id is unknown or maps outside 1 to numnodes; callers
// skip their packet on 0.
int NodeIndex(vdm_PatLib* lib, int id)
{
    int index = 0;
    vis_IdTranIndex(lib->nodeids, id, &index);
    return index >= 1 && index <= lib->numnodes ? index : 0;
}

// Same as NodeIndex for elements, bounded by numelems.
int ElemIndex(vdm_PatLib* lib, int id)
{
    int index = 0;
    vis_IdTranIndex(lib->elemids, id, &index);
    return index >= 1 && index <= lib->numelems ? index : 0;
}

// The element's topology and nodes; the corner positions in its node list.
struct Element
{
    // Topology as vis_ConnectTopology returns it for the element index.
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    int nnodes = 0;
    // Corner count, at most 8 so that corners fits.
    int ncorn = 0;
    // 0-based positions of the corner nodes within the element's node list.
    int corners[8] = {};
};

// Fills e for a 1-based element index and returns false for index 0 (an unknown id), a shape
// outside point to hex, or counts the fixed arrays cannot hold.
bool GetElement(vdm_PatLib* lib, int index, Element* e)
{
    if (index < 1)
        return false;
    vis_ConnectTopology(lib->connect, index, &e->shape, &e->maxi, &e->maxj, &e->maxk);
    if (e->shape < VIS_SHAPE_POINT || e->shape > VIS_SHAPE_HEX)
        return false;
    vis_ShapeNumNode(e->shape, e->maxi, e->maxj, e->maxk, &e->nnodes);
    vis_ShapeNumCorn(e->shape, e->nnodes, &e->ncorn);
    // The bounds protect the MAXNODES node arrays and the 8-entry corners array that callers
    // index.
    if (e->nnodes < 1 || e->nnodes > VDM_PATLIB_MAXNODES || e->ncorn < 1 || e->ncorn > 8)
        return false;
    vis_ShapeCorn(e->shape, e->maxi, e->maxj, e->maxk, e->corners);
    return true;
}

// The corner index (0-based) of an element node, -1 for a node that is no corner.
int CornerOf(const Element& e, int node)
{
    // Linear scan of at most 8 corners.
    for (int c = 0; c < e.ncorn; ++c)
        if (e.corners[c] == node)
            return c;
    return -1;
}

// Values of a face or edge (one or `per` per node) from per-corner values of the element:
// the corner values placed, the other nodes interpolated. Returns the node count.
int SideValues(const Element& e, int face, int edge, const double* corner, int per, double* out)
{
    // Side corner nodes as positions in the element's node list; a face can list more than the
    // four that positions holds, which the check below refuses.
    int side[64];
    int nside = 0, sshape = 0, smaxi = 0, smaxj = 0;
    if (face) {
        // Faces are 1-based in this file and 0-based in the shape calls, hence face - 1.
        vis_ShapeFaceCorn(e.shape, e.maxi, e.maxj, e.maxk, face - 1, &nside, side);
        vis_ShapeFaceTopo(e.shape, e.maxi, e.maxj, e.maxk, face - 1, &sshape, &smaxi, &smaxj);
    } else {
        int pair[2] = {0, 0};
        vis_ShapeEdgeCorn(e.shape, e.maxi, e.maxj, e.maxk, edge - 1, pair);
        side[0] = pair[0], side[1] = pair[1];
        nside = 2;
        // Node count along the edge, raised to at least 2 so a linear edge still has its two ends.
        vis_ShapeEdgeNum(e.shape, e.maxi, e.maxj, e.maxk, edge - 1, &smaxi);
        sshape = VIS_SHAPE_LINE;
        smaxi = std::max(smaxi, 2);
    }
    int n = 0;
    vis_ShapeNumNode(sshape, smaxi, smaxj, 0, &n);
    // n bounds the caller's out buffer (64 values per node slot), and nside bounds positions.
    if (n < 1 || n > 64 || nside > 4)
        return 0;
    int scorn[8] = {};
    vis_ShapeCorn(sshape, smaxi, smaxj, 0, scorn);
    int positions[4];
    // Each side corner must be an element corner, because the input values are given per element
    // corner; any miss returns 0 and the caller stores nothing.
    for (int m = 0; m < nside; ++m) {
        positions[m] = CornerOf(e, side[m]);
        if (positions[m] < 0 || scorn[m] < 0 || scorn[m] >= n)
            return 0;
    }
    // Holds at most 4 corners times per 2, i.e. 8 values.
    double gathered[8];
    // Collects, for each side corner in order, its per values from the element-corner array, laid
    // out as gathered[m * per + p] as the loop below reads them.
    vsy_DoubleGather(per, corner, nside, positions, gathered);
    // Clears all n * per slots so nodes that are not corners start at zero before interpolation.
    for (int k = 0; k < n * per; ++k)
        out[k] = 0.0;
    for (int m = 0; m < nside; ++m)
        for (int p = 0; p < per; ++p)
            out[scorn[m] * per + p] = gathered[m * per + p];
    // Fills the midside nodes from the placed corner values.
    vis_ShapeMidsidedv(sshape, smaxi, smaxj, 0, per, out);
    return n;
}

// ---------------------------------------------------------------- pass 1

void Title(vdm_PatLib* lib)
{
    // A missing title card marks the file failed, which ends the open.
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return;
    }
    // Cleared first so no tail of an earlier title survives; at most 80 characters of the card are
    // kept.
    std::memset(lib->titles[0], 0, VDM_PATLIB_TITLE);
    std::memcpy(lib->titles[0], lib->card, strnlen(lib->card, 80));
}

void Summary(vdm_PatLib* lib)
{
    // Double precision is set only while no node or element has been read.
    if (lib->doubleprec && lib->nodecount == 0 && lib->elemcount == 0)
        vis_ConnectPre(lib->connect, 4);
    // The model is defined empty here; a second summary after nodes or elements does not
    // discard them.
    if (lib->nodecount == 0 && lib->elemcount == 0)
        vis_ConnectDef(lib->connect, 0, 0);
    // The connectivity map is told the open type before Elem uses it to reorder nodes.
    vdm_ConnMapSetFormat(lib->connmap, lib->opentype);
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return;
    }
    const char* p = lib->card;
    // Splits the card into its first three blank-separated words, each cut to VDM_PATLIB_WORD - 1
    // characters; a word the card lacks is left empty.
    for (int w = 0; w < 3; ++w) {
        while (*p == ' ' || *p == '\t')
            ++p;
        int n = 0;
        while (*p && *p != ' ' && *p != '\t') {
            if (n < VDM_PATLIB_WORD - 1)
                lib->words[w][n++] = *p;
            ++p;
        }
        lib->words[w][n] = '\0';
    }
}

void Node(vdm_PatLib* lib)
{
    const int id = lib->header[ID];
    // Checked before the increment so the index cannot overflow.
    if (lib->nodecount == INT_MAX) {
        lib->file.failed = 1;
        return;
    }
    // Nodes are numbered 1, 2, ... in file order and their file ids are mapped to those indices.
    const int index = ++lib->nodecount;
    lib->numnodes = index;
    vis_IdTranSetId(lib->nodeids, index, id);
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return;
    }
    // Three 16-column reals on the first card.
    const double x[3] = {vdm_PatLib_FieldReal(lib->card, 1, 16), vdm_PatLib_FieldReal(lib->card, 17, 16),
                         vdm_PatLib_FieldReal(lib->card, 33, 16)};
    vis_ConnectSetCoordsdv(lib->connect, index, x);
    // Any nonzero z makes the model 3D for the rest of the read; Elem picks element classes from
    // ndim as it stands, so elements read before such a node use the 2D class.
    if (x[2] != 0.0)
        lib->ndim = 3;
    vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_USERID, index, id);
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return;
    }
    // Second card: the coordinate frame at column 19 and six one-column flags from column 29.
    vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_CSYS, index, vdm_PatLib_FieldInt(lib->card, 19, 8));
    int flags[6];
    for (int k = 0; k < 6; ++k)
        flags[k] = vdm_PatLib_FieldInt(lib->card, 29 + k, 1);
    int mask = 0;
    // The six flags become one bit mask, stored only when some flag is set.
    vsy_IntsToBits(6, flags, &mask);
    if (mask != 0)
        vis_ConnectSetNodeAssoc(lib->connect, 7, index, mask);
}

// 0, or 1 when the element is one the reader refuses.
int Elem(vdm_PatLib* lib)
{
    const int id = lib->header[ID];
    const int iv = lib->header[IV];
    // An IV outside 1 to 8 or a full counter refuses the element, which fails the open.
    if (iv < 1 || iv > 8 || lib->elemcount == INT_MAX)
        return 1;
    const int index = ++lib->elemcount;
    lib->numelems = index;
    vis_IdTranSetId(lib->elemids, index, id);
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return 0;
    }
    // Node count at column 1 and property id at column 17.
    const int nodes = vdm_PatLib_FieldInt(lib->card, 1, 8);
    const int pid = vdm_PatLib_FieldInt(lib->card, 17, 8);
    if (nodes < 0 || nodes > VDM_PATLIB_MAXNODES)
        return 1;
    int ids[VDM_PATLIB_MAXNODES] = {};
    int n = nodes;
    // Ten 8-column ids per card, a new card every tenth id; e.g. 20 nodes take 2 cards.
    for (int k = 0; k < nodes; ++k) {
        if (k % 10 == 0 && vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
            lib->file.failed = 1;
            return 0;
        }
        ids[k] = vdm_PatLib_FieldInt(lib->card, 1 + 8 * (k % 10), 8);
    }
    // The first zero id ends the list, e.g. 8 ids and then zeros give n = 8.
    for (int k = 0; k < nodes; ++k)
        if (ids[k] == 0) {
            n = k;
            break;
        }
    const ShapeRow& row = kShapes[iv];
    const int type = lib->ndim == 2 ? row.type2 : row.type3;
    int maxi = 0, maxj = 0, maxk = 0, variant = 0;
    // n decides the topology, and a count Topology refuses fails the open.
    if (Topology(row.shape, n, &maxi, &maxj, &maxk, &variant))
        return 1;
    vis_ConnectSetTopology(lib->connect, index, row.shape, maxi, maxj, maxk);
    // N1 further values follow at five per card and are passed over, e.g. N1 6 skips 2 cards.
    if (lib->header[N1] > 0)
        vdm_PatLib_SkipLines(lib, (lib->header[N1] - 1) / 5 + 1);
    int count = 0;
    // The node count the topology implies, which can be below n (a 4-node triangle gives 3); only
    // that many ids are used.
    vis_ShapeNumNode(row.shape, maxi, maxj, maxk, &count);
    if (count < 1 || count > VDM_PATLIB_MAXNODES)
        return 1;
    // Reorders the ids in place into kit order unless Topology asked to keep the file's order.
    if (variant >= 0)
        vdm_ConnMapApply(lib->connmap, count, row.shape, variant, ids, ids);
    vis_ConnectSetElemNode(lib->connect, index, ids);
    vis_Connect* c = lib->connect;
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, index, id);
    // A positive id is a property; zero or negative is a material by its magnitude, e.g. -3 gives
    // material 3.
    if (pid > 0)
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, index, pid);
    else
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, index, -pid);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, index, pid < 0 ? -pid : pid);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, index, type);
    vis_ConnectSetElemAssoc(c, 8, index, iv);
    int words[2];
    // The name's bytes are copied as they stand into two integers.
    std::memcpy(&words[0], row.name, 4);
    std::memcpy(&words[1], row.name + 4, 4);
    vis_ConnectSetElemAssoc(c, 31, index, words[0]);
    vis_ConnectSetElemAssoc(c, 32, index, words[1]);
    return 0;
}

void Frame(vdm_PatLib* lib)
{
    // Four cards: the origin on card 1, one value at column 65 of card 2, five on card 3 and three
    // on card 4, together the nine entries of cosines.
    double origin[3] = {0, 0, 0}, cosines[9] = {};
    double card3[5] = {};
    for (int k = 1; k <= 4; ++k) {
        if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
            lib->file.failed = 1;
            return;
        }
        if (k == 1)
            for (int j = 0; j < 3; ++j)
                origin[j] = vdm_PatLib_FieldReal(lib->card, 1 + 16 * j, 16);
        else if (k == 2)
            cosines[0] = vdm_PatLib_FieldReal(lib->card, 65, 16);
        else if (k == 3)
            for (int j = 0; j < 5; ++j)
                card3[j] = vdm_PatLib_FieldReal(lib->card, 1 + 16 * j, 16);
        else
            for (int j = 0; j < 3; ++j)
                cosines[6 + j] = vdm_PatLib_FieldReal(lib->card, 1 + 16 * j, 16);
    }
    // Card 3 fills entries 1 to 5, between the card 2 value at entry 0 and the card 4 values at 6
    // to 8.
    for (int j = 0; j < 5; ++j)
        cosines[1 + j] = card3[j];
    // A frame with the same id is reused and redefined rather than duplicated.
    vis_CoordSys* cs = Lookup<vis_CoordSys>(lib->coordsys, lib->header[ID]);
    if (!cs) {
        cs = vis_CoordSysBegin();
        if (!cs)
            return;
        vsy_HashTableInsert(lib->coordsys, lib->header[ID], cs);
        if (vsy_ObjectError(lib->coordsys)) {
            vis_CoordSysEnd(cs);
            return;
        }
    }
    // IV gives the frame's type.
    vis_CoordSysDef(cs, lib->header[IV]);
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
}

void Component(vdm_PatLib* lib)
{
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
        lib->file.failed = 1;
        return;
    }
    // First 64 characters of the card, trailing blanks and line ends removed.
    char name[65];
    int n = 0;
    for (; n < 64 && lib->card[n]; ++n)
        name[n] = lib->card[n];
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\n' || name[n - 1] == '\r'))
        --n;
    name[n] = '\0';
    // IV counts integers, and each member is a type and an id, hence half of it.
    const int members = lib->header[IV] / 2;
    // Every five members take a card of at least a line feed: more than the file can hold
    // is a damaged count.
    if (members > 0 && (members - 1) / 5 + 1 > lib->file.size) {
        lib->file.failed = 1;
        return;
    }
    // Looked up or made only when a member of that kind first appears, so a component with no
    // nodes makes no node set.
    vis_IdTran* sets[2] = {nullptr, nullptr}; // nodes, elements
    for (int m = 0; m < members; ++m) {
        // Five members per card, 16 columns each: type in the first 8, id in the next 8.
        if (m % 5 == 0 && vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS)) {
            lib->file.failed = 1;
            return;
        }
        const int type = vdm_PatLib_FieldInt(lib->card, 1 + 16 * (m % 5), 8);
        const int id = vdm_PatLib_FieldInt(lib->card, 9 + 16 * (m % 5), 8);
        // A zero or negative id fails the open.
        if (id <= 0) {
            lib->file.failed = 1;
            return;
        }
        int which = -1;
        // Type 5 names a node; 6 to 9, 11 and 12 name elements; any other type is passed over.
        if (type == 5)
            which = 0;
        else if (type == 6 || type == 7 || type == 8 || type == 9 || type == 11 || type == 12)
            which = 1;
        if (which < 0)
            continue;
        if (!sets[which]) {
            vsy_HashTable* table = which == 0 ? lib->nodesets : lib->elemsets;
            // A set already stored under this packet's id is reused, keeping the name it was made
            // with.
            vis_IdTran* set = Lookup<vis_IdTran>(table, lib->header[ID]);
            if (!set) {
                set = vis_IdTranBegin();
                if (!set)
                    return;
                vis_IdTranSetName(set, name);
                vis_IdTranSetEntType(set, which == 0 ? 1 : 4, 0);
                vsy_HashTableInsert(table, lib->header[ID], set);
                if (vsy_ObjectError(table)) {
                    vis_IdTranEnd(set);
                    return;
                }
                // Counted so Directory defines set datasets only when some exist.
                ++(which == 0 ? lib->numnodesets : lib->numelemsets);
            }
            sets[which] = set;
        }
        // File ids are stored here; SetsToIndices turns them into indices once pass 1 has mapped
        // every id.
        vis_IdTranAddId(sets[which], id);
    }
}

// Converts every set in the table from file ids to indices, walking in key order until the
// iterator yields a null value.
void SetsToIndices(vsy_HashTable* table, vis_IdTran* ids)
{
    vsy_HashTableInitIterOrder(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table, &key, &value);
        if (!value)
            break;
        vdm_IdTranToIndex(static_cast<vis_IdTran*>(value), ids);
    }
}

// ---------------------------------------------------------------- pass 2

void Material(vdm_PatLib* lib)
{
    // IV picks the kind: 1 or 2 give kind 0, 3 gives 2, 6 or 7 give 3; any other IV stores nothing
    // and the main loop skips the cards.
    const int iv = lib->header[IV];
    int kind = -1;
    if (iv == 1 || iv == 2)
        kind = 0;
    else if (iv == 3)
        kind = 2;
    else if (iv == 6 || iv == 7)
        kind = 3;
    if (kind < 0)
        return;
    double card1[2] = {}, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, i = 0;
    // Reads up to seven cards and stops at the first that fails, leaving the later values zero;
    // cards 2 to 5 are read only to reach 6 and 7.
    for (int k = 1; k <= 7; ++k) {
        if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
            break;
        if (k == 1) {
            card1[0] = vdm_PatLib_FieldReal(lib->card, 1, 16);
            card1[1] = vdm_PatLib_FieldReal(lib->card, 17, 16);
        } else if (k == 6) {
            a = vdm_PatLib_FieldReal(lib->card, 17, 16);
            b = vdm_PatLib_FieldReal(lib->card, 33, 16);
            c = vdm_PatLib_FieldReal(lib->card, 49, 16);
            d = vdm_PatLib_FieldReal(lib->card, 65, 16);
        } else if (k == 7) {
            e = vdm_PatLib_FieldReal(lib->card, 1, 16);
            f = vdm_PatLib_FieldReal(lib->card, 17, 16);
            g = vdm_PatLib_FieldReal(lib->card, 33, 16);
            h = vdm_PatLib_FieldReal(lib->card, 49, 16);
            i = vdm_PatLib_FieldReal(lib->card, 65, 16);
        }
    }
    vis_MProp* mp = vis_MPropBegin();
    if (!mp)
        return;
    vis_MPropDef(mp, kind);
    vis_MPropSetId(mp, lib->header[ID]);
    // Card 1's first value goes to value 6, its second to value 0.
    vis_MPropSetValued(mp, 6, card1[0]);
    vis_MPropSetValued(mp, 0, card1[1]);
    if (kind == 0) {
        vis_MPropSetValued(mp, 1, a);
        vis_MPropSetValued(mp, 2, d);
    } else if (kind == 2) {
        // Kind 2 takes the nine values of cards 6 and 7 as three vectors of three.
        const double v7[3] = {a, b, c}, v8[3] = {d, e, f}, v9[3] = {g, h, i};
        vis_MPropSetValuedv(mp, 7, v7);
        vis_MPropSetValuedv(mp, 8, v8);
        vis_MPropSetValuedv(mp, 9, v9);
    }
    // An earlier material of the same id is ended before the new one goes in under its key.
    if (vis_MProp* old = Lookup<vis_MProp>(lib->mprops, lib->header[ID]))
        vis_MPropEnd(old);
    vsy_HashTableInsert(lib->mprops, lib->header[ID], mp);
    if (vsy_ObjectError(lib->mprops))
        vis_MPropEnd(mp);
}

void ElemProp(vdm_PatLib* lib)
{
    // N1 is the shape code: 5, 7 and 8 give class 1; 3 and 4 give 1 in 2D and 2 in 3D; others 2 in
    // 2D and 4 in 3D, using ndim as pass 1 left it.
    const int shape = lib->header[N1];
    int eclass = 0;
    if (shape == 5 || shape == 7 || shape == 8)
        eclass = 1;
    else if (shape == 3 || shape == 4)
        eclass = lib->ndim == 2 ? 1 : 2;
    else
        eclass = lib->ndim == 2 ? 2 : 4;
    vis_EProp* ep = vis_EPropBegin();
    if (!ep)
        return;
    vis_EPropDef(ep, eclass);
    vis_EPropSetId(ep, lib->header[ID]);
    // Only the header is used; IV is kept as value 0 and the cards are passed over by the main
    // loop.
    vis_EPropSetValuei(ep, 0, lib->header[IV]);
    if (vis_EProp* old = Lookup<vis_EProp>(lib->eprops, lib->header[ID]))
        vis_EPropEnd(old);
    vsy_HashTableInsert(lib->eprops, lib->header[ID], ep);
    if (vsy_ObjectError(lib->eprops))
        vis_EPropEnd(ep);
}

void DistLoad(vdm_PatLib* lib)
{
    // The case is made even when the packet is later dropped.
    vis_LCase* lcase = LoadCase(lib, lib->header[IV], true);
    const int elem = ElemIndex(lib, lib->header[ID]);
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return;
    // A 1 in column 1 marks a face load; anything else is an edge load.
    const bool faceLoad = vdm_PatLib_FieldInt(lib->card, 1, 1) == 1;
    const int eflag = Flag(lib->card, 2);
    const int nflag = Flag(lib->card, 3);
    int comps[6], nodes[8];
    int c = 0, b = 0;
    // Six component flags from column 4 and eight node flags from column 10.
    for (int k = 0; k < 6; ++k)
        c += comps[k] = Flag(lib->card, 4 + k);
    for (int k = 0; k < 8; ++k)
        b += nodes[k] = Flag(lib->card, 10 + k);
    double values[54];
    // One value per set component for the element and for each set node when nflag is on; e.g.
    // eflag 1, nflag 1, four nodes and one component give (1 + 4) * 1 = 5 values, and the most, (1
    // + 8) * 6 = 54, fits values.
    const int nvalues = (eflag + b * nflag) * c;
    if (vdm_PatLib_ReadReals(lib, nvalues, values))
        return;
    Element e;
    // Checked after the reals are read, so a dropped packet still consumes its cards.
    if (!lcase || !GetElement(lib, elem, &e))
        return;
    const int dim = ShapeDim(e.shape);
    // Face loads need a shell or solid, edge loads a line or shell.
    if (faceLoad ? (dim != 2 && dim != 3) : (dim != 1 && dim != 2))
        return;
    const int face = faceLoad ? FaceFromNodes(e.shape, nodes) : 0;
    const int edge = faceLoad ? 0 : EdgeFromNodes(e.shape, nodes);
    if (!face && !edge)
        return;
    const int enttype = face ? 3 : 2;
    const int no = face ? face : edge;
    double side[64];
    if (eflag) {
        const int ecomp = ElemComponent(e.shape, face, edge);
        int pos = 0;
        // Values follow the set components in order; edges look at components 1 to 4 only.
        for (int k = 1; k <= (face ? 6 : 4); ++k) {
            if (!comps[k - 1])
                continue;
            const double v = values[pos++];
            // Only the component the side carries is stored, with its sign applied; e.g. value 5
            // on component 3 of hex face 2 (component -3) stores -5 at 16 or 4 points.
            if (ecomp == k || ecomp == -k) {
                vsy_DoubleFill(side, face ? 16 : 4, ecomp > 0 ? v : -v);
                vis_LCaseSetDistdv(lcase, enttype, elem, no, 2, side);
            }
        }
    }
    if (nflag && face) {
        const int ncomp = NodeComponent(e.shape, face);
        // Node values follow the c element values when eflag is set.
        const int base = eflag * c;
        int pos = 0;
        for (int k = 1; k <= 6; ++k) {
            if (!comps[k - 1])
                continue;
            // Position of this component among the set ones, used to pick it from each node's
            // group.
            const int compPos = pos++;
            if (ncomp != k && ncomp != -k)
                continue;
            double corner[8] = {};
            int seen = 0;
            // Node values are grouped by node: the seen-th set node's value for this component is
            // at base + seen * c + compPos; flags past the corner count still advance seen but
            // place nothing.
            for (int f = 0; f < 8; ++f) {
                if (!nodes[f])
                    continue;
                if (f < e.ncorn)
                    corner[f] = (ncomp > 0 ? 1.0 : -1.0) * values[base + seen * c + compPos];
                ++seen;
            }
            if (SideValues(e, face, 0, corner, 1, side) > 0)
                vis_LCaseSetDistdv(lcase, 3, elem, face, 2, side);
        }
    }
}

// Card 1 of packets 7 and 8: the six component flags and one value per set flag.
int NodeComponents(vdm_PatLib* lib, int* flags, double* values)
{
    // Flags sit in columns 9 to 14; one real is read per set flag and spread back to its slot with
    // zeros elsewhere, e.g. flags 1,0,1 put given[0] in slot 0 and given[1] in slot 2.
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return 1;
    int n = 0;
    for (int k = 0; k < 6; ++k)
        n += flags[k] = Flag(lib->card, 9 + k);
    double given[6] = {};
    if (n > 0 && vdm_PatLib_ReadReals(lib, n, given))
        return 1;
    for (int k = 0, p = 0; k < 6; ++k)
        values[k] = flags[k] ? given[p++] : 0.0;
    return 0;
}

void NodeForce(vdm_PatLib* lib)
{
    int flags[6];
    double values[6];
    if (NodeComponents(lib, flags, values))
        return;
    const int node = NodeIndex(lib, lib->header[ID]);
    vis_LCase* lcase = LoadCase(lib, lib->header[IV], false);
    if (!node || !lcase)
        return;
    // Translations and rotations go in as two concentrated entries, each only when one of its
    // three flags is set; an unset member of a group is stored as zero.
    if (flags[0] || flags[1] || flags[2])
        vis_LCaseAddConcdv(lcase, node, 1, values);
    if (flags[3] || flags[4] || flags[5])
        vis_LCaseAddConcdv(lcase, node, 2, values + 3);
}

void NodeDisp(vdm_PatLib* lib)
{
    int flags[6];
    double values[6];
    if (NodeComponents(lib, flags, values))
        return;
    const int node = NodeIndex(lib, lib->header[ID]);
    vis_RCase* rcase = Case<vis_RCase, vis_RCaseBegin, vis_RCaseEnd>(lib->rcases, lib->header[IV]);
    if (!node || !rcase)
        return;
    // Each set component becomes a prescribed value on degree of freedom k + 1.
    for (int k = 0; k < 6; ++k)
        if (flags[k])
            vis_RCaseSetSPCdv(rcase, node, k + 1, 2, &values[k], 0);
}

void NodeTemp(vdm_PatLib* lib)
{
    // N1 0 means no value card follows.
    if (lib->header[N1] == 0)
        return;
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return;
    const double value = vdm_PatLib_FieldReal(lib->card, 1, 16);
    const int node = NodeIndex(lib, lib->header[ID]);
    if (!node)
        return;
    // N2 -1 stores an initial value; any other N2 stores a concentrated load of type 4.
    if (lib->header[N2] == -1) {
        vis_ICase* icase = Case<vis_ICase, vis_ICaseBegin, vis_ICaseEnd>(lib->icases, lib->header[IV]);
        // An initial temperature: the case's initial values (kind 1) of the temperature
        // degree of freedom, tag 7 after the six structural ones.
        const int tag = 7;
        if (icase)
            vis_ICaseSetSPVdv(icase, node, VIS_ICASE_VALUE, 1, &tag, &value);
    } else if (vis_LCase* lcase = LoadCase(lib, lib->header[IV], false)) {
        vis_LCaseSetConcdv(lcase, node, 4, &value);
    }
}

void Mpc(vdm_PatLib* lib)
{
    const int terms = lib->header[N1];
    // Reads two cards; only the second, with the dependent node, degree of freedom and constant,
    // is used.
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS) || vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return;
    const int depnode = NodeIndex(lib, vdm_PatLib_FieldInt(lib->card, 1, 8));
    int depdof = vdm_PatLib_FieldInt(lib->card, 9, 8);
    // A degree of freedom above 6 is taken as 1.
    if (depdof > 6)
        depdof = 1;
    const double constant = vdm_PatLib_FieldReal(lib->card, 17, 16);
    // Two terms a card, each card at least its line feed: a count beyond the file is damaged.
    if (terms < 0 || terms / 2 > lib->file.size)
        return;
    // The three vectors are emptied for each packet and hold one entry per term.
    vsy_IntVecDef(lib->mpcnodes, 0);
    vsy_IntVecDef(lib->mpcdofs, 0);
    vsy_DblVecDef(lib->mpccoefs, 0);
    vsy_IntVecSetParami(lib->mpcnodes, 1, 1);
    vsy_IntVecSetParami(lib->mpcdofs, 1, 1);
    vsy_DblVecSetParami(lib->mpccoefs, 1, 1);
    int count = 0;
    bool tags = true; // every degree of freedom is one the kit's cases name (1 to 31)
    // Appends one term and clears tags if its degree of freedom lies outside 1 to 31.
    const auto add = [&](int node, int dof, double coef) {
        tags = tags && dof >= 1 && dof <= 31;
        vsy_IntVecSet(lib->mpcnodes, count, node);
        vsy_IntVecSet(lib->mpcdofs, count, dof);
        vsy_DblVecSet(lib->mpccoefs, count, coef);
        ++count;
    };
    // An unknown dependent node drops the whole equation.
    if (!depnode)
        return;
    // The dependent term takes coefficient 1 and every term read is negated, so both stand on one
    // side of the equation with the constant.
    add(depnode, depdof, 1.0);
    for (int t = 0; t < terms; ++t) {
        // Two terms per card, 32 columns each: node, degree of freedom and a 16-column
        // coefficient.
        if (t % 2 == 0 && vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
            return;
        const int column = 1 + 32 * (t % 2);
        const int node = NodeIndex(lib, vdm_PatLib_FieldInt(lib->card, column, 8));
        const int dof = vdm_PatLib_FieldInt(lib->card, column + 8, 8);
        const double coef = vdm_PatLib_FieldReal(lib->card, column + 16, 16);
        // An equation on a node that the model does not hold would point outside it: it is
        // passed over (the packet's cards are passed by its count).
        if (!node)
            return;
        // 99 expands to six terms, one per degree of freedom with the same coefficient; e.g. two
        // terms, one of them 99, give 1 + 6 + 1 = 8 entries.
        if (dof == 99) {
            for (int k = 1; k <= 6; ++k)
                add(node, k, -coef);
        } else {
            add(node, dof, -coef);
        }
    }
    if (vsy_ObjectError(lib->mpcnodes) || vsy_ObjectError(lib->mpcdofs) || vsy_ObjectError(lib->mpccoefs))
        return;
    // An equation with any degree of freedom outside 1 to 31 is not stored.
    if (!tags)
        return;
    vis_MCase* mcase = Case<vis_MCase, vis_MCaseBegin, vis_MCaseEnd>(lib->mcases, lib->header[IV]);
    if (!mcase)
        return;
    int maxindex = 0, maxterms = 0, nrhs = 0;
    // The new equation is numbered one past the case's highest index so it never replaces an
    // earlier one.
    vis_MCaseMax(mcase, &maxindex, &maxterms, &nrhs);
    vis_MCaseSetMPCdv(mcase, maxindex + 1, count, vsy_IntVecPtr(lib->mpcnodes), vsy_IntVecPtr(lib->mpcdofs),
                      vsy_DblVecArray(lib->mpccoefs), constant);
}

void NodeHeat(vdm_PatLib* lib)
{
    if (lib->header[N1] == 0)
        return;
    // Marks a heat analysis as soon as N1 is nonzero, even if the card then fails; dataset 1012
    // reports it.
    lib->analysis = 2;
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return;
    const double value = vdm_PatLib_FieldReal(lib->card, 1, 16);
    const int node = NodeIndex(lib, lib->header[ID]);
    vis_LCase* lcase = LoadCase(lib, lib->header[IV], false);
    // Stored as a concentrated value of type 3.
    if (node && lcase)
        vis_LCaseSetConcdv(lcase, node, 3, &value);
}

// Card 1 and the values of packets 16 and 17: per node flag its value (all eight the same
// when U is 0). 1 when a card is missing.
int HeatValues(vdm_PatLib* lib, int* flags, double* values)
{
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS))
        return 1;
    // U in column 1 and eight node flags from column 3; U 0 reads one real for all eight slots
    // whatever the flags.
    const int u = vdm_PatLib_FieldInt(lib->card, 1, 1);
    int n = 0;
    for (int k = 0; k < 8; ++k)
        n += flags[k] = Flag(lib->card, 3 + k);
    if (u == 0) {
        double v = 0.0;
        if (vdm_PatLib_ReadReals(lib, 1, &v))
            return 1;
        vsy_DoubleFill(values, 8, v);
        return 0;
    }
    double given[8] = {};
    if (n > 0 && vdm_PatLib_ReadReals(lib, n, given))
        return 1;
    for (int k = 0, p = 0; k < 8; ++k)
        values[k] = flags[k] ? given[p++] : 0.0;
    return 0;
}

// The face of a solid's flags, or the edge of a shell's or line's: face and edge numbers.
bool HeatSide(const Element& e, const int* flags, int* face, int* edge)
{
    *face = *edge = 0;
    // Solids use a face, lines and shells an edge, points neither.
    if (ShapeDim(e.shape) == 3)
        *face = FaceFromNodes(e.shape, flags);
    else if (ShapeDim(e.shape) >= 1)
        *edge = EdgeFromNodes(e.shape, flags);
    return *face || *edge;
}

// What packets 16 and 17 share: nothing when N1 is 0; otherwise a heat analysis, the load
// case with the grid functions, the node flags and values and the element. false when
// nothing is to be stored.
bool HeatPacket(vdm_PatLib* lib, vis_LCase** lcase, int* flags, double* values, int* elem, Element* e)
{
    if (lib->header[N1] == 0)
        return false;
    // Set before any card is read, as in NodeHeat.
    lib->analysis = 2;
    *lcase = LoadCase(lib, lib->header[IV], true);
    if (HeatValues(lib, flags, values))
        return false;
    *elem = ElemIndex(lib, lib->header[ID]);
    // The reals are consumed before the element is checked, so the packet's cards are always
    // passed.
    return *lcase && GetElement(lib, *elem, e);
}

void DistHeat(vdm_PatLib* lib)
{
    vis_LCase* lcase = nullptr;
    int flags[8], elem = 0;
    double values[8];
    Element e;
    if (!HeatPacket(lib, &lcase, flags, values, &elem, &e))
        return;
    // N3 picks the storage: 0 concentrated heat on flagged nodes, 2 a distributed value on the
    // flagged face or edge, 3 element values; any other N3 stores nothing.
    const int use = lib->header[N3];
    if (use == 0) {
        int n = 0, nodes[VDM_PATLIB_MAXNODES];
        // Only the first eight nodes can carry a flag, so later nodes are never loaded.
        vis_ConnectElemNode(lib->connect, elem, &n, nodes);
        for (int k = 0; k < std::min(n, 8); ++k)
            if (flags[k])
                vis_LCaseSetConcdv(lcase, nodes[k], 3, &values[k]);
    } else if (use == 2) {
        int face = 0, edge = 0;
        if (!HeatSide(e, flags, &face, &edge))
            return;
        double side[64];
        if (SideValues(e, face, edge, values, 1, side) > 0)
            vis_LCaseSetDistdv(lcase, face ? 3 : 2, elem, face ? face : edge, 5, side);
    } else if (use == 3) {
        double all[VDM_PATLIB_MAXNODES] = {};
        // Values are per corner; they are placed at the corner positions and the midside nodes
        // interpolated.
        for (int c = 0; c < e.ncorn; ++c)
            if (e.corners[c] >= 0 && e.corners[c] < e.nnodes)
                all[e.corners[c]] = values[c];
        vis_ShapeMidsidedv(e.shape, e.maxi, e.maxj, e.maxk, 1, all);
        vis_LCaseSetElemdv(lcase, elem, 2, all);
    }
}

void Convection(vdm_PatLib* lib)
{
    vis_LCase* lcase = nullptr;
    int flags[8], elem = 0;
    double values[8];
    Element e;
    if (!HeatPacket(lib, &lcase, flags, values, &elem, &e))
        return;
    int face = 0, edge = 0;
    if (!HeatSide(e, flags, &face, &edge))
        return;
    // Two values per corner: the first left zero, the second the packet's value.
    double pairs[16] = {};
    for (int c = 0; c < 8; ++c)
        pairs[2 * c + 1] = values[c];
    // 64 nodes times two values.
    double side[128];
    if (SideValues(e, face, edge, pairs, 2, side) > 0)
        vis_LCaseSetDistdv(lcase, face ? 3 : 2, elem, face ? face : edge, 6, side);
}

// ---------------------------------------------------------------- directory

void Directory(vdm_PatLib* lib)
{
    // Title, format name and the three summary words, the last word first.
    vis_GPropSetValuec(lib->gprop, 3, lib->titles[0]);
    vis_GPropSetValuec(lib->gprop, 5, "PATRAN");
    vis_GPropSetValuec(lib->gprop, 6, lib->words[2]);
    vis_GPropSetValuec(lib->gprop, 7, lib->words[1]);
    vis_GPropSetValuec(lib->gprop, 8, lib->words[0]);
    vis_GPropSetValuei(lib->gprop, 2, lib->opentype);
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    // The model's dataset choice follows double precision.
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? 17 : 1, 1025);
    // Set datasets are defined only when Component made at least one set.
    if (lib->numelemsets > 0)
        vdm_LibraryDefSet(lib->elemsets, lib->library, 1019);
    if (lib->numnodesets > 0)
        vdm_LibraryDefSet(lib->nodesets, lib->library, 1021);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    vdm_LibraryDefMProp(lib->mprops, lib->library);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    // Calls define once for each key of a case table, in key order, until the iterator yields a
    // null value.
    const auto walk = [&](vsy_HashTable* table, auto define) {
        vsy_HashTableInitIterOrder(table);
        for (;;) {
            int key = 0;
            void* value = nullptr;
            vsy_HashTableNextIter(table, &key, &value);
            if (!value)
                break;
            define(key);
        }
    };
    walk(lib->rcases, [&](int key) { vdm_LibraryDefRCase(lib->library, lib->rcases, key, lib->numnodes); });
    walk(lib->lcases,
         [&](int key) { vdm_LibraryDefLCase(lib->library, lib->lcases, key, 6, lib->numnodes, lib->numelems); });
    walk(lib->icases, [&](int key) { vdm_LibraryDefICase(lib->library, lib->icases, key, lib->numnodes); });
    walk(lib->mcases, [&](int key) { vdm_LibraryDefMCase(lib->library, lib->mcases, key); });
}

} // namespace

int vdm_PatLib_OpenNEUTRAL(vdm_PatLib* lib)
{
    // Any earlier model is cleared before new objects are made.
    vdm_PatLib_ClearModel(lib);
    lib->connect = vis_ConnectBegin();
    lib->gridfun = vis_GridFunBegin();
    if (!lib->connect || !lib->gridfun)
        return vdm_PatLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", lib->basename);
    // The grid function is bound to the model so load cases given it can hold face and edge
    // values.
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, 0, 0);
    // Reading starts only when the start check passes; pass 2 repeats the check to read from the
    // start again.
    if (vdm_PatLib_CheckStart(lib))
        return vdm_PatLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Initial file check");
    // Counters and defaults: a 2D model, analysis 1 and six degrees of freedom until packets say
    // otherwise.
    lib->nodecount = lib->elemcount = 0;
    lib->numnodes = lib->numelems = 0;
    lib->ndim = 2;
    lib->analysis = 1;
    lib->dof = 6;
    std::memset(lib->titles[0], 0, VDM_PATLIB_TITLE);
    std::memset(lib->words, 0, sizeof lib->words);
    lib->file.failed = 0;

    // Pass 1: the model.
    for (int packets = 0;; ++packets) {
        const int it = vdm_PatLib_ReadHeader(lib);
        // Progress is reported every 1000 packets; an interrupt returns 0 without defining the
        // directory.
        if (packets % 1000 == 0) {
            std::snprintf(lib->progress, sizeof lib->progress, "pass 1 packet %d", it);
            if (vdm_PatLib_Interrupt(lib))
                return 0;
        }
        // Packet 99 ends the pass.
        if (it == 99)
            break;
        int refused = 0;
        switch (it) {
        case 25:
            Title(lib);
            break;
        case 26:
            Summary(lib);
            break;
        case 1:
            Node(lib);
            break;
        case 2:
            refused = Elem(lib);
            break;
        case 5:
            Frame(lib);
            break;
        case 21:
            Component(lib);
            break;
        default:
            vdm_PatLib_SkipLines(lib, lib->header[KC]);
            break;
        }
        // A refused element or a failed card fails the whole open.
        if (refused || lib->file.failed)
            return vdm_PatLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Skip");
        // Any error the model object records also ends the open.
        if (const int code = vis_ConnectError(lib->connect))
            return vdm_PatLib_Fail(lib, kOpen, code, "%s", lib->basename);
    }
    // A model needs at least one node and one element.
    if (lib->numnodes == 0 || lib->numelems == 0)
        return vdm_PatLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, "No nodes or elements defined");
    int elem = 0, nodeid = 0;
    // Element node ids become node indices; elem is nonzero when an element names an unknown node,
    // which fails the open.
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kOpen);
        return lib->ierr;
    }
    // Sets are converted only now, when every node and element id is known.
    SetsToIndices(lib->elemsets, lib->elemids);
    SetsToIndices(lib->nodesets, lib->nodeids);

    // Pass 2: properties, loads and constraints.
    if (vdm_PatLib_CheckStart(lib))
        return vdm_PatLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Initial file check");
    for (int packets = 0;; ++packets) {
        const int it = vdm_PatLib_ReadHeader(lib);
        if (packets % 1000 == 0) {
            std::snprintf(lib->progress, sizeof lib->progress, "pass 2 packet %d", it);
            if (vdm_PatLib_Interrupt(lib))
                return 0;
        }
        if (it == 99)
            break;
        // Packets this pass does not read (the nodes and elements, most of the file) are
        // passed over where they stand: a seek would drop the stream's buffer every packet.
        if (it != 3 && it != 4 && it != 6 && it != 7 && it != 8 && it != 10 && (it < 14 || it > 17)) {
            // Cleared so that only a failure of this skip ends the pass.
            lib->file.failed = 0;
            vdm_PatLib_SkipLines(lib, lib->header[KC]);
            // A failed skip ends pass 2 but the directory is still defined from what was read.
            if (lib->file.failed)
                break;
            continue;
        }
        // Where the packet's cards end by its count: a handler that reads fewer is brought
        // there, one that reads more keeps its place.
        std::int64_t start = 0;
        vdm_FileTell(&lib->file, &start);
        // Handler failures are cleared so a damaged packet does not end the pass by itself.
        lib->file.failed = 0;
        switch (it) {
        case 3:
            Material(lib);
            break;
        case 4:
            ElemProp(lib);
            break;
        case 6:
            DistLoad(lib);
            break;
        case 7:
            NodeForce(lib);
            break;
        case 8:
            NodeDisp(lib);
            break;
        case 10:
            NodeTemp(lib);
            break;
        case 14:
            Mpc(lib);
            break;
        case 15:
            NodeHeat(lib);
            break;
        case 16:
            DistHeat(lib);
            break;
        case 17:
            Convection(lib);
            break;
        default:
            break;
        }
        // Back to the packet's first card, then forward by its card count, so the next header is
        // found whatever the handler read.
        vdm_FileSeek(&lib->file, start);
        vdm_PatLib_SkipLines(lib, lib->header[KC]);
        if (lib->file.failed)
            break;
    }
    // Defined even when pass 2 ended early.
    Directory(lib);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_PatLib_Fail(lib, kOpen, code, "%s", lib->basename);
    // The dataset count is taken from the library after the directory is defined.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The state is DEFINED while the interrupt check runs and becomes OPEN only when no interrupt
    // is asked for.
    lib->state = VDM_PATLIB_STATE_DEFINED;
    if (vdm_PatLib_Interrupt(lib))
        return 0;
    lib->state = VDM_PATLIB_STATE_OPEN;
    return 0;
}

void vdm_PatLib_ReadNeutral(vdm_PatLib* lib, int index, void* data)
{
    vdm_Dataset* dataset = nullptr;
    // Datasets are addressed by 1-based index in the library.
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset)
        return;
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    char base[256];
    int first = 0, second = 0, third = 0;
    // Only the first number decoded from the name is passed on to the model reader.
    vdm_DatasetDecodeName(dataset, base, &first, &second, &third);
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    // The buffer is zeroed so fields not written below read as zero.
    vsy_TypeZero(data, length, datatype);
    int served = 0;
    // The model reader serves datasets it knows and a nonzero return ends this call; the rest fall
    // through to the two cases below.
    if (vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodesets, lib->elemsets, nullptr, lib->mprops,
                             lib->eprops, nullptr, lib->rcases, lib->icases, lib->lcases, lib->mcases, nullptr, nullptr,
                             nullptr, lib->gprop, nullptr, id, first, lib->doubleprec, data, length, &served))
        return;
    // Dataset 1012 holds at least 14 integers: node and element counts, dimension, degrees of
    // freedom, analysis and open type in fixed slots.
    if (id == 1012 && length >= 14) {
        int* values = static_cast<int*>(data);
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[2] = lib->ndim;
        values[3] = lib->dof;
        values[8] = lib->analysis;
        values[13] = lib->opentype;
    } else if (id == 1013 && length * 4 >= 144) {
        char* text = static_cast<char*>(data);
        std::memcpy(text, lib->titles[0], strnlen(lib->titles[0], 80));
        // Seven bytes, so the terminator is copied as well.
        std::memcpy(text + 80, "PATRAN", 7);
        std::memcpy(text + 96, lib->words[2], strnlen(lib->words[2], 16));
        std::memcpy(text + 112, lib->words[1], strnlen(lib->words[1], 16));
        std::memcpy(text + 128, lib->words[0], strnlen(lib->words[0], 16));
    }
}
