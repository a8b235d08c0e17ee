/*
 * Exercises a global property whose numbered slots are set and read per type, with each setter
 * checked against the type's range and data type. Some vector types are sized by the value held in
 * type 16, and user values sit beyond the fixed types. State and Int read one slot into a
 * sentinel, so an output the call never wrote still shows its sentinel. Save asks each of the four
 * streams for its size, sizes the buffers and then saves them; Load hands them back in the same
 * kind order, 0 to 3. MakeGProp builds the full property that the user-value, round-trip,
 * short-stream and allocation tests start from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestSupport.h"

namespace g_prop_test {

namespace {

class KitGPropTest : public KitTest
{
};

// Starts at -1 so a read that stores no flag stands out; the tests expect 0 for an unset slot, 1
// for a set one and 2 for type 13 holding an id.
int State(vis_GProp* g, int type)
{
    int state = -1;
    vis_GPropValueFlag(g, type, &state);
    return state;
}

// -99 marks an output the read left untouched, which the check on the never-set type 2 relies on.
int Int(vis_GProp* g, int type)
{
    int value = -99;
    vis_GPropValueInteger(g, type, &value);
    return value;
}

// The four streams of a global property, sized by its own size operation.
struct Streams
{
    std::vector<int> flags, ints;
    std::vector<double> reals;
    std::vector<std::int32_t> words; // kind 3, in 4-byte words
};

// All four sizes are taken before any save. The word buffer is prefilled with -1, so the zero
// padding checked in the stream test must come from the save itself.
Streams Save(vis_GProp* g)
{
    Streams s;
    std::int64_t n[4];
    for (int kind = 0; kind < 4; ++kind)
        vis_GPropStreamSize(g, kind, &n[kind]);
    s.flags.resize(n[0]);
    s.ints.resize(n[1]);
    s.reals.resize(n[2]);
    s.words.assign(n[3], -1);
    vis_GPropStreamSave(g, 0, s.flags.data());
    vis_GPropStreamSave(g, 1, s.ints.data());
    vis_GPropStreamSave(g, 2, s.reals.data());
    vis_GPropStreamSave(g, 3, s.words.data());
    return s;
}

// Kind 0 goes first, the same order the short-stream test follows when it loads the earlier kinds
// whole.
void Load(vis_GProp* g, const Streams& s)
{
    vis_GPropStreamLoad(g, 0, static_cast<std::int64_t>(s.flags.size()), s.flags.data());
    vis_GPropStreamLoad(g, 1, static_cast<std::int64_t>(s.ints.size()), s.ints.data());
    vis_GPropStreamLoad(g, 2, static_cast<std::int64_t>(s.reals.size()), s.reals.data());
    vis_GPropStreamLoad(g, 3, static_cast<std::int64_t>(s.words.size()), s.words.data());
}

// Every kind of slot and two user values.
vis_GProp* MakeGProp()
{
    // Returns null when Begin fails, so the allocation-failure run can skip the rest.
    vis_GProp* g = vis_GPropBegin();
    if (!g)
        return nullptr;
    vis_GPropSetValuei(g, 2, 26);
    vis_GPropSetValuec(g, 5, "Nastran");
    vis_GPropSetValuec(g, 3, "A title");
    const double v[3] = {1, 2, 3};
    vis_GPropSetValuedv(g, 11, v);
    vis_GPropSetValueId(g, 13, 7);
    vis_GPropSetValuei(g, 16, 2);
    const int pair[2] = {5, 6};
    vis_GPropSetValueiv(g, 18, pair);
    const double six[6] = {1, 2, 3, 4, 5, 6};
    vis_GPropSetValuedv(g, 21, six);
    const int dims[2] = {2, 2};
    const double m[4] = {1.5, 0, 0, 1.5};
    // The first user value has two dimensions, 2 by 2, and is given data type 4, which the
    // user-value test reads back as 2.
    vis_GPropAddUserValue(g, 2, "Matrix", dims, 4, m);
    const int one[1] = {6};
    // The second has one dimension of 6 with data type 3; its six characters come back unchanged
    // after a save and load.
    vis_GPropAddUserValue(g, 1, "Code", one, 3, "ABCDEF");
    return g;
}

// Out-of-range types such as 23 and -5000001 are enum errors, while a setter of the wrong kind for
// a valid type is an operation error.
TEST_F(KitGPropTest, TypesAreCheckedByRangeAndDataType)
{
    vis_GProp* g = vis_GPropBegin();
    vis_GPropSetValuei(g, 23, 1);
    expectReport("vis_GPropSetValuei", SYS_ERROR_ENUM, "type= 23");
    vis_GPropSetValuei(g, -5000001, 1);
    expectReport("vis_GPropSetValuei", SYS_ERROR_ENUM, "type= -5000001");
    vis_GPropSetValued(g, 2, 1.0);
    expectReport("vis_GPropSetValued", SYS_ERROR_OPERATION, "Improper data type, type= 2");
    vis_GPropSetValuec(g, 11, "x");
    expectReport("vis_GPropSetValuec", SYS_ERROR_OPERATION, "Improper data type, type= 11");
    vis_GPropSetValueId(g, 2, 4);
    expectReport("vis_GPropSetValueId", SYS_ERROR_OPERATION, "Improper data type, type= 2");
    vis_GPropSetValuei(g, -1000000, 1); // no user value 1 yet
    expectReport("vis_GPropSetValuei", SYS_ERROR_ENUM, "type= -1000000");
    // The object keeps the code of the latest failure: ENUM from the user-value call, not
    // OPERATION from the calls before it.
    EXPECT_EQ(vsy_ObjectError(g), SYS_ERROR_ENUM);
    // Type 22 is in range and reads as unset. None of the refused calls made a slot, so nused
    // stays 0.
    EXPECT_EQ(State(g, 22), 0);
    State(g, 23);
    expectReport("vis_GPropValueFlag", SYS_ERROR_ENUM, "type= 23");
    EXPECT_EQ(g->nused, 0);
    vis_GPropEnd(g);
}

// Type 17 takes as many integers as type 16 holds, so it is refused until type 16 is set.
TEST_F(KitGPropTest, DependentTypesFollowTheMultiplier)
{
    vis_GProp* g = vis_GPropBegin();
    const int v[4] = {1, 2, 3, 4};
    vis_GPropSetValueiv(g, 17, v);
    expectReport("vis_GPropSetValueiv", SYS_ERROR_OPERATION, "Undefined length, type= 17");
    EXPECT_EQ(State(g, 17), 0);
    vis_GPropSetValuei(g, 16, 4);
    vis_GPropSetValueiv(g, 17, v);
    int out[4] = {0, 0, 0, 0};
    vis_GPropValueInteger(g, 17, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
    // With the multiplier at 2, only 9 and 8 are taken from w.
    vis_GPropSetValuei(g, 16, 2);
    const int w[4] = {9, 8, 7, 6};
    vis_GPropSetValueiv(g, 17, w);
    int two[4] = {0, 0, 0, 0};
    vis_GPropValueInteger(g, 17, two);
    EXPECT_EQ(std::vector<int>(two, two + 4), (std::vector<int>{9, 8, 0, 0}));
    // A multiplier of 0 stores nothing, silently.
    vis_GPropSetValuei(g, 16, 0);
    vis_GPropSetValuei(g, 19, 5);
    EXPECT_EQ(State(g, 19), 0);
    // Type 19 also follows type 16: a negative multiplier is reported, unlike zero.
    vis_GPropSetValuei(g, 16, -3);
    vis_GPropSetValuei(g, 19, 5);
    expectReport("vis_GPropSetValuei", SYS_ERROR_OPERATION, "Undefined length, type= 19");
    vis_GPropEnd(g);
}

TEST_F(KitGPropTest, TextsStatesAndIds)
{
    vis_GProp* g = vis_GPropBegin();
    // A 100-character text comes back cut to 80 characters. An unset text type leaves the caller's
    // buffer as it was.
    std::string longText(100, 'x');
    vis_GPropSetValuec(g, 3, longText.c_str());
    char text[VIS_GPROP_TEXT];
    vis_GPropValueString(g, 3, text);
    EXPECT_EQ(std::string(text), std::string(80, 'x'));
    char untouched[4] = "abc";
    vis_GPropValueString(g, 4, untouched);
    EXPECT_STREQ(untouched, "abc");

    // Type 13 accepts an id or a real. Id 5 sets flag 2; an id of 0 neither sets an empty slot nor
    // clears a set one; a real switches the flag to 1.
    EXPECT_EQ(State(g, 13), 0);
    vis_GPropSetValueId(g, 13, 5);
    EXPECT_EQ(State(g, 13), 2);
    vis_GPropSetValueId(g, 14, 0);
    EXPECT_EQ(State(g, 14), 0);
    vis_GPropSetValueId(g, 13, 0);
    EXPECT_EQ(State(g, 13), 2);
    vis_GPropSetValued(g, 13, 0.25);
    EXPECT_EQ(State(g, 13), 1);
    EXPECT_EQ(Int(g, 2), -99); // never set: output unchanged
    expectNoReport();
    vis_GPropEnd(g);
}

TEST_F(KitGPropTest, UserValuesAndTheirCount)
{
    // Type 9 reads the number of user values, the same count the uprop part holds.
    vis_GProp* g = MakeGProp();
    EXPECT_EQ(Int(g, 9), 2);
    EXPECT_EQ(g->uprop->num, 2);
    char name[16];
    vis_GPropValueString(g, VIS_UPROP_NAME + 1, name);
    EXPECT_STREQ(name, "Code");
    EXPECT_EQ(Int(g, VIS_UPROP_DATATYPE), 2); // given as 4, stored as 2
    EXPECT_EQ(State(g, VIS_UPROP_DATA), 1);
    // Fewer user values than the property has are refused, more are made.
    vis_GPropSetValuei(g, 9, 1);
    expectReport("vis_GPropSetValuei", SYS_ERROR_VALUE, "Decreasing user number, num= 1");
    EXPECT_EQ(Int(g, 9), 2);
    // Raising the count to 3 grows the user part without a report.
    vis_GPropSetValuei(g, 9, 3);
    EXPECT_EQ(g->uprop->num, 3);
    expectNoReport();
    vis_GPropEnd(g);
}

TEST_F(KitGPropTest, StreamsAsTabled)
{
    vis_GProp* g = vis_GPropBegin();
    // A new property saves 23 zero flags, then -1 and 0, and no integers.
    Streams fresh = Save(g);
    std::vector<int> flags(23, 0);
    flags.push_back(-1);
    flags.push_back(0);
    EXPECT_EQ(fresh.flags, flags);
    EXPECT_TRUE(fresh.ints.empty());

    vis_GPropSetValuec(g, 5, "ANSYS");
    std::int64_t words = 0;
    vis_GPropStreamSize(g, 3, &words);
    EXPECT_EQ(words, 21); // 1 + 81 characters padded to 84
    Streams s = Save(g);
    const char* bytes = reinterpret_cast<const char*>(s.words.data());
    // The word stream starts with a byte of 1 before the text, and padding bytes 82 and 83 are
    // zero.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_STREQ(bytes + 1, "ANSYS");
    EXPECT_EQ(std::string(bytes + 82, 2), std::string("\0\0", 2));
    EXPECT_EQ(s.flags[5], 1);

    // Loading kind 0 stops at -1: only the types before it get slots.
    vis_GProp* h = vis_GPropBegin();
    // Entries after the -1 are still 1 but get no slot; ten slots are made, map[9] is 10 and
    // map[10] stays 0.
    std::vector<int> partial(25, 1);
    partial[10] = -1;
    partial[11] = 0;
    vis_GPropStreamLoad(h, 0, 25, partial.data());
    EXPECT_EQ(h->nused, 10);
    EXPECT_EQ(h->map[9], 10);
    EXPECT_EQ(h->map[10], 0);
    vis_GPropEnd(h);
    vis_GPropEnd(g);
}

// A load into a fresh property followed by a save must give the same integer, real and word
// streams; flags are compared by count only.
TEST_F(KitGPropTest, SaveAndLoadReproduceEverything)
{
    vis_GProp* g = MakeGProp();
    Streams s = Save(g);
    vis_GProp* h = vis_GPropBegin();
    Load(h, s);
    expectNoReport();
    Streams again = Save(h);
    EXPECT_EQ(again.flags.size(), s.flags.size());
    EXPECT_EQ(again.ints, s.ints);
    EXPECT_EQ(again.reals, s.reals);
    EXPECT_EQ(again.words, s.words);
    EXPECT_EQ(Int(h, 2), 26);
    EXPECT_EQ(State(h, 13), 2);
    char text[VIS_GPROP_TEXT];
    vis_GPropValueString(h, 5, text);
    EXPECT_STREQ(text, "Nastran");
    int pair[2];
    vis_GPropValueInteger(h, 18, pair);
    EXPECT_EQ(pair[1], 6);
    char code[6];
    vis_GPropValueString(h, VIS_UPROP_DATA + 1, code);
    EXPECT_EQ(std::string(code, 6), "ABCDEF");
    vis_GPropEnd(h);
    vis_GPropEnd(g);
}

TEST_F(KitGPropTest, ShortStreamsEndTheLoad)
{
    vis_GProp* g = MakeGProp();
    Streams s = Save(g);
    // kind 1 holds types 2 (3 ints), 9 (3), 16 (3), 18 (2 + 2) and the user part.
    struct Case
    {
        int kind;
        std::int64_t keep;
        const char* detail;
    };
    // Each case loads the earlier kinds whole, then only keep entries of one kind, and the report
    // names the first type the cut reaches. In kind 1 the fixed types take 3+3+3+4 = 13 ints, so
    // 10 cuts into type 18 and 13 leaves only the user part short. In kind 3 each text takes 21
    // words, so 20 cuts type 3 and 43 reaches past both texts.
    const Case cases[] = {
        {1, 1, "Stream too short, type= 2"},
        {1, 10, "Stream too short, type= 18"},
        {1, 13, "Stream too short, type= -1000000"},
        {2, 3, "Stream too short, type= 11"},
        {3, 20, "Stream too short, type= 3"},
        {3, 43, "Stream too short, type= -2999999"},
    };
    for (const Case& c : cases) {
        vis_GProp* h = vis_GPropBegin();
        vis_GPropStreamLoad(h, 0, static_cast<std::int64_t>(s.flags.size()), s.flags.data());
        if (c.kind > 1)
            vis_GPropStreamLoad(h, 1, static_cast<std::int64_t>(s.ints.size()), s.ints.data());
        if (c.kind > 2)
            vis_GPropStreamLoad(h, 2, static_cast<std::int64_t>(s.reals.size()), s.reals.data());
        const void* data = c.kind == 1 ? static_cast<const void*>(s.ints.data())
                           : c.kind == 2 ? static_cast<const void*>(s.reals.data())
                                         : static_cast<const void*>(s.words.data());
        vis_GPropStreamLoad(h, c.kind, c.keep, data);
        expectReport("vis_GPropStreamLoad", SYS_ERROR_VALUE, c.detail);
        vis_GPropEnd(h);
    }
    // A multiplier from a file cannot make a dependent type read past its stream.
    vis_GProp* h = vis_GPropBegin();
    // The flags mark only types 16 and 20. Type 20's length comes from the multiplier, and the
    // load refuses it with Undefined length.
    std::vector<int> f(25, 0);
    f[16] = 1;
    f[20] = 2;
    f[23] = -1;
    vis_GPropStreamLoad(h, 0, 25, f.data());
    const int ints[3] = {1, 0, 2000000000};
    vis_GPropStreamLoad(h, 1, 3, ints);
    const double reals[4] = {1, 0, 1, 2};
    vis_GPropStreamLoad(h, 2, 4, reals);
    expectReport("vis_GPropStreamLoad", SYS_ERROR_OPERATION, "Undefined length, type= 20");
    vis_GPropEnd(h);
    vis_GPropEnd(g);
}

TEST_F(KitGPropTest, AllocationFailuresLeaveNoLeak)
{
    // The build, save and load run once for each allocation in turn being made to fail; handles
    // that came back null are passed to End as well.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_GProp* g = MakeGProp();
        vis_GProp* h = vis_GPropBegin();
        if (g && h)
            Load(h, Save(g));
        vis_GPropEnd(h);
        vis_GPropEnd(g);
    }));
    // Reports from the failing runs are cleared, so the next check sees only Begin's.
    clearReports();
    // Failing the second allocation makes Begin return null, with the report coming from UProp.
    failAllocation(2);
    EXPECT_EQ(vis_GPropBegin(), nullptr);
    expectReport("UProp", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace g_prop_test
