#pragma once
// Principal values, principal directions and the von Mises value of symmetric tensors.
// A tensor is 3 doubles (2D: xx, yy, xy) or 6 doubles (3D: xx, yy, zz, xy, yz, zx).
// A component above 1e308 is undefined and makes every output undefined (DBL_MAX).

#include "LibUnstructGrid/base/WqVector.h"

// Principal value number which (0 largest, 1 second, 2 third; 2 only for 3D) of a
// tensor of count 3 or 6 components; DBL_MAX for any other which or count.
double WqTensorPrincipals(const double* components, int count, int which);
// The two in-plane principal values (largest first) and their directions; the third
// direction is the zero vector.
void WqTensorPrincipals2D(const double components[3], double values[2], WqVector directions[3]);
// The three principal values, largest first, and their unit directions.
void WqTensorPrincipalsAndDirections(const double components[6], double values[3], WqVector directions[3]);
double WqTensorVonMises(const double* components, int count);
