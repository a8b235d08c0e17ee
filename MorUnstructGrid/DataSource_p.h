#pragma once
#include <cstddef>
#include <limits>
#include <vector>
#include "MorUnstructGrid/DataElementSet.h"
#include "MorUnstructGrid/DataSource.h"
#include "MorUnstructGrid/DataSourceDirectory.h"
#include "MorUnstructGrid/DataState.h"
#include "MorUnstructGrid/ResultInfo.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/WqValueTypes.h"

class WqDataDisplacements;
class WqDataFEMGeometry;
class WqDataScalarResult;
class WqDataTensorResult;
class WqDataVectorResult;

namespace mor {

constexpr std::size_t UNDEFINED_SIZE_T = std::numeric_limits<std::size_t>::max();

namespace ug {

class DataGeometry;
class DataResultDisplacement;
class DataResultScalar;
class DataResultSymmetricTensor;
class DataResultVector;

class DataSourcePrivate
{
public:
    explicit DataSourcePrivate(int id);
    ~DataSourcePrivate();

    void setDatabase(WqDatabase* database);
    void createDirectory(std::size_t modelCount);
    // The index of the first loaded state with the id; UNDEFINED_SIZE_T when none.
    std::size_t stateIndex(int stateId) const;
    // Drops the public state at the index and removes its id from the database's states.
    bool removeStateAt(std::size_t index);
    // The database identifier of a public result id of the database result type.
    WqResultID getWqResultID(int wqType, int id) const;
    // Brings the public states and element sets in line with the database.
    void update();

    DataGeometry* findGeometry(const WqDataFEMGeometry* geometry) const;
    DataResultScalar* findScalarResult(const WqDataScalarResult* result) const;
    DataResultVector* findVectorResult(const WqDataVectorResult* result) const;
    DataResultSymmetricTensor* findSymmetricTensorResult(const WqDataTensorResult* result) const;
    DataResultDisplacement* findDisplacementResult(const WqDataDisplacements* result) const;

    bool computeCustomResult(DataSource* dataSource, int stateId, const ResultInfo& info);

    int m_id;
    std::size_t m_modelCount = 0;
    std::vector<PtrRef<DataState>> m_states;
    WqDatabase* m_database = nullptr; // counted reference
    PtrRef<DataSourceDirectory> m_directory;
    std::vector<PtrRef<DataElementSet>> m_elementSets;
};

} // namespace ug
} // namespace mor
