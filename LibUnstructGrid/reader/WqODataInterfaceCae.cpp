/*
 * Adapts a FEM reader whose results each carry several sections, so that the database sees one
 * result per result and section. GetMetaData first lets the base interface fill the meta data. It
 * then splits every scalar, vector and tensor result into per-section entries with new ids, and
 * rewrites each state's result lists and each derived result's source id to those ids. The
 * per-kind tables built there are shared state. GetScalar, GetVector, GetTensor and Query use them
 * to turn a per-section id back into the unsplit id and its section before calling the base
 * interface. Meta data must therefore be fetched before any result is requested by a new id.
 */
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include <algorithm>
#include <new>

// Ids are handed out in first-seen order, so each id equals its index in translations, which Find
// relies on. Example: the pairs (7,2), (7,3) and (9,-1) get 0, 1 and 2; asking for (7,3) again
// returns 1.
int WqDataInterfaceCae::KindTable::IdFor(int unsplitId, int sectionId)
{
    const std::pair<int, int> key(unsplitId, sectionId);
    auto found = ids.find(key);
    if (found != ids.end())
        return found->second;
    const int id = static_cast<int>(ids.size());
    ids.emplace(key, id);
    // A pair keeps its id, so a repeated meta-data request must not add its translation again:
    // the list stays one entry per pair and state lists do not name a result twice.
    translations.push_back(Translation{id, unsplitId, sectionId});
    return id;
}

const WqDataInterfaceCae::Translation* WqDataInterfaceCae::KindTable::Find(int perSectionId) const
{
    // A negative or unknown id gives null, and callers then pass the id on untranslated.
    if (perSectionId < 0 || static_cast<size_t>(perSectionId) >= translations.size())
        return nullptr;
    return &translations[static_cast<size_t>(perSectionId)];
}

int WqDataInterfaceCae::KindTable::Lookup(int unsplitId, int sectionId) const
{
    auto found = ids.find(std::pair<int, int>(unsplitId, sectionId));
    // Gives -1 when the pair was never given an id.
    return found == ids.end() ? -1 : found->second;
}

WqDataInterfaceCae::WqDataInterfaceCae(WqFEMReader* reader, int typeId) : WqDataFEMInterface(reader, typeId) {}

WqDataInterfaceCae::~WqDataInterfaceCae() = default;

WqDataInterfaceCae::KindTable* WqDataInterfaceCae::TableOf(int resultKind)
{
    // Only these three result kinds have tables. Any other kind gets null, which callers treat as
    // "cannot translate".
    switch (resultKind)
    {
    case WQ_RESTYPE_SCALAR:
        return &m_scalar;
    case WQ_RESTYPE_VECTOR:
        return &m_vector;
    case WQ_RESTYPE_TENSOR:
        return &m_tensor;
    default:
        return nullptr;
    }
}

const WqDataInterfaceCae::KindTable* WqDataInterfaceCae::TableOf(int resultKind) const
{
    // A single lookup serves both overloads; the const_cast only selects a member's address.
    return const_cast<WqDataInterfaceCae*>(this)->TableOf(resultKind);
}

const std::vector<WqDataInterfaceCae::Translation>* WqDataInterfaceCae::GetTranslations(int resultKind) const
{
    const KindTable* table = TableOf(resultKind);
    return table ? &table->translations : nullptr;
}

WqDataInterface* WqDataInterfaceCae::CreateInstance()
{
    WqFEMReader* reader = GetReader();
    GZN_ASSERT(reader);
    if (!reader)
        return nullptr;
    // The clone gets its own reader instance. If the interface cannot be allocated, that reader is
    // deleted here, since nothing else owns it.
    WqFEMReader* fresh = reader->CreateInstance();
    if (!fresh)
        return nullptr;
    WqDataInterfaceCae* created = new (std::nothrow) WqDataInterfaceCae(fresh, GetTypeId());
    if (!created)
    {
        delete fresh;
        return nullptr;
    }
    // Only the averaging setting carries over to the clone.
    created->CopySettings(*this);
    return created;
}

// Each result with section ids becomes one copy per section, named after that section. Example:
// "Stress" in section "Top" with the opening "[Sec: " becomes "Stress[Sec: Top]". A result without
// sections keeps its name and gets the id of the pair (its id, -1). All copies are built before
// the list is cleared, because the originals are read from it.
void WqDataInterfaceCae::SplitResults(WqDatabaseMetaData& metaData, int resultKind, const wchar_t* sectionOpen)
{
    WqDataResultInfoINPArray* list = metaData.GetResultInfos(resultKind);
    KindTable* table = TableOf(resultKind);
    if (!list || !table)
        return;

    std::vector<WqDataResultInfo*> made;
    made.reserve(static_cast<size_t>(list->GetCount()));
    for (int i = 0; i < list->GetCount(); ++i)
    {
        const WqDataResultInfo* p = list->Get(i);
        if (!p)
            continue;
        const int unsplitId = p->GetId();
        const WqIntArray& sections = p->GetSectionIds();
        if (sections.GetCount() > 0)
        {
            for (int k = 0; k < sections.GetCount(); ++k)
            {
                const int sectionId = sections.GetAt(k);
                const int id = table->IdFor(unsplitId, sectionId);
                // A section that the meta data does not describe gets an empty name.
                const WqDataResultSectionInfo* section = metaData.FindResultSectionInfo(sectionId);
                const WqString sectionName = section ? section->GetName() : WqString(L"");
                WqDataResultInfo* split = new WqDataResultInfo(*p);
                split->SetId(id);
                split->SetName(p->GetName() + WqString(sectionOpen) + sectionName + WqString(L"]"));
                // Each copy lists only its own section.
                split->GetSectionIds().SetCount(0);
                split->GetSectionIds().Add(sectionId);
                // The plain result name and the section name are kept alongside the combined name.
                split->AddSectionName(WqString(L"Display Name"), p->GetName());
                split->AddSectionName(WqString(L"Section Name"), sectionName);
                made.push_back(split);
            }
        }
        else
        {
            WqDataResultInfo* copy = new WqDataResultInfo(*p);
            copy->SetId(table->IdFor(unsplitId, -1));
            made.push_back(copy);
        }
    }

    list->Clear();
    for (size_t i = 0; i < made.size(); ++i)
    {
        // A copy the list does not take is deleted here, as nothing else holds it.
        if (list->Add(made[i]) < 0)
            delete made[i];
    }
}

// Each state's scalar, vector and tensor list of unsplit ids is replaced by every per-section id
// whose unsplit source it contains, in per-section id order. Example: the list [9, 7] with
// translations 0=(7,2), 1=(7,3), 2=(9,-1) becomes [0, 1, 2].
void WqDataInterfaceCae::TranslateStateLists(WqDatabaseMetaData& metaData)
{
    struct KindList
    {
        WqDataStateInfo::ListKind list;
        const KindTable* table;
    };
    const KindList kinds[3] = {{WqDataStateInfo::LIST_SCALAR, &m_scalar},
                               {WqDataStateInfo::LIST_VECTOR, &m_vector},
                               {WqDataStateInfo::LIST_TENSOR, &m_tensor}};

    WqDataStateInfoINPArray& states = metaData.GetStateInfos();
    std::vector<int> unsplit;
    for (int i = 0; i < states.GetCount(); ++i)
    {
        WqDataStateInfo* state = states.Get(i);
        if (!state)
            continue;
        for (const KindList& kind : kinds)
        {
            const WqIntArray* old = state->GetResultIds(kind.list);
            if (!old || old->GetCount() == 0)
                continue;
            unsplit.assign(old->GetData(), old->GetData() + old->GetCount());
            // Sorted once so that each translation is tested by binary search.
            std::sort(unsplit.begin(), unsplit.end());
            WqIntArray replaced;
            for (const Translation& t : kind.table->translations)
            {
                if (std::binary_search(unsplit.begin(), unsplit.end(), t.unsplitId))
                    replaced.Add(t.perSectionId);
            }
            state->SetResultIds(kind.list, &replaced);
        }
    }
}

void WqDataInterfaceCae::TranslateSourceIds(WqDatabaseMetaData& metaData)
{
    // Derived results name their source by its unsplit id; they now follow the per-section
    // source of their own section.
    auto translate = [this](WqDataResultInfoINPArray& infos, const KindTable& ownTable) {
        for (int i = 0; i < infos.GetCount(); ++i)
        {
            WqDataResultInfo* info = infos.Get(i);
            if (!info || info->GetSourceResultId() < 0)
                continue;
            const int source = info->GetSourceResultId();
            // The derived result's own id is already a per-section id here, which is why this must
            // run after SplitResults. A result not found in the table looks up section -1.
            const Translation* own = ownTable.Find(info->GetId());
            const int section = own ? own->sectionId : -1;
            const int asVector = m_vector.Lookup(source, section);
            if (asVector >= 0)
                info->SetSourceResultId(asVector);
            // When both tables know the pair, the tensor id is the one kept. When neither does,
            // the source keeps its unsplit id.
            const int asTensor = m_tensor.Lookup(source, section);
            if (asTensor >= 0)
                info->SetSourceResultId(asTensor);
        }
    };
    translate(metaData.GetVectorResultInfos(), m_vector);
    translate(metaData.GetScalarResultInfos(), m_scalar);
}

bool WqDataInterfaceCae::GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error)
{
    const bool answer = WqDataFEMInterface::GetMetaData(metaData, progress, error);
    // Without a meta data object nothing is split, and the base answer stands.
    if (!metaData)
        return answer;
    try
    {
        // Scalars are named "Name[section]", and vectors and tensors "Name[Sec: section]". All
        // three splits must run before the two translations that read their tables.
        SplitResults(*metaData, WQ_RESTYPE_SCALAR, L"[");
        SplitResults(*metaData, WQ_RESTYPE_VECTOR, L"[Sec: ");
        SplitResults(*metaData, WQ_RESTYPE_TENSOR, L"[Sec: ");
        TranslateStateLists(*metaData);
        TranslateSourceIds(*metaData);
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation answers false even if the base read succeeded, and the meta data may
        // be left partly rewritten.
        return false;
    }
    return answer;
}

// translated is expected to start as a copy of spec. An id without a translation leaves it
// unchanged, so the base receives the id as given.
void WqDataInterfaceCae::TranslateSpec(int resultKind, const WqFEMResultSpec& spec, WqFEMResultSpec& translated) const
{
    const KindTable* table = TableOf(resultKind);
    const Translation* t = table ? table->Find(spec.m_resultId) : nullptr;
    if (t)
    {
        translated.m_resultId = t->unsplitId;
        translated.m_sectionId = t->sectionId;
    }
}

bool WqDataInterfaceCae::GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                                   WqError* error)
{
    // The copy keeps the geometry reference and every other field; only the result and section ids
    // change.
    WqFEMResultSpec translated(spec);
    TranslateSpec(WQ_RESTYPE_SCALAR, spec, translated);
    return WqDataFEMInterface::GetScalar(translated, result, progress, error);
}

bool WqDataInterfaceCae::GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                                   WqError* error)
{
    WqFEMResultSpec translated(spec);
    TranslateSpec(WQ_RESTYPE_VECTOR, spec, translated);
    return WqDataFEMInterface::GetVector(translated, result, progress, error);
}

bool WqDataInterfaceCae::GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                                   WqError* error)
{
    WqFEMResultSpec translated(spec);
    TranslateSpec(WQ_RESTYPE_TENSOR, spec, translated);
    return WqDataFEMInterface::GetTensor(translated, result, progress, error);
}

bool WqDataInterfaceCae::Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
                               WqError* error)
{
    // The table is chosen by m_resultType; a type without a table answers false.
    const KindTable* table = TableOf(spec.m_resultType);
    if (!table)
        return false;

    // The requested per-section results may lie in different sections, and a reader query
    // carries one section: ask once per section, each time for the unsplit results of that
    // section, in the order in which the sections first occur among the requested ids.
    struct SectionQuery
    {
        int sectionId;
        WqIntArray unsplitIds;
    };
    std::vector<SectionQuery> queries;
    std::map<int, size_t> queryOfSection;
    try
    {
        // Example: the ids 0, 2, 1 with 0=(7,2), 1=(7,3) and 2=(9,2) give a section-2 query for
        // [7, 9], followed by a section-3 query for [7].
        for (int i = 0; i < spec.m_resultIds.GetCount(); ++i)
        {
            const Translation* t = table->Find(spec.m_resultIds.GetAt(i));
            if (!t)
                continue;  // not a result of this interface: no values
            auto found = queryOfSection.find(t->sectionId);
            if (found == queryOfSection.end())
            {
                found = queryOfSection.emplace(t->sectionId, queries.size()).first;
                queries.push_back(SectionQuery{t->sectionId, WqIntArray()});
            }
            queries[found->second].unsplitIds.Add(t->unsplitId);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    for (SectionQuery& query : queries)
    {
        WqFEMQuerySpec translated(spec);
        translated.m_resultIds = query.unsplitIds;
        translated.m_sectionId = query.sectionId;
        // Only the records this query appends are renamed; they are found from the count taken
        // before it.
        const int before = values ? values->GetCount() : 0;
        const bool answer = WqDataFEMInterface::Query(translated, values, progress, error);
        // The records name the results the caller asked for, not their unsplit sources.
        if (values)
        {
            for (int k = before; k < values->GetCount(); ++k)
            {
                WqDataValue* record = values->GetAt(k);
                if (!record)
                    continue;
                // The lookup uses this query's section, so the same unsplit id maps to different
                // per-section ids in different queries. A record whose pair is unknown keeps the
                // reader's id.
                const int id = table->Lookup(record->m_resultId, query.sectionId);
                if (id >= 0)
                    record->m_resultId = id;
            }
        }
        // A failing section stops the remaining ones, and the records already appended and renamed
        // stay in values. When no requested id translates, no query runs and the answer is true.
        if (!answer)
            return false;
    }
    return true;
}
