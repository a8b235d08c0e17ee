// Reading kit results through the access object and the state loader, against the kit's
// test format library: values per entity and their offsets, user ids, sections with
// undefined fill, undefined entities, transformation into the global system, values
// averaged onto nodes, displacements from coordinates, the refused data and entity types,
// and memory failures.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"
#include "MorImportCae/Readers/Vdm/VdmStateLoader.h"
#include "MorImportCae/Readers/tests/KitReaderTestSupport.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace vdm_result_reading_test {

namespace {

const double U = DBL_MAX; // the undefined value

// Nodes 1..5 (user ids 101..105) at (1,2,3), (0,0,0), (1,0,0), (1,1,0), (0,1,0); node 1 has
// the result coordinate system 9 (axes turned 90 degrees about z: local x is global y).
// Element 1 (user id 201) a quadrilateral on 1 2 3 4, element 2 (202) a triangle on 2 3 5
// in the system 9.
void BuildMesh(KitTestLib* l)
{
    vis_Connect* c = KitTestFiveNodes(2);
    l->connect = c;
    const int quad[4] = {1, 2, 3, 4}, tri[3] = {2, 3, 5};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, quad);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_TRI, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, tri);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, 1, 201);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, 2, 202);
    vis_ConnectSetElemAssoc(c, 4, 2, 9);

    // The coordinate system, published through the kit's definer and served by the kit.
    KitTestTurnedSystem system;
    KitTestLibDefineModel(l, c, system.table, false);

    const float coords[15] = {1, 2, 3, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    KitTestLibPublish(l, "X.N", 3, 5, SYS_FLOAT, coords);
}

vdm_Dataset* Result(KitTestLib* l, const char* name, int rows, const std::vector<float>& values,
                    const char* dataType, const char* cid = nullptr)
{
    vdm_Dataset* ds = KitTestLibPublish(l, name, rows, static_cast<int>(values.size()) / rows, SYS_FLOAT,
                                        values.data());
    if (dataType)
        KitTestLibAddText(ds, "DataType", dataType);
    if (cid)
        KitTestLibAddText(ds, "Link.Cid", cid);
    return ds;
}

// A tensor (xx, 0, 0, 0, 0, 0) repeated n times.
std::vector<float> Tensors(int n, float xx)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.insert(v.end(), {xx, 0, 0, 0, 0, 0});
    return v;
}

float Marker()
{
    const std::uint32_t bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The results every test reads.
void BuildResults(KitTestLib* l)
{
    BuildMesh(l);
    Result(l, "TEMP.N:1", 1, {10, Marker(), 30, 40, 50}, "Scalar");
    Result(l, "D.N:1", 3, {1, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, "Vector", "CID.N");
    Result(l, "VEL.N:1", 3, {1, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, "Vector", "CID.N");
    Result(l, "X.N:1", 3, {1.5f, 2, 2.5f, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Vector");
    // Element-node stresses: 4 points of element 1 (xx 1), 3 of element 2 in its system (xx 3).
    std::vector<float> s = Tensors(4, 1);
    const std::vector<float> second = Tensors(3, 3);
    s.insert(s.end(), second.begin(), second.end());
    Result(l, "S.EL:1", 6, s, "Tensor", "CID.E");
    // Element stresses in sections: element 1 has three sections, element 2 two.
    const int codes[2] = {3, 2};
    KitTestLibPublish(l, "SECT.E", 1, 2, SYS_INTEGER, codes);
    std::vector<float> e;
    for (float v : {1.f, 2.f, 3.f, 4.f, 5.f}) {
        const std::vector<float> t = Tensors(1, v);
        e.insert(e.end(), t.begin(), t.end());
    }
    KitTestLibAddText(Result(l, "E.E:1", 6, e, "Tensor"), "Link.Section", "SECT.E");
    Result(l, "ERR.N:1", 9, std::vector<float>(45, 1.0f), "GeneralTensor");
    Result(l, "S.EIP:1", 6, Tensors(1, 0), "Tensor");
    Result(l, "PRES.PCL:1", 1, {1, 2}, "Scalar");
}

class VdmResultReadingTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lib = KitTestLibBegin();
        access = std::make_unique<VdmAccess>();
        KitTestLibDataFun(lib, access->dataFun());
        lib->build = BuildResults;
        ASSERT_TRUE(access->open(99, "results.test"));
    }
    void TearDown() override
    {
        access.reset();
        KitTestLibEnd(lib);
        KitTest::TearDown();
    }

    VdmResultInfo info(const std::string& name, int kind = 1)
    {
        VdmResultInfo i(0);
        i.setDatasetName(name);
        i.setDisplayName(name + " shown");
        i.setResultKind(kind);
        return i;
    }

    // readResult with the log in `log`.
    bool read(const VdmResultInfo& i, std::vector<double>& out, const std::vector<int>* entities = nullptr,
              std::vector<int>* offsets = nullptr, bool userIds = false, bool toNodes = false, int sectionId = 0,
              const VdmResultSectionInfoManager* sections = nullptr)
    {
        WqRealArray values;
        WqIntArray list, starts;
        for (int e : entities ? *entities : std::vector<int>())
            list.Add(e);
        testing::internal::CaptureStdout();
        const bool ok = access->readResult(sectionId, &i, sections, values, entities ? &list : nullptr,
                                           offsets ? &starts : nullptr, userIds, toNodes);
        log = testing::internal::GetCapturedStdout();
        out.assign(values.GetData(), values.GetData() + values.GetCount());
        if (offsets)
            offsets->assign(starts.GetData(), starts.GetData() + starts.GetCount());
        EXPECT_EQ(access->state(), nullptr); // every read ends with the state freed
        return ok;
    }

    KitTestLib* lib = nullptr;
    std::unique_ptr<VdmAccess> access;
    std::string log;
};

std::vector<double> Repeat(int n, const std::vector<double>& v)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

TEST_F(VdmResultReadingTest, NodeValuesWithOffsetsUserIdsAndUndefinedEntities)
{
    ASSERT_NE(access->stateLoader(), nullptr);
    std::vector<double> v;
    std::vector<int> offsets;
    ASSERT_TRUE(read(info("TEMP.N:1"), v, nullptr, &offsets)) << log;
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[2], 30);
    EXPECT_EQ(offsets, std::vector<int>({0, 1, 2, 3, 4}));

    // User ids, in the caller's order.
    const std::vector<int> ids = {105, 101};
    ASSERT_TRUE(read(info("TEMP.N:1"), v, &ids, &offsets, true)) << log;
    EXPECT_EQ(v, std::vector<double>({50, 10}));
    EXPECT_EQ(offsets, std::vector<int>({0, 1}));

    // An entity that does not exist fails the read instead of reading past the state.
    for (const std::vector<int>& bad : {std::vector<int>{5}, std::vector<int>{-1}}) {
        EXPECT_FALSE(read(info("TEMP.N:1"), v, &bad));
        EXPECT_NE(log.find("TEMP.N:1 shown"), std::string::npos) << log;
    }
    const std::vector<int> unknownId = {999};
    EXPECT_FALSE(read(info("TEMP.N:1"), v, &unknownId, nullptr, true));

    // With the defined status asked for, the value the file marks undefined comes out as
    // the largest double.
    access->setUseDefinedStatus(true);
    ASSERT_TRUE(read(info("TEMP.N:1"), v)) << log;
    EXPECT_EQ(v, std::vector<double>({10, U, 30, 40, 50}));
}

// A whole result that the kit would deliver as stored is read straight from its dataset;
// read through the state (as a read with offsets is) it gives the same values. Entities the
// library marks undefined read as zeros either way; double datasets keep their precision.
TEST_F(VdmResultReadingTest, PlainResultsReadStraightGiveTheStatesValues)
{
    access = std::make_unique<VdmAccess>();
    KitTestLibDataFun(lib, access->dataFun());
    std::uint64_t bits = ~std::uint64_t(0);
    double marker;
    std::memcpy(&marker, &bits, sizeof marker);
    lib->build = [marker](KitTestLib* l) {
        BuildResults(l);
        const double pressures[5] = {0.1, 0.2, marker, 0.4, 1e300};
        KitTestLibAddText(KitTestLibPublish(l, "PRES.N:2", 1, 5, SYS_DOUBLE, pressures), "DataType", "Scalar");
        Result(l, "D.N:2", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "Vector");
        std::vector<float> s = Tensors(4, 1);
        s.insert(s.end(), 18, 7.0f);
        s[24] = Marker(); // element 2 undefined
        Result(l, "S.EL:2", 6, s, "Tensor");
        Result(l, "EPS.E:2", 1, {Marker(), 0.25f}, "Scalar");
        // A signalling NaN, a quiet NaN, the largest float and an infinity.
        const std::uint32_t odd[4] = {0x7f800001u, 0xffc00002u, 0x7f7fffffu, 0xff800000u};
        std::vector<float> f(4);
        std::memcpy(f.data(), odd, sizeof odd);
        Result(l, "ODD.N:2", 1, {f[0], f[1], f[2], f[3], 1.5f}, "Scalar");
    };
    ASSERT_TRUE(access->open(99, "results.test"));
    const struct
    {
        const char* name;
        int kind;
        std::vector<double> expected;
    } cases[] = {
        {"TEMP.N:1", 1, {10, 0, 30, 40, 50}},
        {"PRES.N:2", 1, {0.1, 0.2, 0, 0.4, 1e300}},
        {"D.N:2", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"S.EL:2", 4, Repeat(4, {1, 0, 0, 0, 0, 0})},
        {"EPS.E:2", 1, {0, 0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> whole, throughState;
        std::vector<int> offsets;
        ASSERT_TRUE(read(info(c.name, c.kind), whole)) << log;
        ASSERT_TRUE(read(info(c.name, c.kind), throughState, nullptr, &offsets)) << log;
        EXPECT_EQ(whole, throughState);
        std::vector<double> expected = c.expected;
        if (std::string(c.name) == "S.EL:2")
            expected.resize(expected.size() + 18, 0.0);
        EXPECT_EQ(whole, expected);
        // Single-precision datasets read as floats stand for the same values.
        WqFloatArray floats;
        const VdmResultInfo plainInfo = info(c.name, c.kind);
        const bool asFloats = access->readPlainFloats(&plainInfo, floats);
        EXPECT_EQ(asFloats, std::string(c.name) != "PRES.N:2"); // doubles are not narrowed
        if (asFloats)
            EXPECT_EQ(std::vector<double>(floats.GetData(), floats.GetData() + floats.GetCount()), whole);
    }
    // Odd floats come as the widened doubles narrowed again would: a signalling NaN quiet.
    std::vector<double> whole;
    ASSERT_TRUE(read(info("ODD.N:2", 1), whole)) << log;
    WqFloatArray floats;
    const VdmResultInfo oddInfo = info("ODD.N:2", 1);
    ASSERT_TRUE(access->readPlainFloats(&oddInfo, floats));
    ASSERT_EQ(floats.GetCount(), 5);
    ASSERT_EQ(whole.size(), 5u);
    const std::uint32_t expected[5] = {0x7fc00001u, 0xffc00002u, 0x7f7fffffu, 0xff800000u, 0x3fc00000u};
    for (int i = 0; i < 5; ++i) {
        std::uint32_t got, narrowed;
        const float back = static_cast<float>(whole[static_cast<size_t>(i)]);
        std::memcpy(&got, &floats[i], sizeof got);
        std::memcpy(&narrowed, &back, sizeof narrowed);
        EXPECT_EQ(got, expected[i]) << i;
        EXPECT_EQ(narrowed, expected[i]) << i;
    }
}

TEST_F(VdmResultReadingTest, DisplacementsTurnedToGlobalOthersNot)
{
    std::vector<double> v;
    ASSERT_TRUE(read(info("D.N:1", 3), v)) << log;
    EXPECT_EQ(log, "");
    // Node 1 lies in the system 9: its local x is the global y.
    const std::vector<double> turned = {0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < turned.size(); ++i)
        EXPECT_NEAR(v[i], turned[i], 1e-12) << i;
    ASSERT_TRUE(read(info("VEL.N:1", 2), v)) << log;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 0);

    // Switched off: the stored values.
    access->setTransformToGlobal(false);
    ASSERT_TRUE(read(info("D.N:1", 3), v)) << log;
    EXPECT_EQ(v[0], 1);
}

TEST_F(VdmResultReadingTest, DisplacementFromCoordinates)
{
    access->setDisplacementFromCoordinates(true);
    std::vector<double> v;
    ASSERT_TRUE(read(info("X.N:1", 3), v)) << log;
    ASSERT_EQ(v.size(), 15u);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 3), std::vector<double>({0.5, 0, -0.5}));
    EXPECT_EQ(std::vector<double>(v.begin() + 3, v.end()), std::vector<double>(12, 0.0));

    // Other kinds keep their values.
    ASSERT_TRUE(read(info("X.N:1", 2), v)) << log;
    EXPECT_EQ(v[0], 1.5);
}

TEST_F(VdmResultReadingTest, ElementNodeTensorsByUserIdsAndAtNodes)
{
    std::vector<double> v;
    std::vector<int> offsets;
    const std::vector<int> ids = {202, 201};
    ASSERT_TRUE(read(info("S.EL:1", 4), v, &ids, &offsets, true)) << log;
    ASSERT_EQ(v.size(), 7u * 6);
    EXPECT_EQ(offsets, std::vector<int>({0, 18}));
    // Element 2's stresses are turned into the global system: local xx is global yy.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[6 * k], 0, 1e-12);
        EXPECT_NEAR(v[6 * k + 1], 3, 1e-12);
    }
    EXPECT_EQ(std::vector<double>(v.begin() + 18, v.end()), Repeat(4, {1, 0, 0, 0, 0, 0}));

    // Averaged onto the nodes: node 2 and 3 are shared by both elements.
    ASSERT_TRUE(read(info("S.EL:1", 4), v, nullptr, &offsets, false, true)) << log;
    ASSERT_EQ(v.size(), 5u * 6);
    EXPECT_EQ(offsets, std::vector<int>({0, 6, 12, 18, 24}));
    const double expected[5][2] = {{1, 0}, {0.5, 1.5}, {0.5, 1.5}, {1, 0}, {0, 3}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_NEAR(v[6 * n], expected[n][0], 1e-6) << n;
        EXPECT_NEAR(v[6 * n + 1], expected[n][1], 1e-6) << n;
    }

    // The same through the loader: a node-averaged read and the dataset read of every
    // element's points, both in the global system.
    VdmResultInfo at = info("S.EL:1", 4);
    at.setLocation(3);
    WqRealArray nodes;
    ASSERT_TRUE(access->readNodeAveraged(&at, nodes));
    ASSERT_EQ(nodes.GetCount(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(nodes[i], v[static_cast<std::size_t>(i)], 1e-6) << i;
    at.setLocation(1);
    EXPECT_FALSE(access->readNodeAveraged(&at, nodes));

    WqRealArray all;
    ASSERT_TRUE(access->dataset("S.EL:1").read(all));
    ASSERT_EQ(all.GetCount(), 42);
    std::vector<double> expectedAll = Repeat(4, {1, 0, 0, 0, 0, 0});
    const std::vector<double> turned = Repeat(3, {0, 3, 0, 0, 0, 0});
    expectedAll.insert(expectedAll.end(), turned.begin(), turned.end());
    for (int i = 0; i < 42; ++i)
        EXPECT_NEAR(all[i], expectedAll[static_cast<std::size_t>(i)], 1e-6) << i;
    EXPECT_TRUE(access->stateLoader()->modelLoaded());
}

TEST_F(VdmResultReadingTest, SectionsWithUndefinedFill)
{
    // Every section of every element through the dataset read.
    WqRealArray all;
    ASSERT_TRUE(access->dataset("E.E:1").read(all));
    ASSERT_EQ(all.GetCount(), 30);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(all[6 * s], s + 1) << s;

    VdmResultSectionInfoManager sections(1);
    ASSERT_TRUE(sections.build({3, 2}, {}, 2));
    std::vector<int> ids;
    ASSERT_TRUE(sections.sectionIds(ids));
    ASSERT_EQ(ids, std::vector<int>({1000, 1001, 1002}));
    std::vector<double> v;
    std::vector<int> offsets;
    ASSERT_TRUE(read(info("E.E:1", 5), v, nullptr, &offsets, false, false, 1001, &sections)) << log;
    EXPECT_EQ(v, std::vector<double>({2, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
    // Element 2 has only two sections: the third is undefined there, and only there.
    ASSERT_TRUE(read(info("E.E:1", 5), v, nullptr, &offsets, false, false, 1002, &sections)) << log;
    EXPECT_EQ(v, std::vector<double>({3, 0, 0, 0, 0, 0, U, U, U, U, U, U}));
    EXPECT_EQ(offsets, std::vector<int>({0, 6}));
    // A section id the manager does not hold.
    EXPECT_FALSE(read(info("E.E:1", 5), v, nullptr, nullptr, false, false, 2000, &sections));

    // An element that stores nothing for the selected section counts its layout's values.
    ASSERT_TRUE(access->loadState("E.E:1"));
    vis_StateSetSection(access->state(), 3);
    std::int64_t total = 0;
    WqIntArray counts;
    ASSERT_TRUE(access->entityValueCounts(access->state(), nullptr, nullptr, false, 4, 0, total, counts));
    EXPECT_EQ(total, 12);
    EXPECT_EQ(counts[1], 6);
    access->freeState();
}

// One section of a single-precision result in sections, read straight from its dataset as
// floats, holds what the state read gives narrowed to floats: each element's values of the
// section, elements the section manager gives no such section undefined (+inf, the largest
// double narrowed), elements the library marks undefined or that store fewer sections zeros.
// Results the state would change, or not in sections, are left to the state read.
TEST_F(VdmResultReadingTest, SectionsReadStraightAsFloatsGiveTheStatesValues)
{
    access = std::make_unique<VdmAccess>();
    KitTestLibDataFun(lib, access->dataFun());
    lib->build = [](KitTestLib* l) {
        BuildResults(l);
        // Element-node tensors: element 1 (4 nodes) two sections, xx 1 then 2 at its nodes in
        // turn; element 2 (3 nodes) one section, xx 5 to 7, a signalling NaN in its last value.
        const int codes[2] = {2, 1};
        KitTestLibPublish(l, "SECT2.E", 1, 2, SYS_INTEGER, codes);
        std::vector<float> s;
        for (float v : {1.f, 1.25f, 1.5f, 1.75f, 2.f, 2.25f, 2.5f, 2.75f, 5.f, 6.f, 7.f})
            s.insert(s.end(), {v, 0, 0, 0, 0, v / 2});
        const std::uint32_t signalling = 0x7f800001u;
        std::memcpy(&s.back(), &signalling, sizeof signalling);
        KitTestLibAddText(Result(l, "SN.EL:1", 6, s, "Tensor"), "Link.Section", "SECT2.E");
        // The same with element 1 marked undefined by the library.
        s[0] = Marker();
        KitTestLibAddText(Result(l, "SN.EL:2", 6, s, "Tensor"), "Link.Section", "SECT2.E");
        // In local systems: the state's to turn.
        vdm_Dataset* turned = Result(l, "SN.EL:3", 6, s, "Tensor", "CID.E");
        KitTestLibAddText(turned, "Link.Section", "SECT2.E");
    };
    ASSERT_TRUE(access->open(99, "results.test"));
    auto narrowed = [](const std::vector<double>& v) {
        std::vector<std::uint32_t> bits;
        for (double d : v) {
            const float f = WqNarrowToFloat(d);
            std::uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            bits.push_back(b);
        }
        return bits;
    };
    auto bitsOf = [](const WqFloatArray& f) {
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(f.GetCount()));
        if (!bits.empty())
            std::memcpy(bits.data(), f.GetData(), bits.size() * sizeof(float));
        return bits;
    };
    // The manager as the reader builds it from the section words; one that gives element 2
    // two sections, as the dataset does not, for the zeros of a section not stored.
    VdmResultSectionInfoManager sections(1), generous(1);
    ASSERT_TRUE(sections.build({2, 1}, {}, 2));
    ASSERT_TRUE(generous.build({2, 2}, {}, 2));
    const struct
    {
        const char* name;
        const VdmResultSectionInfoManager* manager;
        int sectionId;
    } cases[] = {
        {"SN.EL:1", &sections, 1000}, {"SN.EL:1", &sections, 1001}, {"SN.EL:2", &sections, 1000},
        {"SN.EL:2", &sections, 1001}, {"SN.EL:1", &generous, 1001}, {"E.E:1", nullptr, 1002},
    };
    VdmResultSectionInfoManager threeTwo(1);
    ASSERT_TRUE(threeTwo.build({3, 2}, {}, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.sectionId));
        const VdmResultSectionInfoManager* manager = c.manager ? c.manager : &threeTwo;
        std::vector<double> throughState;
        ASSERT_TRUE(read(info(c.name, 4), throughState, nullptr, nullptr, false, false, c.sectionId, manager)) << log;
        WqFloatArray floats;
        const VdmResultInfo i = info(c.name, 4);
        ASSERT_TRUE(access->readPlainSectionFloats(c.sectionId, &i, manager, floats));
        EXPECT_EQ(bitsOf(floats), narrowed(throughState));
    }
    // What the values are, read independently: section 2 of element 1 at its second node, and
    // element 2 undefined there; the signalling NaN comes quiet; the marked element zeros.
    WqFloatArray floats;
    VdmResultInfo i = info("SN.EL:1", 4);
    ASSERT_TRUE(access->readPlainSectionFloats(1001, &i, &sections, floats));
    ASSERT_EQ(floats.GetCount(), 7 * 6);
    EXPECT_EQ(floats[6], 2.25f);
    EXPECT_EQ(floats[11], 1.125f);
    EXPECT_EQ(floats[24], HUGE_VALF);
    ASSERT_TRUE(access->readPlainSectionFloats(1000, &i, &sections, floats));
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[24], 5.0f);
    std::uint32_t last;
    std::memcpy(&last, &floats[41], sizeof last);
    EXPECT_EQ(last, 0x7fc00001u);
    i = info("SN.EL:2", 4);
    ASSERT_TRUE(access->readPlainSectionFloats(1000, &i, &sections, floats));
    EXPECT_EQ(std::vector<float>(floats.GetData(), floats.GetData() + 24), std::vector<float>(24, 0.0f));
    // Left to the state: local systems, no sections, an unknown section id.
    i = info("SN.EL:3", 4);
    EXPECT_FALSE(access->readPlainSectionFloats(1000, &i, &sections, floats));
    i = info("S.EL:1", 4);
    EXPECT_FALSE(access->readPlainSectionFloats(1000, &i, &sections, floats));
    i = info("SN.EL:1", 4);
    EXPECT_FALSE(access->readPlainSectionFloats(2000, &i, &sections, floats));
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

TEST_F(VdmResultReadingTest, RefusedDataAndEntityTypes)
{
    struct Case
    {
        const char* dataset;
        const char* message;
    } cases[] = {
        {"ERR.N:1", "Error reading result from dataset ERR.N:1 shown. Data type 3 is unhandled."},
        {"S.EIP:1", "Error loading state from dataset S.EIP:1 shown. Element subtype must be None or Node."},
        {"PRES.PCL:1", "Error loading state from dataset PRES.PCL:1 shown.  Only results on nodes and elements are "
                       "handled."},
        {"NONE.N:1", "Error loading state from dataset NONE.N:1 shown"},
    };
    for (const Case& c : cases) {
        std::vector<double> v;
        EXPECT_FALSE(read(info(c.dataset), v));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

TEST_F(VdmResultReadingTest, CloseEndsTheLoader)
{
    WqRealArray all;
    ASSERT_TRUE(access->dataset("S.EL:1").read(all));
    access->close();
    EXPECT_EQ(access->stateLoader(), nullptr);
    VdmResultInfo i = info("TEMP.N:1");
    WqRealArray values;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(access->readResult(0, &i, nullptr, values, nullptr, nullptr, false, false));
    testing::internal::GetCapturedStdout();
}

TEST_F(VdmResultReadingTest, MemoryFailuresEndCleanly)
{
    VdmResultInfo d = info("D.N:1", 3);
    VdmResultInfo s = info("S.EL:1", 4);
    s.setLocation(3);
    const std::function<void()> reads[] = {
        [&] {
            WqRealArray values;
            access->readResult(0, &d, nullptr, values, nullptr, nullptr, false, false);
        },
        [&] {
            WqRealArray values;
            access->readResult(0, &s, nullptr, values, nullptr, nullptr, false, true);
        },
        [&] {
            WqRealArray values;
            access->dataset("S.EL:1").read(values);
        },
        [&] {
            WqRealArray values;
            access->readNodeAveraged(&s, values);
        },
    };
    // Each read once first: the library's connectivity keeps what it builds on first use.
    for (const auto& operation : reads)
        operation();
    access->stateLoader()->clear();
    int k = 0;
    for (const auto& operation : reads) {
        SCOPED_TRACE(k++);
        EXPECT_TRUE(forEachAllocationFailure(
            [&] {
                operation();
                VdmAccess::kitErrorPending(nullptr);
            },
            [&] { access->stateLoader()->clear(); }));
    }
}

} // namespace


// Floats read into the back half of a buffer become the doubles of its front, whole or run by
// run (runs large enough to be widened over the cores, and a short one between them), each
// double its float exactly.
TEST(VdmWidenFloats, EveryFloatBecomesItsDoubleWholeOrRunByRun)
{
    const std::int64_t total = 1000003;
    std::vector<float> floats(static_cast<std::size_t>(total));
    for (std::int64_t i = 0; i < total; ++i)
        floats[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.001 * static_cast<double>(i)) * 1e3) + 0.25f;
    const std::vector<std::vector<std::int64_t>> splits = {{0, total}, {0, 300000, 300017, 900000, total}};
    for (const std::vector<std::int64_t>& runs : splits) {
        std::vector<double> buffer(static_cast<std::size_t>(total));
        auto* base = reinterpret_cast<unsigned char*>(buffer.data());
        std::memcpy(base + 4 * total, floats.data(), floats.size() * sizeof(float));
        for (std::size_t r = 0; r + 1 < runs.size(); ++r)
            VdmDataset::widenFloatsInPlace(base, total, runs[r], runs[r + 1] - runs[r]);
        std::int64_t differ = 0;
        for (std::int64_t i = 0; i < total; ++i)
            differ += buffer[static_cast<std::size_t>(i)] != static_cast<double>(floats[static_cast<std::size_t>(i)]);
        EXPECT_EQ(differ, 0) << runs.size() - 1 << " runs";
    }
}

} // namespace vdm_result_reading_test
