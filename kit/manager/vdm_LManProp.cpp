// Loading materials, element and solution properties, tabulated curves and analytic
// surfaces from their standard datasets. Every running position taken from the data (the
// streams' counts, the curves' point counts, the surfaces' segments, facets, trim loops and
// NURBS sizes) is checked against its dataset before it is used.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

using i64 = std::int64_t;
using Data = vdm_LManHeld;
using Ctx = vdm_LManCtx;

constexpr int kDoubles = 1 << 4; // SYS_DOUBLE

// Sizes an empty table for n objects.
void Size(vsy_HashTable* table, int n)
{
    int count = 0;
    vsy_HashTableCount(table, &count);
    if (count == 0)
        vsy_HashTableDef(table, n);
}

// ---------------------------------------------------------------- properties

// The datasets of a property family.
struct PropNames
{
    const char *reals, *ints, *flags, *text, *types, *ids, *names; // null: none
};

const PropNames kMaterials = {"MATL.T", "MATL.INT.T", "MATL.FLAG.T", nullptr, "MATL.TYPE.T", "MATL.ID.T",
                              "MATL.NAME.T"};
const PropNames kElementProperties = {"PROP.T",      "PROP.INT.T", "PROP.FLAG.T", "PROP.HOL.T",
                                      "PROP.TYPE.T", "PROP.ID.T",  "PROP.NAME.T"};
const PropNames kSolutionProperties = {"SOLN.T",      "SOLN.INT.T", "SOLN.FLAG.T", "SOLN.HOL.T",
                                       "SOLN.TYPE.T", "SOLN.ID.T",  nullptr};

// What the loader does with a kind of property.
struct PropKind
{
    void* (*begin)();
    void (*def)(void* prop, int type);
    void (*oldFlags)(void* prop); // parameter 1: the flags without counts
    void (*load)(void* prop, int kind, int size, const void* values);
    void (*name)(void* prop, const char* name); // null: none
    void (*id)(void* prop, int id);             // null: none
};

const PropKind kMProp = {
    [] { return static_cast<void*>(vis_MPropBegin()); },
    [](void* p, int type) { vis_MPropDef(static_cast<vis_MProp*>(p), type); },
    [](void* p) { vis_MPropSetParami(static_cast<vis_MProp*>(p), 1, 1); },
    [](void* p, int kind, int size, const void* v) { vis_MPropStreamLoad(static_cast<vis_MProp*>(p), kind, size, v); },
    [](void* p, const char* name) { vis_MPropSetName(static_cast<vis_MProp*>(p), name); },
    [](void* p, int id) { vis_MPropSetId(static_cast<vis_MProp*>(p), id); }};

const PropKind kEProp = {
    [] { return static_cast<void*>(vis_EPropBegin()); },
    [](void* p, int type) { vis_EPropDef(static_cast<vis_EProp*>(p), type); },
    [](void* p) { vis_EPropSetParami(static_cast<vis_EProp*>(p), 1, 1); },
    [](void* p, int kind, int size, const void* v) { vis_EPropStreamLoad(static_cast<vis_EProp*>(p), kind, size, v); },
    [](void* p, const char* name) { vis_EPropSetName(static_cast<vis_EProp*>(p), name); },
    [](void* p, int id) { vis_EPropSetId(static_cast<vis_EProp*>(p), id); }};

const PropKind kSProp = {
    [] { return static_cast<void*>(vis_SPropBegin()); },
    [](void* p, int type) { vis_SPropDef(static_cast<vis_SProp*>(p), type); },
    [](void* p) { vis_SPropSetParami(static_cast<vis_SProp*>(p), 1, 1); },
    [](void* p, int kind, int size, const void* v) { vis_SPropStreamLoad(static_cast<vis_SProp*>(p), kind, size, v); },
    nullptr, nullptr};

// A stream of counted records: the count at the position (an int, or a real rounded as
// count + 0.5), then that many values. -1 (reported) when the record leaves the dataset.
int Record(const Ctx& ctx, const Data& ds, i64 position, bool real)
{
    if (!ctx.span(ds, position, 1))
        return -1;
    i64 count = -1;
    if (real) {
        const double v = ds.doubles()[position] + 0.5;
        if (std::isfinite(v) && v >= 0.0 && v < 2147483648.0)
            count = static_cast<i64>(v);
    } else {
        count = ds.ints()[position];
    }
    if (count < 0) {
        ctx.formatFail(ds);
        return -1;
    }
    return ctx.span(ds, position + 1, count) ? static_cast<int>(count) : -1;
}

// Loads the next record of a stream into the property and moves the position past it.
bool LoadRecord(const Ctx& ctx, const PropKind& k, void* p, int kind, const Data& ds, i64* position)
{
    const int count = Record(ctx, ds, *position, kind == 2);
    if (count < 0)
        return false;
    if (kind == 2)
        k.load(p, kind, count, ds.doubles() + *position + 1);
    else
        k.load(p, kind, count, ds.ints() + *position + 1);
    *position += static_cast<i64>(count) + 1;
    return true;
}

// The properties of a family, each handed to keep (id, property, the id dataset, the
// number of properties) before its streams are loaded; keep ends the property and fails
// when it cannot take it.
template <typename Keep>
bool LoadProps(const Ctx& ctx, const PropNames& f, const PropKind& k, int index, Keep keep)
{
    // The datasets that are always published together; without one nothing is loaded.
    for (const char* name : {f.ints, f.flags, f.types, f.ids})
        if (vdm_LMan_Find(ctx.lib, name) < 0)
            return true;
    Data reals, ints, flags, text, types, ids, names;
    if (!ctx.readAt(index, kDoubles, "ptr_prop", &reals) || ctx.read(f.ints, VDM_LMAN_INTS, "ptr_prop", &ints) < 0 ||
        ctx.read(f.flags, VDM_LMAN_INTS, "ptr_prop", &flags) < 0 ||
        ctx.read(f.types, VDM_LMAN_INTS, "ptr_prop", &types) < 0 ||
        ctx.read(f.ids, VDM_LMAN_INTS, "ptr_prop", &ids) < 0 ||
        (f.text && ctx.read(f.text, VDM_LMAN_TEXT, "ptr_prop", &text) < 0) ||
        (f.names && ctx.read(f.names, VDM_LMAN_TEXT, "ptr_prop", &names) < 0))
        return false;
    const int n = types.columns;
    // Flags of several rows: that many per property, without counts.
    const int rows = flags.rows > 1 ? flags.rows : 0;
    if (!ctx.span(types, 0, n) || !ctx.span(ids, 0, n) || !ctx.span(flags, 0, static_cast<i64>(rows) * n) ||
        (names.index >= 0 && !ctx.span(names, 0, 20 * static_cast<i64>(n))))
        return false;
    i64 pf = 0, pi = 0, pr = 0, pt = 0;
    for (int i = 0; i < n; ++i) {
        void* p = k.begin();
        if (!keep(ids.ints()[i], p, ids, n))
            return false;
        k.def(p, types.ints()[i]);
        if (rows > 0) {
            k.oldFlags(p);
            k.load(p, 0, rows, flags.ints() + static_cast<i64>(rows) * i);
        } else if (!LoadRecord(ctx, k, p, 0, flags, &pf)) {
            return false;
        }
        if (!LoadRecord(ctx, k, p, 1, ints, &pi) || !LoadRecord(ctx, k, p, 2, reals, &pr) ||
            (text.index >= 0 && !LoadRecord(ctx, k, p, 3, text, &pt)))
            return false;
        if (names.index >= 0 && k.name) {
            char name[VIS_NAME_SIZE];
            vdm_LMan_Text80(names, 20 * static_cast<i64>(i), name);
            k.name(p, name);
        }
        if (k.id)
            k.id(p, ids.ints()[i]);
    }
    return true;
}

// ---------------------------------------------------------------- analytic surfaces

// A dataset "ASURF.<part>.T:<n>" of the surface: 1 read, 0 absent, -1 failed.
int SurfacePart(const Ctx& ctx, const char* part, int n, int accept, Data* ds)
{
    char name[VDM_DATASET_NAME];
    vsy_StringFormat(name, VDM_DATASET_NAME, "ASURF.%s.T:%d", part, n);
    return ctx.read(name, accept, "ptr_asurf", ds);
}

// Items of a surface (segments, facets) whose point ids follow one another in `data`:
// item k (from 1) of the type at k - 1 takes ids(type) ids.
template <typename Ids, typename Set>
bool SurfaceItems(const Ctx& ctx, const Data& types, const Data& data, Ids ids, Set set)
{
    i64 position = 0;
    for (i64 k = 1; k <= types.length; ++k) {
        const int type = types.ints()[k - 1];
        const int count = ids(type);
        if (!ctx.span(data, position, count))
            return false;
        set(static_cast<int>(k), type, data.ints() + position);
        position += count;
    }
    return true;
}

// The fixed real values of a surface type before any NURBS data.
int SurfaceReals(int type)
{
    static const int reals[11] = {0, 1, 10, 10, 11, 12, 4, 11, 12, 0, 0};
    return type >= 0 && type <= 10 ? reals[type] : 0;
}

// The NURBS entries of a surface: their six numbers, control point ids, real values and
// knots, and trim words.
bool LoadNurbs(const Ctx& ctx, vis_ASurf* s, int n, const Data& reals)
{
    Data nums, ids, trims;
    if (SurfacePart(ctx, "NURBSNUM", n, VDM_LMAN_INTS, &nums) <= 0)
        return nums.index < 0;
    if (SurfacePart(ctx, "NURBS", n, VDM_LMAN_INTS, &ids) < 0 ||
        SurfacePart(ctx, "NURBSTRIM", n, VDM_LMAN_INTS, &trims) < 0)
        return false;
    i64 pi = 0, pr = 0, pt = 0;
    for (i64 k = 0; 6 * (k + 1) <= nums.length; ++k) {
        const int* v = nums.ints() + 6 * k;
        const int kind = v[0], nu = v[1], ku = v[2], nv = v[3], kv = v[4], ntrim = v[5];
        if (nu < 0 || ku < 0 || nv < 0 || kv < 0 || ntrim < 0)
            return ctx.formatFail(nums);
        const i64 control = kind == 1 ? nu : static_cast<i64>(nu) * nv;
        const i64 knots = kind == 1 ? static_cast<i64>(nu) + ku : static_cast<i64>(nu) + ku + nv + kv;
        // The control point ids and trim words an entry announces must be published.
        if ((control > 0 && ids.index < 0) || (ntrim > 0 && trims.index < 0))
            return ctx.formatFail(nums);
        if (!ctx.span(ids, pi, control) || !ctx.span(reals, pr, control + knots) ||
            (ntrim > 0 && !ctx.span(trims, pt, ntrim)))
            return false;
        vis_ASurfSetNURBSdv(s, static_cast<int>(k + 1), kind, nu, ku, nv, kv, ids.ints() + pi, reals.doubles() + pr,
                            reals.doubles() + pr + control, ntrim, ntrim > 0 ? trims.ints() + pt : nullptr);
        pi += control;
        pr += control + knots;
        pt += ntrim;
    }
    return true;
}

// The real values of a surface by its type.
bool LoadSurfaceReals(const Ctx& ctx, vis_ASurf* s, int type, int n)
{
    Data reals;
    const int found = SurfacePart(ctx, "DBL", n, kDoubles, &reals);
    if (found <= 0)
        return found == 0;
    if (type == VIS_ASURF_NURBS)
        return LoadNurbs(ctx, s, n, reals);
    if (!ctx.span(reals, 0, SurfaceReals(type)))
        return false;
    const double* v = reals.doubles();
    switch (type) {
    case VIS_ASURF_SEGMENT: vis_ASurfSetSegmentParam(s, v[0]); break;
    case VIS_ASURF_SEGMENT_RULE:
    case VIS_ASURF_SEGMENT_REV:
        if (type == VIS_ASURF_SEGMENT_RULE)
            vis_ASurfSetSegmentRuledv(s, v, v + 3, v + 6);
        else
            vis_ASurfSetSegmentRevdv(s, v, v + 3, v + 6);
        vis_ASurfSetSegmentParam(s, v[9]);
        break;
    case VIS_ASURF_PLANE: vis_ASurfSetPlanedv(s, v, v + 3, v + 6, v[9], v[10]); break;
    case VIS_ASURF_BOX: vis_ASurfSetBoxdv(s, v, v + 3, v + 6, v[9], v[10], v[11]); break;
    case VIS_ASURF_SPHERE: vis_ASurfSetSpheredv(s, v, v[3]); break;
    case VIS_ASURF_CYLINDER: vis_ASurfSetCylinderdv(s, v, v + 3, v + 6, v[9], v[10]); break;
    case VIS_ASURF_CONE: vis_ASurfSetConedv(s, v, v + 3, v + 6, v[9], v[10], v[11]); break;
    default: break;
    }
    return true;
}

// One surface, number n, of type dataset at the index.
bool LoadSurface(const Ctx& ctx, vsy_HashTable* hash, int index, int n)
{
    Data type;
    if (!ctx.readAt(index, VDM_LMAN_INTS, "ptr_asurf", &type) || !ctx.span(type, 0, 1))
        return false;
    vis_ASurf* s = vis_ASurfBegin();
    if (!vdm_LMan_Adopt(ctx, hash, n, s, vis_ASurfEnd, "vis_ASurf"))
        return false;
    const int t = type.ints()[0];
    vis_ASurfDef(s, t);
    // Segments (surfaces of segments, ruled or revolved), facets.
    Data types, data;
    if (t >= VIS_ASURF_SEGMENT && t <= VIS_ASURF_SEGMENT_REV) {
        const int a = SurfacePart(ctx, "SEGTYPE", n, VDM_LMAN_INTS, &types);
        const int b = a > 0 ? SurfacePart(ctx, "SEGS", n, VDM_LMAN_INTS, &data) : 0;
        if (a < 0 || b < 0)
            return false;
        if (b > 0 && !SurfaceItems(
                         ctx, types, data, [](int st) { return st == 1 ? 2 : st == 2 || st == 3 ? 3 : 0; },
                         [s](int k, int st, const int* ids) { vis_ASurfSegSegment(s, k, st, ids); }))
            return false;
    } else if (t == VIS_ASURF_FACET) {
        const int a = SurfacePart(ctx, "FACETTYPE", n, VDM_LMAN_INTS, &types);
        const int b = a > 0 ? SurfacePart(ctx, "FACET", n, VDM_LMAN_INTS, &data) : 0;
        if (a < 0 || b < 0)
            return false;
        if (b > 0 && !SurfaceItems(
                         ctx, types, data,
                         [](int ft) { return ft == 1 ? 3 : ft == 2 ? 6 : ft == 3 ? 4 : ft == 4 ? 8 : 0; },
                         [s](int k, int ft, const int* ids) { vis_ASurfSetFacet(s, k, ft, ids); }))
            return false;
    }
    // Points.
    Data points;
    const int p = SurfacePart(ctx, "PNTS", n, kDoubles, &points);
    if (p < 0 || (p > 0 && !ctx.span(points, 0, 3 * static_cast<i64>(points.columns))))
        return false;
    for (int k = 1; p > 0 && k <= points.columns; ++k)
        vis_ASurfSetPointdv(s, k, points.doubles() + 3 * static_cast<i64>(k - 1));
    // Trim loops: their sizes, and their words one loop after the other.
    Data sizes, words;
    const int a = SurfacePart(ctx, "TRIMNUM", n, VDM_LMAN_INTS, &sizes);
    const int b = a > 0 ? SurfacePart(ctx, "TRIM", n, VDM_LMAN_INTS, &words) : 0;
    if (a < 0 || b < 0)
        return false;
    i64 position = 0;
    for (i64 k = 1; a > 0 && k <= sizes.length; ++k) {
        const int size = sizes.ints()[k - 1];
        if (size < 0 || (size > 0 && b == 0))
            return ctx.formatFail(sizes);
        if (size > 0 && !ctx.span(words, position, size))
            return false;
        vis_ASurfSetNURBSTrim(s, static_cast<int>(k), size, size > 0 ? words.ints() + position : nullptr);
        position += size;
    }
    Data name;
    const int named = SurfacePart(ctx, "NAME", n, VDM_LMAN_TEXT, &name);
    if (named < 0 || (named > 0 && !ctx.span(name, 0, 20)))
        return false;
    if (named > 0) {
        char text[VIS_NAME_SIZE];
        vdm_LMan_Text80(name, 0, text);
        vis_ASurfSetName(s, text);
    }
    return LoadSurfaceReals(ctx, s, t, n);
}

} // namespace

bool vdm_LMan_LoadMProp(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    return LoadProps(ctx, kMaterials, kMProp, index, [&](int id, void* p, const Data&, int) {
        return vdm_LMan_Adopt(ctx, hash, id, static_cast<vis_MProp*>(p), vis_MPropEnd, "vis_MProp");
    });
}

bool vdm_LMan_LoadEProp(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    return LoadProps(ctx, kElementProperties, kEProp, index, [&](int id, void* p, const Data&, int) {
        return vdm_LMan_Adopt(ctx, hash, id, static_cast<vis_EProp*>(p), vis_EPropEnd, "vis_EProp");
    });
}

bool vdm_LMan_LoadSProp(const vdm_LManCtx& ctx, vsy_List* list, int index)
{
    return LoadProps(ctx, kSolutionProperties, kSProp, index, [&](int id, void* p, const Data& ids, int n) {
        auto* sp = static_cast<vis_SProp*>(p);
        if (!sp)
            return ctx.fail(SYS_ERROR_MEMORY, "vis_SProp");
        // A position beyond the number of properties would size the list by the data alone.
        if (id < 0 || id > n) {
            vis_SPropEnd(sp);
            return ctx.formatFail(ids);
        }
        void* old = nullptr;
        vsy_ListGet(list, id, &old);
        vis_SPropEnd(static_cast<vis_SProp*>(old));
        vsy_ListInsert(list, id, sp);
        vsy_ListGet(list, id, &old);
        if (old == sp)
            return true;
        vis_SPropEnd(sp);
        return ctx.fail(SYS_ERROR_MEMORY, "vis_SProp");
    });
}

bool vdm_LMan_LoadTCurve(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    for (const char* name : {"FUNC.INT.T", "FUNC.TYPE.T", "FUNC.ID.T"})
        if (vdm_LMan_Find(ctx.lib, name) < 0)
            return true;
    Data reals, ints, types, ids;
    if (!ctx.readAt(index, kDoubles, "ptr_func", &reals) ||
        ctx.read("FUNC.INT.T", VDM_LMAN_INTS, "ptr_func", &ints) < 0 ||
        ctx.read("FUNC.TYPE.T", VDM_LMAN_INTS, "ptr_func", &types) < 0 ||
        ctx.read("FUNC.ID.T", VDM_LMAN_INTS, "ptr_func", &ids) < 0)
        return false;
    const int n = reals.columns;
    const i64 rows = reals.rows;
    // Every column holds at least the four factors.
    if (n > 0 && rows < 4)
        return ctx.formatFail(reals);
    if (!ctx.span(reals, 0, rows * n) || !ctx.span(ints, 0, 2 * static_cast<i64>(n)) || !ctx.span(types, 0, n) ||
        !ctx.span(ids, 0, n))
        return false;
    Size(hash, n);
    for (int i = 0; i < n; ++i) {
        const int m = ints.ints()[2 * i], points = ints.ints()[2 * i + 1], type = types.ints()[i];
        // The points must fit the curve's column.
        if (type == 0 && points != 0 && (m < 1 || points < 0 || (static_cast<i64>(m) + 1) * points + 4 > rows))
            return ctx.formatFail(ints);
        vis_TCurve* c = vis_TCurveBegin();
        if (!vdm_LMan_Adopt(ctx, hash, ids.ints()[i], c, vis_TCurveEnd, "vis_TCurve"))
            return false;
        vis_TCurveDef(c, type, m);
        const double* column = reals.doubles() + rows * i;
        for (int f = 0; f < 4; ++f)
            vis_TCurveSetFactord(c, f + 1, column[f]);
        if (type == 0 && points > 0)
            vis_TCurveSetPWLineardv(c, points, column + 4, column + 4 + points);
        vis_TCurveSetId(c, ids.ints()[i]);
    }
    return true;
}

bool vdm_LMan_LoadASurf(const vdm_LManCtx& ctx, vsy_HashTable* hash)
{
    int total = 0, count = 0;
    vdm_LibraryGetNumDataset(ctx.lib, &total);
    vdm_LManInts indices;
    if (total <= 0)
        return true;
    if (!indices.alloc(total))
        return ctx.fail(SYS_ERROR_MEMORY, "ptr_asurf");
    vdm_LManFindASurf(ctx.lib, total, indices.p, &count);
    for (int i = 0; i < count; ++i) {
        if (!LoadSurface(ctx, hash, indices.p[i], vdm_LMan_Number(ctx.lib, indices.p[i])))
            return false;
    }
    return true;
}

namespace {

// The public loaders report under their own names; their failures stay in the objects.
vdm_LManCtx Own(vdm_DataFun* datafun, vdm_Library* library, int* ierr, const char* name)
{
    return vdm_LManCtx{datafun, library, ierr, name};
}

} // namespace

void vdm_LManLoadMProp(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    vdm_LMan_LoadMProp(Own(datafun, library, &ierr, "vdm_LManLoadMProp"), hash, index);
}

void vdm_LManLoadEProp(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    vdm_LMan_LoadEProp(Own(datafun, library, &ierr, "vdm_LManLoadEProp"), hash, index);
}

void vdm_LManLoadSProp(vdm_DataFun* datafun, vdm_Library* library, vsy_List* list, int index)
{
    int ierr = 0;
    vdm_LMan_LoadSProp(Own(datafun, library, &ierr, "vdm_LManLoadSProp"), list, index);
}

void vdm_LManLoadTCurve(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    vdm_LMan_LoadTCurve(Own(datafun, library, &ierr, "vdm_LManLoadTCurve"), hash, index);
}

void vdm_LManLoadASurf(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash)
{
    int ierr = 0;
    vdm_LMan_LoadASurf(Own(datafun, library, &ierr, "vdm_LManLoadASurf"), hash);
}
