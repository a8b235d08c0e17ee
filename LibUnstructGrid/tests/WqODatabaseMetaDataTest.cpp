// The description of what a database can deliver.

#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

#include <gtest/gtest.h>

#include <vector>

namespace wq_o_database_meta_data_test {

namespace {

// Copies the array's elements, in order, into a std::vector so that EXPECT_EQ can compare whole
// sequences at once and print both sides when they differ.
std::vector<int> values(const WqIntArray& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetCount());
}

// Flattens the array into (resultId, sectionId) pairs, keeping their order, so that a whole list
// of result/section pairs can be compared in one EXPECT_EQ.
std::vector<std::pair<int, int>> pairs(const WqResultIDArray& a)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.emplace_back(a.GetAt(i).resultId, a.GetAt(i).sectionId);
    return out;
}

// Builds a result record on the heap, gives it an id, a kind and section ids, and appends it to
// the metadata list for that kind. The returned pointer is used for identity checks. The kind must
// be one for which GetResultInfos returns a list: the ResultInfosByKind test shows that kinds 0
// and 7 give nullptr, and the Add call would then dereference it.
WqDataResultInfo* addResult(WqDatabaseMetaData& md, int kind, int id, std::vector<int> sections = {})
{
    auto* info = new WqDataResultInfo;
    info->SetId(id);
    info->SetType(kind);
    for (int s : sections)
        info->GetSectionIds().Add(s);
    md.GetResultInfos(kind)->Add(info);
    return info;
}

} // namespace

TEST(WqDatabaseMetaData, NewRecordsHoldTheirDefaults)
{
    WqDataResultInfo r;
    EXPECT_EQ(r.GetId(), -1);
    EXPECT_EQ(r.GetType(), WQ_RESTYPE_SCALAR);
    EXPECT_EQ(r.GetMapping(), 99);
    EXPECT_FLOAT_EQ(r.GetDisplacementScale(), 1.0f);
    EXPECT_TRUE(r.GetLoadFlag());
    // A third text that is empty but not null; the two checks pin down both properties.
    EXPECT_FALSE(r.GetThirdText().IsNull());
    EXPECT_TRUE(r.GetThirdText().IsEmpty());
    EXPECT_EQ(r.GetSectionIds().GetCount(), 0);
    EXPECT_EQ(r.GetModelIds().GetCount(), 0);
    EXPECT_EQ(r.GetSourceResultId(), -1);
    EXPECT_EQ(r.GetSourceResultType(), WQ_RESTYPE_NONE);
    EXPECT_EQ(r.GetDeriveOperation(), WQ_DERIVE_NONE);
    EXPECT_FALSE(r.IsCalculated());
    EXPECT_EQ(r.GetProducerId(), -1);

    WqDataStateInfo s;
    EXPECT_EQ(s.GetId(), -1);
    EXPECT_EQ(s.GetGroupId(), -1);
    EXPECT_FALSE(s.IsGroup());
    EXPECT_EQ(s.GetScalarResultIds(), nullptr);
    EXPECT_EQ(s.GetVisibilityResultIds(), nullptr);

    WqDataFEMPartInfo p;
    EXPECT_FALSE(p.HasColor());
    // An unset colour is expected to read as HasColor() false with a fourth component of -1; the
    // two checks are kept together so that the default stays consistent.
    EXPECT_FLOAT_EQ(p.GetColor()[3], -1.0f);
    WqDataFEMModelInfo m;
    EXPECT_FALSE(m.IsAvailable());
    WqDatabaseMetaData md;
    EXPECT_EQ(md.GetAnalysisType(), 1);
    EXPECT_FALSE(md.GetReaderFlag());
}

TEST(WqDatabaseMetaData, ComponentNamesAndDimensions)
{
    // Each case gives a derive operation, the name expected after GetComponentName(L"S"), and the
    // kind expected after UpdateDimension(). For example, operations 13 and 16 both give "2nd
    // Principal S", but only 16 becomes a vector. Operation 99 leaves both the name and the tensor
    // kind unchanged.
    struct Case
    {
        int operation;
        const wchar_t* name;
        int kindAfterUpdate;
    };
    const Case cases[] = {
        {0, L"S", WQ_RESTYPE_TENSOR},
        {1, L"X S", WQ_RESTYPE_SCALAR},
        {4, L"All S", WQ_RESTYPE_SCALAR},
        {11, L"vonMises S", WQ_RESTYPE_SCALAR},
        {13, L"2nd Principal S", WQ_RESTYPE_SCALAR},
        {16, L"2nd Principal S", WQ_RESTYPE_VECTOR},
        {18, L"S", WQ_RESTYPE_VECTOR},
        {99, L"S", WQ_RESTYPE_TENSOR},
    };
    for (const Case& c : cases) {
        WqDataResultInfo r;
        r.SetType(WQ_RESTYPE_TENSOR);
        r.SetDeriveOperation(c.operation);
        // The return value is discarded and the next check reads GetName(), so this call is
        // expected to store the composed name on the record itself.
        r.GetComponentName(L"S");
        EXPECT_TRUE(r.GetName() == WqString(c.name)) << c.operation;
        r.UpdateDimension();
        EXPECT_EQ(r.GetType(), c.kindAfterUpdate) << c.operation;
    }
}

TEST(WqDatabaseMetaData, SectionNamesKeepTheFirstNameInKeyOrder)
{
    WqDataResultInfo r;
    r.AddSectionName(L"b", L"Bottom");
    r.AddSectionName(L"a", L"Top");
    r.AddSectionName(L"b", L"Other");
    // The keys come back in key order ("a" before "b") rather than insertion order, and the second
    // "b" does not replace "Bottom".
    const WqStringArray keys = r.GetSectionNames();
    ASSERT_EQ(keys.GetCount(), 2);
    EXPECT_TRUE(keys[0] == WqString(L"a"));
    EXPECT_TRUE(keys[1] == WqString(L"b"));
    EXPECT_TRUE(r.GetSectionName(L"b") == WqString(L"Bottom"));
    EXPECT_TRUE(r.GetSectionName(L"c").IsEmpty());
    // A copy carries the map and the id lists by value.
    r.GetSectionIds().Add(4);
    // The copy is taken after section id 4 is added and before 5 is added to the original, so a
    // count of 1 shows that the two lists are separate.
    WqDataResultInfo copy(r);
    r.GetSectionIds().Add(5);
    EXPECT_EQ(copy.GetSectionIds().GetCount(), 1);
    EXPECT_TRUE(copy.GetSectionName(L"a") == WqString(L"Top"));
}

TEST(WqDatabaseMetaData, ResultInfosByKind)
{
    WqDatabaseMetaData md;
    // 0 and 7 lie outside the kinds that have lists, so both give nullptr rather than some
    // fallback list.
    EXPECT_EQ(md.GetResultInfos(0), nullptr);
    EXPECT_EQ(md.GetResultInfos(7), nullptr);
    EXPECT_EQ(md.GetResultInfos(WQ_RESTYPE_SCALAR), &md.GetScalarResultInfos());
    EXPECT_EQ(md.GetResultInfos(WQ_RESTYPE_DISPLACEMENT), &md.GetDisplacementResultInfos());
    EXPECT_EQ(md.GetResultInfos(WQ_RESTYPE_TENSOR), &md.GetTensorResultInfos());
    EXPECT_EQ(md.GetResultInfos(WQ_RESTYPE_ELEMENT), &md.GetElementResultInfos());
    WqDataResultInfo* r = addResult(md, WQ_RESTYPE_VECTOR, 3);
    EXPECT_EQ(md.FindResultInfo(WQ_RESTYPE_VECTOR, 3), r);
    // The lookup searches only the list of the given kind, so id 3, which exists as a vector, is
    // not found among the scalars.
    EXPECT_EQ(md.FindResultInfo(WQ_RESTYPE_SCALAR, 3), nullptr);
}

TEST(WqDatabaseMetaData, IdPairsFollowSections)
{
    WqDatabaseMetaData md;
    // Records with sections give one pair per section; a record with none gives (id, -1).
    addResult(md, WQ_RESTYPE_SCALAR, 1, {3, 7});
    addResult(md, WQ_RESTYPE_SCALAR, 2);
    addResult(md, WQ_RESTYPE_SCALAR, 1, {7});  // a pair already listed is not repeated
    // A null entry in the list is skipped rather than dereferenced.
    md.GetScalarResultInfos().Add(nullptr);
    WqResultIDArray out;
    out.Add(WqResultID(42, 42));  // emptied first
    md.GetScalarResultIdPairs(out);
    // (1, 3) and (1, 7) come from the first record, and (2, -1) from the record without sections.
    // The second record with id 1 adds nothing, because (1, 7) is already listed.
    const std::vector<std::pair<int, int>> expected = {{1, 3}, {1, 7}, {2, -1}};
    EXPECT_EQ(pairs(out), expected);
    md.GetVectorResultIdPairs(out);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST(WqDatabaseMetaData, IdCollectors)
{
    WqDatabaseMetaData md;
    // The model ids include a duplicate 4 so that the collector's removal of repeats can be
    // checked.
    for (int id : {4, 2, 4}) {
        auto* m = new WqDataFEMModelInfo;
        m->SetId(id);
        md.GetModelInfos().Add(m);
    }
    for (int id : {10, 11, 12}) {
        auto* s = new WqDataStateInfo;
        s->SetId(id);
        // State 11 is marked as a group so that GetStateIds can be shown to leave groups out.
        s->SetGroup(id == 11);
        md.GetStateInfos().Add(s);
    }
    for (int id : {5, 5, 6}) {
        auto* s = new WqDataSetInfo;
        s->SetId(id);
        md.GetSetInfos().Add(s);
    }
    for (int g = 0; g < 2; ++g) {
        auto* geometry = new WqDataFEMGeometryInfo;
        // Both geometries hold part 7, and each holds one other part (8 or 9), so the collected
        // part ids must merge repeats across geometries.
        for (int id : {7, 8 + g}) {
            auto* p = new WqDataFEMPartInfo;
            p->SetId(id);
            geometry->GetParts().Add(p);
        }
        md.GetGeometryInfos().Add(geometry);
    }
    addResult(md, WQ_RESTYPE_DISPLACEMENT, 9);
    addResult(md, WQ_RESTYPE_DISPLACEMENT, 9);
    WqIntArray ids;
    // A value put in beforehand shows that every collector empties its output first.
    ids.Add(123);
    md.GetModelIds(ids);
    // Model ids lose their repeats but keep first-seen order (4 before 2). Set ids, below, keep
    // their repeats, while part and displacement ids lose them.
    EXPECT_EQ(values(ids), (std::vector<int>{4, 2}));
    md.GetStateIds(ids);
    EXPECT_EQ(values(ids), (std::vector<int>{10, 12}));
    md.GetSetIds(ids);
    EXPECT_EQ(values(ids), (std::vector<int>{5, 5, 6}));
    md.GetPartIds(ids);
    EXPECT_EQ(values(ids), (std::vector<int>{7, 8, 9}));
    md.GetDisplacementResultIds(ids);
    EXPECT_EQ(values(ids), (std::vector<int>{9}));
    md.GetTransformationIds(ids);
    EXPECT_EQ(ids.GetCount(), 0);

    md.SetAnalysisType(3);
    // Clear empties the record lists, but the analysis type set just before survives it.
    md.Clear();
    EXPECT_EQ(md.GetModelInfos().GetCount(), 0);
    EXPECT_EQ(md.GetGeometryInfos().GetCount(), 0);
    EXPECT_EQ(md.GetDisplacementResultInfos().GetCount(), 0);
    EXPECT_EQ(md.GetAnalysisType(), 3);  // header fields stay
}

TEST(WqDatabaseMetaData, PartIndexByIdKeepsTheLastPosition)
{
    WqDataFEMPartInfoINPArray parts;
    for (int id : {5, 6, 5}) {
        auto* p = new WqDataFEMPartInfo;
        p->SetId(id);
        parts.Add(p);
    }
    // GetIndexOfID reports the last position holding an id (2 for id 5), and -1 when none does.
    EXPECT_EQ(parts.GetIndexOfID(6), 1);
    EXPECT_EQ(parts.GetIndexOfID(5), 2);
    EXPECT_EQ(parts.GetIndexOfID(7), -1);
    EXPECT_EQ(parts.Find(5), parts[0]);  // lookups scan: the first wins
}

TEST(WqDatabaseMetaData, StateResultListsByKind)
{
    WqDatabaseMetaData md;
    addResult(md, WQ_RESTYPE_SCALAR, 1);
    // Id 1 exists as both a scalar and a vector; it lands in the scalar list only.
    addResult(md, WQ_RESTYPE_VECTOR, 1);  // same id in two kinds: the first kind wins
    addResult(md, WQ_RESTYPE_VECTOR, 2);
    addResult(md, WQ_RESTYPE_DISPLACEMENT, 3);
    addResult(md, WQ_RESTYPE_TENSOR, 4);
    addResult(md, WQ_RESTYPE_ELEMENT, 5);
    addResult(md, WQ_RESTYPE_VISIBILITY, 6);
    WqDataStateInfo s;
    WqIntArray ids;
    // 99 matches no record and is dropped. The second 2 is not treated as a repeat, so the vector
    // list ends up as {2, 2}.
    for (int id : {6, 5, 4, 3, 2, 1, 99, 2})
        ids.Add(id);
    s.SetResultIdsByKind(md, &ids);
    EXPECT_EQ(values(*s.GetScalarResultIds()), (std::vector<int>{1}));
    EXPECT_EQ(values(*s.GetVectorResultIds()), (std::vector<int>{2, 2}));
    EXPECT_EQ(values(*s.GetDisplacementResultIds()), (std::vector<int>{3}));
    EXPECT_EQ(values(*s.GetTensorResultIds()), (std::vector<int>{4}));
    EXPECT_EQ(values(*s.GetElementResultIds()), (std::vector<int>{5}));
    EXPECT_EQ(values(*s.GetVisibilityResultIds()), (std::vector<int>{6}));

    WqIntArray empty;
    WqDataStateInfo e;
    // An empty input still creates every list, each holding nothing, which differs from the null
    // input below.
    e.SetResultIdsByKind(md, &empty);
    for (int k = 0; k < WqDataStateInfo::LIST_COUNT; ++k) {
        ASSERT_NE(e.GetResultIds(static_cast<WqDataStateInfo::ListKind>(k)), nullptr);
        EXPECT_EQ(e.GetResultIds(static_cast<WqDataStateInfo::ListKind>(k))->GetCount(), 0);
    }
    // A null input resets every list pointer to nullptr, including lists created by the previous
    // call.
    e.SetResultIdsByKind(md, nullptr);
    for (int k = 0; k < WqDataStateInfo::LIST_COUNT; ++k)
        EXPECT_EQ(e.GetResultIds(static_cast<WqDataStateInfo::ListKind>(k)), nullptr);
}

TEST(WqDatabaseMetaData, StateResultListOperations)
{
    WqDataStateInfo s;
    // Before any list is set, adding fails and returns false rather than creating a list.
    EXPECT_FALSE(s.AddScalarResultId(3));  // the list must exist
    WqIntArray ids;
    ids.Add(1);
    s.SetScalarResultIds(&ids);
    EXPECT_TRUE(s.AddScalarResultId(3));
    // Adding an id that is already present still returns true but stores no second copy, so the
    // list stays {1, 3}.
    EXPECT_TRUE(s.AddScalarResultId(1));
    EXPECT_EQ(values(*s.GetScalarResultIds()), (std::vector<int>{1, 3}));
    EXPECT_EQ(values(ids), (std::vector<int>{1}));  // a copy
    // Clearing removes the list itself, not just its contents, so the getter returns nullptr
    // again.
    s.ClearScalarResultIds();
    EXPECT_EQ(s.GetScalarResultIds(), nullptr);
    s.SetTensorResultIds(&ids);
    // Passing nullptr to a setter removes a list that was set before.
    s.SetTensorResultIds(nullptr);
    EXPECT_EQ(s.GetTensorResultIds(), nullptr);
}

} // namespace wq_o_database_meta_data_test
