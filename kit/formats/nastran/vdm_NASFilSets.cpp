/*
 * Picks base units from a unit-system name, and splits mixed id sets into node and element sets.
 * vdm_NASFil_SplitSets walks the source sets in table order and classifies each one by its entity
 * type or, through Holds, by its members. AddSet then copies the kept members under the next
 * number of the node or element table. Only after all sets are placed does ToIndices convert the
 * not-yet-converted sets, with each set's user integer marking that conversion.
 */
#include "kit/formats/nastran/vdm_NASFilSets.h"

#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kNodes = 1, kElements = 4 };

// True when the id table knows the id; vis_IdTranIndex is asked only for positive ids, so zero or
// negative ids count as absent, and an index of 0 means not found.
bool Holds(vis_IdTran* ids, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(ids, id, &index);
    return index != 0;
}

// A new set of the members of the source that the id table holds, stored under the next
// number of the table. False without memory.
bool AddSet(vis_IdTran* source, int count, vis_IdTran* ids, int type, const char* name, int* number,
            vsy_HashTable* table)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return false;
    vis_IdTranSetName(set, name);
    vis_IdTranSetEntType(set, type, 0);
    for (int i = 1; i <= count; ++i) {
        int id = 0;
        vis_IdTranGetId(source, i, &id);
        if (Holds(ids, id))
            vis_IdTranAddId(set, id);
    }
    // The ident and the table key are both the count plus one, and the count is raised only after
    // the set and its insertion both succeed, so a failure leaves the numbering unchanged.
    vis_IdTranSetIdent(set, *number + 1);
    bool ok = vsy_ObjectError(set) == 0;
    if (ok) {
        vsy_HashTableInsert(table, *number + 1, set);
        ok = vsy_ObjectError(table) == 0;
        // The key is taken out again before the set is freed below, so the table keeps no entry
        // for a freed set.
        if (!ok)
            vsy_HashTableRemove(table, *number + 1);
    }
    if (!ok) {
        vis_IdTranEnd(set);
        return false;
    }
    ++*number;
    return true;
}

// The members of the table's sets that still hold ids become indices.
bool ToIndices(vsy_HashTable* table, vis_IdTran* ids)
{
    vsy_HashTableInitIter(table);
    int key = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(table, &key, &object); object; vsy_HashTableNextIter(table, &key, &object)) {
        auto* set = static_cast<vis_IdTran*>(object);
        int indexed = 0;
        // A nonzero user integer marks a set already turned into indices, so each set is converted
        // once even when the tables held converted sets before this call.
        vis_IdTranGetUserInt(set, &indexed);
        if (indexed != 0)
            continue;
        vdm_IdTranToIndex(set, ids);
        vis_IdTranSetUserInt(set, 1);
        if (vsy_ObjectError(set))
            return false;
    }
    return true;
}

} // namespace

void vdm_NASFil_SetUnitSystem(const char* text, vis_Units* units)
{
    static const struct
    {
        const char* name;
        int length, mass, temperature, letter;
    } kSystems[] = {
        {"N-MM", 3, 105, 302, 5},   {"N-M", 1, 101, 302, 4},    {"MN-MM", 3, 101, 302, 6},
        {"CN-CM", 2, 101, 302, 6},  {"KGF-MM", 3, 108, 302, 7}, {"KGF-M", 1, 107, 302, 6},
        {"LBF-FT", 9, 104, 304, 7}, {"LBF-IN", 8, 106, 304, 7}, {"PDL-FT", 9, 103, 304, 7},
    };
    if (!text || !units)
        return;
    for (const auto& s : kSystems) {
        if (std::strncmp(text, s.name, std::strlen(s.name)) != 0)
            continue;
        int temperature = s.temperature;
        // The letter is looked at only where the text reaches.
        if (std::strlen(text) > static_cast<std::size_t>(s.letter)) {
            // The letter sits at a fixed index past the name and one separator: for "N-MM-K" (name
            // length 4, letter 5) text[5] is 'K', giving 301 in place of the default 302; any
            // other character keeps the default.
            switch (text[s.letter]) {
            case 'C': temperature = 302; break;
            case 'F': temperature = 304; break;
            case 'K': temperature = 301; break;
            case 'R': temperature = 303; break;
            default: break;
            }
        }
        vis_UnitsSetBase(units, VIS_UNITS_LENGTH, s.length);
        vis_UnitsSetBase(units, VIS_UNITS_MASS, s.mass);
        vis_UnitsSetBase(units, VIS_UNITS_TEMPERATURE, temperature);
        return;
    }
}

int vdm_NASFil_SplitSets(vsy_HashTable* sets, vis_IdTran* nodeids, vis_IdTran* elemids, int* numnodesets,
                         vsy_HashTable* nodesets, int* numelemsets, vsy_HashTable* elemsets)
{
    vsy_HashTableInitIterOrder(sets);
    int number = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(sets, &number, &object); object; vsy_HashTableNextIter(sets, &number, &object)) {
        auto* source = static_cast<vis_IdTran*>(object);
        int count = 0, parent = 0, child = 0;
        vis_IdTranCount(source, 0, &count);
        vis_IdTranGetEntType(source, &parent, &child);
        char name[256] = "";
        vis_IdTranGetName(source, name);
        if (name[0] == '\0')
            vsy_StringFormat(name, sizeof name, "%d", number);
        bool nodes = parent == kNodes, elements = parent == kElements;
        if (!nodes && !elements) {
            if (count == 0) {
                nodes = elements = true;
            } else {
                int leadingNodes = 0, leadingElements = 0;
                bool nodeRun = true, elementRun = true;
                // Each flag stays true only while every member so far is in its table, so the
                // counters measure the leading run of node ids and of element ids; the loop stops
                // once both runs have broken.
                for (int i = 1; i <= count && (nodeRun || elementRun); ++i) {
                    int id = 0;
                    vis_IdTranGetId(source, i, &id);
                    nodeRun = nodeRun && Holds(nodeids, id);
                    elementRun = elementRun && Holds(elemids, id);
                    leadingNodes += nodeRun ? 1 : 0;
                    leadingElements += elementRun ? 1 : 0;
                }
                nodes = leadingNodes == count;
                elements = leadingElements == count;
                // Mixed members: the longer run wins, and a tie goes to nodes. For members 10, 20,
                // 30, where 10 and 20 are node ids and only 10 is an element id, the counts are 2
                // and 1, giving a node set of 10 and 20.
                if (!nodes && !elements) {
                    elements = leadingElements > leadingNodes;
                    nodes = !elements;
                }
            }
        }
        // A failure returns at once, and sets added for earlier sources stay in their tables with
        // their counts raised.
        if (nodes && !AddSet(source, count, nodeids, kNodes, name, numnodesets, nodesets))
            return SYS_ERROR_MEMORY;
        if (elements && !AddSet(source, count, elemids, kElements, name, numelemsets, elemsets))
            return SYS_ERROR_MEMORY;
    }
    if (!ToIndices(nodesets, nodeids) || !ToIndices(elemsets, elemids))
        return SYS_ERROR_MEMORY;
    return 0;
}
