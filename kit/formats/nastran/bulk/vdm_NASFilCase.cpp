// The executive and case-control statements of the bulk-data library: the solution (SOL),
// the subcases with their selections of constraint, load and temperature sets, SET lists,
// titles, the analysis kind and the output requests, kept as solution properties (vis_SProp)
// at positions 1, 2, ... of the library's list; and INCLUDE statements and cards of every
// section.
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// Solution-property value types.
enum {
    kClass = 0,         // analysis class
    kNumLoads = 2,      // number of selected load sets, their ids and factors
    kLoadIds = 3,
    kLoadFactors = 4,
    kStart = 5,         // load increments
    kIncrement = 6,
    kEnd = 7,
    kSpcSet = 8,
    kSpcFactor = 9,
    kTempLoads = 14,    // the selections hold a temperature set
    kNonlinear = 16,
    kCoupledMass = 17,
    kMpcSet = 18,
    kTitle = 19,
    kSubtitle = 20,
    kLabel = 21,
    kSubcase = 22,
    kTempInit = 25,
    kIntermediate = 26,
    kNumPlot = 30,
    kPlotCodes = 31,
    kNumPrint = 32,
    kPrintCodes = 33,
    kMassWeight = 37
};

// Solution-property classes.
enum { kStatic = 1, kModes = 2, kBuckling = 3, kTransient = 4, kFrequency = 6 };

// Result codes of the output requests, by request index.
const int kResultCodes[VDM_NASFIL_REQUESTS] = {1, 35, 30, 98, 3, 2, 94, 15, 6, 70, 81, 119, 4, 5, 51, 117, -1};

// SET ranges longer than this walk only the ids of the model's nodes and elements.
const long long kLongRange = 1000000;

// Records the code in fil->ierr, then reports it under the caller's name with the detail text. It
// returns the same code so callers can write `return Fail(...)`.
int Fail(vdm_NASFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
    return code;
}

// The error of a property's last settings, as the library's.
int Check(vdm_NASFil* fil, vis_SProp* sprop, const char* name)
{
    // A nonzero property error is copied into fil->ierr through Fail. A later call that succeeds
    // does not clear it.
    if (const int code = vsy_ObjectError(sprop))
        return Fail(fil, name, code, "Solution property");
    return 0;
}

// object starts null, so the result is null unless vsy_ListGet writes an entry for the position.
vis_SProp* SPropAt(vdm_NASFil* fil, int index)
{
    void* object = nullptr;
    vsy_ListGet(fil->sprops, index, &object);
    return static_cast<vis_SProp*>(object);
}

// The property at the position, made when there is none; null on failure (reported).
vis_SProp* MakeSProp(vdm_NASFil* fil, int index, const char* name)
{
    // An existing property is reused with its earlier settings. This is how the first SUBCASE
    // after a SOL continues the SOL's property.
    if (vis_SProp* sprop = SPropAt(fil, index))
        return sprop;
    vis_SProp* sprop = vis_SPropBegin();
    if (!sprop) {
        Fail(fil, name, SYS_ERROR_MEMORY, "Solution property");
        return nullptr;
    }
    // The new property is inserted first and the list's error checked after. On failure the
    // property is ended, so the list never holds a half-made entry.
    vsy_ListInsert(fil->sprops, index, sprop);
    if (vsy_ObjectError(fil->sprops)) {
        vis_SPropEnd(sprop);
        Fail(fil, name, SYS_ERROR_MEMORY, "Solution property");
        return nullptr;
    }
    return sprop;
}

vdm_NASFilSelect* SelectAt(vdm_NASFil* fil, int index)
{
    void* object = nullptr;
    vsy_ListGet(fil->selections, index, &object);
    return static_cast<vdm_NASFilSelect*>(object);
}

// One step from 0.0 to 1.0. ccSUBCASE and SetNonlinear both reset the increments to this.
void LoadIncrements(vis_SProp* sprop)
{
    vis_SPropSetValued(sprop, kStart, 0.0);
    vis_SPropSetValued(sprop, kIncrement, 1.0);
    vis_SPropSetValued(sprop, kEnd, 1.0);
}

// Setting the nonlinear flag also resets the load increments and marks intermediate output on.
void SetNonlinear(vis_SProp* sprop, int flag)
{
    vis_SPropSetValuei(sprop, kNonlinear, flag);
    LoadIncrements(sprop);
    vis_SPropSetValuei(sprop, kIntermediate, 1);
}

// flag starts at 0, so 0 comes back unless the call writes one. ccSUBCASE reads 0 as "not yet
// set"; SelectLoads reads 1 as "set".
int Flag(vis_SProp* sprop, int type)
{
    int flag = 0;
    vis_SPropValueFlag(sprop, type, &flag);
    return flag;
}

// The output-request lists of the library into a property.
void SetOutputs(vdm_NASFil* fil, vis_SProp* sprop)
{
    // The counts are always written. The code arrays are written only when a count is positive, so
    // an empty list leaves no array value.
    vis_SPropSetValuei(sprop, kNumPrint, fil->numprint);
    if (fil->numprint > 0)
        vis_SPropSetValueiv(sprop, kPrintCodes, fil->printcodes);
    vis_SPropSetValuei(sprop, kNumPlot, fil->numplot);
    if (fil->numplot > 0)
        vis_SPropSetValueiv(sprop, kPlotCodes, fil->plotcodes);
}

// Solution names and their numbers, each name compared over its own length.
const struct
{
    const char* name;
    int number;
} kSolutions[] = {
    {"STATIC1", 1},    {"MODES", 3},      {"BUCKLING", 5},   {"SESTATIC", 101}, {"SEMODES", 103},
    {"SEBUCKL", 105},  {"NLSTATIC", 106}, {"SEDCEIG", 107},  {"SEDFREQ", 108},  {"SEDTRAN", 109},
    {"SEMCEIG", 110},  {"SEMFREQ", 111},  {"SEMTRAN", 112},  {"NLTRAN", 129},   {"NLSCSH", 153},
    {"NLTCSH", 159},
};

// The value is changed in place: its first comma becomes a space. With 600, 601 or 700 anywhere in
// it, the leading number is skipped. For example, "600,106" becomes "600 106", text points at
// "106", and the result is 106. A name matches on the row name's length only, so "SESTATICX" gives
// 101. Anything unmatched also gives 101.
int SolutionNumber(char* value)
{
    char* text = value;
    if (std::strstr(value, "600") || std::strstr(value, "601") || std::strstr(value, "700")) {
        if (char* comma = std::strchr(value, ','))
            *comma = ' ';
        while (*text == ' ')
            ++text;
        while (*text >= '0' && *text <= '9')
            ++text;
        while (*text == ' ')
            ++text;
    }
    int integer = 0;
    vsy_StringIsInteger(text, &integer);
    if (integer)
        return vdm_NASFilioTextInt(text);
    for (const auto& row : kSolutions)
        if (std::strncmp(text, row.name, std::strlen(row.name)) == 0)
            return row.number;
    return 101;
}

// Adds the ids of a range to a set: every id of a range of at most kLongRange ids, else the
// node and element ids of the model within it. False on failure (reported).
bool AddRange(vdm_NASFil* fil, vis_IdTran* set, int first, int last)
{
    // Computed in long long so last - first cannot overflow int. For first -2147483648 and last
    // 2147483647 the length is 4294967296. A reversed range has length 0 or less and adds nothing,
    // yet still succeeds.
    const long long length = static_cast<long long>(last) - first + 1;
    if (length <= 0)
        return true;
    // 1 THRU 1000000 adds all 1000000 ids one by one. 1 THRU 1000001 instead adds only the node
    // and element ids of the model inside the range (which 0).
    if (length <= kLongRange) {
        // id is long long, so the loop still ends when last is the largest int.
        for (long long id = first; id <= last; ++id)
            vis_IdTranAddId(set, static_cast<int>(id));
        return true;
    }
    const int* ids = nullptr;
    int count = 0;
    if (vdm_NASFil_RangeIds(fil, 0, first, last, &ids, &count, "vdm_NASFil_ccSET") != 0)
        return false;
    for (int i = 0; i < count; ++i)
        vis_IdTranAddId(set, ids[i]);
    return true;
}

// One piece of a SET list: true when the list goes on.
bool SetPiece(vdm_NASFil* fil, vis_IdTran* set, const char* piece, bool* ok)
{
    // ALL anywhere in a piece ends the list without adding anything from that piece.
    if (std::strstr(piece, "ALL"))
        return false;
    int at = 0;
    while (piece[at] == ' ')
        ++at;
    const char* p = piece + at;
    // After the leading spaces there must be a digit, optionally after one sign. Otherwise the
    // piece ends the list and ok stays true.
    const bool sign = *p == '-' || *p == '+';
    if (!(p[sign ? 1 : 0] >= '0' && p[sign ? 1 : 0] <= '9'))
        return false;
    const int first = vdm_NASFilioTextInt(p);
    // Without THRU only the leading number is added: "7" adds 7.
    if (!std::strstr(piece, "THRU")) {
        vis_IdTranAddId(set, first);
        return true;
    }
    // "%d %s %d": a number, a word, a number.
    const char* q = p + (sign ? 1 : 0);
    // Skips the first number's digits, the spaces, one word and more spaces, so q lands on the
    // second number. "10 THRU 20" gives first 10 and last 20, so AddRange adds 11 ids.
    while (*q >= '0' && *q <= '9')
        ++q;
    while (*q == ' ')
        ++q;
    // A number followed by nothing ends the list without adding it. ok stays true.
    if (*q == '\0')
        return false;
    while (*q && *q != ' ')
        ++q;
    while (*q == ' ')
        ++q;
    const bool lastsign = *q == '-' || *q == '+';
    if (!(q[lastsign ? 1 : 0] >= '0' && q[lastsign ? 1 : 0] <= '9'))
        return false;
    *ok = AddRange(fil, set, first, vdm_NASFilioTextInt(q));
    // A failed range both ends the list and leaves *ok false, which makes ccSET return at once.
    return *ok;
}

} // namespace

namespace {

// The ids of the entities of a kind ascending, without repeats and without 0; null without
// memory.
int* SortedIds(vdm_NASFil* fil, int which, int* count)
{
    // which 4 counts elements only, which 1 nodes only, and anything else both. The sum is 64-bit
    // so two large counts cannot overflow.
    const std::int64_t total = (which != 4 ? static_cast<std::int64_t>(fil->numnodes) : 0) +
                               (which != 1 ? static_cast<std::int64_t>(fil->numelems) : 0);
    // At least one slot is requested, so an empty model never asks for zero bytes.
    int* ids = static_cast<int*>(vsy_MallocArray(total > 0 ? total : 1, sizeof(int)));
    if (!ids)
        return nullptr;
    int n = 0;
    // Pass 0 walks the node table and pass 1 the element table, skipping the one the kind leaves
    // out.
    for (int pass = 0; pass < 2; ++pass) {
        if ((pass == 0 && which == 4) || (pass == 1 && which == 1))
            continue;
        vis_IdTran* table = pass == 0 ? fil->nodeids : fil->elemids;
        const int entities = pass == 0 ? fil->numnodes : fil->numelems;
        // Both tables are read at indices 1 through their counts. An index whose id reads as 0 is
        // left out.
        for (int i = 1; i <= entities; ++i) {
            int id = 0;
            vis_IdTranGetId(table, i, &id);
            if (id != 0)
                ids[n++] = id;
        }
    }
    // After sorting, repeats are dropped in place; a node and an element sharing id 5 give one 5.
    // unique never passes n, so the array stays in bounds.
    vsy_SortInt(n, ids);
    int unique = 0;
    for (int i = 0; i < n; ++i)
        if (unique == 0 || ids[i] != ids[unique - 1])
            ids[unique++] = ids[i];
    *count = unique;
    return ids;
}

} // namespace

// The sorted list for each kind is cached in fil (walknodes for 1, walkelems for 4, walkids
// otherwise). The returned pointer points into that cache and is valid until vdm_NASFil_FreeWalks.
// Example: cached {2,5,9,14} with first 4 and last 10 gives lo 1, end 3, so *ids points at {5,9}
// and *count is 2.
int vdm_NASFil_RangeIds(vdm_NASFil* fil, int which, int first, int last, const int** ids, int* count,
                        const char* name)
{
    int** list = which == 1 ? &fil->walknodes : which == 4 ? &fil->walkelems : &fil->walkids;
    int* number = which == 1 ? &fil->numwalknodes : which == 4 ? &fil->numwalkelems : &fil->numwalkids;
    *ids = nullptr;
    *count = 0;
    // The cache is built only while the pointer is null, so nodes or elements added later appear
    // only after vdm_NASFil_FreeWalks clears it.
    if (!*list) {
        *list = SortedIds(fil, which, number);
        if (!*list)
            return Fail(fil, name, SYS_ERROR_MEMORY, "THRU range");
    }
    const int* sorted = *list;
    int lo = 0, hi = *number;
    // Binary search for the first cached id not below first; lo ends at *number when every id is
    // smaller.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (sorted[mid] < first)
            lo = mid + 1;
        else
            hi = mid;
    }
    int end = lo;
    // From lo the scan runs while ids stay within last. An empty or reversed range gives count 0.
    while (end < *number && sorted[end] <= last)
        ++end;
    *ids = sorted + lo;
    *count = end - lo;
    return 0;
}

// All three caches are freed and the counts zeroed, so the next vdm_NASFil_RangeIds rebuilds from
// the model as it stands then.
void vdm_NASFil_FreeWalks(vdm_NASFil* fil)
{
    for (int** list : {&fil->walkids, &fil->walknodes, &fil->walkelems}) {
        vsy_Free(*list);
        *list = nullptr;
    }
    fil->numwalkids = fil->numwalknodes = fil->numwalkelems = 0;
}

// Returns the set for the number, creating and inserting one when none exists. numsets counts only
// created sets. On an insert failure the entry is removed and the set ended before the error is
// reported.
vis_IdTran* vdm_NASFil_GetSet(vdm_NASFil* fil, int number, const char* name)
{
    void* object = nullptr;
    vsy_HashTableLookup(fil->sets, number, &object);
    if (object)
        return static_cast<vis_IdTran*>(object);
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        Fail(fil, name, SYS_ERROR_MEMORY, "SET");
        return nullptr;
    }
    vsy_HashTableInsert(fil->sets, number, set);
    if (vsy_ObjectError(fil->sets)) {
        vsy_HashTableRemove(fil->sets, number);
        vis_IdTranEnd(set);
        Fail(fil, name, SYS_ERROR_MEMORY, "SET");
        return nullptr;
    }
    ++fil->numsets;
    return set;
}

vis_SProp* vdm_NASFil_CurrentSProp(vdm_NASFil* fil)
{
    // Position 0 means no SOL or SUBCASE has been read. Case-control statements before either find
    // no property and are ignored.
    return fil->cursprop > 0 ? SPropAt(fil, fil->cursprop) : nullptr;
}

// Each SOL moves to the next property position, even when making the property fails.
void vdm_NASFil_ccSOL(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_ccSOL";
    char value[VDM_NASFILIO_LINE];
    vdm_NASFilioStatementValue(fil->io, value);
    const int number = SolutionNumber(value);
    ++fil->cursprop;
    fil->solnumber = number;
    vis_SProp* sprop = MakeSProp(fil, fil->cursprop, name);
    if (!sprop)
        return;
    // -1 leaves the nonlinear settings alone; 0 or 1 also resets the increments through
    // SetNonlinear.
    int nonlinear = -1; // the nonlinear flag when the solution names one
    // 5 and 105 start as static here; ccSUBCASE turns later subcases of 105 into buckling. A
    // number not listed changes neither soltype nor the property's class.
    switch (number) {
    case 1:
    case 5:
    case 101:
    case 105:
        fil->soltype = 1;
        vis_SPropReDef(sprop, kStatic);
        vis_SPropSetValuei(sprop, kClass, fil->analysisclass);
        nonlinear = 0;
        break;
    case 3:
    case 103:
        fil->soltype = 2;
        vis_SPropReDef(sprop, kModes);
        vis_SPropSetValuei(sprop, kClass, fil->analysisclass);
        vis_SPropSetValuei(sprop, kNonlinear, 0);
        vis_SPropSetValuei(sprop, kCoupledMass, 1);
        vis_SPropSetValued(sprop, kMassWeight, 1.0);
        vis_SPropSetValuei(sprop, kIntermediate, 1);
        break;
    case 106:
        fil->soltype = 1;
        fil->soloption = 1;
        vis_SPropReDef(sprop, kStatic);
        vis_SPropSetValuei(sprop, kClass, fil->analysisclass);
        nonlinear = 1;
        break;
    case 108:
    case 111:
        fil->soltype = 6;
        vis_SPropReDef(sprop, kFrequency);
        vis_SPropSetValuei(sprop, kNonlinear, 0);
        break;
    case 109:
    case 159:
        fil->soltype = 4;
        vis_SPropReDef(sprop, kTransient);
        nonlinear = 0;
        break;
    case 153:
        fil->soltype = 1;
        vis_SPropReDef(sprop, kStatic);
        nonlinear = 0;
        break;
    default: break;
    }
    if (nonlinear >= 0)
        SetNonlinear(sprop, nonlinear);
    // The subcase id is the one from the last SUBCASE read, or fil's starting value before any.
    vis_SPropSetValuei(sprop, kSubcase, fil->subcaseid);
    Check(fil, sprop, name);
}

// The first SUBCASE either makes position 1 static, when no SOL came before, or continues the
// SOL's property. Each later SUBCASE takes the next position.
void vdm_NASFil_ccSUBCASE(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_ccSUBCASE";
    int id = 0;
    vdm_NASFilioStatementInt(fil->io, &id);
    const bool first = fil->numsubcases == 0;
    vis_SProp* sprop = nullptr;
    if (first && fil->cursprop == 0) {
        fil->cursprop = 1;
        if (!(sprop = MakeSProp(fil, 1, name)))
            return;
        vis_SPropReDef(sprop, kStatic);
    } else if (first) {
        if (!(sprop = MakeSProp(fil, fil->cursprop, name)))
            return;
    } else {
        ++fil->cursprop;
        if (!(sprop = MakeSProp(fil, fil->cursprop, name)))
            return;
    }
    // The selection is zero-filled, so its load and temperature sets start unset and fall back to
    // the library defaults in vdm_NASFil_SelectLoads.
    auto* select = static_cast<vdm_NASFilSelect*>(vsy_Malloc(sizeof(vdm_NASFilSelect)));
    if (!select) {
        Fail(fil, name, SYS_ERROR_MEMORY, "Subcase");
        return;
    }
    *select = vdm_NASFilSelect{};
    // Any selection already at the position is freed before the new one goes there.
    vsy_Free(SelectAt(fil, fil->cursprop));
    vsy_ListInsert(fil->selections, fil->cursprop, select);
    if (vsy_ObjectError(fil->selections)) {
        vsy_Free(select);
        Fail(fil, name, SYS_ERROR_MEMORY, "Subcase");
        return;
    }
    // Only subcases after the first are reclassed from the SOL number. With SOL 105, a later
    // subcase at a position past 1 becomes buckling. A number not listed keeps the property's
    // class.
    if (!first) {
        const int n = fil->solnumber;
        if (n == 101 || n == 106 || (n == 105 && fil->cursprop == 1)) {
            vis_SPropReDef(sprop, kStatic);
            vis_SPropSetValuei(sprop, kClass, 1);
        } else if (n == 103) {
            vis_SPropReDef(sprop, kModes);
            vis_SPropSetValuei(sprop, kClass, 1);
        } else if (n == 105) {
            vis_SPropReDef(sprop, kBuckling);
            vis_SPropSetValuei(sprop, kClass, 1);
        } else if (n == 153) {
            vis_SPropReDef(sprop, kStatic);
            vis_SPropSetValuei(sprop, kClass, 2);
        }
    }
    LoadIncrements(sprop);
    // Above-subcase SPC and MPC sets are inherited only where the property holds none. A set
    // chosen directly on the SOL's property survives the first SUBCASE.
    if (fil->spcset != 0 && Flag(sprop, kSpcSet) == 0) {
        vis_SPropSetValuei(sprop, kSpcSet, fil->spcset);
        vis_SPropSetValued(sprop, kSpcFactor, 1.0);
    }
    if (fil->mpcset != 0 && Flag(sprop, kMpcSet) == 0)
        vis_SPropSetValuei(sprop, kMpcSet, fil->mpcset);
    vis_SPropSetValuec(sprop, kTitle, fil->title);
    vis_SPropSetValuec(sprop, kSubtitle, fil->subtitle);
    vis_SPropSetValuec(sprop, kLabel, fil->label);
    SetOutputs(fil, sprop);
    // numsubcases rises only after the property is filled in, since first was read before.
    ++fil->numsubcases;
    fil->subcaseid = id;
    vis_SPropSetValuei(sprop, kSubcase, id);
    Check(fil, sprop, name);
}

// kind 1 is SPC, 2 LOAD, 3 MPC and 4 TEMPERATURE. Above subcases, SPC and MPC go to the property
// and become defaults in fil. LOAD and temperature sets are only stored, and
// vdm_NASFil_SelectLoads applies them later.
void vdm_NASFil_ccSelect(vdm_NASFil* fil, int kind)
{
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    if (!sprop)
        return;
    int id = 0;
    vdm_NASFilioStatementInt(fil->io, &id);
    const bool above = fil->numsubcases == 0;
    // Inside a subcase the selection at the current position receives the ids. When there is none,
    // they go to fil's defaults.
    vdm_NASFilSelect* select = above ? nullptr : SelectAt(fil, fil->cursprop);
    switch (kind) {
    case 1:
        vis_SPropSetValuei(sprop, kSpcSet, id);
        vis_SPropSetValued(sprop, kSpcFactor, 1.0);
        if (above)
            fil->spcset = id;
        break;
    case 2:
        (select ? select->loadset : fil->loadset) = id;
        break;
    case 3:
        vis_SPropSetValuei(sprop, kMpcSet, id);
        if (above)
            fil->mpcset = id;
        break;
    case 4: {
        char paren[VDM_NASFILIO_LINE];
        vdm_NASFilioStatementParen(fil->io, paren);
        // TEMPERATURE(INIT) is an initial temperature set only under SOL 106; otherwise it counts
        // as a temperature load set.
        if (std::strncmp(paren, "INIT", 4) == 0 && fil->solnumber == 106)
            (select ? select->tempinitset : fil->tempinitset) = id;
        else
            (select ? select->tempset : fil->tempset) = id;
        break;
    }
    default: break;
    }
    Check(fil, sprop, "vdm_NASFil_ccSelect");
}

void vdm_NASFil_ccSET(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_ccSET";
    int id = 0;
    vdm_NASFilioStatementInt(fil->io, &id);
    char value[VDM_NASFILIO_LINE];
    vdm_NASFilioStatementValue(fil->io, value);
    // The list starts at the first space of the value. A value without a space adds nothing and
    // does not create the set.
    const char* list = std::strchr(value, ' ');
    if (!list)
        return;
    vis_IdTran* set = vdm_NASFil_GetSet(fil, id, name);
    if (!set)
        return;
    vis_IdTranDef(set, 0);
    // Pieces after one that ends the list are not added; the lines that continue the
    // statement (each after a line ending in a comma) belong to it all the same.
    char text[VDM_NASFILIO_LINE];
    vsy_StringCopyN(list, text, sizeof text);
    bool adding = true;
    for (;;) {
        const int length = static_cast<int>(std::strlen(text));
        // A line ending in a comma continues on the next statement. Its final empty piece ends the
        // inner loop with adding still true.
        const bool continued = length > 0 && text[length - 1] == ',';
        for (char* piece = text; adding && piece && *piece;) {
            char* comma = std::strchr(piece, ',');
            if (comma)
                *comma = '\0';
            bool ok = true;
            adding = SetPiece(fil, set, piece, &ok);
            if (!ok)
                return;
            piece = comma ? comma + 1 : nullptr;
        }
        if (const int code = vsy_ObjectError(set)) {
            Fail(fil, name, code, "SET");
            return;
        }
        if (!continued)
            return;
        // Each continuation reads the next statement. End of input or a reader error ends the SET
        // quietly, with what was added kept.
        vdm_NASFilioReadStatement(fil->io);
        if (vdm_NASFilioIsEnd(fil->io) || fil->io->ierr != 0)
            return;
        vdm_NASFilioGetLine(fil->io, text);
    }
}

void vdm_NASFil_ccTITLE(vdm_NASFil* fil, int kind)
{
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    if (!sprop)
        return;
    char value[VDM_NASFILIO_LINE];
    vdm_NASFilioStatementValue(fil->io, value);
    // kind 1 is the title, 2 the subtitle and anything else the label. Above subcases the value
    // also becomes the default for later subcases, cut to VDM_NASFIL_TITLE.
    vis_SPropSetValuec(sprop, kind == 1 ? kTitle : kind == 2 ? kSubtitle : kLabel, value);
    if (fil->numsubcases == 0)
        vsy_StringCopyN(value, kind == 1 ? fil->title : kind == 2 ? fil->subtitle : fil->label, VDM_NASFIL_TITLE);
    Check(fil, sprop, "vdm_NASFil_ccTITLE");
}

void vdm_NASFil_ccANALYSIS(vdm_NASFil* fil)
{
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    if (!sprop)
        return;
    char value[VDM_NASFILIO_LINE];
    vdm_NASFilioStatementValue(fil->io, value);
    // Compared on the prefix. HEAT gives class 2, STRUCTURE class 1, and other words keep the
    // current class but still write it to the property.
    if (std::strncmp(value, "HEAT", 4) == 0)
        fil->analysisclass = 2;
    else if (std::strncmp(value, "STRUCTURE", 9) == 0)
        fil->analysisclass = 1;
    vis_SPropSetValuei(sprop, kClass, fil->analysisclass);
    Check(fil, sprop, "vdm_NASFil_ccANALYSIS");
}

void vdm_NASFil_ccOutput(vdm_NASFil* fil, int request)
{
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    if (!sprop || request < 0 || request >= VDM_NASFIL_REQUESTS)
        return;
    char options[VDM_NASFILIO_LINE];
    vdm_NASFilioStatementParen(fil->io, options);
    bool print = false, plot = false, punch = false;
    // Each comma-separated option is trimmed of spaces and compared whole, so "PRINT " counts but
    // "PRINTX" does not.
    for (char* word = options; word && *word;) {
        char* comma = std::strchr(word, ',');
        if (comma)
            *comma = '\0';
        while (*word == ' ')
            ++word;
        vsy_StringTrimRight(word);
        print = print || std::strcmp(word, "PRINT") == 0;
        plot = plot || std::strcmp(word, "PLOT") == 0;
        punch = punch || std::strcmp(word, "PUNCH") == 0;
        word = comma ? comma + 1 : nullptr;
    }
    // (PRINT) gives print 1 and plot 0; (PLOT) or (PUNCH) gives print 0 and plot 1; no options, or
    // PRINT with PLOT, gives both 1.
    const int printflag = print || (!plot && !punch) ? 1 : 0;
    const int plotflag = plot || punch || !print ? 1 : 0;
    // Request 15 sets only plot flags, at 3 and 15, and leaves print flags as they were.
    if (request == 15) {
        fil->plotflags[3] = fil->plotflags[15] = plotflag;
    } else {
        int index = request;
        // Outside class 1, requests 4 and 5 are recorded at indices 10 and 11 and so report codes
        // 70 and 81.
        if ((request == 4 || request == 5) && fil->analysisclass != 1)
            index = request == 4 ? 10 : 11;
        fil->printflags[index] = printflag;
        fil->plotflags[index] = plotflag;
        if (request == 3) {
            fil->printflags[14] = printflag;
            fil->plotflags[14] = plotflag;
        }
    }
    // The code lists are rebuilt from every flag in index order. Flags at 0 and 2 give {1, 30}.
    // Flags persist, so requests build up across subcases.
    fil->numprint = fil->numplot = 0;
    for (int k = 0; k < VDM_NASFIL_REQUESTS; ++k) {
        if (fil->printflags[k])
            fil->printcodes[fil->numprint++] = kResultCodes[k];
        if (fil->plotflags[k])
            fil->plotcodes[fil->numplot++] = kResultCodes[k];
    }
    SetOutputs(fil, sprop);
    Check(fil, sprop, "vdm_NASFil_ccOutput");
}

int vdm_NASFil_ssINCLUDE(vdm_NASFil* fil, int section)
{
    const char* const name = "vdm_NASFil_ssINCLUDE";
    char text[VDM_NASFILIO_LINE];
    // Sections below 2 take the statement's value; the others take the card's first field.
    if (section < 2)
        vdm_NASFilioStatementValue(fil->io, text);
    else
        vsy_StringCopyN(vdm_NASFilioFieldc(fil->io, 0), text, sizeof text);
    vsy_StringCopyN(text, fil->includename, VDM_NASFIL_PATH);
    const char* file = text;
    // A quoted name is the text between the first two single quotes. An opening quote without a
    // closing one is a format error.
    if (char* quote = std::strchr(text, '\'')) {
        char* close = std::strchr(quote + 1, '\'');
        if (!close)
            return Fail(fil, name, SYS_ERROR_FORMAT, "INCLUDE file name");
        *close = '\0';
        file = quote + 1;
    }
    // Nesting and repetition beyond the reader's bounds end the reading even where missing
    // files are passed over: a file that includes itself would never end.
    if (!vdm_NASFilioMayOpen(fil->io))
        return Fail(fil, name, SYS_ERROR_FORMAT, "INCLUDE files nested too deep or too many");
    // A relative name is read from the deck's folder.
    char path[VDM_NASFIL_PATH];
    // relative starts at 1, so the deck's folder is prefixed unless vsy_PathIsRelative reports
    // otherwise.
    int relative = 1;
    vsy_PathIsRelative(file, &relative);
    const std::size_t prefix = relative ? std::strlen(fil->deckdir) : 0;
    const std::size_t n = std::strlen(file);
    int status = SYS_ERROR_FILE;
    path[0] = '\0';
    // A joined path that does not fit is never opened, and status stays SYS_ERROR_FILE.
    // Backslashes become forward slashes before opening.
    if (prefix + n < sizeof path) {
        std::memcpy(path, fil->deckdir, prefix);
        std::memcpy(path + prefix, file, n + 1);
        vsy_StringReplaceChar(path, '\\', '/');
        vdm_NASFilioOpen(fil->io, path, &status);
    }
    // A missing file is an error only when includemustexist is set; the report then names the
    // joined path, or the bare name when none was built.
    if (status == 0 || !fil->includemustexist)
        return 0;
    fil->ierr = status;
    vsy_ErrorReportf(name, status, "INCLUDE filename= %s", path[0] ? path : file);
    return status;
}

// Runs over positions 1 up to the list's largest index, skipping empty ones. It returns the first
// property error, reported under the bulk-data reader's name.
int vdm_NASFil_SelectLoads(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_ReadBULKDATA";
    int last = 0;
    vsy_ListMaxIndex(fil->sprops, &last);
    vis_SProp* previous = nullptr;
    for (int index = 1; index <= last; ++index) {
        vis_SProp* sprop = SPropAt(fil, index);
        if (!sprop)
            continue;
        // previous is null at the first property, so a buckling property there takes the ordinary
        // branch.
        if (previous && sprop->sclass == kBuckling) {
            // A buckling subcase keeps the loads of the subcase before it.
            int values[2] = {0, 0};
            if (Flag(previous, kTempLoads) == 1) {
                vis_SPropValueInteger(previous, kTempLoads, values);
                vis_SPropSetValuei(sprop, kTempLoads, values[0]);
            }
            if (Flag(previous, kNumLoads) == 1) {
                int count = 0;
                vis_SPropValueInteger(previous, kNumLoads, &count);
                vis_SPropSetValuei(sprop, kNumLoads, count);
                // Ids and factors are copied only for one or two loads. A larger count is copied
                // alone.
                if (count > 0 && count <= 2) {
                    int ids[2] = {0, 0};
                    double factors[2] = {0.0, 0.0};
                    vis_SPropValueInteger(previous, kLoadIds, ids);
                    vis_SPropValueDouble(previous, kLoadFactors, factors);
                    vis_SPropSetValueiv(sprop, kLoadIds, ids);
                    vis_SPropSetValuedv(sprop, kLoadFactors, factors);
                }
            }
        } else {
            const vdm_NASFilSelect* select = SelectAt(fil, index);
            // A subcase's nonzero set overrides the library default. Loadset 10 with tempset 20
            // gives count 2, ids {10, 20} and factors {1.0, 1.0}.
            const int loadset = select && select->loadset ? select->loadset : fil->loadset;
            const int tempset = select && select->tempset ? select->tempset : fil->tempset;
            const int tempinit = select && select->tempinitset ? select->tempinitset : fil->tempinitset;
            const bool flagged = Flag(sprop, kClass) == 1;
            int ids[2] = {0, 0};
            const double factors[2] = {1.0, 1.0};
            int count = 0;
            if (loadset != 0)
                ids[count++] = loadset;
            if (tempset != 0) {
                ids[count++] = tempset;
                // The temperature-loads value is written only when the class value's flag reads 1.
                if (flagged)
                    vis_SPropSetValuei(sprop, kTempLoads, 1);
            }
            vis_SPropSetValuei(sprop, kNumLoads, count);
            if (count > 0) {
                vis_SPropSetValueiv(sprop, kLoadIds, ids);
                vis_SPropSetValuedv(sprop, kLoadFactors, factors);
            }
            if (tempinit != 0) {
                vis_SPropSetValuei(sprop, kTempInit, tempinit);
                if (flagged)
                    vis_SPropSetValuei(sprop, kTempLoads, 1);
            }
        }
        if (const int code = Check(fil, sprop, name))
            return code;
        // previous tracks the last property present, so a buckling property copies from the
        // nearest earlier one.
        previous = sprop;
    }
    return 0;
}
