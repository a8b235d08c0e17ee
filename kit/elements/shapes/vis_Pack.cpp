// Small integers packed into one int: a layer or section code with a number, and an
// element topology.
#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Plain sums in two's complement: a field beyond its bits spills into the next one.
int Sum(unsigned value) { return static_cast<int>(value); }

} // namespace

void vis_LayPosPack(int code, int number, int* packed)
{
    *packed = Sum(static_cast<unsigned>(code) * (1u << 24) + static_cast<unsigned>(number));
}

void vis_LayPosUnpack(int packed, int* code, int* number)
{
    *code = (packed >> 24) & 255;
    *number = packed & 0xFFFFFF;
}

void vis_LayPosPositions(int code, int* positions)
{
    switch (code) {
    case 2: case 5: case 6: case 18: case 19: *positions = 2; break;
    case 3: *positions = 3; break;
    case 11: *positions = 5; break;
    default: *positions = 1; break;
    }
}

void vis_ShapeTopoPack(int shape, int maxi, int maxj, int maxk, int* packed)
{
    *packed = Sum(static_cast<unsigned>(shape) * (1u << 28) + static_cast<unsigned>(maxi) * (1u << 16) +
                  static_cast<unsigned>(maxj) * (1u << 8) + static_cast<unsigned>(maxk));
}

void vis_ShapeTopoUnpack(int packed, int* shape, int* maxi, int* maxj, int* maxk)
{
    *shape = (packed >> 28) & 15;
    *maxi = (packed >> 16) & 4095;
    *maxj = (packed >> 8) & 255;
    *maxk = packed & 255;
}
