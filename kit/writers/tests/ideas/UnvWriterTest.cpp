// The universal-file writer: datasets of small kit models checked record by record, result
// states appended as 2414 datasets, and models and results read from universal files (the
// samples among them) written and read back equal through the universal-file reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/results/vis_RType.h"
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

namespace unv_writer_test {

namespace {

using namespace writertest;

// The records of the first dataset `number` in the text (between its number line and its
// closing "    -1"), or the n-th one.
std::string Dataset(const std::string& text, int number, int nth = 1)
{
    // Builds the opening delimiter and the six-column number line; for 2412 the text searched is "
    // -1\n  2412\n", so the returned records start on the line after the number and leave out both
    // delimiters.
    char head[32];
    std::snprintf(head, sizeof head, "    -1\n%6d\n", number);
    std::size_t at = 0;
    for (int k = 0; k < nth; ++k) {
        // The first search starts at the top. Each later one starts one character past the
        // previous match, so the same opening is not found twice and `nth` counts separate
        // datasets. If any of them is missing, "(none)" is returned.
        at = text.find(head, k == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return "(none)";
    }
    at += std::strlen(head);
    // The first delimiter after the number line closes the dataset. If there is none, `end` is
    // npos, the length wraps, and substr returns the rest of the text.
    const std::size_t end = text.find("    -1\n", at);
    return text.substr(at, end - at);
}

// Writes `model` with a fresh writer and returns the whole file as text. When `code` is given, it
// receives the writer's error code.
std::string WriteModel(vis_Model* model, const std::string& path, int* code = nullptr)
{
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    vis_SDRCLwtWriteModel(lwt, model, path.c_str());
    // The code is copied out before `vsy_ObjectEnd` ends the writer, because `lwt` is not touched
    // after that.
    if (code)
        *code = lwt->ierr;
    vsy_ObjectEnd(lwt);
    return KitTestReadFile(path);
}

// n nodes on the x axis (user ids 1..n) and elements given as (shape, maxi, maxj, feature,
// nodes); element user ids 1.. in order, property 3, material 4.
struct Elem
{
    // `feature` becomes the element's class association. `maxi` and `maxj` go to the topology as
    // given, and `nodes` must hold as many nodes as that topology takes.
    int shape, maxi, maxj, feature;
    std::vector<int> nodes;
    // Stored by `Model` as element associations 12 and 25 and as the topology's `maxk`; all three
    // are zero unless set.
    int spec = 0, twod = 0, maxk = 0;
};

// Builds a connect object of `n` nodes and one element per entry of `elems`, and hands it to a new
// model, which the caller ends.
vis_Model* Model(int n, const std::vector<Elem>& elems)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, n, static_cast<int>(elems.size()));
    for (int k = 1; k <= n; ++k) {
        // Node k sits at (k, 0.5k, 0), so every node has distinct coordinates; for example, node 4
        // is at (4, 2, 0).
        const double x[3] = {double(k), 0.5 * k, 0.0};
        vis_ConnectSetCoordsdv(c, k, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, k, k);
    }
    int e = 0;
    for (const Elem& x : elems) {
        ++e;
        vis_ConnectSetTopology(c, e, x.shape, x.maxi, x.maxj, x.maxk);
        // Passes the vector's storage straight through: the entry needs at least as many nodes as
        // the topology set on the line above.
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, x.feature);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, 3);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, e, 4);
        vis_ConnectSetElemAssoc(c, 12, e, x.spec);
        vis_ConnectSetElemAssoc(c, 25, e, x.twod);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, e);
    }
    // A nonzero connect error here means an element entry did not fit its topology; the test
    // reports it and still returns the model.
    EXPECT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

// Right-justifies each integer in ten columns with no separator or newline; I10({1, 52}) is nine
// spaces, "1", eight spaces, "52".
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

// The library's model with its sets, load and restraint cases.
vis_Model* LoadWhole(vdm_DataFun* df)
{
    // The model is filled from the library already opened on `df`. The caller ends the returned
    // model, while the load manager is ended here.
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    // Sets, load cases and restraint cases are each switched on before loading, so the model read
    // back holds them along with the mesh.
    for (int p : {LMAN_SETS, LMAN_LOADCASES, LMAN_RESTCASES})
        vdm_LManSetParami(lman, p, 1);
    vdm_LManLoadModel(lman, model);
    // A load error fails the test, but the model is still returned to the caller.
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    vdm_LManEnd(lman);
    return model;
}

class UnvWriter : public IdeasLibFixture
{
};

TEST_F(UnvWriter, RealsAreCutNotRounded)
{
    vis_Model* model = OneHexModel();
    // The model is written to this path first. The path is then reopened with "w", which truncates
    // it, so the text read back holds only the four values put below.
    const std::string path = m_dir + "/r.unv";
    WriteModel(model, path);
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    lwt->file = std::fopen(path.c_str(), "w");
    // -2/3 is -0.666666…; cutting to five decimals gives -6.66666E-01, where rounding would have
    // given -6.66667E-01.
    vis_SDRCLwt_PutShort(lwt, 1.5);
    vis_SDRCLwt_PutShort(lwt, -2.0 / 3.0);
    vis_SDRCLwt_PutLong(lwt, 1.5);
    // A three-digit exponent takes one column from the mantissa, so the short form keeps four
    // decimals here: "  1.2500E-123" is still thirteen columns.
    vis_SDRCLwt_PutShort(lwt, 1.25e-123);
    // The file is closed and the pointer cleared here, so the writer is ended holding no open
    // file.
    std::fclose(lwt->file);
    lwt->file = nullptr;
    vsy_ObjectEnd(lwt);
    // Short reals take thirteen columns with five decimals, and long reals twenty-five columns
    // with fifteen decimals; the four values follow one another with no newline.
    EXPECT_EQ(KitTestReadFile(path), "  1.50000E+00 -6.66666E-01    1.500000000000000E+00  1.2500E-123");
    KitTestEndModel(model);
}

// A model of a grid function and nothing else writes its header alone, with the defaults.
TEST_F(UnvWriter, AnEmptyModelWritesTheHeaderAlone)
{
    vis_Model* model = OneHexModel();
    void* object = nullptr;
    // The grid function is borrowed from the one-hexahedron model. `bare` is ended before that
    // model, which still holds the same object.
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    vis_Model* bare = vis_ModelBegin();
    vis_ModelSetObject(bare, VIS_OBJ_GRIDFUN, object);
    int code = -1;
    const std::string text = WriteModel(bare, m_dir + "/bare.unv", &code);
    EXPECT_EQ(code, 0);
    // Everything in the 151 header dataset before "ZPH" is compared: a blank line, two "NONE"
    // lines, then a line with 0 in column 30 and a line of twenty spaces.
    const std::string header = Dataset(text, 151);
    EXPECT_EQ(header.substr(0, header.find("ZPH")),
              " \nNONE\nNONE\n" + std::string(29, ' ') + "0\n" + std::string(20, ' ') + "\n");
    // With no connect object, no 2411 node dataset is written.
    EXPECT_EQ(text.find("  2411\n"), std::string::npos);
    // The last seven characters are the closing delimiter, so the file ends with a complete
    // dataset.
    EXPECT_EQ(text.substr(text.size() - 7), "    -1\n");
    vis_ModelEnd(bare);
    KitTestEndModel(model);
}

TEST_F(UnvWriter, FailuresSetTheErrorCode)
{
    // An empty model: it has no grid function and no connect object.
    vis_Model* model = vis_ModelBegin();
    int code = 0;
    // The directory does not exist, so opening fails with a file error, and the report names the
    // path.
    WriteModel(model, m_dir + "/none/x.unv", &code);
    EXPECT_EQ(code, SYS_ERROR_FILE);
    expectReport("vis_SDRCLwtWriteModel", SYS_ERROR_FILE, ("path= " + m_dir + "/none/x.unv").c_str());
    // Here the path can be opened, but the missing grid function stops the write. The text read
    // back is empty, and the report names "GridFun".
    EXPECT_EQ(WriteModel(model, m_dir + "/empty.unv", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    expectReport("vis_SDRCLwtWriteModel", SYS_ERROR_NULLOBJECT, "GridFun");
    vis_ModelEnd(model);
    // Writes to /dev/full fail for lack of space, so the error comes from writing, not from
    // opening. The check is skipped where that device cannot be opened for writing.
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
    // Twenty nodes in their stored order, so that each node's label matches its position and the
    // file order can be read straight off the record.
    const std::vector<int> h20 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The quadratic hexahedron without the midside nodes of edges 1 and 3 (bits 16 and 18):
    // 18 nodes given.
    const std::vector<int> h18 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20};
    // Each element's first record line is expected as label, descriptor, property 3, material 4,
    // 1, then node count. Elements 6 and 7 write nothing, so labels 6 and 7 are missing from the
    // table.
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
    // For element 5 (spec 37, feature 14) only face 0 of the hexahedron is written, as a four-node
    // descriptor 94.
    int face = 0, faceNodes[8] = {};
    // Face-node indices count from 0. Since element 5's nodes are 1..8 in order, index + 1 is the
    // node label written.
    vis_ShapeFaceNode(VIS_SHAPE_HEX, 2, 0, 0, 0, &face, faceNodes);
    // Face 0 must have four nodes for `quad` to be built from the first four entries.
    ASSERT_EQ(face, 4);
    std::string quad;
    for (int k = 0; k < 4; ++k)
        quad += I10({faceNodes[k] + 1});
    // Worked orders: the layout-0 triangle puts each midside node after its edge's first corner
    // (1,4,2,5,3,6), while layout 3 gives 1,2,3,5,6,4. In the partial hexahedron, the midside
    // slots of edges 1 and 3 are written as 0, and given nodes 9 and 11 fill edges 2 and 4.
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
    // Eight nodes carry a hexahedron, a quadrilateral of feature 2 and a tetrahedron. The
    // tetrahedron is element 3, with face loads below.
    vis_Model* model = Model(8, {{VIS_SHAPE_HEX, 2, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
                                 {VIS_SHAPE_QUAD, 2, 0, 2, {1, 2, 3, 4}},
                                 {VIS_SHAPE_TET, 2, 0, 1, {1, 2, 3, 5}}});
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_Units* units = vis_UnitsBegin();
    // Length base 3 with mass base 105; the UnitsCodes table expects code 10 for this pair.
    vis_UnitsSetBase(units, 1, 3);
    vis_UnitsSetBase(units, 2, 105);
    vis_ModelSetObject(model, VIS_OBJ_UNITS, units);

    vsy_HashTable* systems = vsy_HashTableBegin();
    // Defines a system of type 1 at the origin with identity axes. It is stored under key 5, and
    // that key becomes its label and its name "COORDINATE SYSTEM 5".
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
    // Node set 4 holds nodes 1, 2 and 3, and element set 4 holds element 1 under the same name
    // "A", so the writer writes them as one group of four members.
    vsy_HashTableInsert(nodesets, 4, set("A", {1, 2, 3}));
    vsy_HashTableInsert(nodesets, 6, set("N", {8}));
    vis_ModelSetHashTable(model, VIS_OBJ_NODESETS, nodesets);
    vsy_HashTable* elemsets = vsy_HashTableBegin();
    vsy_HashTableInsert(elemsets, 4, set("A", {1}));
    vsy_HashTableInsert(elemsets, 6, set("E", {2, 3}));
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMSETS, elemsets);

    vsy_HashTable* lcases = vsy_HashTableBegin();
    vis_LCase* lcase = vis_LCaseBegin();
    // The load case is given the model's grid function.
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
    // Restraint case 1 puts tag 1 with value 0.25 on node 2, and tag 7 with no values on node 7.
    vis_RCaseSetSPCdv(both, 2, 1, 2, v, 0);
    vis_RCaseSetSPCdv(both, 2, 7, 1, nullptr, 0);
    vsy_HashTableInsert(rcases, 1, both);
    vis_RCase* seven = vis_RCaseBegin();
    // Restraint case 2 puts tag 7 alone on node 7, with value 0.25, under key 2.
    vis_RCaseSetSPCdv(seven, 3, 7, 2, v, 0);
    vsy_HashTableInsert(rcases, 2, seven);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);

    vsy_HashTable* mcases = vsy_HashTableBegin();
    vis_MCase* mcase = vis_MCaseBegin();
    const int nodes[2] = {1, 2}, tags[2] = {1, 1};
    const double coefficients[2] = {1.0, -1.0};
    // One equation over nodes 1 and 2 with coefficients 1 and -1 and constant 0.5; dataset 751
    // below carries the 0.5 and one line for each node.
    vis_MCaseSetMPCdv(mcase, 1, 2, nodes, tags, coefficients, 0.5);
    vis_MCaseSetCon(mcase, 2, 2, nodes); // a tie: not an equation
    vsy_HashTableInsert(mcases, 3, mcase);
    vis_ModelSetHashTable(model, VIS_OBJ_MCASE, mcases);

    // This one file is checked dataset by dataset below and then read back through the library.
    const std::string text = WriteModel(model, m_dir + "/cases.unv");
    // Millimetre and tonne: code 10, length factor 1000, mass 1, kelvin.
    EXPECT_EQ(Dataset(text, 164), I10({10}) + std::string(20, ' ') + I10({1}) + "\n" +
                                      "    1.000000000000000E+03    1.000000000000000E+00    1.000000000000000E+00\n" +
                                      "    0.000000000000000E+00\n");
    // The system's record is its label 5, then 0, 0, 0 and 1, then the name, and then twelve short
    // reals that start with the origin and go on with the identity axes.
    EXPECT_EQ(Dataset(text, 18), I10({5, 0, 0, 0, 1}) + "\nCOORDINATE SYSTEM 5\n" +
                                     "  0.00000E+00  0.00000E+00  0.00000E+00  1.00000E+00  0.00000E+00  0.00000E+00\n" +
                                     "  0.00000E+00  0.00000E+00  1.00000E+00\n");
    // Group 4: nodes then the element; key 6 splits: nodes as 6, elements as 6 + 2 node sets.
    const std::string groups = Dataset(text, 2452);
    // Group 4 counts four members: nodes are written with entity type 7 (1, 2 and 3) and the
    // element with type 8 (element 1).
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
    // Each face pressure record is element label, element descriptor or kind, file face 4 and 1,
    // then the pressure and a 0 line. The tetrahedron's record uses 3, 3.
    EXPECT_EQ(faces, I10({1, 2}) + "\nLOAD SET 1\n" + I10({1, 1, 4, 1}) + "\n    2.500000000000000E+00\n" +
                         I10({0}) + "\n" + I10({3, 3, 4, 1}) + "\n    7.000000000000000E+00\n" + I10({0}) + "\n");
    // The first 32 characters are twenty columns of counts, a newline, "LOAD SET 1" and its
    // newline.
    EXPECT_EQ(edges.substr(0, 32), I10({1, 4}) + "\nLOAD SET 1\n");
    EXPECT_NE(edges.find(I10({2, 2, 2, 1}) + "\n"), std::string::npos) << edges;
    // The edge load given on solid element 1 leaves no record, while the shell's edge 2 does.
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
    // The equation's header holds 1, 2, 2 and 1, the constant 0.5 and 0.00000E+00, and 0. Then
    // come the node labels with tag 1 and coefficients ±1.
    EXPECT_EQ(Dataset(text, 751), I10({3, 2}) + "\nCONSTRAINT SET 3\n" + I10({1, 2, 2, 1}) +
                                      "  5.00000E-01  0.00000E+00" + I10({0}) + "\n" + I10({1}) +
                                      " 1  1.00000E+00  0.00000E+00\n" + I10({2}) + " 1 -1.00000E+00  0.00000E+00\n");
    KitTestEndModel(model);

    // The universal-file reader takes the cases back.
    ASSERT_EQ(openPath(m_dir + "/cases.unv"), 0);
    // The written file is now opened by the library and loaded with sets and cases, as the samples
    // test does.
    vis_Model* back = LoadWhole(m_df);
    vsy_HashTable *l = nullptr, *r = nullptr;
    vis_ModelGetHashTable(back, VIS_OBJ_LCASE, &l);
    vis_ModelGetHashTable(back, VIS_OBJ_RCASE, &r);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    void* found = nullptr;
    vsy_HashTableLookup(l, 1, &found);
    ASSERT_NE(found, nullptr);
    double p[8] = {};
    // Hexahedron face 6 was written as file face 4. Reading it back as face 6 with 2.5 shows the
    // face numbering maps both ways.
    vis_LCaseDistdv(static_cast<vis_LCase*>(found), 3, 1, 6, 2, 0, p);
    EXPECT_EQ(p[0], 2.5);
    found = nullptr;
    vsy_HashTableLookup(r, 2, &found);
    ASSERT_NE(found, nullptr);
    // `held` is sized by the restraint-tag limit, and `count` says how many entries are filled.
    int count = 0, held[VIS_RCASE_MAXTAG];
    vis_RCaseSPCTag(static_cast<vis_RCase*>(found), 3, &count, held);
    // Restraint case 2 reads back with only tag 7 on node 3.
    EXPECT_EQ(std::vector<int>(held, held + count), std::vector<int>{7});
    KitTestEndModel(back);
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
        // A factor is set only for mass base 109; every other row keeps the unit's own factor.
        if (c.mass == 109)
            vis_UnitsSetFactor(units, 2, c.factor);
        vis_ModelSetObject(model, VIS_OBJ_UNITS, units);
        const std::string text = WriteModel(model, m_dir + "/units.unv");
        // The units code takes the first ten columns of the 164 record.
        EXPECT_EQ(Dataset(text, 164).substr(0, 10), I10({c.code}));
        KitTestEndModel(model);
    }
}

// A state of n entities with its values (v per entity, or per section / element node).
struct StateSpec
{
    // Defaults describe a real scalar on nodes with result type 15 and no components.
    int parent = 1, child = 0, datatype = 0, complexmode = 1, rtype = 15;
    std::vector<int> comps;
    int nument = 2;
    std::vector<std::vector<double>> values; // per entity
    int sections = 0;                        // > 0: that many per entity
    int section = 0;                         // the section selected (0: all)
    // When set, the state is marked integer; the ElementTensorsSectionsAndIntegers test expects
    // its values written as whole numbers.
    bool integers = false;
};

// Builds a state and its result properties from `spec` on the model's grid function and appends
// one 2414 dataset to `path`. It returns the whole file. `sclass` goes to the writer, `id2` to the
// second id, and a nonzero `number` to the first value.
std::string WriteState(vis_Model* model, const StateSpec& spec, const std::string& path, int* code = nullptr,
                       int sclass = 1, int id2 = 2, float number = 0.0f)
{
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_State* state = vis_StateBegin();
    vis_StatePre(state, 4);
    vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
    vis_StateDef(state, spec.nument, spec.parent, spec.child, spec.datatype);
    vis_StateSetComplexMode(state, spec.complexmode);
    if (spec.integers)
        vis_StateSetInteger(state, 1);
    // Sectioned states select their section before data is set, and each entity then declares its
    // section count before its values.
    if (spec.sections > 0)
        vis_StateSetSection(state, spec.section);
    for (int i = 1; i <= spec.nument; ++i) {
        if (spec.sections > 0)
            vis_StateSetDataSect(state, i, spec.sections);
        // `values[i - 1]` must hold every value of entity i: one per component, times the section
        // count when sections are used.
        vis_StateSetDatadv(state, i, spec.values[static_cast<std::size_t>(i - 1)].data());
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, spec.parent, spec.child);
    vis_RPropSetType(rprop, spec.rtype);
    // The component list is set through the fields directly, so `ncomp` always matches the
    // vector's size.
    rprop->ncomp = static_cast<int>(spec.comps.size());
    for (std::size_t k = 0; k < spec.comps.size(); ++k)
        rprop->comps[k] = spec.comps[k];
    rprop->ids[0] = 1;
    rprop->ids[1] = id2;
    // A zero `number` means none: no value is set and the header's real stays 0.
    if (number != 0.0f)
        vis_RPropSetValuefv(rprop, 1, &number);
    vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
    lwt->sclass = sclass;
    vis_SDRCLwtWriteState(lwt, state, rprop, path.c_str());
    // The error code is taken before the writer is ended; the file is read only after the state
    // and properties are ended too.
    if (code)
        *code = lwt->ierr;
    vsy_ObjectEnd(lwt);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    return KitTestReadFile(path);
}

// The records of a 2414 dataset after its thirteen header lines (counter, name, location,
// three texts, creation time, qualifier, three lines of integers, two of reals).
std::string Values2414(const std::string& records)
{
    // Skips thirteen lines, so the result starts at the first value record, such as the "label,
    // count" line of an element.
    std::size_t at = 0;
    for (int k = 0; k < 13; ++k)
        at = records.find('\n', at) + 1;
    return records.substr(at);
}

// Returns line n of `records`, counting from 1, without its newline; Line(r, 9) is the ninth
// header line.
std::string Line(const std::string& records, int n)
{
    std::size_t at = 0;
    for (int k = 1; k < n; ++k)
        at = records.find('\n', at) + 1;
    return records.substr(at, records.find('\n', at) - at);
}

TEST_F(UnvWriter, NodeTemperaturesAndComplexDisplacements)
{
    vis_Model* model = OneHexModel();
    StateSpec t;
    // Each of the eight nodes has one temperature, 100 + its number, so node 1 writes 1.01000E+02.
    t.nument = 8;
    for (int i = 1; i <= 8; ++i)
        t.values.push_back({100.0 + i});
    const std::string text = WriteState(model, t, m_dir + "/t.unv");
    const std::string r = Dataset(text, 2414);
    EXPECT_EQ(Line(r, 1), I10({1}));
    EXPECT_EQ(Line(r, 3), I10({1}));
    EXPECT_EQ(Line(r, 8), "NONE");
    EXPECT_EQ(Line(r, 9), I10({1, 1, 1, 5, 2, 1}));
    EXPECT_EQ(Line(r, 10), I10({1, 0, 1, 0, 2, 0, 0, 0}));
    // The first 36 characters are label 1 and its newline (11), the value line (14), and label 2
    // with its newline (11).
    EXPECT_EQ(Values2414(r).substr(0, 2 * 11 + 14), I10({1}) + "\n  1.01000E+02\n" + I10({2}) + "\n");

    StateSpec d;
    d.rtype = 1;
    d.datatype = 1;
    // Complex mode 5 with six numbers for each node: the three components given as real and
    // imaginary pairs.
    d.complexmode = 5;
    d.nument = 8;
    for (int i = 1; i <= 8; ++i)
        d.values.push_back({1, -1, 2, -2, 3, -3});
    const std::string complex = Dataset(WriteState(model, d, m_dir + "/d.unv"), 2414);
    EXPECT_EQ(Line(complex, 9), I10({1, 1, 2, 8, 5, 3}));
    // The first value line holds the six numbers in the order given, each pair side by side.
    EXPECT_EQ(Line(Values2414(complex), 2),
              "  1.00000E+00 -1.00000E+00  2.00000E+00 -2.00000E+00  3.00000E+00 -3.00000E+00");
    KitTestEndModel(model);
}

// A symmetric tensor in the file's component order, sections whole or selected, and an
// integer state on elements.
TEST_F(UnvWriter, ElementTensorsSectionsAndIntegers)
{
    vis_Model* model = OneHexModel();
    StateSpec s;
    s.parent = 4;
    s.datatype = 2;
    s.rtype = 35;
    s.nument = 1;
    s.sections = 2;
    // Each section lists xx, yy, zz, xy, yz, zx, and section 2 holds the same tensor times 10.
    s.values = {{11, 22, 33, 12, 23, 31, 110, 220, 330, 120, 230, 310}};
    const std::string r = Dataset(WriteState(model, s, m_dir + "/s.unv"), 2414);
    EXPECT_EQ(Line(r, 3), I10({2}));
    EXPECT_EQ(Line(r, 9), I10({1, 1, 4, 2, 2, 6}));
    // Written order is xx, xy, yy, zx, yz, zz, so 11,22,33,12,23,31 becomes 11,12,22,31,23,33. The
    // count of 12 covers both sections.
    EXPECT_EQ(Values2414(r), I10({7, 12}) + "\n" +
                                 "  1.10000E+01  1.20000E+01  2.20000E+01  3.10000E+01  2.30000E+01  3.30000E+01\n" +
                                 "  1.10000E+02  1.20000E+02  2.20000E+02  3.10000E+02  2.30000E+02  3.30000E+02\n");
    StateSpec one = s;
    one.section = 2;
    // With section 2 selected, only its six values are written, and the count drops to 6.
    EXPECT_EQ(Values2414(Dataset(WriteState(model, one, m_dir + "/one.unv"), 2414)),
              I10({7, 6}) + "\n  1.10000E+02  1.20000E+02  2.20000E+02  3.10000E+02  2.30000E+02  3.30000E+02\n");
    StateSpec n = s;
    n.datatype = 0;
    n.rtype = 47; // no row: the scalar's own type
    n.sections = 0;
    n.integers = true;
    n.values = {{42.9}};
    // An integer scalar on the element of result type 47.
    const std::string ints = Dataset(WriteState(model, n, m_dir + "/i.unv"), 2414);
    // The fourth field is 94 here, not a table row, since the lookup for type 47 finds none.
    EXPECT_EQ(Line(ints, 9), I10({1, 1, 1, 94, 1, 1}));
    // 42.9 is written as 42: integer values are cut, not rounded, and right-justified in thirteen
    // columns.
    EXPECT_EQ(Values2414(ints), I10({7, 1}) + "\n" + "           42\n");
    KitTestEndModel(model);
}

TEST_F(UnvWriter, HeaderByClassAndQualifier)
{
    vis_Model* model = OneHexModel();
    StateSpec d;
    d.rtype = 35;
    d.comps = {37};
    d.nument = 8;
    for (int i = 1; i <= 8; ++i)
        d.values.push_back({1.0});
    // Class 2, second id 4 and value 12.5, with one component 37 on result type 35.
    const std::string r = Dataset(WriteState(model, d, m_dir + "/q.unv", nullptr, 2, 4, 12.5f), 2414);
    char name[64] = {};
    vis_CompName(37, name);
    // With one component, the qualifier line names it with the library's own component name.
    EXPECT_EQ(Line(r, 8), std::string("NX_UNV_DATASET_QUALIFIER ") + name);
    // The second field follows the class (1 before, 2 here). The fourth is 2, the row
    // ResultTypeLookup gives type 35 with component 37.
    EXPECT_EQ(Line(r, 9), I10({1, 2, 1, 2, 2, 1}));
    // The id 4 sits in the sixth field, where class 1 put id 2 in the fifth.
    EXPECT_EQ(Line(r, 10), I10({1, 0, 1, 0, 0, 4, 0, 0}));
    EXPECT_EQ(Line(r, 12), "  0.00000E+00  1.25000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00");
    KitTestEndModel(model);
}

TEST_F(UnvWriter, StateFailures)
{
    vis_Model* model = OneHexModel();
    StateSpec modes;
    // A state on entity type 14 is refused with an operation error naming the entity.
    modes.parent = 14;
    modes.nument = 1;
    modes.values = {{1.0}};
    int code = 0;
    WriteState(model, modes, m_dir + "/f.unv", &code);
    EXPECT_EQ(code, SYS_ERROR_OPERATION);
    expectReport("vis_SDRCLwtWriteState", SYS_ERROR_OPERATION, "improper entity= 14");
    StateSpec imaginary;
    // Complex mode 3 is refused for this state with an operation error.
    imaginary.complexmode = 3;
    imaginary.nument = 8;
    for (int i = 1; i <= 8; ++i)
        imaginary.values.push_back({1.0});
    WriteState(model, imaginary, m_dir + "/c.unv", &code);
    EXPECT_EQ(code, SYS_ERROR_OPERATION);
    expectReport("vis_SDRCLwtWriteState", SYS_ERROR_OPERATION, "Improper State complex mode");
    KitTestEndModel(model);
}

// Element-node values in the node order of the element's own 2412 record: the 10-node
// tetrahedron, and the cubic triangle (9 nodes) and tetrahedron (16 nodes), whose records
// give them an order of their own. Each node's value is its number, so that the values must
// come in the order of the node numbers of the record. A cubic quadrilateral (12 nodes) has a
// record too but no element-node order: it is left out.
TEST_F(UnvWriter, ElementNodeValuesInTheElementsFileOrder)
{
    // Splits the text on whitespace and reads every word as a double, so record labels and values
    // compare as numbers.
    const auto numbers = [](const std::string& text) {
        std::vector<double> out;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            out.push_back(std::stod(word));
        return out;
    };
    const struct
    {
        int shape, maxi, count;
        bool written;
    } cases[] = {{VIS_SHAPE_TET, 3, 10, true},
                 {VIS_SHAPE_TRI, 4, 9, true},
                 {VIS_SHAPE_TET, 4, 16, true},
                 {VIS_SHAPE_QUAD, 4, 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + " of " + std::to_string(c.count));
        std::vector<int> nodes;
        std::vector<double> values;
        // Node k and its value are both k, so the order of values in the 2414 record must equal
        // the node order of the 2412 record.
        for (int k = 1; k <= c.count; ++k) {
            nodes.push_back(k);
            values.push_back(k);
        }
        vis_Model* model = Model(c.count, {{c.shape, c.maxi, 0, 1, nodes}});
        // The element's record: its first line, then its node numbers.
        const std::string element = Dataset(WriteModel(model, m_dir + "/en_model.unv"), 2412);
        // Dropping the record's first line leaves only the node labels, in file order.
        const std::vector<double> order = numbers(element.substr(element.find('\n') + 1));
        // Each case's element record lists exactly `count` nodes, the cubic quadrilateral
        // included.
        ASSERT_EQ(order.size(), static_cast<std::size_t>(c.count));
        StateSpec s;
        s.parent = 4;
        // Child 1 on element parents gives element-node data: one value for each node of element
        // 1.
        s.child = 1;
        s.nument = 1;
        s.values = {values};
        // A state is appended to its file: a file of each case's own.
        const std::string r =
            Dataset(WriteState(model, s, m_dir + "/en" + std::to_string(c.shape) + "_" + std::to_string(c.count) + ".unv"),
                    2414);
        EXPECT_EQ(Line(r, 3), I10({3}));
        const std::string v = Values2414(r);
        if (!c.written) {
            // The cubic quadrilateral writes its header with no value records at all.
            EXPECT_EQ(v, "");
            KitTestEndModel(model);
            continue;
        }
        // The first value line is 1, 1, the node count and 1.
        EXPECT_EQ(v.substr(0, v.find('\n')), I10({1, 1, c.count, 1}));
        // One node a line, in the record's order.
        const std::string rows = v.substr(v.find('\n') + 1);
        // Counts newlines: exactly one line for each node.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), c.count);
        EXPECT_EQ(numbers(rows), order);
        KitTestEndModel(model);
    }
}

TEST_F(UnvWriter, ResultTypeLookup)
{
    const int ply[1] = {58}, comp[1] = {56}, other[1] = {37};
    // Type 35 maps by its one component: 58 gives 19, 56 gives 47, and anything else, like 37,
    // gives 2, as it does with no components.
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, ply), 19);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, comp), 47);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 1, other), 2);
    EXPECT_EQ(vis_SDRCLwtTypeFind(35, 0, nullptr), 2);
    EXPECT_EQ(vis_SDRCLwtTypeFind(34, 0, nullptr), 203);
    // Type 47 has no row and gives -1.
    EXPECT_EQ(vis_SDRCLwtTypeFind(47, 0, nullptr), -1);
}

// A universal file's model in its own terms: coordinates by node label, elements by label
// (shape, node labels, property, material), groups by number.
struct UnvSummary
{
    // Coordinates are keyed by node user id, so two models compare equal even when their internal
    // indices differ.
    std::map<int, std::vector<double>> nodes;
    // Holds shape, node user ids, property and material.
    std::map<int, std::tuple<int, std::vector<int>, int, int>> elements;
    std::map<int, std::set<int>> nodesets, elemsets;
};

// Reads the model's connect object and sets into user-id terms. Set members are converted from
// internal indices to node or element user ids.
UnvSummary SummariseUnv(vis_Model* model)
{
    UnvSummary s;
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
    const auto elemAssoc = [&](int type, int e) {
        int v = 0;
        vis_ConnectElemAssoc(c, type, 1, &e, &v);
        return v;
    };
    for (int n = 1; n <= nn; ++n) {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(c, 1, &n, x.data());
        s.nodes[nodeId(n)] = x;
    }
    // Holds the nodes of one element; elements of more than 64 nodes do not fit.
    std::vector<int> nodes(64);
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(nodeId(nodes[static_cast<std::size_t>(k)]));
        s.elements[elemAssoc(VIS_ASSOC_USERID, e)] = {shape, ids, elemAssoc(VIS_ASSOC_PROPERTY, e),
                                                      elemAssoc(VIS_ASSOC_MATERIAL, e)};
    }
    for (int type : {VIS_OBJ_NODESETS, VIS_OBJ_ELEMSETS}) {
        vsy_HashTable* table = nullptr;
        vis_ModelGetHashTable(model, type, &table);
        // Models without node or element sets leave the maps empty.
        if (!table)
            continue;
        vsy_HashTableVisit(table, true, [&](int key, void* value) {
            auto* set = static_cast<vis_IdTran*>(value);
            int count = 0;
            vis_IdTranCount(set, 0, &count);
            std::set<int>& into = type == VIS_OBJ_NODESETS ? s.nodesets[key] : s.elemsets[key];
            for (int k = 1; k <= count; ++k) {
                int index = 0;
                vis_IdTranGetId(set, k, &index);
                // A node-set index is converted through the node user id, and an element-set index
                // through the element's user-id association.
                into.insert(type == VIS_OBJ_NODESETS ? nodeId(index) : elemAssoc(VIS_ASSOC_USERID, index));
            }
        });
    }
    return s;
}

// Reads a universal file, writes its model and every real result, reads the written file
// back: the same nodes (long reals keep every digit), elements, groups, result names and
// values (short reals keep six digits, cut, and are read back as floats).
TEST_F(UnvWriter, TheSamplesReadBackEqual)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    int ran = 0;
    // Each sample present is loaded, rewritten, and read back; samples not found are skipped.
    for (const char* name : {"heat_engine_housing.unv", "mesh_uff15_uff2412.unv", "groups_test.unv",
                             "permas_2411_2414.unv", "nx_simulation_output.unv"}) {
        SCOPED_TRACE(name);
        if (access((dir + name).c_str(), R_OK) != 0)
            continue;
        ++ran;
        ASSERT_EQ(openPath(dir + name), 0);
        vis_Model* model = LoadWhole(m_df);
        const UnvSummary a = SummariseUnv(model);
        if (std::string(name) == "groups_test.unv")
            EXPECT_FALSE(a.nodesets.empty() && a.elemsets.empty());
        std::vector<std::string> names;
        std::map<std::string, std::vector<float>> values;
        for (const std::string& result : results())
            if (result.find(".I.") == std::string::npos) {
                names.push_back(result);
                values[result] = floats(result);
            }
        const std::string written = m_dir + "/" + name;
        vis_SDRCLwt* lwt = vis_SDRCLwtBegin();
        // The model goes to the file first; each state below is appended to the same file by the
        // same writer.
        vis_SDRCLwtWriteModel(lwt, model, written.c_str());
        ASSERT_EQ(lwt->ierr, 0);
        vdm_LMan* lman = vdm_LManBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
        void* gridfun = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
        for (const std::string& result : names) {
            vis_State* state = vis_StateBegin();
            vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
            vis_RProp* rprop = vis_RPropBegin();
            vis_RPropSetDatasetName(rprop, result.c_str());
            // Each result is loaded by dataset name into a fresh state on the model's grid
            // function.
            vdm_LManLoadState(lman, state, rprop);
            ASSERT_EQ(vsy_ObjectError(lman), 0) << result;
            vis_SDRCLwtWriteState(lwt, state, rprop, written.c_str());
            ASSERT_EQ(lwt->ierr, 0) << result;
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
        }
        vdm_LManEnd(lman);
        vsy_ObjectEnd(lwt);
        // The model is ended before the written file is opened, and all comparisons then use the
        // summary and the saved floats.
        KitTestEndModel(model);

        ASSERT_EQ(openPath(written), 0);
        vis_Model* back = LoadWhole(m_df);
        const UnvSummary b = SummariseUnv(back);
        KitTestEndModel(back);
        ASSERT_EQ(a.nodes.size(), b.nodes.size());
        for (const auto& [id, x] : a.nodes)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(b.nodes.at(id)[static_cast<std::size_t>(k)], x[static_cast<std::size_t>(k)],
                            1e-14 * (1 + std::fabs(x[static_cast<std::size_t>(k)])))
                    << "node " << id;
        EXPECT_EQ(a.elements, b.elements);
        EXPECT_EQ(a.nodesets, b.nodesets);
        EXPECT_EQ(a.elemsets, b.elemsets);
        std::vector<std::string> again;
        for (const std::string& result : results())
            if (result.find(".I.") == std::string::npos)
                again.push_back(result);
        // The written file must list the same result names in the same order.
        EXPECT_EQ(again, names);
        for (const std::string& result : names) {
            // Skips names that did not come back, so a missing result fails once, at the list
            // check, and not again here.
            if (std::find(again.begin(), again.end(), result) == again.end())
                continue;
            const std::vector<float> v = floats(result);
            const std::vector<float>& w = values[result];
            ASSERT_EQ(v.size(), w.size()) << result;
            for (std::size_t k = 0; k < v.size(); ++k)
                ASSERT_NEAR(v[k], w[k], 1.1e-5 * std::fabs(w[k]) + 1e-30) << result << " value " << k;
        }
    }
    // Skips only when no sample was present; otherwise the checks above stand.
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// The universal-file library's write slots: a library opened for writing writes the model
// and appends a state, which the library then reads back.
TEST_F(UnvWriter, TheLibrarysWriteSlotsWriteModelAndState)
{
    vis_Model* model = OneHexModel();
    const std::string path = m_dir + "/slot.unv";
    // Status 2 is set before opening so the library opens the path for writing. Status 1 is set
    // back after closing, before the fixture opens the file to read.
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_State* state = vis_StateBegin();
    vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
    // Eight nodes, parent 1, child 0, data type 0: one temperature for each node, set to 20 + node
    // number.
    vis_StateDef(state, 8, 1, 0, 0);
    for (int n = 1; n <= 8; ++n) {
        const double t = 20.0 + n;
        vis_StateSetDatadv(state, n, &t);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetType(rprop, 15);
    rprop->ids[0] = 1;
    rprop->ids[1] = 1;
    // The state is appended to the file the model was just written to.
    vdm_DataFunWriteState(m_df, rprop, state);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    vdm_DataFunClose(m_df);
    // The result of this call is not checked.
    vdm_DataFunError(m_df);
    vdm_DataFunSetStatus(m_df, 1);
    KitTestEndModel(model);
    ASSERT_EQ(openPath(path), 0);
    // The read-back file holds the model's eight nodes and one element.
    EXPECT_EQ(entities(1), 8);
    EXPECT_EQ(entities(4), 1);
    // Result type 15 on nodes with ids 1 and 1 is read back under the single name "TEMP.N:1:1".
    EXPECT_EQ(results(), std::vector<std::string>{"TEMP.N:1:1"});
    const std::vector<float> t = floats("TEMP.N:1:1");
    ASSERT_EQ(t.size(), 8u);
    // Values come in internal node order: node(5) gives the index of user node 5, which holds 20 +
    // 5.
    EXPECT_EQ(t[node(5) - 1], 25.0f);
}

} // namespace

} // namespace unv_writer_test
