// The converter's own entry run from the test executable (Quendor/main.cpp is compiled into it
// with its entry renamed), for failure paths that no shipped reader can reach: a test reader
// registered beside the registry's readers supplies such an input; a kit-backed reader over
// the kit's test format library converts a model with results through the generic route.
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/Readers/tests/KitReaderTestSupport.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace in_process_tests {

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

// A hexahedron on nodes 1..8 (ids 101..108 at the unit cube's corners), element id 11, in
// two states at the times 0.25 and 0.5: temperatures, displacements and the element's stress,
// state k's values k times those of the first.
void BuildTwoStates(KitTestLib* l)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 8, 1);
    const double x[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 1; n <= 8; ++n) {
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
    }
    const int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 2, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, 1, 11);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, 1, 1);
    KitTestLibDefineModel(l, c, nullptr);
    l->connect = c;
    for (int k = 1; k <= 2; ++k) {
        const float f = static_cast<float>(k), time = 0.25f * f;
        const auto result = [&](const std::string& name, int rows, const std::vector<float>& v, const char* type,
                                const char* contents) {
            vdm_Dataset* ds = KitTestLibPublish(l, (name + std::to_string(k)).c_str(), rows,
                                                static_cast<int>(v.size()) / rows, SYS_FLOAT, v.data());
            KitTestLibAddText(ds, "DataType", type);
            KitTestLibAddText(ds, "Contents", contents);
            KitTestLibAddNumbers(ds, "Time", 2, 1, &time);
        };
        std::vector<float> temperatures, displacements;
        for (int n = 1; n <= 8; ++n) {
            temperatures.push_back(f * (10 + n));
            displacements.insert(displacements.end(), {f * 0.1f * n, 0, f * 0.01f});
        }
        result("TEMP.N:1:", 1, temperatures, "Scalar", "Temperature");
        result("D.N:1:", 3, displacements, "Vector", "Displacement");
        result("S.E:1:", 6, {f * 100, f * 200, f * 300, 0, 0, f * 50}, "Tensor", "Stress");
    }
}

// The test library that `build` fills, one for the process.
KitTestLib* LibraryBuiltBy(void (*build)(KitTestLib*))
{
    static std::map<void (*)(KitTestLib*), KitTestLib*> libraries;
    KitTestLib*& lib = libraries[build];
    if (!lib) {
        lib = KitTestLibBegin();
        lib->build = build;
    }
    return lib;
}

// Two hexahedra side by side (elements 11 and 12 on nodes 101..112) in two states at the
// times 1 and 2, with the element deletion flags of a crash analysis: in the second state
// element 12 is deleted.
void BuildDeletion(KitTestLib* l)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 12, 2);
    // node 1 + i + 3j + 6k at (i, j, k)
    for (int n = 1; n <= 12; ++n) {
        const double x[3] = {double((n - 1) % 3), double((n - 1) / 3 % 2), double((n - 1) / 6)};
        vis_ConnectSetCoordsdv(c, n, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
    }
    for (int e = 1; e <= 2; ++e) {
        const int hex[8] = {e, e + 1, e + 4, e + 3, e + 6, e + 7, e + 10, e + 9};
        vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
        vis_ConnectSetElemNode(c, e, hex);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 + e);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
    }
    KitTestLibDefineModel(l, c, nullptr);
    l->connect = c;
    for (int k = 1; k <= 2; ++k) {
        const float time = static_cast<float>(k);
        const std::vector<float> flags = {0.0f, k == 2 ? 1.0f : 0.0f};
        vdm_Dataset* ds = KitTestLibPublish(l, ("DELETED.E:1:" + std::to_string(k)).c_str(), 1, 2, SYS_FLOAT,
                                            flags.data());
        KitTestLibAddText(ds, "DataType", "Scalar");
        KitTestLibAddText(ds, "Contents", "Deleted Entities");
        KitTestLibAddNumbers(ds, "Time", 2, 1, &time);
    }
}

// What a command prints on its standard output and standard error, and its exit status.
std::string commandOutput(const std::string& command, int& status)
{
    std::string out;
    status = -1;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    status = pclose(p);
    return out;
}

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
        // Files named "*.test" open the kit's test format library.
        if (WqDataInterface* registered = directory->CreateInterface(9302))
            delete registered;
        else
            directory->RegisterInterface(new WqDataInterfaceCae(new TestKitReader(LibraryBuiltBy(BuildTwoStates)), 9302));
        // Files named "*.deleted" open the model with a deleted element.
        if (WqDataInterface* registered = directory->CreateInterface(9303))
            delete registered;
        else
            directory->RegisterInterface(
                new WqDataInterfaceCae(new TestKitReader(LibraryBuiltBy(BuildDeletion), L".deleted"), 9303));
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

TEST_F(InProcess, AKitModelWithTwoStatesConvertsThroughTheGenericRoute)
{
    const std::string input = write("model.test", "kit test model");
    const std::string output = m_dir + "/model.qelm";
    const InProcessRun r = runInProcess({input, "-out", output});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Exporting state (ID 1001) : 2 out of"), std::string::npos) << r.out;

    // Read back with Python's zip and XML readers.
    int status = -1;
    const std::string dump = commandOutput(
        std::string("python3 '") + QUENDOR_SOURCE_DIR + "/LibUnstructQelm/tests/qelm_dump.py' '" + output + "'", status);
    EXPECT_EQ(status, 0) << dump;
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto starting = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    };
    ASSERT_TRUE(starting("FAIL").empty()) << dump;
    EXPECT_EQ(starting("nodes ").size(), 1u) << dump;
    EXPECT_NE(dump.find(" 8 true 0,0,0 1,0,0 1,1,0 0,1,0 0,0,1 1,0,1 1,1,1 0,1,1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Hexahedron 1 conn=1,2,3,4,5,6,7,8 idx=0 ids=11"), std::string::npos) << dump;
    // The two states at their times, and the load case that groups them.
    const std::vector<std::string> states = starting("state ");
    ASSERT_EQ(states.size(), 3u) << dump;
    EXPECT_EQ(states[0].substr(0, 37), "state 1000 Time 0.25000 (1) 0.25 Time") << dump;
    EXPECT_EQ(states[1].substr(0, 36), "state 1001 Time 0.50000 (2) 0.5 Time") << dump;
    EXPECT_EQ(states[2].substr(states[2].size() - 4), "true") << dump;

    // Each result in both states, with its own values.
    std::map<std::string, std::string> resultIds; // name -> result block id
    for (const std::string& line : starting("result ")) {
        std::istringstream fields(line);
        std::string word, id, name;
        fields >> word >> id >> name;
        resultIds[name] = id;
    }
    ASSERT_TRUE(resultIds.count("Temperature")) << dump;
    ASSERT_TRUE(resultIds.count("Stress")) << dump;
    std::map<std::string, std::string> valuesOf; // values block id -> its values
    for (const std::string& line : starting("values ")) {
        std::istringstream fields(line);
        std::string word, id, mapTo, dim, count, values;
        fields >> word >> id >> mapTo >> dim >> count >> values;
        valuesOf[id] = values;
    }
    const auto stateValues = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& line : starting("resultstate " + resultIds[name] + " ")) {
            std::istringstream fields(line);
            std::string word, block, state, blocks;
            fields >> word >> block >> state >> blocks;
            found.push_back(valuesOf[blocks.substr(0, blocks.find(','))]);
        }
        return found;
    };
    EXPECT_EQ(stateValues("Temperature"),
              std::vector<std::string>({"11,12,13,14,15,16,17,18", "22,24,26,28,30,32,34,36"}))
        << dump;
    EXPECT_EQ(stateValues("Stress"), std::vector<std::string>({"100,200,300,0,0,50", "200,400,600,0,0,100"}))
        << dump;
}

// The deletion flags of a crash analysis reach the file twice: as the scalar result "Deleted
// Entities" (1 for a deleted element) and as the elements' visibility (0 for a deleted
// element), in every state. Visibility is not chosen by name: a "-res" that leaves the scalar
// out still writes it. Written as the surface, each face of the skin carries its element's.
TEST_F(InProcess, DeletedElementsReachTheFileAsAScalarAndAsVisibility)
{
    const std::string input = write("model.deleted", "kit test model");
    // "result type state" -> the entities' values in entity order, as "entity=value ..."
    const std::map<std::string, std::string> perElement = {
        {"Deleted Entities Scalar 1000", "11=0 12=0"},     {"Deleted Entities Scalar 1001", "11=0 12=1"},
        {"Deleted Entities Visibility 1000", "11=1 12=1"}, {"Deleted Entities Visibility 1001", "11=1 12=0"}};
    std::map<std::string, std::string> visibilityOnly = perElement;
    visibilityOnly.erase("Deleted Entities Scalar 1000");
    visibilityOnly.erase("Deleted Entities Scalar 1001");
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        const char* summary;
        std::map<std::string, std::string> values; // empty: see below
    } const cases[] = {
        {"every result", {}, "nodes 12 elements 2 ", perElement},
        {"no result chosen", {"-res", "Temperature"}, "nodes 12 elements 2 ", visibilityOnly},
        {"the surface", {"-surface_only"}, "nodes 12 elements 10 ", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string output = m_dir + "/model.qelm";
        std::vector<std::string> args = {input, "-out", output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const InProcessRun r = runInProcess(args);
        ASSERT_EQ(r.exitCode, 0) << r.out;

        // Read back with Python's zip and XML readers: one line per entity, state and result.
        int status = -1;
        const std::string dump = commandOutput(
            std::string("python3 '") + QUENDOR_SOURCE_DIR + "/tests/cli/qelm_check.py' '" + output + "' --dump", status);
        EXPECT_EQ(status, 0) << dump;
        ASSERT_EQ(dump.compare(0, std::strlen(c.summary), c.summary), 0) << dump;
        std::map<std::string, std::string> values;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);)
        {
            std::vector<std::string> fields;
            std::istringstream tabs(line);
            for (std::string field; std::getline(tabs, field, '\t');)
                fields.push_back(field);
            if (fields.size() != 6 || fields[0] != "value")
                continue;
            std::string& list = values[fields[1] + " " + fields[2] + " " + fields[3]];
            list += (list.empty() ? "" : " ") + fields[4] + "=" + fields[5];
        }
        if (!c.values.empty())
        {
            EXPECT_EQ(values, c.values) << dump;
            continue;
        }
        // The skin: five faces of each element (the face they share is inside); in the second
        // state those of element 12 are deleted.
        ASSERT_EQ(values.size(), 4u) << dump;
        for (const auto& [key, list] : values)
        {
            const bool visibility = key.find(" Visibility ") != std::string::npos;
            const bool second = key.compare(key.size() - 4, 4, "1001") == 0;
            std::map<std::string, int> counts;
            std::istringstream items(list);
            for (std::string item; items >> item;)
                ++counts[item.substr(item.find('=') + 1)];
            const std::map<std::string, int> expected =
                !second ? std::map<std::string, int>{{visibility ? "1" : "0", 10}}
                        : std::map<std::string, int>{{"0", 5}, {"1", 5}};
            EXPECT_EQ(counts, expected) << key << ": " << list;
        }
    }
}

} // namespace in_process_tests
