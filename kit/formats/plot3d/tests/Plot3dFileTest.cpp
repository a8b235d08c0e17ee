// The PLOT3D file record on generated files: the variant detection (encodings, byte order,
// record markers, block mode, dimension count, layout), the list-text tokens with repeats,
// and the probes that read ahead and return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/plot3d/tests/Plot3dFixture.h"

namespace plot3d_file_test {

namespace {

using p3dtest::Block;
using p3dtest::Doubles;
using p3dtest::Floats;
using p3dtest::Words;
using p3dtest::Writer;

// Each test gets its own directory, named after the running test, and one PLOT3D file record that
// SetUp constructs and TearDown destructs, so no state carries over from one test to the next.
class Plot3dFile : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("plot3d_file_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        vdm_PLOT3DFile_Construct(&m_file);
    }
    void TearDown() override
    {
        vdm_PLOT3DFile_Destruct(&m_file);
        KitTest::TearDown();
    }
    void open(const std::string& bytes)
    {
        int error = 0;
        // Writes the bytes to f.xyz in the test's directory and opens that path on the shared
        // record. A failed ASSERT here returns only from this helper, so the calling test goes on.
        vdm_PLOT3DFile_Open(&m_file, KitTestWriteIn(m_dir, "f.xyz", bytes).c_str(), &error);
        ASSERT_EQ(error, 0);
    }
    // Detection with block mode and dimension count to find: error, encoding, swap, block
    // mode, dimension count, layout, blocks.
    std::vector<int> detect(const std::string& bytes)
    {
        open(bytes);
        int mode = 0, layout = 0, ndim = 0, n = 0, error = 0;
        // Block mode, layout, dimension count and block count come back through the pointers,
        // while encoding and byte order are read off the record afterwards.
        vdm_PLOT3DFile_Detect(&m_file, &mode, &layout, &ndim, &n, &error);
        // A failing detection returns just {1}, so the expected vectors of failing cases below are
        // {1} and nothing more.
        if (error)
            return {1};
        return {0, m_file.encoding, m_file.swap, mode, ndim, layout, n};
    }
    std::string m_dir;
    vdm_PLOT3DFile m_file;
};

TEST_F(Plot3dFile, DetectionFindsEachVariant)
{
    Writer records4;
    records4.encoding = VDM_PLOT3D_RECORDS4;
    Writer records8 = records4;
    records8.encoding = VDM_PLOT3D_RECORDS8;
    Writer swapped;
    swapped.swap = true;
    Writer text;
    text.encoding = VDM_PLOT3D_TEXT;
    const std::vector<Block> two = {{3, 2, 2}, {2, 2, 2}};
    const int M = VDM_PLOT3D_MULTIPLE, S = VDM_PLOT3D_SINGLE, W = VDM_PLOT3D_WHOLE, U = VDM_PLOT3D_UNSTRUCTURED;
    // The expected vectors follow detect's order {error, encoding, swap, mode, ndim, layout,
    // blocks}. For example, "2\n4 0 1\n3 1 0\n0.5\n" gives two blocks, and the 0 among their sizes
    // makes the layout unstructured.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<int> expected;
    } cases[] = {
        {"first integer 3", Words({3, 2, 2}) + Floats({0.5f, 1.5f}), {0, VDM_PLOT3D_BINARY, 0, S, 3, W, 1}},
        {"first integer reversed", p3dtest::grid(swapped, two, 3), {0, VDM_PLOT3D_BINARY, 1, M, 3, W, 2}},
        {"2000000 both ways", Words({2000000, 1, 1, 1}), {1}},
        {"text", "2 2 1\n0.5 1.5 2.5 3.5\n", {0, VDM_PLOT3D_TEXT, 0, S, 3, W, 1}},
        {"list text", "1*2,2,1\n0.5,1.5,2.5,3.5\n", {0, VDM_PLOT3D_LIST, 0, S, 3, W, 1}},
        {"4-byte markers", p3dtest::grid(records4, two, 3), {0, VDM_PLOT3D_RECORDS4, 0, M, 3, W, 2}},
        {"8-byte markers", p3dtest::grid(records8, two, 3), {0, VDM_PLOT3D_RECORDS8, 0, M, 3, W, 2}},
        {"multi-block with a 0", "2\n4 0 1\n3 1 0\n0.5\n", {0, VDM_PLOT3D_TEXT, 0, M, 3, U, 2}},
        {"10 20 30 and a real", "10 20 30 0.5 0.5\n", {0, VDM_PLOT3D_TEXT, 0, S, 3, W, 1}},
        {"10 20 and a real", "10 20 0.5 0.5 0.5\n", {0, VDM_PLOT3D_TEXT, 0, S, 2, W, 1}},
        {"multi-block 2D text", p3dtest::grid(text, {{3, 2, 1}, {2, 2, 1}}, 2), {0, VDM_PLOT3D_TEXT, 0, M, 2, W, 2}},
        {"a tab makes it binary, and implausible", "2\t2 1\n", {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect(c.bytes), c.expected) << c.what;
}

TEST_F(Plot3dFile, RecordsWithFourByteMarkersAreKnownAfterTwoRecords)
{
    // Two good records and then anything: the walk does not go further.
    Writer w;
    w.encoding = VDM_PLOT3D_RECORDS4;
    w.intGroup({1});
    w.intGroup({2, 2, 1});
    // Index 1 is the encoding. The first record is 12 bytes (marker, the integer 1, marker) and
    // the second is 20 (marker, three integers, marker). The 13 trailing 0x7f bytes form no
    // record, so this passes only if detection settles after those two records.
    EXPECT_EQ(detect(w.out + std::string(13, '\x7f'))[1], VDM_PLOT3D_RECORDS4);
}

TEST_F(Plot3dFile, ListTextRepeatsAndLongLines)
{
    std::string line = "3*0.5";
    for (int k = 0; k < 200; ++k)
        line += ", " + std::to_string(k) + ".25";
    open(line + "\n2*7,8\n");
    // The encoding is set by hand instead of detected, and the record is rewound, so the read
    // below starts at the first value under list rules.
    m_file.encoding = VDM_PLOT3D_LIST;
    vdm_PLOT3DFile_Rewind(&m_file);
    std::vector<float> v(203);
    int error = 0;
    vdm_PLOT3DFile_ReadReals(&m_file, 203, v.data(), &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 0.5f);
    EXPECT_EQ(v[3], 0.25f);
    // The repeat fills v[0] to v[2], so k = 0 lands at v[3] (0.25) and k = 199 at v[202] (199.25).
    EXPECT_EQ(v[202], 199.25f);
    int ints[3] = {};
    // The reads continue onto the next line, where "2*7,8" expands to 7, 7, 8.
    vdm_PLOT3DFile_ReadInts(&m_file, 3, ints, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[1], 7);
    EXPECT_EQ(ints[2], 8);
    // All of both lines is used up, so reading one more integer fails.
    vdm_PLOT3DFile_ReadInts(&m_file, 1, ints, &error);
    EXPECT_EQ(error, 1) << "nothing left";
}

// Repeats further on in a file that the detection took for plain text.
TEST_F(Plot3dFile, PlainTextRepeats)
{
    // "4*0.25" expands to four reals between 1.5 and 2.5, giving six in all, and "2*3 4" gives the
    // integers 3, 3, 4.
    open("1.5 4*0.25 2.5\n2*3 4\n");
    m_file.encoding = VDM_PLOT3D_TEXT;
    vdm_PLOT3DFile_Rewind(&m_file);
    float v[6];
    int error = 0;
    vdm_PLOT3DFile_ReadReals(&m_file, 6, v, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{1.5f, 0.25f, 0.25f, 0.25f, 0.25f, 2.5f}));
    int ints[3];
    vdm_PLOT3DFile_ReadInts(&m_file, 3, ints, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(std::vector<int>(ints, ints + 3), (std::vector<int>{3, 3, 4}));
}

TEST_F(Plot3dFile, TextIntegersRefuseRealsAndImplausibleValues)
{
    struct Case
    {
        const char* text;
        int error;
        int value;
    } cases[] = {{"12 ", 0, 12}, {"1.5 ", 1, 0}, {"2000000 ", 1, 2000000}, {"-3 ", 1, -3}, {"x ", 1, 0}};
    for (const Case& c : cases) {
        open(c.text);
        m_file.encoding = VDM_PLOT3D_TEXT;
        vdm_PLOT3DFile_Rewind(&m_file);
        int v = 0, error = 0;
        vdm_PLOT3DFile_ReadInts(&m_file, 1, &v, &error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(Plot3dFile, ProbesReadAheadAndReturn)
{
    // The file is 20 bytes: two 4-byte reals (1e12 and 2.0) and then the integers 1, 0 and -1.
    open(Floats({1.0e12f, 2.0f}) + Words({1, 0, -1}));
    vdm_PLOT3DFile_Rewind(&m_file);
    float buffer[8];
    int flag = -1;
    vdm_PLOT3DFile_ProbeSingle(&m_file, 1e10, 2, buffer, &flag);
    EXPECT_EQ(flag, 0) << "1e12 is beyond the bound: double precision";
    // The probe leaves the position where it started, at offset 0.
    EXPECT_EQ(vdm_FileTell(&m_file, nullptr), 0);
    int error = 0;
    // Skips the two 4-byte reals, 8 bytes, so the position is on the three integers.
    vdm_PLOT3DFile_SkipValues(&m_file, 2, 0, &error);
    int ints[3];
    vdm_PLOT3DFile_ProbeIblank(&m_file, 1, 3, ints, &flag);
    EXPECT_EQ(flag, 1);
    // Only 12 bytes remain, which is three integers, so asking for four runs past the end and the
    // probe fails.
    vdm_PLOT3DFile_ProbeIblank(&m_file, 1, 4, ints, &flag);
    EXPECT_EQ(flag, 0) << "past the end";
    // Both probes returned to where they began, so the three integers are still read in full here.
    vdm_PLOT3DFile_ReadInts(&m_file, 3, ints, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ints[2], -1);
}

} // namespace

} // namespace plot3d_file_test
