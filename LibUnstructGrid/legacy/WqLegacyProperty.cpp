/*
 * Stores legacy property values as a type tag plus raw bytes, and organizes them into groups.
 * Every setter, and the text parser WqLegacyPropertyXmlValue, goes through Store, which releases a
 * held object reference before it replaces the bytes. Each reader checks the byte count with Holds
 * and then reads the bytes in its own layout, so no reader goes past the stored data, whatever the
 * tag says. A group owns its values and child groups, and it sizes its context list from the
 * class-type table in WqLegacyContextIdCount.
 */
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"

#include "LibCore/gznSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The components of a text cut at single spaces: two adjacent spaces give an empty
// component, a missing one reads as empty.
class Components
{
public:
    // For "1  2" the parts are "1", "" and "2". A trailing space adds an empty last part, and an
    // empty text gives one empty part.
    explicit Components(const WqString& text)
    {
        const wchar_t* p = text.GetPtr();
        const int n = text.GetLengthConst();
        int start = 0;
        for (int i = 0; p && i <= n; ++i) {
            if (i == n || p[i] == L' ') {
                m_parts.push_back(i > start ? text.Mid(start, i - start) : WqString(L""));
                start = i + 1;
            }
        }
    }
    // An index past the parts gives an empty text, so a missing component parses to the default
    // passed to ToInt or ToFloat.
    WqString operator[](std::size_t k) const { return k < m_parts.size() ? m_parts[k] : WqString(L""); }

private:
    std::vector<WqString> m_parts;
};

// Copies sizeof(T) bytes with no size check, so callers test Holds first. The memcpy reads the
// byte buffer whatever its alignment.
template <typename T> T ReadAs(const WqUbyteArray& data)
{
    T value{};
    std::memcpy(&value, data.GetData(), sizeof(T));
    return value;
}

} // namespace

// ------------------------------------------------------------------------------- values

WqPropertyValue::~WqPropertyValue()
{
    // A pointer-typed value holds the reference taken in SetPointer; it is given back here.
    if (m_type == WQ_PT_POINTER)
        WqRefCountClass::ReleaseSafe(GetPointer());
}

// The tag is reset and the bytes freed before the allocation. If Alloc throws, the value is left
// undefined and empty, so neither the destructor nor a later Store releases the old object a
// second time.
void WqPropertyValue::Store(int type, const void* bytes, int count)
{
    if (m_type == WQ_PT_POINTER)
        WqRefCountClass::ReleaseSafe(GetPointer());
    m_type = WQ_PT_UNDEFINED;
    m_data.Free();
    if (count > 0) {
        if (!m_data.Alloc(count, -1, true))
            throw std::bad_alloc();
        std::memcpy(m_data.GetData(), bytes, static_cast<std::size_t>(count));
    }
    m_type = type;
}

void WqPropertyValue::SetInt(int value)
{
    // Always four bytes, which is what GetInt checks with Holds(4).
    const std::int32_t v = value;
    Store(WQ_PT_INT, &v, sizeof(v));
}

void WqPropertyValue::SetFloat(float value)
{
    Store(WQ_PT_FLOAT, &value, sizeof(value));
}

void WqPropertyValue::SetBool(bool value)
{
    const std::uint8_t v = value ? 1 : 0;
    Store(WQ_PT_BOOL, &v, sizeof(v));
}

void WqPropertyValue::SetString(const WqString& value)
{
    const int n = value.GetLengthConst();
    // Each wchar_t keeps its low 16 bits, and one extra zero unit terminates the text. An empty
    // string therefore stores two zero bytes.
    std::vector<std::uint16_t> units(static_cast<std::size_t>(n) + 1, 0);
    const wchar_t* p = value.GetPtr();
    for (int i = 0; i < n; ++i)
        units[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(p[i]) & 0xFFFFu);
    Store(WQ_PT_STRING, units.data(), static_cast<int>(units.size() * sizeof(std::uint16_t)));
}

void WqPropertyValue::SetPointer(WqRefCountClass* object)
{
    // The reference is taken before Store releases the previous object. Setting the same object
    // again therefore keeps it alive through that release.
    WqRefCountClass::AddRefSafe(object);
    // The pointer's own bytes are the data, which GetPointer reads back.
    Store(WQ_PT_POINTER, &object, sizeof(object));
}

bool WqPropertyValue::WqLegacyPropertyXmlValue(const WqString& text, int type)
{
    // The text is cut into components once, whatever the type; only the multi-component types use
    // them.
    const Components c(text);
    switch (type) {
    case WQ_PT_UNDEFINED:
        return true;
    case WQ_PT_INT:
        SetInt(text.ToInt(0));
        return true;
    case WQ_PT_FLOAT:
        SetFloat(text.ToFloat(0.0f));
        return true;
    case WQ_PT_BOOL:
        SetBool(text.ToBool(false));
        return true;
    case WQ_PT_VECTOR: {
        // Stored as three doubles (24 bytes), the layout GetVector reads. "1 2" gives z = 0.
        const double v[3] = {c[0].ToFloat(0.0f), c[1].ToFloat(0.0f), c[2].ToFloat(0.0f)};
        Store(WQ_PT_VECTOR, v, sizeof(v));
        return true;
    }
    case WQ_PT_MATRIX: {
        // Sixteen doubles; components missing from the text become 0.
        double m[16];
        for (std::size_t k = 0; k < 16; ++k)
            m[k] = c[k].ToFloat(0.0f);
        Store(WQ_PT_MATRIX, m, sizeof(m));
        return true;
    }
    case WQ_PT_STRING:
        SetString(text);
        return true;
    case WQ_PT_COLOR: {
        // Each component keeps its low 8 bits, so "300 0 0" stores red 44.
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c[0].ToInt(0) & 0xFF),
                                     static_cast<std::uint8_t>(c[1].ToInt(0) & 0xFF),
                                     static_cast<std::uint8_t>(c[2].ToInt(0) & 0xFF)};
        Store(WQ_PT_COLOR, rgb, sizeof(rgb));
        return true;
    }
    case WQ_PT_RESULT_ID: {
        // The section is the whole rest after the first component and its space.
        const int space = text.Find(L' ');
        const WqString rest = space >= 0 ? text.Mid(space + 1) : WqString(L"");
        // "3 7" gives {3, 7}. "3" gives {3, -1}, because the section read from an empty rest
        // defaults to -1.
        const std::int32_t id[2] = {c[0].ToInt(0), rest.ToInt(-1)};
        Store(WQ_PT_RESULT_ID, id, sizeof(id));
        return true;
    }
    // The value ends up tagged as int or string, not as pointer, because SetInt and SetString
    // store their own type. No object reference is taken.
    case WQ_PT_POINTER:
        // References are stored by number when the whole text is one, else as text.
        if (text.IsNumber())
            SetInt(text.ToInt(0));
        else
            SetString(text);
        return true;
    // Nothing is stored: the value keeps its previous bytes and type, and the call still reports
    // success.
    case WQ_PT_RAW:
        gzn::consolePrint("Property WQ_PT_RAW not supported in Xml.");
        return true;
    case WQ_PT_COLOR_RGBA: {
        // Four floats (16 bytes); missing components are 0.
        const float rgba[4] = {c[0].ToFloat(0.0f), c[1].ToFloat(0.0f), c[2].ToFloat(0.0f), c[3].ToFloat(0.0f)};
        Store(WQ_PT_COLOR_RGBA, rgba, sizeof(rgba));
        return true;
    }
    case WQ_PT_PART_ITEM: {
        // The text lists the model before the state.
        // Zeroed first, so the record's padding bytes are stored as zeros too.
        WqPartItem item;
        std::memset(static_cast<void*>(&item), 0, sizeof(item));
        item.modelId = c[0].ToInt(0);
        item.stateId = c[1].ToInt(0);
        item.geometryId = c[2].ToInt(0);
        item.partId = c[3].ToInt(0);
        item.itemIndex = c[4].ToInt(0);
        // Only the low 8 bits of the sixth component are kept.
        item.itemSubIndex = static_cast<std::uint8_t>(c[5].ToInt(0) & 0xFF);
        Store(WQ_PT_PART_ITEM, &item, sizeof(item));
        return true;
    }
    default:
        // The value is left unchanged.
        gzn::consolePrint("Unknown property type");
        return false;
    }
}

int WqPropertyValue::GetInt() const
{
    return Holds(4) ? ReadAs<std::int32_t>(m_data) : 0;
}

float WqPropertyValue::GetFloat() const
{
    return Holds(4) ? ReadAs<float>(m_data) : 0.0f;
}

bool WqPropertyValue::GetBool() const
{
    // Any non-zero first byte reads as true, whatever the type.
    return Holds(1) && m_data[0] != 0;
}

WqColorRGB WqPropertyValue::GetColor() const
{
    // Black (all zero) when fewer than three bytes are stored.
    WqColorRGB color;
    if (Holds(3)) {
        color.red = m_data[0];
        color.green = m_data[1];
        color.blue = m_data[2];
    }
    return color;
}

WqResultID WqPropertyValue::GetResultID() const
{
    if (!Holds(8))
        return WqResultID();
    std::int32_t ids[2];
    std::memcpy(ids, m_data.GetData(), sizeof(ids));
    return WqResultID(ids[0], ids[1]);
}

WqVector WqPropertyValue::GetVector() const
{
    if (!Holds(24))
        return WqVector();
    double v[3];
    std::memcpy(v, m_data.GetData(), sizeof(v));
    return WqVector(v[0], v[1], v[2]);
}

WqString WqPropertyValue::GetString() const
{
    // Units up to the first zero, never past the stored bytes.
    const int n = m_data.GetCount() / 2;
    // An odd trailing byte is ignored, because n counts whole 16-bit units.
    std::vector<wchar_t> text;
    text.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        std::uint16_t u;
        std::memcpy(&u, m_data.GetData() + 2 * i, sizeof(u));
        if (u == 0)
            break;
        text.push_back(static_cast<wchar_t>(u));
    }
    // The terminator is added here, so the constructor gets a terminated text even when the stored
    // units hold no zero.
    text.push_back(0);
    return WqString(text.data());
}

WqPartItem WqPropertyValue::GetPartItem() const
{
    return Holds(static_cast<int>(sizeof(WqPartItem))) ? ReadAs<WqPartItem>(m_data) : WqPartItem();
}

WqRefCountClass* WqPropertyValue::GetPointer() const
{
    return Holds(static_cast<int>(sizeof(WqRefCountClass*))) ? ReadAs<WqRefCountClass*>(m_data) : nullptr;
}

// ------------------------------------------------------------------------------- groups

WqLegacyPropertyGroupAPI::WqLegacyPropertyGroupAPI() : m_groups(new WqPropertyGroupIPArray) {}

WqLegacyPropertyGroupAPI::~WqLegacyPropertyGroupAPI()
{
    delete m_groups;
    m_contextIds.Free();
    // The values are owned by the group and deleted with it.
    m_values.DeleteItemsFrom(0, -1);
}

void WqLegacyPropertyGroupAPI::SetClassType(int classType)
{
    m_classType = classType;
    // For example, class type 108 gives three context ids, each set to WQ_LEGACY_CONTEXT_UNSET. An
    // unknown type empties the list.
    const int n = WqLegacyContextIdCount(classType);
    if (n < 0) {
        m_contextIds.Free();
        return;
    }
    if (!m_contextIds.Alloc(n, -1, true))
        throw std::bad_alloc();
    for (int i = 0; i < n; ++i)
        m_contextIds[i] = WQ_LEGACY_CONTEXT_UNSET;
}

void WqLegacyPropertyGroupAPI::SetContextList(const WqIntArray& list)
{
    // Any length is taken as given; it is not checked against the class type.
    m_contextIds = list;
}

int WqLegacyPropertyGroupAPI::GetContextID(int index) const
{
    if (index < 0 || index >= m_contextIds.GetCount())
        return WQ_LEGACY_CONTEXT_UNSET;
    return m_contextIds[index];
}

bool WqLegacyPropertyGroupAPI::AddGroup(WqLegacyPropertyGroupAPI* child)
{
    if (!child)
        return false;
    // Only a child without an id is numbered. With children 0 and 3 the new id is 4, and with no
    // children it is 0. The long long arithmetic lets a child at INT_MAX clamp to INT_MAX instead
    // of wrapping.
    if (child->GetId() < 0) {
        long long largest = -1;
        for (int i = 0; i < m_groups->GetCount(); ++i)
            if ((*m_groups)[i])
                largest = std::max<long long>(largest, (*m_groups)[i]->GetId());
        child->SetId(static_cast<int>(std::min<long long>(largest + 1, INT_MAX)));
    }
    // The child is appended even when its id duplicates one already present.
    return m_groups->Add(child) >= 0;
}

void WqLegacyPropertyGroupAPI::RemoveAllGroups()
{
    m_groups->DeleteItemsFrom(0, -1);
    // The items are deleted first; then the list is shrunk to zero length.
    m_groups->resize(0);
}

WqPropertyValue* WqLegacyPropertyGroupAPI::AddPropertyValue(int id, bool reuse)
{
    if (reuse) {
        // Reuse returns the first value of that id unchanged, with its old type and bytes.
        if (WqPropertyValue* existing = FindPropertyValue(id))
            return existing;
    }
    auto* value = new WqPropertyValue;
    value->SetId(id);
    // A failed append deletes the new value, so the caller gets null and no leak.
    if (m_values.Add(value) < 0) {
        delete value;
        return nullptr;
    }
    return value;
}

WqPropertyValue* WqLegacyPropertyGroupAPI::FindPropertyValue(int id) const
{
    for (int i = 0; i < m_values.GetCount(); ++i)
        if (m_values[i] && m_values[i]->GetId() == id)
            return m_values[i];
    return nullptr;
}

bool WqLegacyPropertyGroupAPI::GetPropertyBool(int id, bool defaultValue) const
{
    const WqPropertyValue* value = FindPropertyValue(id);
    // A value with no bytes, such as one of type 0 from AddPropertyValue, also gives the default.
    if (!value || value->GetData().GetCount() < 1)
        return defaultValue;
    return value->GetBool();
}

void WqLegacyPropertyGroupAPI::RemoveAllPropertyValues()
{
    m_values.DeleteItemsFrom(0, -1);
    m_values.resize(0);
}

// ------------------------------------------------------------------------- free functions

int WqLegacyContextIdCount(int classType)
{
    // Indexed by class type minus 100. For example, 111 reads counts[11] = 5.
    static const int counts[30] = {
        1, 1, 1, 1, 2, 1, -1, 1, 3, 3, // 100..109
        4, 5, 2, 2, 1, 2, 2, 2, 2, 4,  // 110..119
        1, 2, 2, 3, 3, 2, 3, 1, 1, 2,  // 120..129
    };
    if (classType < 100 || classType > 129)
        return -1;
    return counts[classType - 100];
}

bool WqLegacyIsUserPropertyId(int id)
{
    // 15950 and 50000 are user ids; 16001 and 49999 are not.
    return id >= 50000 || (id >= 15900 && id <= 16000);
}
