// The Qelm data interface: opening one case of a written file and reading its meta data.
// Every file here is written through the container and the block classes, then opened
// through the interface as the grid database would.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"

namespace qelm_interface_test {

namespace {

// Copies each wide character into one char by plain truncation until the terminator or a null
// pointer, so only plain ASCII text comes through unchanged; every expected name here is ASCII.
std::string Narrow(const WqString& s)
{
    std::string out;
    for (const wchar_t* p = s.GetPtr(); p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

// Runs f with standard output captured and returns what it printed; the interface logs its
// messages there.
std::string Captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// A case entry: its id, the database it points to, and the text of its FullDatabase attribute.
struct CaseSpec
{
    int id;
    int databaseId;
    const char* fullDatabase;  // null: attribute absent
};

// What a test file holds; the builder writes it block by block.
struct FileSpec
{
    // By default one case, id 0, pointing at database 1, which is the id the builder gives its
    // only database.
    std::vector<CaseSpec> cases{{0, 1, nullptr}};
    // Empty means the archive is written without a password.
    std::string password;
    bool geometry = true;
    // How many per-state records the geometry block gets; each one refers to the same part.
    int geometryStateRecords = 1;
    std::vector<std::string> stateNames{"Step 1"};
    // Reference values by state; states beyond this list get their index as value.
    std::vector<float> refValues;
    // Result blocks: type, id, section, mapping, name, base type, base id, derive op.
    struct Result
    {
        // Fields in the order used by the rows' brace lists below.
        int type;
        int id;
        int section;
        int mapping;
        std::string name;
        int baseType;
        int baseId;
        int deriveOp;
    };
    std::vector<Result> results;
    std::vector<std::string> plots;  // one plot per name, two variables each
    bool cuttingPlane = false;
};

class QelmInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place; assigning to dir copies the name before t leaves
        // scope.
        char t[] = "/tmp/qelm_iface_XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in teardown.
        std::filesystem::remove_all(dir, ec);
    }

    // Builds a whole file: the archive, an optional password, the main document, one database
    // whose blocks get ids 1, 2, 3 and so on in write order, its table of contents, and then the
    // cases. It returns the path.
    std::string Write(const FileSpec& spec, const std::string& fileName = "t.qelm")
    {
        const std::string path = dir + "/" + fileName;
        QelmAccess qa;
        EXPECT_TRUE(qa.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE));
        // The password is set right after the archive is created, before any entry is written.
        if (!spec.password.empty())
            EXPECT_TRUE(qa.SetPassword(WqString(spec.password.c_str())));
        gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(WqString("Quendor"), WqString("Quendor"), 1, nullptr);
        EXPECT_TRUE(qa.WriteMainDocument(*main));
        {
            // The database lives in this scope, so it is gone before the cases are added and the
            // archive closes.
            QelmDatabase db(&qa);
            EXPECT_TRUE(db.Create(WqString("Model"), 1, WqString("source")));
            int blockId = 1;
            const int numStates = static_cast<int>(spec.stateNames.size());
            if (spec.geometry) {
                std::unique_ptr<QelmGeometryBlock> g(new QelmGeometryBlock(&db, blockId++));
                g->AddRef();
                g->SetGeometryCountPerState(1);
                for (int s = 0; s < spec.geometryStateRecords; ++s) {
                    // Every state record points part 1 at block 100, which is never written; the
                    // tests in this file read meta data, not geometry.
                    QelmGeometryState* state = new QelmGeometryState(s + 1, 1);
                    QelmBlockRef ref;
                    ref.partId = 1;
                    ref.blockId = 100;
                    state->AddBlockRef(0, ref);
                    g->AddStateGeometry(state);
                }
                EXPECT_TRUE(g->WriteBlock());
                g.release()->Release();

                QelmGeometryInfoBlock* gi = new QelmGeometryInfoBlock(&db, blockId++);
                gi->AddRef();
                gi->SetGeometryCount(1);
                QelmPartInfo part;
                part.partId = 1;
                part.partName = WqString("Body");
                gi->AddPartInfo(0, part);
                EXPECT_TRUE(gi->WriteBlock());
                gi->Release();
            }
            QelmStateInfoBlock* si = new QelmStateInfoBlock(&db, blockId++);
            si->AddRef();
            for (int s = 0; s < numStates; ++s) {
                QelmStateInfo* info = new QelmStateInfo();
                info->id = s + 1;
                info->name = WqString(spec.stateNames[static_cast<size_t>(s)].c_str());
                // A state with no given value takes its index, so the first state gets 0.0.
                info->refValue = s < static_cast<int>(spec.refValues.size()) ? spec.refValues[static_cast<size_t>(s)]
                                                                             : static_cast<float>(s);
                si->AddStateInfo(info);
            }
            EXPECT_TRUE(si->WriteBlock());
            si->Release();
            for (const FileSpec::Result& r : spec.results) {
                QelmResultBlock* b = new QelmResultBlock(&db, blockId++);
                b->AddRef();
                b->SetName(WqString(r.name.c_str()));
                b->SetResultType(r.type);
                b->SetResultID(WqResultID(r.id, r.section));
                b->SetResultMapping(r.mapping);
                b->SetBaseResultType(r.baseType);
                b->SetBaseResultID(r.baseId);
                b->SetDeriveOperation(r.deriveOp);
                b->SetAttribute(WqString("Unit"), WqString("mm"));
                for (int s = 0; s < numStates; ++s) {
                    QelmResultStateEntry* entry = new QelmResultStateEntry();
                    entry->stateId = s + 1;
                    // Each result gets one entry per state, so every state lists every result.
                    entry->ids.Add(999);
                    b->AddStateResult(entry);
                }
                EXPECT_TRUE(b->WriteBlock());
                b->Release();
            }
            for (const std::string& name : spec.plots) {
                Qelm2DPlotDataBlock* p = new Qelm2DPlotDataBlock(&db, blockId++);
                p->AddRef();
                p->SetName(WqString(name.c_str()));
                for (int v = 0; v < 2; ++v) {
                    Qelm2DPlotVariable* var = new Qelm2DPlotVariable();
                    var->id = v;
                    var->name = WqString(v == 0 ? "x" : "y");
                    // Variable 0 holds {1.5, 2.5} and variable 1 holds {3.0, 2.5}.
                    var->values.Add(1.5f * static_cast<float>(v + 1));
                    var->values.Add(2.5f);
                    p->AddVariable(var);
                }
                EXPECT_TRUE(p->WriteBlock());
                p->Release();
            }
            if (spec.cuttingPlane) {
                // Block id 77 is fixed, outside the counter, and the plane's own id is left at -1.
                QelmPrecomputedCuttingPlaneBlock* c = new QelmPrecomputedCuttingPlaneBlock(&db, 77);
                c->AddRef();
                c->SetCuttingPlaneID(-1);
                EXPECT_TRUE(c->WriteBlock());
                c->Release();
            }
            // The table of contents is written last, after all blocks.
            EXPECT_TRUE(db.WriteTOC());
        }
        // Each case is its own document with root Case, added after the database is complete;
        // FullDatabase is written only when given.
        for (const CaseSpec& c : spec.cases) {
            gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
            gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
            root->setAttributeInt("ID", c.id);
            root->setAttributeString("Name", gzn::String("Case ") + gzn::String::number(c.id));
            root->setAttributeInt("DatabaseID", c.databaseId);
            root->setAttributeString("Folder", gzn::String("Case") + gzn::String::number(c.id));
            if (c.fullDatabase)
                root->setAttributeString("FullDatabase", c.fullDatabase);
            EXPECT_TRUE(qa.AddCase(doc.p(), false));
        }
        EXPECT_TRUE(qa.Close());
        return path;
    }

    // Wraps names into the array type that Open takes.
    static WqStringArray Names(std::initializer_list<std::string> names)
    {
        WqStringArray out;
        for (const std::string& n : names)
            out.Add(WqString(n.c_str()));
        return out;
    }

    // Opens one name; the error code and the log text come back.
    bool OpenName(WqDataQelmInterface& qi, const std::string& name, int* code, std::string* log)
    {
        WqError error;
        bool ok = false;
        *log = Captured([&] { ok = qi.Open(Names({name}), nullptr, &error); });
        *code = error.GetCode();
        return ok;
    }

    // Writes spec to t.qelm and opens it (a failed open is reported but not fatal), then reads
    // meta data; code and log come from the meta-data call only.
    bool ReadMeta(const FileSpec& spec, WqDatabaseMetaData* meta, int* code, std::string* log)
    {
        const std::string path = Write(spec);
        WqDataQelmInterface qi;
        int openCode = 0;
        std::string openLog;
        EXPECT_TRUE(OpenName(qi, path, &openCode, &openLog)) << openLog;
        WqError error;
        bool ok = false;
        *log = Captured([&] { ok = qi.GetMetaData(meta, nullptr, &error); });
        *code = error.GetCode();
        return ok;
    }

    std::string dir;
};

// ---------------------------------------------------------------------------------------
// Open

TEST_F(QelmInterfaceTest, InterfaceDescriptionAndType)
{
    // The interface reports type id 2 and refuses an empty name list.
    WqDataQelmInterface qi;
    EXPECT_EQ(qi.GetTypeId(), 2);
    const WqDataInterfaceInfo info = qi.GetInterfaceInfo();
    EXPECT_EQ(Narrow(info.GetName()), "Qelm");
    EXPECT_EQ(Narrow(info.GetDescription()), "Qelm (Qel 2.x) File");
    EXPECT_EQ(Narrow(info.GetFileFilter()), "*.qelm");
    EXPECT_FALSE(qi.CanOpen(WqStringArray()));
}

// Cases are written 4 first, then 3; a suffix after '|' picks a case by id.
TEST_F(QelmInterfaceTest, CaseIdSuffixChoosesTheCase)
{
    FileSpec spec;
    spec.cases = {{4, 1, nullptr}, {3, 1, nullptr}};
    const std::string path = Write(spec);
    struct Row
    {
        std::string suffix;
        bool ok;
        int code;
        int caseId;
        const char* message;
    };
    // No suffix and '|-1' both choose the first written case, 4. Spaces around the id and text
    // after it are accepted. An empty or non-numeric id fails with code 2, and an id with no case
    // fails with code 8.
    const Row rows[] = {
        {"", true, 0, 4, nullptr},
        {" | 3", true, 0, 3, nullptr},
        {"|-1", true, 0, 4, nullptr},
        {"|  3  trailing", true, 0, 3, nullptr},
        {"|", false, 2, -1, "Could not parse case ID"},
        {"|abc", false, 2, -1, "Could not parse case ID"},
        {"|5", false, 8, -1, "The specified case does not exist (case ID 5)"},
    };
    for (const Row& row : rows) {
        WqDataQelmInterface qi;
        int code = 0;
        std::string log;
        EXPECT_EQ(OpenName(qi, path + row.suffix, &code, &log), row.ok) << row.suffix << log;
        EXPECT_EQ(code, row.code) << row.suffix;
        EXPECT_EQ(qi.IsOpen(), row.ok) << row.suffix;
        if (row.ok)
            EXPECT_EQ(qi.GetCaseId(), row.caseId) << row.suffix;
        if (row.message)
            EXPECT_NE(log.find(row.message), std::string::npos) << row.suffix << log;
    }
}

TEST_F(QelmInterfaceTest, FileCountMustBeOne)
{
    const std::string path = Write(FileSpec());
    WqDataQelmInterface qi;
    // The same interface is used for both counts; each call must fail without opening.
    for (int count : {0, 2}) {
        WqStringArray names;
        for (int i = 0; i < count; ++i)
            names.Add(WqString(path.c_str()));
        WqError error;
        const std::string log = Captured([&] { EXPECT_FALSE(qi.Open(names, nullptr, &error)); });
        EXPECT_EQ(error.GetCode(), 2);
        EXPECT_NE(log.find("Only one file supported, " + std::to_string(count) + " supplied"), std::string::npos)
            << log;
    }
}

TEST_F(QelmInterfaceTest, QelmFileTest)
{
    // Upper-case name and extension; this file is expected to open.
    Write(FileSpec(), "UPPER.QELM");
    {
        // The temporary stream writes and closes within the statement, leaving a file that is not
        // an archive.
        std::ofstream(dir + "/plain.qelm") << "not a zip archive";
    }
    {
        // A zip archive without "Qel.xml".
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(WqString((dir + "/nomain.qelm").c_str()), WQZIP_ACCESS_CREATE));
        ASSERT_TRUE(qa.WriteDataString(WqString("other.txt"), WqString("x")));
        qa.Close();
    }
    struct Row
    {
        std::string name;
        bool ok;
        int code;
    };
    // The three bad files all fail with code 7 and the same 'is not a .qelm file' message.
    const Row rows[] = {{"UPPER.QELM", true, 0},
                        {"plain.qelm", false, 7},
                        {"nomain.qelm", false, 7},
                        {"missing.qelm", false, 7}};
    for (const Row& row : rows) {
        WqDataQelmInterface qi;
        int code = 0;
        std::string log;
        EXPECT_EQ(OpenName(qi, dir + "/" + row.name, &code, &log), row.ok) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        if (!row.ok)
            EXPECT_NE(log.find("' is not a .qelm file"), std::string::npos) << log;
    }
}

TEST_F(QelmInterfaceTest, PasswordProtectedFiles)
{
    // The file is written with a password, and each row opens it with another one.
    FileSpec spec;
    spec.password = "s3cret-pass";
    const std::string path = Write(spec);
    struct Row
    {
        const char* password;
        bool ok;
        int code;
        const char* shown;  // what stands for the password in the message
    };
    // An empty password is shown as '' and a wrong one as eight asterisks even though it has nine
    // characters, so the mask does not give away the length.
    const Row rows[] = {{"", false, 9, "''"}, {"wrong-one", false, 9, "'********'"}, {"s3cret-pass", true, 0, nullptr}};
    for (const Row& row : rows) {
        WqDataQelmInterface qi;
        qi.SetPassword(WqString(row.password));
        int code = 0;
        std::string log;
        EXPECT_EQ(OpenName(qi, path, &code, &log), row.ok) << row.password << log;
        EXPECT_EQ(code, row.code) << row.password;
        if (row.shown) {
            EXPECT_NE(log.find(std::string("Incorrect password ") + row.shown +
                               " set for password protected file."),
                      std::string::npos)
                << log;
        }
        // Neither the password tried nor the file's own ever reaches the log.
        if (*row.password)
            EXPECT_EQ(log.find(row.password), std::string::npos) << log;
        EXPECT_EQ(log.find("s3cret-pass"), std::string::npos) << log;
    }

    // A clone never carries the password over.
    WqDataQelmInterface withPassword;
    withPassword.SetPassword(WqString("s3cret-pass"));
    // CreateInstance gives a new, closed interface of the same type, and without the password its
    // open fails with the same code 9 as an empty password.
    std::unique_ptr<WqDataInterface> clone(withPassword.CreateInstance());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTypeId(), 2);
    EXPECT_FALSE(clone->IsOpen());
    WqError error;
    Captured([&] { EXPECT_FALSE(clone->Open(Names({path}), nullptr, &error)); });
    EXPECT_EQ(error.GetCode(), 9);
}

TEST_F(QelmInterfaceTest, CaseAndDatabaseFaults)
{
    struct Row
    {
        CaseSpec c;
        const char* message;
    };
    const Row rows[] = {{{0, -1, nullptr}, "Invalid database ID in case"},
                        {{0, 12, nullptr}, "Did not find database with ID=12"}};
    // Database id -1 is refused outright; 12 is looked up and not found, since the only database
    // has id 1.
    for (const Row& row : rows) {
        FileSpec spec;
        spec.cases = {row.c};
        const std::string path = Write(spec);
        WqDataQelmInterface qi;
        int code = 0;
        std::string log;
        EXPECT_FALSE(OpenName(qi, path, &code, &log));
        EXPECT_EQ(code, 8);
        EXPECT_NE(log.find(row.message), std::string::npos) << log;
    }
    FileSpec noCases;
    // With no case documents the open fails on the case list itself.
    noCases.cases.clear();
    WqDataQelmInterface qi;
    int code = 0;
    std::string log;
    EXPECT_FALSE(OpenName(qi, Write(noCases), &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("No cases found in file."), std::string::npos) << log;
}

TEST_F(QelmInterfaceTest, UnparsableDatabaseFailsWithCode6)
{
    const std::string path = Write(FileSpec());
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(WqString(path.c_str()), WQZIP_ACCESS_UPDATE));
        // Update mode rewrites the database's table of contents with text that is not well-formed
        // XML.
        ASSERT_TRUE(qa.WriteDataString(WqString("Database001\\Database-TOC.xml"), WqString("<broken")));
        ASSERT_TRUE(qa.Close());
    }
    WqDataQelmInterface qi;
    int code = 0;
    std::string log;
    EXPECT_FALSE(OpenName(qi, path, &code, &log));
    // A parse failure gives code 6, not the 8 of the case faults, and leaves the interface closed.
    EXPECT_EQ(code, 6);
    EXPECT_NE(log.find("Error parsing database"), std::string::npos) << log;
    EXPECT_FALSE(qi.IsOpen());
}

TEST_F(QelmInterfaceTest, CloseReopenAndReplace)
{
    FileSpec one;
    FileSpec two;
    // Only the second file holds a result block, so the block count shows which database is open.
    two.results = {{1, 7, -1, 1, "Pressure", 0, -1, 0}};
    const std::string first = Write(one, "a.qelm");
    const std::string second = Write(two, "b.qelm");
    WqDataQelmInterface qi;
    int code = 0;
    std::string log;
    ASSERT_TRUE(OpenName(qi, first, &code, &log)) << log;
    EXPECT_EQ(qi.GetQelmDatabase()->GetNumBlocks(QELM_BLOCK_RESULTS), 0);
    EXPECT_TRUE(qi.Close());
    EXPECT_FALSE(qi.IsOpen());
    ASSERT_TRUE(OpenName(qi, first, &code, &log)) << log;
    EXPECT_TRUE(qi.IsOpen());
    // Opening again without Close replaces the first file's database with the second.
    ASSERT_TRUE(OpenName(qi, second, &code, &log)) << log;
    EXPECT_EQ(qi.GetQelmDatabase()->GetNumBlocks(QELM_BLOCK_RESULTS), 1);
}

TEST_F(QelmInterfaceTest, NoMessageIsBuiltBelowErrorLevel)
{
    // The logger named here is turned off for the failing open and restored before the checks, so
    // other tests keep their level.
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.gzn.unstruct.qelm");
    const int saved = logger->level();
    logger->setLevel(gzn::Logger::LEVEL_OFF);
    WqDataQelmInterface qi;
    int code = 0;
    std::string log;
    EXPECT_FALSE(OpenName(qi, dir + "/missing.qelm", &code, &log));
    logger->setLevel(saved);
    EXPECT_EQ(code, 7);
    // The open still fails with code 7, but nothing at all is printed.
    EXPECT_EQ(log, "");
}

// ---------------------------------------------------------------------------------------
// Meta data

TEST_F(QelmInterfaceTest, MetaDataModelsStatesAndDescription)
{
    FileSpec spec;
    spec.stateNames = {"Time 0.5", "Time 1.0"};
    // Both values are near the float limit; the first reads back as the largest double, while
    // 2.9e38f comes back unchanged.
    spec.refValues = {3.0e38f, 2.9e38f};
    WqDatabaseMetaData* meta = new WqDatabaseMetaData();
    meta->AddRef();
    int code = 0;
    std::string log;
    // The file has one geometry block with one part named Body, one state record, and two states.
    ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
    ASSERT_EQ(meta->GetModelInfos().GetCount(), 1);
    EXPECT_EQ(meta->GetModelInfos().Get(0)->GetId(), 0);
    EXPECT_TRUE(meta->GetModelInfos().Get(0)->IsAvailable());
    ASSERT_EQ(meta->GetGeometryInfos().GetCount(), 1);
    ASSERT_EQ(meta->GetGeometryInfos().Get(0)->GetParts().GetCount(), 1);
    EXPECT_EQ(Narrow(meta->GetGeometryInfos().Get(0)->GetParts().Get(0)->GetName()), "Body");
    ASSERT_EQ(meta->GetStateInfos().GetCount(), 2);
    EXPECT_EQ(meta->GetStateInfos().Get(0)->GetReferenceValue(), 1.7976931348623157e308);
    EXPECT_EQ(meta->GetStateInfos().Get(1)->GetReferenceValue(), static_cast<double>(2.9e38f));
    EXPECT_EQ(meta->GetStateInfos().Get(0)->GetGeometryIds().GetCount(), 1);
    EXPECT_EQ(meta->GetAnalysisType(), 1);
    // Analysis type 1 and the header label Time follow from the first state name.
    EXPECT_EQ(Narrow(meta->GetHeaderText(3)), "Time");
    // The test file holds block descriptions only, no raw data files.
    EXPECT_EQ(Narrow(meta->GetHeaderText(1)), "Compressed : Yes Signed : No Encrypted : No Binary : No");
    EXPECT_EQ(meta->GetHeaderFlag(), 0);
    meta->Release();
}

TEST_F(QelmInterfaceTest, ReferenceKindFollowsTheFirstStateName)
{
    struct Row
    {
        const char* name;
        int kind;
        const char* label;
    };
    // 'TIME = 3' and 'runtime' both give kind 1 and label Time, so the match ignores case and may
    // sit inside a word; 'Mode 1' gives kind 4 and Step.
    const Row rows[] = {{"TIME = 3", 1, "Time"}, {"runtime", 1, "Time"}, {"Mode 1", 4, "Step"}};
    for (const Row& row : rows) {
        FileSpec spec;
        spec.stateNames = {row.name};
        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        int code = 0;
        std::string log;
        ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
        EXPECT_EQ(meta->GetAnalysisType(), row.kind) << row.name;
        EXPECT_EQ(Narrow(meta->GetHeaderText(3)), row.label) << row.name;
        meta->Release();
    }
}

TEST_F(QelmInterfaceTest, NoGeometryBlockGivesEmptyMetaData)
{
    FileSpec spec;
    spec.geometry = false;
    WqDatabaseMetaData* meta = new WqDatabaseMetaData();
    meta->AddRef();
    int code = 0;
    std::string log;
    // Without geometry and part info blocks the read succeeds but lists neither models nor states.
    EXPECT_TRUE(ReadMeta(spec, meta, &code, &log));
    EXPECT_EQ(meta->GetStateInfos().GetCount(), 0);
    EXPECT_EQ(meta->GetModelInfos().GetCount(), 0);
    meta->Release();
}

TEST_F(QelmInterfaceTest, GeometryAndStateCountsMustAgree)
{
    struct Row
    {
        int geometryRecords;
        int states;
        bool ok;
    };
    // One geometry record serves all 20 states; three records need exactly three states, and three
    // against twenty fail.
    const Row rows[] = {{1, 20, true}, {3, 20, false}, {3, 3, true}};
    for (const Row& row : rows) {
        FileSpec spec;
        spec.geometryStateRecords = row.geometryRecords;
        spec.stateNames.clear();
        for (int s = 0; s < row.states; ++s)
            spec.stateNames.push_back("Step " + std::to_string(s + 1));
        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        int code = 0;
        std::string log;
        EXPECT_EQ(ReadMeta(spec, meta, &code, &log), row.ok) << row.geometryRecords << "/" << row.states;
        if (!row.ok) {
            EXPECT_EQ(code, 8);
            EXPECT_NE(log.find("State info block defines 20 states, and the geometry block 3 states."),
                      std::string::npos)
                << log;
        }
        meta->Release();
    }
}

TEST_F(QelmInterfaceTest, ResultFaults)
{
    struct Row
    {
        std::vector<FileSpec::Result> results;
        std::string message;
    };
    // Row by row: the same id 7 twice without a section; the same id with section 0 twice; type 3
    // with mapping 2; type 3 with section 2; id -3; a name of spaces only, which counts as empty.
    const Row rows[] = {
        {{{1, 7, -1, 1, "A", 0, -1, 0}, {1, 7, -1, 1, "A", 0, -1, 0}},
         "uses the result ID 7 which has already been used."},
        {{{1, 7, 0, 1, "A", 0, -1, 0}, {1, 7, 0, 1, "A", 0, -1, 0}},
         "uses the result section ID 0 which has already been used."},
        {{{3, 1, -1, 2, "D", 0, -1, 0}}, "is not a nodal result."},
        {{{3, 1, 2, 1, "D", 0, -1, 0}}, "uses a section ID 2, not supported."},
        {{{1, -3, -1, 1, "A", 0, -1, 0}}, "Illegal result ID -3 found in result block"},
        {{{1, 3, -1, 1, "  ", 0, -1, 0}}, "has empty result name"},
    };
    for (const Row& row : rows) {
        FileSpec spec;
        spec.results = row.results;
        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        int code = 0;
        std::string log;
        // Each fault stops the meta-data read with code 8.
        EXPECT_FALSE(ReadMeta(spec, meta, &code, &log)) << row.message;
        EXPECT_EQ(code, 8) << row.message;
        EXPECT_NE(log.find(row.message), std::string::npos) << log;
        meta->Release();
    }
}

TEST_F(QelmInterfaceTest, SectionsAndStoredResults)
{
    FileSpec spec;
    // Two Stress blocks share id 7 with sections 0 and 1; the other results have no section.
    spec.results = {{1, 7, 0, 1, "Stress", 0, -1, 0},
                    {1, 7, 1, 1, "Stress", 0, -1, 0},
                    {2, 1, -1, 1, "Velocity", 0, -1, 0},
                    {3, 2, -1, 1, "Displacement", 0, -1, 0}};
    WqDatabaseMetaData* meta = new WqDatabaseMetaData();
    meta->AddRef();
    int code = 0;
    std::string log;
    ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
    // The two Stress sections merge into one scalar entry holding both section ids.
    ASSERT_EQ(meta->GetScalarResultInfos().GetCount(), 1);
    const WqDataResultInfo* stress = meta->GetScalarResultInfos().Get(0);
    EXPECT_EQ(stress->GetSectionIds().GetCount(), 2);
    EXPECT_EQ(Narrow(stress->GetAttribute(WqString("Unit"))), "mm");
    ASSERT_EQ(meta->GetResultSectionInfos().GetCount(), 2);
    // Section infos are named 'Section ' followed by the section id.
    EXPECT_EQ(Narrow(meta->GetResultSectionInfos().Get(0)->GetName()), "Section 0");
    EXPECT_EQ(Narrow(meta->GetResultSectionInfos().Get(1)->GetName()), "Section 1");
    ASSERT_EQ(meta->GetDisplacementResultInfos().GetCount(), 1);
    // The type 3 result goes to the displacement list with its flag set.
    EXPECT_TRUE(meta->GetDisplacementResultInfos().Get(0)->GetDisplacementFlag());
    // Each state lists the results that have an entry for it.
    const WqDataStateInfo* state = meta->GetStateInfos().Get(0);
    // State 1 lists one scalar (the merged Stress), one vector, one displacement and no tensor.
    ASSERT_NE(state->GetScalarResultIds(), nullptr);
    EXPECT_EQ(state->GetScalarResultIds()->GetCount(), 1);
    EXPECT_EQ(state->GetVectorResultIds()->GetCount(), 1);
    EXPECT_EQ(state->GetDisplacementResultIds()->GetCount(), 1);
    EXPECT_EQ(state->GetTensorResultIds()->GetCount(), 0);
    // No full-database case: nothing derived.
    EXPECT_EQ(meta->GetVectorResultInfos().GetCount(), 1);
    meta->Release();
}

TEST_F(QelmInterfaceTest, DerivedResultsOfAFullDatabaseCase)
{
    struct Row
    {
        std::vector<CaseSpec> cases;
        bool derived;
    };
    // Derived results appear only for a single case whose FullDatabase is 'True'; 'False' or a
    // second case leaves just the two stored scalars.
    const Row rows[] = {{{{0, 1, "True"}}, true},
                        {{{0, 1, "False"}}, false},
                        {{{0, 1, "True"}, {1, 1, "True"}}, false}};
    for (const Row& row : rows) {
        FileSpec spec;
        spec.cases = row.cases;
        spec.results = {{1, 1, -1, 1, "S1", 0, -1, 0}, {1, 2, -1, 1, "S2", 0, -1, 0}, {2, 1, -1, 1, "Vel", 0, -1, 0}};
        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        int code = 0;
        std::string log;
        ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
        const WqDataResultInfoINPArray& scalars = meta->GetScalarResultInfos();
        if (!row.derived) {
            EXPECT_EQ(scalars.GetCount(), 2);
            meta->Release();
            continue;
        }
        // Stored S1 and S2 come first, then four scalars taken from the vector Vel: X, Y, Z and
        // All.
        ASSERT_EQ(scalars.GetCount(), 6);
        const char* names[] = {"S1", "S2", "X Vel", "Y Vel", "Z Vel", "All Vel"};
        const int ids[] = {1, 2, 4, 5, 6, 7};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Narrow(scalars.Get(i)->GetName()), names[i]);
            EXPECT_EQ(scalars.Get(i)->GetId(), ids[i]);
        }
        // The X part of Vel records derive operation 1, source id 1 and source type 2, and it
        // copies the Unit attribute.
        EXPECT_EQ(scalars.Get(2)->GetDeriveOperation(), 1);
        EXPECT_EQ(scalars.Get(2)->GetSourceResultId(), 1);
        EXPECT_EQ(scalars.Get(2)->GetSourceResultType(), 2);
        EXPECT_EQ(Narrow(scalars.Get(2)->GetAttribute(WqString("Unit"))), "mm");
        // Derived results are listed in every state that lists their base.
        EXPECT_EQ(meta->GetStateInfos().Get(0)->GetScalarResultIds()->GetCount(), 6);
        meta->Release();
    }
}

TEST_F(QelmInterfaceTest, DerivedResultsOfTensorsAndDisplacements)
{
    FileSpec spec;
    // Lower-case 'true' also turns derived results on.
    spec.cases = {{0, 1, "true"}};
    // The stored vector 9 names the displacement (type 3, id 1) as its base, with derive operation
    // 18.
    spec.results = {{5, 3, -1, 1, "Stress", 0, -1, 0},
                    {3, 1, -1, 1, "Disp", 0, -1, 0},
                    {2, 9, -1, 1, "Disp", 3, 1, 18}};
    WqDatabaseMetaData* meta = new WqDatabaseMetaData();
    meta->AddRef();
    int code = 0;
    std::string log;
    ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
    const WqDataResultInfoINPArray& scalars = meta->GetScalarResultInfos();
    const WqDataResultInfoINPArray& vectors = meta->GetVectorResultInfos();
    // Stored vector 9 gives four scalars; the tensor ten scalars and three vectors; the
    // displacement four scalars and no second displacement vector.
    ASSERT_EQ(scalars.GetCount(), 4 + 10 + 4);
    ASSERT_EQ(vectors.GetCount(), 1 + 3);
    // Scalars sorted by the root of their base chain: the tensor's first, then those rooted
    // in the displacement (through the stored vector, then directly).
    EXPECT_EQ(Narrow(scalars.Get(0)->GetName()), "XX Stress");
    // The tensor's ten scalars run from index 0 to 9 and end with vonMises; 1st Principal sits at
    // 6.
    EXPECT_EQ(Narrow(scalars.Get(9)->GetName()), "vonMises Stress");
    EXPECT_EQ(Narrow(scalars.Get(6)->GetName()), "1st Principal Stress");
    EXPECT_EQ(Narrow(scalars.Get(10)->GetName()), "X Disp");
    // Index 10 starts the four scalars taken from the stored vector 9 (source type 2); from 14 on
    // they come from the displacement itself (source type 3).
    EXPECT_EQ(scalars.Get(10)->GetSourceResultType(), 2);
    EXPECT_EQ(scalars.Get(14)->GetSourceResultType(), 3);
    // Vectors sorted: the principal vectors (rooted in the tensor) before the stored
    // displacement vector (rooted in the displacement).
    EXPECT_EQ(Narrow(vectors.Get(0)->GetName()), "1st Principal Stress");
    EXPECT_EQ(Narrow(vectors.Get(2)->GetName()), "3rd Principal Stress");
    // The last vector is the stored one, id 9.
    EXPECT_EQ(vectors.Get(3)->GetId(), 9);
    meta->Release();
}

TEST_F(QelmInterfaceTest, DerivedSortEndsOnLoopingBaseChains)
{
    // Two stored vectors that name each other as base: the sort still ends.
    FileSpec spec;
    // A and B each name the other as base, both with type 2 and operation 15.
    spec.cases = {{0, 1, "True"}};
    spec.results = {{2, 1, -1, 1, "A", 2, 2, 15}, {2, 2, -1, 1, "B", 2, 1, 15}};
    WqDatabaseMetaData* meta = new WqDatabaseMetaData();
    meta->AddRef();
    int code = 0;
    std::string log;
    ASSERT_TRUE(ReadMeta(spec, meta, &code, &log)) << log;
    EXPECT_EQ(meta->GetVectorResultInfos().GetCount(), 2);
    // Both vectors stay, and each yields four scalars: 2 x 4 = 8.
    EXPECT_EQ(meta->GetScalarResultInfos().GetCount(), 8);
    meta->Release();
}

// ---------------------------------------------------------------------------------------
// 2D plots and block lookups

TEST_F(QelmInterfaceTest, TwoDimensionalPlots)
{
    FileSpec spec;
    spec.plots = {"First", "Second"};
    const std::string path = Write(spec);
    WqDataQelmInterface qi;
    // Before any file is open there are no plots.
    EXPECT_EQ(qi.GetNum2DPlots(), 0);
    int code = 0;
    std::string log;
    ASSERT_TRUE(OpenName(qi, path, &code, &log)) << log;
    EXPECT_EQ(qi.GetNum2DPlots(), 2);
    EXPECT_EQ(Narrow(qi.Get2DPlotName(1)), "Second");
    EXPECT_EQ(qi.GetNum2DPlotVariables(0), 2);
    EXPECT_EQ(qi.GetNum2DPlotVariableNames(0), 2);
    // Asking for plot 0, variable 0 returns the names of all the plot's variables, x and y.
    const WqStringArray names = qi.Get2DPlotVariableNames(0, 0);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(Narrow(names[1]), "y");
    WqFloatArray values;
    EXPECT_TRUE(qi.Get2DPlotVariableValues(0, 1, &values));
    ASSERT_EQ(values.GetCount(), 2);
    // Variable 1 was written with 1.5 x 2 = 3.0 as its first value.
    EXPECT_FLOAT_EQ(values[0], 3.0f);
    // Plot index 2 is past the two plots, so the calls give an empty name, -1 and false, and a
    // message is logged.
    log = Captured([&] {
        EXPECT_EQ(Narrow(qi.Get2DPlotName(2)), "");
        EXPECT_EQ(qi.GetNum2DPlotVariables(2), -1);
        EXPECT_FALSE(qi.Get2DPlotVariableValues(0, 2, &values));
    });
    EXPECT_NE(log.find("Plot index 2 not valid."), std::string::npos) << log;
}

TEST_F(QelmInterfaceTest, BlockLookups)
{
    FileSpec spec;
    spec.results = {{1, 7, 0, 1, "S", 0, -1, 0}, {1, 7, 1, 1, "S", 0, -1, 0}};
    spec.cuttingPlane = true;
    const std::string path = Write(spec);
    WqDataQelmInterface qi;
    // Before the open, every lookup answers false or null.
    EXPECT_FALSE(qi.HasPrecomputedItems());
    EXPECT_EQ(qi.FindResultBlock(1, WqResultID(7, 0)), nullptr);
    int code = 0;
    std::string log;
    ASSERT_TRUE(OpenName(qi, path, &code, &log)) << log;
    // A result block is found by type, id and section; the same id with section -1, or with
    // another type, gives null.
    QelmResultBlock* second = qi.FindResultBlock(1, WqResultID(7, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetResultID().sectionId, 1);
    EXPECT_EQ(qi.FindResultBlock(2, WqResultID(7, 1)), nullptr);
    EXPECT_EQ(qi.FindResultBlock(1, WqResultID(7, -1)), nullptr);
    EXPECT_TRUE(qi.HasPrecomputedItems());
    EXPECT_TRUE(qi.HasPrecomputedCuttingPlanes());
    EXPECT_FALSE(qi.HasPrecomputedIsosurfaces());
    EXPECT_FALSE(qi.HasPrecomputedIsovolumes());
    // A plane without its own id is found by its block id.
    EXPECT_NE(qi.GetPrecomputedCuttingPlaneBlock(77, nullptr), nullptr);
    EXPECT_EQ(qi.GetPrecomputedCuttingPlaneBlock(78, nullptr), nullptr);
    // The item lookup by kind and id 77 finds nothing, unlike the lookup by block id above.
    EXPECT_EQ(qi.GetPrecomputedItemBlock(QELM_PRECOMPUTED_CUT_PLANE, 77), nullptr);
}

} // namespace

} // namespace qelm_interface_test
