#pragma once
// A class-type text and key/value pairs (keys in code-unit order), and an ordered
// collection of such sets. The collection holds one reference on each set.
#include <cstddef>
#include <map>
#include <vector>

#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorCore/values/Variant.h"

namespace mor {

class PropertySet : public RefCountedObject
{
public:
    explicit PropertySet(const Str& classType);
    ~PropertySet() override;

    Str classType() const { return m_classType; }
    // Inserts the pair or replaces the value of an existing key.
    void setValue(const Str& key, const Variant& value);
    std::vector<Str> keys() const;
    // In the order of keys(), index by index.
    std::vector<Variant> values() const;

private:
    Str m_classType;
    std::map<Str, Variant> m_values;
};

class PropertySetCollection : public RefCountedObject
{
public:
    PropertySetCollection();
    ~PropertySetCollection() override;

    void addPropertySet(PropertySet* propertySet);
    std::size_t count() const { return m_propertySets.size(); }
    // The set at the index; null for an index at or beyond count().
    PropertySet* propertySet(std::size_t index) const;

private:
    std::vector<PtrRef<PropertySet>> m_propertySets;
};

} // namespace mor
