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
#include "MorUnstructGrid/DataSourceQelm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace mor::ug;
using namespace ugtest;

namespace {

std::string tempName(const char* tag)
{
    return std::string(QUENDOR_BINARY_DIR) + "/ds_qelm_" + tag + "_" + std::to_string(::getpid()) + ".qelm";
}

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
    mor::PtrRef<TestDataSource> source;
    std::string file;
};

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

    const WqDatabaseMetaData* source = e.source->wqDatabase()->GetMetaData();
    const WqDatabaseMetaData* back = ds->wqDatabase()->GetMetaData();
    ASSERT_NE(back, nullptr);
    // Every state that is not a group, with its name.
    int sourceStates = 0;
    for (int i = 0; i < source->GetStateInfos().GetCount(); ++i) {
        const WqDataStateInfo* s = source->GetStateInfos().Get(i);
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
    int derivedScalars = 0;
    for (const WqDataResultInfo& d : derived)
        derivedScalars += d.GetType() == 1 ? 1 : 0;
    auto& backMeta = const_cast<WqDatabaseMetaData&>(*back);
    auto& sourceMeta = const_cast<WqDatabaseMetaData&>(*source);
    for (int i = 0; i < sourceMeta.GetScalarResultInfos().GetCount(); ++i) {
        const WqDataResultInfo* s = sourceMeta.GetScalarResultInfos().Get(i);
        const WqDataResultInfo* b = backMeta.FindResultInfo(1, s->GetId());
        ASSERT_NE(b, nullptr) << narrow(s->GetName());
        EXPECT_EQ(narrow(b->GetName()), narrow(s->GetName()));
    }
    EXPECT_EQ(backMeta.GetScalarResultInfos().GetCount(),
              sourceMeta.GetScalarResultInfos().GetCount() + derivedScalars);
    ds->close();
    EXPECT_FALSE(wqInterface->IsOpen());
    std::remove(e.file.c_str());
}

TEST(UgDataSourceQelm, OpenFailuresAndTheirCodes)
{
    LogScope log(gzn::Logger::LEVEL_ERROR);
    const std::string missing = tempName("missing");
    const std::string foreign = tempName("foreign");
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
        const std::string out = captureLog([&] { EXPECT_FALSE(ds->openCase(row.path.c_str(), row.caseIndex, &error)); });
        EXPECT_EQ(error.code(), row.code) << row.message;
        EXPECT_NE(out.find(row.message), std::string::npos) << out;
        EXPECT_EQ(ds->wqDatabase(), nullptr);
    }
    std::remove(foreign.c_str());
}

TEST(UgDataSourceQelm, CaseIndexNamesTheCaseById)
{
    Exported e = exportFake("cases");
    addCase(e.file, 7);
    {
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
        EXPECT_EQ(error.code(), ERR_FILE_READ);
        EXPECT_EQ(out.find("Opening file:"), std::string::npos) << out;
        EXPECT_NE(out.find("Error getting case info from file: '" + e.file + "'"), std::string::npos) << out;
        EXPECT_EQ(ds->wqDatabase(), nullptr);
    }
    std::remove(e.file.c_str());
}

TEST(UgDataSourceQelm, CloseWithoutOpenDoesNothing)
{
    mor::PtrRef<DataSourceQelm> ds(new DataSourceQelm(5));
    ds->close();
    EXPECT_EQ(ds->wqDatabase(), nullptr);
}
