// The element types of p-element records and the result kinds of the result files.
#include "kit/formats/mechanica/vdm_RASLibInternal.h"

namespace {

const char kBlank[] = "        ";

// Code, name (associations 31 and 32), class (association 0), kit shape.
const vdm_RASElemType kElemTypes[VDM_RASELEM_NUMTYPES] = {
    {0, "spring  ", 5, 1},  {1, "beam    ", 4, 1},  {2, kBlank, 0, 0},        {3, "shell   ", 2, 2},
    {4, "shell   ", 2, 3},  {5, kBlank, 0, 0},      {6, "solid   ", 1, 4},      {7, kBlank, 0, 0},
    {8, kBlank, 0, 0},      {9, "solid   ", 1, 6},  {10, kBlank, 0, 0},       {11, kBlank, 0, 0},
    {12, "solid   ", 1, 7},
};

// Kind, extension, keyword, rotation extension and keyword, result type, derived
// component, values, element node, sectioned. In the order the files of a state are probed.
const vdm_RASKind kKinds[VDM_RASKIND_NUMKINDS] = {
    {VDM_RASKIND_TEMP, ".d", "temperatures", "", "", 15, -1, 1, 0, 0},
    {VDM_RASKIND_TEMPGRAD, ".s", "fluxes", "", "", 70, -1, 3, 1, 0},
    {VDM_RASKIND_FLUX, ".s", "fluxes", "", "", 6, -1, 3, 1, 0},
    {VDM_RASKIND_DISP, ".d", "displacements", ".a", "rotations", 1, -1, 3, 0, 0},
    {VDM_RASKIND_VEL, ".v", "velocities", ".x", "rotat vel", 4, -1, 3, 0, 0},
    {VDM_RASKIND_ACCEL, ".w", "accelerations", ".y", "rotat accel", 5, -1, 3, 0, 0},
    {VDM_RASKIND_REACTION, ".r", "", "", "", 3, -1, 6, 0, 0},
    {VDM_RASKIND_SEDENSITY, ".s", "stresses", "", "", 51, -1, 1, 1, 0},
    {VDM_RASKIND_STRAIN, ".s", "stresses", "", "", 30, -1, 6, 1, 1},
    {VDM_RASKIND_STRESS, ".s", "stresses", "", "", 35, -1, 6, 1, 1},
    {VDM_RASKIND_CONTACT, ".s", "stresses", "", "", 19, 63, 1, 1, 1},
};

} // namespace

const vdm_RASElemType* vdm_RASElemTypeOf(int code)
{
    return code >= 0 && code < VDM_RASELEM_NUMTYPES ? &kElemTypes[code] : &kElemTypes[2];
}

const vdm_RASKind* vdm_RASKindOf(int kind)
{
    for (const vdm_RASKind& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

const vdm_RASKind* vdm_RASKindRow(int row)
{
    return row >= 0 && row < VDM_RASKIND_NUMKINDS ? &kKinds[row] : nullptr;
}
