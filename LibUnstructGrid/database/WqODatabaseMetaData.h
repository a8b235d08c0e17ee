#pragma once
// What a database can deliver before anything is loaded: models, geometries with their
// parts, states and state groups, results of six kinds, result sections, transformations,
// sets and element properties. A data interface fills it when the database opens; the
// database consults it for every state it loads.
//
// Every description is a plain record owned by the collection that holds it; the meta data
// object itself is reference counted and shared between the database and its readers.
// Ids are chosen by the producer; -1 means none. Lookups scan a collection in order and the
// first match wins (collections may hold null entries, which lookups skip).

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

#include <map>

// Result kinds.
enum WqFEMResultType
{
    WQ_RESTYPE_NONE = 0,  // only as the source kind of a result that is not derived
    WQ_RESTYPE_SCALAR = 1,
    WQ_RESTYPE_VECTOR = 2,
    WQ_RESTYPE_DISPLACEMENT = 3,
    WQ_RESTYPE_VISIBILITY = 4,
    WQ_RESTYPE_TENSOR = 5,
    WQ_RESTYPE_ELEMENT = 6
};

// How a derived result follows from its source result.
enum WqFEMResultDeriveOperation
{
    WQ_DERIVE_NONE = 0,
    WQ_DERIVE_X = 1,
    WQ_DERIVE_Y = 2,
    WQ_DERIVE_Z = 3,
    WQ_DERIVE_ALL = 4,
    WQ_DERIVE_XX = 5,
    WQ_DERIVE_YY = 6,
    WQ_DERIVE_ZZ = 7,
    WQ_DERIVE_XY = 8,
    WQ_DERIVE_YZ = 9,
    WQ_DERIVE_ZX = 10,
    WQ_DERIVE_VONMISES = 11,
    WQ_DERIVE_PRINCIPAL_1 = 12,
    WQ_DERIVE_PRINCIPAL_2 = 13,
    WQ_DERIVE_PRINCIPAL_3 = 14,
    WQ_DERIVE_PRINCIPAL_VECTOR_1 = 15,
    WQ_DERIVE_PRINCIPAL_VECTOR_2 = 16,
    WQ_DERIVE_PRINCIPAL_VECTOR_3 = 17,
    WQ_DERIVE_DISPLACEMENT_VECTOR = 18,
    WQ_DERIVE_UNKNOWN = 99
};

// Kind of a state's reference value.
enum WqFEMReferenceType
{
    WQ_REFTYPE_TIME = 0,
    WQ_REFTYPE_FREQUENCY = 1,
    WQ_REFTYPE_LOADCASE = 2,
    WQ_REFTYPE_OTHER = 3
};

// Strain convention of a result (0: not a strain).
enum WqFEMStrainType
{
    WQ_STRAIN_NONE = 0,
    WQ_STRAIN_ENGINEERING = 1,
    WQ_STRAIN_TENSOR = 2
};

class WqDatabaseMetaData;

// One model: a mesh that states may hold.
class WqDataFEMModelInfo
{
public:
    WqDataFEMModelInfo() = default;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    // A model that is not available is never loaded.
    bool IsAvailable() const { return m_available; }
    void SetAvailable(bool available) { m_available = available; }

private:
    int m_id = -1;
    WqString m_name;
    bool m_available = false;
};

// One part of a geometry.
class WqDataFEMPartInfo
{
public:
    WqDataFEMPartInfo() = default;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetSecondText() const { return m_secondText; }
    void SetSecondText(const WqString& text) { m_secondText = text; }
    // Red, green, blue, alpha; -1 each when no colour is given.
    const float* GetColor() const { return m_color; }
    void SetColor(float r, float g, float b, float a)
    {
        m_color[0] = r;
        m_color[1] = g;
        m_color[2] = b;
        m_color[3] = a;
    }
    bool HasColor() const { return m_color[0] >= 0.0f; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

private:
    int m_id = -1;
    WqString m_name;
    WqString m_secondText;
    float m_color[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    int m_flag = 0;
};

// Collections own their records (deleted when removed and with the collection) and find a
// record by id with a linear scan, skipping null entries.
template <class Item>
class WqDataInfoINPArray : public WqAIP<Item*, WqANRC>
{
public:
    // The first record with the id, or null.
    Item* Find(int id) const
    {
        const int i = FindIndex(id);
        return i < 0 ? nullptr : this->m_items[i];
    }
    // The position of the first record with the id, or -1.
    int FindIndex(int id) const
    {
        for (int i = 0; i < this->m_count; ++i)
            if (this->m_items[i] && this->m_items[i]->GetId() == id)
                return i;
        return -1;
    }
    Item* Get(int index) const { return this->GetAt(index); }
    void Clear() { this->DeleteItemsFrom(0); }
};

// The parts of a geometry, in the producer's order, with an index from part id to position.
class WqDataFEMPartInfoINPArray : public WqDataInfoINPArray<WqDataFEMPartInfo>
{
public:
    // Appends the record and maps its id to its position; the position, or -1 when the array
    // cannot grow (the map then records -1 for the id; the record is deleted, since nobody
    // else owns it any more). A later part with the same id overwrites the map entry.
    int Add(WqDataFEMPartInfo* part);
    // The position recorded for the part id, or -1.
    int GetIndexOfID(int id) const;
    void Clear();

private:
    std::map<int, int> m_idIndex;
};

// One geometry layout.
class WqDataFEMGeometryInfo
{
public:
    WqDataFEMGeometryInfo() = default;

    // The ids of the geometries that have this layout.
    WqIntArray& GetGeometryIds() { return m_geometryIds; }
    const WqIntArray& GetGeometryIds() const { return m_geometryIds; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetSecondText() const { return m_secondText; }
    void SetSecondText(const WqString& text) { m_secondText = text; }
    WqDataFEMPartInfoINPArray& GetParts() { return m_parts; }
    const WqDataFEMPartInfoINPArray& GetParts() const { return m_parts; }

private:
    WqDataFEMGeometryInfo(const WqDataFEMGeometryInfo&) = delete;
    WqDataFEMGeometryInfo& operator=(const WqDataFEMGeometryInfo&) = delete;

    WqIntArray m_geometryIds;
    WqString m_name;
    WqString m_secondText;
    WqDataFEMPartInfoINPArray m_parts;
};

// One state, or one state group.
class WqDataStateInfo
{
public:
    // The six result-id lists, in this order.
    enum ListKind { LIST_SCALAR = 0, LIST_VECTOR, LIST_DISPLACEMENT, LIST_TENSOR, LIST_ELEMENT, LIST_VISIBILITY, LIST_COUNT };

    WqDataStateInfo() = default;
    ~WqDataStateInfo();

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetGroupId() const { return m_groupId; }
    void SetGroupId(int id) { m_groupId = id; }
    bool IsGroup() const { return m_isGroup; }
    void SetGroup(bool isGroup) { m_isGroup = isGroup; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    double GetReferenceValue() const { return m_referenceValue; }
    void SetReferenceValue(double value) { m_referenceValue = value; }
    int GetReferenceType() const { return m_referenceType; }
    void SetReferenceType(int type) { m_referenceType = type; }

    // The models present in the state (empty: not stated) and, parallel to them, the
    // geometry each model uses in this state.
    WqIntArray& GetModelIds() { return m_modelIds; }
    const WqIntArray& GetModelIds() const { return m_modelIds; }
    WqIntArray& GetGeometryIds() { return m_geometryIds; }
    const WqIntArray& GetGeometryIds() const { return m_geometryIds; }

    // A null list: the producer stated nothing for that kind; an empty list: the state has
    // no result of that kind.
    WqIntArray* GetResultIds(ListKind kind) const { return m_lists[kind]; }
    WqIntArray* GetScalarResultIds() const { return m_lists[LIST_SCALAR]; }
    WqIntArray* GetVectorResultIds() const { return m_lists[LIST_VECTOR]; }
    WqIntArray* GetDisplacementResultIds() const { return m_lists[LIST_DISPLACEMENT]; }
    WqIntArray* GetTensorResultIds() const { return m_lists[LIST_TENSOR]; }
    WqIntArray* GetElementResultIds() const { return m_lists[LIST_ELEMENT]; }
    WqIntArray* GetVisibilityResultIds() const { return m_lists[LIST_VISIBILITY]; }

    // Given ids: the list is created when needed and becomes a copy; null deletes the list.
    void SetResultIds(ListKind kind, const WqIntArray* ids);
    void SetScalarResultIds(const WqIntArray* ids) { SetResultIds(LIST_SCALAR, ids); }
    void SetVectorResultIds(const WqIntArray* ids) { SetResultIds(LIST_VECTOR, ids); }
    void SetDisplacementResultIds(const WqIntArray* ids) { SetResultIds(LIST_DISPLACEMENT, ids); }
    void SetTensorResultIds(const WqIntArray* ids) { SetResultIds(LIST_TENSOR, ids); }
    void SetElementResultIds(const WqIntArray* ids) { SetResultIds(LIST_ELEMENT, ids); }
    void SetVisibilityResultIds(const WqIntArray* ids) { SetResultIds(LIST_VISIBILITY, ids); }

    void ClearResultIds(ListKind kind) { SetResultIds(kind, nullptr); }
    void ClearScalarResultIds() { ClearResultIds(LIST_SCALAR); }
    void ClearVectorResultIds() { ClearResultIds(LIST_VECTOR); }
    void ClearTensorResultIds() { ClearResultIds(LIST_TENSOR); }

    // Appends the id to the existing list of that kind unless it is there; false when the
    // list does not exist.
    bool AddResultId(ListKind kind, int id);
    bool AddScalarResultId(int id) { return AddResultId(LIST_SCALAR, id); }
    bool AddVectorResultId(int id) { return AddResultId(LIST_VECTOR, id); }
    bool AddDisplacementResultId(int id) { return AddResultId(LIST_DISPLACEMENT, id); }
    bool AddTensorResultId(int id) { return AddResultId(LIST_TENSOR, id); }

    // Sorts the ids into the six lists by the first kind (scalar, vector, displacement,
    // tensor, element, visibility) whose descriptions hold the id; unknown ids are dropped.
    // All six lists exist afterwards. Null ids delete all six lists.
    void SetResultIdsByKind(const WqDatabaseMetaData& metaData, const WqIntArray* ids);

private:
    WqDataStateInfo(const WqDataStateInfo&) = delete;
    WqDataStateInfo& operator=(const WqDataStateInfo&) = delete;

    int m_id = -1;
    int m_groupId = -1;
    bool m_isGroup = false;
    WqString m_name;
    double m_referenceValue = 0.0;
    int m_referenceType = 0;
    WqIntArray* m_lists[LIST_COUNT] = {};
    WqIntArray m_modelIds;
    WqIntArray m_geometryIds;
};

// One result.
class WqDataResultInfo
{
public:
    WqDataResultInfo() = default;
    WqDataResultInfo(const WqDataResultInfo& other) = default;
    WqDataResultInfo& operator=(const WqDataResultInfo& other) = default;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetSecondText() const { return m_secondText; }
    void SetSecondText(const WqString& text) { m_secondText = text; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    int GetStrainType() const { return m_strainType; }
    void SetStrainType(int type) { m_strainType = type; }
    int GetMapping() const { return m_mapping; }
    void SetMapping(int mapping) { m_mapping = mapping; }
    // The sections in which the result exists; empty: no sections.
    WqIntArray& GetSectionIds() { return m_sectionIds; }
    const WqIntArray& GetSectionIds() const { return m_sectionIds; }
    // The models in which the result exists; empty: all models.
    WqIntArray& GetModelIds() { return m_modelIds; }
    const WqIntArray& GetModelIds() const { return m_modelIds; }
    float GetDisplacementScale() const { return m_displacementScale; }
    void SetDisplacementScale(float scale) { m_displacementScale = scale; }
    const WqString& GetUnitText() const { return m_unitText; }
    void SetUnitText(const WqString& text) { m_unitText = text; }
    int GetSourceResultId() const { return m_sourceResultId; }
    void SetSourceResultId(int id) { m_sourceResultId = id; }
    int GetSourceResultType() const { return m_sourceResultType; }
    void SetSourceResultType(int type) { m_sourceResultType = type; }
    int GetDeriveOperation() const { return m_deriveOperation; }
    void SetDeriveOperation(int operation) { m_deriveOperation = operation; }
    bool IsCalculated() const { return m_calculated; }
    void SetCalculated(bool calculated) { m_calculated = calculated; }
    const WqString& GetThirdText() const { return m_thirdText; }
    void SetThirdText(const WqString& text) { m_thirdText = text; }
    bool GetDisplacementFlag() const { return m_displacementFlag; }
    void SetDisplacementFlag(bool flag) { m_displacementFlag = flag; }
    int GetProducerId() const { return m_producerId; }
    void SetProducerId(int id) { m_producerId = id; }
    // A scalar result is requested from the interface only while this is true.
    bool GetLoadFlag() const { return m_loadFlag; }
    void SetLoadFlag(bool flag) { m_loadFlag = flag; }

    // Section names keyed by the producer's section key; an existing key keeps its name.
    void AddSectionName(const WqString& key, const WqString& name);
    WqStringArray GetSectionNames() const;
    WqString GetSectionName(const WqString& key) const;
    const std::map<WqString, WqString>& GetSectionNameMap() const { return m_sectionNames; }

    // Free name/value attributes the producer attaches to a result; setting a name again
    // replaces its value.
    void SetAttribute(const WqString& name, const WqString& value) { m_attributes[name] = value; }
    WqStringArray GetAttributeNames() const;
    // The value of the name; empty when it has none.
    WqString GetAttribute(const WqString& name) const;
    const std::map<WqString, WqString>& GetAttributeMap() const { return m_attributes; }

    // The name becomes the label of the derive operation followed by the base name.
    void GetComponentName(const WqString& baseName);
    // The kind follows from the derive operation: 1-14 scalar, 15-18 vector, else unchanged.
    void UpdateDimension();

    // The label that starts the name of a result derived by the operation ("" for none).
    static const wchar_t* GetDeriveOperationLabel(int operation);

private:
    int m_id = -1;
    WqString m_name;
    WqString m_secondText;
    int m_type = WQ_RESTYPE_SCALAR;
    int m_strainType = WQ_STRAIN_NONE;
    int m_mapping = 99;  // unknown
    WqIntArray m_sectionIds;
    WqIntArray m_modelIds;
    float m_displacementScale = 1.0f;
    WqString m_unitText;
    int m_sourceResultId = -1;
    int m_sourceResultType = WQ_RESTYPE_NONE;
    int m_deriveOperation = WQ_DERIVE_NONE;
    bool m_calculated = false;
    WqString m_thirdText = WqString(L"");
    bool m_displacementFlag = false;
    int m_producerId = -1;
    bool m_loadFlag = true;
    std::map<WqString, WqString> m_sectionNames;
    std::map<WqString, WqString> m_attributes;
};

// One result section; one named value of an element property (same layout).
class WqDataResultSectionInfo
{
public:
    WqDataResultSectionInfo() = default;
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }

private:
    int m_id = -1;
    WqString m_name;
};

class WqDataElementPropertyName : public WqDataResultSectionInfo
{
};

// One element or node set.
class WqDataSetInfo
{
public:
    WqDataSetInfo() = default;
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetSecondText() const { return m_secondText; }
    void SetSecondText(const WqString& text) { m_secondText = text; }
    int GetItemType() const { return m_itemType; }
    void SetItemType(int type) { m_itemType = type; }

private:
    int m_id = -1;
    WqString m_name;
    WqString m_secondText;
    int m_itemType = 0;
};

// One transformation result.
class WqDataTransformationInfo
{
public:
    WqDataTransformationInfo() = default;
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    // The models the transformation applies to; empty: all.
    WqIntArray& GetModelIds() { return m_modelIds; }
    const WqIntArray& GetModelIds() const { return m_modelIds; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

private:
    int m_id = -1;
    WqString m_name;
    WqIntArray m_modelIds;
    int m_flag = 0;
};

using WqDataElementPropertyNameINPArray = WqDataInfoINPArray<WqDataElementPropertyName>;

// One element property with its named values.
class WqDataElementPropertyInfo
{
public:
    WqDataElementPropertyInfo() = default;
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }
    WqDataElementPropertyNameINPArray& GetValues() { return m_values; }
    const WqDataElementPropertyNameINPArray& GetValues() const { return m_values; }

private:
    WqDataElementPropertyInfo(const WqDataElementPropertyInfo&) = delete;
    WqDataElementPropertyInfo& operator=(const WqDataElementPropertyInfo&) = delete;

    int m_id = -1;
    WqString m_name;
    WqDataElementPropertyNameINPArray m_values;
};

using WqDataFEMModelInfoINPArray = WqDataInfoINPArray<WqDataFEMModelInfo>;
using WqDataStateInfoINPArray = WqDataInfoINPArray<WqDataStateInfo>;
using WqDataResultInfoINPArray = WqDataInfoINPArray<WqDataResultInfo>;
using WqDataTransformationInfoINPArray = WqDataInfoINPArray<WqDataTransformationInfo>;
using WqDataSetInfoINPArray = WqDataInfoINPArray<WqDataSetInfo>;
using WqDataResultSectionInfoINPArray = WqDataInfoINPArray<WqDataResultSectionInfo>;
using WqDataElementPropertiesINPArray = WqDataInfoINPArray<WqDataElementPropertyInfo>;

// The geometry descriptions have no id of their own; they are kept in order.
class WqDataFEMGeometryInfoINPArray : public WqAIP<WqDataFEMGeometryInfo*, WqANRC>
{
public:
    WqDataFEMGeometryInfo* Get(int index) const { return GetAt(index); }
    void Clear() { DeleteItemsFrom(0); }
};

class WqDatabaseMetaData : public WqRefCountClass
{
public:
    WqDatabaseMetaData() = default;
    ~WqDatabaseMetaData() override;

    int GetAnalysisType() const { return m_analysisType; }
    void SetAnalysisType(int type) { m_analysisType = type; }
    // Header texts 0 to 3.
    const WqString& GetHeaderText(int index) const { return m_headerTexts[index & 3]; }
    void SetHeaderText(int index, const WqString& text) { m_headerTexts[index & 3] = text; }
    int GetHeaderFlag() const { return m_headerFlag; }
    void SetHeaderFlag(int flag) { m_headerFlag = flag; }
    bool GetReaderFlag() const { return m_readerFlag; }
    void SetReaderFlag(bool flag) { m_readerFlag = flag; }

    WqDataFEMModelInfoINPArray& GetModelInfos() { return m_models; }
    const WqDataFEMModelInfoINPArray& GetModelInfos() const { return m_models; }
    WqDataStateInfoINPArray& GetStateInfos() { return m_states; }
    const WqDataStateInfoINPArray& GetStateInfos() const { return m_states; }
    WqDataFEMGeometryInfoINPArray& GetGeometryInfos() { return m_geometries; }
    const WqDataFEMGeometryInfoINPArray& GetGeometryInfos() const { return m_geometries; }
    WqDataResultInfoINPArray& GetScalarResultInfos() { return m_scalarResults; }
    WqDataResultInfoINPArray& GetVectorResultInfos() { return m_vectorResults; }
    WqDataResultInfoINPArray& GetTensorResultInfos() { return m_tensorResults; }
    WqDataResultInfoINPArray& GetDisplacementResultInfos() { return m_displacementResults; }
    WqDataResultInfoINPArray& GetVisibilityResultInfos() { return m_visibilityResults; }
    WqDataResultInfoINPArray& GetElementResultInfos() { return m_elementResults; }
    WqDataTransformationInfoINPArray& GetTransformationInfos() { return m_transformations; }
    const WqDataTransformationInfoINPArray& GetTransformationInfos() const { return m_transformations; }
    WqDataSetInfoINPArray& GetSetInfos() { return m_sets; }
    const WqDataSetInfoINPArray& GetSetInfos() const { return m_sets; }
    WqDataResultSectionInfoINPArray& GetResultSectionInfos() { return m_sections; }
    const WqDataResultSectionInfoINPArray& GetResultSectionInfos() const { return m_sections; }
    WqDataElementPropertiesINPArray& GetElementPropertyInfos() { return m_elementProperties; }

    // The collection of kind 1 to 6; null for any other value.
    WqDataResultInfoINPArray* GetResultInfos(int kind);
    const WqDataResultInfoINPArray* GetResultInfos(int kind) const;
    // The first description of that kind with the id, or null.
    WqDataResultInfo* FindResultInfo(int kind, int id) const;
    WqDataStateInfo* FindStateInfo(int id) const { return m_states.Find(id); }
    WqDataFEMModelInfo* FindModelInfo(int id) const { return m_models.Find(id); }
    WqDataSetInfo* FindSetInfo(int id) const { return m_sets.Find(id); }
    WqDataResultSectionInfo* FindResultSectionInfo(int id) const { return m_sections.Find(id); }
    WqDataTransformationInfo* FindTransformationInfo(int id) const { return m_transformations.Find(id); }

    // Deletes every record of all thirteen collections; the header fields stay.
    void Clear();

    // Id collectors: each empties the output first and keeps collection order.
    void GetModelIds(WqIntArray& ids) const;
    void GetStateIds(WqIntArray& ids) const;  // states only, no groups
    void GetSetIds(WqIntArray& ids) const;    // repeats kept
    void GetTransformationIds(WqIntArray& ids) const;
    void GetDisplacementResultIds(WqIntArray& ids) const;
    void GetScalarResultIds(WqIntArray& ids) const;
    void GetVectorResultIds(WqIntArray& ids) const;
    void GetTensorResultIds(WqIntArray& ids) const;
    void GetVisibilityResultIds(WqIntArray& ids) const;
    void GetElementResultIds(WqIntArray& ids) const;
    void GetScalarResultIdPairs(WqResultIDArray& pairs) const;
    void GetVectorResultIdPairs(WqResultIDArray& pairs) const;
    void GetPartIds(WqIntArray& ids) const;

private:
    WqDatabaseMetaData(const WqDatabaseMetaData&) = delete;
    WqDatabaseMetaData& operator=(const WqDatabaseMetaData&) = delete;

    int m_analysisType = 1;
    WqString m_headerTexts[4];
    int m_headerFlag = 0;
    bool m_readerFlag = false;
    WqDataFEMModelInfoINPArray m_models;
    WqDataStateInfoINPArray m_states;
    WqDataFEMGeometryInfoINPArray m_geometries;
    WqDataResultInfoINPArray m_scalarResults;
    WqDataResultInfoINPArray m_vectorResults;
    WqDataResultInfoINPArray m_tensorResults;
    WqDataResultInfoINPArray m_displacementResults;
    WqDataResultInfoINPArray m_visibilityResults;
    WqDataResultInfoINPArray m_elementResults;
    WqDataTransformationInfoINPArray m_transformations;
    WqDataSetInfoINPArray m_sets;
    WqDataResultSectionInfoINPArray m_sections;
    WqDataElementPropertiesINPArray m_elementProperties;
};
