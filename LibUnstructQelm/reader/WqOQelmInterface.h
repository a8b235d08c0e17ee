#pragma once
// A written Qelm file read back through the grid database's data-interface contract: one
// case of the file and the one database that this case names. Open parses the database's
// table of contents only; the meta data comes from the geometry, state-info, result,
// transformation and set blocks, and everything else is read block by block on request.
//
// Every failure stores one error code in the caller's WqError (2 a request that cannot be
// answered, 5 the archive cannot be opened, 6 a database or block cannot be read, 7 not a
// Qelm file, 8 a missing case, database, block or a wrong structure, 9 the main document
// cannot be read: wrong password) and logs one error line in the category
// "mor.gzn.unstruct.qelm", built only when that logger is at level error or above.
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"

class QelmAccess;
class QelmNodeBlock;
class WqDataFEMPart;
class WqDataFEMElements;
class QelmDatabase;
class QelmResultBlock;
class QelmResultValuesBlock;
class QelmPositionResultValuesBlock;
class QelmPrecomputedCuttingPlaneBlock;
class QelmPrecomputedIsosurfaceBlock;
class QelmPrecomputedIsovolumeBlock;
class QelmPrecomputedItemBlock;
class Qelm2DPlotDataBlock;
class QelmPrecomputedPart;
class QelmPrecomputedState;
struct QelmPrecomputedGrid;
class WqLegacyPropertyGroupAPI;
class WqCutPlaneManager;
class WqIsoSurfaceManager;
class WqIsoVolumeManager;

// The interface type id of the Qelm reader.
enum { WQ_INTERFACE_QELM = 2 };


class WqDataQelmInterface : public WqDataInterface
{
public:
    WqDataQelmInterface();
    ~WqDataQelmInterface() override;

    WqDataInterfaceInfo GetInterfaceInfo() override;
    bool CanOpen(const WqStringArray& fileNames) override;
    // A new interface in the constructed state; only the averaging setting is carried over
    // (never the password, the case or an open file).
    WqDataInterface* CreateInstance() override;

    // One name: the path, optionally followed by "|" and a decimal case id (none or -1: the
    // first case of the file).
    bool Open(const WqStringArray& fileNames, WqProgress* progress, WqError* error) override;
    // Closes the archive; the parsed database and the case id stay.
    bool Close() override;
    bool GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error) override;
    // The parts of one geometry index (the model id of its geometry entry) in one state.
    bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress* progress,
                     WqError* error) override;
    // An element set, its items matched to the parts of the file's geometry entries.
    bool GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error) override;
    // Stored results of one state, copied into the per-part results of the request's
    // geometry (already filled by GetGeometry for that state). GetScalar and GetVector also
    // answer the derived results (components, magnitudes, von Mises and principal values)
    // that the meta data lists for vector, displacement and tensor results.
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
    bool GetElementResult(const WqFEMResultSpec& spec, WqDataElementResult* result, WqProgress* progress,
                          WqError* error) override;
    // One matrix per part of the request's geometry; parts no values block names keep the
    // identity.
    bool GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations* result, WqProgress* progress,
                            WqError* error) override;
    // Values of chosen items for several results and states, in state, then result order.
    // Only model id 0 is answered; derived result ids are allowed.
    bool Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
               WqError* error) override;
    // Precomputed items of the opened case: the current block of the item first, then the
    // legacy item block of that case. A grid is handed out only when the state has one.
    bool GetCutPlane(const WqCutPlaneParameters& parameters, int stateId, WqFeatureExtractionResultPtrArray* results,
                     WqCutPlaneGrid** grid, WqProgress* progress, WqError* error) override;
    bool GetIsoSurface(const WqIsoSurfaceParameters& parameters, int stateId,
                       WqFeatureExtractionResultPtrArray* results, WqProgress* progress, WqError* error) override;
    bool GetIsoVolume(const WqIsoVolumeParameters& parameters, int stateId, WqFeatureExtractionResultPtrArray* results,
                      WqProgress* progress, WqError* error) override;
    bool GetCutSurface(const WqCutSurfaceParameters& parameters, int stateId, WqCutSurfaceResult* result,
                       WqProgress* progress, WqError* error) override;
    // traceId is the trace's position in its group; legacy traces are found by the group id.
    bool GetParticleTrace(int traceGroupId, int traceId, const WqParticleTraceParameters& parameters, int stateId,
                          WqParticleTraceData* data, WqProgress* progress, WqError* error) override;
    bool GetLegacyCutPlane(const WqCutPlaneParameters& parameters, int stateId,
                           WqFeatureExtractionResultPtrArray* results, WqCutPlaneGrid** grid, WqProgress* progress,
                           WqError* error);
    bool GetLegacyIsoSurface(const WqIsoSurfaceParameters& parameters, int stateId,
                             WqFeatureExtractionResultPtrArray* results, WqProgress* progress, WqError* error);
    bool GetLegacyIsoVolume(const WqIsoVolumeParameters& parameters, int stateId,
                            WqFeatureExtractionResultPtrArray* results, WqProgress* progress, WqError* error);
    bool GetLegacyParticleTrace(int traceId, int stateId, WqParticleTraceData* data, WqProgress* progress,
                                WqError* error);

    // ---- precomputed items as model items and their result infos ----
    // The case's legacy properties document into the root group (empty when the case names
    // none).
    bool ReadLegacyPropertiesFromArchive(int caseId, WqLegacyPropertyGroupAPI* root);
    void AddPrecomputedCuttingPlanes(WqCutPlaneManager* manager);
    void AddPrecomputedIsosurfaces(WqIsoSurfaceManager* manager);
    void AddPrecomputedIsovolumes(WqIsoVolumeManager* manager);
    void AddResultInfoFromLegacyProperties(WqDatabaseMetaData* metaData);
    void AddResultInfoFromPrecomputedItems(WqDatabaseMetaData* metaData);
    // A stand-in info for a result that only precomputed items name (none when r < 0).
    void AddPrecomputedScalarResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id);
    void AddPrecomputedVectorResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id);
    static bool IsLegacyIsosurfaceVisible(const WqLegacyPropertyGroupAPI* root, int id);
    static bool IsLegacyIsovolumeVisible(const WqLegacyPropertyGroupAPI* root, int id);

    void SetInterfaceOption(int option) override;
    void ClearCache() override;

    // The password applied to the archive by the next Open.
    void SetPassword(const WqString& password);

    // ---- 2D plots ----
    virtual int GetNum2DPlots();
    virtual WqString Get2DPlotName(int plotIndex);
    // -1 when the file has no plot or the plot cannot be read.
    virtual int GetNum2DPlotVariables(int plotIndex);
    virtual int GetNum2DPlotVariableNames(int plotIndex);
    virtual WqStringArray Get2DPlotVariableNames(int plotIndex, int unused1, int unused2);
    virtual WqStringArray Get2DPlotVariableNames(int plotIndex, int unused);
    virtual bool Get2DPlotVariableValues(int plotIndex, int variableIndex, WqFloatArray* values);

    // ---- meta data steps ----
    bool GetResultInfo(WqDatabaseMetaData* metaData, WqError* error);
    bool GetStateInfo(WqDataStateInfoINPArray* states, WqError* error);
    bool GetSetInfo(WqDataSetInfoINPArray* sets, WqError* error);
    bool GetTransformationInfo(WqDataTransformationInfoINPArray* transformations, WqError* error);
    bool GetGeometryAndModelInfo(WqDataFEMGeometryInfoINPArray* geometries, WqDataFEMModelInfoINPArray* models,
                                 WqError* error);
    // False without a message when the file has no "GeometryInfo" block.
    bool GetGeometryInfoFromGeometryInfoBlock(WqDataFEMGeometryInfoINPArray* geometries,
                                              WqDataFEMModelInfoINPArray* models, WqError* error);
    bool AddResultSectionInfos(WqDataResultSectionInfoINPArray* sections, const WqDataResultInfoINPArray& scalars,
                               const WqDataResultInfoINPArray& vectors);
    bool SetStateResultIds(WqDatabaseMetaData* metaData);
    void AddDerivedResultInfos(WqDatabaseMetaData* metaData);
    void AddDerivedResultInfo(WqDatabaseMetaData* metaData, int type, const WqDataResultInfo& base, int operation,
                              WqDataResultInfoINPArray* target, int id);
    void SortResultInfos(WqDatabaseMetaData* metaData, int type);
    // The info at the start of the base chain; the chain is followed at most as many steps
    // as there are vector, displacement and tensor infos, so a chain that loops ends.
    const WqDataResultInfo* FindRootResultInfo(const WqDataResultInfo* info, WqDatabaseMetaData* metaData);
    bool HasPrecomputedItems();
    Qelm2DPlotDataBlock* Get2DPlotDataBlock(int plotIndex);

    // ---- geometry builders: a new part (the caller takes the first reference) or null ----
    WqDataFEMPart* CreateFEMPart(QelmElementBlock* block, int partId, WqError* error);
    WqDataFEMPart* CreateFEMPart(QelmIndexedFaceSetBlock* block, int partId, WqError* error);
    // The element-block builder with work buffers shared by the parts of one call: the
    // part's nodes follow their first use in the connectivity.
    WqDataFEMPart* CreateFEMPart_reuse(QelmElementBlock* block, int partId, WqError* error,
                                       std::vector<unsigned char>* usedFlags, std::vector<int>* newIndices,
                                       std::vector<int>* usedNodes);
    // Copies the polyhedron face data; false when a count or local index does not fit the
    // elements object's byte-sized polyhedron tables.
    bool CreatePolyhedronInformation(WqDataFEMElements* elements, QelmElementBlock* block);
    // Attaches the beam expansion of the block's cross sections (none for a cross-sections
    // id of 0 or below); false when the expansion data does not fit the elements.
    bool CreateFEMElementExpansions(WqDataFEMElements* elements, QelmElementBlock* block);

    // ---- block lookups ----
    QelmPrecomputedCuttingPlaneBlock* GetPrecomputedCuttingPlaneBlock(int id, WqError* error);
    QelmPrecomputedIsosurfaceBlock* GetPrecomputedIsosurfaceBlock(int id, WqError* error);
    QelmPrecomputedIsovolumeBlock* GetPrecomputedIsovolumeBlock(int id, WqError* error);
    QelmPrecomputedItemBlock* GetPrecomputedItemBlock(QelmPrecomputedType type, int itemId);
    bool HasPrecomputedCuttingPlanes();
    bool HasPrecomputedIsosurfaces();
    bool HasPrecomputedIsovolumes();
    // The first "Results" block of that type and (result id, section id); its data are not read.
    QelmResultBlock* FindResultBlock(int resultType, const WqResultID& resultId);

    // ---- results: each apply copies one values block into the part results whose part
    // was built from the block the values belong to; they always answer true ----
    bool ApplyScalarValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                           WqDataScalarResult* result);
    bool ApplyVectorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                           WqDataVectorResult* result);
    bool ApplyTensorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                           WqDataTensorResult* result);
    bool ApplyVisibilityValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                               WqDataVisibilityResult* result);
    bool ApplyDisplacementValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                                 WqDataDisplacements* result, bool relative);
    bool ApplyElementResultValues(WqDataFEMGeometry* geometry, QelmPositionResultValuesBlock* block,
                                  WqDataElementResult* result);

    // ---- derived results ----
    // The derived-result info of that type and id; a default info (id -1) when there is none.
    WqDataResultInfo FindDerivedResultInfo(int resultType, int resultId) const;
    bool GetDerivedScalar(int baseResultId, int baseResultType, int operation, const WqFEMResultSpec& spec,
                          WqDataScalarResult* result, WqProgress* progress, WqError* error);
    bool GetDerivedVector(int baseResultId, int baseResultType, int operation, const WqFEMResultSpec& spec,
                          WqDataVectorResult* result, WqProgress* progress, WqError* error);
    bool ApplyDerivedScalarValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int baseResultType,
                                  int operation, int mapping, WqDataScalarResult* result, bool relative,
                                  bool engineering);
    bool ApplyDerivedVectorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int baseResultType,
                                  int operation, int mapping, WqDataVectorResult* result, bool relative,
                                  bool engineering);
    // One queried value (three or six doubles) turned into its derived scalar or vector;
    // false for an operation that derives nothing.
    bool DeriveQueryValue(int operation, const WqRealArray& values, double* scalar, WqVector* vector,
                          bool* isScalar, bool engineering);

    // ---- queries ----
    // Fills the part and item index of every item of the (copied) request.
    bool ComputeIndices(WqFEMQuerySpec* spec, WqError* error);
    bool QueryBaseResultValues(const WqFEMQuerySpec& spec, WqDataValueCollection* values,
                               QelmResultValuesBlock* block, int stateId, int resultId);
    // The block whose values the part with that id takes for the mapping in that state's
    // geometry; -1 when there is none.
    int GetPartMapToBlockID(int partId, int geometryIndex, int mapping, int stateId);

    // For callers and tests: the state the last Open left.
    int GetCaseId() const { return m_caseId; }
    QelmDatabase* GetQelmDatabase() const { return m_database; }
    const std::vector<WqDataResultInfo>& GetDerivedResultInfos() const { return m_derivedResultInfos; }

    // The text that stands for a password in a message: a fixed mask for a given password,
    // nothing for an empty one, so that neither the password nor its length is logged.
    static gzn::String MaskedPassword(const WqString& password);

private:
    WqDataQelmInterface(const WqDataQelmInterface&) = delete;
    WqDataQelmInterface& operator=(const WqDataQelmInterface&) = delete;

    bool LogOn() const;
    int DatabaseId() const;
    // The frame shared by the per-state result getters: result block, state entry, then
    // each listed values block loaded, applied and released in turn.
    struct ResultRequest;
    bool RunResultRequest(const WqFEMResultSpec& spec, const ResultRequest& request, WqProgress* progress,
                          WqError* error);
    bool HasPrecomputedOfKind(int blockType, int itemType);
    // Reads the block, records its source block ids in the part and finds its node block;
    // null after the failure is reported ("Element block" or "IFS block" in the message).
    QelmNodeBlock* StartPart(QelmBlock* block, const char* kind, int sourceSlot, WqDataFEMPart* part,
                             WqError* error);
    WqDataFEMPart* BuildElementPart(QelmElementBlock* block, int partId, WqError* error,
                                    std::vector<unsigned char>* usedFlags, std::vector<int>* newIndices,
                                    std::vector<int>* usedNodes);
    // The item block at that position, read; null with failed set when it cannot be read
    // (logged with the id given, or the block's own id when none is given).
    QelmPrecomputedItemBlock* ReadPrecomputedItemBlock(int index, const int* idInMessage, bool* failed);
    // How a stored surface piece becomes a result: current cutting planes take the part's
    // colour and source indices, legacy ones expand element and element-node values per
    // triangle, iso items take node values.
    enum { SURFACE_CUT_PLANE = 0, SURFACE_LEGACY_CUT_PLANE = 1, SURFACE_ISO = 2 };
    bool BuildPartSurface(const QelmPrecomputedPart& part, int mode, const char* kind, int itemId,
                          WqFeatureExtractionResultPtrArray* results, WqError* error);
    bool BuildStateSurfaces(const QelmPrecomputedState& state, int mode, const char* kind, int itemId,
                            WqFeatureExtractionResultPtrArray* results, WqError* error);
    bool ReadCutPlaneGrid(const QelmPrecomputedGrid& record, int planeId, WqCutPlaneGrid** grid, WqError* error);
    // A current block (null: the legacy item block of that type and id).
    template <class Block>
    bool GetIsoItem(Block* block, int itemType, int id, int stateId, const void* texts,
                    WqFeatureExtractionResultPtrArray* results, WqError* error);
    void AddPrecomputedResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id, int type, const char* name);
    template <class Block>
    Block* FindCurrentPrecomputedBlock(int blockType, int id, WqError* error, int (Block::*idOf)() const);

    QelmAccess* m_qelmAccess;
    QelmDatabase* m_database = nullptr;
    WqString m_password;
    int m_caseId = -1;
    gzn::ref<gzn::Logger> m_logger;
    std::vector<WqDataResultInfo> m_derivedResultInfos;
};
