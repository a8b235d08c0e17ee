// The post-file reader: the three forms and both byte orders, refused starts, block
// headers, formatted fields, record framing and positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/marc/tests/MarcTestFiles.h"
#include "kit/formats/marc/vdm_PostFile.h"

namespace marc_post_file_test {

namespace {

using namespace marctest;

// Each test gets a directory named after the test and a fresh post-file handle. Every open()
// writes to the same "post.t16", so a later open in one test replaces the earlier file's bytes.
class MarcPostFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("marcpf_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_pf = vdm_PostFileBegin();
        // ASSERT_NE in SetUp stops the test, so no test body runs with a null handle.
        ASSERT_NE(m_pf, nullptr);
    }
    void TearDown() override
    {
        // The handle is ended before the base fixture tears down.
        vdm_PostFileEnd(m_pf);
        KitTest::TearDown();
    }
    int open(const std::string& bytes)
    {
        const std::string path = m_dir + "/post.t16";
        EXPECT_TRUE(KitTestWriteFile(path, bytes));
        // Status starts at -1, so if the open call never writes it, the helper returns -1 rather
        // than a false success of 0.
        int status = -1;
        vdm_PostFileOpen(m_pf, path.c_str(), &status);
        return status;
    }
    // Success returns the block number and failure returns the negated status, so the two cannot
    // be confused. For example, status 2 at the end of the file comes back as -2.
    int next(char* title = nullptr)
    {
        int block = -1, status = -1;
        vdm_PostFileNextBlock(m_pf, &block, title, &status);
        return status == 0 ? block : -status;
    }

    std::string m_dir;
    vdm_PostFile* m_pf = nullptr;
};

// A small file: title, model header (coordinates per node 3), a record of mixed values.
Post Small()
{
    Post p;
    p.block(50100, "the title");
    p.chars("  A title", 70);
    ModelHeader(p, 2, 1, 8, 3);
    p.block(50800, "nodes");
    p.ints({7, -12});
    p.floats({1.2345f, -0.5f, 3.0e-5f});
    return p;
}

TEST_F(MarcPostFileTest, EveryFormAndByteOrderReadsTheSameValues)
{
    const struct
    {
        Form form;
        bool swapped;
        int kind;
    } cases[] = {
        {Form::Formatted, false, VDM_POSTFILE_FORMATTED}, {Form::Stream, false, VDM_POSTFILE_STREAM},
        {Form::Stream, true, VDM_POSTFILE_STREAM},        {Form::Records, false, VDM_POSTFILE_RECORDS},
        {Form::Records, true, VDM_POSTFILE_RECORDS},
    };
    for (const auto& c : cases) {
        // Form times ten plus the swap flag gives every case its own trace value.
        SCOPED_TRACE(static_cast<int>(c.form) * 10 + c.swapped);
        ASSERT_EQ(open(Small().bytes(c.form, c.swapped)), 0);
        EXPECT_EQ(m_pf->kind, c.kind);
        EXPECT_EQ(m_pf->swap, c.swapped ? 1 : 0);
        char title[96];
        EXPECT_EQ(next(title), 50100);
        EXPECT_STREQ(title, "the title");
        char text[80];
        int status = -1;
        vdm_PostFileReadChars(m_pf, 70, text, &status);
        EXPECT_EQ(status, 0);
        // The text field is 70 wide, so only its first nine characters are compared; the rest is
        // padding.
        EXPECT_EQ(std::string(text).substr(0, 9), "  A title");
        EXPECT_EQ(next(title), 50200);
        EXPECT_STREQ(title, "model header");
        int header[30];
        vdm_PostFileReadInts(m_pf, 30, header, &status);
        EXPECT_EQ(status, 0);
        // Header words 1, 8 and 13 are the values this test checks from the header that Small()
        // writes.
        EXPECT_EQ(header[1], 2);
        EXPECT_EQ(header[8], 3);
        EXPECT_EQ(header[13], 13);
        EXPECT_EQ(next(), 50800);
        int ints[2];
        float reals[3];
        vdm_PostFileReadInts(m_pf, 2, ints, &status);
        EXPECT_EQ(status, 0);
        vdm_PostFileReadFloats(m_pf, 3, reals, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ints[0], 7);
        EXPECT_EQ(ints[1], -12);
        EXPECT_FLOAT_EQ(reals[0], 1.2345f);
        EXPECT_FLOAT_EQ(reals[1], -0.5f);
        EXPECT_FLOAT_EQ(reals[2], 3.0e-5f);
        // The end of the file: no further header, and reads fail.
        EXPECT_EQ(next(), -2);
        // After the end of the file, a read reports status 1, the same status as a failed field.
        vdm_PostFileReadInts(m_pf, 1, ints, &status);
        EXPECT_EQ(status, 1);
    }
}

TEST_F(MarcPostFileTest, StartsThatAreNoPostFileAreRefused)
{
    const std::string stream = Small().bytes(Form::Stream);
    std::string upper = "=BEG=50100 (title)\n";
    std::string records284 = Small().bytes(Form::Records);
    // Setting the first two bytes to 28 and 1 gives a little-endian leading length of 28 + 256 =
    // 284 instead of the file's own.
    records284[0] = 28, records284[1] = 1; // 284 little-endian
    // A binary stream whose header search never meets a model header.
    Post noHeader;
    noHeader.block(50100, "title");
    noHeader.chars("x", 70);
    const struct
    {
        std::string bytes;
        int status;
    } cases[] = {
        {upper, 12}, {records284, 12}, {noHeader.bytes(Form::Stream), 12}, {"", 12}, {"=be", 12}, {stream, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 5));
        EXPECT_EQ(open(c.bytes), c.status);
        // A refused open leaves the handle with no file.
        EXPECT_EQ(m_pf->file != nullptr, c.status == 0);
    }
    int status = -1;
    vdm_PostFileOpen(m_pf, (m_dir + "/missing.t16").c_str(), &status);
    // A file that does not exist gives 6, which is kept apart from the 12 for a malformed start.
    EXPECT_EQ(status, 6);
}

TEST_F(MarcPostFileTest, FormattedFieldsAndLines)
{
    // 'D' exponents; a record of two integers and a 48-character text on a 74-column line;
    // the next value starts on the next line; a line longer than any buffer reads whole.
    std::string text = "=beg=50100 (title)\n";
    // Both values are 13-column fields: 0.1234500D+01 reads as 1.2345 and -2.500000E-01 as -0.25.
    text += "0.1234500D+01-2.500000E-01\n";
    // Two 13-column integers plus the 48-character text fill 74 columns.
    text += "          101            3" + std::string("A name of exactly forty-eight characters long...") + "\n";
    text += "           42\n";
    std::string longLine;
    for (int k = 0; k < 40; ++k)
        longLine += "           " + std::to_string(10 + k);
    text += longLine + "\r\n";
    ASSERT_EQ(open(text), 0);
    EXPECT_EQ(next(), 50100);
    float reals[2];
    int status = -1;
    vdm_PostFileReadFloats(m_pf, 2, reals, &status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(reals[0], 1.2345f);
    EXPECT_FLOAT_EQ(reals[1], -0.25f);
    int ints[2];
    char name[64];
    vdm_PostFileReadIntsChars(m_pf, 2, ints, 48, name, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ints[0], 101);
    EXPECT_EQ(ints[1], 3);
    EXPECT_STREQ(name, "A name of exactly forty-eight characters long...");
    vdm_PostFileReadInts(m_pf, 1, ints, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ints[0], 42);
    std::vector<int> many(40);
    vdm_PostFileReadInts(m_pf, 40, many.data(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(many[0], 10);
    EXPECT_EQ(many[39], 49);
    // A field that is no number fails.
    ASSERT_EQ(open("=beg=50100 (t)\n          abc\n"), 0);
    EXPECT_EQ(next(), 50100);
    vdm_PostFileReadInts(m_pf, 1, ints, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(MarcPostFileTest, PositionsOfRecordFiles)
{
    Post p = Small();
    const std::string bytes = p.bytes(Form::Records);
    ASSERT_EQ(open(bytes), 0);
    EXPECT_EQ(next(), 50100);
    std::int64_t at = 0;
    vdm_PostFileTell(m_pf, &at);
    // 4 + 70 × 4 + 4 = 288.
    EXPECT_EQ(at, 288); // after the header record: its length word, 70 words, the length again
    char text[80];
    int status = 0;
    vdm_PostFileReadChars(m_pf, 10, text, &status);
    vdm_PostFileTell(m_pf, &at);
    EXPECT_EQ(at, -1) << "inside the 70-word record";
    // Ten values read plus sixty skipped consume all 70 words, so the position lands on a record
    // boundary again.
    vdm_PostFileSkip(m_pf, 60, &status);
    EXPECT_EQ(status, 0);
    vdm_PostFileTell(m_pf, &at);
    EXPECT_EQ(at, 288 + 288);
    // Seek back to a told position and read the same again.
    EXPECT_EQ(next(), 50200);
    vdm_PostFileTell(m_pf, &at);
    int first[30], again[30];
    vdm_PostFileReadInts(m_pf, 30, first, &status);
    vdm_PostFileSeek(m_pf, at, &status);
    EXPECT_EQ(status, 0);
    vdm_PostFileReadInts(m_pf, 30, again, &status);
    EXPECT_EQ(std::vector<int>(first, first + 30), std::vector<int>(again, again + 30));
    // A record whose trailing length differs from its leading one fails.
    std::string broken = bytes;
    // The second record starts at 288. Its 280 payload bytes end at 571, so its trailing length
    // starts at 288 + 284 = 572. Writing 9 into that low byte breaks the match with the leading
    // length.
    broken[288 + 284] = 9;
    ASSERT_EQ(open(broken), 0);
    EXPECT_EQ(next(), 50100);
    vdm_PostFileReadChars(m_pf, 70, text, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(MarcPostFileTest, StreamPositionsAndSkips)
{
    ASSERT_EQ(open(Small().bytes(Form::Stream, true)), 0);
    EXPECT_EQ(next(), 50100);
    std::int64_t at = 0;
    vdm_PostFileTell(m_pf, &at);
    // A stream has no record framing, so 70 words take exactly 280 bytes.
    EXPECT_EQ(at, 280);
    int status = 0;
    vdm_PostFileSkip(m_pf, 70, &status);
    EXPECT_EQ(next(), 50200);
    int h[30];
    vdm_PostFileReadInts(m_pf, 30, h, &status);
    // The file is swapped, yet header word 8 reads as the 3 that was written.
    EXPECT_EQ(h[8], 3) << "swapped back";
    // This counts the words left after the title header (70), the title text (70), the model
    // header's block header (70) and the 30 header words just read.
    EXPECT_EQ(vdm_PostFileMaxValues(m_pf), (static_cast<std::int64_t>(Small().bytes(Form::Stream).size()) - 4 * (70 + 70 + 70 + 30)) / 4);
    vdm_PostFileSkip(m_pf, 1000000, &status);
    // Skipping beyond the values that remain fails with status 1.
    EXPECT_EQ(status, 1);
}

} // namespace

} // namespace marc_post_file_test
