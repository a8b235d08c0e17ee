/*
 * Tests the data source against a fake database through TestDataSource. Loading a state builds the
 * public model: its states, geometries, parts and result groups. Repeated updates must keep the
 * same public objects as long as the database keeps the same objects underneath. Database failures
 * are mapped to error codes and leave no state behind. Further tests build model objects on their
 * own to check their ids, their limits and how they follow replaced or moved database objects.
 */
#include "UgTestSupport.h"

#include "MorUnstructGrid/model/DataElementSet_p.h"
#include "MorUnstructGrid/model/DataGeometry_p.h"
#include "MorUnstructGrid/model/DataResultGroup_p.h"
#include "MorUnstructGrid/model/DataResult_p.h"
#include "MorUnstructGrid/DataSource_p.h"
#include "MorUnstructGrid/model/DataState_p.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace data_source_test {

using namespace mor::ug;
using namespace ugtest;

namespace {

// The vector, tensor and displacement lists default to empty, so specOf({...}) asks for scalars
// only.
DataStateSpec specOf(std::vector<int> scalars, std::vector<int> vectors = {}, std::vector<int> tensors = {},
                     std::vector<int> displacements = {})
{
    DataStateSpec spec;
    spec.setScalarResultIds(scalars);
    spec.setVectorResultIds(vectors);
    spec.setSymmetricTensorResultIds(tensors);
    spec.setDisplacementResultIds(displacements);
    return spec;
}

// Opens the fake input and only expects success, so a failed open does not stop the test at this
// point.
mor::PtrRef<TestDataSource> opened()
{
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    EXPECT_TRUE(ds->open("input.fake", nullptr));
    return ds;
}

} // namespace

TEST(UgDataSource, LoadStateBuildsTheModel)
{
    auto ds = opened();
    ASSERT_NE(ds->directory(), nullptr);
    EXPECT_EQ(ds->stateCount(), 0u);
    Error error;
    ASSERT_TRUE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE, SCALAR_TEMPERATURE}, {VECTOR_VELOCITY}, {TENSOR_STRESS},
                                              {DISPLACEMENT}),
                              &error));
    EXPECT_EQ(error.code(), ERR_NONE);
    // The public ids went to the database with their first section.
    EXPECT_EQ(ds->fake->requests[0], "scalar 1/3");
    ASSERT_EQ(ds->stateCount(), 1u);
    DataState* state = ds->state(0);
    EXPECT_EQ(state->id(), STATE_A);
    ASSERT_EQ(state->geometryCount(), 1u);
    DataGeometry* geometry = state->geometry(0);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->id(), GEOMETRY); // the database's own geometry now
    ASSERT_EQ(geometry->partCount(), 1u);
    DataPart* part = geometry->part(0);
    EXPECT_EQ(part->id(), PART);
    ASSERT_NE(part->nodes(), nullptr);
    // The fake geometry's single part has 8 nodes with ids and 1 element without ids.
    EXPECT_EQ(part->nodes()->nodeCount(), 8);
    EXPECT_TRUE(part->nodes()->hasNodeIds());
    ASSERT_NE(part->elements(), nullptr);
    EXPECT_EQ(part->elements()->elementCount(), 1);
    EXPECT_FALSE(part->elements()->hasElementIds());

    DataResultGroup* group = state->resultGroup(geometry);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->scalarResultCount(), 2u);
    EXPECT_EQ(group->scalarResult(0)->id(), SCALAR_PRESSURE);
    EXPECT_EQ(group->scalarResult(0)->mapping(), MAPPING_NODE);
    // The second scalar was requested with element mapping, unlike the first, which is
    // node-mapped.
    EXPECT_EQ(group->scalarResult(1)->mapping(), MAPPING_ELEMENT);
    ASSERT_EQ(group->scalarResult(0)->partCount(), 1u);
    ASSERT_EQ(group->vectorResultCount(), 1u);
    ASSERT_EQ(group->symmetricTensorResultCount(), 1u);
    EXPECT_EQ(group->symmetricTensorResult(0)->mapping(), MAPPING_ELEMENT);
    EXPECT_EQ(group->symmetricTensorResult(0)->part(0)->tensorCount(), 1u);
    ASSERT_EQ(group->displacementResultCount(), 1u);
    EXPECT_EQ(group->displacementResult(0)->id(), DISPLACEMENT);
    // The spec asked for neither transformation nor visibility, so the group has neither.
    EXPECT_EQ(group->transformationResult(), nullptr);
    EXPECT_EQ(group->visibilityResult(), nullptr);
}

TEST(UgDataSource, StatesShareGeometryAndUpdatesKeepObjects)
{
    auto ds = opened();
    ASSERT_TRUE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE}), nullptr));
    ASSERT_TRUE(ds->loadState(STATE_B, specOf({SCALAR_PRESSURE}), nullptr));
    ASSERT_EQ(ds->stateCount(), 2u);
    // Two states, but the geometry was read once and is shared by both states, as the pointer
    // check below confirms.
    EXPECT_EQ(ds->fake->geometryReads, 1);
    DataState* a = ds->state(0);
    DataState* b = ds->state(1);
    EXPECT_EQ(a->id(), STATE_A);
    EXPECT_EQ(b->id(), STATE_B);
    DataGeometry* g = a->geometry(0);
    EXPECT_EQ(b->geometry(0), g);
    DataPart* part = g->part(0);
    DataNodes* nodes = part->nodes();
    DataResultGroup* groupA = a->resultGroup(g);
    DataResultScalar* scalarA = groupA->scalarResult(0);
    DataPartScalar* partA = scalarA->part(0);
    // Each state has its own pressure values, so its own result object.
    EXPECT_NE(b->resultGroup(g)->scalarResult(0), scalarA);

    // Updating again changes nothing.
    ds->priv()->update();
    ds->priv()->update();
    ASSERT_EQ(ds->stateCount(), 2u);
    // The checks compare pointers, so any object rebuilt by update would fail them, even with
    // equal content.
    EXPECT_EQ(ds->state(0), a);
    EXPECT_EQ(ds->state(1), b);
    EXPECT_EQ(a->geometry(0), g);
    EXPECT_EQ(g->part(0), part);
    EXPECT_EQ(part->nodes(), nodes);
    EXPECT_EQ(a->resultGroup(g), groupA);
    EXPECT_EQ(groupA->scalarResult(0), scalarA);
    EXPECT_EQ(scalarA->part(0), partA);

    // Loading a state again keeps its object when the database keeps its state.
    ASSERT_TRUE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE}), nullptr));
    EXPECT_EQ(ds->state(0), a);
}

TEST(UgDataSource, DatabaseRefusalMapsTheCodeAndAddsNothing)
{
    LogScope log(gzn::Logger::LEVEL_ERROR);
    auto ds = opened();
    // The fake refuses the scalar request. The load must fail with the read error, leave the state
    // count at 0 and log the database's error code.
    ds->fake->failScalar = true;
    Error error;
    const std::string out =
        captureLog([&] { EXPECT_FALSE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE}), &error)); });
    EXPECT_EQ(error.code(), ERR_FILE_READ);
    EXPECT_EQ(ds->stateCount(), 0u);
    EXPECT_NE(out.find("Error adding state from built-in interface. UnstructErrorCode: 6"), std::string::npos) << out;
    // A null error pointer: still false, nothing stored anywhere.
    EXPECT_FALSE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE}), nullptr));
}

TEST(UgDataSource, OpenFailureMapsTheCode)
{
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    // A refused open maps to the file-type error and keeps no database.
    ds->failOpen = true;
    Error error;
    EXPECT_FALSE(ds->open("x.fake", &error));
    EXPECT_EQ(error.code(), ERR_FILE_TYPE);
    EXPECT_EQ(ds->wqDatabase(), nullptr);
}

TEST(UgDataSource, EmptySpecLoadsTheStateAndInfoLineFollowsLevel)
{
    auto ds = opened();
    {
        LogScope log(gzn::Logger::LEVEL_WARNING);
        // At warning level the info line about custom result dependencies is not written. With an
        // empty spec no request reaches the fake database.
        const std::string out = captureLog([&] { EXPECT_TRUE(ds->loadState(STATE_C, DataStateSpec(), nullptr)); });
        EXPECT_EQ(out.find("Loading custom result base dependencies"), std::string::npos) << out;
    }
    EXPECT_EQ(ds->stateCount(), 1u);
    EXPECT_TRUE(ds->fake->requests.empty());
    LogScope log(gzn::Logger::LEVEL_INFO);
    const std::string out = captureLog([&] { EXPECT_TRUE(ds->loadState(STATE_B, DataStateSpec(), nullptr)); });
    EXPECT_NE(out.find("Loading custom result base dependencies for state 2"), std::string::npos) << out;
    // States follow the database's order of loading.
    EXPECT_EQ(ds->state(0)->id(), STATE_C);
    EXPECT_EQ(ds->state(1)->id(), STATE_B);
}

// stateIndex gives the position in load order, and UNDEFINED_SIZE_T for an id that is not loaded.
// Removing drops the state from both the public list and the database. A second remove of the same
// id returns false and changes nothing.
TEST(UgDataSource, RemoveStateDropsPublicAndDatabaseState)
{
    auto ds = opened();
    ASSERT_TRUE(ds->loadState(STATE_A, DataStateSpec(), nullptr));
    ASSERT_TRUE(ds->loadState(STATE_B, DataStateSpec(), nullptr));
    EXPECT_EQ(ds->priv()->stateIndex(STATE_B), 1u);
    EXPECT_EQ(ds->priv()->stateIndex(STATE_C), mor::UNDEFINED_SIZE_T);
    EXPECT_TRUE(ds->removeState(STATE_A));
    ASSERT_EQ(ds->stateCount(), 1u);
    EXPECT_EQ(ds->state(0)->id(), STATE_B);
    EXPECT_EQ(ds->wqDatabase()->GetNumStates(), 1);
    EXPECT_FALSE(ds->removeState(STATE_A));
    EXPECT_EQ(ds->stateCount(), 1u);
    EXPECT_EQ(ds->wqDatabase()->GetNumStates(), 1);
}

TEST(UgDataSource, UnknownResultIdFailsItsCheckBeforeLoading)
{
    auto ds = opened();
    // With the throwing action a failed check becomes std::logic_error. The empty request list
    // then shows that the check ran before anything reached the database.
    AssertAction throwing(gzn::THROW);
    EXPECT_THROW(ds->loadState(STATE_A, specOf({42}), nullptr), std::logic_error);
    EXPECT_TRUE(ds->fake->requests.empty());
    EXPECT_EQ(ds->stateCount(), 0u);
}

TEST(UgDataSource, DatabaseStateReplacedGetsANewDataState)
{
    auto ds = opened();
    ASSERT_TRUE(ds->loadState(STATE_A, DataStateSpec(), nullptr));
    // Holding a reference keeps the old object alive. The inequality below then cannot be passed
    // or failed by chance through a freed address being reused.
    mor::PtrRef<DataState> before(ds->state(0));
    WqDatabase* db = ds->wqDatabase();
    // The database drops its state and loads it afresh.
    ASSERT_TRUE(db->GetStates().RemoveById(STATE_A));
    // Once the database has dropped its state, update drops the matching public state. The later
    // load then builds a new one.
    ds->priv()->update();
    EXPECT_EQ(ds->stateCount(), 0u);
    ASSERT_TRUE(ds->loadState(STATE_A, DataStateSpec(), nullptr));
    EXPECT_NE(ds->state(0), before.get());
}

// ---------------------------------------------------------------------------------------
// Model objects built empty

TEST(UgModel, GeometryIdsCountFrom800000)
{
    // Geometry ids come from a process-wide counter, so earlier tests may already have used some
    // of them. The check is relative: two new geometries take the next two ids.
    const int next = peekNextModelGeometryId();
    EXPECT_GE(next, 800000);
    mor::PtrRef<DataGeometry> g1(new DataGeometry);
    mor::PtrRef<DataGeometry> g2(new DataGeometry);
    EXPECT_EQ(g1->id(), next);
    EXPECT_EQ(g2->id(), next + 1);
    EXPECT_EQ(g1->partCount(), 0u);
}

TEST(UgModel, FreshStateHasEmptyModelsAndChecksIndices)
{
    // State id 4 with 3 models: each empty database model takes its index as its id, as model 2
    // shows. None has a geometry yet, so geometry(1) is null. Index 3 is past the end, and a null
    // geometry has no result group, so both fail their checks.
    mor::PtrRef<DataState> state(new DataState(4, 3));
    EXPECT_EQ(state->id(), 4);
    ASSERT_EQ(state->geometryCount(), 3u);
    EXPECT_EQ(state->priv()->wqState()->GetModelAt(2)->GetId(), 2);
    EXPECT_EQ(state->geometry(1), nullptr);
    AssertAction throwing(gzn::THROW);
    EXPECT_THROW(state->geometry(3), std::logic_error);
    EXPECT_THROW(state->resultGroup(nullptr), std::logic_error);
    mor::PtrRef<DataState> none(new DataState(5, 0));
    EXPECT_EQ(none->geometryCount(), 0u);
}

TEST(UgModel, ElementsLimitUserProperties)
{
    // With the continue action, the failed check only logs. Construction goes on, and the user
    // property count is capped at 3.
    AssertAction go(gzn::CONTINUE);
    LogScope log(gzn::Logger::LEVEL_ERROR);
    mor::PtrRef<DataElements> five;
    const std::string out = captureLog([&] { five = new DataElements(false, 5); });
    EXPECT_NE(out.find("userPropertyCount <= 3"), std::string::npos) << out;
    EXPECT_NE(out.find("Maximum number of user properties is 3"), std::string::npos) << out;
    EXPECT_EQ(five->userPropertyCount(), 3);
    EXPECT_FALSE(five->hasElementIds());
    mor::PtrRef<DataElements> ids(new DataElements(true, 0));
    EXPECT_TRUE(ids->hasElementIds());
    EXPECT_EQ(ids->userPropertyCount(), 0);
    mor::PtrRef<DataNodes> nodes(new DataNodes(true));
    EXPECT_TRUE(nodes->hasNodeIds());
    EXPECT_EQ(nodes->nodeCount(), 0);
}

TEST(UgModel, ResultPartsFollowTheDatabaseResult)
{
    mor::PtrRef<DataResultScalar> scalar(new DataResultScalar(3, MAPPING_ELEMENT));
    EXPECT_EQ(scalar->id(), 3);
    WqDataScalarResult* db = scalar->priv()->wqResult();
    // Makes three empty part slots. updateParts mirrors them, giving a null public part for each
    // empty slot.
    db->RemovePartsFrom(3); // three empty slots
    auto* first = new WqDataPartScalarResult;
    auto* third = new WqDataPartScalarResult;
    db->SetPart(0, first);
    db->SetPart(2, third);
    scalar->priv()->updateParts();
    ASSERT_EQ(scalar->partCount(), 3u);
    EXPECT_EQ(scalar->part(1), nullptr);
    DataPartScalar* p0 = scalar->part(0);
    DataPartScalar* p2 = scalar->part(2);
    scalar->priv()->updateParts();
    EXPECT_EQ(scalar->part(0), p0);
    // A part result that moves keeps its part object.
    third->AddRef();
    db->SetPart(2, nullptr);
    db->SetPart(1, third);
    third->Release();
    scalar->priv()->updateParts();
    EXPECT_EQ(scalar->part(1), p2);
    EXPECT_EQ(scalar->part(2), nullptr);
}

TEST(UgModel, TensorViewsDisplacementNodesAndFreshIds)
{
    mor::PtrRef<DataPartSymmetricTensor> tensor(new DataPartSymmetricTensor);
    EXPECT_EQ(tensor->tensorCount(), 0u);
    WqDataPartTensorResult* p = new WqDataPartTensorResult;
    WqRealArray* values = new WqRealArray;
    // 12 values make 2 tensors, so each tensor takes 6 values.
    for (int i = 0; i < 12; ++i)
        values->Add(i);
    p->SetValues(values);
    tensor->priv()->setWqPart(p);
    EXPECT_EQ(tensor->tensorCount(), 2u);

    mor::PtrRef<DataPartDisplacement> displacement(new DataPartDisplacement);
    WqDataPartDisplacements* bare = new WqDataPartDisplacements;
    // Attaching a bare database part makes it carry a node list, empty here with 0 nodes.
    displacement->priv()->setWqPart(bare);
    ASSERT_NE(bare->GetNodes(), nullptr);
    EXPECT_EQ(bare->GetNodes()->GetNumNodes(), 0);

    mor::PtrRef<DataResultTransformation> t(new DataResultTransformation);
    mor::PtrRef<DataResultVisibility> v(new DataResultVisibility);
    // A new transformation and a new visibility result both report id 1.
    EXPECT_EQ(t->id(), 1);
    EXPECT_EQ(v->id(), 1);
    mor::PtrRef<DataElementSet> set(new DataElementSet(7));
    EXPECT_EQ(set->id(), 7);
    EXPECT_EQ(set->priv()->wqSet()->GetItemType(), ITEM_TYPE_ELEMENTS);
}

TEST(UgDataSource, SharedDatabaseResultIsOnePublicObject)
{
    auto ds = opened();
    ASSERT_TRUE(ds->loadState(STATE_A, specOf({SCALAR_PRESSURE}), nullptr));
    ASSERT_TRUE(ds->loadState(STATE_B, specOf({SCALAR_PRESSURE}), nullptr));
    // Model 0 of each state's database state is the one with the shared geometry.
    WqDataFEMModel* modelA = ds->state(0)->priv()->wqState()->GetModelAt(0);
    WqDataFEMModel* modelB = ds->state(1)->priv()->wqState()->GetModelAt(0);
    // State B's model holds state A's database result instead of its own.
    ASSERT_TRUE(modelB->RemoveScalarResultAt(0));
    modelB->AddScalarResult(modelA->GetScalarResult(0));
    ds->priv()->update();
    DataGeometry* g = ds->state(0)->geometry(0);
    DataResultScalar* a = ds->state(0)->resultGroup(g)->scalarResult(0);
    EXPECT_EQ(ds->state(1)->resultGroup(g)->scalarResult(0), a);
}

TEST(UgDataSource, TransformationObjectFollowsTheDatabaseObject)
{
    auto ds = opened();
    ASSERT_TRUE(ds->loadState(STATE_A, DataStateSpec(), nullptr));
    DataState* state = ds->state(0);
    WqDataFEMModel* model = state->priv()->wqState()->GetModelAt(0);
    DataResultGroup* group = state->resultGroup(state->geometry(0));
    EXPECT_EQ(group->transformationResult(), nullptr);
    // A transformation and a visibility result added to the database appear as public objects at
    // the next update. They keep their identity across further updates.
    model->AddTransformations(new WqDataTransformations);
    model->AddVisibilityResult(new WqDataVisibilityResult);
    ds->priv()->update();
    DataResultTransformation* t = group->transformationResult();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(group->visibilityResult(), nullptr);
    ds->priv()->update();
    EXPECT_EQ(group->transformationResult(), t);
    // Keeps the old transformation alive so that the inequality below is not decided by a reused
    // address. Replacing the database object must produce a new public object. Removing it must
    // leave the group with none.
    mor::PtrRef<DataResultTransformation> keep(t);
    model->RemoveTransformationsAt(0);
    model->AddTransformations(new WqDataTransformations);
    ds->priv()->update();
    EXPECT_NE(group->transformationResult(), t);
    model->RemoveTransformationsAt(0);
    model->RemoveVisibilityResultAt(0);
    ds->priv()->update();
    EXPECT_EQ(group->transformationResult(), nullptr);
    EXPECT_EQ(group->visibilityResult(), nullptr);
}

// The first geometry a process creates takes id 800000, also when its fresh database geometry
// is replaced at once. Checked in a child run of this test alone, so that no other test has
// created a geometry before.
TEST(UgModel, FirstGeometryOfAProcessIs800000)
{
    // The child run, started by the parent below, takes this branch and checks the first geometry
    // id in a fresh process.
    if (std::getenv("UG_FIRST_GEOMETRY_CHILD"))
    {
        mor::PtrRef<DataGeometry> g(new DataGeometry);
        EXPECT_EQ(g->id(), 800000);
        WqDataFEMGeometry* replacement = new WqDataFEMGeometry;
        replacement->SetId(5);
        // Replacing the database geometry gives the public geometry the new geometry's id, 5. The
        // counter still moves on to 800001 for the next geometry.
        g->priv()->setWqGeometry(replacement);
        EXPECT_EQ(g->id(), 5);
        mor::PtrRef<DataGeometry> next(new DataGeometry);
        EXPECT_EQ(next->id(), 800001);
        return;
    }
    // Starts this same test binary through /proc/<pid>/exe, filtered to this one test, with the
    // variable set and all output discarded. A status of 0 means the child's checks passed.
    const std::string cmd = std::string("UG_FIRST_GEOMETRY_CHILD=1 '/proc/") + std::to_string(::getpid()) +
                            "/exe' --gtest_filter=UgModel.FirstGeometryOfAProcessIs800000 >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace data_source_test
