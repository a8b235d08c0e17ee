// The converter's own entry run from the test executable (Quendor/main.cpp is compiled into it
// with its entry renamed), for failure paths that no shipped reader can reach: a test reader
// registered beside the registry's readers supplies such an input.
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "MorImportCae/DataSourceCae_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

// Accepts "*.groupsonly" files, whose meta data hold a model and one state group but no state.
class GroupsOnlyReader : public WqFEMReader
{
public:
    WqFEMReader* CreateInstance() override { return new GroupsOnlyReader; }
    bool CanOpen(const WqStringArray& files) override
    {
        const std::wstring name = files.GetCount() > 0 && files.GetAt(0).GetPtr() ? files.GetAt(0).GetPtr() : L"";
        const std::wstring suffix = L".groupsonly";
        return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = WqString(L"Groups only");
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    bool Close() override { return true; }
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        QelRGeometryInfo* geometry = new QelRGeometryInfo;
        geometry->id = 1;
        QelRElementGroupInfo* group = new QelRElementGroupInfo;
        group->id = 1;
        geometry->elementGroups.Add(group);
        info.geometries.Add(geometry);
        QelRStateInfo* state = new QelRStateInfo;
        state->id = 1;
        state->isGroup = true;
        info.states.Add(state);
        return true;
    }
};

struct InProcessRun
{
    int exitCode = -1;
    std::string out;
};

// Runs the entry in a child of the test process (the components start once per process), with
// its standard output read through a pipe; the exit code as the parent sees it.
InProcessRun runInProcess(std::vector<std::string> args)
{
    args.insert(args.begin(), "Quendor");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    InProcessRun run;
    int outPipe[2];
    if (pipe(outPipe) != 0)
        return run;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        const int code = quendorMain(static_cast<int>(args.size()), argv.data());
        std::fflush(nullptr);
        _exit(code & 0xFF);
    }
    close(outPipe[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<std::size_t>(n));
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

class InProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/quendor_inprocXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        WqDataInterfaceDirectory* directory =
            mor::imp::cae::DataSourceCaePrivate::dataManager()->GetInterfaceDirectory();
        if (WqDataInterface* registered = directory->CreateInterface(9301))
            delete registered;  // already registered by an earlier test: only drop the clone
        else
            directory->RegisterInterface(new WqDataInterfaceCae(new GroupsOnlyReader, 9301));
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_dir + "/" + name;
        if (std::FILE* f = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::string m_dir;
};

} // namespace

TEST_F(InProcess, FailuresOfTheGenericRouteEndWithTheirLinesAndExitCode1)
{
    const std::string stl = write("cube.stl", "solid c\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n"
                                              "      vertex 1 0 0\n      vertex 0 1 0\n    endloop\n  endfacet\n"
                                              "endsolid c\n");
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> lines;  // in this order, each at the start of a line
    } cases[] = {
        {"an input with state groups only",
         {write("m.groupsonly", "data")},
         {"\tERROR : no states found. Can't gather states. \n\n", "\tERROR : failed to build state specification\n"}},
        // Checked before the input is read, with the system's reason (the export's own line,
        // "Cannot open Qelm file", is shown by the export's tests).
        {"an output that cannot be created",
         {stl, "-out", m_dir + "/missing/out.qelm"},
         {"\tERROR : cannot write output file " + m_dir + "/missing/out.qelm : no such file or directory\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const InProcessRun r = runInProcess(c.args);
        EXPECT_EQ(r.exitCode, 1);
        std::size_t at = 0;
        for (const std::string& line : c.lines)
        {
            at = r.out.find("\n" + line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
        }
        EXPECT_EQ(r.out.find("Time used for conversion"), std::string::npos) << r.out;
    }
}
