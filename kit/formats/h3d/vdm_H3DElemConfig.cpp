// The H3D element configurations: configuration number, name (8 characters, blank padded;
// "RIGIDLINK" fills all 8 and goes on), kit shape, maxi, element class, class variant and the
// node map from the file's node order to the kit's (quadratic pentahedra and hexahedra).
#include "kit/formats/h3d/vdm_H3DLib.h"

namespace {

const int k215Map[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
const int k220Map[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};

} // namespace

const vdm_H3DElemConfig vdm_H3D_ElemConfigs[VDM_H3D_NUMCONFIGS] = {
    {1, "MASS    ", 0, 1, 13, 0, 0, nullptr},
    {2, "PLOT    ", 1, 0, 12, 0, 0, nullptr},
    {3, "WELD    ", 1, 0, 4, 2, 0, nullptr},
    {5, "RIGID   ", 1, 0, 10, 0, 0, nullptr},
    {21, "SPRING  ", 1, 0, 9, 1, 0, nullptr},
    {22, "JOINT   ", 0, 0, 8, 0, 0, nullptr},
    {55, "RIGIDLINK", 0, 0, 10, 0, 0, nullptr},
    {56, "RBE3    ", 0, 0, 10, 4, 0, nullptr},
    {60, "BAR     ", 1, 0, 4, 0, 0, nullptr},
    {61, "ROD     ", 1, 0, 4, 1, 0, nullptr},
    {63, "BAR3    ", 1, 3, 4, 0, 0, nullptr},
    {70, "GAP     ", 1, 0, 7, 0, 0, nullptr},
    {71, "ACM     ", 0, 8, 4, 2, 0, nullptr},
    {72, "CWELD   ", 1, 0, 4, 2, 0, nullptr},
    {103, "TRIA3   ", 2, 0, 2, 0, 0, nullptr},
    {104, "QUAD4   ", 3, 0, 2, 0, 0, nullptr},
    {106, "TRIA6   ", 2, 3, 2, 0, 0, nullptr},
    {108, "QUAD8   ", 3, 3, 2, 0, 0, nullptr},
    {123, "MASTER3 ", 2, 0, 14, 0, 0, nullptr},
    {124, "MASTER4 ", 3, 0, 14, 0, 0, nullptr},
    {133, "SLAVE3  ", 2, 0, 14, 0, 0, nullptr},
    {134, "SLAVE4  ", 3, 0, 14, 0, 0, nullptr},
    {135, "SLAVE1  ", 0, 1, 14, 0, 0, nullptr},
    {204, "TETRA4  ", 4, 0, 1, 0, 0, nullptr},
    {205, "PENTA5  ", 5, 0, 1, 0, 0, nullptr},
    {206, "PENTA6  ", 6, 0, 1, 0, 0, nullptr},
    {208, "HEX8    ", 7, 0, 1, 0, 0, nullptr},
    {210, "TETRA10 ", 4, 3, 1, 0, 0, nullptr},
    {213, "PENTA13 ", 5, 3, 1, 0, 0, nullptr},
    {215, "PENTA15 ", 6, 3, 1, 0, 15, k215Map},
    {220, "HEX20   ", 7, 3, 1, 0, 20, k220Map},
};

const vdm_H3DElemConfig* vdm_H3D_FindConfig(int config)
{
    // The table is small and sorted by configuration number.
    int lo = 0, hi = VDM_H3D_NUMCONFIGS - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (vdm_H3D_ElemConfigs[mid].config == config)
            return &vdm_H3D_ElemConfigs[mid];
        if (vdm_H3D_ElemConfigs[mid].config < config)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}
