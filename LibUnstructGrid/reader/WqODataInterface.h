#pragma once
// A database never reads a file itself: it asks its data interface. WqDataInterface is the
// abstract base of every data interface; the request records below are what the database
// hands to it: geometry, result, set and query specifications.
//
// Every data operation takes the request, the object to fill, a progress sink and an error
// holder last and answers a bool. The base operations answer false without touching their
// arguments.

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"

#include <cstdint>

class WqDatabaseMetaData;
class WqDataFEMGeometry;
class WqDataSet;
class WqDataScalarResult;
class WqDataVectorResult;
class WqDataDisplacements;
class WqDataVisibilityResult;
class WqDataTensorResult;
class WqDataElementResult;
class WqDataTransformations;
class WqDataValueCollection;
class WqCutPlaneParameters;
class WqIsoSurfaceParameters;
class WqIsoVolumeParameters;
class WqProgress;
class WqError;

// The three-text description of an interface.
class WqDataInterfaceInfo
{
public:
    WqDataInterfaceInfo() : m_name(L"UNKNOWN"), m_description(L""), m_fileFilter(L"") {}
    WqDataInterfaceInfo(const WqString& name, const WqString& description, const WqString& fileFilter)
        : m_name(name), m_description(description), m_fileFilter(fileFilter)
    {
    }

    const WqString& GetName() const { return m_name; }
    const WqString& GetDescription() const { return m_description; }
    const WqString& GetFileFilter() const { return m_fileFilter; }
    void SetName(const WqString& text) { m_name = text; }
    void SetDescription(const WqString& text) { m_description = text; }
    void SetFileFilter(const WqString& text) { m_fileFilter = text; }

private:
    WqString m_name;
    WqString m_description;
    WqString m_fileFilter;
};

// ---------------------------------------------------------------------------------------
// Request records

class WqFEMGeometrySpec
{
public:
    WqFEMGeometrySpec() = default;
    WqFEMGeometrySpec(int geometryId, int stateId, int modelId)
        : m_geometryId(geometryId), m_stateId(stateId), m_modelId(modelId)
    {
    }
    virtual ~WqFEMGeometrySpec() = default;

    int32_t m_geometryId = -1;
    int32_t m_stateId = -1;
    int32_t m_modelId = -1;
};

class WqFEMResultSpec
{
public:
    WqFEMResultSpec() = default;
    WqFEMResultSpec(const WqFEMResultSpec& other);
    WqFEMResultSpec& operator=(const WqFEMResultSpec& other);
    virtual ~WqFEMResultSpec();

    // The geometry whose parts receive the values; a reference is held.
    void SetGeometry(WqDataFEMGeometry* geometry);
    WqDataFEMGeometry* GetGeometry() const { return m_pGeometry; }

    int32_t m_stateId = -1;
    int32_t m_modelId = -1;
    int32_t m_resultId = -1;
    int32_t m_sectionId = -1;
    int32_t m_flag = 1;

private:
    WqDataFEMGeometry* m_pGeometry = nullptr;
};

class WqFEMSetSpec
{
public:
    WqFEMSetSpec() = default;
    virtual ~WqFEMSetSpec();

    // Releases every held geometry, then takes a reference on each new one in order.
    void SetGeometries(WqDataFEMGeometry* const* geometries, int count);
    int GetNumGeometries() const { return m_geometries.GetCount(); }
    WqDataFEMGeometry* GetGeometry(int index) const { return m_geometries.GetAt(index); }

    int32_t m_setId = -1;

private:
    WqFEMSetSpec(const WqFEMSetSpec&) = delete;
    WqFEMSetSpec& operator=(const WqFEMSetSpec&) = delete;

    WqAIP<WqDataFEMGeometry*, WqARC> m_geometries;
};

class WqFEMQuerySpec
{
public:
    WqFEMQuerySpec() = default;
    WqFEMQuerySpec(const WqFEMQuerySpec& other);
    WqFEMQuerySpec& operator=(const WqFEMQuerySpec& other);
    virtual ~WqFEMQuerySpec();

    void SetGeometry(WqDataFEMGeometry* geometry);
    WqDataFEMGeometry* GetGeometry() const { return m_pGeometry; }

    // Items: count 0 frees the array; growing constructs new items empty.
    bool SetNumItems(int count);
    int GetNumItems() const { return m_itemCount; }
    void SetItemGrowStep(int step) { m_itemGrowStep = step; }
    WqFEMQueryItem* GetItem(int index);
    const WqFEMQueryItem* GetItem(int index) const;
    // Appends an item; false when the array cannot grow.
    bool AddItem(const WqFEMQueryItem& item);
    // The items are copied into the other array (which is resized to hold them).
    void CopyItemsTo(WqFEMQuerySpec& other) const;

    // 1 for scalars, 3 for vectors and displacements, 6 for tensors, -1 otherwise.
    int GetNumComponents() const;
    // Resolves part indices and item indices in the geometry; false without geometry.
    bool ResolveItems();

    WqIntArray m_resultIds;
    int32_t m_sectionId = -1;
    WqIntArray m_stateIds;
    int32_t m_itemType = 1;
    int32_t m_resultType = 1;
    int32_t m_geometryId = -1;

private:
    void CopyFrom(const WqFEMQuerySpec& other);

    WqDataFEMGeometry* m_pGeometry = nullptr;
    WqFEMQueryItem* m_pItems = nullptr;
    int m_itemCount = 0;
    int m_itemCapacity = 0;
    int m_itemGrowStep = 0;  // 0: automatic
};

// ---------------------------------------------------------------------------------------
// Interfaces

class WqDataInterface;

class WqDataInterfaceFactory
{
public:
    virtual ~WqDataInterfaceFactory() = default;
    virtual WqDataInterfaceInfo GetInterfaceInfo() = 0;
    virtual bool CanOpen(const WqStringArray& fileNames) = 0;
    // A new interface of the same kind, owned by the caller.
    virtual WqDataInterface* CreateInstance() = 0;
};

class WqDataInterface : public WqDataInterfaceFactory
{
public:
    explicit WqDataInterface(int typeId = 0) : m_typeId(typeId) {}
    ~WqDataInterface() override = default;

    virtual bool Open(const WqStringArray& fileNames, WqProgress* progress, WqError* error) = 0;
    virtual bool AppendFiles(const WqStringArray& fileNames, int detectedTypeId, WqProgress* progress, WqError* error);
    virtual bool Close();
    virtual bool GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error) = 0;
    virtual bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress* progress,
                             WqError* error);
    virtual bool GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error);
    virtual bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                           WqError* error);
    virtual bool GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                           WqError* error);
    virtual bool GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result, WqProgress* progress,
                                 WqError* error);
    virtual bool GetVisibility(const WqFEMResultSpec& spec, WqDataVisibilityResult* result, WqProgress* progress,
                               WqError* error);
    virtual bool GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                           WqError* error);
    virtual bool GetElementResult(const WqFEMResultSpec& spec, WqDataElementResult* result, WqProgress* progress,
                                  WqError* error);
    virtual bool Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
                       WqError* error);
    virtual bool GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations* result,
                                    WqProgress* progress, WqError* error);
    virtual bool GetCutPlane(const WqCutPlaneParameters& parameters, int stateId,
                             WqFeatureExtractionResultPtrArray* results, WqCutPlaneGrid** grid,
                             WqProgress* progress, WqError* error);
    virtual bool GetIsoSurface(const WqIsoSurfaceParameters& parameters, int stateId,
                               WqFeatureExtractionResultPtrArray* results, WqProgress* progress, WqError* error);
    virtual bool GetIsoVolume(const WqIsoVolumeParameters& parameters, int stateId,
                              WqFeatureExtractionResultPtrArray* results, WqProgress* progress, WqError* error);
    virtual bool GetCutSurface(const WqCutSurfaceParameters& parameters, int stateId, WqCutSurfaceResult* result,
                               WqProgress* progress, WqError* error);
    virtual bool GetParticleTrace(int traceGroupId, int traceId, const WqParticleTraceParameters& parameters,
                                  int stateId, WqParticleTraceData* data, WqProgress* progress, WqError* error);
    virtual void SetInterfaceOption(int option);
    virtual void ClearCache();

    bool IsOpen() const { return m_open; }
    bool SetOpen()
    {
        m_open = true;
        return true;
    }
    // Copies the averaging setting (the only setting a clone inherits).
    void CopySettings(const WqDataInterface& other) { m_averaging = other.m_averaging; }
    // When on, the database derives per-node averaged values for the scalar and vector
    // results it loads.
    bool GetAveraging() const { return m_averaging; }
    void SetAveraging(bool averaging) { m_averaging = averaging; }
    // When on, the caller keeps the results it loads only to write them in single precision:
    // an interface may then deliver tensor values that its reader holds as floats as floats
    // (WqDataPartTensorResult::GetFloatValues) instead of widening them. Not copied to clones.
    bool GetSinglePrecisionResults() const { return m_singlePrecision; }
    void SetSinglePrecisionResults(bool on) { m_singlePrecision = on; }
    int GetTypeId() const { return m_typeId; }
    void SetTypeId(int typeId) { m_typeId = typeId; }

private:
    int32_t m_typeId;
    bool m_averaging = true;
    bool m_singlePrecision = false;
    bool m_secondSetting = false;
    bool m_open = false;
};
