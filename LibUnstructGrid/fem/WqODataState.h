#pragma once

// A loaded state (one model per model id with its geometry and results) and the data sets
// of a database (sorted lists of items of parts).

#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

class WqDatabase;
class WqDataStateInfo;
class WqDataFEMModel;
class WqDataPartDisplacements;
class WqDataPartScalarResult;
class WqDataPartVectorResult;
class WqDataPartTensorResult;
class WqDataPartVisibilityResult;
class WqDataSetManager;

// Names a part of a state: the part id (second field) and the model id (fourth field).
struct WqDataPartKey
{
    int field0 = -1;
    int partId = -1;
    int field2 = -1;
    int modelId = -1;
    WqDataPartKey() {}
    // Built from (p1, p2, p3, p4) as the fields (p3, p4, p1, p2).
    WqDataPartKey(int p1, int p2, int p3, int p4) : field0(p3), partId(p4), field2(p1), modelId(p2) {}
};

class WqDataState : public WqRefCountClass
{
public:
    WqDataState();
    ~WqDataState() override;

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    WqDatabase* GetDatabase() const { return m_pDatabase; }
    void SetDatabase(WqDatabase* pDatabase) { m_pDatabase = pDatabase; }

    int AddModel(WqDataFEMModel* pModel) { return m_models.Add(pModel); }
    int GetNumModels() const { return m_models.GetCount(); }
    WqDataFEMModel* GetModelAt(int index) const { return m_models[index]; }
    bool RemoveModelAt(int index);
    WqDataFEMModel* GetModel(int modelId) const;
    int FindModelIndex(int modelId) const;

    // The state info of the database's meta data with the state's id; null without meta
    // data or match (the state's database must be set).
    WqDataStateInfo* GetStateInfo() const;

    void CollectGeometryIds(WqIntArray& out, const WqIntArray* pModelIds) const;

    WqDataPartDisplacements* GetPartDisplacements(const WqDataPartKey& key, int displacementId) const;
    WqDataPartScalarResult* GetPartScalarResult(const WqDataPartKey& key, const WqResultID& id) const;
    WqDataPartVectorResult* GetPartVectorResult(const WqDataPartKey& key, const WqResultID& id) const;
    WqDataPartTensorResult* GetPartTensorResult(const WqDataPartKey& key, const WqResultID& id) const;
    WqDataPartVisibilityResult* GetPartVisibility(const WqDataPartKey& key, int visibilityId) const;
    const WqMatrix4* GetPartTransformation(const WqDataPartKey& key, int transformationsId) const;

    int DeleteUnreferencedItems(const WqResultIDArray& scalarIds, const WqResultIDArray& vectorIds);
    void SetDisplacementScaleFactor(double factor, int displacementId, const WqResultID& vectorResultId);

private:
    WqDataState(const WqDataState&) = delete;
    WqDataState& operator=(const WqDataState&) = delete;

    // The first model with the key's model id and the part's index in its geometry.
    WqDataFEMModel* FindPart(const WqDataPartKey& key, int& partIndex) const;

    int m_id = -1;
    WqAIP<WqDataFEMModel*, WqARC> m_models;
    WqDatabase* m_pDatabase = nullptr;
};

// What the item indices of a set count.
typedef int WqItemType;

struct WqDataSetItem
{
    int geometryId = -1;
    int partId = -1;
    int index = -1;
    WqDataSetItem() {}
    WqDataSetItem(const WqIntPair& part, int itemIndex) : geometryId(part.first), partId(part.second), index(itemIndex) {}
    void SetPart(const WqIntPair& part)
    {
        geometryId = part.first;
        partId = part.second;
    }
    bool operator<(const WqDataSetItem& o) const
    {
        if (geometryId != o.geometryId)
            return geometryId < o.geometryId;
        if (partId != o.partId)
            return partId < o.partId;
        return index < o.index;
    }
    bool operator==(const WqDataSetItem& o) const
    {
        return geometryId == o.geometryId && partId == o.partId && index == o.index;
    }
};

class WqDataSet : public WqRefCountClass
{
public:
    WqDataSet() {}
    ~WqDataSet() override {}

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    WqDataSetManager* GetManager() const { return m_pManager; }
    void SetManager(WqDataSetManager* pManager) { m_pManager = pManager; }

    // Inserts the item at its sorted place; false when it is already there.
    bool AddItem(const WqDataSetItem& item);
    // A different type empties the items first.
    void SetItemType(WqItemType type);
    WqItemType GetItemType() const { return m_itemType; }
    // Stable sort after items were appended directly.
    void SortItems();
    std::vector<WqDataSetItem>& GetItems() { return m_items; }
    const std::vector<WqDataSetItem>& GetItems() const { return m_items; }

private:
    WqDataSetManager* m_pManager = nullptr;
    std::vector<WqDataSetItem> m_items;
    int m_id = -1;
    WqItemType m_itemType = 0;
    void* m_pSpare = nullptr;
};

typedef WqAIP<WqDataSet*, WqARC> WqDataSetIPArray;

class WqDataSetManager
{
public:
    explicit WqDataSetManager(WqDatabase* pDatabase) : m_pDatabase(pDatabase) {}
    virtual ~WqDataSetManager();

    // Gives a set without id the next free id; -1 when the id is taken or the list cannot grow.
    int AddSet(WqDataSet* pSet);
    int GetNumSets() const { return m_sets.GetCount(); }
    WqDataSet* GetSet(int index) const { return m_sets[index]; }
    WqDataSet* FindSet(int id) const;
    void RemoveSetsFrom(int index);
    WqDatabase* GetDatabase() const { return m_pDatabase; }

private:
    WqDataSetManager(const WqDataSetManager&) = delete;
    WqDataSetManager& operator=(const WqDataSetManager&) = delete;

    WqDataSetIPArray m_sets;
    WqDatabase* m_pDatabase;
};
