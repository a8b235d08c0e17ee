// Sets and queries of the FEM data interface. A set arrives from the reader as items of its
// element and node groups and is wanted as items of the parts built from those groups; a
// query asks for the values of chosen results at chosen nodes or elements in chosen states,
// answered by the reader itself when it supports queries, otherwise picked out of whole
// results read state by state.
#include "LibUnstructGrid/WqODataInterfaceFEM.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/QelRContainers.h"
#include "LibUnstructGrid/WqODataElementResult.h"
#include "LibUnstructGrid/WqODataFEMElements.h"
#include "LibUnstructGrid/WqODataFEMGeometry.h"
#include "LibUnstructGrid/WqODataState.h"
#include "LibUnstructGrid/WqODatabaseMetaData.h"
#include "LibUnstructGrid/WqOFEMReader.h"
#include "LibUnstructGrid/WqProgress.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace {

// Item-type codes of a reader set, nodes 1 and elements 4; GetSet expects only these two.
const int ITEM_NODE = 1;
const int ITEM_ELEMENT = 4;

// Requires ascending order; GetSet sorts every group list before any lookup.
bool containsSorted(const std::vector<int>& sorted, int value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace

// Reads the set from the reader and groups its item numbers by database geometry id and group
// index. Then, for each part of each geometry in the spec, it keeps every part-local index j whose
// source index appears in the matching group list, so the set ends up as (part id, local index)
// items. Progress goes to 5, the reader read fills 5..70, then 75 and 100. It returns false for
// missing database info, a null set, an unknown set id, a reader failure or an allocation failure;
// on the last, the set may already carry its id and some items.
bool WqDataFEMInterface::GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error)
{
    GZN_ASSERT(m_pReaderDatabaseInfo);
    GZN_ASSERT(set);
    if (!m_pReaderDatabaseInfo || !set)
        return false;
    const QelRSetInfo* frSetInfo = FindReaderSetInfo(spec.m_setId);
    GZN_ASSERT(frSetInfo);
    if (!frSetInfo)
        return false;
    const int itemTypeInSet = frSetInfo->itemType;
    // Only asserted: any other item type carries on and is handled by the node branch below.
    GZN_ASSERT(itemTypeInSet == ITEM_ELEMENT || itemTypeInSet == ITEM_NODE);

    WqProgress::SetPercent(progress, 5);
    // The reader's own progress is scaled into 5..70; the sub-range is ended on both the failure
    // and success paths.
    WqIntPair range = WqProgress::BeginSubRange(progress, 5, 70);
    QelRSet readerSet;
    if (!m_pReader->GetSet(spec.m_setId, readerSet, progress, error))
    {
        LogError(gzn::String("Error getting set from reader."), GZN_CODE_LOCATION);
        WqProgress::EndSubRange(progress, range);
        return false;
    }
    WqProgress::EndSubRange(progress, range);
    WqProgress::SetPercent(progress, 70);

    try
    {
        // Group the reader's items by (database geometry id, group index).
        std::map<std::pair<int, int>, std::vector<int>> lists;
        std::vector<int>* current = nullptr;
        const QelRSetItem* items = readerSet.GetItems();
        for (int i = 0; i < readerSet.GetNumItems(); ++i)
        {
            const QelRSetItem& item = items[i];
            // A list is looked up only when geometry, instance or group changes from the previous
            // item, so a run of items from one group costs one map lookup. A group seen again in a
            // later run reuses the same list through operator[]. Example: items in groups 2, 2, 3,
            // 2 do three lookups into two lists.
            if (i == 0 || !current || item.geometryId != items[i - 1].geometryId ||
                item.geometryInstanceId != items[i - 1].geometryInstanceId || item.groupIndex != items[i - 1].groupIndex)
            {
                // Converts the reader's geometry and instance pair into the database geometry id,
                // the same id the spec geometries' GetId() is matched against below.
                const int geometryId = FindDatabaseGeometryId(item.geometryId, item.geometryInstanceId);
                current = &lists[std::make_pair(geometryId, item.groupIndex)];
            }
            current->push_back(item.item);
        }
        // The sort makes the binary search in containsSorted valid; duplicate item numbers stay
        // and do no harm.
        for (auto& entry : lists)
            std::sort(entry.second.begin(), entry.second.end());

        WqProgress::SetPercent(progress, 75);
        set->SetId(spec.m_setId);
        set->SetItemType(itemTypeInSet);

        // Collected first and added in order, so that the sorted set only ever appends.
        std::vector<WqDataSetItem> found;
        for (int g = 0; g < spec.GetNumGeometries(); ++g)
        {
            WqDataFEMGeometry* apiGeo = spec.GetGeometry(g);
            GZN_ASSERT(apiGeo);
            if (!apiGeo)
                continue;
            for (int p = 0; p < apiGeo->GetNumParts(); ++p)
            {
                WqDataFEMPart* part = apiGeo->GetPart(p);
                if (!part)
                    continue;
                const WqIntArray* sourceIndices = nullptr;
                int groupIndex = -1;
                // Elements take the group index from source reference 3 and nodes from source
                // reference 4, the same pairing the queries use.
                if (itemTypeInSet == ITEM_ELEMENT)
                {
                    if (part->GetElements())
                        sourceIndices = part->GetElements()->GetSourceIndices();
                    groupIndex = part->GetSourceReference(3);
                }
                else
                {
                    if (part->GetNodes())
                        sourceIndices = part->GetNodes()->GetSourceIndices();
                    groupIndex = part->GetSourceReference(4);
                }
                // A part with no group or no source indices contributes nothing to the set.
                if (groupIndex < 0 || !sourceIndices)
                    continue;
                auto list = lists.find(std::make_pair(apiGeo->GetId(), groupIndex));
                if (list == lists.end())
                    continue;
                const WqIntPair partKey = part->GetPartID();
                // j is the part-local index, and that is what the set item records, not the
                // reader's item number; the cost is part items times log of the group size.
                for (int j = 0; j < sourceIndices->GetCount(); ++j)
                {
                    if (containsSorted(list->second, sourceIndices->GetAt(j)))
                        found.push_back(WqDataSetItem(partKey, j));
                }
            }
        }
        std::sort(found.begin(), found.end());
        for (const WqDataSetItem& item : found)
            set->AddItem(item);
    }
    catch (const std::bad_alloc&)
    {
        LogError(gzn::String("Error getting set from reader."), GZN_CODE_LOCATION);
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// Works on a copy because both paths call ResolveItems on a non-const spec, leaving the caller's
// spec untouched. The path is chosen by whether the reader answers queries itself.
bool WqDataFEMInterface::Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
                               WqError* error)
{
    GZN_ASSERT(m_pReaderInfo);
    if (!m_pReaderInfo)
        return false;
    WqFEMQuerySpec copy(spec);
    if (m_pReaderInfo->GetSupportsQuery())
        return PerformReaderQuery(copy, values, progress, error);
    return PerformInterfaceQuery(copy, values, progress, error);
}

// Builds one reader request covering all states, results and items, runs it once, then unpacks the
// answer into one record per state, result and item, nested in that order. Items addressed by id
// (itemIndex < 0) go to the reader by id. Items addressed by part-local index are first translated
// to reader source indices, which are kept in sourceIndex for the lookup. Progress: 10 before the
// call, 10..80 inside the reader, then 80..100 by records done.
bool WqDataFEMInterface::PerformReaderQuery(WqFEMQuerySpec& spec, WqDataValueCollection* pCollection,
                                            WqProgress* progress, WqError* error)
{
    GZN_ASSERT(m_pReader);
    GZN_ASSERT(m_pReaderInfo);
    GZN_ASSERT(m_pReaderInfo && m_pReaderInfo->GetSupportsQuery());
    GZN_ASSERT(pCollection);
    WqDataFEMGeometry* pGeo = spec.GetGeometry();
    GZN_ASSERT(pGeo);
    if (!m_pReader || !m_pReaderInfo || !pCollection || !pGeo || !m_pReaderDatabaseInfo)
        return false;
    // A failed ResolveItems is asserted and returns false before anything is requested.
    if (!spec.ResolveItems())
    {
        GZN_ASSERT(0);
        return false;
    }

    try
    {
        QelRQuerySpec readerSpec;
        int readerGeometryId = -1;
        int instanceId = -1;
        FindReaderGeometryPair(pGeo->GetId(), readerGeometryId, instanceId);
        readerSpec.stateIds = spec.m_stateIds;
        readerSpec.sectionId = spec.m_sectionId;
        for (int i = 0; i < spec.m_resultIds.GetCount(); ++i)
        {
            const WqDFIResultSource* source = FindResultSource(spec.m_resultIds.GetAt(i));
            // Reader ids are kept sorted in the request, and a result without a source enters as
            // -1, so it sorts first.
            readerSpec.resultIds.InsertSorted(source ? source->readerResultId : -1);
        }
        if (readerSpec.resultIds.GetCount() == 0)
            return false;
        const QelRResultInfo* firstInfo = FindReaderResultInfo(readerSpec.resultIds.GetAt(0));
        // The item translation below follows only the smallest reader id's mapping (1 meaning
        // nodes), and applies to every result in the request.
        const bool nodeItems = firstInfo && firstInfo->GetMappingType() == 1;

        const int itemCount = spec.GetNumItems();
        std::vector<int> sourceIndex(static_cast<size_t>(itemCount), -1);
        readerSpec.items.resize(static_cast<size_t>(itemCount));
        for (int k = 0; k < itemCount; ++k)
        {
            const WqFEMQueryItem* item = spec.GetItem(k);
            QelRQueryItem& readerItem = readerSpec.item(k);
            readerItem.geometryId = readerGeometryId;
            readerItem.geometryInstanceId = instanceId;
            readerItem.subIndex = item->subIndex;
            const WqDataFEMPart* part =
                (item->partIndex >= 0 && item->partIndex < pGeo->GetNumParts()) ? pGeo->GetPart(item->partIndex) : nullptr;
            if (part)
                readerItem.groupIndex = part->GetSourceReference(nodeItems ? 4 : 3);
            if (item->itemIndex < 0)
            {
                readerItem.byId = 1;
                readerItem.item = item->itemId;
            }
            else
            {
                readerItem.byId = 0;
                int source = -1;
                if (part)
                    LookupItemSource(nodeItems ? 1 : 2, part, item->itemIndex, 255, source);
                readerItem.item = source;
                // Remembered so the unpack loop looks up the same source index that was sent.
                sourceIndex[static_cast<size_t>(k)] = source;
            }
        }

        WqProgress::SetPercent(progress, 10);
        WqIntPair range = WqProgress::BeginSubRange(progress, 10, 80);
        QelRDataValueCollection answer;
        if (!m_pReader->QueryResult(readerSpec, answer, progress, error))
        {
            LogError(gzn::String("Error querying result from reader."), GZN_CODE_LOCATION);
            WqProgress::EndSubRange(progress, range);
            return false;
        }
        WqProgress::EndSubRange(progress, range);
        WqProgress::SetPercent(progress, 80);
        range = WqProgress::BeginSubRange(progress, 80, 100);

        // The product of items, results and states is formed in 64 bits so the progress division
        // cannot overflow int.
        const int64_t total = static_cast<int64_t>(itemCount) * spec.m_resultIds.GetCount() * spec.m_stateIds.GetCount();
        int64_t done = 0;
        WqRealArray found;
        for (int s = 0; s < spec.m_stateIds.GetCount(); ++s)
        {
            const int stateId = spec.m_stateIds.GetAt(s);
            for (int r = 0; r < spec.m_resultIds.GetCount(); ++r)
            {
                const int resultId = spec.m_resultIds.GetAt(r);
                const WqDFIResultSource* source = FindResultSource(resultId);
                const int readerResultId = source ? source->readerResultId : -1;
                const int kind = source ? source->resultKind : -1;
                const int derive = source ? source->deriveOperation : 0;
                const QelRResultInfo* info = FindReaderResultInfo(readerResultId);
                const bool mappedToNodes = info && info->GetMappingType() == 1;
                const int strainType = info ? info->strainType : 0;
                for (int k = 0; k < itemCount; ++k)
                {
                    if (total > 0)
                        WqProgress::SetPercent(progress, static_cast<int>((done * 100) / total));
                    ++done;
                    const WqFEMQueryItem* item = spec.GetItem(k);
                    const WqDataFEMPart* part = (item->partIndex >= 0 && item->partIndex < pGeo->GetNumParts())
                                                    ? pGeo->GetPart(item->partIndex)
                                                    : nullptr;
                    // Here the group index follows each result's own mapping, whereas the request
                    // used the first result's mapping.
                    const int groupIndex = part ? part->GetSourceReference(mappedToNodes ? 4 : 3) : -1;
                    WqDataValue record;
                    record.m_geometryId = spec.m_geometryId;
                    record.m_resultId = resultId;
                    record.m_stateId = stateId;
                    record.m_subIndex = item->subIndex;
                    // found is reused for every record and cleared before each lookup.
                    found.SetCount(0);
                    if (item->itemIndex < 0)
                    {
                        answer.Lookup(readerResultId, stateId, groupIndex, item->itemId, item->subIndex, found);
                        // An id-addressed item reports its id, or itemIndex + 1 when it has no id.
                        record.m_itemNumber = item->itemId >= 0 ? item->itemId : item->itemIndex + 1;
                        record.m_partId = item->partId;
                    }
                    else
                    {
                        answer.Lookup(readerResultId, stateId, groupIndex, sourceIndex[static_cast<size_t>(k)],
                                      item->subIndex, found);
                        // An index-addressed item reports itemId as it stands, together with its
                        // part's id.
                        record.m_itemNumber = item->itemId;
                        record.m_partId = part ? part->GetId() : -1;
                    }
                    const int n = found.GetCount();
                    // Scalars are derived from all n components through DeriveValue. Vectors and
                    // displacements take at most the first three components, and tensors take all
                    // of them. Any other kind still adds a record, with no values.
                    switch (kind)
                    {
                    case WQ_RESTYPE_SCALAR:
                        record.AddValue(DeriveValue(derive, found.GetData(), n, strainType));
                        break;
                    case WQ_RESTYPE_VECTOR:
                    case WQ_RESTYPE_DISPLACEMENT:
                        for (int c = 0; c < 3 && c < n; ++c)
                            record.AddValue(found.GetAt(c));
                        break;
                    case WQ_RESTYPE_TENSOR:
                        for (int c = 0; c < n; ++c)
                            record.AddValue(found.GetAt(c));
                        break;
                    default:
                        break;
                    }
                    // Every state, result and item gets a record, even when the lookup found
                    // nothing.
                    pCollection->Add(record);
                }
            }
        }
        WqProgress::EndSubRange(progress, range);
    }
    catch (const std::bad_alloc&)
    {
        LogError(gzn::String("Error querying result from reader."), GZN_CODE_LOCATION);
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// Used when the reader cannot answer queries: for each state, it reads each result whole (through
// the cache) and picks every item's components out of the group its part maps to. Records nest
// state, then result in ascending reader id, then item. It fails and logs on an unknown state, a
// state lacking the geometry, or a failed read, and records added before the failure stay in
// pCollection.
bool WqDataFEMInterface::PerformInterfaceQuery(WqFEMQuerySpec& spec, WqDataValueCollection* pCollection,
                                               WqProgress* progress, WqError* error)
{
    GZN_ASSERT(m_pReader);
    GZN_ASSERT(m_pReaderInfo);
    GZN_ASSERT(m_pReaderInfo && !m_pReaderInfo->GetSupportsQuery());
    GZN_ASSERT(pCollection);
    WqDataFEMGeometry* pGeo = spec.GetGeometry();
    GZN_ASSERT(pGeo);
    if (!m_pReader || !m_pReaderInfo || !pCollection || !pGeo || !m_pReaderDatabaseInfo)
        return false;
    if (!spec.ResolveItems())
    {
        GZN_ASSERT(0);
        return false;
    }

    try
    {
        const int resultCount = spec.m_resultIds.GetCount();
        std::vector<int> readerIds(static_cast<size_t>(resultCount), -1);
        for (int r = 0; r < resultCount; ++r)
        {
            const WqDFIResultSource* source = FindResultSource(spec.m_resultIds.GetAt(r));
            readerIds[static_cast<size_t>(r)] = source ? source->readerResultId : -1;
        }
        // Visit the results in ascending reader id (stable: the query order when ascending).
        std::vector<int> order(static_cast<size_t>(resultCount));
        for (int r = 0; r < resultCount; ++r)
            order[static_cast<size_t>(r)] = r;
        // Equal ids keep query order; for example, ids {7, 3, 7} visit positions 1, 0, 2.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return readerIds[static_cast<size_t>(a)] < readerIds[static_cast<size_t>(b)];
        });

        WqProgress::SetPercent(progress, 10);
        const WqIntPair outer = WqProgress::BeginSubRange(progress, 10, 100);
        const int stateCount = spec.m_stateIds.GetCount();
        // With no states it succeeds with no records and skips the geometry lookup.
        if (stateCount == 0)
        {
            WqProgress::EndSubRange(progress, outer);
            WqProgress::SetPercent(progress, 100);
            return true;
        }

        int readerGeometryId = -1;
        int instanceId = -1;
        FindReaderGeometryPair(pGeo->GetId(), readerGeometryId, instanceId);

        for (int p = 0; p < stateCount; ++p)
        {
            const int stateId = spec.m_stateIds.GetAt(p);
            const QelRStateInfo* state = FindReaderStateInfo(stateId);
            if (!state)
            {
                LogError(gzn::String("Inconsistent data."), GZN_CODE_LOCATION);
                WqProgress::EndSubRange(progress, outer);
                return false;
            }
            // Every state must hold the geometry, so a single missing one aborts the whole query.
            if (!state->HasGeometry(readerGeometryId, instanceId))
            {
                LogError(gzn::String("The item could not be found in at least one of the specified states"),
                         GZN_CODE_LOCATION);
                WqProgress::EndSubRange(progress, outer);
                return false;
            }
            // State p gets p*100/count to (p+1)*100/count of the outer range; for example, 3
            // states give 0..33, 33..66 and 66..100.
            const WqIntPair stateRange = WqProgress::BeginSubRange(progress, p * 100 / stateCount, (p + 1) * 100 / stateCount);

            for (int position : order)
            {
                const int readerId = readerIds[static_cast<size_t>(position)];
                // A result without a reader source yields no records on this path, unlike the
                // reader path, which adds empty ones.
                if (readerId == -1)
                    continue;
                const int resultId = spec.m_resultIds.GetAt(position);
                const WqDFIResultSource* source = FindResultSource(resultId);
                const QelRResultInfo* info = FindReaderResultInfo(readerId);
                QelRResultSpec request;
                request.stateId = stateId;
                request.modelId = spec.m_geometryId;
                request.resultId = readerId;
                request.sectionId = spec.m_sectionId;
                bool cached = false;
                // cached says whether the cache keeps the result; only an uncached one is deleted,
                // once all items have been read from it.
                QelRResult* answer = GetCachedReaderResult(request, cached, progress, error);
                if (!answer)
                {
                    LogError(gzn::String("Error getting results from reader."), GZN_CODE_LOCATION);
                    WqProgress::EndSubRange(progress, stateRange);
                    WqProgress::EndSubRange(progress, outer);
                    return false;
                }
                // -99 marks a result without info; it is handed to LookupItemSource as the
                // mapping.
                const int mapping = info ? info->GetMappingType() : -99;
                const int kind = source ? source->resultKind : -1;
                const int derive = source ? source->deriveOperation : 0;
                const int strainType = info ? info->strainType : 0;
                for (int k = 0; k < spec.GetNumItems(); ++k)
                {
                    const WqFEMQueryItem* item = spec.GetItem(k);
                    const WqDataFEMPart* part = (item->partIndex >= 0 && item->partIndex < pGeo->GetNumParts())
                                                    ? pGeo->GetPart(item->partIndex)
                                                    : nullptr;
                    int sourceIndex = -1;
                    int groupIndex = -1;
                    if (part)
                        groupIndex = LookupItemSource(mapping, part, item->itemIndex, item->subIndex, sourceIndex);
                    WqDataValue record;
                    record.m_geometryId = spec.m_geometryId;
                    record.m_resultId = resultId;
                    record.m_stateId = stateId;
                    record.m_partId = item->partId;
                    record.m_itemNumber = item->itemId >= 0 ? item->itemId : item->itemIndex + 1;
                    record.m_subIndex = item->subIndex;
                    // The reader must deliver every group and item that the query names; an item
                    // outside the answer gets no value rather than a read past the group.
                    const QelRResultGroup* group = (groupIndex >= 0 && groupIndex < answer->GetNumGroups())
                                                       ? answer->GetGroup(groupIndex)
                                                       : nullptr;
                    const bool inside = group && group->GetValues() && sourceIndex >= 0 &&
                                        sourceIndex < group->GetNumItems();
                    if (inside)
                    {
                        // Values are stored item after item with stride components each; for
                        // example, stride 6 and sourceIndex 2 start at value 12. The offset is
                        // computed in 64 bits.
                        const int stride = group->GetNumComponents();
                        const double* c = group->GetValues() + static_cast<int64_t>(sourceIndex) * stride;
                        switch (kind)
                        {
                        case WQ_RESTYPE_SCALAR:
                            record.AddValue(DeriveValue(derive, c, stride, strainType));
                            break;
                        case WQ_RESTYPE_VECTOR:
                        case WQ_RESTYPE_DISPLACEMENT:
                            // Missing second or third components become 0.0; tensors fall to the
                            // default case and get no value on this path.
                            record.SetVectorValue(c[0], stride > 1 ? c[1] : 0.0, stride > 2 ? c[2] : 0.0);
                            break;
                        default:
                            break;
                        }
                    }
                    // An item outside the answer still gets a record, with no values.
                    pCollection->Add(record);
                }
                // Deleted per result, so at most one uncached result is held at a time.
                if (!cached)
                    delete answer;
            }
            WqProgress::EndSubRange(progress, stateRange);
            WqProgress::SetPercent(progress, (p + 1) * 100 / stateCount);
        }
        WqProgress::EndSubRange(progress, outer);
    }
    catch (const std::bad_alloc&)
    {
        LogError(gzn::String("Error getting results from reader."), GZN_CODE_LOCATION);
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}
