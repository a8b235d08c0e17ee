// Parameters, solution settings, id sets, contact definitions and part names of a bulk-data
// deck: PARAM into the solution and general properties and the units, EIGRL and NLPARM into
// the current solution property, SET1 into the set table, BCBODY, BCPARA and BCPROP into the
// contact tables, and the "$HMNAME COMP" lines of pre-processors into part names.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilSets.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Solution-property value types.
enum {
    kNumModes = 1,
    kStart = 5,
    kIncrement = 6,
    kEnd = 7,
    kLowFrequency = 11,
    kHighFrequency = 12,
    kLowerBound = 13,
    kNonlinear = 16,
    kCoupledMass = 17,
    kInertiaRelief = 24,
    kIntermediate = 26,
    kEigenMethod = 34,
    kMassWeight = 37,
    kEigenProblem = 38,
    kNormalisation = 39,
    kMaxSetSize = 40
};
// These are the sclass values of a solution property that EIGRL accepts.
enum { kModes = 2, kBuckling = 3 };
// General-property value types.
enum { kSigma = 13, kTabs = 14, kAutoSpc = 22 };
// This is the entity type that SET1 gives its id set.
enum { kNodeSet = 1 };

bool Begins(const char* text, const char* word)
{
    // Any text that starts with the word matches, so a longer name also matches. The order of the
    // tests in bdPARAM decides which branch takes it.
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

vis_SProp* SPropAt(vdm_NASFil* fil, int index)
{
    void* object = nullptr;
    // object stays null unless the list returns one, so callers must check for null.
    vsy_ListGet(fil->sprops, index, &object);
    return static_cast<vis_SProp*>(object);
}

// The failure of an object's last settings, as the library's.
void Check(vdm_NASFil* fil, void* object, const char* name, const char* what)
{
    if (const int code = vsy_ObjectError(object))
        vdm_NASFil_Fail(fil, name, code, what);
}

// Every solution property of the list gets the integer (real) value.
void SetAllInt(vdm_NASFil* fil, int type, int value, const char* name)
{
    // The loop walks indexes 1 to the list's largest index and skips empty slots. It stops at the
    // first failure, because Check sets fil->ierr.
    int last = 0;
    vsy_ListMaxIndex(fil->sprops, &last);
    for (int index = 1; index <= last && fil->ierr == 0; ++index)
        if (vis_SProp* sprop = SPropAt(fil, index)) {
            vis_SPropSetValuei(sprop, type, value);
            Check(fil, sprop, name, "Solution property");
        }
}

void SetAllReal(vdm_NASFil* fil, int type, double value, const char* name)
{
    int last = 0;
    vsy_ListMaxIndex(fil->sprops, &last);
    for (int index = 1; index <= last && fil->ierr == 0; ++index)
        if (vis_SProp* sprop = SPropAt(fil, index)) {
            vis_SPropSetValued(sprop, type, value);
            Check(fil, sprop, name, "Solution property");
        }
}

// A property set entered in a contact table under the id, replacing (and ending) one there;
// null on failure (reported).
vsy_PropSet* NewContact(vdm_NASFil* fil, vsy_HashTable* table, int id, const char* name)
{
    vsy_PropSet* set = vsy_PropSetBegin();
    if (!set) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Contact");
        return nullptr;
    }
    // The old set is looked up before the insert replaces it. The old set is ended only once the
    // new one is in place. On failure the new set is ended and the old entry stays as it was.
    void* old = nullptr;
    vsy_HashTableLookup(table, id, &old);
    vsy_HashTableInsert(table, id, set);
    if (vsy_ObjectError(table)) {
        vsy_PropSetEnd(set);
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Contact");
        return nullptr;
    }
    if (old)
        vsy_PropSetEnd(static_cast<vsy_PropSet*>(old));
    return set;
}

} // namespace

void vdm_NASFil_bdPARAM(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdPARAM";
    vdm_NASFilio* io = fil->io;
    char param[VDM_NASFIL_COMBTEXT + 16];
    vsy_StringCopyStrip(vdm_NASFilioFieldc(io, 0), param, static_cast<int>(sizeof param) - 1);
    // SIGMA, TABS and AUTOSPC return right after setting the global property, so they never become
    // user values.
    if (Begins(param, "SIGMA")) {
        vis_GPropSetValued(fil->gprop, kSigma, vdm_NASFilioFieldd(io, 1));
        Check(fil, fil->gprop, name, "Global property");
        return;
    }
    if (Begins(param, "TABS")) {
        vis_GPropSetValued(fil->gprop, kTabs, vdm_NASFilioFieldd(io, 1));
        Check(fil, fil->gprop, name, "Global property");
        return;
    }
    if (Begins(param, "AUTOSPC")) {
        const char* value = vdm_NASFilioFieldc(io, 1);
        while (*value == ' ')
            ++value;
        // Leading blanks are skipped. A value starting with YES gives 1, and any other value,
        // blank included, gives 0.
        vis_GPropSetValuei(fil->gprop, kAutoSpc, Begins(value, "YES") ? 1 : 0);
        Check(fil, fil->gprop, name, "Global property");
        return;
    }
    if (Begins(param, "UNITSYS")) {
        // The units object is made on the first UNITSYS card and kept, so a later card sets the
        // same object again.
        if (!fil->units) {
            fil->units = vis_UnitsBegin();
            if (!fil->units) {
                vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Units");
                return;
            }
        }
        const char* value = vdm_NASFilioFieldc(io, 1);
        while (*value == ' ')
            ++value;
        char text[VDM_NASFILIO_LINE + 2];
        vsy_StringFormat(text, static_cast<int>(sizeof text), "%s  ", value);
        vdm_NASFil_SetUnitSystem(text, fil->units);
        Check(fil, fil->units, name, "Units");
    } else if (Begins(param, "INREL")) {
        const int value = vdm_NASFilioFieldi(io, 1);
        SetAllInt(fil, kInertiaRelief, value == -1 || value == -2 ? 1 : 0, name);
    } else if (Begins(param, "COUPMASS")) {
        SetAllInt(fil, kCoupledMass, vdm_NASFilioFieldi(io, 1) == -1 ? 1 : 0, name);
    } else if (Begins(param, "WTMASS")) {
        SetAllReal(fil, kMassWeight, vdm_NASFilioFieldd(io, 1), name);
    }
    // After any failure, the parameter is not recorded as a user value.
    if (fil->ierr != 0)
        return;
    // The parameter as a user value of the first solution property: a text, an integer or a
    // real, as its value is written.
    vis_SProp* first = SPropAt(fil, 1);
    // A parameter with an empty name, or a model with no solution property at index 1, records
    // nothing.
    if (!first || param[0] == '\0')
        return;
    // A field with no digit is kept as text of at most 8 characters, and the dimension of 9 counts
    // the terminator. For example, "YES" is stored as text, "2" as an integer and "1.5" as a real.
    if (vdm_NASFilioFieldNoDigit(io, 1)) {
        char text[9] = {};
        vsy_StringCopyStrip(vdm_NASFilioFieldc(io, 1), text, 8);
        const int dims[1] = {9};
        vis_SPropAddUserValue(first, 1, param, dims, 3, text);
    } else if (vdm_NASFilioFieldIsInteger(io, 1)) {
        const int value = vdm_NASFilioFieldi(io, 1);
        const int dims[1] = {1};
        vis_SPropAddUserValue(first, 1, param, dims, 1, &value);
    } else {
        const double value = vdm_NASFilioFieldd(io, 1);
        const int dims[1] = {1};
        vis_SPropAddUserValue(first, 1, param, dims, 4, &value);
    }
    Check(fil, first, name, "Solution property");
}

void vdm_NASFil_bdEIGRL(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    // The card is ignored unless the current solution property is of the modes or buckling class.
    if (!sprop || (sprop->sclass != kModes && sprop->sclass != kBuckling))
        return;
    const bool buckling = sprop->sclass == kBuckling;
    const bool hasV1 = !vdm_NASFilioFieldBlank(io, 1);
    const bool hasV2 = !vdm_NASFilioFieldBlank(io, 2);
    const int nd = vdm_NASFilioFieldi(io, 3);
    if (hasV1)
        vis_SPropSetValued(sprop, kLowFrequency, vdm_NASFilioFieldd(io, 1));
    if (hasV2)
        vis_SPropSetValued(sprop, kHighFrequency, vdm_NASFilioFieldd(io, 2));
    if (nd != 0)
        vis_SPropSetValuei(sprop, kNumModes, nd);
    // For example, V1 and V2 given with ND 0 give 1, and V1 alone gives 2. None of the three gives
    // 3 for buckling, with a lower bound of 0, and 2 for modes.
    int method = 2;
    if (hasV1)
        method = !hasV2 ? 2 : (nd != 0 ? 2 : 1);
    else if (hasV2)
        method = nd != 0 ? 2 : 1;
    else if (buckling) {
        vis_SPropSetValued(sprop, kLowerBound, 0.0);
        method = 3;
    }
    vis_SPropSetValuei(sprop, kEigenMethod, method);
    // The eigenproblem is set to 5 for buckling and to 6 for modes.
    vis_SPropSetValuei(sprop, kEigenProblem, buckling ? 5 : 6);
    if (!vdm_NASFilioFieldBlank(io, 5))
        vis_SPropSetValuei(sprop, kMaxSetSize, vdm_NASFilioFieldi(io, 5));
    const char* norm = vdm_NASFilioFieldc(io, 7);
    while (*norm == ' ')
        ++norm;
    // MASS, or a blank NORM under modes, gives 7. Anything else gives 8, as do a blank NORM under
    // buckling and MAX.
    const bool byMass = Begins(norm, "MASS") || (vdm_NASFilioFieldBlank(io, 7) && !buckling);
    vis_SPropSetValuei(sprop, kNormalisation, byMass ? 7 : 8);
    Check(fil, sprop, "vdm_NASFil_bdEIGRL", "Solution property");
}

void vdm_NASFil_bdNLPARM(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vis_SProp* sprop = vdm_NASFil_CurrentSProp(fil);
    if (!sprop)
        return;
    // A count of increments that is not above 0 (which no solver takes) counts as blank.
    const int ninc = vdm_NASFilioFieldi(io, 1);
    vis_SPropSetValued(sprop, kStart, 0.0);
    // The load runs from 0 to 1 in equal steps. For example, NINC 4 gives steps of 0.25, and NINC
    // 0 or less gives one step of 1.
    vis_SPropSetValued(sprop, kIncrement, ninc > 0 ? 1.0 / ninc : 1.0);
    vis_SPropSetValued(sprop, kEnd, 1.0);
    vis_SPropSetValuei(sprop, kNonlinear, 1);
    const char* intout = vdm_NASFilioFieldc(io, 7);
    while (*intout == ' ')
        ++intout;
    // A blank INTOUT or one starting with NO turns intermediate output off. Any other text turns
    // it on.
    const bool quiet = vdm_NASFilioFieldBlank(io, 7) || Begins(intout, "NO");
    vis_SPropSetValuei(sprop, kIntermediate, quiet ? 0 : 1);
    Check(fil, sprop, "vdm_NASFil_bdNLPARM", "Solution property");
}

void vdm_NASFil_bdSET1(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdSET1";
    vdm_NASFilio* io = fil->io;
    vis_IdTran* set = vdm_NASFil_GetSet(fil, vdm_NASFilioFieldi(io, 0), name);
    if (!set)
        return;
    vis_IdTranDef(set, 0);
    vis_IdTranSetEntType(set, kNodeSet, 0);
    // With THRU in field 2, fields 1 and 3 bound the range, and only grids the model holds are
    // added.
    if (std::strstr(vdm_NASFilioFieldc(io, 2), "THRU")) {
        // A node set keeps only the grids the model holds: the range walks those.
        const int* ids = nullptr;
        int count = 0;
        if (vdm_NASFil_RangeIds(fil, 1, vdm_NASFilioFieldi(io, 1), vdm_NASFilioFieldi(io, 3), &ids, &count, name) !=
            0)
            return;
        for (int k = 0; k < count; ++k)
            vis_IdTranAddId(set, ids[k]);
    } else {
        const int n = vdm_NASFilioNumFields(io);
        // The listed form adds the ids as written, from field 1 to the first blank field, without
        // checking them against the model.
        for (int k = 1; k < n && !vdm_NASFilioFieldBlank(io, k); ++k)
            vis_IdTranAddId(set, vdm_NASFilioFieldi(io, k));
    }
    Check(fil, set, name, "SET1");
}

void vdm_NASFil_bdBCBODY(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdBCBODY";
    vdm_NASFilio* io = fil->io;
    vsy_PropSet* body = NewContact(fil, fil->contactbodies, vdm_NASFilioFieldi(io, 0), name);
    if (!body)
        return;
    char text[VDM_NASFIL_COMBTEXT];
    // Text fields are copied with blanks stripped and cut to the buffer's size.
    vsy_StringCopyStrip(vdm_NASFilioFieldc(io, 1), text, VDM_NASFIL_COMBTEXT - 1);
    vsy_PropSetSetValuec(body, "dim", text);
    vsy_StringCopyStrip(vdm_NASFilioFieldc(io, 2), text, VDM_NASFIL_COMBTEXT - 1);
    vsy_PropSetSetValuec(body, "behav", text);
    vsy_PropSetSetValuei(body, "bsid", vdm_NASFilioFieldi(io, 3));
    ++fil->numcontactbodies;
    Check(fil, body, name, "BCBODY");
}

void vdm_NASFil_bdBCPARA(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int n = vdm_NASFilioNumFields(io);
    // The fields run as name and value pairs from field 1, and a blank name ends them. Each name
    // containing ERROR sets bcpara again, so the last such pair wins.
    for (int k = 1; k < n && !vdm_NASFilioFieldBlank(io, k); k += 2)
        if (std::strstr(vdm_NASFilioFieldc(io, k), "ERROR"))
            fil->bcpara = vdm_NASFilioFieldd(io, k + 1);
}

void vdm_NASFil_bdBCPROP(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdBCPROP";
    vdm_NASFilio* io = fil->io;
    const int n = vdm_NASFilioNumFields(io);
    int count = 0;
    for (int k = 1; k < n && !vdm_NASFilioFieldBlank(io, k); ++k) {
        // Fields without a digit are skipped, and the ids are collected up to the first blank
        // field.
        if (vdm_NASFilioFieldNoDigit(io, k))
            continue;
        // The rigid-element work list serves as the id list.
        if (!vdm_NASFil_GrowLists(&fil->rigidcap, count + 1, fil->rigidnodes, fil->rigidind, fil->rigiddep,
                                  fil->rigidweights)) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "BCPROP");
            return;
        }
        fil->rigidnodes[count++] = vdm_NASFilioFieldi(io, k);
    }
    // The ids are gathered before the contact set is made, so a failed growth leaves the contact
    // table unchanged.
    vsy_PropSet* prop = NewContact(fil, fil->contactprops, vdm_NASFilioFieldi(io, 0), name);
    if (!prop)
        return;
    vsy_PropSetSetValuec(prop, "com", "BCPROP");
    vsy_PropSetSetValueiv(prop, "pid", count, fil->rigidnodes);
    ++fil->numcontactprops;
    Check(fil, prop, name, "BCPROP");
}

void vdm_NASFil_bdHMNAME(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    char text[256] = "";
    std::size_t used = 0;
    // Fields 1 to 8 are joined as they stand. The first field that would not fit stops the join,
    // and the text keeps the fields joined so far.
    for (int k = 1; k <= 8; ++k) {
        const char* field = vdm_NASFilioFieldc(io, k);
        const std::size_t n = std::strlen(field);
        if (used + n >= sizeof text)
            break;
        std::memcpy(text + used, field, n);
        used += n;
        text[used] = '\0';
    }
    // The part name is the text between the first two double quotes, and the text before the first
    // quote gives the component number. For example, 12"Wing" names component 12 "Wing". Without a
    // closing quote, nothing is set.
    char* open = std::strchr(text, '"');
    char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close)
        return;
    *open = '\0';
    *close = '\0';
    const int component = vdm_NASFilioTextInt(text);
    vis_ConnectSetPartName(fil->connect, component, open + 1);
    if (const int code = vis_ConnectError(fil->connect))
        vdm_NASFil_Fail(fil, "vdm_NASFil_bdHMNAME", code, "Part name");
}
