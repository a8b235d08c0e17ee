#pragma once
// The settings-key registry: the one process-wide table that turns a settings key of a legacy
// properties document ("WQ_PB_VS_SHOW_TITLE") into its definition (numeric property id and
// value type, with a default text and a description that are documentation only).
//
// The registry is built on first use (a function-local static, thread-safe) and touched while
// the program starts, so it exists before any caller runs and is read-only afterwards.

#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"

struct WqLegacyPropertyDefinition
{
    int id = 0;
    int type = 0; // the value type (WqPropertyType) of the key's type token
    WqString key;
    WqString defaultValue;
    WqString description;
    int hash = 0; // WqString::GetHashValue of the key
};

class WqLegacyPropertyRegistry
{
public:
    // The process-wide registry, filled and resolved.
    static WqLegacyPropertyRegistry& Instance();

    WqLegacyPropertyRegistry() = default;
    // With filled true: the definitions of the settings keys registered and resolved.
    explicit WqLegacyPropertyRegistry(bool filled);
    WqLegacyPropertyRegistry(const WqLegacyPropertyRegistry&) = delete;
    WqLegacyPropertyRegistry& operator=(const WqLegacyPropertyRegistry&) = delete;

    // Appends a definition as given (hash 0); checks nothing.
    void AddDefinition(int id, int type, const WqString& key, const WqString& defaultValue,
                       const WqString& description);
    // Registers the 593 definitions of the settings keys, each with type 0.
    void RegisterDefaults();
    // Sets every definition's type from its key's type token and its hash.
    void ResolveTypes();
    // The definition of exactly that key (case-sensitive, no trimming), or null.
    const WqLegacyPropertyDefinition* Find(const WqString& key) const;

    int GetCount() const { return m_definitions.GetCount(); }
    const WqLegacyPropertyDefinition* GetAt(int index) const { return m_definitions.GetAt(index); }

private:
    WqTemplateIPArray_NRP<WqLegacyPropertyDefinition> m_definitions;
};

// The value type of a type token ("PB" -> 3 ...); 0 for any other text.
int WqLegacyPropertyTypeFromToken(const WqString& token);

// The process-wide registry (never null).
WqLegacyPropertyRegistry* WqGetLegacyPropertyRegistry();
