// The property sections of the Abaqus deck: couplings made from rigid elements, sections
// of the element properties with their orientations, springs, masses, gaps with their
// surface behaviour, beam normals and nodal thicknesses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

using FaceSetNodes = std::vector<std::pair<std::string, std::vector<int>>>;

// True only when the property reports flag 1 for this value type; a null property or any other
// flag gives false, and Real and Int return zero in that case.
bool Set(vis_EProp* ep, int type)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    return flag == 1;
}

// Returns element `at` of a real property value, or 0.0 when the value is unset. The buffer holds
// nval*max(rows,1) doubles, at least one, plus a spare slot. For example, nval=2 and rows=0 gives
// three doubles, so `at` 2 reads the zeroed spare and `at` 5 returns 0.0.
double Real(vis_EProp* ep, int type, int at = 0)
{
    if (!Set(ep, type))
        return 0.0;
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    std::vector<double> v(static_cast<std::size_t>(std::max(1, nval * std::max(rows, 1))) + 1, 0.0);
    vis_EPropValueDouble(ep, type, v.data());
    return at < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(at)] : 0.0;
}

// Integer counterpart of Real, with the same buffer sizing and the same zero results for unset
// values or indexes past the buffer.
int Int(vis_EProp* ep, int type, int at = 0)
{
    if (!Set(ep, type))
        return 0;
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    std::vector<int> v(static_cast<std::size_t>(std::max(1, nval * std::max(rows, 1))) + 1, 0);
    vis_EPropValueInteger(ep, type, v.data());
    return at < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(at)] : 0;
}

// A name counts as written once the set knows it under any nonzero type. Mark stores integer 1, so
// later checks see it, and keywords and orientations shared by many properties or elements appear
// once per deck.
bool Written(vsy_PropSet* set, const std::string& name)
{
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, name.c_str(), &type, &count, &length);
    return type != 0;
}

void Mark(vsy_PropSet* set, const std::string& name)
{
    vsy_PropSetSetValuei(set, name.c_str(), 1);
}

// Bit k-1 of the mask selects degree of freedom k. A mask of exactly 7 is written as the single
// range line " 1, 3". Any other mask gets one "k, k" line per set bit among the low six. For
// example, mask 5 gives " 1, 1" and " 3, 3", and bits above the sixth are ignored.
void DofLines(std::FILE* file, int mask)
{
    if (mask == 7) {
        std::fprintf(file, "%2d,%2d\n", 1, 3);
        return;
    }
    for (int k = 1; k <= 6; ++k)
        if (mask & (1 << (k - 1)))
            std::fprintf(file, "%2d,%2d\n", k, k);
}

// The coupling's surface: a face set or node set holding exactly its nodes, else a node
// surface of its own.
std::string CouplingSurface(vis_ABAFwt* fwt, std::FILE* file, int element, const std::vector<int>& nodes)
{
    char name[VIS_ABAFWT_NAMELEN] = {};
    vis_ABAFwt_FindNodeListSetName(fwt, static_cast<int>(nodes.size()), nodes.data(), name);
    // A nonempty name means an existing face set or node set matched the node list. Otherwise a
    // node surface named after the element index is written, with weight 1.0 on each node.
    if (name[0] != '\0')
        return name;
    std::snprintf(name, sizeof name, "COUP_SURF_%-d", element);
    std::fprintf(file, "*SURFACE, TYPE=NODE, NAME=%-s\n", name);
    for (int node : nodes)
        std::fprintf(file, "%d, %f\n", NodeId(fwt, node), 1.0);
    return name;
}

// The constraint name comes from the element index. The reference node is mapped to its external
// id through NodeId, the same as the surface nodes.
void CouplingLine(vis_ABAFwt* fwt, std::FILE* file, int element, int ref, const std::string& surface)
{
    char cname[64];
    std::snprintf(cname, sizeof cname, "COUP_ELEM_%-d", element);
    std::fprintf(file, "*COUPLING, CONSTRAINT NAME=%-s, REF NODE=%d,", cname, NodeId(fwt, ref));
    std::fprintf(file, " SURFACE=%-s\n", surface.c_str());
}

// Writes a general beam section only when the material id stored in value 0 resolves and the
// material type is 0. Value 81 picks the shape: 5 circular, 8 rectangular, 0 general with five
// real values.
void WriteBeam(vis_ABAFwt* fwt, std::FILE* file, vis_EProp* ep, const char* setname)
{
    int mid = 0;
    vis_EPropValueInteger(ep, 0, &mid);
    auto* mp = static_cast<vis_MProp*>(Lookup(fwt->mprop, mid));
    if (!mp || mp->type != 0)
        return;
    std::fprintf(file, "*BEAM GENERAL SECTION, ELSET=%s", setname);
    const int section = Int(ep, 81);
    if (section == 5)
        std::fputs(", SECTION=CIRC", file);
    else if (section == 8)
        std::fputs(", SECTION=RECT", file);
    // Material value 0 gives the density. Flag 1 means a constant. Flag 2 means a curve id, and
    // then the dependent value at the curve's first point is used. Any other flag, or a missing or
    // empty curve, leaves 0.0, and the DENSITY parameter is then omitted.
    double density = 0.0;
    int flag = 0;
    vis_MPropValueFlag(mp, 0, &flag);
    if (flag == 1) {
        vis_MPropValueDouble(mp, 0, &density);
    } else if (flag == 2) {
        int id = 0;
        vis_MPropValueId(mp, 0, &id);
        if (auto* curve = static_cast<vis_TCurve*>(Lookup(fwt->tcurve, id))) {
            int npts = 0, type = 0, nval = 0;
            vis_TCurveInq(curve, &type, &nval);
            vis_TCurveNumPts(curve, &npts);
            if (npts > 0 && nval >= 1) {
                std::vector<double> y(static_cast<std::size_t>(nval));
                const int first = 1;
                vis_TCurveDepdv(curve, 1, &first, y.data());
                density = y[0];
            }
        }
    }
    if (density != 0.0)
        vis_ABAFwt_WriteParamReal(file, "DENSITY", density);
    std::fputs("\n", file);
    // Circular sections write one dimension from value 82. Rectangular sections write its first
    // two entries.
    if (section == 5) {
        vis_ABAFwt_WriteReal(file, 0, Real(ep, 82, 0), 1);
    } else if (section == 8) {
        const double d[2] = {Real(ep, 82, 0), Real(ep, 82, 1)};
        vis_ABAFwt_WriteReals(file, 0, 2, d, 1);
    } else if (section == 0) {
        // Types 17 and 16 are written in swapped order compared with their numbering. When type 25
        // is set, 0.0 and its value are appended to the same data line.
        const double v[5] = {Real(ep, 14), Real(ep, 15), Real(ep, 17), Real(ep, 16), Real(ep, 18)};
        vis_ABAFwt_WriteReals(file, 0, 5, v, 0);
        if (Set(ep, 25)) {
            vis_ABAFwt_WriteReal(file, 1, 0.0, 0);
            vis_ABAFwt_WriteReal(file, 1, Real(ep, 25), 0);
        }
        std::fputs("\n", file);
    }
    // Three equal components give a diagonal direction of length one to four digits (3 × 0.5773² ≈
    // 0.9998).
    const double dir[3] = {0.5773, 0.5773, 0.5773};
    vis_ABAFwt_WriteReals(file, 0, 3, dir, 1);
    // Material curves of types 1, 2 and 4 are merged onto one independent axis. Each point writes
    // y0, y0/(2(y1+1)) and y2; for example, y0=200 and y1=0.3 give 200/2.6 ≈ 76.92. The
    // independent value is appended only when there is more than one point.
    vis_TCurve* merged = vis_TCurveBegin();
    if (merged) {
        const int types[3] = {1, 2, 4};
        int unset = 0;
        vis_ABAFwt_MergeMaterialCurves(fwt, mp, 3, types, merged, &unset);
        int npts = 0;
        vis_TCurveNumPts(merged, &npts);
        for (int p = 1; p <= npts; ++p) {
            double x = 0.0, y[3] = {};
            vis_TCurveIndepdv(merged, 1, &p, &x);
            vis_TCurveDepdv(merged, 1, &p, y);
            const double v[3] = {y[0], y[0] / (2.0 * (y[1] + 1.0)), y[2]};
            vis_ABAFwt_WriteReals(file, 0, 3, v, 0);
            if (npts > 1)
                vis_ABAFwt_WriteReal(file, 1, x, 0);
            std::fputs("\n", file);
        }
        vis_TCurveEnd(merged);
    }
    // The centroid is written only when nonzero. The shear centre is written whenever either
    // offset pair is nonzero, as its own offset plus the centroid. For example, cy=1 and sy=0.5
    // give 1.5.
    const double cy = Real(ep, 23), cz = Real(ep, 24), sy = Real(ep, 21), sz = Real(ep, 22);
    if (cy != 0.0 || cz != 0.0) {
        std::fputs("*CENTROID\n", file);
        const double c[2] = {cy, cz};
        vis_ABAFwt_WriteReals(file, 0, 2, c, 1);
    }
    if (cy != 0.0 || cz != 0.0 || sy != 0.0 || sz != 0.0) {
        std::fputs("*SHEAR CENTER\n", file);
        const double s[2] = {sy + cy, sz + cz};
        vis_ABAFwt_WriteReals(file, 0, 2, s, 1);
    }
    // The block exists only if type 30 is set. Each set type from 30 to 33 adds one point, shifted
    // by the centroid like the shear centre.
    if (Set(ep, 30)) {
        std::fputs("*SECTION POINTS\n", file);
        for (int type = 30; type <= 33; ++type) {
            if (!Set(ep, type))
                continue;
            const double p[2] = {Real(ep, type, 0) + cy, Real(ep, type, 1) + cz};
            vis_ABAFwt_WriteReals(file, 0, 2, p, 1);
        }
    }
}

} // namespace

// Code 0 gives the bare prefix and -9 gives the prefix plus "_FIRSTEDGE". Any other code is
// appended as a number, so ("MCID", 12) gives "MCID12" and ("CID", -3) gives "CID-3".
void vis_ABAFwt_OrientationName(const char* prefix, int code, char* name)
{
    if (code == 0)
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s", prefix);
    else if (code == -9)
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s%s", prefix, "_FIRSTEDGE");
    else
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s%d", prefix, code);
}

// Code 0 and names already in the set are skipped. The name is marked before the coordinate system
// lookup, so a missing or unsupported system still counts as written and is never tried again
// under that name.
void vis_ABAFwt_WriteOrientation(vis_ABAFwt* fwt, std::FILE* file, int code, const char* name, vsy_PropSet* written)
{
    if (code == 0 || Written(written, name))
        return;
    Mark(written, name);
    // Negative codes define the orientation by offset to nodes. Only -9 adds the two fixed data
    // lines.
    if (code < 0) {
        std::fprintf(file, "*ORIENTATION, NAME=%s, DEFINITION=OFFSET TO NODES\n", name);
        if (code == -9) {
            std::fputs("2, 3\n", file);
            std::fputs("3, 0.\n", file);
        }
        return;
    }
    auto* cs = static_cast<vis_CoordSys*>(Lookup(fwt->csys, code));
    if (!cs)
        return;
    double o[3] = {}, d[9] = {}, v[6];
    vis_CoordSysGetOriginVectorsdv(cs, o, d);
    // Type 1 writes the first six direction values, which are the first two axis vectors. Types 2
    // and 3 write the origin followed by the origin plus the third axis vector.
    if (cs->type == 1) {
        std::fprintf(file, "*ORIENTATION, NAME=%s", name);
        std::fputs("\n", file);
        std::memcpy(v, d, sizeof v);
    } else if (cs->type == 2 || cs->type == 3) {
        std::fprintf(file, "*ORIENTATION, NAME=%s", name);
        std::fputs(cs->type == 2 ? ", SYSTEM=CYLINDRICAL\n" : ", SYSTEM=SPHERICAL\n", file);
        for (int k = 0; k < 3; ++k) {
            v[k] = o[k];
            v[3 + k] = o[k] + d[6 + k];
        }
    } else {
        return;
    }
    vis_ABAFwt_WriteReals(file, 0, 6, v, 1);
}

void vis_ABAFwt_FindNodeListSetName(vis_ABAFwt* fwt, int count, const int* nodes, char* name)
{
    // Starts empty so callers can test name[0] for a miss. Element face sets are searched first
    // and node sets second.
    name[0] = '\0';
    if (fwt->entsets) {
        // The node lists of the face sets are made once per deck: a model of many
        // couplings compares lists instead of flagging every node again.
        auto* lists = static_cast<FaceSetNodes*>(fwt->facenodes);
        // The cache lives in fwt->facenodes until vis_ABAFwt_FreeFaceNodes. Face sets changed
        // after the first call are not seen until it is freed.
        if (!lists) {
            lists = new FaceSetNodes;
            fwt->facenodes = lists;
            Elem el;
            std::vector<char> flags;
            vsy_HashTableVisit(fwt->entsets, true, [&](int key, void* value) {
                auto* set = static_cast<vis_IdTran*>(value);
                int parent = 0, child = 0, n = 0;
                vis_IdTranGetEntType(set, &parent, &child);
                // Only sets whose child entity type is 3 are used, and EntNodes is asked for the
                // nodes of that entity.
                if (child != 3)
                    return;
                // The flags are cleared for each set, so the nodes of one set never leak into the
                // next. Nodes outside 1..numnode are dropped.
                flags.assign(static_cast<std::size_t>(fwt->numnode) + 1, 0);
                vis_IdTranCount(set, 0, &n);
                for (int k = 1; k <= n; ++k) {
                    int e = 0, no = 0;
                    vis_IdTranGetId(set, k, &e);
                    vis_IdTranGetEnt(set, k, &no);
                    ReadElem(fwt, e, el);
                    if (el.shape < 0)
                        continue;
                    for (int local : EntNodes(el, 3, no)) {
                        const int node = el.nodes[static_cast<std::size_t>(local)];
                        if (node >= 1 && node <= fwt->numnode)
                            flags[static_cast<std::size_t>(node)] = 1;
                    }
                }
                // Scanning the flags yields each node once, in ascending index order.
                std::vector<int> list;
                for (int node = 1; node <= fwt->numnode; ++node)
                    if (flags[static_cast<std::size_t>(node)])
                        list.push_back(node);
                // Dots in set names become underscores. A nameless set is named from its hash key,
                // for example key 7 gives "ELEMENT_FACE_SET7".
                char text[VIS_NAME_SIZE + 8] = {};
                vis_IdTranGetName(set, text);
                std::string s = text;
                for (char& c : s)
                    if (c == '.')
                        c = '_';
                if (s.empty())
                    s = "ELEMENT_FACE_SET" + std::to_string(key);
                lists->emplace_back(s, std::move(list));
            });
        }
        for (const auto& [setname, list] : *lists) {
            // std::equal compares position by position, so a match needs the caller's nodes
            // ascending, without duplicates, and with the same count. The first matching set in
            // visit order wins.
            if (count > 0 && static_cast<int>(list.size()) == count && std::equal(list.begin(), list.end(), nodes)) {
                std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s", setname.c_str());
                return;
            }
        }
    }
    // The node set fallback needs a node set table and at least one node.
    if (!fwt->nodesets || count <= 0)
        return;
    vis_IdTran* list = vis_IdTranBegin();
    if (!list)
        return;
    // A temporary node list is built and compared with vis_IdTranFindEqual. It is released before
    // the name of any match is read.
    vis_IdTranSetEntType(list, 1, 0);
    for (int k = 0; k < count; ++k)
        vis_IdTranAddId(list, nodes[k]);
    vis_IdTran* found = nullptr;
    vis_IdTranFindEqual(fwt->nodesets, list, &found);
    vis_IdTranEnd(list);
    if (found) {
        char text[VIS_NAME_SIZE + 8] = {};
        vis_IdTranGetName(found, text);
        std::string s = text;
        for (char& c : s)
            if (c == '.')
                c = '_';
        // The matched node set name gets the same dot-to-underscore change as face set names.
        std::snprintf(name, VIS_ABAFWT_NAMELEN, "%s", s.c_str());
    }
}

void vis_ABAFwt_WriteCouplings(vis_ABAFwt* fwt, std::FILE* file)
{
    if (!fwt->connect)
        return;
    Elem el;
    // A distributing coupling is written for a rigid element whose special association is 1 or 4
    // and that has a property.
    if (fwt->distcoup) {
        std::fputs("**         Distributing couplings\n", file);
        for (int e = 1; e <= fwt->numelem; ++e) {
            const int special = ElemAssoc(fwt, kSpecial, e);
            if (ElemAssoc(fwt, kFeature, e) != kRigid || (special != 1 && special != 4))
                continue;
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e)));
            if (!ep)
                continue;
            ReadElem(fwt, e, el);
            if (el.n < 1)
                continue;
            // Value 83, when set, overrides the count taken from 57 (its value plus one). The
            // count only decides whether the element is skipped: zero skips it.
            int count = 0;
            if (Set(ep, 57))
                count = Int(ep, 57) + 1;
            if (Set(ep, 83))
                count = Int(ep, 83);
            if (count == 0)
                continue;
            // The first element node is the reference node, and the remaining el.n-1 nodes form
            // the coupling surface.
            const std::vector<int> nodes(el.nodes.begin() + 1, el.nodes.begin() + el.n);
            const std::string surface = CouplingSurface(fwt, file, e, nodes);
            CouplingLine(fwt, file, e, el.nodes[0], surface);
            std::fputs("*DISTRIBUTING, WEIGHTING METHOD=UNIFORM", file);
            // A second entry of value 85 equal to 63 adds structural coupling.
            std::fputs(Int(ep, 85, 1) == 63 ? ", COUPLING=STRUCTURAL\n" : "\n", file);
            // Dependent mask 63 (all six bits) writes no lines. Any other mask is listed through
            // DofLines.
            const int dependent = Int(ep, 86, 0);
            if (dependent != 63)
                DofLines(file, dependent);
        }
    }
    // A kinematic coupling is written for each rigid element with special association 0, whether
    // or not it has a property.
    if (fwt->kincoup) {
        std::fputs("**         Kinematic couplings\n", file);
        for (int e = 1; e <= fwt->numelem; ++e) {
            if (ElemAssoc(fwt, kFeature, e) != kRigid || ElemAssoc(fwt, kSpecial, e) != 0)
                continue;
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e)));
            // Without a property or set values, 65535 makes DofLines list all six degrees of
            // freedom. Value 59 replaces the mask, and when 83 is set the second entry of 86
            // replaces it again.
            int mask = 65535;
            if (ep) {
                if (Set(ep, 59))
                    mask = Int(ep, 59);
                if (Set(ep, 83))
                    mask = Int(ep, 86, 1);
            }
            ReadElem(fwt, e, el);
            if (el.n < 1)
                continue;
            const std::vector<int> nodes(el.nodes.begin() + 1, el.nodes.begin() + el.n);
            const std::string surface = CouplingSurface(fwt, file, e, nodes);
            CouplingLine(fwt, file, e, el.nodes[0], surface);
            std::fputs("*KINEMATIC\n", file);
            // Mask 63 writes a blank data line instead of per-degree-of-freedom lines.
            if (mask == 63)
                std::fputs("\n", file);
            else
                DofLines(file, mask);
        }
    }
}

void vis_ABAFwt_WriteSurfaceBehavior(vis_ABAFwt*, std::FILE* file, vis_EProp* ep)
{
    // g, kc and ko are the real values 34, 36 and 37. A zero kc gives hard contact.
    const double g = Real(ep, 34), kc = Real(ep, 36), ko = Real(ep, 37);
    std::fputs("*SURFACE BEHAVIOR", file);
    if (Int(ep, 45) != 0)
        std::fputs(", NO SEPARATION", file);
    if (kc == 0.0) {
        std::fputs(", PRESSURE-OVERCLOSURE=HARD\n", file);
    } else {
        // The tabular rows are (0,0), then (g·ko, g) only if g is nonzero, then (g·ko+kc, g+1).
        // For example, g=0.1, ko=50 and kc=1000 give (0,0), (5,0.1), (1005,1.1).
        std::fputs(", PRESSURE-OVERCLOSURE=TABULAR\n", file);
        const double zero[2] = {0.0, 0.0};
        vis_ABAFwt_WriteReals(file, 0, 2, zero, 1);
        if (g != 0.0) {
            const double p[2] = {g * ko, g};
            vis_ABAFwt_WriteReals(file, 0, 2, p, 1);
        }
        const double q[2] = {g * ko + kc, g + 1.0};
        vis_ABAFwt_WriteReals(file, 0, 2, q, 1);
    }
    const double fy = Real(ep, 39), fz = Real(ep, 40);
    // A nonzero value 46 means rough friction. Otherwise equal coefficients give one isotropic
    // value and unequal ones give anisotropic pairs. When both are zero, no friction keyword is
    // written.
    if (Int(ep, 46) != 0) {
        std::fputs("*FRICTION, ROUGH\n", file);
    } else if (fy != 0.0 || fz != 0.0) {
        if (fy == fz) {
            std::fputs("*FRICTION\n", file);
            vis_ABAFwt_WriteReal(file, 0, fy, 2);
        } else {
            std::fputs("*FRICTION, ANISOTROPIC\n", file);
            const double f[2] = {fy, fz};
            vis_ABAFwt_WriteReals(file, 0, 2, f, 2);
        }
    }
}

// The set of written names spans all passes of this call, so orientations and element set names
// are shared and deduplicated. It is released at the end.
void vis_ABAFwt_WriteSections(vis_ABAFwt* fwt, std::FILE* file, int analysis)
{
    if (!fwt->eprop)
        return;
    vsy_PropSet* written = vsy_PropSetBegin();
    if (!written)
        return;
    std::fputs("**         Element properties\n", file);
    // The property pass writes sections directly and sets these flags. The flags decide whether
    // the later element passes for springs and masses, gaps and nodal thickness run.
    bool springs = false, gaps = false, nodal = false;
    vsy_HashTableVisit(fwt->eprop, true, [&](int pid, void* value) {
        auto* ep = static_cast<vis_EProp*>(value);
        int mid = 0, eclass = 0;
        vis_EPropValueInteger(ep, 0, &mid);
        vis_EPropGetClass(ep, &eclass);
        char setname[VIS_ABAFWT_NAMELEN];
        vis_ABAFwt_PropertySetName(fwt, pid, setname);
        const int m = Int(ep, 5);
        char orient[VIS_ABAFWT_NAMELEN] = {};
        switch (eclass) {
        case kSolid: {
            if (m > 0) {
                vis_ABAFwt_OrientationName("MCID", m, orient);
                const bool before = Written(written, orient);
                vis_ABAFwt_WriteOrientation(fwt, file, m, orient, written);
                // "1, 0." belongs right after the orientation data lines. It is added only when
                // this call newly marked the orientation, so a repeated orientation is not given
                // it twice.
                if (!before && Written(written, orient))
                    std::fputs("1, 0.\n", file);
            }
            std::fprintf(file, "*SOLID SECTION, ELSET=%s, MATERIAL=MID%d", setname, mid);
            if (m > 0)
                std::fprintf(file, ", ORIENTATION=%s", orient);
            std::fputs("\n", file);
            break;
        }
        case kShell:
        case kMembrane: {
            // Shell and membrane sections also accept negative codes, giving offset-to-nodes
            // orientations, while solids take only positive codes.
            if (m != 0) {
                vis_ABAFwt_OrientationName("MCID", m, orient);
                vis_ABAFwt_WriteOrientation(fwt, file, m, orient, written);
            }
            std::fprintf(file, eclass == kShell ? "*SHELL SECTION, ELSET=%s, MATERIAL=MID%d"
                                                : "*MEMBRANE SECTION, ELSET=%s, MATERIAL=MID%d",
                         setname, mid);
            if (m != 0)
                std::fprintf(file, ", ORIENTATION=%s", orient);
            int thick = 0;
            // Properties listed in thickpids take thickness per node. Their data line holds 0.0,
            // and the later nodal thickness block is enabled.
            if (fwt->thickpids)
                vsy_IntHashLookup(fwt->thickpids, pid, &thick);
            double t = 0.0;
            if (thick) {
                std::fputs(", NODAL THICKNESS\n", file);
                nodal = true;
            } else {
                std::fputs("\n", file);
                t = Real(ep, 7);
            }
            vis_ABAFwt_WriteReal(file, 0, t, 0);
            // For shells in analysis 2, ",1" is appended to the thickness line.
            if (eclass == kShell && analysis == 2)
                std::fprintf(file, ",%d", 1);
            std::fputs("\n", file);
            break;
        }
        case kBeam:
            // Beams get a general section only in analysis 1. Otherwise they fall through to the
            // truss form: a solid section with value 14 written when set.
            if (analysis == 1) {
                WriteBeam(fwt, file, ep, setname);
                break;
            }
            [[fallthrough]];
        case kTruss:
            std::fprintf(file, "*SOLID SECTION, ELSET=%s, MATERIAL=MID%d\n", setname, mid);
            if (Set(ep, 14))
                vis_ABAFwt_WriteReal(file, 0, Real(ep, 14), 2);
            break;
        case kGap:
            gaps = true;
            break;
        case kSpring:
        case kMass:
            springs = true;
            break;
        default:
            break;
        }
    });

    // Springs and masses are written per element, so the element system can vary. Set names
    // combine the property and system, so each pair is written once.
    Elem el;
    if (springs && fwt->connect) {
        for (int e = 1; e <= fwt->numelem; ++e) {
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature != kSpring && feature != kMass)
                continue;
            const int pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, pid));
            if (!ep)
                continue;
            int eclass = 0;
            vis_EPropGetClass(ep, &eclass);
            const int c = ElemAssoc(fwt, kSystem, e);
            char name[VIS_ABAFWT_NAMELEN], orient[VIS_ABAFWT_NAMELEN];
            vis_ABAFwt_OrientationName("CID", c, orient);
            if (eclass == kSpring) {
                std::snprintf(name, sizeof name, "PID%d_CID%d", pid, c);
                if (Written(written, name))
                    continue;
                Mark(written, name);
                std::fprintf(file, "*SPRING, ELSET=%s", name);
                if (c == 0)
                    std::fputs("\n", file);
                else
                    std::fprintf(file, ", ORIENTATION=%s\n", orient);
                // The spring data gives two integer values from 49 and 50 and one real from 47.
                // The orientation block follows the spring block.
                std::fprintf(file, "%d,%d\n", Int(ep, 49), Int(ep, 50));
                vis_ABAFwt_WriteReal(file, 0, Real(ep, 47), 2);
                vis_ABAFwt_WriteOrientation(fwt, file, c, orient, written);
            } else if (eclass == kMass) {
                // The mass set name holds only the property, so one *MASS serves every system.
                // Rotary inertia uses the property and system name, and continue skips to the next
                // element when that name is done.
                if (Real(ep, 51) != 0.0) {
                    std::snprintf(name, sizeof name, "PID%d", pid);
                    if (!Written(written, name)) {
                        Mark(written, name);
                        std::fprintf(file, "*MASS, ELSET=%s\n", name);
                        vis_ABAFwt_WriteReal(file, 0, Real(ep, 51), 2);
                    }
                }
                if (Set(ep, 53)) {
                    std::snprintf(name, sizeof name, "PID%d_CID%d", pid, c);
                    if (Written(written, name))
                        continue;
                    Mark(written, name);
                    std::fprintf(file, "*ROTARY INERTIA, ELSET=%s", name);
                    if (c == 0)
                        std::fputs("\n", file);
                    else
                        std::fprintf(file, ", ORIENTATION=%s\n", orient);
                    // The six real values of type 53 are read straight into a fixed buffer of six.
                    double v[6] = {};
                    vis_EPropValueDouble(ep, 53, v);
                    vis_ABAFwt_WriteReals(file, 0, 6, v, 1);
                    vis_ABAFwt_WriteOrientation(fwt, file, c, orient, written);
                }
            }
        }
    }
    if (gaps && fwt->connect) {
        for (int e = 1; e <= fwt->numelem; ++e) {
            if (ElemAssoc(fwt, kFeature, e) != kGap)
                continue;
            const int pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, pid));
            int eclass = 0;
            if (ep)
                vis_EPropGetClass(ep, &eclass);
            if (eclass != kGap)
                continue;
            const int c = ElemAssoc(fwt, kSystem, e);
            double dir[3] = {1.0, 0.0, 0.0};
            // With a positive system, one gap block is shared per property and system, and its
            // direction is the system's first axis. If the system is missing, (1,0,0) is kept.
            if (c > 0) {
                char name[VIS_ABAFWT_NAMELEN];
                std::snprintf(name, sizeof name, "PID%d_CID%d", pid, c);
                if (Written(written, name))
                    continue;
                Mark(written, name);
                std::fprintf(file, "*GAP, ELSET=%s\n", name);
                if (auto* cs = static_cast<vis_CoordSys*>(Lookup(fwt->csys, c))) {
                    double o[3], d[9];
                    vis_CoordSysGetOriginVectorsdv(cs, o, d);
                    std::memcpy(dir, d, sizeof dir);
                }
            } else {
                // Without a system, each element gets its own block. Its direction runs from node
                // 1 to node 2, normalised, so (0,0,0) to (3,4,0) gives (0.6,0.8,0). Fewer than two
                // nodes or coincident nodes leave a zero vector.
                std::fprintf(file, "*GAP, ELSET=PID%d_ID%d\n", pid, ElemId(fwt, e));
                ReadElem(fwt, e, el);
                double a[3] = {}, b[3] = {};
                if (el.n >= 2) {
                    Coords(fwt, el.nodes[0], a);
                    Coords(fwt, el.nodes[1], b);
                }
                for (int k = 0; k < 3; ++k)
                    dir[k] = b[k] - a[k];
                const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
                if (len != 0.0)
                    for (double& v : dir)
                        v /= len;
            }
            // The first value is value 34, but 0.0 when value 36 is nonzero. The direction
            // follows, then 1.0. The surface behaviour block is written after each gap block.
            const double data[5] = {Real(ep, 36) != 0.0 ? 0.0 : Real(ep, 34), dir[0], dir[1], dir[2], 1.0};
            vis_ABAFwt_WriteReals(file, 0, 5, data, 2);
            vis_ABAFwt_WriteSurfaceBehavior(fwt, file, ep);
        }
    }
    // Element data 28 supplies per-element vectors, and beam normals are written only when
    // beamorient is nonzero.
    auto* vectors = static_cast<vis_ElemDat*>(Lookup(fwt->elemdat, 28));
    if (fwt->beamorient != 0 && vectors && fwt->connect) {
        std::fputs("*NORMAL, TYPE=ELEMENT\n", file);
        for (int e = 1; e <= fwt->numelem; ++e) {
            int eclass = 0;
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e)));
            if (ep)
                vis_EPropGetClass(ep, &eclass);
            if (eclass != kBeam)
                continue;
            ReadElem(fwt, e, el);
            if (el.n < 2)
                continue;
            double a[3], b[3], axis[3], v[3] = {};
            Coords(fwt, el.nodes[0], a);
            Coords(fwt, el.nodes[1], b);
            for (int k = 0; k < 3; ++k)
                axis[k] = b[k] - a[k];
            int flag = 0;
            vis_ElemDatHasData(vectors, e, 1, &flag);
            if (flag) {
                // The buffer is three longer than the stored length, so copying three values stays
                // in bounds even for short data. Elements without data keep a zero vector.
                std::vector<double> data(static_cast<std::size_t>(vis_ElemDat_Length(vectors, e, 1)) + 3, 0.0);
                vis_ElemDatDatadv(vectors, e, 1, data.data());
                std::memcpy(v, data.data(), sizeof v);
            }
            double frame[9] = {};
            // flag is reused as the output of vsy_FrameFromXY. The third row of the frame,
            // frame+6, is written as the normal at every node of the element.
            vsy_FrameFromXY(frame, axis, v, &flag);
            for (int k = 0; k < el.n; ++k) {
                std::fprintf(file, "%d,%d", ElemId(fwt, e), NodeId(fwt, el.nodes[static_cast<std::size_t>(k)]));
                vis_ABAFwt_WriteReals(file, 1, 3, frame + 6, 1);
            }
        }
    }
    auto* thick = static_cast<vis_ElemDat*>(Lookup(fwt->elemdat, 2));
    if (nodal && thick && fwt->connect) {
        // Thickness is collected per node, and an element processed later overwrites the values of
        // nodes it shares with earlier ones.
        std::vector<double> store(static_cast<std::size_t>(fwt->numnode) + 1, 0.0);
        for (int e = 1; e <= fwt->numelem; ++e) {
            const int pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
            auto* ep = static_cast<vis_EProp*>(Lookup(fwt->eprop, pid));
            int eclass = 0, listed = 0;
            if (ep)
                vis_EPropGetClass(ep, &eclass);
            if (fwt->thickpids)
                vsy_IntHashLookup(fwt->thickpids, pid, &listed);
            if (eclass != kShell || !listed)
                continue;
            ReadElem(fwt, e, el);
            // The 64 spare slots absorb stored data longer than the node count. Data longer than
            // the buffer is not read at all.
            std::vector<double> t(static_cast<std::size_t>(std::max(el.n, 1)) + 64, 0.0);
            int flag = 0;
            vis_ElemDatHasData(thick, e, 1, &flag);
            if (flag && static_cast<std::size_t>(vis_ElemDat_Length(thick, e, 1)) <= t.size())
                vis_ElemDatDatadv(thick, e, 1, t.data());
            // A zero first thickness with shape 0 to 3 is replaced by evaluating property value 7
            // over the element.
            if (t[0] == 0.0 && el.shape >= 0 && el.shape <= 3)
                vis_EPropEvaldv(ep, 7, el.shape, el.maxi, el.maxj, t.data());
            for (int k = 0; k < el.n; ++k) {
                const int node = el.nodes[static_cast<std::size_t>(k)];
                if (node >= 1 && node <= fwt->numnode)
                    store[static_cast<std::size_t>(node)] = t[static_cast<std::size_t>(k)];
            }
        }
        std::fputs("*NODAL THICKNESS\n", file);
        for (int n = 1; n <= fwt->numnode; ++n) {
            // A node is written only when its feature association is nonzero and its collected
            // thickness is nonzero.
            if (NodeAssoc(fwt, kFeature, n) == 0 || store[static_cast<std::size_t>(n)] == 0.0)
                continue;
            std::fprintf(file, "%d", NodeId(fwt, n));
            vis_ABAFwt_WriteReal(file, 1, store[static_cast<std::size_t>(n)], 1);
        }
    }
    vsy_PropSetEnd(written);
}

void vis_ABAFwt_FreeFaceNodes(vis_ABAFwt* fwt)
{
    // Resetting the pointer lets the next lookup rebuild the cache. A second call only deletes a
    // null pointer, which does nothing.
    delete static_cast<FaceSetNodes*>(fwt->facenodes);
    fwt->facenodes = nullptr;
}
