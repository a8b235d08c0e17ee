/*
 * Implements the request records that a database hands to a data interface, and the base
 * interface's default operations. The result and query records each hold one counted reference on
 * a geometry. Copying, assignment and destruction all go through SetGeometry to keep that
 * reference. The query record keeps its items in a C array grown with realloc and constructs each
 * new slot on growth. ResolveItems maps each item's part id and item id to positions in the held
 * geometry. Every base data operation answers false, and Close only clears the open flag.
 */
#include "LibUnstructGrid/reader/WqODataInterface.h"

#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <unordered_map>

// ---------------------------------------------------------------------------------------
// Result request record

WqFEMResultSpec::WqFEMResultSpec(const WqFEMResultSpec& other)
    : m_stateId(other.m_stateId),
      m_modelId(other.m_modelId),
      m_resultId(other.m_resultId),
      m_sectionId(other.m_sectionId),
      m_flag(other.m_flag)
{
    // The geometry pointer starts null from its member initializer, so this call only adds a
    // reference and releases nothing.
    SetGeometry(other.m_pGeometry);
}

WqFEMResultSpec& WqFEMResultSpec::operator=(const WqFEMResultSpec& other)
{
    m_stateId = other.m_stateId;
    m_modelId = other.m_modelId;
    m_resultId = other.m_resultId;
    m_sectionId = other.m_sectionId;
    m_flag = other.m_flag;
    // Self-assignment needs no guard: SetGeometry adds the new reference before releasing the old
    // one, so a geometry assigned to itself keeps its count.
    SetGeometry(other.m_pGeometry);
    return *this;
}

WqFEMResultSpec::~WqFEMResultSpec()
{
    // Drops the held reference, if there is one.
    SetGeometry(nullptr);
}

void WqFEMResultSpec::SetGeometry(WqDataFEMGeometry* geometry)
{
    // The new reference first, so that setting the held geometry again keeps it alive.
    if (geometry)
        geometry->AddRef();
    WqDataFEMGeometry* old = m_pGeometry;
    m_pGeometry = geometry;
    if (old)
        old->Release();
}

// ---------------------------------------------------------------------------------------
// Set request record

WqFEMSetSpec::~WqFEMSetSpec()
{
    // Removes every held geometry from index 0 on; the array's own policy decides what removal
    // does to each one.
    m_geometries.DeleteItemsFrom(0);
}

void WqFEMSetSpec::SetGeometries(WqDataFEMGeometry* const* geometries, int count)
{
    // The list is cleared before adding, so it ends up holding exactly the passed geometries in
    // their order. A count of 0 or less leaves it empty.
    m_geometries.DeleteItemsFrom(0);
    for (int i = 0; i < count; ++i)
        m_geometries.Add(geometries[i]);
}

// ---------------------------------------------------------------------------------------
// Query request record

WqFEMQuerySpec::WqFEMQuerySpec(const WqFEMQuerySpec& other)
{
    // Members start from their default initializers, with no geometry and no items. CopyFrom
    // relies on that when it sets the geometry and resizes the items.
    CopyFrom(other);
}

WqFEMQuerySpec& WqFEMQuerySpec::operator=(const WqFEMQuerySpec& other)
{
    // Copying onto itself is skipped.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

WqFEMQuerySpec::~WqFEMQuerySpec()
{
    // Releases the geometry reference and frees the item storage.
    SetGeometry(nullptr);
    SetNumItems(0);
}

void WqFEMQuerySpec::CopyFrom(const WqFEMQuerySpec& other)
{
    m_resultIds = other.m_resultIds;
    m_sectionId = other.m_sectionId;
    m_stateIds = other.m_stateIds;
    m_itemType = other.m_itemType;
    m_resultType = other.m_resultType;
    m_geometryId = other.m_geometryId;
    m_itemGrowStep = other.m_itemGrowStep;
    // The grow step is copied before the items, so the resize inside CopyItemsTo uses the source's
    // step.
    SetGeometry(other.m_pGeometry);
    other.CopyItemsTo(*this);
}

void WqFEMQuerySpec::SetGeometry(WqDataFEMGeometry* geometry)
{
    if (geometry)
        geometry->AddRef();
    WqDataFEMGeometry* old = m_pGeometry;
    m_pGeometry = geometry;
    if (old)
        old->Release();
}

// A negative count fails and changes nothing. Shrinking to a nonzero count only lowers m_itemCount
// and keeps the storage. Growing past capacity reallocates by the grow step; the automatic step is
// an eighth of the current count, clamped to 4..1024. The new capacity is never below the
// requested count. Example: 16 items, capacity 16, automatic step, request 17: the step 16/8 = 2
// is raised to 4, giving capacity 20.
bool WqFEMQuerySpec::SetNumItems(int count)
{
    if (count < 0)
        return false;
    if (count == 0) {
        std::free(m_pItems);
        m_pItems = nullptr;
        m_itemCount = m_itemCapacity = 0;
        return true;
    }
    if (count > m_itemCapacity) {
        int step = m_itemGrowStep;
        if (step <= 0) {
            step = m_itemCount / 8;
            if (step < 4)
                step = 4;
            if (step > 1024)
                step = 1024;
        }
        long long capacity = static_cast<long long>(m_itemCapacity) + step;
        if (capacity < count)
            capacity = count;
        // Bounds the byte size by INT_MAX so the int capacity and the size multiplication cannot
        // overflow. On this failure, or when realloc fails, the old items stay as they were.
        if (capacity > INT_MAX / static_cast<long long>(sizeof(WqFEMQueryItem)))
            return false;
        void* p = std::realloc(m_pItems, static_cast<size_t>(capacity) * sizeof(WqFEMQueryItem));
        if (!p)
            return false;
        m_pItems = static_cast<WqFEMQueryItem*>(p);
        m_itemCapacity = static_cast<int>(capacity);
    }
    // Only the slots between the old and the new count are value-constructed; when shrinking, the
    // loop does nothing.
    for (int i = m_itemCount; i < count; ++i)
        new (&m_pItems[i]) WqFEMQueryItem();
    m_itemCount = count;
    return true;
}

WqFEMQueryItem* WqFEMQuerySpec::GetItem(int index)
{
    // An index out of range gives null rather than touching the array.
    return index >= 0 && index < m_itemCount ? &m_pItems[index] : nullptr;
}

const WqFEMQueryItem* WqFEMQuerySpec::GetItem(int index) const
{
    return index >= 0 && index < m_itemCount ? &m_pItems[index] : nullptr;
}

bool WqFEMQuerySpec::AddItem(const WqFEMQueryItem& item)
{
    if (!SetNumItems(m_itemCount + 1))
        return false;
    // After the resize succeeds, the new slot is the last one.
    m_pItems[m_itemCount - 1] = item;
    return true;
}

void WqFEMQuerySpec::CopyItemsTo(WqFEMQuerySpec& other) const
{
    if (&other == this)
        return;
    // Emptying first brings the target to zero capacity, so the resize allocates the larger of the
    // step and the count; with the automatic step that is at least 4 slots.
    other.SetNumItems(0);
    // An empty source, or a resize that fails, leaves the target empty.
    if (m_itemCount == 0 || !other.SetNumItems(m_itemCount))
        return;
    for (int i = 0; i < m_itemCount; ++i)
        other.m_pItems[i] = m_pItems[i];
}

int WqFEMQuerySpec::GetNumComponents() const
{
    // Result type codes map as the switch shows; any other code gives -1.
    switch (m_resultType) {
    case 1: return 1;  // scalar
    case 2:            // vector
    case 3: return 3;  // displacement
    case 5: return 6;  // tensor
    default: return -1;
    }
}

// Items of type 1 resolve against part node ids, and types 2 to 4 against element ids. For any
// other type, only partIndex is updated. An item with partId >= 0 has its partIndex replaced by
// the geometry's lookup. An item with a bad part or item id is skipped and keeps its previous
// itemIndex. The answer is true whenever a geometry is held, however many items resolved.
bool WqFEMQuerySpec::ResolveItems()
{
    if (!m_pGeometry)
        return false;
    const bool nodeItems = m_itemType == 1;
    const bool elementItems = m_itemType >= 2 && m_itemType <= 4;
    // Per part touched, a map from item id to its first position: each part's ids are read
    // once, whatever the number of items.
    std::unordered_map<int, std::unordered_map<int, int>> positions;
    // A part's map is built on its first use. A part without matching ids gets an empty map, so
    // all of its items resolve to -1.
    auto positionsOf = [&](int partIndex, const WqDataFEMPart& part) -> const std::unordered_map<int, int>& {
        auto found = positions.find(partIndex);
        if (found != positions.end())
            return found->second;
        std::unordered_map<int, int>& map = positions[partIndex];
        const WqIntArray* ids = nullptr;
        int count = 0;
        // For nodes, the count comes from the node set and is clamped to the id array below, so a
        // shorter id array bounds the loop.
        if (nodeItems && part.GetNodes()) {
            ids = part.GetNodes()->GetIds();
            count = part.GetNodes()->GetNumNodes();
        } else if (elementItems && part.GetElements()) {
            ids = part.GetElements()->GetElementIds();
            count = ids ? ids->GetCount() : 0;
        }
        if (ids) {
            if (count > ids->GetCount())
                count = ids->GetCount();
            map.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                map.emplace((*ids)[i], i);  // the first position of an id wins
        }
        return map;
    };
    for (int i = 0; i < m_itemCount; ++i) {
        WqFEMQueryItem& item = m_pItems[i];
        if (item.partId >= 0)
            item.partIndex = m_pGeometry->FindPartIndex(item.partId);
        // A partIndex of -1 left by a failed FindPartIndex is caught here.
        if (item.partIndex < 0 || item.itemId < 0 || item.partIndex >= m_pGeometry->GetNumParts())
            continue;
        const WqDataFEMPart* part = m_pGeometry->GetPart(item.partIndex);
        if (!part || !(nodeItems || elementItems))
            continue;
        const std::unordered_map<int, int>& map = positionsOf(item.partIndex, *part);
        auto at = map.find(item.itemId);
        // An id not found in the part gives -1.
        item.itemIndex = at == map.end() ? -1 : at->second;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Interface base operations: a subclass overrides what it can deliver.

bool WqDataInterface::AppendFiles(const WqStringArray&, int, WqProgress*, WqError*)
{
    // The base cannot append files; an interface that can must override this.
    return false;
}

bool WqDataInterface::Close()
{
    // Only the open flag is cleared; an interface holding files overrides this to release them.
    m_open = false;
    return true;
}

bool WqDataInterface::GetGeometry(const WqFEMGeometrySpec&, WqDataFEMGeometry*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetSet(const WqFEMSetSpec&, WqDataSet*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetScalar(const WqFEMResultSpec&, WqDataScalarResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetVector(const WqFEMResultSpec&, WqDataVectorResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetDisplacement(const WqFEMResultSpec&, WqDataDisplacements*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetVisibility(const WqFEMResultSpec&, WqDataVisibilityResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetTensor(const WqFEMResultSpec&, WqDataTensorResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetElementResult(const WqFEMResultSpec&, WqDataElementResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::Query(const WqFEMQuerySpec&, WqDataValueCollection*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetTransformations(const WqFEMResultSpec&, WqDataTransformations*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetCutPlane(const WqCutPlaneParameters&, int, WqFeatureExtractionResultPtrArray*,
                                  WqCutPlaneGrid**, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetIsoSurface(const WqIsoSurfaceParameters&, int, WqFeatureExtractionResultPtrArray*,
                                    WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetIsoVolume(const WqIsoVolumeParameters&, int, WqFeatureExtractionResultPtrArray*,
                                   WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetCutSurface(const WqCutSurfaceParameters&, int, WqCutSurfaceResult*, WqProgress*, WqError*)
{
    return false;
}

bool WqDataInterface::GetParticleTrace(int, int, const WqParticleTraceParameters&, int, WqParticleTraceData*,
                                       WqProgress*, WqError*)
{
    return false;
}

// The base ignores every option.
void WqDataInterface::SetInterfaceOption(int) {}

// The base keeps no cache, so there is nothing to clear.
void WqDataInterface::ClearCache() {}
