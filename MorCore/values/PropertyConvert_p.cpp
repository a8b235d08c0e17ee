/*
 * Translates the component layer's values into the foundation's and back. The variant conversions
 * switch on the type tag and recurse into arrays, so nested arrays convert element by element at
 * any depth. Property sets and collections convert only toward the foundation, each becoming a new
 * reference-counted object filled entry by entry.
 */
#include "MorCore/values/PropertyConvert_p.h"

#include <algorithm>
#include <vector>

#include "LibCore/gznAssert.h"

namespace mor {

gzn::Vec3d toGznVec3d(const Vec3d& value)
{
    return gzn::Vec3d(value.x, value.y, value.z);
}

Vec3d fromGznVec3d(const gzn::Vec3d& value)
{
    return Vec3d(value.x, value.y, value.z);
}

gzn::Color3f toGznColor3f(const Color3f& value)
{
    return gzn::Color3f(value.r(), value.g(), value.b());
}

Color3f fromGznColor3f(const gzn::Color3f& value)
{
    // A colour outside 0..1 or with a NaN skips the checking constructor, so coming back from the
    // foundation raises no assertion; (1.5, 0, 0) arrives unchanged.
    if (value.isValid())
        return Color3f(value.r(), value.g(), value.b());
    Color3f unchecked;
    unchecked.r() = value.r();
    unchecked.g() = value.g();
    unchecked.b() = value.b();
    return unchecked;
}

gzn::Variant toGznVariant(const Variant& value)
{
    switch (value.type()) {
    case Variant::INT: return gzn::Variant(value.getInt());
    case Variant::UINT: return gzn::Variant(value.getUInt());
    case Variant::DOUBLE: return gzn::Variant(value.getDouble());
    case Variant::FLOAT: return gzn::Variant(value.getFloat());
    case Variant::BOOL: return gzn::Variant(value.getBool());
    case Variant::VEC3D: return gzn::Variant(toGznVec3d(value.getVec3d()));
    case Variant::COLOR3F: return gzn::Variant(toGznColor3f(value.getColor3f()));
    case Variant::STRING: return gzn::Variant(toGznString(value.getString()));
    // Items convert through this same function, so an array of arrays recurses; an empty array
    // gives an empty foundation array.
    case Variant::ARRAY: {
        const std::vector<Variant> items = value.getArray();
        std::vector<gzn::Variant> converted;
        converted.reserve(items.size());
        for (const Variant& item : items)
            converted.push_back(toGznVariant(item));
        return gzn::Variant(converted);
    }
    // INVALID, and any tag not listed, yields an empty foundation variant.
    default: return gzn::Variant();
    }
}

Variant fromGznVariant(const gzn::Variant& value)
{
    switch (value.type()) {
    case gzn::Variant::INT: return Variant(value.getInt());
    case gzn::Variant::UINT: return Variant(value.getUInt());
    case gzn::Variant::DOUBLE: return Variant(value.getDouble());
    case gzn::Variant::FLOAT: return Variant(value.getFloat());
    case gzn::Variant::BOOL: return Variant(value.getBool());
    case gzn::Variant::VEC3D: return Variant(fromGznVec3d(value.getVec3d()));
    case gzn::Variant::COLOR3F: return Variant(fromGznColor3f(value.getColor3f()));
    case gzn::Variant::STRING: return Variant(fromGznString(value.getString()));
    case gzn::Variant::ARRAY: {
        const std::vector<gzn::Variant> items = value.getArray();
        std::vector<Variant> converted;
        converted.reserve(items.size());
        for (const gzn::Variant& item : items)
            converted.push_back(fromGznVariant(item));
        return Variant(converted);
    }
    default: return Variant();
    }
}

// Keys and values are paired by index: keys() and values() walk the same map in the same order, so
// index i of each belongs to one entry.
gzn::ref<gzn::PropertySet> toGznPropertySet(const PropertySet& propertySet)
{
    const std::vector<Str> srcKeys = propertySet.keys();
    const std::vector<Variant> srcValues = propertySet.values();
    GZN_ASSERT(srcKeys.size() == srcValues.size());
    gzn::ref<gzn::PropertySet> result(new gzn::PropertySet(toGznString(propertySet.classType())));
    // Stopping at the shorter length keeps indexing in bounds even when the assertion above does
    // not halt execution.
    const std::size_t n = std::min(srcKeys.size(), srcValues.size());
    for (std::size_t i = 0; i < n; ++i)
        result->setValue(toGznString(srcKeys[i]), toGznVariant(srcValues[i]));
    return result;
}

gzn::ref<gzn::PropertySetCollection> toGznPropertySetCollection(const PropertySetCollection& collection)
{
    gzn::ref<gzn::PropertySetCollection> result(new gzn::PropertySetCollection());
    const std::size_t n = collection.count();
    for (std::size_t i = 0; i < n; ++i) {
        const PropertySet* set = collection.propertySet(i);
        GZN_ASSERT(set);
        // Null entries are skipped, so the result can hold fewer sets than count() reports; the
        // remaining sets keep their order.
        if (!set)
            continue;
        gzn::ref<gzn::PropertySet> converted = toGznPropertySet(*set);
        result->addPropertySet(converted.p());
    }
    return result;
}

} // namespace mor
