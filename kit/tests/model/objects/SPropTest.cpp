/*
 * Exercises the vis_SProp property object through its C functions: the per-type value and control
 * tables, how a dependent vector takes its length from its count type when it is stored, text
 * truncation, float access, class definition, the reports for bad input, stream save and load
 * including an older layout, and allocation failures. Helpers prefill their outputs with sentinels
 * so any slot a call leaves unwritten shows in the checks. Each expectReport names the function,
 * code and text the preceding call must have reported.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/model/objects/PropStreams.h"

namespace s_prop_test {

namespace {

class KitSPropTest : public KitTest
{
};

// Starts at -1 so a call that writes nothing differs from a flag of 0 or 1.
int Flag(vis_SProp* s, int type)
{
    int flag = -1;
    vis_SPropValueFlag(s, type, &flag);
    return flag;
}

// Prefilled with -99 so entries past the stored length stay visible; the getter is given no size,
// so n must cover the stored length.
std::vector<int> Ints(vis_SProp* s, int type, std::size_t n)
{
    std::vector<int> v(n, -99);
    vis_SPropValueInteger(s, type, v.data());
    return v;
}

PropStreams Save(vis_SProp* s)
{
    return SaveStreams(s, vis_SPropStreamSize, vis_SPropStreamSave);
}

void Load(vis_SProp* s, const PropStreams& in)
{
    LoadStreams(s, in, vis_SPropStreamLoad);
}

// A static step with two load cases, a time frame, a name, output codes given before their
// count's slot, a factor by id and two user values.
vis_SProp* MakeStep()
{
    vis_SProp* s = vis_SPropBegin();
    if (!s)
        return nullptr;
    vis_SPropDef(s, 1);
    vis_SPropSetValuei(s, 0, 1);
    // Type 2 is set before types 3 and 4, whose lengths it controls, so each of them takes two
    // entries.
    vis_SPropSetValuei(s, 2, 2);
    const int cases[2] = {10, 20};
    vis_SPropSetValueiv(s, 3, cases);
    const double factors[2] = {1.0, -0.5};
    vis_SPropSetValuedv(s, 4, factors);
    vis_SPropSetValued(s, 7, 1.5);
    vis_SPropSetValuec(s, 21, "Step-1");
    // Setting type 30 to 3 first makes the scalar 8 fill all three entries of type 31.
    vis_SPropSetValuei(s, 30, 3);
    vis_SPropSetValuei(s, 31, 8);
    vis_SPropSetValueId(s, 9, 4);
    const int iterations = 25;
    // The fourth argument differs with the data passed: 1 with an int here, 3 with a text below,
    // whose one byte counts in the saved words.
    vis_SPropAddUserValue(s, 0, "Iterations", nullptr, 1, &iterations);
    vis_SPropAddUserValue(s, 0, "Solver", nullptr, 3, "X");
    return s;
}

TEST_F(KitSPropTest, ValueTypeTable)
{
    // Both tables cover types 0 to 78, so type 79 is refused further down.
    EXPECT_EQ(sizeof(vis_SPropTypes) / sizeof(vis_SPropTypes[0]), 79u);
    EXPECT_EQ(sizeof(vis_SPropControl) / sizeof(vis_SPropControl[0]), 79u);
    struct Row
    {
        int type, datatype, count, control;
    };
    // A count of 0 takes the length from the control type; a control of -1 means a fixed count,
    // e.g. type 19 always holds 81 chars.
    const Row rows[] = {
        {0, VIS_VALUE_INT, 1, -1},     {3, VIS_VALUE_INT, 0, 2},     {4, VIS_VALUE_DOUBLE, 0, 2},
        {7, VIS_VALUE_DOUBLE, 1, -1},  {19, VIS_VALUE_CHAR, 81, -1}, {29, VIS_VALUE_INT, 0, 28},
        {49, VIS_VALUE_CHAR, 81, -1},  {51, VIS_VALUE_INT, 0, 30},   {52, VIS_VALUE_CHAR, 81, 30},
        {55, VIS_VALUE_CHAR, 81, 32},  {58, VIS_VALUE_DOUBLE, 1, -1}, {63, VIS_VALUE_INT, 0, 2},
        {66, VIS_VALUE_INT, 0, 64},    {73, VIS_VALUE_INT, 0, 70},   {74, VIS_VALUE_DOUBLE, 0, 70},
        {78, VIS_VALUE_INT, 1, -1},
    };
    for (const Row& r : rows) {
        const vis_ValueType& t = vis_SPropTypes[r.type];
        EXPECT_EQ(std::vector<int>({t.datatype, t.nval, t.rows, vis_SPropControl[r.type]}),
                  std::vector<int>({r.datatype, r.count, 1, r.control}))
            << "type " << r.type;
    }
}

TEST_F(KitSPropTest, LengthsFollowTheControllingValueAtEveryStore)
{
    vis_SProp* s = vis_SPropBegin();
    vis_SPropDef(s, 1);
    // Type 3's count, type 2, is not set yet, so the store has no length and is reported.
    vis_SPropSetValuei(s, 3, 1);
    expectReport("vis_SPropSetValuei", SYS_ERROR_OPERATION, "Undefined length, type= 3");
    vis_SPropSetValuei(s, 2, 0);
    vis_SPropSetValuei(s, 3, 1); // a count of 0: nothing, silently
    EXPECT_EQ(Flag(s, 3), 0);
    expectNoReport();

    vis_SPropSetValuei(s, 2, 3);
    const int five[5] = {1, 2, 3, 4, 5};
    // With a count of 3, only the first three of the five ints are stored.
    vis_SPropSetValueiv(s, 3, five);
    EXPECT_EQ(Ints(s, 3, 4), (std::vector<int>{1, 2, 3, -99}));
    // A new count changes nothing until the next store, which takes the new length.
    vis_SPropSetValuei(s, 2, 5);
    EXPECT_EQ(Flag(s, 3), 1);
    vis_SPropSetValuei(s, 3, 7);
    EXPECT_EQ(Ints(s, 3, 6), (std::vector<int>{7, 7, 7, 7, 7, -99}));

    // Each family, as a table: count type, count, dependent.
    struct Case
    {
        int control, count, type;
    };
    // A scalar store fills count entries, so entry count - 1 holds it and entry count keeps the
    // sentinel; e.g. {70, 3, 74} puts 0.5 in d[0] to d[2] and leaves d[3] at -99.0.
    const Case cases[] = {{2, 2, 4},   {2, 2, 23},  {2, 2, 62},  {28, 3, 29}, {30, 2, 50}, {32, 4, 54},
                          {64, 2, 66}, {70, 3, 71}, {70, 3, 73}, {70, 3, 74}};
    for (const Case& c : cases) {
        vis_SPropSetValuei(s, c.control, c.count);
        std::vector<double> d(8, -99.0);
        std::vector<int> i(8, -99);
        if (vis_SPropTypes[c.type].datatype == VIS_VALUE_DOUBLE) {
            vis_SPropSetValued(s, c.type, 0.5);
            vis_SPropValueDouble(s, c.type, d.data());
            EXPECT_EQ(d[c.count - 1], 0.5) << c.type;
            EXPECT_EQ(d[c.count], -99.0) << c.type;
        } else {
            vis_SPropSetValuei(s, c.type, 6);
            vis_SPropValueInteger(s, c.type, i.data());
            EXPECT_EQ(i[c.count - 1], 6) << c.type;
            EXPECT_EQ(i[c.count], -99) << c.type;
        }
    }
    expectNoReport();

    // A negative count is reported and kept; its dependents refuse to be stored.
    vis_SPropSetValuei(s, 64, -4);
    expectReport("vis_SPropSetValuei", SYS_ERROR_VALUE, "type= 64, iparam= -4 ");
    vis_SPropSetValuei(s, 65, 1);
    expectReport("vis_SPropSetValuei", SYS_ERROR_OPERATION, "Undefined length, type= 65");
    const int negative = -2;
    // The vector setter takes a negative count without a report, unlike the scalar setter for type
    // 64, yet type 29 is still refused.
    vis_SPropSetValueiv(s, 28, &negative);
    expectNoReport();
    vis_SPropSetValuei(s, 29, 1);
    expectReport("vis_SPropSetValuei", SYS_ERROR_OPERATION, "Undefined length, type= 29");
    EXPECT_EQ(Flag(s, 29), 0);
    vis_SPropEnd(s);
}

TEST_F(KitSPropTest, TextsClassesAndRefusals)
{
    vis_SProp* s = vis_SPropBegin();
    vis_SPropDef(s, 2);
    const std::string hundred(100, 'T');
    // Type 19 holds 81 chars, so a 100-char text keeps its first 80 and a terminator.
    vis_SPropSetValuec(s, 19, hundred.c_str());
    char text[128];
    vis_SPropValueString(s, 19, text);
    EXPECT_EQ(std::string(text), hundred.substr(0, 80));
    // Float access works on the double types 57 and 58; 0.25 + 0.5 is exactly 0.75.
    vis_SPropSetValuef(s, 57, 0.25f);
    const float beta[1] = {0.5f};
    vis_SPropSetValuefv(s, 58, beta);
    float f[2] = {};
    vis_SPropValueFloat(s, 57, &f[0]);
    vis_SPropValueFloat(s, 58, &f[1]);
    EXPECT_EQ(f[0] + f[1], 0.75f);
    expectNoReport();

    vis_SPropSetValueId(s, 19, 3);
    expectReport("vis_SPropSetValueId", SYS_ERROR_OPERATION, "Improper data type, type= 19");
    vis_SPropSetValuei(s, 79, 1);
    expectReport("vis_SPropSetValuei", SYS_ERROR_ENUM, "type= 79");
    int flag = 0;
    vis_SPropValueFlag(s, -5000001, &flag);
    expectReport("vis_SPropValueFlag", SYS_ERROR_ENUM, "type= -5000001");
    vis_SPropDef(s, 11);
    expectReport("vis_SPropDef", SYS_ERROR_ENUM, "class= 11");
    vis_SPropReDef(s, -1);
    expectReport("vis_SPropReDef", SYS_ERROR_ENUM, "class= -1");
    vis_SPropSetParami(s, 0, 1);
    expectReport("vis_SPropSetParami", SYS_ERROR_ENUM, "type= 0");
    EXPECT_EQ(s->sclass, 2);

    // ReDef keeps the values and user values, Def discards them.
    const double shift = 1.5;
    vis_SPropAddUserValue(s, 0, "Shift", nullptr, 4, &shift);
    vis_SPropReDef(s, 3);
    EXPECT_EQ(s->sclass, 3);
    // The text and the user value both survive ReDef; Def below clears the text and the user
    // count.
    EXPECT_EQ(Flag(s, 19), 1);
    EXPECT_EQ(Flag(s, VIS_UPROP_DATA), 1);
    vis_SPropDef(s, 3);
    EXPECT_EQ(Flag(s, 19), 0);
    EXPECT_EQ(Flag(s, VIS_SPROP_USERCOUNT), 0);
    expectNoReport();
    vis_SPropEnd(s);
}

TEST_F(KitSPropTest, Streams)
{
    vis_SProp* fresh = vis_SPropBegin();
    // A fresh object's flags: 79 zero type flags, then two more, the last being the user count.
    std::vector<int> expected(79, 0);
    expected.push_back(-1);
    expected.push_back(0);
    EXPECT_EQ(Save(fresh).flags, expected);
    vis_SPropEnd(fresh);

    vis_SProp* s = MakeStep();
    PropStreams saved = Save(s);
    ASSERT_EQ(saved.flags.size(), 81u);
    EXPECT_EQ(saved.flags[80], 2);
    // Ints: 0, 2, 3 (two values), 30, 31 (three values), 59, then the user part.
    EXPECT_EQ(std::vector<int>(saved.ints.begin(), saved.ints.begin() + 7), (std::vector<int>{1, 0, 1, 1, 0, 2, 1}));
    // The step name: flag byte and 81 bytes; the user names with their terminators and the
    // text's one byte: 82 + 11 + 7 + 1 = 101 bytes, 26 words.
    EXPECT_EQ(saved.words.size(), 26u);

    // The user count comes back from the flag stream, although the int stream goes through
    // the vector setter.
    vis_SProp* loaded = vis_SPropBegin();
    Load(loaded, saved);
    expectNoReport();
    // A second save of the loaded object must equal the first, so the load drops nothing.
    PropStreams again = Save(loaded);
    EXPECT_EQ(again.ints, saved.ints);
    EXPECT_EQ(again.doubles, saved.doubles);
    EXPECT_EQ(again.words, saved.words);
    EXPECT_EQ(loaded->user.uprop->num, 2);
    EXPECT_EQ(Ints(loaded, 31, 4), (std::vector<int>{8, 8, 8, -99}));
    int iterations = 0;
    vis_SPropValueInteger(loaded, VIS_UPROP_DATA, &iterations);
    EXPECT_EQ(iterations, 25);
    char name[16];
    vis_SPropValueString(loaded, VIS_UPROP_NAME + 1, name);
    EXPECT_STREQ(name, "Solver");
    vis_SPropEnd(loaded);

    // The old layout: slots from the non-zero entries, then the values one after another.
    loaded = vis_SPropBegin();
    vis_SPropSetParami(loaded, 1, 1);
    std::vector<int> slots(79, 0);
    slots[2] = 9;
    slots[3] = 1;
    slots[5] = 2;
    // Non-zero entries mark the stored types; the ints are then read in type order, each dependent
    // taking its count's worth: type 2 takes 2, type 3 takes 11 and 12, and type 5 takes the one
    // double.
    vis_SPropStreamLoad(loaded, 0, 79, slots.data());
    const int counts[3] = {2, 11, 12};
    vis_SPropStreamLoad(loaded, 1, 3, counts);
    const double start = 0.5;
    vis_SPropStreamLoad(loaded, 2, 1, &start);
    expectNoReport();
    EXPECT_EQ(Ints(loaded, 3, 3), (std::vector<int>{11, 12, -99}));
    double value = 0;
    vis_SPropValueDouble(loaded, 5, &value);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(loaded->user.uprop->num, 0);
    vis_SPropEnd(loaded);
    vis_SPropEnd(s);
}

TEST_F(KitSPropTest, AllocationFailures)
{
    // Failing the first or the second allocation both make Begin return null with the same report.
    failAllocation(1);
    EXPECT_EQ(vis_SPropBegin(), nullptr);
    expectReport("SProp", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(2);
    EXPECT_EQ(vis_SPropBegin(), nullptr);
    expectReport("SProp", SYS_ERROR_MEMORY, "Creation Failure");

    // A load-case count from a file whose factors cannot be allocated.
    vis_SProp* s = vis_SPropBegin();
    // A count of a million makes type 4's next store allocate a large vector; failing that
    // allocation reports it and leaves the type unset.
    vis_SPropSetValuei(s, 2, 1000000);
    failAllocation(1);
    vis_SPropSetValued(s, 4, 1.0);
    expectReport("vis_SPropSetValued", SYS_ERROR_MEMORY, "type= 4");
    EXPECT_EQ(Flag(s, 4), 0);
    vis_SPropEnd(s);

    // Each injected failure runs a full build, save and load; either object may be null, so Load
    // runs only when both exist, and the second callback clears the reports between runs.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_SProp* made = MakeStep();
        vis_SProp* other = vis_SPropBegin();
        if (made && other)
            Load(other, Save(made));
        vis_SPropEnd(other);
        vis_SPropEnd(made);
    }, [this] { clearReports(); }));
    clearReports();
}

} // namespace

} // namespace s_prop_test
