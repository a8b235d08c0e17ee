#pragma once
// The model side of a data source that holds its visualization items: cutting planes,
// iso-surfaces and iso-volumes, each a pair of database parameters and draw attributes.
#include <cstddef>
#include "MorCore/RefCountedObject.h"

namespace mor {
namespace ug {

class CuttingPlanePrivate;
class IsosurfacePrivate;
class IsovolumePrivate;
class UnstructGridModelPrivate;

class CuttingPlane : public RefCountedObject
{
public:
    // Fresh parameters and attributes; grid spacing 0.025, relative.
    CuttingPlane();
    ~CuttingPlane() override;

    bool isPrecomputed() const;
    // Not allowed on a precomputed plane (failed check).
    void setGridSpacing(double spacing, bool relative);
    double gridSpacing() const;
    bool isGridSpacingRelative() const;

    CuttingPlanePrivate* priv() const { return m_pimpl; }

private:
    CuttingPlane(const CuttingPlane&) = delete;
    CuttingPlane& operator=(const CuttingPlane&) = delete;
    CuttingPlanePrivate* m_pimpl;
};

class Isosurface : public RefCountedObject
{
public:
    Isosurface();
    ~Isosurface() override;
    bool isPrecomputed() const;
    IsosurfacePrivate* priv() const { return m_pimpl; }

private:
    Isosurface(const Isosurface&) = delete;
    Isosurface& operator=(const Isosurface&) = delete;
    IsosurfacePrivate* m_pimpl;
};

class Isovolume : public RefCountedObject
{
public:
    Isovolume();
    ~Isovolume() override;
    bool isPrecomputed() const;
    IsovolumePrivate* priv() const { return m_pimpl; }

private:
    Isovolume(const Isovolume&) = delete;
    Isovolume& operator=(const Isovolume&) = delete;
    IsovolumePrivate* m_pimpl;
};

class UnstructGridModel : public RefCountedObject
{
public:
    UnstructGridModel();
    ~UnstructGridModel() override;

    std::size_t cuttingPlaneCount() const;
    CuttingPlane* cuttingPlane(std::size_t index) const;
    std::size_t isosurfaceCount() const;
    Isosurface* isosurface(std::size_t index) const;
    std::size_t isovolumeCount() const;
    Isovolume* isovolume(std::size_t index) const;

    UnstructGridModelPrivate* priv() const { return m_pimpl; }

private:
    UnstructGridModel(const UnstructGridModel&) = delete;
    UnstructGridModel& operator=(const UnstructGridModel&) = delete;
    UnstructGridModelPrivate* m_pimpl;
};

} // namespace ug
} // namespace mor
