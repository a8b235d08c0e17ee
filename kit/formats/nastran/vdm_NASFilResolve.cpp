// Property resolution of the Nastran libraries (vdm_NASFilProp.h): the property dictionary
// handed to the element property table with final ids and names, and the elements pointed
// at the properties of their kinds.
#include <charconv>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name that every error report from this file carries.
const char* const kName = "vdm_NASFil_ResolveProps";

// Value-type codes passed to the vis_EProp value getters and setters; kSystem is also read as an
// integer for solid elements.
enum { kSystem = 5, kStiffness = 47, kDamping = 48, kMass = 51, kStressCoef = 65, kGE = 137 };
// kTruss is both the property class that is tested and the element class that is set; kRod is
// tested against an element's special association.
enum { kTruss = 5, kRod = 1 };

// A key read back as "%s %d %d": the card name (without blanks) and the two numbers.
struct Key
{
    char card[VDM_NASFIL_PROPKEY];
    int a = 0, b = 0;
};

// Skips leading blanks and parses one int with std::from_chars, advancing `at` past the digits. It
// fails when no digits follow or the number is outside the int range. For example, " 12 7" gives
// 12 and leaves `at` on " 7".
bool ReadNumber(const char*& at, int* value)
{
    while (*at == ' ')
        ++at;
    const char* end = at + std::strlen(at);
    const std::from_chars_result r = std::from_chars(at, end, *value);
    if (r.ec != std::errc())
        return false;
    at = r.ptr;
    return true;
}

// Splits "PSHELL 0 12" into card "PSHELL", a 0 and b 12, and ignores text after b. A card longer
// than VDM_NASFIL_PROPKEY - 1 characters is cut, so its leftover letters make ReadNumber fail and
// the key is rejected.
bool ReadKey(const char* text, Key* key)
{
    int n = 0;
    while (text[n] && text[n] != ' ' && n < VDM_NASFIL_PROPKEY - 1) {
        key->card[n] = text[n];
        ++n;
    }
    key->card[n] = '\0';
    const char* at = text + n;
    return ReadNumber(at, &key->a) && ReadNumber(at, &key->b);
}

// Reads one element's association of the given type; the result stays 0 if the call writes
// nothing.
int Assoc(vis_Connect* c, int type, int index)
{
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &index, &value);
    return value;
}

// True when `text` starts with `lead`; an empty lead always matches.
bool Begins(const char* text, const char* lead)
{
    return std::strncmp(text, lead, std::strlen(lead)) == 0;
}

// Element-defined properties of CELAS1, CDAMP1 and CMASS1 take their values from the
// property card of their id.
void CopyReferenced(vsy_Dictionary* dict, const Key& key, vis_EProp* p)
{
    vis_EProp* from = nullptr;
    int flag = 0;
    // Looks up the referenced card under provisional id 0 and the key's second number. Stiffness
    // is always copied, while GE and the stress coefficient are copied only where their flag is 1.
    // Cards of other prefixes are left as they are.
    if (Begins(key.card, "CELAS")) {
        vdm_NASFil_PropLookup(dict, "PELAS", 0, key.b, &from);
        if (!from)
            return;
        double v = 0.0;
        vis_EPropValueDouble(from, kStiffness, &v);
        vis_EPropSetValued(p, kStiffness, v);
        for (int type : {kGE, kStressCoef}) {
            vis_EPropValueFlag(from, type, &flag);
            if (flag == 1) {
                vis_EPropValueDouble(from, type, &v);
                vis_EPropSetValued(p, type, v);
            }
        }
    } else if (Begins(key.card, "CDAMP")) {
        vdm_NASFil_PropLookup(dict, "PDAMP", 0, key.b, &from);
        double v = 0.0;
        if (from) {
            vis_EPropValueDouble(from, kDamping, &v);
            vis_EPropSetValued(p, kDamping, v);
        }
    } else if (Begins(key.card, "CMASS")) {
        vdm_NASFil_PropLookup(dict, "PMASS", 0, key.b, &from);
        double m[3] = {0.0, 0.0, 0.0};
        if (from) {
            vis_EPropValueDouble(from, kMass, m);
            vis_EPropSetValued(p, kMass, m[0]);
        }
    }
}

// The element's property: under its card name and provisional id, then under the property
// cards of its row, in order; null when none.
vis_EProp* FindProperty(vsy_Dictionary* dict, int code, int q, int p)
{
    // An element code with no row has no property.
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    if (!row)
        return nullptr;
    vis_EProp* found = nullptr;
    vdm_NASFil_PropLookup(dict, row->card, q, p, &found);
    // Stops at the first hit, at the first empty card name, or after VDM_NASFIL_ELEMPROPS names.
    for (int k = 0; !found && k < VDM_NASFIL_ELEMPROPS && row->props[k][0] != '\0'; ++k)
        vdm_NASFil_PropLookup(dict, row->props[k], 0, p, &found);
    return found;
}

// On failure: the objects the table did not take are ended.
void EndUntaken(vsy_Dictionary* dict, vsy_HashTable* table)
{
    vsy_DictionaryVisit(dict, [&](const char*, void* value) {
        auto* p = static_cast<vis_EProp*>(value);
        int id = 0;
        vis_EPropGetId(p, &id);
        void* held = nullptr;
        vsy_HashTableLookup(table, id, &held);
        // Objects the table holds under their own id belong to the table now; ending them here
        // would leave the table pointing at ended objects.
        if (held != p)
            vis_EPropEnd(p);
    });
}

int Fail(vsy_Dictionary* dict, vsy_Dictionary* scalars, vsy_HashTable* table, vsy_IntHash* counts, int code,
         const char* detail)
{
    // Runs before the clears, because it walks the dictionary's values.
    EndUntaken(dict, table);
    vsy_DictionaryClear(dict);
    vsy_DictionaryClear(scalars);
    if (counts)
        vsy_IntHashEnd(counts);
    vsy_ErrorReport(kName, code, detail);
    return code;
}

} // namespace

int vdm_NASFil_ResolveProps(vsy_Dictionary* dict, vsy_Dictionary* scalars, vsy_HashTable* table, vis_Connect* connect,
                            int* systems)
{
    // Zeroed first, so that every failure path reports no systems.
    if (systems)
        *systems = 0;
    vsy_IntHash* counts = vsy_IntHashBegin();
    if (!counts)
        return Fail(dict, scalars, table, nullptr, SYS_ERROR_MEMORY, "Property ids");
    // First walk: how many keys name each property id, the largest id, any material system.
    int largest = 0;
    bool anySystem = false;
    vsy_DictionaryVisit(dict, [&](const char* text, void* value) {
        Key key;
        if (!ReadKey(text, &key))
            return;
        // Keys with b 0 are not counted. `largest` starts at 0, so new ids are always above 0.
        if (key.b != 0) {
            int n = 0;
            vsy_IntHashLookup(counts, key.b, &n);
            vsy_IntHashInsert(counts, key.b, n + 1);
        }
        if (key.b > largest)
            largest = key.b;
        int flag = 0;
        vis_EPropValueFlag(static_cast<vis_EProp*>(value), kSystem, &flag);
        anySystem = anySystem || flag != 0;
    });
    // Insert failures during the walk show up only here, as the hash's error state.
    if (vsy_ObjectError(counts) != 0)
        return Fail(dict, scalars, table, counts, SYS_ERROR_MEMORY, "Property ids");

    // Second walk: final ids and names, into the table.
    int failed = 0;
    vsy_DictionaryVisit(dict, [&](const char* text, void* value) {
        auto* p = static_cast<vis_EProp*>(value);
        Key key;
        // After a failure the rest of the walk does nothing; keys that cannot be read are skipped.
        if (failed || !ReadKey(text, &key))
            return;
        void* held = nullptr;
        vsy_HashTableLookup(table, key.b, &held);
        int id = key.b;
        // A key that carries a provisional id, or whose id the table already holds, gets a fresh
        // id above every id seen. For example, with "PSHELL 0 3" visited before "PCOMP 0 3" and 3
        // as the largest id, PCOMP becomes id 4 but is still named "PCOMP PID_3".
        if (key.a != 0 || held) {
            if (key.a != 0 && key.b != 0)
                CopyReferenced(dict, key, p);
            // Checked before the increment, so `++largest` can never overflow.
            if (largest == INT_MAX) {
                failed = SYS_ERROR_OVERFLOW;
                return;
            }
            id = ++largest;
        }
        vis_EPropSetId(p, id);
        char name[2 * VDM_NASFIL_PROPKEY];
        // The name keeps the card's own number; only a key with b 0 is named after its assigned
        // id.
        vsy_StringFormat(name, sizeof name, "%s PID_%d", key.card, key.b != 0 ? key.b : id);
        vis_EPropSetName(p, name);
        vsy_HashTableInsert(table, id, p);
        if (vsy_ObjectError(table) != 0 || vsy_ObjectError(p) != 0)
            failed = SYS_ERROR_MEMORY;
    });
    if (failed)
        return Fail(dict, scalars, table, counts, failed,
                    failed == SYS_ERROR_OVERFLOW ? "Property ids beyond the int range" : "Property table");

    // The elements.
    int n = 0;
    vis_ConnectNumber(connect, 4, &n);
    int lastPart = 0;
    for (int e = 1; e <= n; ++e) {
        const int pid = Assoc(connect, VIS_ASSOC_PROPERTY, e);
        const int q = Assoc(connect, VDM_NASFIL_ASSOC_PROVISIONAL, e);
        // Counts are looked up only for a non-zero property with no provisional id. Otherwise
        // `keys` stays 0 and the element goes to FindProperty.
        int keys = 0;
        if (pid != 0 && q == 0)
            vsy_IntHashLookup(counts, pid, &keys);
        vis_EProp* p = nullptr;
        int id = pid;
        // Exactly one key under pid, so the table's entry at pid is taken and the element's
        // associations are left unchanged.
        if (keys == 1) {
            void* held = nullptr;
            vsy_HashTableLookup(table, pid, &held);
            p = static_cast<vis_EProp*>(held);
        } else {
            // The property is found by element code instead, and the element's property and part
            // associations are both rewritten to its final id.
            p = FindProperty(dict, Assoc(connect, VDM_NASFIL_ASSOC_CODE, e), q, pid);
            if (p) {
                vis_EPropGetId(p, &id);
                vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PROPERTY, e, id);
                vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PART, e, id);
            }
        }
        if (!p)
            continue;
        // Consecutive elements with the same id skip the part-name check.
        if (id != lastPart) {
            char part[VIS_NAME_SIZE + 1] = "";
            vis_ConnectPartName(connect, id, part);
            // The property's name is given only to a part that has no name yet.
            if (part[0] == '\0') {
                vis_EPropGetName(p, part);
                if (part[0] != '\0')
                    vis_ConnectSetPartName(connect, id, part);
            }
            lastPart = id;
        }
        // Done only for solid-class elements, and only when the first walk saw a system flag. Each
        // element whose property has the flag at 1 gets the material flag and system set, and adds
        // one to *systems.
        if (anySystem && Assoc(connect, VIS_ASSOC_CLASS, e) == VDM_NASFIL_KIND_SOLID) {
            int flag = 0;
            vis_EPropValueFlag(p, kSystem, &flag);
            if (flag == 1) {
                int system = 0;
                vis_EPropValueInteger(p, kSystem, &system);
                vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATFLAG, e, 1);
                vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_MATSYS, e, system);
                if (systems)
                    ++*systems;
            }
        }
    }
    // On success `counts` and both dictionaries are released here; table entries stay with the
    // table.
    vsy_IntHashEnd(counts);
    vsy_DictionaryClear(dict);
    vsy_DictionaryClear(scalars);
    // Errors from all the association writes above are reported once, at the end.
    if (const int code = vis_ConnectError(connect)) {
        vsy_ErrorReport(kName, code, "Connect");
        return code;
    }
    return 0;
}

// Walks elements 1 to `count` and only changes beam-class elements whose special association is
// kRod.
void vdm_NASFil_ResolveRods(vsy_HashTable* table, vis_Connect* connect, int count)
{
    for (int e = 1; e <= count; ++e) {
        if (Assoc(connect, VIS_ASSOC_CLASS, e) != VDM_NASFIL_KIND_BEAM ||
            Assoc(connect, VDM_NASFIL_ASSOC_SPECIAL, e) != kRod)
            continue;
        const int pid = Assoc(connect, VIS_ASSOC_PROPERTY, e);
        void* held = nullptr;
        if (pid != 0)
            vsy_HashTableLookup(table, pid, &held);
        // Elements with property 0, or with an id the table does not hold, are left as they are.
        if (!held)
            continue;
        int eclass = 0;
        vis_EPropGetClass(static_cast<vis_EProp*>(held), &eclass);
        if (eclass != kTruss)
            continue;
        // The element becomes a truss, and its special marker is cleared so that a second pass
        // leaves it alone.
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CLASS, e, kTruss);
        vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_SPECIAL, e, 0);
    }
}
