/*
 * Tests vis_ValueStore, the typed value slots a property object keeps for its value types, with an
 * attached user part that answers for negative types. kTable describes twelve types by data type,
 * values per row and rows. A minimal owner (TestProp) and user (FakeUser) take the place of a
 * property. The fixture links each store to its own user and makes type 0 give type 5 its rows.
 * The tests cover setters and getters, refusals, slot growth, the layout of the four stream kinds,
 * round trips between two stores, the old flag layout and short streams.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/model/objects/vis_ValueStore.h"
#include "kit/tests/KitTestSupport.h"

namespace value_store_test {

namespace {

// A property of twelve value types over the store, as the property objects use it:
//   0 int 1x1, controls the rows of type 5     1 double 1 value x 4 rows
//   2 text of 9 positions                       3 double 3 values
//   4 int 2 values                              5 double 1 value x (type 0) rows
//   6..11 double 1 value
const vis_ValueType kTable[] = {
    {VIS_VALUE_INT, 1, 1},    {VIS_VALUE_DOUBLE, 1, 4}, {VIS_VALUE_CHAR, 9, 1},   {VIS_VALUE_DOUBLE, 3, 1},
    {VIS_VALUE_INT, 2, 1},    {VIS_VALUE_DOUBLE, 1, 0}, {VIS_VALUE_DOUBLE, 1, 1}, {VIS_VALUE_DOUBLE, 1, 1},
    {VIS_VALUE_DOUBLE, 1, 1}, {VIS_VALUE_DOUBLE, 1, 1}, {VIS_VALUE_DOUBLE, 1, 1}, {VIS_VALUE_DOUBLE, 1, 1},
};
// Types run from 0 to 11; 12 is refused.
const int kTypes = 12;

// Owner handed to the store. The store records its last error code in ierr, as the refusal and
// allocation tests check.
struct TestProp
{
    int ierr = 0;
    vis_ValueStore store;
};

// User values -1..-n, one double each; the streams carry them in kind 2.
struct FakeUser
{
    // The value of user type -k sits at index k - 1.
    std::vector<double> values;
    std::vector<int> set; // flag per value

    static FakeUser* Of(void* s) { return static_cast<FakeUser*>(s); }
    // Accepts a type when -type is at most the number of values, so -1 needs one value.
    static int Check(void* s, const char* name, int type)
    {
        if (-type <= static_cast<int>(Of(s)->values.size()))
            return 0;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return 1;
    }
    // Converts an int, float or double source into the stored double and marks it set; the count
    // argument is ignored.
    static void Set(void* s, const char*, int type, int kind, int, const void* v)
    {
        double d = kind == VIS_VALUE_SRC_INT     ? *static_cast<const int*>(v)
                   : kind == VIS_VALUE_SRC_FLOAT ? *static_cast<const float*>(v)
                                                 : *static_cast<const double*>(v);
        Of(s)->values[-type - 1] = d;
        Of(s)->set[-type - 1] = 1;
    }
    // Writes only into double requests and only for set values, so other buffers keep their
    // contents.
    static void Get(void* s, const char*, int type, int kind, void* out)
    {
        if (!Of(s)->set[-type - 1])
            return;
        if (kind == VIS_VALUE_SRC_DOUBLE)
            *static_cast<double*>(out) = Of(s)->values[-type - 1];
    }
    static void Flag(void* s, const char*, int type, int* flag) { *flag = Of(s)->set[-type - 1]; }
    // Each user value is one double.
    static void Params(void*, const char*, int, int* count, int* datatype)
    {
        *count = 1;
        *datatype = VIS_VALUE_DOUBLE;
    }
    // Kind 0 takes two words (the marker -1 and the count), kind 2 takes one double per value, and
    // the other kinds take none.
    static std::int64_t Size(void* s, int kind)
    {
        return kind == 0 ? 2 : kind == 2 ? static_cast<std::int64_t>(Of(s)->values.size()) : 0;
    }
    static void Save(void* s, int kind, void* buffer)
    {
        if (kind == 0) {
            static_cast<int*>(buffer)[0] = -1;
            static_cast<int*>(buffer)[1] = static_cast<int>(Of(s)->values.size());
        } else if (kind == 2 && !Of(s)->values.empty()) {
            std::memcpy(buffer, Of(s)->values.data(), 8 * Of(s)->values.size());
        }
    }
    // Kind 0 resizes to the saved count and clears every flag. Kind 2 then fills and marks the
    // values when the stream holds enough, so kind 0 must be loaded first.
    static void Load(void* s, const char*, int kind, std::int64_t n, const void* buffer)
    {
        if (kind == 0 && n >= 2) {
            Of(s)->values.assign(static_cast<const int*>(buffer)[1], 0.0);
            Of(s)->set.assign(Of(s)->values.size(), 0);
        } else if (kind == 2 && n >= static_cast<std::int64_t>(Of(s)->values.size())) {
            for (std::size_t i = 0; i < Of(s)->values.size(); ++i) {
                Of(s)->values[i] = static_cast<const double*>(buffer)[i];
                Of(s)->set[i] = 1;
            }
        }
    }
};
// The store pointer is null here; init fills in each fixture's own user.
const vis_ValueUser kUserFunctions = {nullptr,         FakeUser::Check, FakeUser::Set,  FakeUser::Get, FakeUser::Flag,
                                      FakeUser::Params, FakeUser::Size,  FakeUser::Save, FakeUser::Load};

class KitValueStoreTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        init(a, userA);
        init(b, userB);
    }
    void TearDown() override
    {
        vis_ValueStoreClear(&a.store);
        vis_ValueStoreClear(&b.store);
        KitTest::TearDown();
    }
    void init(TestProp& p, FakeUser& user)
    {
        vis_ValueStoreInit(&p.store, &p, kTable, kTypes, 0, "Improper type= %d", "vis_TProp");
        // Each store gets its own copy of the function table, so its store field points at its own
        // FakeUser.
        vis_ValueUser* functions = &(&user == &userA ? functionsA : functionsB);
        *functions = kUserFunctions;
        functions->store = &user;
        p.store.user = functions;
        // Type 0 gives the rows of type 5.
        p.store.seti = [](void* owner, const char* name, int type, int value) {
            if (type == 0)
                vis_ValueStoreSetSize(&static_cast<TestProp*>(owner)->store, name, 5, value, 1);
        };
    }
    int flag(TestProp& p, int type)
    {
        // -7 shows a call that writes nothing.
        int f = -7;
        vis_ValueStoreValueFlag(&p.store, "get", type, &f);
        return f;
    }
    std::vector<unsigned char> stream(TestProp& p, int kind)
    {
        int size = -1;
        vis_ValueStoreStreamSize(&p.store, "size", kind, &size);
        // Stream sizes come in words, 8 bytes for kind 2 and 4 bytes otherwise. The 0xAB fill
        // exposes bytes the save leaves unwritten.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size) * (kind == 2 ? 8 : 4), 0xAB);
        vis_ValueStoreStreamSave(&p.store, "save", kind, bytes.data());
        return bytes;
    }
    TestProp a, b;
    FakeUser userA, userB;
    vis_ValueUser functionsA{}, functionsB{};
};

TEST_F(KitValueStoreTest, SettersFillEveryElementAndGettersCopyThem)
{
    vis_ValueStoreSetValued(&a.store, "set", 1, 2.5); // 4 rows x 1 value
    // The fifth element checks that nothing is written past 4 rows x 1 value.
    double four[5] = {0, 0, 0, 0, -1};
    vis_ValueStoreValueDouble(&a.store, "get", 1, four);
    EXPECT_EQ(std::vector<double>(four, four + 5), (std::vector<double>{2.5, 2.5, 2.5, 2.5, -1}));

    const float fv[3] = {1.5f, -2.0f, 0.1f};
    vis_ValueStoreSetValuefv(&a.store, "set", 3, fv);
    double dv[3];
    vis_ValueStoreValueDouble(&a.store, "get", 3, dv);
    EXPECT_EQ(dv[2], static_cast<double>(0.1f)); // widened, kept as double
    float f[3];
    vis_ValueStoreValueFloat(&a.store, "get", 3, f);
    EXPECT_EQ(f[2], 0.1f);

    vis_ValueStoreSetValuei(&a.store, "set", 4, 7);
    const int iv[2] = {3, -4};
    int out[2] = {};
    vis_ValueStoreValueInteger(&a.store, "get", 4, out);
    // SetValuei filled both ints with 7.
    EXPECT_EQ(out[1], 7);
    vis_ValueStoreSetValueiv(&a.store, "set", 4, iv);
    vis_ValueStoreValueInteger(&a.store, "get", 4, out);
    EXPECT_EQ(out[1], -4);

    // A text of 9 positions keeps 8 characters and its terminator.
    vis_ValueStoreSetValuec(&a.store, "set", 2, "ABCDEFGHIJKL");
    char text[16];
    std::memset(text, 'z', sizeof text);
    vis_ValueStoreValueString(&a.store, "get", 2, text);
    EXPECT_STREQ(text, "ABCDEFGH");
    vis_ValueStoreSetValuec(&a.store, "set", 2, "AB");
    std::memset(text, 'z', sizeof text);
    vis_ValueStoreValueString(&a.store, "get", 2, text);
    EXPECT_STREQ(text, "AB");
    EXPECT_EQ(text[3], 'z'); // copied up to and with the terminator

    int nval = 0, rows = 0, datatype = 0;
    vis_ValueStoreValueParams(&a.store, "params", 1, &nval, &rows, &datatype);
    // Packs the three results as digits: 144 is 1 value, 4 rows and data type 4. For type 5
    // without a slot, 104 gives the table's 0 rows.
    EXPECT_EQ(nval * 100 + rows * 10 + datatype, 144);
    vis_ValueStoreValueParams(&a.store, "params", 5, &nval, &rows, &datatype); // no slot: the table row
    EXPECT_EQ(nval * 100 + rows * 10 + datatype, 104);
    expectNoReport();
}

TEST_F(KitValueStoreTest, RefusedOperationsStoreNothing)
{
    vis_ValueStoreSetValued(&a.store, "vis_TPropSetValued", 0, 1.0); // int type
    expectReport("vis_TPropSetValued", SYS_ERROR_OPERATION, "Improper data type, type= 0");
    EXPECT_EQ(flag(a, 0), 0);
    // 12 is one past the last type.
    vis_ValueStoreSetValuei(&a.store, "vis_TPropSetValuei", 12, 1);
    expectReport("vis_TPropSetValuei", SYS_ERROR_ENUM, "Improper type= 12");
    // A negative type this far out is refused with the store's own format.
    vis_ValueStoreSetValuei(&a.store, "vis_TPropSetValuei", -5000001, 1);
    expectReport("vis_TPropSetValuei", SYS_ERROR_ENUM, "Improper type= -5000001");
    // The null flag pointer is never written, because the type is refused first.
    vis_ValueStoreValueFlag(&a.store, "vis_TPropValueFlag", 12, nullptr);
    expectReport("vis_TPropValueFlag", SYS_ERROR_ENUM, "type= 12");
    EXPECT_EQ(a.ierr, SYS_ERROR_ENUM);

    // Getters of a type without values leave the buffer alone, silently.
    double untouched[4] = {9, 9, 9, 9};
    vis_ValueStoreValueDouble(&a.store, "get", 1, untouched);
    vis_ValueStoreSetValueId(&a.store, "set", 1, 0); // id 0 does nothing
    vis_ValueStoreSetValueId(&a.store, "set", 3, 42);
    // A slot that holds an id instead of values has flag 2.
    EXPECT_EQ(flag(a, 3), 2);
    // Reading the values of an id-only slot writes nothing.
    vis_ValueStoreValueDouble(&a.store, "get", 3, untouched);
    EXPECT_EQ(untouched[0], 9);
    int id = 0;
    vis_ValueStoreValueId(&a.store, "get", 3, &id);
    EXPECT_EQ(id, 42);
    expectNoReport();

    // Type 5 has no length until type 0 gives its rows.
    vis_ValueStoreSetValued(&a.store, "vis_TPropSetValued", 5, 1.0);
    expectReport("vis_TPropSetValued", SYS_ERROR_OPERATION, "Undefined length, type= 5");
    // Through the seti hook, setting type 0 to 3 gives type 5 three rows.
    vis_ValueStoreSetValuei(&a.store, "set", 0, 3);
    vis_ValueStoreSetValued(&a.store, "set", 5, 1.0);
    double three[3] = {};
    vis_ValueStoreValueDouble(&a.store, "get", 5, three);
    EXPECT_EQ(three[2], 1.0);
    // A new count releases the dependent values.
    vis_ValueStoreSetValuei(&a.store, "set", 0, 2);
    EXPECT_EQ(flag(a, 5), 0);
    expectNoReport();
}

TEST_F(KitValueStoreTest, SlotsGrowByDoublingFromFive)
{
    for (int type = 6; type < 11; ++type)
        vis_ValueStoreSetValued(&a.store, "set", type, type);
    // Five slots fit the first allocation of five.
    EXPECT_EQ(a.store.capacity, 5);
    // The sixth slot doubles the capacity to 10.
    vis_ValueStoreSetValued(&a.store, "set", 11, 11);
    EXPECT_EQ(a.store.capacity, 10);
    EXPECT_EQ(a.store.nslots, 6);
    for (int type = 6; type < 12; ++type) {
        double v = 0;
        vis_ValueStoreValueDouble(&a.store, "get", type, &v);
        EXPECT_EQ(v, type);
    }

    // After Clear, the first slot allocation fails. The store reports, sets the owner's ierr, and
    // type 6 gets no slot.
    failAllocation(1);
    vis_ValueStoreClear(&a.store);
    for (int type = 6; type < 11; ++type)
        vis_ValueStoreSetValueId(&a.store, "vis_TPropSetValueId", type, 1);
    expectReport("vis_TPropSetValueId", SYS_ERROR_MEMORY, "Realloc vect");
    EXPECT_EQ(a.ierr, SYS_ERROR_MEMORY);
    clearReports();
    EXPECT_EQ(flag(a, 6), 0);
    // Every allocation of a set and a clear is failed in turn. Each round clears so that the next
    // one starts empty.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vis_ValueStoreSetValued(&a.store, "set", 1, 1.0);
        vis_ValueStoreClear(&a.store);
        clearReports();
    }));
}

TEST_F(KitValueStoreTest, StreamSizesAndLayout)
{
    // One unset user value, which still travels in the double stream.
    userA.values = {0.5};
    userA.set = {0};
    vis_ValueStoreSetValuec(&a.store, "set", 2, "ABCDEFGHIJKL");
    // One 9-position text: 1 + 9 bytes, padded to 12, 3 words.
    std::vector<unsigned char> chars = stream(a, 3);
    // Byte 0 is the slot's flag, then come nine text positions holding "ABCDEFGH" and its
    // terminator, then two padding zeros.
    ASSERT_EQ(chars.size(), 12u);
    EXPECT_EQ(chars[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&chars[1])), "ABCDEFGH");
    EXPECT_EQ(chars[10], 0);
    EXPECT_EQ(chars[11], 0);

    vis_ValueStoreSetValuei(&a.store, "set", 4, 6);
    vis_ValueStoreSetValueId(&a.store, "set", 3, 77);
    vis_ValueStoreSetValued(&a.store, "set", 1, 1.5);
    std::vector<unsigned char> flags = stream(a, 0);
    // One entry per type plus the user's two words.
    ASSERT_EQ(flags.size(), 4u * (kTypes + 2));
    const int* f = reinterpret_cast<const int*>(flags.data());
    // Non-zero entries are slot numbers in creation order: type 2 got slot 1, type 4 slot 2, type
    // 3 slot 3 and type 1 slot 4. The user part closes the stream as -1, 1.
    EXPECT_EQ(std::vector<int>(f, f + kTypes + 2), (std::vector<int>{0, 4, 1, 3, 2, 0, 0, 0, 0, 0, 0, 0, -1, 1}));

    std::vector<unsigned char> ints = stream(a, 1);
    const int* i = reinterpret_cast<const int*>(ints.data());
    // Type 4 is the only int slot: flag 1, id 0, then its two values 6, 6.
    EXPECT_EQ(std::vector<int>(i, i + ints.size() / 4), (std::vector<int>{1, 0, 6, 6}));

    std::vector<unsigned char> doubles = stream(a, 2);
    const double* d = reinterpret_cast<const double*>(doubles.data());
    // type 1: flag 1, id 0, four values; type 3: flag 2, id 77; the user value.
    EXPECT_EQ(std::vector<double>(d, d + doubles.size() / 8),
              (std::vector<double>{1, 0, 1.5, 1.5, 1.5, 1.5, 2, 77, 0.5}));
    expectNoReport();
}

TEST_F(KitValueStoreTest, StreamsRoundTrip)
{
    userA.values = {0.25, -8.0};
    userA.set = {1, 1};
    vis_ValueStoreSetValuei(&a.store, "set", 0, 3); // rows of type 5, loaded before it
    const double five[3] = {1, 2, 3};
    vis_ValueStoreSetValuedv(&a.store, "set", 5, five);
    vis_ValueStoreSetValued(&a.store, "set", 1, -0.5);
    vis_ValueStoreSetValuec(&a.store, "set", 2, "NAME");
    vis_ValueStoreSetValueId(&a.store, "set", 3, 12);
    const int two[2] = {10, 20};
    vis_ValueStoreSetValueiv(&a.store, "set", 4, two);
    vis_ValueStoreSetValued(&a.store, "set", 9, 9.0);
    vis_ValueStoreRelease(&a.store, 9); // a slot with flag 0 travels as one

    for (int kind = 0; kind < 4; ++kind) {
        std::vector<unsigned char> s = stream(a, kind);
        int size = 0;
        vis_ValueStoreStreamSize(&a.store, "size", kind, &size);
        // Kinds are loaded from 0 to 3, so the slots and the user's size exist before their data
        // arrive.
        vis_ValueStoreStreamLoad(&b.store, "load", kind, size, s.data());
        // Saving the loaded property gives the same stream, except that the slots of the
        // loaded one are numbered in type order.
        std::vector<unsigned char> again = stream(b, kind);
        // Only the per-type entries are reduced to 0 or 1; the user words after them must match as
        // they are.
        if (kind == 0)
            for (int* v : {reinterpret_cast<int*>(s.data()), reinterpret_cast<int*>(again.data())})
                for (int type = 0; type < kTypes; ++type)
                    v[type] = v[type] != 0;
        EXPECT_EQ(again, s) << "kind " << kind;
    }
    for (int type = 0; type < kTypes; ++type)
        EXPECT_EQ(flag(b, type), flag(a, type)) << type;
    double got[4] = {};
    vis_ValueStoreValueDouble(&b.store, "get", 5, got);
    EXPECT_EQ(got[2], 3.0);
    int id = 0;
    vis_ValueStoreValueId(&b.store, "get", 3, &id);
    EXPECT_EQ(id, 12);
    // The user values reach userB through the store's kind 0 and kind 2 streams.
    EXPECT_EQ(userB.values, userA.values);
    double user = 0;
    // Type -2 is routed to the user and read from index 1.
    vis_ValueStoreValueDouble(&b.store, "get", -2, &user);
    EXPECT_EQ(user, -8.0);
    expectNoReport();
}

TEST_F(KitValueStoreTest, OldFlagLayoutAndShortStreams)
{
    // The old layout: every entry but 254 and 255 makes a slot; there is no user part.
    b.store.options |= VIS_VALUE_OLDBYTEFLAGS;
    // VIS_VALUE_OLDBYTEFLAGS together with oldlayout select the old reading of the flag part.
    b.store.oldlayout = 1;
    std::vector<int> entries(kTypes, 0);
    entries[3] = 254;
    entries[7] = 255;
    userB.values = {1.0};
    // Only kTypes entries are passed, with no user words after them.
    vis_ValueStoreStreamLoad(&b.store, "load", 0, kTypes, entries.data());
    for (int type = 0; type < kTypes; ++type)
        EXPECT_EQ(vis_ValueStoreFind(&b.store, type) != nullptr, type != 3 && type != 7) << type;
    // No user part is loaded, so userB keeps its single value.
    EXPECT_EQ(userB.values.size(), 1u);

    // Streams come from files: one shorter than its entries announce is refused.
    vis_ValueStoreSetValued(&a.store, "set", 1, 1.0);
    std::vector<unsigned char> doubles = stream(a, 2);
    TestProp c;
    FakeUser userC;
    vis_ValueStoreInit(&c.store, &c, kTable, kTypes, 0, "Improper type= %d", "vis_TProp");
    // Only type 1 gets a slot, so the double stream must hold its flag, id and four values, 6
    // doubles, but only 4 are passed.
    vis_ValueStoreSlot(&c.store, "slot", 1);
    vis_ValueStoreStreamLoad(&c.store, "vis_TPropStreamLoad", 2, 4, doubles.data());
    expectReport("vis_TPropStreamLoad", SYS_ERROR_VALUE, "Stream too short, type= 1");
    vis_ValueStoreStreamLoad(&c.store, "vis_TPropStreamLoad", 1, 1, doubles.data());
    expectNoReport(); // no int type has a slot: nothing to read
    // Stream kinds run from 0 to 3, so 4 is refused.
    vis_ValueStoreStreamLoad(&c.store, "vis_TPropStreamLoad", 4, 1, doubles.data());
    expectReport("vis_TPropStreamLoad", SYS_ERROR_ENUM, "kind= 4");
    // The short load left type 1 without values.
    EXPECT_EQ(flag(c, 1), 0);
    vis_ValueStoreClear(&c.store);
}

} // namespace

} // namespace value_store_test
