// The values the kit reader base hands to the reader framework, against the kit's test format
// library: results whole and by section, displacements (turned into the global system, with
// rotations, from coordinates), visibility, element sets, queries (by element, by element
// node, at nodes, over several states and results), results in element systems given by
// rotation angles, and sectioned results of remeshed models.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"
#include "MorImportCae/Readers/Vdm/VdmStateLoader.h"
#include "MorImportCae/Readers/tests/KitReaderTestSupport.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace vdm_reader_results_test {

namespace {

const double U = DBL_MAX; // the undefined value

// Nodes 1..5 (ids 101..105) at (1,2,3), (0,0,0), (1,0,0), (1,1,0), (0,1,0); node 1 has the
// result coordinate system 9 (axes turned 90 degrees about z: local x is global y).
// Element 1 (id 201) a quadrilateral on 1 2 3 4, element 2 (202) a triangle on 2 3 5,
// elements 3..9 (203..209) points on node 5. The model datasets are the kit's own, in the
// current library; the connectivity becomes the library's when `own`.
void BuildModel(KitTestLib* l, bool own = true)
{
    vis_Connect* c = KitTestFiveNodes(9);
    const int quad[4] = {1, 2, 3, 4}, tri[3] = {2, 3, 5}, point[1] = {5};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 2, 0, 0);
    vis_ConnectSetElemNode(c, 1, quad);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_TRI, 2, 0, 0);
    vis_ConnectSetElemNode(c, 2, tri);
    for (int e = 3; e <= 9; ++e) {
        vis_ConnectSetTopology(c, e, VIS_SHAPE_POINT, 1, 0, 0);
        vis_ConnectSetElemNode(c, e, point);
    }
    for (int e = 1; e <= 9; ++e) {
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 200 + e);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
    }
    KitTestTurnedSystem system;
    KitTestLibDefineModel(l, c, system.table);
    if (own)
        l->connect = c;
    else
        vis_ConnectEnd(c);
}

vdm_Dataset* Result(KitTestLib* l, const char* name, int rows, const std::vector<float>& values,
                    const char* dataType, const char* contents)
{
    vdm_Dataset* ds = KitTestLibPublish(l, name, rows, static_cast<int>(values.size()) / rows, SYS_FLOAT,
                                        values.data());
    KitTestLibAddText(ds, "DataType", dataType);
    KitTestLibAddText(ds, "Contents", contents);
    return ds;
}

vdm_Dataset* Ints(KitTestLib* l, const char* name, const std::vector<int>& v)
{
    return KitTestLibPublish(l, name, 1, static_cast<int>(v.size()), SYS_INTEGER, v.data());
}

// A tensor (xx, 0, 0, 0, 0, 0) for each xx.
std::vector<float> Tensors(const std::vector<float>& xx)
{
    std::vector<float> v;
    for (float x : xx)
        v.insert(v.end(), {x, 0, 0, 0, 0, 0});
    return v;
}

std::vector<double> DTensors(const std::vector<double>& xx)
{
    std::vector<double> v;
    for (double x : xx)
        v.insert(v.end(), {x, 0, 0, 0, 0, 0});
    return v;
}

// Element 1 three sections, element 2 two, the points one each; the tensors' xx run 1..12.
void SectionedStress(KitTestLib* l, const char* name)
{
    Ints(l, "SECT.E", {3, 2, 1, 1, 1, 1, 1, 1, 1});
    KitTestLibAddText(Result(l, name, 6, Tensors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "Tensor", "Strain"),
                      "Link.Section", "SECT.E");
}

// Two states (steps 1 and 2 of case 1).
void BuildResults(KitTestLib* l)
{
    BuildModel(l);
    Result(l, "TEMP.N:1:1", 1, {10, 20, 30, 40, 50}, "Scalar", "Temperature");
    Result(l, "TEMP.N:1:2", 1, {11, 21, 31, 41, 51}, "Scalar", "Temperature");
    KitTestLibAddText(Result(l, "D.N:1:1", 3, {1, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, "Vector", "Displacement"),
                      "Link.Cid", "CID.N");
    // Translation (n, 0, 0) and rotation (0, 0, n) at node n.
    std::vector<float> sixDof;
    for (int n = 1; n <= 5; ++n)
        sixDof.insert(sixDof.end(), {float(n), 0, 0, 0, 0, float(n)});
    Result(l, "D.N:1:2", 6, sixDof, "SixDof", "Displacement");
    // Element-node stresses: element 1's nodes 1..4, element 2's 5..7, the points 8..14.
    Result(l, "S.EL:1:1", 6, Tensors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), "Tensor", "Stress");
    SectionedStress(l, "E.E:1:1");
    // Stresses in element systems: element 1's turned 90 degrees about z.
    Result(l, "RA.E:1:1", 3, {0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
           "Vector", "Angles");
    KitTestLibAddText(Result(l, "S.E:1:1", 6, Tensors({1, 1, 1, 1, 1, 1, 1, 1, 1}), "Tensor", "Element stress"),
                      "Link.RotAng", "RA.E:1:1");
    Result(l, "DELETED.E:1:1", 1, {0, 1, 0, 0, 0, 0, 0, 0, 1}, "Scalar", "Deleted");
    Result(l, "ERR.N:1:1", 9, std::vector<float>(45, 1.0f), "GeneralTensor", "Error");
    Ints(l, "SET.ELEM.T:4", {1, 5, 9});
    Ints(l, "SET.ELEM.T:5", {1, 10});
}

class VdmReaderResultsTest : public KitReaderTest
{
protected:
    // Init, meta data and the geometry of the first state; the log in `log`.
    bool open(const std::function<void(KitTestLib*)>& build = BuildResults)
    {
        lib->build = build;
        WqStringArray files;
        files.Add(WqString(L"model.test"));
        QelRDatabaseInfo info;
        QelRGeometry g;
        QelRGeometrySpec spec;
        spec.stateId = 1000;
        testing::internal::CaptureStdout();
        const bool ok = reader->Init(files, nullptr, nullptr) && reader->GetMetaData(info, nullptr, nullptr) &&
                        reader->GetGeometry(spec, g, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    const VdmResultInfo* infoOf(const std::string& dataset) const
    {
        for (const VdmResultInfo* i : reader->resultInfos())
            if (i->datasetName() == dataset)
                return i;
        ADD_FAILURE() << dataset;
        return nullptr;
    }
    QelRResultSpec spec(const std::string& dataset, int sectionId = -1)
    {
        QelRResultSpec s;
        const VdmResultInfo* i = infoOf(dataset);
        s.stateId = i ? i->stateId() : -1;
        s.resultId = i ? i->resultId() : -1;
        s.sectionId = sectionId;
        return s;
    }
    // GetResults: the values, or nothing with the log in `log`.
    std::vector<double> results(const QelRResultSpec& s, int* components = nullptr)
    {
        QelRResult r;
        testing::internal::CaptureStdout();
        const bool ok = reader->GetResults(s, r, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        if (!ok) {
            EXPECT_EQ(r.GetNumGroups(), 0);
            return {};
        }
        EXPECT_EQ(r.GetNumGroups(), 1);
        const QelRResultGroup* g = r.GetGroup(0);
        if (components)
            *components = g->GetNumComponents();
        return std::vector<double>(g->GetValues(), g->GetValues() + g->GetNumItems() * g->GetNumComponents());
    }
    int sectionId(const std::string& dataset, int index) const
    {
        const VdmResultSectionInfoManager* m = reader->findSectionManager(infoOf(dataset)->sectionLink());
        std::vector<int> ids;
        if (!m || !m->sectionIds(ids) || index >= static_cast<int>(ids.size()))
            return -2;
        return ids[static_cast<std::size_t>(index)];
    }
    // A query's answer as (state, result, item, sub-entity, values) rows; false with the log.
    struct Row
    {
        int state, result, item, sub;
        std::vector<double> values;
        bool operator==(const Row& o) const
        {
            return state == o.state && result == o.result && item == o.item && sub == o.sub && values == o.values;
        }
    };
    bool query(const std::vector<int>& states, const std::vector<int>& resultIds, int section,
               const std::vector<std::pair<int, int>>& items, std::vector<Row>& rows)
    {
        QelRQuerySpec q;
        for (int s : states)
            q.stateIds.Add(s);
        for (int r : resultIds)
            q.resultIds.Add(r);
        q.sectionId = section;
        for (const auto& item : items) {
            QelRQueryItem i;
            i.geometryId = 0;
            i.groupIndex = 0;
            i.byId = 0;
            i.item = item.first;
            i.subIndex = static_cast<unsigned char>(item.second);
            q.items.push_back(i);
        }
        QelRDataValueCollection answer;
        testing::internal::CaptureStdout();
        const bool ok = reader->QueryResult(q, answer, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        rows.clear();
        for (int k = 0; k < answer.GetNumValues(); ++k) {
            const QelRDataValue* v = answer.GetValue(k);
            EXPECT_EQ(v->geometryId, section);
            EXPECT_EQ(v->groupIndex, 0);
            rows.push_back({v->stateId, v->resultId, v->item, v->subIndex,
                            std::vector<double>(v->values.GetData(), v->values.GetData() + v->values.GetCount())});
        }
        return ok;
    }

    std::string log;
};

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST_F(VdmReaderResultsTest, ResultsWholeAndBySection)
{
    ASSERT_TRUE(open()) << log;
    int components = 0;
    EXPECT_EQ(results(spec("TEMP.N:1:2"), &components), std::vector<double>({11, 21, 31, 41, 51})) << log;
    EXPECT_EQ(components, 1);
    std::vector<double> all;
    for (double xx = 1; xx <= 14; ++xx)
        all.push_back(xx);
    EXPECT_EQ(results(spec("S.EL:1:1"), &components), DTensors(all)) << log;
    EXPECT_EQ(components, 6);

    // The second section: the points have only one, and get undefined values.
    const int second = sectionId("E.E:1:1", 1);
    const std::vector<double> bySection = results(spec("E.E:1:1", second));
    const std::vector<double> undefined(6, U);
    std::vector<double> expected = DTensors({2, 5});
    for (int e = 3; e <= 9; ++e)
        expected.insert(expected.end(), undefined.begin(), undefined.end());
    EXPECT_EQ(bySection, expected) << log;
    EXPECT_EQ(results(spec("E.E:1:1")).size(), 12u * 6) << log;

    // Failures: a result no state has, a data type the reading does not handle.
    QelRResultSpec unknown = spec("TEMP.N:1:1");
    unknown.resultId = 999;
    EXPECT_TRUE(results(unknown).empty());
    EXPECT_NE(log.find("Error getting Vdm result info"), std::string::npos) << log;
    EXPECT_TRUE(results(spec("ERR.N:1:1")).empty());
    EXPECT_NE(log.find("Data type 3 is unhandled."), std::string::npos) << log;
    EXPECT_NE(log.find("Error reading result"), std::string::npos) << log;
}

TEST_F(VdmReaderResultsTest, ElementSystemsByRotationAngles)
{
    ASSERT_TRUE(open()) << log;
    // Element 1 is turned 90 degrees about z: its local xx is the global yy.
    std::vector<double> expected = {0, 1, 0, 0, 0, 0};
    const std::vector<double> rest = DTensors(std::vector<double>(8, 1.0));
    expected.insert(expected.end(), rest.begin(), rest.end());
    ExpectNear(results(spec("S.E:1:1")), expected);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    // The same through the state loader's read of every element.
    WqRealArray all;
    ASSERT_TRUE(reader->access().dataset("S.E:1:1").read(all));
    ExpectNear(std::vector<double>(all.GetData(), all.GetData() + all.GetCount()), expected);

    // Not turned when the transformation is off.
    reader->setTransformToGlobal(false);
    EXPECT_EQ(results(spec("S.E:1:1")), DTensors(std::vector<double>(9, 1.0)));
}

TEST_F(VdmReaderResultsTest, Displacements)
{
    ASSERT_TRUE(open()) << log;
    const auto displacements = [&](const QelRResultSpec& s, QelRDisplacement& d) {
        testing::internal::CaptureStdout();
        const bool ok = reader->GetDisplacements(s, d, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        return ok;
    };
    // Node 1's displacement lies in the system 9 and is turned into the global system.
    QelRDisplacement turned;
    ASSERT_TRUE(displacements(spec("D.N:1:1"), turned)) << log;
    ASSERT_EQ(turned.GetNumGroups(), 1);
    const QelRDisplacementGroup* g = turned.GetGroup(0);
    EXPECT_EQ(g->GetNumNodes(), 5);
    EXPECT_EQ(g->GetNumComponents(), 3);
    ExpectNear(std::vector<double>(g->GetValues(), g->GetValues() + 15),
               {0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0});

    // Six values per node: a translation and a rotation for each node.
    QelRDisplacement rotations;
    ASSERT_TRUE(displacements(spec("D.N:1:2"), rotations)) << log;
    g = rotations.GetGroup(0);
    EXPECT_EQ(g->GetNumNodes(), 5);
    EXPECT_EQ(g->GetNumComponents(), 6);
    EXPECT_EQ(std::vector<double>(g->GetValues() + 24, g->GetValues() + 30), std::vector<double>({5, 0, 0, 0, 0, 5}));

    // A scalar is no displacement; a result no state has.
    QelRDisplacement none;
    EXPECT_FALSE(displacements(spec("TEMP.N:1:1"), none));
    EXPECT_NE(log.find("3 or 6 values per node"), std::string::npos) << log;
    QelRResultSpec unknown = spec("D.N:1:1");
    unknown.resultId = 999;
    EXPECT_FALSE(displacements(unknown, none));
    EXPECT_NE(log.find("Error getting Vdm result info"), std::string::npos) << log;
    EXPECT_EQ(none.GetNumGroups(), 0);
}

// A node in a coordinate system that the model does not define: the transformation into the
// global system cannot be set up; the values are handed on as they are stored, after a line
// that says so with the kit's own text.
TEST_F(VdmReaderResultsTest, AnUndefinedCoordinateSystemIsReported)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        vis_Connect* c = KitTestFiveNodes(1);
        const int point[1] = {5};
        vis_ConnectSetTopology(c, 1, VIS_SHAPE_POINT, 1, 0, 0);
        vis_ConnectSetElemNode(c, 1, point);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, 1, 201);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, 1, 1);
        vis_ConnectSetNodeAssoc(c, 4, 1, 77); // node 1 in system 77, which no table holds
        KitTestTurnedSystem system;
        KitTestLibDefineModel(l, c, system.table);
        l->connect = c;
        KitTestLibAddText(Result(l, "D.N:1:1", 3, {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, "Vector",
                                 "Displacement"),
                          "Link.Cid", "CID.N");
    })) << log;
    QelRDisplacement d;
    testing::internal::CaptureStdout();
    const bool ok = reader->GetDisplacements(spec("D.N:1:1"), d, nullptr, nullptr);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error setting up local > global transformation. Vdm : "), std::string::npos) << log;
    EXPECT_NE(log.find("csysid= 77"), std::string::npos) << log;
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(d.GetNumGroups(), 1);
    const QelRDisplacementGroup* g = d.GetGroup(0);
    ExpectNear(std::vector<double>(g->GetValues(), g->GetValues() + 15),
               {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0});
}

TEST_F(VdmReaderResultsTest, DisplacementsFromCoordinates)
{
    reader->m_displacementFromCoordinates = true;
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Result(l, "X.N:1:1", 3, {1.5f, 2, 2.5f, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Vector", "Position");
    })) << log;
    QelRDisplacement d;
    ASSERT_TRUE(reader->GetDisplacements(spec("X.N:1:1"), d, nullptr, nullptr));
    const QelRDisplacementGroup* g = d.GetGroup(0);
    ASSERT_EQ(g->GetNumNodes(), 5);
    std::vector<double> expected(15, 0.0);
    expected[0] = 0.5;
    expected[2] = -0.5;
    EXPECT_EQ(std::vector<double>(g->GetValues(), g->GetValues() + 15), expected);
}

// Results that only some nodes or elements carry (a list of them, one row): the listed
// entities get their values in list order, the others zeros; an entity listed again takes
// its later values, unless their first word is all ones (no values), in doubles and in the
// floats of a single-precision read.
TEST_F(VdmReaderResultsTest, ResultsOfListedEntities)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Ints(l, "IDX.N", {4, 2});
        KitTestLibAddText(Result(l, "PRES.N:1:1", 1, {7, 9}, "Scalar", "Pressure"), "Link.Index", "IDX.N");
        const std::uint32_t ones = ~std::uint32_t(0);
        float none = 0;
        std::memcpy(&none, &ones, sizeof none);
        Ints(l, "IDX.E", {9, 1, 9});
        KitTestLibAddText(Result(l, "F.E:1:1", 3, {1, 2, 3, 4, 5, 6, none, 0, 0}, "Vector", "Force"), "Link.Index",
                          "IDX.E");
    })) << log;
    EXPECT_EQ(results(spec("PRES.N:1:1")), std::vector<double>({0, 9, 0, 7, 0})) << log;
    std::vector<double> force(27, 0.0);
    for (int k = 0; k < 3; ++k) {
        force[static_cast<std::size_t>(k)] = 4 + k;
        force[static_cast<std::size_t>(24 + k)] = 1 + k;
    }
    EXPECT_EQ(results(spec("F.E:1:1")), force) << log;

    QelRResultSpec single = spec("F.E:1:1");
    single.singlePrecision = true;
    QelRResult r;
    ASSERT_TRUE(reader->GetResults(single, r, nullptr, nullptr));
    ASSERT_EQ(r.GetNumGroups(), 1);
    const QelRResultGroup* g = r.GetGroup(0);
    ASSERT_EQ(g->GetNumItems() * g->GetNumComponents(), 27);
    std::vector<double> got(27);
    for (int k = 0; k < 27; ++k)
        got[static_cast<std::size_t>(k)] = g->GetFloats() ? g->GetFloats()[k] : g->GetValues()[k];
    EXPECT_EQ(got, force);
}

TEST_F(VdmReaderResultsTest, VisibilityAndSets)
{
    ASSERT_TRUE(open()) << log;
    QelRVisibility visibility;
    ASSERT_TRUE(reader->GetVisibility(spec("DELETED.E:1:1"), visibility, nullptr, nullptr));
    ASSERT_EQ(visibility.GetNumGroups(), 1);
    const QelRVisibilityGroup* v = visibility.GetGroup(0);
    ASSERT_EQ(v->GetNumItems(), 9);
    EXPECT_EQ(std::vector<unsigned char>(v->GetValues(), v->GetValues() + 9),
              std::vector<unsigned char>({1, 0, 1, 1, 1, 1, 1, 1, 0}));
    QelRResultSpec unknown = spec("DELETED.E:1:1");
    unknown.resultId = 999;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader->GetVisibility(unknown, visibility, nullptr, nullptr));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error getting Vdm visibility result info"), std::string::npos) << log;
    // Flags whose values cannot be read (a data type the reading refuses).
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader->GetVisibility(spec("ERR.N:1:1"), visibility, nullptr, nullptr));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error reading visibility result"), std::string::npos) << log;
    EXPECT_EQ(visibility.GetNumGroups(), 1);

    // Set 4 holds the elements 1, 5 and 9.
    QelRSet set;
    ASSERT_TRUE(reader->GetSet(4, set, nullptr, nullptr));
    ASSERT_EQ(set.GetNumItems(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.GetItems()[i].item, 4 * i);
        EXPECT_EQ(set.GetItems()[i].geometryInstanceId, 0); // the base mesh
        EXPECT_EQ(set.GetItems()[i].geometryId, 0);
        EXPECT_EQ(set.GetItems()[i].groupIndex, 0);
    }
    // A set naming an element the model does not hold, and a set that does not exist.
    for (int id : {5, 7}) {
        QelRSet bad;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(reader->GetSet(id, bad, nullptr, nullptr));
        log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Error reading dataset SET.ELEM.T:" + std::to_string(id)), std::string::npos) << log;
        EXPECT_EQ(bad.GetNumItems(), 0);
    }
}

TEST_F(VdmReaderResultsTest, QueriesByElementNodeAndState)
{
    ASSERT_TRUE(open()) << log;
    const int stress = infoOf("S.EL:1:1")->resultId();
    std::vector<Row> rows;
    // Element 1's first node (255: the element as a whole) and third node; element 2's first.
    ASSERT_TRUE(query({1000}, {stress}, -1, {{0, 255}, {1, 0}, {0, 2}}, rows)) << log;
    const std::vector<Row> expected = {{1000, stress, 0, 255, DTensors({1})},
                                       {1000, stress, 0, 2, DTensors({3})},
                                       {1000, stress, 1, 0, DTensors({5})}};
    EXPECT_EQ(rows, expected);
    // A node the element does not have, an element the model does not hold.
    EXPECT_FALSE(query({1000}, {stress}, -1, {{0, 4}}, rows));
    EXPECT_FALSE(query({1000}, {stress}, -1, {{9, 255}}, rows));
    EXPECT_NE(log.find("the query names element 9"), std::string::npos) << log;
    // A result the state does not have.
    EXPECT_FALSE(query({1000}, {999}, -1, {{0, 255}}, rows));
    EXPECT_NE(log.find("Error reading the result"), std::string::npos) << log;

    // Two states and two node results: state by state, result by result, node by node.
    const int temperature = infoOf("TEMP.N:1:1")->resultId();
    const int displacement = infoOf("D.N:1:1")->resultId();
    ASSERT_TRUE(query({1000, 1001}, {temperature, displacement}, -1, {{4, 255}, {1, 255}}, rows)) << log;
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (Row{1000, temperature, 4, 255, {50}}));
    EXPECT_EQ(rows[1], (Row{1000, temperature, 1, 255, {20}}));
    EXPECT_EQ(rows[2], (Row{1000, displacement, 4, 255, {0, 0, 0}}));
    EXPECT_EQ(rows[3], (Row{1000, displacement, 1, 255, {1, 0, 0}}));
    EXPECT_EQ(rows[4], (Row{1001, temperature, 4, 255, {51}}));
    EXPECT_EQ(rows[7], (Row{1001, displacement, 1, 255, {2, 0, 0, 0, 0, 2}}));

    // One section of a sectioned element result.
    const int strain = infoOf("E.E:1:1")->resultId();
    const int third = sectionId("E.E:1:1", 2);
    ASSERT_TRUE(query({1000}, {strain}, third, {{0, 255}, {1, 255}}, rows)) << log;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, DTensors({3}));
    EXPECT_EQ(rows[1].values, std::vector<double>(6, U));
}

TEST_F(VdmReaderResultsTest, ElementNodeResultShownAtNodes)
{
    ASSERT_TRUE(open()) << log;
    const int stress = infoOf("S.EL:1:1")->resultId();
    const int atNodes = reader->maxResultId() + 1;
    reader->m_substituteResultId.Set(atNodes, stress);
    QelRResultSpec s = spec("S.EL:1:1");
    s.resultId = atNodes;
    // Node 5 is shared by the triangle (7) and the seven points (8 .. 14).
    const std::vector<double> values = results(s);
    ASSERT_EQ(values.size(), 5u * 6) << log;
    EXPECT_NEAR(values[6 * 4], (7.0 + 8 + 9 + 10 + 11 + 12 + 13 + 14) / 8, 1e-9);
    EXPECT_NEAR(values[0], 1, 1e-9);

    // Queried, the items are nodes.
    std::vector<Row> rows;
    ASSERT_TRUE(query({1000}, {atNodes}, -1, {{0, 255}, {4, 255}}, rows)) << log;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, atNodes);
    EXPECT_EQ(rows[0].item, 0);
    EXPECT_NEAR(rows[0].values[0], 1, 1e-9);
    EXPECT_NEAR(rows[1].values[0], values[6 * 4], 1e-9);
    EXPECT_FALSE(query({1000}, {atNodes}, -1, {{5, 255}}, rows));
}

TEST_F(VdmReaderResultsTest, SectionsFollowTheRemeshedMesh)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildResults(l);
        const int library = KitTestLibPublishLibrary(l, "REMESH.L:1");
        KitTestLibEnter(l, 1, library);
        BuildModel(l, false);
        // The section dataset at the base's index: both results share one section link.
        int base = -1, found = 0, count = 0;
        vdm_LibrarySearch(l->library, "SECT.E", 1, &base, &found);
        vdm_LibraryGetNumDataset(l->sublibraries[library].library, &count);
        for (int k = 0; count + k < base; ++k)
            Ints(l, ("FILL.T:" + std::to_string(k)).c_str(), {0});
        // The remeshed model: element 2 has one section, the others two.
        Ints(l, "SECT.E", {2, 1, 2, 2, 2, 2, 2, 2, 2});
        KitTestLibAddText(Result(l, "E.E:1:3", 6, Tensors({1, 2, 20, 30, 31, 40, 41, 50, 51, 60, 61, 70, 71, 80, 81,
                                                           90, 91}),
                                 "Tensor", "Strain"),
                          "Link.Section", "SECT.E");
        KitTestLibEnter(l, 3, -1);
    })) << log;
    const VdmResultInfo* remeshed = infoOf("E.E:1:3");
    ASSERT_EQ(remeshed->remeshIndex(), 0);
    ASSERT_EQ(remeshed->sectionLink(), infoOf("E.E:1:1")->sectionLink());
    const int second = sectionId("E.E:1:1", 1);

    // The base mesh's sections, then the remeshed one's after its geometry, then back.
    const std::vector<double> undefined(6, U);
    std::vector<double> base = DTensors({2, 5});
    for (int e = 3; e <= 9; ++e)
        base.insert(base.end(), undefined.begin(), undefined.end());
    EXPECT_EQ(results(spec("E.E:1:1", second)), base) << log;

    // The state loader's model is of the mesh it was loaded for.
    WqRealArray all;
    ASSERT_TRUE(reader->access().dataset("S.EL:1:1").read(all));
    EXPECT_TRUE(reader->access().stateLoader()->modelLoaded());
    QelRGeometry g;
    QelRGeometrySpec geometry;
    geometry.stateId = remeshed->stateId();
    ASSERT_TRUE(reader->GetGeometry(geometry, g, nullptr, nullptr));
    EXPECT_FALSE(reader->access().stateLoader()->modelLoaded());
    std::vector<double> after = DTensors({2});
    after.insert(after.end(), undefined.begin(), undefined.end());
    const std::vector<double> seconds = DTensors({31, 41, 51, 61, 71, 81, 91});
    after.insert(after.end(), seconds.begin(), seconds.end());
    EXPECT_EQ(results(spec("E.E:1:3", second)), after) << log;
    EXPECT_EQ(remeshed->sectionsRemeshIndex(), 0);
    EXPECT_EQ(infoOf("E.E:1:1")->sectionsRemeshIndex(), 0); // built for the remeshed mesh now
    EXPECT_EQ(results(spec("E.E:1:3", second)), after) << log; // reused

    geometry.stateId = 1000;
    ASSERT_TRUE(reader->GetGeometry(geometry, g, nullptr, nullptr));
    EXPECT_EQ(results(spec("E.E:1:1", second)), base) << log;
}

TEST_F(VdmReaderResultsTest, SectionValuesPickedFromAllSections)
{
    ASSERT_TRUE(open()) << log;
    const VdmResultInfo* info = infoOf("E.E:1:1");
    WqRealArray all, out;
    ASSERT_TRUE(reader->access().dataset("E.E:1:1").read(all));
    ASSERT_TRUE(reader->getResultSectionResults(info, sectionId("E.E:1:1", 0), 6, all, out));
    ASSERT_EQ(out.GetCount(), 9 * 6);
    for (int e = 0; e < 9; ++e)
        EXPECT_EQ(out[6 * e], (std::vector<double>{1, 4, 6, 7, 8, 9, 10, 11, 12})[static_cast<std::size_t>(e)]);
    // Values that do not hold what the sections describe, and a result at nodes.
    WqRealArray shortValues;
    shortValues.SetValues(all.GetData(), 30);
    EXPECT_FALSE(reader->getResultSectionResults(info, sectionId("E.E:1:1", 0), 6, shortValues, out));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader->getResultSectionResults(infoOf("TEMP.N:1:1"), 1000, 1, all, out));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unsupported result mapping type while getting section results"), std::string::npos) << log;
}

} // namespace

} // namespace vdm_reader_results_test
