/*
 * Stores a property set as a class-type text plus a sorted map, and a collection as a vector of
 * counted references to sets. keys() and values() iterate the same map, so their indices line up.
 */
#include "MorCore/values/PropertySet.h"

namespace mor {

PropertySet::PropertySet(const Str& classType)
    : m_classType(classType)
{
}

PropertySet::~PropertySet() = default;

void PropertySet::setValue(const Str& key, const Variant& value)
{
    // operator[] first inserts a default variant for a new key, then assigns; a duplicate key
    // overwrites its value and the key count stays the same.
    m_values[key] = value;
}

std::vector<Str> PropertySet::keys() const
{
    std::vector<Str> result;
    result.reserve(m_values.size());
    for (const auto& kv : m_values)
        result.push_back(kv.first);
    return result;
}

std::vector<Variant> PropertySet::values() const
{
    std::vector<Variant> result;
    result.reserve(m_values.size());
    for (const auto& kv : m_values)
        result.push_back(kv.second);
    return result;
}

PropertySetCollection::PropertySetCollection() = default;

PropertySetCollection::~PropertySetCollection() = default;

void PropertySetCollection::addPropertySet(PropertySet* propertySet)
{
    m_propertySets.push_back(PtrRef<PropertySet>(propertySet));
}

PropertySet* PropertySetCollection::propertySet(std::size_t index) const
{
    // An out-of-range index gives null instead of failing; index 3 of a three-set collection
    // returns null.
    if (index >= m_propertySets.size())
        return nullptr;
    return m_propertySets[index].get();
}

} // namespace mor
