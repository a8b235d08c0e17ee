/*
 * Keeps the ownership and lookup of a part, its geometry and the model built on it. A part holds
 * counted references to its elements, nodes and surface, and it owns its auxiliary data outright.
 * A geometry keeps a list of parts and points each part back at itself. A model holds one geometry
 * and several result lists, keyed either by an int id or by a result id. One macro generates all
 * the list members, and they share the small helpers in the anonymous namespace.
 */
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"

#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataResult.h"

namespace
{
// Counted replacement of a held reference; the same object again changes nothing.
template <class T>
void Exchange(T*& held, T* pNew)
{
    // Without this early return, a pointer held only by this slot could be released to zero before
    // it is stored again.
    if (held == pNew)
        return;
    WqRefCountClass::AddRefSafe(pNew);
    WqRefCountClass::ReleaseSafe(held);
    held = pNew;
}

// Removes the entry at an index of an owning list of counted references: false for a null
// entry; otherwise the item is released and the later entries move down.
template <class List>
bool RemoveAt(List& list, int index)
{
    // An index out of range or a null entry answers false and leaves the list as it was.
    if (index < 0 || index >= list.GetCount() || !list[index])
        return false;
    auto* item = list[index];
    const int count = list.GetCount();
    for (int i = index; i + 1 < count; ++i)
        list[i] = list[i + 1];
    // The last slot is cleared before shrinking, so the pointer that moved down is held only once.
    // Example: with count 4 and index 1, entries 2 and 3 move to 1 and 2, slot 3 is cleared and
    // the size becomes 3.
    list[count - 1] = nullptr;
    list.resize(count - 1);
    // The item is released only after the list is consistent again.
    item->Release();
    return true;
}

// Linear scan that returns the first index whose key matches, or -1. The skipNull flag has no
// effect: null entries are always stepped over.
template <class List, class Key, class GetKey>
int FindIndex(const List& list, const Key& key, bool skipNull, GetKey getKey)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        auto* item = list[i];
        // Lists searched without skipping must hold no null entries; skipping them
        // anyway keeps a stray null from ending the search.
        (void)skipNull;
        if (!item)
            continue;
        if (getKey(item) == key)
            return i;
    }
    return -1;
}

template <class List, class T>
int AddCounted(List& list, T* pItem)
{
    // Returns whatever index the list's Add gives back.
    return list.Add(pItem);
}

// The highest reference count among the non-null part results of a result.
template <class R>
int HighestPartRefCount(const R* pResult)
{
    // Starting at 0 means a result without parts answers 0.
    int highest = 0;
    for (int i = 0; i < pResult->GetNumParts(); ++i)
    {
        const int c = WqRefCountClass::GetRefCount(pResult->GetPart(i));
        if (c > highest)
            highest = c;
    }
    return highest;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Parts

WqDataFEMPart::WqDataFEMPart() {}

WqDataFEMPart::~WqDataFEMPart()
{
    // The three sub-objects are counted references, while the auxiliary data is owned outright and
    // deleted.
    WqRefCountClass::ReleaseSafe(m_pElements);
    WqRefCountClass::ReleaseSafe(m_pNodes);
    WqRefCountClass::ReleaseSafe(m_pSurface);
    delete m_pAuxiliary;
}

void WqDataFEMPart::SetElements(WqDataFEMElements* pElements)
{
    // The change counter rises on every call, even when the same object is passed again.
    Exchange(m_pElements, pElements);
    ++m_elementsChangeCount;
}

void WqDataFEMPart::SetNodes(WqNodes* pNodes)
{
    Exchange(m_pNodes, pNodes);
    ++m_nodesChangeCount;
}

void WqDataFEMPart::SetSurface(WqIFS* pSurface)
{
    Exchange(m_pSurface, pSurface);
    ++m_surfaceChangeCount;
}

int WqDataFEMPart::GetNumElements() const
{
    return m_pElements ? m_pElements->GetNumElements() : 0;
}

int WqDataFEMPart::GetNumNodes() const
{
    return m_pNodes ? m_pNodes->GetNumNodes() : 0;
}

WqIntPair WqDataFEMPart::GetPartID() const
{
    // A part outside any geometry reports -1 as the geometry half of the pair.
    return WqIntPair(m_pGeometry ? m_pGeometry->GetId() : -1, m_id);
}

void WqDataFEMPart::ResetSourceReference()
{
    for (int& r : m_sourceReference)
        r = -1;
}

void WqDataFEMPart::SetAuxiliary(WqDataFEMPartAuxiliary* pAuxiliary)
{
    // Passing the held object again must not delete it.
    if (pAuxiliary == m_pAuxiliary)
        return;
    delete m_pAuxiliary;
    m_pAuxiliary = pAuxiliary;
}

// ---------------------------------------------------------------------------------------
// Geometry

WqDataFEMGeometry::~WqDataFEMGeometry()
{
    // Parts held elsewhere must not point at a geometry that is gone.
    for (int i = 0; i < m_parts.GetCount(); ++i)
        if (m_parts[i])
            m_parts[i]->SetGeometry(nullptr);
    m_parts.DeleteItemsFrom(0);
}

// A part whose id is already present is refused with -1. A null part is added without that id
// check, and the back pointer is set only when Add succeeded.
int WqDataFEMGeometry::AddPart(WqDataFEMPart* pPart)
{
    if (pPart && FindPartIndex(pPart->GetId()) >= 0)
        return -1;
    const int index = m_parts.Add(pPart);
    if (index >= 0 && pPart)
        pPart->SetGeometry(this);
    return index;
}

// An index out of range is ignored. Unlike AddPart, this member does no duplicate-id check.
void WqDataFEMGeometry::SetPart(int index, WqDataFEMPart* pPart)
{
    if (index < 0 || index >= m_parts.GetCount())
        return;
    if (m_parts[index] != pPart)
    {
        // The new part is counted before the old one is released. The back pointer is set again
        // even when the same part is stored.
        WqRefCountClass::AddRefSafe(pPart);
        WqDataFEMPart* old = m_parts[index];
        m_parts[index] = pPart;
        WqRefCountClass::ReleaseSafe(old);
    }
    if (pPart)
        pPart->SetGeometry(this);
}

int WqDataFEMGeometry::FindPartIndex(int partId) const
{
    return FindIndex(m_parts, partId, true, [](const WqDataFEMPart* p) { return p->GetId(); });
}

void WqDataFEMGeometry::RemovePartsFrom(int index)
{
    // A negative index is clamped to 0, which removes every part. An index at or past the end does
    // nothing.
    if (index < 0)
        index = 0;
    if (index < m_parts.GetCount())
        m_parts.DeleteItemsFrom(index);
}

// ---------------------------------------------------------------------------------------
// Model

WqDataFEMModel::WqDataFEMModel() {}

WqDataFEMModel::~WqDataFEMModel()
{
    WqRefCountClass::ReleaseSafe(m_pGeometry);
}

void WqDataFEMModel::SetGeometry(WqDataFEMGeometry* pGeometry)
{
    Exchange(m_pGeometry, pGeometry);
}

int WqDataFEMModel::FindPartIndex(int partId) const
{
    // Without a geometry, no part can be found, so the answer is -1.
    return m_pGeometry ? m_pGeometry->FindPartIndex(partId) : -1;
}

namespace
{
auto IntId = [](const auto* p) { return p->GetId(); };
auto ResultId = [](const auto* p) { return p->GetResultID(); };
} // namespace

// Generates Add, FindIndex, Find, RemoveAt and Remove for one list. Find gives null and Remove
// gives false when no entry carries the key.
#define WQ_MODEL_LIST(Name, List, KeyType, KeyOf, SkipNull)                                            \
    int WqDataFEMModel::Add##Name(WqData##Name* p) { return AddCounted(List, p); }                    \
    int WqDataFEMModel::Find##Name##Index(KeyType id) const { return FindIndex(List, id, SkipNull, KeyOf); } \
    WqData##Name* WqDataFEMModel::Find##Name(KeyType id) const                                         \
    {                                                                                                  \
        const int i = Find##Name##Index(id);                                                           \
        return i < 0 ? nullptr : List[i];                                                              \
    }                                                                                                  \
    bool WqDataFEMModel::Remove##Name##At(int index) { return RemoveAt(List, index); }                 \
    bool WqDataFEMModel::Remove##Name(KeyType id)                                                      \
    {                                                                                                  \
        const int i = Find##Name##Index(id);                                                           \
        return i >= 0 && RemoveAt(List, i);                                                            \
    }

WQ_MODEL_LIST(Displacements, m_displacements, int, IntId, true)
WQ_MODEL_LIST(ScalarResult, m_scalarResults, const WqResultID&, ResultId, false)
WQ_MODEL_LIST(VectorResult, m_vectorResults, const WqResultID&, ResultId, false)
WQ_MODEL_LIST(TensorResult, m_tensorResults, const WqResultID&, ResultId, false)
WQ_MODEL_LIST(ElementResult, m_elementResults, const WqResultID&, ResultId, false)
WQ_MODEL_LIST(Transformations, m_transformations, int, IntId, false)
WQ_MODEL_LIST(VisibilityResult, m_visibilityResults, int, IntId, true)

#undef WQ_MODEL_LIST

int WqDataFEMModel::DeleteUnreferencedItems(const WqResultIDArray& scalarIds, const WqResultIDArray& vectorIds)
{
    int removed = 0;
    // Each list is walked backwards because RemoveAt shifts the later entries down, and this keeps
    // the indices still to be visited valid. Scalar and vector results are dropped when their id
    // is missing from the given array.
    for (int i = m_scalarResults.GetCount() - 1; i >= 0; --i)
        if (m_scalarResults[i] && scalarIds.Find(m_scalarResults[i]->GetResultID(), 0) < 0 && RemoveAt(m_scalarResults, i))
            ++removed;
    for (int i = m_vectorResults.GetCount() - 1; i >= 0; --i)
        if (m_vectorResults[i] && vectorIds.Find(m_vectorResults[i]->GetResultID(), 0) < 0 && RemoveAt(m_vectorResults, i))
            ++removed;
    // A result is dropped only when its highest part count is exactly 1. Example: part counts
    // {1,1} give 1 and the result is removed; {1,2} give 2 and it is kept; a result without parts
    // gives 0 and is kept.
    for (int i = m_elementResults.GetCount() - 1; i >= 0; --i)
        if (m_elementResults[i] && HighestPartRefCount(m_elementResults[i]) == 1 && RemoveAt(m_elementResults, i))
            ++removed;
    for (int i = m_displacements.GetCount() - 1; i >= 0; --i)
        if (m_displacements[i] && HighestPartRefCount(m_displacements[i]) == 1 && RemoveAt(m_displacements, i))
            ++removed;
    return removed;
}

void WqDataFEMModel::SetDisplacementScaleFactor(double factor, int displacementId, const WqResultID& vectorResultId)
{
    WqDataDisplacements* displacements = FindDisplacements(displacementId);
    // Nothing changes when the displacement id is unknown or the model has no geometry.
    if (!displacements || !m_pGeometry)
        return;
    // A negative result id passes no vector result to SetScaleFactor, while an id that is not
    // found passes null as well.
    const WqDataVectorResult* vectors = vectorResultId.resultId >= 0 ? FindVectorResult(vectorResultId) : nullptr;
    displacements->SetScaleFactor(factor, m_pGeometry, vectors);
}
