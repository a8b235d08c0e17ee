// Runs the converter with command lines and checks what it prints and how it ends.
#include "MorCore/BannerCredit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Runs the converter in `dir` with the arguments.
RunResult runQuendor(const std::string& dir, const std::vector<std::string>& args)
{
    RunResult result;
    const std::string errFile = dir + "/.stderr";
    int outPipe[2];
    if (pipe(outPipe) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(201);
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd < 0)
            _exit(202);
        dup2(errFd, 2);
        close(errFd);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QUENDOR_EXE));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUENDOR_EXE, argv.data());
        _exit(203);
    }
    close(outPipe[1]);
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

} // namespace
