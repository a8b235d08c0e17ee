// The mesh of a deck: *NODE and the element keywords (pass 1), the element builder and the
// step after pass 2 that turns the node ids of the connectivity into indices.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/vdm_D3DElem.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name given to error reports from this file, including the report of an undefined node in
// the connectivity after pass 2.
const char* const kRead = "vdm_D3DFil_ReadInput";

// The element class table.
const vdm_D3DFilClass kClasses[VDM_D3DFIL_NUMCLASSES] = {
    {"SOLID", 1},  {"TSHELL", 1},   {"SHELL", 2},    {"BEAM", 4},    {"DISCRETE", 9},
    {"MASS", 13},  {"INERTIA", 13}, {"SEATBELT", 9}, {"PLOTEL", 12}, {"SPH", 13},
};

// Element associations beyond the standard ones: the class type is written twice (as class and as
// spec), the class name is split into two int words, and beam end releases are packed into one bit
// mask.
enum { kAssocSpec = 12, kAssocEmtCsys = 13, kAssocNameA = 31, kAssocNameB = 32, kAssocPins = 41 };

// Field types for the card formats: every field of a card is read either as an int or as a real.
const int I = VDM_D3DFILCARD_INT;
const int R = VDM_D3DFILCARD_REAL;

// Characters 4k + 1 .. 4k + 4 of the name as the bytes of one int, the first in the lowest.
int NameWord(const char* name, int k)
{
    // Zero-filled to 8 bytes, so names shorter than 8 characters read as zero bytes after their
    // end and k may be 0 or 1. For "SHELL", word 0 holds S in its lowest byte and L in its
    // highest, and word 1 holds L followed by three zero bytes.
    char bytes[8] = {};
    const std::size_t n = std::min<std::size_t>(std::strlen(name), 8);
    std::memcpy(bytes, name, n);
    unsigned int word = 0;
    for (int b = 3; b >= 0; --b)
        word = (word << 8) | static_cast<unsigned char>(bytes[4 * k + b]);
    return static_cast<int>(word);
}

// A constraint code counts as n when it lies within 4e-16 of n.
bool Code(double value, int n)
{
    // Constraint codes come from real fields of the node card, so they are matched to whole
    // numbers with a small tolerance instead of an exact comparison.
    return std::fabs(value - n) <= 4e-16;
}

// The directions x, y, z that a constraint code names.
void Directions(double code, bool out[3])
{
    // Codes 1 to 3 name a single axis, 4 names x and y, 5 names y and z, 6 names x and z, and 7
    // names all three axes. Any other value, including 0, names none.
    out[0] = Code(code, 1) || Code(code, 4) || Code(code, 6) || Code(code, 7);
    out[1] = Code(code, 2) || Code(code, 4) || Code(code, 5) || Code(code, 7);
    out[2] = Code(code, 3) || Code(code, 5) || Code(code, 6) || Code(code, 7);
}

// tc holds the translation code and rc the rotation code of a node card. When both are zero, the
// function returns before the restraint case is looked up or created.
void Constrain(vdm_D3DFil* fil, int index, double tc, double rc)
{
    if (tc == 0.0 && rc == 0.0)
        return;
    vis_RCase* rcase = vdm_D3DFil_RestraintCase(fil);
    if (!rcase)
        return;
    // Entries 0 to 2 are translations (dof 1 to 3) and entries 3 to 5 are rotations (dof 4 to 6).
    // For example, tc = 7 and rc = 0 fix dofs 1, 2 and 3.
    bool dirs[6];
    Directions(tc, dirs);
    Directions(rc, dirs + 3);
    for (int dof = 1; dof <= 6; ++dof)
        if (dirs[dof - 1])
            vis_RCaseSetSPCdv(rcase, index, dof, VIS_RCASE_FIXED, nullptr, 0);
    vdm_D3DFil_Failed(fil, vsy_ObjectError(rcase));
}

// The generated property of a mass, inertia or particle value: one per distinct value text,
// shared by every element of that value. Its (negative) identifier, or 0 when the reading
// stops.
int Generated(vdm_D3DFil* fil, const double* values, int count)
{
    // The key is the mass class followed by the values printed to 16 digits, so values that print
    // the same share one property.
    char key[256];
    if (count == 1)
        vsy_StringFormat(key, sizeof key, "%d %25.16e", VDM_D3DFIL_PMASS, values[0]);
    else
        vsy_StringFormat(key, sizeof key, "%d %25.16e %25.16e %25.16e %25.16e %25.16e %25.16e", VDM_D3DFIL_PMASS,
                         values[0], values[1], values[2], values[3], values[4], values[5]);
    void* found = nullptr;
    vsy_DictionaryLookup(fil->generated, key, &found);
    if (found) {
        int id = 0;
        vis_EPropGetId(static_cast<vis_EProp*>(found), &id);
        return id;
    }
    // The cap keeps numgenerated and the negated identifier within int range.
    if (fil->numgenerated == INT_MAX - 1) {
        vdm_D3DFil_CardError(fil, 1, key);
        return 0;
    }
    vis_EProp* prop = vis_EPropBegin();
    if (!prop) {
        fil->ierr = SYS_ERROR_MEMORY;
        return 0;
    }
    // Identifiers count down from -1 as properties are made: the first is -1, the second -2.
    const int id = -(fil->numgenerated + 1);
    vis_EPropDef(prop, VDM_D3DFIL_PMASS);
    if (count == 1)
        vis_EPropSetValued(prop, 51, values[0]);
    else
        vis_EPropSetValuedv(prop, 53, values);
    vis_EPropSetId(prop, id);
    // The property is stored in fil->parts under its id. If that insert fails, the property is
    // ended and the count is not advanced.
    vsy_HashTableInsert(fil->parts, id, prop);
    if (vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->parts))) {
        vis_EPropEnd(prop);
        return 0;
    }
    ++fil->numgenerated;
    vsy_DictionaryInsert(fil->generated, key, prop);
    if (vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->generated)) || vdm_D3DFil_Failed(fil, vsy_ObjectError(prop)))
        return 0;
    return id;
}

// Reads (and passes over) n cards that follow an element card; false when a card is missing.
bool IgnoreCards(vdm_D3DFil* fil, int n)
{
    for (int k = 0; k < n; ++k)
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) != VDM_D3DFILCARD_DATA)
            return false;
    return true;
}

// Reads one card of n equal fields of the given width and type; false when no data card follows.
bool ReadCard(vdm_D3DFil* fil, int n, int width, int type)
{
    vdm_D3DFil_FormatEven(fil, n, width, type);
    return vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) == VDM_D3DFILCARD_DATA;
}

void Ints(vdm_D3DFil* fil, int first, int n, int* out)
{
    for (int k = 0; k < n; ++k)
        out[k] = vdm_D3DFil_Int(fil, first + k);
}

// One solid (its cards read from the first on); false when the keyword ends.
bool Solid(vdm_D3DFil* fil, bool h20, bool ortho)
{
    // First card: element id, part id, then eight node ids in fields of width 8.
    if (!ReadCard(fil, 10, 8, I))
        return false;
    const int eid = vdm_D3DFil_Int(fil, 0), pid = vdm_D3DFil_Int(fil, 1);
    int nodes[20] = {};
    Ints(fil, 2, 8, nodes);
    int shape = VIS_SHAPE_HEX, maxi = 2;
    // A zero first node means the node ids are on the next card, and for H20 on one more card for
    // nodes 11 to 20.
    bool more = nodes[0] == 0;
    if (more) {
        if (!ReadCard(fil, 10, 8, I))
            return false;
        Ints(fil, 0, 10, nodes);
        if (h20) {
            if (!ReadCard(fil, 10, 8, I))
                return false;
            Ints(fil, 0, 10, nodes + 10);
        }
    }
    // A ninth node in the long form makes the element quadratic. Without H20 it is a 10-node tet
    // whose last three nodes are rotated: entries 7, 8 and 9 read as a, b, c become c, a, b.
    if (more && nodes[8] != 0) {
        maxi = 3;
        if (h20) {
            shape = VIS_SHAPE_HEX;
        } else {
            shape = VIS_SHAPE_TET;
            const int last[3] = {nodes[9], nodes[7], nodes[8]};
            std::memcpy(nodes + 7, last, sizeof last);
        }
    } else {
        // Otherwise vdm_D3DElemShape chooses the shape from the eight-node list.
        vdm_D3DElemShape(VDM_D3DELEM_SOLID, &shape, nodes);
    }
    // The part id is given both as the part and as the property.
    if (!vdm_D3DFil_AddElement(fil, VDM_D3DFIL_SOLID, eid, pid, pid, shape, maxi, nodes))
        return false;
    // An ORTHO solid is followed by two orientation cards, which are read and passed over.
    return !ortho || IgnoreCards(fil, 2);
}

// One element of the other classes; false when the keyword ends.
bool Element(vdm_D3DFil* fil, int elemclass, int extra)
{
    int nodes[8] = {};
    int eid = 0, b = 0, c = 0, shape = VIS_SHAPE_LINE, maxi = 2;
    switch (elemclass) {
    case VDM_D3DFIL_TSHELL:
    case VDM_D3DFIL_SHELL: {
        vdm_D3DFil_FormatEven(fil, 10, 8, I);
        // A card read error on a shell card is recorded as an unhandled card; thick shells end
        // quietly.
        const int status = vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
        if (status != VDM_D3DFILCARD_DATA) {
            if (status == VDM_D3DFILCARD_ERROR && elemclass == VDM_D3DFIL_SHELL)
                vdm_D3DFil_UnhandledCard(fil);
            return false;
        }
        eid = vdm_D3DFil_Int(fil, 0);
        b = c = vdm_D3DFil_Int(fil, 1);
        Ints(fil, 2, 8, nodes);
        if (elemclass == VDM_D3DFIL_TSHELL) {
            shape = VIS_SHAPE_HEX;
        } else {
            // A nonzero fifth node marks a quadratic shell.
            maxi = nodes[4] != 0 ? 3 : 2;
            vdm_D3DElemShape(VDM_D3DELEM_SHELL, &shape, nodes);
        }
        break;
    }
    case VDM_D3DFIL_BEAM: {
        // Beam card: element id, part id, nodes 1 and 2, orientation node (field 4), then four
        // release codes (fields 5 to 8).
        if (!ReadCard(fil, 9, 8, I))
            return false;
        eid = vdm_D3DFil_Int(fil, 0);
        b = c = vdm_D3DFil_Int(fil, 1);
        Ints(fil, 2, 2, nodes);
        // A beam without a second node is stored as a point.
        if (nodes[1] == 0) {
            shape = VIS_SHAPE_POINT;
            maxi = 1;
        }
        break;
    }
    case VDM_D3DFIL_DISCRETE:
    case VDM_D3DFIL_SEATBELT:
        if (!ReadCard(fil, 4, 8, I))
            return false;
        eid = vdm_D3DFil_Int(fil, 0);
        b = c = vdm_D3DFil_Int(fil, 1);
        Ints(fil, 2, 2, nodes);
        // Only a discrete element becomes a point when it has no second node; a seatbelt stays a
        // line.
        if (elemclass == VDM_D3DFIL_DISCRETE && nodes[1] == 0) {
            shape = VIS_SHAPE_POINT;
            maxi = 1;
        }
        break;
    case VDM_D3DFIL_PLOTEL:
        if (!ReadCard(fil, 3, 8, I))
            return false;
        eid = vdm_D3DFil_Int(fil, 0);
        Ints(fil, 1, 2, nodes);
        break;
    default:
        return false;
    }
    if (!vdm_D3DFil_AddElement(fil, elemclass, eid, b, c, shape, maxi, nodes))
        return false;
    if (elemclass == VDM_D3DFIL_BEAM) {
        // Read back from the card: the orientation node and the end releases.
        const int index = fil->numelems;
        const int n3 = vdm_D3DFil_Int(fil, 4);
        if (n3 != 0) {
            int node = 0;
            // The orientation node is stored as the card id plus the node offset, not as a node
            // index.
            if (!vdm_D3DFil_Offset(fil, n3, VDM_D3DFIL_OFF_NODE, &node))
                return false;
            vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_ORIENTNODE, index, node);
            fil->hasorient = 1;
        }
        int codes[4];
        Ints(fil, 5, 4, codes);
        if (codes[0] != 0 || codes[1] != 0 || codes[2] != 0 || codes[3] != 0) {
            // Maps a release code to bits x = 1, y = 2, z = 4, with the same pairs as Directions:
            // for example, code 4 gives 3 and code 6 gives 5.
            static const int kAxes[8] = {0, 1, 2, 4, 3, 6, 5, 7}; // code -> x, y, z bits
            int mask = 0;
            for (int k = 0; k < 4; ++k) {
                const int axes = codes[k] >= 1 && codes[k] <= 7 ? kAxes[codes[k]] : 0;
                // Each code takes three bits, the k-th at bit 3k. For example, codes {0, 0, 4, 7}
                // give 3 << 6 | 7 << 9 = 3776.
                mask |= axes << (3 * k);
            }
            vis_ConnectSetElemAssoc(fil->connect, kAssocPins, index, mask);
            fil->haspins = 1;
        }
    }
    // Option cards counted by the caller follow the element card and are passed over.
    return IgnoreCards(fil, extra);
}

// One mass, inertia or particle element; false when the keyword ends.
bool PointElement(vdm_D3DFil* fil, int elemclass)
{
    double values[6] = {};
    int first = 0, second = 0, csys = 0;
    if (elemclass == VDM_D3DFIL_INERTIA) {
        // Inertia takes two cards: element id, node id and coordinate system, then six inertia
        // reals.
        if (!ReadCard(fil, 3, 8, I))
            return false;
        first = vdm_D3DFil_Int(fil, 0);
        second = vdm_D3DFil_Int(fil, 1);
        csys = vdm_D3DFil_Int(fil, 2);
        if (!ReadCard(fil, 6, 10, R))
            return false;
        for (int k = 0; k < 6; ++k)
            values[k] = vdm_D3DFil_Real(fil, k);
    } else {
        // Mass and particle cards: two ids of width 8 and one real of width 16.
        const int widths[3] = {8, 8, 16}, types[3] = {I, I, R};
        vdm_D3DFil_Format(fil, 3, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            return false;
        first = vdm_D3DFil_Int(fil, 0);
        second = vdm_D3DFil_Int(fil, 1);
        values[0] = vdm_D3DFil_Real(fil, 2);
    }
    // A return of 0 from Generated ends the keyword.
    const int prop = Generated(fil, values, elemclass == VDM_D3DFIL_INERTIA ? 6 : 1);
    if (prop == 0)
        return false;
    // Mass and inertia: element id, node id; particles: node id, part id.
    const int node = elemclass == VDM_D3DFIL_SPH ? first : second;
    // Particles use the node id as the element id as well.
    const int eid = first;
    // The generated property is the part of a mass or inertia element; a particle keeps the part
    // from its card.
    const int b = elemclass == VDM_D3DFIL_SPH ? second : prop;
    if (!vdm_D3DFil_AddElement(fil, elemclass, eid, b, prop, VIS_SHAPE_POINT, 1, &node))
        return false;
    if (elemclass == VDM_D3DFIL_INERTIA)
        vis_ConnectSetElemAssoc(fil->connect, kAssocEmtCsys, fil->numelems, csys);
    return true;
}

} // namespace

// Returns null for an index outside the class table.
const vdm_D3DFilClass* vdm_D3DFil_Class(int index)
{
    return index >= 0 && index < VDM_D3DFIL_NUMCLASSES ? &kClasses[index] : nullptr;
}

// ------------------------------------------------------------------ nodes

void vdm_D3DFil_kwNODE(vdm_D3DFil* fil, int)
{
    // Node card: id, x, y, z, then the translation and rotation constraint codes.
    const int widths[6] = {8, 16, 16, 16, 8, 8}, types[6] = {I, R, R, R, R, R};
    for (;;) {
        vdm_D3DFil_Format(fil, 6, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            break;
        const int id = vdm_D3DFil_Int(fil, 0);
        int userid = 0;
        // Stops on an id, or an offset id, below 1. A card error is recorded only when no earlier
        // error has set ierr.
        if (id < 1 || !vdm_D3DFil_Offset(fil, id, VDM_D3DFIL_OFF_NODE, &userid) || userid < 1) {
            if (fil->ierr == 0)
                vdm_D3DFil_CardErrorInt(fil, id);
            return;
        }
        double x[3];
        vdm_D3DFilCardGetReals3(fil->card, 1, x);
        vdm_D3DFil_Transform(fil, x);
        // A repeated node id reuses its index, so its coordinates and constraints are written
        // again.
        int index = vdm_D3DFil_NodeIndex(fil, userid);
        if (index == 0) {
            if (fil->numnodes == INT_MAX) {
                vdm_D3DFil_CardErrorInt(fil, id);
                return;
            }
            index = fil->numnodes + 1;
            // The hash entry is made before numnodes is advanced, so a failed insert leaves the
            // count unchanged.
            vsy_IntHashInsert(fil->nodehash, userid, index);
            if (vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->nodehash)))
                return;
            fil->numnodes = index;
        }
        vis_IdTranSetId(fil->nodeids, index, userid);
        vis_ConnectSetCoordsdv(fil->connect, index, x);
        vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_USERID, index, userid);
        if (vdm_D3DFil_Failed(fil, vis_ConnectError(fil->connect)) || vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->nodeids)))
            return;
        // Constraint codes from the node card go to the single restraint case.
        Constrain(fil, index, vdm_D3DFil_Real(fil, 4), vdm_D3DFil_Real(fil, 5));
        if (fil->ierr != 0)
            return;
    }
}

// ------------------------------------------------------------------ elements

bool vdm_D3DFil_AddElement(vdm_D3DFil* fil, int elemclass, int eid, int b, int c, int shape, int maxi,
                           const int* nodes)
{
    if (fil->numelems == INT_MAX) {
        vdm_D3DFil_CardErrorInt(fil, eid);
        return false;
    }
    const int index = ++fil->numelems;
    int userid = 0, prop = c;
    // The part offset is skipped for negative properties, which are the generated ones.
    if (!vdm_D3DFil_Offset(fil, eid, VDM_D3DFIL_OFF_ELEM, &userid) ||
        (c >= 0 && !vdm_D3DFil_Offset(fil, c, VDM_D3DFIL_OFF_PART, &prop)))
        return false;
    int count = 0;
    // Only as many node ids as the shape and order need are converted; the rest of ids stay 0, and
    // no more than 20 are converted.
    vis_ShapeNumNode(shape, maxi, 0, 0, &count);
    int ids[20] = {};
    for (int k = 0; k < count && k < 20; ++k)
        if (!vdm_D3DFil_Offset(fil, nodes[k], VDM_D3DFIL_OFF_NODE, &ids[k]))
            return false;
    vis_Connect* connect = fil->connect;
    const vdm_D3DFilClass& k = kClasses[elemclass];
    vis_IdTranSetId(fil->elemids, index, userid);
    vis_ConnectSetTopology(connect, index, shape, maxi, 0, 0);
    vis_ConnectSetElemNode(connect, index, ids);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_USERID, index, userid);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PROPERTY, index, prop);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PART, index, b);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CLASS, index, k.type);
    vis_ConnectSetElemAssoc(connect, kAssocSpec, index, k.type);
    vis_ConnectSetElemAssoc(connect, VDM_D3DFIL_ASSOC_CLASS, index, elemclass);
    // The class name is stored as two int words, so up to eight of its characters are kept.
    vis_ConnectSetElemAssoc(connect, kAssocNameA, index, NameWord(k.name, 0));
    vis_ConnectSetElemAssoc(connect, kAssocNameB, index, NameWord(k.name, 1));
    return !vdm_D3DFil_Failed(fil, vis_ConnectError(connect)) && !vdm_D3DFil_Failed(fil, vsy_ObjectError(fil->elemids));
}

void vdm_D3DFil_kwELEMENT(vdm_D3DFil* fil, int elemclass)
{
    const char* keyword = fil->keyword;
    if (elemclass == VDM_D3DFIL_SOLID) {
        const bool h20 = vdm_D3DFil_Option(keyword, "H20") != 0;
        const bool ortho = vdm_D3DFil_Option(keyword, "ORTHO") != 0;
        // Each call reads one solid; the loop ends at the next keyword or at a failure.
        while (Solid(fil, h20, ortho)) {
        }
        return;
    }
    if (elemclass == VDM_D3DFIL_MASS || elemclass == VDM_D3DFIL_INERTIA || elemclass == VDM_D3DFIL_SPH) {
        while (PointElement(fil, elemclass)) {
        }
        return;
    }
    // Every option card that follows an element card is passed over; reading one as a further
    // element would define elements on nonsense nodes and fail the whole deck.
    int extra = 0;
    bool composite = false;
    if (elemclass == VDM_D3DFIL_SHELL) {
        // A single card holds THICKNESS, BETA or MCID data, and OFFSET and DOF add one card each.
        // For example, SHELL_THICKNESS_OFFSET gives extra = 2.
        extra = vdm_D3DFil_Option(keyword, "THICKNESS") || vdm_D3DFil_Option(keyword, "BETA") ||
                        vdm_D3DFil_Option(keyword, "MCID")
                    ? 1
                    : 0;
        extra += vdm_D3DFil_Option(keyword, "OFFSET") ? 1 : 0;
        extra += vdm_D3DFil_Option(keyword, "DOF") ? 1 : 0;
        composite = vdm_D3DFil_Option(keyword, "COMPOSITE") != 0;
    } else if (elemclass == VDM_D3DFIL_BEAM) {
        // For beams, THICKNESS, PID or ORIENTATION share one card, and OFFSET adds one more.
        extra = vdm_D3DFil_Option(keyword, "THICKNESS") || vdm_D3DFil_Option(keyword, "PID") ||
                        vdm_D3DFil_Option(keyword, "ORIENTATION")
                    ? 1
                    : 0;
        extra += vdm_D3DFil_Option(keyword, "OFFSET") ? 1 : 0;
        // A scalar beam (SCALAR, or its short form SCALR) has its volume, inertia and
        // coordinate-system card after the element card.
        extra += vdm_D3DFil_Option(keyword, "SCALAR") || vdm_D3DFil_Option(keyword, "SCALR") ? 1 : 0;
    }
    if (composite) {
        // The layer cards of a composite shell run to the next keyword, so such a keyword holds
        // one element: its card, its option cards, then layers.
        if (Element(fil, elemclass, extra))
            while (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) == VDM_D3DFILCARD_DATA) {
            }
        return;
    }
    // Each call reads one element with its option cards; the loop ends at the next keyword or at a
    // failure.
    while (Element(fil, elemclass, extra)) {
    }
}

// ------------------------------------------------------------------ after pass 2

int vdm_D3DFil_ToIndices(vdm_D3DFil* fil)
{
    int elem = 0, nodeid = 0;
    // Replaces the node ids of the connectivity with node indices through fil->nodeids. A nonzero
    // elem reports an element that names an undefined node id.
    vdm_ConnectMapNodeIds(fil->connect, fil->nodeids, &elem, &nodeid);
    if (elem != 0) {
        fil->ierr = vdm_UtilErrUndefConnect(fil->elemids, elem, nodeid, kRead);
        return fil->ierr;
    }
    if (const int code = vis_ConnectError(fil->connect)) {
        fil->ierr = code;
        return code;
    }
    // Once elements are converted, the set members are converted in the same way.
    return vdm_D3DFil_SetsToIndices(fil);
}
