#pragma once
// Reader-side containers: the records a format reader fills to answer the data interface
// (meta data, geometry, results, sets and query answers). A reader allocates groups and
// buffers and hands them over; the container owns them from then on and frees them when it
// is destroyed.
//
// Conventions: an id or index is -1 when not set, a numeric enumeration -99, a three-state
// byte 255. Owned lists may hold null entries; whoever reads them skips those. Buffers handed
// to a container (SetData, SetIds, SetConnectivity, ...) must come from new[] of their element
// type; the container frees them with delete[]. Node coordinates, connectivity and result
// values may instead come from std::malloc (SetMallocData, SetMallocConnectivity): the data
// interface can then take them over into the grid's arrays, which use the C allocator, without
// copying them.
//
// Nothing here trusts its content: the reader fills it, and the data interface checks it
// before it lets any of it into the database.

#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"

// The most characters a name or text of the meta data keeps (part, result, state, set and
// model names and their second texts). Names come from the input files: the data interface
// cuts a longer one to its first QELR_MAX_NAME_LENGTH characters, with a warning, and a reader
// that would copy a name once per part cuts it where it reads it.
constexpr int QELR_MAX_NAME_LENGTH = 255;

constexpr int QELR_UNSET_ID = -1;
constexpr int QELR_UNSET_ENUM = -99;
constexpr int QELR_UNSET_FLAG = 255;
constexpr double QELR_UNDEFINED_VALUE = DBL_MAX;
// The element type of elements the system does not support, and of a new group.
constexpr int QELR_UNKNOWN_ELEMENT_TYPE = 21;
constexpr int QELR_POLYHEDRON_ELEMENT_TYPE = 20;
// Local node numbers of a polyhedron run 0 to 254.
constexpr int QELR_MAX_POLYHEDRON_NODES = 255;

enum QelRResultType {
    QELR_RESTYPE_SCALAR = 1,
    QELR_RESTYPE_VECTOR = 2,
    QELR_RESTYPE_DISPLACEMENT = 3,
    QELR_RESTYPE_STRESS_TENSOR = 4,
    QELR_RESTYPE_STRAIN_TENSOR = 5,
    QELR_RESTYPE_TRANSFORMATION = 6,
    QELR_RESTYPE_VISIBILITY = 7,
    QELR_RESTYPE_NONE = -99
};

enum QelRMappingType {
    QELR_MAPTYPE_NODES = 1,
    QELR_MAPTYPE_ELEMENTS = 2,
    QELR_MAPTYPE_ELEMENT_NODES = 3,
    QELR_MAPTYPE_ELEMENT_FACES = 4,
    QELR_MAPTYPE_NONE = -99
};

// An owning list of reader records (deleted with the list).
template <class T>
using QelROwnedList = WqTemplateIPArray_NRP<T>;

// An optional int list: absent (null) or an owned copy.
class QelROptionalIntArray {
public:
    QelROptionalIntArray() = default;
    ~QelROptionalIntArray() { delete m_array; }
    QelROptionalIntArray(const QelROptionalIntArray& other) { Set(other.m_array); }
    QelROptionalIntArray& operator=(const QelROptionalIntArray& other)
    {
        if (this != &other)
            Set(other.m_array);
        return *this;
    }
    // Copies the list (null clears it); false when memory is short (the list is then absent).
    bool Set(const WqIntArray* array);
    void Clear()
    {
        delete m_array;
        m_array = nullptr;
    }
    const WqIntArray* Get() const { return m_array; }
    bool IsSet() const { return m_array != nullptr; }
    int GetCount() const { return m_array ? m_array->GetCount() : 0; }

private:
    WqIntArray* m_array = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Meta data

struct QelRPartInfo {
    int id = QELR_UNSET_ID;
    WqString name;
    unsigned char flag = 0;

    QelRPartInfo() = default;
    QelRPartInfo(int id_, const WqString& name_, unsigned char flag_ = 0) : id(id_), name(name_), flag(flag_) {}
};

struct QelRElementGroupInfo {
    int id = QELR_UNSET_ID;  // must not be negative when the group has no part list
    WqString name;
    WqString text2;
    int groupIndex = -1;  // not read by the data interface
    float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};  // -1: no colour given
    std::vector<QelRPartInfo> parts;

    void AddPart(const QelRPartInfo& part) { parts.push_back(part); }
    void AddPart(int id_, const WqString& name_, unsigned char flag_ = 0) { parts.emplace_back(id_, name_, flag_); }
};

struct QelRGeometryInfo {
    int id = QELR_UNSET_ID;
    WqString name;
    WqString text2;
    QelROwnedList<QelRElementGroupInfo> elementGroups;
};

class QelRGeometryInfoPtrArray : public QelROwnedList<QelRGeometryInfo> {
};

struct QelRStateInfo {
    int id = QELR_UNSET_ID;
    int groupId = QELR_UNSET_ID;
    bool isGroup = false;
    WqString name;
    double referenceValue = DBL_MAX;
    int referenceType = QELR_UNSET_ENUM;  // 1 time, 2 frequency, 3 load case

    bool SetResultIds(const WqIntArray* ids) { return resultIds.Set(ids); }
    const WqIntArray* GetResultIds() const { return resultIds.Get(); }
    // Sets both geometry lists together (null for both: not stated). The lists must have
    // equal length; false (and nothing stated) otherwise.
    bool SetGeometryIds(const WqIntArray* geometryIds_, const WqIntArray* instanceIds_);
    // Copies both lists when both are present; false otherwise.
    bool GetGeometryIds(WqIntArray& geometryIds_, WqIntArray& instanceIds_) const;
    const WqIntArray* GetGeometryIdList() const { return geometryIds.Get(); }
    const WqIntArray* GetGeometryInstanceIdList() const { return geometryInstanceIds.Get(); }
    bool HasGeometryLists() const { return geometryIds.IsSet() && geometryInstanceIds.IsSet(); }
    // True when the state does not list its geometries, else when some position holds the pair.
    bool HasGeometry(int geometryId, int instanceId) const;

    QelROptionalIntArray resultIds;
    QelROptionalIntArray geometryIds;
    QelROptionalIntArray geometryInstanceIds;
};

struct QelRResultInfo {
    int id = QELR_UNSET_ID;
    WqString name;
    WqString unitText;
    WqString thirdText;
    int componentCount = 0;
    int resultType = QELR_UNSET_ENUM;
    int strainType = QELR_UNSET_ENUM;  // 1 or 2, the two strain conventions
    int mappingType = QELR_UNSET_ENUM;
    int displacementFlag = QELR_UNSET_FLAG;  // 1 yes, 0 no, 255 not set
    bool noDerivedResults = false;
    QelROptionalIntArray sectionIds;
    QelROptionalIntArray modelIds;
    // Display names of the result's sections, keyed by a section key text.
    std::map<WqString, WqString> sectionNames;

    int GetResultType() const { return resultType; }
    int GetMappingType() const { return mappingType; }
    int GetDimension() const { return componentCount; }
    // Inserts key -> name unless the key is present (the first name stays).
    void AddProperty(const WqString& key, const WqString& value);
    // The name of key, empty when absent.
    WqString GetProperty(const WqString& key) const;
    // All keys in key order.
    void GetPropertyKeys(std::vector<WqString>& keys) const;
    // Three-component vectors per item: 2 for a vector or displacement with rotations
    // (4 or 6 components), the component count for a result without type, else 1.
    int GetVectorsPerItem() const;
};

class QelRResultInfoPtrArray : public QelROwnedList<QelRResultInfo> {
};

struct QelRSectionInfo {
    int id = QELR_UNSET_ID;
    WqString name;
};

struct QelRPropertyValueInfo {
    int id = QELR_UNSET_ID;
    WqString name;
};

struct QelRPropertyInfo {
    int id = QELR_UNSET_ID;
    WqString name;
    QelROwnedList<QelRPropertyValueInfo> values;
};

struct QelRSetInfo {
    int id = QELR_UNSET_ID;
    WqString name;
    WqString text2;
    int itemType = 0;  // 1 nodes, 4 elements
};

struct QelRDatabaseInfo {
    int analysisType = 4;
    WqString modelName;
    WqString fileName;
    WqString text3;
    WqString text4;
    QelRGeometryInfoPtrArray geometries;
    QelROwnedList<QelRStateInfo> states;
    QelRResultInfoPtrArray results;
    QelROwnedList<QelRSectionInfo> sections;
    QelROwnedList<QelRPropertyInfo> properties;
    QelROwnedList<QelRSetInfo> sets;
};

// ---------------------------------------------------------------------------------------------
// Requests

struct QelRGeometrySpec {
    int stateId = QELR_UNSET_ID;
    int geometryId = QELR_UNSET_ID;
    int geometryInstanceId = QELR_UNSET_ID;
};

struct QelRResultSpec {
    int stateId = QELR_UNSET_ID;
    int modelId = QELR_UNSET_ID;
    int resultId = QELR_UNSET_ID;
    int sectionId = QELR_UNSET_ID;
    QelROptionalIntArray parts;
    // The caller takes the values as floats where the reader holds them so (a result group's
    // GetFloats); a reader may ignore it and answer in doubles. Not part of the cache key:
    // only asked for answers that are not kept.
    bool singlePrecision = false;

    // Cache-key order: state, model, result, section (parts not compared).
    bool operator<(const QelRResultSpec& o) const
    {
        if (stateId != o.stateId)
            return stateId < o.stateId;
        if (modelId != o.modelId)
            return modelId < o.modelId;
        if (resultId != o.resultId)
            return resultId < o.resultId;
        return sectionId < o.sectionId;
    }
};

struct QelRQueryItem {
    int geometryId = QELR_UNSET_ID;
    int geometryInstanceId = QELR_UNSET_ID;
    int groupIndex = QELR_UNSET_ID;
    int item = QELR_UNSET_ID;  // source index within the group, or the user id when byId
    unsigned char byId = 1;
    unsigned char subIndex = 255;  // 255: none

    bool IsItemReferencedById() const { return byId != 0; }
};
static_assert(sizeof(QelRQueryItem) == 20, "a query item is 20 bytes");

struct QelRQuerySpec {
    WqIntArray stateIds;
    WqIntArray resultIds;
    int sectionId = QELR_UNSET_ID;
    std::vector<QelRQueryItem> items;

    int GetNumItems() const { return static_cast<int>(items.size()); }
    const QelRQueryItem& item(int i) const { return items[static_cast<size_t>(i)]; }
    QelRQueryItem& item(int i) { return items[static_cast<size_t>(i)]; }
};

// ---------------------------------------------------------------------------------------------
// Geometry

class QelRNodeGroup {
public:
    QelRNodeGroup() = default;
    ~QelRNodeGroup() { Free(); }
    QelRNodeGroup(const QelRNodeGroup& other);
    QelRNodeGroup& operator=(const QelRNodeGroup& other);

    // Frees the old arrays and allocates count coordinate triples (and count ids when asked);
    // false and count 0 when memory is short or count is negative.
    bool Allocate(int count, bool withIds);
    void Free();
    void SetCoordinates(int node, double x, double y, double z);
    // Takes ownership of count coordinate triples (new[] of 3 * count doubles).
    void SetData(double* coordinates, int count);
    // Takes ownership of one id per node (new[] of the node count ints).
    void SetIds(int* ids);
    // Ids start, start + 1, ... for every node.
    bool SetSequentialIds(int start);
    // As SetData, for a buffer from std::malloc of 3 * count doubles.
    void SetMallocData(double* coordinates, int count);
    // Hands the coordinate buffer to the caller (free with delete[]); the ids are freed and
    // the count becomes 0.
    double* ReleaseData();
    // The coordinate buffer when it came from std::malloc (the caller frees it with std::free;
    // the ids are freed and the count becomes 0); nullptr, the group unchanged, otherwise.
    double* TakeMallocData();
    bool IsMallocData() const { return m_coordinatesFromMalloc; }

    int GetNumNodes() const { return m_count; }
    const double* GetCoordinates() const { return m_coordinates; }
    double* GetCoordinates() { return m_coordinates; }
    const int* GetIds() const { return m_ids; }
    int* GetIds() { return m_ids; }
    bool HasIds() const { return m_ids != nullptr; }

private:
    int* m_ids = nullptr;
    double* m_coordinates = nullptr;
    bool m_coordinatesFromMalloc = false;
    int m_count = 0;
};

class QelRElementGroup {
public:
    QelRElementGroup() = default;
    ~QelRElementGroup() { Free(); }
    QelRElementGroup(const QelRElementGroup& other);
    QelRElementGroup& operator=(const QelRElementGroup& other);

    // Frees everything, then allocates the element starts, ids and types when asked, the
    // user-property lists (0 to 3) and the connectivity. On failure everything is freed again.
    bool Allocate(int elementCount, int connectivityCount, int userPropertyListCount, bool withIds,
                  bool withTypes);
    // Frees every array and empties every list.
    void Free();
    // Free, plus node group -1, both flags false, type 21.
    void Reset();

    // Buffers taken over (new[]); the count comes with them.
    void SetConnectivity(int* connectivity, int count);
    // As SetConnectivity, for a buffer from std::malloc.
    void SetMallocConnectivity(int* connectivity, int count);
    // The connectivity buffer when it came from std::malloc (the caller frees it with
    // std::free; the connectivity count becomes 0); nullptr, the group unchanged, otherwise.
    int* TakeMallocConnectivity();
    bool IsMallocConnectivity() const { return m_connectivityFromMalloc; }
    void SetElementStarts(int* starts, int elementCount);
    void SetElementIds(int* ids);
    void SetElementTypes(int* types);
    void SetConnectivityEntry(int position, int value) { m_connectivity[position] = value; }
    void SetElementStart(int element, int start) { m_elementStarts[element] = start; }
    void SetElementId(int element, int id) { m_elementIds[element] = id; }
    void SetElementTypeOf(int element, int type) { m_elementTypes[element] = type; }
    void SetUserProperty(int list, int element, int value) { (*m_userPropertyLists[list])[element] = value; }
    // Type-21 data: one face count per type-21 element in element order, and their further
    // ints concatenated (copied).
    bool SetUnsupportedFaceData(const std::vector<int>& faceCounts, const std::vector<int>& data);

    // Polyhedra.
    bool AllocatePolyhedronData(int count);
    int PolyhedronCount() const { return m_polyhedronCount; }
    void SetPolyhedronIndices(const std::vector<int>& indices) { m_elementPolyhedron = indices; }
    void SetPolyhedronFaceCounts(const std::vector<uint8_t>& counts) { m_polyhedronFaceCounts = counts; }
    void SetFaceNodeCounts(const std::vector<uint8_t>& counts) { m_faceNodeCounts = counts; }
    void SetFaceNodes(const std::vector<int>& nodes) { m_faceNodes = nodes; }
    void SetPolyhedronIndex(int element, int index) { m_elementPolyhedron[static_cast<size_t>(element)] = index; }
    void SetPolyhedronFaceCount(int polyhedron, uint8_t count)
    {
        m_polyhedronFaceCounts[static_cast<size_t>(polyhedron)] = count;
    }
    // Numbers every polyhedron's distinct connectivity nodes from 0 in order of first
    // appearance and replaces the face nodes by those local numbers. False (and nothing
    // numbered) when a polyhedron has more than 255 distinct nodes, a face node is not one of
    // its element's nodes, or the lists do not fit together.
    bool ComputePolyhedronFaceLocalNodes();

    // Per element the first position in the group's element-node and element-face numbering
    // (kept only when keep is set: the check alone costs no memory). False when the data does
    // not fit together (or a total leaves the int range).
    bool ComputeElementBases(bool keep = true);

    // Removes the elements whose mask entry is non-zero (one int per element). Removing every
    // element resets the group. False (group unchanged) when memory is short or the group's
    // data does not fit together.
    bool RemoveElements(const int* mask);

    // Fields.
    int nodeGroupIndex = -1;
    bool mergeCoincidentNodes = false;
    bool connectivityHoldsNodeIds = false;
    int elementType = QELR_UNKNOWN_ELEMENT_TYPE;  // of every element when there are no types
    std::vector<int> partIds;                     // may be shorter than the element count

    // Accessors.
    int GetNumElements() const { return m_elementCount; }
    int GetConnectivityCount() const { return m_connectivityCount; }
    const int* GetConnectivity() const { return m_connectivity; }
    int* GetConnectivity() { return m_connectivity; }
    const int* GetElementStarts() const { return m_elementStarts; }
    const int* GetElementIds() const { return m_elementIds; }
    const int* GetElementTypes() const { return m_elementTypes; }
    bool HasElementIds() const { return m_elementIds != nullptr; }
    bool HasElementTypes() const { return m_elementTypes != nullptr; }
    int GetNumUserPropertyLists() const { return m_userPropertyListCount; }
    const WqIntArray* GetUserPropertyList(int list) const { return m_userPropertyLists[list]; }
    int GetConnectivityEntry(int position) const { return m_connectivity[position]; }

    int GetElementType(int element) const
    {
        return m_elementTypes ? m_elementTypes[element] : elementType;
    }
    int GetElementId(int element) const { return m_elementIds ? m_elementIds[element] : -1; }
    int GetUserProperty(int list, int element) const { return (*m_userPropertyLists[list])[element]; }
    int GetElementStart(int element) const { return m_elementStarts[element]; }
    // The distance to the next element's start (to the connectivity count for the last one).
    int GetElementSpan(int element) const;
    // Node count of the type, or the span for polyhedra and unsupported elements (0 for an
    // unknown type outside the table).
    int GetNumElementNodes(int element) const;
    // Face count of the type, or of the element's polyhedron.
    int GetNumElementFaces(int element) const;
    int GetElementNodeBase(int element) const { return m_elementNodeBase[static_cast<size_t>(element)]; }
    int GetElementFaceBase(int element) const { return m_elementFaceBase[static_cast<size_t>(element)]; }
    bool HasElementBases() const
    {
        return m_elementNodeBase.size() == static_cast<size_t>(m_elementCount) &&
               m_elementFaceBase.size() == static_cast<size_t>(m_elementCount);
    }

    const std::vector<int>& GetElementPolyhedron() const { return m_elementPolyhedron; }
    const std::vector<uint8_t>& GetPolyhedronFaceCounts() const { return m_polyhedronFaceCounts; }
    const std::vector<uint8_t>& GetFaceNodeCounts() const { return m_faceNodeCounts; }
    const std::vector<int>& GetFaceNodes() const { return m_faceNodes; }
    const std::vector<uint8_t>& GetPolyhedronFaceLocalNodes() const;
    bool HasPolyhedronFaceLocalNodes() const { return !m_polyhedronFaceLocalNodes.empty(); }
    const std::vector<uint16_t>& GetPolyhedronFaceNodeTotals() const { return m_polyhedronFaceNodeTotal; }
    int GetPolyhedronFirstFace(int polyhedron) const { return m_polyhedronFirstFace[static_cast<size_t>(polyhedron)]; }
    int GetPolyhedronFirstFaceNode(int polyhedron) const
    {
        return m_polyhedronFirstFaceNode[static_cast<size_t>(polyhedron)];
    }
    const std::vector<int>& GetPolyhedronFirstFaces() const { return m_polyhedronFirstFace; }
    const std::vector<int>& GetPolyhedronFirstFaceNodes() const { return m_polyhedronFirstFaceNode; }
    const std::vector<int>& GetUnsupportedFaceCounts() const { return m_unsupportedFaceCounts; }
    const std::vector<int>& GetUnsupportedFaceData() const { return m_unsupportedFaceData; }

private:
    void CopyFrom(const QelRElementGroup& other);
    void FreeArrays();

    int* m_elementIds = nullptr;
    int* m_elementTypes = nullptr;
    WqIntArray* m_userPropertyLists[3] = {nullptr, nullptr, nullptr};
    int m_userPropertyListCount = 0;
    int* m_connectivity = nullptr;
    bool m_connectivityFromMalloc = false;
    int* m_elementStarts = nullptr;
    int m_elementCount = 0;
    int m_connectivityCount = 0;
    std::vector<int> m_unsupportedFaceCounts;
    std::vector<int> m_unsupportedFaceData;
    int m_polyhedronCount = 0;
    std::vector<int> m_elementPolyhedron;
    std::vector<uint8_t> m_polyhedronFaceCounts;
    std::vector<uint8_t> m_faceNodeCounts;
    std::vector<int> m_faceNodes;
    std::vector<uint8_t> m_polyhedronFaceLocalNodes;
    std::vector<int> m_polyhedronFirstFace;
    std::vector<int> m_polyhedronFirstFaceNode;
    std::vector<uint16_t> m_polyhedronFaceNodeTotal;
    std::vector<int> m_elementNodeBase;
    std::vector<int> m_elementFaceBase;
};

class QelRGeometry {
public:
    // Append a group (owned from then on); its index, or -1 when the list cannot grow (the
    // group is then deleted).
    int AddElementGroup(QelRElementGroup* group);
    int AddNodeGroup(QelRNodeGroup* group);
    int GetNumElementGroups() const { return m_elementGroups.GetCount(); }
    int GetNumNodeGroups() const { return m_nodeGroups.GetCount(); }
    QelRElementGroup* GetElementGroup(int index) const { return m_elementGroups.GetAt(index); }
    QelRNodeGroup* GetNodeGroup(int index) const { return m_nodeGroups.GetAt(index); }

private:
    QelROwnedList<QelRElementGroup> m_elementGroups;
    QelROwnedList<QelRNodeGroup> m_nodeGroups;
};

// ---------------------------------------------------------------------------------------------
// Results

class QelRResultGroup {
public:
    QelRResultGroup() = default;
    ~QelRResultGroup();
    QelRResultGroup(const QelRResultGroup&) = delete;
    QelRResultGroup& operator=(const QelRResultGroup&) = delete;

    // Frees the old buffer and allocates items x components doubles (filled with the
    // undefined value when asked). False, with no buffer, on failure.
    bool Allocate(int itemCount, int componentCount, bool fillUndefined);
    // Takes ownership of items x components doubles (new[]).
    void SetData(double* values, int itemCount, int componentCount);
    // As SetData, for a buffer from std::malloc.
    void SetMallocData(double* values, int itemCount, int componentCount);
    // The value buffer when it came from std::malloc (the caller frees it with std::free; the
    // group is left empty); nullptr, the group unchanged, otherwise.
    double* TakeMallocData();
    bool IsMallocData() const { return m_valuesFromMalloc; }
    // Single-precision values from std::malloc, for a request that asked for them: the group
    // then holds no doubles (GetValues is null) until WidenFloats.
    void SetMallocFloats(float* values, int itemCount, int componentCount);
    const float* GetFloats() const { return m_floats; }
    // The float buffer (the caller frees it with std::free; the group is left empty).
    float* TakeMallocFloats();
    // Turns held floats into doubles in the same (grown) buffer; false, the floats kept, when
    // out of memory. True when the group holds no floats.
    bool WidenFloats();
    // Turns held doubles from std::malloc into floats (each as WqNarrowToFloat gives it) in the
    // same buffer, shrunk to them: for a caller that writes single precision and would only
    // narrow them later. False, the group unchanged, when it holds no such doubles.
    bool NarrowToFloats();

    int GetNumItems() const { return m_itemCount; }
    int GetNumComponents() const { return m_componentCount; }
    const double* GetValues() const { return m_values; }
    double* GetValues() { return m_values; }

private:
    int m_itemCount = 0;
    int m_componentCount = 0;
    double* m_values = nullptr;
    bool m_valuesFromMalloc = false;
    float* m_floats = nullptr;
};

class QelRResult {
public:
    int AddGroup(QelRResultGroup* group);
    int GetNumGroups() const { return m_groups.GetCount(); }
    QelRResultGroup* GetGroup(int index) const { return m_groups.GetAt(index); }

private:
    QelROwnedList<QelRResultGroup> m_groups;
};

class QelRDisplacementGroup {
public:
    explicit QelRDisplacementGroup(bool withRotations = false) : m_componentCount(withRotations ? 6 : 3) {}
    ~QelRDisplacementGroup();
    QelRDisplacementGroup(const QelRDisplacementGroup&) = delete;
    QelRDisplacementGroup& operator=(const QelRDisplacementGroup&) = delete;

    // count x component-count doubles (filled with 0).
    bool Allocate(int nodeCount);
    // Takes ownership of nodeCount x component-count doubles (new[]).
    void SetData(double* values, int nodeCount);
    // As SetData, for a buffer from std::malloc.
    void SetMallocData(double* values, int nodeCount);
    // Takes ownership of nodeCount x component-count floats from std::malloc: the values of a
    // caller that asked for single precision (QelRResultSpec::singlePrecision). The group
    // then holds no doubles (GetValues is null).
    void SetMallocFloats(float* values, int nodeCount);

    bool absolutePositions = false;  // the values are new coordinates, not displacements

    int GetNumNodes() const { return m_nodeCount; }
    int GetNumComponents() const { return m_componentCount; }
    const double* GetValues() const { return m_values; }
    double* GetValues() { return m_values; }
    const float* GetFloats() const { return m_floats; }

private:
    int m_nodeCount = 0;
    double* m_values = nullptr;
    bool m_valuesFromMalloc = false;
    float* m_floats = nullptr;
    int m_componentCount;
};

class QelRDisplacement {
public:
    int AddGroup(QelRDisplacementGroup* group);
    int GetNumGroups() const { return m_groups.GetCount(); }
    QelRDisplacementGroup* GetGroup(int index) const { return m_groups.GetAt(index); }

private:
    QelROwnedList<QelRDisplacementGroup> m_groups;
};

class QelRVisibilityGroup {
public:
    QelRVisibilityGroup() = default;
    ~QelRVisibilityGroup() { delete[] m_values; }
    QelRVisibilityGroup(const QelRVisibilityGroup&) = delete;
    QelRVisibilityGroup& operator=(const QelRVisibilityGroup&) = delete;

    bool Allocate(int itemCount);
    // Takes ownership of one byte per element (new[]).
    void SetData(unsigned char* values, int itemCount);

    int GetNumItems() const { return m_itemCount; }
    const unsigned char* GetValues() const { return m_values; }
    unsigned char* GetValues() { return m_values; }

private:
    int m_itemCount = 0;
    unsigned char* m_values = nullptr;
};

class QelRVisibility {
public:
    int AddGroup(QelRVisibilityGroup* group);
    int GetNumGroups() const { return m_groups.GetCount(); }
    QelRVisibilityGroup* GetGroup(int index) const { return m_groups.GetAt(index); }

private:
    QelROwnedList<QelRVisibilityGroup> m_groups;
};

// One 4 x 4 matrix per element group.
class QelRTransformation {
public:
    // Appends a copy; its position, or -1 when memory is short.
    int AddMatrix(const WqMatrix4& matrix);
    int GetNumMatrices() const { return m_matrices.GetCount(); }
    const WqMatrix4& GetMatrix(int index) const { return m_matrices[index]; }

private:
    WqMatrix4Array m_matrices;
};

// ---------------------------------------------------------------------------------------------
// Sets and query answers

struct QelRSetItem {
    int geometryId = QELR_UNSET_ID;
    int geometryInstanceId = QELR_UNSET_ID;
    int groupIndex = QELR_UNSET_ID;
    int item = QELR_UNSET_ID;  // index within the group
};

class QelRSet {
public:
    QelRSet() = default;
    ~QelRSet() { delete[] m_items; }
    QelRSet(const QelRSet&) = delete;
    QelRSet& operator=(const QelRSet&) = delete;

    // Takes ownership of count items (new[]); the old array is freed.
    void SetItems(QelRSetItem* items, int count);
    int GetNumItems() const { return m_count; }
    const QelRSetItem* GetItems() const { return m_items; }

private:
    QelRSetItem* m_items = nullptr;
    int m_count = 0;
};

struct QelRDataValue {
    int stateId = QELR_UNSET_ID;
    int resultId = QELR_UNSET_ID;
    int geometryId = QELR_UNSET_ID;
    int geometryInstanceId = QELR_UNSET_ID;
    int groupIndex = QELR_UNSET_ID;
    int item = QELR_UNSET_ID;
    unsigned char subIndex = 255;
    WqRealArray values;

    bool SetValues(const WqRealArray& source)
    {
        values = source;
        return values.GetCount() == source.GetCount();
    }
};

class QelRDataValueCollection {
public:
    // Appends a copy; its position, or -1 when the list cannot grow.
    int Add(const QelRDataValue& value);
    int GetNumValues() const { return m_values.GetCount(); }
    const QelRDataValue* GetValue(int index) const { return m_values.GetAt(index); }
    // Appends the values of every entry that matches (a negative id or index, or sub-index
    // 255, matches anything). When exactly one of the four int criteria is open, the entries
    // are first sorted (stably, for good) by that field.
    bool Lookup(int resultId, int stateId, int groupIndex, int item, unsigned char subIndex, WqRealArray& out);

private:
    QelROwnedList<QelRDataValue> m_values;
};
