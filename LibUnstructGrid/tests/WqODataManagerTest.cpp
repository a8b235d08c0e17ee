// Creating databases for files through the data manager.

#include "DatabaseTestSupport.h"
#include "LibUnstructGrid/database/WqODataManager.h"

namespace wq_o_data_manager_test {

using namespace dbtest;

namespace {

// log is declared first, so it is constructed before the manager and destroyed after it. The
// manager holds one reference that the destructor releases, and it starts with a fake of type 77
// registered.
struct Manager
{
    LogScope log;
    WqDataManager* manager = new WqDataManager;
    Manager()
    {
        manager->AddRef();
        manager->GetInterfaceDirectory()->RegisterInterface(new FakeInterface(77));
    }
    ~Manager() { manager->Release(); }
};

} // namespace

TEST(WqDataManager, DirectoryRefusesATypeTwiceAndDetectsInOrder)
{
    Manager m;
    WqDataInterfaceDirectory* directory = m.manager->GetInterfaceDirectory();
    FakeInterface* duplicate = new FakeInterface(77);
    // A second registration of type 77 is refused, and the test deletes the refused object itself.
    EXPECT_FALSE(directory->RegisterInterface(duplicate));
    delete duplicate;
    EXPECT_TRUE(directory->RegisterInterface(new FakeInterface(78)));
    EXPECT_EQ(directory->GetNumInterfaces(), 2);
    WqStringArray files;
    // An empty file list is detected as type 0. With a file, the first registered interface that
    // accepts it wins, so 78 is never reached.
    EXPECT_EQ(m.manager->DetectInterfaceType(files), 0);
    files.Add(L"a.fake");
    EXPECT_EQ(m.manager->DetectInterfaceType(files), 77);  // the first that accepts
    WqDataInterface* created = directory->CreateInterface(78);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetTypeId(), 78);
    delete created;
    // An unregistered type gives nullptr rather than an interface.
    EXPECT_EQ(directory->CreateInterface(5), nullptr);
}

TEST(WqDataManager, SameFileNamesGetNumberedNames)
{
    Manager m;
    WqDatabase* a = m.manager->AddCreateDatabase(WqString(L"/data/run/M.fake"));
    WqDatabase* b = m.manager->AddCreateDatabase(WqString(L"/other/M.fake"));
    WqDatabase* c = m.manager->AddCreateDatabase(WqString(L"M.fake"));
    ASSERT_TRUE(a && b && c);
    // The name is the file-name part of the path. Repeats get " (2)", then " (3)", no matter which
    // directory they came from.
    EXPECT_TRUE(a->GetName() == WqString(L"M.fake"));
    EXPECT_TRUE(b->GetName() == WqString(L"M.fake (2)"));
    EXPECT_TRUE(c->GetName() == WqString(L"M.fake (3)"));
    EXPECT_EQ(m.manager->GetNumDatabases(), 3);
    EXPECT_FALSE(a->IsInterfaceReady());  // created, not opened
    EXPECT_EQ(a->GetFileNames().GetCount(), 1);
    EXPECT_TRUE(a->GetFileNames()[0] == WqString(L"/data/run/M.fake"));
    EXPECT_TRUE(a->Open());
    // After Open the count is still 1, so only the manager's list holds a reference.
    EXPECT_EQ(WqRefCountClass::GetRefCount(a), 1);  // the list's reference
}

TEST(WqDataManager, UniqueNamePatterns)
{
    Manager m;
    m.manager->AddCreateDatabase(WqString(L"X.fake"));
    m.manager->AddCreateDatabase(WqString(L"X.fake"));
    // "X.fake" and "X.fake (2)" exist. With parentheses the next free name is "X.fake (3)".
    // Without them, "X.fake 2" is not taken yet, so 2 is used.
    EXPECT_TRUE(m.manager->MakeUniqueName(L"X.fake", false, true) == WqString(L"X.fake (3)"));
    EXPECT_TRUE(m.manager->MakeUniqueName(L"X.fake", false, false) == WqString(L"X.fake 2"));
    // With true as the second argument a number is added even when the plain name "Y" is free.
    // With false, "Y" is returned as is.
    EXPECT_TRUE(m.manager->MakeUniqueName(L"Y", true, true) == WqString(L"Y (1)"));
    EXPECT_TRUE(m.manager->MakeUniqueName(L"Y", false, true) == WqString(L"Y"));
    // Case matters.
    EXPECT_TRUE(m.manager->MakeUniqueName(L"x.fake", false, true) == WqString(L"x.fake"));
}

TEST(WqDataManager, AutomaticAndExplicitIds)
{
    Manager m;
    WqDatabase* first = m.manager->AddCreateDatabase(WqString(L"a.fake"));
    EXPECT_EQ(first->GetId(), 1);
    // An explicit id is used as given, even when taken, and the automatic numbering goes on.
    WqDatabase* explicitOne = m.manager->AddCreateDatabase(WqString(L"b.fake"), 1);
    EXPECT_EQ(explicitOne->GetId(), 1);
    WqDatabase* second = m.manager->AddCreateDatabase(WqString(L"c.fake"));
    EXPECT_EQ(second->GetId(), 2);
    // When last id + 1 is taken, the smallest unused id is used.
    m.manager->AddCreateDatabase(WqString(L"d.fake"), 3);
    m.manager->AddCreateDatabase(WqString(L"e.fake"), 0);
    WqDatabase* next = m.manager->AddCreateDatabase(WqString(L"f.fake"));
    EXPECT_EQ(next->GetId(), 4);
    EXPECT_EQ(m.manager->GetLastId(), 4);
    // The lookup returns a list position. Id 3 belongs to the fourth database (a, b, c, d), so its
    // index is 3. An unknown id gives -1.
    EXPECT_EQ(m.manager->FindDatabaseIndex(3), 3);
    EXPECT_EQ(m.manager->FindDatabaseIndex(9), -1);
}

TEST(WqDataManager, NewIdIsTheSmallestUnused)
{
    Manager m;
    // The same file name four times is fine here. With ids 0, 1, 2 and 5 taken, the smallest
    // unused id is 3.
    for (int id : {0, 1, 2, 5})
        m.manager->AddCreateDatabase(WqString(L"a.fake"), id);
    EXPECT_EQ(m.manager->GetNewDatabaseId(), 3);
}

TEST(WqDataManager, FailuresAddNothing)
{
    Manager m;
    // captureLog collects what is logged during the call. An unknown file type must fail detection
    // and add nothing.
    std::string out = captureLog([&] { EXPECT_EQ(m.manager->AddCreateDatabase(WqString(L"model.unknown")), nullptr); });
    EXPECT_NE(out.find("ERROR: Unable to auto-detect interface type"), std::string::npos) << out;
    WqStringArray none;
    out = captureLog([&] { EXPECT_EQ(m.manager->AddCreateDatabase(none), nullptr); });
    EXPECT_NE(out.find("ERROR: Unable to auto-detect interface type"), std::string::npos);
    // An explicit type with no registered interface fails at creation instead of at detection.
    out = captureLog([&] { EXPECT_EQ(m.manager->AddCreateDatabase(WqString(L"model.fake"), -1, 1234), nullptr); });
    EXPECT_NE(out.find("ERROR: Creation of interface failed"), std::string::npos);
    EXPECT_EQ(m.manager->GetNumDatabases(), 0);
    // With an explicit type the file is not probed.
    EXPECT_NE(m.manager->AddCreateDatabase(WqString(L"model.unknown"), -1, 77), nullptr);
}

TEST(WqDataManager, RemovingADatabaseReleasesIt)
{
    Manager m;
    WqDatabase* db = m.manager->AddCreateDatabase(WqString(L"a.fake"));
    db->AddRef();
    EXPECT_EQ(WqRefCountClass::GetRefCount(db), 2);
    // Removing all databases drops the list's reference, 2 → 1, so the test's own Release frees
    // it.
    m.manager->RemoveAllDatabases();
    EXPECT_EQ(WqRefCountClass::GetRefCount(db), 1);
    db->Release();
}

} // namespace wq_o_data_manager_test
