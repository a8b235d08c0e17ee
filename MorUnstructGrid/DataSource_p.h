#pragma once
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <vector>
#include "MorUnstructGrid/model/DataElementSet.h"
#include "MorUnstructGrid/model/DataGeometry.h"
#include "MorUnstructGrid/model/DataResult.h"
#include "MorUnstructGrid/model/DataResultGroup.h"
#include "MorUnstructGrid/DataSource.h"
#include "MorUnstructGrid/DataSourceDirectory.h"
#include "MorUnstructGrid/model/DataState.h"
#include "MorUnstructGrid/model/ResultInfo.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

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

    // Records the geometry and results of a group that has just been brought up to date, so
    // that later lookups of this update pass find them without walking every state.
    void registerGroup(DataResultGroup* group);

    int m_id;
    std::size_t m_modelCount = 0;
    std::vector<PtrRef<DataState>> m_states;
    WqDatabase* m_database = nullptr; // counted reference
    PtrRef<DataSourceDirectory> m_directory;
    std::vector<PtrRef<DataElementSet>> m_elementSets;

private:
    // While an update runs, the public object of every database object met so far (the first
    // one in state and geometry order, as the walk over the states would find it). The
    // references keep the objects alive until the pass ends.
    struct LookupCache
    {
        bool active = false;
        std::unordered_map<const WqDataFEMGeometry*, PtrRef<DataGeometry>> geometries;
        std::unordered_map<const WqDataScalarResult*, PtrRef<DataResultScalar>> scalars;
        std::unordered_map<const WqDataVectorResult*, PtrRef<DataResultVector>> vectors;
        std::unordered_map<const WqDataTensorResult*, PtrRef<DataResultSymmetricTensor>> tensors;
        std::unordered_map<const WqDataDisplacements*, PtrRef<DataResultDisplacement>> displacements;
        void clear()
        {
            active = false;
            geometries.clear();
            scalars.clear();
            vectors.clear();
            tensors.clear();
            displacements.clear();
        }
    };
    LookupCache m_cache;
};

} // namespace ug
} // namespace mor
