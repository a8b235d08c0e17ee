// The Nastran writer's sections after the elements and systems: element properties and
// materials, loads, initial conditions, single-point and multipoint constraints. Each walks
// one table of the model in ascending key order, the key being the card's id.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vis_Format.h"
#include "kit/writers/nastran/vis_NASFwtInternal.h"

namespace nasfwt {

namespace {

// Usage codes recorded per material id through Use while the element properties are written;
// WriteMProp later compares a material's code with kUseSolid and kUseShell to choose between the
// MAT9, MAT2 and MAT8 cards.
enum { kUseSolid = 1, kUseShell = 2, kUseMembrane = 3, kUseBeam = 4, kUseRod = 5 };
// These codes are compared with the value found in w->usage for a property id, not with the codes
// above; kUseCbar equals kUseRod numerically, but the two are never compared with each other.
enum { kUseCbar = 5, kUseRodLine = 22 };

// The flag starts at 0, so the entry counts as held only when vis_EPropValueFlag stores a nonzero
// value.
bool Has(vis_EProp* ep, int type)
{
    int flag = 0;
    vis_EPropValueFlag(ep, type, &flag);
    return flag != 0;
}

// The fallback is returned untouched when the entry is not held; otherwise one integer is read
// over the preset value.
int Int(vis_EProp* ep, int type, int fallback)
{
    if (!Has(ep, type))
        return fallback;
    int v = fallback;
    PropInts(ep, type, 1, &v);
    return v;
}

// Same rule as Int, for one double.
double Real(vis_EProp* ep, int type, double fallback)
{
    if (!Has(ep, type))
        return fallback;
    double v = fallback;
    PropDoubles(ep, type, 1, &v);
    return v;
}

// n entries of a double value (zeros when not held).
void Reals(vis_EProp* ep, int type, int n, double* out)
{
    PropDoubles(ep, type, n, out);
}

// Unlike Has, only a flag of exactly 1 counts as held.
bool MHas(vis_MProp* mp, int type)
{
    int flag = 0;
    vis_MPropValueFlag(mp, type, &flag);
    return flag == 1;
}

// Reads one double without checking the flag; the preset 0.0 is what the caller sees when nothing
// is stored.
double MReal(vis_MProp* mp, int type)
{
    double v = 0.0;
    MatDoubles(mp, type, 1, &v);
    return v;
}

// A material id of 0 stands for no material and is never recorded, so WriteMProp looks it up as
// usage 0.
void Use(vsy_IntHash* uses, int mid, int code)
{
    if (mid != 0)
        vsy_IntHashInsert(uses, mid, code);
}

// The text of vis_FormatReal in w columns, upper case, without trailing zeros.
void RealText(double x, int w, int mode, char* text)
{
    vis_FormatReal(x, w, 1, mode, text);
}

// Maps the library section code (entry 81) and the orientation angle (entry 104) to a named
// cross-section. It reorders the ten dimensions of entry 82 into that card's field order and
// writes PBARL for CBAR usage, PBEAML otherwise. Nothing is written when entry 102 or 103 is
// nonzero, or when no code and angle pair matches.
void WriteLibrarySection(vis_NASFwt* w, vis_EProp* ep, int pid, int mid, int usage)
{
    const int section = Int(ep, 81, 0);
    double d[10] = {};
    Reals(ep, 82, 10, d);
    const double angle = Real(ep, 104, 0.0);
    // Either entry being nonzero drops the whole property; the caller still records the material.
    if (Int(ep, 102, 0) != 0 || Int(ep, 103, 0) != 0)
        return;
    const double nsm = Real(ep, 11, 0.0);
    const char* name = nullptr;
    double v[8] = {};
    int n = 0;
    bool dbox = false;
    // Refills v from index 0 and sets n to the count; no branch passes more than six values, which
    // fits in v's eight slots.
    auto set = [&](std::initializer_list<double> values) {
        n = 0;
        for (double x : values)
            v[n++] = x;
    };
    // D1 .. D10 are d[0] .. d[9].
    if (section == 2 && angle == 0) {
        // With d[2] == d[3] and d[4] == d[5], four dimensions describe the box; any other box
        // needs BOX1's six.
        if (d[2] == d[3] && d[4] == d[5]) {
            name = "BOX";
            set({d[1], d[0], d[4], d[3]});
        } else {
            name = "BOX1";
            set({d[1], d[0], d[5], d[4], d[3], d[2]});
        }
    } else if (section == 3 && angle == 0) {
        name = "L";
        set({d[1], d[0], d[3], d[2]});
    } else if (section == 4 && angle == 90) {
        if (d[0] == d[1] && d[3] == d[4]) {
            // Example: d = {10, 10, 20, 1, 1, 0.5} gives I1 = {9.5, 0.5, 18, 20}, that is d0-d5,
            // d5, d2-d3-d4 and d2.
            name = "I1";
            set({d[0] - d[5], d[5], d[2] - d[3] - d[4], d[2]});
        } else {
            name = "I";
            set({d[2], d[1], d[0], d[5], d[4], d[3]});
        }
    } else if (section == 4 && angle == 0 && d[0] == d[1] && d[3] == d[4]) {
        // The same equality test as I1, but at angle 0; example d = {10, 10, 20, 1, 1, 0.5} gives
        // {18, 2, 10, 0.5}.
        name = "H";
        set({d[2] - (d[4] + d[3]), d[4] + d[3], d[0], d[5]});
    } else if (section == 5 && angle == 0) {
        name = "ROD";
        set({d[0]});
    } else if (section == 6 && angle == 0) {
        // The second value is d0 minus d1; example d0 = 5 and d1 = 1 give {5, 4}.
        name = "TUBE";
        set({d[0], d[0] - d[1]});
    } else if (section == 8 && angle == 0) {
        name = "BAR";
        set({d[1], d[0]});
    } else if (section == 11 && (angle == 0 || angle == -90)) {
        name = "T1";
        set({d[0], d[1] - d[2], d[2], d[3]});
    } else if (section == 11 && angle == 90) {
        name = "T2";
        set({d[0], d[1], d[2], d[3]});
    } else if (section == 12 && angle == 90) {
        name = "Z";
        set({d[0] - d[5], d[5], d[2] - d[3] - d[4], d[2]});
    } else if (section == 13 && angle == 90) {
        name = "CHAN";
        set({d[0], d[2], d[5], d[3]});
    } else if (section == 13 && angle == 0) {
        name = "CHAN2";
        set({d[3], d[5], d[0], d[2]});
    } else if (section == 16 && angle == 270) {
        // The last value is half the difference of d0 and d1; example d0 = 8 and d1 = 2 give 3.
        name = "HAT";
        set({d[2], d[3], d[1], (d[0] - d[1]) * 0.5});
    } else if (section == 17 && angle == 0) {
        name = "CROSS";
        set({d[1] - d[3], d[3], d[0], d[2]});
    } else if (section == 18 && angle == 90) {
        name = "DBOX";
        // DBOX does not fit v's eight slots, so it keeps n at 0 and has its own layout below.
        dbox = true;
    } else if (section == 19 && angle == 270) {
        name = "HAT1";
        set({d[0], d[2] + d[3], d[1], d[4], d[3]});
    } else if (section == 22 && angle == 90) {
        name = "HEXA";
        set({d[2], d[0], d[1]});
    }
    if (!name)
        return;
    // The section name goes in the fifth field, after an eight-column blank field; the dimensions
    // start on the continuation line.
    Put(w, "%s%8d%8d        %8s\n", usage == kUseCbar ? "PBARL   " : "PBEAML  ", pid, mid, name);
    Text(w, "        ");
    // DBOX spreads its values over several continuation fields with blank fields between them,
    // starting with the sum d0+d1.
    if (dbox) {
        Small(w, d[0] + d[1]);
        Text(w, "        ");
        const double row[6] = {d[0], d[7], d[8], d[9], d[4], d[3]};
        Smalls(w, 0, 6, row, true);
        Text(w, "                ");
        const double row2[2] = {d[6], d[5]};
        Smalls(w, 0, 2, row2, false);
        Text(w, "        ");
        Small(w, d[2]);
    } else {
        Smalls(w, 0, n, v, false);
    }
    // The non-structural mass follows the dimensions only when it is nonzero.
    if (nsm != 0.0)
        Small(w, nsm);
    Text(w, "\n");
}

// Each two-entry array holds end A at index 0 and end B at index 1. The four-entry stress-point
// arrays c, dd, e and f hold end A's pair in 0 and 1 and end B's pair in 2 and 3. PBAR uses only
// end A; PBEAM writes both ends.
void WriteBeamProp(vis_NASFwt* w, vis_EProp* ep, int pid, int mid, int usage)
{
    double a[2], i1[2], i2[2], i12[2], j[2], k1[2], k2[2], cw[2], na1[2], na2[2];
    double c[4], dd[4], e[4], f[4];
    Reals(ep, 14, 2, a);
    Reals(ep, 16, 2, i1);
    Reals(ep, 15, 2, i2);
    Reals(ep, 17, 2, i12);
    Reals(ep, 18, 2, j);
    Reals(ep, 19, 2, k1);
    Reals(ep, 20, 2, k2);
    Reals(ep, 25, 2, cw);
    Reals(ep, 21, 2, na1);
    Reals(ep, 22, 2, na2);
    Reals(ep, 30, 4, c);
    Reals(ep, 31, 4, dd);
    Reals(ep, 32, 4, e);
    Reals(ep, 33, 4, f);
    const double nsm = Real(ep, 11, 0.0);
    if (usage == kUseCbar) {
        Put(w, "PBAR    %8d%8d", pid, mid);
        const double row[5] = {a[0], i1[0], i2[0], j[0], nsm};
        Smalls(w, 0, 5, row, true);
        // True when any end-A stress-recovery coordinate is nonzero.
        const bool points = c[0] != 0 || c[1] != 0 || dd[0] != 0 || dd[1] != 0 || e[0] != 0 || e[1] != 0 ||
                            f[0] != 0 || f[1] != 0;
        const bool factors = k1[0] != 0 || k2[0] != 0 || i12[0] != 0;
        // The factors row follows the stress-point row, so the points row is written, zeros
        // included, whenever either one is needed.
        if (points || factors) {
            const double row2[8] = {c[0], c[1], dd[0], dd[1], e[0], e[1], f[0], f[1]};
            Smalls(w, 1, 8, row2, true);
        }
        if (factors) {
            const double row3[3] = {k1[0], k2[0], i12[0]};
            Smalls(w, 1, 3, row3, true);
        }
        return;
    }
    // PBEAM always writes both ends, the stress points and the factor rows, even when they are
    // zero.
    Put(w, "PBEAM   %8d%8d", pid, mid);
    const double endA[6] = {a[0], i1[0], i2[0], i12[0], j[0], nsm};
    Smalls(w, 0, 6, endA, true);
    const double ptsA[8] = {c[0], c[1], dd[0], dd[1], e[0], e[1], f[0], f[1]};
    Smalls(w, 1, 8, ptsA, true);
    // The end-B block starts with the literal fields YES and 1.0, naming the second station as the
    // far end.
    Text(w, "            YES     1.0 ");
    const double endB[6] = {a[1], i1[1], i2[1], i12[1], j[1], nsm};
    Smalls(w, 0, 6, endB, true);
    const double ptsB[8] = {c[2], c[3], dd[2], dd[3], e[2], e[3], f[2], f[3]};
    Smalls(w, 1, 8, ptsB, true);
    // Shear factors and warping are written from end A only (k1[0], k2[0]), while cw writes both
    // entries.
    const double ks[2] = {k1[0], k2[0]};
    Smalls(w, 1, 2, ks, false);
    Smalls(w, 4, 2, cw, true);
    // The neutral-axis values are written negated; example na1[0] = 0.2 is written as -0.2.
    const double offs[4] = {-na1[0], -na2[0], -na1[1], -na2[1]};
    Smalls(w, 5, 4, offs, true);
}

// A laminate code of 2 with at least one ply gives PCOMP, a code of 2 with no plies writes
// nothing, and any other code gives PSHELL.
void WriteShellProp(vis_NASFwt* w, vis_EProp* ep, int pid, vsy_IntHash* uses)
{
    const int laminate = Int(ep, 89, 0);
    const int plies = Int(ep, 96, 0);
    if (laminate == 2 && plies > 0) {
        Work<int> mids(plies);
        Work<double> thick(plies), angles(plies);
        // If any ply buffer cannot be allocated, the property is dropped without an error.
        if (!mids || !thick || !angles)
            return;
        // Zeroing first means that plies the property does not fill read as material 0 and zero
        // thickness and angle.
        for (int k = 0; k < plies; ++k) {
            mids[k] = 0;
            thick[k] = angles[k] = 0.0;
        }
        PropInts(ep, 99, plies, mids.p);
        PropDoubles(ep, 97, plies, thick.p);
        PropDoubles(ep, 98, plies, angles.p);
        Put(w, "PCOMP   %8d", pid);
        // The field after the id comes from entry 101, or is left blank when that entry is not
        // held.
        if (Has(ep, 101))
            Small(w, Real(ep, 101, 0.0));
        else
            Text(w, "        ");
        const double nsm = Real(ep, 11, 0.0);
        if (nsm != 0.0)
            Small(w, nsm);
        else
            Text(w, "        ");
        const double ge = Real(ep, 137, 0.0);
        Smalls(w, 3, 1, &ge, true);
        // Each ply takes four fields (material, thickness, angle, YES), so two plies fill one
        // continuation line after its leading blank field. Example: three plies give lines with
        // plies 0 and 1, then ply 2 alone.
        for (int k = 0; k < plies; ++k) {
            if (k % 2 == 0)
                Text(w, "        ");
            Put(w, "%8d", mids[k]);
            Small(w, thick[k]);
            Small(w, angles[k]);
            Text(w, " YES    ");
            if (k % 2 == 1 || k == plies - 1)
                Text(w, "\n");
            // Every ply material is recorded as shell usage, which lets WriteMProp write MAT8 or
            // MAT2 for it.
            Use(uses, mids[k], kUseShell);
        }
        return;
    }
    if (laminate == 2)
        return;
    char t[24];
    // The thickness is preformatted into eight columns as text.
    RealText(Real(ep, 7, 0.0), 8, 1, t);
    const int mid1 = Int(ep, 0, 0);
    // The second and third materials default to the first when not held; the fourth defaults to 0,
    // which Use skips.
    const int mid2 = Int(ep, 1, mid1);
    const int mid3 = Int(ep, 2, mid1);
    const int mid4 = Int(ep, 3, 0);
    Put(w, "PSHELL  %8d%8d%8s%8d", pid, mid1, t, mid2);
    // The two ratio fields default to 1.0 and 0.8333333333333334 (5/6) when the property does not
    // hold them.
    Small(w, Real(ep, 10, 1.0));
    Put(w, "%8d", mid3);
    Small(w, Real(ep, 9, 0.8333333333333334));
    Small(w, Real(ep, 11, 0.0));
    Text(w, "\n");
    Use(uses, mid1, kUseShell);
    Use(uses, mid2, kUseShell);
    Use(uses, mid3, kUseShell);
    Use(uses, mid4, kUseShell);
}

// Usage 8 gives PELAS, and only when entry 49 is held; usage 59 gives PBUSH; any other usage
// writes nothing.
void WriteSpringProp(vis_NASFwt* w, vis_EProp* ep, int pid, int usage)
{
    if (usage == 8) {
        if (!Has(ep, 49))
            return;
        Put(w, "PELAS   %8d", pid);
        const double row[3] = {Real(ep, 47, 0.0), Real(ep, 137, 0.0), Real(ep, 65, 0.0)};
        Smalls(w, 0, 3, row, true);
    } else if (usage == 59) {
        // Each six-component row takes entries 0 to 2 from its first property type and 3 to 5 from
        // its second.
        double k[6] = {}, b[6] = {}, ge[6] = {};
        Reals(ep, 74, 3, k);
        Reals(ep, 75, 3, k + 3);
        Put(w, "PBUSH   %8d   K    ", pid);
        Smalls(w, 0, 6, k, true);
        // A labelled B or GE continuation is written only when either type is held and at least
        // one of the six values is nonzero.
        auto pair = [&](int t1, int t2, double* v, const char* label) {
            if (!Has(ep, t1) && !Has(ep, t2))
                return;
            Reals(ep, t1, 3, v);
            Reals(ep, t2, 3, v + 3);
            bool any = false;
            for (int i = 0; i < 6; ++i)
                any = any || v[i] != 0.0;
            if (!any)
                return;
            Text(w, label);
            Smalls(w, 0, 6, v, true);
        };
        pair(76, 77, b, "                   B    ");
        pair(138, 139, ge, "                   GE   ");
        // Each of the four RCV factors defaults to 1.0, and the line is written only if one of
        // them differs from 1.0.
        const double rcv[4] = {Real(ep, 78, 1.0), Real(ep, 29, 1.0), Real(ep, 79, 1.0), Real(ep, 80, 1.0)};
        if (rcv[0] != 1.0 || rcv[1] != 1.0 || rcv[2] != 1.0 || rcv[3] != 1.0) {
            Text(w, "                   RCV  ");
            Smalls(w, 0, 4, rcv, true);
        }
    }
}

// PROD: the area, then the torsion constant and the stress coefficient when the property
// holds them (blank fields otherwise), and the non-structural mass.
void WriteRod(vis_NASFwt* w, vis_EProp* ep, int pid, int mid)
{
    Put(w, "PROD    %8d%8d", pid, mid);
    Small(w, Real(ep, 14, 0.0));
    // Entries 18 and 29 each get a value or a blank field, so the mass stays in its column.
    for (int type : {18, 29}) {
        if (Has(ep, type))
            Small(w, Real(ep, type, 0.0));
        else
            Text(w, "        ");
    }
    Small(w, Real(ep, 11, 0.0));
    Text(w, "\n");
}

// Writes name comment lines for every class but 10, then dispatches on the element class. Usage
// comes from w->usage by property id and stays 0 when there is no table or no entry. The material
// id is always read from entry 0, though the shell writer reads its own.
void WriteEProp(vis_NASFwt* w, int pid, vis_EProp* ep, vsy_IntHash* uses)
{
    const int cls = ep->eclass;
    if (cls != 10) {
        if (w->connect) {
            char part[256] = "";
            vis_ConnectPartName(w->connect, pid, part);
            // An empty part name writes no COMP line.
            if (part[0])
                Put(w, "$HMNAME COMP            %8d\"%s\"\n", pid, part);
        }
        char name[VIS_NAME_SIZE + 1] = "";
        vis_EPropGetName(ep, name);
        if (name[0]) {
            Put(w, "$HMNAME PROP            %8d\"%s\"\n", pid, name);
            Put(w, "$*  Property: %s\n", name);
        }
    }
    int usage = 0;
    if (w->usage)
        vsy_IntHashLookup(w->usage, pid, &usage);
    const int mid = Int(ep, 0, 0);
    switch (cls) {
    case 1:
        // In this 2D mode a solid property is written as PSHELL with thickness 1.0; %8f prints it
        // as 1.000000.
        if (w->twod == 2) {
            Put(w, "PSHELL  %8d%8d%8f\n", pid, mid, 1.0);
        } else {
            // A negative coordinate id is written as -1, a positive one as itself, and 0 leaves
            // the field off.
            const int cordm = Int(ep, 5, 0);
            if (cordm < 0)
                Put(w, "PSOLID  %8d%8d%8d\n", pid, mid, -1);
            else if (cordm > 0)
                Put(w, "PSOLID  %8d%8d%8d\n", pid, mid, cordm);
            else
                Put(w, "PSOLID  %8d%8d\n", pid, mid);
        }
        Use(uses, mid, kUseSolid);
        break;
    case 2: WriteShellProp(w, ep, pid, uses); break;
    case 3: {
        char t[24];
        RealText(Real(ep, 7, 0.0), 8, 1, t);
        Put(w, "PSHELL  %8d%8d%8s", pid, mid, t);
        const double nsm = Real(ep, 11, 0.0);
        Smalls(w, 4, 1, &nsm, true);
        Use(uses, mid, kUseMembrane);
        break;
    }
    case 4:
        // Rod-line usage takes PROD; otherwise a nonzero section code chooses the library form,
        // and PBAR or PBEAM follows the usage. The material is recorded as beam usage in every
        // case, even when the library writer writes nothing.
        if (usage == kUseRodLine)
            WriteRod(w, ep, pid, mid);
        else if (Int(ep, 81, 0) != 0)
            WriteLibrarySection(w, ep, pid, mid, usage);
        else
            WriteBeamProp(w, ep, pid, mid, usage);
        Use(uses, mid, kUseBeam);
        break;
    case 5:
        WriteRod(w, ep, pid, mid);
        Use(uses, mid, kUseRod);
        break;
    case 7: {
        Put(w, "PGAP    %8d", pid);
        // Entries 34 to 40 fill the seven fields in order before entry 41 may replace the last
        // one.
        double row[7];
        for (int k = 0; k < 7; ++k)
            row[k] = Real(ep, 34 + k, 0.0);
        // Gap properties keep the static friction of both directions in 39 and 40 and the
        // kinetic one in 41 and 42: MU2 comes from 41 where it is held.
        if (Has(ep, 41))
            row[6] = Real(ep, 41, 0.0);
        Smalls(w, 0, 7, row, true);
        break;
    }
    case 9: WriteSpringProp(w, ep, pid, usage); break;
    case 14: {
        char e[24];
        RealText(Real(ep, 63, 0.0), 8, 1, e);
        // The third field is always written as 0, and the fourth is entry 63 formatted as text.
        Put(w, "PCONV   %8d%8d%8d%8s\n", pid, mid, 0, e);
        break;
    }
    default: break;
    }
}

// Writes the head, then n values in 16-column exponent form, then ends the line.
void Mat16(vis_NASFwt* w, const char* head, int n, const double* v)
{
    Text(w, head);
    for (int k = 0; k < n; ++k)
        Put(w, "%16.8E", v[k]);
    Text(w, "\n");
}

// Type 0 writes MAT1 when entry 1 is held and MAT4 when entry 19 is held, so it may write both.
// Type 2 writes MAT8 only for shell usage. Type 3 writes MAT9 for solid or MAT2 for shell usage
// when entry 11 is held, plus MAT5 when entry 26 is held. Usage 0 (never recorded) suppresses
// MAT8, MAT9 and MAT2 but not MAT5.
void WriteMProp(vis_NASFwt* w, int mid, vis_MProp* mp, int use)
{
    char name[VIS_NAME_SIZE + 1] = "";
    vis_MPropGetName(mp, name);
    if (name[0]) {
        Put(w, "$HMNAME MAT             %8d\"%s\"\n", mid, name);
        Put(w, "$*  Material: %s\n", name);
    }
    // Density and the reference temperature are read once and shared by every card below.
    const double rho = MReal(mp, 0), tref = MReal(mp, 6);
    if (mp->type == 0) {
        if (MHas(mp, 1)) {
            // A shear modulus the material holds is written rather than left blank, so that
            // it is not lost.
            if (MHas(mp, 3))
                Put(w, "MAT1*   %16d%16.8E%16.8E%16.8E\n", mid, MReal(mp, 1), MReal(mp, 3), MReal(mp, 2));
            else
                Put(w, "MAT1*   %16d%16.8E%16s%16.8E\n", mid, MReal(mp, 1), " ", MReal(mp, 2));
            Put(w, "*       %16.8E%16.8E%16.8E\n", rho, MReal(mp, 4), tref);
        }
        if (MHas(mp, 19)) {
            char k[24], cp[24], r[24];
            // The three MAT4 values use format mode 2, while the value from entry 21 below uses
            // mode 1.
            vis_FormatReal(MReal(mp, 19), 16, 1, 2, k);
            vis_FormatReal(MReal(mp, 20), 16, 1, 2, cp);
            vis_FormatReal(rho, 16, 1, 2, r);
            Put(w, "MAT4*   %16d%16s%16s%16s\n", mid, k, cp, r);
            if (MHas(mp, 21)) {
                char h[24];
                vis_FormatReal(MReal(mp, 21), 16, 1, 1, h);
                Put(w, "*       %16s\n", h);
            }
        }
    } else if (mp->type == 2) {
        if (use != kUseShell)
            return;
        double e[3] = {}, nu[3] = {}, g[3] = {}, a[3] = {};
        MatDoubles(mp, 7, 3, e);
        MatDoubles(mp, 8, 3, nu);
        MatDoubles(mp, 9, 3, g);
        MatDoubles(mp, 10, 3, a);
        // The order of the fields differs from the array order: the second line takes g[0], g[2],
        // then g[1].
        Put(w, "MAT8*   %16d%16.8E%16.8E%16.8E\n", mid, e[0], e[1], nu[0]);
        Put(w, "*       %16.8E%16.8E%16.8E%16.8E\n", g[0], g[2], g[1], rho);
        Put(w, "*       %16.8E%16.8E%16.8E%16s\n", a[0], a[1], tref, " ");
    } else if (mp->type == 3) {
        // A stiffness matrix without expansion coefficients is written with zeros for them
        // rather than dropped.
        if (MHas(mp, 11)) {
            double t[21] = {}, a[6] = {};
            MatDoubles(mp, 11, 21, t);
            MatDoubles(mp, 12, 6, a);
            // D(i, j), i >= j, of the lower triangle stored row by row (1-based).
            auto D = [&](int i, int j) { return i >= j ? t[i * (i - 1) / 2 + j - 1] : t[j * (j - 1) / 2 + i - 1]; };
            if (use == kUseSolid) {
                Put(w, "MAT9*   %16d%16.8E%16.8E%16.8E\n", mid, D(1, 1), D(2, 1), D(3, 1));
                // The 21 stiffness terms are written column by column (D(1..6,1), D(2..6,2) and so
                // on), four per line, followed by density and the six expansion coefficients.
                const double rows[6][4] = {{D(4, 1), D(5, 1), D(6, 1), D(2, 2)}, {D(3, 2), D(4, 2), D(5, 2), D(6, 2)},
                                           {D(3, 3), D(4, 3), D(5, 3), D(6, 3)}, {D(4, 4), D(5, 4), D(6, 4), D(5, 5)},
                                           {D(6, 5), D(6, 6), rho, a[0]},      {a[1], a[2], a[3], a[4]}};
                for (const auto& r : rows)
                    Mat16(w, "*       ", 4, r);
                // The last continuation holds the sixth coefficient and the reference temperature.
                Put(w, "*       %16.8E%16.8E\n", a[5], tref);
            } else if (use == kUseShell) {
                // MAT2 takes only rows and columns 1, 2 and 4 of the six-by-six matrix, with the
                // coefficients a[0], a[1] and a[3].
                Put(w, "MAT2*   %16d%16.8E%16.8E%16.8E\n", mid, D(1, 1), D(2, 1), D(4, 1));
                Put(w, "*       %16.8E%16.8E%16.8E%16.8E\n", D(2, 2), D(4, 2), D(4, 4), rho);
                Put(w, "*       %16.8E%16.8E%16.8E%16.8E\n", a[0], a[1], a[3], tref);
            }
        }
        if (MHas(mp, 26)) {
            double k[6] = {};
            MatDoubles(mp, 26, 6, k);
            // The six conductivity entries are written as k0, k1, k3 and then k2, k4, k5, followed
            // by the value of material entry 20.
            Put(w, "MAT5*   %16d%16.8E%16.8E%16.8E\n", mid, k[0], k[1], k[3]);
            Put(w, "*       %16.8E%16.8E%16.8E%16.8E\n", k[2], k[4], k[5], MReal(mp, 20));
            Put(w, "*       %16.8E\n", rho);
        }
    }
}

// ------------------------------------------------------------ loads

void FaceLoads(vis_NASFwt* w, vis_LCase* lc, int sid);
// Declared ahead because WriteLoads calls these before the second anonymous namespace defines
// them.
void HeatLoads(vis_NASFwt* w, vis_LCase* lc, int sid, int type);

// A zero vector gives a magnitude of 0 and a zero unit vector instead of dividing by zero.
void Norm3(const double* v, double* mag, double* unit)
{
    *mag = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        unit[k] = *mag > 0.0 ? v[k] / *mag : 0.0;
}

// Writes GRAV for a nonzero linear acceleration, and RFORCE when the angular velocity or the
// angular acceleration is nonzero. The RFORCE refers to the grid at the rotation centre, found by
// exact coordinate equality or written here as a new GRID.
void Accelerations(vis_NASFwt* w, vis_LCase* lc, int sid, int k)
{
    int flag = 0;
    vis_LCaseAccelFlag(lc, &flag);
    if (!flag)
        return;
    double acc[3] = {}, centre[3] = {}, omega[3] = {}, alpha[3] = {};
    vis_LCaseAcceldv(lc, acc, centre, omega, alpha);
    if (acc[0] != 0.0 || acc[1] != 0.0 || acc[2] != 0.0) {
        Put(w, "GRAV    %8d%8d", sid, 0);
        const double row[4] = {1.0, acc[0], acc[1], acc[2]};
        Smalls(w, 0, 4, row, true);
    }
    double wm = 0.0, wu[3] = {}, am = 0.0, au[3] = {};
    Norm3(omega, &wm, wu);
    Norm3(alpha, &am, au);
    if (wm == 0.0 && am == 0.0)
        return;
    int centreNode = 0, largest = 0;
    bool matched = false;
    // The scan stops at the first exact match, and largest is only used when nothing matched, in
    // which case it is the highest id of all nodes. Without w->connect the loop does not run.
    for (int n = 1; n <= w->numnp && w->connect; ++n) {
        double x[3] = {};
        vis_ConnectCoordsdv(w->connect, 1, &n, x);
        const int id = NodeId(w, n);
        if (id > largest)
            largest = id;
        if (x[0] == centre[0] && x[1] == centre[1] && x[2] == centre[2]) {
            matched = true;
            centreNode = id;
            break;
        }
    }
    if (!matched || centreNode == 0) {
        // k is the 1-based count of the load cases visited so far, so each case's generated grid
        // gets a different id; example: highest id 500 in the third case gives 503.
        centreNode = largest + k;
        Put(w, "GRID    %8d%8d", centreNode, 0);
        Smalls(w, 0, 3, centre, true);
    }
    Put(w, "RFORCE  %8d%8d", sid, centreNode);
    // Magnitudes are divided by 2π, so 6.283185307179586 per unit time is written as 1.0; the unit
    // axis follows.
    const double row[4] = {wm / 6.283185307179586, wu[0], wu[1], wu[2]};
    Smalls(w, 1, 4, row, true);
    // The angular acceleration magnitude, also divided by 2π, is added only when it is nonzero.
    if (am != 0.0) {
        const double a = am / 6.283185307179586;
        Smalls(w, 1, 1, &a, true);
    }
}

// Type 1 writes FORCE and type 2 writes MOMENT, each as a magnitude with a unit direction.
// Example: {3, 0, 4} is written as 5 with direction {0.6, 0, 0.8}. Zero vectors and nodes for
// which NodeKind is false are skipped, and the node range is clamped to numnp.
void ConcentratedLoads(vis_NASFwt* w, vis_LCase* lc, int sid, int type)
{
    int maxnode = 0;
    vis_LCaseConcMax(lc, type, &maxnode);
    if (maxnode > w->numnp)
        maxnode = w->numnp;
    for (int n = 1; n <= maxnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, type, &flag);
        if (!flag || !NodeKind(w, n))
            continue;
        double v[3] = {};
        vis_LCaseConcdv(lc, n, type, v);
        if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0)
            continue;
        double mag = 0.0, unit[3] = {};
        Norm3(v, &mag, unit);
        Put(w, type == 1 ? "FORCE   %8d%8d%8d" : "MOMENT  %8d%8d%8d", sid, NodeId(w, n), 0);
        const double row[4] = {mag, unit[0], unit[1], unit[2]};
        Smalls(w, 0, 4, row, true);
    }
}

// Scalar loads (type 3) are written in long format for each flagged node, zeros included.
void ScalarLoads(vis_NASFwt* w, vis_LCase* lc, int sid)
{
    int maxnode = 0;
    vis_LCaseConcMax(lc, 3, &maxnode);
    if (maxnode > w->numnp)
        maxnode = w->numnp;
    for (int n = 1; n <= maxnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 3, &flag);
        if (!flag || !NodeKind(w, n))
            continue;
        double v = 0.0;
        vis_LCaseConcdv(lc, n, 3, &v);
        Put(w, "SLOAD*  %16d%16d%16.8E\n", sid, NodeId(w, n), v);
    }
}

// Writes one QVOL per flagged element with the mean of its node values; example: node values 2, 4
// and 6 give 4.
void HeatGeneration(vis_NASFwt* w, vis_LCase* lc, int sid)
{
    int maxelem = 0;
    vis_LCaseElemMax(lc, 2, &maxelem);
    if (maxelem > w->numel)
        maxelem = w->numel;
    int most = 0;
    if (w->connect)
        vis_ConnectMaxElemNode(w->connect, &most);
    // One slot more than the largest node count of any element; an element with more nodes is
    // skipped below.
    Work<double> values(static_cast<std::int64_t>(most) + 1);
    if (!values)
        return;
    for (int e = 1; e <= maxelem; ++e) {
        int flag = 0;
        vis_LCaseElemFlag(lc, e, 2, &flag);
        if (!flag)
            continue;
        int n = 0;
        vis_ConnectNumElemNode(w->connect, e, &n);
        if (n <= 0 || n > most)
            continue;
        vis_LCaseElemdv(lc, e, 2, values.p);
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += values[k];
        Put(w, "QVOL*   %16d%16.8E%16d%16d\n", sid, sum / n, 0, ElemId(w, e));
    }
}

// Writes TEMPD when one value dominates, then TEMP for each node with a value that differs from
// it. TEMPD needs at least 100 nodes, the winning run must cover half of them, and either every
// node has a value or the dominant value is 0.
void TemperatureLoads(vis_NASFwt* w, vis_LCase* lc, int sid)
{
    int count = 0;
    vis_LCaseConcNum(lc, 4, &count);
    if (count <= 0)
        return;
    // tempset keeps the largest set id that has carried temperatures, here or in the initial
    // conditions.
    if (sid > w->tempset)
        w->tempset = sid;
    int maxnode = 0;
    vis_LCaseConcMax(lc, 4, &maxnode);
    if (maxnode > w->numnp)
        maxnode = w->numnp;
    // The dominant temperature: the nodes without one count as a run of 0; then the longest
    // run of equal consecutive values among the nodes with one (the earlier wins a tie).
    int with = 0;
    for (int n = 1; n <= maxnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 4, &flag);
        if (flag)
            ++with;
    }
    double best = 0.0;
    // The nodes without a value start as a run of 0.0; example: 200 nodes with 150 valued start
    // bestRun at 50, which a valued run must exceed to replace it.
    int bestRun = w->numnp - with;
    double current = 0.0;
    int run = 0;
    for (int n = 1; n <= maxnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 4, &flag);
        if (!flag)
            continue;
        double v = 0.0;
        vis_LCaseConcdv(lc, n, 4, &v);
        if (run > 0 && v == current) {
            ++run;
        } else {
            current = v;
            run = 1;
        }
        if (run > bestRun) {
            bestRun = run;
            best = current;
        }
    }
    // Example: 200 nodes, all valued, with a run of 120 at 20.0: 240 >= 200, so TEMPD 20.0 is
    // written.
    const bool tempd = w->numnp >= 100 && 2 * static_cast<std::int64_t>(bestRun) >= w->numnp &&
                       (with == w->numnp || best == 0.0);
    if (tempd) {
        Put(w, "TEMPD   %8d", sid);
        Small(w, best);
        Text(w, "\n");
    }
    for (int n = 1; n <= maxnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 4, &flag);
        if (!flag)
            continue;
        double v = 0.0;
        vis_LCaseConcdv(lc, n, 4, &v);
        // With TEMPD written, every node equal to the dominant value is skipped, not only those in
        // the longest run.
        if (tempd && v == best)
            continue;
        Put(w, "TEMP    %8d%8d", sid, NodeId(w, n));
        Small(w, v);
        Text(w, "\n");
    }
}

} // namespace

// Element properties come first because writing them fills uses, which gives each material its
// usage code; materials are then written in ascending id with the code found, or 0. A failed hash
// allocation sets the memory error and writes neither section.
void WriteProps(vis_NASFwt* w)
{
    vsy_IntHash* uses = vsy_IntHashBegin();
    if (!uses) {
        w->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vis_NASFwtWriteModel", SYS_ERROR_MEMORY, "uses");
        return;
    }
    if (w->eprops) {
        Text(w, "$          Element properties\n");
        vsy_HashTableVisit(w->eprops, true,
                           [&](int pid, void* p) { WriteEProp(w, pid, static_cast<vis_EProp*>(p), uses); });
    }
    if (w->mprops) {
        Text(w, "$          Material properties\n");
        vsy_HashTableVisit(w->mprops, true, [&](int mid, void* p) {
            int use = 0;
            vsy_IntHashLookup(uses, mid, &use);
            WriteMProp(w, mid, static_cast<vis_MProp*>(p), use);
        });
    }
    vsy_IntHashEnd(uses);
}

// Visits the load cases in ascending set id; k counts them so that Accelerations can give each
// case's extra grid a distinct id. Each case writes its card kinds in a fixed order, forces first
// and heat loads last.
void WriteLoads(vis_NASFwt* w)
{
    Text(w, "$          Loads\n");
    int k = 0;
    vsy_HashTableVisit(w->lcases, true, [&](int sid, void* p) {
        auto* lc = static_cast<vis_LCase*>(p);
        ++k;
        ConcentratedLoads(w, lc, sid, 1);
        ConcentratedLoads(w, lc, sid, 2);
        TemperatureLoads(w, lc, sid);
        Accelerations(w, lc, sid, k);
        FaceLoads(w, lc, sid);
        ScalarLoads(w, lc, sid);
        HeatGeneration(w, lc, sid);
        HeatLoads(w, lc, sid, 5);
        HeatLoads(w, lc, sid, 6);
    });
}

namespace {

// The node not on a tetrahedron's face (1-based faces 1..4 give local nodes 4, 3, 2, 1).
const int kTetOpposite[4] = {3, 2, 1, 0};

// Writes the face loads of solids (feature 1) and shells (feature 2): type 1 holds a vector per
// node and type 2 a pressure. When an element carries both types, only type 1 is written. Each set
// bit of the mask is one face, and solids name their face by corner nodes on PLOAD4.
void FaceLoads(vis_NASFwt* w, vis_LCase* lc, int sid)
{
    if (!w->connect)
        return;
    int max1 = 0, max2 = 0;
    vis_LCaseDistMax(lc, 3, 1, &max1);
    vis_LCaseDistMax(lc, 3, 2, &max2);
    int maxelem = max1 > max2 ? max1 : max2;
    if (maxelem > w->numel)
        maxelem = w->numel;
    int most = 0;
    vis_ConnectMaxElemNode(w->connect, &most);
    // The eight spare slots per buffer allow for faces and values beyond the largest element node
    // count.
    Work<double> values(3 * (static_cast<std::int64_t>(most) + 8));
    Work<int> nodes(static_cast<std::int64_t>(most) + 8);
    if (!values || !nodes)
        return;
    for (int e = 1; e <= maxelem; ++e) {
        int feature = 0;
        vis_ConnectElemAssoc(w->connect, 0, 1, &e, &feature);
        if (feature != 1 && feature != 2)
            continue;
        int mask1 = 0, mask2 = 0;
        vis_LCaseDistFlag(lc, 3, e, 1, &mask1);
        vis_LCaseDistFlag(lc, 3, e, 2, &mask2);
        const int type = mask1 ? 1 : 2;
        const int mask = mask1 ? mask1 : mask2;
        if (!mask)
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(w->connect, e, &shape, &maxi, &maxj, &maxk);
        // Faces of the solid shapes and the triangles and quadrilaterals of shells.
        if (feature == 1 ? shape < VIS_SHAPE_TET || shape > VIS_SHAPE_HEX
                         : shape != VIS_SHAPE_TRI && shape != VIS_SHAPE_QUAD)
            continue;
        vis_ConnectElemNode(w->connect, e, &n, nodes.p);
        if (n <= 0 || n > most)
            continue;
        const int eid = ElemId(w, e);
        // For shells, an order above 2 writes an equal pressure as PLOAD4 instead of PLOAD2.
        int order = maxi;
        for (int f = 1; f <= 32; ++f) {
            if (!(mask & (1 << (f - 1))))
                continue;
            int nc = 0, corners[8] = {};
            vis_ShapeFaceCorn(shape, maxi, maxj, maxk, f - 1, &nc, corners);
            // A shell's load face is the whole element, so the face corner query is replaced by
            // the element's corners.
            if (feature == 2) {
                nc = 0;
                vis_ShapeNumCorn(shape, maxi, &nc);
                vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
            }
            if (nc <= 0 || nc > 4)
                continue;
            // Values in element node order, so the face's corners index them directly.
            vis_LCaseDistdv(lc, 3, e, f, type, 1, values.p);
            double p[4] = {}, dir[3] = {};
            for (int c = 0; c < nc; ++c) {
                // Vector values have a stride of 3 and pressures a stride of 1, in both cases
                // indexed by element node.
                const double* v = values.p + (type == 1 ? 3 : 1) * corners[c];
                if (type == 1) {
                    double u[3];
                    // Each corner's pressure is the vector's magnitude, and the direction comes
                    // from the first corner alone.
                    Norm3(v, &p[c], u);
                    if (c == 0)
                        std::memcpy(dir, u, sizeof dir);
                } else {
                    p[c] = v[0];
                }
            }
            bool equal = true;
            for (int c = 1; c < nc; ++c)
                equal = equal && p[c] == p[0];
            if (feature == 1) {
                const int g1 = NodeId(w, nodes[corners[0]]);
                int g34 = 0;
                // Hexahedra and the quadrilateral faces of wedges name the diagonal corner;
                // tetrahedra name the node off the face; every other face writes 0.
                if (shape == VIS_SHAPE_HEX || (shape == VIS_SHAPE_WED && nc == 4))
                    g34 = NodeId(w, nodes[corners[2]]);
                else if (shape == VIS_SHAPE_TET && f <= 4)
                    g34 = NodeId(w, nodes[kTetOpposite[f - 1]]);
                Put(w, "PLOAD4  %8d%8d", sid, eid);
                Small(w, p[0]);
                // Equal corner values leave the three remaining pressure fields blank, 24 columns.
                if (equal)
                    Text(w, "                        ");
                else
                    for (int c = 1; c < 4; ++c) {
                        if (c < nc)
                            Small(w, p[c]);
                        else
                            Text(w, "        ");
                    }
                // The corner grids end the first line; vector loads add their direction on a
                // continuation.
                Put(w, "%8d%8d\n", g1, g34);
                if (type == 1)
                    Smalls(w, 2, 3, dir, true);
            } else if (type == 1) {
                Put(w, "PLOAD4  %8d%8d", sid, eid);
                Smalls(w, 0, equal ? 1 : nc, p, true);
                Smalls(w, 2, 3, dir, true);
            } else if (equal && order > 2) {
                Put(w, "PLOAD4  %8d%8d", sid, eid);
                Small(w, -p[0]);
                Text(w, "\n");
            } else if (equal) {
                Put(w, "PLOAD2  %8d", sid);
                Small(w, -p[0]);
                Put(w, "%8d\n", eid);
            } else {
                Put(w, "PLOAD4  %8d%8d", sid, eid);
                for (int c = 0; c < nc; ++c)
                    Small(w, -p[c]);
                Text(w, "\n");
            }
        }
    }
}

// CHBDYE sides of the kit's faces of the solids, and per face the order in which QBDY2
// takes the face's values (1-based; the first n that the face has).
const int kSides[8][6] = {{}, {}, {}, {}, {1, 2, 4, 3}, {1, 2, 3, 4, 5}, {1, 5, 2, 4, 3}, {1, 6, 2, 4, 5, 3}};
// The identity order; with it QBDY2 writes a face's values as stored.
const int kInOrder[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// Entries of 0 fall outside 1..n, so QBDY2 keeps the stored position for them. Example: a
// three-node face reads values 2, 3, 1.
const int kRot3[8] = {2, 3, 1, 5, 6, 4, 0, 0};
const int kRot3b[8] = {3, 1, 2, 6, 4, 5, 0, 0};
const int kRot4[8] = {2, 3, 4, 1, 6, 7, 8, 5};
const int kRot4b[8] = {4, 1, 2, 3, 8, 5, 6, 7};

// Picks the QBDY2 value order for a 1-based solid face; every face not listed, and any other
// shape, keeps the stored order.
const int* FaceOrder(int shape, int face)
{
    switch (shape) {
    case VIS_SHAPE_TET: return face == 1 ? kRot3 : face == 3 ? kRot3b : kInOrder;
    case VIS_SHAPE_PYR: return face == 1 ? kRot4 : kInOrder;
    case VIS_SHAPE_WED: return face == 1 ? kRot3 : face == 4 ? kRot4b : kInOrder;
    case VIS_SHAPE_HEX: return face == 1 ? kRot4 : face == 4 ? kRot4b : kInOrder;
    default: return kInOrder;
    }
}

// Heat flux (type 5) or convection (type 6) on the edges, then the faces, of the elements.
void HeatLoads(vis_NASFwt* w, vis_LCase* lc, int sid, int type)
{
    // Without connectivity there are no element shapes, so nothing is written.
    if (!w->connect)
        return;
    int most = 0;
    vis_ConnectMaxElemNode(w->connect, &most);
    // Two slots per node plus spare, since convection reads values[1] as well as values[0].
    Work<double> values(2 * (static_cast<std::int64_t>(most) + 8));
    if (!values)
        return;
    // Entity type 2 holds edge loads and type 3 face loads, and each has its own element range.
    for (int enttype : {2, 3}) {
        int maxelem = 0;
        vis_LCaseDistMax(lc, enttype, type, &maxelem);
        if (maxelem > w->numel)
            maxelem = w->numel;
        for (int e = 1; e <= maxelem; ++e) {
            int mask = 0;
            vis_LCaseDistFlag(lc, enttype, e, type, &mask);
            if (!mask)
                continue;
            int feature = 0, twod = 0;
            vis_ConnectElemAssoc(w->connect, 0, 1, &e, &feature);
            vis_ConnectElemAssoc(w->connect, 25, 1, &e, &twod);
            int shape = 0, maxi = 0, maxj = 0, maxk = 0;
            vis_ConnectTopology(w->connect, e, &shape, &maxi, &maxj, &maxk);
            const int dim = vis_ShapeDimension(shape);
            // Edge loads need a surface element of a shell or a heat surface; face loads on
            // solids need one of the four solid shapes.
            if (enttype == 2 && dim != 2 && feature != 14)
                continue;
            if (enttype == 3 && feature == 1 && (shape < VIS_SHAPE_TET || shape > VIS_SHAPE_HEX))
                continue;
            const int eid = ElemId(w, e);
            for (int i = 1; i <= 32; ++i) {
                if (!(mask & (1 << (i - 1))))
                    continue;
                int n = 0;
                if (enttype == 2) {
                    vis_ShapeEdgeNum(shape, maxi, maxj, maxk, i - 1, &n);
                } else {
                    int fs = 0, fi = 0, fj = 0;
                    vis_ShapeFaceTopo(shape, maxi, maxj, maxk, i - 1, &fs, &fi, &fj);
                    vis_ShapeNumNode(fs, fi, fj, 0, &n);
                }
                // The spare eight slots bound the node count of an edge or face read into values.
                if (n <= 0 || n > most + 8)
                    continue;
                vis_LCaseDistdv(lc, enttype, e, i, type, 0, values.p);
                // A heat-surface element (feature 14) is its own surface. Any other loaded edge or
                // face gets a new element id from maxelemid, with a CHBDYE card for features 1 to
                // 3 only.
                int surface = eid;
                if (feature != 14) {
                    surface = ++w->maxelemid;
                    if (feature >= 1 && feature <= 3) {
                        int side = 1;
                        // An edge's side is i when twod is 3 and i+1 otherwise; a solid face's
                        // side comes from kSides for faces 1 to 6, and is 1 beyond them.
                        if (enttype == 2)
                            side = twod == 3 ? i : i + 1;
                        else if (feature == 1)
                            side = i <= 6 ? kSides[shape][i - 1] : 1;
                        Put(w, "CHBDYE  %8d%8d%8d\n", surface, eid, side);
                    }
                }
                char text[24];
                if (type == 5) {
                    bool equal = true;
                    for (int k = 1; k < n; ++k)
                        equal = equal && values[k] == values[0];
                    // A uniform flux is written as one QBDY1 value, and continue skips the QBDY2
                    // path.
                    if (equal) {
                        vis_FormatReal(values[0], 8, 1, 1, text);
                        Put(w, "QBDY1   %8d%8s%8d\n", sid, text, surface);
                        continue;
                    }
                    Put(w, "QBDY2   %8d%8d", sid, surface);
                    // Only the faces of elements that are not heat surfaces are reordered.
                    const int* order = enttype == 3 && feature != 14 ? FaceOrder(shape, i) : kInOrder;
                    for (int k = 0; k < n && k < 8; ++k) {
                        // An order entry outside 1..n falls back to the stored position k.
                        const int at = order[k] >= 1 && order[k] <= n ? order[k] - 1 : k;
                        vis_FormatReal(values[at], 8, 1, 1, text);
                        Put(w, "%8s", text);
                        // Values after the sixth go on a continuation line.
                        if (enttype == 3 && k == 5 && n != 6)
                            Text(w, "\n        ");
                    }
                    Text(w, "\n");
                } else {
                    // Each convection edge or face gets a new scalar point holding the ambient
                    // temperature values[0], and a CONV on the surface. It also gets a new PCONV
                    // and a new MAT4 carrying values[1]. Example: maxpropid 40 writes PCONV 41
                    // referring to MAT4 42 and leaves maxpropid at 42.
                    const int point = ++w->maxnodeid;
                    const int q = w->maxpropid;
                    Put(w, "SPOINT  %8d\n", point);
                    vis_FormatReal(values[0], 8, 1, 1, text);
                    Put(w, "TEMP    %8d%8d%8s\n", sid, point, text);
                    Put(w, "CONV    %8d%8d                %8d\n", surface, q + 1, point);
                    Put(w, "PCONV   %8d%8d\n", q + 1, q + 2);
                    vis_FormatReal(values[1], 8, 1, 1, text);
                    Put(w, "MAT4    %8d                        %8s\n", q + 2, text);
                    w->maxpropid = q + 2;
                }
            }
        }
    }
}

} // namespace

// For each initial-condition case, tag 7 of kind 1 writes TEMP per node. Tags 1 to 6 of kind 1 (d)
// and kind 2 (v) write one TIC per component, skipping components where both values are 0.
void WriteInitCond(vis_NASFwt* w, vis_Model* model)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_ICASE, &table);
    if (!table)
        return;
    Text(w, "$          Initial conditions\n");
    vsy_HashTableVisit(table, true, [&](int sid, void* p) {
        auto* ic = static_cast<vis_ICase*>(p);
        // Up to 32 tags are read for each kind.
        int n1 = 0, n2 = 0, tags1[32] = {}, tags2[32] = {};
        vis_ICaseSPVUseTag(ic, 1, &n1, tags1);
        vis_ICaseSPVUseTag(ic, 2, &n2, tags2);
        bool temps = false, dofs = false;
        for (int k = 0; k < n1; ++k) {
            temps = temps || tags1[k] == 7;
            dofs = dofs || (tags1[k] >= 1 && tags1[k] <= 6);
        }
        for (int k = 0; k < n2; ++k)
            dofs = dofs || (tags2[k] >= 1 && tags2[k] <= 6);
        int max1 = 0, max2 = 0;
        vis_ICaseSPVMax(ic, 1, &max1);
        vis_ICaseSPVMax(ic, 2, &max2);
        int maxnode = max1 > max2 ? max1 : max2;
        if (maxnode > w->numnp)
            maxnode = w->numnp;
        if (temps) {
            if (sid > w->tempset)
                w->tempset = sid;
            // Temperatures scan only the kind 1 range, clamped to numnp.
            for (int n = 1; n <= max1 && n <= w->numnp; ++n) {
                if (!NodeKind(w, n))
                    continue;
                int count = 0, tags[32] = {};
                double values[32] = {};
                vis_ICaseSPVdv(ic, n, 1, &count, tags, values);
                for (int k = 0; k < count; ++k)
                    if (tags[k] == 7) {
                        Put(w, "TEMP    %8d%8d", sid, NodeId(w, n));
                        Small(w, values[k]);
                        Text(w, "\n");
                    }
            }
        }
        if (dofs) {
            for (int n = 1; n <= maxnode; ++n) {
                if (!NodeKind(w, n))
                    continue;
                double d[7] = {}, v[7] = {};
                for (int kind = 1; kind <= 2; ++kind) {
                    int count = 0, tags[32] = {};
                    double values[32] = {};
                    vis_ICaseSPVdv(ic, n, kind, &count, tags, values);
                    for (int k = 0; k < count; ++k)
                        if (tags[k] >= 1 && tags[k] <= 6)
                            (kind == 1 ? d : v)[tags[k]] = values[k];
                }
                for (int c = 1; c <= 6; ++c) {
                    if (d[c] == 0.0 && v[c] == 0.0)
                        continue;
                    Put(w, "TIC     %8d%8d%8d", sid, NodeId(w, n), c);
                    const double row[2] = {d[c], v[c]};
                    Smalls(w, 0, 2, row, true);
                }
            }
        }
    });
}

// For each restrained node, fixed components (type 1) are gathered into one SPC1 component string.
// Prescribed components (type 2) are grouped by consecutive equal values into SPC cards.
void WriteRestraints(vis_NASFwt* w, vis_Model* model)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &table);
    if (!table)
        return;
    Text(w, "$          Restraints\n");
    vsy_HashTableVisit(table, true, [&](int sid, void* p) {
        auto* rc = static_cast<vis_RCase*>(p);
        int maxnode = 0;
        vis_RCaseSPCMax(rc, &maxnode);
        if (maxnode > w->numnp)
            maxnode = w->numnp;
        for (int n = 1; n <= maxnode; ++n) {
            int count = 0, tags[VIS_RCASE_MAXTAG + 1] = {};
            vis_RCaseSPCTag(rc, n, &count, tags);
            if (count <= 0 || !NodeKind(w, n))
                continue;
            const int id = NodeId(w, n);
            char fixed[16] = "";
            int nfixed = 0;
            char group[16] = "";
            int ngroup = 0;
            double groupValue = 0.0;
            auto flush = [&]() {
                if (ngroup == 0)
                    return;
                Put(w, "SPC     %8d%8d %6s ", sid, id, group);
                Small(w, groupValue);
                Text(w, "\n");
                ngroup = 0;
                group[0] = '\0';
            };
            for (int k = 0; k < count; ++k) {
                int type = 0, master = 0;
                double value[2] = {};
                vis_RCaseSPCdv(rc, n, tags[k], &type, value, &master);
                // Tag 7 is written as component 1, the same as in the MPC writer.
                const int tag = tags[k] == 7 ? 1 : tags[k];
                if (tag < 1 || tag > 6)
                    continue;
                if (type == 1) {
                    // The 15-character cap leaves room for the terminator in fixed's 16 bytes.
                    if (nfixed < 15) {
                        fixed[nfixed++] = static_cast<char>('0' + tag);
                        fixed[nfixed] = '\0';
                    }
                } else if (type == 2) {
                    // A change of value flushes the pending group; example: components 1 and 2 at
                    // 0.5, then 3 at 1.0, give SPC 12 with 0.5 and then SPC 3 with 1.0.
                    if (ngroup > 0 && value[0] != groupValue)
                        flush();
                    if (ngroup == 0)
                        groupValue = value[0];
                    // A group holds at most six components.
                    if (ngroup < 6) {
                        group[ngroup++] = static_cast<char>('0' + tag);
                        group[ngroup] = '\0';
                    }
                }
            }
            // SPC1 comes after any group flushed during the loop but before the group still
            // pending.
            if (nfixed > 0)
                Put(w, "SPC1    %8d%8s%8d\n", sid, fixed, id);
            flush();
        }
    });
}

// Writes each equation of a constraint case as MPC* in long fields. Term 0 goes on the first line;
// odd terms go in the left half of a continuation line and even terms in the right half, one term
// per line. Example: three terms give the first line, a line for term 1 with a trailing blank
// field, and a line for term 2 after a leading blank field.
void WriteMpc(vis_NASFwt* w, vis_Model* model)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_MCASE, &table);
    if (!table)
        return;
    Text(w, "$          Multipoint constraints\n");
    vsy_HashTableVisit(table, true, [&](int sid, void* p) {
        auto* mc = static_cast<vis_MCase*>(p);
        int maxindex = 0, maxterms = 0, nrhs = 0;
        vis_MCaseMax(mc, &maxindex, &maxterms, &nrhs);
        // A case without terms writes nothing and allocates no buffers.
        if (maxterms <= 0)
            return;
        Work<int> nodes(maxterms), tags(maxterms);
        Work<double> coefs(maxterms);
        if (!nodes || !tags || !coefs)
            return;
        for (int i = 1; i <= maxindex; ++i) {
            int type = 0, n = 0;
            vis_MCaseType(mc, i, &type);
            vis_MCaseNum(mc, i, &n);
            // Entries that are not equations, or whose term count is outside the buffer sizes, are
            // skipped.
            if (type != VIS_MCASE_EQUATION || n <= 0 || n > maxterms)
                continue;
            double rhs = 0.0;
            vis_MCaseMPCdv(mc, i, &n, nodes.p, tags.p, coefs.p, &rhs);
            for (int t = 0; t < n; ++t) {
                const int node = NodeId(w, nodes[t]);
                // Tag 7 becomes component 1, as in the restraints.
                const int c = tags[t] == 7 ? 1 : tags[t];
                if (t == 0)
                    Put(w, "MPC*    %16d%16d%16d%16.8E\n", sid, node, c, coefs[t]);
                else if (t % 2 == 1 && t == n - 1)
                    Put(w, "*       %16d%16d%16.8E\n", node, c, coefs[t]);
                else if (t % 2 == 1)
                    Put(w, "*       %16d%16d%16.8E%16s\n", node, c, coefs[t], " ");
                else
                    Put(w, "*       %16s%16d%16d%16.8E\n", " ", node, c, coefs[t]);
            }
        }
    });
}

} // namespace nasfwt
