// The node and element blocks of a part whose geometry has not been written yet. Parts of
// mixed element types are regrouped by type; each group keeps the part index of each of its
// elements so that per-element values written in the part's own order can be matched.
#include <memory>
#include <new>
#include <string>

#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport_p.h"

namespace {

constexpr int kPolyhedron = 20;
constexpr int kUnknownType = 21;
constexpr int kNumTypes = 23;

// Copies up to three user-property lists that are not empty.
bool AddPropertyLists(const WqDataFEMElements* elements, QelmElementBlock* block)
{
    const int lists = elements->GetNumUserPropertyLists();
    for (int i = 0; i < lists && i < 3; ++i)
    {
        const WqIntArray* list = elements->GetUserPropertyList(i);
        if (list && list->GetCount() > 0 && !block->AddElementProperties(*list))
            return false;
    }
    return true;
}

// The polyhedron lists of a group: each polyhedron's node count, and the face data of the
// part's polyhedra copied whole (each byte value widened to int).
bool FillPolyhedronLists(const WqDataFEMElements* elements, const WqIntArray& list, QelmElementBlockGroup* group)
{
    const int n = list.GetCount();
    bool ok = group->polyhedronElementNodeCounts.Alloc(n);
    for (int k = 0; ok && k < n; ++k)
        group->polyhedronElementNodeCounts.Add(elements->GetNumElementNodes(list[k]));
    const std::vector<uint8_t>& faceCounts = elements->GetPolyhedronFaceCounts();
    const std::vector<uint8_t>& faceNodes = elements->GetPolyhedronFaceNodes();
    const std::vector<uint8_t>& faceNodeCounts = elements->GetPolyhedronFaceNodeCounts();
    ok = ok && group->polyhedronFaceCounts.Alloc(static_cast<int>(faceCounts.size())) &&
         group->polyhedronFaceLocalNodes.Alloc(static_cast<int>(faceNodes.size())) &&
         group->polyhedronFaceNodeCounts.Alloc(static_cast<int>(faceNodeCounts.size()));
    for (size_t i = 0; ok && i < faceCounts.size(); ++i)
        group->polyhedronFaceCounts.Add(faceCounts[i]);
    for (size_t i = 0; ok && i < faceNodes.size(); ++i)
        group->polyhedronFaceLocalNodes.Add(faceNodes[i]);
    for (size_t i = 0; ok && i < faceNodeCounts.size(); ++i)
        group->polyhedronFaceNodeCounts.Add(faceNodeCounts[i]);
    return ok;
}

// The part's element ids when there is one for every element (of a longer list, the first
// ones). A shorter list cannot number every element: the elements are written without ids,
// and the user is told, since the numbers of the source model are then lost.
const WqIntArray* UsableElementIds(const WqDataFEMPart* part, const WqDataFEMElements* elements)
{
    const WqIntArray* ids = elements->GetElementIds();
    const int count = elements->GetNumElements();
    if (!ids || ids->GetCount() >= count)
        return ids;
    QelmDbExpPrintLine("\tWARNING : part " + std::to_string(part->GetId()) + " has " +
                       std::to_string(ids->GetCount()) + " element ids for " + std::to_string(count) +
                       " elements; its elements are written without ids");
    return nullptr;
}

} // namespace

bool QelmDatabaseExport::WriteNodes(const WqNodes* nodes)
{
    QelmDbExpBlockRef<QelmNodeBlock> block(new (std::nothrow) QelmNodeBlock(m_database, m_nextGeometryBlockId));
    bool ok = static_cast<bool>(block);
    if (ok && nodes && nodes->GetCoordinates() && nodes->GetCoordinates()->GetCount() > 0)
    {
        const WqVectorArray& coordinates = *nodes->GetCoordinates();
        const int count = coordinates.GetCount();
        WqVectorFloatArray floats;
        ok = floats.Alloc(count, -1, true);
        for (int i = 0; ok && i < count; ++i)
        {
            const WqVector& v = coordinates[i];
            floats[i] = WqVectorFloat(QelmDbExpToFloat(v.x), QelmDbExpToFloat(v.y), QelmDbExpToFloat(v.z));
        }
        const WqIntArray* ids = nodes->GetIds();
        if (ids && ids->GetCount() != count)
        {
            LogError(gzn::String("Node ids do not match the node count"), GZN_CODE_LOCATION);
            ok = false;
        }
        ok = ok && block->TakeNodes(floats, ids);
    }
    if (ok)
        ok = block->WriteBlock();
    if (!ok)
        LogError(gzn::String("Node block write error"), GZN_CODE_LOCATION);
    return ok;
}

bool QelmDatabaseExport::WriteElementsGrouped(const WqDataFEMPart* part)
{
    const WqDataFEMElements* elements = part ? part->GetElements() : nullptr;
    if (!elements || !elements->HasPerElementTypes())
        return WriteElements(part);

    QelmDbExpBlockRef<QelmElementBlock> block(new (std::nothrow) QelmElementBlock(m_database, m_nextGeometryBlockId));
    if (!block)
    {
        LogError(gzn::String("Grouped element block write error"), GZN_CODE_LOCATION);
        return false;
    }
    block->SetNodeBlockID(m_nextGeometryBlockId);
    block->SetMapToNodeIDs(false);

    const int count = elements->GetNumElements();
    const WqIntArray* ids = UsableElementIds(part, elements);
    const WqIntArray& nodeIndices = elements->GetNodeIndices();

    // Count per type first so that every list is allocated once.
    int perType[kNumTypes] = {};
    int64_t nodeRefsPerType[kNumTypes] = {};
    bool ok = true;
    for (int e = 0; e < count; ++e)
    {
        const int type = elements->GetElementType(e);
        if (type < 0 || type >= kNumTypes)
        {
            ok = false;
            break;
        }
        ++perType[type];
        nodeRefsPerType[type] += elements->GetNumElementNodes(e);
    }
    std::vector<WqIntArray> indexLists(kNumTypes);
    for (int t = 0; ok && t < kNumTypes; ++t)
        if (perType[t] > 0)
            ok = indexLists[t].Alloc(perType[t]);
    for (int e = 0; ok && e < count; ++e)
        indexLists[elements->GetElementType(e)].Add(e);

    // A part whose elements all have one type (not polyhedra), their node lists laid end to
    // end in element order, has the group's connectivity as it stands: the part's array is
    // lent to the block for the write and taken back after it, as for a part of one type.
    WqIntArray* lent = nullptr;
    int lendType = -1;
    for (int t = 0; ok && t < kNumTypes && lendType < 0; ++t)
    {
        const int per = WqGetElementNodeCount(t);
        if (perType[t] != count || t == kPolyhedron || count < 1 || per < 1 ||
            int64_t(count) * per != nodeIndices.GetCount() || elements->GetElementStarts().GetCount() < count)
            continue;
        const int* starts = elements->GetElementStarts().GetData();
        bool laidOut = true;
        for (int e = 0; laidOut && e < count; ++e)
            laidOut = starts[e] == e * per && elements->GetNumElementNodes(e) == per;
        if (laidOut)
            lendType = t;
    }

    for (int t = 0; ok && t < kNumTypes; ++t)
    {
        const WqIntArray& list = indexLists[t];
        const int n = list.GetCount();
        if (n == 0)
            continue;
        std::unique_ptr<QelmElementBlockGroup> group(new (std::nothrow) QelmElementBlockGroup);
        if (!group)
        {
            ok = false;
            break;
        }
        group->type = t;
        group->count = n;
        const int64_t refs = t == kPolyhedron ? nodeRefsPerType[t] : int64_t(n) * WqGetElementNodeCount(t);
        if (t != lendType && (refs > INT32_MAX || !group->connectivity.Alloc(static_cast<int>(refs))))
        {
            ok = false;
            break;
        }
        for (int k = 0; ok && t != lendType && k < n; ++k)
        {
            const int e = list[k];
            const int start = elements->GetElementStarts()[e];
            const int nodes = elements->GetNumElementNodes(e);
            if (start < 0 || nodes < 0 || int64_t(start) + nodes > nodeIndices.GetCount())
            {
                ok = false;
                break;
            }
            ok = group->connectivity.AddValuesNoGrow(nodeIndices.GetData() + start, nodes);
        }
        if (ok && ids)
        {
            ok = group->ids.Alloc(n);
            for (int k = 0; ok && k < n; ++k)
                group->ids.Add((*ids)[list[k]]);
        }
        ok = ok && group->elementIndices.Alloc(n);
        if (ok)
            ok = group->elementIndices.SetValues(list.GetData(), n, 0);
        if (ok && t == kPolyhedron)
            ok = FillPolyhedronLists(elements, list, group.get());
        ok = ok && block->AddElementGroup(group.release());
        if (ok && t == lendType)
        {
            lent = &block->GetElementGroup(block->GetNumElementGroups() - 1)->connectivity;
            lent->Swap(const_cast<WqIntArray&>(nodeIndices));
        }
    }
    ok = ok && AddPropertyLists(elements, block.get());
    ok = ok && block->WriteBlock();
    if (lent)
        lent->Swap(const_cast<WqIntArray&>(nodeIndices));
    if (!ok)
        LogError(gzn::String("Grouped element block write error"), GZN_CODE_LOCATION);
    return ok;
}

bool QelmDatabaseExport::WriteElements(const WqDataFEMPart* part)
{
    QelmDbExpBlockRef<QelmElementBlock> block(new (std::nothrow) QelmElementBlock(m_database, m_nextGeometryBlockId));
    if (!block)
    {
        LogError(gzn::String("Element block write error"), GZN_CODE_LOCATION);
        return false;
    }
    block->SetNodeBlockID(m_nextGeometryBlockId);
    block->SetMapToNodeIDs(false);
    const WqDataFEMElements* elements = part ? part->GetElements() : nullptr;
    if (!elements)
    {
        LogError(gzn::String("No elements data"), GZN_CODE_LOCATION);
        return false;
    }
    bool ok = true;
    // The part's connectivity, the largest array of most models, is lent to the block for the
    // write and taken back after it (the block shifts it in place and back) rather than copied.
    WqIntArray* lent = nullptr;
    const int type = elements->GetSingleElementType();
    if (type != kUnknownType)
    {
        std::unique_ptr<QelmElementBlockGroup> group(new (std::nothrow) QelmElementBlockGroup);
        ok = static_cast<bool>(group);
        if (ok)
        {
            group->type = type;
            group->count = elements->GetNumElements();
            const WqIntArray* ids = UsableElementIds(part, elements);
            if (ids)
                ok = group->ids.Alloc(group->count) && group->ids.SetValues(ids->GetData(), group->count);
            // A part of polyhedra only still needs its polyhedron lists: without them the
            // group's connectivity could not be read back.
            if (type == kPolyhedron)
            {
                WqIntArray all;
                ok = ok && all.SetSequence(group->count) && FillPolyhedronLists(elements, all, group.get());
            }
            ok = ok && block->AddElementGroup(group.release());
            if (ok)
            {
                lent = &block->GetElementGroup(block->GetNumElementGroups() - 1)->connectivity;
                lent->Swap(const_cast<WqIntArray&>(elements->GetNodeIndices()));
            }
        }
    }
    ok = ok && AddPropertyLists(elements, block.get());
    ok = ok && block->WriteBlock();
    if (lent)
        lent->Swap(const_cast<WqIntArray&>(elements->GetNodeIndices()));
    if (!ok)
        LogError(gzn::String("Element block write error"), GZN_CODE_LOCATION);
    return ok;
}
