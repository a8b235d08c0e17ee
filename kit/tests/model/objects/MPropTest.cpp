/*
 * Tests the material property object against its fixed table of 39 value types, each with a data
 * type and count. Values can be set directly or by a curve id, with per-type flags telling which.
 * The tests also cover the integer, double and flag streams used to save and reload an object,
 * copying, and failing allocations. Helpers read one flag, a fixed number of doubles padded with
 * -99 so unwritten slots show, and a whole stream sized by vis_MPropStreamSize before it is saved.
 * MakeMaterial builds the object that the stream and copy tests compare against.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/tests/KitTestSupport.h"

namespace m_prop_test {

namespace {

class KitMPropTest : public KitTest
{
};

int Flag(vis_MProp* m, int type)
{
    int flag = -1;
    // flag stays -1 when the call writes nothing.
    vis_MPropValueFlag(m, type, &flag);
    return flag;
}

std::vector<double> Doubles(vis_MProp* m, int type, std::size_t n)
{
    // n must be at least the type's value count; slots past it keep -99.
    std::vector<double> v(n, -99.0);
    vis_MPropValueDouble(m, type, v.data());
    return v;
}

template <typename T>
std::vector<T> Stream(vis_MProp* m, int kind)
{
    int size = -1;
    // The size is asked first so the buffer matches what Save writes.
    vis_MPropStreamSize(m, kind, &size);
    std::vector<T> s(static_cast<std::size_t>(size));
    vis_MPropStreamSave(m, kind, s.data());
    return s;
}

// An orthotropic material: density, E by a curve, three moduli, a stiffness matrix, the
// hyperelastic order.
vis_MProp* MakeMaterial()
{
    vis_MProp* m = vis_MPropBegin();
    // Returns null when Begin fails, which the allocation-failure lambda checks for.
    if (!m)
        return nullptr;
    vis_MPropDef(m, 2);
    vis_MPropSetId(m, 3);
    vis_MPropSetName(m, "STEEL");
    vis_MPropSetValued(m, 0, 7.85e-9);
    // Type 1 is given curve id 12 in place of a value.
    vis_MPropSetValueId(m, 1, 12);
    const double e[3] = {2.1e5, 1.0e4, 9.0e3};
    // Type 7 takes three doubles and type 11 takes 21, as the table test lists.
    vis_MPropSetValuedv(m, 7, e);
    std::vector<double> c(21);
    for (int i = 0; i < 21; ++i)
        c[i] = 100.0 + i;
    vis_MPropSetValuedv(m, 11, c.data());
    vis_MPropSetValuei(m, 31, 2);
    return m;
}

TEST_F(KitMPropTest, ValueTypeTable)
{
    // 39 types, numbered 0 to 38; type 39 is refused below.
    EXPECT_EQ(sizeof(vis_MPropTypes) / sizeof(vis_MPropTypes[0]), 39u);
    struct Row
    {
        int type, datatype, count;
    };
    const Row rows[] = {{0, VIS_VALUE_DOUBLE, 1},  {7, VIS_VALUE_DOUBLE, 3},  {11, VIS_VALUE_DOUBLE, 21},
                        {12, VIS_VALUE_DOUBLE, 6}, {18, VIS_VALUE_INT, 1},    {26, VIS_VALUE_DOUBLE, 6},
                        {29, VIS_VALUE_DOUBLE, 27}, {30, VIS_VALUE_DOUBLE, 6}, {31, VIS_VALUE_INT, 1},
                        {38, VIS_VALUE_DOUBLE, 1}};
    for (const Row& r : rows) {
        const vis_ValueType& t = vis_MPropTypes[r.type];
        EXPECT_EQ(std::vector<int>({t.datatype, t.nval, t.rows}), std::vector<int>({r.datatype, r.count, 1}))
            << "type " << r.type;
    }
    vis_MProp* m = vis_MPropBegin();
    int count = 0, datatype = 0;
    // Packing both outputs into one number: 274 means count 27, as in the table row for type 29,
    // and datatype 4.
    vis_MPropGetParams(m, 29, &count, &datatype);
    EXPECT_EQ(count * 10 + datatype, 274);
    vis_MPropEnd(m);
}

TEST_F(KitMPropTest, ValuesByValueOrByCurve)
{
    vis_MProp* m = vis_MPropBegin();
    vis_MPropDef(m, 0);
    vis_MPropSetValued(m, 7, 2.1e5);
    // A single value on a three-value type fills all three slots; the fourth slot keeps -99.
    EXPECT_EQ(Doubles(m, 7, 4), (std::vector<double>{2.1e5, 2.1e5, 2.1e5, -99}));
    vis_MPropSetValuef(m, 0, 0.5f);
    float f = 0;
    vis_MPropValueFloat(m, 0, &f);
    EXPECT_EQ(f, 0.5f);
    vis_MPropSetValued(m, 1, 7.0);
    // The id set after the value turns the type's flag to 2.
    vis_MPropSetValueId(m, 1, 12);
    vis_MPropSetValueId(m, 2, 0); // id 0 does nothing
    EXPECT_EQ(Flag(m, 1), 2);
    EXPECT_EQ(Flag(m, 2), 0);
    // A type set by id writes nothing when read as doubles.
    EXPECT_EQ(Doubles(m, 1, 1)[0], -99.0);
    int id = 0;
    vis_MPropValueId(m, 1, &id);
    EXPECT_EQ(id, 12);
    id = -1;
    // Type 7 has no id, so id stays -1.
    vis_MPropValueId(m, 7, &id);
    EXPECT_EQ(id, -1);
    vis_MPropSetValuei(m, 31, 3);
    int types[39];
    int count = 0;
    // Only set types are listed, in ascending order; type 2 is missing because its id 0 was
    // ignored. types holds one slot per table entry.
    vis_MPropValueList(m, &count, types);
    EXPECT_EQ(std::vector<int>(types, types + count), (std::vector<int>{0, 1, 7, 31}));
    expectNoReport();

    struct Refusal
    {
        const char* name;
        int code;
        const char* detail;
    };
    // Each refused call adds one report, in call order, which the loop below matches one by one.
    vis_MPropValueFlag(m, -1, &count);
    vis_MPropSetValued(m, 39, 1.0);
    // Type 31 holds an int, so a double is refused. Type 0 holds a double, so an int is refused.
    vis_MPropSetValued(m, 31, 1.0);
    vis_MPropSetValuei(m, 0, 1);
    vis_MPropSetValueId(m, 18, 4);
    vis_MPropDef(m, 6);
    vis_MPropReDef(m, -1);
    vis_MPropSetParami(m, 3, 1);
    const Refusal expected[] = {
        {"vis_MPropValueFlag", SYS_ERROR_ENUM, "type= -1"},
        {"vis_MPropSetValued", SYS_ERROR_ENUM, "type= 39"},
        {"vis_MPropSetValued", SYS_ERROR_OPERATION, "Improper data type, type= 31"},
        {"vis_MPropSetValuei", SYS_ERROR_OPERATION, "Improper data type, type= 0"},
        {"vis_MPropSetValueId", SYS_ERROR_OPERATION, "Improper data type, type= 18"},
        {"vis_MPropDef", SYS_ERROR_ENUM, "proptype= 6"},
        {"vis_MPropReDef", SYS_ERROR_ENUM, "proptype= -1"},
        {"vis_MPropSetParami", SYS_ERROR_ENUM, "type= 3"},
    };
    ASSERT_EQ(reports().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(reports()[i].name, expected[i].name) << i;
        EXPECT_EQ(reports()[i].code, expected[i].code) << i;
        EXPECT_EQ(reports()[i].detail, expected[i].detail) << i;
    }
    clearReports();
    // The refused Def and ReDef left both the type and the stored value.
    EXPECT_EQ(m->type, 0);
    EXPECT_EQ(Flag(m, 0), 1);

    // ReDef keeps the values, Def discards them.
    vis_MPropReDef(m, 2);
    EXPECT_EQ(m->type, 2);
    EXPECT_EQ(Flag(m, 0), 1);
    EXPECT_EQ(Flag(m, 1), 2);
    vis_MPropDef(m, 2);
    EXPECT_EQ(Flag(m, 0), 0);
    EXPECT_EQ(Flag(m, 1), 0);
    vis_MPropEnd(m);
}

TEST_F(KitMPropTest, Streams)
{
    vis_MProp* m = vis_MPropBegin();
    vis_MPropSetValuei(m, 31, 2);
    // The one int entry gives three words: flag 1, a zero, then value 2.
    EXPECT_EQ(Stream<int>(m, 1), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(Stream<double>(m, 2), std::vector<double>{});
    vis_MPropEnd(m);

    m = MakeMaterial();
    const std::vector<int> flags = Stream<int>(m, 0);
    ASSERT_EQ(flags.size(), 39u); // no terminator, no user part
    EXPECT_EQ(flags[31], 5);
    // The double types in ascending order: 0 stored, 1 by id, 7 and 11 stored.
    const std::vector<double> doubles = Stream<double>(m, 2);
    // Each stored entry is its flag, a zero and its values: type 0 takes 1+2 = 3 words, type 7
    // takes 3+2 = 5 and type 11 takes 21+2 = 23. Type 1, set by curve, is only flag 2 and id 12,
    // which is 2 words.
    ASSERT_EQ(doubles.size(), 3u + 2u + 5u + 23u);
    EXPECT_EQ(std::vector<double>(doubles.begin(), doubles.begin() + 5), (std::vector<double>{1, 0, 7.85e-9, 2, 12}));
    int words = -1;
    vis_MPropStreamSize(m, 3, &words);
    // Kind 3 holds nothing for this material.
    EXPECT_EQ(words, 0);

    vis_MProp* loaded = vis_MPropBegin();
    vis_MPropDef(loaded, 2);
    const std::vector<int> ints = Stream<int>(m, 1);
    // Flags go in first; the report in the short-stream case below names type 11, so the double
    // stream is read entry by entry.
    vis_MPropStreamLoad(loaded, 0, 39, flags.data());
    vis_MPropStreamLoad(loaded, 1, static_cast<int>(ints.size()), ints.data());
    vis_MPropStreamLoad(loaded, 2, static_cast<int>(doubles.size()), doubles.data());
    expectNoReport();
    EXPECT_EQ(Stream<double>(loaded, 2), doubles);
    EXPECT_EQ(Stream<int>(loaded, 1), ints);
    int id = 0;
    vis_MPropValueId(loaded, 1, &id);
    EXPECT_EQ(id, 12);
    vis_MPropEnd(loaded);

    // A stream that ends before its entries do is refused.
    loaded = vis_MPropBegin();
    vis_MPropStreamLoad(loaded, 0, 39, flags.data());
    // Twenty words cover types 0, 1 and 7 (3+2+5 = 10), but type 11 needs 23 of the 10 left. Type
    // 11 is refused while the entries before it remain.
    vis_MPropStreamLoad(loaded, 2, 20, doubles.data());
    expectReport("vis_MPropStreamLoad", SYS_ERROR_VALUE, "Stream too short, type= 11");
    EXPECT_EQ(Flag(loaded, 7), 1);
    EXPECT_EQ(Flag(loaded, 11), 0);
    vis_MPropEnd(loaded);

    // The old layout: the values follow one another without flags and ids.
    loaded = vis_MPropBegin();
    // This parameter selects the old layout: the flag slots give value counts, and the streams
    // hold bare values.
    vis_MPropSetParami(loaded, 1, 1);
    std::vector<int> slots(39, 0);
    slots[31] = 1;
    slots[7] = 3;
    vis_MPropStreamLoad(loaded, 0, 39, slots.data());
    const int two = 2;
    vis_MPropStreamLoad(loaded, 1, 1, &two);
    const double moduli[3] = {1, 2, 3};
    vis_MPropStreamLoad(loaded, 2, 3, moduli);
    expectNoReport();
    EXPECT_EQ(Flag(loaded, 31), 1);
    std::vector<int> values(1);
    vis_ValueStoreValueInteger(&loaded->store, "get", 31, values.data());
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(Doubles(loaded, 7, 3), (std::vector<double>{1, 2, 3}));
    vis_MPropEnd(loaded);
    vis_MPropEnd(m);
}

TEST_F(KitMPropTest, CopyAndAllocationFailures)
{
    vis_MProp* m = MakeMaterial();
    vis_MProp* copy = vis_MPropBegin();
    // copy holds type 5 beforehand; its flag reads 0 after the copy, so the copy replaces the
    // values and does not merge them.
    vis_MPropSetValued(copy, 5, 0.1);
    vis_MPropCopy(copy, m);
    // Copying onto itself gives no report and changes nothing checked below.
    vis_MPropCopy(copy, copy);
    expectNoReport();
    EXPECT_EQ(copy->type, 2);
    EXPECT_EQ(Flag(copy, 5), 0);
    EXPECT_EQ(Stream<int>(copy, 0), Stream<int>(m, 0));
    EXPECT_EQ(Stream<int>(copy, 1), Stream<int>(m, 1));
    EXPECT_EQ(Stream<double>(copy, 2), Stream<double>(m, 2));
    int id = 0;
    vis_MPropGetId(copy, &id);
    char name[VIS_NAME_SIZE];
    vis_MPropGetName(copy, name);
    // The copy also takes the id and the name.
    EXPECT_EQ(std::to_string(id) + name, "3STEEL");
    vis_MPropEnd(copy);
    vis_MPropEnd(m);

    failAllocation(1);
    EXPECT_EQ(vis_MPropBegin(), nullptr);
    expectReport("MProp", SYS_ERROR_MEMORY, "Creation Failure");
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_MProp* made = MakeMaterial();
        vis_MProp* other = vis_MPropBegin();
        if (made && other)
            vis_MPropCopy(other, made);
        vis_MPropEnd(other);
        vis_MPropEnd(made);
    }, [this] { clearReports(); }));
    clearReports();
}

} // namespace

} // namespace m_prop_test
