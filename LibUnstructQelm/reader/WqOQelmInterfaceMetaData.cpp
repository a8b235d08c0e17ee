// The meta data of a Qelm case read back, and the 2D plots of its database.
#include "LibUnstructQelm/reader/WqOQelmInterface.h"

#include <cfloat>
#include <map>
#include <set>
#include <new>
#include <vector>

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

namespace {

// A float stored above this bound (taken in single precision) is the undefined value.
const float kFloatUndefinedBound = 2.99e38f;

// Turns a stored single-precision value into a double, with anything above kFloatUndefinedBound
// mapped to DBL_MAX as the undefined marker; for example 3.0e38f becomes DBL_MAX while 1.5f stays
// 1.5.
double UndefinedToDouble(float value)
{
    return value > kFloatUndefinedBound ? DBL_MAX : static_cast<double>(value);
}

// Gives the "Yes"/"No" words used in the file details header text.
const char* YesNo(bool value)
{
    return value ? "Yes" : "No";
}

} // namespace

// Fills metaData in a fixed order, because later steps read what earlier ones stored: geometry and
// model infos, then states, then the geometry id assignment that needs both, then results,
// transformations, result sections built from the scalar and vector results, and sets. Progress
// moves in sixths between the steps. With no metaData, no database or no geometry block it returns
// true at 0 percent and leaves metaData untouched.
bool WqDataQelmInterface::GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error)
{
    WqProgress::SetPercent(progress, 0);
    if (!metaData || !m_database || !m_database->GetGeometryBlock())
        return true;
    try {
        // The first failing step returns false at once, so metaData keeps whatever the steps
        // before it had already stored.
        if (!GetGeometryAndModelInfo(&metaData->GetGeometryInfos(), &metaData->GetModelInfos(), error))
            return false;
        if (!GetStateInfo(&metaData->GetStateInfos(), error))
            return false;

        if (QelmGeometryBlock* geometry = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock())) {
            WqDataFEMGeometryInfoINPArray& geometries = metaData->GetGeometryInfos();
            const int perState = geometry->GetGeometryCountPerState();
            // The table is as long as the larger of the per-state geometry count and the number of
            // geometry infos; for example 3 per state and 1 info gives 3 slots with slots 1 and 2
            // left null.
            std::vector<WqIntArray*> perIndex(static_cast<size_t>(perState > geometries.GetCount()
                                                                      ? perState
                                                                      : geometries.GetCount()),
                                              nullptr);
            // Slot i points into the id array of geometry info i; null infos leave their slot
            // null.
            for (int i = 0; i < geometries.GetCount(); ++i)
                if (geometries.Get(i))
                    perIndex[static_cast<size_t>(i)] = &geometries.Get(i)->GetGeometryIds();
            // Hands the geometry block the id arrays, indexed as the geometry infos are, together
            // with the states read just above.
            geometry->AssignGeometryIDs(perIndex, metaData->GetStateInfos());
        }

        WqProgress::SetPercent(progress, 16);
        // Results come before sections and header flags, since AddResultSectionInfos reads the
        // scalar and vector result lists and HasPrecomputedItems is also used inside
        // GetResultInfo.
        if (!GetResultInfo(metaData, error))
            return false;
        WqProgress::SetPercent(progress, 33);
        if (!GetTransformationInfo(&metaData->GetTransformationInfos(), error))
            return false;
        WqProgress::SetPercent(progress, 50);
        AddResultSectionInfos(&metaData->GetResultSectionInfos(), metaData->GetScalarResultInfos(),
                              metaData->GetVectorResultInfos());
        WqProgress::SetPercent(progress, 66);
        if (!GetSetInfo(&metaData->GetSetInfos(), error))
            return false;
        WqProgress::SetPercent(progress, 83);

        // The state reference kind and its label: "Step" unless the first state names a time.
        metaData->SetAnalysisType(4);
        metaData->SetHeaderText(3, WqString(L"Step"));
        // Header flag 1 marks a case with precomputed items, 0 one without.
        metaData->SetHeaderFlag(HasPrecomputedItems() ? 1 : 0);

        bool compressed = false, signedFile = false, encrypted = false, binary = false;
        // The four flags start as false, so any detail that GetFileDetails does not set is
        // reported as "No".
        m_qelmAccess->GetFileDetails(&compressed, &signedFile, &encrypted, &binary);
        metaData->SetHeaderText(1, WqString::Format("Compressed : %s Signed : %s Encrypted : %s Binary : %s",
                                                    YesNo(compressed), YesNo(signedFile), YesNo(encrypted),
                                                    YesNo(binary)));

        const WqDataStateInfoINPArray& states = metaData->GetStateInfos();
        // Only the first state is looked at; a name containing "time" at any position, such as
        // "time = 0.5", overrides the "Step" defaults with analysis type 1 and the "Time" label.
        if (states.GetCount() > 0 && states.Get(0) &&
            states.Get(0)->GetName().Find(WqString(L"time"), 0, true, false) >= 0) {
            metaData->SetAnalysisType(1);
            metaData->SetHeaderText(3, WqString(L"Time"));
        }
    } catch (const std::bad_alloc&) {
        // Any allocation failure in the steps above ends here with error code 6, after logging,
        // and the percent is not moved to 100.
        WqError::Set(error, 6);
        QELM_IF_LOG(gzn::String("Out of memory while reading meta data (DB ID %1)").arg(DatabaseId()));
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// Prefers the geometry info block; only when there is none does it build one model with id 0 and
// read the legacy geometry info from the geometry block.
bool WqDataQelmInterface::GetGeometryAndModelInfo(WqDataFEMGeometryInfoINPArray* geometries,
                                                  WqDataFEMModelInfoINPArray* models, WqError* error)
{
    if (GetGeometryInfoFromGeometryInfoBlock(geometries, models, error))
        return true;

    WqDataFEMModelInfo* model = new WqDataFEMModelInfo();
    model->SetId(0);
    model->SetName(WqString(L""));
    model->SetAvailable(true);
    // The model is added before the geometry checks below, so it remains in models when one of
    // those checks fails.
    models->Add(model);

    QelmGeometryBlock* geometry = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock());
    if (!geometry)
        QELM_IF_FAIL(error, 8, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    if (!geometry->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    // A geometry block that counts geometries per state is failed on this path, because such cases
    // are read only through the geometry info block.
    if (geometry->HasGeometryCountPerState())
        QELM_IF_FAIL(error, 8, gzn::String("No GeometryInfoBlock found."));
    // The legacy reader starts from an empty geometry list.
    geometries->Clear();
    return geometry->GetLegacyGeometryInfo(geometries, error);
}

// Returns false only when the database has no geometry info block, which is the caller's signal to
// fall back to the legacy geometry. For each geometry index i it stores a geometry info carrying
// id i and its parts, and a model with the same id i.
bool WqDataQelmInterface::GetGeometryInfoFromGeometryInfoBlock(WqDataFEMGeometryInfoINPArray* geometries,
                                                               WqDataFEMModelInfoINPArray* models, WqError* error)
{
    QelmGeometryInfoBlock* info = dynamic_cast<QelmGeometryInfoBlock*>(m_database->GetGeometryInfoBlock());
    if (!info)
        return false;
    if (!info->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    for (int i = 0; i < info->GetGeometryCount(); ++i) {
        WqDataFEMGeometryInfo* geometry = new WqDataFEMGeometryInfo();
        geometry->GetGeometryIds().Add(i);
        for (const QelmPartInfo& record : info->GetGeometryInfo(i)) {
            WqDataFEMPartInfo* part = new WqDataFEMPartInfo();
            part->SetId(record.partId);
            part->SetName(record.partName);
            // A part's flag is 1 when its record has a boundary condition, otherwise 0.
            part->SetFlag(record.boundaryCondition ? 1 : 0);
            geometry->GetParts().Add(part);
        }
        // A geometry the array refuses is deleted here, but its model is still added below, so the
        // model list stays one per geometry index.
        if (geometries->Add(geometry) < 0)
            delete geometry;
        WqDataFEMModelInfo* model = new WqDataFEMModelInfo();
        model->SetId(i);
        model->SetName(WqString(L""));
        model->SetAvailable(true);
        models->Add(model);
    }
    return true;
}

// Rebuilds the state list from the state info block, after checking it against the geometry
// block's count of state geometries.
bool WqDataQelmInterface::GetStateInfo(WqDataStateInfoINPArray* states, WqError* error)
{
    QelmStateInfoBlock* stateBlock = dynamic_cast<QelmStateInfoBlock*>(m_database->GetStateInfoBlock());
    if (!stateBlock)
        QELM_IF_FAIL(error, 8, gzn::String("No state info block found (DB ID %1)").arg(DatabaseId()));
    if (!stateBlock->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    QelmGeometryBlock* geometry = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock());
    if (!geometry)
        QELM_IF_FAIL(error, 8, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    if (!geometry->ReadBlock())
        QELM_IF_FAIL(error, 8, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));

    states->Clear();
    const int numStates = stateBlock->GetNumStateInfos();
    if (numStates < 1)
        QELM_IF_FAIL(error, 8,
                     gzn::String("State info block defines no states, at least one state definition is required. "
                                 "(DB ID %1)")
                         .arg(DatabaseId()));
    const int perState = geometry->GetNumStateGeometries();
    // A count of 0 or 1 means one geometry shared by all states; from 2 up it must equal the
    // number of states, so 5 states with 3 state geometries fail while 5 with 1 pass.
    if (perState >= 2 && perState != numStates)
        QELM_IF_FAIL(error, 8,
                     gzn::String("State info block defines %1 states, and the geometry block %2 states.\nIf the "
                                 "geometry changes per state, it has to be defined for every state. (DB ID %3)")
                         .arg(numStates)
                         .arg(perState)
                         .arg(DatabaseId()));

    for (int i = 0; i < numStates; ++i) {
        const QelmStateInfo* record = stateBlock->GetStateInfo(i);
        // Null records are skipped, so the list can end up shorter than numStates.
        if (!record)
            continue;
        WqDataStateInfo* state = new WqDataStateInfo();
        state->SetId(record->id);
        state->SetName(record->name);
        state->SetGroupId(record->parentId);
        state->SetGroup(record->group);
        // The reference value goes through UndefinedToDouble, so an undefined stored float shows
        // up as DBL_MAX.
        state->SetReferenceValue(UndefinedToDouble(record->refValue));
        state->SetReferenceType(record->refType);
        if (states->Add(state) < 0)
            delete state;
    }
    return true;
}

// Rebuilds every result list from scalar to element, plus the derived-result cache, from the
// result blocks. Blocks sharing a result id within one type form a single info whose section ids
// collect the blocks' section ids, with section -1 meaning an unsectioned result. For example id 4
// with sections 2 then 5 gives one info with sections {2,5}; a second id 4 with section 2, or a
// second id 3 with section -1, is failed as a duplicate.
bool WqDataQelmInterface::GetResultInfo(WqDatabaseMetaData* metaData, WqError* error)
{
    for (int type = WQ_RESTYPE_SCALAR; type <= WQ_RESTYPE_ELEMENT; ++type)
        metaData->GetResultInfos(type)->Clear();
    m_derivedResultInfos.clear();

    const int n = m_database->GetNumBlocks(QELM_BLOCK_RESULTS);
    for (int i = 0; i < n; ++i) {
        QelmResultBlock* block = dynamic_cast<QelmResultBlock*>(m_database->GetBlock(QELM_BLOCK_RESULTS, i));
        if (!block || !block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const WqResultID& rid = block->GetResultID();
        if (rid.resultId < 0)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Illegal result ID %1 found in result block (block ID %2) (DB ID %3)")
                             .arg(rid.resultId)
                             .arg(block->GetID())
                             .arg(DatabaseId()));
        if (block->GetName().IsBlank())
            QELM_IF_FAIL(error, 8,
                         gzn::String("Result block (block ID %1) has empty result name (DB ID %2)")
                             .arg(block->GetID())
                             .arg(DatabaseId()));
        const int type = block->GetResultType();
        // The type is checked before it is used to pick the target list below.
        if (type < WQ_RESTYPE_SCALAR || type > WQ_RESTYPE_ELEMENT)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Illegal result type %1 found in result block (block ID %2) (DB ID %3)")
                             .arg(type)
                             .arg(block->GetID())
                             .arg(DatabaseId()));

        WqDataResultInfoINPArray* list = metaData->GetResultInfos(type);
        WqDataResultInfo* info = list->Find(rid.resultId);
        if (!info) {
            info = new WqDataResultInfo();
            info->SetId(rid.resultId);
            info->SetName(block->GetName());
            info->SetType(type);
            info->SetMapping(block->GetResultMapping());
            info->SetStrainType(block->GetStrainType());
            info->SetSourceResultId(block->GetBaseResultID());
            info->SetDeriveOperation(block->GetDeriveOperation());
            // The base block is searched with this block's own section id, and its result type
            // becomes the info's source result type when it is found.
            if (const QelmResultBlock* base = FindResultBlock(
                    block->GetBaseResultType(), WqResultID(block->GetBaseResultID(), rid.sectionId)))
                info->SetSourceResultType(base->GetResultType());
            for (const WqString& name : block->GetAttributeNames())
                info->SetAttribute(name, block->GetAttributeValue(name));
            if (type == WQ_RESTYPE_DISPLACEMENT) {
                info->SetDisplacementScale(block->GetDefaultScaleFactor());
                info->SetDisplacementFlag(true);
                // Displacements must use mapping 1, a nodal result per the message; the info is
                // deleted first because it is not yet owned by the list.
                if (block->GetResultMapping() != 1) {
                    delete info;
                    QELM_IF_FAIL(error, 8,
                                 gzn::String("Displacement result (result block ID %1) is not a nodal result. "
                                             "(DB ID %2)")
                                     .arg(block->GetID())
                                     .arg(DatabaseId()));
                }
                if (rid.sectionId != -1) {
                    delete info;
                    QELM_IF_FAIL(error, 8,
                                 gzn::String("Displacement result (result block ID %1) uses a section ID %2, not "
                                             "supported. (DB ID %3)")
                                     .arg(block->GetID())
                                     .arg(rid.sectionId)
                                     .arg(DatabaseId()));
                }
            }
            // A refused info is deleted here, since the list did not take it.
            if (list->Add(info) < 0) {
                delete info;
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            }
            // A new unsectioned result is complete; a new sectioned one falls through so its first
            // section id is recorded below.
            if (rid.sectionId == -1)
                continue;
        }
        // Reached for an existing info or for a new one with a section id below -1; either way a
        // negative section id cannot be added.
        if (rid.sectionId < 0)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Result (block ID %1) uses the result ID %2 which has already been used. "
                                     "(DB ID %3)")
                             .arg(block->GetID())
                             .arg(rid.resultId)
                             .arg(DatabaseId()));
        if (info->GetSectionIds().Find(rid.sectionId) >= 0)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Result block (block ID %1) uses the result section ID %2 which has already "
                                     "been used. (DB ID %3)")
                             .arg(block->GetID())
                             .arg(rid.sectionId)
                             .arg(DatabaseId()));
        info->GetSectionIds().Add(rid.sectionId);
    }

    // Results that only precomputed items or the case's legacy properties name get stand-in
    // infos, so that the database can load them with the items.
    if (HasPrecomputedItems()) {
        AddResultInfoFromLegacyProperties(metaData);
        AddResultInfoFromPrecomputedItems(metaData);
    }
    SetStateResultIds(metaData);

    int numCases = 0;
    QelmInfoCase first;
    // Derived results are added only when the access reports exactly one case and that case is a
    // full database.
    if (m_qelmAccess->GetNumCases(&numCases) && numCases == 1 && m_qelmAccess->GetCase(0, &first) &&
        first.fullDatabase)
        AddDerivedResultInfos(metaData);
    return true;
}

// For each of the scalar, vector, displacement and tensor types, gathers from the result blocks of
// that type which states each result id has data for, joining the states of all sections of one
// id. Each state then gets, in the order of the result info list, the ids of the infos it has data
// for. Element results are not handled here, and the return value is always true.
bool WqDataQelmInterface::SetStateResultIds(WqDatabaseMetaData* metaData)
{
    static const int types[] = {WQ_RESTYPE_SCALAR, WQ_RESTYPE_VECTOR, WQ_RESTYPE_DISPLACEMENT, WQ_RESTYPE_TENSOR};
    static const WqDataStateInfo::ListKind kinds[] = {WqDataStateInfo::LIST_SCALAR, WqDataStateInfo::LIST_VECTOR,
                                                      WqDataStateInfo::LIST_DISPLACEMENT,
                                                      WqDataStateInfo::LIST_TENSOR};
    WqDataStateInfoINPArray& states = metaData->GetStateInfos();
    for (int k = 0; k < 4; ++k) {
        // Per result id the states that have an entry for it.
        std::map<int, std::set<int>> statesOf;
        const int n = m_database->GetNumBlocks(QELM_BLOCK_RESULTS);
        for (int i = 0; i < n; ++i) {
            QelmResultBlock* block = dynamic_cast<QelmResultBlock*>(m_database->GetBlock(QELM_BLOCK_RESULTS, i));
            if (!block || block->GetResultType() != types[k])
                continue;
            // The block's state id array is copied into a local array before its entries are
            // merged into the set.
            const WqIntArray ids = block->GetStateIDs();
            std::set<int>& list = statesOf[block->GetResultID().resultId];
            for (int s = 0; s < ids.GetCount(); ++s)
                list.insert(ids[s]);
        }
        const WqDataResultInfoINPArray* infos = metaData->GetResultInfos(types[k]);
        for (int s = 0; s < states.GetCount(); ++s) {
            WqDataStateInfo* state = states.Get(s);
            if (!state)
                continue;
            WqIntArray ids;
            for (int r = 0; r < infos->GetCount(); ++r) {
                const WqDataResultInfo* info = infos->Get(r);
                if (!info)
                    continue;
                auto it = statesOf.find(info->GetId());
                if (it != statesOf.end() && it->second.count(state->GetId()))
                    ids.Add(info->GetId());
            }
            // Each state's list is replaced outright, so ids left over from an earlier call do not
            // survive.
            state->SetResultIds(kinds[k], &ids);
        }
    }
    return true;
}

// Adds scalar and vector infos derived from vectors, tensors and displacements, with new ids
// starting one past the highest existing scalar and vector ids, or at 0 for an empty list. Every
// base reserves a fixed block of ids: 5 scalars per vector or displacement, 11 scalar and 4 vector
// ids per tensor, and 2 vector ids per displacement that still needs its displacement vector. For
// example a scalar maximum of 7 gives s = 8, and a tensor then takes scalar ids 9 to 18 before the
// next base starts at 19.
void WqDataQelmInterface::AddDerivedResultInfos(WqDatabaseMetaData* metaData)
{
    WqDataResultInfoINPArray& scalars = metaData->GetScalarResultInfos();
    WqDataResultInfoINPArray& vectors = metaData->GetVectorResultInfos();
    WqDataResultInfoINPArray& tensors = metaData->GetTensorResultInfos();
    WqDataResultInfoINPArray& displacements = metaData->GetDisplacementResultInfos();

    int s = -1;
    for (int i = 0; i < scalars.GetCount(); ++i)
        if (scalars.Get(i) && scalars.Get(i)->GetId() > s)
            s = scalars.Get(i)->GetId();
    ++s;
    int v = -1;
    for (int i = 0; i < vectors.GetCount(); ++i)
        if (vectors.Get(i) && vectors.Get(i)->GetId() > v)
            v = vectors.Get(i)->GetId();
    ++v;
    // The counts are taken before anything is added, so vectors derived in this call are never
    // used as bases themselves.
    const int numVectors = vectors.GetCount();
    const int numTensors = tensors.GetCount();
    const int numDisplacements = displacements.GetCount();

    for (int i = 0; i < numVectors; ++i) {
        if (!vectors.Get(i))
            continue;
        const WqDataResultInfo base = *vectors.Get(i);
        for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
            AddDerivedResultInfo(metaData, WQ_RESTYPE_SCALAR, base, op, &scalars, s + op);
        s += 5;
    }
    static const int tensorScalars[] = {WQ_DERIVE_XX,          WQ_DERIVE_YY,          WQ_DERIVE_ZZ,
                                        WQ_DERIVE_XY,          WQ_DERIVE_YZ,          WQ_DERIVE_ZX,
                                        WQ_DERIVE_PRINCIPAL_1, WQ_DERIVE_PRINCIPAL_2, WQ_DERIVE_PRINCIPAL_3,
                                        WQ_DERIVE_VONMISES};
    for (int i = 0; i < numTensors; ++i) {
        if (!tensors.Get(i))
            continue;
        const WqDataResultInfo base = *tensors.Get(i);
        for (int k = 0; k < 10; ++k)
            AddDerivedResultInfo(metaData, WQ_RESTYPE_SCALAR, base, tensorScalars[k], &scalars, s + k + 1);
        s += 11;
        for (int k = 0; k < 3; ++k)
            AddDerivedResultInfo(metaData, WQ_RESTYPE_VECTOR, base, WQ_DERIVE_PRINCIPAL_VECTOR_1 + k, &vectors,
                                 v + k + 1);
        v += 4;
    }
    for (int i = 0; i < numDisplacements; ++i) {
        if (!displacements.Get(i))
            continue;
        const WqDataResultInfo base = *displacements.Get(i);
        bool stored = false;
        // Looks for a vector already derived from this displacement as its displacement vector,
        // counting vectors added above, so none is derived twice.
        for (int k = 0; k < vectors.GetCount() && !stored; ++k) {
            const WqDataResultInfo* vector = vectors.Get(k);
            stored = vector && vector->GetSourceResultId() == base.GetId() &&
                     vector->GetDeriveOperation() == WQ_DERIVE_DISPLACEMENT_VECTOR;
        }
        if (!stored) {
            AddDerivedResultInfo(metaData, WQ_RESTYPE_VECTOR, base, WQ_DERIVE_DISPLACEMENT_VECTOR, &vectors, v + 1);
            v += 2;
        }
        for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
            AddDerivedResultInfo(metaData, WQ_RESTYPE_SCALAR, base, op, &scalars, s + op);
        s += 5;
    }
    // Sorting afterwards places the derived infos after the plain results, grouped by the kind of
    // result they come from.
    SortResultInfos(metaData, WQ_RESTYPE_SCALAR);
    SortResultInfos(metaData, WQ_RESTYPE_VECTOR);
}

// Creates one derived info of the given type and id that copies the base's mapping, strain type,
// section ids and attributes, adds it to target, and lists it in every state that has the base.
// When target refuses it, the info is deleted and neither the states nor the cache see it.
void WqDataQelmInterface::AddDerivedResultInfo(WqDatabaseMetaData* metaData, int type, const WqDataResultInfo& base,
                                               int operation, WqDataResultInfoINPArray* target, int id)
{
    WqDataResultInfo* info = new WqDataResultInfo();
    info->SetId(id);
    info->SetSourceResultId(base.GetId());
    info->SetSourceResultType(base.GetType());
    info->SetDeriveOperation(operation);
    info->GetComponentName(base.GetName());
    info->SetType(type);
    info->SetMapping(base.GetMapping());
    info->SetStrainType(base.GetStrainType());
    info->GetSectionIds() = base.GetSectionIds();
    for (const auto& entry : base.GetAttributeMap())
        info->SetAttribute(entry.first, entry.second);
    if (target->Add(info) < 0) {
        delete info;
        return;
    }

    WqDataStateInfoINPArray& states = metaData->GetStateInfos();
    for (int s = 0; s < states.GetCount(); ++s) {
        WqDataStateInfo* state = states.Get(s);
        if (!state)
            continue;
        // A base of any other type has no list to check, so every state gets the derived id.
        const WqIntArray* baseList = base.GetType() == WQ_RESTYPE_VECTOR         ? state->GetVectorResultIds()
                                     : base.GetType() == WQ_RESTYPE_DISPLACEMENT ? state->GetDisplacementResultIds()
                                     : base.GetType() == WQ_RESTYPE_TENSOR       ? state->GetTensorResultIds()
                                                                                 : nullptr;
        if (baseList && baseList->Find(base.GetId()) < 0)
            continue;
        if (type == WQ_RESTYPE_SCALAR)
            state->AddScalarResultId(id);
        else if (type == WQ_RESTYPE_VECTOR)
            state->AddVectorResultId(id);
    }
    // The cache keeps a copy of the info, separate from the one now owned by target.
    m_derivedResultInfos.push_back(*info);
}

// Follows the chain of source results through vector, displacement and tensor infos, so a scalar
// taken from a principal vector of tensor T returns T. It stops at a negative source id, at a
// source of another type or at a source that is not found. The step limit, one more than the
// number of infos such a chain can visit, stops a cyclic chain. When the first step already stops,
// info itself is returned.
const WqDataResultInfo* WqDataQelmInterface::FindRootResultInfo(const WqDataResultInfo* info,
                                                                WqDatabaseMetaData* metaData)
{
    const int limit = metaData->GetVectorResultInfos().GetCount() +
                      metaData->GetDisplacementResultInfos().GetCount() +
                      metaData->GetTensorResultInfos().GetCount() + 1;
    const WqDataResultInfo* current = info;
    for (int step = 0; current && current->GetSourceResultId() >= 0 && step < limit; ++step) {
        const int baseType = current->GetSourceResultType();
        if (baseType != WQ_RESTYPE_VECTOR && baseType != WQ_RESTYPE_DISPLACEMENT && baseType != WQ_RESTYPE_TENSOR)
            break;
        const WqDataResultInfo* next = metaData->FindResultInfo(baseType, current->GetSourceResultId());
        if (!next)
            break;
        current = next;
    }
    return current;
}

// Reorders the list stably into four groups, keeping the original order inside each group.
void WqDataQelmInterface::SortResultInfos(WqDatabaseMetaData* metaData, int type)
{
    WqDataResultInfoINPArray* list = metaData->GetResultInfos(type);
    if (!list)
        return;
    // Group 0: no base result; then results rooted in a vector, a tensor, a displacement.
    // A chain that cannot be followed to a stored root keeps the group of where it stopped.
    std::vector<WqDataResultInfo*> groups[4];
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) {
        WqDataResultInfo* info = (*list)[i];
        int group = 0;
        if (info && info->GetSourceResultId() >= 0) {
            const WqDataResultInfo* root = FindRootResultInfo(info, metaData);
            // When no step was taken, the recorded source type picks the group; otherwise the
            // root's own type does.
            const int rootType = root == info ? info->GetSourceResultType() : root->GetType();
            group = rootType == WQ_RESTYPE_VECTOR         ? 1
                    : rootType == WQ_RESTYPE_TENSOR       ? 2
                    : rootType == WQ_RESTYPE_DISPLACEMENT ? 3
                                                          : 0;
        }
        groups[group].push_back(info);
    }
    int at = 0;
    for (const auto& group : groups)
        for (WqDataResultInfo* info : group) {
            // Every entry written back gets the list's own type; null entries are kept and placed
            // in group 0.
            if (info)
                info->SetType(type);
            (*list)[at++] = info;
        }
}

// One transformation info per transformation results block; result ids must be non-negative and
// unique, and each info gets flag 1.
bool WqDataQelmInterface::GetTransformationInfo(WqDataTransformationInfoINPArray* transformations, WqError* error)
{
    transformations->Clear();
    const int n = m_database->GetNumBlocks(QELM_BLOCK_TRANSFORMATION_RESULTS);
    for (int i = 0; i < n; ++i) {
        QelmTransformationResultsBlock* block = dynamic_cast<QelmTransformationResultsBlock*>(
            m_database->GetBlock(QELM_BLOCK_TRANSFORMATION_RESULTS, i));
        if (!block || !block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        if (block->GetResultID() < 0)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Transformation result block (block ID %1) uses invalid result ID %2 (DB ID %3)")
                             .arg(block->GetID())
                             .arg(block->GetResultID())
                             .arg(DatabaseId()));
        if (transformations->Find(block->GetResultID()))
            QELM_IF_FAIL(error, 8,
                         gzn::String("Transformation result block (block ID %1) uses non unique result ID %2 (DB ID "
                                     "%3)")
                             .arg(block->GetID())
                             .arg(block->GetResultID())
                             .arg(DatabaseId()));
        WqDataTransformationInfo* info = new WqDataTransformationInfo();
        info->SetId(block->GetResultID());
        info->SetName(block->GetName());
        info->SetFlag(1);
        if (transformations->Add(info) < 0)
            delete info;
    }
    return true;
}

// Adds one section named "Section N" for each distinct non-negative section id found in the scalar
// and vector results, skipping ids already present; ids {2,5} and {5} give Section 2 and Section
// 5. The return value is always true.
bool WqDataQelmInterface::AddResultSectionInfos(WqDataResultSectionInfoINPArray* sections,
                                                const WqDataResultInfoINPArray& scalars,
                                                const WqDataResultInfoINPArray& vectors)
{
    const WqDataResultInfoINPArray* lists[] = {&scalars, &vectors};
    for (const WqDataResultInfoINPArray* list : lists)
        for (int i = 0; i < list->GetCount(); ++i) {
            const WqDataResultInfo* info = list->Get(i);
            if (!info)
                continue;
            const WqIntArray& ids = info->GetSectionIds();
            for (int k = 0; k < ids.GetCount(); ++k) {
                if (ids[k] < 0 || sections->Find(ids[k]))
                    continue;
                WqDataResultSectionInfo* section = new WqDataResultSectionInfo();
                section->SetId(ids[k]);
                section->SetName(WqString::Format("Section %d", ids[k]));
                if (sections->Add(section) < 0)
                    delete section;
            }
        }
    return true;
}

bool WqDataQelmInterface::GetSetInfo(WqDataSetInfoINPArray* sets, WqError* error)
{
    QelmBlock* geometry = m_database->GetGeometryBlock();
    if (!geometry)
        QELM_IF_FAIL(error, 8, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    // The geometry block is read before the set blocks are scanned.
    if (!geometry->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    sets->Clear();
    const int n = m_database->GetNumBlocks(QELM_BLOCK_SET);
    for (int i = 0; i < n; ++i) {
        QelmSetBlock* block = dynamic_cast<QelmSetBlock*>(m_database->GetBlock(QELM_BLOCK_SET, i));
        // Only the set meta data is read here, which is enough for id, name and item type.
        if (!block || !block->ReadMetaData())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        WqDataSetInfo* info = new WqDataSetInfo();
        info->SetId(block->GetSetID());
        info->SetName(block->GetName());
        info->SetItemType(block->GetItemType());
        if (sets->Add(info) < 0)
            delete info;
    }
    return true;
}

// =======================================================================================
// 2D plots

Qelm2DPlotDataBlock* WqDataQelmInterface::Get2DPlotDataBlock(int plotIndex)
{
    // Invalid indices, a missing database and blocks of another class all give null, which is
    // logged before returning.
    Qelm2DPlotDataBlock* block =
        m_database && plotIndex >= 0 && plotIndex < m_database->GetNumBlocks(QELM_BLOCK_PLOT2D)
            ? dynamic_cast<Qelm2DPlotDataBlock*>(m_database->GetBlock(QELM_BLOCK_PLOT2D, plotIndex))
            : nullptr;
    if (!block) {
        QELM_IF_LOG(gzn::String("Plot index %1 not valid. (DB ID %2)").arg(plotIndex).arg(DatabaseId()));
        return nullptr;
    }
    // Each lookup calls ReadBlock before the block is returned.
    if (!block->ReadBlock()) {
        QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        return nullptr;
    }
    return block;
}

int WqDataQelmInterface::GetNum2DPlots()
{
    // Without a database there are no plots.
    return m_database ? m_database->GetNumBlocks(QELM_BLOCK_PLOT2D) : 0;
}

WqString WqDataQelmInterface::Get2DPlotName(int plotIndex)
{
    Qelm2DPlotDataBlock* block = Get2DPlotDataBlock(plotIndex);
    return block ? block->GetName() : WqString(L"");
}

int WqDataQelmInterface::GetNum2DPlotVariables(int plotIndex)
{
    // -1 covers both a database without plots and an index that gives no block, which sets it
    // apart from a plot with 0 variables.
    if (GetNum2DPlots() < 1)
        return -1;
    Qelm2DPlotDataBlock* block = Get2DPlotDataBlock(plotIndex);
    return block ? block->GetNumVariables() : -1;
}

int WqDataQelmInterface::GetNum2DPlotVariableNames(int plotIndex)
{
    return GetNum2DPlotVariables(plotIndex);
}

// The two trailing ints are ignored; null variables are skipped, so fewer names than
// GetNumVariables can come back.
WqStringArray WqDataQelmInterface::Get2DPlotVariableNames(int plotIndex, int, int)
{
    WqStringArray names;
    if (GetNum2DPlots() < 1)
        return names;
    Qelm2DPlotDataBlock* block = Get2DPlotDataBlock(plotIndex);
    if (!block)
        return names;
    for (int i = 0; i < block->GetNumVariables(); ++i)
        if (const Qelm2DPlotVariable* variable = block->GetVariable(i))
            names.Add(variable->name);
    return names;
}

// Forwards to the three-argument form, which ignores both extra arguments.
WqStringArray WqDataQelmInterface::Get2DPlotVariableNames(int plotIndex, int unused)
{
    return Get2DPlotVariableNames(plotIndex, unused, 0);
}

bool WqDataQelmInterface::Get2DPlotVariableValues(int plotIndex, int variableIndex, WqFloatArray* values)
{
    Qelm2DPlotDataBlock* block = Get2DPlotDataBlock(plotIndex);
    // On any failing check values is left untouched and false is returned.
    if (!block || !values || variableIndex < 0 || variableIndex >= block->GetNumVariables())
        return false;
    const Qelm2DPlotVariable* variable = block->GetVariable(variableIndex);
    if (!variable)
        return false;
    // The array is emptied first, so the variable's values replace rather than extend the old
    // content, and the result is whatever AddArray reports.
    values->SetCount(0);
    return values->AddArray(variable->values);
}
