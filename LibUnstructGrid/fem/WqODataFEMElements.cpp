/*
 * Stores the connectivity of finite elements and their nodes, and derives which element faces are
 * shared. Each element's node indices sit in one flat list that is addressed by per-element start
 * offsets. An element's type is either one type for all elements or a per-element list. Polyhedra
 * keep their faces as local node numbers in parallel byte lists, and ComputePolyhedronOffsets must
 * run before their faces can be read. ComputeNeighbourInformation hashes every volume face into
 * buckets, then matches faces with equal node sets in parallel to fill a per-face neighbour list.
 * Every change bumps a modification count that holders compare.
 */
#include "LibUnstructGrid/fem/WqODataFEMElements.h"

#include <climits>
#include <cstdint>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"
#include "LibCore/gznLogManager.h"
#include "LibCore/gznString.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/storage/WqOSort.h"

namespace
{
constexpr int kPolyhedron = WQFEM_ELEM_POLYHEDRON;
constexpr int kNoType = WQFEM_ELEM_NULL;
// Buckets per task of the neighbour scan.
constexpr int kBucketGrain = 200;
// Elements (or faces) per task of the preparation passes of the neighbour computation.
constexpr int kElementGrain = 4096;

// Element type table access; a type outside the table has no nodes and no faces.
inline int TypeFaceCount(int type) { return WqGetElementFaceCount(type); }
inline int TypeNodeCount(int type) { return WqGetElementNodeCount(type); }
inline bool TypeIsVolume(int type) { return WqIsVolumeElementType(type); }
inline const WqFEMFaceRecord* TypeFace(int type, int face) { return WqGetElementFace(type, face); }

// A new array with room for count ints; throws std::bad_alloc when memory is short, so the
// callers' recovery paths see every failed allocation.
WqIntArray* NewIntArray(int count, bool setCount)
{
    // With a count of 0 or less no room is reserved, and the empty array is returned.
    WqIntArray* p = new WqIntArray;
    if (count > 0 && !p->Alloc(count, -1, setCount))
    {
        delete p;
        throw std::bad_alloc();
    }
    return p;
}

// dst becomes a copy of src; throws std::bad_alloc when the copy could not be made.
void CopyChecked(WqIntArray& dst, const WqIntArray& src)
{
    // The copy is checked by comparing count and capacity with the source, and any difference is
    // treated as an allocation failure.
    dst = src;
    if (dst.GetCount() != src.GetCount() || dst.GetCapacity() != src.GetCapacity())
        throw std::bad_alloc();
}

WqIntArray* CopyIntArray(const WqIntArray* pSource)
{
    if (!pSource)
        return nullptr;
    WqIntArray* p = new WqIntArray;
    try
    {
        CopyChecked(*p, *pSource);
    }
    catch (const std::bad_alloc&)
    {
        delete p;
        throw;
    }
    return p;
}

// Two faces match when they have the same node count and every node of the first occurs
// among the nodes of the second (orientation and start do not matter).
inline bool FacesMatch(const int* a, int na, const int* b, int nb)
{
    // The comparison loops over both node lists, so a face of n nodes costs about n squared steps.
    // Faces have few nodes, so this stays cheap.
    if (na != nb)
        return false;
    for (int i = 0; i < na; ++i)
    {
        const int v = a[i];
        int j = 0;
        while (j < nb && b[j] != v)
            ++j;
        if (j == nb)
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Construction, reset, copy

WqDataFEMElements::WqDataFEMElements() {}

WqDataFEMElements::WqDataFEMElements(bool perElementTypes, bool withIds, bool withSourceIndices, int userPropertyListCount)
{
    if (withIds)
        m_pElementIds = new WqIntArray;
    if (withSourceIndices)
        m_pSourceIndices = new WqIntArray;
    if (perElementTypes)
    {
        // The per-element type list starts with a single no-type entry, so reading element 0 gives
        // a defined type before the list is sized.
        m_pElementTypes = NewIntArray(1, true);
        (*m_pElementTypes)[0] = kNoType;
    }
    // There are at most three user property lists; asking for more creates three.
    for (int i = 0; i < userPropertyListCount && i < 3; ++i)
        m_pUserProps[i] = new WqIntArray;
}

WqDataFEMElements::~WqDataFEMElements()
{
    ResetContents();
    // The expansions are deleted only here, because ResetContents keeps them.
    delete m_pExpansions;
    m_pExpansions = nullptr;
}

void WqDataFEMElements::ClearPolyhedronData()
{
    m_polyhedronIndex.clear();
    m_facesPerPolyhedron.clear();
    m_polyhedronFaceNodes.clear();
    m_polyhedronFaceNodeStarts.clear();
    m_nodesPerPolyhedronFace.clear();
    m_polyhedronFaceStarts.clear();
    m_edgesPerPolyhedron.clear();
    m_polyhedronEdgeNodes.clear();
    m_polyhedronEdgeStarts.clear();
    m_polyhedronOffsetsValid = false;
}

void WqDataFEMElements::ResetContents()
{
    m_nodeIndices.Free();
    m_elementStarts.Free();
    delete m_pElementIds;
    m_pElementIds = nullptr;
    delete m_pSourceIndices;
    m_pSourceIndices = nullptr;
    delete m_pElementTypes;
    m_pElementTypes = nullptr;
    delete m_pFaceNeighbours;
    m_pFaceNeighbours = nullptr;
    delete m_pFaceStarts;
    m_pFaceStarts = nullptr;
    for (WqIntArray*& p : m_pUserProps)
    {
        delete p;
        p = nullptr;
    }
    // A reset model reads as having no type, and the flag that no volume elements exist is cleared
    // so neighbours can be computed again.
    m_singleType = kNoType;
    m_noVolumeElements = false;
    ClearPolyhedronData();
    // The element expansions survive a reset.
    ++m_modificationCount;
}

void WqDataFEMElements::Reset()
{
    ResetContents();
    ++m_modificationCount;
}

WqDataFEMElements* WqDataFEMElements::Clone() const
{
    WqDataFEMElements* pCopy = nullptr;
    try
    {
        pCopy = new WqDataFEMElements;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    if (!pCopy->CopyFrom(*this))
    {
        // Never referenced: the count is still 0, so the object is deleted directly.
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

bool WqDataFEMElements::CopyFrom(const WqDataFEMElements& source)
{
    if (&source == this)
        return true;
    // The current contents are dropped first, so a failed copy leaves this object empty rather
    // than half copied.
    ResetContents();
    try
    {
        CopyChecked(m_nodeIndices, source.m_nodeIndices);
        CopyChecked(m_elementStarts, source.m_elementStarts);
        m_singleType = source.m_singleType;
        m_pElementIds = CopyIntArray(source.m_pElementIds);
        m_pSourceIndices = CopyIntArray(source.m_pSourceIndices);
        m_pFaceNeighbours = CopyIntArray(source.m_pFaceNeighbours);
        m_pFaceStarts = CopyIntArray(source.m_pFaceStarts);
        m_noVolumeElements = source.m_noVolumeElements;
        if (source.m_pElementTypes)
        {
            // The per-element types are copied for the element count.
            const int n = source.GetNumElements();
            // Only as many types as the source has elements are copied. An empty source still gets
            // one no-type entry, as the constructor does.
            m_pElementTypes = NewIntArray(n > 0 ? n : 1, true);
            if (n > 0)
                m_pElementTypes->SetValues(source.m_pElementTypes->GetData(), n, 0);
            else
                (*m_pElementTypes)[0] = kNoType;
        }
        for (int i = 0; i < 3; ++i)
            m_pUserProps[i] = CopyIntArray(source.m_pUserProps[i]);
        m_polyhedronIndex = source.m_polyhedronIndex;
        m_facesPerPolyhedron = source.m_facesPerPolyhedron;
        m_polyhedronFaceNodes = source.m_polyhedronFaceNodes;
        m_polyhedronFaceNodeStarts = source.m_polyhedronFaceNodeStarts;
        m_nodesPerPolyhedronFace = source.m_nodesPerPolyhedronFace;
        m_polyhedronFaceStarts = source.m_polyhedronFaceStarts;
        m_edgesPerPolyhedron = source.m_edgesPerPolyhedron;
        m_polyhedronEdgeNodes = source.m_polyhedronEdgeNodes;
        m_polyhedronEdgeStarts = source.m_polyhedronEdgeStarts;
        m_polyhedronOffsetsValid = source.m_polyhedronOffsetsValid;
        m_modificationCount = source.m_modificationCount;
    }
    catch (const std::bad_alloc&)
    {
        // Any allocation failure inside the copy, including one thrown by NewIntArray or
        // CopyIntArray, ends here with empty contents and false.
        ResetContents();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Sizing

bool WqDataFEMElements::Allocate(int elementCount, int nodeIndexCount, bool perElementTypes, bool withIds,
                                 bool withSourceIndices, int userPropertyListCount, bool setCounts)
{
    ResetContents();
    // Zero elements gives an empty model and true; a negative element count gives false.
    if (elementCount <= 0)
        return elementCount == 0;
    if (nodeIndexCount < 0)
        return false;
    try
    {
        if (nodeIndexCount > 0 && !m_nodeIndices.Alloc(nodeIndexCount, -1, setCounts))
            throw std::bad_alloc();
        if (!m_elementStarts.Alloc(elementCount, -1, setCounts))
            throw std::bad_alloc();
        if (perElementTypes)
        {
            // The type list always gets its count set, whatever setCounts says, because every
            // entry is written just below.
            m_pElementTypes = NewIntArray(elementCount, true);
            // Entries not yet written read as "no type" rather than as garbage.
            m_pElementTypes->SetAll(kNoType);
        }
        if (withIds)
            m_pElementIds = NewIntArray(elementCount, setCounts);
        if (withSourceIndices)
            m_pSourceIndices = NewIntArray(elementCount, setCounts);
        for (int i = 0; i < userPropertyListCount && i < 3; ++i)
            m_pUserProps[i] = NewIntArray(elementCount, setCounts);
    }
    catch (const std::bad_alloc&)
    {
        // A failure part way through releases the lists that were already allocated.
        ResetContents();
        return false;
    }
    ++m_modificationCount;
    return true;
}

bool WqDataFEMElements::SetNumElements(int count)
{
    const int current = GetNumElements();
    // Resizing to the current count changes nothing but still counts as a modification.
    if (count == current)
    {
        ++m_modificationCount;
        return true;
    }
    if (count <= 0)
    {
        ResetContents();
        return true;
    }
    bool ok = true;
    if (m_pElementTypes)
    {
        // New type entries are filled with no type starting at the smaller of the old type count
        // and the old element count. For example, 10 elements resized to 15 writes no type into
        // entries 10 to 14, and shrinking writes nothing.
        const int old = m_pElementTypes->GetCount() < current ? m_pElementTypes->GetCount() : current;
        ok = m_pElementTypes->Resize(count, -1, true);
        for (int i = old < 0 ? 0 : old; ok && i < count; ++i)
            (*m_pElementTypes)[i] = kNoType;
    }
    if (ok && m_pElementIds)
        ok = m_pElementIds->Resize(count, -1, false);
    if (ok && m_pSourceIndices)
        ok = m_pSourceIndices->Resize(count, -1, false);
    for (WqIntArray* p : m_pUserProps)
        if (ok && p)
            ok = p->Resize(count, -1, false);
    // The polyhedron index exists only once polyhedra were added. When it grows, the new entries
    // are -1.
    if (ok && !m_polyhedronIndex.empty())
    {
        try
        {
            // New elements belong to no polyhedron.
            m_polyhedronIndex.resize(count, -1);
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
        // Offsets are invalidated even on failure, so stale face starts are never read.
        m_polyhedronOffsetsValid = false;
    }
    if (ok)
        ok = m_elementStarts.Resize(count, -1, true);
    if (!ok)
    {
        // Lists of different lengths would be read out of bounds: drop everything.
        ResetContents();
        return false;
    }
    ++m_modificationCount;
    return true;
}

// ---------------------------------------------------------------------------------------
// Setters

void WqDataFEMElements::SetElementType(int element, int type)
{
    if (m_pElementTypes)
        (*m_pElementTypes)[element] = type;
    ++m_modificationCount;
}

void WqDataFEMElements::SetSingleElementType(int type)
{
    m_singleType = type;
    ++m_modificationCount;
}

void WqDataFEMElements::SetElementStart(int element, int offset)
{
    // The start offset is an index into the flat node list, and SetElementNodes writes from it.
    // Starts must therefore be set before nodes.
    m_elementStarts[element] = offset;
}

void WqDataFEMElements::SetElementNodes(int element, int count, const int* nodeIndices)
{
    if (count <= 0)
        return;
    // The nodes are copied into the flat list at the element's start offset.
    m_nodeIndices.SetValues(nodeIndices, count, m_elementStarts[element]);
    ++m_modificationCount;
}

bool WqDataFEMElements::AddUserPropertyList(const WqIntArray& list)
{
    // A list is accepted only if it has one entry per element. It goes into the first empty slot
    // of the three; when all are taken, the result is false.
    if (list.GetCount() != GetNumElements())
        return false;
    for (WqIntArray*& p : m_pUserProps)
    {
        if (!p)
        {
            try
            {
                p = CopyIntArray(&list);
            }
            catch (const std::bad_alloc&)
            {
                p = nullptr;
                return false;
            }
            ++m_modificationCount;
            return true;
        }
    }
    return false;
}

void WqDataFEMElements::SetUserProperty(int listIndex, int element, int value)
{
    (*m_pUserProps[listIndex])[element] = value;
}

void WqDataFEMElements::SetElementExpansion(WqFEMElementExpansions* pSet)
{
    // The expansions are owned from then on, and the previous set is deleted unless it is the same
    // object.
    if (pSet == m_pExpansions)
        return;
    delete m_pExpansions;
    m_pExpansions = pSet;
}

// ---------------------------------------------------------------------------------------
// Polyhedra

void WqDataFEMElements::ResizePolyhedronData(int polyhedronCount)
{
    if (polyhedronCount < 0)
        polyhedronCount = 0;
    // Every element is reset to no polyhedron, and the per-polyhedron lists get polyhedronCount
    // zeroed entries. The per-face node counts and local face nodes are left unchanged.
    m_polyhedronIndex.assign(GetNumElements() > 0 ? GetNumElements() : 0, -1);
    m_facesPerPolyhedron.assign(polyhedronCount, 0);
    m_polyhedronFaceNodeStarts.assign(polyhedronCount, 0);
    m_polyhedronFaceStarts.assign(polyhedronCount, 0);
    m_edgesPerPolyhedron.assign(polyhedronCount, 0);
    m_polyhedronEdgeStarts.assign(polyhedronCount, 0);
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

void WqDataFEMElements::SetPolyhedronIndex(int element, int index)
{
    m_polyhedronIndex[element] = index;
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

void WqDataFEMElements::SetPolyhedronIndices(const std::vector<int>& indices)
{
    m_polyhedronIndex = indices;
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

void WqDataFEMElements::SetPolyhedronFaceCounts(const std::vector<uint8_t>& counts)
{
    m_facesPerPolyhedron = counts;
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

void WqDataFEMElements::SetPolyhedronFaceNodes(const std::vector<uint8_t>& localNodes)
{
    m_polyhedronFaceNodes = localNodes;
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

void WqDataFEMElements::SetPolyhedronFaceNodeCounts(const std::vector<uint8_t>& counts)
{
    m_nodesPerPolyhedronFace = counts;
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
}

bool WqDataFEMElements::AddPolyhedron(int element, int faceCount, const int* faceNodeCounts, const int* localNodes)
{
    // Checks the element, the face count and the element's node count against the polyhedron
    // limits. An element that already is a polyhedron is refused.
    if (element < 0 || element >= GetNumElements() || !faceNodeCounts || !localNodes)
        return false;
    if (faceCount < 1 || faceCount > WQ_MAX_POLYHEDRON_FACES)
        return false;
    const int nodeCount = GetNumElementNodes(element);
    if (nodeCount < 1 || nodeCount > WQ_MAX_POLYHEDRON_NODES)
        return false;
    if (!m_polyhedronIndex.empty() && m_polyhedronIndex.size() != size_t(GetNumElements()))
        return false;
    if (!m_polyhedronIndex.empty() && m_polyhedronIndex[element] >= 0)
        return false;
    // total is the number of local node entries read from localNodes, the sum of all face node
    // counts.
    int64_t total = 0;
    for (int f = 0; f < faceCount; ++f)
    {
        if (faceNodeCounts[f] < 1 || faceNodeCounts[f] > WQ_MAX_POLYHEDRON_FACE_NODES)
            return false;
        total += faceNodeCounts[f];
    }
    const int* nodes = GetElementNodes(element);
    if (!nodes)
        return false;
    // Edges are counted as in ComputePolyhedronOffsets; their count is kept in one byte.
    int64_t edges = 0;
    // An edge counts only when its first global node is smaller, so two faces that walk a shared
    // edge in opposite directions count it once. For example, face {0,1,2} with global nodes 10, 5
    // and 7 counts (5,7) and (7,10), giving 2 edges.
    for (int f = 0, at = 0; f < faceCount; at += faceNodeCounts[f], ++f)
        for (int l = 0; l < faceNodeCounts[f]; ++l)
        {
            const int b = localNodes[at + l];
            const int c = localNodes[at + (l + 1) % faceNodeCounts[f]];
            if (b < 0 || b >= nodeCount)
                return false;
            if (nodes[b] < nodes[c])
                ++edges;
        }
    if (edges > 255)
        return false;
    try
    {
        if (m_polyhedronIndex.empty())
            m_polyhedronIndex.assign(GetNumElements(), -1);
        // The polyhedron's position is the number already stored, so positions follow the order of
        // the calls.
        m_polyhedronIndex[element] = int(m_facesPerPolyhedron.size());
        m_facesPerPolyhedron.push_back(uint8_t(faceCount));
        for (int f = 0; f < faceCount; ++f)
            m_nodesPerPolyhedronFace.push_back(uint8_t(faceNodeCounts[f]));
        for (int64_t i = 0; i < total; ++i)
            m_polyhedronFaceNodes.push_back(uint8_t(localNodes[i]));
        // The start offsets and the edge count are placeholders until ComputePolyhedronOffsets
        // fills them.
        m_polyhedronFaceNodeStarts.push_back(0);
        m_polyhedronFaceStarts.push_back(0);
        m_edgesPerPolyhedron.push_back(0);
        m_polyhedronEdgeStarts.push_back(0);
    }
    catch (const std::bad_alloc&)
    {
        // After a failed append the polyhedron lists could differ in length, so all of them are
        // cleared.
        ClearPolyhedronData();
        return false;
    }
    m_polyhedronOffsetsValid = false;
    ++m_modificationCount;
    return true;
}

bool WqDataFEMElements::ComputePolyhedronOffsets()
{
    m_polyhedronOffsetsValid = false;
    // With no polyhedron data there is nothing to compute. This counts as success, but the offsets
    // stay invalid.
    if (m_polyhedronIndex.empty() || m_facesPerPolyhedron.empty() || m_polyhedronFaceNodes.empty() ||
        m_nodesPerPolyhedronFace.empty() || m_edgesPerPolyhedron.empty())
        return true;

    const size_t polyhedronCount = m_facesPerPolyhedron.size();
    const int elementCount = GetNumElements();
    // Every per-polyhedron list must have an entry per polyhedron and the index one per
    // element; anything else would send the walk below outside its lists.
    if (m_polyhedronIndex.size() != size_t(elementCount) || m_polyhedronFaceNodeStarts.size() != polyhedronCount ||
        m_polyhedronFaceStarts.size() != polyhedronCount || m_edgesPerPolyhedron.size() != polyhedronCount ||
        m_polyhedronEdgeStarts.size() != polyhedronCount)
        return false;

    // seen marks each polyhedron position that was reached, so two elements pointing at one
    // position are rejected.
    std::vector<uint8_t> seen(polyhedronCount, 0);
    m_polyhedronEdgeNodes.clear();
    m_polyhedronEdgeNodes.reserve(polyhedronCount * 10);
    size_t faceCounter = 0;
    size_t faceNodePos = 0;
    // The per-face lists are consumed in element order: the faces of the first polyhedron element
    // come first, then the next element's, and so on. Data stored in any other order is read
    // against the wrong elements.
    for (int e = 0; e < elementCount; ++e)
    {
        const int pos = m_polyhedronIndex[e];
        if (pos < 0)
            continue;
        if (size_t(pos) >= polyhedronCount || seen[pos])
            return false;
        seen[pos] = 1;
        const int faceCount = m_facesPerPolyhedron[pos];
        if (faceCount > WQ_MAX_POLYHEDRON_FACES)
            return false;
        const int nodeCount = GetNumElementNodes(e);
        const int* nodes = GetElementNodes(e);
        if (nodeCount < 1 || nodeCount > WQ_MAX_POLYHEDRON_NODES || !nodes)
            return false;
        m_polyhedronFaceStarts[pos] = int(faceCounter);
        m_polyhedronFaceNodeStarts[pos] = int(faceNodePos);
        // The edge nodes of this polyhedron start where the previous polyhedron's ended, and the
        // edge count is taken relative to that start.
        const size_t edgeStart = m_polyhedronEdgeNodes.size();
        m_polyhedronEdgeStarts[pos] = int(edgeStart);
        for (int f = 0; f < faceCount; ++f)
        {
            if (faceCounter >= m_nodesPerPolyhedronFace.size())
                return false;
            const int n = m_nodesPerPolyhedronFace[faceCounter];
            if (n < 1 || faceNodePos + n > m_polyhedronFaceNodes.size())
                return false;
            const uint8_t* face = &m_polyhedronFaceNodes[faceNodePos];
            for (int l = 0; l < n; ++l)
            {
                const int b = face[l];
                const int c = face[(l + 1) % n];
                // Local numbers must lie inside the element's own node list, because they index
                // nodes of the element.
                if (b >= nodeCount || c >= nodeCount)
                    return false;
                // An edge shared by two consistently oriented faces is recorded once.
                if (nodes[b] < nodes[c])
                {
                    m_polyhedronEdgeNodes.push_back(uint8_t(b));
                    m_polyhedronEdgeNodes.push_back(uint8_t(c));
                }
            }
            // The running edge count is rechecked after each face so that it never exceeds what
            // one byte can hold.
            const size_t edges = (m_polyhedronEdgeNodes.size() - edgeStart) / 2;
            // The edge count is kept in one byte.
            if (edges > 255)
                return false;
            m_edgesPerPolyhedron[pos] = uint8_t(edges);
            faceNodePos += n;
            ++faceCounter;
        }
    }
    // Offsets become valid only after a walk with no error. Any early false leaves them invalid.
    m_polyhedronEdgeNodes.shrink_to_fit();
    m_polyhedronOffsetsValid = true;
    return true;
}

int WqDataFEMElements::PolyhedronOf(int element) const
{
    // The unsigned cast also sends negative elements to -1.
    if (size_t(element) >= m_polyhedronIndex.size())
        return -1;
    const int pos = m_polyhedronIndex[element];
    if (pos < 0 || size_t(pos) >= m_facesPerPolyhedron.size())
        return -1;
    return pos;
}

// ---------------------------------------------------------------------------------------
// Queries

int WqDataFEMElements::GetNumElementNodes(int element) const
{
    // A negative element asks for the total number of node indices of all elements.
    if (element < 0)
        return GetNumNodeIndices();
    const int count = GetNumElements();
    if (element >= count)
        return 0;
    const int start = m_elementStarts[element];
    // An element's node count is the gap to the next start, and the last element runs to the end
    // of the list. For example, starts {0,4,12} with 20 indices give 4, 8 and 8 nodes.
    const int end = element + 1 < count ? m_elementStarts[element + 1] : GetNumNodeIndices();
    return end - start;
}

const int* WqDataFEMElements::GetElementNodes(int element) const
{
    const int start = m_elementStarts[element];
    // A start past the list or an empty list gives null, which callers treat as unreadable
    // connectivity.
    if (start < 0 || start > GetNumNodeIndices() || !m_nodeIndices.GetData())
        return nullptr;
    return m_nodeIndices.GetData() + start;
}

int WqDataFEMElements::GetElementType(int element) const
{
    if (!m_pElementTypes)
        return m_singleType;
    // A type list shorter than the elements (filled by hand) has no type for the rest.
    return element >= 0 && element < m_pElementTypes->GetCount() ? (*m_pElementTypes)[element] : kNoType;
}

int WqDataFEMElements::GetNumFaces(int element) const
{
    if (element >= 0)
    {
        const int type = GetElementType(element);
        // A polyhedron's face count comes from its own data; an element marked polyhedron without
        // data has 0 faces.
        if (type == kPolyhedron)
        {
            const int pos = PolyhedronOf(element);
            return pos < 0 ? 0 : m_facesPerPolyhedron[pos];
        }
        return TypeFaceCount(type);
    }
    const int count = GetNumElements();
    int64_t sum = 0;
    // With one fixed non-polyhedron type, the total is the type's face count times the element
    // count. Otherwise the counts are summed per element. The sum is clamped to INT_MAX.
    if (!m_pElementTypes && m_singleType != kPolyhedron)
        sum = int64_t(TypeFaceCount(m_singleType)) * count;
    else
        for (int i = 0; i < count; ++i)
            sum += GetNumFaces(i);
    return sum > INT_MAX ? INT_MAX : int(sum);
}

bool WqDataFEMElements::HasVolumeElements() const
{
    if (!m_pElementTypes)
        return TypeIsVolume(m_singleType);
    const int count = GetNumElements();
    for (int i = 0; i < count; ++i)
        if (TypeIsVolume(GetElementType(i)))
            return true;
    return false;
}

int WqDataFEMElements::FindElementIndex(int id) const
{
    if (!m_pElementIds)
        return -1;
    const int count = m_pElementIds->GetCount();
    for (int i = 0; i < count; ++i)
        if ((*m_pElementIds)[i] == id)
            return i;
    return -1;
}

int WqDataFEMElements::FindNodeEntry(int element, int nodeIndex) const
{
    const int n = GetNumElementNodes(element);
    const int start = m_elementStarts[element];
    for (int i = 0; i < n; ++i)
        if (m_nodeIndices[start + i] == nodeIndex)
            return start + i;
    return -1;
}

const uint8_t* WqDataFEMElements::GetPolyhedronFace(int element, int faceIndex, int& nodeCount) const
{
    nodeCount = 0;
    if (!m_polyhedronOffsetsValid)
        return nullptr;
    const int pos = PolyhedronOf(element);
    // Returns null until ComputePolyhedronOffsets has succeeded, or when the face index is outside
    // the polyhedron's faces.
    if (pos < 0 || faceIndex < 0 || faceIndex >= m_facesPerPolyhedron[pos])
        return nullptr;
    const int firstFace = m_polyhedronFaceStarts[pos];
    size_t at = size_t(m_polyhedronFaceNodeStarts[pos]);
    // The node start of a face is the sum of the node counts of the faces before it. For example,
    // faces of 3, 4 and 4 nodes put face 2 at 3 + 4 = 7 past the polyhedron's start.
    for (int f = 0; f < faceIndex; ++f)
        at += m_nodesPerPolyhedronFace[firstFace + f];
    nodeCount = m_nodesPerPolyhedronFace[firstFace + faceIndex];
    return &m_polyhedronFaceNodes[at];
}

// Writes the global node indices of one face into out and returns their count, or -1 when the face
// cannot be read. out must hold WQ_MAX_POLYHEDRON_FACE_NODES entries, as the callers' buffers do.
int WqDataFEMElements::CollectFaceNodes(int element, int faceIndex, int* out) const
{
    const int type = GetElementType(element);
    const int available = GetNumElementNodes(element);
    const int* nodes = GetElementNodes(element);
    if (!nodes)
        return -1;
    if (type == kPolyhedron)
    {
        int n = 0;
        const uint8_t* local = GetPolyhedronFace(element, faceIndex, n);
        if (!local)
            return -1;
        for (int i = 0; i < n; ++i)
        {
            if (local[i] >= available)
                return -1;
            out[i] = nodes[local[i]];
        }
        return n;
    }
    const WqFEMFaceRecord* face = TypeFace(type, faceIndex);
    // A connectivity shorter than the type asks for has no faces we could read.
    if (!face || available < TypeNodeCount(type))
        return -1;
    for (int i = 0; i < face->nodeCount; ++i)
        out[i] = nodes[face->nodes[i]];
    return face->nodeCount;
}

bool WqDataFEMElements::GetFaceNodes(int element, int faceIndex, WqIntArray& out) const
{
    if (faceIndex == WQFEM_NO_FACE)
        return false;
    int buffer[WQ_MAX_POLYHEDRON_FACE_NODES];
    const int n = CollectFaceNodes(element, faceIndex, buffer);
    if (n < 0)
        return false;
    // Room for the n nodes is reserved and the nodes are then appended.
    out.Alloc(n, -1, false);
    for (int i = 0; i < n; ++i)
        out.Add(buffer[i]);
    return true;
}

int WqDataFEMElements::GetFaceStart(int element) const
{
    // When the model has no volume elements, each element's face start is the element's own index.
    if (m_noVolumeElements)
        return element;
    if (!m_pFaceStarts || element < 0 || element >= m_pFaceStarts->GetCount())
        return -1;
    return (*m_pFaceStarts)[element];
}

bool WqDataFEMElements::GetFaceNeighbour(int element, int faceIndex, int& neighbourElement, int* pNeighbourFace) const
{
    neighbourElement = -1;
    if (pNeighbourFace)
        *pNeighbourFace = -1;
    if (!m_pFaceNeighbours || !m_pFaceStarts || faceIndex == WQFEM_NO_FACE)
        return false;
    if (element < 0 || element >= m_pFaceStarts->GetCount())
        return false;
    const int first = (*m_pFaceStarts)[element];
    if (first < 0 || faceIndex < 0 || faceIndex >= GetNumFaces(element) ||
        first + faceIndex >= m_pFaceNeighbours->GetCount())
        return false;
    neighbourElement = (*m_pFaceNeighbours)[first + faceIndex];
    if (neighbourElement >= 0 && pNeighbourFace)
    {
        const int otherFirst = GetFaceStart(neighbourElement);
        const int otherFaces = GetNumFaces(neighbourElement);
        // The neighbour's face is the first one whose neighbour entry points back at this element;
        // it stays -1 if none does.
        if (otherFirst >= 0)
            for (int k = 0; k < otherFaces && otherFirst + k < m_pFaceNeighbours->GetCount(); ++k)
                if ((*m_pFaceNeighbours)[otherFirst + k] == element)
                {
                    *pNeighbourFace = k;
                    break;
                }
    }
    return true;
}

int WqDataFEMElements::GetNumUserPropertyLists() const
{
    int n = 0;
    for (WqIntArray* p : m_pUserProps)
        if (p)
            ++n;
    return n;
}

// ---------------------------------------------------------------------------------------
// Face neighbours

WqProcessHashBucketsFunctor::WqProcessHashBucketsFunctor(const WqDataFEMElements* pElements,
                                                         const WqIntHashBuckets* pBuckets, int* pNeighbours)
    : m_pElements(pElements), m_pBuckets(pBuckets), m_pNeighbours(pNeighbours)
{
}

// Each face lies in exactly one chain, so tasks that handle different bucket ranges read and write
// disjoint neighbour entries. Unmatched faces carry the code -(element + 2), and values of -1 or
// more are final. For example, a face of element 5 carries -7, which decodes to 5.
void WqProcessHashBucketsFunctor::ProcessBuckets(int first, int last) const
{
    int* const neighbours = m_pNeighbours;
    const int* const faceStarts = m_pElements->m_pFaceStarts->GetData();
    int nodesP[WQ_MAX_POLYHEDRON_FACE_NODES];
    int nodesQ[WQ_MAX_POLYHEDRON_FACE_NODES];
    for (int b = first; b < last; ++b)
    {
        const WqIntHashBucketNode* head = m_pBuckets->GetHead(b);
        if (!head)
            continue;
        // A face alone in its bucket can have no partner, so it is final with -1.
        if (!head->next)
        {
            neighbours[head->value] = -1;
            continue;
        }
        for (const WqIntHashBucketNode* p = head; p; p = p->next)
        {
            const int a = neighbours[p->value];
            if (a >= -1)
                continue;
            const int e = -a - 2;
            const int np = m_pElements->CollectFaceNodes(e, p->value - faceStarts[e], nodesP);
            for (const WqIntHashBucketNode* q = p->next; q; q = q->next)
            {
                const int d = neighbours[q->value];
                // Faces that are already settled are skipped, and so are faces of the same
                // element, which carry the same code.
                if (d >= -1 || d == a)
                    continue;
                const int f = -d - 2;
                const int nq = m_pElements->CollectFaceNodes(f, q->value - faceStarts[f], nodesQ);
                if (FacesMatch(nodesP, np, nodesQ, nq))
                {
                    // A match records each face's neighbour element, which also marks both faces
                    // as settled for later scans.
                    neighbours[p->value] = f;
                    neighbours[q->value] = e;
                }
            }
        }
    }
}

void WqDataFEMElements::ComputeNeighbourInformation()
{
    gzn::Timer timer;
    // Returns at once when both lists exist, even empty ones left by an earlier call, or when the
    // model was found to have no volume elements.
    if ((m_pFaceNeighbours && m_pFaceStarts) || m_noVolumeElements)
        return;
    if (!HasVolumeElements())
    {
        m_noVolumeElements = true;
        return;
    }
    delete m_pFaceNeighbours;
    delete m_pFaceStarts;
    m_pFaceNeighbours = new WqIntArray;
    m_pFaceStarts = new WqIntArray;

    const int elementCount = GetNumElements();
    // One fixed type: every element has the type's face count.
    const int uniformFaces = (!m_pElementTypes && m_singleType != kPolyhedron) ? TypeFaceCount(m_singleType) : -1;
    int64_t faceTotal = 0;
    if (uniformFaces >= 0)
        faceTotal = int64_t(uniformFaces) * elementCount;
    else
        for (int i = 0; i < elementCount; ++i)
            faceTotal += GetNumFaces(i);
    // Global face indices are ints; a model beyond that keeps empty lists (no neighbours).
    if (faceTotal <= 0 || faceTotal > INT_MAX)
        return;
    // F is the number of faces in the model.
    const int F = int(faceTotal);

    WqIntHashBuckets buckets;
    try
    {
        if (!m_pFaceNeighbours->Alloc(F, -1, true) || !m_pFaceStarts->Alloc(elementCount, -1, true))
            throw std::bad_alloc();
        int* const neighbours = m_pFaceNeighbours->GetData();
        int* const faceStarts = m_pFaceStarts->GetData();
        int sum = 0;
        for (int i = 0; i < elementCount; ++i)
        {
            const int n = uniformFaces >= 0 ? uniformFaces : GetNumFaces(i);
            // Each element's faces get consecutive global numbers. An element without faces gets
            // -1, and the passes below skip it.
            faceStarts[i] = n > 0 ? sum : -1;
            sum += n > 0 ? n : 0;
        }

        // The buckets are half the face count, with at least one. For example, 1000 faces give 500
        // buckets.
        const int B = F / 2 > 0 ? F / 2 : 1;
        if (!buckets.Init(F, B))
            throw std::bad_alloc();

        // The bucket of every face of a volume element (-1: not entered), computed in
        // parallel into the neighbour list, which is free until the codes are written.
        // h(i, k) is the sum of the face's node indices, in 64 bits, modulo B.
        const tbb::blocked_range<int> elements(0, elementCount, kElementGrain);
        tbb::parallel_for(elements, [&](const tbb::blocked_range<int>& r) {
            int nodes[WQ_MAX_POLYHEDRON_FACE_NODES];
            for (int i = r.begin(); i != r.end(); ++i)
            {
                const int first = faceStarts[i];
                if (first < 0)
                    continue;
                const int n = uniformFaces >= 0 ? uniformFaces : GetNumFaces(i);
                const bool volume = TypeIsVolume(GetElementType(i));
                for (int k = 0; k < n; ++k)
                {
                    // Only faces of volume elements are hashed. For example, a face with nodes 3,
                    // 7 and 9 and B = 5 has a sum of 19 and goes to bucket 4.
                    const int count = volume ? CollectFaceNodes(i, k, nodes) : -1;
                    if (count < 0)
                    {
                        neighbours[first + k] = -1; // not matched: unreadable or not a volume face
                        continue;
                    }
                    int64_t h = 0;
                    for (int j = 0; j < count; ++j)
                        h += nodes[j];
                    h %= B;
                    // A negative remainder is moved into 0 to B - 1.
                    neighbours[first + k] = int(h < 0 ? h + B : h);
                }
            }
        });

        // Faces enter their buckets in global face order, so every chain lists its faces
        // in reverse order of their numbers, whatever the number of threads.
        for (int f = 0; f < F; ++f)
            if (neighbours[f] >= 0 && !buckets.Insert(neighbours[f], f))
                throw std::bad_alloc();

        // Not yet matched: the code -(i + 2) for a face of element i.
        tbb::parallel_for(elements, [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i)
            {
                const int first = faceStarts[i];
                if (first < 0)
                    continue;
                const int n = uniformFaces >= 0 ? uniformFaces : GetNumFaces(i);
                // Every face of the element gets the unmatched code, including faces marked -1
                // above. Those were never entered into a bucket, so they stay unmatched.
                const int code = -(i + 2);
                for (int k = 0; k < n; ++k)
                    neighbours[first + k] = code;
            }
        });

        WqProcessHashBucketsFunctor body(this, &buckets, neighbours);
        tbb::task_group_context context;
        // The last pass may run only after the bucket scan has finished; parallel_for returns only
        // then.
        tbb::parallel_for(tbb::blocked_range<int>(0, B, kBucketGrain), body, tbb::auto_partitioner(), context);

        tbb::parallel_for(tbb::blocked_range<int>(0, F, kElementGrain), [&](const tbb::blocked_range<int>& r) {
            // Faces that still carry a code found no partner and end up as -1, meaning no
            // neighbour.
            for (int f = r.begin(); f != r.end(); ++f)
                if (neighbours[f] < 0)
                    neighbours[f] = -1;
        });

        // The time is formatted and logged only at debug level.
        gzn::Logger* logger = gzn::LogManager::instance()->logger(gzn::String("mor.gzn.unstruct"));
        if (logger->level() >= gzn::Logger::LEVEL_DEBUG)
            logger->debug(gzn::String("ComputeNeighbourInformation(): time used: %2").arg(timer.time(), 0, 'g'),
                          GZN_CODE_LOCATION);
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the tables the model has no neighbour information.
        m_pFaceNeighbours->Free();
        // The list objects remain, so later calls return at once instead of retrying.
        m_pFaceStarts->Free();
    }
}

// ---------------------------------------------------------------------------------------
// Nodes

WqNodes::WqNodes(bool withIds, bool withSourceIndices)
    : m_pCoordinates(new WqVectorArray)
{
    if (withIds)
        m_pIds = new WqIntArray;
    if (withSourceIndices)
        m_pSourceIndices = new WqIntArray;
}

WqNodes::~WqNodes()
{
    delete m_pCoordinates;
    delete m_pIds;
    delete m_pSourceIndices;
}

bool WqNodes::Resize(int count)
{
    if (count > 0)
    {
        try
        {
            // The coordinate list is created on demand. The id and source-index lists are resized
            // only if they exist.
            if (!m_pCoordinates)
                m_pCoordinates = new WqVectorArray;
            if (!m_pCoordinates->Resize(count, -1, true) || (m_pIds && !m_pIds->Resize(count, -1, true)) ||
                (m_pSourceIndices && !m_pSourceIndices->Resize(count, -1, true)))
                throw std::bad_alloc();
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    else
    {
        // A count of 0 or less empties every list but keeps the list objects.
        if (m_pCoordinates)
            m_pCoordinates->Free();
        if (m_pIds)
            m_pIds->Free();
        if (m_pSourceIndices)
            m_pSourceIndices->Free();
    }
    CoordinatesChanged();
    return true;
}

void WqNodes::CoordinatesChanged()
{
    // Any coordinate change marks the bounding box stale, so the next GetBoundingBox recomputes
    // it.
    m_boundingBoxStale = true;
    ++m_modificationCount;
}

void WqNodes::SetCoordinates(WqVectorArray* pCoordinates)
{
    // The given list is owned from then on, and the old one is deleted unless it is the same
    // object.
    if (pCoordinates != m_pCoordinates)
    {
        delete m_pCoordinates;
        m_pCoordinates = pCoordinates;
    }
    CoordinatesChanged();
}

bool WqNodes::SetCoordinatesFrom(const WqVectorArray& coordinates)
{
    try
    {
        if (!m_pCoordinates)
            m_pCoordinates = new WqVectorArray;
        // An empty source copies nothing, so the current coordinates stay, yet the change is still
        // counted.
        if (coordinates.GetCount() > 0)
            m_pCoordinates->SetValues(coordinates.GetData(), coordinates.GetCount(), 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    CoordinatesChanged();
    return true;
}

void WqNodes::SetIds(WqIntArray* pIds)
{
    // The list is owned from then on, and the old one is deleted unless it is the same object.
    if (pIds != m_pIds)
        delete m_pIds;
    m_pIds = pIds;
}

void WqNodes::SetSourceIndices(WqIntArray* pSourceIndices)
{
    if (pSourceIndices != m_pSourceIndices)
        delete m_pSourceIndices;
    m_pSourceIndices = pSourceIndices;
}

void WqNodes::CopyFrom(const WqNodes& other)
{
    if (&other == this)
        return;
    // The copy is deep: fresh lists are made for whatever lists the other object has, and its
    // bounding box and counters are copied too.
    delete m_pCoordinates;
    delete m_pIds;
    delete m_pSourceIndices;
    m_pCoordinates = nullptr;
    m_pIds = nullptr;
    m_pSourceIndices = nullptr;
    if (other.m_pCoordinates)
    {
        m_pCoordinates = new WqVectorArray;
        *m_pCoordinates = *other.m_pCoordinates;
    }
    if (other.m_pIds)
    {
        m_pIds = new WqIntArray;
        *m_pIds = *other.m_pIds;
    }
    if (other.m_pSourceIndices)
    {
        m_pSourceIndices = new WqIntArray;
        *m_pSourceIndices = *other.m_pSourceIndices;
    }
    m_boxMin = other.m_boxMin;
    m_boxMax = other.m_boxMax;
    m_boundingBoxStale = other.m_boundingBoxStale;
    m_modificationCount = other.m_modificationCount;
}

int WqNodes::FindNodeIndex(int id) const
{
    if (!m_pIds)
        return -1;
    int n = GetNumNodes();
    // The search covers only nodes that have an id entry.
    if (n > m_pIds->GetCount())
        n = m_pIds->GetCount();
    for (int i = 0; i < n; ++i)
        if ((*m_pIds)[i] == id)
            return i;
    return -1;
}

void WqNodes::ComputeBoundingBox()
{
    // The box starts inverted at the float range limits, so the first node sets both corners. With
    // no nodes the minimum stays above the maximum.
    const double big = double(1e30f);
    m_boxMin = WqVector(big, big, big);
    m_boxMax = WqVector(-big, -big, -big);
    const int n = GetNumNodes();
    for (int i = 0; i < n; ++i)
    {
        const WqVector& p = (*m_pCoordinates)[i];
        if (p.x < m_boxMin.x) m_boxMin.x = p.x;
        if (p.y < m_boxMin.y) m_boxMin.y = p.y;
        if (p.z < m_boxMin.z) m_boxMin.z = p.z;
        if (p.x > m_boxMax.x) m_boxMax.x = p.x;
        if (p.y > m_boxMax.y) m_boxMax.y = p.y;
        if (p.z > m_boxMax.z) m_boxMax.z = p.z;
    }
    m_boundingBoxStale = false;
}

void WqNodes::GetBoundingBox(WqVector& minimum, WqVector& maximum)
{
    // The box is computed lazily, only when the coordinates changed since the last computation.
    if (m_boundingBoxStale)
        ComputeBoundingBox();
    minimum = m_boxMin;
    maximum = m_boxMax;
}
