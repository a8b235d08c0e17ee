#pragma once
// The component-level face of the Qelm export: it takes an opened data source and writes its
// database into a Qelm file, either every state with every result or the chosen states with
// the results named in a DataStateSpec.
#include <vector>
#include "MorCore/values/DataStateSpec.h"
#include "MorCore/Str.h"

namespace mor {
namespace ug {
class DataSourceInterface;
}

namespace exp {

class ExportDataSourceQelmPrivate;

class ExportDataSourceQelm
{
public:
    // Keeps a reference to the data source until destruction.
    explicit ExportDataSourceQelm(ug::DataSourceInterface* dataSource);
    virtual ~ExportDataSourceQelm();

    // With on set every part is written as its surface, with its results mapped onto it.
    void setDirectBlockWriting(bool on);

    // Every state with every result. False without a database or when the export fails.
    bool exportToFile(const mor::Str& fileName);
    // The listed states, in the given order, with the specified results and the element
    // visibility of each state. A result id that the database does not know fails the call
    // before any file is created.
    bool exportStates(std::vector<int> stateIds, const ug::DataStateSpec& spec, const mor::Str& fileName);

private:
    ExportDataSourceQelm(const ExportDataSourceQelm&) = delete;
    ExportDataSourceQelm& operator=(const ExportDataSourceQelm&) = delete;
    ExportDataSourceQelmPrivate* m_pimpl;
};

} // namespace exp
} // namespace mor
