// Opening a database through a data interface, adding states, reloading, sets, scale
// factors and releasing what nobody holds.

#include "DatabaseTestSupport.h"

namespace wq_o_database_test {

using namespace dbtest;

namespace {

// A database over a fake interface, opened, with the log at info level.
struct OpenedDatabase
{
    LogScope log;
    FakeInterface* fake;
    WqDatabase* db;

    // Builds a fake interface of type 77 with stateCount states and hands it to a new database.
    // The AddRef here is balanced by the Release in the destructor. Id 3 is the one that log lines
    // quote as "Database ID: 3". Open runs under EXPECT_TRUE, so a failure is recorded without
    // stopping the test, and open=false leaves the database unopened.
    explicit OpenedDatabase(int stateCount = 5, bool open = true)
        : fake(new FakeInterface(77, stateCount)), db(new WqDatabase(fake))
    {
        db->AddRef();
        db->SetFileName(L"model.fake");
        db->SetId(3);
        if (open) {
            EXPECT_TRUE(db->Open());
        }
    }
    ~OpenedDatabase() { db->Release(); }
};

// Appends one (id, section) pair to the caller's array and points a fresh spec at it. The spec
// keeps only the pointer, so the array must outlive every use of the spec. The default section -1
// is the form that SectionChecks accepts for results without sections.
WqStateSpec scalarSpec(WqResultIDArray& scalars, int id = SCALAR_PLAIN, int section = -1)
{
    scalars.Add(WqResultID(id, section));
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    return spec;
}

WqDataFEMModel* modelOf(WqDatabase* db, int stateId, int modelId = 1)
{
    // Returns nullptr when the state is not loaded, so that callers can use ASSERT_NE before
    // dereferencing the model.
    WqDataState* state = db->GetStates().FindById(stateId);
    return state ? state->GetModel(modelId) : nullptr;
}

} // namespace

TEST(WqDatabase, OpenReadsMetaDataAndLogs)
{
    LogScope log;
    FakeInterface* fake = new FakeInterface;
    WqDatabase* db = new WqDatabase(fake);
    db->AddRef();
    // The interface counts as ready only after Open; Close below makes it not ready again.
    EXPECT_FALSE(db->IsInterfaceReady());
    db->SetId(4);
    const std::string out = captureLog([&] { EXPECT_TRUE(db->Open()); });
    EXPECT_TRUE(db->IsInterfaceReady());
    EXPECT_NE(out.find("WqDatabase::Open() called. Database ID: 4"), std::string::npos) << out;
    EXPECT_NE(out.find("Interface created. Type: 77"), std::string::npos);
    EXPECT_NE(out.find("Database opened. Time used: "), std::string::npos);
    // The default fake describes 9 states, and all of them reach the metadata during Open.
    EXPECT_EQ(db->GetMetaData()->GetStateInfos().GetCount(), 9);
    EXPECT_EQ(db->GetResultCalculatorManager(), nullptr);  // no registry, no calculators
    db->Close();
    EXPECT_FALSE(db->IsInterfaceReady());
    db->Release();
}

TEST(WqDatabase, OpenFailuresReportTheirCause)
{
    {
        LogScope log;
        FakeInterface* fake = new FakeInterface;
        // An interface that cannot open maps to WQ_ERR_OPEN; a failure while reading metadata maps
        // to WQ_ERR_READ.
        fake->failOpen = true;
        WqDatabase* db = new WqDatabase(fake);
        db->AddRef();
        WqError error;
        const std::string out = captureLog([&] { EXPECT_FALSE(db->Open(nullptr, &error)); });
        EXPECT_NE(out.find("Error opening database via interface."), std::string::npos);
        EXPECT_EQ(error.GetCode(), WQ_ERR_OPEN);
        db->Release();
    }
    {
        LogScope log;
        FakeInterface* fake = new FakeInterface;
        fake->failMetaData = true;
        WqDatabase* db = new WqDatabase(fake);
        db->AddRef();
        WqError error;
        const std::string out = captureLog([&] { EXPECT_FALSE(db->Open(nullptr, &error)); });
        EXPECT_NE(out.find("Error getting meta data from interface."), std::string::npos);
        EXPECT_EQ(error.GetCode(), WQ_ERR_READ);
        // A metadata failure leaves the state descriptions empty rather than partly filled.
        EXPECT_EQ(db->GetMetaData()->GetStateInfos().GetCount(), 0);
        db->Release();
    }
}

TEST(WqDatabase, WithoutInterfaceEverythingIsANoOp)
{
    LogScope log;
    // Without an interface, every call below returns true and changes nothing, yet the metadata
    // object still exists.
    WqDatabase* db = new WqDatabase(nullptr);
    db->AddRef();
    EXPECT_FALSE(db->IsInterfaceReady());
    db->Close();
    WqIntArray sets;
    sets.Add(1);
    EXPECT_TRUE(db->AddSets(sets));
    WqStateSpec spec;
    EXPECT_TRUE(db->AddState(10, spec, false));
    EXPECT_EQ(db->GetNumStates(), 0);
    EXPECT_TRUE(db->DeleteUnreferencedItems());
    EXPECT_NE(db->GetMetaData(), nullptr);
    db->Release();
}

TEST(WqDatabase, AddStateLoadsOnlyTheChosenResults)
{
    OpenedDatabase o;
    WqResultIDArray scalars, vectors, elements;
    scalars.Add(WqResultID(SCALAR_PLAIN, -1));
    vectors.Add(WqResultID(VECTOR, -1));
    elements.Add(WqResultID(ELEMENT, -1));
    WqIntArray displacements, transformations, visibility;
    displacements.Add(DISPLACEMENT);
    transformations.Add(TRANSFORMATION);
    visibility.Add(VISIBILITY);
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    spec.m_pVectorResults = &vectors;
    spec.m_pElementResults = &elements;
    spec.m_pDisplacementResults = &displacements;
    spec.m_pTransformations = &transformations;
    spec.m_pVisibilityResults = &visibility;
    WqError error;
    // A null progress pointer is allowed; the error holder is passed in to show that a full
    // success leaves it untouched.
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(12, spec, false, nullptr, &error)); });
    // Kind order: scalar, vector, tensor, displacement, transformation, visibility, element.
    const std::vector<std::string> expected = {"scalar 1/-1", "vector 2", "displacement 4/-1", "transformation 7",
                                               "visibility 8", "element 6"};
    EXPECT_EQ(o.fake->requests, expected);
    // The fake records the error holder passed with the visibility request; nullptr shows that
    // this request is made without the caller's holder.
    EXPECT_EQ(o.fake->visibilityErrorHolder, nullptr);  // the visibility request goes without it
    EXPECT_EQ(error.GetCode(), WQ_ERR_NOT_SET);
    WqDataFEMModel* model = modelOf(o.db, 12);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetNumScalarResults(), 1);
    EXPECT_EQ(model->GetNumVectorResults(), 1);
    EXPECT_EQ(model->GetNumDisplacements(), 1);
    EXPECT_EQ(model->GetNumTransformations(), 1);
    EXPECT_EQ(model->GetNumVisibilityResults(), 1);
    EXPECT_EQ(model->GetNumElementResults(), 1);
    // No tensor ids are given in the spec, so no tensor results are loaded.
    EXPECT_EQ(model->GetNumTensorResults(), 0);
    EXPECT_NE(model->FindScalarResult(WqResultID(SCALAR_PLAIN, -1)), nullptr);
    EXPECT_EQ(model->GetScalarResult(0)->GetResultID(), WqResultID(SCALAR_PLAIN, -1));
    EXPECT_EQ(model->GetDisplacements(0)->GetId(), DISPLACEMENT);
    // Model 2 is not available: the state holds model 1 only.
    EXPECT_EQ(o.db->GetStates().FindById(12)->GetNumModels(), 1);
    EXPECT_NE(out.find("WqDatabase::AddState() called. Database ID: 3"), std::string::npos) << out;
    EXPECT_NE(out.find("Adding a new state with id: 12"), std::string::npos);
    EXPECT_NE(out.find("Geometry loaded from current interface. GeoID: 1 Time used: "), std::string::npos);
    EXPECT_NE(out.find("Scalar result Pressure"), std::string::npos);
    EXPECT_NE(out.find("Vector result Velocity"), std::string::npos);
    EXPECT_NE(out.find("Tranformation result Rotation"), std::string::npos);
    EXPECT_NE(out.find("Visibility result Visible"), std::string::npos);
    EXPECT_NE(out.find("Element result Particles"), std::string::npos);
    // One timing line is logged per requested result: six kinds, six lines.
    EXPECT_EQ(countOccurrences(out, "Load time "), 6);
    EXPECT_NE(out.find("AddState() done. Time used: "), std::string::npos);
    // The request carried the model's geometry.
    EXPECT_EQ(o.fake->lastGeometryOfRequest, model->GetGeometry());
}

TEST(WqDatabase, LoadingTheSameStateTwiceReadsOnce)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    // The second call, made without the reload flag, returns true but makes no further interface
    // call for either the geometry or the result.
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(12, spec, false)); });
    EXPECT_EQ(o.fake->requests.size(), 1u);
    EXPECT_EQ(o.fake->totalGeometryReads(), 1);
    EXPECT_EQ(out.find("Scalar result"), std::string::npos);
    EXPECT_EQ(out.find("Adding a new state"), std::string::npos);
    EXPECT_EQ(o.db->GetNumStates(), 1);
}

TEST(WqDatabase, ReloadFlagReadsEverythingAgainAndReplaces)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    WqDataFEMModel* model = modelOf(o.db, 12);
    WqDataFEMGeometry* firstGeometry = model->GetGeometry();
    WqDataScalarResult* firstResult = model->GetScalarResult(0);
    // Extra references keep the old objects valid after the reload replaces them, so the pointer
    // comparisons below are meaningful.
    firstGeometry->AddRef();
    firstResult->AddRef();
    EXPECT_TRUE(o.db->AddState(12, spec, true));
    EXPECT_EQ(o.fake->totalGeometryReads(), 2);
    EXPECT_EQ(o.fake->requests.size(), 2u);
    // The model object stays the same; only its geometry and results are swapped for freshly read
    // ones.
    EXPECT_NE(model->GetGeometry(), firstGeometry);
    EXPECT_EQ(model->GetNumScalarResults(), 1);
    EXPECT_NE(model->GetScalarResult(0), firstResult);
    EXPECT_EQ(WqRefCountClass::GetRefCount(firstResult), 1);  // only the test holds the old one
    firstGeometry->Release();
    firstResult->Release();
}

TEST(WqDatabase, StatesThatShareAGeometryShareTheObject)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    // States 12 and 13 use geometry 1 in the fake, so the second state takes the existing object
    // instead of reading it again.
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(13, spec, false)); });
    EXPECT_NE(out.find("Geometry reused from another state. GeoID: 1"), std::string::npos) << out;
    EXPECT_EQ(o.fake->geometryReads[1], 1);
    EXPECT_EQ(modelOf(o.db, 12)->GetGeometry(), modelOf(o.db, 13)->GetGeometry());
    // A state on the other geometry reads it.
    EXPECT_TRUE(o.db->AddState(100, spec, false));
    EXPECT_EQ(o.fake->geometryReads[2], 1);
    EXPECT_EQ(o.db->FindGeometry(2), modelOf(o.db, 100)->GetGeometry());
    EXPECT_EQ(o.db->FindGeometry(1), modelOf(o.db, 12)->GetGeometry());
    // FindGeometry returns nullptr for an id that no loaded state uses.
    EXPECT_EQ(o.db->FindGeometry(9), nullptr);
}

// A caller that drops each state before loading the next keeps, for the next, the
// geometries it shares: they are not read again. A later state on another geometry keeps
// none, so no geometry outlives its use.
TEST(WqDatabase, KeptGeometriesServeTheNextStateOnly)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    // KeepGeometriesFor must run before RemoveById, because it needs the state object that the
    // removal would release.
    const auto dropKeepingFor = [&](int stateId, int laterStateId) {
        o.db->KeepGeometriesFor(o.db->GetStates().FindById(stateId), laterStateId);
        o.db->GetStates().RemoveById(stateId);
    };
    ASSERT_TRUE(o.db->AddState(12, spec, false));
    WqDataFEMGeometry* first = modelOf(o.db, 12)->GetGeometry();
    dropKeepingFor(12, 13);
    EXPECT_EQ(o.db->GetNumStates(), 0);
    EXPECT_EQ(o.db->FindGeometry(1), first);  // still alive, kept
    ASSERT_TRUE(o.db->AddState(13, spec, false));
    EXPECT_EQ(o.fake->geometryReads[1], 1);
    EXPECT_EQ(modelOf(o.db, 13)->GetGeometry(), first);

    // State 100 uses geometry 2: nothing is kept for it, and geometry 1 goes with state 13.
    first->AddRef();
    dropKeepingFor(13, 100);
    EXPECT_EQ(o.db->FindGeometry(1), nullptr);
    EXPECT_EQ(WqRefCountClass::GetRefCount(first), 1);  // only the test holds it
    first->Release();
    ASSERT_TRUE(o.db->AddState(100, spec, false));
    EXPECT_EQ(o.fake->geometryReads[2], 1);

    // Kept for a state that is never loaded: released on request (and with the database).
    dropKeepingFor(100, 100);
    EXPECT_NE(o.db->FindGeometry(2), nullptr);
    o.db->ReleaseKeptGeometries();
    EXPECT_EQ(o.db->FindGeometry(2), nullptr);
    ASSERT_TRUE(o.db->AddState(100, spec, false));
    // After ReleaseKeptGeometries the geometry is read again, giving two reads of geometry 2.
    EXPECT_EQ(o.fake->geometryReads[2], 2);
    // This leaves a kept geometry in place when the fixture releases the database.
    o.db->KeepGeometriesFor(o.db->GetStates().FindById(100), 100);
}

TEST(WqDatabase, GeometryRequestCarriesIdsAndProgressRange)
{
    struct Case
    {
        bool withResult;
        WqIntPair range;
    };
    // Without results, the geometry read gets the whole range after 5 ([5, 100]); with a result it
    // gets [5, 50], and the results share the rest. Each case uses a fresh database so that the
    // geometry is read every time.
    for (const Case& c : {Case{false, WqIntPair(5, 100)}, Case{true, WqIntPair(5, 50)}}) {
        OpenedDatabase o;
        WqResultIDArray scalars;
        WqStateSpec spec;
        if (c.withResult)
            spec = scalarSpec(scalars);
        WqProgress progress;
        EXPECT_TRUE(o.db->AddState(11, spec, false, &progress));
        EXPECT_EQ(o.fake->geometryRange.first, c.range.first);
        EXPECT_EQ(o.fake->geometryRange.second, c.range.second);
        // The geometry request carries the geometry, state and model ids of the state being added.
        EXPECT_EQ(o.fake->lastGeometrySpec.m_geometryId, 1);
        EXPECT_EQ(o.fake->lastGeometrySpec.m_stateId, 11);
        EXPECT_EQ(o.fake->lastGeometrySpec.m_modelId, 1);
    }
}

TEST(WqDatabase, ResultRequestsShareTheRestOfTheProgressRange)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    scalars.Add(WqResultID(SCALAR_PLAIN, -1));
    scalars.Add(WqResultID(SCALAR_SECTIONED, 0));
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    WqProgress progress;
    EXPECT_TRUE(o.db->AddState(11, spec, false, &progress));  // geometry read: results in [50, 100]
    EXPECT_TRUE(o.db->AddState(12, spec, false, &progress));  // geometry shared: results in [5, 100]
    // For state 11, the two results split [50, 100] evenly. For state 12, the geometry is shared,
    // so the results split [5, 100] with an integer step of (100 - 5) / 2 = 47: [5, 52] and [52,
    // 99]. The last range therefore stops at 99.
    const std::vector<std::pair<int, int>> expected = {{50, 75}, {75, 100}, {5, 52}, {52, 99}};
    EXPECT_EQ(o.fake->resultRanges, expected);
    EXPECT_EQ(progress.GetRangeMin(), 0);  // every range restored
    EXPECT_EQ(progress.GetRangeMax(), 100);
}

TEST(WqDatabase, StateWithoutModelListUsesTheFirstGeometry)
{
    OpenedDatabase o;
    WqStateSpec spec;
    // An empty spec has no model list, so only the first geometry is read and geometry 2 is never
    // touched.
    EXPECT_TRUE(o.db->AddState(200, spec, false));
    EXPECT_EQ(o.fake->geometryReads[1], 1);
    EXPECT_EQ(o.fake->geometryReads.count(2), 0u);
    EXPECT_NE(modelOf(o.db, 200), nullptr);
}

TEST(WqDatabase, ModelsTheStateDoesNotListAreSkippedSilently)
{
    OpenedDatabase o;
    // Model 2 is made available and the metadata is refreshed before the state is added, so that
    // only the state's own model list limits what is loaded.
    o.fake->model2Available = true;
    EXPECT_TRUE(o.db->UpdateMetaData());
    WqIntArray models;
    models.Add(1);
    models.Add(2);
    WqStateSpec spec;
    spec.m_pModelIds = &models;
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(100, spec, false)); });
    WqDataState* state = o.db->GetStates().FindById(100);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetNumModels(), 1);
    EXPECT_EQ(out.find("ERROR"), std::string::npos);
    // State 12 lists both models: with model 2 available both are loaded.
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    EXPECT_EQ(o.db->GetStates().FindById(12)->GetNumModels(), 2);
    EXPECT_EQ(modelOf(o.db, 12, 2)->GetGeometry()->GetId(), 2);
}

TEST(WqDatabase, ResultOfOtherModelsIsNotRequested)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    // The scalar belongs to model 2, which the state does not load, so nothing is requested and no
    // error is logged.
    WqStateSpec spec = scalarSpec(scalars, SCALAR_MODEL_2);
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(12, spec, false)); });
    EXPECT_TRUE(o.fake->requests.empty());
    EXPECT_EQ(out.find("ERROR"), std::string::npos);
}

// A state whose description lists its results has only those (a time step without a field):
// the others are not asked for and get no values; a listed result that cannot be read still
// fails the state.
TEST(WqDatabase, ResultsAStateDoesNotListAreNotRequested)
{
    OpenedDatabase o;
    WqDataStateInfoINPArray& states = o.db->GetMetaData()->GetStateInfos();
    WqDataStateInfo* info = states[states.FindIndex(12)];
    ASSERT_NE(info, nullptr);
    WqIntArray none, vectors;
    vectors.Add(VECTOR);
    // An empty list, as opposed to no list, states that the state has no results of that kind, so
    // the matching entries of the spec are skipped without an error.
    info->SetScalarResultIds(&none);
    info->SetVectorResultIds(&vectors);
    info->SetResultIds(WqDataStateInfo::LIST_DISPLACEMENT, &none);
    info->SetResultIds(WqDataStateInfo::LIST_ELEMENT, &none);
    info->SetResultIds(WqDataStateInfo::LIST_VISIBILITY, &none);
    WqResultIDArray scalars, vectorIds, elements;
    scalars.Add(WqResultID(SCALAR_PLAIN, -1));
    vectorIds.Add(WqResultID(VECTOR, -1));
    elements.Add(WqResultID(ELEMENT, -1));
    WqIntArray displacements, visibility;
    displacements.Add(DISPLACEMENT);
    visibility.Add(VISIBILITY);
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    spec.m_pVectorResults = &vectorIds;
    spec.m_pElementResults = &elements;
    spec.m_pDisplacementResults = &displacements;
    spec.m_pVisibilityResults = &visibility;
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(12, spec, false)); });
    EXPECT_EQ(o.fake->requests, std::vector<std::string>{"vector 2"});
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    WqDataFEMModel* model = modelOf(o.db, 12);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetNumScalarResults(), 0);
    EXPECT_EQ(model->GetNumVectorResults(), 1);
    EXPECT_EQ(model->GetNumDisplacements(), 0);
    EXPECT_EQ(model->GetNumElementResults(), 0);
    EXPECT_EQ(model->GetNumVisibilityResults(), 0);

    // A listed result whose values cannot be read is a damaged state.
    OpenedDatabase damaged;
    WqDataStateInfoINPArray& infos = damaged.db->GetMetaData()->GetStateInfos();
    WqIntArray scalarIds;
    scalarIds.Add(SCALAR_PLAIN);
    // Here the state lists the plain scalar itself, so a read failure of that result fails
    // AddState and leaves no state.
    infos[infos.FindIndex(12)]->SetScalarResultIds(&scalarIds);
    damaged.fake->failScalar = true;
    WqResultIDArray asked;
    WqStateSpec scalarOnly = scalarSpec(asked);
    const std::string log = captureLog([&] { EXPECT_FALSE(damaged.db->AddState(12, scalarOnly, false)); });
    EXPECT_NE(log.find("ERROR: Error getting scalar result"), std::string::npos) << log;
    EXPECT_EQ(damaged.db->GetNumStates(), 0);
}

TEST(WqDatabase, ScalarWithLoadFlagOffIsNotRequested)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    // The scalar's description has its load flag off, so AddState succeeds without requesting it.
    WqStateSpec spec = scalarSpec(scalars, SCALAR_NOT_LOADED);
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    EXPECT_TRUE(o.fake->requests.empty());
}

TEST(WqDatabase, SectionChecks)
{
    struct Case
    {
        int resultId;
        int section;
        bool ok;
        const char* message;
    };
    // Section 2 exists by name but not for this result, section 7 is out of range, and section 1
    // is valid. A plain result accepts only -1.
    const Case cases[] = {
        {SCALAR_SECTIONED, 2, false, "Section \"Middle\" not available for result \"Stress\""},
        {SCALAR_SECTIONED, 7, false, "Illegal result section specified: 7"},
        {SCALAR_SECTIONED, 1, true, nullptr},
        {SCALAR_PLAIN, 0, false, "Section 0 specified for results with no section information: \"Pressure\""},
        {SCALAR_PLAIN, -1, true, nullptr},
    };
    for (const Case& c : cases) {
        OpenedDatabase o;
        WqResultIDArray scalars;
        WqStateSpec spec = scalarSpec(scalars, c.resultId, c.section);
        WqError error;
        bool ok = false;
        const std::string out = captureLog([&] { ok = o.db->AddState(12, spec, false, nullptr, &error); });
        EXPECT_EQ(ok, c.ok) << c.resultId << "/" << c.section;
        if (c.message) {
            EXPECT_NE(out.find(std::string("ERROR: ") + c.message), std::string::npos) << out;
            EXPECT_TRUE(o.fake->requests.empty());
            // The checks fail before any interface call is made, so the error holder is never
            // given a code.
            EXPECT_EQ(error.GetCode(), WQ_ERR_NOT_SET);  // no interface call, no code
        } else {
            EXPECT_EQ(o.fake->requests.size(), 1u);
        }
    }
}

TEST(WqDatabase, MissingDescriptionsFailWithTheirMessages)
{
    struct Case
    {
        int stateId;
        int kind;
        int resultId;
        const char* message;
    };
    // State 999 is not described, and state 300 has no geometry in the fake. Id 77 matches no
    // result of any kind; kind 0 reaches the transformation list through the switch's default
    // branch. Only the element message also names the state.
    const Case cases[] = {
        {999, WQ_RESTYPE_SCALAR, SCALAR_PLAIN, "No state found or specified"},
        {300, WQ_RESTYPE_SCALAR, SCALAR_PLAIN, "No geometry found or specified."},
        {12, WQ_RESTYPE_SCALAR, 77, "Could not find meta data for scalar result with ID: 77"},
        {12, WQ_RESTYPE_VECTOR, 77, "Could not find meta data for vector result with ID: 77"},
        {12, WQ_RESTYPE_TENSOR, 77, "Could not find meta data for tensor result with ID: 77"},
        {12, WQ_RESTYPE_DISPLACEMENT, 77, "Could not find meta data for displacement result with ID: 77"},
        {12, 0, 77, "Could not find meta data for transformation result with ID: 77"},
        {12, WQ_RESTYPE_VISIBILITY, 77, "Could not find meta data for visibility result with ID: 77"},
        {12, WQ_RESTYPE_ELEMENT, 77, "Could not find meta data for element result with ID: 77 in state ID: 12"},
    };
    for (const Case& c : cases) {
        OpenedDatabase o;
        WqResultIDArray pairs;
        WqIntArray ids;
        pairs.Add(WqResultID(c.resultId, -1));
        ids.Add(c.resultId);
        WqStateSpec spec;
        switch (c.kind) {
        case WQ_RESTYPE_SCALAR: spec.m_pScalarResults = &pairs; break;
        case WQ_RESTYPE_VECTOR: spec.m_pVectorResults = &pairs; break;
        case WQ_RESTYPE_TENSOR: spec.m_pTensorResults = &pairs; break;
        case WQ_RESTYPE_ELEMENT: spec.m_pElementResults = &pairs; break;
        case WQ_RESTYPE_DISPLACEMENT: spec.m_pDisplacementResults = &ids; break;
        case WQ_RESTYPE_VISIBILITY: spec.m_pVisibilityResults = &ids; break;
        default: spec.m_pTransformations = &ids; break;
        }
        bool ok = true;
        const std::string out = captureLog([&] { ok = o.db->AddState(c.stateId, spec, false); });
        EXPECT_FALSE(ok) << c.message;
        EXPECT_NE(out.find(std::string("ERROR: ") + c.message), std::string::npos) << out;
        // No half-added state stays behind.
        EXPECT_EQ(o.db->GetNumStates(), 0) << c.message;
    }
}

TEST(WqDatabase, InterfaceFailuresLeaveNoHalfAddedState)
{
    {
        OpenedDatabase o;
        // When the geometry read fails, no state is added and no geometry is left cached for later
        // states.
        o.fake->failGeometry = true;
        WqResultIDArray scalars;
        WqStateSpec spec = scalarSpec(scalars);
        WqError error;
        const std::string out = captureLog([&] { EXPECT_FALSE(o.db->AddState(12, spec, false, nullptr, &error)); });
        EXPECT_NE(out.find("ERROR: Error getting geometry from interface"), std::string::npos);
        EXPECT_EQ(error.GetCode(), WQ_ERR_READ);
        EXPECT_EQ(o.db->GetNumStates(), 0);
        EXPECT_EQ(o.db->FindGeometry(1), nullptr);
    }
    {
        OpenedDatabase o;
        WqResultIDArray scalars;
        WqStateSpec spec = scalarSpec(scalars);
        o.fake->failScalar = true;
        WqError error;
        const std::string out = captureLog([&] { EXPECT_FALSE(o.db->AddState(12, spec, false, nullptr, &error)); });
        EXPECT_NE(out.find("ERROR: Error getting scalar result"), std::string::npos);
        EXPECT_EQ(error.GetCode(), WQ_ERR_READ);
        EXPECT_EQ(o.db->GetNumStates(), 0);
        // The next attempt starts from scratch and succeeds.
        o.fake->failScalar = false;
        EXPECT_TRUE(o.db->AddState(12, spec, false));
        EXPECT_EQ(modelOf(o.db, 12)->GetNumScalarResults(), 1);
    }
}

TEST(WqDatabase, UndefinedDisplacementsAreNotStored)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec first = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(12, first, false));
    // State 12 is already loaded, so this call adds a displacement to an existing state rather
    // than creating one.
    o.fake->undefinedDisplacement = true;
    WqIntArray displacements;
    displacements.Add(DISPLACEMENT);
    WqStateSpec spec;
    spec.m_pDisplacementResults = &displacements;
    const int liveBefore = liveParts();
    const std::string out = captureLog([&] { EXPECT_FALSE(o.db->AddState(12, spec, false)); });
    EXPECT_NE(out.find("ERROR: Undefined displacement results are not allowed."), std::string::npos);
    EXPECT_EQ(o.fake->requests.back(), "displacement 4/-1");  // it was read, then refused
    WqDataFEMModel* model = modelOf(o.db, 12);
    ASSERT_NE(model, nullptr);  // the state loaded before stays complete
    EXPECT_EQ(model->GetNumDisplacements(), 0);
    EXPECT_EQ(model->GetNumScalarResults(), 1);
    EXPECT_EQ(liveParts(), liveBefore);  // the refused result is released
}

TEST(WqDatabase, EmptyModelListCreatesTheStateOnly)
{
    OpenedDatabase o;
    WqIntArray noModels;
    WqStateSpec spec;
    // An empty model list, unlike a missing one, creates the state with no models and reads no
    // geometry.
    spec.m_pModelIds = &noModels;
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    ASSERT_EQ(o.db->GetNumStates(), 1);
    EXPECT_EQ(o.db->GetState(0)->GetId(), 12);
    EXPECT_EQ(o.db->GetState(0)->GetNumModels(), 0);
    EXPECT_EQ(o.db->GetState(0)->GetDatabase(), o.db);
    EXPECT_EQ(o.fake->totalGeometryReads(), 0);
}

TEST(WqDatabase, AddStatesStopsAtTheFirstFailure)
{
    OpenedDatabase o;
    WqIntArray ids;
    ids.Add(10);
    ids.Add(999);
    ids.Add(12);
    WqStateSpec spec;
    // State 10 is added, 999 fails, and 12 is never tried; the state already added is kept rather
    // than removed.
    const std::string out = captureLog([&] { EXPECT_FALSE(o.db->AddStates(ids, spec, false)); });
    EXPECT_NE(out.find("ERROR: No state found or specified"), std::string::npos);
    ASSERT_EQ(o.db->GetNumStates(), 1);
    EXPECT_EQ(o.db->GetState(0)->GetId(), 10);
    WqIntArray none;
    // An empty id list succeeds and does nothing.
    EXPECT_TRUE(o.db->AddStates(none, spec, false));
}

TEST(WqDatabase, StatesLoadedInOrderFindTheirDescriptionByCursor)
{
    // With 20 states, ids 10 to 29 are described, and all of them share geometry 1, which is read
    // once.
    OpenedDatabase o(20);
    WqStateSpec spec;
    for (int id = 10; id < 30; ++id)
        EXPECT_TRUE(o.db->AddState(id, spec, false));
    EXPECT_EQ(o.db->GetNumStates(), 20);
    EXPECT_EQ(o.fake->geometryReads[1], 1);
    // Going back works as well.
    EXPECT_TRUE(o.db->AddState(10, spec, false));
    EXPECT_EQ(o.db->GetNumStates(), 20);
}

TEST(WqDatabase, StateListAddAndRemoveById)
{
    OpenedDatabase o;
    WqDataStateIPArray& states = o.db->GetStates();
    WqDataState* a = new WqDataState;
    a->SetId(1);
    WqDataState* b = new WqDataState;
    b->SetId(2);
    // Add returns the new index and points the state back at the database; a reference count of 1
    // afterwards means the list holds the only reference.
    EXPECT_EQ(states.Add(a), 0);
    EXPECT_EQ(states.Add(b), 1);
    EXPECT_EQ(a->GetDatabase(), o.db);
    EXPECT_EQ(WqRefCountClass::GetRefCount(a), 1);
    // The extra reference keeps b alive through its removal, so the count can be checked after the
    // list releases it.
    b->AddRef();
    EXPECT_TRUE(states.RemoveById(1));
    // A second removal of the same id finds nothing and returns false.
    EXPECT_FALSE(states.RemoveById(1));
    ASSERT_EQ(states.GetCount(), 1);
    EXPECT_EQ(states[0], b);
    EXPECT_TRUE(states.RemoveById(2));
    EXPECT_EQ(WqRefCountClass::GetRefCount(b), 1);
    b->Release();
}

TEST(WqDatabase, StateListFindsTheFirstStateOfAnIdAfterEveryChange)
{
    OpenedDatabase o;
    WqDataStateIPArray& states = o.db->GetStates();
    // Id 6 appears twice, at positions 1 and 3, so lookups must return the first occurrence.
    const int ids[] = {5, 6, 7, 6, 8};
    for (int id : ids) {
        WqDataState* s = new WqDataState;
        s->SetId(id);
        states.Add(s);
    }
    EXPECT_EQ(states.FindIndexById(6), 1);
    EXPECT_EQ(states.FindIndexById(9), -1);
    EXPECT_TRUE(states.RemoveAt(0));  // positions move down
    EXPECT_EQ(states.FindIndexById(6), 0);
    EXPECT_EQ(states.FindIndexById(8), 3);
    EXPECT_TRUE(states.RemoveById(6));  // the first of the two
    EXPECT_EQ(states.FindIndexById(6), 1);
    EXPECT_TRUE(states.RemoveAt(states.GetCount() - 1));  // the last one: 8
    EXPECT_EQ(states.FindIndexById(8), -1);
    EXPECT_EQ(states.FindIndexById(7), 0);
    // The id is changed on the element directly. The lookup of 70 is checked only after
    // IdsChanged(), which a caller needs to invoke after such a change.
    states[0]->SetId(70);
    states.IdsChanged();
    EXPECT_EQ(states.FindIndexById(70), 0);
    EXPECT_EQ(states.FindIndexById(7), -1);
    // Deleting from position 0 empties the list, so no id is found afterwards.
    states.DeleteItemsFrom(0);
    EXPECT_EQ(states.FindIndexById(6), -1);
}

// Loading and removing 50 states one after the other keeps at most one state's results alive;
// the geometry is read once while a loaded state still holds it.
TEST(WqDatabase, LoadingAndRemovingStatesKeepsMemoryBounded)
{
    OpenedDatabase o(50);
    WqResultIDArray scalars, vectors;
    scalars.Add(WqResultID(SCALAR_PLAIN, -1));
    vectors.Add(WqResultID(VECTOR, -1));
    WqIntArray displacements;
    displacements.Add(DISPLACEMENT);
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    spec.m_pVectorResults = &vectors;
    spec.m_pDisplacementResults = &displacements;
    // The baseline is taken after Open, so only the parts created for states are counted.
    const int baseline = liveParts();
    int perState = -1;
    for (int i = 0; i < 50; ++i) {
        const int id = 10 + i;
        ASSERT_TRUE(o.db->AddState(id, spec, false)) << id;
        if (i > 0) {
            // The previous state has been exported: it goes, with its results.
            EXPECT_TRUE(o.db->GetStates().RemoveById(id - 1));
        }
        const int live = liveParts() - baseline;
        if (perState < 0)
            perState = live;
        EXPECT_EQ(live, perState) << "after state " << id;
        EXPECT_EQ(o.db->GetNumStates(), 1);
    }
    // Three live parts per state, matching the three results asked for in the spec.
    EXPECT_EQ(perState, 3);
    EXPECT_EQ(o.fake->geometryReads[1], 1);
    EXPECT_TRUE(o.db->GetStates().RemoveById(59));
    // Removing the last state brings the count back to the baseline, so nothing outlives the
    // states.
    EXPECT_EQ(liveParts(), baseline);
}

TEST(WqDatabase, DeleteUnreferencedItemsDropsStatesHeldOnlyByTheDatabase)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(10, spec, false));
    EXPECT_TRUE(o.db->AddState(11, spec, false));
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    WqDataState* held = o.db->GetStates().FindById(11);
    // State 11 gets an outside reference; the other two are held only by the database.
    held->AddRef();
    const int before = liveParts();
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->DeleteUnreferencedItems()); });
    // States 12 and 10 are deleted outright; state 11 stays, but its one result is dropped. The
    // log reports the higher index first.
    EXPECT_NE(out.find("State 2, ID: 12  deleted"), std::string::npos) << out;
    EXPECT_NE(out.find("State 0, ID: 10  deleted"), std::string::npos);
    EXPECT_NE(out.find("State 1, ID 11:  1 results deleted"), std::string::npos);
    ASSERT_EQ(o.db->GetNumStates(), 1);
    EXPECT_EQ(o.db->GetState(0), held);
    // Three parts fewer: the results of states 10 and 12, plus the scalar of the held state.
    EXPECT_EQ(liveParts(), before - 3);  // two states' results and the held state's scalar
    held->Release();
    // Once the outside reference is gone, state 11 is also deleted.
    EXPECT_TRUE(o.db->DeleteUnreferencedItems());
    EXPECT_EQ(o.db->GetNumStates(), 0);
}

TEST(WqDatabase, ReloadKeepsStatesFoundByNameWhenNothingChanged)
{
    OpenedDatabase o;
    WqResultIDArray scalars;
    WqStateSpec spec = scalarSpec(scalars);
    EXPECT_TRUE(o.db->AddState(10, spec, false));
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    WqDataState* s10 = o.db->GetStates().FindById(10);
    // After the shift, the fake reports each state under its old name with its id plus 1000, so
    // the reload must match states by name.
    o.fake->stateIdShift = 1000;  // same names, new ids
    EXPECT_TRUE(o.db->Reload());
    ASSERT_EQ(o.db->GetNumStates(), 2);
    // The same state object survives the reload and carries its new id (10 becomes 1010).
    EXPECT_EQ(o.db->GetState(0), s10);
    EXPECT_EQ(o.db->GetState(0)->GetId(), 1010);
    EXPECT_EQ(o.db->GetState(1)->GetId(), 1012);
    EXPECT_EQ(o.fake->opens, 2);
    // The kept states are found under their new ids.
    EXPECT_TRUE(o.db->AddState(1012, spec, false));
    EXPECT_EQ(o.db->GetNumStates(), 2);
    EXPECT_EQ(o.fake->requests.size(), 2u);
}

TEST(WqDatabase, ReloadDropsStatesWhenTheStructureChanged)
{
    struct Case
    {
        const char* what;
        void (*change)(FakeInterface&);
    };
    // Either change, an extra set or a different part id in geometry 1, makes the reload drop
    // every loaded state. Reload itself still returns true.
    const Case cases[] = {
        {"set list", [](FakeInterface& f) { f.extraSet = true; }},
        {"part ids", [](FakeInterface& f) { f.partIdOfGeometry1 = 12; }},
    };
    for (const Case& c : cases) {
        OpenedDatabase o;
        WqResultIDArray scalars;
        WqStateSpec spec = scalarSpec(scalars);
        EXPECT_TRUE(o.db->AddState(10, spec, false));
        c.change(*o.fake);
        EXPECT_TRUE(o.db->Reload()) << c.what;
        EXPECT_EQ(o.db->GetNumStates(), 0) << c.what;
    }
}

TEST(WqDatabase, FailedReloadDropsStatesAndMetaData)
{
    OpenedDatabase o;
    WqStateSpec spec;
    EXPECT_TRUE(o.db->AddState(10, spec, false));
    o.fake->failOpen = true;
    // A failed reload returns false and clears both the loaded states and the state descriptions.
    const std::string out = captureLog([&] { EXPECT_FALSE(o.db->Reload()); });
    EXPECT_NE(out.find("ERROR: Error reloading database, file not found."), std::string::npos);
    EXPECT_EQ(o.db->GetNumStates(), 0);
    EXPECT_EQ(o.db->GetMetaData()->GetStateInfos().GetCount(), 0);
    o.fake->failOpen = false;
    EXPECT_TRUE(o.db->Open());  // it can be opened again
}

TEST(WqDatabase, DisplacementScaleFactors)
{
    {
        OpenedDatabase o;
        // 1.00000001 rounds to exactly 1.0f as a float, so no scale record is created.
        o.fake->displacementScale = 1.00000001f;
        EXPECT_TRUE(o.db->UpdateMetaData());
        EXPECT_EQ(o.db->GetDisplacementScaleIds().GetCount(), 0);
    }
    {
        OpenedDatabase o;
        WqIntArray displacements;
        displacements.Add(DISPLACEMENT_SCALED);
        WqStateSpec spec;
        spec.m_pDisplacementResults = &displacements;
        EXPECT_TRUE(o.db->AddState(12, spec, false));
        WqDataPartDisplacements* part = modelOf(o.db, 12)->GetDisplacements(0)->GetPart(0);
        // Before any factor is reported, the loaded part has a scale of 1.
        EXPECT_DOUBLE_EQ(part->GetScaleFactor(), 1.0);
        o.fake->displacementScale = 2.0f;
        EXPECT_TRUE(o.db->UpdateMetaData());
        ASSERT_EQ(o.db->GetDisplacementScaleIds().GetCount(), 1);
        EXPECT_EQ(o.db->GetDisplacementScaleIds()[0], DISPLACEMENT_SCALED);
        EXPECT_DOUBLE_EQ(o.db->GetDisplacementScaleFactors()[0], 2.0);
        // UpdateMetaData applies the new factor to parts that are already loaded, not only to
        // states loaded later.
        EXPECT_DOUBLE_EQ(part->GetScaleFactor(), 2.0);  // applied to the loaded state
        // A state loaded afterwards gets the factor as well.
        EXPECT_TRUE(o.db->AddState(13, spec, false));
        EXPECT_DOUBLE_EQ(modelOf(o.db, 13)->GetDisplacements(0)->GetPart(0)->GetScaleFactor(), 2.0);
        // Replaced, not appended; a later factor of 1 keeps the record.
        o.fake->displacementScale = 3.0f;
        EXPECT_TRUE(o.db->UpdateMetaData());
        o.fake->displacementScale = 1.0f;
        EXPECT_TRUE(o.db->UpdateMetaData());
        ASSERT_EQ(o.db->GetDisplacementScaleIds().GetCount(), 1);
        // The factor of 3 stays recorded, because the later factor of 1 does not overwrite the
        // existing record.
        EXPECT_DOUBLE_EQ(o.db->GetDisplacementScaleFactors()[0], 3.0);
    }
}

TEST(WqDatabase, AddSets)
{
    OpenedDatabase o;
    WqStateSpec spec;
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    EXPECT_TRUE(o.db->AddState(100, spec, false));
    WqIntArray ids;
    ids.Add(SET_A);
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddSets(ids)); });
    EXPECT_NE(out.find("Set loaded from current interface. ID: 30"), std::string::npos);
    // Geometries 1 and 2 are in use by states 12 and 100, and the set read receives each of them
    // once.
    EXPECT_EQ(o.fake->lastSetGeometryCount, 2);  // geometries 1 and 2, each once
    ASSERT_EQ(o.db->GetDataSetManager()->GetNumSets(), 1);
    EXPECT_NE(o.db->GetDataSetManager()->FindSet(SET_A), nullptr);

    // -1 and an already loaded id: nothing happens.
    WqIntArray again;
    again.Add(-1);
    again.Add(SET_A);
    EXPECT_TRUE(o.db->AddSets(again));
    // Still one set read: -1 and the loaded SET_A are both skipped.
    EXPECT_EQ(o.fake->setReads, 1);

    WqIntArray bad;
    bad.Add(SET_B);
    bad.Add(42);
    o.fake->failSetB = true;
    WqError error;
    // A set that the interface cannot read fails AddSets and maps to WQ_ERR_NOT_FOUND.
    const std::string failed = captureLog([&] { EXPECT_FALSE(o.db->AddSets(bad, &error)); });
    EXPECT_NE(failed.find("ERROR: Error reading set. ID: 31."), std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_NOT_FOUND);
    o.fake->failSetB = false;
    // SET_B now loads, and 42 then fails as illegal; the call returns false without removing
    // SET_B.
    const std::string illegal = captureLog([&] { EXPECT_FALSE(o.db->AddSets(bad)); });
    EXPECT_NE(illegal.find("ERROR: Illegal set ID specified"), std::string::npos);
    EXPECT_NE(o.db->GetDataSetManager()->FindSet(SET_B), nullptr);  // added before the bad id
}

TEST(WqDatabase, SetsAskedWithAStateAreLoadedAndTheirFailureDoesNotFailTheState)
{
    OpenedDatabase o;
    o.fake->failSetB = true;
    WqIntArray sets;
    sets.Add(SET_A);
    sets.Add(SET_B);
    WqStateSpec spec;
    spec.m_pSets = &sets;
    // A set failure during AddState does not fail the state: SET_A is loaded and SET_B is missing.
    const std::string out = captureLog([&] { EXPECT_TRUE(o.db->AddState(12, spec, false)); });
    EXPECT_NE(out.find("Adding new sets"), std::string::npos);
    EXPECT_NE(o.db->GetDataSetManager()->FindSet(SET_A), nullptr);
    EXPECT_EQ(o.db->GetDataSetManager()->FindSet(SET_B), nullptr);
}

TEST(WqDatabase, ClearMetaDataDropsEverything)
{
    OpenedDatabase o;
    WqIntArray sets;
    sets.Add(SET_A);
    WqStateSpec spec;
    spec.m_pSets = &sets;
    EXPECT_TRUE(o.db->AddState(12, spec, false));
    // ClearMetaData removes loaded states, state descriptions and loaded sets together.
    EXPECT_TRUE(o.db->ClearMetaData());
    EXPECT_EQ(o.db->GetNumStates(), 0);
    EXPECT_EQ(o.db->GetMetaData()->GetStateInfos().GetCount(), 0);
    EXPECT_EQ(o.db->GetDataSetManager()->GetNumSets(), 0);
}

TEST(WqDatabase, StateFindsItsDescription)
{
    OpenedDatabase o;
    WqStateSpec spec;
    EXPECT_TRUE(o.db->AddState(11, spec, false));
    // GetStateInfo finds the description of a loaded state; for state 11 the fake names it "Step
    // 2".
    const WqDataStateInfo* info = o.db->GetStateInfo(o.db->GetState(0));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->GetName() == WqString(L"Step 2"));
}

} // namespace wq_o_database_test
