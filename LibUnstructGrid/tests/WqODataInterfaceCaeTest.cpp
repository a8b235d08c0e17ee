// The CAE data interface: per-section results, their ids and names, the translation of
// requests back to the unsplit result and section, and queries over several sections.
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wq_o_data_interface_cae_test {

namespace {

// Ids as the reader knows them. The interface gives its per-section results fresh ids from 0, so
// these values only show up in the requests the reader records and in its state list.
enum : int {
    READER_S11 = 10,  // scalar, sections 1 and 2
    READER_U = 11,    // vector without sections
    READER_V = 12,    // vector, sections 1 and 2
    READER_EXTRA = 13 // scalar added by an appended file, sections 2 and 1
};

// Converts a WqString for comparison in assertions; a null buffer becomes an empty wide string
// instead of being passed to the std::wstring constructor.
std::wstring text(const WqString& s)
{
    return std::wstring(s.GetPtr() ? s.GetPtr() : L"");
}

// Describes one geometry, one state and the results above; answers queries itself when asked
// to, with value = 100 * section + item id, and records the result requests it receives.
class SectionReader : public WqFEMReader
{
public:
    // The query flag is copied into every clone by CreateInstance and decides what GetReaderInfo
    // reports as supportsQuery.
    explicit SectionReader(bool answersQueries) : m_answersQueries(answersQueries) {}

    // A clone gets only the query flag: it starts with m_appended false and with empty request
    // records.
    WqFEMReader* CreateInstance() override { return new SectionReader(m_answersQueries); }
    bool CanOpen(const WqStringArray&) override { return true; }
    // The name "Sections" comes back as the interface name in the clone test. supportsQuery is
    // what makes the interface either call QueryResult or read whole results and pick the items
    // itself.
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = WqString(L"Sections");
        info.tag = WqString(L"sec");
        info.description = WqString(L"Section File");
        info.fileFilter = WqString(L"*.sec");
        info.supportsQuery = m_answersQueries ? 1 : 0;
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    // Only sets m_appended; the next GetMetaData then reports EXTRA, which is what the
    // id-stability test relies on.
    bool AppendFiles(const WqStringArray&, int, WqProgress*, WqError*) override
    {
        m_appended = true;
        return true;
    }
    bool Close() override { return true; }

    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        QelRGeometryInfo* geometry = new QelRGeometryInfo;
        geometry->id = 1;
        geometry->name = WqString(L"Model");
        QelRElementGroupInfo* group = new QelRElementGroupInfo;
        group->id = 1;
        group->name = WqString(L"Part 1");
        geometry->elementGroups.Add(group);
        info.geometries.Add(geometry);

        // EXTRA goes ahead of the older results and lists its sections in reverse order (2, 1), so
        // ids that simply followed the reader's order would shift S11 away from 0 and 1.
        if (m_appended)
            addResult(info, READER_EXTRA, L"EXTRA", QELR_RESTYPE_SCALAR, 1, {2, 1});
        addResult(info, READER_S11, L"S11", QELR_RESTYPE_SCALAR, 1, {1, 2});
        // An empty section list leaves sectionIds unset, so U stays one result and keeps its plain
        // name.
        addResult(info, READER_U, L"U", QELR_RESTYPE_VECTOR, 3, {});
        addResult(info, READER_V, L"V", QELR_RESTYPE_VECTOR, 3, {1, 2});

        // Section 1 is "Top" and section 2 is "Bottom". These names end up in per-section result
        // names such as "S11[Top]" and "V[Sec: Bottom]".
        for (int id : {1, 2})
        {
            QelRSectionInfo* section = new QelRSectionInfo;
            section->id = id;
            section->name = WqString(id == 1 ? L"Top" : L"Bottom");
            info.sections.Add(section);
        }

        QelRStateInfo* state = new QelRStateInfo;
        state->id = 1;
        state->name = WqString(L"Step 1");
        WqIntArray results;
        results.Add(READER_S11);
        results.Add(READER_U);
        results.Add(READER_V);
        if (m_appended)
            results.Add(READER_EXTRA);
        // The state lists reader ids. The interface must turn these into per-section ids, and the
        // state test checks that each appears once.
        state->SetResultIds(&results);
        info.states.Add(state);
        return true;
    }

    // One node group of three items: value = 100 * section + item.
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress*, WqError*) override
    {
        // The spec is recorded before anything can fail, so a test can see the request even if
        // allocation fails.
        requests.push_back(spec);
        QelRResultGroup* group = new QelRResultGroup;
        // If allocation fails, the group is deleted here because it was never handed to the
        // result.
        if (!group->Allocate(3, 1, false))
        {
            delete group;
            return false;
        }
        for (int i = 0; i < 3; ++i)
            group->GetValues()[i] = 100.0 * spec.sectionId + i;
        result.AddGroup(group);
        return true;
    }

    bool QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress*, WqError*) override
    {
        // One entry per call records which section the interface asked for, so a test can check
        // both the count and the order of the per-section queries.
        queriedSections.push_back(spec.sectionId);
        // Produces one value per state, result and item, in that nesting order.
        for (int s = 0; s < spec.stateIds.GetCount(); ++s)
            for (int r = 0; r < spec.resultIds.GetCount(); ++r)
                for (int k = 0; k < spec.GetNumItems(); ++k)
                {
                    QelRDataValue value;
                    value.stateId = spec.stateIds.GetAt(s);
                    value.resultId = spec.resultIds.GetAt(r);
                    value.groupIndex = spec.item(k).groupIndex;
                    value.item = spec.item(k).item;
                    // Uses the item id, not its index. Item 7 in section 2 gives 207, and in
                    // section 1 gives 107.
                    value.values.Add(100.0 * spec.sectionId + spec.item(k).item);
                    values.Add(value);
                }
        return true;
    }

    // These are public so tests can inspect them through Opened::reader after the interface has
    // used the reader.
    std::vector<QelRResultSpec> requests;
    std::vector<int> queriedSections;

private:
    // Every result is mapped on nodes. The section ids are copied into an int array and set only
    // when the list is non-empty.
    static void addResult(QelRDatabaseInfo& info, int id, const wchar_t* name, int type, int components,
                          std::vector<int> sections)
    {
        QelRResultInfo* result = new QelRResultInfo;
        result->id = id;
        result->name = WqString(name);
        result->resultType = type;
        result->componentCount = components;
        result->mappingType = QELR_MAPTYPE_NODES;
        if (!sections.empty())
        {
            WqIntArray ids;
            for (int s : sections)
                ids.Add(s);
            result->sectionIds.Set(&ids);
        }
        info.results.Add(result);
    }

    bool m_answersQueries;
    bool m_appended = false;
};

// Opens the interface on one file and reads the meta data once. The metaData object carries one
// reference taken here and dropped in the destructor.
struct Opened
{
    explicit Opened(bool answersQueries = true)
        : reader(new SectionReader(answersQueries)), cae(reader, 1099), metaData(new WqDatabaseMetaData)
    {
        metaData->AddRef();
        WqStringArray files;
        files.Add(WqString(L"model.sec"));
        // Because of the short-circuit, GetMetaData runs only if Open succeeded. open is true only
        // when both succeed.
        open = cae.Open(files, nullptr, nullptr) && cae.GetMetaData(metaData, nullptr, nullptr);
    }
    ~Opened() { metaData->Release(); }

    // As the database does it: the meta data is emptied before it is read again.
    bool reread()
    {
        metaData->Clear();
        return cae.GetMetaData(metaData, nullptr, nullptr);
    }

    // Does a linear search of the scalar infos by exact name and skips null entries. It returns
    // nullptr when no name matches.
    const WqDataResultInfo* scalarNamed(const wchar_t* name) const
    {
        WqDataResultInfoINPArray& list = metaData->GetScalarResultInfos();
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.Get(i) && text(list.Get(i)->GetName()) == name)
                return list.Get(i);
        return nullptr;
    }

    SectionReader* reader;  // owned by the interface
    WqDataInterfaceCae cae;
    WqDatabaseMetaData* metaData;
    bool open = false;
};

TEST(WqDataInterfaceCae, ResultsWithSectionsSplitIntoNamedPerSectionResults)
{
    Opened o;
    ASSERT_TRUE(o.open);
    const WqDataResultInfo* top = o.scalarNamed(L"S11[Top]");
    const WqDataResultInfo* bottom = o.scalarNamed(L"S11[Bottom]");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    // Per-section ids start at 0 and follow the section order of S11: section 1 (Top) is 0 and
    // section 2 (Bottom) is 1.
    EXPECT_EQ(top->GetId(), 0);
    EXPECT_EQ(bottom->GetId(), 1);
    ASSERT_EQ(top->GetSectionIds().GetCount(), 1);
    EXPECT_EQ(top->GetSectionIds().GetAt(0), 1);
    ASSERT_EQ(bottom->GetSectionIds().GetCount(), 1);
    EXPECT_EQ(bottom->GetSectionIds().GetAt(0), 2);
    // GetSectionName answers by key. "Display Name" gives the unsplit result's name and "Section
    // Name" gives the section's name.
    EXPECT_EQ(text(top->GetSectionName(WqString(L"Display Name"))), L"S11");
    EXPECT_EQ(text(top->GetSectionName(WqString(L"Section Name"))), L"Top");

    // Vectors: the unsectioned one keeps its name and takes vector id 0.
    WqDataResultInfoINPArray& vectors = o.metaData->GetVectorResultInfos();
    ASSERT_GE(vectors.GetCount(), 3);
    EXPECT_EQ(text(vectors.Get(0)->GetName()), L"U");
    EXPECT_EQ(vectors.Get(0)->GetId(), 0);
    // Sectioned vectors are named with "[Sec: name]", while sectioned scalars use "[name]".
    EXPECT_EQ(text(vectors.Get(1)->GetName()), L"V[Sec: Top]");
    EXPECT_EQ(text(vectors.Get(2)->GetName()), L"V[Sec: Bottom]");

    // Every kind numbers its per-section results from 0 without gaps.
    for (int kind : {1, 2})
    {
        WqDataResultInfoINPArray* list = o.metaData->GetResultInfos(kind);
        for (int i = 0; i < list->GetCount(); ++i)
            EXPECT_EQ(list->Get(i)->GetId(), i) << "kind " << kind;
    }
}

TEST(WqDataInterfaceCae, DerivedResultsFollowTheSourceOfTheirOwnSection)
{
    Opened o;
    ASSERT_TRUE(o.open);
    WqDataResultInfoINPArray& scalars = o.metaData->GetScalarResultInfos();
    int derived = 0;
    for (int i = 0; i < scalars.GetCount(); ++i)
    {
        const WqDataResultInfo* scalar = scalars.Get(i);
        if (scalar->GetSourceResultId() < 0)
            continue;
        ++derived;
        // Derived scalars are those with a source id of 0 or more. Their source is looked up in
        // kind 2, and both must cover the same section.
        const WqDataResultInfo* source = o.metaData->FindResultInfo(2, scalar->GetSourceResultId());
        ASSERT_NE(source, nullptr) << text(scalar->GetName());
        ASSERT_EQ(source->GetSectionIds().GetCount(), scalar->GetSectionIds().GetCount()) << text(scalar->GetName());
        if (scalar->GetSectionIds().GetCount() == 1)
        {
            EXPECT_EQ(source->GetSectionIds().GetAt(0), scalar->GetSectionIds().GetAt(0)) << text(scalar->GetName());
        }
    }
    // Four derived scalars per vector result: U gives 4, and V gives 4 in each of 2 sections, so 4
    // + 8 = 12.
    EXPECT_EQ(derived, 12);  // X, Y, Z, magnitude of U, and of V in each of its two sections
}

TEST(WqDataInterfaceCae, StateListsNameEveryPerSectionResultOnce)
{
    Opened o;
    ASSERT_TRUE(o.open);
    // A second meta-data request (as after an appended file) must not repeat entries.
    ASSERT_TRUE(o.reread());
    // The size is taken after the first reread and compared after the second, so any per-read
    // growth of the translations for kind 1 would show.
    const size_t translations = o.cae.GetTranslations(1)->size();
    ASSERT_TRUE(o.reread());
    EXPECT_EQ(o.cae.GetTranslations(1)->size(), translations);

    WqDataStateInfo* state = o.metaData->FindStateInfo(1);
    ASSERT_NE(state, nullptr);
    const WqIntArray* scalars = state->GetScalarResultIds();
    ASSERT_NE(scalars, nullptr);
    std::vector<int> ids(scalars->GetData(), scalars->GetData() + scalars->GetCount());
    // Ids 0 and 1 are S11[Top] and S11[Bottom]. Each must appear once, and the list length must
    // match the number of scalar infos, so nothing is listed twice or left out.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);
    EXPECT_EQ(static_cast<int>(ids.size()), o.metaData->GetScalarResultInfos().GetCount());
}

TEST(WqDataInterfaceCae, IdsStayStableWhenResultsAreAdded)
{
    Opened o;
    ASSERT_TRUE(o.open);
    WqStringArray more;
    more.Add(WqString(L"more.sec"));
    // The same type id as the fixture is used. After the reread the reader reports EXTRA ahead of
    // S11.
    ASSERT_TRUE(o.cae.AppendFiles(more, 1099, nullptr, nullptr));
    ASSERT_TRUE(o.reread());
    // The new result comes first in the reader's list but gets fresh ids behind the old ones.
    ASSERT_NE(o.scalarNamed(L"S11[Top]"), nullptr);
    EXPECT_EQ(o.scalarNamed(L"S11[Top]")->GetId(), 0);
    EXPECT_EQ(o.scalarNamed(L"S11[Bottom]")->GetId(), 1);
    ASSERT_NE(o.scalarNamed(L"EXTRA[Bottom]"), nullptr);
    EXPECT_GT(o.scalarNamed(L"EXTRA[Bottom]")->GetId(), 1);
}

TEST(WqDataInterfaceCae, RequestForPerSectionResultReachesReaderAsUnsplitResultAndSection)
{
    Opened o;
    ASSERT_TRUE(o.open);
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    WqFEMResultSpec spec;
    spec.m_stateId = 1;
    spec.m_resultId = 1;  // S11[Bottom]
    spec.SetGeometry(geometry);
    WqDataScalarResult* result = new WqDataScalarResult;
    result->AddRef();
    // The return value is not checked. Only the reader's recorded request matters: per-section id
    // 1 must arrive as READER_S11 with section 2.
    o.cae.GetScalar(spec, result, nullptr, nullptr);
    ASSERT_EQ(o.reader->requests.size(), 1u);
    EXPECT_EQ(o.reader->requests[0].resultId, READER_S11);
    EXPECT_EQ(o.reader->requests[0].sectionId, 2);
    result->Release();
    geometry->Release();
}

TEST(WqDataInterfaceCae, QueryOverTwoSectionsAnswersEachFromItsOwnSection)
{
    Opened o;
    ASSERT_TRUE(o.open);
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(1);
    part->SetSourceReference(3, 0);
    part->SetSourceReference(4, 0);
    geometry->AddPart(part);

    WqFEMQuerySpec query;
    query.m_resultType = 1;
    query.m_itemType = 1;
    // The results are given as Bottom first, then Top. The reader must therefore be queried for
    // section 2 before section 1, once each.
    query.m_resultIds.Add(1);  // S11[Bottom]
    query.m_resultIds.Add(0);  // S11[Top]
    query.m_stateIds.Add(1);
    query.SetGeometry(geometry);
    WqFEMQueryItem item;
    item.partIndex = 0;
    item.itemId = 7;
    query.AddItem(item);

    WqDataValueCollection values;
    ASSERT_TRUE(o.cae.Query(query, &values, nullptr, nullptr));
    ASSERT_EQ(values.GetCount(), 2);
    for (int i = 0; i < values.GetCount(); ++i)
    {
        const WqDataValue* v = values.GetAt(i);
        ASSERT_EQ(v->GetValues().GetCount(), 1);
        // Item id 7 comes back as 100*section + 7, so Top (section 1) gives 107 and Bottom
        // (section 2) gives 207.
        const double expected = v->m_resultId == 0 ? 107.0 : 207.0;  // Top is section 1, Bottom 2
        EXPECT_EQ(v->GetValues().GetAt(0), expected) << "result " << v->m_resultId;
    }
    EXPECT_NE(values.GetAt(0)->m_resultId, values.GetAt(1)->m_resultId);
    ASSERT_EQ(o.reader->queriedSections.size(), 2u);
    EXPECT_EQ(o.reader->queriedSections[0], 2);
    EXPECT_EQ(o.reader->queriedSections[1], 1);
    geometry->Release();
}

TEST(WqDataInterfaceCae, QueryFromWholeResultsOverTwoSectionsReadsEachSection)
{
    // The reader reports no query support, so the interface reads whole results and takes the item
    // itself.
    Opened o(false);  // the reader does not answer queries: whole results are read
    ASSERT_TRUE(o.open);
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(1);
    part->SetSourceReference(3, 0);
    part->SetSourceReference(4, 0);
    // Three nodes match the three values that GetResults fills. This lets item index 2 select the
    // last value.
    WqNodes* nodes = new WqNodes(false, false);
    ASSERT_TRUE(nodes->Resize(3));
    part->SetNodes(nodes);
    geometry->AddPart(part);

    WqFEMQuerySpec query;
    query.m_resultType = 1;
    query.m_itemType = 1;
    query.m_resultIds.Add(0);  // S11[Top]
    query.m_resultIds.Add(1);  // S11[Bottom]
    query.m_stateIds.Add(1);
    query.SetGeometry(geometry);
    WqFEMQueryItem item;
    item.partIndex = 0;
    item.itemIndex = 2;
    query.AddItem(item);

    WqDataValueCollection values;
    ASSERT_TRUE(o.cae.Query(query, &values, nullptr, nullptr));
    ASSERT_EQ(values.GetCount(), 2);
    for (int i = 0; i < values.GetCount(); ++i)
    {
        const WqDataValue* v = values.GetAt(i);
        ASSERT_EQ(v->GetValues().GetCount(), 1);
        // Item index 2 reads 102 from section 1 and 202 from section 2. The test expects the
        // reported item number to be 3 for index 2.
        EXPECT_EQ(v->GetValues().GetAt(0), v->m_resultId == 0 ? 102.0 : 202.0) << "result " << v->m_resultId;
        EXPECT_EQ(v->m_itemNumber, 3);
    }
    EXPECT_NE(values.GetAt(0)->m_resultId, values.GetAt(1)->m_resultId);
    geometry->Release();
}

TEST(WqDataInterfaceCae, QueryOfDisplacementsIsNotServed)
{
    Opened o;
    ASSERT_TRUE(o.open);
    WqFEMQuerySpec query;
    // A query of result type 3 must fail and leave the collection empty.
    query.m_resultType = 3;
    query.m_resultIds.Add(0);
    query.m_stateIds.Add(1);
    WqDataValueCollection values;
    EXPECT_FALSE(o.cae.Query(query, &values, nullptr, nullptr));
    EXPECT_EQ(values.GetCount(), 0);
}

TEST(WqDataInterfaceCae, CloneHasFreshReaderTypeAndAveraging)
{
    // The second constructor argument comes back from GetTypeId on the clone.
    WqDataInterfaceCae prototype(new SectionReader(false), 1042);
    prototype.SetAveraging(false);
    WqDataInterface* clone = prototype.CreateInstance();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(dynamic_cast<WqDataInterfaceCae*>(clone), nullptr);
    EXPECT_EQ(clone->GetTypeId(), 1042);
    EXPECT_FALSE(clone->GetAveraging());
    // The clone reports the name from SectionReader::GetReaderInfo. The test owns the clone and
    // deletes it.
    EXPECT_EQ(text(clone->GetInterfaceInfo().GetName()), L"Sections");
    delete clone;
}

} // namespace

} // namespace wq_o_data_interface_cae_test
