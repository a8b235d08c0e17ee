#pragma once
// The blocks of a Qelm database: each block holds one piece of the stored model (nodes,
// elements, geometry, states, sets, results, transformations, precomputed visualisation
// items, beam cross sections, results at positions, 2D plots) and writes itself as one
// XML description plus data files into its database folder, or reads itself back.
//
// Blocks are reference counted: the creator takes the first reference; a parsed
// database's block lists hold one each. Reading a block is reading outside input: every
// count, index and length taken from a description or data file is checked before use,
// and a block that does not hold together fails its read with an error line.
#include <map>
#include <new>
#include <memory>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

#include "LibUnstructQelm/WqOQelmDatabase.h"

// ---------------------------------------------------------------------------------------
// Vocabulary: enumeration words of block descriptions.

WqString QelmResultTypeToText(int type);
int QelmResultTypeFromText(const WqString& text);
WqString QelmMappingToText(int mapping);
int QelmMappingFromText(const WqString& text);
WqString QelmStrainTypeToText(int strainType);
int QelmStrainTypeFromText(const WqString& text);
WqString QelmComponentToText(int operation);
int QelmComponentFromText(const WqString& text);
WqString QelmCrossSectionTypeToText(int type);
int QelmCrossSectionTypeFromText(const WqString& text);

// Names of the sub-elements that point at the extra data files of element groups and
// position results.
extern const WqString QelmElementIndicesElementName;             // "ElementIndices"
extern const WqString QelmElementToCrossSectionElementName;      // "ElementToCrossSectionMapping"
extern const WqString QelmDirectionsElementName;                 // "Directions"
extern const WqString QelmEccentricitiesElementName;             // "Eccentricities"
extern const WqString QelmPolyhedronElementNodeCountsElementName; // "PolyhedronElementNodeCounts"
extern const WqString QelmPolyhedronFaceCountsElementName;       // "PolyhedronFaceCounts"
extern const WqString QelmPolyhedronFaceLocalNodesElementName;   // "PolyhedronFaceLocalNodes"
extern const WqString QelmPolyhedronFaceNodeCountsElementName;   // "PolyhedronFaceNodeCounts"
extern const WqString QelmPositionsElementName;                  // "Positions"
extern const WqString QelmScalarResultElementName;               // "ScalarResult"
extern const WqString QelmVectorResultElementName;               // "VectorResult"
extern const WqString QelmVectorTypesElementName;                // "VectorTypes"


// Integer lists ("Value0", "Value1", ... children) and 4x4 matrices ("Row1".."Row4",
// each holding one column) inside block descriptions.
bool QelmBlockWriteIntList(gzn::XmlElement* element, const WqIntArray& values);
bool QelmBlockReadIntList(const gzn::XmlElement* element, WqIntArray* values);
bool QelmBlockWriteMatrix(gzn::XmlElement* element, const WqMatrix4& matrix);
bool QelmBlockReadMatrix(const gzn::XmlElement* element, WqMatrix4* matrix);

// ---------------------------------------------------------------------------------------

// Logs an error line on the block's logger, building the message only when it is written.
#define QELM_BLOCK_ERROR(msg)                                                            \
    do {                                                                                      \
        if (LogOn())                                                                          \
            m_logger->error((msg), GZN_CODE_LOCATION);                                        \
    } while (0)

class QelmBlock : public WqRefCountClass
{
public:
    QelmBlock(QelmDatabase* database, int id);
    ~QelmBlock() override;
    QelmBlock(const QelmBlock&) = delete;
    QelmBlock& operator=(const QelmBlock&) = delete;

    virtual bool ReadBlock() = 0;
    virtual bool WriteBlock() = 0;
    virtual void ReleaseData() = 0;
    // Base: marks the meta data read. Result, set and transformation-results blocks read
    // their root attributes; their answer stays that of the first read.
    virtual bool ReadMetaData();
    // The node block id of an element or face-set block, the set id of a set block; -1.
    virtual int GetRefBlockID() const { return -1; }

    // A new block of the class of a type (no reference taken); null for types without a
    // class.
    static QelmBlock* CreateBlock(int type, QelmDatabase* database, int id);

    int GetType() const { return m_type; }
    int GetID() const { return m_id; }
    QelmDatabase* GetDatabase() const { return m_database; }
    void SetFileName(const WqString& fileName) { m_fileName = fileName; }
    const WqString& GetFileName() const { return m_fileName; }
    bool IsDataLoaded() const { return m_dataLoaded; }
    bool IsMetaDataLoaded() const { return m_metaDataLoaded; }
    // Type name, backslash, type name and the id as "%.4d".
    WqString GetEntryName() const;
    gzn::XmlElement* CreateRootElement(gzn::XmlDocument& document) const;
    gzn::XmlElement* GetRootElement(gzn::XmlDocument& document);
    bool WriteXmlDocument(const gzn::XmlDocument& document);
    bool WriteToDatabase(QelmDatabase* database);

protected:
    bool LogOn() const { return m_logger.p() && m_logger->level() >= gzn::Logger::LEVEL_ERROR; }
    // Runs a read; memory running out while sizing from a file fails the read.
    template <class F>
    bool Guarded(F read)
    {
        try {
            return read();
        } catch (const std::bad_alloc&) {
            QELM_BLOCK_ERROR("Out of memory while reading block");
            return false;
        }
    }
    // The shape of every ReadBlock: nothing to do once loaded; the description's root
    // element (none fails the read, logged as "Invalid XML" when asked); the block's own
    // content, read by the callable from the root; the data-loaded flag set on success.
    template <class F>
    bool ReadDescription(bool logInvalidXml, F content)
    {
        return Guarded([&]() -> bool {
            if (m_dataLoaded)
                return true;
            gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
            const gzn::XmlElement* root = GetRootElementOrLog(*doc, logInvalidXml);
            if (!root || !content(root))
                return false;
            m_dataLoaded = true;
            return true;
        });
    }
    // GetRootElement, logging "Invalid XML" when asked and there is none.
    const gzn::XmlElement* GetRootElementOrLog(gzn::XmlDocument& document, bool logInvalidXml);
    // The end of every WriteBlock: the description stored as the block's XML entry;
    // "File write error" when it cannot be.
    bool WriteDescription(const gzn::XmlDocument& document);
    // Metadata reads of the three classes that override ReadMetaData.
    bool ReadMetaDataOnce(bool logInvalidXml);
    virtual bool DoReadMetaDataRoot(const gzn::XmlElement*) { return true; }

    int m_id;
    int m_type = QELM_BLOCK_INVALID;
    QelmDatabase* m_database;
    WqString m_fileName;
    bool m_dataLoaded = false;
    bool m_metaDataLoaded = false;
    bool m_metaDataResult = true;
    gzn::ref<gzn::Logger> m_logger;
};


// ---------------------------------------------------------------------------------------
// Nodes

class QelmNodeBlock : public QelmBlock
{
public:
    QelmNodeBlock(QelmDatabase* database, int id);
    ~QelmNodeBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    bool SetNodes(const WqVectorFloatArray& coordinates, const WqIntArray* ids);
    // As SetNodes, taking the coordinates over (coordinates is left empty).
    bool TakeNodes(WqVectorFloatArray& coordinates, const WqIntArray* ids);
    bool HasIDs() const { return m_ids != nullptr; }
    bool Reserve(int count, bool withIds);
    bool AddNode(float x, float y, float z, int id);
    int GetNumNodes();
    int GetNodeIndex(int id);
    bool CopyNodes(WqVectorArray* target) const;
    const WqVectorFloatArray& GetCoordinates() const { return m_coordinates; }
    const WqIntArray* GetIDs() const { return m_ids.get(); }

private:
    WqVectorFloatArray m_coordinates;
    std::unique_ptr<WqIntArray> m_ids;
    std::unique_ptr<WqIntArrayIndex> m_idIndex;
};

// ---------------------------------------------------------------------------------------
// Elements

class QelmElementBlockGroup
{
public:
    int type = 22;
    int count = 0;
    WqIntArray connectivity;
    WqIntArray ids;
    WqIntArray elementIndices;
    WqIntArray polyhedronElementNodeCounts;
    WqIntArray polyhedronFaceCounts;
    WqIntArray polyhedronFaceLocalNodes;
    WqIntArray polyhedronFaceNodeCounts;
    WqIntArray crossSectionMapping;
    WqVectorFloatArray directions;
    WqVectorFloatArray eccentricities;

    int GetType() const { return type; }
    int GetCount() const { return count; }
    // Node references of the group: a polyhedron group's connectivity length, else count
    // times the nodes per element of the type.
    int64_t GetNumNodeReferences() const;
};

class QelmElementBlock : public QelmBlock
{
public:
    QelmElementBlock(QelmDatabase* database, int id);
    ~QelmElementBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;
    int GetRefBlockID() const override { return m_nodeBlockId; }

    void SetNodeBlockID(int id) { m_nodeBlockId = id; }
    void SetMapToNodeIDs(bool map) { m_mapToNodeIds = map; }
    void SetCrossSectionsID(int id) { m_crossSectionsId = id; }
    void SetNumEccPerElement(int n) { m_numEccPerElement = n; }
    bool AddElementGroup(QelmElementBlockGroup* group);
    bool AddElementProperties(const WqIntArray& properties);

    int GetNodeBlockID();
    bool GetMapToNodeIDs() const { return m_mapToNodeIds; }
    bool GetWithIDs() const { return m_withIds; }
    int GetCrossSectionsID() const { return m_crossSectionsId; }
    int GetNumEccPerElement() const { return m_numEccPerElement; }
    int GetNumElements();
    int GetConnectivitySize() const;
    int GetNumElementGroups() const { return static_cast<int>(m_groups.size()); }
    QelmElementBlockGroup* GetElementGroup(int i) const { return m_groups[static_cast<size_t>(i)].get(); }
    int GetNumPropertyArrays() const { return static_cast<int>(m_properties.size()); }
    // Null for a position outside the property arrays.
    WqIntArray* GetElementProperties(int i) const
    {
        return i >= 0 && i < GetNumPropertyArrays() ? m_properties[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetElementIndex(int id) const;
    bool CopyElementIDs(WqIntArray* ids);
    // The grid database's connectivity object of the loaded groups (the caller takes the
    // first reference); null when the groups do not hold together or memory is short.
    WqDataFEMElements* CreateFEMElements();

private:
    bool ReadGroup(const gzn::XmlElement* g);
    bool CheckElementLayout();

    int m_nodeBlockId = -1;
    int m_crossSectionsId = -1;
    int m_numEccPerElement = -1;
    bool m_withIds = false;
    bool m_mapToNodeIds = false;
    std::vector<std::unique_ptr<QelmElementBlockGroup>> m_groups;
    std::vector<std::unique_ptr<WqIntArray>> m_properties;
    // (element id, element position) in ascending order, built on the first id lookup;
    // equal ids keep the position of the first group that holds them.
    mutable std::vector<std::pair<int, int>> m_idLookup;
    mutable bool m_idLookupBuilt = false;
};

// ---------------------------------------------------------------------------------------
// Indexed face sets

class QelmIndexedFaceSetBlock : public QelmBlock
{
public:
    QelmIndexedFaceSetBlock(QelmDatabase* database, int id);
    ~QelmIndexedFaceSetBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;
    int GetRefBlockID() const override { return m_nodeBlockId; }

    int GetNodeBlockID();
    bool GetMapToNodeIDs() const { return m_mapToNodeIds; }
    void SetNodeBlockID(int id) { m_nodeBlockId = id; }
    void SetMapToNodeIDs(bool map) { m_mapToNodeIds = map; }
    // Polygons as node positions back to back with the start of each polygon.
    bool SetPolygons(const WqIntArray& connects, const WqIntArray& polygonStarts, const WqIntArray* ids);
    const WqIntArray& GetConnects() const { return m_connects; }
    const WqIntArray& GetPolygonStarts() const { return m_polygonStarts; }
    const WqIntArray* GetIDs() const { return m_ids.get(); }
    // Loads the block and returns its polygons as a new face set (the caller takes the
    // first reference); null when the block cannot be read.
    WqIFS* CreateIFS();

private:
    int m_nodeBlockId = -1;
    WqIntArray m_connects;
    WqIntArray m_polygonStarts;
    std::unique_ptr<WqIntArray> m_ids;
    bool m_mapToNodeIds = false;
};

// ---------------------------------------------------------------------------------------
// Geometry

struct QelmBlockRef
{
    int partId = -1;
    int blockId = -1;
    int blockType = QELM_BLOCK_ELEMENTS;
};

class QelmGeometryState
{
public:
    QelmGeometryState(int stateId, int geometryCount);
    int GetStateID() const { return m_stateId; }
    int GetGeometryCount() const { return static_cast<int>(m_blockRefs.size()); }
    void SetAPIGeometryID(int index, int id);
    int GetAPIGeometryID(int index) const;
    bool AddBlockRef(int index, const QelmBlockRef& ref);
    int GetNumBlockRefs(int index) const;
    QelmBlockRef GetBlockRef(int index, int i) const;
    std::vector<QelmBlockRef> GetBlockRefs(int index) const;
    WqIntArray GetBlockIDs(int index) const;
    QelmBlockRef FindBlockRef(int index, int partId) const;
    // Replaces the references of an index.
    void SetBlockRefs(int index, std::vector<QelmBlockRef> refs);

private:
    int m_stateId;
    std::vector<int> m_apiGeometryIds;
    std::vector<std::vector<QelmBlockRef>> m_blockRefs;
};

class QelmGeometryBlock : public QelmBlock
{
public:
    QelmGeometryBlock(QelmDatabase* database, int id);
    ~QelmGeometryBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetGeometryCountPerState(int n) { m_geometryCountPerState = n; }
    int GetGeometryCountPerState() const { return m_geometryCountPerState; }
    bool AddStateGeometry(QelmGeometryState* state);
    int GetNumStateGeometries() const { return static_cast<int>(m_states.size()); }
    QelmGeometryState* GetStateGeometry(int i) const { return m_states[static_cast<size_t>(i)].get(); }
    QelmGeometryState* FindStateGeometry(int stateId) const;
    bool HasGeometryCountPerState();
    // Numbers the geometries of every state: per geometry index the API id where one is
    // set, else the position of the index's block-id list among the distinct lists met so
    // far (kept across calls). perIndexIds holds at least geometryCountPerState arrays (each
    // emptied, then given every id once); every state info gets its geometry ids and the
    // model ids 0 to n-1.
    void AssignGeometryIDs(std::vector<WqIntArray*>& perIndexIds, WqDataStateInfoINPArray& stateInfos);
    // One geometry info from a description of the older layout (parts listed directly in
    // the first "State"); error code 8 for a reference that is no element or face-set block.
    bool GetLegacyGeometryInfo(WqDataFEMGeometryInfoINPArray* infos, WqError* error);

private:
    void AssignGeometryIDs(std::vector<WqIntArray*>& perIndexIds, int numStates, std::vector<WqIntArray>* perState);

    int m_geometryCountPerState = 1;
    std::vector<WqIntArray> m_distinctLists;
    std::vector<std::unique_ptr<QelmGeometryState>> m_states;
};

struct QelmPartInfo
{
    int partId = -1;
    WqString partName;
    bool boundaryCondition = false;
};

class QelmGeometryInfoBlock : public QelmBlock
{
public:
    QelmGeometryInfoBlock(QelmDatabase* database, int id);
    ~QelmGeometryInfoBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetGeometryCount(int n);
    int GetGeometryCount() const { return static_cast<int>(m_partLists.size()); }
    void SetGeometryInfo(int index, const std::vector<QelmPartInfo>& parts);
    std::vector<QelmPartInfo> GetGeometryInfo(int index) const;
    bool AddPartInfo(int index, const QelmPartInfo& part);
    void SetPartInfo(int index, int position, const QelmPartInfo& part);
    QelmPartInfo GetPartInfo(int index, int i) const;

private:
    std::vector<std::vector<QelmPartInfo>> m_partLists;
};

// ---------------------------------------------------------------------------------------
// States and sets

class QelmStateInfo
{
public:
    int id = -1;
    WqString name;
    float refValue = FLT_MAX;
    int refType = 0;
    int parentId = -1;
    bool group = false;
    bool polygonModel = true;
    bool visiblePartsOnly = false;
    bool firstOrderNodesOnly = false;
    WqIntArray visibleSetIds;
    WqIntArray partFlags;
};

class QelmStateInfoBlock : public QelmBlock
{
public:
    QelmStateInfoBlock(QelmDatabase* database, int id);
    ~QelmStateInfoBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    bool AddStateInfo(QelmStateInfo* info);
    int GetNumStateInfos() const { return static_cast<int>(m_records.size()); }
    QelmStateInfo* GetStateInfo(int i) const { return m_records[static_cast<size_t>(i)].get(); }
    QelmStateInfo* FindStateInfo(int id) const;

    static WqString QelmReferenceTypeToText(int type);
    static int QelmReferenceTypeFromText(const WqString& text);

private:
    std::vector<std::unique_ptr<QelmStateInfo>> m_records;
};

class QelmSetItemGroup
{
public:
    int blockId = -1;
    int blockType = QELM_BLOCK_INVALID;
    WqIntArray items;
};

class QelmSetBlock : public QelmBlock
{
public:
    QelmSetBlock(QelmDatabase* database, int id);
    ~QelmSetBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;
    bool ReadMetaData() override;
    int GetRefBlockID() const override { return m_setId; }
    bool DoReadMetaData(const gzn::XmlElement* root);

    void SetSetID(int id) { m_setId = id; }
    int GetSetID() const { return m_setId; }
    void SetName(const WqString& name) { m_name = name; }
    WqString GetName() const { return m_name; }
    void SetItemsSpecifiedAsIDs(bool ids) { m_itemsSpecifiedAsIds = ids; }
    bool GetItemsSpecifiedAsIDs() const { return m_itemsSpecifiedAsIds; }
    int GetItemType() const { return m_itemType; }
    bool AddItemGroup(QelmSetItemGroup* group);
    int GetNumItemGroups() const { return static_cast<int>(m_itemGroups.size()); }
    QelmSetItemGroup* GetItemGroup(int i) const { return m_itemGroups[static_cast<size_t>(i)].get(); }
    int GetTotalNumItems() const;

protected:
    bool DoReadMetaDataRoot(const gzn::XmlElement* root) override { return DoReadMetaData(root); }

private:
    int m_setId = -1;
    WqString m_name;
    int m_itemType = 4;
    bool m_itemsSpecifiedAsIds = false;
    int m_totalNumItems = -1;
    std::vector<std::unique_ptr<QelmSetItemGroup>> m_itemGroups;
};

// ---------------------------------------------------------------------------------------
// Results

class QelmResultStateEntry
{
public:
    int stateId = -1;
    WqIntArray ids;
};

class QelmResultBlock : public QelmBlock
{
public:
    QelmResultBlock(QelmDatabase* database, int id);
    ~QelmResultBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;
    bool ReadMetaData() override;
    bool DoReadMetaData(const gzn::XmlElement* root);

    void SetName(const WqString& name) { m_name = name; }
    void SetResultID(const WqResultID& id) { m_resultId = id; }
    void SetResultType(int type) { m_resultType = type; }
    void SetResultMapping(int mapping) { m_resultMapping = mapping; }
    void SetStrainType(int type) { m_strainType = type; }
    void SetBaseResultID(int id) { m_baseResultId = id; }
    void SetBaseResultType(int type) { m_baseResultType = type; }
    void SetDeriveOperation(int op) { m_deriveOperation = op; }
    void SetDefaultScaleFactor(float f) { m_defaultScaleFactor = f; }
    void SetRelativeDisplacements(bool r) { m_relativeDisplacements = r; }
    void SetAttribute(const WqString& name, const WqString& value);
    bool AddStateResult(QelmResultStateEntry* entry);

    const WqString& GetName() const { return m_name; }
    int GetResultType() const { return m_resultType; }
    int GetResultMapping() const { return m_resultMapping; }
    int GetStrainType() const { return m_strainType; }
    const WqResultID& GetResultID() const { return m_resultId; }
    float GetDefaultScaleFactor() const { return m_defaultScaleFactor; }
    bool GetRelativeDisplacements() const { return m_relativeDisplacements; }
    int GetBaseResultID() const { return m_baseResultId; }
    int GetBaseResultType() const { return m_baseResultType; }
    int GetDeriveOperation() const { return m_deriveOperation; }
    int GetNumStateResults() const { return static_cast<int>(m_stateEntries.size()); }
    QelmResultStateEntry* GetStateResult(int i) const { return m_stateEntries[static_cast<size_t>(i)].get(); }
    WqString GetAttributeValue(const WqString& name) const;
    std::vector<WqString> GetAttributeNames() const;
    QelmResultStateEntry* FindStateResult(int stateId) const;
    WqIntArray GetStateIDs() const;

protected:
    bool DoReadMetaDataRoot(const gzn::XmlElement* root) override { return DoReadMetaData(root); }

private:
    struct NameLess {
        bool operator()(const WqString& a, const WqString& b) const;
    };
    WqString m_name;
    int m_resultType = 1;
    int m_strainType = 0;
    int m_resultMapping = 99;
    WqResultID m_resultId;
    float m_defaultScaleFactor = 1.0f;
    bool m_relativeDisplacements = false;
    std::map<WqString, WqString, NameLess> m_attributes;
    int m_baseResultId = -1;
    int m_deriveOperation = 0;
    int m_baseResultType = 0;
    std::vector<std::unique_ptr<QelmResultStateEntry>> m_stateEntries;
};

class QelmResultValuesBlock : public QelmBlock
{
public:
    QelmResultValuesBlock(QelmDatabase* database, int id);
    ~QelmResultValuesBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetNumDimensions(int n) { m_numDimensions = n; }
    void SetMapToBlockID(int id) { m_mapToBlockId = id; }
    bool Reserve(int count, bool withIds, bool setCount);
    bool SetScalarOrTensorValue(int position, float value, int itemId);
    bool SetVectorValue(int position, const WqVectorFloat& vector, int itemId);
    bool SetValues(const float* values, int count, const int* ids);
    // As SetValues without ids, for scalars and tensors, taking the floats over (floats is
    // left empty).
    bool TakeFloats(WqFloatArray& floats);
    bool SetVectors(const WqVectorFloatArray& vectors, const WqIntArray* ids);
    // As SetVectors, taking the vectors over (vectors is left empty).
    bool TakeVectors(WqVectorFloatArray& vectors, const WqIntArray* ids);
    bool HasIDs() const { return m_ids != nullptr; }

    int GetMapToBlockID() const { return m_mapToBlockId; }
    int GetNumDimensions() const { return m_numDimensions; }
    const WqIntArray* GetIDs() const { return m_ids.get(); }
    const WqFloatArray* GetScalarOrTensorValues() const;
    const WqVectorFloatArray* GetVectorValues() const;
    bool CopyVectors(WqVectorArray* target) const;
    int GetNumValues() const;
    int GetValueIndex(int id) const;

private:
    int m_mapToBlockId = -1;
    int m_numDimensions = 1;
    WqFloatArray m_floats;
    WqVectorFloatArray m_vectors;
    std::unique_ptr<WqIntArray> m_ids;
    std::unique_ptr<WqIntArrayIndex> m_idMap;
};

// ---------------------------------------------------------------------------------------
// Transformations

class QelmTransformationResultValuesBlock : public QelmBlock
{
public:
    QelmTransformationResultValuesBlock(QelmDatabase* database, int id);
    ~QelmTransformationResultValuesBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override {}

    void SetMapToBlockID(int id) { m_mapToBlockId = id; }
    void SetMapToBlockType(int type) { m_mapToBlockType = type; }
    void SetMatrix(const WqMatrix4& matrix) { m_matrix = matrix; }
    int GetMapToBlockID() const { return m_mapToBlockId; }
    int GetMapToBlockType() const { return m_mapToBlockType; }
    const WqMatrix4& GetMatrix() const { return m_matrix; }

private:
    WqMatrix4 m_matrix;
    int m_mapToBlockId = -1;
    int m_mapToBlockType = QELM_BLOCK_INVALID;
};

class QelmTransformationResultsBlock : public QelmBlock
{
public:
    QelmTransformationResultsBlock(QelmDatabase* database, int id);
    ~QelmTransformationResultsBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;
    bool ReadMetaData() override;
    bool DoReadMetaData(const gzn::XmlElement* root);

    void SetName(const WqString& name) { m_name = name; }
    void SetResultID(int id) { m_resultId = id; }
    const WqString& GetName() const { return m_name; }
    int GetResultID() const { return m_resultId; }
    bool AddState(QelmResultStateEntry* entry);
    int GetNumStates() const { return static_cast<int>(m_stateEntries.size()); }
    QelmResultStateEntry* FindState(int stateId) const;

protected:
    bool DoReadMetaDataRoot(const gzn::XmlElement* root) override { return DoReadMetaData(root); }

private:
    WqString m_name;
    int m_resultId = -1;
    std::vector<std::unique_ptr<QelmResultStateEntry>> m_stateEntries;
};

// ---------------------------------------------------------------------------------------
// Precomputed items: visualisation items a viewer computed before the file was stored.
// Their surfaces live in ordinary face-set, node and result-values blocks; these blocks
// hold the ids of those blocks and the items' settings, and have no data files.

// One surface piece of an item in one state (one per part of the model).
class QelmPrecomputedPart
{
public:
    int ifsBlockId = -1;
    int nodeBlockId = -1;
    int fringesResultBlockId = -1;   // scalar values shown on the piece
    int fringesResultMapping = 1;    // their mapping (node)
    int vectorResultBlockId = -1;
    gzn::Color3ub surfaceColor = gzn::Color3ub(255, 255, 255);  // cutting planes only
};

// A regular grid of numI by numJ points on a cutting plane.
struct QelmPrecomputedGrid
{
    int nodeBlockId = -1;
    int numI = -1;
    int numJ = -1;
    int computedResultBlockId = -1;
    int scalarResultBlockId = -1;
    int vectorResultBlockId = -1;
};

// The blocks of one particle trace of a generic item.
struct QelmPrecomputedTrace
{
    int positionNodeBlockId = -1;
    int timeResultBlockId = -1;
    int scalarResultBlockId = -1;
    int vectorResultBlockId = -1;
};

// One state of an item. The grid is used by cutting planes (and generic cut-plane items),
// the trace by generic particle-trace items; iso items use only the id and the parts.
class QelmPrecomputedState
{
public:
    int stateId = -1;
    QelmPrecomputedGrid grid;
    QelmPrecomputedTrace particleTrace;

    // Ownership passes; false (the part deleted) when the list cannot grow.
    bool AddPart(QelmPrecomputedPart* part);
    int GetNumParts() const { return static_cast<int>(m_parts.size()); }
    // Null for a position outside the list.
    QelmPrecomputedPart* GetPart(int i) const;

private:
    std::vector<std::unique_ptr<QelmPrecomputedPart>> m_parts;
};

// The per-state records of a precomputed block, in the order added.
class QelmPrecomputedStateList
{
public:
    bool Add(QelmPrecomputedState* state);
    int GetCount() const { return static_cast<int>(m_states.size()); }
    QelmPrecomputedState* Get(int i) const;
    // The first record of the state, or null; with singleServesAll a list holding exactly
    // one record of state -1 answers that record for every state.
    QelmPrecomputedState* Find(int stateId, bool singleServesAll) const;
    void Clear() { m_states.clear(); }

private:
    std::vector<std::unique_ptr<QelmPrecomputedState>> m_states;
};

// How an item's surface is drawn.
struct QelmPrecomputedSurface
{
    bool visible = true;
    gzn::Color3ub color = gzn::Color3ub(255, 255, 255);
    float opacity = 1.0f;
    float specularIntensity = 0.5f;
    WqString drawStyle = WqString("surface");
};

// Item kinds of the generic item block.
enum QelmPrecomputedType {
    QELM_PRECOMPUTED_CUT_PLANE = 0,
    QELM_PRECOMPUTED_ISOSURFACE = 1,
    QELM_PRECOMPUTED_ISOVOLUME = 2,
    QELM_PRECOMPUTED_CUT_SURFACE = 3,
    QELM_PRECOMPUTED_PARTICLE_TRACE = 4,
    QELM_PRECOMPUTED_UNKNOWN = 5
};

class QelmPrecomputedItemBlock : public QelmBlock
{
public:
    QelmPrecomputedItemBlock(QelmDatabase* database, int id);
    ~QelmPrecomputedItemBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetItemType(int type) { m_itemType = type; }
    void SetItemID(int id) { m_itemId = id; }
    void SetCaseID(int id) { m_caseId = id; }
    int GetItemType() const { return m_itemType; }
    int GetItemID() const { return m_itemId; }
    int GetCaseID() const { return m_caseId; }
    bool AddState(QelmPrecomputedState* state) { return m_states.Add(state); }
    int GetNumStates() const { return m_states.GetCount(); }
    QelmPrecomputedState* GetState(int i) const { return m_states.Get(i); }
    // A single record of state -1 serves every state.
    QelmPrecomputedState* FindState(int stateId) const { return m_states.Find(stateId, true); }

    static WqString QelmPrecomputedTypeToText(int type);
    static int QelmPrecomputedTypeFromText(const WqString& text);

private:
    int m_itemType = QELM_PRECOMPUTED_UNKNOWN;
    int m_itemId = -1;
    int m_caseId = -1;
    QelmPrecomputedStateList m_states;
};

class QelmPrecomputedCuttingPlaneBlock : public QelmBlock
{
public:
    QelmPrecomputedCuttingPlaneBlock(QelmDatabase* database, int id);
    ~QelmPrecomputedCuttingPlaneBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetCaseID(int id) { m_caseId = id; }
    void SetCuttingPlaneID(int id) { m_cuttingPlaneId = id; }
    void SetPoint(const WqVector& point) { m_point = point; }
    void SetNormal(const WqVector& normal) { m_normal = normal; }
    void SetMapScalarResultID(int id) { m_mapScalarResultId = id; }
    void SetMapVectorResultID(int id) { m_mapVectorResultId = id; }
    void SetGridSpacing(double spacing) { m_gridSpacing = spacing; }
    void SetSurfaceVisible(bool visible) { m_surface.visible = visible; }
    void SetSurfaceColor(const gzn::Color3ub& color) { m_surface.color = color; }
    void SetOpacity(float opacity) { m_surface.opacity = opacity; }
    void SetSpecularIntensity(float intensity) { m_surface.specularIntensity = intensity; }
    void SetUseClipping(bool use) { m_useClipping = use; }
    void SetGridLinesVisible(bool visible) { m_gridLinesVisible = visible; }
    void SetDrawStyle(const WqString& style) { m_surface.drawStyle = style; }

    int GetCaseID() const { return m_caseId; }
    int GetCuttingPlaneID() const { return m_cuttingPlaneId; }
    const WqVector& GetPoint() const { return m_point; }
    const WqVector& GetNormal() const { return m_normal; }
    int GetMapScalarResultID() const { return m_mapScalarResultId; }
    int GetMapVectorResultID() const { return m_mapVectorResultId; }
    double GetGridSpacing() const { return m_gridSpacing; }
    bool GetSurfaceVisible() const { return m_surface.visible; }
    gzn::Color3ub GetSurfaceColor() const { return m_surface.color; }
    float GetOpacity() const { return m_surface.opacity; }
    float GetSpecularIntensity() const { return m_surface.specularIntensity; }
    bool GetUseClipping() const { return m_useClipping; }
    bool GetGridLinesVisible() const { return m_gridLinesVisible; }
    WqString GetDrawStyle() const { return m_surface.drawStyle; }

    bool AddState(QelmPrecomputedState* state) { return m_states.Add(state); }
    int GetNumStates() const { return m_states.GetCount(); }
    QelmPrecomputedState* GetState(int i) const { return m_states.Get(i); }
    QelmPrecomputedState* FindState(int stateId) const { return m_states.Find(stateId, false); }

private:
    int m_caseId = -1;
    int m_cuttingPlaneId = -1;
    WqVector m_point = WqVector(0, 0, 0);
    WqVector m_normal = WqVector(0, 0, 1);
    int m_mapScalarResultId = -1;   // result ids (not block ids) of the mapped results
    int m_mapVectorResultId = -1;
    double m_gridSpacing = 0.0;
    QelmPrecomputedSurface m_surface;
    bool m_useClipping = false;
    bool m_gridLinesVisible = false;
    QelmPrecomputedStateList m_states;
};

class QelmPrecomputedIsosurfaceBlock : public QelmBlock
{
public:
    QelmPrecomputedIsosurfaceBlock(QelmDatabase* database, int id);
    ~QelmPrecomputedIsosurfaceBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetCaseID(int id) { m_caseId = id; }
    void SetIsosurfaceID(int id) { m_isosurfaceId = id; }
    void SetIsoValue(double value) { m_isoValue = value; }
    void SetIsoScalarResultID(int id) { m_isoScalarResultId = id; }
    void SetMapScalarResultID(int id) { m_mapScalarResultId = id; }
    void SetMapVectorResultID(int id) { m_mapVectorResultId = id; }
    void SetSurfaceVisible(bool visible) { m_surface.visible = visible; }
    void SetSurfaceColor(const gzn::Color3ub& color) { m_surface.color = color; }
    void SetOpacity(float opacity) { m_surface.opacity = opacity; }
    void SetSpecularIntensity(float intensity) { m_surface.specularIntensity = intensity; }
    void SetDrawStyle(const WqString& style) { m_surface.drawStyle = style; }

    int GetCaseID() const { return m_caseId; }
    int GetIsosurfaceID() const { return m_isosurfaceId; }
    double GetIsoValue() const { return m_isoValue; }
    int GetIsoScalarResultID() const { return m_isoScalarResultId; }
    int GetMapScalarResultID() const { return m_mapScalarResultId; }
    int GetMapVectorResultID() const { return m_mapVectorResultId; }
    bool GetSurfaceVisible() const { return m_surface.visible; }
    gzn::Color3ub GetSurfaceColor() const { return m_surface.color; }
    float GetOpacity() const { return m_surface.opacity; }
    float GetSpecularIntensity() const { return m_surface.specularIntensity; }
    WqString GetDrawStyle() const { return m_surface.drawStyle; }

    bool AddState(QelmPrecomputedState* state) { return m_states.Add(state); }
    int GetNumStates() const { return m_states.GetCount(); }
    QelmPrecomputedState* GetState(int i) const { return m_states.Get(i); }
    QelmPrecomputedState* FindState(int stateId) const { return m_states.Find(stateId, false); }

private:
    int m_caseId = -1;
    int m_isosurfaceId = -1;
    double m_isoValue = 0.0;
    int m_isoScalarResultId = -1;   // the result whose iso value is drawn
    int m_mapScalarResultId = -1;
    int m_mapVectorResultId = -1;
    QelmPrecomputedSurface m_surface;
    QelmPrecomputedStateList m_states;
};

class QelmPrecomputedIsovolumeBlock : public QelmBlock
{
public:
    QelmPrecomputedIsovolumeBlock(QelmDatabase* database, int id);
    ~QelmPrecomputedIsovolumeBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetCaseID(int id) { m_caseId = id; }
    void SetIsovolumeID(int id) { m_isovolumeId = id; }
    void SetMinIsoValue(double value) { m_minIsoValue = value; }
    void SetMaxIsoValue(double value) { m_maxIsoValue = value; }
    void SetIsoScalarResultID(int id) { m_isoScalarResultId = id; }
    void SetMapScalarResultID(int id) { m_mapScalarResultId = id; }
    void SetMapVectorResultID(int id) { m_mapVectorResultId = id; }
    void SetSurfaceVisible(bool visible) { m_surface.visible = visible; }
    void SetSurfaceColor(const gzn::Color3ub& color) { m_surface.color = color; }
    void SetOpacity(float opacity) { m_surface.opacity = opacity; }
    void SetSpecularIntensity(float intensity) { m_surface.specularIntensity = intensity; }
    void SetDrawStyle(const WqString& style) { m_surface.drawStyle = style; }
    void SetTextureName(const WqString& name) { m_textureName = name; }
    void SetEnvironmentMapping(bool on) { m_environmentMapping = on; }

    int GetCaseID() const { return m_caseId; }
    int GetIsovolumeID() const { return m_isovolumeId; }
    double GetMinIsoValue() const { return m_minIsoValue; }
    double GetMaxIsoValue() const { return m_maxIsoValue; }
    int GetIsoScalarResultID() const { return m_isoScalarResultId; }
    int GetMapScalarResultID() const { return m_mapScalarResultId; }
    int GetMapVectorResultID() const { return m_mapVectorResultId; }
    bool GetSurfaceVisible() const { return m_surface.visible; }
    gzn::Color3ub GetSurfaceColor() const { return m_surface.color; }
    float GetOpacity() const { return m_surface.opacity; }
    float GetSpecularIntensity() const { return m_surface.specularIntensity; }
    WqString GetDrawStyle() const { return m_surface.drawStyle; }
    WqString GetTextureName() const { return m_textureName; }
    bool GetEnvironmentMapping() const { return m_environmentMapping; }

    bool AddState(QelmPrecomputedState* state) { return m_states.Add(state); }
    int GetNumStates() const { return m_states.GetCount(); }
    QelmPrecomputedState* GetState(int i) const { return m_states.Get(i); }
    QelmPrecomputedState* FindState(int stateId) const { return m_states.Find(stateId, false); }

private:
    int m_caseId = -1;
    int m_isovolumeId = -1;
    double m_minIsoValue = 0.0;
    double m_maxIsoValue = 0.0;
    int m_isoScalarResultId = -1;
    int m_mapScalarResultId = -1;
    int m_mapVectorResultId = -1;
    QelmPrecomputedSurface m_surface;
    WqString m_textureName;
    bool m_environmentMapping = false;
    QelmPrecomputedStateList m_states;
};

// The blocks of one trace of a particle-trace group.
struct QelmParticleTrace
{
    int positionsBlockId = -1;
    int timeStampsBlockId = -1;
    int mapScalarsBlockId = -1;
};

class QelmPrecomputedParticleTraceGroupBlock : public QelmBlock
{
public:
    QelmPrecomputedParticleTraceGroupBlock(QelmDatabase* database, int id);
    ~QelmPrecomputedParticleTraceGroupBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetCaseID(int id) { m_caseId = id; }
    void SetGroupID(int id) { m_groupId = id; }
    void SetVectorResultID(int id) { m_vectorResultId = id; }
    void SetMapScalarResultID(int id) { m_mapScalarResultId = id; }
    int GetCaseID() const { return m_caseId; }
    int GetGroupID() const { return m_groupId; }
    int GetVectorResultID() const { return m_vectorResultId; }
    int GetMapScalarResultID() const { return m_mapScalarResultId; }
    // Ownership passes; false (the trace deleted) when the list cannot grow.
    bool AddTrace(QelmParticleTrace* trace);
    int GetNumTraces() const { return static_cast<int>(m_traces.size()); }
    // Null for a position outside the list.
    QelmParticleTrace* GetTrace(int i) const;

private:
    int m_caseId = -1;
    int m_groupId = -1;
    int m_vectorResultId = -1;
    int m_mapScalarResultId = -1;
    std::vector<std::unique_ptr<QelmParticleTrace>> m_traces;
};

// ---------------------------------------------------------------------------------------
// Beam cross sections, results at positions inside elements and 2D plots

// One beam cross section: its shape and named parameters (one name per value).
class QelmCrossSection
{
public:
    int type = -999;
    WqFloatArray values;
    WqStringArray names;
};

class QelmCrossSectionsBlock : public QelmBlock
{
public:
    QelmCrossSectionsBlock(QelmDatabase* database, int id);
    ~QelmCrossSectionsBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    // Ownership passes; false (the record deleted) when the list cannot grow.
    bool AddCrossSection(QelmCrossSection* crossSection);
    int GetNumCrossSections() const { return static_cast<int>(m_crossSections.size()); }
    // Null for a position outside the list.
    QelmCrossSection* GetCrossSection(int i) const;

    // One float attribute per parameter, named by the parameter, for as many parameters as
    // both the names and the values have, in order. A name that cannot stand as an
    // attribute name (not an XML name, "Type", or a name given twice) would make the
    // description unreadable or lose a value: it is refused with an error line.
    bool WriteParameters(const QelmCrossSection& crossSection, gzn::XmlElement* element) const;
    // One parameter per attribute of the element in document order, the first attribute
    // skipped; a value that is no number reads as the largest float. False only when
    // memory is short.
    bool ReadParameters(QelmCrossSection* crossSection, const gzn::XmlElement* element) const;

private:
    std::vector<std::unique_ptr<QelmCrossSection>> m_crossSections;
};

class QelmPositionResultValuesBlock : public QelmBlock
{
public:
    QelmPositionResultValuesBlock(QelmDatabase* database, int id);
    ~QelmPositionResultValuesBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    // 1 for scalar results, 3 for vector results.
    void SetDimension(int dimension) { m_dimension = dimension; }
    // The element block whose elements hold the positions.
    void SetMapToBlockID(int id) { m_mapToBlockId = id; }
    void SetGlobalPositions(bool global) { m_globalPositions = global; }
    void SetGlobalResults(bool global) { m_globalResults = global; }
    void SetVectorColor(const gzn::Color3ub& color) { m_vectorColor = color; }
    void SetScalingFactor(float factor) { m_scalingFactor = factor; }
    void SetElementIndices(const WqIntArray& indices) { m_elementIndices = indices; }
    void SetPositions(const WqVectorFloatArray& positions) { m_positions = positions; }
    void SetScalarResults(const WqFloatArray& values) { m_scalarResults = values; }
    void SetVectorResults(const WqVectorFloatArray& values) { m_vectorResults = values; }
    void SetVectorTypes(const WqIntArray& types) { m_vectorTypes = types; }

    int GetDimension() const { return m_dimension; }
    int GetMapToBlockID() const { return m_mapToBlockId; }
    bool GetGlobalPositions() const { return m_globalPositions; }
    bool GetGlobalResults() const { return m_globalResults; }
    gzn::Color3ub GetVectorColor() const { return m_vectorColor; }
    float GetScalingFactor() const { return m_scalingFactor; }
    const WqIntArray& GetElementIndices() const { return m_elementIndices; }
    const WqVectorFloatArray& GetPositions() const { return m_positions; }
    const WqFloatArray& GetScalarResults() const { return m_scalarResults; }
    const WqVectorFloatArray& GetVectorResults() const { return m_vectorResults; }
    const WqIntArray& GetVectorTypes() const { return m_vectorTypes; }

private:
    bool ReadData(const gzn::XmlElement* root);

    int m_dimension = 1;
    int m_mapToBlockId = -1;
    bool m_globalPositions = true;
    bool m_globalResults = true;
    gzn::Color3ub m_vectorColor = gzn::Color3ub(255, 255, 255);
    float m_scalingFactor = 1.0f;
    WqIntArray m_elementIndices;
    WqVectorFloatArray m_positions;
    WqFloatArray m_scalarResults;
    WqVectorFloatArray m_vectorResults;
    WqIntArray m_vectorTypes;
};

class Qelm2DPlotVariable
{
public:
    int id = -1;
    WqString name;
    WqFloatArray values;
};

class Qelm2DPlotDataBlock : public QelmBlock
{
public:
    Qelm2DPlotDataBlock(QelmDatabase* database, int id);
    ~Qelm2DPlotDataBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    void ReleaseData() override;

    void SetName(const WqString& name) { m_name = name; }
    WqString GetName() const { return m_name; }
    // Ownership passes; false (the variable deleted) when the list cannot grow.
    bool AddVariable(Qelm2DPlotVariable* variable);
    int GetNumVariables() const { return static_cast<int>(m_variables.size()); }
    // Null for a position outside the list.
    Qelm2DPlotVariable* GetVariable(int i) const;

private:
    WqString m_name;
    std::vector<std::unique_ptr<Qelm2DPlotVariable>> m_variables;
};
