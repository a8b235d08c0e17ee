#pragma once
// Legacy property groups: the settings blocks (a view, a cutting plane, a part's look ...) that
// older Qelm files carry in their legacy properties document. A group has a class type (the
// kind of settings), an id, a context list naming the object the settings belong to, child
// groups and typed property values identified by the ids of the settings-key registry.

#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"

#include <cstdint>

// Value types of legacy properties, shared with the settings-key registry.
enum WqPropertyType
{
    WQ_PT_UNDEFINED = 0,
    WQ_PT_INT = 1,
    WQ_PT_FLOAT = 2,
    WQ_PT_BOOL = 3,
    WQ_PT_VECTOR = 4,
    WQ_PT_MATRIX = 5,
    WQ_PT_STRING = 6,
    WQ_PT_COLOR = 7,
    WQ_PT_RESULT_ID = 8,
    WQ_PT_POINTER = 9,
    WQ_PT_RAW = 10,
    WQ_PT_COLOR_RGBA = 11,
    WQ_PT_PART_ITEM = 12
};

// A context id that has not been set.
constexpr int WQ_LEGACY_CONTEXT_UNSET = 2147483646;

// An item of a part (type 12); the whole record is the value's data.
struct WqPartItem
{
    std::int32_t stateId = -1;
    std::int32_t modelId = -1;
    std::int32_t geometryId = -1;
    std::int32_t partId = -1;
    std::int32_t itemIndex = -1;
    std::uint8_t itemSubIndex = 0; // the sub-item of an element node
};

struct WqColorRGB
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// One typed value of a group. Not reference counted: it belongs to its group.
class WqPropertyValue
{
public:
    WqPropertyValue() = default;
    virtual ~WqPropertyValue();
    WqPropertyValue(const WqPropertyValue&) = delete;
    WqPropertyValue& operator=(const WqPropertyValue&) = delete;

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    int GetType() const { return m_type; }
    const WqUbyteArray& GetData() const { return m_data; }

    void SetInt(int value);
    void SetFloat(float value);
    void SetBool(bool value);
    // UTF-16 code units and a terminating 16-bit zero.
    void SetString(const WqString& value);
    // Holds one reference on the object (released when the value changes or ends).
    void SetPointer(WqRefCountClass* object);

    // Fills the value from the text form of the type (components cut at single spaces);
    // false and "Unknown property type" on the console for a type outside 0..12.
    bool WqLegacyPropertyXmlValue(const WqString& text, int type);

    // Readers of the stored bytes in the layout they name, whatever the type; a value holding
    // fewer bytes than the layout gives the zero value (GetResultID: none, -1 -1).
    int GetInt() const;
    float GetFloat() const;
    bool GetBool() const;
    WqColorRGB GetColor() const;
    WqResultID GetResultID() const;
    WqVector GetVector() const;
    WqString GetString() const;
    WqPartItem GetPartItem() const;
    WqRefCountClass* GetPointer() const;

private:
    // Releases a held object, then stores the bytes and the type.
    void Store(int type, const void* bytes, int count);
    bool Holds(int count) const { return m_data.GetCount() >= count; }

    int m_id = 0;
    int m_type = WQ_PT_UNDEFINED;
    WqUbyteArray m_data;
};

class WqLegacyPropertyGroupAPI;

class WqPropertyValueIPArray : public WqTemplateIPArray_NRP<WqPropertyValue>
{
};
class WqPropertyGroupIPArray : public WqTemplateIPArray_NP<WqLegacyPropertyGroupAPI, WqARC>
{
};

class WqLegacyPropertyGroupAPI : public WqRefCountClass
{
public:
    WqLegacyPropertyGroupAPI();
    ~WqLegacyPropertyGroupAPI() override;
    WqLegacyPropertyGroupAPI(const WqLegacyPropertyGroupAPI&) = delete;
    WqLegacyPropertyGroupAPI& operator=(const WqLegacyPropertyGroupAPI&) = delete;

    // Stores the code and makes the context list as long as the code's context ids, each
    // unset; a code without context ids leaves it empty.
    void SetClassType(int classType);
    int GetClassType() const { return m_classType; }
    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }

    // Replaces the context list by a copy of list.
    void SetContextList(const WqIntArray& list);
    const WqIntArray& GetContextList() const { return m_contextIds; }
    int GetNumContextIds() const { return m_contextIds.GetCount(); }
    // The context id at index; unset outside the list.
    int GetContextID(int index) const;

    // Appends child with one reference on it; a child with a negative id gets the largest
    // id among the children + 1 (0 for the first). False for no child or no memory.
    bool AddGroup(WqLegacyPropertyGroupAPI* child);
    int GetNumGroups() const { return m_groups->GetCount(); }
    // The child at index (still held by the group); null outside the list.
    WqLegacyPropertyGroupAPI* GetGroup(int index) const { return m_groups->GetAt(index); }
    void RemoveAllGroups();

    // The first value of that id when reuse is asked and one exists; else a new value of type
    // 0 appended. Null when no memory is left.
    WqPropertyValue* AddPropertyValue(int id, bool reuse);
    // The first value of that id in insertion order, or null.
    WqPropertyValue* FindPropertyValue(int id) const;
    // The first byte of the first value of that id, else the default.
    bool GetPropertyBool(int id, bool defaultValue) const;
    int GetNumPropertyValues() const { return m_values.GetCount(); }
    WqPropertyValue* GetPropertyValue(int index) const { return m_values.GetAt(index); }
    void RemoveAllPropertyValues();

private:
    int m_classType = -1;
    int m_id = -1;
    WqPropertyValueIPArray m_values;
    WqPropertyGroupIPArray* m_groups;
    WqIntArray m_contextIds;
};

// The number of context ids of a class type; -1 for 106 and codes outside 100..129.
int WqLegacyContextIdCount(int classType);
// Ids of user properties: 15900 to 16000, and 50000 and above.
bool WqLegacyIsUserPropertyId(int id);
