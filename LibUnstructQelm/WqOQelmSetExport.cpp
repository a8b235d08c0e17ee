// Element sets of the exported database as set blocks.
//
// A reader's element sets name elements of the database's parts; the file names elements by
// their place in the element blocks written for those parts. The sets are written once, from
// the geometry of the first state that is not a group, when the blocks of its parts are known.
// The file's set blocks hold elements only: node sets and sets of element faces have no form
// in it and stay with the reader.

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport_p.h"

namespace
{
constexpr int kElementItems = 4;
constexpr int kNumTypes = 23;

// The place of every element of the part in the element block written for it: a part of one
// type keeps its order; a part of mixed types is written type by type, ascending, each type's
// elements in part order (as the element export groups them).
bool ElementBlockPositions(const WqDataFEMElements* elements, std::vector<int>& positions)
{
    const int count = elements->GetNumElements();
    positions.assign(static_cast<size_t>(count), 0);
    if (!elements->HasPerElementTypes())
    {
        for (int e = 0; e < count; ++e)
            positions[static_cast<size_t>(e)] = e;
        return true;
    }
    int next[kNumTypes] = {};
    for (int e = 0; e < count; ++e)
    {
        const int type = elements->GetElementType(e);
        if (type < 0 || type >= kNumTypes)
            return false;
        ++next[type];
    }
    int start = 0;
    for (int t = 0; t < kNumTypes; ++t)
    {
        const int n = next[t];
        next[t] = start;
        start += n;
    }
    for (int e = 0; e < count; ++e)
        positions[static_cast<size_t>(e)] = next[elements->GetElementType(e)]++;
    return true;
}
}  // namespace

bool QelmDatabaseExport::WriteElementSets(WqDatabase* database, const WqDatabaseMetaData* metaData,
                                          const WqDataState* state,
                                          const std::map<WqIntPair, int>& writtenGeometries)
{
    WqDataSetManager* manager = database->GetDataSetManager();
    const WqDataSetInfoINPArray& infos = metaData->GetSetInfos();
    if (!manager || infos.GetCount() == 0)
        return true;

    // The state's parts by key, and the block places of their elements once asked for.
    std::map<WqIntPair, const WqDataFEMPart*> parts;
    for (int m = 0; m < state->GetNumModels(); ++m)
    {
        const WqDataFEMModel* model = state->GetModelAt(m);
        const WqDataFEMGeometry* geometry = model ? model->GetGeometry() : nullptr;
        for (int p = 0; geometry && p < geometry->GetNumParts(); ++p)
        {
            const WqDataFEMPart* part = geometry->GetPart(p);
            if (part)
                parts.emplace(part->GetPartID(), part);
        }
    }
    std::map<WqIntPair, std::vector<int>> positions;

    for (int i = 0; i < infos.GetCount(); ++i)
    {
        const WqDataSetInfo* info = infos[i];
        if (!info || info->GetItemType() != kElementItems)
            continue;
        const int setId = info->GetId();
        const bool loadedBefore = manager->FindSet(setId) != nullptr;
        WqIntArray ids;
        ids.Add(setId);
        WqDataSet* set = database->AddSets(ids, nullptr) ? manager->FindSet(setId) : nullptr;
        if (!set)
        {
            LogError(gzn::String("Error reading set (ID %1)").arg(setId), GZN_CODE_LOCATION);
            return false;
        }

        QelmDbExpBlockRef<QelmSetBlock> block(new (std::nothrow) QelmSetBlock(m_database, m_nextSetBlockId));
        bool ok = static_cast<bool>(block);
        if (ok)
        {
            block->SetSetID(setId);
            block->SetName(info->GetName());
            block->SetItemsSpecifiedAsIDs(false);
        }
        // The items come sorted by part: one item group per part written with elements.
        QelmSetItemGroup* group = nullptr;
        const std::vector<int>* places = nullptr;
        WqIntPair current(-1, -1);
        for (const WqDataSetItem& item : set->GetItems())
        {
            if (!ok)
                break;
            const WqIntPair key(item.geometryId, item.partId);
            if (!group || key != current)
            {
                current = key;
                group = nullptr;
                places = nullptr;
                const auto written = writtenGeometries.find(key);
                const auto part = parts.find(key);
                if (written == writtenGeometries.end() || written->second < 0 || part == parts.end() ||
                    !part->second->GetElements())
                    continue;
                auto found = positions.find(key);
                if (found == positions.end())
                {
                    found = positions.emplace(key, std::vector<int>()).first;
                    if (!ElementBlockPositions(part->second->GetElements(), found->second))
                    {
                        ok = false;
                        break;
                    }
                }
                places = &found->second;
                std::unique_ptr<QelmSetItemGroup> made(new (std::nothrow) QelmSetItemGroup);
                if (!made)
                {
                    ok = false;
                    break;
                }
                made->blockId = written->second;
                made->blockType = QELM_BLOCK_ELEMENTS;
                group = made.get();
                ok = block->AddItemGroup(made.release());
            }
            if (!group)
                continue;
            if (item.index < 0 || item.index >= static_cast<int>(places->size()))
                continue;
            ok = group->items.Add((*places)[static_cast<size_t>(item.index)]);
        }
        // A set none of whose elements lies in a written part has nothing to name in the file.
        const bool empty = ok && block->GetNumItemGroups() == 0;
        ok = ok && (empty || block->WriteBlock());
        if (!loadedBefore)
        {
            // The set served this block only: the database lets it go again.
            for (int k = manager->GetNumSets() - 1; k >= 0; --k)
                if (manager->GetSet(k) == set)
                {
                    manager->RemoveSetsFrom(k);
                    break;
                }
        }
        if (!ok)
        {
            LogError(gzn::String("Set block write error (ID %1)").arg(setId), GZN_CODE_LOCATION);
            return false;
        }
        if (!empty)
            ++m_nextSetBlockId;
    }
    return true;
}
