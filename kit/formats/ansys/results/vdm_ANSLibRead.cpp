// The dataset read of the ANSYS result library: the model datasets from the model objects
// and what the open read of the file, and the result datasets from the records their read
// descriptors name: nodal solutions, velocities and accelerations, reactions and applied
// forces at the nodes, element records by slot (decoded in vdm_ANSLibElem.cpp).
//
// Values are single-precision floats (the rotation angles may be doubles) written entity by
// entity: whole datasets in the kit's entity order, selections packed in the order the file
// delivers them. Every position comes from a count of the file or the model and is checked
// against the dataset's length before anything is written. A record that cannot be read ends
// the reading of that record: the values it would have given keep the fill, and the read
// logs one warning for the dataset.
#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// The context name under which every error and the closing warning of a result read are reported.
const char* const kRead = "vdm_ANSLib_ReadResult";
// A zero position pair; passing it for both io bases makes the next seek relative only to the set
// position it is given.
const int kZero[2] = {0, 0};

// The largest DOF count of a set that the reader takes (a count beyond it is not a file's).
const int kMostDofs = 64;

// The values a nodal record can hold at most: the set's DOFs of every model node (whose
// records the open has read); a count beyond it is not sized for.
std::int64_t MostNodal(vdm_ANSLib* lib)
{
    // With no model nodes the count is taken as 1, so the bound never drops below 64 values. For
    // example, 1000 nodes allow 64000 values.
    return static_cast<std::int64_t>(kMostDofs) * (lib->numnodes > 0 ? lib->numnodes : 1);
}

// One dataset being read.
struct Reader
{
    vdm_ANSLib* lib = nullptr;
    vdm_Dataset* ds = nullptr;
    vdm_ANSLibDataRef ref{};
    int index = 0;
    int ncomp = 0;    // values per entity
    int datatype = 0;
    int rtype = 0;    // the dataset's identifier
    // 1, or 2 for a complex read. Component c of pass j sits at c * passes + j within an entity's
    // values, so the two passes interleave.
    int passes = 1;
    bool elemnode = false;
    float* f = nullptr;      // the buffer as floats, or
    double* d = nullptr;     // as doubles (rotation angles in double precision)
    // Counted in scalars, not entities: a complex buffer of length L holds 2L.
    std::int64_t room = 0;   // scalars the buffer holds
    int ncols = 0;           // the selection
    // With a selection, there are ncols + 1 entries. Each is -1 until its entity is first placed,
    // and the last entry gets the packed total in Finish.
    std::int64_t* offsets = nullptr;
    vis_IdTran* select = nullptr; // entity -> position in the selection (from 1)
    std::int64_t next = 0;        // where the next selected entity goes
    bool failed = false;          // a record could not be read
};

// Where an entity's values start, `size` scalars: its place in the whole dataset (`whole`),
// or with a selection its packed place (given on its first call, kept after); -1 when the
// entity is not selected or its values would not fit.
std::int64_t Place(Reader& r, int entity, std::int64_t whole, std::int64_t size)
{
    // Without a selection, the caller's whole-dataset offset is used as it stands.
    std::int64_t start = whole;
    if (r.ncols > 0) {
        int position = 0;
        vis_IdTranIndex(r.select, entity, &position);
        // Positions outside 1 .. ncols mean the entity is not in the selection, so it is given no
        // place.
        if (position < 1 || position > r.ncols)
            return -1;
        std::int64_t& at = r.offsets[position - 1];
        // Only the first call for an entity takes room at `next`. Later calls for the same entity,
        // such as a second pass or a further record, reuse that start. For example, with size 6
        // the first three placed entities get 0, 6 and 12 in the order the file reaches them,
        // whatever their selection order.
        if (at < 0) {
            at = r.next;
            r.next += size;
        }
        start = at;
    }
    // The test is written as start > room - size so that start + size is never formed and cannot
    // overflow.
    if (start < 0 || size < 0 || start > r.room - size)
        return -1;
    return start;
}

// The selection table of the entities and the offsets of the selection set to -1.
bool Select(Reader& r, const int* cols, vis_IdTran* table)
{
    if (r.ncols <= 0)
        return true;
    // The table maps selection position k + 1 to entity cols[k]. An index lookup by entity
    // therefore returns its position, which Place uses.
    vis_IdTranDef(table, r.ncols);
    for (int k = 0; k < r.ncols; ++k) {
        vis_IdTranSetId(table, k + 1, cols[k]);
        r.offsets[k] = -1;
    }
    r.select = table;
    // False when the table reports an error, such as on failed growth. ReadResults then fails the
    // read with a memory error.
    return vsy_ObjectError(table) == 0;
}

void Finish(Reader& r)
{
    // The entry after the last one receives the total packed length, so the caller's offsets array
    // must hold ncols + 1 values.
    if (r.ncols > 0)
        r.offsets[r.ncols] = r.next;
}

// The kit node of a solution node (from 1), 0 for none.
int SolutionNode(vdm_ANSLib* lib, std::int64_t k)
{
    // solnodemap has rhead[2] + 1 entries with [0] = 0 (see vdm_ANSLib_BuildMaps). Numbers outside
    // 1 .. rhead[2] give 0 without touching the map.
    return k >= 1 && k <= lib->rhead[2] ? lib->solnodemap[k] : 0;
}

// A node of a vector read value by value (reactions, applied forces): the node the values
// go to; a new node rotates the previous one and starts at zero in its pass.
struct NodeRun
{
    int node = 0;
    std::int64_t start = -1;
};

void NodeChange(Reader& r, NodeRun& run, int node, int pass)
{
    // Consecutive values of the same node only accumulate. A rotation is applied once, when the
    // node changes, because it needs all three components of a vector.
    if (node == run.node)
        return;
    // The previous node is rotated only if it got a place. An unselected node or one that does not
    // fit was never written.
    if (run.node > 0 && run.start >= 0)
        vdm_ANSLib_RotateNodal(r.lib, run.node, r.ncomp, pass, r.passes, r.f + run.start);
    run.node = node;
    const std::int64_t size = static_cast<std::int64_t>(r.ncomp) * r.passes;
    run.start = Place(r, node, static_cast<std::int64_t>(node - 1) * size, size);
    // This pass's components of the new node start at zero, so DOFs the record does not list read
    // as zero rather than as the fill. A node that comes back after another node is zeroed and
    // filled again from that run. For example, with ncomp 3 and passes 2, pass 1 clears offsets 1,
    // 3 and 5.
    if (run.start >= 0)
        for (int c = 0; c < r.ncomp; ++c)
            r.f[run.start + static_cast<std::int64_t>(c) * r.passes + pass] = 0.0f;
}

void NodeEnd(Reader& r, NodeRun& run, int pass)
{
    // Flushes the rotation of the last node of the pass and resets the run, so the next pass
    // starts with no current node.
    if (run.node > 0 && run.start >= 0)
        vdm_ANSLib_RotateNodal(r.lib, run.node, r.ncomp, pass, r.passes, r.f + run.start);
    run = NodeRun{};
}

// The extra position of the set of a pass; null when the set does not exist.
const int* PassSet(Reader& r, int pass)
{
    // Pass j reads set rdSet + j, so the second pass of a complex dataset comes from the set after
    // the descriptor's set.
    const int set = r.ref.rdSet + pass;
    if (set < 0 || set >= r.lib->numsets)
        return nullptr;
    return vdm_ANSLib_SetPosition(r.lib, set);
}

// ---------------------------------------------------------------- nodal solutions

void ReadNodal(Reader& r)
{
    vdm_ANSLib* lib = r.lib;
    const vdm_ANSLibDataRef& ref = r.ref;
    // The DOF count of the descriptor's set, or 0 when the set index is out of range, which ends
    // the read at the next check.
    const int ndof = ref.rdSet >= 0 && ref.rdSet < lib->numsets ? lib->setdofs[ref.rdSet] : 0;
    const std::int64_t nsol = lib->rhead[2];
    // The requested DOF window rdFirst .. rdFirst + rdNum - 1 must lie within the set's ndof
    // values per node. It is tested as rdFirst > ndof - rdNum to avoid overflow. These returns
    // leave the fill without marking the dataset failed.
    if (ndof <= 0 || ndof > kMostDofs || ref.rdFirst < 0 || ref.rdNum <= 0 || ref.rdNum > r.ncomp ||
        ref.rdFirst > ndof - ref.rdNum || nsol <= 0)
        return;
    // Values for every solution node at ndof per node; the library buffers must hold this many
    // doubles.
    const std::int64_t need = static_cast<std::int64_t>(ndof) * nsol;
    if (need > MostNodal(lib) || !vdm_ANSLib_GrowBuffers(lib, need)) {
        r.failed = true;
        return;
    }
    const std::int64_t size = static_cast<std::int64_t>(r.ncomp) * r.passes;
    for (int j = 0; j < r.passes; ++j) {
        const int* extra = PassSet(r, j);
        int count = 0;
        // Both bases are cleared so that the record pointer is taken relative to the pass's set
        // position alone.
        vdm_ANSLibioSetBases(lib->io, kZero, kZero);
        if (!extra || !vdm_ANSLib_Seek(lib, ref.rdPtr, extra) ||
            !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 0, &count)) {
            r.failed = true;
            break;
        }
        // A shorter solution covers the nodes that the record after it lists.
        std::int64_t nodes = nsol;
        bool partial = false;
        // Only solution records can be partial. The next record is an integer list of the solution
        // node numbers the shorter record covers. For example, with ndof 3, count 30 and listed
        // 12, only 10 nodes are read.
        if (ref.rdKind == VDM_ANSLIB_NODAL && count < need) {
            int listed = 0;
            if (!vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 0, &listed)) {
                r.failed = true;
                break;
            }
            partial = true;
            nodes = count / ndof < listed ? count / ndof : listed;
        }
        for (std::int64_t k = 0; k < nodes; ++k) {
            // For example, with ndof 6, rdFirst 3 and k 2, the node's wanted values start at
            // double 15.
            const std::int64_t at = k * ndof + ref.rdFirst;
            // A record shorter than its node count ends the pass rather than reading past the
            // values it delivered.
            if (at + ref.rdNum > count)
                break;
            // In a partial record, entry k names its solution node through ibuf; otherwise entry k
            // is solution node k + 1.
            const int node = SolutionNode(lib, partial ? lib->ibuf[k] : k + 1);
            if (node <= 0)
                continue;
            const std::int64_t start = Place(r, node, static_cast<std::int64_t>(node - 1) * size, size);
            if (start < 0)
                continue;
            float* v = r.f + start;
            // Components beyond the rdNum values the record gives are written as zero.
            for (int c = 0; c < r.ncomp; ++c)
                v[static_cast<std::int64_t>(c) * r.passes + j] =
                    c < ref.rdNum ? static_cast<float>(lib->dbuf[at + c]) : 0.0f;
            // Each node is rotated as soon as its values for this pass are complete, because a
            // nodal record holds all of a node's DOFs together.
            vdm_ANSLib_RotateNodal(lib, node, r.ncomp, j, r.passes, v);
        }
    }
}

// ---------------------------------------------------------------- reactions

void ReadReactions(Reader& r)
{
    vdm_ANSLib* lib = r.lib;
    const vdm_ANSLibDataRef& ref = r.ref;
    const int ndof = ref.rdSet >= 0 && ref.rdSet < lib->numsets ? lib->setdofs[ref.rdSet] : 0;
    // The number of reaction entries, which the set walk copies from the solution header.
    const std::int64_t n = ref.rdCount;
    if (ndof <= 0 || n <= 0 || ref.rdFirst < 0 || ref.rdNum <= 0 || ref.rdNum > r.ncomp)
        return;
    // The count cannot exceed the file's word count or the nodal bound. Otherwise the dataset is
    // marked failed without reading.
    if (n > lib->filewords || n > MostNodal(lib)) {
        r.failed = true;
        return;
    }
    // DOF indices are 32-bit words before release 13.0, pairs of words from it on.
    const bool wide = lib->release10 >= 130;
    // Wide indices need two ints per entry, so the buffers grow to 2n in that case.
    if (!vdm_ANSLib_GrowBuffers(lib, wide ? 2 * n : n)) {
        r.failed = true;
        return;
    }
    for (int j = 0; j < r.passes; ++j) {
        const int* extra = PassSet(r, j);
        int words = 0, values = 0;
        vdm_ANSLibioSetBases(lib->io, kZero, kZero);
        // The index record and the value record are read one after the other from the same seek.
        // Each gives its own count.
        if (!extra || !vdm_ANSLib_Seek(lib, ref.rdPtr, extra) ||
            !vdm_ANSLib_ReadInts(lib, lib->ibuf, wide ? 2 * n : n, 0, &words) ||
            !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 0, &values)) {
            r.failed = true;
            break;
        }
        const int indices = wide ? words / 2 : words;
        // Only entries that have both an index and a value are used.
        const int m = values < indices ? values : indices;
        NodeRun run;
        for (int k = 0; k < m; ++k) {
            // In wide mode only the first word of each pair is taken as the index.
            const std::int64_t v = wide ? lib->ibuf[2 * k] : lib->ibuf[k];
            if (v < 1)
                continue;
            // An index v encodes (solution node - 1) * ndof + dof + 1. For example, with ndof 6, v
            // = 14 gives dof 1 of solution node 3.
            const int dof = static_cast<int>((v - 1) % ndof);
            if (dof < ref.rdFirst || dof >= ref.rdFirst + ref.rdNum)
                continue;
            const int node = SolutionNode(lib, (v - 1) / ndof + 1);
            if (node <= 0)
                continue;
            // Entries of one node that arrive together fill one run. Component dof - rdFirst is
            // then written into this pass's slot.
            NodeChange(r, run, node, j);
            if (run.start >= 0)
                r.f[run.start + static_cast<std::int64_t>(dof - ref.rdFirst) * r.passes + j] =
                    static_cast<float>(lib->dbuf[k]);
        }
        NodeEnd(r, run, j);
    }
}

// ---------------------------------------------------------------- applied forces

void ReadApplied(Reader& r)
{
    vdm_ANSLib* lib = r.lib;
    const vdm_ANSLibDataRef& ref = r.ref;
    // Applied forces are read from the descriptor's set only. The set walk writes the descriptor
    // with rdComplex 0, so there is one pass.
    const int* extra = PassSet(r, 0);
    int count = 0;
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    if (!extra || !vdm_ANSLib_Seek(lib, ref.rdPtr, extra) ||
        !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 8, &count)) {
        r.failed = true;
        return;
    }
    const std::int64_t n = lib->ibuf[3];
    const int list[2] = {lib->ibuf[4], 0}, at[2] = {lib->ibuf[5], 0};
    const bool separate = lib->ibuf[6] != 0;
    if (n <= 0)
        return;
    // Each entry takes four doubles, so a count above a quarter of the file's words cannot be
    // real.
    if (n > lib->filewords / 4) {
        r.failed = true;
        return;
    }
    // One allocation holds both the node numbers and, from index n on, the DOF codes.
    int* nodes = static_cast<int*>(vsy_MallocArray(2 * n, sizeof(int)));
    double* values = static_cast<double*>(vsy_MallocArray(4 * n, sizeof(double)));
    if (!nodes || !values) {
        vsy_Free(nodes);
        vsy_Free(values);
        r.failed = true;
        return;
    }
    int* codes = nodes + n;
    // Past release 8.5, the list and value positions are relative to the boundary-condition
    // record, which is set as the second base.
    vdm_ANSLibioSetBases(lib->io, kZero, lib->release10 > 85 ? ref.rdPtr : kZero);
    bool ok = vdm_ANSLib_Seek(lib, list, extra);
    if (ok && separate) {
        ok = vdm_ANSLib_ReadInts(lib, nodes, n, 0, &count) && count == n &&
             vdm_ANSLib_ReadInts(lib, codes, n, 0, &count) && count == n;
    } else if (ok) {
        ok = vdm_ANSLib_ReadInts(lib, nodes, n, 0, &count) && count == n;
        for (std::int64_t k = 0; ok && k < n; ++k) {
            const unsigned int packed = static_cast<unsigned int>(nodes[k]);
            codes[k] = static_cast<int>(packed & 31u);
            // A packed word holds the DOF code in its low five bits and the node number above
            // them. For example, 67 gives node 2 and code 3.
            nodes[k] = static_cast<int>(packed >> 5);
        }
    }
    // Each entry has four doubles, and only the first of them is stored.
    ok = ok && vdm_ANSLib_Seek(lib, at, extra) && vdm_ANSLib_ReadDoubles(lib, values, 4 * n, 0, &count) &&
         count >= 4 * n;
    // The bases are cleared before any further seek, whether the reads worked or not.
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    if (!ok) {
        r.failed = true;
    } else {
        NodeRun run;
        for (std::int64_t k = 0; k < n; ++k) {
            const int code = codes[k];
            // A one-component dataset takes the entries of its own DOF, a vector the
            // structural DOFs 1 .. 6.
            const bool take = ref.rdNum == 1 ? code > 6 && (ref.rdCount == 0 || code == ref.rdCount)
                                             : code >= 1 && code <= 6;
            // For a vector dataset, code 3 goes to component 2. For a one-component dataset every
            // taken entry goes to component 0.
            const int comp = ref.rdNum == 1 ? 0 : code - 1;
            if (!take || comp >= r.ncomp)
                continue;
            int node = 0;
            // The node number in the file is a user number, so it goes through the model's node
            // ids, not the solution map.
            vis_IdTranIndex(lib->nodeids, nodes[k], &node);
            if (node <= 0)
                continue;
            NodeChange(r, run, node, 0);
            if (run.start >= 0)
                r.f[run.start + static_cast<std::int64_t>(comp) * r.passes] = static_cast<float>(values[4 * k]);
        }
        NodeEnd(r, run, 0);
    }
    vsy_Free(nodes);
    vsy_Free(values);
}

// ---------------------------------------------------------------- element records

void ReadElements(Reader& r)
{
    vdm_ANSLib* lib = r.lib;
    const vdm_ANSLibDataRef& ref = r.ref;
    vis_Connect* c = lib->connect;
    // The element decoder writes exactly ncomp values per location, so a descriptor that disagrees
    // reads nothing.
    if (ref.rdNum <= 0 || ref.rdNum != r.ncomp || ref.rdSlot < 0 || ref.rdSlot >= VDM_ANSLIB_SLOTS)
        return;
    vis_IdTran* sections = nullptr;
    vis_IdTran* offsets = nullptr;
    // A sectioned dataset (-4) takes each element's section entry from the link table attached to
    // the dataset. It takes its start in the dataset from offsets computed over all elements.
    if (ref.rdSection == -4) {
        int kind = 0;
        void* object = nullptr;
        vdm_DatasetGetLinkSection(r.ds, lib->sectlinks, &kind, &object, nullptr, nullptr);
        sections = static_cast<vis_IdTran*>(object);
        offsets = sections ? vis_IdTranBegin() : nullptr;
        if (offsets)
            vdm_ElemDataOffsets(sections, nullptr, lib->numelems, r.elemnode ? 2 : 0, c, ref.rdNum, offsets);
        // Without the offsets, no element could be placed, so the dataset is marked failed before
        // any record is read.
        if (!offsets || vsy_ObjectError(offsets)) {
            if (offsets)
                vis_IdTranEnd(offsets);
            r.failed = true;
            return;
        }
    }
    const bool wide = lib->release10 > 85;
    // Holds the element's slot pointers, at most 32. It is passed to the decoder by address.
    int ptrs[32];
    for (int j = 0; j < r.passes && !r.failed; ++j) {
        const int* extra = PassSet(r, j);
        // The solution index is read again for each pass, because the second pass reads the next
        // set's records.
        if (!extra || !vdm_ANSLib_ReadSolutionIndex(lib, ref.rdPtr, ref.rdSet + j)) {
            r.failed = true;
            break;
        }
        for (int i = 1; i <= lib->numelems; ++i) {
            const int e = lib->solelemmap[i];
            if (e <= 0)
                continue;
            const int* at = lib->solindex + 2 * static_cast<std::int64_t>(i - 1);
            // A zero position pair means the solution element has no record in this set.
            if (at[0] <= 0 && at[1] <= 0)
                continue;
            const int routine = lib->elemroutine[e - 1];
            int noresults = 0;
            vis_ANSElemResultFlag(routine, &noresults);
            if (routine == 272 || routine == 273 || noresults != 0 || routine < 1 || routine > VDM_ANSLIB_ROUTINES ||
                lib->routinemap[routine - 1] == 0)
                continue;
            // Unselected elements are skipped before their records are read, so they cost no file
            // access.
            if (r.ncols > 0) {
                int position = 0;
                vis_IdTranIndex(r.select, e, &position);
                if (position < 1)
                    continue;
            }
            // The second base is the element index position from the descriptor, which DefElem
            // sets only past release 8.5.
            vdm_ANSLibioSetBases(lib->io, kZero, ref.rdIndexPtr);
            int count = 0;
            if (!vdm_ANSLib_Seek(lib, at, extra) || !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 0, &count)) {
                r.failed = true;
                // A failed element only marks the dataset and moves on, so the other elements are
                // still decoded.
                continue;
            }
            const int nptrs = count < 32 ? count : 32;
            std::memcpy(ptrs, lib->ibuf, sizeof(int) * static_cast<std::size_t>(nptrs));
            // The slot must lie within the pointers read and be nonzero to hold a record.
            if (ref.rdSlot >= nptrs || ptrs[ref.rdSlot] == 0)
                continue;
            if (wide)
                vdm_ANSLibioSetBase(lib->io, at);

            vdm_ANSLibElem el{};
            el.ptrs = ptrs;
            el.nptrs = nptrs;
            el.set = ref.rdSet;
            el.pass = j;
            el.passes = r.passes;
            el.elem = e;
            vis_ConnectTopology(c, e, &el.shape, &el.maxi, &el.maxj, &el.maxk);
            vis_ConnectNumElemNode(c, e, &el.nodes);
            vis_ShapeNumCorn(el.shape, el.nodes, &el.corners);
            // The corner count is capped at the node count, so the decoder never uses more corners
            // than the element has nodes.
            if (el.corners > el.nodes)
                el.corners = el.nodes;
            el.order = el.maxi < 2 ? 2 : el.maxi;
            vis_ConnectElemAssoc(c, 0, 1, &e, &el.feature);
            el.form = lib->elemform[e - 1];
            el.routine = routine;
            vis_IdTranGetId(lib->elemsectnums, e, &el.sectnum);
            const int type = lib->elemtype[e - 1];
            el.type = type >= 1 && type <= lib->numtypes ? &lib->types[type - 1] : nullptr;
            el.slot = ref.rdSlot;
            el.first = ref.rdFirst;
            el.num = ref.rdNum;
            el.ncomp = r.ncomp;
            el.rtype = r.rtype;
            el.comp = ref.rdComp;
            el.principal = ref.rdPrincipal;

            // Where the element's values go.
            std::int64_t locations = 1, whole = 0;
            vis_LayPosPack(0, 1, &el.sectentry);
            if (sections) {
                vis_IdTranGetId(sections, e, &el.sectentry);
                int code = 0, number = 0;
                vis_LayPosUnpack(el.sectentry, &code, &number);
                locations = number;
                int offset = 0;
                vis_IdTranGetId(offsets, e, &offset);
                // The offset table counts scalars of one pass, so it is scaled by passes.
                whole = static_cast<std::int64_t>(offset) * r.passes;
            } else if (r.elemnode) {
                std::int64_t first = 0;
                vis_ConnectIndElemNodeLng(c, e, &first);
                whole = first * ref.rdNum * r.passes;
            } else {
                // For example, element 5 with num 6 and passes 2 starts at scalar 48.
                whole = static_cast<std::int64_t>(e - 1) * ref.rdNum * r.passes;
            }
            if (r.elemnode)
                locations *= el.nodes;
            // The element's room in scalars: every location, with element-node values at every
            // node, times components times passes.
            const std::int64_t size = locations * r.ncomp * r.passes;
            const std::int64_t start = Place(r, e, whole, size);
            if (start < 0)
                continue;
            if (r.d)
                el.dvalues = r.d + start;
            else
                el.values = r.f + start;
            el.room = size;
            // When mode1 is set, ReadResult fills the buffer differently. The element's room is
            // zeroed before its first pass is decoded, and later passes write into the same zeroed
            // room.
            if (j == 0 && lib->mode1 != 0)
                for (std::int64_t k = 0; k < size; ++k) {
                    if (r.d)
                        el.dvalues[k] = 0.0;
                    else
                        el.values[k] = 0.0f;
                }
            // A negative slot pointer leaves the element placed, and zeroed under mode1, without
            // decoding it.
            if (ptrs[ref.rdSlot] > 0 && !vdm_ANSLib_DecodeElement(lib, &el))
                r.failed = true;
        }
        vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    }
    if (offsets)
        vis_IdTranEnd(offsets);
}

int Fail(vdm_ANSLib* lib, int code, const char* detail)
{
    // The code is kept in the library's error field and reported under the read's name. It is
    // returned so that callers can return it directly.
    lib->ierr = code;
    vsy_ErrorReport(kRead, code, detail);
    return code;
}

int ReadResults(vdm_ANSLib* lib, vdm_Dataset* ds, const vdm_ANSLibDataRef* ref, int index, int ncols,
                const int* cols, void* data, std::int64_t* offsets, std::int64_t length, int rows, int datatype,
                int id)
{
    Reader r;
    r.lib = lib;
    r.ds = ds;
    r.ref = *ref;
    r.index = index;
    r.ncomp = rows;
    r.datatype = datatype;
    r.rtype = id;
    // The passes come from the descriptor. The buffer is then checked to have room for them.
    r.passes = ref->rdComplex != 0 ? 2 : 1;
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(ds, &enttype, &subtype);
    // A nonzero subtype marks an element-node dataset, whose elements hold values at each node.
    r.elemnode = subtype != 0;
    const std::int64_t width = datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX ? 2 : 1;
    // For example, a complex dataset of length 100 holds 200 floats.
    r.room = length * width;
    if (datatype == SYS_DOUBLE || datatype == SYS_DOUBLECOMPLEX) {
        // Only rotation angles are delivered in double precision.
        if (ref->rdKind != VDM_ANSLIB_ELEMENT || ref->rdSlot != 9)
            return 0;
        r.d = static_cast<double*>(data);
    } else if (datatype == SYS_FLOAT || datatype == SYS_COMPLEX) {
        r.f = static_cast<float*>(data);
    } else {
        return 0;
    }
    // For example, passes 2 with ncomp 6 needs 12 scalars per entity. A real float buffer gives
    // only 6, so nothing is read.
    if (r.passes * static_cast<std::int64_t>(r.ncomp) > r.ncomp * width)
        return 0; // complex passes need a complex buffer
    if (!vdm_ANSLib_BuildMaps(lib))
        return Fail(lib, SYS_ERROR_MEMORY, "Malloc solution tables");
    const int kind = ref->rdKind;
    // Kinds outside the range from VDM_ANSLIB_VELOCITY to VDM_ANSLIB_NODAL read nothing and leave
    // the fill.
    if (kind > VDM_ANSLIB_NODAL || kind < VDM_ANSLIB_VELOCITY)
        return 0; // reads nothing
    // A selection needs all three: a count, the entity list and the caller's offsets. Otherwise
    // the whole dataset is read.
    r.ncols = ncols > 0 && cols && offsets ? ncols : 0;
    r.offsets = offsets;
    // Element datasets select through the element table, all others through the node table.
    vis_IdTran* table = kind == VDM_ANSLIB_ELEMENT ? lib->elemselect : lib->nodeselect;
    if (!Select(r, cols, table))
        return Fail(lib, SYS_ERROR_MEMORY, "Selection");
    switch (kind) {
    case VDM_ANSLIB_NODAL:
    case VDM_ANSLIB_VELOCITY: ReadNodal(r); break;
    case VDM_ANSLIB_REACTION: ReadReactions(r); break;
    case VDM_ANSLIB_APPLIED: ReadApplied(r); break;
    default: ReadElements(r); break;
    }
    // Finish runs even after a failed record, so the caller's offsets always end with the packed
    // total.
    Finish(r);
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    // A single warning per dataset, at level 0. The read still returns 0 and the unread values
    // keep the fill.
    if (r.failed)
        vsy_ErrorReportf(kRead, 0, "Records of the dataset could not be read, their values are left out, idst= %d",
                         index);
    return 0;
}

} // namespace

bool vdm_ANSLib_BuildMaps(vdm_ANSLib* lib)
{
    // The maps are built once per library. A later call returns at once unless one of them is
    // missing.
    if (lib->solnodemap && lib->solelemmap)
        return true;
    const std::int64_t nsol = lib->rhead[2] > 0 ? lib->rhead[2] : 0;
    const std::int64_t nelem = lib->numelems;
    // Both maps have one entry more than their count, so that index 0 can mean "none".
    int* nodes = static_cast<int*>(vsy_MallocArray(nsol + 1, sizeof(int)));
    int* elems = static_cast<int*>(vsy_MallocArray(nelem + 1, sizeof(int)));
    if (!nodes || !elems) {
        vsy_Free(nodes);
        vsy_Free(elems);
        return false;
    }
    nodes[0] = elems[0] = 0;
    for (std::int64_t k = 1; k <= nsol; ++k) {
        int number = 0, node = 0;
        // Solution node k gives a user node number, which the model's node ids turn into a kit
        // node index. An unknown number stays 0.
        vis_IdTranGetId(lib->solnodeids, static_cast<int>(k), &number);
        if (number > 0)
            vis_IdTranIndex(lib->nodeids, number, &node);
        nodes[k] = node;
    }
    for (std::int64_t i = 1; i <= nelem; ++i) {
        int number = 0, elem = 0;
        vis_IdTranGetId(lib->solelemids, static_cast<int>(i), &number);
        if (number > 0)
            vis_IdTranIndex(lib->elemids, number, &elem);
        elems[i] = elem;
    }
    // Any map left from an earlier partial build is freed before the new pair is stored.
    vsy_Free(lib->solnodemap);
    vsy_Free(lib->solelemmap);
    lib->solnodemap = nodes;
    lib->solelemmap = elems;
    return true;
}

void vdm_ANSLib_RotateNodal(vdm_ANSLib* lib, int node, int ncomp, int pass, int passes, float* values)
{
    // Only vectors of 3 or 6 components are rotated, and only for model nodes in the rotation
    // group with rotation angles loaded.
    if (!lib->rotgroup || !lib->rotstate || (ncomp != 3 && ncomp != 6) || node < 1 || node > lib->numnodes)
        return;
    int rotated = 0;
    vis_GroupGetIndex(lib->rotgroup, node, &rotated);
    if (!rotated)
        return;
    double angles[3] = {0, 0, 0};
    vis_StateDatadv(lib->rotstate, 1, &node, angles);
    // The rows of m are the node system's axes: the global components of a vector given in
    // the node system are m^T times it.
    double m[9];
    int flag = 0;
    vsy_EulerToMat(m, lib->twod != 0 ? 1 : 3, angles, &flag);
    // A 6-component value is treated as two 3-vectors, rotated one after the other.
    for (int v = 0; v < ncomp / 3; ++v) {
        // The vector's components are passes apart, so one pass of a complex value is rotated
        // without touching the other.
        float* x = values + static_cast<std::int64_t>(3 * v) * passes + pass;
        const double a = x[0], b = x[passes], c = x[2 * passes];
        x[0] = static_cast<float>(m[0] * a + m[3] * b + m[6] * c);
        x[passes] = static_cast<float>(m[1] * a + m[4] * b + m[7] * c);
        x[2 * passes] = static_cast<float>(m[2] * a + m[5] * b + m[8] * c);
    }
}

int vdm_ANSLib_ReadResult(vdm_ANSLib* lib, int index, int ncols, const int* cols, void* data, std::int64_t* offsets)
{
    vdm_Dataset* dataset = nullptr;
    // A failed lookup is reported through the library object's error and returned unchanged.
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* descriptor = nullptr;
    vdm_DatasetGetUserPtr(dataset, &descriptor);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    // The buffer is filled before any read, so that everything a read does not reach keeps the
    // fill value.
    vdm_UtilFillData(data, length, datatype, descriptor && lib->mode1 != 0 ? 1 : 0);
    // Only result datasets carry a read descriptor; model datasets have none and are served below.
    if (descriptor)
        return ReadResults(lib, dataset, static_cast<const vdm_ANSLibDataRef*>(descriptor), index, ncols, cols, data,
                           offsets, length, rows, datatype, id);

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The shared model read serves most model datasets. `served` tells whether it took this one,
    // and a nonzero code ends the read.
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodegroups, lib->elemgroups, nullptr,
                                              lib->mprops, lib->eprops, nullptr, lib->rcases, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, lib->gprop, lib->units, id, first,
                                              lib->doubleprec, data, length, &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;

    int code = 0;
    switch (id) {
    case 1012: {
        int* values = static_cast<int*>(data);
        code = vdm_DatasetReadConnect(lib->connect, id, lib->doubleprec, values, nullptr, nullptr, length);
        // After the connection read, a buffer of at least 14 words has some of its words replaced
        // by the library's counts and kinds.
        if (code == 0 && length >= 14) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = lib->twod != 0 ? 2 : 3;
            values[3] = lib->numdofs;
            values[8] = lib->physics;
            values[9] = lib->analysis;
            values[10] = lib->twod;
            values[11] = 0;
            values[13] = VDM_ANSLIB_RST;
        }
        break;
    }
    case 1013:
        code = vdm_DatasetReadConnect(lib->connect, id, lib->doubleprec, static_cast<int*>(data), nullptr, nullptr,
                                      length);
        if (code == 0)
            vdm_UtilModelTexts(data, length, lib->title, "ANSYS", lib->io ? lib->io->releasetext : "",
                               lib->timetext, lib->datetext);
        break;
    case 1018:
        code = vdm_DatasetReadElemDat(lib->elemdata, VDM_ANSLIB_ELEMDAT_SYSTEMS, 0, static_cast<float*>(data), nullptr,
                                      length);
        break;
    case 1050:
        code = vdm_DatasetReadElemDat(lib->elemdata, VDM_ANSLIB_ELEMDAT_THICKNESS, 1, nullptr,
                                      static_cast<double*>(data), length);
        break;
    case 5105: {
        // The section words of the elements, whole or for a selection.
        int* sectoffsets = nullptr;
        // A selection needs both a count and the element list. Its offsets are gathered as int, s
        // + 1 of them.
        const int s = ncols > 0 && cols ? ncols : 0;
        if (s > 0) {
            sectoffsets = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(s) + 1, sizeof(int)));
            if (!sectoffsets)
                return Fail(lib, SYS_ERROR_MEMORY, "Selection");
        }
        // One word per element: a selection fills one per selected element.
        code = vdm_DatasetReadIdTran(lib->sectlinks, name, lib->numelems, s, cols, static_cast<int*>(data), sectoffsets,
                                     s > 0 ? s : length);
        // The int offsets are copied into the caller's 64-bit offsets, including the closing
        // total.
        if (code == 0 && s > 0 && offsets)
            for (int k = 0; k <= s; ++k)
                offsets[k] = sectoffsets[k];
        vsy_Free(sectoffsets);
        break;
    }
    default:
        break;
    }
    if (code != 0)
        lib->ierr = code;
    return code;
}
