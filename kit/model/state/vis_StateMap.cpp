// Maps of result states between entity types, and sums over entities.
#include "kit/model/state/vis_StateMap.h"

#include <cmath>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/functions/vis_Extrap.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateCompute.h"
#include "kit/model/state/vis_StateInternal.h"
#include "kit/model/state/vis_StateMesh.h"

namespace {

const char* const kMap = "vis_StateMap";

// Sets the state's error flag before reporting, so callers can test ierr after a call.
void Fail(vis_State* s, const char* name, int code, const char* detail)
{
    s->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Values per point that the value queries deliver, before the multiplicity.
int Delivered(const vis_State* s)
{
    // Uses the same rule as the value queries. A map requires the target's nvals to equal this
    // count.
    return s->derive == s->datatype || s->complexflag ? s->nvals : s->dnvals;
}

// Work arrays of one call, freed together.
struct Work
{
    // Holds at most eight blocks; a ninth take returns null, which the caller reports as a memory
    // failure. The destructor frees every block on all return paths.
    void* blocks[8] = {};
    int count = 0;
    ~Work()
    {
        for (int k = 0; k < count; ++k)
            vsy_Free(blocks[k]);
    }
    template <typename T> T* take(std::int64_t n)
    {
        if (count == 8)
            return nullptr;
        // A count of zero or less allocates one element, so a null return only ever means memory
        // failed.
        void* p = vsy_MallocArray(n > 0 ? n : 1, sizeof(T));
        if (p)
            blocks[count++] = p;
        return static_cast<T*>(p);
    }
};

bool GroupFits(vis_State* s, const char* name, vis_Group* group, int nument, int parenttype)
{
    int err = 0;
    // A null group is accepted. A non-zero check result fails with the group's error code as the
    // state's flag.
    if (group && vis_GroupCheck(group, nument, parenttype, 0, &err)) {
        Fail(s, name, err, "Group object");
        return false;
    }
    return true;
}

// Combines an element's value set into a node's (methods 9..12 and 14; 1 and 8 add).
void Combine(int method, double w, const double* v, double* node, double* range, int per)
{
    // Method 11 keeps whichever value has the smaller magnitude, with its sign; for example, node
    // -3 and x 2 keep 2. Method 14 keeps the running maximum in node and the minimum in range.
    // Methods 1, 8 and any other number add w*x.
    for (int c = 0; c < per; ++c) {
        const double x = v[c];
        switch (method) {
        case 9:
            node[c] = x < node[c] ? x : node[c];
            break;
        case 10:
            node[c] = x > node[c] ? x : node[c];
            break;
        case 11:
            node[c] = std::fabs(x) < std::fabs(node[c]) ? x : node[c];
            break;
        case 12:
            node[c] = std::fabs(x) > std::fabs(node[c]) ? x : node[c];
            break;
        case 14:
            node[c] = x > node[c] ? x : node[c];
            range[c] = x < range[c] ? x : range[c];
            break;
        default:
            node[c] += w * x;
            break;
        }
    }
}

// Values at an element's integration points carried to its nodes: extrapolated through the
// element library's matrix of the element's form (the points following the Gauss rule of
// its shape), or, for a form without one, the mean of the points at every node. The
// matrices of the forms met are built once per map.
class PointsToNodes
{
public:
    PointsToNodes() = default;
    PointsToNodes(const PointsToNodes&) = delete;
    PointsToNodes& operator=(const PointsToNodes&) = delete;
    ~PointsToNodes()
    {
        for (int k = 0; k < m_count; ++k)
            vsy_Free(m_forms[k].matrix);
    }

    // The n node value sets (per values each) of the npoints point value sets of element e;
    // false without memory.
    bool apply(vis_GridFun* g, int e, int npoints, int n, int per, const double* points, double* nodes)
    {
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        vis_GridFun_Topology(g, e, &shape, &maxi, &maxj, &maxk);
        int rows = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &rows);
        const Form* form = nullptr;
        // A matrix is used only when the shape's node count equals n and there are 2 to 64 points.
        // Otherwise, or when the form has no matrix, every node gets the mean of the points.
        if (rows == n && npoints > 1 && npoints <= kStride) {
            form = find(shape, maxi, maxj, maxk, npoints);
            if (!form)
                return false;
        }
        if (form && form->dims > 0) {
            vis_ExtrapApplydv(form->dims, npoints, n, per, form->matrix, points, nodes);
            return true;
        }
        for (int c = 0; c < per; ++c) {
            double sum = 0.0;
            for (int p = 0; p < npoints; ++p)
                sum += points[static_cast<std::int64_t>(p) * per + c];
            // With zero points, every node gets 0 instead of a division by zero.
            const double mean = npoints > 0 ? sum / npoints : 0.0;
            for (int k = 0; k < n; ++k)
                nodes[static_cast<std::int64_t>(k) * per + c] = mean;
        }
        return true;
    }

private:
    // Forms held, the widest row stride (solids) and the most rows (nodes) of a matrix.
    enum { kForms = 16, kStride = 64, kMaxRows = 64 };
    struct Form
    {
        int shape, maxi, maxj, maxk, npoints, dims;
        double* matrix;
    };

    const Form* find(int shape, int maxi, int maxj, int maxk, int npoints)
    {
        for (int k = 0; k < m_count; ++k) {
            // The search starts at the form found last, so a run of elements of one form matches
            // on the first comparison.
            const Form& f = m_forms[(m_last + k) % m_count];
            if (f.shape == shape && f.maxi == maxi && f.maxj == maxj && f.maxk == maxk && f.npoints == npoints) {
                m_last = (m_last + k) % m_count;
                return &f;
            }
        }
        // A model of more forms than the table holds builds the others into its last slot.
        const int slot = m_count < kForms ? m_count : kForms - 1;
        int rows = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &rows);
        if (slot == m_count) {
            // Each new slot gets a fixed 64 × 64 buffer, which is reused whenever the last slot is
            // rebuilt.
            m_forms[slot].matrix =
                static_cast<double*>(vsy_MallocArray(static_cast<std::int64_t>(kMaxRows) * kStride, sizeof(double)));
            if (!m_forms[slot].matrix)
                return nullptr;
            ++m_count;
        }
        Form& f = m_forms[slot];
        f.shape = shape;
        f.maxi = maxi;
        f.maxj = maxj;
        f.maxk = maxk;
        f.npoints = npoints;
        // A shape with more than 64 nodes gets dims 0, which makes apply fall back to the mean.
        f.dims = rows <= kMaxRows ? vis_ExtrapGaussdv(shape, maxi, maxj, maxk, npoints, f.matrix) : 0;
        m_last = slot;
        return &f;
    }

    Form m_forms[kForms] = {};
    int m_count = 0;
    int m_last = 0;
};

// Weight of an element for method 1: its node count over its measure, 1 when the
// measure is not positive.
double MeasureWeight(vis_GridFun* g, int e, int n, const int* nodes, double* coords)
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    vis_GridFun_Topology(g, e, &shape, &maxi, &maxj, &maxk);
    // A shape of dimension 0 weighs 1, and no coordinates are read.
    if (vis_ShapeDimension(shape) == 0)
        return 1.0;
    vis_State_Coordsdv(g, n, nodes, coords);
    double measure = 0;
    vis_ShapeMeasuredv(shape, maxi, maxj, maxk, n, nodes, coords, &measure);
    // For example, 4 nodes over an area of 0.5 weigh 8. A zero measure gives an infinite quotient,
    // which is replaced by 1.
    const double w = n / measure;
    return measure > 0 && std::isfinite(w) ? w : 1.0;
}

// Element or element-node source onto a node target.
void ToNodes(vis_State* t, vis_State* src, vis_Group* group, vis_GridFun* g)
{
    const int method = t->params[VIS_STATE_MAPMETHOD];
    const int per = t->nvals * t->multiplicity;
    const int nnodes = t->nument;
    const int nelem = src->nument;
    // A target without storage is cleared to lay it out; a failure leaves ierr set and maps
    // nothing.
    if (!vis_State_HasStorage(t)) {
        vis_StateClear(t);
        if (t->ierr)
            return;
    }
    int maxvalues = 0, maxpoints = 0, maxsects = 0;
    vis_StateDataMax(src, &maxvalues, &maxpoints, &maxsects);
    const int room = vis_State_MaxElemNode(g, nelem);
    Work work;
    // Node-indexed arrays have nnodes + 1 entries, so 1-based node numbers index them directly.
    auto* weight = work.take<double>(static_cast<std::int64_t>(nnodes) + 1);
    auto* values = work.take<double>((static_cast<std::int64_t>(nnodes) + 1) * per);
    auto* seen = work.take<int>(static_cast<std::int64_t>(nnodes) + 1);
    auto* nodes = work.take<int>(room);
    auto* coords = work.take<double>(3 * static_cast<std::int64_t>(room));
    const std::int64_t setRoom = maxvalues > per ? maxvalues : per;
    auto* set = work.take<double>(setRoom);
    double* range = nullptr;
    if (method == 14) {
        range = work.take<double>((static_cast<std::int64_t>(nnodes) + 1) * per);
        // range hangs on the target only while the map runs. Every later exit resets it to null,
        // because Work frees the block.
        t->range = range;
    }
    if (!weight || !values || !seen || !nodes || !coords || !set || (method == 14 && !range)) {
        t->range = nullptr;
        Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
        return;
    }
    // A weight of 0 marks a node that no element has reached yet, and seen holds the last element
    // that touched each node.
    for (int j = 0; j <= nnodes; ++j) {
        weight[j] = 0;
        seen[j] = 0;
    }
    const bool perNode = src->childtype == 1;
    const bool fromPoints = src->childtype == 12;
    PointsToNodes toNodes;
    double* atNodes = fromPoints ? work.take<double>(static_cast<std::int64_t>(room) * per) : nullptr;
    if (fromPoints && !atNodes) {
        t->range = nullptr;
        Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
        return;
    }
    for (int e = 1; e <= nelem; ++e) {
        if (!vis_GroupIndexFlag(group, e))
            continue;
        // With MAPSKIPUNSET, elements whose source status is 0 are skipped.
        if (t->params[VIS_STATE_MAPSKIPUNSET] && !src->status[e])
            continue;
        int n = 0;
        if (!vis_State_ElemNodes(g, e, room, nnodes, &n, nodes)) {
            t->range = nullptr;
            t->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kMap, SYS_ERROR_VALUE, "Element nodes, elem= %d", e);
            return;
        }
        int ndata = 0, npoints = 0, nsect = 0;
        vis_StateDataNum(src, e, &ndata, &npoints, &nsect);
        // An element delivering more values than the set buffer holds stops the map with a report.
        if (ndata > setRoom) {
            t->range = nullptr;
            t->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kMap, SYS_ERROR_VALUE, "Data size, ndat= %d", ndata);
            return;
        }
        // The set is zeroed first, so positions the source leaves unwritten read as 0.
        for (std::int64_t k = 0; k < setRoom; ++k)
            set[k] = 0;
        vis_StateDatadv(src, 1, &e, set);
        // With MAPSKIPZERO, an element whose delivered values are all exactly 0.0 contributes
        // nothing, not even weight.
        if (t->params[VIS_STATE_MAPSKIPZERO]) {
            bool zero = true;
            for (int k = 0; k < ndata && zero; ++k)
                zero = set[k] == 0.0;
            if (zero)
                continue;
        }
        const double w = method == 1 ? MeasureWeight(g, e, n, nodes, coords) : 1.0;
        // Integration-point values (first section) become values at the element's nodes.
        const double* points = set;
        if (fromPoints) {
            if (!toNodes.apply(g, e, npoints, n, per, set, atNodes)) {
                t->range = nullptr;
                Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
                return;
            }
            points = atNodes;
            npoints = n;
        }
        // Element-node values: the k-th point belongs to the k-th node (first section);
        // element values serve every node.
        for (int k = 0; k < n; ++k) {
            const int j = nodes[k];
            // An element listing a node twice counts that node only once.
            if (seen[j] == e)
                continue;
            seen[j] = e;
            // Element-node and point sources give node k the k-th set, and nodes beyond npoints
            // get nothing. Element sources give every node the same set.
            const double* v = perNode || fromPoints
                                  ? (k < npoints ? points + static_cast<std::int64_t>(k) * per : nullptr)
                                  : set;
            if (!v)
                continue;
            double* node = values + static_cast<std::int64_t>(j) * per;
            double* low = range ? range + static_cast<std::int64_t>(j) * per : nullptr;
            // The first contribution initialises the node. Sums for methods 1 and 8 start at 0,
            // and extremes start at the first value, so Combine compares against real data.
            if (weight[j] == 0) {
                for (int c = 0; c < per; ++c) {
                    node[c] = method == 1 || method == 8 ? 0.0 : v[c];
                    if (low)
                        low[c] = v[c];
                }
            }
            weight[j] += w;
            Combine(method, w, v, node, low, per);
        }
    }
    // Nodes no element reached are left unset. For method 8, a node shared by elements with values
    // 2, 4 and 9 gets 15/3 = 5. Method 14 stores maximum minus minimum.
    for (int j = 1; j <= nnodes && !t->ierr; ++j) {
        if (weight[j] <= 0)
            continue;
        double* node = values + static_cast<std::int64_t>(j) * per;
        for (int c = 0; c < per; ++c) {
            if (method == 1 || method == 8)
                node[c] /= weight[j];
            else if (method == 14)
                node[c] -= range[static_cast<std::int64_t>(j) * per + c];
        }
        vis_StateSetDatadv(t, j, node);
    }
    t->range = nullptr;
}

// The target takes over the source's section counts (and an element source's layer
// codes and lists); a node source gives each element the most sections of its nodes.
bool TakeSections(vis_State* t, vis_State* src, vis_GridFun* g, int room, int* nodes)
{
    Work work;
    int* codes = nullptr;
    int* layers = nullptr;
    if (src->parenttype == 4) {
        // Element sources need buffers for one entity's layer codes and layers, sized by the
        // source's largest section count.
        codes = work.take<int>(src->maxsects > 0 ? src->maxsects : 1);
        layers = work.take<int>(src->maxsects > 0 ? src->maxsects : 1);
        if (!codes || !layers) {
            Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
            return false;
        }
    }
    for (int e = 1; e <= t->nument && !t->ierr; ++e) {
        if (src->parenttype == 4) {
            vis_StateSetDataSect(t, e, src->nsects[e]);
            if (src->laypos)
                vis_StateSetDataLayPos(t, e, src->laypos[e]);
            // Layers are copied only when the element's sections fit those buffers.
            if (src->layers && src->nsects[e] <= src->maxsects) {
                vis_StateDataLayers(src, e, codes, layers);
                vis_StateSetDataLayers(t, e, codes, layers);
            }
            continue;
        }
        // A node source gives each element at least one section, and more when one of its nodes
        // has more.
        int n = 0, most = 1;
        if (!vis_State_ElemNodes(g, e, room, src->nument, &n, nodes)) {
            t->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kMap, SYS_ERROR_VALUE, "Element nodes, elem= %d", e);
            return false;
        }
        for (int k = 0; k < n; ++k)
            most = src->nsects[nodes[k]] > most ? src->nsects[nodes[k]] : most;
        vis_StateSetDataSect(t, e, most);
    }
    return !t->ierr;
}

// Node, element or element-node source onto an element or element-node target.
void ToElements(vis_State* t, vis_State* src, vis_Group* group, vis_GridFun* g)
{
    if (!vis_State_CheckMesh(t, kMap, "GridFun object", true))
        return;
    // An element source must cover exactly the target's elements.
    if (src->parenttype == 4 && src->nument != t->nument) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Entity number mismatch");
        return;
    }
    const int room = vis_State_MaxElemNode(g, t->nument);
    Work work;
    auto* nodes = work.take<int>(room);
    if (!nodes) {
        Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
        return;
    }
    // With the source's sections all selected, the target takes the section counts before its
    // storage is laid out below.
    if (src->sectflag && src->section == 0 && !TakeSections(t, src, g, room, nodes))
        return;
    if (!vis_State_HasStorage(t)) {
        vis_StateClear(t);
        if (t->ierr)
            return;
    }
    int srcValues = 0, srcPoints = 0, srcSects = 0, tValues = 0, tPoints = 0, tSects = 0;
    vis_StateDataMax(src, &srcValues, &srcPoints, &srcSects);
    vis_StateDataMax(t, &tValues, &tPoints, &tSects);
    // Room for one set of the source's largest value count at each of the element's nodes.
    const std::int64_t capacity = static_cast<std::int64_t>(room) * (srcValues > 1 ? srcValues : 1);
    auto* gathered = work.take<double>(capacity);
    const std::int64_t outRoom = capacity > tValues ? capacity : tValues;
    auto* out = work.take<double>(outRoom);
    const bool fromPoints = src->parenttype == 4 && src->childtype == 12;
    PointsToNodes toNodes;
    double* pointValues = fromPoints ? work.take<double>(srcValues > 1 ? srcValues : 1) : nullptr;
    if (!gathered || !out || (fromPoints && !pointValues)) {
        Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
        return;
    }
    const int method = t->params[VIS_STATE_REDUCE];
    for (int e = 1; e <= t->nument && !t->ierr; ++e) {
        if (!vis_GroupIndexFlag(group, e))
            continue;
        int n = 0;
        // Node numbers are bounded by the node count only for node sources; other sources pass
        // INT32_MAX.
        if (!vis_State_ElemNodes(g, e, room, src->parenttype == 1 ? src->nument : INT32_MAX, &n, nodes)) {
            t->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kMap, SYS_ERROR_VALUE, "Element nodes, elem= %d", e);
            return;
        }
        if (t->params[VIS_STATE_MAPSKIPUNSET]) {
            bool unset = false;
            // For a node source, the element is skipped when any of its nodes is unset; otherwise
            // its own status decides.
            if (src->parenttype == 1) {
                for (int k = 0; k < n && !unset; ++k)
                    unset = !src->status[nodes[k]];
            } else {
                unset = !src->status[e];
            }
            if (unset)
                continue;
        }
        int npoints = 0, nsect = 0, per = 0;
        if (fromPoints) {
            // The element's integration-point values, section by section, carried to its
            // nodes.
            int ndata = 0;
            vis_StateDataNum(src, e, &ndata, &npoints, &nsect);
            per = Delivered(src) * src->multiplicity;
            const std::int64_t set = static_cast<std::int64_t>(npoints) * per;
            // Both the delivered count and every section carried to n nodes must fit the gathered
            // buffer before anything is read.
            if (ndata > srcValues || static_cast<std::int64_t>(nsect) * n * per > capacity) {
                t->ierr = SYS_ERROR_VALUE;
                vsy_ErrorReportf(kMap, SYS_ERROR_VALUE, "Data size, ndat= %d", ndata);
                return;
            }
            vis_StateDatadv(src, 1, &e, pointValues);
            // Each section of point sets is carried to the nodes and placed at k*n*per, matching
            // the layout of vis_State_ElemValues.
            for (int k = 0; k < nsect; ++k)
                if (!toNodes.apply(g, e, npoints, n, per, pointValues + k * set,
                                   gathered + static_cast<std::int64_t>(k) * n * per)) {
                    Fail(t, kMap, SYS_ERROR_MEMORY, "Malloc work array");
                    return;
                }
            npoints = n;
        } else if (!vis_State_ElemValues(src, kMap, e, n, nodes, gathered, capacity, &npoints, &nsect, &per)) {
            t->ierr = SYS_ERROR_VALUE;
            return;
        }
        for (std::int64_t k = 0; k < outRoom; ++k)
            out[k] = 0;
        // An element-node target takes the gathered sets unchanged, clipped to outRoom.
        if (t->childtype == 1) {
            const std::int64_t count = static_cast<std::int64_t>(nsect) * npoints * per;
            for (std::int64_t k = 0; k < count && k < outRoom; ++k)
                out[k] = gathered[k];
        } else {
            int shape = -1, maxi = 0, maxj = 0, maxk = 0;
            vis_GridFun_Topology(g, e, &shape, &maxi, &maxj, &maxk);
            // Any other element target reduces each section to one set at k*per, by the target's
            // reduce parameter.
            for (int k = 0; k < nsect && static_cast<std::int64_t>(k + 1) * per <= outRoom; ++k) {
                if (!vis_State_ReduceElem(method, shape, maxi, maxj, maxk, npoints, per,
                                          gathered + static_cast<std::int64_t>(k) * npoints * per, out + k * per)) {
                    t->ierr = SYS_ERROR_OPERATION;
                    vsy_ErrorReportf(kMap, SYS_ERROR_OPERATION, "Element reduction not available, method= %d", method);
                    return;
                }
            }
        }
        vis_StateSetDatadv(t, e, out);
    }
}

} // namespace

void vis_StateMap(vis_State* target, vis_State* source, vis_Group* group)
{
    vis_State* t = target;
    vis_State* src = source;
    if (t->parenttype != 1 && t->parenttype != 4) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Not node or element state");
        return;
    }
    const bool toNodes = t->parenttype == 1;
    // The group is always checked against elements: a node target uses the source's element count.
    if (!GroupFits(t, kMap, group, toNodes ? src->nument : t->nument, 4))
        return;
    vis_GridFun* g = toNodes ? src->gridfun : t->gridfun;
    if (!g) {
        Fail(t, kMap, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    // A complex target is accepted only in complex mode 5, without magphaseflag and without a
    // derivation.
    if (t->complexflag) {
        if (t->complexmode != 5 || t->magphaseflag) {
            Fail(t, kMap, SYS_ERROR_OPERATION, "Map requires real/imaginary data");
            return;
        }
        if (t->derive != t->datatype) {
            Fail(t, kMap, SYS_ERROR_OPERATION, "Map requires no derived quantity");
            return;
        }
    }
    // A source of the target's own parent and child types cannot be mapped.
    if (t->parenttype == src->parenttype && t->childtype == src->childtype) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Non matching entity types");
        return;
    }
    // A source without storage maps nothing, with no report.
    if (!vis_State_HasStorage(src))
        return;
    if (t->sectflag) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Sections defined");
        return;
    }
    // The target's nvals must equal the values the source delivers per point, and the
    // multiplicities must match.
    if (t->nvals != Delivered(src) || t->multiplicity != src->multiplicity) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Non matching derived type");
        return;
    }
    const bool elementSource = src->parenttype == 4;
    // Node targets need element sources. Element targets cannot be child type 12 and need a node
    // or element source.
    if (toNodes ? !elementSource : (t->childtype == 12 || (!elementSource && src->parenttype != 1))) {
        Fail(t, kMap, SYS_ERROR_OPERATION, "Non matching entity types");
        return;
    }
    if (toNodes)
        ToNodes(t, src, group, g);
    else
        ToElements(t, src, group, g);
}

namespace {

// The sums of vis_StateSumdv; false when nothing was written.
bool Sum(vis_State* s, const char* name, vis_Group* group, double* sums)
{
    if (!GroupFits(s, name, group, s->nument, s->parenttype) || !vis_State_HasStorage(s))
        return false;
    if (vis_State_NeedsMesh(s) && !vis_State_CheckMesh(s, name, "GridFun object", true))
        return false;
    const int per = Delivered(s) * s->multiplicity;
    for (int c = 0; c < per; ++c)
        sums[c] = 0;
    int maxvalues = 0, maxpoints = 0, maxsects = 0;
    vis_StateDataMax(s, &maxvalues, &maxpoints, &maxsects);
    // The buffer starts at the larger of the state's largest value count and one set.
    std::int64_t room = maxvalues > per ? maxvalues : per;
    auto* set = static_cast<double*>(vsy_MallocArray(room, sizeof(double)));
    for (int id = 1; id <= s->nument && set; ++id) {
        if (!vis_GroupIndexFlag(group, id))
            continue;
        int ndata = 0, npoints = 0, nsect = 0;
        vis_StateDataNum(s, id, &ndata, &npoints, &nsect);
        // An entity delivering more than the buffer holds grows the buffer. If that allocation
        // fails, the loop ends and the failure is reported below.
        if (ndata > room) {
            // Edge and face states: several faces of one element.
            vsy_Free(set);
            room = ndata;
            set = static_cast<double*>(vsy_MallocArray(room, sizeof(double)));
            if (!set)
                break;
        }
        if (ndata <= 0)
            continue;
        vis_StateDatadv(s, 1, &id, set);
        // Every full set of per values is added, so all points and sections count; for example,
        // ndata 12 with per 3 adds four sets.
        for (int k = 0; k + per <= ndata; k += per)
            for (int c = 0; c < per; ++c)
                sums[c] += set[k + c];
    }
    if (!set) {
        Fail(s, name, SYS_ERROR_MEMORY, "Malloc work array");
        return false;
    }
    vsy_Free(set);
    return true;
}

} // namespace

void vis_StateSumdv(vis_State* state, vis_Group* group, double* sums)
{
    Sum(state, "vis_StateSumdv", group, sums);
}

void vis_StateSum(vis_State* state, vis_Group* group, float* sums)
{
    // Derived nvals times the multiplicity is at most 2 x 256.
    double total[512];
    // The float sums are written only when Sum wrote totals.
    if (Sum(state, "vis_StateSum", group, total))
        vsy_DoubleToFloat(total, sums, Delivered(state));
}
