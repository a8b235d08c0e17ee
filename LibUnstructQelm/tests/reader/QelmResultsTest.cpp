// Results, derived results and queries of a reopened Qelm file: a small model of two parts
// on one node block is written block by block, reopened, and its results asked for as the
// grid database asks, state by state, part by part.
#include <cfloat>
#include <cmath>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/base/WqTensor.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructQelm/tests/reader/QelmReaderFixture.h"

namespace qelm_results_test {

using namespace qelm_reader_test;

namespace {

const double U = DBL_MAX;  // the undefined value

// Node block 1: six nodes at (i, 2i, 3i), ids 101 to 106. Element block 10: triangles
// (1, 2, 3) and (2, 3, 4), ids 11 and 12; element block 11: triangle (3, 4, 5), id 21. Part
// 1 is built from block 10 (nodes 1 to 4 of the node block), part 2 from block 11 (nodes 3
// to 5). One geometry record serves every state; two states.
void PutModel(QelmDatabase& db, bool nodeIds = true, bool elementIds = true,
              const std::vector<QelmBlockRef>& parts = {Ref(1, 10), Ref(2, 11)})
{
    PutNodes(db, 1, 6, nodeIds);
    PutElements(db, 10, 1, false,
                {{WQFEM_ELEM_TRIANGLE, 2, Ints({1, 2, 3, 2, 3, 4}), elementIds ? Ints({11, 12}) : WqIntArray(),
                  WqIntArray()}});
    PutElements(db, 11, 1, false,
                {{WQFEM_ELEM_TRIANGLE, 1, Ints({3, 4, 5}), elementIds ? Ints({21}) : WqIntArray(), WqIntArray()}});
    PutGeometry(db, {parts});
    QelmGeometryInfoBlock* gi = new QelmGeometryInfoBlock(&db, 901);
    gi->SetGeometryCount(1);
    for (int p = 1; p <= 2; ++p) {
        QelmPartInfo part;
        part.partId = p;
        part.partName = WqString(p == 1 ? "A" : "B");
        gi->AddPartInfo(0, part);
    }
    Put(gi);
    QelmStateInfoBlock* si = new QelmStateInfoBlock(&db, 902);
    for (int s = 1; s <= 2; ++s) {
        QelmStateInfo* info = new QelmStateInfo();
        info->id = s;
        info->name = WqString(s == 1 ? "One" : "Two");
        info->refValue = static_cast<float>(s);
        si->AddStateInfo(info);
    }
    Put(si);
}

struct ResultDef
{
    int blockId;
    int type;
    int resultId;
    int mapping;
    std::vector<std::pair<int, std::vector<int>>> states;  // state id, values blocks
    const char* name = "R";
    bool relative = false;
    int strainType = 0;
};

void PutResult(QelmDatabase& db, const ResultDef& r)
{
    QelmResultBlock* b = new QelmResultBlock(&db, r.blockId);
    b->SetName(WqString(r.name));
    b->SetResultType(r.type);
    b->SetResultID(WqResultID(r.resultId, -1));
    b->SetResultMapping(r.mapping);
    b->SetRelativeDisplacements(r.relative);
    b->SetStrainType(r.strainType);
    for (const auto& s : r.states) {
        QelmResultStateEntry* e = new QelmResultStateEntry();
        e->stateId = s.first;
        for (int id : s.second)
            e->ids.Add(id);
        b->AddStateResult(e);
    }
    Put(b);
}

void PutFloats(QelmDatabase& db, int id, int mapTo, int dimension, const std::vector<float>& values,
               const std::vector<int>& ids = {})
{
    QelmResultValuesBlock* b = new QelmResultValuesBlock(&db, id);
    b->SetNumDimensions(dimension);
    b->SetMapToBlockID(mapTo);
    EXPECT_TRUE(b->SetValues(values.data(), static_cast<int>(values.size()), ids.empty() ? nullptr : ids.data()));
    Put(b);
}

void PutVectors(QelmDatabase& db, int id, int mapTo, const std::vector<WqVectorFloat>& values,
                const std::vector<int>& ids = {})
{
    QelmResultValuesBlock* b = new QelmResultValuesBlock(&db, id);
    b->SetNumDimensions(3);
    b->SetMapToBlockID(mapTo);
    WqVectorFloatArray v;
    for (const WqVectorFloat& x : values)
        v.Add(x);
    WqIntArray idArray;
    for (int i : ids)
        idArray.Add(i);
    EXPECT_TRUE(b->SetVectors(v, ids.empty() ? nullptr : &idArray));
    Put(b);
}

template <class T>
struct Held
{
    T* p = new T();
    Held() { p->AddRef(); }
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

std::vector<double> Values(const WqRealArray* a)
{
    std::vector<double> out;
    if (a)
        for (int i = 0; i < a->GetCount(); ++i)
            out.push_back((*a)[i]);
    return out;
}

std::vector<double> Flat(const WqVectorArray* a)
{
    std::vector<double> out;
    if (a)
        for (int i = 0; i < a->GetCount(); ++i) {
            out.push_back((*a)[i].x);
            out.push_back((*a)[i].y);
            out.push_back((*a)[i].z);
        }
    return out;
}

class QelmResultsTest : public QelmReaderFixture
{
protected:
    QelmResultsTest() { fullDatabase = true; }
    // Opens the file and loads the geometry of state 1.
    void OpenModel(const std::function<void(QelmDatabase&)>& blocks, bool nodeIds = true, bool elementIds = true,
                   const std::vector<QelmBlockRef>& parts = {Ref(1, 10), Ref(2, 11)})
    {
        Open([&](QelmDatabase& db) {
            PutModel(db, nodeIds, elementIds, parts);
            blocks(db);
        });
        ASSERT_TRUE(Geometry(1, geometry.get()));
        ASSERT_EQ(geometry->GetNumParts(), 2);
    }
    WqFEMResultSpec Spec(int stateId, int resultId)
    {
        WqFEMResultSpec spec;
        spec.m_stateId = stateId;
        spec.m_resultId = resultId;
        spec.m_sectionId = -1;
        spec.m_modelId = 0;
        spec.SetGeometry(geometry.get());
        return spec;
    }
    // Runs a getter with its standard output captured; the code and log come back.
    template <class F>
    bool Run(F call, int* code = nullptr, std::string* log = nullptr)
    {
        WqError error;
        testing::internal::CaptureStdout();
        const bool ok = call(&error);
        const std::string text = testing::internal::GetCapturedStdout();
        if (code)
            *code = error.GetCode();
        if (log)
            *log = text;
        return ok;
    }
    // Reads the meta data so that derived results are known; the id of a result info by name.
    int DerivedId(int type, const char* name)
    {
        if (!meta) {
            meta = new WqDatabaseMetaData();
            meta->AddRef();
            WqError error;
            EXPECT_TRUE(qi->GetMetaData(meta, nullptr, &error));
        }
        const WqDataResultInfoINPArray* infos = meta->GetResultInfos(type);
        for (int i = 0; infos && i < infos->GetCount(); ++i)
            if (infos->Get(i)->GetName() == WqString(name))
                return infos->Get(i)->GetId();
        ADD_FAILURE() << "no result info " << name;
        return -1;
    }
    void TearDown() override
    {
        if (meta)
            meta->Release();
        QelmReaderFixture::TearDown();
    }

    Held<WqDataFEMGeometry> geometry;
    WqDatabaseMetaData* meta = nullptr;
};

} // namespace

// Node scalars by node id, by node-block index, and with a state entry -1 serving every
// state; the float marker of an undefined value arrives undefined; a part no values block
// names gets nothing; a state the block does not list fills nothing and succeeds.
TEST_F(QelmResultsTest, ScalarsByIdsSourceIndicesAndStates)
{
    OpenModel([](QelmDatabase& db) {
        // Result 1: per state one block over the whole node block, without ids.
        PutResult(db, {100, 1, 1, 1, {{1, {501}}, {2, {502}}}});
        PutFloats(db, 501, 1, 1, {10, 11, 12, 13, 14, 15});
        PutFloats(db, 502, 1, 1, {20, 21, 22, FLT_MAX, 24, 25});
        // Result 2: ids in reverse order and only nodes 102 and 104; one entry for all states.
        PutResult(db, {101, 1, 2, 1, {{-1, {503}}}});
        PutFloats(db, 503, 1, 1, {4.5f, 2.5f}, {104, 102});
        // Result 3: element values of element block 11 only.
        PutResult(db, {102, 1, 3, 2, {{1, {504}}}});
        PutFloats(db, 504, 11, 1, {7.0f});
    });
    struct Row
    {
        int state, result;
        std::vector<double> part1, part2;
        int mapping;
    };
    const Row rows[] = {
        {1, 1, {11, 12, 13, 14}, {13, 14, 15}, 1},
        {2, 1, {21, 22, U, 24}, {U, 24, 25}, 1},
        {1, 2, {2.5, U, 4.5, U}, {4.5, U, U}, 1},
        {2, 2, {2.5, U, 4.5, U}, {4.5, U, U}, 1},
        {1, 3, {}, {7.0}, 2},
    };
    for (const Row& row : rows) {
        Held<WqDataScalarResult> result;
        WqFEMResultSpec spec = Spec(row.state, row.result);
        ASSERT_TRUE(Run([&](WqError* e) { return qi->GetScalar(spec, result.get(), nullptr, e); }));
        ASSERT_EQ(result->GetNumParts(), 2);
        for (int p = 0; p < 2; ++p) {
            const std::vector<double>& expected = p == 0 ? row.part1 : row.part2;
            WqDataPartScalarResult* part = result->GetPart(p);
            if (expected.empty()) {
                EXPECT_EQ(part, nullptr) << row.result;
                continue;
            }
            ASSERT_NE(part, nullptr) << row.state << " " << row.result << " " << p;
            EXPECT_EQ(Values(part->GetValues()), expected) << row.state << " " << row.result << " " << p;
            EXPECT_EQ(part->GetMapping(), row.mapping);
        }
    }
    // State 2 is not listed for result 3: true, nothing filled.
    Held<WqDataScalarResult> none;
    WqFEMResultSpec spec = Spec(2, 3);
    EXPECT_TRUE(Run([&](WqError* e) { return qi->GetScalar(spec, none.get(), nullptr, e); }));
    EXPECT_EQ(none->GetPart(1), nullptr);
}

// Vector, tensor, displacement, visibility and element results with their own layouts.
TEST_F(QelmResultsTest, VectorsTensorsDisplacementsVisibilityAndElementResults)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 2, 1, 1, {{1, {501}}}});
        PutVectors(db, 501, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, FLT_MAX}, {5, 0, 0}});
        // Tensors per element through element ids.
        PutResult(db, {101, 5, 2, 2, {{1, {502}}}});
        PutFloats(db, 502, 10, 6, {7, 8, 9, 10, 11, FLT_MAX, 1, 2, 3, 4, 5, 6}, {12, 11});
        PutResult(db, {102, 3, 3, 1, {{1, {503}}}, "D", true});
        PutVectors(db, 503, 1, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}});
        PutResult(db, {103, 3, 4, 1, {{1, {504}}}, "P", false});
        PutVectors(db, 504, 1, {{9, 9, 9}, {8, 8, 8}}, {102, 103});
        PutResult(db, {104, 4, 5, 2, {{1, {505}}}});
        PutFloats(db, 505, 10, 1, {0.4f, 0.5f});
        PutResult(db, {105, 6, 6, 2, {{1, {506}}}});
        QelmPositionResultValuesBlock* pr = new QelmPositionResultValuesBlock(&db, 506);
        pr->SetDimension(1);
        pr->SetMapToBlockID(10);
        pr->SetVectorColor(gzn::Color3ub(1, 2, 3));
        pr->SetScalingFactor(2.5f);
        pr->SetElementIndices(Ints({1, 1, 0, 7}));
        WqVectorFloatArray positions;
        for (int k = 0; k < 4; ++k)
            positions.Add(WqVectorFloat(static_cast<float>(k), 0, 0));
        pr->SetPositions(positions);
        WqFloatArray scalars;
        for (float v : {5.0f, 6.0f, 7.0f, 8.0f})
            scalars.Add(v);
        pr->SetScalarResults(scalars);
        Put(pr);
    });

    Held<WqDataVectorResult> vectors;
    WqFEMResultSpec vs = Spec(1, 1);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetVector(vs, vectors.get(), nullptr, e); }));
    EXPECT_EQ(Flat(vectors->GetPart(1)->GetValues()), (std::vector<double>{3, 0, 0, U, U, U, 5, 0, 0}));

    Held<WqDataTensorResult> tensors;
    WqFEMResultSpec ts = Spec(1, 2);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetTensor(ts, tensors.get(), nullptr, e); }));
    ASSERT_NE(tensors->GetPart(0), nullptr);
    EXPECT_EQ(Values(tensors->GetPart(0)->GetValues()),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, U}));
    EXPECT_EQ(tensors->GetPart(0)->GetTensorType(), 2);

    // Relative displacements add to the coordinates; absolute ones replace them, and a node
    // without a value stays where it is.
    Held<WqDataDisplacements> relative;
    WqFEMResultSpec ds = Spec(1, 3);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetDisplacement(ds, relative.get(), nullptr, e); }));
    EXPECT_EQ(relative->GetId(), 3);
    EXPECT_EQ(Flat(relative->GetPart(1)->GetNodes()->GetCoordinates()),
              (std::vector<double>{3, 6, 12, 4, 8, 16, 5, 10, 20}));
    Held<WqDataDisplacements> absolute;
    WqFEMResultSpec as = Spec(1, 4);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetDisplacement(as, absolute.get(), nullptr, e); }));
    EXPECT_EQ(Flat(absolute->GetPart(0)->GetNodes()->GetCoordinates()),
              (std::vector<double>{9, 9, 9, 8, 8, 8, 3, 6, 9, 4, 8, 12}));

    Held<WqDataVisibilityResult> visibility;
    WqFEMResultSpec vis = Spec(1, 5);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetVisibility(vis, visibility.get(), nullptr, e); }));
    EXPECT_EQ(visibility->GetId(), 5);
    const WqUbyteArray* flags = visibility->GetPart(0)->GetValues();
    ASSERT_EQ(flags->GetCount(), 2);
    EXPECT_EQ((*flags)[0], 0);
    EXPECT_EQ((*flags)[1], 1);
    EXPECT_EQ(visibility->GetPart(1), nullptr);

    Held<WqDataElementResult> element;
    WqFEMResultSpec es = Spec(1, 6);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetElementResult(es, element.get(), nullptr, e); }));
    WqDataPartElementResult* part = element->GetPart(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetColor()[2], 3);
    EXPECT_EQ(part->GetFactor(), 2.5f);
    ASSERT_EQ(part->GetNumScalarSets(), 2);  // element index 7 lies outside the part
    EXPECT_EQ(Values(&part->GetScalarSet(1)->GetValues()), (std::vector<double>{5, 6}));
    EXPECT_EQ(Values(&part->GetScalarSet(0)->GetValues()), (std::vector<double>{7}));
}

// Failures: a missing result block, a state the non-scalar getters do not find, a missing
// values block (GetVector sets its code too), each with its message and code.
TEST_F(QelmResultsTest, FailuresAndTheirCodes)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 2, 1, 1, {{1, {777}}}});
        PutResult(db, {101, 3, 2, 1, {{1, {}}}});
    });
    struct Row
    {
        std::function<bool(WqError*)> call;
        int code;
        std::string message;
    };
    Held<WqDataVectorResult> v;
    Held<WqDataDisplacements> d;
    Held<WqDataScalarResult> s;
    WqFEMResultSpec state2 = Spec(2, 2), missing = Spec(1, 9), state1 = Spec(1, 1);
    const Row rows[] = {
        {[&](WqError* e) { return qi->GetScalar(missing, s.get(), nullptr, e); }, 8,
         "Cannot find block for result (ID 9, section ID -1) (DB ID 1)"},
        {[&](WqError* e) { return qi->GetDisplacement(state2, d.get(), nullptr, e); }, 8,
         "Cannot find result definition for state ID 2 (result ID 2, section ID -1) (DB ID 1)"},
        {[&](WqError* e) { return qi->GetVector(state1, v.get(), nullptr, e); }, 8,
         "Could not find result values block (block ID 777) referenced by result block (block ID 100) (result ID 1, "
         "section ID -1) (DB ID 1)"},
    };
    for (const Row& row : rows) {
        int code = 0;
        std::string log;
        EXPECT_FALSE(Run(row.call, &code, &log));
        EXPECT_EQ(code, row.code) << row.message;
        EXPECT_NE(log.find(row.message), std::string::npos) << log;
    }
    // A state entry without values blocks: true.
    WqFEMResultSpec empty = Spec(1, 2);
    EXPECT_TRUE(Run([&](WqError* e) { return qi->GetDisplacement(empty, d.get(), nullptr, e); }));
}

// Transformations: the identity for parts no values block names; the later block wins.
TEST_F(QelmResultsTest, TransformationsPerPart)
{
    OpenModel([](QelmDatabase& db) {
        QelmTransformationResultsBlock* t = new QelmTransformationResultsBlock(&db, 300);
        t->SetResultID(40);
        QelmResultStateEntry* e = new QelmResultStateEntry();
        e->stateId = 1;
        e->ids = Ints({301, 302});
        t->AddState(e);
        Put(t);
        for (int id : {301, 302}) {
            QelmTransformationResultValuesBlock* v = new QelmTransformationResultValuesBlock(&db, id);
            v->SetMapToBlockID(11);
            v->SetMapToBlockType(QELM_BLOCK_ELEMENTS);
            WqMatrix4 m;
            m.SetIdentity();
            m.m[3] = id;
            v->SetMatrix(m);
            Put(v);
        }
    });
    Held<WqDataTransformations> result;
    WqFEMResultSpec spec = Spec(1, 40);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetTransformations(spec, result.get(), nullptr, e); }));
    ASSERT_EQ(result->GetNumParts(), 2);
    EXPECT_EQ(result->GetMatrix(0)->m[3], 0.0);
    EXPECT_EQ(result->GetMatrix(0)->m[0], 1.0);
    EXPECT_EQ(result->GetMatrix(1)->m[3], 302.0);
    int code = 0;
    WqFEMResultSpec other = Spec(2, 40);
    EXPECT_FALSE(Run([&](WqError* e) { return qi->GetTransformations(other, result.get(), nullptr, e); }, &code));
    EXPECT_EQ(code, 8);
}

// Derived field values against values computed here: components of absolute and relative
// displacements, the float32 magnitude, von Mises with the shear as stored, principal
// values with engineering shear halved, principal vectors, and undefined components.
TEST_F(QelmResultsTest, DerivedFieldValues)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 3, 1, 1, {{1, {501}}}, "Abs", false});
        PutVectors(db, 501, 1, {{0, 0, 0}, {2, 2, 7}, {3, 4, 9}, {3, 6, 9}, {4, 8, 12}, {5, 10, 15}});
        PutResult(db, {101, 5, 2, 2, {{1, {502}}}, "Strain", false, 1});
        PutFloats(db, 502, 10, 6, {1, 2, 3, 0.4f, 0.2f, 0.6f, FLT_MAX, 0, 0, 0, 0, 0});
    });
    const int xAbs = DerivedId(1, "X Abs");
    const int allAbs = DerivedId(1, "All Abs");
    const int vm = DerivedId(1, "vonMises Strain");
    const int p1 = DerivedId(1, "1st Principal Strain");
    const int pv1 = DerivedId(2, "1st Principal Strain");

    auto scalar = [&](int id, int part) {
        Held<WqDataScalarResult> r;
        WqFEMResultSpec spec = Spec(1, id);
        EXPECT_TRUE(Run([&](WqError* e) { return qi->GetScalar(spec, r.get(), nullptr, e); }));
        return r->GetPart(part) ? Values(r->GetPart(part)->GetValues()) : std::vector<double>{};
    };
    // Part 1's nodes are node-block nodes 1 to 4 at (i, 2i, 3i).
    EXPECT_EQ(scalar(xAbs, 0), (std::vector<double>{1, 1, 0, 0}));
    const float m1 = std::sqrt(1.0f * 1 + 0.0f + 16.0f);  // (2, 2, 7) - (1, 2, 3)
    const float m2 = std::sqrt(1.0f + 0.0f + 9.0f);       // (3, 4, 9) - (2, 4, 6)
    EXPECT_EQ(scalar(allAbs, 0), (std::vector<double>{m1, m2, 0, 0}));

    const double t[6] = {1, 2, 3, 0.4f, 0.2f, 0.6f};
    const double vonMises = std::sqrt(1 + 4 + 9 - (3 * 2 + 1 * 2 + 3 * 1) +
                                      3 * (double(0.4f) * 0.4f + double(0.2f) * 0.2f + double(0.6f) * 0.6f));
    EXPECT_EQ(scalar(vm, 0), (std::vector<double>{static_cast<float>(vonMises), U}));
    const double halved[6] = {t[0], t[1], t[2], t[3] * 0.5, t[4] * 0.5, t[5] * 0.5};
    EXPECT_EQ(scalar(p1, 0), (std::vector<double>{static_cast<float>(WqTensorPrincipals(halved, 6, 0)), U}));

    Held<WqDataVectorResult> vector;
    WqFEMResultSpec vs = Spec(1, pv1);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetVector(vs, vector.get(), nullptr, e); }));
    double values[3];
    WqVector directions[3];
    WqTensorPrincipalsAndDirections(halved, values, directions);
    const std::vector<double> got = Flat(vector->GetPart(0)->GetValues());
    ASSERT_EQ(got.size(), 6u);
    EXPECT_DOUBLE_EQ(got[0], directions[0].x * values[0]);
    EXPECT_DOUBLE_EQ(got[2], directions[0].z * values[0]);
    EXPECT_EQ(got[3], U);
}

// Queries: records in state, then result order with the progress steps; derived values in
// double; negative item ids; the refusals and the dimension message.
TEST_F(QelmResultsTest, QueriesOfItemsStatesAndResults)
{
    OpenModel([](QelmDatabase& db) {
        for (int r = 1; r <= 3; ++r) {
            PutResult(db, {100 + r, 1, r, 1, {{1, {500 + 10 * r + 1}}, {2, {500 + 10 * r + 2}}}});
            for (int s = 1; s <= 2; ++s)
                PutFloats(db, 500 + 10 * r + s, 1, 1,
                          {float(100 * s + 10 * r), float(100 * s + 10 * r + 1), float(100 * s + 10 * r + 2),
                           float(100 * s + 10 * r + 3), float(100 * s + 10 * r + 4), float(100 * s + 10 * r + 5)});
        }
        PutResult(db, {110, 5, 7, 2, {{1, {570}}}, "Stress"});
        PutFloats(db, 570, 10, 6, {1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1});
        PutResult(db, {111, 2, 8, 1, {{1, {580}}}, "Vel"});
        PutVectors(db, 580, 1, {{0, 0, 0}, {1, 2, 2}, {0, 3, 4}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        PutResult(db, {112, 1, 60, 1, {{1, {580}}}, "Wrong"});
    });

    struct Progress : WqProgress
    {
        std::vector<int> percents;
        void SetProgress(int percent) override { percents.push_back(percent); }
    } progress;

    WqFEMQuerySpec q;
    q.m_geometryId = 0;
    q.m_itemType = 1;
    q.m_resultType = 1;
    q.m_resultIds = Ints({1, 2, 3});
    q.m_stateIds = Ints({1, 2});
    q.SetGeometry(geometry.get());
    WqFEMQueryItem item;
    item.partId = 2;
    item.itemId = 104;  // part 2's first node, node-block index 3
    q.AddItem(item);
    WqDataValueCollection values;
    ASSERT_TRUE(Run([&](WqError* e) { return qi->Query(q, &values, &progress, e); }));
    ASSERT_EQ(values.GetCount(), 6);
    int k = 0;
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= 3; ++r, ++k) {
            const WqDataValue* v = values.GetAt(k);
            EXPECT_EQ(v->m_stateId, s);
            EXPECT_EQ(v->m_resultId, r);
            EXPECT_EQ(v->m_partId, 2);
            EXPECT_EQ(v->m_itemNumber, 104);
            EXPECT_EQ(Values(&v->GetValues()), (std::vector<double>{double(100 * s + 10 * r + 3)}));
        }
    std::vector<int> percents;
    for (int p : progress.percents)
        if (percents.empty() || percents.back() != p)
            percents.push_back(p);
    EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));

    // The query agrees with the field read of the same item.
    Held<WqDataScalarResult> field;
    WqFEMResultSpec fs = Spec(2, 3);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetScalar(fs, field.get(), nullptr, e); }));
    EXPECT_EQ((*field->GetPart(1)->GetValues())[0], values.GetAt(5)->GetValues()[0]);

    // Von Mises of an element tensor, in double; the magnitude of a vector in double.
    WqFEMQuerySpec d;
    d.m_geometryId = 0;
    d.m_itemType = 2;
    d.m_resultType = 1;
    d.m_resultIds = Ints({DerivedId(1, "vonMises Stress"), DerivedId(1, "All Vel")});
    d.m_stateIds = Ints({1});
    d.SetGeometry(geometry.get());
    WqFEMQueryItem element;
    element.partId = 1;
    element.itemId = 12;
    d.AddItem(element);
    WqDataValueCollection derived;
    ASSERT_TRUE(Run([&](WqError* e) { return qi->Query(d, &derived, nullptr, e); }));
    ASSERT_EQ(derived.GetCount(), 1);  // the element is no item of the node vector
    const double t[6] = {6, 5, 4, 3, 2, 1};
    EXPECT_EQ(derived.GetAt(0)->m_resultId, d.m_resultIds[0]);
    EXPECT_EQ(Values(&derived.GetAt(0)->GetValues()), (std::vector<double>{WqTensorVonMises(t, 6)}));

    // Refusals and the dimension message; a negative item id reports index + 1.
    struct Row
    {
        int model, mapping, type;
        std::vector<int> results;
        int code;
        std::string message;
    };
    const Row rows[] = {
        {1, 1, 1, {1}, 2, "Only model ID 0 is available from the Qelm interface"},
        {0, 99, 1, {1}, 2, "No mapping specified for query"},
        {0, 1, 2, {1}, 8, "Cannot find result block (DB ID 1)"},
        {0, 1, 1, {50}, 8, "Cannot find result block (DB ID 1)"},
        {0, 1, 1, {60}, 8, "Query dimension 1 not equal to result block dimension 3 (DB ID 1)"},
    };
    for (const Row& row : rows) {
        WqFEMQuerySpec bad(q);
        bad.m_geometryId = row.model;
        bad.m_itemType = row.mapping;
        bad.m_resultType = row.type;
        bad.m_resultIds = WqIntArray();
        for (int r : row.results)
            bad.m_resultIds.Add(r);
        WqDataValueCollection out;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Run([&](WqError* e) { return qi->Query(bad, &out, nullptr, e); }, &code, &log));
        EXPECT_EQ(code, row.code) << row.message;
        EXPECT_NE(log.find(row.message), std::string::npos) << log;
    }
    WqFEMQuerySpec vec(q);
    vec.m_resultType = 2;
    vec.m_resultIds = Ints({8});
    vec.m_stateIds = Ints({1});
    vec.GetItem(0)->itemId = -1;
    vec.GetItem(0)->itemIndex = 1;
    vec.SetGeometry(nullptr);
    vec.GetItem(0)->partId = 1;
    WqDataValueCollection byIndex;
    ASSERT_TRUE(Run([&](WqError* e) { return qi->Query(vec, &byIndex, nullptr, e); }));
    ASSERT_EQ(byIndex.GetCount(), 1);
    EXPECT_EQ(byIndex.GetAt(0)->m_itemNumber, 2);
    EXPECT_EQ(Values(&byIndex.GetAt(0)->GetValues()), (std::vector<double>{1, 2, 2}));
}

// The derive operation of a queried value, by table.
TEST_F(QelmResultsTest, DeriveQueryValueTable)
{
    OpenModel([](QelmDatabase&) {});
    WqRealArray tensor;
    for (double v : {1.0, 2.0, 3.0, 0.4, 0.2, 0.6})
        tensor.Add(v);
    const double halved[6] = {1, 2, 3, 0.2, 0.1, 0.3};
    struct Row
    {
        int operation;
        bool engineering;
        double expected;
    };
    const Row rows[] = {
        {1, false, 1.0}, {6, false, 2.0}, {10, false, 0.6}, {4, false, std::sqrt(14.0)},
        {11, true, WqTensorVonMises(tensor.GetData(), 6)}, {12, true, WqTensorPrincipals(halved, 6, 0)},
        {14, true, WqTensorPrincipals(halved, 6, 2)},
    };
    for (const Row& row : rows) {
        double s = 0;
        WqVector w;
        bool isScalar = false;
        ASSERT_TRUE(qi->DeriveQueryValue(row.operation, tensor, &s, &w, &isScalar, row.engineering));
        EXPECT_TRUE(isScalar);
        EXPECT_DOUBLE_EQ(s, row.expected) << row.operation;
    }
    double s = 0;
    WqVector w;
    bool isScalar = true;
    ASSERT_TRUE(qi->DeriveQueryValue(18, tensor, &s, &w, &isScalar, false));
    EXPECT_FALSE(isScalar);
    EXPECT_EQ(w.z, 3.0);
    EXPECT_FALSE(qi->DeriveQueryValue(99, tensor, &s, &w, &isScalar, false));
    WqRealArray undefined(tensor);
    undefined[2] = DBL_MAX;
    ASSERT_TRUE(qi->DeriveQueryValue(12, undefined, &s, &w, &isScalar, false));
    EXPECT_EQ(s, DBL_MAX);
}

// A scalar asked of a vector block gives the vector lengths; two parts built from one element
// block both take its values.
TEST_F(QelmResultsTest, VectorLengthsAndPartsSharingABlock)
{
    OpenModel(
        [](QelmDatabase& db) {
            PutResult(db, {100, 1, 1, 2, {{1, {501}}}});
            PutVectors(db, 501, 10, {{3, 4, 0}, {0, 0, 2}});
        },
        true, true, {Ref(1, 10), Ref(2, 10)});
    Held<WqDataScalarResult> result;
    WqFEMResultSpec spec = Spec(1, 1);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetScalar(spec, result.get(), nullptr, e); }));
    for (int p = 0; p < 2; ++p) {
        ASSERT_NE(result->GetPart(p), nullptr) << p;
        EXPECT_EQ(Values(result->GetPart(p)->GetValues()), (std::vector<double>{5, 2})) << p;
    }
}

// Derived results: a missing base block is reported with the derived result's id; a state
// the base block does not list fills nothing and succeeds.
TEST_F(QelmResultsTest, DerivedResultsOfMissingBlocksAndStates)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 2, 1, 1, {{1, {501}}}});
        PutVectors(db, 501, 1, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}});
    });
    Held<WqDataScalarResult> result;
    WqFEMResultSpec spec = Spec(1, 555);
    int code = 0;
    std::string log;
    EXPECT_FALSE(Run([&](WqError* e) { return qi->GetDerivedScalar(9, 2, 1, spec, result.get(), nullptr, e); },
                     &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("Cannot find block for result (ID 555, section ID -1) (DB ID 1)"), std::string::npos) << log;
    WqFEMResultSpec other = Spec(2, 555);
    EXPECT_TRUE(Run([&](WqError* e) { return qi->GetDerivedScalar(1, 2, 2, other, result.get(), nullptr, e); }));
    EXPECT_EQ(result->GetPart(0), nullptr);
    WqFEMResultSpec listed = Spec(1, 555);
    EXPECT_TRUE(Run([&](WqError* e) { return qi->GetDerivedScalar(1, 2, 2, listed, result.get(), nullptr, e); }));
    EXPECT_EQ(Values(result->GetPart(1)->GetValues()), (std::vector<double>{4, 5, 6}));
}

// Queries without a geometry take the part entries of the file's first geometry record (part
// id 2: the second entry) and element ids found in no group as id - 1; a state the result
// block does not list gives no record.
TEST_F(QelmResultsTest, QueriesWithoutGeometryAndUnlistedStates)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 1, 1, 2, {{1, {501}}}});
        PutFloats(db, 501, 11, 1, {7.0f});
    });
    WqFEMQuerySpec q;
    q.m_geometryId = 0;
    q.m_itemType = 2;
    q.m_resultType = 1;
    q.m_resultIds = Ints({1});
    q.m_stateIds = Ints({1, 2});
    for (int id : {21, 1, 5}) {
        WqFEMQueryItem item;
        item.partId = 2;
        item.itemId = id;
        q.AddItem(item);
    }
    WqDataValueCollection values;
    ASSERT_TRUE(Run([&](WqError* e) { return qi->Query(q, &values, nullptr, e); }));
    ASSERT_EQ(values.GetCount(), 3);  // state 2 is not listed
    EXPECT_EQ(Values(&values.GetAt(0)->GetValues()), (std::vector<double>{7.0}));
    // Id 1 is in no group: index 0, the value of the block's first element.
    EXPECT_EQ(Values(&values.GetAt(1)->GetValues()), (std::vector<double>{7.0}));
    EXPECT_EQ(Values(&values.GetAt(2)->GetValues()), (std::vector<double>{U}));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(values.GetAt(k)->m_stateId, 1);
}

// Values blocks that do not fit their parts: too few values, ids the part does not have, a
// tensor block cut short, a block of the other kind, position results with element indices
// outside the part: no value index reaches past a block, items without a value stay
// undefined.
TEST_F(QelmResultsTest, ValuesThatDoNotFitTheirParts)
{
    OpenModel([](QelmDatabase& db) {
        PutResult(db, {100, 1, 1, 1, {{1, {501, 502}}}});
        PutFloats(db, 501, 1, 1, {1, 2});                 // short: nodes 0 and 1 of the block
        PutFloats(db, 502, 11, 1, {9, 9, 9, 9, 9, 9, 9});  // maps to an element block, node values
        PutResult(db, {101, 5, 2, 2, {{1, {503}}}});
        PutFloats(db, 503, 10, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9});  // one and a half tensors
        PutResult(db, {102, 2, 3, 1, {{1, {504}}}});
        PutFloats(db, 504, 1, 1, {1, 2, 3, 4, 5, 6});  // a scalar block for a vector
        PutResult(db, {103, 1, 4, 2, {{1, {505}}}});
        PutFloats(db, 505, 10, 1, {5, 6}, {999, 12});  // ids the part partly has
        PutResult(db, {104, 6, 5, 2, {{1, {506}}}});
        QelmPositionResultValuesBlock* pr = new QelmPositionResultValuesBlock(&db, 506);
        pr->SetDimension(3);
        pr->SetMapToBlockID(10);
        pr->SetElementIndices(Ints({-1, 1, 1000000, 0}));
        WqVectorFloatArray positions, vectors;
        for (int k = 0; k < 4; ++k)
            positions.Add(WqVectorFloat(0, 0, static_cast<float>(k)));
        for (int k = 0; k < 4; ++k)
            vectors.Add(WqVectorFloat(static_cast<float>(k), 0, 0));
        pr->SetPositions(positions);
        pr->SetVectorResults(vectors);
        pr->SetVectorTypes(Ints({1, 2, 3, 4}));
        Put(pr);
    });
    Held<WqDataScalarResult> scalars;
    WqFEMResultSpec s1 = Spec(1, 1);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetScalar(s1, scalars.get(), nullptr, e); }));
    EXPECT_EQ(Values(scalars->GetPart(0)->GetValues()), (std::vector<double>{2, U, U, U}));
    // Part 2's nodes (node-block places 3 to 5) lie beyond the short block.
    EXPECT_EQ(Values(scalars->GetPart(1)->GetValues()), (std::vector<double>{U, U, U}));

    // A tensor block cut short does not read.
    Held<WqDataTensorResult> tensors;
    WqFEMResultSpec s2 = Spec(1, 2);
    int code = 0;
    EXPECT_FALSE(Run([&](WqError* e) { return qi->GetTensor(s2, tensors.get(), nullptr, e); }, &code));
    EXPECT_EQ(code, 6);

    Held<WqDataVectorResult> vectors;
    WqFEMResultSpec s3 = Spec(1, 3);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetVector(s3, vectors.get(), nullptr, e); }));
    EXPECT_EQ(vectors->GetPart(0), nullptr);

    Held<WqDataScalarResult> byIds;
    WqFEMResultSpec s4 = Spec(1, 4);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetScalar(s4, byIds.get(), nullptr, e); }));
    EXPECT_EQ(Values(byIds->GetPart(0)->GetValues()), (std::vector<double>{U, 6}));

    Held<WqDataElementResult> element;
    WqFEMResultSpec s5 = Spec(1, 5);
    ASSERT_TRUE(Run([&](WqError* e) { return qi->GetElementResult(s5, element.get(), nullptr, e); }));
    WqDataPartElementResult* part = element->GetPart(0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->GetNumVectorSets(), 2);
    ASSERT_NE(part->GetVectorSet(0), nullptr);
    ASSERT_NE(part->GetVectorSet(1), nullptr);
    EXPECT_EQ(Vec(part->GetVectorSet(1)->GetIntegers()), (std::vector<int>{2}));
    EXPECT_EQ(Vec(part->GetVectorSet(0)->GetIntegers()), (std::vector<int>{4}));
}

} // namespace qelm_results_test
