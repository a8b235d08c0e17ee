#pragma once
#include <cstddef>
#include <map>
#include <utility>
#include <vector>
#include "MorUnstructGrid/DataSourceDirectory.h"
#include "MorUnstructGrid/WqRef_p.h"

class WqDatabaseMetaData;

namespace mor {
namespace ug {

class DataSourceDirectoryPrivate
{
public:
    typedef std::pair<int, int> Key; // (result type, result id)

    ~DataSourceDirectoryPrivate();

    // Takes the meta data; when it has no model info and modelCount > 0, adds model infos
    // 0..count-1 with one geometry info "Geometry %d" each.
    void setMetaData(WqDatabaseMetaData* metaData, std::size_t modelCount);
    WqDatabaseMetaData* wqMetaData() const { return m_metaData; }

    PtrRef<RefCountedObject> customResultCalculator(const ResultInfo& info) const;
    std::vector<ResultInfo> customResultBaseResults(const ResultInfo& info) const;

    std::map<Key, PtrRef<RefCountedObject>> m_calculators;
    std::map<Key, std::vector<ResultInfo>> m_baseResults;

private:
    WqDatabaseMetaData* m_metaData = nullptr; // counted reference
};

} // namespace ug
} // namespace mor
