/*
 * Exercises the Qelm exporter against a fake opened data source, writes real archives into the
 * build directory and checks them with an independent Python reader. Each success test removes its
 * temporary file and exports through ExportDataSourceQelm inside a block. It then runs
 * read_qelm.py through popen and counts the printed lines that contain expected fragments. The
 * failure tests check two things: bad result ids, or a source with no database, leave no file
 * behind, and the rejection reaches the log. Tests that need the reader are skipped when python3
 * cannot import zipfile.
 */
#include "MorQelm/ExportDataSourceQelm.h"
#include "MorUnstructGrid/tests/UgTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace export_data_source_test {

using namespace mor::ug;
using namespace ugtest;

namespace {

bool havePython()
{
    // The shell probe runs once per process, and the static keeps its verdict for every later
    // test. An exit status of zero means python3 started and could import zipfile.
    static const int have = std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0 ? 1 : 0;
    return have == 1;
}

// The lines the independent reader prints for the file.
std::vector<std::string> readBack(const std::string& file)
{
    // Standard error is merged into the pipe, so a Python traceback arrives as ordinary lines that
    // the tests can count.
    const std::string cmd = std::string("python3 '") + QUENDOR_SOURCE_DIR + "/MorQelm/tests/read_qelm.py' '" + file + "' 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    // When the pipe cannot be opened the list stays empty, so every check that expects one match
    // fails.
    if (!p)
        return lines;
    std::string line;
    for (int c = std::fgetc(p); c != EOF; c = std::fgetc(p))
    {
        if (c == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else
        {
            line.push_back(static_cast<char>(c));
        }
    }
    // Output that does not end in a newline still yields its last line.
    if (!line.empty())
        lines.push_back(line);
    pclose(p);
    return lines;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string tempName(const char* tag)
{
    // The process id stops concurrent runs of the test binary from sharing a file, and the tag
    // keeps the tests apart.
    return std::string(QUENDOR_BINARY_DIR) + "/ds_export_" + tag + "_" + std::to_string(::getpid()) + ".qelm";
}

// Counts matching lines, not matches: a line holding the fragment twice counts once.
int countWith(const std::vector<std::string>& lines, const std::string& what)
{
    int n = 0;
    for (const auto& l : lines)
        if (l.find(what) != std::string::npos)
            ++n;
    return n;
}

// Used only as the failure message, so a failed count shows everything the reader printed.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

mor::PtrRef<TestDataSource> opened()
{
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(ds->open("input.fake", nullptr));
    return ds;
}

} // namespace

TEST(ExportDataSource, ChosenStatesAndResultsReadBackIndependently)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    auto ds = opened();
    const std::string file = tempName("states");
    // Removed first, so the existence check below can only pass on this run's output.
    std::remove(file.c_str());
    DataStateSpec spec;
    spec.setScalarResultIds({SCALAR_PRESSURE});
    spec.setVectorResultIds({VECTOR_VELOCITY});
    spec.setDisplacementResultIds({DISPLACEMENT});
    {
        // The exporter lives in its own block, so it is destroyed before the file is checked and
        // read back.
        mor::exp::ExportDataSourceQelm exporter(ds.get());
        // The states are passed B before A, and the order check below expects them in that same
        // order.
        ASSERT_TRUE(exporter.exportStates({STATE_B, STATE_A}, spec, file.c_str()));
    }
    ASSERT_TRUE(exists(file));
    const std::vector<std::string> lines = readBack(file);
    const std::string all = joined(lines);
    EXPECT_EQ(countWith(lines, "bad "), 0) << all;
    EXPECT_EQ(countWith(lines, "Traceback"), 0) << all;
    EXPECT_EQ(countWith(lines, "entry Qel.xml"), 1) << all;
    EXPECT_EQ(countWith(lines, "main VendorName Quendor"), 1) << all;
    EXPECT_EQ(countWith(lines, "main ExportApplication TQR - MorExport::ExportDataSourceQelm - 3.0.4"), 1) << all;
    // The chosen states in the given order, then the group they belong to.
    std::vector<std::string> states;
    for (const auto& l : lines)
        if (l.find("StateInfo0001.xml State ") != std::string::npos)
            states.push_back(l.substr(l.find(" ID=") + 4, 2));
    EXPECT_EQ(states, (std::vector<std::string>{"2 ", "1 ", "10"})) << all;
    // One node and one element block for the geometry that both states share.
    EXPECT_EQ(countWith(lines, "entry Database001/Nodes/Nodes0001.xml"), 1) << all;
    // No second numbered node block means the geometry shared by both states was written once.
    EXPECT_EQ(countWith(lines, "entry Database001/Nodes/Nodes0002"), 0) << all;
    EXPECT_EQ(countWith(lines, "entry Database001/Elements/Elements0001.xml"), 1) << all;
    EXPECT_EQ(countWith(lines, "entry Database001/Elements/Elements0002"), 0) << all;
    // The pressure result is exported for its first section only (3 of 3 and 4), with values
    // in both states; the stress result was not asked for and has a block without states.
    EXPECT_EQ(countWith(lines, "Name=Pressure"), 1) << all;
    EXPECT_EQ(countWith(lines, "Name=Pressure RelativeDisplacements=false ResultID=1 ResultMapping=Node ResultType=Scalar SectionID=3"), 1) << all;
    EXPECT_EQ(countWith(lines, "Results0001.xml State ID="), 2) << all;
    EXPECT_EQ(countWith(lines, "Name=Stress"), 1) << all;
    EXPECT_EQ(countWith(lines, "Results0003.xml State ID="), 0) << all;
    EXPECT_EQ(countWith(lines, "Results0004.xml State ID="), 2) << all;
    std::remove(file.c_str());
}

TEST(ExportDataSource, UnknownResultIdFailsBeforeAnyFileAndIsLogged)
{
    LogScope log(gzn::Logger::LEVEL_ERROR);
    auto ds = opened();
    const std::string file = tempName("unknown");
    std::remove(file.c_str());
    struct Case
    {
        std::vector<int> scalars, vectors, tensors;
        const char* expected;
    };
    // Each case puts one id into a list for a kind it does not belong to. The cases are 42 as a
    // scalar, the pressure id as a vector, and the velocity id as a symmetric tensor. The third
    // case also holds a valid scalar, so one bad id fails the whole request.
    const Case cases[] = {{{42}, {}, {}, "result of type 1 with ID 42"},
                          {{}, {SCALAR_PRESSURE}, {}, "result of type 2 with ID 1"},
                          {{SCALAR_PRESSURE}, {}, {VECTOR_VELOCITY}, "result of type 5 with ID 5"}};
    for (const Case& c : cases)
    {
        DataStateSpec spec;
        spec.setScalarResultIds(c.scalars);
        spec.setVectorResultIds(c.vectors);
        spec.setSymmetricTensorResultIds(c.tensors);
        // A fresh exporter for each case keeps one rejection from affecting the next.
        mor::exp::ExportDataSourceQelm exporter(ds.get());
        const std::string out =
            captureLog([&] { EXPECT_FALSE(exporter.exportStates({STATE_A}, spec, file.c_str())); });
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        // The file was removed once before the loop, so no case may create it.
        EXPECT_FALSE(exists(file));
    }
    // Zero geometry reads shows the ids are rejected before any geometry is read.
    EXPECT_EQ(ds->fake->geometryReads, 0);
}

TEST(ExportDataSource, WithoutDatabaseNothingIsWritten)
{
    // Never opened, so the exporter finds no database behind it.
    mor::PtrRef<TestDataSource> ds(new TestDataSource);
    const std::string file = tempName("nodb");
    mor::exp::ExportDataSourceQelm exporter(ds.get());
    EXPECT_FALSE(exporter.exportToFile(file.c_str()));
    // The state id is arbitrary; both entry points must return false before writing anything.
    EXPECT_FALSE(exporter.exportStates({1}, DataStateSpec(), file.c_str()));
    EXPECT_FALSE(exists(file));
}

TEST(ExportDataSource, WholeDatabaseExport)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    auto ds = opened();
    const std::string file = tempName("all");
    // Removed first so a file left by an earlier run cannot satisfy the reader.
    std::remove(file.c_str());
    {
        mor::exp::ExportDataSourceQelm exporter(ds.get());
        ASSERT_TRUE(exporter.exportToFile(file.c_str()));
    }
    const std::vector<std::string> lines = readBack(file);
    const std::string all = joined(lines);
    EXPECT_EQ(countWith(lines, "bad "), 0) << all;
    EXPECT_EQ(countWith(lines, "Traceback"), 0) << all;
    EXPECT_EQ(countWith(lines, "entry Database001/Nodes/Nodes0001.xml"), 1) << all;
    // Every state that is not a group, each result with values in each of them.
    EXPECT_EQ(countWith(lines, "StateInfo0001.xml State Group=false"), 3) << all;
    EXPECT_EQ(countWith(lines, "Name=Temperature"), 1) << all;
    EXPECT_EQ(countWith(lines, "Results0002.xml State ID="), 3) << all;
    std::remove(file.c_str());
}

TEST(ExportDataSource, SurfaceOnlyWritesTheSkin)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    auto ds = opened();
    const std::string file = tempName("skin");
    std::remove(file.c_str());
    {
        mor::exp::ExportDataSourceQelm exporter(ds.get());
        // With direct block writing the export keeps only the surface, as the element checks below
        // show.
        exporter.setDirectBlockWriting(true);
        ASSERT_TRUE(exporter.exportToFile(file.c_str()));
    }
    const std::vector<std::string> lines = readBack(file);
    const std::string all = joined(lines);
    EXPECT_EQ(countWith(lines, "bad "), 0) << all;
    // The one hexahedron is written as its six faces.
    EXPECT_EQ(countWith(lines, "Elements0001.xml ElementGroup NumElementNodes=24 Type=Quad"), 1) << all;
    // The doubled backslash in the literal matches a single backslash in the reader's line. Six
    // items are the hexahedron's faces, matching the 24 element nodes above, six faces of four
    // nodes each.
    EXPECT_EQ(countWith(lines, "Elements0001.xml File Filename=Elements\\Elements0001-0001.dat NumItems=6"), 1) << all;
    std::remove(file.c_str());
}

} // namespace export_data_source_test
