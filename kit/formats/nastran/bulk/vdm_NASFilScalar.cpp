// Scalar, mass and rigid element cards of a bulk-data deck: springs, dampers and scalar
// masses (CELAS1 .. 4, CDAMP1 .. 5, CMASS1 .. 4), concentrated masses (CONM1, CONM2) and
// rigid elements (RBE1, RBE2, RBE3, RBAR, RROD, RJOINT, RTRPLT, RSPLINE). Each becomes one
// element through vdm_NASFil_AddElem; the values the card gives (stiffness, damping, mass,
// components, degree-of-freedom masks, weights) make the element's own property
// (vdm_NASFilProp.h). A degree-of-freedom mask has bit k - 1 for each digit k of a Nastran
// component code (123456 gives 63).
#include <climits>
#include <cstring>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Card codes the dispatchers below compare with. Scalar takes a card's type as code - first + 1,
// so the four codes of each family starting at kCELAS1, kCMASS1 and kCDAMP1 must be consecutive:
// kCELAS1 + 2 gives type 3.
enum { kCELAS1 = 8, kCMASS1 = 12, kCDAMP1 = 16, kCDAMP5 = 20, kRBE1 = 40, kRBE2 = 41, kRBE3 = 42, kRSPLINE = 43,
       kRROD = 44, kRBAR = 45, kRTRPLT = 46, kCONM1 = 31, kCONM2 = 32 };
// kAll holds all six component bits and kTranslations the bits of components 1 to 3; subtracting a
// mask that lies within either leaves the other components of that set.
enum { kAll = 63, kTranslations = 7 };

// The mask of a component code over all six components, built up from 0: 123 gives 7, 456 gives 56
// and 123456 gives kAll.
int Mask(int code)
{
    int mask = 0;
    vsy_DigitsToMask(0, 6, code, &mask);
    return mask;
}

// Within the three translations.
int Mask3(int code)
{
    // Read like Mask, so 13 gives 5 and 12 gives 3.
    int mask = 0;
    vsy_DigitsToMask(0, 3, code, &mask);
    return mask;
}

// The rigid-element work lists hold n entries afterwards; false (reported) without memory.
bool RigidRoom(vdm_NASFil* fil, const char* name, int n)
{
    // vdm_NASFil_GrowLists grows the parallel lists rigidnodes, rigidind, rigiddep and
    // rigidweights together against fil->rigidcap, so one index addresses a node, its two masks
    // and its weight. Callers reserve the card's field count plus 2, which covers every node their
    // field loops can append.
    if (vdm_NASFil_GrowLists(&fil->rigidcap, n, fil->rigidnodes, fil->rigidind, fil->rigiddep, fil->rigidweights))
        return true;
    vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "Rigid element");
    return false;
}

// The rigid element of the work lists' first n nodes and `entries` mask entries.
void Rigid(vdm_NASFil* fil, const char* name, int code, int shape, int maxi, int n, int entries, bool weights)
{
    if (n == 0) {
        // A card without a single grid defines no element.
        vdm_NASFil_AddUninterpreted(fil, VDM_NASFIL_UNINTERPRETED);
        return;
    }
    // The element takes its id from field 0 and property 0, and its nodes are the first entries of
    // rigidnodes. A nonzero return means no element was added, so no property is built for it.
    if (vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(fil->io, 0), 0, 0, shape, maxi, 0, 0, fil->rigidnodes) != 0)
        return;
    // The rigid property takes `entries` pairs of independent and dependent masks from the work
    // lists; only RBE3 passes its weights.
    vdm_NASFil_PropBuilt(fil, name,
          vdm_NASFil_DefRigid(fil->propdict, fil->scalarpropdict, fil->connect, code, entries, fil->rigidind,
                              fil->rigiddep, weights ? fil->rigidweights : nullptr));
}

// Springs, dampers and scalar masses of the family whose type 1 has the code `first`.
void Scalar(vdm_NASFil* fil, int code, int first, const char* name)
{
    vdm_NASFilio* io = fil->io;
    // The type within the family, 1 to 4; a code of kCMASS1 + 1 gives type 2.
    const int type = code - first + 1;
    const int id = vdm_NASFilioFieldi(io, 0);
    int pid = 0;
    double value = 0.0;
    // Types 1 and 3 name a property in field 1, which falls back to the element id when it reads
    // 0. Types 2 and 4 carry the stiffness, damping or mass itself in that field and keep property
    // id 0.
    if (type == 1 || type == 3) {
        pid = vdm_NASFilioFieldi(io, 1);
        if (pid == 0)
            pid = id;
    } else {
        value = vdm_NASFilioFieldd(io, 1);
    }
    int nodes[2], c1 = 0, c2 = 0;
    // Types 1 and 2 pair each grid with a component code (fields 2 to 5). Types 3 and 4 join the
    // two points of fields 2 and 3 and leave both codes 0.
    if (type <= 2) {
        nodes[0] = vdm_NASFilioFieldi(io, 2);
        c1 = vdm_NASFilioFieldi(io, 3);
        nodes[1] = vdm_NASFilioFieldi(io, 4);
        c2 = vdm_NASFilioFieldi(io, 5);
    } else {
        nodes[0] = vdm_NASFilioFieldi(io, 2);
        nodes[1] = vdm_NASFilioFieldi(io, 3);
    }
    // A missing end grounds the element: the element builder makes it a point.
    if (vdm_NASFil_AddElem(fil, code, id, 0, pid, VIS_SHAPE_LINE, 0, 0, 0, nodes) != 0)
        return;
    // numscalars counts each element added, type 3 included.
    ++fil->numscalars;
    // Type 3 elements take everything from their property card.
    if (type == 3)
        return;
    // Only a type-2 spring reads fields 6 and 7 as two extra reals; the other springs pass zeros.
    // Any family other than springs and dampers is built as a mass.
    if (first == kCELAS1) {
        const bool celas2 = type == 2;
        vdm_NASFil_PropBuilt(fil, name,
              vdm_NASFil_PropSpring(fil->propdict, fil->scalarpropdict, fil->connect, code, pid, value,
                                    celas2 ? vdm_NASFilioFieldd(io, 6) : 0.0, celas2 ? vdm_NASFilioFieldd(io, 7) : 0.0,
                                    c1, c2));
    } else if (first == kCDAMP1) {
        vdm_NASFil_PropBuilt(fil, name,
              vdm_NASFil_PropDamper(fil->propdict, fil->scalarpropdict, fil->connect, code, pid, value, c1, c2));
    } else {
        vdm_NASFil_PropBuilt(fil, name, vdm_NASFil_PropMass(fil->propdict, fil->scalarpropdict, fil->connect, code, pid, value, c1, c2));
    }
}

// RBE2: field 1 holds the independent grid, field 2 the component code and fields 3 on the
// dependent grids. Two mask entries result: entry 0 keeps all six components independent for the
// first node, and entry 1 holds the dependent mask of the code, so code 123 gives rigiddep[1] = 7.
void Rbe2(vdm_NASFil* fil, const char* name)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    if (!RigidRoom(fil, name, fields + 2))
        return;
    int n = 0;
    fil->rigidnodes[n++] = vdm_NASFilioFieldi(io, 1);
    // The dependent grids end at a blank field or at the thermal expansion coefficient.
    for (int f = 3; f < fields && !vdm_NASFilioFieldBlank(io, f) && vdm_NASFilioFieldIsInteger(io, f); ++f)
        fil->rigidnodes[n++] = vdm_NASFilioFieldi(io, f);
    fil->rigidind[0] = kAll;
    fil->rigidind[1] = 0;
    fil->rigiddep[0] = 0;
    fil->rigiddep[1] = Mask(vdm_NASFilioFieldi(io, 2));
    Rigid(fil, name, kRBE2, VIS_SHAPE_POINT, n, n, 2, false);
}

// RBE1: each 8-field line holds up to three grid and code pairs at offsets 1, 3 and 5, and each
// node gets its own mask entry. Pairs are independent until a later line whose field 0 contains
// "UM"; from there on they are dependent. A blank grid field closes the pairs of its line, and
// once dependent pairs have begun it ends the card. Fields 8 to 10 reading "UM", 101, 123 make
// node 101 dependent with mask 7.
void Rbe1(vdm_NASFil* fil, const char* name)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    if (!RigidRoom(fil, name, fields + 2))
        return;
    int n = 0;
    bool dependent = false, ended = false;
    for (int line = 0; 8 * line < fields && !ended; ++line) {
        if (line > 0 && std::strstr(vdm_NASFilioFieldc(io, 8 * line), "UM"))
            dependent = true;
        for (int pair = 0; pair < 3; ++pair) {
            const int f = 8 * line + 1 + 2 * pair;
            if (f >= fields) {
                ended = true;
                break;
            }
            if (vdm_NASFilioFieldBlank(io, f)) {
                ended = dependent;
                break;
            }
            const int code = Mask(vdm_NASFilioFieldi(io, f + 1));
            fil->rigidnodes[n] = vdm_NASFilioFieldi(io, f);
            fil->rigidind[n] = dependent ? 0 : code;
            fil->rigiddep[n] = dependent ? code : 0;
            ++n;
        }
    }
    Rigid(fil, name, kRBE1, VIS_SHAPE_POINT, n, n, n, false);
}

// RBE3: entry 0 is the reference grid of field 2, with independent mask 0 and weight 0; its
// dependent mask comes from field 3. Weight groups of a weight, a code and grids start at field 4,
// and the first one is read only when field 6, its first grid, is an integer. Blank fields count
// as integers here, so blanks among a group's grids are passed over without adding a node.
void Rbe3(vdm_NASFil* fil, const char* name)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    if (!RigidRoom(fil, name, fields + 2))
        return;
    int n = 0;
    auto append = [&](int node, int mask, double weight) {
        fil->rigidnodes[n] = node;
        fil->rigidind[n] = mask;
        fil->rigidweights[n] = weight;
        ++n;
    };
    append(vdm_NASFilioFieldi(io, 2), 0, 0.0);
    int f = 4;
    bool groups = vdm_NASFilioFieldIsInteger(io, 6) != 0;
    while (groups && f < fields) {
        // A weight group: WT, C and its grids up to the first field that is no integer.
        const double weight = vdm_NASFilioFieldd(io, f);
        const int mask = Mask(vdm_NASFilioFieldi(io, f + 1));
        for (f += 2; f < fields && vdm_NASFilioFieldIsInteger(io, f); ++f)
            if (!vdm_NASFilioFieldBlank(io, f))
                append(vdm_NASFilioFieldi(io, f), mask, weight);
        groups = false;
        // The field that stopped a group decides what follows: "UM" skips its run of non-blank
        // fields and the blanks after it, "ALPHA" or an integer ends the groups, and any other
        // text starts a new group if the field two further on, its first grid, is an integer.
        while (f < fields) {
            const char* text = vdm_NASFilioFieldc(io, f);
            if (std::strstr(text, "UM")) {
                // The dependent grids and their codes are not kept.
                for (++f; f < fields && !vdm_NASFilioFieldBlank(io, f); ++f) {
                }
                for (; f < fields && vdm_NASFilioFieldBlank(io, f); ++f) {
                }
                continue;
            }
            if (std::strstr(text, "ALPHA") || vdm_NASFilioFieldIsInteger(io, f))
                break;
            groups = vdm_NASFilioFieldIsInteger(io, f + 2) != 0;
            break;
        }
    }
    // Trailing nodes of one mask and weight share the last entry.
    int k = n - 1;
    // k is the last entry index and never drops below 1, so the reference grid keeps its own
    // entry. With n = 4 and nodes 1 to 3 all of mask 7 and weight 1.0, k goes from 3 to 1 and the
    // element gets 2 entries.
    while (k > 1 && fil->rigidind[k - 1] == fil->rigidind[k] && fil->rigidweights[k - 1] == fil->rigidweights[k])
        --k;
    // Only entry 0 has a dependent mask; each weighted entry up to k gets 0.
    fil->rigiddep[0] = Mask(vdm_NASFilioFieldi(io, 3));
    for (int i = 1; i <= k; ++i)
        fil->rigiddep[i] = 0;
    Rigid(fil, name, kRBE3, VIS_SHAPE_POINT, n, n, k + 1, true);
}

} // namespace

// Each family wrapper passes its first code and its own name, which any failure is reported under.
void vdm_NASFil_bdCELAS(vdm_NASFil* fil, int code)
{
    Scalar(fil, code, kCELAS1, "vdm_NASFil_bdCELAS");
}

void vdm_NASFil_bdCDAMP(vdm_NASFil* fil, int code)
{
    Scalar(fil, code, kCDAMP1, "vdm_NASFil_bdCDAMP");
}

void vdm_NASFil_bdCMASS(vdm_NASFil* fil, int code)
{
    Scalar(fil, code, kCMASS1, "vdm_NASFil_bdCMASS");
}

// CDAMP5 keeps only its property id (field 1, falling back to the element id) and two grids. No
// values are read from the card, and the code parameter is not used.
void vdm_NASFil_bdCDAMP5(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    int pid = vdm_NASFilioFieldi(io, 1);
    if (pid == 0)
        pid = id;
    int nodes[2] = {vdm_NASFilioFieldi(io, 2), vdm_NASFilioFieldi(io, 3)};
    if (vdm_NASFil_AddElem(fil, kCDAMP5, id, 0, pid, VIS_SHAPE_LINE, 2, 0, 0, nodes) == 0)
        ++fil->numscalars;
}

// CONM1 and CONM2: field 1 is the grid and field 2 a coordinate system, which is set on element
// fil->numelems, the one just added, when it is nonzero. CONM1 passes the 21 terms of fields 3 to
// 23. CONM2 passes the mass of field 3, the offset of fields 4 to 6 and the six inertia terms of
// fields 8 to 13.
void vdm_NASFil_bdCONM(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdCONM";
    vdm_NASFilio* io = fil->io;
    const int cid = vdm_NASFilioFieldi(io, 2);
    int node[1] = {vdm_NASFilioFieldi(io, 1)};
    if (vdm_NASFil_AddElem(fil, code, vdm_NASFilioFieldi(io, 0), 0, 0, VIS_SHAPE_POINT, 1, 0, 0, node) != 0)
        return;
    ++fil->nummasses;
    if (cid != 0)
        vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_CSYS, fil->numelems, cid);
    if (code == kCONM1) {
        double terms[21];
        for (int k = 0; k < 21; ++k)
            terms[k] = vdm_NASFilioFieldd(io, 3 + k);
        vdm_NASFil_PropBuilt(fil, name, vdm_NASFil_PropCONM1(fil->propdict, fil->scalarpropdict, fil->connect, terms));
        return;
    }
    double offset[3];
    vdm_NASFilioFielddv(io, 4, offset);
    const double i11 = vdm_NASFilioFieldd(io, 8), i21 = vdm_NASFilioFieldd(io, 9), i22 = vdm_NASFilioFieldd(io, 10);
    const double i31 = vdm_NASFilioFieldd(io, 11), i32 = vdm_NASFilioFieldd(io, 12), i33 = vdm_NASFilioFieldd(io, 13);
    // The off-diagonal terms as the kit's inertia tensor holds them.
    const double inertia[6] = {i11, i22, i33, -i21, -i32, -i31};
    // numconm2offset counts CONM2 cards that have both a nonzero coordinate system and a nonzero
    // offset.
    if (cid != 0 && (offset[0] != 0.0 || offset[1] != 0.0 || offset[2] != 0.0))
        ++fil->numconm2offset;
    vdm_NASFil_PropBuilt(fil, name,
          vdm_NASFil_PropCONM2(fil->propdict, fil->scalarpropdict, fil->connect, vdm_NASFilioFieldd(io, 3), offset,
                               inertia));
}

// Any code other than kRBE1 and kRBE2 is read as RBE3.
void vdm_NASFil_bdRBE(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdRBE";
    if (code == kRBE1)
        Rbe1(fil, name);
    else if (code == kRBE2)
        Rbe2(fil, name);
    else
        Rbe3(fil, name);
}

// These cards share two grids from fields 1 and 2, read as reals and truncated, and have one mask
// entry per grid.
void vdm_NASFil_bdRBAR(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdRBAR";
    vdm_NASFilio* io = fil->io;
    if (!RigidRoom(fil, name, 2))
        return;
    vdm_NASFilioFieldiv(io, 1, 2, fil->rigidnodes);
    int* ind = fil->rigidind;
    int* dep = fil->rigiddep;
    if (code == kRBAR) {
        const int cna = vdm_NASFilioFieldi(io, 3), cnb = vdm_NASFilioFieldi(io, 4);
        const int cma = vdm_NASFilioFieldi(io, 5), cmb = vdm_NASFilioFieldi(io, 6);
        // RBAR: CNA and CNB give the independent masks. Without either dependent code, each grid
        // is dependent in what its independent mask leaves of kAll; CNA 123456 and CNB 123 give
        // independent 63 and 7, dependent 0 and 56.
        ind[0] = Mask(cna);
        ind[1] = Mask(cnb);
        if (cma != 0 || cmb != 0) {
            dep[0] = Mask(cma);
            dep[1] = Mask(cmb);
        } else {
            dep[0] = kAll - ind[0];
            dep[1] = kAll - ind[1];
        }
    } else if (code == kRROD) {
        // RROD works within the translations. A grid with a dependent code has no independent
        // components, and a grid without one is independent in kTranslations less its dependent
        // mask.
        const int cma = vdm_NASFilioFieldi(io, 3), cmb = vdm_NASFilioFieldi(io, 4);
        dep[0] = Mask3(cma);
        dep[1] = Mask3(cmb);
        ind[0] = cma != 0 ? 0 : kTranslations - dep[0];
        ind[1] = cmb != 0 ? 0 : kTranslations - dep[1];
    } else {
        // Any other code: grid A is independent and grid B dependent in the same components, those
        // of field 3.
        const int cb = Mask(vdm_NASFilioFieldi(io, 3));
        ind[0] = cb;
        ind[1] = 0;
        dep[0] = 0;
        dep[1] = cb;
    }
    // The shape comes from the element table row of the code, with maxi and n both 2.
    Rigid(fil, name, code, vdm_NASFil_ElemRow(code)->shape, 2, 2, 2, false);
}

// RTRPLT: three grids in fields 1 to 3, independent codes in fields 4 to 6 and dependent codes in
// fields 8 to 10. One nonzero dependent code makes all three dependent masks come from the card;
// with none, each grid is dependent in what its independent mask leaves of kAll.
void vdm_NASFil_bdRTRPLT(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdRTRPLT";
    vdm_NASFilio* io = fil->io;
    if (!RigidRoom(fil, name, 3))
        return;
    vdm_NASFilioFieldiv(io, 1, 3, fil->rigidnodes);
    int cn[3], cm[3];
    bool dependent = false;
    for (int k = 0; k < 3; ++k) {
        cn[k] = vdm_NASFilioFieldi(io, 4 + k);
        cm[k] = vdm_NASFilioFieldi(io, 8 + k);
        dependent = dependent || cm[k] != 0;
    }
    for (int k = 0; k < 3; ++k) {
        fil->rigidind[k] = Mask(cn[k]);
        fil->rigiddep[k] = dependent ? Mask(cm[k]) : kAll - fil->rigidind[k];
    }
    Rigid(fil, name, kRTRPLT, VIS_SHAPE_TRI, 2, 3, 3, false);
}

// RSPLINE: the grid of field 2 is independent in all components, and grid and code pairs follow
// from field 3 until a grid field is not an integer or reads 0. A blank grid reads 0, and a field
// past the card is not an integer, so the loop stops within the card. A blank code keeps its grid
// independent in all six components. A given code makes the grid dependent in those components and
// independent in the rest, so 123 gives dependent 7 and independent 56.
void vdm_NASFil_bdRSPLINE(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdRSPLINE";
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    if (!RigidRoom(fil, name, fields + 2))
        return;
    // The D/L ratio (field 1) is not kept.
    int n = 0;
    fil->rigidnodes[n] = vdm_NASFilioFieldi(io, 2);
    fil->rigidind[n] = kAll;
    fil->rigiddep[n] = 0;
    ++n;
    for (int f = 3; vdm_NASFilioFieldIsInteger(io, f) && vdm_NASFilioFieldi(io, f) != 0; f += 2) {
        fil->rigidnodes[n] = vdm_NASFilioFieldi(io, f);
        if (vdm_NASFilioFieldBlank(io, f + 1)) {
            fil->rigidind[n] = kAll;
            fil->rigiddep[n] = 0;
        } else {
            const int mask = Mask(vdm_NASFilioFieldi(io, f + 1));
            fil->rigidind[n] = kAll - mask;
            fil->rigiddep[n] = mask;
        }
        ++n;
    }
    Rigid(fil, name, kRSPLINE, VIS_SHAPE_LINE, n, n, n, false);
}

// Adds a point for each grid id of an element of kind mass with special 0, or of kind spring with
// special 0 or 4, when the id is not yet a known node. Each new point takes index numnodes + 1 and
// is registered in nodeids. An id shared by both ends or by an earlier element is then found there
// and not added again. Returns 0, or the code vdm_NASFil_Fail returns on overflow or a failed
// addition.
int vdm_NASFil_AddScalarPoints(vdm_NASFil* fil)
{
    const char* const name = "vdm_NASFil_AddScalarPoints";
    vis_Connect* c = fil->connect;
    int* list = nullptr;
    for (int e = 1; e <= fil->numelems; ++e) {
        int kind = 0, special = 0;
        vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &e, &kind);
        vis_ConnectElemAssoc(c, VDM_NASFIL_ASSOC_SPECIAL, 1, &e, &special);
        const bool scalar = (kind == VDM_NASFIL_KIND_MASS && special == 0) ||
                            (kind == VDM_NASFIL_KIND_SPRING && (special == 0 || special == 4));
        if (!scalar)
            continue;
        int n = 0;
        vis_ConnectElemNodePtr(c, e, &n, &list);
        // The first two ids are copied out of the element's node list before any node is added to
        // the connectivity.
        int ids[2] = {0, 0};
        for (int k = 0; k < n && k < 2; ++k)
            ids[k] = list[k];
        for (int k = 0; k < n && k < 2; ++k) {
            // Ids below 1 are no points: the element stays with an undefined node.
            int index = 0;
            if (ids[k] < 1)
                continue;
            vis_IdTranIndex(fil->nodeids, ids[k], &index);
            if (index != 0)
                continue;
            // Node indices must stay within int, so at INT_MAX points reading stops with an
            // overflow failure.
            if (fil->numnodes == INT_MAX)
                return vdm_NASFil_Fail(fil, name, SYS_ERROR_OVERFLOW, "Too many points");
            index = fil->numnodes + 1;
            vdm_NASFil_AddNode(c, index, VDM_NASFIL_SCALARPOINT, ids[k], 0, nullptr, 0, 0, 0);
            vis_IdTranSetId(fil->nodeids, index, ids[k]);
            // numnodes advances only after both the connectivity and the id table report no error,
            // so a failed point is not counted.
            const int failed = vis_ConnectError(c);
            if (const int code = failed ? failed : vsy_ObjectError(fil->nodeids))
                return vdm_NASFil_Fail(fil, name, code, "Scalar point");
            fil->numnodes = index;
            // scalarpoints records that at least one point was added this way.
            fil->scalarpoints = 1;
        }
    }
    return 0;
}
