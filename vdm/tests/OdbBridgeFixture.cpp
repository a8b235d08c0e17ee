/*
 * These fixture methods create one Abaqus result library and one data function per test in SetUp,
 * bind them together, and release them in TearDown. Tests write fixture text into a folder of
 * their own and open it through open or openPath. The readers then query the library's
 * connectivity, the bridge state's layout table and the dataset directory. openAndCloseAlone
 * builds a separate library and data function, so its open and close leave m_lib and m_df
 * untouched.
 */
#include "vdm/tests/OdbBridgeFixture.h"

#include <fstream>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"
#include "kit/model/connect/vis_Connect.h"
#include "platform/odbapi/odbApi.h"
#include "platform/os/qpFile.h"
#include "vdm/vdmodb.h"

void OdbBridgeTest::SetUp()
{
    KitTest::SetUp();
    // Files of earlier tests are gone; a new file may take the number of one of them.
    qplatform::forgetFilesOpenedForReading();
    // The library starts the API on its first use in the process; tests of other bridges may
    // have used that first use already.
    odb_initializeAPI();
    vdm_odbInstall();
    // The folder is named after the running test, so the fixtures of different tests never share
    // files.
    m_dir = KitTestDirectory(
        ("vdmodb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    m_lib = vdm_ABALibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    // Binds the data function to the library, so the later vdm_DataFun calls act on m_lib.
    vdm_ABALibDataFun(m_lib, m_df);
}

void OdbBridgeTest::TearDown()
{
    // The data function is ended before the library, the reverse of the order they were created
    // in.
    vdm_DataFunEnd(m_df);
    vdm_ABALibEnd(m_lib);
    vdm_ABALibSetOdbBridge(nullptr);
    KitTest::TearDown();
}

std::string OdbBridgeTest::write(const std::string& name, const std::string& text)
{
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

int OdbBridgeTest::open(const std::string& fixture, unsigned int options)
{
    vdm_ABALibSetOptions(m_lib, options);
    // The options are set before the open so that it uses them; each call rewrites model.odb,
    // replacing the previous fixture.
    return openPath(write("model.odb", fixture));
}

int OdbBridgeTest::openPath(const std::string& path)
{
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_ABALIB_ODB);
    return vdm_DataFunError(m_df);
}

void OdbBridgeTest::openAndCloseAlone(const std::string& path, unsigned int options)
{
    vdm_ABALib* lib = vdm_ABALibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_ABALibDataFun(lib, df);
        vdm_ABALibSetOptions(lib, options);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_ODB);
        // Errors are read after each step but not checked, since allocation-failure runs may fail
        // at any step.
        vdm_DataFunError(df);
        // Closes only when the open took hold, that is, when opentype is nonzero.
        if (lib->opentype != 0)
            vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_ABALibEnd(lib);
    // After the close, the register must hold no entry for the path.
    EXPECT_EQ(vdm_odbRegisterEntry(path.c_str()), 0);
    clearReports();
}

void OdbBridgeTest::close()
{
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

int OdbBridgeTest::nodeAssoc(int type, int node) const
{
    // -99 stays in place if the call does not write the value.
    int value = -99;
    vis_ConnectNodeAssoc(m_lib->connect, type, 1, &node, &value);
    return value;
}

int OdbBridgeTest::elemAssoc(int type, int element) const
{
    int value = -99;
    vis_ConnectElemAssoc(m_lib->connect, type, 1, &element, &value);
    return value;
}

std::vector<int> OdbBridgeTest::topology(int element) const
{
    // -9 marks any slot the call leaves unwritten.
    std::vector<int> t(4, -9);
    vis_ConnectTopology(m_lib->connect, element, &t[0], &t[1], &t[2], &t[3]);
    return t;
}

std::vector<int> OdbBridgeTest::elemNodes(int element) const
{
    int n = 0;
    vis_ConnectNumElemNode(m_lib->connect, element, &n);
    // The buffer holds at least one slot even when the count is zero, then shrinks to the count
    // the call returns.
    std::vector<int> nodes(static_cast<std::size_t>(n > 0 ? n : 1));
    vis_ConnectElemNode(m_lib->connect, element, &n, nodes.data());
    nodes.resize(static_cast<std::size_t>(n));
    return nodes;
}

std::vector<double> OdbBridgeTest::coords(int node) const
{
    std::vector<double> x(3, -99.0);
    vis_ConnectCoordsdv(m_lib->connect, 1, &node, x.data());
    return x;
}

std::vector<int> OdbBridgeTest::layout(int id) const
{
    void* entries = nullptr;
    vsy_HashTableLookup(state()->layouts, id, &entries);
    if (!entries)
        return {};
    const int* values = static_cast<const int*>(entries);
    // The first int is the count n, so n+1 ints are copied; for example {3,a,b,c} yields four
    // values.
    return std::vector<int>(values, values + 1 + values[0]);
}

std::vector<std::string> OdbBridgeTest::datasetNames() const
{
    int count = 0;
    vdm_LibraryGetNumDataset(m_lib->library, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // The name starts empty, so an entry whose name is never written appears as "".
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_LibraryInqDataset(m_lib->library, i, name, &length, &rows, &columns, &type);
        names.push_back(name);
    }
    return names;
}

int OdbBridgeTest::datasetIndex(const std::string& name) const
{
    // Indices follow directory order; with duplicate names, the first match wins.
    const std::vector<std::string> names = datasetNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::string OdbBridgeTest::reportTexts() const
{
    std::string text;
    for (const KitReport& r : reports())
        text += r.name + ": " + std::to_string(r.code) + " " + r.detail + "\n";
    return text;
}
