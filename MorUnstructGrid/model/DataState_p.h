#pragma once
#include <cstddef>
#include <vector>
#include "MorUnstructGrid/model/DataResultGroup.h"
#include "MorUnstructGrid/model/DataState.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h" // complete model type for the state's inline list operations
#include "LibUnstructGrid/fem/WqODataState.h"

namespace mor {
namespace ug {

class DataSourcePrivate;

class DataStatePrivate
{
public:
    ~DataStatePrivate();

    WqDataState* wqState() const { return m_wqState.get(); }
    void setWqState(WqDataState* state) { m_wqState = state; }

    // Gives the fresh state its empty models; run by the constructor only.
    void createModels(std::size_t count);
    // Mirrors the database state's models after a load, sharing geometries and results with
    // the other states of the data source.
    void update(DataSourcePrivate* dataSource);
    // The DataGeometry of this state that stands for the database geometry, or null.
    DataGeometry* findGeometry(const WqDataFEMGeometry* geometry) const;
    DataResultGroup* findResultGroup(const DataGeometry* geometry) const;

    WqRef<WqDataState> m_wqState;
    std::vector<PtrRef<DataResultGroup>> m_resultGroups;
};

} // namespace ug
} // namespace mor
