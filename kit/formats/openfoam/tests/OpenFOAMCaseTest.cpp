// The OpenFOAM case: the controlDict checks, the case directory, regions, the scan of the
// tree (times, processors, mesh directories, kinds) and the real sample cases.
#include "kit/formats/openfoam/tests/OpenFOAMLibFixture.h"

#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/model/objects/vis_GProp.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace open_foam_case_test {

namespace {

using foamtest::Header;

// The fixture is built with the "foamcase_" prefix; m_dir, m_lib, m_df and the write, open and
// report helpers used below come from it.
class OpenFOAMCaseTest : public OpenFOAMLibFixture
{
protected:
    OpenFOAMCaseTest() : OpenFOAMLibFixture("foamcase_") {}
};

TEST_F(OpenFOAMCaseTest, TheControlDictMustBeADictionaryNamedControlDict)
{
    struct Case
    {
        const char* what;
        std::string text; // empty: no file
        int code;
        std::string detail;
    };
    const std::string path = m_dir + "/system/controlDict";
    ASSERT_TRUE(writeMesh());
    // Each case gives the controlDict text, the code the open must return and the detail of the
    // one report. A missing or unreadable file gives SYS_ERROR_FILE with the path, a readable file
    // with the wrong header gives SYS_ERROR_FORMAT, and an object named ControlDict.orig is
    // accepted.
    const std::vector<Case> cases = {
        {"missing", "", SYS_ERROR_FILE, "Invalid " + path + " file"},
        {"malformed header", "FoamFile { format text; }", SYS_ERROR_FILE, "Invalid " + path + " file"},
        {"no header", "application icoFoam;", SYS_ERROR_FORMAT, "Invalid controlDict file"},
        {"other class", Header("IOdictionary", "controlDict"), SYS_ERROR_FORMAT, "Invalid controlDict file"},
        {"other object", Header("dictionary", "fvSchemes"), SYS_ERROR_FORMAT, "Invalid controlDict file"},
        {"object in another case", Header("dictionary", "ControlDict.orig"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed before each case so that a case with empty text tests a missing file
        // rather than the previous case's text.
        std::filesystem::remove(path);
        if (!c.text.empty()) {
            ASSERT_TRUE(write("system/controlDict", c.text));
        }
        EXPECT_EQ(openCase(), c.code);
        if (c.code != 0) {
            expectReport("vdm_OpenFOAMLibOpen", c.code, c.detail.c_str());
            // A failed open must leave opentype at 0, so nothing of the failed case counts as
            // open.
            EXPECT_EQ(m_lib->opentype, 0);
        } else {
            expectNoReport();
            // Only a successful open is closed, so the next case starts with no case open.
            vdm_DataFunClose(m_df);
        }
    }
}

TEST_F(OpenFOAMCaseTest, TheCaseDirectoryComesFromTheControlDictPath)
{
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    // A second controlDict one directory deeper must resolve to the same case directory, m_dir,
    // and not to m_dir/system.
    ASSERT_TRUE(write("system/system/controlDict", Header("dictionary", "controlDict")));
    ASSERT_TRUE(writeField("0/p"));
    ASSERT_TRUE(writeMesh());
    // The plain path and the path with system doubled give the same case.
    for (const char* controlDict : {"/system/controlDict", "/system/system/controlDict"}) {
        SCOPED_TRACE(controlDict);
        const std::string path = m_dir + controlDict;
        vdm_DataFunOpen(m_df, 0, path.c_str(), 40);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(std::string(m_lib->casedir), m_dir);
        EXPECT_EQ(std::string(m_lib->casedirfs), m_dir);
        // The field under 0 shows that the scan ran from the case directory and not from the
        // folder holding the controlDict.
        EXPECT_EQ(files().count("0/p"), 1u);
        vdm_DataFunClose(m_df);
    }
}

TEST_F(OpenFOAMCaseTest, TheScanRecordsTimesMeshFilesAndKinds)
{
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    ASSERT_TRUE(write("system/fvSchemes", Header("dictionary", "fvSchemes")));
    ASSERT_TRUE(write("case.foam", ""));
    ASSERT_TRUE(writeField("constant/transportProperties", "dictionary"));
    // A binary mesh whose points are compressed.
    ASSERT_TRUE(writeMesh("constant/polyMesh", true));
    {
        // The binary points file is read back, gzip-compressed to points.gz, and the plain file is
        // removed, so the scan finds the points only in compressed form.
        std::ifstream in(m_dir + "/constant/polyMesh/points", std::ios::binary);
        const std::string points((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(foamtest::WriteGzip(m_dir + "/constant/polyMesh/points.gz", points));
        std::filesystem::remove(m_dir + "/constant/polyMesh/points");
    }
    ASSERT_TRUE(write("constant/polyMesh/points.orig", Header("vectorField", "points")));
    ASSERT_TRUE(write("constant/polyMesh/cellZones", Header("regIOobject", "cellZones")));
    ASSERT_TRUE(write("constant/polyMesh/sets/inlet", Header("faceSet", "inlet")));
    for (const char* time : {"0", "0.005", "1e-05", "-1", "+2"})
        ASSERT_TRUE(writeField(std::string(time) + "/p"));
    ASSERT_TRUE(writeField("0.005/uniform/time", "dictionary"));
    ASSERT_TRUE(write("0.005/plain", "3\n(1 2 3)\n"));
    ASSERT_TRUE(write("0.005/broken", "FoamFile { class c;"));
    ASSERT_TRUE(writeField("0.005/lagrangian/cloud/d"));
    ASSERT_TRUE(writeField("0.005/cloudTracks1/d"));
    ASSERT_TRUE(writeField("0.005/polyMesh/points", "vectorField"));
    ASSERT_TRUE(writeField("0.005/cellShapeControlMesh/x"));
    // Time names with a sign or an exponent count as times; these skipped names either fail the
    // number test or lie in directories the scan passes over, and none of them appears in the
    // expected set.
    for (const char* skipped : {"postProcessing/0/p", "0.orig/p", ".5/p", "1.2.3/p", "0.5s/p", "dynamicCode/p"})
        ASSERT_TRUE(writeField(skipped));

    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    const auto f = files();
    std::set<std::string> paths;
    for (const auto& entry : f)
        paths.insert(entry.first);
    // The set leaves out case.foam and system/fvSchemes, so top-level files and the system
    // directory go unrecorded; plain, which has no header, is listed (with an empty class below),
    // while broken, whose header is cut off, is absent.
    EXPECT_EQ(paths, (std::set<std::string>{
                         "+2/p", "-1/p", "0.005/cloudTracks1/d",
                         "0.005/lagrangian/cloud/d", "0.005/p", "0.005/plain", "0.005/polyMesh/points",
                         "0.005/uniform/time", "0/p", "1e-05/p", "constant/polyMesh/boundary",
                         "constant/polyMesh/cellZones", "constant/polyMesh/faces", "constant/polyMesh/neighbour",
                         "constant/polyMesh/owner", "constant/polyMesh/points.gz", "constant/polyMesh/points.orig",
                         "constant/polyMesh/sets/inlet", "constant/transportProperties"}));

    const vdm_OpenFOAMLibFile* p = f.at("0.005/p");
    EXPECT_EQ(p->timeflag, 1);
    EXPECT_FLOAT_EQ(p->time, 0.005f);
    EXPECT_EQ(p->processor, -1);
    EXPECT_STREQ(p->region, "default_region");
    EXPECT_STREQ(p->cls, "volScalarField");
    EXPECT_STREQ(p->object, "p");
    EXPECT_EQ(p->format, 1);
    EXPECT_EQ(p->kind, VDM_OPENFOAMLIB_KIND_FIELD);
    EXPECT_EQ(p->meshflag, 0);
    // The record's path begins with the directory of the file, dirlen bytes long.
    EXPECT_EQ(std::string(p->path, static_cast<std::size_t>(p->dirlen)), m_dir + "/0.005");
    // The data position: right after the header's "}".
    const std::string header = Header("volScalarField", "p");
    // The offset is the byte just after the header's closing brace, found here in the text that
    // Header produces for the same class and object.
    EXPECT_EQ(p->offset, static_cast<std::int64_t>(header.find('}') + 1));
    EXPECT_FLOAT_EQ(f.at("1e-05/p")->time, 1e-05f);
    EXPECT_FLOAT_EQ(f.at("-1/p")->time, -1.0f);
    EXPECT_FLOAT_EQ(f.at("+2/p")->time, 2.0f);
    EXPECT_EQ(f.at("constant/transportProperties")->timeflag, 0);
    EXPECT_FLOAT_EQ(f.at("constant/transportProperties")->time, 0.0f);
    EXPECT_STREQ(f.at("0.005/plain")->cls, "");
    EXPECT_STREQ(f.at("0.005/uniform/time")->cls, "dictionary");
    EXPECT_EQ(f.at("0.005/uniform/time")->timeflag, 1);
    EXPECT_EQ(f.at("0.005/lagrangian/cloud/d")->kind, VDM_OPENFOAMLIB_KIND_LAGRANGIAN);
    EXPECT_EQ(f.at("0.005/cloudTracks1/d")->kind, VDM_OPENFOAMLIB_KIND_TRACKS);
    // Format 2 marks a binary file and 1 an ascii one; the faces were written binary by writeMesh
    // with true.
    EXPECT_EQ(f.at("constant/polyMesh/faces")->format, 2);
    // A file in the sets subdirectory is not a mesh file (meshflag 0), yet it records the polyMesh
    // above it as its meshdir, and sets gets no mesh directory record of its own.
    EXPECT_EQ(f.at("constant/polyMesh/sets/inlet")->meshflag, 0);
    EXPECT_EQ(std::string(f.at("constant/polyMesh/sets/inlet")->meshdir), m_dir + "/constant/polyMesh");

    // The mesh directories and their files by class; points.gz is the points file.
    const vdm_OpenFOAMLibMeshDir* mesh = meshDir("constant/polyMesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->points, f.at("constant/polyMesh/points.gz"));
    EXPECT_EQ(mesh->faces, f.at("constant/polyMesh/faces"));
    EXPECT_EQ(mesh->owner, f.at("constant/polyMesh/owner"));
    EXPECT_EQ(mesh->neighbour, f.at("constant/polyMesh/neighbour"));
    EXPECT_EQ(mesh->boundary, f.at("constant/polyMesh/boundary"));
    EXPECT_EQ(mesh->cellzones, f.at("constant/polyMesh/cellZones"));
    // regionmesh stays 0 here because the case has no regionProperties file.
    EXPECT_EQ(mesh->regionmesh, 0);
    EXPECT_EQ(f.at("constant/polyMesh/points.gz")->meshflag, 1);
    // A moving mesh: a polyMesh under a time directory.
    const vdm_OpenFOAMLibMeshDir* moving = meshDir("0.005/polyMesh");
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(moving->points, nullptr);
    EXPECT_EQ(moving->points->timeflag, 1);
    EXPECT_FLOAT_EQ(moving->points->time, 0.005f);
    EXPECT_EQ(meshDir("constant/polyMesh/sets"), nullptr);
}

TEST_F(OpenFOAMCaseTest, TimeNames)
{
    struct Case
    {
        const char* name;
        int time;
        float value;
    };
    // Accepted names give their float value. Rejected ones include a leading dot, two dots, a
    // trailing letter, a suffix after the number, two exponents, an empty name and an exponent
    // with no digits before it.
    const Case cases[] = {{"0", 1, 0.0f},       {"0.005", 1, 0.005f}, {"1e-05", 1, 1e-05f}, {"-1", 1, -1.0f},
                          {"2.5E+3", 1, 2500.f}, {".5", 0, 0},         {"1.2.3", 0, 0},      {"0.5s", 0, 0},
                          {"0.orig", 0, 0},      {"1e5e6", 0, 0},      {"", 0, 0},           {"e5", 0, 0}};
    for (const Case& c : cases) {
        // The value starts at -99, so a call that writes nothing fails the float check for an
        // accepted name.
        float value = -99;
        EXPECT_EQ(vdm_OpenFOAMLib_IsNumber(c.name, &value), c.time) << c.name;
        if (c.time) {
            EXPECT_FLOAT_EQ(value, c.value) << c.name;
        }
    }
}

TEST_F(OpenFOAMCaseTest, MeshFilesOfTheWrongClassFailTheOpen)
{
    struct Case
    {
        const char* file;
        const char* cls;
        const char* object;
        const char* detail; // null: accepted
    };
    const Case cases[] = {
        {"points", "labelList", "points", "Invalid points file"},
        {"pointsOld", "labelList", "points", "Invalid points file"}, // the class is checked first
        {"faces", "vectorField", "faces", "Invalid faces file"},
        {"faces", "faceList", "faces", nullptr},
        {"boundary", "dictionary", "boundary", "Invalid boundary file"},
        {"boundary.old", "dictionary", "boundary", nullptr}, // the name first: not the boundary file
        {"owner", "anything", "owner", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.cls);
        // Each case starts from an emptied directory, so a rejected file from the previous case
        // cannot fail this one.
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
        // The file lies in a mesh directory of its own beside the case's mesh.
        ASSERT_TRUE(writeMesh());
        // The checked file sits in constant/other/polyMesh, a second mesh directory, so its class
        // is judged there while the case's own mesh stays valid; the owner case shows that an
        // owner file is accepted whatever its class.
        ASSERT_TRUE(write(std::string("constant/other/polyMesh/") + c.file, Header(c.cls, c.object)));
        const int code = openCase();
        if (c.detail) {
            EXPECT_EQ(code, SYS_ERROR_FORMAT);
            expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_FORMAT, c.detail);
            EXPECT_EQ(m_lib->opentype, 0);
        } else {
            EXPECT_EQ(code, 0);
            vdm_DataFunClose(m_df);
        }
    }
}

TEST_F(OpenFOAMCaseTest, ProcessorDirectoriesAndTheSelectedDomain)
{
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    for (int p = 0; p < 4; ++p) {
        const std::string proc = "processor" + std::to_string(p);
        ASSERT_TRUE(writeField(proc + "/0/p"));
        ASSERT_TRUE(writeMesh(proc + "/constant/polyMesh"));
    }
    // A name that continues past processor with a non-digit is not counted: numprocessors stays 4,
    // and its field is not among the 24 files.
    ASSERT_TRUE(writeField("processors4/0/p")); // not a processor directory of this kind
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(m_lib->numprocessors, 4);
    auto f = files();
    EXPECT_EQ(f.size(), 24u); // a field and five mesh files each
    EXPECT_EQ(f.at("processor2/0/p")->processor, 2);
    EXPECT_EQ(f.at("processor2/0/p")->timeflag, 1);
    EXPECT_NE(meshDir("processor3/constant/polyMesh"), nullptr);
    vdm_DataFunClose(m_df);

    // Domain 2 reads processor1 only, and still counts all four.
    ASSERT_EQ(openCase("", 2), 0);
    EXPECT_EQ(m_lib->numprocessors, 4);
    f = files();
    // Six files: the field and the five mesh files of processor1, as for each processor in the
    // first open.
    EXPECT_EQ(f.size(), 6u);
    EXPECT_EQ(f.count("processor1/0/p"), 1u);
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMCaseTest, RegionPropertiesNameFluidAndSolidRegions)
{
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    ASSERT_TRUE(write("constant/regionProperties", Header("dictionary", "regionProperties") +
                                                       "regions\n(\n    fluid (air water)\n    solid (heater)\n);\n"));
    ASSERT_TRUE(writeMesh("constant/polyMesh"));
    ASSERT_TRUE(writeMesh("constant/air/polyMesh"));
    ASSERT_TRUE(writeField("0/heater/T"));
    ASSERT_TRUE(writeField("0/other/T"));
    ASSERT_EQ(openCase(), 0);
    // The listed regions make the case multiregion, and the mesh under constant/polyMesh is kept
    // as the region mesh directory.
    EXPECT_EQ(m_lib->multiregion, 1);
    EXPECT_EQ(std::string(m_lib->regionmeshdir), m_dir + "/constant/polyMesh");
    const struct
    {
        const char* name;
        int value;
    } regions[] = {{"air", 1}, {"water", 2}, {"heater", -3}, {"other", 0}};
    for (const auto& r : regions) {
        int value = 0;
        vsy_IntDictLookup(m_lib->regions, r.name, &value);
        EXPECT_EQ(value, r.value) << r.name;
    }
    const auto f = files();
    EXPECT_STREQ(f.at("constant/air/polyMesh/owner")->region, "air");
    EXPECT_STREQ(f.at("0/heater/T")->region, "heater");
    EXPECT_STREQ(f.at("0/other/T")->region, "default_region");
    EXPECT_EQ(meshDir("constant/polyMesh")->regionmesh, 1);
    EXPECT_EQ(meshDir("constant/air/polyMesh")->regionmesh, 0);
    vdm_DataFunClose(m_df);

    // The older form of the list, and a case without the file.
    ASSERT_TRUE(write("constant/regionProperties", Header("dictionary", "regionProperties") +
                                                       "fluidRegionNames (air);\nsolidRegionNames (a b);\n"));
    ASSERT_EQ(openCase(), 0);
    int value = 0;
    vsy_IntDictLookup(m_lib->regions, "b", &value);
    // In the older form air is 1, a is -2 and b is -3, the same numbering across both lists.
    EXPECT_EQ(value, -3);
    vdm_DataFunClose(m_df);
    std::filesystem::remove(m_dir + "/constant/regionProperties");
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(m_lib->multiregion, 0);
    // Without the file no region table is built and no mesh directory is marked as a region mesh.
    EXPECT_EQ(m_lib->regions, nullptr);
    EXPECT_EQ(meshDir("constant/polyMesh")->regionmesh, 0);
}

TEST_F(OpenFOAMCaseTest, OverlongPathsEndTheScan)
{
    // A tree deeper than any path the system takes (4,095 bytes), made folder by folder from
    // the one above it: the scan refuses what it cannot name, saying so.
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    std::error_code ec;
    std::filesystem::create_directories(m_dir + "/0", ec);
    ASSERT_FALSE(ec);
    // Every folder is made with mkdirat and opened with openat through its parent's descriptor,
    // because the full path of the deeper ones exceeds the limit; 22 names of 200 bytes give over
    // 4,400 bytes below m_dir/0.
    std::vector<int> fds = {open((m_dir + "/0").c_str(), O_RDONLY | O_DIRECTORY)};
    ASSERT_GE(fds[0], 0);
    const auto name = [](std::size_t i) { return std::string(200, static_cast<char>('a' + i)); };
    for (std::size_t i = 0; i < 22; ++i) {
        ASSERT_EQ(mkdirat(fds.back(), name(i).c_str(), 0755), 0);
        fds.push_back(openat(fds.back(), name(i).c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(fds.back(), 0);
    }
    // The scan fails with SYS_ERROR_FILE when it meets a path it cannot build.
    EXPECT_EQ(openCase(), SYS_ERROR_FILE);
    // Removed the same way, from the deepest up: no path names them.
    close(fds.back());
    fds.pop_back();
    // fds[i] is the folder holding name(i), so each folder is removed through its parent's
    // descriptor, deepest first, and that descriptor is closed after.
    for (std::size_t i = fds.size(); i-- > 0;) {
        EXPECT_EQ(unlinkat(fds[i], name(i).c_str(), AT_REMOVEDIR), 0);
        close(fds[i]);
    }
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].name, "vdm_OpenFOAMLibOpen");
    // Only the fixed prefix of the detail is compared.
    EXPECT_EQ(reports()[0].detail.compare(0, 30, "Maximum path length exceeded= "), 0);
    EXPECT_EQ(m_lib->opentype, 0);
    clearReports();
}

TEST_F(OpenFOAMCaseTest, IncludeErrorsAreReportedUnderTheOperation)
{
    ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    ASSERT_TRUE(write("0/p", Header("volScalarField", "p") + "#include \"missing\"\nvalue 1;\n"));
    ASSERT_TRUE(writeMesh());
    ASSERT_EQ(openCase(), 0);
    int status = 0;
    const vdm_OpenFOAMLibFile* p = files().at("0/p");
    // The file is opened at the data offset found by the scan, as a dataset read would open it.
    vdm_OpenFOAMLibioOpenAt(m_lib->io, p->path, p->offset, 0, m_lib->casedirfs, &status);
    ASSERT_EQ(status, 0);
    // The operation name set here is the one under which the include failure must be reported.
    std::strcpy(m_lib->apiname, "vdm_OpenFOAMLibReadDataset");
    // A missing #include gives an error token and a SYS_ERROR_FILE report naming the file resolved
    // beside 0/p; reading then goes on with the next word, value.
    EXPECT_EQ(vdm_OpenFOAMLib_NextToken(m_lib), VDM_OPENFOAM_TOKEN_ERROR);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_FILE, ("File= " + m_dir + "/0/missing").c_str());
    EXPECT_EQ(vdm_OpenFOAMLib_NextToken(m_lib), VDM_OPENFOAM_TOKEN_WORD);
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// The real cases: the scan's records are compared with the folders and the files' own
// header lines, read here independently.

struct HeaderLines
{
    std::string format, cls;
};

// Reads format and class from the first 2,000 bytes of the file; each pattern needs a newline
// before its keyword, so only entries that start a line match.
HeaderLines ReadHeaderLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text = text.substr(0, std::min<std::size_t>(text.size(), 2000));
    HeaderLines h;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("\\n\\s*format\\s+(\\w+);")))
        h.format = m[1];
    if (std::regex_search(text, m, std::regex("\\n\\s*class\\s+(\\w+);")))
        h.cls = m[1];
    return h;
}

// Compares the scan with a walk of the folder. Every regular file below a subdirectory other than
// system must be scanned, and nothing else. The time set is every top folder except constant. Each
// record's format, class, time flag and time must match its own header and folder name.
void ExpectScanMatchesFolders(OpenFOAMCaseTest& test, const std::string& dir,
                              const std::map<std::string, const vdm_OpenFOAMLibFile*>& files,
                              const std::set<std::string>& times)
{
    namespace fs = std::filesystem;
    std::set<std::string> expected;
    std::set<std::string> seenTimes;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const std::string rel = fs::relative(entry.path(), dir).generic_string();
        const std::string top = rel.substr(0, rel.find('/'));
        if (top == rel || top == "system")
            continue; // the marker file, and the settings the scan leaves out
        expected.insert(rel);
        if (top != "constant")
            seenTimes.insert(top);
    }
    std::set<std::string> scanned;
    for (const auto& f : files)
        scanned.insert(f.first);
    EXPECT_EQ(scanned, expected);
    EXPECT_EQ(seenTimes, times);
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        const HeaderLines h = ReadHeaderLines(dir + "/" + f.first);
        EXPECT_EQ(f.second->format, h.format == "binary" ? 2 : 1);
        EXPECT_EQ(std::string(f.second->cls), h.cls);
        const std::string top = f.first.substr(0, f.first.find('/'));
        EXPECT_EQ(f.second->timeflag, top == "constant" ? 0 : 1);
        if (top != "constant") {
            EXPECT_FLOAT_EQ(f.second->time, std::stof(top));
        }
    }
    (void)test;
}

// The cavity sample has six time folders and 29 files, and the test is skipped when SampleCase
// finds no data.
TEST_F(OpenFOAMCaseTest, TheCavityCaseScansAsItsFolders)
{
    const std::string dir = foamtest::SampleCase("cavity");
    if (dir.empty())
        GTEST_SKIP() << "test data absent";
    ASSERT_EQ(openCase(dir), 0);
    expectNoReport();
    const auto f = files(dir);
    ExpectScanMatchesFolders(*this, dir, f, {"0", "0.5", "1", "1.5", "2", "2.5"});
    EXPECT_EQ(f.size(), 29u);
    EXPECT_EQ(m_lib->numprocessors, 0);
    void* value = nullptr;
    vsy_DictionaryLookup(m_lib->meshdirs, (dir + "/constant/polyMesh").c_str(), &value);
    const vdm_OpenFOAMLibMeshDir* mesh = static_cast<const vdm_OpenFOAMLibMeshDir*>(value);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->points, f.at("constant/polyMesh/points"));
    EXPECT_EQ(mesh->faces, f.at("constant/polyMesh/faces"));
    EXPECT_EQ(mesh->owner, f.at("constant/polyMesh/owner"));
    EXPECT_EQ(mesh->neighbour, f.at("constant/polyMesh/neighbour"));
    EXPECT_EQ(mesh->boundary, f.at("constant/polyMesh/boundary"));
    EXPECT_STREQ(f.at("1.5/U")->cls, "volVectorField");
    EXPECT_STREQ(f.at("1.5/phi")->cls, "surfaceScalarField");
    char version[VIS_GPROP_TEXT];
    vis_GPropValueString(m_lib->gprop, 6, version);
    EXPECT_STREQ(version, "2.000000");
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMCaseTest, TheBinaryCaseScansAsItsFolders)
{
    const std::string dir = foamtest::SampleCase("64BitFloats");
    if (dir.empty())
        GTEST_SKIP() << "test data absent";
    ASSERT_EQ(openCase(dir), 0);
    expectNoReport();
    const auto f = files(dir);
    ExpectScanMatchesFolders(*this, dir, f, {"0"});
    EXPECT_EQ(f.size(), 7u);
    // The 64BitFloats sample has binary faces of class faceCompactList, and the mesh directory's
    // faces slot must point at that record.
    EXPECT_EQ(f.at("constant/polyMesh/faces")->format, 2);
    EXPECT_STREQ(f.at("constant/polyMesh/faces")->cls, "faceCompactList");
    void* value = nullptr;
    vsy_DictionaryLookup(m_lib->meshdirs, (dir + "/constant/polyMesh").c_str(), &value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<const vdm_OpenFOAMLibMeshDir*>(value)->faces, f.at("constant/polyMesh/faces"));
    vdm_DataFunClose(m_df);
}

} // namespace

} // namespace open_foam_case_test
