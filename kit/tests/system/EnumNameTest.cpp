/*
 * Checks vsy_EnumName, which maps an enumeration class and an index to a name text or to null. One
 * helper counts a class's names by walking indexes until the first null. Another turns null into a
 * printable marker, so a mismatch shows up in the failure message. The tests pin each class's row
 * count and its out-of-range answers, sample texts at chosen indexes, and the classes that behave
 * differently: one starting at index 1, one answering every index alike, and unknown class
 * numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kit/system/vsy_EnumName.h"

namespace enum_name_test {

namespace {

// Number of names of a class, counted from its first index until the first null.
int CountNames(int enumClass, int first)
{
    // Walks indexes upward from first: for a class of 16 names starting at 0, index 16 is the
    // first null, so the count is 16.
    int n = 0;
    while (vsy_EnumName(enumClass, first + n))
        ++n;
    return n;
}

std::string Name(int enumClass, int index)
{
    const char* text = vsy_EnumName(enumClass, index);
    // Null becomes "<null>" because building a std::string from a null pointer is undefined; the
    // marker also shows in the failure output.
    return text ? text : "<null>";
}

TEST(KitEnumNameTest, ClassesHoldTheirRowCounts)
{
    // Expected row count per class number; the entry for class 20 is never read, because that
    // class answers every index and is skipped below.
    const int counts[26] = {16, 9, 2, 3, 5, 16, 15, 5, 4, 9, 7, 16, 11,
                            10, 10, 6, 1, 1, 16, 15, -1, 2, 2, 48, 45, 16};
    for (int c = 0; c < 26; ++c) {
        if (c == 20)
            continue;
        // Class 19 starts at 1, so its 15 names are counted from index 1, and index 0 becomes the
        // "one below the first" probe.
        const int first = c == 19 ? 1 : 0;
        EXPECT_EQ(CountNames(c, first), counts[c]) << "class " << c;
        // Probes both ends of the range, including the int extremes where index arithmetic could
        // overflow; each must give null.
        EXPECT_EQ(vsy_EnumName(c, first - 1), nullptr) << "class " << c;
        EXPECT_EQ(vsy_EnumName(c, INT_MAX), nullptr) << "class " << c;
        EXPECT_EQ(vsy_EnumName(c, INT_MIN), nullptr) << "class " << c;
    }
}

TEST(KitEnumNameTest, SampleRows)
{
    struct Row
    {
        int enumClass;
        int index;
        const char* name;
    };
    // Texts are compared exactly, including the trailing spaces that pad some four-character short
    // names in class 25.
    const Row rows[] = {
        {0, 0, "Black"},          {0, 15, "White"},          {1, 4, "Center"},
        {2, 1, "On"},             {3, 2, "Z"},               {4, 4, "Cylinder"},
        {5, 12, "Integration Point"}, {5, 15, "Panel"},      {6, 14, "Point4"},
        {7, 3, "GFormat"},        {8, 0, "Log"},             {10, 6, "Zoom"},
        {11, 9, "Spring and dashpot element"}, {11, 15, "Superelement"},
        {12, 0, "0."},            {12, 10, "1."},            {13, 6, "Pentahedron"},
        {14, 9, "10"},            {15, 5, "8"},              {16, 0, "On"},
        {17, 0, "Off"},           {18, 9, "ConElas"},        {19, 1, "Tx"},
        {19, 15, "LagM"},         {21, 1, "Yes"},            {22, 1, "fluid"},
        {23, 0, "none"},          {23, 3, "wall"},           {23, 32, "wall-viscous-heatflux"},
        {23, 47, "outlet"},       {24, 0, "featype"},        {24, 10, "userid"},
        {24, 30, "orientindex"},  {24, 44, "symmid"},        {25, 4, "Elem"},
        {25, 5, "Pnt "},          {25, 8, "Vol "},           {25, 10, "DoF "},
        {25, 11, "Equ "},         {25, 15, "Panl"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Name(r.enumClass, r.index), r.name) << "class " << r.enumClass << " index " << r.index;
}

TEST(KitEnumNameTest, SpecialClasses)
{
    // Degree-of-freedom kinds start at 1.
    EXPECT_EQ(vsy_EnumName(19, 0), nullptr);
    // Index 16 is one past the 15 names that start at 1.
    EXPECT_EQ(vsy_EnumName(19, 16), nullptr);
    // The version whatever the index.
    for (int index : {0, 1, -5, 1000})
        EXPECT_EQ(Name(20, index), "4.4.7");
    // Classes 9 and 1 are the same texts.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(vsy_EnumName(9, i), vsy_EnumName(1, i));
    // The element class names, long and short, run in the same order.
    EXPECT_EQ(Name(11, 13), "Concentrated mass");
    // The same index 13 in class 18 gives the short form of the name that class 11 gives long.
    EXPECT_EQ(Name(18, 13), "ConMass");
    // Unknown classes.
    for (int c : {-1, 26, 1000, INT_MIN})
        EXPECT_EQ(vsy_EnumName(c, 0), nullptr) << c;
}

} // namespace

} // namespace enum_name_test
