// The Patran writer: small kit models written to golden packets, result states to golden
// result files, and models read by the project's readers (hand-made neutral files, the
// Abaqus .fil samples) written through the Patran library's write slots and read back
// equal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/patran/tests/PatranFixture.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/writers/patran/vis_PatLwt.h"
#include "kit/writers/tests/WriterTestModel.h"

namespace patran_writer_test {

namespace {

using namespace writertest;
using pattest::Header;

// When code is given, it receives the writer's ierr. The file is read back after vis_PatLwtEnd and
// returned whole.
std::string Write(vis_Model* model, const std::string& path, int* code = nullptr)
{
    vis_PatLwt* lwt = vis_PatLwtBegin();
    vis_PatLwtWriteModel(lwt, model, path.c_str());
    if (code)
        *code = lwt->ierr;
    vis_PatLwtEnd(lwt);
    return KitTestReadFile(path);
}

// The text after the "$" line and packets 25 and 26 (which carry the clock), checked to
// have their form.
std::string Body(const std::string& text, int nodes, int elems, int nmat = 0, int nprop = 0, int ncsys = 0)
{
    // Takes exactly five lines and checks each against the expected form. A node or element count
    // that disagrees with packet 26 fails here.
    std::istringstream in(text);
    std::string line[5];
    for (std::string& l : line)
        std::getline(in, l);
    EXPECT_EQ(line[0].rfind("$ ZPH 447 ", 0), 0u) << line[0];
    EXPECT_EQ(line[1] + "\n", Header(25, 0, 0, 1));
    // The third line must repeat the first line without its first two characters.
    EXPECT_EQ(line[2], line[0].substr(2));
    EXPECT_EQ(line[3] + "\n", Header(26, 0, 0, 1, nodes, elems, nmat, nprop, ncsys));
    // The fifth line must be 32 characters, with "3.0" from column 29 on.
    EXPECT_EQ(line[4].size(), 32u) << line[4];
    EXPECT_EQ(line[4].substr(29), "3.0");
    std::string rest;
    // Reading up to '\0' returns the rest of the text through to its end.
    std::getline(in, rest, '\0');
    return rest;
}

std::string R(double v)
{
    char text[40];
    // Formats v in the writer's 16-column real form, the form that node coordinates and load
    // values take in the expected packets.
    vis_PatLwt_Real(v, 16, text);
    return text;
}

vis_Model* Model(vis_Connect* c)
{
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

// Returns the grid function that the model gives for VIS_OBJ_GRIDFUN, or nullptr.
// FailuresSetTheErrorCode shows that the writer reports a missing GridFun for a bare model.
vis_GridFun* GridFun(vis_Model* model)
{
    void* gf = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gf);
    return static_cast<vis_GridFun*>(gf);
}

// Creates and registers the table on first use, then inserts object under key.
template <typename T> void Table(vis_Model* model, int type, int key, T* object)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, type, &table);
    if (!table) {
        table = vsy_HashTableBegin();
        vis_ModelSetHashTable(model, type, table);
    }
    vsy_HashTableInsert(table, key, object);
}

class PatranWriter : public PatranLibTest
{
protected:
    // Writes the model through the library's write slot to path: the library's code.
    int writeThroughLibrary(vis_Model* model, const std::string& path)
    {
        // Unlike the Nastran helper, the write is attempted even when the open fails, since the
        // open's code is only expected. The error is not read after the close.
        vdm_PatLib* lib = vdm_PatLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_PatLibDataFun(lib, df);
        vdm_DataFunSetStatus(df, 2);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_PATLIB_NEUTRAL);
        EXPECT_EQ(vdm_DataFunError(df), 0) << reportText();
        vdm_DataFunWriteModel(df, model);
        const int code = vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_PatLibEnd(lib);
        return code;
    }
};

// The smallest file: no connectivity, cases or sets.
TEST_F(PatranWriter, AModelWithoutMeshWritesTitleSummaryAndEnd)
{
    // An empty connectivity gives packet 26 zero counts. Packet 99 is then all that follows the
    // heading.
    vis_Model* model = Model(vis_ConnectBegin());
    int code = -1;
    const std::string text = Write(model, m_dir + "/empty.out", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Body(text, 0, 0), Header(99, 0, 0, 1));
    KitTestEndModel(model);
}

// Every packet kind of the Part's edge cases on one small model.
TEST_F(PatranWriter, ThePacketsOfEveryForm)
{
    // Nodes 1..6 (ids 11..16): a unit square 1 2 4 3 (x fastest) and two more for a pyramid apex
    // and a polygon.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 6, 4);
    const double xyz[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5, 0.5, 1}, {2, 0, 0}};
    for (int n = 1; n <= 6; ++n) {
        vis_ConnectSetCoordsdv(c, n, xyz[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 10 + n);
    }
    vis_ConnectSetNodeAssoc(c, 7, 2, 135); // constraint flags 1, 3, 5
    // Node 2's system 3 and its flags show in its second line in the expected text. Every other
    // node writes 0 and 000000 there.
    vis_ConnectSetNodeAssoc(c, VIS_ASSOC_CSYS, 2, 3);
    struct E
    {
        int shape, maxi, maxj, feature, pid, mid;
        std::vector<int> nodes;
    } const elems[] = {
        {VIS_SHAPE_QUAD, 2, 2, 2, 4, 0, {1, 2, 3, 4}},  // the kit's tensor order: written 11 12 14 13
        {VIS_SHAPE_PYR, 2, 0, 1, 0, 7, {1, 2, 4, 3, 5}}, // shape 8, the apex repeated; property -7
        {VIS_SHAPE_POLYGON, 4, 0, 2, 1, 0, {2, 6, 4, 2}}, // left out
        {VIS_SHAPE_QUAD, 2, 0, 2, 0, 0, {1, 2, 4, 3}},  // as stored; property 1
    };
    // Element user ids are 101 to 104. Property and material associations are set only when they
    // are non-zero.
    for (int e = 1; e <= 4; ++e) {
        const E& x = elems[e - 1];
        vis_ConnectSetTopology(c, e, x.shape, x.maxi, x.maxj, 0);
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, x.feature);
        if (x.pid)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, x.pid);
        if (x.mid)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, e, x.mid);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 100 + e);
    }
    ASSERT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = Model(c);
    vis_GridFun* gf = GridFun(model);

    // Load case 3: a force (0, 0, -5) at node 1, pressure 2 on edge 2 of element 4.
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, gf);
    // The pressure takes two values, and the written packet carries 2 with its sign changed.
    const double force[3] = {0, 0, -5}, p[2] = {2, 2};
    vis_LCaseSetConcdv(lcase, 1, 1, force);
    vis_LCaseSetDistdv(lcase, 2, 4, 2, 2, p);
    Table(model, VIS_OBJ_LCASE, 3, lcase);
    // Restraint case 5: tags 1, 2 fixed and a temperature of 20 at node 3.
    vis_RCase* rcase = vis_RCaseBegin();
    const double twenty[2] = {20, 0};
    vis_RCaseSetSPCdv(rcase, 3, 1, 1, nullptr, 0);
    vis_RCaseSetSPCdv(rcase, 3, 2, 1, nullptr, 0);
    vis_RCaseSetSPCdv(rcase, 3, 7, 2, twenty, 0);
    Table(model, VIS_OBJ_RCASE, 5, rcase);
    // Constraint case 6: 2 u1(11) - 4 u2(12) + temperature(13) = 6; a second with a1 = 0.
    vis_MCase* mcase = vis_MCaseBegin();
    const int mn[3] = {1, 2, 3}, mt[3] = {1, 2, 7};
    const double ma[3] = {2, -4, 1}, mz[3] = {0, 1, 1};
    vis_MCaseSetMPCdv(mcase, 1, 3, mn, mt, ma, 6);
    vis_MCaseSetMPCdv(mcase, 2, 3, mn, mt, mz, 1);
    Table(model, VIS_OBJ_MCASE, 6, mcase);
    // A node set and an element set of id 4 named alike; an element set 9 of its own name.
    vis_IdTran* ns = vis_IdTranBegin();
    vis_IdTranAddId(ns, 1);
    vis_IdTranAddId(ns, 2);
    vis_IdTranSetName(ns, "edge");
    Table(model, VIS_OBJ_NODESETS, 4, ns);
    vis_IdTran* es = vis_IdTranBegin();
    vis_IdTranAddId(es, 2);
    vis_IdTranSetName(es, "edge");
    Table(model, VIS_OBJ_ELEMSETS, 4, es);
    vis_IdTran* es9 = vis_IdTranBegin();
    vis_IdTranAddId(es9, 1);
    vis_IdTranSetName(es9, "skin");
    Table(model, VIS_OBJ_ELEMSETS, 9, es9);

    int code = -1;
    const std::string text = Write(model, m_dir + "/forms.out", &code);
    // The zero first coefficient of equation 2 sets SYS_ERROR_OPERATION. The file is still
    // written, and below only equation 1 appears in packet 14.
    EXPECT_EQ(code, SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vis_PatLwtWriteModel|8|MPC 2 of case 6: first coefficient 0\n");
    const std::string zero3 = R(0) + R(0) + R(0) + "\n";
    std::string expect;
    // Each node writes a header with its user id and two lines: coordinates, then its system and
    // flags.
    for (int n = 1; n <= 6; ++n) {
        expect += Header(1, 10 + n, 0, 2) + R(xyz[n - 1][0]) + R(xyz[n - 1][1]) + R(xyz[n - 1][2]) + "\n";
        expect += n == 2 ? "1G       6       0       3  101010\n" : "1G       6       0       0  000000\n";
    }
    // Element 101 carries property 4. Element 102 has no property but material 7 and is written
    // -7. Element 104 has neither and is written 1. The polygon 103 is absent.
    expect += Header(2, 101, 4, 2) + "       4       0       4       0" + zero3 + "      11      12      14      13\n";
    expect += Header(2, 102, 8, 2) + "       8       0      -7       0" + zero3 +
              "      11      12      14      13      15      15      15      15\n";
    expect += Header(2, 104, 4, 2) + "       4       0       1       0" + zero3 + "      11      12      14      13\n";
    // Edge 2 of a quadrilateral: its sign changed; its corners are nodes 2 and 3 (local 1, 2).
    expect += Header(6, 104, 3, 2) + "01010000001100000 0\n" + R(-2) + "\n";
    expect += Header(7, 11, 3, 2) + "       0001000\n" + R(-5) + "\n";
    expect += Header(10, 13, 5, 1, 1) + R(20) + "\n";
    expect += Header(8, 13, 5, 2) + "       0110000\n" + R(0) + R(0) + "\n";
    // 2 u1 - 4 u2 + T = 6 is written solved for u1: right-hand side 6/2 = 3, and coefficients 4/2
    // = 2 for node 12 and -1/2 = -0.5 for node 13.
    expect += Header(14, 1, 6, 3, 2, 1) + "                                 MPC\n" + "      11       1" + R(3) + "\n" +
              "      12       2" + R(2) + "      13       1" + R(-0.5) + "\n";
    // Set ids in the iteration order of the id table.
    expect += Header(21, 10, 2, 2) + "skin\n" + "       8     101\n";
    // The node set and element set 4, both named edge, share one packet, holding nodes 11 and 12
    // and element 102.
    expect += Header(21, 4, 6, 2) + "edge\n" + "       5      11       5      12      12     102\n";
    expect += Header(99, 0, 0, 1);
    EXPECT_EQ(Body(text, 6, 4), expect);
    KitTestEndModel(model);
}

// Reals are cut, not rounded; a three-digit exponent takes the last digit's place.
TEST_F(PatranWriter, RealsAreCutNotRounded)
{
    EXPECT_EQ(R(0.9999999999), " 9.999999999E-01");
    EXPECT_EQ(R(-1.5), "-1.500000000E+00");
    EXPECT_EQ(R(1.25e-123), " 1.25000000E-123");
}

// A file that cannot be opened, a model without a grid function (an empty file), a full disk.
TEST_F(PatranWriter, FailuresSetTheErrorCode)
{
    vis_Model* model = vis_ModelBegin();
    int code = 0;
    // An unopenable path sets SYS_ERROR_FILE, and the report names the path.
    Write(model, m_dir + "/no/such/folder/x.out", &code);
    EXPECT_EQ(code, SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vis_PatLwtWriteModel|6|path= " + m_dir + "/no/such/folder/x.out\n");
    // A model without connectivity has no grid function, so nothing is written and the file reads
    // back empty.
    EXPECT_EQ(Write(model, m_dir + "/empty.out", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_PatLwtWriteModel|5|GridFun\n");
    // The library reports the writer's code again under its own name.
    EXPECT_EQ(writeThroughLibrary(model, m_dir + "/lib.out"), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_PatLwtWriteModel|5|GridFun\nvdm_PatLibWriteModel|5|\n");
    vis_ModelEnd(model);
    // The full-device check runs only where /dev/full is writable. The write fails there and is
    // reported as a file error.
    if (access("/dev/full", W_OK) == 0) {
        vis_Model* cube = OneHexModel();
        vis_PatLwt* lwt = vis_PatLwtBegin();
        vis_PatLwtWriteModel(lwt, cube, "/dev/full");
        EXPECT_EQ(lwt->ierr, SYS_ERROR_FILE);
        vis_PatLwtEnd(lwt);
        EXPECT_EQ(takeReports(), "vis_PatLwtWriteModel|6|path= /dev/full\n");
        KitTestEndModel(cube);
    }
}

// Two nodes sharing a user id: every node reference is an index; element ids stay.
TEST_F(PatranWriter, RepeatedNodeIdsWriteIndices)
{
    vis_Model* model = OneHexModel();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    // Node 2 now shares user id 1 with node 1.
    vis_ConnectSetNodeAssoc(static_cast<vis_Connect*>(object), VIS_ASSOC_USERID, 2, 1);
    const std::string text = Write(model, m_dir + "/dup.out");
    EXPECT_NE(text.find(Header(2, 7, 8, 2)), std::string::npos) << text;
    // The eight element nodes are written as indices 1 to 8, since user ids no longer tell nodes
    // apart.
    EXPECT_NE(text.find("       1       2       3       4       5       6       7       8\n"), std::string::npos) << text;
    KitTestEndModel(model);
}

// ------------------------------------------------------------------ round trips

// A model in its own terms: coordinates by node id, elements by id with shape and node
// ids, forces and moments, constraints, temperatures, equations and sets by member ids.
struct Summary
{
    // Coordinates keyed by node user id.
    std::map<int, std::vector<double>> nodes;
    // Element user id mapped to its shape and its node user ids.
    std::map<int, std::pair<int, std::vector<int>>> elements;
    std::map<std::pair<int, int>, std::vector<double>> conc;  // (case, node id) -> f, m
    std::map<std::pair<int, int>, std::vector<int>> spc;      // (case, node id) -> tags
    std::map<std::pair<int, int>, double> temps;              // (case, node id)
    std::map<std::tuple<int, int, int>, double> pressures;    // (case, element id, face) -> first value
    // Coefficients are divided by each equation's first one, so equations that differ only in
    // scale compare equal.
    std::map<int, std::vector<std::pair<int, double>>> mpcs;  // case -> (node id, coefficient)
    std::map<int, std::set<int>> nodesets, elemsets;
};

// Every entry is keyed by user ids rather than indices, so two models that number nodes or
// elements differently but keep the same ids give equal summaries.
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
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        // Node lists are read into a buffer of 64 slots, and only the first n are kept.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(nodeId(nodes[static_cast<std::size_t>(k)]));
        s.elements[elemId(e)] = {shape, ids};
    }
    const auto walk = [&](int type, auto f) {
        vsy_HashTable* table = nullptr;
        vis_ModelGetHashTable(model, type, &table);
        if (table)
            vsy_HashTableVisit(table, true, f);
    };
    walk(VIS_OBJ_LCASE, [&](int key, void* value) {
        auto* lc = static_cast<vis_LCase*>(value);
        for (int n = 1; n <= nn; ++n) {
            int flag = 0;
            // Flag type 7 decides whether types 1 and 2 are read, as forces then moments, into one
            // six-value vector.
            vis_LCaseConcFlag(lc, n, 7, &flag);
            if (flag) {
                std::vector<double> v(6);
                vis_LCaseConcdv(lc, n, 1, v.data());
                vis_LCaseConcdv(lc, n, 2, v.data() + 3);
                s.conc[{key, nodeId(n)}] = v;
            }
            vis_LCaseConcFlag(lc, n, 4, &flag);
            if (flag) {
                double t = 0;
                vis_LCaseConcdv(lc, n, 4, &t);
                s.temps[{key, nodeId(n)}] = t;
            }
        }
        for (int e = 1; e <= ne; ++e) {
            int mask = 0;
            // Bit f-1 of the mask marks face f. A mask of 4, for example, records face 3 only.
            vis_LCaseDistFlag(lc, 3, e, 2, &mask);
            for (int f = 1; f <= 6; ++f)
                if (mask & (1 << (f - 1))) {
                    std::vector<double> v(64);
                    // Only the first value of each face's pressure is kept.
                    vis_LCaseDistdv(lc, 3, e, f, 2, 0, v.data());
                    s.pressures[{key, elemId(e), f}] = v[0];
                }
        }
    });
    walk(VIS_OBJ_RCASE, [&](int key, void* value) {
        auto* rc = static_cast<vis_RCase*>(value);
        for (int n = 1; n <= nn; ++n) {
            // The tags are read into a buffer of VIS_RCASE_MAXTAG entries.
            int count = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(rc, n, &count, tags);
            if (count > 0)
                s.spc[{key, nodeId(n)}] = std::vector<int>(tags, tags + count);
        }
    });
    walk(VIS_OBJ_MCASE, [&](int key, void* value) {
        auto* mc = static_cast<vis_MCase*>(value);
        int maxindex = 0, maxterms = 0, nrhs = 0;
        vis_MCaseMax(mc, &maxindex, &maxterms, &nrhs);
        for (int i = 1; i <= maxindex; ++i) {
            int m = 0;
            std::vector<int> nodes(static_cast<std::size_t>(maxterms) + 1), tags(nodes.size());
            std::vector<double> a(nodes.size());
            double b = 0;
            vis_MCaseMPCdv(mc, i, &m, nodes.data(), tags.data(), a.data(), &b);
            for (int k = 0; k < m; ++k)
                s.mpcs[key].push_back({nodeId(nodes[static_cast<std::size_t>(k)]), a[static_cast<std::size_t>(k)] / a[0]});
        }
    });
    for (int type : {VIS_OBJ_NODESETS, VIS_OBJ_ELEMSETS})
        walk(type, [&](int key, void* value) {
            auto* set = static_cast<vis_IdTran*>(value);
            int count = 0;
            vis_IdTranCount(set, 0, &count);
            std::set<int>& into = type == VIS_OBJ_NODESETS ? s.nodesets[key] : s.elemsets[key];
            for (int k = 1; k <= count; ++k) {
                int index = 0;
                vis_IdTranGetId(set, k, &index);
                // Set members are indices, mapped here to node ids or element ids depending on the
                // table being walked.
                into.insert(type == VIS_OBJ_NODESETS ? nodeId(index) : elemId(index));
            }
        });
    return s;
}

void ExpectEqual(const Summary& a, const Summary& b)
{
    // Nodes compare within 1e-12 plus 1e-9 relative. Every other field is compared exactly, so
    // loads, temperatures and coefficients must come back bit for bit.
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (const auto& [id, x] : a.nodes) {
        ASSERT_TRUE(b.nodes.count(id)) << "node " << id;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.nodes.at(id)[static_cast<std::size_t>(k)], x[static_cast<std::size_t>(k)],
                        1e-12 + 1e-9 * std::fabs(x[static_cast<std::size_t>(k)]))
                << "node " << id;
    }
    EXPECT_EQ(a.elements, b.elements);
    EXPECT_EQ(a.conc, b.conc);
    EXPECT_EQ(a.spc, b.spc);
    EXPECT_EQ(a.temps, b.temps);
    EXPECT_EQ(a.pressures, b.pressures);
    EXPECT_EQ(a.mpcs, b.mpcs);
    EXPECT_EQ(a.nodesets, b.nodesets);
    EXPECT_EQ(a.elemsets, b.elemsets);
}

// A neutral file of every packet the reader takes back: nodes, hexahedra and a
// tetrahedron, forces and moments, a restraint, a temperature, a pressure on a face, an
// equation and named components.
TEST_F(PatranWriter, AHandMadeNeutralFileReadsBackEqual)
{
    using namespace pattest;
    // Two hexahedra with a tetrahedron added, then one packet for each kind the summary reads, and
    // the end packet.
    Neutral n = TwoHexes();
    n.element(13, 5, {101, 102, 103, 105});
    n.raw(Header(7, 101, 1, 2) + Int(0) + "100001\n" + Reals({5, 7}));
    n.raw(Header(8, 102, 2, 2) + Int(0) + "101000\n" + Reals({0, 0}));
    n.raw(Header(10, 104, 3, 1, 1, 0) + Reals({30}));
    n.raw(Header(6, 12, 6, 2) + "10110000011110000 0\n" + Reals({1.5, 1.5, 1.5, 1.5}));
    n.raw(Header(14, 1, 5, 3, 2, 1) + "                                 MPC\n" + Int(101) + Int(1) + Real(0.25) + "\n" +
          Int(102) + Int(1) + Real(2.0) + Int(103) + Int(2) + Real(-1.0) + "\n");
    n.raw(Header(21, 1, 6, 2) + "mixed\n" + Int(5) + Int(101) + Int(5) + Int(102) + Int(8) + Int(11) + "\n");
    n.end();
    read(n.out);
    vis_Model* first = KitTestLoadModel(m_df, nullptr);
    const Summary a = Summarise(first);
    // Checks that the reader took each hand-made packet before the round trip, so that an empty
    // summary cannot pass the comparison.
    EXPECT_EQ(a.conc.size(), 1u);
    EXPECT_EQ(a.spc.size(), 1u);
    EXPECT_EQ(a.mpcs.size(), 1u);
    EXPECT_EQ(a.temps.size(), 1u);
    EXPECT_EQ(a.pressures.size(), 1u);
    EXPECT_EQ(a.nodesets.size() + a.elemsets.size(), 2u);
    const std::string written = m_dir + "/written.out";
    EXPECT_EQ(writeThroughLibrary(first, written), 0) << reportText();
    // The reader is closed before the written file is opened through the fixture.
    close();
    ASSERT_EQ(openPath(written), 0) << reportText() << KitTestReadFile(written);
    vis_Model* second = KitTestLoadModel(m_df, nullptr);
    ExpectEqual(a, Summarise(second));
    close();
    KitTestEndModel(first);
    KitTestEndModel(second);
}

// ------------------------------------------------------------------ result files

struct StateSpec
{
    // values holds one list per entity, and an empty list leaves that entity undefined.
    int parent = 1, child = 0, datatype = 0, rtype = 1;
    int nument = 2;
    std::vector<std::vector<double>> values; // per entity
};

std::string WriteState(vis_Model* model, const StateSpec& spec, const std::string& path, int* code = nullptr,
                       const char* title = nullptr)
{
    vis_State* state = vis_StateBegin();
    // The grid function is attached only when a model is given. ElementFiles shows that element
    // files fail without it and node files do not.
    vis_StatePre(state, 4);
    if (model)
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, GridFun(model));
    vis_StateDef(state, spec.nument, spec.parent, spec.child, spec.datatype);
    for (int i = 1; i <= spec.nument; ++i)
        if (!spec.values[static_cast<std::size_t>(i - 1)].empty())
            vis_StateSetDatadv(state, i, spec.values[static_cast<std::size_t>(i - 1)].data());
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, spec.parent, spec.child);
    vis_RPropSetType(rprop, spec.rtype);
    // A given title is set under value 12. The nodal test expects it as the file's first line, and
    // without one the type label is used.
    if (title)
        vis_RPropSetValuec(rprop, 12, title);
    vis_PatLwt* lwt = vis_PatLwtBegin();
    // As in Write, code receives ierr and the file is read back after every object is ended.
    vis_PatLwtWriteState(lwt, state, rprop, path.c_str());
    if (code)
        *code = lwt->ierr;
    vis_PatLwtEnd(lwt);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    return KitTestReadFile(path);
}

std::string V(double v)
{
    char text[40];
    // Width 13 is the form of values in result files.
    vis_PatLwt_Real(v, 13, text);
    return text;
}

std::string Label(int rtype)
{
    char label[512] = {};
    // The label for a result type, used where the expected files name the result.
    vis_RTypeLabel(rtype, 0, nullptr, "", label);
    return label;
}

// A displacement: line 2 with the largest component and its node (the later of two equal).
TEST_F(PatranWriter, NodalDisplacementsWithTheirLargestComponent)
{
    vis_Model* model = OneHexModel();
    StateSpec s;
    s.datatype = 1;
    s.nument = 8;
    for (int n = 1; n <= 8; ++n)
        s.values.push_back({0.5 * n, n == 3 || n == 5 ? -7.0 : 0.0, 0.25});
    s.values[6].clear(); // node 7 undefined
    int code = -1;
    // |-7| exceeds the largest x value, 0.5 * 8 = 4, so 7.0 is the maximum. Nodes 3 and 5 hold it,
    // and node 5 is written as the later one.
    const std::string text = WriteState(model, s, m_dir + "/disp.nod", &code, "DISPLACEMENTS");
    EXPECT_EQ(code, 0);
    char real[40];
    vis_PatLwt_Real(7.0, 15, real);
    std::string expect = "DISPLACEMENTS\n        8        8" + std::string(real) + "        5        3\n" + Label(1) +
                         "\n" + Label(1) + "\n";
    for (int n = 1; n <= 8; ++n)
        if (n != 7)
            expect += pattest::Int(n) + V(0.5 * n) + V(n == 3 || n == 5 ? -7.0 : 0.0) + V(0.25) + "\n";
    EXPECT_EQ(text, expect);
    // A scalar of another type: no maximum; seven values wrap after five.
    StateSpec t;
    t.rtype = 15;
    t.datatype = 17; // seven scalars
    t.nument = 1;
    t.values = {{1, 2, 3, 4, 5, 6, 7}};
    const std::string seven = WriteState(model, t, m_dir + "/seven.nod");
    vis_PatLwt_Real(0.0, 15, real);
    // The header's maximum is 0.0 and its node is 0. Values 1 to 5 fill the first line and 6 and 7
    // the next.
    EXPECT_EQ(seven, Label(15) + "\n        1        0" + std::string(real) + "        0        7\n" + Label(15) + "\n" +
                         Label(15) + "\n" + pattest::Int(1) + V(1) + V(2) + V(3) + V(4) + V(5) + "\n" + V(6) + V(7) +
                         "\n");
    KitTestEndModel(model);
}

// Element-node values averaged; element values six a line; a missing grid function.
TEST_F(PatranWriter, ElementFiles)
{
    vis_Model* model = OneHexModel();
    StateSpec s;
    s.parent = 4;
    s.child = 1;
    s.nument = 1;
    s.values = {{1, 2, 3, 4, 5, 6, 7, 8}};
    // The eight element-node values 1 to 8 are averaged into one element value, (1 + ... + 8) / 8
    // = 4.5.
    EXPECT_EQ(WriteState(model, s, m_dir + "/mean.els"), Label(1) + "\n    1\n" + Label(1) + "\n" + Label(1) + "\n" +
                                                             "       7       8\n" + V(4.5) + "\n");
    StateSpec t;
    t.parent = 4;
    t.datatype = 17;
    t.nument = 1;
    t.values = {{1, 2, 3, 4, 5, 6, 7}};
    // Seven element values are written six to a line, so the seventh wraps.
    EXPECT_EQ(WriteState(model, t, m_dir + "/seven.els"), Label(1) + "\n    7\n" + Label(1) + "\n" + Label(1) + "\n" +
                                                              "       7       8\n" + V(1) + V(2) + V(3) + V(4) + V(5) +
                                                              V(6) + "\n" + V(7) + "\n");
    int code = 0;
    // Without a model no grid function is attached, and the element file is empty.
    EXPECT_EQ(WriteState(nullptr, t, m_dir + "/nogrid.els", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_PatLwtWriteState|5|GridFun\n");
    // A node file needs none: node indices are written.
    s = StateSpec{};
    s.rtype = 15;
    s.nument = 2;
    s.values = {{1}, {2}};
    // With no model, the node file still writes node 2 by its index.
    EXPECT_NE(WriteState(nullptr, s, m_dir + "/nogrid.nod", &code).find(pattest::Int(2) + V(2) + "\n"),
              std::string::npos);
    EXPECT_EQ(code, 0);
    KitTestEndModel(model);
}

// Polygons and polyhedra have no Patran shape code: the neutral file leaves them out, and
// so do element result files, whose other elements are written as ever.
TEST_F(PatranWriter, ElementFilesLeaveOutPolygonsAndPolyhedra)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 8, 3);
    for (int n = 1; n <= 8; ++n) {
        // Coordinates from the node number: n = 1 gives (1, 0, 0), n = 4 gives (0, 1, 0) and n = 8
        // gives (0, 1, 1).
        const double x[3] = {double(n % 2), double((n - 1) / 2 % 2), double((n - 1) / 4)};
        vis_ConnectSetCoordsdv(c, n, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, n);
    }
    const struct
    {
        int shape, maxi;
        std::vector<int> nodes;
    } elems[] = {
        {VIS_SHAPE_HEX, 2, {1, 2, 4, 3, 5, 6, 8, 7}},
        {VIS_SHAPE_POLYGON, 5, {1, 2, 4, 3, 1}},
        // A tetrahedron as a polyhedron: four triangles, each closed by its first node.
        {VIS_SHAPE_POLYHEDRON, 16, {1, 3, 2, 1, 1, 2, 5, 1, 2, 3, 5, 2, 3, 1, 5, 3}},
    };
    for (int e = 1; e <= 3; ++e) {
        vis_ConnectSetTopology(c, e, elems[e - 1].shape, elems[e - 1].maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, elems[e - 1].nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 100 + e);
    }
    ASSERT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = Model(c);
    StateSpec s;
    s.parent = 4;
    s.nument = 3;
    s.values = {{1.5}, {2.5}, {3.5}};
    int code = -1;
    // Of the three element values, only 1.5 for the hexahedron 101 is written.
    EXPECT_EQ(WriteState(model, s, m_dir + "/poly.els", &code),
              Label(1) + "\n    1\n" + Label(1) + "\n" + Label(1) + "\n" + "     101       8\n" + V(1.5) + "\n");
    EXPECT_EQ(code, 0);
    // The neutral file holds the hexahedron alone.
    const std::string text = Write(model, m_dir + "/poly.out", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(text.find(Header(2, 101, 8, 2)), std::string::npos);
    EXPECT_EQ(text.find(Header(2, 102, 4, 2)), std::string::npos);
    // The searches for " 102 " and " 103 " check that neither id appears anywhere in the neutral
    // file.
    EXPECT_EQ(text.find(" 102 "), std::string::npos);
    EXPECT_EQ(text.find(" 103 "), std::string::npos);
    KitTestEndModel(model);
}

// The samples' models (Abaqus .fil files read through the Abaqus library) written as
// neutral files with their displacements as nodal files, read back through the Patran
// library with equal nodes, elements and values.
TEST_F(PatranWriter, TheAbaqusSamplesReadBackEqual)
{
    int ran = 0;
    for (const char* name : {"hex_C3D8.fil", "quad_CPS4R.fil", "discontinuous_numbering_2D.fil"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/" + name;
        // A missing sample is skipped, and the test is skipped when none ran.
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        vdm_ABALib* aba = vdm_ABALibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_ABALibDataFun(aba, df);
        // Each sample gets its own Abaqus library and data function, ended at the bottom of the
        // loop.
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_FIL);
        ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
        vis_Model* first = KitTestLoadModel(df, nullptr);
        const Summary a = Summarise(first);
        const std::string written = m_dir + "/" + name + ".out";
        // The first model is written through the Patran library and reopened through the fixture's
        // m_df as the second model.
        EXPECT_EQ(writeThroughLibrary(first, written), 0) << reportText();
        ASSERT_EQ(openPath(written), 0) << reportText();
        vis_Model* second = KitTestLoadModel(m_df, nullptr);
        const Summary b = Summarise(second);
        ExpectEqual(a, b);
        // A nodal state of three values: node index times (1, 2, 3).
        vis_GridFun* gf = GridFun(first);
        const int nn = vis_GridFun_Number(gf, 1);
        StateSpec s;
        s.datatype = 1;
        s.nument = nn;
        for (int n = 1; n <= nn; ++n)
            s.values.push_back({1.0 * n, 2.0 * n, 3.0 * n});
        int code = -1;
        // Node index n gets values (n, 2n, 3n) in the first model's numbering.
        WriteState(first, s, m_dir + "/disp.nod", &code);
        EXPECT_EQ(code, 0);
        const int before = numDatasets();
        // The nodal file is appended to the open neutral file and must add exactly one dataset,
        // whose index is the old count.
        vdm_DataFunAppend(m_df, (m_dir + "/disp.nod").c_str(), VDM_PATLIB_RESULT);
        ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
        ASSERT_EQ(numDatasets(), before + 1);
        char dsname[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, before, dsname, &length, &rows, &columns, &type);
        // Values are read as floats, three per node in the second model's node order.
        const std::vector<float> v = valuesAt<float>(before, dsname);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(3 * nn));
        // The second model numbers its nodes in file order; match by user id.
        vis_Connect* c = connect();
        void* object = nullptr;
        vis_ModelGetObject(first, VIS_OBJ_CONNECT, &object);
        auto* fc = static_cast<vis_Connect*>(object);
        std::map<int, int> indexOfId;
        for (int n = 1; n <= nn; ++n) {
            int id = 0;
            vis_ConnectNodeAssoc(fc, VIS_ASSOC_USERID, 1, &n, &id);
            indexOfId[id] = n;
        }
        for (int n = 1; n <= nn; ++n) {
            int id = 0;
            vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &n, &id);
            const int k = indexOfId[id];
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(3 * (n - 1) + j)], static_cast<float>((j + 1) * k))
                    << "node " << id;
        }
        // The fixture's data function is closed before both models and the Abaqus objects are
        // ended.
        close();
        KitTestEndModel(first);
        KitTestEndModel(second);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_ABALibEnd(aba);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// Per element in order, the coordinates of its nodes in the form the neutral file gives
// them back: a pyramid as a hexahedron with its apex repeated, a point as a bar of its node
// twice; polygons and polyhedra are left out (they have no Patran shape).
std::vector<std::pair<int, std::vector<double>>> ElementCoordinates(vis_Model* model, bool asWritten)
{
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    std::vector<std::pair<int, std::vector<double>>> out;
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        if (shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON)
            continue;
        std::vector<int> nodes(64);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        if (asWritten && shape == VIS_SHAPE_PYR)
            vis_ShapePyramidToHex(&shape, maxi, &n, nodes.data());
        // A single-node element becomes a line whose node appears twice.
        if (asWritten && n == 1) {
            nodes[1] = nodes[0];
            n = 2;
            shape = VIS_SHAPE_LINE;
        }
        std::vector<double> x;
        for (int k = 0; k < n; ++k) {
            double p[3] = {};
            vis_ConnectCoordsdv(c, 1, &nodes[static_cast<std::size_t>(k)], p);
            x.insert(x.end(), p, p + 3);
        }
        out.push_back({shape, x});
    }
    return out;
}

// The EnSight samples' models written as neutral files and read back: every element of a
// Patran shape with its nodes where they were.
TEST_F(PatranWriter, TheEnSightSamplesReadBackEqual)
{
    int ran = 0;
    for (const char* name : {"elements/elements.case", "elements6/elements6.case", "naca_bin/naca.bin.case",
                             "test_bin/TEST_bin.case", "blow1_ascii/blow1_ascii.case"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/" + name;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        vdm_EnSightLib* ens = vdm_EnSightLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_EnSightLibDataFun(ens, df);
        // Both reads ask for double values, so coordinates can be compared to 1e-9 relative.
        vdm_DataFunSetOptions(df, VDM_ENSIGHTLIB_OPT_DOUBLE);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_ENSIGHTLIB_TYPE);
        ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
        vis_Model* first = KitTestLoadModel(df, nullptr);
        // Reports from reading the sample are dropped, so reportText after the write shows only
        // the write's own reports.
        clearReports();
        const std::string written = m_dir + "/ensight.out";
        EXPECT_EQ(writeThroughLibrary(first, written), 0) << reportText();
        ASSERT_EQ(openPath(written, VDM_PATLIB_OPT_DOUBLE), 0) << reportText();
        vis_Model* second = KitTestLoadModel(m_df, nullptr);
        // Elements are matched by position, so the written file must keep the element order minus
        // the left-out shapes.
        const auto a = ElementCoordinates(first, true), b = ElementCoordinates(second, false);
        ASSERT_EQ(a.size(), b.size());
        // A sample with no element of a Patran shape fails here instead of passing with two empty
        // lists.
        EXPECT_FALSE(a.empty());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].first, b[k].first) << "element " << k + 1;
            ASSERT_EQ(a[k].second.size(), b[k].second.size()) << "element " << k + 1;
            for (std::size_t j = 0; j < a[k].second.size(); ++j)
                EXPECT_NEAR(a[k].second[j], b[k].second[j], 1e-9 * (1 + std::fabs(a[k].second[j])))
                    << "element " << k + 1;
        }
        close();
        KitTestEndModel(first);
        KitTestEndModel(second);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_EnSightLibEnd(ens);
        clearReports();
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

} // namespace

} // namespace patran_writer_test
