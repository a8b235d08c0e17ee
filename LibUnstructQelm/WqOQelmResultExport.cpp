// Result blocks (one per exported result and section, created before the first state and
// written after the last) and result-values blocks (one per result, state and part).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport_p.h"

// ---------------------------------------------------------------------------------------
// The map of result blocks

QelmDbExpResultBlocksToExport::QelmDbExpResultBlocksToExport() = default;

// Releases the one reference each listed block got on insertion. A block replaced in the lookup is
// still listed, so it too is released exactly once.
QelmDbExpResultBlocksToExport::~QelmDbExpResultBlocksToExport()
{
    for (QelmResultBlock* block : m_resultBlocks)
        block->Release();
    for (QelmTransformationResultsBlock* block : m_transformationBlocks)
        block->Release();
}

// Logs only when the logger's level lets errors through.
void QelmDbExpResultBlocksToExport::logError(const char* message)
{
    gzn::Logger* logger = gzn::LogManager::instance()->logger(gzn::String("mor.gzn.unstruct.qelm"));
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(gzn::String(message), GZN_CODE_LOCATION);
}

// Kinds 1 to 6 map to the six maps at index kind - 1; any other kind is logged and gives null.
QelmDbExpResultBlocksToExport::IdToBlockMap* QelmDbExpResultBlocksToExport::idToBlockMap(int kind)
{
    if (kind < 1 || kind > 6)
    {
        logError("Registering unsupportd result type for export");
        return nullptr;
    }
    return &m_maps[kind - 1];
}

// Holds one reference to the block for as long as this map lives. A null block is refused without
// a log line. m_resultBlocks keeps creation order, which is the order writeAll follows.
bool QelmDbExpResultBlocksToExport::insert(int kind, const WqResultID& id, QelmResultBlock* block)
{
    IdToBlockMap* map = kind >= 1 && kind <= 6 ? &m_maps[kind - 1] : nullptr;
    if (!map)
    {
        logError("Registering unsupported result type for export");
        return false;
    }
    if (!block)
        return false;
    block->AddRef();
    QelmResultBlock*& slot = (*map)[id];
    // A second block for the same id replaces the first in the lookup; both stay listed
    // (and referenced) in creation order, as both were created.
    slot = block;
    m_resultBlocks.push_back(block);
    return true;
}

// An id with no block gives null, and the state writers skip such a result as not exported.
QelmResultBlock* QelmDbExpResultBlocksToExport::get(int kind, const WqResultID& id)
{
    IdToBlockMap* map = idToBlockMap(kind);
    if (!map)
    {
        logError("Querying unsupported result type for export");
        return nullptr;
    }
    IdToBlockMap::const_iterator it = map->find(id);
    return it == map->end() ? nullptr : it->second;
}

// A second block for the same transformation id replaces the first in the lookup, and both stay
// listed and referenced.
void QelmDbExpResultBlocksToExport::insertTransformation(int transformationId, QelmTransformationResultsBlock* block)
{
    if (!block)
        return;
    block->AddRef();
    m_transformations[transformationId] = block;
    m_transformationBlocks.push_back(block);
}

QelmTransformationResultsBlock* QelmDbExpResultBlocksToExport::getTransformation(int transformationId) const
{
    std::map<int, QelmTransformationResultsBlock*>::const_iterator it = m_transformations.find(transformationId);
    return it == m_transformations.end() ? nullptr : it->second;
}

// Writes every result block in creation order, then every transformation block, and stops with
// false at the first failure. It runs after the last state, so the state entries of each block
// already list the values block ids recorded for it.
bool QelmDbExpResultBlocksToExport::writeAll()
{
    for (QelmResultBlock* block : m_resultBlocks)
        if (!block->WriteBlock())
            return false;
    for (QelmTransformationResultsBlock* block : m_transformationBlocks)
        if (!block->WriteBlock())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Which results, and their blocks

bool IsResultExported(const WqDataResultInfo* info, const WqDatabaseMetaData* metaData)
{
    if (!info)
        return false;
    if (info->GetSourceResultId() < 0)
        return true;
    // A derived result is exported only as the base of a scalar or vector result.
    for (int kind = 1; kind <= 2; ++kind)
    {
        const WqDataResultInfoINPArray* infos = metaData->GetResultInfos(kind);
        if (!infos)
            continue;
        for (int i = 0; i < infos->GetCount(); ++i)
        {
            const WqDataResultInfo* other = infos->Get(i);
            if (other && other->GetSourceResultId() == info->GetId() &&
                other->GetSourceResultType() == info->GetType())
                return true;
        }
    }
    return false;
}

// Each exported result adds one id per section, or (id, -1) when it has no sections; AddUnique
// drops repeats.
void QelmDatabaseExport::CollectResultIds(const WqDatabaseMetaData* metaData, int kind, WqResultIDArray& result)
{
    result.Clear();
    const WqDataResultInfoINPArray* infos = metaData ? metaData->GetResultInfos(kind) : nullptr;
    if (!infos)
        return;
    for (int i = 0; i < infos->GetCount(); ++i)
    {
        const WqDataResultInfo* info = infos->Get(i);
        if (!info || !IsResultExported(info, metaData))
            continue;
        const WqIntArray& sections = info->GetSectionIds();
        if (sections.GetCount() == 0)
            result.AddUnique(WqResultID(info->GetId(), -1));
        for (int s = 0; s < sections.GetCount(); ++s)
            result.AddUnique(WqResultID(info->GetId(), sections[s]));
    }
}

bool QelmDatabaseExport::CreateResultBlocks(const WqDatabaseMetaData* metaData, const WqStateSpec& spec,
                                            QelmDbExpResultBlocksToExport& map)
{
    // Block ids start at 1 and run on across kinds in the order scalar, vector, tensor,
    // displacement, visibility, element. A block's id therefore depends on how many blocks the
    // earlier kinds produced.
    static const int kinds[6] = {1, 2, 5, 3, 4, 6};
    int nextBlockId = 1;
    for (int k = 0; k < 6; ++k)
    {
        const int kind = kinds[k];
        const WqResultIDArray* pairList = nullptr;
        const WqIntArray* idList = nullptr;
        switch (kind)
        {
        case 1: pairList = spec.m_pScalarResults; break;
        case 2: pairList = spec.m_pVectorResults; break;
        case 5: pairList = spec.m_pTensorResults; break;
        case 6: pairList = spec.m_pElementResults; break;
        case 3: idList = spec.m_pDisplacementResults; break;
        case 4: idList = spec.m_pVisibilityResults; break;
        }
        // A kind with no result infos adds no blocks and uses no ids.
        const WqDataResultInfoINPArray* infos = metaData->GetResultInfos(kind);
        if (!infos)
            continue;
        for (int i = 0; i < infos->GetCount(); ++i)
        {
            const WqDataResultInfo* info = infos->Get(i);
            if (!info || !IsResultExported(info, metaData))
                continue;
            const WqIntArray& sections = info->GetSectionIds();
            // A result without sections still gets one block, under section -1.
            const int numSections = sections.GetCount() > 0 ? sections.GetCount() : 1;
            for (int s = 0; s < numSections; ++s)
            {
                const WqResultID id(info->GetId(), sections.GetCount() > 0 ? sections[s] : -1);
                bool selected;
                // Displacement and visibility selections list bare result ids, so every section of
                // a listed result is selected; the other kinds select (id, section) pairs. A
                // missing or empty selection list selects everything.
                if (kind == 3 || kind == 4)
                    selected = !idList || idList->GetCount() == 0 || idList->Find(id.resultId) >= 0;
                else
                    selected = !pairList || pairList->GetCount() == 0 || pairList->Find(id) >= 0;
                if (!selected)
                    continue;
                QelmDbExpBlockRef<QelmResultBlock> block(new (std::nothrow) QelmResultBlock(m_database, nextBlockId++));
                if (!block)
                    return false;
                block->SetResultType(info->GetType());
                block->SetResultMapping(info->GetMapping());
                block->SetResultID(id);
                block->SetName(info->GetName());
                block->SetBaseResultID(info->GetSourceResultId());
                block->SetBaseResultType(info->GetSourceResultType());
                block->SetDeriveOperation(info->GetDeriveOperation());
                block->SetStrainType(info->GetStrainType());
                // map.insert takes its own reference, so the block outlives this scope.
                map.insert(kind, id, block.get());
            }
        }
    }

    // Transformation blocks are numbered separately, from 1. Without a transformation list every
    // transformation is exported, but an empty list exports none, unlike the result lists, where
    // empty means all.
    const WqDataTransformationInfoINPArray& transformations = metaData->GetTransformationInfos();
    int nextTransformationId = 1;
    for (int i = 0; i < transformations.GetCount(); ++i)
    {
        const WqDataTransformationInfo* info = transformations.Get(i);
        if (!info)
            continue;
        if (spec.m_pTransformations && spec.m_pTransformations->Find(info->GetId()) < 0)
            continue;
        QelmDbExpBlockRef<QelmTransformationResultsBlock> block(
            new (std::nothrow) QelmTransformationResultsBlock(m_database, nextTransformationId++));
        if (!block)
            return false;
        block->SetResultID(info->GetId());
        block->SetName(info->GetName());
        map.insertTransformation(info->GetId(), block.get());
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Values per state and part

void QelmDatabaseExport::PrintResultProgress(const WqDataResultInfo* info)
{
    // Types other than 2, 5, 3 and 4 print as scalar, and mappings other than 2, 3 and 4 print as
    // [N]; a null ASCII name is left out. For example, type 2, mapping 3 and name Stress print a
    // tab followed by "Writing vector Stress [EN]".
    if (!info)
        return;
    const char* kind = "scalar";
    switch (info->GetType())
    {
    case 2: kind = "vector"; break;
    case 5: kind = "tensor"; break;
    case 3: kind = "displacement"; break;
    case 4: kind = "visibility result"; break;
    default: break;
    }
    const char* label = "[N]";
    switch (info->GetMapping())
    {
    case 2: label = "[E]"; break;
    case 3: label = "[EN]"; break;
    case 4: label = "[EF]"; break;
    default: break;
    }
    std::string line("\tWriting ");
    line += kind;
    line += ' ';
    WqString name = info->GetName();
    const char* narrow = name.GetAscii();
    if (narrow)
        line += narrow;
    line += ' ';
    line += label;
    QelmDbExpPrintLine(line);
}

bool QelmDatabaseExport::WritePartResultValues(int partId, const WqStateSpec& spec, const WqDatabaseMetaData* metaData,
                                               const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                               const WqDataState* state, QelmDbExpResultBlocksToExport& map)
{
    // Writes each selected kind for one part and state, and stops at the first failure; a kind
    // without a selection list is skipped. Result values block ids are handed out in this order,
    // scalars first.
    if (spec.m_pScalarResults &&
        !WriteScalarResults(partId, spec.m_pScalarResults, metaData, model, geometry, state, map))
        return false;
    if (spec.m_pVectorResults &&
        !WriteVectorResults(partId, spec.m_pVectorResults, metaData, model, geometry, state, map))
        return false;
    if (spec.m_pTensorResults &&
        !WriteTensorResults(partId, spec.m_pTensorResults, metaData, model, geometry, state, map))
        return false;
    if (spec.m_pDisplacementResults &&
        !WriteDisplacementResults(partId, spec.m_pDisplacementResults, metaData, model, geometry, state, map))
        return false;
    if (spec.m_pVisibilityResults &&
        !WriteVisibilityResults(partId, spec.m_pVisibilityResults, metaData, model, geometry, state, map))
        return false;
    if (spec.m_pTransformations &&
        !WriteTransformationResultValuesBlocks(partId, spec.m_pTransformations, metaData, model, geometry, state, map))
        return false;
    return true;
}

namespace {

WqDataPartKey PartKey(const WqDataFEMModel* model, int partId)
{
    WqDataPartKey key;
    key.partId = partId;
    key.modelId = model->GetId();
    return key;
}

// The state entry of a result block for the state, added when missing.
QelmResultStateEntry* StateEntry(QelmResultBlock* block, int stateId)
{
    QelmResultStateEntry* entry = block->FindStateResult(stateId);
    if (entry)
        return entry;
    entry = new (std::nothrow) QelmResultStateEntry;
    if (!entry)
        return nullptr;
    entry->stateId = stateId;
    if (!block->AddStateResult(entry))
        return nullptr;
    return block->FindStateResult(stateId);
}

} // namespace

// Checks the number of items of a part result against the part it belongs to. A result
// that does not fit its mesh cannot be written (its values would be read against the wrong
// items, or the index maps of the surface would read past its end).
bool QelmDatabaseExport::CheckResultLength(const char* kind, int mapping, int64_t count)
{
    // Checks against the part that m_partData currently holds, so that part must be loaded before
    // its results are written.
    const WqDataFEMPart* part = m_partData.GetPart();
    if (!part)
        return false;
    // Expected counts by mapping: 1 is nodes, 2 is elements, 3 is element-node indices, and 4 is
    // faces summed over the elements. For example, two elements with 6 and 4 faces expect 10
    // values. A part without nodes or elements expects 0.
    int64_t expected = -1;
    const WqDataFEMElements* elements = part->GetElements();
    switch (mapping)
    {
    case 1:
        expected = part->GetNodes() ? part->GetNodes()->GetNumNodes() : 0;
        break;
    case 2:
        expected = elements ? elements->GetNumElements() : 0;
        break;
    case 3:
        expected = elements ? elements->GetNumNodeIndices() : 0;
        break;
    case 4:
        if (elements)
        {
            expected = 0;
            for (int e = 0; e < elements->GetNumElements(); ++e)
                expected += elements->GetNumFaces(e);
        }
        else
            expected = 0;
        break;
    default:
        // Values whose place is not known cannot be checked; they are written as they are.
        return true;
    }
    // A mismatch is logged with both counts, and the export fails.
    if (expected == count)
        return true;
    LogError(gzn::String("The %1 result of part %2 holds %3 values where the part has %4")
                 .arg(kind)
                 .arg(part->GetId())
                 .arg(static_cast<long long>(count))
                 .arg(static_cast<long long>(expected)),
             GZN_CODE_LOCATION);
    return false;
}

bool QelmDatabaseExport::WritePartResultValues(QelmResultStateEntry* entry, const char* kind, int mapping,
                                               int64_t count, const std::function<bool(const WqIntArray*)>& write)
{
    if (!CheckResultLength(kind, mapping, count))
        return false;
    // A surface-only export writes the values of the surface items only, picked through the map.
    WqIntArray indexMap;
    // The surface map is built for the same mapping that was just checked.
    if (m_surfaceOnly && !m_partData.GetIndexMap(&indexMap, mapping))
        return false;
    if (!write(m_surfaceOnly ? &indexMap : nullptr))
        return false;
    // The writer's block used m_nextResultValuesBlockId, so this records that same id and then
    // moves the counter on. A failed writer leaves the counter for the next block.
    entry->ids.Add(m_nextResultValuesBlockId);
    ++m_nextResultValuesBlockId;
    return true;
}

bool QelmDatabaseExport::WriteScalarResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                            const WqDataState* state, QelmDbExpResultBlocksToExport& map)
{
    // t is the model's index in the state; together with the part id it finds the part's geometry
    // block, which the values block maps to.
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        const WqResultID id = ids->GetAt(i);
        QelmResultBlock* block = map.get(1, id);
        // A result without a block was not selected for export and produces nothing.
        if (!block)
            continue;
        // Progress is printed before the base-result check, so results that have a base are listed
        // even though no values are written for them.
        PrintResultProgress(metaData->FindResultInfo(1, id.resultId));
        // A scalar with a base result gets no state entry and no values here.
        if (block->GetBaseResultID() >= 0)
            continue;
        QelmResultStateEntry* entry = StateEntry(block, state->GetId());
        if (!entry)
            return false;
        const int blockId = geometry->FindBlockRef(t, partId).blockId;
        const WqDataPartScalarResult* result = state->GetPartScalarResult(PartKey(model, partId), id);
        // A part with no values for this result writes nothing, but the state entry was already
        // added to the block.
        if (!result || result->GetNumValues() <= 0)
            continue;
        if (!WritePartResultValues(entry, "scalar", result->GetMapping(), result->GetNumValues(),
                                   [&](const WqIntArray* indexMap) {
                                       return WriteScalarResultValuesBlock(result, blockId, indexMap);
                                   }))
            return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteVectorResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                            const WqDataState* state, QelmDbExpResultBlocksToExport& map)
{
    // The same steps as the scalar writer, without the base-result check.
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        const WqResultID id = ids->GetAt(i);
        QelmResultBlock* block = map.get(2, id);
        if (!block)
            continue;
        PrintResultProgress(metaData->FindResultInfo(2, id.resultId));
        QelmResultStateEntry* entry = StateEntry(block, state->GetId());
        if (!entry)
            return false;
        const int blockId = geometry->FindBlockRef(t, partId).blockId;
        const WqDataPartVectorResult* result = state->GetPartVectorResult(PartKey(model, partId), id);
        if (!result || result->GetNumValues() <= 0)
            continue;
        if (!WritePartResultValues(entry, "vector", result->GetMapping(), result->GetNumValues(),
                                   [&](const WqIntArray* indexMap) {
                                       return WriteVectorResultValuesBlock(result, blockId, indexMap);
                                   }))
            return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteTensorResults(int partId, const WqResultIDArray* ids, const WqDatabaseMetaData* metaData,
                                            const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                            const WqDataState* state, QelmDbExpResultBlocksToExport& map)
{
    // The same steps again; tensors also check that the held values split into sixes.
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        const WqResultID id = ids->GetAt(i);
        QelmResultBlock* block = map.get(5, id);
        if (!block)
            continue;
        PrintResultProgress(metaData->FindResultInfo(5, id.resultId));
        QelmResultStateEntry* entry = StateEntry(block, state->GetId());
        if (!entry)
            return false;
        const int blockId = geometry->FindBlockRef(t, partId).blockId;
        const WqDataPartTensorResult* result = state->GetPartTensorResult(PartKey(model, partId), id);
        if (!result || result->GetNumTensors() <= 0)
            continue;
        // Floats held stay floats (asking for the doubles would widen them).
        const int64_t held = result->GetFloatValues() ? result->GetFloatValues()->GetCount()
                                                      : result->GetValues()->GetCount();
        // For example, 18 held values make three tensors, while 20 fail here.
        if (held % 6 != 0)
        {
            LogError(gzn::String("The tensor result of part %1 holds %2 values, not six per tensor")
                         .arg(partId)
                         .arg(held),
                     GZN_CODE_LOCATION);
            return false;
        }
        // The tensor type is passed where the other writers pass the mapping, so CheckResultLength
        // compares the tensor count with the item count for that value.
        if (!WritePartResultValues(entry, "tensor", result->GetTensorType(), result->GetNumTensors(),
                                   [&](const WqIntArray* indexMap) {
                                       return WriteTensorResultValuesBlock(result, blockId, indexMap);
                                   }))
            return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteDisplacementResults(int partId, const WqIntArray* ids,
                                                  const WqDatabaseMetaData* metaData, const WqDataFEMModel* model,
                                                  const QelmGeometryState* geometry, const WqDataState* state,
                                                  QelmDbExpResultBlocksToExport& map)
{
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        // Displacement selections are bare result ids, looked up under section -1.
        const WqResultID id((*ids)[i], -1);
        QelmResultBlock* block = map.get(3, id);
        if (!block)
            continue;
        PrintResultProgress(metaData->FindResultInfo(3, id.resultId));
        QelmResultStateEntry* entry = StateEntry(block, state->GetId());
        if (!entry)
            return false;
        const int blockId = geometry->FindBlockRef(t, partId).blockId;
        const WqDataPartDisplacements* result = state->GetPartDisplacements(PartKey(model, partId), id.resultId);
        const int positions = result ? result->GetNumPositions() : 0;
        if (positions <= 0)
            continue;
        // Positions are checked against the part's node count (mapping 1).
        if (!WritePartResultValues(entry, "displacement", 1, positions,
                                   [&](const WqIntArray* indexMap) {
                                       return WriteDisplacementResultValuesBlock(result, blockId, indexMap);
                                   }))
            return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteVisibilityResults(int partId, const WqIntArray* ids, const WqDatabaseMetaData* metaData,
                                                const WqDataFEMModel* model, const QelmGeometryState* geometry,
                                                const WqDataState* state, QelmDbExpResultBlocksToExport& map)
{
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        const WqResultID id((*ids)[i], -1);
        QelmResultBlock* block = map.get(4, id);
        if (!block)
            continue;
        PrintResultProgress(metaData->FindResultInfo(4, id.resultId));
        QelmResultStateEntry* entry = StateEntry(block, state->GetId());
        if (!entry)
            return false;
        const int blockId = geometry->FindBlockRef(t, partId).blockId;
        const WqDataPartVisibilityResult* result = state->GetPartVisibility(PartKey(model, partId), id.resultId);
        if (!result || !result->GetValues() || result->GetValues()->GetCount() <= 0)
            continue;
        // Visibility flags are checked against the part's element count (mapping 2).
        if (!WritePartResultValues(entry, "visibility", 2, result->GetValues()->GetCount(),
                                   [&](const WqIntArray* indexMap) {
                                       return WriteVisibilityResultValuesBlock(result, blockId, indexMap);
                                   }))
            return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteTransformationResultValuesBlocks(int partId, const WqIntArray* ids,
                                                               const WqDatabaseMetaData*, const WqDataFEMModel* model,
                                                               const QelmGeometryState* geometry,
                                                               const WqDataState* state,
                                                               QelmDbExpResultBlocksToExport& map)
{
    // Transformation values blocks take their ids from a separate counter. They are written
    // without a length check or surface map and always map to the part's geometry block as an
    // elements block.
    const int t = state->FindModelIndex(model->GetId());
    for (int i = 0; i < ids->GetCount(); ++i)
    {
        QelmTransformationResultsBlock* block = map.getTransformation((*ids)[i]);
        if (!block)
            continue;
        // The state entry is added even when this part has no matrix for the state, so the state
        // is listed in the block either way.
        QelmResultStateEntry* entry = block->FindState(state->GetId());
        if (!entry)
        {
            entry = new (std::nothrow) QelmResultStateEntry;
            if (!entry)
                return false;
            entry->stateId = state->GetId();
            // Looked up again after adding so the held pointer is used; a failed add or lookup
            // ends the export.
            if (!block->AddState(entry) || !(entry = block->FindState(state->GetId())))
                return false;
        }
        const WqMatrix4* matrix = state->GetPartTransformation(PartKey(model, partId), (*ids)[i]);
        if (!matrix)
            continue;
        const QelmBlockRef ref = geometry->FindBlockRef(t, partId);
        QelmDbExpBlockRef<QelmTransformationResultValuesBlock> values(
            new (std::nothrow) QelmTransformationResultValuesBlock(m_database, m_nextTransformationValuesBlockId));
        bool ok = static_cast<bool>(values);
        if (ok)
        {
            values->SetMapToBlockID(ref.blockId);
            values->SetMapToBlockType(QELM_BLOCK_ELEMENTS);
            values->SetMatrix(*matrix);
            ok = values->WriteBlock();
        }
        if (!ok)
        {
            LogError(gzn::String("Transformation result values block write error"), GZN_CODE_LOCATION);
            return false;
        }
        // The counter moves only after a successful write, so the ids of written blocks stay
        // consecutive.
        entry->ids.Add(m_nextTransformationValuesBlockId);
        ++m_nextTransformationValuesBlockId;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Values writers

bool QelmDatabaseExport::WriteValuesBlockCommon(QelmResultValuesBlock* block, const char* failureMessage)
{
    // Writes the block and logs the caller's message when that fails.
    const bool ok = block->WriteBlock();
    if (!ok)
        LogError(gzn::String(failureMessage), GZN_CODE_LOCATION);
    return ok;
}

namespace {

// Checks every index of a surface map against the length of the values it reads.
bool MapFits(const WqIntArray* map, int64_t count)
{
    // Every index must lie in [0, count); an empty map fits any length.
    for (int i = 0; i < map->GetCount(); ++i)
        if ((*map)[i] < 0 || (*map)[i] >= count)
            return false;
    return true;
}

// Index of the source value that output value i takes: through the surface map when there is one.
int SourceIndex(const WqIntArray* indexMap, int i)
{
    return indexMap ? (*indexMap)[i] : i;
}

// Narrows the n doubles of a malloc'd buffer to floats in the same buffer and gives back
// what the floats do not need; the floats, for the caller to free. From the front, float i
// (bytes 4i to 4i + 4) overwrites only doubles already read; through small blocks so that
// the conversion works on distinct arrays.
float* NarrowInPlace(void* buffer, int64_t n)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    constexpr int64_t kBlock = 1024;
    // Each block is copied out to `in` before `out` is written back, so reads and writes never
    // share an array. For example, the block at 1024 reads bytes 8192 to 16383 and writes bytes
    // 4096 to 8191, which the first block already read.
    double in[kBlock];
    float out[kBlock];
    for (int64_t at = 0; at < n; at += kBlock)
    {
        const int64_t m = std::min(kBlock, n - at);
        std::memcpy(in, bytes + 8 * at, static_cast<size_t>(m) * sizeof(double));
        for (int64_t k = 0; k < m; ++k)
            out[k] = QelmDbExpToFloat(in[k]);
        std::memcpy(bytes + 4 * at, out, static_cast<size_t>(m) * sizeof(float));
    }
    // Shrinks the buffer to n floats, at least one so realloc never gets zero. If the shrink
    // fails, the larger buffer still holds the floats at its front.
    void* kept = std::realloc(buffer, static_cast<size_t>(std::max<int64_t>(n, 1)) * sizeof(float));
    return static_cast<float*>(kept ? kept : buffer);
}

// Whether a result array may be taken over: values the array owns (or, where the taker only
// swaps the array into its own, shares with their owner), all of them written (no surface map
// picks some).
template <typename Array>
bool MayTake(bool takeStateValues, const Array* values, const WqIntArray* indexMap, bool sharedToo = false)
{
    return takeStateValues && !indexMap && values && values->GetCount() > 0 &&
           (!values->IsExternal() || (sharedToo && values->IsShared())) && values->GetData();
}

} // namespace

bool QelmDatabaseExport::WriteResultValuesBlock(int dimensions, int64_t sourceCount, int mapToBlockId,
                                                const WqIntArray* indexMap, const char* message,
                                                const std::function<bool(QelmResultValuesBlock&, int)>& fill)
{
    // The block takes the next values block id, but the counter is not moved here;
    // WritePartResultValues moves it after success.
    QelmDbExpBlockRef<QelmResultValuesBlock> block(
        new (std::nothrow) QelmResultValuesBlock(m_database, m_nextResultValuesBlockId));
    // Every map index must lie within the source values before fill reads through it. For example,
    // a map holding 5 against a sourceCount of 5 fails.
    if (!block || (indexMap && !MapFits(indexMap, sourceCount)))
    {
        LogError(gzn::String(message), GZN_CODE_LOCATION);
        return false;
    }
    block->SetNumDimensions(dimensions);
    block->SetMapToBlockID(mapToBlockId);
    // With a surface map, one value per map entry is written; without one, every source value is.
    const int count = indexMap ? indexMap->GetCount() : static_cast<int>(sourceCount);
    if (!fill(*block.get(), count))
    {
        LogError(gzn::String(message), GZN_CODE_LOCATION);
        return false;
    }
    return WriteValuesBlockCommon(block.get(), message);
}

bool QelmDatabaseExport::WriteScalarResultValuesBlock(const WqDataPartScalarResult* result, int mapToBlockId,
                                                      const WqIntArray* indexMap)
{
    // Floats of a state loaded for the export are its values as they are written.
    if (WqFloatArray* held = result->GetFloatValues())
        return WriteFloatValuesBlock(held, 1, mapToBlockId, indexMap, "Scalar result values block write error");
    WqRealArray* values = result->GetValues();
    return WriteResultValuesBlock(1, values->GetCount(), mapToBlockId, indexMap,
                                  "Scalar result values block write error",
                                  [&](QelmResultValuesBlock& block, int count) {
                                      WqFloatArray floats;
                                      // When taking is allowed, the buffer from ReleaseData is
                                      // narrowed where it is, adopted by a float array and handed
                                      // to the block, with no copy.
                                      if (MayTake(m_takeStateValues, values, indexMap))
                                      {
                                          floats.Adopt(NarrowInPlace(values->ReleaseData(), count), count);
                                          return block.TakeFloats(floats);
                                      }
                                      // Otherwise output value i is the source value at
                                      // SourceIndex(i), narrowed. A count of zero writes a block
                                      // with no values set.
                                      bool ok = floats.Alloc(count, -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                          floats[i] = QelmDbExpToFloat((*values)[SourceIndex(indexMap, i)]);
                                      return ok && (count == 0 || block.TakeFloats(floats));
                                  });
}

bool QelmDatabaseExport::WriteVectorValuesBlock(WqVectorArray* values, int mapToBlockId,
                                                const WqIntArray* indexMap, const char* message, bool mayTake)
{
    // When mayTake is false, the values are copied even where MayTake would allow taking them.
    return WriteResultValuesBlock(3, values ? values->GetCount() : 0, mapToBlockId, indexMap, message,
                                  [&](QelmResultValuesBlock& block, int count) {
                                      WqVectorFloatArray floats;
                                      static_assert(sizeof(WqVector) == 3 * sizeof(double) &&
                                                        sizeof(WqVectorFloat) == 3 * sizeof(float),
                                                    "vectors are three packed values");
                                      if (mayTake && MayTake(m_takeStateValues, values, indexMap))
                                      {
                                          // Each vector is three packed doubles, as checked above,
                                          // so 3 x count doubles narrow into count packed float
                                          // vectors in the same buffer.
                                          float* narrowed = NarrowInPlace(values->ReleaseData(), 3 * int64_t(count));
                                          floats.Adopt(reinterpret_cast<WqVectorFloat*>(narrowed), count);
                                          return block.TakeVectors(floats, nullptr);
                                      }
                                      bool ok = floats.Alloc(count, -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                      {
                                          const WqVector& v = (*values)[SourceIndex(indexMap, i)];
                                          floats[i] = WqVectorFloat(QelmDbExpToFloat(v.x), QelmDbExpToFloat(v.y),
                                                                    QelmDbExpToFloat(v.z));
                                      }
                                      return ok && (count == 0 || block.TakeVectors(floats, nullptr));
                                  });
}

bool QelmDatabaseExport::WriteFloatValuesBlock(WqFloatArray* held, int dimensions, int mapToBlockId,
                                               const WqIntArray* indexMap, const char* message)
{
    // held holds dimensions floats per item, so the item count is its length divided by
    // dimensions; for example, 18 floats with 6 dimensions are 3 items.
    return WriteResultValuesBlock(dimensions, held->GetCount() / dimensions, mapToBlockId, indexMap, message,
                                  [&](QelmResultValuesBlock& block, int count) {
                                      const int64_t n = int64_t(count) * dimensions;
                                      // Taking needs exactly count x dimensions floats, and shared
                                      // arrays may be taken too. A remainder, such as 19 floats
                                      // with 6 dimensions, forces the copy below.
                                      if (MayTake(m_takeStateValues, held, indexMap, true) && held->GetCount() == n)
                                          return block.TakeFloats(*held);
                                      // Picked (a float widened and narrowed again is itself).
                                      WqFloatArray floats;
                                      bool ok = n <= INT32_MAX && floats.Alloc(static_cast<int>(n), -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                      {
                                          const int64_t source = SourceIndex(indexMap, i);
                                          for (int c = 0; c < dimensions; ++c)
                                              floats[dimensions * i + c] =
                                                  QelmDbExpToFloat((*held)[dimensions * source + c]);
                                      }
                                      return ok && (count == 0 || block.TakeFloats(floats));
                                  });
}

bool QelmDatabaseExport::WriteVectorFloatsBlock(WqVectorFloatArray* held, int mapToBlockId,
                                                const WqIntArray* indexMap, const char* message)
{
    return WriteResultValuesBlock(3, held->GetCount(), mapToBlockId, indexMap, message,
                                  [&](QelmResultValuesBlock& block, int count) {
                                      // Float vectors need no narrowing: they are taken whole when
                                      // allowed and the counts match, and otherwise copied one by
                                      // one through the map.
                                      if (MayTake(m_takeStateValues, held, indexMap) && held->GetCount() == count)
                                          return block.TakeVectors(*held, nullptr);
                                      WqVectorFloatArray floats;
                                      bool ok = floats.Alloc(count, -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                          floats[i] = (*held)[SourceIndex(indexMap, i)];
                                      return ok && (count == 0 || block.TakeVectors(floats, nullptr));
                                  });
}

bool QelmDatabaseExport::WriteVectorResultValuesBlock(const WqDataPartVectorResult* result, int mapToBlockId,
                                                      const WqIntArray* indexMap)
{
    // Float vectors held by the result go straight through without widening.
    if (WqVectorFloatArray* held = result->GetFloatValues())
        return WriteVectorFloatsBlock(held, mapToBlockId, indexMap, "Vector result values block write error");
    return WriteVectorValuesBlock(result->GetValues(), mapToBlockId, indexMap,
                                  "Vector result values block write error", true);
}

bool QelmDatabaseExport::WriteTensorResultValuesBlock(const WqDataPartTensorResult* result, int mapToBlockId,
                                                      const WqIntArray* indexMap)
{
    // Floats of a state loaded for the export are its values already narrowed.
    if (WqFloatArray* held = result->GetFloatValues())
        return WriteFloatValuesBlock(held, 6, mapToBlockId, indexMap, "Tensor result values block write error");
    WqRealArray* values = result->GetValues();
    // Tensors are six doubles each and count is the number of tensors, so a taken buffer narrows 6
    // x count doubles.
    return WriteResultValuesBlock(6, values->GetCount() / 6, mapToBlockId, indexMap,
                                  "Tensor result values block write error",
                                  [&](QelmResultValuesBlock& block, int count) {
                                      WqFloatArray floats;
                                      if (MayTake(m_takeStateValues, values, indexMap) &&
                                          values->GetCount() == 6 * int64_t(count))
                                      {
                                          floats.Adopt(NarrowInPlace(values->ReleaseData(), 6 * int64_t(count)),
                                                       6 * count);
                                          return block.TakeFloats(floats);
                                      }
                                      // The float count is checked against the int range before
                                      // allocating. For example, 400 million tensors need 2.4
                                      // billion floats and fail.
                                      bool ok = int64_t(count) * 6 <= INT32_MAX && floats.Alloc(count * 6, -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                      {
                                          const int source = SourceIndex(indexMap, i);
                                          for (int c = 0; c < 6; ++c)
                                              floats[6 * i + c] = QelmDbExpToFloat((*values)[6 * source + c]);
                                      }
                                      return ok && (count == 0 || block.TakeFloats(floats));
                                  });
}

bool QelmDatabaseExport::WriteDisplacementResultValuesBlock(const WqDataPartDisplacements* result, int mapToBlockId,
                                                            const WqIntArray* indexMap)
{
    // Positions held as floats are the result's own; displaced nodes are the part's own node
    // list: copied, never taken.
    if (WqVectorFloatArray* held = result->GetFloatPositions())
        return WriteVectorFloatsBlock(held, mapToBlockId, indexMap, "Displacement result values block write error");
    // Without nodes the source count is 0, so the block is written empty, unless a non-empty
    // surface map then fails the fit check.
    return WriteVectorValuesBlock(result->GetNodes() ? result->GetNodes()->GetCoordinates() : nullptr, mapToBlockId,
                                  indexMap, "Displacement result values block write error", false);
}

bool QelmDatabaseExport::WriteVisibilityResultValuesBlock(const WqDataPartVisibilityResult* result, int mapToBlockId,
                                                          const WqIntArray* indexMap)
{
    const WqUbyteArray* flags = result->GetValues();
    return WriteResultValuesBlock(1, flags ? flags->GetCount() : 0, mapToBlockId, indexMap,
                                  "Visibility result values block write error",
                                  [&](QelmResultValuesBlock& block, int count) {
                                      WqFloatArray floats;
                                      // A flag equal to 1 becomes 1.0 and any other flag becomes
                                      // 0.0; the floats are copied into the block with SetValues,
                                      // not taken.
                                      bool ok = floats.Alloc(count, -1, true);
                                      for (int i = 0; ok && i < count; ++i)
                                          floats[i] = (*flags)[SourceIndex(indexMap, i)] == 1 ? 1.0f : 0.0f;
                                      return ok && (count == 0 || block.SetValues(floats.GetData(), count, nullptr));
                                  });
}
