#pragma once
// The work of the CAE data source: the process-wide data manager with the reader registry,
// the database of the last successful open and the appending of further files.
#include "MorCore/Error.h"
#include "MorCore/Str.h"

class WqDatabase;
class WqDataManager;
class WqResultCalculatorRegistry;

namespace mor {
namespace imp {
namespace cae {

class DataSourceCaePrivate
{
public:
    DataSourceCaePrivate() = default;
    // Empties the list of databases of the process-wide data manager (the manager stays).
    virtual ~DataSourceCaePrivate();

    bool open(const mor::Str& fileName, WqResultCalculatorRegistry* registry, mor::ug::Error* error);
    bool openSecondary(const mor::Str& fileName, mor::ug::Error* error);

    // The process-wide data manager; on first use it is created and the readers of the
    // registry table are registered in its directory.
    static WqDataManager* dataManager();

    // Set by a successful open only; the data manager and the data source hold it.
    WqDatabase* database = nullptr;
    // Given to the interface after every open: reader results are not kept in its cache.
    bool keepResults = false;

private:
    DataSourceCaePrivate(const DataSourceCaePrivate&) = delete;
    DataSourceCaePrivate& operator=(const DataSourceCaePrivate&) = delete;
};

} // namespace cae
} // namespace imp
} // namespace mor
