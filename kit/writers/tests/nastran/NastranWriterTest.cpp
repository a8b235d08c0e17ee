// The Nastran bulk-data writer: its number fields, the cards of small kit models as golden
// text, the appended temperature state, write failures, and round trips through the
// project's own bulk-data reader (test models with every card kind, and the real decks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/writers/nastran/vis_NASFwt.h"
#include "kit/writers/nastran/vis_NASFwtInternal.h"
#include "kit/writers/tests/nastran/NastranWriterTestModels.h"

namespace nastran_writer_test {

namespace {

using nwtest::Built;

const std::string kSamples = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";

// Each test gets its own directory named after the test, so decks that different tests write under
// the same file name, such as deck.bdf or sets.bdf, never overwrite one another; expectReport,
// reports and clearReports also come from KitTest.
class NastranWriterTest : public KitTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so KitTest is ready before the directory is made.
        KitTest::SetUp();
        // The test's name is put after the prefix: for ASmallModelWritesItsWholeDeck the folder is
        // nastran_fwt_ASmallModelWritesItsWholeDeck.
        m_dir = KitTestDirectory(
            ("nastran_fwt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    }
    // Writes the model with a writer of its own; the deck's text.
    std::string write(vis_Model* model, const std::string& name = "deck.bdf", int expected = 0)
    {
        // The name may hold a subfolder, but the writer is not asked to create it, so a caller
        // using one makes it first (as the golden deck test does with out/).
        const std::string path = m_dir + "/" + name;
        // A new writer per call keeps an error left by an earlier write from showing up in this
        // one's ierr.
        vis_NASFwt* fwt = vis_NASFwtBegin();
        vis_NASFwtWriteModel(fwt, model, path.c_str());
        // ierr is read before vis_NASFwtEnd, because fwt is not used after that call.
        EXPECT_EQ(fwt->ierr, expected);
        vis_NASFwtEnd(fwt);
        return KitTestReadFile(path);
    }
    // The lines of a text between two lines that begin with the given texts (exclusive).
    static std::string section(const std::string& text, const std::string& from, const std::string& to)
    {
        // `from` is matched anywhere in the text, and its first occurrence is used; if it is
        // absent the section is empty.
        const std::size_t a = text.find(from);
        if (a == std::string::npos)
            return "";
        // b is the start of the line after the one holding `from`.
        const std::size_t b = text.find('\n', a) + 1;
        // The search starts at b - 1, the newline ending from's line, so a `to` line that follows
        // at once is still found and gives an empty section. Example: for "A\nx\nB\n" with from
        // "A" and to "B", a = 0, b = 2, c = 3, and the result is substr(2, 2) = "x\n".
        const std::size_t c = text.find("\n" + to, b - 1);
        // The section keeps its last newline. If `to` is never found, it runs to the end of the
        // text.
        return text.substr(b, c == std::string::npos ? std::string::npos : c + 1 - b);
    }
    // The test's own folder, set in SetUp and used by every path the tests write.
    std::string m_dir;
};

// Four nodes of a unit square and, above them, four more of a unit cube.
Built Cube(const std::vector<int>& ids, int numelem)
{
    // Node k has coordinates 3k-3 .. 3k-1 of this list: nodes 1 to 4 lie at z = 0 and nodes 5 to 8
    // at z = 1. `ids` gives each node's id, and `numelem` goes on to nwtest::Model with them.
    return nwtest::Model({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, ids, numelem);
}

template <typename T> T* Insert(vis_Model* model, int type, int key, T* object)
{
    // The object is stored in the model's table for `type` under `key`, and returned so a call
    // site can create, insert and keep it in one expression.
    vsy_HashTableInsert(nwtest::Table(model, type), key, object);
    return object;
}

vis_EProp* EProp(vis_Model* model, int pid, int eclass)
{
    // The key and the property's own id are both `pid`, so the deck's PID fields and the table
    // agree; MProp below does the same with `mid`.
    vis_EProp* ep = vis_EPropBegin();
    vis_EPropDef(ep, eclass);
    vis_EPropSetId(ep, pid);
    return Insert(model, VIS_OBJ_EPROP, pid, ep);
}

vis_MProp* MProp(vis_Model* model, int mid, int type)
{
    vis_MProp* mp = vis_MPropBegin();
    vis_MPropDef(mp, type);
    vis_MPropSetId(mp, mid);
    return Insert(model, VIS_OBJ_MPROP, mid, mp);
}

vis_SProp* SProp(vis_Model* model, int index, int sclass)
{
    // Solution properties are kept in a list, not a hash table. The first call creates that list
    // and gives it to the model; later calls add to it at `index`.
    vsy_List* list = nullptr;
    vis_ModelGetList(model, VIS_OBJ_SPROP, &list);
    if (!list) {
        list = vsy_ListBegin();
        vis_ModelSetList(model, VIS_OBJ_SPROP, list);
    }
    vis_SProp* sp = vis_SPropBegin();
    vis_SPropDef(sp, sclass);
    vsy_ListInsert(list, index, sp);
    return sp;
}

vis_GridFun* GridFun(vis_Model* model)
{
    void* p = nullptr;
    // The grid function comes from the model that nwtest::Model built. Element data, load cases
    // and states are attached to it so that they refer to the same nodes.
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &p);
    return static_cast<vis_GridFun*>(p);
}

// ------------------------------------------------------------ number fields

TEST(NastranWriterFields, RealsFillTheirFieldsAsTheDeckTablesThem)
{
    // One number with its expected 8-character small field and 16-character large field.
    struct Row
    {
        double x;
        const char* small;
        const char* large;
    };
    // Values that fit are right-aligned with one trailing blank, and a leading zero is dropped
    // (0.3 gives ".3"). 123456789 needs nine digits, more than the small field holds, so it goes
    // to "1.234E+8" there but stays whole in the large field. One third fills all 8 or 16
    // characters with its digits.
    const Row rows[] = {
        {1.0, "     1. ", "             1. "},
        {1e-5, " 1.0E-5 ", "         1.0E-5 "},
        {123456789.0, "1.234E+8", "     123456789. "},
        {-1.5, "   -1.5 ", "           -1.5 "},
        {0.0, "     0. ", "             0. "},
        {0.3, "     .3 ", "             .3 "},
        {-0.25, "   -.25 ", "           -.25 "},
        {2.9e7, " 2.9E+7 ", "         2.9E+7 "},
        {1.0 / 3.0, ".3333333", ".333333333333333"},
    };
    for (const Row& r : rows) {
        // 16 characters plus the terminating null, which is enough for either width.
        char small[17], large[17];
        nasfwt::SmallText(r.x, small);
        nasfwt::LargeText(r.x, large);
        // The streamed value names the failing row.
        EXPECT_EQ(std::string(small), r.small) << r.x;
        EXPECT_EQ(std::string(large), r.large) << r.x;
    }
}

// ------------------------------------------------------------ golden decks

// A model with a solution property, a shell and a solid, their properties and material, a
// force, a restraint and a multipoint constraint: the deck card by card.
TEST_F(NastranWriterTest, ASmallModelWritesItsWholeDeck)
{
    // Two elements on the cube: a quad on the bottom four nodes and a hex on all eight.
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 2);
    // The quad gets element id 11 and property 1 (the shell), as CQUAD4 11 1 shows below; the hex
    // gets id 12 and property 2.
    nwtest::Elem(b, 1, VIS_SHAPE_QUAD, 2, {1, 2, 3, 4}, 11, 2, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 12, 1, 2);
    vis_SProp* sp = SProp(b.model, 1, 1);
    vis_SPropSetValuei(sp, 8, 3);
    vis_SPropSetValuei(sp, 18, 4);
    vis_SPropSetValuei(sp, 2, 1);
    vis_SPropSetValueiv(sp, 3, std::vector<int>{7}.data());
    // This text becomes TITLE = Plate. The SPC, MPC and LOAD numbers in the expected header equal
    // the keys 3, 4 and 7 that the restraint, constraint and load cases get below.
    vis_SPropSetValuec(sp, 19, "Plate");
    vis_EProp* shell = EProp(b.model, 1, 2);
    // Material 9 shows up in PSHELL's material fields and thickness 0.1 as its .1. The name adds
    // the $HMNAME and $* Property lines before the card.
    vis_EPropSetValuei(shell, 0, 9);
    vis_EPropSetValued(shell, 7, 0.1);
    vis_EPropSetName(shell, "skin");
    vis_EProp* solid = EProp(b.model, 2, 1);
    vis_EPropSetValuei(solid, 0, 9);
    vis_MProp* steel = MProp(b.model, 9, 0);
    // The three values appear in MAT1* as 2.1E+11 and 3.0E-01 on the first line and 7.85E+03 on
    // the continuation.
    vis_MPropSetValued(steel, 1, 2.1e11);
    vis_MPropSetValued(steel, 2, 0.3);
    vis_MPropSetValued(steel, 0, 7850.0);
    vis_LCase* lc = Insert(b.model, VIS_OBJ_LCASE, 7, vis_LCaseBegin());
    // The force (0, 0, -100) at node 5 is split into its length and unit direction: FORCE 7 5 0
    // with 100. and (0., 0., -1.).
    const double f[3] = {0.0, 0.0, -100.0};
    vis_LCaseSetConcdv(lc, 5, 1, f);
    vis_RCase* rc = Insert(b.model, VIS_OBJ_RCASE, 3, vis_RCaseBegin());
    // Fixed tags 1, 2 and 3 on node 1 merge into one SPC1 card with component string 123.
    for (int tag = 1; tag <= 3; ++tag)
        vis_RCaseSetSPCdv(rc, 1, tag, VIS_RCASE_FIXED, nullptr, 0);
    const double half = 0.5;
    // The prescribed 0.5 on tags 4 and 5 merges into one SPC card with components 45 and value .5.
    vis_RCaseSetSPCdv(rc, 1, 4, VIS_RCASE_VALUE, &half, 0);
    vis_RCaseSetSPCdv(rc, 1, 5, VIS_RCASE_VALUE, &half, 0);
    vis_MCase* mc = Insert(b.model, VIS_OBJ_MCASE, 4, vis_MCaseBegin());
    const int mnodes[3] = {6, 7, 8}, mtags[3] = {1, 2, 3};
    const double coefs[3] = {1.0, -0.5, -0.5};
    // Three terms: node 6 tag 1 with 1.0, then nodes 7 and 8 with -0.5 each. The MPC* card lists
    // them in this order under set 4.
    vis_MCaseSetMPCdv(mc, 1, 3, mnodes, mtags, coefs, 0.0);

    // The writer does not create the out folder, so the test makes it.
    std::filesystem::create_directories(m_dir + "/out");
    // A name with an inner dot: the header takes the file name without its folder and last
    // extension, giving OUTPUT2='plate.v1.op2' and ID,NASTRAN,plate.v1.
    const std::string text = write(b.model, "out/plate.v1.bdf");
    // The line that begins with this text is left out of both comparisons, so the rest of that
    // line is not pinned.
    const std::size_t version = text.find("$ ZPH 447 ");
    ASSERT_NE(version, std::string::npos);
    const std::string head = text.substr(0, version);
    EXPECT_EQ(head, "ASSIGN,OUTPUT2='plate.v1.op2',UNIT=12\n"
                    "ID,NASTRAN,plate.v1\n"
                    "SOL 101\n"
                    "TIME 10000\n"
                    "CEND\n"
                    "ECHO = NONE\n"
                    "SUBCASE = 1\n"
                    "TITLE = Plate\n"
                    "SPC = 3\n"
                    "MPC = 4\n"
                    "LOAD = 7\n");
    // The bulk data starts on the line after that one.
    const std::string bulk = text.substr(text.find('\n', version) + 1);
    // Grids are written in large fields, one continuation each; element cards in small fields; and
    // the eight-node CHEXA continues its last two nodes.
    EXPECT_EQ(bulk,
              "BEGIN BULK\n"
              "PARAM,POST,-1\nPARAM,PATVER,3.0\nPARAM,K6ROT,100.0\nPARAM,MAXRATIO,1.E+8\nPARAM,GRDPNT,0\n"
              "$          Grid points\n"
              "GRID*                  1               0 0.0000000000E+0 0.0000000000E+0\n"
              "*        0.0000000000E+0               0\n"
              "GRID*                  2               0 1.0000000000E+0 0.0000000000E+0\n"
              "*        0.0000000000E+0               0\n"
              "GRID*                  3               0 1.0000000000E+0 1.0000000000E+0\n"
              "*        0.0000000000E+0               0\n"
              "GRID*                  4               0 0.0000000000E+0 1.0000000000E+0\n"
              "*        0.0000000000E+0               0\n"
              "GRID*                  5               0 0.0000000000E+0 0.0000000000E+0\n"
              "*        1.0000000000E+0               0\n"
              "GRID*                  6               0 1.0000000000E+0 0.0000000000E+0\n"
              "*        1.0000000000E+0               0\n"
              "GRID*                  7               0 1.0000000000E+0 1.0000000000E+0\n"
              "*        1.0000000000E+0               0\n"
              "GRID*                  8               0 0.0000000000E+0 1.0000000000E+0\n"
              "*        1.0000000000E+0               0\n"
              "$          Elements\n"
              "CQUAD4        11       1       1       2       3       4        \n"
              "CHEXA         12       2       1       2       3       4       5       6\n"
              "               7       8\n"
              "$          Element properties\n"
              "$HMNAME PROP                   1\"skin\"\n"
              "$*  Property: skin\n"
              "PSHELL         1       9      .1       9     1.        9.8333333     0. \n"
              "PSOLID         2       9\n"
              "$          Material properties\n"
              "MAT1*                  9  2.10000000E+11                  3.00000000E-01\n"
              "*         7.85000000E+03  0.00000000E+00  0.00000000E+00\n"
              "$          Loads\n"
              "FORCE          7       5       0   100.      0.      0.     -1. \n"
              "$          Restraints\n"
              "SPC1           3     123       1\n"
              "SPC            3       1     45      .5 \n"
              "$          Multipoint constraints\n"
              "MPC*                   4               6               1  1.00000000E+00\n"
              "*                      7               2 -5.00000000E-01                \n"
              "*                                      8               3 -5.00000000E-01\n"
              "ENDDATA\n");
    KitTestEndModel(b.model);
}

// Node ids that repeat are written as indices everywhere (grids and element nodes); the
// elements keep their own ids.
TEST_F(NastranWriterTest, RepeatedNodeIdsBecomeIndicesEverywhere)
{
    // Nodes 1 and 2 share id 5, so the writer uses node indices 1 to 8 as grid ids instead.
    Built b = Cube({5, 5, 7, 8, 9, 10, 11, 12}, 3);
    nwtest::Elem(b, 1, VIS_SHAPE_TRI, 2, {1, 2, 3}, 41, 2, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_TRI, 2, {1, 3, 4}, 40, 2, 1);
    // The rod joins nodes 5 and 6. It is written as CROD 7 3 5 6, the node indices, not their ids
    // 9 and 10.
    nwtest::Elem(b, 3, VIS_SHAPE_LINE, 2, {5, 6}, 7, 5, 3);
    const std::string text = write(b.model);
    // Elements appear in their index order with their own ids 41, 40 and 7, not sorted by id.
    EXPECT_EQ(section(text, "$          Elements", "ENDDATA"),
              "CTRIA3        41       1       1       2       3        \n"
              "CTRIA3        40       1       1       3       4        \n"
              "CROD           7       3       5       6\n");
    // Index 5 lies at (0, 0, 1). A GRID 5 with x = 1 could only come from node 2, whose id is 5,
    // so its absence shows that ids were not used.
    EXPECT_NE(text.find("GRID*                  2               0"), std::string::npos);
    EXPECT_EQ(text.find("GRID*                  5               0 1."), std::string::npos);
    KitTestEndModel(b.model);
}

// Shell thickness continuations only where the corners differ from the property; a CBEAM's
// offsets in the systems of its end nodes; a type-3 system writes nothing; EIGRL of mode 3.
TEST_F(NastranWriterTest, ElementEdgeCasesAndSystems)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    nwtest::Elem(b, 1, VIS_SHAPE_QUAD, 2, {1, 2, 3, 4}, 1, 2, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_QUAD, 2, {5, 6, 7, 8}, 2, 2, 1);
    nwtest::Elem(b, 3, VIS_SHAPE_LINE, 2, {1, 5}, 3, 4, 2);
    nwtest::Elem(b, 4, VIS_SHAPE_TET, 2, {1, 2, 3, 5}, 4, 1, 3);
    vis_EProp* shell = EProp(b.model, 1, 2);
    // The shell property's corner thicknesses, all 0.2, are the reference for the element data
    // below.
    const double t[4] = {0.2, 0.2, 0.2, 0.2};
    vis_EPropSetValuedv(shell, 7, t);
    vis_ElemDat* thick = vis_ElemDatBegin();
    vis_ElemDatPre(thick, 4);
    vis_ElemDatSetObject(thick, VIS_OBJ_GRIDFUN, GridFun(b.model));
    vis_ElemDatDef(thick, 4, 4, 1, 0);
    // Element 1's corners differ from 0.2 by at most 1e-8, so they count as equal and it gets no
    // continuation. Element 2's values .2 .3 .4 .5 get one.
    const double same[4] = {0.2, 0.2 + 1e-8, 0.2, 0.2}, differ[4] = {0.2, 0.3, 0.4, 0.5};
    vis_ElemDatSetDatadv(thick, 1, 1, same);
    vis_ElemDatSetDatadv(thick, 2, 1, differ);
    Insert(b.model, VIS_OBJ_ELEMDAT, 2, thick);
    // The beam: vector (0, 1, 0) by element system -4; node 1 displaced in a system turned
    // by 90 degrees about z; offsets (1, 0, 0) at both ends.
    vis_ConnectSetElemAssoc(b.connect, 4, 3, -4);
    vis_ElemDat* vec = vis_ElemDatBegin();
    vis_ElemDatPre(vec, 4);
    vis_ElemDatSetObject(vec, VIS_OBJ_GRIDFUN, GridFun(b.model));
    // Element 3 is the beam: a line from node 1 to node 5 with property 2, written as CBEAM.
    vis_ElemDatDef(vec, 4, 4, 0, 1);
    const double y[3] = {0.0, 1.0, 0.0};
    vis_ElemDatSetDatadv(vec, 3, 1, y);
    Insert(b.model, VIS_OBJ_ELEMDAT, 28, vec);
    vis_ElemDat* off = vis_ElemDatBegin();
    vis_ElemDatPre(off, 4);
    vis_ElemDatSetObject(off, VIS_OBJ_GRIDFUN, GridFun(b.model));
    vis_ElemDatDef(off, 4, 4, 0, 16);
    const double offsets[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    vis_ElemDatSetDatadv(off, 3, 1, offsets);
    Insert(b.model, VIS_OBJ_ELEMDAT, 37, off);
    vis_CoordSys* turned = vis_CoordSysBegin();
    vis_CoordSysDef(turned, 1);
    // The system's x axis is (0, 1, 0) and its y axis is (-1, 0, 0). The offset (1, 0, 0) at end
    // A, node 1, has components (0, -1, 0) there, which the CBEAM continuation shows. End B, node
    // 5, stays in the basic system as (1, 0, 0).
    const double origin[3] = {0, 0, 0}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(turned, origin, axes);
    Insert(b.model, VIS_OBJ_COORDSYS, 5, turned);
    vis_CoordSys* toroidal = vis_CoordSysBegin();
    // The same axes with system type 3: only CORD2R* 5 appears in the Coordinate systems section.
    vis_CoordSysDef(toroidal, 3);
    vis_CoordSysSetOriginVectorsdv(toroidal, origin, axes);
    Insert(b.model, VIS_OBJ_COORDSYS, 6, toroidal);
    // Node 1 is placed in system 5, which is what puts end A's offset in that system.
    vis_ConnectSetNodeAssoc(b.connect, 4, 1, 5);
    // A second solution property leads to SOL 103, METHOD = 1 and an EIGRL card whose fifth field
    // holds the 12 set here, with MASS at the end.
    vis_SProp* modes = SProp(b.model, 1, 2);
    vis_SPropSetValuei(modes, 34, 3);
    vis_SPropSetValuei(modes, 1, 12);

    const std::string text = write(b.model);
    // Element 1 has no continuation, and element 2 carries its four corner thicknesses in the
    // continuation's fields 4 to 7.
    EXPECT_EQ(section(text, "$          Elements", "$          Coordinate systems"),
              "CQUAD4         1       1       1       2       3       4        \n"
              "CQUAD4         2       1       5       6       7       8        \n"
              "                             .2      .3      .4      .5 \n"
              "CBEAM          3       2       1       5     1.      0.      0. \n"
              "                             0.     -1.      0.      1.      0.      0. \n"
              "CTETRA         4       3       1       2       3       5\n");
    // CORD2R gives the origin, a point on z at origin + (0, 0, 1), and a point in the xz plane at
    // origin + x axis = (0, 1, 0).
    EXPECT_EQ(section(text, "$          Coordinate systems", "$          Element properties"),
              "CORD2R*                5               0             0.              0. \n"
              "*                    0.              0.              0.              1. \n"
              "*                    0.              1.              0. \n");
    EXPECT_NE(text.find("SOL 103\n"), std::string::npos);
    EXPECT_NE(text.find("METHOD = 1\n"), std::string::npos);
    EXPECT_NE(text.find("EIGRL          1                      12                           MASS\n"),
              std::string::npos);
    KitTestEndModel(b.model);
}

// Nonlinear statics: SOL 106, NLPARM in the subcase and in the bulk data; a step at zero gives
// one increment instead of a division by it.
TEST_F(NastranWriterTest, NonlinearStaticsWriteTheirIncrements)
{
    struct Row
    {
        double step, end;
        bool intermediate;
        const char* card;
    };
    // Increments are end over step: 1.0 / 0.1 = 10 and 1.0 / 0.25 = 4. A step of 1e-6, which would
    // give a million, gives 1, so a step this small is treated as zero. The intermediate flag adds
    // YES in the card's ninth field.
    const Row rows[] = {
        {0.1, 1.0, false, "NLPARM         1      10\n"},
        {0.25, 1.0, true, "NLPARM         1       4                                             YES\n"},
        {1e-6, 1.0, false, "NLPARM         1       1\n"},
    };
    for (const Row& r : rows) {
        // Each row builds and ends its own model, so the rows share nothing.
        Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
        nwtest::Elem(b, 1, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 1, 1);
        vis_SProp* sp = SProp(b.model, 1, 1);
        vis_SPropSetValuei(sp, 16, 1);
        vis_SPropSetValued(sp, 6, r.step);
        vis_SPropSetValued(sp, 7, r.end);
        if (r.intermediate)
            vis_SPropSetValuei(sp, 26, 1);
        const std::string text = write(b.model);
        EXPECT_NE(text.find("SOL 106\n"), std::string::npos);
        EXPECT_NE(text.find("NLPARM = 1\n"), std::string::npos);
        EXPECT_NE(text.find(r.card), std::string::npos) << text;
        KitTestEndModel(b.model);
    }
}

// Properties and materials: MAT8 only for shell use, MAT9 from the stored triangle, BOX1 for
// walls that differ, nothing for an angle of 45 degrees.
TEST_F(NastranWriterTest, PropertyAndMaterialEdgeCases)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    nwtest::Elem(b, 1, VIS_SHAPE_QUAD, 2, {1, 2, 3, 4}, 1, 2, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 2);
    nwtest::Elem(b, 3, VIS_SHAPE_LINE, 2, {1, 5}, 3, 4, 3);
    nwtest::Elem(b, 4, VIS_SHAPE_LINE, 2, {2, 6}, 4, 4, 4);
    vis_ConnectSetElemAssoc(b.connect, 4, 3, -4);
    vis_ConnectSetElemAssoc(b.connect, 4, 4, -4);
    vis_EPropSetValuei(EProp(b.model, 1, 2), 0, 10);
    vis_EPropSetValuei(EProp(b.model, 2, 1), 0, 11);
    // Beams 3 and 4 get the same section values and material 12; only 4 also gets an angle of 45.
    for (int pid : {3, 4}) {
        vis_EProp* beam = EProp(b.model, pid, 4);
        vis_EPropSetValuei(beam, 0, 12);
        vis_EPropSetValuei(beam, 81, 2);
        // The stored 1, 2, .1, .2, .3, .3 come out on PBEAML 3 as 2., 1., .3, .3, .2, .1. The
        // walls are not all equal, which is why the section is BOX1.
        const double d[10] = {1.0, 2.0, 0.1, 0.2, 0.3, 0.3, 0, 0, 0, 0};
        vis_EPropSetValuedv(beam, 82, d);
        if (pid == 4)
            vis_EPropSetValued(beam, 104, 45.0);
    }
    // Materials 10 and 11 get identical values. 10 serves the shell (property 1) and gets MAT8; 11
    // serves the hex's solid property 2 and does not.
    const double e[3] = {1e7, 2e6, 2e6}, nu[3] = {0.3, 0.3, 0.3}, g[3] = {5e5, 4e5, 3e5};
    for (int mid : {10, 11}) {
        vis_MProp* ortho = MProp(b.model, mid, 2);
        vis_MPropSetValuedv(ortho, 7, e);
        vis_MPropSetValuedv(ortho, 8, nu);
        vis_MPropSetValuedv(ortho, 9, g);
    }
    vis_MProp* aniso = MProp(b.model, 12, 3);
    vis_MProp* solid9 = MProp(b.model, 13, 3);
    // The values 1 to 21 make each stored position easy to see on the card.
    double tri[21];
    for (int k = 0; k < 21; ++k)
        tri[k] = k + 1;
    const double a[6] = {0, 0, 0, 0, 0, 0};
    // Materials 12 and 13 get the same values. The checks below are made on 13's MAT9* card.
    for (vis_MProp* m : {aniso, solid9}) {
        vis_MPropSetValuedv(m, 11, tri);
        vis_MPropSetValuedv(m, 12, a);
    }
    vis_EPropSetValuei(EProp(b.model, 5, 1), 0, 13);
    const std::string text = write(b.model);
    const std::string props = section(text, "$          Element properties", "ENDDATA");
    EXPECT_NE(props.find("MAT8*                 10"), std::string::npos) << props;
    EXPECT_EQ(props.find("MAT8*                 11"), std::string::npos) << props;
    EXPECT_NE(props.find("PBEAML         3      12            BOX1\n"
                         "             2.      1.      .3      .3      .2      .1 \n"),
              std::string::npos)
        << props;
    // The beam with the 45 angle gets no PBEAML at all.
    EXPECT_EQ(props.find("PBEAML         4"), std::string::npos) << props;
    // G12 = D21 (stored second), G13 = D31 (stored fourth).
    EXPECT_NE(props.find("MAT9*                 13  1.00000000E+00  2.00000000E+00  4.00000000E+00\n"),
              std::string::npos)
        << props;
    KitTestEndModel(b.model);
}

// TEMPD for the dominant temperature, PLOAD4 on a triangular solid face with unequal
// pressures.
TEST_F(NastranWriterTest, TemperaturesAndFacePressures)
{
    // 200 nodes, so that one temperature clearly dominates: x = k keeps every node distinct, and
    // only nodes 1 to 4 form the element.
    const int n = 200;
    std::vector<double> xyz(3 * n);
    std::vector<int> ids(n);
    for (int k = 0; k < n; ++k) {
        xyz[3 * k] = k;
        xyz[3 * k + 1] = k % 2;
        xyz[3 * k + 2] = k % 3;
        ids[k] = k + 1;
    }
    Built b = nwtest::Model(xyz, ids, 1);
    nwtest::Elem(b, 1, VIS_SHAPE_TET, 2, {1, 2, 3, 4}, 1, 1, 1);
    vis_LCase* lc = Insert(b.model, VIS_OBJ_LCASE, 3, vis_LCaseBegin());
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, GridFun(b.model));
    for (int k = 1; k <= n; ++k) {
        // Nodes 21 to 170, 150 of them, get 300. The other 50 get 20 + k, each value different.
        const double v = k > 20 && k <= 170 ? 300.0 : 20.0 + k;
        vis_LCaseSetConcdv(lc, k, 4, &v);
    }
    const double p[3] = {1.0, 2.0, 3.0};
    vis_LCaseSetDistdv(lc, 3, 1, 1, 2, p);
    const std::string text = write(b.model);
    const std::string loads = section(text, "$          Loads", "ENDDATA");
    // The TEMPD for 300 is the first card of the Loads section.
    EXPECT_EQ(loads.find("TEMPD          3   300. \n"), 0u) << loads.substr(0, 200);
    int temps = 0;
    // "TEMP" followed by four blanks does not match "TEMPD", so only single temperatures are
    // counted: 20 below node 21 plus 30 above node 170 makes 50.
    for (std::size_t at = loads.find("TEMP    "); at != std::string::npos; at = loads.find("TEMP    ", at + 1))
        ++temps;
    EXPECT_EQ(temps, 50);
    // Face 1 of the tetrahedron: its corner values in face order, a blank P4, its first
    // corner and the node off the face.
    EXPECT_NE(loads.find("PLOAD4         3       1     1.      2.      3.                1       4\n"),
              std::string::npos)
        << loads;
    KitTestEndModel(b.model);
}

// Heat flux on solid faces (QBDY1 for equal values, QBDY2 in the face's order) and two
// convections, each with new surface elements, scalar points and property ids above the
// highest.
TEST_F(NastranWriterTest, HeatLoadsTakeNewSurfaceElementsPointsAndPropertyIds)
{
    // The hex uses property 3, whose material is 1. The highest element id is 1, the highest node
    // 8, and the highest property and material id 3.
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    nwtest::Elem(b, 1, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 1, 3);
    vis_EPropSetValuei(EProp(b.model, 3, 1), 0, 1);
    vis_LCase* lc = Insert(b.model, VIS_OBJ_LCASE, 5, vis_LCaseBegin());
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, GridFun(b.model));
    // Equal flux on a face gives QBDY1 with the one value 7.5. The ramp gives QBDY2, its values
    // starting from 4. in the card's order.
    const double equal[4] = {7.5, 7.5, 7.5, 7.5}, ramp[4] = {1.0, 2.0, 3.0, 4.0};
    vis_LCaseSetDistdv(lc, 3, 1, 3, 5, equal);
    vis_LCaseSetDistdv(lc, 3, 1, 4, 5, ramp);
    // Pairs of 20 and 5 per corner: the 20 goes to the TEMP of a new scalar point and the 5 to the
    // MAT4 of the convection.
    const double film[8] = {20.0, 5.0, 20.0, 5.0, 20.0, 5.0, 20.0, 5.0};
    vis_LCaseSetDistdv(lc, 3, 1, 1, 6, film);
    vis_LCaseSetDistdv(lc, 3, 1, 2, 6, film);
    const std::string text = write(b.model);
    // New surface elements take ids 2 to 5 after element 1, and scalar points take 9 and 10 after
    // node 8. Each convection takes two ids in turn for its PCONV and MAT4 (4 and 5, then 6 and 7)
    // above the highest id 3.
    EXPECT_EQ(section(text, "$          Loads", "ENDDATA"),
              "CHBDYE         2       1       2\n"
              "QBDY1          5     7.5       2\n"
              "CHBDYE         3       1       4\n"
              "QBDY2          5       3      4.      1.      2.      3.\n"
              "CHBDYE         4       1       1\n"
              "SPOINT         9\n"
              "TEMP           5       9     20.\n"
              "CONV           4       4                       9\n"
              "PCONV          4       5\n"
              "MAT4           5                              5.\n"
              "CHBDYE         5       1       6\n"
              "SPOINT        10\n"
              "TEMP           5      10     20.\n"
              "CONV           5       6                      10\n"
              "PCONV          6       7\n"
              "MAT4           7                              5.\n");
    KitTestEndModel(b.model);
}

// Springs, masses, rigid elements and gaps, scalar loads, heat generation and initial
// conditions.
TEST_F(NastranWriterTest, ConnectorCardsScalarLoadsAndInitialConditions)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    // The spring's 1 and 2 set at 49 and 50 appear as the components after grids 1 and 2 on
    // CELAS1, and its 100 as PELAS's first value.
    nwtest::Elem(b, 1, VIS_SHAPE_LINE, 2, {1, 2}, 1, 9, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_POINT, 0, {3}, 2, 13, 2);
    // A three-node line with feature 10 becomes RBE2: the first node is independent and nodes 5
    // and 6 depend on it in all six components.
    nwtest::Elem(b, 3, VIS_SHAPE_LINE, 3, {4, 5, 6}, 3, 10, 0);
    nwtest::Elem(b, 4, VIS_SHAPE_LINE, 2, {7, 8}, 4, 7, 4);
    // System 5 on the gap element fills the last field of CGAP 4.
    vis_ConnectSetElemAssoc(b.connect, 4, 4, 5);
    vis_CoordSys* cs = vis_CoordSysBegin();
    vis_CoordSysDef(cs, 1);
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(cs, origin, axes);
    Insert(b.model, VIS_OBJ_COORDSYS, 5, cs);
    vis_EProp* spring = EProp(b.model, 1, 9);
    vis_EPropSetValuei(spring, 49, 1);
    vis_EPropSetValuei(spring, 50, 2);
    vis_EPropSetValued(spring, 47, 100.0);
    vis_EProp* mass = EProp(b.model, 2, 13);
    // The inertias 1, 2, 3, .5, .25, .125 come out on CONM2's continuation as 1., -.5, 2., -.25,
    // -.125, 3.: the lower triangle in row order, with the products negated.
    const double m[3] = {2.5, 0, 0}, inertia[6] = {1.0, 2.0, 3.0, 0.5, 0.25, 0.125};
    vis_EPropSetValuedv(mass, 51, m);
    vis_EPropSetValuedv(mass, 53, inertia);
    vis_LCase* lc = Insert(b.model, VIS_OBJ_LCASE, 6, vis_LCaseBegin());
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, GridFun(b.model));
    const double four = 4.0, heat[2] = {1.0, 2.0};
    // A scalar load of 4 at node 2 gives SLOAD 6 2.
    vis_LCaseSetConcdv(lc, 2, 3, &four);
    // The values 1 and 2 on element 1 give QVOL 1.5, their mean (1 + 2) / 2.
    vis_LCaseSetElemdv(lc, 1, 2, heat);
    vis_ICase* ic = Insert(b.model, VIS_OBJ_ICASE, 9, vis_ICaseBegin());
    const int tags1[2] = {1, 7}, tags2[1] = {2};
    const double values1[2] = {0.1, 300.0}, values2[1] = {5.0};
    // Node 4, tags 1 and 7: the 300 on tag 7 becomes TEMP 9 4 300. and the .1 becomes the first
    // value of TIC on component 1.
    vis_ICaseSetSPVdv(ic, 4, 1, 2, tags1, values1);
    // The same node with the second kind of value puts 5. in TIC's last field for component 2.
    vis_ICaseSetSPVdv(ic, 4, 2, 1, tags2, values2);
    const std::string text = write(b.model);
    EXPECT_EQ(section(text, "$          Elements", "$          Coordinate systems"),
              "CELAS1         1       1       1       1       2       2\n"
              "CONM2          2       3       0    2.5      0.      0.      0. \n"
              "             1.     -.5      2.    -.25   -.125      3. \n"
              "RBE2           3       4  123456       5       6\n"
              "CGAP           4       4       7       8  0.0000  0.0000  0.0000       5\n");
    EXPECT_NE(text.find("PELAS          1   100.      0.      0. \n"), std::string::npos);
    EXPECT_NE(text.find("SLOAD*                 6               2  4.00000000E+00\n"), std::string::npos);
    EXPECT_NE(text.find("QVOL*                  6  1.50000000E+00               0               1\n"), std::string::npos);
    EXPECT_EQ(section(text, "$          Initial conditions", "ENDDATA"),
              "TEMP           9       4   300. \n"
              "TIC            9       4       1     .1      0. \n"
              "TIC            9       4       2     0.      5. \n");
    KitTestEndModel(b.model);
}

// ------------------------------------------------------------ the appended state

// A temperature state over the model's nodes: value(n) at nodes 1 .. count (the others
// without a value), with its result property (temperature, result type 15).
template <typename Value> std::pair<vis_State*, vis_RProp*> Temperatures(vis_Model* model, int count, Value value)
{
    // The state covers every node of the model, but only nodes 1 to `count` get a value, from
    // value(n).
    vis_State* state = vis_StateBegin();
    vis_StateSetObject(state, VIS_OBJ_GRIDFUN, GridFun(model));
    vis_StateDef(state, vis_GridFun_Number(GridFun(model), 1), 1, 0, 0);
    for (int n = 1; n <= count; ++n) {
        const double v = value(n);
        vis_StateSetDatadv(state, n, &v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    // The property must be set before the caller can use it; a test that writes vectors changes
    // its type afterwards.
    vis_RPropSetType(rprop, 15);
    return {state, rprop};
}

TEST_F(NastranWriterTest, AStateGoesInFrontOfTheFinalEnddataOrAtTheEnd)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    // Three nodes with 10, 20 and 30. The deck has no sets of its own, so the cards go in set 1.
    auto [state, rprop] = Temperatures(b.model, 3, [](int n) { return 10.0 * n; });
    const std::string cards = "$          Node scalar, Temperature\n"
                              "TEMP*                  1               1            10. \n"
                              "TEMP*                  1               2            20. \n"
                              "TEMP*                  1               3            30. \n"
                              "ENDDATA\n";
    struct Row
    {
        std::string deck, expected;
    };
    // With a closing ENDDATA the cards take its place and ENDDATA is written after them; without
    // one they are appended at the end and ENDDATA is added.
    const Row rows[] = {
        {"BEGIN BULK\nENDDATA\n", "BEGIN BULK\n" + cards},
        {"BEGIN BULK\nGRID,1\n", "BEGIN BULK\nGRID,1\n" + cards},
    };
    for (const Row& r : rows) {
        // Both rows use the same file, and it is rewritten before each append.
        const std::string path = m_dir + "/state.bdf";
        ASSERT_TRUE(KitTestWriteFile(path, r.deck));
        vis_NASFwt* fwt = vis_NASFwtBegin();
        vis_NASFwtWriteState(fwt, rprop, state, path.c_str());
        EXPECT_EQ(fwt->ierr, 0);
        vis_NASFwtEnd(fwt);
        EXPECT_EQ(KitTestReadFile(path), r.expected);
    }
    // A node vector as forces of unit scale.
    vis_State* vectors = vis_StateBegin();
    vis_StateSetObject(vectors, VIS_OBJ_GRIDFUN, GridFun(b.model));
    // A three-component value on node 2 only.
    vis_StateDef(vectors, 8, 1, 0, 1);
    const double v[3] = {1.5, 0.0, -2.0};
    vis_StateSetDatadv(vectors, 2, v);
    const std::string path = m_dir + "/vector.bdf";
    ASSERT_TRUE(KitTestWriteFile(path, "BEGIN BULK\nENDDATA\n"));
    // Type 1 writes the vector as FORCE* with a scale of 1.000000 and components 1.5, 0. and -2.
    vis_RPropSetType(rprop, 1);
    vis_NASFwt* fv = vis_NASFwtBegin();
    vis_NASFwtWriteState(fv, rprop, vectors, path.c_str());
    EXPECT_EQ(fv->ierr, 0);
    vis_NASFwtEnd(fv);
    EXPECT_EQ(KitTestReadFile(path), "BEGIN BULK\n$          Node vector, Displacement\n"
                                     "FORCE*                 1               2               0        1.000000\n"
                                     "*                   1.5              0.             -2. \n"
                                     "ENDDATA\n");
    vis_StateEnd(vectors);

    vis_NASFwt* fwt = vis_NASFwtBegin();
    const std::string missing = m_dir + "/missing.bdf";
    // Appending needs the file to exist already: a missing deck gives SYS_ERROR_FILE and a report
    // with its path.
    vis_NASFwtWriteState(fwt, rprop, state, missing.c_str());
    EXPECT_EQ(fwt->ierr, SYS_ERROR_FILE);
    expectReport("vis_NASFwtWriteState", SYS_ERROR_FILE, ("path= " + missing).c_str());
    vis_NASFwtEnd(fwt);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    KitTestEndModel(b.model);
}

// Appends the temperature state to the deck at `path`, expects its first card in `set`, and
// gives the deck's text.
std::string AppendInSet(const std::string& path, vis_RProp* rprop, vis_State* state, int set)
{
    vis_NASFwt* fwt = vis_NASFwtBegin();
    vis_NASFwtWriteState(fwt, rprop, state, path.c_str());
    EXPECT_EQ(fwt->ierr, 0);
    vis_NASFwtEnd(fwt);
    const std::string text = KitTestReadFile(path);
    char line[64];
    // The expected first card has the set in the second large field and node 1 in the third: 8 +
    // 16 + 16 = 40 characters, which fit in 64.
    std::snprintf(line, sizeof line, "TEMP*   %16d%16d", set, 1);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    return text;
}

// The set of an appended state is none of the deck's: one above the largest set id its bulk
// cards use, in small, large and free fields, every set of a TEMPD, whatever the case; the
// case control before BEGIN BULK and cards of other kinds count for nothing.
TEST_F(NastranWriterTest, AnAppendedStateTakesASetNoneOfTheDeckUses)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    auto [state, rprop] = Temperatures(b.model, 8, [](int n) { return 100.0 + n; });
    struct Row
    {
        std::string deck;
        int set;
    };
    // These cards are of kinds whose ids are not load or restraint sets, so CHEXA 1, PSOLID 1 and
    // MAT1 1 raise nothing.
    const std::string grids = "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\n"
                              "GRID,5,,0.,0.,1.\nGRID,6,,1.,0.,1.\nGRID,7,,1.,1.,1.\nGRID,8,,0.,1.,1.\n"
                              "CHEXA          1       1       1       2       3       4       5       6\n"
                              "               7       8\nPSOLID,1,1\nMAT1,1,1.,,.3\n";
    // In row two the largest counted set is 9, from the TEMPD's second pair, so the state takes
    // 10. LOAD = 500 and GRID 900 would give more if they counted. Row three's MPC 12 gives 13.
    const Row rows[] = {
        // The deck's own temperatures in set 1.
        {"BEGIN BULK\n" + grids + "TEMP,1,1,99.\nENDDATA\n", 2},
        // Small and large fields, a lower-case name, every set of a TEMPD; a text where an id
        // would be and cards of other kinds (a GRID of id 900, a PSOLID 70) do not count.
        {"SOL 101\nCEND\nLOAD = 500\nBEGIN BULK\n" + grids + "SPC1           4     123       1\n"
         "force          6       2       0      1.      1.      0.      0.\n"
         "TEMPD          3     20.       9     30.\n"
         "TEMP*                  7               3            50.\n*\n"
         "GRID         900              0.      0.      0.\nPSOLID        70       1\n"
         "LOAD        SIXX\nENDDATA\n",
         10},
        // Without BEGIN BULK every line counts.
        {grids + "MPC,12,1,1,1.,2,1,-1.\n", 13},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        const std::string path = m_dir + "/sets.bdf";
        ASSERT_TRUE(KitTestWriteFile(path, r.deck));
        const std::string text = AppendInSet(path, rprop, state, r.set);
        // Only the first row is read back.
        if (r.set != 2)
            continue;
        // Read back: the deck's set 1 holds its own temperature alone, set 2 the state's.
        nwtest::Deck back(path);
        ASSERT_EQ(back.error, 0) << text;
        vsy_HashTable* loads = nullptr;
        vis_ModelGetHashTable(back.model, VIS_OBJ_LCASE, &loads);
        ASSERT_NE(loads, nullptr);
        void* own = nullptr;
        void* appended = nullptr;
        vsy_HashTableLookup(loads, 1, &own);
        vsy_HashTableLookup(loads, 2, &appended);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(appended, nullptr);
        for (int n = 1; n <= 8; ++n) {
            // It starts at -1, so a lookup that writes nothing fails the check.
            double v = -1.0;
            vis_LCaseConcdv(static_cast<vis_LCase*>(appended), n, 4, &v);
            EXPECT_DOUBLE_EQ(v, 100.0 + n) << n;
        }
        double first = -1.0, second = -1.0;
        const int one = 1, two = 2;
        vis_LCaseConcdv(static_cast<vis_LCase*>(own), one, 4, &first);
        vis_LCaseConcdv(static_cast<vis_LCase*>(own), two, 4, &second);
        EXPECT_DOUBLE_EQ(first, 99.0);
        // Set 1 gives node 1 its 99 and leaves node 2 at 0: the appended temperatures did not go
        // into the deck's own set.
        EXPECT_EQ(second, 0.0);
    }
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    KitTestEndModel(b.model);
}

// The sets of the files a deck includes are the deck's too: nested files, relative to the
// deck's folder, a quoted name that goes on over lines, an unquoted name; a file that includes
// itself and a missing file end nothing.
TEST_F(NastranWriterTest, AnAppendedStateTakesASetNoneOfTheDeckOrItsIncludesUse)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    auto [state, rprop] = Temperatures(b.model, 8, [](int n) { return 100.0 + n; });
    std::filesystem::create_directories(m_dir + "/inc/more");
    // loads.inc adds set 41, includes deep.inc through a quoted name split over two lines, and
    // includes itself under an unquoted name.
    ASSERT_TRUE(KitTestWriteFile(m_dir + "/inc/loads.inc", "TEMP,41,1,99.\nINCLUDE 'inc/more/\n"
                                                            "deep.inc'\nINCLUDE inc/loads.inc\n"));
    // deep.inc adds set 57, the largest, and includes gone.inc, which does not exist.
    ASSERT_TRUE(KitTestWriteFile(m_dir + "/inc/more/deep.inc", "SPC1,57,123,1\nINCLUDE 'gone.inc'\n"));
    // LOAD = 900 is case control, included before BEGIN BULK, so it counts for nothing; if it did,
    // the set would be 901.
    ASSERT_TRUE(KitTestWriteFile(m_dir + "/inc/case.inc", "LOAD = 900\n"));
    // Names are resolved from the main deck's folder: loads.inc, itself under inc, names
    // inc/more/deep.inc, and that file is found at m_dir/inc/more.
    const std::string path = m_dir + "/included.bdf";
    ASSERT_TRUE(KitTestWriteFile(path, "SOL 101\nCEND\ninclude 'inc/case.inc'\nBEGIN BULK\nTEMP,3,1,20.\n"
                                       "INCLUDE 'inc/loads.inc'\nENDDATA\n"));
    AppendInSet(path, rprop, state, 58);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    KitTestEndModel(b.model);
}

// ------------------------------------------------------------ failures

TEST_F(NastranWriterTest, WriteFailuresAreReportedNotPassedAsSuccess)
{
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    nwtest::Elem(b, 1, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 1, 1);
    // Writing to /dev/full fails even though opening it succeeds, so a failed write must come out
    // as SYS_ERROR_FILE. The check runs only where that device exists.
    if (std::filesystem::exists("/dev/full")) {
        vis_NASFwt* fwt = vis_NASFwtBegin();
        vis_NASFwtWriteModel(fwt, b.model, "/dev/full");
        EXPECT_EQ(fwt->ierr, SYS_ERROR_FILE);
        expectReport("vis_NASFwtWriteModel", SYS_ERROR_FILE, "path= /dev/full");
        vis_NASFwtEnd(fwt);
    }
    vis_NASFwt* fwt = vis_NASFwtBegin();
    // A folder that does not exist makes opening fail.
    const std::string nowhere = m_dir + "/no/such/folder/deck.bdf";
    vis_NASFwtWriteModel(fwt, b.model, nowhere.c_str());
    EXPECT_EQ(fwt->ierr, SYS_ERROR_FILE);
    expectReport("vis_NASFwtWriteModel", SYS_ERROR_FILE, ("path= " + nowhere).c_str());
    vis_Model* empty = vis_ModelBegin();
    const std::string path = m_dir + "/empty.bdf";
    // The same writer is used again: a model with no grid function sets ierr to
    // SYS_ERROR_NULLOBJECT, with detail GridFun.
    vis_NASFwtWriteModel(fwt, empty, path.c_str());
    EXPECT_EQ(fwt->ierr, SYS_ERROR_NULLOBJECT);
    expectReport("vis_NASFwtWriteModel", SYS_ERROR_NULLOBJECT, "GridFun");
    vis_NASFwtEnd(fwt);
    KitTestEndModel(empty);
    // Through the library: the writer's code under the library's name.
    EXPECT_EQ(nwtest::WriteThroughLibrary(b.model, nowhere), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vis_NASFwtWriteModel");
    EXPECT_EQ(reports()[1].name, "vdm_NASFilWriteModel");
    EXPECT_EQ(reports()[1].code, SYS_ERROR_FILE);
    EXPECT_EQ(reports()[1].detail, "");
    clearReports();
    KitTestEndModel(b.model);
}

// ------------------------------------------------------------ round trips

// A test model with grids in a system, shells, solids, bars and rods, their properties and
// materials, forces, moments, temperatures, pressures, restraints and a multipoint
// constraint, written through the library and read back equal.
TEST_F(NastranWriterTest, ATestModelReadsBackEqual)
{
    // Five elements, so that every shape of the deck, and the rod, is present.
    Built b = Cube({1, 2, 3, 4, 5, 6, 7, 8}, 5);
    nwtest::Elem(b, 1, VIS_SHAPE_QUAD, 2, {1, 2, 3, 4}, 1, 2, 1);
    nwtest::Elem(b, 2, VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 2);
    nwtest::Elem(b, 3, VIS_SHAPE_TRI, 2, {5, 6, 7}, 3, 2, 1);
    nwtest::Elem(b, 4, VIS_SHAPE_LINE, 2, {1, 5}, 4, 5, 3);
    nwtest::Elem(b, 5, VIS_SHAPE_TET, 2, {1, 2, 4, 5}, 5, 1, 2);
    vis_EProp* shell = EProp(b.model, 1, 2);
    vis_EPropSetValuei(shell, 0, 9);
    vis_EPropSetValued(shell, 7, 0.25);
    vis_EPropSetValuei(EProp(b.model, 2, 1), 0, 9);
    vis_EProp* rod = EProp(b.model, 3, 5);
    vis_EPropSetValuei(rod, 0, 9);
    // The rod's 0.5 must come back on its PROD.
    vis_EPropSetValued(rod, 14, 0.5);
    vis_MProp* steel = MProp(b.model, 9, 0);
    vis_MPropSetValued(steel, 1, 2.1e11);
    vis_MPropSetValued(steel, 2, 0.3);
    vis_MPropSetValued(steel, 0, 7850.0);
    vis_LCase* lc = Insert(b.model, VIS_OBJ_LCASE, 7, vis_LCaseBegin());
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, GridFun(b.model));
    const double f[3] = {0.0, 3.0, -4.0}, m[3] = {1.0, 0.0, 0.0};
    // A force on node 6 and a moment on node 7 in set 7. The temperatures go in set 8 of their
    // own.
    vis_LCaseSetConcdv(lc, 6, 1, f);
    vis_LCaseSetConcdv(lc, 7, 2, m);
    vis_LCase* temps = Insert(b.model, VIS_OBJ_LCASE, 8, vis_LCaseBegin());
    for (int k = 1; k <= 8; ++k) {
        const double v = 100.0 + k;
        vis_LCaseSetConcdv(temps, k, 4, &v);
    }
    vis_RCase* rc = Insert(b.model, VIS_OBJ_RCASE, 3, vis_RCaseBegin());
    // Nodes 1 and 2 are fixed in all six tags; node 3 has a prescribed 0.25 on tag 3.
    for (int node : {1, 2})
        for (int tag = 1; tag <= 6; ++tag)
            vis_RCaseSetSPCdv(rc, node, tag, VIS_RCASE_FIXED, nullptr, 0);
    const double quarter = 0.25;
    vis_RCaseSetSPCdv(rc, 3, 3, VIS_RCASE_VALUE, &quarter, 0);
    vis_MCase* mc = Insert(b.model, VIS_OBJ_MCASE, 4, vis_MCaseBegin());
    const int mnodes[3] = {6, 7, 8}, mtags[3] = {1, 2, 3};
    const double coefs[3] = {1.0, -0.5, -0.5};
    vis_MCaseSetMPCdv(mc, 1, 3, mnodes, mtags, coefs, 0.0);
    vis_CoordSys* cyl = vis_CoordSysBegin();
    // A cylindrical system with an offset origin and turned axes. Node 8 is placed in it, so its
    // coordinates must come back through that system.
    vis_CoordSysDef(cyl, 2);
    const double origin[3] = {1, 2, 3}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(cyl, origin, axes);
    Insert(b.model, VIS_OBJ_COORDSYS, 5, cyl);
    vis_ConnectSetNodeAssoc(b.connect, 4, 8, 5);

    const std::string path = m_dir + "/model.bdf";
    ASSERT_EQ(nwtest::WriteThroughLibrary(b.model, path), 0);
    nwtest::Deck back(path);
    // If the read fails, the message shows the written deck.
    ASSERT_EQ(back.error, 0) << KitTestReadFile(path);
    ASSERT_NE(back.model, nullptr);
    // The reader's model is compared with the one that was written.
    nwtest::ExpectSameModel(b.model, back.model);
    KitTestEndModel(b.model);
}

// Quadratic solids and shells keep their node order through the deck and the reader.
TEST_F(NastranWriterTest, QuadraticElementsReadBackInTheirNodeOrder)
{
    const int n = 20;
    std::vector<double> xyz(3 * n);
    std::vector<int> ids(n);
    // Distinct coordinates (k, k squared, k / 2) keep every node apart. The ids 100 to 119 differ
    // from the indices.
    for (int k = 0; k < n; ++k) {
        xyz[3 * k] = k;
        xyz[3 * k + 1] = k * k;
        xyz[3 * k + 2] = 0.5 * k;
        ids[k] = 100 + k;
    }
    struct Row
    {
        int shape, feature;
        int count;
    };
    // Solids use property 1 and shells property 2 through `feature`, which also serves as the
    // property id. The quad and the triangle appear with both features.
    const Row rows[] = {{VIS_SHAPE_TET, 1, 10}, {VIS_SHAPE_HEX, 1, 20}, {VIS_SHAPE_WED, 1, 15},
                        {VIS_SHAPE_QUAD, 2, 8},  {VIS_SHAPE_TRI, 2, 6},  {VIS_SHAPE_QUAD, 1, 8},
                        {VIS_SHAPE_TRI, 1, 6}};
    const int numelem = static_cast<int>(sizeof rows / sizeof rows[0]);
    Built b = nwtest::Model(xyz, ids, numelem);
    for (int e = 1; e <= numelem; ++e) {
        // Every element lists nodes 1 to `count` in order, so any reordering on the way shows up
        // in the comparison.
        std::vector<int> nodes(static_cast<std::size_t>(rows[e - 1].count));
        for (int k = 0; k < rows[e - 1].count; ++k)
            nodes[static_cast<std::size_t>(k)] = k + 1;
        nwtest::Elem(b, e, rows[e - 1].shape, 3, nodes, e, rows[e - 1].feature, rows[e - 1].feature);
    }
    vis_EPropSetValuei(EProp(b.model, 1, 1), 0, 1);
    vis_EProp* shell = EProp(b.model, 2, 2);
    vis_EPropSetValuei(shell, 0, 1);
    vis_EPropSetValued(shell, 7, 0.5);
    vis_MProp* m = MProp(b.model, 1, 0);
    vis_MPropSetValued(m, 1, 1e6);
    vis_MPropSetValued(m, 2, 0.25);
    const std::string path = m_dir + "/quadratic.bdf";
    ASSERT_EQ(nwtest::WriteThroughLibrary(b.model, path), 0);
    nwtest::Deck back(path);
    ASSERT_EQ(back.error, 0) << KitTestReadFile(path);
    nwtest::ExpectSameModel(b.model, back.model);
    KitTestEndModel(b.model);
}

// A deck of every card kind the writer writes, read through the reader, written and read
// back equal.
TEST_F(NastranWriterTest, ADeckOfEveryCardKindReadsBackEqual)
{
    // The deck is in fixed small fields and uses shorthand reals such as 2.1+11. Grid 6 lies in
    // the cylindrical system 5.
    const std::string deck =
        "SOL 101\nCEND\nSUBCASE 1\n  SPC = 3\n  LOAD = 7\nBEGIN BULK\n"
        "CORD2C  5       0       1.      2.      3.      1.      2.      4.\n"
        "        2.      2.      3.\n"
        "CORD2S  6       0       0.      0.      0.      0.      0.      1.\n"
        "        1.      0.      0.\n"
        "GRID    1               0.      0.      0.\n"
        "GRID    2               1.      0.      0.\n"
        "GRID    3               1.      1.      0.\n"
        "GRID    4               0.      1.      0.\n"
        "GRID    5               0.      0.      1.\n"
        "GRID    6               1.      0.      1.      5\n"
        "GRID    7               1.      1.      1.\n"
        "GRID    8               0.      1.      1.\n"
        "GRID    9               2.      0.      0.\n"
        "GRID    10              2.      1.      0.\n"
        "GRID    11              3.      0.      0.\n"
        "GRID    12              3.      1.      0.\n"
        "CHEXA   1       1       1       2       3       4       5       6\n"
        "        7       8\n"
        "CQUAD4  2       2       2       9       10      3\n"
        "CTRIA3  3       3       9       11      10\n"
        "CBAR    4       4       9       11      0.      0.      1.\n"
        "        1               0.      0.1     0.      0.      0.1     0.\n"
        "CBEAM   5       5       10      12      0.      0.      1.\n"
        "CROD    6       6       11      12\n"
        "RBE2    9       1       123456  5       6       7       8\n"
        "CTETRA  10      10      1       2       4       5\n"
        "CBAR    11      11      9       12      0.      0.      1.\n"
        "RBE3    12              12      123     1.      123     9       10\n"
        "RBAR    13      11      12      123456\n"
        "CGAP    14      14      2       9       0.      0.      1.\n"
        "PSOLID  10      3\n"
        "MAT9    3       1.      2.      3.      4.      5.      6.      7.\n"
        "        8.      9.      10.     11.     12.     13.     14.     15.\n"
        "        16.     17.     18.     19.     20.     21.     7800.\n"
        "PBARL   11      1               BOX\n"
        "        2.      1.      .1      .2\n"
        "PGAP    14      .01     0.      1.+6    1.      1.+3    .2      .1\n"
        "RFORCE  7       1               2.      0.      0.      1.\n"
        "PSOLID  1       1\n"
        "PSHELL  2       2       .25     2               2\n"
        "PCOMP   3\n"
        "        2       .1      0.      YES     2       .2      45.     YES\n"
        "PBAR    4       1       2.      3.      4.      5.\n"
        "PBEAM   5       1       2.      3.      4.      0.      5.\n"
        "PROD    6       1       .5      .2      1.\n"
        "MAT1    1       2.1+11  8.+10   .3      7850.   1.2-5   20.\n"
        "MAT8    2       1.+7    2.+6    .3      5.+5    4.+5    3.+5    1500.\n"
        "FORCE   7       6       0       10.     1.      0.      0.\n"
        "MOMENT  7       7       0       5.      0.      0.      1.\n"
        "PLOAD4  7       1       2.                              1       3\n"
        "PLOAD2  7       3.      2\n"
        "GRAV    7       0       9.81    0.      0.      -1.\n"
        "TEMP    8       1       100.    2       110.\n"
        "SPC1    3       123456  1       4\n"
        "SPC     3       12      3       .01\n"
        "MPC     4       5       1       1.      6       1       -1.\n"
        "ENDDATA\n";
    ASSERT_TRUE(KitTestWriteFile(m_dir + "/every.bdf", deck));
    // The reader's model of the hand-written deck is the reference, not its text.
    nwtest::Deck first(m_dir + "/every.bdf");
    ASSERT_EQ(first.error, 0);
    // Reports from this first read are cleared before the write.
    clearReports();
    const std::string path = m_dir + "/written.bdf";
    ASSERT_EQ(nwtest::WriteThroughLibrary(first.model, path), 0);
    nwtest::Deck back(path);
    ASSERT_EQ(back.error, 0) << KitTestReadFile(path);
    // The read-back model must equal the first one, whatever the reader made of each card.
    nwtest::ExpectSameModel(first.model, back.model);
    clearReports();
}

// The real decks: read through the bulk-data reader, written, read back equal; then a
// temperature state appended to the written deck reads back as a load case of its own.
TEST_F(NastranWriterTest, TheSampleDecksReadBackEqual)
{
    // Without the sample folder the test is skipped, not failed.
    if (!std::filesystem::exists(kSamples))
        GTEST_SKIP() << "no test data";
    for (const char* name : {"plate.bdf", "static_solid_shell_bar.bdf", "bar1.dat"}) {
        SCOPED_TRACE(name);
        nwtest::Deck deck(kSamples + name);
        ASSERT_EQ(deck.error, 0);
        // Reports left by the reader are cleared before the deck is written.
        clearReports();
        const std::string path = m_dir + "/" + name;
        ASSERT_EQ(nwtest::WriteThroughLibrary(deck.model, path), 0);
        // The largest load or restraint set id of the written deck.
        int largest = 0;
        {
            nwtest::Deck back(path);
            ASSERT_EQ(back.error, 0) << KitTestReadFile(path);
            nwtest::ExpectSameModel(deck.model, back.model);
            // The largest key over the load and restraint tables read back; a missing table counts
            // as 0.
            for (int type : {VIS_OBJ_LCASE, VIS_OBJ_RCASE}) {
                vsy_HashTable* table = nullptr;
                vis_ModelGetHashTable(back.model, type, &table);
                int key = 0;
                if (table)
                    vsy_HashTableMaxKey(table, &key);
                largest = std::max(largest, key);
            }
        }
        clearReports();
        // Only plate.bdf goes on to the appended state.
        if (std::string(name) != "plate.bdf")
            continue;
        // A temperature per node appended as a load set of its own, above the deck's sets.
        ASSERT_GT(largest, 1);
        const int numnp = vis_GridFun_Number(GridFun(deck.model), 1);
        // Node n gets 20 + 1.25 n; node 4, for example, gets 25.
        auto [state, rprop] = Temperatures(deck.model, numnp, [](int n) { return 20.0 + 1.25 * n; });
        ASSERT_EQ(nwtest::WriteStateThroughLibrary(rprop, state, path), 0);
        const std::string text = KitTestReadFile(path);
        // The deck still ends in ENDDATA, and since find returns the first match, no earlier
        // ENDDATA is left.
        EXPECT_EQ(text.substr(text.size() - 8), "ENDDATA\n");
        EXPECT_EQ(text.find("ENDDATA"), text.size() - 8);
        nwtest::Deck back(path);
        ASSERT_EQ(back.error, 0);
        vsy_HashTable* loads = nullptr;
        vis_ModelGetHashTable(back.model, VIS_OBJ_LCASE, &loads);
        void* found = nullptr;
        if (loads)
            vsy_HashTableLookup(loads, largest + 1, &found);
        auto* temps = static_cast<vis_LCase*>(found);
        ASSERT_NE(temps, nullptr);
        for (int n = 1; n <= numnp; ++n) {
            double v = 0.0;
            // Each node must come back with the value it was given, in that set.
            vis_LCaseConcdv(temps, n, 4, &v);
            EXPECT_DOUBLE_EQ(v, 20.0 + 1.25 * n) << "node " << n;
        }
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
        clearReports();
    }
}

} // namespace

} // namespace nastran_writer_test
