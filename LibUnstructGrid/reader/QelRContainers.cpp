/*
 * Implements the containers the output-file reader fills: node groups, element groups, result,
 * displacement and visibility groups, sets and a collection of single data values. Each group owns
 * its buffers. A flag records whether a buffer came from std::malloc or new[], so FreeOwned
 * releases it the matching way. The Set functions take ownership and free the buffer they replace
 * unless it is the same one, and the Take functions hand a malloc buffer back to the caller.
 * Element groups keep a flat connectivity list indexed by per-element starts, plus polyhedron face
 * tables. ComputePolyhedronFaceLocalNodes turns these tables into local node bytes and offsets,
 * and RemoveElements rebuilds every table for the kept elements.
 */
#include "LibUnstructGrid/reader/QelRContainers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/reader/QelRElementTypes_p.h"
#include "platform/os/qpProcess.h"

namespace {

// Returns null for a non-positive count, for a byte size beyond SIZE_MAX, or when the allocation
// fails. Elements of a plain type start uninitialized, so callers fill or copy them at once.
template <class T>
T* NewArray(int64_t n)
{
    if (n <= 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T))
        return nullptr;
    T* p = new (std::nothrow) T[static_cast<size_t>(n)];
    // The containers fill their arrays whole right away: huge pages make that cheaper.
    qplatform::adviseHugePages(p, static_cast<size_t>(n) * sizeof(T));
    return p;
}

// A bytewise copy, so only for trivially copyable types. A null source or non-positive count gives
// null.
template <class T>
T* CopyArray(const T* source, int64_t n)
{
    if (!source || n <= 0)
        return nullptr;
    T* p = NewArray<T>(n);
    if (p)
        std::memcpy(static_cast<void*>(p), static_cast<const void*>(source), static_cast<size_t>(n) * sizeof(T));
    return p;
}

// Frees a buffer a container owns: from std::malloc or from new[].
template <class T>
void FreeOwned(T* buffer, bool fromMalloc)
{
    // Releasing memory with the wrong call is undefined, so the ownership flag chooses between
    // std::free and delete[].
    if (fromMalloc)
        std::free(buffer);
    else
        delete[] buffer;
}

// The list takes the item on success. A negative index means the item has already been deleted and
// the caller must not touch it.
template <class List, class Item>
int AppendOwned(List& list, Item* item)
{
    const int index = list.Add(item);
    if (index < 0)
        delete item;
    return index;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool QelROptionalIntArray::Set(const WqIntArray* array)
{
    // Setting the held array again does nothing. Null drops the held copy. An empty source gives
    // an empty copy, not null.
    if (array == m_array)
        return true;
    WqIntArray* copy = nullptr;
    if (array) {
        copy = new (std::nothrow) WqIntArray;
        // On failure the held array is cleared too, so the object never keeps a stale list after a
        // failed Set.
        if (!copy) {
            Clear();
            return false;
        }
        if (array->GetCount() > 0 && !copy->SetValues(array->GetData(), array->GetCount())) {
            delete copy;
            Clear();
            return false;
        }
    }
    delete m_array;
    m_array = copy;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool QelRStateInfo::SetGeometryIds(const WqIntArray* geometryIds_, const WqIntArray* instanceIds_)
{
    // Both lists must be given and be of equal length. Otherwise both are cleared and the result
    // is true only if both were null (a plain reset). For example, three geometry ids with two
    // instance ids give false.
    if (!geometryIds_ || !instanceIds_ || geometryIds_->GetCount() != instanceIds_->GetCount()) {
        geometryIds.Clear();
        geometryInstanceIds.Clear();
        return !geometryIds_ && !instanceIds_;
    }
    // If either copy fails, both lists are dropped, so the geometry and instance lists always stay
    // paired.
    if (!geometryIds.Set(geometryIds_) || !geometryInstanceIds.Set(instanceIds_)) {
        geometryIds.Clear();
        geometryInstanceIds.Clear();
        return false;
    }
    return true;
}

bool QelRStateInfo::GetGeometryIds(WqIntArray& geometryIds_, WqIntArray& instanceIds_) const
{
    // Without lists the outputs are left untouched.
    if (!HasGeometryLists())
        return false;
    geometryIds_ = *geometryIds.Get();
    instanceIds_ = *geometryInstanceIds.Get();
    return true;
}

bool QelRStateInfo::HasGeometry(int geometryId, int instanceId) const
{
    // A state without geometry lists counts as containing every geometry.
    if (!HasGeometryLists())
        return true;
    const WqIntArray& g = *geometryIds.Get();
    const WqIntArray& i = *geometryInstanceIds.Get();
    const int n = std::min(g.GetCount(), i.GetCount());
    for (int k = 0; k < n; ++k)
        if (g[k] == geometryId && i[k] == instanceId)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

void QelRResultInfo::AddProperty(const WqString& key, const WqString& value)
{
    try {
        // A failed allocation is swallowed and the property is simply not added.
        sectionNames.emplace(key, value);
    } catch (const std::bad_alloc&) {
    }
}

WqString QelRResultInfo::GetProperty(const WqString& key) const
{
    auto it = sectionNames.find(key);
    // An unknown key gives an empty text.
    return it == sectionNames.end() ? WqString(L"") : it->second;
}

void QelRResultInfo::GetPropertyKeys(std::vector<WqString>& keys) const
{
    keys.clear();
    // Keys come in the container's iteration order; the output list is cleared first.
    for (const auto& entry : sectionNames)
        keys.push_back(entry.first);
}

int QelRResultInfo::GetVectorsPerItem() const
{
    // A vector or displacement result with 4 or 6 components holds two vectors per item. A result
    // of type none counts each component as a vector, so 3 components give 3; every other case
    // gives 1.
    if ((resultType == QELR_RESTYPE_VECTOR || resultType == QELR_RESTYPE_DISPLACEMENT) &&
        (componentCount == 4 || componentCount == 6))
        return 2;
    if (resultType == QELR_RESTYPE_NONE)
        return componentCount;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Node groups

QelRNodeGroup::QelRNodeGroup(const QelRNodeGroup& other)
{
    *this = other;
}

QelRNodeGroup& QelRNodeGroup::operator=(const QelRNodeGroup& other)
{
    // The guard is needed because Free would destroy the source before it is copied.
    if (this == &other)
        return *this;
    Free();
    if (other.m_count > 0 && other.m_coordinates) {
        // Copies are always new[]-owned, even when the source came from malloc: Free has already
        // reset the flag.
        m_coordinates = CopyArray(other.m_coordinates, 3 * static_cast<int64_t>(other.m_count));
        // A failed copy leaves an empty group (count 0) without reporting an error.
        if (!m_coordinates)
            return *this;
        if (other.m_ids) {
            m_ids = CopyArray(other.m_ids, other.m_count);
            if (!m_ids) {
                Free();
                return *this;
            }
        }
        m_count = other.m_count;
    }
    return *this;
}

bool QelRNodeGroup::Allocate(int count, bool withIds)
{
    Free();
    // The old content is freed even when the count is rejected. A count of 0 succeeds with no
    // buffers.
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    m_coordinates = NewArray<double>(3 * static_cast<int64_t>(count));
    if (!m_coordinates)
        return false;
    // Coordinates and ids start at zero.
    std::fill(m_coordinates, m_coordinates + 3 * static_cast<size_t>(count), 0.0);
    if (withIds) {
        m_ids = NewArray<int>(count);
        if (!m_ids) {
            Free();
            return false;
        }
        std::fill(m_ids, m_ids + count, 0);
    }
    m_count = count;
    return true;
}

void QelRNodeGroup::Free()
{
    delete[] m_ids;
    // Ids are always new[]-owned; only the coordinates can come from malloc.
    FreeOwned(m_coordinates, m_coordinatesFromMalloc);
    m_ids = nullptr;
    m_coordinates = nullptr;
    m_coordinatesFromMalloc = false;
    m_count = 0;
}

void QelRNodeGroup::SetCoordinates(int node, double x, double y, double z)
{
    // Out-of-range nodes are ignored silently.
    if (node < 0 || node >= m_count)
        return;
    double* p = m_coordinates + 3 * static_cast<size_t>(node);
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void QelRNodeGroup::SetData(double* coordinates, int count)
{
    // Takes ownership of coordinates as a new[] buffer. The held buffer is kept if it is the same
    // one.
    if (coordinates != m_coordinates)
        FreeOwned(m_coordinates, m_coordinatesFromMalloc);
    // Ids survive only when the node count stays the same.
    if (count != m_count) {
        delete[] m_ids;  // the ids no longer fit the nodes
        m_ids = nullptr;
    }
    m_coordinates = coordinates;
    m_coordinatesFromMalloc = false;
    // A null buffer or non-positive count leaves the group empty, whatever count is passed.
    m_count = coordinates && count > 0 ? count : 0;
}

void QelRNodeGroup::SetMallocData(double* coordinates, int count)
{
    // SetData must run first: it frees the old buffer under the old flag, and only then is the
    // flag set for the new one.
    SetData(coordinates, count);
    m_coordinatesFromMalloc = coordinates != nullptr;
}

void QelRNodeGroup::SetIds(int* ids)
{
    // The ids must be a new[] array of m_count entries; null drops them.
    if (ids != m_ids)
        delete[] m_ids;
    m_ids = ids;
}

bool QelRNodeGroup::SetSequentialIds(int start)
{
    int* ids = nullptr;
    if (m_count > 0) {
        // The last id must fit in int. Start INT_MAX - 1 with three nodes would need INT_MAX + 1,
        // so the call fails and the old ids stay. An empty group drops its ids and succeeds.
        if (static_cast<int64_t>(start) + m_count - 1 > INT_MAX)
            return false;
        ids = NewArray<int>(m_count);
        if (!ids)
            return false;
        for (int i = 0; i < m_count; ++i)
            ids[i] = start + i;
    }
    SetIds(ids);
    return true;
}

// The caller receives a new[] buffer (or null) and owns it, and the group is emptied. A malloc
// buffer is copied first; if that copy fails the group is left untouched and null is returned.
double* QelRNodeGroup::ReleaseData()
{
    double* p = m_coordinates;
    if (m_coordinatesFromMalloc && p) {
        // The caller frees with delete[]: hand it a copy from new[].
        p = CopyArray(m_coordinates, 3 * static_cast<int64_t>(m_count));
        if (!p)
            return nullptr;
        std::free(m_coordinates);
    }
    m_coordinates = nullptr;
    m_coordinatesFromMalloc = false;
    delete[] m_ids;
    m_ids = nullptr;
    m_count = 0;
    return p;
}

double* QelRNodeGroup::TakeMallocData()
{
    // Only a malloc buffer is handed over, and the caller frees it with std::free. Otherwise the
    // group is unchanged and null is returned.
    if (!m_coordinatesFromMalloc)
        return nullptr;
    double* p = m_coordinates;
    m_coordinates = nullptr;
    m_coordinatesFromMalloc = false;
    delete[] m_ids;
    m_ids = nullptr;
    m_count = 0;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Element groups

QelRElementGroup::QelRElementGroup(const QelRElementGroup& other)
{
    CopyFrom(other);
}

QelRElementGroup& QelRElementGroup::operator=(const QelRElementGroup& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Releases the arrays and resets the counts, but leaves the vectors and the group settings alone.
void QelRElementGroup::FreeArrays()
{
    delete[] m_elementIds;
    delete[] m_elementTypes;
    FreeOwned(m_connectivity, m_connectivityFromMalloc);
    delete[] m_elementStarts;
    m_elementIds = nullptr;
    m_elementTypes = nullptr;
    m_connectivity = nullptr;
    m_connectivityFromMalloc = false;
    m_elementStarts = nullptr;
    // Deletes all three slots, so slots beyond m_userPropertyListCount are cleared as well.
    for (WqIntArray*& list : m_userPropertyLists) {
        delete list;
        list = nullptr;
    }
    m_userPropertyListCount = 0;
    m_elementCount = 0;
    m_connectivityCount = 0;
}

// Keeps nodeGroupIndex and the other settings; Reset also restores those.
void QelRElementGroup::Free()
{
    FreeArrays();
    partIds.clear();
    m_unsupportedFaceCounts.clear();
    m_unsupportedFaceData.clear();
    m_polyhedronCount = 0;
    m_elementPolyhedron.clear();
    m_polyhedronFaceCounts.clear();
    m_faceNodeCounts.clear();
    m_faceNodes.clear();
    m_polyhedronFaceLocalNodes.clear();
    m_polyhedronFirstFace.clear();
    m_polyhedronFirstFaceNode.clear();
    m_polyhedronFaceNodeTotal.clear();
    m_elementNodeBase.clear();
    m_elementFaceBase.clear();
}

void QelRElementGroup::Reset()
{
    Free();
    nodeGroupIndex = -1;
    mergeCoincidentNodes = false;
    connectivityHoldsNodeIds = false;
    elementType = QELR_UNKNOWN_ELEMENT_TYPE;
}

void QelRElementGroup::CopyFrom(const QelRElementGroup& other)
{
    // The settings are copied even when the source has no elements.
    Free();
    nodeGroupIndex = other.nodeGroupIndex;
    mergeCoincidentNodes = other.mergeCoincidentNodes;
    connectivityHoldsNodeIds = other.connectivityHoldsNodeIds;
    elementType = other.elementType;
    if (other.m_elementCount <= 0)
        return;
    try {
        const int n = other.m_elementCount;
        bool ok = true;
        // The ok && chain stops at the first failure, so no further arrays are allocated once one
        // copy has failed.
        if (other.m_elementStarts)
            ok = ok && (m_elementStarts = CopyArray(other.m_elementStarts, n)) != nullptr;
        if (other.m_elementIds)
            ok = ok && (m_elementIds = CopyArray(other.m_elementIds, n)) != nullptr;
        if (other.m_elementTypes)
            ok = ok && (m_elementTypes = CopyArray(other.m_elementTypes, n)) != nullptr;
        if (other.m_connectivity && other.m_connectivityCount > 0)
            ok = ok && (m_connectivity = CopyArray(other.m_connectivity, other.m_connectivityCount)) != nullptr;
        for (int j = 0; ok && j < other.m_userPropertyListCount; ++j) {
            if (!other.m_userPropertyLists[j])
                continue;
            m_userPropertyLists[j] = new (std::nothrow) WqIntArray(*other.m_userPropertyLists[j]);
            ok = m_userPropertyLists[j] != nullptr;
        }
        // Any failure frees the partial copies, leaving the settings but no elements.
        if (!ok) {
            Free();
            return;
        }
        // Counts are set only after every array exists, so they never describe arrays that were
        // not copied.
        m_userPropertyListCount = other.m_userPropertyListCount;
        m_elementCount = n;
        m_connectivityCount = other.m_connectivityCount;
        partIds = other.partIds;
        m_polyhedronCount = other.m_polyhedronCount;
        m_elementPolyhedron = other.m_elementPolyhedron;
        m_polyhedronFaceCounts = other.m_polyhedronFaceCounts;
        m_faceNodeCounts = other.m_faceNodeCounts;
        m_faceNodes = other.m_faceNodes;
        m_polyhedronFaceLocalNodes = other.m_polyhedronFaceLocalNodes;
        m_polyhedronFaceNodeTotal = other.m_polyhedronFaceNodeTotal;
        // The face offsets go with the numbered faces: without them a copy's polyhedra
        // could not be read.
        m_polyhedronFirstFace = other.m_polyhedronFirstFace;
        m_polyhedronFirstFaceNode = other.m_polyhedronFirstFaceNode;
    } catch (const std::bad_alloc&) {
        Free();
    }
}

bool QelRElementGroup::Allocate(int elementCount, int connectivityCount, int userPropertyListCount, bool withIds,
                                bool withTypes)
{
    Free();
    // At most three user property lists, matching the fixed slots. A rejected call still empties
    // the group.
    if (elementCount < 0 || connectivityCount < 0 || userPropertyListCount < 0 || userPropertyListCount > 3)
        return false;
    bool ok = true;
    if (elementCount > 0) {
        ok = (m_elementStarts = NewArray<int>(elementCount)) != nullptr;
        // Starts and ids start at zero, and types start as the unknown type.
        if (ok)
            std::fill(m_elementStarts, m_elementStarts + elementCount, 0);
        if (ok && withIds) {
            ok = (m_elementIds = NewArray<int>(elementCount)) != nullptr;
            if (ok)
                std::fill(m_elementIds, m_elementIds + elementCount, 0);
        }
        if (ok && withTypes) {
            ok = (m_elementTypes = NewArray<int>(elementCount)) != nullptr;
            if (ok)
                std::fill(m_elementTypes, m_elementTypes + elementCount, QELR_UNKNOWN_ELEMENT_TYPE);
        }
        for (int j = 0; ok && j < userPropertyListCount; ++j) {
            m_userPropertyLists[j] = new (std::nothrow) WqIntArray;
            ok = m_userPropertyLists[j] && m_userPropertyLists[j]->Alloc(elementCount, -1, true);
        }
    }
    if (ok && connectivityCount > 0) {
        ok = (m_connectivity = NewArray<int>(connectivityCount)) != nullptr;
        if (ok)
            std::fill(m_connectivity, m_connectivity + connectivityCount, 0);
    }
    if (!ok) {
        Free();
        return false;
    }
    // Without elements no lists are allocated, so their count is kept at 0.
    m_userPropertyListCount = elementCount > 0 ? userPropertyListCount : 0;
    m_elementCount = elementCount;
    m_connectivityCount = connectivityCount;
    return true;
}

void QelRElementGroup::SetConnectivity(int* connectivity, int count)
{
    // Takes ownership of a new[] buffer; the same pattern as QelRNodeGroup::SetData.
    if (connectivity != m_connectivity)
        FreeOwned(m_connectivity, m_connectivityFromMalloc);
    m_connectivity = connectivity;
    m_connectivityFromMalloc = false;
    m_connectivityCount = connectivity && count > 0 ? count : 0;
}

void QelRElementGroup::SetMallocConnectivity(int* connectivity, int count)
{
    // The old buffer is freed under the old flag before the new flag is set.
    SetConnectivity(connectivity, count);
    m_connectivityFromMalloc = connectivity != nullptr;
}

int* QelRElementGroup::TakeMallocConnectivity()
{
    // Only a malloc buffer is handed over, and the caller frees it with std::free.
    if (!m_connectivityFromMalloc)
        return nullptr;
    int* p = m_connectivity;
    m_connectivity = nullptr;
    m_connectivityFromMalloc = false;
    m_connectivityCount = 0;
    return p;
}

void QelRElementGroup::SetElementStarts(int* starts, int elementCount)
{
    if (starts != m_elementStarts)
        delete[] m_elementStarts;
    m_elementStarts = starts;
    // The starts array defines the element count: null or a non-positive count gives 0 elements.
    m_elementCount = starts && elementCount > 0 ? elementCount : 0;
}

void QelRElementGroup::SetElementIds(int* ids)
{
    // The array must be new[] and at least m_elementCount long, since other methods index it by
    // element.
    if (ids != m_elementIds)
        delete[] m_elementIds;
    m_elementIds = ids;
}

void QelRElementGroup::SetElementTypes(int* types)
{
    // Same rules as SetElementIds.
    if (types != m_elementTypes)
        delete[] m_elementTypes;
    m_elementTypes = types;
}

bool QelRElementGroup::SetUnsupportedFaceData(const std::vector<int>& faceCounts, const std::vector<int>& data)
{
    // On failure both lists are cleared, never just one.
    try {
        m_unsupportedFaceCounts = faceCounts;
        m_unsupportedFaceData = data;
    } catch (const std::bad_alloc&) {
        m_unsupportedFaceCounts.clear();
        m_unsupportedFaceData.clear();
        return false;
    }
    return true;
}

int QelRElementGroup::GetElementSpan(int element) const
{
    // There is no bounds check: element must be in range and the starts must be set. With starts
    // {0, 4, 12} and 20 connectivity entries the spans are 4, 8 and 8, since the last element runs
    // to the end.
    const int start = m_elementStarts[element];
    const int end = element + 1 < m_elementCount ? m_elementStarts[element + 1] : m_connectivityCount;
    return end - start;
}

int QelRElementGroup::GetNumElementNodes(int element) const
{
    const int type = GetElementType(element);
    // Polyhedra and unknown types have no fixed node count, so their span is used, with a negative
    // span read as 0.
    if (type == QELR_POLYHEDRON_ELEMENT_TYPE || type == QELR_UNKNOWN_ELEMENT_TYPE)
        return std::max(0, GetElementSpan(element));
    return QelRTypeNodeCount(type);
}

int QelRElementGroup::GetNumElementFaces(int element) const
{
    const int type = GetElementType(element);
    if (type == QELR_POLYHEDRON_ELEMENT_TYPE) {
        // An element without a valid polyhedron entry reports no faces.
        if (static_cast<size_t>(element) >= m_elementPolyhedron.size())
            return 0;
        const int p = m_elementPolyhedron[static_cast<size_t>(element)];
        if (p < 0 || static_cast<size_t>(p) >= m_polyhedronFaceCounts.size())
            return 0;
        return m_polyhedronFaceCounts[static_cast<size_t>(p)];
    }
    return QelRTypeFaceCount(type);
}

bool QelRElementGroup::AllocatePolyhedronData(int count)
{
    // Also clears the derived tables. The element map is sized to the current element count, so
    // the elements must be set before this call.
    m_polyhedronCount = count;
    m_elementPolyhedron.clear();
    m_polyhedronFaceCounts.clear();
    m_faceNodeCounts.clear();
    m_faceNodes.clear();
    m_polyhedronFaceLocalNodes.clear();
    m_polyhedronFirstFace.clear();
    m_polyhedronFirstFaceNode.clear();
    m_polyhedronFaceNodeTotal.clear();
    if (count > 0) {
        try {
            m_elementPolyhedron.assign(static_cast<size_t>(m_elementCount), -1);
            m_polyhedronFaceCounts.assign(static_cast<size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            m_elementPolyhedron.clear();
            m_polyhedronFaceCounts.clear();
            m_polyhedronCount = 0;
            return false;
        }
    }
    return true;
}

const std::vector<uint8_t>& QelRElementGroup::GetPolyhedronFaceLocalNodes() const
{
    // Valid only after ComputePolyhedronFaceLocalNodes has succeeded.
    GZN_ASSERT(m_polyhedronFaceLocalNodes.size() > 0);
    return m_polyhedronFaceLocalNodes;
}

bool QelRElementGroup::ComputePolyhedronFaceLocalNodes()
{
    // Turns each face node into its index among the element's own nodes. Faces are consumed in
    // element order through the running positions f and k, so the face tables must list the
    // polyhedra in the order their elements appear. Results are built in locals and swapped in
    // only at the end, so a failure leaves the group unchanged.
    const size_t polyCount = m_polyhedronCount > 0 ? static_cast<size_t>(m_polyhedronCount) : 0;
    std::vector<uint8_t> localNodes;
    std::vector<uint16_t> totals;
    std::vector<int> firstFace;
    std::vector<int> firstFaceNode;
    try {
        totals.assign(polyCount, 0);
        localNodes.assign(m_faceNodes.size(), 0);
        std::unordered_map<int, int> local;
        local.reserve(2 * QELR_MAX_POLYHEDRON_NODES);
        std::vector<int64_t> polyFaceNodes(polyCount, 0);
        size_t f = 0;
        size_t k = 0;
        const size_t elementLimit = std::min(m_elementPolyhedron.size(), static_cast<size_t>(m_elementCount));
        for (size_t e = 0; e < elementLimit; ++e) {
            const int p = m_elementPolyhedron[e];
            // -1 marks an element that is not a polyhedron; any other negative number is invalid.
            if (p == -1)
                continue;
            if (p < 0 || static_cast<size_t>(p) >= polyCount || static_cast<size_t>(p) >= m_polyhedronFaceCounts.size() ||
                !m_elementStarts)
                return false;
            const int start = m_elementStarts[e];
            const int span = GetElementSpan(static_cast<int>(e));
            if (start < 0 || span < 0 || static_cast<int64_t>(start) + span > m_connectivityCount)
                return false;
            local.clear();
            for (int j = 0; j < span; ++j) {
                const int node = m_connectivity[start + j];
                // Local indices follow first appearance: connectivity {10, 12, 10, 15} gives 10 ->
                // 0, 12 -> 1 and 15 -> 2.
                if (local.count(node))
                    continue;
                // An element with more distinct nodes than the limit fails the whole computation.
                if (static_cast<int>(local.size()) >= QELR_MAX_POLYHEDRON_NODES)
                    return false;
                local.emplace(node, static_cast<int>(local.size()));
            }
            int64_t total = 0;
            for (int face = 0; face < m_polyhedronFaceCounts[static_cast<size_t>(p)]; ++face, ++f) {
                if (f >= m_faceNodeCounts.size())
                    return false;
                for (int n = 0; n < m_faceNodeCounts[f]; ++n, ++k) {
                    if (k >= m_faceNodes.size())
                        return false;
                    auto it = local.find(m_faceNodes[k]);
                    // A face node that is not among the element's nodes fails the computation.
                    if (it == local.end())
                        return false;
                    localNodes[k] = static_cast<uint8_t>(it->second);
                }
                total += m_faceNodeCounts[f];
            }
            totals[static_cast<size_t>(p)] = static_cast<uint16_t>(total);
            polyFaceNodes[static_cast<size_t>(p)] = total;
        }
        // These are prefix sums over polyhedra. Face counts {4, 5, 6} with face-node totals {12,
        // 20, 24} give first faces {0, 4, 9} and first face nodes {0, 12, 32}. A polyhedron that
        // no element references adds no face nodes.
        firstFace.assign(polyCount, 0);
        firstFaceNode.assign(polyCount, 0);
        int64_t faceSum = 0;
        int64_t nodeSum = 0;
        for (size_t j = 0; j < polyCount; ++j) {
            firstFace[j] = static_cast<int>(faceSum);
            firstFaceNode[j] = static_cast<int>(nodeSum);
            faceSum += j < m_polyhedronFaceCounts.size() ? m_polyhedronFaceCounts[j] : 0;
            nodeSum += polyFaceNodes[j];
            if (faceSum > INT_MAX || nodeSum > INT_MAX)
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The new tables are committed only now. After this the global face nodes are gone; only the
    // local bytes remain.
    m_polyhedronFaceNodeTotal.swap(totals);
    m_polyhedronFaceLocalNodes.swap(localNodes);
    m_polyhedronFirstFace.swap(firstFace);
    m_polyhedronFirstFaceNode.swap(firstFaceNode);
    m_faceNodes.clear();
    m_faceNodes.shrink_to_fit();
    return true;
}

bool QelRElementGroup::ComputeElementBases(bool keep)
{
    // These are prefix sums of node and face counts per element. Node counts 4, 8 and 6 give node
    // bases 0, 4 and 12. With keep false only the overflow is checked.
    m_elementNodeBase.clear();
    m_elementFaceBase.clear();
    // An empty group succeeds with empty bases.
    if (m_elementCount <= 0)
        return true;
    if (!m_elementStarts)
        return false;
    if (keep) {
        try {
            m_elementNodeBase.resize(static_cast<size_t>(m_elementCount));
            m_elementFaceBase.resize(static_cast<size_t>(m_elementCount));
        } catch (const std::bad_alloc&) {
            m_elementNodeBase.clear();
            m_elementFaceBase.clear();
            return false;
        }
    }
    int64_t nodeTotal = 0;
    int64_t faceTotal = 0;
    size_t unsupported = 0;
    for (int e = 0; e < m_elementCount; ++e) {
        if (keep) {
            m_elementNodeBase[static_cast<size_t>(e)] = static_cast<int>(nodeTotal);
            m_elementFaceBase[static_cast<size_t>(e)] = static_cast<int>(faceTotal);
        }
        const int type = GetElementType(e);
        nodeTotal += GetNumElementNodes(e);
        faceTotal += GetNumElementFaces(e);
        // Each unknown-type element takes the next entry of the unsupported face counts, in
        // element order. Elements past the end of that list add no faces.
        if (type == QELR_UNKNOWN_ELEMENT_TYPE && !m_unsupportedFaceCounts.empty()) {
            if (unsupported < m_unsupportedFaceCounts.size())
                faceTotal += std::max(0, m_unsupportedFaceCounts[unsupported]);
            ++unsupported;
        }
        // An overflow clears the bases, so they are either complete or absent.
        if (nodeTotal > INT_MAX || faceTotal > INT_MAX) {
            m_elementNodeBase.clear();
            m_elementFaceBase.clear();
            return false;
        }
    }
    return true;
}

bool QelRElementGroup::RemoveElements(const int* mask)
{
    // A non-zero mask entry removes its element. A null mask fails; an empty group succeeds
    // unchanged.
    if (!mask || m_elementCount <= 0)
        return mask != nullptr;
    int keep = 0;
    for (int e = 0; e < m_elementCount; ++e)
        if (mask[e] == 0)
            ++keep;
    if (keep == 0) {
        // Removing every element also resets the settings, such as nodeGroupIndex.
        Reset();
        return true;
    }
    if (keep == m_elementCount)
        return true;
    if (!m_elementStarts)
        return false;
    // Positions of each element's type-21 data and polyhedron faces in the source lists.
    try {
        int64_t connectivityKept = 0;
        for (int e = 0; e < m_elementCount; ++e) {
            if (mask[e] != 0)
                continue;
            const int start = m_elementStarts[e];
            const int span = GetElementSpan(e);
            // A fixed-type element keeps only its type's node count, even if its span is longer.
            const int count = GetElementType(e) == QELR_POLYHEDRON_ELEMENT_TYPE || GetElementType(e) == QELR_UNKNOWN_ELEMENT_TYPE
                                  ? span
                                  : QelRTypeNodeCount(GetElementType(e));
            if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > m_connectivityCount)
                return false;
            connectivityKept += count;
        }
        if (connectivityKept > INT_MAX)
            return false;
        // The new content is built in a temporary group. Any early return leaves this group
        // unchanged, and kept frees what it allocated.
        QelRElementGroup kept;
        if (!kept.Allocate(keep, static_cast<int>(connectivityKept), m_userPropertyListCount, m_elementIds != nullptr,
                           m_elementTypes != nullptr))
            return false;
        kept.nodeGroupIndex = nodeGroupIndex;
        kept.mergeCoincidentNodes = mergeCoincidentNodes;
        kept.connectivityHoldsNodeIds = connectivityHoldsNodeIds;
        kept.elementType = elementType;
        // Polyhedra are rebuilt only when the element map covers every element.
        const bool withPolyhedra = m_polyhedronCount > 0 && m_elementPolyhedron.size() >= static_cast<size_t>(m_elementCount);
        int keptPolyhedra = 0;
        if (withPolyhedra) {
            for (int e = 0; e < m_elementCount; ++e)
                if (mask[e] == 0 && m_elementPolyhedron[static_cast<size_t>(e)] >= 0)
                    ++keptPolyhedra;
            if (!kept.AllocatePolyhedronData(keptPolyhedra))
                return false;
            if (keptPolyhedra == 0)
                kept.m_polyhedronCount = 0;
        }
        // Per polyhedron its first face and first face node in the source lists.
        std::vector<int64_t> srcFirstFace;
        std::vector<int64_t> srcFirstNode;
        if (withPolyhedra) {
            // The elements are walked in the same order as in ComputePolyhedronFaceLocalNodes,
            // recording where each polyhedron's faces and face nodes begin in the source lists.
            srcFirstFace.assign(static_cast<size_t>(m_polyhedronCount) + 1, 0);
            srcFirstNode.assign(static_cast<size_t>(m_polyhedronCount) + 1, 0);
            int64_t face = 0;
            int64_t node = 0;
            for (int e = 0; e < m_elementCount; ++e) {
                const int p = m_elementPolyhedron[static_cast<size_t>(e)];
                if (p < 0)
                    continue;
                if (p >= m_polyhedronCount || static_cast<size_t>(p) >= m_polyhedronFaceCounts.size())
                    return false;
                srcFirstFace[static_cast<size_t>(p)] = face;
                srcFirstNode[static_cast<size_t>(p)] = node;
                for (int j = 0; j < m_polyhedronFaceCounts[static_cast<size_t>(p)]; ++j, ++face) {
                    if (static_cast<size_t>(face) >= m_faceNodeCounts.size())
                        return false;
                    node += m_faceNodeCounts[static_cast<size_t>(face)];
                }
            }
            // Once ComputePolyhedronFaceLocalNodes has emptied m_faceNodes, this check fails for
            // any polyhedron with face nodes. Removal with polyhedra therefore has to run before
            // that computation.
            if (static_cast<size_t>(node) > m_faceNodes.size())
                return false;
        }
        int position = 0;
        int target = 0;
        int newPolyhedron = 0;
        size_t unsupportedIndex = 0;
        size_t unsupportedDataPos = 0;
        std::vector<int> keptUnsupportedCounts;
        std::vector<int> keptUnsupportedData;
        for (int e = 0; e < m_elementCount; ++e) {
            const int type = GetElementType(e);
            int unsupportedCount = 0;
            if (type == QELR_UNKNOWN_ELEMENT_TYPE && !m_unsupportedFaceCounts.empty()) {
                unsupportedCount = unsupportedIndex < m_unsupportedFaceCounts.size()
                                       ? std::max(0, m_unsupportedFaceCounts[unsupportedIndex])
                                       : 0;
                ++unsupportedIndex;
            }
            // The unsupported data position advances for every element, removed or not, so each
            // kept element reads its own slice.
            const size_t dataPos = unsupportedDataPos;
            unsupportedDataPos += static_cast<size_t>(unsupportedCount);
            if (mask[e] != 0)
                continue;
            const int start = m_elementStarts[e];
            const int count = type == QELR_POLYHEDRON_ELEMENT_TYPE || type == QELR_UNKNOWN_ELEMENT_TYPE
                                  ? GetElementSpan(e)
                                  : QelRTypeNodeCount(type);
            if (m_elementIds)
                kept.m_elementIds[target] = m_elementIds[e];
            if (m_elementTypes)
                kept.m_elementTypes[target] = type;
            if (static_cast<size_t>(e) < partIds.size())
                kept.partIds.push_back(partIds[static_cast<size_t>(e)]);
            for (int j = 0; j < m_userPropertyListCount; ++j)
                if (m_userPropertyLists[j] && kept.m_userPropertyLists[j])
                    (*kept.m_userPropertyLists[j])[target] = (*m_userPropertyLists[j])[e];
            // Kept connectivity is compacted: kept elements with 4 and 8 nodes get starts 0 and 4.
            kept.m_elementStarts[target] = position;
            if (count > 0)
                std::memcpy(kept.m_connectivity + position, m_connectivity + start, sizeof(int) * static_cast<size_t>(count));
            position += count;
            if (withPolyhedra && keptPolyhedra > 0 && m_elementPolyhedron[static_cast<size_t>(e)] >= 0) {
                const int p = m_elementPolyhedron[static_cast<size_t>(e)];
                const int faces = m_polyhedronFaceCounts[static_cast<size_t>(p)];
                // Kept polyhedra are renumbered densely in element order.
                kept.m_elementPolyhedron[static_cast<size_t>(target)] = newPolyhedron;
                kept.m_polyhedronFaceCounts[static_cast<size_t>(newPolyhedron)] = static_cast<uint8_t>(faces);
                int64_t node = srcFirstNode[static_cast<size_t>(p)];
                for (int j = 0; j < faces; ++j) {
                    const uint8_t n = m_faceNodeCounts[static_cast<size_t>(srcFirstFace[static_cast<size_t>(p)] + j)];
                    kept.m_faceNodeCounts.push_back(n);
                    for (int q = 0; q < n; ++q)
                        kept.m_faceNodes.push_back(m_faceNodes[static_cast<size_t>(node + q)]);
                    node += n;
                }
                ++newPolyhedron;
            }
            if (type == QELR_UNKNOWN_ELEMENT_TYPE && !m_unsupportedFaceCounts.empty()) {
                keptUnsupportedCounts.push_back(unsupportedCount);
                for (int j = 0; j < unsupportedCount && dataPos + static_cast<size_t>(j) < m_unsupportedFaceData.size(); ++j)
                    keptUnsupportedData.push_back(m_unsupportedFaceData[dataPos + static_cast<size_t>(j)]);
            }
            ++target;
        }
        kept.m_unsupportedFaceCounts.swap(keptUnsupportedCounts);
        kept.m_unsupportedFaceData.swap(keptUnsupportedData);
        // Take the new content over (the arrays by swapping, so the old ones die with kept).
        std::swap(m_elementIds, kept.m_elementIds);
        std::swap(m_elementTypes, kept.m_elementTypes);
        std::swap(m_connectivity, kept.m_connectivity);
        std::swap(m_connectivityFromMalloc, kept.m_connectivityFromMalloc);
        std::swap(m_elementStarts, kept.m_elementStarts);
        for (int j = 0; j < 3; ++j)
            std::swap(m_userPropertyLists[j], kept.m_userPropertyLists[j]);
        std::swap(m_userPropertyListCount, kept.m_userPropertyListCount);
        std::swap(m_elementCount, kept.m_elementCount);
        std::swap(m_connectivityCount, kept.m_connectivityCount);
        partIds.swap(kept.partIds);
        m_unsupportedFaceCounts.swap(kept.m_unsupportedFaceCounts);
        m_unsupportedFaceData.swap(kept.m_unsupportedFaceData);
        // Without rebuilt polyhedra the old polyhedron tables are kept as they were.
        if (withPolyhedra) {
            m_polyhedronCount = kept.m_polyhedronCount;
            m_elementPolyhedron.swap(kept.m_elementPolyhedron);
            m_polyhedronFaceCounts.swap(kept.m_polyhedronFaceCounts);
            m_faceNodeCounts.swap(kept.m_faceNodeCounts);
            m_faceNodes.swap(kept.m_faceNodes);
        }
        // Local face nodes, face offsets and element bases no longer match the elements, so they
        // are dropped and must be computed again.
        m_polyhedronFaceLocalNodes.clear();
        m_polyhedronFirstFace.clear();
        m_polyhedronFirstFaceNode.clear();
        m_polyhedronFaceNodeTotal.clear();
        m_elementNodeBase.clear();
        m_elementFaceBase.clear();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

int QelRGeometry::AddElementGroup(QelRElementGroup* group)
{
    // Takes ownership of group; on a negative index it has already been deleted.
    return AppendOwned(m_elementGroups, group);
}

int QelRGeometry::AddNodeGroup(QelRNodeGroup* group)
{
    return AppendOwned(m_nodeGroups, group);
}

QelRResultGroup::~QelRResultGroup()
{
    FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
}

bool QelRResultGroup::Allocate(int itemCount, int componentCount, bool fillUndefined)
{
    // Both representations are freed, so after Allocate only doubles are held.
    FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
    m_floats = nullptr;
    m_values = nullptr;
    m_valuesFromMalloc = false;
    m_itemCount = 0;
    m_componentCount = 0;
    if (itemCount < 0 || componentCount < 0)
        return false;
    // The product is formed in 64 bits. A zero product leaves no buffer but still records the
    // counts.
    const int64_t n = static_cast<int64_t>(itemCount) * componentCount;
    if (n > 0) {
        m_values = NewArray<double>(n);
        if (!m_values)
            return false;
        // Fills with QELR_UNDEFINED_VALUE or 0.0, as requested.
        std::fill(m_values, m_values + n, fillUndefined ? QELR_UNDEFINED_VALUE : 0.0);
    }
    m_itemCount = itemCount;
    m_componentCount = componentCount;
    return true;
}

void QelRResultGroup::SetData(double* values, int itemCount, int componentCount)
{
    // Takes a new[] buffer and drops any floats, so the group holds either doubles or floats, not
    // both.
    if (values != m_values)
        FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
    m_floats = nullptr;
    m_values = values;
    m_valuesFromMalloc = false;
    m_itemCount = values ? std::max(0, itemCount) : 0;
    m_componentCount = values ? std::max(0, componentCount) : 0;
}

void QelRResultGroup::SetMallocData(double* values, int itemCount, int componentCount)
{
    // The old buffer is freed under the old flag before the new flag is set.
    SetData(values, itemCount, componentCount);
    m_valuesFromMalloc = values != nullptr;
}

double* QelRResultGroup::TakeMallocData()
{
    // Only malloc doubles are handed over, and the caller frees them with std::free.
    if (!m_valuesFromMalloc)
        return nullptr;
    double* p = m_values;
    m_values = nullptr;
    m_valuesFromMalloc = false;
    m_itemCount = 0;
    m_componentCount = 0;
    return p;
}

void QelRResultGroup::SetMallocFloats(float* values, int itemCount, int componentCount)
{
    // Frees any doubles and floats first. The floats must come from malloc, since they are
    // released with std::free.
    SetData(nullptr, 0, 0);
    m_floats = values;
    m_itemCount = values ? std::max(0, itemCount) : 0;
    m_componentCount = values ? std::max(0, componentCount) : 0;
}

float* QelRResultGroup::TakeMallocFloats()
{
    // The caller owns the floats (possibly null) and frees them with std::free.
    float* p = m_floats;
    m_floats = nullptr;
    m_itemCount = 0;
    m_componentCount = 0;
    return p;
}

bool QelRResultGroup::WidenFloats()
{
    // Nothing to widen: success, and the group is unchanged.
    if (!m_floats)
        return true;
    const size_t n = static_cast<size_t>(m_itemCount) * static_cast<size_t>(m_componentCount);
    // Grows the float block in place to hold doubles, asking for at least one element so that a
    // zero size is never passed. If realloc fails it returns null and leaves the block alone, so
    // the floats are still held.
    void* grown = std::realloc(m_floats, std::max<size_t>(n, 1) * sizeof(double));
    if (!grown)
        return false;
    // From the back: double i (bytes 8i to 8i + 8) overwrites only floats at or after float i,
    // which are read already; through small blocks so that the conversion works on distinct
    // arrays.
    auto* bytes = static_cast<unsigned char*>(grown);
    constexpr size_t kBlock = 1024;
    float in[kBlock];
    double out[kBlock];
    // With n = 2500 the blocks are [1476, 2500), then [452, 1476), then [0, 452).
    for (size_t end = n; end > 0;) {
        const size_t m = std::min(kBlock, end);
        end -= m;
        std::memcpy(in, bytes + 4 * end, m * sizeof(float));
        for (size_t k = 0; k < m; ++k)
            out[k] = in[k];
        std::memcpy(bytes + 8 * end, out, m * sizeof(double));
    }
    const int items = m_itemCount, components = m_componentCount;
    m_floats = nullptr;
    // The group now holds malloc-owned doubles under the same counts.
    SetMallocData(static_cast<double*>(grown), items, components);
    return true;
}

bool QelRResultGroup::NarrowToFloats()
{
    // Only malloc-owned doubles can be narrowed, and only while no floats are held; anything else
    // gives false.
    if (!m_values || !m_valuesFromMalloc || m_floats)
        return false;
    const size_t n = static_cast<size_t>(m_itemCount) * static_cast<size_t>(m_componentCount);
    // From the front: float i (bytes 4i to 4i + 4) overwrites only doubles at or before double
    // i, which are read already; through small blocks, as WidenFloats.
    auto* bytes = reinterpret_cast<unsigned char*>(m_values);
    constexpr size_t kBlock = 1024;
    double in[kBlock];
    float out[kBlock];
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t m = std::min(kBlock, n - at);
        std::memcpy(in, bytes + 8 * at, m * sizeof(double));
        for (size_t k = 0; k < m; ++k)
            out[k] = WqNarrowToFloat(in[k]);
        std::memcpy(bytes + 4 * at, out, m * sizeof(float));
    }
    void* kept = std::realloc(m_values, std::max<size_t>(n, 1) * sizeof(float));
    // If the shrinking realloc fails, the original larger block still holds the floats and is
    // kept.
    float* floats = static_cast<float*>(kept ? kept : static_cast<void*>(m_values));
    const int items = m_itemCount, components = m_componentCount;
    m_values = nullptr;
    m_valuesFromMalloc = false;
    SetMallocFloats(floats, items, components);
    return true;
}

int QelRResult::AddGroup(QelRResultGroup* group)
{
    return AppendOwned(m_groups, group);
}

QelRDisplacementGroup::~QelRDisplacementGroup()
{
    FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
}

bool QelRDisplacementGroup::Allocate(int nodeCount)
{
    FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
    m_floats = nullptr;
    m_values = nullptr;
    m_valuesFromMalloc = false;
    m_nodeCount = 0;
    if (nodeCount < 0)
        return false;
    // The component count is not a parameter; the one already in the group is used.
    const int64_t n = static_cast<int64_t>(nodeCount) * m_componentCount;
    if (n > 0) {
        m_values = NewArray<double>(n);
        if (!m_values)
            return false;
        std::fill(m_values, m_values + n, 0.0);
    }
    m_nodeCount = nodeCount;
    return true;
}

void QelRDisplacementGroup::SetData(double* values, int nodeCount)
{
    if (values != m_values)
        FreeOwned(m_values, m_valuesFromMalloc);
    std::free(m_floats);
    m_floats = nullptr;
    m_values = values;
    m_valuesFromMalloc = false;
    m_nodeCount = values ? std::max(0, nodeCount) : 0;
}

void QelRDisplacementGroup::SetMallocData(double* values, int nodeCount)
{
    SetData(values, nodeCount);
    m_valuesFromMalloc = values != nullptr;
}

void QelRDisplacementGroup::SetMallocFloats(float* values, int nodeCount)
{
    SetData(nullptr, 0);
    m_floats = values;
    m_nodeCount = values ? std::max(0, nodeCount) : 0;
}

int QelRDisplacement::AddGroup(QelRDisplacementGroup* group)
{
    return AppendOwned(m_groups, group);
}

bool QelRVisibilityGroup::Allocate(int itemCount)
{
    delete[] m_values;
    m_values = nullptr;
    m_itemCount = 0;
    if (itemCount < 0)
        return false;
    if (itemCount > 0) {
        m_values = NewArray<unsigned char>(itemCount);
        if (!m_values)
            return false;
        // Every item starts visible (1).
        std::fill(m_values, m_values + itemCount, static_cast<unsigned char>(1));
    }
    m_itemCount = itemCount;
    return true;
}

void QelRVisibilityGroup::SetData(unsigned char* values, int itemCount)
{
    if (values != m_values)
        delete[] m_values;
    m_values = values;
    m_itemCount = values ? std::max(0, itemCount) : 0;
}

int QelRVisibility::AddGroup(QelRVisibilityGroup* group)
{
    return AppendOwned(m_groups, group);
}

int QelRTransformation::AddMatrix(const WqMatrix4& matrix)
{
    // Returns the new matrix's index, or -1 if it could not be appended.
    if (!m_matrices.Add(matrix))
        return -1;
    return m_matrices.GetCount() - 1;
}

void QelRSet::SetItems(QelRSetItem* items, int count)
{
    // Takes ownership of a new[] array; null or a non-positive count gives 0 items.
    if (items != m_items)
        delete[] m_items;
    m_items = items;
    m_count = items ? std::max(0, count) : 0;
}

// ---------------------------------------------------------------------------------------------

int QelRDataValueCollection::Add(const QelRDataValue& value)
{
    // Stores a deep copy. A failure in allocation, SetValues or the append frees the copy and
    // returns -1.
    QelRDataValue* copy = new (std::nothrow) QelRDataValue;
    if (!copy)
        return -1;
    copy->stateId = value.stateId;
    copy->resultId = value.resultId;
    copy->geometryId = value.geometryId;
    copy->geometryInstanceId = value.geometryInstanceId;
    copy->groupIndex = value.groupIndex;
    copy->item = value.item;
    copy->subIndex = value.subIndex;
    if (!copy->SetValues(value.values)) {
        delete copy;
        return -1;
    }
    return AppendOwned(m_values, copy);
}

bool QelRDataValueCollection::Lookup(int resultId, int stateId, int groupIndex, int item, unsigned char subIndex,
                                     WqRealArray& out)
{
    // A negative id, or a subIndex of 255, matches any value. When exactly one of the four ids is
    // open, the collection itself is stable-sorted by that key and stays in that order, so matches
    // come out ascending in it. Null entries sort first, as INT_MIN.
    const int open = (resultId < 0) + (stateId < 0) + (groupIndex < 0) + (item < 0);
    const int n = m_values.GetCount();
    if (open == 1 && n > 1) {
        int (*key)(const QelRDataValue*) = nullptr;
        if (resultId < 0)
            key = [](const QelRDataValue* v) { return v ? v->resultId : INT_MIN; };
        else if (stateId < 0)
            key = [](const QelRDataValue* v) { return v ? v->stateId : INT_MIN; };
        else if (groupIndex < 0)
            key = [](const QelRDataValue* v) { return v ? v->groupIndex : INT_MIN; };
        else
            key = [](const QelRDataValue* v) { return v ? v->item : INT_MIN; };
        QelRDataValue** begin = m_values.GetData();
        std::stable_sort(begin, begin + n,
                         [key](const QelRDataValue* a, const QelRDataValue* b) { return key(a) < key(b); });
    }
    for (int i = 0; i < n; ++i) {
        const QelRDataValue* v = m_values[i];
        if (!v)
            continue;
        if ((resultId >= 0 && v->resultId != resultId) || (stateId >= 0 && v->stateId != stateId) ||
            (groupIndex >= 0 && v->groupIndex != groupIndex) || (item >= 0 && v->item != item) ||
            (subIndex != 255 && v->subIndex != subIndex))
            continue;
        // The values are appended to out, which is not cleared first. A failed append returns
        // false and leaves out partly filled.
        if (!out.AddArray(v->values))
            return false;
    }
    return true;
}
