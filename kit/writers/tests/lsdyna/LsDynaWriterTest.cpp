// The LS-DYNA keyword writer: a small kit model written to golden cards, and models read
// from keyword decks (hand-made and the samples) written and read back equal through the
// project's keyword reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Clock.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/writers/lsdyna/vis_D3DFwt.h"
#include "kit/writers/tests/WriterTestModel.h"

namespace ls_dyna_writer_test {

namespace {

using namespace writertest;

std::string Write(vis_Model* model, const std::string& path, int* code = nullptr)
{
    vis_D3DFwt* fwt = vis_D3DFwtBegin();
    vis_D3DFwtWriteModel(fwt, model, path.c_str());
    if (code)
        *code = fwt->ierr;
    vis_D3DFwtEnd(fwt);
    return KitTestReadFile(path);
}

std::string VersionLine()
{
    char text[64] = {};
    vsy_VersionText(text);
    return std::string("$ ") + text + "\n";
}

struct Summary;
Summary Summarise(vis_Model* model);
void ExpectEqual(const Summary& a, const Summary& b);

class LsDynaWriter : public KeywordLibTest
{
protected:
    // Reads a deck through the keyword library, writes its model, reads that back: the same
    // model. The written deck is returned.
    // Parts listed in `sectionless` have no section the writer writes (beams): the deck read
    // back has no property for them.
    std::string roundTrip(const std::string& deck, const std::string& written, std::set<int> sectionless = {});
};

// Every form the Part fixes, one element of each: a wedge as a degenerate solid, shells of
// features 2, 3 and 2 (three keywords), a beam with an orientation vector (its own node
// above every node, then the keyword again), a mass, a part with a shell section, a
// material whose modulus is given by a curve, a node with a prescribed zero on one degree
// of freedom, a pressure on a shell face and a title.
TEST_F(LsDynaWriter, TheCardsOfEveryForm)
{
    // Nodes 1..8 with user ids 101..108.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 8, 7);
    const double xyz[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2.5, 0, 0}, {0, 0.125, 0}};
    for (int n = 1; n <= 8; ++n) {
        vis_ConnectSetCoordsdv(c, n, xyz[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
    }
    struct E
    {
        int shape, feature, pid;
        std::vector<int> nodes;
    } const elems[] = {
        {VIS_SHAPE_WED, 1, 1, {1, 2, 3, 4, 5, 6}}, {VIS_SHAPE_QUAD, 2, 2, {1, 2, 5, 4}},
        {VIS_SHAPE_TRI, 3, 2, {1, 2, 3}},          {VIS_SHAPE_QUAD, 2, 2, {4, 5, 6, 6}},
        {VIS_SHAPE_LINE, 4, 3, {1, 7}},            {VIS_SHAPE_POINT, 13, 4, {8}},
        {VIS_SHAPE_HEX, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}}, // no feature: left out
    };
    for (int e = 1; e <= 7; ++e) {
        const E& x = elems[e - 1];
        vis_ConnectSetTopology(c, e, x.shape, 2, 0, 0);
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, x.feature);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, x.pid);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 * e);
    }
    ASSERT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);

    // The beam's orientation: local y along global z.
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_ElemDat* vectors = vis_ElemDatBegin();
    vis_ElemDatSetObject(vectors, VIS_OBJ_GRIDFUN, gridfun);
    vis_ElemDatDef(vectors, 7, 4, 0, 1);
    const double up[3] = {0, 0, 1};
    vis_ElemDatSetDatadv(vectors, 5, 1, up);
    vis_ConnectSetElemAssoc(c, 4, 5, -4); // the element system: y in the plane of x and the vector
    vsy_HashTable* data = vsy_HashTableBegin();
    vsy_HashTableInsert(data, 28, vectors);
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMDAT, data);

    vsy_HashTable* eprops = vsy_HashTableBegin();
    vis_EProp* solid = vis_EPropBegin();
    vis_EPropDef(solid, 1);
    vis_EPropSetValuei(solid, 0, 7);
    vis_EPropSetName(solid, "block");
    vsy_HashTableInsert(eprops, 1, solid);
    vis_EProp* shell = vis_EPropBegin();
    vis_EPropDef(shell, 2);
    vis_EPropSetValuei(shell, 0, 7);
    const double t[4] = {0.5, 0.5, 0.5, 0.5};
    vis_EPropSetValuedv(shell, 7, t);
    vsy_HashTableInsert(eprops, 2, shell);
    vis_EProp* mass = vis_EPropBegin();
    vis_EPropDef(mass, 13);
    vis_EPropSetValued(mass, 51, 2.5);
    vsy_HashTableInsert(eprops, 4, mass);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, eprops);

    vsy_HashTable* mprops = vsy_HashTableBegin();
    vis_MProp* steel = vis_MPropBegin();
    vis_MPropDef(steel, 0);
    vis_MPropSetValued(steel, 0, 7.85e-9);
    vis_MPropSetValueId(steel, 1, 3); // the modulus by curve 3
    vis_MPropSetValued(steel, 2, 0.3);
    vsy_HashTableInsert(mprops, 7, steel);
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, mprops);

    vsy_HashTable* rcases = vsy_HashTableBegin();
    vis_RCase* rcase = vis_RCaseBegin();
    const double zero[2] = {0.0, 0.0}, half[2] = {0.5, 0.0};
    vis_RCaseSetSPCdv(rcase, 1, 1, 1, nullptr, 0);
    vis_RCaseSetSPCdv(rcase, 1, 3, 2, zero, 0); // prescribed 0 counts as constrained
    vis_RCaseSetSPCdv(rcase, 2, 2, 2, half, 0); // prescribed 0.5 does not
    vsy_HashTableInsert(rcases, 5, rcase);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);

    vsy_HashTable* lcases = vsy_HashTableBegin();
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, gridfun);
    const double p[4] = {1.5, 1.5, 1.5, 1.5};
    vis_LCaseSetDistdv(lcase, 3, 2, 1, 2, p);
    vsy_HashTableInsert(lcases, 9, lcase);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, lcases);

    vsy_List* sprops = vsy_ListBegin();
    vis_SProp* sprop = vis_SPropBegin();
    vis_SPropDef(sprop, 1);
    vis_SPropSetValuec(sprop, 19, "a small model");
    vis_SPropSetValuei(sprop, 8, 5);
    vis_SPropSetValuei(sprop, 2, 1);
    const int loads[1] = {9};
    vis_SPropSetValueiv(sprop, 3, loads);
    vsy_ListInsert(sprops, 1, sprop);
    vis_ModelSetList(model, VIS_OBJ_SPROP, sprops);

    int code = -1;
    const std::string text = Write(model, m_dir + "/forms.k", &code);
    EXPECT_EQ(code, 0);
    // Reals: "0." in a 16-column field is fifteen columns and a blank; ".833333333" fills
    // its ten columns; parts and materials in the tables' iteration order.
    const std::string n0 = "             0. ";
    EXPECT_EQ(text, VersionLine() +
                        "*KEYWORD\n*TITLE\na small model\n"
                        "$***       Nodes\n*NODE\n"
                        "     101" + n0 + n0 + n0 + "\n"
                        "     102             1. " + n0 + n0 + "\n"
                        "     103" + n0 + "             1. " + n0 + "\n"
                        "     104" + n0 + n0 + "             1. \n"
                        "     105             1. " + n0 + "             1. \n"
                        "     106" + n0 + "             1.              1. \n"
                        "     107            2.5 " + n0 + n0 + "\n"
                        "     108" + n0 + "           .125 " + n0 + "\n"
                        "$***       Elements\n"
                        "*ELEMENT_SOLID\n      10       1     104     105     102     101     106     106     103     103\n"
                        "*ELEMENT_SHELL\n      20       2     101     102     105     104\n"
                        "*ELEMENT_SHELL\n      30       2     101     102     103     103\n"
                        "*ELEMENT_SHELL\n      40       2     104     105     106     106\n"
                        // The beam along x with local y along z: its node one unit above node 101.
                        "*NODE\n     109" + n0 + n0 + "             1. \n"
                        "*ELEMENT_BEAM\n      50       3     101     107     109\n"
                        "*ELEMENT_MASS\n      60     108            2.5 \n"
                        "$***       Element properties\n"
                        "*PART\nelement property 4\n         4         4         0\n"
                        "*PART\nelement property 2\n         2         2         7\n"
                        "*SECTION_SHELL\n         2         2.833333333\n"
                        "       .5        .5        .5        .5        0.        0. \n"
                        "*PART\nblock\n         1         1         7\n*SECTION_SOLID\n         1\n"
                        "$***       Material properties\n"
                        "*MAT_ELASTIC\n         7  7.85E-9        0.        .3 \n"
                        "$***       Restraints\n*BOUNDARY_SPC_NODE\n"
                        "       101         0         1         0         1         0         0         0\n"
                        "$***       Loads\n*DEFINE_CURVE\n         1         0  1.000000  1.000000  0.000000  1.000000\n"
                        "*LOAD_SEGMENT\n         1  1.500000  0.000000       101       102       105       104\n"
                        "*END\n");
    KitTestEndModel(model);
}

// Writer failures: a path that cannot be opened, a model without a grid-function table
// (the file is made and left empty), and a full disk, which must not pass as success.
TEST_F(LsDynaWriter, FailuresSetTheErrorCode)
{
    vis_Model* model = vis_ModelBegin();
    int code = 0;
    Write(model, m_dir + "/no/such/folder/x.k", &code);
    EXPECT_EQ(code, SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vis_D3DFwtWriteModel|6|path= " + m_dir + "/no/such/folder/x.k\n");
    EXPECT_EQ(Write(model, m_dir + "/empty.k", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_D3DFwtWriteModel|5|GridFun\n");
    vis_ModelEnd(model);
    if (access("/dev/full", W_OK) == 0) {
        vis_Model* cube = OneHexModel();
        vis_D3DFwt* fwt = vis_D3DFwtBegin();
        vis_D3DFwtWriteModel(fwt, cube, "/dev/full");
        EXPECT_EQ(fwt->ierr, SYS_ERROR_FILE);
        EXPECT_EQ(takeReports(), "vis_D3DFwtWriteModel|6|path= /dev/full\n");
        vis_D3DFwtEnd(fwt);
        KitTestEndModel(cube);
    }
}

// Two nodes sharing a user id: every node is written by its index.
TEST_F(LsDynaWriter, RepeatedNodeIdsWriteIndices)
{
    vis_Model* model = OneHexModel();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    vis_ConnectSetNodeAssoc(static_cast<vis_Connect*>(object), VIS_ASSOC_USERID, 2, 1);
    const std::string text = Write(model, m_dir + "/dup.k");
    EXPECT_NE(text.find("*ELEMENT_SOLID\n       7       1       1       2       3       4       5       6       7       8\n"),
              std::string::npos)
        << text;
    KitTestEndModel(model);
}

// The deck's model in its own terms: coordinates by node id; per element (in index order,
// which the writer keeps) its shape, node ids and part, and the element ids when they are
// unique (a deck whose solids and shells share ids is written by element indices);
// materials; parts; node and element sets; restraints.
struct Summary
{
    std::map<int, std::vector<double>> nodes;
    std::vector<std::tuple<int, std::vector<int>, int>> elements;
    std::vector<int> elemids; // empty when two elements share an id
    std::map<int, std::vector<double>> materials; // rho, E, nu
    std::map<int, int> parts;                     // pid -> material id
    std::map<int, std::set<int>> nodesets, elemsets;
    std::map<int, std::vector<int>> restraints; // node id -> constrained tags of case 1
};

Summary Summarise(vis_Model* model)
{
    Summary s;
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    const auto nodeId = [&](int n) {
        int id = 0;
        vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &n, &id);
        return id;
    };
    const auto elemId = [&](int e) {
        int id = 0;
        vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, &e, &id);
        return id;
    };
    for (int n = 1; n <= nn; ++n) {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(c, 1, &n, x.data());
        s.nodes[nodeId(n)] = x;
    }
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, pid = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        std::vector<int> nodes(32);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(nodeId(nodes[static_cast<std::size_t>(k)]));
        vis_ConnectElemAssoc(c, VIS_ASSOC_PROPERTY, 1, &e, &pid);
        s.elements.emplace_back(shape, ids, pid);
        s.elemids.push_back(elemId(e));
    }
    if (std::set<int>(s.elemids.begin(), s.elemids.end()).size() != s.elemids.size())
        s.elemids.clear();
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &table);
    if (table)
        vsy_HashTableVisit(table, true, [&](int key, void* value) {
        std::vector<double> v(3, 0.0);
        for (int k = 0; k < 3; ++k)
            vis_MPropValueDouble(static_cast<vis_MProp*>(value), k, &v[static_cast<std::size_t>(k)]);
        s.materials[key] = v;
    });
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &table);
    if (table)
        vsy_HashTableVisit(table, true, [&](int key, void* value) {
        int mid = 0;
        vis_EPropValueInteger(static_cast<vis_EProp*>(value), 0, &mid);
        s.parts[key] = mid;
    });
    for (int type : {VIS_OBJ_NODESETS, VIS_OBJ_ELEMSETS}) {
        table = nullptr;
        vis_ModelGetHashTable(model, type, &table);
        if (table)
        if (table)
            vsy_HashTableVisit(table, true, [&](int key, void* value) {
            auto* set = static_cast<vis_IdTran*>(value);
            int count = 0;
            vis_IdTranCount(set, 0, &count);
            std::set<int>& into = type == VIS_OBJ_NODESETS ? s.nodesets[key] : s.elemsets[key];
            for (int k = 1; k <= count; ++k) {
                int index = 0;
                vis_IdTranGetId(set, k, &index);
                into.insert(type == VIS_OBJ_NODESETS ? nodeId(index) : index);
            }
        });
    }
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &table);
    void* found = nullptr;
    if (table)
        vsy_HashTableLookup(table, 1, &found);
    if (auto* rcase = static_cast<vis_RCase*>(found)) {
        int max = 0;
        vis_RCaseSPCMax(rcase, &max);
        for (int n = 1; n <= max && n <= nn; ++n) {
            int count = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(rcase, n, &count, tags);
            if (count > 0)
                s.restraints[nodeId(n)] = std::vector<int>(tags, tags + count);
        }
    }
    return s;
}

void ExpectEqual(const Summary& a, const Summary& b)
{
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (const auto& [id, x] : a.nodes) {
        ASSERT_TRUE(b.nodes.count(id)) << "node " << id;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.nodes.at(id)[static_cast<std::size_t>(k)], x[static_cast<std::size_t>(k)],
                        1e-12 + 1e-9 * std::fabs(x[static_cast<std::size_t>(k)]))
                << "node " << id;
    }
    EXPECT_EQ(a.elements, b.elements);
    if (!a.elemids.empty())
        EXPECT_EQ(a.elemids, b.elemids);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (const auto& [id, v] : a.materials)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.materials.at(id)[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)],
                        1e-8 * std::fabs(v[static_cast<std::size_t>(k)]))
                << "material " << id;
    EXPECT_EQ(a.parts, b.parts);
    EXPECT_EQ(a.nodesets, b.nodesets);
    EXPECT_EQ(a.elemsets, b.elemsets);
    EXPECT_EQ(a.restraints, b.restraints);
}

} // namespace

std::string LsDynaWriter::roundTrip(const std::string& deck, const std::string& written, std::set<int> sectionless)
{
    EXPECT_EQ(openPath(deck), 0) << reportText();
    vis_Model* first = KitTestLoadModel(m_df, nullptr);
    Summary a = Summarise(first);
    for (int pid : sectionless)
        EXPECT_EQ(a.parts.erase(pid), 1u) << pid;
    int code = -1;
    const std::string text = Write(first, written, &code);
    EXPECT_EQ(code, 0);
    close();
    EXPECT_EQ(openPath(written), 0) << reportText() << text.substr(0, 2000);
    vis_Model* second = KitTestLoadModel(m_df, nullptr);
    ExpectEqual(a, Summarise(second));
    close();
    KitTestEndModel(first);
    KitTestEndModel(second);
    return text;
}

// A deck with solids of every degenerate form, shells, beams, parts, sections, an elastic
// material, node sets, element sets of shells and solids, and a restraint.
TEST_F(LsDynaWriter, AHandMadeDeckReadsBackEqual)
{
    std::string deck = "*KEYWORD\n*NODE\n";
    for (int i = 1; i <= 12; ++i)
        deck += NodeCard(i, (i - 1) % 3, ((i - 1) / 3) % 2, (i - 1) / 6);
    deck += "*ELEMENT_SOLID\n" + IntCard({1, 1, 1, 2, 5, 4, 7, 8, 11, 10}) + IntCard({2, 1, 2, 3, 6, 6, 8, 9, 12, 12}) +
            "*ELEMENT_SHELL\n" + IntCard({3, 2, 1, 2, 8, 7}) + IntCard({4, 2, 2, 3, 9, 9}) + "*ELEMENT_BEAM\n" +
            IntCard({5, 3, 1, 4}) + "*PART\nblock\n" + IntCard({1, 1, 1}, 10) + "*PART\nskin\n" + IntCard({2, 2, 1}, 10) +
            "*PART\nbar\n" + IntCard({3, 3, 1}, 10) + "*SECTION_SOLID\n" + IntCard({1}, 10) + "*SECTION_SHELL\n" +
            IntCard({2}, 10) + "       0.1       0.1       0.1       0.1\n*SECTION_BEAM\n" + IntCard({3}, 10) +
            "       1.0\n*MAT_ELASTIC\n         1   7.8e-09  210000.0       0.3\n"
            "*SET_NODE_LIST_TITLE\nclamped\n         1\n         1         4         7        10\n"
            "*SET_SHELL_LIST\n         2\n         3         4\n*SET_SOLID_GENERAL\n         3\nELEM               1         2\n"
            "*BOUNDARY_SPC_SET\n         1         0         1         1         1         0         0         0\n*END\n";
    const std::string path = KitTestWriteIn(m_dir, "hand.k", deck);
    const std::string text = roundTrip(path, m_dir + "/hand_written.k", {3});
    EXPECT_NE(text.find("*SET_NODE_LIST_TITLE\nclamped\n"), std::string::npos) << text;
}

TEST_F(LsDynaWriter, TheSampleMeshesReadBackEqual)
{
    int ran = 0;
    for (const char* name : {"taylor_bar_mesh.k", "bar_impact_mesh.k"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/" + name;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        roundTrip(path, m_dir + "/" + name);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// The keyword library's write slot: a library opened for writing writes the model through
// the writer into the file it was opened with, which the library then reads back.
TEST_F(LsDynaWriter, TheLibrarysWriteSlotWritesTheModel)
{
    vis_Model* model = writertest::OneHexModel();
    const std::string path = m_dir + "/slot.k";
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_D3DFIL_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunClose(m_df);
    vdm_DataFunError(m_df);
    vdm_DataFunSetStatus(m_df, 1);
    KitTestEndModel(model);
    ASSERT_EQ(openPath(path), 0) << reportText();
    EXPECT_EQ(numNodes(), 8);
    EXPECT_EQ(numElems(), 1);
    EXPECT_EQ(elemIndex(7), 1);
    close();
    // A file that cannot be written: the writer's code under the slot's name.
    vis_Model* again = writertest::OneHexModel();
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, (m_dir + "/no/such/folder.k").c_str(), VDM_D3DFIL_TYPE);
    vdm_DataFunWriteModel(m_df, again);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vis_D3DFwtWriteModel|6|path= " + m_dir + "/no/such/folder.k\nvdm_D3DFilWriteModel|6|\n");
    vdm_DataFunClose(m_df);
    vdm_DataFunError(m_df);
    KitTestEndModel(again);
}

} // namespace ls_dyna_writer_test
