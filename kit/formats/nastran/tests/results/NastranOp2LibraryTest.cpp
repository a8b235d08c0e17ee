// The Nastran results library on OUTPUT2 files: the data-block name rules, the operations and
// their failures, the walk over the data blocks in one or two passes, superelement parts as
// member libraries, and the samples' data blocks in file order.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_library_test {

namespace {

using namespace op2test;

TEST(NastranBlockRules, TableAsTheFormatListsIt)
{
    EXPECT_EQ(vdm_NASBlockRuleCount, 385);
    int model = 0, elem = 0, nodal1 = 0, nodal2 = 0;
    for (int i = 0; i < vdm_NASBlockRuleCount; ++i) {
        model += vdm_NASBlockRules[i].what == VDM_NASBLOCK_MODEL;
        elem += vdm_NASBlockRules[i].what == VDM_NASBLOCK_ELEM;
        nodal1 += vdm_NASBlockRules[i].what == VDM_NASBLOCK_NODAL1;
        nodal2 += vdm_NASBlockRules[i].what == VDM_NASBLOCK_NODAL2;
    }
    EXPECT_EQ(model, 42);
    EXPECT_EQ(elem, 196);
    EXPECT_EQ(nodal1, 79);
    EXPECT_EQ(nodal2, 31);
    const struct
    {
        const char* name; // 8 characters
        int variant;
        int what, kind, family; // what -1: skipped
    } cases[] = {
        {"GEOM1   ", 2, VDM_NASBLOCK_MODEL, VDM_NASMODEL_GEOM1, 0},
        {"GEOM1EXA", 2, VDM_NASBLOCK_MODEL, VDM_NASMODEL_GEOM1EXA, 0},
        {"PVT0    ", 2, VDM_NASBLOCK_MODEL, VDM_NASMODEL_PVT, 0},
        {"MPTS    ", 2, VDM_NASBLOCK_MODEL, VDM_NASMODEL_MPT, 0},
        {"DESCYC  ", 7, VDM_NASBLOCK_MODEL, VDM_NASMODEL_DESCYC, 0},
        {"DESCYC  ", 2, -1, 0, 0},
        {"HISADD  ", 2, VDM_NASBLOCK_MODEL, VDM_NASMODEL_HISADD, 0},
        {"HISADD  ", 7, -1, 0, 0},
        {"OUGV1   ", 2, VDM_NASBLOCK_NODAL1, 0, 0},
        {"OUG1    ", 2, VDM_NASBLOCK_NODAL1, 0, 0},
        {"OUG1ABCD", 2, VDM_NASBLOCK_NODAL1, 0, 0},
        {"OFCON3DX", 2, VDM_NASBLOCK_NODAL1, 0, 0},
        {"OQG1    ", 6, VDM_NASBLOCK_NODAL1, 0, 0},
        {"OUGV2   ", 2, VDM_NASBLOCK_NODAL2, 0, 0},
        {"OES1X1  ", 2, VDM_NASBLOCK_ELEM, 3, 1},
        {"OES2    ", 2, VDM_NASBLOCK_OES2, 3, 1},
        {"OSTR1   ", 2, VDM_NASBLOCK_ELEM, 4, 1},
        {"ONRGY1  ", 2, VDM_NASBLOCK_ELEM, 1, 3},
        {"OEF1X   ", 2, VDM_NASBLOCK_ELEM, 7, 2},
        {"OEFNLXX ", 2, VDM_NASBLOCK_ELEM, 7, 2},
        {"OEFNLXX ", 7, -1, 0, 0},
        {"OEFNL3  ", 6, -1, 0, 0},
        {"OES1C   ", 2, VDM_NASBLOCK_ELEM, 5, 1},
        {"OPRESS  ", 2, VDM_NASBLOCK_ELEM, 10, 4},
        {"OGPFB2  ", 2, VDM_NASBLOCK_ELEM, 17, 0},
        {"OELAR   ", 2, VDM_NASBLOCK_ELEM, 18, 1},
        {"LAMA    ", 2, VDM_NASBLOCK_MATRIX, 3, 0},
        {"KHH     ", 2, VDM_NASBLOCK_MATRIX, 2, 0},
        {"OUGMC2  ", 2, VDM_NASBLOCK_MODALC, 2, 0},
        {"OUGGC1  ", 2, VDM_NASBLOCK_PANELC, 1, 0},
        {"PSDF    ", 2, VDM_NASBLOCK_RANDOM, 0, 0},
        {"OVG     ", 2, VDM_NASBLOCK_FLUTTER, 0, 0},
        {"OUGV1X  ", 2, -1, 0, 0},
        {"EQEXIN  ", 2, -1, 0, 0},
        {"OUG     ", 2, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.variant));
        const vdm_NASBlockRule* rule = vdm_NASLib_BlockRule(c.name, c.variant);
        if (c.what < 0) {
            EXPECT_EQ(rule, nullptr);
            continue;
        }
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->what, c.what);
        EXPECT_EQ(rule->kind, c.kind);
        EXPECT_EQ(rule->family, c.family);
    }
}

class NastranLocator : public KitTest
{
};

TEST_F(NastranLocator, PositionsAndKeys)
{
    vdm_NASLoc* loc = vdm_NASLocBegin();
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->resultkind, -1);
    EXPECT_EQ(loc->kind, 0);
    const std::int64_t big = (std::int64_t(3) << 32) + 77;
    vdm_NASLocDef(loc, big, -5, -4, 1, 12, 9, 5);
    std::int64_t position = 0;
    int v[6];
    vdm_NASLocInq(loc, &position, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(position, big);
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{-5, -4, 1, 12, 9, 5}));
    // Further positions: room for 10 at a time.
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(vdm_NASLocAddPos(loc, 1000 * k), 0);
    EXPECT_EQ(loc->cappos, 20);
    EXPECT_EQ(vdm_NASLocNumPos(loc), 13);
    EXPECT_EQ(vdm_NASLocGetPos(loc, 0), big);
    EXPECT_EQ(vdm_NASLocGetPos(loc, 12), 12000);
    EXPECT_EQ(vdm_NASLocGetPos(loc, 13), -1);
    // Keys: the own key (curvature, start word, low half of the position) first, with the
    // own object; adding it or a key twice changes nothing.
    int one = 1, two = 2;
    void* own = vsy_Malloc(8);
    vdm_NASLocSetObject(loc, own);
    vdm_NASLocSetIdTran(loc, vis_IdTranBegin());
    vdm_NASLocAddKey(loc, 1, 12, 77, &one);
    vdm_NASLocAddKey(loc, 4, 5, 6, &one);
    vdm_NASLocAddKey(loc, 4, 5, 6, &two);
    vdm_NASLocInitKeys(loc);
    int a = 0, b = 0, c = 0;
    void* object = nullptr;
    vdm_NASLocNextKey(loc, &a, &b, &c, &object);
    EXPECT_EQ(std::vector<int>({a, b, c}), (std::vector<int>{1, 12, 77}));
    EXPECT_EQ(object, own);
    vdm_NASLocNextKey(loc, &a, &b, &c, &object);
    EXPECT_EQ(std::vector<int>({a, b, c}), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(object, &one);
    vdm_NASLocNextKey(loc, &a, &b, &c, &object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(a, 0);
    vdm_NASLocEnd(loc);
    // Without a key set: the own key, then zeros.
    loc = vdm_NASLocBegin();
    vdm_NASLocNextKey(loc, &a, &b, &c, &object);
    vdm_NASLocNextKey(loc, &a, &b, &c, &object);
    EXPECT_EQ(object, nullptr);
    vdm_NASLocEnd(loc);
}

// What the monitor saw: block names, and "*" where the model was built.
struct Monitor
{
    std::vector<std::string> seen;
    int stopAt = 0;      // sets the interrupt at this call (from 1)
    bool grids = false;  // stands in for the model-block readers: a part's first GEOM2 gives
                         // it two grids and a rod
    bool gridsOnly = false; // ... its first GEOM1 two grids and no element
};

void Watch(vdm_NASLib* lib, void* value)
{
    Monitor* m = static_cast<Monitor*>(value);
    if (lib->openstage == VDM_NASLIB_STAGE_BUILT) {
        m->seen.push_back("*");
    } else {
        std::string name(lib->blockname);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        m->seen.push_back(name);
        if (m->gridsOnly && lib->numnodes == 0 && name.compare(0, 5, "GEOM1") == 0) {
            vis_ConnectDef(lib->connect, 2, 0);
            const float x[3] = {0, 0, 0};
            for (int n = 1; n <= 2; ++n) {
                vis_ConnectSetCoords(lib->connect, n, x);
                vis_ConnectSetNodeAssoc(lib->connect, 10, n, 200 + n);
            }
            lib->numnodes = 2;
        }
        if (m->grids && lib->numnodes == 0 && name.compare(0, 5, "GEOM2") == 0) {
            vis_Connect* c = lib->connect;
            vis_ConnectDef(c, 2, 1);
            const float x[2][3] = {{0, 0, 0}, {1, 0, 0}};
            for (int n = 1; n <= 2; ++n) {
                vis_ConnectSetCoords(c, n, x[n - 1]);
                vis_ConnectSetNodeAssoc(c, 10, n, 100 + n);
            }
            vis_ConnectSetTopology(c, 1, VIS_SHAPE_LINE, 2, 0, 0);
            const int ids[2] = {101, 102};
            vis_ConnectSetElemNode(c, 1, ids);
            vis_ConnectSetElemAssoc(c, 10, 1, 7);
            lib->numnodes = 2;
            lib->numelems = 1;
        }
    }
    if (static_cast<int>(m->seen.size()) == m->stopAt)
        lib->interrupt = 1;
}

// A file of labelled blocks, each with one small record.
std::string Blocks(const std::vector<std::string>& names, const std::string& labelText = "XXXXXXXX",
                   const std::vector<std::vector<Word>>& extras = {})
{
    Writer w;
    w.label("NASTRAN FORT TAPE ID CODE - ", labelText);
    for (std::size_t k = 0; k < names.size(); ++k)
        w.block(names[k], {Writer::Record{{Ints(4)}, 0}}, {}, k < extras.size() ? extras[k] : std::vector<Word>{});
    w.endFile();
    return w.bytes;
}

class NastranOp2Test : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("op2lib_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "t.op2";
        m_type = VDM_NASLIB_OUTPUT2;
        m_lib = vdm_NASLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_NASLibDataFun(m_lib, m_df);
        vdm_NASLibSetFunction(m_lib, 2, Watch, &m_monitor);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_NASLibEnd(m_lib);
        if (m_connect)
            vis_ConnectEnd(m_connect);
        KitTest::TearDown();
    }
    // A connectivity of two grids and a rod, supplied to the library.
    void supply()
    {
        m_connect = vis_ConnectBegin();
        vis_ConnectDef(m_connect, 2, 1);
        const float x[2][3] = {{0, 0, 0}, {1, 0, 0}};
        for (int n = 1; n <= 2; ++n) {
            vis_ConnectSetCoords(m_connect, n, x[n - 1]);
            vis_ConnectSetNodeAssoc(m_connect, 10, n, 100 + n);
        }
        vis_ConnectSetTopology(m_connect, 1, VIS_SHAPE_LINE, 2, 0, 0);
        const int nodes[2] = {1, 2};
        vis_ConnectSetElemNode(m_connect, 1, nodes);
        vis_ConnectSetElemAssoc(m_connect, 10, 1, 7);
        vdm_DataFunSetConnect(m_df, m_connect);
    }
    std::string datasetName(int index)
    {
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
        return name;
    }
    int entities(int type)
    {
        int n = -1;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }

    vdm_NASLib* m_lib = nullptr;
    vis_Connect* m_connect = nullptr;
    Monitor m_monitor;
};

TEST_F(NastranOp2Test, OperationsAndTheirFailures)
{
    const std::string none = m_dir + "/none.op2";
    const std::string path = write("t.op2", Blocks({"OUGV1"}));
    expectFailures(
        {
            {"vdm_NASLibOpen", 8, "Multiple domains not supported", [&] { vdm_NASLibOpen(m_lib, 1, path.c_str(), 10); }},
            {"vdm_NASLibOpen", 6, ("filename= " + none).c_str(), [&] { vdm_NASLibOpen(m_lib, 0, none.c_str(), 10); }},
            {"vdm_NASLibClose", 8, "Library not open", [&] { vdm_NASLibClose(m_lib); }},
            {"vdm_NASLibAppend", 8, "Library not open", [&] { vdm_NASLibAppend(m_lib, path.c_str(), 10); }},
            {"vdm_NASLibOpen", 6, ("Invalid XDB file= " + path).c_str(),
             [&] { vdm_NASLibOpen(m_lib, 0, path.c_str(), 33); }},
            {"vdm_NASLibOpen", 8, "ZPH_LIBAPI_HDF5 support not compiled",
             [&] { vdm_NASLibOpen(m_lib, 0, path.c_str(), 34); }},
            {"vdm_NASLibOpen", 2, "type= 5", [&] { vdm_NASLibOpen(m_lib, 0, path.c_str(), 5); }},
            {"vdm_NASLibSetMode", 2, "mode= 3", [&] { vdm_NASLibSetMode(m_lib, 3, 1); }},
            {"vdm_NASLibGetInteger", 2, "type= 2", [&] { int v; vdm_NASLibGetInteger(m_lib, 2, &v); }},
            {"vdm_NASLibGetString", 2, "type= 1", [&] { char t[16]; vdm_NASLibGetString(m_lib, 1, t); }},
            {"vdm_NASLibGetNumEntities", 2, "entitytype= 2", [&] { int v; vdm_NASLibGetNumEntities(m_lib, 2, &v); }},
            {"vdm_NASLibSetFunction", 2, "functype= 1", [&] { vdm_NASLibSetFunction(m_lib, 1, Watch, nullptr); }},
            {"vdm_NASLibLibDataset", 2, "oper= 4", [&] { vdm_NASLibLibDataset(m_lib, 4, 0); }},
            {"vdm_NASLibReadDataset", 1, "idst= 0", [&] { vdm_NASLibReadDataset(m_lib, 0, nullptr); }},
            {"vdm_NASLibWriteModel", 8, "Library not open for writing",
             [&] { vdm_DataFunWriteModel(m_df, nullptr); }},
        },
        m_lib);
    EXPECT_EQ(m_lib->io, nullptr);
    // Writing: an XDB database never (its output is made all the same).
    const std::string xdb = m_dir + "/w.xdb";
    vdm_NASLibSetStatus(m_lib, 2);
    expectFailures({{"vdm_NASLibOpen", 8, "XDB not supported for writing",
                     [&] { vdm_NASLibOpen(m_lib, 0, xdb.c_str(), 33); }}},
                   m_lib);
    EXPECT_TRUE(std::filesystem::exists(xdb));
    EXPECT_EQ(m_lib->opentype, 0);
    vdm_NASLibSetStatus(m_lib, 1);
    // An open library refuses a second open (its stage already 1), a connectivity and a
    // status; a negative domain gives the domain index.
    supply();
    vdm_NASLibOpen(m_lib, -3, path.c_str(), 10);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_EQ(m_lib->domain, 2);
    expectFailures({{"vdm_NASLibOpen", 8, "Library already open", [&] { vdm_NASLibOpen(m_lib, 0, path.c_str(), 10); }},
                    {"vdm_NASLibSetConnect", 8, "Connect previously set",
                     [&] { vdm_NASLibSetConnect(m_lib, m_connect); }},
                    {"vdm_NASLibSetStatus", 8, "status= 2", [&] { vdm_NASLibSetStatus(m_lib, 2); }}},
                   m_lib);
    int stage = -1;
    vdm_DataFunGetInteger(m_df, 1, &stage);
    EXPECT_EQ(stage, 1);
    close();
    EXPECT_EQ(reportText(), "");
}

TEST_F(NastranOp2Test, WalkWithoutAModelEndsWithoutNodes)
{
    EXPECT_EQ(open(Blocks({"GEOM1", "GEOM2", "EPT", "OUGV1", "OES1X1", "EQEXIN"})), 8);
    expectReport("vdm_NASLib_OpenOUTPUT2", 8, "No nodes or elements defined");
    EXPECT_EQ(m_monitor.seen, (std::vector<std::string>{"GEOM1", "GEOM2", "EPT", "OUGV1", "OES1X1", "EQEXIN"}));
    // The library is open all the same, and closes.
    EXPECT_EQ(m_lib->opentype, 10);
    EXPECT_EQ(m_lib->numtables, 0);
    close();
    EXPECT_EQ(reportText(), "");
}

TEST_F(NastranOp2Test, SuppliedModelSkipsModelBlocksAndScansTables)
{
    supply();
    read(Blocks({"GEOM1", "OUGV1", "GEOM2", "ECT", "OES1X1", "PVT0"}));
    EXPECT_EQ(m_lib->numtables, 2);
    EXPECT_EQ(m_lib->pass, 1);
    EXPECT_EQ(entities(1), 2);
    EXPECT_EQ(entities(4), 1);
    char name[16] = "";
    vdm_DataFunGetString(m_df, 2, name);
    EXPECT_EQ(std::string(name), "PVT0    ");
    vis_Connect* got = nullptr;
    vdm_DataFunGetObject(m_df, &got);
    EXPECT_EQ(got, m_connect);
    close();
}

TEST_F(NastranOp2Test, TablesBeforeTheElementsWaitForTheSecondPass)
{
    m_monitor.grids = true;
    read(Blocks({"GEOM1", "OUGV1", "GEOM2", "OES1X1", "EPT"}));
    EXPECT_EQ(m_monitor.seen,
              (std::vector<std::string>{"GEOM1", "OUGV1", "GEOM2", "OES1X1", "*", "EPT", "OUGV1", "GEOM2", "OES1X1", "EPT"}));
    EXPECT_EQ(m_lib->pass, 2);
    EXPECT_EQ(m_lib->numtables, 2);
    // The model's datasets are served from the model objects.
    EXPECT_EQ(values<float>("X.N"), (std::vector<float>{0, 0, 0, 1, 0, 0}));
    int stage = 0;
    vdm_DataFunGetInteger(m_df, 1, &stage);
    EXPECT_EQ(stage, 3);
    close();

    // Tables after the model: one pass, the model built at the first table.
    m_monitor = Monitor();
    m_monitor.grids = true;
    read(Blocks({"GEOM1", "GEOM2", "OUGV1", "OES1X1"}));
    EXPECT_EQ(m_monitor.seen, (std::vector<std::string>{"GEOM1", "GEOM2", "OUGV1", "*", "OES1X1"}));
    EXPECT_EQ(m_lib->pass, 1);
    EXPECT_EQ(m_lib->numtables, 2);
    close();

    // Model blocks only: the model is built at the end.
    m_monitor = Monitor();
    m_monitor.grids = true;
    read(Blocks({"GEOM1", "GEOM2", "EPT"}));
    EXPECT_EQ(m_monitor.seen, (std::vector<std::string>{"GEOM1", "GEOM2", "EPT", "*"}));
    EXPECT_EQ(m_lib->numtables, 0);
    close();
}

TEST_F(NastranOp2Test, OES2SortFromTheTableCode)
{
    // The identification record's table code: 1005 (quotient 1) a sort-1 stress table,
    // 2005 a sort-2 one. (Close forgets a supplied connectivity: it is given again.)
    supply();
    for (int code : {1005, 2005, 4005, 5}) {
        SCOPED_TRACE(code);
        vdm_DataFunSetConnect(m_df, m_connect);
        Writer w;
        w.label();
        std::vector<Word> ident = Ints(146);
        ident[1] = I(code);
        w.block("OES2", {Writer::Record{{ident}, 0}, Writer::Record{{Ints(10)}, 0}});
        w.endFile();
        read(w.bytes);
        EXPECT_EQ(m_lib->blockwhat, VDM_NASBLOCK_ELEM);
        EXPECT_EQ(m_lib->blockkind, code / 1000 == 2 ? 2 : 3);
        EXPECT_EQ(m_lib->blockfamily, 1);
        EXPECT_EQ(m_lib->numtables, 1);
        close();
    }
}

TEST_F(NastranOp2Test, InterruptStopsTheWalk)
{
    m_monitor.stopAt = 2;
    EXPECT_EQ(open(Blocks({"GEOM1", "GEOM2", "OUGV1"})), 0);
    EXPECT_EQ(reportText(), "");
    EXPECT_EQ(m_monitor.seen, (std::vector<std::string>{"GEOM1", "GEOM2"}));
    EXPECT_EQ(m_lib->interrupt, 0);
    close();
}

TEST_F(NastranOp2Test, SuperelementPartsBecomeMemberLibraries)
{
    m_monitor.grids = true;
    // Three parts: the second and third are members with running numbers (no case control
    // names their ids), whose tables are passed over.
    read(Blocks({"GEOM1S", "GEOM2S", "OUGV1", "GEOM1S", "GEOM2S", "OUGV1", "GEOM1S", "GEOM2S", "OES1X1"}));
    ASSERT_EQ(m_lib->nummembers, 2);
    const int n = numDatasets();
    EXPECT_EQ(datasetName(m_lib->memberidx[0]), "SEMESH.L:1");
    EXPECT_EQ(datasetName(m_lib->memberidx[1]), "SEMESH.L:2");
    EXPECT_EQ(m_lib->memberidx[1], n - 1);
    EXPECT_EQ(m_lib->numtables, 1);
    vdm_NASLib* second = nullptr;
    vdm_DataFunLibDataset(m_df, 1, m_lib->memberidx[1]);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    second = m_lib->current;
    EXPECT_EQ(second->runningid, 1);
    EXPECT_EQ(second->numtables, 0);
    EXPECT_EQ(entities(1), 2);
    char name[16] = "";
    vdm_DataFunGetString(m_df, 2, name);
    EXPECT_EQ(std::string(name), "OES1X1  ");
    // The member's own failures come back through the top library's error slot.
    vdm_DataFunReadDataset(m_df, -1, nullptr);
    EXPECT_EQ(second->ierr, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), 1);
    expectReport("vdm_NASLibReadDataset", 1, "idst= -1");
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    vdm_DataFunReadDataset(m_df, m_lib->memberidx[0], nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    expectReport("vdm_NASLibReadDataset", 8,
                 ("idst= " + std::to_string(m_lib->memberidx[0]) + " is a library dataset").c_str());
    vdm_DataFunReadDataset(m_df, n, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), 1);
    expectReport("vdm_NASLibReadDataset", 1, ("idst= " + std::to_string(n)).c_str());
    vdm_DataFunLibDataset(m_df, 1, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 8);
    expectReport("vdm_NASLibLibDataset", 8, "Dataset is not library");
    // The monitor follows every part: after each block's name, and once the part's model is
    // built (at its first table, or at its end).
    EXPECT_EQ(m_monitor.seen,
              (std::vector<std::string>{"GEOM1S", "GEOM2S", "OUGV1", "*", "GEOM1S", "GEOM1S", "GEOM2S", "OUGV1", "*",
                                        "GEOM1S", "GEOM1S", "GEOM2S", "OES1X1", "*"}));
    close();
    EXPECT_EQ(m_lib->nummembers, 0);
    EXPECT_EQ(reportText(), "");
}

TEST_F(NastranOp2Test, SuperelementPartWithoutElementsGetsOneHoldingItsGrids)
{
    m_monitor.gridsOnly = true;
    read(Blocks({"GEOM1S", "OUGV1"}));
    EXPECT_EQ(entities(4), 1);
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    int n = 0, nodes[4] = {0, 0, 0, 0}, kind = 0, one = 1;
    vis_ConnectElemNode(c, 1, &n, nodes);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(nodes[0], 1);
    EXPECT_EQ(nodes[1], 2);
    vis_ConnectElemAssoc(c, 0, 1, &one, &kind);
    EXPECT_EQ(kind, 15);
    close();
    // Without the superelement data the part's model stays without elements.
    m_monitor = Monitor();
    m_monitor.gridsOnly = true;
    EXPECT_EQ(open(Blocks({"GEOM1", "OUGV1"})), 8);
    expectReport("vdm_NASLib_OpenOUTPUT2", 8, "No nodes or elements defined");
    close();
}

TEST_F(NastranOp2Test, SuperelementIdsOfNewerProducers)
{
    m_monitor.grids = true;
    // Variant 7 and version 8.0 or above: the id from the third word of the GPLS header.
    const std::vector<std::vector<Word>> extras = {{I(5)}, {}, {}, {I(77)}, {}, {}};
    read(Blocks({"GPLS", "GEOM2S", "OUGV1", "GPLS", "GEOM2S", "OUGV1"}, "NX8.5", extras));
    ASSERT_EQ(m_lib->nummembers, 1);
    EXPECT_EQ(datasetName(m_lib->memberidx[0]), "SEMESH.L:77");
    close();
    // Version 7.9: a running number.
    read(Blocks({"GPLS", "GEOM2S", "OUGV1", "GPLS", "GEOM2S", "OUGV1"}, "NX7.9", extras));
    ASSERT_EQ(m_lib->nummembers, 1);
    EXPECT_EQ(datasetName(m_lib->memberidx[0]), "SEMESH.L:1");
    close();
}

TEST_F(NastranOp2Test, AppendedFilesGoThroughTheMultiplexer)
{
    vdm_NASLibPlexRegister();
    supply();
    // A grid table of one data part: an IDENT record whose entries are 10 words long.
    Writer w;
    w.label();
    w.block("OUGV1", {Writer::Record{{Ints(146)}, 0}});
    w.endFile();
    const std::string path = write("t.op2", w.bytes);
    read(KitTestReadFile(path));
    const int before = numDatasets();
    vdm_DataFunAppend(m_df, path.c_str(), 10);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_NE(m_lib->plex, nullptr);
    // The appended file's grid table adds its dataset beside the first file's.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(numDatasets(), 2 * before);
    // A file that cannot be opened leaves the library as it was.
    vdm_DataFunAppend(m_df, (m_dir + "/none.op2").c_str(), 10);
    EXPECT_EQ(vdm_DataFunError(m_df), 6);
    EXPECT_NE(reportText().find("vdm_NASLibAppend|6|filename= " + m_dir + "/none.op2"), std::string::npos)
        << reportText();
    clearReports();
    // An OUTPUT2 file appended as an XDB database is refused with a clear line.
    vdm_DataFunAppend(m_df, path.c_str(), 33);
    EXPECT_NE(vdm_DataFunError(m_df), 0);
    EXPECT_NE(reportText().find("Invalid XDB file= " + path), std::string::npos) << reportText();
    clearReports();
    close();
    vdm_PlexRegister(10, nullptr);
    vdm_PlexRegister(33, nullptr);
}

TEST_F(NastranOp2Test, EndWhileOpenReleasesEverything)
{
    supply();
    read(Blocks({"OUGV1"}));
    vdm_NASLibEnd(m_lib);
    m_lib = vdm_NASLibBegin();
    vdm_NASLibDataFun(m_lib, m_df);
}

// ------------------------------------------------------------------------ the samples

// The data-block names of an OUTPUT2 file, walked here by its Fortran records: after the
// label (if the first key is 3) every block is key 2 and its name, then keys and records up
// to a key 0; a key 0 where a block would begin ends the file.
std::vector<std::string> BlockNames(const std::string& bytes, int* wordsize)
{
    auto i32 = [&](std::size_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    *wordsize = i32(0) == 8 ? 8 : 4;
    const std::size_t ws = static_cast<std::size_t>(*wordsize);
    std::vector<std::string> records;
    for (std::size_t p = 0; p + 4 <= bytes.size();) {
        const std::size_t n = static_cast<std::size_t>(i32(p));
        records.push_back(bytes.substr(p + 4, n));
        p += n + 8;
    }
    auto key = [&](const std::string& r) {
        std::int32_t v = 0;
        std::memcpy(&v, r.data(), 4);
        return v;
    };
    std::size_t i = 0;
    auto block = [&] {
        for (;;) {
            const int k = key(records.at(i++));
            if (k > 0)
                ++i;
            else if (k == 0)
                return;
        }
    };
    if (key(records[0]) == 3)
        block();
    std::vector<std::string> names;
    while (i < records.size() && key(records[i]) == 2) {
        const std::string& r = records.at(i + 1);
        // 8 characters in the first two words: 4 a word, or 8 in one 8-byte word.
        std::string name = ws == 4 || r.substr(4, 4) != "    " ? r.substr(0, 8) : r.substr(0, 4) + r.substr(8, 4);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names.push_back(name);
        i += 2;
        block();
    }
    return names;
}

TEST_F(NastranOp2Test, SamplesAreWalkedBlockByBlock)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    const struct
    {
        const char* file;
        std::size_t blocks;
        const char* first;
        const char* last;
        int variant;
        int nodes, elems; // 0: not checked here
    } samples[] = {
        // The plate: 36 GRID cards and 25 CQUAD4 cards in its deck.
        {"plate.op2", 9, "GEOM1", "OES1X1", 2, 36, 25},
        {"beam_modes_m2.op2", 17, "PVT0", "OEF1", 2, 0, 0},
        // Its deck: 25 GRID cards; CHEXA, 2 CPENTA, 2 CTETRA, 4 CQUAD4, 8 CTRIA3, 2 CROD,
        // CBAR and CBEAM (geom.inc).
        {"static_solid_shell_bar.op2", 20, "PVT0", "OPG1", 7, 25, 21},
        {"d173.op2", 8, "EQEXIN", "OES1A", 2, 0, 0},
    };
    int ran = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        std::ifstream in(dir + s.file, std::ios::binary);
        if (!in)
            continue;
        ++ran;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int wordsize = 0;
        const std::vector<std::string> names = BlockNames(bytes, &wordsize);
        ASSERT_EQ(names.size(), s.blocks);
        EXPECT_EQ(names.front(), s.first);
        EXPECT_EQ(names.back(), s.last);
        m_monitor = Monitor();
        // The model blocks make the model: every sample opens.
        EXPECT_EQ(openPath(dir + s.file), 0) << reportText();
        clearReports();
        if (s.nodes > 0) {
            EXPECT_EQ(m_lib->numnodes, s.nodes);
            EXPECT_EQ(m_lib->numelems, s.elems);
        }
        // Every block is met once, and the model built before the first table that needs it.
        std::vector<std::string> seen;
        for (const std::string& n : m_monitor.seen)
            if (n != "*")
                seen.push_back(n);
        EXPECT_EQ(seen, names);
        EXPECT_EQ(m_lib->variant, s.variant);
        EXPECT_EQ(m_lib->wide, wordsize == 8 ? 1 : 0);
        // The label as the file holds it: date words, tape id and label text at their places.
        if (bytes.compare(4, 4, std::string("\x02\0\0\0", 4)) != 0) {
            const std::size_t ws = static_cast<std::size_t>(wordsize);
            const std::size_t date = 4 + ws + 4 + 4; // after key 3 and the date record's length
            for (int k = 0; k < 3; ++k) {
                std::int32_t v = 0;
                std::memcpy(&v, bytes.data() + date + k * ws, 4);
                EXPECT_EQ(m_lib->date[k], v);
            }
            const std::size_t tape = date + 3 * ws + 4 + (4 + ws + 4) + 4;
            std::string tapeid;
            for (std::size_t k = 0; k < 7; ++k)
                tapeid += bytes.substr(tape + k * ws, 4);
            EXPECT_EQ(std::string(m_lib->tapeid), tapeid);
            const std::size_t label = tape + 7 * ws + 4 + (4 + ws + 4) + 4;
            const std::string text = bytes.substr(label, 4) + bytes.substr(label + ws, 4);
            EXPECT_EQ(std::string(m_lib->label), text);
        }
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "no OUTPUT2 samples in " << dir;
}

// A GEOM1 of four grids (one a scalar point) and a GEOM2 whose CQUAD4 key gives no entry
// length while its entries have 15 words: the look-ahead finds the longer entries.
TEST_F(NastranOp2Test, GridsAndShellsOfTheModelBlocks)
{
    Writer w;
    w.label();
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int n = 0; n < 4; ++n) {
        const std::vector<Word> e = {I(11 + n), I(n == 3 ? -1 : 0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]),
                                     I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    // A grid met twice and a negative id are passed over.
    const std::vector<Word> again = {I(12), I(0), R(9), R(9), R(9), I(-1), I(0), I(0),
                                     I(-5), I(0), R(9), R(9), R(9), I(-1), I(0), I(0)};
    grids.insert(grids.end(), again.begin(), again.end());
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> quads = {I(2958), I(51), I(177)};
    for (int e = 0; e < 2; ++e) {
        const std::vector<Word> q = {I(101 + e), I(7), I(11), I(12), I(13), I(14), R(0), R(0), I(0), I(0),
                                     R(1), R(1), R(1), R(1), I(-1)};
        quads.insert(quads.end(), q.begin(), q.end());
    }
    w.block("GEOM2", {Writer::Record{{quads}, 0}});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(m_lib->numnodes, 4);
    ASSERT_EQ(m_lib->numelems, 2);
    int type[4] = {0}, ids[4] = {0};
    const int all[4] = {1, 2, 3, 4};
    vis_ConnectNodeAssoc(m_lib->connect, 0, 4, all, type);
    vis_ConnectNodeAssoc(m_lib->connect, 10, 4, all, ids);
    EXPECT_EQ(std::vector<int>(type, type + 4), (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{11, 12, 13, 14}));
    double x[3] = {0, 0, 0};
    vis_ConnectCoordsdv(m_lib->connect, 1, &all[2], x);
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 1.0);
    for (int e = 1; e <= 2; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, id = 0, pid = 0;
        vis_ConnectTopology(m_lib->connect, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemAssoc(m_lib->connect, 10, 1, &e, &id);
        vis_ConnectElemAssoc(m_lib->connect, 2, 1, &e, &pid);
        EXPECT_EQ(shape, VIS_SHAPE_QUAD);
        EXPECT_EQ(id, 100 + e);
        EXPECT_EQ(pid, 7);
    }
    close();
}

TEST_F(NastranOp2Test, RecordKeys)
{
    const struct
    {
        int words[3], code, prec, len;
    } cases[] = {
        {{65535, 65535, 65535}, 65535, 0, 0},
        {{4501, 45, 1}, 1, 1, 0},
        {{2958, 51, 177}, 177, 1, 0},
        {{0, 0, 1510177}, 177, 1, 15},
        {{0, 0, 1020001}, 1, 2, 10},
    };
    for (const auto& c : cases) {
        int code = -1, prec = -1, len = -1;
        vdm_NASLib_RecordKey(c.words, &code, &prec, &len);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(prec, c.prec);
        EXPECT_EQ(len, c.len);
    }
}

// A grid point list holding the id 0 is refused.
TEST_F(NastranOp2Test, GridListWithIdZeroIsRefused)
{
    Writer w;
    w.label();
    w.block("GPL", {Writer::Record{{{I(3), I(0), I(5)}}, 0}});
    w.endFile();
    EXPECT_EQ(open(w.bytes), 1);
    expectReport("vdm_NASLib_OpenOUTPUT2", 1, "Improper Id");
}

TEST_F(NastranOp2Test, SampleLabelVersions)
{
    const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/static_solid_shell_bar.op2";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        GTEST_SKIP() << path;
    openPath(path);
    clearReports();
    // Its label is "NX8.5": version 8.5 + 0.001 of the NX producer.
    EXPECT_EQ(std::string(m_lib->label), "NX8.5   ");
    EXPECT_FLOAT_EQ(m_lib->version, 8.501f);
    EXPECT_EQ(std::string(m_lib->versiontext), "8.5");
    close();
}

} // namespace

} // namespace nastran_op2_library_test
