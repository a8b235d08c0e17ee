// Element-centre values: the element's own shape functions, or the linear sub-cell of its
// node grid, at the centre of its shape.
#include "kit/elements/functions/vis_ShapeCell.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/state/vis_DataDerive.h"

namespace {

// Largest node count of an element whose every direction has at most four nodes.
constexpr int kMaxNodes = 64;

// The weights of the rows at the centre: n rows (positions in the node list) and their
// weights.
struct Weights
{
    int n = 0;
    int rows[kMaxNodes];
    double w[kMaxNodes];
};

bool Linear(int cellshape, const double* local, double* w)
{
    switch (vis_ShapeDimension(cellshape)) {
    case 1: return vis_ShapeFun1Ddv(1, 0, local[0], w, nullptr) == 2;
    case 2: return vis_ShapeFun2Ddv(1, cellshape, 0, 0, local, w, nullptr) > 0;
    case 3: return vis_ShapeFun3Ddv(1, cellshape, 0, 0, 0, local, w, nullptr) > 0;
    default: return false;
    }
}

// The centre's weights of an element of a rows; false when the form has no rule here.
bool CenterWeights(int shape, int maxi, int maxj, int maxk, int a, Weights& out)
{
    const int dims = vis_ShapeDimension(shape);
    if (dims == 0 || shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON)
        return false;
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    if (count != a)
        return false;
    double centre[3] = {0, 0, 0};
    vis_ShapeCenterdv(shape, centre);
    const int j = maxj & 0xFFFF;
    if (maxi <= 4 && j <= 4 && maxk <= 4) {
        if (a > kMaxNodes)
            return false;
        int n = 0;
        if (dims == 1)
            n = vis_ShapeFun1Ddv(1, maxi, centre[0], out.w, nullptr);
        else if (dims == 2)
            n = vis_ShapeFun2Ddv(1, shape, maxi, maxj, centre, out.w, nullptr);
        else
            n = vis_ShapeFun3Ddv(1, shape, maxi, maxj, maxk, centre, out.w, nullptr);
        if (n != a)
            return false;
        out.n = n;
        for (int i = 0; i < n; ++i)
            out.rows[i] = i;
        return true;
    }
    int cellshape = 0, corners[8];
    double local[3];
    const int n = vis_ShapeSubCelldv(shape, maxi, maxj, maxk, centre, &cellshape, corners, local);
    if (n == 0 || !Linear(cellshape, local, out.w))
        return false;
    out.n = n;
    for (int i = 0; i < n; ++i)
        out.rows[i] = corners[i];
    return true;
}

void Mean(int a, int b, const float* values, float* result) { vis_DataMean(a, b, values, result); }
void Mean(int a, int b, const double* values, double* result) { vis_DataMeandv(a, b, values, result); }

template <typename T>
void ReduceCenter(int shape, int maxi, int maxj, int maxk, int a, int b, const T* values, T* result)
{
    // A polygon's closed list: its distinct nodes weigh alike at the centre, the closing
    // repetition nothing.
    if (shape == VIS_SHAPE_POLYGON && a == maxi && a >= 2) {
        Mean(a - 1, b, values, result);
        return;
    }
    Weights w;
    if (a < 1 || !CenterWeights(shape, maxi, maxj, maxk, a, w)) {
        Mean(a, b, values, result);
        return;
    }
    for (int c = 0; c < b; ++c) {
        double sum = 0;
        for (int i = 0; i < w.n; ++i)
            sum += w.w[i] * static_cast<double>(values[static_cast<long long>(w.rows[i]) * b + c]);
        result[c] = static_cast<T>(sum);
    }
}

} // namespace

void vis_DataReduceCenter(int shape, int maxi, int maxj, int maxk, int a, int b, const float* values, float* result)
{
    ReduceCenter(shape, maxi, maxj, maxk, a, b, values, result);
}

void vis_DataReduceCenterdv(int shape, int maxi, int maxj, int maxk, int a, int b, const double* values,
                            double* result)
{
    ReduceCenter(shape, maxi, maxj, maxk, a, b, values, result);
}
