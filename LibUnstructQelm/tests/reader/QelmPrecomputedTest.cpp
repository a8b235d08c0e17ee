// Precomputed items of a reopened Qelm file: cutting planes with grids, cut surfaces,
// iso-surfaces, iso-volumes and particle traces in both storage generations (one block per
// item, or generic item blocks with the case's legacy properties), written block by block
// into files with several cases.
#include <cfloat>
#include <string>
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/gznVector3.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqOCutPlaneManager.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"
#include "LibUnstructQelm/WqOQelmImageJpeg.h"
#include "LibUnstructQelm/tests/reader/QelmReaderFixture.h"

namespace qelm_precomputed_test {

using namespace qelm_reader_test;

namespace {

// Tests how a reopened Qelm file answers queries for precomputed cutting planes, cut surfaces,
// iso-surfaces, iso-volumes and particle traces, and how those items are handed to the managers.
// Each test builds the file block by block through Open, sometimes with extra archive entries such
// as textures or a case's legacy properties, then queries the reader qi. Helpers build face sets,
// value blocks, parts, states and generic item blocks, and Call runs one query while capturing its
// error code and printed log. U, the largest double, is the undefined value that the checks expect
// wherever a stored value is missing, too large or of the wrong kind.
const double U = DBL_MAX;

// Writes a face set block over node block nodeBlock. connects holds every polygon's node indices
// back to back, and starts holds the offset of each polygon's first index, so a polygon runs up to
// the next start or to the end of connects. The third argument of SetPolygons is left null.
void PutIFS(QelmDatabase& db, int id, int nodeBlock, const WqIntArray& connects, const WqIntArray& starts)
{
    QelmIndexedFaceSetBlock* b = new QelmIndexedFaceSetBlock(&db, id);
    b->SetNodeBlockID(nodeBlock);
    b->SetPolygons(connects, starts, nullptr);
    Put(b);
}

// Stores a one-dimensional value block whose count is the vector's size, so an empty vector gives
// a block of zero values.
void PutScalars(QelmDatabase& db, int id, const std::vector<float>& values)
{
    QelmResultValuesBlock* b = new QelmResultValuesBlock(&db, id);
    b->SetNumDimensions(1);
    b->SetValues(values.data(), static_cast<int>(values.size()), nullptr);
    Put(b);
}

// Stores a three-dimensional value block by copying each vector into a WqVectorFloatArray, in
// order.
void PutVectors(QelmDatabase& db, int id, const std::vector<WqVectorFloat>& values)
{
    QelmResultValuesBlock* b = new QelmResultValuesBlock(&db, id);
    b->SetNumDimensions(3);
    WqVectorFloatArray v;
    for (const WqVectorFloat& x : values)
        v.Add(x);
    b->SetVectors(v, nullptr);
    Put(b);
}

// Builds one part. A block id of -1 means that no block is named. The mapping defaults to 1, which
// the checks read as per-node values; the tests also use 2 (one value per polygon) and 3 (one
// value per polygon corner).
QelmPrecomputedPart* Part(int ifs, int nodes, int fringes = -1, int mapping = 1, int vectors = -1)
{
    QelmPrecomputedPart* p = new QelmPrecomputedPart();
    p->ifsBlockId = ifs;
    p->nodeBlockId = nodes;
    p->fringesResultBlockId = fringes;
    p->fringesResultMapping = mapping;
    p->vectorResultBlockId = vectors;
    return p;
}

// Each AddPart sits inside EXPECT_TRUE, so a part the state refuses fails the test instead of
// vanishing from the file. An empty list gives a state with no parts.
QelmPrecomputedState* State(int id, std::vector<QelmPrecomputedPart*> parts)
{
    QelmPrecomputedState* s = new QelmPrecomputedState();
    s->stateId = id;
    for (QelmPrecomputedPart* p : parts)
        EXPECT_TRUE(s->AddPart(p));
    return s;
}

// Writes a generic item block. type selects the kind of item, itemId is the id that queries ask
// for, and caseId is the case the item belongs to; the tests show that a query from another case
// does not find it.
void PutItem(QelmDatabase& db, int blockId, int type, int itemId, int caseId, std::vector<QelmPrecomputedState*> states)
{
    QelmPrecomputedItemBlock* b = new QelmPrecomputedItemBlock(&db, blockId);
    b->SetItemType(type);
    b->SetItemID(itemId);
    b->SetCaseID(caseId);
    for (QelmPrecomputedState* s : states)
        EXPECT_TRUE(b->AddState(s));
    Put(b);
}

// Returns an empty vector when the slot is absent or does not hold an unsigned int array. A check
// against {} therefore passes in both cases; the source-array test adds a separate null check for
// that reason.
std::vector<unsigned int> Indices(const WqFeatureExtractionResult* r, int slot)
{
    std::vector<unsigned int> out;
    auto* a = dynamic_cast<const gzn::Array<unsigned int>*>(r->GetData(slot));
    if (a)
        for (size_t i = 0; i < a->size(); ++i)
            out.push_back((*a)[i]);
    return out;
}

// A null array gives an empty vector, so a missing value array compares equal to {}.
std::vector<double> Values(const WqRealArray* a)
{
    std::vector<double> out;
    if (a)
        for (int i = 0; i < a->GetCount(); ++i)
            out.push_back((*a)[i]);
    return out;
}

// A legacy properties document: groups of (class type, context ids, (key, value) pairs).
struct LegacyGroup
{
    std::string classType;
    // Written out as the group's Contextlist. The legacy-item test matches groups to items through
    // these ids.
    std::vector<int> context;
    // Each pair becomes a Property element, with the key in its ID attribute and the text value in
    // its Value attribute.
    std::vector<std::pair<std::string, std::string>> properties;
};

// Builds the XML that the legacy property reader parses. The root is a
// WqPropertyGroupAPICollection with one WqPropertyGroupAPI child per group, in the order given.
gzn::ref<gzn::XmlDocument> LegacyDocument(const std::vector<LegacyGroup>& groups)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("WqPropertyGroupAPICollection", -1, gzn::String());
    // Group IDs are numbered 1, 2, 3, … in list order, independent of class type or context.
    int id = 1;
    for (const LegacyGroup& g : groups) {
        gzn::XmlElement* e = root->addChildElement(gzn::String("WqPropertyGroupAPI"), gzn::String());
        e->setAttributeString("WqClassType", gzn::String(g.classType.c_str()));
        e->setAttributeInt("ID", id++);
        WqIntArray context;
        for (int c : g.context)
            context.Add(c);
        QelmBlockWriteIntList(e->addChildElement(gzn::String("Contextlist"), gzn::String()), context);
        for (const auto& p : g.properties) {
            gzn::XmlElement* v = e->addChildElement(gzn::String("Property"), gzn::String());
            v->setAttributeString("ID", gzn::String(p.first.c_str()));
            v->setAttributeString("Value", gzn::String(p.second.c_str()));
        }
    }
    return doc;
}

// Adds two helpers to the reader fixture: one runs a query and collects its error code and log,
// and one places case 0's legacy properties in the archive.
class QelmPrecomputedTest : public QelmReaderFixture
{
protected:
    // Every call's code and log text.
    template <class F>
    bool Call(F f, int* code, std::string* log)
    {
        // Stdout is captured only around f, so the log holds only what this call printed. The code
        // is read whether or not f succeeds, which is why successful cases expect code 0.
        WqError error;
        testing::internal::CaptureStdout();
        const bool ok = f(&error);
        *log = testing::internal::GetCapturedStdout();
        *code = error.GetCode();
        return ok;
    }

    // The legacy properties of case 0 as "Props.xml".
    void UseLegacyProperties(const std::vector<LegacyGroup>& groups, std::function<void(QelmAccess&)> more = nullptr)
    {
        // Case 0's properties entry is named Props.xml, and the lambda writes the document at that
        // same path under Case0.
        caseProperties[0] = "Props.xml";
        // groups and more are copied into the lambda because it is stored in extraEntries and runs
        // after this method returns, while groups is only a reference. more lets a test add
        // further archive entries after the properties file.
        extraEntries = [groups, more](QelmAccess& qa) {
            ASSERT_TRUE(qa.WriteXmlFile(WqString("Case0\\Props.xml"), *LegacyDocument(groups), true));
            if (more)
                more(qa);
        };
    }
};

// Nodes 1: six nodes. Face set 2: a quad, a pentagon, a line and a point.
void PutSurface(QelmDatabase& db)
{
    PutNodes(db, 1, 6, false);
    // Starts {0, 4, 9, 11} split connects into 0..3 (a quad), 0..4 (a pentagon), 4,5 (a line) and
    // 5 (a single point).
    PutIFS(db, 2, 1, Ints({0, 1, 2, 3, 0, 1, 2, 3, 4, 4, 5, 5}), Ints({0, 4, 9, 11}));
}

TEST_F(QelmPrecomputedTest, CurrentCutPlaneGivesSurfacesValuesColourAndGrid)
{
    extraCaseIds = {1};
    Open([](QelmDatabase& db) {
        PutSurface(db);
        // 3.0e38 is expected back as U, while the close value 2.98e38 is kept, so the cut-off for
        // undefined values lies between these two.
        PutScalars(db, 3, {1.0f, 3.0e38f, 2.98e38f, 4.0f, 5.0f, 6.0f});
        // Only two vectors for six nodes. The second has an x too large to keep, and the check on
        // its y shows that the whole vector becomes undefined.
        PutVectors(db, 4, {WqVectorFloat(1, 2, 3), WqVectorFloat(3.1e38f, 0, 0)});
        PutNodes(db, 5, 6, false);
        // Seven flag values for a 3 × 2 grid of six points. The seventh has no point and is
        // dropped.
        PutScalars(db, 6, {1.9f, 0.2f, -1.0f, 0.0f, 300.0f, 2.0f, 9.0f});
        QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 40);
        b->SetCaseID(0);
        b->SetCuttingPlaneID(5);
        QelmPrecomputedPart* part = Part(2, 1, 3, 1, 4);
        // Current cutting plane blocks carry their own colour, which is returned on the result;
        // the legacy items in the next test have none.
        part->surfaceColor = gzn::Color3ub(10, 20, 30);
        QelmPrecomputedState* s = State(1, {part});
        // The grid takes its six points from node block 5 and its flags from block 6. It names no
        // scalar or vector block, so the returned grid has neither.
        s->grid.nodeBlockId = 5;
        s->grid.numI = 3;
        s->grid.numJ = 2;
        s->grid.computedResultBlockId = 6;
        EXPECT_TRUE(b->AddState(s));
        // A state with no parts and no grid, used below to check that such a state succeeds
        // without output.
        EXPECT_TRUE(b->AddState(State(2, {})));
        Put(b);
    });
    WqCutPlaneParameters parameters;
    parameters.SetId(5);
    WqFeatureExtractionResultPtrArray results;
    WqCutPlaneGrid* grid = nullptr;
    WqError error;
    // State 1 gives one result for the single part. The grid is created and handed to the caller,
    // who deletes it below.
    ASSERT_TRUE(qi->GetCutPlane(parameters, 1, &results, &grid, nullptr, &error));
    ASSERT_EQ(results.GetCount(), 1);
    const WqFeatureExtractionResult* r = results[0];
    // Polygons are fanned from their first corner. The quad 0,1,2,3 gives (0,1,2),(0,2,3); the
    // pentagon 0..4 gives (0,1,2),(0,2,3),(0,3,4). The line and the point add no triangles.
    EXPECT_EQ(Indices(r, WQ_FER_TRIANGLE_INDICES),
              (std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // The two-index polygon becomes one line. The one-index polygon becomes neither a triangle nor
    // a line.
    EXPECT_EQ(Indices(r, WQ_FER_LINE_INDICES), (std::vector<unsigned int>{4, 5}));
    auto* positions = dynamic_cast<const gzn::Array<gzn::Vector3<float>>*>(r->GetData(WQ_FER_VERTEX_POSITIONS));
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->size(), 6u);
    // The test expects the six nodes from the fixture, with node 5 at (5, 10, 15).
    EXPECT_EQ((*positions)[5], gzn::Vector3<float>(5, 10, 15));
    ASSERT_TRUE(r->HasColor());
    EXPECT_EQ(r->GetColor()[0], 10);
    EXPECT_EQ(r->GetColor()[2], 30);
    ASSERT_TRUE(r->GetScalarResult());
    EXPECT_EQ(r->GetScalarResult()->GetMapping(), 1);
    EXPECT_EQ(Values(r->GetScalarResult()->GetValues()),
              (std::vector<double>{1.0, U, double(2.98e38f), 4.0, 5.0, 6.0}));
    ASSERT_TRUE(r->GetVectorResult() && r->GetVectorResult()->GetNumValues() == 2);
    EXPECT_EQ((*r->GetVectorResult()->GetValues())[0].z, 3.0);
    // x was 3.1e38, out of range, yet y reads as U, so one bad component marks all three as
    // undefined.
    EXPECT_EQ((*r->GetVectorResult()->GetValues())[1].y, U);

    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetNumI(), 3);
    EXPECT_EQ(grid->GetNumJ(), 2);
    EXPECT_EQ(grid->GetPoints().GetCount(), 6);
    // Grid point 2 is node 2 of block 5, whose y is 4 in the fixture's layout.
    EXPECT_EQ(grid->GetPoints()[2].y, 4.0);
    EXPECT_FALSE(grid->GetScalars());
    EXPECT_FALSE(grid->GetVectors());
    // 1.9 -> 1, 0.2 -> 0, -1.0 -> 255, 300 -> 44; the seventh value has no point.
    ASSERT_EQ(grid->GetFlags().GetCount(), 6);
    // Flags are truncated toward zero and then wrap into a byte: 1.9 gives 1, -1 gives 255, and
    // 300 − 256 gives 44.
    const std::vector<int> flags = {1, 0, 255, 0, 44, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->GetFlags()[i], flags[static_cast<size_t>(i)]) << i;
    // The grid was handed to the caller and must be deleted here.
    delete grid;

    // A state without parts and grid: true, nothing appended, the grid untouched.
    WqFeatureExtractionResultPtrArray none;
    // A sentinel address that is only compared and never dereferenced. It proves the call leaves
    // the grid pointer as it was.
    WqCutPlaneGrid* untouched = reinterpret_cast<WqCutPlaneGrid*>(0x1);
    EXPECT_TRUE(qi->GetCutPlane(parameters, 2, &none, &untouched, nullptr, &error));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(untouched, reinterpret_cast<WqCutPlaneGrid*>(0x1));

    // A state the plane does not have.
    int code = 0;
    std::string log;
    // State 3 is not among the plane's states, so the call fails with code 8 and names both the
    // plane and the state.
    EXPECT_FALSE(Call([&](WqError* e) { return qi->GetCutPlane(parameters, 3, &none, &grid, nullptr, e); }, &code,
                      &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("Cutplane (ID 5) not defined for state ID 3 (DB ID 1)"), std::string::npos) << log;
}

TEST_F(QelmPrecomputedTest, CutPlaneLookupByIdBlockIdAndLegacyCase)
{
    extraCaseIds = {1};
    Open([](QelmDatabase& db) {
        PutSurface(db);
        QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 41);
        b->SetCaseID(0);
        // A current plane with no SetCuttingPlaneID. It is found by its block id, 41.
        EXPECT_TRUE(b->AddState(State(1, {Part(2, 1)})));
        Put(b);
        // Legacy item 7 of case 0 has one state, -1, with two parts, so it gives two results.
        PutItem(db, 50, QELM_PRECOMPUTED_CUT_PLANE, 7, 0, {State(-1, {Part(2, 1), Part(2, 1)})});
        // Legacy item 8 belongs to case 1, while queries here run against the opened case, where
        // it is not found.
        PutItem(db, 51, QELM_PRECOMPUTED_CUT_PLANE, 8, 1, {State(-1, {Part(2, 1)})});
    });
    struct Case
    {
        int id;
        int state;
        bool ok;
        int results;
    };
    // Expected outcomes: block 41 answers state 1 but not -1; legacy item 7's state -1 answers any
    // state asked, even 99; item 8 of the other case is reported as missing with code 8. No case
    // produces a grid.
    for (const Case& c : {Case{41, 1, true, 1}, Case{41, -1, false, 0}, Case{7, 1, true, 2}, Case{7, 99, true, 2},
                          Case{8, 1, false, 0}}) {
        WqCutPlaneParameters parameters;
        parameters.SetId(c.id);
        WqFeatureExtractionResultPtrArray results;
        WqCutPlaneGrid* grid = nullptr;
        int code = 0;
        std::string log;
        EXPECT_EQ(Call([&](WqError* e) { return qi->GetCutPlane(parameters, c.state, &results, &grid, nullptr, e); },
                       &code, &log),
                  c.ok)
            << c.id;
        EXPECT_EQ(results.GetCount(), c.results) << c.id;
        EXPECT_FALSE(grid);
        if (c.id == 8) {
            EXPECT_EQ(code, 8);
            EXPECT_NE(log.find("Could not find the block in the Qelm file"), std::string::npos);
        }
        // Legacy planes carry no colour.
        if (c.id == 7)
            EXPECT_FALSE(results[0]->HasColor());
    }
}

TEST_F(QelmPrecomputedTest, LegacyCutPlaneExpandsElementAndCornerValues)
{
    // Face set 2: a quad (two triangles) then a triangle; values per polygon (mapping 2) or
    // per polygon corner (mapping 3); block 4 is short by one value.
    Open([](QelmDatabase& db) {
        PutNodes(db, 1, 5, false);
        PutIFS(db, 2, 1, Ints({0, 1, 2, 3, 2, 3, 4}), Ints({0, 4}));
        PutScalars(db, 3, {10, 20});
        // Block 4 holds six values for the seven corners that face set 2 has, so the last corner
        // has no value.
        PutScalars(db, 4, {0, 1, 2, 3, 4, 5});
        PutScalars(db, 5, {0, 1, 2, 3, 4, 5, 6});
        PutItem(db, 50, QELM_PRECOMPUTED_CUT_PLANE, 1, 0, {State(-1, {Part(2, 1, 3, 2)})});
        PutItem(db, 51, QELM_PRECOMPUTED_CUT_PLANE, 2, 0, {State(-1, {Part(2, 1, 5, 3)})});
        PutItem(db, 52, QELM_PRECOMPUTED_CUT_PLANE, 3, 0, {State(-1, {Part(2, 1, 4, 3)})});
        // The same corner values in a current plane, used to compare how the two generations
        // expand them.
        QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 60);
        b->SetCaseID(0);
        b->SetCuttingPlaneID(4);
        EXPECT_TRUE(b->AddState(State(1, {Part(2, 1, 5, 3)})));
        Put(b);
    });
    struct Case
    {
        int id;
        std::vector<double> values;
        std::vector<unsigned int> sources;
    };
    // Item 1: per-polygon 10, 20 become 10, 10 for the quad's two triangles and 20 for the
    // triangle. Item 2: corner values follow the fan, giving quad corners 0,1,2 and 0,2,3, then
    // 4,5,6. Item 3 is the same but its seventh corner is undefined. Plane 4 keeps the seven
    // values unexpanded and records each triangle's polygon as 0, 0, 1.
    const std::vector<Case> cases = {
        {1, {10, 10, 20}, {}},
        {2, {0, 1, 2, 0, 2, 3, 4, 5, 6}, {}},
        {3, {0, 1, 2, 0, 2, 3, 4, 5, U}, {}},
        {4, {0, 1, 2, 3, 4, 5, 6}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        WqCutPlaneParameters parameters;
        parameters.SetId(c.id);
        WqFeatureExtractionResultPtrArray results;
        WqCutPlaneGrid* grid = nullptr;
        WqError error;
        ASSERT_TRUE(qi->GetCutPlane(parameters, 1, &results, &grid, nullptr, &error)) << c.id;
        ASSERT_EQ(results.GetCount(), 1);
        EXPECT_EQ(Values(results[0]->GetScalarResult()->GetValues()), c.values) << c.id;
        EXPECT_EQ(Indices(results[0], WQ_FER_TRIANGLE_SOURCES), c.sources) << c.id;
        // Element-node results always get a source array (empty for legacy planes).
        EXPECT_EQ(results[0]->GetData(WQ_FER_TRIANGLE_SOURCES) != nullptr, c.id != 1) << c.id;
    }
}

TEST_F(QelmPrecomputedTest, IsoSurfacesAndVolumesOfBothGenerations)
{
    extraCaseIds = {1};
    Open([](QelmDatabase& db) {
        PutSurface(db);
        PutScalars(db, 3, {1, 2, 3, 4, 5, 6});
        // Current iso-surface block 40 with no case set. It answers state 1 and state -1.
        QelmPrecomputedIsosurfaceBlock* s = new QelmPrecomputedIsosurfaceBlock(&db, 40);
        s->SetIsosurfaceID(3);
        // The second of three parts names a missing node block.
        EXPECT_TRUE(s->AddState(State(1, {Part(2, 1, 3, 2), Part(2, 77), Part(2, 1)})));
        EXPECT_TRUE(s->AddState(State(-1, {Part(2, 1)})));
        Put(s);
        // Polygon corner 6 is out of range, because node block 1 has six nodes (indices 0 to 5).
        PutIFS(db, 5, 1, Ints({0, 1, 6}), Ints({0}));
        QelmPrecomputedIsosurfaceBlock* bad = new QelmPrecomputedIsosurfaceBlock(&db, 42);
        bad->SetIsosurfaceID(12);
        EXPECT_TRUE(bad->AddState(State(1, {Part(5, 1)})));
        Put(bad);
        QelmPrecomputedIsovolumeBlock* v = new QelmPrecomputedIsovolumeBlock(&db, 41);
        v->SetIsovolumeID(4);
        v->SetCaseID(1);  // the case of current blocks is not compared
        EXPECT_TRUE(v->AddState(State(2, {Part(2, 1, 3, 3)})));
        Put(v);
        // Legacy item 9 has two states. State 2 has two parts, so it gives two results, and a
        // state it lacks (3) is refused.
        PutItem(db, 50, QELM_PRECOMPUTED_ISOVOLUME, 9, 0, {State(1, {Part(2, 1)}), State(2, {Part(2, 1), Part(2, 1)})});
        // Item 10 belongs to case 1 and is therefore not found from the opened case, just like
        // item 11, which does not exist.
        PutItem(db, 51, QELM_PRECOMPUTED_ISOVOLUME, 10, 1, {State(-1, {Part(2, 1)})});
    });
    // A polygon corner beyond the node block.
    {
        WqIsoSurfaceParameters parameters;
        parameters.SetId(12);
        WqFeatureExtractionResultPtrArray results;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Call([&](WqError* e) { return qi->GetIsoSurface(parameters, 1, &results, nullptr, e); }, &code,
                          &log));
        EXPECT_EQ(code, 8);
        EXPECT_NE(log.find("IFS block (block ID 5) of iso surface (ID 12) refers to node 6 outside its node block "
                           "(block ID 1) (DB ID 1)"),
                  std::string::npos)
            << log;
    }
    // Iso-surface: state 1 fails at the second part, one result stays; the element
    // mapping of the fringes is read as node values.
    {
        WqIsoSurfaceParameters parameters;
        parameters.SetId(3);
        WqFeatureExtractionResultPtrArray results;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Call([&](WqError* e) { return qi->GetIsoSurface(parameters, 1, &results, nullptr, e); }, &code,
                          &log));
        EXPECT_EQ(code, 8);
        EXPECT_NE(log.find("Could not find node block (block ID 77) for iso surface (ID 3) (DB ID 1)"),
                  std::string::npos)
            << log;
        // The first part's result stays appended after the second part fails. The third part is
        // never reached.
        ASSERT_EQ(results.GetCount(), 1);
        // The first part stored mapping 2, yet iso-surface fringes come back with mapping 1.
        EXPECT_EQ(results[0]->GetScalarResult()->GetMapping(), 1);
        EXPECT_FALSE(results[0]->HasColor());
        // A current state record of -1 answers only state -1.
        WqFeatureExtractionResultPtrArray more;
        EXPECT_TRUE(Call([&](WqError* e) { return qi->GetIsoSurface(parameters, -1, &more, nullptr, e); }, &code,
                         &log));
        EXPECT_FALSE(Call([&](WqError* e) { return qi->GetIsoSurface(parameters, 2, &more, nullptr, e); }, &code,
                          &log));
        EXPECT_NE(log.find("Iso surface (ID 3) not defined for state ID 2 (DB ID 1)"), std::string::npos) << log;
    }
    struct Case
    {
        int id;
        int state;
        bool ok;
        int results;
        int code;
        const char* message;
    };
    // Each case lists the id, the state, the expected return, the number of results, the code, and
    // a message fragment; an empty fragment is always found.
    for (const Case& c : {Case{4, 2, true, 1, 0, ""}, Case{9, 1, true, 1, 0, ""}, Case{9, 2, true, 2, 0, ""},
                          Case{9, 3, false, 0, 8, "Iso volume (ID 9) not defined for state ID 3 (DB ID 1)"},
                          Case{10, 1, false, 0, 8, "Could not find the block in the Qelm file"},
                          Case{11, 1, false, 0, 8, "Could not find the block in the Qelm file"}}) {
        WqIsoVolumeParameters parameters;
        parameters.SetId(c.id);
        WqFeatureExtractionResultPtrArray results;
        int code = 0;
        std::string log;
        EXPECT_EQ(Call([&](WqError* e) { return qi->GetIsoVolume(parameters, c.state, &results, nullptr, e); }, &code,
                       &log),
                  c.ok)
            << c.id;
        EXPECT_EQ(results.GetCount(), c.results) << c.id;
        EXPECT_EQ(code, c.code) << c.id;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

TEST_F(QelmPrecomputedTest, CutSurfaceTakesTheLastPartsValues)
{
    Open([](QelmDatabase& db) {
        PutScalars(db, 3, {1, 2});
        // Three values, the middle one too large, which is expected back as U.
        PutScalars(db, 4, {7, 3.0e38f, 9});
        PutVectors(db, 5, {WqVectorFloat(1, 1, 1)});
        // Both parts name block -5 for faces and nodes; cut surfaces use only the values. The
        // second part's fringes (block 4) and vectors (block 5) win over the first part's block 3.
        PutItem(db, 50, QELM_PRECOMPUTED_CUT_SURFACE, 2, 0,
                {State(-1, {Part(-5, -5, 3, 2), Part(-5, -5, 4, 2, 5)})});
        PutItem(db, 51, QELM_PRECOMPUTED_CUT_SURFACE, 3, 0, {State(-1, {Part(-5, -5, 99)})});
    });
    WqDataPartScalarResult* scalar = new WqDataPartScalarResult();
    WqDataPartVectorResult* vector = new WqDataPartVectorResult();
    WqCutSurfaceResult result(scalar, vector);
    WqError error;
    // The item's only state is -1, so the query for state 5 is answered from it.
    ASSERT_TRUE(qi->GetCutSurface(WqCutSurfaceParameters(2), 5, &result, nullptr, &error));
    EXPECT_EQ(Values(scalar->GetValues()), (std::vector<double>{7, U, 9}));
    // The part stored mapping 2, but the cut surface's scalar result reports mapping 1.
    EXPECT_EQ(scalar->GetMapping(), 1);
    EXPECT_EQ(vector->GetNumValues(), 1);
    int code = 0;
    std::string log;
    EXPECT_FALSE(Call([&](WqError* e) { return qi->GetCutSurface(WqCutSurfaceParameters(3), 1, &result, nullptr, e); },
                      &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("Could not find fringes scalar result values block (block ID 99) for cut surface (ID 3) (DB ID "
                       "1)"),
              std::string::npos)
        << log;
    // No item 4 exists, so the lookup itself fails.
    EXPECT_FALSE(Call([&](WqError* e) { return qi->GetCutSurface(WqCutSurfaceParameters(4), 1, &result, nullptr, e); },
                      &code, &log));
    EXPECT_NE(log.find("Could not find the block in the Qelm file"), std::string::npos);
}

TEST_F(QelmPrecomputedTest, ParticleTracesOfGroupsAndLegacyItems)
{
    extraCaseIds = {1};
    Open([](QelmDatabase& db) {
        PutNodes(db, 1, 10, false);
        std::vector<float> ten, nine, eight;
        for (int i = 0; i < 10; ++i)
            ten.push_back(static_cast<float>(i) / 2);
        // One time value is set too large to keep. Group traces return it unchanged, while legacy
        // items turn it into U.
        ten[3] = 3.2e38f;
        // nine and eight are the first nine and eight of the ten values, used to build count
        // mismatches against the ten positions.
        nine.assign(ten.begin(), ten.begin() + 9);
        eight.assign(ten.begin(), ten.begin() + 8);
        PutScalars(db, 2, ten);
        PutScalars(db, 3, nine);
        PutScalars(db, 4, eight);
        QelmPrecomputedParticleTraceGroupBlock* g = new QelmPrecomputedParticleTraceGroupBlock(&db, 40);
        g->SetCaseID(0);
        g->SetGroupID(6);
        // Traces 0 to 3 of group 6, as (positions, times, scalars). Trace 0 matches. Trace 1 has
        // nine times. Trace 2 has no time block. Trace 3 has eight scalars.
        for (auto blocks : {std::vector<int>{1, 2, 2}, std::vector<int>{1, 3, -1}, std::vector<int>{1, -1, -1},
                            std::vector<int>{1, 2, 3}}) {
            QelmParticleTrace* t = new QelmParticleTrace();
            t->positionsBlockId = blocks[0];
            t->timeStampsBlockId = blocks[1];
            t->mapScalarsBlockId = blocks[2];
            EXPECT_TRUE(g->AddTrace(t));
        }
        Put(g);
        QelmPrecomputedParticleTraceGroupBlock* other = new QelmPrecomputedParticleTraceGroupBlock(&db, 41);
        other->SetCaseID(1);
        other->SetGroupID(7);
        // Group 7 belongs to case 1, so from the opened case it is passed over for legacy item 7.
        Put(other);
        // Legacy items as (item id, time block, scalar block). Item 7 has no times, item 8 has
        // eight of each, and item 9 has nine times and no scalars.
        for (auto item : {std::vector<int>{7, -1, 2}, std::vector<int>{8, 4, 4}, std::vector<int>{9, 3, -1}}) {
            QelmPrecomputedState* s = State(-1, {});
            s->particleTrace.positionNodeBlockId = 1;
            s->particleTrace.timeResultBlockId = item[1];
            s->particleTrace.scalarResultBlockId = item[2];
            PutItem(db, 50 + item[0], QELM_PRECOMPUTED_PARTICLE_TRACE, item[0], 0, {s});
        }
    });
    struct Case
    {
        int group;
        int trace;
        bool ok;
        int code;
        const char* message;
        int positions;
        bool times;
        bool scalars;
        double scalar3;  // the scalar of position 3
    };
    // Group 6, trace 4 does not exist (code 2). Count mismatches also give code 2, but a missing
    // time block gives code 8. Item 8's eight values for ten positions fail with code 8, while
    // item 9's nine times are accepted.
    const std::vector<Case> cases = {
        {6, 0, true, 0, "", 10, true, true, double(3.2e38f)},
        {6, 4, false, 2, "Trace with the given ID not found in the file. TraceID: 6", -1, false, false, 0},
        {6, 1, false, 2,
         "Precomputed particle traces: Number of items in positions time and (optionally) map scalar does not "
         "match (DB ID 1)",
         -1, false, false, 0},
        {6, 2, false, 8,
         "Could not find trace time result values block (block ID -1) for particle trace (ID 6) (DB ID 1)", -1,
         false, false, 0},
        {6, 3, false, 2, "Number of items", -1, false, false, 0},
        // Group 7 belongs to case 1: the legacy item 7 of case 0 answers.
        {7, 0, true, 0, "", 10, false, true, U},
        {8, 0, false, 8, "Failed to set data on particle trace (ID 8) (DB ID 1)", -1, false, false, 0},
        // Nine times for ten positions: the tenth time is undefined.
        {9, 0, true, 0, "", 10, true, false, 0},
        {5, 0, false, 8, "Could not find the block in the Qelm file", -1, false, false, 0},
    };
    for (const Case& c : cases) {
        WqParticleTraceData data;
        data.AddPoint(WqVector(-1, -1, -1));  // what a refused call must leave
        int code = 0;
        std::string log;
        EXPECT_EQ(Call([&](WqError* e) {
                      return qi->GetParticleTrace(c.group, c.trace, WqParticleTraceParameters(), 1, &data, nullptr, e);
                  },
                       &code, &log),
                  c.ok)
            << c.group << "/" << c.trace;
        EXPECT_EQ(code, c.code) << c.group << "/" << c.trace;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        if (!c.ok) {
            ASSERT_EQ(data.GetPositions().GetCount(), 1);
            EXPECT_EQ(data.GetPositions()[0].x, -1.0);
            continue;
        }
        ASSERT_EQ(data.GetPositions().GetCount(), c.positions);
        // The tenth position is fixture node 9, whose z is 27.
        EXPECT_EQ(data.GetPositions()[9].z, 27.0);
        EXPECT_EQ(data.GetTimes() != nullptr, c.times) << c.group;
        EXPECT_EQ(data.GetScalars() != nullptr, c.scalars) << c.group;
        if (c.times)
            EXPECT_EQ((*data.GetTimes())[1], 0.5);
        if (c.group == 9)
            EXPECT_EQ((*data.GetTimes())[9], U);
        if (c.scalars)
            EXPECT_EQ((*data.GetScalars())[3], c.scalar3) << c.group;
    }
}

TEST_F(QelmPrecomputedTest, CurrentBlocksBecomeManagerItems)
{
    extraCaseIds = {1};
    extraEntries = [](QelmAccess& qa) {
        WqRGBImage image;
        // A two-by-one image whose first byte is changed between writes, so the test can tell
        // which file was loaded.
        ASSERT_TRUE(image.Allocate(2, 1, true));
        image.GetData()[0] = 200;
        // Texture 3 is stored twice, with first byte 200 in one form and 100 in the other; the
        // volume must show 200. Texture 4 has only the second form. Textures 5 and 6 are never
        // written.
        ASSERT_TRUE(qa.WriteImage(QelmTextureEntryName(WqString("3"), WqString("Case0"), true), image));
        image.GetData()[0] = 100;
        ASSERT_TRUE(qa.WriteImage(QelmTextureEntryName(WqString("3"), WqString("Case0"), false), image));
        ASSERT_TRUE(qa.WriteImage(QelmTextureEntryName(WqString("4"), WqString("Case0"), false), image));
    };
    Open([](QelmDatabase& db) {
        QelmPrecomputedCuttingPlaneBlock* a = new QelmPrecomputedCuttingPlaneBlock(&db, 40);
        a->SetCaseID(0);
        a->SetCuttingPlaneID(5);
        a->SetPoint(WqVector(1, 2, 3));
        a->SetMapScalarResultID(12);
        a->SetGridSpacing(0.25);
        a->SetSurfaceColor(gzn::Color3ub(1, 2, 3));
        a->SetDrawStyle(WqString("line"));
        a->SetUseClipping(true);
        Put(a);
        QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 41);
        b->SetCaseID(0);
        Put(b);
        QelmPrecomputedCuttingPlaneBlock* c = new QelmPrecomputedCuttingPlaneBlock(&db, 42);
        c->SetCaseID(1);
        c->SetCuttingPlaneID(6);
        Put(c);
        QelmPrecomputedIsosurfaceBlock* s = new QelmPrecomputedIsosurfaceBlock(&db, 43);
        s->SetCaseID(0);
        s->SetIsosurfaceID(2);
        s->SetIsoValue(1.5);
        s->SetIsoScalarResultID(12);
        s->SetMapVectorResultID(13);
        s->SetSurfaceVisible(false);
        Put(s);
        int id = 44;
        // Volumes get block ids and iso-volume ids 44 to 47, each naming one texture.
        for (const char* texture : {"3", "4", "5", "6"}) {
            QelmPrecomputedIsovolumeBlock* v = new QelmPrecomputedIsovolumeBlock(&db, id);
            v->SetCaseID(0);
            v->SetIsovolumeID(id++);
            v->SetMinIsoValue(1);
            v->SetMaxIsoValue(2);
            v->SetIsoScalarResultID(12);
            v->SetTextureName(WqString(texture));
            v->SetEnvironmentMapping(true);
            Put(v);
        }
    });
    WqCutPlaneManager planes;
    qi->AddPrecomputedCuttingPlanes(&planes);
    // Block 42 belongs to case 1 and is skipped, leaving planes from blocks 40 and 41.
    ASSERT_EQ(planes.GetNumPlanes(), 2);
    const WqCutPlaneParameters* p = planes.GetParameters(0);
    EXPECT_EQ(p->GetId(), 5);
    EXPECT_EQ(p->GetPoint().z, 3.0);
    EXPECT_EQ(p->GetScalarResult().resultId, 12);
    EXPECT_EQ(p->GetGridSpacing(), 0.25);
    EXPECT_FALSE(p->IsGridSpacingRelative());
    EXPECT_TRUE(p->IsPrecomputed());
    EXPECT_TRUE(planes.GetAttributes(0)->m_flag2);
    EXPECT_TRUE(planes.GetAttributes(0)->m_useClipping);
    EXPECT_EQ(planes.GetAttributes(0)->m_surfaceColor[2], 3);
    // The draw style text "line" is stored as 3.
    EXPECT_EQ(planes.GetAttributes(0)->m_drawStyle, 3);
    EXPECT_EQ(planes.GetParameters(1)->GetId(), 41);  // found under its block id

    WqIsoSurfaceManager surfaces;
    qi->AddPrecomputedIsosurfaces(&surfaces);
    ASSERT_EQ(surfaces.GetNumSurfaces(), 1);
    EXPECT_EQ(surfaces.GetParameters(0)->GetIsoValue(), 1.5);
    EXPECT_EQ(surfaces.GetParameters(0)->GetIsoResult().resultId, 12);
    EXPECT_EQ(surfaces.GetParameters(0)->GetResult(2).resultId, 13);
    EXPECT_FALSE(surfaces.GetAttributes(0)->m_surfaceVisible);

    // Textures: ".raw" before ".jpg"; the missing third ends the operation after its message.
    WqIsoVolumeManager volumes;
    testing::internal::CaptureStdout();
    qi->AddPrecomputedIsovolumes(&volumes);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error reading texture 'Case0\\Textures\\PartTexture_5.jpg'"), std::string::npos) << log;
    // Volumes 44 and 45 are added with textures, and 46 is added without one. The failure on
    // texture 5 stops the loop, so 47 is never added.
    ASSERT_EQ(volumes.GetNumVolumes(), 3);
    EXPECT_EQ(volumes.GetParameters(0)->GetMaximum(), 2.0);
    EXPECT_EQ(volumes.GetParameters(0)->GetVolumeResult(0).resultId, 12);
    ASSERT_TRUE(volumes.GetAttributes(0)->GetTexture());
    EXPECT_EQ(volumes.GetAttributes(0)->GetTexture()->GetData()[0], 200);
    EXPECT_EQ(volumes.GetAttributes(0)->GetTexture()->GetName(), WqString("3"));
    EXPECT_TRUE(volumes.GetAttributes(0)->GetEnvironmentMapping());
    ASSERT_TRUE(volumes.GetAttributes(1)->GetTexture());
    EXPECT_FALSE(volumes.GetAttributes(2)->GetTexture());

    // Result infos: results only the items name get stand-in infos.
    WqDatabaseMetaData meta;
    WqError error;
    ASSERT_TRUE(qi->GetResultInfo(&meta, &error));
    ASSERT_EQ(meta.GetScalarResultInfos().GetCount(), 1);
    EXPECT_EQ(meta.GetScalarResultInfos().Get(0)->GetId(), 12);
    EXPECT_EQ(meta.GetScalarResultInfos().Get(0)->GetName(), WqString("Precomputed cut/iso/pt scalar"));
    EXPECT_EQ(meta.GetScalarResultInfos().Get(0)->GetMapping(), 1);
    ASSERT_EQ(meta.GetVectorResultInfos().GetCount(), 1);
    EXPECT_EQ(meta.GetVectorResultInfos().Get(0)->GetName(), WqString("Precomputed cut/iso/pt vector"));
}

TEST_F(QelmPrecomputedTest, LegacyItemsTakeTheirLooksFromTheCaseProperties)
{
    // Cutting plane k uses groups with context {0, k}, and its part looks come from context {0, 2,
    // 0, k}. Iso-surfaces use {0, k} and {0, 1, 0, k}, and the iso-volume uses {0, 4, 0, 1}.
    UseLegacyProperties({
        {"WQ_CT_CUTPLANE", {0, 1}, {{"WQ_PV_CP_POSITION", "0 0 1"}, {"WQ_PV_CP_NORMAL", "0 0 1"},
                                    {"WQ_PR_CP_MAP_SCALAR_RES_ID", "21 4"}, {"WQ_PR_CP_MAP_VECTOR_RES_ID", "22 -1"},
                                    {"WQ_PB_CP_SHOW_REG_GRID_VECTORS", "0"}, {"WQ_PF_CP_GRID_SPACING", "0.5"}}},
        {"WQ_CT_CUTPLANE", {0, 2}, {{"WQ_PV_CP_POSITION", "0 0 3"}, {"WQ_PV_CP_NORMAL", "0 0 1"},
                                    {"WQ_PR_CP_MAP_VECTOR_RES_ID", "22 -1"}}},
        {"WQ_CT_CUTPLANE", {0, 3}, {{"WQ_PV_CP_POSITION", "0 0 -5"}, {"WQ_PV_CP_NORMAL", "0 0 -1"}}},
        {"WQ_CT_CUTPLANE", {0, 4}, {{"WQ_PV_CP_POSITION", "0 0 0"}, {"WQ_PV_CP_NORMAL", "1 0 0"},
                                    {"WQ_PI_CP_ASSOCIATED_CLIP_PLANE_ID", "8"}}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 2, 0, 1}, {{"WQ_PI_PA_DRAW_STYLE", "5"}, {"WQ_PC_PA_DIFFUSE_FRONT", "1 2 3"}}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 2, 0, 2}, {{"WQ_PC_PA_PART_COLOR", "7 8 9"}, {"WQ_PC_PA_DIFFUSE_FRONT", "1 2 3"}}},
        // Enabled planes: (0, 0, 1, -2) faces planes 1 and 2, plane 1 is nearer; the plane
        // that cutting plane 4 names is not matched again.
        {"WQ_CT_CLIPPING_SETTINGS", {0, 6}, {{"WQ_PF_CS_PLANE_A", "0"}, {"WQ_PF_CS_PLANE_B", "0"},
                                             {"WQ_PF_CS_PLANE_C", "1"}, {"WQ_PF_CS_PLANE_D", "-2"},
                                             {"WQ_PB_CS_ENABLE_PLANE", "1"}}},
        {"WQ_CT_CLIPPING_SETTINGS", {0, 8}, {{"WQ_PF_CS_PLANE_A", "0"}, {"WQ_PF_CS_PLANE_B", "0"},
                                             {"WQ_PF_CS_PLANE_C", "1"}, {"WQ_PF_CS_PLANE_D", "-10"},
                                             {"WQ_PB_CS_ENABLE_PLANE", "1"}}},
        {"WQ_CT_ISO_SURFACE", {0, 1}, {{"WQ_PF_IS_ISO_SCALAR_VALUE", "2.5"}, {"WQ_PR_IS_ISO_SCALAR_RESULT_ID", "31 2"}}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 1, 0, 1}, {{"WQ_PB_PA_DRAW_FRINGE_COLORS", "1"}, {"WQ_PC_PA_PART_COLOR", "9 9 9"}}},
        {"WQ_CT_ISO_SURFACE", {0, 2}, {{"WQ_PR_IS_MAP_SCALAR_RESULT_ID", "32 -1"}}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 1, 0, 2}, {{"WQ_PI_PA_DRAW_STYLE", "7"}}},
        {"WQ_CT_ISO_SURFACE", {0, 3}, {}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 1, 0, 3}, {{"WQ_PB_PA_VISIBLE", "0"}}},
        {"WQ_CT_ISO_SURFACE", {0, 4}, {}},
        {"WQ_CT_ISO_VOLUME", {0, 1}, {{"WQ_PF_IV_ISO_SCALAR_MIN_VALUE", "1"}, {"WQ_PF_IV_ISO_SCALAR_MAX_VALUE", "3"},
                                      {"WQ_PR_IV_MAP_VECTOR_RESULT_ID", "33 -1"}}},
        {"WQ_CT_PART_ATTRIBUTES", {0, 4, 0, 1}, {{"WQ_PB_PA_VISIBLE", "0"}}},
        {"WQ_CT_PARTICLE_TRACE", {0, 1}, {{"WQ_PR_PT_TRACE_VECTOR_ID", "34 -1"}}},
    });
    extraCaseIds = {1};
    Open([](QelmDatabase& db) {
        // Four legacy cutting planes in case 0. Their empty states are enough, because the looks
        // come from the properties.
        for (int id = 1; id <= 4; ++id)
            PutItem(db, 50 + id, QELM_PRECOMPUTED_CUT_PLANE, id, 0, {State(-1, {})});
        // Plane 9 of case 1 has properties in no group and is expected to be left out of the four.
        PutItem(db, 60, QELM_PRECOMPUTED_CUT_PLANE, 9, 1, {State(-1, {})});
        for (int id = 1; id <= 4; ++id)
            PutItem(db, 60 + id, QELM_PRECOMPUTED_ISOSURFACE, id, 0, {State(-1, {})});
        PutItem(db, 70, QELM_PRECOMPUTED_ISOVOLUME, 1, 0, {State(-1, {})});
    });
    WqCutPlaneManager planes;
    qi->AddPrecomputedCuttingPlanes(&planes);
    ASSERT_EQ(planes.GetNumPlanes(), 4);
    const WqCutPlaneParameters* one = planes.GetParameters(0);
    EXPECT_EQ(one->GetPoint().z, 1.0);
    EXPECT_EQ(one->GetScalarResult().resultId, 21);
    // The property text "21 4" gives result id 21, but the plane's section id reads -1. The 4
    // shows up only in the result info's section ids below.
    EXPECT_EQ(one->GetScalarResult().sectionId, -1);
    // Plane 1's grid-vector switch is 0, which clears the vector result it names.
    EXPECT_EQ(one->GetVectorResult().resultId, -1);  // 13031 off
    EXPECT_EQ(one->GetGridSpacing(), 0.5);
    EXPECT_TRUE(one->IsPrecomputed());
    EXPECT_EQ(planes.GetParameters(1)->GetVectorResult().resultId, 22);
    EXPECT_FALSE(planes.GetAttributes(0)->m_surfaceVisible);
    // Plane 1's colour comes from the diffuse front colour, and with draw style 5 the surface is
    // not visible. Plane 2 has a part colour, 7 8 9, which is used instead of its diffuse colour.
    EXPECT_EQ(planes.GetAttributes(0)->m_surfaceColor[0], 1);
    EXPECT_TRUE(planes.GetAttributes(1)->m_surfaceVisible);
    EXPECT_EQ(planes.GetAttributes(1)->m_surfaceColor[0], 7);
    const bool clipping[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(planes.GetAttributes(i)->m_useClipping, clipping[i]) << i;

    WqIsoSurfaceManager surfaces;
    qi->AddPrecomputedIsosurfaces(&surfaces);
    ASSERT_EQ(surfaces.GetNumSurfaces(), 4);
    EXPECT_EQ(surfaces.GetParameters(0)->GetIsoValue(), 2.5);
    EXPECT_EQ(surfaces.GetParameters(0)->GetIsoResult().sectionId, 2);
    // Drawing fringe colours without a mapped scalar gives the grey 150 in place of the part
    // colour 9 9 9.
    EXPECT_EQ(surfaces.GetAttributes(0)->m_surfaceColor[0], 150);  // fringe colours, no mapped scalar
    EXPECT_TRUE(surfaces.GetAttributes(0)->m_surfaceVisible);
    // Surface 2 is hidden by draw style 7, and surface 3 by its visible flag. Surface 4 has no
    // part attributes and stays visible.
    const bool visible[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(surfaces.GetAttributes(i)->m_surfaceVisible, visible[i]) << i;

    WqIsoVolumeManager volumes;
    qi->AddPrecomputedIsovolumes(&volumes);
    ASSERT_EQ(volumes.GetNumVolumes(), 1);
    EXPECT_EQ(volumes.GetParameters(0)->GetMinimum(), 1.0);
    EXPECT_EQ(volumes.GetParameters(0)->GetMaximum(), 3.0);
    EXPECT_EQ(volumes.GetParameters(0)->GetVolumeResult(2).resultId, 33);
    EXPECT_FALSE(volumes.GetAttributes(0)->m_surfaceVisible);

    WqDatabaseMetaData meta;
    WqError error;
    ASSERT_TRUE(qi->GetResultInfo(&meta, &error));
    std::vector<int> scalars, vectors;
    for (int i = 0; i < meta.GetScalarResultInfos().GetCount(); ++i)
        scalars.push_back(meta.GetScalarResultInfos().Get(i)->GetId());
    for (int i = 0; i < meta.GetVectorResultInfos().GetCount(); ++i)
        vectors.push_back(meta.GetVectorResultInfos().Get(i)->GetId());
    // Ids come from every item in the order added: 22 is named by plane 2 even though plane 1
    // turned its vectors off, 33 by the volume, and 34 by the particle trace group, which has no
    // item.
    EXPECT_EQ(scalars, (std::vector<int>{21, 31, 32}));
    EXPECT_EQ(vectors, (std::vector<int>{22, 33, 34}));
    EXPECT_EQ(Vec(meta.GetScalarResultInfos().Get(0)->GetSectionIds()), (std::vector<int>{4}));
}

TEST_F(QelmPrecomputedTest, LegacyPropertiesOfACase)
{
    extraCaseIds = {1};
    // Case 1's properties entry names a file never written to the archive.
    caseProperties[1] = "Missing.xml";
    Open([](QelmDatabase& db) { PutNodes(db, 1, 1, false); });
    struct Case
    {
        int caseId;
        bool ok;
        const char* message;
    };
    for (const Case& c : {Case{0, true, ""}, Case{1, false, "Cannot read Properties.xml file for case ID 1"},
                          Case{5, false, "The specified case does not exist (case ID 5)"}}) {
        WqLegacyPropertyGroupAPI* root = new WqLegacyPropertyGroupAPI();
        root->AddRef();
        testing::internal::CaptureStdout();
        // Case 0 has no properties entry and succeeds. Case 1's file cannot be read, and case 5
        // does not exist. In every case, no groups are added to root.
        EXPECT_EQ(qi->ReadLegacyPropertiesFromArchive(c.caseId, root), c.ok) << c.caseId;
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(root->GetNumGroups(), 0);
        root->Release();
    }
}

TEST_F(QelmPrecomputedTest, GridValuesAndGridsThatDoNotFitTheirBlocks)
{
    Open([](QelmDatabase& db) {
        PutNodes(db, 1, 4, false);
        // Flags for the four grid points of a 2 × 2 grid over node block 1.
        PutScalars(db, 2, {1, 1, 0, 1});
        PutScalars(db, 3, {0.5f, 3.0e38f});
        PutVectors(db, 4, {WqVectorFloat(1, 2, 3)});
        struct Grid
        {
            int id, numI, numJ, scalars, vectors;
        };
        // Grids as (id, numI, numJ, scalar block, vector block). Grid 2's 10¹⁰ points far exceed
        // its four-node blocks. Grid 3 names a missing scalar block. Grid 4 swaps the scalar and
        // vector blocks.
        for (const Grid& g : {Grid{1, 2, 2, 3, 4}, Grid{2, 100000, 100000, -1, -1}, Grid{3, 2, 2, 9, -1},
                              Grid{4, 2, 2, 4, 3}}) {
            QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 40 + g.id);
            b->SetCuttingPlaneID(g.id);
            QelmPrecomputedState* s = State(1, {});
            s->grid.nodeBlockId = 1;
            s->grid.numI = g.numI;
            s->grid.numJ = g.numJ;
            s->grid.computedResultBlockId = 2;
            s->grid.scalarResultBlockId = g.scalars;
            s->grid.vectorResultBlockId = g.vectors;
            EXPECT_TRUE(b->AddState(s));
            Put(b);
        }
    });
    auto get = [&](int id, WqCutPlaneGrid** grid, int* code, std::string* log) {
        WqCutPlaneParameters parameters;
        parameters.SetId(id);
        WqFeatureExtractionResultPtrArray results;
        return Call([&](WqError* e) { return qi->GetCutPlane(parameters, 1, &results, grid, nullptr, e); }, code, log);
    };
    WqCutPlaneGrid* grid = nullptr;
    int code = 0;
    std::string log;
    ASSERT_TRUE(get(1, &grid, &code, &log));
    ASSERT_TRUE(grid && grid->GetScalars() && grid->GetVectors());
    // Block 3 holds two values for four points. 3.0e38 becomes U, and the two points without a
    // value stay U.
    EXPECT_EQ(Values(grid->GetScalars()), (std::vector<double>{0.5, U, U, U}));
    ASSERT_EQ(grid->GetVectors()->GetCount(), 4);
    EXPECT_EQ((*grid->GetVectors())[0].y, 2.0);
    EXPECT_EQ((*grid->GetVectors())[1].x, U);
    delete grid;
    // A grid far larger than its blocks is refused before anything is allocated.
    grid = nullptr;
    // 100000 × 100000 points do not match the blocks, so the call fails with code 8 and no grid is
    // handed out.
    EXPECT_FALSE(get(2, &grid, &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_FALSE(grid);
    EXPECT_NE(log.find("regular grid of 100000 x 100000 points does not match its blocks"), std::string::npos) << log;
    // A missing scalar block: nothing handed out.
    EXPECT_FALSE(get(3, &grid, &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("Could not find scalar result values block (block ID 9) for cutplane (ID 3) regular grid. "
                       "(DB ID 1)"),
              std::string::npos)
        << log;
    EXPECT_FALSE(grid);
    // A block of vectors named for scalars and one of scalars named for vectors give no
    // values (the grid's keep their undefined start).
    ASSERT_TRUE(get(4, &grid, &code, &log));
    EXPECT_EQ(Values(grid->GetScalars()), (std::vector<double>{U, U, U, U}));
    EXPECT_EQ((*grid->GetVectors())[0].x, U);
    delete grid;
}

TEST_F(QelmPrecomputedTest, KindTestsIgnoreTheCaseAndCurrentFilesNeverReadLegacyProperties)
{
    extraCaseIds = {1};
    caseProperties[1] = "Missing.xml";
    // The file is opened as case 1, while the iso-volume block is for case 0, yet
    // HasPrecomputedIsovolumes is still true.
    openCase = 1;
    Open([](QelmDatabase& db) {
        QelmPrecomputedIsovolumeBlock* v = new QelmPrecomputedIsovolumeBlock(&db, 40);
        v->SetCaseID(0);
        Put(v);
        QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 41);
        b->SetCaseID(1);
        b->SetMapScalarResultID(12);
        Put(b);
        // A stored result with id 12, which the cutting plane names as its mapped scalar.
        QelmResultBlock* r = new QelmResultBlock(&db, 60);
        r->SetName(WqString("Stress"));
        r->SetResultID(WqResultID(12, -1));
        r->SetResultType(1);
        r->SetResultMapping(1);
        Put(r);
    });
    EXPECT_TRUE(qi->HasPrecomputedIsovolumes());
    EXPECT_FALSE(qi->HasPrecomputedIsosurfaces());
    EXPECT_TRUE(qi->HasPrecomputedCuttingPlanes());
    // Without generic item blocks the case's (missing) properties are not read.
    WqCutPlaneManager planes;
    testing::internal::CaptureStdout();
    qi->AddPrecomputedCuttingPlanes(&planes);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Properties.xml"), std::string::npos);
    // Only block 41, of the opened case 1, becomes a plane.
    EXPECT_EQ(planes.GetNumPlanes(), 1);
    // A stored result keeps its own info.
    WqDatabaseMetaData meta;
    WqError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(qi->GetResultInfo(&meta, &error));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(meta.GetScalarResultInfos().GetCount(), 1);
    EXPECT_EQ(meta.GetScalarResultInfos().Get(0)->GetName(), WqString("Stress"));
}

TEST_F(QelmPrecomputedTest, MissingBlocksAreNamedInTheirMessages)
{
    Open([](QelmDatabase& db) {
        PutSurface(db);
        PutScalars(db, 3, {1, 2, 3, 4, 5, 6});
        // Planes 1 to 4: a part naming a missing face set, node, fringes or vector block;
        // planes 5 and 6: a grid naming a missing node or flags block.
        const std::vector<std::vector<int>> parts = {{9, 1, -1, -1}, {2, 9, -1, -1}, {2, 1, 9, -1}, {2, 1, -1, 9}};
        for (int i = 0; i < 6; ++i) {
            QelmPrecomputedCuttingPlaneBlock* b = new QelmPrecomputedCuttingPlaneBlock(&db, 40 + i);
            b->SetCuttingPlaneID(i + 1);
            QelmPrecomputedState* s =
                i < 4 ? State(1, {Part(parts[i][0], parts[i][1], parts[i][2], 1, parts[i][3])}) : State(1, {});
            if (i >= 4) {
                s->grid.nodeBlockId = i == 4 ? 9 : 1;
                s->grid.numI = 1;
                s->grid.numJ = 1;
                s->grid.computedResultBlockId = 9;
            }
            EXPECT_TRUE(b->AddState(s));
            Put(b);
        }
        QelmPrecomputedParticleTraceGroupBlock* g = new QelmPrecomputedParticleTraceGroupBlock(&db, 50);
        g->SetCaseID(0);
        g->SetGroupID(1);
        for (auto blocks : {std::vector<int>{9, 3, -1}, std::vector<int>{1, 9, -1}, std::vector<int>{1, 3, 9}}) {
            QelmParticleTrace* t = new QelmParticleTrace();
            t->positionsBlockId = blocks[0];
            t->timeStampsBlockId = blocks[1];
            t->mapScalarsBlockId = blocks[2];
            EXPECT_TRUE(g->AddTrace(t));
        }
        Put(g);
    });
    const std::vector<std::string> planeMessages = {
        "Could not find IFS block (block ID 9) for cutplane (ID 1) (DB ID 1)",
        "Could not find node block (block ID 9) for cutplane (ID 2) (DB ID 1)",
        "Could not find fringes scalar result values block (block ID 9) for cutplane (ID 3) (DB ID 1)",
        "Could not find vector result values block (block ID 9) for cutplane (ID 4) (DB ID 1)",
        "Could not find node block (block ID 9) for cutplane (ID 5) regular grid. (DB ID 1)",
        "Could not find result values block (block ID 9) for cutplane (ID 6) regular grid. (DB ID 1)",
    };
    for (int i = 0; i < 6; ++i) {
        WqCutPlaneParameters parameters;
        parameters.SetId(i + 1);
        WqFeatureExtractionResultPtrArray results;
        WqCutPlaneGrid* grid = nullptr;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Call([&](WqError* e) { return qi->GetCutPlane(parameters, 1, &results, &grid, nullptr, e); },
                          &code, &log));
        EXPECT_EQ(code, 8) << i;
        EXPECT_NE(log.find(planeMessages[static_cast<size_t>(i)]), std::string::npos) << log;
        EXPECT_FALSE(grid);
        // The result of a part is appended before its values fail.
        EXPECT_EQ(results.GetCount(), i >= 2 && i < 4 ? 1 : 0) << i;
    }
    const std::vector<std::string> traceMessages = {
        "Could not find node block (block ID 9) for particle trace (ID 1) (DB ID 1)",
        "Could not find trace time result values block (block ID 9) for particle trace (ID 1) (DB ID 1)",
        "Could not find trace scalar result values block (block ID 9) for particle trace (ID 1) (DB ID 1)",
    };
    // Traces 0 to 2 of group 1 name a missing position block, time block or scalar block in turn,
    // and each failure gives code 8 with the block named.
    for (int i = 0; i < 3; ++i) {
        WqParticleTraceData data;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Call([&](WqError* e) {
            return qi->GetParticleTrace(1, i, WqParticleTraceParameters(), 1, &data, nullptr, e);
        }, &code, &log));
        EXPECT_EQ(code, 8) << i;
        EXPECT_NE(log.find(traceMessages[static_cast<size_t>(i)]), std::string::npos) << log;
    }
}

} // namespace

} // namespace qelm_precomputed_test
