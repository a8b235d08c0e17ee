/*
 * Implements PropertySet, a key/value map with a class-type text, and PropertySetCollection, an
 * indexed list of such sets. Each set in the collection is held through a ref, so the collection
 * keeps it alive until the collection's own destructor releases it. Lookups by index return the
 * bare pointer and leave the count of references unchanged.
 */
#include "LibCore/properties/gznPropertySetCollection.h"

#include "LibCore/gznAssert.h"

namespace gzn {

PropertySet::PropertySet(const String& classType)
    : m_classType(classType)
{
}

PropertySet::~PropertySet() = default;

void PropertySet::setValue(const String& key, const Variant& value)
{
    // operator[] inserts a default-constructed value for a new key and then assigns, so a repeated
    // key overwrites its value.
    m_values[key] = value;
}

std::vector<String> PropertySet::keys() const
{
    std::vector<String> result;
    result.reserve(m_values.size());
    // std::map iteration is in key order, so keys() and values() line up index by index.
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

PropertySetCollection::~PropertySetCollection()
{
    // Release the sets before the base's count check runs.
    m_propertySets.clear();
}

void PropertySetCollection::addPropertySet(PropertySet* propertySet)
{
    GZN_ASSERT(propertySet);
    if (!propertySet)
        return;
    // Wrapping in a ref adds the collection's reference. A null pointer is refused after the
    // assertion, so no null entry is ever stored.
    m_propertySets.push_back(ref<PropertySet>(propertySet));
}

PropertySet* PropertySetCollection::propertySet(std::size_t index) const
{
    GZN_ASSERT(index < m_propertySets.size());
    if (index >= m_propertySets.size())
        return nullptr;
    // Returns the raw pointer without adding a reference, so it stays valid only while the set
    // remains in the collection.
    return m_propertySets[index].p();
}

} // namespace gzn
