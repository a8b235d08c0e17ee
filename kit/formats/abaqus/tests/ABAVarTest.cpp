/*
 * Tests of the vdm_ABAVar record, each starting one with vdm_ABAVarBegin and ending it with
 * vdm_ABAVarEnd: its fresh state and nine defining integers, the name list with its inserted
 * keyword entries, growth and cutting, copying, and behaviour under failed allocations. Name lists
 * are checked whole through the Names helper, so one comparison covers order, count, text and
 * integers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"

namespace aba_var_test {

namespace {

class ABAVarTest : public KitTest
{
};

using Name = std::tuple<std::string, int, int, int>;

// Reads names 1..num with their three integers, in the record's order; a count left at -1 gives an
// empty list, since the loop never runs.
std::vector<Name> Names(vdm_ABAVar* var)
{
    int num = -1;
    vdm_ABAVarGetNum(var, &num);
    std::vector<Name> names;
    for (int i = 1; i <= num; ++i) {
        char text[VDM_ABAVAR_NAMELEN];
        int a = 0, b = 0, c = 0;
        vdm_ABAVarGetName(var, i, text, &a, &b, &c);
        names.emplace_back(text, a, b, c);
    }
    return names;
}

// A fresh record has room for 6 names and zero count, range and link; after Def, Get returns the
// nine values with the fourth replaced by SetParam's 40.
TEST_F(ABAVarTest, FreshRecordAndTheNineIntegers)
{
    vdm_ABAVar* var = vdm_ABAVarBegin();
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->capacity, 6);
    EXPECT_EQ(var->names[0][0], '\0');
    int num = -1, first = -1, last = -1;
    std::int64_t link = -1;
    // The object starts non-null so that a null result shows GetObject wrote it.
    void* object = &num;
    vdm_ABAVarGetNum(var, &num);
    vdm_ABAVarGetRange(var, &first, &last);
    vdm_ABAVarGetLink(var, &link);
    vdm_ABAVarGetObject(var, &object);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(link, 0);
    EXPECT_EQ(object, nullptr);

    // 5000000000 is above the 32-bit range, so the second field must travel as 64 bits through Def
    // and Get.
    const std::int64_t big = INT64_C(5000000000);
    vdm_ABAVarDef(var, 1, big, 3, 4, 5, 6, 7, 8, 9);
    vdm_ABAVarSetParam(var, 40);
    int i1, index, i4, i5, i6, i7, i8, i9;
    std::int64_t i2;
    vdm_ABAVarGet(var, &i1, &i2, &index, &i4, &i5, &i6, &i7, &i8, &i9);
    EXPECT_EQ(std::make_tuple(i1, i2, index, i4, i5, i6, i7, i8, i9),
              std::make_tuple(1, big, 3, 40, 5, 6, 7, 8, 9));
    vdm_ABAVarEnd(var);
}

// A name made of a keyword, blanks and a pair name gets a bare keyword entry, with its own
// integers, before the first name of that keyword only; "CSHEAR2" is expected twice, its entry
// being the same text.
TEST_F(ABAVarTest, ContactKeywordPrecedesItsFirstName)
{
    vdm_ABAVar* var = vdm_ABAVarBegin();
    vdm_ABAVarAddName(var, "CPRESS   ASSEMBLY_A", 1, 2, 3);
    vdm_ABAVarAddName(var, "CPRESS   ASSEMBLY_B", 4, 5, 6);
    vdm_ABAVarAddName(var, "S", 1, 6, 0);
    vdm_ABAVarAddName(var, "CSHEAR2", 7, 8, 9);
    vdm_ABAVarAddName(var, "CSHEAR", 0, 0, 0); // no keyword: CSHEAR1 and CSHEAR2 are longer
    EXPECT_EQ(Names(var), (std::vector<Name>{{"CPRESS", 1, 2, 3},
                                             {"CPRESS   ASSEMBLY_A", 1, 2, 3},
                                             {"CPRESS   ASSEMBLY_B", 4, 5, 6},
                                             {"S", 1, 6, 0},
                                             {"CSHEAR2", 7, 8, 9},
                                             {"CSHEAR2", 7, 8, 9},
                                             {"CSHEAR", 0, 0, 0}}));
    vdm_ABAVarEnd(var);
}

// Capacity stays 6 for six names and becomes 12 with the seventh; all seven keep their order and
// integers.
TEST_F(ABAVarTest, NamesGrowAndAreCut)
{
    vdm_ABAVar* var = vdm_ABAVarBegin();
    for (int i = 0; i < 6; ++i)
        vdm_ABAVarAddName(var, ("U" + std::to_string(i)).c_str(), i, 0, 0);
    EXPECT_EQ(var->capacity, 6);
    vdm_ABAVarAddName(var, "U6", 6, 0, 0);
    EXPECT_EQ(var->capacity, 12);
    const std::vector<Name> names = Names(var);
    ASSERT_EQ(names.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(names[i], Name("U" + std::to_string(i), i, 0, 0));

    // 300 characters go in; the last name read back is the first 255 of them.
    const std::string longName(300, 'x');
    vdm_ABAVarAddName(var, longName.c_str(), 1, 1, 1);
    EXPECT_EQ(std::get<0>(Names(var).back()), longName.substr(0, 255));

    // An index outside 1..num leaves the outputs alone.
    char text[VDM_ABAVAR_NAMELEN] = "keep";
    int a = -5, b = -5, c = -5;
    // With eight names listed, indices 0 and 9 both lie outside 1..num.
    vdm_ABAVarGetName(var, 0, text, &a, &b, &c);
    vdm_ABAVarGetName(var, 9, text, &a, &b, &c);
    EXPECT_EQ(std::string(text), "keep");
    EXPECT_EQ(a, -5);
    vdm_ABAVarEnd(var);
}

// The copy takes the index from its argument (5) and sets the link to 0; the integers, extra,
// range and object pointer come from the source.
TEST_F(ABAVarTest, CopyTakesEverythingButIndexAndLink)
{
    vdm_ABAVar* source = vdm_ABAVarBegin();
    vdm_ABAVarDef(source, 2, 77, 0, 3000, -4, 5, 6, 3, 1);
    source->extra[0] = 11;
    source->extra[1] = 12;
    vdm_ABAVarAddName(source, "U", 1, 3, 0);
    vdm_ABAVarAddName(source, "COPEN    PAIR", 1, 1, 2);
    vdm_ABAVarSetRange(source, 1, 2);
    int group = 0;
    vdm_ABAVarSetObject(source, &group);
    vdm_ABAVarSetLink(source, 123);

    vdm_ABAVar* target = vdm_ABAVarBegin();
    vdm_ABAVarCopy(target, 5, source);
    int i1, index, i4, i5, i6, i7, i8, i9;
    std::int64_t i2;
    vdm_ABAVarGet(target, &i1, &i2, &index, &i4, &i5, &i6, &i7, &i8, &i9);
    EXPECT_EQ(std::make_tuple(i1, i2, index, i4, i5, i6, i7, i8, i9),
              std::make_tuple(2, std::int64_t(77), 5, 3000, -4, 5, 6, 3, 1));
    EXPECT_EQ(target->extra[0], 11);
    EXPECT_EQ(target->extra[1], 12);
    int first, last;
    vdm_ABAVarGetRange(target, &first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    void* object = nullptr;
    vdm_ABAVarGetObject(target, &object);
    EXPECT_EQ(object, &group);
    std::int64_t link = -1;
    vdm_ABAVarGetLink(target, &link);
    EXPECT_EQ(link, 0);
    // The copy lists exactly the source's names: the bare keyword is not doubled, and a
    // later pair name of the same keyword gets no keyword entry either.
    EXPECT_EQ(Names(target), Names(source));
    EXPECT_EQ(Names(target), (std::vector<Name>{{"U", 1, 3, 0}, {"COPEN", 1, 1, 2}, {"COPEN    PAIR", 1, 1, 2}}));
    // "COPEN    PAIR2" adds one entry, since COPEN is already listed, and "CSLIP1" adds two,
    // giving 3 + 1 + 2 = 6, with the name at index 4.
    vdm_ABAVarAddName(target, "COPEN    PAIR2", 4, 4, 4);
    vdm_ABAVarAddName(target, "CSLIP1", 5, 5, 5);
    EXPECT_EQ(Names(target).size(), 6u);
    EXPECT_EQ(Names(target)[4], Name("CSLIP1", 5, 5, 5));
    // A record copied onto itself takes its names once more and ends.
    vdm_ABAVarCopy(source, 1, source);
    EXPECT_EQ(Names(source).size(), 6u);
    vdm_ABAVarEnd(target);
    vdm_ABAVarEnd(source);
}

TEST_F(ABAVarTest, OutOfMemory)
{
    int runs = 0;
    // Each run fails one allocation of Begin in turn; a failed Begin must give null and its
    // report, and a successful one is still used and ended, so its frees run too.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        ++runs;
        vdm_ABAVar* made = vdm_ABAVarBegin();
        if (injectedFailure()) {
            EXPECT_EQ(made, nullptr);
            expectReport("ABAVar", SYS_ERROR_MEMORY, "Creation Failure");
        } else {
            vdm_ABAVarAddName(made, "CPRESS", 0, 0, 0);
            vdm_ABAVarEnd(made);
        }
    }));
    EXPECT_EQ(runs, 12); // the record, the name pointers, three integer arrays, six buffers, then none

    vdm_ABAVar* var = vdm_ABAVarBegin();
    for (int i = 0; i < 5; ++i)
        vdm_ABAVarAddName(var, "E", i, 0, 0);
    // The sixth name fits; a keyword and its name need room for two: the growth fails and
    // neither is added.
    failAllocation(1, true);
    vdm_ABAVarAddName(var, "CSLIP1", 1, 1, 1);
    failAllocation(0);
    expectReport("vdm_ABAVarAddName", SYS_ERROR_MEMORY, "Malloc names");
    // The error stays on the object, and the count and capacity are unchanged; with allocation
    // working again, the same call grows the capacity to 12 and adds two entries.
    EXPECT_EQ(vsy_ObjectError(var), SYS_ERROR_MEMORY);
    EXPECT_EQ(Names(var).size(), 5u);
    EXPECT_EQ(var->capacity, 6);
    vdm_ABAVarAddName(var, "CSLIP1", 1, 1, 1);
    EXPECT_EQ(Names(var).size(), 7u);
    EXPECT_EQ(var->capacity, 12);
    vdm_ABAVarEnd(var);
}

} // namespace

} // namespace aba_var_test
