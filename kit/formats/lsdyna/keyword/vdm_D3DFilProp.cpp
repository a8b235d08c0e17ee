// Parts (pass 1), sections and elastic materials (pass 3), the lookups of properties that
// make what they do not find, and the join of parts, sections and materials after pass 3.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_List.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kRead = "vdm_D3DFil_ReadInput";
const int I = VDM_D3DFILCARD_INT;
const int R = VDM_D3DFILCARD_REAL;

// Slots in a property's values as this file uses them: slot 0 holds a part's material key (read
// back in ResolveParts), slot 7 the four shell thicknesses, slot 11 the shell reference value, and
// slot 89 a shell count that is always stored as 0.
enum { kMaterialId = 0, kThickness = 7, kReference = 11, kShellSections = 89 };

// Sets fil->ierr as well as reporting, because Pass stops at the first handler that leaves ierr
// nonzero.
void Memory(vdm_D3DFil* fil, const char* what)
{
    fil->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, what);
}

// Reads and passes over the heading card of the option TITLE.
bool Heading(vdm_D3DFil* fil)
{
    // True only for a data card; a keyword line or the deck's end here means the keyword has no
    // more entries.
    return vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) == VDM_D3DFILCARD_DATA;
}

// Sets n fields, each 10 characters wide and of one type, then reads one card; true only when a
// data card came.
bool ReadEven(vdm_D3DFil* fil, int n, int type)
{
    vdm_D3DFil_FormatEven(fil, n, 10, type);
    return vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) == VDM_D3DFILCARD_DATA;
}

// The line as it stands, trailing blanks removed.
void WholeLine(vdm_D3DFil* fil, char* text)
{
    vdm_D3DFilCardGetLine(fil->card, 0, text);
    vsy_StringTrimRight(text);
}

// One section card (the format is set); false when the keyword ends.
bool Section(vdm_D3DFil* fil, int propclass, bool title, bool extra)
{
    // With the TITLE option, a heading card comes before each section card, so it is read and
    // dropped first; if the keyword ends there, the loop in kwSECTION ends.
    if (title && !Heading(fil))
        return false;
    const int widths[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    const int shell[8] = {I, I, R, R, R, R, I, I};
    const int other[8] = {I, I, I, I, I, I, I, I};
    // Shells read eight fields, whose integer fields 3 and 6 are used below. Other classes read
    // three integer fields, of which only the first is used here.
    vdm_D3DFil_Format(fil, propclass == VDM_D3DFIL_PSHELL ? 8 : 3, widths,
                      propclass == VDM_D3DFIL_PSHELL ? shell : other);
    if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
        return false;
    // The card's id plus the include's OFF_OTHER offset becomes the key. An id below 1 is a card
    // error. Offset reports an out-of-range sum itself, so the report here happens only while ierr
    // is still clear.
    const int id = vdm_D3DFil_Int(fil, 0);
    int key = 0;
    if (id < 1 || !vdm_D3DFil_Offset(fil, id, VDM_D3DFIL_OFF_OTHER, &key)) {
        if (fil->ierr == 0)
            vdm_D3DFil_CardErrorInt(fil, id);
        return false;
    }
    // Creates the section when the key is new; a later card with the same key redefines the same
    // object.
    vis_EProp* section = vdm_D3DFil_Section(fil, key);
    if (!section)
        return false;
    vis_EPropDef(section, propclass);
    vis_EPropSetId(section, key);
    // Solid sections under any keyword other than the bare SECTION_SOLID (for example one with
    // options) have a second card, read whole and dropped. Beam sections always have one.
    if (propclass == VDM_D3DFIL_PSOLID)
        return !extra || vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) == VDM_D3DFILCARD_DATA;
    if (propclass == VDM_D3DFIL_PBEAM)
        return vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) == VDM_D3DFILCARD_DATA;
    // Shells: the integration points and the composite flag decide what follows the
    // thickness card.
    const int points = vdm_D3DFil_Int(fil, 3);
    const int composite = vdm_D3DFil_Int(fil, 6);
    // The thickness card has six real fields: four thicknesses, then the reference value. A
    // missing card is reported with the line that was read in its place.
    if (!ReadEven(fil, 6, R)) {
        char line[VDM_D3DFILCARD_LINE];
        vdm_D3DFilCardGetLine(fil->card, 0, line);
        vdm_D3DFil_CardError(fil, 1, line);
        return false;
    }
    double thickness[4];
    for (int k = 0; k < 4; ++k)
        thickness[k] = vdm_D3DFil_Real(fil, k);
    const double reference = vdm_D3DFil_Real(fil, 4);
    vis_EPropSetValuei(section, kShellSections, 0);
    // Zero thickness or reference leaves the value unset; ResolveParts applies the same nonzero
    // tests when it copies them to parts.
    if (thickness[0] != 0.0)
        vis_EPropSetValuedv(section, kThickness, thickness);
    if (reference != 0.0)
        vis_EPropSetValued(section, kReference, reference);
    // Cards to pass over after the thickness card. The ALE option gives one card. A composite with
    // points > 0 gives one card per eight points, rounded up: 12 points give 12/8 = 1 plus 1 for
    // the remainder 4, so 2 cards; 16 points give exactly 2.
    int skip = 0;
    if (vdm_D3DFil_Option(fil->keyword, "ALE"))
        skip = 1;
    else if (composite != 0 && points > 0)
        skip = points / 8 + (points % 8 != 0 ? 1 : 0);
    // A keyword line among these cards ends the keyword, because the section card that should
    // follow it is missing.
    for (int k = 0; k < skip; ++k)
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
            return false;
    return true;
}

// Section and material identifiers from a part's name "%d %d".
bool PartRefs(vis_EProp* part, int* section, int* material)
{
    // kwPART writes the name as "section material". A name that does not yield two integers makes
    // ResolveParts drop the part.
    char name[VDM_D3DFILCARD_TEXT] = "";
    vis_EPropGetName(part, name);
    return std::sscanf(name, "%d %d", section, material) == 2;
}

} // namespace

// ------------------------------------------------------------------ lookups

vis_EProp* vdm_D3DFil_Part(vdm_D3DFil* fil, int key)
{
    bool made = false;
    // Finds the key in fil->parts or creates an entry there; made is true only for a new part.
    // Only new parts take their key as id and raise maxpartkey, which ResolveParts numbers
    // generated properties after.
    vis_EProp* part = vdm_D3DFil_Lookup(fil, fil->parts, key, vis_EPropBegin, vis_EPropEnd, &made, "Property");
    if (part && made) {
        vis_EPropSetId(part, key);
        if (key > fil->maxpartkey)
            fil->maxpartkey = key;
    }
    return part;
}

vis_EProp* vdm_D3DFil_Section(vdm_D3DFil* fil, int key)
{
    bool made = false;
    vis_EProp* section = vdm_D3DFil_Lookup(fil, fil->sections, key, vis_EPropBegin, vis_EPropEnd, &made, "Property");
    if (section && made)
        vis_EPropSetId(section, key);
    return section;
}

vis_MProp* vdm_D3DFil_Material(vdm_D3DFil* fil, int key)
{
    bool made = false;
    // nummaterials counts distinct keys: a material defined twice is counted once.
    vis_MProp* material = vdm_D3DFil_Lookup(fil, fil->materials, key, vis_MPropBegin, vis_MPropEnd, &made, "Property");
    if (material && made) {
        vis_MPropSetId(material, key);
        ++fil->nummaterials;
    }
    return material;
}

vis_SProp* vdm_D3DFil_SolutionProperty(vdm_D3DFil* fil)
{
    void* found = nullptr;
    // The one solution property lives at position 1 of fil->sprops and is created on the first
    // call. If the insert fails, the new object is ended and null is returned.
    vsy_ListGet(fil->sprops, 1, &found);
    if (found)
        return static_cast<vis_SProp*>(found);
    vis_SProp* sprop = vis_SPropBegin();
    if (!sprop) {
        Memory(fil, "Solution property");
        return nullptr;
    }
    vis_SPropDef(sprop, 4);
    vsy_ListInsert(fil->sprops, 1, sprop);
    if (vsy_ObjectError(fil->sprops) != 0) {
        vis_SPropEnd(sprop);
        Memory(fil, "Solution property");
        return nullptr;
    }
    return sprop;
}

// ------------------------------------------------------------------ parts

void vdm_D3DFil_kwPART(vdm_D3DFil* fil, int)
{
    char heading[VDM_D3DFILCARD_LINE];
    // Cards come in pairs, a heading line and then a part card. The heading is kept until its part
    // card is stored, and then the next heading is read.
    if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
        return;
    WholeLine(fil, heading);
    for (;;) {
        vdm_D3DFil_FormatEven(fil, 8, 10, I);
        // A heading line that the next keyword (or the deck's end) follows ends the keyword as
        // any line that is no card does: a line of blanks after the last part is such a line.
        const int status = vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
        if (status == VDM_D3DFILCARD_KEYWORD || status == VDM_D3DFILCARD_END)
            return;
        const int pid = vdm_D3DFil_Int(fil, 0);
        const int secid = vdm_D3DFil_Int(fil, 1);
        const int mid = vdm_D3DFil_Int(fil, 2);
        // Part and section ids must be positive. A material id of 0 is accepted and is only
        // shifted by the material offset.
        if (pid < 1 || secid < 1) {
            vdm_D3DFil_CardErrorInt(fil, pid < 1 ? pid : secid);
            return;
        }
        int key = 0, section = 0, material = 0;
        // Each id is shifted by its own include offset (part, other, material); a sum beyond int
        // range ends the keyword.
        if (!vdm_D3DFil_Offset(fil, pid, VDM_D3DFIL_OFF_PART, &key) ||
            !vdm_D3DFil_Offset(fil, secid, VDM_D3DFIL_OFF_OTHER, &section) ||
            !vdm_D3DFil_Offset(fil, mid, VDM_D3DFIL_OFF_MAT, &material))
            return;
        vis_EProp* part = vdm_D3DFil_Part(fil, key);
        if (!part)
            return;
        // Example: secid 5 under a section offset of 100 with mid 3 gives "105 3". 32 characters
        // hold two ints of at most 11 characters each.
        char name[32];
        vsy_StringFormat(name, sizeof name, "%d %d", section, material);
        vis_EPropSetName(part, name);
        // The heading is registered under the card's pid as written, not under the shifted key.
        vis_ConnectSetPartName(fil->connect, pid, heading);
        if (const int code = vis_ConnectError(fil->connect)) {
            fil->ierr = code;
            return;
        }
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
            return;
        WholeLine(fil, heading);
    }
}

// ------------------------------------------------------------------ sections and materials

void vdm_D3DFil_kwSECTION(vdm_D3DFil* fil, int propclass)
{
    // Each section card is read until Section reports the keyword's end or an error is set.
    const bool title = vdm_D3DFil_Option(fil->keyword, "TITLE") != 0;
    const bool extra = propclass == VDM_D3DFIL_PSOLID && std::strcmp(fil->keyword, "SECTION_SOLID") != 0;
    while (Section(fil, propclass, title, extra) && fil->ierr == 0) {
    }
}

void vdm_D3DFil_kwMAT_ELASTIC(vdm_D3DFil* fil, int)
{
    const char* keyword = fil->keyword;
    // These variants are recorded as unhandled; Pass then skips their cards.
    if (vdm_D3DFil_Option(keyword, "PLASTIC") || vdm_D3DFil_Option(keyword, "VISCOSITY") ||
        vdm_D3DFil_Option(keyword, "VISCOPLASTIC")) {
        vdm_D3DFil_UnhandledKeyword(fil);
        return;
    }
    const bool title = vdm_D3DFil_Option(keyword, "TITLE") != 0;
    for (;;) {
        if (title && !Heading(fil))
            return;
        // The card has an integer id and six reals; only fields 1 to 3 are stored, as material
        // values 0 to 2.
        const int types[7] = {I, R, R, R, R, R, R};
        const int widths[7] = {10, 10, 10, 10, 10, 10, 10};
        vdm_D3DFil_Format(fil, 7, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            return;
        const int id = vdm_D3DFil_Int(fil, 0);
        int key = 0;
        if (id < 1 || !vdm_D3DFil_Offset(fil, id, VDM_D3DFIL_OFF_MAT, &key)) {
            if (fil->ierr == 0)
                vdm_D3DFil_CardErrorInt(fil, id);
            return;
        }
        vis_MProp* material = vdm_D3DFil_Material(fil, key);
        if (!material)
            return;
        vis_MPropDef(material, 0);
        vis_MPropSetValued(material, 0, vdm_D3DFil_Real(fil, 1));
        vis_MPropSetValued(material, 1, vdm_D3DFil_Real(fil, 2));
        vis_MPropSetValued(material, 2, vdm_D3DFil_Real(fil, 3));
        if (const int code = vsy_ObjectError(material)) {
            fil->ierr = code;
            return;
        }
    }
}

// ------------------------------------------------------------------ the join

void vdm_D3DFil_ResolveParts(vdm_D3DFil* fil)
{
    // 1. Parts take their section's class and values, and their material; a part whose
    // section is not defined is dropped.
    int count = 0;
    vsy_HashTableCount(fil->parts, &count);
    // Keys are copied out first because the loop removes parts from the table. Negative keys
    // (generated properties) are left to step 2. The array has at least one slot, so a count of 0
    // never asks for zero bytes.
    int* keys = static_cast<int*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(int)));
    if (!keys) {
        Memory(fil, "Parts");
        return;
    }
    int nkeys = 0;
    vsy_HashTableVisit(fil->parts, false, [&](int key, void*) {
        if (key >= 0 && nkeys < count)
            keys[nkeys++] = key;
    });
    for (int k = 0; k < nkeys; ++k) {
        void* value = nullptr;
        vsy_HashTableLookup(fil->parts, keys[k], &value);
        auto* part = static_cast<vis_EProp*>(value);
        int sectionkey = 0, material = 0;
        void* found = nullptr;
        // A name without two integers, or a section key that no section card defined, drops the
        // part and ends its object.
        if (PartRefs(part, &sectionkey, &material))
            vsy_HashTableLookup(fil->sections, sectionkey, &found);
        auto* section = static_cast<vis_EProp*>(found);
        if (!section) {
            vsy_HashTableRemove(fil->parts, keys[k]);
            vis_EPropEnd(part);
            continue;
        }
        int propclass = 0;
        vis_EPropGetClass(section, &propclass);
        // The name is read before EPropDef redefines the part with the section's class, and set
        // again after it, so it keeps its section and material text.
        char name[VDM_D3DFILCARD_TEXT];
        vis_EPropGetName(part, name);
        vis_EPropDef(part, propclass);
        vis_EPropSetName(part, name);
        if (propclass == VDM_D3DFIL_PSHELL) {
            int sections = 0;
            vis_EPropValueInteger(section, kShellSections, &sections);
            vis_EPropSetValuei(part, kShellSections, sections);
            // The arrays start at zero, so they read as zero where the section holds no value; the
            // nonzero tests match those in Section.
            double thickness[4] = {};
            vis_EPropValueDouble(section, kThickness, thickness);
            if (thickness[0] != 0.0)
                vis_EPropSetValuedv(part, kThickness, thickness);
            double reference[4] = {};
            vis_EPropValueDouble(section, kReference, reference);
            if (reference[0] != 0.0)
                vis_EPropSetValued(part, kReference, reference[0]);
        }
        // The material key is read back from this slot in step 3.
        vis_EPropSetValuei(part, kMaterialId, material);
        vsy_ObjectError(part);
    }
    vsy_Free(keys);

    // 2. Generated properties are numbered after the largest part key.
    const std::int64_t last = static_cast<std::int64_t>(fil->maxpartkey);
    // Checked in 64 bits: maxpartkey 2147483000 with 1000 generated properties would pass INT_MAX.
    if (last + fil->numgenerated > INT_MAX) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport(kRead, SYS_ERROR_VALUE, "Part identifiers leave no room for the generated properties");
        return;
    }
    const int L = fil->maxpartkey;
    // Generated property -n moves to key L + n. For example, L = 50 with three generated
    // properties gives 51, 52 and 53. Keys with no entry are skipped.
    for (int n = 1; n <= fil->numgenerated; ++n) {
        void* value = nullptr;
        vsy_HashTableLookup(fil->parts, -n, &value);
        if (!value)
            continue;
        vsy_HashTableRemove(fil->parts, -n);
        vis_EPropSetId(static_cast<vis_EProp*>(value), L + n);
        vsy_HashTableInsert(fil->parts, L + n, value);
        if (vsy_ObjectError(fil->parts) != 0) {
            vis_EPropEnd(static_cast<vis_EProp*>(value));
            Memory(fil, "Parts");
            return;
        }
    }

    // 3. Elements take their part's material; those of generated properties their number.
    vis_Connect* c = fil->connect;
    for (int e = 1; e <= fil->numelems; ++e) {
        int p = 0;
        // Elements run over indices 1 to numelems. A positive property association takes its
        // part's material key as the element's material association.
        vis_ConnectElemAssoc(c, VIS_ASSOC_PROPERTY, 1, &e, &p);
        if (p > 0) {
            void* value = nullptr;
            vsy_HashTableLookup(fil->parts, p, &value);
            if (value) {
                int material = 0;
                vis_EPropValueInteger(static_cast<vis_EProp*>(value), kMaterialId, &material);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, e, material);
            }
        } else if (p < 0) {
            // A negative association -n becomes L - p = L + n, the same key step 2 gave that
            // property: L = 50 and p = -2 give 52. The part association is set to this only when
            // the element has none.
            const int id = L - p;
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, id);
            int partid = 0;
            vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &e, &partid);
            if (partid <= 0)
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, id);
        }
    }
    // Errors of the connection are collected once, after the loop.
    if (const int code = vis_ConnectError(c))
        fil->ierr = code;
}
