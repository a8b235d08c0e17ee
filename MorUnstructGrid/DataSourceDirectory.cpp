/*
 * Turns the database meta data held by the private part into the public lists of results, states
 * and state groups. The private part keeps a counted reference to the meta data and two maps keyed
 * by (result type, result id). resultList uses these maps to attach a calculator and base results
 * to each custom result as it builds the list. Every public list is rebuilt on each call, and the
 * id lookups search a freshly built list. collectBaseResults walks the base results stored on a
 * result info down to the ones that are not custom.
 */
#include "MorUnstructGrid/DataSourceDirectory_p.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/StrConvert.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

#include <cstdio>

namespace mor {
namespace ug {

DataSourceDirectoryPrivate::~DataSourceDirectoryPrivate()
{
    WqRefCountClass::ReleaseSafe(m_metaData);
    m_metaData = nullptr;
    m_calculators.clear();
    m_baseResults.clear();
}

void DataSourceDirectoryPrivate::setMetaData(WqDatabaseMetaData* metaData, std::size_t modelCount)
{
    // The new reference is added before the old one is released, so passing in the meta data
    // already held cannot bring its count to zero in between.
    WqRefCountClass::AddRefSafe(metaData);
    WqRefCountClass::ReleaseSafe(m_metaData);
    m_metaData = metaData;
    // Model and geometry infos are only made up when there is meta data, it has no model info and
    // the count is positive; otherwise the meta data is kept as it came.
    if (!metaData || metaData->GetModelInfos().GetCount() != 0 || modelCount == 0)
        return;
    // For modelCount 2 this adds model infos 0 and 1 and geometry infos "Geometry 0" and "Geometry
    // 1", each listing the geometry id equal to its model id.
    for (std::size_t i = 0; i < modelCount; ++i)
    {
        const int id = static_cast<int>(i);
        WqDataFEMModelInfo* model = new WqDataFEMModelInfo();
        model->SetId(id);
        // A negative result from Add means the array did not take the object, so it is freed here;
        // the loop still goes on with the geometry and the next id.
        if (metaData->GetModelInfos().Add(model) < 0)
            delete model;
        WqDataFEMGeometryInfo* geometry = new WqDataFEMGeometryInfo();
        char name[32];
        std::snprintf(name, sizeof name, "Geometry %d", id);
        geometry->SetName(WqString(name));
        geometry->GetGeometryIds().Add(id);
        if (metaData->GetGeometryInfos().Add(geometry) < 0)
            delete geometry;
    }
}

PtrRef<RefCountedObject> DataSourceDirectoryPrivate::customResultCalculator(const ResultInfo& info) const
{
    // Custom results are registered under the public type and id, so a result with no entry gets a
    // null reference and stays a plain result.
    auto it = m_calculators.find(Key(info.type(), info.id()));
    return it == m_calculators.end() ? PtrRef<RefCountedObject>() : it->second;
}

std::vector<ResultInfo> DataSourceDirectoryPrivate::customResultBaseResults(const ResultInfo& info) const
{
    auto it = m_baseResults.find(Key(info.type(), info.id()));
    return it == m_baseResults.end() ? std::vector<ResultInfo>() : it->second;
}

// ---------------------------------------------------------------------------------------

DataSourceDirectory::DataSourceDirectory() : m_pimpl(new DataSourceDirectoryPrivate) {}

DataSourceDirectory::~DataSourceDirectory()
{
    delete m_pimpl;
}

namespace {

// Builds one public info per database result info of the kind wqType and tags it with publicType.
// Missing meta data, or no array for the kind, gives an empty list; null entries are skipped after
// the assertion.
std::vector<ResultInfo> resultList(const DataSourceDirectoryPrivate* d, int wqType, ResultType publicType)
{
    std::vector<ResultInfo> out;
    const WqDatabaseMetaData* meta = d->wqMetaData();
    UG_ASSERT_TEXT(meta, "m_pimpl->wqMetaData()", nullptr);
    if (!meta)
        return out;
    const WqDataResultInfoINPArray* infos = meta->GetResultInfos(wqType);
    if (!infos)
        return out;
    const int n = infos->GetCount();
    out.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i)
    {
        const WqDataResultInfo* wq = infos->Get(i);
        UG_ASSERT_TEXT(wq, "wqResInfo", nullptr);
        if (!wq)
            continue;
        const mor::Str name = toStr(wq->GetName());
        // Symmetric tensor infos take only type, id, name and mapping; the other kinds also carry
        // the source result type and id and the derive operation.
        ResultInfo info = publicType == RESULT_SYMMETRIC_TENSOR
                              ? ResultInfo(publicType, wq->GetId(), name, resultMappingFromWq(wq->GetMapping()))
                              : ResultInfo(publicType, wq->GetId(), name, resultMappingFromWq(wq->GetMapping()),
                                           resultTypeFromWq(wq->GetSourceResultType()), wq->GetSourceResultId(),
                                           deriveOperationFromWq(wq->GetDeriveOperation()));
        // The database result info's named values, in their (name) order.
        for (const auto& attribute : wq->GetSectionNameMap())
            info.setAttribute(toStr(attribute.first), toStr(attribute.second));
        info.setSecondaryName(toStr(wq->GetSecondText()));
        info.setStrainType(strainTypeFromWq(wq->GetStrainType()));
        const WqIntArray& sections = wq->GetSectionIds();
        if (sections.GetCount() > 0)
            info.setSectionIds(std::vector<int>(sections.GetData(), sections.GetData() + sections.GetCount()));
        PtrRef<RefCountedObject> calculator = d->customResultCalculator(info);
        if (calculator.notNull())
            info.setCustomResult(calculator, d->customResultBaseResults(info));
        out.push_back(info);
    }
    return out;
}

// Linear search: with repeated ids the first in list order wins, and no match gives a
// default-constructed ResultInfo.
ResultInfo findById(const std::vector<ResultInfo>& list, int id)
{
    for (const ResultInfo& info : list)
        if (info.id() == id)
            return info;
    return ResultInfo();
}

} // namespace

std::vector<ResultInfo> DataSourceDirectory::scalarResults() const { return resultList(m_pimpl, 1, RESULT_SCALAR); }
std::vector<ResultInfo> DataSourceDirectory::vectorResults() const { return resultList(m_pimpl, 2, RESULT_VECTOR); }
std::vector<ResultInfo> DataSourceDirectory::displacementResults() const
{
    return resultList(m_pimpl, 3, RESULT_DISPLACEMENT);
}
std::vector<ResultInfo> DataSourceDirectory::symmetricTensorResults() const
{
    return resultList(m_pimpl, 5, RESULT_SYMMETRIC_TENSOR);
}

// Each lookup rebuilds the whole list of its kind before searching it.
ResultInfo DataSourceDirectory::scalarResult(int id) const { return findById(scalarResults(), id); }
ResultInfo DataSourceDirectory::vectorResult(int id) const { return findById(vectorResults(), id); }
ResultInfo DataSourceDirectory::displacementResult(int id) const { return findById(displacementResults(), id); }
ResultInfo DataSourceDirectory::symmetricTensorResult(int id) const { return findById(symmetricTensorResults(), id); }

std::vector<StateInfo> DataSourceDirectory::stateInfos() const
{
    std::vector<StateInfo> out;
    const WqDatabaseMetaData* meta = m_pimpl->wqMetaData();
    UG_ASSERT_TEXT(meta, "m_pimpl->wqMetaData()", nullptr);
    if (!meta)
        return out;
    const WqDataStateInfoINPArray& states = meta->GetStateInfos();
    out.reserve(static_cast<std::size_t>(states.GetCount() > 0 ? states.GetCount() : 0));
    for (int i = 0; i < states.GetCount(); ++i)
    {
        const WqDataStateInfo* s = states.Get(i);
        UG_ASSERT_TEXT(s, "wqStateInfo", nullptr);
        if (!s || s->IsGroup())
            continue;
        out.push_back(StateInfo(s->GetId(), toStr(s->GetName()), s->GetReferenceValue()));
    }
    return out;
}

std::vector<StateGroupInfo> DataSourceDirectory::stateGroupInfos() const
{
    std::vector<StateGroupInfo> out;
    const WqDatabaseMetaData* meta = m_pimpl->wqMetaData();
    UG_ASSERT_TEXT(meta, "m_pimpl->wqMetaData()", nullptr);
    if (!meta)
        return out;
    const WqDataStateInfoINPArray& states = meta->GetStateInfos();
    // The first state info of each id (group entry or not), so that naming a group costs no
    // search per state.
    std::map<int, const WqDataStateInfo*> firstById;
    for (int i = 0; i < states.GetCount(); ++i)
        if (const WqDataStateInfo* s = states.Get(i))
            firstById.emplace(s->GetId(), s);
    // Keying by group id puts the output in ascending id, whatever order the states come in.
    std::map<int, StateGroupInfo> groups;
    for (int i = 0; i < states.GetCount(); ++i)
    {
        const WqDataStateInfo* s = states.Get(i);
        UG_ASSERT_TEXT(s, "wqStateInfo", nullptr);
        // Null entries, group entries and states with group id -1 belong to no group.
        if (!s || s->IsGroup() || s->GetGroupId() == -1)
            continue;
        auto it = groups.find(s->GetGroupId());
        if (it == groups.end())
        {
            auto entry = firstById.find(s->GetGroupId());
            UG_ASSERT_TEXT(entry != firstById.end(), "wqGroupStateInfo", nullptr);
            if (entry == firstById.end())
                continue;
            // The group takes the name of the first entry bearing its id. Entries [group 10
            // "Load", state 1 in 10, state 2 in 10, state 3 in -1] give one group 10 "Load" with
            // states 1 and 2. When a group id has no entry of its own, its states are dropped
            // after the assertion.
            it = groups.emplace(s->GetGroupId(), StateGroupInfo(s->GetGroupId(), toStr(entry->second->GetName()))).first;
        }
        it->second.addStateId(s->GetId());
    }
    out.reserve(groups.size());
    for (auto& g : groups)
        out.push_back(g.second);
    return out;
}

// Works depth first: a custom base is replaced by its own leaves and any other base is kept. A
// with bases [B, Z], where B is custom with [X, Y], yields [X, Y, Z].
std::vector<ResultInfo> collectBaseResults(const DataSourceDirectory* directory, const ResultInfo& info)
{
    std::vector<ResultInfo> out;
    for (const ResultInfo& base : info.baseResults())
    {
        ResultInfo arg(base);
        UG_ASSERT(arg.isValid());
        if (arg.isCustomResult())
        {
            std::vector<ResultInfo> leaves = collectBaseResults(directory, arg);
            out.insert(out.end(), leaves.begin(), leaves.end());
        }
        else
        {
            out.push_back(arg);
        }
    }
    return out;
}

} // namespace ug
} // namespace mor
