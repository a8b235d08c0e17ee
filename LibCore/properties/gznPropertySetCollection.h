#pragma once
// An ordered list of property sets; each set is held by one reference.
#include <cstddef>
#include <vector>

#include "LibCore/gznObject.h"
#include "LibCore/properties/gznPropertySet.h"

namespace gzn {

class PropertySetCollection : public Object
{
public:
    PropertySetCollection();
    ~PropertySetCollection() override;

    void addPropertySet(PropertySet* propertySet);
    std::size_t count() const { return m_propertySets.size(); }
    // The set at the index (kept alive by the collection); null after a failed index check.
    PropertySet* propertySet(std::size_t index) const;

private:
    std::vector<ref<PropertySet>> m_propertySets;
};

} // namespace gzn
