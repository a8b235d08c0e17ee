// The Patran library on generated neutral files: the frame's slots and reports, the model
// packets of the first pass (shapes, node counts, orders, associations, components), the
// property, load and constraint packets of the second, the parameter datasets and the
// files the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/patran/tests/PatranFixture.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace patran_neutral_test {

namespace {

using pattest::Header;
using pattest::Int;
using pattest::Neutral;
using pattest::Real;
using pattest::Reals;

using PatranLib = PatranLibTest;

template <typename T> T* Get(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    vsy_HashTableLookup(table, key, &value);
    return static_cast<T*>(value);
}

// Drives every slot of a library that was never opened. Each call is refused with its own report.
// No failed Open leaves the library open, so both Close calls still report it closed.
TEST_F(PatranLib, SlotsOfAClosedLibrary)
{
    int value = -1;
    vdm_DataFunGetInteger(m_df, 1, &value);
    // State 1 reads 0 because Construct zeroes the whole record and only Open sets the state.
    EXPECT_EQ(value, 0);
    // GetInteger knows only type 1 and GetString only type 2, so each is asked for the other's
    // type.
    vdm_DataFunGetInteger(m_df, 2, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PatLibGetInteger", SYS_ERROR_ENUM, "type= 2");
    char text[VDM_PATLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 1, text);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PatLibGetString", SYS_ERROR_ENUM, "type= 1");
    // SetMode accepts modes 1 and 2, so mode 3 is refused.
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PatLibSetMode", SYS_ERROR_ENUM, "mode= 3");
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, "x.nod", VDM_PATLIB_RESULT);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibAppend", SYS_ERROR_OPERATION, "Library not open");
    // Open rejects any domain above 0 before it looks at the path or the type.
    vdm_DataFunOpen(m_df, 1, "x", VDM_PATLIB_NEUTRAL);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    const std::string missing = m_dir + "/none.out";
    // A path that does not open fails before Open records the type, so the library stays closed.
    vdm_DataFunOpen(m_df, 0, missing.c_str(), VDM_PATLIB_NEUTRAL);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_PatLibOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
    // Another type leaves the library closed.
    vdm_DataFunOpen(m_df, 0, missing.c_str(), 7);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PatLibOpen", SYS_ERROR_ENUM, "type= 7");
    // This Close proves it: neither the missing file nor type 7 got as far as setting opentype.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibClose", SYS_ERROR_OPERATION, "Library not open");
}

// Status 2 makes Open record the type and return without touching the file, so a path that does
// not exist opens with no datasets. Once open, the status, a second Open and the connect are all
// refused until Close.
TEST_F(PatranLib, StatusTwoOpensWithoutReading)
{
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunOpen(m_df, 0, (m_dir + "/not_yet.out").c_str(), VDM_PATLIB_NEUTRAL);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    EXPECT_EQ(numDatasets(), 0);
    // The type is recorded although no file was read.
    EXPECT_EQ(m_lib->opentype, VDM_PATLIB_NEUTRAL);
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibSetStatus", SYS_ERROR_OPERATION, "status= 1");
    // Open sets the state to opening before this check, then refuses because opentype is nonzero.
    vdm_DataFunOpen(m_df, 0, "again", VDM_PATLIB_NEUTRAL);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibOpen", SYS_ERROR_OPERATION, "Library already open");
    // The refusal depends only on the library being open, not on the value given, so even nullptr
    // is refused.
    vdm_DataFunSetConnect(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PatLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
    close();
    expectNoReport();
}

// Reads 41 nodes and 7 elements of several shapes. Checks the stored topology, the node order the
// library produces and the associations each node and element carries.
TEST_F(PatranLib, ModelPacketsShapesAndOrders)
{
    // The loop below gives forty nodes with ids 101 to 140. Only node 101 gets a nonzero flag
    // string, and that shows up under node association 7 further down.
    Neutral n;
    n.title("SHAPES").summary();
    for (int id = 101; id <= 140; ++id)
        n.node(id, id, 0.0, 0.0, 0, id == 101 ? "101000" : "000000");
    n.element(1, 3, {101, 102, 103});
    // A node packet between two element packets: the reader takes packets in any order, and node
    // 150 becomes the 41st node.
    n.node(150, 0.0, 0.0, 1.0e-30, 3);
    n.element(2, 3, {101, 102, 103});
    std::vector<int> twenty;
    for (int id = 101; id <= 120; ++id)
        twenty.push_back(id);
    // Twenty nodes on shape 8: the table expects positions 13 to 16 and 17 to 20 to trade places
    // in the stored order.
    n.element(3, 8, twenty);
    // Twelve nodes on shape 8 keep only the first eight, giving a hexahedron with order entry 0.
    n.element(4, 8, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112});
    // The zeros after the six wedge nodes do not become nodes, so six are stored.
    n.element(5, 7, {101, 102, 103, 104, 105, 106, 0, 0});
    // Three nodes on shape 2: the file's middle node comes last in the stored line, {1, 3, 2}.
    n.element(6, 2, {101, 102, 103});
    n.element(7, 4, {101, 102, 103, 104}, -7);
    n.end();
    read(n.out);
    int count = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &count);
    // 41 is the 40 nodes 101 to 140 plus node 150.
    EXPECT_EQ(count, 41);
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    EXPECT_EQ(count, 7);
    // Construct starts ndim at 2, and this file raises it to 3.
    EXPECT_EQ(m_lib->ndim, 3);
    EXPECT_EQ(nodeAssoc(7, 1), 5);
    EXPECT_EQ(nodeAssoc(7, 2), 0);
    // Association 10 gives back the id, so index 41 is node 150. Association 4 holds the 3 passed
    // after that node's coordinates.
    EXPECT_EQ(nodeAssoc(10, 41), 150);
    EXPECT_EQ(nodeAssoc(4, 41), 3);
    // One expected element. It holds the topology vector, the node indices and the value under
    // element association 0. Indices are 1-based in file order, so id 101 is 1.
    struct Case
    {
        int elem;
        std::vector<int> topology;
        std::vector<int> nodes;
        int type;
    };
    const std::vector<Case> cases = {
        {1, {VIS_SHAPE_TRI, 2, 0, 0}, {1, 2, 3}, 1},
        {2, {VIS_SHAPE_TRI, 2, 0, 0}, {1, 2, 3}, 2},
        {3, {VIS_SHAPE_HEX, 3, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16}, 1},
        {4, {VIS_SHAPE_HEX, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {5, {VIS_SHAPE_WED, 2, 0, 0}, {1, 2, 3, 4, 5, 6}, 1},
        {6, {VIS_SHAPE_LINE, 3, 0, 0}, {1, 3, 2}, 4},
        {7, {VIS_SHAPE_QUAD, 2, 0, 0}, {1, 2, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elem);
        EXPECT_EQ(topology(c.elem), c.topology);
        EXPECT_EQ(nodes(c.elem), c.nodes);
        EXPECT_EQ(elemAssoc(0, c.elem), c.type);
        // Association 10 maps each element back to its id, which here equals its position.
        EXPECT_EQ(elemAssoc(10, c.elem), c.elem);
    }
    EXPECT_EQ(elemAssoc(2, 1), 1);
    EXPECT_EQ(elemAssoc(1, 7), 7);
    EXPECT_EQ(elemAssoc(3, 7), 7);
    EXPECT_EQ(elemAssoc(2, 7), 0);
    EXPECT_EQ(elemAssoc(8, 3), 8);
    // The eight characters "HEX     " as two 4-byte words; element associations 31 and 32 hold
    // them for element 3.
    int hex[2];
    std::memcpy(hex, "HEX     ", 8);
    EXPECT_EQ(elemAssoc(31, 3), hex[0]);
    EXPECT_EQ(elemAssoc(32, 3), hex[1]);
    int state = 0;
    vdm_DataFunGetInteger(m_df, 1, &state);
    // A read that succeeds leaves the state at open.
    EXPECT_EQ(state, VDM_PATLIB_STATE_OPEN);
    close();
}

// Adds a frame and two components to the two-hex fixture (12 nodes 101 to 112, elements 11 and 12)
// and checks the sets, the frame table and the parameter datasets. It then checks that a second
// file clears them.
TEST_F(PatranLib, FramesComponentsAndParameters)
{
    Neutral n = pattest::TwoHexes();
    // A frame: origin (1, 2, 3) and the nine values of cards 2 to 4.
    n.raw(Header(5, 4, 1, 4) + Real(1) + Real(2) + Real(3) + "\n" + Real(0) + Real(0) + Real(0) + Real(0) +
          Real(1) + "\n" + Reals({0, 0, 0, 1, 0}) + Reals({0, 0, 1}));
    // A component of two nodes and one element, and one of elements only.
    n.raw(Header(21, 30, 6, 2) + "FIXED SIDE   \n" + Int(5) + Int(101) + Int(5) + Int(102) + Int(8) + Int(12) + "\n");
    // Component 31 names element 11 only, so it adds an element set and no node set: one node set
    // and two element sets in all.
    n.raw(Header(21, 31, 2, 2) + "ALL\n" + Int(8) + Int(11) + "\n");
    n.end();
    read(n.out);
    EXPECT_EQ(m_lib->numnodesets, 1);
    EXPECT_EQ(m_lib->numelemsets, 2);
    vis_IdTran* nodes = Get<vis_IdTran>(m_lib->nodesets, 30);
    vis_IdTran* elems = Get<vis_IdTran>(m_lib->elemsets, 30);
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(elems, nullptr);
    int id = 0;
    // Sets hold indices, not ids. Position 2 of node set 30 is index 2 (node 102), and its single
    // element 12 is element index 2.
    vis_IdTranGetId(nodes, 2, &id);
    EXPECT_EQ(id, 2);
    vis_IdTranGetId(elems, 1, &id);
    EXPECT_EQ(id, 2);
    // The frame packet's id 4 keys the coordinate system table.
    EXPECT_NE(Get<void>(m_lib->coordsys, 4), nullptr);
    // Entries 0 and 1 give the fixture's 12 nodes and 2 elements. Entry 8 reads 1 here and 2 in
    // the property test below.
    const std::vector<int> params = values<int>("PARAMETER.INT.T");
    ASSERT_GE(params.size(), 14u);
    EXPECT_EQ(params[0], 12);
    EXPECT_EQ(params[1], 2);
    EXPECT_EQ(params[2], 3);
    EXPECT_EQ(params[3], 6);
    EXPECT_EQ(params[8], 1);
    EXPECT_EQ(params[13], 20);
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    // Text is packed four characters per int. The title fills the first 80 bytes, then 16-byte
    // fields begin at 80, 96, 112 and 128, so at least 144 bytes must be present.
    ASSERT_GE(words.size() * 4, 144u);
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(text, 17), "PATRAN TEST MODEL");
    EXPECT_STREQ(text + 80, "PATRAN");
    EXPECT_EQ(std::string(text + 96), "3.0");
    EXPECT_EQ(std::string(text + 112), "12:00:00");
    EXPECT_EQ(std::string(text + 128), "01-Jan-20");
    // No load packet: no load case.
    int cases = -1;
    vsy_HashTableCount(m_lib->lcases, &cases);
    EXPECT_EQ(cases, 0);
    // Opened again on a file without frames and components, the library keeps none of them.
    close();
    read(pattest::TwoHexes().end().out);
    EXPECT_EQ(m_lib->numnodesets, 0);
    EXPECT_EQ(m_lib->numelemsets, 0);
    // Key 4 is gone from the frame table and key 30 from the element sets, not just the counts
    // reset.
    EXPECT_EQ(Get<void>(m_lib->coordsys, 4), nullptr);
    EXPECT_EQ(Get<void>(m_lib->elemsets, 30), nullptr);
    close();
}

// One read holding every property, load and constraint packet kind, then each case object checked
// value by value.
TEST_F(PatranLib, PropertyLoadAndConstraintPackets)
{
    Neutral n = pattest::TwoHexes();
    // A tetrahedron as element 13.
    n.element(13, 5, {101, 102, 103, 105});
    // Material 4 of type 1 and material 9 of type 4 (not taken).
    n.raw(Header(3, 4, 1, 7) + Real(7800) + Real(2.1e11) + "\n\n\n\n\n" + Real(0) + Real(0.3) + Real(0) + Real(0) +
          Real(1.2e-5) + "\n" + Reals({0, 0, 0, 0, 0}));
    // Material type 4 is not taken, so key 9 stays absent from the material table.
    n.raw(Header(3, 9, 4, 2) + "\n\n");
    // Property 1 names material 4, which shows up as the element property's integer value 0.
    n.raw(Header(4, 1, 4, 1, 8) + "\n");
    // Forces and moments that add up over two packets.
    for (int k = 0; k < 2; ++k)
        n.raw(Header(7, 101, 1, 2) + Int(0) + "100001\n" + Reals({5, 7}));
    // The third flag of "001000" is on, so node 102 (index 2) gets degree of freedom 3 fixed at
    // 0.5.
    n.raw(Header(8, 102, 2, 2) + Int(0) + "001000\n" + Reals({0.5}));
    // The last header field chooses the target. With -1, the value 20 goes into initial-condition
    // case 3 at node index 3. With 0, the value 30 goes into load case 3 at node index 4. Packet
    // 105, with 0 in its fifth field, creates no case 4.
    n.raw(Header(10, 103, 3, 1, 1, -1) + Reals({20}));
    n.raw(Header(10, 104, 3, 1, 1, 0) + Reals({30}));
    n.raw(Header(10, 105, 4, 1, 0, 0) + Reals({40}));
    // One independent term of degree of freedom 99.
    n.raw(Header(14, 0, 5, 3, 1) + "\n" + Int(101) + Int(2) + Real(0.25) + "\n" + Int(102) + Int(99) + Real(2.0) +
          "\n");
    // Face loads: element values on face 1 of element 11, face 2 of element 12; the tetrahedron takes none.
    n.raw(Header(6, 11, 6, 2) + "110001000111100000\n" + Reals({4.5}));
    // Element 12's face 2 reads back as -4.5, the file's value with its sign turned.
    n.raw(Header(6, 12, 6, 2) + "110001000000011110\n" + Reals({4.5}));
    // The same packet on the tetrahedron leaves its flag mask for face 2 at 0.
    n.raw(Header(6, 13, 6, 2) + "110001000111000000\n" + Reals({4.5}));
    // Node values on face 1 of element 12 in component 1.
    n.raw(Header(6, 12, 7, 2) + "101100000111100000\n" + Reals({1, 2, 3, 4}));
    // Distributed heat used for nothing (N3 = 1).
    n.raw(Header(16, 11, 8, 2, 1, 0, 1) + "0 11111111\n" + Reals({9}));
    n.end();
    read(n.out);

    // Fields map to slots: the first field (7800) to 6, the second (2.1e11) to 0, 0.3 to 1 and
    // 1.2e-5 to 2.
    vis_MProp* mp = Get<vis_MProp>(m_lib->mprops, 4);
    ASSERT_NE(mp, nullptr);
    double v = 0;
    vis_MPropValueDouble(mp, 6, &v);
    EXPECT_DOUBLE_EQ(v, 7800);
    vis_MPropValueDouble(mp, 0, &v);
    EXPECT_DOUBLE_EQ(v, 2.1e11);
    vis_MPropValueDouble(mp, 1, &v);
    EXPECT_DOUBLE_EQ(v, 0.3);
    vis_MPropValueDouble(mp, 2, &v);
    EXPECT_DOUBLE_EQ(v, 1.2e-5);
    EXPECT_EQ(Get<vis_MProp>(m_lib->mprops, 9), nullptr);
    vis_EProp* ep = Get<vis_EProp>(m_lib->eprops, 1);
    ASSERT_NE(ep, nullptr);
    int eclass = 0, material = 0;
    vis_EPropGetClass(ep, &eclass);
    vis_EPropValueInteger(ep, 0, &material);
    EXPECT_EQ(eclass, 1);
    EXPECT_EQ(material, 4);

    vis_LCase* forces = Get<vis_LCase>(m_lib->lcases, 1);
    ASSERT_NE(forces, nullptr);
    double f[3] = {}, m[3] = {};
    vis_LCaseConcdv(forces, 1, 1, f);
    vis_LCaseConcdv(forces, 1, 2, m);
    // The two identical packets add: 5 + 5 = 10 on force x and 7 + 7 = 14 on moment z.
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{10, 0, 0}));
    EXPECT_EQ(std::vector<double>(m, m + 3), (std::vector<double>{0, 0, 14}));

    vis_RCase* rcase = Get<vis_RCase>(m_lib->rcases, 2);
    ASSERT_NE(rcase, nullptr);
    int type = 0, master = 0;
    double spc[2] = {};
    // Node index 2, degree of freedom 3.
    vis_RCaseSPCdv(rcase, 2, 3, &type, spc, &master);
    EXPECT_EQ(type, 2);
    EXPECT_DOUBLE_EQ(spc[0], 0.5);

    vis_ICase* icase = Get<vis_ICase>(m_lib->icases, 3);
    ASSERT_NE(icase, nullptr);
    int ntags = 0, tags[31];
    double init[31];
    vis_ICaseSPVdv(icase, 3, VIS_ICASE_VALUE, &ntags, tags, init);
    ASSERT_EQ(ntags, 1);
    EXPECT_EQ(tags[0], 7);
    EXPECT_DOUBLE_EQ(init[0], 20);
    vis_LCase* temps = Get<vis_LCase>(m_lib->lcases, 3);
    ASSERT_NE(temps, nullptr);
    double t = 0;
    vis_LCaseConcdv(temps, 4, 4, &t);
    EXPECT_DOUBLE_EQ(t, 30);
    vis_LCaseConcdv(temps, 3, 4, &t);
    // Node index 3 went to the initial-condition case, so load case 3 holds 0 there.
    EXPECT_DOUBLE_EQ(t, 0);
    EXPECT_EQ(Get<vis_LCase>(m_lib->lcases, 4), nullptr);

    vis_MCase* mcase = Get<vis_MCase>(m_lib->mcases, 5);
    ASSERT_NE(mcase, nullptr);
    int nterms = 0, mnodes[16], mdofs[16];
    double coefs[16], rhs = 0;
    // The term on degree of freedom 99 spreads to degrees 1 to 6 of node 102, each with
    // coefficient -2.0. The first term, node 101 dof 2, gets coefficient 1 and its 0.25 becomes
    // the right side, for 7 terms in all.
    vis_MCaseMPCdv(mcase, 1, &nterms, mnodes, mdofs, coefs, &rhs);
    ASSERT_EQ(nterms, 7);
    EXPECT_EQ(mnodes[0], 1);
    EXPECT_EQ(mdofs[0], 2);
    EXPECT_DOUBLE_EQ(coefs[0], 1.0);
    for (int k = 1; k < 7; ++k) {
        EXPECT_EQ(mnodes[k], 2);
        EXPECT_EQ(mdofs[k], k);
        EXPECT_DOUBLE_EQ(coefs[k], -2.0);
    }
    EXPECT_DOUBLE_EQ(rhs, 0.25);

    vis_LCase* faces = Get<vis_LCase>(m_lib->lcases, 6);
    ASSERT_NE(faces, nullptr);
    double side[16] = {};
    vis_LCaseDistdv(faces, 3, 1, 1, 2, 0, side);
    EXPECT_EQ(std::vector<double>(side, side + 4), std::vector<double>(4, 4.5));
    vis_LCaseDistdv(faces, 3, 2, 2, 2, 0, side);
    EXPECT_EQ(std::vector<double>(side, side + 4), std::vector<double>(4, -4.5));
    int mask = -1;
    vis_LCaseDistFlag(faces, 3, 3, 2, &mask);
    EXPECT_EQ(mask, 0);
    vis_LCase* nodal = Get<vis_LCase>(m_lib->lcases, 7);
    ASSERT_NE(nodal, nullptr);
    vis_LCaseDistdv(nodal, 3, 2, 1, 2, 0, side);
    std::vector<double> got(side, side + 4);
    // The four node values come back in the face's node order, not the file's, so they are
    // compared sorted.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<double>{1, 2, 3, 4}));

    const std::vector<int> params = values<int>("PARAMETER.INT.T");
    ASSERT_GE(params.size(), 14u);
    EXPECT_EQ(params[8], 2);
    close();
}

// Comment lines beginning with "$" before the title packet (as the kit's writer puts its
// version there) are passed over in both passes.
TEST_F(PatranLib, DollarLinesBeforeTheTitle)
{
    // The two "$" lines are skipped, and 12 nodes and 2 elements show the whole model was read.
    read("$ ZPH 447 01-Jan-20 12:00:00\n$\n" + pattest::TwoHexes().end().out);
    int nn = 0, ne = 0;
    vis_ConnectInq(connect(), &nn, &ne);
    EXPECT_EQ(nn, 12);
    EXPECT_EQ(ne, 2);
    close();
}

// Each file here is refused during open. The report names the step, no dataset stays defined, and
// Close reports nothing.
TEST_F(PatranLib, RefusedFiles)
{
    struct Case
    {
        const char* what;
        std::string text;
        int code;
        std::string detail;
    };
    // A title, a summary and two nodes with no element: the common start of the later cases.
    const std::string head = Neutral().title().summary().node(1, 0, 0, 0).node(2, 1, 0, 0).out;
    // Sixty-five entries of node 1, used as one element's node list.
    std::vector<int> many(65, 1);
    const std::vector<Case> cases = {
        {"summary first", Neutral().summary().title().out, SYS_ERROR_FORMAT, "Initial file check"},
        {"blank first", " " + Neutral().title().out, SYS_ERROR_FORMAT, "Initial file check"},
        {"summary after a $ line", "$ comment\n" + Neutral().summary().title().out, SYS_ERROR_FORMAT,
         "Initial file check"},
        {"$ lines alone", "$ one\n$ two", SYS_ERROR_FORMAT, "Initial file check"},
        {"65 nodes", Neutral().raw(head).element(1, 8, many).out, SYS_ERROR_FORMAT, "Skip"},
        {"bar of 8", Neutral().raw(head).element(1, 2, {1, 2, 1, 2, 1, 2, 1, 2}).out, SYS_ERROR_FORMAT, "Skip"},
        {"bar of 1", Neutral().raw(head).element(1, 2, {1}).out, SYS_ERROR_FORMAT, "Skip"},
        {"shape 9", Neutral().raw(head).element(1, 9, {1, 2}).out, SYS_ERROR_FORMAT, "Skip"},
        {"cut component", Neutral().raw(head).raw(Header(21, 1, 14, 3) + "NAME\n" + Int(5) + Int(1) + "\n").out,
         SYS_ERROR_FORMAT, "Skip"},
        {"member 0", Neutral().raw(head).raw(Header(21, 1, 2, 2) + "NAME\n" + Int(5) + Int(0) + "\n").out,
         SYS_ERROR_FORMAT, "Skip"},
        {"cut node", Neutral().title().summary().raw(Header(1, 1, 0, 2) + Reals({0, 0, 0})).out, SYS_ERROR_FORMAT,
         "Skip"},
        {"huge count", Neutral().raw(head).raw(Header(33, 1, 0, 2000000000)).out, SYS_ERROR_FORMAT, "Skip"},
        {"no elements", Neutral().raw(head).end().out, SYS_ERROR_OPERATION, "No nodes or elements defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open(c.text), c.code);
        expectReport("vdm_PatLib_OpenNEUTRAL", c.code, c.detail.c_str());
        EXPECT_EQ(numDatasets(), 0);
        close();
        expectNoReport();
    }
    // An element that names node 999, which no packet defines; the report names both element 5 and
    // the node.
    EXPECT_EQ(open(Neutral().raw(head).element(5, 4, {1, 2, 999, 1}).end().out), SYS_ERROR_OPERATION);
    const std::string text = takeReports();
    EXPECT_NE(text.find("vdm_PatLib_OpenNEUTRAL|" + std::to_string(SYS_ERROR_OPERATION) +
                        "|Undefined element connection, element= 5"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("node= 999"), std::string::npos) << text;
    close();
}

// An open that fails after it defined datasets keeps them: the library holds them, counts
// them and reads them (here the node coordinates the file gives).
TEST_F(PatranLib, FailedOpenKeepsTheDatasetsItDefined)
{
    const std::string text = pattest::TwoHexes().end().out;
    // Counts the allocations of a whole read so each one can be made to fail in turn.
    const std::size_t before = allocationCount();
    read(text);
    const std::size_t made = allocationCount() - before;
    close();
    bool seen = false;
    // Goes from the last allocation backwards; the first failure found that still leaves the
    // coordinates dataset is the case checked.
    for (std::size_t k = made; k >= 1 && !seen; --k) {
        failAllocation(k);
        const int code = open(text);
        int held = 0;
        vdm_LibraryGetNumDataset(m_lib->library, &held);
        // Needs a failed open that still holds datasets, the coordinates among them.
        if (code != 0 && held > 0 && !named("X.N").empty()) {
            seen = true;
            clearReports();
            // Open copies the library's count into numdatasets after the failure, so all three
            // agree.
            EXPECT_EQ(numDatasets(), held);
            EXPECT_EQ(m_lib->numdatasets, held);
            // Node (i, j, k) of the fixture has id 101 + 4 i + 2 j + k and lies at (i, j, k).
            std::vector<float> xyz(12 * 3, -1.0f);
            vdm_DataFunReadDataset(m_df, datasetIndex(named("X.N")), xyz.data());
            EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
            for (int n = 0; n < 12; ++n) {
                // n = 5 gives (1, 0, 1), the node with id 101 + 4 + 0 + 1 = 106, sixth in order.
                const int i = n / 4, j = (n / 2) % 2, kk = n % 2;
                EXPECT_EQ(xyz[3 * n], static_cast<float>(i)) << n;
                EXPECT_EQ(xyz[3 * n + 1], static_cast<float>(j)) << n;
                EXPECT_EQ(xyz[3 * n + 2], static_cast<float>(kk)) << n;
            }
        }
        clearReports();
        close();
    }
    EXPECT_TRUE(seen) << "no failure came after the coordinates were defined";
}

TEST_F(PatranLib, EveryCutOfAFullModelEndsCleanly)
{
    // A model with every packet kind, cut after every 23rd byte: each cut opens or fails
    // with a report, and every dataset of an open cut reads.
    Neutral n = pattest::TwoHexes();
    n.element(13, 5, {101, 102, 103, 105});
    // A material packet with fields on its first card and on its last two.
    n.raw(Header(3, 5, 3, 7) + Reals({1, 2}) + "\n\n\n\n" + Reals({0, 1, 2, 3, 4}) + Reals({5, 6, 7, 8, 9}));
    n.raw(Header(21, 30, 4, 1) + "SET\n" + Int(5) + Int(101) + Int(8) + Int(11) + "\n");
    n.raw(Header(6, 11, 6, 2) + "110001000111100000\n" + Reals({4.5}));
    n.raw(Header(6, 12, 7, 2) + "101100000111100000\n" + Reals({1, 2, 3, 4}));
    n.raw(Header(14, 0, 5, 3, 1) + "\n" + Int(101) + Int(2) + Real(0.25) + "\n" + Int(102) + Int(99) + Real(2.0) +
          "\n");
    // The same heat packet with each use value from 0 to 3.
    for (int use = 0; use < 4; ++use)
        n.raw(Header(16, 11, 8, 2, 1, 0, use) + "1 11110000\n" + Reals({1, 2, 3, 4}));
    n.raw(Header(17, 12, 9, 2, 1) + "0 11110000\n" + Reals({2}));
    n.raw(Header(15, 105, 8, 1, 1) + Reals({3}));
    n.end();
    // Each prefix is opened, from 2 bytes in steps of 23. An open that works must read every
    // dataset without error and report nothing; a failed one must report.
    for (std::size_t cut = 2; cut <= n.out.size(); cut += 23) {
        SCOPED_TRACE(cut);
        const int code = open(n.out.substr(0, cut));
        if (code == 0) {
            for (int d = 0; d < numDatasets(); ++d) {
                char name[256] = "";
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = 0;
                vdm_DataFunInqDataset(m_df, d, name, &length, &rows, &columns, &type);
                // Twice the length in doubles plus 8 more, larger than the dataset whatever its
                // value type.
                std::vector<double> buffer(static_cast<std::size_t>(length) * 2 + 8);
                vdm_DataFunReadDataset(m_df, d, buffer.data());
                EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
            }
            expectNoReport();
        } else {
            EXPECT_FALSE(reports().empty());
            clearReports();
        }
        close();
    }
    read(n.out);
    // The full file leaves analysis at 2, where Construct starts it at 1.
    EXPECT_EQ(m_lib->analysis, 2);
    close();
}

TEST_F(PatranLib, NoEndPacketAndLongLines)
{
    // A file without packet 99 is read to its end; a blank field reads 0.
    Neutral n = pattest::TwoHexes();
    // Without packet 99 the read stops at the file's end, and the one value 5 goes to force x.
    n.raw(Header(7, 101, 1, 2) + Int(0) + "100000\n" + Reals({5}));
    read(n.out);
    vis_LCase* lcase = Get<vis_LCase>(m_lib->lcases, 1);
    ASSERT_NE(lcase, nullptr);
    double f[3] = {};
    vis_LCaseConcdv(lcase, 1, 1, f);
    EXPECT_DOUBLE_EQ(f[0], 5);
    close();
    // Carriage returns before line feeds are dropped.
    const std::string lf = pattest::TwoHexes().end().out;
    // Each line feed gets a carriage return before it.
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    read(crlf);
    int count = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    // Two elements: the reader drops the carriage return at each line's end.
    EXPECT_EQ(count, 2);
    close();
}

} // namespace

} // namespace patran_neutral_test
