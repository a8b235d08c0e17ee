/*
 * Builds the single process-wide table of settings-key definitions. Instance creates it on first
 * call: it registers the default definitions, then resolves each key's type token and hash. Find
 * then matches a key by hash and then by text.
 */
#include "LibUnstructGrid/legacy/WqLegacyPropertyRegistry.h"

#include "LibUnstructGrid/legacy/WqLegacyProperty.h"

#include <new>

namespace {

// Built while the program starts, before the command line is read.
const bool registryBuiltAtStartUp = (WqLegacyPropertyRegistry::Instance(), true);

} // namespace

// A function-local static is built once, on the first call. The start-up constant in this file
// forces that call early.
WqLegacyPropertyRegistry& WqLegacyPropertyRegistry::Instance()
{
    static WqLegacyPropertyRegistry registry(true);
    return registry;
}

WqLegacyPropertyRegistry::WqLegacyPropertyRegistry(bool filled)
{
    // ResolveTypes must follow RegisterDefaults, because it overwrites every definition's type and
    // hash from its key.
    if (filled) {
        RegisterDefaults();
        ResolveTypes();
    }
}

void WqLegacyPropertyRegistry::AddDefinition(int id, int type, const WqString& key, const WqString& defaultValue,
                                             const WqString& description)
{
    auto* definition = new WqLegacyPropertyDefinition;
    definition->id = id;
    definition->type = type;
    definition->key = key;
    definition->defaultValue = defaultValue;
    definition->description = description;
    // A failed append frees the definition and reports the lack of memory by throwing.
    if (m_definitions.Add(definition) < 0) {
        delete definition;
        throw std::bad_alloc();
    }
}

int WqLegacyPropertyTypeFromToken(const WqString& token)
{
    static const struct
    {
        const wchar_t* token;
        int type;
    } tokens[] = {
        {L"PI", WQ_PT_INT},    {L"PF", WQ_PT_FLOAT},     {L"PB", WQ_PT_BOOL},         {L"PV", WQ_PT_VECTOR},
        {L"PM", WQ_PT_MATRIX}, {L"PS", WQ_PT_STRING},    {L"PC", WQ_PT_COLOR},        {L"PR", WQ_PT_RESULT_ID},
        {L"PP", WQ_PT_POINTER}, {L"PN", WQ_PT_POINTER},  {L"PG", WQ_PT_POINTER},      {L"PT", WQ_PT_COLOR_RGBA},
        {L"PA", WQ_PT_PART_ITEM},
    };
    // A linear match over the table; PP, PN and PG all give the pointer type, and an unknown token
    // such as "PX" gives 0.
    for (const auto& t : tokens)
        if (token == t.token)
            return t.type;
    return WQ_PT_UNDEFINED;
}

void WqLegacyPropertyRegistry::ResolveTypes()
{
    for (int i = 0; i < m_definitions.GetCount(); ++i) {
        WqLegacyPropertyDefinition* d = m_definitions[i];
        // The second piece of the key cut at "_": for "WQ_PB_VS_SHOW_TITLE" the token "PB".
        const int first = d->key.Find(L'_');
        WqString token(L"");
        if (first >= 0) {
            const int second = d->key.Find(L'_', first + 1);
            // "WQ_PB" has no second underscore, so the token runs to the end: "PB". A key without
            // any "_" keeps the empty token and resolves to type 0.
            token = second >= 0 ? d->key.Mid(first + 1, second - first - 1) : d->key.Mid(first + 1);
        }
        d->type = WqLegacyPropertyTypeFromToken(token);
        d->hash = d->key.GetHashValue();
    }
}

const WqLegacyPropertyDefinition* WqLegacyPropertyRegistry::Find(const WqString& key) const
{
    // The hash narrows the scan; the key text decides, so a text that merely shares a key's
    // hash is no key.
    const int hash = key.GetHashValue();
    for (int i = 0; i < m_definitions.GetCount(); ++i) {
        const WqLegacyPropertyDefinition* d = m_definitions[i];
        if (d->hash == hash && d->key == key)
            return d;
    }
    return nullptr;
}

WqLegacyPropertyRegistry* WqGetLegacyPropertyRegistry()
{
    return &WqLegacyPropertyRegistry::Instance();
}
