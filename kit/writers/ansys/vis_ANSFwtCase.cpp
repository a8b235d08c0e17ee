// The ANSYS input writer's case sections: initial conditions, restraints, constraint
// equations and loads.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_ShapeArea.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/writers/ansys/vis_ANSElem.h"
#include "kit/writers/ansys/vis_ANSFwt.h"

namespace {

// Association slots passed to vis_ANSFwt_ElemAssoc. The element-section file declares the same
// indices, so the two sets must stay in step.
enum { kFeature = 0, kSpec = 12, kPlanar = 25 };
// Feature codes compared against the kFeature association. They must match the codes in the
// element section's enum, because ReadLoaded recomputes element types from them.
enum { kSolid = 1, kShell = 2, kMembrane = 3, kSurface = 14 };

// Indexed directly by freedom tag 1..7. Label never returns entry 0, so a tag needs no offset.
const char* const kLabels[8] = {"", "UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ", "TEMP"};

// Returns nullptr for any tag outside 1..7. Callers use that to drop freedoms the ANSYS commands
// here cannot name.
const char* Label(int tag)
{
    return tag >= 1 && tag <= 7 ? kLabels[tag] : nullptr;
}

// A node counts only if it is in 1..numnode and has a nonzero class association. Every nodal loop
// here uses this to skip nodes that are not written to the model.
bool Present(vis_ANSFwt* fwt, int node)
{
    return node >= 1 && node <= fwt->numnode && vis_ANSFwt_NodeAssoc(fwt, VIS_ASSOC_CLASS, node) != 0;
}

// An element with what the face loads need of it.
struct Loaded
{
    // Topology from vis_ConnectTopology. After ReadLoaded, maxi is never 0.
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    int feature = 0, spec = 0, planar = 0;
    int type = 0; // ANSYS element type number, 0: none
    // Degenerate form from vis_ANSElemDegenFind. It is passed on to the face-number and face-order
    // lookups so that faces match the node layout actually written.
    int form = 0;
    int id = 0;
};

// Returns an all-zero Loaded for an element out of range or without a feature. Its type of 0 makes
// every caller skip it.
Loaded ReadLoaded(vis_ANSFwt* fwt, int e, int discipline)
{
    Loaded x;
    if (e < 1 || e > fwt->numelem || vis_ANSFwt_ElemAssoc(fwt, kFeature, e) == 0)
        return x;
    vis_ConnectTopology(fwt->connect, e, &x.shape, &x.maxi, &x.maxj, &x.maxk);
    // A maxi of 0 is read as 2, the same as Read does in the element section, so both sides choose
    // the same linear type.
    if (x.maxi == 0)
        x.maxi = 2;
    x.feature = vis_ANSFwt_ElemAssoc(fwt, kFeature, e);
    x.spec = vis_ANSFwt_ElemAssoc(fwt, kSpec, e);
    x.planar = vis_ANSFwt_ElemAssoc(fwt, kPlanar, e);
    auto* ep = static_cast<vis_EProp*>(vis_ANSFwt_Lookup(fwt->eprop, vis_ANSFwt_ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e)));
    char name[16];
    int keyopts[13];
    // Recomputes the ANSYS type through the same vis_ANSFwt_ElemType the element section uses, so
    // face numbers refer to the type actually written. The name and keyopts are discarded.
    x.type = vis_ANSFwt_ElemType(discipline, x.feature, x.spec, x.planar, x.shape, x.maxi, ep, name, keyopts);
    if (x.type != 0)
        vis_ANSElemDegenFind(x.shape, x.maxi, x.maxj, x.maxk, x.type, &x.form);
    x.id = vis_ANSFwt_ElemId(fwt, e);
    return x;
}

// The ANSYS face of a kit face (kind 3) or edge (kind 2); 0 when none.
int AnsysFace(const Loaded& x, int kind, int number)
{
    // Edges of a linear triangle keep their kit number as the ANSYS face, and only numbers up to 3
    // are valid. Any other element goes through the face-number table.
    if (kind == 2 && x.shape == VIS_SHAPE_TRI && x.maxi == 3)
        return number <= 3 ? number : 0;
    int face = 0;
    // kind and number are passed by address, so the table may overwrite these local copies. Only
    // face is returned.
    vis_ANSElemFaceNumber(1, x.type, x.form, &face, &kind, &number);
    return face;
}

// The ANSYS face of a kit face for heat fluxes and convection.
int ThermalFace(const Loaded& x, int number)
{
    // Linear tetrahedra use their own thermal face order: kit face 3 becomes ANSYS face 4 and kit
    // face 4 becomes 3. Faces 1 and 2 stay the same, and out-of-range numbers give 0.
    if (x.shape == VIS_SHAPE_TET && x.maxi == 3) {
        const int row[4] = {1, 2, 4, 3};
        return number >= 1 && number <= 4 ? row[number - 1] : 0;
    }
    return AnsysFace(x, 3, number);
}

// Calls f(element, number) for every loaded face (enttype 3) or edge (2) of the type.
template <class F>
void EachDist(vis_ANSFwt* fwt, vis_LCase* lc, int enttype, int type, F f)
{
    int max = 0;
    // The maximum element with loads of this type is clamped to numelem, so no element outside the
    // connectivity is read.
    vis_LCaseDistMax(lc, enttype, type, &max);
    max = std::min(max, fwt->numelem);
    for (int e = 1; e <= max; ++e) {
        int mask = 0;
        // Bit no-1 of the mask marks face or edge no as loaded. For example, mask 5 calls f(e,1)
        // and f(e,3).
        vis_LCaseDistFlag(lc, enttype, e, type, &mask);
        // Elements with no feature association are skipped before the mask is decoded.
        if (mask == 0 || vis_ANSFwt_ElemAssoc(fwt, kFeature, e) == 0)
            continue;
        for (int no = 1; no <= 32; ++no)
            if (static_cast<unsigned>(mask) & (1u << (no - 1)))
                f(e, no);
    }
}

std::vector<double> DistValues(vis_LCase* lc, int enttype, int e, int no, int type)
{
    // The zeroed buffer holds up to three components per element node, which is enough for any
    // distributed type read here. Components the case does not fill stay 0.
    std::vector<double> values(3 * VIS_LCASE_MAXELEMNODE, 0.0);
    vis_LCaseDistdv(lc, enttype, e, no, type, 0, values.data());
    return values;
}

// Writes only the head of an SFE command, with no value and no newline. Solids name their face;
// shells and membranes always use face 2 and every other feature uses face 1.
void Heads(vis_ANSFwt* fwt, const Loaded& x, int face, const char* what)
{
    if (x.feature == kSolid)
        std::fprintf(fwt->file, "SFE,%d,%d,%s", x.id, face, what);
    else if (x.feature == kShell || x.feature == kMembrane)
        std::fprintf(fwt->file, "SFE,%d,2,%s", x.id, what);
    else
        std::fprintf(fwt->file, "SFE,%d,1,%s", x.id, what);
}

void Pressures(vis_ANSFwt* fwt, vis_LCase* lc, int discipline)
{
    // Face pressures (distributed type 2 on faces) are written only for solid, shell, membrane and
    // surface features.
    EachDist(fwt, lc, 3, 2, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0)
            return;
        if (x.feature != kSolid && x.feature != kShell && x.feature != kMembrane && x.feature != kSurface)
            return;
        std::vector<double> b = DistValues(lc, 3, e, no, 2);
        int corners = 0, list[8];
        // The face's corner count decides how many values are written. A face reporting no corners
        // is skipped.
        vis_ShapeFaceCorn(x.shape, x.maxi, x.maxj, x.maxk, no - 1, &corners, list);
        if (corners <= 0)
            return;
        int count = 0, order[20];
        // When the type has a face node order, the values are reordered from kit order into ANSYS
        // order in a; otherwise the kit order is kept unchanged.
        vis_ANSElemFaceOrder(x.type, x.form, 3, no, &count, order);
        std::vector<double> a(b.size(), 0.0);
        if (count > 0)
            vis_ANSElemFaceDatadv(1, x.type, x.form, 3, no, 1, a.data(), b.data());
        else
            a = b;
        // Only solids need a face number, and a solid face with no ANSYS match is dropped. For
        // shells the 0 is ignored because Heads writes face 2.
        const int face = x.feature == kSolid ? AnsysFace(x, 3, no) : 0;
        if (x.feature == kSolid && face == 0)
            return;
        // Equality of all corner values does not depend on node order, so the check is done on the
        // kit-order b. For example, 5,5,5,5 on a quad writes the single value 5.
        bool uniform = true;
        for (int k = 1; k < corners; ++k)
            if (b[static_cast<std::size_t>(k)] != b[0])
                uniform = false;
        Heads(fwt, x, face, "PRES,0");
        if (uniform)
            vis_ANSFwt_PutReal(fwt, 1, a[0], 1);
        else
            vis_ANSFwt_PutReals(fwt, 1, corners, a.data(), 1);
    });
    // Edge pressures apply only to solids and take just the first value of the edge load.
    EachDist(fwt, lc, 2, 2, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0 || x.feature != kSolid)
            return;
        const int face = AnsysFace(x, 2, no);
        if (face == 0)
            return;
        std::fprintf(fwt->file, "SFE,%d,%d,PRES,0", x.id, face);
        vis_ANSFwt_PutReal(fwt, 1, DistValues(lc, 2, e, no, 2)[0], 1);
    });
}

void Tractions(vis_ANSFwt* fwt, vis_LCase* lc, int discipline)
{
    int count = 0;
    std::int64_t values = 0;
    // With no type-1 face loads on the case, neither FCUM command is written.
    vis_LCaseDistNum(lc, 3, 1, &count, &values);
    if (count == 0)
        return;
    std::FILE* f = fwt->file;
    // Consistent nodal forces from neighbouring faces land on shared nodes. FCUM,ADD makes the
    // repeated F commands sum instead of replacing each other, and FCUM,REPL at the end restores
    // replacement.
    std::fputs("FCUM,ADD\n", f);
    std::vector<int> nodes(static_cast<std::size_t>(VIS_LCASE_MAXELEMNODE));
    EachDist(fwt, lc, 3, 1, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        const std::vector<double> t = DistValues(lc, 3, e, no, 1);
        // Surface elements of spec 6 take the traction as one SFE PRES with its magnitude followed
        // by its unit direction, on face 4 when planar and face 5 otherwise. A zero magnitude
        // keeps the raw components, so no division by zero happens.
        if (x.feature == kSurface && x.spec == 6) {
            const double m = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            const double d[4] = {m, m != 0.0 ? t[0] / m : t[0], m != 0.0 ? t[1] / m : t[1], m != 0.0 ? t[2] / m : t[2]};
            std::fprintf(f, "SFE,%d,%d,PRES,0", x.id, x.planar != 0 ? 4 : 5);
            vis_ANSFwt_PutReals(fwt, 1, 4, d, 1);
            return;
        }
        int n = 0;
        vis_ConnectElemNode(fwt->connect, e, &n, nodes.data());
        int fs = 0, fmaxi = 0, fmaxj = 0, nf = 0, local[VIS_ANSELEM_IDENTITY * 2];
        vis_ShapeFaceTopo(x.shape, x.maxi, x.maxj, x.maxk, no - 1, &fs, &fmaxi, &fmaxj);
        vis_ShapeNumNode(fs, fmaxi, fmaxj, 0, &nf);
        // The face's node count must fit the local index buffer. A face reporting none, or too
        // many, is skipped.
        if (nf <= 0 || nf > VIS_ANSELEM_IDENTITY * 2)
            return;
        vis_ShapeFaceNode(x.shape, x.maxi, x.maxj, x.maxk, no - 1, &nf, local);
        std::vector<double> xyz(3 * static_cast<std::size_t>(nf)), forces(3 * static_cast<std::size_t>(nf), 0.0);
        // Local face indices outside the element's node count leave their coordinates unset. The
        // same indices are skipped again when forces are written.
        for (int k = 0; k < nf; ++k)
            if (local[k] >= 0 && local[k] < n)
                vis_ANSFwt_Coords(fwt, nodes[static_cast<std::size_t>(local[k])], &xyz[3 * static_cast<std::size_t>(k)]);
        // Integrates the traction over the face to nodal forces with three components per face
        // node.
        vis_ShapeSurfIntegdv(fs, fmaxi, fmaxj, xyz.data(), 3, t.data(), forces.data());
        for (int k = 0; k < nf; ++k) {
            if (local[k] < 0 || local[k] >= n)
                continue;
            const int id = vis_ANSFwt_NodeId(fwt, nodes[static_cast<std::size_t>(local[k])]);
            for (int c = 0; c < 3; ++c) {
                const double v = forces[3 * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)];
                // Zero force components are not written, so a traction along x alone writes only
                // FX lines.
                if (v == 0.0)
                    continue;
                std::fprintf(f, "F,%d,%s", id, c == 0 ? "FX" : c == 1 ? "FY" : "FZ");
                vis_ANSFwt_PutReal(fwt, 1, v, 1);
            }
        }
    });
    std::fputs("FCUM,REPL\n", f);
}

void Thermal(vis_ANSFwt* fwt, vis_LCase* lc, int discipline)
{
    std::FILE* f = fwt->file;
    // Heat fluxes on faces and edges.
    EachDist(fwt, lc, 3, 5, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0)
            return;
        if (x.feature == kSolid) {
            const int face = ThermalFace(x, no);
            if (face == 0)
                return;
            std::fprintf(f, "SFE,%d,%d,HFLUX,", x.id, face);
        } else if (x.feature == kShell) {
            std::fprintf(f, "SFE,%d,2,HFLUX,", x.id);
        } else if (x.feature == kSurface) {
            std::fprintf(f, "SFE,%d,1,HFLUX,", x.id);
        } else {
            return;
        }
        vis_ANSFwt_PutReal(fwt, 1, DistValues(lc, 3, e, no, 5)[0], 1);
    });
    // Edge heat fluxes apply only to solids with an ANSYS face for the edge.
    EachDist(fwt, lc, 2, 5, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0 || x.feature != kSolid)
            return;
        const int face = AnsysFace(x, 2, no);
        if (face == 0)
            return;
        std::fprintf(f, "SFE,%d,%d,HFLUX,", x.id, face);
        vis_ANSFwt_PutReal(fwt, 1, DistValues(lc, 2, e, no, 5)[0], 1);
    });
    // Convection: film coefficient and bulk temperature.
    const auto convection = [&](const Loaded& x, int face, const std::vector<double>& v) {
        // Writes two SFE CONV commands per face. Value 1 is taken from v[1] and value 2 from v[0].
        for (int k = 1; k <= 2; ++k) {
            if (x.feature == kSolid)
                std::fprintf(f, "SFE,%d,%d,CONV,%d", x.id, face, k);
            else if (x.feature == kShell)
                std::fprintf(f, "SFE,%d,2,CONV,%d", x.id, k);
            else
                std::fprintf(f, "SFE,%d,1,CONV,%d", x.id, k);
            vis_ANSFwt_PutReal(fwt, 1, k == 1 ? v[1] : v[0], 1);
        }
    };
    // Face convection (type 6) is written for solids with a thermal face, shells and surfaces.
    // Non-solid features pass face 0, which the lambda does not use.
    EachDist(fwt, lc, 3, 6, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0)
            return;
        int face = 0;
        if (x.feature == kSolid) {
            face = ThermalFace(x, no);
            if (face == 0)
                return;
        } else if (x.feature != kShell && x.feature != kSurface) {
            return;
        }
        convection(x, face, DistValues(lc, 3, e, no, 6));
    });
    // Edge convection applies only to solids.
    EachDist(fwt, lc, 2, 6, [&](int e, int no) {
        const Loaded x = ReadLoaded(fwt, e, discipline);
        if (x.type == 0 || x.feature != kSolid)
            return;
        const int face = AnsysFace(x, 2, no);
        if (face != 0)
            convection(x, face, DistValues(lc, 2, e, no, 6));
    });
}

} // namespace

void vis_ANSFwt_WriteIC(vis_ANSFwt* fwt, int id)
{
    std::FILE* f = fwt->file;
    // The section header is written even when the case does not exist or there is no connectivity.
    std::fputs("C***       Initial Conditions\n", f);
    auto* ic = static_cast<vis_ICase*>(vis_ANSFwt_Lookup(fwt->icase, id));
    if (!ic || !fwt->connect)
        return;
    int nt1 = 0, nt2 = 0, t1[31] = {}, t2[31] = {};
    vis_ICaseSPVUseTag(ic, 1, &nt1, t1);
    vis_ICaseSPVUseTag(ic, 2, &nt2, t2);
    int max1 = 0, max2 = 0;
    vis_ICaseSPVMax(ic, 1, &max1);
    vis_ICaseSPVMax(ic, 2, &max2);
    // Tells whether any tag in the list falls in lo..hi. It lets each block below skip its node
    // loop when the case holds no such tags.
    const auto uses = [](int n, const int* tags, int lo, int hi) {
        for (int k = 0; k < n; ++k)
            if (tags[k] >= lo && tags[k] <= hi)
                return true;
        return false;
    };
    int count = 0, tags[31];
    double values[31];
    // Temperatures come only from value set 1, as tag 7.
    if (uses(nt1, t1, 7, 7)) {
        for (int n = 1; n <= max1; ++n) {
            if (!Present(fwt, n))
                continue;
            vis_ICaseSPVdv(ic, n, 1, &count, tags, values);
            for (int k = 0; k < count; ++k)
                if (tags[k] == 7) {
                    std::fprintf(f, "IC,%d,%s", vis_ANSFwt_NodeId(fwt, n), "TEMP");
                    vis_ANSFwt_PutReal(fwt, 1, values[k], 1);
                }
        }
    }
    // Displacement freedoms 1..6 combine value set 1 and rate set 2 into one IC command per
    // freedom. The loop covers both sets' node ranges, and Present keeps n inside numnode.
    if (uses(nt1, t1, 1, 6) || uses(nt2, t2, 1, 6)) {
        for (int n = 1; n <= std::max(max1, max2); ++n) {
            if (!Present(fwt, n))
                continue;
            // Indexed by tag, so slot 0 is unused. A freedom absent from a set stays 0.
            double value[7] = {}, rate[7] = {};
            vis_ICaseSPVdv(ic, n, 1, &count, tags, values);
            for (int k = 0; k < count; ++k)
                if (tags[k] >= 1 && tags[k] <= 6)
                    value[tags[k]] = values[k];
            vis_ICaseSPVdv(ic, n, 2, &count, tags, values);
            for (int k = 0; k < count; ++k)
                if (tags[k] >= 1 && tags[k] <= 6)
                    rate[tags[k]] = values[k];
            for (int d = 1; d <= 6; ++d) {
                // A freedom is written when either its value or its rate is nonzero. For example,
                // UX 0.1 with no rate writes value 0.1 and rate 0.
                if (value[d] == 0.0 && rate[d] == 0.0)
                    continue;
                std::fprintf(f, "IC,%d,%s", vis_ANSFwt_NodeId(fwt, n), kLabels[d]);
                vis_ANSFwt_PutReal(fwt, 1, value[d], 0);
                vis_ANSFwt_PutReal(fwt, 1, rate[d], 1);
            }
        }
    }
}

void vis_ANSFwt_WriteRestraints(vis_ANSFwt* fwt, int id, int sclass, int discipline)
{
    std::FILE* f = fwt->file;
    std::fputs("C***       Restraints\n", f);
    auto* rc = static_cast<vis_RCase*>(vis_ANSFwt_Lookup(fwt->rcase, id));
    if (!rc || !fwt->connect)
        return;
    // The number of fixed freedoms that counts as all of them: 6 for discipline 1, 1 otherwise.
    const int full = discipline == 1 ? 6 : 1;
    int max = 0;
    vis_RCaseSPCMax(rc, &max);
    max = std::min(max, fwt->numnode);
    for (int n = 1; n <= max; ++n) {
        int count = 0, tags[VIS_RCASE_MAXTAG];
        vis_RCaseSPCTag(rc, n, &count, tags);
        if (count == 0 || !Present(fwt, n))
            continue;
        const int node = vis_ANSFwt_NodeId(fwt, n);
        std::vector<int> fixed;
        for (int k = 0; k < count; ++k) {
            const char* label = Label(tags[k]);
            if (!label)
                continue;
            int type = 0, master = 0;
            double values[4] = {};
            vis_RCaseSPCdv(rc, n, tags[k], &type, values, &master);
            // Fixed freedoms are collected so that they can be merged into one D command per node.
            // Prescribed values are written one per freedom, and other restraint types are
            // ignored.
            if (type == VIS_RCASE_FIXED) {
                fixed.push_back(tags[k]);
            } else if (type == VIS_RCASE_VALUE) {
                // For solution class 5, a valued freedom is written as an M master freedom instead
                // of a D displacement.
                if (sclass == 5) {
                    std::fprintf(f, "M,%d,%s\n", node, label);
                } else {
                    std::fprintf(f, "D,%d,%s", node, label);
                    vis_ANSFwt_PutReal(fwt, 1, values[0], 1);
                }
            }
        }
        if (fixed.empty())
            continue;
        // For example, a structural node fixed in all six freedoms writes D,node,ALL,0.
        if (static_cast<int>(fixed.size()) == full) {
            std::fprintf(f, "D,%d,ALL,0.\n", node);
        } else if (fixed.size() == 1) {
            std::fprintf(f, "D,%d,%s,0.\n", node, Label(fixed[0]));
        } else {
            // Several fixed freedoms are written as one D command. After the first label, three
            // empty fields precede the extra labels.
            std::fprintf(f, "D,%d,%s,0.,,,", node, Label(fixed[0]));
            for (std::size_t k = 1; k < fixed.size(); ++k)
                std::fprintf(f, ",%s", Label(fixed[k]));
            std::fputc('\n', f);
        }
    }
}

void vis_ANSFwt_WriteCE(vis_ANSFwt* fwt, int id)
{
    std::FILE* f = fwt->file;
    std::fputs("C***       Linear multi-point constraints\n", f);
    auto* mc = static_cast<vis_MCase*>(vis_ANSFwt_Lookup(fwt->mcase, id));
    if (!mc || !fwt->connect)
        return;
    int maxindex = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(mc, &maxindex, &maxterms, &nrhs);
    // Buffers are sized to the longest equation, with at least one entry so data() is valid even
    // for an empty case.
    std::vector<int> nodes(static_cast<std::size_t>(std::max(maxterms, 1))), tags(nodes.size());
    std::vector<double> coefficients(nodes.size());
    for (int index = 1; index <= maxindex; ++index) {
        int type = 0;
        vis_MCaseType(mc, index, &type);
        // Only equation-type constraints are written; other types are skipped.
        if (type != VIS_MCASE_EQUATION)
            continue;
        int n = 0;
        double rhs = 0.0;
        vis_MCaseMPCdv(mc, index, &n, nodes.data(), tags.data(), coefficients.data(), &rhs);
        // Terms on nodes or freedoms the file cannot name are left out.
        std::vector<int> terms;
        for (int k = 0; k < n; ++k)
            if (Label(tags[static_cast<std::size_t>(k)]) && nodes[static_cast<std::size_t>(k)] >= 1 &&
                nodes[static_cast<std::size_t>(k)] <= fwt->numnode)
                terms.push_back(k);
        // Each group of three terms starts a new CE command with the same index and right-hand
        // side. For example, 5 kept terms give one line of three terms followed by one of two. An
        // equation left with no terms writes nothing.
        for (std::size_t t = 0; t < terms.size(); ++t) {
            if (t % 3 == 0) {
                std::fprintf(f, "CE,%d", index);
                vis_ANSFwt_PutReal(fwt, 1, rhs, 0);
                std::fputc(',', f);
            }
            const std::size_t k = static_cast<std::size_t>(terms[t]);
            std::fprintf(f, "%d,%s", vis_ANSFwt_NodeId(fwt, nodes[k]), Label(tags[k]));
            vis_ANSFwt_PutReal(fwt, 1, coefficients[k], 0);
            if (t + 1 == terms.size()) {
                std::fputc('\n', f);
            } else {
                std::fputc(',', f);
                // The line ending after a third term follows the comma, so the comma is written
                // before the next CE begins.
                if (t % 3 == 2)
                    std::fputc('\n', f);
            }
        }
    }
}

void vis_ANSFwt_WriteLoads(vis_ANSFwt* fwt, int id, int discipline)
{
    std::FILE* f = fwt->file;
    // The header is written even when the load case is missing.
    std::fputs("C***       Loads\n", f);
    auto* lc = static_cast<vis_LCase*>(vis_ANSFwt_Lookup(fwt->lcase, id));
    if (!lc || !fwt->connect)
        return;
    // Nodal forces and moments, in the node's system when it has one.
    int max = 0;
    // Concentrated type 7 holds forces and moments. Types 1 and 2 read below give the force and
    // the moment vectors.
    vis_LCaseConcMax(lc, 7, &max);
    max = std::min(max, fwt->numnode);
    for (int n = 1; n <= max; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 7, &flag);
        if (!flag || !Present(fwt, n))
            continue;
        double x[3], cosines[9];
        vis_ANSFwt_Coords(fwt, n, x);
        const int system = vis_ANSFwt_NodeAssoc(fwt, 4, n);
        // The vector is rotated only when the node has a system and vis_ANSFwt_SystemAt yields
        // cosines at the node's position. Otherwise the global components are written.
        const bool turned = system != 0 && vis_ANSFwt_SystemAt(fwt, system, x, cosines);
        for (int type = 1; type <= 2; ++type) {
            double v[3] = {};
            vis_LCaseConcdv(lc, n, type, v);
            if (turned) {
                const double g[3] = {v[0], v[1], v[2]};
                for (int r = 0; r < 3; ++r)
                    v[r] = cosines[3 * r] * g[0] + cosines[3 * r + 1] * g[1] + cosines[3 * r + 2] * g[2];
            }
            static const char* const labels[2][3] = {{"FX", "FY", "FZ"}, {"MX", "MY", "MZ"}};
            for (int c = 0; c < 3; ++c) {
                // Zero components are skipped, so a pure z force writes one FZ line.
                if (v[c] == 0.0)
                    continue;
                std::fprintf(f, "F,%d,%s", vis_ANSFwt_NodeId(fwt, n), labels[type - 1][c]);
                vis_ANSFwt_PutReal(fwt, 1, v[c], 1);
            }
        }
    }
    // Nodal temperatures of a structural model.
    if (discipline == 1) {
        vis_LCaseConcMax(lc, 4, &max);
        max = std::min(max, fwt->numnode);
        for (int n = 1; n <= max; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lc, n, 4, &flag);
            if (!flag || !Present(fwt, n))
                continue;
            double t = 0.0;
            vis_LCaseConcdv(lc, n, 4, &t);
            std::fprintf(f, "BF,%d,TEMP", vis_ANSFwt_NodeId(fwt, n));
            vis_ANSFwt_PutReal(fwt, 1, t, 1);
        }
    }
    Pressures(fwt, lc, discipline);
    Tractions(fwt, lc, discipline);
    // Accelerations: ANSYS takes the acceleration of the frame, opposite to the body load.
    int accel = 0;
    vis_LCaseAccelFlag(lc, &accel);
    if (accel) {
        double t[3], c[3], w[3], a[3];
        vis_LCaseAcceldv(lc, t, c, w, a);
        if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0) {
            const double g[3] = {0.0 - t[0], 0.0 - t[1], 0.0 - t[2]}; // no negative zeros
            std::fputs("ACEL", f);
            vis_ANSFwt_PutReals(fwt, 1, 3, g, 1);
        }
        // The rotation centre is written only together with a nonzero angular velocity.
        if (w[0] != 0.0 || w[1] != 0.0 || w[2] != 0.0) {
            std::fputs("CGLOC", f);
            vis_ANSFwt_PutReals(fwt, 1, 3, c, 1);
            std::fputs("CGOMGA", f);
            vis_ANSFwt_PutReals(fwt, 1, 3, w, 1);
        }
    }
    // Nodal heat.
    vis_LCaseConcMax(lc, 3, &max);
    max = std::min(max, fwt->numnode);
    for (int n = 1; n <= max; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, 3, &flag);
        if (!flag || !Present(fwt, n))
            continue;
        double q = 0.0;
        vis_LCaseConcdv(lc, n, 3, &q);
        if (q == 0.0)
            continue;
        std::fprintf(f, "F,%d,%s", vis_ANSFwt_NodeId(fwt, n), "HEAT");
        vis_ANSFwt_PutReal(fwt, 1, q, 1);
    }
    Thermal(fwt, lc, discipline);
    // Heat generation.
    vis_LCaseElemMax(lc, 2, &max);
    max = std::min(max, fwt->numelem);
    for (int e = 1; e <= max; ++e) {
        int flag = 0;
        vis_LCaseElemFlag(lc, e, 2, &flag);
        if (!flag || vis_ANSFwt_ElemAssoc(fwt, kFeature, e) == 0)
            continue;
        std::vector<double> v(VIS_LCASE_MAXELEMNODE, 0.0);
        vis_LCaseElemdv(lc, e, 2, v.data());
        std::fprintf(f, "BFE,%d,HGEN", vis_ANSFwt_ElemId(fwt, e));
        vis_ANSFwt_PutReal(fwt, 1, v[0], 1);
    }
}
