#pragma once
// What an opened input offers before any state is loaded: its results of four kinds, its
// states and its state groups. Every list is built afresh from the database's meta data at
// the moment of the call.
#include <vector>
#include "MorCore/RefCountedObject.h"
#include "MorUnstructGrid/model/ResultInfo.h"

namespace mor {
namespace ug {

class DataSourceDirectoryPrivate;

class DataSourceDirectory : public RefCountedObject
{
public:
    DataSourceDirectory();
    ~DataSourceDirectory() override;

    // One entry per database result info of the kind, in the meta data's order (repeats kept).
    std::vector<ResultInfo> scalarResults() const;
    std::vector<ResultInfo> vectorResults() const;
    std::vector<ResultInfo> displacementResults() const;
    std::vector<ResultInfo> symmetricTensorResults() const;

    // The first entry of the list with the id; an invalid info when there is none.
    ResultInfo scalarResult(int id) const;
    ResultInfo vectorResult(int id) const;
    ResultInfo displacementResult(int id) const;
    ResultInfo symmetricTensorResult(int id) const;

    // The states that are not state groups, in the meta data's order.
    std::vector<StateInfo> stateInfos() const;
    // The groups that some state names, in ascending id, each with its states in the meta
    // data's order.
    std::vector<StateGroupInfo> stateGroupInfos() const;

    DataSourceDirectoryPrivate* priv() const { return m_pimpl; }

private:
    DataSourceDirectory(const DataSourceDirectory&) = delete;
    DataSourceDirectory& operator=(const DataSourceDirectory&) = delete;
    DataSourceDirectoryPrivate* m_pimpl;
};

// The leaf base results of a custom result, depth first, repeats kept.
std::vector<ResultInfo> collectBaseResults(const DataSourceDirectory* directory, const ResultInfo& info);

} // namespace ug
} // namespace mor
