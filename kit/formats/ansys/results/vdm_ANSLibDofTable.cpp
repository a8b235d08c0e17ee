// The degrees of freedom of ANSYS result files by reference number (1 .. 48): the name, the
// kit result type of the nodal dataset and its component, the components of the dataset that
// starts at the DOF (0: the DOF continues a dataset started before it), and the result types
// of its reactions and applied forces. Unlisted numbers are named " " and give nothing.
#include <cstring>

#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"

const vdm_ANSLibDofRow vdm_ANSLibDofTable[VDM_ANSLIB_DOFREFS] = {
    {"UX", 1, -1, 6, 3, 2},    // 1
    {"UY", 1, -1, 0, 3, 2},    // 2
    {"UZ", 1, -1, 0, 3, 2},    // 3
    {"ROTX", 1, -1, 0, 3, 2},  // 4
    {"ROTY", 1, -1, 0, 3, 2},  // 5
    {"ROTZ", 1, -1, 0, 3, 2},  // 6
    {"AX", 23, -1, 3, 0, 0},   // 7
    {"AY", 23, -1, 0, 0, 0},   // 8
    {"AZ", 23, -1, 1, 0, 0},   // 9
    {"VX", 4, -1, 3, 0, 0},    // 10
    {"VY", 4, -1, 0, 0, 0},    // 11
    {"VZ", 4, -1, 0, 0, 0},    // 12
    {" ", 0, -1, 0, 0, 0},     // 13
    {" ", 0, -1, 0, 0, 0},     // 14
    {" ", 0, -1, 0, 0, 0},     // 15
    {"WARP", 0, -1, 1, 0, 0},  // 16
    {" ", 0, -1, 0, 0, 0},     // 17
    {" ", 0, -1, 0, 0, 0},     // 18
    {"PRES", 19, -1, 1, 0, 0}, // 19
    {"TEMP", 15, -1, 1, 81, 119}, // 20
    {"VOLT", 7, -1, 1, 24, 166},  // 21
    {"MAG", 23, 102, 1, 0, 0},    // 22
    {"ENKE", 85, -1, 1, 0, 0},    // 23
    {"ENDS", 86, -1, 1, 0, 0},    // 24
    {"DENS", 8, -1, 1, 0, 0},     // 25
    {"VISC", 9, -1, 1, 0, 0},     // 26
    {"COND", 10, -1, 1, 0, 0},    // 27
    {"EVIS", 9, 28, 1, 0, 0},     // 28
    {"ECON", 10, 28, 1, 0, 0},    // 29
    {"TTOT", 15, 29, 1, 0, 0},    // 30
    {"STRM", 12, -1, 1, 0, 0},    // 31
    {"PCOE", 71, -1, 1, 0, 0},    // 32
    {"MACH", 11, -1, 1, 0, 0},    // 33
    {"PTOT", 19, 29, 1, 0, 0},    // 34
    {"HFLU", 6, -1, 1, 0, 0},     // 35
    {"HFLM", 16, -1, 1, 0, 0},    // 36
    {"YPLU", 123, -1, 1, 0, 0},   // 37
    {"TAUW", 124, -1, 1, 0, 0},   // 38
    {" ", 0, -1, 0, 0, 0},        // 39
    {" ", 0, -1, 0, 0, 0},        // 40
    {" ", 0, -1, 0, 0, 0},        // 41
    {" ", 0, -1, 0, 0, 0},        // 42
    {"CURR", 17, -1, 1, 0, 0},    // 43
    {"EMF", 0, -1, 1, 0, 0},      // 44
    {" ", 0, -1, 0, 0, 0},        // 45
    {" ", 0, -1, 0, 0, 0},        // 46
    {" ", 0, -1, 0, 0, 0},        // 47
    {" ", 0, -1, 0, 0, 0},        // 48
};

const vdm_ANSLibDofRow* vdm_ANSLib_DofByRef(int ref)
{
    return ref >= 1 && ref <= VDM_ANSLIB_DOFREFS ? &vdm_ANSLibDofTable[ref - 1] : nullptr;
}

int vdm_ANSLib_DofByName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, " ") == 0)
        return 0;
    for (int k = 0; k < VDM_ANSLIB_DOFREFS; ++k)
        if (std::strcmp(vdm_ANSLibDofTable[k].name, name) == 0)
            return k + 1;
    return 0;
}
