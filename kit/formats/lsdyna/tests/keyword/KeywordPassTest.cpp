// The reading passes of keyword decks: included files with their offsets and
// transformations, *END, keywords a pass does not read, and the failures that stop a read
// with their reports.
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/model/objects/vis_EProp.h"

namespace keyword_pass_test {

namespace {

using KeywordPasses = KeywordLibTest;

// An *INCLUDE_TRANSFORM's offsets and transformation apply to its file; *END in that file
// clears them again.
TEST_F(KeywordPasses, IncludeTransformOffsetsAndMovesWhatItIncludes)
{
    write("parts/plate.k", "*KEYWORD\n*NODE\n" + NodeCard(1, 2, 0, 0) + NodeCard(2, 3, 0, 0) + NodeCard(3, 3, 1, 0) +
                               NodeCard(4, 2, 1, 0) + "*ELEMENT_SHELL\n" + IntCard({1, 1, 1, 2, 3, 4}) +
                               "*PART\nplate\n" + IntCard({1, 1, 1}, 10) + "*SECTION_SHELL\n" + IntCard({1}, 10) +
                               RealCard({0.5}) + "*END\n");
    // Rotate 90 degrees about z through (1, 0, 0), then move up by 5 (words left-aligned).
    read("*KEYWORD\n*DEFINE_TRANSFORMATION\n" + IntCard({7}, 10) +
         "ROTATE           0.0       0.0       1.0       1.0       0.0       0.0      90.0\n"
         "TRANSL           0.0       0.0       5.0\n"
         "*INCLUDE_TRANSFORM\nparts/plate.k\n" +
         IntCard({1000, 100, 10, 20, 0, 0, 0}, 10) + IntCard({50}, 10) + RealCard({1, 1, 1, 1}) + IntCard({7}, 10) +
         "*NODE\n" + NodeCard(1, 2, 0, 0) + "*ELEMENT_BEAM\n" + IntCard({1, 1, 1, 1001}) + "*END\n");
    EXPECT_EQ(numNodes(), 5);
    EXPECT_EQ(numElems(), 2);
    ExpectPoint(node(1001), 1, 1, 5, "included node 1");
    ExpectPoint(node(1003), 0, 2, 5, "included node 3");
    ExpectPoint(node(1), 2, 0, 0, "a node of the main deck after the *END");
    const int shell = elemIndex(101);
    ASSERT_GT(shell, 0);
    EXPECT_EQ(elementAt(shell), Ints({1001, 1002, 1003, 1004}));
    EXPECT_EQ(assocAt(shell, VIS_ASSOC_PROPERTY), 11);
    EXPECT_EQ(assocAt(shell, VIS_ASSOC_PART), 1);
    // The part (key 11) names section 51 and material 21; both come from the same file.
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->parts, 11, &found);
    ASSERT_NE(found, nullptr);
    char name[81];
    vis_EPropGetName(static_cast<vis_EProp*>(found), name);
    EXPECT_STREQ(name, "51 21");
    int propclass = 0;
    vis_EPropGetClass(static_cast<vis_EProp*>(found), &propclass);
    EXPECT_EQ(propclass, 2);
    EXPECT_EQ(assocAt(shell, VIS_ASSOC_MATERIAL), 21);
    EXPECT_EQ(elementAt(elemIndex(1)), Ints({1, 1001}));
}

// Offsets that an included file without *END leaves in force apply to the rest of the
// including file, but not into the next pass: a section at the top of the deck keeps its
// identifier.
TEST_F(KeywordPasses, OffsetsWithoutEndStayInForceToTheEndOfThePass)
{
    write("mesh.k", "*NODE\n" + NodeRange(1, 4) + "*ELEMENT_SHELL\n" + IntCard({1, 1, 1, 2, 3, 4}));
    read("*KEYWORD\n*SECTION_SHELL\n" + IntCard({1}, 10) + RealCard({0.25}) + "*PART\ntop\n" + IntCard({1, 1, 1}, 10) +
         "*NODE\n" + NodeCard(2, 8, 8, 8) + "*INCLUDE_TRANSFORM\nmesh.k\n" + IntCard({100, 100, 0, 0, 0, 0, 0}, 10) +
         IntCard({50}, 10) + RealCard({1, 1, 1, 1}) + IntCard({0}, 10) + "*NODE\n" + NodeCard(1, 9, 9, 9));
    EXPECT_EQ(numNodes(), 5);
    ExpectPoint(node(101), 9, 9, 9, "the main deck's node after the include");
    ExpectPoint(node(2), 8, 8, 8, "a node before the include");
    EXPECT_EQ(elementAt(elemIndex(101)), Ints({101, 102, 103, 104}));
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->parts, 1, &found);
    ASSERT_NE(found, nullptr) << "the part found its section 1";
    EXPECT_EQ(assocAt(elemIndex(101), VIS_ASSOC_MATERIAL), 1);
}

TEST_F(KeywordPasses, IncludesThatDoNotOpen)
{
    // A name that opens nothing is a warning that says which file, why and where it was named,
    // and an entry; a keyword line in its place is taken as the name, and the keyword is read
    // all the same. A folder, a device and a name too long for any path are warned of alike.
    ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/null", (m_dir + "/device.k").c_str()), 0);
    const std::string deck = write("deck.k", "*KEYWORD\n*INCLUDE\nnothere.k\n*INCLUDE\n*NODE\n" + NodeRange(1, 2) +
                                                 "*ELEMENT_BEAM\n" + IntCard({1, 1, 1, 2}) + "*INCLUDE_PATH\nsub\n" +
                                                 "*INCLUDE\ndevice.k\n*INCLUDE\n" + std::string(300, 'n') + "\n");
    ASSERT_EQ(openPath(deck), 0) << reportText();
    const std::string in = ", its cards are left out, filename= " + m_dir + "/";
    EXPECT_EQ(takeReports(), "vdm_D3DFil_ReadInput|0|Include file not read (no such file or directory)" + in +
                                 "nothere.k, in " + deck + " line 3\n"
                                 "vdm_D3DFil_ReadInput|0|Include file not read (no such file or directory)" + in +
                                 "*NODE, in " + deck + " line 4\n"
                                 "vdm_D3DFil_ReadInput|0|Include file not read (is a directory)" + in + "sub, in " +
                                 deck + " line 11\n"
                                 "vdm_D3DFil_ReadInput|0|Include file not read (not a regular file)" + in +
                                 "device.k, in " + deck + " line 13\n"
                                 "vdm_D3DFil_ReadInput|0|Include file not read (its name is too long), its cards are "
                                 "left out, filename= " + std::string(255, 'n') + ", in " + deck + " line 15\n");
    EXPECT_EQ(numNodes(), 2);
    EXPECT_EQ(unhandled(), Ints({3, 4, 11, 13, 15}));
}

TEST_F(KeywordPasses, ADeckThatIncludesItselfIsRefused)
{
    const std::string deck = write("self.k", "*KEYWORD\n*NODE\n" + NodeRange(1, 2) + "*INCLUDE\nself.k\n");
    EXPECT_EQ(openPath(deck), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(),
              "vdm_D3DFil_ReadInput|12|Include file already being read or nested too deeply, filename= self.k\n"
              "-|0|filename:" + deck + ", line:6\n-|0|card image:self.k\n");
    close();
}

TEST_F(KeywordPasses, KeywordsAfterEndAreRead)
{
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 2) + "*END\n*ELEMENT_BEAM\n" + IntCard({1, 1, 1, 2}) + "*END\n");
    EXPECT_EQ(numElems(), 1);
}

// Keywords a handler reads under a prefix in the first pass but the third does not know are
// recorded there, with the keywords of no handler; a shell card that fails to read ends its
// keyword with an entry.
TEST_F(KeywordPasses, UnhandledKeywordsAndCards)
{
    read("*KEYWORD\n"                                                        // 1
         "*NODE\n" + NodeRange(1, 4) +                                        // 2-6
         "*ELEMENT_SHELL_THICKNESS\n" + IntCard({1, 1, 1, 2, 3, 4}) +        // 7, 8
         "     0.1     0.1     0.1     0.1\n" +                              // 9
         "*ELEMENT_TSHELL_BETA\n" + IntCard({2, 1, 1, 2, 3, 4, 1, 2, 3, 4}) + // 10, 11
         "*DEFINE_TRANSFORMATION\n" + IntCard({1}, 10) +                     // 12, 13
         "*CONTROL_TERMINATION\n1.0\n" +                                     // 14, 15
         "*ELEMENT_SHELL\n" + IntCard({3, 1, 1, 2, 3, 4}) +                  // 16, 17
         "      ab\n" + IntCard({4, 1, 1, 2, 3, 4}) + "*END\n");             // 18-20
    EXPECT_EQ(numElems(), 2);
    EXPECT_GT(elemIndex(1), 0);
    EXPECT_EQ(elemIndex(2), 0);
    EXPECT_GT(elemIndex(3), 0);
    EXPECT_EQ(unhandled(), Ints({18, 10, 12, 14}));
}

// The option cards after an element card (thickness, offset, degrees of freedom, beam offsets)
// are passed over, never read as further elements; a composite shell's layer cards run to the
// next keyword.
TEST_F(KeywordPasses, ElementOptionCardsArePassedOver)
{
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 6) +
         "*ELEMENT_SHELL_THICKNESS_OFFSET\n" + IntCard({1, 1, 1, 2, 3, 4}) + "     0.1     0.1     0.1     0.1\n" +
         "     2.5\n" + IntCard({2, 1, 3, 4, 5, 6}) + "     0.1     0.1     0.1     0.1\n     2.5\n" +
         "*ELEMENT_SHELL_DOF\n" + IntCard({3, 1, 1, 2, 5, 6}) + IntCard({0, 0, 0, 0}) +
         "*ELEMENT_BEAM_OFFSET\n" + IntCard({4, 1, 1, 2}) + "     1.0     0.0     0.0     1.0     0.0     0.0\n" +
         IntCard({5, 1, 2, 3}) + "     1.0     0.0     0.0     1.0     0.0     0.0\n" +
         "*ELEMENT_SHELL_COMPOSITE\n" + IntCard({6, 1, 3, 4, 5, 5}) + "         7    0.5000   116.722\n" +
         "         7    0.5000    26.722\n*END\n");
    EXPECT_EQ(numElems(), 6);
    for (int id = 1; id <= 6; ++id)
        EXPECT_GT(elemIndex(id), 0) << id;
    EXPECT_TRUE(unhandled().empty());
}

TEST_F(KeywordPasses, FailuresStopTheReadWithTheirReports)
{
    struct Case
    {
        const char* what;
        std::string deck;
        int code;
        std::string reports;
        const char* progress;
    };
    const std::string nodes = "*NODE\n" + NodeRange(1, 2);
    const std::vector<Case> cases = {
        {"a data line where a keyword is expected", "$ made by hand\n1, 2, 3\n", SYS_ERROR_FORMAT,
         "vdm_D3DFil_ReadInput|12|Data line where a keyword line is expected\n-|0|filename:@, line:2\n-|0|card "
         "image:1, 2, 3\n",
         ""},
        {"nodes but no elements", "*KEYWORD\n" + nodes, SYS_ERROR_OPERATION,
         "vdm_D3DFil_ReadInput|8|No nodes or elements defined\n", "pass 1 line number 2 keyword NODE"},
        {"a node id of 0", "*KEYWORD\n*NODE\n" + NodeCard(0, 1, 1, 1), SYS_ERROR_VALUE,
         "vdm_D3DFilOpen|1|Improper value, keyword= NODE, value= 0\n-|0|filename:@, line:3\n-|0|card image:" +
             NodeCard(0, 1, 1, 1).substr(0, 72) + "\n",
         "pass 1 line number 2 keyword NODE"},
        {"a line of blanks among nodes", "*KEYWORD\n*NODE\n" + NodeCard(1, 1, 1, 1) + "        \n", SYS_ERROR_VALUE,
         "vdm_D3DFilOpen|1|Improper value, keyword= NODE, value= 0\n-|0|filename:@, line:4\n-|0|card image:        \n",
         "pass 1 line number 2 keyword NODE"},
        {"an element on an undefined node", "*KEYWORD\n" + nodes + "*ELEMENT_SHELL\n" + IntCard({7, 1, 1, 2, 3, 9}),
         SYS_ERROR_OPERATION, "vdm_D3DFil_ReadInput|8|Undefined element connection, element= 7, index= 1, node= 3\n",
         "pass 2 line number 5 keyword ELEMENT_SHELL"},
        {"a part without its section", "*KEYWORD\n" + nodes + "*PART\nheading\n" + IntCard({1, 0, 1}, 10),
         SYS_ERROR_VALUE, "vdm_D3DFilOpen|1|Improper value, keyword= PART, value= 0\n-|0|filename:@, line:7\n-|0|card image:" +
             IntCard({1, 0, 1}, 10).substr(0, 30) + "\n",
         "pass 1 line number 5 keyword PART"},
        {"an offset that leaves the int range", "*KEYWORD\n*INCLUDE_TRANSFORM\nnone.k\n" +
             IntCard({2147483647}, 10) + "\n\n\n" + nodes, SYS_ERROR_VALUE,
         "vdm_D3DFil_ReadInput|0|Include file not read (no such file or directory), its cards are left out, "
         "filename= " + m_dir + "/none.k, in @ line 3\n"
         "vdm_D3DFilOpen|1|Improper value, keyword= NODE, value= 1\n-|0|filename:@, line:9\n-|0|card image:" +
             NodeCard(1, 1, 0, 0).substr(0, 72) + "\n",
         "pass 1 line number 8 keyword NODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("failing.k", c.deck);
        EXPECT_EQ(openPath(path), c.code);
        std::string expected = c.reports;
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
            expected.replace(at, 1, path);
        EXPECT_EQ(takeReports(), expected);
        // The library stays open with no model and no datasets.
        int n = -1, progress = -1;
        vdm_DataFunGetNumEntities(m_df, 1, &n);
        EXPECT_EQ(n, 0);
        vdm_DataFunGetNumEntities(m_df, 4, &n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(numDatasets(), 0);
        vdm_DataFunGetInteger(m_df, 1, &progress);
        EXPECT_EQ(progress, VDM_D3DFIL_READING);
        char text[VDM_D3DFIL_PROGRESS];
        vdm_DataFunGetString(m_df, 2, text);
        EXPECT_STREQ(text, c.progress);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
}

} // namespace

} // namespace keyword_pass_test
