/*
 * Sends the derivation of one point's values to the vis_DataDerive routine for the state's data
 * type, and the reduction of an element's point value sets to the routine for a method number.
 * Each function returns false when no routine applies, so its callers can write zeros or report.
 */
#include "kit/model/state/vis_StateCompute.h"

#include "kit/elements/results/vis_RType.h"
#include "kit/model/state/vis_DataDerive.h"
#include "kit/model/state/vis_State.h"

bool vis_State_DerivePoint(const vis_State* state, const double* values, double* result)
{
    const int derive = state->derive;
    switch (state->datatype) {
    case VIS_VECTOR:
        vis_DataDeriveVector(4, values, derive, 0, result);
        return true;
    case VIS_TENSOR:
        // Of the derivations, only the tensor one also takes the state's strainflag.
        vis_DataDeriveTensor(4, values, derive, state->strainflag, 0, result);
        return true;
    case VIS_GENERALTENSOR:
        vis_DataDeriveGenTensor(4, values, derive, 0, result);
        return true;
    case VIS_ELEMENTRESULT:
        vis_DataDeriveElemRes(4, values, derive, 0, result);
        return true;
    case VIS_SIXDOF:
        vis_DataDeriveSixDof(4, values, derive, 0, result);
        return true;
    default:
        // A data type above VIS_SCALARS is derived as a group of scalars, which also needs the
        // state's nvals. Any other unmatched type derives nothing.
        if (state->datatype > VIS_SCALARS) {
            vis_DataDeriveScalars(4, state->nvals, values, derive, 0, result);
            return true;
        }
        return false;
    }
}

bool vis_State_ReduceElem(int method, int shape, int maxi, int maxj, int maxk, int npoints, int nvals,
                          const double* values, double* result)
{
    switch (method) {
    case 8:
        vis_DataMeandv(npoints, nvals, values, result);
        return true;
    case 9:
        // Methods 9 and 11 both call vis_DataMindv, and 10 and 12 both call vis_DataMaxdv; the
        // leading 0 or 1 tells each pair apart.
        vis_DataMindv(0, npoints, nvals, values, result);
        return true;
    case 10:
        vis_DataMaxdv(0, npoints, nvals, values, result);
        return true;
    case 11:
        vis_DataMindv(1, npoints, nvals, values, result);
        return true;
    case 12:
        vis_DataMaxdv(1, npoints, nvals, values, result);
        return true;
    case 13:
        // Only method 13 uses the element's shape and its maxi, maxj and maxk extents.
        vis_DataReduceCenterdv(shape, maxi, maxj, maxk, npoints, nvals, values, result);
        return true;
    default:
        return false;
    }
}
