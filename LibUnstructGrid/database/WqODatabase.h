#pragma once
// One opened result database: the meta data of a file set, the states loaded from it so far
// with their models, geometries and results, the sets loaded from it, and the data interface
// through which everything is read. Nothing is read at construction: Open reads the meta
// data, AddState loads one state at a time.

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/database/WqOResultCalculatorManager.h"
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"

#include <unordered_map>
#include <vector>

class WqDatabase;
class WqDatabaseMetaData;
class WqDataFEMGeometry;
class WqDataFEMModel;
class WqDataInterface;
class WqDataSetManager;
class WqDataState;
class WqDataStateInfo;
class WqError;
class WqProgress;

// The loaded states of a database, in the order they were added. The list holds one
// reference per state and gives each state a pointer to its database.
//
// Lookups by id go through an index from id to the first position, rebuilt lazily after a
// removal, so loading many states stays linear. The ids of listed states are changed only by
// the database (which calls IdsChanged); a lookup that finds a stale entry scans instead.
class WqDataStateIPArray : public WqAIP<WqDataState*, WqARC, WqDatabase, WqAP>
{
    using Base = WqAIP<WqDataState*, WqARC, WqDatabase, WqAP>;

public:
    // Takes a reference, links the state to the database and appends it; its index, or -1
    // when the list cannot grow (the state is then neither referenced nor linked).
    int Add(WqDataState* state);
    // Releases and removes the first state with the id, moving the later states down;
    // false when no state has the id.
    bool RemoveById(int stateId);
    // The position of the first state with the id, or -1.
    int FindIndexById(int stateId) const;
    WqDataState* FindById(int stateId) const { return GetAt(FindIndexById(stateId)); }

    bool RemoveAt(int index);
    void DeleteItemsFrom(int start, int step = -1);
    bool SetAt(int index, WqDataState* state);
    int InsertAt(int index, WqDataState* state);
    // To be called after the id of a listed state was changed.
    void IdsChanged() { m_indexValid = false; }

private:
    void RebuildIndex() const;

    mutable std::unordered_map<int, int> m_firstIndexOfId;
    mutable bool m_indexValid = true;
};

class WqDatabase : public WqRefCountClass
{
public:
    // The database owns the interface (deleted with it).
    explicit WqDatabase(WqDataInterface* dataInterface);
    ~WqDatabase() override;

    virtual bool IsInterfaceReady() const;
    virtual bool Open(WqProgress* progress = nullptr, WqError* error = nullptr);
    virtual void Close();
    virtual bool Reload(WqProgress* progress = nullptr, WqError* error = nullptr);
    virtual bool UpdateMetaData(WqProgress* progress = nullptr, WqError* error = nullptr);
    virtual bool AddState(int stateId, const WqStateSpec& spec, bool reload, WqProgress* progress = nullptr,
                          WqError* error = nullptr);
    virtual bool AddStates(const WqIntArray& stateIds, const WqStateSpec& spec, bool reload,
                           WqProgress* progress = nullptr);
    virtual bool DeleteUnreferencedItems();
    virtual bool AddSets(const WqIntArray& setIds, WqError* error = nullptr);
    virtual bool ClearMetaData();

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    const WqStringArray& GetFileNames() const { return m_fileNames; }
    void SetFileName(const WqString& fileName);
    void SetFileNames(const WqStringArray& fileNames);

    WqDataInterface* GetInterface() const { return m_pInterface; }
    // Never null.
    WqDatabaseMetaData* GetMetaData() const { return m_pMetaData; }
    WqDataSetManager* GetDataSetManager() const { return m_pDataSets; }

    WqDataStateIPArray& GetStates() { return m_states; }
    const WqDataStateIPArray& GetStates() const { return m_states; }
    int GetNumStates() const { return m_states.GetCount(); }
    WqDataState* GetState(int index) const { return m_states.GetAt(index); }
    // Releases the state at the position and closes the gap.
    void RemoveState(int index);

    void SetResultCalculatorRegistry(const gzn::ref<WqResultCalculatorRegistry>& registry);
    WqResultCalculatorManager* GetResultCalculatorManager() const { return m_calculatorManager.p(); }

    // The description of the state in the meta data (the first with the state's id), or null.
    WqDataStateInfo* GetStateInfo(const WqDataState* state) const;

    // The first geometry with the id among the models of the loaded states, then among the
    // kept geometries (KeepGeometriesFor), or null.
    WqDataFEMGeometry* FindGeometry(int geometryId) const;

    // Keeps the geometries of a loaded state that the later state uses, so that they are
    // taken over rather than built again when the later state is loaded after this one was
    // removed: for a caller that loads and drops one state after the other, as the export
    // does. Geometries kept before are let go; a later state that uses other geometries (a
    // mesh that changes) keeps none.
    void KeepGeometriesFor(const WqDataState* state, int laterStateId);
    void ReleaseKeptGeometries();

    // The displacement results whose scale factor differs from 1, with their factors.
    const WqIntArray& GetDisplacementScaleIds() const { return m_displacementScaleIds; }
    const WqRealArray& GetDisplacementScaleFactors() const { return m_displacementScaleFactors; }

private:
    WqDatabase(const WqDatabase&) = delete;
    WqDatabase& operator=(const WqDatabase&) = delete;

    void ApplyDisplacementScaleFactors();
    // The geometry that the model uses in the state: kNotInState when the state leaves the
    // model out, -1 when it names none.
    static constexpr int kNotInState = -2;
    int StateGeometryId(const WqDataStateInfo& stateInfo, int modelId) const;
    // The distinct geometries of all models of all loaded states, in state then model order.
    std::vector<WqDataFEMGeometry*> CollectGeometries() const;
    // What one AddState call created, to take it back when the call fails.
    struct Created
    {
        WqDataState* state = nullptr;      // a new state
        WqDataState* modelsOf = nullptr;   // an existing state that received new models
        std::vector<WqDataFEMModel*> models;
    };
    bool AddStateUnchecked(int stateId, const WqStateSpec& spec, bool reload, WqProgress* progress, WqError* error,
                           Created& record);
    void LogError(const gzn::String& message, const gzn::CodeLocation& location) const;
    void LogInfo(const gzn::String& message, const gzn::CodeLocation& location) const;
    bool LogsInfo() const { return m_logger->level() > 2; }

    int m_id = -1;
    WqString m_name;
    WqStringArray m_fileNames;
    WqDataInterface* m_pInterface;
    WqDatabaseMetaData* m_pMetaData;
    WqDataSetManager* m_pDataSets;
    WqDataStateIPArray m_states;
    std::vector<WqDataFEMGeometry*> m_keptGeometries;  // referenced
    WqIntArray m_displacementScaleIds;
    WqRealArray m_displacementScaleFactors;
    int m_stateCursor = -2;
    gzn::ref<gzn::Logger> m_logger;
    gzn::ref<WqResultCalculatorRegistry> m_calculatorRegistry;
    gzn::ref<WqResultCalculatorManager> m_calculatorManager;
};
