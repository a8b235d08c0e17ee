/*
 * Holds a piecewise-linear table: npts abscissae in x, with nval values per point stored row by
 * row in y. Points come either whole, copied and then sorted by abscissa, or column by column:
 * component 0 gives the abscissae, then each component fills its column. The ascending flag set by
 * TakePoints is shared state: SortPoints skips work when it is set, and Tabulated chooses
 * bisection or a linear walk by it. Evaluation maps x to u = (x - factor[3]) / factor[2],
 * interpolates, then returns (value - factor[1]) * factor[0]. Merge samples several curves at the
 * union of their abscissae into one curve whose components sit side by side.
 */
#include "kit/model/objects/vis_TCurve.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// Both helpers store the code in the curve before reporting. PointsUsable and PointAt report
// without storing it.
void Fail(vis_TCurve* c, const char* name, int code, const char* detail)
{
    c->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vis_TCurve* c, const char* name, int code, const char* format, int value)
{
    c->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Resetting npts along with the pointers makes later calls see a curve with no points.
void FreePoints(vis_TCurve* c)
{
    vsy_Free(c->x);
    vsy_Free(c->y);
    c->x = nullptr;
    c->y = nullptr;
    c->npts = 0;
}

// Blocks for n points of nval values (zeroed), or false (nothing allocated) when they do
// not fit or memory fails.
bool AllocPoints(int n, int nval, double** x, double** y)
{
    *x = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
    *y = static_cast<double*>(vsy_MallocArray(static_cast<std::int64_t>(n) * nval, sizeof(double)));
    // The value count is widened to 64 bits before allocating, so, for example, 100000 points of
    // 30000 values do not overflow int. If either block fails, both are freed and the outputs are
    // set to null.
    if (!*x || !*y) {
        vsy_Free(*x);
        vsy_Free(*y);
        *x = *y = nullptr;
        return false;
    }
    vsy_DoubleZero(*x, n);
    vsy_DoubleZero(*y, static_cast<std::int64_t>(n) * nval);
    return true;
}

void TakePoints(vis_TCurve* c, int n, double* x, double* y)
{
    // The curve takes ownership of x and y, and any earlier blocks are freed first.
    FreePoints(c);
    c->npts = n;
    c->x = x;
    c->y = y;
    // The points count as ascending when no abscissa is below the one before it. For example, 0,
    // 1, 1, 2 is ascending, while 0, 2, 1 is not.
    c->ascending = 1;
    for (int i = 1; i < n && c->ascending; ++i)
        c->ascending = !(x[i] < x[i - 1]);
}

// Sorts the points by abscissa, the values following them; false when the work memory
// fails (the points stay as they were).
bool SortPoints(vis_TCurve* c)
{
    // Already ordered points need no work memory.
    if (c->ascending)
        return true;
    const int n = c->npts;
    const std::int64_t nv = c->nval;
    // After the sort, order names the point each sorted position came from, and the copy below
    // moves value rows by it. For example, x = 2, 0, 1 becomes 0, 1, 2 with order 1, 2, 0.
    int* order = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    double* y = static_cast<double*>(vsy_MallocArray(n * nv, sizeof(double)));
    if (!order || !y) {
        vsy_Free(order);
        vsy_Free(y);
        return false;
    }
    for (int i = 0; i < n; ++i)
        order[i] = i;
    vsy_SortDoubleWithInt(n, c->x, order);
    for (int i = 0; i < n; ++i)
        vsy_DoubleCopy(c->y + order[i] * nv, y + i * nv, nv);
    vsy_Free(order);
    // On failure the flag stays 0 and the points stay unsorted, so Tabulated uses its walk on
    // them.
    vsy_Free(c->y);
    c->y = y;
    c->ascending = 1;
    return true;
}

// Replaces the points by n points from x and y (T float or double) and sorts them.
template <class T> void SetPoints(vis_TCurve* c, const char* name, int n, const T* x, const T* y)
{
    // A count below 1 is reported and the old points stay.
    if (n < 1) {
        Failf(c, name, SYS_ERROR_VALUE, "npts= %d", n);
        return;
    }
    double* nx = nullptr;
    double* ny = nullptr;
    if (!AllocPoints(n, c->nval, &nx, &ny)) {
        Fail(c, name, SYS_ERROR_MEMORY, "");
        return;
    }
    const std::int64_t count = static_cast<std::int64_t>(n) * c->nval;
    for (int i = 0; i < n; ++i)
        nx[i] = x[i];
    for (std::int64_t i = 0; i < count; ++i)
        ny[i] = y[i];
    TakePoints(c, n, nx, ny);
    // If sorting fails, the new points are still kept; only the memory failure is reported.
    if (!SortPoints(c))
        Fail(c, name, SYS_ERROR_MEMORY, "");
}

// The tabulated function at u for component k (no factors).
double Tabulated(const vis_TCurve* c, double u, int k)
{
    const int n = c->npts;
    const int nv = c->nval;
    const double* x = c->x;
    auto yv = [c, nv, k](int p) { return c->y[static_cast<std::int64_t>(p) * nv + k]; };
    auto along = [&](int a, int b) {
        const double dx = x[b] - x[a];
        // Two equal abscissae give the first value rather than a division by zero.
        if (dx == 0.0)
            return yv(a);
        return yv(a) + (yv(b) - yv(a)) * (u - x[a]) / dx;
    };
    // Outside the range, extrapolation extends the end segment; otherwise the end value is held.
    // For example, with x = 0, 10 and y = 0, 5, u = -2 gives -1 with extrapolation and 0 without.
    if (u < x[0])
        return c->extrap ? along(0, 1) : yv(0);
    if (u > x[n - 1])
        return c->extrap ? along(n - 2, n - 1) : yv(n - 1);
    // The first point from the second on at or beyond u ends the segment: found by
    // bisection over ascending abscissae, by a walk over abscissae given out of order. An
    // abscissa that compares with nothing (NaN) takes the last segment.
    int lo = 1, hi = n - 1;
    // Bisection over x = 0, 1, 2, 3 with u = 1.5 narrows lo to 2, so the result interpolates
    // between points 1 and 2.
    if (c->ascending) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (u <= x[mid])
                hi = mid;
            else
                lo = mid + 1;
        }
    } else {
        while (lo < hi && !(u <= x[lo]))
            ++lo;
    }
    return along(lo - 1, lo);
}

// The curve's nval values at x into out (it must have points).
void Evaluate(const vis_TCurve* c, double x, double* out)
{
    const double f1 = c->factor[0], f2 = c->factor[1];
    // A single point is a constant, so the abscissa factors are not applied.
    if (c->npts == 1) {
        for (int k = 0; k < c->nval; ++k)
            out[k] = (c->y[k] - f2) * f1;
        return;
    }
    // SetFactord refuses 0 for factor 3, and the default is 1. For example, factors 3, 1, 2, 1
    // with x = 5 give u = 2; a tabulated value of 4 there yields (4 - 1) * 3 = 9.
    const double u = (x - c->factor[3]) / c->factor[2];
    for (int k = 0; k < c->nval; ++k)
        out[k] = (Tabulated(c, u, k) - f2) * f1;
}

// Checks of the point operations: false (reported, the code not kept) when the curve has
// no points to work on or the count is bad.
bool PointsUsable(vis_TCurve* c, const char* name, int n)
{
    // Curves of other types fail silently, and nothing is reported.
    if (c->type != 0)
        return false;
    if (n < 1) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "npts= %d", n);
        return false;
    }
    return true;
}

// Point number pts[i] as a 0-based index, or -1 (reported) when outside the points.
int PointAt(vis_TCurve* c, const char* name, const int* pts, int i)
{
    // Point numbers are 1-based. For example, 0 or npts + 1 is reported and gives -1.
    const int p = pts[i];
    if (p < 1 || p > c->npts) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "pts[%d]= %d", i, p);
        return -1;
    }
    return p - 1;
}

template <class T> void Indep(vis_TCurve* c, const char* name, int n, const int* pts, T* x)
{
    if (!PointsUsable(c, name, n))
        return;
    // The first bad point number stops the loop, and entries already written stay.
    for (int i = 0; i < n; ++i) {
        const int p = PointAt(c, name, pts, i);
        if (p < 0)
            return;
        x[i] = static_cast<T>(c->x[p]);
    }
}

template <class T> void Dep(vis_TCurve* c, const char* name, int n, const int* pts, T* y)
{
    if (!PointsUsable(c, name, n))
        return;
    // Each requested point fills nval consecutive outputs, and the index is 64-bit.
    const std::int64_t nv = c->nval;
    for (int i = 0; i < n; ++i) {
        const int p = PointAt(c, name, pts, i);
        if (p < 0)
            return;
        for (std::int64_t k = 0; k < nv; ++k)
            y[i * nv + k] = static_cast<T>(c->y[p * nv + k]);
    }
}

} // namespace

vis_TCurve* vis_TCurveBegin()
{
    // Construct reports a failed allocation itself, and this then returns null.
    auto* c = static_cast<vis_TCurve*>(vsy_Malloc(sizeof(vis_TCurve)));
    vis_TCurve_Construct(c);
    return c;
}

void vis_TCurve_Construct(vis_TCurve* curve)
{
    if (!curve) {
        vsy_ErrorReport("TCurve", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The defaults are identity factors (scale 1, offset 0, abscissa scale 1, shift 0),
    // extrapolation on, one value per point, and no points.
    curve->ierr = SYS_ERROR_NONE;
    curve->type = 0;
    curve->nval = 1;
    curve->factor[0] = 1.0;
    curve->factor[1] = 0.0;
    curve->factor[2] = 1.0;
    curve->factor[3] = 0.0;
    curve->kind = 0;
    curve->extrap = 1;
    curve->npts = 0;
    curve->x = nullptr;
    curve->y = nullptr;
    curve->ascending = 1;
    curve->id = 0;
    curve->name = nullptr;
}

void vis_TCurve_Destruct(vis_TCurve* curve)
{
    // Frees the owned blocks but not the record; End frees the record after this.
    FreePoints(curve);
    vsy_Free(curve->name);
    curve->name = nullptr;
}

void vis_TCurveEnd(vis_TCurve* curve)
{
    if (!curve)
        return;
    vis_TCurve_Destruct(curve);
    vsy_Free(curve);
}

void vis_TCurveDef(vis_TCurve* curve, int type, int nval)
{
    static const char* const name = "vis_TCurveDef";
    if (type < 0 || type > 2) {
        Failf(curve, name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    curve->type = type;
    if (nval < 1) {
        Failf(curve, name, SYS_ERROR_VALUE, "nval= %d", nval);
        return;
    }
    curve->nval = nval;
    // Any old points are dropped because their rows were laid out for the previous nval.
    FreePoints(curve);
}

void vis_TCurveInq(vis_TCurve* curve, int* type, int* nval)
{
    *type = curve->type;
    *nval = curve->nval;
}

void vis_TCurveSetPWLineardv(vis_TCurve* curve, int n, const double* x, const double* y)
{
    SetPoints(curve, "vis_TCurveSetPWLineardv", n, x, y);
}

void vis_TCurveSetPWLinear(vis_TCurve* curve, int n, const float* x, const float* y)
{
    SetPoints(curve, "vis_TCurveSetPWLinear", n, x, y);
}

void vis_TCurveSetCompPWLinear(vis_TCurve* curve, int n, int component, const float* numbers)
{
    static const char* const name = "vis_TCurveSetCompPWLinear";
    // Component 0 sets n abscissae and allocates zeroed rows of the current nval. Components
    // 1..nval then fill column component-1 of the first n points.
    if (n < 1) {
        Failf(curve, name, SYS_ERROR_VALUE, "npts= %d", n);
        return;
    }
    if (component < 0 || component > curve->nval) {
        Failf(curve, name, SYS_ERROR_VALUE, "ival= %d", component);
        return;
    }
    if (component == 0) {
        double* nx = nullptr;
        double* ny = nullptr;
        if (!AllocPoints(n, curve->nval, &nx, &ny)) {
            Fail(curve, name, SYS_ERROR_MEMORY, "");
            return;
        }
        for (int i = 0; i < n; ++i)
            nx[i] = numbers[i];
        // These abscissae are not sorted here; TakePoints only records whether they are ascending.
        TakePoints(curve, n, nx, ny);
        return;
    }
    // A component is written into points the abscissae made; never beyond them.
    if (n > curve->npts) {
        Failf(curve, name, SYS_ERROR_VALUE, "npts= %d", n);
        return;
    }
    // For example, with nval 3, component 2 of point i goes to y[i*3 + 1].
    const std::int64_t nv = curve->nval;
    for (std::int64_t i = 0; i < n; ++i)
        curve->y[i * nv + component - 1] = numbers[i];
}

void vis_TCurveNumPts(vis_TCurve* curve, int* n)
{
    // Only type 0 curves write the count; for other types *n is left unchanged.
    if (curve->type == 0)
        *n = curve->npts;
}

void vis_TCurveIndepdv(vis_TCurve* curve, int n, const int* pts, double* x)
{
    Indep(curve, "vis_TCurveIndepdv", n, pts, x);
}

void vis_TCurveIndep(vis_TCurve* curve, int n, const int* pts, float* x)
{
    Indep(curve, "vis_TCurveIndep", n, pts, x);
}

void vis_TCurveDepdv(vis_TCurve* curve, int n, const int* pts, double* y)
{
    Dep(curve, "vis_TCurveDepdv", n, pts, y);
}

void vis_TCurveDep(vis_TCurve* curve, int n, const int* pts, float* y)
{
    Dep(curve, "vis_TCurveDep", n, pts, y);
}

void vis_TCurveSetDepdv(vis_TCurve* curve, int n, const int* pts, const double* y)
{
    static const char* const name = "vis_TCurveSetDepdv";
    if (!PointsUsable(curve, name, n))
        return;
    const std::int64_t nv = curve->nval;
    for (int i = 0; i < n; ++i) {
        const int p = PointAt(curve, name, pts, i);
        if (p < 0)
            return;
        // Row i of the input replaces all nval values of point p.
        vsy_DoubleCopy(y + i * nv, curve->y + p * nv, nv);
    }
}

void vis_TCurveEvaldv(vis_TCurve* curve, int n, const double* x, double* y)
{
    // A curve with no points writes nothing and reports nothing.
    if (curve->npts < 1)
        return;
    const std::int64_t nv = curve->nval;
    for (int i = 0; i < n; ++i)
        Evaluate(curve, x[i], y + i * nv);
}

void vis_TCurveSetFactord(vis_TCurve* curve, int number, double value)
{
    static const char* const name = "vis_TCurveSetFactord";
    // Numbers 1..4 select factor[0..3].
    if (number < 1 || number > 4) {
        Failf(curve, name, SYS_ERROR_ENUM, "type= %d", number);
        return;
    }
    // Factor 3 divides the abscissa in Evaluate, so zero is refused.
    if (number == 3 && value == 0.0) {
        Failf(curve, name, SYS_ERROR_VALUE, "type= %d", number);
        return;
    }
    curve->factor[number - 1] = value;
}

void vis_TCurveGetFactord(vis_TCurve* curve, int number, double* value)
{
    if (number < 1 || number > 4) {
        Failf(curve, "vis_TCurveGetFactord", SYS_ERROR_ENUM, "type= %d", number);
        return;
    }
    *value = curve->factor[number - 1];
}

void vis_TCurveSetParami(vis_TCurve* curve, int type, int value)
{
    // Type 2 is the extrapolation switch, where non-zero means on, and type 3 is the kind. Neither
    // value is checked.
    if (type == 2)
        curve->extrap = value;
    else if (type == 3)
        curve->kind = value;
    else
        Failf(curve, "vis_TCurveSetParami", SYS_ERROR_ENUM, "type= %d", type);
}

void vis_TCurveGetParami(vis_TCurve* curve, int type, int* value)
{
    if (type == 2)
        *value = curve->extrap;
    else if (type == 3)
        *value = curve->kind;
    else
        Failf(curve, "vis_TCurveGetParami", SYS_ERROR_ENUM, "type= %d", type);
}

void vis_TCurveSetId(vis_TCurve* curve, int id)
{
    curve->id = id;
}

void vis_TCurveGetId(vis_TCurve* curve, int* id)
{
    *id = curve->id;
}

void vis_TCurveSetName(vis_TCurve* curve, const char* name)
{
    // Any non-zero result from keeping the name is reported as a memory failure.
    if (vsy_StringKeepName(&curve->name, name) != 0)
        Fail(curve, "vis_TCurveSetName", SYS_ERROR_MEMORY, "");
}

void vis_TCurveGetName(vis_TCurve* curve, char* name)
{
    // An unnamed curve gives an empty string, and the copy is bounded by VIS_NAME_SIZE.
    vsy_StringCopyN(curve->name ? curve->name : "", name, VIS_NAME_SIZE);
}

void vis_TCurveMerge(vis_TCurve* curve, int n, vis_TCurve* const* curves)
{
    static const char* const name = "vis_TCurveMerge";
    if (curve->type != 0) {
        Fail(curve, name, SYS_ERROR_OPERATION, "");
        return;
    }
    std::int64_t sum = 0;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        sum += curves[i]->nval;
        total += curves[i]->npts;
    }
    // The inputs' components are laid side by side in input order. For example, inputs of nval 1
    // and 2 fill a target of nval 3 as [first, second's 1, second's 2].
    if (n < 1 || sum != curve->nval) {
        Failf(curve, name, SYS_ERROR_OPERATION, "num= %d", n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Evaluate reads each input's first row, so every input needs at least one point.
        if (curves[i]->npts < 1) {
            curve->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "curves[%d] npts= %d", i, curves[i]->npts);
            return;
        }
    }
    if (total > INT_MAX) {
        Fail(curve, name, SYS_ERROR_MEMORY, "");
        return;
    }

    // The abscissae of all curves.
    double* xs = static_cast<double*>(vsy_MallocArray(total, sizeof(double)));
    if (!xs) {
        Fail(curve, name, SYS_ERROR_MEMORY, "");
        return;
    }
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const vis_TCurve* c = curves[i];
        // A two-point curve with equal values at both ends is constant at every abscissa, so only
        // its first abscissa is added.
        bool constant = c->npts == 2;
        for (int k = 0; k < c->nval && constant; ++k)
            constant = c->y[k] == c->y[c->nval + k];
        xs[m++] = c->x[0];
        if (constant)
            continue;
        for (int p = 1; p < c->npts; ++p)
            if (c->x[p] != c->x[p - 1])
                xs[m++] = c->x[p];
    }
    // Sorting and removing duplicates leaves m distinct abscissae in ascending order.
    std::sort(xs, xs + m);
    m = static_cast<int>(std::unique(xs, xs + m) - xs);

    double* nx = nullptr;
    double* ny = nullptr;
    if (!AllocPoints(m, curve->nval, &nx, &ny)) {
        vsy_Free(xs);
        Fail(curve, name, SYS_ERROR_MEMORY, "");
        return;
    }
    vsy_DoubleCopy(xs, nx, m);
    vsy_Free(xs);
    for (std::int64_t p = 0; p < m; ++p) {
        double* out = ny + p * curve->nval;
        for (int i = 0; i < n; ++i) {
            // Each input is evaluated with its own factors and extrapolation, and writes its nval
            // values after those of the inputs before it.
            Evaluate(curves[i], nx[p], out);
            out += curves[i]->nval;
        }
    }
    TakePoints(curve, m, nx, ny);
}
