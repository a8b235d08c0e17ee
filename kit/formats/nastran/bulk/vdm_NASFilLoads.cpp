// The load cards of a bulk-data deck. Nothing is applied while the deck is read: each card
// becomes one or more load records (vdm_NASFilLoad) at the end of the list of its load set
// (field 0), and the load cases are made from the lists once the model is complete
// (vdm_NASFilAssemble.cpp), when every grid and element a record names has its index and
// coordinates. LOAD cards are kept as combination records for that step.
#include <cstring>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/system/vsy_Error.h"

namespace {

// The word may sit anywhere in the field's text, so blanks before or after "THRU" do not stop the
// match.
bool Contains(vdm_NASFilio* io, int field, const char* word)
{
    return std::strstr(vdm_NASFilioFieldc(io, field), word) != nullptr;
}

// The record list of the load set, made when the set has none; null on failure (reported).
vsy_Concat* Records(vdm_NASFil* fil, int sid, const char* name)
{
    // A set gets its list on its first record; later records of the same set id find that list and
    // go to its end, so each set keeps card order.
    void* found = nullptr;
    vsy_HashTableLookup(fil->loadrecords, sid, &found);
    if (found)
        return static_cast<vsy_Concat*>(found);
    vsy_Concat* list = vsy_ConcatBegin();
    if (!list) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Load set");
        return nullptr;
    }
    // The table reports a failed insert only through its error state. The entry is then removed
    // and the list ended, so the table never keeps a set whose list is gone.
    vsy_HashTableInsert(fil->loadrecords, sid, list);
    if (vsy_ObjectError(fil->loadrecords)) {
        vsy_HashTableRemove(fil->loadrecords, sid);
        vsy_ConcatEnd(list);
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Load set");
        return nullptr;
    }
    return list;
}

// Appends the record to the list of the card's load set (field 0). False on failure.
bool Store(vdm_NASFil* fil, const vdm_NASFilLoad& record, const char* name)
{
    vsy_Concat* list = Records(fil, vdm_NASFilioFieldi(fil->io, 0), name);
    if (!list)
        return false;
    // The record goes in as sizeof record bytes. A failed add shows only in the list's error
    // state, not in a return value.
    vsy_ConcatAdd(list, static_cast<int>(sizeof record), &record);
    if (vsy_ObjectError(list)) {
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Load record");
        return false;
    }
    return true;
}

vdm_NASFilLoad Record(int type)
{
    vdm_NASFilLoad r;
    // memset clears padding bytes as well as every slot. Since the record is stored byte for byte,
    // each slot a card does not set reads as 0 later.
    std::memset(&r, 0, sizeof r);
    r.type = type;
    return r;
}

// One record per element id from first to last that the model holds (a THRU range), the
// record's other slots as given. False on failure.
bool StoreRange(vdm_NASFil* fil, vdm_NASFilLoad record, int first, int last, const char* name)
{
    const int* ids = nullptr;
    int count = 0;
    // A nonzero return means the range failed and was reported there. The record is a by-value
    // copy, so setting eid below never changes the caller's record. A failed Store stops the loop,
    // and the records stored before it stay in the set.
    if (vdm_NASFil_RangeIds(fil, 4, first, last, &ids, &count, name) != 0)
        return false;
    for (int k = 0; k < count; ++k) {
        record.eid = ids[k];
        if (!Store(fil, record, name))
            return false;
    }
    return true;
}

// The PLOAD1 load-type and scale codes of a text: the longer names first, so that "FXE" is
// not taken for "FX" nor "LEPR" for "LE".
int LoadTypeCode(const char* text)
{
    static const struct
    {
        const char* name;
        int code;
    } kTypes[] = {{"FXE", 11}, {"FYE", 12}, {"FZE", 13}, {"MXE", 14}, {"MYE", 15}, {"MZE", 16},
                  {"FX", 1},   {"FY", 2},   {"FZ", 3},   {"MX", 4},   {"MY", 5},   {"MZ", 6}};
    // The first name found anywhere in the text wins. For example, "MZE" returns 16 at the sixth
    // entry, before "MZ" is tried. A text holding none of the names gives 0.
    for (const auto& t : kTypes)
        if (std::strstr(text, t.name))
            return t.code;
    return 0;
}

int ScaleCode(const char* text)
{
    static const struct
    {
        const char* name;
        int code;
    } kScales[] = {{"LEPR", 3}, {"FRPR", 4}, {"LE", 1}, {"FR", 2}};
    // "FRPR" gives 4 before "FR" can match it. A text with neither pair of letters gives 0.
    for (const auto& s : kScales)
        if (std::strstr(text, s.name))
            return s.code;
    return 0;
}

} // namespace

void vdm_NASFil_bdFORCE(vdm_NASFil* fil, int code)
{
    vdm_NASFilio* io = fil->io;
    // The record's type is the card's code. Each case below fills only the slots its card has, and
    // the others stay 0.
    vdm_NASFilLoad r = Record(code);
    switch (code) {
    case VDM_NASFIL_FORCE:
    case VDM_NASFIL_MOMENT: {
        r.grid = vdm_NASFilioFieldi(io, 1);
        r.cid = vdm_NASFilioFieldi(io, 2);
        // The scale factor is applied to the direction now. For example, F = 2 with N = (0, 1,
        // 0.5) stores v = (0, 2, 1).
        const float f = vdm_NASFilioFieldf(io, 3);
        for (int k = 0; k < 3; ++k)
            r.v[k] = f * vdm_NASFilioFieldf(io, 4 + k);
        break;
    }
    case VDM_NASFIL_GRAV: {
        r.cid = vdm_NASFilioFieldi(io, 1);
        const float a = vdm_NASFilioFieldf(io, 2);
        for (int k = 0; k < 3; ++k)
            r.v[k] = a * vdm_NASFilioFieldf(io, 3 + k);
        break;
    }
    case VDM_NASFIL_RFORCE:
        r.grid = vdm_NASFilioFieldi(io, 1);
        r.cid = vdm_NASFilioFieldi(io, 2);
        // The factor in field 3 is kept apart in p[0], and the vector in fields 4 to 6 is stored
        // unscaled, unlike FORCE and GRAV.
        r.p[0] = vdm_NASFilioFieldf(io, 3);
        for (int k = 0; k < 3; ++k)
            r.v[k] = vdm_NASFilioFieldf(io, 4 + k);
        r.g3 = vdm_NASFilioFieldi(io, 7);
        r.p[1] = vdm_NASFilioFieldf(io, 8);
        break;
    // The magnitude alone goes into v[0]. The four grid ids of fields 3 to 6 go into g, and the
    // direction is left for the load-case step.
    default: // FORCE1, FORCE2, MOMENT1, MOMENT2
        r.grid = vdm_NASFilioFieldi(io, 1);
        r.v[0] = vdm_NASFilioFieldf(io, 2);
        for (int k = 0; k < 4; ++k)
            r.g[k] = vdm_NASFilioFieldi(io, 3 + k);
        break;
    }
    // Store reports its own failure, and nothing else was made that would need undoing.
    Store(fil, r, "vdm_NASFil_bdFORCE");
}

void vdm_NASFil_bdPLOAD(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdPLOAD";
    vdm_NASFilio* io = fil->io;
    vdm_NASFilLoad r = Record(code);
    switch (code) {
    case VDM_NASFIL_PLOAD:
        r.p[0] = vdm_NASFilioFieldf(io, 1);
        for (int k = 0; k < 4; ++k)
            r.g[k] = vdm_NASFilioFieldi(io, 2 + k);
        Store(fil, r, name);
        return;
    case VDM_NASFIL_PLOAD1:
        r.eid = vdm_NASFilioFieldi(io, 1);
        // PLOAD1 reuses the cid and grid slots for the load-type and scale codes, which are 0 when
        // the text names neither.
        r.cid = LoadTypeCode(vdm_NASFilioFieldc(io, 2));
        r.grid = ScaleCode(vdm_NASFilioFieldc(io, 3));
        for (int k = 0; k < 4; ++k)
            r.p[k] = vdm_NASFilioFieldf(io, 4 + k);
        Store(fil, r, name);
        return;
    case VDM_NASFIL_PLOAD2:
        // The PLOAD2 pressure is stored with its sign reversed.
        r.p[0] = -vdm_NASFilioFieldf(io, 1);
        // With THRU in field 3, fields 2 and 4 bound the range, and only the element ids the model
        // holds get a record.
        if (Contains(io, 3, "THRU")) {
            StoreRange(fil, r, vdm_NASFilioFieldi(io, 2), vdm_NASFilioFieldi(io, 4), name);
            return;
        }
        // Otherwise fields 2 to 7 list up to six elements, and the first blank field ends the
        // list.
        for (int k = 2; k <= 7 && !vdm_NASFilioFieldBlank(io, k); ++k) {
            r.eid = vdm_NASFilioFieldi(io, k);
            if (!Store(fil, r, name))
                return;
        }
        return;
    case VDM_NASFIL_PLOAD4: {
        r.p[0] = vdm_NASFilioFieldf(io, 2);
        // A blank corner pressure takes the first one. For example, fields 2 to 5 holding 5,
        // blank, 7, blank give p = (5, 5, 7, 5).
        for (int k = 1; k < 4; ++k)
            r.p[k] = vdm_NASFilioFieldBlank(io, 2 + k) ? r.p[0] : vdm_NASFilioFieldf(io, 2 + k);
        r.cid = vdm_NASFilioFieldi(io, 8);
        for (int k = 0; k < 3; ++k)
            r.v[k] = vdm_NASFilioFieldf(io, 9 + k);
        // In the THRU form, fields 1 and 7 bound the range, and grid and g3 stay 0 in every
        // record.
        if (Contains(io, 6, "THRU")) {
            StoreRange(fil, r, vdm_NASFilioFieldi(io, 1), vdm_NASFilioFieldi(io, 7), name);
            return;
        }
        r.eid = vdm_NASFilioFieldi(io, 1);
        r.grid = vdm_NASFilioFieldi(io, 6);
        r.g3 = vdm_NASFilioFieldi(io, 7);
        Store(fil, r, name);
        return;
    }
    case VDM_NASFIL_PLOADX1:
        r.eid = vdm_NASFilioFieldi(io, 1);
        r.p[0] = vdm_NASFilioFieldf(io, 2);
        // A blank second value repeats the first, as PLOAD4 does for its corners.
        r.p[1] = vdm_NASFilioFieldBlank(io, 3) ? r.p[0] : vdm_NASFilioFieldf(io, 3);
        r.grid = vdm_NASFilioFieldi(io, 4);
        r.g3 = vdm_NASFilioFieldi(io, 5);
        Store(fil, r, name);
        return;
    // Any other code stores nothing.
    default:
        return;
    }
}

void vdm_NASFil_bdTEMP(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdTEMP";
    vdm_NASFilio* io = fil->io;
    vdm_NASFilLoad r = Record(code);
    // TEMPD gives one record with grid 0 and only the value.
    if (code == VDM_NASFIL_TEMPD) {
        r.p[0] = vdm_NASFilioFieldf(io, 1);
        Store(fil, r, name);
        return;
    }
    // The pairs are fields (1, 2), (3, 4) and (5, 6), and a blank grid field ends them. Grids in
    // fields 1 and 3 with field 5 blank give two records.
    for (int k = 1; k <= 5 && !vdm_NASFilioFieldBlank(io, k); k += 2) {
        r.grid = vdm_NASFilioFieldi(io, k);
        r.p[0] = vdm_NASFilioFieldf(io, k + 1);
        if (!Store(fil, r, name))
            return;
    }
}

void vdm_NASFil_bdQBDY(vdm_NASFil* fil, int code)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFilLoad r = Record(code);
    if (code == VDM_NASFIL_QBDY2) {
        r.eid = vdm_NASFilioFieldi(io, 1);
        // Fields 2 to 9 give eight values to the one element in field 1.
        for (int k = 0; k < 8; ++k)
            r.p[k] = vdm_NASFilioFieldf(io, 2 + k);
    } else if (code == VDM_NASFIL_QBDY3) {
        r.p[0] = vdm_NASFilioFieldf(io, 1);
        r.grid = vdm_NASFilioFieldi(io, 2);
        r.eid = vdm_NASFilioFieldi(io, 3);
    } else {
        r.p[0] = vdm_NASFilioFieldf(io, 1);
        r.eid = vdm_NASFilioFieldi(io, 2);
    }
    Store(fil, r, "vdm_NASFil_bdQBDY");
}

void vdm_NASFil_bdQVOL(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdQVOL";
    vdm_NASFilio* io = fil->io;
    vdm_NASFilLoad r = Record(code);
    r.p[0] = vdm_NASFilioFieldf(io, 1);
    r.grid = vdm_NASFilioFieldi(io, 2);
    // With THRU in field 4, fields 3 and 5 bound the range.
    if (Contains(io, 4, "THRU")) {
        StoreRange(fil, r, vdm_NASFilioFieldi(io, 3), vdm_NASFilioFieldi(io, 5), name);
        return;
    }
    const int n = vdm_NASFilioNumFields(io);
    // Every nonblank field from 3 to the card's end is an element id. A blank is skipped rather
    // than ending the list, unlike PLOAD2.
    for (int k = 3; k < n; ++k) {
        if (vdm_NASFilioFieldBlank(io, k))
            continue;
        r.eid = vdm_NASFilioFieldi(io, k);
        if (!Store(fil, r, name))
            return;
    }
}

void vdm_NASFil_bdSLOAD(vdm_NASFil* fil, int code)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFilLoad r = Record(code);
    // The pairs are fields (1, 2), (3, 4) and (5, 6), with the value in v[0]. A grid id of 0 ends
    // the card.
    for (int k = 1; k <= 5; k += 2) {
        r.grid = vdm_NASFilioFieldi(io, k);
        if (r.grid == 0)
            return;
        r.v[0] = vdm_NASFilioFieldf(io, k + 1);
        if (!Store(fil, r, "vdm_NASFil_bdSLOAD"))
            return;
    }
}

void vdm_NASFil_bdLOAD(vdm_NASFil* fil, int)
{
    // The LOAD card's fields are read by the combination step, not here.
    vdm_NASFil_AddCombination(fil, VDM_NASFIL_LOAD);
}
