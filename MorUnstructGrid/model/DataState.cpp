/*
 * Builds and refreshes one state. The constructor creates a database state with the id and adds
 * empty models to it. update then walks those models by index, finds or makes the geometry for
 * each, keeps or replaces the result group at that index, updates its results and registers it
 * with the data source. Each result group sits at its model's index, which the geometry accessor
 * relies on. createModels must run once on a state without models before any update.
 */
#include "MorUnstructGrid/model/DataState_p.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/model/DataGeometry_p.h"
#include "MorUnstructGrid/model/DataResultGroup_p.h"
#include "MorUnstructGrid/DataSource_p.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"

#include <algorithm>

namespace mor {
namespace ug {

DataStatePrivate::~DataStatePrivate()
{
    m_resultGroups.clear();
    m_wqState.reset();
}

void DataStatePrivate::createModels(std::size_t count)
{
    WqDataState* state = m_wqState.get();
    UG_ASSERT_TEXT(state && state->GetNumModels() == 0, "m_wqState->GetNumFEMModels() == 0", nullptr);
    UG_ASSERT(m_resultGroups.size() == 0);
    if (!state)
        return;
    for (std::size_t i = 0; i < count; ++i)
    {
        WqDataFEMModel* model = new WqDataFEMModel();
        model->SetId(static_cast<int>(i));
        WqRefCountClass::AddRefSafe(model); // held while it is handed over
        state->AddModel(model);
        WqRefCountClass::ReleaseSafe(model);
    }
    // Groups start as empty entries, one per model, and the first update fills them.
    m_resultGroups.resize(count);
}

void DataStatePrivate::update(DataSourcePrivate* ds)
{
    WqDataState* state = m_wqState.get();
    UG_ASSERT_TEXT(state && state->GetDatabase(), "db", nullptr);
    if (!state)
        return;
    UG_ASSERT_TEXT(state->GetNumModels() == static_cast<int>(m_resultGroups.size()),
                   "m_wqState->GetNumFEMModels() == (int)m_resultGroups.size()", nullptr);
    // Walks only the indices that both lists have; a negative model count counts as zero.
    const std::size_t n = std::min(m_resultGroups.size(), static_cast<std::size_t>(std::max(state->GetNumModels(), 0)));
    for (std::size_t i = 0; i < n; ++i)
    {
        WqDataFEMModel* model = state->GetModelAt(static_cast<int>(i));
        UG_ASSERT_TEXT(model, "wqModel", nullptr);
        if (!model)
            continue;
        WqDataFEMGeometry* dbGeometry = model->GetGeometry();
        UG_ASSERT_TEXT(dbGeometry, "wqGeometry", nullptr);
        if (!dbGeometry)
            continue;
        // Without a data source no existing geometry is looked up, so each update makes a new
        // geometry and therefore, by the check below, a new group.
        PtrRef<DataGeometry> geometry(ds ? ds->findGeometry(dbGeometry) : nullptr);
        if (geometry.isNull())
        {
            geometry = new DataGeometry();
            geometry->priv()->setWqGeometry(dbGeometry);
        }
        geometry->priv()->update();

        PtrRef<DataResultGroup>& group = m_resultGroups[i];
        // A group is rebuilt only when its geometry object changed. A kept group keeps the
        // database model it was given when it was made.
        if (group.isNull() || group->geometry() != geometry.get())
        {
            PtrRef<DataResultGroup> fresh(new DataResultGroup(geometry.get()));
            fresh->priv()->setFemModel(model);
            group = fresh;
        }
        // The group is registered with the data source on every update, not only when it is new.
        group->priv()->update(ds);
        if (ds)
            ds->registerGroup(group.get());
    }
}

DataGeometry* DataStatePrivate::findGeometry(const WqDataFEMGeometry* geometry) const
{
    for (const PtrRef<DataResultGroup>& group : m_resultGroups)
    {
        // Null entries, present before the first update fills them, are skipped.
        if (group.isNull())
            continue;
        DataGeometry* g = group->geometry();
        if (g && g->priv()->wqGeometry() == geometry)
            return g;
    }
    return nullptr;
}

DataResultGroup* DataStatePrivate::findResultGroup(const DataGeometry* geometry) const
{
    for (const PtrRef<DataResultGroup>& group : m_resultGroups)
    {
        UG_ASSERT_TEXT(group.notNull(), "group", nullptr);
        if (group.notNull() && group->geometry() == geometry)
            return group.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------

DataState::DataState(int stateId, std::size_t geometryCount) : m_pimpl(new DataStatePrivate)
{
    WqDataState* state = new WqDataState();
    state->SetId(stateId);
    // The state must be set before createModels, which reads it to add the models.
    m_pimpl->setWqState(state);
    m_pimpl->createModels(geometryCount);
}

DataState::~DataState()
{
    delete m_pimpl;
}

int DataState::id() const
{
    UG_ASSERT_TEXT(m_pimpl->wqState(), "m_pimpl->wqState()", nullptr);
    // Returns -1 when no database state is held.
    return m_pimpl->wqState() ? m_pimpl->wqState()->GetId() : -1;
}

std::size_t DataState::geometryCount() const
{
    const WqDataState* state = m_pimpl->wqState();
    // Counts the database state's models, not the group list; a negative count gives zero.
    return state && state->GetNumModels() > 0 ? static_cast<std::size_t>(state->GetNumModels()) : 0;
}

DataGeometry* DataState::geometry(std::size_t globalGeometryIndex) const
{
    UG_ASSERT_MSG(globalGeometryIndex < geometryCount(), "Invalid index");
    // Checks both lengths, so an index valid for the models but past the group list returns null.
    if (globalGeometryIndex >= geometryCount() || globalGeometryIndex >= m_pimpl->m_resultGroups.size())
        return nullptr;
    const PtrRef<DataResultGroup>& group = m_pimpl->m_resultGroups[globalGeometryIndex];
    return group.notNull() ? group->geometry() : nullptr;
}

DataResultGroup* DataState::resultGroup(const DataGeometry* geometry) const
{
    UG_ASSERT_MSG(geometry, "geometry cannot be NULL");
    return m_pimpl->findResultGroup(geometry);
}

} // namespace ug
} // namespace mor
