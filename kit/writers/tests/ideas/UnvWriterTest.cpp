// The universal-file writer: datasets of small kit models checked record by record, result
// states appended as 2414 datasets, and models and results read from universal files (the
// samples among them) written and read back equal through the universal-file reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/writers/ideas/vdm_SDRCResultTable.h"
#include "kit/writers/ideas/vis_SDRCLwt.h"
#include "kit/writers/tests/WriterTestModel.h"

namespace {

using namespace writertest;

// The records of the first dataset `number` in the text (between its number line and its
// closing "    -1"), or the n-th one.
std::string Dataset(const std::string& text, int number, int nth = 1)
{
    char head[32];
    std::snprintf(head, sizeof head, "    -1\n%6d\n", number);
    std::size_t at = 0;
    for (int k = 0; k < nth; ++k) {
        at = text.find(head, k == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return "(none)";
    }
    at += std::strlen(head);
    const std::size_t end = text.find("    -1\n", at);
    return text.substr(at, end - at);
}

std::string WriteModel(vis_Model* model, const std::string& path, int* code = nullptr)
{
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    vis_SDRCLwtWriteModel(lwt, model, path.c_str());
    if (code)
        *code = lwt->ierr;
    vsy_ObjectEnd(lwt);
    return KitTestReadFile(path);
}

// n nodes on the x axis (user ids 1..n) and elements given as (shape, maxi, maxj, feature,
// nodes); element user ids 1.. in order, property 3, material 4.
struct Elem
{
    int shape, maxi, maxj, feature;
    std::vector<int> nodes;
    int spec = 0, twod = 0, maxk = 0;
};

vis_Model* Model(int n, const std::vector<Elem>& elems)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, n, static_cast<int>(elems.size()));
    for (int k = 1; k <= n; ++k) {
        const double x[3] = {double(k), 0.5 * k, 0.0};
        vis_ConnectSetCoordsdv(c, k, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, k, k);
    }
    int e = 0;
    for (const Elem& x : elems) {
        ++e;
        vis_ConnectSetTopology(c, e, x.shape, x.maxi, x.maxj, x.maxk);
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, x.feature);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, 3);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, e, 4);
        vis_ConnectSetElemAssoc(c, 12, e, x.spec);
        vis_ConnectSetElemAssoc(c, 25, e, x.twod);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, e);
    }
    EXPECT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

std::string I10(std::initializer_list<int> v)
{
    std::string out;
    char f[16];
    for (int x : v) {
        std::snprintf(f, sizeof f, "%10d", x);
        out += f;
    }
    return out;
}

class UnvWriter : public IdeasLibFixture
{
};

TEST_F(UnvWriter, RealsAreCutNotRounded)
{
    vis_Model* model = OneHexModel();
    const std::string path = m_dir + "/r.unv";
    WriteModel(model, path);
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    lwt->file = std::fopen(path.c_str(), "w");
    vis_SDRCLwt_PutShort(lwt, 1.5);
    vis_SDRCLwt_PutShort(lwt, -2.0 / 3.0);
    vis_SDRCLwt_PutLong(lwt, 1.5);
    vis_SDRCLwt_PutShort(lwt, 1.25e-123);
    std::fclose(lwt->file);
    lwt->file = nullptr;
    vsy_ObjectEnd(lwt);
    EXPECT_EQ(KitTestReadFile(path), "  1.50000E+00 -6.66666E-01    1.500000000000000E+00  1.2500E-123");
    KitTestEndModel(model);
}

// A model of a grid function and nothing else writes its header alone, with the defaults.
TEST_F(UnvWriter, AnEmptyModelWritesTheHeaderAlone)
{
    vis_Model* model = OneHexModel();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    vis_Model* bare = vis_ModelBegin();
    vis_ModelSetObject(bare, VIS_OBJ_GRIDFUN, object);
    int code = -1;
    const std::string text = WriteModel(bare, m_dir + "/bare.unv", &code);
    EXPECT_EQ(code, 0);
    const std::string header = Dataset(text, 151);
    EXPECT_EQ(header.substr(0, header.find("ZPH")),
              " \nNONE\nNONE\n" + std::string(29, ' ') + "0\n" + std::string(20, ' ') + "\n");
    EXPECT_EQ(text.find("  2411\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "    -1\n");
    vis_ModelEnd(bare);
    KitTestEndModel(model);
}

TEST_F(UnvWriter, FailuresSetTheErrorCode)
{
    vis_Model* model = vis_ModelBegin();
    int code = 0;
    WriteModel(model, m_dir + "/none/x.unv", &code);
    EXPECT_EQ(code, SYS_ERROR_FILE);
    expectReport("vis_SDRCLwtWriteModel", SYS_ERROR_FILE, ("path= " + m_dir + "/none/x.unv").c_str());
    EXPECT_EQ(WriteModel(model, m_dir + "/empty.unv", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    expectReport("vis_SDRCLwtWriteModel", SYS_ERROR_NULLOBJECT, "GridFun");
    vis_ModelEnd(model);
    if (access("/dev/full", W_OK) == 0) {
        vis_Model* cube = OneHexModel();
        vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
        vis_SDRCLwtWriteModel(lwt, cube, "/dev/full");
        EXPECT_EQ(lwt->ierr, SYS_ERROR_FILE);
        expectReport("vis_SDRCLwtWriteModel", SYS_ERROR_FILE, "path= /dev/full");
        vsy_ObjectEnd(lwt);
        KitTestEndModel(cube);
    }
}

// Descriptors and node orders of the element table, with the interface, partial and
// left-out cases.
TEST_F(UnvWriter, ElementDescriptorsAndNodeOrders)
{
    const std::vector<int> h20 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The quadratic hexahedron without the midside nodes of edges 1 and 3 (bits 16 and 18):
    // 18 nodes given.
    const std::vector<int> h18 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20};
    vis_Model* model = Model(20, {
                                     {VIS_SHAPE_TRI, 3, 0, 1, {1, 2, 3, 4, 5, 6}, 0, 1},  // 52, layout 0
                                     {VIS_SHAPE_TRI, 3, 3, 1, {1, 2, 3, 4, 5, 6}, 0, 1},  // 52, layout 3
                                     {VIS_SHAPE_HEX, 3, 0, 1, h20},                       // 116
                                     {VIS_SHAPE_HEX, 3, (1 << 16) | (1 << 18), 1, h18},   // partial
                                     {VIS_SHAPE_HEX, 2, 0, 14, {1, 2, 3, 4, 5, 6, 7, 8}, 37}, // face 0
                                     {VIS_SHAPE_LINE, 2, 0, 2, {1, 2}},                   // not written
                                     {VIS_SHAPE_LINE, 4, 0, 2, {1, 2, 3, 4}},             // not written
                                     {VIS_SHAPE_LINE, 2, 0, 9, {1, 2}},                   // 136
                                     {VIS_SHAPE_POINT, 5, 0, 10, {1, 2, 3, 4, 5}, 2},     // 121
                                     {VIS_SHAPE_LINE, 2, 0, 4, {1, 2}},                   // 21 + beam record
                                 });
    const std::string text = WriteModel(model, m_dir + "/elements.unv");
    int face = 0, faceNodes[8] = {};
    vis_ShapeFaceNode(VIS_SHAPE_HEX, 2, 0, 0, 0, &face, faceNodes);
    ASSERT_EQ(face, 4);
    std::string quad;
    for (int k = 0; k < 4; ++k)
        quad += I10({faceNodes[k] + 1});
    EXPECT_EQ(Dataset(text, 2412),
              I10({1, 52, 3, 4, 1, 6}) + "\n" + I10({1, 4, 2, 5, 3, 6}) + "\n" +                       //
                  I10({2, 52, 3, 4, 1, 6}) + "\n" + I10({1, 2, 3, 5, 6, 4}) + "\n" +                   //
                  I10({3, 116, 3, 4, 1, 20}) + "\n" + I10({1, 9, 2, 10, 3, 11, 4, 12}) + "\n" +        //
                  I10({17, 18, 19, 20, 5, 13, 6, 14}) + "\n" + I10({7, 15, 8, 16}) + "\n" +            //
                  I10({4, 116, 3, 4, 1, 20}) + "\n" + I10({1, 0, 2, 9, 3, 0, 4, 11}) + "\n" +          //
                  I10({17, 18, 19, 20, 5, 13, 6, 14}) + "\n" + I10({7, 15, 8, 16}) + "\n" +             //
                  I10({5, 94, 3, 4, 1, 4}) + "\n" + quad + "\n" +                                      //
                  I10({8, 136, 3, 4, 1, 2}) + "\n" + I10({1, 2}) + "\n" +                              //
                  I10({9, 121, 3, 0, 1, 5}) + "\n" + I10({1, 2}) + "\n" +                              //
                  I10({10, 21, 3, 4, 1, 2}) + "\n" + I10({0, 1, 1}) + "\n" + I10({1, 2}) + "\n");
    KitTestEndModel(model);
}

// Units codes, a coordinate system, groups merged by key and name, face and edge loads,
// restraints of both kinds and constraint sets.
TEST_F(UnvWriter, UnitsSystemsGroupsLoadsRestraintsAndConstraints)
{
    vis_Model* model = Model(8, {{VIS_SHAPE_HEX, 2, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
                                 {VIS_SHAPE_QUAD, 2, 0, 2, {1, 2, 3, 4}},
                                 {VIS_SHAPE_TET, 2, 0, 1, {1, 2, 3, 5}}});
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_Units* units = vis_UnitsBegin();
    vis_UnitsSetBase(units, 1, 3);
    vis_UnitsSetBase(units, 2, 105);
    vis_ModelSetObject(model, VIS_OBJ_UNITS, units);

    vsy_HashTable* systems = vsy_HashTableBegin();
    vis_CoordSys* cs = vis_CoordSysBegin();
    vis_CoordSysDef(cs, 1);
    const double origin[3] = {0, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(cs, origin, identity);
    vsy_HashTableInsert(systems, 5, cs);
    vis_ModelSetHashTable(model, VIS_OBJ_COORDSYS, systems);

    // Sets: key 4 holds nodes and elements both named A; key 6 nodes named N and elements E.
    const auto set = [](const char* name, std::initializer_list<int> members) {
        vis_IdTran* t = vis_IdTranBegin();
        for (int m : members)
            vis_IdTranAddId(t, m);
        vis_IdTranSetName(t, name);
        return t;
    };
    vsy_HashTable* nodesets = vsy_HashTableBegin();
    vsy_HashTableInsert(nodesets, 4, set("A", {1, 2, 3}));
    vsy_HashTableInsert(nodesets, 6, set("N", {8}));
    vis_ModelSetHashTable(model, VIS_OBJ_NODESETS, nodesets);
    vsy_HashTable* elemsets = vsy_HashTableBegin();
    vsy_HashTableInsert(elemsets, 4, set("A", {1}));
    vsy_HashTableInsert(elemsets, 6, set("E", {2, 3}));
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMSETS, elemsets);

    vsy_HashTable* lcases = vsy_HashTableBegin();
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, gridfun);
    const double p4[4] = {2.5, 2.5, 2.5, 2.5}, p3[3] = {7.0, 7.0, 7.0}, q2[2] = {1.0, 1.0};
    vis_LCaseSetDistdv(lcase, 3, 1, 6, 2, p4); // hexahedron face 6: file face 4
    vis_LCaseSetDistdv(lcase, 3, 3, 3, 2, p3); // tetrahedron face 3: file face 4
    vis_LCaseSetDistdv(lcase, 2, 1, 1, 2, q2); // an edge of a solid: not written
    vis_LCaseSetDistdv(lcase, 2, 2, 2, 2, q2); // an edge of the shell
    vsy_HashTableInsert(lcases, 1, lcase);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, lcases);

    vsy_HashTable* rcases = vsy_HashTableBegin();
    vis_RCase* both = vis_RCaseBegin();
    const double v[2] = {0.25, 0.0};
    vis_RCaseSetSPCdv(both, 2, 1, 2, v, 0);
    vis_RCaseSetSPCdv(both, 2, 7, 1, nullptr, 0);
    vsy_HashTableInsert(rcases, 1, both);
    vis_RCase* seven = vis_RCaseBegin();
    vis_RCaseSetSPCdv(seven, 3, 7, 2, v, 0);
    vsy_HashTableInsert(rcases, 2, seven);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);

    vsy_HashTable* mcases = vsy_HashTableBegin();
    vis_MCase* mcase = vis_MCaseBegin();
    const int nodes[2] = {1, 2}, tags[2] = {1, 1};
    const double coefficients[2] = {1.0, -1.0};
    vis_MCaseSetMPCdv(mcase, 1, 2, nodes, tags, coefficients, 0.5);
    vis_MCaseSetCon(mcase, 2, 2, nodes); // a tie: not an equation
    vsy_HashTableInsert(mcases, 3, mcase);
    vis_ModelSetHashTable(model, VIS_OBJ_MCASE, mcases);

    const std::string text = WriteModel(model, m_dir + "/cases.unv");
    // Millimetre and tonne: code 10, length factor 1000, mass 1, kelvin.
    EXPECT_EQ(Dataset(text, 164), I10({10}) + std::string(20, ' ') + I10({1}) + "\n" +
                                      "    1.000000000000000E+03    1.000000000000000E+00    1.000000000000000E+00\n" +
                                      "    0.000000000000000E+00\n");
    EXPECT_EQ(Dataset(text, 18), I10({5, 0, 0, 0, 1}) + "\nCOORDINATE SYSTEM 5\n" +
                                     "  0.00000E+00  0.00000E+00  0.00000E+00  1.00000E+00  0.00000E+00  0.00000E+00\n" +
                                     "  0.00000E+00  0.00000E+00  1.00000E+00\n");
    // Group 4: nodes then the element; key 6 splits: nodes as 6, elements as 6 + 2 node sets.
    const std::string groups = Dataset(text, 2452);
    EXPECT_NE(groups.find(I10({4, 0, 0, 0, 0, 0, 0, 4}) + "\nA\n" + I10({7, 1, 0, 0, 7, 2, 0, 0}) + "\n" +
                          I10({7, 3, 0, 0, 8, 1, 0, 0}) + "\n"),
              std::string::npos)
        << groups;
    EXPECT_NE(groups.find(I10({6, 0, 0, 0, 0, 0, 0, 1}) + "\nN\n" + I10({7, 8, 0, 0}) + "\n"), std::string::npos)
        << groups;
    EXPECT_NE(groups.find(I10({8, 0, 0, 0, 0, 0, 0, 2}) + "\nE\n" + I10({8, 2, 0, 0, 8, 3, 0, 0}) + "\n"),
              std::string::npos)
        << groups;
    // Face pressures (file faces 4 of both solids) and the shell's edge pressure.
    const std::string faces = Dataset(text, 790, 1), edges = Dataset(text, 790, 2);
    EXPECT_EQ(faces, I10({1, 2}) + "\nLOAD SET 1\n" + I10({1, 1, 4, 1}) + "\n    2.500000000000000E+00\n" +
                         I10({0}) + "\n" + I10({3, 3, 4, 1}) + "\n    7.000000000000000E+00\n" + I10({0}) + "\n");
    EXPECT_EQ(edges.substr(0, 32), I10({1, 4}) + "\nLOAD SET 1\n");
    EXPECT_NE(edges.find(I10({2, 2, 2, 1}) + "\n"), std::string::npos) << edges;
    EXPECT_EQ(edges.find(I10({1, 1, 1, 1})), std::string::npos) << edges;
    // Restraints: tags 1 and 7 write kind 1 without tag 7; tag 7 alone kind 2.
    // In the table's iteration order.
    const bool firstIsOne = Dataset(text, 791, 1).find("RESTRAINT SET 1") != std::string::npos;
    EXPECT_EQ(Dataset(text, 791, firstIsOne ? 1 : 2), I10({1, 1}) + "\nRESTRAINT SET 1\n" + I10({2, 1}) + " 1 0 0 0 0 0 0 7 0\n" +
                                         "    2.500000000000000E-01    0.000000000000000E+00    0.000000000000000E+00\n" +
                                         "    0.000000000000000E+00    0.000000000000000E+00    0.000000000000000E+00\n" +
                                         I10({0, 0, 0, 0, 0, 0}) + "\n");
    EXPECT_EQ(Dataset(text, 791, firstIsOne ? 2 : 1), I10({2, 2}) + "\nRESTRAINT SET 2\n" + I10({3, 2, 0}) + "\n" +
                                         "    2.500000000000000E-01\n");
    EXPECT_EQ(Dataset(text, 751), I10({3, 2}) + "\nCONSTRAINT SET 3\n" + I10({1, 2, 2, 1}) +
                                      "  5.00000E-01  0.00000E+00" + I10({0}) + "\n" + I10({1}) +
                                      " 1  1.00000E+00  0.00000E+00\n" + I10({2}) + " 1 -1.00000E+00  0.00000E+00\n");
    KitTestEndModel(model);
}

TEST_F(UnvWriter, UnitsCodes)
{
    const struct
    {
        int length, mass;
        double factor;
        int code;
    } cases[] = {{1, 101, 1, 1}, {1, 107, 1, 3}, {3, 101, 1, 5}, {3, 108, 1, 8}, {3, 105, 1, 10}, {2, 101, 1, 6},
                 {8, 109, 175.12683524647636, 7}, {8, 109, 175.127, 9}, {4, 101, 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        vis_Model* model = OneHexModel();
        vis_Units* units = vis_UnitsBegin();
        vis_UnitsSetBase(units, 1, c.length);
        vis_UnitsSetBase(units, 2, c.mass);
        if (c.mass == 109)
            vis_UnitsSetFactor(units, 2, c.factor);
        vis_ModelSetObject(model, VIS_OBJ_UNITS, units);
        const std::string text = WriteModel(model, m_dir + "/units.unv");
        EXPECT_EQ(Dataset(text, 164).substr(0, 10), I10({c.code}));
        KitTestEndModel(model);
    }
}

TEST_F(UnvWriter, ResultTypeLookup)
{
    const int ply[1] = {58}, comp[1] = {56}, other[1] = {37};
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, ply), 19);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, comp), 47);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, other), 2);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 0, nullptr), 2);
    EXPECT_EQ(vis_SDRCLwtTypeFind(34, 0, nullptr), 203);
    EXPECT_EQ(vis_SDRCLwtTypeFind(47, 0, nullptr), -1);
}

} // namespace
