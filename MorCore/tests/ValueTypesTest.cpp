/*
 * Tests the component value types against the foundation: Variant and property set collections
 * convert both ways with types and values kept, component checks on Variant reads and Color3f
 * components report before anything else, and DataStateSpec and the error holder behave as values.
 * Failures are caught as exceptions under the throw action, and a few checks switch to continue to
 * see what the code returns after a report.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "MorCore/values/Color3f.h"
#include "MorCore/values/DataStateSpec.h"
#include "MorCore/Error.h"
#include "MorCore/values/PropertyConvert_p.h"
#include "MorCore/values/PropertySet.h"
#include "MorCore/values/Variant.h"
#include "MorCore/values/Vec3d.h"

namespace value_types_test {

using mor::Str;
using mor::Variant;

namespace {

// Installs a failed-assert action for its lifetime and restores the previous one on destruction.
class ActionScope
{
public:
    explicit ActionScope(gzn::FailedAssertAction action) : m_previous(gzn::failedAssertAction())
    {
        gzn::setFailedAssertAction(action);
    }
    ~ActionScope() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// Returns the text of the first failed assert raised by action, or an empty string when none
// fires; under throw the first failure ends the action, so later checks never run.
std::string firstFailure(const std::function<void()>& action)
{
    ActionScope throwing(gzn::THROW);
    try {
        action();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return std::string();
}

// Compares the types first, then the values read with the matching getter, recursing into arrays
// element by element.
bool sameVariant(const Variant& a, const Variant& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Variant::INVALID: return true;
    case Variant::INT: return a.getInt() == b.getInt();
    case Variant::UINT: return a.getUInt() == b.getUInt();
    case Variant::DOUBLE: return a.getDouble() == b.getDouble();
    case Variant::FLOAT: return a.getFloat() == b.getFloat();
    case Variant::BOOL: return a.getBool() == b.getBool();
    case Variant::VEC3D: return a.getVec3d() == b.getVec3d();
    case Variant::COLOR3F: {
        const mor::Color3f x = a.getColor3f();
        const mor::Color3f y = b.getColor3f();
        return x.r() == y.r() && x.g() == y.g() && x.b() == y.b();
    }
    case Variant::STRING: return a.getString() == b.getString();
    case Variant::ARRAY: {
        const std::vector<Variant> x = a.getArray();
        const std::vector<Variant> y = b.getArray();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameVariant(x[i], y[i]))
                return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace

TEST(MorVariant, ConvertsToTheFoundationAndBack)
{
    // Units above ASCII and the largest 16-bit unit must cross the conversion unchanged.
    const std::wstring units = {L'A', L'\x00E9', L'\x263A', L'\xFFFF'};
    const Variant values[] = {
        Variant(),
        Variant(-7),
        Variant(7u),
        Variant(0.1),
        Variant(0.5f),
        Variant(true),
        Variant(mor::UNDEFINED_VEC3D),
        Variant(mor::Color3f(0.0f, 0.5f, 1.0f)),
        Variant(Str(units)),
        Variant(std::vector<Variant>{
            Variant(1), Variant(Str("s")),
            Variant(std::vector<Variant>{Variant(mor::Color3f(1.0f, 0.0f, 0.0f)),
                                         Variant(mor::Color3f(0.0f, 0.0f, 1.0f))})}),
    };
    for (const Variant& v : values) {
        SCOPED_TRACE(static_cast<int>(v.type()));
        const gzn::Variant g = mor::toGznVariant(v);
        // The foundation's type number equals the component enum value for every kind.
        EXPECT_EQ(g.type(), static_cast<int>(v.type()));
        EXPECT_TRUE(sameVariant(mor::fromGznVariant(g), v));
    }
    EXPECT_EQ(mor::toGznVariant(Variant(Str(units))).getString(), gzn::String(units));
    EXPECT_FALSE(mor::toGznVariant(Variant()).isValid());
    // The undefined vector's x is the largest finite double.
    EXPECT_EQ(mor::UNDEFINED_VEC3D.x, 1.7976931348623157e308);
}

TEST(MorVariant, WrongTypeReadsReportTheComponentCheckFirst)
{
    const Variant v(3);
    // The component check runs before the foundation's, so its expression text is the first
    // failure.
    const std::string text = firstFailure([&] { v.getDouble(); });
    EXPECT_NE(text.find("Expression: type() == DOUBLE"), std::string::npos) << text;
    EXPECT_NE(firstFailure([&] { v.getString(); }).find("type() == STRING"), std::string::npos);
    EXPECT_EQ(firstFailure([&] { v.getInt(); }), std::string());

    // Under CONTINUE the foundation's reading of the bytes at hand is the answer.
    ActionScope continuing(gzn::CONTINUE);
    // Under continue, an empty array read as bool gives false, the foundation's reading of
    // whatever it holds.
    EXPECT_FALSE(Variant(std::vector<Variant>{}).getBool());
}

TEST(MorColor3f, ComponentChecks)
{
    // Red is checked first, so with both red and blue out of range only red is reported.
    EXPECT_NE(firstFailure([] { mor::Color3f(1.5f, 0.5f, -0.1f); })
                  .find("Red component must be in the 0.0 -> 1.0 range"),
              std::string::npos);
    // With red valid, the blue check fires, and its text quotes the range expression.
    EXPECT_NE(firstFailure([] { mor::Color3f(0.5f, 0.5f, -0.1f); })
                  .find("Expression: b >= 0.0f && b <= 1.0f"),
              std::string::npos);
    // NaN fails the green range check because every comparison with NaN is false.
    EXPECT_NE(firstFailure([] { mor::Color3f(0.5f, NAN, 0.5f); }).find("Green component"), std::string::npos);
    EXPECT_EQ(firstFailure([] { mor::Color3f(0.0f, 1.0f, 0.5f); }), std::string());

    ActionScope continuing(gzn::CONTINUE);
    // Under continue the out-of-range values are stored as given, not clamped.
    const mor::Color3f kept(1.5f, 0.5f, -0.1f);
    EXPECT_EQ(kept.r(), 1.5f);
    EXPECT_EQ(kept.b(), -0.1f);

    // Out-of-range foundation colours are copied without a check.
    EXPECT_EQ(firstFailure([] { mor::fromGznColor3f(gzn::Color3f(1.5f, 0.5f, -0.1f)); }), std::string());
    const mor::Color3f copied = mor::fromGznColor3f(gzn::Color3f(1.5f, 0.5f, -0.1f));
    EXPECT_EQ(copied.r(), 1.5f);
    EXPECT_EQ(copied.b(), -0.1f);
}

TEST(MorPropertySetCollection, ConvertsSetBySetAndKeyByKey)
{
    mor::PtrRef<mor::PropertySetCollection> empty(new mor::PropertySetCollection());
    gzn::ref<gzn::PropertySetCollection> converted = mor::toGznPropertySetCollection(*empty);
    ASSERT_TRUE(converted.notNull());
    // An empty collection still converts to a non-null collection, with no sets.
    EXPECT_EQ(converted->count(), 0u);

    mor::PtrRef<mor::PropertySetCollection> collection(new mor::PropertySetCollection());
    mor::PtrRef<mor::PropertySet> set(new mor::PropertySet(Str("Display")));
    set->setValue(Str("b"), Variant(2));
    set->setValue(Str("a"), Variant(Str("text")));
    collection->addPropertySet(set.get());
    collection->addPropertySet(new mor::PropertySet(Str("Other")));
    // The collection holds its own reference, alongside the test's set holder.
    EXPECT_EQ(set->refCount(), 2);

    converted = mor::toGznPropertySetCollection(*collection);
    ASSERT_EQ(converted->count(), 2u);
    const gzn::PropertySet* first = converted->propertySet(0);
    EXPECT_EQ(first->classType(), gzn::String("Display"));
    const std::vector<gzn::String> keys = first->keys();
    ASSERT_EQ(keys.size(), 2u);
    // Keys come out sorted, a before b, though b was set first, and the values follow the same
    // order.
    EXPECT_EQ(keys[0], gzn::String("a"));
    EXPECT_EQ(first->values()[0].getString(), gzn::String("text"));
    EXPECT_EQ(first->values()[1].getInt(), 2);
    EXPECT_EQ(converted->propertySet(1)->classType(), gzn::String("Other"));
    // An index past the end gives null.
    EXPECT_EQ(collection->propertySet(2), nullptr);
}

TEST(DataStateSpec, DefaultsAndCopies)
{
    mor::ug::DataStateSpec spec;
    EXPECT_TRUE(spec.scalarResultIds().empty());
    EXPECT_TRUE(spec.vectorResultIds().empty());
    EXPECT_TRUE(spec.displacementResultIds().empty());
    EXPECT_TRUE(spec.symmetricTensorResultIds().empty());
    EXPECT_FALSE(spec.loadTransformation());
    EXPECT_TRUE(spec.elementSetIds().empty());

    std::vector<int> ids{3, 1, 2};
    spec.setScalarResultIds(ids);
    spec.setVectorResultIds({4});
    spec.setDisplacementResultIds({5, 6});
    spec.setSymmetricTensorResultIds({7});
    // The setter copied the vector, so appending 9 afterwards leaves the spec at 3, 1, 2.
    ids.push_back(9);
    EXPECT_EQ(spec.scalarResultIds(), (std::vector<int>{3, 1, 2}));
    // The getter returns a copy, so clearing it leaves three ids in the spec.
    std::vector<int> copy = spec.scalarResultIds();
    copy.clear();
    EXPECT_EQ(spec.scalarResultIds().size(), 3u);
    EXPECT_EQ(spec.vectorResultIds(), std::vector<int>{4});
    EXPECT_EQ(spec.displacementResultIds(), (std::vector<int>{5, 6}));
    EXPECT_EQ(spec.symmetricTensorResultIds(), std::vector<int>{7});

    // The copy keeps its ids after the original's are cleared.
    mor::ug::DataStateSpec other(spec);
    spec.setScalarResultIds({});
    EXPECT_EQ(other.scalarResultIds().size(), 3u);
}

TEST(ErrorHolder, SetErrorCodeIsNullSafe)
{
    mor::ug::Error error;
    EXPECT_EQ(error.code(), mor::ug::ERR_NONE);
    // The test pins ERR_FILE_READ to code 5.
    mor::ug::setErrorCode(&error, mor::ug::ERR_FILE_READ);
    EXPECT_EQ(error.code(), 5);
    // A null holder is accepted, and the call does nothing.
    mor::ug::setErrorCode(nullptr, mor::ug::ERR_FILE_READ);
}

} // namespace value_types_test
