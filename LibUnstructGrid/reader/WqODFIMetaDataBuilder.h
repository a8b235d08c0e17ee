#pragma once
// Turns a reader's description of its data into database meta data and keeps the maps that
// translate database requests back into reader terms. Database geometry ids stand for
// (reader geometry, instance) pairs; one reader result becomes several database results
// (the result, its components, magnitude, invariants and principal values).
//
// The id tables live as long as the builder, so a pair or a result seen before keeps its
// database id whenever the meta data is read again; the maps of the last build are emptied
// by every build.

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "LibUnstructGrid/reader/QelRContainers.h"

namespace gzn {
class Logger;
}
class WqDatabaseMetaData;
class WqDataFEMGeometryInfo;
class WqDataResultInfo;

// Where a database result comes from.
struct WqDFIResultSource {
    int kind = 0;             // WqFEMResultType; 0 for a transformation
    int readerResultId = -1;
    int deriveOperation = 0;
    int componentOffset = 0;  // 1 for the rotational half, the component of a result without type
};

// Part ids of one reader geometry, by element group index and group-local part index.
class groupToApiPartIdMapper {
public:
    struct Entry {
        std::vector<int> groupLocalAssignedIds;  // -1 for a gap
    };

    // False when the id is already assigned in this geometry (or an argument is negative).
    bool Register(int groupIndex, int groupLocalPartIndex, int partId);
    // The part id, or -1 when the pair was never registered.
    int GetPartId(int groupIndex, int groupLocalPartIndex) const;
    // The number of parts of element group g.
    int GetNumParts(int groupIndex) const;

    std::vector<Entry> m_entriesArr;
    std::set<int> m_assignedIds;
};

class WqDFIMetaDataBuilder {
public:
    explicit WqDFIMetaDataBuilder(gzn::Logger* logger);

    // Empties the maps of the last build, then fills metaData from info. False (with an
    // error line) when the reader's description is inconsistent; metaData keeps what was added.
    bool Build(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData);
    bool buildGeometryPartInfo(const QelRGeometryInfo& geometry, WqDataFEMGeometryInfo& apiGeometry);

    // Empties the geometry map, the result map and the part-id mappers (the id tables stay).
    void ClearMaps();
    void SetResultIdBase(int base) { m_resultIdBase = base; }
    int GetResultIdBase() const { return m_resultIdBase; }

    // (reader geometry id, instance id) of a database geometry id; false when absent.
    bool GetReaderGeometry(int apiGeometryId, int& readerGeometryId, int& instanceId) const;
    // The database geometry id of a pair mapped by the last build, or -1.
    int FindApiGeometryId(int readerGeometryId, int instanceId) const;
    const std::map<int, std::pair<int, int>>& GetGeometryMap() const { return m_geometryMap; }
    const groupToApiPartIdMapper* GetPartIdMapper(const QelRGeometryInfo* geometry) const;
    const WqDFIResultSource* GetResultSource(int apiResultId) const;
    const std::map<int, WqDFIResultSource>& GetResultMap() const { return m_resultMap; }

private:
    using ResultKey = std::tuple<int, int, int, int>;

    bool BuildGeometries(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData);
    bool BuildResults(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData);
    bool BuildStates(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData);
    int AllocateGeometryId(int readerGeometryId, int instanceId);
    int AllocateResultId(const ResultKey& key);
    bool MapGeometry(int apiId, int readerGeometryId, int instanceId);
    // Creates a base or derived result description; null (with an error line) when the
    // reader used its id twice for the same key.
    WqDataResultInfo* AddBaseResult(const QelRResultInfo& reader, int kind, int offset, WqDatabaseMetaData& metaData);
    WqDataResultInfo* AddDerivedResult(const QelRResultInfo& reader, int kind, int deriveOperation, int offset,
                                       const wchar_t* prefix, bool rotational, const WqDataResultInfo& source,
                                       WqDatabaseMetaData& metaData);
    bool RegisterResult(int kind, int readerId, int deriveOperation, int offset, int& apiId);
    void Error(const WqString& message) const;

    gzn::Logger* m_logger;
    std::map<std::pair<int, int>, int> m_geometryIdTable;
    std::map<int, std::pair<int, int>> m_geometryMap;
    std::map<std::pair<int, int>, int> m_geometryMapReverse;
    std::map<const QelRGeometryInfo*, groupToApiPartIdMapper> m_partIdMappers;
    std::map<ResultKey, int> m_resultIdTable;
    int m_resultIdBase = 0;
    std::map<int, WqDFIResultSource> m_resultMap;
};
