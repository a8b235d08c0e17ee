// The ANSYS input library: its interface slots and open sequence, the two passes with their
// keyword table and warnings, and the block commands (NBLOCK, EBLOCK in both forms, CMBLOCK,
// RLBLOCK, N, E and EN) as small input texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ansys/tests/input/AnsysInputFixture.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace ansys_input_library_test {

namespace {

using Strings = std::vector<std::string>;

// A field of width w, right-aligned.
std::string F(const std::string& text, int w = 8)
{
    // With w = 8, F(5) is seven blanks and then "5"; a text of w or more characters gets no blanks
    // and is not cut, so it takes more than w columns.
    return std::string(text.size() < static_cast<std::size_t>(w) ? w - text.size() : 0, ' ') + text;
}
std::string F(int v, int w = 8)
{
    return F(std::to_string(v), w);
}

// A node line of the format (3i8,6e16.9).
std::string NodeLine(int id, double x, double y, double z)
{
    // Only three reals are written, so the line is 24 + 48 = 72 columns and the last three fields
    // of (3i8,6e16.9) are absent; the reader reads fields past a line's end as zero.
    char text[80];
    vsy_StringFormat(text, sizeof text, "%16.9e%16.9e%16.9e", x, y, z);
    return F(id) + F(0) + F(0) + text + "\n";
}

// An NBLOCK of the nodes 1 .. n (ids first + k), at (k, 0, z), closed by the usual command.
std::string NodeBlock(int n, int first = 1, double z = 1.0)
{
    // The block takes n + 3 file lines: the header, the format line, n node lines and the closing
    // command. The tests count on this to find the line numbers of their warnings.
    std::string out = "NBLOCK,6,SOLID," + std::to_string(n) + "," + std::to_string(n) + "\n(3i8,6e16.9)\n";
    for (int k = 0; k < n; ++k)
        out += NodeLine(first + k, k, 0.0, z);
    return out + "N,R5.3,LOC,     -1,\n";
}

// A solid-form element line of (19i8): material, type, real, section, system, shape, count,
// id and the first eight nodes.
std::string SolidLine(int mat, int type, int real, int sec, int id, const std::vector<int>& nodes)
{
    // The first line holds eleven attribute fields and at most eight nodes, 19 fields in all, to
    // match (19i8). The ninth field is the node count, which tells the reader how many nodes
    // follow.
    std::string out = F(mat) + F(type) + F(real) + F(sec) + F(0) + F(0) + F(0) + F(0) +
                      F(static_cast<int>(nodes.size())) + F(0) + F(id);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // Breaks before node 8 and then every 19 nodes, so 20 nodes give a first line with nodes 0
        // to 7 and a second line with the other twelve.
        if (k == 8 || (k > 8 && (k - 8) % 19 == 0))
            out += "\n";
        out += F(nodes[k]);
    }
    return out + "\n";
}

std::string Brick(int id, int first = 1)
{
    std::vector<int> nodes;
    for (int k = 0; k < 8; ++k)
        nodes.push_back(first + k);
    // Four file lines: the header, the format line, one element line with material, type, real and
    // section 1, and the -1 line that ends the block.
    return "EBLOCK,19,SOLID,1,1\n(19i8)\n" + SolidLine(1, 1, 1, 1, id, nodes) + F(-1) + "\n";
}

class AnsysInputLibraryTest : public AnsysInputLibTest
{
protected:
    vis_Connect* connect()
    {
        vis_Connect* c = nullptr;
        // The model built by the open is handed out as the data function's object, and each helper
        // below asks for it again.
        vdm_DataFunGetObject(m_df, &c);
        return c;
    }
    std::vector<int> elemNodes(int index)
    {
        int n = 0;
        // The node list is first held in a buffer of 64 entries and then cut to the count that the
        // connection reports.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        return nodes;
    }
    int elemAssoc(int type, int index)
    {
        int v = 0;
        // Queries a single element, so the count passed is 1 and index is its 1-based position in
        // reading order.
        vis_ConnectElemAssoc(connect(), type, 1, &index, &v);
        return v;
    }
    int userId(bool element, int index)
    {
        int id = 0;
        // The index is the internal 1-based node or element number, and the translation returns
        // the id written in the file.
        vis_IdTranGetId(element ? m_fil->elemids : m_fil->nodeids, index, &id);
        return id;
    }
    std::string progress()
    {
        char text[VDM_ANSFIL_PROGRESS];
        vdm_DataFunGetString(m_df, 2, text);
        return text;
    }
    std::vector<int> component(bool nodes, int number)
    {
        void* value = nullptr;
        // A component number that was never stored leaves value null, and the result is then an
        // empty list.
        vsy_HashTableLookup(nodes ? m_fil->nodecomps : m_fil->elemcomps, number, &value);
        std::vector<int> out;
        if (!value)
            return out;
        auto* comp = static_cast<vis_IdTran*>(value);
        int n = 0;
        vis_IdTranCount(comp, 0, &n);
        // The component's entries are 1-based, so k runs from 1 up to the count.
        for (int k = 1; k <= n; ++k) {
            int id = 0;
            vis_IdTranGetId(comp, k, &id);
            out.push_back(id);
        }
        return out;
    }
};

TEST_F(AnsysInputLibraryTest, BlocksReadThroughBothPasses)
{
    // File lines: /PREP7 is 1, et is 2, the node block runs from 3 to 13, the brick from 14 to 17,
    // FOO is 18 and FINISH is 19.
    read("/PREP7\n"
         "et,1,185\n" +
         NodeBlock(8, 11) + Brick(101, 11) +
         "FOO,1\n"
         "FINISH\n");
    EXPECT_EQ(m_fil->numnodes, 8);
    EXPECT_EQ(m_fil->numelems, 1);
    // Node ids 11 to 18 become internal indices 1 to 8, and the element's node list holds those
    // indices, not the ids.
    EXPECT_EQ(userId(false, 1), 11);
    EXPECT_EQ(userId(true, 1), 101);
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(connect(), 1, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, 7); // hexahedron
    EXPECT_EQ(maxi, 2);
    EXPECT_EQ(elemAssoc(16, 1), 185);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 1), 101);
    double x[3] = {};
    int node = 3;
    // Index 3 is node id 13, the block's k = 2 node, placed at (2, 0, 1).
    vis_ConnectCoordsdv(connect(), 1, &node, x);
    EXPECT_DOUBLE_EQ(x[0], 2.0);
    EXPECT_DOUBLE_EQ(x[2], 1.0);
    // Unhandled keywords of the second pass, with their lines; the block data are passed over.
    EXPECT_EQ(warnings(), (Strings{"-5@1", "-5@18", "-5@19"}));
    EXPECT_EQ(progress(), "pass 2 line number 19 keyword FINISH");
    int status = 0;
    vdm_DataFunGetInteger(m_df, 1, &status);
    EXPECT_EQ(status, VDM_ANSFIL_OPENED);
    // The first two integer parameters match the node and element counts just read, 8 and 1.
    const std::vector<int> params = values<int>("PARAMETER.INT.T");
    ASSERT_GE(params.size(), 14u);
    EXPECT_EQ(params[0], 8);
    EXPECT_EQ(params[1], 1);
    EXPECT_EQ(params[2], 3);
    EXPECT_EQ(params[3], 6);
    EXPECT_EQ(params[9], 1);
    EXPECT_EQ(params[13], VDM_ANSFIL_TYPE);
}

TEST_F(AnsysInputLibraryTest, NodeBlockEnds)
{
    const std::string head = "ET,1,185\nNBLOCK,6,SOLID\n(3i8,6e16.9)\n" + NodeLine(1, 0, 0, 0) + NodeLine(2, 1, 0, 0) +
                             NodeLine(3, 1, 1, 0) + NodeLine(4, 0, 1, 0) + NodeLine(5, 0, 0, 1) + NodeLine(6, 1, 0, 1) +
                             NodeLine(7, 1, 1, 1) + NodeLine(8, 0, 1, 1);
    // Three ends are accepted: the closing command, -1 followed by a comment, and a single field
    // of 0.
    for (const std::string& end : Strings{"N,R5.0,LOC,     -1,\n", "-1 ! end of nblock command\n", F(0) + "\n"}) {
        read(head + end + Brick(1));
        EXPECT_EQ(m_fil->numnodes, 8) << end;
        close();
    }
    // Any other line is a bad end: the error, the file's line and the card image.
    const std::string path = m_dir + "/input.cdb";
    // A closing command that holds 0 instead of -1 fails the open with status 1, and no nodes are
    // kept.
    EXPECT_EQ(open(head + "N,R5.0,LOC,      0,\n" + Brick(1)), 1);
    EXPECT_EQ(takeReports(), "vdm_ANSFilOpen|1|keyword= NBLOCK, parameter= 0\n-|0|filename:" + path +
                                 ", line:12\n-|0|card image:N,R5.0,LOC,      0,\n");
    EXPECT_EQ(m_fil->numnodes, 0);
    close();
    EXPECT_EQ(open(head + Brick(1)), 1);
    EXPECT_EQ(takeReports(), "vdm_ANSFilOpen|1|keyword= NBLOCK, parameter= EBLOCK\n-|0|filename:" + path +
                                 ", line:12\n-|0|card image:EBLOCK,19,SOLID,1,1\n");
}

TEST_F(AnsysInputLibraryTest, NodeCommandsAndRotatedNodes)
{
    read("ET,1,185\n"
         "N, 5 , 1.0D0 ,2.5E-1 , 3\n"
         "N,R5.3,LOC,6,,,4,5,6\n"
         "N,R5.0,LOC,7,1,2,3\n"
         "N,8,0,0,0,90,0,0\n"
         "N,0,9,9,9\n"
         "N,R5.3,ANG,5,,,0,0,30\n"
         "*SET,X,2\n"
         "N,X,0,0,0\n"
         "*set,Y,3.5\n"
         "N,Y,Y,0,0\n"
         "N,9\n"
         "EN,1,5,6,7,8,2,3,9,9\n");
    // N,0 makes no node, and the ANG command moves node 5 without adding one. That leaves seven
    // nodes, indexed in the order their commands first appear.
    EXPECT_EQ(m_fil->numnodes, 7);
    const std::vector<int> ids = {5, 6, 7, 8, 2, 3, 9};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(userId(false, k + 1), ids[static_cast<std::size_t>(k)]);
    double x[3];
    // Each row gives an internal index and the expected x, y and z. Index 6 is the node made by
    // N,Y,Y: the parameter Y = 3.5 gives the id 3 and the x value 3.5.
    for (const auto& row : std::vector<std::vector<double>>{{1, 1.0, 0.25, 3.0}, {2, 4, 5, 6}, {3, 1, 2, 3}, {6, 3.5, 0, 0}}) {
        const int node = static_cast<int>(row[0]);
        vis_ConnectCoordsdv(connect(), 1, &node, x);
        EXPECT_DOUBLE_EQ(x[0], row[1]) << node;
        EXPECT_DOUBLE_EQ(x[1], row[2]) << node;
        EXPECT_DOUBLE_EQ(x[2], row[3]) << node;
    }
    // Nodes 8 and 5 turn by their angles: one system each, numbered after the pass.
    int system[2] = {};
    // Index 4 is node 8, which is given its angles in its own N line, and index 1 is node 5,
    // turned by the ANG command.
    const int rotated[2] = {4, 1};
    vis_ConnectNodeAssoc(connect(), 4, 2, rotated, system);
    EXPECT_NE(system[0], 0);
    EXPECT_NE(system[1], 0);
    EXPECT_NE(system[0], system[1]);
}

TEST_F(AnsysInputLibraryTest, ShortElementBlockLinesContinueTheirElement)
{
    // (15i8): id, type, real, material, system, nodes; an id 0 adds its nodes to the element
    // before it.
    read("ET,2,185\n" + NodeBlock(12) +
         "EBLOCK,10,,2\n(15i8)\n" + F(7) + F(2) + F(1) + F(3) + F(0) + F(1) + F(2) + F(3) + F(4) + "\n" + F(0) + F(2) +
         F(1) + F(3) + F(0) + F(5) + F(6) + F(7) + F(8) + "\n" + F(9) + F(2) + F(1) + F(4) + F(0) + F(5) + F(6) + F(7) +
         F(8) + F(9) + F(10) + F(11) + F(12) + "\n" + F(-1) + "\n");
    // Three data lines make two elements. The second line has id 0, so its nodes 5 to 8 are added
    // to element 7, and element 9 takes its eight nodes on a single line.
    ASSERT_EQ(m_fil->numelems, 2);
    EXPECT_EQ(userId(true, 1), 7);
    EXPECT_EQ(userId(true, 2), 9);
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(elemNodes(2), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    // Association 1 gives 3 and 4, the values in each line's fourth field; association 8 gives 2,
    // the value in element 9's second field.
    EXPECT_EQ(elemAssoc(1, 1), 3);
    EXPECT_EQ(elemAssoc(1, 2), 4);
    EXPECT_EQ(elemAssoc(8, 2), 2);
}

TEST_F(AnsysInputLibraryTest, SecondPassSkipsEachElementBlockAndReadsTheCommandsBetween)
{
    std::vector<int> second;
    for (int k = 9; k <= 16; ++k)
        second.push_back(k);
    // File lines: ET 1, the node block 2 to 20, the first element block 21 to 24, FOO 25, BAR 26,
    // the second block 27 to 30 (its eight nodes fit on one line) and BAZ 31.
    read("ET,1,185\n" + NodeBlock(16) + Brick(1) + "FOO\nBAR\n" + "EBLOCK,19,SOLID,1,1\n(19i8)\n" +
         SolidLine(2, 1, 1, 1, 2, second) + F(-1) + "\nBAZ\n");
    EXPECT_EQ(m_fil->numelems, 2);
    EXPECT_EQ(warnings(), (Strings{"-5@25", "-5@26", "-5@31"}));
    // The second element's attributes and its own property combination.
    EXPECT_EQ(elemAssoc(1, 2), 2);
    // The two elements differ in material, 1 and 2, so association 2 gives each of them a
    // different value.
    EXPECT_NE(elemAssoc(2, 1), elemAssoc(2, 2));
}

TEST_F(AnsysInputLibraryTest, ComponentBlocks)
{
    read("ET,1,185\n" + NodeBlock(12) + Brick(1) + Brick(2, 5) +
         "CMBLOCK,NSET,NODE,       3  ! users node component definition\n(8i10)\n" + F(5, 10) + F(-8, 10) +
         F(12, 10) + "\n"
         "CMBLOCK,eset,ELEM,       2\n(8i10)\n" + F(2, 10) + F(99, 10) + "\n"
         "CMBLOCK,EMPTY,ELEM,       0\n"
         "CMBLOCK,nset,NODE,       2\n(8i10)\n" + F(-3, 10) + F(1, 10) + "\n");
    // A range flags every id from the one before it; a component read again is emptied.
    EXPECT_EQ(m_fil->numnodecomps, 1);
    // NSET first holds 5 to 8 and 12. Then nset, the same name in another case, replaces it: its
    // leading -3 has no id before it and flags nothing, leaving only 1.
    EXPECT_EQ(component(true, 1), (std::vector<int>{1}));
    EXPECT_EQ(m_fil->numelemcomps, 2);
    // eset keeps 2 and drops 99, which is no element. EMPTY, with a count of 0, becomes component
    // 2 with no entries.
    EXPECT_EQ(component(false, 1), (std::vector<int>{2}));
    EXPECT_TRUE(component(false, 2).empty());
    // In the second pass every command and data line of a component block is unhandled.
    const Strings w = warnings();
    // Ten warnings, one for each file line from 25 to 34.
    ASSERT_EQ(w.size(), 10u);
    EXPECT_EQ(w[0], "-5@25");
    EXPECT_EQ(w[2], "-5@27");
    EXPECT_EQ(w[6], "-5@31");
    EXPECT_EQ(w[9], "-5@34");
}

TEST_F(AnsysInputLibraryTest, ComponentRangesFlagEachId)
{
    // In WIDE, the leading -4 flags nothing, and the range from 13 to -2000000000 stops at 14, the
    // highest node present.
    read("ET,1,185\n" + NodeBlock(14) + Brick(1) +
         "CMBLOCK,NSET,NODE,       3\n(8i10)\n" + F(5, 10) + F(-8, 10) + F(12, 10) + "\n"
         "CMBLOCK,WIDE,NODE,       3\n(8i10)\n" + F(-4, 10) + F(13, 10) + F(-2000000000, 10) + "\n");
    EXPECT_EQ(component(true, 1), (std::vector<int>{5, 6, 7, 8, 12}));
    EXPECT_EQ(component(true, 2), (std::vector<int>{13, 14}));
}

TEST_F(AnsysInputLibraryTest, RealConstantBlock)
{
    std::string values1, values2;
    char text[40];
    // Values are printed with %16.9g from k * 0.5. The first six fill the first data line after
    // the id and the count, and the last three fill the second line.
    for (int k = 1; k <= 6; ++k) {
        vsy_StringFormat(text, sizeof text, "%16.9g", k * 0.5);
        values1 += text;
    }
    for (int k = 7; k <= 9; ++k) {
        vsy_StringFormat(text, sizeof text, "%16.9g", k * 0.5);
        values2 += text;
    }
    read("ET,1,185\n" + NodeBlock(8) + "RLBLOCK,       2,       3,      12,       7\n(2i8,6g16.9)\n(7g16.9)\n" +
         F(3) + F(9) + values1 + "\n" + values2 + "\n" + F(4) + F(1) + "      2.5\n" + Brick(1) + "QQ\n");
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->reals, 3, &value);
    ASSERT_NE(value, nullptr);
    const auto* set = static_cast<vdm_ANSFilReal*>(value);
    // values is 1-based, so values[1] to values[9] hold 0.5 to 4.5.
    ASSERT_EQ(set->count, 9);
    for (int k = 1; k <= 9; ++k)
        EXPECT_DOUBLE_EQ(set->values[k], k * 0.5);
    vsy_HashTableLookup(m_fil->reals, 4, &value);
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<vdm_ANSFilReal*>(value)->values[1], 2.5);
    // Only QQ warns; unlike CMBLOCK, the lines of RLBLOCK raise no second-pass warning.
    EXPECT_EQ(warnings(), (Strings{"-5@23"}));
}

TEST_F(AnsysInputLibraryTest, MissingFormatLineIsAWarning)
{
    read("ET,1,185\n" + NodeBlock(8) + "RLBLOCK,1,1,1,1\nCMBLOCK,X,NODE,1\nN,99,1,1,1\n" + Brick(1));
    EXPECT_EQ(m_fil->numnodes, 9); // the line after CMBLOCK is read as a command
    EXPECT_EQ(warnings(), (Strings{"-6@13", "-6@14", "-5@14"}));
}

TEST_F(AnsysInputLibraryTest, KeywordSpellings)
{
    // The type lines are 1 to 4, the node block 5 to 15, *DOWHILE 16 and *do 19. The N lines
    // inside both loops make no node.
    read("et,1,185\nKEYOPTION,1,3,2\nkeyopt,1,12,7\nkeyopt,1,13,7\n" + NodeBlock(8) +
         "*DOWHILE,X\nN,99,1,1,1\n*ENDDO\n*do,i,1,2\nN,98\n*enddo\ntype,1\n" + Brick(1));
    EXPECT_EQ(m_fil->numnodes, 8); // loops are never run
    // The type's array is indexed by option number: KEYOPTION,1,3,2 sets [3] and keyopt,1,12,7
    // sets [12].
    const int* type = vdm_ANSFil_Type(m_fil, 1);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type[0], 184);
    EXPECT_EQ(type[3], 2);
    EXPECT_EQ(type[12], 7);
    // Only the two loop heads warn; the loop bodies and the loop ends raise nothing.
    EXPECT_EQ(warnings(), (Strings{"-5@16", "-5@19"}));
}

TEST_F(AnsysInputLibraryTest, ElementsByCommand)
{
    // E numbers its elements on; EMORE gives further nodes; a record that is not EMORE is
    // read again as a command.
    read("ET,3,186\nTYPE,3\nMAT,4\n" + NodeBlock(20) +
         "EN,50,1,2,3,4,5,6,7,8\nEMORE,9,10,11,12,13,14,15,16\nEMORE,17,18,19,20\n"
         "E,1,2,3,4,5,6,7,8\nN,21,5,5,5\n"
         "EN,R5.0,ATTR,8,5,3,2,60,0\nEN,R5.0,,1,2,3,4,5,6,7,8\n");
    // EN 50 with two EMORE lines gets 8 + 8 + 4 = 20 nodes, and E adds the second element. N,21
    // comes after E and is read as a command. The EN with ATTR sets the material 5 and the id 60
    // for the EN after it.
    ASSERT_EQ(m_fil->numelems, 3);
    EXPECT_EQ(m_fil->numnodes, 21);
    EXPECT_EQ(userId(true, 1), 50);
    EXPECT_EQ(elemNodes(1).size(), 20u);
    EXPECT_EQ(userId(true, 2), 2);
    EXPECT_EQ(elemNodes(2).size(), 8u); // the midside nodes absent: linear
    EXPECT_EQ(userId(true, 3), 60);
    EXPECT_EQ(elemAssoc(1, 3), 5);
    // Element 1 takes material 4 from the MAT,4 command read before it.
    EXPECT_EQ(elemAssoc(1, 1), 4);
}

TEST_F(AnsysInputLibraryTest, ElementTypes)
{
    // An undefined type of a known node count gets its default type; a command element of an
    // undefined type is an error.
    read(NodeBlock(8) + "EBLOCK,19,SOLID,1,1\n(19i8)\n" + SolidLine(1, 7, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}) +
         F(-1) + "\n");
    // Type 7 is never defined by ET; as an eight-node element in EBLOCK it is given 45.
    EXPECT_EQ(elemAssoc(16, 1), 45);
    close();
    // TYPE,4 names a type that no ET defines, so the E command fails the open with an operation
    // error.
    EXPECT_EQ(open(NodeBlock(8) + "TYPE,4\nE,1,2,3,4\n"), SYS_ERROR_OPERATION);
    EXPECT_NE(takeReports().find("vdm_ANSFilOpen|8|keyword= E, parameter= 4\n"), std::string::npos);
    close();
    EXPECT_EQ(open(NodeBlock(8) + "ET,1,NOSUCH\n"), SYS_ERROR_VALUE);
    EXPECT_NE(takeReports().find("vdm_ANSFilOpen|1|Improper value, keyword= ET, value= NOSUCH\n"), std::string::npos);
    close();
    // EBLOCK with the single field 12 is refused as an improper value.
    EXPECT_EQ(open(NodeBlock(8) + "EBLOCK,12\n"), SYS_ERROR_VALUE);
    EXPECT_NE(takeReports().find("Improper value, keyword= EBLOCK, value= 12"), std::string::npos);
}

TEST_F(AnsysInputLibraryTest, NoNodesOrElements)
{
    // Nodes alone fail the open: no entities and no datasets are kept, and the status stays at
    // reading.
    EXPECT_EQ(open("ET,1,185\n" + NodeBlock(8)), SYS_ERROR_OPERATION);
    EXPECT_NE(takeReports().find("vdm_ANSFil_ReadInput|8|No nodes or elements defined\n"), std::string::npos);
    int n = -1;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(numDatasets(), 0);
    int status = 0;
    vdm_DataFunGetInteger(m_df, 1, &status);
    EXPECT_EQ(status, VDM_ANSFIL_READING);
    // The library stays open until closed.
    vdm_DataFunOpen(m_df, 0, (m_dir + "/input.cdb").c_str(), VDM_ANSFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_ANSFilOpen|8|Library already open\n");
}

TEST_F(AnsysInputLibraryTest, SlotsAndTheirFailures)
{
    // Each slot called before an open, or given an unknown selector, fails and reports its
    // function and the value it was given.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_ANSFilClose|8|Library not open\n");
    vdm_DataFunAppend(m_df, "x.rst", 16);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_ANSFilAppend|8|Library not open\n");
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    EXPECT_EQ(takeReports(), "vdm_ANSFilSetMode|2|mode= 3\n");
    int v = 0;
    vdm_DataFunGetInteger(m_df, 7, &v);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    EXPECT_EQ(takeReports(), "vdm_ANSFilGetInteger|2|type= 7\n");
    vdm_DataFunGetNumEntities(m_df, 2, &v);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    EXPECT_EQ(takeReports(), "vdm_ANSFilGetNumEntities|2|entitytype= 2\n");
    char text[VDM_ANSFIL_PROGRESS];
    vdm_DataFunGetString(m_df, 1, text);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    EXPECT_EQ(takeReports(), "vdm_ANSFilGetString|2|type= 1\n");
    // Domain 1 is refused; only domain 0 can be opened.
    vdm_DataFunOpen(m_df, 1, "x.cdb", VDM_ANSFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_ANSFilOpen|8|Multiple domains not supported\n");
    vdm_DataFunOpen(m_df, 0, (m_dir + "/none.cdb").c_str(), VDM_ANSFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vdm_ANSFilOpen|6|filename= " + m_dir + "/none.cdb\n");

    // A deferred open reads nothing and names the file for the model writer; without a
    // model the writer fails and its code becomes the library's.
    vdm_ANSFil* fil = vdm_ANSFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ANSFilDataFun(fil, df);
    // Status 2 set before the open defers it: only the file name and the type are stored, so
    // out.cdb need not exist.
    vdm_DataFunSetStatus(df, 2);
    vdm_DataFunOpen(df, 0, (m_dir + "/out.cdb").c_str(), VDM_ANSFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    EXPECT_EQ(fil->opentype, VDM_ANSFIL_TYPE);
    EXPECT_EQ(std::string(fil->filename), m_dir + "/out.cdb");
    // A null model makes the writer fail, and its null-object error becomes the library's error.
    vdm_DataFunWriteModel(df, nullptr);
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_ANSFwtWriteModel|5|GridFun\nvdm_ANSFilWriteModel|5|\n");
    // After the deferred open, setting status 1 is refused.
    vdm_DataFunSetStatus(df, 1);
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_ANSFilSetStatus|8|status= 1\n");
    vdm_DataFunEnd(df);
    vdm_ANSFilEnd(fil);
}

TEST_F(AnsysInputLibraryTest, RejectedRecordEndsTheReading)
{
    // (60i8) asks for more fields than fixed reading holds, so the format line is rejected and the
    // open ends with a format error whose report ends in that card image.
    EXPECT_EQ(open("ET,1,185\n" + NodeBlock(8) + "EBLOCK,19,SOLID\n(60i8)\n" + Brick(1)), SYS_ERROR_FORMAT);
    const std::string reports = takeReports();
    EXPECT_EQ(reports.substr(0, reports.find('\n')), "vdm_ANSFil_ReadInput|12|");
    EXPECT_NE(reports.find("card image:(60i8)"), std::string::npos);
    close();
    // A field of 300 characters is past what the reader takes, so this open ends with a format
    // error as well.
    EXPECT_EQ(open("ET,1,185\nA," + std::string(300, 'x') + "\n"), SYS_ERROR_FORMAT);
}

} // namespace

} // namespace ansys_input_library_test
