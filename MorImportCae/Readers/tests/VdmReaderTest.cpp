// The kit reader base over the kit's test format library: meta data (states, load cases,
// result names and ids, sets, units), geometry (parts, nodes, elements, polyhedra, the
// element-type filter, remesh libraries) and models whose counts do not fit their datasets.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibCore/gznString.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/tests/KitReaderTestSupport.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace vdm_reader_test {

namespace {

// Publishes an integer dataset with `rows` values per entity; the entity count is v.size() / rows,
// so the three order numbers of five elements (15 values, rows 3) give 5 entities, and an empty
// vector gives 0.
vdm_Dataset* Ints(KitTestLib* l, const char* name, int rows, const std::vector<int>& v)
{
    return KitTestLibPublish(l, name, rows, static_cast<int>(v.size()) / rows, SYS_INTEGER, v.data());
}

// The float counterpart of Ints: the 27 coordinates of BuildModel with rows 3 publish as 9 node
// entities.
vdm_Dataset* Reals(KitTestLib* l, const char* name, int rows, const std::vector<float>& v)
{
    return KitTestLibPublish(l, name, rows, static_cast<int>(v.size()) / rows, SYS_FLOAT, v.data());
}

// A result dataset of `rows` values per entity with its contents and data type.
vdm_Dataset* Result(KitTestLib* l, const char* name, const char* contents, const char* type, int rows = 1,
                    int entities = 5)
{
    // The dataset is published without values (null data): only its shape and texts matter to the
    // meta data tests. The default of 5 entities is BuildModel's element count; node results pass
    // 9 and element-node results 19.
    vdm_Dataset* ds = KitTestLibPublish(l, name, rows, entities, SYS_FLOAT, nullptr);
    // A null contents publishes no "Contents" text; "DataType" is always added.
    if (contents)
        KitTestLibAddText(ds, "Contents", contents);
    KitTestLibAddText(ds, "DataType", type);
    return ds;
}

// Attaches a single number under `key`. The tests read "Time" back as a state's reference type 1
// with that value and "LoadFactor" as reference type 3.
void AddTime(vdm_Dataset* ds, const char* key, float value)
{
    KitTestLibAddNumbers(ds, key, 2, 1, &value);
}

// The model of most tests, on nine nodes (ids 101 .. 109):
//   1 hexahedron (nodes 1-8), part 1, solid
//   2 polyhedral pyramid on the top face (5-8) and apex 9, part 2, solid
//   3 triangle (1, 2, 6), part 2, shell
//   4 beam (4, 8), part 1, beam, order number 0
//   5 point (9), part 1, plot element
// Element ids 11 .. 15.
// The remeshed copy (moved up by dz) has its datasets only; withTypes false leaves out
// "ELEM.TYPE.E".
void BuildModel(KitTestLib* l, float dz = 0.0f, bool withTypes = true)
{
    // The kit connectivity object of 9 nodes and 5 elements; nodes and elements are numbered from
    // 1 in it.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 9, 5);
    // A unit cube (nodes 1-8) and the pyramid's apex (node 9) at z = 2.
    const double x[9][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                            {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0.5, 2}};
    std::vector<float> coordinates;
    std::vector<int> nodeIds;
    // Each node goes into the connectivity object with its user id 100 + n, and also into the flat
    // X.N coordinates and the NID.N ids, which the reader reads when there is no object.
    for (int n = 1; n <= 9; ++n) {
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
        for (int k = 0; k < 3; ++k)
            coordinates.push_back(static_cast<float>(x[n - 1][k]) + (k == 2 ? dz : 0.0f));
        nodeIds.push_back(100 + n);
    }
    const int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex);
    // Five faces, each written closed, its first node repeated at its end: (5,8,7,6,5), (5,6,9,5),
    // (6,7,9,6), (7,8,9,7), (8,5,9,8), 21 values in all, the length handed to SetTopology.
    const int faces[21] = {5, 8, 7, 6, 5, 5, 6, 9, 5, 6, 7, 9, 6, 7, 8, 9, 7, 8, 5, 9, 8};
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_POLYHEDRON, 21, 0, 0);
    vis_ConnectSetElemNode(c, 2, faces);
    const int tri[3] = {1, 2, 6};
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_TRI, 0, 0, 0);
    vis_ConnectSetElemNode(c, 3, tri);
    const int beam[2] = {4, 8};
    vis_ConnectSetTopology(c, 4, VIS_SHAPE_LINE, 0, 0, 0);
    vis_ConnectSetElemNode(c, 4, beam);
    const int point[1] = {9};
    vis_ConnectSetTopology(c, 5, VIS_SHAPE_POINT, 0, 0, 0);
    vis_ConnectSetElemNode(c, 5, point);
    // Part per element: the hexahedron, beam and point in part 1, the polyhedron and triangle in
    // part 2; only part 2 gets a name, so part 1 is listed under the reader's default "Part 1".
    const int parts[5] = {1, 2, 2, 1, 1};
    for (int e = 1; e <= 5; ++e)
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, parts[e - 1]);
    vis_ConnectSetPartName(c, 2, "Cap");
    // Only the base model's object is handed to the library; a remeshed copy ends its object at
    // once, so its geometry is known to the reader through the datasets below alone.
    if (dz == 0.0f)
        l->connect = c;
    else
        vis_ConnectEnd(c);

    // The same model again as datasets: coordinates three per node, node ids 101..109, element ids
    // 11..15 and the kit shape codes.
    Reals(l, "X.N", 3, coordinates);
    Ints(l, "NID.N", 1, nodeIds);
    Ints(l, "EID.E", 1, {11, 12, 13, 14, 15});
    Ints(l, "ELEM.SHAP.E", 1,
         {VIS_SHAPE_HEX, VIS_SHAPE_POLYHEDRON, VIS_SHAPE_TRI, VIS_SHAPE_LINE, VIS_SHAPE_POINT});
    // Three order numbers per element: 2 for the hexahedron, polyhedron and triangle, 0 for the
    // beam, 1 for the point, read through elementTypeOf as in the tables test.
    Ints(l, "ELEM.MIJK.E", 3, {2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0});
    // Per-element types 1, 1, 2, 4, 12; by the FilterBits table these answer to the filter bits
    // 0x1, 0x1, 0x2, 0x10 and 0x8000. Without them an element-type filter cannot be applied.
    if (withTypes)
        Ints(l, "ELEM.TYPE.E", 1, {1, 1, 2, 4, 12});
}

// Adds to the base fixture's reader and test library the per-test meta data target, the captured
// log and, for tests going through the framework, an interface and its meta data.
class VdmReaderTest : public KitReaderTest
{
protected:
    // The interface is deleted first, taking its reader with it, and the meta data reference
    // released, before the base fixture tears down the library the reader used.
    void TearDown() override
    {
        delete dataInterface; // owns its reader
        dataInterface = nullptr;
        if (metaData)
            metaData->Release();
        KitReaderTest::TearDown();
    }

    // A one-name file list; the ".test" extension is what CanOpen accepts in the tests below.
    static WqStringArray Files(const wchar_t* name = L"model.test")
    {
        WqStringArray files;
        files.Add(WqString(name));
        return files;
    }
    // The builder is stored in the library, which runs it when the reader opens the file, so
    // datasets are defined only through `build`.
    bool init(const std::function<void(KitTestLib*)>& build)
    {
        lib->build = build;
        return reader->Init(Files(), nullptr, nullptr);
    }
    // Init and meta data, the log in `log`.
    bool open(const std::function<void(KitTestLib*)>& build)
    {
        // Stdout is captured around the calls so the reader's log can be printed with a failed
        // assertion; the capture is always ended, whether or not the calls succeed.
        testing::internal::CaptureStdout();
        // The meta data is asked for only when Init succeeds.
        const bool ok = init(build) && reader->GetMetaData(*info, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    // Reads the geometry of one state; the log of this request replaces the previous one in `log`.
    bool geometry(int stateId, QelRGeometry& g)
    {
        QelRGeometrySpec spec;
        spec.stateId = stateId;
        testing::internal::CaptureStdout();
        const bool ok = reader->GetGeometry(spec, g, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    // Returns the nth description of a dataset: nth counts down only on a matching name, so nth 1
    // gives the second match, and null comes back when there are fewer matches.
    const VdmResultInfo* infoOf(const std::string& dataset, int nth = 0) const
    {
        for (const VdmResultInfo* i : reader->resultInfos())
            if (i->datasetName() == dataset && nth-- == 0)
                return i;
        return nullptr;
    }

    // Recreated with reset between the cases of looping tests so no case sees another's
    // descriptions.
    std::unique_ptr<QelRDatabaseInfo> info{new QelRDatabaseInfo};
    std::string log;
    WqDataFEMInterface* dataInterface = nullptr;
    WqDatabaseMetaData* metaData = nullptr;
};

// Copies an id array into a vector; a null array gives an empty vector.
std::vector<int> Ids(const WqIntArray* a)
{
    return a ? std::vector<int>(a->GetData(), a->GetData() + a->GetCount()) : std::vector<int>();
}

// ------------------------------------------------------------------------ tables

TEST(VdmReaderTables, ElementTypesFromShapeAndOrder)
{
    const struct
    {
        int shape, i, j, k, type;
    } rows[] = {
        {8, 2, 0, 0, 20}, {9, 3, 1, 1, 20}, // polyhedra whatever the order numbers
        {7, 3, 1, 0, 21},                   // a mid-face node: unsupported
        {0, 1, 0, 0, 17}, {0, 0, 0, 0, 21}, {0, 2, 0, 0, 21},
        {1, 2, 0, 0, 0},  {1, 3, 0, 0, 1},  {1, 0, 0, 0, 0},  {1, 4, 0, 0, 21},
        {2, 2, 0, 0, 2},  {2, 3, 0, 0, 3},  {2, 3, 0, 1, 3}, // k matters for solids only
        {3, 2, 0, 0, 4},  {3, 3, 0, 0, 5},
        {4, 2, 0, 0, 7},  {4, 3, 0, 0, 8},  {4, 3, 0, 1, 21},
        {5, 2, 0, 0, 18}, {5, 3, 0, 0, 19},
        {6, 2, 0, 0, 11}, {6, 3, 0, 0, 12},
        {7, 2, 0, 0, 9},  {7, 3, 0, 0, 10}, {7, 0, 0, 0, 9}, {7, 1, 0, 0, 21},
        {10, 2, 0, 0, 21}, {-1, 2, 0, 0, 21},
    };
    // Each row is printed on a mismatch, so a failure shows its inputs.
    for (const auto& r : rows)
        EXPECT_EQ(VdmReader::elementTypeOf(r.shape, r.i, r.j, r.k), r.type)
            << r.shape << " " << r.i << " " << r.j << " " << r.k;
}

TEST(VdmReaderTables, FilterBits)
{
    // One bit per element type 0..15; types 0 and 12 share 0x8000, the same bit every type outside
    // 0..15 maps to.
    const unsigned int bits[] = {0x8000, 0x1,   0x2,   0x4,   0x10,   0x20,   0x40,   0x80,
                                 0x100,  0x200, 0x400, 0x800, 0x8000, 0x1000, 0x2000, 0x4000};
    for (int type = 0; type < 16; ++type)
        EXPECT_EQ(VdmReader::elementTypeFilterBit(type), bits[type]) << type;
    // The out-of-range cases include both integer limits and all come out as 0x8000.
    for (int type : {-1, 16, 99, INT_MAX, INT_MIN})
        EXPECT_EQ(VdmReader::elementTypeFilterBit(type), 0x8000u) << type;
}

TEST(VdmReaderTables, UnitNames)
{
    // Codes come in groups by hundreds; within the groups checked, the last code names "User
    // defined" (11, 502) and the code after it (12, 503), like 0 and -1, gives an empty name.
    EXPECT_EQ(VdmReader::unitNameOf(1), "Meter");
    EXPECT_EQ(VdmReader::unitNameOf(11), "User defined");
    EXPECT_EQ(VdmReader::unitNameOf(107), "kgf-sec**2/m");
    EXPECT_EQ(VdmReader::unitNameOf(403), "Cycle, 2 pi radians");
    EXPECT_EQ(VdmReader::unitNameOf(502), "User defined");
    for (int code : {0, 12, 100, 110, 205, 306, 405, 503, -1})
        EXPECT_EQ(VdmReader::unitNameOf(code), "") << code;
}

// ------------------------------------------------------------------------ meta data

TEST_F(VdmReaderTest, StatesResultsSetsAndUnits)
{
    // With the switch on, names repeated across locations are told apart by a location suffix and
    // repeats of a dataset's name get a trailing asterisk, as checked below.
    reader->setUniqueResultNames(true);
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        // Twelve values in pairs; the first of each pair is a unit code, giving through unitNameOf
        // the six names checked below.
        Ints(l, "UNITS.TYPE.T", 1, {3, 0, 102, 0, 201, 0, 301, 0, 402, 0, 501, 0});
        // Two steps of load case 1, each with a node displacement (9 nodes), an element-node
        // stress and an element stress (5 elements).
        for (int step = 1; step <= 2; ++step) {
            const std::string s = std::to_string(step);
            vdm_Dataset* d = Result(l, ("D.N:1:" + s).c_str(), "Displacement", "Vector", 3, 9);
            KitTestLibAddText(d, "Title", "Bracket model");
            AddTime(d, "Time", 0.5f * step);
            // 19 entities: one per element node, 8 + 5 + 3 + 2 + 1.
            AddTime(Result(l, ("S.EL:1:" + s).c_str(), "Stress", "Tensor", 6, 19), "Time", 0.5f * step);
            // Padded contents with a " - " suffix; the expectations below list it as plain
            // "Stress", so the text from the dash on and the padding do not reach the name.
            AddTime(Result(l, ("S.E:1:" + s).c_str(), " Stress - Vibration mode ", "Tensor", 6), "Time",
                    0.5f * step);
        }
        AddTime(Result(l, "D.N:2:1", "Displacement", "Vector", 3, 9), "LoadFactor", 2.5f);
        // With the dash part dropped nothing is left, so this dataset gets no description; its
        // load case 3 does not appear among the load cases.
        Result(l, "S.E:3:1", "- Vibration mode", "Tensor", 6); // no name left: passed over
        Result(l, "EID.E:1", "Ids", "Scalar");                  // model data, not a result
        Result(l, "T.X:1", "Temperature", "Scalar");            // no location
        Result(l, "S.EIP:1:1", "Stress", "Tensor", 6);          // at integration points: not listed
        // Element sets are read from SET.ELEM.T:n with n as the set id; a set without a "Name"
        // text is called "Element set ID n".
        KitTestLibAddText(Ints(l, "SET.ELEM.T:5", 1, {1, 3}), "Name", "Welds");
        Ints(l, "SET.ELEM.T:9", 1, {2});
    })) << log;

    // units from the model
    EXPECT_EQ(reader->unitNames(),
              std::vector<std::string>({"Millimeter", "Gram", "Second", "Kelvin", "Degree", "Coulomb"}));

    // results: one description per quantity, named after its first dataset
    ASSERT_EQ(info->results.GetCount(), 3);
    // Result ids are given in order of the first dataset of each quantity: displacement 0,
    // element-node stress 1, element stress 2; the first unit name becomes the displacement's unit
    // text.
    EXPECT_TRUE(info->results[0]->name == L"Displacement");
    EXPECT_EQ(info->results[0]->id, 0);
    EXPECT_EQ(info->results[0]->resultType, 3);
    EXPECT_EQ(info->results[0]->GetProperty(L"Reader ID"), WqString(L"0"));
    EXPECT_TRUE(info->results[0]->unitText == L"Millimeter");
    EXPECT_TRUE(info->results[1]->name == L"Stress [EN]");
    EXPECT_EQ(info->results[1]->mappingType, 3);
    EXPECT_TRUE(info->results[2]->name == L"Stress [E]");
    EXPECT_EQ(info->results[2]->GetProperty(L"Reader ID"), WqString(L"2"));
    // the second state's displacement repeats the first name; the second state's stresses
    // meet only each other, since the first ones were renamed
    EXPECT_EQ(infoOf("D.N:1:2")->displayName(), "Displacement*");
    EXPECT_EQ(infoOf("S.EL:1:2")->displayName(), "Stress [EN]");
    EXPECT_EQ(infoOf("S.E:1:2")->displayName(), "Stress [E]");
    EXPECT_EQ(infoOf("S.E:1:2")->resultId(), 2);
    EXPECT_EQ(infoOf("S.E:3:1"), nullptr);
    EXPECT_EQ(infoOf("S.EIP:1:1"), nullptr);
    // The highest result id handed out, 2, from three quantities.
    EXPECT_EQ(reader->maxResultId(), 2);

    // states from 1000, grouped into the two load cases
    ASSERT_EQ(reader->states().size(), 3u);
    EXPECT_EQ(reader->stateIdOf(1, 2), 1001);
    EXPECT_EQ(reader->stateIdOf(2, 1), 1002);
    EXPECT_EQ(reader->loadCaseIds(), std::vector<int>({1, 2}));
    // Both load case groups come first (entries 0 and 1), then the three states, so entry 3 is
    // state 1001.
    ASSERT_EQ(info->states.GetCount(), 5);
    EXPECT_TRUE(info->states[0]->isGroup);
    EXPECT_EQ(info->states[0]->id, 1);
    EXPECT_TRUE(info->states[0]->name == L"Load Case 1");
    const QelRStateInfo* second = info->states[3];
    EXPECT_EQ(second->id, 1001);
    EXPECT_EQ(second->groupId, 1);
    EXPECT_EQ(second->referenceType, 1);
    EXPECT_DOUBLE_EQ(second->referenceValue, 1.0);
    // The name shows the reference value with five decimals and the step in parentheses: Time 0.5
    // * 2 = 1.0 in step 2.
    EXPECT_TRUE(second->name == L"Time 1.00000 (2)") << second->name.ToGznString().toStdString();
    // State 1001 has all three quantities; state 1002 of load case 2 only the displacement.
    EXPECT_EQ(Ids(second->GetResultIds()), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(Ids(second->GetGeometryIdList()), std::vector<int>({0}));
    EXPECT_EQ(Ids(second->GetGeometryInstanceIdList()), std::vector<int>({0}));
    EXPECT_EQ(info->states[4]->referenceType, 3);
    EXPECT_EQ(Ids(info->states[4]->GetResultIds()), std::vector<int>({0}));
    EXPECT_EQ(reader->resultIdsOfState(1002), std::vector<int>({0}));
    // Looks a dataset up by state and result id; state 1002 has no result 1, so null.
    EXPECT_EQ(reader->findResultInfo(1001, 1), infoOf("S.EL:1:2"));
    EXPECT_EQ(reader->findResultInfo(1002, 1), nullptr);

    // sets
    ASSERT_EQ(info->sets.GetCount(), 2);
    EXPECT_EQ(info->sets[0]->id, 5);
    EXPECT_TRUE(info->sets[0]->name == L"Welds");
    // Element sets are listed with item type 4.
    EXPECT_EQ(info->sets[0]->itemType, 4);
    EXPECT_TRUE(info->sets[1]->name == L"Element set ID 9");

    // the geometry description: one group cut into the kit's parts
    ASSERT_EQ(info->geometries.GetCount(), 1);
    EXPECT_EQ(info->geometries[0]->id, 0);
    const QelRElementGroupInfo* group = info->geometries[0]->elementGroups[0];
    EXPECT_EQ(group->id, 1);
    EXPECT_TRUE(group->name == L"One and only group");
    ASSERT_EQ(group->parts.size(), 2u);
    EXPECT_TRUE(group->parts[0].name == L"Part 1");
    EXPECT_TRUE(group->parts[1].name == L"Cap");

    // the model's title comes from the descriptions of the previous build
    EXPECT_TRUE(info->modelName.IsEmpty());
    QelRDatabaseInfo again;
    ASSERT_TRUE(reader->GetMetaData(again, nullptr, nullptr));
    EXPECT_TRUE(again.modelName == L"Bracket model");
    EXPECT_EQ(again.results.GetCount(), 3);
}

TEST_F(VdmReaderTest, NamesStayAsTheyAreWithoutTheUniqueSwitch)
{
    // Without setUniqueResultNames both stresses keep the plain name, and a "Complex" text is
    // appended to the name in parentheses.
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Result(l, "S.EL:1", "Stress", "Tensor", 6);
        Result(l, "S.E:1", "Stress", "Tensor", 6);
        KitTestLibAddText(Result(l, "V.N:1", "Velocity", "Vector", 3), "Complex", "Real");
    }));
    ASSERT_EQ(info->results.GetCount(), 3);
    EXPECT_TRUE(info->results[0]->name == L"Stress");
    EXPECT_TRUE(info->results[1]->name == L"Stress");
    EXPECT_TRUE(info->results[2]->name == L"Velocity(Real)");
    EXPECT_TRUE(info->results[2]->unitText.IsEmpty()); // no unit dataset
}

// Each case gives dataset names and the two switches, and expects per dataset the load case, the
// step and the state id.
TEST_F(VdmReaderTest, CaseAndStepRenumbering)
{
    struct Case
    {
        std::vector<std::string> datasets;
        bool firstIndexAsStep, keepCases;
        std::vector<int> cases, steps, states; // per dataset
    };
    // Worked cases: load cases 3 and 4 shift to 1 and 2, and 0 and 2 to 1 and 3, so the lowest
    // case becomes 1 and the gaps stay; with firstIndexAsStep, "3:2" and "4:2" are steps 1 and 2
    // of case 2. State ids run from 1000 in dataset order in every case.
    const Case cases[] = {
        // one number: load cases shifted to 1, then counted as steps of case 0
        {{"D.N:5", "D.N:6", "D.N:7"}, false, false, {0, 0, 0}, {1, 2, 3}, {1000, 1001, 1002}},
        {{"D.N:5", "D.N:6", "D.N:7"}, false, true, {0, 0, 0}, {5, 6, 7}, {1000, 1001, 1002}},
        // two numbers: the cases shifted, the steps kept
        {{"D.N:3:2", "D.N:3:4", "D.N:4:1"}, false, false, {1, 1, 2}, {2, 4, 1}, {1000, 1001, 1002}},
        {{"D.N:3:2", "D.N:3:4", "D.N:4:1"}, false, true, {3, 3, 4}, {2, 4, 1}, {1000, 1001, 1002}},
        // the format counts steps first
        {{"D.N:3:2", "D.N:4:2"}, true, false, {2, 2}, {1, 2}, {1000, 1001}},
        // a case 0 is shifted as well
        {{"D.N:0:1", "D.N:2:1"}, false, false, {1, 3}, {1, 1}, {1000, 1001}},
    };
    for (const Case& c : cases) {
        // A fresh reader per case, with the switches set before open reads the datasets.
        reader = std::make_unique<TestKitReader>(lib);
        reader->firstIndexAsStep = c.firstIndexAsStep;
        reader->keepCases = c.keepCases;
        ASSERT_TRUE(open([&c](KitTestLib* l) {
            BuildModel(l);
            for (const std::string& name : c.datasets)
                Result(l, name.c_str(), "Displacement", "Vector", 3);
        })) << log;
        for (std::size_t d = 0; d < c.datasets.size(); ++d) {
            const VdmResultInfo* i = infoOf(c.datasets[d]);
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->caseIndex(), c.cases[d]) << c.datasets[d];
            EXPECT_EQ(i->stepIndex(), c.steps[d]) << c.datasets[d];
            EXPECT_EQ(i->stateId(), c.states[d]) << c.datasets[d];
        }
        // The reader and the description target are reset so the next case starts from nothing.
        reader.reset();
        info.reset(new QelRDatabaseInfo);
    }
}

TEST_F(VdmReaderTest, RemeshStepsContinueTheBaseSteps)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        // Base steps 1 and 10 only (step += 9).
        for (int step = 1; step <= 10; step += 9)
            Result(l, ("D.N:1:" + std::to_string(step)).c_str(), "Displacement", "Vector", 3, 9);
        // Datasets published between the two Enter calls belong to the remesh library; the second
        // call leaves it again.
        const int library = KitTestLibPublishLibrary(l, "REMESH.L:1");
        KitTestLibEnter(l, 1, library);
        BuildModel(l, 5.0f); // the remeshed model: the same counts, moved up
        for (int step = 1; step <= 4; ++step)
            Result(l, ("D.N:1:" + std::to_string(step)).c_str(), "Displacement", "Vector", 3, 9);
        KitTestLibEnter(l, 3, -1);
    })) << log;
    // Six states: 2 base and 4 remeshed. The remeshed steps continue after the base's last step
    // 10: step 1 becomes 11 and step 4 becomes 14, on geometry 1.
    ASSERT_EQ(reader->states().size(), 6u);
    const VdmStateEntry& last = reader->states().back();
    EXPECT_EQ(last.geometryId, 1);
    EXPECT_EQ(last.stepIndex, 14);
    EXPECT_EQ(reader->states()[2].stepIndex, 11);
    // Entry 6 is the last state, after the one load case group.
    EXPECT_EQ(Ids(info->states[6]->GetGeometryInstanceIdList()), std::vector<int>({1}));
    EXPECT_EQ(info->results.GetCount(), 1);

    // the geometry of a remeshed state is the remesh library's; the base state switches back
    QelRGeometry base, remeshed, back;
    // State 1005 is the last remeshed state. Reading it makes remesh 0 current; reading the base
    // state 1001 afterwards switches back to -1, and node 1's z follows: 0, 5, 0.
    ASSERT_TRUE(geometry(1000, base)) << log;
    ASSERT_TRUE(geometry(1005, remeshed)) << log;
    EXPECT_EQ(reader->access().currentRemesh(), 0);
    ASSERT_TRUE(geometry(1001, back)) << log;
    EXPECT_EQ(reader->access().currentRemesh(), -1);
    EXPECT_DOUBLE_EQ(base.GetNodeGroup(0)->GetCoordinates()[2], 0.0);
    EXPECT_DOUBLE_EQ(remeshed.GetNodeGroup(0)->GetCoordinates()[2], 5.0);
    EXPECT_DOUBLE_EQ(back.GetNodeGroup(0)->GetCoordinates()[2], 0.0);
}

TEST_F(VdmReaderTest, DeletedElementsAndAModelWithoutResults)
{
    // Each DELETED.E dataset holds per-element deletion flags.
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Result(l, "DELETED.E:1", "Deleted", "Scalar");
        Result(l, "DELETED.E:2", "Deleted", "Scalar");
    }));
    // Two datasets give four descriptions: each a flag description (kind 7) followed by a scalar
    // copy (kind 1), all under result id 0.
    ASSERT_EQ(reader->resultInfos().size(), 4u);
    EXPECT_EQ(reader->resultInfos()[0]->resultKind(), 7);
    EXPECT_EQ(reader->resultInfos()[1]->resultKind(), 1);
    for (const VdmResultInfo* i : reader->resultInfos())
        EXPECT_EQ(i->resultId(), 0);
    // The flags, and their scalar copy under the same id: each described once, for every state.
    ASSERT_EQ(info->results.GetCount(), 2);
    EXPECT_EQ(info->results[0]->resultType, 7);
    EXPECT_EQ(info->results[0]->displacementFlag, 1);
    EXPECT_EQ(info->results[1]->resultType, 1);
    EXPECT_EQ(info->results[1]->displacementFlag, 0);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(info->results[r]->id, 0);
        EXPECT_TRUE(info->results[r]->name == L"Deleted");
        EXPECT_EQ(info->results[r]->mappingType, 2);
        EXPECT_EQ(info->results[r]->componentCount, 1);
    }
    ASSERT_EQ(reader->states().size(), 2u);
    const QelRStateInfo* last = info->states[info->states.GetCount() - 1];
    EXPECT_EQ(last->id, 1001);
    EXPECT_EQ(Ids(last->GetResultIds()), std::vector<int>({0}));

    // Close drops the descriptions and makes the substitute id undefined; a model with no results
    // then lists a single state with id 1, "Initial geometry", the id later geometry requests use
    // on such models.
    reader->Close();
    EXPECT_TRUE(reader->resultInfos().empty());
    EXPECT_TRUE(reader->m_substituteResultId.IsUndefined());
    info.reset(new QelRDatabaseInfo);
    ASSERT_TRUE(open([](KitTestLib* l) { BuildModel(l); }));
    EXPECT_EQ(info->results.GetCount(), 0);
    ASSERT_EQ(info->states.GetCount(), 1);
    EXPECT_EQ(info->states[0]->id, 1);
    EXPECT_TRUE(info->states[0]->name == L"Initial geometry");
}

TEST_F(VdmReaderTest, AppendedFilesAddStates)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Result(l, "D.N:1:1", "Displacement", "Vector", 3, 9);
    }));
    // The library calls `append` per file; "bad.fil" reports an error through the kit's error
    // report, which ends up in the captured log.
    lib->append = [](KitTestLib* l, const char* file, int) {
        if (std::string(file) == "bad.fil") {
            l->ierr = SYS_ERROR_FILE;
            vsy_ErrorReport("KitTestLibAppend", SYS_ERROR_FILE, "Results do not match the model");
            return;
        }
        Result(l, "D.N:1:2", "Displacement", "Vector", 3, 9);
    };
    WqStringArray files;
    files.Add(WqString(L"more.fil"));
    files.Add(WqString(L"bad.fil"));
    testing::internal::CaptureStdout();
    // AppendFiles fails as a whole once one file fails, yet both files were handed to the library,
    // and the state from "more.fil" stays, so the next meta data lists 2 states.
    EXPECT_FALSE(reader->AppendFiles(files, 1002, nullptr, nullptr));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Results do not match the model"), std::string::npos) << log;
    EXPECT_EQ(lib->appended, std::vector<std::string>({"more.fil", "bad.fil"}));
    QelRDatabaseInfo again;
    ASSERT_TRUE(reader->GetMetaData(again, nullptr, nullptr));
    EXPECT_EQ(reader->states().size(), 2u); // the first file stays appended
}

TEST_F(VdmReaderTest, CanOpenLooksAtTheFirstFile)
{
    // Only the first file's extension decides: ".test" first opens, ".other" first does not, and
    // an empty list does not.
    WqStringArray files;
    files.Add(WqString(L"a.test"));
    files.Add(WqString(L"b.other"));
    EXPECT_TRUE(reader->CanOpen(files));
    WqStringArray other;
    other.Add(WqString(L"b.other"));
    other.Add(WqString(L"a.test"));
    EXPECT_FALSE(reader->CanOpen(other));
    EXPECT_FALSE(reader->CanOpen(WqStringArray()));
    WqFEMReaderInfo readerInfo;
    ASSERT_TRUE(reader->GetReaderInfo(readerInfo));
    EXPECT_TRUE(readerInfo.GetSupportsQuery());
    EXPECT_TRUE(readerInfo.GetElementNodeResults());
}

TEST_F(VdmReaderTest, KitSwitchesLiveInTheAccessObject)
{
    // The switches are stored in the access object and read back the same through the reader.
    reader->setUseDefinedStatus(true);
    reader->setTransformToGlobal(false);
    EXPECT_TRUE(reader->access().useDefinedStatus());
    EXPECT_FALSE(reader->access().transformToGlobal());
    EXPECT_TRUE(reader->useDefinedStatus());
    EXPECT_FALSE(reader->transformToGlobal());
}

// ------------------------------------------------------------------------ geometry

TEST_F(VdmReaderTest, GeometryWithPolyhedronAndMixedTypes)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        BuildModel(l);
        Result(l, "D.N:1", "Displacement", "Vector", 3, 9);
    }));
    QelRGeometry g;
    ASSERT_TRUE(geometry(1000, g)) << log;
    // One node group and one element group; connectivity counts each element's nodes once, so the
    // polyhedron takes 5 and the total is 19.
    ASSERT_EQ(g.GetNumNodeGroups(), 1);
    ASSERT_EQ(g.GetNumElementGroups(), 1);
    const QelRNodeGroup* nodes = g.GetNodeGroup(0);
    ASSERT_EQ(nodes->GetNumNodes(), 9);
    EXPECT_EQ(nodes->GetIds()[8], 109);
    EXPECT_DOUBLE_EQ(nodes->GetCoordinates()[3 * 8 + 2], 2.0);
    const QelRElementGroup* e = g.GetElementGroup(0);
    ASSERT_EQ(e->GetNumElements(), 5);
    EXPECT_EQ(e->GetConnectivityCount(), 8 + 5 + 3 + 2 + 1);
    const std::vector<int> types = {WQFEM_ELEM_HEXAHEDRON, WQFEM_ELEM_POLYHEDRON, WQFEM_ELEM_TRIANGLE,
                                    WQFEM_ELEM_BEAM, WQFEM_ELEM_POINT};
    EXPECT_EQ(std::vector<int>(e->GetElementTypes(), e->GetElementTypes() + 5), types);
    EXPECT_EQ(std::vector<int>(e->GetElementIds(), e->GetElementIds() + 5), std::vector<int>({11, 12, 13, 14, 15}));
    // Element starts are running sums of the node counts 8, 5, 3, 2, 1.
    EXPECT_EQ(std::vector<int>(e->GetElementStarts(), e->GetElementStarts() + 5),
              std::vector<int>({0, 8, 13, 16, 18}));
    // the polyhedron's nodes once each, sorted; its faces as the kit gives them
    EXPECT_EQ(std::vector<int>(e->GetConnectivity() + 8, e->GetConnectivity() + 13), std::vector<int>({4, 5, 6, 7, 8}));
    EXPECT_EQ(e->PolyhedronCount(), 1);
    // Per element its polyhedron index, -1 for elements that are not polyhedra; the one polyhedron
    // has 5 faces of 4, 3, 3, 3, 3 nodes, 16 local node numbers in all.
    EXPECT_EQ(e->GetElementPolyhedron(), std::vector<int>({-1, 0, -1, -1, -1}));
    EXPECT_EQ(e->GetPolyhedronFaceCounts(), std::vector<uint8_t>({5}));
    EXPECT_EQ(e->GetFaceNodeCounts(), std::vector<uint8_t>({4, 3, 3, 3, 3}));
    ASSERT_TRUE(e->HasPolyhedronFaceLocalNodes());
    const std::vector<uint8_t>& local = e->GetPolyhedronFaceLocalNodes();
    ASSERT_EQ(local.size(), 16u);
    // Local numbers index the polyhedron's sorted nodes 5, 6, 7, 8, 9, so the first face 5, 8, 7,
    // 6 becomes 0, 3, 2, 1.
    EXPECT_EQ(std::vector<int>(local.begin(), local.begin() + 4), std::vector<int>({0, 3, 2, 1})); // 5, 8, 7, 6
    EXPECT_EQ(e->partIds, std::vector<int>({1, 2, 2, 1, 1}));

    std::vector<int> counts;
    // These counts are per element as the kit stores them: the polyhedron's 21-value closed face
    // list gives 20.
    ASSERT_TRUE(reader->getElementNodeCounts(counts));
    EXPECT_EQ(counts, std::vector<int>({8, 20, 3, 2, 1})); // the polyhedron's closed face list less one
}

TEST_F(VdmReaderTest, ElementTypeFilter)
{
    // Each case names the filter bits, the part ids left in the meta data and the part id per
    // element in the geometry, -1 for an element filtered out.
    const struct
    {
        unsigned int filter;
        std::vector<int> parts;   // part ids listed
        std::vector<int> partIds; // per element
    } cases[] = {
        {0, {1, 2}, {1, 2, 2, 1, 1}},
        {0x2, {1, 2}, {1, 2, -1, 1, -1}},          // shells out; plot elements once any bit is set
        {0x1, {1, 2}, {-1, -1, 2, 1, -1}},         // solids out
        {0x1 | 0x2, {1}, {-1, -1, -1, 1, -1}},     // the part left without elements is gone
        {0x10 | 0x1 | 0x2, {}, {-1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        reader = std::make_unique<TestKitReader>(lib);
        // The filter collects the bits added to it, so it is cleared first.
        reader->clearElementTypeFilter();
        reader->addElementTypeFilter(c.filter);
        info.reset(new QelRDatabaseInfo);
        ASSERT_TRUE(open([](KitTestLib* l) { BuildModel(l); })) << log;
        std::vector<int> parts;
        for (const QelRPartInfo& p : info->geometries[0]->elementGroups[0]->parts)
            parts.push_back(p.id);
        EXPECT_EQ(parts, c.parts) << c.filter;
        QelRGeometry g;
        // These models have no results, so state 1 is their initial geometry.
        ASSERT_TRUE(geometry(1, g)) << log;
        EXPECT_EQ(g.GetElementGroup(0)->partIds, c.partIds) << c.filter;
        reader.reset();
    }

    // a filter needs the element types
    reader = std::make_unique<TestKitReader>(lib);
    reader->addElementTypeFilter(0x2);
    info.reset(new QelRDatabaseInfo);
    EXPECT_FALSE(open([](KitTestLib* l) { BuildModel(l, 0.0f, false); }));
    EXPECT_NE(log.find("Error reading data for group's part sub-divison"), std::string::npos) << log;
}

TEST_F(VdmReaderTest, ModelWithoutConnectivityObjectReadsTheElementLists)
{
    // Two quadrilaterals and a quadratic tetrahedron with a mid-face node, from datasets only.
    ASSERT_TRUE(open([](KitTestLib* l) {
        // Without a connectivity object the counts are set on the library directly and elements
        // come from their sizes and one-based node lists.
        l->numNodes = 6;
        l->numElems = 3;
        Reals(l, "X.N", 3, std::vector<float>(18, 1.0f));
        Ints(l, "NID.N", 1, {1, 2, 3, 4, 5, 6});
        Ints(l, "EID.E", 1, {7, 8, 9});
        Ints(l, "ELEM.SHAP.E", 1, {VIS_SHAPE_QUAD, VIS_SHAPE_QUAD, VIS_SHAPE_TET});
        Ints(l, "ELEM.MIJK.E", 3, {2, 0, 0, 3, 0, 0, 3, 1, 0});
        Ints(l, "ELEM.SIZE.E", 1, {4, 4, 4});
        Ints(l, "ELEM.NODE.EL", 1, {1, 2, 3, 4, 3, 4, 5, 6, 1, 2, 3, 6});
    })) << log;
    QelRGeometry g;
    ASSERT_TRUE(geometry(1, g)) << log;
    const QelRElementGroup* e = g.GetElementGroup(0);
    ASSERT_EQ(e->GetNumElements(), 3);
    // The one-based node lists come back zero-based, one entry per node.
    EXPECT_EQ(std::vector<int>(e->GetConnectivity(), e->GetConnectivity() + 12),
              std::vector<int>({0, 1, 2, 3, 2, 3, 4, 5, 0, 1, 2, 5}));
    // Order numbers decide the type: quad with 2 is a plain quad, with 3 an 8-node quad; the
    // tetrahedron's j of 1 marks a mid-face node, which makes it unknown and counted in the log.
    EXPECT_EQ(std::vector<int>(e->GetElementTypes(), e->GetElementTypes() + 3),
              std::vector<int>({WQFEM_ELEM_QUAD, WQFEM_ELEM_QUAD_8, WQFEM_ELEM_UNKNOWN}));
    EXPECT_NE(log.find("Found 1 unsupported elements."), std::string::npos) << log;
    // With no part association the part ids stay empty, and no element is a polyhedron.
    EXPECT_TRUE(e->partIds.empty());
    EXPECT_EQ(e->PolyhedronCount(), 0);
}

// Models whose counts do not fit their datasets: the geometry request fails cleanly.
TEST_F(VdmReaderTest, CountsThatDoNotFitTheDatasetsFail)
{
    // Each model states its node and element counts, the shape, size, node list and id datasets,
    // the number of coordinate values, and optionally the error line expected and the node id
    // count.
    struct Model
    {
        const char* what;
        int nodes, elements;
        std::vector<int> shapes, sizes, lists, ids;
        int coordinates; // values of X.N
        const char* line = nullptr; // the error line the geometry request logs
        int nodeIds = -1;           // values of NID.N; -1: one per coordinate triple
    };
    const std::vector<int> quads = {VIS_SHAPE_QUAD, VIS_SHAPE_QUAD};
    const std::vector<int> sizes = {4, 4};
    const std::vector<int> lists = {1, 2, 3, 4, 3, 4, 5, 6};
    // Every model but the first breaks one count or list against the others, and only the first is
    // expected to read.
    const Model models[] = {
        {"a model that fits", 6, 2, quads, sizes, lists, {7, 8}, 18},
        {"more nodes than coordinates", 100, 2, quads, sizes, lists, {7, 8}, 18, "Error reading coordinates for nodes"},
        {"node ids short of the nodes", 6, 2, quads, sizes, lists, {7, 8}, 18, "Error reading ids for nodes", 5},
        {"fewer nodes than coordinates", 5, 2, quads, sizes, {1, 2, 3, 4, 3, 4, 5, 5}, {7, 8}, 18},
        {"a node number beyond the nodes", 6, 2, quads, sizes, {1, 2, 3, 4, 3, 4, 5, 60}, {7, 8}, 18},
        {"a node number 0", 6, 2, quads, sizes, {1, 2, 3, 4, 3, 4, 5, 0}, {7, 8}, 18},
        {"the most negative node number", 6, 2, quads, sizes, {1, 2, 3, 4, 3, 4, 5, INT_MIN}, {7, 8}, 18},
        {"sizes that do not add up to the lists", 6, 2, quads, {4, 5}, lists, {7, 8}, 18},
        {"a negative size", 6, 2, quads, {12, -4}, lists, {7, 8}, 18},
        {"shapes short of the elements", 6, 2, {VIS_SHAPE_QUAD}, sizes, lists, {7, 8}, 18},
        {"ids short of the elements", 6, 2, quads, sizes, lists, {7}, 18},
        {"a huge element count", 6, INT_MAX, quads, sizes, lists, {7, 8}, 18},
        {"a negative node count", -6, 2, quads, sizes, lists, {7, 8}, 18},
    };
    for (const Model& m : models) {
        reader = std::make_unique<TestKitReader>(lib);
        info.reset(new QelRDatabaseInfo);
        testing::internal::CaptureStdout();
        // Only Init runs: the meta data is not needed for a geometry request on state 1, and the
        // open log is discarded.
        const bool opened = init([&m](KitTestLib* l) {
            l->numNodes = m.nodes;
            l->numElems = m.elements;
            Reals(l, "X.N", 3, std::vector<float>(static_cast<std::size_t>(m.coordinates), 1.0f));
            std::vector<int> nodeIds;
            // Node ids 1..n, n being m.nodeIds when given and otherwise one per coordinate triple,
            // 18 / 3 = 6.
            for (int n = 1; n <= (m.nodeIds < 0 ? m.coordinates / 3 : m.nodeIds); ++n)
                nodeIds.push_back(n);
            Ints(l, "NID.N", 1, nodeIds);
            Ints(l, "EID.E", 1, m.ids);
            Ints(l, "ELEM.SHAP.E", 1, m.shapes);
            // Three zero order numbers per listed shape, so a short shape list makes a short order
            // list too.
            Ints(l, "ELEM.MIJK.E", 3, std::vector<int>(3 * m.shapes.size(), 0));
            Ints(l, "ELEM.SIZE.E", 1, m.sizes);
            Ints(l, "ELEM.NODE.EL", 1, m.lists);
        });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << m.what;
        QelRGeometry g;
        // The request succeeds only for the first model, compared by address.
        EXPECT_EQ(geometry(1, g), &m == &models[0]) << m.what;
        if (m.line)
            EXPECT_NE(log.find(m.line), std::string::npos) << m.what << "\n" << log;
        // Whatever failed, the reader's node count is not left negative, including for the node
        // count -6.
        EXPECT_GE(reader->m_numNodes, 0) << m.what;
        reader.reset();
    }
}

// ------------------------------------------------------------------------ through the framework

TEST_F(VdmReaderTest, ConvertedIntoADatabase)
{
    // The builder is set directly because the interface, not the fixture, opens the reader.
    lib->build = [](KitTestLib* l) {
        BuildModel(l);
        AddTime(Result(l, "D.N:1:1", "Displacement", "Vector", 3, 9), "Time", 0.25f);
        AddTime(Result(l, "D.N:1:2", "Displacement", "Vector", 3, 9), "Time", 0.5f);
        KitTestLibAddText(Ints(l, "SET.ELEM.T:4", 1, {1, 2}), "Name", "Core");
    };
    // The interface takes ownership of the reader, so it is released from the fixture's pointer;
    // TearDown deletes the interface and releases the meta data.
    TestKitReader* owned = reader.release();
    dataInterface = new WqDataFEMInterface(owned, 1099);
    metaData = new WqDatabaseMetaData;
    metaData->AddRef();
    testing::internal::CaptureStdout();
    const bool opened = dataInterface->Open(Files(), nullptr, nullptr) &&
                        dataInterface->GetMetaData(metaData, nullptr, nullptr);
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << log;

    EXPECT_EQ(metaData->GetSetInfos().GetCount(), 1);
    ASSERT_EQ(metaData->GetGeometryInfos().GetCount(), 1);
    ASSERT_EQ(metaData->GetGeometryInfos().Get(0)->GetParts().GetCount(), 2);
    // State groups are skipped when counting: two states from the two displacement steps.
    int states = 0;
    for (int s = 0; s < metaData->GetStateInfos().GetCount(); ++s)
        states += metaData->GetStateInfos().Get(s)->IsGroup() ? 0 : 1;
    EXPECT_EQ(states, 2);

    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    // The interface's id for the reader's geometry 0, needed for the geometry spec.
    const int geometryId = dataInterface->GetMetaDataBuilder().FindApiGeometryId(0, 0);
    WqFEMGeometrySpec spec(geometryId, 1000, 0);
    testing::internal::CaptureStdout();
    const bool read = dataInterface->GetGeometry(spec, geometry, nullptr, nullptr);
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(read) << log;
    ASSERT_EQ(geometry->GetNumParts(), 2);
    // part 1: the hexahedron, the beam and the point; part 2 "Cap": the polyhedron and the triangle
    const WqDataFEMPart* first = geometry->GetPart(0);
    const WqDataFEMPart* cap = geometry->GetPart(1);
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_EQ(first->GetNumElements(), 3);
    // Part 1 uses all nine nodes: the hexahedron's eight, and node 9 through the point; the beam's
    // nodes 4 and 8 are already among them.
    EXPECT_EQ(first->GetNumNodes(), 9);
    EXPECT_EQ(cap->GetId(), 2);
    EXPECT_EQ(cap->GetNumElements(), 2);
    EXPECT_EQ(cap->GetNumNodes(), 7); // 5 of the polyhedron, 1 and 2 of the triangle
    const WqDataFEMElements* elements = cap->GetElements();
    EXPECT_EQ(elements->GetElementType(0), WQFEM_ELEM_POLYHEDRON);
    EXPECT_EQ(elements->GetNumFaces(0), 5);
    EXPECT_EQ(elements->GetElementType(1), WQFEM_ELEM_TRIANGLE);
    EXPECT_EQ((*elements->GetElementIds())[1], 13);
    // The cap's nodes come in the order its elements use them: 105..109 from the polyhedron before
    // the triangle's 101 and 102, so the fifth is the apex 109.
    EXPECT_EQ((*cap->GetNodes()->GetIds())[4], 109);
    geometry->Release();
}


// The reader's value buffers are handed over to the parts when the interface keeps no
// results (each answer is made for one request) and copied when it keeps them; results
// asked for in single precision come as the library's floats. All give the same values,
// which are the library's own. Four hexahedra in a row, two to a part: a node vector (also
// the displacement), a node scalar and an element-node tensor whose parts take their element
// nodes one run after the other (the tensor buffer is then split between the parts).
TEST_F(VdmReaderTest, HandedOverAndCopiedBuffersGiveTheLibrarysValues)
{
    // Five faces of four nodes along x, 20 nodes. The values are made so that no two tuples are
    // equal, letting sorted lists be compared.
    constexpr int kElements = 4, kNodes = 4 * (kElements + 1);
    std::vector<float> displacement, temperature, stress;
    for (int n = 0; n < kNodes; ++n) {
        temperature.push_back(20.0f + 0.5f * n);
        for (int k = 0; k < 3; ++k)
            displacement.push_back(0.001f * n + k);
    }
    for (int e = 0; e < kElements; ++e)
        for (int node = 0; node < 8; ++node)
            for (int q = 0; q < 6; ++q)
                stress.push_back(100.0f * (e + 1) + 10.0f * node + q);
    // Captured by reference in `build`, so setting it later changes the model of the following
    // reads.
    bool onePart = false; // all elements in part 1: a part's values may be the library's buffer
    const auto build = [&](KitTestLib* l) {
        vis_Connect* c = vis_ConnectBegin();
        vis_ConnectDef(c, kNodes, kElements);
        // Node n sits at x = i, y = j & 1, z = j >> 1, with user id 100 + n.
        for (int i = 0, n = 1; i <= kElements; ++i)
            for (int j = 0; j < 4; ++j, ++n) {
                const double x[3] = {static_cast<double>(i), static_cast<double>(j & 1), static_cast<double>(j >> 1)};
                vis_ConnectSetCoordsdv(c, n, x);
                vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
            }
        for (int e = 1; e <= kElements; ++e) {
            // For e = 1: a = 1 and b = 5, the hexahedron taking nodes 1, 5, 6, 2, 3, 7, 8, 4.
            const int a = 4 * (e - 1) + 1, b = a + 4; // the faces at x = e - 1 and x = e
            const int hex[8] = {a, b, b + 1, a + 1, a + 2, b + 2, b + 3, a + 3};
            vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
            vis_ConnectSetElemNode(c, e, hex);
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 + e);
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, e <= 2 || onePart ? 1 : 2);
        }
        // The object is defined as the library's model and also kept as its connect object.
        KitTestLibDefineModel(l, c, nullptr);
        l->connect = c;
        const struct
        {
            const char* name;
            int rows, columns;
            const float* values;
            const char *type, *contents;
        } results[] = {{"D.N:1:1", 3, kNodes, displacement.data(), "Vector", "Displacement"},
                       {"TEMP.N:1:1", 1, kNodes, temperature.data(), "Scalar", "Temperature"},
                       {"S.EL:1:1", 6, 8 * kElements, stress.data(), "Tensor", "Stress"}};
        for (const auto& r : results) {
            vdm_Dataset* ds = KitTestLibPublish(l, r.name, r.rows, r.columns, SYS_FLOAT, r.values);
            KitTestLibAddText(ds, "DataType", r.type);
            KitTestLibAddText(ds, "Contents", r.contents);
            AddTime(ds, "Time", 0.5f);
        }
    };

    // Per part: its node or element-node values as sorted tuples, the library's node or
    // element of each (by the part's source indices) to check them against.
    struct Outcome
    {
        std::vector<std::vector<std::vector<double>>> vectors, scalars, tensors, moved;
        int floatParts = 0; // part results of the four kinds held as floats
    };
    // Each read builds its own reader and interface; option 1 keeps results in the interface, 0
    // hands buffers over; the interface is deleted at the end with its reader.
    const auto read = [&](bool keepResults, bool singlePrecision = false) {
        Outcome out;
        auto* owned = new TestKitReader(lib);
        auto* face = new WqDataFEMInterface(owned, 1099);
        face->SetInterfaceOption(keepResults ? 1 : 0);
        face->SetSinglePrecisionResults(singlePrecision);
        auto* meta = new WqDatabaseMetaData;
        meta->AddRef();
        lib->build = build;
        testing::internal::CaptureStdout();
        const bool opened = face->Open(Files(), nullptr, nullptr) && face->GetMetaData(meta, nullptr, nullptr);
        log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(opened) << log;
        WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
        geometry->AddRef();
        const int geometryId = face->GetMetaDataBuilder().FindApiGeometryId(0, 0);
        EXPECT_TRUE(opened && face->GetGeometry(WqFEMGeometrySpec(geometryId, 1000, 0), geometry, nullptr, nullptr));
        EXPECT_EQ(geometry->GetNumParts(), onePart ? 1 : 2);
        // The result of a kind whose name begins so, taken at its first state.
        const auto spec = [&](int kind, const std::wstring& name) {
            WqFEMResultSpec s;
            const WqDataResultInfoINPArray* list = meta->GetResultInfos(kind);
            for (int i = 0; list && i < list->GetCount(); ++i)
                if ((*list)[i] && std::wstring((*list)[i]->GetName().GetPtr()).rfind(name, 0) == 0)
                    s.m_resultId = (*list)[i]->GetId();
            EXPECT_GE(s.m_resultId, 0) << "no result named " << std::string(name.begin(), name.end());
            for (int i = 0; i < meta->GetStateInfos().GetCount(); ++i)
                if (!meta->GetStateInfos().Get(i)->IsGroup()) {
                    s.m_stateId = meta->GetStateInfos().Get(i)->GetId();
                    break;
                }
            s.m_modelId = 1000;
            s.SetGeometry(geometry);
            return s;
        };
        WqDataVectorResult* vectors = new WqDataVectorResult;
        vectors->AddRef();
        WqDataScalarResult* scalars = new WqDataScalarResult;
        scalars->AddRef();
        WqDataTensorResult* tensors = new WqDataTensorResult;
        tensors->AddRef();
        EXPECT_TRUE(face->GetVector(spec(WQ_RESTYPE_VECTOR, L"Displacement"), vectors, nullptr, nullptr));
        EXPECT_TRUE(face->GetScalar(spec(WQ_RESTYPE_SCALAR, L"Temperature"), scalars, nullptr, nullptr));
        EXPECT_TRUE(face->GetTensor(spec(WQ_RESTYPE_TENSOR, L"Stress"), tensors, nullptr, nullptr));
        WqDataDisplacements* displaced = new WqDataDisplacements;
        displaced->AddRef();
        EXPECT_TRUE(face->GetDisplacement(spec(WQ_RESTYPE_DISPLACEMENT, L"Displacement"), displaced, nullptr, nullptr));
        // Part results that are missing count as neither floats nor values.
        for (int p = 0; p < geometry->GetNumParts(); ++p) {
            std::vector<std::vector<double>> v, s, t, m;
            // Asked for first: reading the values as doubles widens them.
            out.floatParts += (displaced->GetPart(p) && displaced->GetPart(p)->GetFloatPositions()) +
                              (vectors->GetPart(p) && vectors->GetPart(p)->GetFloatValues()) +
                              (scalars->GetPart(p) && scalars->GetPart(p)->GetFloatValues()) +
                              (tensors->GetPart(p) && tensors->GetPart(p)->GetFloatValues());
            const WqNodes* dn = displaced->GetPart(p) ? displaced->GetPart(p)->GetNodes() : nullptr;
            for (int i = 0; dn && dn->GetCoordinates() && i < dn->GetCoordinates()->GetCount(); ++i) {
                const WqVector& x = (*dn->GetCoordinates())[i];
                m.push_back({x.x, x.y, x.z});
            }
            std::sort(m.begin(), m.end());
            out.moved.push_back(m);
            const WqVectorArray* vv = vectors->GetPart(p) ? vectors->GetPart(p)->GetValues() : nullptr;
            for (int i = 0; vv && i < vv->GetCount(); ++i)
                v.push_back({(*vv)[i].x, (*vv)[i].y, (*vv)[i].z});
            const WqRealArray* sv = scalars->GetPart(p) ? scalars->GetPart(p)->GetValues() : nullptr;
            for (int i = 0; sv && i < sv->GetCount(); ++i)
                s.push_back({(*sv)[i]});
            const WqRealArray* tv = tensors->GetPart(p) ? tensors->GetPart(p)->GetValues() : nullptr;
            // Tensor values are read in runs of six, one run per element node.
            for (int i = 0; tv && i + 6 <= tv->GetCount(); i += 6)
                t.emplace_back(tv->GetData() + i, tv->GetData() + i + 6);
            // Sorting makes the comparison independent of the order in which a part holds its
            // nodes.
            for (auto* list : {&v, &s, &t})
                std::sort(list->begin(), list->end());
            out.vectors.push_back(v);
            out.scalars.push_back(s);
            out.tensors.push_back(t);
        }
        vectors->Release();
        scalars->Release();
        tensors->Release();
        displaced->Release();
        geometry->Release();
        meta->Release();
        delete face; // owns its reader
        return out;
    };

    const Outcome handed = read(false), copied = read(true), singles = read(false, true);
    ASSERT_EQ(handed.tensors.size(), 2u);
    // Handed-over, copied and single-precision values must all match.
    for (const Outcome* other : {&copied, &singles}) {
        EXPECT_EQ(handed.vectors, other->vectors);
        EXPECT_EQ(handed.scalars, other->scalars);
        EXPECT_EQ(handed.tensors, other->tensors);
    }
    EXPECT_EQ(handed.moved, copied.moved);
    // Neither double read holds any part result as floats.
    EXPECT_EQ(handed.floatParts + copied.floatParts, 0);
    // Single precision: every kind held as floats, the displaced positions as the floats
    // they are written as (the doubles' positions narrowed).
    EXPECT_EQ(singles.floatParts, 8);
    std::vector<std::vector<std::vector<double>>> narrowed = handed.moved;
    for (auto& part : narrowed) {
        for (auto& position : part)
            for (double& x : position)
                x = WqNarrowToFloat(x);
        // Resorted after narrowing, the same as the single-precision positions were sorted.
        std::sort(part.begin(), part.end());
    }
    EXPECT_EQ(singles.moved, narrowed);

    // One part: the values taken over from the library's buffers, as doubles or floats.
    onePart = true;
    const Outcome whole = read(false), wholeSingles = read(false, true);
    // One part, four kinds held as floats.
    EXPECT_EQ(wholeSingles.floatParts, 4);
    EXPECT_EQ(whole.vectors, wholeSingles.vectors);
    EXPECT_EQ(whole.scalars, wholeSingles.scalars);
    EXPECT_EQ(whole.tensors, wholeSingles.tensors);
    ASSERT_EQ(whole.vectors.size(), 1u);
    // The union of the two parts' scalars: the face at x = 2 lies in both parts, so 12 + 12 - 4 =
    // 20 distinct values remain, which the one part must hold.
    std::vector<std::vector<double>> all;
    for (const Outcome* o : {&handed})
        for (const auto& part : o->scalars)
            all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end()); // the parts share a face of nodes
    EXPECT_EQ(whole.scalars[0], all);

    // Against the library's values: each part holds the nodes of its two elements (the
    // faces x = 0 .. 2 for the first part, x = 2 .. 4 for the second) and the element
    // nodes of its two elements.
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        std::vector<std::vector<double>> v, s, t;
        std::vector<std::vector<double>> m;
        // Part p holds nodes 8p .. 8p + 11: part 0 the faces at x = 0, 1, 2 and part 1 those at x
        // = 2, 3, 4.
        for (int n = 4 * 2 * p; n < 4 * (2 * p + 3); ++n) {
            v.push_back({displacement[3 * n], displacement[3 * n + 1], displacement[3 * n + 2]});
            s.push_back({temperature[static_cast<std::size_t>(n)]});
            // node n + 1 lies at (n / 4, n & 1, (n & 3) >> 1)
            const double at[3] = {static_cast<double>(n / 4), static_cast<double>(n & 1),
                                  static_cast<double>((n & 3) >> 1)};
            // A displaced position is the node's coordinates plus its displacement.
            m.push_back({at[0] + static_cast<double>(displacement[3 * n]),
                         at[1] + static_cast<double>(displacement[3 * n + 1]),
                         at[2] + static_cast<double>(displacement[3 * n + 2])});
        }
        std::sort(m.begin(), m.end());
        EXPECT_EQ(handed.moved[static_cast<std::size_t>(p)], m);
        // Element nodes 16p .. 16p + 15: the eight of each of the part's two hexahedra.
        for (int m = 16 * p; m < 16 * (p + 1); ++m)
            t.emplace_back(stress.begin() + 6 * m, stress.begin() + 6 * m + 6);
        for (auto* list : {&v, &s, &t})
            std::sort(list->begin(), list->end());
        EXPECT_EQ(handed.vectors[static_cast<std::size_t>(p)], v);
        EXPECT_EQ(handed.scalars[static_cast<std::size_t>(p)], s);
        EXPECT_EQ(handed.tensors[static_cast<std::size_t>(p)], t);
    }
}

} // namespace

} // namespace vdm_reader_test
