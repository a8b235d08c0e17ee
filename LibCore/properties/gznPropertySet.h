#pragma once
// A named bag of key/value pairs with a class-type text. Keys iterate in code-unit order.
#include <map>
#include <vector>

#include "LibCore/gznObject.h"
#include "LibCore/gznString.h"
#include "LibCore/properties/gznVariant.h"

namespace gzn {

class PropertySet : public Object
{
public:
    explicit PropertySet(const String& classType);
    ~PropertySet() override;

    String classType() const { return m_classType; }
    // Inserts the pair, or replaces the value of an existing key.
    void setValue(const String& key, const Variant& value);
    std::vector<String> keys() const;
    // In the order of keys(), index by index.
    std::vector<Variant> values() const;

private:
    String m_classType;
    std::map<String, Variant> m_values;
};

} // namespace gzn
