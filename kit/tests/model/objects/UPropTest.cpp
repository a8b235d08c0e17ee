/*
 * Tests the user property store vis_UProp. In it, each numbered value has a number of dimensions,
 * dimensions, a name, a data type and data, and each part is addressed by its own type code.
 * Helpers turn a value number into those codes, read a flag, and save or load the four stream
 * kinds (flags, ints, reals, characters). MakeStore builds a four-value store that the flag,
 * stream and allocation tests share. The tests cover defining and filling values, refusals and
 * their reports, release of data when a size or type changes, stream round trips and cut streams,
 * copying, allocation failure and attachment to an id set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestSupport.h"

namespace u_prop_test {

namespace {

class KitUPropTest : public KitTest
{
};

// Each part of value k has the code of value 1's part plus k - 1, so Data(3) is VIS_UPROP_DATA +
// 2. The reports below print such codes, e.g. NDim(3) as type= -999998 and Data(3) as -4999998.
int Data(int k) { return VIS_UPROP_DATA + k - 1; }
int Dims(int k) { return VIS_UPROP_DIMS + k - 1; }
int NDim(int k) { return VIS_UPROP_NDIM + k - 1; }
int Name(int k) { return VIS_UPROP_NAME + k - 1; }
int DataType(int k) { return VIS_UPROP_DATATYPE + k - 1; }

// Starts at -1 so that a call which writes nothing shows up. The refusal test shows that a refused
// type still yields 0.
int Flag(vis_UProp* u, int t)
{
    int flag = -1;
    vis_UPropValueFlag(u, t, &flag);
    return flag;
}

// The four stream parts of a store.
struct Streams
{
    std::vector<int> flags, ints;
    std::vector<double> reals;
    std::vector<char> chars;
};

// Asks each kind for its element count, sizes the vector to it, then saves each kind from position
// 0. The save must advance the position by exactly the announced count, which checks that size and
// save agree.
Streams Save(vis_UProp* u)
{
    Streams s;
    std::int64_t n[4] = {0, 0, 0, 0};
    for (int kind = 0; kind < 4; ++kind)
        vis_UPropStreamSize(u, kind, &n[kind]);
    s.flags.resize(n[0]);
    s.ints.resize(n[1]);
    s.reals.resize(n[2]);
    s.chars.resize(n[3]);
    void* buffers[4] = {s.flags.data(), s.ints.data(), s.reals.data(), s.chars.data()};
    for (int kind = 0; kind < 4; ++kind) {
        std::int64_t position = 0;
        vis_UPropStreamSave(u, kind, &position, buffers[kind]);
        EXPECT_EQ(position, n[kind]) << "kind " << kind;
    }
    return s;
}

// Loads each kind from position 0 with the whole vector as its limit. expectWhole is false under
// allocation failure, where a load may stop before the end of its part.
void Load(vis_UProp* u, const Streams& s, bool expectWhole = true)
{
    const void* buffers[4] = {s.flags.data(), s.ints.data(), s.reals.data(), s.chars.data()};
    const std::int64_t sizes[4] = {static_cast<std::int64_t>(s.flags.size()), static_cast<std::int64_t>(s.ints.size()),
                                   static_cast<std::int64_t>(s.reals.size()),
                                   static_cast<std::int64_t>(s.chars.size())};
    for (int kind = 0; kind < 4; ++kind) {
        std::int64_t position = 0;
        vis_UPropStreamLoad(u, kind, sizes[kind], &position, buffers[kind], "load");
        if (expectWhole) {
            EXPECT_EQ(position, sizes[kind]) << "kind " << kind;
        }
    }
}

// A store of four values: reals, ints with two dimensions, characters with a zero inside,
// and an unnamed value without data.
vis_UProp* MakeStore()
{
    // Returns null when creation fails; the allocation-failure test relies on this.
    vis_UProp* u = vis_UPropBegin();
    if (!u)
        return nullptr;
    // Value 1 has 3 elements of data type 2 and is filled with doubles.
    vis_UPropSetType(u, 1, "Weights", 3, 2);
    const double w[3] = {1.5, -2.25, 1e300};
    vis_UPropSetValuedv(u, 1, w);
    // Value 2 holds 6 ints shaped 2 x 3. The number of dimensions must be set before the
    // dimensions, as the refusal test shows.
    vis_UPropSetType(u, 2, "Grid", 6, 1);
    int two = 2, dims[2] = {2, 3};
    vis_UPropSet(u, NDim(2), VIS_UPROP_INT, &two, "test");
    vis_UPropSet(u, Dims(2), VIS_UPROP_INT, dims, "test");
    const int g[6] = {1, 2, 3, 4, 5, 6};
    vis_UPropSetValueiv(u, 2, g);
    // Value 3 has 5 characters. The refused int set below leaves the report that
    // FlagsParamsAndList expects.
    vis_UPropSetType(u, 3, "Tag", 5, 3);
    const char tag[5] = {'a', 'b', '\0', 'c', 'd'};
    vis_UPropSet(u, Data(3), VIS_UPROP_INT, tag, "test"); // refused: character data want text
    vis_UPropSetValuec(u, 3, "abc");
    // Raising the number to 4 makes value 4 exist with no name, dimensions or data.
    vis_UPropSetNumber(u, 4, "test");
    return u;
}

TEST_F(KitUPropTest, SetTypeAndScalarValueFillEveryElement)
{
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetType(u, 1, "Mass", 3, 2);
    // Defining value 1 raises the number of values from 0 to 1.
    EXPECT_EQ(u->num, 1);
    char name[16];
    int dims[1] = {0}, datatype = 0;
    vis_UPropGetType(u, 1, name, dims, &datatype);
    EXPECT_STREQ(name, "Mass");
    EXPECT_EQ(dims[0], 3);
    EXPECT_EQ(datatype, 2);
    // A defined type has no data until a value is set.
    EXPECT_EQ(Flag(u, Data(1)), 0);

    // A scalar setter writes its value into all three elements, and both the double and the float
    // getters convert it.
    vis_UPropSetValued(u, 1, 2.5);
    double d[3] = {0, 0, 0};
    vis_UPropValueDouble(u, 1, d);
    EXPECT_EQ(d[0], 2.5);
    EXPECT_EQ(d[2], 2.5);
    float f[3] = {0, 0, 0};
    vis_UPropValueFloat(u, 1, f);
    EXPECT_EQ(f[1], 2.5f);
    vis_UPropSetValuef(u, 1, 0.5f);
    vis_UPropValueDouble(u, 1, d);
    EXPECT_EQ(d[2], 0.5);

    // An int user value read as floats gives the stored 4-byte values unchanged.
    vis_UPropSetType(u, 2, "Ids", 2, 1);
    const int ids[2] = {7, -1};
    vis_UPropSetValueiv(u, 2, ids);
    float raw[2];
    vis_UPropValueFloat(u, 2, raw);
    int back[2];
    // Compared as ints after memcpy, because the bits of -1 read as a float form a NaN, which
    // never compares equal.
    std::memcpy(back, raw, sizeof back);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[1], -1);
    expectNoReport();
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, TextIsCopiedUpToItsTerminatorAndZeroFilled)
{
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetType(u, 1, "Title", 8, 3);
    vis_UPropSetValuec(u, 1, "ab");
    char text[8];
    // Prefilled with 'x' so that the zero fill past the two characters is visible.
    std::memset(text, 'x', sizeof text);
    vis_UPropValueString(u, 1, text);
    EXPECT_EQ(std::string(text, 8), std::string("ab\0\0\0\0\0\0", 8));
    // Ten characters go into eight positions. The first eight are kept and no terminator fits, so
    // exactly 8 bytes are compared.
    vis_UPropSetValuec(u, 1, "0123456789");
    vis_UPropValueString(u, 1, text);
    EXPECT_EQ(std::string(text, 8), "01234567");
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, RefusalsReportAndChangeNothing)
{
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetValuei(u, 1, 3);
    // No value is defined yet, so the id itself is reported.
    expectReport("vis_UPropSetValuei", SYS_ERROR_VALUE, "id= 1");
    // vsy_ObjectError hands back the last error once and reads 0 after that.
    EXPECT_EQ(vsy_ObjectError(u), SYS_ERROR_VALUE);
    EXPECT_EQ(vsy_ObjectError(u), 0);

    vis_UPropSetNumber(u, 2, "vis_EPropSetValuei");
    // With two values, NDim(3) lies past the last value. The report carries the name passed to the
    // check.
    EXPECT_EQ(vis_UPropCheck(u, NDim(3), "vis_EPropSetValuei"), 1);
    expectReport("vis_EPropSetValuei", SYS_ERROR_ENUM, "type= -999998");
    // -5000001 lies one below Data(1)'s code, -5000000, and 0 is no user code; both are refused.
    EXPECT_EQ(vis_UPropCheck(u, -5000001, "op"), 1);
    expectReport("op", SYS_ERROR_ENUM, "type= -5000001");
    EXPECT_EQ(vis_UPropCheck(u, 0, "op"), 1);
    expectReport("op", SYS_ERROR_ENUM, "type= 0");
    // Reading a flag of a value past the number also reports, yet yields 0.
    EXPECT_EQ(Flag(u, Data(3)), 0);
    expectReport("vis_UPropValueFlag", SYS_ERROR_ENUM, "type= -4999998");
    // Data(2) is in range, so the check passes without a report.
    EXPECT_EQ(vis_UPropCheck(u, Data(2), "op"), 0);

    // Dimensions before their number, a negative number of dimensions.
    const int dims[1] = {4};
    vis_UPropSet(u, Dims(1), VIS_UPROP_INT, dims, "op");
    expectReport("op", SYS_ERROR_OPERATION, "Number user dimensions is zero");
    int minus = -2;
    vis_UPropSet(u, NDim(1), VIS_UPROP_INT, &minus, "op");
    expectReport("op", SYS_ERROR_OPERATION, "Improper number user dimensions= -2");
    // The refused count leaves the number of dimensions unset.
    EXPECT_EQ(Flag(u, NDim(1)), 0);

    // Data without a data type, then with a data type, the wrong kind.
    vis_UPropSetValuei(u, 1, 5);
    expectReport("vis_UPropSetValuei", SYS_ERROR_OPERATION, "Improper user data type= 0");
    int type = 2;
    // Data type 2 holds doubles, so the int and text setters below are refused, reported at
    // Data(1)'s code.
    vis_UPropSet(u, DataType(1), VIS_UPROP_INT, &type, "op");
    vis_UPropSetValuei(u, 1, 5);
    expectReport("vis_UPropSetValuei", SYS_ERROR_OPERATION, "Improper data type, type= -5000000");
    vis_UPropSetValuec(u, 1, "x");
    expectReport("vis_UPropSetValuec", SYS_ERROR_OPERATION, "Improper data type, type= -5000000");
    EXPECT_EQ(Flag(u, Data(1)), 0);
    // Negative dimensions give no size.
    int one = 1, negative = -3;
    // A single dimension of -3 gives no element count, so even a matching double setter is
    // refused.
    vis_UPropSet(u, NDim(1), VIS_UPROP_INT, &one, "op");
    vis_UPropSet(u, Dims(1), VIS_UPROP_INT, &negative, "op");
    vis_UPropSetValued(u, 1, 1.0);
    expectReport("vis_UPropSetValued", SYS_ERROR_OPERATION, "Improper user dimensions, type= -5000000");

    // Doubles read as ints or text would overrun the caller's buffer: refused.
    vis_UPropSetType(u, 2, "R", 2, 2);
    vis_UPropSetValued(u, 2, 1.0);
    int ints[2] = {9, 9};
    // Double data are refused for an int read, and the caller's buffer keeps its 9s.
    vis_UPropValueInteger(u, 2, ints);
    expectReport("vis_UPropValueInteger", SYS_ERROR_OPERATION, "Improper data type, type= -4999999");
    EXPECT_EQ(ints[0], 9);

    // Lowering the number below the current 2, or raising it to 1000001, is reported and leaves
    // num at 2.
    vis_UPropSetNumber(u, 1, "op");
    expectReport("op", SYS_ERROR_VALUE, "Decreasing user number, num= 1");
    vis_UPropSetNumber(u, 1000001, "op");
    expectReport("op", SYS_ERROR_VALUE, "num= 1000001");
    EXPECT_EQ(u->num, 2);

    // Redefining an earlier value reports the decrease and still redefines it.
    vis_UPropSetType(u, 1, "Again", 2, 1);
    expectReport("vis_UPropSetType", SYS_ERROR_VALUE, "Decreasing user number, num= 1");
    char name[8];
    int d[1], dt = 0;
    vis_UPropGetType(u, 1, name, d, &dt);
    EXPECT_STREQ(name, "Again");
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(dt, 1);
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, ChangingTheSizeOrTypeReleasesTheData)
{
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetType(u, 1, "A", 2, 1);
    vis_UPropSetValuei(u, 1, 4);
    int same = 2;
    // Rewriting the dimension with the same size keeps the data.
    vis_UPropSet(u, Dims(1), VIS_UPROP_INT, &same, "op");
    EXPECT_EQ(Flag(u, Data(1)), 1);
    int larger = 1000;
    // Changing the element count from 2 to 1000 releases the data.
    vis_UPropSet(u, Dims(1), VIS_UPROP_INT, &larger, "op");
    EXPECT_EQ(Flag(u, Data(1)), 0);
    int values[1000];
    values[0] = -7;
    vis_UPropValueInteger(u, 1, values); // no data: nothing written
    EXPECT_EQ(values[0], -7);
    vis_UPropSetValuei(u, 1, 1);
    int real = 2;
    // Changing the data type from 1 to 2 also releases the data, even though the size stays the
    // same.
    vis_UPropSet(u, DataType(1), VIS_UPROP_INT, &real, "op");
    EXPECT_EQ(Flag(u, Data(1)), 0);
    // None of these releases is reported.
    expectNoReport();
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, FlagsParamsAndList)
{
    vis_UProp* u = MakeStore();
    // MakeStore's int set on character value 3 gives the only report, at Data(3)'s code.
    expectReport("test", SYS_ERROR_OPERATION, "Improper data type, type= -4999998");
    int count = 0, type = 0;
    // A name counts its terminator: "Weights" has 7 characters plus 1, so 8, of data type 3.
    vis_UPropValueParams(u, Name(1), &count, &type);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(type, 3);
    // Value 2's data count is the product of its dimensions: 2 x 3 = 6 ints of data type 1.
    vis_UPropValueParams(u, Data(2), &count, &type);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(type, 1);
    vis_UPropValueParams(u, Dims(2), &count, &type);
    EXPECT_EQ(count, 2);
    vis_UPropValueParams(u, Name(4), &count, &type); // no name: the empty text
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Flag(u, Dims(4)), 0);
    EXPECT_EQ(Flag(u, Name(4)), 0);

    int types[32];
    // n enters as the number of entries already in types. The list is appended after them and n
    // returns the new total, so the preset 99 must survive.
    int n = 1;
    types[0] = 99;
    vis_UPropValueList(u, &n, types);
    std::vector<int> expected = {99};
    // For each value the order is NDim, Dims, Name, DataType, Data. Value 4 has no part set and
    // adds no codes.
    for (int k = 1; k <= 3; ++k)
        for (int t : {NDim(k), Dims(k), Name(k), DataType(k), Data(k)})
            expected.push_back(t);
    EXPECT_EQ(std::vector<int>(types, types + n), expected);
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, StreamsReproduceEveryValue)
{
    vis_UProp* u = MakeStore();
    clearReports();
    Streams s = Save(u);
    // The flag part is the marker -1 followed by the number of values.
    EXPECT_EQ(s.flags, (std::vector<int>{-1, 4}));
    // kind 1: (1, 3, 2), (2, 2, 3, 1, six ints), (1, 5, 3), (0, 0)
    EXPECT_EQ(s.ints, (std::vector<int>{1, 3, 2, 2, 2, 3, 1, 1, 2, 3, 4, 5, 6, 1, 5, 3, 0, 0}));
    // Only value 1 has real data.
    EXPECT_EQ(s.reals, (std::vector<double>{1.5, -2.25, 1e300}));
    // Characters go value by value: "Weights\0" (8), "Grid\0" (5), "Tag\0" (4) with the data
    // "abc\0\0" (5), then value 4's empty name (1), 23 bytes in all.
    EXPECT_EQ(std::string(s.chars.begin(), s.chars.end()),
              std::string("Weights\0Grid\0Tag\0abc\0\0\0", 23));

    vis_UProp* v = vis_UPropBegin();
    Load(v, s);
    expectNoReport();
    EXPECT_EQ(v->num, 4);
    // Saving the loaded store must give the same four parts again.
    Streams again = Save(v);
    EXPECT_EQ(again.flags, s.flags);
    EXPECT_EQ(again.ints, s.ints);
    EXPECT_EQ(again.reals, s.reals);
    EXPECT_EQ(again.chars, s.chars);
    char text[5];
    vis_UPropValueString(v, 3, text);
    EXPECT_EQ(std::string(text, 5), std::string("abc\0\0", 5));

    // Character data with a zero inside survive the byte stream.
    s.chars[21] = 'z';
    vis_UProp* w = vis_UPropBegin();
    Load(w, s);
    vis_UPropValueString(w, 3, text);
    EXPECT_EQ(std::string(text, 5), std::string("abc\0z", 5));

    // Copy, also into a store that had more values.
    vis_UProp* c = vis_UPropBegin();
    // c starts with nine values. The copy replaces them, leaving num at 4.
    vis_UPropSetNumber(c, 9, "test");
    vis_UPropCopy(c, u);
    expectNoReport();
    EXPECT_EQ(c->num, 4);
    Streams copied = Save(c);
    EXPECT_EQ(copied.ints, s.ints);
    EXPECT_EQ(copied.reals, s.reals);
    // Copying a store onto itself is exercised before c is ended.
    vis_UPropCopy(c, c);
    vis_UPropEnd(c);
    vis_UPropEnd(w);
    vis_UPropEnd(v);
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, FlagStreamPartSetsTheNumber)
{
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetNumber(u, 2, "test");
    // The flag part is searched for the marker -1, and the entry after it becomes the number. The
    // leading 3 and 0 do not set it, and all 4 entries are consumed.
    const int raise[4] = {3, 0, -1, 4};
    std::int64_t position = 0;
    vis_UPropStreamLoad(u, 0, 4, &position, raise, "vis_EPropStreamLoad");
    EXPECT_EQ(u->num, 4);
    EXPECT_EQ(position, 4);
    // A lower number is reported as a decrease and ignored.
    const int lower[2] = {-1, 1};
    position = 0;
    vis_UPropStreamLoad(u, 0, 2, &position, lower, "vis_EPropStreamLoad");
    expectReport("vis_EPropStreamLoad", SYS_ERROR_VALUE, "Decreasing user number, num= 1");
    EXPECT_EQ(u->num, 4);
    // Without a -1 marker the number stays as it is.
    const int none[2] = {5, 6};
    position = 0;
    vis_UPropStreamLoad(u, 0, 2, &position, none, "op");
    EXPECT_EQ(u->num, 4);
    // 2000000000 is refused as too large, and its report names the number.
    const int huge[2] = {-1, 2000000000};
    position = 0;
    vis_UPropStreamLoad(u, 0, 2, &position, huge, "op");
    expectReport("op", SYS_ERROR_VALUE, "num= 2000000000");
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, ShortOrLyingStreamsEndTheLoad)
{
    vis_UProp* u = MakeStore();
    clearReports();
    Streams s = Save(u);
    // Each case loads the flags, then loads every kind before c.kind in full, then only keep
    // entries of c.kind. The detail names the code of the part that ran out, traced in the
    // comments beside each case.
    struct Case
    {
        int kind;
        std::size_t keep;
        const char* detail;
    };
    const Case cases[] = {
        {1, 2, "Stream too short, type= -4000000"},  // value 1's data type missing
        {1, 5, "Stream too short, type= -1999999"},  // value 2's dimensions cut
        {1, 10, "Stream too short, type= -4999999"}, // value 2's ints cut
        {2, 2, "Stream too short, type= -5000000"},
        {3, 10, "Stream too short, type= -2999999"}, // "Grid" without its terminator
        {3, 18, "Stream too short, type= -4999998"},
    };
    for (const Case& c : cases) {
        vis_UProp* v = vis_UPropBegin();
        std::int64_t position = 0;
        // The two flag entries set num to 4, so the later parts are read for all four values.
        vis_UPropStreamLoad(v, 0, 2, &position, s.flags.data(), "load");
        std::vector<int> ints = s.ints;
        std::vector<double> reals = s.reals;
        std::vector<char> chars = s.chars;
        if (c.kind != 1) {
            position = 0;
            vis_UPropStreamLoad(v, 1, static_cast<std::int64_t>(ints.size()), &position, ints.data(), "load");
        }
        if (c.kind == 3) {
            position = 0;
            vis_UPropStreamLoad(v, 2, static_cast<std::int64_t>(reals.size()), &position, reals.data(), "load");
        }
        const void* data = c.kind == 1 ? static_cast<const void*>(ints.data())
                           : c.kind == 2 ? static_cast<const void*>(reals.data())
                                         : static_cast<const void*>(chars.data());
        position = 0;
        vis_UPropStreamLoad(v, c.kind, static_cast<std::int64_t>(c.keep), &position, data, "load");
        expectReport("load", SYS_ERROR_VALUE, c.detail);
        vis_UPropEnd(v);
    }

    // A number of dimensions that the stream cannot hold is refused before anything is
    // allocated; so is a negative one.
    vis_UProp* v = vis_UPropBegin();
    vis_UPropSetNumber(v, 1, "load");
    // A count of 2000000000 dimensions cannot be followed by that many dimensions in 3 ints, so
    // Dims(1) is reported.
    const int lies[3] = {2000000000, 1, 1};
    std::int64_t position = 0;
    vis_UPropStreamLoad(v, 1, 3, &position, lies, "load");
    expectReport("load", SYS_ERROR_VALUE, "Stream too short, type= -2000000");
    // Two dimensions of 70000 give 4900000000 elements, beyond a 32-bit int. This is reported at
    // Data(1)'s code.
    const int dims[6] = {2, 70000, 70000, 1, 0, 0};
    position = 0;
    vis_UPropStreamLoad(v, 1, 6, &position, dims, "load");
    expectReport("load", SYS_ERROR_OPERATION, "Improper user dimensions, type= -5000000");
    vis_UPropEnd(v);
    vis_UPropEnd(u);
}

TEST_F(KitUPropTest, AllocationFailuresLeaveNoLeak)
{
    // Runs the body once for each allocation it makes, failing that allocation each time, and must
    // end without leaks. Each step tolerates failure: MakeStore may return null, loads may stop
    // early, and End is also called on null pointers.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_UProp* u = MakeStore();
        vis_UProp* c = vis_UPropBegin();
        if (u && c) {
            Streams s = Save(u);
            Load(c, s, false);
            vis_UPropCopy(c, u);
        }
        vis_UPropEnd(c);
        vis_UPropEnd(u);
    }));
    clearReports();
    // Failing the first allocation makes Begin return null and report a creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_UPropBegin(), nullptr);
    expectReport("UProp", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitUPropTest, SetsEndTheirUserPropertyOnlyWhenAsked)
{
    vis_IdTran* set = vis_IdTranBegin();
    vis_UProp* u = vis_UPropBegin();
    vis_UPropSetType(u, 1, "Color", 1, 1);
    vis_IdTranSetUProp(set, u);
    vis_IdTran* copy = vis_IdTranBegin();
    // Ending a copy of the set must leave u alive, since set still holds it.
    vis_IdTranCopy(copy, set);
    vis_IdTranEnd(copy);
    // EndUProp ends u and detaches it, so u is not ended again below.
    vis_IdTranEndUProp(set);
    // attached starts non-null, so the getter's write of null is seen.
    vis_UProp* attached = u;
    vis_IdTranGetUProp(set, &attached);
    EXPECT_EQ(attached, nullptr);
    vis_IdTranEndUProp(set); // nothing attached: nothing to do
    vis_IdTranEnd(set);
}

} // namespace

} // namespace u_prop_test
