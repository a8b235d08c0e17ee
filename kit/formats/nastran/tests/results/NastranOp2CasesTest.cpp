// Loads, constraints and rigid elements of OUTPUT2 files (GEOM3, GEOM4) and their subcases
// (CASECC): hand-made blocks for the edge cases, and the samples' cases and subcases against
// those of their decks read by the bulk-data reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/formats/nastran/vdm_NASFilSets.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/tests/KitLibFixture.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_Model.h"

namespace nastran_op2_cases_test {

namespace {

using namespace op2test;

// Every dataset of an interface object: name, length, type.
struct Dataset
{
    std::string name;
    std::int64_t length = 0;
    int type = 0;
};
std::vector<Dataset> Datasets(vdm_DataFun* df)
{
    int n = 0;
    vdm_DataFunGetNumDatasets(df, &n);
    std::vector<Dataset> out;
    for (int i = 0; i < n; ++i) {
        char name[256] = "";
        Dataset d;
        int rows = 0, columns = 0;
        vdm_DataFunInqDataset(df, i, name, &d.length, &rows, &columns, &d.type);
        d.name = name;
        out.push_back(d);
    }
    return out;
}
std::vector<char> Read(vdm_DataFun* df, int index, const Dataset& d)
{
    const std::size_t size = d.type == SYS_DOUBLE ? 8 : 4;
    std::vector<char> bytes(static_cast<std::size_t>(d.length) * size + 8, '\0');
    vdm_DataFunReadDataset(df, index, bytes.data());
    bytes.resize(static_cast<std::size_t>(d.length) * size);
    return bytes;
}
// Node indices (ints) replaced by the nodes' ids.
void ToIds(vis_Connect* connect, std::vector<char>& bytes)
{
    for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
        int index = 0, id = 0;
        std::memcpy(&index, &bytes[k], 4);
        vis_ConnectNodeAssoc(connect, 10, 1, &index, &id);
        std::memcpy(&bytes[k], &id, 4);
    }
}
// The rows of a node dataset keyed by grid id, its node indices from the index dataset.
std::map<int, std::vector<char>> Rows(vdm_DataFun* df, const std::vector<Dataset>& all, const std::string& index,
                                      std::size_t values, vis_Connect* connect)
{
    std::map<int, std::vector<char>> out;
    std::size_t k = 0;
    while (k < all.size() && all[k].name != index)
        ++k;
    if (k == all.size())
        return out;
    std::vector<char> ids = Read(df, static_cast<int>(k), all[k]);
    ToIds(connect, ids);
    const std::vector<char> data = Read(df, static_cast<int>(values), all[values]);
    const std::size_t n = ids.size() / 4, per = n ? data.size() / n : 0;
    for (std::size_t r = 0; r < n; ++r) {
        int id = 0;
        std::memcpy(&id, &ids[4 * r], 4);
        out[id] = std::vector<char>(data.begin() + static_cast<std::ptrdiff_t>(r * per),
                                    data.begin() + static_cast<std::ptrdiff_t>((r + 1) * per));
    }
    return out;
}
bool IsCase(const std::string& name)
{
    return name.rfind("REST.", 0) == 0 || name.rfind("LOAD.", 0) == 0 || name.rfind("MPC.", 0) == 0;
}

// The op2's subcases against the deck's: id, constraint set, load set, title; SOL 101.
void CompareSubcases(vdm_NASControl* control, vdm_NASFil* fil)
{
    int count = 0, deckcount = 0;
    vsy_ListCount(control->sprops, &count);
    vsy_ListCount(fil->sprops, &deckcount);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(count, deckcount);
    void* a = nullptr;
    void* b = nullptr;
    vsy_ListGet(control->sprops, 1, &a);
    vsy_ListGet(fil->sprops, 1, &b);
    ASSERT_TRUE(a && b);
    for (int type : {22, 8, 3}) {
        int x[2] = {-1, -1}, y[2] = {-2, -2};
        vis_SPropValueInteger(static_cast<vis_SProp*>(a), type, x);
        vis_SPropValueInteger(static_cast<vis_SProp*>(b), type, y);
        EXPECT_EQ(x[0], y[0]) << type;
    }
    char title[256] = "", decktitle[256] = "";
    vis_SPropValueString(static_cast<vis_SProp*>(a), 19, title);
    vis_SPropValueString(static_cast<vis_SProp*>(b), 19, decktitle);
    // The analysis program writes the title in capitals after a blank.
    std::string upper = decktitle;
    for (char& ch : upper)
        ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    EXPECT_EQ(std::string(title), " " + upper);
    EXPECT_EQ(control->solution, 101);
}

class NastranOp2Cases : public Op2LibTest
{
protected:
    NastranOp2Cases() : Op2LibTest("op2cases_") {}
};

// A model loaded through the library manager borrows the library's mesh: the library
// still ends it (the fixture's leak check sees it otherwise).
TEST_F(NastranOp2Cases, ALoadedModelBorrowsTheMeshTheLibraryEnds)
{
    const std::string file = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/plate.op2";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << file;
    ASSERT_EQ(openPath(file), 0) << reportText();
    vdm_LMan* lman = vdm_LManBegin();
    vdm_LManSetParami(lman, LMAN_LIBCONNECT, 1);
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
    vis_Model* model = vis_ModelBegin();
    vdm_LManLoadModel(lman, model);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    EXPECT_EQ(object, static_cast<void*>(m_lib->connect));
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
    int nnode = 0, nelem = 0;
    vis_ConnectInq(m_lib->connect, &nnode, &nelem);
    EXPECT_EQ(nelem, 25);
    vdm_DataFunClose(m_df);
}

TEST_F(NastranOp2Cases, SamplesMatchTheirDecks)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (!std::filesystem::exists(dir + "plate.op2"))
        GTEST_SKIP() << dir;
    for (const char* name : {"plate", "static_solid_shell_bar"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(openPath(dir + name + ".op2"), 0) << reportText();
        vdm_NASFil* fil = vdm_NASFilBegin();
        vdm_DataFun* deck = vdm_DataFunBegin();
        vdm_NASFilDataFun(fil, deck);
        vdm_DataFunOpen(deck, 0, (dir + name + ".bdf").c_str(), VDM_NASFIL_TYPE);
        ASSERT_EQ(vdm_DataFunError(deck), 0) << reportText();
        const std::vector<Dataset> ours = Datasets(m_df), theirs = Datasets(deck);
        int compared = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (!IsCase(ours[i].name))
                continue;
            SCOPED_TRACE(ours[i].name);
            std::size_t j = 0;
            while (j < theirs.size() && theirs[j].name != ours[i].name)
                ++j;
            ASSERT_LT(j, theirs.size());
            ASSERT_EQ(ours[i].length, theirs[j].length);
            ASSERT_EQ(ours[i].type, theirs[j].type);
            const std::string& n = ours[i].name;
            const std::size_t comp = n.find("COMP.N"), conc = n.find("CONC.N");
            if (comp == std::string::npos && conc == std::string::npos) {
                // Index lists are compared with their values below.
                if (n.find("INDEX.T") == std::string::npos && n.find("INDX.T") == std::string::npos) {
                    EXPECT_EQ(Read(m_df, static_cast<int>(i), ours[i]), Read(deck, static_cast<int>(j), theirs[j]));
                }
                ++compared;
                continue;
            }
            // Node rows follow each model's own node order: compared by grid id.
            std::string index = n;
            if (comp != std::string::npos)
                index.replace(comp, 6, "INDEX.T");
            else
                index.replace(conc, 6, "CONC.INDX.T");
            const auto rows = Rows(m_df, ours, index, i, m_lib->connect);
            EXPECT_FALSE(rows.empty());
            EXPECT_EQ(rows, Rows(deck, theirs, index, j, fil->connect));
            ++compared;
        }
        // The constraint sets and the force set of each deck.
        EXPECT_EQ(compared, 8);
        // The subcases: id, constraint set, load set and title as the deck's case control.
        // plate.op2 holds no case control: its one solution property is the statics its
        // result tables make, without a subcase.
        ASSERT_NE(m_lib->control, nullptr);
        if (std::string(name) != "plate") {
            CompareSubcases(m_lib->control, fil);
        } else {
            int count = 0;
            vsy_ListCount(m_lib->control->sprops, &count);
            ASSERT_EQ(count, 1);
            void* sp = nullptr;
            vsy_ListGet(m_lib->control->sprops, 1, &sp);
            ASSERT_NE(sp, nullptr);
            EXPECT_EQ(static_cast<vis_SProp*>(sp)->sclass, 1);
            int subcase = -1;
            vis_SPropValueInteger(static_cast<vis_SProp*>(sp), 22, &subcase);
            EXPECT_EQ(subcase, -1);
        }
        vdm_DataFunClose(deck);
        vdm_DataFunEnd(deck);
        vdm_NASFilEnd(fil);
        close();
        takeReports();
    }
}

// Four grids 11..14 and one quadrilateral 101 on them.
void Mesh(Writer& w)
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int n = 0; n < 4; ++n) {
        const std::vector<Word> e = {I(11 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
}
void Quads(Writer& w)
{
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0), I(0), R(1), R(1), R(1), R(1), I(-1)};
    w.block("GEOM2", {Writer::Record{{quad}, 0}});
}
std::vector<Word> Group(int code, std::vector<Word> words)
{
    words.insert(words.begin(), {I(code * 100 + 1), I(code), I(code)});
    return words;
}
Writer::Record Rec(const std::vector<Word>& words)
{
    return Writer::Record{{words}, 0};
}
// Constrained components 1..6 of the node in the case, as digits.
int Fixed(vis_RCase* rc, int node)
{
    int count = 0, tags[16] = {0};
    vis_RCaseSPCTag(rc, node, &count, tags);
    int digits = 0;
    for (int k = 0; k < count; ++k)
        digits = digits * 10 + tags[k];
    return digits;
}
vis_RCase* Rest(vdm_NASLib* lib, int sid)
{
    void* object = nullptr;
    vsy_HashTableLookup(lib->cases->spcs, sid, &object);
    return static_cast<vis_RCase*>(object);
}

TEST_F(NastranOp2Cases, LoadsBeforeTheElementsAreDroppedAndTheBlockCountsAsRead)
{
    Writer w;
    w.label();
    Mesh(w);
    const std::vector<Word> force = {I(5), I(11), I(0), R(2), R(1), R(0), R(0)};
    w.block("GEOM3", {Rec(Group(18, force))});
    Quads(w);
    w.block("GEOM3", {Rec(Group(18, force)), Rec(Group(26, {I(6), I(0), R(9.81), R(0), R(0), R(-1), I(0)}))});
    w.endFile();
    read(w.bytes);
    int loads = -1;
    vsy_HashTableCount(m_lib->cases->loads, &loads);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(m_lib->cases->geom3read, 1);
    EXPECT_EQ(datasetIndex("LOAD.CONC.N:5"), -1);
    close();
}

TEST_F(NastranOp2Cases, ForcesMomentsAndGravity)
{
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    w.block("GEOM3", {Rec(Group(18, {I(5), I(12), I(0), R(2), R(1), R(0), R(0.5), I(5), I(99), I(0), R(1), R(1),
                                     R(1), R(1)})),
                      Rec(Group(19, {I(5), I(13), I(0), R(3), R(0), R(1), R(0)})),
                      Rec(Group(26, {I(6), I(0), R(9.81), R(0), R(0), R(-1), I(0)}))});
    w.endFile();
    read(w.bytes);
    // Force on grid 12 (node 2): scale x direction; grid 99 is no node.
    const std::vector<double> conc = values<double>("LOAD.CONC.N:5");
    ASSERT_EQ(conc.size(), 12u);
    EXPECT_EQ(values<int>("LOAD.CONC.INDX.T:5"), (std::vector<int>{2, 3}));
    EXPECT_EQ(std::vector<double>(conc.begin(), conc.begin() + 6), (std::vector<double>{2, 0, 1, 0, 0, 0}));
    EXPECT_EQ(std::vector<double>(conc.begin() + 6, conc.end()), (std::vector<double>{0, 0, 0, 0, 3, 0}));
    void* object = nullptr;
    vsy_HashTableLookup(m_lib->cases->loads, 6, &object);
    ASSERT_NE(object, nullptr);
    double t[3], c[3], o[3], a[3];
    vis_LCaseAcceldv(static_cast<vis_LCase*>(object), t, c, o, a);
    EXPECT_FLOAT_EQ(static_cast<float>(t[2]), -9.81f);
    EXPECT_EQ(t[0], 0.0);
    close();
}

TEST_F(NastranOp2Cases, ConstraintListsUnionsAndValues)
{
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    const std::vector<Writer::Record> geom4 = {
        // Set 3: components 0 (all six) on grids 11 and 12; components 13 on the range 13..14.
        Rec(Group(12, {I(3), I(0), I(0), I(11), I(12), I(-1), I(3), I(13), I(1), I(13), I(14)})),
        // Set 4 with value 0.5 on grid 14 component 2: 5-word entries without a key length.
        Rec(Group(16, {I(4), I(14), I(2), R(0.5), I(0), I(4), I(13), I(3), R(0.25), I(0)})),
        // Set 9 = 3 + 4 (and itself, passed over).
        Rec(Group(13, {I(9), I(3), I(4), I(9), I(-1)})),
        // Without a set: grid 11 component 5.
        Rec(Group(14, {I(11), I(5)}))};
    w.block("GEOM4", geom4);
    w.endFile();
    read(w.bytes);
    vis_RCase* three = Rest(m_lib, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(Fixed(three, 1), 123456);
    EXPECT_EQ(Fixed(three, 2), 123456);
    EXPECT_EQ(Fixed(three, 3), 13);
    EXPECT_EQ(Fixed(three, 4), 13);
    vis_RCase* four = Rest(m_lib, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(Fixed(four, 4), 2);
    EXPECT_EQ(Fixed(four, 3), 3);
    int type = 0, master = 0;
    double value = 0.0;
    vis_RCaseSPCdv(four, 4, 2, &type, &value, &master);
    EXPECT_EQ(type, 2);
    EXPECT_DOUBLE_EQ(value, 0.5);
    vis_RCase* nine = Rest(m_lib, 9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(Fixed(nine, 1), 123456);
    EXPECT_EQ(Fixed(nine, 4), 123);
    vis_RCase* none = Rest(m_lib, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Fixed(none, 1), 5);
    EXPECT_GE(datasetIndex("REST.COMP.N:9"), 0);
    close();
}

TEST_F(NastranOp2Cases, RigidElementsAndMultipointConstraintsOnlyFromTheFirstBlock)
{
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    const std::vector<Writer::Record> geom4 = {
        Rec(Group(12, {I(3), I(1), I(0), I(11), I(-1)})),
        // RTRPLT 201 on grids 11, 12, 13.
        Rec(Group(293, {I(201), I(11), I(12), I(13), I(123), I(0), I(0), I(0), I(0), I(0), I(0)})),
        // RBE2 202: independent grid 14, dependent 11 and 12.
        Rec(Group(295, {I(202), I(14), I(123456), I(11), I(12), I(-1)})),
        // RBE3 203: reference 11; weights 1.0 on components 123 of 12, 13; a -2 part of 14.
        Rec(Group(187, {I(203), I(11), I(123), R(1), I(123), I(12), I(13), I(-1), I(-2), I(14), I(1), I(-3)})),
        // MPC set 7: 1.0 x grid 11 comp 1 - 1.0 x grid 12 comp 0 (as 1).
        Rec(Group(17, {I(7), I(11), I(1), R(1), I(12), I(0), R(-1), I(-1), I(-1), I(-1)}))};
    w.block("GEOM4", geom4);
    w.block("GEOM4", geom4);
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 4);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes[8] = {0};
    vis_ConnectTopology(m_lib->connect, 2, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemNode(m_lib->connect, 2, &maxk, nodes);
    EXPECT_EQ(shape, VIS_SHAPE_TRI);
    EXPECT_EQ(std::vector<int>(nodes, nodes + 3), (std::vector<int>{1, 2, 3}));
    int n = 0;
    vis_ConnectElemNode(m_lib->connect, 3, &n, nodes);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(nodes, nodes + 3), (std::vector<int>{4, 1, 2}));
    vis_ConnectElemNode(m_lib->connect, 4, &n, nodes);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(nodes, nodes + 3), (std::vector<int>{1, 2, 3}));
    void* object = nullptr;
    vsy_HashTableLookup(m_lib->cases->mpcs, 7, &object);
    ASSERT_NE(object, nullptr);
    int count = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(static_cast<vis_MCase*>(object), &count, &maxterms, &nrhs);
    EXPECT_EQ(count, 1);
    int terms = 0, mnodes[4] = {0}, tags[4] = {0};
    double coefs[4] = {0}, rhs = 0;
    vis_MCaseMPCdv(static_cast<vis_MCase*>(object), 1, &terms, mnodes, tags, coefs, &rhs);
    ASSERT_EQ(terms, 2);
    EXPECT_EQ(std::vector<int>(mnodes, mnodes + 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::vector<int>(tags, tags + 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(coefs[1], -1.0);
    // The second block's constraints land again in set 3.
    EXPECT_EQ(Fixed(Rest(m_lib, 3), 1), 1);
    close();
}

TEST_F(NastranOp2Cases, HostileListsEndCleanly)
{
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    // A range over every id, a multipoint term that is no grid, an RBE2 without its end.
    w.block("GEOM4", {Rec(Group(12, {I(3), I(1), I(1), I(1), I(0x7FFFFFFF)})),
                      Rec(Group(17, {I(7), I(-5), I(1), R(1)})),
                      Rec(Group(295, {I(202), I(14), I(123456), I(11)}))});
    w.endFile();
    read(w.bytes);
    EXPECT_EQ(Fixed(Rest(m_lib, 3), 4), 1);
    close();
}

// GEOM4's global values (producer 7): the integer of codes 330 and 640, and the axis of
// code 643 from a coordinate system (origin and third direction) or, for an unknown one,
// the basic system's.
TEST_F(NastranOp2Cases, GlobalValuesOfTheConstraintBlock)
{
    auto file = [](int csid) {
        Writer w;
        w.label("NASTRAN FORT TAPE ID CODE - ", "NX2019.2");
        std::vector<Word> grids = {I(4501), I(45), I(1)};
        for (int n = 0; n < 4; ++n) {
            const std::vector<Word> e = {I(11 + n), I(0), R(n % 2), R(n / 2), R(0), I(-1), I(0), I(0)};
            grids.insert(grids.end(), e.begin(), e.end());
        }
        // CORD2R 5: origin (1, 2, 3), z along global x.
        const std::vector<Word> cord = {I(2101), I(21), I(8), I(5), I(1), I(2), I(0), R(1), R(2), R(3),
                                        R(2), R(2), R(3), R(1), R(3), R(3)};
        w.block("GEOM1", {Rec(grids), Rec(cord)});
        Quads(w);
        w.block("GEOM4", {Rec(Group(330, {I(4), I(0), I(6), I(0)})),
                          Rec(Group(640, {I(1), I(8), I(0), I(0), I(0), I(0), I(3), I(0), I(0), I(-1)})),
                          Rec(Group(643, {I(-1), I(csid)}))});
        w.endFile();
        return w.bytes;
    };
    struct Case
    {
        int csid;
        std::vector<double> origin, axis;
    };
    for (const Case& k : {Case{5, {1, 2, 3}, {1, 0, 0}}, Case{9, {0, 0, 0}, {0, 0, 1}}}) {
        read(file(k.csid));
        int value = 0, flag = 0;
        vis_GPropValueInteger(m_lib->gprop, 10, &value);
        EXPECT_EQ(value, 8);
        vis_GPropValueFlag(m_lib->gprop, 12, &flag);
        EXPECT_EQ(flag, 1);
        std::int64_t n = 0;
        vis_GPropStreamSize(m_lib->gprop, 2, &n);
        std::vector<double> stream(static_cast<std::size_t>(n));
        vis_GPropStreamSave(m_lib->gprop, 2, stream.data());
        // Each real type: state, identifier, values.
        std::vector<double> both = k.origin;
        both.insert(both.end(), {1.0, 0.0});
        both.insert(both.end(), k.axis.begin(), k.axis.end());
        EXPECT_NE(std::search(stream.begin(), stream.end(), both.begin(), both.end()), stream.end()) << k.csid;
        close();
    }
}

// A subcase record: id, sets, solution number and further words to the record's length.
std::vector<Word> Subcase(int id, int spc, int load, int sol, int length = 300)
{
    std::vector<Word> w = Ints(length, 0);
    for (Word& x : w)
        x = I(0);
    w[0] = I(id);
    w[2] = I(spc);
    w[3] = I(load);
    w[165] = I(length);
    w[243] = I(sol);
    const std::string title = "TWO CASES";
    for (std::size_t k = 0; k < 32; ++k) {
        std::string four = k * 4 < title.size() ? title.substr(k * 4, 4) : "";
        four.resize(4, ' ');
        w[38 + k] = T(four);
    }
    return w;
}

TEST_F(NastranOp2Cases, SubcasesSolutionNumberAndUnitSystem)
{
    Writer w;
    w.label();
    // The second record claims 350 words: the 50 after the fixed part belong to it.
    w.block("CASECC", {Rec(Subcase(1, 3, 5, 101)), Rec(Subcase(2, 4, 0, 0, 350))});
    std::vector<Word> pvt = Name("UNITSYS");
    pvt.push_back(I(3));
    for (const Word& x : Name("N-MM"))
        pvt.push_back(x);
    for (const Word& x : Name("NASPRT"))
        pvt.push_back(x);
    pvt.push_back(I(1));
    pvt.push_back(I(7));
    w.block("PVT0", {Rec(pvt)});
    Mesh(w);
    Quads(w);
    w.endFile();
    read(w.bytes);
    vdm_NASControl* c = m_lib->control;
    ASSERT_NE(c, nullptr);
    int count = 0;
    vsy_ListCount(c->sprops, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(c->solution, 101);
    EXPECT_EQ(c->nasprt, 7);
    for (int k = 1; k <= 2; ++k) {
        void* object = nullptr;
        vsy_ListGet(c->sprops, k, &object);
        auto* sp = static_cast<vis_SProp*>(object);
        ASSERT_NE(sp, nullptr);
        int subcase = 0, spc = 0, flag = 0;
        vis_SPropValueInteger(sp, 22, &subcase);
        vis_SPropValueInteger(sp, 8, &spc);
        EXPECT_EQ(subcase, k);
        EXPECT_EQ(spc, k + 2);
        vis_SPropValueFlag(sp, 2, &flag);
        EXPECT_EQ(flag, k == 1 ? 1 : 0);
        char title[256] = "";
        vis_SPropValueString(sp, 19, title);
        EXPECT_STREQ(title, "TWO CASES");
    }
    // Both subcases are of the residual: the ordered superelement ids hold it once.
    ASSERT_EQ(m_lib->numseids, 1);
    EXPECT_EQ(m_lib->seids[0], 0);
    ASSERT_NE(m_lib->units, nullptr);
    vis_Units* expected = vis_UnitsBegin();
    vdm_NASFil_SetUnitSystem("N-MM", expected);
    for (int type = 1; type <= 4; ++type) {
        int a = 0, b = 0;
        vis_UnitsGetBase(m_lib->units, type, &a);
        vis_UnitsGetBase(expected, type, &b);
        EXPECT_EQ(a, b) << type;
    }
    vis_UnitsEnd(expected);
    close();
}


// The set definitions after a subcase's fixed part: parameters passed over, ranges
// expanded, a set of the same id emptied and refilled, and the superelement set listing
// the superelement ids from its subcase on.
TEST_F(NastranOp2Cases, CaseControlSetsAndTheSuperelementSet)
{
    std::vector<Word> first = Subcase(1, 3, 5, 101);
    first[175] = I(20);
    for (const Word& x : {T("PARA"), I(2), I(8), I(9), I(10), I(4), I(1), I(-4), I(7), I(9), I(20), I(2), I(5), I(3)})
        first.push_back(x);
    std::vector<Word> second = Subcase(2, 4, 0, 0, 350);
    for (const Word& x : {I(10), I(2), I(11), I(13), I(30), I(5), I(1)})
        second.push_back(x); // the last set claims more values than the record holds
    Writer w;
    w.label();
    w.block("CASECC", {Rec(first), Rec(second)});
    Mesh(w);
    Quads(w);
    w.endFile();
    read(w.bytes);
    vdm_NASControl* c = m_lib->control;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->numsets, 2);
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {{"SET-1", {11, 13}},
                                                                           {"SET-2", {5, 3}}};
    for (int k = 1; k <= 2; ++k) {
        void* object = nullptr;
        vsy_HashTableLookup(c->sets, k, &object);
        auto* set = static_cast<vis_IdTran*>(object);
        ASSERT_NE(set, nullptr);
        char name[81] = "";
        vis_IdTranGetName(set, name);
        EXPECT_EQ(name, expected[k - 1].first);
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        std::vector<int> ids(n);
        for (int j = 1; j <= n; ++j)
            vis_IdTranGetId(set, j, &ids[j - 1]);
        EXPECT_EQ(ids, expected[k - 1].second) << name;
    }
    // Subcase 1 listed parts 5 and 3; subcase 2 (the residual) took the second place back.
    ASSERT_EQ(m_lib->numseids, 2);
    EXPECT_EQ(m_lib->seids[0], 0);
    EXPECT_EQ(m_lib->seids[1], 5);
    close();
}
} // namespace

namespace {

TEST_F(NastranOp2Cases, EigenvalueTableGivesTheModeFrequencies)
{
    const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/beam_modes_m2.op2";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path;
    ASSERT_EQ(openPath(path), 0) << reportText();
    // Ten modes: a row per mode in each eigenvalue dataset.
    const std::vector<float> freq = values<float>("FREQ.MOD");
    ASSERT_EQ(freq.size(), 10u);
    EXPECT_EQ(values<float>("MASS.MOD").size(), 10u);
    EXPECT_EQ(values<float>("STIFF.MOD").size(), 10u);
    EXPECT_EQ(attribute("FREQ.MOD", "DataSource"), "LAMA");
    const std::vector<float> order = values<float>("ORDER.MOD");
    ASSERT_EQ(order.size(), 10u);
    for (std::size_t k = 0; k < freq.size(); ++k) {
        SCOPED_TRACE(k + 1);
        // Each mode-shape state's frequency (from its own table's eigenvalue).
        const std::string state = attribute("D.N:1:" + std::to_string(k + 1), "Frequency");
        ASSERT_FALSE(state.empty());
        EXPECT_NEAR(freq[k], std::stof(state), 1e-3 * freq[k]);
        EXPECT_GT(order[k], 0.0f);
    }
    close();
}

} // namespace

namespace {

// An eigenvalue table of ten modes (entries of 7 words: mode, order, eigenvalue, radians,
// cycles, mass, stiffness) after a model: four row datasets of ten rows; a block whose first
// record is no whole identification record defines nothing.
// Tables of cyclic harmonics (identification words 23, 26, 27) each define their own
// datasets, qualified by harmonic and component, over their own entries.
TEST_F(NastranOp2Cases, EigenvalueTablesOfCyclicHarmonics)
{
    Writer w;
    w.label("NASTRAN FORT TAPE ID CODE - ", "NX2019.2");
    Mesh(w);
    Quads(w);
    std::vector<Writer::Record> tables;
    for (int t = 0; t < 2; ++t) {
        std::vector<Word> ident = Ints(146);
        ident[9] = I(7);
        ident[22] = I(2);
        ident[25] = I(3 + t);
        ident[26] = I(1 + t);
        std::vector<Word> modes;
        for (int m = 1; m <= 2 + t; ++m) {
            const std::vector<Word> e = {I(m), I(m), R(0), R(0), R(10.0 * t + m), R(1), R(1)};
            modes.insert(modes.end(), e.begin(), e.end());
        }
        tables.push_back(Rec(ident));
        tables.push_back(Rec(modes));
    }
    w.block("LAMA", tables);
    w.endFile();
    read(w.bytes);
    std::string names;
    for (const Dataset& d : Datasets(m_df))
        if (d.name.rfind("FREQ", 0) == 0)
            names += d.name + " ";
    EXPECT_EQ(values<float>("FREQ.[COS,Harmonic=3].MOD"), (std::vector<float>{1, 2})) << names;
    EXPECT_EQ(values<float>("FREQ.[SIN,Harmonic=4].MOD"), (std::vector<float>{11, 12, 13})) << names;
    EXPECT_EQ(m_lib->control->nummodes, 3);
    close();
}

TEST_F(NastranOp2Cases, EigenvalueTableOfTenModes)
{
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    std::vector<Word> ident = Ints(146);
    ident[9] = I(7);
    std::vector<Word> modes;
    for (int m = 1; m <= 10; ++m) {
        const std::vector<Word> e = {I(m), I(11 - m), R(m * 100.0), R(m * 10.0), R(m * 1.5), R(m * 2.0), R(m * 3.0)};
        modes.insert(modes.end(), e.begin(), e.end());
    }
    w.block("LAMA", {Rec(ident), Rec(modes)});
    w.block("CLAMA", {Rec(Ints(5))});
    w.endFile();
    read(w.bytes);
    std::vector<float> freq(10), mass(10), stiff(10), order(10);
    for (int m = 1; m <= 10; ++m) {
        freq[m - 1] = static_cast<float>(m * 1.5);
        mass[m - 1] = static_cast<float>(m * 2.0);
        stiff[m - 1] = static_cast<float>(m * 3.0);
        order[m - 1] = static_cast<float>(11 - m);
    }
    EXPECT_EQ(values<float>("FREQ.MOD"), freq);
    EXPECT_EQ(values<float>("MASS.MOD"), mass);
    EXPECT_EQ(values<float>("STIFF.MOD"), stiff);
    EXPECT_EQ(values<float>("ORDER.MOD"), order);
    EXPECT_EQ(datasetIndex("DAMP.MOD"), -1);
    EXPECT_EQ(m_lib->control->nummodes, 10);
    close();
}

} // namespace

namespace {

// EDT of a producer that writes groups: a SET1 of grids (13 is no grid), a group of grids
// 11 through 13 and of all elements; a group name of 64 words fails the open.
TEST_F(NastranOp2Cases, SetsAndGroupsOfTheEditTable)
{
    auto file = [](int namewords) {
        Writer w;
        w.label("NASTRAN FORT TAPE ID CODE - ", "NX2019.2");
        Mesh(w);
        Quads(w);
        std::vector<Word> group = {I(7), I(namewords)};
        for (int k = 0; k < namewords; ++k)
            group.push_back(T("NAME"));
        const std::vector<Word> lists = {I(-4), I(11), I(0), I(13), I(-5), I(-7), I(-1)};
        group.insert(group.end(), lists.begin(), lists.end());
        // Bolt 7 on grids 11, 13 (and 99, which the model lacks), bolt 8 on element 101; a
        // bolt of unknown kind ends its record.
        const std::vector<Word> bolts = {I(7), I(2), I(0), I(0), I(11), I(99), I(13), I(-1),
                                         I(8), I(3), I(0), I(0), I(0), I(101), I(-1), I(9), I(5), I(1), I(2)};
        w.block("EDT", {Rec(Group(251, bolts)), Rec(Group(268, {I(5), I(12), I(99), I(14), I(-1)})),
                        Rec(Group(616, group))});
        w.endFile();
        return w.bytes;
    };
    read(file(2));
    // SET1 5 (grids 12, 14) and the group's grids (11, 12, 13) and elements (101).
    EXPECT_EQ(values<int>("SET.NODE.T:1"), (std::vector<int>{2, 4}));
    EXPECT_EQ(values<int>("SET.NODE.T:2"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(values<int>("SET.ELEM.T:1"), (std::vector<int>{1}));
    EXPECT_EQ(values<int>("ID.[BOLT]:N"), (std::vector<int>{7, 0, 7, 0}));
    EXPECT_EQ(values<int>("ID.[BOLT]:E"), (std::vector<int>{8}));
    close();
    EXPECT_EQ(open(file(64), 0, "long.op2"), SYS_ERROR_FORMAT);
    EXPECT_NE(reportText().find("Datablock EDT"), std::string::npos) << reportText();
    takeReports();
}

} // namespace

namespace {

// A stiffness matrix of three columns: the 6 terms of a full lower triangle make one
// REDUCED lower-triangle dataset placed by row and column; 4 terms make a sparse one that
// holds them in order. Column heads and terms are (grid, component) pairs; each column
// ends with -1.
TEST_F(NastranOp2Cases, StiffnessMatrixFullAndSparse)
{
    struct Case
    {
        std::vector<std::vector<double>> columns; // each column's terms, from its diagonal down
        std::vector<float> expected;
        bool full;
    };
    const std::vector<Case> cases = {
        {{{11, 21, 31}, {22, 32}, {33}}, {11, 21, 22, 31, 32, 33}, true},
        {{{11, 31}, {22}, {33}}, {11, 31, 22, 33}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full ? "full" : "sparse");
        std::vector<Word> words = Group(120, {I(0), I(0), I(0), I(0), I(1), I(0), I(0), I(0), I(0)});
        for (std::size_t col = 0; col < c.columns.size(); ++col) {
            words.push_back(I(1));
            words.push_back(I(static_cast<int>(col) + 1));
            for (std::size_t k = 0; k < c.columns[col].size(); ++k) {
                words.push_back(I(1));
                words.push_back(I(static_cast<int>(col + k) + 1));
                words.push_back(R(c.columns[col][k]));
            }
            words.push_back(I(-1));
        }
        Writer w;
        w.label();
        Mesh(w);
        Quads(w);
        w.block("MATK", {Rec(words)});
        w.endFile();
        read(w.bytes);
        std::string name, names;
        for (const Dataset& d : Datasets(m_df)) {
            names += d.name + " ";
            if (d.name.rfind("K_MAT", 0) == 0)
                name = d.name;
        }
        ASSERT_FALSE(name.empty()) << names;
        EXPECT_EQ(name.find("REDUCED") != std::string::npos, c.full) << name;
        EXPECT_EQ(attribute(name, "Structure"), c.full ? "LowerTriangle" : "SparseLowerTriangle");
        EXPECT_EQ(attribute(name, "DataSource"), "MATK");
        EXPECT_EQ(values<float>(name), c.expected);
        // The columns' degrees of freedom: grid 1, components 1 to 3.
        const std::string dofs = attribute(name, "Link.EntDof");
        ASSERT_FALSE(dofs.empty());
        EXPECT_EQ(values<int>(dofs), (std::vector<int>{1, 1, 1, 2, 1, 3}));
        // A sparse matrix names its profile: the terms per column and, column by column, the
        // terms' degrees of freedom numbered by the columns.
        EXPECT_EQ(attribute(name, "Link.Size"), c.full ? "" : "MAT.SIZE.D:1");
        EXPECT_EQ(attribute(name, "Link.Dof"), c.full ? "" : "MAT.EQUN.D:1");
        if (!c.full) {
            EXPECT_EQ(values<int>("MAT.SIZE.D:1"), (std::vector<int>{2, 1, 1}));
            EXPECT_EQ(values<int>("MAT.EQUN.D:1"), (std::vector<int>{1, 2, 2, 3}));
            EXPECT_EQ(attribute("MAT.EQUN.D:1", "Link.Size"), "MAT.SIZE.D:1");
        }
        close();
    }
}

// The GEOM1 block of an external superelement numbers its degrees of freedom (grid and
// component digits, record 463): a sparse matrix's profile takes those numbers.
TEST_F(NastranOp2Cases, ExternalDegreesOfFreedomNumberTheProfile)
{
    std::vector<Word> matrix = Group(120, {I(0), I(0), I(0), I(0), I(1), I(0), I(0), I(0), I(0)});
    const int columns[3][2] = {{7, 1}, {7, 3}, {9, 1}};
    const std::vector<std::vector<int>> terms = {{7, 1, 9, 1}, {7, 3}, {9, 1}};
    for (int col = 0; col < 3; ++col) {
        matrix.push_back(I(columns[col][0]));
        matrix.push_back(I(columns[col][1]));
        for (std::size_t k = 0; k < terms[col].size(); k += 2)
            for (const Word& x : {I(terms[col][k]), I(terms[col][k + 1]), R(1.0 + col + k)})
                matrix.push_back(x);
        matrix.push_back(I(-1));
    }
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    w.block("XSOP2DIR", {Rec({T("GEOM"), T("1   "), T("MATK"), T("    ")})});
    w.block("EXTDB", {Rec(Group(463, {I(7), I(123), I(9), I(1)}))});
    w.block("EXTDB", {Rec(matrix)});
    w.endFile();
    read(w.bytes);
    std::string name;
    for (const Dataset& d : Datasets(m_df))
        if (d.name.rfind("K_MAT", 0) == 0)
            name = d.name;
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(attribute(name, "Link.Size"), "MAT.SIZE.D:1");
    // Grid 7 components 1 to 3 are 1 to 3, grid 9 component 1 is 4.
    EXPECT_EQ(values<int>("MAT.SIZE.D:1"), (std::vector<int>{2, 0, 1, 1}));
    EXPECT_EQ(values<int>("MAT.EQUN.D:1"), (std::vector<int>{1, 4, 3, 4}));
    EXPECT_EQ(values<float>(name), (std::vector<float>{1, 3, 2, 3}));
    close();
}

} // namespace

namespace {

// Modal matrices: one logical record a column, pieces of (first row, values); the values on
// and below the diagonal go to the packed lower triangle, in the trailer's precision.
TEST_F(NastranOp2Cases, ModalMatricesByColumn)
{
    auto dbl = [](double v) {
        std::int32_t w[2];
        std::memcpy(w, &v, sizeof v);
        return std::vector<Word>{I(w[0]), I(w[1])};
    };
    std::vector<Word> diag1 = {I(1)}, diag2 = {I(2)};
    for (const Word& x : dbl(1.5))
        diag1.push_back(x);
    for (const Word& x : dbl(2.5))
        diag2.push_back(x);
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    w.block("KHH", {{{{I(1), R(11), R(21), R(31)}}, 1},
                    {{{I(2), R(22), R(32)}}, 1},
                    {{{I(1), R(13)}, {I(3), R(33)}}, 1}},
            {3, 3, 0, 6, 1, 0, 0});
    w.block("MHH", {{{diag1}, 1}, {{diag2}, 1}}, {2, 2, 0, 3, 2, 0, 0});
    // A trailer that claims more columns than the block has records defines nothing.
    w.block("BHH", {{{{I(1), R(1)}}, 1}}, {5, 5, 0, 6, 1, 0, 0});
    w.endFile();
    read(w.bytes);
    std::string k, m, names;
    for (const Dataset& d : Datasets(m_df)) {
        names += d.name + " ";
        if (d.name.rfind("K_MAT", 0) == 0)
            k = d.name;
        if (d.name.rfind("M_MAT", 0) == 0)
            m = d.name;
    }
    ASSERT_FALSE(k.empty()) << names;
    ASSERT_FALSE(m.empty()) << names;
    EXPECT_EQ(names.find("D_MAT"), std::string::npos) << names;
    EXPECT_NE(k.find("MODAL"), std::string::npos) << k;
    EXPECT_EQ(attribute(k, "DataSource"), "KHH");
    EXPECT_EQ(values<float>(k), (std::vector<float>{11, 21, 22, 31, 32, 33}));
    EXPECT_EQ(values<double>(m), (std::vector<double>{1.5, 0.0, 2.5}));
    close();
}

// A matrix of precision 2 holds doubles of two words each.
TEST_F(NastranOp2Cases, DoublePrecisionMatrixTerms)
{
    double v = 2.25;
    std::int32_t halves[2];
    std::memcpy(halves, &v, sizeof v);
    std::vector<Word> matrix = Group(120, {I(0), I(0), I(0), I(0), I(2), I(0), I(0), I(0), I(0)});
    for (const Word& x : {I(7), I(1), I(7), I(1), I(halves[0]), I(halves[1]), I(-1)})
        matrix.push_back(x);
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    w.block("MATM", {Rec(matrix)});
    w.endFile();
    read(w.bytes);
    std::string mass;
    for (const Dataset& d : Datasets(m_df))
        if (d.name.rfind("M_MAT", 0) == 0)
            mass = d.name;
    ASSERT_FALSE(mass.empty());
    EXPECT_EQ(values<float>(mass), (std::vector<float>{2.25f}));
    close();
}

// The directory of an external superelement names its blocks in order; the EXTDB block at the
// position of MATM is a mass matrix. A matrix cut short inside a column defines nothing.
TEST_F(NastranOp2Cases, ExternalMatrixTakesItsDirectoryKind)
{
    std::vector<Word> matrix = Group(120, {I(0), I(0), I(0), I(0), I(1), I(0), I(0), I(0), I(0)});
    for (const Word& x : {I(7), I(1), I(7), I(1), R(2.5), I(-1)})
        matrix.push_back(x);
    std::vector<Word> cut = Group(120, {I(0), I(0), I(0), I(0), I(2), I(0), I(0), I(0), I(0)});
    for (const Word& x : {I(7), I(1), I(7), I(1), I(0)})
        cut.push_back(x);
    Writer w;
    w.label();
    Mesh(w);
    Quads(w);
    w.block("XSOP2DIR", {Rec({T("GEOM"), T("1   "), T("MATM"), T("    ")})});
    w.block("EXTDB", {Rec(Ints(2))});
    w.block("EXTDB", {Rec(matrix)});
    w.block("MATK", {Rec(cut)});
    w.endFile();
    read(w.bytes);
    std::string names;
    for (const Dataset& d : Datasets(m_df))
        if (d.name.find("_MAT") != std::string::npos)
            names += d.name + " ";
    EXPECT_EQ(names.find("K_MAT"), std::string::npos) << names;
    std::string mass;
    for (const Dataset& d : Datasets(m_df))
        if (d.name.rfind("M_MAT", 0) == 0)
            mass = d.name;
    ASSERT_FALSE(mass.empty()) << names;
    EXPECT_EQ(attribute(mass, "DataSource"), "EXTDB");
    EXPECT_EQ(values<float>(mass), (std::vector<float>{2.5f}));
    EXPECT_EQ(values<int>(attribute(mass, "Link.EntDof")), (std::vector<int>{7, 1}));
    close();
}

} // namespace

} // namespace nastran_op2_cases_test
