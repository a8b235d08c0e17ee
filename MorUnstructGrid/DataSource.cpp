/*
 * Keeps the public model of one database. It holds an ordered list of DataState objects mirroring
 * the database's states, a list of DataElementSet objects mirroring its data sets, and a directory
 * built from the database metadata. update() rebuilds both lists from the database, reusing public
 * objects that still wrap the same database object. During that rebuild, a cache maps database
 * geometry and result pointers to their public objects, so the find methods answer from maps
 * instead of scanning every state; outside it they search the states in order. Custom results are
 * computed per state by the calculator attached to their result info.
 */
#include "MorUnstructGrid/DataSource_p.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/model/DataElementSet_p.h"
#include "MorUnstructGrid/model/DataGeometry_p.h"
#include "MorUnstructGrid/model/DataResultGroup_p.h"
#include "MorUnstructGrid/model/DataResult_p.h"
#include "MorUnstructGrid/DataSourceDirectory_p.h"
#include "MorUnstructGrid/model/DataState_p.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataState.h"

#include <unordered_map>

namespace mor {
namespace ug {

DataSourcePrivate::DataSourcePrivate(int id) : m_id(id) {}

DataSourcePrivate::~DataSourcePrivate()
{
    m_elementSets.clear();
    m_directory.reset();
    WqRefCountClass::ReleaseSafe(m_database);
    m_database = nullptr;
    m_states.clear();
}

void DataSourcePrivate::setDatabase(WqDatabase* database)
{
    // The new database is referenced before the old one is released, so passing the database
    // already held never drops its count to zero in between.
    WqRefCountClass::AddRefSafe(database);
    WqRefCountClass::ReleaseSafe(m_database);
    m_database = database;
}

void DataSourcePrivate::createDirectory(std::size_t modelCount)
{
    UG_ASSERT_TEXT(m_database, "m_database.notNull()", nullptr);
    m_modelCount = modelCount;
    m_directory = new DataSourceDirectory();
    // Without a database the directory is still made, with null metadata.
    m_directory->priv()->setMetaData(m_database ? m_database->GetMetaData() : nullptr, modelCount);
}

std::size_t DataSourcePrivate::stateIndex(int stateId) const
{
    // This is a linear scan that skips null entries. The first state with the id wins, and
    // UNDEFINED_SIZE_T means there is none.
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].notNull() && m_states[i]->id() == stateId)
            return i;
    return UNDEFINED_SIZE_T;
}

bool DataSourcePrivate::removeStateAt(std::size_t index)
{
    UG_ASSERT_TEXT(index < m_states.size(), "index < m_vector.size()", nullptr);
    if (index >= m_states.size())
        return false;
    // A null entry yields id -1. The public entry is erased in any case; the result is false when
    // there is no database or when its removal by id fails.
    const int id = m_states[index].notNull() ? m_states[index]->id() : -1;
    m_states.erase(m_states.begin() + static_cast<std::ptrdiff_t>(index));
    return m_database && m_database->GetStates().RemoveById(id);
}

WqResultID DataSourcePrivate::getWqResultID(int wqType, int id) const
{
    if (!m_database)
        return WqResultID(-1, -1);
    // A negative id is passed through with section -1, without looking up any metadata.
    if (id < 0)
        return WqResultID(id, -1);
    const WqDatabaseMetaData* meta = m_database->GetMetaData();
    const WqDataResultInfoINPArray* infos = meta ? meta->GetResultInfos(wqType) : nullptr;
    if (infos)
    {
        // The first info with this id decides, and its first section id is used. For example, id 5
        // with sections {7, 9} gives (5, 7), and no sections gives (5, -1).
        for (int i = 0; i < infos->GetCount(); ++i)
        {
            const WqDataResultInfo* info = infos->Get(i);
            if (info && info->GetId() == id)
            {
                const WqIntArray& sections = info->GetSectionIds();
                return WqResultID(id, sections.GetCount() > 0 ? sections[0] : -1);
            }
        }
    }
    // Reached when the metadata, the info array or a matching info is missing. The error is logged
    // when the logger level allows, and (-1, -1) is returned.
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.comp.UnstructGrid");
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(gzn::String("Result of type %1 with ID %2 did not have any corresponding result Info.")
                          .arg(wqType)
                          .arg(id),
                      GZN_CODE_LOCATION);
    return WqResultID(-1, -1);
}

void DataSourcePrivate::update()
{
    UG_ASSERT_TEXT(m_database, "m_database.notNull()", nullptr);
    if (!m_database)
        return;
    const WqDataStateIPArray& dbStates = m_database->GetStates();
    std::vector<PtrRef<DataState>> states;
    // A negative count is clamped to 0 before reserving.
    states.reserve(static_cast<std::size_t>(dbStates.GetCount() > 0 ? dbStates.GetCount() : 0));
    // The first public state of each id, and the public objects the states already hold.
    std::unordered_map<int, DataState*> firstById;
    firstById.reserve(m_states.size());
    // The cache is filled from the states already listed, so geometries and results that survive
    // the update are found by their database pointer.
    m_cache.clear();
    for (const PtrRef<DataState>& state : m_states)
    {
        if (state.isNull())
            continue;
        firstById.emplace(state->id(), state.get());
        for (const PtrRef<DataResultGroup>& group : state->priv()->m_resultGroups)
            if (group.notNull())
                registerGroup(group.get());
    }
    // From here until the clear below, the find methods of this class answer from the cache only.
    m_cache.active = true;
    for (int i = 0; i < dbStates.GetCount(); ++i)
    {
        WqDataState* wqState = dbStates.GetAt(i);
        UG_ASSERT_TEXT(wqState, "wqState", nullptr);
        if (!wqState)
            continue;
        PtrRef<DataState> state;
        auto found = firstById.find(wqState->GetId());
        // An existing object is reused only when the first public state of that id wraps this very
        // database state. A second database state with the same id gets a new object, because
        // emplace keeps the first entry.
        if (found != firstById.end() && found->second->priv()->wqState() == wqState)
        {
            state = found->second;
        }
        else
        {
            const int models = wqState->GetNumModels();
            state = new DataState(wqState->GetId(), static_cast<std::size_t>(models > 0 ? models : 0));
            state->priv()->setWqState(wqState);
            // Listed at once, so that the lookups made while later states are updated find it.
            m_states.push_back(state);
            firstById.emplace(wqState->GetId(), state.get());
        }
        // The new list follows the database order. Old states absent from the database are not
        // copied into it, so the swap drops them.
        states.push_back(state);
        state->priv()->update(this);
    }
    m_states.swap(states);
    m_cache.clear();

    std::vector<PtrRef<DataElementSet>> sets;
    if (WqDataSetManager* manager = m_database->GetDataSetManager())
    {
        sets.reserve(static_cast<std::size_t>(manager->GetNumSets() > 0 ? manager->GetNumSets() : 0));
        for (int i = 0; i < manager->GetNumSets(); ++i)
        {
            WqDataSet* wqSet = manager->GetSet(i);
            UG_ASSERT_TEXT(wqSet, "wqSet", nullptr);
            if (!wqSet)
                continue;
            PtrRef<DataElementSet> set;
            // Only the first old set with the same id is checked. It is reused if it wraps the
            // same database set; otherwise a new one is made.
            for (const PtrRef<DataElementSet>& old : m_elementSets)
            {
                if (old.notNull() && old->id() == wqSet->GetId())
                {
                    if (old->priv()->wqSet() == wqSet)
                        set = old;
                    break;
                }
            }
            if (set.isNull())
            {
                set = new DataElementSet(wqSet->GetId());
                set->priv()->setWqSet(wqSet);
            }
            sets.push_back(set);
        }
    }
    // As with states, sets missing from the database are dropped by the swap, and without a set
    // manager the list ends up empty.
    m_elementSets.swap(sets);
}

void DataSourcePrivate::registerGroup(DataResultGroup* group)
{
    if (!group)
        return;
    // Every map uses emplace, so when two groups hold the same database pointer, the object
    // registered first is kept.
    if (DataGeometry* g = group->geometry())
        m_cache.geometries.emplace(g->priv()->wqGeometry(), PtrRef<DataGeometry>(g));
    const DataResultGroupPrivate* p = group->priv();
    for (const auto& r : p->m_scalarResults)
        if (r.notNull())
            m_cache.scalars.emplace(r->priv()->wqResult(), r);
    for (const auto& r : p->m_vectorResults)
        if (r.notNull())
            m_cache.vectors.emplace(r->priv()->wqResult(), r);
    for (const auto& r : p->m_tensorResults)
        if (r.notNull())
            m_cache.tensors.emplace(r->priv()->wqResult(), r);
    for (const auto& r : p->m_displacementResults)
        if (r.notNull())
            m_cache.displacements.emplace(r->priv()->wqResult(), r);
}

namespace {
// Returns the raw pointer held by the map entry for the key, or null when the key is absent. The
// return type follows the map's stored pointer type.
template <class Map, class Key>
auto cached(const Map& map, Key key) -> decltype(map.begin()->second.get())
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}
} // namespace

DataGeometry* DataSourcePrivate::findGeometry(const WqDataFEMGeometry* geometry) const
{
    if (m_cache.active)
        return cached(m_cache.geometries, geometry);
    // Without the cache, states are scanned in order and the first one that knows the geometry
    // wins.
    for (const PtrRef<DataState>& state : m_states)
    {
        UG_ASSERT_TEXT(state.notNull(), "state", nullptr);
        if (state.isNull())
            continue;
        if (DataGeometry* g = state->priv()->findGeometry(geometry))
            return g;
    }
    return nullptr;
}

namespace {

// Runs the group lookup over every geometry of every state, first hit wins.
template <class Result, class Lookup>
Result* findInGroups(const std::vector<PtrRef<DataState>>& states, Lookup lookup)
{
    for (const PtrRef<DataState>& state : states)
    {
        UG_ASSERT_TEXT(state.notNull(), "state", nullptr);
        if (state.isNull())
            continue;
        const std::size_t n = state->geometryCount();
        for (std::size_t g = 0; g < n; ++g)
        {
            DataGeometry* geometry = state->geometry(g);
            if (!geometry)
                continue;
            // Only geometries that have a result group are searched. The lambda passed by each
            // find method picks the result kind.
            DataResultGroup* group = state->resultGroup(geometry);
            if (!group)
                continue;
            if (Result* r = lookup(group->priv()))
                return r;
        }
    }
    return nullptr;
}

} // namespace

DataResultScalar* DataSourcePrivate::findScalarResult(const WqDataScalarResult* result) const
{
    if (m_cache.active)
        return cached(m_cache.scalars, result);
    return findInGroups<DataResultScalar>(m_states, [result](DataResultGroupPrivate* g) { return g->findScalarResult(result); });
}

DataResultVector* DataSourcePrivate::findVectorResult(const WqDataVectorResult* result) const
{
    if (m_cache.active)
        return cached(m_cache.vectors, result);
    return findInGroups<DataResultVector>(m_states, [result](DataResultGroupPrivate* g) { return g->findVectorResult(result); });
}

DataResultSymmetricTensor* DataSourcePrivate::findSymmetricTensorResult(const WqDataTensorResult* result) const
{
    if (m_cache.active)
        return cached(m_cache.tensors, result);
    return findInGroups<DataResultSymmetricTensor>(
        m_states, [result](DataResultGroupPrivate* g) { return g->findSymmetricTensorResult(result); });
}

DataResultDisplacement* DataSourcePrivate::findDisplacementResult(const WqDataDisplacements* result) const
{
    if (m_cache.active)
        return cached(m_cache.displacements, result);
    return findInGroups<DataResultDisplacement>(
        m_states, [result](DataResultGroupPrivate* g) { return g->findDisplacementResult(result); });
}

bool DataSourcePrivate::computeCustomResult(DataSource* dataSource, int stateId, const ResultInfo& info)
{
    // The state is located by id; an unknown id is reported and fails.
    const std::size_t stateIdx = stateIndex(stateId);
    UG_ASSERT(stateIdx != mor::UNDEFINED_SIZE_T);
    if (stateIdx == UNDEFINED_SIZE_T)
        return false;
    DataState* dataState = m_states[stateIdx].get();
    UG_ASSERT(dataState);
    PtrRef<RefCountedObject> object = info.customResultCalculator();
    // The calculator is whatever object the info carries. If that object is not a
    // ResultCalculator, or the state entry is null, nothing is computed and false is returned.
    ResultCalculator* calculator = dynamic_cast<ResultCalculator*>(object.get());
    if (!dataState || !calculator)
        return false;
    const std::vector<ResultInfo> baseResults = info.baseResults();
    return calculator->calculate(dataSource, info, baseResults, dataState);
}

// ---------------------------------------------------------------------------------------

DataSource::DataSource(int id) : m_pimpl(new DataSourcePrivate(id)) {}

DataSource::~DataSource()
{
    delete m_pimpl;
}

int DataSource::id() const { return m_pimpl->m_id; }
DataSourceDirectory* DataSource::directory() const { return m_pimpl->m_directory.get(); }
WqDatabase* DataSource::wqDatabase() const { return m_pimpl->m_database; }
std::size_t DataSource::stateCount() const { return m_pimpl->m_states.size(); }

DataState* DataSource::state(std::size_t index) const
{
    // An out-of-range index is reported and yields null.
    UG_ASSERT(index < m_pimpl->m_states.size());
    return index < m_pimpl->m_states.size() ? m_pimpl->m_states[index].get() : nullptr;
}

std::size_t DataSource::elementSetCount() const { return m_pimpl->m_elementSets.size(); }

DataElementSet* DataSource::elementSet(std::size_t index) const
{
    UG_ASSERT(index < m_pimpl->m_elementSets.size());
    return index < m_pimpl->m_elementSets.size() ? m_pimpl->m_elementSets[index].get() : nullptr;
}

bool DataSource::computeCustomResults(int stateId, const DataStateSpec& spec)
{
    // The base results that custom results depend on are loaded first, and a failure there stops
    // before any calculation.
    if (!loadCustomResultBaseDependencies(stateId, spec))
        return false;
    DataSourceDirectory* dir = directory();
    // Without a directory no result info can be looked up, and this counts as success.
    if (!dir)
        return true;
    struct Kind
    {
        std::vector<int> ids;
        ResultInfo (DataSourceDirectory::*lookup)(int) const;
    };
    // Each entry pairs one of the spec's id lists with the directory lookup for that kind. This
    // lets one loop handle scalars, vectors, symmetric tensors and displacements, in that order.
    const Kind kinds[] = {{spec.scalarResultIds(), &DataSourceDirectory::scalarResult},
                          {spec.vectorResultIds(), &DataSourceDirectory::vectorResult},
                          {spec.symmetricTensorResultIds(), &DataSourceDirectory::symmetricTensorResult},
                          {spec.displacementResultIds(), &DataSourceDirectory::displacementResult}};
    for (const Kind& kind : kinds)
    {
        for (int id : kind.ids)
        {
            const ResultInfo info = (dir->*kind.lookup)(id);
            // Ordinary results need no calculation; only custom ones reach the calculator.
            if (!info.isCustomResult())
                continue;
            UG_ASSERT(info.isValid());
            // The first failure returns false at once, so later ids are not computed.
            if (!m_pimpl->computeCustomResult(this, stateId, info))
                return false;
        }
    }
    return true;
}

void DataSource::setupPrecomputedItems(UnstructGridModel*) {}

} // namespace ug
} // namespace mor
