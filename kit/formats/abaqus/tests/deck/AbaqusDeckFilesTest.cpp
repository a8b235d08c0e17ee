// The deck line reader's files: opening decks, included files (found from the root deck's
// folder, spliced into data blocks, missing, refused, nested too deep), data files named by
// "INPUT", rewinds for the later passes, and the real sample decks read to their end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/abaqus/tests/deck/AbaqusDeckFixture.h"

namespace abaqus_deck_files_test {

namespace {

class AbaqusDeckFilesTest : public AbaqusDeckTest
{
protected:
    // Every keyword of the deck through the reader as the deck library reads it (each
    // keyword's data lines read raw and dropped): "KEYWORD@file:line" each.
    std::vector<std::string> pass()
    {
        std::vector<std::string> out;
        for (int guard = 0; guard < 100000; ++guard) {
            const int status = nextKeyword();
            if (status == VDM_ABAINP_BLANK)
                continue;
            if (status != VDM_ABAINP_KEYWORD) {
                if (status != VDM_ABAINP_END)
                    out.push_back("status " + std::to_string(status));
                break;
            }
            out.push_back(std::string(vdm_ABAInpKeyword(m_inp)) + "@" + relative(fileName()) + ":" +
                          std::to_string(lineNumber()));
            if (m_inp->ierr != 0)
                break;
            while (data(VDM_ABAINP_RAW) == VDM_ABAINP_DATA) {
            }
        }
        return out;
    }
    // The path below the test's folder.
    std::string relative(const std::string& path) const
    {
        return path.compare(0, m_dir.size() + 1, m_dir + "/") == 0 ? path.substr(m_dir.size() + 1) : path;
    }
    static std::string join(const std::vector<std::string>& items)
    {
        std::string out;
        for (const std::string& s : items)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }
};

TEST_F(AbaqusDeckFilesTest, OpeningDecks)
{
    int status = -1;
    vdm_ABAInpReadKeyword(m_inp, &status);
    EXPECT_EQ(status, VDM_ABAINP_ERROR); // nothing open
    vdm_ABAInpReadData(m_inp, 1, &status);
    EXPECT_EQ(status, VDM_ABAINP_ERROR);

    EXPECT_EQ(open(m_dir + "/missing.inp"), SYS_ERROR_FILE);
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FILE);
    EXPECT_EQ(open(m_dir + "/" + std::string(1100, 'n')), SYS_ERROR_FILE);
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FILE);
    struct Case
    {
        std::string bytes;
        int status;
    };
    const std::vector<Case> cases = {
        {"", SYS_ERROR_FORMAT},
        {std::string("\0*NODE\n", 7), SYS_ERROR_FORMAT},
        {"** caf\xE9\n*NODE\n", SYS_ERROR_FORMAT},
        {"*NODE\r\n\t1, 2\n", 0},
        {"\n", 0},
        {std::string(83, '*') + "\xE9\n", 0}, // only the first 83 bytes are looked at
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(openText(cases[i].bytes, "c" + std::to_string(i) + ".inp"), cases[i].status) << i;
        EXPECT_EQ(vsy_ObjectError(m_inp), 0) << i;
    }
    // The first deck opened is the root until the reader is closed.
    vdm_ABAInpClose(m_inp);
    ASSERT_EQ(openText("*Node\n", "a/first.inp"), 0);
    EXPECT_EQ(std::string(m_inp->rootName), m_dir + "/a/first.inp");
    ASSERT_EQ(openText("*Node\n", "b/second.inp"), 0);
    EXPECT_EQ(std::string(m_inp->rootName), m_dir + "/a/first.inp");
    EXPECT_EQ(fileName(), m_dir + "/b/second.inp");
    vdm_ABAInpClose(m_inp);
    vdm_ABAInpReadKeyword(m_inp, &status);
    EXPECT_EQ(status, VDM_ABAINP_ERROR);
    ASSERT_EQ(openText("*Node\n", "b/second.inp"), 0);
    EXPECT_EQ(std::string(m_inp->rootName), m_dir + "/b/second.inp");
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, IncludesAreFoundFromTheRootDeck)
{
    write("sub/Mesh.inp", "*Node\n1, 1.\n*Include, input=more.inp\n*Elset, elset=E\n");
    write("more.inp", "** the root's\n*Nset, nset=ROOT\n");
    write("sub/more.inp", "*Nset, nset=WRONG\n");
    write("sub/Case.inp", "*Amplitude, name=A\n");
    const std::string deck = write("model.inp", "*Heading\n*INCLUDE, INPUT=sub/Mesh.inp\n*Include,\n input=sub\\CASE.inp\n"
                                                "*Include\n*End Step\n");
    ASSERT_EQ(open(deck), 0);
    EXPECT_EQ(join(pass()), "HEADING@model.inp:1 NODE@sub/Mesh.inp:1 NSET@more.inp:2 ELSET@sub/Mesh.inp:4 "
                            "AMPLITUDE@sub/Case.inp:1 ENDSTEP@model.inp:6");
    EXPECT_EQ(m_inp->depth, 0);
    EXPECT_EQ(vsy_ObjectError(m_inp), 0);
    // The same deck opened by a name relative to the current directory finds them as well.
    const std::string here = std::filesystem::current_path().string();
    const std::string rel = std::filesystem::relative(deck, here).string();
    ASSERT_EQ(open(rel), 0);
    vdm_ABAInpClose(m_inp);
    ASSERT_EQ(open(rel), 0);
    const std::vector<std::string> keywords = pass();
    ASSERT_EQ(keywords.size(), 6u);
    EXPECT_EQ(keywords[2].substr(0, 5), "NSET@");
    EXPECT_NE(keywords[2].find("more.inp:2"), std::string::npos);
    EXPECT_EQ(keywords[2].find("sub/more.inp"), std::string::npos);
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, IncludeInsideDataBlock)
{
    write("nodes.inp", "** nodes\n2, 0.\n*Include, input=deeper.inp\n3, 0.\n");
    write("deeper.inp", "21, 0.\n");
    ASSERT_EQ(openText("*Node\n1, 0.\n*Include, Input=nodes.inp\n4, 0.\n*Element\n"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    std::vector<std::string> lines;
    int status;
    while ((status = data()) == VDM_ABAINP_DATA)
        lines.push_back(std::to_string(vdm_ABAInpFieldInt(m_inp, 0)) + "@" + relative(fileName()) + ":" +
                        std::to_string(lineNumber()));
    EXPECT_EQ(status, VDM_ABAINP_KEYWORD);
    EXPECT_EQ(join(lines), "1@deck.inp:2 2@nodes.inp:2 21@deeper.inp:1 3@nodes.inp:4 4@deck.inp:4");
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "NODE"); // the keyword of the block stays
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "ELEMENT");
    EXPECT_EQ(lineNumber(), 5);
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, MissingIncludes)
{
    const std::string deck = "*Node\n1, 0.\n*Include, input=gone.inp\n2, 0.\n*Include, input=gone.inp\n*End\n";
    // Strict (the default): the read stops at the line, with error 6.
    ASSERT_EQ(openText(deck), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(data(), VDM_ABAINP_ERROR);
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FILE);
    EXPECT_STREQ(vdm_ABAInpLineText(m_inp), "*Include, input=gone.inp");
    EXPECT_EQ(lineNumber(), 3);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "INCLUDE");
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FILE);
    // Mode 4 set to 0: skipped.
    vdm_ABAInpSetParami(m_inp, 4, 0);
    vdm_ABAInpSetParami(m_inp, 7, 1); // other types change nothing
    ASSERT_EQ(openText(deck), 0);
    EXPECT_EQ(join(pass()), "NODE@deck.inp:1 END@deck.inp:6");
    EXPECT_EQ(vsy_ObjectError(m_inp), 0);
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, IncludesThatAreRefused)
{
    write("binary.inp", std::string("\x01\x02\x03\xff", 4));
    write("empty.inp", "");
    write("folder/x.inp", "*Nset\n");
    struct Case
    {
        const char* deck;
        int error;
        const char* keywords;
    };
    const std::vector<Case> cases = {
        // Not a deck, or empty: passed over, the including file goes on.
        {"*Include, input=binary.inp\n*A\n", 0, "A@c0.inp:2"},
        {"*Include, input=empty.inp\n*A\n", 0, "A@c1.inp:2"},
        // A folder is no file.
        {"*Include, input=folder\n*A\n", SYS_ERROR_FILE, "INCLUDE@c2.inp:1"},
        // A parameter that names no file.
        {"*Include, file=x.inp\n*A\n", SYS_ERROR_FORMAT, "INCLUDE@c3.inp:1"},
        // No parameter: nothing to read.
        {"*Include\n*A\n", 0, "A@c4.inp:2"},
        // A deck that includes itself ends after as many levels as are allowed.
        {"*Include, input=c5.inp\n*A\n", SYS_ERROR_FORMAT, nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(openText(c.deck, "c" + std::to_string(i) + ".inp"), 0);
        const std::vector<std::string> keywords = pass();
        EXPECT_EQ(vsy_ObjectError(m_inp), c.error) << c.deck;
        if (c.keywords) {
            EXPECT_EQ(join(keywords), c.keywords) << c.deck;
        }
    }
    EXPECT_EQ(m_inp->depth, VDM_ABAINP_MAXDEPTH);
    // Skipping missing includes does not let a file include itself without end, inside a
    // data block either.
    vdm_ABAInpSetParami(m_inp, 4, 0);
    write("inner.inp", "1\n*Include, input=inner.inp\n");
    ASSERT_EQ(openText("*Node\n*Include, input=inner.inp\n", "self.inp"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    int status, lines = 0;
    while ((status = data()) == VDM_ABAINP_DATA)
        ++lines;
    EXPECT_EQ(status, VDM_ABAINP_ERROR);
    EXPECT_EQ(lines, VDM_ABAINP_MAXDEPTH);
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FORMAT);
    vdm_ABAInpRewind(m_inp);
    EXPECT_EQ(m_inp->depth, 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_EQ(lineNumber(), 1);
    EXPECT_EQ(fileName(), m_dir + "/self.inp");
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, OverlongIncludeNames)
{
    // A root deck deep enough that a relative include name no longer fits a file name.
    std::string folder;
    while (m_dir.size() + folder.size() < 700)
        folder += std::string(200, 'f') + "/";
    write(folder + "x.inp", "*Node\n");
    ASSERT_EQ(openText("*Include, input=x.inp\n*Include, input=" + std::string(200, 'y') + ".inp\n",
                       folder + "deck.inp"),
              0);
    // The second include ends the data block of the first one's keyword.
    EXPECT_EQ(join(pass()), "NODE@" + folder + "x.inp:1");
    EXPECT_EQ(vsy_ObjectError(m_inp), SYS_ERROR_FILE);
    int status = -1;
    vdm_ABAInpOpenData(m_inp, (std::string(200, 'y') + ".txt").c_str(), &status);
    EXPECT_EQ(status, 1);
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, DataFiles)
{
    write("data/Nodes.txt", "1, 0.\n** remark\n2, 1.\n*Include, input=x.inp\n3, 2.\n");
    write("data/x.inp", "9, 9.\n");
    ASSERT_EQ(openText("*Node, input=data/NODES.TXT\n*Element\n1, 1\n", "model.inp"), 0);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    int status = -1;
    vdm_ABAInpOpenData(m_inp, "missing.txt", &status);
    EXPECT_EQ(status, 1);
    vdm_ABAInpOpenData(m_inp, vdm_ABAInpParamText(m_inp, 0), &status);
    ASSERT_EQ(status, 0);
    vdm_ABAInpOpenData(m_inp, vdm_ABAInpParamText(m_inp, 0), &status);
    EXPECT_EQ(status, 1); // one data file at a time
    std::vector<std::string> lines;
    while ((status = data()) == VDM_ABAINP_DATA)
        lines.push_back(fields() + "@" + relative(fileName()) + ":" + std::to_string(lineNumber()));
    // No include while a data file is read; at its end the deck goes on.
    EXPECT_EQ(join(lines), "i1 r0@data/Nodes.txt:1 i2 r1@data/Nodes.txt:3 i3 r2@data/Nodes.txt:5");
    EXPECT_EQ(status, VDM_ABAINP_KEYWORD);
    EXPECT_EQ(fileName(), m_dir + "/model.inp");
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "ELEMENT");
    EXPECT_EQ(lineNumber(), 2);
    // An absolute name is taken as it stands.
    vdm_ABAInpOpenData(m_inp, (m_dir + "/data/x.inp").c_str(), &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i9 r9");
    // A rewind closes it.
    vdm_ABAInpRewind(m_inp);
    EXPECT_EQ(m_inp->data.file, nullptr);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "NODE");
    expectNoReport();
}

TEST_F(AbaqusDeckFilesTest, RewindForTheNextPasses)
{
    write("inc.inp", "*Nset, nset=N\n1, 2\n");
    ASSERT_EQ(openText("*Parameter\nw = 1\n*Node\n1, <w>\n*Include, input=inc.inp\n*Elset, elset=E\n"), 0);
    vdm_ABAInpDefParam(m_inp, "w", 11, 0, 2.5, nullptr);
    const std::string expected = "PARAMETER@deck.inp:1 NODE@deck.inp:3 NSET@inc.inp:1 ELSET@deck.inp:6";
    EXPECT_EQ(join(pass()), expected);
    for (int p = 0; p < 2; ++p) {
        vdm_ABAInpRewind(m_inp);
        EXPECT_EQ(join(pass()), expected);
    }
    // A rewind from inside an include goes back to the main deck's start; parameters stay.
    vdm_ABAInpRewind(m_inp);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(data(VDM_ABAINP_RAW), VDM_ABAINP_DATA);
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    ASSERT_EQ(data(), VDM_ABAINP_DATA);
    EXPECT_EQ(fields(), "i1 r2.5");
    ASSERT_EQ(nextKeyword(), VDM_ABAINP_KEYWORD);
    EXPECT_STREQ(vdm_ABAInpKeyword(m_inp), "NSET");
    EXPECT_EQ(m_inp->depth, 1);
    vdm_ABAInpRewind(m_inp);
    EXPECT_EQ(m_inp->depth, 0);
    EXPECT_EQ(lineNumber(), 0);
    EXPECT_EQ(join(pass()), expected);
    expectNoReport();
}

// The sample decks read to their end, three times, with as many keyword lines as a plain scan
// of each file finds; their data lines come through unchanged in the raw mode, and node
// lines give the numbers the text holds.
TEST_F(AbaqusDeckFilesTest, SampleDecks)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    const char* names[] = {"b31h.inp", "discontinuous_numbering_2D.inp", "hex_C3D8.inp", "quad_CPS4R.inp",
                           "test_bracket.inp", "test_xform.inp"};
    int decks = 0;
    for (const char* name : names) {
        std::ifstream in(dir + name, std::ios::binary);
        if (!in)
            continue;
        ++decks;
        // The plain scan: keyword lines, and the data lines (leading blanks and the line
        // end removed) of every keyword in order.
        std::vector<std::string> dataLines;
        int keywords = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t first = line.find_first_not_of(" \t");
            const std::string text = first == std::string::npos ? "" : line.substr(first);
            if (text.compare(0, 2, "**") == 0)
                continue;
            if (!text.empty() && text[0] == '*')
                ++keywords;
            else if (keywords > 0)
                dataLines.push_back(text);
        }
        ASSERT_GT(keywords, 0) << name;
        ASSERT_EQ(open(dir + name), 0) << name;
        for (int p = 0; p < 3; ++p) {
            int read = 0, nodes = 0;
            std::size_t d = 0;
            int status;
            while ((status = nextKeyword()) == VDM_ABAINP_KEYWORD || status == VDM_ABAINP_BLANK) {
                if (status == VDM_ABAINP_BLANK)
                    continue;
                ++read;
                const bool nodeBlock = std::string(vdm_ABAInpKeyword(m_inp)) == "NODE";
                int s;
                while ((s = data(nodeBlock ? VDM_ABAINP_FIELDS : VDM_ABAINP_RAW)) == VDM_ABAINP_DATA) {
                    ASSERT_LT(d, dataLines.size()) << name;
                    const std::string& expected = dataLines[d++];
                    if (!nodeBlock) {
                        EXPECT_EQ(vdm_ABAInpFieldText(m_inp, 0), expected) << name << " " << lineNumber();
                        continue;
                    }
                    // Independently: the comma-separated numbers of the line.
                    std::stringstream parts(expected);
                    std::string part;
                    int k = 0;
                    while (std::getline(parts, part, ',')) {
                        const double value = std::strtod(part.c_str(), nullptr);
                        if (k == 0) {
                            EXPECT_EQ(vdm_ABAInpFieldType(m_inp, 0), VDM_ABAINP_INTEGER) << expected;
                            EXPECT_EQ(vdm_ABAInpFieldInt(m_inp, 0), static_cast<int>(value)) << expected;
                        } else {
                            EXPECT_EQ(vdm_ABAInpFieldReal(m_inp, k), value) << name << ": " << expected;
                        }
                        ++k;
                    }
                    EXPECT_EQ(vdm_ABAInpNumFields(m_inp), k) << name << ": " << expected;
                    ++nodes;
                }
                EXPECT_TRUE(s == VDM_ABAINP_KEYWORD || s == VDM_ABAINP_END) << name << " " << s;
            }
            EXPECT_EQ(status, VDM_ABAINP_END) << name << " line " << lineNumber();
            EXPECT_EQ(read, keywords) << name;
            EXPECT_EQ(d, dataLines.size()) << name;
            EXPECT_GT(nodes, 0) << name;
            EXPECT_EQ(vsy_ObjectError(m_inp), 0) << name;
            vdm_ABAInpRewind(m_inp);
        }
    }
    if (decks == 0)
        GTEST_SKIP() << "no Abaqus decks in " << dir;
    EXPECT_EQ(decks, 6);
    expectNoReport();
}

} // namespace

} // namespace abaqus_deck_files_test
