/*
 * Turns a kit model into one LS-DYNA keyword file in a single pass. vis_D3DFwtWriteModel opens the
 * file and stores the grid function, connectivity and model tables in the writer. It then calls
 * the section writers in a fixed order, each appending cards to the shared FILE. The helpers in
 * the anonymous namespace read node and element data from the stored connectivity and grid
 * function, and every real goes through vis_D3DFwt_PutReal. Nodes must be written before elements,
 * because WriteNodes records the largest node id and beam orientation nodes are numbered above it.
 */
#include "kit/writers/lsdyna/vis_D3DFwt.h"

#include <cstring>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

const char* const kWrite = "vis_D3DFwtWriteModel";

enum {
    kFeature = 0,     // element association: the element's feature
    kSystem = 4,      // element association: its element system
    kFormulation = 25 // element association: planar or axisymmetric formulation
};

// Values of the kFeature association. kShell and kShell2 both produce shell cards and share a set
// list, but each starts its own *ELEMENT_SHELL keyword because their feature values differ.
enum { kSolid = 1, kShell = 2, kShell2 = 3, kBeam = 4, kMass = 13 };

int NodeKind(vis_D3DFwt* fwt, int node)
{
    int kind = 0;
    // Class association of one node. WriteNodes passes over kinds 0 and 2, while sets and
    // restraints drop only kind 0.
    vis_ConnectNodeAssoc(fwt->connect, VIS_ASSOC_CLASS, 1, &node, &kind);
    return kind;
}

int ElemAssoc(vis_D3DFwt* fwt, int type, int element)
{
    int value = 0;
    vis_ConnectElemAssoc(fwt->connect, type, 1, &element, &value);
    return value;
}

int NodeId(vis_D3DFwt* fwt, int index)
{
    // Index 0 is returned as 0 without a lookup, so an empty node slot stays 0 in the output.
    int id = index;
    if (index != 0)
        vis_GridFunNodeId(fwt->gridfun, fwt->nodeflag, 1, &index, &id);
    return id;
}

int ElemId(vis_D3DFwt* fwt, int index)
{
    int id = index;
    // Unlike NodeId, every index, including 0, goes through the grid function.
    vis_GridFunElemId(fwt->gridfun, fwt->elemflag, 1, &index, &id);
    return id;
}

void Coords(vis_D3DFwt* fwt, int node, double x[3])
{
    // Zeroed first so that all three entries hold defined values before the connectivity fills in
    // the node's coordinates.
    x[0] = x[1] = x[2] = 0.0;
    vis_ConnectCoordsdv(fwt->connect, 1, &node, x);
}

void NodeCard(vis_D3DFwt* fwt, int id, const double x[3])
{
    // One *NODE card: the id in eight columns, then x, y and z in 16-column real fields, 56
    // columns in all.
    std::fprintf(fwt->file, "%8d", id);
    for (int k = 0; k < 3; ++k)
        vis_D3DFwt_PutReal(fwt, x[k], 16);
    std::fputc('\n', fwt->file);
}

void* Lookup(vsy_HashTable* table, int key)
{
    // A null table gives null, so callers treat an absent table the same as an absent key.
    void* value = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

// ------------------------------------------------------------------ systems and nodes

void WriteSystems(vis_D3DFwt* fwt)
{
    std::fputs("$***       Coordinate systems\n", fwt->file);
    std::fputs("*DEFINE_COORDINATE_SYSTEM\n", fwt->file);
    // Walks the table until the iterator returns a null value. Each system takes two cards: its
    // key, its origin and the point origin plus the first vector, then origin plus the second
    // vector. The last three entries of d are never written.
    vsy_HashTableInitIter(fwt->csys);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(fwt->csys, &key, &value);
        if (!value)
            break;
        double o[3] = {}, d[9] = {};
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(value), o, d);
        std::fprintf(fwt->file, "%10d", key);
        for (int k = 0; k < 3; ++k)
            vis_D3DFwt_PutReal(fwt, o[k], 10);
        for (int k = 0; k < 3; ++k)
            vis_D3DFwt_PutReal(fwt, o[k] + d[k], 10);
        std::fputc('\n', fwt->file);
        for (int k = 0; k < 3; ++k)
            vis_D3DFwt_PutReal(fwt, o[k] + d[3 + k], 10);
        std::fputc('\n', fwt->file);
    }
}

void WriteNodes(vis_D3DFwt* fwt)
{
    std::fputs("$***       Nodes\n", fwt->file);
    std::fputs("*NODE\n", fwt->file);
    // The maximum id is taken over every node, including the ones skipped below, so an orientation
    // node added later cannot reuse any node's id.
    for (int n = 1; n <= fwt->numnode; ++n) {
        const int id = NodeId(fwt, n);
        if (id > fwt->maxnodeid)
            fwt->maxnodeid = id;
        const int kind = NodeKind(fwt, n);
        if (kind == 0 || kind == 2)
            continue;
        double x[3];
        Coords(fwt, n, x);
        NodeCard(fwt, id, x);
    }
}

// ------------------------------------------------------------------ elements

// The beam's orientation node: one unit along the local y axis from its first node, from
// the element's vector (element data of key 28); 0 when the element has none.
int OrientationNode(vis_D3DFwt* fwt, vis_ElemDat* vectors, int element, int maxi, const int* nodes, int n)
{
    // With no element data table, or no vector on this element, the result is 0 and nothing is
    // written.
    if (!vectors)
        return 0;
    int flag = 0;
    vis_ElemDatHasData(vectors, element, 1, &flag);
    if (!flag)
        return 0;
    // Three extra zeros pad the buffer beyond the length the element data reports.
    std::vector<double> data(static_cast<std::size_t>(vis_ElemDat_Length(vectors, element, 1)) + 3, 0.0);
    vis_ElemDatDatadv(vectors, element, 1, data.data());
    std::vector<double> x(3 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        Coords(fwt, nodes[k], &x[3 * static_cast<std::size_t>(k)]);
    double r[3] = {};
    // The direction cosines are evaluated at the parametric center of the line, r[0].
    vis_ShapeCenterdv(VIS_SHAPE_LINE, r);
    double cosines[9];
    vis_DirCosLine(maxi, ElemAssoc(fwt, kSystem, element), data.data(), 0.0, x.data(), r[0], cosines);
    // The second row of the cosine matrix is the local y axis. For example, a first node at
    // (1,2,0) with y axis (0,0,1) gives the point (1,2,1).
    const double p[3] = {x[0] + cosines[3], x[1] + cosines[4], x[2] + cosines[5]};
    ++fwt->nodecount;
    // Both counters advance. With node ids up to 500, the first new node is 501 and the next is
    // 502.
    const int id = ++fwt->maxnodeid;
    std::fputs("*NODE\n", fwt->file);
    NodeCard(fwt, id, p);
    return id;
}

double MassOf(vis_D3DFwt* fwt, int element)
{
    double mass = 0.0;
    // The mass is value 51 of the element's property; with no property the mass stays 0.0.
    if (auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, ElemAssoc(fwt, VIS_ASSOC_PROPERTY, element))))
        vis_EPropValueDouble(ep, 51, &mass);
    return mass;
}

void WriteElements(vis_D3DFwt* fwt)
{
    std::fputs("$***       Elements\n", fwt->file);
    int maxnode = 0;
    vis_ConnectMaxElemNode(fwt->connect, &maxnode);
    // The buffer has at least 20 slots, because the connectivity fills up to its reported maximum;
    // ids is sized to match.
    std::vector<int> nodes(static_cast<std::size_t>(maxnode < 20 ? 20 : maxnode));
    std::vector<int> ids(nodes.size());
    auto* vectors = static_cast<vis_ElemDat*>(Lookup(fwt->elemdat, 28));
    // Set back to -1 whenever another keyword intervenes, so the element keyword is written again
    // afterwards.
    int last = -1; // the feature of the keyword in force
    for (int e = 1; e <= fwt->numelem; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(fwt->connect, e, &shape, &maxi, &maxj, &maxk);
        if (shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON || shape < 0)
            continue;
        // An order of 0 is treated as linear, so the maxi == 2 tests below accept it.
        if (maxi == 0)
            maxi = 2;
        const int feature = ElemAssoc(fwt, kFeature, e);
        // Elements with a nonzero formulation, or of feature 0, 10 or 11, are not written.
        if (ElemAssoc(fwt, kFormulation, e) != 0 || feature == 0 || feature == 10 || feature == 11)
            continue;
        int n = 0;
        vis_ConnectElemNode(fwt->connect, e, &n, nodes.data());
        for (int k = 0; k < n; ++k)
            ids[static_cast<std::size_t>(k)] = NodeId(fwt, nodes[static_cast<std::size_t>(k)]);
        const int eid = ElemId(fwt, e), pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
        // N is one-based: N(1) is the user id of the element's first node.
        const auto N = [&](int k) { return ids[static_cast<std::size_t>(k - 1)]; };
        const auto keyword = [&](int f, const char* text) {
            if (f != last)
                std::fputs(text, fwt->file);
            last = f;
        };
        if (feature == kSolid) {
            int list[10] = {};
            int count = 8;
            // Linear hex, tet, pyramid and wedge become eight-node cards, and a ten-node quadratic
            // tet keeps all ten nodes. Any other solid is skipped before its keyword is written,
            // so it cannot print a keyword with no element under it.
            if (maxi == 2 && shape == VIS_SHAPE_HEX) {
                for (int k = 0; k < 8; ++k)
                    list[k] = N(k + 1);
            } else if (maxi == 2 && shape == VIS_SHAPE_TET) {
                const int l[8] = {N(1), N(2), N(3), N(4), N(4), N(4), N(4), N(4)};
                std::memcpy(list, l, sizeof l);
            } else if (maxi == 2 && shape == VIS_SHAPE_PYR) {
                const int l[8] = {N(1), N(2), N(3), N(4), N(5), N(5), N(5), N(5)};
                std::memcpy(list, l, sizeof l);
            } else if (maxi == 2 && shape == VIS_SHAPE_WED) {
                const int l[8] = {N(4), N(5), N(2), N(1), N(6), N(6), N(3), N(3)};
                std::memcpy(list, l, sizeof l);
            } else if (maxi == 3 && shape == VIS_SHAPE_TET && n == 10) {
                for (int k = 0; k < 10; ++k)
                    list[k] = N(k + 1);
                count = 10;
            } else {
                continue;
            }
            keyword(feature, "*ELEMENT_SOLID\n");
            // Eight nodes fit on one card after eid and pid; ten nodes move to a second card.
            if (count == 8) {
                std::fprintf(fwt->file, "%8d%8d", eid, pid);
                for (int k = 0; k < 8; ++k)
                    std::fprintf(fwt->file, "%8d", list[k]);
                std::fputc('\n', fwt->file);
            } else {
                std::fprintf(fwt->file, "%8d%8d\n", eid, pid);
                for (int k = 0; k < 10; ++k)
                    std::fprintf(fwt->file, "%8d", list[k]);
                std::fputc('\n', fwt->file);
            }
        } else if (feature == kShell || feature == kShell2) {
            if (maxi != 2 || (shape != VIS_SHAPE_TRI && shape != VIS_SHAPE_QUAD))
                continue;
            keyword(feature, "*ELEMENT_SHELL\n");
            // A triangle repeats its third node as the fourth: nodes 7, 8, 9 are written 7 8 9 9.
            std::fprintf(fwt->file, "%8d%8d%8d%8d%8d%8d\n", eid, pid, N(1), N(2), N(3),
                         shape == VIS_SHAPE_TRI ? N(3) : N(4));
        } else if (feature == kBeam) {
            if (maxi != 2 || shape != VIS_SHAPE_LINE)
                continue;
            // Kit indices, not ids, are passed here because OrientationNode reads their
            // coordinates.
            int third = OrientationNode(fwt, vectors, e, maxi, nodes.data(), n);
            if (third != 0) {
                last = -1; // the *NODE block ends the element keyword
            } else {
                // The orientation node the model names for the beam, if any.
                const int orient = ElemAssoc(fwt, VIS_ASSOC_ORIENTNODE, e);
                // An orientation association outside 1..numnode gives no third node, and the card
                // has four fields.
                third = orient > 0 && orient <= fwt->numnode ? NodeId(fwt, orient) : 0;
            }
            keyword(feature, "*ELEMENT_BEAM\n");
            if (third != 0)
                std::fprintf(fwt->file, "%8d%8d%8d%8d%8d\n", eid, pid, N(1), N(2), third);
            else
                std::fprintf(fwt->file, "%8d%8d%8d%8d\n", eid, pid, N(1), N(2));
        } else if (feature == kMass) {
            // A mass element needs at least one node. Its card holds eid, the node id and the mass
            // in a 16-column field.
            if (n < 1)
                continue;
            keyword(feature, "*ELEMENT_MASS\n");
            std::fprintf(fwt->file, "%8d%8d", eid, N(1));
            vis_D3DFwt_PutReal(fwt, MassOf(fwt, e), 16);
            std::fputc('\n', fwt->file);
        }
    }
}

// ------------------------------------------------------------------ parts and materials

void WriteParts(vis_D3DFwt* fwt)
{
    std::fputs("$***       Element properties\n", fwt->file);
    // One *PART per element property. The second card holds pid twice, then the material id read
    // from integer value 0. Class 1 adds a solid section, class 2 a shell section, and any other
    // class adds none.
    vsy_HashTableInitIter(fwt->eprop);
    for (;;) {
        int pid = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(fwt->eprop, &pid, &value);
        if (!value)
            break;
        auto* ep = static_cast<vis_EProp*>(value);
        char name[VIS_NAME_SIZE] = {};
        vis_EPropGetName(ep, name);
        int mid = 0, eclass = 0;
        vis_EPropValueInteger(ep, 0, &mid);
        vis_EPropGetClass(ep, &eclass);
        std::fputs("*PART\n", fwt->file);
        if (name[0] != '\0')
            std::fprintf(fwt->file, "%s\n", name);
        else
            std::fprintf(fwt->file, "element property %d\n", pid);
        std::fprintf(fwt->file, "%10d%10d%10d\n", pid, pid, mid);
        if (eclass == 1) {
            std::fprintf(fwt->file, "*SECTION_SOLID\n%10d\n", pid);
        } else if (eclass == 2) {
            // shear is initialised before value 9 is read into it; value 7 fills the four entries
            // of t and value 11 fills nsm. The second section card writes t, a zero and nsm.
            double shear = 0.8333333333333334, t[4] = {}, nsm = 0.0;
            vis_EPropValueDouble(ep, 9, &shear);
            vis_EPropValueDouble(ep, 7, t);
            vis_EPropValueDouble(ep, 11, &nsm);
            std::fprintf(fwt->file, "*SECTION_SHELL\n%10d%10d", pid, 2);
            vis_D3DFwt_PutReal(fwt, shear, 10);
            std::fputc('\n', fwt->file);
            for (double v : t)
                vis_D3DFwt_PutReal(fwt, v, 10);
            vis_D3DFwt_PutReal(fwt, 0.0, 10);
            vis_D3DFwt_PutReal(fwt, nsm, 10);
            std::fputc('\n', fwt->file);
        }
    }
}

// A material value given as a number; 0 when it is missing or given by a curve.
double MaterialValue(vis_MProp* mp, int type)
{
    int flag = 0;
    // Only flag 1 reads the number; every other flag leaves 0.0.
    vis_MPropValueFlag(mp, type, &flag);
    double value = 0.0;
    if (flag == 1)
        vis_MPropValueDouble(mp, type, &value);
    return value;
}

void WriteMaterials(vis_D3DFwt* fwt)
{
    std::fputs("$***       Material properties\n", fwt->file);
    vsy_HashTableInitIter(fwt->mprop);
    for (;;) {
        int mid = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(fwt->mprop, &mid, &value);
        if (!value)
            break;
        auto* mp = static_cast<vis_MProp*>(value);
        // Only materials of type 0 are written. Each gets mid and values 0, 1 and 2 in 10-column
        // fields.
        if (mp->type != 0)
            continue;
        std::fprintf(fwt->file, "*MAT_ELASTIC\n%10d", mid);
        for (int type : {0, 1, 2})
            vis_D3DFwt_PutReal(fwt, MaterialValue(mp, type), 10);
        std::fputc('\n', fwt->file);
    }
}

// ------------------------------------------------------------------ sets

// Ids written eight (with a leading word, seven) to a card of ten-column fields.
void IdCards(vis_D3DFwt* fwt, const std::vector<int>& ids, const char* word)
{
    // For example, 17 ids with "ELEM" give cards of 7, 7 and 3 ids, each led by the word in 10
    // left-aligned columns; without a word they give 8, 8 and 1. An empty list writes nothing.
    const std::size_t per = word ? 7 : 8;
    for (std::size_t k = 0; k < ids.size(); k += per) {
        if (word)
            std::fprintf(fwt->file, "%-10s", word);
        for (std::size_t m = k; m < k + per && m < ids.size(); ++m)
            std::fprintf(fwt->file, "%10d", ids[m]);
        std::fputc('\n', fwt->file);
    }
}

void WriteNodeSets(vis_D3DFwt* fwt)
{
    std::fputs("$***       Node sets\n", fwt->file);
    vsy_HashTableInitIter(fwt->nodesets);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(fwt->nodesets, &key, &value);
        if (!value)
            break;
        auto* set = static_cast<vis_IdTran*>(value);
        int count = 0;
        vis_IdTranCount(set, 0, &count);
        std::vector<int> ids;
        for (int k = 1; k <= count; ++k) {
            int node = 0;
            vis_IdTranGetId(set, k, &node);
            // Members outside 1..numnode, or of node kind 0, are dropped. A set with no members
            // left writes no cards at all.
            if (node >= 1 && node <= fwt->numnode && NodeKind(fwt, node) != 0)
                ids.push_back(NodeId(fwt, node));
        }
        if (ids.empty())
            continue;
        char name[VIS_NAME_SIZE] = {};
        vis_IdTranGetName(set, name);
        std::fputs("*SET_NODE_LIST_TITLE\n", fwt->file);
        if (name[0] != '\0')
            std::fprintf(fwt->file, "%s\n", name);
        else
            std::fprintf(fwt->file, "NODE_SET%d\n", key);
        // The hash key is written as the set id, with NODE_SET<key> as the title when the set has
        // no name.
        std::fprintf(fwt->file, "%10d\n", key);
        IdCards(fwt, ids, nullptr);
    }
}

void WriteElemSets(vis_D3DFwt* fwt)
{
    std::fputs("$***       Element sets\n", fwt->file);
    vsy_HashTableInitIter(fwt->elemsets);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(fwt->elemsets, &key, &value);
        if (!value)
            break;
        auto* set = static_cast<vis_IdTran*>(value);
        int count = 0;
        vis_IdTranCount(set, 0, &count);
        std::vector<int> shells, solids, beams;
        for (int k = 1; k <= count; ++k) {
            int e = 0;
            vis_IdTranGetId(set, k, &e);
            if (e < 1 || e > fwt->numelem)
                continue;
            // Members outside 1..numelem are dropped, and mass elements and elements of any other
            // feature go into no list.
            const int feature = ElemAssoc(fwt, kFeature, e);
            std::vector<int>* into = feature == kSolid                        ? &solids
                                     : feature == kShell || feature == kShell2 ? &shells
                                     : feature == kBeam                        ? &beams
                                                                               : nullptr;
            if (into)
                into->push_back(ElemId(fwt, e));
        }
        char name[VIS_NAME_SIZE] = {};
        vis_IdTranGetName(set, name);
        // The $ comment line with the set's name appears only when at least one list has members.
        // Every list of the set is written under the same key.
        if (!shells.empty() || !solids.empty() || !beams.empty()) {
            if (name[0] != '\0')
                std::fprintf(fwt->file, "$ %s\n", name);
            else
                std::fprintf(fwt->file, "$ ELEM_SET%d\n", key);
        }
        if (!shells.empty()) {
            std::fprintf(fwt->file, "*SET_SHELL_LIST\n%10d\n", key);
            IdCards(fwt, shells, nullptr);
        }
        if (!solids.empty()) {
            std::fprintf(fwt->file, "*SET_SOLID_GENERAL\n%10d\n", key);
            IdCards(fwt, solids, "ELEM");
        }
        if (!beams.empty()) {
            std::fprintf(fwt->file, "*SET_BEAM_GENERAL\n%10d\n", key);
            IdCards(fwt, beams, "ELEM");
        }
    }
}

// ------------------------------------------------------------------ restraints and loads

void WriteRestraints(vis_D3DFwt* fwt, int key)
{
    std::fputs("$***       Restraints\n", fwt->file);
    // The restraint case key comes from the solution property. A missing case leaves only the
    // section comment line.
    auto* rcase = static_cast<vis_RCase*>(Lookup(fwt->rcase, key));
    if (!rcase)
        return;
    int max = 0;
    vis_RCaseSPCMax(rcase, &max);
    // Capped at numnode so that NodeKind and NodeId see only valid indices.
    if (max > fwt->numnode)
        max = fwt->numnode;
    bool first = true;
    for (int n = 1; n <= max; ++n) {
        int count = 0, tags[VIS_RCASE_MAXTAG];
        vis_RCaseSPCTag(rcase, n, &count, tags);
        if (count == 0 || NodeKind(fwt, n) == 0)
            continue;
        int dof[6] = {};
        bool any = false;
        for (int k = 0; k < count; ++k) {
            const int tag = tags[k];
            if (tag < 1 || tag > 6)
                continue;
            int type = 0, master = 0;
            double values[4] = {};
            vis_RCaseSPCdv(rcase, n, tag, &type, values, &master);
            // A tag counts as fixed when its type is 1 or its first value is 0.0; any other type
            // with a nonzero value leaves that degree of freedom free.
            if (type == 1 || values[0] == 0.0) {
                dof[tag - 1] = 1;
                any = true;
            }
        }
        if (!any)
            continue;
        // The keyword is written once, before the first node that has a fixed degree of freedom.
        if (first)
            std::fputs("*BOUNDARY_SPC_NODE\n", fwt->file);
        first = false;
        // The card holds the node id, a 0 and six flags ordered by tag. For example, tags 1, 2 and
        // 3 give 1 1 1 0 0 0.
        std::fprintf(fwt->file, "%10d%10d", NodeId(fwt, n), 0);
        for (int d : dof)
            std::fprintf(fwt->file, "%10d", d);
        std::fputc('\n', fwt->file);
    }
}

void WritePressures(vis_D3DFwt* fwt, int key)
{
    std::fputs("$***       Loads\n", fwt->file);
    auto* lcase = static_cast<vis_LCase*>(Lookup(fwt->lcase, key));
    if (!lcase)
        return;
    int max = 0;
    // The largest element carrying face loads, capped at numelem.
    vis_LCaseDistMax(lcase, 3, 2, &max);
    if (max > fwt->numelem)
        max = fwt->numelem;
    bool first = true;
    int maxnode = 0;
    vis_ConnectMaxElemNode(fwt->connect, &maxnode);
    std::vector<int> nodes(static_cast<std::size_t>(maxnode) + 20);
    std::vector<double> values(static_cast<std::size_t>(maxnode) + 20, 0.0);
    for (int e = 1; e <= max; ++e) {
        int mask = 0;
        vis_LCaseDistFlag(lcase, 3, e, 2, &mask);
        if (mask == 0 || ElemAssoc(fwt, kFeature, e) == 0)
            continue;
        if (first) {
            // The curve is defined once per writer, with an id one above the largest time-curve
            // key. For example, curves keyed up to 5 give curve 6.
            if (fwt->loadcurve == 0) {
                fwt->loadcurve = fwt->maxcurveid + 1;
                std::fprintf(fwt->file, "*DEFINE_CURVE\n%10d%10d%10f%10f%10f%10f\n", fwt->loadcurve, 0, 1.0, 1.0, 0.0,
                             1.0);
            }
            std::fputs("*LOAD_SEGMENT\n", fwt->file);
            first = false;
        }
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(fwt->connect, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNode(fwt->connect, e, &n, nodes.data());
        // Bit f-1 of the mask selects face f, so a mask of 5 writes faces 1 and 3.
        for (int f = 1; f <= 32; ++f) {
            if (!(static_cast<unsigned>(mask) & (1u << (f - 1))))
                continue;
            int num = 0, corners[8] = {};
            // Faces are numbered from 0 here, while the load case numbers them from 1.
            vis_ShapeFaceCorn(shape, maxi, maxj, maxk, f - 1, &num, corners);
            if (num == 0)
                continue;
            // The first value of the face becomes the segment's load value.
            vis_LCaseDistdv(lcase, 3, e, f, 2, 0, values.data());
            std::fprintf(fwt->file, "%10d%10f%10f", fwt->loadcurve, values[0], 0.0);
            for (int k = 0; k < 4; ++k) {
                // A face with fewer than four corners repeats its last one, so triangle corners c0
                // c1 c2 are written c0 c1 c2 c2. A corner outside the element's node list is
                // written as 0.
                const int local = corners[k < num ? k : num - 1]; // from 0
                std::fprintf(fwt->file, "%10d", local >= 0 && local < n ? NodeId(fwt, nodes[local]) : 0);
            }
            std::fputc('\n', fwt->file);
        }
    }
}

} // namespace

vis_D3DFwt* vis_D3DFwtBegin()
{
    auto* fwt = static_cast<vis_D3DFwt*>(vsy_Malloc(sizeof(vis_D3DFwt)));
    if (!fwt) {
        vsy_ErrorReport("D3DFwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    // Zero-filled, so the error code is 0, every pointer is null and every counter is 0 until
    // vis_D3DFwtWriteModel sets them.
    std::memset(fwt, 0, sizeof *fwt);
    return fwt;
}

void vis_D3DFwtEnd(vis_D3DFwt* fwt)
{
    vsy_ObjectEnd(fwt);
}

void vis_D3DFwt_PutReal(vis_D3DFwt* fwt, double value, int w)
{
    char text[40];
    vis_FormatReal(value, w, 1, 1, text);
    // With w = 10, a 7-character text is right-aligned in 9 columns and followed by a blank. A 9-
    // or 10-character text fills all 10 columns, and a longer one is written in full.
    if (static_cast<int>(std::strlen(text)) <= w - 2)
        std::fprintf(fwt->file, "%*s ", w - 1, text);
    else
        std::fprintf(fwt->file, "%*s", w, text);
}

void vis_D3DFwtWriteModel(vis_D3DFwt* fwt, vis_Model* model, const char* path)
{
    // The file is opened first; if that fails, nothing else in the writer is touched.
    fwt->file = vsy_FileOpen(path, "w");
    if (!fwt->file) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, 2070, &object);
    // The objects fetched under 2070 and 2080 serve as the grid function and the connectivity. A
    // null model leaves both null, so the check below returns.
    fwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    if (model)
        vis_ModelGetObject(model, 2080, &object);
    fwt->connect = static_cast<vis_Connect*>(object);
    if (!fwt->gridfun) {
        // The file is closed empty and the stream pointer is cleared.
        std::fclose(fwt->file);
        fwt->file = nullptr;
        fwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    fwt->nodeflag = fwt->elemflag = 0;
    // The flags set here choose between user ids and indices in NodeId and ElemId.
    vis_GridFunDupIds(fwt->gridfun, &fwt->nodeflag, &fwt->elemflag);
    fwt->numnode = vis_GridFun_Number(fwt->gridfun, 1);
    fwt->numelem = vis_GridFun_Number(fwt->gridfun, 4);
    // Without connectivity both counts are zero, so every node and element loop does nothing.
    if (!fwt->connect)
        fwt->numnode = fwt->numelem = 0;
    // Starts at the node count and grows by one for each orientation node.
    fwt->nodecount = fwt->numnode;
    fwt->maxnodeid = 0;
    vis_ModelGetHashTable(model, 2100, &fwt->csys);
    vis_ModelGetHashTable(model, 2310, &fwt->mprop);
    vis_ModelGetHashTable(model, 2300, &fwt->eprop);
    vis_ModelGetHashTable(model, 2540, &fwt->elemdat);
    vis_ModelGetHashTable(model, 2320, &fwt->lcase);
    vis_ModelGetHashTable(model, 2330, &fwt->rcase);
    vis_ModelGetHashTable(model, 2550, &fwt->mcase);
    vis_ModelGetHashTable(model, 2560, &fwt->tcurve);
    vis_ModelGetHashTable(model, 2340, &fwt->icase);
    vis_ModelGetHashTable(model, 2113, &fwt->nodesets);
    vis_ModelGetHashTable(model, 2114, &fwt->elemsets);
    vis_ModelGetList(model, 2280, &fwt->sprop);
    fwt->maxcurveid = 0;
    // maxcurveid is the largest time-curve key, or 0 when there is no table.
    if (fwt->tcurve)
        vsy_HashTableMaxKey(fwt->tcurve, &fwt->maxcurveid);
    fwt->loadcurve = 0;

    vis_SProp* sprop = nullptr;
    if (fwt->sprop) {
        void* entry = nullptr;
        int maxindex = -1;
        vsy_ListMaxIndex(fwt->sprop, &maxindex);
        // Only the first list entry, index 1, is used as the solution property.
        if (maxindex >= 1)
            vsy_ListGet(fwt->sprop, 1, &entry);
        sprop = static_cast<vis_SProp*>(entry);
    }
    char title[VIS_NAME_SIZE + 256] = {};
    if (sprop)
        vis_SPropValueString(sprop, 19, title);

    char version[64] = {};
    vsy_VersionText(version);
    std::fprintf(fwt->file, "$ %s\n*KEYWORD\n", version);
    if (title[0] != '\0')
        std::fprintf(fwt->file, "*TITLE\n%s\n", title);
    if (fwt->csys)
        WriteSystems(fwt);
    // WriteNodes must run before WriteElements so that maxnodeid is known before orientation nodes
    // are numbered.
    if (fwt->connect) {
        WriteNodes(fwt);
        WriteElements(fwt);
    }
    if (fwt->eprop)
        WriteParts(fwt);
    if (fwt->mprop)
        WriteMaterials(fwt);
    if (fwt->connect && fwt->nodesets)
        WriteNodeSets(fwt);
    if (fwt->connect && fwt->elemsets)
        WriteElemSets(fwt);
    if (sprop) {
        int rkey = 0, nload = 0;
        // Integer value 8 is the restraint case key, value 2 the number of load-case ids and value
        // 3 the ids themselves. Only the first id is used, and 0 means no load case.
        vis_SPropValueInteger(sprop, 8, &rkey);
        if (fwt->rcase && fwt->connect)
            WriteRestraints(fwt, rkey);
        vis_SPropValueInteger(sprop, 2, &nload);
        if (nload > 0 && fwt->lcase && fwt->connect) {
            std::vector<int> ids(static_cast<std::size_t>(nload), 0);
            vis_SPropValueInteger(sprop, 3, ids.data());
            if (ids[0] != 0)
                WritePressures(fwt, ids[0]);
        }
    }
    std::fputs("*END\n", fwt->file);
    // The stream's error state is read before fclose, since the stream cannot be queried after it
    // is closed. A failing close is reported in the same way.
    const bool failed = std::ferror(fwt->file) != 0;
    const bool closed = std::fclose(fwt->file) == 0;
    fwt->file = nullptr;
    if (failed || !closed) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
    }
}
