#pragma once
// The data interface that puts one format reader behind a database. It owns the reader,
// turns the reader's meta data into database meta data (through its meta-data builder) and
// answers the database's geometry, result, set and query requests by asking the reader for
// reader-side data and converting it.
//
// This is the one place where reader output enters the database, and readers parse hostile
// files: every index, count and length the reader hands back is checked here before it is
// used, and a request whose answer does not fit together fails with an error line.

#include <map>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqODFIMetaDataBuilder.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"

namespace gzn {
class Logger;
}
class WqDataFEMPart;

// Element container of a part built from a reader's element group: besides the per-element
// source indices of the base it keeps, per connectivity entry and per element face, the
// position in the reader's element-node and element-face numbering.
class WqDataFEMInterfaceElements : public WqDataFEMElements {
public:
    WqDataFEMInterfaceElements() = default;
    ~WqDataFEMInterfaceElements() override;

    void Reset() override;
    WqDataFEMElements* Clone() const override;

    void SetElementNodeSourceIndices(WqIntArray* list);
    void SetElementFaceSourceIndices(WqIntArray* list);
    WqIntArray* GetElementNodeSourceIndices() const { return m_pElementNodeSourceIndices; }
    // Element nodes whose positions rise by one from first through the whole connectivity,
    // as in a part cut from its group in the group's order, keep that first position instead
    // of a list (which would hold one int per connectivity entry). Drops the list; -1 from
    // the getter: the positions are a list, or there are none.
    void SetElementNodeSourceRun(int first);
    int GetElementNodeSourceRun() const { return m_elementNodeSourceRun; }
    WqIntArray* GetElementFaceSourceIndices() const { return m_pElementFaceSourceIndices; }
    // Whether the elements' source indices rise from element to element, as in a part cut
    // from its group in the group's order: a set then finds its elements by searching them
    // rather than by visiting every element. Worked out once per source list (the list is
    // made with the part and not changed afterwards).
    bool SourcesAscending() const;

private:
    WqIntArray* m_pElementNodeSourceIndices = nullptr;
    WqIntArray* m_pElementFaceSourceIndices = nullptr;
    int m_elementNodeSourceRun = -1;
    mutable const WqIntArray* m_pAscendingFor = nullptr;
    mutable int m_ascendingCount = -1;
    mutable bool m_ascending = false;
};

class WqDataFEMInterface : public WqDataInterface {
public:
    // Takes ownership of the reader (which must not be null) and reads its description.
    WqDataFEMInterface(WqFEMReader* reader, int typeId);
    ~WqDataFEMInterface() override;

    WqDataInterfaceInfo GetInterfaceInfo() override;
    bool CanOpen(const WqStringArray& fileNames) override;
    WqDataInterface* CreateInstance() override;
    bool Open(const WqStringArray& fileNames, WqProgress* progress, WqError* error) override;
    bool AppendFiles(const WqStringArray& fileNames, int detectedTypeId, WqProgress* progress,
                     WqError* error) override;
    bool Close() override;
    bool GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error) override;
    bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress* progress,
                     WqError* error) override;
    bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                   WqError* error) override;
    bool GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                   WqError* error) override;
    bool GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result, WqProgress* progress,
                         WqError* error) override;
    bool GetVisibility(const WqFEMResultSpec& spec, WqDataVisibilityResult* result, WqProgress* progress,
                       WqError* error) override;
    bool GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                   WqError* error) override;
    bool GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations* result, WqProgress* progress,
                            WqError* error) override;
    bool GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error) override;
    // Answered by the reader when it supports queries, else from whole results.
    bool Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
               WqError* error) override;
    bool PerformReaderQuery(const WqFEMQuerySpec& query, WqDataValueCollection* values, WqProgress* progress,
                            WqError* error);
    bool PerformInterfaceQuery(const WqFEMQuerySpec& query, WqDataValueCollection* values, WqProgress* progress,
                               WqError* error);
    // The value is the keep-results flag: reader results stay cached while it is 1.
    void SetInterfaceOption(int option) override;
    void ClearCache() override;

    WqFEMReader* GetReader() const { return m_pReader; }
    const WqFEMReaderInfo* GetReaderInfo() const { return m_pReaderInfo; }
    const QelRDatabaseInfo* GetReaderDatabaseInfo() const { return m_pReaderDatabaseInfo; }
    const WqDFIMetaDataBuilder& GetMetaDataBuilder() const { return m_builder; }
    bool GetKeepResults() const { return m_keepResults; }
    int GetNumCachedResults() const { return static_cast<int>(m_resultCache.size()); }

    // The part built from elements of one element group (list null: all of them). When the
    // part is the group's only one, it may take over buffers from std::malloc instead of
    // copying them: the group's connectivity (connectivityFrom, when connectivity is the
    // group's own) and the coordinates of nodesFrom (the node group itself, which no other
    // element group uses; usedNodes is then left scrambled).
    WqDataFEMPart* CreateFEMPartFromElementGroup(const QelRNodeGroup& nodeGroup, const QelRElementGroup& elementGroup,
                                                 const int* connectivity, const int* elementList, int count,
                                                 int* usedNodes, int partIndex, QelRNodeGroup* nodesFrom = nullptr,
                                                 QelRElementGroup* connectivityFrom = nullptr);

    // Items of a part for a result mapping: the source index list, the item count and the
    // part's group index. Without a list, item i comes from position *first + i of the group
    // (*first is 0 unless the part's element nodes are one run, see SetElementNodeSourceRun).
    // False for an unknown mapping.
    static bool LookupItems(int mapping, const WqDataFEMPart* part, const WqIntArray** list, int* first, int* count,
                            int* groupIndex);

    // The source index of one item of a part (with a sub-index for element nodes and faces;
    // 255: none) and the part's group index; -1 when the item is outside the part.
    static int LookupItemSource(int mapping, const WqDataFEMPart* part, int item, int subIndex, int* groupIndex);

protected:
    const QelRGeometryInfo* FindReaderGeometryInfo(int readerGeometryId) const;
    const QelRResultInfo* FindReaderResultInfo(int readerResultId) const;
    const QelRSetInfo* FindReaderSetInfo(int setId) const;

private:
    WqDataFEMInterfaceElements* CreateElements(const QelRElementGroup& elementGroup, const int* connectivity,
                                               const int* elementList, int count,
                                               QelRElementGroup* connectivityFrom = nullptr);
    bool IsReady() const;
    // The reader's result for the request, through the cache; null (with the message logged)
    // on failure. *owned tells whether the caller must delete it.
    QelRResult* FetchResult(const QelRResultSpec& spec, const char* readerMessage, WqProgress* progress,
                            WqError* error, bool* owned);
    // Converts the result of parts 0 to partCount - 1 in the progress range 70 to 100 through
    // convertPart(i), which returns false to fail the request; an allocation failure fails it
    // with an error line. Defined beside the result getters, its only users.
    template <class ConvertPart>
    bool ConvertParts(int partCount, WqProgress* progress, const ConvertPart& convertPart) const;
    void Error(const WqString& message) const;
    void Info(const WqString& message) const;

    WqFEMReader* m_pReader;
    WqFEMReaderInfo* m_pReaderInfo = nullptr;
    QelRDatabaseInfo* m_pReaderDatabaseInfo = nullptr;
    gzn::Logger* m_logger;
    WqDFIMetaDataBuilder m_builder;
    bool m_elementNodeIndices = false;
    bool m_elementFaceIndices = false;
    bool m_keepResults = false;
    std::map<QelRResultSpec, QelRResult*> m_resultCache;
};
