/*
 * Builds the model's visualization items. Each public cutting plane, iso-surface or iso-volume
 * owns a private holder with counted references to database parameters and draw attributes. A
 * default-constructed item gets fresh ones. The model's setup routines instead wrap the pairs the
 * store's managers already hold and tie each item to that store. The model's accessors return
 * plain pointers into its lists, and those lists keep the items alive.
 */
#include "MorUnstructGrid/UnstructGridModel_p.h"
#include "MorUnstructGrid/Assert_p.h"

namespace mor {
namespace ug {

CuttingPlane::CuttingPlane() : m_pimpl(new CuttingPlanePrivate)
{
    m_pimpl->setParameters(new WqCutPlaneParameters());
    m_pimpl->setAttributes(new WqCutPlaneAttributes());
    setGridSpacing(0.025, true);
}

CuttingPlane::~CuttingPlane()
{
    delete m_pimpl;
}

bool CuttingPlane::isPrecomputed() const
{
    // False when no parameters are attached, so an item without parameters never counts as
    // precomputed.
    return m_pimpl->parameters() && m_pimpl->parameters()->IsPrecomputed();
}

void CuttingPlane::setGridSpacing(double spacing, bool relative)
{
    UG_ASSERT_MSG(!isPrecomputed(), "Cannot set the grid spacing of a precomputed cutting plane.");
    // Without parameters the call does nothing, and gridSpacing() then reads 0.0 while
    // isGridSpacingRelative() reads false.
    if (m_pimpl->parameters())
        m_pimpl->parameters()->SetGridSpacing(spacing, relative);
}

double CuttingPlane::gridSpacing() const
{
    return m_pimpl->parameters() ? m_pimpl->parameters()->GetGridSpacing() : 0.0;
}

bool CuttingPlane::isGridSpacingRelative() const
{
    return m_pimpl->parameters() && m_pimpl->parameters()->IsGridSpacingRelative();
}

Isosurface::Isosurface() : m_pimpl(new IsosurfacePrivate)
{
    m_pimpl->setParameters(new WqIsoSurfaceParameters());
    m_pimpl->setAttributes(new WqIsoSurfaceAttributes());
}

Isosurface::~Isosurface()
{
    delete m_pimpl;
}

bool Isosurface::isPrecomputed() const
{
    return m_pimpl->parameters() && m_pimpl->parameters()->IsPrecomputed();
}

Isovolume::Isovolume() : m_pimpl(new IsovolumePrivate)
{
    m_pimpl->setParameters(new WqIsoVolumeParameters());
    m_pimpl->setAttributes(new WqIsoVolumeAttributes());
}

Isovolume::~Isovolume()
{
    delete m_pimpl;
}

bool Isovolume::isPrecomputed() const
{
    return m_pimpl->parameters() && m_pimpl->parameters()->IsPrecomputed();
}

// ---------------------------------------------------------------------------------------

UnstructGridModelPrivate::UnstructGridModelPrivate() : m_store(new VisualizationStore) {}

// Clears the item lists first and only then drops the model's own store reference; items still
// held elsewhere keep their own store reference.
UnstructGridModelPrivate::~UnstructGridModelPrivate()
{
    m_isoVolumes.clear();
    m_isoSurfaces.clear();
    m_cuttingPlanes.clear();
    m_store.reset();
}

namespace {

// The three setups differ only in manager, count, list, item class and texts.
template <class Item, class Manager>
void setupPrecomputed(std::vector<PtrRef<Item>>& list, Manager& manager, int count, VisualizationStore* store,
                      const char* emptyText, const char* countText)
{
    // The list must start empty because the item at list position i wraps the manager's pair i;
    // appending to a filled list would shift every position.
    UG_ASSERT_TEXT(list.size() == 0, emptyText, nullptr);
    // A negative count reserves nothing, and the loop below then runs zero times.
    list.reserve(list.size() + static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
    {
        PtrRef<Item> item(new Item());
        // The item shares the manager's own parameter and attribute objects, not copies, so a
        // change made through either side reaches the same objects.
        auto* params = manager.GetParameters(i);
        auto* attributes = manager.GetAttributes(i);
        // Only precomputed pairs are expected from the managers; the check reports any pair that
        // is missing or not precomputed.
        UG_ASSERT_TEXT(params && params->IsPrecomputed(), "params->GetPrecomputed()", nullptr);
        item->priv()->setParameters(params);
        item->priv()->setAttributes(attributes);
        list.push_back(item);
        // The item keeps the store referenced, and the managers that hold its pair live inside
        // that store.
        item->priv()->setStore(store);
    }
    // For example, a manager with 3 planes yields 3 items at positions 0 to 2, matching the
    // manager's indices 0 to 2.
    UG_ASSERT_TEXT(static_cast<int>(list.size()) == count, countText, nullptr);
}

} // namespace

void UnstructGridModelPrivate::setupPrecomputedCuttingPlanes()
{
    WqCutPlaneManager& cpm = m_store->cutPlanes();
    setupPrecomputed(m_cuttingPlanes, cpm, cpm.GetNumPlanes(), m_store.get(), "m_cuttingPlanes.size() == 0",
                     "(int)m_cuttingPlanes.size() == cpm->GetNumPlanes()");
}

void UnstructGridModelPrivate::setupPrecomputedIsosurfaces()
{
    WqIsoSurfaceManager& ism = m_store->isoSurfaces();
    setupPrecomputed(m_isoSurfaces, ism, ism.GetNumSurfaces(), m_store.get(), "m_isoSurfaces.size() == 0",
                     "(int)m_isoSurfaces.size() == ism->GetNumSurfaces()");
}

void UnstructGridModelPrivate::setupPrecomputedIsovolumes()
{
    WqIsoVolumeManager& ism = m_store->isoVolumes();
    setupPrecomputed(m_isoVolumes, ism, ism.GetNumVolumes(), m_store.get(), "m_isoVolumes.size() == 0",
                     "(int)m_isoVolumes.size() == ism->GetNumVolumes()");
}

UnstructGridModel::UnstructGridModel() : m_pimpl(new UnstructGridModelPrivate) {}

UnstructGridModel::~UnstructGridModel()
{
    delete m_pimpl;
}

namespace {
// An out-of-range index fails the check and gives null instead of reading past the list; for
// example, index 2 of a 2-item list gives null.
template <class T>
T* at(const std::vector<PtrRef<T>>& list, std::size_t index)
{
    UG_ASSERT(index < list.size());
    return index < list.size() ? list[index].get() : nullptr;
}
} // namespace

// A returned pointer stays valid while the model's list holds the item; the setup routines only
// append to these lists.
std::size_t UnstructGridModel::cuttingPlaneCount() const { return m_pimpl->m_cuttingPlanes.size(); }
CuttingPlane* UnstructGridModel::cuttingPlane(std::size_t index) const { return at(m_pimpl->m_cuttingPlanes, index); }
std::size_t UnstructGridModel::isosurfaceCount() const { return m_pimpl->m_isoSurfaces.size(); }
Isosurface* UnstructGridModel::isosurface(std::size_t index) const { return at(m_pimpl->m_isoSurfaces, index); }
std::size_t UnstructGridModel::isovolumeCount() const { return m_pimpl->m_isoVolumes.size(); }
Isovolume* UnstructGridModel::isovolume(std::size_t index) const { return at(m_pimpl->m_isoVolumes, index); }

} // namespace ug
} // namespace mor
