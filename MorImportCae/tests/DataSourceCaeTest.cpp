// The CAE data source: opening through the registry, the error codes it reports, the
// settings push and the rules for appended files. Test readers are registered beside the
// registry's readers in the process-wide directory.
#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "MorCore/CoreComponent.h"
#include "MorCore/InitializationOptions.h"
#include "MorCore/Instance.h"
#include "MorImportCae/DataSourceCae.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorImportCae/ReaderSettings.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/tests/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace data_source_cae_test {

using mor::imp::cae::DataSourceCae;
using mor::imp::cae::DataSourceCaePrivate;

namespace {

// What the test readers do on Init, set per test.
int g_initCode = WQ_ERR_NOT_SET;
// Whether the native test reader's Init reports failure; the code in g_initCode is put on the
// error whether Init fails or not. SetUp resets both values, so no test carries its choice into
// the next one.
bool g_initFails = false;

// Fills the reader metadata with one geometry, one element group, one state, the sections 1 "Top"
// and 2 "Bottom", and a nodal scalar S (id 5) tied to both sections. When withExtra is set it adds
// a nodal scalar T (id 6) with no sections. The open test below sees S come back as two scalar
// results, the first named "S[Top]". With T added there are three.
void describe(QelRDatabaseInfo& info, bool withExtra)
{
    QelRGeometryInfo* geometry = new QelRGeometryInfo;
    geometry->id = 1;
    QelRElementGroupInfo* group = new QelRElementGroupInfo;
    group->id = 1;
    geometry->elementGroups.Add(group);
    info.geometries.Add(geometry);

    QelRResultInfo* s = new QelRResultInfo;
    s->id = 5;
    s->name = WqString(L"S");
    s->resultType = QELR_RESTYPE_SCALAR;
    s->componentCount = 1;
    s->mappingType = QELR_MAPTYPE_NODES;
    WqIntArray sections;
    sections.Add(1);
    sections.Add(2);
    // S gets the two section ids, and this is what makes the database list it once per section.
    s->sectionIds.Set(&sections);
    info.results.Add(s);
    if (withExtra)
    {
        QelRResultInfo* t = new QelRResultInfo;
        t->id = 6;
        t->name = WqString(L"T");
        t->resultType = QELR_RESTYPE_SCALAR;
        t->componentCount = 1;
        t->mappingType = QELR_MAPTYPE_NODES;
        info.results.Add(t);
    }
    // The section ids 1 and 2 must match the ids given to S above, or S would name sections the
    // database does not have.
    for (int id : {1, 2})
    {
        QelRSectionInfo* section = new QelRSectionInfo;
        section->id = id;
        section->name = WqString(id == 1 ? L"Top" : L"Bottom");
        info.sections.Add(section);
    }
    QelRStateInfo* state = new QelRStateInfo;
    state->id = 1;
    info.states.Add(state);
}

// A native reader: takes no appended files.
class NativeTestReader : public importtest::SuffixReader
{
public:
    // The base class accepts any file whose first name ends with ".qnative". This reader is
    // registered as interface 9001.
    NativeTestReader() : SuffixReader(L".qnative", L"Native test") {}
    WqFEMReader* CreateInstance() override { return new NativeTestReader; }
    // Init copies the code chosen by the test onto the error and still succeeds unless g_initFails
    // is set. This lets one test check a warning code on a successful open, for example
    // WQ_ERR_NOT_FOUND reported as ERR_FILE_CONTENT.
    bool Init(const WqStringArray&, WqProgress*, WqError* error) override
    {
        WqError::Set(error, g_initCode);
        return !g_initFails;
    }
    bool Close() override { return true; }
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        describe(info, false);
        return true;
    }
};

// A kit-backed reader: appended files add a result.
class KitTestReader : public VdmReader
{
public:
    // Returns a new reader with m_appended false, so every open through the registry starts from
    // the two-result metadata.
    WqFEMReader* CreateInstance() override { return new KitTestReader; }
    // Detection picks this reader (interface 9002) for names ending ".qkit".
    bool isInterfaceFile(const std::wstring& path) override
    {
        return importtest::endsWith(WqString(path.c_str()), L".qkit");
    }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = WqString(L"Kit test");
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    // Appended files are taken only with type id 0, the id the open reader receives when no
    // registered reader recognises the appended file. Any other id fails with WQ_ERR_FILE_TYPE,
    // which the data source reports as ERR_FILE_TYPE.
    bool AppendFiles(const WqStringArray&, int typeId, WqProgress*, WqError* error) override
    {
        if (typeId != 0)
        {
            WqError::Set(error, WQ_ERR_FILE_TYPE);
            return false;
        }
        // After a successful append, the next GetMetaData call adds result T.
        m_appended = true;
        return true;
    }
    bool Close() override { return true; }
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        describe(info, m_appended);
        return true;
    }

private:
    // Set by a successful AppendFiles and read by GetMetaData; never cleared on this instance.
    bool m_appended = false;
};

// Runs before the fixture below starts the component (tests run in definition order).
TEST(DataSourceCaeNotStarted, OpenFailsUntilTheComponentIsStarted)
{
    // This test needs the component not started. If an earlier test has already started it, the
    // test skips instead of failing.
    if (mor::ImportCaeComponent::isInitialized())
        GTEST_SKIP() << "the component was started by an earlier test";
    // open asserts while the component is down. The action is switched to CONTINUE so the test
    // reaches its checks, and the saved action is restored right after.
    const gzn::FailedAssertAction action = gzn::failedAssertAction();
    gzn::setFailedAssertAction(gzn::CONTINUE);
    // The constructor argument becomes the database id; the fixture checks this through
    // wqDatabase()->GetId().
    mor::PtrRef<DataSourceCae> source(new DataSourceCae(999));
    bool opened = true;
    const std::string out = importtest::captureStdout([&] { opened = source->open(mor::Str("model.qnative"), nullptr); });
    gzn::setFailedAssertAction(action);
    EXPECT_FALSE(opened);
    EXPECT_NE(out.find("Import CAE Component has not been properly initialized."), std::string::npos) << out;
}

class DataSourceCaeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The core instance is kept in a static, so it outlives the suite and stays alive for the
        // component started on it.
        static mor::PtrRef<mor::Instance> core = mor::CoreComponent::initialize(mor::InitializationOptions());
        ASSERT_TRUE(mor::ImportCaeComponent::initialize(core.get()));
        WqDataInterfaceDirectory* directory = DataSourceCaePrivate::dataManager()->GetInterfaceDirectory();
        // CreateInterface(9001) gives nothing until the test readers are registered. This guard
        // stops a second registration when the suite is set up again in the same process.
        if (!directory->CreateInterface(9001))
        {
            directory->RegisterInterface(new WqDataInterfaceCae(new NativeTestReader, 9001));
            directory->RegisterInterface(new WqDataInterfaceCae(new KitTestReader, 9002));
        }
        else
        {
            // When the id is known, CreateInterface returns a new interface object, which is not
            // needed and is deleted at once.
            delete directory->CreateInterface(9001);  // already registered: only drop the clone
        }
    }
    void SetUp() override
    {
        g_initCode = WQ_ERR_NOT_SET;
        g_initFails = false;
        // Each test gets a fresh source with database id 999, so no open or append carries over
        // between tests.
        source = new DataSourceCae(999);
    }
    // Releases the source so its database is closed before the next test builds a new one.
    void TearDown() override { source = nullptr; }

    mor::PtrRef<DataSourceCae> source;
};

TEST_F(DataSourceCaeTest, FileThatNoReaderAcceptsLeavesTheErrorAlone)
{
    mor::ug::Error error;
    // The error is set to a code in advance, to show that a failed detection does not overwrite
    // it.
    error.setCode(mor::ug::ERR_FILE_NOT_FOUND);
    bool opened = true;
    const std::string out = importtest::captureStdout([&] { opened = source->open(mor::Str("model.nothing"), &error); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(error.code(), mor::ug::ERR_FILE_NOT_FOUND);
    EXPECT_NE(out.find("Unable to auto-detect interface type"), std::string::npos) << out;
}

TEST_F(DataSourceCaeTest, MissingItemOnSuccessfulOpenIsReportedAsCode7)
{
    // Init succeeds but reports WQ_ERR_NOT_FOUND. The open still returns true, and that warning
    // reaches the caller as ERR_FILE_CONTENT.
    g_initCode = WQ_ERR_NOT_FOUND;
    mor::ug::Error error;
    EXPECT_TRUE(source->open(mor::Str("model.qnative"), &error));
    EXPECT_EQ(error.code(), mor::ug::ERR_FILE_CONTENT);
    ASSERT_NE(source->wqDatabase(), nullptr);
    EXPECT_EQ(source->wqDatabase()->GetId(), 999);
}

TEST_F(DataSourceCaeTest, CleanOpenLeavesNoErrorCode)
{
    mor::ug::Error error;
    EXPECT_TRUE(source->open(mor::Str("model.qnative"), &error));
    EXPECT_EQ(error.code(), mor::ug::ERR_NONE);
    // The same source can be opened again, and passing no error object is allowed.
    EXPECT_TRUE(source->open(mor::Str("again.qnative"), nullptr));  // the error is optional
}

TEST_F(DataSourceCaeTest, FailedOpenLogsAndMapsTheReadersCode)
{
    // Init fails with WQ_ERR_OPEN: open returns false, the code is mapped to ERR_FILE_OPEN, and
    // the file name is logged.
    g_initFails = true;
    g_initCode = WQ_ERR_OPEN;
    mor::ug::Error error;
    bool opened = true;
    const std::string out = importtest::captureStdout([&] { opened = source->open(mor::Str("bad.qnative"), &error); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(error.code(), mor::ug::ERR_FILE_OPEN);
    EXPECT_NE(out.find("Error opening database 'bad.qnative'"), std::string::npos) << out;
    // Nothing was opened, so there is nothing to append to.
    EXPECT_FALSE(source->openSecondary(mor::Str("more.qkit"), nullptr));
}

TEST_F(DataSourceCaeTest, AppendBeforeOpenFailsSilently)
{
    // Appending with no open database returns false without setting a code or writing any output.
    mor::ug::Error error;
    bool appended = true;
    const std::string out =
        importtest::captureStdout([&] { appended = source->openSecondary(mor::Str("more.qkit"), &error); });
    EXPECT_FALSE(appended);
    EXPECT_EQ(error.code(), mor::ug::ERR_NONE);
    EXPECT_TRUE(out.empty()) << out;
}

TEST_F(DataSourceCaeTest, ReaderThatTakesNoAddedFilesRefusesTheAppend)
{
    // The native reader has no AppendFiles of its own, so appending to it fails and the secondary
    // file name is logged.
    ASSERT_TRUE(source->open(mor::Str("model.qnative"), nullptr));
    bool appended = true;
    const std::string out =
        importtest::captureStdout([&] { appended = source->openSecondary(mor::Str("more.res"), nullptr); });
    EXPECT_FALSE(appended);
    EXPECT_NE(out.find("Error opening secondary file 'more.res'"), std::string::npos) << out;
}

TEST_F(DataSourceCaeTest, AppendKeepsTheIdsOfResultsAlreadyThere)
{
    // The ".qkit" name selects the kit reader. Its metadata gives two scalar results, both from
    // S's two sections.
    ASSERT_TRUE(source->open(mor::Str("model.qkit"), nullptr));
    WqDatabaseMetaData* meta = source->wqDatabase()->GetMetaData();
    ASSERT_NE(meta, nullptr);
    ASSERT_EQ(meta->GetScalarResultInfos().GetCount(), 2);
    EXPECT_EQ(std::wstring(meta->GetScalarResultInfos().Get(0)->GetName().GetPtr()), L"S[Top]");

    // The appended file is recognised by no reader: the open reader is asked with type 0.
    mor::ug::Error error;
    // No reader recognises ".more", so the file goes to the open reader with type 0. The reader
    // accepts it, and T is added to the metadata.
    ASSERT_TRUE(source->openSecondary(mor::Str("results.more"), &error));
    meta = source->wqDatabase()->GetMetaData();
    ASSERT_EQ(meta->GetScalarResultInfos().GetCount(), 3);
    // The two results that were already there keep ids 0 and 1, and the new result T takes id 2.
    EXPECT_EQ(meta->GetScalarResultInfos().Get(0)->GetId(), 0);
    EXPECT_EQ(meta->GetScalarResultInfos().Get(1)->GetId(), 1);
    EXPECT_EQ(meta->GetScalarResultInfos().Get(2)->GetId(), 2);
    EXPECT_EQ(std::wstring(meta->GetScalarResultInfos().Get(2)->GetName().GetPtr()), L"T");

    // A file that a registered reader recognises reaches the open reader with that type id,
    // which this one refuses: the mapped code comes back.
    EXPECT_FALSE(source->openSecondary(mor::Str("other.qnative"), &error));
    // ".qnative" is detected as interface 9001, so the kit reader receives a non-zero type id and
    // refuses it; the code comes back mapped.
    EXPECT_EQ(error.code(), mor::ug::ERR_FILE_TYPE);
}

TEST_F(DataSourceCaeTest, SettingsReachTheReaderBeforeItOpens)
{
    // The reader settings are shared by every DataSourceCae. They are reset straight after open,
    // before any assertion can end the test early, so later tests see the defaults.
    mor::imp::cae::ReaderSettings& settings = DataSourceCae::readerSettings();
    settings.setUniqueResultNames(true);
    settings.setElementTypeFilter({0, 13});
    const bool opened = source->open(mor::Str("model.qkit"), nullptr);
    settings.setUniqueResultNames(false);
    settings.setElementTypeFilter({});
    ASSERT_TRUE(opened);
    // The database's interface holds the reader instance that did the open. Reading its state
    // shows what the settings pushed in before Init.
    WqDataFEMInterface* fem = dynamic_cast<WqDataFEMInterface*>(source->wqDatabase()->GetInterface());
    ASSERT_NE(fem, nullptr);
    const VdmReader* reader = dynamic_cast<const VdmReader*>(fem->GetReader());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->uniqueResultNames());
    // This is the mask the reader holds for the filter {0, 13}; the test pins the value and does
    // not say how it is built.
    EXPECT_EQ(reader->elementTypeFilter(), 0x1u | 0x4000u);
}

TEST_F(DataSourceCaeTest, StlFileOpensThroughTheRegistryAndRefusesAppendedFiles)
{
    // A three-vertex ASCII STL is written to the build directory, so this test needs no sample
    // data.
    const std::string path = std::string(QUENDOR_BINARY_DIR) + "/datasource_probe.stl";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("solid probe\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
               "   vertex 0 1 0\n  endloop\n endfacet\nendsolid probe\n",
               f);
    std::fclose(f);

    // The unique-names option is for kit-backed readers; an STL open is unaffected by it.
    DataSourceCae::readerSettings().setUniqueResultNames(true);
    mor::ug::Error error;
    // The STL open goes through the real registry, with the unique-names option still switched on.
    const bool opened = source->open(mor::Str(path), &error);
    DataSourceCae::readerSettings().setUniqueResultNames(false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(error.code(), mor::ug::ERR_NONE);
    ASSERT_NE(source->wqDatabase(), nullptr);
    // 1020 is the type id under which the registry holds its STL reader; the detection tests
    // expect the same id for ".stl".
    EXPECT_EQ(source->wqDatabase()->GetInterface()->GetTypeId(), 1020);
    EXPECT_NE(source->directory(), nullptr);

    bool appended = true;
    const std::string out =
        importtest::captureStdout([&] { appended = source->openSecondary(mor::Str(path), &error); });
    EXPECT_FALSE(appended);
    EXPECT_NE(out.find("Error opening secondary file '" + path + "'"), std::string::npos) << out;
    // The source is closed before the file is removed.
    source->close();
    std::remove(path.c_str());
}

TEST_F(DataSourceCaeTest, InfoLinesOfOpenFollowTheLoggerLevel)
{
    // The level of the component's logger is saved here and restored after the two opens, so the
    // other tests keep their logging.
    gzn::Logger* logger = gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae"));
    const int level = logger->level();
    // At error level, the start and done lines of open are not printed.
    logger->setLevel(gzn::Logger::LEVEL_ERROR);
    std::string out = importtest::captureStdout([&] { EXPECT_TRUE(source->open(mor::Str("quiet.qnative"), nullptr)); });
    EXPECT_EQ(out.find("DataSourceCae::open()"), std::string::npos) << out;
    // At info level, both lines appear, with the file name and the time used.
    logger->setLevel(gzn::Logger::LEVEL_INFO);
    out = importtest::captureStdout([&] { EXPECT_TRUE(source->open(mor::Str("loud.qnative"), nullptr)); });
    logger->setLevel(level);
    EXPECT_NE(out.find("DataSourceCae::open() started. Filename: loud.qnative"), std::string::npos) << out;
    EXPECT_NE(out.find("DataSourceCae::open() done. Time used: "), std::string::npos) << out;
}

} // namespace

} // namespace data_source_cae_test
