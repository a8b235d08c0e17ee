#pragma once
// The blocks of a Qelm database: each block holds one piece of the stored model (nodes,
// elements, geometry, states, sets, results, transformations) and writes itself as one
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
    bool SetVectors(const WqVectorFloatArray& vectors, const WqIntArray* ids);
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
