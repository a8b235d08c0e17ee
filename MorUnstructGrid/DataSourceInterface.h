#pragma once
// The data source whose database is fed by a data interface: opening and closing an input
// (by the concrete classes), loading a state with a chosen selection of results into the
// database and the public model, and unloading a state.
#include "MorCore/Error.h"
#include "MorCore/Str.h"
#include "MorUnstructGrid/DataSource.h"

class WqResultCalculatorRegistry;

namespace mor {
namespace ug {

class DataSourceInterface : public DataSource
{
public:
    explicit DataSourceInterface(int id);
    ~DataSourceInterface() override;

    bool loadCustomResultBaseDependencies(int stateId, const DataStateSpec& spec) override;

    virtual bool open(const mor::Str& path, Error* error) = 0;
    virtual void close() = 0;
    // Adds the state with the state spec's results to the database and brings the public model in
    // line; on a database failure the error holds the mapped code.
    virtual bool loadState(int stateId, const DataStateSpec& spec, Error* error);
    // Drops a loaded state from the public model and the database.
    virtual bool removeState(int stateId);

    // Attaching an opened database (the last steps of every concrete open).
    void setDatabase(WqDatabase* database);
    void createDirectory();
};

} // namespace ug

namespace imp {
namespace cae {

// The process-wide result-calculator registry, created on first use and kept until the
// process ends; no reference is added for the caller.
WqResultCalculatorRegistry* resultCalculatorRegistry();

} // namespace cae
} // namespace imp
} // namespace mor
