/*
 * Implements lookups on a loaded state and the data-set lists. Models are found by id through a
 * linear scan of the counted model list. Each per-part getter goes from a part key to the model,
 * then to the part's index in that model's geometry, then to the result list with the requested
 * id, and returns the entry at that index or null at the first miss. Bulk operations fan out over
 * every non-null model. Data sets keep their items sorted and unique by geometry, part and index,
 * and the manager gives sets without an id the smallest free one and refuses ids already in use.
 */
#include "LibUnstructGrid/fem/WqODataState.h"

#include <algorithm>
#include <new>

#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

WqDataState::WqDataState() {}

WqDataState::~WqDataState() {}

bool WqDataState::RemoveModelAt(int index)
{
    // Null slots count as not removable; otherwise the answer is whatever the list's RemoveAt
    // reports.
    if (index < 0 || index >= m_models.GetCount() || !m_models[index])
        return false;
    return m_models.RemoveAt(index);
}

int WqDataState::FindModelIndex(int modelId) const
{
    // Null slots are skipped; when two models share an id, the first one in list order wins.
    for (int i = 0; i < m_models.GetCount(); ++i)
        if (m_models[i] && m_models[i]->GetId() == modelId)
            return i;
    return -1;
}

WqDataFEMModel* WqDataState::GetModel(int modelId) const
{
    const int i = FindModelIndex(modelId);
    return i < 0 ? nullptr : m_models[i];
}

WqDataStateInfo* WqDataState::GetStateInfo() const
{
    // Without a database or meta data the result is null, not an error.
    const WqDatabaseMetaData* metaData = m_pDatabase ? m_pDatabase->GetMetaData() : nullptr;
    return metaData ? metaData->FindStateInfo(m_id) : nullptr;
}

void WqDataState::CollectGeometryIds(WqIntArray& out, const WqIntArray* pModelIds) const
{
    for (int i = 0; i < m_models.GetCount(); ++i)
    {
        const WqDataFEMModel* m = m_models[i];
        if (!m || !m->GetGeometry())
            continue;
        // A null id list accepts every model; otherwise the model's id must be found in the list,
        // searching from 0.
        if (pModelIds && pModelIds->Find(m->GetId(), 0, true) < 0)
            continue;
        out.AddUnique(m->GetGeometry()->GetId());
    }
}

WqDataFEMModel* WqDataState::FindPart(const WqDataPartKey& key, int& partIndex) const
{
    // Reset first so callers see -1 whenever null is returned, including when the model exists but
    // has no part with the key's part id.
    partIndex = -1;
    WqDataFEMModel* m = GetModel(key.modelId);
    if (!m)
        return nullptr;
    partIndex = m->FindPartIndex(key.partId);
    return partIndex < 0 ? nullptr : m;
}

WqDataPartDisplacements* WqDataState::GetPartDisplacements(const WqDataPartKey& key, int displacementId) const
{
    int i = -1;
    // Each getter below chains the same misses: no model, no part, no result with the id, or a
    // part index beyond the result's list all give null, because GetPart checks bounds.
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataDisplacements* r = m ? m->FindDisplacements(displacementId) : nullptr;
    return r ? r->GetPart(i) : nullptr;
}

WqDataPartScalarResult* WqDataState::GetPartScalarResult(const WqDataPartKey& key, const WqResultID& id) const
{
    int i = -1;
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataScalarResult* r = m ? m->FindScalarResult(id) : nullptr;
    return r ? r->GetPart(i) : nullptr;
}

WqDataPartVectorResult* WqDataState::GetPartVectorResult(const WqDataPartKey& key, const WqResultID& id) const
{
    int i = -1;
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataVectorResult* r = m ? m->FindVectorResult(id) : nullptr;
    return r ? r->GetPart(i) : nullptr;
}

WqDataPartTensorResult* WqDataState::GetPartTensorResult(const WqDataPartKey& key, const WqResultID& id) const
{
    int i = -1;
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataTensorResult* r = m ? m->FindTensorResult(id) : nullptr;
    return r ? r->GetPart(i) : nullptr;
}

WqDataPartVisibilityResult* WqDataState::GetPartVisibility(const WqDataPartKey& key, int visibilityId) const
{
    int i = -1;
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataVisibilityResult* r = m ? m->FindVisibilityResult(visibilityId) : nullptr;
    return r ? r->GetPart(i) : nullptr;
}

const WqMatrix4* WqDataState::GetPartTransformation(const WqDataPartKey& key, int transformationsId) const
{
    int i = -1;
    const WqDataFEMModel* m = FindPart(key, i);
    const WqDataTransformations* r = m ? m->FindTransformations(transformationsId) : nullptr;
    // Transformations answer through GetMatrix, which itself returns null for an index outside its
    // matrix list.
    return r ? r->GetMatrix(i) : nullptr;
}

int WqDataState::DeleteUnreferencedItems(const WqResultIDArray& scalarIds, const WqResultIDArray& vectorIds)
{
    int removed = 0;
    // The total is the sum of the counts each model reports.
    for (int i = 0; i < m_models.GetCount(); ++i)
        if (m_models[i])
            removed += m_models[i]->DeleteUnreferencedItems(scalarIds, vectorIds);
    return removed;
}

void WqDataState::SetDisplacementScaleFactor(double factor, int displacementId, const WqResultID& vectorResultId)
{
    for (int i = 0; i < m_models.GetCount(); ++i)
        if (m_models[i])
            m_models[i]->SetDisplacementScaleFactor(factor, displacementId, vectorResultId);
}

// ---------------------------------------------------------------------------------------
// Data sets

bool WqDataSet::AddItem(const WqDataSetItem& item)
{
    // Sets are mostly filled in their order: an item beyond the last goes to the end.
    auto at = m_items.empty() || m_items.back() < item ? m_items.end()
                                                        : std::lower_bound(m_items.begin(), m_items.end(), item);
    // Example: with items (1,2,0) and (1,2,5), adding (1,2,3) lands before (1,2,5) and is inserted
    // between them; adding (1,2,5) again lands on the equal item and returns false without change.
    // An item greater than the last skips the search and is appended.
    if (at != m_items.end() && *at == item)
        return false;
    // An allocation failure leaves the items unchanged and reports false, as a duplicate does.
    try
    {
        m_items.insert(at, item);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void WqDataSet::SetItemType(WqItemType type)
{
    // Item indices are read according to the type, so a new type drops the old items; setting the
    // same type keeps them.
    if (type != m_itemType)
        m_items.clear();
    m_itemType = type;
}

void WqDataSet::SortItems()
{
    // Equal items keep their appended order and duplicates stay, so uniqueness only holds for
    // items that came through AddItem.
    std::stable_sort(m_items.begin(), m_items.end());
}

WqDataSetManager::~WqDataSetManager()
{
    m_sets.DeleteItemsFrom(0);
}

int WqDataSetManager::AddSet(WqDataSet* pSet)
{
    if (!pSet)
        return -1;
    if (pSet->GetId() < 0)
    {
        // The smallest id from 0 upwards that no set has.
        std::vector<char> taken(size_t(m_sets.GetCount()) + 1, 0);
        for (int i = 0; i < m_sets.GetCount(); ++i)
        {
            const int id = m_sets[i] ? m_sets[i]->GetId() : -1;
            if (id >= 0 && id < int(taken.size()))
                taken[id] = 1;
        }
        int id = 0;
        while (taken[id])
            ++id;
        pSet->SetId(id);
    }
    // Also guards a given id: if another set already has it, -1 is returned and the set is not
    // added.
    if (FindSet(pSet->GetId()))
        return -1;
    const int index = m_sets.Add(pSet);
    // The back link is set only after the list accepted the set.
    if (index >= 0)
        pSet->SetManager(this);
    return index;
}

WqDataSet* WqDataSetManager::FindSet(int id) const
{
    for (int i = 0; i < m_sets.GetCount(); ++i)
        if (m_sets[i] && m_sets[i]->GetId() == id)
            return m_sets[i];
    return nullptr;
}

void WqDataSetManager::RemoveSetsFrom(int index)
{
    // A negative index empties the whole list.
    m_sets.DeleteItemsFrom(index < 0 ? 0 : index);
}
