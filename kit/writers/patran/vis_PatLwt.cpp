/*
 * Writes a model to a text file of fixed-column packets, each made of a header card and the number
 * of cards that header announces. vis_PatLwtWriteModel opens the file and loads the grid function,
 * the connectivity and the model's hash tables into the vis_PatLwt state. It then calls the packet
 * writers in a fixed order: title and summary, nodes, elements, coordinate systems, each kind of
 * load and constraint case by case, named components, and a closing packet. The writers share that
 * state: the node and element counts bound their loops, and NodeId and ElemId turn internal
 * indices into written ids. vis_PatLwt_Order reorders element and face nodes through the three
 * position tables, and vis_PatLwt_Close records any stream error in ierr.
 */
#include "kit/writers/patran/vis_PatLwt.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"

namespace {

// Routine name passed with every error this writer reports.
const char* const kWrite = "vis_PatLwtWriteModel";

enum { kSpecial = 12 }; // element association: the special type

// Node orders, kit position by Patran position; the first entry is the count.
const int kLinear[8][9] = {
    {0}, {2, 0, 1}, {3, 0, 1, 2}, {4, 0, 1, 3, 2}, {4, 0, 1, 2, 3}, {8, 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0, 1, 2, 3, 4, 5}, {8, 0, 1, 3, 2, 4, 5, 7, 6}};
// Used when maxi is 3 and maxj is 0, with the same layout as kLinear: a count, then for each
// output position the source index into the element's node list; a row holding only its count,
// such as row 5, leaves every source at 0.
const int kSerendipity[8][21] = {
    {0},
    {3, 0, 2, 1},
    {6, 0, 1, 2, 3, 4, 5},
    {8, 0, 1, 2, 3, 4, 5, 6, 7},
    {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {20},
    {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11},
    {20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15}};
// Used when maxi is 3 and maxk is 0 but the serendipity test failed; a row holds up to 27
// positions after its count, hence 28 columns.
const int kQuadratic[8][28] = {
    {0},
    {3, 0, 2, 1},
    {6, 0, 2, 5, 1, 4, 3},
    {9, 0, 2, 8, 6, 1, 5, 7, 3, 4},
    {10, 0, 2, 5, 9, 1, 4, 3, 6, 7, 8},
    {27},
    {15, 0, 2, 5, 12, 14, 17, 1, 4, 3, 6, 8, 11, 13, 16, 15},
    {27, 0, 2, 8, 6, 18, 20, 26, 24, 1, 5, 7, 3, 9, 11, 17, 15, 19, 23, 25, 21, 13, 4, 22, 12, 14, 10, 16}};

// Named-component entity codes of elements by kit shape 0..7.
const int kComponent[8] = {6, 6, 7, 8, 9, 12, 11, 12};

// The value starts at 0, so a call that writes nothing reads as "no association".
int NodeAssoc(vis_PatLwt* lwt, int type, int node)
{
    int value = 0;
    vis_ConnectNodeAssoc(lwt->connect, type, 1, &node, &value);
    return value;
}

// Same as NodeAssoc, for one element.
int ElemAssoc(vis_PatLwt* lwt, int type, int element)
{
    int value = 0;
    vis_ConnectElemAssoc(lwt->connect, type, 1, &element, &value);
    return value;
}

bool NodePresent(vis_PatLwt* lwt, int node)
{
    // A node is present only when it lies in 1..numnode and has a nonzero class association; with
    // no connectivity numnode is 0, so no node is present.
    return node >= 1 && node <= lwt->numnode && NodeAssoc(lwt, VIS_ASSOC_CLASS, node) != 0;
}

bool ElemPresent(vis_PatLwt* lwt, int element)
{
    return element >= 1 && element <= lwt->numelem && ElemAssoc(lwt, VIS_ASSOC_CLASS, element) != 0;
}

int NodeId(vis_PatLwt* lwt, int index)
{
    // Index 0 maps to 0 without a lookup; other indices go through the grid function with the
    // duplicate-id flag set in vis_PatLwtWriteModel.
    int id = index;
    if (index != 0)
        vis_GridFunNodeId(lwt->gridfun, lwt->nodeflag, 1, &index, &id);
    return id;
}

int ElemId(vis_PatLwt* lwt, int index)
{
    // Unlike NodeId, every index is looked up; the index itself is returned if the lookup writes
    // nothing.
    int id = index;
    vis_GridFunElemId(lwt->gridfun, lwt->elemflag, 1, &index, &id);
    return id;
}

void Header(vis_PatLwt* lwt, int it, int id, int iv, int kc, int n1 = 0, int n2 = 0, int n3 = 0, int n4 = 0,
            int n5 = 0)
{
    // Two-column packet type, then eight 8-column integers: id, the third value, the card count kc
    // and five extra fields that default to 0; Header(lwt, 1, 17, 0, 2) writes " 1", then 17, 0, 2
    // and five zeros.
    std::fprintf(lwt->file, "%2d%8d%8d%8d%8d%8d%8d%8d%8d\n", it, id, iv, kc, n1, n2, n3, n4, n5);
}

void PutReal(vis_PatLwt* lwt, double value)
{
    char text[40];
    // One real in a 16-column exponential field, with no newline.
    vis_PatLwt_Real(value, 16, text);
    std::fputs(text, lwt->file);
}

// n reals, five a line.
void RealRow(vis_PatLwt* lwt, int n, const double* values)
{
    for (int k = 0; k < n; ++k) {
        PutReal(lwt, values[k]);
        // A newline follows every fifth value and the last: 7 values give a line of five and a
        // line of two, while n of 0 writes nothing, not even a newline.
        if (k % 5 == 4 || k + 1 == n)
            std::fputc('\n', lwt->file);
    }
}

void* Lookup(vsy_HashTable* table, int key)
{
    // The null start makes a null table yield null.
    void* value = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

// Visits the entries of a table in its iteration order.
template <typename F> void Walk(vsy_HashTable* table, F f)
{
    // A null table is treated as empty.
    if (!table)
        return;
    vsy_HashTableInitIter(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table, &key, &value);
        // A null value ends the walk, so an entry stored with a null value would stop it early.
        if (!value)
            break;
        f(key, value);
    }
}

struct Topo
{
    // shape -1 marks an element whose topology was not filled in; WriteElements skips it.
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
};

Topo Topology(vis_PatLwt* lwt, int e)
{
    Topo t;
    vis_ConnectTopology(lwt->connect, e, &t.shape, &t.maxi, &t.maxj, &t.maxk);
    return t;
}

// The eight node flags of face (enttype 3) or edge (2) number f (from 1) of an element.
void NodeFlags(const Topo& t, int enttype, int f, int flags[9])
{
    // Corners of the face or edge are marked 1 in an array indexed by element-node position, and
    // that array is run through vis_PatLwt_Order so the flags come out in written node order.
    int num = 0;
    vis_ShapeNumNode(t.shape, t.maxi, t.maxj, t.maxk, &num);
    // Both buffers are padded by 32 because vis_PatLwt_Order writes row[0] entries, up to 27,
    // whatever num is.
    std::vector<int> on(static_cast<std::size_t>(num > 0 ? num : 0) + 32, 0), put(on.size() + 32, 0);
    int corners[16] = {}, nc = 0;
    if (enttype == 3) {
        vis_ShapeFaceCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, &nc, corners);
    } else {
        // An edge always has two corners; f counts from 1 while the shape routines count from 0.
        vis_ShapeEdgeCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, corners);
        nc = 2;
    }
    // Corners outside 0..num-1 are ignored instead of being written past the marked range.
    for (int k = 0; k < nc; ++k)
        if (corners[k] >= 0 && corners[k] < num)
            on[static_cast<std::size_t>(corners[k])] = 1;
    const int m = vis_PatLwt_Order(t.shape, t.maxi, t.maxj, t.maxk, num, on.data(), put.data());
    // Positions past the ordered count are 0; PutFlags writes only the first eight.
    for (int k = 0; k < 9; ++k)
        flags[k] = k < m ? put[static_cast<std::size_t>(k)] : 0;
}

void PutFlags(vis_PatLwt* lwt, const int flags[9])
{
    // Eight one-digit flags with no separator or newline; the caller ends the card.
    for (int k = 0; k < 8; ++k)
        std::fprintf(lwt->file, "%1d", flags[k]);
}

// ------------------------------------------------------------------ nodes and elements

void WriteNodes(vis_PatLwt* lwt)
{
    int count = 0;
    // The connectivity count is capped by numnode, so nodes beyond the grid function's count are
    // not written.
    vis_ConnectNumber(lwt->connect, 1, &count);
    for (int n = 1; n <= count && n <= lwt->numnode; ++n) {
        if (NodeAssoc(lwt, VIS_ASSOC_CLASS, n) == 0)
            continue;
        // Packet 1 with kc 2: one card of coordinates and one flag card.
        Header(lwt, 1, NodeId(lwt, n), 0, 2);
        double x[3] = {};
        vis_ConnectCoordsdv(lwt->connect, 1, &n, x);
        RealRow(lwt, 3, x);
        int flags[6] = {};
        // Association 7 is split into six one-digit flags, written at the end of the second card
        // after the node's coordinate system id.
        vsy_DigitsToFlags(6, NodeAssoc(lwt, 7, n), flags);
        std::fprintf(lwt->file, "%1dG%8d%8d%8d  %1d%1d%1d%1d%1d%1d\n", 1, 6, 0, NodeAssoc(lwt, VIS_ASSOC_CSYS, n),
                     flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]);
    }
}

void WriteElements(vis_PatLwt* lwt)
{
    int count = 0, maxnode = 0;
    vis_ConnectNumber(lwt->connect, 4, &count);
    vis_ConnectMaxElemNode(lwt->connect, &maxnode);
    // Buffers hold at least 20 nodes plus slack, and ordered gets 32 more because a table row can
    // produce up to 27 positions whatever n is.
    const std::size_t size = static_cast<std::size_t>(maxnode < 20 ? 20 : maxnode) + 8;
    std::vector<int> nodes(size), ordered(size + 32);
    for (int e = 1; e <= count && e <= lwt->numelem; ++e) {
        const int type = ElemAssoc(lwt, VIS_ASSOC_CLASS, e);
        Topo t = Topology(lwt, e);
        // Skipped: elements with no class association or topology, polygons, polyhedra, maxi above
        // 3, and maxj other than 0, maxi or maxk.
        if (type == 0 || t.shape < 0 || t.shape == VIS_SHAPE_POLYGON || t.shape == VIS_SHAPE_POLYHEDRON ||
            t.maxi > 3 || (t.maxj != 0 && t.maxj != t.maxi && t.maxj != t.maxk))
            continue;
        int n = 0;
        vis_ConnectElemNode(lwt->connect, e, &n, nodes.data());
        // Type-14 elements whose special association is 37 have their dimension reduced, which can
        // change shape, sizes, node count and node list.
        if (type == 14 && ElemAssoc(lwt, kSpecial, e) == 37)
            vis_ShapeReduceDim(&t.shape, &t.maxi, &t.maxj, &t.maxk, &n, nodes.data());
        // Pyramids go through vis_ShapePyramidToHex, which can change the shape and n.
        if (t.shape == VIS_SHAPE_PYR)
            vis_ShapePyramidToHex(&t.shape, t.maxi, &n, nodes.data());
        // Ids replace indices before reordering, so ordered holds written ids, and the zeros that
        // vis_PatLwt_Order inserts for missing positions are written as they are.
        for (int k = 0; k < n; ++k)
            nodes[static_cast<std::size_t>(k)] = NodeId(lwt, nodes[static_cast<std::size_t>(k)]);
        const int pid = ElemAssoc(lwt, VIS_ASSOC_PROPERTY, e), mid = ElemAssoc(lwt, VIS_ASSOC_MATERIAL, e);
        // Property id if set, else the negated material id, else 1: pid 0 with mid 5 gives -5.
        const int property = pid != 0 ? pid : mid != 0 ? -mid : 1;
        // A one-node element is written as a two-node element with its node repeated.
        if (n == 1) {
            nodes[1] = nodes[0];
            n = 2;
        }
        // kc is the count card plus one card per ten nodes: n 8 gives 2, n 20 gives 3. The count
        // card uses n from before the reordering.
        Header(lwt, 2, ElemId(lwt, e), vis_PatLwt_ShapeCode(t.shape), (n + 9) / 10 + 1);
        // Node count, 0, property and 0, then on the same card three zero reals, which end it.
        std::fprintf(lwt->file, "%8d%8d%8d%8d", n, 0, property, 0);
        const double zero[3] = {};
        RealRow(lwt, 3, zero);
        const int m = vis_PatLwt_Order(t.shape, t.maxi, t.maxj, t.maxk, n, nodes.data(), ordered.data());
        // Ten 8-column ids per card.
        for (int k = 0; k < m; ++k) {
            std::fprintf(lwt->file, "%8d", ordered[static_cast<std::size_t>(k)]);
            if (k % 10 == 9 || k + 1 == m)
                std::fputc('\n', lwt->file);
        }
    }
}

void WriteSystems(vis_PatLwt* lwt)
{
    // One packet 5 per table entry, with the hash key as id, the system's type as third value and
    // four cards.
    Walk(lwt->csys, [&](int key, void* value) {
        auto* cs = static_cast<vis_CoordSys*>(value);
        double o[3] = {}, r[9] = {};
        vis_CoordSysGetOriginVectorsdv(cs, o, r);
        Header(lwt, 5, key, cs->type, 4);
        // The third row stands again on the last card.
        const double v[20] = {o[0], o[1], o[2], o[0] + r[6], o[1] + r[7], o[2] + r[8], o[0] + r[0],
                              o[1] + r[1], o[2] + r[2], r[0], r[3], r[6], r[1], r[4], r[7], r[6], r[7], r[8]};
        // 18 reals at five a line fill exactly four cards, matching kc 4: the origin, origin plus
        // third row, origin plus first row, then r by columns for its first two columns. The two
        // trailing zeros of v are not written.
        RealRow(lwt, 18, v);
    });
}

// ------------------------------------------------------------------ loads

void WritePressures(vis_PatLwt* lwt, int c, vis_LCase* lcase)
{
    // For each case, face loads (3) are written before edge loads (2), both of distribution type
    // 2.
    for (int enttype : {3, 2}) {
        int max = 0;
        vis_LCaseDistMax(lcase, enttype, 2, &max);
        for (int e = 1; e <= max && e <= lwt->numelem; ++e) {
            int mask = 0;
            vis_LCaseDistFlag(lcase, enttype, e, 2, &mask);
            // mask holds one bit per face or edge: bit f-1 set means face or edge f carries a
            // load.
            if (mask == 0 || !ElemPresent(lwt, e))
                continue;
            const Topo t = Topology(lwt, e);
            int num = 0;
            vis_ShapeNumNode(t.shape, t.maxi, t.maxj, t.maxk, &num);
            std::vector<double> values(static_cast<std::size_t>(num > 0 ? num : 0) + 32, 0.0);
            int load[6] = {};
            // A face load sets the first load digit on a 3-D element and the third otherwise; an
            // edge load sets the first.
            if (enttype == 3)
                load[vis_ShapeDimension(t.shape) == 3 ? 0 : 2] = 1;
            else
                load[0] = 1;
            for (int f = 1; f <= 32; ++f) {
                if (!(static_cast<unsigned>(mask) & (1u << (f - 1))))
                    continue;
                // Cleared for each face so that nodes the fetch leaves unset read 0, not the
                // previous face's values.
                std::fill(values.begin(), values.end(), 0.0);
                vis_LCaseDistdv(lcase, enttype, e, f, 2, 1, values.data());
                int flags[9];
                NodeFlags(t, enttype, f, flags);
                if (enttype == 3) {
                    int nc = 0, corners[16] = {};
                    vis_ShapeFaceCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, &nc, corners);
                    // Corner positions are sorted, so face values come in ascending element-node
                    // order.
                    std::sort(corners, corners + nc);
                    std::vector<double> v;
                    for (int k = 0; k < nc; ++k)
                        v.push_back(corners[k] >= 0 && corners[k] < num ? values[static_cast<std::size_t>(corners[k])]
                                                                         : 0.0);
                    // kc is the flag card plus one card per five values; a four-corner face gives
                    // 2.
                    Header(lwt, 6, ElemId(lwt, e), c, (nc + 4) / 5 + 1);
                    // Flag card: digits 1, 0, 1, the six load digits, eight node flags, then a
                    // two-column 0.
                    std::fprintf(lwt->file, "%1d%1d%1d", 1, 0, 1);
                    for (int l : load)
                        std::fprintf(lwt->file, "%1d", l);
                    PutFlags(lwt, flags);
                    std::fprintf(lwt->file, "%2d\n", 0);
                    RealRow(lwt, nc, v.data());
                } else {
                    int pair[2] = {};
                    vis_ShapeEdgeCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, pair);
                    const auto at = [&](int k) {
                        return k >= 0 && k < num ? values[static_cast<std::size_t>(k)] : 0.0;
                    };
                    // An edge load is written as one real, the mean of its two corner values.
                    double mean = 0.5 * (at(pair[0]) + at(pair[1]));
                    // The mean is negated on quad edges 2 and 3, where kSign is negative: corner
                    // values 4 and 6 on edge 2 give -5.
                    if (t.shape == VIS_SHAPE_QUAD && f <= 4) {
                        static const int kSign[4] = {2, -1, -2, 1};
                        mean *= kSign[f - 1] > 0 ? 1.0 : -1.0;
                    }
                    Header(lwt, 6, ElemId(lwt, e), c, 2);
                    std::fprintf(lwt->file, "%1d%1d%1d", 0, 1, 0);
                    for (int l : load)
                        std::fprintf(lwt->file, "%1d", l);
                    PutFlags(lwt, flags);
                    std::fprintf(lwt->file, "%2d\n", 0);
                    RealRow(lwt, 1, &mean);
                }
            }
        }
    }
}

void WriteForces(vis_PatLwt* lwt, int c, vis_LCase* lcase)
{
    int max = 0;
    // Concentrated type 7 selects the nodes; the six components come from type 1 (first three) and
    // type 2 (last three).
    vis_LCaseConcMax(lcase, 7, &max);
    for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lcase, n, 7, &flag);
        if (!flag || !NodePresent(lwt, n))
            continue;
        double v[6] = {};
        vis_LCaseConcdv(lcase, n, 1, v);
        vis_LCaseConcdv(lcase, n, 2, v + 3);
        int flags[6] = {}, k = 0;
        double nonzero[6] = {};
        // Only nonzero or NaN components are kept, compacted in order, each setting its flag: v
        // {0,5,0,0,0,2} gives flags 010001, values {5,2} and kc 2.
        for (int j = 0; j < 6; ++j)
            if (v[j] != 0.0 || std::isnan(v[j])) {
                flags[j] = 1;
                nonzero[k++] = v[j];
            }
        // A node whose components are all zero gets no packet.
        if (k == 0)
            continue;
        Header(lwt, 7, NodeId(lwt, n), c, (k + 4) / 5 + 1);
        std::fprintf(lwt->file, "%8d%1d%1d%1d%1d%1d%1d\n", 0, flags[0], flags[1], flags[2], flags[3], flags[4],
                     flags[5]);
        RealRow(lwt, k, nonzero);
    }
}

// Concentrated values of one type (3 heat flux, 4 temperature) as packets of one real.
void WriteNodeValues(vis_PatLwt* lwt, int packet, int c, vis_LCase* lcase, int type)
{
    int max = 0;
    vis_LCaseConcMax(lcase, type, &max);
    for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lcase, n, type, &flag);
        if (!flag || !NodePresent(lwt, n))
            continue;
        double v = 0.0;
        vis_LCaseConcdv(lcase, n, type, &v);
        // One card with one real, so kc and n1 are both 1.
        Header(lwt, packet, NodeId(lwt, n), c, 1, 1);
        RealRow(lwt, 1, &v);
    }
}

bool HasTag(vis_RCase* rcase, int low, int high)
{
    // True when any SPC tag of the case lies in low..high.
    int count = 0, tags[VIS_RCASE_MAXTAG] = {};
    vis_RCaseSPCTags(rcase, &count, tags);
    for (int k = 0; k < count; ++k)
        if (tags[k] >= low && tags[k] <= high)
            return true;
    return false;
}

void WriteRestraints(vis_PatLwt* lwt, int c, vis_RCase* rcase)
{
    int max = 0;
    vis_RCaseSPCMax(rcase, &max);
    // First pass: nodes tagged 7 become packet 10 with n2 0, holding the first SPC value; it is
    // skipped when no node has tag 7.
    if (HasTag(rcase, 7, 7))
        for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
            int count = 0, tags[VIS_RCASE_MAXTAG] = {};
            vis_RCaseSPCTag(rcase, n, &count, tags);
            if (!NodePresent(lwt, n) || std::find(tags, tags + count, 7) == tags + count)
                continue;
            int type = 0, master = 0;
            double values[4] = {};
            vis_RCaseSPCdv(rcase, n, 7, &type, values, &master);
            Header(lwt, 10, NodeId(lwt, n), c, 1, 1, 0);
            RealRow(lwt, 1, values);
        }
    // Second pass, for tags 1 to 6 only.
    if (!HasTag(rcase, 1, 6))
        return;
    for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
        int count = 0, tags[VIS_RCASE_MAXTAG] = {};
        vis_RCaseSPCTag(rcase, n, &count, tags);
        if (count == 0 || !NodePresent(lwt, n))
            continue;
        int flags[6] = {}, k = 0;
        // Tag t sets flag t-1; tags outside 1..6, such as 7, are ignored here.
        for (int j = 0; j < count; ++j)
            if (tags[j] >= 1 && tags[j] <= 6)
                flags[tags[j] - 1] = 1;
        double values[6] = {};
        // One value per set flag, in flag order: tags 3 and 1 give two values, for t 1 then t 3.
        for (int t = 1; t <= 6; ++t) {
            if (!flags[t - 1])
                continue;
            int type = 0, master = 0;
            double v[4] = {};
            vis_RCaseSPCdv(rcase, n, t, &type, v, &master);
            // A constraint of another type has no value of its own: it is written fixed.
            values[k++] = type == 2 ? v[0] : 0.0;
        }
        // A node tagged only 7 leaves k at 0 and gets no packet here.
        if (k == 0)
            continue;
        // kc is the coordinate-system and flag card plus one card per five values.
        Header(lwt, 8, NodeId(lwt, n), c, (k + 4) / 5 + 1);
        std::fprintf(lwt->file, "%8d%1d%1d%1d%1d%1d%1d\n", NodeAssoc(lwt, VIS_ASSOC_CSYS, n), flags[0], flags[1],
                     flags[2], flags[3], flags[4], flags[5]);
        RealRow(lwt, k, values);
    }
}

void WriteInitial(vis_PatLwt* lwt, int c, vis_ICase* icase)
{
    int max = 0;
    vis_ICaseSPVMax(icase, 1, &max);
    for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
        if (!NodePresent(lwt, n))
            continue;
        // At most 32 tags are examined; values is indexed by the tag's position.
        int count = 0, tags[32] = {};
        double values[64] = {};
        vis_ICaseSPVdv(icase, n, 1, &count, tags, values);
        for (int k = 0; k < count && k < 32; ++k)
            if (tags[k] == 7) {
                // Same packet 10 as the tag-7 restraints, with n2 -1 instead of 0, once per tag-7
                // entry.
                Header(lwt, 10, NodeId(lwt, n), c, 1, 1, -1);
                RealRow(lwt, 1, &values[k]);
            }
    }
}

void WriteConstraints(vis_PatLwt* lwt, int c, vis_MCase* mcase)
{
    int maxindex = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(mcase, &maxindex, &maxterms, &nrhs);
    // One spare entry keeps the buffers non-empty when maxterms is 0.
    const std::size_t size = static_cast<std::size_t>(maxterms > 0 ? maxterms : 0) + 1;
    std::vector<int> nodes(size), tags(size);
    std::vector<double> a(size);
    for (int i = 1; i <= maxindex; ++i) {
        int type = 0, m = 0;
        vis_MCaseType(mcase, i, &type);
        vis_MCaseNum(mcase, i, &m);
        // Only type-1 entries with 1 to maxterms terms are written.
        if (type != 1 || m < 1 || m > maxterms)
            continue;
        double b = 0.0;
        vis_MCaseMPCdv(mcase, i, &m, nodes.data(), tags.data(), a.data(), &b);
        // The fetch may change m, so it is checked again.
        if (m < 1)
            continue;
        // A zero first coefficient sets ierr and reports, but the remaining constraints are still
        // written.
        if (a[0] == 0.0) {
            // Solving for the first term divides by its coefficient.
            lwt->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReportf(kWrite, SYS_ERROR_OPERATION, "MPC %d of case %d: first coefficient 0", i, c);
            continue;
        }
        // kc is the "MPC" card, the first-term card and one card per two further terms, with n1
        // m-1 and n2 m-2: m 3 gives kc 3, n1 2, n2 1.
        Header(lwt, 14, i, c, m / 2 + 2, m - 1, m - 2);
        std::fprintf(lwt->file, "                        %12s\n", "MPC");
        // Tag 7 is written as 1; other tags pass through.
        const auto tag = [&](int k) { return tags[static_cast<std::size_t>(k)] == 7 ? 1 : tags[static_cast<std::size_t>(k)]; };
        std::fprintf(lwt->file, "%8d%8d", NodeId(lwt, nodes[0]), tag(0));
        // a0 x0 + sum ak xk = b is solved for x0: the first card holds b/a0 and each further term
        // -ak/a0, so 2x0 + 4x1 = 6 writes 3, then -2.
        PutReal(lwt, b / a[0]);
        std::fputc('\n', lwt->file);
        for (int k = 1; k < m; ++k) {
            const double ak = a[static_cast<std::size_t>(k)];
            std::fprintf(lwt->file, "%8d%8d", NodeId(lwt, nodes[static_cast<std::size_t>(k)]), tag(k));
            // A zero coefficient is written as 0.0, where -0.0/a0 would give negative zero.
            PutReal(lwt, ak != 0.0 ? -ak / a[0] : 0.0);
            // Terms 1 and 2 share a card, then 3 and 4; the last term ends its card.
            if (k % 2 == 0 || k + 1 == m)
                std::fputc('\n', lwt->file);
        }
    }
}

// Packets 16 (distributed type 5, heat flux) and 17 (type 6, convection: the second value
// of each node).
void WriteHeat(vis_PatLwt* lwt, int packet, int c, vis_LCase* lcase)
{
    // per is the number of values per node in the fetched array, which is why values holds num*2
    // plus padding.
    const int type = packet == 16 ? 5 : 6, per = packet == 16 ? 1 : 2;
    // Edges come before faces here, unlike WritePressures.
    for (int enttype : {2, 3}) {
        int max = 0;
        vis_LCaseDistMax(lcase, enttype, type, &max);
        for (int e = 1; e <= max && e <= lwt->numelem; ++e) {
            int mask = 0;
            vis_LCaseDistFlag(lcase, enttype, e, type, &mask);
            if (mask == 0 || !ElemPresent(lwt, e))
                continue;
            const Topo t = Topology(lwt, e);
            const int dim = vis_ShapeDimension(t.shape);
            // Edges are written only on 2-D elements, faces on 2-D or 3-D elements.
            if ((enttype == 2 && dim != 2) || (enttype == 3 && dim != 2 && dim != 3))
                continue;
            int num = 0;
            vis_ShapeNumNode(t.shape, t.maxi, t.maxj, t.maxk, &num);
            std::vector<double> values(static_cast<std::size_t>(num > 0 ? num : 0) * 2 + 32, 0.0);
            for (int f = 1; f <= 32; ++f) {
                if (!(static_cast<unsigned>(mask) & (1u << (f - 1))))
                    continue;
                std::fill(values.begin(), values.end(), 0.0);
                vis_LCaseDistdv(lcase, enttype, e, f, type, 1, values.data());
                int nc = 0, corners[16] = {};
                if (enttype == 3) {
                    vis_ShapeFaceCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, &nc, corners);
                } else {
                    vis_ShapeEdgeCorn(t.shape, t.maxi, t.maxj, t.maxk, f - 1, corners);
                    nc = 2;
                }
                std::vector<double> v;
                for (int k = 0; k < nc; ++k)
                    v.push_back(corners[k] >= 0 && corners[k] < num
                                    ? values[static_cast<std::size_t>(corners[k] * per + per - 1)]
                                    : 0.0);
                // Equal corner values are written once with flag 0, otherwise all nc with flag 1;
                // two equal edge values give kc 2 and one real.
                bool equal = true;
                for (double x : v)
                    equal = equal && x == v[0];
                const int flag = equal ? 0 : 1;
                const int k = equal ? 1 : nc;
                int flags[9];
                NodeFlags(t, enttype, f, flags);
                // Packet 16 also sets n1 1, n2 0, n3 2; packet 17 sets only n1 1.
                if (packet == 16)
                    Header(lwt, 16, ElemId(lwt, e), c, (k + 4) / 5 + 1, 1, 0, 2);
                else
                    Header(lwt, 17, ElemId(lwt, e), c, (k + 4) / 5 + 1, 1);
                // Flag digit, a blank, then the eight node flags.
                std::fprintf(lwt->file, "%1d ", flag);
                PutFlags(lwt, flags);
                std::fputc('\n', lwt->file);
                RealRow(lwt, k, v.data());
            }
        }
    }
}

// ------------------------------------------------------------------ named components

struct Member
{
    // code is the entity code written before id, the written node or element id.
    int code, id;
};

std::vector<Member> Members(vis_PatLwt* lwt, vis_IdTran* set, bool nodes)
{
    // Ids 1..count of the set are read, and only present nodes or elements are kept; nodes get
    // code 5, elements the code of their shape.
    std::vector<Member> out;
    if (!set)
        return out;
    int count = 0;
    vis_IdTranCount(set, 0, &count);
    for (int k = 1; k <= count; ++k) {
        int index = 0;
        vis_IdTranGetId(set, k, &index);
        if (nodes) {
            if (NodePresent(lwt, index))
                out.push_back({5, NodeId(lwt, index)});
        } else if (ElemPresent(lwt, index)) {
            const int shape = Topology(lwt, index).shape;
            // Polygons and polyhedra have no code of their own: they count as surfaces and solids.
            const int code = shape >= 0 && shape <= 7 ? kComponent[shape] : shape == VIS_SHAPE_POLYGON ? 8 : 12;
            out.push_back({code, ElemId(lwt, index)});
        }
    }
    return out;
}

void Component(vis_PatLwt* lwt, int id, const char* name, const std::vector<Member>& members)
{
    // An empty member list writes no packet.
    if (members.empty())
        return;
    // iv counts integers, two per member; kc is the name card plus one card per five pairs, so 7
    // members give iv 14 and kc 3.
    const int iv = 2 * static_cast<int>(members.size());
    Header(lwt, 21, id, iv, (iv + 9) / 10 + 1);
    std::fprintf(lwt->file, "%-s\n", name);
    for (std::size_t k = 0; k < members.size(); ++k) {
        std::fprintf(lwt->file, "%8d%8d", members[k].code, members[k].id);
        if (k % 5 == 4 || k + 1 == members.size())
            std::fputc('\n', lwt->file);
    }
}

void WriteComponents(vis_PatLwt* lwt, vsy_HashTable* nodesets, vsy_HashTable* elemsets)
{
    // ids merges the set ids: bit 1 for a node set, bit 2 for an element set, so an id in both
    // tables holds 3.
    vsy_IntHash* ids = vsy_IntHashBegin();
    if (!ids)
        return;
    int numnodesets = 0;
    Walk(nodesets, [&](int key, void*) {
        vsy_IntHashInsert(ids, key, 1);
        ++numnodesets;
    });
    Walk(elemsets, [&](int key, void*) {
        int mark = 0;
        // mark stays 0 for ids with no node set before bit 2 is added.
        vsy_IntHashLookup(ids, key, &mark);
        vsy_IntHashInsert(ids, key, mark | 2);
    });
    vsy_IntHashInitIter(ids);
    for (;;) {
        int id = 0, mark = 0;
        vsy_IntHashNextIter(ids, &id, &mark);
        // A (0, 0) pair ends the iteration; stored marks are 1, 2 or 3.
        if (id == 0 && mark == 0)
            break;
        auto* ns = static_cast<vis_IdTran*>(Lookup(nodesets, id));
        auto* es = static_cast<vis_IdTran*>(Lookup(elemsets, id));
        char nname[VIS_NAME_SIZE] = {}, ename[VIS_NAME_SIZE] = {};
        if (ns)
            vis_IdTranGetName(ns, nname);
        if (es)
            vis_IdTranGetName(es, ename);
        std::vector<Member> nm = Members(lwt, ns, true), em = Members(lwt, es, false);
        // With matching names, node and element members share one component under id; otherwise
        // the element component uses id plus the node-set count, so 3 node sets and element set 2
        // give component 5.
        if (std::strcmp(nname, ename) == 0) {
            nm.insert(nm.end(), em.begin(), em.end());
            Component(lwt, id, nname, nm);
        } else {
            Component(lwt, id, nname, nm);
            Component(lwt, id + numnodesets, ename, em);
        }
    }
    vsy_IntHashEnd(ids);
}

} // namespace

int vis_PatLwt_ShapeCode(int shape)
{
    static const int kCode[8] = {2, 2, 3, 4, 5, 8, 7, 8};
    // Shapes 0..7 map through kCode; any other shape gives 0.
    return shape >= 0 && shape <= 7 ? kCode[shape] : 0;
}

void vis_PatLwt_Real(double value, int w, char* text)
{
    vis_FormatRealExp(value, w, 2, 1, 0, text);
}

int vis_PatLwt_Order(int shape, int maxi, int maxj, int maxk, int n, const int* in, int* out)
{
    const int* row = nullptr;
    // Linear row when maxj is 2 and maxi is 0 or 2, serendipity when maxi is 3 and maxj 0,
    // quadratic when maxi is 3 and maxk 0; other shapes or sizes get no row.
    if (shape >= 1 && shape <= 7) {
        if ((maxi == 0 || maxi == 2) && maxj == 2)
            row = kLinear[shape];
        else if (maxi == 3 && maxj == 0)
            row = kSerendipity[shape];
        else if (maxi == 3 && maxk == 0)
            row = kQuadratic[shape];
    }
    if (!row) {
        // Without a row the first n entries are copied unchanged and n is returned.
        for (int k = 0; k < n; ++k)
            out[k] = in[k];
        return n;
    }
    // Pyramid rows map every position to the first node.
    const bool pyramid = shape == VIS_SHAPE_PYR;
    // out[k] takes in[row[k+1]], and a source at or past n gives 0: kLinear row 3 {4,0,1,3,2}
    // turns a,b,c,d into a,b,d,c. out must hold row[0] entries even when n is smaller.
    for (int k = 0; k < row[0]; ++k) {
        const int from = pyramid ? 0 : row[k + 1];
        out[k] = from < n ? in[from] : 0;
    }
    return row[0];
}

void vis_PatLwt_Close(vis_PatLwt* lwt, const char* name, const char* path)
{
    // The stream is checked before fclose, since it cannot be queried after closing; either
    // failure sets ierr and reports the path.
    const bool failed = std::ferror(lwt->file) != 0;
    const bool closed = std::fclose(lwt->file) == 0;
    lwt->file = nullptr;
    if (failed || !closed) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "path= %s", path);
    }
}

vis_PatLwt* vis_PatLwtBegin()
{
    // On allocation failure the error is reported and null returned; otherwise every field starts
    // zeroed, file included.
    auto* lwt = static_cast<vis_PatLwt*>(vsy_Malloc(sizeof(vis_PatLwt)));
    if (!lwt) {
        vsy_ErrorReport("PatLwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(lwt, 0, sizeof *lwt);
    return lwt;
}

void vis_PatLwtEnd(vis_PatLwt* lwt)
{
    vsy_ObjectEnd(lwt);
}

void vis_PatLwtWriteModel(vis_PatLwt* lwt, vis_Model* model, const char* path)
{
    // If the open fails, ierr is set and nothing is written.
    lwt->file = vsy_FileOpen(path, "w");
    if (!lwt->file) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    void* object = nullptr;
    vis_ModelGetObject(model, 2070, &object);
    lwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    vis_ModelGetObject(model, 2080, &object);
    lwt->connect = static_cast<vis_Connect*>(object);
    // Without the grid function, the opened file is closed with no packet in it.
    if (!lwt->gridfun) {
        std::fclose(lwt->file);
        lwt->file = nullptr;
        lwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    lwt->nodeflag = lwt->elemflag = 0;
    // These flags steer every later NodeId and ElemId call.
    vis_GridFunDupIds(lwt->gridfun, &lwt->nodeflag, &lwt->elemflag);
    lwt->numnode = vis_GridFun_Number(lwt->gridfun, 1);
    lwt->numelem = vis_GridFun_Number(lwt->gridfun, 4);
    lwt->csys = lwt->mprop = lwt->eprop = nullptr;
    vis_ModelGetHashTable(model, 2100, &lwt->csys);
    vis_ModelGetHashTable(model, 2300, &lwt->eprop);
    vis_ModelGetHashTable(model, 2310, &lwt->mprop);
    // Entry count of a table, 0 for a null one.
    const auto entries = [](vsy_HashTable* table) {
        int count = 0;
        if (table)
            vsy_HashTableCount(table, &count);
        return count;
    };
    vsy_HashTable *lcases = nullptr, *rcases = nullptr, *icases = nullptr, *mcases = nullptr, *nodesets = nullptr,
                  *elemsets = nullptr;
    vis_ModelGetHashTable(model, 2320, &lcases);
    vis_ModelGetHashTable(model, 2330, &rcases);
    vis_ModelGetHashTable(model, 2340, &icases);
    vis_ModelGetHashTable(model, 2550, &mcases);
    vis_ModelGetHashTable(model, 2113, &nodesets);
    vis_ModelGetHashTable(model, 2114, &elemsets);
    if (!lwt->connect) {
        // Everything below refers to nodes and elements through the connectivity.
        lwt->numnode = lwt->numelem = 0;
    }

    char version[64] = {}, date[16] = {}, clock[16] = {};
    int status = 0;
    vsy_VersionText(version);
    vsy_DateText(&status, date);
    vsy_TimeText(&status, clock);
    std::fprintf(lwt->file, "$ %s\n", version);
    Header(lwt, 25, 0, 0, 1);
    std::fprintf(lwt->file, "%s\n", version);
    // Summary card: node and element counts, then entry counts of the mprop, eprop and csys
    // tables.
    Header(lwt, 26, 0, 0, 1, lwt->numnode, lwt->numelem, entries(lwt->mprop), entries(lwt->eprop),
           entries(lwt->csys));
    std::fprintf(lwt->file, "%-12s%8s%12s\n", date, clock, "3.0");
    // Nodes and elements need the connectivity; coordinate systems do not.
    if (lwt->connect) {
        WriteNodes(lwt);
        WriteElements(lwt);
    }
    WriteSystems(lwt);
    if (lwt->connect) {
        // Each kind is written for every case before the next kind starts, so packets are grouped
        // by kind rather than by case.
        Walk(lcases, [&](int c, void* v) { WritePressures(lwt, c, static_cast<vis_LCase*>(v)); });
        Walk(lcases, [&](int c, void* v) { WriteForces(lwt, c, static_cast<vis_LCase*>(v)); });
        Walk(rcases, [&](int c, void* v) { WriteRestraints(lwt, c, static_cast<vis_RCase*>(v)); });
        // Concentrated type 4 is written as packet 10 here, and type 3 as packet 15 below.
        Walk(lcases, [&](int c, void* v) { WriteNodeValues(lwt, 10, c, static_cast<vis_LCase*>(v), 4); });
        Walk(icases, [&](int c, void* v) { WriteInitial(lwt, c, static_cast<vis_ICase*>(v)); });
        Walk(mcases, [&](int c, void* v) { WriteConstraints(lwt, c, static_cast<vis_MCase*>(v)); });
        Walk(lcases, [&](int c, void* v) { WriteNodeValues(lwt, 15, c, static_cast<vis_LCase*>(v), 3); });
        Walk(lcases, [&](int c, void* v) { WriteHeat(lwt, 16, c, static_cast<vis_LCase*>(v)); });
        Walk(lcases, [&](int c, void* v) { WriteHeat(lwt, 17, c, static_cast<vis_LCase*>(v)); });
        if (nodesets || elemsets)
            WriteComponents(lwt, nodesets, elemsets);
    }
    // Packet 99 ends the content; closing then checks for stream errors.
    Header(lwt, 99, 0, 0, 1);
    vis_PatLwt_Close(lwt, kWrite, path);
}
