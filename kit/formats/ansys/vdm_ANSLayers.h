#pragma once
// Layered shell sections as element property values, shared by the ANSYS readers: value 89
// (2: a layered section), 96 the number of layers, 97 their thicknesses, 99 their materials,
// 98 their angles and, when given, 100 their integration points; each array holds n values.
struct vis_EProp;

void vdm_ANSLib_SetLayers(vis_EProp* eprop, int n, const double* thickness, const int* materials,
                          const double* angles, const int* points);
