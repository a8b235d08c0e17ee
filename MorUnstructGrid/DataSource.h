#pragma once
// The public handle on one opened input: it owns the grid database, the directory built from
// the database's meta data, and the public objects of the states loaded so far and of the
// database's element sets.
#include <cstddef>
#include <vector>
#include "MorCore/values/DataStateSpec.h"
#include "MorCore/RefCountedObject.h"

class WqDatabase;

namespace mor {
namespace ug {

class DataElementSet;
class DataSourceDirectory;
class DataSourcePrivate;
class DataState;
class UnstructGridModel;

class DataSource : public RefCountedObject
{
public:
    explicit DataSource(int id);
    ~DataSource() override;

    int id() const;
    // Null before a database is attached.
    DataSourceDirectory* directory() const;
    WqDatabase* wqDatabase() const;

    // The loaded states, in the order of the database's state list.
    std::size_t stateCount() const;
    DataState* state(std::size_t index) const;
    // The element sets, in the database's set order.
    std::size_t elementSetCount() const;
    DataElementSet* elementSet(std::size_t index) const;

    // Loads the base results of the custom results of the state spec, then computes them.
    bool computeCustomResults(int stateId, const DataStateSpec& spec);

    virtual bool loadCustomResultBaseDependencies(int stateId, const DataStateSpec& spec) = 0;
    virtual void setupPrecomputedItems(UnstructGridModel* model);

    DataSourcePrivate* priv() const { return m_pimpl; }

private:
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
    DataSourcePrivate* m_pimpl;
};

} // namespace ug
} // namespace mor

namespace mor {
namespace ug {

class ResultInfo;

// The object that computes a custom result from its base results for one loaded state.
class ResultCalculator : public RefCountedObject
{
public:
    virtual bool calculate(DataSource* dataSource, const ResultInfo& info, const std::vector<ResultInfo>& baseResults,
                           DataState* state) = 0;
};

} // namespace ug
} // namespace mor
