/*
 * Writes a layered section onto the element property from n-value arrays as given; the points
 * array is optional, and value 100 is skipped when it is null.
 */
#include "kit/formats/ansys/vdm_ANSLayers.h"

#include "kit/model/objects/vis_EProp.h"

void vdm_ANSLib_SetLayers(vis_EProp* eprop, int n, const double* thickness, const int* materials,
                          const double* angles, const int* points)
{
    vis_EPropSetValuei(eprop, 89, 2);
    vis_EPropSetValuei(eprop, 96, n);
    vis_EPropSetValuedv(eprop, 97, thickness);
    vis_EPropSetValueiv(eprop, 99, materials);
    vis_EPropSetValuedv(eprop, 98, angles);
    if (points)
        vis_EPropSetValueiv(eprop, 100, points);
}
