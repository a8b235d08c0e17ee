/*
 * Reads OpenFOAM models through the kit's data access and can add, for each per-element result, a
 * derived per-node result. GetMetaData gives these node results new ids and lists them in every
 * state that lists their source. GetResults serves them by averaging element values to nodes:
 * first each node takes the mean of its cells, then the defined values of boundary faces at the
 * node replace the cells' values. When a source element result is read whole, its node values are
 * computed at once and kept for the same state. Large models whose cell node lists lie contiguous
 * in the kit's store take the cells' means over the cores, node range by node range. Part and
 * element reading filter boundary faces unless they are kept.
 */
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/base/WqParallel.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

gzn::Logger* Logger()
{
    return gzn::LogManager::instance()->logger("mor.comp.ImportCae");
}

// Logs at error level when enabled and returns false; no WqError is filled.
bool Fail(const char* message)
{
    gzn::Logger* logger = Logger();
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(message, GZN_CODE_LOCATION);
    return false;
}

// Runs fn(e, node) over the nodes (from 0, within the model) of the elements that are, or
// are not, boundary faces: listOf(e, count) gives element e's node list (count entries,
// nodes numbered from `base`).
template <typename ListOf, typename Fn>
void ForEachNode(const std::vector<int>& types, ListOf& listOf, int base, std::size_t n, bool faces, Fn fn)
{
    // Nodes are shifted by base; a number below base wraps to a huge size_t and is dropped by the
    // node < n check, as is one at or above n. With base 1, the list {1, 5} visits nodes 0 and 4.
    const std::size_t ne = types.size();
    for (std::size_t e = 0; e < ne; ++e) {
        if ((types[e] == OpenFoamReader::BOUNDARY_FACE_TYPE) != faces)
            continue;
        int length = 0;
        const int* list = listOf(e, length);
        for (int k = 0; k < length; ++k) {
            const std::size_t node = static_cast<std::size_t>(static_cast<long long>(list[k]) - base);
            if (node < n)
                fn(e, node);
        }
    }
}

// The cells' part of the node values of d values per element: every entry of a cell's list
// adds the cell's values, then each node takes the mean; count gets the cells at each node.
template <typename ListOf>
void CellMeansAtNodes(const double* v, const std::vector<int>& types, ListOf& listOf, int base, int numNodes, int d,
                      double* avg, std::vector<int>& count)
{
    // A node listed twice in one cell adds that cell twice. A node in two cells with values 2 and
    // 4 gets 3; a node in no cell keeps 0.
    const std::size_t n = static_cast<std::size_t>(numNodes);
    std::fill(avg, avg + n * static_cast<std::size_t>(d), 0.0);
    count.assign(n, 0);
    ForEachNode(types, listOf, base, n, false, [&](std::size_t e, std::size_t node) {
        for (int c = 0; c < d; ++c)
            avg[node * d + c] += v[e * d + c];
        ++count[node];
    });
    for (std::size_t i = 0; i < n; ++i)
        if (count[i] > 0)
            for (int c = 0; c < d; ++c)
                avg[i * d + c] /= count[i];
}

// Then the boundary faces: the defined components of the faces at a node, averaged, replace
// the cells'. The nodes on boundary faces are few: each gets a slot of sums when its first
// defined value comes (the count array, no longer needed, maps nodes to slots).
template <typename ListOf>
void BoundaryFaceMeansAtNodes(const double* v, const std::vector<int>& types, ListOf& listOf, int base, int numNodes,
                              int d, double* avg, std::vector<int>& count)
{
    const std::size_t n = static_cast<std::size_t>(numNodes);
    // The cell counts are no longer needed here, so count is reused as the node-to-slot map, with
    // -1 meaning no slot.
    std::vector<int>& slot = count;
    slot.assign(n, -1);
    std::vector<double> sum;
    std::vector<unsigned char> defined;
    std::vector<int> faces, slotNode;
    const std::size_t dd = static_cast<std::size_t>(d);
    ForEachNode(types, listOf, base, n, true, [&](std::size_t e, std::size_t node) {
        bool added = false;
        for (int c = 0; c < d; ++c) {
            const double x = v[e * d + c];
            // DBL_MAX marks an undefined component, which neither opens a slot nor adds to a sum.
            if (x == DBL_MAX)
                continue;
            if (slot[node] < 0) {
                slot[node] = static_cast<int>(slotNode.size());
                slotNode.push_back(static_cast<int>(node));
                faces.push_back(0);
                sum.resize(sum.size() + dd, 0.0);
                defined.resize(defined.size() + dd, 0);
            }
            const std::size_t p = static_cast<std::size_t>(slot[node]) * dd + static_cast<std::size_t>(c);
            sum[p] += x;
            defined[p] = 1;
            added = true;
        }
        // faces counts the boundary faces at this node that gave at least one defined component,
        // and every defined component's sum is divided by it.
        if (added)
            ++faces[static_cast<std::size_t>(slot[node])];
    });
    // Only components defined on some face replace the cells' mean; the others keep it.
    for (std::size_t s = 0; s < slotNode.size(); ++s)
        for (std::size_t c = 0; c < dd; ++c)
            if (defined[s * dd + c])
                avg[static_cast<std::size_t>(slotNode[s]) * dd + c] = sum[s * dd + c] / faces[s];
}

// The node values of d values per element (see OpenFoamReader::nodeAverage).
template <typename ListOf>
void AverageAtNodes(const double* v, const std::vector<int>& types, ListOf listOf, int base, int numNodes, int d,
                    double* avg)
{
    std::vector<int> count;
    CellMeansAtNodes(v, types, listOf, base, numNodes, d, avg, count);
    BoundaryFaceMeansAtNodes(v, types, listOf, base, numNodes, d, avg, count);
}

using CellRun = OpenFoamReader::CellRun;

// Runs longer than this are cut, so that a node range skips what lies far from it.
constexpr std::size_t kCellRunLength = 4096;
// The node ranges the cells' means are taken in side by side: about 65,536 nodes each, at
// most 64.
std::size_t NodeRangeCount(std::size_t n)
{
    // One range per 65,536 nodes, rounded down and clamped to 1..64: 1,000,000 nodes give 15
    // ranges, and 100,000 nodes give 1.
    return std::max<std::size_t>(1, std::min<std::size_t>(64, n >> 16));
}

// Finds the nodes each run reaches (lo, hi). False where node ranges would walk the runs
// several times over (node numbers scattered across the cells): the single pass is then
// faster.
bool FindNodeRanges(std::vector<CellRun>& runs, std::size_t n)
{
    if (n == 0 || runs.empty())
        return false;
    const auto ranges = [&](const tbb::blocked_range<std::size_t>& pieces) {
        for (std::size_t r = pieces.begin(); r < pieces.end(); ++r) {
            CellRun& run = runs[r];
            // A run with no node in range keeps lo > hi and is skipped by every range.
            std::size_t lo = n, hi = 0;
            const std::size_t entries = run.count * static_cast<std::size_t>(run.length);
            for (std::size_t k = 0; k < entries; ++k) {
                // Run node lists are numbered from 1, as the kit lists them.
                const std::size_t node = static_cast<std::size_t>(static_cast<long long>(run.nodes[k]) - 1);
                if (node < n) {
                    lo = std::min(lo, node);
                    hi = std::max(hi, node);
                }
            }
            run.lo = lo;
            run.hi = hi;
        }
    };
    tbb::this_task_arena::isolate([&] { tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size()), ranges); });
    std::size_t entries = 0, walked = 0;
    for (const CellRun& run : runs)
        entries += run.count * static_cast<std::size_t>(run.length);
    const std::size_t pieces = NodeRangeCount(n);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t a = n * i / pieces, b = n * (i + 1) / pieces;
        for (const CellRun& run : runs)
            if (run.lo <= run.hi && run.lo < b && run.hi >= a)
                walked += run.count * static_cast<std::size_t>(run.length);
    }
    // Each range walks every run that overlaps it. For 10M entries and 15 ranges, runs spanning
    // all nodes would walk 150M entries against a limit of 20M, so the serial pass is chosen
    // instead.
    return walked <= 2 * entries;
}

// CellMeansAtNodes over the cores, node range by node range: each range walks, in element
// order, the runs that reach it, so that every node adds its cells' values in the order of
// the single pass and the means are the same to the last bit. The runs are read in place
// (the kit is not called here).
bool CellMeansAtNodesInParallel(const double* v, const std::vector<CellRun>& runs, std::size_t n, int d, double* avg,
                                std::vector<int>& count)
{
    if (n == 0)
        return false;
    // Each range zeroes and fills only its own slice of avg and count, so ranges running in
    // parallel never write the same element.
    count.resize(n);
    const std::size_t dd = static_cast<std::size_t>(d);
    const auto means = [&](std::size_t a, std::size_t b) {
        std::fill(avg + a * dd, avg + b * dd, 0.0);
        std::fill(count.begin() + static_cast<std::ptrdiff_t>(a), count.begin() + static_cast<std::ptrdiff_t>(b), 0);
        for (const CellRun& run : runs) {
            if (run.lo > run.hi || run.lo >= b || run.hi < a)
                continue;
            const int* list = run.nodes;
            // Elements of a run have contiguous lists of equal length, so the pointer steps by
            // run.length for each element.
            for (std::size_t e = run.first; e < run.first + run.count; ++e, list += run.length)
                for (int k = 0; k < run.length; ++k) {
                    const std::size_t node = static_cast<std::size_t>(static_cast<long long>(list[k]) - 1);
                    if (node < a || node >= b)
                        continue;
                    for (std::size_t c = 0; c < dd; ++c)
                        avg[node * dd + c] += v[e * dd + c];
                    ++count[node];
                }
        }
        for (std::size_t i = a; i < b; ++i)
            if (count[i] > 0)
                for (std::size_t c = 0; c < dd; ++c)
                    avg[i * dd + c] /= count[i];
    };
    const std::size_t pieces = NodeRangeCount(n);
    // The parallel loop runs inside an isolated arena, so waiting threads do not pick up unrelated
    // outer tasks in the middle of it.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pieces, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i < r.end(); ++i)
                means(n * i / pieces, n * (i + 1) / pieces);
        });
    });
    return true;
}

} // namespace

bool OpenFoamReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    gzn::Timer timer;
    if (!formatInfo().library)
        return failLibraryNotBuilt(files, error);
    if (files.GetCount() < 1 || !beginLibrary())
        return false;
    // Boundary faces are requested both when they are kept as elements and when node results need
    // their values for the averaging.
    if (m_keepBoundaryFaces || m_addNodeResults)
        vdm_DataFunSetOptions(m_vdmAccess.dataFun(), BOUNDARY_FACES_OPTION);
    // A new open invalidates the element types, cell runs and cached node values, so all of them
    // are dropped.
    std::vector<int>().swap(m_averageTypes);
    std::vector<CellRun>().swap(m_cellRuns);
    m_cellRunsSought = m_cellRunsFound = false;
    std::vector<WqRealArray>().swap(m_readyNodeValues);
    m_readyState = QELR_UNSET_ID;
    gzn::Logger* logger = Logger();
    if (logger->level() >= gzn::Logger::LEVEL_INFO)
        logger->info("OpenFoamReader::Init():  m_vdmAccess.Open(VDM_OPENFOAM, ..) called...", GZN_CODE_LOCATION);
    if (!m_vdmAccess.open(formatInfo().formatCode, firstFileUtf8(files)))
        return false;
    if (logger->level() >= gzn::Logger::LEVEL_DEBUG)
        logger->debug(gzn::String("OpenFoamReader::Init():  m_vdmAccess.Open(VDM_OPENFOAM, ..)finished. Time used: %1")
                          .arg(timer.time(), 0, 'g', 6),
                      GZN_CODE_LOCATION);
    return initBase(files, error);
}

bool OpenFoamReader::GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error)
{
    if (!VdmReader::GetMetaData(info, progress, error))
        return false;
    if (!m_addNodeResults)
        return true;
    QelRResultInfoPtrArray& results = info.results;
    // Node result ids start after the largest existing id: ids 0, 3 and 7 give 8, 9 and so on.
    int next = 0;
    for (int i = 0; i < results.GetCount(); ++i)
        if (results.GetAt(i) && results.GetAt(i)->id + 1 > next)
            next = results.GetAt(i)->id + 1;
    m_nodeResultIds.Free();
    m_sourceResultIds.Free();
    try {
        // The count is taken before the loop, so node results added during it are not revisited as
        // sources.
        const int count = results.GetCount();
        for (int i = 0; i < count; ++i) {
            const QelRResultInfo* source = results.GetAt(i);
            if (!source || source->mappingType != QELR_MAPTYPE_ELEMENTS)
                continue;
            std::unique_ptr<QelRResultInfo> node(new QelRResultInfo);
            node->id = next;
            node->mappingType = QELR_MAPTYPE_NODES;
            node->name = source->name + WqString(L" [node]");
            node->unitText = source->unitText;
            node->thirdText = source->thirdText;
            node->componentCount = source->componentCount;
            node->resultType = source->resultType;
            node->displacementFlag = source->displacementFlag;
            node->noDerivedResults = source->noDerivedResults;
            node->sectionIds = source->sectionIds;
            node->modelIds = source->modelIds;
            // m_sourceResultIds and m_nodeResultIds are kept as parallel arrays, so index r pairs
            // a source with its node result.
            if (!m_sourceResultIds.Add(source->id) || !m_nodeResultIds.Add(next) || results.Add(node.get()) < 0)
                return false;
            // The list owns the node info only once Add has succeeded, so the pointer is released
            // only then.
            node.release();
            ++next;
        }
        // Every state that lists a source lists its node result too.
        for (int s = 0; s < info.states.GetCount(); ++s) {
            QelRStateInfo* state = info.states.GetAt(s);
            const WqIntArray* ids = state ? state->GetResultIds() : nullptr;
            if (!ids)
                continue;
            // The state's ids are copied and each node result is appended after them if its source
            // is listed.
            WqIntArray extended;
            if (!extended.Alloc(ids->GetCount()))
                return false;
            for (int k = 0; k < ids->GetCount(); ++k)
                if (!extended.Add(ids->GetAt(k)))
                    return false;
            for (int r = 0; r < m_nodeResultIds.GetCount(); ++r) {
                bool listed = false;
                for (int k = 0; k < ids->GetCount() && !listed; ++k)
                    listed = ids->GetAt(k) == m_sourceResultIds[r];
                if (listed && !extended.Add(m_nodeResultIds[r]))
                    return false;
            }
            if (!state->SetResultIds(&extended))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory adding the node results");
    }
    return true;
}

bool OpenFoamReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error)
{
    int position = -1;
    if (m_addNodeResults)
        for (int i = 0; i < m_nodeResultIds.GetCount() && position < 0; ++i)
            if (m_nodeResultIds[i] == spec.resultId)
                position = i;
    // Cached node values are valid for one state only, so a request for another state drops them.
    if (spec.stateId != m_readyState) {
        std::vector<WqRealArray>().swap(m_readyNodeValues);
        m_readyState = spec.stateId;
    }
    if (position < 0) {
        if (!VdmReader::GetResults(spec, result, progress, error))
            return false;
        // An element result read whole, as a node result would read it, gives its node
        // result now.
        int source = -1;
        for (int i = 0; m_addNodeResults && i < m_sourceResultIds.GetCount() && source < 0; ++i)
            if (m_sourceResultIds[i] == spec.resultId)
                source = i;
        const VdmResultInfo* info = source >= 0 ? findResultInfo(spec.stateId, spec.resultId) : nullptr;
        const QelRResultGroup* group = result.GetNumGroups() == 1 ? result.GetGroup(0) : nullptr;
        // Node values are cached only for a full read: no section filter, no substitute result,
        // every element, and all of the result's rows. A partial read would average the wrong
        // values.
        const bool whole = info && group && group->GetValues() && spec.sectionId < 0 && m_substituteResultId.IsUndefined() &&
                           group->GetNumItems() == m_numElements && group->GetNumComponents() == info->numRows();
        if (whole) {
            try {
                m_readyNodeValues.resize(static_cast<std::size_t>(m_sourceResultIds.GetCount()));
                WqRealArray& ready = m_readyNodeValues[static_cast<std::size_t>(source)];
                ready.Free();
                // If averaging fails, the slot is emptied so that a later node request computes
                // its values anew.
                if (!averageToNodes(group->GetValues(), info->numRows(), ready))
                    ready.Free();
            } catch (const std::bad_alloc&) {
                // Running out of memory drops the whole cache, but the element result already read
                // is still returned.
                std::vector<WqRealArray>().swap(m_readyNodeValues);
            }
        }
        return true;
    }
    const VdmResultInfo* info = findResultInfo(spec.stateId, m_sourceResultIds[position]);
    if (!info)
        return Fail("Error getting Vdm result info");
    try {
        WqRealArray values;
        const std::size_t at = static_cast<std::size_t>(position);
        const std::size_t expected = static_cast<std::size_t>(m_numNodes) * static_cast<std::size_t>(info->numRows());
        // A cached array is used only if it has exactly nodes × rows values. It is swapped out, so
        // it serves one request.
        if (at < m_readyNodeValues.size() && m_readyNodeValues[at].GetCount() > 0 &&
            static_cast<std::size_t>(m_readyNodeValues[at].GetCount()) == expected)
            values.Swap(m_readyNodeValues[at]);
        else if (!computeBoundaryConditionAwareNodeAverage(info, values))
            return false;
        const int rows = info->numRows();
        std::unique_ptr<QelRResultGroup> group(new QelRResultGroup);
        // The buffer goes to the group with SetMallocData; from here values no longer owns it.
        group->SetMallocData(values.ReleaseData(), m_numNodes, rows);
        if (result.AddGroup(group.get()) < 0)
            return false;
        group.release();
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory computing a node result");
    }
    return true;
}

bool OpenFoamReader::computeBoundaryConditionAwareNodeAverage(const VdmResultInfo* info, WqRealArray& out)
{
    const int d = info ? info->numRows() : 0;
    const std::size_t ne = static_cast<std::size_t>(m_numElements);
    if (d < 1)
        return Fail("Error reading result");
    WqRealArray values;
    // The element result is read whole, with section -1, and must hold exactly elements × rows
    // values.
    if (!m_vdmAccess.readResult(-1, info, nullptr, values, nullptr, nullptr, false, false) ||
        static_cast<std::size_t>(values.GetCount()) != ne * static_cast<std::size_t>(d))
        return Fail("Error reading result");
    return averageToNodes(values.GetData(), d, out);
}

bool OpenFoamReader::averageToNodes(const double* values, int d, WqRealArray& out)
{
    const std::size_t ne = static_cast<std::size_t>(m_numElements);
    // Element types are read once and reused until the element count changes.
    if (m_averageTypes.size() != ne) {
        if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(m_averageTypes) || m_averageTypes.size() != ne) {
            m_averageTypes.clear();
            return false;
        }
    }
    vis_Connect* connect = m_vdmAccess.connect();
    if (!connect || m_elementShapes.size() != ne)
        return Fail("Error reading result");
    // AllocForOverwrite takes an int, so a total above INT_MAX is refused rather than truncated.
    const std::size_t total = static_cast<std::size_t>(m_numNodes) * static_cast<std::size_t>(d);
    // Every value is written below (the cells' pass sets them all first).
    if (total > static_cast<std::size_t>(INT_MAX) || !out.AllocForOverwrite(static_cast<int>(total)))
        return Fail("Error reading result");
    // The kit's node lists as they stand; a polyhedron's faces give each of its nodes once,
    // as the geometry's node lists do.
    int most = 0;
    // most is the longest node list of any element and sizes the scratch list used when copying.
    vis_ConnectMaxElemNode(connect, &most);
    std::vector<int> scratch(static_cast<std::size_t>(std::max(most, 1)));
    // Uses the kit's list in place when there is one. Otherwise, or for shapes 8 and 9, it copies
    // into scratch. Polyhedral lists are sorted and deduplicated so each node counts once:
    // {3,5,3,7,5} becomes {3,5,7}.
    const auto listOf = [&](std::size_t e, int& count) -> const int* {
        const int element = static_cast<int>(e) + 1;
        int* list = nullptr;
        count = 0;
        vis_ConnectElemNodePtr(connect, element, &count, &list);
        const bool polyhedral = m_elementShapes[e] == 8 || m_elementShapes[e] == 9;
        if (!list || polyhedral) {
            count = 0;
            vis_ConnectElemNode(connect, element, &count, scratch.data());
            // A count outside 0..most gives an empty list rather than reading past scratch.
            if (count < 0 || count > most)
                count = 0;
            list = scratch.data();
            if (polyhedral) {
                std::sort(list, list + count);
                count = static_cast<int>(std::unique(list, list + count) - list);
            }
        }
        return list;
    };
    // Large models of cells whose lists the kit holds in place (no polyhedra) take the
    // cells' means over the cores.
    if (ne >= static_cast<std::size_t>(2 * kWqParallelGrain) && !m_cellRunsSought) {
        // The runs are found once: the kit's store does not move once the model is read.
        m_cellRunsSought = true;
        // Consecutive cells of equal list length whose lists follow each other in memory share one
        // run, up to kCellRunLength cells. Cells 0..2 of length 8 at p, p+8 and p+16 form one run
        // with a count of 3.
        std::vector<CellRun>& runs = m_cellRuns;
        bool inPlace = true;
        for (std::size_t e = 0; e < ne; ++e) {
            if (m_averageTypes[e] == BOUNDARY_FACE_TYPE)
                continue;
            int length = 0;
            int* list = nullptr;
            vis_ConnectElemNodePtr(connect, static_cast<int>(e) + 1, &length, &list);
            // One cell without an in-place list, or one polyhedron, disables the parallel path for
            // the whole model.
            inPlace = list && length > 0 && m_elementShapes[e] != 8 && m_elementShapes[e] != 9;
            if (!inPlace)
                break;
            CellRun* last = runs.empty() ? nullptr : &runs.back();
            if (last && last->first + last->count == e && last->length == length && last->count < kCellRunLength &&
                last->nodes + last->count * static_cast<std::size_t>(length) == list)
                ++last->count;
            else
                runs.push_back(CellRun{e, 1, length, list, 0, 0});
        }
        // Runs are kept only if every cell lies in place and the node ranges are worth it;
        // otherwise their memory is freed and the serial pass is used.
        m_cellRunsFound = inPlace && FindNodeRanges(runs, static_cast<std::size_t>(m_numNodes));
        if (!m_cellRunsFound)
            std::vector<CellRun>().swap(runs);
    }
    std::vector<int> count;
    const bool done = m_cellRunsFound && CellMeansAtNodesInParallel(values, m_cellRuns,
                                                                    static_cast<std::size_t>(m_numNodes), d,
                                                                    out.GetData(), count);
    if (!done)
        CellMeansAtNodes(values, m_averageTypes, listOf, 1, m_numNodes, d, out.GetData(), count);
    // The boundary-face pass is always serial and relies on every node already holding its cells'
    // mean.
    BoundaryFaceMeansAtNodes(values, m_averageTypes, listOf, 1, m_numNodes, d, out.GetData(), count);
    return true;
}

// offsets hold one more entry than elements, so element e's nodes are nodes[offsets[e]] up to
// nodes[offsets[e+1]], numbered from 0.
void OpenFoamReader::nodeAverage(const double* v, const std::vector<int>& types, const std::vector<int>& nodes,
                                 const std::vector<int>& offsets, int numNodes, int d, double* avg)
{
    AverageAtNodes(
        v, types,
        [&](std::size_t e, int& count) {
            count = offsets[e + 1] - offsets[e];
            return nodes.data() + offsets[e];
        },
        0, numNodes, d, avg);
}

bool OpenFoamReader::boundaryAwarePartIds(std::vector<int>& ids, std::vector<int>* cellParts)
{
    std::vector<int> types;
    if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(types) || types.size() != static_cast<std::size_t>(m_numElements))
        return false;
    // Part ids are per element, boundary faces included; no ids means no parts, which is not an
    // error.
    ids = m_vdmAccess.elementPartIds();
    if (ids.empty())
        return true;
    if (ids.size() != types.size())
        return false;
    // cellParts collects the parts of non-boundary elements before any filtering, so getParts can
    // tell which parts hold cells.
    if (cellParts)
        for (std::size_t e = 0; e < ids.size(); ++e)
            if (types[e] != BOUNDARY_FACE_TYPE)
                cellParts->push_back(ids[e]);
    for (std::size_t e = 0; e < ids.size(); ++e) {
        const unsigned int bit = elementTypeFilterBit(types[e]);
        // Filtered elements, those whose bit is 0x8000 or set in m_elementTypeFilter, and boundary
        // faces that are not kept get -1.
        if (bit == 0x8000u || (bit & m_elementTypeFilter) != 0 ||
            (types[e] == BOUNDARY_FACE_TYPE && !m_keepBoundaryFaces))
            ids[e] = -1;
    }
    return true;
}

bool OpenFoamReader::getElementPartIds(QelRElementGroup& group)
{
    std::vector<int> ids;
    if (!boundaryAwarePartIds(ids, nullptr))
        return false;
    if (!ids.empty())
        group.partIds.swap(ids);
    return true;
}

bool OpenFoamReader::getParts(QelRElementGroupInfo& group)
{
    std::vector<int> ids, cellParts;
    if (!boundaryAwarePartIds(ids, &cellParts))
        return false;
    VdmSortUnique(cellParts);
    VdmSortUnique(ids);
    for (int id : ids) {
        if (id == -1)
            continue;
        // A part that holds no cells is flagged 1 as boundary; a part with at least one cell gets
        // 0.
        const unsigned char boundary = std::binary_search(cellParts.begin(), cellParts.end(), id) ? 0 : 1;
        group.AddPart(id, m_vdmAccess.partName(id), boundary);
    }
    return true;
}

bool OpenFoamReader::getElements(QelRGeometry& geometry)
{
    if (m_keepBoundaryFaces)
        return VdmReader::getElements(geometry, true);
    if (!VdmReader::getElements(geometry, false))
        return false;
    std::vector<int> types;
    if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(types) || types.size() != static_cast<std::size_t>(m_numElements))
        return false;
    // Boundary faces are read with the other elements and then removed from the first element
    // group through this mask.
    std::vector<int> mask(types.size(), 0);
    bool any = false;
    for (std::size_t e = 0; e < types.size(); ++e)
        if (types[e] == BOUNDARY_FACE_TYPE)
            mask[e] = 1, any = true;
    if (geometry.GetNumElementGroups() < 1)
        return true;
    QelRElementGroup* group = geometry.GetElementGroup(0);
    if (any && (!group || !group->RemoveElements(mask.data())))
        return false;
    // After the removal, polyhedron faces are mapped to their elements' local nodes again; a
    // mismatch fails the read.
    if (group && group->PolyhedronCount() > 0 && !group->ComputePolyhedronFaceLocalNodes())
        return Fail("Polyhedron faces do not fit their elements' nodes");
    return true;
}
