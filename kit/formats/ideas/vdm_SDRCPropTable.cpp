// The property codes of the physical property tables and the material property names of
// the material datasets of universal files.
#include "kit/formats/ideas/vdm_SDRCPropTable.h"

#include <cstring>

// Each row is {code, slot, zerostakefirst, neednonzero}, and every code appears once. For example,
// code 52 fills element-property value 12 with both flags 0, so its zero values are kept as given.
const vdm_SDRCPropCode vdm_SDRCPropCodes[VDM_SDRCPROP_NUMCODES] = {
    {1, 7, 1, 1},    {23, 51, 0, 1},  {25, 11, 0, 1},  {46, 10, 0, 0},  {47, 9, 0, 0},    {48, 11, 0, 1},
    {52, 12, 0, 0},  {57, 54, 0, 1},  {62, 52, 0, 1},  {159, 51, 0, 1}, {160, 51, 0, 1}, {161, 51, 0, 1},
};

// Each row is {name, type, slot, component, count, row}. For example, "POISSONS RATIO YZ" is
// orthotropic and fills entry 2 of value 8. The six matrix rows give 6, 5, 4, 3, 2 and 1 values,
// which add up to the 21 entries of a packed symmetric 6 by 6 matrix.
const vdm_SDRCMaterialName vdm_SDRCMaterialNames[VDM_SDRCMATERIAL_NUMNAMES] = {
    {"MODULUS OF ELASTICITY", 0, 1, 0, 1, 0},
    {"POISSONS RATIO", 0, 2, 0, 1, 0},
    {"SHEAR MODULUS", 0, 3, 0, 1, 0},
    {"MASS DENSITY", 0, 0, 0, 1, 0},
    {"COEFFICIENT OF THERMAL EXPANSION", 0, 4, 0, 1, 0},
    {"THERMAL CONDUCTIVITY", 0, 19, 0, 1, 0},
    {"THERMAL EXPANSION REFERENCE TEMPERATURE", 0, 6, 0, 1, 0},
    {"STRUCTURAL ELEMENT DAMPING COEFFICIENT", 0, 5, 0, 1, 0},
    {"SPECIFIC HEAT", 0, 20, 0, 1, 0},
    {"CONVECTIVE FILM COEFFICIENT", 0, 21, 0, 1, 0},
    {"MODULUS OF ELASTICITY X", 2, 7, 1, 1, 0},
    {"MODULUS OF ELASTICITY Y", 2, 7, 2, 1, 0},
    {"MODULUS OF ELASTICITY Z", 2, 7, 3, 1, 0},
    {"POISSONS RATIO XY", 2, 8, 1, 1, 0},
    {"POISSONS RATIO YZ", 2, 8, 2, 1, 0},
    {"POISSONS RATIO XZ", 2, 8, 3, 1, 0},
    {"SHEAR MODULUS XY", 2, 9, 1, 1, 0},
    {"SHEAR MODULUS YZ", 2, 9, 2, 1, 0},
    {"SHEAR MODULUS XZ", 2, 9, 3, 1, 0},
    {"COEFFICIENT OF THERMAL EXPANSION X", 2, 10, 1, 1, 0},
    {"COEFFICIENT OF THERMAL EXPANSION Y", 2, 10, 2, 1, 0},
    {"COEFFICIENT OF THERMAL EXPANSION Z", 2, 10, 3, 1, 0},
    {"ALLOWABLE STRESS IN TENSION X-DIR", 2, 13, 0, 1, 0},
    {"ALLOWABLE STRESS IN COMPRESSION X-DIR", 0, 14, 0, 1, 0},
    {"ALLOWABLE STRESS IN TENSION Y-DIR", 0, 15, 0, 1, 0},
    {"ALLOWABLE STRESS IN COMPRESSION Y-DIR", 0, 16, 0, 1, 0},
    {"ALLOWABLE IN-PLANE SHEAR STRESS", 0, 17, 0, 1, 0},
    {"INTERACTION TERM FOR TSAI-WU", 0, 32, 0, 1, 0},
    {"THERMAL CONDUCTIVITY X", 2, 25, 1, 1, 0},
    {"THERMAL CONDUCTIVITY Y", 2, 25, 2, 1, 0},
    {"THERMAL CONDUCTIVITY Z", 2, 25, 3, 1, 0},
    {"HEAT GENERATION RATE", 0, 22, 0, 1, 0},
    {"EMISSIVITY", 0, 24, 0, 1, 0},
    {"THERMAL EXPANSION VECTOR", 3, 12, 0, 6, 0},
    {"THERMAL CONDUCTIVITY MATRIX", 3, 26, 0, 6, 0},
    {"ROW 1 MATERIAL PROPERTY MATRIX", 3, 11, 0, 6, 1},
    {"ROW 2 MATERIAL PROPERTY MATRIX", 3, 11, 0, 5, 2},
    {"ROW 3 MATERIAL PROPERTY MATRIX", 3, 11, 0, 4, 3},
    {"ROW 4 MATERIAL PROPERTY MATRIX", 3, 11, 0, 3, 4},
    {"ROW 5 MATERIAL PROPERTY MATRIX", 3, 11, 0, 2, 5},
    {"ROW 6 MATERIAL PROPERTY MATRIX", 3, 11, 0, 1, 6},
};

const vdm_SDRCPropCode* vdm_SDRCPropCodeOf(int code)
{
    // A linear scan over the 12 rows. The returned pointer points into the static table, so it
    // stays valid for the whole run and must not be freed.
    for (const vdm_SDRCPropCode& row : vdm_SDRCPropCodes)
        if (row.code == code)
            return &row;
    // Any code the table does not list, such as 2, ends here.
    return nullptr;
}

const vdm_SDRCMaterialName* vdm_SDRCMaterialNameOf(const char* name)
{
    // strcmp needs a non-null, NUL-terminated name. The match is case-sensitive and exact, so
    // lower case or trailing blanks find no row.
    for (const vdm_SDRCMaterialName& row : vdm_SDRCMaterialNames)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    // A name found in no row of the table yields null.
    return nullptr;
}
