// Reading a result state: values, counts, statuses, sections and layers.
#include <climits>
#include <cstdint>

#include "kit/containers/vsy_CVect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateCompute.h"
#include "kit/model/state/vis_StateInternal.h"

namespace {

// Values of one face (or edge) that a derivation reads, and of one element that the
// element-node query repeats per node.
constexpr int kSetBuffer = 16384;
// Node lists and value sets of the element reduction that stay on the stack.
constexpr int kNodeBuffer = 4095;
// Doubles gathered for one element in Elem; an element needing more takes heap memory, which is
// freed before Elem returns.
constexpr int kValueBuffer = 32768;

// The stored values are delivered unchanged (no derived quantity, or a complex state).
bool Stored(const vis_State* s) { return s->derive == s->datatype || s->complexflag; }

// Values per point before the multiplicity.
int PointVals(const vis_State* s) { return Stored(s) ? s->nvals : s->dnvals; }

// Writes n zeros of type T; n may be 0, which writes nothing.
template <typename T> void Zero(T* out, std::int64_t n)
{
    for (std::int64_t k = 0; k < n; ++k)
        out[k] = 0;
}

// Narrows through vsy_DoubleToFloat when T is float-sized; a double target takes a plain copy.
template <typename T> void FromDouble(const double* in, T* out)
{
    if constexpr (sizeof(T) == sizeof(float))
        vsy_DoubleToFloat(in, out, 1);
    else
        *out = *in;
}

// cnt values of one part from position at, written with a stride; a missing array reads 0.
template <typename T> void CopyPart(const vis_State* s, int part, std::int64_t at, std::int64_t cnt, T* out, int stride)
{
    // Precision 2 reads the float arrays; any other precision reads the double arrays and converts
    // each value to T.
    if (s->precision == 2) {
        const float* a = part == 0 ? s->realf : s->imagf;
        // A part whose array is null yields zeros for every position instead of failing.
        for (std::int64_t k = 0; k < cnt; ++k)
            out[k * stride] = a ? a[at + k] : 0.0f;
    } else {
        const double* a = part == 0 ? s->reald : s->imagd;
        for (std::int64_t k = 0; k < cnt; ++k) {
            if (a)
                FromDouble(&a[at + k], &out[k * stride]);
            else
                out[k * stride] = 0;
        }
    }
}

// The stored values from position at in the complex mode's parts; returns the count written.
template <typename T> std::int64_t CopyStored(const vis_State* s, std::int64_t at, std::int64_t cnt, T* out)
{
    // Bit 0 of the parts is real and bit 1 imaginary. 1 copies the real values, 2 the imaginary
    // values, and 3 interleaves both, so cnt stored values give 2*cnt outputs. A mode without
    // parts gives cnt zeros.
    switch (vis_State_Parts(s->complexmode)) {
    case 1:
        CopyPart(s, 0, at, cnt, out, 1);
        return cnt;
    case 2:
        CopyPart(s, 1, at, cnt, out, 1);
        return cnt;
    case 3:
        // With cnt 3, real r0 r1 r2 and imaginary i0 i1 i2 land as r0 i0 r1 i1 r2 i2; the
        // imaginary pass starts at out + 1 with the same stride of 2.
        CopyPart(s, 0, at, cnt, out, 2);
        CopyPart(s, 1, at, cnt, out + 1, 2);
        return 2 * cnt;
    default:
        Zero(out, cnt);
        return cnt;
    }
}

// The derived values of npts points whose stored values start at `in` (nvals each).
template <typename T> std::int64_t DerivePoints(const vis_State* s, const double* in, int npts, T* out)
{
    // Precondition: dnvals is at most 16, the size of this per-point buffer.
    double result[16];
    std::int64_t w = 0;
    for (int pt = 0; pt < npts; ++pt) {
        const bool ok = vis_State_DerivePoint(s, in + static_cast<std::int64_t>(pt) * s->nvals, result);
        for (int v = 0; v < s->dnvals; ++v, ++w) {
            // A point whose type has no derivation still writes dnvals zeros, so every point keeps
            // a stride of dnvals in the output.
            if (ok)
                FromDouble(&result[v], &out[w]);
            else
                out[w] = 0;
        }
    }
    return w;
}

// The derived values of npts points stored from position at (the real part; nothing is
// stored for the modes without parts).
template <typename T> std::int64_t DeriveStored(const vis_State* s, std::int64_t at, int npts, T* out)
{
    // Precondition: nvals is at most 256, since one point's stored values are staged here.
    double in[256];
    std::int64_t w = 0;
    // Only the real part feeds a derivation; a mode without a real part derives from zeros.
    const bool real = vis_State_Parts(s->complexmode) & 1;
    for (int pt = 0; pt < npts; ++pt) {
        if (real)
            CopyPart(s, 0, at + static_cast<std::int64_t>(pt) * s->nvals, s->nvals, in, 1);
        else
            Zero(in, s->nvals);
        // Points go through one at a time, so only one point's stored values need staging.
        w += DerivePoints(s, in, 1, out + w);
    }
    return w;
}

template <typename T> void ReadElemDat(vis_ElemDat* e, int id, int no, T* out)
{
    if constexpr (sizeof(T) == sizeof(float))
        vis_ElemDatData(e, id, no, out);
    else
        vis_ElemDatDatadv(e, id, no, out);
}

// The flagged faces (or edges) of element id in number order; -1 after a report.
template <typename T> std::int64_t DeliverFaces(vis_State* s, const char* name, int id, T* out)
{
    // Faces or edges of element id are numbered 1..n. Only those flagged in the element group
    // contribute, in number order, back to back.
    const int n = vis_GridFun_ElemNum(s->gridfun, s->parenttype, id);
    std::int64_t w = 0;
    for (int no = 1; no <= n; ++no) {
        if (!vis_GroupEntFlag(s->elemgroup, id, no))
            continue;
        const int npts = vis_State_EntPoints(s, id, no);
        // Without a derivation, values come straight from the element data object; its length
        // times the multiplicity advances the output.
        if (Stored(s)) {
            ReadElemDat(s->elemdat, id, no, out + w);
            w += static_cast<std::int64_t>(vis_ElemDat_Length(s->elemdat, id, no)) * s->multiplicity;
            continue;
        }
        // The stack buffer must hold the larger of the stored and derived counts. For example, 20
        // points of 9 stored and 3 derived values need 180 slots.
        const std::int64_t ndat = static_cast<std::int64_t>(npts) * (s->nvals > s->dnvals ? s->nvals : s->dnvals);
        if (ndat > kSetBuffer) {
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "Data size, ndat= %lld", static_cast<long long>(ndat));
            return -1;
        }
        double in[kSetBuffer];
        vis_ElemDatDatadv(s->elemdat, id, no, in);
        w += DerivePoints(s, in, npts, out + w);
    }
    return w;
}

// The selected values of one entity; the count written, -1 after a report.
template <typename T> std::int64_t DeliverEntity(vis_State* s, const char* name, int id, T* out)
{
    if (vis_State_EdgeOrFace(s))
        return DeliverFaces(s, name, id, out);
    int npts = 1, nsect = 1;
    vis_State_Counts(s, id, &npts, &nsect);
    int first = 1, last = 1;
    // Section 0 selects every section 1..nsect, -2 the last one, and k > 0 only section k. Without
    // sections, the single block 1 is read.
    if (s->sectflag) {
        if (s->section == 0) {
            last = nsect;
        } else {
            const int k = s->section == -2 ? nsect : s->section;
            // A missing section still yields one section's size of zeros. For example, 4 points, 6
            // values and multiplicity 1 give 24 zeros, so callers always get a full set.
            if (k < 1 || k > nsect) {
                const std::int64_t n = static_cast<std::int64_t>(npts) * PointVals(s) * s->multiplicity;
                Zero(out, n);
                return n;
            }
            first = last = k;
        }
    }
    const std::int64_t base = vis_State_Offset(s, id);
    // An entity's sections are stored back to back, each npoints*nvals long. With offset 100, 4
    // points of 3 values and k 3, the section starts at 100 + 2*12 = 124.
    const std::int64_t block = static_cast<std::int64_t>(npts) * s->nvals;
    std::int64_t w = 0;
    for (int k = first; k <= last; ++k) {
        const std::int64_t at = base + (k - 1) * block;
        w += Stored(s) ? CopyStored(s, at, block, out + w) : DeriveStored(s, at, npts, out + w);
    }
    return w;
}

// Reports a bad entity list (without touching the flag); true when it is good.
bool GoodList(vis_State* s, const char* name, int nix, const int* ix)
{
    // The whole list is checked before any output is written, so a bad id leaves the values
    // untouched.
    if (nix < 1) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "nix= %d", nix);
        return false;
    }
    for (int j = 0; j < nix; ++j) {
        // Entity ids are 1-based and run up to nument.
        if (ix[j] < 1 || ix[j] > s->nument) {
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "ix[%d]= %d", j, ix[j]);
            return false;
        }
    }
    return true;
}

bool GoodId(vis_State* s, const char* name, int id, int nument)
{
    if (id >= 1 && id <= nument)
        return true;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", id);
    return false;
}

// Values of entities ix[0..nix-1]; the count written, -1 after a report.
template <typename T> std::int64_t Deliver(vis_State* s, const char* name, int nix, const int* ix, T* values)
{
    if (!GoodList(s, name, nix, ix))
        return -1;
    // States laid out through the grid functions check the mesh first. The report here leaves the
    // state's flag unset.
    if (vis_State_NeedsMesh(s) && !vis_State_CheckMesh(s, name, "", false))
        return -1;
    std::int64_t w = 0;
    for (int j = 0; j < nix; ++j) {
        // Entities are packed back to back. Each entity's count depends on its own points and
        // sections, so w advances by what was actually written.
        const std::int64_t n = DeliverEntity(s, name, ix[j], values + w);
        if (n < 0)
            return -1;
        w += n;
    }
    return w;
}

// Element states: the element's selected values once per node, section by section.
template <typename T>
std::int64_t RepeatElement(vis_State* s, const char* name, int id, int n, T* values)
{
    if (!GoodId(s, name, id, s->nument))
        return -1;
    int npts = 1, nsect = 1;
    vis_State_Counts(s, id, &npts, &nsect);
    const int per = PointVals(s) * s->multiplicity;
    // Only the all-sections selection delivers more than one section. Bounding by that count keeps
    // the element buffer from overflowing.
    const std::int64_t ndat = static_cast<std::int64_t>(s->sectflag && s->section == 0 ? nsect : 1) * per;
    if (ndat > kSetBuffer) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "Data size, ndat= %lld", static_cast<long long>(ndat));
        return -1;
    }
    T element[kSetBuffer];
    const std::int64_t got = DeliverEntity(s, name, id, element);
    if (got < 0)
        return -1;
    // got/per recovers the number of sections delivered; for example, 18 values with per 6 give 3
    // sections. The output is section by section, with each section's set repeated for every one
    // of the n nodes.
    const std::int64_t sections = per > 0 ? got / per : 0;
    std::int64_t w = 0;
    for (std::int64_t k = 0; k < sections; ++k)
        for (int node = 0; node < n; ++node)
            for (int v = 0; v < per; ++v)
                values[w++] = element[k * per + v];
    return w;
}

template <typename T>
std::int64_t ElemNode(vis_State* s, const char* name, int id, int n, const int* nodes, T* values)
{
    // Node states deliver the listed nodes' own values. Element-node states (child type 1) deliver
    // the element's values, which already hold one set per point. Child type 12 and other parent
    // types write nothing, and plain element states repeat the element's values per node.
    if (s->parenttype == 1)
        return Deliver(s, name, n, nodes, values);
    if (s->parenttype != 4 || s->childtype == 12)
        return 0;
    if (s->childtype == 1)
        return Deliver(s, name, 1, &id, values);
    return RepeatElement(s, name, id, n, values);
}

template <typename T> void Elem(vis_State* s, const char* name, int id, T* values)
{
    if (!s->gridfun) {
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "");
        return;
    }
    if (!vis_State_HasStorage(s)) {
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "No data defined");
        return;
    }
    // For a node state, id is an element, so it is checked against the grid's count of type 4
    // rather than the state's node count.
    const int nument = s->parenttype == 1 ? vis_GridFun_Number(s->gridfun, 4) : s->nument;
    if (!GoodId(s, name, id, nument))
        return;
    if (s->parenttype != 1 && s->parenttype != 4)
        return;
    if (s->parenttype == 4 && s->childtype == 12)
        return;

    // The element's nodes: room for the largest element of the mesh.
    int room = vis_GridFun_NumElemNode(s->gridfun, id);
    // When the grid can report its largest element, room takes the larger count, so the node
    // buffer covers anything the element-node callback writes.
    if (s->gridfun->funcs[VIS_GRIDFUN_MAXELEMNODE]) {
        int most = 0;
        vis_GridFunMaxElemNode(s->gridfun, &most);
        room = most > room ? most : room;
    }
    int localNodes[kNodeBuffer];
    // Up to 4095 nodes fit the stack array; more are heap-allocated. The cleanup at the end
    // compares against the local arrays to know what to free.
    int* nodes = room <= kNodeBuffer ? localNodes : static_cast<int*>(vsy_MallocArray(room, sizeof(int)));
    double localValues[kValueBuffer];
    double* gathered = nullptr;
    int n = 0;
    auto* elemNode = reinterpret_cast<vis_GridFunElemNode*>(s->gridfun->funcs[VIS_GRIDFUN_ELEMNODE]);
    // Without an element-node callback, n stays 0 and the gathered values cover no nodes.
    if (nodes && elemNode)
        elemNode(s->gridfun->obj, id, &n, nodes);
    int maxpoints = 0, maxvalues = 0, maxsects = 0;
    vis_StateDataMax(s, &maxvalues, &maxpoints, &maxsects);
    // One set per node at the largest value count, with floors of 1 so the size stays positive.
    // For example, 8 nodes with 24 values need 192 doubles, well within the stack buffer.
    const std::int64_t capacity = static_cast<std::int64_t>(n > 1 ? n : 1) * (maxvalues > 1 ? maxvalues : 1);
    if (nodes)
        gathered = capacity <= kValueBuffer ? localValues : static_cast<double*>(vsy_MallocArray(capacity, sizeof(double)));
    int npoints = 0, nsect = 0, per = 0;
    if (!nodes || !gathered) {
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc buffer");
    } else if (n < 0 || n > room) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "Node count, n= %d", n);
    } else if (vis_State_ElemValues(s, name, id, n, nodes, gathered, capacity, &npoints, &nsect, &per)) {
        int shape, maxi, maxj, maxk;
        vis_GridFun_Topology(s->gridfun, id, &shape, &maxi, &maxj, &maxk);
        const int method = s->params[VIS_STATE_REDUCE];
        double result[kSetBuffer];
        for (int k = 0; k < nsect; ++k) {
            // A per wider than the result buffer, or a method that ReduceElem lacks, stops at that
            // section with a report. Sections already written stay in values.
            if (per > kSetBuffer ||
                !vis_State_ReduceElem(method, shape, maxi, maxj, maxk, npoints, per,
                                      gathered + static_cast<std::int64_t>(k) * npoints * per, result)) {
                vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Element reduction not available, method= %d", method);
                break;
            }
            for (int v = 0; v < per; ++v)
                FromDouble(&result[v], &values[static_cast<std::int64_t>(k) * per + v]);
        }
    }
    if (nodes != localNodes)
        vsy_Free(nodes);
    if (gathered != localValues)
        vsy_Free(gathered);
}

} // namespace

void vis_State_Counts(vis_State* state, int id, int* npoints, int* nsect)
{
    vis_State* s = state;
    // Edge and face states sum the points of the flagged faces or edges, clamped to INT_MAX, as a
    // single section.
    if (vis_State_EdgeOrFace(s)) {
        const int n = vis_GridFun_ElemNum(s->gridfun, s->parenttype, id);
        std::int64_t points = 0;
        for (int no = 1; no <= n; ++no)
            if (vis_GroupEntFlag(s->elemgroup, id, no))
                points += vis_State_EntPoints(s, id, no);
        *npoints = points > INT_MAX ? INT_MAX : static_cast<int>(points);
        *nsect = 1;
        return;
    }
    // nsects is indexed by the 1-based entity id.
    const int sc = s->sectflag ? s->nsects[id] : 1;
    *nsect = sc;
    // With offset layout, points follow from the stored count. For example, a count of 72 over 2
    // sections of 6 values gives 6 points. Otherwise the grid functions give the points.
    if (vis_State_HasStorage(s) && vis_State_PointLayout(s) && sc > 0)
        *npoints = static_cast<int>(vis_State_Count(s, id) / (static_cast<std::int64_t>(sc) * s->nvals));
    else
        *npoints = vis_State_GridPoints(s, id);
}

bool vis_State_ElemValues(vis_State* state, const char* name, int id, int nnodes, const int* nodes,
                          double* values, std::int64_t capacity, int* npoints, int* nsect, int* per)
{
    vis_State* s = state;
    *per = PointVals(s) * s->multiplicity;
    // For a node state with every section selected, section is set to each k in turn and reset to
    // 0 after each Deliver. The result holds section 1 of every node, then section 2, and so on. A
    // node lacking section k contributes zeros.
    if (s->parenttype == 1 && s->sectflag && s->section == 0) {
        // Section k of every node in turn.
        int most = 0;
        if (!GoodList(s, name, nnodes, nodes))
            return false;
        for (int j = 0; j < nnodes; ++j)
            most = s->nsects[nodes[j]] > most ? s->nsects[nodes[j]] : most;
        // The size is checked before anything is written: most sections × nodes × per must fit
        // capacity.
        if (static_cast<std::int64_t>(most) * nnodes * *per > capacity) {
            vsy_ErrorReport(name, SYS_ERROR_VALUE, "Data size");
            return false;
        }
        std::int64_t w = 0;
        for (int k = 1; k <= most; ++k) {
            s->section = k;
            const std::int64_t got = Deliver(s, name, nnodes, nodes, values + w);
            // The reset also runs when Deliver failed, so the state keeps its all-sections
            // selection.
            s->section = 0;
            if (got < 0)
                return false;
            w += got;
        }
        *npoints = nnodes;
        *nsect = most;
        return true;
    }
    int maxpoints = 0, maxvalues = 0, maxsects = 0;
    vis_StateDataMax(s, &maxvalues, &maxpoints, &maxsects);
    // An element-node state delivers one element's set, so the need is a single maxvalues. Other
    // states need a set for each node.
    const std::int64_t need = (s->parenttype == 4 && s->childtype == 1 ? 1 : static_cast<std::int64_t>(nnodes)) *
                              (maxvalues > 0 ? maxvalues : 1);
    if (need > capacity) {
        vsy_ErrorReport(name, SYS_ERROR_VALUE, "Data size");
        return false;
    }
    const std::int64_t got = ElemNode(s, name, id, nnodes, nodes, values);
    if (got < 0)
        return false;
    // For element-node states the point count is the element's own, which need not equal nnodes.
    if (s->parenttype == 4 && s->childtype == 1) {
        int sc = 1;
        vis_State_Counts(s, id, npoints, &sc);
    } else {
        *npoints = nnodes;
    }
    const std::int64_t set = static_cast<std::int64_t>(*npoints) * *per;
    *nsect = set > 0 ? static_cast<int>(got / set) : 0;
    return true;
}

void vis_StateData(vis_State* state, int nix, const int* ix, float* values)
{
    Deliver(state, "vis_StateData", nix, ix, values);
}

void vis_StateDatadv(vis_State* state, int nix, const int* ix, double* values)
{
    Deliver(state, "vis_StateDatadv", nix, ix, values);
}

void vis_StateDataNum(vis_State* state, int id, int* ndata, int* npoints, int* nsect)
{
    static const char* const kName = "vis_StateDataNum";
    vis_State* s = state;
    if (!GoodId(s, kName, id, s->nument))
        return;
    if (vis_State_NeedsMesh(s) && !vis_State_CheckMesh(s, kName, "", false))
        return;
    int np = 1, sc = 1;
    vis_State_Counts(s, id, &np, &sc);
    int ns = 1;
    // With one section selected, ns is 1 when the entity has it (for -2, when it has any section),
    // else 0. That makes ndata 0.
    if (s->sectflag) {
        if (s->section == 0)
            ns = sc;
        else
            ns = (s->section == -2 ? sc >= 1 : sc >= s->section) ? 1 : 0;
    }
    // The product is formed in 64 bits and clamped to INT_MAX for the int output.
    const std::int64_t n = static_cast<std::int64_t>(ns) * PointVals(s) * s->multiplicity * np;
    *ndata = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    *npoints = np;
    *nsect = ns;
}

void vis_StateDataStat(vis_State* state, int nix, const int* ix, int* stat)
{
    vis_State* s = state;
    if (!GoodList(s, "vis_StateDataStat", nix, ix))
        return;
    for (int j = 0; j < nix; ++j) {
        const int id = ix[j];
        int flag = s->status[id];
        // With one section selected, an entity lacking that section reports status 0 even if its
        // values are set.
        if (s->sectflag && s->section != 0) {
            const int sc = s->nsects[id];
            if (s->section == -2 ? sc < 1 : sc < s->section)
                flag = 0;
        }
        stat[j] = flag;
    }
}

void vis_StateDataSect(vis_State* state, int nix, const int* ix, int* nsect)
{
    vis_State* s = state;
    if (!GoodList(s, "vis_StateDataSect", nix, ix))
        return;
    for (int j = 0; j < nix; ++j)
        nsect[j] = s->sectflag ? s->nsects[ix[j]] : 1;
}

void vis_StateDataLayPos(vis_State* state, int nix, const int* ix, int* laypos)
{
    vis_State* s = state;
    if (!GoodList(s, "vis_StateDataLayPos", nix, ix))
        return;
    for (int j = 0; j < nix; ++j)
        laypos[j] = s->laypos ? s->laypos[ix[j]] : 0;
}

void vis_StateDataLayers(vis_State* state, int id, int* codes, int* layers)
{
    vis_State* s = state;
    if (!GoodId(s, "vis_StateDataLayers", id, s->nument))
        return;
    const int n = s->sectflag ? s->nsects[id] : 1;
    int listed = 0;
    if (s->layers)
        vsy_CVectNum(s->layers, id, &listed);
    // An explicit layer list takes precedence: the packed entries are read into layers and then
    // unpacked in place into a code and a layer.
    if (listed > 0) {
        vsy_CVectGetFixed(s->layers, id, n, layers);
        for (int k = 0; k < n; ++k)
            vis_LayPosUnpack(layers[k], &codes[k], &layers[k]);
        return;
    }
    // Positions through the thickness: 1 middle, 7 bottom, 8 top, 9 between bottom and
    // middle, 10 between middle and top; the combined codes repeat their positions per layer.
    static const int kBotTop[] = {7, 8};
    static const int kBotMidTop[] = {7, 1, 8};
    static const int kBotMid[] = {7, 1};
    static const int kMidTop[] = {1, 8};
    static const int kAll[] = {7, 9, 1, 10, 8};
    // Without a list, the codes follow the entity's layer position code. Codes 2, 3, 5, 6 and 11
    // cycle through their positions; any other code repeats itself, one per layer.
    const int c = s->laypos ? s->laypos[id] : 0;
    const int* cycle = nullptr;
    int length = 1;
    switch (c) {
    case 2: cycle = kBotTop; length = 2; break;
    case 3: cycle = kBotMidTop; length = 3; break;
    case 5: cycle = kBotMid; length = 2; break;
    case 6: cycle = kMidTop; length = 2; break;
    case 11: cycle = kAll; length = 5; break;
    default: break;
    }
    // For example, code 3 over 7 sections gives codes 7 1 8 7 1 8 7 and layers 1 1 1 2 2 2 3. A
    // non-cycling code gives layer k+1 for section k.
    for (int k = 0; k < n; ++k) {
        codes[k] = cycle ? cycle[k % length] : c;
        layers[k] = k / length + 1;
    }
}

void vis_StateDataMax(vis_State* state, int* nvalues, int* npoints, int* nsect)
{
    vis_State* s = state;
    int mp = s->maxpoints, mv = s->maxvalues, ms = s->maxsects;
    // Once storage is laid out, the stored maxima are returned unchanged.
    if (!vis_State_HasStorage(s)) {
        // What the layout will give, so that buffers sized now hold what the queries
        // deliver (zeros) before any value is set.
        if (vis_State_NeedsMesh(s) && !s->gridfun) {
            vsy_ErrorReport("vis_StateDataMax", SYS_ERROR_NULLOBJECT, "");
            mp = 1;
            ms = 1;
            mv = s->datatype == VIS_TENSOR ? 9 : s->nvals;
        } else if (!vis_State_Measure(s, &mp, &mv, &ms)) {
            vsy_ErrorReport("vis_StateDataMax", SYS_ERROR_VALUE, "Data size");
            // A layout that would not fit gives all-zero maxima after the report.
            mp = mv = ms = 0;
        }
    }
    *nvalues = mv * s->multiplicity;
    *npoints = mp;
    *nsect = ms;
}

void vis_StateDataElemNode(vis_State* state, int id, int n, const int* nodes, float* values)
{
    ElemNode(state, "vis_StateDataElemNode", id, n, nodes, values);
}

void vis_StateDataElemNodedv(vis_State* state, int id, int n, const int* nodes, double* values)
{
    ElemNode(state, "vis_StateDataElemNodedv", id, n, nodes, values);
}

void vis_StateDataElem(vis_State* state, int id, float* values)
{
    Elem(state, "vis_StateDataElem", id, values);
}

void vis_StateDataElemdv(vis_State* state, int id, double* values)
{
    Elem(state, "vis_StateDataElemdv", id, values);
}

void vis_StateNumDefined(vis_State* state, int* n)
{
    int count = 0;
    // Counts the ids 1..nument whose status is non-zero; status is indexed from 1.
    for (int i = 1; i <= state->nument; ++i)
        count += state->status[i] ? 1 : 0;
    *n = count;
}

void vis_StateAnySect(vis_State* state, int* flag)
{
    *flag = state->sectflag;
}

// Layers count as present when either a layer position array or a layer list exists.
void vis_StateAnyLayers(vis_State* state, int* flag)
{
    *flag = state->laypos || state->layers ? 1 : 0;
}
