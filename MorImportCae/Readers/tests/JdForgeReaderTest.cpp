/*
 * Checks the Forge result reader end to end with gtest: classifying file names and building
 * state-file names, reading length-framed binary blocks in either byte order, parsing the several
 * .don data-file dialects, finding the files of parallel runs, and discovering die geometries from
 * .die, .out and .dr3 files. Most tests run on the ForgeTest fixture's reader and folder, use
 * BlockWriter to lay out block files byte by byte, and compare the text returned by capture
 * against expected messages. Several tests set reader state (file type, increments, zero padding)
 * before the call under test, because name building and file opening depend on it. Files opened
 * during a test are handed back with AddOpenFile so the reader closes them.
 */
#include "MorImportCae/Readers/tests/JdForgeTestSupport.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <cmath>
#include <functional>

namespace jd_forge_reader_test {

namespace {

// ---- File kinds and names -----------------------------------------------------------------

TEST(ForgeNaming, KindsPrefixesAndIncrementTexts)
{
    // Each case gives the kind, prefix and increment text expected for one path. The table shows a
    // few edge rules: upper-case extensions are FT_UNKNOWN, a ".lnk" suffix still yields FG3, a
    // name with no digits has increment "", and an all-digit or extension-less name, or an empty
    // path, gives "-1".
    const struct
    {
        const char* path;
        int kind;
        const char* prefix;
        const char* increment;
    } cases[] = {
        {"/run/billet00010.fg3", FT_FG3, "/run/billet", "00010"},
        {"/run/billet00010.fg3.lnk", FT_FG3, "/run/billet00010.fg", "00010"},
        {"/run/BILLET00010.FG3", FT_UNKNOWN, "/run/BILLET", "00010"},
        {"/run/billet.fg3", FT_FG3, "/run/billet", ""},
        {"/run/00010.fg3", FT_FG3, "/run/", "-1"},
        {"/run.fg3/model.txt", FT_UNKNOWN, "/run.fg3/model", ""},
        {"/x.don.d/part", FT_UNKNOWN, "/x.don.d/part", "-1"},
        {"C:\\run\\tool5.dr2", FT_DR3, "C:\\run\\tool", "5"},
        {"die.die", FT_DIE, "die", ""},
        {"grid.mrk", FT_MRK, "grid", ""},
        {"mesh.may", FT_MAY, "mesh", ""},
        {"a7.in3", FT_IN3, "a", "7"},
        {"a7.th3", FT_TH3, "a", "7"},
        {"a7.fr3", FT_FR3, "a", "7"},
        {"a7.fg2", FT_FG2, "a", "7"},
        {"job.don", FT_DON, "job", ""},
        {"job.don.fg3", FT_FG3, "job.don", ""},
        {".fg3", FT_UNKNOWN, "", "-1"},
        {"", FT_UNKNOWN, "", "-1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The kind is taken from the extension only, so "/run.fg3/model.txt" stays FT_UNKNOWN even
        // though a folder carries a known extension.
        EXPECT_EQ(JdForgeReader::GetFileType(wide(c.path)), c.kind);
        EXPECT_EQ(narrow(JdForgeReader::GetFilePrefix(wide(c.path))), c.prefix);
        // The increment text is computed from the file-name part alone, not from the full path.
        EXPECT_EQ(narrow(JdForgeReader::GetIncrementText(WqGetFileName(wide(c.path), true))), c.increment);
    }
}

TEST(ForgeNaming, StateFileNamesAndExtensions)
{
    ForgeProbe reader;
    // AddGeometry creates one group holding the given prefix; a second prefix added to that group
    // stands for a second domain or process.
    YxForgeGeometry* g = reader.AddGeometry(FT_FG3, wide("/run/billet"), wide(""));
    g->m_aGroups[0]->m_asPrefixes.Add(wide("/run/billet_p2"));
    const YxForgeGeometryGroup* group = g->m_aGroups[0].get();
    reader.setFileType(FT_FG3);
    // With padding on, increment 10 is written as five digits, "00010", between prefix and
    // extension.
    reader.setZeroPadded(true);
    EXPECT_EQ(narrow(reader.GetStateFileName(10, 0, group)), "/run/billet00010.fg3");
    EXPECT_EQ(narrow(reader.GetStateFileName(10, 1, group)), "/run/billet_p200010.fg3");
    // Prefix index 2 is past the group's two prefixes, so no name is built and the result is
    // empty.
    EXPECT_EQ(narrow(reader.GetStateFileName(10, 2, group)), "");
    reader.setZeroPadded(false);
    EXPECT_EQ(narrow(reader.GetStateFileName(10, 0, group)), "/run/billet10.fg3");

    // Extensions follow the reader's own file type: with FG3 the die result extension is ".dr3",
    // after switching to FG2 it becomes ".dr2"; FT_OUT and FT_UNKNOWN have no extension.
    EXPECT_EQ(narrow(reader.GetFileExtension(FT_DR3)), ".dr3");
    EXPECT_EQ(narrow(reader.GetFileExtension(FT_OUT)), "");
    EXPECT_EQ(narrow(reader.GetFileExtension(FT_UNKNOWN)), "");
    reader.setFileType(FT_FG2);
    EXPECT_EQ(narrow(reader.GetFileExtension(FT_DR3)), ".dr2");
}

TEST(ForgeNaming, AnalysisGroupAndDieCount)
{
    ForgeProbe reader;
    // With no geometries there is no analysis group and the analysis prefix is empty.
    EXPECT_EQ(reader.FindAnalysisGroup(), nullptr);
    EXPECT_EQ(narrow(reader.GetAnalysisPrefix()), "");
    reader.AddGeometry(FT_MAY, wide("/run/mesh.may"), wide(""));
    reader.AddGeometry(FT_DIE, wide("/run/a.die"), wide(""));
    reader.AddGeometry(FT_FR3, wide("/run/job"), wide("part"));
    reader.AddGeometry(FT_OUT, wide("/run/t.out"), wide(""));
    reader.AddGeometry(FT_FG3, wide("/run/other"), wide(""));
    // Of the five geometries, the FR3 one added before the FG3 one is the one returned, and its
    // group carries the name passed to AddGeometry.
    ASSERT_NE(reader.FindAnalysisGroup(), nullptr);
    EXPECT_EQ(narrow(reader.FindAnalysisGroup()->m_sName), "part");
    EXPECT_EQ(narrow(reader.GetAnalysisPrefix()), "/run/job");
    // Two of the five geometries added above count as die groups.
    EXPECT_EQ(reader.CountDieGroups(), 2);
    // Each group keeps a back pointer to the geometry that owns it.
    EXPECT_EQ(reader.geometries()[2]->m_aGroups[0]->m_pGeometry, reader.geometries()[2].get());

    YxForgeGeometry empty;
    // A geometry with no groups reports FT_UNKNOWN.
    EXPECT_EQ(empty.GetFileType(), FT_UNKNOWN);
}

// The reader keeps up to five open files; a null handle is ignored, and adding a sixth closes all
// of them so the count drops to zero. Close releases whatever is still held.
TEST_F(ForgeTest, OpenFileListClosesAllOnTheSixth)
{
    write("f", "x");
    for (int i = 0; i < 5; ++i)
        reader.AddOpenFile(std::fopen(path("f").c_str(), "rb"));
    EXPECT_EQ(reader.openFiles(), 5u);
    reader.AddOpenFile(nullptr);
    EXPECT_EQ(reader.openFiles(), 5u);
    reader.AddOpenFile(std::fopen(path("f").c_str(), "rb"));
    EXPECT_EQ(reader.openFiles(), 0u);
    reader.AddOpenFile(std::fopen(path("f").c_str(), "rb"));
    reader.Close();
    EXPECT_EQ(reader.openFiles(), 0u);
}

// ---- Block files --------------------------------------------------------------------------

TEST_F(ForgeTest, BlockPrimitivesReadTheSameValuesInEitherByteOrder)
{
    // The same layout is written little-endian and then big-endian; every read must return
    // identical values, which shows the reader detects the order from the file itself.
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        BlockWriter w;
        w.big = big;
        w.section(".POSITIONS", "TYPE=RE8, NBVAL= 2 ,DIM=3", [&] { w.re8({1.5, -2.0, 3.25, 4.0, 5.0, 6.0}); });
        // A 600-character text block; it comes back cut to 511 characters, so long text is
        // truncated rather than rejected.
        w.chars(std::string(600, 'a').replace(0, 3, "xyz"));
        w.re4({7.5f});  // one value: no trailing length
        w.word(-4);     // a lone marker word
        w.ints({11, -12});
        w.re4({1.0f, 2.0f});
        w.re8({0.125});
        w.chars(".END");
        write("b.fg3", w.out);

        std::FILE* f = open("b.fg3");
        ASSERT_NE(f, nullptr);
        // Opening the file has already set swapBytes to match the order it was written in.
        EXPECT_EQ(reader.swapBytes(), big);
        WqString text;
        ASSERT_TRUE(reader.ReadBlockToChar(f, text));
        EXPECT_EQ(narrow(text), ".POSITIONS");
        WqString header;
        ASSERT_TRUE(reader.ReadBlockToChar(f, header));
        // Header values are trimmed, so " 2 " reads as "2".
        EXPECT_EQ(narrow(JdForgeReader::GetHeaderValue(header, wide("NBVAL"))), "2");
        WqVector v[2];
        // NBVAL 2 with DIM 3 fills two vectors from six doubles.
        ASSERT_TRUE(reader.ReadFloatBlock(f, v, 2, wide("RE8")));
        EXPECT_EQ(v[0], WqVector(1.5, -2.0, 3.25));
        EXPECT_EQ(v[1], WqVector(4.0, 5.0, 6.0));
        ASSERT_TRUE(reader.ReadBlockToChar(f, text));
        EXPECT_EQ(text.GetLengthConst(), 511);
        EXPECT_EQ(narrow(text).substr(0, 4), "xyza");
        float one = 0;
        ASSERT_TRUE(reader.ReadFloatBlock(f, &one, 1, wide("RE4")));
        EXPECT_EQ(one, 7.5f);
        ASSERT_TRUE(reader.SkipBlock(f));
        // An integer block read word by word: leading length 8 (two 4-byte values), 11, -12, then
        // trailing length 8.
        EXPECT_EQ(reader.ReadInt4(f), 8);
        EXPECT_EQ(reader.ReadInt4(f), 11);
        EXPECT_EQ(reader.ReadInt4(f), -12);
        EXPECT_EQ(reader.ReadInt4(f), 8);
        double two[2];
        // RE4 data may be read into doubles and RE8 data into floats; the reader converts to the
        // caller's element type.
        ASSERT_TRUE(reader.ReadFloatBlock(f, two, 2, wide("RE4")));
        EXPECT_EQ(two[0], 1.0);
        EXPECT_EQ(two[1], 2.0);
        float eighth = 0;
        ASSERT_TRUE(reader.ReadFloatBlock(f, &eighth, 1, wide("RE8")));
        EXPECT_EQ(eighth, 0.125f);
        ASSERT_TRUE(reader.ReadBlockToChar(f, text));
        EXPECT_EQ(narrow(text), ".END");
        EXPECT_FALSE(reader.readError());
        // Reading past the end yields 0 and sets the read error flag, which was clear before.
        EXPECT_EQ(reader.ReadInt4(f), 0);
        EXPECT_TRUE(reader.readError());
        reader.AddOpenFile(f);
    }
}

// Each section is a name block, a header block and a payload block; FindKeywordBlock skips whole
// sections until a name matches one of the "|"-separated alternatives.
TEST_F(ForgeTest, KeywordSearchSkipsOtherSections)
{
    BlockWriter w;
    w.section(".COMMENT", "t = 1.5", [&] { w.chars("text"); });
    w.section(".VALELTVOL", "NBVAL=1,TYPE=RE4", [&] { w.re4({2.0f, 3.0f}); });
    w.section(".POS_OUTILS", "NBVAL=1", [&] { w.word(-4); });
    w.section(".VALNOE", "NBVAL=2,TYPE=RE4", [&] { w.re4({4.0f, 5.0f}); });
    write("k.fg3", w.out);
    std::FILE* f = open("k.fg3");
    ASSERT_NE(f, nullptr);
    WqString found;
    // .COMMENT is skipped, and the first match in file order, .VALELTVOL, is reported even though
    // .VALNOE is listed first in the pattern.
    ASSERT_TRUE(reader.FindKeywordBlock(f, wide(".VALNOE|.VALELTVOL"), &found));
    EXPECT_EQ(narrow(found), ".VALELTVOL");
    // Two skips pass the header and payload of .VALELTVOL so the next search starts at
    // .POS_OUTILS, which it must skip too.
    ASSERT_TRUE(reader.SkipBlock(f));
    ASSERT_TRUE(reader.SkipBlock(f));
    ASSERT_TRUE(reader.FindKeywordBlock(f, wide(".VALNOE|.VALELTVOL"), &found));
    EXPECT_EQ(narrow(found), ".VALNOE");
    WqString header;
    ASSERT_TRUE(reader.ReadBlockToChar(f, header));
    // CheckBlockLength compares the next block's byte length with count times size (2 × 4 = 8) and
    // leaves the file position unchanged: after a passing and a failing check the payload can
    // still be read.
    ASSERT_TRUE(reader.CheckBlockLength(f, 2, 4));
    EXPECT_FALSE(reader.CheckBlockLength(f, 3, 4));
    float values[2];
    ASSERT_TRUE(reader.ReadFloatBlock(f, values, 2, JdForgeReader::GetHeaderValue(header, wide("TYPE"))));
    EXPECT_EQ(values[1], 5.0f);
    // No further .VALNOE exists before end of file, so the search fails; a null pointer is
    // accepted when the caller doesn't need the matched name.
    EXPECT_FALSE(reader.FindKeywordBlock(f, wide(".VALNOE"), nullptr));
    reader.AddOpenFile(f);
}

// Each case looks up one key in a comma-separated KEY=VALUE header. Spaces around values are
// trimmed; "NOM = a=b" yields only "a"; UNIT after the empty ",," field and the absent NEL both
// yield ""; keys match case-sensitively, so "nbval" is not found.
TEST(ForgeBlocks, HeaderValues)
{
    const WqString header = wide("TYPE=RE8, NBVAL= 120 ,DIM=3, NOM = a=b,,UNIT=mm");
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {{"TYPE", "RE8"}, {"NBVAL", "120"}, {"DIM", "3"}, {"NOM", "a"}, {"UNIT", ""}, {"NEL", ""}, {"nbval", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(narrow(JdForgeReader::GetHeaderValue(header, wide(c.key))), c.value) << c.key;
}

// Ten WqVector values in RE8 need 10 × 24 = 240 bytes. 263 is accepted and 264 (room for an
// eleventh vector) is not, so the length may exceed the need by less than one element; RE4 needs
// 120 and 132 is rejected. Negative lengths and types other than RE4/RE8 fail with their own
// messages.
TEST_F(ForgeTest, FloatBlockCountMustMatchItsLength)
{
    const struct
    {
        int32_t length;
        const char* type;
        bool ok;
        const char* message;
    } cases[] = {
        {240, "RE8", true, ""},
        {263, "RE8", true, ""},
        {239, "RE8", false, "Number of nodes (RE8) not matching number of bytes"},
        {264, "RE8", false, "Number of nodes (RE8) not matching number of bytes"},
        {120, "RE4", true, ""},
        {132, "RE4", false, "Number of nodes (RE4) not matching number of bytes"},
        {-4, "RE4", false, "Number of nodes (RE4) not matching number of bytes"},
        {240, "RE2", false, "Illegal type (RE4/RE8) specified"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        BlockWriter w;
        w.word(c.length);
        // A negative length gets no payload bytes at all.
        w.out += std::string(c.length > 0 ? static_cast<std::size_t>(c.length) : 0, '\0');
        w.word(c.length);
        w.chars(".NEXT");
        write("v.fg3", w.out);
        std::FILE* f = open("v.fg3");
        ASSERT_NE(f, nullptr);
        WqVector v[10];
        bool ok = false;
        const std::string out = capture([&] { ok = reader.ReadFloatBlock(f, v, 10, wide(c.type)); });
        EXPECT_EQ(ok, c.ok);
        // For passing cases the message is empty, and find("") always matches, so only failures
        // actually check the output.
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (ok)
        {
            // The next block starts right after the payload.
            WqString next;
            ASSERT_TRUE(reader.ReadBlockToChar(f, next));
            EXPECT_EQ(narrow(next), ".NEXT");
        }
        std::fclose(f);
    }
}

// The length word says 80 bytes, exactly 10 × 8, yet only 24 follow; the length check fails and
// the float read reports an error instead of returning partial data.
TEST_F(ForgeTest, TruncatedBlocksFail)
{
    {
        BlockWriter w;
        w.word(80);
        w.re8Values({1, 2, 3});
        write("t.fg3", w.out);
        std::FILE* f = open("t.fg3");
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(reader.CheckBlockLength(f, 10, 8));
        double v[10];
        bool ok = true;
        const std::string out = capture([&] { ok = reader.ReadFloatBlock(f, v, 10, wide("RE8")); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("Error reading float block"), std::string::npos);
        std::fclose(f);
    }
    {
        // A text block announcing 20 bytes with three present must fail instead of returning
        // "abc".
        BlockWriter w;
        w.word(20);
        w.out += "abc";
        write("c.fg3", w.out);
        std::FILE* f = open("c.fg3");
        ASSERT_NE(f, nullptr);
        WqString text;
        bool ok = true;
        const std::string out = capture([&] { ok = reader.ReadBlockToChar(f, text); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("Error reading character block"), std::string::npos);
        std::fclose(f);
    }
    {
        // A keyword search in a damaged file ends instead of running on.
        BlockWriter w;
        // The payload holds a length word of 2^30 bytes, far beyond the file, so skipping it must
        // end the search.
        w.section(".A", "x", [&] { w.word(1 << 30); });
        write("d.fg3", w.out);
        std::FILE* f = open("d.fg3");
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(reader.FindKeywordBlock(f, wide(".B"), nullptr));
        std::fclose(f);
    }
}

// Each tensor entry starts with a group count n followed by n groups of six components. n > 1
// entries are averaged: (1..6), (2..7) and (3..8) give (2..7). A single group is kept as is, and a
// count of 0 still reads one group.
TEST_F(ForgeTest, TensorBlocksAverageTheirGroups)
{
    for (bool re8 : {false, true})
    {
        SCOPED_TRACE(re8 ? "RE8" : "RE4");
        std::vector<double> payload = {3, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 8,  // mean 2..7
                                       1, 9, 8, 7, 6, 5, 4,                                    // as is
                                       0, 1, 1, 1, 1, 1, 1};                                   // one group
        BlockWriter w;
        // The RE8 pass is also big-endian, so tensor parsing is covered with byte swapping too.
        w.big = re8;
        if (re8)
            w.re8(payload);
        else
            w.re4(std::vector<float>(payload.begin(), payload.end()));
        w.chars(".NEXT");
        write("t.fg3", w.out);

        std::FILE* f = open("t.fg3");
        ASSERT_NE(f, nullptr);
        WqSymmetricTensor t[4];
        // count is in and out: it gives the room in t (4) and returns the number of tensors read
        // (3).
        int count = 4;
        ASSERT_TRUE(reader.ReadFloatBlock(f, t, count, wide(re8 ? "RE8" : "RE4")));
        ASSERT_EQ(count, 3);
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_FLOAT_EQ(t[0][k], static_cast<float>(k + 2));
            EXPECT_FLOAT_EQ(t[1][k], static_cast<float>(9 - k));
            EXPECT_FLOAT_EQ(t[2][k], 1.0f);
        }
        WqString next;
        ASSERT_TRUE(reader.ReadBlockToChar(f, next));
        // After the tensors the file is positioned on the next block.
        EXPECT_EQ(narrow(next), ".NEXT");

        // No more tensors than the caller has room for.
        ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
        // Room for two tensors while three are stored must fail, not overrun the array.
        count = 2;
        std::string out = capture([&] { EXPECT_FALSE(reader.ReadFloatBlock(f, t, count, wide(re8 ? "RE8" : "RE4"))); });
        EXPECT_NE(out.find("more tensors"), std::string::npos);
        std::fclose(f);
    }
    // An entry announcing more groups than the block holds.
    BlockWriter w;
    // A group count of 1000 with only six values after it is rejected rather than read beyond the
    // block.
    w.re8({1000, 1, 2, 3, 4, 5, 6});
    write("u.fg3", w.out);
    std::FILE* f = open("u.fg3");
    WqSymmetricTensor t[4];
    int count = 4;
    const std::string out = capture([&] { EXPECT_FALSE(reader.ReadFloatBlock(f, t, count, wide("RE8"))); });
    EXPECT_NE(out.find("more values than the block"), std::string::npos);
    std::fclose(f);
}

TEST_F(ForgeTest, StateAndDieResultFilesOpenByIncrement)
{
    BlockWriter big;
    big.big = true;
    big.chars(".COMMENT");
    write("run00010.fg3", big.out);
    // The second domain's file holds only "x"; opening checks for the file, not its content.
    write("run_p200010.fg3", "x");
    BlockWriter little;
    little.chars(".UTIL_OUTIL");
    write("run00010.dr3", little.out);

    reader.AddGeometry(FT_DIE, wide(dir() + "a.die"), wide(""));
    YxForgeGeometry* g = reader.AddGeometry(FT_FG3, wide(dir() + "run"), wide(""));
    g->m_aGroups[0]->m_asPrefixes.Add(wide(dir() + "run_p2"));
    // The first argument of OpenStateResultFile indexes this list, so index 0 means increment 0
    // (no such file) and index 1 means increment 10.
    reader.setIncrements({0, 10});
    reader.setZeroPadded(true);
    EXPECT_EQ(reader.OpenStateResultFile(0, 0, 0), nullptr);  // increment 0 has no file
    std::FILE* f = reader.OpenStateResultFile(1, 0, 0);
    ASSERT_NE(f, nullptr);
    // Opening a state file sets the byte order from that file; the big-endian .fg3 turns swapping
    // on.
    EXPECT_TRUE(reader.swapBytes());
    reader.AddOpenFile(f);
    f = reader.OpenStateResultFile(1, 1, 0);
    ASSERT_NE(f, nullptr);
    reader.AddOpenFile(f);
    // Prefix index 2, a nonzero last argument and increment index 2 (past the list) each give
    // null.
    EXPECT_EQ(reader.OpenStateResultFile(1, 2, 0), nullptr);
    EXPECT_EQ(reader.OpenStateResultFile(1, 0, 1), nullptr);
    EXPECT_EQ(reader.OpenStateResultFile(2, 0, 0), nullptr);

    // The die result name is built only once a DR3 geometry exists; then it is its prefix, the
    // padded increment and ".dr3".
    EXPECT_EQ(narrow(reader.GetDieResultFileName(10)), "");
    reader.AddGeometry(FT_DR3, wide(dir() + "run"), wide(""));
    EXPECT_EQ(narrow(reader.GetDieResultFileName(10)), dir() + "run00010.dr3");
    f = reader.OpenDieResultFile(1);
    ASSERT_NE(f, nullptr);
    // The little-endian .dr3 switches swapping back off, so byte order is tracked per opened file.
    EXPECT_FALSE(reader.swapBytes());
    reader.AddOpenFile(f);
    // A negative increment index opens nothing.
    EXPECT_EQ(reader.OpenDieResultFile(-1), nullptr);
}

// ---- Data files ---------------------------------------------------------------------------

struct DataFileCase
{
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::string> prefixes;  // relative to the folder
    std::vector<std::string> objectNames;
    // Expected substring of the captured output; empty for passing cases.
    const char* message;
    int code;
};

// Cases cover the dialects: ".fichier" (keywords case-insensitive, "!" starts a comment),
// ".INCREMENT" with "..SOUS-DOMAINE<n>" sections, ".FILE" with an optional ".TOOLS" list, and
// ".OBJETS". Values keep inner spaces but lose trailing ones; FOUT and REFER take only the first
// word. A domain without a name gets "Domain <n>". Index 0 or tool numbers above the limit are
// format errors, and a missing end marker is a read error.
TEST_F(ForgeTest, DataFileDialects)
{
    const DataFileCase cases[] = {
        {"fichier",
         "! comment line\n.fichier\n  nomgen = billet  ! the prefix\nFOUT = tools.out extra\nFMAY_NAME = My Part \n"
         ".fin fichier\n",
         true, {"billet"}, {"My Part"}, "", 0},
        {"increment",
         ".INCREMENT\nNBSD = 2\n.FIN INCREMENT\n..SOUS-DOMAINE1\n.FICHIER\nNOMGEN = dom1\n.FIN FICHIER\n"
         "..SOUS-DOMAINE2\nskipped\n.FICHIER\nNOMGEN = dom2\nFMAYNAME = Second one\n.FIN FICHIER\n",
         true, {"dom1", "dom2"}, {"Domain 1", "Second one"}, "", 0},
        {"increment lower-case nbsd",
         ".INCREMENT\nnbsd = 2\n.FIN INCREMENT\n", false, {}, {}, "Not forge and not tform", WQ_ERR_INVALID},
        {"increment lower-case section",
         ".INCREMENT\nNBSD = 1\n.FIN INCREMENT\n..SOUS-DOMAINE1\n.fichier\nNOMGEN = d\n.fin fichier\n", false, {}, {},
         "Error reading .don file with .INCREMENT block", WQ_ERR_READ},
        {"file and tools",
         ".FILE\nREFER = part extra words\n.END FILE\n.TOOLS\nFILE1 = upper.die\nfile2 = lower.die\n.ENDTOOLS\n", true,
         {"part"}, {}, "", 0},
        {"file without tools", ".FILE\nREFER = part\n.ENDFILE\n", true, {"part"}, {}, "", 0},
        {"objects",
         ".OBJETS\nPROJECTNAME = My Project\nSIMULATIONNAME = Sim 1\nNBSD = 3\n"
         "OBJET3, NOMGEN = third , NAME = Third Body\n.FIN OBJETS\n",
         true, {"", "", "third"}, {"", "", "Third Body"}, "", 0},
        {"objects and nbsd",
         ".INCREMENT\nNBSD = 2\n.FIN INCREMENT\n.OBJETS\nNBSD = 1\nOBJET1, NOMGEN = one\n.FIN OBJETS\n", true, {"one"},
         {}, "", 0},
        {"objects count mismatch", ".OBJETS\nNBSD = 2\nOBJET1, NOMGEN = one\n.FIN OBJETS\n", false, {}, {},
         "does not match the domains", WQ_ERR_INVALID},
        {"object zero", ".OBJETS\nNBSD = 1\nOBJET0, NOMGEN = one\n.FIN OBJETS\n", false, {}, {},
         "Error parsing \"OBJET, ..\" info.", WQ_ERR_INVALID},
        {"tool beyond the limit", ".OBJETS\nOUTIL100001, NAME = x\n.FIN OBJETS\n", false, {}, {},
         "Error parsing \"OUTILX, ..\" info.", WQ_ERR_INVALID},
        {"objects without end", ".OBJETS\nNBSD = 1\nOBJET1, NOMGEN = one\n", false, {}, {}, "Read error", WQ_ERR_READ},
        {"no dialect", "NOMGEN = x\n", false, {}, {}, "Not forge and not tform", WQ_ERR_INVALID},
        {"fichier without end", ".FICHIER\nNOMGEN = x\n", false, {}, {}, "Error reading file", WQ_ERR_READ},
        {"increment without end", ".INCREMENT\nNBSD = 1\n", false, {}, {}, "Error reading file", WQ_ERR_READ},
        {"tools without end", ".FILE\nREFER = p\n.END FILE\n.TOOLS\nFILE = a.die\n", false, {}, {},
         "Error reading file", WQ_ERR_READ},
    };
    for (const DataFileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("job.don", c.text);
        YxForgeDataFileData data;
        WqError error;
        bool ok = false;
        // ReadDataFile fills data and reports failures both in the returned flag and through the
        // optional WqError.
        const std::string out = capture([&] { ok = reader.ReadDataFile(wide(path("job.don")), data, &error); });
        ASSERT_EQ(ok, c.ok) << out;
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // Failed reads leave nothing meaningful in data, so only successful cases check contents.
        if (!ok)
            continue;
        ASSERT_EQ(data.asResultPrefixes.GetCount(), static_cast<int>(c.prefixes.size()));
        for (std::size_t i = 0; i < c.prefixes.size(); ++i)
            EXPECT_EQ(narrow(data.asResultPrefixes.GetAt(static_cast<int>(i))),
                      c.prefixes[i].empty() ? "" : dir() + c.prefixes[i]);
        ASSERT_EQ(data.asObjectNames.GetCount(), static_cast<int>(c.objectNames.size()));
        for (std::size_t i = 0; i < c.objectNames.size(); ++i)
            EXPECT_EQ(narrow(data.asObjectNames.GetAt(static_cast<int>(i))), c.objectNames[i]);
    }
    // Per-dialect fields beyond prefixes and names.
    write("job.don", cases[0].text);
    YxForgeDataFileData fichier;
    ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), fichier, nullptr));
    // FOUT keeps only "tools.out", its first word, joined to the folder.
    EXPECT_EQ(narrow(fichier.sOutDieFile), dir() + "tools.out");

    write("job.don", cases[4].text);
    YxForgeDataFileData tools;
    ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), tools, nullptr));
    ASSERT_EQ(tools.asToolFiles.GetCount(), 2);
    // Tool files keep their listed order and, like prefixes, are joined to the folder; "file2"
    // matches in lower case.
    EXPECT_EQ(narrow(tools.asToolFiles.GetAt(1)), dir() + "lower.die");
}

// The object block gives project and simulation names, processor count and rank, the .out file and
// names for tools and objects; a lower-case ".parallel" section after it is read as well.
TEST_F(ForgeTest, ObjectBlockProcessorsToolsAndParallelSection)
{
    write("job.don", ".OBJETS\nPROJECTNAME = P\nSIMULATIONNAME = S\nNBSD = 1\nNBPROC = 4, RANK = 3\nFOUT = dies.out\n"
                     "OUTIL2, NAME = lower die \noutil1 , name=upper\nOBJET1, NOMGEN = billet, NAME = Billet,, NAME = x\n"
                     ".FIN OBJETS\nother\n.parallel\nNPROC = 4\nROOTNAME = part\n.FIN PARALLEL\n");
    YxForgeDataFileData data;
    ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), data, nullptr));
    EXPECT_EQ(narrow(data.sProjectName), "P");
    EXPECT_EQ(narrow(data.sSimulationName), "S");
    EXPECT_EQ(data.iNumProcessors, 4);
    // RANK is 1-based: rank 3 becomes processor index 2.
    EXPECT_EQ(data.iProcessorIndex, 2);
    EXPECT_EQ(narrow(data.sOutDieFile), dir() + "dies.out");
    ASSERT_EQ(data.asToolNames.GetCount(), 2);
    // Tools are stored by their number, not by order of appearance: OUTIL2 comes first in the file
    // but lands at index 1, and "outil1 , name=upper" is accepted in lower case.
    EXPECT_EQ(narrow(data.asToolNames.GetAt(0)), "upper");
    EXPECT_EQ(narrow(data.asToolNames.GetAt(1)), "lower die");
    // Only the first NAME of the object line is kept; the one after the empty ",," field is
    // ignored.
    EXPECT_EQ(narrow(data.asObjectNames.GetAt(0)), "Billet");
    EXPECT_EQ(data.iParallelProcesses, 4);
    EXPECT_EQ(narrow(data.sParallelRootName), "part");

    // An NBPROC that is not a number is ignored, leaving the serial defaults: one processor, index
    // 0 and no parallel section (-1).
    write("job.don", ".OBJETS\nNBSD = 1\nNBPROC = many\nOBJET1, NOMGEN = b\n.FIN OBJETS\n");
    YxForgeDataFileData serial;
    ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), serial, nullptr));
    EXPECT_EQ(serial.iNumProcessors, 1);
    EXPECT_EQ(serial.iProcessorIndex, 0);
    EXPECT_EQ(serial.iParallelProcesses, -1);
}

// Numbers that size or index something must lie in their range; the processor rank used to
// overflow when it was turned into an index.
TEST_F(ForgeTest, DataFileNumbersOutOfTheirRangeAreFormatErrors)
{
    // Each case holds one out-of-range number: a rank below 1 or above NBPROC, NBPROC 0, a
    // negative NBSD or NPROC, and NBSD 100001. The expected message repeats the offending line.
    const struct
    {
        std::string text;
        const char* line;
    } cases[] = {
        {".OBJETS\nNBPROC = 1, RANK = -2147483648\n",
         "Error parsing \"NBPROC\" info. \nLine: NBPROC = 1, RANK = -2147483648"},
        {".OBJETS\nNBPROC = 2, RANK = 0\n", "Error parsing \"NBPROC\" info. \nLine: NBPROC = 2, RANK = 0"},
        {".OBJETS\nNBPROC = 2, RANK = 3\n", "Error parsing \"NBPROC\" info. \nLine: NBPROC = 2, RANK = 3"},
        {".OBJETS\nNBPROC = 0\n", "Error parsing \"NBPROC\" info. \nLine: NBPROC = 0"},
        {".OBJETS\nNBSD = -1\n", "Error parsing \"NBSD\" info. \nLine: NBSD = -1"},
        {".OBJETS\nNBSD = 1\nOBJET1, NOMGEN = a\n.FIN OBJETS\n.PARALLEL\nNPROC = -2\n",
         "Error parsing \"NPROC\" info. \nLine: NPROC = -2"},
        {".INCREMENT\nNBSD = 100001\n.FIN INCREMENT\n", "Error parsing \"NBSD\" info. \nLine: NBSD = 100001"},
        {".INCREMENT\nNBSD = -3\n.FIN INCREMENT\n", "Error parsing \"NBSD\" info. \nLine: NBSD = -3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        write("job.don", c.text);
        YxForgeDataFileData data;
        WqError error;
        bool ok = true;
        const std::string out = capture([&] { ok = reader.ReadDataFile(wide(path("job.don")), data, &error); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);
    }
    // A rank that names the last processor is fine.
    write("job.don", ".OBJETS\nNBSD = 1\nNBPROC = 10000, RANK = 10000\nOBJET1, NOMGEN = a\n.FIN OBJETS\n");
    YxForgeDataFileData data;
    ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), data, nullptr));
    // NBPROC 10000 with rank 10000 is accepted and maps to index 9999.
    EXPECT_EQ(data.iProcessorIndex, 9999);
}

// The same data file is written as Latin-1 with CRLF and no final newline, as UTF-8 with BOM, and
// as UTF-16 in both byte orders with BOMs; all four must read identically.
TEST_F(ForgeTest, DataFileEncodingsReadAlike)
{
    const std::string text = ".FICHIER\r\nNOMGEN = b\xE9la\r\nFMAY = n\xE9\r\n.FIN FICHIER";
    std::string utf8 = "\xEF\xBB\xBF";
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    for (char c : text)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
            utf8.push_back(c);
        else
        {
            // Each byte of 0x80 or more becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and
            // 0x80 | 0x29 = 0xA9.
            utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
        // UTF-16 is formed by pairing every byte with a zero byte, on the low side for LE and the
        // high side for BE.
        utf16le.push_back(c);
        utf16le.push_back('\0');
        utf16be.push_back('\0');
        utf16be.push_back(c);
    }
    for (const std::string& bytes : {text, utf8, utf16le, utf16be})
    {
        write("job.don", bytes);
        YxForgeDataFileData data;
        ASSERT_TRUE(reader.ReadDataFile(wide(path("job.don")), data, nullptr));
        ASSERT_EQ(data.asResultPrefixes.GetCount(), 1);
        const WqString prefix = data.asResultPrefixes.GetAt(0);
        // The prefix ends in "b\xE9la", so the third character from the end must be U+00E9
        // whatever the encoding.
        EXPECT_EQ(prefix.GetPtr()[prefix.GetLengthConst() - 3], wchar_t(0xE9));
        EXPECT_EQ(narrow(data.asObjectNames.GetAt(0)), "n\xE9");
    }
    WqError error;
    YxForgeDataFileData data;
    const std::string out =
        capture([&] { EXPECT_FALSE(reader.ReadDataFile(wide(path("missing.don")), data, &error)); });
    EXPECT_NE(out.find("Error opening data file"), std::string::npos);
    // A missing data file is an open error, distinct from read and format errors.
    EXPECT_EQ(error.GetCode(), WQ_ERR_OPEN);
}

// ---- Domains, parallel runs and dies -------------------------------------------------------

std::string objectsFile(const std::string& prefix, const std::string& extra = "")
{
    // Builds an OBJETS data file for project P, simulation S and two domains with prefixes
    // prefix+"a" and prefix+"b", named A and B; extra lines go before the object lines.
    return ".OBJETS\nPROJECTNAME = P\nSIMULATIONNAME = S\nNBSD = 2\n" + extra + "OBJET1, NOMGEN = " + prefix +
           "a, NAME = A\nOBJET2, NOMGEN = " + prefix + "b, NAME = B\n.FIN OBJETS\n";
}

TEST_F(ForgeTest, SerialDataFileOpensAsOneProcessor)
{
    write("job.don", objectsFile("run_"));
    write("run_a00010.fr3", "x");
    reader.setFileType(FT_DON);
    bool found = true;
    // A serial file is no failure: the call returns true but reports found as false.
    ASSERT_TRUE(reader.FindParallelInfoFromDataFiles(wide(path("job.don")), found, nullptr));
    EXPECT_FALSE(found);
    EXPECT_FALSE(reader.ReadParallelInfoFromDataFile(wide(path("job.don")), nullptr));
    EXPECT_FALSE(reader.ReadParallelInfoFrom_LANCE_DAT(wide(path("LANCE.DAT")), nullptr));
    YxForgeGeometry* g = nullptr;
    // OpenDataFile finds run_a00010.fr3 for the first domain and switches the reader's file type
    // from DON to FR3.
    ASSERT_TRUE(reader.OpenDataFile(wide(path("job.don")), &g, nullptr));
    EXPECT_EQ(reader.fileType(), FT_FR3);
    ASSERT_EQ(g->m_aGroups.size(), 2u);
    // Group names join project, simulation and object name with "::".
    EXPECT_EQ(narrow(g->m_aGroups[1]->m_sName), "P::S::B");
    EXPECT_EQ(g->m_aGroups[1]->m_iFileType, FT_FR3);
    EXPECT_EQ(narrow(g->m_aGroups[1]->m_asPrefixes.GetAt(0)), dir() + "run_b");
    EXPECT_EQ(narrow(reader.projectName()), "P");
}

TEST_F(ForgeTest, DataFileFailuresNameTheirCause)
{
    reader.setFileType(FT_DON);
    write("job.don", objectsFile("run_"));
    WqError error;
    std::string out = capture([&] { EXPECT_FALSE(reader.OpenDataFile(wide(path("job.don")), nullptr, &error)); });
    // No result file exists for the first domain, and the message names its prefix.
    EXPECT_NE(out.find("No analysis files found. \nPrefix: " + dir() + "run_a"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);

    write("job.don", ".FILE\n.END FILE\n");
    error.Reset();
    out = capture([&] { EXPECT_FALSE(reader.OpenDataFile(wide(path("job.don")), nullptr, &error)); });
    // A ".FILE" block without REFER gives no domains.
    EXPECT_NE(out.find("Error reading data file: No domains found"), std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);

    write("job.don", "nothing\n");
    error.Reset();
    out = capture([&] { EXPECT_FALSE(reader.OpenDataFile(wide(path("job.don")), nullptr, &error)); });
    // A file of no known dialect fails as a read error naming the path, though ReadDataFile alone
    // reports such a file as invalid.
    EXPECT_NE(out.find("Error reading data file: " + path("job.don")), std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_READ);
}

// lance.dat holds the processor count, count − 1 machine names, then one data file per processor
// (trimmed). It is written in lower case and requested as "LANCE.DAT", so the name lookup ignores
// case.
TEST_F(ForgeTest, LanceDatListsTheProcessorsDataFiles)
{
    write("p1.don", objectsFile("p1_"));
    write("p2.don", objectsFile("p2_"));
    write("p1_a00000.fg3", "x");
    write("lance.dat", "2\nmachine-b\np1.don\n  p2.don  \n");
    ASSERT_TRUE(reader.ReadParallelInfoFrom_LANCE_DAT(wide(path("LANCE.DAT")), nullptr));
    ASSERT_EQ(reader.geometries().size(), 1u);
    const auto& groups = reader.geometries()[0]->m_aGroups;
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[1]->m_asPrefixes.GetCount(), 2);
    // Each group gathers one prefix per processor, in the order the data files are listed.
    EXPECT_EQ(narrow(groups[1]->m_asPrefixes.GetAt(0)), dir() + "p1_b");
    EXPECT_EQ(narrow(groups[1]->m_asPrefixes.GetAt(1)), dir() + "p2_b");
    // The type comes from p1_a00000.fg3, the only result file present.
    EXPECT_EQ(reader.fileType(), FT_FG3);

    const struct
    {
        const char* text;
        const char* message;
        int code;
    } bad[] = {{"0\n", "Number of processors is not correct", WQ_ERR_INVALID},
               {"10001\n", "Number of processors is not correct", WQ_ERR_INVALID},
               {"two\n", "Number of processors is not correct", WQ_ERR_INVALID},
               {"", "Error reading number of processors", WQ_ERR_READ},
               {"3\nm1", "Error skipping machine names", WQ_ERR_READ},
               {"2\nm1\np1.don\n", "Error reading analysis file", WQ_ERR_READ},
               {"1\nmissing.don\n", "Error opening file: '" , WQ_ERR_OPEN}};
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.text);
        write("lance.dat", b.text);
        WqError error;
        bool ok = true;
        const std::string out =
            capture([&] { ok = reader.ReadParallelInfoFrom_LANCE_DAT(wide(path("LANCE.DAT")), &error); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find(b.message), std::string::npos) << out;
        EXPECT_EQ(error.GetCode(), b.code);
    }
}

TEST_F(ForgeTest, ParallelSectionNamesTheProcessesDataFiles)
{
    // NPROC 4 with ROOTNAME part asks for part1.don to part4.don in the same folder.
    const std::string parallel = "\n.PARALLEL\nNPROC = 4\nROOTNAME = part\n.FIN PARALLEL\n";
    write("job.don", objectsFile("part1_") + parallel);
    write("part1.don", objectsFile("part1_"));
    write("part1_a00000.fg3", "x");
    // With only part1.don present the read fails and no geometry is left behind.
    EXPECT_FALSE(reader.ReadParallelInfoFromDataFile(wide(path("job.don")), nullptr));
    EXPECT_TRUE(reader.geometries().empty());

    for (int p = 2; p <= 4; ++p)
        write("part" + std::to_string(p) + ".don", objectsFile("part" + std::to_string(p) + "_"));
    ASSERT_TRUE(reader.ReadParallelInfoFromDataFile(wide(path("job.don")), nullptr));
    ASSERT_EQ(reader.geometries().size(), 1u);
    for (const auto& group : reader.geometries()[0]->m_aGroups)
    {
        ASSERT_EQ(group->m_asPrefixes.GetCount(), 4);
        // The six characters after the folder must be "part4_", showing the fourth prefix comes
        // from the fourth process's data file.
        EXPECT_EQ(narrow(group->m_asPrefixes.GetAt(3)).substr(dir().size(), 6), "part4_");
    }

    write("job.don", objectsFile("part1_") + "\n.PARALLEL\nNPROC = 2000000000\nROOTNAME = part\n.FIN PARALLEL\n");
    WqError error;
    const std::string out =
        capture([&] { EXPECT_FALSE(reader.ReadParallelInfoFromDataFile(wide(path("job.don")), &error)); });
    EXPECT_NE(out.find("Error parsing \"NPROC\" info. \nLine: NPROC = 2000000000"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);
}

// Here the data files carry NBPROC and RANK instead of a list; the other ranks are found by
// scanning the folder's .don files, and other.don, which belongs to project Q, is not taken as
// rank 1.
TEST_F(ForgeTest, ScannedDataFilesOfAParallelRun)
{
    write("r1.don", objectsFile("r1_", "NBPROC = 2, RANK = 1\n"));
    write("r2.don", objectsFile("r2_", "NBPROC = 2, RANK = 2\n"));
    write("other.don", ".OBJETS\nPROJECTNAME = Q\nSIMULATIONNAME = S\nNBSD = 1\nNBPROC = 2, RANK = 1\n"
                       "OBJET1, NOMGEN = q\n.FIN OBJETS\n");
    write("r1_a00000.fg3", "x");
    bool found = false;
    ASSERT_TRUE(reader.FindParallelInfoFromDataFiles(wide(path("r2.don")), found, nullptr));
    EXPECT_TRUE(found);
    ASSERT_EQ(reader.geometries().size(), 1u);
    // r2.don has rank 2, so its prefix is stored at index 1.
    EXPECT_EQ(narrow(reader.geometries()[0]->m_aGroups[0]->m_asPrefixes.GetAt(1)), dir() + "r2_a");

    std::remove(path("r2.don").c_str());
    WqError error;
    std::string out =
        capture([&] { EXPECT_FALSE(reader.FindParallelInfoFromDataFiles(wide(path("r1.don")), found, &error)); });
    // Without r2.don the run is incomplete, and the message names the file whose NBPROC asked for
    // it.
    EXPECT_NE(out.find("Could not find all parallel files as specified in the " + path("r1.don") + " file."),
              std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);

    write("r1.don", objectsFile("r1_", "NBPROC = 20000, RANK = 1\n"));
    error.Reset();
    out = capture([&] { EXPECT_FALSE(reader.FindParallelInfoFromDataFiles(wide(path("r1.don")), found, &error)); });
    // NBPROC 20000 is out of range and is reported with its line.
    EXPECT_NE(out.find("Error parsing \"NBPROC\" info. \nLine: NBPROC = 20000, RANK = 1"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);
}

// An ".out" file's header: opening word, triangles, nodes, dies, one unused word.
std::string outFile(int32_t dies, int32_t trailingWords, bool big = false)
{
    // Header words in order: an opening word, triangles (4), nodes (12), the die count and an
    // unused word, followed by trailingWords filler words.
    BlockWriter w;
    w.big = big;
    w.word(100);
    w.word(4);
    w.word(12);
    w.word(dies);
    w.word(0);
    for (int32_t i = 0; i < trailingWords; ++i)
        w.word(i);
    return w.out;
}

TEST_F(ForgeTest, OutDieFileWithoutDataFile)
{
    for (bool big : {false, true})
    {
        ForgeProbe probe;
        probe.setDirectory(m_dir);
        write("tools.out", outFile(2, 6, big));
        // Without any data file, the .out file in the folder is found and each die becomes a group
        // of one FT_OUT geometry.
        ASSERT_TRUE(probe.FindOutDieFile());
        ASSERT_EQ(probe.geometries().size(), 1u);
        const auto& groups = probe.geometries()[0]->m_aGroups;
        ASSERT_EQ(groups.size(), 2u);
        // Project and simulation are empty, so the name starts with "::::" and ends with the
        // file's base name and the die's 1-based number.
        EXPECT_EQ(narrow(groups[0]->m_sName), "::::tools - 1");
        EXPECT_EQ(narrow(groups[1]->m_sName), "::::tools - 2");
        EXPECT_EQ(groups[1]->m_iFileType, FT_OUT);
        EXPECT_EQ(narrow(groups[1]->m_asPrefixes.GetAt(0)), path("tools.out"));
    }
    // A die count the file cannot hold.
    write("tools.out", outFile(1000000, 6));
    WqError error;
    const std::string out = capture([&] {
        EXPECT_FALSE(reader.Add_OUT_DieGeometry(wide(path("tools.out")), wide("P"), wide("S"), nullptr, &error));
    });
    EXPECT_NE(out.find("Error in .out file"), std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);
    error.Reset();
    capture([&] {
        EXPECT_FALSE(reader.Add_OUT_DieGeometry(wide(path("none.out")), wide("P"), wide("S"), nullptr, &error));
    });
    // A missing .out file is a file access error.
    EXPECT_EQ(error.GetCode(), WQ_ERR_FILE_ACCESS);
}

TEST_F(ForgeTest, DieResultFilesReplaceOutDiesAndKeepTheirNames)
{
    // FOUT is given in upper case while the file is tools.out; OUTIL1 and OUTIL2 name the two
    // dies.
    write("job.don", ".OBJETS\nPROJECTNAME = P\nSIMULATIONNAME = S\nNBSD = 1\nFOUT = TOOLS.OUT\n"
                     "OUTIL1, NAME = upper\nOUTIL2, NAME = lower\nOBJET1, NOMGEN = billet\n.FIN OBJETS\n");
    write("tools.out", outFile(2, 6));
    write("billet00000.fg3", "x");
    reader.setFileType(FT_DON);
    ASSERT_TRUE(reader.OpenDataFile(wide(path("job.don")), nullptr, nullptr));
    ASSERT_EQ(reader.geometries().size(), 2u);
    EXPECT_EQ(narrow(reader.geometries()[1]->m_aGroups[1]->m_sName), "P::S::lower");
    EXPECT_EQ(reader.CountDieGroups(), 2);

    reader.setIncrements({0, 10});
    reader.setZeroPadded(true);
    // No .dr3 file exists for the analysis prefix, so nothing replaces the .out dies.
    EXPECT_FALSE(reader.Find_DR3_Die(nullptr));  // no die result files yet
    BlockWriter w;
    w.big = true;
    w.section(".VALNOE", "NBVAL=2", [&] { w.re4({1.0f, 2.0f}); });
    // .UTIL_OUTIL lists integer die data in a big-endian file.
    w.section(".UTIL_OUTIL", "TYPE=I4, NBVAL=3", [&] { w.ints({1, 50, 80}); });
    write("billet00000.dr3", w.out);
    ASSERT_TRUE(reader.Find_DR3_Die(nullptr));
    ASSERT_EQ(reader.geometries().size(), 2u);
    const YxForgeGeometry& dies = *reader.geometries()[1];
    // The die geometry is now FT_DR3 with the analysis prefix, yet its groups keep the tool names
    // from the data file.
    EXPECT_EQ(dies.GetFileType(), FT_DR3);
    ASSERT_EQ(dies.m_aGroups.size(), 2u);
    EXPECT_EQ(narrow(dies.m_aGroups[0]->m_sName), "P::S::upper");
    EXPECT_EQ(narrow(dies.m_aGroups[1]->m_sName), "P::S::lower");
    EXPECT_EQ(narrow(dies.m_aGroups[1]->m_asPrefixes.GetAt(0)), dir() + "billet");

    // Without names the dies are numbered after the prefix; a count beyond the block fails.
    ForgeProbe probe;
    probe.setDirectory(m_dir);
    probe.AddGeometry(FT_FG3, wide(dir() + "billet"), wide(""));
    probe.setIncrements({0});
    probe.setZeroPadded(true);
    ASSERT_TRUE(probe.Find_DR3_Die(nullptr));
    ASSERT_EQ(probe.geometries()[1]->m_aGroups.size(), 2u);
    // Without tool names the first die's group name is empty while the second gets "billet - 2".
    EXPECT_EQ(narrow(probe.geometries()[1]->m_aGroups[0]->m_sName), "");
    EXPECT_EQ(narrow(probe.geometries()[1]->m_aGroups[1]->m_sName), "billet - 2");

    BlockWriter inflated;
    // NBVAL claims five million dies while the block holds three integers, which must fail as
    // invalid.
    inflated.section(".UTIL_OUTIL", "NBVAL=5000000", [&] { inflated.ints({1, 50, 80}); });
    write("billet00000.dr3", inflated.out);
    ForgeProbe third;
    third.AddGeometry(FT_FG3, wide(dir() + "billet"), wide(""));
    third.setIncrements({0});
    third.setZeroPadded(true);
    WqError error;
    const std::string out = capture([&] { EXPECT_FALSE(third.Find_DR3_Die(&error)); });
    EXPECT_NE(out.find("Number of dies (NBVAL) not matching number of bytes"), std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);
}

TEST_F(ForgeTest, DieFilesFollowTheDataFilesOrder)
{
    write("a.die", "x");
    write("b.die", "x");
    write("c.die", "x");
    // Absolute paths in the data file fix the order by first appearance: b, then a and c from the
    // second line.
    write("job.don", "FILE = " + path("b.die") + "\n" + "FILE = " + path("a.die") + " and " + path("c.die") + "\n");
    ASSERT_TRUE(reader.FindDieFiles());
    const auto order = [&](const ForgeProbe& r) {
        std::string names;
        for (const auto& g : r.geometries())
            names += narrow(WqGetFileName(g->m_aGroups[0]->m_asPrefixes.GetAt(0), false));
        return names;
    };
    EXPECT_EQ(order(reader), "bac");
    EXPECT_EQ(reader.geometries()[0]->GetFileType(), FT_DIE);

    // With relative names in the data file the order is "abc" here, the same as with no data file
    // at all.
    write("job.don", "FILE = b.die\nFILE = a.die\n");
    ForgeProbe bare;
    bare.setDirectory(m_dir);
    ASSERT_TRUE(bare.FindDieFiles());
    EXPECT_EQ(order(bare), "abc");

    std::remove(path("job.don").c_str());
    ForgeProbe noData;
    noData.setDirectory(m_dir);
    ASSERT_TRUE(noData.FindDieFiles());
    EXPECT_EQ(order(noData), "abc");

    ForgeProbe none;
    // In a folder that does not exist neither .die nor .out files are found, and both searches
    // return false.
    none.setDirectory(m_dir + "/missing");
    EXPECT_FALSE(none.FindDieFiles());
    EXPECT_FALSE(none.FindOutDieFile());
}

// RemoveGeometries drops every geometry of the given type and collects group names starting with
// the last geometry: "second" and "third" from b.out, then "first".
TEST_F(ForgeTest, RemoveGeometriesCollectsNamesFromTheLast)
{
    reader.AddGeometry(FT_OUT, wide("a.out"), wide("first"));
    reader.AddGeometry(FT_DIE, wide("a.die"), wide("die"));
    YxForgeGeometry* g = reader.AddGeometry(FT_OUT, wide("b.out"), wide("second"));
    auto extra = std::make_unique<YxForgeGeometryGroup>(&reader);
    extra->m_iFileType = FT_OUT;
    extra->m_sName = wide("third");
    g->AddGroup(std::move(extra));
    WqStringArray names;
    EXPECT_TRUE(reader.RemoveGeometries(FT_OUT, &names));
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_EQ(narrow(names.GetAt(0)), "second");
    EXPECT_EQ(narrow(names.GetAt(1)), "third");
    EXPECT_EQ(narrow(names.GetAt(2)), "first");
    ASSERT_EQ(reader.geometries().size(), 1u);
    // With no FT_OUT geometries left the call returns false, and a null name array is accepted.
    EXPECT_FALSE(reader.RemoveGeometries(FT_OUT, nullptr));
}

} // namespace

} // namespace jd_forge_reader_test
