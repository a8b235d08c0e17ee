// Runs the converter with command lines and checks what it prints and how it ends.
#include "vdm/tests/OdbWriteModel.h"
#include "vdm/vdmodb.h"
#include "platform/odbapi/odbApi.h"
#include "MorCore/BannerCredit.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "MorUnstructGrid/DataSourceQelm.h"
#include "MorUnstructGrid/UnstructGridModel.h"
#include "MorUnstructGrid/UnstructGridModel_p.h"
#include "LibUnstructGrid/beam/WqBeamCrossSection.h"
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorImportCae/Readers/tests/ForgeFixture.h"
#include "kit/formats/cgns/tests/CgnsSampleMesh.h"
#include "kit/formats/fluent/tests/FluentSampleSections.h"
#include "kit/formats/tecplot/tests/TecplotTestFiles.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotSampleWords.h"
#include "kit/formats/marc/tests/MarcTestFiles.h"
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"
#include "kit/formats/openfoam/tests/OpenFOAMBlockMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cgns_io.h>
#include <cfloat>
#include <cmath>
#include <map>
#include <regex>
#include <sched.h>
#include <sstream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <signal.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli_tests {

namespace {

struct RunResult
{
    std::string out;
    std::string err;
    int exitCode = -1000; // the exit status as the parent sees it; -1000 for "killed"
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs the converter in `dir` with the arguments; standard input is empty, or (when given) a
// pipe that holds `input` and then ends.
// Runs the converter in dir; with oneCore it may run on one processor only (the first of those
// the test may use), so that it compresses on one thread.
RunResult runQuendor(const std::string& dir, const std::vector<std::string>& args, const std::string* input = nullptr,
                     bool oneCore = false)
{
    RunResult result;
    const std::string errFile = dir + "/.stderr";
    int outPipe[2];
    int inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || (input && pipe(inPipe) != 0))
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(201);
        if (oneCore)
        {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
                _exit(204);
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
                ++first;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0)
                _exit(204);
        }
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd < 0)
            _exit(202);
        dup2(errFd, 2);
        close(errFd);
        const int inFd = input ? inPipe[0] : open("/dev/null", O_RDONLY);
        dup2(inFd, 0);
        if (input)
        {
            close(inPipe[0]);
            close(inPipe[1]);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QUENDOR_EXE));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUENDOR_EXE, argv.data());
        _exit(203);
    }
    close(outPipe[1]);
    if (input)
    {
        close(inPipe[0]);
        // The converter may end before it reads: a closed pipe must not end the test.
        void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
        if (write(inPipe[1], input->data(), input->size()) < 0 && errno != EPIPE)
            ADD_FAILURE() << "could not write standard input";
        signal(SIGPIPE, previous);
        close(inPipe[1]);
    }
    result.out = readAll(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    const int errFd = open(errFile.c_str(), O_RDONLY);
    if (errFd >= 0)
    {
        result.err = readAll(errFd);
        close(errFd);
    }
    unlink(errFile.c_str());
    return result;
}

const std::string kDashes(75, '-');

std::string banner()
{
    return "\n" + kDashes + "\nCAE files to Qelm converter - Version 1.0.0\nTQR Version:  3.0.4\n" +
           mor::BANNER_CREDIT_LINE + "\n" + kDashes + "\n\n";
}

std::string usage()
{
    return "Usage : Quendor CAE_file\n"
           "[-out Qelm_file]\n"
           "[-res result_name]\n"
           "[-vdmodb]\n"
           "[-append CAE_result_file]\n"
           "[-upgrade]\n"
           "[-silent]\n"
           "[-geo]\n"
           "[-step step_index]\n"
           "[-unique_result_names]\n"
           "[-last_frame_per_step]\n"
           "[-surface_only]\n"
           "\n"
           "Options\n"
           "\n"
           "-out                   : [All formats] Specify the Qelm output file. By default, the file name is the "
           "same as the input file with a .qelm extension\n"
           "-res                   : [All formats] Adds a result to be stored. Multiple occurrences of the option are "
           "handled, to allow selective storing of more than one result. Wildcards are accepted.\n"
           "Can be used any number of times.\n"
           "-last_state_per_group  : [All formats] Only the last state of each state group (usually a load case) "
           "will be stored\n"
           "-surface_only          : [All formats] Export skinned model - only surface data will be stored.\n"
           "\n"
           "-unique_result_names   : [All formats except ODB without -vdmodb] If results have same names, a suffix "
           "will be added indicating their result mapping [N],[E] or [EN] for nodes, elements and element-nodes\n"
           "-append                : [All formats except ODB without -vdmodb] For readers that store geometry and "
           "results in separate files, this option allows to specify a result file that will be appended to the "
           "model.\n"
           "Can be used any number of times.\n"
           "\n"
           "-upgrade               : [ODB only]    Only perform an upgrade to the latest version of Abaqus ODB API\n"
           "-silent_upgrade        : [ODB only]    Run upgrade silently. Upgrade will be performed if necessary.\n"
           "\n"
           "-geo                   : [ODB without -vdmodb option] Only geometry will be stored (no results), unless "
           "specific results are added with the \"-res\" option\n"
           "-step                  : [ODB without -vdmodb option] Adds a step to be stored. If none are provided, all "
           "steps will be stored. Multiple occurrences of the option are handled, to allow selective storing of more "
           "than one step\n"
           "-frame                 : [ODB without -vdmodb option] Adds a frame to be stored in every stored step. If "
           "none are provided, all frames will be stored. Multiple occurrences of the option are handled, to allow "
           "selective storing of more than one frame per step\n"
           "-last_frame_per_step   : [ODB without -vdmodb option] Only the last frame of each step will be stored "
           "(same as -last_state_per_group, but using ODB wording)\n"
           "\n";
}

class CommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/quendor_cliXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        for (const char* name : {"m.rst", "m.odb", "m.ODB", "r.rst", "model", "m.qelm"})
            touch(name);
        ASSERT_EQ(mkdir((m_dir + "/a.rst").c_str(), 0700), 0);
        touch("a.rst/b.rst");
        ASSERT_EQ(mkfifo((m_dir + "/p.rst").c_str(), 0600), 0);
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (!m_dir.empty() && std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }
    void touch(const std::string& name)
    {
        std::FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs("data", f);
        std::fclose(f);
    }

    std::string m_dir;
};

std::string q(const char* option)
{
    return std::string("\"") + option + "\"";
}

struct ErrorCase
{
    std::vector<std::string> args;
    std::string message; // printed before the usage, followed by two line ends
};

TEST_F(CommandLine, ErrorsPrintTheirMessageAndTheUsageAndEndWith1)
{
    const std::string onlyOdb = " is only available for ODB files";
    const std::string notVdm = " is only available for ODB files when not using the -vdmodb option";
    const std::vector<ErrorCase> cases = {
        {{}, "ERROR :  Missing CAE file argument"},
        {{"missing.rst"}, "\tERROR : file missing.rst does not have read access"},
        {{"missing.rst", "-bogus"}, "\tERROR : file missing.rst does not have read access"},
        {{"m.rst", "-out"}, "\tERROR : missing file name argument after " + q("-o")},
        {{"m.odb", "-vdmodb", "-append", "r.rst"}, "\tERROR : option " + q("-append") + " is not available for ODB files"},
        {{"m.odb", "-append", "r.rst"}, "\tERROR : option " + q("-append") + " is not available for ODB files"},
        {{"m.rst", "-append"}, "\tERROR : missing result name argument after " + q("-append")},
        {{"m.rst", "-upgrade"}, "\tERROR : option " + q("-upgrade") + onlyOdb},
        {{"m.rst", "-silent"}, "\tERROR : option " + q("-silent") + onlyOdb},
        {{"m.rst", "-silent_upgrade"}, "\tERROR : option " + q("-silent") + onlyOdb},
        {{"m.rst", "-geo"}, "\tERROR : option " + q("-geo") + " is only available for ODB files without the -vdmodb option"},
        {{"m.odb", "-vdmodb", "-geo"}, "\tERROR : option " + q("-geo") + " is only available for ODB files without the -vdmodb option"},
        {{"m.rst", "-res"}, "\tERROR : missing result name argument after " + q("-res")},
        {{"m.rst", "-step", "2"}, "\tERROR : option " + q("-step") + notVdm},
        {{"m.ODB", "-step", "2"}, "\tERROR : option " + q("-step") + notVdm},
        {{"m.odb", "-vdmodb", "-step", "2"}, "\tERROR : option " + q("-step") + notVdm},
        {{"m.odb", "-step"}, "\tERROR : missing step index argument after " + q("-step")},
        {{"m.odb", "-step", "x2"}, "\tERROR : invalid step index argument after " + q("-step")},
        {{"m.odb", "-step", ""}, "\tERROR : invalid step index argument after " + q("-step")},
        {{"m.odb", "-step", "-"}, "\tERROR : invalid step index argument after " + q("-step")},
        {{"m.odb", "-step", "2147483648"}, "\tERROR : invalid step index argument after " + q("-step")},
        {{"m.odb", "-step", "-2147483649"}, "\tERROR : invalid step index argument after " + q("-step")},
        {{"m.rst", "-frame", "1"}, "\tERROR : option " + q("-frame") + notVdm},
        {{"m.odb", "-frame"}, "\tERROR : missing frame index argument after " + q("-frame")},
        {{"m.odb", "-frame", "x"}, "\tERROR : invalid step index argument after " + q("-frame")},
        {{"m.odb", "-unique_result_names"}, "\tERROR : option " + q("-unique_result_names") + " is not available for ODB files"},
        {{"m.odb", "-uniqueResultNames"}, "\tERROR : option " + q("-unique_result_names") + " is not available for ODB files"},
        {{"m.rst", "-last_frame_per_step"}, "\tERROR : option " + q("-last_frame_per_step") + onlyOdb},
        {{"m.rst", "-out", "x.qelm", "-out", "y.qelm"}, "\tERROR : unknown option -out"},
        {{"m.rst", "-bogus"}, "\tERROR : unknown option -bogus"},
        {{"m.rst", "-RES", "x"}, "\tERROR : unknown option -RES"},
        // Only the first faulty argument is reported.
        {{"m.rst", "-geo", "-bogus"}, "\tERROR : option " + q("-geo") + " is only available for ODB files without the -vdmodb option"},
        // The output may never be the input.
        {{"m.qelm"}, "\tERROR : output file m.qelm is the input file; name another output file with " + q("-out")},
        {{"m.rst", "-out", "m.rst"}, "\tERROR : output file m.rst is the input file; name another output file with " + q("-out")},
        {{"m.rst", "-out", "./m.rst"}, "\tERROR : output file ./m.rst is the input file; name another output file with " + q("-out")},
        // Only regular files are read: a directory, a FIFO or a device would block or never end.
        {{"a.rst"}, "\tERROR : file a.rst is not a regular file"},
        {{"p.rst"}, "\tERROR : file p.rst is not a regular file"},
        {{"/dev/zero"}, "\tERROR : file /dev/zero is not a regular file"},
        {{"m.rst", "-append", "p.rst"}, "\tERROR : file p.rst is not a regular file"},
        // What can be known about the output is checked before any work, with the reason.
        {{"m.rst", "-out", "a.rst"}, "\tERROR : cannot write output file a.rst : is a directory"},
        {{"m.rst", "-out", "p.rst"}, "\tERROR : cannot write output file p.rst : not a regular file"},
        {{"m.rst", "-out", "none/x.qelm"}, "\tERROR : cannot write output file none/x.qelm : no such file or directory"},
        {{"m.rst", "-out", std::string(300, 'y') + ".qelm"},
         "\tERROR : cannot write output file " + std::string(300, 'y') + ".qelm : file name too long"},
    };
    for (const ErrorCase& c : cases)
    {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " [" + a + "]";
        const RunResult r = runQuendor(m_dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << shown;
        EXPECT_EQ(r.out, banner() + c.message + "\n\n" + usage()) << shown;
        EXPECT_EQ(r.err, "") << shown;
    }
}

struct AcceptedCase
{
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> appendFiles;
    std::string output;
};

TEST_F(CommandLine, AcceptedCommandLinesReportInputAndOutput)
{
    const std::vector<AcceptedCase> cases = {
        {{"m.rst"}, "m.rst", {}, "m.qelm"},
        {{"a.rst/b.rst"}, "a.rst/b.rst", {}, "a.rst/b.qelm"},
        {{"model"}, "model", {}, "model.qelm"},
        {{"m.rst", "-out", "x.qelm"}, "m.rst", {}, "x.qelm"},
        {{"m.rst", "-out", "\"x y.qelm\""}, "m.rst", {}, "\"x y.qelm\""},
        {{"m.rst", "-out", "-vdmodb"}, "m.rst", {}, "-vdmodb"},
        {{"m.rst", "-append", "\"r.rst\"", "-append", "s.rst"}, "m.rst", {"r.rst", "s.rst"}, "m.qelm"},
        {{"m.rst", "-surface_only", "-seq", "-verbose", "-last_state_per_group", "-vdmodb"}, "m.rst", {}, "m.qelm"},
        {{"m.rst", "-res", "Stress*", "-res", "-geo", "-unique_result_names", "-uniqueResultNames"}, "m.rst", {}, "m.qelm"},
        {{"m.odb", "-geo"}, "m.odb", {}, "m.qelm"},
        {{"m.odb", "-step", "2x", "-step", " -3", "-frame", "+0", "-frame", "2147483647"}, "m.odb", {}, "m.qelm"},
        {{"m.odb", "-upgrade", "-silent", "-silent_upgrade", "-last_frame_per_step", "-seq"}, "m.odb", {}, "m.qelm"},
        {{"m.odb", "-vdmodb", "-upgrade", "-silent", "-last_frame_per_step", "-unique_result_names"}, "m.odb", {}, "m.qelm"},
        {{"m.ODB", "-append", "r.rst"}, "m.ODB", {"r.rst"}, "m.qelm"},
    };
    for (const AcceptedCase& c : cases)
    {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " [" + a + "]";
        const RunResult r = runQuendor(m_dir, c.args);
        std::string expected = banner() + "Converting :\t" + c.input + "\n";
        for (const std::string& a : c.appendFiles)
            expected += "           \t" + a + "\n";
        if (!c.appendFiles.empty())
            expected += "\n";
        expected += "Output file :\t" + c.output + "\n\n\n";
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << shown << "\n" << r.out;
        EXPECT_EQ(r.out.find("Usage :"), std::string::npos) << shown;
    }
}

TEST_F(CommandLine, Utf8FileNamesAreUsedAsGiven)
{
    const std::string name = "mod\xC3\xA8le \xE2\x98\xBA\xF0\x9F\x98\x80.rst";
    touch(name);
    const RunResult r = runQuendor(m_dir, {name});
    const std::string expected = banner() + "Converting :\t" + name + "\nOutput file :\t" +
                                 "mod\xC3\xA8le \xE2\x98\xBA\xF0\x9F\x98\x80.qelm\n\n\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;

    // A name that is not valid UTF-8 still names the file.
    const std::string latin1 = "mod\xE8le.rst";
    touch(latin1);
    const RunResult r2 = runQuendor(m_dir, {latin1});
    const std::string expected2 = banner() + "Converting :\t" + latin1 + "\nOutput file :\tmod\xE8le.qelm\n\n\n";
    EXPECT_EQ(r2.out.substr(0, expected2.size()), expected2) << r2.out;
}

TEST_F(CommandLine, UnreadableInputIsReportedFirst)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    touch("locked.rst");
    ASSERT_EQ(chmod((m_dir + "/locked.rst").c_str(), 0), 0);
    const RunResult r = runQuendor(m_dir, {"locked.rst", "-bogus"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, banner() + "\tERROR : file locked.rst does not have read access\n\n" + usage());
}

TEST_F(CommandLine, TheChosenRouteEndsTheRunWithoutWritingTheInput)
{
    // The routes report their own result; the input is never touched and no usage is printed.
    for (const char* input : {"m.rst", "m.odb"})
    {
        const RunResult r = runQuendor(m_dir, {input});
        EXPECT_NE(r.exitCode, -1000) << input;
        EXPECT_EQ(r.out.find("Usage :"), std::string::npos) << input;
        std::FILE* f = std::fopen((m_dir + "/" + input).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[16] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buffer, n), "data") << input;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole conversions. Written files are checked by an independent reader (Python's zip and XML
// modules) that reports their node, element and triangle counts.

void putU32(std::string& out, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xFF));
}

void putF32(std::string& out, float f, bool bigEndian)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(out, bits, bigEndian);
}

// n facets, facet t with corners (t, 0, 0), (t, 1, 0), (t, 0, 1).
std::string binaryStl(int n, bool bigEndian, const std::string& header = "binary part")
{
    std::string out = header;
    out.resize(80, ' ');
    putU32(out, static_cast<uint32_t>(n), bigEndian);
    const float corners[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int t = 0; t < n; ++t)
    {
        for (int k = 0; k < 3; ++k)
            putF32(out, k == 2 ? 1.0f : 0.0f, bigEndian);
        for (const auto& c : corners)
        {
            putF32(out, static_cast<float>(t) + c[0], bigEndian);
            putF32(out, c[1], bigEndian);
            putF32(out, c[2], bigEndian);
        }
        out += std::string("\0\0", 2);
    }
    return out;
}

std::string textStl(int n)
{
    std::string out = "solid part\n";
    for (int t = 0; t < n; ++t)
    {
        const std::string x = std::to_string(t);
        out += "  facet normal 0 0 1\n    outer loop\n      vertex " + x + " 0 0\n      vertex " + x +
               " 1 0\n      vertex " + x + " 0 1\n    endloop\n  endfacet\n";
    }
    return out + "endsolid part\n";
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string readBytes(const std::string& path)
{
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

std::set<std::string> entriesOf(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != ".stderr")
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// What a command prints; status (when given) receives its exit status.
std::string outputOf(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        const int rc = pclose(p);
        if (status)
            *status = rc;
    }
    return out;
}

// The checker's summary line, or its FAIL line.
// With result names, the values of each in its first state follow, one line each; with dump,
// the whole model and every result value (see qelm_check.py).
std::string checkQelm(const std::string& path, const std::vector<std::string>& values = {}, bool dump = false)
{
    std::string command = std::string("python3 '") + QUENDOR_SOURCE_DIR + "/tests/cli/qelm_check.py' '" + path + "'";
    for (const std::string& name : values)
        command += " --values '" + name + "'";
    if (dump)
        command += " --dump";
    command += " 2>&1";
    std::string out = outputOf(command);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string stlSummary(int triangles)
{
    return "nodes " + std::to_string(3 * triangles) + " elements " + std::to_string(triangles) + " triangles " +
           std::to_string(triangles) + " values 0 states 1 names One and only group";
}

class Conversion : public testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/quendor_convXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (!m_dir.empty() && std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

const char* const kTimeLine = "\nTime used for conversion : ";

TEST_F(Conversion, GeneratedStlFilesConvert)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        int triangles;
    };
    const std::vector<Case> cases = {
        {"text.stl", textStl(5), 5},
        {"little.stl", binaryStl(7, false), 7},
        {"big.STL", binaryStl(9, true), 9},
        {"solidheader.stl", binaryStl(4, false, "solid but binary"), 4},
        {"crlf.sla", "solid x\r\n  facet normal 0 0 1\r\n    outer loop\r\n      vertex 0 0 0\r\n      vertex 1 0 0\r\n"
                     "      vertex 0 1 0\r\n    endloop\r\n  endfacet\r\nendsolid x\r\n", 1},
        {"keyword.stl", "solid part_outer\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
                        "      vertex 0 1 0\n    endloop\n  endfacet\nendsolid part_outer\n", 1},
    };
    for (const Case& c : cases)
    {
        writeBytes(path(c.name), c.bytes);
        const std::string output = c.name.substr(0, c.name.rfind('.')) + ".qelm";
        const RunResult r = runQuendor(m_dir, {c.name});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out;
        const std::string expected = banner() + "Converting :\t" + c.name + "\nOutput file :\t" + output +
                                     "\n\n\nExporting state (ID 999) : 1 out of 1\n\tWriting part 1 out of 1\n" +
                                     kTimeLine;
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.name;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(checkQelm(path(output)), stlSummary(c.triangles)) << c.name;
        EXPECT_EQ(entriesOf(m_dir).count(output), 1u);
    }
    // Only the inputs and the outputs: no temporary file stays behind.
    EXPECT_EQ(entriesOf(m_dir).size(), 2 * cases.size());
}

TEST_F(Conversion, RealStlFilesConvert)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/stl";
    const std::set<std::string> files = entriesOf(dir);
    if (files.empty())
        GTEST_SKIP() << "no STL files in " << dir;
    for (const std::string& name : files)
    {
        const std::string bytes = readBytes(dir + "/" + name);
        // The count the file holds: binary files state it (and their size confirms it), text
        // files close one loop per facet.
        int triangles = 0;
        uint32_t stored = 0;
        if (bytes.size() >= 84)
            std::memcpy(&stored, bytes.data() + 80, 4);
        if (bytes.size() >= 84 && (bytes.size() - 80) / 50 == stored)
            triangles = static_cast<int>(stored);
        else
            for (std::size_t at = bytes.find("endloop"); at != std::string::npos; at = bytes.find("endloop", at + 1))
                ++triangles;
        ASSERT_GT(triangles, 0) << name;
        const std::string output = path(name + ".qelm");
        const RunResult r = runQuendor(m_dir, {dir + "/" + name, "-out", output});
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.out;
        EXPECT_NE(r.out.find(kTimeLine), std::string::npos) << name;
        EXPECT_EQ(checkQelm(output), stlSummary(triangles)) << name;
    }
}

TEST_F(Conversion, RealVtkFilesConvert)
{
    // Counts decoded independently from the files (xml.etree, base64, zlib, struct); nodes and
    // elements are summed over the states; the series has three members beside mesh_1.vtu.
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/vtk";
    struct Case {
        const char* file;
        const char* summary;
    } cases[] = {
        {"notch_disp.vtu", "nodes 12717 elements 2192 triangles 0 values 1 states 1 names notch_disp"},
        {"Tetrahedron_appended_raw_uint64.vtu",
         "nodes 35 elements 96 triangles 0 values 2 states 1 names Tetrahedron_appended_raw_uint64"},
        {"Hexahedron_appended_base64_zlib.vtu",
         "nodes 8 elements 1 triangles 0 values 0 states 1 names Hexahedron_appended_base64_zlib"},
        {"polyhedron2pieces.vtu", "nodes 18 elements 4 triangles 0 values 0 states 1 names polyhedron2pieces"},
        {"quadraticTetra01.vtu", "nodes 22 elements 3 triangles 0 values 1 states 1 names quadraticTetra01"},
        {"series/mesh_1.vtu", "nodes 19200 elements 18723 triangles 0 values 3 states 3 names mesh_1"},
    };
    for (const Case& c : cases)
    {
        const std::string input = dir + "/" + c.file;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::string output = path(std::string(c.file).substr(std::string(c.file).rfind('/') + 1) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        EXPECT_EQ(r.exitCode, 0) << c.file << "\n" << r.out;
        EXPECT_EQ(checkQelm(output), c.summary) << c.file;
    }
    const std::string vtm = dir + "/ex-blow_5.vtm";
    const std::string output = path("ex-blow_5.qelm");
    const RunResult r = runQuendor(m_dir, {vtm, "-out", output});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string summary = checkQelm(output);
    EXPECT_EQ(summary.substr(0, summary.find(" values")), "nodes 945 elements 1057 triangles 928");
    EXPECT_NE(summary.find("states 1 names Element Blocks 1|Element Blocks 2|"), std::string::npos) << summary;
}

// The ANSYS input files of the test data convert with their node and element blocks: the node
// counts of their NBLOCKs, the elements of their EBLOCKs in the shapes their collapsed node
// lists give (all_solid_cells.cdb holds one 20-node brick of SOLID186 in each form).
TEST_F(Conversion, AnsysInputFilesConvert)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys";
    struct Case
    {
        const char* file;
        const char* summary;
        const char* shapes;
    } cases[] = {
        {"HexBeam.cdb", "nodes 321 elements 40 triangles 0 values 0 states 1 names Part 1", "Hexahedron_20 40"},
        {"all_solid_cells.cdb", "nodes 52 elements 4 triangles 0 values 0 states 1 names Part 1",
         "Hexahedron_20 1 Pentahedron_15 1 Pyramid_13 1 Tetrahedron_10 1"},
        {"hypermesh.cdb", "nodes 105 elements 80 triangles 0 values 0 states 1 names Part 1", "Quad 80"},
    };
    for (const Case& c : cases)
    {
        const std::string input = dir + "/" + c.file;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::string output = path(std::string(c.file) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        EXPECT_EQ(r.exitCode, 0) << c.file << "\n" << r.out;
        EXPECT_EQ(checkQelm(output), c.summary) << c.file;
        std::map<std::string, int> shapes;
        std::istringstream dump(checkQelm(output, {}, true));
        for (std::string line; std::getline(dump, line);)
            if (line.rfind("element ", 0) == 0)
            {
                std::istringstream words(line);
                std::string word, id, shape;
                words >> word >> id >> shape;
                ++shapes[shape];
            }
        std::string got;
        for (const auto& [shape, count] : shapes)
            got += (got.empty() ? "" : " ") + shape + " " + std::to_string(count);
        EXPECT_EQ(got, c.shapes) << c.file;
    }
}

// Each sample of a kit format reaches its format's reader, which ends the run with exit code 1
// and a line naming the format while the format's library is not built, or the library's own
// line where its reading stops (Nastran bulk data without grids after its first pass).
// Files that no reader takes (PLOT3D files, the geometry file of an EnSight case) end with the
// auto-detection error.
TEST_F(Conversion, KitFormatSamplesReachTheirReaders)
{
    const std::string root = QUENDOR_TESTDATA_DIR;
    struct Case
    {
        const char* file;
        const char* format; // null: no reader takes the file
        const char* line = nullptr; // the library's line, when its library is built
    };
    const Case cases[] = {
        {"fluent/cylinder_tutorial.dat", "", "No nodes or elements defined"}, // a data file holds no mesh
        {"nastran/geom.inc", "", "No nodes or elements defined"},
        {"plot3d/multi-bin-C.q", nullptr},
        {"ensight/test_bin/test_bin.geo", nullptr},
    };
    int ran = 0;
    for (const Case& c : cases)
    {
        const std::string input = root + "/" + c.file;
        if (access(input.c_str(), R_OK) != 0)
            continue;
        ++ran;
        const RunResult r = runQuendor(m_dir, {input, "-out", path("out.qelm")});
        EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.out;
        const std::string line = c.line     ? "ERROR: " + std::string(c.line) + "\n"
                                 : c.format ? "ERROR: Cannot read " + input + ": the library of the format \"" +
                                                  std::string(c.format) + "\" is not built yet.\n"
                                            : std::string("Unable to auto-detect interface type");
        EXPECT_NE(r.out.find(line), std::string::npos) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find("\tERROR : failed to open input file " + input + "\n"), std::string::npos) << c.file;
        EXPECT_TRUE(entriesOf(m_dir).empty()) << c.file;
    }
    if (ran == 0)
        GTEST_SKIP() << "no kit format samples in " << root;
}

// Nastran OUTPUT2 files convert with their meshes and results. The two written by runs of the
// sample decks hold the decks' meshes: their files count the nodes of each part, elements and
// triangles as the decks' own conversions do (plate.bdf: 36 grids, 25 CQUAD4;
// static_solid_shell_bar.bdf with geom.inc: 25 grids, 21 elements in 7 parts). Their states are
// those of their result tables' IDENT records, each subcase a group of them: plate.op2 and
// static_solid_shell_bar.op2 one static subcase, beam_modes_m2.op2 ten modes of one subcase,
// d173.op2 two static subcases.
TEST_F(Conversion, NastranOutput2FilesConvertWithTheirMeshes)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    struct Case
    {
        const char* file;
        const char* deck; // null: no deck of the run in the test data
        int states;       // states and subcase groups
    } const cases[] = {{"plate.op2", "plate.bdf", 2},
                       {"static_solid_shell_bar.op2", "static_solid_shell_bar.bdf", 2},
                       {"beam_modes_m2.op2", nullptr, 11},
                       {"d173.op2", nullptr, 4}};
    // "nodes N elements M triangles T" of a summary line.
    const auto mesh = [](const std::string& summary) {
        const std::size_t values = summary.find(" values ");
        return summary.substr(0, values);
    };
    int ran = 0;
    for (const Case& c : cases)
    {
        const std::string input = dir + c.file;
        if (access(input.c_str(), R_OK) != 0)
            continue;
        ++ran;
        const std::string output = path(std::string(c.file) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << c.file << "\n" << r.out;
        const std::string summary = checkQelm(output);
        int nodes = 0, elements = 0;
        ASSERT_EQ(std::sscanf(summary.c_str(), "nodes %d elements %d", &nodes, &elements), 2) << summary;
        EXPECT_GT(nodes, 0) << c.file;
        EXPECT_GT(elements, 0) << c.file;
        int values = 0, states = 0;
        const std::size_t at = summary.find(" values ");
        ASSERT_NE(at, std::string::npos) << summary;
        ASSERT_EQ(std::sscanf(summary.c_str() + at, " values %d states %d", &values, &states), 2) << summary;
        EXPECT_GT(values, 0) << c.file;
        EXPECT_EQ(states, c.states) << c.file;
        if (c.deck)
        {
            const std::string deckOutput = path(std::string(c.deck) + ".qelm");
            const RunResult d = runQuendor(m_dir, {dir + c.deck, "-out", deckOutput});
            ASSERT_EQ(d.exitCode, 0) << c.deck << "\n" << d.out;
            EXPECT_EQ(mesh(summary), mesh(checkQelm(deckOutput))) << c.file;
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent: " << dir;
}

// The Nastran XDB database converts through the OUTPUT2 reader with the mesh of the deck it was
// written from (bar1.dat: 4 grids, 3 CBAR).
TEST_F(Conversion, NastranXdbDatabaseConvertsWithItsDecksMesh)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (access((dir + "bar1.xdb").c_str(), R_OK) != 0 || access((dir + "bar1.dat").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << dir;
    const auto mesh = [](const std::string& summary) { return summary.substr(0, summary.find(" values ")); };
    const std::string output = path("bar1.xdb.qelm"), deckOutput = path("bar1.dat.qelm");
    const RunResult r = runQuendor(m_dir, {dir + "bar1.xdb", "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string summary = checkQelm(output);
    int nodes = 0, elements = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "nodes %d elements %d", &nodes, &elements), 2) << summary;
    EXPECT_EQ(nodes, 4);
    EXPECT_EQ(elements, 3);
    const RunResult d = runQuendor(m_dir, {dir + "bar1.dat", "-out", deckOutput});
    ASSERT_EQ(d.exitCode, 0) << d.out;
    EXPECT_EQ(mesh(summary), mesh(checkQelm(deckOutput)));
    // Appended to its deck, the database opens through the multiplexer with its own code.
    const std::string appended = path("bar1.appended.qelm");
    const RunResult a = runQuendor(m_dir, {dir + "bar1.dat", "-append", dir + "bar1.xdb", "-out", appended});
    ASSERT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(mesh(checkQelm(appended)), mesh(summary));
}

// ---------------------------------------------------------------------------------------------
// Abaqus result files in their ASCII form, converted end to end and checked against the numbers
// that the files and their input decks hold, read here independently of the converter.

// A data word of a result-file record: an integer or a float as a number, or 8 characters.
struct FilWord
{
    bool isText = false;
    double number = 0.0;
};

struct FilRecord
{
    int key = 0;
    std::vector<FilWord> words;  // the data words, after the word count and the key
    double at(std::size_t i) const { return i < words.size() ? words[i].number : 0.0; }
    int integer(std::size_t i) const { return static_cast<int>(at(i)); }
};

// The records of a result file in its ASCII form. Its lines (80 characters) continue each other;
// a record is '*' and its words: 'I', a two-digit width and that many characters of an integer;
// 'D' and a float of 22 characters with a D exponent; 'A' and 8 characters. The first word
// counts the record's words (itself and the key included), the second is the key; blanks may
// follow a record. False when the text does not hold together.
bool parseFilAscii(const std::string& bytes, std::vector<FilRecord>* records)
{
    std::string s;
    s.reserve(bytes.size());
    for (const char c : bytes)
        if (c != '\n' && c != '\r')
            s += c;
    std::size_t at = 0;
    auto number = [](const std::string& text, double* value) {
        char* end = nullptr;
        *value = std::strtod(text.c_str(), &end);
        return !text.empty() && end == text.c_str() + text.size();
    };
    auto word = [&](FilWord* w) {
        const std::size_t left = s.size() - at;
        if (left >= 3 && s[at] == 'I') {
            const std::string width = s.substr(at + 1, 2);
            const int n = std::atoi(width.c_str());
            if (n < 1 || static_cast<std::size_t>(n) + 3 > left ||
                !number(s.substr(at + 3, static_cast<std::size_t>(n)), &w->number) || w->number != std::floor(w->number))
                return false;
            at += 3 + static_cast<std::size_t>(n);
            return true;
        }
        if (left >= 23 && s[at] == 'D') {
            std::string text = s.substr(at + 1, 22);
            std::replace(text.begin(), text.end(), 'D', 'E');
            const std::size_t first = text.find_first_not_of(' ');
            if (first == std::string::npos || !number(text.substr(first), &w->number))
                return false;
            at += 23;
            return true;
        }
        if (left >= 9 && s[at] == 'A') {
            w->isText = true;
            at += 9;
            return true;
        }
        return false;
    };
    records->clear();
    while (at < s.size()) {
        if (s[at] == ' ') {
            ++at;
            continue;
        }
        FilWord count, key;
        if (s[at++] != '*' || !word(&count) || !word(&key) || count.isText || key.isText || count.number < 2)
            return false;
        FilRecord r;
        r.key = static_cast<int>(key.number);
        r.words.resize(static_cast<std::size_t>(count.number) - 2);
        for (FilWord& w : r.words)
            if (!word(&w))
                return false;
        records->push_back(std::move(r));
    }
    return !records->empty();
}

// Nodes and elements by their numbers.
struct Mesh
{
    std::map<int, std::vector<double>> nodes;    // x, y, z
    std::map<int, std::vector<int>> elements;    // node numbers
};

// The nodes and elements of an input deck's *NODE and *ELEMENT data lines (items split at
// commas; a missing z is 0).
Mesh parseDeckMesh(const std::string& text)
{
    Mesh mesh;
    enum { None, Nodes, Elements } reading = None;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 2, "**") == 0)
            continue;
        if (!line.empty() && line[0] == '*') {
            std::string keyword = line.substr(0, line.find(','));
            keyword.erase(std::remove(keyword.begin(), keyword.end(), ' '), keyword.end());
            for (char& c : keyword)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            reading = keyword == "*NODE" ? Nodes : keyword == "*ELEMENT" ? Elements : None;
            continue;
        }
        std::vector<double> items;
        std::istringstream fields(line);
        std::string item;
        while (std::getline(fields, item, ','))
            if (item.find_first_not_of(" \t") != std::string::npos)
                items.push_back(std::strtod(item.c_str(), nullptr));
        if (items.size() < 2)
            continue;
        const int id = static_cast<int>(items[0]);
        if (reading == Nodes) {
            items.resize(4, 0.0);
            mesh.nodes[id] = std::vector<double>(items.begin() + 1, items.end());
        } else if (reading == Elements) {
            mesh.elements[id] = std::vector<int>(items.begin() + 1, items.end());
        }
    }
    return mesh;
}

// What the checker's dump (qelm_check.py --dump) lists.
struct QelmDump
{
    Mesh mesh;
    std::map<int, std::string> types;  // element number -> element type
    std::vector<int> states;           // the states' ids (not their groups), in order
    std::map<int, std::string> stateNames;
    std::map<int, double> stateValues;  // their reference values
    // "result name (result type)" -> state id -> entity number -> values (NaN for undefined)
    std::map<std::string, std::map<int, std::map<int, std::vector<double>>>> values;
    std::map<std::string, std::vector<int>> sets;  // set name -> its elements' ids, as stored
};

QelmDump parseDump(const std::string& text)
{
    QelmDump dump;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream tabs(line);
        std::string field;
        while (std::getline(tabs, field, '\t'))
            fields.push_back(field);
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "node") {
            int id = 0;
            std::vector<double> xyz(3);
            in >> id >> xyz[0] >> xyz[1] >> xyz[2];
            dump.mesh.nodes[id] = xyz;
        } else if (what == "element") {
            int id = 0, node = 0;
            in >> id >> dump.types[id];
            std::vector<int>& nodes = dump.mesh.elements[id];
            while (in >> node)
                nodes.push_back(node);
        } else if (fields.size() == 5 && fields[0] == "state" && fields[4] == "state") {
            const int id = std::atoi(fields[1].c_str());
            dump.states.push_back(id);
            dump.stateNames[id] = fields[2];
            dump.stateValues[id] = std::strtod(fields[3].c_str(), nullptr);
        } else if (fields.size() == 4 && fields[0] == "set") {
            std::vector<int>& members = dump.sets[fields[2]];
            std::istringstream numbers(fields[3]);
            int id = 0;
            while (numbers >> id)
                members.push_back(id);
        } else if (fields.size() == 6 && fields[0] == "value") {
            std::vector<double>& values = dump.values[fields[1] + " (" + fields[2] + ")"][std::atoi(fields[3].c_str())]
                                                     [std::atoi(fields[4].c_str())];
            std::istringstream numbers(fields[5]);
            std::string v;
            while (numbers >> v)
                values.push_back(v == "undef" ? std::nan("") : std::strtod(v.c_str(), nullptr));
        }
    }
    return dump;
}

// What one increment of a result file holds: displacements by node number, and stresses by
// element number as the mean over the element's integration points, in the tensor order
// xx, yy, zz, xy, yz, zx.
struct FilIncrement
{
    int step = 0;
    int increment = 0;
    double time = 0.0;
    std::map<int, std::vector<double>> displacements;
    std::map<int, std::vector<double>> stresses;
};

std::vector<FilIncrement> filIncrements(const std::vector<FilRecord>& records)
{
    std::vector<FilIncrement> increments;
    std::map<int, int> points;  // of the current increment, by element
    int element = 0, direct = 0, shear = 0, location = 0;
    for (const FilRecord& r : records) {
        if (r.key == 2000) {
            increments.emplace_back();
            increments.back().time = r.at(0);
            increments.back().step = r.integer(5);
            increments.back().increment = r.integer(6);
            points.clear();
        } else if (increments.empty()) {
            continue;
        } else if (r.key == 1) {  // element output header
            element = r.integer(0);
            location = r.integer(3);
            direct = r.integer(5);
            shear = r.integer(6);
        } else if (r.key == 101) {  // U: node number, then the components
            std::vector<double> u;
            for (std::size_t i = 1; i < r.words.size(); ++i)
                u.push_back(r.at(i));
            u.resize(3, 0.0);
            increments.back().displacements[r.integer(0)] = u;
        } else if (r.key == 11 && (location == 0 || location == 3)) {  // S at an integration point
            std::vector<double>& s = increments.back().stresses[element];
            s.resize(6, 0.0);
            const int n = ++points[element];
            // direct components 11, 22, 33; shear components in the file's order 12, 13, 23
            const int shearAt[3] = {3, 5, 4};
            for (int k = 0; k < direct + shear && k < static_cast<int>(r.words.size()); ++k) {
                double& v = s[static_cast<std::size_t>(k < direct ? k : shearAt[k - direct])];
                v += (r.at(static_cast<std::size_t>(k)) - v) / n;
            }
        }
    }
    return increments;
}

// The converted displacements, the node positions they give and the stresses.
const char* const kDisplacement = "Displacement (Vector)";
const char* const kDisplaced = "Displacement (Displacement)";
const char* const kStress = "Stress (Tensor)";

bool near(double value, double expected, double relative)
{
    return std::fabs(value - expected) <= relative * std::max(1.0, std::fabs(expected));
}

// The ASCII result files of the test data convert to a .qelm whose mesh is the one of their
// input decks and which holds one state per increment with the file's displacements and
// stresses.
TEST_F(Conversion, AbaqusResultFilesConvertWithTheirMeshAndResults)
{
    struct Case
    {
        const char* name;
        const char* type;  // the Qelm element type of all elements
        std::size_t nodes, elements;
        bool deckNodeNumbers;  // the file keeps the deck's node numbers
    } const cases[] = {
        {"hex_C3D8", "Hexahedron", 8, 1, true},
        {"quad_CPS4R", "Quad", 4, 1, true},
        {"discontinuous_numbering_2D", "Quad", 6, 2, false},  // deck nodes 7 and 8 are the file's 5 and 6
    };
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name + ".fil";
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        // The file's model records, and its deck. The file may number the nodes apart from the
        // deck (Abaqus numbers them anew when the deck's numbers leave gaps): a deck node is the
        // file's node at the same place.
        const Mesh deck = parseDeckMesh(readBytes(dir + c.name + ".inp"));
        ASSERT_EQ(deck.nodes.size(), c.nodes);
        ASSERT_EQ(deck.elements.size(), c.elements);
        std::vector<FilRecord> records;
        ASSERT_TRUE(parseFilAscii(readBytes(input), &records));
        Mesh fil;
        for (const FilRecord& r : records) {
            if (r.key == 1901)
                fil.nodes[r.integer(0)] = {r.at(1), r.at(2), r.words.size() > 3 ? r.at(3) : 0.0};
            if (r.key == 1900)
                for (std::size_t i = 2; i < r.words.size(); ++i)
                    fil.elements[r.integer(0)].push_back(r.integer(i));
        }
        std::map<std::vector<double>, int> filNodeAt;
        for (const auto& [id, xyz] : fil.nodes)
            filNodeAt[xyz] = id;
        ASSERT_EQ(filNodeAt.size(), deck.nodes.size());
        std::map<int, int> renumbered;  // deck node -> file node
        for (const auto& [id, xyz] : deck.nodes) {
            ASSERT_EQ(filNodeAt.count(xyz), 1u) << "deck node " << id;
            renumbered[id] = filNodeAt.at(xyz);
            if (c.deckNodeNumbers) {
                EXPECT_EQ(renumbered[id], id);
            }
        }
        std::map<int, std::vector<int>> deckElements = deck.elements;
        for (auto& [id, nodes] : deckElements)
            for (int& n : nodes)
                n = renumbered.at(n);
        EXPECT_EQ(fil.elements, deckElements);
        const std::vector<FilIncrement> increments = filIncrements(records);
        ASSERT_FALSE(increments.empty());

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const std::string summary = text.substr(0, text.find('\n'));
        EXPECT_EQ(summary.substr(0, summary.find(" triangles")),
                  "nodes " + std::to_string(c.nodes) + " elements " + std::to_string(c.elements))
            << text;
        const QelmDump dump = parseDump(text);

        // The mesh: the file's node numbers at the deck's places, the deck's elements.
        ASSERT_EQ(dump.mesh.nodes.size(), fil.nodes.size());
        for (const auto& [id, xyz] : fil.nodes) {
            ASSERT_EQ(dump.mesh.nodes.count(id), 1u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], xyz[k], 1e-6)) << "node " << id << " " << k;
        }
        EXPECT_EQ(dump.mesh.elements, deckElements);
        for (const auto& [id, type] : dump.types)
            EXPECT_EQ(type, c.type) << "element " << id;

        // One state per increment, with the increment's displacements and mean stresses.
        ASSERT_EQ(dump.states.size(), increments.size()) << text;
        ASSERT_EQ(dump.values.count(kDisplacement), 1u) << text;
        ASSERT_EQ(dump.values.count(kDisplaced), 1u) << text;
        ASSERT_EQ(dump.values.count(kStress), 1u) << text;
        for (std::size_t i = 0; i < increments.size(); ++i) {
            const FilIncrement& inc = increments[i];
            const int state = dump.states[i];
            SCOPED_TRACE("step " + std::to_string(inc.step) + " increment " + std::to_string(inc.increment));
            EXPECT_TRUE(near(dump.stateValues.at(state), inc.time, 1e-6));
            const auto& u = dump.values.at(kDisplacement).at(state);
            const auto& displaced = dump.values.at(kDisplaced).at(state);
            ASSERT_EQ(u.size(), inc.displacements.size());
            ASSERT_EQ(displaced.size(), inc.displacements.size());
            for (const auto& [node, expected] : inc.displacements)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(near(u.at(node).at(k), expected[k], 1e-6))
                        << "U of node " << node << " " << k << ": " << u.at(node).at(k) << " " << expected[k];
                    const double at = fil.nodes.at(node)[k] + expected[k];
                    EXPECT_TRUE(near(displaced.at(node).at(k), at, 1e-6))
                        << "node " << node << " displaced " << k << ": " << displaced.at(node).at(k) << " " << at;
                }
            const auto& s = dump.values.at(kStress).at(state);
            ASSERT_EQ(s.size(), inc.stresses.size());
            for (const auto& [element, expected] : inc.stresses)
                for (int k = 0; k < 6; ++k)
                    EXPECT_TRUE(near(s.at(element).at(k), expected[k], 1e-5))
                        << "S of element " << element << " " << k << ": " << s.at(element).at(k) << " " << expected[k];
        }
    }
}

// A block of n x n x n hexahedra with a point scalar and a point vector, as ASCII VTU: entries
// of several compression chunks.
std::string hexBlockVtu(int n)
{
    const int m = n + 1;
    std::string points, scalars, vectors, connectivity, offsets, types;
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
            {
                points += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + " ";
                scalars += std::to_string((i * 7 + j * 3 + k) % 101) + ".25 ";
                vectors += std::to_string(i) + ".5 " + std::to_string(-j) + " " + std::to_string(k * k % 13) + " ";
            }
    const auto node = [m](int i, int j, int k) { return std::to_string((k * m + j) * m + i) + " "; };
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                connectivity += node(i, j, k) + node(i + 1, j, k) + node(i + 1, j + 1, k) + node(i, j + 1, k) +
                                node(i, j, k + 1) + node(i + 1, j, k + 1) + node(i + 1, j + 1, k + 1) +
                                node(i, j + 1, k + 1);
                offsets += std::to_string(8 * ((k * n + j) * n + i + 1)) + " ";
                types += "12 ";
            }
    const auto array = [](const char* type, const char* name, int components, const std::string& values) {
        return std::string("<DataArray type=\"") + type + "\" Name=\"" + name + "\" NumberOfComponents=\"" +
               std::to_string(components) + "\" format=\"ascii\">" + values + "</DataArray>\n";
    };
    return "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\">\n<UnstructuredGrid>\n<Piece NumberOfPoints=\"" +
           std::to_string(m * m * m) + "\" NumberOfCells=\"" + std::to_string(n * n * n) + "\">\n<PointData>\n" +
           array("Float64", "T", 1, scalars) + array("Float32", "V", 3, vectors) + "</PointData>\n<Points>\n" +
           array("Float64", "P", 3, points) + "</Points>\n<Cells>\n" + array("Int32", "connectivity", 1, connectivity) +
           array("Int32", "offsets", 1, offsets) + array("UInt8", "types", 1, types) +
           "</Cells>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
}

// Entries are compressed on every core, or on one: either way the archive passes 7z's test and
// its entries inflate to the same bytes (the main document's export date and time aside).
// What differs between two converted files' entries (Qel.xml's export date and time aside),
// after a line giving the first file's entry count and how many are of several chunks.
std::string entryDifferences(const std::string& a, const std::string& b)
{
    const std::string compare =
        "python3 -c \"import re, sys, zipfile\n"
        "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
        "print(len(a.namelist()), 'entries,', sum(i.file_size > 131072 for i in a.infolist()), 'of several chunks')\n"
        "drop = lambda n, d: re.sub(rb'<Export(Date|Time)>[^<]*<', b'<', d) if n == 'Qel.xml' else d\n"
        "print('names differ' if a.namelist() != b.namelist() else '')\n"
        "for n in a.namelist():\n"
        "    if n in b.namelist() and drop(n, a.read(n)) != drop(n, b.read(n)): print('differs', n)\n"
        "\" '" + a + "' '" + b + "' 2>&1";
    return outputOf(compare);
}

TEST_F(Conversion, OneCoreAndEveryCoreWriteEntriesThatInflateAlike)
{
    writeBytes(path("block.vtu"), hexBlockVtu(30));
    const RunResult every = runQuendor(m_dir, {"block.vtu", "-out", "every.qelm"});
    ASSERT_EQ(every.exitCode, 0) << every.out;
    const RunResult one = runQuendor(m_dir, {"block.vtu", "-out", "one.qelm"}, nullptr, true);
    ASSERT_EQ(one.exitCode, 0) << one.out;
    for (const char* name : {"every.qelm", "one.qelm"})
    {
        int status = -1;
        const std::string out = outputOf("7z t '" + path(name) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << name << "\n" << out;
        EXPECT_NE(out.find("Everything is Ok"), std::string::npos) << name << "\n" << out;
    }
    const std::string differences = entryDifferences(path("every.qelm"), path("one.qelm"));
    EXPECT_EQ(differences, "17 entries, 3 of several chunks\n\n") << differences;
}

// The converter runs itself again for a heap on huge pages where the system gives them freely:
// whether it does or not (the user's own setting of the tunable), and with other tunables of the
// user's kept, the same arguments (blanks, a Latin-1 folder name) give the same file.
TEST_F(Conversion, TheHeapOnHugePagesOrNotGivesTheSameFileFromTheSameArguments)
{
    const std::string folder = path("a b\xE9");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    writeBytes(folder + "/block one.vtu", hexBlockVtu(30));
    const char* const settings[] = {nullptr, "glibc.malloc.hugetlb=0", "glibc.malloc.arena_max=2"};
    const char* const before = std::getenv("GLIBC_TUNABLES");
    const std::string kept = before ? before : "";
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(settings[k] ? settings[k] : "unset");
        if (settings[k])
            setenv("GLIBC_TUNABLES", settings[k], 1);
        else
            unsetenv("GLIBC_TUNABLES");
        const std::string out = folder + "/out " + std::to_string(k) + ".qelm";
        const RunResult r = runQuendor(m_dir, {folder + "/block one.vtu", "-out", out, "-res", "*"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("out " + std::to_string(k) + ".qelm"), std::string::npos) << r.out;
        if (k > 0)
            EXPECT_EQ(entryDifferences(folder + "/out 0.qelm", out), "17 entries, 3 of several chunks\n\n");
    }
    if (before)
        setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

// ---------------------------------------------------------------------------------------------
// I-DEAS universal files, converted as meshes and checked against their node and element
// records, read here independently of the converter.

// The lines of a universal file in its text form, and the numbers of a line ('D' exponents
// read as 'E').
struct UniversalLines
{
    std::vector<std::string> lines;

    explicit UniversalLines(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    // The line that opens and closes a dataset (or the end of the file).
    bool delimiter(std::size_t i) const { return i >= lines.size() || lines[i].compare(0, 6, "    -1") == 0; }
    std::vector<double> numbers(std::size_t i) const
    {
        std::string line = lines[i];
        std::replace(line.begin(), line.end(), 'D', 'E');
        std::istringstream fields(line);
        std::vector<double> out;
        for (double v = 0; fields >> v;)
            out.push_back(v);
        return out;
    }
};

// The nodes (datasets 15 and 2411) and elements (2412) of a universal file in its text form.
Mesh parseUniversalMesh(const std::string& text)
{
    Mesh mesh;
    const UniversalLines file(text);
    const std::vector<std::string>& lines = file.lines;
    auto delimiter = [&](std::size_t i) { return file.delimiter(i); };
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!delimiter(i))
            continue;
        const int number = std::atoi(lines[++i].substr(0, 6).c_str());
        for (++i; !delimiter(i);) {
            const std::vector<double> h = file.numbers(i);
            if (number == 15) {
                mesh.nodes[static_cast<int>(h[0])] = {h[4], h[5], h[6]};
                ++i;
            } else if (number == 2411) {
                mesh.nodes[static_cast<int>(h[0])] = file.numbers(i + 1);
                i += 2;
            } else if (number == 2412) {
                const int descriptor = static_cast<int>(h[1]), count = static_cast<int>(h[5]);
                i += descriptor == 11 || (descriptor >= 21 && descriptor <= 25) || descriptor == 31 ? 2 : 1;
                std::vector<int>& nodes = mesh.elements[static_cast<int>(h[0])];
                while (static_cast<int>(nodes.size()) < count)
                    for (double v : file.numbers(i++))
                        nodes.push_back(static_cast<int>(v));
            } else {
                ++i;
            }
        }
    }
    return mesh;
}

TEST_F(Conversion, UniversalFilesConvertAsMeshes)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    const struct
    {
        const char* name;
        std::size_t nodes, elements;
    } cases[] = {{"mesh_uff15_uff2412", 96, 72},
                 {"groups_test", 74, 341},
                 {"heat_engine_housing", 10, 8},
                 {"permas_2411_2414", 441, 400},
                 {"nx_simulation_output", 18, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name + ".unv";
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const Mesh file = parseUniversalMesh(readBytes(input));
        ASSERT_EQ(file.nodes.size(), c.nodes);
        ASSERT_EQ(file.elements.size(), c.elements);
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        // The parts hold the nodes their elements use, at the file's coordinates.
        std::set<int> used;
        for (const auto& [label, nodes] : file.elements)
            for (int n : nodes)
                if (n != 0)
                    used.insert(n);
        ASSERT_EQ(dump.mesh.nodes.size(), used.size());
        for (int label : used) {
            ASSERT_EQ(dump.mesh.nodes.count(label), 1u) << "node " << label;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(label)[k], file.nodes.at(label)[k], 1e-6))
                    << "node " << label << " " << k;
        }
        // The elements on the file's nodes (in the kit's order, so compared as sets; a beam's
        // node 0 is no node).
        ASSERT_EQ(dump.mesh.elements.size(), c.elements);
        for (const auto& [label, nodes] : file.elements) {
            ASSERT_EQ(dump.mesh.elements.count(label), 1u) << "element " << label;
            std::vector<int> expected, got = dump.mesh.elements.at(label);
            std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(expected), [](int n) { return n != 0; });
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << "element " << label;
        }
    }
}

// The element groups of a universal file (dataset 2467, entities of type 8) become set blocks:
// each group's elements by id, read back from the written file by Python's readers and through
// the Qelm data interface, whose set items name the parts' elements. The groups' elements are
// of mixed types, so the set items are places in element blocks written type by type.
TEST_F(Conversion, UniversalFileGroupsBecomeElementSets)
{
    const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/groups_test.unv";
    if (access(input.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << input;
    // The groups as the file holds them: record 1 ends with the entity count, record 2 is the
    // name, then (type, tag, 0, 0) entries two to a line.
    std::map<std::string, std::vector<int>> groups;
    {
        std::istringstream lines(readBytes(input));
        std::string line, previous;
        bool inGroups = false;
        while (std::getline(lines, line)) {
            if (!inGroups) {
                inGroups = previous == "    -1" && line == "  2467";
                previous = line;
                continue;
            }
            if (line == "    -1")
                break;
            std::istringstream head(line);
            std::vector<int> record((std::istream_iterator<int>(head)), std::istream_iterator<int>());
            ASSERT_EQ(record.size(), 8u) << line;
            std::string name;
            ASSERT_TRUE(std::getline(lines, name));
            std::vector<int>& members = groups[name];
            for (int read = 0; read < record[7];) {
                ASSERT_TRUE(std::getline(lines, line));
                std::istringstream entries(line);
                int type = 0, tag = 0, a = 0, b = 0;
                while (entries >> type >> tag >> a >> b) {
                    ++read;
                    if (type == 8)
                        members.push_back(tag);
                }
            }
        }
    }
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups.at("Surface").size(), 136u);

    const std::string output = path("groups_test.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    ASSERT_EQ(dump.sets.size(), groups.size());
    for (const auto& [name, members] : groups) {
        ASSERT_EQ(dump.sets.count(name), 1u) << name;
        std::vector<int> expected = members, got = dump.sets.at(name);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << name;
    }

    // Read back through the Qelm data interface: the sets' descriptions, then their items,
    // loaded with the file's state.
    mor::PtrRef<mor::ug::DataSourceQelm> ds(new mor::ug::DataSourceQelm(999));
    mor::ug::Error error;
    ASSERT_TRUE(ds->open(output.c_str(), &error)) << error.code();
    WqDatabase* db = ds->wqDatabase();
    ASSERT_NE(db, nullptr);
    const WqDataSetInfoINPArray& infos = db->GetMetaData()->GetSetInfos();
    ASSERT_EQ(infos.GetCount(), 3);
    WqIntArray setIds;
    std::map<int, std::string> names;
    for (int i = 0; i < infos.GetCount(); ++i) {
        EXPECT_EQ(infos[i]->GetItemType(), 4);
        setIds.Add(infos[i]->GetId());
        names[infos[i]->GetId()] = infos[i]->GetName().ToGznString().toUtf8().ptr();
    }
    ASSERT_GE(db->GetMetaData()->GetStateInfos().GetCount(), 1);
    WqStateSpec spec;
    spec.m_pSets = &setIds;
    ASSERT_TRUE(db->AddState(db->GetMetaData()->GetStateInfos()[0]->GetId(), spec, false));
    WqDataState* state = db->GetState(0);
    ASSERT_NE(state, nullptr);
    std::map<std::pair<int, int>, const WqDataFEMPart*> parts;
    for (int m = 0; m < state->GetNumModels(); ++m) {
        const WqDataFEMGeometry* geometry = state->GetModelAt(m)->GetGeometry();
        for (int p = 0; geometry && p < geometry->GetNumParts(); ++p)
            parts[std::make_pair(geometry->GetId(), geometry->GetPart(p)->GetId())] = geometry->GetPart(p);
    }
    WqDataSetManager* manager = db->GetDataSetManager();
    ASSERT_EQ(manager->GetNumSets(), 3);
    for (int i = 0; i < manager->GetNumSets(); ++i) {
        const WqDataSet* set = manager->GetSet(i);
        const std::string& name = names.at(set->GetId());
        std::vector<int> got, expected = groups.at(name);
        for (const WqDataSetItem& item : set->GetItems()) {
            const WqDataFEMPart* part = parts.at(std::make_pair(item.geometryId, item.partId));
            const WqIntArray* ids = part->GetElements()->GetElementIds();
            ASSERT_NE(ids, nullptr);
            ASSERT_LT(item.index, ids->GetCount());
            got.push_back((*ids)[item.index]);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << name;
    }
}

// A universal file with a physical property table, a beam section, a material, load and
// restraint sets, symmetry and thermal groups converts with its whole mesh: a hexahedron,
// a shell and two beams of a fore-end section (which get a property of their own).
// A viewer of Qelm files is the one caller of two operations that the conversion never
// uses: the data source's set-up of precomputed items (cutting planes, iso-surfaces and
// iso-volumes into the model) and the beam cross-section shapes' surfaces (Tessellate). The
// conversion writes neither precomputed items nor cross sections, so a writer of the format
// adds them to a converted sample (the beam deck): a cutting plane of the file's case, a
// pipe section for every beam and its direction. The viewer then opens the file, sets up
// the precomputed items, loads the first state and builds every beam's surface from its
// part's expansion: each end ring lies round its end node, at the pipe's radius.
TEST_F(Conversion, AViewerReadsPrecomputedItemsAndBeamSurfacesOfAConvertedFile)
{
    const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/b31h.inp";
    if (access(input.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no sample " << input;
    const std::string output = path("beams.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;

    // The writer's part: the element block again with a cross section per beam, the cross
    // sections and a precomputed cutting plane of the case.
    int beams = 0;
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(WqString(output.c_str()), WQZIP_ACCESS_UPDATE));
        QelmInfoCase caseInfo;
        ASSERT_TRUE(qa.GetCase(0, &caseInfo));
        QelmInfoDatabase databaseInfo;
        ASSERT_TRUE(qa.GetDatabaseByID(caseInfo.databaseId, &databaseInfo));
        QelmDatabase db(&qa);
        ASSERT_TRUE(db.Parse(databaseInfo.documentPath, nullptr));
        ASSERT_EQ(db.GetNumBlocks(QELM_BLOCK_ELEMENTS), 1);
        auto* elements = dynamic_cast<QelmElementBlock*>(db.GetBlock(QELM_BLOCK_ELEMENTS, 0));
        ASSERT_NE(elements, nullptr);
        ASSERT_TRUE(elements->ReadBlock());
        elements->SetCrossSectionsID(1);
        elements->SetNumEccPerElement(0);
        for (int g = 0; g < elements->GetNumElementGroups(); ++g) {
            QelmElementBlockGroup* group = elements->GetElementGroup(g);
            if (group->type != WQFEM_ELEM_BEAM)
                continue;
            for (int e = 0; e < group->count; ++e) {
                group->crossSectionMapping.Add(0);
                group->directions.Add(WqVectorFloat(0, 0, 1));
            }
            beams += group->count;
        }
        ASSERT_GT(beams, 0);
        ASSERT_TRUE(elements->WriteBlock());
        auto* sections = new QelmCrossSectionsBlock(&db, 1);
        sections->AddRef();
        auto* pipe = new QelmCrossSection();
        pipe->type = 1;
        const char* names[] = {"OffsetY", "OffsetZ", "OuterDiameter", "Thickness"};
        const float values[] = {0, 0, 2, 0.2f};
        for (int k = 0; k < 4; ++k) {
            pipe->values.Add(values[k]);
            pipe->names.Add(WqString(names[k]));
        }
        sections->AddCrossSection(pipe);
        ASSERT_TRUE(sections->WriteBlock());
        sections->Release();
        auto* plane = new QelmPrecomputedCuttingPlaneBlock(&db, 1);
        plane->AddRef();
        plane->SetCaseID(caseInfo.id);
        plane->SetCuttingPlaneID(4);
        plane->SetPoint(WqVector(0, 0, 0.5));
        plane->SetNormal(WqVector(0, 0, 1));
        ASSERT_TRUE(plane->WriteBlock());
        plane->Release();
        ASSERT_TRUE(db.WriteTOC());
        ASSERT_TRUE(qa.Close());
    }

    // The viewer's part.
    mor::PtrRef<mor::ug::DataSourceQelm> ds(new mor::ug::DataSourceQelm(999));
    mor::ug::Error error;
    ASSERT_TRUE(ds->open(output.c_str(), &error)) << error.code();
    mor::PtrRef<mor::ug::UnstructGridModel> model(new mor::ug::UnstructGridModel);
    ds->setupPrecomputedItems(model.get());
    ASSERT_EQ(model->cuttingPlaneCount(), 1u);
    EXPECT_TRUE(model->cuttingPlane(0)->isPrecomputed());
    EXPECT_EQ(model->cuttingPlane(0)->priv()->parameters()->GetId(), 4);
    EXPECT_EQ(model->cuttingPlane(0)->priv()->parameters()->GetPoint().z, 0.5);
    EXPECT_EQ(model->isosurfaceCount(), 0u);

    WqDatabase* db = ds->wqDatabase();
    ASSERT_NE(db, nullptr);
    ASSERT_GE(db->GetMetaData()->GetStateInfos().GetCount(), 1);
    WqStateSpec spec;
    ASSERT_TRUE(db->AddState(db->GetMetaData()->GetStateInfos()[0]->GetId(), spec, false));
    WqDataState* state = db->GetState(0);
    ASSERT_NE(state, nullptr);
    int tessellated = 0;
    for (int m = 0; m < state->GetNumModels(); ++m) {
        const WqDataFEMGeometry* geometry = state->GetModelAt(m)->GetGeometry();
        for (int p = 0; geometry && p < geometry->GetNumParts(); ++p) {
            const WqDataFEMPart* part = geometry->GetPart(p);
            const WqDataFEMElements* elements = part->GetElements();
            const WqFEMElementExpansions* x = elements ? elements->GetElementExpansion() : nullptr;
            if (!x)
                continue;
            const WqVectorArray* coordinates = part->GetNodes()->GetCoordinates();
            for (int e = 0; e < elements->GetNumElements(); ++e) {
                const int index = x->GetCrossSectionIndices()[e];
                if (index < 0 || elements->GetNumElementNodes(e) != 2)
                    continue;
                const int* nodes = elements->GetElementNodes(e);
                const WqVector a = (*coordinates)[nodes[0]], b = (*coordinates)[nodes[1]];
                std::vector<int> triangles, vertexNodes;
                std::vector<gzn::Vector3<float>> vertices;
                x->GetCrossSection(index)->Tessellate(a, b, x->GetDirections()[e], WqVector(0, 0, 0),
                                                      WqVector(0, 0, 0), 0.0f, nodes[0], nodes[1], triangles,
                                                      vertices, vertexNodes, false);
                // The outer tube of the pipe: 8 vertices round each end at radius 1, in the
                // plane through the end node across the beam.
                ASSERT_EQ(vertices.size(), 64u);
                ASSERT_EQ(triangles.size(), 3u * 64u);
                const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                                (b.z - a.z) * (b.z - a.z));
                for (int v = 0; v < 16; ++v) {
                    const WqVector& end = v < 8 ? a : b;
                    EXPECT_EQ(vertexNodes[static_cast<std::size_t>(v)], v < 8 ? nodes[0] : nodes[1]);
                    const double dx = vertices[static_cast<std::size_t>(v)].x - end.x,
                                 dy = vertices[static_cast<std::size_t>(v)].y - end.y,
                                 dz = vertices[static_cast<std::size_t>(v)].z - end.z;
                    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0, 1e-4) << e << " " << v;
                    EXPECT_NEAR((dx * (b.x - a.x) + dy * (b.y - a.y) + dz * (b.z - a.z)) / length, 0.0, 1e-4)
                        << e << " " << v;
                }
                ++tessellated;
            }
        }
    }
    EXPECT_EQ(tessellated, beams);
    ds->close();
}

TEST_F(Conversion, UniversalFileWithPropertiesAndCasesConverts)
{
    auto i10 = [](std::initializer_list<int> v) {
        std::string out;
        char field[16];
        for (int x : v) {
            std::snprintf(field, sizeof field, "%10d", x);
            out += field;
        }
        return out + "\n";
    };
    auto e25 = [](std::initializer_list<double> v) {
        std::string out;
        char field[32];
        for (double x : v) {
            std::snprintf(field, sizeof field, "%25.16E", x);
            out += field;
        }
        return out + "\n";
    };
    auto dataset = [](int number, const std::string& records) {
        char head[32];
        std::snprintf(head, sizeof head, "    -1\n%6d\n", number);
        return head + records + "    -1\n";
    };
    const double xyz[9][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                              {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {2, 0, 0}};
    std::string nodes;
    for (int k = 0; k < 9; ++k)
        nodes += i10({k + 1, 1, 1, 11}) + e25({xyz[k][0], xyz[k][1], xyz[k][2]});
    std::string text = dataset(2411, nodes);
    text += dataset(2412, i10({1, 115, 1, 3, 7, 8}) + i10({1, 2, 3, 4, 5, 6, 7, 8}) + i10({2, 94, 5, 3, 7, 4}) +
                              i10({1, 2, 3, 4}) + i10({3, 21, 7, 0, 7, 2}) + i10({0, 11, 11}) + i10({1, 9}) +
                              i10({4, 21, 7, 0, 7, 2}) + i10({0, 11, 11}) + i10({2, 9}));
    text += dataset(2437, i10({5, 90, 1}) + "Plate\n" + i10({1, 2, 4}) + "  2.0 1.0E-35 0.0 3.0\n" +
                              i10({7, 21, 0}) + "Beam\n" + i10({1, 40, 0}) + "Solid\n");
    std::string section = i10({11, 1, 0}) + "Section\n 0.5 0.2 0 0 0 0\n 0 0 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
                                            " 0 0 0 0 0 0\n";
    for (int k = 0; k < 6; ++k)
        section += "skipped\n";
    text += dataset(776, section);
    text += dataset(1710, "h1\nh2\nh3\n         3Steel\n         0\n         0\n         0\n         0\n"
                                                     "         0\none\n         0\none\n" +
                              i10({1}) + "one\nMODULUS OF ELASTICITY\nl1\nl2\n" + i10({0}) + "l3\nl4\nCONSTANT\n" +
                              e25({210000}) + "-----\nafter\n-----\n=====\nlast\n");
    text += dataset(790, i10({1, 2}) + "Pressure\n" + i10({0, 1, 1, 0}) + e25({5}) + "skip\n");
    text += dataset(790, i10({1, 1}) + "Forces\n" + i10({9, 0}).substr(0, 20) + " 1 1 1 0 0 0\n" + e25({1, 2, 3}) +
                              e25({0, 0, 0}) + "skip\n");
    text += dataset(791, i10({1, 1}) + "Fixed\n" + i10({1, 0}).substr(0, 20) + " 1 1 1 0 0 0 0 0 0\n");
    text += dataset(2490, i10({4}) + i10({0}) + i10({1, 2, 1}) + i10({2}));
    text += dataset(4001, "Streams\n" + i10({1}) + i10({21, 1, 2, 1, 2, 3, 4, 0}) + i10({0, 0, 0, 0, 0, 0, 0, 0}) +
                              "  1.50000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\n"
                              "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\n" +
                              i10({1}) + i10({1, 2}) + i10({0}));
    const std::string input = path("properties.unv");
    writeBytes(input, text);
    const Mesh file = parseUniversalMesh(text);
    ASSERT_EQ(file.nodes.size(), 9u);
    ASSERT_EQ(file.elements.size(), 4u);
    const std::string output = path("properties.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    ASSERT_EQ(dump.mesh.elements.size(), file.elements.size());
    for (const auto& [label, nodes] : file.elements) {
        ASSERT_EQ(dump.mesh.elements.count(label), 1u) << "element " << label;
        std::vector<int> expected = nodes, got = dump.mesh.elements.at(label);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "element " << label;
    }
    EXPECT_EQ(dump.mesh.nodes.size(), file.nodes.size());
}

// The FEMAP neutral files of the test data convert: their nodes, elements and coordinates
// against the node and element blocks read here, the pressures of zaero_cp2anti.neu against
// its first output vector's data lines; the result-only files fail with their line.
struct NeutralFile
{
    std::map<int, std::vector<double>> nodes; // id -> x, y, z
    std::set<int> elements;                   // ids of the elements of a topology with nodes
    std::string firstTitle;                   // of the first output vector
    std::map<int, double> firstValues;        // its data lines
};

NeutralFile parseNeutral(const std::string& bytes)
{
    NeutralFile file;
    std::istringstream in(bytes);
    std::string line;
    int block = 0, row = 0;
    bool open = false, wantId = false;
    auto fields = [](std::string l) {
        std::replace(l.begin(), l.end(), ',', ' ');
        std::replace(l.begin(), l.end(), 'D', 'E');
        std::istringstream items(l);
        std::vector<double> out;
        double v = 0;
        while (items >> v)
            out.push_back(v);
        return out;
    };
    while (std::getline(in, line)) {
        if (line == "   -1") {
            wantId = !open;
            open = false;
            continue;
        }
        if (wantId) {
            block = std::atoi(line.c_str());
            wantId = false;
            open = true;
            row = 0;
            continue;
        }
        const int r = row++;
        const std::vector<double> f = fields(line);
        if (block == 403 && f.size() >= 14)
            file.nodes[static_cast<int>(f[0])] = {f[11], f[12], f[13]};
        if (block == 404 && r % 7 == 0 && f.size() >= 5 && f[4] != 14)
            file.elements.insert(static_cast<int>(f[0]));
        if (block == 451 && r == 1 && file.firstTitle.empty())
            file.firstTitle = line.substr(0, line.find_last_not_of(' ') + 1);
        if (block == 451 && r >= 7 && file.firstValues.size() + 7 == static_cast<std::size_t>(r) && f.size() >= 2 &&
            f[0] != -1)
            file.firstValues[static_cast<int>(f[0])] = f[1];
    }
    return file;
}

TEST_F(Conversion, FemapNeutralFilesConvert)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/femap/";
    int ran = 0;
    for (const char* name : {"MC361.neu", "A342.neu", "ems_mesh_sample.neu", "zaero_cp2anti.neu"}) {
        SCOPED_TRACE(name);
        const std::string input = dir + name;
        if (access(input.c_str(), R_OK) != 0)
            continue;
        ++ran;
        const NeutralFile file = parseNeutral(readBytes(input));
        ASSERT_FALSE(file.elements.empty());
        const std::string output = path(std::string(name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        EXPECT_EQ(dump.mesh.elements.size(), file.elements.size());
        for (const auto& [id, nodes] : dump.mesh.elements) {
            EXPECT_EQ(file.elements.count(id), 1u) << "element " << id;
            for (int n : nodes)
                EXPECT_EQ(file.nodes.count(n), 1u) << "element " << id << " node " << n;
        }
        ASSERT_FALSE(dump.mesh.nodes.empty());
        for (const auto& [id, x] : dump.mesh.nodes) {
            ASSERT_EQ(file.nodes.count(id), 1u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(x[k], file.nodes.at(id)[k], 1e-5)) << "node " << id << " " << k;
        }
        if (file.firstValues.empty())
            continue;
        // One state, the output set; the first vector's values at their elements.
        ASSERT_EQ(dump.states.size(), 1u);
        const auto result = dump.values.find(file.firstTitle + " (Scalar)");
        ASSERT_NE(result, dump.values.end()) << file.firstTitle;
        const auto& values = result->second.at(dump.states[0]);
        EXPECT_EQ(values.size(), file.firstValues.size());
        for (const auto& [id, v] : file.firstValues) {
            ASSERT_EQ(values.count(id), 1u) << "element " << id;
            EXPECT_TRUE(near(values.at(id).at(0), v, 1e-6 * std::max(1.0, std::fabs(v)))) << "element " << id;
        }
    }
    for (const char* name : {"ems_post_sample451.neu", "ems_post_sample1051.neu"}) {
        const std::string input = dir + name;
        if (access(input.c_str(), R_OK) != 0)
            continue;
        ++ran;
        const RunResult r = runQuendor(m_dir, {input, "-out", path("post.qelm")});
        EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.out;
        EXPECT_NE(r.out.find("ERROR: No nodes or elements defined\n"), std::string::npos) << r.out;
        EXPECT_NE(access(path("post.qelm").c_str(), F_OK), 0) << name;
    }
    if (ran == 0)
        GTEST_SKIP() << "no FEMAP samples in " << dir;
}

// The grids and the solid and shell elements of a Nastran deck in small-field form (INCLUDE
// files read in place, continuation lines joined): grid locations by id (the samples give them
// in the global system) and the element cards' grids by element id. A deck's bulk data begins
// after its BEGIN BULK, an included file's with its first line.
void parseNastranCards(const std::string& dir, const std::string& file, bool included, Mesh* mesh,
                       std::map<int, std::string>* kinds)
{
    const std::map<std::string, std::size_t> corners = {
        {"CQUAD4", 4}, {"CTRIA3", 3}, {"CHEXA", 8}, {"CPENTA", 6}, {"CTETRA", 4},
        {"CBAR", 2},   {"CBEAM", 2},  {"CROD", 2}};
    std::istringstream lines(readBytes(dir + file));
    std::vector<std::vector<std::string>> cards; // the name, then the fields
    bool bulk = included;
    auto strip = [](const std::string& text) {
        const std::size_t a = text.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(' ') - a + 1);
    };
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!bulk) {
            bulk = line.rfind("BEGIN BULK", 0) == 0;
            continue;
        }
        if (line.rfind("INCLUDE", 0) == 0) {
            const std::size_t q = line.find('\'');
            parseNastranCards(dir, line.substr(q + 1, line.find('\'', q + 1) - q - 1), true, mesh, kinds);
            continue;
        }
        const std::string head = strip(line.substr(0, 8));
        if (line.empty() || head[0] == '$' || line.find(',') < 10)
            continue;
        std::vector<std::string> fields;
        for (std::size_t at = 8; at < 72; at += 8)
            fields.push_back(strip(line.size() > at ? line.substr(at, 8) : ""));
        if (head.empty() || head[0] == '+') {
            if (!cards.empty())
                cards.back().insert(cards.back().end(), fields.begin(), fields.end());
            continue;
        }
        fields.insert(fields.begin(), head);
        cards.push_back(fields);
    }
    for (const std::vector<std::string>& card : cards) {
        const int id = std::atoi(card.at(1).c_str());
        if (card[0] == "GRID") {
            mesh->nodes[id] = {std::strtod(card.at(3).c_str(), nullptr), std::strtod(card.at(4).c_str(), nullptr),
                               std::strtod(card.at(5).c_str(), nullptr)};
        } else if (corners.count(card[0]) != 0) {
            std::vector<int>& nodes = mesh->elements[id];
            for (std::size_t k = 0; k < corners.at(card[0]); ++k)
                nodes.push_back(std::atoi(card.at(3 + k).c_str()));
            (*kinds)[id] = card[0];
        }
    }
}

// The Nastran decks of the test data convert with their meshes: every element of the kinds
// read so far on its card's grids, of the type its card names, and the grids they use at the
// locations their cards give; their parts carry the names of their properties.
TEST_F(Conversion, NastranDecksConvertWithTheirMeshes)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    const std::map<std::string, std::string> types = {{"CQUAD4", "Quad"}, {"CTRIA3", "Triangle"},
                                                      {"CHEXA", "Hexahedron"}, {"CPENTA", "Pentahedron"},
                                                      {"CTETRA", "Tetrahedron"},  {"CBAR", "Beam"},
                                                      {"CBEAM", "Beam"},          {"CROD", "Beam"}};
    // The parts are named after the decks' property cards, in the order of their ids (plate.bdf:
    // PSHELL 1; bar1.dat: PBAR 1; static_solid_shell_bar.bdf: PBAR 1, PSOLID 2, PROD 3, PSHELL 4,
    // PBEAM 5, PCOMP 6 and 7 of its elements).
    const struct
    {
        const char* name;
        std::size_t grids, elements;
        const char* parts;
    } cases[] = {{"plate.bdf", 36, 25, "names PSHELL PID_1\n"},
                 {"bar1.dat", 4, 3, "names PBAR PID_1\n"},
                 {"static_solid_shell_bar.bdf", 25, 21,
                  "names PBAR PID_1|PSOLID PID_2|PROD PID_3|PSHELL PID_4|PBEAM PID_5|PCOMP PID_6|PCOMP PID_7\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        Mesh deck;
        std::map<int, std::string> kinds;
        parseNastranCards(dir, c.name, false, &deck, &kinds);
        ASSERT_EQ(deck.nodes.size(), c.grids);
        ASSERT_EQ(deck.elements.size(), c.elements);
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        EXPECT_NE(text.substr(0, text.find('\n') + 1).find(c.parts), std::string::npos) << text.substr(0, 200);
        const QelmDump dump = parseDump(text);
        ASSERT_EQ(dump.mesh.elements.size(), c.elements);
        std::set<int> used;
        for (const auto& [id, nodes] : deck.elements) {
            ASSERT_EQ(dump.mesh.elements.count(id), 1u) << "element " << id;
            EXPECT_EQ(dump.mesh.elements.at(id), nodes) << "element " << id;
            EXPECT_EQ(dump.types.at(id), types.at(kinds.at(id))) << "element " << id;
            used.insert(nodes.begin(), nodes.end());
        }
        ASSERT_EQ(dump.mesh.nodes.size(), used.size());
        for (int id : used) {
            ASSERT_EQ(dump.mesh.nodes.count(id), 1u) << "grid " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], deck.nodes.at(id)[k], 1e-6)) << "grid " << id << " " << k;
        }
    }
}

// The binary Tecplot files of the test data convert: every zone a part by its name, the
// finite-element zones' nodes and elements, and the fourth variable a result at the nodes or
// (cell-centred) on the elements; a few coordinates, element nodes and values checked against
// the files' own zones, read here.
TEST_F(Conversion, TecplotFilesConvertWithTheirResults)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/tecplot/";
    const struct
    {
        const char* name;
        const char* result; // the result's name and type in the dump
        int nodes, elems;
    } files[] = {{"point_febrick_3d_02.plt", "psi (Scalar)", 125, 64},
                 {"NASA_Blended_Wing.plt", "Cp (Scalar)", 17744, 35484},
                 {"mach_0.1.plt", "Pressure (Scalar)", 28769, 56906}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string input = dir + f.name;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const tecplottest::Sample file = tecplottest::Parse(readBytes(input));
        ASSERT_FALSE(file.zones.empty());
        const std::string output = path(std::string(f.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        QelmDump dump = parseDump(text);
        EXPECT_EQ(static_cast<int>(dump.mesh.nodes.size()), f.nodes);
        EXPECT_EQ(static_cast<int>(dump.mesh.elements.size()), f.elems);
        std::string names;
        for (const tecplottest::SampleZone& z : file.zones)
            names += (names.empty() ? "" : "|") + z.name;
        EXPECT_NE(text.find(" names " + names), std::string::npos) << text.substr(0, text.find('\n'));
        ASSERT_EQ(dump.states.size(), 1u);
        const auto& values = dump.values[f.result][dump.states[0]];
        int node = 0, elem = 0;
        for (const tecplottest::SampleZone& z : file.zones) {
            SCOPED_TRACE(z.name);
            const int npe = z.type == 5 ? 8 : 3;
            for (const int k : {0, z.points / 2, z.points - 1}) {
                ASSERT_EQ(dump.mesh.nodes.count(node + k + 1), 1u);
                for (int a = 0; a < 3; ++a)
                    EXPECT_TRUE(near(dump.mesh.nodes.at(node + k + 1)[a], z.values[a][k], 1e-6)) << k;
            }
            for (const int e : {0, z.elems / 2, z.elems - 1}) {
                const std::vector<int>& nodes = dump.mesh.elements[elem + e + 1];
                ASSERT_EQ(static_cast<int>(nodes.size()), npe);
                for (int a = 0; a < npe; ++a)
                    EXPECT_EQ(nodes[a], node + z.conn[e * npe + a] + (file.version >= 105 ? 1 : 0)) << e;
            }
            const bool cells = z.loc[3] == 1;
            for (const int k : {0, (cells ? z.elems : z.points) / 3, (cells ? z.elems : z.points) - 1}) {
                const int entity = (cells ? elem : node) + k + 1;
                ASSERT_EQ(values.count(entity), 1u) << entity;
                EXPECT_TRUE(near(values.at(entity)[0], z.values[3][k], 1e-6)) << entity;
            }
            node += z.points;
            elem += z.elems;
        }
    }
}

// The Fluent cases and meshes of the test data convert as meshes: their nodes, cells and
// faces, a few coordinates and the cell zones' names checked against the files' own
// sections, read here (the zone-0 declarations, the node sections, the faces' nodes).
TEST_F(Conversion, FluentCasesConvertAsMeshes)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/";
    const struct
    {
        const char* name;
        int nodes, cells;
    } cases[] = {{"hex.cas", 343, 216},
                 {"cylinder_tutorial.cas", 13290, 25740},
                 {"pro_species.cas", 861, 800},
                 {"plate.cas.gz", 6324, 3025},
                 {"solid.msh", 646, 585}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        std::string bytes = readBytes(input);
        if (std::string(c.name).find(".gz") != std::string::npos)
            bytes = KitTestGunzip(bytes);
        const fluentsections::Sample file = fluentsections::Parse(bytes);
        ASSERT_EQ(file.nodes, c.nodes);
        ASSERT_EQ(file.cells, c.cells);
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const QelmDump dump = parseDump(text);
        EXPECT_EQ(static_cast<int>(dump.mesh.nodes.size()), file.nodes);
        EXPECT_EQ(static_cast<int>(dump.mesh.elements.size()), file.cells);
        // The cells' distinct faces (edges of a 2-D mesh) are the file's faces.
        static const std::vector<std::vector<int>> hexFaces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                               {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        std::set<std::vector<int>> faces;
        for (const auto& [number, nodes] : dump.mesh.elements) {
            const std::string& type = dump.types.at(number);
            std::vector<std::vector<int>> local;
            if (type == "Hexahedron")
                local = hexFaces;
            else if (type == "Triangle" || type == "Quad")
                for (std::size_t k = 0; k < nodes.size(); ++k)
                    local.push_back({static_cast<int>(k), static_cast<int>((k + 1) % nodes.size())});
            ASSERT_FALSE(local.empty()) << type;
            for (const std::vector<int>& f : local) {
                std::vector<int> ids;
                for (int k : f)
                    ids.push_back(nodes[static_cast<std::size_t>(k)]);
                std::sort(ids.begin(), ids.end());
                faces.insert(ids);
            }
        }
        EXPECT_EQ(static_cast<int>(faces.size()), file.faces);
        std::set<std::vector<int>> fileFaces;
        for (std::vector<int> f : file.faceNodes) {
            std::sort(f.begin(), f.end());
            fileFaces.insert(f);
        }
        EXPECT_TRUE(faces == fileFaces);
        // The first, a middle and the last node at the file's coordinates.
        for (const int n : {1, file.nodes / 2, file.nodes}) {
            ASSERT_EQ(dump.mesh.nodes.count(n), 1u) << "node " << n;
            const std::vector<double>& x = file.xyz.at(n);
            for (std::size_t k = 0; k < x.size(); ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(n)[k], x[k], 1e-6)) << "node " << n << " " << k;
        }
        // The cell zones are the parts, by the names of their zone sections.
        std::string names;
        for (const auto& [zone, type] : file.cellZone)
            names += (names.empty() ? "" : "|") + file.names.at(zone);
        EXPECT_NE(text.find(" names " + names), std::string::npos) << text.substr(0, text.find('\n'));
    }
}

// The cylinder case with its data file appended converts with the data file's cell fields
// at time step 1: pressure, velocity (from its u and v fields), body force, density and
// viscosity; the pressure and velocity of a few cells as the data file's own sections of
// cell zone 11 hold them (read here from their binary bodies).
TEST_F(Conversion, FluentCaseWithItsDataFile)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/";
    const std::string input = dir + "cylinder_tutorial.cas", data = dir + "cylinder_tutorial.dat";
    if (access(input.c_str(), R_OK) != 0 || access(data.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << input;
    const std::string bytes = readBytes(data);
    const std::vector<double> p = fluentsections::DataSection(bytes, 3300, "1 11 1 0 1 1 25740");
    const std::vector<double> u = fluentsections::DataSection(bytes, 3300, "111 11 1 0 1 1 25740");
    const std::vector<double> v = fluentsections::DataSection(bytes, 3300, "112 11 1 0 1 1 25740");
    ASSERT_EQ(p.size(), 25740u);
    const std::string output = path("cylinder.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-append", data, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    QelmDump dump = parseDump(checkQelm(output, {}, true));
    EXPECT_EQ(static_cast<int>(dump.mesh.elements.size()), 25740);
    for (const char* name : {"Pressure (Scalar)", "Velocity (Vector)", "Body Force (Vector)", "Density (Scalar)",
                             "Mu Lambda (Scalar)"})
        EXPECT_EQ(dump.values.count(name), 1u) << name;
    ASSERT_EQ(dump.states.size(), 1u);
    const int state = dump.states[0];
    EXPECT_NE(dump.stateNames.at(state).find("(1)"), std::string::npos) << dump.stateNames.at(state);
    for (const int cell : {1, 2, 100}) {
        const std::size_t at = static_cast<std::size_t>(cell - 1);
        const std::vector<double>& pres = dump.values["Pressure (Scalar)"][state][cell];
        ASSERT_EQ(pres.size(), 1u);
        EXPECT_TRUE(near(pres[0], p[at], 1e-6)) << "cell " << cell << " " << pres[0];
        const std::vector<double>& vel = dump.values["Velocity (Vector)"][state][cell];
        ASSERT_EQ(vel.size(), 3u);
        EXPECT_TRUE(near(vel[0], u[at], 1e-6)) << "cell " << cell;
        EXPECT_TRUE(near(vel[1], v[at], 1e-6)) << "cell " << cell;
        EXPECT_EQ(vel[2], 0);
    }
}

// The 2414 datasets of data at nodes of a universal file in its text form: the real values
// of the header and the numbers of every node's record.
struct UniversalResult
{
    std::vector<double> reals;
    std::vector<std::pair<int, std::vector<double>>> nodes;
};

std::vector<UniversalResult> parseUniversalResults(const std::string& text)
{
    std::vector<UniversalResult> results;
    const UniversalLines file(text);
    const std::vector<std::string>& lines = file.lines;
    for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
        if (!file.delimiter(i) || std::atoi(lines[i + 1].c_str()) != 2414 || std::atoi(lines[i + 4].c_str()) != 1)
            continue;
        // Number, label, name, location, five lines and three lines of integers; then the
        // reals and the records: a node's label, then its numbers.
        UniversalResult r;
        i += 13;
        r.reals = file.numbers(i);
        for (double v : file.numbers(i + 1))
            r.reals.push_back(v);
        for (i += 2; !file.delimiter(i); ++i) {
            const std::vector<double> v = file.numbers(i);
            if (lines[i].find('E') == std::string::npos)
                r.nodes.push_back({static_cast<int>(v.at(0)), {}});
            else
                r.nodes.back().second.insert(r.nodes.back().second.end(), v.begin(), v.end());
        }
        results.push_back(r);
    }
    return results;
}

// The universal files of the test data with results convert with every result dataset as
// a state: the frequencies of normal modes as the states' values, and the values of nodes of
// the first, a middle and the last state as the files' records give them (translations and
// rotations of six values per node, real and imaginary parts of complex ones).
TEST_F(Conversion, UniversalFilesConvertWithTheirResults)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ideas/";
    struct Part
    {
        const char* result; // "name (type)"
        std::size_t count;  // its values: numbers first, first + step, first + 2 step ...
        int first, step;
    };
    const struct
    {
        const char* name;
        std::size_t states;
        bool frequencies;
        std::vector<Part> parts;
    } cases[] = {
        {"heat_engine_housing", 1, false, {{"Temperature (Scalar)", 1, 0, 1}}},
        {"permas_2411_2414", 10, true,
         {{"Displacement (Vector)", 3, 0, 1}, {"Rot. Displacement (Vector)", 3, 3, 1}}},
        {"nx_simulation_output", 176, true,
         {{"Displacement(Real) (Vector)", 3, 0, 2}, {"Displacement(Imaginary) (Vector)", 3, 1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name + ".unv";
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::vector<UniversalResult> file = parseUniversalResults(readBytes(input));
        ASSERT_EQ(file.size(), c.states);
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        ASSERT_EQ(dump.states.size(), c.states);
        for (std::size_t n : {std::size_t(0), c.states / 2, c.states - 1}) {
            SCOPED_TRACE("state " + std::to_string(n + 1));
            const int state = dump.states[n];
            if (c.frequencies) {
                EXPECT_TRUE(near(dump.stateValues.at(state), file[n].reals[1], 1e-5)) << dump.stateValues.at(state);
            }
            const auto& records = file[n].nodes;
            for (std::size_t k : {std::size_t(0), records.size() / 2, records.size() - 1}) {
                const auto& [label, numbers] = records[k];
                for (const Part& p : c.parts) {
                    ASSERT_EQ(dump.values.count(p.result), 1u) << p.result;
                    const auto& values = dump.values.at(p.result).at(state);
                    ASSERT_EQ(values.count(label), 1u) << p.result << " node " << label;
                    // A node of several parts has its values once per part.
                    const std::vector<double>& got = values.at(label);
                    ASSERT_GE(got.size(), p.count);
                    for (std::size_t v = 0; v < p.count; ++v)
                        EXPECT_TRUE(near(got[v], numbers.at(p.first + v * p.step), 1e-6))
                            << p.result << " node " << label << ": " << got[v];
                }
            }
        }
    }
}

// The words and values of an ANSYS result file (word-count framing, little-endian): the data
// words of the record at a word position, plain or, in the bitmap sparse form of recent
// releases (of 16-bit words in reduced records), expanded; and its values as doubles: plain
// doubles, plain single-precision values, or, in the bitmap sparse form, expanded.
std::int32_t fileWord(const std::string& bytes, std::int64_t word)
{
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + 4 * word, 4);
    return v;
}

std::vector<std::int32_t> recordInts(const std::string& bytes, std::int64_t record)
{
    std::vector<std::int32_t> words;
    const std::uint32_t flags = static_cast<std::uint32_t>(fileWord(bytes, record + 1));
    if (flags & 0x08000000u) {
        // N, the presence mask of every 32 words, the present words.
        const bool half = (flags & 0x40000000u) != 0;
        const int n = fileWord(bytes, record + 2);
        const std::uint32_t mask = static_cast<std::uint32_t>(fileWord(bytes, record + 3));
        std::size_t at = static_cast<std::size_t>(4 * (record + 4));
        for (int i = 0; i < n; ++i) {
            std::int32_t v = 0;
            if ((mask >> (i % 32)) & 1u) {
                if (half) {
                    std::int16_t h = 0;
                    std::memcpy(&h, bytes.data() + at, 2);
                    v = h;
                } else {
                    std::memcpy(&v, bytes.data() + at, 4);
                }
                at += half ? 2 : 4;
            }
            words.push_back(v);
        }
        return words;
    }
    for (std::int32_t k = 0; k < fileWord(bytes, record); ++k)
        words.push_back(fileWord(bytes, record + 2 + k));
    return words;
}

std::vector<double> recordDoubles(const std::string& bytes, std::int64_t record)
{
    const std::int32_t length = fileWord(bytes, record);
    const std::uint32_t flags = static_cast<std::uint32_t>(fileWord(bytes, record + 1));
    const bool single = (flags & 0x40000000u) != 0;
    std::vector<double> values;
    auto at = [&](std::int64_t word) {
        if (single) {
            float f = 0;
            std::memcpy(&f, bytes.data() + 4 * word, 4);
            return static_cast<double>(f);
        }
        double v = 0;
        std::memcpy(&v, bytes.data() + 4 * word, 8);
        return v;
    };
    const int width = single ? 1 : 2;
    if (flags & 0x08000000u) {
        const int n = fileWord(bytes, record + 2);
        const std::uint32_t mask = static_cast<std::uint32_t>(fileWord(bytes, record + 3));
        std::int64_t w = record + 4;
        for (int i = 0; i < n; ++i) {
            const bool present = (mask >> (i % 32)) & 1u;
            values.push_back(present ? at(w) : 0.0);
            w += present ? width : 0;
        }
        return values;
    }
    for (std::int32_t k = 0; k + width - 1 < length; k += width)
        values.push_back(at(record + 2 + k));
    return values;
}

// Marc post files (no redistributable sample exists): the job the library tests write, in
// every form and byte order, converts with its mesh: the nodes at the coordinates written, the
// elements on the nodes written (a type-0 position holds no element); a file that is no post
// file ends with 1 and the library's line and writes nothing.
TEST_F(Conversion, MarcPostFilesConvertAsMeshes)
{
    const std::map<int, std::vector<double>> nodes = {
        {1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}},  {4, {0, 1, 0}},  {5, {0, 0, 1}}, {6, {1, 0, 1}},
        {7, {1, 1, 1}}, {8, {0, 1, 1}}, {9, {2, 0, 0}}, {10, {3, 0, 0}}, {11, {3, 1, 0}}, {12, {2.5, 1.25, -0.5}}};
    // Element 103, a rigid point of two nodes, has no Qelm element type: the bridge passes
    // over it.
    const std::map<int, std::vector<int>> elements = {{101, {1, 2, 3, 4, 5, 6, 7, 8}}, {104, {9, 10, 11, 12}}};
    const struct
    {
        marctest::Form form;
        bool swapped;
        const char* name;
    } cases[] = {{marctest::Form::Formatted, false, "job.t19"},
                 {marctest::Form::Stream, false, "stream.t16"},
                 {marctest::Form::Stream, true, "swapped.t16"},
                 {marctest::Form::Records, false, "job.t16"},
                 {marctest::Form::Records, true, "big.t16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path(c.name);
        writeBytes(input, marctest::MainJob().bytes(c.form, c.swapped));
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        ASSERT_EQ(dump.mesh.nodes.size(), nodes.size());
        for (const auto& [id, xyz] : nodes)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], xyz[k], 1e-6)) << "node " << id;
        ASSERT_EQ(dump.mesh.elements.size(), elements.size());
        for (const auto& [id, expected] : elements) {
            ASSERT_EQ(dump.mesh.elements.count(id), 1u) << "element " << id;
            EXPECT_EQ(dump.mesh.elements.at(id), expected) << "element " << id;
        }
        EXPECT_EQ(dump.types.at(101), "Hexahedron");
    }
    const std::string bad = path("bad.t16");
    writeBytes(bad, "not a post file\n");
    const RunResult r = runQuendor(m_dir, {bad, "-out", path("bad.qelm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("ERROR: The file is not a valid file of its format, filename= " + bad + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(access(path("bad.qelm").c_str(), F_OK), -1);
}

// Marc post files with results: the result job of the library tests (two increments of
// stresses at the points of a hexahedron and a quadrilateral, displacements and rotations at
// the nodes) converts with a state per increment, its time as the state's value; the
// von Mises stress at the element nodes is the field through the Gauss points computed here
// from the values written, the displacements and rotations those written for each node.
TEST_F(Conversion, MarcPostFilesConvertWithResults)
{
    const struct
    {
        marctest::Form form;
        const char* name;
    } cases[] = {{marctest::Form::Records, "job.t16"}, {marctest::Form::Formatted, "job.t19"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path(c.name);
        writeBytes(input, marctest::ResultJob().bytes(c.form));
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        EXPECT_EQ(dump.mesh.nodes.size(), 12u);
        EXPECT_EQ(dump.mesh.elements.size(), 2u);
        ASSERT_EQ(dump.states.size(), 2u);
        const auto mises = dump.values.find("Von Mises Stress (Scalar)");
        const auto d = dump.values.find("Displacement (Vector)");
        const auto rot = dump.values.find("Rot. Displacement (Vector)");
        ASSERT_NE(mises, dump.values.end());
        ASSERT_NE(d, dump.values.end());
        ASSERT_NE(rot, dump.values.end());
        EXPECT_NE(dump.values.find("Stress (Tensor)"), dump.values.end());
        for (int inc = 0; inc < 2; ++inc) {
            const int state = dump.states[static_cast<std::size_t>(inc)];
            EXPECT_NEAR(dump.stateValues.at(state), 0.5 + inc, 1e-6);
            // Element-node values in element order: the hexahedron's eight, the
            // quadrilateral's four.
            std::vector<double> all;
            for (const auto& [entity, values] : mises->second.at(state))
                all.insert(all.end(), values.begin(), values.end());
            ASSERT_EQ(all.size(), 12u);
            std::vector<double> hex, quad;
            for (int p = 0; p < 8; ++p)
                hex.push_back(marctest::ElemValue(inc, 1, p, 6));
            for (int p = 0; p < 4; ++p)
                quad.push_back(marctest::ElemValue(inc, 2, p, 6));
            for (int n = 0; n < 8; ++n)
                EXPECT_NEAR(all[static_cast<std::size_t>(n)], marctest::GaussExtrapolated(3, n, hex), 1e-2) << n;
            for (int n = 0; n < 4; ++n)
                EXPECT_NEAR(all[static_cast<std::size_t>(8 + n)], marctest::GaussExtrapolated(2, n, quad), 1e-2) << n;
            for (int node = 1; node <= 12; ++node)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(d->second.at(state).at(node).at(static_cast<std::size_t>(k)),
                                marctest::NodeValue(inc, 1, node, k), 1e-3);
                    EXPECT_NEAR(rot->second.at(state).at(node).at(static_cast<std::size_t>(k)),
                                marctest::NodeValue(inc, 2, node, k), 1e-3);
                }
        }
    }
}

// A Mechanica study (no redistributable sample exists): a hexahedron and a tetrahedron of
// order 3 written by the Mechanica library tests' study writer, with displacements,
// rotations and stresses in two states. The model converts as its h-mesh: the 13 linear
// cells of the two p-elements, with the p-elements' values at their nodes.
TEST_F(Conversion, MechanicaStudiesConvertAsTheirHMesh)
{
    mectest::Study s;
    s.root = m_dir;
    s.pnuFormat = 2;
    s.addElement(7, 12, 1);
    s.addElement(8, 6, 101, 5.0f);
    s.assignPNodes();
    s.write();
    std::vector<std::pair<int, std::vector<float>>> disp, rot;
    for (const auto& n : s.nodes) {
        disp.push_back({n.id, {n.id + 0.25f, n.id + 0.5f, n.id + 0.75f}});
        rot.push_back({n.id, {-1.0f, -2.0f, -3.0f}});
    }
    for (int state : {1, 2}) {
        std::string stresses = "stresses 0 0 0 0 0\n";
        for (const auto& e : s.elements)
            for (int node : e.nodes) {
                stresses += std::to_string(e.id) + " " + std::to_string(node) + " 3\n";
                for (int i = 0; i < 38; ++i)
                    stresses += std::to_string(e.id * 1000 + node * 10 + i + 100000 * state) +
                                (i % 6 == 5 || i == 37 ? "\n" : " ");
            }
        const std::string ext = "0" + std::to_string(state);
        s.result("bracket.d" + ext, s.nodeText("displacements", 0, disp));
        s.result("bracket.a" + ext, s.nodeText("rotations", 0, rot));
        s.result("bracket.s" + ext, stresses);
    }
    // Named from the study's parent folder: the analysis's .neu, its study's .pnu above it.
    const std::string output = path("bracket.qelm");
    const RunResult r = runQuendor(m_dir, {"bracket/static1/bracket.neu", "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string text = checkQelm(output, {}, true);
    const QelmDump dump = parseDump(text);
    EXPECT_EQ(dump.mesh.nodes.size(), 37u);
    ASSERT_EQ(dump.mesh.elements.size(), 13u) << text;
    ASSERT_EQ(dump.states.size(), 2u) << text;
    // The h-elements with the ids and nodes of the h-element lines.
    const std::string neu = s.neu();
    std::istringstream lines(neu.substr(neu.find("h-elements")));
    std::string line;
    std::getline(lines, line);
    std::map<int, std::vector<int>> written;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        int id = 0, code = 0, node = 0;
        in >> id >> code;
        while (in >> node)
            if (node != 0)
                written[id].push_back(node);
    }
    EXPECT_EQ(dump.mesh.elements, written);
    const auto d = dump.values.find("Displacement (Vector)");
    ASSERT_NE(d, dump.values.end()) << text;
    for (const auto& n : s.nodes)
        EXPECT_NEAR(d->second.at(dump.states[1]).at(n.id).at(2), n.id + 0.75, 1e-4);
    // Named inside the study folder, the study cannot be found above the analysis: exit 1 and
    // the line that says which file cannot be read.
    const RunResult inside = runQuendor(s.studyDir(), {"static1/bracket.neu", "-out", path("inside.qelm")});
    EXPECT_EQ(inside.exitCode, 1) << inside.out;
    EXPECT_NE(inside.out.find("Error initializing reader. File  cannot be read."), std::string::npos) << inside.out;

    // Strain energy densities at the element nodes, h-element after h-element: the value of
    // the p-element's record at that node.
    for (std::size_t k = 0; k < 2; ++k) {
        const int state = dump.states[k];
        std::map<int, double> sed;
        std::istringstream rows(text);
        for (std::string row; std::getline(rows, row);) {
            const std::string head = "value\tStrain Energy Density\tScalar\t" + std::to_string(state) + "\t#";
            if (row.compare(0, head.size(), head) == 0) {
                const std::size_t tab = row.find('\t', head.size());
                sed[std::atoi(row.substr(head.size(), tab - head.size()).c_str())] = std::strtod(row.c_str() + tab + 1, nullptr);
            }
        }
        std::vector<double> expected;
        for (const auto& element : written)
            for (int node : element.second)
                expected.push_back((element.first <= 8 ? 7 : 8) * 1000 + node * 10 + 34 + 100000 * (k + 1));
        ASSERT_EQ(sed.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(sed[static_cast<int>(i)], expected[i]) << "state " << state << " value " << i;
    }
}

// A Marc job whose element frames come with the stresses (codes 691 .. 696: the frame's first
// vector (0, 1, 0) and a second one (-1, 0, 0) in its plane, a quarter turn about -z) converts
// with the stresses turned from the frames into the global system: the rotation angles are no
// result of their own, they place the results linked to them. Local stresses sxx 3, syy 1,
// szz 2, sxy 0.5 at every point give global sxx 1, syy 3, szz 2, sxy -0.5.
TEST_F(Conversion, MarcElementFramesTurnTheirResultsIntoTheGlobalSystem)
{
    marctest::Post p;
    marctest::ResultModel(p, {11, 12, 13, 14, 15, 16, 691, 692, 693, 694, 695, 696});
    marctest::Increment(p, 0, 0, 101, 0, 0, {1.0f});
    p.block(52300, "element results");
    for (int e = 0; e < 2; ++e)
        for (int r = 0; r < 8; ++r)
            p.floats({3.0f, 1.0f, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f});
    const std::string input = path("frames.t16");
    writeBytes(input, p.bytes(marctest::Form::Records));
    const std::string output = path("frames.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    for (const auto& [name, states] : dump.values)
        EXPECT_EQ(name.find("Rotation Angle"), std::string::npos) << name;
    const auto stress = dump.values.find("Stress (Tensor)");
    ASSERT_NE(stress, dump.values.end());
    ASSERT_EQ(stress->second.size(), 1u);
    int checked = 0;
    for (const auto& [entity, values] : stress->second.begin()->second) {
        ASSERT_EQ(values.size() % 6, 0u) << entity;
        for (std::size_t k = 0; k < values.size(); k += 6) {
            const std::vector<double> tensor(values.begin() + static_cast<long>(k), values.begin() + static_cast<long>(k) + 6);
            const std::vector<double> expected = {1.0, 3.0, 2.0, -0.5, 0.0, 0.0};
            for (std::size_t c = 0; c < 6; ++c)
                EXPECT_NEAR(tensor[c], expected[c], 1e-4) << entity << " " << k << " " << c;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12);  // the hexahedron's eight element nodes and the quadrilateral's four
}

// A Marc job with a contact body whose positions every increment records converts with its
// element results per increment; the body's rigid-body histories stay in the kit (the .qelm
// holds no histories) and add no result.
TEST_F(Conversion, MarcJobsWithRigidBodiesConvertWithTheirResults)
{
    marctest::Post p;
    marctest::ResultModel(p, {17}, false, 13, 1);
    p.block(51400, "bodies");
    p.ints({1, 1, 0, 0});
    p.chars("TOOL", 24);
    p.floats({0, 0, 0, 0, 0, 0});
    for (int inc = 0; inc < 3; ++inc) {
        marctest::Increment(p, inc, 0, 101, 0, 0, {0.25f * static_cast<float>(inc + 1)});
        p.block(52200, "body positions");
        std::vector<float> v(36, 0.0f);
        for (int k = 0; k < 36; ++k)
            v[static_cast<std::size_t>(k)] = static_cast<float>(100 * inc + k + 1);
        v[18] = v[23] = v[28] = 1.0f;
        v[19] = v[20] = v[22] = v[24] = v[26] = v[27] = 0.0f;
        p.floats(v);
        marctest::ElemResults(p, inc, 2, 1);
    }
    const std::string input = path("bodies.t16");
    writeBytes(input, p.bytes(marctest::Form::Records));
    const std::string output = path("bodies.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    ASSERT_EQ(dump.states.size(), 3u);
    for (int inc = 0; inc < 3; ++inc)
        EXPECT_NEAR(dump.stateValues.at(dump.states[static_cast<std::size_t>(inc)]), 0.25 * (inc + 1), 1e-6);
    std::set<std::string> names;
    for (const auto& [name, states] : dump.values)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"Von Mises Stress (Scalar)"}));
    const auto& mises = dump.values.at("Von Mises Stress (Scalar)");
    ASSERT_EQ(mises.size(), 3u);
}

std::int64_t pairAt(const std::vector<std::int32_t>& words, std::size_t at)
{
    return static_cast<std::uint32_t>(words.at(at)) | static_cast<std::int64_t>(words.at(at + 1)) << 32;
}

// The ANSYS result files of the test data convert with their models and every result set as
// a state: as many elements as the results header counts, every node of the parts where the
// node records put it, the state values of the records after the solution headers, nodal
// solutions of a few nodes, element values of the first elements and (vm1) reactions at the
// constrained nodes alone, each against the records as the test reads them.
TEST_F(Conversion, AnsysResultFilesConvertWithTheirModelsAndResults)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";
    struct Case
    {
        const char* name;
        const char* nodal;   // "result (type)" of the nodal solution
        int components;      // its values per node
        bool elements;       // element records of plain words: check volumes and stresses
        bool reactions;      // check the reactions
    };
    const Case cases[] = {{"file.rst", "Displacement (Vector)", 3, true, false},
                          {"vm1.rst", "Displacement (Vector)", 3, true, true},
                          {"shell181_2021R1.rst", "Displacement (Vector)", 3, true, true},
                          {"beam44.rst", "Displacement (Vector)", 3, true, true},
                          {"file.rth", "Temperature (Scalar)", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::string bytes = readBytes(input);
        // The results header follows the file header (100 words); the geometry header is at
        // its word 15, the node records at geometry words 26 and 27.
        const std::int64_t results = 100 + 3;
        const std::vector<std::int32_t> header = recordInts(bytes, results);
        const int elements = header.at(6);
        const std::int64_t geometry = header.at(15);
        const int nodes = fileWord(bytes, geometry + 2 + 3);
        std::map<int, std::vector<double>> locations;
        std::int64_t record = static_cast<std::uint32_t>(fileWord(bytes, geometry + 2 + 26)) |
                              static_cast<std::int64_t>(fileWord(bytes, geometry + 2 + 27)) << 32;
        for (int i = 0; i < nodes; ++i, record += fileWord(bytes, record) + 3) {
            const std::vector<double> v = recordDoubles(bytes, record);
            ASSERT_GE(v.size(), 4u);
            locations[static_cast<int>(v[0])] = {v[1], v[2], v[3]};
        }

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const QelmDump dump = parseDump(checkQelm(output, {}, true));
        EXPECT_EQ(static_cast<int>(dump.mesh.elements.size()), elements);
        ASSERT_FALSE(dump.mesh.nodes.empty());
        EXPECT_LE(static_cast<int>(dump.mesh.nodes.size()), nodes);
        for (const auto& [number, xyz] : dump.mesh.nodes) {
            ASSERT_EQ(locations.count(number), 1u) << "node " << number;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(xyz[k], locations.at(number)[k], 1e-6)) << "node " << number << " " << k;
        }
        for (const auto& [number, list] : dump.mesh.elements)
            for (int n : list)
                EXPECT_EQ(dump.mesh.nodes.count(n), 1u) << "element " << number;

        // One state per result set, in the set table's order (word 8 sets, word 3 entries of
        // low words and as many high words at word 10), its value the first of the record
        // after the solution header.
        const int sets = header.at(8), maxsets = header.at(3);
        const std::vector<std::int32_t> table = recordInts(bytes, header.at(10));
        ASSERT_EQ(dump.states.size(), static_cast<std::size_t>(sets));
        const std::vector<std::int32_t> solutionNodes = recordInts(bytes, header.at(14));
        const std::vector<std::int32_t> elementNumbers = recordInts(bytes, header.at(13));
        for (int s = 0; s < sets; ++s) {
            SCOPED_TRACE("set " + std::to_string(s + 1));
            const int state = dump.states[static_cast<std::size_t>(s)];
            const std::int64_t set = static_cast<std::uint32_t>(table.at(static_cast<std::size_t>(s))) |
                                     static_cast<std::int64_t>(table.at(static_cast<std::size_t>(maxsets + s))) << 32;
            const std::vector<std::int32_t> h = recordInts(bytes, set);
            const double value = recordDoubles(bytes, set + fileWord(bytes, set) + 3).at(0);
            EXPECT_TRUE(near(dump.stateValues.at(state), value, 1e-5)) << dump.stateValues.at(state) << " " << value;

            // The nodal solution: DOF count x solution nodes values (word 19 DOFs; the record
            // at words 104 and 105 of the header, relative to the set).
            // A value of 2^100 marks a DOF without a value: it converts as 0.
            const int ndof = h.at(19);
            std::vector<double> solution = recordDoubles(bytes, set + pairAt(h, 104));
            for (double& v : solution)
                if (std::fabs(v) > 1e29)
                    v = 0.0;
            ASSERT_EQ(solution.size(), static_cast<std::size_t>(ndof) * solutionNodes.size());
            ASSERT_EQ(dump.values.count(c.nodal), 1u);
            const auto& at = dump.values.at(c.nodal).at(state);
            for (std::size_t k : {std::size_t(0), solutionNodes.size() / 2, solutionNodes.size() - 1}) {
                const int node = solutionNodes[k];
                if (!dump.mesh.nodes.count(node))
                    continue;
                ASSERT_EQ(at.count(node), 1u) << "node " << node;
                for (int q = 0; q < c.components; ++q)
                    EXPECT_TRUE(near(at.at(node).at(static_cast<std::size_t>(q)), solution[k * ndof + q], 1e-6))
                        << "node " << node << " " << q;
            }

            if (c.elements) {
                // The first element: its pointer table from the element solution index (words
                // 118 and 119, relative to the set; entries relative to the index), its slots
                // relative to the table. Slot 3: the volume first; slot 2: the stresses.
                const std::int64_t index = set + pairAt(h, 118);
                const std::int64_t first = index + pairAt(recordInts(bytes, index), 0);
                const std::vector<std::int32_t> slots = recordInts(bytes, first);
                const std::vector<double> energies = recordDoubles(bytes, first + slots.at(3));
                const int number = elementNumbers.at(0);
                EXPECT_TRUE(near(dump.values.at("Volume (Scalar)").at(state).at(number).at(0), energies.at(0), 1e-6));
                // Element-node values have no ids: the part's values one after the other, the
                // first element's first.
                const std::vector<double> stress = recordDoubles(bytes, first + slots.at(2));
                const std::string name = c.name;
                if (name == "file.rst") {
                    // 20-node bricks: six values of each of the 8 corner locations (6 values a
                    // location in this release's reduced records).
                    const std::vector<double>& sv = dump.values.at("Stress (Tensor)").at(state).at(0);
                    for (int k = 0; k < 8; ++k)
                        for (int q = 0; q < 6; ++q)
                            EXPECT_TRUE(near(sv.at(static_cast<std::size_t>(6 * k + q)), stress.at(static_cast<std::size_t>(6 * k + q)), 1e-6))
                                << k << " " << q;
                } else if (name == "vm1.rst") {
                    // Links: the axial value at both ends.
                    const std::vector<double>& sv = dump.values.at("Stress (Tensor)").at(state).at(0);
                    EXPECT_TRUE(near(sv.at(0), stress.at(0), 1e-6));
                    EXPECT_TRUE(near(sv.at(6), stress.at(0), 1e-6));
                } else if (name == "shell181_2021R1.rst") {
                    // Shells of three layers with bottom, middle and top values each: the
                    // record holds per layer the bottom, the top and then the middle block of
                    // 4 corners x 6 values, the middle the mean of the other two (a layer's
                    // stress is linear through its thickness). The output has them per layer
                    // in the order bottom, middle, top, turned into the global system: each
                    // corner keeps the trace and the norm of its tensor. Each position has a
                    // label of its own, named by its layer.
                    ASSERT_EQ(stress.size(), 9u * 24u);
                    const char* names[3] = {"Bot", "Mid", "Top"};
                    const int inLayer[3] = {0, 2, 1}; // record block of bottom, middle, top
                    auto invariants = [](const double* t) {
                        return std::make_pair(t[0] + t[1] + t[2], t[0] * t[0] + t[1] * t[1] + t[2] * t[2] +
                                                                      2 * (t[3] * t[3] + t[4] * t[4] + t[5] * t[5]));
                    };
                    for (int p = 0; p < 9; ++p) {
                        SCOPED_TRACE("position " + std::to_string(p));
                        const std::string label = "Stress[Sec: Layer " + std::to_string(p / 3 + 1) + " Shell " +
                                                  names[p % 3] + "] (Tensor)";
                        const std::vector<double>& sv = dump.values.at(label).at(state).at(0);
                        // 4 elements of 4 corners x 6 values; element 1 first.
                        const std::size_t out = 0;
                        const std::size_t block = static_cast<std::size_t>(3 * (p / 3) + inLayer[p % 3]) * 24;
                        ASSERT_GE(sv.size(), out + 24);
                        for (std::size_t k = 0; k < 4; ++k) {
                            const auto got = invariants(sv.data() + out + 6 * k);
                            const auto want = invariants(stress.data() + block + 6 * k);
                            EXPECT_NEAR(got.first, want.first, 1e-3 * (1 + std::fabs(want.first))) << "corner " << k;
                            EXPECT_NEAR(got.second, want.second, 1e-4 * (1 + want.second)) << "corner " << k;
                        }
                        if (p % 3 != 1)
                            continue;
                        // The in-plane components (SX, SY, SXY) of the middle: the mean.
                        for (std::size_t v = 0; v < 24; ++v) {
                            if (v % 6 == 2 || v % 6 > 3)
                                continue;
                            const double mean = 0.5 * (stress[block - 48 + v] + stress[block - 24 + v]);
                            EXPECT_NEAR(stress[block + v], mean, 1e-3 * (1 + std::fabs(mean))) << "value " << v;
                        }
                    }
                } else {
                    // BEAM44: section point 3 of each end from values 4 and 9 of the record.
                    const std::vector<double>& sv = dump.values.at("Stress[Sec: Section 3] (Tensor)").at(state).at(0);
                    EXPECT_TRUE(near(sv.at(0), stress.at(4), 1e-6));
                    EXPECT_TRUE(near(sv.at(6), stress.at(9), 1e-6));
                }
            }

            if (c.reactions) {
                // Reactions at the solution nodes that the DOF indices name (pairs of words
                // from release 13.0), nowhere else: the constrained nodes alone.
                const std::int64_t at = set + pairAt(h, 106);
                const std::vector<std::int32_t> indices = recordInts(bytes, at);
                const std::vector<double> values = recordDoubles(bytes, at + fileWord(bytes, at) + 3);
                std::map<int, std::vector<double>> expected;
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const std::int64_t v = indices.at(2 * k);
                    const int node = solutionNodes.at(static_cast<std::size_t>((v - 1) / ndof));
                    const int dof = static_cast<int>((v - 1) % ndof);
                    expected[node].resize(3, 0.0);
                    if (dof < 3)
                        expected[node][static_cast<std::size_t>(dof)] = values[k];
                }
                // The nodes of the boundary conditions' constrained entries (word 0 entries at
                // word 1, relative to the header and the set).
                const std::int64_t bc = set + pairAt(h, 110);
                const std::vector<std::int32_t> b = recordInts(bytes, bc);
                std::set<int> constrained;
                for (int n : recordInts(bytes, bc + b.at(1)))
                    constrained.insert(n);
                EXPECT_EQ(static_cast<int>(constrained.size()) > 0, true);
                const auto& rf = dump.values.at("Reaction Force (Vector)").at(state);
                std::size_t reacting = 0;
                for (const auto& [node, got] : rf) {
                    const bool zero = got.at(0) == 0 && got.at(1) == 0 && got.at(2) == 0;
                    if (!expected.count(node)) {
                        EXPECT_TRUE(zero) << "node " << node;
                        continue;
                    }
                    ++reacting;
                    EXPECT_EQ(constrained.count(node), 1u) << "node " << node;
                    for (int q = 0; q < 3; ++q)
                        EXPECT_TRUE(near(got.at(static_cast<std::size_t>(q)), expected[node][static_cast<std::size_t>(q)], 1e-6))
                            << "node " << node << " " << q;
                }
                EXPECT_EQ(reacting, expected.size());
                if (std::string(c.name) == "vm1.rst") {
                    EXPECT_EQ(expected.size(), 2u); // the truss's two supports
                }
            }
        }
    }
}

// The CGNS files of the test data convert as meshes: their nodes (merged across the zones'
// interfaces) and cells counted, and a few vertices' coordinates, checked against what the test
// reads of them through the CGNS library itself; a file of a newer CGNS library fails with the
// library's reason.
TEST_F(Conversion, CgnsFilesConvertAsMeshes)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/";
    const struct
    {
        const char* name;
        int nodes;
        std::map<std::string, int> types;
        const char* parts; // structured zones give parts by zone, unstructured ones by section
    } cases[] = {{"block_4x2x3.cgns", 24, {{"Hexahedron", 6}}, "SOLID 1"},
                 {"cgnslib_vers-3000.cgns", 3213, {{"Hexahedron", 2560}, {"Quad", 1216}},
                  "Elem|InflowElem|OutflowElem|SidewallElem"},
                 {"sqnz_s.adf.cgns", -1, {{"Hexahedron", 11264}},
                  "dom1_1_1_1|dom1_1_1_2|dom1_1_2_1|dom1_1_2_2|dom1_2_1_1|dom1_2_1_2|dom1_2_2_1|dom1_2_2_2|"
                  "dom1_3_1_1|dom1_3_1_2|dom1_3_2_1|dom1_3_2_2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name;
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::vector<cgnssample::Zone> zones = cgnssample::ReadZones(input);
        ASSERT_FALSE(zones.empty());
        const int nodes = c.nodes > 0 ? c.nodes : cgnssample::MergedNodes(zones);
        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const QelmDump dump = parseDump(text);
        EXPECT_EQ(static_cast<int>(dump.mesh.nodes.size()), nodes);
        std::map<std::string, int> types;
        for (const auto& [number, type] : dump.types)
            ++types[type];
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(text.substr(0, text.find('\n')).substr(text.find(" names ") + 7), c.parts);
        // Every zone's vertices are nodes of the mesh: each zone's first and last vertex is found
        // at its coordinates (a node of the first zone keeps its number).
        for (const cgnssample::Zone& zone : zones)
            for (const auto& xyz : {zone.xyz.front(), zone.xyz.back()}) {
                bool found = false;
                for (const auto& [number, at] : dump.mesh.nodes)
                    found = found || (near(at[0], xyz[0], 1e-5) && near(at[1], xyz[1], 1e-5) && near(at[2], xyz[2], 1e-5));
                EXPECT_TRUE(found) << zone.name << " " << xyz[0] << " " << xyz[1] << " " << xyz[2];
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(near(dump.mesh.nodes.at(1)[k], zones[0].xyz[0][k], 1e-5));
        for (const auto& [number, list] : dump.mesh.elements)
            for (int n : list)
                EXPECT_EQ(dump.mesh.nodes.count(n), 1u) << "element " << number;
    }
    // The file of CGNS 4.4, which Debian's CGNS library (3.4) refuses to open, holds the model of
    // the one of CGNS 3.0: it converts to the same mesh, parts and results.
    const std::string newer = dir + "cgnslib_vers-4400.cgns";
    if (access(newer.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << newer;
    const RunResult r = runQuendor(m_dir, {newer, "-out", path("newer.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    EXPECT_EQ(checkQelm(path("newer.qelm"), {}, true), checkQelm(path("cgnslib_vers-3000.cgns.qelm"), {}, true));
}

// A CGNS 4 file may hold node types that Debian's CGNS library (3.4) does not define: the sample
// of CGNS 4.4 with two such nodes added to its base converts as the sample itself, and the
// console names what was passed over in a WARNING line (the layers below the converter report
// only their errors while it converts, the kit's warnings must still reach the user).
TEST_F(Conversion, CgnsNodesOfLaterVersionsArePassedOverWithAWarningOnTheConsole)
{
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/cgnslib_vers-4400.cgns";
    if (access(sample.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << sample;
    const std::string input = path("later.cgns");
    {
        std::ifstream in(sample, std::ios::binary);
        std::ofstream(input, std::ios::binary) << in.rdbuf();
    }
    int fh = 0;
    double root = 0, base = 0, node = 0;
    ASSERT_EQ(cgio_open_file(input.c_str(), CGIO_MODE_MODIFY, CGIO_FILE_NONE, &fh), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_get_root_id(fh, &root), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_get_node_id(fh, root, "/Base", &base), CGIO_ERR_NONE);
    for (const char* name : {"P1", "P2"}) {
        ASSERT_EQ(cgio_create_node(fh, base, name, &node), CGIO_ERR_NONE);
        ASSERT_EQ(cgio_set_label(fh, node, "ParticleZone_t"), CGIO_ERR_NONE);
    }
    ASSERT_EQ(cgio_close_file(fh), CGIO_ERR_NONE);

    const RunResult later = runQuendor(m_dir, {input, "-out", path("later.qelm")});
    ASSERT_EQ(later.exitCode, 0) << later.out;
    EXPECT_NE(later.out.find("\tWARNING : CGNS 4.4 file " + input +
                             ": 2 node(s) of type ParticleZone_t passed over (a type CGNS 3.4 does not define), "
                             "the first /Base/P1\n"),
              std::string::npos)
        << later.out;
    const RunResult plain = runQuendor(m_dir, {sample, "-out", path("plain.qelm")});
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_EQ(checkQelm(path("later.qelm"), {}, true), checkQelm(path("plain.qelm"), {}, true));
}

// CGNS files reached by long paths, and damaged ones. The CGNS library formats file names into
// 200-byte messages; a path of 250 bytes to the file of CGNS 4.4 (whose refusal by the library
// held the name) converts as from its own folder, and failing inputs at such paths (a missing
// file given to -append, whose refusal also held it, a damaged file) end with exit code 1 and
// a line that names the path. An HDF5 sample with one byte inserted (in its middle, and in the
// part that holds its root group's links, where it makes the HDF5 library free a pointer it
// never set) ends the same way, also when fresh memory holds no zeros (MALLOC_PERTURB_), where
// the HDF5 library crashes on it.
TEST_F(Conversion, CgnsFilesAtLongPathsAndDamagedFilesEndCleanly)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/";
    const std::string v4 = dir + "cgnslib_vers-4400.cgns", v3 = dir + "cgnslib_vers-3000.cgns";
    if (access(v4.c_str(), R_OK) != 0 || access(v3.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << dir;
    std::string folder = path("");
    folder.pop_back();
    for (char piece = 'a'; folder.size() < 235; ++piece) {
        folder += "/" + std::string(std::min<std::size_t>(100, 235 - folder.size()), piece);
        mkdir(folder.c_str(), 0700);
    }
    const std::string far = folder + "/4400.cgns";
    ASSERT_EQ(symlink(v4.c_str(), far.c_str()), 0);
    ASSERT_GE(far.size(), 244u);
    const RunResult near4 = runQuendor(m_dir, {v4, "-out", path("near.qelm")});
    ASSERT_EQ(near4.exitCode, 0) << near4.out;
    const RunResult far4 = runQuendor(m_dir, {far, "-out", path("far.qelm")});
    ASSERT_EQ(far4.exitCode, 0) << far4.out;
    EXPECT_EQ(checkQelm(path("far.qelm"), {}, true), checkQelm(path("near.qelm"), {}, true));

    std::string bytes;
    {
        std::ifstream in(v3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string middle = folder + "/middle.cgns", links = folder + "/links.cgns";
    std::ofstream(middle, std::ios::binary) << std::string(bytes).insert(bytes.size() / 2, 1, '\0');
    std::ofstream(links, std::ios::binary) << std::string(bytes).insert(360000, 1, '\0');
    const std::string missing = folder + "/missing.cgns";
    const struct
    {
        std::vector<std::string> args;
        std::string named;
        const char* perturb;
    } cases[] = {{{middle, "-out", path("bad.qelm")}, middle, nullptr},
                 {{middle, "-out", path("bad.qelm")}, middle, "165"},
                 {{links, "-out", path("bad.qelm")}, links, nullptr},
                 {{links, "-out", path("bad.qelm")}, links, "165"},
                 {{v3, "-append", missing, "-out", path("bad.qelm")}, missing, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named + (c.perturb ? " perturbed" : ""));
        if (c.perturb)
            setenv("MALLOC_PERTURB_", c.perturb, 1);
        const RunResult r = runQuendor(m_dir, c.args);
        unsetenv("MALLOC_PERTURB_");
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find("filename= " + c.named), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("buffer overflow"), std::string::npos) << r.err;
        EXPECT_NE(access(path("bad.qelm").c_str(), F_OK), 0);
        // Where the HDF5 library crashes, the crash ends the child that opens the node tree.
        if (c.perturb && c.named == links)
            EXPECT_NE(r.out.find("The CGNS library ended on the file's node tree (segmentation fault): the file is "
                                 "damaged"),
                      std::string::npos)
                << r.out;
    }
}

// A conversion of a CGNS 4 file interrupted at any moment leaves nothing in the temporary
// folder: not the private folder that holds the link file, nor the link file. Signalled once
// the folder appears, once the link file appears, and after a few delays, by Ctrl+C and by a
// termination request.
TEST_F(Conversion, AnInterruptedCgns4ConversionLeavesNoLinkFolder)
{
    const std::string v4 = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/cgnslib_vers-4400.cgns";
    if (access(v4.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << v4;
    const std::string tmp = path("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // What the temporary folder holds: whether a folder, and whether a file in a folder.
    const auto holds = [&](bool file) {
        for (const std::string& name : entriesOf(tmp))
            if (!file || !entriesOf(tmp + "/" + name).empty())
                return true;
        return false;
    };
    enum Moment { kFolder, kFile, kDelay };
    const struct
    {
        Moment moment;
        int milliseconds;
    } moments[] = {{kFolder, 0}, {kFile, 0}, {kDelay, 0}, {kDelay, 100}, {kDelay, 200}, {kDelay, 300}};
    for (const auto& m : moments) {
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::to_string(m.moment) + "/" + std::to_string(m.milliseconds) + " ms, signal " +
                         std::to_string(sig));
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                setenv("TMPDIR", tmp.c_str(), 1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                signal(SIGINT, SIG_DFL);
                execl(QUENDOR_EXE, QUENDOR_EXE, v4.c_str(), "-out", path("v4.qelm").c_str(),
                      static_cast<char*>(nullptr));
                _exit(203);
            }
            ASSERT_GT(pid, 0);
            if (m.moment == kDelay) {
                usleep(static_cast<useconds_t>(m.milliseconds) * 1000);
            } else {
                // Watched until it appears or the conversion ends.
                const auto running = [pid] {
                    siginfo_t info = {};
                    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                           info.si_pid == 0;
                };
                while (!holds(m.moment == kFile) && running()) {
                }
            }
            kill(pid, sig);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE((WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (sig == SIGINT && WEXITSTATUS(status) == 130))) ||
                        (WIFSIGNALED(status) && WTERMSIG(status) == sig))
                << status;
            EXPECT_EQ(entriesOf(tmp), std::set<std::string>{});
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                EXPECT_NE(access(path("v4.qelm").c_str(), F_OK), 0);
            }
            unlink(path("v4.qelm").c_str());
        }
    }
}

// Conversions of a CGNS file side by side, round after round, all end and all write the same
// archive: the child that opens each file's node tree is the program started anew, so no lock
// that another thread of the converter held at the moment of a copy can stop it. A run that has
// not ended after two minutes is a hang: it is ended and the test fails.
TEST_F(Conversion, CgnsConversionsSideBySideAllEnd)
{
    const std::string v3 = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/cgnslib_vers-3000.cgns";
    if (access(v3.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << v3;
    constexpr int kAtOnce = 6, kRounds = 4;
    std::vector<std::string> outputs;
    for (int k = 0; k < kAtOnce; ++k)
        outputs.push_back(path("side" + std::to_string(k) + ".qelm"));
    std::string first;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::fflush(nullptr);
        pid_t pids[kAtOnce];
        for (int k = 0; k < kAtOnce; ++k) {
            pids[k] = fork();
            if (pids[k] == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execl(QUENDOR_EXE, QUENDOR_EXE, v3.c_str(), "-out", outputs[k].c_str(), static_cast<char*>(nullptr));
                _exit(203);
            }
            ASSERT_GT(pids[k], 0);
        }
        const time_t deadline = time(nullptr) + 120;
        for (int k = 0; k < kAtOnce; ++k) {
            int status = -1;
            pid_t ended = 0;
            while ((ended = waitpid(pids[k], &status, WNOHANG)) == 0 && time(nullptr) < deadline)
                usleep(10000);
            if (ended == 0) {
                ADD_FAILURE() << "conversion " << k << " did not end";
                kill(pids[k], SIGKILL);
                waitpid(pids[k], &status, 0);
                continue;
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "conversion " << k << ": " << status;
        }
        // Every entry but the main document (which holds the time of the export) is the same.
        std::string command = "python3 -c 'import sys, zipfile\nfor p in sys.argv[1:]:\n"
                              " print(sorted((i.filename, i.file_size, i.CRC) for i in zipfile.ZipFile(p).infolist()"
                              " if i.filename != \"Qel.xml\"))'";
        for (const std::string& output : outputs)
            command += " '" + output + "'";
        std::istringstream lines(outputOf(command + " 2>&1"));
        std::string line;
        int listed = 0;
        while (std::getline(lines, line)) {
            if (first.empty())
                first = line;
            EXPECT_EQ(line, first) << "conversion " << listed;
            ++listed;
        }
        EXPECT_EQ(listed, kAtOnce);
        for (const std::string& output : outputs)
            unlink(output.c_str());
    }
    EXPECT_NE(first.find("Nodes0001.dat"), std::string::npos) << first;
}

// The boundary elements that a CGNS wall condition names form an element set, which reaches the
// .qelm: a strip of 100 quadrilaterals, a boundary section W of 50 bars named by the condition
// (an element range) and 10 bars that no condition names, written through the CGNS library.
TEST_F(Conversion, CgnsBoundaryElementSetsReachTheQelm)
{
    const std::string input = path("strip.cgns");
    {
        int fn = 0, B = 0, Z = 0, C = 0, S = 0, bc = 0;
        ASSERT_EQ(cg_open(input.c_str(), CG_MODE_WRITE, &fn), CG_OK) << cg_get_error();
        ASSERT_EQ(cg_base_write(fn, "Base", 2, 3, &B), CG_OK);
        cgsize_t size[3] = {202, 100, 0};
        ASSERT_EQ(cg_zone_write(fn, B, "Z", size, Unstructured, &Z), CG_OK);
        std::vector<double> x, y, z;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= 100; ++i) {
                x.push_back(i);
                y.push_back(j);
                z.push_back(0);
            }
        ASSERT_EQ(cg_coord_write(fn, B, Z, RealDouble, "CoordinateX", x.data(), &C), CG_OK);
        ASSERT_EQ(cg_coord_write(fn, B, Z, RealDouble, "CoordinateY", y.data(), &C), CG_OK);
        ASSERT_EQ(cg_coord_write(fn, B, Z, RealDouble, "CoordinateZ", z.data(), &C), CG_OK);
        std::vector<cgsize_t> quads, bars, more;
        for (int i = 1; i <= 100; ++i)
            quads.insert(quads.end(), {i, i + 1, i + 102, i + 101});
        for (int i = 1; i <= 50; ++i)
            bars.insert(bars.end(), {i, i + 1});
        for (int i = 102; i < 112; ++i)
            more.insert(more.end(), {i, i + 1});
        ASSERT_EQ(cg_section_write(fn, B, Z, "fluid", QUAD_4, 1, 100, 0, quads.data(), &S), CG_OK);
        ASSERT_EQ(cg_section_write(fn, B, Z, "W", BAR_2, 101, 150, 50, bars.data(), &S), CG_OK);
        ASSERT_EQ(cg_section_write(fn, B, Z, "top", BAR_2, 151, 160, 10, more.data(), &S), CG_OK);
        const cgsize_t range[2] = {101, 150};
        ASSERT_EQ(cg_boco_write(fn, B, Z, "W", BCWall, ElementRange, 2, range, &bc), CG_OK) << cg_get_error();
        ASSERT_EQ(cg_close(fn), CG_OK);
    }
    const std::string output = path("strip.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    ASSERT_EQ(dump.mesh.elements.size(), 160u);
    ASSERT_EQ(dump.sets.size(), 1u);
    ASSERT_EQ(dump.sets.count("W"), 1u);
    // The set's elements are the bars on y = 0 between x = 0 and x = 50.
    std::vector<int> members = dump.sets.at("W");
    ASSERT_EQ(members.size(), 50u);
    std::set<std::vector<int>> bars, expected;
    for (int id : members) {
        ASSERT_EQ(dump.types.at(id), "Beam") << id;
        std::vector<int> nodes;
        for (int n : dump.mesh.elements.at(id))
            nodes.push_back(static_cast<int>(std::lround(dump.mesh.nodes.at(n)[0] + 1000 * dump.mesh.nodes.at(n)[1])));
        std::sort(nodes.begin(), nodes.end());
        bars.insert(nodes);
    }
    for (int i = 0; i < 50; ++i)
        expected.insert({i, i + 1});
    EXPECT_EQ(bars, expected);
}

// The CGNS files of the test data with flow solutions convert with their results: the vertex
// fields of the unstructured file at its nodes, the cell fields of the twelve blocks on their
// cells (the momentum assembled from its three components), each in the one state of the
// solution, checked at a few nodes and cells against the arrays the test reads itself through
// the CGNS library. The block without a solution converts with no results.
TEST_F(Conversion, CgnsFilesConvertWithTheirResults)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/cgns/";
    const std::string vertex = dir + "cgnslib_vers-3000.cgns", cells = dir + "sqnz_s.adf.cgns";
    if (access(vertex.c_str(), R_OK) != 0 || access(cells.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << dir;
    {
        const std::vector<double> density = cgnssample::ReadField(vertex, 1, 1, "Density");
        const std::vector<double> pressure = cgnssample::ReadField(vertex, 1, 1, "Pressure");
        ASSERT_EQ(density.size(), 3213u);
        ASSERT_EQ(pressure.size(), 3213u);
        const RunResult r = runQuendor(m_dir, {vertex, "-out", path("vertex.qelm")});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        QelmDump dump = parseDump(checkQelm(path("vertex.qelm"), {}, true));
        ASSERT_EQ(dump.states.size(), 1u);
        const int state = dump.states[0];
        EXPECT_EQ(dump.values.size(), 2u);
        for (const int node : {1, 2, 1000, 3213}) {
            const std::size_t at = static_cast<std::size_t>(node - 1);
            const std::vector<double>& d = dump.values["Density (Scalar)"][state][node];
            const std::vector<double>& p = dump.values["Pressure (Scalar)"][state][node];
            // A node of several parts is written with each of them.
            ASSERT_GE(d.size(), 1u) << node;
            ASSERT_EQ(p.size(), d.size()) << node;
            for (std::size_t k = 0; k < d.size(); ++k) {
                EXPECT_TRUE(near(d[k], density[at], 1e-6)) << node << " " << d[k];
                EXPECT_TRUE(near(p[k], pressure[at], 1e-6)) << node << " " << p[k];
            }
        }
    }
    {
        const std::vector<cgnssample::Zone> zones = cgnssample::ReadZones(cells);
        ASSERT_EQ(zones.size(), 12u);
        const RunResult r = runQuendor(m_dir, {cells, "-out", path("cells.qelm")});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        QelmDump dump = parseDump(checkQelm(path("cells.qelm"), {}, true));
        ASSERT_EQ(dump.states.size(), 1u);
        const int state = dump.states[0];
        EXPECT_EQ(dump.values.size(), 3u);
        // The cells of each zone follow those of the zones before, in the zone's order.
        int first = 0;
        for (int z = 1; z <= 12; ++z) {
            SCOPED_TRACE(zones[static_cast<std::size_t>(z - 1)].name);
            const std::vector<double> rho = cgnssample::ReadField(cells, z, 1, "Density");
            const std::vector<double> energy = cgnssample::ReadField(cells, z, 1, "EnergyStagnationDensity");
            const std::vector<double> m[3] = {cgnssample::ReadField(cells, z, 1, "MomentumX"),
                                              cgnssample::ReadField(cells, z, 1, "MomentumY"),
                                              cgnssample::ReadField(cells, z, 1, "MomentumZ")};
            const int count = static_cast<int>(rho.size());
            ASSERT_GT(count, 0);
            for (const int n : {0, count - 1}) {
                const int element = first + n + 1;
                const std::size_t at = static_cast<std::size_t>(n);
                const std::vector<double>& d = dump.values["Density (Scalar)"][state][element];
                const std::vector<double>& e = dump.values["Stagnation Energy Density (Scalar)"][state][element];
                const std::vector<double>& p = dump.values["Momentum (Vector)"][state][element];
                ASSERT_EQ(d.size(), 1u) << element;
                ASSERT_EQ(e.size(), 1u) << element;
                ASSERT_EQ(p.size(), 3u) << element;
                EXPECT_TRUE(near(d[0], rho[at], 1e-6)) << element;
                EXPECT_TRUE(near(e[0], energy[at], 1e-6)) << element;
                for (std::size_t c = 0; c < 3; ++c)
                    EXPECT_TRUE(near(p[c], m[c][at], 1e-6)) << element << " " << c;
            }
            first += count;
        }
        EXPECT_EQ(first, 11264);
    }
    const std::string block = dir + "block_4x2x3.cgns";
    if (access(block.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << block;
    const RunResult r = runQuendor(m_dir, {block, "-out", path("block.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(parseDump(checkQelm(path("block.qelm"), {}, true)).values.empty());
}

// The LS-DYNA state databases of the test data convert with every state: the states' times,
// the mesh's node ids and coordinates, a few results of each and every element's deletion
// flag checked against words the test reads from the files at offsets it computes from their
// control words.
TEST_F(Conversion, LsDynaStateDatabasesConvertWithEveryStateAndTheirResults)
{
    struct Value
    {
        const char* result;     // "name (type)"
        bool atNodes;
        int entity;             // node or element index, from 0
        int component;
        std::int64_t word;      // the value's word in the state
    };
    struct Case
    {
        const char* name;
        int bytes;
        std::size_t states;
        const char* parts;
        std::vector<Value> values;
        bool deletion = false; // the states hold element deletion flags
    };
    // The solid_int database: its states hold mass scaling words between the coordinates and
    // the velocities; then 16 solids of 64 words and 16 shells of five points of 8 words,
    // delivered in the order 2, 3, 1, 4, 5.
    const std::int64_t solidInt = 1 + 34 + 106 * 3 * 3 + 106;
    const std::vector<Case> cases = {
        {"d3plot_beamip", 4, 2, "SECTION_BEAM",
         {{"Displacement (Displacement)", true, 1, 0, 1 + 13 + 3},
          {"Displacement (Displacement)", true, 1, 2, 1 + 13 + 5},
          {"Stress[Sec: Int. Pnt. 2] (Tensor)", false, 0, 0, 1 + 13 + 6 + 6 + 5 + 2},
          {"Stress[Sec: Int. Pnt. 3] (Tensor)", false, 0, 3, 1 + 13 + 6 + 6 + 10}},
         true},
        {"d3plot_node_temperature", 4, 23, "Profil_Shells",
         {{"Temperature (Scalar)", true, 0, 0, 2},
          {"Temperature (Scalar)", true, 2184, 0, 2 + 2184},
          {"Velocity (Vector)", true, 100, 1, 2 + 2185 + 300 + 1}}},
        {"d3plot_solid_int", 4, 22, "solid_mat_1|solid_mat_2|shell_mat_1|shell_mat_2",
         {{"Displacement (Displacement)", true, 5, 1, 1 + 34 + 15 + 1},
          {"Acceleration (Vector)", true, 5, 2, 1 + 34 + 318 + 106 + 318 + 15 + 2},
          {"Stress[Sec: Section 1] (Tensor)", false, 3, 4, solidInt + 3 * 64 + 4},
          {"Stress[Sec: Int. Pnt. 1] (Tensor)", false, 16 + 2, 0, solidInt + 16 * 64 + 2 * 52 + 8},
          {"Stress[Sec: Int. Pnt. 3] (Tensor)", false, 16 + 2, 5, solidInt + 16 * 64 + 2 * 52 + 0 + 5}},
         true},
        {"projectile_double", 8, 2, "Projectile|Plate",
         {{"Displacement (Displacement)", true, 7000, 0, 1 + 20 + 21000},
          {"Acceleration (Vector)", true, 7000, 2, 1 + 20 + 2 * 23004 + 21002},
          {"Stress (Tensor)", false, 5000, 3, 1 + 20 + 3 * 23004 + 5000 * 7 + 3},
          {"Equivalent, Plastic Strain (Scalar)", false, 5663, 0, 1 + 20 + 3 * 23004 + 5663 * 7 + 6}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/" + c.name;
        d3words::Sample s;
        if (access((dir + "/d3plot").c_str(), R_OK) != 0 || !d3words::Load(dir, c.bytes, s))
            GTEST_SKIP() << "test data absent: " << dir;
        const d3words::Layout layout = d3words::Walk(s);
        ASSERT_EQ(layout.states.size(), c.states);

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {dir + "/d3plot", "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const std::string summary = text.substr(0, text.find('\n'));
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), c.parts) << summary;
        const QelmDump dump = parseDump(text);

        // The nodes the elements use, at their coordinates of the geometry.
        std::map<int, int> nodeIndex;
        for (int k = 0; k < s.c[17]; ++k)
            nodeIndex[static_cast<int>(s.nodeId(k))] = k;
        ASSERT_FALSE(dump.mesh.nodes.empty());
        for (const auto& [id, xyz] : dump.mesh.nodes) {
            ASSERT_EQ(nodeIndex.count(id), 1u) << "node " << id;
            for (int d = 0; d < 3; ++d)
                EXPECT_TRUE(near(xyz[d], s.r(0, s.coordinates() + 3 * nodeIndex[id] + d), 1e-6)) << "node " << id;
        }
        const int elements = s.c[24] + s.c[41] + s.c[29] + s.c[32];
        EXPECT_EQ(dump.types.size(), static_cast<std::size_t>(elements));

        // Every state, at its time.
        ASSERT_EQ(dump.states.size(), c.states) << text.substr(0, 2000);
        for (std::size_t n = 0; n < c.states; ++n) {
            const d3words::StateAt at = layout.states[n];
            const int state = dump.states[n];
            EXPECT_TRUE(near(dump.stateValues.at(state), s.r(at.member, at.word), 1e-6)) << "state " << n + 1;
            for (const Value& v : c.values) {
                SCOPED_TRACE(std::string(v.result) + " of state " + std::to_string(n + 1));
                ASSERT_EQ(dump.values.count(v.result), 1u);
                const int id = v.atNodes ? static_cast<int>(s.nodeId(v.entity)) : s.elementId(v.entity);
                const auto& values = dump.values.at(v.result).at(state);
                ASSERT_EQ(values.count(id), 1u) << "entity " << id;
                EXPECT_TRUE(near(values.at(id).at(v.component), s.r(at.member, at.word + v.word), 1e-6))
                    << values.at(id).at(v.component) << " " << s.r(at.member, at.word + v.word);
            }
            // Every element's deletion flag (a word of 0 marks a deleted element) as the scalar
            // result and as the element's visibility.
            ASSERT_EQ(c.deletion, layout.deletionWords >= 0);
            if (!c.deletion)
                continue;
            ASSERT_EQ(dump.values.count("Deleted Entities (Scalar)"), 1u);
            ASSERT_EQ(dump.values.count("Deleted Entities (Visibility)"), 1u);
            const auto& deleted = dump.values.at("Deleted Entities (Scalar)").at(state);
            const auto& visible = dump.values.at("Deleted Entities (Visibility)").at(state);
            ASSERT_EQ(deleted.size(), static_cast<std::size_t>(elements)) << "state " << n + 1;
            ASSERT_EQ(visible.size(), static_cast<std::size_t>(elements)) << "state " << n + 1;
            for (int k = 0; k < elements; ++k) {
                const int id = s.elementId(k);
                const double flag = s.r(at.member, at.word + layout.deletionWords + s.deletionPosition(k));
                ASSERT_EQ(deleted.count(id), 1u) << "element " << id;
                ASSERT_EQ(visible.count(id), 1u) << "element " << id;
                EXPECT_EQ(deleted.at(id), std::vector<double>({flag == 0.0 ? 1.0 : 0.0})) << "element " << id;
                EXPECT_EQ(visible.at(id), std::vector<double>({flag == 0.0 ? 0.0 : 1.0})) << "element " << id;
            }
        }
    }
}

// The two OpenFOAM sample cases, converted with their meshes, boundary patches and fields, and
// checked against the numbers their files hold, read here: the owner's note and the boundary
// file for the counts, the fields' internal lists (ascii lines, or binary doubles after the
// count and "(") for the values.
TEST_F(Conversion, OpenFoamCasesConvertWithTheirMeshesPatchesAndFields)
{
    struct Case
    {
        const char* name;
        int points, cells;
        std::vector<std::pair<std::string, int>> patches; // name, faces
        std::vector<std::string> times;
    };
    const std::vector<Case> cases = {
        {"cavity", 882, 400, {{"movingWall", 20}, {"fixedWalls", 60}, {"frontAndBack", 800}},
         {"0", "0.5", "1", "1.5", "2", "2.5"}},
        {"64BitFloats", 12, 2, {{"emptyFaces", 10}}, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/openfoam/" + c.name;
        if (access((dir + "/case.foam").c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << dir;
        // The counts as the files state them.
        const std::string owner = foamtest::ReadBytes(dir + "/constant/polyMesh/owner");
        ASSERT_NE(owner.find("nPoints: " + std::to_string(c.points) + " nCells: " + std::to_string(c.cells)),
                  std::string::npos);
        const std::string boundary = foamtest::ReadBytes(dir + "/constant/polyMesh/boundary");
        int faces = 0;
        std::string parts = "default_region";
        for (const auto& patch : c.patches) {
            const std::size_t at = boundary.find(patch.first);
            ASSERT_NE(at, std::string::npos);
            const std::size_t n = boundary.find("nFaces", at);
            ASSERT_EQ(std::atoi(boundary.c_str() + boundary.find_first_of("0123456789", n)), patch.second);
            faces += patch.second;
            parts += "|" + patch.first;
        }

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {dir + "/case.foam", "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const std::string summary = text.substr(0, text.find('\n'));
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), parts) << summary;
        const QelmDump dump = parseDump(text);
        EXPECT_EQ(dump.mesh.nodes.size(), static_cast<std::size_t>(c.points));
        int hexahedra = 0, quads = 0;
        for (const auto& [id, type] : dump.types) {
            hexahedra += type == "Hexahedron";
            quads += type == "Quad";
        }
        EXPECT_EQ(hexahedra, c.cells);
        EXPECT_EQ(quads, faces);
        ASSERT_EQ(dump.states.size(), c.times.size()) << text.substr(0, 2000);

        // Pressure and velocity of the cells at every time, as the files list them (a uniform
        // field: its one value); the node results beside them.
        for (std::size_t t = 0; t < c.times.size(); ++t) {
            SCOPED_TRACE(c.times[t]);
            const int state = dump.states[t];
            EXPECT_TRUE(near(dump.stateValues.at(state), std::atof(c.times[t].c_str()), 1e-6));
            for (const auto& field : {std::make_pair("p", "Pressure (Scalar)"), std::make_pair("U", "Velocity (Vector)")}) {
                const int n = field.first[0] == 'U' ? 3 : 1;
                const std::string fieldText = foamtest::ReadBytes(dir + "/" + c.times[t] + "/" + field.first);
                std::vector<double> file = foamtest::InternalField(fieldText, n);
                if (file.empty() && fieldText.find("internalField   uniform") != std::string::npos)
                    file.assign(static_cast<std::size_t>(c.cells) * n, 0.0); // the cavity's uniform zeros
                ASSERT_EQ(file.size(), static_cast<std::size_t>(c.cells) * n);
                ASSERT_EQ(dump.values.count(field.second), 1u);
                const auto& values = dump.values.at(field.second).at(state);
                for (int cell : {0, c.cells / 2, c.cells - 1}) {
                    ASSERT_EQ(values.count(cell + 1), 1u) << "cell " << cell;
                    for (int k = 0; k < n; ++k)
                        EXPECT_TRUE(near(values.at(cell + 1).at(static_cast<std::size_t>(k)),
                                         file[static_cast<std::size_t>(cell * n + k)], 1e-6))
                            << "cell " << cell << " " << values.at(cell + 1).at(static_cast<std::size_t>(k));
                }
                const std::string node = std::string(field.second).insert(std::string(field.second).find(" ("), " [node]");
                ASSERT_EQ(dump.values.count(node), 1u) << node;
                EXPECT_EQ(dump.values.at(node).at(state).size(), static_cast<std::size_t>(c.points));
            }
        }
        // The cavity's moving lid: its faces carry (1 0 0), and so do the nodes of a face in its
        // middle (its ends touch the fixed walls, whose faces carry 0).
        if (std::string(c.name) == "cavity") {
            const auto& lid = dump.values.at("Velocity (Vector)").at(dump.states.back());
            EXPECT_EQ(lid.at(c.cells + 1), (std::vector<double>{1, 0, 0}));
            const auto& nodes = dump.values.at("Velocity [node] (Vector)").at(dump.states.back());
            for (int id : dump.mesh.elements.at(c.cells + 10))
                EXPECT_EQ(std::vector<double>(nodes.at(id).begin(), nodes.at(id).begin() + 3),
                          (std::vector<double>{1, 0, 0}))
                    << "node " << id;
        }
    }
}

// An EnSight data or geometry file read here on its own terms: an ASCII file as lines (values
// in 12-character fields, integers one a line), a C binary file as 80-byte texts and 4-byte
// words in the order that makes the first part number small. A place in the file is a line
// index or a byte offset.
class EnSightWords
{
public:
    // A geometry file tells its encoding by its first text; a variable file is binary when its
    // case's geometry is.
    explicit EnSightWords(const std::string& path, int binary = -1) : m_bytes(readBytes(path))
    {
        m_binary = binary < 0 ? m_bytes.compare(0, 8, "C Binary") == 0 : binary != 0;
        if (!m_binary) {
            std::istringstream in(m_bytes);
            for (std::string line; std::getline(in, line);)
                m_lines.push_back(line);
            return;
        }
        const std::size_t part = text(0, "part");
        std::uint32_t w = 0;
        if (part + 4 <= m_bytes.size())
            std::memcpy(&w, m_bytes.data() + part, 4);
        m_swap = w > 100000;
    }
    bool empty() const { return m_bytes.empty(); }
    bool binary() const { return m_binary; }
    // The place after the text that starts with the keyword (the rest of an 80-byte text
    // blank), from `from` on; npos when there is none.
    std::size_t text(std::size_t from, const std::string& keyword) const
    {
        if (!m_binary) {
            for (std::size_t l = from; l < m_lines.size(); ++l)
                if (m_lines[l].compare(0, keyword.size(), keyword) == 0)
                    return l + 1;
            return std::string::npos;
        }
        for (std::size_t at = m_bytes.find(keyword, from); at != std::string::npos && at + 80 <= m_bytes.size();
             at = m_bytes.find(keyword, at + 1)) {
            const std::string rest = m_bytes.substr(at + keyword.size(), 80 - keyword.size());
            if (rest.find_first_not_of(std::string(" \0", 2)) == std::string::npos)
                return at + 80;
        }
        return std::string::npos;
    }
    // After the line "part" and its number (Gold), or "part <number>" (EnSight 6).
    std::size_t part(std::size_t from, int number) const
    {
        for (std::size_t at = text(from, "part"); at != std::string::npos; at = text(at, "part")) {
            if (!m_binary && m_lines[at - 1].size() > 4)
                if (std::atoi(m_lines[at - 1].c_str() + 4) == number)
                    return at;
            if (ints(at, 1)[0] == number)
                return m_binary ? at + 4 : at + 1;
        }
        return std::string::npos;
    }
    std::vector<int> ints(std::size_t at, int n) const
    {
        std::vector<int> v;
        for (int k = 0; k < n; ++k)
            v.push_back(m_binary ? static_cast<int>(word(at + 4 * k)) : std::atoi(m_lines.at(at + k).c_str()));
        return v;
    }
    std::vector<double> floats(std::size_t at, std::size_t n) const
    {
        std::vector<double> v;
        if (m_binary) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t w = word(at + 4 * k);
                float f;
                std::memcpy(&f, &w, 4);
                v.push_back(f);
            }
            return v;
        }
        for (std::size_t l = at; v.size() < n && l < m_lines.size(); ++l)
            for (std::size_t c = 0; c + 12 <= m_lines[l].size() + 11 && v.size() < n; c += 12)
                v.push_back(std::strtod(m_lines[l].substr(c, 12).c_str(), nullptr));
        return v;
    }

private:
    std::uint32_t word(std::size_t at) const
    {
        std::uint32_t w = 0;
        if (at + 4 <= m_bytes.size())
            std::memcpy(&w, m_bytes.data() + at, 4);
        return m_swap ? (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24) : w;
    }

    std::string m_bytes;
    std::vector<std::string> m_lines;
    bool m_binary = false;
    bool m_swap = false;
};

// The values of a Qelm dump in the order it prints them: "name (type)" -> state -> (entity,
// values) of each block, entity ids as printed ("#n" for the n-th value of a block whose
// elements the dump does not list).
using DumpRows = std::map<std::string, std::map<int, std::vector<std::pair<std::string, std::vector<double>>>>>;

DumpRows dumpRows(const std::string& text)
{
    DumpRows rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream tabs(line);
        for (std::string field; std::getline(tabs, field, '\t');)
            f.push_back(field);
        if (f.size() != 6 || f[0] != "value")
            continue;
        std::vector<double> values;
        std::istringstream numbers(f[5]);
        for (double v; numbers >> v;)
            values.push_back(v);
        rows[f[1] + " (" + f[2] + ")"][std::atoi(f[3].c_str())].emplace_back(f[4], values);
    }
    return rows;
}

// One value of a result in the dump: the entity's values (in the `block`-th block, from 0, of a
// result whose values are numbered).
std::vector<double> dumpValue(const DumpRows& rows, const std::string& result, int state, const std::string& entity,
                              int block = 0)
{
    const auto r = rows.find(result);
    if (r == rows.end() || r->second.count(state) == 0)
        return {};
    // A numbered block begins at its "#0".
    int current = 0;
    bool started = false;
    for (const auto& row : r->second.at(state)) {
        if (row.first == "#0") {
            current += started ? 1 : 0;
            started = true;
        }
        if (current == block && row.first == entity)
            return row.second;
    }
    return {};
}

// The Nastran XDB database converts with its results: the grids that bar1.dat clamps (PS
// 123456 on grids 1 to 3) do not move, each bar's axial stress is its axial force over the
// PBAR area of the deck, and the mean of the stresses at the PBAR's four symmetric stress
// points is the axial stress, all taken from the converted file.
TEST_F(Conversion, NastranXdbDatabaseConvertsWithItsResults)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (access((dir + "bar1.xdb").c_str(), R_OK) != 0 || access((dir + "bar1.dat").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << dir;
    // The area: the PBAR card's fourth field (fixed fields of 8 columns).
    double area = 0.0;
    {
        std::ifstream deck(dir + "bar1.dat");
        for (std::string line; std::getline(deck, line);)
            if (line.compare(0, 4, "PBAR") == 0 && line.size() >= 32)
                area = std::strtod(line.substr(24, 8).c_str(), nullptr);
    }
    ASSERT_GT(area, 0.0);
    const std::string output = path("bar1.xdb.qelm");
    const RunResult r = runQuendor(m_dir, {dir + "bar1.xdb", "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string text = checkQelm(output, {}, true);
    const DumpRows rows = dumpRows(text);
    ASSERT_EQ(rows.count("Displacement (Vector)"), 1u) << text;
    const int state = rows.at("Displacement (Vector)").begin()->first;
    for (const char* grid : {"1", "2", "3"}) {
        const std::vector<double> u = dumpValue(rows, "Displacement (Vector)", state, grid);
        ASSERT_EQ(u.size(), 3u) << grid;
        for (double v : u)
            EXPECT_EQ(v, 0.0) << grid;
    }
    const std::vector<double> loaded = dumpValue(rows, "Displacement (Vector)", state, "4");
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_NE(loaded[1], 0.0);
    // The axial force is the first component of each bar's element-node forces (end A of bar
    // e is its value #2(e - 1)); the axial stress is one value per bar.
    for (int bar = 1; bar <= 3; ++bar) {
        const std::vector<double> force =
            dumpValue(rows, "1 Stress and Moment Resultant (Scalar)", state, "#" + std::to_string(2 * (bar - 1)));
        const std::vector<double> stress = dumpValue(rows, "AXIAL Stress (Scalar)", state, std::to_string(bar));
        ASSERT_EQ(force.size(), 1u) << bar;
        ASSERT_EQ(stress.size(), 1u) << bar;
        EXPECT_NE(force[0], 0.0) << bar;
        EXPECT_NEAR(stress[0], force[0] / area, 1e-3 * std::fabs(stress[0])) << bar;
        // The stresses at the four stress points of the PBAR, (2, 1), (-2, 1), (2, -1) and
        // (-2, -1), each the axial stress plus a bending stress: the bending stresses cancel in
        // their mean, which is the axial stress, at both ends of the bar.
        for (int end = 0; end < 2; ++end) {
            double sum = 0.0;
            for (int point = 1; point <= 4; ++point) {
                const std::vector<double> s = dumpValue(rows, "Stress[Sec: Section " + std::to_string(point) + "] (Tensor)",
                                                        state, "#" + std::to_string(2 * (bar - 1) + end));
                ASSERT_EQ(s.size(), 6u) << bar << " " << point;
                sum += s[0];
            }
            EXPECT_NEAR(sum / 4.0, stress[0], 1e-3 * std::fabs(stress[0])) << bar << " end " << end;
        }
    }
}

// The name of a step's file: the run of '*' in the pattern replaced by the number, zero-padded
// to its length.
std::string ensightStepName(const std::string& pattern, int number)
{
    const std::size_t at = pattern.find('*');
    if (at == std::string::npos)
        return pattern;
    const std::size_t run = pattern.find_first_not_of('*', at) == std::string::npos
                                ? pattern.size() - at
                                : pattern.find_first_not_of('*', at) - at;
    std::string digits = std::to_string(number);
    if (digits.size() < run)
        digits.insert(0, run - digits.size(), '0');
    return pattern.substr(0, at) + digits + pattern.substr(at + run);
}

// The element sections of a part of a geometry file in file order: keyword -> (number of its
// first element within the part, count).
std::map<std::string, std::pair<int, int>> ensightSections(const EnSightWords& geo, std::size_t part)
{
    std::vector<std::pair<std::size_t, std::string>> found;
    const std::size_t next = geo.text(part, "part");
    for (const char* k : {"point", "bar2", "bar3", "tria3", "tria6", "quad4", "quad8", "tetra4", "tetra10", "pyramid5",
                          "pyramid13", "hexa8", "hexa20", "penta6", "penta15", "nsided", "nfaced"}) {
        const std::size_t at = geo.text(part, k);
        if (at != std::string::npos && (next == std::string::npos || at < next))
            found.emplace_back(at, k);
    }
    std::sort(found.begin(), found.end());
    std::map<std::string, std::pair<int, int>> sections;
    int first = 1;
    for (const auto& [at, keyword] : found) {
        const int count = geo.ints(at, 1)[0];
        sections[keyword] = {first, count};
        first += count;
    }
    return sections;
}

// An EnSight case whose part moves as a rigid body: the Euler transform file's two times
// become states, and the moved positions (a translation by (1, 0, 0) at time 1) are written
// as the part's "RIGID Position" vector values.
TEST_F(Conversion, EnSightRigidBodiesMoveTheirParts)
{
    std::string geometry = "description 1\ndescription 2\nnode id assign\nelement id assign\npart\n         1\n"
                           "square\ncoordinates\n         4\n";
    for (float v : {1, 2, 3, 4, 1, 0, 1, 0, 0, 0, 0, 0}) {
        char line[32];
        std::snprintf(line, sizeof line, "%12.5e\n", v);
        geometry += line;
    }
    geometry += "quad4\n         1\n         1         2         3         4\n";
    writeBytes(path("m.geo"), geometry);
    writeBytes(path("r.erb"), "EnSight Rigid Body\nNUMBERS\n1\n\"1\" \"m.eet\" \"body\"\n");
    writeBytes(path("m.eet"), "Ens_Euler\nNumTimes:\n2\nNumTrans:\n1\nTitles:\nbody\nTime Step: 1\n0.0\n"
                              "0 0 0 1 0 0 0\nTime Step: 2\n1.0\n1 0 0 1 0 0 0\n");
    writeBytes(path("r.case"), "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel: m.geo\nrigid_body: r.erb\n");
    const std::string output = path("r.qelm");
    const RunResult r = runQuendor(m_dir, {path("r.case"), "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string listing =
        outputOf("python3 '" + std::string(QUENDOR_SOURCE_DIR) + "/tests/cli/qelm_meta.py' '" + output + "' 2>&1");
    EXPECT_NE(listing.find("result\tVector\t0\t-1\tRIGID Position\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("values\t1\t1\t3\t1,1,0,2,0,0,3,1,0,4,0,0\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("values\t2\t1\t3\t2,1,0,3,0,0,4,1,0,5,0,0\t"), std::string::npos) << listing;
}

// H3D results given in a system turned 90 degrees about z (x' = y, y' = -x): the displacement
// (1, 2, 3) of node 2 is (-2, 1, 3) in the global system, and the stress XX..ZX = 1 .. 6
// (XX' 1, YY' 2, ZZ' 3, XY' 4, YZ' 5, ZX' 6) is XX = YY' = 2, YY = XX' = 1, ZZ = 3,
// XY = -XY' = -4, YZ = ZX' = 6, XZ = -YZ' = -5 (written XX, YY, ZZ, XY, YZ, XZ). Node 3's
// value is global already.
TEST_F(Conversion, H3DResultsInLocalSystemsAreWrittenInTheGlobalSystem)
{
    writeBytes(path("r.h3d"), "QUENDOR-H3D-FIXTURE 1\nfile-info creator=\"OptiStruct 14.0 b1\"\nmodel \"Plate\" id=1\n"
                              "component \"Skin\" id=3\nsystem id=5 type=0\n0 0 0  0 1 0  -1 0 0  0 0 1\n"
                              "position-pool \"Grid\" id=1\npositions pool=1 count=4 ids=yes\n"
                              "1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\nelement-pool \"Shells\" id=2\n"
                              "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n7 1 2 3 4\n"
                              "result-info \"Systems\" kind=0 count=2\n2 1 1\n2 2 1\n"
                              "datatype \"Displacement\" id=1 type=2\n"
                              "datatype \"Stress\" id=2 type=3 location=elemental\n"
                              "subcase \"S\" id=1 datatypes=2\n1 2\nsimulation \"Time = 1\" index=0 subcase=1 value=1\n"
                              "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
                              "data count=2 ids=yes columns=3 systems=yes\n2 1 5 1 2 3\n3 0 0 0 1 0\n"
                              "dataset-info simulation=0 subcase=1 datatype=2 pool=2\n"
                              "data count=1 ids=yes columns=6 systems=yes\n7 1 5 1 2 3 4 5 6\n");
    const RunResult r = runQuendor(m_dir, {path("r.h3d"), "-out", path("r.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string dump = checkQelm(path("r.qelm"), {}, true);
    for (const char* line : {"value\tDisplacement\tVector\t1000\t2\t-2 1 3\n", "value\tDisplacement\tVector\t1000\t3\t0 1 0\n",
                             "value\tStress\tTensor\t1000\t7\t2 1 3 -4 6 -5\n"})
        EXPECT_NE((dump + "\n").find(line), std::string::npos) << line << dump;

    // Magnitudes and phases cannot be turned component by component: a complex subcase's
    // stay in their system, and the console says so.
    writeBytes(path("c.h3d"), "QUENDOR-H3D-FIXTURE 1\nmodel \"Plate\" id=1\ncomponent \"Skin\" id=3\n"
                              "system id=5 type=0\n0 0 0  0 1 0  -1 0 0  0 0 1\nposition-pool \"Grid\" id=1\n"
                              "positions pool=1 count=4 ids=yes\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                              "element-pool \"Shells\" id=2\n"
                              "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n7 1 2 3 4\n"
                              "result-info \"Systems\" kind=0 count=1\n2 1 1\ndatatype \"Displacement\" id=1 type=2\n"
                              "subcase \"S\" id=1 datatypes=1 type=2\n1\nsimulation \"F = 5\" index=0 subcase=1 value=5\n"
                              "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
                              "data count=1 ids=yes columns=3 systems=yes complex=yes\n2 1 5 1 2 3 0.5 0.25 0\n");
    const RunResult c = runQuendor(m_dir, {path("c.h3d"), "-out", path("c.qelm")});
    ASSERT_EQ(c.exitCode, 0) << c.out << c.err;
    EXPECT_NE((c.out + c.err).find("Magnitudes and phases given in local systems are written in those systems"),
              std::string::npos)
        << c.out << c.err;
    const std::string complexDump = checkQelm(path("c.qelm"), {}, true) + "\n";
    EXPECT_NE(complexDump.find("value\tDisplacement(Magnitude)\tVector\t1000\t2\t1 2 3\n"), std::string::npos)
        << complexDump;
}

// Partial variables: the elements and nodes outside a variable's list have no value, and
// are written undefined (not 0). Two squares on nodes 1 2 5 4 and 2 3 6 5; the element
// variable lists element 2 only (7.5), the node variable nodes 2 and 5 (1.5 and 2.5).
TEST_F(Conversion, EnSightPartialVariablesLeaveTheOthersUndefined)
{
    std::string geometry = "description 1\ndescription 2\nnode id assign\nelement id assign\npart\n         1\n"
                           "squares\ncoordinates\n         6\n";
    for (float v : {0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}) {
        char line[32];
        std::snprintf(line, sizeof line, "%12.5e\n", v);
        geometry += line;
    }
    geometry += "quad4\n         2\n         1         2         5         4\n         2         3         6         5\n";
    writeBytes(path("m.geo"), geometry);
    writeBytes(path("m.pres"), "pressure\npart\n         1\nquad4 partial\n         1\n         2\n 7.50000e+00\n");
    writeBytes(path("m.temp"), "temperature\npart\n         1\ncoordinates partial\n         2\n         2\n"
                               "         5\n 1.50000e+00\n 2.50000e+00\n");
    writeBytes(path("m.case"), "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel: m.geo\nVARIABLE\n"
                               "scalar per element: pressure m.pres\nscalar per node: temperature m.temp\n");
    const RunResult r = runQuendor(m_dir, {path("m.case"), "-out", path("m.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string dump = checkQelm(path("m.qelm"), {}, true);
    std::vector<std::string> values;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("value\t", 0) == 0)
            values.push_back(line);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{
                          "value\tPressure\tScalar\t1000\t1\tundef",
                          "value\tPressure\tScalar\t1000\t2\t7.5",
                          "value\tTemperature\tScalar\t1000\t1\tundef",
                          "value\tTemperature\tScalar\t1000\t2\t1.5",
                          "value\tTemperature\tScalar\t1000\t3\tundef",
                          "value\tTemperature\tScalar\t1000\t4\tundef",
                          "value\tTemperature\tScalar\t1000\t5\t2.5",
                          "value\tTemperature\tScalar\t1000\t6\tundef",
                      }))
        << dump;
}

// The six EnSight cases of the test data, converted with their parts, states and variables;
// the values are checked against the numbers their data files hold, read here: the first and
// last entity of each section a variable covers, every component. Symmetric tensors come out
// as six scalars in the order 11 22 33 12 23 13; an asymmetric tensor, added to a copy of one
// case, as nine.
TEST_F(Conversion, EnSightCasesConvertWithTheirPartsStatesAndVariables)
{
    const std::vector<int> symmetric = {0, 1, 2, 3, 5, 4}; // the stored component of each file one
    struct Variable
    {
        std::string file;   // '*' for the step's number
        std::string result; // "name (type)"; "%d name (Scalar)" for one scalar a component
        int g;              // components
        bool node;
        std::vector<std::string> keywords; // element sections checked (of `part`)
        int part;
        std::vector<int> stored;            // the stored component of each file component
    };
    struct Case
    {
        std::string dir, caseFile, geometry; // '*' for the step's number
        std::string parts;
        std::vector<int> numbers;  // file numbers of the steps
        std::vector<double> times; // the states' reference values
        bool series;               // all steps in one file, each between "BEGIN TIME STEP" and "END TIME STEP"
        std::map<std::string, int> types; // elements of each type of a step's mesh
        int elements;              // in the file, over all meshes
        std::vector<Variable> variables;
    };
    const auto blow = [](const std::string& prefix, const std::string& step) {
        return std::vector<Variable>{
            {prefix + "_pd_displacement" + step, "Displacement [N] (Vector)", 3, true, {}, 1, {}},
            {prefix + "_pd_thickness" + step, "thickness [N] (Scalar)", 1, true, {}, 1, {}},
            {prefix + "_cd_displacement" + step, "Displacement [E] (Vector)", 3, false, {"quad4", "tria3"}, 1, {}},
            {prefix + "_cd_thickness" + step, "thickness [E] (Scalar)", 1, false, {"quad4", "tria3"}, 1, {}},
        };
    };
    const auto everyType = [&](const std::string& prefix) {
        const std::vector<std::string> some = {"point", "bar2", "tria6", "quad8", "pyramid13", "penta15"};
        return std::vector<Variable>{
            {prefix + ".Nsca", "pointScalars (Scalar)", 1, true, {}, 1, {}},
            {prefix + ".Nvec", "pointVectors (Vector)", 3, true, {}, 1, {}},
            {prefix + ".Nten", "%d pointTensors (Scalar)", 6, true, {}, 1, symmetric},
            {prefix + ".NCsca_r", "pointCScalars(Real) (Scalar)", 1, true, {}, 1, {}},
            {prefix + ".NCsca_i", "pointCScalars(Imaginary) (Scalar)", 1, true, {}, 1, {}},
            {prefix + ".NCvec_r", "pointCVectors(Real) (Vector)", 3, true, {}, 1, {}},
            {prefix + ".NCvec_r", "pointCVectors(Imaginary) (Vector)", 3, true, {}, 1, {}},
            {prefix + ".Esca", "cellScalars (Scalar)", 1, false, some, 1, {}},
            {prefix + ".Evec", "cellVectors (Vector)", 3, false, some, 1, {}},
            {prefix + ".Eten", "%d cellTensors (Scalar)", 6, false, some, 1, symmetric},
            {prefix + ".ECsca_r", "cellCScalars(Real) (Scalar)", 1, false, some, 1, {}},
            {prefix + ".ECsca_i", "cellCScalars(Imaginary) (Scalar)", 1, false, some, 1, {}},
            {prefix + ".ECvec_r", "cellCVectors(Real) (Vector)", 3, false, some, 1, {}},
            {prefix + ".ECvec_i", "cellCVectors(Imaginary) (Vector)", 3, false, some, 1, {}},
        };
    };
    const std::map<std::string, int> fifteen = {
        {"Point", 1},       {"Beam", 1},        {"Beam_3", 1},      {"Triangle", 1},       {"Triangle_6", 1},
        {"Quad", 1},        {"Quad_8", 1},      {"Tetrahedron", 1}, {"Tetrahedron_10", 1}, {"Pyramid", 1},
        {"Pyramid_13", 1},  {"Hexahedron", 1},  {"Hexahedron_20", 1}, {"Pentahedron", 1}, {"Pentahedron_15", 1}};
    const std::vector<Case> cases = {
        {"blow1_ascii", "blow1_ascii.case", "blow1_ascii.geo", "Part 1", {1, 2}, {0, 0.1}, true,
         {{"Quad", 129}, {"Triangle", 928}}, 2114, blow("blow1_ascii", "")},
        {"blow2_bin", "blow2_bin.case", "blow2_bin.geo***", "Part 1", {0, 1}, {0, 0.1}, false,
         {{"Quad", 129}, {"Triangle", 928}}, 2114, blow("blow2_bin", "***")},
        {"naca_bin", "naca.bin.case", "naca.gold.bin.geo",
         "block 1, Mins/Maxs=(I:1/73,J:1/65,K:1/1)|block 2, Mins/Maxs=(I:1/241,J:1/65,K:1/1)|"
         "block 3, Mins/Maxs=(I:1/73,J:1/65,K:1/1)",
         {1, 3}, {1, 3}, false, {{"Quad", 24576}}, 24576,
         {{"naca.gold.bin.DENS_*", "Density (Scalar)", 1, true, {}, 0, {}}}},
        {"test_bin", "TEST_bin.case", "test_bin.geo", "Volume|Surface", {1}, {0.3}, false,
         {{"Hexahedron", 122}, {"Quad", 133}}, 291,
         {{"test_bin.pressure.****", "Pressure (Scalar)", 1, false, {"hexa8", "nfaced"}, 1, {}},
          {"test_bin.velocity.****", "Velocity (Vector)", 3, false, {"hexa8", "nfaced"}, 1, {}},
          {"test_bin.extr_pressure.****", "Face_Pressure (Scalar)", 1, false, {"quad4", "nsided"}, 2, {}},
          {"test_bin.extr_velocity.****", "Face_Velocity (Vector)", 3, false, {"quad4", "nsided"}, 2, {}}}},
        {"elements", "elements.case", "elements.geo", "all elements but n-sided|nsided element", {0}, {2}, false,
         fifteen, 16, everyType("elements")},
        {"elements6", "elements6.case", "elements6.geo", "all EnSight6 elements", {0}, {2}, false, fifteen, 15,
         everyType("elements6")},
        // Copies of the two with an asymmetric tensor (whose state, of values with a frequency
        // and values without, has no reference value).
        {"asym/elements", "elements.case", "elements.geo", "all elements but n-sided|nsided element", {0},
         {std::nan("")}, false, fifteen, 16,
         {{"elements.Easym", "%d cellAsym (Scalar)", 9, false, {"point", "bar2", "tria6", "penta15"}, 1, {}}}},
        {"asym/elements6", "elements6.case", "elements6.geo", "all EnSight6 elements", {0}, {std::nan("")}, false,
         fifteen, 15,
         {{"elements6.Easym", "%d cellAsym (Scalar)", 9, false, {"point", "bar2", "tria6", "penta15"}, 1, {}}}},
    };
    const std::string root = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/";
    if (access((root + "elements/elements.case").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << root;
    // The "elements" cases again, in a folder of their own, with an asymmetric tensor per element:
    // component c of the element of section value v is 10 v + c + 1.
    ASSERT_EQ(mkdir(path("asym").c_str(), 0755), 0);
    for (const std::string name : {"elements", "elements6"}) {
        const std::string copy = path("asym/" + name);
        ASSERT_EQ(std::system(("cp -r '" + root + name + "' '" + copy + "' && chmod -R u+w '" + copy + "'").c_str()),
                  0);
        std::istringstream scalars(readBytes(copy + "/" + name + ".Esca"));
        std::string asym = "asymmetric tensors\n", line, previous;
        std::getline(scalars, line); // the description
        while (std::getline(scalars, line)) {
            // Texts, and the part number that follows a Gold "part" line, stay as they are.
            const bool value = !line.empty() && line.find_first_not_of(" -.0123456789e+") == std::string::npos &&
                               previous != "part";
            previous = line;
            if (!value) {
                asym += line + "\n";
                continue;
            }
            for (int k = 1; k <= 9; ++k) {
                char field[32];
                std::snprintf(field, sizeof field, "%12.5e\n", 10 * std::strtod(line.c_str(), nullptr) + k);
                asym += field;
            }
        }
        writeBytes(copy + "/" + name + ".Easym", asym);
        writeBytes(copy + "/" + name + ".case", readBytes(copy + "/" + name + ".case") + "\ntensor asym per element: cellAsym " +
                                                   name + ".Easym\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const bool copied = c.dir.compare(0, 5, "asym/") == 0;
        const std::string dir = copied ? path(c.dir) + "/" : root + c.dir + "/";
        const std::string output = path(c.dir + ".qelm");
        const RunResult r = runQuendor(m_dir, {dir + c.caseFile, "-out", output, "-unique_result_names"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string text = checkQelm(output, {}, true);
        const std::string summary = text.substr(0, text.find('\n'));
        ASSERT_EQ(summary.compare(0, 6, "nodes "), 0) << summary;
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), c.parts) << summary;
        EXPECT_NE(summary.find(" elements " + std::to_string(c.elements) + " "), std::string::npos) << summary;
        const QelmDump dump = parseDump(text);
        std::map<std::string, int> types;
        for (const auto& [id, type] : dump.types)
            ++types[type];
        EXPECT_EQ(types, c.types);
        ASSERT_EQ(dump.states.size(), c.times.size()) << text.substr(0, 2000);
        const DumpRows rows = dumpRows(text);

        for (std::size_t s = 0; s < c.times.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            const int state = dump.states[s];
            if (!std::isnan(c.times[s])) {
                EXPECT_TRUE(near(dump.stateValues.at(state), c.times[s], 1e-6)) << dump.stateValues.at(state);
            }
            const EnSightWords geo(dir + ensightStepName(c.geometry, c.numbers[s]));
            ASSERT_FALSE(geo.empty());
            std::size_t geoAt = c.series ? geo.text(0, "BEGIN TIME STEP") : 0;
            if (c.series && s == 1)
                geoAt = geo.text(geoAt, "BEGIN TIME STEP");
            for (const Variable& v : c.variables) {
                SCOPED_TRACE(v.result);
                const EnSightWords data(dir + ensightStepName(v.file, c.numbers[s]), geo.binary() ? 1 : 0);
                ASSERT_FALSE(data.empty()) << v.file;
                std::size_t at = c.series ? data.text(0, "BEGIN TIME STEP") : 0;
                if (c.series && s == 1)
                    at = data.text(at, "BEGIN TIME STEP");
                // The sections checked: where their values stand, their count, the dump's id of
                // their first entity ("#n": the n-th value of the part's block).
                struct Place
                {
                    std::size_t values;
                    int count;
                    std::string first;
                    int block;
                };
                std::vector<Place> places;
                const bool six = c.dir.find("elements6") != std::string::npos;
                if (v.node && six) {
                    // Values of the whole model, six a line after the description.
                    places.push_back({at + 1, geo.ints(geo.text(0, "coordinates"), 1)[0], "1", 0});
                } else if (v.node && c.dir == "naca_bin") {
                    int first = 1;
                    for (int p = 1; p <= 3; ++p) {
                        const std::vector<int> ijk = geo.ints(geo.text(geo.part(0, p), "block"), 3);
                        places.push_back({data.text(data.part(at, p), "block"), ijk[0] * ijk[1] * ijk[2],
                                          std::to_string(first), 0});
                        first += ijk[0] * ijk[1] * ijk[2];
                    }
                } else if (v.node) {
                    places.push_back({data.text(data.part(at, 1), "coordinates"),
                                      geo.ints(geo.text(geo.part(geoAt, 1), "coordinates"), 1)[0], "1", 0});
                } else {
                    const auto sections = ensightSections(geo, geo.part(geoAt, v.part));
                    for (const std::string& k : v.keywords) {
                        ASSERT_EQ(sections.count(k), 1u) << k;
                        const auto [first, count] = sections.at(k);
                        const bool numbered = c.dir == "test_bin";
                        places.push_back({data.text(data.part(at, v.part), k), count,
                                          numbered ? "#" + std::to_string(first - 1) : std::to_string(first),
                                          numbered ? v.part - 1 : 0});
                    }
                }
                for (const Place& p : places) {
                    ASSERT_NE(p.values, std::string::npos);
                    const std::vector<double> file = data.floats(p.values, static_cast<std::size_t>(v.g) * p.count);
                    ASSERT_EQ(file.size(), static_cast<std::size_t>(v.g) * p.count);
                    // Components blocked, except EnSight 6 node values (interleaved per node).
                    const bool interleaved = v.node && six;
                    // The first entity and the last (for nodes the second: the first node of the
                    // "blow" meshes is used by no element, and the converter leaves it out).
                    for (const int e : {v.node ? 1 : 0, p.count - 1}) {
                        const std::string entity = p.first[0] == '#'
                                                       ? "#" + std::to_string(std::atoi(p.first.c_str() + 1) + e)
                                                       : std::to_string(std::atoi(p.first.c_str()) + e);
                        for (int k = 0; k < v.g; ++k) {
                            const double expected = file[static_cast<std::size_t>(interleaved ? e * v.g + k
                                                                                              : k * p.count + e)];
                            const int stored = v.stored.empty() ? k : v.stored[static_cast<std::size_t>(k)];
                            std::string result = v.result;
                            int component = stored;
                            if (result.compare(0, 3, "%d ") == 0) {
                                result = std::to_string(stored + 1) + result.substr(2);
                                component = 0;
                            }
                            const std::vector<double> got = dumpValue(rows, result, state, entity, p.block);
                            ASSERT_GT(got.size(), static_cast<std::size_t>(component)) << result << " of " << entity;
                            EXPECT_TRUE(near(got[static_cast<std::size_t>(component)], expected, 1e-6))
                                << result << " of " << entity << ": " << got[static_cast<std::size_t>(component)]
                                << ", the file " << expected;
                        }
                    }
                }
            }
        }
    }
}

// A generated state database with its force files: the spot-weld forces of each step come out
// on the welds' elements, the contact forces and pressures of each output time on the nodes
// the file names, an output time between two states as a state of its own.
TEST_F(Conversion, LsDynaForceFilesConvertWithTheirResults)
{
    // Three beams (nodes 11 to 14, beams 101 to 103) and two states of coordinates and
    // resultants, at 0.1 and 0.2.
    std::string words;
    const auto i = [&words](std::int32_t v) { words.append(reinterpret_cast<const char*>(&v), 4); };
    const auto r = [&words](float v) { words.append(reinterpret_cast<const char*>(&v), 4); };
    std::int32_t c[65] = {0};
    c[12] = 1;              // FILETYPE
    c[16] = 4;              // NDIM
    c[17] = 4;              // NUMNP
    c[18] = 6;              // ICODE
    c[21] = 1;              // IU
    c[29] = 3;              // NEL2
    c[30] = 1;              // NUMMAT2
    c[31] = 6;              // NV1D
    c[40] = 10 + 4 + 3;     // NARBS
    c[44] = c[45] = c[46] = c[47] = 999;
    words += std::string("force files").append(29, ' ');
    for (int k = 11; k <= 64; ++k)
        k == 15 ? r(960.0f) : i(c[k]);
    for (int k = 0; k < 4; ++k)
        r(float(k)), r(0.0f), r(0.0f);
    for (int k = 1; k <= 3; ++k)
        i(k), i(k + 1), i(k + 1), i(0), i(0), i(1);
    for (std::int32_t v : {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 14, 101, 102, 103})
        i(v);
    for (const float t : {0.1f, 0.2f}) {
        r(t);
        for (int k = 0; k < 4; ++k)
            r(k + t), r(0.0f), r(0.0f);
        for (int k = 0; k < 3 * 6; ++k)
            r(t * (k % 6 + 1));
    }
    r(-999999.0f);
    const std::string dir = path("forces");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    writeBytes(dir + "/d3plot", words);

    // The welds are beams 103 and 101: step k gives axial force 10 k + w, shear force 20 k + w
    // and length 30 k + w to weld w.
    const auto weld = [](int w, int k, int element) {
        std::string line(110, ' ');
        char field[16];
        const double values[4] = {10.0 * k + w, 20.0 * k + w, 0.1 * k, 30.0 * k + w};
        const int columns[4] = {12, 25, 38, 93};
        for (int f = 0; f < 4; ++f)
            line.replace(columns[f], 12, field, std::snprintf(field, sizeof field, "%12.5E", values[f]));
        line.replace(87, 5, field, std::snprintf(field, sizeof field, "%5d", element));
        return line + "\n";
    };
    std::string swforc = " ls-dyna\n\n spotweld forces\n";
    for (int k = 1; k <= 2; ++k)
        swforc += " output\n" + weld(1, k, 103) + weld(2, k, 101) + "\n";
    writeBytes(dir + "/swforc", swforc);
    // Contact output at 0.1, 0.15 and 0.2 on nodes 12 and 11: group g gives node 12 the forces
    // 100 g + 1 .. 3 and the pressure 100 g + 4, node 11 100 g + 5 .. 8.
    std::string ncforc = " n o d a l   c o n t a c t   f o r c e s\n\n";
    const double times[3] = {0.1, 0.15, 0.2};
    for (int g = 1; g <= 3; ++g) {
        char line[200];
        std::snprintf(line, sizeof line, " forces (t=%12.5E) for interface    1\n\n  node  x-force\n  x-coor\n",
                      times[g - 1]);
        ncforc += line;
        for (const int node : {12, 11}) {
            const double b = 100.0 * g + (node == 12 ? 1 : 5);
            std::snprintf(line, sizeof line, "%9d %13.6E %13.6E %13.6E %13.6E\n       0.5 0.5 0.5\n", node, b, b + 1,
                          b + 2, b + 3);
            ncforc += line;
        }
        ncforc += "\n";
    }
    writeBytes(dir + "/ncforc", ncforc);

    const std::string output = path("forces.qelm");
    const RunResult run = runQuendor(m_dir, {dir + "/d3plot", "-out", output});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const QelmDump dump = parseDump(checkQelm(output, {}, true));
    ASSERT_EQ(dump.states.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_TRUE(near(dump.stateValues.at(dump.states[n]), times[n], 1e-6)) << n;
    const struct
    {
        const char* result;
        int element, k;
        double value;
    } welds[] = {{"Axial, Weld Element Force (Scalar)", 103, 1, 11}, {"Axial, Weld Element Force (Scalar)", 101, 2, 22},
                 {"Shear, Weld Element Force (Scalar)", 101, 1, 22}, {"Weld Length (Scalar)", 103, 2, 61}};
    for (const auto& w : welds) {
        SCOPED_TRACE(w.result);
        ASSERT_EQ(dump.values.count(w.result), 1u);
        // Step k is the state of that number: the first and the third state of the file.
        const int state = dump.states[w.k == 1 ? 0 : 2];
        EXPECT_EQ(dump.values.at(w.result).at(state).at(w.element), std::vector<double>({w.value}));
    }
    for (int g = 1; g <= 3; ++g) {
        SCOPED_TRACE(g);
        const int state = dump.states[g - 1];
        ASSERT_EQ(dump.values.count("Contact Force (Vector)"), 1u);
        ASSERT_EQ(dump.values.count("Contact Pressure (Scalar)"), 1u);
        const auto& force = dump.values.at("Contact Force (Vector)").at(state);
        const auto& pressure = dump.values.at("Contact Pressure (Scalar)").at(state);
        EXPECT_EQ(force.at(12), std::vector<double>({100.0 * g + 1, 100.0 * g + 2, 100.0 * g + 3}));
        EXPECT_EQ(force.at(11), std::vector<double>({100.0 * g + 5, 100.0 * g + 6, 100.0 * g + 7}));
        EXPECT_EQ(pressure.at(12), std::vector<double>({100.0 * g + 4}));
        EXPECT_EQ(pressure.at(11), std::vector<double>({100.0 * g + 8}));
    }
}

// A state database in the compressed layout, and one whose geometry runs past its file, fail
// with exit code 1 and the reason on the console; nothing is left under the output's name.
TEST_F(Conversion, LsDynaStateDatabasesThatCannotBeReadFailWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::int32_t numnp;
        std::int32_t mark; // word 52
        const char* reason;
        int word = 0; // a control word (from 0) set to the value
        std::int32_t value = 0;
    } const cases[] = {
        {"compressed", 8, 76893465, "ZPH_LIBAPI_FEMZIP support not compiled"},
        {"short", 1000000, 0, "Geometry exceeds the file"},
        // Extra values per shell integration point, then per solid, at the integer limit.
        {"NEIPS", 8, 0, "ERROR: Control word counts exceed the database\n", 35, 2147483647},
        {"NEIPH", 8, 0, "ERROR: Control word counts exceed the database\n", 34, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> words(64 + 40, 0);
        std::memcpy(words.data(), "a state database                        ", 40);
        const float version = 960.0f;
        std::memcpy(&words[14], &version, 4);
        words[15] = 4;       // NDIM
        words[16] = c.numnp; // NUMNP
        words[17] = 6;       // ICODE
        words[23] = 1;       // one solid
        words[27] = 7;       // its words per state
        words[43] = words[44] = words[45] = words[46] = 999;
        words[51] = c.mark;
        if (c.word > 0)
            words[static_cast<std::size_t>(c.word)] = c.value;
        const std::string dir = path(c.name);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        writeBytes(dir + "/d3plot", std::string(reinterpret_cast<const char*>(words.data()), 4 * words.size()));
        const RunResult r = runQuendor(m_dir, {dir + "/d3plot", "-out", path("x.qelm")});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_EQ(entriesOf(m_dir).count("x.qelm"), 0u);
    }
}

// A d3plot family member that exists but cannot be read (a folder, a FIFO) ends the database
// there, and a last state cut short (as a killed run leaves its last member) ends it before
// that state: the states before convert and a warning line names the member.
TEST_F(Conversion, LsDynaFamiliesEndAtAMemberThatCannotBeReadWithAWarning)
{
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/projectile_double/";
    if (access((sample + "d3plot02").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    const auto copy = [&](const std::string& dir, const std::vector<std::string>& members) {
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (const std::string& m : members)
            writeBytes(dir + "/" + m, readBytes(sample + m));
    };
    copy(path("whole"), {"d3plot", "d3plot01", "d3plot02"});
    RunResult r = runQuendor(m_dir, {path("whole/d3plot"), "-out", path("whole.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    const std::string whole = checkQelm(path("whole.qelm"));
    const std::size_t at = whole.find(" states ");
    ASSERT_NE(at, std::string::npos) << whole;
    const int states = std::atoi(whole.c_str() + at + 8);
    ASSERT_GE(states, 3) << whole;

    const struct
    {
        const char* name;
        int (*make)(const char*);
        const char* why;
    } cases[] = {
        {"folder", [](const char* p) { return mkdir(p, 0755); }, "is a directory"},
        {"fifo", [](const char* p) { return mkfifo(p, 0644); }, "not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string dir = path(c.name);
        copy(dir, {"d3plot", "d3plot02"});
        ASSERT_EQ(c.make((dir + "/d3plot01").c_str()), 0);
        r = runQuendor(m_dir, {dir + "/d3plot", "-out", path("member.qelm")});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("\tWARNING : Family member " + dir + "/d3plot01 cannot be read (" + c.why +
                             "): the database ends before it, after 0 states\n"),
                  std::string::npos)
            << r.out;
        const std::string summary = checkQelm(path("member.qelm"));
        EXPECT_NE(summary.find(" states 1 "), std::string::npos) << summary;
    }

    const std::string cut = path("cut");
    copy(cut, {"d3plot", "d3plot01", "d3plot02"});
    const std::string last = readBytes(sample + "d3plot02");
    writeBytes(cut + "/d3plot02", last.substr(0, last.size() / 2));
    r = runQuendor(m_dir, {cut + "/d3plot", "-out", path("cut.qelm")});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("is cut short by the end of family member " + cut + "/d3plot02: the database ends before it\n"),
              std::string::npos)
        << r.out;
    const std::string summary = checkQelm(path("cut.qelm"));
    EXPECT_NE(summary.find(" states " + std::to_string(states - 1) + " "), std::string::npos) << summary;
}

// LS-DYNA keyword decks of meshes convert with the nodes and elements of their cards, read
// here in the cards' fixed columns (elements of the ten-node layout: a card of id and part,
// then a card of ten nodes); the parts are the cards' part ids.
TEST_F(Conversion, LsDynaKeywordDecksConvert)
{
    struct Case
    {
        const char* name;
        std::size_t nodes, solids, shells;
        const char* parts;
    } const cases[] = {
        {"taylor_bar_mesh.k", 1122, 768, 0, "Part 1"},
        {"bar_impact_mesh.k", 1411, 768, 256, "Part 1|Part 2"},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/" + c.name;
        if (access(input.c_str(), R_OK) != 0)
            continue;
        ++ran;
        // The deck's own cards.
        std::map<int, std::vector<double>> nodes;
        std::vector<std::pair<int, std::vector<int>>> solids, shells;
        {
            std::istringstream lines(readBytes(input));
            std::string line, keyword;
            bool nodeCard = false;
            auto field = [&](int column, int width) {
                return column < static_cast<int>(line.size()) ? std::atoi(line.substr(column, width).c_str()) : 0;
            };
            while (std::getline(lines, line)) {
                if (line.empty() || line[0] == '$')
                    continue;
                if (line[0] == '*') {
                    keyword = line.substr(1, line.find(' ') - 1);
                    continue;
                }
                if (keyword == "NODE") {
                    nodes[field(0, 8)] = {std::strtod(line.substr(8, 16).c_str(), nullptr),
                                          std::strtod(line.substr(24, 16).c_str(), nullptr),
                                          std::strtod(line.substr(40, 16).c_str(), nullptr)};
                } else if (keyword == "ELEMENT_SOLID" && !nodeCard) {
                    solids.push_back({field(0, 8), {}});
                    nodeCard = true;
                } else if (keyword == "ELEMENT_SOLID") {
                    for (int k = 0; k < 8; ++k)
                        solids.back().second.push_back(field(8 * k, 8));
                    nodeCard = false;
                } else if (keyword == "ELEMENT_SHELL") {
                    shells.push_back({field(0, 8), {}});
                    for (int k = 0; k < 4; ++k)
                        shells.back().second.push_back(field(16 + 8 * k, 8));
                }
            }
        }
        ASSERT_EQ(nodes.size(), c.nodes);
        ASSERT_EQ(solids.size(), c.solids);
        ASSERT_EQ(shells.size(), c.shells);

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string dumped = checkQelm(output, {}, true);
        const std::string summary = dumped.substr(0, dumped.find('\n'));
        EXPECT_NE(summary.find("nodes " + std::to_string(c.nodes) + " elements " +
                               std::to_string(c.solids + c.shells) + " "),
                  std::string::npos)
            << summary;
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), c.parts) << summary;
        const QelmDump dump = parseDump(dumped);
        ASSERT_EQ(dump.mesh.nodes.size(), c.nodes);
        for (const auto& [id, xyz] : nodes) {
            ASSERT_EQ(dump.mesh.nodes.count(id), 1u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], xyz[k], 1e-6)) << "node " << id << " " << k;
        }
        // The elements part by part, each in the deck's order (solids and shells share ids).
        std::vector<std::string> written, expected;
        std::istringstream lines(dumped);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 8, "element ") == 0)
                written.push_back(line);
        for (const auto& [id, list] : solids) {
            std::string line = "element " + std::to_string(id) + " Hexahedron";
            for (int n : list)
                line += " " + std::to_string(n);
            expected.push_back(line);
        }
        for (const auto& [id, list] : shells) {
            std::string line = "element " + std::to_string(id) + " Quad";
            for (int n : list)
                line += " " + std::to_string(n);
            expected.push_back(line);
        }
        EXPECT_EQ(written, expected);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// Decks whose keyword line follows lines that the keyword reader passes over (a line of blanks
// and a tab, an empty line with a Windows line end, an encrypted block) are known as keyword
// decks and convert.
TEST_F(Conversion, LsDynaKeywordDecksAfterLinesTheReaderPassesOverConvert)
{
    const std::string deck = "*NODE\n"
                             "       1             0.0             0.0             0.0\n"
                             "       2             2.0             0.0             0.0\n"
                             "       3             2.0             1.0             0.0\n"
                             "       4             0.0             1.0             0.5\n"
                             "*ELEMENT_SHELL\n"
                             "       7       1       1       2       3       4\n"
                             "*PART\nplate\n         1         1         1\n"
                             "*SECTION_SHELL\n         1\n       0.1\n"
                             "*MAT_ELASTIC\n         1   7.8e-09  210000.0       0.3\n*END\n";
    std::string crlf;
    for (char c : "$ title\n\n*KEYWORD\n" + deck)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"blanks", "  \t \n*KEYWORD\n" + deck},
        {"crlf", crlf},
        {"encrypted", "-----BEGIN PGP MESSAGE-----\nVersion: 1\n\nhQEMA5c2\n=Ab3d\n-----END PGP MESSAGE-----\n"
                      "*KEYWORD\n" + deck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(std::string(c.what) + ".k"), c.bytes);
        const std::string output = path(std::string(c.what) + ".qelm");
        const RunResult r = runQuendor(m_dir, {std::string(c.what) + ".k", "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::string dumped = checkQelm(output, {}, true);
        EXPECT_EQ(dumped.substr(0, dumped.find(" values ")), "nodes 4 elements 1 triangles 0") << dumped;
        const QelmDump dump = parseDump(dumped);
        EXPECT_EQ(dump.mesh.nodes, (std::map<int, std::vector<double>>{
                                       {1, {0, 0, 0}}, {2, {2, 0, 0}}, {3, {2, 1, 0}}, {4, {0, 1, 0.5}}}));
        EXPECT_NE(dumped.find("\nelement 7 Quad 1 2 3 4\n"), std::string::npos) << dumped;
    }
}

// A deck with sets of every form, single-point constraints, nodal loads on curves, a linear
// constraint and coordinate systems of the three kinds converts with its mesh and parts. The
// generic route writes the model and the states' results: the sets, restraints and loads that
// the keyword library reads are not blocks of the file.
TEST_F(Conversion, LsDynaKeywordDeckWithSetsConstraintsAndLoadsConverts)
{
    // Nodes 1 + i + 4 j + 8 k at (i, j, k), i = 0..3, j and k = 0..1.
    const auto node = [](int i, int j, int k) { return 1 + i + 4 * j + 8 * k; };
    std::string deck = "*KEYWORD\n*TITLE\na strip of shells on a row of blocks\n*NODE\n";
    Mesh expected;
    char line[256];
    for (int k = 0; k <= 1; ++k)
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 3; ++i) {
                std::snprintf(line, sizeof line, "%8d%16.1f%16.1f%16.1f%8d%8d\n", node(i, j, k), 1.0 * i, 1.0 * j,
                              1.0 * k, 0, 0);
                deck += line;
                expected.nodes[node(i, j, k)] = {1.0 * i, 1.0 * j, 1.0 * k};
            }
    std::vector<std::string> elements;
    deck += "*ELEMENT_SHELL\n";
    for (int i = 0; i < 3; ++i) {
        const int n[4] = {node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 1, 0), node(i, 1, 0)};
        std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d\n", i + 1, 1, n[0], n[1], n[2], n[3]);
        deck += line;
        elements.push_back("element " + std::to_string(i + 1) + " Quad " + std::to_string(n[0]) + " " +
                           std::to_string(n[1]) + " " + std::to_string(n[2]) + " " + std::to_string(n[3]));
    }
    deck += "*ELEMENT_SOLID\n";
    for (int i = 0; i < 3; ++i) {
        const int n[8] = {node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 1, 0), node(i, 1, 0),
                          node(i, 0, 1), node(i + 1, 0, 1), node(i + 1, 1, 1), node(i, 1, 1)};
        std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n", 11 + i, 2, n[0], n[1], n[2], n[3], n[4],
                      n[5], n[6], n[7]);
        deck += line;
        std::string e = "element " + std::to_string(11 + i) + " Hexahedron";
        for (int v : n)
            e += " " + std::to_string(v);
        elements.push_back(e);
    }
    deck += "*PART\nplate\n         1         1         1\nblock\n         2         2         1\n"
            "*SECTION_SHELL\n         1\n       0.1\n*SECTION_SOLID\n         2\n"
            "*MAT_ELASTIC\n         1   7.8e-09  210000.0       0.3\n"
            "*SET_NODE_LIST_TITLE\nclamped\n         1\n         1         5\n"
            "*SET_NODE_LIST_GENERATE\n         2\n         1         8\n"
            "*SET_NODE_GENERAL\n         3\nPART               2\nDNODE              1\n"
            "*SET_SHELL_LIST\n         4\n         1         2\n"
            "*SET_SOLID_GENERAL\n         5\nALL\n"
            "*SET_PART_LIST\n         6\n         1         2\n"
            "*BOUNDARY_SPC_SET\n         1         0         1         1         1         1         1         1\n"
            "*BOUNDARY_SPC_NODE\n        16         3         0         0         1\n"
            "*DEFINE_COORDINATE_SYSTEM\n         1       0.0       0.0       0.0       1.0       0.0       0.0\n"
            "       0.0       1.0       0.0\n"
            "*DEFINE_COORDINATE_NODES\n         2         1         2         5\n"
            "*DEFINE_COORDINATE_VECTOR\n         3       0.0       0.0       1.0       1.0       0.0       0.0\n"
            "*LOAD_NODE_POINT\n         4         3         1     -10.0\n"
            "*LOAD_NODE_SET\n         2         1         2       2.5         1\n"
            "*DEFINE_CURVE\n         1\n                 0.0                 0.0\n                 1.0                 1.0\n"
            "*DEFINE_CURVE\n         2         0       2.0\n                 0.0                 1.0\n"
            "*CONSTRAINED_LINEAR\n         2\n"
            "         4         0         0         1         0         0         0       1.0\n"
            "         8         0         0         1         0         0         0      -1.0\n*END\n";
    const std::string input = path("loaded.k");
    writeBytes(input, deck);
    const std::string output = path("loaded.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string dumped = checkQelm(output, {}, true);
    const std::string summary = dumped.substr(0, dumped.find('\n'));
    // Each part has a node block of its own: the plate's 8 nodes and the block's 16.
    EXPECT_NE(summary.find("nodes 24 elements 6 "), std::string::npos) << summary;
    EXPECT_EQ(summary.substr(summary.find(" names ") + 7), "plate|block") << summary;
    const QelmDump dump = parseDump(dumped);
    EXPECT_EQ(dump.mesh.nodes, expected.nodes);
    std::vector<std::string> written;
    std::istringstream lines(dumped);
    for (std::string l; std::getline(lines, l);)
        if (l.compare(0, 8, "element ") == 0)
            written.push_back(l);
    EXPECT_EQ(written, elements);
}

// The bird-strike deck's composite shells (one per keyword, with offset and layer cards) and
// its particles all reach the file.
TEST_F(Conversion, LsDynaCompositeShellDeckConverts)
{
    const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/bird_strike_input.k";
    if (access(input.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    const std::string output = path("bird.qelm");
    const RunResult r = runQuendor(m_dir, {input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string dumped = checkQelm(output, {}, true);
    // 2304 *ELEMENT_SHELL_OFFSET_COMPOSITE keywords and 701 *ELEMENT_SPH cards.
    EXPECT_NE(dumped.find(" elements 3005 "), std::string::npos) << dumped.substr(0, 200);
}

// Keyword decks: what the library leaves out of a deck it reads is told on the console; a deck
// it cannot read ends with exit 1 and a line that says what is wrong, and nothing is left
// under the output's name.
TEST_F(Conversion, LsDynaKeywordDecksSayWhatTheyLeaveOutAndWhyTheyFail)
{
    // keyfile.key converts: its encrypted block is passed over with a warning on the console
    // that names the include and the line; its includes alone are decks of nodes without
    // elements.
    const std::string data = std::string(QUENDOR_TESTDATA_DIR) + "/lsdyna/";
    if (access((data + "keyfile.key").c_str(), R_OK) == 0)
    {
        RunResult r = runQuendor(m_dir, {data + "keyfile.key", "-out", path("key.qelm")});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("\tWARNING : Encrypted block passed over, its cards are not read, filename= " + data +
                             "keyfile_include2.key, line= 5\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(checkQelm(path("key.qelm")), "nodes 4 elements 2 triangles 0 values 0 states 1 names Iam beautiful");
        for (const char* include : {"keyfile_include1.key", "keyfile_include2.key"})
        {
            r = runQuendor(m_dir, {data + include, "-out", path("inc.qelm")});
            EXPECT_EQ(r.exitCode, 1) << r.out;
            EXPECT_NE(r.out.find("ERROR: No nodes or elements defined\n"), std::string::npos) << r.out;
            EXPECT_EQ(entriesOf(m_dir).count("inc.qelm"), 0u);
        }
    }

    // An include that names a missing file, a folder or a device: the deck converts without
    // it and a warning line names it and says why.
    ASSERT_EQ(mkdir(path("folder.k").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", path("device.k").c_str()), 0);
    writeBytes(path("deck.k"), "*KEYWORD\n*INCLUDE\nmissing.k\n*INCLUDE\nfolder.k\n*INCLUDE\ndevice.k\n*NODE\n"
                               "1,0,0,0\n2,1,0,0\n*ELEMENT_BEAM\n1,1,1,2\n*END\n");
    RunResult r = runQuendor(m_dir, {"deck.k", "-out", "deck.qelm"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const std::string line : {"missing.k (no such file or directory)", "folder.k (is a directory)",
                                   "device.k (not a regular file)"})
    {
        const std::string name = line.substr(0, line.find(' '));
        const std::string why = line.substr(line.find(' ') + 1);
        EXPECT_NE(r.out.find("\tWARNING : Include file not read " + why + ", its cards are left out, filename= " + name +
                             ", in deck.k line "),
                  std::string::npos)
            << r.out;
    }
    EXPECT_EQ(checkQelm(path("deck.qelm")), "nodes 2 elements 1 triangles 0 values 0 states 1 names Part 1");

    // Every failure says what is wrong.
    const struct
    {
        const char* deck;
        const char* line;
    } failures[] = {
        {"$ comment\n*KEYWORD\n*END\n1, 2, 3\n", "Data line where a keyword line is expected"},
        {"*KEYWORD\n\x01\x02\n", "Not a text file (or an empty one), filename= bad.k"},
        {"*KEYWORD\n*NODE\n1,0,0,0\n", "No nodes or elements defined"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.deck);
        writeBytes(path("bad.k"), f.deck);
        r = runQuendor(m_dir, {"bad.k", "-out", "bad.qelm"});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find(std::string("ERROR: ") + f.line + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(entriesOf(m_dir).count("bad.qelm"), 0u);
    }
}

// Flat input decks convert with the deck's nodes and elements (read from the deck here), in
// the parts that their sections name (elements of no section: the element sets of their
// *ELEMENT lines).
TEST_F(Conversion, AbaqusFlatInputDecksConvert)
{
    struct Case
    {
        const char* name;
        std::size_t nodes, elements;
        const char* parts;
    } const cases[] = {
        {"b31h", 21, 20, "BEAMSECTION M0B0RSTDD0"},
        {"test_xform", 702, 700, "INSIDE|OUTSIDE|TOP_TIP"},
    };
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + c.name + ".inp";
        if (access(input.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const std::string text = readBytes(input);
        Mesh deck = parseDeckMesh(text);
        // Both decks are of two-node beams: a third node names the beam's orientation.
        for (auto& [id, nodes] : deck.elements)
            nodes.resize(2);
        // test_xform.inp gives node 241 in cylindrical coordinates of its *SYSTEM frame.
        const std::size_t system = text.find("*SYSTEM\n");
        if (system != std::string::npos) {
            std::vector<double> v;
            std::istringstream lines(text.substr(system + 8));
            std::string line;
            for (int k = 0; k < 2 && std::getline(lines, line); ++k) {
                std::istringstream fields(line);
                std::string item;
                while (std::getline(fields, item, ','))
                    v.push_back(std::strtod(item.c_str(), nullptr));
            }
            ASSERT_EQ(v.size(), 9u);
            const double a[3] = {v[0], v[1], v[2]};
            double ex[3], w[3], ez[3], ey[3];
            for (int k = 0; k < 3; ++k) {
                ex[k] = v[3 + k] - a[k];
                w[k] = v[6 + k] - a[k];
            }
            auto unit = [](double* u) {
                const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                for (int k = 0; k < 3; ++k)
                    u[k] /= n;
            };
            unit(ex);
            ez[0] = ex[1] * w[2] - ex[2] * w[1];
            ez[1] = ex[2] * w[0] - ex[0] * w[2];
            ez[2] = ex[0] * w[1] - ex[1] * w[0];
            unit(ez);
            ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
            ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
            ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
            const std::vector<double> c241 = deck.nodes.at(241); // radius, angle in degrees, height
            const double angle = c241[1] * 3.14159265358979323846 / 180.0;
            const double local[3] = {c241[0] * std::cos(angle), c241[0] * std::sin(angle), c241[2]};
            for (int k = 0; k < 3; ++k)
                deck.nodes[241][k] = a[k] + local[0] * ex[k] + local[1] * ey[k] + local[2] * ez[k];
        }
        ASSERT_EQ(deck.nodes.size(), c.nodes);
        ASSERT_EQ(deck.elements.size(), c.elements);

        const std::string output = path(std::string(c.name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string dumped = checkQelm(output, {}, true);
        const std::string summary = dumped.substr(0, dumped.find('\n'));
        EXPECT_NE(summary.find(" elements " + std::to_string(c.elements) + " "), std::string::npos) << summary;
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), c.parts) << summary;
        const QelmDump dump = parseDump(dumped);
        // The parts hold the nodes of their elements (node 2 of test_xform.inp only orients).
        std::set<int> used;
        for (const auto& [id, nodes] : deck.elements)
            used.insert(nodes.begin(), nodes.end());
        ASSERT_EQ(dump.mesh.nodes.size(), used.size());
        for (const auto& [id, xyz] : deck.nodes) {
            if (!used.count(id))
                continue;
            ASSERT_EQ(dump.mesh.nodes.count(id), 1u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], xyz[k], 1e-6)) << "node " << id << " " << k;
        }
        EXPECT_EQ(dump.mesh.elements, deck.elements);
        for (const auto& [id, type] : dump.types)
            EXPECT_EQ(type, "Beam") << "element " << id;
    }
}

// The decks of parts beside the result files convert with the mesh of their instances: the
// deck's own node and element lines (the instance places nothing), which is also the mesh
// that the converted result file holds, its nodes matched by place (Abaqus numbers the nodes
// of a deck with gaps anew in its result file).
TEST_F(Conversion, AbaqusInputDecksOfPartsConvertWithTheMeshOfTheirResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    for (const char* name : {"hex_C3D8", "quad_CPS4R", "discontinuous_numbering_2D"}) {
        SCOPED_TRACE(name);
        const std::string input = dir + name + ".inp";
        if (access(input.c_str(), R_OK) != 0 || access((dir + name + ".fil").c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << input;
        const Mesh deck = parseDeckMesh(readBytes(input));
        ASSERT_FALSE(deck.elements.empty());
        const std::string output = path(std::string(name) + ".qelm");
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string dumped = checkQelm(output, {}, true);
        const QelmDump dump = parseDump(dumped);
        EXPECT_EQ(dump.mesh.elements, deck.elements);
        ASSERT_EQ(dump.mesh.nodes.size(), deck.nodes.size());
        // One part: the solid section of the instance block, named after the keyword, the
        // instance and the section's element set as the deck gives them.
        const std::string text = readBytes(input);
        auto value = [&text](const std::string& keyword, const std::string& parameter) {
            std::string upper = text;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::size_t line = upper.find(keyword);
            const std::size_t at = upper.find(parameter + "=", line);
            const std::size_t end = upper.find_first_of(",\r\n", at);
            return line == std::string::npos || at == std::string::npos
                       ? std::string()
                       : upper.substr(at + parameter.size() + 1, end - at - parameter.size() - 1);
        };
        const std::string part =
            "SOLIDSECTION " + value("*INSTANCE", "NAME") + "." + value("*SOLID SECTION", "ELSET");
        const std::string summary = dumped.substr(0, dumped.find('\n'));
        EXPECT_EQ(summary.substr(summary.find(" names ") + 7), part) << summary;
        for (const auto& [id, xyz] : deck.nodes) {
            ASSERT_EQ(dump.mesh.nodes.count(id), 1u) << "node " << id;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(near(dump.mesh.nodes.at(id)[k], xyz[k], 1e-6)) << "node " << id << " " << k;
        }

        const std::string filOutput = path(std::string(name) + "_fil.qelm");
        const RunResult f = runQuendor(m_dir, {dir + name + ".fil", "-out", filOutput});
        ASSERT_EQ(f.exitCode, 0) << f.out;
        const QelmDump fil = parseDump(checkQelm(filOutput, {}, true));
        std::map<std::vector<double>, int> deckNodeAt;
        for (const auto& [id, xyz] : dump.mesh.nodes)
            deckNodeAt[xyz] = id;
        ASSERT_EQ(fil.mesh.nodes.size(), dump.mesh.nodes.size());
        std::map<int, int> renumbered; // result-file node -> deck node
        for (const auto& [id, xyz] : fil.mesh.nodes) {
            ASSERT_EQ(deckNodeAt.count(xyz), 1u) << "result-file node " << id << " has no deck node at its place";
            renumbered[id] = deckNodeAt.at(xyz);
        }
        std::map<int, std::vector<int>> filElements = fil.mesh.elements;
        for (auto& [id, nodes] : filElements)
            for (int& n : nodes)
                n = renumbered.at(n);
        EXPECT_EQ(filElements, dump.mesh.elements);
        EXPECT_EQ(fil.types, dump.types);
    }
}

// test_bracket.inp defines its mesh in a part that no instance places: the deck has no
// model, which the converter says with exit 1 and leaves no output.
TEST_F(Conversion, AbaqusInputDeckOfAPartWithoutInstanceIsRefusedClearly)
{
    const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/test_bracket.inp";
    if (access(input.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << input;
    const RunResult r = runQuendor(m_dir, {input, "-out", path("out.qelm")});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR: No nodes or elements defined\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tERROR : failed to open input file " + input + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(entriesOf(m_dir).empty());
}

TEST_F(Conversion, TheShippedExampleConverts)
{
    const std::string output = path("cube.qelm");
    const RunResult r = runQuendor(m_dir, {std::string(QUENDOR_SOURCE_DIR) + "/examples/cube.stl", "-out", output});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(output), stlSummary(12));
}

TEST_F(Conversion, BadInputsEndWith1AndAClearErrorAndNoOutput)
{
    const std::string text = textStl(3);
    const std::string binary = binaryStl(3, false);
    struct Case
    {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"garbage.stl", std::string("\x01\x02garbage\0\xFF", 11), "\tERROR : failed to open input file garbage.stl\n"},
        {"empty.stl", "", "\tERROR : failed to open input file empty.stl\n"},
        {"cutbinary.stl", binary.substr(0, binary.size() - 20), "\tERROR : failed to open input file cutbinary.stl\n"},
        {"hostile.stl", binary.substr(0, 80) + std::string("\xFF\xFF\xFF\x7F", 4) + binary.substr(84),
         "\tERROR : failed to open input file hostile.stl\n"},
        {"cuttext.stl", text.substr(0, text.size() - 30), "\tERROR : failed to write output file cuttext.qelm\n"},
        {"noend.stl", text.substr(0, text.find("endsolid")), "\tERROR : failed to write output file noend.qelm\n"},
        {"emptysolid.stl", "solid a\nouter loop\nendsolid a\n", "\tERROR : failed to write output file emptysolid.qelm\n"},
        {"garbage.pvox", std::string("\x8B\xD5\x01\x00\xFF\xFF\xFF\x7F", 8), "\tERROR : failed to open input file garbage.pvox\n"},
    };
    for (const Case& c : cases)
    {
        writeBytes(path(c.name), c.bytes);
        const RunResult r = runQuendor(m_dir, {c.name});
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.find("Time used"), std::string::npos) << c.name;
    }
    // Nothing but the inputs: no output and no temporary file.
    EXPECT_EQ(entriesOf(m_dir).size(), cases.size());
}

TEST_F(Conversion, TheFirstFailingAppendFileEndsTheConversion)
{
    writeBytes(path("m.stl"), textStl(2));
    writeBytes(path("a.stl"), textStl(1));
    writeBytes(path("b.stl"), textStl(1));
    const RunResult r = runQuendor(m_dir, {"m.stl", "-append", "a.stl", "-append", "b.stl"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string line = "\tERROR : failed to open append result file a.stl\n";
    ASSERT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
    EXPECT_EQ(r.out.find("append result file b.stl"), std::string::npos);
    EXPECT_EQ(entriesOf(m_dir).count("m.qelm"), 0u);
}

TEST_F(Conversion, VdmodbRefusesWhatIsNoOutputDatabase)
{
    writeBytes(path("m.odb"), "data");
    const RunResult r = runQuendor(m_dir, {"m.odb", "-vdmodb"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("m.odb is not an output database"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ODB Application exited with error(s)"), std::string::npos) << r.err;
    EXPECT_EQ(entriesOf(m_dir).count("m.qelm"), 0u);
}

void putI32(std::string& out, int32_t v)
{
    putU32(out, static_cast<uint32_t>(v), false);
}

// A Pvox model of two triangle parts (3 and 4 vertices) with a result file of one value for
// the first part and one per vertex for the second, and a part tree beside it.
void writePvoxModel(const std::string& dir)
{
    std::string pvox;
    putI32(pvox, 120203);
    putI32(pvox, 2);
    const int vertices[2] = {3, 4};
    const int triangles[2] = {1, 2};
    for (int p = 0; p < 2; ++p)
    {
        putU32(pvox, p == 0 ? 0xFF0000FFu : 0x00FF00FFu, false);
        putI32(pvox, vertices[p]);
        putI32(pvox, triangles[p]);
        for (int v = 0; v < vertices[p]; ++v)
        {
            putF32(pvox, static_cast<float>(v), false);
            putF32(pvox, static_cast<float>(p), false);
            putF32(pvox, static_cast<float>(v % 2), false);
        }
        for (int t = 0; t < triangles[p]; ++t)
            for (int k = 0; k < 3; ++k)
                putI32(pvox, (t + k) % vertices[p]);
    }
    writeBytes(dir + "/m.pvox", pvox);
    std::string pvxr;
    putI32(pvxr, 20161115);
    putI32(pvxr, 2);
    putI32(pvxr, 1);
    putF32(pvxr, 7.5f, false);
    putI32(pvxr, 4);
    for (int v = 0; v < 4; ++v)
        putF32(pvxr, static_cast<float>(v), false);
    writeBytes(dir + "/m.pvxr", pvxr);
    writeBytes(dir + "/m.json",
               R"({"roots":[{"name":"model","geoPartIndices":[0],"children":[{"name":"body","geoPartIndices":[1]}]}]})");
}

TEST_F(Conversion, PvoxModelWithResultsAndPartTree)
{
    writePvoxModel(m_dir);
    struct Case
    {
        std::vector<std::string> options;
        int valueBlocks;
    };
    const std::vector<Case> cases = {
        {{}, 2},
        {{"-res", "X*"}, 0},
        {{"-res", "Pvox ?calar*"}, 2},
        {{"-res", "pvox*"}, 0},  // case-sensitive
        {{"-res", "Pvox Scalar"}, 0},  // the whole name
        {{"-res", "U", "-res", "Pvox Scalar result"}, 2},
        {{"-last_state_per_group"}, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"m.pvox"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = runQuendor(m_dir, args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("Exporting state (ID 1) : 1 out of 1\n\tWriting part 1 out of 2\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(checkQelm(path("m.qelm")), "nodes 7 elements 3 triangles 3 values " +
                                                 std::to_string(c.valueBlocks) +
                                                 " states 1 names model|model / body")
            << c.options.size();
    }
}

// Starts the converter on big.stl in the folder with standard output into a pipe; returns the
// process id and the pipe's reading end.
pid_t startConversion(const std::string& dir, int& readEnd)
{
    int outPipe[2];
    if (pipe(outPipe) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(201);
        signal(SIGINT, SIG_DFL);
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        execl(QUENDOR_EXE, QUENDOR_EXE, "big.stl", static_cast<char*>(nullptr));
        _exit(203);
    }
    close(outPipe[1]);
    readEnd = outPipe[0];
    return pid;
}

TEST_F(Conversion, SignalsEndTheRunAndLeaveNoFile)
{
    writeBytes(path("big.stl"), binaryStl(400000, false));
    // Ctrl+C ends with 130; every other signal that ends a process ends it as the signal does.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1})
    {
        int readEnd = -1;
        const pid_t pid = startConversion(m_dir, readEnd);
        ASSERT_GT(pid, 0);
        // Signal once the export has started writing.
        std::string out;
        char buffer[256];
        ssize_t n;
        while (out.find("Exporting state") == std::string::npos && (n = read(readEnd, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        kill(pid, sig);
        while ((n = read(readEnd, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        close(readEnd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        {
            // The conversion ended before the signal: not a finding.
            unlink(path("big.qelm").c_str());
            continue;
        }
        if (sig == SIGINT)
        {
            ASSERT_TRUE(WIFEXITED(status)) << out;
            EXPECT_EQ(WEXITSTATUS(status), 130);
        }
        else
        {
            ASSERT_TRUE(WIFSIGNALED(status)) << sig;
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"big.stl"})) << sig;
    }
}

TEST_F(Conversion, AClosedStandardOutputDoesNotStopTheConversion)
{
    writeBytes(path("big.stl"), binaryStl(1000, false));
    int readEnd = -1;
    const pid_t pid = startConversion(m_dir, readEnd);
    ASSERT_GT(pid, 0);
    // The reader of the output goes away at once (as "head" does).
    close(readEnd);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(checkQelm(path("big.qelm")), stlSummary(1000));
    EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"big.stl", "big.qelm"}));
}

// An ASCII VTU file of one tetrahedron with the given point and cell arrays, each a name and
// its values (NumberOfComponents from the value count: per point or per cell).
std::string tetraVtu(const std::vector<std::pair<std::string, std::string>>& pointArrays,
                     const std::vector<std::pair<std::string, std::string>>& cellArrays)
{
    auto arrays = [](const std::vector<std::pair<std::string, std::string>>& list, int items) {
        std::string out;
        for (const auto& a : list)
        {
            const std::size_t values = static_cast<std::size_t>(std::count(a.second.begin(), a.second.end(), ' ') + 1);
            out += "<DataArray type=\"Float64\" Name=\"" + a.first + "\" NumberOfComponents=\"" +
                   std::to_string(values / items > 0 ? values / items : 1) + "\" format=\"ascii\">" + a.second +
                   "</DataArray>\n";
        }
        return out;
    };
    return "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\">\n<UnstructuredGrid>\n"
           "<Piece NumberOfPoints=\"4\" NumberOfCells=\"1\">\n<PointData>\n" +
           arrays(pointArrays, 4) + "</PointData>\n<CellData>\n" + arrays(cellArrays, 1) +
           "</CellData>\n<Points>\n<DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"ascii\">"
           "0 0 0 1 0 0 0 1 0 0 0 1</DataArray>\n</Points>\n<Cells>\n"
           "<DataArray type=\"Int32\" Name=\"connectivity\" format=\"ascii\">0 1 2 3</DataArray>\n"
           "<DataArray type=\"Int32\" Name=\"offsets\" format=\"ascii\">4</DataArray>\n"
           "<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">10</DataArray>\n"
           "</Cells>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
}

// The values a written file holds per result name and state id ("v,v,..." of all its value
// blocks in that state), read with Python's zip and XML modules.
std::map<std::string, std::map<int, std::string>> valuesByResultAndState(const std::string& path)
{
    const std::string command = std::string("python3 '") + QUENDOR_SOURCE_DIR +
                                "/LibUnstructQelm/tests/qelm_dump.py' '" + path + "' 2>&1";
    std::vector<std::string> lines;
    if (std::FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[65536];
        while (std::fgets(buffer, sizeof buffer, p))
        {
            std::string line(buffer);
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        pclose(p);
    }
    auto field = [](const std::string& line, int index) {
        std::istringstream in(line);
        std::string word;
        for (int i = 0; i <= index; ++i)
            in >> word;
        return word;
    };
    std::map<std::string, std::string> nameOfBlock, valuesOfBlock;
    for (const std::string& line : lines)
    {
        if (line.rfind("result ", 0) == 0)
            nameOfBlock[field(line, 1)] = field(line, 2);
        else if (line.rfind("values ", 0) == 0)
            valuesOfBlock[field(line, 1)] = field(line, 5);
        else if (line.rfind("FAIL", 0) == 0)
            ADD_FAILURE() << line;
    }
    std::map<std::string, std::map<int, std::string>> out;
    for (const std::string& line : lines)
    {
        if (line.rfind("resultstate ", 0) != 0)
            continue;
        std::string joined;
        std::istringstream ids(field(line, 3));
        for (std::string id; std::getline(ids, id, ',');)
            joined += (joined.empty() ? "" : "|") + valuesOfBlock[id];
        out[nameOfBlock[field(line, 1)]][std::stoi(field(line, 2))] = joined;
    }
    return out;
}

TEST_F(Conversion, SeriesWhoseFieldsChangeBetweenStepsConverts)
{
    // T (point scalar) in steps 0 and 1, U (point vector) from step 1 on, P (cell scalar) in
    // steps 0 and 2, V (cell vector) and Displacement in step 2 only. Step 1 defines the model.
    writeBytes(path("run_0.vtu"), tetraVtu({{"T", "0 1 2 3"}}, {{"P", "100"}}));
    writeBytes(path("run_1.vtu"), tetraVtu({{"U", "1 0 0 1 1 0 1 2 0 1 3 0"}, {"T", "10 11 12 13"}}, {}));
    writeBytes(path("run_2.vtu"), tetraVtu({{"U", "2 0 0 2 1 0 2 2 0 2 3 0"},
                                            {"Displacement", "0 0 1 0 0 2 0 0 3 0 0 4"}},
                                           {{"V", "2 7 8"}, {"P", "102"}}));
    const RunResult r = runQuendor(m_dir, {"run_0.vtu"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Exporting state (ID 3) : 3 out of 3\n"), std::string::npos) << r.out;
    const auto values = valuesByResultAndState(path("run_0.qelm"));
    const std::map<std::string, std::map<int, std::string>> expected = {
        {"T", {{1, "0,1,2,3"}, {2, "10,11,12,13"}}},
        {"U", {{2, "1,0,0,1,1,0,1,2,0,1,3,0"}, {3, "2,0,0,2,1,0,2,2,0,2,3,0"}}},
        {"P", {{1, "100"}, {3, "102"}}},
        {"V", {{3, "2,7,8"}}},
        {"Displacement", {{3, "0,0,1,1,0,2,0,1,3,0,0,5"}}},  // the displaced positions
    };
    for (const auto& result : expected)
    {
        const auto found = values.find(result.first);
        ASSERT_NE(found, values.end()) << result.first;
        EXPECT_EQ(found->second, result.second) << result.first;
    }

    // Without numbers in the names the two files are still one series, in either order.
    writeBytes(path("plate.vtu"), tetraVtu({{"T", "0 1 2 3"}}, {}));
    writeBytes(path("plate2.vtu"), tetraVtu({{"T", "5 6 7 8"}, {"U", "1 0 0 1 1 0 1 2 0 1 3 0"}}, {}));
    const RunResult plate = runQuendor(m_dir, {"plate.vtu"});
    EXPECT_EQ(plate.exitCode, 0) << plate.out;
    const auto plateValues = valuesByResultAndState(path("plate.qelm"));
    EXPECT_EQ(plateValues.count("T") ? plateValues.at("T").size() : 0u, 2u);
    EXPECT_EQ(plateValues.count("U") ? plateValues.at("U").size() : 0u, 1u);

    // A step whose field is damaged (a value short) still fails the conversion.
    writeBytes(path("run_0.vtu"), tetraVtu({{"T", "0 1 2"}}, {{"P", "100"}}));
    const RunResult damaged = runQuendor(m_dir, {"run_0.vtu", "-out", "damaged.qelm"});
    EXPECT_EQ(damaged.exitCode, 1) << damaged.out;
    EXPECT_NE(damaged.out.find("\tERROR : failed to write output file damaged.qelm\n"), std::string::npos);
    EXPECT_EQ(entriesOf(m_dir).count("damaged.qelm"), 0u);
}

// A collection whose part 1 appears only in its last time step, after the step that defines the
// model: that step converts with both parts and the field only part 1 holds; the earlier steps
// hold part 0 alone.
TEST_F(Conversion, APartThatOnlyALaterTimeStepHoldsConverts)
{
    writeBytes(path("t.vtu"), tetraVtu({{"T", "1 2 3 4"}}, {}));
    writeBytes(path("u.vtu"), tetraVtu({{"Q", "5 6 7 8"}}, {{"C", "9"}}));
    writeBytes(path("late.pvd"),
               "<VTKFile type=\"Collection\" version=\"0.1\"><Collection>\n"
               "<DataSet timestep=\"0\" part=\"0\" file=\"t.vtu\"/>\n"
               "<DataSet timestep=\"1\" part=\"0\" file=\"t.vtu\"/>\n"
               "<DataSet timestep=\"2\" part=\"0\" file=\"t.vtu\"/>\n"
               "<DataSet timestep=\"2\" part=\"1\" file=\"u.vtu\"/>\n"
               "</Collection></VTKFile>\n");
    const RunResult r = runQuendor(m_dir, {"late.pvd"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("warn"), std::string::npos) << r.out;
    EXPECT_EQ(checkQelm(path("late.qelm")), "nodes 16 elements 4 triangles 0 values 5 states 3 names t|u");
    const auto values = valuesByResultAndState(path("late.qelm"));
    const std::map<std::string, std::map<int, std::string>> expected = {
        {"T", {{1, "1,2,3,4"}, {2, "1,2,3,4"}, {3, "1,2,3,4"}}},
        {"Q", {{3, "5,6,7,8"}}},
        {"C", {{3, "9"}}},
    };
    EXPECT_EQ(values, expected);
}

TEST_F(Conversion, StatesInDirectoryOrderLastStateAndResultPatterns)
{
    const std::string input = std::string(QUENDOR_TESTDATA_DIR) + "/vtk/series/mesh_0.vtu";
    if (readBytes(input).empty())
        GTEST_SKIP() << "no VTU series in the test data";
    const std::string output = path("s.qelm");
    const char* const zLine = "\tWriting scalar z [N]\n";

    RunResult r = runQuendor(m_dir, {input, "-out", output});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::size_t first = r.out.find("Exporting state (ID 1) : 1 out of 3\n");
    const std::size_t second = r.out.find("Exporting state (ID 2) : 2 out of 3\n");
    const std::size_t third = r.out.find("Exporting state (ID 3) : 3 out of 3\n");
    ASSERT_NE(third, std::string::npos) << r.out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(r.out.find(zLine), std::string::npos);

    // Without state groups only the directory's last state is exported.
    r = runQuendor(m_dir, {input, "-out", output, "-last_state_per_group", "-res", "?"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Exporting state (ID 3) : 1 out of 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(zLine), std::string::npos) << r.out;

    r = runQuendor(m_dir, {input, "-out", output, "-res", "zz", "-res", "Z"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Writing scalar"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------------------------
// The direct output-database route, on output-database fixtures (platform/odbapi/README.md).

// One instance whose second element has a section assigned through an internal set; one step
// of two frames without field outputs.
const char* const kOdbPlate = "QUENDOR-ODB-FIXTURE 1\n"
                              "instance \"PART-1-1\"\n"
                              "nodes 6\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 2 0 0\n6 2 1 0\n"
                              "elements 2 type=S4R geometry=11 nodes=4\n1 1 2 3 4\n2 2 5 6 3\n"
                              "element-set \"_PickedSet2\" 1 internal=yes\n2\n"
                              "section-assignment \"_PickedSet2\" section=\"Section-1\"\n"
                              "step \"Step-1\" total-time=0.5\n"
                              "frame description=\"Increment 0\" value=0\n"
                              "frame description=\"Increment 1: Step Time = 1.000\" value=1\n";

// A fixture of one element in an instance of the given name.
std::string odbFixture(const std::string& instance, bool upgradeRequired)
{
    return std::string("QUENDOR-ODB-FIXTURE 1") + (upgradeRequired ? " upgrade-required" : "") + "\ninstance \"" +
           instance + "\"\nnodes 2\n1 0 0 0\n2 1 0 0\nelements 1 type=T3D2 geometry=3 nodes=2\n7 1 2\n";
}

// The text with every time of a "Time used" line replaced by T.
std::string withoutTimes(const std::string& text)
{
    static const std::regex time("(Time used(?: :|:)? )[-+0-9.e]+");
    return std::regex_replace(text, time, "$1T");
}

// The lines of the Python dump of a written file.
std::vector<std::string> dumpLines(const std::string& path)
{
    int status = 0;
    const std::string out = outputOf(
        std::string("python3 '") + QUENDOR_SOURCE_DIR + "/LibUnstructQelm/tests/qelm_dump.py' '" + path + "' 2>&1",
        &status);
    if (status != 0)
        ADD_FAILURE() << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of one kind (for example "state ").
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& kind)
{
    std::vector<std::string> result;
    for (const std::string& line : lines)
    {
        if (line.rfind(kind, 0) == 0)
            result.push_back(line);
    }
    return result;
}

std::string odbHeader(const std::string& input, const std::string& output)
{
    return banner() + "Converting :\t" + input + "\nOutput file :\t" + output + "\n\n\n";
}

using OdbRoute = Conversion;

// H3D files are read through the H3D reader library, which this build has only as a stand-in
// over H3D fixtures (platform/h3d/README.md): a fixture converts its mesh (parts by component,
// user ids, a node given in a cylindrical system in global coordinates, a HEX20 in the kit's
// node order), a real H3D file and a damaged fixture end with exit code 1 and their lines.
TEST_F(Conversion, H3DFixturesConvertTheirMeshesAndRealH3DFilesFailClearly)
{
    std::string hex20;
    for (int k = 1; k <= 20; ++k)
        hex20 += " " + std::to_string(k);
    std::string grid;
    for (int k = 1; k <= 20; ++k)
        grid += std::to_string(k) + " " + std::to_string(k % 2) + " " + std::to_string(k / 2 % 2) + " " +
                std::to_string(k / 4) + "\n";
    const std::string fixture =
        "QUENDOR-H3D-FIXTURE 1\nfile-info creator=\"OptiStruct 14.0 b1\"\nmodel \"Plate\" id=1\n"
        "component \"Skin\" id=3\ncomponent \"Block\" id=4\nsystem id=5 type=1\n5 0 0  1 0 0  0 1 0  0 0 1\n"
        "position-pool \"Grid\" id=1\npositions pool=1 count=20 ids=yes\n" +
        grid +
        "position-pool \"Local\" id=2\npositions pool=2 count=2 ids=yes systems=yes\n31 2 90 0 5\n32 2 0 0 0\n"
        "element-pool \"Shells\" id=7\nelement-pool \"Solids\" id=8\n"
        "elements pool=7 positions=2 kind=list count=1 ids=yes\n11 60 3 2 31 32\n"
        "elements pool=8 positions=1 config=220 component=4 nodes=20 count=1 ids=yes\n21" +
        hex20 + "\nentity-set \"Corner\" id=1\nmembers pool=1 type=node count=2\n1 7\n";
    writeBytes(path("model.h3d"), fixture);
    const RunResult r = runQuendor(m_dir, {"model.h3d"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(checkQelm(path("model.qelm")), "nodes 22 elements 2 triangles 0 values 0 states 1 names Skin|Block");
    const std::vector<std::string> dump = dumpLines(path("model.qelm"));
    // The part's nodes in the order of the HEX20's kit nodes: 13 to 16 after 17 to 20.
    EXPECT_EQ(linesOf(dump, "ids Nodes"),
              (std::vector<std::string>{"ids Nodes 1 31,32",
                                        "ids Nodes 2 1,2,3,4,5,6,7,8,9,10,11,12,17,18,19,20,13,14,15,16"}));
    // Node 31 is (r 2, theta 90, z 0) in system 5, whose origin is (5, 0, 0).
    EXPECT_EQ(linesOf(dump, "nodes 1 "), (std::vector<std::string>{"nodes 1 2 true 5,2,0 2,0,0"}));
    EXPECT_EQ(linesOf(dump, "group "),
              (std::vector<std::string>{"group 1 Beam 1 conn=1,2 idx=0 ids=11",
                                        "group 2 Hexahedron_20 1 conn=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
                                        "19,20 idx=0 ids=21"}));
    EXPECT_EQ(linesOf(dump, "geometry "), (std::vector<std::string>{"geometry 1 0 1 Elements:1:3 Elements:2:4"}));

    struct Bad
    {
        std::string name;
        std::string bytes;
        std::string line;
    };
    const Bad bad[] = {
        {"real.h3d", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(32, '\0'),
         " is not an H3D fixture: this build reads no real H3D files (the H3D reader library is not part of it)"},
        {"cut.h3d", fixture.substr(0, fixture.find("10 0 1 2")),
         ", line 9: the count of positions (20) is more than the rest of the file can hold"},
    };
    for (const Bad& b : bad)
    {
        writeBytes(path(b.name), b.bytes);
        const RunResult f = runQuendor(m_dir, {b.name, "-out", "bad.qelm"});
        EXPECT_EQ(f.exitCode, 1) << f.out;
        EXPECT_NE(f.out.find("ERROR: filename= " + b.name + "\n" + b.name + b.line + "\n"), std::string::npos)
            << f.out;
        EXPECT_NE(f.out.find("\tERROR : failed to open input file " + b.name + "\n"), std::string::npos) << f.out;
        EXPECT_EQ(entriesOf(m_dir).count("bad.qelm"), 0u);
    }
}

// An H3D fixture with results: every simulation a state, the datatypes results through the
// name tables (a displacement's translations, a von Mises stress of the elements), with the
// fixture's values in the written file; a node the file gives no value keeps 0.
TEST_F(Conversion, H3DFixturesConvertWithTheirResults)
{
    writeBytes(path("res.h3d"),
               "QUENDOR-H3D-FIXTURE 1\nfile-info creator=\"OptiStruct 14.0 b1\"\nmodel \"Plate\" id=1\n"
               "component \"Skin\" id=3\nposition-pool \"Grid\" id=1\npositions pool=1 count=4 ids=yes\n"
               "1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\nelement-pool \"Shells\" id=2\n"
               "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n7 1 2 3 4\n"
               "datatype \"Displacement\" id=1 type=2\n"
               "datatype \"Stress:vonmises\" id=2 type=1 location=elemental\n"
               "subcase \"Load\" id=1 datatypes=2\n1 2\n"
               "simulation \"Time = 1.0\" index=0 subcase=1 value=1.0\n"
               "simulation \"Time = 2.0\" index=1 subcase=1 value=2.0\n"
               "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
               "data count=4 columns=3 ids=yes\n1 0 0 0\n2 0.5 0 0\n3 0.5 0.25 0\n4 0 0.25 0\n"
               "dataset-info simulation=0 subcase=1 datatype=2 pool=2\ndata count=1 ids=yes\n7 250\n"
               "dataset-info simulation=1 subcase=1 datatype=1 pool=1\n"
               "data count=2 columns=3 ids=yes\n2 1 0 0\n3 1 0.5 0\n"
               "dataset-info simulation=1 subcase=1 datatype=2 pool=2\ndata count=1 ids=yes\n7 500\n");
    const RunResult r = runQuendor(m_dir, {"res.h3d", "-res", "Displacement", "-res", "Von Mises Stress"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(checkQelm(path("res.qelm"), {"Displacement", "Von Mises Stress"}),
              "nodes 4 elements 1 triangles 0 values 6 states 4 names Skin\n"
              "Displacement: 0 0 0 0.5 0 0 0.5 0.25 0 0 0.25 0\nVon Mises Stress: 250");
    std::vector<std::string> values;
    std::istringstream dump(checkQelm(path("res.qelm"), {}, true));
    for (std::string line; std::getline(dump, line);)
        if (line.rfind("value\tVon", 0) == 0 || line.rfind("value\tDisplacement\tVector\t1001", 0) == 0 ||
            line.rfind("state\t100", 0) == 0)
            values.push_back(line);
    EXPECT_EQ(values, (std::vector<std::string>{"state\t1000\tTime 1.00000 (1)\t1\tstate",
                                                "state\t1001\tTime 2.00000 (1)\t2\tstate",
                                                "value\tVon Mises Stress\tScalar\t1000\t7\t250",
                                                "value\tVon Mises Stress\tScalar\t1001\t7\t500",
                                                "value\tDisplacement\tVector\t1001\t1\t0 0 0",
                                                "value\tDisplacement\tVector\t1001\t2\t1 0 0",
                                                "value\tDisplacement\tVector\t1001\t3\t1 0.5 0",
                                                "value\tDisplacement\tVector\t1001\t4\t0 0 0"}));

    // A remeshed second simulation: its model (five nodes, the new triangle beside the
    // quadrilateral) and the third simulation's results on it.
    writeBytes(path("remesh.h3d"),
               "QUENDOR-H3D-FIXTURE 1\nmodel \"Plate\" id=1\ncomponent \"Skin\" id=3\n"
               "position-pool \"Grid\" id=1\npositions pool=1 count=4 ids=yes\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
               "element-pool \"Shells\" id=2\n"
               "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n7 1 2 3 4\n"
               "datatype \"Displacement\" id=1 type=2\nsubcase \"Crash\" id=1 datatypes=1\n1\n"
               "simulation \"Time = 1\" index=0 subcase=1 value=1\n"
               "simulation \"Time = 2\" index=1 subcase=1 value=2 remesh=yes\n"
               "simulation \"Time = 3\" index=2 subcase=1 value=3\n"
               "positions pool=1 count=5 ids=yes step=2 simulation=1 subcase=1\n"
               "1 0 0 0\n2 3 0 0\n3 3 3 0\n4 0 3 0\n5 1.5 1.5 0\n"
               "elements pool=2 positions=1 config=103 component=3 nodes=3 count=1 ids=yes step=2 simulation=1 "
               "subcase=1\n8 1 2 5\n"
               "dataset-info simulation=0 subcase=1 datatype=1 pool=1\ndata count=1 ids=yes columns=3\n2 0.5 0 0\n"
               "dataset-info simulation=1 subcase=1 datatype=1 pool=1\ndata count=1 ids=yes columns=3\n5 1 2 3\n"
               "dataset-info simulation=2 subcase=1 datatype=1 pool=1\ndata count=1 ids=yes columns=3\n5 4 5 6\n");
    const RunResult m = runQuendor(m_dir, {"remesh.h3d", "-res", "Displacement"});
    ASSERT_EQ(m.exitCode, 0) << m.out << m.err;
    std::vector<std::string> remeshed;
    std::istringstream lines(checkQelm(path("remesh.qelm"), {}, true));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("value\tDisplacement\tVector\t", 0) == 0 && line.find("\t0 0 0") == std::string::npos)
            remeshed.push_back(line);
        else if (line.rfind("element ", 0) == 0)
            remeshed.push_back(line);
    EXPECT_EQ(remeshed, (std::vector<std::string>{"element 7 Quad 1 2 3 4", "element 8 Triangle 1 2 5",
                                                  "element 7 Quad 1 2 3 4",
                                                  "value\tDisplacement\tVector\t1000\t2\t0.5 0 0",
                                                  "value\tDisplacement\tVector\t1001\t5\t1 2 3",
                                                  "value\tDisplacement\tVector\t1002\t5\t4 5 6"}));
}

TEST_F(OdbRoute, AFixtureConvertsWithItsPartsAndStates)
{
    writeBytes(path("plate.odb"), kOdbPlate);
    const RunResult r = runQuendor(m_dir, {"plate.odb"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string dashes(75, '-');
    EXPECT_EQ(withoutTimes(r.out),
              odbHeader("plate.odb", "plate.qelm") +
                  "Opening ODB file\n----------------\n\n>>> opening ODB done. Time used : T\n\n"
                  "Exporting model geometry\n------------------------\n"
                  "\tBuilding part PART-1-1__PickedSet2\n\t\tBuilt 1 elements. Time used T\n"
                  "\t\tBuilt 4 nodes. Time used T\n"
                  "\tBuilding part Part-2\n\t\tBuilt 1 elements. Time used T\n\t\tBuilt 4 nodes. Time used T\n"
                  "\n>>> geometry export done. Time used : T\n\n"
                  "Writing element set contributions of instance PART-1-1\n"
                  "Exporting model results\n-----------------------\n"
                  "\tExporting step Step-1 (1 of 1)\n"
                  "\t\tExporting frame \"Increment 0\" ( 1 of 2) \n\t\t\t\t>>> frame export done. Time used T\n"
                  "\t\tExporting frame \"Increment 1: Step Time = 1.000\" ( 2 of 2) \n"
                  "\t\t\t\t>>> frame export done. Time used T\n"
                  "\t>>> step export done. Time used: T\n"
                  "\n>>> States export done. Time used : T\n\n\n" +
                  dashes + "\nModel successfully converted to Qelm.\nTime used: T seconds.\n" + dashes + "\n\n");
    EXPECT_EQ(checkQelm(path("plate.qelm")),
              "nodes 8 elements 2 triangles 0 values 0 states 3 names PART-1-1__PickedSet2|Part-2");
    const std::vector<std::string> dump = dumpLines(path("plate.qelm"));
    EXPECT_EQ(linesOf(dump, "state "),
              (std::vector<std::string>{"state 1 Increment 0 0.5 Time 1000000 false",
                                        "state 2 Increment 1: Step Time = 1.000 1.5 Time 1000000 false",
                                        "state 1000000 Step-1 Undefined Other -1 true"}));
    EXPECT_EQ(linesOf(dump, "geometry "),
              (std::vector<std::string>{"geometry 1 0 None Elements:1:1 Elements:2:2"}));
    EXPECT_EQ(linesOf(dump, "group "),
              (std::vector<std::string>{"group 1 Quad 1 conn=2,5,6,3 idx=0 ids=2",
                                        "group 2 Quad 1 conn=1,2,3,4 idx=0 ids=1"}));
    EXPECT_EQ(linesOf(dump, "case "), (std::vector<std::string>{"case 1 Case 1 Case1 true"}));
    // The writer's defaults: no digital signature.
    EXPECT_EQ(linesOf(dump, "digital "), (std::vector<std::string>{"digital no"}));
    EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"plate.odb", "plate.qelm"}));

    // Without steps the file holds the one state "Only state"; "-geo" exports no step.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"plate.odb", "-geo"}, std::vector<std::string>{"plate.odb", "-step", "2"}})
    {
        const RunResult geo = runQuendor(m_dir, args);
        EXPECT_EQ(geo.exitCode, 0) << geo.out << geo.err;
        EXPECT_EQ(geo.out.find("Exporting step"), std::string::npos);
        EXPECT_EQ(linesOf(dumpLines(path("plate.qelm")), "state "),
                  (std::vector<std::string>{"state 1 Only state 0 Time -1 false"}));
    }
    // A chosen step whose frames are all left out still gets its group, listing no state.
    const RunResult frame = runQuendor(m_dir, {"plate.odb", "-frame", "3", "-verbose"});
    EXPECT_EQ(frame.exitCode, 0) << frame.out << frame.err;
    EXPECT_NE(frame.out.find("Writing instance PART-1-1\n\t# assignments : 1\n"), std::string::npos) << frame.out;
    EXPECT_EQ(linesOf(dumpLines(path("plate.qelm")), "state "),
              (std::vector<std::string>{"state 1000000 Step-1 Undefined Other -1 true",
                                        "state 1 Only state 0 Time -1 false"}));
    // Only the last frame of each step.
    const RunResult last = runQuendor(m_dir, {"plate.odb", "-last_frame_per_step"});
    EXPECT_EQ(last.exitCode, 0) << last.out << last.err;
    EXPECT_EQ(linesOf(dumpLines(path("plate.qelm")), "state "),
              (std::vector<std::string>{"state 1 Increment 1: Step Time = 1.000 1.5 Time 1000000 false",
                                        "state 1000000 Step-1 Undefined Other -1 true"}));
}

// The same fixture through the reader kit: its mesh with the node coordinates the direct route
// writes, its parts by section; an old fixture is upgraded first.
TEST_F(OdbRoute, VdmodbConvertsTheModelThroughTheReaderKit)
{
    writeBytes(path("plate.odb"), kOdbPlate);
    const RunResult direct = runQuendor(m_dir, {"plate.odb", "-out", "direct.qelm"});
    ASSERT_EQ(direct.exitCode, 0) << direct.out << direct.err;
    const RunResult r = runQuendor(m_dir, {"plate.odb", "-vdmodb"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Converting :\tplate.odb\n"), std::string::npos) << r.out;
    EXPECT_EQ(checkQelm(path("plate.qelm")),
              "nodes 8 elements 2 triangles 0 values 0 states 1 names Part 0|PART-1-1__PickedSet2");
    const QelmDump kit = parseDump(checkQelm(path("plate.qelm"), {}, true));
    const QelmDump reference = parseDump(checkQelm(path("direct.qelm"), {}, true));
    EXPECT_EQ(kit.mesh.nodes, reference.mesh.nodes);
    EXPECT_EQ(kit.mesh.elements, reference.mesh.elements);
    EXPECT_EQ(kit.types, reference.types);

    // An old fixture: upgraded beside the input without a question, then read.
    writeBytes(path("old.odb"), std::string(kOdbPlate).replace(0, 21, "QUENDOR-ODB-FIXTURE 1 upgrade-required"));
    const RunResult old = runQuendor(m_dir, {"old.odb", "-vdmodb", "-silent"});
    EXPECT_EQ(old.exitCode, 0) << old.out << old.err;
    EXPECT_EQ(checkQelm(path("old.qelm")),
              "nodes 8 elements 2 triangles 0 values 0 states 1 names Part 0|PART-1-1__PickedSet2");
    EXPECT_EQ(entriesOf(m_dir).count("old_upg.odb"), 1u);
}

// A fixture with materials, sections and a beam profile still converts through the reader kit;
// the elements' parts are named after the sections assigned to them, the composite section
// (whose property has no name) too.
TEST_F(OdbRoute, VdmodbConvertsAModelWithMaterialsAndSections)
{
    const std::string fixture = std::string(kOdbPlate).substr(0, std::string(kOdbPlate).find("step ")) +
                                "element-set \"FIRST\" 1\n1\n"
                                "section-assignment \"FIRST\" section=\"Section-SKIN\"\n"
                                "material \"STEEL\"\nelastic type=ISOTROPIC rows=2 temperature=yes\n"
                                "210000 0.3 20  200000 0.3 300\ndensity rows=1\n7.85e-9\n"
                                "section \"SKIN\" kind=HomogeneousShell material=\"STEEL\" thickness=2\n"
                                "section \"1\" kind=CompositeShell layers=2 symmetric=yes\n"
                                "0.1 3 \"STEEL\" 0  0.2 3 \"STEEL\" \"ORI\"\n"
                                "section \"ROD\" kind=Beam profile=\"R\" material=\"STEEL\"\n"
                                "profile \"R\" kind=Arbitrary rows=0\n"
                                "step \"Step-1\"\nframe value=1\n";
    writeBytes(path("props.odb"), fixture);
    const RunResult r = runQuendor(m_dir, {"props.odb", "-vdmodb"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(checkQelm(path("props.qelm")), "nodes 8 elements 2 triangles 0 values 0 states 1 names SKIN|1");
}

// History outputs are listed through the reader kit and the model converts beside them; with a
// field output the database converts with its values.
TEST_F(OdbRoute, VdmodbListsHistoryOutputsAndReadsFieldValues)
{
    const std::string history = std::string(kOdbPlate) +
                                "history-region \"Node PART-1-1.1\" position=NODAL instance=\"PART-1-1\" node=1\n"
                                "history-output \"U1\" points=3 0 0 0.5 1 1 2\n"
                                "history-region \"Assembly\" position=WHOLE_MODEL\n"
                                "history-output \"ALLKE\" points=3 0 0 0.5 10 1 20\n";
    writeBytes(path("history.odb"), history);
    const RunResult r = runQuendor(m_dir, {"history.odb", "-vdmodb"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(checkQelm(path("history.qelm")),
              "nodes 8 elements 2 triangles 0 values 0 states 1 names Part 0|PART-1-1__PickedSet2");

    writeBytes(path("field.odb"), history + "field \"U\" type=VECTOR\nlocation position=NODAL\n"
                                            "block position=NODAL instance=\"PART-1-1\" values=1 width=3\n"
                                            "node-labels 1\ndata 1 2 3\n");
    const RunResult field = runQuendor(m_dir, {"field.odb", "-vdmodb"});
    EXPECT_EQ(field.exitCode, 0) << field.out << field.err;
    EXPECT_EQ(field.err, "");
    const std::string dump = checkQelm(path("field.qelm"), {}, true);
    EXPECT_NE(dump.find("value\tDisplacement\tVector\t1000\t1\t1 2 3\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("value\tDisplacement\tVector\t1000\t2\t0 0 0\n"), std::string::npos) << dump;
}

// The stand-in's own example: a shell plate with a nodal displacement and a stress at the
// integration point and the element nodes converts with its results.
TEST_F(OdbRoute, TheStandInsExampleConvertsWithItsResults)
{
    const std::string plate = "QUENDOR-ODB-FIXTURE 1\n"
                              "database title=\"Plate\" version=\"Stand-in release 1\"\n"
                              "section-category \"shell\" \"S4R\"\n"
                              "section-point 1 \"SNEG, (fraction = -1.0)\"\n"
                              "section-point 2 \"SPOS, (fraction = 1.0)\"\n"
                              "instance \"PART-1-1\"\nnodes 4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                              "elements 1 type=S4R geometry=11 nodes=4 category=\"shell\"\n1 1 2 3 4\n"
                              "element-set \"_PickedSet2\" 1 internal=yes\n1\n"
                              "section-assignment \"_PickedSet2\" section=\"Section-1\"\n"
                              "step \"Step-1\" total-time=0\n"
                              "frame description=\"Increment 1: Step Time = 1.000\" value=1\n"
                              "field \"U\" type=VECTOR description=\"Spatial displacement\" components=\"U1,U2,U3\"\n"
                              "location position=NODAL\n"
                              "block position=NODAL instance=\"PART-1-1\" values=4 width=3\n"
                              "node-labels 1 2 3 4\n"
                              "data 0 0 0  0.1 0 0  0.1 0.1 0  0 0.1 0\n"
                              "field \"S\" type=TENSOR_3D_PLANAR description=\"Stress components\"\n"
                              "location position=INTEGRATION_POINT\n"
                              "section-point 1 \"SNEG, (fraction = -1.0)\"\n"
                              "section-point 2 \"SPOS, (fraction = 1.0)\"\n"
                              "block position=INTEGRATION_POINT instance=\"PART-1-1\" values=1 width=4 elements=1 "
                              "section-point=1\n"
                              "element-labels 1\nintegration-points 1\ndata 10 20 0 5\n"
                              "block position=ELEMENT_NODAL instance=\"PART-1-1\" values=4 width=4 elements=1 "
                              "section-point=1\n"
                              "element-labels 1 1 1 1\nnode-labels 1 2 3 4\n"
                              "data 10 20 0 5  10 20 0 5  10 20 0 5  10 20 0 5\n";
    writeBytes(path("plate.odb"), plate);
    const RunResult r = runQuendor(m_dir, {"plate.odb", "-vdmodb"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The same values at the same labelled nodes and element nodes as the direct route writes.
    writeBytes(path("direct.odb"), plate);
    const RunResult direct = runQuendor(m_dir, {"direct.odb"});
    EXPECT_EQ(direct.exitCode, 0) << direct.out << direct.err;
    const auto valuesOf = [](const std::string& dump, const std::string& result, const std::string& type) {
        std::vector<std::string> found;
        std::istringstream lines(dump);
        for (std::string line; std::getline(lines, line);) {
            const std::string head = "value\t" + result + "\t" + type + "\t";
            if (line.compare(0, head.size(), head) != 0)
                continue;
            // The entity and its values, without the state's id.
            const std::string rest = line.substr(head.size());
            found.push_back(rest.substr(rest.find('\t') + 1));
        }
        return found;
    };
    const std::string bridge = checkQelm(path("plate.qelm"), {}, true);
    const std::string own = checkQelm(path("direct.qelm"), {}, true);
    const std::vector<std::string> u = valuesOf(bridge, "Displacement", "Vector");
    EXPECT_EQ(u, (std::vector<std::string>{"1\t0 0 0", "2\t0.100000001 0 0", "3\t0.100000001 0.100000001 0",
                                           "4\t0 0.100000001 0"}))
        << bridge;
    EXPECT_EQ(u, valuesOf(own, "Spatial displacement (U)", "Displacement")) << own;
    const std::vector<std::string> stress = valuesOf(bridge, "Stress", "Tensor");
    EXPECT_EQ(stress.size(), 4u) << bridge;
    EXPECT_EQ(stress, valuesOf(own, "Stress components (S)", "Tensor")) << own;
}

// The values of a dump's results: per result name, its lines without the state's id (entity
// and values).
std::map<std::string, std::vector<std::string>> OdbValuesByResult(const std::string& dump)
{
    std::map<std::string, std::vector<std::string>> found;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 6, "value\t") != 0)
            continue;
        std::vector<std::string> f;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            f.push_back(line.substr(at, tab - at));
        f.push_back(line.substr(at));
        if (f.size() < 6)
            continue;
        found[f[1] + "|" + f[2]].push_back(f[4] + "\t" + f[5]);
    }
    return found;
}

// A fixture with values of the element and node kinds: nodal, centroid, integration-point (with
// the element-nodal values the API extrapolates from them) and element-nodal values, a
// collapsed element, and a status. Every result converts through "-vdmodb"; those the direct
// route writes too hold the same values at the same labelled nodes and element corners.
TEST_F(OdbRoute, ElementAndNodeFieldsAgreeWithTheDirectRoute)
{
    const std::string fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "PART-1"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
elements 2 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
2 1 2 3 3 5 6 7 7
step "Step-1" procedure="*STATIC"
frame description="Increment 1" value=1 increment=1
field "U" type=VECTOR description="Spatial displacement" components="U1,U2,U3"
location position=NODAL
block position=NODAL instance="PART-1" values=8 width=3
node-labels 1 2 3 4 5 6 7 8
data 1 0 0  2 0 0  3 0 0  4 0 0  5 0 0  6 0 0  7 0 0  8 0.5 0.25
field "S" type=TENSOR_3D_FULL description="Stress components" components="S11,S22,S33,S12,S13,S23"
location position=CENTROID
location position=ELEMENT_NODAL
block position=CENTROID instance="PART-1" values=2 width=6 elements=2
element-labels 1 2
data 1 2 3 4 5 6  7 8 9 10 11 12
block position=ELEMENT_NODAL instance="PART-1" values=8 width=6 elements=1
element-labels 1 1 1 1 1 1 1 1
node-labels 1 2 3 4 5 6 7 8
data 10 0 0 0 0 1  20 0 0 0 0 0  30 0 0 0 0 0  40 0 0 0 0 0  50 0 0 0 0 0  60 0 0 0 0 0  70 0 0 0 0 0  80 0 0 0 1 0
field "TEMP" type=SCALAR description="Temperature"
location position=INTEGRATION_POINT
block position=INTEGRATION_POINT instance="PART-1" values=2 width=1 elements=2
element-labels 1 2
integration-points 1 1
data 300 400
block position=ELEMENT_NODAL instance="PART-1" values=16 width=1 elements=2
element-labels 1 1 1 1 1 1 1 1  2 2 2 2 2 2 2 2
node-labels 1 2 3 4 5 6 7 8  1 2 3 3 5 6 7 7
data 301 302 303 304 305 306 307 308  401 402 403 404 405 406 407 408
field "STATUS" type=SCALAR description="Status"
location position=WHOLE_ELEMENT
block position=WHOLE_ELEMENT instance="PART-1" values=2 width=1 elements=2
element-labels 1 2
data 1 0
)FIXTURE";
    writeBytes(path("kinds.odb"), fixture);
    const RunResult bridge = runQuendor(m_dir, {"kinds.odb", "-vdmodb"});
    ASSERT_EQ(bridge.exitCode, 0) << bridge.out << bridge.err;
    EXPECT_EQ(bridge.err, "");
    writeBytes(path("direct.odb"), fixture);
    const RunResult direct = runQuendor(m_dir, {"direct.odb"});
    ASSERT_EQ(direct.exitCode, 0) << direct.out << direct.err;
    const std::string bridgeDump = checkQelm(path("kinds.qelm"), {}, true);
    const std::string directDump = checkQelm(path("direct.qelm"), {}, true);
    auto b = OdbValuesByResult(bridgeDump);
    auto d = OdbValuesByResult(directDump);
    const std::string both = bridgeDump + "\n-----\n" + directDump;
    // Nodal values.
    EXPECT_EQ(b["Displacement|Vector"].size(), 8u) << both;
    EXPECT_EQ(b["Displacement|Vector"], d["Spatial displacement (U)|Displacement"]) << both;
    EXPECT_EQ(b["Displacement|Vector"][7], "8\t8 0.5 0.25");
    // Element-nodal values of element 1 at its corners (the full tensor in the kit's order),
    // and the centroid values of element 2, which has no element-nodal values, at each corner.
    const std::vector<std::string>& bs = b["Stress|Tensor"];
    const std::vector<std::string>& ds = d["Stress components (S)|Tensor"];
    ASSERT_EQ(bs.size(), 16u) << both;
    ASSERT_GE(ds.size(), 8u) << both;
    EXPECT_EQ(std::vector<std::string>(bs.begin(), bs.begin() + 8), std::vector<std::string>(ds.begin(), ds.begin() + 8));
    EXPECT_EQ(bs[0], "#0\t10 0 0 0 1 0");
    const auto element2 = std::find(ds.begin(), ds.end(), "2\t7 8 9 10 12 11");
    EXPECT_NE(element2, ds.end()) << both;
    for (std::size_t k = 8; k < 16; ++k)
        EXPECT_EQ(bs[k], "#" + std::to_string(k) + "\t7 8 9 10 12 11");
    // Integration points read through the element-nodal values extrapolated from them; the
    // collapsed element fills its repeated corners in turn.
    const std::vector<std::string>& bt = b["Temperature|Scalar"];
    ASSERT_EQ(bt.size(), 16u) << both;
    EXPECT_EQ(bt, d["Temperature (TEMP)|Scalar"]) << both;
    EXPECT_EQ(bt[11], "#11\t404");
    // The status: 1 (deleted) where the database's status is 0.
    EXPECT_EQ(b["Deleted Entities|Scalar"], (std::vector<std::string>{"1\t0", "2\t1"})) << both;
}

// A planar part with edge values and a stress in a local system, a complex load, and a display
// body moved by a reference node of another instance: the results convert through "-vdmodb"
// with the values the fixture holds.
TEST_F(OdbRoute, EdgeComplexLocalAndDisplayBodyFieldsConvert)
{
    const std::string fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "P" space=TWO_D_PLANAR
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=CPS4 geometry=11 nodes=4
1 1 2 3 4
instance "REF"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 9
display-body "DB1" instance="P" node1=9 node1-instance="REF"
step "Step-1" procedure="*STEADY STATE DYNAMICS" domain=FREQUENCY
frame description="Mode 1" value=5 increment=1
field "U" type=VECTOR description="Spatial displacement" components="U1,U2"
location position=NODAL
block position=NODAL instance="P" values=4 width=3
node-labels 1 2 3 4
data 100 100 0  100 100 0  100 100 0  100 100 0
block position=NODAL instance="REF" values=1 width=3
node-labels 9
data 1 2 0
field "CF" type=VECTOR complex=yes description="Point loads" components="CF1,CF2"
location position=NODAL
block position=NODAL instance="P" values=1 width=3
node-labels 3
data 7 8 0
conjugate-data 3 4 0
field "P" type=SCALAR description="Pressure"
location position=ELEMENT_FACE
block position=ELEMENT_FACE instance="P" values=2 width=1 elements=1
element-labels 1 1
faces 12 11
data 5 6
field "S" type=TENSOR_2D_PLANAR description="Stress components" components="S11,S22,S33,S12"
location position=CENTROID
block position=CENTROID instance="P" values=1 width=4 elements=1 orientation-width=2
element-labels 1
data 1 2 3 4
orientations 0 1
)FIXTURE";
    writeBytes(path("planar.odb"), fixture);
    const RunResult bridge = runQuendor(m_dir, {"planar.odb", "-vdmodb"});
    ASSERT_EQ(bridge.exitCode, 0) << bridge.out << bridge.err;
    EXPECT_EQ(bridge.err, "");
    const std::string dump = checkQelm(path("planar.qelm"), {}, true);
    auto b = OdbValuesByResult(dump);
    // The display body's nodes move as its reference node (no rotation given: none).
    EXPECT_EQ(b["Displacement|Vector"],
              (std::vector<std::string>{"1\t1 2 0", "2\t1 2 0", "3\t1 2 0", "4\t1 2 0", "9\t1 2 0"}))
        << dump;
    // Complex values as their real and imaginary parts.
    EXPECT_EQ(b["External Applied Force(Real)|Vector"][2], "3\t7 8 0") << dump;
    EXPECT_EQ(b["External Applied Force(Imaginary)|Vector"][2], "3\t3 4 0") << dump;
    // The stress in its local system (a turn of 0 about z), in the kit's order.
    EXPECT_EQ(b["Stress|Tensor"].front(), "1\t1 2 3 4 0 0") << dump;
    // The edge values are read (the reader kit's tests read them back) but the export writes
    // no results on element edges.
    for (const auto& r : b)
        EXPECT_EQ(r.first.find("Pressure"), std::string::npos) << r.first;
}
// The numbers of a dump's value lines of one result, in line order: entity and values.
std::vector<std::vector<double>> OdbNumbers(const std::vector<std::string>& lines)
{
    std::vector<std::vector<double>> out;
    for (const std::string& line : lines) {
        std::istringstream in(line.substr(line.find('\t') + 1));
        std::vector<double> v;
        for (double x; in >> x;)
            v.push_back(x);
        out.push_back(v);
    }
    return out;
}

void ExpectOdbValues(const std::vector<std::vector<double>>& got, const std::vector<std::vector<double>>& want,
                     const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " item " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 1e-5) << what << " item " << i << " component " << k;
    }
}

// Values given in a local system turned 90 degrees about z (the quaternion (0, 0, 1, 1), of
// length sqrt 2, normalised): local x is global y, local y is global -x. By hand:
// - the vector (1, 2, 3) is 1 (0, 1, 0) + 2 (-1, 0, 0) + 3 (0, 0, 1) = (-2, 1, 3);
// - the stress S11..S33 = 1, 2, 3, S12 = 4, S13 = 5, S23 = 6 is, with x' = y and y' = -x:
//   XX = S22 = 2, YY = S11 = 1, ZZ = 3, XY = -S12 = -4, YZ = S13 = 5, XZ = -S23 = -6.
// Both routes give these (the output's order is XX, YY, ZZ, XY, YZ, XZ). The element-nodal
// temperatures name their nodes in the reverse of the element's order: each lands at its own
// node, node k receiving 10 k.
TEST_F(OdbRoute, LocalSystemsAndElementNodeOrderGiveTheSameGlobalValuesOnBothRoutes)
{
    const std::string fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "P"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
elements 1 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
step "Step-1" procedure="*STATIC"
frame description="Increment 1" value=1 increment=1
field "U" type=VECTOR description="Spatial displacement" components="U1,U2,U3"
location position=NODAL
block position=NODAL instance="P" values=8 width=3 orientation-width=4
node-labels 1 2 3 4 5 6 7 8
data 1 2 3  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0
orientations 0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1  0 0 1 1
field "S" type=TENSOR_3D_FULL description="Stress components" components="S11,S22,S33,S12,S13,S23"
location position=CENTROID
block position=CENTROID instance="P" values=1 width=6 elements=1 orientation-width=4
element-labels 1
data 1 2 3 4 5 6
orientations 0 0 1 1
field "HFL" type=VECTOR description="Heat flux vector" components="HFL1,HFL2,HFL3"
location position=CENTROID
block position=CENTROID instance="P" values=1 width=3 elements=1 orientation-width=2
element-labels 1
data 1 2 3
orientations 1 1
field "TEMP" type=SCALAR description="Temperature"
location position=ELEMENT_NODAL
block position=ELEMENT_NODAL instance="P" values=8 width=1 elements=1
element-labels 1 1 1 1 1 1 1 1
node-labels 8 7 6 5 4 3 2 1
data 80 70 60 50 40 30 20 10
)FIXTURE";
    writeBytes(path("bridge.odb"), fixture);
    writeBytes(path("direct.odb"), fixture);
    const RunResult bridge = runQuendor(m_dir, {"bridge.odb", "-vdmodb"});
    ASSERT_EQ(bridge.exitCode, 0) << bridge.out << bridge.err;
    const RunResult direct = runQuendor(m_dir, {"direct.odb"});
    ASSERT_EQ(direct.exitCode, 0) << direct.out << direct.err;
    const std::string bridgeDump = checkQelm(path("bridge.qelm"), {}, true);
    const std::string directDump = checkQelm(path("direct.qelm"), {}, true);
    auto b = OdbValuesByResult(bridgeDump);
    auto d = OdbValuesByResult(directDump);
    const std::string both = bridgeDump + "\n-----\n" + directDump;

    std::vector<std::vector<double>> u(8, std::vector<double>{0, 0, 0});
    u[0] = {-2, 1, 3};
    ExpectOdbValues(OdbNumbers(d["Spatial displacement (U)|Displacement"]), u, "direct U\n" + both);
    ExpectOdbValues(OdbNumbers(b["Displacement|Vector"]), u, "bridge U\n" + both);

    const std::vector<std::vector<double>> stress = {{2, 1, 3, -4, 5, -6}};
    ExpectOdbValues(OdbNumbers(d["Stress components (S)|Tensor"]), stress, "direct S\n" + both);
    ExpectOdbValues(OdbNumbers(b["Stress|Tensor"]), stress, "bridge S\n" + both);

    // The heat flux's system is a turn about z given by (z, w) = (1, 1): the same turn.
    const std::vector<std::vector<double>> flux = {{-2, 1, 3}};
    ExpectOdbValues(OdbNumbers(d["Heat flux vector (HFL)|Vector"]), flux, "direct HFL\n" + both);
    ExpectOdbValues(OdbNumbers(b["Heat Flux|Vector"]), flux, "bridge HFL\n" + both);

    std::vector<std::vector<double>> temperatures;
    for (int k = 1; k <= 8; ++k)
        temperatures.push_back({10.0 * k});
    ExpectOdbValues(OdbNumbers(d["Temperature (TEMP)|Scalar"]), temperatures, "direct TEMP\n" + both);
    ExpectOdbValues(OdbNumbers(b["Temperature|Scalar"]), temperatures, "bridge TEMP\n" + both);
}

// Values in a local system turned 90 degrees about x (the quaternion (1, 0, 0, 1), normalised):
// local x is global x, local y is global z, local z is global -y, so the global components
// read X = x', Y = -z', Z = y'. By hand:
// - a tensor T' (11, 22, 33, 12, 13, 23) = (1, 2, 3, 4, 5, 6) gives XX = T'11 = 1,
//   YY = T'33 = 3, ZZ = T'22 = 2, XY = -T'13 = -5, YZ = -T'32 = -6, XZ = T'12 = 4;
// - a planar tensor (11, 22, 33, 12) = (1, 2, 3, 4) has T'13 = T'23 = 0: (1, 3, 2, 0, 0, 4);
// - a surface tensor (11, 22, 12) = (1, 2, 4) has T'33 = 0 too: (1, 0, 2, 0, 0, 4) (for a
//   strain the engineering shear 4 is halved before and doubled after: the same);
// - a two-component vector (1, 2) is (1, 2, 0) locally: (1, 0, 2); a vector (1, 2, 3) is (1, -3, 2).
// The output's order is XX, YY, ZZ, XY, YZ, XZ. The shell of cases b and c lies in the xz plane,
// so that its own element system is this turn: its values are turned as the bridge reads them.
// a: tensors other than stress and strain (a strain rate, an output the bridge knows by no
//    name, whose components it writes one by one) in systems unlike the elements' own: the
//    bridge leaves their systems to the reader, which turns them as a stress.
// b: section moments: the direct route turns them as any vector; the bridge keeps them in the
//    section's system, in the shell resultant slots 4 to 6 (the layout of section results).
// c: planar and surface tensors and two-component vectors gain their out-of-plane parts.
TEST_F(OdbRoute, LocalSystemsTurnedOutOfThePlaneGiveWholeGlobalValues)
{
    const std::string brick = "instance \"P\"\nnodes 8\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 0 0 1\n6 1 0 1\n"
                              "7 1 1 1\n8 0 1 1\nelements 1 type=C3D8 geometry=16 nodes=8\n1 1 2 3 4 5 6 7 8\n";
    const std::string shell = "instance \"P\"\nnodes 4\n1 0 0 0\n2 1 0 0\n3 1 0 1\n4 0 0 1\n"
                              "elements 1 type=S4R geometry=11 nodes=4\n1 1 2 3 4\n";
    auto field = [](const std::string& name, const std::string& type, const std::string& description,
                    const std::string& components, const std::string& position, int width,
                    const std::string& data) {
        const bool nodal = position == "NODAL";
        return "field \"" + name + "\" type=" + type + " description=\"" + description + "\" components=\"" +
               components + "\"\nlocation position=" + position + "\nblock position=" + position +
               " instance=\"P\" values=1 width=" + std::to_string(width) + (nodal ? "" : " elements=1") +
               " orientation-width=4\n" + (nodal ? "node-labels 1" : "element-labels 1") + "\ndata " + data +
               "\norientations 1 0 0 1\n";
    };
    struct Check
    {
        bool bridge;
        std::string result;
        std::vector<std::vector<double>> want;
    };
    struct Case
    {
        std::string name;
        std::string fixture;
        std::vector<Check> checks;
    };
    const std::vector<double> full = {1, 3, 2, -5, -6, 4};
    const std::vector<Case> cases = {
        {"a",
         brick + "step \"Step-1\" procedure=\"*STATIC\"\nframe description=\"Increment 1\" value=1 increment=1\n" +
             field("ER", "TENSOR_3D_FULL", "Strain rate", "ER11,ER22,ER33,ER12,ER13,ER23", "CENTROID", 6,
                   "1 2 3 4 5 6") +
             field("MYT", "TENSOR_3D_FULL", "My tensor", "MYT11,MYT22,MYT33,MYT12,MYT13,MYT23", "CENTROID", 6,
                   "1 2 3 4 5 6"),
         {{false, "Strain rate (ER)|Tensor", {full}},
          {true, "Strain Rate|Tensor", {full}},
          {false, "My tensor (MYT)|Tensor", {full}},
          {true, "1 MYT|Scalar", {{1}}},
          {true, "2 MYT|Scalar", {{3}}},
          {true, "3 MYT|Scalar", {{2}}},
          {true, "4 MYT|Scalar", {{-5}}},
          {true, "5 MYT|Scalar", {{-6}}},
          {true, "6 MYT|Scalar", {{4}}}}},
        {"b",
         shell + "step \"Step-1\" procedure=\"*STATIC\"\nframe description=\"Increment 1\" value=1 increment=1\n" +
             field("SM", "VECTOR", "Section moments", "SM1,SM2,SM3", "CENTROID", 3, "1 2 3"),
         {{false, "Section moments (SM)|Vector", {{1, -3, 2}}},
          {true, "1 Stress and Moment Resultant|Scalar", {{0}}},
          {true, "4 Stress and Moment Resultant|Scalar", {{1}}},
          {true, "5 Stress and Moment Resultant|Scalar", {{2}}},
          {true, "6 Stress and Moment Resultant|Scalar", {{3}}}}},
        {"c",
         shell + "step \"Step-1\" procedure=\"*STATIC\"\nframe description=\"Increment 1\" value=1 increment=1\n" +
             field("U", "VECTOR", "Spatial displacement", "U1,U2", "NODAL", 2, "1 2") +
             field("S", "TENSOR_3D_PLANAR", "Stress components", "S11,S22,S33,S12", "CENTROID", 4, "1 2 3 4") +
             field("LE", "TENSOR_3D_SURFACE", "Logarithmic strain components", "LE11,LE22,LE12", "CENTROID", 3,
                   "1 2 4") +
             field("HFL", "VECTOR", "Heat flux vector", "HFL1,HFL2", "CENTROID", 2, "1 2"),
         {{false, "Spatial displacement (U)|Displacement", {{1, 0, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
          {true, "Displacement|Vector", {{1, 0, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
          {false, "Stress components (S)|Tensor", {{1, 3, 2, 0, 0, 4}}},
          {true, "Stress|Tensor", {{1, 3, 2, 0, 0, 4}}},
          {false, "Logarithmic strain components (LE)|Tensor", {{1, 0, 2, 0, 0, 4}}},
          {true, "Logarithmic Strain|Tensor", {{1, 0, 2, 0, 0, 4}}},
          {false, "Heat flux vector (HFL)|Vector", {{1, 0, 2}}},
          {true, "Heat Flux|Vector", {{1, 0, 2}}}}},
    };
    for (const Case& c : cases) {
        const std::string fixture = "QUENDOR-ODB-FIXTURE 1\n" + c.fixture;
        writeBytes(path(c.name + "-bridge.odb"), fixture);
        writeBytes(path(c.name + "-direct.odb"), fixture);
        const RunResult bridge = runQuendor(m_dir, {c.name + "-bridge.odb", "-vdmodb"});
        ASSERT_EQ(bridge.exitCode, 0) << c.name << "\n" << bridge.out << bridge.err;
        const RunResult direct = runQuendor(m_dir, {c.name + "-direct.odb"});
        ASSERT_EQ(direct.exitCode, 0) << c.name << "\n" << direct.out << direct.err;
        const std::string bridgeDump = checkQelm(path(c.name + "-bridge.qelm"), {}, true);
        const std::string directDump = checkQelm(path(c.name + "-direct.qelm"), {}, true);
        auto b = OdbValuesByResult(bridgeDump);
        auto d = OdbValuesByResult(directDump);
        for (const Check& k : c.checks)
            ExpectOdbValues(OdbNumbers((k.bridge ? b : d)[k.result]), k.want,
                            c.name + (k.bridge ? " bridge " : " direct ") + k.result + "\n" + bridgeDump +
                                "\n-----\n" + directDump);
    }
}

// A database that the bridge writes from a kit model converts through both routes with the
// same nodes, elements and values at the same labelled nodes and elements.
TEST_F(OdbRoute, ADatabaseTheBridgeWroteConvertsThroughBothRoutes)
{
    vdm_odbInstall();
    odb_initializeAPI();
    ASSERT_EQ(OdbWriteModelFile(path("written.odb")), 0);
    const RunResult bridge = runQuendor(m_dir, {"written.odb", "-vdmodb", "-out", "bridge.qelm"});
    ASSERT_EQ(bridge.exitCode, 0) << bridge.out << bridge.err;
    const RunResult direct = runQuendor(m_dir, {"written.odb", "-out", "direct.qelm"});
    ASSERT_EQ(direct.exitCode, 0) << direct.out << direct.err;
    const std::string b = checkQelm(path("bridge.qelm"), {}, true);
    const std::string d = checkQelm(path("direct.qelm"), {}, true);
    const std::string both = b + "\n-----\n" + d;
    // The same mesh: 13 nodes at the written coordinates and 4 elements.
    auto mesh = [](const std::string& dump, const char* head) {
        std::vector<std::string> lines;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, std::strlen(head), head) == 0)
                lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(mesh(b, "node ").size(), 13u) << both;
    EXPECT_EQ(mesh(b, "node "), mesh(d, "node ")) << both;
    // The elements of the instances alike; the spring of the root assembly between the two
    // instances is one that the direct route does not convert.
    std::vector<std::string> elements = mesh(b, "element ");
    EXPECT_EQ(elements.size(), 4u) << both;
    elements.erase(std::remove(elements.begin(), elements.end(), "element 41 Beam 105 106"), elements.end());
    EXPECT_EQ(elements, mesh(d, "element ")) << both;
    auto bv = OdbValuesByResult(b);
    auto dv = OdbValuesByResult(d);
    EXPECT_EQ(bv["Displacement|Vector"], dv["Spatial displacement (U)|Displacement"]) << both;
    EXPECT_EQ(bv["Displacement|Vector"].size(), 13u) << both;
    EXPECT_EQ(bv["Displacement|Vector"][12], "113\t13 0.5 0.25");
    // The stress of the shell and the block; the direct route leaves the others undefined.
    auto withValues = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.find("undef") == std::string::npos && line.find("\t0 0 0 0 0 0") == std::string::npos)
                kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(withValues(bv["Stress|Tensor"]), (std::vector<std::string>{"11\t1 2 3 4 5 6", "31\t10 20 30 40 50 60"}))
        << both;
    EXPECT_EQ(withValues(bv["Stress|Tensor"]), withValues(dv["Stress components (S)|Tensor"])) << both;
}

TEST_F(OdbRoute, TheUpgradeMatrix)
{
    const std::string yes = "y\n";
    const std::string no = "x\nY\nn";
    const std::string prompt = "File requires and upgrade to this version of ODB API\nOk to proceed [y/n] ?\n";
    struct Case
    {
        const char* name;
        bool needsUpgrade;
        bool copyExists;
        std::vector<std::string> options;
        const std::string* input; // null: standard input is empty
        int exitCode;
        std::string text;         // printed between the header and the conversion (or the end)
        bool converted;
        const char* convertedInstance; // ORIGINAL (the input itself) or COPY (the upgraded copy)
        bool copyWritten;              // the upgraded copy is there afterwards, made by this run
    };
    const std::string found = "Found ./a_upg.odb\n";
    const std::vector<Case> cases = {
        {"no upgrade needed", false, false, {}, nullptr, 0, "", true, "ORIGINAL", false},
        {"no upgrade needed, -upgrade converts", false, false, {"-upgrade"}, nullptr, 0, "", true, "ORIGINAL", false},
        {"silent upgrade", true, false, {"-silent"}, nullptr, 0, "", true, "ORIGINAL", true},
        {"silent upgrade only", true, false, {"-silent_upgrade", "-upgrade"}, nullptr, 0, "", false, "", true},
        {"answer y", true, false, {}, &yes, 0, prompt, true, "ORIGINAL", true},
        {"answer y, upgrade only", true, false, {"-upgrade"}, &yes, 0, prompt, false, "", true},
        {"other answers are skipped, then n", true, false, {}, &no, 0, prompt, false, "", false},
        {"no answer", true, false, {}, nullptr, 1,
         prompt + "\tERROR : no answer to the upgrade question (standard input ended)\n\n", false, "", false},
        {"copy exists, silent", true, true, {"-silent"}, nullptr, 0,
         "\tWARNING : file had already been upgraded. " + found +
             "\tSkipping upgrade and using this file for Qelm conversion\n"
             "\tDelete the upgraded file and restart to force conversion\n\n",
         true, "COPY", false},
        {"copy exists, silent upgrade only", true, true, {"-silent", "-upgrade"}, nullptr, 0,
         "\tWARNING : file had already been upgraded. " + found +
             "\tSkipping upgrade and using this file for Qelm conversion\n"
             "\tDelete the upgraded file and restart to force conversion\n\n",
         true, "COPY", false},
        {"copy exists", true, true, {}, &yes, 255,
         "\tERROR : file has already been upgraded. " + found + "\tDelete the upgraded file or use it for Qelm "
                                                                "conversion\n\n" + usage(),
         false, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unlink(path("a_upg.odb").c_str());
        unlink(path("a.qelm").c_str());
        writeBytes(path("a.odb"), odbFixture("ORIGINAL", c.needsUpgrade));
        if (c.copyExists)
            writeBytes(path("a_upg.odb"), odbFixture("COPY", false));
        std::vector<std::string> args = {"a.odb"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = runQuendor(m_dir, args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        const std::string header = odbHeader("a.odb", "a.qelm");
        ASSERT_EQ(r.out.rfind(header, 0), 0u) << r.out;
        const std::string rest = r.out.substr(header.size());
        if (c.converted)
        {
            EXPECT_EQ(rest.rfind(c.text + "Opening ODB file\n", 0), 0u) << rest;
            EXPECT_EQ(checkQelm(path("a.qelm")),
                      std::string("nodes 2 elements 1 triangles 0 values 0 states 1 names ") + c.convertedInstance);
        }
        else
        {
            EXPECT_EQ(rest, c.text);
            EXPECT_EQ(readBytes(path("a.qelm")), "");
        }
        EXPECT_EQ(readBytes(path("a.odb")), odbFixture("ORIGINAL", c.needsUpgrade)) << "the input stays as it was";
        if (c.copyWritten)
            EXPECT_EQ(readBytes(path("a_upg.odb")), odbFixture("ORIGINAL", false));
        else if (c.copyExists)
            EXPECT_EQ(readBytes(path("a_upg.odb")), odbFixture("COPY", false));
        else
            EXPECT_EQ(readBytes(path("a_upg.odb")), "");
        for (const std::string& entry : entriesOf(m_dir))
            EXPECT_EQ(entry.find(".part"), std::string::npos) << entry;
    }

    // The copy lies beside an input in another folder, named with '/'.
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    writeBytes(path("sub/b.odb"), odbFixture("SUB", true));
    const RunResult sub = runQuendor(m_dir, {"sub/b.odb", "-silent"});
    EXPECT_EQ(sub.exitCode, 0) << sub.out << sub.err;
    EXPECT_EQ(readBytes(path("sub/b_upg.odb")), odbFixture("SUB", false));
    EXPECT_EQ(checkQelm(path("sub/b.qelm")), "nodes 2 elements 1 triangles 0 values 0 states 1 names SUB");
    const RunResult again = runQuendor(m_dir, {"sub/b.odb", "-silent"});
    EXPECT_NE(again.out.find("\tWARNING : file had already been upgraded. Found sub/b_upg.odb\n"), std::string::npos)
        << again.out;

    // The output may not replace the upgraded copy that the conversion reads.
    unlink(path("a_upg.odb").c_str());
    writeBytes(path("a.odb"), odbFixture("ORIGINAL", true));
    const RunResult onCopy = runQuendor(m_dir, {"a.odb", "-silent", "-out", "a_upg.odb"});
    EXPECT_EQ(onCopy.exitCode, 1);
    EXPECT_EQ(onCopy.out, odbHeader("a.odb", "a_upg.odb") +
                              "\tERROR : output file a_upg.odb is the upgraded input file; name another output file "
                              "with \"-out\"\n\n");
    EXPECT_EQ(readBytes(path("a_upg.odb")), odbFixture("ORIGINAL", false));
}

TEST_F(OdbRoute, FilesThatAreNotFixturesEndWithTheApisTextAndExitCode1)
{
    struct Case
    {
        std::string bytes;
        std::string text; // after the file's name
    };
    const std::vector<Case> cases = {
        {"data", " is not an output database: its first line does not begin with \"QUENDOR-ODB-FIXTURE\"."},
        {std::string("HKSRD0\0\0\0\0\0\x02", 12),
         " is an output database written by the analysis program. This build has no access to the analysis "
         "program's output-database API and reads only output-database fixtures (text files that begin with "
         "\"QUENDOR-ODB-FIXTURE\")."},
        {odbFixture("P", false) + "elements 1 type=T3D2 geometry=3 nodes=2\n8 1 9\n",
         ": line 9: element 8 uses node 9, which instance \"P\" does not have"},
    };
    for (const Case& c : cases)
    {
        writeBytes(path("bad.odb"), c.bytes);
        const RunResult r = runQuendor(m_dir, {"bad.odb"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "bad.odb" + c.text + "\nODB Application exited with error(s)\n");
        const std::string header = odbHeader("bad.odb", "bad.qelm");
        // The damaged fixture fails when it is opened, after the title.
        EXPECT_TRUE(r.out == header || withoutTimes(r.out) == header + "Opening ODB file\n----------------\n") << r.out;
        EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"bad.odb"}));
    }

    const RunResult missing = runQuendor(m_dir, {"missing.odb"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, banner() + "\tERROR : file missing.odb does not have read access\n\n" + usage());
}

// A cube of 2 x 2 x 2 hexahedra (node label 1 + x + 3y + 9z at (x, y, z)) with the nodal field
// U = (label, 0, label / 10).
std::string cubeOdbFixture()
{
    auto label = [](int x, int y, int z) { return 1 + x + 3 * y + 9 * z; };
    std::ostringstream text;
    text << "QUENDOR-ODB-FIXTURE 1\ninstance \"P\"\nnodes 27\n";
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                text << label(x, y, z) << " " << x << " " << y << " " << z << "\n";
    text << "elements 8 type=C3D8 geometry=16 nodes=8\n";
    int element = 1;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                text << element++ << " " << label(x, y, z) << " " << label(x + 1, y, z) << " "
                     << label(x + 1, y + 1, z) << " " << label(x, y + 1, z) << " " << label(x, y, z + 1) << " "
                     << label(x + 1, y, z + 1) << " " << label(x + 1, y + 1, z + 1) << " " << label(x, y + 1, z + 1)
                     << "\n";
    text << "step \"S\"\nframe description=\"F\" value=2\n"
            "field \"U\" type=VECTOR description=\"Spatial displacement\"\n"
            "location position=NODAL\nblock position=NODAL instance=\"P\" values=27 width=3\nnode-labels";
    for (int n = 1; n <= 27; ++n)
        text << " " << n;
    text << "\ndata";
    for (int n = 1; n <= 27; ++n)
        text << "  " << n << " 0 " << n / 10.0;
    text << "\n";
    return text.str();
}

std::vector<double> numbersOf(const std::string& list)
{
    std::vector<double> out;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::stod(item));
    return out;
}

// "-surface_only": the full model is read back and its skin written under the output's name,
// with the full model's displacements (absolute positions) on the kept nodes; nothing else is
// left in the folder.
TEST_F(OdbRoute, SurfaceOnlyWritesTheSkinWithTheResults)
{
    writeBytes(path("m.odb"), cubeOdbFixture());
    const RunResult r = runQuendor(m_dir, {"m.odb", "-surface_only"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string dashes(75, '-');
    EXPECT_NE(r.out.find("\n" + dashes + "\nConverting to surface model.\n" + dashes + "\n\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Model successfully converted to Qelm.\n"), std::string::npos) << r.out;
    EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"m.odb", "m.qelm"}));

    std::vector<double> nodes, values;
    std::string group;
    for (const std::string& line : dumpLines(path("m.qelm")))
    {
        std::istringstream in(line);
        std::string kind, id, count, flag, list;
        in >> kind;
        if (kind == "nodes")
        {
            in >> id >> count >> flag;
            for (std::string xyz; in >> xyz;)
                for (double v : numbersOf(xyz))
                    nodes.push_back(v);
        }
        else if (kind == "values")
        {
            std::string mapTo, dimension;
            in >> id >> mapTo >> dimension >> count >> list;
            values = numbersOf(list);
        }
        else if (kind == "group")
        {
            std::string block, type;
            in >> block >> type >> count;
            group = type + " " + count;
        }
    }
    // The 24 boundary quadrilaterals and their 26 nodes (the centre node is not on the skin).
    EXPECT_EQ(group, "Quad 24");
    ASSERT_EQ(nodes.size(), 26u * 3);
    ASSERT_EQ(values.size(), nodes.size());
    for (size_t k = 0; k < nodes.size(); k += 3)
    {
        const int label = 1 + static_cast<int>(nodes[k]) + 3 * static_cast<int>(nodes[k + 1]) +
                          9 * static_cast<int>(nodes[k + 2]);
        EXPECT_NEAR(values[k], nodes[k] + label, 1e-5) << label;
        EXPECT_NEAR(values[k + 1], nodes[k + 1], 1e-5) << label;
        EXPECT_NEAR(values[k + 2], nodes[k + 2] + label / 10.0, 1e-5) << label;
    }
}

TEST_F(OdbRoute, SetsAndFieldOutputsConvert)
{
    // A set of the instance, one of the assembly and a nodal field, extracted sequentially.
    writeBytes(path("m.odb"), odbFixture("P", false) +
                                  "element-set \"E\" 1\n7\nassembly\nelement-set \"A\" 1 \"P\" 1 7\n"
                                  "step \"S\"\nframe description=\"F\" value=2\n"
                                  "field \"U\" type=VECTOR description=\"Spatial displacement\"\n"
                                  "location position=NODAL\nblock position=NODAL instance=\"P\" values=2 width=3\n"
                                  "node-labels 2 1\ndata 4 5 6  1 2 3\n");
    const RunResult seq = runQuendor(m_dir, {"m.odb", "-seq", "-verbose"});
    EXPECT_EQ(seq.exitCode, 0) << seq.out << seq.err;
    for (const char* line : {"Writing element set contributions of instance P\n\tContributions to assembly set A\n"
                             "\tInstance element set  E\n",
                             "Exporting model results (sequential)\n", "\t\tWriting field U\n"})
        EXPECT_NE(seq.out.find(line), std::string::npos) << line << "\n" << seq.out;
    std::vector<std::string> written;
    for (const std::string& line : dumpLines(path("m.qelm")))
    {
        if (line.rfind("set ", 0) == 0 || line.rfind("result", 0) == 0 || line.rfind("values ", 0) == 0)
            written.push_back(line);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"set 1 1 A true 1 Elements:1:7", "set 2 2 E true 1 Elements:1:7",
                                                 "values 1 1 3 2 1,2,3,4,5,6",
                                                 "result 1 Spatial displacement (U) Displacement Node 1 -1 -1",
                                                 "resultstate 1 1 1"}));

    // An unsupported data type is passed over and listed; "-res" keeps only the fields it names.
    writeBytes(path("m.odb"), odbFixture("P", false) + "step \"S\"\nframe\nfield \"B\" type=BOOLEAN\n"
                                                       "field \"Q\" type=12\nfield \"U\" type=VECTOR\n");
    const RunResult r = runQuendor(m_dir, {"m.odb", "-res", "B", "-res", "Q"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\t\t...\t\t>>> frame export done."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("seconds.\n" + std::string(75, '-') +
                         "\n\nA few warnings were issued : \n\n! Unsupported ODB data type BOOLEAN\n"
                         "! Unsupported ODB data type UNDEFINED_DATATYPE\n" +
                         std::string(75, '-') + "\n"),
              std::string::npos)
        << r.out;
}

// A forging analysis: a work piece computed on two or three processors and two dies, written
// for three increments. It opens from a data file or from any processor's result file.
TEST_F(Conversion, ForgingAnalysisConverts)
{
    const std::string dies = " triangles 6 values ";
    const std::string names = " names Press::Upset::billet|p0_billet|p0_billet - 2";
    struct Case
    {
        int processors;
        bool remeshing;
        std::string input;
        std::string summary;
        std::string temperature;
    };
    // Per state: the work piece's nodes (shared faces merged) and tetrahedra, the dies' nodes and
    // triangles; a work piece that does not remesh is written once and moved by its positions.
    const std::vector<Case> cases = {
        {2, true, "p0_billet.don", "nodes 54 elements 42" + dies + "21 states 3" + names,
         "Temperature [node]: 0 1 3 7 5 2 6 4 101 103 107 105"},
        {3, true, "p2_billet00010.fg3", "nodes 66 elements 60" + dies + "21 states 3" + names,
         "Temperature [node]: 0 1 3 7 5 2 6 4 101 103 107 105 201 203 207 205"},
        {3, false, "p1_billet.don", "nodes 34 elements 24" + dies + "24 states 3" + names,
         "Temperature [node]: 0 1 3 7 5 2 6 4 101 103 107 105 201 203 207 205"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string dir = path("run" + std::to_string(n++));
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        forgefixture::Analysis a;
        a.processors = c.processors;
        a.remeshing = c.remeshing;
        ASSERT_TRUE(forgefixture::writeAnalysis(dir, a));
        const RunResult r = runQuendor(dir, {c.input, "-out", "press.qelm"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("Exporting state (ID 2) : 3 out of 3\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        // Four faces per tetrahedron; each processor's first surface triangle lies on face 0 of
        // its second tetrahedron, its second has no value.
        std::string pressure = "Contact pressure [surface]:";
        for (int face = 0; face < 24 * c.processors; ++face)
            pressure += face % 24 == 4 ? " " + std::to_string(1000 + 10 * (face / 24)) : std::string(" undef");
        EXPECT_EQ(checkQelm(dir + "/press.qelm", {"Temperature [node]", "Contact pressure [surface]"}),
                  c.summary + "\n" + c.temperature + "\n" + pressure)
            << c.input;
    }
}

// A work piece that does not remesh keeps the mesh of its first increment: a later increment
// whose nodes of one processor lie elsewhere only moves it, one whose processor holds another
// number of nodes cannot be shown on it and fails its state.
TEST_F(Conversion, ForgingIncrementsKeepTheMeshOfAPartThatDoesNotRemesh)
{
    struct Case
    {
        bool recounted;
        int exitCode;
        std::string line;  // in the output, or the file's summary
    };
    const Case cases[] = {
        {false, 0, "nodes 12 elements 12 triangles 0 values 18 states 3 names Press::Upset::billet"},
        {true, 1,
         "ERROR: The result file of increment 10 of processor 2 holds 9 nodes; the mesh of the part, which does not "
         "remesh, has 8 there\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recounted ? "recounted" : "moved");
        const std::string dir = path(c.recounted ? "recounted" : "moved");
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        forgefixture::Analysis a;
        a.remeshing = false;
        a.dies = false;
        (c.recounted ? a.recounted : a.moved) = {1, 10};
        ASSERT_TRUE(forgefixture::writeAnalysis(dir, a));
        const RunResult r = runQuendor(dir, {"p0_billet.don", "-out", "press.qelm"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.exitCode == 0)
            EXPECT_EQ(checkQelm(dir + "/press.qelm"), c.line);
        else
        {
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
            EXPECT_NE(access((dir + "/press.qelm").c_str(), F_OK), 0);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hostile and odd inputs.

namespace {

// A VTK unstructured grid in ASCII of four points and one tetrahedron (or no cell), with the
// piece's attributes and point data given.
std::string vtuText(const std::string& pieceAttributes, const std::string& pointData = "", bool tetrahedron = true)
{
    const char* const cells[3] = {tetrahedron ? "0 1 2 3" : "", tetrahedron ? "4" : "", tetrahedron ? "10" : ""};
    return "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
           "<UnstructuredGrid><Piece " + pieceAttributes + ">\n<PointData>" + pointData + "</PointData>\n"
           "<Points><DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"ascii\">"
           "0 0 0 1 0 0 0 1 0 0 0 1</DataArray></Points>\n"
           "<Cells><DataArray type=\"Int32\" Name=\"connectivity\" format=\"ascii\">" + cells[0] + "</DataArray>\n"
           "<DataArray type=\"Int32\" Name=\"offsets\" format=\"ascii\">" + cells[1] + "</DataArray>\n"
           "<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">" + cells[2] + "</DataArray></Cells>\n"
           "</Piece></UnstructuredGrid></VTKFile>\n";
}

std::string tetra()
{
    return vtuText("NumberOfPoints=\"4\" NumberOfCells=\"1\"");
}

// A collection of (time step, part, file) data sets.
std::string pvdText(const std::vector<std::vector<std::string>>& dataSets)
{
    std::string rows;
    for (const std::vector<std::string>& d : dataSets)
        rows += "<DataSet timestep=\"" + d[0] + "\" part=\"" + d[1] + "\" file=\"" + d[2] + "\"/>\n";
    return "<VTKFile type=\"Collection\" version=\"0.1\"><Collection>\n" + rows + "</Collection></VTKFile>\n";
}

} // namespace

TEST_F(Conversion, HostileInputsEndQuicklyWithAClearLineAndNoFile)
{
    struct Case
    {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;  // the first is the input
        std::vector<std::string> fifos;  // FIFOs of these names; "z.vtu" a link to /dev/zero
        std::string line;                // in the output
    };
    const std::string hugeName(4 << 20, 'n');
    const std::vector<Case> cases = {
        {"components beyond the data",
         {{"c.vtu", vtuText("NumberOfPoints=\"4\" NumberOfCells=\"1\"",
                            "<DataArray type=\"Float32\" Name=\"x\" NumberOfComponents=\"300000\" format=\"ascii\">1 2"
                            "</DataArray>")}},
         {},
         "ERROR: Error reading Vtu file: data array x declares 300000 components, more than the file holds."},
        {"counts beyond the file",
         {{"p.vtu", vtuText("NumberOfPoints=\"536870912\" NumberOfCells=\"1\"")}},
         {},
         "ERROR: Error reading Vtu file: the piece declares 536870912 points and 1 cells, more than the file holds."},
        {"a part number that ids cannot hold",
         {{"c.pvd", pvdText({{"0", "3000", "m.vtu"}})}, {"m.vtu", tetra()}},
         {},
         "ERROR: Pvd file read error : part number 3000 is out of range (0 to 2146)."},
        {"a time step that is not a number",
         {{"c.pvd", pvdText({{"nan", "0", "m.vtu"}})}, {"m.vtu", tetra()}},
         {},
         "ERROR: Pvd file read error : time step \"nan\" is not a finite number."},
        {"an output database's frame value that is not a number",
         {{"m.odb", odbFixture("P", false) + "step \"S\"\nframe value=nan\n"}},
         {},
         "\tERROR : the reference value of frame 1 of step S is not a finite number\n\tERROR : Qelm writing failed\n"},
        {"an output database's step time beyond single precision",
         {{"m.odb", odbFixture("P", false) + "step \"S\" total-time=1e300\nframe value=1\n"}},
         {},
         "\tERROR : the reference value of frame 1 of step S is not a finite number\n\tERROR : Qelm writing failed\n"},
        {"a FIFO as a member of a collection",
         {{"c.pvd", pvdText({{"0", "0", "m.vtu"}, {"1", "0", "f.vtu"}})}, {"m.vtu", tetra()}},
         {"f.vtu"},
         "ERROR: Failed to open file f.vtu : not a regular file."},
        {"a device as a member of a collection",
         {{"c.pvd", pvdText({{"0", "0", "z.vtu"}})}},
         {"z.vtu"},
         "ERROR: Failed to open file z.vtu : not a regular file."},
        {"a FIFO as the results of a Pvox model", {{"m.pvox", ""}}, {"m.pvxr"}, "ERROR: Cannot read "},
        {"a name of megabytes",
         {{"b.vtm", "<VTKFile type=\"vtkMultiBlockDataSet\"><vtkMultiBlockDataSet><DataSet index=\"0\" file=\"" +
                        hugeName + "\"/></vtkMultiBlockDataSet></VTKFile>"}},
         {},
         "ERROR: Error reading data set: its file name of 4194304 bytes is longer than a file name can be."},
        {"a time step of megabytes", {{"c.pvd", pvdText({{hugeName, "0", "m.vtu"}})}, {"m.vtu", tetra()}}, {},
         " characters left out ...] "},
        {"a universal-file element of more nodes than the file holds",
         {{"m.unv", "    -1\n  2411\n         1         0         0         0\n   0.0 0.0 0.0\n    -1\n"
                    "    -1\n  2412\n         7       122         1         1         1 999999999\n"
                    "         1\n    -1\n"}},
         {},
         "ERROR: Improper number of nodes, element= 7, nodes= 999999999\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dir = path(std::to_string(&c - cases.data()));
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        for (const auto& f : c.files)
            writeBytes(dir + "/" + f.first, f.second);
        if (c.files[0].first == "m.pvox")
        {
            writePvoxModel(dir);
            unlink((dir + "/m.pvxr").c_str());
        }
        for (const std::string& fifo : c.fifos)
        {
            if (fifo == "z.vtu")
                ASSERT_EQ(symlink("/dev/zero", (dir + "/" + fifo).c_str()), 0);
            else
                ASSERT_EQ(mkfifo((dir + "/" + fifo).c_str(), 0600), 0);
        }
        const RunResult r = runQuendor(dir, {c.files[0].first, "-out", "out.qelm"});
        EXPECT_EQ(r.exitCode, 1) << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out.substr(0, 4000);
        // What is echoed stays bounded, whatever the names are.
        EXPECT_LT(r.out.size(), 64u * 1024) << r.out.substr(0, 4000);
        EXPECT_EQ(entriesOf(dir).count("out.qelm"), 0u);
        EXPECT_EQ(entriesOf(dir).size(), c.files.size() + c.fifos.size() + (c.files[0].first == "m.pvox" ? 1 : 0));
    }
}

TEST_F(Conversion, AnOutputThatTheConversionReadsIsRefusedAndLeftAsItWas)
{
    writePvoxModel(m_dir);
    writeBytes(path("c.pvd"), pvdText({{"0", "0", "m0.vtu"}, {"1", "0", "m1.vtu"}}));
    writeBytes(path("m0.vtu"), tetra());
    writeBytes(path("m1.vtu"), tetra());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"c.pvd", "m1.vtu"}, {"c.pvd", "./m0.vtu"}, {"m.pvox", "m.pvxr"}, {"m.pvox", "m.json"}};
    for (const auto& c : cases)
    {
        const std::string before = readBytes(path(c.second));
        const RunResult r = runQuendor(m_dir, {c.first, "-out", c.second});
        EXPECT_EQ(r.exitCode, 1) << c.second;
        const std::string line = "\tERROR : output file " + c.second +
                                 " is a file the conversion reads; name another output file with " + q("-out") +
                                 "\n\n" + usage();
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), line.size())), line) << r.out;
        EXPECT_EQ(readBytes(path(c.second)), before) << c.second;
    }
    EXPECT_EQ(entriesOf(m_dir).size(), 6u);
}

TEST_F(Conversion, AFailedRunLeavesAnEarlierOutputExactlyAsItWas)
{
    const std::string text = textStl(3);
    writeBytes(path("cut.stl"), text.substr(0, text.size() - 30));
    writeBytes(path("cut.qelm"), "earlier");
    const RunResult r = runQuendor(m_dir, {"cut.stl"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(readBytes(path("cut.qelm")), "earlier");
    EXPECT_EQ(entriesOf(m_dir), (std::set<std::string>{"cut.stl", "cut.qelm"}));
}

// Names from the input files keep at most 255 characters whatever their length: a block name
// of megabytes shared by the parts of its pieces once made gigabytes of names.
TEST_F(Conversion, NamesFromTheInputKeepToTheLengthOfAName)
{
    const std::string huge(1 << 20, 'n');
    // A block of two pieces: its parts take the name cut to leave room for their numbers.
    writeBytes(path("b.vtm"), "<VTKFile type=\"vtkMultiBlockDataSet\"><vtkMultiBlockDataSet><Block index=\"0\" name=\"" +
                                  huge + "\"><Piece index=\"0\"><DataSet index=\"0\" file=\"t.vtu\"/></Piece>"
                                         "<Piece index=\"1\"><DataSet index=\"0\" file=\"t.vtu\"/></Piece></Block>"
                                         "</vtkMultiBlockDataSet></VTKFile>");
    writeBytes(path("t.vtu"), tetra());
    RunResult r = runQuendor(m_dir, {"b.vtm"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("b.qelm")), "nodes 8 elements 2 triangles 0 values 0 states 1 names " +
                                             std::string(253, 'n') + " 1|" + std::string(253, 'n') + " 2");

    // The results of an array of four components: the array's name is cut before each suffix.
    writeBytes(path("a.vtu"), vtuText("NumberOfPoints=\"4\" NumberOfCells=\"1\"",
                                      "<DataArray type=\"Float32\" Name=\"" + huge +
                                          "\" NumberOfComponents=\"4\" format=\"ascii\">" +
                                          "1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4</DataArray>"));
    r = runQuendor(m_dir, {"a.vtu"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("a.qelm"), {std::string(245, 'n') + " magnitude", std::string(252, 'n') + "[3]"}),
              "nodes 4 elements 1 triangles 0 values 5 states 1 names a\n" + std::string(245, 'n') +
                  " magnitude: 5.47723 5.47723 5.47723 5.47723\n" + std::string(252, 'n') + "[3]: 4 4 4 4");

    // Any other reader's names are cut where the reader hands them over: Pvox part names.
    writePvoxModel(m_dir);
    writeBytes(path("m.json"), "{\"roots\":[{\"name\":\"" + huge + "\",\"geoPartIndices\":[0,1]}]}");
    r = runQuendor(m_dir, {"m.pvox"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("m.qelm")), "nodes 7 elements 3 triangles 3 values 2 states 1 names " +
                                             std::string(255, 'n') + "|" + std::string(255, 'n'));

    // An output-database fixture refuses the name.
    writeBytes(path("o.odb"), "QUENDOR-ODB-FIXTURE 1\ninstance \"" + std::string(256, 'i') + "\"\n");
    r = runQuendor(m_dir, {"o.odb"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("o.odb: line 2: a name or text of 256 characters, more than the 255 it may have"),
              std::string::npos)
        << r.err;
}

// An output path as long as the system takes (4,090 bytes, in folders nested to it) is
// written although its temporary file's path beside it would be longer, and nothing else is
// left in its folder.
TEST_F(Conversion, AnOutputPathNearTheSystemsLimitIsWritten)
{
    writeBytes(path("small.stl"), textStl(2));
    std::string folder = m_dir;
    while (folder.size() < 4000)
    {
        // Made from the folder above by its descriptor: the path grows towards the limit.
        const std::string part(std::min<std::size_t>(200, 4000 - folder.size()), 'f');
        const int above = open(folder.c_str(), O_PATH | O_DIRECTORY);
        ASSERT_GE(above, 0) << folder.size();
        EXPECT_EQ(mkdirat(above, part.c_str(), 0755), 0) << folder.size();
        close(above);
        folder += "/" + part;
    }
    const std::string output = folder + "/" + std::string(4090 - folder.size() - 6, 'o') + ".qelm";
    ASSERT_EQ(output.size(), 4090u);
    RunResult r = runQuendor(m_dir, {"small.stl", "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out.substr(0, 500) << r.err.substr(0, 500);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{output.substr(folder.size() + 1)}));
    r = runQuendor(m_dir, {"small.stl", "-out", "short.qelm"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(output), stlSummary(2));
    const std::string differences = entryDifferences(output, path("short.qelm"));
    EXPECT_EQ(differences.substr(differences.find(','), std::string::npos), ", 0 of several chunks\n\n")
        << differences;
}

TEST_F(Conversion, OddNamesAndOddStatesGiveValidFiles)
{
    // A name that is not UTF-8, one with a character beyond U+FFFF, and a name of 255 bytes.
    const std::string latin1 = "mod\xE8le \xF0\x9F\x98\x80.stl";
    writeBytes(path(latin1), textStl(2));
    RunResult r = runQuendor(m_dir, {latin1});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("mod\xE8le \xF0\x9F\x98\x80.qelm")), stlSummary(2));
    const std::string longName = std::string(250, 'x') + ".qelm";
    r = runQuendor(m_dir, {latin1, "-out", longName});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path(longName)), stlSummary(2));

    // Part names with control characters and characters beyond U+FFFF.
    writePvoxModel(m_dir);
    writeBytes(path("m.json"), "{\"roots\":[{\"name\":\"a\\u0001b\",\"geoPartIndices\":[0],\"children\":"
                               "[{\"name\":\"\\ud83d\\ude00\",\"geoPartIndices\":[1]}]}]}");
    r = runQuendor(m_dir, {"m.pvox"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("m.qelm")),
              "nodes 7 elements 3 triangles 3 values 2 states 1 names a\xEF\xBF\xBD" "b|a\xEF\xBF\xBD" "b / \xF0\x9F\x98\x80");

    // A collection whose first state has no cells: the part that later states have is listed.
    writeBytes(path("c.pvd"), pvdText({{"0", "0", "e.vtu"}, {"1", "0", "t.vtu"}}));
    writeBytes(path("e.vtu"), vtuText("NumberOfPoints=\"4\" NumberOfCells=\"0\"", "", false));
    writeBytes(path("t.vtu"), tetra());
    r = runQuendor(m_dir, {"c.pvd"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("c.qelm")), "nodes 4 elements 1 triangles 0 values 0 states 2 names t");

    // A part that a time step lacks: that state holds the parts it has.
    writeBytes(path("u.vtu"), tetra());
    writeBytes(path("p.pvd"), pvdText({{"0", "0", "t.vtu"}, {"1", "0", "t.vtu"}, {"1", "1", "u.vtu"}}));
    r = runQuendor(m_dir, {"p.pvd"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(checkQelm(path("p.qelm")), "nodes 12 elements 3 triangles 0 values 0 states 2 names t|u");
}

// One sample of each format read through the reader kit converts from a path of 1,100
// characters, from one of about 4,000 (the system takes 4,095) and from a folder whose name is
// not UTF-8 (a Latin-1 "e" with an accent), to the file it gives from a short plain path: the
// kit takes every name as the system gives it, in full. Samples of the test data where they
// exist, written by the tests' own writers for Marc, Mechanica and H3D.
TEST_F(Conversion, KitFormatsReadFromLongPathsAndFoldersNamedInLatin1)
{
    const std::string data = QUENDOR_TESTDATA_DIR;
    struct Sample
    {
        const char* format;
        std::vector<std::string> copies; // files and folders of the test data, into the folder
        std::string input;               // in the folder
        std::function<void(const std::string&)> write = nullptr; // writes a generated sample instead
    };
    const std::string hex20 = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
    std::string grid;
    for (int k = 1; k <= 20; ++k)
        grid += std::to_string(k) + " " + std::to_string(k % 2) + " " + std::to_string(k / 2 % 2) + " " +
                std::to_string(k / 4) + "\n";
    const std::string h3d = "QUENDOR-H3D-FIXTURE 1\nmodel \"Plate\" id=1\ncomponent \"Block\" id=4\n"
                            "position-pool \"Grid\" id=1\npositions pool=1 count=20 ids=yes\n" + grid +
                            "element-pool \"Solids\" id=8\nelements pool=8 positions=1 config=220 component=4 nodes=20 "
                            "count=1 ids=yes\n21" + hex20 + "\n";
    const std::vector<Sample> samples = {
        {"Abaqus input deck", {"abaqus/hex_C3D8.inp"}, "hex_C3D8.inp"},
        {"Abaqus result file", {"abaqus/hex_C3D8.fil"}, "hex_C3D8.fil"},
        {"ANSYS result file", {"ansys/file.rst"}, "file.rst"},
        {"ANSYS input file", {"ansys/HexBeam.cdb"}, "HexBeam.cdb"},
        {"CGNS", {"cgns/block_4x2x3.cgns"}, "block_4x2x3.cgns"},
        // The CGNS library stores this one in its older ADF form, which opens files by name apart.
        {"CGNS (ADF)", {"cgns/sqnz_s.adf.cgns"}, "sqnz_s.adf.cgns"},
        {"FEMAP", {"femap/A342.neu"}, "A342.neu"},
        {"I-DEAS", {"ideas/groups_test.unv"}, "groups_test.unv"},
        {"Nastran bulk data", {"nastran/plate.bdf"}, "plate.bdf"},
        {"Nastran OUTPUT2", {"nastran/plate.op2"}, "plate.op2"},
        {"Nastran XDB", {"nastran/bar1.xdb"}, "bar1.xdb"},
        {"Fluent", {"fluent/hex.cas"}, "hex.cas"},
        {"LS-DYNA keyword deck", {"lsdyna/keyfile.key", "lsdyna/keyfile_include1.key", "lsdyna/keyfile_include2.key"},
         "keyfile.key"},
        {"LS-DYNA d3plot", {"lsdyna/d3plot_beamip/d3plot", "lsdyna/d3plot_beamip/d3plot01"}, "d3plot"},
        {"OpenFOAM", {"openfoam/cavity"}, "cavity/case.foam"},
        {"EnSight", {"ensight/test_bin"}, "test_bin/TEST_bin.case"},
        {"Tecplot", {"tecplot/mach_0.1.plt"}, "mach_0.1.plt"},
        {"Marc", {}, "job.t16",
         [](const std::string& dir) { writeBytes(dir + "/job.t16", marctest::MainJob().bytes(marctest::Form::Records, false)); }},
        {"Mechanica", {}, "bracket/static1/bracket.neu",
         [](const std::string& dir) {
             mectest::Study st;
             st.root = dir;
             st.pnuFormat = 2;
             st.addElement(7, 12, 1);
             st.assignPNodes();
             st.write();
         }},
        {"H3D", {}, "model.h3d", [&h3d](const std::string& dir) { writeBytes(dir + "/model.h3d", h3d); }},
    };
    // Nested folders of 200 characters up to a path of `length` characters.
    const auto longFolder = [&](const std::string& root, std::size_t length) {
        std::string dir = root;
        while (dir.size() < length)
        {
            const std::size_t part = std::min<std::size_t>(200, length - dir.size() - 1);
            dir += "/" + std::string(std::max<std::size_t>(part, 1), 'p');
            if (mkdir(dir.c_str(), 0755) != 0)
                ADD_FAILURE() << "mkdir of a folder of " << dir.size() << " characters";
        }
        return dir;
    };
    const std::string latin1 = path("model\xE9");
    ASSERT_EQ(mkdir(latin1.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("b").c_str(), 0755), 0);
    const std::vector<std::string> folders = {longFolder(path("a"), 1100), longFolder(path("b"), 4000), latin1};
    ASSERT_EQ(folders[0].size(), 1100u);
    int ran = 0;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.format);
        bool present = true;
        for (const std::string& c : sample.copies)
            present = present && access((data + "/" + c).c_str(), R_OK) == 0;
        if (!present)
            continue;
        ++ran;
        const auto lay = [&](const std::string& dir) {
            if (sample.write)
                sample.write(dir);
            for (const std::string& c : sample.copies)
                ASSERT_EQ(std::system(("cp -r '" + data + "/" + c + "' '" + dir + "/'").c_str()), 0) << c;
        };
        const std::string plain = path("plain");
        ASSERT_EQ(mkdir(plain.c_str(), 0755), 0);
        lay(plain);
        RunResult r = runQuendor(m_dir, {plain + "/" + sample.input, "-out", path("plain.qelm")});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string expected = checkQelm(path("plain.qelm"));
        for (const std::string& folder : folders)
        {
            SCOPED_TRACE(std::to_string(folder.size()) + " characters");
            lay(folder);
            const std::string input = folder + "/" + sample.input;
            r = runQuendor(m_dir, {input, "-out", path("o.qelm")});
            EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 2000);
            if (r.exitCode == 0)
            {
                EXPECT_EQ(checkQelm(path("o.qelm")), expected);
            }
            std::remove(path("o.qelm").c_str());
            ASSERT_EQ(std::system(("rm -rf '" + folder + "'/*").c_str()), 0);
        }
        ASSERT_EQ(std::system(("rm -rf '" + plain + "'").c_str()), 0);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// An OpenFOAM case in a folder whose name holds a double quote and a backslash (both may be
// part of a name on Linux) is read from that folder, as its name stands.
TEST_F(Conversion, OpenFoamCasesInFoldersWithQuotesAndBackslashesConvert)
{
    const std::string cavity = std::string(QUENDOR_TESTDATA_DIR) + "/openfoam/cavity";
    if (access((cavity + "/case.foam").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    ASSERT_EQ(std::system(("cp -r '" + cavity + "' '" + path("plain") + "'").c_str()), 0);
    RunResult r = runQuendor(m_dir, {path("plain/case.foam"), "-out", path("plain.qelm")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string expected = checkQelm(path("plain.qelm"));
    for (const std::string name : {"a\"b", "a\\b", "\"a\\b\\\""})
    {
        SCOPED_TRACE(name);
        const std::string dir = path(name);
        ASSERT_EQ(rename(path("plain").c_str(), dir.c_str()), 0);
        r = runQuendor(m_dir, {dir + "/case.foam", "-out", path("o.qelm")});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(checkQelm(path("o.qelm")), expected);
        ASSERT_EQ(rename(dir.c_str(), path("plain").c_str()), 0);
    }
}

// ---------------------------------------------------------------------------------------
// Reading written files back

namespace {

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t at = 0;
    for (std::size_t next = text.find(separator); next != std::string::npos; next = text.find(separator, at))
    {
        out.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    out.push_back(text.substr(at));
    return out;
}

// A result-values block as the file holds it (qelm_meta.py).
struct WrittenValues
{
    int mapTo = -1;
    int dimension = 1;
    std::vector<float> values;
    std::vector<int> ids;
};

// The value a reader gives back for a stored float: the float marker of an undefined value is
// the undefined double.
double readBack(float value)
{
    return value > 2.99e38f ? DBL_MAX : static_cast<double>(value);
}

// Every stored scalar, vector, displacement and tensor result of every state, got through the
// reopened file's data interface on the geometry of that state, against the values of the
// written blocks: each item of each part takes the value of its own id, else of its node's
// place in the node block (node values) or of its own place. Returns the number of values
// compared.
long long compareStoredResults(WqDataQelmInterface* qelm, const std::vector<std::vector<std::string>>& lines)
{
    static const std::map<std::string, int> typeOf = {{"Scalar", 1}, {"Vector", 2}, {"Displacement", 3},
                                                      {"Tensor", 5}};
    static const std::map<std::string, int> mappingOf = {{"Node", 1}, {"Element", 2}, {"ElementNode", 3},
                                                         {"Surface", 4}};
    std::map<int, WrittenValues> blocks;
    std::map<int, std::set<int>> indicesOfState;  // geometry indices of each geometry record
    for (const auto& f : lines)
    {
        if (f[0] == "values" && f.size() >= 5)
        {
            WrittenValues& b = blocks[std::stoi(f[1])];
            b.mapTo = std::stoi(f[2]);
            b.dimension = std::stoi(f[3]);
            for (const std::string& v : splitAt(f[4], ','))
                b.values.push_back(static_cast<float>(std::stod(v)));
            if (f.size() > 5)
                for (const std::string& v : splitAt(f[5], ','))
                    b.ids.push_back(std::stoi(v));
        }
        else if (f[0] == "geometry" && f.size() == 9)
            indicesOfState[std::stoi(f[1])].insert(std::stoi(f[2]));
    }
    long long compared = 0;
    for (const auto& f : lines)
    {
        if (f[0] != "resultstate" || f.size() != 8 || !typeOf.count(f[1]) || !mappingOf.count(f[5]))
            continue;
        const int type = typeOf.at(f[1]);
        const int mapping = mappingOf.at(f[5]);
        const int state = std::stoi(f[4]);
        const bool relative = f[6] == "true";
        std::vector<int> listed;
        for (const std::string& v : splitAt(f[7], ','))
            listed.push_back(std::stoi(v));
        // A single geometry record serves every state.
        auto record = indicesOfState.find(state);
        if (record == indicesOfState.end() && indicesOfState.size() == 1)
            record = indicesOfState.begin();
        if (record == indicesOfState.end())
            continue;
        for (int index : record->second)
        {
            SCOPED_TRACE(f[1] + " " + f[2] + " state " + f[4] + " geometry " + std::to_string(index));
            WqDataFEMGeometry* geometry = new WqDataFEMGeometry();
            geometry->AddRef();
            WqError error;
            EXPECT_TRUE(qelm->GetGeometry(WqFEMGeometrySpec(0, state, index), geometry, nullptr, &error));
            WqFEMResultSpec spec;
            spec.m_stateId = state;
            spec.m_resultId = std::stoi(f[2]);
            spec.m_sectionId = std::stoi(f[3]);
            spec.SetGeometry(geometry);
            WqDataScalarResult* scalars = new WqDataScalarResult();
            WqDataVectorResult* vectors = new WqDataVectorResult();
            WqDataDisplacements* displacements = new WqDataDisplacements();
            WqDataTensorResult* tensors = new WqDataTensorResult();
            for (WqRefCountClass* o : std::initializer_list<WqRefCountClass*>{scalars, vectors, displacements, tensors})
                o->AddRef();
            bool ok = false;
            switch (type)
            {
            case 1: ok = qelm->GetScalar(spec, scalars, nullptr, &error); break;
            case 2: ok = qelm->GetVector(spec, vectors, nullptr, &error); break;
            case 3: ok = qelm->GetDisplacement(spec, displacements, nullptr, &error); break;
            default: ok = qelm->GetTensor(spec, tensors, nullptr, &error); break;
            }
            EXPECT_TRUE(ok) << error.GetCode();
            const int width = type == 1 ? 1 : type == 5 ? 6 : 3;
            for (int p = 0; ok && p < geometry->GetNumParts(); ++p)
            {
                const WqDataFEMPart* part = geometry->GetPart(p);
                if (!part || !part->GetNodes())
                    continue;
                const bool byNode = type == 3 || mapping == 1;
                const int blockId = part->GetSourceReference(byNode ? 2 : 0);
                const WrittenValues* written = nullptr;
                for (int id : listed)
                    if (blocks.count(id) && blocks.at(id).mapTo == blockId)
                        written = written ? nullptr : &blocks.at(id);  // one block per part only
                if (!written || written->dimension != width)
                    continue;
                const WqDataFEMElements* elements = part->GetElements();
                const WqIntArray* itemIds = byNode ? part->GetNodes()->GetIds()
                                                   : (elements ? elements->GetElementIds() : nullptr);
                const WqIntArray* sources = part->GetNodes()->GetSourceIndices();
                std::map<int, int> place;
                for (size_t k = 0; k < written->ids.size(); ++k)
                    place.emplace(written->ids[k], static_cast<int>(k));
                int count = byNode ? part->GetNumNodes() : 0;
                if (!byNode && elements)
                    count = mapping == 2 ? elements->GetNumElements()
                                         : mapping == 3 ? elements->GetNumNodeIndices() : elements->GetNumFaces(-1);
                const int numValues = static_cast<int>(written->values.size()) / width;
                const WqRealArray* got1 = type == 1 && scalars->GetPart(p) ? scalars->GetPart(p)->GetValues()
                                          : type == 5 && tensors->GetPart(p) ? tensors->GetPart(p)->GetValues()
                                                                             : nullptr;
                const WqVectorArray* got3 =
                    type == 2 && vectors->GetPart(p)   ? vectors->GetPart(p)->GetValues()
                    : type == 3 && displacements->GetPart(p) ? displacements->GetPart(p)->GetNodes()->GetCoordinates()
                                                             : nullptr;
                const WqVectorArray* xyz = part->GetNodes()->GetCoordinates();
                for (int j = 0; j < count; ++j)
                {
                    int t = j;
                    if ((mapping == 1 || mapping == 2 || type == 3) && !written->ids.empty() && itemIds)
                    {
                        const auto found = place.find((*itemIds)[j]);
                        t = found == place.end() ? -1 : found->second;
                    }
                    else if (byNode)
                        t = sources && j < sources->GetCount() ? (*sources)[j] : -1;
                    if (t < 0 || t >= numValues)
                        continue;
                    for (int c = 0; c < width; ++c)
                    {
                        double expected = readBack(written->values[static_cast<size_t>(t * width + c)]);
                        double value = 0;
                        if (got1)
                            value = (*got1)[j * width + c];
                        else if (got3)
                            value = c == 0 ? (*got3)[j].x : c == 1 ? (*got3)[j].y : (*got3)[j].z;
                        else
                            ADD_FAILURE() << "no values for part " << p;
                        if (type == 3 && relative)
                        {
                            const WqVector& at = (*xyz)[j];
                            expected = (c == 0 ? at.x : c == 1 ? at.y : at.z) + written->values[size_t(t * 3 + c)];
                        }
                        if (value != expected)
                        {
                            ADD_FAILURE() << "part " << p << " item " << j << " component " << c << ": " << value
                                          << " instead of " << expected;
                            return compared;
                        }
                        ++compared;
                    }
                }
            }
            for (WqRefCountClass* o : std::initializer_list<WqRefCountClass*>{scalars, vectors, displacements, tensors})
                o->Release();
            geometry->Release();
        }
    }
    return compared;
}

// On the first state's geometry (first geometry index): every derived component (X, Y, Z of a
// relative vector, XX to ZX of a tensor) and von Mises value read as a field against the base
// result's field read, component by component and by the formula computed here; and a query
// of the first items of the first part against the field read of the same items. Returns the
// number of values compared.
long long compareDerivedAndQueries(WqDataQelmInterface* qelm, WqDatabaseMetaData* meta)
{
    const WqDataStateInfo* first = nullptr;
    for (int i = 0; i < meta->GetStateInfos().GetCount() && !first; ++i)
        if (meta->GetStateInfos().Get(i) && !meta->GetStateInfos().Get(i)->IsGroup())
            first = meta->GetStateInfos().Get(i);
    if (!first)
        return 0;
    const int state = first->GetId();
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry();
    geometry->AddRef();
    WqError error;
    long long compared = 0;
    if (!qelm->GetGeometry(WqFEMGeometrySpec(0, state, 0), geometry, nullptr, &error) || geometry->GetNumParts() < 1)
    {
        geometry->Release();
        return 0;
    }
    auto specOf = [&](int id, int section) {
        WqFEMResultSpec spec;
        spec.m_stateId = state;
        spec.m_resultId = id;
        spec.m_sectionId = section;
        spec.SetGeometry(geometry);
        return spec;
    };
    for (const WqDataResultInfo& d : qelm->GetDerivedResultInfos())
    {
        const int op = d.GetDeriveOperation();
        const int baseType = d.GetSourceResultType();
        const bool component = (baseType == 2 && op >= 1 && op <= 3) || (baseType == 5 && op >= 5 && op <= 11);
        if (d.GetType() != 1 || !component)
            continue;
        const int section = d.GetSectionIds().GetCount() > 0 ? d.GetSectionIds()[0] : -1;
        SCOPED_TRACE(std::string("derived ") + d.GetName().ToGznString().toUtf8().ptr());
        WqDataScalarResult* derived = new WqDataScalarResult();
        derived->AddRef();
        WqDataVectorResult* vectors = new WqDataVectorResult();
        vectors->AddRef();
        WqDataTensorResult* tensors = new WqDataTensorResult();
        tensors->AddRef();
        const bool gotDerived = qelm->GetScalar(specOf(d.GetId(), section), derived, nullptr, &error);
        const bool gotBase = baseType == 2
                                 ? qelm->GetVector(specOf(d.GetSourceResultId(), section), vectors, nullptr, &error)
                                 : qelm->GetTensor(specOf(d.GetSourceResultId(), section), tensors, nullptr, &error);
        EXPECT_EQ(gotDerived, gotBase);
        for (int p = 0; gotDerived && gotBase && p < derived->GetNumParts(); ++p)
        {
            const WqDataPartScalarResult* part = derived->GetPart(p);
            const WqRealArray* values = part ? part->GetValues() : nullptr;
            const WqVectorArray* v = baseType == 2 && vectors->GetPart(p) ? vectors->GetPart(p)->GetValues() : nullptr;
            const WqRealArray* t = baseType == 5 && tensors->GetPart(p) ? tensors->GetPart(p)->GetValues() : nullptr;
            if (!values || (!v && !t))
                continue;
            for (int j = 0; j < values->GetCount(); ++j)
            {
                double expected = DBL_MAX;
                if (v && j < v->GetCount())
                {
                    const WqVector& w = (*v)[j];
                    expected = op == 1 ? w.x : op == 2 ? w.y : w.z;
                }
                else if (t && 6 * j + 5 < t->GetCount())
                {
                    const double* c = t->GetData() + 6 * j;
                    bool undefined = false;
                    for (int k = 0; k < 6; ++k)
                        undefined = undefined || c[k] > 1e308;
                    if (op == 11)
                        expected = undefined ? DBL_MAX
                                             : static_cast<float>(std::sqrt(
                                                   c[0] * c[0] + c[1] * c[1] + c[2] * c[2] -
                                                   (c[2] * c[1] + c[0] * c[1] + c[2] * c[0]) +
                                                   3 * (c[3] * c[3] + c[4] * c[4] + c[5] * c[5])));
                    else
                        expected = c[op - 5];
                }
                const double got = (*values)[j];
                if (op == 11 && expected < DBL_MAX)
                {
                    if (std::fabs(got - expected) > 1e-6 * (1.0 + std::fabs(expected)))
                    {
                        ADD_FAILURE() << "part " << p << " item " << j << ": " << got << " instead of " << expected;
                        break;
                    }
                }
                else if (got != expected)
                {
                    ADD_FAILURE() << "part " << p << " item " << j << ": " << got << " instead of " << expected;
                    break;
                }
                ++compared;
            }
        }
        derived->Release();
        vectors->Release();
        tensors->Release();
    }

    // Queries of the first (up to) five items of the first part, by item id where the items
    // have ids, for every stored node or element scalar.
    const WqDataFEMPart* part = geometry->GetPart(0);
    const WqDataResultInfoINPArray* scalars = meta->GetResultInfos(1);
    for (int i = 0; part && scalars && i < scalars->GetCount(); ++i)
    {
        const WqDataResultInfo* info = scalars->Get(i);
        if (!info || info->GetSourceResultId() >= 0)
            continue;
        const int section = info->GetSectionIds().GetCount() > 0 ? info->GetSectionIds()[0] : -1;
        WqDataScalarResult* field = new WqDataScalarResult();
        field->AddRef();
        if (qelm->GetScalar(specOf(info->GetId(), section), field, nullptr, &error) && field->GetPart(0))
        {
            const int mapping = field->GetPart(0)->GetMapping();
            const WqIntArray* ids = mapping == 1 ? part->GetNodes()->GetIds()
                                   : mapping == 2 && part->GetElements() ? part->GetElements()->GetElementIds()
                                                                         : nullptr;
            const WqRealArray* values = field->GetPart(0)->GetValues();
            if ((mapping == 1 || mapping == 2) && values)
            {
                WqFEMQuerySpec query;
                query.m_geometryId = 0;
                query.m_itemType = mapping;
                query.m_resultType = 1;
                query.m_sectionId = section;
                query.m_resultIds.Add(info->GetId());
                query.m_stateIds.Add(state);
                query.SetGeometry(geometry);
                const int n = std::min(5, values->GetCount());
                for (int j = 0; j < n; ++j)
                {
                    WqFEMQueryItem item;
                    item.partId = part->GetId();
                    item.itemIndex = j;
                    item.itemId = ids && j < ids->GetCount() ? (*ids)[j] : -1;
                    query.AddItem(item);
                }
                WqDataValueCollection answer;
                EXPECT_TRUE(qelm->Query(query, &answer, nullptr, &error)) << error.GetCode();
                EXPECT_EQ(answer.GetCount(), n) << info->GetName().ToGznString().toUtf8().ptr();
                for (int k = 0; k < answer.GetCount() && k < n; ++k)
                {
                    EXPECT_EQ(answer.GetAt(k)->GetValues()[0], (*values)[k]) << k;
                    ++compared;
                }
            }
        }
        field->Release();
    }
    geometry->Release();
    return compared;
}

} // namespace

// Every sample the converter writes reopens through the Qelm data source with the meta data
// its file states: the states with their names, the parts, and the results with their ids,
// types and sections, and every stored result of every state with the values of its written
// blocks (listed from the file by qelm_meta.py, Python's zip and XML only).
TEST_F(Conversion, ConvertedSamplesReopenThroughTheQelmDataSource)
{
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string data = QUENDOR_TESTDATA_DIR;
    std::vector<std::string> inputs;
    for (const std::string& name : entriesOf(data + "/stl"))
        inputs.push_back(data + "/stl/" + name);
    for (const char* name : {"notch_disp.vtu", "Tetrahedron_appended_raw_uint64.vtu", "Hexahedron_appended_base64_zlib.vtu",
                             "polyhedron2pieces.vtu", "quadraticTetra01.vtu", "series/mesh_1.vtu", "ex-blow_5.vtm"})
        inputs.push_back(data + "/vtk/" + name);
    for (const char* name : {"discontinuous_numbering_2D.fil", "hex_C3D8.fil", "quad_CPS4R.fil"})
        inputs.push_back(data + "/abaqus/" + name);
    for (const char* name : {"blow1_ascii/blow1_ascii.case", "blow2_bin/blow2_bin.case", "elements/elements.case",
                             "elements6/elements6.case", "naca_bin/naca.bin.case", "test_bin/TEST_bin.case"})
        inputs.push_back(data + "/ensight/" + name);
    for (const char* name : {"point_febrick_3d_02.plt", "NASA_Blended_Wing.plt", "mach_0.1.plt"})
        inputs.push_back(data + "/tecplot/" + name);
    // The samples of the other formats, models and results alike.
    for (const char* name : {"abaqus/b31h.inp", "abaqus/test_xform.inp", "abaqus/test_bracket.inp", "abaqus/hex_C3D8.inp",
                             "ansys/hypermesh.cdb", "ansys/all_solid_cells.cdb", "ansys/HexBeam.cdb", "ansys/file.rst",
                             "ansys/beam44.rst", "ansys/shell181_2021R1.rst", "ansys/vm1.rst", "ansys/file.rth",
                             "cgns/block_4x2x3.cgns", "cgns/cgnslib_vers-4400.cgns", "cgns/cgnslib_vers-3000.cgns",
                             "cgns/sqnz_s.adf.cgns", "femap/ems_mesh_sample.neu", "femap/MC361.neu",
                             "femap/ems_post_sample451.neu", "femap/A342.neu", "femap/ems_post_sample1051.neu",
                             "femap/zaero_cp2anti.neu", "fluent/hex.cas", "fluent/plate.cas.gz", "fluent/pro_species.cas",
                             "fluent/cylinder_tutorial.cas", "fluent/solid.msh", "ideas/heat_engine_housing.unv",
                             "ideas/mesh_uff15_uff2412.unv", "ideas/groups_test.unv", "ideas/permas_2411_2414.unv",
                             "ideas/nx_simulation_output.unv", "lsdyna/bar_impact_mesh.k", "lsdyna/bird_strike_input.k",
                             "lsdyna/keyfile.key", "lsdyna/taylor_bar_mesh.k", "lsdyna/d3plot_beamip/d3plot",
                             "lsdyna/d3plot_node_temperature/d3plot", "lsdyna/d3plot_solid_int/d3plot",
                             "lsdyna/projectile_double/d3plot", "nastran/bar1.dat", "nastran/static_solid_shell_bar.bdf",
                             "nastran/plate.bdf", "nastran/d173.op2", "nastran/beam_modes_m2.op2",
                             "nastran/static_solid_shell_bar.op2", "nastran/plate.op2", "nastran/bar1.xdb",
                             "openfoam/64BitFloats/case.foam", "openfoam/cavity/case.foam"})
        inputs.push_back(data + "/" + name);

    static const std::map<std::string, int> typeOf = {{"Scalar", 1}, {"Vector", 2},     {"Displacement", 3},
                                                      {"Visibility", 4}, {"Tensor", 5}, {"Element", 6}};
    int reopened = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        if (access(input.c_str(), R_OK) != 0)
            continue;
        const std::string output = path("reopen.qelm");
        std::remove(output.c_str());
        const RunResult r = runQuendor(m_dir, {input, "-out", output});
        if (r.exitCode != 0)
            continue;  // the conversion tests say why; only what converts is read back here
        const std::string listing = outputOf("python3 '" + std::string(QUENDOR_SOURCE_DIR) +
                                             "/tests/cli/qelm_meta.py' '" + output + "' 2>&1");
        std::vector<std::vector<std::string>> lines;
        {
            std::istringstream in(listing);
            std::string line;
            while (std::getline(in, line)) {
                std::vector<std::string> fields;
                std::size_t at = 0;
                for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', at)) {
                    fields.push_back(line.substr(at, tab - at));
                    at = tab + 1;
                }
                fields.push_back(line.substr(at));
                lines.push_back(fields);
            }
        }
        ASSERT_GE(lines.size(), 2u) << listing;

        mor::PtrRef<mor::ug::DataSourceQelm> ds(new mor::ug::DataSourceQelm(999));
        mor::ug::Error error;
        ASSERT_TRUE(ds->open(output.c_str(), &error)) << error.code();
        ASSERT_NE(ds->wqDatabase(), nullptr);
        WqDatabaseMetaData* meta = ds->wqDatabase()->GetMetaData();
        ASSERT_NE(meta, nullptr);
        auto* qelm = static_cast<WqDataQelmInterface*>(ds->wqDatabase()->GetInterface());
        int states = 0, parts = 0, geometryEntries = 0;
        int stored[7] = {};
        std::set<std::pair<int, int>> seen;  // (type, id): one result, however many sections
        for (const auto& f : lines) {
            if (f[0] == "state" && f.size() == 3) {
                ++states;
                const WqDataStateInfo* s = meta->FindStateInfo(std::stoi(f[1]));
                ASSERT_NE(s, nullptr) << f[1];
                EXPECT_EQ(s->GetName().ToGznString().toUtf8().ptr(), f[2]);
            } else if (f[0] == "part" && f.size() == 4) {
                ++parts;
                const WqDataFEMGeometryInfo* g = meta->GetGeometryInfos().Get(std::stoi(f[1]));
                ASSERT_NE(g, nullptr) << f[1];
                const int index = g->GetParts().GetIndexOfID(std::stoi(f[2]));
                ASSERT_GE(index, 0) << f[2];
                EXPECT_EQ(g->GetParts().Get(index)->GetName().ToGznString().toUtf8().ptr(), f[3]);
            } else if (f[0] == "geometry" && f.size() == 9) {
                // The part of that entry as the interface builds it, against the written blocks:
                // element (polygon) count, the nodes it keeps, and every node reference's
                // coordinates through the part-local numbering.
                ++geometryEntries;
                WqDataFEMGeometry* geometry = new WqDataFEMGeometry();
                geometry->AddRef();
                WqError geometryError;
                ASSERT_TRUE(qelm->GetGeometry(WqFEMGeometrySpec(0, std::stoi(f[1]), std::stoi(f[2])), geometry,
                                              nullptr, &geometryError))
                    << geometryError.GetCode();
                const int position = std::stoi(f[3]);
                ASSERT_LT(position, geometry->GetNumParts());
                const WqDataFEMPart* part = geometry->GetPart(position);
                ASSERT_NE(part, nullptr);
                EXPECT_EQ(part->GetId(), std::stoi(f[4]) < 0 ? position + 1 : std::stoi(f[4]));
                const WqVectorArray* xyz = part->GetNodes() ? part->GetNodes()->GetCoordinates() : nullptr;
                auto weight = [&](int n) { return (*xyz)[n].x + 2.0 * (*xyz)[n].y + 3.0 * (*xyz)[n].z; };
                const WqIntArray* refs = nullptr;
                if (part->GetElements()) {
                    EXPECT_EQ(part->GetElements()->GetNumElements(), std::stoi(f[5]));
                    refs = &part->GetElements()->GetNodeIndices();
                } else if (part->GetSurface()) {
                    EXPECT_EQ(part->GetSurface()->GetFaceCount(), std::stoi(f[5]));
                    refs = &part->GetSurface()->GetConnectivity();
                }
                EXPECT_EQ(part->GetNumNodes(), std::stoi(f[6]));
                double nodeSum = 0, refSum = 0;
                for (int n = 0; xyz && n < xyz->GetCount(); ++n)
                    nodeSum += weight(n);
                for (int k = 0; refs && xyz && k < refs->GetCount(); ++k)
                    refSum += weight((*refs)[k]);
                const double tolerance = 1e-4 * (1.0 + std::fabs(std::stod(f[8])));
                EXPECT_NEAR(nodeSum, std::stod(f[7]), 1e-4 * (1.0 + std::fabs(std::stod(f[7])))) << f[1];
                EXPECT_NEAR(refSum, std::stod(f[8]), tolerance) << f[1];
                geometry->Release();
            } else if (f[0] == "result" && f.size() == 5) {
                ASSERT_EQ(typeOf.count(f[1]), 1u) << f[1];
                const int type = typeOf.at(f[1]);
                const int section = std::stoi(f[3]);
                if (seen.insert({type, std::stoi(f[2])}).second)
                    ++stored[type];
                const WqDataResultInfo* info = meta->FindResultInfo(type, std::stoi(f[2]));
                ASSERT_NE(info, nullptr) << f[4];
                EXPECT_EQ(info->GetName().ToGznString().toUtf8().ptr(), f[4]);
                if (section >= 0) {
                    EXPECT_GE(info->GetSectionIds().Find(section), 0) << f[4];
                }
            }
        }
        EXPECT_EQ(meta->GetStateInfos().GetCount(), states);
        int geometryParts = 0;
        for (int g = 0; g < meta->GetGeometryInfos().GetCount(); ++g)
            geometryParts += meta->GetGeometryInfos().Get(g)->GetParts().GetCount();
        EXPECT_EQ(geometryParts, parts);
        int derived[7] = {};
        for (const WqDataResultInfo& d : qelm->GetDerivedResultInfos())
            ++derived[d.GetType()];
        for (int type = 1; type <= 6; ++type)
            EXPECT_EQ(meta->GetResultInfos(type)->GetCount(), stored[type] + derived[type]) << type;
        int results = 0;
        for (int type = 1; type <= 6; ++type)
            results += stored[type];
        EXPECT_GT(geometryEntries, 0);
        const long long values = compareStoredResults(qelm, lines) + compareDerivedAndQueries(qelm, meta);
        std::cout << input.substr(input.rfind('/') + 1) << ": states " << states << " parts " << parts
                  << " geometry entries " << geometryEntries << " results "
                  << results << " derived " << qelm->GetDerivedResultInfos().size() << " values compared "
                  << values << "\n";
        ds->close();
        ++reopened;
    }
    if (reopened == 0)
        GTEST_SKIP() << "no sample converted";
    std::cout << "reopened " << reopened << " converted samples\n";
}

} // namespace cli_tests
