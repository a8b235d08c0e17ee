/*
 * Checks the value arrays: string arrays with null elements, growth, copying, search and sorting;
 * vector index sorting by a chosen axis order; float and double vector conversion with the
 * undefined value; matrix arrays; and arrays of result id pairs. Texts writes null elements as
 * <null>, so null and empty strings can be told apart in comparisons.
 */
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOSort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace wq_o_string_vector_array_test {

namespace {

std::vector<std::wstring> Texts(const WqStringArray& a)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.push_back(a[i].IsNull() ? L"<null>" : a[i].GetPtr());
    return out;
}

WqStringArray Strings(std::initializer_list<const wchar_t*> v)
{
    WqStringArray a;
    for (const wchar_t* s : v)
        a.Add(WqString(s));
    return a;
}

} // namespace

TEST(WqStringArray, GrowthNullElementsAndCopy)
{
    WqStringArray a;
    ASSERT_TRUE(a.Add(WqString(L"x")));
    // The first append reserves four slots.
    EXPECT_EQ(a.GetCapacity(), 4);
    // Setting past the end grows the count to 11 and fills the gap with null strings; slots beyond
    // the count, up to the capacity, are null as well.
    ASSERT_TRUE(a.SetAt(10, WqString(L"y")));
    EXPECT_EQ(a.GetCount(), 11);
    EXPECT_EQ(a.GetCapacity(), 14);
    EXPECT_TRUE(a[5].IsNull());
    EXPECT_TRUE(a[13].IsNull());
    ASSERT_TRUE(a.SetAt(a.GetCount(), a[0]));  // an element of the array itself, while growing
    EXPECT_EQ(std::wstring(a[11].GetPtr()), L"x");
    EXPECT_FALSE(a.SetAt(-1, WqString(L"z")));
    // Negative and INT_MAX indexes are refused rather than grown to.
    EXPECT_FALSE(a.SetAt(INT_MAX, WqString(L"z")));

    // The copy takes the source's capacity and holds its own strings, so changing b leaves a
    // alone.
    WqStringArray b(a);
    EXPECT_EQ(b.GetCapacity(), a.GetCapacity());
    EXPECT_TRUE(b == a);
    b[0] = WqString(L"changed");
    EXPECT_EQ(std::wstring(a[0].GetPtr()), L"x");
    EXPECT_FALSE(b == a);
    WqStringArray empty;
    b = empty;
    EXPECT_EQ(b.GetCapacity(), 0);

    WqStringArray c;
    // Alloc with true yields three null elements.
    ASSERT_TRUE(c.Alloc(3, -1, true));
    EXPECT_TRUE(c[2].IsNull());
    c[0] = WqString(L"a");
    // Resize changes only the capacity; the count and contents stay.
    ASSERT_TRUE(c.Resize(5));
    EXPECT_EQ(std::wstring(c[0].GetPtr()), L"a");
    EXPECT_EQ(c.GetCount(), 3);
    // -1 shrinks the capacity to the count, here 3.
    ASSERT_TRUE(c.Resize(-1));
    EXPECT_EQ(c.GetCapacity(), 3);
}

TEST(WqStringArray, ManyAppendsKeepTheRuleCapacity)
{
    WqStringArray a;
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(a.Add(WqString(i)));
    EXPECT_EQ(std::wstring(a[49999].GetPtr()), L"49999");
    // The slack never exceeds 1024, the cap on a growth step.
    EXPECT_LE(a.GetCapacity() - a.GetCount(), 1024);
}

TEST(WqStringArray, FindRemoveAddArray)
{
    WqStringArray a = Strings({L"Node", L"elem", L"node"});
    // The third argument selects case-sensitive matching. With false, Node at 0 matches first, and
    // a start index of 1 skips it.
    EXPECT_EQ(a.Find(WqString(L"node"), 0, true), 2);
    EXPECT_EQ(a.Find(WqString(L"node"), 0, false), 0);
    EXPECT_EQ(a.Find(WqString(L"NODE"), 1, false), 2);
    EXPECT_EQ(a.Find(WqString(L"x"), 0, false), -1);
    EXPECT_EQ(WqStringArray().Find(WqString(L"x"), 0, true), -1);
    a.Add(WqString());
    EXPECT_EQ(a.Find(WqString(), 0, true), 3);
    EXPECT_EQ(a.Find(WqString(L""), 0, true), -1);  // null and empty differ
    // Removes two elements starting at index 1.
    a.Remove(1, 2);
    EXPECT_EQ(Texts(a), (std::vector<std::wstring>{L"Node", L"<null>"}));
    // Appending the array to itself doubles it from its own elements.
    a.AddArray(a);
    EXPECT_EQ(Texts(a), (std::vector<std::wstring>{L"Node", L"<null>", L"Node", L"<null>"}));
}

TEST(WqStringArray, SortTable)
{
    struct Case {
        std::vector<const wchar_t*> in, out;
    } cases[] = {
        {{L"b", L"a", L"c"}, {L"a", L"b", L"c"}},
        {{L"b", L"B", L"a"}, {L"B", L"a", L"b"}},  // by unsigned code unit
        {{L"ab", L"a", L""}, {L"", L"a", L"ab"}},
        {{L"\u00e9", L"z", L"e"}, {L"e", L"z", L"\u00e9"}},
    };
    // Order is by unsigned code unit: B (0x42) comes before a (0x61), the empty string comes
    // first, and é (0xE9) comes after z (0x7A).
    for (const auto& c : cases) {
        WqStringArray a;
        for (auto* s : c.in)
            a.Add(WqString(s));
        // Every input starts out of order, so IsSorted is false before Sort.
        EXPECT_FALSE(a.IsSorted());
        a.Sort(true);
        EXPECT_TRUE(a.IsSorted());
        std::vector<std::wstring> expect(c.out.begin(), c.out.end());
        EXPECT_EQ(Texts(a), expect);
    }
    // Many strings through the quicksort, reverse input.
    WqStringArray big;
    for (int i = 999; i >= 0; --i)
        big.Add(WqString::Format(L"k%04d", i));
    big.Sort(false);
    EXPECT_TRUE(big.IsSorted());
    EXPECT_EQ(std::wstring(big[0].GetPtr()), L"k0000");
    EXPECT_EQ(std::wstring(big[999].GetPtr()), L"k0999");
}

TEST(WqSortVectorIndex, AxisOrders)
{
    // Axis order z, x, y: z is compared first, then x, then y.
    const int zxy[3] = {2, 0, 1};
    {
        const WqVector v[] = {WqVector(0, 0, 6), WqVector(1, 0, 5)};
        int idx[2];
        WqSortVectorIndex(v, idx, 2, zxy);
        EXPECT_EQ(idx[0], 1);  // (1, 0, 5) before (0, 0, 6)
    }
    {
        const WqVector v[] = {WqVector(1, 0, 5), WqVector(0, 0, 5)};
        int idx[2];
        WqSortVectorIndex(v, idx, 2, zxy);
        EXPECT_EQ(idx[0], 1);  // (0, 0, 5) before (1, 0, 5)
    }
    // A lattice in reverse order, sorted x first then y then z.
    std::vector<WqVector> pts;
    for (int x = 3; x >= 0; --x)
        for (int y = 3; y >= 0; --y)
            for (int z = 3; z >= 0; --z)
                pts.push_back(WqVector(x, y, z));
    std::vector<int> idx(pts.size());
    const int xyz[3] = {0, 1, 2};
    WqSortVectorIndex(pts.data(), idx.data(), static_cast<int>(pts.size()), xyz);
    for (size_t i = 0; i < idx.size(); ++i) {
        const WqVector& p = pts[static_cast<size_t>(idx[i])];
        // After sorting by x, then y, then z over a 4x4x4 lattice, the i-th point satisfies x*16 +
        // y*4 + z = i.
        EXPECT_EQ(p.x * 16 + p.y * 4 + p.z, static_cast<double>(i));
    }
    WqSorterTemplate<WqVector> s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN coordinate makes both comparisons false.
    EXPECT_FALSE(s.IsLess(WqVector(nan, 0, 0), WqVector(1, 0, 0)));
    EXPECT_FALSE(s.IsGreater(WqVector(nan, 0, 0), WqVector(1, 0, 0)));
}

TEST(WqVectorArrays, ValuesUndefinedAndNarrowing)
{
    WqVectorArray v;
    const float f[] = {1, 2, 3, 4, 5, 3.0e38f};
    // Two vectors from six floats are written from index 1, so v[1] = (1, 2, 3), v[2] = (4, 5,
    // 3.0e38) and v[0] is zero-filled.
    ASSERT_TRUE(v.SetValuesFromFloats(f, 2, 1));
    EXPECT_EQ(v.GetCount(), 3);
    EXPECT_EQ(v[1].y, 2.0);
    EXPECT_EQ(v[0].x, 0.0);
    EXPECT_EQ(v.FindUndefined(0), -1);
    // Afterwards v[2], whose z held 3.0e38f, has x equal to DBL_MAX and FindUndefined reports it;
    // a second call finds nothing left to convert.
    EXPECT_TRUE(v.ConvertFloatUndefined());
    EXPECT_EQ(v[2].x, DBL_MAX);
    EXPECT_EQ(v.FindUndefined(0), 2);
    EXPECT_EQ(v.FindUndefined(3), -1);
    EXPECT_FALSE(v.ConvertFloatUndefined());

    WqVectorFloatArray vf;
    // Copies v[1] into a one-element float array, so vf[0].z is 3.
    ASSERT_TRUE(vf.SetValuesFromArray(v, 1, 0, 1));
    EXPECT_EQ(vf.GetCount(), 1);
    EXPECT_EQ(vf[0].z, 3.0f);
    const double d[] = {0.5, 1.5, 2.5};
    // One vector from doubles is written at index 1, growing vf to two elements.
    ASSERT_TRUE(vf.SetValuesFromDoubles(d, 1, 1));
    EXPECT_EQ(vf[1].y, 1.5f);
    // A request that reaches past v's three elements fails.
    EXPECT_FALSE(vf.SetValuesFromArray(v, 5, 0, 0));

    WqMatrix4Array m;
    // SetAt(1) grows the array to two matrices: slot 0 is zero-filled and slot 1 holds the default
    // matrix, whose first entry is 1.
    ASSERT_TRUE(m.SetAt(1, WqMatrix4()));
    WqMatrix4Array m2;
    m2 = m;
    EXPECT_EQ(m2.GetCount(), 2);
    EXPECT_EQ(m2[1].m[0], 1.0);
    EXPECT_EQ(m2[0].m[0], 0.0);  // zero-filled, not the identity
}

TEST(WqResultIDArray, PairsTable)
{
    WqResultIDArray a;
    bool added = false;
    // AddUnique reports through the flag whether the pair was new.
    a.AddUnique(WqResultID(1, 2), &added);
    EXPECT_TRUE(added);
    a.AddUnique(WqResultID(1, 2), &added);
    EXPECT_FALSE(added);
    a.Add(WqResultID(1, -1));
    a.Add(WqResultID(3, 0));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.Find(WqResultID(1, -1), 0), 1);
    // Find starts at the given index, so a match at 0 is missed when starting from 1, and a start
    // past the end gives -1.
    EXPECT_EQ(a.Find(WqResultID(1, 2), 1), -1);
    EXPECT_EQ(a.Find(WqResultID(3, 0), 5), -1);
    EXPECT_EQ(a.GetAt(2), WqResultID(3, 0));
    // An index past the count gives (-1, -1).
    EXPECT_EQ(a.GetAt(7), WqResultID(-1, -1));
    WqResultIDArray b;
    b.Add(WqResultID(3, 0));
    b.Add(WqResultID(4, 4));
    bool any = false;
    // Only (4, 4) is new, so the count rises by one.
    a.AddUniqueArray(b, &any);
    EXPECT_TRUE(any);
    EXPECT_EQ(a.GetCount(), 4);
    a.Remove(0, 2);
    // Removing the first two leaves (3, 0) and (4, 4), which matches b.
    EXPECT_EQ(a, b);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_NE(a, b);
}

} // namespace wq_o_string_vector_array_test
