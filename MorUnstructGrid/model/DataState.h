#pragma once
// One loaded state of a data source: one result group per model of the database state; the
// index of a model is its global geometry index.
#include <cstddef>
#include "MorCore/RefCountedObject.h"

namespace mor {
namespace ug {

class DataGeometry;
class DataResultGroup;
class DataStatePrivate;

class DataState : public RefCountedObject
{
public:
    // A fresh database state with the id and geometryCount empty models (ids 0 upwards).
    DataState(int stateId, std::size_t geometryCount);
    ~DataState() override;

    int id() const;
    std::size_t geometryCount() const;
    // The geometry of the result group at the index; null for an empty entry.
    DataGeometry* geometry(std::size_t globalGeometryIndex) const;
    // The first result group on the geometry, or null.
    DataResultGroup* resultGroup(const DataGeometry* geometry) const;

    DataStatePrivate* priv() const { return m_pimpl; }

private:
    DataState(const DataState&) = delete;
    DataState& operator=(const DataState&) = delete;
    DataStatePrivate* m_pimpl;
};

} // namespace ug
} // namespace mor
