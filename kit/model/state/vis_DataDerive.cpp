/*
 * Derives scalars or small vectors from the value group of one point (vector components and
 * length, symmetric-tensor components and invariants, general-tensor parts, element-result
 * entries, six-value parts, plain scalars), and reduces row-major a x b arrays column by column to
 * their mean, maximum or minimum. Each derive function widens the group through Group, with
 * precision 2 meaning float and any other value meaning double. A derive function writes result
 * only when the derive number is in its own range, and leaves it untouched otherwise.
 * vis_DataDeriveNum gives how many result values a number yields, and 0 outside every range.
 */
#include "kit/model/state/vis_DataDerive.h"

#include <cmath>
#include <cstdint>

#include "kit/maths/vsy_Tensor.h"

namespace {

// Group `point` of n values, widened to doubles.
void Group(int precision, const void* values, int n, int point, double* out)
{
    // Point p's group starts at p*n; the product is taken in long long so large point indices do
    // not overflow int.
    const long long at = static_cast<long long>(point) * n;
    if (precision == 2) {
        const float* v = static_cast<const float*>(values) + at;
        for (int k = 0; k < n; ++k)
            out[k] = v[k];
    } else {
        const double* v = static_cast<const double*>(values) + at;
        for (int k = 0; k < n; ++k)
            out[k] = v[k];
    }
}

double Length(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

template <typename T> void Mean(int a, int b, const T* values, T* result)
{
    for (int c = 0; c < b; ++c) {
        T sum = 0;
        for (int r = 0; r < a; ++r)
            sum += values[static_cast<long long>(r) * b + c];
        // An empty column (a 0) gives 0 instead of a division by zero; the sum accumulates in T,
        // so float input sums in float.
        result[c] = a > 0 ? sum / static_cast<T>(a) : T(0);
    }
}

// sign +1 for the maximum, -1 for the minimum.
template <typename T> void Extreme(int sign, int mode, int a, int b, const T* values, T* result)
{
    for (int c = 0; c < b; ++c) {
        if (a < 1) {
            result[c] = 0;
            continue;
        }
        // The maximum or minimum starts at row 0. Mode 1 compares magnitudes but keeps the signed
        // value, and ties keep the earlier row: for the column -5, 3 the mode-1 maximum is -5.
        T best = values[c];
        for (int r = 1; r < a; ++r) {
            const T v = values[static_cast<long long>(r) * b + c];
            const T x = mode == 1 ? std::fabs(v) : v;
            const T y = mode == 1 ? std::fabs(best) : best;
            if (sign > 0 ? x > y : x < y)
                best = v;
        }
        result[c] = best;
    }
}

} // namespace

int vis_DataDeriveNum(int derive)
{
    if ((derive >= 326 && derive <= 329) || (derive >= 331 && derive <= 351) || (derive >= 361 && derive <= 369))
        return 1;
    if ((derive >= 381 && derive <= 388) || (derive >= 391 && derive <= 397) || (derive >= 400 && derive <= 405))
        return 1;
    if ((derive >= 411 && derive <= 418) || (derive >= 421 && derive <= 676))
        return 1;
    // Multi-value numbers: 352 and 371-373 give three values, 370 six, 353 nine (the direction
    // array).
    if (derive == 352 || (derive >= 371 && derive <= 373) || derive == 419 || derive == 420)
        return 3;
    if (derive == 370)
        return 6;
    if (derive == 353)
        return 9;
    return 0;
}

void vis_DataDeriveVector(int precision, const void* values, int derive, int point, double* result)
{
    if (derive < 326 || derive > 329)
        return;
    double v[3];
    Group(precision, values, 3, point, v);
    // 326-328 pick one component; 329 gives the length, for example 5 for (3, 4, 0).
    result[0] = derive == 329 ? Length(v) : v[derive - 326];
}

void vis_DataDeriveTensor(int precision, const void* values, int derive, int engflag, int point, double* result)
{
    if (derive < 331 || derive > 353)
        return;
    double t[6];
    Group(precision, values, 6, point, t);
    if (derive <= 337) {
        // The stored components and the mean normal value do not depend on the shears'
        // kind.
        result[0] = derive == 337 ? (t[0] + t[1] + t[2]) / 3.0 : t[derive - 331];
        return;
    }
    // With engflag the stored shears are halved before any invariant; the stored components and
    // their mean above are returned as stored.
    if (engflag)
        for (int k = 3; k < 6; ++k)
            t[k] *= 0.5;
    const double xx = t[0], yy = t[1], zz = t[2], xy = t[3], yz = t[4], zx = t[5];
    if (derive == 338 || derive == 339 || derive == 351) {
        // s sums the squared normal differences and six times the squared shears. For xx 1 and
        // every other component 0, s is 2, so 338 gives 1.0, 339 gives 0.471 and 351 gives 0.667.
        const double s = 6.0 * (xy * xy + yz * yz + zx * zx) + (xx - yy) * (xx - yy) + (yy - zz) * (yy - zz) +
                         (zz - xx) * (zz - xx);
        const double q = std::sqrt(s);
        result[0] = derive == 338 ? q * 0.7071067811865476 : derive == 339 ? q / 3.0 : q * 0.47140452;
        return;
    }
    if (derive == 340) {
        // Determinant of the symmetric 3x3 matrix built from the six components.
        result[0] = xx * (yy * zz - yz * yz) - xy * (xy * zz - zx * yz) + zx * (yz * xy - zx * yy);
        return;
    }
    double p[3], dirs[9];
    // Directions are requested only for the two numbers that read them.
    const bool wantdirs = derive == 342 || derive == 353;
    vsy_Principal3D(t, 0, p, wantdirs ? 1 : 0, dirs);
    switch (derive) {
    case 341:
        // With engflag the half difference is doubled back, giving p[2] - p[0].
        result[0] = (p[2] - p[0]) / 2.0 * (engflag ? 2.0 : 1.0);
        return;
    case 342: {
        double sine = std::sqrt(dirs[4] * dirs[4] + dirs[5] * dirs[5]);
        // Rounding can push the sine past 1, which asin rejects; values at or below 1e-37 become
        // exactly 0. The angle is returned in degrees.
        if (sine > 1.0)
            sine = 1.0;
        if (sine <= 1e-37)
            sine = 0.0;
        result[0] = std::asin(sine) * 180.0 / 3.141592653589793;
        return;
    }
    case 343:
    case 344:
    case 345:
        result[0] = p[derive - 343];
        return;
    case 346:
    case 347:
    case 348:
        // Principal value minus the mean of the three.
        result[0] = p[derive - 346] - (p[0] + p[1] + p[2]) / 3.0;
        return;
    case 349: {
        // 349 takes the largest of the three pairwise differences p[2]-p[0], p[1]-p[0] and
        // p[2]-p[1].
        double m = p[2] - p[0];
        m = p[1] - p[0] > m ? p[1] - p[0] : m;
        result[0] = p[2] - p[1] > m ? p[2] - p[1] : m;
        return;
    }
    case 350:
        result[0] = (p[0] + p[2]) / 2.0;
        return;
    case 352:
        for (int k = 0; k < 3; ++k)
            result[k] = p[k];
        return;
    case 353:
        for (int k = 0; k < 9; ++k)
            result[k] = dirs[k];
        return;
    default:
        return;
    }
}

void vis_DataDeriveGenTensor(int precision, const void* values, int derive, int point, double* result)
{
    if (derive < 361 || derive > 373)
        return;
    double t[9];
    Group(precision, values, 9, point, t);
    if (derive <= 369) {
        result[0] = t[derive - 361];
    } else if (derive == 370) {
        result[0] = t[0];
        result[1] = t[4];
        result[2] = t[8];
        // The off-diagonal pairs are averaged: t[1] 2 and t[3] 4 give 3.
        result[3] = (t[1] + t[3]) / 2.0;
        result[4] = (t[5] + t[7]) / 2.0;
        result[5] = (t[6] + t[2]) / 2.0;
    } else {
        // 371-373 return rows 0-2 of the nine values, read three per row.
        const int row = derive - 371;
        for (int k = 0; k < 3; ++k)
            result[k] = t[3 * row + k];
    }
}

void vis_DataDeriveElemRes(int precision, const void* values, int derive, int point, double* result)
{
    int component;
    // Groups of eight; the three ranges each start again at component 0.
    if (derive >= 381 && derive <= 388)
        component = derive - 381;
    else if (derive >= 391 && derive <= 397)
        component = derive - 391;
    else if (derive >= 400 && derive <= 405)
        component = derive - 400;
    else
        return;
    double v[8];
    Group(precision, values, 8, point, v);
    result[0] = v[component];
}

void vis_DataDeriveSixDof(int precision, const void* values, int derive, int point, double* result)
{
    if (derive < 411 || derive > 420)
        return;
    double v[6];
    Group(precision, values, 6, point, v);
    if (derive <= 416) {
        result[0] = v[derive - 411];
    } else if (derive <= 418) {
        // 417 and 418 give the lengths of the first and the second triple; 419 and 420 return the
        // triples themselves.
        result[0] = Length(v + 3 * (derive - 417));
    } else {
        const double* part = v + 3 * (derive - 419);
        for (int k = 0; k < 3; ++k)
            result[k] = part[k];
    }
}

void vis_DataDeriveScalars(int precision, int nvals, const void* values, int derive, int point, double* result)
{
    const int k = derive - 421;
    // 421 maps to component 0; k may not exceed 255, so the range ends at 676 as in
    // vis_DataDeriveNum, and a k at or past nvals writes nothing.
    if (k < 0 || k >= nvals || k > 255)
        return;
    const long long at = static_cast<long long>(point) * nvals + k;
    result[0] = precision == 2 ? static_cast<const float*>(values)[at] : static_cast<const double*>(values)[at];
}

void vis_DataMean(int a, int b, const float* values, float* result) { Mean(a, b, values, result); }
void vis_DataMeandv(int a, int b, const double* values, double* result) { Mean(a, b, values, result); }
void vis_DataMax(int mode, int a, int b, const float* values, float* result) { Extreme(1, mode, a, b, values, result); }
void vis_DataMaxdv(int mode, int a, int b, const double* values, double* result)
{
    Extreme(1, mode, a, b, values, result);
}
void vis_DataMin(int mode, int a, int b, const float* values, float* result)
{
    Extreme(-1, mode, a, b, values, result);
}
void vis_DataMindv(int mode, int a, int b, const double* values, double* result)
{
    Extreme(-1, mode, a, b, values, result);
}

void vis_DataRowsEqual(int a, int n, const double* values, int* equal)
{
    *equal = 1;
    // Every row is compared with row 0; with a at most 1, equal stays 1.
    for (int row = 1; row < a; ++row) {
        const double* other = values + static_cast<std::int64_t>(row) * n;
        for (int c = 0; c < n; ++c) {
            // A NaN compares unordered: a difference.
            if (!(other[c] == values[c])) {
                *equal = 0;
                return;
            }
        }
    }
}
