// Definers of the property and curve families: materials, element and solution
// properties (their value streams, types, ids and names) and tabulated curves.
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace {

using i64 = std::int64_t;

// The datasets of a property family, by slot: the flag, integer, real and text streams,
// then the types, ids and names (null: the family has none).
enum { FLAGS, INTS, REALS, TEXT, TYPES, IDS, NAMES, SLOTS };

struct Family
{
    int group;
    int kinds; // value streams: 3 (no text) or 4
    const char* names[SLOTS];
    int ids[SLOTS];
    const char* descriptions[SLOTS];
};

// Materials have no text stream (three kinds), so the TEXT slot is null and DefFamily's stream
// loop stops before it.
const Family kMaterials = {2310,
                           3,
                           {"MATL.FLAG.T", "MATL.INT.T", "MATL.T", nullptr, "MATL.TYPE.T", "MATL.ID.T", "MATL.NAME.T"},
                           {1135, 1133, 1130, 0, 1132, 1131, 1136},
                           {"Material Property Type Flag", "Material Property Integer Data",
                            "Material Property Real Data", nullptr, "Material Property Type",
                            "Material Property Identifier", "Material Property Name"}};

const Family kElementProperties = {
    2300,
    4,
    {"PROP.FLAG.T", "PROP.INT.T", "PROP.T", "PROP.HOL.T", "PROP.TYPE.T", "PROP.ID.T", "PROP.NAME.T"},
    {1155, 1153, 1150, 1154, 1152, 1151, 1156},
    {"Element Property Type Flag", "Element Property Integer Data", "Element Property Real Data",
     "Element Property Char Data", "Element Property Type", "Element Property Identifier", "Element Property Name"}};

// Solution properties have no names dataset; DefFamily skips the NAMES slot because its name is
// null.
const Family kSolutionProperties = {
    2280,
    4,
    {"SOLN.FLAG.T", "SOLN.INT.T", "SOLN.T", "SOLN.HOL.T", "SOLN.TYPE.T", "SOLN.ID.T", nullptr},
    {1165, 1163, 1160, 1164, 1162, 1161, 0},
    {"Solution Property Type Flag", "Solution Property Integer Data", "Solution Property Real Data",
     "Solution Property Char Data", "Solution Property Type", "Solution Property Identifier", nullptr}};

// Clamps a 64-bit count to the int argument of vdm_LibraryDefDesc, e.g. 3000000000 gives INT_MAX;
// smaller counts pass unchanged.
int Columns(i64 n)
{
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// The sizes of a family's datasets, summed over its properties.
struct Totals
{
    int n = 0;          // properties
    i64 stream[4] = {}; // values of each stream, the records' counts included
    i64 text = 0;       // text words alone

    // Adds a property whose stream sizes `size(kind, &s)` gives.
    template <typename Size>
    void add(int kinds, Size size)
    {
        ++n;
        for (int kind = 0; kind < kinds; ++kind) {
            int s = 0;
            size(kind, &s);
            // Each property adds its s values plus one word for the record's own count: three
            // properties with integer streams of 2, 0 and 5 values give 3 + 1 + 6 = 10.
            stream[kind] += static_cast<i64>(s) + 1;
            // Text words are also summed without the per-record word, because stream[TEXT] is at
            // least n and so cannot tell whether any property has text at all.
            if (kind == TEXT)
                text += s;
        }
    }
};

void DefFamily(vdm_Library* library, const Family& f, const Totals& t)
{
    // An empty family, or a null table or list, defines no datasets.
    if (t.n == 0)
        return;
    // Indexed by stream kind: flags and integers as integers, reals as doubles, text as Hollerith.
    static const int types[4] = {SYS_INTEGER, SYS_INTEGER, SYS_DOUBLE, SYS_HOLLERITH};
    // Each stream is defined as stream[kind] entries of one value; the text stream only when some
    // property has text words.
    for (int kind = 0; kind < f.kinds; ++kind)
        if (kind != TEXT || t.text > 0)
            vdm_LibraryDefDesc(library, f.ids[kind], f.names[kind], t.stream[kind], 1, Columns(t.stream[kind]),
                               types[kind], f.group, f.descriptions[kind]);
    // The type and identifier datasets hold one integer per property.
    for (int slot : {TYPES, IDS})
        vdm_LibraryDefDesc(library, f.ids[slot], f.names[slot], t.n, 1, t.n, SYS_INTEGER, f.group,
                           f.descriptions[slot]);
    // Names take 20 words per property: n entries of 20, e.g. 20 * 3 = 60 words for three
    // properties.
    if (f.names[NAMES])
        vdm_LibraryDefDesc(library, f.ids[NAMES], f.names[NAMES], 20 * static_cast<i64>(t.n), 20, t.n, SYS_HOLLERITH,
                           f.group, f.descriptions[NAMES]);
}

// Every object of a table, in its iteration order.
template <typename Visit>
void EachInTable(vsy_HashTable* table, Visit visit)
{
    // A null table visits nothing, which leaves the totals at zero.
    if (table)
        vsy_HashTableVisit(table, false, [&](int, void* value) { visit(value); });
}

} // namespace

void vdm_LibraryDefMProp(vsy_HashTable* table, vdm_Library* library)
{
    Totals t;
    EachInTable(table, [&](void* p) {
        // Adapts the material's stream-size query to the (kind, &s) form Totals::add calls for
        // kinds 0 to kinds - 1.
        t.add(kMaterials.kinds, [p](int kind, int* s) { vis_MPropStreamSize(static_cast<vis_MProp*>(p), kind, s); });
    });
    DefFamily(library, kMaterials, t);
}

void vdm_LibraryDefEProp(vsy_HashTable* table, vdm_Library* library)
{
    Totals t;
    EachInTable(table, [&](void* p) {
        t.add(kElementProperties.kinds,
              [p](int kind, int* s) { vis_EPropStreamSize(static_cast<vis_EProp*>(p), kind, s); });
    });
    DefFamily(library, kElementProperties, t);
}

void vdm_LibraryDefSProp(vsy_List* list, vdm_Library* library)
{
    Totals t;
    if (list) {
        vsy_ListInitIter(list);
        for (;;) {
            int index = 0;
            void* p = nullptr;
            // The index is not used; the loop ends at the first null object the iterator gives.
            vsy_ListNextIter(list, &index, &p);
            if (!p)
                break;
            t.add(kSolutionProperties.kinds,
                  [p](int kind, int* s) { vis_SPropStreamSize(static_cast<vis_SProp*>(p), kind, s); });
        }
    }
    DefFamily(library, kSolutionProperties, t);
}

void vdm_LibraryDefTCurve(vsy_HashTable* table, vdm_Library* library)
{
    // n counts the curves; width keeps the widest row vdm_TCurveRow gives over all of them.
    int n = 0;
    i64 width = 0;
    EachInTable(table, [&](void* c) {
        ++n;
        const i64 w = vdm_TCurveRow(static_cast<vis_TCurve*>(c));
        if (w > width)
            width = w;
    });
    // No curves, no FUNC datasets.
    if (n == 0)
        return;
    // Every curve gets the widest curve's width of reals: curves with rows of 4 and 10 give 2 rows
    // of 10, 20 values.
    vdm_LibraryDefDesc(library, 1180, "FUNC.T", width * n, Columns(width), n, SYS_DOUBLE, 2560,
                       "TCurve Property Real Data");
    // Two integers per curve, n entries of 2.
    vdm_LibraryDefDesc(library, 1183, "FUNC.INT.T", 2 * static_cast<i64>(n), 2, n, SYS_INTEGER, 2560,
                       "TCurve Property Integer Data");
    vdm_LibraryDefDesc(library, 1182, "FUNC.TYPE.T", n, 1, n, SYS_INTEGER, 2560, "TCurve Property Type");
    vdm_LibraryDefDesc(library, 1181, "FUNC.ID.T", n, 1, n, SYS_INTEGER, 2560, "TCurve Property Identifier");
}
