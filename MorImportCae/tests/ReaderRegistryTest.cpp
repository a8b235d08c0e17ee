/*
 * Checks the CAE reader registry: the fixed reader table and its probe order, the process-wide
 * data manager whose interface directory holds one prototype per table row in the same order, and
 * file detection. Detection asks the prototypes in table order, and the first one that accepts a
 * file wins. A new database then gets its own instance of the winning reader, not the prototype.
 * The last test builds its own table of suffix readers in a local manager, so its registrations
 * never reach the shared manager the other tests use.
 */
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/ReaderRegistry.h"
#include "MorImportCae/tests/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace reader_registry_test {

using mor::imp::cae::DataSourceCaePrivate;
using mor::imp::cae::ReaderTableRow;
using mor::imp::cae::createReader;
using mor::imp::cae::readerTable;
using mor::imp::cae::registerReaders;

namespace {

std::wstring text(const WqString& s)
{
    // A null buffer becomes an empty text, so a missing name or filter fails the comparison
    // instead of crashing it.
    return std::wstring(s.GetPtr() ? s.GetPtr() : L"");
}

// A list of one file name, the form that DetectInterfaceType and AddCreateDatabase take.
WqStringArray oneFile(const wchar_t* name)
{
    WqStringArray files;
    files.Add(WqString(name));
    return files;
}

TEST(ReaderRegistry, TableHoldsTheReadersInProbeOrder)
{
    // The ids in table order, which is not numeric order: 1013 comes third, so the position in the
    // table decides which reader is asked first, not the id.
    const int expected[24] = {1001, 1002, 1013, 1003, 1019, 1004, 1006, 1011, 1014, 1015, 1012, 1020,
                              1024, 1021, 1007, 1023, 1022, 1026, 1016, 1025, 1027, 1028, 1029, 1009};
    int count = 0;
    const ReaderTableRow* rows = readerTable(&count);
    ASSERT_EQ(count, 24);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(rows[i].typeId, expected[i]) << i;
}

TEST(ReaderRegistry, ProcessWideManagerRegistersEveryReaderOnce)
{
    WqDataManager* manager = DataSourceCaePrivate::dataManager();
    ASSERT_NE(manager, nullptr);
    // A second call returns the same manager, so all tests in the process share one directory.
    EXPECT_EQ(DataSourceCaePrivate::dataManager(), manager);
    WqDataInterfaceDirectory* directory = manager->GetInterfaceDirectory();
    ASSERT_NE(directory, nullptr);
    // At least 24: the loop below pins only the first 24 prototypes, and they must follow the
    // table row by row.
    ASSERT_GE(directory->GetNumInterfaces(), 24);

    int count = 0;
    const ReaderTableRow* rows = readerTable(&count);
    for (int i = 0; i < count; ++i)
    {
        WqDataInterface* prototype = directory->GetInterface(i);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetTypeId(), rows[i].typeId);
        EXPECT_NE(dynamic_cast<WqDataInterfaceCae*>(prototype), nullptr);
    }

    // Descriptions as the readers publish them (a few rows).
    const struct
    {
        int index;
        const wchar_t* name;
        const wchar_t* description;
        const wchar_t* filter;
    } described[] = {{0, L"NASTRAN", L"NASTRAN OUTPUT2", L"*.op2;*.bin"},
                     {11, L"STL Interface", L"STL File", L"*.stl;*.sla"},
                     {14, L"LS-DYNA", L"LS-DYNA state database", L"d3plot; *.d3plot; *.ptf"},
                     {19, L"PTC Neutral File", L"PTC Analysis", L"*.neu"},
                     {23, L"Transvalor File Reader", L"Transvalor File", L"*.fg3;*.fg2;*.fr3;*.may;*.in3;*.th3;*.don"}};
    // The texts are compared exactly, spacing included: the LS-DYNA filter keeps its space after
    // each semicolon.
    for (const auto& row : described)
    {
        const WqDataInterfaceInfo info = directory->GetInterface(row.index)->GetInterfaceInfo();
        EXPECT_EQ(text(info.GetName()), row.name);
        EXPECT_EQ(text(info.GetDescription()), row.description);
        EXPECT_EQ(text(info.GetFileFilter()), row.filter);
    }
}

TEST(ReaderRegistry, AFileNoReaderTakesIsReported)
{
    WqDataManager* manager = DataSourceCaePrivate::dataManager();
    WqDatabase* database = nullptr;
    // No reader accepts this suffix, so no database is made and the failure shows only as text on
    // standard output.
    const std::string out = importtest::captureStdout(
        [&] { database = manager->AddCreateDatabase(oneFile(L"model.unknown"), -1, 0); });
    EXPECT_EQ(database, nullptr);
    EXPECT_NE(out.find("Unable to auto-detect interface type"), std::string::npos) << out;
}

TEST(ReaderRegistry, LandedReaderAcceptsItsFile)
{
    // A one-triangle ASCII STL written into the build tree, so that detection sees a real file
    // with real content.
    const std::string path = std::string(QUENDOR_BINARY_DIR) + "/registry_probe.stl";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("solid probe\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
               "   vertex 0 1 0\n  endloop\n endfacet\nendsolid probe\n",
               f);
    std::fclose(f);
    WqStringArray files;
    files.Add(WqString(std::wstring(path.begin(), path.end()).c_str()));
    // 1020 is row 11 of the table, whose published name is STL Interface.
    EXPECT_EQ(DataSourceCaePrivate::dataManager()->DetectInterfaceType(files), 1020);
    // Reached even when the check above fails, because EXPECT does not leave the test; if the
    // ASSERT on fopen fails, no file was written.
    std::remove(path.c_str());
}

// Readers for detection: .neu is claimed by two of them, the earlier one wins.
class NeuFirst : public importtest::SuffixReader
{
public:
    // The two .neu readers differ only in the name they publish, which the clone check at the end
    // reads to tell which one won.
    NeuFirst() : SuffixReader(L".neu", L"First") {}
    // Each CreateInstance returns a new object of its own class, so an instance made from a
    // prototype keeps its suffix and name.
    WqFEMReader* CreateInstance() override { return new NeuFirst; }
};
class NeuSecond : public importtest::SuffixReader
{
public:
    NeuSecond() : SuffixReader(L".neu", L"Second") {}
    WqFEMReader* CreateInstance() override { return new NeuSecond; }
};
class NoneOnly : public importtest::SuffixReader
{
public:
    NoneOnly() : SuffixReader(L".none", L"None") {}
    WqFEMReader* CreateInstance() override { return new NoneOnly; }
};
class DatOnly : public importtest::SuffixReader
{
public:
    DatOnly() : SuffixReader(L".dat", L"Dat") {}
    WqFEMReader* CreateInstance() override { return new DatOnly; }
};

TEST(ReaderRegistry, FirstAcceptingReaderInTableOrderWins)
{
    // The last row repeats id 2002 with another reader, to check that an id already taken is
    // refused.
    const ReaderTableRow rows[] = {
        {2001, createReader<NoneOnly>},
        {2002, createReader<NeuFirst>},
        {2003, createReader<DatOnly>},
        {2004, createReader<NeuSecond>},
        {2002, createReader<DatOnly>},  // id taken: refused
    };
    WqDataManager manager;
    WqDataInterfaceDirectory* directory = manager.GetInterfaceDirectory();
    // Five rows are offered and four are registered: the call returns how many it added, and the
    // duplicate id adds nothing.
    EXPECT_EQ(registerReaders(*directory, rows, 5), 4);
    EXPECT_EQ(directory->GetNumInterfaces(), 4);

    // a.neu is accepted by both 2002 and 2004; 2002 comes first in the table and wins. A name that
    // no reader takes gives 0.
    EXPECT_EQ(manager.DetectInterfaceType(oneFile(L"a.neu")), 2002);
    EXPECT_EQ(manager.DetectInterfaceType(oneFile(L"a.dat")), 2003);
    EXPECT_EQ(manager.DetectInterfaceType(oneFile(L"a.txt")), 0);

    // The new database's interface is a fresh clone of the winning prototype.
    WqDatabase* database = manager.AddCreateDatabase(oneFile(L"a.neu"), -1, 0);
    ASSERT_NE(database, nullptr);
    WqDataInterface* created = database->GetInterface();
    ASSERT_NE(created, nullptr);
    // Index 1 holds the 2002 prototype; a different pointer with the same type id and name shows
    // that the database got a new instance.
    EXPECT_NE(created, directory->GetInterface(1));
    EXPECT_EQ(created->GetTypeId(), 2002);
    EXPECT_EQ(text(created->GetInterfaceInfo().GetName()), L"First");
    EXPECT_NE(dynamic_cast<WqDataInterfaceCae*>(created), nullptr);
}

} // namespace

} // namespace reader_registry_test
