// The material section of the Abaqus deck: one *MATERIAL block per material with its
// tables over temperature, and the initial temperatures that the materials' reference
// temperatures give the nodes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

// Flag 1 marks a constant read with vis_MPropValueDouble, and flag 2 marks a curve id resolved by
// CurveOf.
int Flag(vis_MProp* mp, int type)
{
    int flag = 0;
    vis_MPropValueFlag(mp, type, &flag);
    return flag;
}

// Never below 1, so a type without parameters still sizes one value column.
int Count(vis_MProp* mp, int type)
{
    int count = 0, datatype = 0;
    vis_MPropGetParams(mp, type, &count, &datatype);
    return count > 0 ? count : 1;
}

// Writes one block: its keyword line and a line per point of the merged table; `lines`
// gives where the values of a point break into lines (the value counts of each line).
void Block(vis_ABAFwt* fwt, std::FILE* file, vis_MProp* mp, const char* keyword, std::initializer_list<int> types,
           const std::vector<int>& order = {}, const std::vector<int>& lines = {}, const char* brk = ",\n")
{
    // If the merged curve can't be made, the block is silently left out.
    vis_TCurve* merged = vis_TCurveBegin();
    if (!merged)
        return;
    int unset = 0;
    vis_ABAFwt_MergeMaterialCurves(fwt, mp, static_cast<int>(types.size()), types.begin(), merged, &unset);
    // unset counts the types with neither a constant nor a usable curve. The keyword is written
    // when at least one type has data.
    if (unset < static_cast<int>(types.size())) {
        std::fputs(keyword, file);
        int npts = 0;
        vis_TCurveNumPts(merged, &npts);
        const int nval = merged->nval;
        std::vector<double> y(static_cast<std::size_t>(nval));
        for (int p = 1; p <= npts; ++p) {
            double x = 0.0;
            vis_TCurveIndepdv(merged, 1, &p, &x);
            vis_TCurveDepdv(merged, 1, &p, y.data());
            std::vector<double> v;
            // order picks and permutes the merged values by index; an empty order keeps them as
            // merged.
            if (order.empty())
                v = y;
            else
                for (int k : order)
                    v.push_back(y[static_cast<std::size_t>(k)]);
            std::size_t at = 0;
            // For example, lines {8,1} writes eight values, then brk, then the ninth. Without
            // lines, all values go on one line.
            const std::vector<int> breaks = lines.empty() ? std::vector<int>{static_cast<int>(v.size())} : lines;
            for (std::size_t line = 0; line < breaks.size(); ++line) {
                const int n = breaks[line];
                for (int k = 0; k < n && at < v.size(); ++k, ++at)
                    vis_ABAFwt_WriteReal(file, k == 0 ? 0 : 1, v[at], 0);
                if (line + 1 < breaks.size())
                    std::fputs(brk, file);
            }
            // The temperature closes the last line only for tables of more than one point; a
            // single point leaves that field empty.
            if (npts > 1)
                vis_ABAFwt_WriteReal(file, 1, x, 1);
            else
                vis_ABAFwt_WriteEmptyField(file, 1, 1);
        }
    }
    vis_TCurveEnd(merged);
}

// Density or specific heat: left out when its first point holds 0.
void Single(vis_ABAFwt* fwt, std::FILE* file, vis_MProp* mp, const char* keyword, int type)
{
    vis_TCurve* merged = vis_TCurveBegin();
    if (!merged)
        return;
    int unset = 0;
    vis_ABAFwt_MergeMaterialCurves(fwt, mp, 1, &type, merged, &unset);
    int npts = 0;
    vis_TCurveNumPts(merged, &npts);
    double y = 0.0;
    const int first = 1;
    // Only the first point is tested, so a zero there drops the whole keyword even when later
    // points differ from 0.
    if (npts > 0)
        vis_TCurveDepdv(merged, 1, &first, &y);
    if (npts > 0 && y != 0.0) {
        std::fputs(keyword, file);
        for (int p = 1; p <= npts; ++p) {
            double x = 0.0;
            vis_TCurveIndepdv(merged, 1, &p, &x);
            vis_TCurveDepdv(merged, 1, &p, &y);
            vis_ABAFwt_WriteReal(file, 0, y, 0);
            if (npts > 1)
                vis_ABAFwt_WriteReal(file, 1, x, 1);
            else
                vis_ABAFwt_WriteEmptyField(file, 1, 1);
        }
    }
    vis_TCurveEnd(merged);
}

// The referenced curve is used only if it is type 0, has at least one point and holds exactly as
// many values as the property. Otherwise the caller falls back to a constant.
vis_TCurve* CurveOf(vis_ABAFwt* fwt, vis_MProp* mp, int type)
{
    if (Flag(mp, type) != 2)
        return nullptr;
    int id = 0;
    vis_MPropValueId(mp, type, &id);
    auto* curve = static_cast<vis_TCurve*>(Lookup(fwt->tcurve, id));
    if (!curve || curve->type != 0 || curve->npts < 1 || curve->nval != Count(mp, type))
        return nullptr;
    return curve;
}

} // namespace

void vis_ABAFwt_MergeMaterialCurves(vis_ABAFwt* fwt, vis_MProp* mp, int count, const int* types, vis_TCurve* merged,
                                    int* unset)
{
    *unset = 0;
    bool any = false;
    // lowest is the smallest temperature over all usable curves. For example, curves over 20..100
    // and 10..50 give 10. With no curve it stays 0, so constants sit at temperature 0.
    double lowest = 0.0;
    for (int k = 0; k < count; ++k)
        if (vis_TCurve* c = CurveOf(fwt, mp, types[k]))
            for (int p = 0; p < c->npts; ++p) {
                if (!any || c->x[p] < lowest)
                    lowest = c->x[p];
                any = true;
            }
    std::vector<vis_TCurve*> curves(static_cast<std::size_t>(count), nullptr);
    std::vector<vis_TCurve*> made;
    int total = 0;
    for (int k = 0; k < count; ++k) {
        const int type = types[k];
        const int n = Count(mp, type);
        total += n;
        vis_TCurve* c = CurveOf(fwt, mp, type);
        if (!c) {
            std::vector<double> y(static_cast<std::size_t>(n), 0.0);
            // Flag 1 reads the constant. Any other flag leaves zeros and counts the type as unset,
            // though it still gets a zero column.
            if (Flag(mp, type) == 1)
                vis_MPropValueDouble(mp, type, y.data());
            else
                ++*unset;
            c = vis_TCurveBegin();
            // If a curve can't be made, its slot stays null and the merge below is skipped, which
            // leaves merged with no points.
            if (!c)
                continue;
            vis_TCurveDef(c, 0, n);
            vis_TCurveSetPWLineardv(c, 1, &lowest, y.data());
            made.push_back(c);
        }
        curves[static_cast<std::size_t>(k)] = c;
    }
    vis_TCurveDef(merged, 0, total);
    if (std::find(curves.begin(), curves.end(), nullptr) == curves.end())
        vis_TCurveMerge(merged, count, curves.data());
    // Only the one-point curves made here are ended. Curves taken from fwt->tcurve are left alone.
    for (vis_TCurve* c : made)
        vis_TCurveEnd(c);
}

void vis_ABAFwt_WriteMaterials(vis_ABAFwt* fwt, std::FILE* file)
{
    if (!fwt->mprop)
        return;
    std::fputs("**         Material properties\n", file);
    bool initial = false;
    vsy_HashTableVisit(fwt->mprop, true, [&](int mid, void* value) {
        auto* mp = static_cast<vis_MProp*>(value);
        // A material with value 21 flagged and none of the conductivity types 19, 25 or 26 set
        // writes no *MATERIAL at all.
        if (Flag(mp, 21) != 0 && Flag(mp, 19) == 0 && Flag(mp, 25) == 0 && Flag(mp, 26) == 0)
            return;
        std::fprintf(file, "*MATERIAL, NAME=MID%d\n", mid);
        // A nonzero value 6 on any written material turns on the initial temperature section after
        // the loop.
        if (Flag(mp, 6) == 1) {
            double t = 0.0;
            vis_MPropValueDouble(mp, 6, &t);
            initial |= t != 0.0;
        }
        // Type 0 writes isotropic tables, 2 orthotropic and 3 anisotropic. Any other type gets
        // only density and specific heat.
        switch (mp->type) {
        case 0:
            Block(fwt, file, mp, "*ELASTIC, TYPE=ISOTROPIC\n", {1, 2});
            Block(fwt, file, mp, "*EXPANSION, TYPE=ISO\n", {4});
            Block(fwt, file, mp, "*CONDUCTIVITY, TYPE=ISO\n", {19});
            break;
        case 2:
            // Types 7, 8 and 9 are merged and the last two values swapped. Eight values go on the
            // first line and the ninth goes on the next, after a plain newline.
            Block(fwt, file, mp, "*ELASTIC, TYPE=ENGINEERING CONSTANTS\n", {7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 8, 7}, {8, 1},
                  "\n");
            Block(fwt, file, mp, "*EXPANSION, TYPE=ORTHO\n", {10});
            Block(fwt, file, mp, "*CONDUCTIVITY, TYPE=ORTHO\n", {25});
            break;
        case 3:
            // The 21 anisotropic values are reordered and then split 8, 8 and 5 per line.
            Block(fwt, file, mp, "*ELASTIC, TYPE=ANISOTROPIC\n", {11},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 20, 10, 11, 12, 13, 19, 14}, {8, 8, 5});
            Block(fwt, file, mp, "*EXPANSION, TYPE=ANISO\n", {12});
            Block(fwt, file, mp, "*CONDUCTIVITY, TYPE=ANISO\n", {26});
            break;
        default:
            break;
        }
        Single(fwt, file, mp, "*DENSITY\n", 0);
        Single(fwt, file, mp, "*SPECIFIC HEAT\n", 20);
    });
    if (!initial || !fwt->connect)
        return;
    // store is indexed by node 1..numnode. Nodes in no element with a material keep 0. A node
    // shared by several elements takes the value of the last of them.
    std::vector<double> store(static_cast<std::size_t>(fwt->numnode) + 1, 0.0);
    Elem el;
    for (int e = 1; e <= fwt->numelem; ++e) {
        const int pid = ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
        auto* ep = pid != 0 ? static_cast<vis_EProp*>(Lookup(fwt->eprop, pid)) : nullptr;
        if (!ep)
            continue;
        int mid = 0;
        vis_EPropValueInteger(ep, 0, &mid);
        auto* mp = mid != 0 ? static_cast<vis_MProp*>(Lookup(fwt->mprop, mid)) : nullptr;
        if (!mp)
            continue;
        double t = 0.0;
        if (Flag(mp, 6) == 1)
            vis_MPropValueDouble(mp, 6, &t);
        ReadElem(fwt, e, el);
        for (int k = 0; k < el.n; ++k) {
            const int node = el.nodes[static_cast<std::size_t>(k)];
            if (node >= 1 && node <= fwt->numnode)
                store[static_cast<std::size_t>(node)] = t;
        }
    }
    std::fputs("**         Initial Temperatures\n", file);
    std::fputs("*INITIAL CONDITIONS, TYPE=TEMPERATURE\n", file);
    // The value of the longest run of equal consecutive nodes (the first of equal runs).
    int best = 0;
    double common = 0.0;
    // For example, values 5,5,7,7,7,5 give runs of 2, 3 and 1, so common is 7 and best is 3. A
    // later run of equal length does not replace an earlier one.
    for (int n = 1; n <= fwt->numnode;) {
        int end = n;
        while (end + 1 <= fwt->numnode && store[static_cast<std::size_t>(end + 1)] == store[static_cast<std::size_t>(n)])
            ++end;
        if (end - n + 1 > best) {
            best = end - n + 1;
            common = store[static_cast<std::size_t>(n)];
        }
        n = end + 1;
    }
    // With no run longer than one node, no set line is written and every node is listed on its
    // own.
    const bool shared = best > 1;
    if (shared) {
        // The shared value goes to the all-node set name chosen by vis_ABAFwt_WriteNodes, so that
        // function must run before this one.
        std::fputs(fwt->nodesetname, file);
        vis_ABAFwt_WriteReal(file, 1, common, 1);
    }
    for (int n = 1; n <= fwt->numnode; ++n) {
        const double t = store[static_cast<std::size_t>(n)];
        // Nodes holding the shared value are covered by the set line. Nodes of feature 0 are never
        // listed.
        if ((shared && t == common) || NodeAssoc(fwt, kFeature, n) == 0)
            continue;
        std::fprintf(file, "%d", NodeId(fwt, n));
        vis_ABAFwt_WriteReal(file, 1, t, 1);
    }
}
