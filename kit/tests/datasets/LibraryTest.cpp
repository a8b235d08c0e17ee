/*
 * Tests the dataset library: a fixture gives each test a library that is created, defined as
 * "model.test" with type 99, and ended afterwards. Helpers add float datasets carrying a
 * "DataType" text attribute, run bounded searches, and read the library's name index directly. The
 * tests check search patterns and index selectors, duplicate names, link-index reordering, refused
 * input, per-index shortcuts, user pointer release, ten thousand datasets, unique naming,
 * truncation, attribute setting and allocation failure. Most checks end with expectNoReport or
 * expectReport, so every error report a call raises must be matched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace library_test {

namespace {

class KitLibraryTest : public KitTest
{
protected:
    // The base SetUp runs first. ASSERT_NE ends SetUp early if no library was made, so the
    // definition is never applied to null.
    void SetUp() override
    {
        KitTest::SetUp();
        lib = vdm_LibraryBegin();
        ASSERT_NE(lib, nullptr);
        vdm_LibraryDef(lib, "model.test", 99);
    }
    // The library is ended before the base TearDown, so any report its end raises is still seen by
    // the base checks.
    void TearDown() override
    {
        vdm_LibraryEnd(lib);
        KitTest::TearDown();
    }
    // Adds a dataset of the name (float values, three per entity) with a "DataType".
    int Add(const char* name, int datatype = SYS_FLOAT, std::int64_t length = 3)
    {
        vdm_Dataset* ds = vdm_DatasetBegin();
        // The same dataset object is handed to the library. Tests that need it afterwards fetch it
        // back by index.
        vdm_DatasetDef(ds, name, length, 3, 1, datatype);
        KitTestLibAddText(ds, "DataType", "Vector");
        vdm_LibraryAddDataset(lib, ds);
        // This assumes the dataset was appended as the last slot. If the library refused it, this
        // is the index of the previous last dataset instead.
        return lib->numslots - 1;
    }
    // The buffer holds at least one element so data() stays valid when m is 0. count starts at -1,
    // and the resize relies on vdm_LibrarySearch writing a count even for refused patterns.
    std::vector<int> Search(const char* text, int m = 100)
    {
        std::vector<int> found(static_cast<std::size_t>(m > 0 ? m : 1), -1);
        int count = -1;
        vdm_LibrarySearch(lib, text, m, found.data(), &count);
        found.resize(static_cast<std::size_t>(count));
        return found;
    }
    // The index stores a slot plus one and -1 for a name carried more than once. If the lookup
    // fails, v keeps 0. Example: "D.N:1" added second reads 2.
    int Entry(const char* name)
    {
        int v = 0;
        vsy_IntDictLookup(lib->names, name, &v);
        return v;
    }
    vdm_Library* lib = nullptr;
};

using Indices = std::vector<int>;

TEST_F(KitLibraryTest, SearchByNamePatternAndSelectors)
{
    // Slots by position: D.N:1=0, D.N:5=1, D.N:3=2, V.N:1=3, X.N=4, S.EL:1:2=5, S.EL:2:1=6,
    // S.EL:2:3=7, S.SEC.TOP.EL:2=8, HIST.TIME.T:1=9, SET(A)=10, D.N:-4=11.
    const char* names[] = {"D.N:1", "D.N:5", "D.N:3", "V.N:1", "X.N", "S.EL:1:2", "S.EL:2:1", "S.EL:2:3",
                           "S.SEC.TOP.EL:2", "HIST.TIME.T:1", "SET(A)", "D.N:-4"};
    for (const char* n : names)
        Add(n);
    // m caps the number of results, and results come in slot order. H picks the highest index and
    // L the lowest. D.N:5 gives slot 1; D.N:-4 is read as index 0, giving slot 11. F1T5B2 takes 1,
    // 3 and 5, giving slots {0,1,2}. In S.EL:H:L the first index is highest (2) and then the
    // second is lowest, giving S.EL:2:1 at slot 6.
    struct Case
    {
        const char* text;
        int m;
        Indices expected;
    } cases[] = {
        {"D.N:3", 1, {2}},
        {"D.N:3", 5, {2}},
        {"D.N:4", 1, {}},
        {"X.N", 1, {4}},
        {"D.N:*", 100, {0, 1, 2, 11}},
        {"D.N:*", 2, {0, 1}},
        {"?.N:1", 100, {0, 3}},
        {"(DV).N:1", 100, {0, 3}},
        {"D.N:H", 100, {1}},
        {"D.N:h", 100, {1}},
        {"D.N:L", 100, {11}}, // "D.N:-4": the name reader takes no sign, its index is 0
        {"D.N:F1T5B2", 100, {0, 1, 2}},
        {"D.N:f1t5b2", 100, {0, 1, 2}},
        {"D.N:F2T4", 100, {2}},
        {"D.N:F3", 100, {}}, // to defaults to 0
        {"D.N:F0T5B5", 100, {1, 11}},
        {"S.EL:H:L", 100, {6}},
        {"S.EL:H:H", 100, {7}},
        {"S.EL:*:F1T3B2", 100, {6, 7}},
        {"S.EL:H:*", 1, {6}},
        {"S.*.EL:*", 100, {8}},
        {"*.T:L", 100, {9}},
        {"*", 3, {0, 1, 2}},
        {"SET(A)", 100, {10}}, // equal to the text, though the pattern reads "(A)" as a set
        {"", 100, {}},
        {"D.N:3", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.text, c.m), c.expected) << c.text << " m=" << c.m;
    // None of the cases above reports, not even empty text or m of 0.
    expectNoReport();
    // Refused selectors and patterns find nothing.
    EXPECT_EQ(Search("D.N:F1T5B0"), Indices{});
    // A zero step in the selector is refused rather than looping.
    expectReport("vdm_LibrarySearch", SYS_ERROR_VALUE, "Search pattern not supported");
    EXPECT_EQ(Search((std::string(300, '*')).c_str()), Indices{});
    expectReport("vdm_LibrarySearch", SYS_ERROR_VALUE, "Search pattern not supported");
}

TEST_F(KitLibraryTest, SameNamedDatasetsAreFoundByScanning)
{
    Add("S.EL:1");
    Add("D.N:1");
    Add("S.EL:1");
    Add("S.EL:1");
    // Three datasets carry "S.EL:1", so the index marks the name ambiguous. D.N:1 at slot 1 is
    // stored as 2.
    EXPECT_EQ(Entry("S.EL:1"), -1);
    EXPECT_EQ(Entry("D.N:1"), 2);
    // With the index ambiguous, a scan finds the copies in slot order and stops at m.
    EXPECT_EQ(Search("S.EL:1", 1), (Indices{0}));
    EXPECT_EQ(Search("S.EL:1", 10), (Indices{0, 2, 3}));
    EXPECT_EQ(Search("S.EL:1", 2), (Indices{0, 2}));
    // A name the matcher would read as a regular expression is found by the index only
    // for a single result.
    Add("A+B");
    // "A+B" read as a pattern also matches "AAB", which is why m=5 returns both. With m=1 the
    // exact index entry wins.
    Add("AAB");
    EXPECT_EQ(Search("A+B", 1), (Indices{4}));
    EXPECT_EQ(Search("A+B", 5), (Indices{4, 5}));
    expectNoReport();
}

TEST_F(KitLibraryTest, LinkIndexOrderingKeepsAmbiguousNamesAmbiguous)
{
    // "S.EL:1" twice; the first links the index dataset, which moves in front of it.
    vdm_Dataset* first = nullptr;
    // Starting slots: 0 is the S.EL:1 linking "IDX.E", 1 is the second S.EL:1, 2 is IDX.E and 3 is
    // V.N:1.
    Add("S.EL:1");
    vdm_LibraryGetDataset(lib, 0, &first);
    KitTestLibAddText(first, "Link.Index", "IDX.E");
    Add("S.EL:1");
    Add("IDX.E");
    Add("V.N:1");
    vdm_LibraryOrderLinkIndex(lib);

    char name[VDM_DATASET_NAME];
    const char* order[] = {"IDX.E", "S.EL:1", "S.EL:1", "V.N:1"};
    for (int d = 0; d < 4; ++d) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib, d, &ds);
        vdm_DatasetGetName(ds, name);
        EXPECT_STREQ(name, order[d]) << d;
    }
    // After the reorder, the dataset that carries the link sits at slot 2, behind the other copy
    // of its name.
    vdm_Dataset* moved = nullptr;
    vdm_LibraryGetDataset(lib, 2, &moved);
    EXPECT_EQ(moved, first);
    // The index is rebuilt with the new slots, again stored as slot plus one.
    EXPECT_EQ(Entry("IDX.E"), 1);
    EXPECT_EQ(Entry("V.N:1"), 4);
    // The name stays ambiguous: a single result is the first of them, not the moved one.
    EXPECT_EQ(Entry("S.EL:1"), -1);
    EXPECT_EQ(Search("S.EL:1", 1), (Indices{1}));
    EXPECT_EQ(Search("S.EL:1", 5), (Indices{1, 2}));

    // A link to a dataset that already stands before changes nothing.
    vdm_Dataset* v = nullptr;
    vdm_LibraryGetDataset(lib, 3, &v);
    // V.N:1 at slot 3 gets a link to IDX.E, which is already at slot 0.
    KitTestLibAddText(v, "Link.IndexOfNodes", "IDX.E");
    vdm_LibraryOrderLinkIndex(lib);
    vdm_LibraryGetDataset(lib, 3, &v);
    vdm_DatasetGetName(v, name);
    EXPECT_STREQ(name, "V.N:1");
    expectNoReport();
}

TEST_F(KitLibraryTest, DefinitionAndAdditionRefusals)
{
    // A library that has begun but was never defined refuses datasets. ds stays the caller's and
    // is defined again below.
    vdm_Library* undefined = vdm_LibraryBegin();
    vdm_Dataset* ds = vdm_DatasetBegin();
    vdm_DatasetDef(ds, "X.N", 3, 3, 1, SYS_FLOAT);
    vdm_LibraryAddDataset(undefined, ds);
    expectReport("vdm_LibraryAddDataset", SYS_ERROR_OPERATION, "Library not defined");
    EXPECT_EQ(undefined->numslots, 0);
    int n = -1;
    int found = -1;
    int idx = -1;
    // Searching an undefined library reports no match rather than an error.
    vdm_LibrarySearch(undefined, "X.N", 1, &idx, &found);
    EXPECT_EQ(found, 0);
    vdm_LibraryEnd(undefined);

    // A zero length with a float type is refused, and ds again stays with the caller.
    vdm_DatasetDef(ds, "X.N", 0, 3, 0, SYS_FLOAT);
    vdm_LibraryAddDataset(lib, ds);
    expectReport("vdm_LibraryAddDataset", SYS_ERROR_OPERATION, "Zero length dataset");
    vdm_LibraryGetNumDataset(lib, &n);
    EXPECT_EQ(n, 0);
    // A zero-length dataset of SYS_NODATATYPE is accepted.
    vdm_DatasetDef(ds, "REMESH.L:1", 0, 0, 0, SYS_NODATATYPE);
    vdm_LibraryAddDataset(lib, ds); // the library owns it now
    vdm_LibraryGetNumDataset(lib, &n);
    EXPECT_EQ(n, 1);
    expectNoReport();

    // Type 0 and negative types are refused. The Inq below shows the name and type kept their
    // earlier values.
    vdm_LibraryDef(lib, "other", 0);
    expectReport("vdm_LibraryDef", SYS_ERROR_ENUM, "type= 0");
    vdm_LibraryDef(lib, "other", -3);
    expectReport("vdm_LibraryDef", SYS_ERROR_ENUM, "type= -3");
    char name[VDM_LIBRARY_NAME];
    int type = 0;
    vdm_LibraryInq(lib, name, &type);
    EXPECT_STREQ(name, "model.test");
    EXPECT_EQ(type, 99);

    // Redefining with a null name keeps the name and ends the datasets.
    vdm_LibraryDef(lib, nullptr, 7);
    vdm_LibraryInq(lib, name, &type);
    EXPECT_STREQ(name, "model.test");
    EXPECT_EQ(type, 7);
    vdm_LibraryGetNumDataset(lib, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Search("REMESH.L:1"), Indices{});
    // The name of a file: any path the system takes is kept whole; a longer text is cut.
    vdm_LibraryDef(lib, std::string(VSY_PATH_BYTES - 1, 'p').c_str(), 7);
    vdm_LibraryInq(lib, name, &type);
    EXPECT_EQ(std::strlen(name), VSY_PATH_BYTES - 1u);
    vdm_LibraryDef(lib, std::string(VSY_PATH_BYTES + 10, 'p').c_str(), 7);
    vdm_LibraryInq(lib, name, &type);
    EXPECT_EQ(std::strlen(name), VSY_PATH_BYTES - 1u);

    // With one dataset at slot 0, each of -1, 1 and 5 is out of range, and each resets the output
    // to null.
    Add("X.N");
    vdm_Dataset* got = ds;
    for (int bad : {-1, 1, 5}) {
        vdm_LibraryGetDataset(lib, bad, &got);
        expectReport("vdm_LibraryGetDataset", SYS_ERROR_VALUE, "");
        EXPECT_EQ(got, nullptr);
    }
    EXPECT_EQ(vsy_ObjectError(lib), SYS_ERROR_VALUE);
    void* user = &n;
    // Asking for the user pointer of a missing slot yields null without a report, as
    // expectNoReport confirms.
    vdm_LibraryGetUserPtr(lib, 3, &user);
    EXPECT_EQ(user, nullptr);
    expectNoReport();
}

TEST_F(KitLibraryTest, ShortcutsByIndex)
{
    const int x = Add("X.N", SYS_DOUBLE, 30);
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, count = -1;
    vdm_LibraryInqDataset(lib, x, name, &length, &rows, &columns, &type);
    EXPECT_STREQ(name, "X.N");
    EXPECT_EQ(length, 30);
    EXPECT_EQ(type, SYS_DOUBLE);
    vdm_LibraryGetNumAttributes(lib, x, &count);
    EXPECT_EQ(count, 1);
    vdm_LibraryInqAttribute(lib, x, 0, name, &rows, &type);
    EXPECT_STREQ(name, "DataType");
    // The six-letter text "Vector" reports 7 rows.
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(type, VDM_ATT_TEXT);
    char value[VDM_ATTRIBUTE_VALUE];
    vdm_LibraryGetAttValue(lib, x, 0, value);
    EXPECT_STREQ(value, "Vector");
    expectNoReport();

    std::strcpy(value, "same");
    // Attribute 1 does not exist. The report names the dataset call, and the caller's buffer is
    // left untouched.
    vdm_LibraryGetAttValue(lib, x, 1, value);
    expectReport("vdm_DatasetGetAttribute", SYS_ERROR_VALUE, "");
    EXPECT_STREQ(value, "same");
    EXPECT_EQ(vsy_ObjectError(lib), SYS_ERROR_VALUE);
    vdm_LibraryInqDataset(lib, 4, name, &length, &rows, &columns, &type);
    expectReport("vdm_LibraryGetDataset", SYS_ERROR_VALUE, "");
    vdm_LibraryInqAttribute(lib, -1, 0, name, &rows, &type);
    expectReport("vdm_LibraryGetDataset", SYS_ERROR_VALUE, "");
}

// Collects the pointers handed to the release callback, in call order.
std::vector<void*> g_freed;
void Freed(void* p)
{
    g_freed.push_back(p);
}

TEST_F(KitLibraryTest, UserPointersAreReleasedBeforeTheLibraryEnds)
{
    int a = 0, b = 0;
    for (int d = 0; d < 3; ++d)
        Add(("D.N:" + std::to_string(d + 1)).c_str());
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(lib, 0, &ds);
    vdm_DatasetSetUserPtr(ds, &a);
    vdm_LibraryGetDataset(lib, 2, &ds);
    vdm_DatasetSetUserPtr(ds, &b);
    // Slot 2 also gets a library object, which is released separately from user pointers.
    vdm_DatasetSetLibObject(ds, &a);
    void* p = nullptr;
    vdm_LibraryGetUserPtr(lib, 2, &p);
    EXPECT_EQ(p, &b);
    g_freed.clear();
    vdm_LibraryFreeUserPtr(lib, Freed);
    // Only the two slots that hold user pointers produce calls, in slot order.
    EXPECT_EQ(g_freed, (std::vector<void*>{&a, &b}));
    vdm_LibraryFreeLibObject(lib, Freed);
    EXPECT_EQ(g_freed.size(), 3u);
    vdm_LibraryGetUserPtr(lib, 2, &p);
    // After release, the slot's user pointer reads null.
    EXPECT_EQ(p, nullptr);
}

TEST_F(KitLibraryTest, TenThousandDatasets)
{
    // Five thousand node states and five thousand element results of two sections each,
    // as a format library with many states publishes them.
    for (int s = 1; s <= 5000; ++s)
        Add(("D.N:" + std::to_string(s)).c_str());
    for (int s = 1; s <= 2500; ++s)
        for (int sec = 1; sec <= 2; ++sec)
            Add(("S.EL:" + std::to_string(s) + ":" + std::to_string(sec)).c_str());
    int n = 0;
    vdm_LibraryGetNumDataset(lib, &n);
    ASSERT_EQ(n, 10000);

    // Every exact name through the index: the pattern matcher is never needed.
    for (int s = 1; s <= 5000; ++s)
        ASSERT_EQ(Search(("D.N:" + std::to_string(s)).c_str(), 1), Indices{s - 1});
    for (int s = 1; s <= 2500; ++s)
        ASSERT_EQ(Search(("S.EL:" + std::to_string(s) + ":2").c_str(), 3), Indices{5000 + 2 * s - 1});
    EXPECT_EQ(Search("D.N:5001", 1), Indices{});
    // Exact-name searches never built a pattern matcher.
    EXPECT_EQ(lib->pattern, nullptr);

    EXPECT_EQ(Search("D.N:H"), Indices{4999});
    EXPECT_EQ(Search("D.N:L"), Indices{0});
    // S.EL:H:L is S.EL:2500:1, at 5000 + 2·2499 = 9998.
    EXPECT_EQ(Search("S.EL:H:L"), Indices{9998});
    EXPECT_EQ(Search("S.EL:L:H"), Indices{5001});
    // From 4000 to 4100 by 50 gives states 4000, 4050 and 4100, at slots 3999, 4049 and 4099.
    EXPECT_EQ(Search("D.N:F4000T4100B50"), (Indices{3999, 4049, 4099}));
    EXPECT_EQ(Search("D.N:*", 10000).size(), 5000u);
    EXPECT_EQ(Search("S.EL:*:2", 10000).size(), 2500u);
    // Each (0-9) is a set of one digit, so S.EL:1000:1 through S.EL:1999:1 match, 1000 names in
    // all.
    EXPECT_EQ(Search("S.EL:1(0-9)(0-9)(0-9):1", 10000).size(), 1000u);
    int i = 0, j = 0, k = 0;
    // The largest first index is 5000 and the largest second is 2. No name has a third index, so k
    // is 0.
    vdm_LibraryMaxIndices(lib, &i, &j, &k);
    EXPECT_EQ(i, 5000);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(k, 0);
    expectNoReport();
}

TEST_F(KitLibraryTest, UniqueNamesCompareNamesExactly)
{
    Add("X.N");
    for (int d = 1; d < 10; ++d)
        Add(("S.EL:" + std::to_string(d)).c_str());
    // The library now holds 13 datasets. The suffix ":13" appended below matches that count, and n
    // reports it.
    Add("S.E[XX]");
    Add("A.N");
    Add("A.N");
    const auto unique = [this](const char* name) {
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, name, 3, 3, 1, SYS_FLOAT);
        int n = -1;
        vdm_LibraryUniqueName(lib, ds, &n);
        const std::string result = std::string(ds->name) + " " + std::to_string(n);
        vdm_DatasetEnd(ds);
        return result;
    };
    EXPECT_EQ(unique("X.N"), "X.N:13 13");
    EXPECT_EQ(unique("D.N"), "D.N 0");
    EXPECT_EQ(unique("A.N"), "A.N:13 13");     // carried twice
    EXPECT_EQ(unique("S.EL:1"), "S.EL:1:13 13");
    // Brackets and parentheses differ, and nothing is expanded, so the name is new and stays
    // unchanged with n 0.
    EXPECT_EQ(unique("S.E(XX)"), "S.E(XX) 0"); // no pattern: only the same name counts
    EXPECT_EQ(unique("S.E*"), "S.E* 0");
    expectNoReport();

    // A name that no longer fits keeps the dataset's name (reported by the dataset).
    const std::string longName = "Y.N" + std::string(250, 'x');
    Add(longName.c_str());
    EXPECT_EQ(unique(longName.c_str()), longName + " 0");
    expectReport("vdm_DatasetSetName", SYS_ERROR_VALUE, "Dataset name too long");
}

// Slots: X.N=0, A.N=1, D.N:1=2, A.N=3, S.EL:1=4.
TEST_F(KitLibraryTest, TruncatingEndsTheLaterDatasetsAndTheirNames)
{
    Add("X.N");
    Add("A.N");
    Add("D.N:1");
    Add("A.N");
    Add("S.EL:1");
    vdm_Library_Truncate(lib, 7); // holds fewer: nothing
    EXPECT_EQ(lib->numslots, 5);
    vdm_Library_Truncate(lib, 2);
    EXPECT_EQ(lib->numslots, 2);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(lib, 2, &ds);
    EXPECT_EQ(ds, nullptr);
    expectReport("vdm_LibraryGetDataset", SYS_ERROR_VALUE, "");
    vsy_ObjectError(lib);
    EXPECT_EQ(Search("D.N:1"), Indices{});
    EXPECT_EQ(Search("S.EL:1", 1), Indices{});
    // Only one A.N remains, so the name is unique again and an m of 1 finds it through the index.
    EXPECT_EQ(Search("A.N"), Indices{1});
    EXPECT_EQ(Search("A.N", 1), Indices{1});
    EXPECT_EQ(Search("*.N"), (Indices{0, 1}));

    // Names come back with datasets added later, at whatever index.
    Add("S.EL:2");
    Add("S.EL:1");
    Add("D.N:1");
    EXPECT_EQ(Search("S.EL:1", 1), Indices{3});
    EXPECT_EQ(Search("D.N:1"), Indices{4});
    EXPECT_EQ(Entry("S.EL:1"), 4);
    // Adding a second S.EL:1 makes the name ambiguous again, and the scan lists both copies.
    Add("S.EL:1");
    EXPECT_EQ(Search("S.EL:1"), (Indices{3, 5}));
    vdm_Library_Truncate(lib, 0);
    EXPECT_EQ(lib->numslots, 0);
    EXPECT_EQ(Search("X.N"), Indices{});
    Add("X.N");
    EXPECT_EQ(Search("X.N", 1), Indices{0});
    expectNoReport();
}

TEST_F(KitLibraryTest, SettingAttributeValuesForALibrary)
{
    Add("X.N");
    Add("D.N:1"); // with its "DataType"
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(lib, 1, &ds);
    vdm_Attribute* count = vdm_AttributeBegin();
    // Attribute 1 of D.N:1 is an integer with two rows, after its "DataType" at attribute 0.
    vdm_AttributeDef(count, "Count", 2, VDM_ATT_INTEGER);
    vdm_DatasetAddAttribute(ds, count);

    struct Case
    {
        int open, index, attindex;
        const char* detail; // null: set
    } cases[] = {
        {0, 1, 1, "File not open"},
        {1, 2, 0, "Dataset= 2 does not exist"},
        {1, -1, 0, "Dataset= -1 does not exist"},
        {1, 1, 2, "Attribute= 2 does not exist"},
        {1, 1, -1, "Attribute= -1 does not exist"},
        {1, 0, 1, "Attribute= 1 does not exist"}, // X.N holds its "DataType" only
        {1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        const int values[2] = {7, -3};
        int result = -1;
        // The open flag and caller name are passed in. Failures are reported under that name and
        // also returned in result.
        vdm_LibrarySetAttValue(lib, c.index, c.attindex, values, c.open, "vdm_MemLibSetAttVal", &result);
        if (c.detail) {
            EXPECT_EQ(result, SYS_ERROR_OPERATION) << c.detail;
            expectReport("vdm_MemLibSetAttVal", SYS_ERROR_OPERATION, c.detail);
        } else {
            EXPECT_EQ(result, 0);
            expectNoReport();
        }
    }
    int values[2] = {};
    vdm_LibraryGetAttValue(lib, 1, 1, values);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], -3);
    // The failed cases were reported under the given caller name and left the library's own error
    // at 0.
    EXPECT_EQ(vsy_ObjectError(lib), 0);
}

TEST_F(KitLibraryTest, AllocationFailuresLeakNothing)
{
    // The body tolerates any failed Begin or refused Add, so each injected failure only has to
    // leave nothing allocated.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vdm_Library* l = vdm_LibraryBegin();
        if (!l)
            return;
        vdm_LibraryDef(l, "f", 3);
        for (int d = 0; d < 12; ++d) {
            vdm_Dataset* ds = vdm_DatasetBegin();
            if (!ds)
                continue;
            // Eight datasets share "D.N:1"; the others are S.EL:0, S.EL:3, S.EL:6 and S.EL:9.
            vdm_DatasetDef(ds, d % 3 ? "D.N:1" : ("S.EL:" + std::to_string(d)).c_str(), 3, 3, 1, SYS_FLOAT);
            const int before = l->numslots;
            vdm_LibraryAddDataset(l, ds);
            // An unchanged slot count means the add was refused, so the caller still owns the
            // dataset and must end it.
            if (l->numslots == before)
                vdm_DatasetEnd(ds); // refused: still the caller's
        }
        int found[12];
        int count = 0;
        vdm_LibrarySearch(l, "S.EL:H", 12, found, &count);
        vdm_LibrarySearch(l, "D.N:1", 12, found, &count);
        vdm_LibraryEnd(l);
    }));
    // Drops the reports raised by the injected failures so the fixture does not treat them as
    // unmatched.
    clearReports();
}

} // namespace

} // namespace library_test
