// Sections of beams (*BEAM SECTION, *BEAM GENERAL SECTION), cohesive elements and gaps, and
// *CENTROID (third scan).
//
// A beam section is an element property of class 4 with a profile (its code and 20
// dimensions at each end of the beam), a general section's constants or the segments of an
// arbitrary thin-walled section, and the beam's first section direction, kept per element
// as element data 28 (element association 4 = -4). A general section brings a material of
// its own (its E, G, expansion and density); a profile section names one.
#include <climits>
#include <cstring>

#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kBeamClass = 4, kGapClass = 7 };
enum { kGeneral = 0, kArbitrary = 23 };
enum { kMaxSegments = 499 }; // segments an arbitrary section holds
enum { kItems = 8 };         // items of a beam data line that are used

// The profiles, tested in this order with the number of characters compared: "GENERAL"
// only in a general section (its default there).
struct Profile
{
    const char* name;
    int compared;
    int code;
};
const Profile kProfiles[] = {
    {"GENERAL", 4, kGeneral}, {"BOX", 3, 2},   {"CIRC", 4, 5},      {"HEX", 3, 10},       {"I", 1, 4},
    {"L", 1, 3},              {"PIPE", 3, 6},  {"RECT", 3, 8},      {"TRAPEZOID", 4, 9},  {"ARBITRARY", 4, kArbitrary},
};

// A data line of a beam section: its first items as reals (a line the reader refused counts
// as zeros) and whether item 2 is empty.
struct Line
{
    double v[kItems] = {};
    bool empty2 = false;
};

// The next line; false at the end of the data (or on an error: the object's code).
bool NextLine(vdm_ABAFil* fil, Line& line)
{
    line = Line{};
    const int status = vdm_ABAFil_NextData(fil, VDM_ABAINP_FIELDS);
    if (status == VDM_ABAFIL_SKIPPED)
        return true;
    if (status != VDM_ABAINP_DATA)
        return false;
    for (int k = 0; k < kItems; ++k)
        line.v[k] = vdm_ABAFil_ItemReal(fil, k);
    line.empty2 = vdm_ABAFil_ItemType(fil, 2) == VDM_ABAINP_EMPTY;
    return true;
}

// The section data of one end: a profile's 20 dimensions, a general section's constants
// (A, I11, I12, I22, J, warping) or an arbitrary section's segments.
struct End
{
    double d[20] = {};
    int segments = 0;
    vdm_ABAFilArray<double> points;    // n + 1 points (y, z)
    vdm_ABAFilArray<double> thickness; // n thicknesses
};

// The dimensions of a profile from its line.
void Dimensions(int code, const Line& l, double* d)
{
    const double* i = l.v;
    switch (code) {
    case 2: // box
        d[0] = i[0], d[1] = i[1], d[5] = i[2], d[3] = i[3], d[4] = i[4], d[2] = i[5];
        break;
    case 5: // circle
        d[0] = i[0];
        break;
    case 10: // hexagon
        d[0] = i[0], d[1] = i[0];
        break;
    case 4: // I
        d[2] = i[1], d[0] = i[2], d[1] = i[3], d[3] = i[4], d[4] = i[5], d[5] = i[6];
        break;
    case 3: // L
        d[0] = i[0], d[1] = i[1], d[2] = i[2], d[3] = i[3];
        break;
    case 6: // pipe
    case 8: // rectangle
        d[0] = i[0], d[1] = i[1];
        break;
    case 9: // trapezoid
        d[0] = i[0], d[2] = i[1], d[1] = i[2];
        break;
    default: // general: A, I11, I12, I22, J and the warping constant (item 5 is not used)
        d[0] = i[0], d[1] = i[1], d[2] = i[2], d[3] = i[3], d[4] = i[4], d[5] = i[6];
        break;
    }
}

enum { kRead, kTooFew, kRefused, kFailed };

// The section data of one end from its line(s): kRead, kTooFew when the data ends first,
// kRefused (logged -8) for an arbitrary section of a number of segments it cannot hold,
// kFailed on an error.
int ReadEnd(vdm_ABAFil* fil, int code, End& end)
{
    Line line;
    if (!NextLine(fil, line))
        return fil->ierr != 0 ? kFailed : kTooFew;
    if (code != kArbitrary) {
        Dimensions(code, line, end.d);
        return kRead;
    }
    // n, the first two points and the first thickness; then a point and a thickness a line.
    const double n = line.v[0];
    if (!(n >= 1.0 && n <= kMaxSegments)) {
        vdm_ABAFil_NoteData(fil);
        return kRefused;
    }
    end.segments = static_cast<int>(n);
    bool ok = end.points.push(line.v[1]) && end.points.push(line.v[2]) && end.points.push(line.v[3]) &&
              end.points.push(line.v[4]) && end.thickness.push(line.v[5]);
    for (int k = 1; ok && k < end.segments; ++k) {
        if (!NextLine(fil, line))
            return fil->ierr != 0 ? kFailed : kTooFew;
        ok = end.points.push(line.v[0]) && end.points.push(line.v[1]) && end.thickness.push(line.v[2]);
    }
    if (!ok) {
        vdm_ABAFil_OutOfMemory(fil, "Section");
        return kFailed;
    }
    return kRead;
}

// What the parameters of the two beam keywords give.
struct Beam
{
    vis_IdTran* set = nullptr;
    char setname[VDM_ABAINP_PARAMTEXT] = "";
    char material[VDM_ABAINP_PARAMTEXT] = "";
    bool hasSection = false, hasMaterial = false, hasPoisson = false, taper = false;
    int code = kGeneral;
    double poisson = 0.0, density = 0.0;
};

// A value pair (start, end) of a double type.
void Pair(vis_EProp* prop, int type, double start, double end)
{
    const double v[2] = {start, end};
    vis_EPropSetValuedv(prop, type, v);
}

// The values of the section's ends: the profile code, its dimensions or the segments of an
// arbitrary section (the one end's values at both ends), or a general section's constants
// at each end. False without memory (reported).
bool StoreEnds(vdm_ABAFil* fil, vis_EProp* prop, int code, const End& start, const End& end)
{
    vis_EPropSetValuei(prop, 81, code);
    if (code == kArbitrary) {
        const int n = start.segments;
        vis_EPropSetValuei(prop, 118, n);
        vdm_ABAFilArray<double> thickness, points;
        bool ok = true;
        for (int twice = 0; twice < 2; ++twice) {
            for (int k = 0; ok && k < start.thickness.n; ++k)
                ok = thickness.push(start.thickness.v[k]);
            for (int k = 0; ok && k < start.points.n; ++k)
                ok = points.push(start.points.v[k]);
        }
        if (!ok || thickness.n != 2 * n || points.n != 4 * n + 4) {
            vdm_ABAFil_OutOfMemory(fil, "Section");
            return false;
        }
        vis_EPropSetValuedv(prop, 119, thickness.v);
        vis_EPropSetValuedv(prop, 120, points.v);
        return true;
    }
    if (code == kGeneral) {
        Pair(prop, 14, start.d[0], end.d[0]);
        Pair(prop, 15, start.d[1], end.d[1]);
        Pair(prop, 16, start.d[3], end.d[3]);
        Pair(prop, 17, start.d[2], end.d[2]);
        Pair(prop, 18, start.d[4], end.d[4]);
        if (start.d[5] != 0.0 || end.d[5] != 0.0)
            Pair(prop, 25, start.d[5], end.d[5]);
        return true;
    }
    double d[40];
    std::memcpy(d, start.d, sizeof start.d);
    std::memcpy(d + 20, start.d, sizeof start.d);
    vis_EPropSetValuedv(prop, 82, d);
    return true;
}

// The keyword line of a beam section; false when the keyword ends (logged or reported).
bool ReadBeamParams(vdm_ABAFil* fil, bool general, Beam& b)
{
    const int params = vdm_ABAFil_NumParams(fil);
    bool hasElset = false;
    if (general)
        b.hasSection = true; // GENERAL unless a profile is named
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* value = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "ELSET", 4)) {
            if (!(b.set = vdm_ABAFil_ParamElset(fil, i)))
                return false;
            vsy_StringCopyN(value, b.setname, sizeof b.setname);
            hasElset = true;
        } else if (general && vdm_ABAFil_Match(p, "TAPER", 5)) {
            b.taper = true;
        } else if (vdm_ABAFil_Match(p, "SECTION", 4)) {
            const Profile* found = nullptr;
            for (const Profile& profile : kProfiles)
                if ((general || profile.code != kGeneral) && vdm_ABAFil_Match(value, profile.name, profile.compared)) {
                    found = &profile;
                    break;
                }
            if (!found) {
                vdm_ABAFil_NoteValue(fil, i);
                return false;
            }
            b.code = found->code;
            b.hasSection = true;
        } else if (!general && vdm_ABAFil_Match(p, "MATERIAL", 4)) {
            vsy_StringCopyN(value, b.material, sizeof b.material);
            b.hasMaterial = true;
        } else if (!general && vdm_ABAFil_Match(p, "POISSON", 4)) {
            b.poisson = vdm_ABAFil_ParamReal(fil, i);
            b.hasPoisson = true;
        } else if (general && vdm_ABAFil_Match(p, "DENSITY", 4)) {
            b.density = vdm_ABAFil_ParamReal(fil, i);
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    const char* missing = !hasElset ? "ELSET" : !b.hasSection ? "SECTION" : !general && !b.hasMaterial ? "MATERIAL" : nullptr;
    if (missing) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, missing);
        return false;
    }
    return true;
}

// The material of a general section, made for it alone (no name): E, Poisson's ratio from E
// and G, the expansion coefficient and the density. Its number, 0 on failure.
int SectionMaterial(vdm_ABAFil* fil, const Line& line, double density)
{
    if (fil->mpropcount == INT_MAX) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return 0;
    }
    vis_MProp* material = vis_MPropBegin();
    if (!material) {
        vdm_ABAFil_OutOfMemory(fil, "Material");
        return 0;
    }
    const double e = line.v[0], g = line.v[1];
    const int number = fil->mpropcount + 1;
    vis_MPropDef(material, 0);
    vis_MPropSetValued(material, 1, e);
    vis_MPropSetValued(material, 2, g != 0.0 ? e / (2.0 * g) - 1.0 : 0.0);
    vis_MPropSetValued(material, 4, line.v[2]);
    vis_MPropSetValued(material, 0, density);
    vis_MPropSetId(material, number);
    if (vdm_ABAFil_Failed(fil, material)) {
        vis_MPropEnd(material);
        return 0;
    }
    if (!vdm_ABAFil_Keep(fil, fil->mprops, number, material)) {
        vis_MPropEnd(material);
        return 0;
    }
    fil->mpropcount = number;
    return number;
}

// What the two beam keywords share: the section lines, the first direction, (general) the
// material line; the property of class 4 on the set's elements, their direction as element
// data 28 and the property as the current section.
void BeamSection(vdm_ABAFil* fil, bool general)
{
    const char* keyword = general ? "BEAMGENERALSECTION" : "BEAMSECTION";
    Beam b;
    if (!ReadBeamParams(fil, general, b))
        return;
    // The section data: one end, or with TAPER two. A general section keeps both; a tapered
    // profile or arbitrary section is the second one's at both ends.
    End first, second;
    int read = ReadEnd(fil, b.code, first);
    const bool tapered = read == kRead && general && b.taper;
    if (tapered)
        read = ReadEnd(fil, b.code, second);
    if (read == kFailed)
        return;
    const End& start = tapered && b.code != kGeneral ? second : first;
    const End& end = tapered ? second : first;
    // The first direction n1, (0, 0, -1) unless given.
    Line line;
    double n1[3] = {0.0, 0.0, -1.0};
    const bool direction = read == kRead && NextLine(fil, line);
    if (fil->ierr != 0)
        return;
    if (direction) {
        n1[0] = line.v[0];
        n1[1] = line.v[1];
        n1[2] = line.empty2 ? -1.0 : line.v[2];
    }
    if (read != kRead || (!direction && (general || b.code != kArbitrary))) {
        // Too little data for a section: nothing is built.
        if (read != kRefused)
            vdm_ABAFil_NoteData(fil);
        return;
    }
    Line elastic;
    if (general && !NextLine(fil, elastic) && fil->ierr != 0)
        return;

    int material = 0;
    if (general) {
        if (!(material = SectionMaterial(fil, elastic, b.density)))
            return;
    } else {
        vis_MProp* named = vdm_ABAFil_Material(fil, b.material, &material);
        if (!named)
            return;
        // The section's Poisson's ratio completes a material that has none of its own.
        int flag = 0;
        vis_MPropValueFlag(named, 2, &flag);
        if (b.hasPoisson && flag == 0) {
            vis_MPropSetValued(named, 2, b.poisson);
            if (vdm_ABAFil_Failed(fil, named))
                return;
        }
    }
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kBeamClass, &number);
    if (!prop)
        return;
    vdm_ABAFil_SetPropName(prop, keyword, b.setname, number);
    vis_EPropSetValuei(prop, 0, material);
    if (!StoreEnds(fil, prop, b.code, start, end) || vdm_ABAFil_Failed(fil, prop))
        return;
    vdm_ABAFil_SetElemAssoc(fil, b.set, VIS_ASSOC_PROPERTY, number);
    if (fil->ierr != 0 || !vdm_ABAFil_SetElemData(fil, b.set, VDM_ABAFIL_LOCALSYSTEMS, n1, -4))
        return;
    if (general && b.code == kGeneral) {
        vis_EPropSetValued(prop, 19, 1.0);
        vis_EPropSetValued(prop, 20, 1.0);
        if (vdm_ABAFil_Failed(fil, prop))
            return;
    }
    fil->hassection = 1;
    fil->cursection = prop;
}

} // namespace

void vdm_ABAFil_kwBEAMSECTION(vdm_ABAFil* fil, int)
{
    BeamSection(fil, false);
}

void vdm_ABAFil_kwBEAMGENERALSECTION(vdm_ABAFil* fil, int)
{
    BeamSection(fil, true);
}

void vdm_ABAFil_kwCOHESIVESECTION(vdm_ABAFil* fil, int)
{
    vis_IdTran* set = nullptr;
    bool hasElset = false, oriented = false;
    vdm_ABAFilOrient orient = {};
    int stack = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* value = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "ELSET", 4)) {
            if (!(set = vdm_ABAFil_ParamElset(fil, i)))
                return;
            hasElset = true;
        } else if (vdm_ABAFil_Match(p, "STACKDIRECTION", 3)) {
            stack = vdm_ABAFil_Match(value, "ORIENTATION", 3) ? -1 : vdm_ABAFil_ParamInt(fil, i);
        } else if (vdm_ABAFil_Match(p, "ORIENTATION", 3)) {
            if (!vdm_ABAFil_Orientation(fil, value, &orient))
                return;
            oriented = true;
        }
        // The section's material, response and thickness make no property here.
    }
    if (!hasElset) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "ELSET");
        return;
    }
    if (oriented)
        vdm_ABAFil_ApplyOrient(fil, nullptr, set, orient);
    if (fil->ierr == 0 && stack >= 1 && stack <= 3)
        vdm_ABAFil_SetElemAssoc(fil, set, VIS_ASSOC_CSYS, -20 - stack);
}

void vdm_ABAFil_kwGAP(vdm_ABAFil* fil, int)
{
    char setname[VDM_ABAINP_PARAMTEXT] = "";
    bool hasElset = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "ELSET", 4)) {
            vsy_StringCopyN(vdm_ABAFil_ParamText(fil, i), setname, sizeof setname);
            hasElset = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    if (!hasElset) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_MISSINGPARAM, "ELSET");
        return;
    }
    auto* set = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(fil, fil->elemsetnames, setname));
    if (!set) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_SETNOTFOUND, setname);
        return;
    }
    if (vdm_ABAFil_SetClass(fil, set) != kGapClass)
        return; // a gap section of elements that are no gaps
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    int number = 0;
    vis_EProp* prop = vdm_ABAFil_NewProperty(fil, kGapClass, &number);
    if (!prop)
        return;
    vis_EPropSetValued(prop, 34, vdm_ABAFil_ItemReal(fil, 0));
    if (vdm_ABAFil_Failed(fil, prop))
        return;
    vdm_ABAFil_SetElemAssoc(fil, set, VIS_ASSOC_PROPERTY, number);
    if (fil->ierr == 0)
        fil->cursection = prop;
}

void vdm_ABAFil_kwCENTROID(vdm_ABAFil* fil, int)
{
    vis_EProp* section = vdm_ABAFil_Supplement(fil, true);
    if (!section)
        return;
    const double y = vdm_ABAFil_ItemReal(fil, 0), z = vdm_ABAFil_ItemReal(fil, 1);
    vis_EPropSetValued(section, 23, y);
    vis_EPropSetValued(section, 24, z);
    // A section offset moves with the centroid.
    int flag = 0;
    vis_EPropValueFlag(section, 21, &flag);
    if (flag == 1) {
        double offset[2][2] = {};
        vis_EPropValueDouble(section, 21, offset[0]);
        vis_EPropValueDouble(section, 22, offset[1]);
        for (double& v : offset[0])
            v += y;
        for (double& v : offset[1])
            v += z;
        vis_EPropSetValuedv(section, 21, offset[0]);
        vis_EPropSetValuedv(section, 22, offset[1]);
    }
    vdm_ABAFil_Failed(fil, section);
}
