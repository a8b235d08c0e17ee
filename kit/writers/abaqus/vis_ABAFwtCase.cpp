// The case sections of the Abaqus deck: multipoint constraints and initial conditions in
// the model part, boundary conditions and loads inside each step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/elements/functions/vis_ShapeArea.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

// Degrees of freedom of the deck: the kit's tags, the temperature 7 as 11.
int Dof(int tag)
{
    // Used for the degree-of-freedom column of *EQUATION terms and of single *BOUNDARY lines; the
    // range form of *BOUNDARY writes tags unmapped, which is why that form excludes tag 7.
    return tag == 7 ? 11 : tag;
}

// Load keywords, in the order of the writer's flags.
enum { kDload, kCload, kTemperature, kCflux, kDflux, kCfilm, kFilm, kKeywords };

// Indexed by the keyword enum above, whose order must match the writer's loadflags. OP=NEW makes
// each written header drop the loads of that keyword that earlier steps wrote.
const char* const kHeaders[kKeywords] = {"*DLOAD, OP=NEW\n", "*CLOAD, OP=NEW\n", "*TEMPERATURE, OP=NEW\n",
                                         "*CFLUX, OP=NEW\n", "*DFLUX, OP=NEW\n", "*CFILM, OP=NEW\n",
                                         "*FILM, OP=NEW\n"};

// Load kinds of a load case.
enum { kTraction = 1, kPressure = 2, kHeatFlux = 5, kConvection = 6 };
// Concentrated load types of a node; kConc is passed only to ConcMax, to count forces and moments
// together.
enum { kForce = 1, kMoment = 2, kHeatSource = 3, kNodeTemp = 4, kConc = 7 };
// The element load type read for *DFLUX body heat generation.
enum { kHeatGen = 2 };

// The largest node index with a concentrated load of the type, or 0 when the case leaves the count
// unset; callers clamp it to numnode.
int ConcMax(vis_LCase* lc, int type)
{
    int max = 0;
    vis_LCaseConcMax(lc, type, &max);
    return max;
}

// The same count for distributed loads; in this file enttype 2 selects element edges and 3 element
// faces.
int DistMax(vis_LCase* lc, int enttype, int type)
{
    int max = 0;
    vis_LCaseDistMax(lc, enttype, type, &max);
    return max;
}

// The same count for element loads; callers clamp it to numelem.
int ElemMax(vis_LCase* lc, int type)
{
    int max = 0;
    vis_LCaseElemMax(lc, type, &max);
    return max;
}

// Only triangles and quadrilaterals count as two-dimensional, so edge loads on them are handled as
// loads on the element's boundary.
bool Planar(int shape)
{
    return shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD;
}

// Gives -1 without a connection table or for an element index outside 1..numelem, so Planar is
// false for it and FaceNumber gets -1.
int Shape(vis_ABAFwt* fwt, int e)
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    if (fwt->connect && e >= 1 && e <= fwt->numelem)
        vis_ConnectTopology(fwt->connect, e, &shape, &maxi, &maxj, &maxk);
    return shape;
}

// Whether an element of the feature on a two-dimensional shape carries the edge load.
bool EdgeLoadOn(vis_ABAFwt* fwt, vis_LCase* lc, int type, int feature)
{
    // A non-zero mask means at least one edge of element e carries the load; the scan stops at the
    // first element that also has the feature and a planar shape.
    const int max = std::min(DistMax(lc, 2, type), fwt->numelem);
    for (int e = 1; e <= max; ++e) {
        int mask = 0;
        vis_LCaseDistFlag(lc, 2, e, type, &mask);
        if (mask != 0 && ElemAssoc(fwt, kFeature, e) == feature && Planar(Shape(fwt, e)))
            return true;
    }
    return false;
}

// True when the case sets any acceleration, including the angular velocity and acceleration read
// in WriteDload.
bool Accelerated(vis_LCase* lc)
{
    int flag = 0;
    vis_LCaseAccelFlag(lc, &flag);
    return flag != 0;
}

// Calls visit(element, no, values) for every loaded face or edge of the type.
template <typename Visit>
void EachDist(vis_ABAFwt* fwt, vis_LCase* lc, int enttype, int type, Visit visit)
{
    // Sized for three components at up to 64 nodes, which is why entities with more than 64 nodes
    // are skipped below.
    const int max = std::min(DistMax(lc, enttype, type), fwt->numelem);
    std::vector<double> values(static_cast<std::size_t>(3 * 64), 0.0);
    for (int e = 1; e <= max; ++e) {
        int mask = 0;
        vis_LCaseDistFlag(lc, enttype, e, type, &mask);
        // Bit no-1 of the mask marks entity no as loaded; for example a mask of 5 visits edges or
        // faces 1 and 3. Only the first 32 bits are read.
        for (int no = 1; no <= 32 && mask != 0; ++no) {
            if (!(static_cast<unsigned>(mask) & (1u << (no - 1))))
                continue;
            const int count = vis_GridFun_EntNodeCount(fwt->gridfun, enttype, e, no);
            if (count <= 0 || count > 64)
                continue;
            // Cleared for each entity so components the case does not set read as 0.
            std::fill(values.begin(), values.end(), 0.0);
            vis_LCaseDistdv(lc, enttype, e, no, type, 0, values.data());
            visit(e, no, values.data(), count);
        }
    }
}

// Euclidean length of a three-component vector.
double Norm(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Writes ", magnitude, dx, dy, dz" and ends the line: t = (3, 0, 4) gives 5 then 0.6, 0, 0.8. A
// zero vector writes 0 and its raw, zero, components.
void Traction(std::FILE* file, const double* t)
{
    const double m = Norm(t);
    const double d[3] = {m != 0.0 ? t[0] / m : t[0], m != 0.0 ? t[1] / m : t[1], m != 0.0 ? t[2] / m : t[2]};
    vis_ABAFwt_WriteReal(file, 1, m, 0);
    vis_ABAFwt_WriteReals(file, 1, 3, d, 1);
}

// Consistent nodal values over an element edge of values given at its nodes (edge order,
// c per node): the edge as a line element, whose nodes run from its first corner to its
// second as the edge's do.
std::vector<double> EdgeIntegrals(vis_ABAFwt* fwt, const Elem& el, int no, int c, const double* values)
{
    // local holds the positions of the edge's nodes within the element; only edges of two to four
    // nodes are integrated, any other count returns all zeros.
    const std::vector<int> local = EntNodes(el, 2, no);
    const int n = static_cast<int>(local.size());
    std::vector<double> out(static_cast<std::size_t>(n * c), 0.0);
    if (n < 2 || n > 4)
        return out;
    std::vector<double> x(static_cast<std::size_t>(3 * n));
    for (int p = 0; p < n; ++p)
        Coords(fwt, el.nodes[static_cast<std::size_t>(local[static_cast<std::size_t>(p)])], &x[static_cast<std::size_t>(3 * p)]);
    // Yields c values per edge node, in the same order as local, so callers index the result by
    // edge-node position.
    vis_ShapeLineIntegdv(n, x.data(), c, values, out.data());
    return out;
}

// Forces fill v[0..2] and moments v[3..5]; a node with neither, or with no feature association, is
// skipped.
void WriteForces(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    std::fputs("**         Forces and moments\n", file);
    const int max = std::min(ConcMax(lc, kConc), fwt->numnode);
    for (int n = 1; n <= max; ++n) {
        int f = 0, m = 0;
        vis_LCaseConcFlag(lc, n, kForce, &f);
        vis_LCaseConcFlag(lc, n, kMoment, &m);
        if ((!f && !m) || NodeAssoc(fwt, kFeature, n) == 0)
            continue;
        double v[6] = {};
        if (f)
            vis_LCaseConcdv(lc, n, kForce, v);
        if (m)
            vis_LCaseConcdv(lc, n, kMoment, v + 3);
        const int cid = NodeAssoc(fwt, kSystem, n);
        // When the node has a coordinate system found in the table, the matrix r is taken at the
        // node's position and applied as rows, l = r·v, to forces and moments alike.
        if (auto* cs = cid != 0 ? static_cast<vis_CoordSys*>(Lookup(fwt->csys, cid)) : nullptr) {
            double x[3], r[9] = {};
            Coords(fwt, n, x);
            vis_CoordSysGlobalToLocal(cs, x, r);
            double l[6] = {};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    l[i] += r[3 * i + j] * v[j];
                    l[3 + i] += r[3 * i + j] * v[3 + j];
                }
            std::memcpy(v, l, sizeof v);
        }
        // Each non-zero component becomes one line "node, dof, value" with dof 1..6, so an
        // all-zero load writes nothing.
        for (int k = 1; k <= 6; ++k) {
            if (v[k - 1] == 0.0)
                continue;
            std::fprintf(file, "%d,%2d", NodeId(fwt, n), k);
            vis_ABAFwt_WriteReal(file, 1, v[k - 1], 1);
        }
    }
}

// Point heat sources come first as degree of freedom 11; edge heat flux on planar shell elements
// follows as concentrated nodal flux.
void WriteCflux(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    const int max = std::min(ConcMax(lc, kHeatSource), fwt->numnode);
    if (max > 0)
        std::fputs("**         Heat source\n", file);
    for (int n = 1; n <= max; ++n) {
        int flag = 0;
        vis_LCaseConcFlag(lc, n, kHeatSource, &flag);
        double q = 0.0;
        if (flag)
            vis_LCaseConcdv(lc, n, kHeatSource, &q);
        if (q == 0.0 || NodeAssoc(fwt, kFeature, n) == 0)
            continue;
        std::fprintf(file, "%d,%2d", NodeId(fwt, n), 11);
        vis_ABAFwt_WriteReal(file, 1, q, 1);
    }
    // Skips the edge part unless some planar shell element carries edge heat flux.
    if (!EdgeLoadOn(fwt, lc, kHeatFlux, kShell))
        return;
    std::fputs("**         Distributed edge heat flux\n", file);
    // Indexed by kit node 1..numnode; edges that share a node add into the same entry, so each
    // node is written once with the total.
    std::vector<double> sum(static_cast<std::size_t>(fwt->numnode) + 1, 0.0);
    Elem el;
    EachDist(fwt, lc, 2, kHeatFlux, [&](int e, int no, const double* values, int) {
        if (ElemAssoc(fwt, kFeature, e) != kShell || !Planar(Shape(fwt, e)))
            return;
        ReadElem(fwt, e, el);
        const std::vector<int> local = EntNodes(el, 2, no);
        const std::vector<double> q = EdgeIntegrals(fwt, el, no, 1, values);
        for (std::size_t p = 0; p < local.size(); ++p) {
            const int node = el.nodes[static_cast<std::size_t>(local[p])];
            if (node >= 1 && node <= fwt->numnode)
                sum[static_cast<std::size_t>(node)] += q[p];
        }
    });
    for (int n = 1; n <= fwt->numnode; ++n) {
        if (sum[static_cast<std::size_t>(n)] == 0.0 || NodeAssoc(fwt, kFeature, n) == 0)
            continue;
        std::fprintf(file, "%d,%2d", NodeId(fwt, n), 11);
        vis_ABAFwt_WriteReal(file, 1, sum[static_cast<std::size_t>(n)], 1);
    }
}

// For each loaded edge of a planar shell element, integrates the element's node thicknesses along
// the edge to get the area belonging to each edge node.
void WriteCfilm(vis_ABAFwt* fwt, std::FILE* file, vis_Model* model, vis_LCase* lc)
{
    if (!EdgeLoadOn(fwt, lc, kConvection, kShell))
        return;
    std::fputs("**         Distributed edge heat convection\n", file);
    Elem el;
    EachDist(fwt, lc, 2, kConvection, [&](int e, int no, const double* values, int) {
        if (ElemAssoc(fwt, kFeature, e) != kShell || !Planar(Shape(fwt, e)))
            return;
        ReadElem(fwt, e, el);
        // Holds the element's node thicknesses, indexed by node position within the element, with
        // room beyond the element's node count.
        std::vector<double> thickness(static_cast<std::size_t>(std::max(el.n, 1)) + 8, 0.0);
        vis_ModelElemThickness(model, e, thickness.data());
        const std::vector<int> local = EntNodes(el, 2, no);
        std::vector<double> t;
        for (int k : local)
            t.push_back(thickness[static_cast<std::size_t>(k)]);
        const std::vector<double> area = EdgeIntegrals(fwt, el, no, 1, t.data());
        for (std::size_t p = 0; p < local.size(); ++p) {
            const int node = el.nodes[static_cast<std::size_t>(local[p])];
            if (NodeAssoc(fwt, kFeature, node) == 0)
                continue;
            std::fprintf(file, "%d", NodeId(fwt, node));
            // Each edge node gets its area followed by the two values the case gives at that node;
            // a node on two loaded edges is written once per edge, not summed.
            const double v[3] = {area[p], values[2 * p], values[2 * p + 1]};
            vis_ABAFwt_WriteReals(file, 1, 3, v, 1);
        }
    });
}

// Reads the temperature of nodes 1..n; has marks which carry one, and missing records that some
// node within the count does not.
void WriteTemperatures(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    const int n = std::min(ConcMax(lc, kNodeTemp), fwt->numnode);
    std::vector<double> t(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<char> has(static_cast<std::size_t>(n) + 1, 0);
    bool missing = false;
    for (int node = 1; node <= n; ++node) {
        int flag = 0;
        vis_LCaseConcFlag(lc, node, kNodeTemp, &flag);
        if (flag) {
            has[static_cast<std::size_t>(node)] = 1;
            vis_LCaseConcdv(lc, node, kNodeTemp, &t[static_cast<std::size_t>(node)]);
        } else {
            missing = true;
        }
    }
    // The longest run of equal values among the nodes that have one; the nodes beyond the
    // case's count are a first run of 0.
    int best = fwt->numnode - n;
    double common = 0.0;
    int run = 0;
    double current = 0.0;
    for (int node = 1; node <= n; ++node) {
        if (!has[static_cast<std::size_t>(node)])
            continue;
        const double v = t[static_cast<std::size_t>(node)];
        // Nodes without a value are skipped and do not break a run.
        if (run > 0 && v == current) {
            ++run;
        } else {
            run = 1;
            current = v;
        }
        if (run > best) {
            best = run;
            common = current;
        }
    }
    // The shared line is used only when a run of more than one node exists and either every node
    // has a value or the shared value is 0.
    const bool shared = n > 0 && best > 1 && ((n == fwt->numnode && !missing) || common == 0.0);
    if (shared) {
        // The node set of the *NODE line gives every node the common value; the per-node lines
        // after it carry the nodes whose value differs.
        std::fputs(fwt->nodesetname, file);
        vis_ABAFwt_WriteReal(file, 1, common, 1);
    }
    for (int node = 1; node <= n; ++node) {
        if (!has[static_cast<std::size_t>(node)] || NodeAssoc(fwt, kFeature, node) == 0)
            continue;
        // Nodes equal to the common value are covered by the set line.
        if (shared && t[static_cast<std::size_t>(node)] == common)
            continue;
        std::fprintf(file, "%d", NodeId(fwt, node));
        vis_ABAFwt_WriteReal(file, 1, t[static_cast<std::size_t>(node)], 1);
    }
}

// Features whose elements take an unnumbered face load label.
bool SurfaceLike(int feature)
{
    return feature == kShell || feature == kMembrane || feature == kInterface;
}

// Solid elements name the face number; surface-like elements use the unnumbered label, and their
// pressure is written with its sign reversed.
void WriteDload(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    if (DistMax(lc, 3, kPressure) > 0) {
        std::fputs("**         Distributed face pressure\n", file);
        EachDist(fwt, lc, 3, kPressure, [&](int e, int no, const double* v, int) {
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature == kSolid) {
                std::fprintf(file, "%d,P%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
                vis_ABAFwt_WriteReal(file, 1, v[0], 1);
            } else if (SurfaceLike(feature)) {
                std::fprintf(file, "%d,P", ElemId(fwt, e));
                vis_ABAFwt_WriteReal(file, 1, -v[0], 1);
            }
        });
    }
    // Edge pressure is written for solid elements only, with their face numbering.
    if (DistMax(lc, 2, kPressure) > 0) {
        std::fputs("**         Distributed edge pressure\n", file);
        EachDist(fwt, lc, 2, kPressure, [&](int e, int no, const double* v, int) {
            if (ElemAssoc(fwt, kFeature, e) != kSolid)
                return;
            std::fprintf(file, "%d,P%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            vis_ABAFwt_WriteReal(file, 1, v[0], 1);
        });
    }
    // Traction lines carry magnitude and unit direction through Traction.
    if (DistMax(lc, 3, kTraction) > 0) {
        std::fputs("**         Distributed face traction\n", file);
        EachDist(fwt, lc, 3, kTraction, [&](int e, int no, const double* v, int) {
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature == kSolid)
                std::fprintf(file, "%d,TRVEC%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            else if (SurfaceLike(feature))
                std::fprintf(file, "%d,TRVEC", ElemId(fwt, e));
            else
                return;
            Traction(file, v);
        });
    }
    if (DistMax(lc, 2, kTraction) > 0) {
        std::fputs("**         Distributed edge traction\n", file);
        EachDist(fwt, lc, 2, kTraction, [&](int e, int no, const double* v, int) {
            if (ElemAssoc(fwt, kFeature, e) != kSolid)
                return;
            std::fprintf(file, "%d,TRVEC%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            Traction(file, v);
        });
    }
    if (Accelerated(lc)) {
        double a[3] = {}, centre[3] = {}, w[3] = {}, b[3] = {};
        vis_LCaseAcceldv(lc, a, centre, w, b);
        // The GRAV line leaves the element field empty and writes the magnitude and unit direction
        // of the acceleration.
        if (Norm(a) != 0.0) {
            const double m = Norm(a), d[3] = {a[0] / m, a[1] / m, a[2] / m};
            std::fputs(", GRAV", file);
            vis_ABAFwt_WriteReal(file, 1, m, 0);
            vis_ABAFwt_WriteReals(file, 1, 3, d, 1);
        }
        // Pass 0 writes the angular velocity w, pass 1 the angular acceleration b; a zero vector
        // is skipped.
        for (int which = 0; which < 2; ++which) {
            const double* r = which == 0 ? w : b;
            const double m = Norm(r);
            if (m == 0.0)
                continue;
            // Called first so the EALL label used on the line has an element set.
            vis_ABAFwt_WriteAllElementSet(fwt, file);
            std::fputs(which == 0 ? "EALL, CENTRIF" : "EALL, ROTA", file);
            // CENTRIF takes the squared magnitude and ROTA the magnitude: w = (0, 0, 2) writes 4,
            // then the centre and the axis (0, 0, 1).
            vis_ABAFwt_WriteReal(file, 1, which == 0 ? m * m : m, 0);
            vis_ABAFwt_WriteReals(file, 1, 3, centre, 0);
            const double d[3] = {r[0] / m, r[1] / m, r[2] / m};
            vis_ABAFwt_WriteReals(file, 1, 3, d, 1);
        }
    }
}

// Face flux names the face of solid elements and uses SPOS for shell and interface elements; other
// features are passed over.
void WriteDflux(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    if (DistMax(lc, 3, kHeatFlux) > 0) {
        std::fputs("**         Distributed face flux\n", file);
        EachDist(fwt, lc, 3, kHeatFlux, [&](int e, int no, const double* v, int) {
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature == kSolid)
                std::fprintf(file, "%d,S%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            else if (feature == kShell || feature == kInterface)
                std::fprintf(file, "%d,SPOS", ElemId(fwt, e));
            else
                return;
            vis_ABAFwt_WriteReal(file, 1, v[0], 1);
        });
    }
    // The section is opened only when EdgeLoadOn finds a planar solid element with edge flux; the
    // lines then cover solid elements with edge flux.
    if (EdgeLoadOn(fwt, lc, kHeatFlux, kSolid)) {
        std::fputs("**         Distributed edge flux\n", file);
        EachDist(fwt, lc, 2, kHeatFlux, [&](int e, int no, const double* v, int) {
            if (ElemAssoc(fwt, kFeature, e) != kSolid)
                return;
            std::fprintf(file, "%d,S%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            vis_ABAFwt_WriteReal(file, 1, v[0], 1);
        });
    }
    // Body heat generation is written as "element, BF, value" using only the first of the
    // element's values.
    const int max = std::min(ElemMax(lc, kHeatGen), fwt->numelem);
    if (max > 0)
        std::fputs("**         Distributed element heat generation\n", file);
    std::vector<double> values(static_cast<std::size_t>(MaxElemNode(fwt)) + 1, 0.0);
    for (int e = 1; e <= max; ++e) {
        int flag = 0;
        vis_LCaseElemFlag(lc, e, kHeatGen, &flag);
        if (!flag || ElemAssoc(fwt, kFeature, e) == 0)
            continue;
        vis_LCaseElemdv(lc, e, kHeatGen, values.data());
        std::fprintf(file, "%d,BF", ElemId(fwt, e));
        vis_ABAFwt_WriteReal(file, 1, values[0], 1);
    }
}

// Each face line carries the two values the case gives for the face, labelled F<face> for solids
// and FPOS for shell and interface elements.
void WriteFilm(vis_ABAFwt* fwt, std::FILE* file, vis_LCase* lc)
{
    if (DistMax(lc, 3, kConvection) > 0) {
        std::fputs("**         Distributed face convection\n", file);
        EachDist(fwt, lc, 3, kConvection, [&](int e, int no, const double* v, int) {
            const int feature = ElemAssoc(fwt, kFeature, e);
            if (feature == kSolid)
                std::fprintf(file, "%d,F%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            else if (feature == kShell || feature == kInterface)
                std::fprintf(file, "%d,FPOS", ElemId(fwt, e));
            else
                return;
            vis_ABAFwt_WriteReals(file, 1, 2, v, 1);
        });
    }
    // Gated, like edge flux, on a planar solid element carrying edge convection.
    if (EdgeLoadOn(fwt, lc, kConvection, kSolid)) {
        std::fputs("**         Distributed edge convection\n", file);
        EachDist(fwt, lc, 2, kConvection, [&](int e, int no, const double* v, int) {
            if (ElemAssoc(fwt, kFeature, e) != kSolid)
                return;
            std::fprintf(file, "%d,F%d", ElemId(fwt, e), vis_ABAFwt_FaceNumber(Shape(fwt, e), no));
            vis_ABAFwt_WriteReals(file, 1, 2, v, 1);
        });
    }
}

} // namespace

// The first pass only detects equations; when any exists, the case is written as *EQUATION and the
// function returns, so its TIE, PIN, LINK and BEAM entries are not written.
void vis_ABAFwt_WriteConstraints(vis_ABAFwt* fwt, std::FILE* file, int id)
{
    auto* mc = static_cast<vis_MCase*>(Lookup(fwt->mcase, id));
    if (!mc)
        return;
    int count = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(mc, &count, &maxterms, &nrhs);
    std::fputs("**         multi-point constraints\n", file);
    bool equations = false;
    for (int k = 1; k <= count; ++k) {
        int type = 0, n = 0;
        vis_MCaseType(mc, k, &type);
        vis_MCaseNum(mc, k, &n);
        equations |= type == VIS_MCASE_EQUATION && n > 0;
    }
    // At least three slots, so the two nodes read for an MPC fit even when maxterms is smaller.
    const std::size_t size = static_cast<std::size_t>(std::max(maxterms, 2)) + 1;
    std::vector<int> nodes(size), tags(size);
    std::vector<double> coefficients(size);
    if (equations) {
        std::fputs("*EQUATION\n", file);
        for (int k = 1; k <= count; ++k) {
            int type = 0, n = 0;
            vis_MCaseType(mc, k, &type);
            vis_MCaseNum(mc, k, &n);
            if (type != VIS_MCASE_EQUATION || n <= 0 || n > maxterms)
                continue;
            double rhs = 0.0;
            vis_MCaseMPCdv(mc, k, &n, nodes.data(), tags.data(), coefficients.data(), &rhs);
            // Each equation starts with its term count; the terms follow as "node, dof,
            // coefficient", three per line: five terms give a line of three ending in a comma and
            // a line of two.
            std::fprintf(file, "%d\n", n);
            for (int t = 0; t < n; ++t) {
                char c[20];
                vis_ABAFwt_FormatExp(coefficients[static_cast<std::size_t>(t)], c);
                std::fprintf(file, t == n - 1 ? "%d,%2d,%16s\n" : "%d,%2d,%16s,", NodeId(fwt, nodes[static_cast<std::size_t>(t)]),
                             Dof(tags[static_cast<std::size_t>(t)]), c);
                if (t != n - 1 && (t + 1) % 3 == 0)
                    std::fputs("\n", file);
            }
        }
        return;
    }
    std::fputs("*MPC\n", file);
    // Indexed by MCase type, where only types 2 to 5 are accepted below.
    static const char* const words[6] = {"", "", "TIE", "PIN", "LINK", "BEAM"};
    for (int k = 1; k <= count; ++k) {
        int type = 0, n = 0;
        vis_MCaseType(mc, k, &type);
        vis_MCaseNum(mc, k, &n);
        if (type < 2 || type > 5 || n <= 0 || n > maxterms)
            continue;
        vis_MCaseCon(mc, k, &type, &n, nodes.data());
        if (n < 2)
            continue;
        // Only the first two nodes of each constraint are written.
        std::fprintf(file, "%s, %d, %d\n", words[type], NodeId(fwt, nodes[0]), NodeId(fwt, nodes[1]));
    }
}

// With id 0 a case is used only when the table holds exactly one; otherwise nothing is written.
void vis_ABAFwt_WriteInitialConditions(vis_ABAFwt* fwt, std::FILE* file, int id)
{
    if (!fwt->icase)
        return;
    vis_ICase* ic = nullptr;
    if (id != 0) {
        ic = static_cast<vis_ICase*>(Lookup(fwt->icase, id));
    } else {
        int count = 0;
        vsy_HashTableCount(fwt->icase, &count);
        if (count == 1)
            vsy_HashTableVisit(fwt->icase, false, [&](int, void* value) { ic = static_cast<vis_ICase*>(value); });
    }
    if (!ic)
        return;
    int ntags = 0, tags[64] = {};
    vis_ICaseSPVUseTag(ic, VIS_ICASE_VALUE, &ntags, tags);
    // Temperature conditions are written only when tag 7 is among the value tags; velocities only
    // when some rate tag is 1 to 6.
    const bool temperature = std::find(tags, tags + std::min(ntags, 64), 7) != tags + std::min(ntags, 64);
    vis_ICaseSPVUseTag(ic, VIS_ICASE_RATE, &ntags, tags);
    bool velocity = false;
    for (int k = 0; k < ntags && k < 64; ++k)
        velocity |= tags[k] >= 1 && tags[k] <= 6;
    std::fputs("**         Initial Conditions\n", file);
    for (int kind : {VIS_ICASE_VALUE, VIS_ICASE_RATE}) {
        if ((kind == VIS_ICASE_VALUE && !temperature) || (kind == VIS_ICASE_RATE && !velocity))
            continue;
        std::fputs(kind == VIS_ICASE_VALUE ? "*INITIAL CONDITIONS, TYPE=TEMPERATURE\n"
                                           : "*INITIAL CONDITIONS, TYPE=VELOCITY\n",
                   file);
        int max = 0;
        vis_ICaseSPVMax(ic, kind, &max);
        max = std::min(max, fwt->numnode);
        // Nodes without a feature association are skipped; each written line is "node, value" for
        // temperature or "node, dof, value" for velocity.
        for (int n = 1; n <= max; ++n) {
            if (NodeAssoc(fwt, kFeature, n) == 0)
                continue;
            int count = 0, t[64] = {};
            double v[64] = {};
            vis_ICaseSPVdv(ic, n, kind, &count, t, v);
            for (int k = 0; k < count && k < 64; ++k) {
                if (kind == VIS_ICASE_VALUE && t[k] == 7) {
                    std::fprintf(file, "%d", NodeId(fwt, n));
                    vis_ABAFwt_WriteReal(file, 1, v[k], 1);
                } else if (kind == VIS_ICASE_RATE && t[k] >= 1 && t[k] <= 6) {
                    std::fprintf(file, "%d,%d", NodeId(fwt, n), t[k]);
                    vis_ABAFwt_WriteReal(file, 1, v[k], 1);
                }
            }
        }
    }
}

void vis_ABAFwt_WriteBoundary(vis_ABAFwt* fwt, std::FILE* file, int kind, int id)
{
    // The header is written even when the step has no constraint case.
    std::fputs(kind == 5 ? "*RETAINED NODAL DOFS, SORTED=NO\n" : "*BOUNDARY, OP=NEW\n", file);
    auto* rc = id != 0 ? static_cast<vis_RCase*>(Lookup(fwt->rcase, id)) : nullptr;
    if (!rc)
        return;
    int max = 0;
    vis_RCaseSPCMax(rc, &max);
    max = std::min(max, fwt->numnode);
    for (int n = 1; n <= max; ++n) {
        int count = 0, tags[VIS_RCASE_MAXTAG] = {};
        vis_RCaseSPCTag(rc, n, &count, tags);
        const int type = NodeAssoc(fwt, kFeature, n);
        // Nodes without constraints, or whose feature association is 0 or 2, are skipped.
        if (count <= 0 || type == 0 || type == 2)
            continue;
        count = std::min(count, static_cast<int>(VIS_RCASE_MAXTAG));
        int kinds[VIS_RCASE_MAXTAG] = {};
        double values[VIS_RCASE_MAXTAG] = {};
        // The range form needs two to six consecutive tags, none of them 7, each fixed or of value
        // 0: tags 1, 2, 3 fixed at node 12 give "12, 1, 3".
        bool range = count >= 2 && count <= 6;
        for (int k = 0; k < count; ++k) {
            double v[4] = {};
            int master = 0;
            vis_RCaseSPCdv(rc, n, tags[k], &kinds[k], v, &master);
            values[k] = v[0];
            range = range && tags[k] != 7 && (kinds[k] == VIS_RCASE_FIXED || values[k] == 0.0) &&
                    (k == 0 || tags[k] == tags[0] + k);
        }
        const int id = NodeId(fwt, n);
        if (range) {
            std::fprintf(file, "%d,%2d,%2d\n", id, tags[0], tags[count - 1]);
            continue;
        }
        // Otherwise each fixed or valued tag gets its own line; a fixed tag or a value of 0 ends
        // after "node, dof,", a non-zero value is appended. Other kinds are skipped.
        for (int k = 0; k < count; ++k) {
            if (kinds[k] != VIS_RCASE_FIXED && kinds[k] != VIS_RCASE_VALUE)
                continue;
            std::fprintf(file, "%d,%2d,", id, Dof(tags[k]));
            if (kinds[k] == VIS_RCASE_VALUE && values[k] != 0.0)
                vis_ABAFwt_WriteReal(file, 1, values[k], 1);
            else
                std::fputs("\n", file);
        }
    }
}

// Cases missing from the table are dropped; the lines of all remaining cases are written under one
// header per keyword.
void vis_ABAFwt_WriteLoads(vis_ABAFwt* fwt, std::FILE* file, vis_Model* model, int analysis, int count,
                           const int* ids)
{
    if (!fwt->lcase)
        return;
    std::vector<vis_LCase*> cases;
    for (int k = 0; k < count; ++k)
        if (auto* lc = static_cast<vis_LCase*>(Lookup(fwt->lcase, ids[k])))
            cases.push_back(lc);
    // need records, per keyword, whether any case of the step has such loads, using the same tests
    // the writers below apply.
    int need[kKeywords] = {};
    for (vis_LCase* lc : cases) {
        need[kCload] |= ConcMax(lc, kConc) > 0;
        need[kCflux] |= ConcMax(lc, kHeatSource) > 0 || EdgeLoadOn(fwt, lc, kHeatFlux, kShell);
        need[kCfilm] |= EdgeLoadOn(fwt, lc, kConvection, kShell);
        need[kTemperature] |= ConcMax(lc, kNodeTemp) > 0;
        need[kDload] |= DistMax(lc, 3, kPressure) > 0 || DistMax(lc, 2, kPressure) > 0 ||
                        DistMax(lc, 3, kTraction) > 0 || DistMax(lc, 2, kTraction) > 0 || Accelerated(lc);
        need[kDflux] |= DistMax(lc, 3, kHeatFlux) > 0 || EdgeLoadOn(fwt, lc, kHeatFlux, kSolid) ||
                        ElemMax(lc, kHeatGen) > 0;
        need[kFilm] |= DistMax(lc, 3, kConvection) > 0 || EdgeLoadOn(fwt, lc, kConvection, kSolid);
    }
    // A header is also written when the step before used the keyword and this one does not, so
    // OP=NEW clears those loads; loadflags then holds this step's needs for the next step.
    const auto header = [&](int keyword) {
        const bool write = need[keyword] || fwt->loadflags[keyword];
        fwt->loadflags[keyword] = need[keyword];
        if (write)
            std::fputs(kHeaders[keyword], file);
    };
    // Keywords are written in a fixed order: CLOAD, CFLUX, CFILM, TEMPERATURE, DLOAD, DFLUX, FILM.
    header(kCload);
    for (vis_LCase* lc : cases)
        if (ConcMax(lc, kConc) > 0)
            WriteForces(fwt, file, lc);
    header(kCflux);
    for (vis_LCase* lc : cases)
        WriteCflux(fwt, file, lc);
    header(kCfilm);
    for (vis_LCase* lc : cases)
        WriteCfilm(fwt, file, model, lc);
    header(kTemperature);
    // Nodal temperatures are written only for analysis type 1, while their header still follows
    // need.
    if (analysis == 1)
        for (vis_LCase* lc : cases)
            if (ConcMax(lc, kNodeTemp) > 0)
                WriteTemperatures(fwt, file, lc);
    header(kDload);
    for (vis_LCase* lc : cases)
        WriteDload(fwt, file, lc);
    header(kDflux);
    for (vis_LCase* lc : cases)
        WriteDflux(fwt, file, lc);
    header(kFilm);
    for (vis_LCase* lc : cases)
        WriteFilm(fwt, file, lc);
}
