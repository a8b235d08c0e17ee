// A written Qelm file opened again as a data source: the file is the export of the fake input,
// so what reopens is compared with what the export was given.
#include "UgTestSupport.h"

#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "MorQelm/ExportDataSourceQelm.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorUnstructGrid/DataSourceQelm.h"
#include "MorUnstructGrid/UnstructGridModel.h"
#include "MorUnstructGrid/UnstructGridModel_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace data_source_qelm_test {

using namespace mor::ug;
using namespace ugtest;

namespace {

// The file goes under the build directory. The tag and the process id in the name keep separate
// tests and concurrent runs of the test binary from writing to one file.
std::string tempName(const char* tag)
{
    return std::string(QUENDOR_BINARY_DIR) + "/ds_qelm_" + tag + "_" + std::to_string(::getpid()) + ".qelm";
}

// Each wide character is cut to a single char, so the comparisons are meaningful only for ASCII
// names. A string with a null buffer gives an empty result.
std::string narrow(const WqString& s)
{
    std::string out;
    for (const wchar_t* p = s.GetPtr(); p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

// The fake input exported to a file; the source stays open for comparison.
struct Exported
{
    // Kept open so that each test can compare the reopened file with the metadata the export was
    // given.
    mor::PtrRef<TestDataSource> source;
    std::string file;
};

// Any file left by an earlier run with the same name is removed first, so the export writes a
// fresh file. The export's log output is captured and discarded.
Exported exportFake(const char* tag)
{
    Exported e;
    e.source = mor::PtrRef<TestDataSource>(new TestDataSource);
    EXPECT_TRUE(e.source->open("input.fake", nullptr));
    e.file = tempName(tag);
    std::remove(e.file.c_str());
    mor::exp::ExportDataSourceQelm exporter(e.source.get());
    captureLog([&] { EXPECT_TRUE(exporter.exportToFile(e.file.c_str())); });
    return e;
}

// Adds a further case (naming the file's database 1) to a written file.
void addCase(const std::string& file, int caseId)
{
    // Opens the existing archive in update mode and appends a Case document. It refers to database
    // 1 and uses the folder "Case" plus the id; for example, caseId 7 gives "Case7".
    QelmAccess qa;
    ASSERT_TRUE(qa.Open(WqString(file.c_str()), WQZIP_ACCESS_UPDATE));
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", caseId);
    root->setAttributeString("Name", "Second");
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", gzn::String("Case") + gzn::String::number(caseId));
    ASSERT_TRUE(qa.AddCase(doc.p(), false));
    ASSERT_TRUE(qa.Close());
}

} // namespace

// The number given to the constructor becomes the reopened database's id, as the check on GetId
// below confirms.
TEST(UgDataSourceQelm, ReopensWhatTheExportWrote)
{
    Exported e = exportFake("reopen");
    mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
    Error error;
    ASSERT_TRUE(ds->open(e.file.c_str(), &error));
    EXPECT_EQ(error.code(), ERR_NONE);
    ASSERT_NE(ds->wqDatabase(), nullptr);
    ASSERT_NE(ds->directory(), nullptr);
    EXPECT_EQ(ds->wqDatabase()->GetId(), 999);
    WqDataInterface* wqInterface = ds->wqDatabase()->GetInterface();
    ASSERT_NE(wqInterface, nullptr);
    EXPECT_EQ(wqInterface->GetTypeId(), WQ_INTERFACE_QELM);

    // Both metadata objects are read side by side: the fake source's, as the export saw it, and
    // the reopened file's.
    const WqDatabaseMetaData* source = e.source->wqDatabase()->GetMetaData();
    const WqDatabaseMetaData* back = ds->wqDatabase()->GetMetaData();
    ASSERT_NE(back, nullptr);
    // Every state that is not a group, with its name.
    int sourceStates = 0;
    for (int i = 0; i < source->GetStateInfos().GetCount(); ++i) {
        const WqDataStateInfo* s = source->GetStateInfos().Get(i);
        // Group entries are skipped, so only plain states are counted and looked up by id.
        if (!s || s->IsGroup())
            continue;
        ++sourceStates;
        const WqDataStateInfo* b = back->FindStateInfo(s->GetId());
        ASSERT_NE(b, nullptr) << s->GetId();
        EXPECT_EQ(narrow(b->GetName()), narrow(s->GetName()));
    }
    EXPECT_GT(sourceStates, 0);
    // The stored results with their names and types; the derived ones of a full-database
    // case come on top.
    const auto& derived = static_cast<WqDataQelmInterface*>(wqInterface)->GetDerivedResultInfos();
    // Derived result infos of type 1, the database's scalar code, are counted. Reopening adds them
    // to the scalar list.
    int derivedScalars = 0;
    for (const WqDataResultInfo& d : derived)
        derivedScalars += d.GetType() == 1 ? 1 : 0;
    // The loops below reach both metadata objects through non-const references.
    auto& backMeta = const_cast<WqDatabaseMetaData&>(*back);
    auto& sourceMeta = const_cast<WqDatabaseMetaData&>(*source);
    for (int i = 0; i < sourceMeta.GetScalarResultInfos().GetCount(); ++i) {
        const WqDataResultInfo* s = sourceMeta.GetScalarResultInfos().Get(i);
        const WqDataResultInfo* b = backMeta.FindResultInfo(1, s->GetId());
        ASSERT_NE(b, nullptr) << narrow(s->GetName());
        EXPECT_EQ(narrow(b->GetName()), narrow(s->GetName()));
    }
    // Example: two stored scalars and one derived scalar must give three scalar infos after
    // reopening.
    EXPECT_EQ(backMeta.GetScalarResultInfos().GetCount(),
              sourceMeta.GetScalarResultInfos().GetCount() + derivedScalars);
    ds->close();
    // The interface pointer was taken before close, so this checks the object the data source was
    // using.
    EXPECT_FALSE(wqInterface->IsOpen());
    std::remove(e.file.c_str());
}

// Three failing opens, each with its expected error code and log message. The missing file gives a
// different code depending on the case index, 0 or 1. The text file that is not an archive gives
// the file-type error.
TEST(UgDataSourceQelm, OpenFailuresAndTheirCodes)
{
    LogScope log(gzn::Logger::LEVEL_ERROR);
    const std::string missing = tempName("missing");
    const std::string foreign = tempName("foreign");
    // The file exists but holds plain text, so opening fails on its content rather than on its
    // absence.
    std::ofstream(foreign) << "not an archive";
    struct Row
    {
        std::string path;
        unsigned caseIndex;
        ErrorCode code;
        std::string message;
    };
    const Row rows[] = {
        {missing, 0, ERR_FILE_TYPE, "Error opening Qelm file. (UnstructError: 7) '" + missing + "'"},
        {missing, 1, ERR_FILE_NOT_FOUND, "Error opening file, file not found: '" + missing + "'"},
        {foreign, 1, ERR_FILE_TYPE, "Error opening file. The file is not a Qelm file: '" + foreign + "'"},
    };
    for (const Row& row : rows) {
        mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
        Error error;
        // captureLog returns what was logged while the lambda ran. The expected message is
        // searched for in it.
        const std::string out = captureLog([&] { EXPECT_FALSE(ds->openCase(row.path.c_str(), row.caseIndex, &error)); });
        EXPECT_EQ(error.code(), row.code) << row.message;
        EXPECT_NE(out.find(row.message), std::string::npos) << out;
        // A failed open leaves no database behind.
        EXPECT_EQ(ds->wqDatabase(), nullptr);
    }
    std::remove(foreign.c_str());
}

// Index 1 selects the second case, which addCase gave id 7. The debug log shows the path joined
// with that id, and the opened interface reports case 7. With two cases, index 2 is out of range.
TEST(UgDataSourceQelm, CaseIndexNamesTheCaseById)
{
    Exported e = exportFake("cases");
    addCase(e.file, 7);
    {
        // Debug level, so the "Opening file" and case-path lines are written and can be found.
        LogScope log(gzn::Logger::LEVEL_DEBUG);
        mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
        Error error;
        const std::string out = captureLog([&] { EXPECT_TRUE(ds->openCase(e.file.c_str(), 1, &error)); });
        EXPECT_NE(out.find("Opening file: '" + e.file + "'"), std::string::npos) << out;
        EXPECT_NE(out.find("Path with case number: '" + e.file + " | 7'"), std::string::npos) << out;
        ASSERT_NE(ds->wqDatabase(), nullptr);
        EXPECT_EQ(static_cast<WqDataQelmInterface*>(ds->wqDatabase()->GetInterface())->GetCaseId(), 7);
    }
    {
        // At error level the debug lines are not written; an index beyond the cases fails.
        LogScope log(gzn::Logger::LEVEL_ERROR);
        mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
        Error error;
        const std::string out = captureLog([&] { EXPECT_FALSE(ds->openCase(e.file.c_str(), 2, &error)); });
        // An index past the last case maps to the read error, not to a file-type error.
        EXPECT_EQ(error.code(), ERR_FILE_READ);
        EXPECT_EQ(out.find("Opening file:"), std::string::npos) << out;
        EXPECT_NE(out.find("Error getting case info from file: '" + e.file + "'"), std::string::npos) << out;
        EXPECT_EQ(ds->wqDatabase(), nullptr);
    }
    std::remove(e.file.c_str());
}

// Closing a source that was never opened must not create a database or fail.
TEST(UgDataSourceQelm, CloseWithoutOpenDoesNothing)
{
    mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(5));
    ds->close();
    EXPECT_EQ(ds->wqDatabase(), nullptr);
}

namespace {

// A file whose one database holds only precomputed items: a current cutting plane and
// iso-volume, and a legacy iso-surface whose look comes from the case's legacy properties.
void writePrecomputedFile(const std::string& file)
{
    // Builds the archive from scratch: a main document, and one database named Model with id 1
    // holding three precomputed blocks with the block ids 40, 41 and 42. A case document then
    // points at that database and at a properties file inside its folder.
    QelmAccess qa;
    ASSERT_TRUE(qa.Open(WqString(file.c_str()), WQZIP_ACCESS_CREATE));
    gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(WqString("Quendor"), WqString("Quendor"), 1, nullptr);
    ASSERT_TRUE(qa.WriteMainDocument(*main));
    {
        QelmDatabase db(&qa);
        ASSERT_TRUE(db.Create(WqString("Model"), 1, WqString("source")));
        // Each block is created with new and handed to this lambda. It wraps the write in an
        // AddRef and Release pair, and the block is not touched again afterwards.
        auto put = [](QelmBlock* b) {
            b->AddRef();
            EXPECT_TRUE(b->WriteBlock());
            b->Release();
        };
        QelmPrecomputedCuttingPlaneBlock* plane = new QelmPrecomputedCuttingPlaneBlock(&db, 40);
        plane->SetCaseID(0);
        plane->SetCuttingPlaneID(5);
        plane->SetPoint(WqVector(0, 0, 2));
        put(plane);
        QelmPrecomputedIsovolumeBlock* volume = new QelmPrecomputedIsovolumeBlock(&db, 41);
        volume->SetCaseID(0);
        volume->SetIsovolumeID(3);
        volume->SetMaxIsoValue(4.0);
        put(volume);
        QelmPrecomputedItemBlock* item = new QelmPrecomputedItemBlock(&db, 42);
        item->SetItemType(QELM_PRECOMPUTED_ISOSURFACE);
        item->SetItemID(2);
        item->SetCaseID(0);
        put(item);
        // The table of contents is written after all the blocks, so that it covers the three
        // blocks.
        ASSERT_TRUE(db.WriteTOC());
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", 0);
    root->setAttributeString("Name", "Case 0");
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", "Case0");
    // Names the properties file; it is written at Case0\Props.xml further down.
    root->setAttributeString("Properties", "Props.xml");
    ASSERT_TRUE(qa.AddCase(doc.p(), false));
    gzn::ref<gzn::XmlDocument> props = gzn::XmlDocument::create();
    gzn::XmlElement* collection = props->createRootElement("WqPropertyGroupAPICollection", -1, gzn::String());
    gzn::XmlElement* group = collection->addChildElement("WqPropertyGroupAPI", gzn::String());
    group->setAttributeString("WqClassType", "WQ_CT_ISO_SURFACE");
    gzn::XmlElement* context = group->addChildElement("Contextlist", gzn::String());
    // The values 0 and 2 equal the case id and the legacy iso-surface's item id. The test below
    // expects that item to come out with the iso value 7.5 set here.
    context->addChildElement("Value0", "0");
    context->addChildElement("Value1", "2");
    gzn::XmlElement* value = group->addChildElement("Property", gzn::String());
    value->setAttributeString("ID", "WQ_PF_IS_ISO_SCALAR_VALUE");
    value->setAttributeString("Value", "7.5");
    // Uses a backslash path under the case folder given in the case document.
    ASSERT_TRUE(qa.WriteXmlFile(WqString("Case0\\Props.xml"), *props, true));
    ASSERT_TRUE(qa.Close());
}

} // namespace

// A single call to setupPrecomputedItems turns the three blocks into one cutting plane, one
// iso-surface and one iso-volume. Their parameters are the values written by writePrecomputedFile.
// The iso-surface's value, 7.5, comes only from the properties file.
TEST(UgDataSourceQelm, PrecomputedItemsOfBothGenerationsBecomeModelItems)
{
    const std::string file = tempName("precomputed");
    std::remove(file.c_str());
    writePrecomputedFile(file);
    mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
    Error error;
    ASSERT_TRUE(ds->open(file.c_str(), &error));
    mor::PtrRef<UnstructGridModel> model(new UnstructGridModel);
    ds->setupPrecomputedItems(model.get());
    ASSERT_EQ(model->cuttingPlaneCount(), 1u);
    EXPECT_TRUE(model->cuttingPlane(0)->isPrecomputed());
    EXPECT_EQ(model->cuttingPlane(0)->priv()->parameters()->GetId(), 5);
    EXPECT_EQ(model->cuttingPlane(0)->priv()->parameters()->GetPoint().z, 2.0);
    ASSERT_EQ(model->isosurfaceCount(), 1u);
    EXPECT_EQ(model->isosurface(0)->priv()->parameters()->GetId(), 2);
    EXPECT_EQ(model->isosurface(0)->priv()->parameters()->GetIsoValue(), 7.5);
    ASSERT_EQ(model->isovolumeCount(), 1u);
    EXPECT_EQ(model->isovolume(0)->priv()->parameters()->GetMaximum(), 4.0);
    ds->close();
    std::remove(file.c_str());
}

// An exported file holds no precomputed blocks, so the model gains no cutting plane, iso-surface
// or iso-volume.
TEST(UgDataSourceQelm, FileWithoutPrecomputedItemsLeavesTheModelAlone)
{
    Exported e = exportFake("noitems");
    mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(999));
    Error error;
    ASSERT_TRUE(ds->open(e.file.c_str(), &error));
    mor::PtrRef<UnstructGridModel> model(new UnstructGridModel);
    ds->setupPrecomputedItems(model.get());
    EXPECT_EQ(model->cuttingPlaneCount(), 0u);
    EXPECT_EQ(model->isosurfaceCount(), 0u);
    EXPECT_EQ(model->isovolumeCount(), 0u);
    ds->close();
    std::remove(e.file.c_str());
}

} // namespace data_source_qelm_test
