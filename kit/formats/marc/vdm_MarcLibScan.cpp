// The scan of a Marc post file at open: the blocks of one file of one remesh section in
// file order. Model blocks fill the section's model objects; the increment headers number
// the increments and announce new meshes; result blocks are passed over by the header
// search. Every count read from the file is checked against what the rest of the file can
// hold before anything is sized or looped by it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/marc/vdm_MarcElemTable.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/formats/marc/vdm_PostFile.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

enum {
    kAssocKind = 0,
    kAssocMaterial = 1,
    kAssocPart = 3,
    kAssocCsys = 4,
    kAssocExtType = 8,
    kAssocUserId = 10,
    kAssocSpec = 12,
    kAssocTwoD = 25,
    kAssocNameA = 31,
    kAssocNameB = 32,
    kAssocDomain = 42
};

const int kKindPoint = 10; // types above the table: rigid points
const int kKindSpring = 9;
const int kMaxNodeValues = 14; // reals per node that carry coordinates

} // namespace

// Reads n ints into values from the post file's current position; true only when the reader
// reports status 0.
bool vdm_MarcScanInts(vdm_MarcScan& s, int n, int* values)
{
    int status = 0;
    vdm_PostFileReadInts(s.pf, n, values, &status);
    return status == 0;
}

// Reads n floats into values from the current position; true only when the reader reports status
// 0.
bool vdm_MarcScanFloats(vdm_MarcScan& s, int n, float* values)
{
    int status = 0;
    vdm_PostFileReadFloats(s.pf, n, values, &status);
    return status == 0;
}

// Reads n characters into text with no terminator added; callers trim or size the buffer
// themselves.
bool vdm_MarcScanChars(vdm_MarcScan& s, int n, char* text)
{
    int status = 0;
    vdm_PostFileReadChars(s.pf, n, text, &status);
    return status == 0;
}

// Moves the read position past n values without storing them; true only when the reader reports
// status 0.
bool vdm_MarcScanSkip(vdm_MarcScan& s, std::int64_t n)
{
    int status = 0;
    vdm_PostFileSkip(s.pf, n, &status);
    return status == 0;
}

// Tests whether count items of per values each can still lie in the file, and on failure reports
// the block, sets the format error and stops the scan. The division avoids forming count times
// per: with room 1000 and per 3, a count of 333 passes (1000 / 3 is 333) and 334 fails. A per of 0
// passes any count of 0 or more; a negative count or per always fails.
bool vdm_MarcScanFits(vdm_MarcScan& s, std::int64_t count, std::int64_t per)
{
    const std::int64_t room = vdm_PostFileMaxValues(s.pf);
    if (count >= 0 && per >= 0 && (per == 0 || count <= room / per))
        return true;
    vsy_ErrorReportf(vdm_MarcLib_OpenName, SYS_ERROR_FORMAT, "Count beyond the end of the file, block= %d, count= %lld",
                     s.block, static_cast<long long>(count));
    s.lib->ierr = SYS_ERROR_FORMAT;
    s.stop = true;
    return false;
}

namespace {

// A sum of counts, held at the largest int.
int Sum(int a, int b)
{
    // The sum is formed in 64 bits so two large counts cannot wrap: Sum(INT32_MAX, 1) gives
    // INT32_MAX.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}

// Returns the node index of a user id, or 0 for an id of 0 or below, which is never looked up;
// otherwise the index stays 0 unless the lookup sets it.
int NodeIndex(vdm_MarcLib* lib, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(lib->nodeids, id, &index);
    return index;
}

// A trimmed text field: trailing blanks and nulls cut.
void TrimName(char* text, int n)
{
    vsy_StringTrimBlankNull(text, n);
}

// ------------------------------------------------------------------------ header blocks

void ModelHeader(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    // The header flag belongs to this scan, so only the first model header of the file is read.
    if (s.header) {
        // A second model header starts another model: the scan of this file ends here.
        s.stop = true;
        return;
    }
    s.header = true;
    int h[30] = {};
    int nodes = 0, elems = 0, codes = 0, points = 0, trans = 0, springs = 0, bodies = 0;
    // Block 50200 carries a 30-int header with the post-code, point, transformation, spring and
    // body counts; the short form reads 6 ints and leaves those counts at 0 and the coordinates
    // per node at 0.
    if (s.block == 50200) {
        vdm_MarcScanInts(s, 30, h);
        codes = h[0], nodes = h[1], elems = h[2], points = h[4], lib->coordspernode = h[8];
        lib->nodesperelem = h[9], trans = h[12], lib->versionnum = h[13], springs = h[16], bodies = h[17];
    } else {
        vdm_MarcScanInts(s, 6, h);
        lib->versionnum = h[0], nodes = h[1], elems = h[2], lib->nodesperelem = h[3];
        lib->coordspernode = 0;
    }
    std::snprintf(lib->version, sizeof lib->version, "%d", lib->versionnum);
    vis_GPropSetValuec(lib->gprop, 6, lib->version);
    // Nodes per element sizes the per-element node lists, so a count above the library's maximum
    // stops the scan before any element is read.
    if (lib->nodesperelem > VDM_MARCLIB_MAXELEMNODES) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_OPERATION, "Maximum element nodes exceeded");
        s.stop = true;
        return;
    }
    if (nodes < 0 || elems < 0 || codes < 0 || points < 0 || trans < 0 || springs < 0 || bodies < 0 ||
        lib->nodesperelem < 0 || lib->coordspernode < 0) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_FORMAT, "Negative count in the model header");
        s.stop = true;
        return;
    }
    const int f = s.f;
    lib->filecodes[f] = codes;
    lib->fileelems[f] = elems;
    lib->filepoints[f] = points;
    lib->filetrans[f] = trans;
    lib->filesprings[f] = springs;
    lib->filenodes[f] = nodes;
    lib->numbodies = bodies;
    // The code list only grows: a file with fewer codes than an earlier one keeps the longer list,
    // and the new tail is zeroed so unread codes read as 0.
    if (codes > lib->numcodes) {
        if (!vdm_MarcScanFits(s, codes, 1))
            return;
        int* grown = static_cast<int*>(vsy_ReallocArray(lib->codes, codes, sizeof(int)));
        if (!grown) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element post codes");
            s.stop = true;
            return;
        }
        std::memset(grown + lib->numcodes, 0, sizeof(int) * static_cast<std::size_t>(codes - lib->numcodes));
        lib->codes = grown;
        lib->numcodes = codes;
    }
}

void JobBlock(vdm_MarcScan& s)
{
    int v[2] = {0, 0};
    vdm_MarcScanInts(s, 2, v);
    // A nonzero second value leaves the file count unchanged.
    if (v[1] != 0)
        return;
    // Every file of a job is opened and keeps per-file tables: a count no job reaches is
    // refused instead of sizing them.
    const int kMaxFiles = 65536;
    if (v[0] < 0 || v[0] > kMaxFiles) {
        vsy_ErrorReportf(vdm_MarcLib_OpenName, SYS_ERROR_FORMAT, "Number of post files= %d", v[0]);
        s.lib->ierr = SYS_ERROR_FORMAT;
        return;
    }
    // A count of 0 is taken as a single file.
    s.lib->numfiles = v[0] == 0 ? 1 : v[0];
}

void IncrementTitle(vdm_MarcScan& s)
{
    char text[VDM_MARCLIB_TITLE + 1];
    char trimmed[257];
    // The title is 70 characters; it is trimmed and then copied with the copy bounded by the
    // library's title field.
    if (!vdm_MarcScanChars(s, 70, text))
        return;
    vdm_UtilTrimText(text, 70, trimmed);
    vsy_StringCopyN(trimmed, s.lib->inctitle, sizeof s.lib->inctitle);
}

void IncrementHeader(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    int v[12] = {};
    if (!vdm_MarcScanInts(s, 12, v))
        return;
    // Fields 1 and 2 are the increment and subincrement as the file numbers them; the renumbered
    // values land in lib->inc and lib->subinc.
    vdm_MarcLib_Increment(lib, v[1], v[2]);
    lib->content = v[3];
    // Integer division keeps the hundreds of the content value: 1234 gives 12.
    lib->content100 = v[3] / 100;
    lib->numnodalq = v[4];
    lib->inckind = v[6];
    // Kinds 0 to 4 set the load selection and time kind together; any other kind keeps the values
    // of the previous increment.
    switch (v[6]) {
    case 0:
        lib->loadselect = 0, lib->timekind = 0;
        break;
    case 1:
        lib->loadselect = 2, lib->timekind = 2;
        break;
    case 2:
        lib->loadselect = 1, lib->timekind = 1;
        break;
    case 3:
    case 4:
        lib->loadselect = 0, lib->timekind = 3;
        break;
    default:
        break;
    }
    vdm_MarcLib_AddIncrement(lib, lib->inc);
    // A nonzero first field marks a remesh: the increment is still recorded, then the scan of this
    // file ends so the following section can be opened as a new mesh.
    if (v[0] != 0) {
        lib->remeshpending = 1;
        lib->continued = 1;
        s.stop = true;
    }
}

// ------------------------------------------------------------------------ elements

bool NodeListRoom(vdm_MarcLib* lib, int n)
{
    // Capacity only grows, so a later block with fewer nodes per element reuses the list.
    if (n <= lib->nodelistcap)
        return true;
    int* grown = static_cast<int*>(vsy_ReallocArray(lib->nodelist, n, sizeof(int)));
    if (!grown)
        return false;
    lib->nodelist = grown;
    lib->nodelistcap = n;
    return true;
}

// The element position translation, made where it is first needed: every earlier position
// held the element of its own index.
bool KeepPositions(vdm_MarcLib* lib, int position)
{
    // The translation is made once and then kept for the rest of the open.
    if (lib->elempos)
        return true;
    lib->elempos = vis_IdTranBegin();
    if (!lib->elempos)
        return false;
    // Example: a first gap at position 5 maps positions 1 to 4 to indices 1 to 4 before position 5
    // is handled.
    for (int p = 1; p < position; ++p)
        vis_IdTranSetId(lib->elempos, p, p);
    return vsy_ObjectError(lib->elempos) == 0;
}

// One element: its user id, Marc type, node ids (npe of them, 0 after the last) and first
// extra integer. False when the scan must stop.
bool AddElement(vdm_MarcScan& s, int id, int type, int count, const int* ids, int npe, int extra)
{
    vdm_MarcLib* lib = s.lib;
    // Positions run on through the element blocks of the job's files, deleted ones included.
    const int position = lib->filepositions[s.f] = Sum(lib->filepositions[s.f], 1);
    vdm_MarcElemType row = {};
    if (type >= 1 && type <= VDM_MARC_NUMTYPES) {
        row = vdm_MarcElemTypes[type];
    } else if (type > VDM_MARC_NUMTYPES) {
        row.shape = VIS_SHAPE_POINT;
        row.kind = kKindPoint;
        row.rule = -1;
        int n = 0;
        while (n < npe && ids[n] != 0)
            ++n;
        row.maxi = n;
    } else if (type < 0) {
        row.shape = VIS_SHAPE_NONE;
    }
    // A type that the table leaves without a shape counts as a gap too, like a negative type.
    const bool gap = type == 0 || row.shape == VIS_SHAPE_NONE;
    // In a job of several files a position is not its element's index: the spring links of
    // earlier files take the indices that follow their elements. The translation is then
    // kept from the first element on.
    if ((gap || lib->numfiles > 1) && !KeepPositions(lib, position))
        return vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element positions") == 0;
    if (gap) {
        // Type 0 holds no element at this position. A type Marc does not define cannot be
        // drawn: it is left out like a deleted element, with a warning.
        if (type != 0)
            vsy_ErrorReportf(vdm_MarcLib_OpenName, 0, "Element type not supported, element= %d, type= %d", id, type);
        return true;
    }
    int shape = row.shape, maxi = row.maxi;
    // Types 194 and 195 with a count of 1 are drawn as a single point.
    if ((type == 194 || type == 195) && count == 1) {
        shape = VIS_SHAPE_POINT;
        maxi = 1;
    }
    int nnodes = 0;
    vis_ShapeNumNode(shape, maxi, row.maxj, row.maxk, &nnodes);
    int ordered[VDM_CONNMAP_MAXNODES];
    const int* nodes = ids;
    // Two-node elements take the first and fourth ids; Elements zeroes the ids up to the fourth,
    // so ids[3] is defined even when fewer nodes per element are listed.
    if (type == 12 || type == 97 || row.map == -1) {
        // The second node stands in the fourth connectivity position.
        if (npe < 4) {
            vsy_ErrorReportf(vdm_MarcLib_OpenName, SYS_ERROR_FORMAT,
                             "Improper number of nodes, element= %d, nodes= %d", id, npe);
            lib->ierr = SYS_ERROR_FORMAT;
            return false;
        }
        ordered[0] = ids[0];
        ordered[1] = ids[3];
        nodes = ordered;
        nnodes = 2;
    } else if (nnodes > npe || nnodes < 1) {
        // The element's topology needs more nodes than the file lists per element.
        vsy_ErrorReportf(vdm_MarcLib_OpenName, SYS_ERROR_FORMAT, "Improper number of nodes, element= %d, nodes= %d",
                         id, npe);
        lib->ierr = SYS_ERROR_FORMAT;
        return false;
    } else if (shape != VIS_SHAPE_POINT && row.map >= 0 && nnodes <= VDM_CONNMAP_MAXNODES) {
        vdm_ConnMapApply(lib->connmap, nnodes, shape, row.map, ids, ordered);
        nodes = ordered;
    }
    // Indices run without gaps over the elements kept, while positions also count gaps; the
    // position translation links the two.
    const int index = lib->numelems + 1;
    if (lib->elempos)
        vis_IdTranSetId(lib->elempos, position, index);
    vis_Connect* c = lib->connect;
    vis_ConnectSetTopology(c, index, shape, maxi, row.maxj, row.maxk);
    // Integration points come from the rule table only for types inside the element table.
    if (row.rule >= 0 && row.rule < VDM_MARC_NUMRULES && type <= VDM_MARC_NUMTYPES)
        vis_ConnectSetNumEIP(c, index, vdm_MarcRules[row.rule].points);
    // In a job of several files each element records its file, counted from 1, as its domain.
    if (lib->numfiles > 1)
        vis_ConnectSetElemAssoc(c, kAssocDomain, index, s.f + 1);
    vis_ConnectSetElemNode(c, index, nodes);
    if (row.twod != 0) {
        lib->twod = row.twod;
        lib->dimension = 2;
        vis_GPropSetValuei(lib->gprop, 1, row.twod);
    }
    char name[16];
    // The type is written left-justified in 8 characters and the two 4-byte halves are stored as
    // two integers: type 7 gives "7" and seven blanks. Longer numbers are cut to their first 8
    // characters.
    std::snprintf(name, sizeof name, "%-8d", type);
    int nameA = 0, nameB = 0;
    std::memcpy(&nameA, name, 4);
    std::memcpy(&nameB, name + 4, 4);
    vis_ConnectSetElemAssoc(c, kAssocUserId, index, id);
    vis_ConnectSetElemAssoc(c, kAssocExtType, index, type);
    vis_ConnectSetElemAssoc(c, kAssocKind, index, row.kind);
    vis_ConnectSetElemAssoc(c, kAssocPart, index, row.kind);
    vis_ConnectSetElemAssoc(c, kAssocCsys, index, row.csys);
    // A first extra integer of 0 sets no material.
    if (extra != 0)
        vis_ConnectSetElemAssoc(c, kAssocMaterial, index, extra);
    vis_ConnectSetElemAssoc(c, kAssocNameA, index, nameA);
    vis_ConnectSetElemAssoc(c, kAssocNameB, index, nameB);
    if (row.twod != 0)
        vis_ConnectSetElemAssoc(c, kAssocTwoD, index, row.twod);
    vis_IdTranSetId(lib->elemids, index, id);
    if (const int code = vis_ConnectError(c))
        return vdm_MarcLib_Stop(lib, code, "Element") == 0;
    if (const int code = vsy_ObjectError(lib->elemids))
        return vdm_MarcLib_Stop(lib, code, "Element") == 0;
    if (const int code = lib->elempos ? vsy_ObjectError(lib->elempos) : 0)
        return vdm_MarcLib_Stop(lib, code, "Element positions") == 0;
    // The element count advances only after every call for this element reported no error.
    lib->numelems = index;
    // The largest user id gives the base for the ids of the spring links read after this block.
    if (id > lib->largestuser)
        lib->largestuser = id;
    return true;
}

void Elements(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    const int f = s.f;
    // The running element total of this file adds its element count to the total of the previous
    // file.
    lib->fileaccum[f] = Sum(lib->fileelems[f], f > 0 ? lib->fileaccum[f - 1] : 0);
    int count = lib->fileelems[f], npe = lib->nodesperelem, extra = 0;
    // Blocks 50701 and 50702 state their own count and nodes per element; 50702 adds a count of
    // extra integers per element, of which only the first is kept and the rest skipped.
    if (s.block == 50701 || s.block == 50702) {
        int v[3] = {0, 0, 0};
        if (!vdm_MarcScanInts(s, s.block == 50701 ? 2 : 3, v))
            return;
        count = v[0], npe = v[1], extra = v[2];
    }
    if (npe > VDM_MARCLIB_MAXELEMNODES || npe < 0 || count < 0 || extra < 0) {
        vsy_ErrorReportf(vdm_MarcLib_OpenName, SYS_ERROR_FORMAT,
                         "Improper element block, elements= %d, nodes per element= %d", count, npe);
        lib->ierr = SYS_ERROR_FORMAT;
        s.stop = true;
        return;
    }
    // Each element takes 3 header ints, npe node ids and the extra integers: with npe 8 and extra
    // 2, 1000 elements need room for 13000 values.
    if (!vdm_MarcScanFits(s, count, 3 + static_cast<std::int64_t>(npe) + extra))
        return;
    // At least 4 slots are kept because AddElement reads the fourth id of two-node types.
    if (!NodeListRoom(lib, npe > 4 ? npe : 4)) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element nodes");
        s.stop = true;
        return;
    }
    // The largest id is taken afresh for each element block.
    lib->largestuser = 0;
    int* ids = lib->nodelist;
    for (int e = 0; e < count; ++e) {
        int head[3];
        if (!vdm_MarcScanInts(s, 3, head) || !vdm_MarcScanInts(s, npe, ids))
            return;
        int first = 0;
        if (extra > 0 && (!vdm_MarcScanInts(s, 1, &first) || !vdm_MarcScanSkip(s, extra - 1)))
            return;
        // With fewer than 4 nodes per element the slots up to the fourth are zeroed.
        for (int k = npe; k < 4; ++k)
            ids[k] = 0;
        if (!AddElement(s, head[0], head[1], head[2], ids, npe, first)) {
            s.stop = true;
            return;
        }
    }
}

void Springs(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    int count = lib->filesprings[s.f];
    // Block 50901 states its count and stores it for the file; the older block takes the count
    // from the model header.
    if (s.block == 50901) {
        if (!vdm_MarcScanInts(s, 1, &count))
            return;
        lib->filesprings[s.f] = count;
    }
    if (!vdm_MarcScanFits(s, count, 5))
        return;
    vis_Connect* c = lib->connect;
    int added = 0;
    for (int k = 0; k < count; ++k) {
        int v[5];
        if (!vdm_MarcScanInts(s, 5, v))
            break;
        const int index = lib->numelems + 1;
        // Each link reads 5 ints: the link number, then nodes from the second and fourth values.
        const int nodes[2] = {v[1], v[3]};
        // A second node of 0 makes the link a one-node point.
        vis_ConnectSetTopology(c, index, v[3] != 0 ? VIS_SHAPE_LINE : VIS_SHAPE_POINT, v[3] != 0 ? 2 : 1, 0, 0);
        vis_ConnectSetElemNode(c, index, nodes);
        // The link's id follows the largest element id; a sum beyond the id range keeps the
        // link number alone.
        const std::int64_t sum = static_cast<std::int64_t>(lib->largestuser) + v[0];
        const int id = sum > INT32_MAX || sum < INT32_MIN ? v[0] : static_cast<int>(sum);
        vis_ConnectSetElemAssoc(c, kAssocUserId, index, id);
        vis_ConnectSetElemAssoc(c, kAssocExtType, index, 0);
        vis_ConnectSetElemAssoc(c, kAssocKind, index, kKindSpring);
        vis_ConnectSetElemAssoc(c, kAssocPart, index, kKindSpring);
        vis_ConnectSetElemAssoc(c, kAssocSpec, index, 0);
        vis_IdTranSetId(lib->elemids, index, id);
        if (const int code = vis_ConnectError(c)) {
            vdm_MarcLib_Stop(lib, code, "Spring link");
            s.stop = true;
            break;
        }
        lib->numelems = index;
        ++added;
    }
    // Links added before an error still count in the file's running total.
    lib->fileaccum[s.f] = Sum(lib->fileaccum[s.f], added);
}

// ------------------------------------------------------------------------ nodes

void Nodes(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    // Block 50801 states its count and values per node; the older block uses the model header's
    // counts.
    int count = lib->filenodes[s.f], cpn = lib->coordspernode;
    if (s.block == 50801) {
        int v[2] = {0, 0};
        if (!vdm_MarcScanInts(s, 2, v))
            return;
        count = v[0], cpn = v[1];
    }
    if (cpn < 0 || !vdm_MarcScanFits(s, count, 1 + static_cast<std::int64_t>(cpn)))
        return;
    const bool merge = lib->numfiles > 1;
    // At most 14 reals per node are read into r; the rest of each record is skipped, and reals not
    // read stay 0.
    const int take = cpn < kMaxNodeValues ? cpn : kMaxNodeValues;
    vis_Connect* c = lib->connect;
    vis_IdTran* positions = lib->filenodeids[s.f];
    for (int k = 0; k < count; ++k) {
        int id = 0;
        float r[kMaxNodeValues] = {};
        if (!vdm_MarcScanInts(s, 1, &id) || !vdm_MarcScanFloats(s, take, r) || !vdm_MarcScanSkip(s, cpn - take))
            return;
        // Each file position records its user id even when the node is merged, so
        // NodeTransformations can find nodes by position.
        vis_IdTranSetId(positions, ++s.nodepos, id);
        // A node that an earlier file of the job defined exists once.
        if (merge && NodeIndex(lib, id) != 0)
            continue;
        const int index = lib->numnodes + 1;
        double x[3];
        // Records of 11 or 14 reals take the coordinates from the third, sixth and ninth reals;
        // others take the first three.
        if (cpn == 11 || cpn == 14) {
            x[0] = r[2], x[1] = r[5], x[2] = r[8];
        } else {
            x[0] = r[0], x[1] = r[1], x[2] = r[2];
        }
        vis_ConnectSetCoordsdv(c, index, x);
        vis_ConnectSetNodeAssoc(c, kAssocUserId, index, id);
        vis_IdTranSetId(lib->nodeids, index, id);
        // The connect error is tested first; the id translation's error is used only when the
        // connect object reports none.
        if (const int code = vis_ConnectError(c) ? vis_ConnectError(c) : vsy_ObjectError(lib->nodeids)) {
            vdm_MarcLib_Stop(lib, code, "Node");
            s.stop = true;
            return;
        }
        lib->numnodes = index;
    }
}

void NodeTransformations(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    // One value is read per node position of this file, in the order Nodes recorded them.
    const int count = lib->filenodes[s.f];
    if (!vdm_MarcScanFits(s, count, 1))
        return;
    for (int p = 1; p <= count; ++p) {
        int v = 0;
        if (!vdm_MarcScanInts(s, 1, &v))
            return;
        int id = 0;
        vis_IdTranGetId(lib->filenodeids[s.f], p, &id);
        // A position whose id has no node index gets no system but is still counted.
        const int index = NodeIndex(lib, id);
        if (index > 0)
            vis_ConnectSetNodeAssoc(lib->connect, kAssocCsys, index, v / 1000);
        if (v / 1000 != 0)
            lib->localsystems = 1;
    }
}

void Transformations(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    int count = lib->filetrans[s.f];
    // Block 51201 states its count; block 51200 uses the model header's count.
    if (s.block == 51201 && !vdm_MarcScanInts(s, 1, &count))
        return;
    if (!vdm_MarcScanFits(s, count, 9))
        return;
    for (int t = 1; t <= count; ++t) {
        void* found = nullptr;
        vsy_HashTableLookup(lib->coordsys, t, &found);
        if (found)
            continue;
        float m[9];
        if (!vdm_MarcScanFloats(s, 9, m))
            return;
        double cosines[9];
        // The nine file values are transposed into the direction cosines: m[1] goes to cosines[3]
        // and m[3] to cosines[1].
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cosines[3 * i + j] = m[3 * j + i];
        const double origin[3] = {0.0, 0.0, 0.0};
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Coordinate system");
            s.stop = true;
            return;
        }
        // Systems from this block have their origin at zero and are numbered 1 up in file order.
        vis_CoordSysDef(cs, 1);
        vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
        vis_CoordSysSetId(cs, t);
        vsy_HashTableInsert(lib->coordsys, t, cs);
        // On a failed insert the table does not own the new system, so it is ended here.
        if (vsy_ObjectError(lib->coordsys)) {
            vis_CoordSysEnd(cs);
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Coordinate system");
            s.stop = true;
            return;
        }
    }
}

// ------------------------------------------------------------------------ sets

vis_IdTran* SetOf(vdm_MarcLib* lib, bool elements, const char* name)
{
    // Element and node sets have separate names, so one name may name one set of each kind.
    vsy_Dictionary* names = elements ? lib->elemsetnames : lib->nodesetnames;
    void* found = nullptr;
    vsy_DictionaryLookup(names, name, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    // Sets are numbered from 1 in order of creation per kind; the counter advances only after the
    // set is in the number table.
    int& counter = elements ? lib->numelemsets : lib->numnodesets;
    const int number = counter + 1;
    vis_IdTranSetName(set, name);
    vis_IdTranSetIdent(set, number);
    // Element sets take entity type 4 and node sets type 1.
    vis_IdTranSetEntType(set, elements ? 4 : 1, 0);
    vsy_HashTable* table = elements ? lib->elemsets : lib->nodesets;
    vsy_HashTableInsert(table, number, set);
    if (vsy_ObjectError(table)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    vsy_DictionaryInsert(names, name, set);
    vsy_ObjectError(names);
    counter = number;
    return set;
}

void Sets(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    int nsets = 0;
    // Each set needs at least 3 values in the file, so the count is checked against the room left
    // before the loop.
    if (!vdm_MarcScanInts(s, 1, &nsets) || !vdm_MarcScanFits(s, nsets, 3))
        return;
    for (int k = 0; k < nsets; ++k) {
        char name[96];
        char unused[96];
        int v[2] = {0, 0};
        int more[4];
        // Block 51301 names a set in 32 characters; 51302 uses 80 characters, then 80 more that
        // are read and dropped, and 4 more ints after the count and type.
        if (s.block == 51301) {
            if (!vdm_MarcScanChars(s, 32, name))
                return;
            TrimName(name, 32);
        } else {
            if (!vdm_MarcScanChars(s, 80, name) || !vdm_MarcScanChars(s, 80, unused))
                return;
            TrimName(name, 80);
        }
        if (!vdm_MarcScanInts(s, 2, v) || (s.block == 51302 && !vdm_MarcScanInts(s, 4, more)))
            return;
        const int count = v[0], type = v[1];
        // Set types 12, 13, 18 and 19 list count ids followed by count more values, which are
        // skipped.
        const bool pairs = type == 12 || type == 13 || type == 18 || type == 19;
        if (!vdm_MarcScanFits(s, count, pairs ? 2 : 1))
            return;
        vis_IdTran* set = nullptr;
        // Only types 0 (elements) and 1 (nodes) build sets; the ids of other types are read and
        // dropped.
        if (type == 0 || type == 1) {
            set = SetOf(lib, type == 0, name);
            if (!set) {
                vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Set");
                s.stop = true;
                return;
            }
        }
        vis_IdTran* ids = type == 0 ? lib->elemids : lib->nodeids;
        for (int e = 0; e < count; ++e) {
            int id = 0;
            if (!vdm_MarcScanInts(s, 1, &id))
                return;
            if (!set)
                continue;
            int index = 0;
            if (id > 0)
                vis_IdTranIndex(ids, id, &index);
            // Ids with no index in the model are left out of the set.
            if (index != 0)
                vis_IdTranAddId(set, index);
        }
        if (pairs && !vdm_MarcScanSkip(s, count))
            return;
    }
}

// ------------------------------------------------------------------------ element types

void TypeRecords(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    int count = 0;
    // Each record needs at least 10 values, checked before the loop.
    if (!vdm_MarcScanInts(s, 1, &count) || !vdm_MarcScanFits(s, count, 10))
        return;
    if (!lib->typerecords && !(lib->typerecords = vsy_HashTableBegin())) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element type records");
        s.stop = true;
        return;
    }
    for (int k = 0; k < count; ++k) {
        int v[10];
        if (!vdm_MarcScanInts(s, 10, v))
            return;
        // The ninth int is the number of post-code positions that follow the record's 10 ints.
        const int n = v[8];
        if (n < 0 || !vdm_MarcScanFits(s, n, 1))
            return;
        vdm_MarcTypeRecord* record = static_cast<vdm_MarcTypeRecord*>(vsy_Malloc(sizeof(vdm_MarcTypeRecord)));
        // At least one slot is allocated so an empty record still has arrays to free.
        int* positions = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
        int* order = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
        auto drop = [&]() {
            vsy_Free(record);
            vsy_Free(positions);
            vsy_Free(order);
        };
        if (!record || !positions || !order) {
            drop();
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element type records");
            s.stop = true;
            return;
        }
        if (n > 0 && !vdm_MarcScanInts(s, n, positions)) {
            drop();
            return;
        }
        // The positions (from 1) into the file's element post-code list become the codes.
        for (int i = 0; i < n; ++i) {
            const int p = positions[i];
            // A position outside both this file's code count and the code list becomes code 0.
            positions[i] = p >= 1 && p <= lib->filecodes[s.f] && p <= lib->numcodes ? lib->codes[p - 1] : 0;
            order[i] = i;
        }
        // Order lists the indices sorted by code, ties kept in position order: codes 7, 3, 7 give
        // order 1, 0, 2.
        std::sort(order, order + n, [positions](int a, int b) {
            return positions[a] != positions[b] ? positions[a] < positions[b] : a < b;
        });
        record->order = order;
        record->type = v[0];
        std::memcpy(record->ints, v, sizeof record->ints);
        record->points = v[2];
        record->ncodes = n;
        record->rows = v[9];
        record->codes = positions;
        void* old = nullptr;
        vsy_HashTableLookup(lib->typerecords, record->type, &old);
        // A later record of the same type replaces the earlier one, whose arrays are freed first.
        if (old) {
            vsy_Free(static_cast<vdm_MarcTypeRecord*>(old)->codes);
            vsy_Free(static_cast<vdm_MarcTypeRecord*>(old)->order);
            vsy_Free(old);
        }
        vsy_HashTableInsert(lib->typerecords, record->type, record);
        if (vsy_ObjectError(lib->typerecords)) {
            vsy_HashTableRemove(lib->typerecords, record->type);
            vsy_Free(record->codes);
            vsy_Free(record->order);
            vsy_Free(record);
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Element type records");
            s.stop = true;
            return;
        }
        // The file's point count is raised to the largest point count of any record.
        if (record->points > lib->filepoints[s.f])
            lib->filepoints[s.f] = record->points;
    }
}

void Dispatch(vdm_MarcScan& s)
{
    switch (s.block) {
    case 50200:
    case 50201:
        ModelHeader(s);
        break;
    case 50500:
        JobBlock(s);
        break;
    case 50600:
    case 50601:
    case 50602:
        vdm_MarcLib_PostCodes(s);
        break;
    case 50700:
    case 50701:
    case 50702:
        Elements(s);
        break;
    case 50800:
    case 50801:
        Nodes(s);
        break;
    case 50900:
    case 50901:
        Springs(s);
        break;
    case 51000:
        NodeTransformations(s);
        break;
    case 51200:
    case 51201:
        Transformations(s);
        break;
    case 51301:
    case 51302:
        Sets(s);
        break;
    case 51400:
    case 51402:
        vdm_MarcLib_ReadBodies(s);
        break;
    case 51600:
        IncrementTitle(s);
        break;
    case 51701:
        IncrementHeader(s);
        break;
    case 51800:
    case 51801:
        vdm_MarcLib_Times(s);
        break;
    case 52200:
        vdm_MarcLib_BodyPositions(s);
        break;
    case 52300:
    case 52301:
        vdm_MarcLib_ElemResults(s);
        break;
    case 52400:
    case 52401:
        vdm_MarcLib_NodalResults(s);
        break;
    // These blocks have one int read here; the rest of their data is passed over by the next
    // header search.
    case 53000:
    case 53100:
    case 53200: {
        int unused = 0;
        vdm_MarcScanInts(s, 1, &unused);
        break;
    }
    case 53800:
        TypeRecords(s);
        break;
    default:
        // Result blocks and blocks this library does not read: the header search passes
        // over their data.
        break;
    }
}

} // namespace

void vdm_MarcLib_Increment(vdm_MarcLib* lib, int inc, int subinc)
{
    // The file counts from 0. Mode 0 adds the offsets, mode 1 the offsets less the first
    // values seen, mode 2 replaces both by the offsets.
    std::int64_t a = static_cast<std::int64_t>(inc) + 1, b = static_cast<std::int64_t>(subinc) + 1;
    switch (lib->params[0]) {
    case 0:
        a += lib->params[1], b += lib->params[2];
        break;
    case 1:
        if (lib->firstinc < 0) {
            lib->firstinc = static_cast<int>(a);
            lib->firstsubinc = static_cast<int>(b);
        }
        a += lib->params[1] - lib->firstinc, b += lib->params[2] - lib->firstsubinc;
        break;
    case 2:
        a = lib->params[1], b = lib->params[2];
        break;
    default:
        break;
    }
    // Only mode 2 takes values outside the file's own counts.
    lib->inc = static_cast<int>(a);
    lib->subinc = static_cast<int>(b);
}

void vdm_MarcLib_AddIncrement(vdm_MarcLib* lib, int inc)
{
    // Nothing is recorded when no increment table exists.
    if (!lib->increments)
        return;
    int ordinal = 0;
    vsy_IntHashLookup(lib->increments, inc, &ordinal);
    // An ordinal of 0 means the increment is new; increments are numbered from 1 in the order
    // first seen, and repeats keep their first number.
    if (ordinal != 0)
        return;
    vsy_IntHashInsert(lib->increments, inc, ++lib->numincs);
}

void vdm_MarcLib_ScanPost(vdm_MarcLib* lib, int f, vdm_PostFile* reader, std::int64_t start)
{
    vdm_MarcScan s = {};
    s.lib = lib;
    s.f = f;
    s.pf = reader;
    int status = 0;
    char title[96];
    // The first block is read before the seek so the job title can be taken from a leading title
    // block.
    vdm_PostFileNextBlock(reader, &s.block, title, &status);
    if (status != 0) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_OPERATION, "Premature EOF");
        return;
    }
    if (s.block == 50100) {
        char text[VDM_MARCLIB_TITLE + 1];
        char trimmed[257];
        if (vdm_MarcScanChars(s, 70, text)) {
            vdm_UtilTrimText(text, 70, trimmed);
            vsy_StringCopyN(trimmed, lib->title, sizeof lib->title);
            vis_GPropSetValuec(lib->gprop, 3, lib->title);
        }
    }
    vdm_ConnMapSetFormat(lib->connmap, VDM_MARCLIB_TYPE);
    // The time values belong to one scan.
    std::memset(lib->times, 0, sizeof lib->times);
    lib->modelints[0] = lib->modelints[1] = lib->modelints[2] = 0;
    lib->twod = 0;
    lib->dimension = 3;
    // A start of 0 begins at the current position, just past the first block.
    if (start == 0)
        vdm_PostFileTell(reader, &start);
    lib->filestart[f] = start;
    // Element positions carry on from the previous file's last position.
    lib->filepositions[f] = f > 0 ? lib->filepositions[f - 1] : 0;
    vdm_PostFileSeek(reader, start, &status);
    for (;;) {
        vdm_PostFileNextBlock(reader, &s.block, title, &status);
        // Status 2 is taken as the end of the file, which ends the loop like a block of 0.
        if (status == 2)
            s.block = 0;
        else if (status != 0) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_OPERATION, "Unable to find next block");
            break;
        }
        std::snprintf(lib->progress, sizeof lib->progress, "blockid= %d", s.block);
        // The poll may end the scan before the block is handled; its progress text names the block
        // reached.
        if (vdm_MarcLib_Poll(lib) || s.block == 0)
            break;
        // Title blocks after the first are passed over.
        if (s.block != 50100)
            Dispatch(s);
        if (s.stop)
            break;
    }
}
