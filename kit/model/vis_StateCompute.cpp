#include "kit/model/vis_StateCompute.h"

// The derivation and reduction routines are not in the kit yet (see the header).

int vis_State_DeriveAvailable(int /*datatype*/, int /*derive*/)
{
    return 0;
}

bool vis_State_DerivePoint(const vis_State* /*state*/, const double* /*values*/, double* /*result*/)
{
    return false;
}

bool vis_State_ReduceElem(int /*method*/, int /*shape*/, int /*maxi*/, int /*maxj*/, int /*maxk*/,
                          int /*npoints*/, int /*nvals*/, const double* /*values*/, double* /*result*/)
{
    return false;
}
