// The word file of the d3plot library: word size, byte order and integer half decided by the
// header, the compressed layout refused, member names and the gap search, reads that stay in
// their member, and the end of a family.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/formats/lsdyna/d3plot/vdm_D3DLibFile.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

namespace d3plot_file_test {

namespace {

using namespace d3test;

// A hexahedron of 8 nodes with user ids, and one state per time given (coordinates moved
// by the time, the solid's stresses 10 t + k, its plastic strain t), each state in a member
// of its own after the first; the first member ends with the part-name record.
Family HexFamily(Format f, const std::vector<double>& times)
{
    Family fam(f);
    Control c;
    c[NUMNP] = 8;
    c[NGLBV] = 1;
    c[IU] = 1;
    c[NEL8] = 1;
    c[NUMMAT8] = 1;
    c[NV3D] = 7;
    c[NARBS] = 10 + 8 + 1;
    c.write(fam);
    for (int n = 0; n < 8; ++n)
        fam.reals({double(n & 1), double((n >> 1) & 1), double(n >> 2)});
    fam.ints({1, 2, 4, 3, 5, 6, 8, 7, 1});
    fam.ints({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int n = 0; n < 8; ++n)
        fam.i(101 + n);
    fam.i(7001);
    fam.endMarker();
    fam.partNames({{1, "block"}});
    for (double t : times) {
        fam.nextMember();
        fam.r(t);
        fam.r(100 * t); // kinetic energy
        for (int n = 0; n < 8; ++n)
            fam.reals({(n & 1) + t, double((n >> 1) & 1), double(n >> 2)});
        for (int k = 0; k < 6; ++k)
            fam.r(10 * t + k);
        fam.r(t);
        fam.endMarker();
    }
    return fam;
}

class D3plotFile : public D3plotLibFixture
{
};

TEST_F(D3plotFile, EveryWordSizeByteOrderAndIntegerHalfReadsTheSameModel)
{
    const struct
    {
        const char* name;
        Format f;
    } cases[] = {
        {"4-byte", {4, false, 0}},          {"4-byte reversed", {4, true, 0}},
        {"8-byte", {8, false, 0}},          {"8-byte second half", {8, false, 1}},
        {"8-byte reversed", {8, true, 0}},  {"8-byte reversed second half", {8, true, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
        ASSERT_EQ(open(HexFamily(c.f, {0.5, 1.25}), std::string("d") + std::to_string(&c - cases)), 0);
        EXPECT_EQ(readInts("NID.N"), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108}));
        EXPECT_EQ(readInts("EID.E"), std::vector<int>{7001});
        EXPECT_EQ(readInts("ELEM.NODE.EL"), (std::vector<int>{1, 2, 4, 3, 5, 6, 8, 7}));
        const std::vector<float> x = read("X.N");
        ASSERT_EQ(x.size(), 24u);
        EXPECT_EQ(x[3 * 7], 1.0f);
        EXPECT_EQ(x[3 * 7 + 2], 1.0f);
        EXPECT_FLOAT_EQ(attribute("S.E:2", "Time"), 1.25f);
        EXPECT_FLOAT_EQ(attribute("S.E:2", "KineticEnergy"), 125.0f);
        EXPECT_TRUE(std::isnan(attribute("S.E:2", "StrainEnergy"))) << "one global variable only";
        const std::vector<float> s = read("S.E:2");
        EXPECT_EQ(s, (std::vector<float>{12.5f, 13.5f, 14.5f, 15.5f, 16.5f, 17.5f}));
        EXPECT_FLOAT_EQ(read("X.N:1")[3], 1.5f);
        EXPECT_EQ(read("E.[EQUIV,PLAST].E:1"), std::vector<float>{0.5f});
        expectNoReport();
    }
}

TEST_F(D3plotFile, ATitleKeepsAllItsCharactersInEveryWordSize)
{
    for (const int bytes : {4, 8}) {
        Family fam = HexFamily({bytes, false, 0}, {});
        // The first ten words hold the title.
        const std::string title = bytes == 4 ? "Forty characters of title, then the rest"
                                             : "Eighty characters of title: in 8-byte words the text uses all eight bytes";
        std::memcpy(&fam.members[0][0], title.data(), title.size());
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        ASSERT_EQ(open(fam, "t" + std::to_string(bytes)), 0);
        const std::vector<int> text = readInts("PARAMETER.HOL.T");
        ASSERT_GE(text.size() * 4, 112u);
        const std::string got(reinterpret_cast<const char*>(text.data()), 80);
        EXPECT_EQ(got.substr(0, title.size()), title);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()) + 80, 16), "LS/DYNA         ");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()) + 96, 16), "   960.00000    ");
    }
}

TEST_F(D3plotFile, AFileThatIsNoStateDatabaseIsRefusedAndLeftClosed)
{
    Family bad(Format{});
    Control c;
    c[NDIM] = 3;
    c[NUMNP] = 8;
    c.write(bad);
    Family icode(Format{});
    Control d;
    d[ICODE] = 5;
    d.write(icode);
    Family shortFile(Format{});
    shortFile.text("too short", 10);
    for (const Family* fam : {&bad, &icode, &shortFile}) {
        const std::string name = "bad" + std::to_string(fam == &bad) + std::to_string(fam == &icode);
        EXPECT_EQ(open(*fam, name), SYS_ERROR_FORMAT);
        expectReport("vdm_D3DLibOpen", SYS_ERROR_FORMAT,
                     ("Not an LS-DYNA binary database: no word size and byte order give its control words (NDIM 4, "
                      "5 or 7 and ICODE 6), filename= " + m_dir + "/" + name)
                         .c_str());
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
        expectReport("vdm_D3DLibClose", SYS_ERROR_OPERATION, "Library not open");
    }
}

TEST_F(D3plotFile, TheCompressedLayoutIsRefused)
{
    Family fam(Format{});
    Control c;
    c[NUMNP] = 8;
    c.w[52] = 76893465;
    c.write(fam);
    EXPECT_EQ(open(fam), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FILE, "ZPH_LIBAPI_FEMZIP support not compiled");
    Family swapped(Format{4, true, 0});
    c.write(swapped);
    EXPECT_EQ(open(swapped, "swapped"), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FILE, "ZPH_LIBAPI_FEMZIP support not compiled");
    EXPECT_EQ(vdm_D3DLib_IsCompressed((m_dir + "/swapped").c_str()), 1);
    // Format 45 is refused before the file is looked at.
    vdm_DataFunOpen(m_df, 0, (m_dir + "/none").c_str(), VDM_D3DLIB_COMPRESSED);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FILE, "ZPH_LIBAPI_FEMZIP support not compiled");
    // Shorter than the control words: not compressed.
    KitTestWriteFile(m_dir + "/tiny", std::string(100, '\0'));
    EXPECT_EQ(vdm_D3DLib_IsCompressed((m_dir + "/tiny").c_str()), 0);
}

TEST_F(D3plotFile, MembersAreNamedWithTwoDigitsThenThree)
{
    vdm_D3DLibFile file;
    vdm_D3DLibFile_Init(&file);
    std::strcpy(file.name, "run/d3plot");
    const struct
    {
        int m;
        const char* name;
    } cases[] = {{0, "run/d3plot"}, {1, "run/d3plot01"}, {98, "run/d3plot98"}, {99, "run/d3plot099"},
                 {100, "run/d3plot100"}, {999, "run/d3plot999"}};
    for (const auto& c : cases) {
        char name[VDM_D3DLIBFILE_NAME];
        vdm_D3DLibFile_MemberName(&file, c.m, name);
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_STREQ(vdm_D3DLibFile_BaseName("a/b\\c"), "c");
}

TEST_F(D3plotFile, TheGapSearchPassesOverMissingMembersAndAWronglyNamedOne)
{
    Family fam = HexFamily(Format{}, {1.0, 2.0, 3.0});
    // Members 1, 2, 3 become 1, "d3plot99" (the name of no member) and 100.
    const std::vector<std::string> paths = fam.write(m_dir);
    ASSERT_EQ(std::rename(paths[2].c_str(), (m_dir + "/d3plot99").c_str()), 0);
    ASSERT_EQ(std::rename(paths[3].c_str(), (m_dir + "/d3plot100").c_str()), 0);
    ASSERT_EQ(openPath(paths[0]), 0);
    EXPECT_GE(find("S.E:2"), 0);
    EXPECT_EQ(find("S.E:3"), -1);
    EXPECT_FLOAT_EQ(attribute("S.E:2", "Time"), 3.0f);
    EXPECT_EQ(textAttribute("S.E:2", "DataSource"), "d3plot100");
    EXPECT_EQ(textAttribute("S.E:1", "DataSource"), "d3plot01");
}

TEST_F(D3plotFile, AMemberThatEndsAfterAStateKeepsItAndAStateCutShortEndsTheScan)
{
    Family fam = HexFamily(Format{}, {1.0, 2.0, 3.0});
    // Member 2 without its end marker; member 3 cut in its stresses.
    fam.members[2].resize(fam.members[2].size() - 4);
    fam.members[3].resize(fam.members[3].size() - 12);
    ASSERT_EQ(open(fam), 0);
    EXPECT_GE(find("S.E:2"), 0);
    EXPECT_EQ(find("X.N:3"), -1);
    EXPECT_EQ(find("S.E:3"), -1);
    expectNoReport();
    closeQuietly();

    // The last member cut in its state, as a killed run leaves it: the database ends before
    // that state, with a warning that names the member.
    Family cut = HexFamily(Format{}, {1.0, 2.0, 3.0});
    cut.members[3].resize(cut.members[3].size() - 12);
    const std::string dir = folder("cut");
    const std::vector<std::string> paths = cut.write(dir);
    ASSERT_EQ(openPath(paths[0]), 0);
    EXPECT_GE(find("S.E:2"), 0);
    EXPECT_EQ(find("S.E:3"), -1);
    expectReport("vdm_D3DLib_OpenLSTC3D", 0,
                 ("State 3 is cut short by the end of family member " + paths[3] + ": the database ends before it")
                     .c_str());
}

// A member that is there but is no file to read (a folder, a FIFO, a link to a device) ends the
// family where it stands, with a warning that names it and says why: the members after it are
// not read (their states would follow states that are missing). Opening the FIFO never waits.
TEST_F(D3plotFile, AMemberThatCannotBeReadEndsTheFamilyWithAWarning)
{
    const struct
    {
        const char* name;
        std::function<int(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755); }, "is a directory"},
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"device", [](const std::string& p) { return symlink("/dev/null", p.c_str()); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder(c.name);
        const std::vector<std::string> paths = HexFamily(Format{}, {1.0, 2.0, 3.0}).write(dir);
        ASSERT_EQ(std::remove(paths[2].c_str()), 0);
        ASSERT_EQ(c.make(paths[2]), 0);
        ASSERT_EQ(openPath(paths[0]), 0);
        EXPECT_GE(find("S.E:1"), 0);
        EXPECT_EQ(find("S.E:2"), -1);
        EXPECT_EQ(find("S.E:3"), -1) << "the member after it is not read";
        expectReport("vdm_D3DLib_OpenLSTC3D", 0,
                     ("Family member " + paths[2] + " cannot be read (" + c.why +
                      "): the database ends before it, after 1 states")
                         .c_str());
        closeQuietly();
    }
}

TEST_F(D3plotFile, ReadsStayInTheirMemberAndSkipsMoveToTheNext)
{
    const std::vector<std::string> paths = HexFamily(Format{}, {1.0}).write(m_dir);
    vdm_D3DLibFile file;
    vdm_D3DLibFile_Init(&file);
    int flag = 0;
    vdm_D3DLibFile_Open(&file, paths[0].c_str(), &flag);
    EXPECT_EQ(flag, 2 + 4) << "no force files beside the database";
    float version = 0.0f;
    vdm_D3DLibFile_ReadHeader(&file, &version, &flag);
    ASSERT_EQ(flag, 0);
    EXPECT_EQ(version, 960.0f);
    const std::int64_t words = vdm_D3DLibFile_WordsLeft(&file);
    std::vector<int> buffer(static_cast<std::size_t>(words) + 1);
    vdm_D3DLibFile_Read(&file, words + 1, VDM_D3DLIBFILE_INT, buffer.data(), &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(vdm_D3DLibFile_WordsLeft(&file), words) << "nothing read";
    vdm_D3DLibFile_Skip(&file, words + 2, &flag);
    EXPECT_EQ(flag, 0);
    int member = -1;
    std::int64_t offset = -1;
    vdm_D3DLibFile_Tell(&file, &member, &offset);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(offset, 8);
    vdm_D3DLibFile_Skip(&file, 1000, &flag);
    EXPECT_EQ(flag, 1) << "no member 2";
    vdm_D3DLibFile_Seek(&file, 0, 64 * 4, &flag);
    EXPECT_EQ(flag, 0);
    vdm_D3DLibFile_Read(&file, 1, VDM_D3DLIBFILE_REAL, buffer.data(), &flag);
    EXPECT_EQ(flag, 0);
    vdm_D3DLibFile_NextMember(&file, &flag);
    EXPECT_EQ(flag, 0);
    vdm_D3DLibFile_NextMember(&file, &flag);
    EXPECT_EQ(flag, 1);
    vdm_D3DLibFile_Close(&file);
}

} // namespace

} // namespace d3plot_file_test
