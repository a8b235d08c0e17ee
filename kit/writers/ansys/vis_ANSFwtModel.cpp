// The ANSYS input writer's model data: coordinate systems and nodes, sections, materials
// and components.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/writers/ansys/vis_ANSFwt.h"

namespace {

// Visits a table's entries in its iteration order.
template <class F>
void Each(vsy_HashTable* table, F f)
{
    // Resets the table's iterator before the loop, so each call to Each starts again from the
    // table's first entry.
    vsy_HashTableInitIter(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        // The loop ends at the first call that gives back no value; key and value are reset on
        // each pass, so nothing from the previous entry carries over.
        vsy_HashTableNextIter(table, &key, &value);
        if (!value)
            break;
        f(key, value);
    }
}

// Reads an integer only when the property's flag is 1. Any other flag gives 0.
int PropInt(vis_EProp* ep, int type)
{
    int flag = 0, value = 0;
    vis_EPropValueFlag(ep, type, &flag);
    if (flag == 1)
        vis_EPropValueInteger(ep, type, &value);
    return value;
}

// Any nonzero flag counts as set. Callers use this to test whether an optional property exists at
// all.
bool PropFlag(vis_EProp* ep, int type)
{
    int flag = 0;
    vis_EPropValueFlag(ep, type, &flag);
    return flag != 0;
}

// The first n values of a type (ints or doubles), zeros beyond what the property holds.
template <class T>
std::vector<T> PropValues(vis_EProp* ep, int type, int n)
{
    // nval and rows stay 0 when the flag is not 1, so an absent property stores nothing and every
    // result is zero.
    int flag = 0, nval = 0, rows = 0, datatype = 0;
    vis_EPropValueFlag(ep, type, &flag);
    if (flag == 1)
        vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    // A property with no rows counts as one row. For example, nval 3 with rows 0 gives 3 stored
    // values.
    const int stored = flag == 1 ? nval * (rows > 0 ? rows : 1) : 0;
    // The buffer holds at least everything the property stores, so the read below cannot overrun.
    // For example, stored 50 with n 1 reads 50 values, and the resize then keeps the first.
    std::vector<T> values(static_cast<std::size_t>(std::max(stored, n)), T());
    if (stored > 0) {
        if constexpr (std::is_same_v<T, int>)
            vis_EPropValueInteger(ep, type, values.data());
        else
            vis_EPropValueDouble(ep, type, values.data());
    }
    // Cuts the vector to n values, or leaves it padded with zeros. For example, 3 stored values
    // with n 40 give 37 trailing zeros.
    values.resize(static_cast<std::size_t>(n));
    return values;
}

double PropDouble(vis_EProp* ep, int type)
{
    // The property's first double, or 0 when it is absent.
    return PropValues<double>(ep, type, 1)[0];
}

void Secdata(vis_ANSFwt* fwt, const std::vector<double>& values)
{
    std::fputs("SECDATA", fwt->file);
    vis_ANSFwt_PutReals(fwt, 1, static_cast<int>(values.size()), values.data(), 1);
}

// The shear modulus of a material: the first shear modulus of an orthotropic material,
// E / (2 (1 + nu)) of an isotropic one, 0 without a material.
double ShearModulus(vis_ANSFwt* fwt, int material)
{
    // Without a material entry for this id, the shear modulus is 0. That makes the SECCONTROL
    // values below zero.
    auto* mp = static_cast<vis_MProp*>(vis_ANSFwt_Lookup(fwt->mprop, material));
    if (!mp)
        return 0.0;
    // Any material type other than 0 reads property 9 as three doubles and takes the first of
    // them.
    if (mp->type != 0) {
        double g[3] = {};
        vis_MPropValueDouble(mp, 9, g);
        return g[0];
    }
    double e = 0.0, nu = 0.0;
    vis_MPropValueDouble(mp, 1, &e);
    vis_MPropValueDouble(mp, 2, &nu);
    // For example, E = 200e9 with nu = 0.3 gives 200e9 / 2.6, about 76.9e9.
    return e / (2.0 * (1.0 + nu));
}

void WriteBeam(vis_ANSFwt* fwt, int pid, vis_EProp* ep)
{
    std::FILE* f = fwt->file;
    // Property 81 chooses the section shape. With code 0 the dimensions of property 82 are never
    // read and D is all zeros.
    const int code = PropInt(ep, 81);
    const std::vector<double> D = code != 0 ? PropValues<double>(ep, 82, 40) : std::vector<double>(40, 0.0);
    // Copies the first n dimensions in their stored order. first(6) is only valid because D always
    // holds 40 values.
    const auto first = [&](int n) { return std::vector<double>(D.begin(), D.begin() + n); };
    switch (code) {
    case 0: {
        std::fprintf(f, "SECTYPE,%d,BEAM,ASEC\n", pid);
        // The second and fourth values are raised to at least 1e-37, so a zero or absent property
        // is never written as zero there.
        Secdata(fwt, {PropDouble(ep, 14), std::max(PropDouble(ep, 15), 1e-37), PropDouble(ep, 17),
                      std::max(PropDouble(ep, 16), 1e-37), 0.0, PropDouble(ep, 18), 0.0, 0.0, PropDouble(ep, 21),
                      PropDouble(ep, 22)});
        // A SECCONTROL line is written when property 11, 19 or 20 is set. Each of the first two
        // values is the property times area times shear modulus; for example, 0.833 * 0.01 * 80e9
        // gives 6.664e8.
        if (PropFlag(ep, 11) || PropFlag(ep, 19) || PropFlag(ep, 20)) {
            const double g = ShearModulus(fwt, PropInt(ep, 0)), area = PropDouble(ep, 14);
            std::fputs("SECCONTROL", f);
            vis_ANSFwt_PutReal(fwt, 2, PropDouble(ep, 19) * area * g, 0);
            std::fputc(',', f);
            vis_ANSFwt_PutReal(fwt, 2, PropDouble(ep, 20) * area * g, 0);
            vis_ANSFwt_PutReal(fwt, 2, PropDouble(ep, 11), 1);
        }
        break;
    }
    case 2:
        std::fprintf(f, "SECTYPE,%d,BEAM,HREC\n", pid);
        // The stored dimensions are written reordered: D0, D1, D4, D5, D2, D3.
        Secdata(fwt, {D[0], D[1], D[4], D[5], D[2], D[3]});
        break;
    case 3:
        std::fprintf(f, "SECTYPE,%d,BEAM,L\n", pid);
        Secdata(fwt, first(4));
        break;
    case 4:
        std::fprintf(f, "SECTYPE,%d,BEAM,I\n", pid);
        Secdata(fwt, first(6));
        break;
    case 5:
        std::fprintf(f, "SECTYPE,%d,BEAM,CSOLID\n", pid);
        Secdata(fwt, first(1));
        break;
    case 6:
        std::fprintf(f, "SECTYPE,%d,BEAM,CTUBE\n", pid);
        // The first value is derived as D0 minus D1 and the second is D0 itself.
        Secdata(fwt, {D[0] - D[1], D[0]});
        break;
    case 8:
        std::fprintf(f, "SECTYPE,%d,BEAM,RECT\n", pid);
        Secdata(fwt, first(2));
        break;
    case 11:
        // A T section is written only when property 103 is nonzero; otherwise this code writes
        // nothing at all.
        if (PropInt(ep, 103) != 0) {
            std::fprintf(f, "SECTYPE,%d,BEAM,T\n", pid);
            Secdata(fwt, first(4));
        }
        break;
    case 12:
        // The same holds for a Z section and property 102.
        if (PropInt(ep, 102) != 0) {
            std::fprintf(f, "SECTYPE,%d,BEAM,Z\n", pid);
            Secdata(fwt, first(6));
        }
        break;
    case 13:
        std::fprintf(f, "SECTYPE,%d,BEAM,CHAN\n", pid);
        Secdata(fwt, first(6));
        break;
    case 20:
        std::fprintf(f, "SECTYPE,%d,BEAM,QUAD\n", pid);
        Secdata(fwt, first(8));
        break;
    case 21:
        std::fprintf(f, "SECTYPE,%d,BEAM,HATS\n", pid);
        Secdata(fwt, first(9));
        break;
    // Any code not listed above writes no section.
    default:
        break;
    }
}

void WriteShell(vis_ANSFwt* fwt, int pid, vis_EProp* ep)
{
    std::FILE* f = fwt->file;
    // Property 89 chooses between a single thickness (0) and layers (2). Any other value returns
    // before writing anything.
    const int kind = PropInt(ep, 89);
    if (kind == 0) {
        const double t = PropDouble(ep, 7);
        // A zero or absent thickness writes no section and no SECCONTROL line.
        if (t == 0.0)
            return;
        std::fprintf(f, "SECTYPE,%d,SHELL\n", pid);
        std::fputs("SECDATA", f);
        vis_ANSFwt_PutReal(fwt, 1, t, 0);
        // The material id of property 0 follows the thickness.
        std::fprintf(f, ",%d,\n", PropInt(ep, 0));
    } else if (kind == 2) {
        std::fprintf(f, "SECTYPE,%d,SHELL\n", pid);
        // A negative layer count is treated as 0, which writes the SECTYPE line with no layers.
        const int n = std::max(PropInt(ep, 96), 0);
        // Each layer array is padded with zeros to n entries, so a property holding fewer values
        // than the count cannot be read past its end.
        const std::vector<double> t = PropValues<double>(ep, 97, n), angle = PropValues<double>(ep, 98, n);
        const std::vector<int> mat = PropValues<int>(ep, 99, n), points = PropValues<int>(ep, 100, n);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            std::fputs("SECDATA", f);
            vis_ANSFwt_PutReal(fwt, 1, t[i], 0);
            std::fprintf(f, ",%d", mat[i]);
            vis_ANSFwt_PutReal(fwt, 1, angle[i], 0);
            // A layer's point count is written only when it is nonzero.
            if (points[i] != 0)
                std::fprintf(f, ",%d\n", points[i]);
            std::fputc('\n', f);
        }
    } else {
        return;
    }
    // The three values before property 11 are written as zeros.
    if (PropFlag(ep, 11)) {
        std::fputs("SECCONTROL", f);
        for (int k = 0; k < 3; ++k)
            vis_ANSFwt_PutReal(fwt, 2, 0.0, 0);
        vis_ANSFwt_PutReal(fwt, 2, PropDouble(ep, 11), 1);
    }
}

// Six values a line, each line opened by its head and the number of its first value.
template <class Head>
void SixALine(vis_ANSFwt* fwt, const std::vector<double>& values, Head head)
{
    // Starts a new line at each sixth value and numbers it by its first value. For example, 8
    // values give one line headed 1 with six values and one headed 7 with two.
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k % 6 == 0)
            head(static_cast<int>(k) + 1);
        // The final argument is true at a line's sixth value or at the last value overall.
        vis_ANSFwt_PutReal(fwt, 1, values[k], k % 6 == 5 || k + 1 == values.size());
    }
}

std::vector<double> Abscissae(vis_TCurve* curve)
{
    int n = 0;
    vis_TCurveNumPts(curve, &n);
    // A negative point count gives empty vectors, and the curve is then not read.
    std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<int> pts(x.size());
    for (std::size_t k = 0; k < pts.size(); ++k)
        pts[k] = static_cast<int>(k) + 1;
    if (n > 0)
        vis_TCurveIndepdv(curve, n, pts.data(), x.data());
    return x;
}

} // namespace

void vis_ANSFwt_WriteNodes(vis_ANSFwt* fwt)
{
    std::FILE* f = fwt->file;
    if (fwt->csys) {
        std::fputs("C***       Coordinate systems\n", f);
        Each(fwt->csys, [&](int id, void* value) {
            auto* cs = static_cast<vis_CoordSys*>(value);
            // Only coordinate system types 1, 2 and 4 are written, as kinds 0, 1 and 2. Every
            // other type is skipped.
            const int kind = cs->type == 1 ? 0 : cs->type == 2 ? 1 : cs->type == 4 ? 2 : -1;
            if (kind < 0)
                return;
            // The direction cosines start as the identity, and are then overwritten from the
            // coordinate system.
            double origin[3] = {}, cosines[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, angles[3] = {};
            vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
            vsy_MatToEuler(angles, cosines);
            // Ids up to 10 are written shifted by 1000, so id 3 becomes 1003. Larger ids are
            // written unchanged.
            std::fprintf(f, "LOCAL,%d,%d", id <= 10 ? id + 1000 : id, kind);
            vis_ANSFwt_PutReals(fwt, 1, 3, origin, 0);
            vis_ANSFwt_PutReals(fwt, 1, 3, angles, 1);
        });
    }
    // Without connectivity, only the coordinate systems are written.
    if (!fwt->connect)
        return;
    // nodecount is set to every node, and maxnodeid is reset so it can be recomputed below.
    fwt->nodecount = fwt->numnode;
    fwt->maxnodeid = 0;
    std::fputs("C***       Nodes\n", f);
    std::fputs("CSYS,0\n", f);
    for (int n = 1; n <= fwt->numnode; ++n) {
        double x[3];
        vis_ANSFwt_Coords(fwt, n, x);
        const int id = vis_ANSFwt_NodeId(fwt, n);
        const int system = vis_ANSFwt_NodeAssoc(fwt, 4, n);
        const int present = vis_ANSFwt_NodeAssoc(fwt, VIS_ASSOC_CLASS, n);
        // The highest id is taken over all nodes, including those skipped just below.
        fwt->maxnodeid = std::max(fwt->maxnodeid, id);
        // Nodes whose class association is 0 or 2 are not written.
        if (present == 0 || present == 2)
            continue;
        double cosines[9], angles[3] = {};
        // Rotation angles follow the coordinates only when the node has a system, that system
        // resolves at the node, and at least one angle is nonzero. Otherwise a plain N line is
        // written.
        if (system != 0 && vis_ANSFwt_SystemAt(fwt, system, x, cosines)) {
            vsy_MatToEuler(angles, cosines);
            if (angles[0] != 0.0 || angles[1] != 0.0 || angles[2] != 0.0) {
                std::fprintf(f, "N,%d,%16.9E,%16.9E,%16.9E", id, x[0], x[1], x[2]);
                vis_ANSFwt_PutReals(fwt, 1, 3, angles, 1);
                continue;
            }
        }
        std::fprintf(f, "N,%d,%16.9E,%16.9E,%16.9E\n", id, x[0], x[1], x[2]);
    }
}

void vis_ANSFwt_WriteSections(vis_ANSFwt* fwt)
{
    std::fputs("C***       Element properties\n", fwt->file);
    Each(fwt->eprop, [&](int pid, void* value) {
        auto* ep = static_cast<vis_EProp*>(value);
        // Element class 2 is written as a shell and class 4 as a beam. Other classes write
        // nothing.
        if (ep->eclass == 2)
            WriteShell(fwt, pid, ep);
        else if (ep->eclass == 4)
            WriteBeam(fwt, pid, ep);
    });
}

void vis_ANSFwt_WriteMptemp(vis_ANSFwt* fwt, vis_TCurve* curve)
{
    // A bare MPTEMP line comes before the numbered temperature lines.
    std::fputs("MPTEMP\n", fwt->file);
    SixALine(fwt, Abscissae(curve), [&](int k) { std::fprintf(fwt->file, "MPTEMP,%d", k); });
}

void vis_ANSFwt_WriteMpdata(vis_ANSFwt* fwt, vis_TCurve* curve, const char* label, int material)
{
    const std::vector<double> x = Abscissae(curve);
    int type = 0, nval = 1;
    vis_TCurveInq(curve, &type, &nval);
    // Each evaluation can give nval values per point, so every point gets nval slots. For example,
    // with nval 3, point k fills y[3k] to y[3k+2].
    std::vector<double> y(x.size() * static_cast<std::size_t>(std::max(nval, 1)), 0.0);
    std::vector<double> values(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        vis_TCurveEvaldv(curve, 1, &x[k], &y[k * static_cast<std::size_t>(std::max(nval, 1))]);
        // Only the first value at each point is written.
        values[k] = y[k * static_cast<std::size_t>(std::max(nval, 1))];
    }
    SixALine(fwt, values, [&](int k) { std::fprintf(fwt->file, "MPDATA,%s,%d,%d", label, material, k); });
}

void vis_ANSFwt_WriteMaterials(vis_ANSFwt* fwt)
{
    std::FILE* f = fwt->file;
    std::fputs("C***       Material properties\n", f);
    Each(fwt->mprop, [&](int m, void* value) {
        auto* mp = static_cast<vis_MProp*>(value);
        const auto flag = [&](int type) {
            int v = 0;
            vis_MPropValueFlag(mp, type, &v);
            return v;
        };
        const auto values = [&](int type) {
            double v[3] = {};
            vis_MPropValueDouble(mp, type, v);
            return std::vector<double>(v, v + 3);
        };
        const auto mpline = [&](const char* label, double v) {
            std::fprintf(f, "MP,%s,%d", label, m);
            vis_ANSFwt_PutReal(fwt, 1, v, 1);
        };
        // Any nonzero flag for property 6 writes the reference temperature. The properties below
        // need a flag of exactly 1.
        if (flag(6) != 0)
            mpline("REFT", values(6)[0]);
        if (mp->type == 0) {
            const struct
            {
                int type;
                const char* label;
            } entries[] = {{1, "EX"}, {2, "NUXY"}, {4, "ALPX"}};
            for (const auto& entry : entries) {
                const int fl = flag(entry.type);
                // Flag 1 means a constant value. Flag 2 names a curve, which is written as MPTEMP
                // and MPDATA lines; an id with no curve writes nothing.
                if (fl == 1) {
                    mpline(entry.label, values(entry.type)[0]);
                } else if (fl == 2) {
                    int id = 0;
                    vis_MPropValueId(mp, entry.type, &id);
                    if (auto* curve = static_cast<vis_TCurve*>(vis_ANSFwt_Lookup(fwt->tcurve, id))) {
                        vis_ANSFwt_WriteMptemp(fwt, curve);
                        vis_ANSFwt_WriteMpdata(fwt, curve, entry.label, m);
                    }
                }
            }
            if (flag(19) == 1)
                mpline("KXX", values(19)[0]);
        } else if (mp->type == 2) {
            // Property 7 gates all nine elastic constants. Types 7, 8 and 9 each give three
            // values, labelled 3t + k; for example, t 1 and k 2 give PRXZ from the third value of
            // type 8.
            if (flag(7) == 1) {
                const char* const labels[9] = {"EX", "EY", "EZ", "PRXY", "PRYZ", "PRXZ", "GXY", "GYZ", "GXZ"};
                for (int t = 0; t < 3; ++t) {
                    const std::vector<double> v = values(7 + t);
                    for (int k = 0; k < 3; ++k)
                        mpline(labels[3 * t + k], v[static_cast<std::size_t>(k)]);
                }
            }
            if (flag(10) == 1) {
                const std::vector<double> v = values(10);
                mpline("ALPX", v[0]);
                mpline("ALPY", v[1]);
                mpline("ALPZ", v[2]);
            }
        }
        // Density and specific heat are written for every material type. A type other than 0 or 2
        // gets only these and REFT.
        if (flag(0) == 1)
            mpline("DENS", values(0)[0]);
        if (flag(20) == 1)
            mpline("C", values(20)[0]);
    });
}

void vis_ANSFwt_WriteSets(vis_ANSFwt* fwt, vsy_HashTable* table, int nodes)
{
    std::FILE* f = fwt->file;
    Each(table, [&](int key, void* value) {
        auto* set = static_cast<vis_IdTran*>(value);
        int count = 0;
        vis_IdTranCount(set, 0, &count);
        // Empty sets write nothing.
        if (count < 1)
            return;
        char name[VIS_NAME_SIZE] = {};
        vis_IdTranGetName(set, name);
        // An unnamed set is named after its kind and its table key.
        if (name[0] == '\0')
            std::snprintf(name, sizeof name, nodes ? "NODE_SET%d" : "ELEM_SET%d", key);
        const int limit = nodes ? fwt->numnode : fwt->numelem;
        std::vector<int> members;
        for (int k = 1; k <= count; ++k) {
            int index = 0;
            vis_IdTranGetId(set, k, &index);
            // Indices outside 1 to the node or element count are dropped, as are entries whose
            // class or id is 0.
            if (index < 1 || index > limit)
                continue;
            const int kind = nodes ? vis_ANSFwt_NodeAssoc(fwt, VIS_ASSOC_CLASS, index)
                                   : vis_ANSFwt_ElemAssoc(fwt, VIS_ASSOC_CLASS, index);
            const int id = nodes ? vis_ANSFwt_NodeId(fwt, index) : vis_ANSFwt_ElemId(fwt, index);
            if (kind == 0 || id == 0)
                continue;
            members.push_back(id);
        }
        std::vector<int> items;
        // Each run of consecutive ascending ids is written as its first id followed by the negated
        // last id. For example, 5, 6, 7, 9 becomes 5, -7, 9.
        for (std::size_t k = 0; k < members.size();) {
            std::size_t end = k;
            while (end + 1 < members.size() && members[end + 1] == members[end] + 1)
                ++end;
            items.push_back(members[k]);
            if (end > k)
                items.push_back(-members[end]);
            k = end + 1;
        }
        // A set left with no members is still written, with a single 0.
        if (items.empty())
            items.push_back(0);
        // The count in the header is the number of written items, not the number of members.
        std::fprintf(f, "CMBLOCK,%-s,%s,%d\n", name, nodes ? "NODE" : "ELEM", static_cast<int>(items.size()));
        std::fputs("(8i10)\n", f);
        for (std::size_t k = 0; k < items.size(); ++k) {
            std::fprintf(f, "%10d", items[k]);
            // Eight fields of width 10 per line, matching the (8i10) format line; the last line
            // may be short.
            if (k % 8 == 7 || k + 1 == items.size())
                std::fputc('\n', f);
        }
    });
}
