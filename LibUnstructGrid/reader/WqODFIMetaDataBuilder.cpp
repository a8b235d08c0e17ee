/*
 * Translates a reader's description of its data into database meta data: model, geometry, result,
 * state, set, section and property infos, each appended to the lists of a WqDatabaseMetaData.
 * Build runs its steps in a fixed order, because BuildStates resolves state geometry and result
 * ids through the maps that BuildGeometries and BuildResults fill during the same build. Id tables
 * that outlive a build hand out database ids, so a (reader geometry, instance) pair or a result
 * key gets the same id on every build. The per-build maps translate those ids back into reader
 * terms for later requests. A groupToApiPartIdMapper per reader geometry records which part id
 * sits at each element group and group-local position. Any inconsistency is logged through Error
 * and makes the step return false.
 */
#include "LibUnstructGrid/reader/WqODFIMetaDataBuilder.h"

#include <cmath>
#include <new>

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

namespace {

// Section name pair attached to rotational results: to the derived ones flagged rotational, and to
// the renamed second half of a six-component displacement.
const wchar_t* const kRotationalKey = L"Rotational Components";
const wchar_t* const kRotationalValue = L"True";

// Unset gives WQ_STRAIN_NONE, and reader values 1 and 2 swap places. Any other value also gives
// WQ_STRAIN_NONE but clears *known, so AddBaseResult can log it. known must point to a bool, since
// it is written unconditionally.
int StrainTypeFromReader(int readerStrainType, bool* known)
{
    *known = true;
    switch (readerStrainType) {
    case QELR_UNSET_ENUM:
        return WQ_STRAIN_NONE;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        *known = false;
        return WQ_STRAIN_NONE;
    }
}

// Values 1 to 4 pass through unchanged and anything else becomes 99. For example, 3 gives 3, while
// 0 or -1 give 99.
int MappingFromReader(int readerMapping)
{
    return readerMapping >= 1 && readerMapping <= 4 ? readerMapping : 99;
}

// Empties the target first, so an absent optional array yields an empty id list instead of keeping
// earlier contents.
void CopyIds(const QelROptionalIntArray& from, WqIntArray& to)
{
    to.SetCount(0);
    if (from.Get())
        to = *from.Get();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool groupToApiPartIdMapper::Register(int groupIndex, int groupLocalPartIndex, int partId)
{
    // Part ids are checked against every id this mapper has taken, so they must be unique across
    // all element groups of one reader geometry, not only within a group.
    if (groupIndex < 0 || groupLocalPartIndex < 0 || partId < 0)
        return false;
    if (m_assignedIds.count(partId))
        return false;
    // Both levels grow on demand: new group slots are empty and new part slots hold -1.
    // Registering (2, 3, 17) into an empty mapper gives three group entries, and group 2 becomes
    // [-1, -1, -1, 17].
    if (m_entriesArr.size() < static_cast<size_t>(groupIndex) + 1)
        m_entriesArr.resize(static_cast<size_t>(groupIndex) + 1);
    std::vector<int>& ids = m_entriesArr[static_cast<size_t>(groupIndex)].groupLocalAssignedIds;
    if (ids.size() < static_cast<size_t>(groupLocalPartIndex) + 1)
        ids.resize(static_cast<size_t>(groupLocalPartIndex) + 1, -1);
    ids[static_cast<size_t>(groupLocalPartIndex)] = partId;
    m_assignedIds.insert(partId);
    return true;
}

int groupToApiPartIdMapper::GetPartId(int groupIndex, int groupLocalPartIndex) const
{
    // Negative or out-of-range indices give -1, the same value a gap slot holds, so to a caller a
    // gap and an unknown position look alike.
    if (groupIndex < 0 || groupLocalPartIndex < 0 || static_cast<size_t>(groupIndex) >= m_entriesArr.size())
        return -1;
    const std::vector<int>& ids = m_entriesArr[static_cast<size_t>(groupIndex)].groupLocalAssignedIds;
    if (static_cast<size_t>(groupLocalPartIndex) >= ids.size())
        return -1;
    return ids[static_cast<size_t>(groupLocalPartIndex)];
}

int groupToApiPartIdMapper::GetNumParts(int groupIndex) const
{
    if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= m_entriesArr.size())
        return 0;
    // Counts slots, not registered ids. In the example above, group 2 reports 4 even though only
    // one slot is set; a group index with no entry reports 0.
    return static_cast<int>(m_entriesArr[static_cast<size_t>(groupIndex)].groupLocalAssignedIds.size());
}

// ---------------------------------------------------------------------------------------------

WqDFIMetaDataBuilder::WqDFIMetaDataBuilder(gzn::Logger* logger) : m_logger(logger) {}

void WqDFIMetaDataBuilder::Error(const WqString& message) const
{
    // Logs only when a logger was given and its level lets errors through. Without one, failures
    // show only in the false or null return values.
    if (m_logger && m_logger->level() >= gzn::Logger::LEVEL_ERROR)
        m_logger->error(message.ToGznString(), GZN_CODE_LOCATION);
}

void WqDFIMetaDataBuilder::ClearMaps()
{
    m_geometryMap.clear();
    m_geometryMapReverse.clear();
    m_partIdMappers.clear();
    m_resultMap.clear();
}

bool WqDFIMetaDataBuilder::GetReaderGeometry(int apiGeometryId, int& readerGeometryId, int& instanceId) const
{
    auto it = m_geometryMap.find(apiGeometryId);
    // On a miss both outputs are set to -1, so callers never read stale values.
    if (it == m_geometryMap.end()) {
        readerGeometryId = -1;
        instanceId = -1;
        return false;
    }
    readerGeometryId = it->second.first;
    instanceId = it->second.second;
    return true;
}

int WqDFIMetaDataBuilder::FindApiGeometryId(int readerGeometryId, int instanceId) const
{
    auto it = m_geometryMapReverse.find(std::make_pair(readerGeometryId, instanceId));
    return it == m_geometryMapReverse.end() ? -1 : it->second;
}

const groupToApiPartIdMapper* WqDFIMetaDataBuilder::GetPartIdMapper(const QelRGeometryInfo* geometry) const
{
    // Keyed by the address of the geometry info passed to Build, so lookups must pass that same
    // object. A geometry whose part info failed has no mapper.
    auto it = m_partIdMappers.find(geometry);
    return it == m_partIdMappers.end() ? nullptr : &it->second;
}

const WqDFIResultSource* WqDFIMetaDataBuilder::GetResultSource(int apiResultId) const
{
    auto it = m_resultMap.find(apiResultId);
    return it == m_resultMap.end() ? nullptr : &it->second;
}

int WqDFIMetaDataBuilder::AllocateGeometryId(int readerGeometryId, int instanceId)
{
    const auto key = std::make_pair(readerGeometryId, instanceId);
    auto it = m_geometryIdTable.find(key);
    if (it != m_geometryIdTable.end())
        return it->second;
    // A new pair gets one more than the number of pairs ever stored, so ids start at 1 and, since
    // entries are never erased, none is reused. The first pair gets 1 and the second gets 2.
    // Seeing the first pair again in a later build returns 1.
    const int id = static_cast<int>(m_geometryIdTable.size()) + 1;
    m_geometryIdTable.emplace(key, id);
    return id;
}

int WqDFIMetaDataBuilder::AllocateResultId(const ResultKey& key)
{
    auto it = m_resultIdTable.find(key);
    if (it != m_resultIdTable.end())
        return it->second;
    // New keys are numbered upward from m_resultIdBase in order of first appearance: with base
    // 1000, the first key gets 1000 and the third gets 1002. A key seen before keeps its old id
    // even if the base has changed since.
    const int id = m_resultIdBase + static_cast<int>(m_resultIdTable.size());
    m_resultIdTable.emplace(key, id);
    return id;
}

bool WqDFIMetaDataBuilder::MapGeometry(int apiId, int readerGeometryId, int instanceId)
{
    // Fails when the database id is already mapped in this build. Because AllocateGeometryId
    // returns one id per pair, that means the pair itself was mapped before; the reverse map is
    // then left untouched.
    if (!m_geometryMap.emplace(apiId, std::make_pair(readerGeometryId, instanceId)).second)
        return false;
    m_geometryMapReverse.emplace(std::make_pair(readerGeometryId, instanceId), apiId);
    return true;
}

// ---------------------------------------------------------------------------------------------

bool WqDFIMetaDataBuilder::Build(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData)
{
    // Starts from empty maps, so every lookup after this call reflects only this description.
    ClearMaps();
    // Only allocation failure is caught; inconsistencies come back as false from the steps below.
    try {
        const int analysis = info.analysisType;
        // Analysis types 0 to 3 are kept; any other value, negative included, becomes 4.
        metaData.SetAnalysisType(analysis >= 0 && analysis <= 3 ? analysis : 4);
        metaData.SetHeaderText(0, info.modelName);
        metaData.SetHeaderText(1, info.fileName);
        metaData.SetHeaderText(2, info.text3);
        metaData.SetHeaderText(3, info.text4);

        // One model info per non-null reader geometry, carrying the reader geometry id and marked
        // available.
        for (int i = 0; i < info.geometries.GetCount(); ++i) {
            const QelRGeometryInfo* readerGeo = info.geometries[i];
            if (!readerGeo)
                continue;
            WqDataFEMModelInfo* model = new WqDataFEMModelInfo;
            model->SetId(readerGeo->id);
            model->SetName(readerGeo->name);
            model->SetAvailable(true);
            // A negative result from Add means the list did not take the object, so it is deleted
            // here. On success it is left to the list, as in the loops below.
            if (metaData.GetModelInfos().Add(model) < 0)
                delete model;
        }
        // The order matters: BuildStates reads the geometry map and the result map that these two
        // steps fill.
        if (!BuildGeometries(info, metaData))
            return false;
        if (!BuildResults(info, metaData))
            return false;
        if (!BuildStates(info, metaData))
            return false;

        for (int i = 0; i < info.sets.GetCount(); ++i) {
            const QelRSetInfo* readerSet = info.sets[i];
            if (!readerSet)
                continue;
            WqDataSetInfo* set = new WqDataSetInfo;
            set->SetId(readerSet->id);
            set->SetName(readerSet->name);
            set->SetSecondText(readerSet->text2);
            set->SetItemType(readerSet->itemType);
            if (metaData.GetSetInfos().Add(set) < 0)
                delete set;
        }
        for (int i = 0; i < info.sections.GetCount(); ++i) {
            const QelRSectionInfo* readerSection = info.sections[i];
            if (!readerSection)
                continue;
            WqDataResultSectionInfo* section = new WqDataResultSectionInfo;
            section->SetId(readerSection->id);
            section->SetName(readerSection->name);
            if (metaData.GetResultSectionInfos().Add(section) < 0)
                delete section;
        }
        for (int i = 0; i < info.properties.GetCount(); ++i) {
            const QelRPropertyInfo* readerProperty = info.properties[i];
            if (!readerProperty)
                continue;
            WqDataElementPropertyInfo* property = new WqDataElementPropertyInfo;
            property->SetId(readerProperty->id);
            property->SetName(readerProperty->name);
            for (int j = 0; j < readerProperty->values.GetCount(); ++j) {
                const QelRPropertyValueInfo* readerValue = readerProperty->values[j];
                if (!readerValue)
                    continue;
                WqDataElementPropertyName* value = new WqDataElementPropertyName;
                value->SetName(readerValue->name);
                // A negative value id is stored as 999999 instead.
                value->SetId(readerValue->id < 0 ? 999999 : readerValue->id);
                if (property->GetValues().Add(value) < 0)
                    delete value;
            }
            if (metaData.GetElementPropertyInfos().Add(property) < 0)
                delete property;
        }
    } catch (const std::bad_alloc&) {
        // Reached when any allocation in the steps above fails; nothing is rolled back.
        Error(L"Out of memory while building the meta data.");
        return false;
    }
    return true;
}

// Creates one geometry info per reader geometry. It holds a database id for each instance of that
// geometry that any state names, or a single id for (G, -1) when no state names it.
bool WqDFIMetaDataBuilder::BuildGeometries(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData)
{
    for (int g = 0; g < info.geometries.GetCount(); ++g) {
        const QelRGeometryInfo* readerGeo = info.geometries[g];
        if (!readerGeo)
            continue;
        const int G = readerGeo->id;
        std::vector<int> collected;
        for (int s = 0; s < info.states.GetCount(); ++s) {
            const QelRStateInfo* state = info.states[s];
            if (!state || !state->HasGeometryLists())
                continue;
            const WqIntArray& ids = *state->GetGeometryIdList();
            const WqIntArray& instances = *state->GetGeometryInstanceIdList();
            // Ids and instances are parallel lists, so differing lengths abort the whole step.
            if (ids.GetCount() != instances.GetCount()) {
                Error(WqString::Format(L"State %d lists %d geometry ids but %d instance ids", state->id, ids.GetCount(),
                                       instances.GetCount()));
                return false;
            }
            // Every instance the state names counts, not only the first one.
            for (int position = 0; position < ids.GetCount(); ++position) {
                if (ids[position] != G)
                    continue;
                const int I = instances[position];
                // A pair already mapped, by an earlier state or an earlier position in this list,
                // is not added again. For example, if state 1 lists geometry 5 with instances 0
                // and 1, and state 2 lists 5 with instance 1, geometry 5 gets two ids.
                if (FindApiGeometryId(G, I) >= 0)
                    continue;
                const int apiId = AllocateGeometryId(G, I);
                MapGeometry(apiId, G, I);
                collected.push_back(apiId);
            }
        }
        // A geometry no state names still gets one id with instance -1. Mapping fails when (G, -1)
        // is already mapped in this build, as when a second reader geometry carries the same id
        // and no state names it.
        if (collected.empty()) {
            const int apiId = AllocateGeometryId(G, -1);
            if (!MapGeometry(apiId, G, -1)) {
                Error(WqString::Format(L"The geometry with GeoID %d is described twice", G));
                return false;
            }
            collected.push_back(apiId);
        }
        WqDataFEMGeometryInfo* apiGeo = new WqDataFEMGeometryInfo;
        for (int id : collected)
            apiGeo->GetGeometryIds().Add(id);
        // The name carries only the reader geometry id, so all instances share one geometry info
        // and one name.
        apiGeo->SetName(WqString::Format(L"FEMReader GeoID: %d", G));
        if (!buildGeometryPartInfo(*readerGeo, *apiGeo)) {
            delete apiGeo;
            return false;
        }
        if (metaData.GetGeometryInfos().Add(apiGeo) < 0)
            delete apiGeo;
    }
    return true;
}

bool WqDFIMetaDataBuilder::buildGeometryPartInfo(const QelRGeometryInfo& geometry, WqDataFEMGeometryInfo& apiGeometry)
{
    // Built locally and stored only after every group succeeded, so a failed geometry leaves no
    // mapper.
    groupToApiPartIdMapper mapper;
    const int G = geometry.id;
    for (int g = 0; g < geometry.elementGroups.GetCount(); ++g) {
        const QelRElementGroupInfo* group = geometry.elementGroups[g];
        if (!group) {
            // Keep the group positions aligned with the reader's element groups.
            mapper.m_entriesArr.resize(static_cast<size_t>(g) + 1);
            continue;
        }
        // A group without parts becomes a part itself, at group-local index 0 with the group id as
        // part id. Group ids therefore share the part-id space: group id 7 clashes with a part 7
        // of another group in the same geometry.
        if (group->parts.empty()) {
            if (group->id < 0) {
                Error(L"Negative group IDs are not allowed");
                return false;
            }
            if (!mapper.Register(g, 0, group->id)) {
                Error(WqString::Format(L"Error utilizing element group ID as part ID. A part with part ID %d already "
                                       L"exists within the geometry with GeoID %d",
                                       group->id, G));
                return false;
            }
            WqDataFEMPartInfo* part = new WqDataFEMPartInfo;
            part->SetId(group->id);
            part->SetName(group->name);
            part->SetSecondText(group->text2);
            // Only this path sets a colour and second text; parts taken from a group's part list
            // get a flag instead.
            part->SetColor(group->colour[0], group->colour[1], group->colour[2], group->colour[3]);
            if (apiGeometry.GetParts().Add(part) < 0)
                return false;
            continue;
        }
        for (size_t k = 0; k < group->parts.size(); ++k) {
            const QelRPartInfo& readerPart = group->parts[k];
            if (readerPart.id < 0) {
                Error(L"Negative part IDs are not allowed");
                return false;
            }
            // Each part is registered at its position in the group list, so GetPartId(g, k) later
            // gives parts[k].id.
            if (!mapper.Register(g, static_cast<int>(k), readerPart.id)) {
                Error(WqString::Format(L"A part with part ID %d already exists within the geometry with GeoID: %d",
                                       readerPart.id, G));
                return false;
            }
            WqDataFEMPartInfo* part = new WqDataFEMPartInfo;
            part->SetId(readerPart.id);
            part->SetName(readerPart.name);
            part->SetFlag(readerPart.flag);
            if (apiGeometry.GetParts().Add(part) < 0)
                return false;
        }
    }
    m_partIdMappers[&geometry] = std::move(mapper);
    return true;
}

// ---------------------------------------------------------------------------------------------

bool WqDFIMetaDataBuilder::RegisterResult(int kind, int readerId, int deriveOperation, int offset, int& apiId)
{
    // The key is (kind, reader id, derive operation, component offset), and the same key always
    // maps to the same database id, across builds too.
    const ResultKey key(kind, readerId, deriveOperation, offset);
    apiId = AllocateResultId(key);
    WqDFIResultSource source;
    source.kind = kind;
    source.readerResultId = readerId;
    source.deriveOperation = deriveOperation;
    source.componentOffset = offset;
    // A second registration of one key within a build finds its id already in the map, for example
    // when two reader results share an id and a type.
    if (!m_resultMap.emplace(apiId, source).second) {
        Error(WqString::Format(L"The reader result id %d is used by two results of the same kind", readerId));
        return false;
    }
    return true;
}

// Describes a reader result as itself, with no derive operation. offset selects the component
// block: 1 for the rotational half of a displacement, or c for component c of a result without
// type.
WqDataResultInfo* WqDFIMetaDataBuilder::AddBaseResult(const QelRResultInfo& reader, int kind, int offset,
                                                      WqDatabaseMetaData& metaData)
{
    int apiId = -1;
    if (!RegisterResult(kind, reader.id, 0, offset, apiId))
        return nullptr;
    WqDataResultInfo* result = new WqDataResultInfo;
    result->SetId(apiId);
    result->SetProducerId(reader.id);
    result->SetName(reader.name);
    result->SetUnitText(reader.unitText);
    result->SetThirdText(reader.thirdText);
    result->SetType(kind);
    bool known = true;
    result->SetStrainType(StrainTypeFromReader(reader.strainType, &known));
    // An unknown strain type is only logged; the result is still added with no strain.
    if (!known)
        Error(WqString::Format(L"Result %d has the unknown strain type %d; it is treated as no strain", reader.id,
                               reader.strainType));
    result->SetMapping(MappingFromReader(reader.mappingType));
    for (const auto& entry : reader.sectionNames)
        result->AddSectionName(entry.first, entry.second);
    // Set when the reader says 1, or when it left the flag unset and the result is a displacement.
    // An unset flag on a scalar gives false, and 0 always gives false.
    result->SetDisplacementFlag(reader.displacementFlag == 1 ||
                                (reader.displacementFlag == QELR_UNSET_FLAG && kind == WQ_RESTYPE_DISPLACEMENT));
    CopyIds(reader.sectionIds, result->GetSectionIds());
    CopyIds(reader.modelIds, result->GetModelIds());
    WqDataResultInfoINPArray* list = metaData.GetResultInfos(kind);
    // A kind with no list in metaData, or a refused Add, yields null, and every caller then aborts
    // the result step.
    if (!list || list->Add(result) < 0) {
        delete result;
        return nullptr;
    }
    return result;
}

// The producer id stays the reader id, so a state naming the reader result also brings every
// result derived from it.
WqDataResultInfo* WqDFIMetaDataBuilder::AddDerivedResult(const QelRResultInfo& reader, int kind, int deriveOperation,
                                                         int offset, const wchar_t* prefix, bool rotational,
                                                         const WqDataResultInfo& source, WqDatabaseMetaData& metaData)
{
    int apiId = -1;
    if (!RegisterResult(kind, reader.id, deriveOperation, offset, apiId))
        return nullptr;
    WqDataResultInfo* result = new WqDataResultInfo;
    result->SetId(apiId);
    result->SetProducerId(reader.id);
    // Only a nonzero derive operation links back to the source and inherits its strain type.
    if (deriveOperation != 0) {
        result->SetSourceResultId(source.GetId());
        result->SetSourceResultType(source.GetType());
        result->SetStrainType(source.GetStrainType());
    }
    result->SetDeriveOperation(deriveOperation);
    result->GetComponentName(WqString(prefix) + reader.name);
    result->SetUnitText(reader.unitText);
    result->SetThirdText(reader.thirdText);
    for (const auto& entry : reader.sectionNames)
        result->AddSectionName(entry.first, entry.second);
    if (rotational)
        result->AddSectionName(kRotationalKey, kRotationalValue);
    CopyIds(reader.sectionIds, result->GetSectionIds());
    CopyIds(reader.modelIds, result->GetModelIds());
    result->SetType(kind);
    // Mapping always comes from the source, never from the reader result itself.
    result->SetMapping(source.GetMapping());
    WqDataResultInfoINPArray* list = metaData.GetResultInfos(kind);
    if (!list || list->Add(result) < 0) {
        delete result;
        return nullptr;
    }
    return result;
}

bool WqDFIMetaDataBuilder::BuildResults(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData)
{
    for (int r = 0; r < info.results.GetCount(); ++r) {
        const QelRResultInfo* readerResult = info.results[r];
        if (!readerResult)
            continue;
        const QelRResultInfo& R = *readerResult;
        const int type = R.GetResultType();
        const int n = R.GetDimension();
        // Vectors, displacements and both tensors need 3 or 6 components; other types skip this
        // check.
        if ((type == QELR_RESTYPE_VECTOR || type == QELR_RESTYPE_DISPLACEMENT || type == QELR_RESTYPE_STRESS_TENSOR ||
             type == QELR_RESTYPE_STRAIN_TENSOR) &&
            n != 3 && n != 6) {
            Error(WqString::Format(L"Result %d has %d components; 3 or 6 are required for its type", R.id, n));
            return false;
        }
        // Name prefix for the second, rotational three components of a six-component vector or
        // displacement.
        const wchar_t* rot = L"Rot. ";
        switch (type) {
        case QELR_RESTYPE_SCALAR:
            if (!AddBaseResult(R, WQ_RESTYPE_SCALAR, 0, metaData))
                return false;
            break;
        case QELR_RESTYPE_VECTOR: {
            WqDataResultInfo* V = AddBaseResult(R, WQ_RESTYPE_VECTOR, 0, metaData);
            if (!V)
                return false;
            if (R.noDerivedResults)
                break;
            // One scalar for each derive operation from WQ_DERIVE_X through WQ_DERIVE_ALL, all
            // taken from the base vector at offset 0.
            for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
                if (!AddDerivedResult(R, WQ_RESTYPE_SCALAR, op, 0, L"", false, *V, metaData))
                    return false;
            // With six components, the second three form a rotational vector at offset 1, and its
            // scalars are derived from it rather than from V.
            if (n == 6) {
                WqDataResultInfo* VR = AddDerivedResult(R, WQ_RESTYPE_VECTOR, WQ_DERIVE_NONE, 1, rot, true, *V, metaData);
                if (!VR)
                    return false;
                for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
                    if (!AddDerivedResult(R, WQ_RESTYPE_SCALAR, op, 1, rot, true, *VR, metaData))
                        return false;
            }
            break;
        }
        case QELR_RESTYPE_DISPLACEMENT: {
            WqDataResultInfo* D = AddBaseResult(R, WQ_RESTYPE_DISPLACEMENT, 0, metaData);
            if (!D)
                return false;
            WqDataResultInfo* DR = nullptr;
            if (n == 6) {
                // This second base displacement is created even when derived results are switched
                // off. The name is replaced after AddBaseResult set the plain reader name.
                DR = AddBaseResult(R, WQ_RESTYPE_DISPLACEMENT, 1, metaData);
                if (!DR)
                    return false;
                DR->SetName(WqString(rot) + R.name);
                DR->AddSectionName(kRotationalKey, kRotationalValue);
            }
            if (R.noDerivedResults)
                break;
            // Displacement scalars are derived from this displacement vector, not from D directly.
            WqDataResultInfo* DV =
                AddDerivedResult(R, WQ_RESTYPE_VECTOR, WQ_DERIVE_DISPLACEMENT_VECTOR, 0, L"", false, *D, metaData);
            if (!DV)
                return false;
            for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
                if (!AddDerivedResult(R, WQ_RESTYPE_SCALAR, op, 0, L"", false, *DV, metaData))
                    return false;
            if (DR) {
                WqDataResultInfo* DRV =
                    AddDerivedResult(R, WQ_RESTYPE_VECTOR, WQ_DERIVE_DISPLACEMENT_VECTOR, 1, rot, true, *DR, metaData);
                if (!DRV)
                    return false;
                for (int op = WQ_DERIVE_X; op <= WQ_DERIVE_ALL; ++op)
                    if (!AddDerivedResult(R, WQ_RESTYPE_SCALAR, op, 1, rot, true, *DRV, metaData))
                        return false;
            }
            break;
        }
        case QELR_RESTYPE_STRESS_TENSOR:
        case QELR_RESTYPE_STRAIN_TENSOR: {
            WqDataResultInfo* T = AddBaseResult(R, WQ_RESTYPE_TENSOR, 0, metaData);
            if (!T)
                return false;
            const bool stress = type == QELR_RESTYPE_STRESS_TENSOR;
            std::vector<int> scalars;
            std::vector<int> vectors;
            // Three components are handled as a plane tensor. A stress tensor gets six scalars and
            // two principal vectors, while strain has no von Mises and gets five scalars. Six
            // components give ten scalars for stress, nine for strain, and three vectors.
            if (n == 3) {
                scalars = {WQ_DERIVE_XX, WQ_DERIVE_YY, WQ_DERIVE_XY};
                if (stress)
                    scalars.push_back(WQ_DERIVE_VONMISES);
                scalars.push_back(WQ_DERIVE_PRINCIPAL_1);
                scalars.push_back(WQ_DERIVE_PRINCIPAL_2);
                vectors = {WQ_DERIVE_PRINCIPAL_VECTOR_1, WQ_DERIVE_PRINCIPAL_VECTOR_2};
            } else {
                scalars = {WQ_DERIVE_XX, WQ_DERIVE_YY, WQ_DERIVE_ZZ, WQ_DERIVE_XY, WQ_DERIVE_YZ, WQ_DERIVE_ZX};
                if (stress)
                    scalars.push_back(WQ_DERIVE_VONMISES);
                scalars.push_back(WQ_DERIVE_PRINCIPAL_1);
                scalars.push_back(WQ_DERIVE_PRINCIPAL_2);
                scalars.push_back(WQ_DERIVE_PRINCIPAL_3);
                vectors = {WQ_DERIVE_PRINCIPAL_VECTOR_1, WQ_DERIVE_PRINCIPAL_VECTOR_2, WQ_DERIVE_PRINCIPAL_VECTOR_3};
            }
            // Tensors ignore noDerivedResults: their derived results are always added, all from T
            // at offset 0.
            for (int op : scalars)
                if (!AddDerivedResult(R, WQ_RESTYPE_SCALAR, op, 0, L"", false, *T, metaData))
                    return false;
            for (int op : vectors)
                if (!AddDerivedResult(R, WQ_RESTYPE_VECTOR, op, 0, L"", false, *T, metaData))
                    return false;
            break;
        }
        case QELR_RESTYPE_TRANSFORMATION: {
            int apiId = -1;
            // Registered under kind 0 and placed in the transformation list. Its flag is 1 when
            // the reader's flag is unset or 1, and 0 otherwise.
            if (!RegisterResult(0, R.id, 0, 0, apiId))
                return false;
            WqDataTransformationInfo* transformation = new WqDataTransformationInfo;
            transformation->SetId(apiId);
            transformation->SetName(R.name);
            transformation->SetFlag(R.displacementFlag == QELR_UNSET_FLAG || R.displacementFlag == 1 ? 1 : 0);
            CopyIds(R.modelIds, transformation->GetModelIds());
            if (metaData.GetTransformationInfos().Add(transformation) < 0)
                delete transformation;
            break;
        }
        case QELR_RESTYPE_VISIBILITY:
            if (!AddBaseResult(R, WQ_RESTYPE_VISIBILITY, 0, metaData))
                return false;
            break;
        default:
            // A result without type (or of a type the system does not know): one scalar per
            // component.
            if (n > 1) {
                // Each component becomes its own base scalar at offset c, named by its 1-based
                // number. A three-component result named Temp gives 1 Temp, 2 Temp and 3 Temp at
                // offsets 0, 1 and 2.
                for (int c = 0; c < n; ++c) {
                    WqDataResultInfo* S = AddBaseResult(R, WQ_RESTYPE_SCALAR, c, metaData);
                    if (!S)
                        return false;
                    S->SetName(WqString::Format(L"%d", c + 1) + WqString(L" ") + R.name);
                }
            } else if (n == 1) {
                // A single component keeps the plain name; a dimension of 0 or less adds nothing
                // and does not fail.
                if (!AddBaseResult(R, WQ_RESTYPE_SCALAR, 0, metaData))
                    return false;
            }
            break;
        }
    }
    return true;
}

bool WqDFIMetaDataBuilder::BuildStates(const QelRDatabaseInfo& info, WqDatabaseMetaData& metaData)
{
    // Database result ids by reader result id, in database id order.
    std::map<int, std::vector<int>> byReaderId;
    // m_resultMap iterates in ascending database id, so each list is sorted. A reader result maps
    // to its base and all derived results, and a transformation maps to its single id.
    for (const auto& entry : m_resultMap)
        byReaderId[entry.second.readerResultId].push_back(entry.first);

    for (int s = 0; s < info.states.GetCount(); ++s) {
        const QelRStateInfo* readerState = info.states[s];
        if (!readerState)
            continue;
        // A reference value (a time, a frequency) that is not a number has no place in a
        // result file: no reader of it could take it.
        if (!std::isfinite(readerState->referenceValue)) {
            // NaN and both infinities fail here, before the state info is allocated.
            Error(WqString::Format(L"State %d has a reference value that is not a finite number", readerState->id));
            return false;
        }
        WqDataStateInfo* state = new WqDataStateInfo;
        state->SetId(readerState->id);
        state->SetGroupId(readerState->groupId);
        state->SetGroup(readerState->isGroup);
        state->SetName(readerState->name);
        state->SetReferenceValue(readerState->referenceValue);
        // Reader reference types 1, 2 and 3 map to time, frequency and load case; any other value
        // becomes other.
        switch (readerState->referenceType) {
        case 1:
            state->SetReferenceType(WQ_REFTYPE_TIME);
            break;
        case 2:
            state->SetReferenceType(WQ_REFTYPE_FREQUENCY);
            break;
        case 3:
            state->SetReferenceType(WQ_REFTYPE_LOADCASE);
            break;
        default:
            state->SetReferenceType(WQ_REFTYPE_OTHER);
            break;
        }
        // Each reader result id expands to all database results registered for it in this build;
        // ids with none are skipped without an error. If reader result 4 became database results
        // 1000 to 1005, the state gets all six.
        if (const WqIntArray* readerIds = readerState->GetResultIds()) {
            WqIntArray ids;
            for (int i = 0; i < readerIds->GetCount(); ++i) {
                auto it = byReaderId.find((*readerIds)[i]);
                if (it == byReaderId.end())
                    continue;
                for (int apiId : it->second)
                    ids.Add(apiId);
            }
            state->SetResultIdsByKind(metaData, &ids);
        }
        if (readerState->HasGeometryLists()) {
            const WqIntArray& geoIds = *readerState->GetGeometryIdList();
            const WqIntArray& instances = *readerState->GetGeometryInstanceIdList();
            if (geoIds.GetCount() != instances.GetCount()) {
                // The state info was never handed to metaData, so it is deleted before failing.
                delete state;
                Error(WqString::Format(L"State %d lists %d geometry ids but %d instance ids", readerState->id,
                                       geoIds.GetCount(), instances.GetCount()));
                return false;
            }
            for (int i = 0; i < geoIds.GetCount(); ++i) {
                // BuildGeometries maps every pair of every state whose geometry id matches a
                // reader geometry. A miss here therefore means the state names a geometry id that
                // no reader geometry carries.
                const int apiId = FindApiGeometryId(geoIds[i], instances[i]);
                if (apiId < 0) {
                    delete state;
                    Error(WqString::Format(L"State %d names geometry %d instance %d, which no geometry describes",
                                           readerState->id, geoIds[i], instances[i]));
                    return false;
                }
                // Model ids take the reader geometry id and geometry ids take the database id,
                // position by position, so both lists follow the state's order.
                state->GetModelIds().Add(geoIds[i]);
                state->GetGeometryIds().Add(apiId);
            }
        }
        if (metaData.GetStateInfos().Add(state) < 0)
            delete state;
    }
    return true;
}
