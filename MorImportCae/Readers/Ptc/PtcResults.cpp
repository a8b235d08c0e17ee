// The kit's results on the h-mesh: node results as read, element results repeated for every
// h-element of a p-element, element-node results taken per h-element node from its
// p-element's values at the same node id; queries of single h-elements read only the
// p-elements they need.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

namespace {

// Logs the message at error level when the logger's level admits it and always returns false, so a
// failing step can end with return Fail(...); the logger is dereferenced unchecked, so it must not
// be null.
bool Fail(gzn::Logger* logger, const std::string& message)
{
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(gzn::String(message.c_str()), GZN_CODE_LOCATION);
    return false;
}

// The h-elements of every p-element, ascending: CSR lists over the p-element indices.
void GroupByPElement(const std::vector<int>& pOf, std::size_t pCount, std::vector<std::int64_t>& starts,
                     std::vector<int>& members)
{
    // A counting sort: the first pass counts each group into starts[p + 1], the prefix sum then
    // makes starts[p] the first slot of group p and starts[pCount] the total, so group p's members
    // are members[starts[p]] to members[starts[p + 1] - 1]. Entries of pOf outside 0..pCount-1
    // join no group. Example: pOf {1, 0, 1} with pCount 2 gives starts {0, 1, 3} and members {1,
    // 0, 2}.
    starts.assign(pCount + 1, 0);
    for (int p : pOf)
        if (p >= 0 && static_cast<std::size_t>(p) < pCount)
            ++starts[static_cast<std::size_t>(p) + 1];
    for (std::size_t p = 0; p < pCount; ++p)
        starts[p + 1] += starts[p];
    members.assign(static_cast<std::size_t>(starts[pCount]), 0);
    // One write cursor per group, starting at its first slot; walking i upward keeps each group's
    // members ascending.
    std::vector<std::int64_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < pOf.size(); ++i) {
        const int p = pOf[i];
        if (p >= 0 && static_cast<std::size_t>(p) < pCount)
            members[static_cast<std::size_t>(next[static_cast<std::size_t>(p)]++)] = static_cast<int>(i);
    }
}

// Where a node id's values start within the p-element being walked: an entry counts only for
// the p-element (stamp) that recorded it, so a node its p-element lacks finds nothing.
// Ids that fill their range well (the usual numbering from 1) index a table; others a map.
class NodePositions
{
public:
    // Builds no table, so every id goes to the map.
    explicit NodePositions(std::size_t expected) { m_map.reserve(expected); }
    // The table is used only when every id is positive and the largest is at most twice the count
    // plus 1024: ids 1..1000 give a table of 1001 slots, while an id of 5000 among 1000 ids, or
    // any id of 0 or below, chooses the map. Slots start at stamp -1, which no stamp given in this
    // file matches.
    explicit NodePositions(const std::vector<int>& ids)
    {
        int most = 0;
        bool positive = true;
        for (int id : ids) {
            positive = positive && id > 0;
            most = std::max(most, id);
        }
        if (positive && static_cast<std::size_t>(most) <= 2 * ids.size() + 1024)
            m_table.assign(static_cast<std::size_t>(most) + 1, {-1, -1});
        else
            m_map.reserve(ids.size());
    }
    // Ids the table cannot index (0, negative or past its end) go to the map even when a table
    // exists; find applies the same test, so an id is always looked up where it was recorded. A
    // later record of the same id overwrites the earlier one.
    void record(int id, int stamp, std::int64_t position)
    {
        if (!m_table.empty() && id > 0 && static_cast<std::size_t>(id) < m_table.size())
            m_table[static_cast<std::size_t>(id)] = {stamp, position};
        else
            m_map[id] = {stamp, position};
    }
    // Returns -1 for an id never recorded or recorded under another stamp, so one object serves a
    // walk over many p-elements without clearing between them.
    std::int64_t find(int id, int stamp) const
    {
        if (!m_table.empty() && id > 0 && static_cast<std::size_t>(id) < m_table.size()) {
            const auto& entry = m_table[static_cast<std::size_t>(id)];
            return entry.first != stamp ? -1 : entry.second;
        }
        const auto it = m_map.find(id);
        return it == m_map.end() || it->second.first != stamp ? -1 : it->second.second;
    }

private:
    // Indexed by id: the stamp and value position last recorded, or {-1, -1}.
    std::vector<std::pair<int, std::int64_t>> m_table;
    // Holds the ids the table does not cover, or all ids when no table was built.
    std::unordered_map<int, std::pair<int, std::int64_t>> m_map;
};

// n undefined values; as floats, the undefined value narrowed as a single-precision file
// holds it.
void FillUndefined(double* to, std::int64_t n)
{
    // DBL_MAX is the double undefined value; n of zero writes nothing.
    std::fill(to, to + n, DBL_MAX);
}

void FillUndefined(float* to, std::int64_t n)
{
    std::fill(to, to + n, WqNarrowToFloat(DBL_MAX));
}

// Copies n values, or fills the undefined value when the source is not there.
void CopyOrUndefined(const double* values, std::int64_t from, int n, double* to)
{
    // A negative start means the source is not there; no upper bound is checked, so callers must
    // make sure from + n lies within the values.
    if (from < 0)
        FillUndefined(to, n);
    else
        std::copy(values + from, values + from + n, to);
}

// The same into floats, each narrowed.
void CopyOrUndefined(const double* values, std::int64_t from, int n, float* to)
{
    if (from < 0)
        FillUndefined(to, n);
    else
        std::transform(values + from, values + from + n, to, WqNarrowToFloat);
}

// The mapped values' array: doubles, or floats for a caller that writes single precision.
struct HMeshValues
{
    // Receives the mapped values when no float array is given.
    WqRealArray doubles;
    // When set, the caller's single-precision array, which alloc and each use in place of doubles.
    WqFloatArray* floats = nullptr;
    bool alloc(std::int64_t size)
    {
        // The arrays take an int count, so sizes above INT_MAX fail rather than wrap.
        if (size > INT_MAX)
            return false;
        return floats ? floats->Alloc(static_cast<int>(size), -1, true)
                      : doubles.Alloc(static_cast<int>(size), -1, true);
    }
    // The callable gets the active array's data as float* or double*, so a generic lambda is
    // compiled for both and the mapping is written once.
    template <class Fill>
    void each(const Fill& fill)
    {
        if (floats)
            fill(floats->GetData());
        else
            fill(doubles.GetData());
    }
    // Hands the mapped values over: into the doubles read, or left in the floats.
    void finish(WqRealArray& values)
    {
        // In float mode values is freed, since the results now live in floats; otherwise values
        // takes the mapped doubles by swap.
        if (floats)
            values.Free();
        else
            values.Swap(doubles);
    }
};

} // namespace

// Reads the p-element node lists, their lengths and the node ids, and builds firsts so that
// p-element e's nodes are nodes[firsts[e]] to nodes[firsts[e + 1] - 1]; each node entry is a
// 1-based index into nodeIds. Example: sizes {4, 3} give firsts {0, 4, 7}, and nodes must then
// hold exactly 7 entries.
bool PtcReader::readElementNodeDatasets(std::vector<int>& nodes, std::vector<int>& sizes, std::vector<int>& nodeIds,
                                        std::vector<std::int64_t>& firsts)
{
    if (!m_vdmAccess.dataset("ELEM.NODE.EL").read(nodes) || !m_vdmAccess.dataset("ELEM.SIZE.E").read(sizes) ||
        !m_vdmAccess.dataset("NID.N").read(nodeIds))
        return false;
    // The node lists must fill "ELEM.NODE.EL" exactly and name nodes of "NID.N".
    firsts.assign(sizes.size() + 1, 0);
    for (std::size_t e = 0; e < sizes.size(); ++e) {
        // A negative length would move firsts backwards, so it fails the read.
        if (sizes[e] < 0)
            return false;
        firsts[e + 1] = firsts[e] + sizes[e];
    }
    if (firsts.back() != static_cast<std::int64_t>(nodes.size()))
        return false;
    const int count = static_cast<int>(nodeIds.size());
    // With count ids the valid indices are 1 to count; an empty node list passes.
    return std::all_of(nodes.begin(), nodes.end(), [&](int k) { return k >= 1 && k <= count; });
}

// Reorders values read per p-element into values per h-element, in the order of
// m_hElementPElementIndices; starts, when given, holds each p-element's first value, otherwise the
// blocks are taken as packed in p-element order. With floats given, the result ends in floats and
// values is freed; otherwise values holds the result. On failure values is left as read.
bool PtcReader::MapResultToHMesh(const VdmResultInfo* info, WqRealArray& values, const WqIntArray* starts,
                                 WqFloatArray* floats)
{
    // Node results stay as read (narrowed for single precision).
    const auto asRead = [&] {
        // Without floats nothing is copied; with them every value is narrowed and values is freed,
        // so the caller must take the count from floats.
        if (!floats)
            return true;
        if (!floats->Alloc(values.GetCount(), -1, true))
            return false;
        std::transform(values.GetData(), values.GetData() + values.GetCount(), floats->GetData(), WqNarrowToFloat);
        values.Free();
        return true;
    };
    if (!info)
        return false;
    const int location = info->location();
    // Location 4 is not mapped and fails; 1 and -99 keep the values as read.
    if (location == 4)
        return false;
    if (location == 1 || location == -99)
        return asRead();
    const int n = info->numRows();
    const std::size_t H = m_hElementPElementIndices.size();
    // With no h-elements there is nothing to map to, so the values pass through before n is even
    // checked.
    if (H == 0)
        return asRead();
    if (n < 1)
        return false;
    const std::int64_t available = values.GetCount();
    // Where p-element p's values start in the values read.
    auto startOf = [&](std::size_t p, std::int64_t running) -> std::int64_t {
        if (starts)
            return static_cast<int>(p) < starts->GetCount() ? (*starts)[static_cast<int>(p)] : -1;
        return running;
    };

    HMeshValues mapped;
    mapped.floats = floats;
    // Each h-element takes a copy of its p-element's n values. Example: n 6, h-element 5 on
    // p-element 2 with packed blocks copies values 12 to 17 into slots 30 to 35.
    if (location == 2) {
        if (!mapped.alloc(static_cast<std::int64_t>(H) * n))
            return false;
        bool ok = true;
        mapped.each([&](auto* to) {
            for (std::size_t i = 0; i < H && ok; ++i) {
                const std::size_t p = static_cast<std::size_t>(m_hElementPElementIndices[i]);
                const std::int64_t from = startOf(p, static_cast<std::int64_t>(p) * n);
                // Any p-element block that is missing or runs past the values read stops the loop
                // and fails the whole mapping; as from is checked non-negative, no undefined fill
                // happens on this path.
                ok = from >= 0 && from + n <= available;
                if (ok)
                    CopyOrUndefined(values.GetData(), from, n, to + static_cast<std::int64_t>(i) * n);
            }
        });
        if (!ok)
            return false;
        mapped.finish(values);
        return true;
    }

    // Element nodes.
    std::vector<std::int64_t> hStarts(H + 1, 0);
    // n values for each node of each h-element, node counts taken from m_elementOffsets. Example:
    // n 3 with h-elements of 4 and 8 nodes gives hStarts {0, 12, 36}.
    for (std::size_t i = 0; i < H; ++i)
        hStarts[i + 1] = hStarts[i] + static_cast<std::int64_t>(n) * (m_elementOffsets[i + 1] - m_elementOffsets[i]);
    if (!mapped.alloc(hStarts[H]))
        return false;
    std::vector<int> nodes, sizes, nodeIds;
    std::vector<std::int64_t> firsts;
    // The p-elements' node lists tell which part of each value block belongs to which node id.
    if (!readElementNodeDatasets(nodes, sizes, nodeIds, firsts))
        return false;
    std::vector<std::int64_t> memberStarts;
    std::vector<int> members;
    // H-elements whose p-element index lies outside the p-elements read join no group, so their
    // entries keep the undefined fill.
    GroupByPElement(m_hElementPElementIndices, sizes.size(), memberStarts, members);
    // Sized from all node ids, so the usual numbering from 1 uses the table.
    NodePositions positions(nodeIds);
    bool ok = true;
    mapped.each([&](auto* to) {
        FillUndefined(to, hStarts[H]);  // entries no p-element reaches stay undefined
        // Offset of p-element k under the packed layout, used only when no starts array was given.
        std::int64_t running = 0;
        // For each p-element k: record where each of its node ids' n values start, then fill every
        // node of each of its h-elements from those positions; stamping with k hides the records
        // of earlier p-elements, so the table never needs clearing.
        for (std::size_t k = 0; k < sizes.size() && ok; ++k) {
            const std::int64_t v = startOf(k, running);
            const std::int64_t block = static_cast<std::int64_t>(n) * sizes[k];
            // running grows before the check so the packed offsets stay right; a failing block
            // ends the walk anyway.
            running += block;
            ok = v >= 0 && v + block <= available;
            if (!ok)
                break;
            // The j-th node of p-element k: nodes gives a 1-based index into nodeIds, and that
            // node's id is recorded at v + j * n. Example: n 3 and v 30 put node 0 at 30 and node
            // 1 at 33.
            for (int j = 0; j < sizes[k]; ++j)
                positions.record(nodeIds[static_cast<std::size_t>(nodes[static_cast<std::size_t>(firsts[k] + j)] - 1)],
                                 static_cast<int>(k), v + static_cast<std::int64_t>(j) * n);
            for (std::int64_t m = memberStarts[k]; m < memberStarts[k + 1]; ++m) {
                const std::size_t i = static_cast<std::size_t>(members[static_cast<std::size_t>(m)]);
                for (int j = m_elementOffsets[i]; j < m_elementOffsets[i + 1]; ++j) {
                    // An h-element node whose id is not among its p-element's nodes finds -1 and
                    // so gets undefined values.
                    const std::int64_t from =
                        positions.find(m_connectivity[static_cast<std::size_t>(j)], static_cast<int>(k));
                    CopyOrUndefined(values.GetData(), from, n,
                                    to + hStarts[i] + static_cast<std::int64_t>(j - m_elementOffsets[i]) * n);
                }
            }
        }
    });
    if (!ok)
        return false;
    mapped.finish(values);
    return true;
}

// Reads one result for the requested state and result, maps it onto the h-mesh and adds it to
// result as a single group of count / numRows entries, each numRows values wide.
bool PtcReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error)
{
    bool substituted = false;
    VdmResultInfo* info = findRequestedResultInfo(spec.stateId, spec.resultId, substituted);
    if (!info)
        return Fail(m_logger, "Error getting dataset info");
    // A substituted result is read averaged onto the nodes: nothing to map.
    if (substituted)
        return VdmReader::GetResults(spec, result, progress, error);
    // A section manager is looked up only when a section is asked for; otherwise null is passed.
    const VdmResultSectionInfoManager* sections = spec.sectionId >= 0 ? findSectionManager(info->sectionLink()) : nullptr;
    WqRealArray values;
    WqIntArray starts;
    // Passing starts makes readResult report where each p-element's values begin, which
    // MapResultToHMesh uses in place of packed offsets.
    if (!m_vdmAccess.readResult(spec.sectionId, info, sections, values, nullptr, &starts, false, false))
        return Fail(m_logger, "Error reading result");
    // A caller writing single precision gets the h-mesh's values as floats.
    WqFloatArray floats;
    if (!MapResultToHMesh(info, values, &starts, spec.singlePrecision ? &floats : nullptr))
        return Fail(m_logger, "Error mapping result");
    const int numRows = info->numRows();
    // The count comes from whichever array holds the mapped values.
    const int count = spec.singlePrecision ? floats.GetCount() : values.GetCount();
    // Example: 12 values of 3 rows give 4 entries; 13 values fail.
    if (numRows < 1 || count % numRows != 0)
        return Fail(m_logger, "Error reading result");
    // Allocated without throwing; the unique_ptr deletes the group if a later step fails, and
    // releases it only after AddGroup has accepted it.
    std::unique_ptr<QelRResultGroup> group(new (std::nothrow) QelRResultGroup);
    if (!group)
        return Fail(m_logger, "Error reading result");
    if (spec.singlePrecision)
        group->SetMallocFloats(floats.ReleaseData(), count / numRows, numRows);
    else
        group->SetMallocData(values.ReleaseData(), count / numRows, numRows);
    // A negative return of AddGroup is taken as failure.
    if (result.AddGroup(group.get()) < 0)
        return Fail(m_logger, "Error reading result");
    group.release();
    return true;
}

// Like GetResults but for displacements; the result info is looked up directly, so no substitute
// is read through the base reader.
bool PtcReader::GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress*, WqError*)
{
    const VdmResultInfo* info = findResultInfo(spec.stateId, spec.resultId);
    if (!info)
        return Fail(m_logger, "Error getting dataset info");
    const VdmResultSectionInfoManager* sections = spec.sectionId >= 0 ? findSectionManager(info->sectionLink()) : nullptr;
    WqRealArray values;
    WqIntArray starts;
    if (!m_vdmAccess.readResult(spec.sectionId, info, sections, values, nullptr, &starts, false, false))
        return Fail(m_logger, "Error reading result");
    WqFloatArray floats;
    if (!MapResultToHMesh(info, values, &starts, spec.singlePrecision ? &floats : nullptr))
        return Fail(m_logger, "Error mapping result");
    // Translations, or translations followed by rotations: nothing else is a displacement.
    const int numRows = info->numRows();
    const int count = spec.singlePrecision ? floats.GetCount() : values.GetCount();
    // Example: 30 values of 6 rows give 5 entries with rotations; 4 rows fail whatever the count.
    if ((numRows != 3 && numRows != 6) || count % numRows != 0)
        return Fail(m_logger, "Error reading result: displacements need 3 or 6 values per node, the result has " +
                                  std::to_string(numRows));
    // The flag passed is whether rotations follow the translations.
    std::unique_ptr<QelRDisplacementGroup> group(new (std::nothrow) QelRDisplacementGroup(numRows == 6));
    if (!group)
        return Fail(m_logger, "Error reading result");
    if (spec.singlePrecision)
        group->SetMallocFloats(floats.ReleaseData(), count / numRows);
    else
        group->SetMallocData(values.ReleaseData(), count / numRows);
    if (displacement.AddGroup(group.get()) < 0)
        return Fail(m_logger, "Error reading result");
    group.release();
    return true;
}

// ------------------------------------------------------------------------ queries

bool PtcReader::MapQueryResultToHElements(const VdmResultInfo* info, WqRealArray& values, const std::vector<int>& ids,
                                          const std::vector<int>& entities, const std::vector<int>& starts,
                                          std::vector<std::int64_t>& hBegins, std::vector<std::int64_t>& hLengths)
{
    // Maps values read only for the p-elements in entities onto the h-elements named by ids,
    // replacing values with a packed array where ids[k]'s values start at hBegins[k] and span
    // hLengths[k]. entities must be ascending and unique, and starts[m] is the first value of
    // entities[m], with one more entry closing the last block. Location 4 is not mapped.
    if (!info || info->location() == 4)
        return false;
    const int n = info->numRows();
    hBegins.assign(ids.size(), 0);
    hLengths.assign(ids.size(), 0);
    // No entities means nothing was read: every id keeps a zero begin and length.
    if (entities.empty())
        return true;
    // starts needs one bound more than entities, so each entity's block has an end.
    if (n < 1 || starts.size() != entities.size() + 1)
        return false;
    const std::int64_t available = values.GetCount();
    auto elementOf = [&](int id) { return elementIndexOfId(id); };
    // Binary search, so entities must be sorted; -1 when the p-element was not read.
    auto positionOf = [&](int p) -> int {
        const auto it = std::lower_bound(entities.begin(), entities.end(), p);
        return it == entities.end() || *it != p ? -1 : static_cast<int>(it - entities.begin());
    };

    WqRealArray mapped;
    // ids[k] gets n values at k * n, copied from its p-element's block. Example: n 6 and three ids
    // give 18 values, the second id's at 6 to 11.
    if (info->location() == 2) {
        const std::int64_t size = static_cast<std::int64_t>(ids.size()) * n;
        if (size > INT_MAX || !mapped.Alloc(static_cast<int>(size), -1, true))
            return false;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const int t = elementOf(ids[k]);
            if (t < 0)
                return false;
            const int q = positionOf(m_hElementPElementIndices[static_cast<std::size_t>(t)]);
            // A p-element missing from entities, or whose n values run past the data read, fails
            // the whole mapping.
            if (q < 0 || starts[static_cast<std::size_t>(q)] + static_cast<std::int64_t>(n) > available)
                return false;
            hBegins[k] = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(k);
            hLengths[k] = n;
            CopyOrUndefined(values.GetData(), starts[static_cast<std::size_t>(q)], n, mapped.GetData() + hBegins[k]);
        }
        // values takes the mapped array; after the swap mapped holds the values read.
        values.Swap(mapped);
        return true;
    }

    // Element nodes.
    std::vector<int> element(ids.size());
    std::int64_t total = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const int t = elementOf(ids[k]);
        if (t < 0)
            return false;
        element[k] = t;
        hBegins[k] = total;
        hLengths[k] = static_cast<std::int64_t>(n) *
                      (m_elementOffsets[static_cast<std::size_t>(t) + 1] - m_elementOffsets[static_cast<std::size_t>(t)]);
        total += hLengths[k];
    }
    if (total > INT_MAX || !mapped.Alloc(static_cast<int>(total), -1, true))
        return false;
    std::vector<int> nodes, sizes, nodeIds;
    std::vector<std::int64_t> firsts;
    if (!readElementNodeDatasets(nodes, sizes, nodeIds, firsts))
        return false;
    // The ids by the position of their p-element among the entities.
    std::vector<int> positionOfId(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        positionOfId[k] = positionOf(m_hElementPElementIndices[static_cast<std::size_t>(element[k])]);
        if (positionOfId[k] < 0)
            return false;
    }
    std::vector<std::int64_t> memberStarts;
    std::vector<int> members;
    GroupByPElement(positionOfId, entities.size(), memberStarts, members);
    // Built without a table, so every record goes to the map, sized for the few p-elements a query
    // reads.
    NodePositions positions(64);
    for (std::size_t m = 0; m < entities.size(); ++m) {
        const int e = entities[m];
        // e indexes the p-element node lists; an index outside them fails.
        if (e < 0 || static_cast<std::size_t>(e) >= sizes.size())
            return false;
        const std::int64_t v = starts[m];
        // The whole block of n values per node must lie in the data read.
        if (v + static_cast<std::int64_t>(n) * sizes[static_cast<std::size_t>(e)] > available)
            return false;
        // Recorded as in MapResultToHMesh, stamped with the entity position m so lookups for later
        // entities ignore earlier ones.
        for (int j = 0; j < sizes[static_cast<std::size_t>(e)]; ++j)
            positions.record(nodeIds[static_cast<std::size_t>(nodes[static_cast<std::size_t>(firsts[static_cast<std::size_t>(e)] + j)] - 1)],
                             static_cast<int>(m), v + static_cast<std::int64_t>(j) * n);
        for (std::int64_t g = memberStarts[m]; g < memberStarts[m + 1]; ++g) {
            const std::size_t k = static_cast<std::size_t>(members[static_cast<std::size_t>(g)]);
            const std::size_t t = static_cast<std::size_t>(element[k]);
            // Nodes of the h-element missing from its p-element get undefined values.
            for (int j = m_elementOffsets[t]; j < m_elementOffsets[t + 1]; ++j)
                CopyOrUndefined(values.GetData(),
                                positions.find(m_connectivity[static_cast<std::size_t>(j)], static_cast<int>(m)), n,
                                mapped.GetData() + hBegins[k] + static_cast<std::int64_t>(j - m_elementOffsets[t]) * n);
        }
    }
    values.Swap(mapped);
    return true;
}

// Answers a query for each state and result named, appending one value per item to collection in
// item order. Element items are read only for the p-elements they lie on; node items are read
// directly. Any allocation failure, thrown by the library or by the explicit throws below, ends
// the query through the catch with false; values added before a failure stay in collection.
bool PtcReader::QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& collection, WqProgress* progress,
                            WqError* error)
{
    try {
        // One type per h-element (the buffer also holds the base's count, should it differ).
        const std::size_t hCount = m_elementTypes.size();
        std::vector<int> types(std::max(hCount, static_cast<std::size_t>(std::max(m_numElements, 0))),
                               WQFEM_ELEM_UNKNOWN);
        // The types give each h-element's count of sub-entities below.
        if (!types.empty() && !getElementTypes(types.data()))
            return false;
        const int itemCount = spec.GetNumItems();
        for (int si = 0; si < spec.stateIds.GetCount(); ++si) {
            const int stateId = spec.stateIds[si];
            for (int ri = 0; ri < spec.resultIds.GetCount(); ++ri) {
                const int resultId = spec.resultIds[ri];
                bool substituted = false;
                VdmResultInfo* info = findRequestedResultInfo(stateId, resultId, substituted);
                if (!info)
                    return Fail(m_logger, "Error reading dataset");
                if (substituted) {
                    // Read averaged onto the nodes: the items name nodes, as for the base.
                    QelRQuerySpec one;
                    // The sub-query holds only this state and result, so the base answers just
                    // this pair and appends to the same collection.
                    one.stateIds.Add(stateId);
                    one.resultIds.Add(resultId);
                    one.sectionId = spec.sectionId;
                    one.items = spec.items;
                    if (!VdmReader::QueryResult(one, collection, progress, error))
                        return false;
                    continue;
                }
                const VdmResultSectionInfoManager* sections =
                    spec.sectionId >= 0 ? findSectionManager(info->sectionLink()) : nullptr;
                const int location = info->location();
                // Location 1 items name nodes; all others name h-elements.
                const bool atNodes = location == 1;

                // The entity id of every item and its number of sub-entities.
                std::vector<int> itemIds(static_cast<std::size_t>(itemCount));
                std::unordered_map<int, int> subCount;
                for (int k = 0; k < itemCount; ++k) {
                    const QelRQueryItem& item = spec.item(k);
                    int id = item.item;
                    int parts = 1;
                    // Elements are taken by id, or by an index below hCount turned into its id; an
                    // item matching neither fails. parts is the count of sub-entities: node count
                    // for location 3, face count for location 4, and 1 otherwise or when the type
                    // gives fewer.
                    if (!atNodes) {
                        int t = -1;
                        if (item.IsItemReferencedById()) {
                            t = elementIndexOfId(id);
                        } else if (id >= 0 && static_cast<std::size_t>(id) < hCount) {
                            t = id;
                            id = m_elementIds[static_cast<std::size_t>(t)];
                        }
                        if (t < 0)
                            return Fail(m_logger, "Error reading result: the query names element " +
                                                      std::to_string(item.item) + ", which the model does not hold");
                        const int type = types[static_cast<std::size_t>(t)];
                        if (location == 3)
                            parts = WqGetElementNodeCount(type);
                        else if (location == 4)
                            parts = WqGetElementFaceCount(type);
                        if (parts < 1)
                            parts = 1;
                    } else {
                        // Nodes are taken by their index.
                        id = item.IsItemReferencedById() ? m_vdmAccess.nodeIndex(id) - 1 : id;
                        if (id < 0 || id >= m_numNodes)
                            return Fail(m_logger, "Error reading result: the query names node " +
                                                      std::to_string(item.item) + ", which the model does not hold");
                    }
                    itemIds[static_cast<std::size_t>(k)] = id;
                    // Keyed by id, so items naming one entity twice share one count.
                    subCount[id] = parts;
                }
                // Sorted and unique, so each entity is read and mapped once however many items
                // name it; empty only when there are no items.
                std::vector<int> ids(itemIds);
                std::sort(ids.begin(), ids.end());
                ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                if (ids.empty())
                    continue;

                // The entities to read: the nodes, or the p-elements of the h-elements.
                std::vector<int> entities(ids.size());
                // For elements, several ids can share one p-element.
                for (std::size_t k = 0; k < ids.size(); ++k) {
                    if (atNodes) {
                        entities[k] = ids[k];
                    } else {
                        entities[k] =
                            m_hElementPElementIndices[static_cast<std::size_t>(elementIndexOfId(ids[k]))];
                    }
                }
                // Each p-element is read once even when several named h-elements lie on it.
                std::vector<int> sortedEntities(entities);
                std::sort(sortedEntities.begin(), sortedEntities.end());
                sortedEntities.erase(std::unique(sortedEntities.begin(), sortedEntities.end()), sortedEntities.end());
                WqIntArray toRead, offsets;
                // Allocation failure is thrown to reach the out-of-memory handler.
                if (!toRead.Alloc(static_cast<int>(sortedEntities.size()), -1, true) ||
                    !offsets.Alloc(static_cast<int>(sortedEntities.size()) + 1, -1, true))
                    throw std::bad_alloc();
                std::copy(sortedEntities.begin(), sortedEntities.end(), toRead.GetData());
                // offsets is allocated one longer but given the entity count, so readResult
                // reports one start per entity.
                offsets.SetCount(static_cast<int>(sortedEntities.size()));
                WqRealArray read;
                if (!m_vdmAccess.readResult(spec.sectionId, info, sections, read, &toRead, &offsets, false, false))
                    return Fail(m_logger, "Error reading result");
                // The end of the data read closes the last block, giving the extra bound
                // MapQueryResultToHElements requires.
                std::vector<int> starts(offsets.GetData(), offsets.GetData() + sortedEntities.size());
                starts.push_back(read.GetCount());

                std::vector<std::int64_t> hBegins, hLengths;
                if (atNodes) {
                    // For nodes, entities equals ids, so each id's block is its own values, used
                    // in place from the data read.
                    hBegins.resize(ids.size());
                    hLengths.resize(ids.size());
                    for (std::size_t k = 0; k < ids.size(); ++k) {
                        const std::size_t q = static_cast<std::size_t>(
                            std::lower_bound(sortedEntities.begin(), sortedEntities.end(), entities[k]) -
                            sortedEntities.begin());
                        hBegins[k] = starts[q];
                        hLengths[k] = starts[q + 1] - starts[q];
                    }
                } else if (!MapQueryResultToHElements(info, read, ids, sortedEntities, starts, hBegins, hLengths)) {
                    return Fail(m_logger, "Error mapping result on h-elements");
                }

                // Items are answered in their given order, each finding its id's slot by binary
                // search in ids.
                for (int k = 0; k < itemCount; ++k) {
                    const QelRQueryItem& item = spec.item(k);
                    const int id = itemIds[static_cast<std::size_t>(k)];
                    const std::size_t position =
                        static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
                    const int parts = subCount[id];
                    // Each sub-entity's share. Example: location 3 with n 6 on a 4-node element
                    // gives hLengths 24 and per 6; subIndex 2 reads the 6 values from hBegins +
                    // 12. A subIndex of 255 reads sub-entity 0.
                    const std::int64_t per = hLengths[position] / parts;
                    const int local = item.subIndex == 255 ? 0 : item.subIndex;
                    if (local >= parts)
                        return Fail(m_logger, "Error reading result: the query names sub-entity " +
                                                  std::to_string(item.subIndex) + " of an entity with " +
                                                  std::to_string(parts));
                    QelRDataValue value;
                    value.stateId = stateId;
                    value.resultId = resultId;
                    value.geometryId = spec.sectionId;
                    value.geometryInstanceId = 0;
                    value.groupIndex = 0;
                    value.item = item.item;
                    value.subIndex = item.subIndex;
                    // With per 0 the value is added with no values set.
                    if (per > 0 && !value.values.SetValues(read.GetData() + hBegins[position] + per * local,
                                                           static_cast<int>(per)))
                        throw std::bad_alloc();
                    // A negative return of Add is handled as out of memory.
                    if (collection.Add(value) < 0)
                        throw std::bad_alloc();
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(m_logger, "Out of memory answering the query");
    }
    return true;
}
