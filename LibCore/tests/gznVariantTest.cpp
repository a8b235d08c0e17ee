/*
 * Tests Variant, a tagged value that keeps scalar, vector, colour and string payloads as raw bytes
 * in data(), while arrays hold their elements apart with data() left empty. It also tests
 * PropertySet and PropertySetCollection. Typed getters assert that the stored type matches.
 * ThrowOnAssert switches the global failed-assert action to THROW so those assertions surface as
 * std::logic_error, and expressionOf pulls the asserted expression out of the message. Under
 * CONTINUE, the tests show what a mismatched read returns. PropertySet keeps its keys sorted by
 * code unit, and the collection holds one reference for each set added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/properties/gznVariant.h"

namespace gzn_variant_test {

using gzn::String;
using gzn::Variant;

namespace {

// Failed assertions throw while a test runs, so a wrong-type read is observable.
class ThrowOnAssert
{
public:
    // Saves the current action and sets THROW; the destructor restores it, so the change lasts
    // exactly for the guard's scope.
    ThrowOnAssert() : m_previous(gzn::failedAssertAction()) { gzn::setFailedAssertAction(gzn::THROW); }
    ~ThrowOnAssert() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

template <typename T>
std::vector<unsigned char> bytesOf(const T& value)
{
    // Copies the value's bytes in memory order, which is what data() holds for a Variant built
    // from the same value.
    std::vector<unsigned char> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// Returns the rest of the line after "Expression: ", or an empty string if the key is absent. If
// no newline follows, end is npos and substr takes everything up to the end.
std::string expressionOf(const std::logic_error& e)
{
    const std::string text = e.what();
    const std::string key = "Expression: ";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    const std::size_t end = text.find('\n', at);
    return text.substr(at + key.size(), end - at - key.size());
}

} // namespace

TEST(Variant, TypesBytesAndDisplayNames)
{
    const Variant none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.type(), Variant::INVALID);
    // An invalid Variant holds no bytes.
    EXPECT_TRUE(none.data().empty());

    EXPECT_EQ(Variant(-5).data(), bytesOf<int>(-5));
    EXPECT_EQ(Variant(7u).data(), bytesOf<unsigned>(7u));
    EXPECT_EQ(Variant(0.1).data(), bytesOf<double>(0.1));
    EXPECT_EQ(Variant(0.5f).data(), bytesOf<float>(0.5f));
    // bool is stored as one byte, 1 or 0.
    EXPECT_EQ(Variant(true).data(), std::vector<unsigned char>{1});
    EXPECT_EQ(Variant(false).data(), std::vector<unsigned char>{0});
    const double xyz[3] = {1.0, 2.0, 3.0};
    std::vector<unsigned char> vecBytes(24);
    std::memcpy(vecBytes.data(), xyz, 24);
    // Vec3d is stored as three consecutive doubles, 24 bytes, and Color3f as three floats, 12
    // bytes.
    EXPECT_EQ(Variant(gzn::Vec3d(1.0, 2.0, 3.0)).data(), vecBytes);
    const float rgb[3] = {0.25f, 0.5f, 1.0f};
    std::vector<unsigned char> colourBytes(12);
    std::memcpy(colourBytes.data(), rgb, 12);
    EXPECT_EQ(Variant(gzn::Color3f(0.25f, 0.5f, 1.0f)).data(), colourBytes);

    const std::wstring units = {L'\x0048', L'\x20AC'};
    const Variant text{String(units)};
    // Strings are stored as two bytes per unit, low byte first, with no terminator: 0x0048 becomes
    // 48 00 and 0x20AC becomes AC 20.
    EXPECT_EQ(text.data(), (std::vector<unsigned char>{0x48, 0x00, 0xAC, 0x20}));
    EXPECT_EQ(text.getString(), String(units));

    // An empty String still makes a valid Variant, though with no bytes.
    const Variant empty{String()};
    EXPECT_TRUE(empty.isValid());
    EXPECT_TRUE(empty.data().empty());
    EXPECT_EQ(empty.getString(), String());

    const char* names[] = {"Invalid", "Int",     "Uint",   "Double", "Float",
                           "Bool",    "Vec3d",   "Color3f", "String", "Array"};
    // typeName maps codes 0 to 9 to these names; anything outside that range, negative included,
    // gives "Unhandled enum".
    for (int code = 0; code <= 9; ++code)
        EXPECT_EQ(Variant::typeName(code), String(names[code]));
    EXPECT_EQ(Variant::typeName(10), String("Unhandled enum"));
    EXPECT_EQ(Variant::typeName(-1), String("Unhandled enum"));
}

TEST(Variant, ValuesReadBack)
{
    EXPECT_EQ(Variant(-5).getInt(), -5);
    EXPECT_EQ(Variant(4000000000u).getUInt(), 4000000000u);
    EXPECT_EQ(Variant(0.1).getDouble(), 0.1);
    EXPECT_EQ(Variant(0.5f).getFloat(), 0.5f);
    EXPECT_TRUE(Variant(true).getBool());
    EXPECT_FALSE(Variant(false).getBool());
    const gzn::Vec3d v = Variant(gzn::Vec3d(1.0, -2.0, 3.5)).getVec3d();
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, -2.0);
    EXPECT_EQ(v.z, 3.5);
    const gzn::Color3f c = Variant(gzn::Color3f(0.25f, 0.5f, 1.0f)).getColor3f();
    EXPECT_EQ(c.r(), 0.25f);
    EXPECT_EQ(c.g(), 0.5f);
    EXPECT_EQ(c.b(), 1.0f);
}

TEST(Variant, ArraysAreDeepCopies)
{
    const std::vector<Variant> inner{Variant(String("x"))};
    Variant source(std::vector<Variant>{Variant(1), Variant(inner)});
    EXPECT_EQ(source.type(), Variant::ARRAY);
    // An array variant carries no bytes of its own.
    EXPECT_TRUE(source.data().empty());

    Variant copy(source);
    std::vector<Variant> items = copy.getArray();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].getInt(), 1);
    EXPECT_EQ(items[1].getArray()[0].getString(), String("x"));

    // Replacing the copy's array leaves the source's elements intact, so copying duplicated them
    // rather than sharing them.
    copy = Variant(std::vector<Variant>{Variant(2.0)});
    EXPECT_EQ(source.getArray().size(), 2u);
    EXPECT_EQ(source.getArray()[0].getInt(), 1);

    Variant a(3);
    Variant b(String("s"));
    // swap exchanges type and payload even between variants of different types.
    a.swap(b);
    EXPECT_EQ(a.getString(), String("s"));
    EXPECT_EQ(b.getInt(), 3);
}

TEST(Variant, ReadingTheWrongTypeAsserts)
{
    ThrowOnAssert guard;
    struct Case
    {
        const char* expected;
        void (*read)(const Variant&);
    };
    const Case cases[] = {
        {"m_type == INT", [](const Variant& v) { v.getInt(); }},
        {"m_type == UINT", [](const Variant& v) { v.getUInt(); }},
        {"m_type == DOUBLE", [](const Variant& v) { v.getDouble(); }},
        {"m_type == FLOAT", [](const Variant& v) { v.getFloat(); }},
        {"m_type == BOOL", [](const Variant& v) { v.getBool(); }},
        {"m_type == VEC3D", [](const Variant& v) { v.getVec3d(); }},
        {"m_type == COLOR3F", [](const Variant& v) { v.getColor3f(); }},
        {"m_type == STRING", [](const Variant& v) { v.getString(); }},
        {"m_type == ARRAY", [](const Variant& v) { v.getArray(); }},
    };
    // The String variant is the wrong type for every getter except getString, which is given the
    // int variant instead.
    const Variant wrongForAll[] = {Variant(String("text")), Variant(1)};
    for (const Case& c : cases) {
        const Variant& v = std::string(c.expected) == "m_type == STRING" ? wrongForAll[1] : wrongForAll[0];
        try {
            c.read(v);
            ADD_FAILURE() << "no assertion for " << c.expected;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(expressionOf(e), c.expected);
        }
    }
}

TEST(Variant, WrongTypeReadUnderContinueStaysInsideTheBytes)
{
    const gzn::FailedAssertAction previous = gzn::failedAssertAction();
    // CONTINUE lets a mismatched read return a value instead of throwing; the previous action is
    // restored at the end.
    gzn::setFailedAssertAction(gzn::CONTINUE);
    // One byte read as a double, eight as a 24-byte vector: never beyond the stored bytes.
    double fromOneByte = Variant(true).getDouble();
    // The single stored byte, 1, becomes the first byte of the double, and the remaining bytes are
    // zero.
    unsigned char expected[sizeof(double)] = {1};
    double expectedValue = 0.0;
    std::memcpy(&expectedValue, expected, sizeof expected);
    EXPECT_EQ(fromOneByte, expectedValue);
    // The double's eight bytes fill only x, so y stays zero.
    const gzn::Vec3d v = Variant(1.0).getVec3d();
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(Variant().getInt(), 0);
    // The int's four bytes read as two units give 5 and then 0.
    EXPECT_EQ(Variant(5).getString(), String(std::wstring{L'\x0005', L'\0'}));
    gzn::setFailedAssertAction(previous);
}

TEST(PropertySet, KeysInCodeUnitOrderAndReplacement)
{
    // Keys sort by code unit, so uppercase "B" precedes "a" and "b". Setting "a" again replaces
    // its value, leaving three keys and values aligned by index.
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(String("Case")));
    set->setValue(String("b"), Variant(1));
    set->setValue(String("a"), Variant(2));
    set->setValue(String("B"), Variant(3));
    set->setValue(String("a"), Variant(4));
    const std::vector<String> keys = set->keys();
    const std::vector<Variant> values = set->values();
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(keys[0], String("B"));
    EXPECT_EQ(keys[1], String("a"));
    EXPECT_EQ(keys[2], String("b"));
    EXPECT_EQ(values[1].getInt(), 4);
    EXPECT_EQ(set->classType(), String("Case"));
}

TEST(PropertySetCollection, HoldsOneReferencePerSet)
{
    gzn::ref<gzn::PropertySet> first(new gzn::PropertySet(String("A")));
    {
        gzn::ref<gzn::PropertySetCollection> collection(new gzn::PropertySetCollection());
        // Adding a set takes one reference: first goes from 1 to 2, and destroying the collection
        // at the end of the block brings it back to 1.
        collection->addPropertySet(first.p());
        collection->addPropertySet(new gzn::PropertySet(String("B")));
        EXPECT_EQ(collection->count(), 2u);
        EXPECT_EQ(first->refCount(), 2);
        EXPECT_EQ(collection->propertySet(0), first.p());
        EXPECT_EQ(collection->propertySet(1)->classType(), String("B"));

        const gzn::FailedAssertAction previous = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::CONTINUE);
        // Under CONTINUE, an index past the end returns nullptr, and adding nullptr leaves the
        // count unchanged.
        EXPECT_EQ(collection->propertySet(2), nullptr);
        collection->addPropertySet(nullptr);
        EXPECT_EQ(collection->count(), 2u);
        gzn::setFailedAssertAction(previous);
    }
    EXPECT_EQ(first->refCount(), 1);
}

} // namespace gzn_variant_test
