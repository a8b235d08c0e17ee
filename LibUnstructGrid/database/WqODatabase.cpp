/*
 * Implements the state list, whose id lookup uses a lazily rebuilt map from id to first position,
 * and the database, which owns an interface, metadata, a set manager and the loaded states. Open
 * makes the interface open the file names, refills the metadata, builds a result calculator
 * manager when a registry has calculators, and applies displacement scale factors to the states.
 * Reload records state names and the structural id lists, reopens, and keeps only states whose
 * names still exist while the structure is unchanged, remapping their state and geometry ids. Sets
 * are read on demand against the geometries of the loaded states, and KeepGeometriesFor holds
 * geometries across a state change.
 */
#include "LibUnstructGrid/database/WqODatabase.h"

#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

#include <algorithm>
#include <map>
#include <new>
#include <unordered_set>

// ---------------------------------------------------------------------------------------
// State list

int WqDataStateIPArray::Add(WqDataState* state)
{
    // Each added state is pointed back at the parent database.
    const int index = Base::Add(state);
    if (index >= 0 && state) {
        state->SetDatabase(GetParent());
        if (m_indexValid) {
            try {
                m_firstIndexOfId.emplace(state->GetId(), index);  // an earlier state keeps the id
            } catch (const std::bad_alloc&) {
                // When the map cannot grow it is marked invalid, so the next lookup rebuilds it
                // instead of missing the new state.
                m_indexValid = false;
            }
        }
    }
    return index;
}

bool WqDataStateIPArray::RemoveById(int stateId)
{
    const int index = FindIndexById(stateId);
    return index >= 0 && RemoveAt(index);
}

// The map is cleared and marked invalid before rebuilding, so a failed rebuild leaves
// FindIndexById on its linear scan. emplace keeps the first position for a repeated id, the same
// one the scan finds.
void WqDataStateIPArray::RebuildIndex() const
{
    m_firstIndexOfId.clear();
    m_indexValid = false;
    try {
        m_firstIndexOfId.reserve(static_cast<size_t>(m_count));
        for (int i = 0; i < m_count; ++i)
            if (m_items[i])
                m_firstIndexOfId.emplace(m_items[i]->GetId(), i);
        m_indexValid = true;
    } catch (const std::bad_alloc&) {
        m_firstIndexOfId.clear();
    }
}

int WqDataStateIPArray::FindIndexById(int stateId) const
{
    // The map is rebuilt lazily on the first lookup after anything invalidated it.
    if (!m_indexValid)
        RebuildIndex();
    if (m_indexValid) {
        auto it = m_firstIndexOfId.find(stateId);
        if (it == m_firstIndexOfId.end())
            return -1;
        const int index = it->second;
        // The stored position is checked again because ids can change while the map is still
        // marked valid; a mismatch invalidates it so the next lookup rebuilds.
        if (index < m_count && m_items[index] && m_items[index]->GetId() == stateId)
            return index;
        m_indexValid = false;  // stale: fall back to a scan
    }
    // Reached when a rebuild failed or the entry was stale; it returns the lowest position with
    // the id.
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] && m_items[i]->GetId() == stateId)
            return i;
    return -1;
}

bool WqDataStateIPArray::RemoveAt(int index)
{
    if (index < 0 || index >= m_count)
        return false;
    // Removing any entry but the last shifts later positions, so the whole map is invalidated.
    // Removing the last entry erases only an entry that points at it: for ids [7, 3, 7], removing
    // position 2 leaves 7 mapped to 0.
    const bool last = index == m_count - 1;
    const WqDataState* state = m_items[index];
    const int id = state ? state->GetId() : -1;
    Base::RemoveAt(index);
    if (!last) {
        m_indexValid = false;  // later positions moved down
    } else if (state && m_indexValid) {
        // Removing the last entry only drops its own index entry.
        auto it = m_firstIndexOfId.find(id);
        if (it != m_firstIndexOfId.end() && it->second == index)
            m_firstIndexOfId.erase(it);
    }
    return true;
}

void WqDataStateIPArray::DeleteItemsFrom(int start, int step)
{
    // Any bulk removal, replacement or insertion can change positions or ids, so the map is simply
    // invalidated.
    Base::DeleteItemsFrom(start, step);
    m_indexValid = false;
}

bool WqDataStateIPArray::SetAt(int index, WqDataState* state)
{
    const bool set = Base::SetAt(index, state);
    if (set && state)
        state->SetDatabase(GetParent());
    m_indexValid = false;
    return set;
}

int WqDataStateIPArray::InsertAt(int index, WqDataState* state)
{
    const int at = Base::InsertAt(index, state);
    if (at >= 0 && state)
        state->SetDatabase(GetParent());
    m_indexValid = false;
    return at;
}

// ---------------------------------------------------------------------------------------
// Database

WqDatabase::WqDatabase(WqDataInterface* dataInterface)
    : m_pInterface(dataInterface),
      m_pMetaData(new WqDatabaseMetaData),
      m_pDataSets(new WqDataSetManager(this)),
      m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct"))
{
    // The metadata is reference counted; this reference is released in the destructor.
    m_pMetaData->AddRef();
    // Setting the parent lets states added later be linked to this database.
    m_states.SetParent(this);
}

WqDatabase::~WqDatabase()
{
    m_pMetaData->Release();
    m_pMetaData = nullptr;
    delete m_pDataSets;
    m_pDataSets = nullptr;
    delete m_pInterface;
    m_pInterface = nullptr;
    m_calculatorManager.reset();
    m_calculatorRegistry.reset();
    m_states.DeleteItemsFrom(0);
    ReleaseKeptGeometries();
}

void WqDatabase::LogError(const gzn::String& message, const gzn::CodeLocation& location) const
{
    if (m_logger->level() >= 1)
        m_logger->error(message, location);
}

void WqDatabase::LogInfo(const gzn::String& message, const gzn::CodeLocation& location) const
{
    // Info messages need a level above 2, while errors need only level 1 or more.
    if (m_logger->level() > 2)
        m_logger->info(message, location);
}

bool WqDatabase::IsInterfaceReady() const
{
    return m_pInterface && m_pInterface->IsOpen();
}

void WqDatabase::SetFileName(const WqString& fileName)
{
    // Replaces the whole list with the single name.
    m_fileNames.Free();
    m_fileNames.Add(fileName);
}

void WqDatabase::SetFileNames(const WqStringArray& fileNames)
{
    m_fileNames = fileNames;
}

void WqDatabase::SetResultCalculatorRegistry(const gzn::ref<WqResultCalculatorRegistry>& registry)
{
    m_calculatorRegistry = registry;
}

bool WqDatabase::Open(WqProgress* progress, WqError* error)
{
    // The LogsInfo check avoids building the message text when it would not be logged.
    if (LogsInfo())
        LogInfo(gzn::String("WqDatabase::Open() called. Database ID: %1").arg(m_id), GZN_CODE_LOCATION);
    gzn::Timer timer;
    if (!m_pInterface) {
        LogError("Error opening database via interface.", GZN_CODE_LOCATION);
        return false;
    }
    try {
        // If the interface fails to open, the old metadata is left untouched; a later metadata
        // failure leaves it cleared.
        if (!m_pInterface->Open(m_fileNames, progress, error)) {
            LogError("Error opening database via interface.", GZN_CODE_LOCATION);
            return false;
        }
        m_pMetaData->Clear();
        if (!m_pInterface->GetMetaData(m_pMetaData, progress, error)) {
            LogError("Error getting meta data from interface.", GZN_CODE_LOCATION);
            return false;
        }
        // The calculator manager is rebuilt on each open and stays null when no registry or no
        // calculators exist; it adds derived result descriptions to the metadata.
        m_calculatorManager.reset();
        if (m_calculatorRegistry.notNull() && m_calculatorRegistry->GetNumCalculators() > 0) {
            m_calculatorManager = new WqResultCalculatorManager;
            m_calculatorManager->populateWithCompatibleResultCalculators(*m_calculatorRegistry, *m_pMetaData);
            m_calculatorManager->addDerivedResultInfos(m_pMetaData);
        }
        // States already loaded (as during Reload) get the new displacement factors here.
        ApplyDisplacementScaleFactors();
    } catch (const std::bad_alloc&) {
        LogError("Error getting meta data from interface.", GZN_CODE_LOCATION);
        return false;
    }
    if (LogsInfo()) {
        LogInfo(gzn::String("Interface created. Type: %1").arg(m_pInterface->GetTypeId()), GZN_CODE_LOCATION);
        LogInfo(gzn::String("Database opened. Time used: %1").arg(timer.time()), GZN_CODE_LOCATION);
    }
    return true;
}

void WqDatabase::Close()
{
    if (m_pInterface)
        m_pInterface->Close();
}

bool WqDatabase::UpdateMetaData(WqProgress* progress, WqError* error)
{
    // The metadata is cleared even when there is no interface, so a failed update leaves it empty.
    m_pMetaData->Clear();
    bool ok = false;
    try {
        ok = m_pInterface && m_pInterface->GetMetaData(m_pMetaData, progress, error);
        if (ok)
            ApplyDisplacementScaleFactors();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        LogError("Error getting meta data from interface.", GZN_CODE_LOCATION);
    return ok;
}

// For each displacement result whose scale differs from 1, the factor is set on every loaded state
// and recorded by id in the parallel id and factor arrays, overwriting an earlier factor. For
// example, id 12 recorded at 2.0 becomes 3.0 after a re-read. A factor of 1 is neither applied nor
// recorded, so a factor recorded earlier for that id stays.
void WqDatabase::ApplyDisplacementScaleFactors()
{
    WqDataResultInfoINPArray& infos = m_pMetaData->GetDisplacementResultInfos();
    for (int i = 0; i < infos.GetCount(); ++i) {
        const WqDataResultInfo* info = infos[i];
        if (!info)
            continue;
        const float factor = info->GetDisplacementScale();
        if (WqIsEqualF(factor, 1.0f))
            continue;
        const int id = info->GetId();
        for (int s = 0; s < m_states.GetCount(); ++s)
            if (WqDataState* state = m_states[s])
                state->SetDisplacementScaleFactor(factor, id, WqUndefinedResultID);
        const int at = m_displacementScaleIds.Find(id);
        if (at >= 0) {
            m_displacementScaleFactors[at] = factor;
        } else {
            m_displacementScaleIds.Add(id);
            m_displacementScaleFactors.Add(factor);
        }
    }
}

namespace {

// The lists that tell whether a re-read of the files changed the database's structure.
struct MetaDataSnapshot
{
    WqIntArray modelIds, partIds, elementResultIds, setIds, displacementIds, transformationIds;
    WqResultIDArray scalarPairs, vectorPairs;

    // Copies every structural id list, so two snapshots taken before and after a re-read can be
    // compared as a whole.
    void Take(const WqDatabaseMetaData& metaData)
    {
        metaData.GetModelIds(modelIds);
        metaData.GetPartIds(partIds);
        metaData.GetElementResultIds(elementResultIds);
        metaData.GetSetIds(setIds);
        metaData.GetScalarResultIdPairs(scalarPairs);
        metaData.GetVectorResultIdPairs(vectorPairs);
        metaData.GetDisplacementResultIds(displacementIds);
        metaData.GetTransformationIds(transformationIds);
    }
    bool operator==(const MetaDataSnapshot& o) const
    {
        return modelIds == o.modelIds && partIds == o.partIds && elementResultIds == o.elementResultIds &&
               setIds == o.setIds && scalarPairs == o.scalarPairs && vectorPairs == o.vectorPairs &&
               displacementIds == o.displacementIds && transformationIds == o.transformationIds;
    }
};

} // namespace

bool WqDatabase::Reload(WqProgress* progress, WqError* error)
{
    try {
        // Names are recorded by position before reopening, because the state ids may differ
        // afterwards and names are the only link from old states to new descriptions.
        WqStringArray stateNames;
        for (int i = 0; i < m_states.GetCount(); ++i) {
            const WqDataState* state = m_states[i];
            const WqDataStateInfo* info = GetStateInfo(state);
            stateNames.Add(info ? info->GetName() : WqString(L""));
        }
        MetaDataSnapshot before;
        before.Take(*m_pMetaData);

        Close();
        if (!Open(progress, error)) {
            // The reopen failed, so all states, metadata and sets are dropped.
            ClearMetaData();
            LogError("Error reloading database, file not found.", GZN_CODE_LOCATION);
            return false;
        }

        MetaDataSnapshot after;
        after.Take(*m_pMetaData);
        // Any difference in the model, part, result, set, displacement or transformation ids makes
        // every state be dropped below.
        const bool changed = !(before == after);

        // The first description of each name, found in constant time per state.
        std::map<WqString, const WqDataStateInfo*> byName;
        const WqDataStateInfoINPArray& infos = m_pMetaData->GetStateInfos();
        for (int i = 0; i < infos.GetCount(); ++i)
            if (const WqDataStateInfo* info = infos[i])
                byName.emplace(info->GetName(), info);

        // The loop runs backwards so that RemoveAt does not shift positions still to be visited. A
        // state with no recorded name or no matching new description is removed.
        for (int i = m_states.GetCount() - 1; i >= 0; --i) {
            WqDataState* state = m_states[i];
            auto it = i < stateNames.GetCount() ? byName.find(stateNames[i]) : byName.end();
            if (!state || it == byName.end() || changed) {
                m_states.RemoveAt(i);
                continue;
            }
            const WqDataStateInfo* info = it->second;
            // The state takes the id of the new description, and IdsChanged marks the list's id
            // map as outdated.
            state->SetId(info->GetId());
            m_states.IdsChanged();
            const WqIntArray& modelIds = info->GetModelIds();
            const WqIntArray& geometryIds = info->GetGeometryIds();
            // A description that names no models leaves the state's models as they are.
            if (modelIds.GetCount() == 0)
                continue;
            for (int m = state->GetNumModels() - 1; m >= 0; --m) {
                WqDataFEMModel* model = state->GetModelAt(m);
                if (!model || !model->GetGeometry())
                    continue;
                // A model's position in the description's model ids selects the geometry id at the
                // same position. An absent model is removed (the loop runs backwards for that),
                // and a missing geometry id leaves the geometry's id unchanged.
                const int at = modelIds.Find(model->GetId());
                if (at < 0)
                    state->RemoveModelAt(m);
                else if (at < geometryIds.GetCount())
                    model->GetGeometry()->SetId(geometryIds[at]);
            }
        }
    } catch (const std::bad_alloc&) {
        ClearMetaData();
        LogError("Error reloading database, file not found.", GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

bool WqDatabase::AddStates(const WqIntArray& stateIds, const WqStateSpec& spec, bool reload, WqProgress* progress)
{
    // Stops at the first failure; states added before it stay loaded.
    for (int i = 0; i < stateIds.GetCount(); ++i)
        if (!AddState(stateIds[i], spec, reload, progress, nullptr))
            return false;
    return true;
}

bool WqDatabase::DeleteUnreferencedItems()
{
    if (!m_pInterface)
        return true;
    const WqResultIDArray keepScalars;
    const WqResultIDArray keepVectors;
    for (int i = m_states.GetCount() - 1; i >= 0; --i) {
        WqDataState* state = m_states[i];
        if (!state)
            continue;
        // A state held only by the list is removed. Any other state is asked to drop results
        // nobody references, with empty keep lists. The loop runs backwards so removals do not
        // skip entries.
        if (WqRefCountClass::GetRefCount(state) == 1) {
            const int id = state->GetId();
            m_states.RemoveAt(i);
            if (LogsInfo())
                LogInfo(gzn::String("State %1, ID: %2  deleted").arg(i).arg(id), GZN_CODE_LOCATION);
        } else {
            const int removed = state->DeleteUnreferencedItems(keepScalars, keepVectors);
            if (removed > 0 && LogsInfo())
                LogInfo(gzn::String("State %1, ID %2:  %3 results deleted").arg(i).arg(state->GetId()).arg(removed),
                        GZN_CODE_LOCATION);
        }
    }
    return true;
}

// Distinct geometries of all loaded models, in first-seen state then model order.
std::vector<WqDataFEMGeometry*> WqDatabase::CollectGeometries() const
{
    std::vector<WqDataFEMGeometry*> geometries;
    std::unordered_set<const WqDataFEMGeometry*> seen;
    for (int s = 0; s < m_states.GetCount(); ++s) {
        const WqDataState* state = m_states[s];
        if (!state)
            continue;
        for (int m = 0; m < state->GetNumModels(); ++m) {
            const WqDataFEMModel* model = state->GetModelAt(m);
            WqDataFEMGeometry* geometry = model ? model->GetGeometry() : nullptr;
            if (geometry && seen.insert(geometry).second)
                geometries.push_back(geometry);
        }
    }
    return geometries;
}

WqDataStateInfo* WqDatabase::GetStateInfo(const WqDataState* state) const
{
    return state ? m_pMetaData->FindStateInfo(state->GetId()) : nullptr;
}

WqDataFEMGeometry* WqDatabase::FindGeometry(int geometryId) const
{
    // Scans the models directly: the first geometry with the id in state then model order is
    // the first of the distinct list as well.
    for (int s = 0; s < m_states.GetCount(); ++s) {
        const WqDataState* state = m_states[s];
        if (!state)
            continue;
        for (int m = 0; m < state->GetNumModels(); ++m) {
            const WqDataFEMModel* model = state->GetModelAt(m);
            WqDataFEMGeometry* geometry = model ? model->GetGeometry() : nullptr;
            if (geometry && geometry->GetId() == geometryId)
                return geometry;
        }
    }
    for (WqDataFEMGeometry* kept : m_keptGeometries)
        if (kept->GetId() == geometryId)
            return kept;
    return nullptr;
}

// Returns the geometry id the state uses for the model. It is kNotInState when the state names
// other models, and -1 when there is no geometry id to give.
int WqDatabase::StateGeometryId(const WqDataStateInfo& stateInfo, int modelId) const
{
    const WqIntArray& stateModelIds = stateInfo.GetModelIds();
    if (stateModelIds.GetCount() == 0) {
        // A state that names no models: every model uses the first geometry.
        const WqDataFEMGeometryInfoINPArray& geometryInfos = m_pMetaData->GetGeometryInfos();
        const WqDataFEMGeometryInfo* first = geometryInfos.GetCount() > 0 ? geometryInfos[0] : nullptr;
        return first && first->GetGeometryIds().GetCount() > 0 ? first->GetGeometryIds()[0] : -1;
    }
    const int at = stateModelIds.Find(modelId);
    if (at < 0)
        return kNotInState;
    return at < stateInfo.GetGeometryIds().GetCount() ? stateInfo.GetGeometryIds()[at] : -1;
}

void WqDatabase::KeepGeometriesFor(const WqDataState* state, int laterStateId)
{
    // Only one set of kept geometries exists at a time; any earlier set is released first.
    ReleaseKeptGeometries();
    const WqDataStateInfo* later = m_pMetaData->FindStateInfo(laterStateId);
    if (!state || !later)
        return;
    try {
        for (int m = 0; m < state->GetNumModels(); ++m) {
            const WqDataFEMModel* model = state->GetModelAt(m);
            WqDataFEMGeometry* geometry = model ? model->GetGeometry() : nullptr;
            // A geometry is kept only when the later state uses the same geometry id for that
            // model, and it is kept once, so FindGeometry can still find it after the states are
            // removed.
            if (!geometry || StateGeometryId(*later, model->GetId()) != geometry->GetId() ||
                std::find(m_keptGeometries.begin(), m_keptGeometries.end(), geometry) != m_keptGeometries.end())
                continue;
            // push_back comes before AddRef, so if push_back throws, no reference is taken for a
            // geometry that the list does not hold.
            m_keptGeometries.push_back(geometry);
            geometry->AddRef();
        }
    } catch (const std::bad_alloc&) {
        // Not kept: the later state builds it again.
    }
}

void WqDatabase::ReleaseKeptGeometries()
{
    for (WqDataFEMGeometry* kept : m_keptGeometries)
        kept->Release();
    m_keptGeometries.clear();
}

bool WqDatabase::AddSets(const WqIntArray& setIds, WqError* error)
{
    // Without an interface or with no ids, nothing is read and the call succeeds.
    if (!m_pInterface || setIds.GetCount() == 0)
        return true;
    try {
        std::vector<WqDataFEMGeometry*> geometries;
        bool collected = false;
        for (int i = 0; i < setIds.GetCount(); ++i) {
            const int setId = setIds[i];
            // Negative ids and sets already loaded are skipped. An id unknown to the metadata
            // fails the call, and sets loaded before it stay.
            if (setId < 0 || m_pDataSets->FindSet(setId))
                continue;
            if (!m_pMetaData->FindSetInfo(setId)) {
                LogError("Illegal set ID specified", GZN_CODE_LOCATION);
                return false;
            }
            // Geometries are gathered once, and only when a set really needs reading.
            if (!collected) {
                geometries = CollectGeometries();
                collected = true;
            }
            WqDataSet* set = new WqDataSet;
            set->AddRef();
            set->SetId(setId);
            WqFEMSetSpec spec;
            spec.m_setId = setId;
            spec.SetGeometries(geometries.data(), static_cast<int>(geometries.size()));
            if (!m_pInterface->GetSet(spec, set, nullptr, error)) {
                // The read failed, so Release drops the set's only reference.
                set->Release();
                LogError(gzn::String("Error reading set. ID: %1.").arg(setId), GZN_CODE_LOCATION);
                return false;
            }
            if (LogsInfo())
                LogInfo(gzn::String("Set loaded from current interface. ID: %1").arg(setId), GZN_CODE_LOCATION);
            m_pDataSets->AddSet(set);
            // Drops the local reference once the set manager has received the set.
            set->Release();
        }
    } catch (const std::bad_alloc&) {
        LogError("Error reading set.", GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

bool WqDatabase::ClearMetaData()
{
    // Drops all states, the metadata and every set; it always reports success.
    m_states.DeleteItemsFrom(0);
    m_pMetaData->Clear();
    m_pDataSets->RemoveSetsFrom(0);
    return true;
}

void WqDatabase::RemoveState(int index)
{
    // An out-of-range index is ignored, because RemoveAt returns false for it.
    m_states.RemoveAt(index);
}
