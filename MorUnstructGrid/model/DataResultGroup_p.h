#pragma once
#include <vector>
#include "MorUnstructGrid/model/DataGeometry.h"
#include "MorUnstructGrid/model/DataResult.h"
#include "MorUnstructGrid/model/DataResultGroup.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"

namespace mor {
namespace ug {

class DataSourcePrivate;

class DataResultGroupPrivate
{
public:
    ~DataResultGroupPrivate();

    void setFemModel(WqDataFEMModel* model) { m_femModel = model; }
    WqDataFEMModel* femModel() const { return m_femModel.get(); }

    // Mirrors the database model's results, reusing the public object that already stands
    // for a database result anywhere in the data source.
    void update(DataSourcePrivate* dataSource);

    // The first object of the list whose database result is the given one, or null.
    DataResultScalar* findScalarResult(const WqDataScalarResult* result) const;
    DataResultVector* findVectorResult(const WqDataVectorResult* result) const;
    DataResultSymmetricTensor* findSymmetricTensorResult(const WqDataTensorResult* result) const;
    DataResultDisplacement* findDisplacementResult(const WqDataDisplacements* result) const;

    std::vector<PtrRef<DataResultScalar>> m_scalarResults;
    std::vector<PtrRef<DataResultVector>> m_vectorResults;
    std::vector<PtrRef<DataResultDisplacement>> m_displacementResults;
    std::vector<PtrRef<DataResultSymmetricTensor>> m_tensorResults;
    PtrRef<DataResultTransformation> m_transformation;
    PtrRef<DataResultVisibility> m_visibility;
    PtrRef<DataGeometry> m_geometry;
    WqRef<WqDataFEMModel> m_femModel;
};

} // namespace ug
} // namespace mor
