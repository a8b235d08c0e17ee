// The line reader of ANSYS input files: free-format commands (fields, numbers, quotes,
// comments, '$'), format lines, fixed-format data lines with their padding and their end at a
// command line, parameters, positions, and the limits that refuse a record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/ansys/tests/input/AnsysInputFixture.h"

namespace ansys_input_reader_test {

namespace {

using Texts = std::vector<std::string>;

TEST_F(AnsysInputReaderTest, OpenChecksTheFile)
{
    int status = -1;
    // A file that does not exist gives its own status here rather than 0.
    vdm_ANSFilioOpen(m_io, (m_dir + "/missing.cdb").c_str(), &status);
    EXPECT_EQ(status, VDM_ANSFILIO_NOFILE);
    // An empty file and a file that holds NUL and control bytes both give status 12.
    EXPECT_EQ(open(""), 12);
    EXPECT_EQ(open(std::string("N,1\0\1\2", 6)), 12);
    // Both opens were refused, so there is no file open and the read is rejected.
    EXPECT_EQ(read(), VDM_ANSFILIO_REJECTED); // no file
    EXPECT_EQ(open("N,1\n"), 0);
    EXPECT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(read(), VDM_ANSFILIO_EOF);
}

TEST_F(AnsysInputReaderTest, FreeFormatNumbersAndTexts)
{
    // The fields are N, 5, 1.0D0, 2.5E-1, 3, 2.5-1, +7, - and x y; blanks around a field are
    // dropped.
    ASSERT_EQ(open("N, 5 , 1.0D0 ,2.5E-1 , 3, 2.5-1,+7,-,x y\n"), 0);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(integer(1), 5);
    EXPECT_DOUBLE_EQ(real(2), 1.0);
    EXPECT_DOUBLE_EQ(real(3), 0.25);
    EXPECT_DOUBLE_EQ(real(4), 3.0);
    // A lone "-" is an empty field, "2.5-1" has no E and stays text, and "+7" is an integer.
    const std::vector<int> kinds = {VDM_ANSFILIO_TEXT, VDM_ANSFILIO_INT,  VDM_ANSFILIO_REAL, VDM_ANSFILIO_REAL,
                                    VDM_ANSFILIO_INT,  VDM_ANSFILIO_TEXT, VDM_ANSFILIO_INT,  VDM_ANSFILIO_EMPTY,
                                    VDM_ANSFILIO_TEXT};
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i)
        EXPECT_EQ(kind(i), kinds[static_cast<std::size_t>(i)]) << i;
    // A text field read as an integer gives 0.
    EXPECT_EQ(integer(5), 0); // "2.5-1" is text
    EXPECT_EQ(integer(6), 7);
    const Texts t = texts();
    EXPECT_EQ(t[3], " 2.50000000000000E-01"); // "%21.14e"
    EXPECT_EQ(t[6], "7");
    EXPECT_EQ(t[8], "X Y"); // blanks inside a field are kept
    EXPECT_EQ(kind(9), VDM_ANSFILIO_EMPTY);
    // Index 40 is past the last field, so it reads as empty and as 0.
    EXPECT_EQ(integer(40), 0);
}

TEST_F(AnsysInputReaderTest, CommandsCommentsAndQuotes)
{
    ASSERT_EQ(open("NSEL,S,NODE,,1,10$NSEL,A,NODE,,20\n"
                   "C*** a comment line\n"
                   "c***\n"
                   "\t\n"
                   "/COM, x ! y\n"
                   "*set,name,'a,b' , \"Q\"x,\n"
                   "ET,1,186,\n"
                   "  ! only a comment\n"
                   "nblock\r\n"),
              0);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"NSEL", "S", "NODE", "", "1", "10"}));
    EXPECT_EQ(kind(3), VDM_ANSFILIO_EMPTY);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"NSEL", "A", "NODE", "", "20"}));
    int line = 0;
    vdm_ANSFilioGetLine(m_io, 1, &line);
    EXPECT_EQ(line, 1);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"/COM", "X"}));
    vdm_ANSFilioGetLine(m_io, 1, &line);
    EXPECT_EQ(line, 5);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    // Quotes keep the comma inside 'a,b', and the x after "Q" is dropped. Field texts are
    // upper-cased, while the raw field keeps its case.
    EXPECT_EQ(texts(), (Texts{"*SET", "NAME", "A,B", "Q"}));
    char raw[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldRaw(m_io, 2, raw);
    EXPECT_STREQ(raw, "a,b");
    EXPECT_EQ(kind(2), VDM_ANSFILIO_TEXT);
    char card[VDM_ANSFILIO_LINE + 1];
    // The card image is the line as written, without its line end.
    vdm_ANSFilioCardImage(m_io, card);
    EXPECT_STREQ(card, "*set,name,'a,b' , \"Q\"x,");
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"ET", "1", "186"})); // a trailing comma adds no field
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"NBLOCK"}));
    vdm_ANSFilioCardImage(m_io, card);
    // The \r before the line end is not part of the card image.
    EXPECT_STREQ(card, "nblock");
    EXPECT_EQ(read(), VDM_ANSFILIO_EOF);
}

TEST_F(AnsysInputReaderTest, FormatLines)
{
    struct Case
    {
        const char* line;
        int status;
        std::vector<int> kinds;
        std::vector<int> widths;
    };
    const int I = VDM_ANSFILIO_INT, R = VDM_ANSFILIO_REAL;
    // Status 3 marks a format line, and every other case gives 5, an over-large format among them.
    // In the fourth case 1x3 gives an integer field of width 3.
    const std::vector<Case> cases = {
        {"(3i9,6e21.13e3)", 3, {I, I, I, R, R, R, R, R, R}, {9, 9, 9, 21, 21, 21, 21, 21, 21}},
        {"  (2I8, 6G16.9)", 3, {I, I, R, R, R, R, R, R}, {8, 8, 16, 16, 16, 16, 16, 16}},
        {"(i4)", 3, {I}, {4}},
        {"(2i8,1x3,f8.2)", 3, {I, I, I, R}, {8, 8, 3, 8}},
        {"N,R5.0,LOC", 5, {}, {}},
        {"(51i8)", 5, {}, {}},  // more fields than fixed reading holds
        {"(i50)", 5, {}, {}},   // a field wider than fixed reading holds
        {"(258i1)", 5, {}, {}}, // more entries than a format holds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.line), c.status) << c.line;
        if (c.status != VDM_ANSFILIO_FORMATLINE)
            continue;
        int n = 0, kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
        vdm_ANSFilioGetFormat(m_io, &n, kinds, widths);
        EXPECT_EQ(std::vector<int>(kinds, kinds + n), c.kinds) << c.line;
        EXPECT_EQ(std::vector<int>(widths, widths + n), c.widths) << c.line;
    }
    const int wide[1] = {50}, kinds[1] = {I};
    // SetFormat itself refuses a width of 50 and a count of 51, returning 0 for each.
    EXPECT_EQ(vdm_ANSFilioSetFormat(m_io, 1, kinds, wide), 0);
    EXPECT_EQ(vdm_ANSFilioSetFormat(m_io, 51, kinds, wide), 0);
}

TEST_F(AnsysInputReaderTest, FixedFieldsArePaddedAndEndAtACommand)
{
    // The format set here stays in force when open() starts the next file.
    ASSERT_EQ(format("(2i8)"), VDM_ANSFILIO_FORMATLINE);
    ASSERT_EQ(open("       1\n"
                   "      12      -3\n"
                   "\n"
                   "N,R5.0,LOC,     -1,\n"),
              0);
    // A field past the line end reads as 0, a blank line is a data record of zeros, and a command
    // line read in fixed mode comes back as a record.
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_EQ(integer(0), 1);
    EXPECT_EQ(integer(1), 0);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_EQ(integer(0), 12);
    EXPECT_EQ(integer(1), -3);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA); // a blank line is zeros
    EXPECT_EQ(integer(0), 0);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"N", "R5.0", "LOC", "-1"}));
    EXPECT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_EOF);

    // "12" read with (i4) is 1200; a real field the line ends inside reads its digits.
    ASSERT_EQ(format("(i4,e10.3)"), VDM_ANSFILIO_FORMATLINE);
    // "   7 1.5" puts " 1.5" into the ten columns of the real field, and the D exponent in
    // 2.500D+01 gives 25.
    ASSERT_EQ(open("12\n   7 1.5\n   1 2.500D+01\n"), 0);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_EQ(integer(0), 1200);
    EXPECT_DOUBLE_EQ(real(1), 0.0);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_EQ(integer(0), 7);
    EXPECT_DOUBLE_EQ(real(1), 1.5);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_DOUBLE_EQ(real(1), 25.0);
}

TEST_F(AnsysInputReaderTest, EndOfNodeBlockCommentReadsAsTheClosingCommand)
{
    ASSERT_EQ(format("(3i8,6e16.9)"), VDM_ANSFILIO_FORMATLINE);
    // The reals take 16-column fields from column 25 on, and the trailing blank is field 6, which
    // reads as 0.
    ASSERT_EQ(open("       1       0       0        -6.01203         2.98129         2.38556 \n"
                   "-1 ! end of nblock command\n"),
              0);
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_DATA);
    EXPECT_DOUBLE_EQ(real(3), -6.01203);
    EXPECT_DOUBLE_EQ(real(5), 2.38556);
    EXPECT_DOUBLE_EQ(real(6), 0.0);
    // The -1 comment line comes back as the closing command N,R5.0,LOC,-1.
    ASSERT_EQ(read(VDM_ANSFILIO_FIXED), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"N", "R5.0", "LOC", "-1"}));
}

TEST_F(AnsysInputReaderTest, RecordsBeyondTheLimitsAreRefused)
{
    std::string many = "X";
    for (int i = 0; i < VDM_ANSFILIO_MAXFIELDS; ++i)
        many += ",1";
    std::string fits = "X";
    for (int i = 1; i < VDM_ANSFILIO_MAXFIELDS; ++i)
        fits += ",1";
    // fits has exactly VDM_ANSFILIO_MAXFIELDS fields and is read, while many has one field more
    // and is refused. A, followed by 256 b's is refused, and A, followed by 255 b's is read.
    ASSERT_EQ(open(fits + "\n" + many + "\nA," + std::string(256, 'b') + "\nA," + std::string(255, 'b') + "\n"), 0);
    EXPECT_EQ(read(), VDM_ANSFILIO_RECORD);
    int n = 0;
    vdm_ANSFilioNumFields(m_io, &n);
    EXPECT_EQ(n, VDM_ANSFILIO_MAXFIELDS);
    EXPECT_EQ(read(), VDM_ANSFILIO_REJECTED);
    EXPECT_EQ(read(), VDM_ANSFILIO_REJECTED);
    EXPECT_EQ(read(), VDM_ANSFILIO_RECORD);
}

TEST_F(AnsysInputReaderTest, LongLinesContinueAsTheNextLine)
{
    const std::string head = "A" + std::string(VDM_ANSFILIO_LINE - 1, ' ');
    ASSERT_EQ(open(head + "B,2\nC\n"), 0);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts()[0], "A");
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"B", "2"}));
    int line = 0;
    vdm_ANSFilioGetLine(m_io, 1, &line);
    EXPECT_EQ(line, 2);
    // A piece of exactly the full length takes its own line end.
    ASSERT_EQ(open(head + "\nC\n"), 0);
    // The line end after a full-length piece closes that piece, so no empty record comes before C.
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"C"}));
}

TEST_F(AnsysInputReaderTest, ParametersGiveTheirValues)
{
    vsy_Dictionary* params = vsy_DictionaryBegin();
    vdm_ANSFilParam count = {}, scale = {}, name = {};
    count.valuekind = VDM_ANSFILIO_INT;
    count.ivalue = 2;
    scale.valuekind = VDM_ANSFILIO_REAL;
    scale.rvalue = 2.75;
    name.valuekind = VDM_ANSFILIO_TEXT;
    vsy_DictionaryInsert(params, "COUNT", &count);
    vsy_DictionaryInsert(params, "SCALE", &scale);
    vsy_DictionaryInsert(params, "NAME", &name);
    vdm_ANSFilioSetParams(m_io, params);
    // Parameter names match in any case. %tab%x names the table TAB, while %open has no closing %
    // and is not a table.
    ASSERT_EQ(open("N,count,Scale,NAME,other,%tab%x,%open\n"), 0);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(integer(1), 2);
    // The integer parameter reads as the real 2.0, and the real 2.75 reads as the integer 2.
    EXPECT_DOUBLE_EQ(real(1), 2.0);
    EXPECT_EQ(integer(2), 2);
    EXPECT_DOUBLE_EQ(real(2), 2.75);
    // A text parameter and an unknown name both read as 0.
    EXPECT_EQ(integer(3), 0);
    EXPECT_EQ(integer(4), 0);
    int isTable = -1;
    char table[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldTable(m_io, 5, &isTable, table);
    EXPECT_EQ(isTable, 1);
    EXPECT_STREQ(table, "TAB");
    vdm_ANSFilioFieldTable(m_io, 6, &isTable, table);
    EXPECT_EQ(isTable, 0);
    vdm_ANSFilioFieldTable(m_io, 1, &isTable, table);
    EXPECT_EQ(isTable, 0);
    vsy_DictionaryEnd(params);
}

TEST_F(AnsysInputReaderTest, PositionsAndRewind)
{
    ASSERT_EQ(open("A,1\r\nB,2$C,3\nD,4\n"), 0);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    std::int64_t at = -1;
    vdm_ANSFilioTell(m_io, &at);
    EXPECT_EQ(at, 5);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"C", "3"}));
    ASSERT_EQ(vdm_ANSFilioSeek(m_io, at), 1);
    // Seek leaves the line count as it was, so SetLine gives the number of lines already passed,
    // and the next line is counted as 2.
    vdm_ANSFilioSetLine(m_io, 1);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"B", "2"}));
    int line = 0;
    vdm_ANSFilioGetLine(m_io, 1, &line);
    EXPECT_EQ(line, 2);
    vdm_ANSFilioRewind(m_io);
    ASSERT_EQ(read(), VDM_ANSFILIO_RECORD);
    EXPECT_EQ(texts(), (Texts{"A", "1"}));
    vdm_ANSFilioGetLine(m_io, 1, &line);
    EXPECT_EQ(line, 1);
}

} // namespace

} // namespace ansys_input_reader_test
