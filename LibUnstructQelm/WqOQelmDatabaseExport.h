#pragma once
// Export of a finite-element database in memory into a new Qelm file, state by state and
// part by part: the state-info block first, each distinct part geometry once (later states
// refer to the blocks already written), one result block per exported result and section,
// one values block per result, state and part, and at the end the geometry-info, result and
// geometry blocks, the case and the table of contents.
//
// Only one state is loaded at a time beyond those the caller had loaded: a state loaded by
// the export is removed from the database as soon as it is written, so memory is bounded by
// one state whatever the number of states.
//
// The file is written under a temporary name beside the output and appears under its own
// name only when everything was written and the archive closed; every failure ends the
// export, discards the temporary file and leaves nothing under the output's name.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructQelm/WqOQelmExportSettings.h"

class QelmAccess;
class QelmDatabase;
class QelmElementBlock;
class QelmGeometryBlock;
class QelmGeometryInfoBlock;
class QelmGeometryState;
class QelmNodeBlock;
class QelmResultBlock;
class QelmResultStateEntry;
class QelmResultValuesBlock;
class QelmTransformationResultsBlock;
class WqDatabase;
class WqDatabaseMetaData;
class WqDataFEMModel;
class WqDataFEMPart;
class WqDataPartDisplacements;
class WqDataPartScalarResult;
class WqDataPartTensorResult;
class WqDataPartVectorResult;
class WqDataPartVisibilityResult;
class WqDataResultInfo;
class WqDataState;
class WqDataStateInfo;
class WqNodes;
class WqResultIDArray;
class WqStateSpec;
namespace gzn {
class XmlDocument;
}

// A double as a float without undefined behaviour: values beyond the float range become
// infinities of their sign (as the hardware conversion gives), NaN stays NaN.
float QelmDbExpToFloat(double value);

// ---------------------------------------------------------------------------------------
// Surface of one part (the surface-only export): its free faces as elements, the nodes they
// use, and the maps that carry the part's results onto them.

class QelmDbExpPartSkin
{
public:
    QelmDbExpPartSkin() = default;

    // Makes the part the current one: the surface is not computed, every list empty.
    void Reset(WqDataFEMPart* part);
    WqDataFEMPart* GetPart() const { return m_part; }

    // Computes the surface once; later calls return at once. False only when memory for
    // the lists cannot be had.
    bool Compute();
    bool IsComputed() const { return m_computed; }
    // Appends one free face (part node indices) of element `element`, face `localFace`.
    bool AddFace(const WqIntArray& faceNodes, int element, int localFace);

    bool FillNodeBlock(QelmNodeBlock* block, const WqIntArray* nodeIds);
    bool FillElementBlock(QelmElementBlock* block);
    // The index map of a result mapping (1 nodes, 2 elements, 3 element nodes, 4 element
    // faces); other mappings leave the map empty. False when the surface cannot be computed.
    bool GetIndexMap(WqIntArray* result, int mapping);

    // Read access (tests, callers that need the counts).
    int GetNumFaces() const { return static_cast<int>(m_faceElement.size()); }
    int GetNumUsedNodes() const { return static_cast<int>(m_usedNodes.size()); }
    const std::vector<int>& GetUsedNodes() const { return m_usedNodes; }
    const std::vector<int>& GetFaceElements() const { return m_faceElement; }
    const std::vector<int>& GetFaceElementNodes() const { return m_faceElementNodes; }
    const std::vector<unsigned char>& GetLocalFaces() const { return m_localFace; }
    const std::vector<int>& GetFaceConnectivity() const { return m_faceConnectivity; }
    const std::vector<size_t>& GetFaceStarts() const { return m_faceStart; }
    const std::vector<unsigned char>& GetFaceNodeCounts() const { return m_faceNodeCount; }

    // The output element type of a face of w nodes on an element of type elementType.
    static int SurfaceElementType(int w, int elementType);

private:
    WqDataFEMPart* m_part = nullptr;
    bool m_computed = false;
    std::vector<int> m_usedNodes;
    std::vector<int> m_faceElement;
    std::vector<int> m_faceElementNodes;
    std::vector<unsigned char> m_localFace;
    std::vector<int> m_faceConnectivity;
    std::vector<size_t> m_faceStart;
    std::vector<unsigned char> m_faceNodeCount;
};

// ---------------------------------------------------------------------------------------
// The result blocks of one export, keyed by result kind and result identifier, and the
// transformation-results blocks keyed by transformation id. The map holds one reference to
// every block it was given and releases them when it goes away.

class QelmDbExpResultBlocksToExport
{
public:
    typedef std::map<WqResultID, QelmResultBlock*> IdToBlockMap;

    QelmDbExpResultBlocksToExport();
    ~QelmDbExpResultBlocksToExport();
    QelmDbExpResultBlocksToExport(const QelmDbExpResultBlocksToExport&) = delete;
    QelmDbExpResultBlocksToExport& operator=(const QelmDbExpResultBlocksToExport&) = delete;

    IdToBlockMap* idToBlockMap(int kind);
    bool insert(int kind, const WqResultID& id, QelmResultBlock* block);
    QelmResultBlock* get(int kind, const WqResultID& id);
    void insertTransformation(int transformationId, QelmTransformationResultsBlock* block);
    QelmTransformationResultsBlock* getTransformation(int transformationId) const;
    bool writeAll();

    const std::vector<QelmResultBlock*>& resultBlocks() const { return m_resultBlocks; }
    const std::vector<QelmTransformationResultsBlock*>& transformationBlocks() const
    {
        return m_transformationBlocks;
    }

private:
    void logError(const char* message);

    IdToBlockMap m_maps[6];
    std::map<int, QelmTransformationResultsBlock*> m_transformations;
    std::vector<QelmResultBlock*> m_resultBlocks;
    std::vector<QelmTransformationResultsBlock*> m_transformationBlocks;
};

// Whether a result takes part in an export: not derived, or the base of some scalar or
// vector result.
bool IsResultExported(const WqDataResultInfo* info, const WqDatabaseMetaData* metaData);

// ---------------------------------------------------------------------------------------

class QelmDatabaseExport
{
public:
    QelmDatabaseExport();
    virtual ~QelmDatabaseExport();
    QelmDatabaseExport(const QelmDatabaseExport&) = delete;
    QelmDatabaseExport& operator=(const QelmDatabaseExport&) = delete;

    // Settings (the export data source sets the texts and the surface-only switch).
    void SetCompressionLevel(int level) { m_compressionLevel = level; }
    int GetCompressionLevel() const { return m_compressionLevel; }
    void SetPasswordProtection(bool on, const WqString& password)
    {
        m_passwordProtection = on;
        m_password = password;
    }
    void SetCreateDigitalSignature(bool on) { m_digitalSignature = on; }
    void SetWriteAsciiData(bool on) { m_textDataFiles = on; }
    void SetSurfaceOnly(bool on) { m_surfaceOnly = on; }
    bool GetSurfaceOnly() const { return m_surfaceOnly; }
    void SetVendorName(const WqString& name) { m_vendorName = name; }
    void SetSignatureKey(const WqString& key) { m_signatureKey = key; }
    void SetExportApplication(const WqString& text) { m_exportApplication = text; }

    bool Export(const WqIntArray& stateIds, const WqStateSpec& spec, WqDatabase* database,
                const WqString& fileName);
    bool ExportDatabase(WqDatabase* database, const WqString& fileName);

    QelmAccess* CreateAccess(const WqString& fileName);
    QelmDatabase* CreateQelmDatabase(QelmAccess* access, WqDatabase* database);
    bool WriteStateInfoBlock(const WqIntArray& stateIds, const WqDatabaseMetaData* metaData);
    gzn::ref<gzn::XmlDocument> WriteMainDocument(QelmAccess* access);
    QelmGeometryInfoBlock* CreateGeometryInfoBlock(const WqDatabaseMetaData* metaData);
    void AddStateGroupIds(const WqDatabaseMetaData* metaData, WqIntArray& stateIds);
    void MakeStateSpec(const WqDataStateInfo* stateInfo, const WqDatabaseMetaData* metaData, const WqStateSpec& spec,
                       WqStateSpec& result);

    // Element export: the part's nodes and elements as blocks with the next geometry block id.
    bool WriteNodes(const WqNodes* nodes);
    bool WriteElementsGrouped(const WqDataFEMPart* part);
    bool WriteElements(const WqDataFEMPart* part);

    // Result export.
    bool CreateResultBlocks(const WqDatabaseMetaData* metaData, const WqStateSpec& spec,
                            QelmDbExpResultBlocksToExport& map);
    void CollectResultIds(const WqDatabaseMetaData* metaData, int kind, WqResultIDArray& result);
    bool WritePartResultValues(int partId, const WqStateSpec& spec, const WqDatabaseMetaData* metaData,
                               const WqDataFEMModel* model, const QelmGeometryState* geometry,
                               const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteScalarResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                            const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteVectorResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                            const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteTensorResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                            const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteDisplacementResults(int partId, const WqIntArray* ids, const WqDatabaseMetaData* metaData,
                                  const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                  const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteVisibilityResults(int partId, const WqIntArray* ids, const WqDatabaseMetaData* metaData,
                                const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                const WqDataState* state, QelmDbExpResultBlocksToExport& map);
    bool WriteTransformationResultValuesBlocks(int partId, const WqIntArray* ids,
                                               const WqDatabaseMetaData* metaData, const WqDataFEMModel* model,
                                               const QelmGeometryState* geometry, const WqDataState* state,
                                               QelmDbExpResultBlocksToExport& map);
    bool WriteScalarResultValuesBlock(const WqDataPartScalarResult* result, int mapToBlockId,
                                      const WqIntArray* indexMap);
    bool WriteVectorResultValuesBlock(const WqDataPartVectorResult* result, int mapToBlockId,
                                      const WqIntArray* indexMap);
    bool WriteTensorResultValuesBlock(const WqDataPartTensorResult* result, int mapToBlockId,
                                      const WqIntArray* indexMap);
    bool WriteDisplacementResultValuesBlock(const WqDataPartDisplacements* result, int mapToBlockId,
                                            const WqIntArray* indexMap);
    bool WriteVisibilityResultValuesBlock(const WqDataPartVisibilityResult* result, int mapToBlockId,
                                          const WqIntArray* indexMap);
    void PrintResultProgress(const WqDataResultInfo* info);

    QelmDbExpPartSkin& GetPartData() { return m_partData; }
    int GetNextGeometryBlockId() const { return m_nextGeometryBlockId; }
    int GetNextResultValuesBlockId() const { return m_nextResultValuesBlockId; }
    void SetDatabaseForWriting(QelmDatabase* database) { m_database = database; }

private:
    bool ExportStates(const WqIntArray& stateList, const WqStateSpec& spec, WqDatabase* database,
                      const WqDatabaseMetaData* metaData, QelmAccess* access);
    // Loads the state when it is not loaded, writes it and drops it again; a dropped state's
    // geometries that the state laterStateId (-1: none) uses are kept for it.
    bool WriteState(int stateId, int position, int total, const WqStateSpec& spec, WqDatabase* database,
                    const WqDatabaseMetaData* metaData, const WqIntArray& loadedBefore,
                    QelmGeometryBlock* geometryBlock,
                    QelmDbExpResultBlocksToExport& map, std::map<WqIntPair, int>& writtenGeometries,
                    int laterStateId);
    bool WriteCase(QelmAccess* access);
    // The database's element sets as set blocks over the element blocks written for the
    // state's parts (writtenGeometries: part key to block id).
    bool WriteElementSets(WqDatabase* database, const WqDatabaseMetaData* metaData, const WqDataState* state,
                          const std::map<WqIntPair, int>& writtenGeometries);
    bool WriteSurfaceBlocks();
    // Checks the length of a part result against the mesh of the current part; logs and
    // answers false when they differ.
    bool CheckResultLength(const char* kind, int mapping, int64_t count);
    // The checks and bookkeeping around one values block of a part result: the length check,
    // the surface map, write (given the map or nullptr), the block id recorded in entry.
    bool WritePartResultValues(QelmResultStateEntry* entry, const char* kind, int mapping, int64_t count,
                               const std::function<bool(const WqIntArray*)>& write);
    bool WriteValuesBlockCommon(class QelmResultValuesBlock* block, const char* failureMessage);
    // The frame every result-values writer shares: checks the surface map against sourceCount,
    // lets fill put the values (count of them) into the block, writes it; logs message on failure.
    bool WriteResultValuesBlock(int dimensions, int64_t sourceCount, int mapToBlockId, const WqIntArray* indexMap,
                                const char* message,
                                const std::function<bool(QelmResultValuesBlock&, int)>& fill);
    // mayTake: the vectors are a result's own (not a displaced node list), which a state
    // written once may hand over.
    bool WriteVectorValuesBlock(WqVectorArray* values, int mapToBlockId, const WqIntArray* indexMap,
                                const char* message, bool mayTake);
    // Values a state loaded for the export holds as floats, `dimensions` to an item, or as
    // vectors of floats: taken over when all are written, else picked.
    bool WriteFloatValuesBlock(WqFloatArray* held, int dimensions, int mapToBlockId, const WqIntArray* indexMap,
                               const char* message);
    bool WriteVectorFloatsBlock(WqVectorFloatArray* held, int mapToBlockId, const WqIntArray* indexMap,
                                const char* message);
    void LogError(const gzn::String& message, const gzn::CodeLocation& location) const;

    int m_compressionLevel = QELM_EXPORT_COMPRESSION_LEVEL;
    bool m_passwordProtection = false;
    WqString m_password;
    bool m_digitalSignature = false;
    bool m_textDataFiles = false;
    bool m_surfaceOnly = false;
    // Set while a state that the export loaded for itself (and releases once written) is
    // written: its result buffers are then narrowed to floats where they lie and handed to
    // the output blocks, instead of copied into new float arrays beside them.
    bool m_takeStateValues = false;
    WqString m_vendorName;
    WqString m_signatureKey;
    WqString m_exportApplication;
    QelmDbExpPartSkin m_partData;
    gzn::Logger* m_logger = nullptr;
    QelmDatabase* m_database = nullptr;
    int m_nextGeometryBlockId = 1;
    // Per geometry (model index), the parts written with elements in some state and the parts
    // found without elements: a part leaves the geometry-info block only when no state wrote it.
    std::map<int, std::set<int>> m_partsWritten;
    std::map<int, std::set<int>> m_partsWithoutElements;
    int m_nextResultValuesBlockId = 1;
    int m_nextTransformationValuesBlockId = 1;
    int m_nextSetBlockId = 1;
    bool m_setsWritten = false;

    // The lists of the state spec built by MakeStateSpec, reused state by state.
    WqResultIDArray* m_stateScalars = nullptr;
    WqResultIDArray* m_stateVectors = nullptr;
    WqResultIDArray* m_stateTensors = nullptr;
    WqResultIDArray* m_stateElements = nullptr;
    WqIntArray m_stateDisplacements;
    WqIntArray m_stateTransformations;
    WqIntArray m_stateVisibility;
};

// The vendor number written into the main document of an exported file.
constexpr int QELM_EXPORT_VENDOR_ID = 7001;
