// The mesh sections of the Abaqus deck: nodes with their transforms, elements with their
// type names, end releases and the heat-boundary section, node, element and face sets,
// and the set of all elements.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

// Names of sets in a deck: "." is not allowed, an empty name takes the set's key.
std::string DeckName(vis_IdTran* set, const char* empty, int key)
{
    // An empty name becomes the prefix followed by the key. For example, set 4 with prefix
    // NODE_SET gives NODE_SET4.
    char name[VIS_NAME_SIZE + 8] = {};
    vis_IdTranGetName(set, name);
    std::string text = name;
    std::replace(text.begin(), text.end(), '.', '_');
    if (text.empty())
        text = empty + std::to_string(key);
    return text;
}

// The stable sort groups nodes by system id and keeps node order within each system. Each system
// then gets one *NSET CIDn, and one *TRANSFORM follows per system.
void WriteTransforms(vis_ABAFwt* fwt, std::FILE* file, std::vector<std::pair<int, int>>& systems)
{
    std::stable_sort(systems.begin(), systems.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    std::fputs("**         Transform node sets\n", file);
    for (std::size_t k = 0; k < systems.size();) {
        std::size_t end = k;
        while (end < systems.size() && systems[end].first == systems[k].first)
            ++end;
        std::fprintf(file, "*NSET, NSET=CID%d\n", systems[k].first);
        for (std::size_t m = k; m < end; ++m) {
            const int id = NodeId(fwt, systems[m].second);
            if (m + 1 == end) {
                std::fprintf(file, "%d\n", id);
            } else {
                std::fprintf(file, "%d,", id);
                // Ids are comma-joined eight to a line. For example, ten nodes give eight ids, a
                // break, then two ids with the last ending the line.
                if ((m - k + 1) % 8 == 0)
                    std::fputs("\n", file);
            }
        }
        k = end;
    }
    std::fputs("**         Transforms\n", file);
    int last = 0;
    for (const auto& [cid, node] : systems) {
        // Equal ids are adjacent after the sort, so each system is written once. last starts at 0,
        // which never occurs because only nonzero ids are collected.
        if (cid == last)
            continue;
        last = cid;
        auto* cs = static_cast<vis_CoordSys*>(Lookup(fwt->csys, cid));
        if (!cs)
            continue;
        double o[3] = {}, d[9] = {};
        vis_CoordSysGetOriginVectorsdv(cs, o, d);
        double values[6];
        // Type 1 writes the first six values of d. Types 2 and 3 write the origin and then the
        // origin plus d[6..8]. Any other type, or an unknown id, gets no *TRANSFORM.
        if (cs->type == 1) {
            std::fprintf(file, "*TRANSFORM, NSET=CID%d, TYPE=R\n", cid);
            std::memcpy(values, d, sizeof values);
        } else if (cs->type == 2 || cs->type == 3) {
            std::fprintf(file, "*TRANSFORM, NSET=CID%d, TYPE=%s\n", cid, cs->type == 2 ? "C" : "S");
            for (int k = 0; k < 3; ++k) {
                values[k] = o[k];
                values[3 + k] = o[k] + d[6 + k];
            }
        } else {
            continue;
        }
        vis_ABAFwt_WriteReals(file, 0, 6, values, 1);
    }
}

// The element's nodes as the deck lists them (a pyramid as a degenerate hexahedron).
struct Written
{
    // These fields describe the previous header written. The -1 values can't match a real feature
    // or count, so the element after a reset always starts a new header.
    int feature = -1, n = -1, pid = 0, cid = 0, mode = 0;
    bool always = true;
};

// Holds a ROTARYI element that is deferred for a node carrying both mass and inertia.
struct Inertia
{
    int pid, cid, node;
};

// Each deferred element takes the next id above maxelemid and gets a header when it is the first
// or when pid or cid changes. Resetting last makes the next ordinary element start its own header,
// since these lines ended the open block.
void FlushInertia(vis_ABAFwt* fwt, std::FILE* file, std::vector<Inertia>& queue, Written& last)
{
    int pid = 0, cid = 0;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const Inertia& r = queue[k];
        if (k == 0 || r.pid != pid || r.cid != cid)
            std::fprintf(file, "*ELEMENT, TYPE=%s, ELSET=PID%d_CID%d\n", "ROTARYI", r.pid, r.cid);
        pid = r.pid;
        cid = r.cid;
        std::fprintf(file, "%d,%d\n", ++fwt->maxelemid, r.node);
    }
    if (!queue.empty())
        last = Written{};
    queue.clear();
}

// Returns false for a null property as well as for any flag other than 1.
bool PropValueSet(vis_EProp* ep, int type)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    return flag == 1;
}

} // namespace

int vis_ABAFwt_FaceNumber(int shape, int face)
{
    static const int table[8][6] = {
        {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}, {1, 2, 3, 4, 0, 0},
        {1, 2, 4, 3, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 5, 4, 0}, {1, 2, 3, 5, 6, 4},
    };
    // A shape or face outside the table gives 0, as do rows filled with 0.
    if (shape < 0 || shape > 7 || face < 1 || face > 6)
        return 0;
    return table[shape][face - 1];
}

// Returns the local node indices of face no (enttype 3) or edge no (otherwise). The result is
// empty when the count exceeds 64 or any index lies outside 0..n-1.
std::vector<int> abafwt::EntNodes(const Elem& e, int enttype, int no)
{
    int num = 0;
    std::vector<int> local(64, 0);
    if (enttype == 3) {
        int fshape = 0, fmaxi = 0, fmaxj = 0;
        vis_ShapeFaceTopo(e.shape, e.maxi, e.maxj, e.maxk, no - 1, &fshape, &fmaxi, &fmaxj);
        int count = 0;
        vis_ShapeNumNode(fshape, fmaxi, fmaxj, 0, &count);
        // For faces, the node count of the face shape is checked before any node is read.
        if (count <= 0 || count > 64)
            return {};
        vis_ShapeFaceNode(e.shape, e.maxi, e.maxj, e.maxk, no - 1, &num, local.data());
    } else {
        vis_ShapeEdgeNum(e.shape, e.maxi, e.maxj, e.maxk, no - 1, &num);
        if (num <= 0 || num > 64)
            return {};
        vis_ShapeEdgeNode(e.shape, e.maxi, e.maxj, e.maxk, no - 1, &num, local.data());
    }
    if (num < 0 || num > 64)
        num = 0;
    local.resize(static_cast<std::size_t>(num));
    for (int v : local)
        if (v < 0 || v >= e.n)
            return {};
    return local;
}

void vis_ABAFwt_WriteNodes(vis_ABAFwt* fwt, std::FILE* file, int analysis)
{
    if (!fwt->connect)
        return;
    // NALL is the default. The callback returns true past any set that does not hold every node
    // with an id, and false once one does, whose name is then kept.
    std::strcpy(fwt->nodesetname, "NALL");
    if (fwt->nodesets)
        vsy_HashTableVisit(fwt->nodesets, false, [&](int key, void* value) {
            auto* set = static_cast<vis_IdTran*>(value);
            int count = 0, withid = 0;
            vis_IdTranCount(set, 0, &count);
            vis_IdTranCount(set, 1, &withid);
            if (count != fwt->numnode || withid != fwt->numnode || count == 0)
                return true;
            const std::string name = DeckName(set, "NODE_SET", key);
            std::snprintf(fwt->nodesetname, sizeof fwt->nodesetname, "%s", name.c_str());
            return false;
        });
    std::fputs("**         Nodes\n", file);
    std::fprintf(file, "*NODE, NSET=%s\n", fwt->nodesetname);
    // maxnodeid covers every node, skipped ones included. vis_ABAFwt_WriteElements later sizes its
    // ids per line from it.
    fwt->maxnodeid = 0;
    std::vector<std::pair<int, int>> systems;
    for (int n = 1; n <= fwt->numnode; ++n) {
        double x[3];
        Coords(fwt, n, x);
        const int id = NodeId(fwt, n);
        if (id > fwt->maxnodeid)
            fwt->maxnodeid = id;
        const int cid = NodeAssoc(fwt, kSystem, n);
        const int type = NodeAssoc(fwt, kFeature, n);
        // Nodes of feature 0 or 2 are neither written nor added to a transform set.
        if (type == 0 || type == 2)
            continue;
        if (cid != 0)
            systems.emplace_back(cid, n);
        char a[20], b[20], c[20];
        vis_ABAFwt_FormatExp(x[0], a);
        vis_ABAFwt_FormatExp(x[1], b);
        vis_ABAFwt_FormatExp(x[2], c);
        std::fprintf(file, "%d,%16s,%16s,%16s\n", id, a, b, c);
    }
    // Transform sets are written only for analysis 1, and only when the system table exists.
    if (!systems.empty() && analysis == 1 && fwt->csys)
        WriteTransforms(fwt, file, systems);
}

// A set is mapped when it holds exactly the elements of one property: its count equals that
// property's element count and every member has the first member's pid. For example, pid 5 on 12
// elements and a set of those 12 gives pid 5 the set's name.
void vis_ABAFwt_MapPropertySetNames(vis_ABAFwt* fwt, int numelem)
{
    if (!fwt->elemsets)
        return;
    std::vector<int> pids(static_cast<std::size_t>(numelem) + 1, 0);
    int maxpid = 0;
    for (int e = 1; e <= numelem; ++e) {
        pids[static_cast<std::size_t>(e)] = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
        maxpid = std::max(maxpid, pids[static_cast<std::size_t>(e)]);
    }
    std::vector<int> counts(static_cast<std::size_t>(maxpid) + 1, 0);
    for (int e = 1; e <= numelem; ++e)
        if (pids[static_cast<std::size_t>(e)] >= 0)
            ++counts[static_cast<std::size_t>(pids[static_cast<std::size_t>(e)])];
    vsy_HashTableVisit(fwt->elemsets, true, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        int count = 0, first = 0;
        vis_IdTranCount(set, 0, &count);
        vis_IdTranGetId(set, 1, &first);
        if (count == 0 || first < 1 || first > numelem)
            return;
        const int pid = pids[static_cast<std::size_t>(first)];
        if (pid < 0 || counts[static_cast<std::size_t>(pid)] != count)
            return;
        for (int k = 1; k <= count; ++k) {
            int e = 0;
            vis_IdTranGetId(set, k, &e);
            if (e < 1 || e > numelem || pids[static_cast<std::size_t>(e)] != pid)
                return;
        }
        const std::string name = DeckName(set, "ELEM_SET", key);
        void* old = nullptr;
        vsy_HashTableLookup(fwt->psetnames, pid, &old);
        // An existing name for the pid is overwritten in its own buffer; otherwise a new buffer is
        // allocated. When several sets match, the last one visited wins.
        auto* text = static_cast<char*>(old ? old : vsy_Malloc(VIS_ABAFWT_NAMELEN));
        if (!text)
            return;
        std::snprintf(text, VIS_ABAFWT_NAMELEN, "%s", name.c_str());
        vsy_HashTableInsert(fwt->psetnames, pid, text);
    });
}

// Without a mapped name the fallback is PIDn, e.g. pid 7 gives PID7.
void vis_ABAFwt_PropertySetName(vis_ABAFwt* fwt, int pid, char* name)
{
    void* found = nullptr;
    vsy_HashTableLookup(fwt->psetnames, pid, &found);
    if (found)
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s", static_cast<const char*>(found));
    else
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "PID%d", pid);
}

void vis_ABAFwt_WriteElements(vis_ABAFwt* fwt, std::FILE* file, int analysis)
{
    if (!fwt->connect)
        return;
    // Names are remapped and thickpids cleared on each call, since this pass rebuilds both.
    vis_ABAFwt_MapPropertySetNames(fwt, fwt->numelem);
    if (fwt->thickpids)
        vsy_IntHashClear(fwt->thickpids);
    auto* thick = static_cast<vis_ElemDat*>(Lookup(fwt->elemdat, 2));
    // Starting at the largest element id lets FlushInertia number its added elements above every
    // existing one.
    fwt->maxelemid = 0;
    for (int e = 1; e <= fwt->numelem; ++e)
        fwt->maxelemid = std::max(fwt->maxelemid, ElemId(fwt, e));
    // digits counts the digits of maxnodeid, capped at 9. perline is 71/(digits+2), kept within
    // 8..16. For example, maxnodeid 12345 gives 5 digits and 10 ids per line.
    int digits = 1;
    for (int v = fwt->maxnodeid; v >= 10 && digits < 9; v /= 10)
        ++digits;
    const int perline = std::max(8, std::min(16, 71 / (digits + 2)));

    std::fputs("**         Elements\n", file);
    Elem el;
    std::vector<int> ids;
    std::vector<Inertia> queue;
    Written last;
    bool releases = false, hbdy = false;
    std::vector<int> pinned;
    for (int e = 1; e <= fwt->numelem; ++e) {
        ReadElem(fwt, e, el);
        // Polygons, polyhedra and negative shapes are not written.
        if (el.shape == VIS_SHAPE_POLYGON || el.shape == VIS_SHAPE_POLYHEDRON || el.shape < 0)
            continue;
        const int feature = ElemAssoc(fwt, kFeature, e);
        // Pending inertia elements are written as soon as a non-mass element arrives, so they
        // never fall inside another element's block.
        if (feature != kMass && !queue.empty())
            FlushInertia(fwt, file, queue, last);
        int shape = el.shape, n = el.n;
        std::vector<int> nodes(el.nodes.begin(), el.nodes.end());
        // The node list is padded to 20 so the pyramid-to-hex conversion has room for the
        // hexahedron's nodes.
        if (shape == VIS_SHAPE_PYR) {
            nodes.resize(std::max<std::size_t>(nodes.size(), 20));
            vis_ShapePyramidToHex(&shape, el.maxi, &n, nodes.data());
        }
        const int eid = ElemId(fwt, e);
        const int planar = ElemAssoc(fwt, kPlanar, e);
        const int special = ElemAssoc(fwt, kSpecial, e);
        int pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
        const int cid = ElemAssoc(fwt, kSystem, e);
        const int pins = ElemAssoc(fwt, kPins, e);
        // For analysis 2, interface elements with special 6 or 37 are written as their first face:
        // pid becomes -1 and nodes become that face's global nodes.
        const bool hbdyelem = feature == kInterface && (special == 6 || special == 37) && analysis == 2;
        if (hbdyelem) {
            pid = -1;
            int num = 0;
            std::vector<int> local(64, 0);
            vis_ShapeFaceNode(el.shape, el.maxi, el.maxj, el.maxk, 0, &num, local.data());
            std::vector<int> face;
            for (int k = 0; k < num && k < 64; ++k)
                if (local[static_cast<std::size_t>(k)] >= 0 && local[static_cast<std::size_t>(k)] < el.n)
                    face.push_back(el.nodes[static_cast<std::size_t>(local[static_cast<std::size_t>(k)])]);
            nodes = face;
            n = static_cast<int>(face.size());
        }
        if (feature == kConstraint)
            continue;
        // Rigid elements of special 0, 1 or 4 are not written. They only set kincoup (special 0)
        // or distcoup (1 or 4).
        if (feature == kRigid && (special == 0 || special == 1 || special == 4)) {
            if (special == 0)
                fwt->kincoup = 1;
            else
                fwt->distcoup = 1;
            continue;
        }
        auto* ep = pid >= 1 ? static_cast<vis_EProp*>(Lookup(fwt->eprop, pid)) : nullptr;

        // The header's TYPE and ELSET part; empty when the element is not written.
        char setname[VIS_ABAFWT_NAMELEN];
        vis_ABAFwt_PropertySetName(fwt, pid, setname);
        char part[2 * VIS_ABAFWT_NAMELEN + 64] = {};
        char type[64] = {};
        bool named = false, enter = false;
        // mode starts from the previous element, so only mass elements change it.
        int mode = last.mode;
        const bool two = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD;
        switch (feature) {
        case kSolid:
            // For example, analysis 1 with a quad, planar 1 and 4 nodes gives CPE4, and an 8-node
            // hexahedron gives C3D8.
            if (analysis == 1)
                std::snprintf(type, sizeof type, "%s%d", two ? (planar == 3 ? "CAX" : planar == 1 ? "CPE" : "CPS") : "C3D", n);
            else
                std::snprintf(type, sizeof type, "%s%d", two ? (planar == 3 ? "DCAX" : "DC2D") : "DC3D", n);
            named = true;
            break;
        case kShell:
            // A shell line gets a type only when planar is 3. Otherwise the type stays empty and
            // the element is skipped below.
            if (shape == VIS_SHAPE_LINE) {
                if (planar == 3)
                    std::snprintf(type, sizeof type, "%s%d", analysis == 1 ? "SAX" : "DSAX", n - 1);
            } else if (analysis == 1) {
                // Node counts other than 3, 4, 6, 8 or 9 give no type, and the element is skipped.
                const char* s = n == 3 ? "S3R" : n == 4 ? "S4R" : n == 6 ? "STRI65" : n == 8 ? "S8R" : n == 9 ? "S9R5" : "";
                std::snprintf(type, sizeof type, "%s", s);
            } else {
                std::snprintf(type, sizeof type, "DS%d", n);
            }
            named = true;
            break;
        case kMembrane:
            if (shape == VIS_SHAPE_LINE) {
                if (planar == 3 && analysis == 1)
                    std::snprintf(type, sizeof type, "MAX%d", n - 1);
            } else {
                std::snprintf(type, sizeof type, "%s%d", analysis == 1 ? "M3D" : "DS", n);
            }
            named = true;
            break;
        case kBeam:
            // For example, a 2-node beam is B31 for analysis 1 and DC1D2 otherwise.
            std::snprintf(type, sizeof type, "%s%d", analysis == 1 ? "B3" : "DC1D", analysis == 1 ? n - 1 : n);
            named = true;
            break;
        case kTruss:
            std::snprintf(part, sizeof part, "TYPE=%s%d, ELSET=%s\n", analysis == 1 ? "T3D" : "DC1D", n, setname);
            enter = true;
            break;
        case kGap:
            // With a system, gaps share a set per pid and cid. Without one, each gap gets its own
            // set named by element id.
            if (cid > 0)
                std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d_CID%d\n", "GAPUNI", pid, cid);
            else
                std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d_ID%d\n", "GAPUNI", pid, eid);
            break;
        case kSpring:
            std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d_CID%d\n",
                          shape == VIS_SHAPE_POINT ? "SPRING1" : "SPRING2", pid, cid);
            break;
        case kRigid:
            std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d_ID%d\n", planar != 0 ? "DCOUP2D" : "DCOUP3D", pid,
                          eid);
            break;
        case kMass: {
            double mass[3] = {};
            if (PropValueSet(ep, 51))
                vis_EPropValueDouble(ep, 51, mass);
            const bool inertia = PropValueSet(ep, 53);
            // A nonzero mass gives mode 1 and queues a ROTARYI when inertia is also set. Inertia
            // alone gives mode 2 and a ROTARYI block here, with no queuing.
            if (mass[0] != 0.0) {
                mode = 1;
                if (inertia)
                    queue.push_back({pid, cid, n > 0 ? NodeId(fwt, nodes[0]) : 0});
            } else if (inertia) {
                mode = 2;
            }
            if (mass[0] == 0.0 && inertia)
                std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d_CID%d\n", "ROTARYI", pid, cid);
            else
                std::snprintf(part, sizeof part, "TYPE=%s, ELSET=PID%d\n", "MASS", pid);
            break;
        }
        case kInterface:
            if (special == 6 || special == 37) {
                if (analysis == 1) {
                    std::snprintf(part, sizeof part, "TYPE=%s%d, ELSET=%s\n", planar == 3 ? "SFMAX" : "SFM3D",
                                  planar == 3 ? n - 1 : n, setname);
                    enter = true;
                } else {
                    // Heat-transfer interfaces all go to PHBDY, whose section is written after the
                    // loop.
                    std::snprintf(part, sizeof part, "TYPE=%s%d, ELSET=PHBDY\n", planar == 3 ? "DSAX" : "DS",
                                  planar == 3 ? n - 1 : n);
                    hbdy = true;
                }
            }
            break;
        default:
            break;
        }
        if (named) {
            if (type[0] == '\0')
                continue; // no element type of the deck's kind
            // A property value 66+shape flagged 1 and holding a non-empty string replaces the
            // derived type name.
            if (ep) {
                int flag = 0;
                vis_EPropValueFlag(ep, 66 + shape, &flag);
                if (flag == 1) {
                    char over[VIS_NAME_SIZE] = {};
                    vis_EPropValueString(ep, 66 + shape, over);
                    if (over[0] != '\0')
                        std::snprintf(type, sizeof type, "%s", over);
                }
            }
            std::snprintf(part, sizeof part, "TYPE=%s, ELSET=%s\n", type, setname);
            enter = true;
        }
        if (part[0] == '\0')
            continue;
        // A new header starts when feature, node count or pid changes. Rigid elements and gaps
        // without a system always start one. Gaps with a system, springs and masses also restart
        // on a cid change, and masses also on a mode change.
        bool header = last.feature != feature || last.n != n || last.pid != pid;
        if (feature == kGap || feature == kRigid)
            header = header || !(feature == kGap && cid > 0) || last.cid != cid;
        if ((feature == kGap && cid > 0) || feature == kSpring || feature == kMass)
            header = header || last.cid != cid;
        if (feature == kMass)
            header = header || last.mode != mode;
        if (header) {
            std::fprintf(file, "*ELEMENT, %s", part);
            // Set names entered here are listed in EALL and skipped by vis_ABAFwt_WriteSets.
            if (enter)
                vsy_IntDictInsert(fwt->esetnames, setname, 1);
            // Only the element that opens a block is checked: its pid is recorded in thickpids
            // when its first thickness value is nonzero.
            if (feature == kShell && thick && fwt->thickpids) {
                int flag = 0;
                vis_ElemDatHasData(thick, e, 1, &flag);
                if (flag) {
                    std::vector<double> t(static_cast<std::size_t>(vis_ElemDat_Length(thick, e, 1)) + 1, 0.0);
                    vis_ElemDatDatadv(thick, e, 1, t.data());
                    if (t[0] != 0.0)
                        vsy_IntHashInsert(fwt->thickpids, pid, 1);
                }
            }
        }
        last.feature = feature;
        last.n = n;
        last.pid = pid;
        last.cid = cid;
        last.mode = mode;
        // For a beam, a negative cid gives a system kind. beamorient keeps the largest value count
        // seen over such beams.
        if (feature == kBeam && cid < 0) {
            const int values = vdm_ElemSysKindValues(-cid);
            fwt->beamorient = std::max(fwt->beamorient, values);
        }
        if (pins != 0) {
            releases = true;
            pinned.push_back(e);
        }
        // Each line starts with the element id and breaks after every perline node ids. For
        // example, perline 8 and 20 nodes break after the 8th and 16th.
        std::fprintf(file, "%d,", eid);
        for (int k = 0; k < n; ++k) {
            std::fprintf(file, k == n - 1 ? " %d\n" : " %d,", NodeId(fwt, nodes[static_cast<std::size_t>(k)]));
            if (k != n - 1 && (k + 1) % perline == 0)
                std::fputs("\n", file);
        }
        if (n == 0)
            std::fputs("\n", file);
    }
    // Inertia still queued after the last element is written here.
    FlushInertia(fwt, file, queue, last);
    if (releases) {
        std::fputs("**         End releases\n", file);
        std::fputs("*RELEASE\n", file);
        static const char* const texts[8] = {"", "M1", "M2", "M1-M2", "T", "M1-T", "M2-T", "ALLM"};
        for (int e : pinned) {
            const int pins = ElemAssoc(fwt, kPins, e);
            for (int end = 1; end <= 2; ++end) {
                // The rotations of the end: bending about 1 and 2, then torsion.
                const int bits = (pins >> (6 * (end - 1) + 3)) & 7;
                // Three bits per end index texts. For example, pins 56 gives 7 at end 1, written
                // as ALLM, and 0 at end 2, which writes nothing.
                if (bits != 0)
                    std::fprintf(file, "%d, S%d, %s\n", ElemId(fwt, e), end, texts[bits]);
            }
        }
    }
    // Written once after all elements, so that the PHBDY set used by heat-boundary elements has a
    // section and material.
    if (hbdy) {
        std::fputs("**         HBDY Section and material\n", file);
        std::fputs("*SHELL SECTION, ELSET=PHBDY, MATERIAL=MHBDY\n", file);
        std::fputs("1.,1\n", file);
        std::fputs("*MATERIAL, NAME=MHBDY\n", file);
        std::fputs("*CONDUCTIVITY, TYPE=ISO\n", file);
        std::fputs("0.,\n", file);
    }
}

void vis_ABAFwt_WriteSets(vis_ABAFwt* fwt, std::FILE* file, int kind)
{
    // kind 1 writes node sets; any other kind writes element sets.
    vsy_HashTable* table = kind == 1 ? fwt->nodesets : fwt->elemsets;
    if (!table)
        return;
    std::fputs(kind == 1 ? "**         Node sets\n" : "**         Element sets\n", file);
    vsy_HashTableVisit(table, true, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        const std::string name = DeckName(set, kind == 1 ? "NODE_SET" : "ELEM_SET", key);
        // The set already named on *NODE is not repeated.
        if (kind == 1 && name == fwt->nodesetname)
            return;
        // Element sets already used as the ELSET of an element block are not written again.
        if (kind != 1) {
            int known = 0;
            vsy_IntDictLookup(fwt->esetnames, name.c_str(), &known);
            if (known)
                return;
        }
        int settype = 0, count = 0;
        vis_IdTranGetType(set, &settype);
        vis_IdTranCount(set, 0, &count);
        // A node set of type 14 becomes a node surface, with each id followed by 1. on its own
        // line.
        const bool surface = kind == 1 && settype == 14;
        int written = 0;
        for (int k = 1; k <= count; ++k) {
            int index = 0;
            vis_IdTranGetId(set, k, &index);
            if (index <= 0)
                continue;
            const int limit = kind == 1 ? fwt->numnode : fwt->numelem;
            if (index > limit)
                continue;
            const int id = kind == 1 ? NodeId(fwt, index) : ElemId(fwt, index);
            const int type = kind == 1 ? NodeAssoc(fwt, kFeature, index) : ElemAssoc(fwt, kFeature, index);
            // Indices out of range, zero ids and feature 0 entries are dropped. The header waits
            // for the first kept entry, so a set with none writes nothing.
            if (id == 0 || type == 0)
                continue;
            if (written == 0) {
                if (surface)
                    std::fprintf(file, "*SURFACE, TYPE=NODE, NAME=%s\n", name.c_str());
                else
                    std::fprintf(file, kind == 1 ? "*NSET, NSET=%s\n" : "*ELSET, ELSET=%s\n", name.c_str());
            }
            std::fprintf(file, "%d,", id);
            ++written;
            if (surface)
                std::fputs("1.\n", file);
            else if (written % 8 == 0)
                std::fputs("\n", file);
        }
        // The closing newline is omitted when the last line already ended at a multiple of eight,
        // including when nothing was written.
        if (!surface && written % 8 != 0)
            std::fputs("\n", file);
    });
}

void vis_ABAFwt_WriteFaceSets(vis_ABAFwt* fwt, std::FILE* file)
{
    if (!fwt->entsets)
        return;
    std::fputs("**         Element Face sets\n", file);
    vsy_HashTableVisit(fwt->entsets, true, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        int parent = 0, child = 0, count = 0;
        vis_IdTranGetEntType(set, &parent, &child);
        // Child type 3 marks faces; any other type is treated as edges.
        const bool faces = child == 3;
        const std::string name = DeckName(set, faces ? "ELEMENT_FACE_SET" : "ELEMENT_EDGE_SET", key);
        vis_IdTranCount(set, 0, &count);
        bool any = false;
        for (int k = 1; k <= count; ++k) {
            int e = 0, no = 0;
            vis_IdTranGetId(set, k, &e);
            vis_IdTranGetEnt(set, k, &no);
            if (e < 1 || e > fwt->numelem)
                continue;
            const int id = ElemId(fwt, e);
            if (id == 0)
                continue;
            // The header comes with the first valid element. Features other than solid, shell or
            // membrane add no data line.
            if (!any)
                std::fprintf(file, "*SURFACE, TYPE=ELEMENT, NAME=%s\n", name.c_str());
            any = true;
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature == kSolid) {
                int shape = 0, maxi = 0, maxj = 0, maxk = 0;
                vis_ConnectTopology(fwt->connect, e, &shape, &maxi, &maxj, &maxk);
                std::fprintf(file, "%d,S%d\n", id, vis_ABAFwt_FaceNumber(shape, no));
            } else if (feature == kShell || feature == kMembrane) {
                // Shell faces write SPOS whatever their number, while edges keep their own number
                // as En.
                if (faces)
                    std::fprintf(file, "%d,SPOS\n", id);
                else
                    std::fprintf(file, "%d,E%d\n", id, no);
            }
        }
    });
}

void vis_ABAFwt_WriteAllElementSet(vis_ABAFwt* fwt, std::FILE* file)
{
    // alleset makes this run once per writer.
    if (fwt->alleset)
        return;
    fwt->alleset = 1;
    bool exists = false;
    if (fwt->elemsets)
        vsy_HashTableVisit(fwt->elemsets, false, [&](int, void* value) {
            char name[VIS_NAME_SIZE + 8] = {};
            vis_IdTranGetName(static_cast<vis_IdTran*>(value), name);
            // exists follows each visited set. The callback returns false when a set named EALL is
            // found, so the flag stays true.
            exists = std::strcmp(name, "EALL") == 0;
            return !exists;
        });
    if (exists)
        return;
    std::fputs("**         All elements set\n", file);
    // The data lines name sets, which GENERATE (ranges of numbers) would refuse.
    std::fputs("*ELSET, ELSET=EALL\n", file);
    // EALL lists every set name entered by vis_ABAFwt_WriteElements, one per line, so that
    // function must run first.
    vsy_IntDictInitIter(fwt->esetnames);
    for (;;) {
        const char* name = nullptr;
        int value = 0;
        vsy_IntDictNextIter(fwt->esetnames, &name, &value);
        if (!name)
            break;
        std::fprintf(file, "%s\n", name);
    }
}
