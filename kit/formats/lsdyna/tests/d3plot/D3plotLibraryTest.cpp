// The d3plot library object: its interface slots, settings and queries and their failures,
// the model parameters, the progress function, keeping the connectivity, and the remeshed
// families reached as child libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"
#include "kit/model/connect/vis_Connect.h"

namespace d3plot_library_test {

namespace {

using namespace d3test;

// n beams in a row along x (n + 1 nodes), with resultants, and one state per time in the
// first member after the geometry; the beams' axial force is 100 n + t.
Family BeamFamily(int n, const std::vector<double>& times)
{
    // One material of beams, each with six words per state; IU 1 makes every state carry an x, y,
    // z triple per node, as the loop below writes.
    Family fam;
    Control c;
    c[NUMNP] = n + 1;
    c[NGLBV] = 0;
    c[IU] = 1;
    c[NEL2] = n;
    c[NUMMAT2] = 1;
    c[NV1D] = 6;
    c.write(fam);
    // Node k lies at x = k, so n = 2 gives nodes at 0, 1 and 2.
    for (int k = 0; k <= n; ++k)
        fam.reals({double(k), 0.0, 0.0});
    // Beam k joins nodes k and k + 1, repeats k + 1 as its third node and ends with material 1.
    for (int k = 1; k <= n; ++k)
        fam.ints({k, k + 1, k + 1, 0, 0, 1});
    for (double t : times) {
        // Each state is its time word, then every node moved to x = k + t, then per beam the axial
        // force 100 k + t and the words 1 .. 5; for n = 2 and t = 0.5 the forces are 100.5 and
        // 200.5.
        fam.r(t);
        for (int k = 0; k <= n; ++k)
            fam.reals({k + t, 0.0, 0.0});
        for (int k = 1; k <= n; ++k)
            fam.reals({100.0 * k + t, 1, 2, 3, 4, 5});
    }
    fam.endMarker();
    return fam;
}

class D3plotLibrary : public D3plotLibFixture
{
};

TEST_F(D3plotLibrary, SettingsAndQueriesAnswerOrFailWithTheirTexts)
{
    // Each failure below sets the error flag and leaves a report holding the function's name, the
    // code and the detail; vdm_DataFunError reads the flag and clears it, so every check starts
    // from zero.
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DLibSetMode", SYS_ERROR_ENUM, "mode= 3");
    vdm_D3DLibSetFunction(m_lib, 1, nullptr, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DLibSetFunction", SYS_ERROR_ENUM, "functype= 1");
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_D3DLibSetStatus", SYS_ERROR_VALUE, "status= 2");
    // Nothing is open yet, so closing fails.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibClose", SYS_ERROR_OPERATION, "Library not open");
    // Only domain 0 opens; domain 1 is refused before the file is looked for.
    vdm_DataFunOpen(m_df, 1, "d3plot", VDM_D3DLIB_D3PLOT);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    const std::string missing = m_dir + "/missing";
    vdm_DataFunOpen(m_df, 0, missing.c_str(), VDM_D3DLIB_D3PLOT);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FILE,
                 ("Cannot read the file: no such file or directory, filename= " + missing).c_str());
    // A name of exactly VSY_PATH_BYTES characters is already refused as too long.
    const std::string tooLong(VSY_PATH_BYTES, 'd');
    vdm_DataFunOpen(m_df, 0, tooLong.c_str(), VDM_D3DLIB_D3PLOT);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FILE, ("File name too long, filename= " + tooLong).c_str());

    const std::vector<std::string> paths = BeamFamily(2, {0.5}).write(m_dir);
    // Type 25 is not a database type the library knows, so the real file is refused.
    vdm_DataFunOpen(m_df, 0, paths[0].c_str(), 25);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_ENUM, "type= 25");
    ASSERT_EQ(openPath(paths[0]), 0);
    expectNoReport();
    int value = 0;
    vdm_DataFunGetInteger(m_df, 1, &value);
    // Integer type 1 gives the phase the open reached, here the states.
    EXPECT_EQ(value, VDM_D3DLIB_PHASE_STATES);
    openPath(paths[0]);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_OPERATION, "Library already open");
    // Status 1 is refused with an operation error while open, where status 2 above was a value
    // error.
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibSetStatus", SYS_ERROR_OPERATION, "status= 1");
    vdm_DataFunAppend(m_df, "more", 7);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibAppend", SYS_ERROR_OPERATION, "filename= more, type= 7");

    // Type 1 counts the nodes, 3 for two beams, and type 4 the elements, 2; type 2 is refused.
    vdm_DataFunGetNumEntities(m_df, 1, &value);
    EXPECT_EQ(value, 3);
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    EXPECT_EQ(value, 2);
    vdm_DataFunGetNumEntities(m_df, 2, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    vdm_DataFunGetInteger(m_df, 5, &value);
    expectReport("vdm_D3DLibGetInteger", SYS_ERROR_ENUM, "type= 5");
    char text[VDM_D3DLIB_PROGRESS] = "";
    // String type 2 begins with the file name; type 1 is refused.
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_EQ(std::string(text).substr(0, 6), "d3plot");
    vdm_DataFunGetString(m_df, 1, text);
    expectReport("vdm_D3DLibGetString", SYS_ERROR_ENUM, "type= 1");
    int count = 0;
    vdm_DataFunGetNumDatasets(m_df, &count);
    std::vector<float> buffer(64);
    // Indices run from 0 to count − 1, so count is one past the last dataset.
    vdm_DataFunReadDataset(m_df, count, buffer.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_D3DLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(count)).c_str());
    // Operation 1 on dataset 0 fails because that dataset is not a child library; operation 9 is
    // unknown.
    vdm_DataFunLibDataset(m_df, 1, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibLibDataset", SYS_ERROR_OPERATION, "Dataset is not library");
    vdm_DataFunLibDataset(m_df, 9, 0);
    expectReport("vdm_D3DLibLibDataset", SYS_ERROR_ENUM, "oper= 9");
    // Clears the flag left by the last failure before the reads, which expect it at zero.
    vdm_DataFunError(m_df);

    // The model parameters.
    const std::vector<int> ints = readInts("PARAMETER.INT.T");
    // At least 14 integer parameters are expected; only the listed positions are checked.
    ASSERT_GE(ints.size(), 14u);
    EXPECT_EQ(ints[0], 3);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 6);
    EXPECT_EQ(ints[8], 1);
    EXPECT_EQ(ints[9], 4);
    EXPECT_EQ(ints[11], 1);
    EXPECT_EQ(ints[13], 7);
    // The first state's beam results take eight values per beam: the axial force 100 k + 0.5, then
    // the written words in the order 3, 4, 5, 1, 2, then two zeros, so beam 2 starts at index 8.
    EXPECT_EQ(read("SFM.E:1"), (std::vector<float>{100.5f, 3, 4, 5, 1, 2, 0, 0, 200.5f, 3, 4, 5, 1, 2, 0, 0}));
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

// A progress function that asks to stop at its n-th call.
struct Stopper
{
    // Calls made so far; Progress counts up before it compares.
    int calls = 0;
    // Zero never matches a count that starts at 1, so the default never stops.
    int stopAt = 0;
};

void Progress(vdm_D3DLib* lib, void* value)
{
    Stopper* s = static_cast<Stopper*>(value);
    // The interrupt flag is set once, at the call whose count equals stopAt.
    if (++s->calls == s->stopAt)
        lib->interrupt = 1;
}

TEST_F(D3plotLibrary, TheProgressFunctionIsCalledAndMayEndTheOpenQuietly)
{
    // The three-state family plus a one-state member named d3plotaa, which the open reaches as the
    // remeshed family REMESH.L:1.
    const std::vector<std::string> paths = BeamFamily(1, {0.0, 1.0, 2.0}).write(m_dir);
    BeamFamily(1, {5.0}).write(m_dir, "d3plotaa");
    Stopper all;
    // Function type 2 is the progress function; type 1 was refused in the first test.
    vdm_D3DLibSetFunction(m_lib, 2, Progress, &all);
    ASSERT_EQ(openPath(paths[0]), 0);
    // An open that is not stopped makes at least six calls; the loop then stops at each of those
    // calls in turn.
    EXPECT_GE(all.calls, 6);
    EXPECT_GE(find("SFM.E:3"), 0);
    EXPECT_GE(find("REMESH.L:1"), 0);
    vdm_DataFunClose(m_df);
    // Stopped anywhere: quietly; stopped before the states, without states and remeshed families.
    for (int stop = 1; stop <= all.calls; ++stop) {
        Stopper s;
        s.stopAt = stop;
        vdm_D3DLibSetFunction(m_lib, 2, Progress, &s);
        // An interrupted open still returns 0 and leaves no report.
        EXPECT_EQ(openPath(paths[0]), 0);
        expectNoReport();
        // Stopping at the first call leaves no state results and no remeshed family.
        if (stop == 1) {
            EXPECT_EQ(find("SFM.E:1"), -1);
            EXPECT_EQ(find("REMESH.L:1"), -1);
        }
        vdm_DataFunClose(m_df);
        // Reads and clears the flag, as closeQuietly does, before the next case.
        vdm_DataFunError(m_df);
        clearReports();
    }
}

TEST_F(D3plotLibrary, WithKeepConnectivityTheCallerEndsTheConnectivity)
{
    const std::vector<std::string> paths = BeamFamily(2, {0.0}).write(m_dir);
    // Mode 2 set to 1 keeps the connectivity, so the caller must end it.
    vdm_DataFunSetMode(m_df, 2, 1);
    ASSERT_EQ(openPath(paths[0]), 0);
    vis_Connect* connect = nullptr;
    vdm_DataFunGetObject(m_df, &connect);
    ASSERT_NE(connect, nullptr);
    // The library ends while the connectivity is still held; a new library is attached to m_df so
    // that TearDown ends a live one.
    vdm_D3DLibEnd(m_lib);
    m_lib = vdm_D3DLibBegin();
    vdm_D3DLibDataFun(m_lib, m_df);
    int n = 0;
    // The kept connectivity still answers after its library has ended: two beams.
    vis_ConnectNumber(connect, 4, &n);
    EXPECT_EQ(n, 2);
    vis_ConnectEnd(connect);
}

TEST_F(D3plotLibrary, RemeshedFamiliesBecomeChildLibraries)
{
    // Three members of one family: d3plot, d3plotaa and d3plotac, which the checks below expect as
    // two remeshed families and no third.
    BeamFamily(2, {0.0, 1.0}).write(m_dir);
    BeamFamily(4, {2.0}).write(m_dir, "d3plotaa");
    BeamFamily(1, {3.0}).write(m_dir, "d3plotac");
    ASSERT_EQ(openPath(m_dir + "/d3plot"), 0);
    const int first = find("REMESH.L:1"), second = find("REMESH.L:2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(find("REMESH.L:3"), -1);
    std::vector<float> buffer(8);
    // A child-library dataset cannot be read as values.
    vdm_DataFunReadDataset(m_df, first, buffer.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DLibReadDataset", SYS_ERROR_OPERATION,
                 ("idst= " + std::to_string(first) + " is a library dataset").c_str());

    // Operation 1 enters the child library at that index; it holds the one-beam model with state
    // time 3, so its force is 100 + 3 = 103, and its DataSource attribute names its file.
    vdm_DataFunLibDataset(m_df, 1, second);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(read("SFM.E:1")[0], 103.0f);
    EXPECT_EQ(textAttribute("SFM.E:1", "DataSource"), "d3plotac");
    // Operation 3 and then operation 1 with the first index reach the four-beam family at time 2;
    // index 24 = 3 × 8 is beam 4's force, 400 + 2 = 402.
    vdm_DataFunLibDataset(m_df, 3, 0);
    vdm_DataFunLibDataset(m_df, 1, first);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(read("SFM.E:1")[24], 402.0f);
    // After operation 2 the counts are the top family's again: two beams; SFM.E:2 is its second
    // state, t = 1, so index 8 holds 200 + 1 = 201.
    vdm_DataFunLibDataset(m_df, 2, 0);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(read("SFM.E:2")[8], 201.0f);
    expectNoReport();
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

TEST_F(D3plotLibrary, AFailedChildOpenIsTheTopLibrarysError)
{
    BeamFamily(2, {0.0}).write(m_dir);
    // A member of 600 bytes that is no LS-DYNA database.
    KitTestWriteFile(m_dir + "/d3plotaa", std::string(600, 'x'));
    // The child's failure becomes the top open's result, and the report names the child's file.
    EXPECT_EQ(openPath(m_dir + "/d3plot"), SYS_ERROR_FORMAT);
    expectReport("vdm_D3DLibOpen", SYS_ERROR_FORMAT,
                 ("Not an LS-DYNA binary database: no word size and byte order give its control words (NDIM 4, 5 or 7 "
                  "and ICODE 6), filename= " + m_dir + "/d3plotaa")
                     .c_str());
    // The top library stays open and the failed family is still listed as a dataset.
    EXPECT_GE(find("REMESH.L:1"), 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << "read and cleared";
}

} // namespace

} // namespace d3plot_library_test
