// The PERMAS statement reader: tokens, keywords, continuations and comments, long lines,
// includes (their ends, cycles and depth), positions for re-reading, and gzip files.
#include <string>

#include "kit/formats/permas/tests/PermasFixture.h"

namespace permas_reader_test {

namespace {

using PermasReader = PermasReaderTest;

TEST_F(PermasReader, TokensKeepQuotedTextAndUpperCaseTheRest)
{
    ASSERT_EQ(open("$coor nset = 'top Nodes'\n"
                   "$ENTER COMPONENT NAME = C1\n"
                   "$end  component\n"
                   "$element 'type' = \"tet4\" `a,b` x''y ''\n"
                   "1, 2.5 ! comment\n"
                   "  $ \n"
                   "$ENTER\n"
                   "$exit component\n"),
              0);
    EXPECT_EQ(statement(), "COOR|NSET = top Nodes");
    EXPECT_EQ(statement(), "ENTERCOMPONENT|NAME = C1");
    EXPECT_EQ(statement(), "ENDCOMPONENT|");
    // A quoted parameter before "=" is upper-cased; values and other quoted text keep their case.
    EXPECT_EQ(statement(), "ELEMENT|TYPE = tet4 a,b XY");
    EXPECT_EQ(data(), "1|,|2.5");
    // A '$' line without a keyword and an ENTER without its second word are no statements.
    EXPECT_EQ(statement(), "EXITCOMPONENT|");
    EXPECT_EQ(statement(), "");
    EXPECT_EQ(statement(), "") << "the end stays the end";
}

TEST_F(PermasReader, ContinuationsJoinLinesUnlessACommentComesBetween)
{
    ASSERT_EQ(open("$ELEMENT TYPE = HEXE8\n"
                   "  & ESET = E1 ! more\n"
                   "1 1 2 3 4\n"
                   "  & 5 6 7 8\n"
                   "\n"
                   "! a comment line\n"
                   "2 1 2\n"
                   "! breaks the chain\n"
                   "& 3\n"
                   "$NSET\n"
                   "! comment\n"
                   "& NAME = X\n"
                   "$END\n"
                   "$FIN\n"),
              0);
    EXPECT_EQ(statement(), "ELEMENT|TYPE = HEXE8 ESET = E1");
    EXPECT_EQ(data(), "1|1|2|3|4|5|6|7|8");
    EXPECT_EQ(data(), "2|1|2");
    EXPECT_EQ(data(), "&|3") << "a '&' line after a comment is a data line of its own";
    EXPECT_EQ(data(), "");
    EXPECT_EQ(statement(), "NSET|");
    EXPECT_EQ(statement(), "FIN|") << "the '&' line of a skipped statement and an END without its second word are passed over";
    EXPECT_EQ(vdm_PERMASReaderIsContinuation(m_reader, 2), 1);
    EXPECT_EQ(vdm_PERMASReaderIsContinuation(m_reader, 3), 0);
    EXPECT_EQ(vdm_PERMASReaderIsContinuation(m_reader, 12), 1);
    EXPECT_EQ(vdm_PERMASReaderNumLines(m_reader), 14);
}

TEST_F(PermasReader, LinesAndTokensOfAnyLengthAreReadWhole)
{
    std::string name(300, 'n');
    std::string line = "$NSET NAME = '" + name + "'\n";
    std::string numbers;
    for (int i = 1; i <= 200; ++i)
        numbers += std::to_string(i) + " ";
    ASSERT_EQ(open(line + numbers + "\r\n$FIN"), 0);
    EXPECT_EQ(statement(), "NSET|NAME = " + name);
    int count = 0;
    vdm_PERMASReaderNextData(m_reader, &count);
    EXPECT_EQ(count, 200);
    EXPECT_STREQ(vdm_PERMASReaderTokenText(m_reader, 200), "200");
    char token[VDM_PERMASREADER_TOKEN];
    vdm_PERMASReaderToken(m_reader, 7, token);
    EXPECT_STREQ(token, "7");
    EXPECT_STREQ(vdm_PERMASReaderTokenText(m_reader, 201), "");
    EXPECT_EQ(data(), "");
    EXPECT_EQ(statement(), "FIN|") << "a last line without a line feed counts";
}

TEST_F(PermasReader, IncludedFilesReturnToTheIncludingFile)
{
    write("sub/inner.dat", "$COOR\n1 0 0 0\n");
    const std::string inner = m_dir + "/sub/inner.dat";
    ASSERT_EQ(open("$A\n$INCLUDE FILE = sub/inner.dat\n2 1 1 1\n$B\n"), 0);
    EXPECT_EQ(statement(), "A|");
    EXPECT_EQ(statement(), "INCLUDE|FILE = SUB/INNER.DAT");
    int result = -1;
    vdm_PERMASReaderInclude(m_reader, inner.c_str(), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(statement(), "COOR|");
    EXPECT_EQ(data(), "1|0|0|0");
    EXPECT_EQ(data(), "2|1|1|1") << "a data block goes on after the included file's end";
    EXPECT_EQ(data(), "");
    EXPECT_EQ(statement(), "B|");
    EXPECT_EQ(statement(), "");

    // A file open on the stack is refused; one that ended may be included again.
    vdm_PERMASReaderRewind(m_reader);
    EXPECT_EQ(statement(), "A|");
    vdm_PERMASReaderInclude(m_reader, inner.c_str(), &result);
    ASSERT_EQ(result, 0);
    vdm_PERMASReaderInclude(m_reader, inner.c_str(), &result);
    EXPECT_EQ(result, SYS_ERROR_FILE);
    vdm_PERMASReaderInclude(m_reader, (m_dir + "/deck.dat").c_str(), &result);
    EXPECT_EQ(result, SYS_ERROR_FILE) << "the first file is on the stack";
    vdm_PERMASReaderInclude(m_reader, (m_dir + "/missing.dat").c_str(), &result);
    EXPECT_EQ(result, SYS_ERROR_FILE);
}

// A statement on the last line of an included file is delivered after that file was left (its
// continuation lines are sought in the including file): including the file again, or another
// file left with it, is a cycle all the same and refused. Taken in, the deck would read the
// files over and over, up to the limit of includes. A file included that way is read as any
// other, with the including file back under it, and the data block goes on after both.
TEST_F(PermasReader, AnIncludeOnTheLastLineOfAnIncludedFileIsACycleToo)
{
    write("self.dat", "$COOR\n1 0 0 0\n$INCLUDE FILE = self.dat\n");
    write("a.dat", "$INCLUDE FILE = b.dat");
    write("b.dat", "$INCLUDE FILE = a.dat\n");
    write("tail.dat", "$INCLUDE FILE = c.dat\n");
    write("c.dat", "$C\n1 2\n");
    ASSERT_EQ(open("$INCLUDE FILE = self.dat\n$INCLUDE FILE = a.dat\n$INCLUDE FILE = tail.dat\n4 4\n$FIN\n"), 0);
    const auto include = [&](const char* name) {
        int result = -1;
        vdm_PERMASReaderInclude(m_reader, (m_dir + "/" + name).c_str(), &result);
        return result;
    };
    EXPECT_EQ(statement(), "INCLUDE|FILE = SELF.DAT");
    ASSERT_EQ(include("self.dat"), 0);
    EXPECT_EQ(statement(), "COOR|");
    EXPECT_EQ(statement(), "INCLUDE|FILE = SELF.DAT");
    EXPECT_EQ(include("self.dat"), SYS_ERROR_FILE);
    EXPECT_EQ(statement(), "INCLUDE|FILE = A.DAT");
    ASSERT_EQ(include("a.dat"), 0);
    EXPECT_EQ(statement(), "INCLUDE|FILE = B.DAT");
    ASSERT_EQ(include("b.dat"), 0);
    // b.dat and a.dat both end with this statement.
    EXPECT_EQ(statement(), "INCLUDE|FILE = A.DAT");
    EXPECT_EQ(include("a.dat"), SYS_ERROR_FILE);
    EXPECT_EQ(include("b.dat"), SYS_ERROR_FILE);
    EXPECT_EQ(statement(), "INCLUDE|FILE = TAIL.DAT");
    ASSERT_EQ(include("tail.dat"), 0);
    EXPECT_EQ(statement(), "INCLUDE|FILE = C.DAT");
    ASSERT_EQ(include("c.dat"), 0);
    EXPECT_EQ(statement(), "C|");
    EXPECT_EQ(m_reader->depth, 2) << "tail.dat is back under c.dat";
    EXPECT_EQ(data(), "1|2");
    EXPECT_EQ(data(), "4|4");
    EXPECT_EQ(data(), "");
    EXPECT_EQ(statement(), "FIN|");
    EXPECT_EQ(statement(), "");
    EXPECT_EQ(m_reader->includes, 5);
}

TEST_F(PermasReader, IncludeDepthIsBounded)
{
    for (int i = 0; i <= VDM_PERMASREADER_MAXDEPTH + 1; ++i)
        write("f" + std::to_string(i) + ".dat", "$X\n");
    ASSERT_EQ(open("$TOP\n"), 0);
    for (int i = 0; i <= VDM_PERMASREADER_MAXDEPTH; ++i) {
        int result = -1;
        vdm_PERMASReaderInclude(m_reader, (m_dir + "/f" + std::to_string(i) + ".dat").c_str(), &result);
        EXPECT_EQ(result, i < VDM_PERMASREADER_MAXDEPTH ? 0 : SYS_ERROR_FILE) << i;
    }
}

TEST_F(PermasReader, PositionsComeBackToADataBlock)
{
    ASSERT_EQ(open("$A\n1\n$B P\n& Q\n2 3\n4\n$C\n5\n"), 0);
    EXPECT_EQ(statement(), "A|");
    EXPECT_EQ(statement(), "B|P Q");
    const char* name = nullptr;
    std::int64_t offset = 0;
    int line = 0;
    vdm_PERMASReaderTell(m_reader, &name, &offset, &line);
    const std::string file = name;
    EXPECT_EQ(file, m_dir + "/deck.dat");
    EXPECT_EQ(offset, 14);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(statement(), "C|");
    EXPECT_EQ(data(), "5");

    ASSERT_EQ(vdm_PERMASReaderPush(m_reader, file.c_str()), 0);
    ASSERT_EQ(vdm_PERMASReaderSeek(m_reader, line, offset), 0);
    EXPECT_EQ(data(), "2|3");
    EXPECT_EQ(data(), "4");
    EXPECT_EQ(data(), "");
    vdm_PERMASReaderPop(m_reader);
    EXPECT_EQ(vdm_PERMASReaderPush(m_reader, "no such file"), 1);
}

TEST_F(PermasReader, GzipFilesReadAsText)
{
    write("deck.dat.gz", KitTestGzip("$COOR\n1 2 3 4\n& 5\n$FIN\n"));
    int result = -1;
    vdm_PERMASReaderOpen(m_reader, (m_dir + "/deck.dat.gz").c_str(), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(statement(), "COOR|");
    EXPECT_EQ(data(), "1|2|3|4|5");
    EXPECT_EQ(statement(), "FIN|");
    vdm_PERMASReaderCloseAll(m_reader);
    vdm_PERMASReaderOpen(m_reader, (m_dir + "/none.dat").c_str(), &result);
    EXPECT_EQ(result, SYS_ERROR_FILE);
}

} // namespace

} // namespace permas_reader_test
