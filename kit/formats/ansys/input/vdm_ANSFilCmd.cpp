// Single-line commands of ANSYS input files: target shapes, nodal and element coordinate
// systems, real constant sets, beam and shell sections, *DIM and *PREAD tables, unit systems
// and CMSOPT.
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSLayers.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name passed to every memory and overflow error reported from this file.
const char* const kOpen = "vdm_ANSFilOpen";

// Positions of one set of values (real constants, material data, temperatures): far beyond
// what any element or material reads, and a bound on what a position read from a file may
// allocate.
enum { kMaxPositions = 1 << 16 };
// Layers of a section.
enum { kMaxLayers = 4096 };

// A text field that names no parameter: a text the numeric accessors cannot read.
bool IsText(vdm_ANSFil* fil, int i)
{
    // Only a text field can be text; the dictionary lookup then decides whether a parameter of
    // that name stands behind it.
    if (vdm_ANSFil_Kind(fil, i) != VDM_ANSFILIO_TEXT)
        return false;
    char name[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, i, name);
    void* value = nullptr;
    vsy_DictionaryLookup(fil->parameters, name, &value);
    auto* param = static_cast<vdm_ANSFilParam*>(value);
    // A text field that names a numeric parameter is read through that parameter by the numeric
    // accessors, so it counts as text only when no parameter has that name or the parameter holds
    // text or nothing yet.
    return !param || param->valuekind == VDM_ANSFILIO_TEXT || param->valuekind == VDM_ANSFILIO_EMPTY;
}

bool Starts(const char* text, const char* prefix)
{
    // Compares only the prefix's length, so a longer field still matches; "SIX" starts with "SI".
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The system named by a number, created when new; null without memory (reported).
vis_CoordSys* NamedSystem(vdm_ANSFil* fil, int number)
{
    // Sixteen characters hold any int in decimal with its sign and terminator, so the name never
    // truncates.
    char name[16];
    vsy_StringFormat(name, sizeof name, "%d", number);
    // Systems are keyed by their number written as text, the same key LOCAL and CSYS use, so both
    // commands reach one object.
    return vdm_ANSFil_System(fil, name, true);
}

vis_EProp* Section(vdm_ANSFil* fil, int number)
{
    // A number with no section leaves value null, and the caller gets null.
    void* value = nullptr;
    vsy_HashTableLookup(fil->sections, number, &value);
    return static_cast<vis_EProp*>(value);
}

} // namespace

// Size of the open file in bytes, or 0 when there is no file or a seek or tell fails; DIM uses it
// to bound table sizes.
std::int64_t vdm_ANSFil_FileBytes(vdm_ANSFil* fil)
{
    std::FILE* f = fil->io->file;
    if (!f)
        return 0;
    // The current position is saved first, because the reader continues from it after the size is
    // measured.
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(f);
    // Returns to the saved position whatever the end tell gave, so reading is not left at the end
    // of the file.
    std::fseek(f, here, SEEK_SET);
    return end < 0 ? 0 : end;
}

// Looks up a coordinate system by name and, when make is set and none exists, creates one under
// that name; with make false a missing name gives null without any report.
vis_CoordSys* vdm_ANSFil_System(vdm_ANSFil* fil, const char* name, bool make)
{
    void* value = nullptr;
    vsy_DictionaryLookup(fil->csysnames, name, &value);
    auto* cs = static_cast<vis_CoordSys*>(value);
    if (cs || !make)
        return cs;
    cs = vis_CoordSysBegin();
    if (!cs) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Coordinate system");
        return nullptr;
    }
    // Type 1 is the Cartesian kind, as LOCAL's mapping of kind 0 shows; with the identity rows
    // below the new system equals the global one.
    vis_CoordSysDef(cs, 1);
    const double origin[3] = {0.0, 0.0, 0.0};
    const double cosines[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
    vis_CoordSysSetName(cs, name);
    vsy_DictionaryInsert(fil->csysnames, name, cs);
    // On a failed insert or set-up the name is removed before the system is ended, so the
    // dictionary never holds an ended object.
    if (vsy_ObjectError(fil->csysnames) || vsy_ObjectError(cs)) {
        vsy_DictionaryRemove(fil->csysnames, name);
        vis_CoordSysEnd(cs);
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Coordinate system");
        return nullptr;
    }
    return cs;
}

// Stores n values at 1-based positions first to first+n-1, growing the set as needed; slot 0 is
// kept but never used.
int vdm_ANSFil_StoreValues(vdm_ANSFil* fil, vdm_ANSFilReal* set, int first, int n, const double* values)
{
    if (n <= 0)
        return 0;
    // The third test is written without first+n, so it cannot overflow; it keeps last within
    // kMaxPositions. first 65536 with n 1 passes, with n 2 is refused.
    if (first < 1 || first > kMaxPositions || n > kMaxPositions - first + 1) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", first);
        return vdm_ANSFil_ErrorValue(fil, text);
    }
    const int last = first + n - 1;
    // A set only grows: storing at lower positions overwrites in place and keeps the count.
    if (last > set->count) {
        auto* grown = static_cast<double*>(vsy_ReallocArray(set->values, last + 1, sizeof(double)));
        if (!grown)
            return vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Values");
        // Positions between the old end and first are zero-filled: count 3, first 6, n 2 gives
        // zeros at 4 and 5, values at 6 and 7, count 7.
        for (int k = set->count + 1; k <= last; ++k)
            grown[k] = 0.0;
        // Slot 0 is set too, because the first growth starts from no array at all.
        grown[0] = 0.0;
        set->values = grown;
        set->count = last;
    }
    for (int k = 0; k < n; ++k)
        set->values[first + k] = values[k];
    return 0;
}

// Returns the set numbered number in table, making an empty one when there is none; null only when
// memory fails, and the error is then reported here.
vdm_ANSFilReal* vdm_ANSFil_MakeSet(vdm_ANSFil* fil, vsy_HashTable* table, int number)
{
    void* value = nullptr;
    vsy_HashTableLookup(table, number, &value);
    if (value)
        return static_cast<vdm_ANSFilReal*>(value);
    auto* set = static_cast<vdm_ANSFilReal*>(vsy_Malloc(sizeof(vdm_ANSFilReal)));
    if (set) {
        *set = vdm_ANSFilReal{};
        vsy_HashTableInsert(table, number, set);
        // A set the table failed to hold is freed at once, so nothing is left unowned.
        if (vsy_ObjectError(table)) {
            vsy_Free(set);
            set = nullptr;
        }
    }
    if (!set)
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Values");
    return set;
}

// ---------------------------------------------------------------- attributes

void vdm_ANSFil_TSHAP(vdm_ANSFil* fil)
{
    // TRI6 and QUAD give the codes of the topologies their names describe (a six-node
    // triangle, a four-node quadrilateral); a shape the table does not know is none.
    static const struct
    {
        const char* name;
        int code;
    } kShapes[] = {{"LINE", 1}, {"PARA", 2},  {"ARC", 3},   {"CARC", 4},  {"CIRC", 5},
                   {"TRIA", 6}, {"TRI6", 8},  {"QUAD", 7},  {"QUA8", 9},  {"CYLI", 10},
                   {"CONE", 11}, {"SPHE", 12}, {"PILO", 13}, {"POINT", 14}};
    char text[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, text);
    // Cleared before the search, so an unknown shape name resets the shape to none instead of
    // keeping the previous one.
    fil->curshape = 0;
    for (const auto& s : kShapes)
        if (std::strcmp(text, s.name) == 0)
            fil->curshape = s.code;
}

// Makes system number the current one; 0 selects the global system without creating anything.
void vdm_ANSFil_CSYS(vdm_ANSFil* fil, int* current)
{
    const int number = vdm_ANSFil_Int(fil, 1);
    if (number == 0) {
        *current = 0;
        return;
    }
    vis_CoordSys* cs = NamedSystem(fil, number);
    if (!cs)
        return;
    *current = number;
    // A nonzero id means LOCAL or an earlier CSYS already defined this system, so it is left as it
    // is.
    int id = 0;
    vis_CoordSysGetId(cs, &id);
    if (id != 0)
        return;
    // Numbers 1 and 2 are set up on first use as the cylindrical (type 2) and spherical (type 3)
    // systems, following the kind codes LOCAL uses.
    if (number == 1 || number == 2) {
        vis_CoordSysDef(cs, number == 1 ? 2 : 3);
        vis_CoordSysSetId(cs, number);
    } else {
        // A system no LOCAL defined: it stays current, Cartesian at the origin.
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
    }
}

// Defines a local system in two forms: a plain one (number in field 1, kind in 2, origin 3-5,
// angles 6-8, radius 9) and an R5 form whose field 2 names the part it changes, with the number in
// field 3, kind in 4 and values from 5.
void vdm_ANSFil_LOCAL(vdm_ANSFil* fil)
{
    char first[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, first);
    const bool r5 = Starts(first, "R5");
    const int number = vdm_ANSFil_Int(fil, r5 ? 3 : 1);
    // In the plain form numbers up to 10 are refused, and field 1's text is what the error
    // reports.
    if (!r5 && number <= 10) {
        vdm_ANSFil_ErrorValue(fil, first);
        return;
    }
    // The kind: 0 Cartesian, 1 cylindrical, 2 spherical, 3 toroidal, or a text.
    const int kindfield = r5 ? 4 : 2;
    int kind = 0;
    // Only the plain form accepts a kind given as a word: CA gives Cartesian, CY cylindrical, S
    // spherical, T toroidal; CA is tried before CY since both start with C.
    if (!r5 && IsText(fil, kindfield)) {
        char text[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, kindfield, text);
        kind = Starts(text, "CA") ? 1 : Starts(text, "CY") ? 2 : Starts(text, "S") ? 3 : Starts(text, "T") ? 5 : 0;
        if (kind == 0) {
            vdm_ANSFil_ErrorValue(fil, text);
            return;
        }
    } else {
        const int k = vdm_ANSFil_Int(fil, kindfield);
        // Numbers 0 to 3 map to types 1, 2, 3 and 5; any other number is an error reporting the
        // field as written.
        kind = k == 0 ? 1 : k == 1 ? 2 : k == 2 ? 3 : k == 3 ? 5 : 0;
        if (kind == 0) {
            char text[VDM_ANSFILIO_FIELD];
            vdm_ANSFilioFieldText(fil->io, kindfield, text);
            vdm_ANSFil_ErrorValue(fil, text);
            return;
        }
    }
    vis_CoordSys* cs = NamedSystem(fil, number);
    if (!cs)
        return;
    vis_CoordSysSetId(cs, number);
    double origin[3], cosines[9];
    // The current origin and rotation are read first so that the R5 form, which sets only one
    // part, keeps the others.
    vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
    auto rotation = [&](int from) {
        const double angles[3] = {vdm_ANSFil_Real(fil, from), vdm_ANSFil_Real(fil, from + 1), vdm_ANSFil_Real(fil, from + 2)};
        int flag = 0;
        // The three angles in fields from, from+1 and from+2 replace the whole direction cosine
        // matrix; the flag is not examined.
        vsy_EulerToMat(cosines, 3, angles, &flag);
    };
    if (!r5) {
        vis_CoordSysDef(cs, kind);
        for (int k = 0; k < 3; ++k)
            origin[k] = vdm_ANSFil_Real(fil, 3 + k);
        rotation(6);
        // Only the toroidal type takes a radius in the plain form.
        if (kind == 5)
            vis_CoordSysSetRadius(cs, vdm_ANSFil_Real(fil, 9));
    } else {
        // In the R5 form the system is redefined only when its type differs, since each R5 command
        // carries the kind again.
        if (cs->type != kind)
            vis_CoordSysDef(cs, kind);
        char part[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 2, part);
        if (std::strcmp(part, "LOC") == 0) {
            for (int k = 0; k < 3; ++k)
                origin[k] = vdm_ANSFil_Real(fil, 5 + k);
        } else if (std::strcmp(part, "ANG") == 0) {
            rotation(5);
        } else if (std::strcmp(part, "PRM") == 0) {
            vis_CoordSysSetRadius(cs, vdm_ANSFil_Real(fil, 5));
        } else {
            vdm_ANSFil_ErrorValue(fil, part);
            return;
        }
    }
    // Origin and cosines are written back on every successful path, including the PRM path, which
    // changed neither.
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
}

// ---------------------------------------------------------------- real constants

void vdm_ANSFil_R(vdm_ANSFil* fil)
{
    // Plain R gives the set in field 1 and constants from field 2 at position 1; the R5 form gives
    // the set in field 2, the position in field 4 and constants from field 5.
    char first[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, first);
    const bool r5 = Starts(first, "R5");
    const int number = vdm_ANSFil_Int(fil, r5 ? 2 : 1);
    const int position = r5 ? vdm_ANSFil_Int(fil, 4) : 1;
    const int from = r5 ? 5 : 2;
    const int n = vdm_ANSFil_NumFields(fil);
    double values[VDM_ANSFILIO_MAXFIELDS];
    int count = 0;
    for (int k = from; k < n; ++k) {
        // Every field is checked before the set is made, so a single text leaves the set and
        // lastreal untouched.
        if (IsText(fil, k)) {
            // A text is no constant: the command stores nothing.
            vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
            return;
        }
        values[count++] = vdm_ANSFil_Real(fil, k);
    }
    vdm_ANSFilReal* set = vdm_ANSFil_MakeSet(fil, fil->reals, number);
    if (!set)
        return;
    // Recorded before storing so RMORE appends to this set even if the position turns out out of
    // range.
    fil->lastreal = number;
    // A position below 1 is taken as 1; one above 65536 is refused by StoreValues.
    vdm_ANSFil_StoreValues(fil, set, position < 1 ? 1 : position, count, values);
}

// Appends the command's constants to the set the last R command named; without any R command it
// does nothing.
void vdm_ANSFil_RMORE(vdm_ANSFil* fil)
{
    if (fil->lastreal == 0)
        return;
    void* value = nullptr;
    vsy_HashTableLookup(fil->reals, fil->lastreal, &value);
    auto* set = static_cast<vdm_ANSFilReal*>(value);
    // lastreal names a set that was created, so a missing one is reported as an operation error.
    if (!set) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", fil->lastreal);
        vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
        return;
    }
    const int n = vdm_ANSFil_NumFields(fil);
    double values[VDM_ANSFILIO_MAXFIELDS];
    int count = 0;
    for (int k = 1; k < n; ++k) {
        if (IsText(fil, k)) {
            vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
            return;
        }
        values[count++] = vdm_ANSFil_Real(fil, k);
    }
    // Appends after the highest position held: a set of count 6 with six constants here fills
    // positions 7 to 12.
    vdm_ANSFil_StoreValues(fil, set, set->count + 1, count, values);
}

// ---------------------------------------------------------------- sections

namespace {

// Beam section profiles (value 81) by subtype.
struct Profile
{
    const char* name;
    int code;
};
// Code 0 marks an arbitrary section whose properties SECDATA sets one by one instead of through
// dimensions.
const Profile kProfiles[] = {{"ASEC", 0}, {"RECT", 8}, {"QUAD", 20}, {"CSOL", 5}, {"CTUB", 6}, {"CHAN", 13},
                             {"I", 4},    {"Z", 12},   {"L", 3},     {"T", 11},   {"HATS", 21}, {"HREC", 2}};

int ProfileCode(const char* subtype)
{
    for (const Profile& p : kProfiles) {
        // Single-letter names must match the subtype exactly, so "I" does not take "ISO"; longer
        // names match on four characters, so "HATSECTION" gives HATS.
        const bool letter = p.name[1] == '\0';
        if (letter ? std::strcmp(subtype, p.name) == 0 : std::strncmp(subtype, p.name, 4) == 0)
            return p.code;
    }
    // No name matched: SECTYPE then warns and makes nothing.
    return -1;
}

} // namespace

// Creates or redefines section number as a beam (class 4) or shell (class 2) and makes it the
// target of SECDATA and SECBLOCK.
void vdm_ANSFil_SECTYPE(vdm_ANSFil* fil)
{
    const int number = vdm_ANSFil_Int(fil, 1);
    char type[VDM_ANSFILIO_FIELD], subtype[VDM_ANSFILIO_FIELD], name[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 2, type);
    vdm_ANSFilioFieldText(fil->io, 3, subtype);
    // The name is taken as written, not through the text accessor the keywords use.
    vdm_ANSFilioFieldRaw(fil->io, 4, name);
    int eclass = 0, profile = -1;
    if (std::strncmp(type, "BEAM", 4) == 0) {
        eclass = 4;
        profile = ProfileCode(subtype);
    } else if (std::strncmp(type, "SHEL", 4) == 0) {
        eclass = 2;
    }
    // A beam needs a known profile; a shell needs no subtype; any other type is only warned about.
    if (eclass == 0 || (eclass == 4 && profile < 0)) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_UNKNOWN);
        return;
    }
    vis_EProp* section = Section(fil, number);
    if (!section) {
        section = vis_EPropBegin();
        if (section) {
            vsy_HashTableInsert(fil->sections, number, section);
            if (vsy_ObjectError(fil->sections)) {
                vis_EPropEnd(section);
                section = nullptr;
            }
        }
        if (!section) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Section");
            return;
        }
    }
    // An existing section is reused and redefined with the class of this command.
    vis_EPropDef(section, eclass);
    vis_EPropSetId(section, number);
    if (name[0] == '\0') {
        char made[VDM_ANSFILIO_FIELD + 32];
        vsy_StringFormat(made, sizeof made, "%s SECID_%d", type, number);
        vsy_StringCopyN(made, name, VDM_ANSFILIO_FIELD);
    }
    vis_EPropSetName(section, name);
    if (eclass == 4)
        vis_EPropSetValuei(section, 81, profile);
    // Set only on success, so later SECDATA and SECBLOCK still address the last section that was
    // made.
    fil->cursection = number;
}

void vdm_ANSFil_SECDATA(vdm_ANSFil* fil)
{
    // A zero current section or one no longer in the table leaves SECDATA with nothing to fill and
    // is warned about.
    vis_EProp* section = fil->cursection != 0 ? Section(fil, fil->cursection) : nullptr;
    if (!section) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_MISSING);
        return;
    }
    // Slot 0 stays unused so v[k] holds field k.
    double v[11] = {};
    for (int k = 1; k <= 10; ++k)
        v[k] = vdm_ANSFil_Real(fil, k);
    int eclass = 0;
    vis_EPropGetClass(section, &eclass);
    if (eclass == 2) {
        vis_EPropSetValued(section, 7, v[1]);
        // For a shell, field 1 goes to value 7 and field 2, truncated to an int, to value 0.
        vis_EPropSetValuei(section, 0, static_cast<int>(v[2]));
        return;
    }
    if (eclass != 4)
        return;
    int profile = 0;
    vis_EPropValueInteger(section, 81, &profile);
    // A beam whose value 81 is missing also reads as 0 here and takes this path.
    if (profile == 0) {
        const int types[9] = {14, 15, 17, 16, 18, 23, 24, 21, 22};
        // Field 5 is never read for this profile.
        const int from[9] = {1, 2, 3, 4, 6, 7, 8, 9, 10};
        for (int k = 0; k < 9; ++k)
            vis_EPropSetValued(section, types[k], v[from[k]]);
        return;
    }
    // Twenty dimension slots for each end of the beam, the same at both.
    double dims[40] = {};
    auto take = [&](std::initializer_list<double> values) {
        int k = 0;
        for (double d : values)
            dims[k++] = d;
    };
    switch (profile) {
    case 8: take({v[1], v[2]}); break;                                      // RECT
    case 2: take({v[1], v[2], v[5], v[6], v[3], v[4]}); break;              // HREC
    case 3:                                                                  // L
    case 11: take({v[1], v[2], v[3], v[4]}); break;                          // T
    case 4:                                                                  // I
    case 13:                                                                 // CHAN
    case 12: take({v[1], v[2], v[3], v[4], v[5], v[6]}); break;              // Z
    case 20: take({v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}); break;  // QUAD
    case 21: take({v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]}); break; // HATS
    case 5: take({v[1]}); break;                                             // CSOL
    // The second field and the second minus the first: fields 1.0 and 2.0 give dimensions 2.0 and
    // 1.0.
    case 6: take({v[2], v[2] - v[1]}); break;                                // CTUB
    default: break;
    }
    // The first end's twenty slots are copied to the second, so the section never varies along the
    // beam.
    for (int k = 0; k < 20; ++k)
        dims[20 + k] = dims[k];
    vis_EPropSetValuedv(section, 82, dims);
    // T and Z profiles are marked with extra flags 103 and 102.
    if (profile == 11)
        vis_EPropSetValuei(section, 103, 1);
    if (profile == 12)
        vis_EPropSetValuei(section, 102, 1);
}

// Reads the layer records that follow a shell section: thickness, material, angle and points in
// fields 0 to 3 of each record.
void vdm_ANSFil_SECBLOCK(vdm_ANSFil* fil)
{
    vis_EProp* section = fil->cursection != 0 ? Section(fil, fil->cursection) : nullptr;
    if (!section) {
        vdm_ANSFil_Warning(fil, VDM_ANSFIL_MISSING);
        return;
    }
    int eclass = 0;
    vis_EPropGetClass(section, &eclass);
    const int given = vdm_ANSFil_Int(fil, 1);
    // Beams, non-positive counts and missing sections read no further records here.
    if (eclass != 2 || given <= 0)
        return;
    // A section holds at most 4096 layers: the records of further layers are read past.
    const int layers = given < kMaxLayers ? given : kMaxLayers;
    auto* thickness = static_cast<double*>(vsy_MallocArray(layers, sizeof(double)));
    auto* angles = static_cast<double*>(vsy_MallocArray(layers, sizeof(double)));
    auto* materials = static_cast<int*>(vsy_MallocArray(layers, sizeof(int)));
    auto* points = static_cast<int*>(vsy_MallocArray(layers, sizeof(int)));
    if (!thickness || !angles || !materials || !points) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Section");
    } else {
        double total = 0.0;
        int read = 0;
        // All given records are consumed even beyond the cap, so they are not taken as commands; a
        // non-record or an error ends the loop early.
        for (int k = 0; k < given && fil->ierr == 0; ++k) {
            if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE) != VDM_ANSFILIO_RECORD)
                break;
            if (k >= layers)
                continue;
            thickness[k] = vdm_ANSFil_Real(fil, 0);
            materials[k] = vdm_ANSFil_Int(fil, 1);
            angles[k] = vdm_ANSFil_Real(fil, 2);
            points[k] = vdm_ANSFil_Int(fil, 3);
            total += thickness[k];
            read = k + 1;
        }
        // Layers whose records never came are zero, so the arrays passed on are fully set.
        for (int k = read; k < layers; ++k) {
            thickness[k] = angles[k] = 0.0;
            materials[k] = points[k] = 0;
        }
        // Nothing is stored after an error; otherwise the summed thickness becomes value 7, as
        // SECDATA does for one layer: 0.1, 0.2 and 0.1 give 0.4.
        if (fil->ierr == 0) {
            vdm_ANSLib_SetLayers(section, layers, thickness, materials, angles, points);
            vis_EPropSetValued(section, 7, total);
        }
    }
    vsy_Free(thickness);
    vsy_Free(angles);
    vsy_Free(materials);
    vsy_Free(points);
}

// ---------------------------------------------------------------- parameters

void vdm_ANSFil_DIM(vdm_ANSFil* fil)
{
    char name[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, name);
    // An index list written with the name, as in "T(1)", is dropped so the parameter is keyed by
    // its bare name.
    if (char* paren = std::strchr(name, '('))
        *paren = '\0';
    // A field with nothing before the parenthesis makes no parameter.
    if (name[0] == '\0')
        return;
    char type[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 2, type);
    const int imax = vdm_ANSFil_Int(fil, 3), jmax = vdm_ANSFil_Int(fil, 4), kmax = vdm_ANSFil_Int(fil, 5);
    const bool table = Starts(type, "TABLE");
    if (table) {
        // A table sizes a function of imax points of jmax values: sizes the file cannot
        // hold are refused before anything is made.
        const std::int64_t values = static_cast<std::int64_t>(imax) * (jmax > 0 ? jmax : 0);
        if (imax < 1 || jmax < 1 || values > vdm_ANSFil_FileBytes(fil)) {
            char text[32];
            // Reports the first size that failed: imax when below 1, otherwise jmax.
            vsy_StringFormat(text, sizeof text, "%d", imax < 1 ? imax : jmax);
            vdm_ANSFil_ErrorValue(fil, text);
            return;
        }
    }
    void* value = nullptr;
    vsy_DictionaryLookup(fil->parameters, name, &value);
    auto* param = static_cast<vdm_ANSFilParam*>(value);
    if (!param) {
        param = static_cast<vdm_ANSFilParam*>(vsy_Malloc(sizeof(vdm_ANSFilParam)));
        if (param) {
            std::memset(param, 0, sizeof *param);
            vsy_DictionaryInsert(fil->parameters, name, param);
            if (vsy_ObjectError(fil->parameters)) {
                vsy_Free(param);
                param = nullptr;
            }
        }
        if (!param) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Parameter");
            return;
        }
    }
    // A redefined parameter loses its former value and function: valuekind goes back to empty and
    // function to 0 below.
    vsy_StringCopyN(type, param->kind, static_cast<int>(sizeof param->kind));
    param->valuekind = VDM_ANSFILIO_EMPTY;
    param->imax = imax;
    param->jmax = jmax;
    param->kmax = kmax;
    for (int k = 0; k < 3; ++k)
        vdm_ANSFilioFieldText(fil->io, 6 + k, param->var[k]);
    param->csys = vdm_ANSFil_Int(fil, 9);
    param->function = 0;
    // An array other than a table keeps only its sizes and variable names.
    if (!table)
        return;
    // Guards the number + 1 below against overflow.
    if (fil->numfunctions == INT_MAX) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_OVERFLOW, "Functions");
        return;
    }
    vis_TCurve* curve = vis_TCurveBegin();
    auto* x = static_cast<double*>(vsy_MallocArray(imax, sizeof(double)));
    auto* y = static_cast<double*>(vsy_MallocArray(static_cast<std::int64_t>(imax) * jmax, sizeof(double)));
    bool ok = curve && x && y;
    if (ok) {
        std::memset(x, 0, sizeof(double) * static_cast<std::size_t>(imax));
        std::memset(y, 0, sizeof(double) * static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax));
        // Each of the imax points holds jmax values, all zero until PREAD fills them.
        vis_TCurveDef(curve, 0, jmax);
        vis_TCurveSetPWLineardv(curve, imax, x, y);
        const int number = fil->numfunctions + 1;
        vis_TCurveSetId(curve, number);
        vsy_HashTableInsert(fil->tcurves, number, curve);
        ok = vsy_ObjectError(curve) == 0 && vsy_ObjectError(fil->tcurves) == 0;
        if (ok) {
            fil->numfunctions = number;
            param->function = number;
            // The table now owns the curve; nulling it keeps the clean-up below from ending it.
            curve = nullptr;
        } else {
            // A failed insert is undone so the table holds no curve that is about to be ended.
            vsy_HashTableRemove(fil->tcurves, number);
        }
    }
    if (curve)
        vis_TCurveEnd(curve);
    vsy_Free(x);
    vsy_Free(y);
    if (!ok)
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Table");
}

// Fills a one-column table made by DIM from the records that follow, up to a record starting with
// END; other parameters are ignored and the records are then left to the caller.
void vdm_ANSFil_PREAD(vdm_ANSFil* fil)
{
    char name[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, name);
    void* value = nullptr;
    vsy_DictionaryLookup(fil->parameters, name, &value);
    auto* param = static_cast<vdm_ANSFilParam*>(value);
    if (!param || !Starts(param->kind, "TABLE") || param->jmax != 1 || param->kmax != 1 || param->function == 0)
        return;
    vsy_HashTableLookup(fil->tcurves, param->function, &value);
    auto* curve = static_cast<vis_TCurve*>(value);
    if (!curve)
        return;
    const int imax = param->imax;
    // Two columns, abscissae and values, each after one number that is passed over; points
    // the records do not give are 0.
    auto* column = static_cast<double*>(vsy_MallocArray(2 * static_cast<std::int64_t>(imax), sizeof(double)));
    if (!column) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Table");
        return;
    }
    std::memset(column, 0, sizeof(double) * 2 * static_cast<std::size_t>(imax));
    std::int64_t taken = 0; // numbers met so far
    // Each column is preceded by one number that is skipped, hence imax+1 numbers per column.
    const std::int64_t wanted = 2 * (static_cast<std::int64_t>(imax) + 1);
    while (fil->ierr == 0) {
        if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE) != VDM_ANSFILIO_RECORD)
            break;
        char text[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldRaw(fil->io, 0, text);
        char upper[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 0, upper);
        // The END test reads the field through the keyword accessor; the numbers are parsed from
        // the raw text.
        if (Starts(upper, "END"))
            break;
        const char* p = text;
        const char* end = text + std::strlen(text);
        // At most six numbers per record, separated by spaces or tabs; the first text that does
        // not parse ends the record's numbers.
        for (int k = 0; k < 6; ++k) {
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            if (p >= end)
                break;
            double number = 0.0;
            const auto r = std::from_chars(p, end, number);
            if (r.ec != std::errc())
                break;
            p = r.ptr;
            if (taken < wanted) {
                // With imax 3, wanted is 8: number 0 is skipped, 1 to 3 are abscissae, 4 is
                // skipped, 5 to 7 are values; later numbers are counted and dropped.
                const std::int64_t c = taken / (imax + 1), i = taken % (imax + 1);
                if (i > 0)
                    column[c * imax + i - 1] = number;
            }
            ++taken;
        }
    }
    if (fil->ierr == 0) {
        // The curve is replaced only without an error, with the first imax entries as abscissae
        // and the next imax as values.
        vis_TCurveSetPWLineardv(curve, imax, column, column + imax);
        if (const int code = vsy_ObjectError(curve))
            vdm_ANSFil_Error(fil, kOpen, code, "Table");
    }
    vsy_Free(column);
}

// ---------------------------------------------------------------- units and analysis

namespace {

// Base units of lengths, masses and temperatures (kinds 1, 2, 4) by unit system.
struct UnitRow
{
    const char* label;
    int length, mass, temperature;
};
// Codes of length, mass and temperature for each system; MKS shares SI's codes.
const UnitRow kUnits[] = {{"USER", 11, 109, 305}, {"SI", 1, 101, 301},  {"MKS", 1, 101, 301},
                          {"UMKS", 4, 101, 302},  {"CGS", 2, 102, 302}, {"MPA", 3, 105, 302},
                          {"BFT", 9, 104, 304},   {"BIN", 8, 104, 304}};

// Creates the unit object once and then reuses it, so a later command resets its base units.
bool MakeUnits(vdm_ANSFil* fil, const UnitRow& row)
{
    if (!fil->units)
        fil->units = vis_UnitsBegin();
    if (!fil->units) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Units");
        return false;
    }
    vis_UnitsSetBase(fil->units, 1, row.length);
    vis_UnitsSetBase(fil->units, 2, row.mass);
    vis_UnitsSetBase(fil->units, 4, row.temperature);
    // Kind 7 is given code 501 in every system.
    vis_UnitsSetBase(fil->units, 7, 501);
    return true;
}

} // namespace

void vdm_ANSFil_UNITS(vdm_ANSFil* fil)
{
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, label);
    for (const UnitRow& row : kUnits) {
        // The first row whose name starts the label is taken; a label matching no row is ignored.
        if (!Starts(label, row.label))
            continue;
        if (!MakeUnits(fil, row))
            return;
        if (std::strcmp(row.label, "USER") == 0) {
            // A user system pairs each kind with a conversion code and then takes its factors from
            // fields 2 to 7 for kinds 1, 2, 3, 4, 5 and 7.
            const int conv[5][2] = {{1, 1}, {2, 101}, {3, 201}, {4, 301}, {7, 501}};
            for (const auto& c : conv)
                vis_UnitsSetConv(fil->units, c[0], c[1]);
            const int kinds[6] = {1, 2, 3, 4, 5, 7};
            for (int k = 0; k < 6; ++k)
                vis_UnitsSetFactor(fil->units, kinds[k], vdm_ANSFil_Real(fil, 2 + k));
        }
        return;
    }
}

void vdm_ANSFil_EMUNIT(vdm_ANSFil* fil)
{
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, label);
    // Only MKS is recognised, set up with the SI row; other labels leave the units as they are.
    if (Starts(label, "MKS"))
        MakeUnits(fil, kUnits[1]);
}

void vdm_ANSFil_CMSOPT(vdm_ANSFil* fil)
{
    // Field 1 is not read: the number of modes comes from field 2 and the frequency range from
    // fields 3 and 4.
    fil->cmsmodes = vdm_ANSFil_Int(fil, 2);
    fil->cmsfreq[0] = vdm_ANSFil_Real(fil, 3);
    fil->cmsfreq[1] = vdm_ANSFil_Real(fil, 4);
}
