/*
 * Implements the meta data records and their collections. The part array stores parts in order and
 * keeps an id-to-position map beside them. A state record owns up to six result-id lists. A result
 * record keeps section names and free attributes in ordered maps. The meta data container owns
 * thirteen collections, and its id collectors read them. SetResultIdsByKind sorts ids by which
 * result collection holds them, so those collections must be filled before it is called. Every
 * collector empties its output before appending.
 */
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

#include <new>
#include <set>
#include <unordered_set>

// ---------------------------------------------------------------------------------------
// Part descriptions

int WqDataFEMPartInfoINPArray::Add(WqDataFEMPartInfo* part)
{
    // The id is read before storing because a failed store deletes the part; a null part is
    // indexed under -1.
    const int id = part ? part->GetId() : -1;
    // A negative index means the array could not grow.
    const int index = WqAIP<WqDataFEMPartInfo*, WqANRC>::Add(part);
    if (index < 0)
        delete part;  // the array owns what it is given, stored or not
    // The map is written even after a failed store, so the id then maps to -1; a repeated id
    // replaces the earlier position.
    try {
        m_idIndex[id] = index;
    } catch (const std::bad_alloc&) {
        // The part stays stored; only its id is not indexed.
    }
    return index;
}

int WqDataFEMPartInfoINPArray::GetIndexOfID(int id) const
{
    // Returns the position from the most recent Add for the id, while Find returns the first
    // stored record with it; with repeated ids the two can differ.
    auto it = m_idIndex.find(id);
    return it == m_idIndex.end() ? -1 : it->second;
}

void WqDataFEMPartInfoINPArray::Clear()
{
    // Records and map are cleared together so no id keeps pointing at a removed slot.
    DeleteItemsFrom(0);
    m_idIndex.clear();
}

// ---------------------------------------------------------------------------------------
// State descriptions

WqDataStateInfo::~WqDataStateInfo()
{
    // Each list is owned by the state and is set to null once deleted.
    for (WqIntArray*& list : m_lists) {
        delete list;
        list = nullptr;
    }
}

void WqDataStateInfo::SetResultIds(ListKind kind, const WqIntArray* ids)
{
    // An out-of-range kind is ignored, leaving every list unchanged.
    if (kind < 0 || kind >= LIST_COUNT)
        return;
    if (!ids) {
        delete m_lists[kind];
        m_lists[kind] = nullptr;
        return;
    }
    // Passing the state's own list is a no-op, so the copy below never copies a list onto itself.
    if (ids == m_lists[kind])
        return;
    if (!m_lists[kind]) {
        // If allocation fails, the list stays null, which reads as "nothing stated" for that kind.
        m_lists[kind] = new (std::nothrow) WqIntArray;
        if (!m_lists[kind])
            return;
    }
    *m_lists[kind] = *ids;
}

bool WqDataStateInfo::AddResultId(ListKind kind, int id)
{
    // Only appends to a list that exists; SetResultIds must have created it first.
    if (kind < 0 || kind >= LIST_COUNT || !m_lists[kind])
        return false;
    m_lists[kind]->AddUnique(id);
    return true;
}

void WqDataStateInfo::SetResultIdsByKind(const WqDatabaseMetaData& metaData, const WqIntArray* ids)
{
    // Null ids delete all six lists, the same as clearing each kind.
    if (!ids) {
        for (int k = 0; k < LIST_COUNT; ++k)
            ClearResultIds(static_cast<ListKind>(k));
        return;
    }
    // The kinds in the order in which an id is looked up.
    static const int kinds[LIST_COUNT] = {WQ_RESTYPE_SCALAR, WQ_RESTYPE_VECTOR, WQ_RESTYPE_DISPLACEMENT,
                                          WQ_RESTYPE_TENSOR, WQ_RESTYPE_ELEMENT, WQ_RESTYPE_VISIBILITY};
    // One set of ids per kind, so each id is sorted in constant time.
    std::unordered_set<int> present[LIST_COUNT];
    for (int k = 0; k < LIST_COUNT; ++k) {
        // Each of these six kinds maps to a collection in GetResultInfos, so infos is not null
        // here.
        const WqDataResultInfoINPArray* infos = metaData.GetResultInfos(kinds[k]);
        for (int i = 0; i < infos->GetCount(); ++i)
            if (const WqDataResultInfo* info = (*infos)[i])
                present[k].insert(info->GetId());
    }
    WqIntArray sorted[LIST_COUNT];
    // Example: if id 7 is described as both scalar and element, it lands only in the scalar list
    // because the loop breaks at the first match. An id found in no collection goes nowhere.
    for (int i = 0; i < ids->GetCount(); ++i) {
        const int id = (*ids)[i];
        for (int k = 0; k < LIST_COUNT; ++k) {
            if (present[k].count(id)) {
                sorted[k].Add(id);
                break;
            }
        }
    }
    // Empty sorted lists are copied as well, so every kind ends with an existing list unless
    // allocation fails.
    for (int k = 0; k < LIST_COUNT; ++k) {
        if (!m_lists[k]) {
            m_lists[k] = new (std::nothrow) WqIntArray;
            if (!m_lists[k])
                continue;
        }
        *m_lists[k] = sorted[k];
    }
}

// ---------------------------------------------------------------------------------------
// Result descriptions

void WqDataResultInfo::AddSectionName(const WqString& key, const WqString& name)
{
    try {
        // emplace leaves an existing key untouched; if allocation fails, the name is dropped
        // without notice.
        m_sectionNames.emplace(key, name);  // an existing key keeps its first name
    } catch (const std::bad_alloc&) {
    }
}

// Keys come out in the map's key order, not in the order they were added.
WqStringArray WqDataResultInfo::GetSectionNames() const
{
    WqStringArray keys;
    for (const auto& entry : m_sectionNames)
        keys.Add(entry.first);
    return keys;
}

WqStringArray WqDataResultInfo::GetAttributeNames() const
{
    WqStringArray names;
    for (const auto& entry : m_attributes)
        names.Add(entry.first);
    return names;
}

WqString WqDataResultInfo::GetAttribute(const WqString& name) const
{
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? WqString(L"") : it->second;
}

WqString WqDataResultInfo::GetSectionName(const WqString& key) const
{
    auto it = m_sectionNames.find(key);
    return it == m_sectionNames.end() ? WqString(L"") : it->second;
}

// Each principal scalar and the matching principal vector share one label; unknown operations get
// an empty label.
const wchar_t* WqDataResultInfo::GetDeriveOperationLabel(int operation)
{
    switch (operation) {
    case WQ_DERIVE_X: return L"X ";
    case WQ_DERIVE_Y: return L"Y ";
    case WQ_DERIVE_Z: return L"Z ";
    case WQ_DERIVE_ALL: return L"All ";
    case WQ_DERIVE_XX: return L"XX ";
    case WQ_DERIVE_YY: return L"YY ";
    case WQ_DERIVE_ZZ: return L"ZZ ";
    case WQ_DERIVE_XY: return L"XY ";
    case WQ_DERIVE_YZ: return L"YZ ";
    case WQ_DERIVE_ZX: return L"ZX ";
    case WQ_DERIVE_VONMISES: return L"vonMises ";
    case WQ_DERIVE_PRINCIPAL_1:
    case WQ_DERIVE_PRINCIPAL_VECTOR_1: return L"1st Principal ";
    case WQ_DERIVE_PRINCIPAL_2:
    case WQ_DERIVE_PRINCIPAL_VECTOR_2: return L"2nd Principal ";
    case WQ_DERIVE_PRINCIPAL_3:
    case WQ_DERIVE_PRINCIPAL_VECTOR_3: return L"3rd Principal ";
    default: return L"";
    }
}

// Sets the record's own name. Example: WQ_DERIVE_XX with base name "Stress" gives "XX Stress";
// WQ_DERIVE_NONE leaves just "Stress".
void WqDataResultInfo::GetComponentName(const WqString& baseName)
{
    m_name = WqString(GetDeriveOperationLabel(m_deriveOperation)) + baseName;
}

void WqDataResultInfo::UpdateDimension()
{
    // Operations 1 to 14 make the result scalar and 15 to 18 make it vector; NONE and UNKNOWN keep
    // the current type.
    if (m_deriveOperation >= WQ_DERIVE_X && m_deriveOperation <= WQ_DERIVE_PRINCIPAL_3)
        m_type = WQ_RESTYPE_SCALAR;
    else if (m_deriveOperation >= WQ_DERIVE_PRINCIPAL_VECTOR_1 && m_deriveOperation <= WQ_DERIVE_DISPLACEMENT_VECTOR)
        m_type = WQ_RESTYPE_VECTOR;
}

// ---------------------------------------------------------------------------------------
// Meta data

WqDatabaseMetaData::~WqDatabaseMetaData()
{
    // The collections own their records, so clearing here deletes them all.
    Clear();
}

void WqDatabaseMetaData::Clear()
{
    m_models.Clear();
    m_states.Clear();
    m_geometries.Clear();
    m_scalarResults.Clear();
    m_vectorResults.Clear();
    m_tensorResults.Clear();
    m_displacementResults.Clear();
    m_visibilityResults.Clear();
    m_elementResults.Clear();
    m_transformations.Clear();
    m_sets.Clear();
    m_sections.Clear();
    m_elementProperties.Clear();
}

// Kind numbers are mapped explicitly: 4 is visibility and 5 is tensor, which differs from the list
// order used by states.
WqDataResultInfoINPArray* WqDatabaseMetaData::GetResultInfos(int kind)
{
    switch (kind) {
    case WQ_RESTYPE_SCALAR: return &m_scalarResults;
    case WQ_RESTYPE_VECTOR: return &m_vectorResults;
    case WQ_RESTYPE_DISPLACEMENT: return &m_displacementResults;
    case WQ_RESTYPE_VISIBILITY: return &m_visibilityResults;
    case WQ_RESTYPE_TENSOR: return &m_tensorResults;
    case WQ_RESTYPE_ELEMENT: return &m_elementResults;
    default: return nullptr;
    }
}

const WqDataResultInfoINPArray* WqDatabaseMetaData::GetResultInfos(int kind) const
{
    // The const overload reuses the non-const one, which only returns a member address.
    return const_cast<WqDatabaseMetaData*>(this)->GetResultInfos(kind);
}

WqDataResultInfo* WqDatabaseMetaData::FindResultInfo(int kind, int id) const
{
    const WqDataResultInfoINPArray* infos = GetResultInfos(kind);
    return infos ? infos->Find(id) : nullptr;
}

namespace {

// Appends the ids of the records in order, each id once (a hash set keeps this linear).
template <class Array>
void collectUniqueIds(const Array& records, WqIntArray& ids)
{
    // Example: records with ids 4, 2, 4, null, 9 give 4, 2, 9.
    ids.SetCount(0);
    std::unordered_set<int> seen;
    for (int i = 0; i < records.GetCount(); ++i) {
        const auto* record = records[i];
        if (record && seen.insert(record->GetId()).second)
            ids.Add(record->GetId());
    }
}

// Example: a result with no sections gives (id, -1); one with sections 3 and 5 gives (id, 3) and
// (id, 5); a pair already produced is skipped.
void collectIdPairs(const WqDataResultInfoINPArray& records, WqResultIDArray& pairs)
{
    pairs.Clear();
    std::set<WqResultID> seen;
    auto add = [&](int id, int section) {
        const WqResultID pair(id, section);
        if (seen.insert(pair).second)
            pairs.Add(pair);
    };
    for (int i = 0; i < records.GetCount(); ++i) {
        const WqDataResultInfo* info = records[i];
        if (!info)
            continue;
        const WqIntArray& sections = info->GetSectionIds();
        if (sections.GetCount() == 0) {
            add(info->GetId(), -1);
        } else {
            for (int s = 0; s < sections.GetCount(); ++s)
                add(info->GetId(), sections[s]);
        }
    }
}

} // namespace

void WqDatabaseMetaData::GetModelIds(WqIntArray& ids) const
{
    collectUniqueIds(m_models, ids);
}

void WqDatabaseMetaData::GetStateIds(WqIntArray& ids) const
{
    ids.SetCount(0);
    std::unordered_set<int> seen;
    for (int i = 0; i < m_states.GetCount(); ++i) {
        const WqDataStateInfo* state = m_states[i];
        // Group entries are skipped, and each id appears only once.
        if (state && !state->IsGroup() && seen.insert(state->GetId()).second)
            ids.Add(state->GetId());
    }
}

void WqDatabaseMetaData::GetSetIds(WqIntArray& ids) const
{
    ids.SetCount(0);
    // Reserves capacity in advance; there is no duplicate check, so repeated set ids are all kept.
    if (m_sets.GetCount() > 0)
        ids.Alloc(m_sets.GetCount(), -1, false);
    for (int i = 0; i < m_sets.GetCount(); ++i)
        if (const WqDataSetInfo* set = m_sets[i])
            ids.Add(set->GetId());
}

void WqDatabaseMetaData::GetTransformationIds(WqIntArray& ids) const
{
    collectUniqueIds(m_transformations, ids);
}

void WqDatabaseMetaData::GetDisplacementResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_displacementResults, ids);
}

void WqDatabaseMetaData::GetScalarResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_scalarResults, ids);
}

void WqDatabaseMetaData::GetVectorResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_vectorResults, ids);
}

void WqDatabaseMetaData::GetTensorResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_tensorResults, ids);
}

void WqDatabaseMetaData::GetVisibilityResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_visibilityResults, ids);
}

void WqDatabaseMetaData::GetElementResultIds(WqIntArray& ids) const
{
    collectUniqueIds(m_elementResults, ids);
}

void WqDatabaseMetaData::GetScalarResultIdPairs(WqResultIDArray& pairs) const
{
    collectIdPairs(m_scalarResults, pairs);
}

void WqDatabaseMetaData::GetVectorResultIdPairs(WqResultIDArray& pairs) const
{
    collectIdPairs(m_vectorResults, pairs);
}

void WqDatabaseMetaData::GetPartIds(WqIntArray& ids) const
{
    ids.SetCount(0);
    std::unordered_set<int> seen;
    // Part ids are made unique across all geometries, in the order they are first met.
    for (int g = 0; g < m_geometries.GetCount(); ++g) {
        const WqDataFEMGeometryInfo* geometry = m_geometries[g];
        if (!geometry)
            continue;
        const WqDataFEMPartInfoINPArray& parts = geometry->GetParts();
        for (int p = 0; p < parts.GetCount(); ++p)
            if (const WqDataFEMPartInfo* part = parts[p])
                if (seen.insert(part->GetId()).second)
                    ids.Add(part->GetId());
    }
}
