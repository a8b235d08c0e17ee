/*
 * Wraps a heap-allocated foundation variant, one per object, and converts points, colours, text
 * and arrays on the way in and out through the PropertyConvert_p helpers. Typed getters assert the
 * tag and then read the foundation value, rebuilding structured values as component-layer objects
 * on every call.
 */
#include "MorCore/values/Variant.h"

#include "LibCore/gznAssert.h"
#include "LibCore/properties/gznVariant.h"
#include "MorCore/values/PropertyConvert_p.h"

namespace mor {

Variant::Variant()
    : m_p(new gzn::Variant())
{
}

Variant::Variant(const Variant& other)
    : m_p(new gzn::Variant(*other.m_p))
{
}

Variant::Variant(int value)
    : m_p(new gzn::Variant(value))
{
}

Variant::Variant(unsigned int value)
    : m_p(new gzn::Variant(value))
{
}

Variant::Variant(double value)
    : m_p(new gzn::Variant(value))
{
}

Variant::Variant(float value)
    : m_p(new gzn::Variant(value))
{
}

Variant::Variant(bool value)
    : m_p(new gzn::Variant(value))
{
}

Variant::Variant(const Vec3d& value)
    : m_p(new gzn::Variant(toGznVec3d(value)))
{
}

Variant::Variant(const Color3f& value)
    : m_p(new gzn::Variant(toGznColor3f(value)))
{
}

Variant::Variant(const Str& value)
    : m_p(new gzn::Variant(toGznString(value)))
{
}

Variant::Variant(const std::vector<Variant>& items)
{
    std::vector<gzn::Variant> converted;
    converted.reserve(items.size());
    for (const Variant& item : items)
        converted.push_back(*item.m_p);
    m_p.reset(new gzn::Variant(converted));
}

Variant::~Variant() = default;

// Assigns into this object's own foundation variant instead of taking over the other's pointer.
Variant& Variant::operator=(const Variant& other)
{
    if (this != &other)
        *m_p = *other.m_p;
    return *this;
}

Variant::Type Variant::type() const
{
    const int code = m_p->type();
    // The foundation's code is cast straight to Type, so both enums must number the same kinds
    // 0..9 alike; any code outside that range fails an assertion and reads as INVALID.
    if (code < INVALID || code > ARRAY) {
        GZN_FAIL("Unhandled variant type");
        return INVALID;
    }
    return static_cast<Type>(code);
}

int Variant::getInt() const
{
    GZN_ASSERT(type() == INT);
    return m_p->getInt();
}

unsigned int Variant::getUInt() const
{
    GZN_ASSERT(type() == UINT);
    return m_p->getUInt();
}

double Variant::getDouble() const
{
    GZN_ASSERT(type() == DOUBLE);
    return m_p->getDouble();
}

float Variant::getFloat() const
{
    GZN_ASSERT(type() == FLOAT);
    return m_p->getFloat();
}

bool Variant::getBool() const
{
    GZN_ASSERT(type() == BOOL);
    return m_p->getBool();
}

Vec3d Variant::getVec3d() const
{
    GZN_ASSERT(type() == VEC3D);
    return fromGznVec3d(m_p->getVec3d());
}

Color3f Variant::getColor3f() const
{
    GZN_ASSERT(type() == COLOR3F);
    // Goes through fromGznColor3f, so a stored colour outside 0..1 comes back without a second
    // assertion.
    return fromGznColor3f(m_p->getColor3f());
}

Str Variant::getString() const
{
    GZN_ASSERT(type() == STRING);
    return fromGznString(m_p->getString());
}

std::vector<Variant> Variant::getArray() const
{
    GZN_ASSERT(type() == ARRAY);
    // Every call converts the whole array again, recursing through fromGznVariant for nested
    // arrays; callers that loop over it should keep the result.
    const std::vector<gzn::Variant> items = m_p->getArray();
    std::vector<Variant> converted;
    converted.reserve(items.size());
    for (const gzn::Variant& item : items)
        converted.push_back(fromGznVariant(item));
    return converted;
}

} // namespace mor
