/*
 * Private halves of the model types. The store holds the three managers inside one feature-items
 * object. Each item holder keeps counted references to its parameters, its attributes and the
 * store. The model's private part keeps the store and the public item lists.
 */
#pragma once
#include <vector>
#include "MorUnstructGrid/UnstructGridModel.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/fem/WqOCutPlaneManager.h"
#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"

namespace mor {
namespace ug {

// The model's visualization store: the three managers of (parameters, attributes) pairs.
class VisualizationStore : public RefCountedObject
{
public:
    // All three manager accessors return references into the one m_items member, so the managers
    // live exactly as long as the store object.
    WqFeatureItems& items() { return m_items; }
    WqCutPlaneManager& cutPlanes() { return m_items.GetCutPlanes(); }
    WqIsoSurfaceManager& isoSurfaces() { return m_items.GetIsoSurfaces(); }
    WqIsoVolumeManager& isoVolumes() { return m_items.GetIsoVolumes(); }

private:
    WqFeatureItems m_items;
};

template <class Parameters, class Attributes>
class VisualizationItemPrivate
{
public:
    // Releases the members in the same order their destruction would use anyway: the store, then
    // the attributes, then the parameters.
    ~VisualizationItemPrivate()
    {
        m_store.reset();
        m_attributes.reset();
        m_parameters.reset();
    }
    Parameters* parameters() const { return m_parameters.get(); }
    Attributes* attributes() const { return m_attributes.get(); }
    void setParameters(Parameters* p) { m_parameters = p; }
    void setAttributes(Attributes* a) { m_attributes = a; }
    void setStore(VisualizationStore* store) { m_store = store; }

    WqRef<Parameters> m_parameters;
    WqRef<Attributes> m_attributes;
    PtrRef<VisualizationStore> m_store;
};

class CuttingPlanePrivate : public VisualizationItemPrivate<WqCutPlaneParameters, WqCutPlaneAttributes>
{
};

class IsosurfacePrivate : public VisualizationItemPrivate<WqIsoSurfaceParameters, WqIsoSurfaceAttributes>
{
};

class IsovolumePrivate : public VisualizationItemPrivate<WqIsoVolumeParameters, WqIsoVolumeAttributes>
{
public:
    ~IsovolumePrivate() { m_other.reset(); }
    PtrRef<RefCountedObject> m_other; // nothing sets it
};

class UnstructGridModelPrivate
{
public:
    UnstructGridModelPrivate();
    ~UnstructGridModelPrivate();

    VisualizationStore* store() const { return m_store.get(); }

    // One public item per managed item of the kind; run once the managers hold the file's
    // precomputed items.
    void setupPrecomputedCuttingPlanes();
    void setupPrecomputedIsosurfaces();
    void setupPrecomputedIsovolumes();

    // Also referenced by every item that the setup routines create.
    PtrRef<VisualizationStore> m_store;
    // After setup, position i in each list matches index i in the store's manager of that kind.
    std::vector<PtrRef<CuttingPlane>> m_cuttingPlanes;
    std::vector<PtrRef<Isosurface>> m_isoSurfaces;
    std::vector<PtrRef<Isovolume>> m_isoVolumes;
};

} // namespace ug
} // namespace mor
