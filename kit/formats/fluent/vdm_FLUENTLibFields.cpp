// The data-field table of Fluent case and data files: what the kit makes of each field id
// the solver writes (result type, component, qualifier, values per entity, the component it
// fills and how its sections are read), in ascending id order.
#include <algorithm>

#include "kit/formats/fluent/vdm_FLUENTLib.h"

namespace {

const vdm_FLUENTField kFields[VDM_FLUENTLIB_NUMFIELDS] = {
    {1, "SV_P", 19, -1, "", 1, 1, -1}, // PRES
    {2, "SV_P?", 33, -1, "", 3, 1, -2}, // P
    {3, "SV_T", 15, -1, "", 1, 1, -1}, // TEMP
    {4, "SV_H", 88, -1, "", 1, 1, -1}, // H
    {5, "SV_K", 85, -1, "", 1, 1, -1}, // TURB_KE
    {6, "SV_D", 86, -1, "", 1, 1, -1}, // TURB_ED
    {15, "SV_BF_V", 152, -1, "", 3, 1, -2}, // BODY_FORCE
    {18, "SV_FLUX", 14, -1, "", 1, 1, -1}, // MASS_FLUX
    {19, "SV_WALL_SHEAR", 153, -1, "", 3, 1, -2}, // WALL_SHEAR
    {20, "SV_HEAT_FLUX", 6, -1, "", 1, 1, -1}, // HEAT_FLUX
    {21, "SV_RAD_HEAT_FLUX", 6, 73, "", 1, 1, -1}, // HEAT_FLUX
    {35, "SV_WALL_YPLUS", 123, -1, "", 1, 1, -1}, // YPLUS
    {36, "SV_WALL_YPLUS_UTAU", 124, -1, "", 1, 1, -1}, // UTAU
    {38, "SV_WALL_T_INNER", 15, -1, "Wall_Inner", 1, 1, -1}, // TEMP
    {47, "SV_FLUX_M1", 14, -1, "M1", 1, 1, -1}, // MASS_FLUX
    {48, "SV_FLUX_M2", 14, -1, "M2", 1, 1, -1}, // MASS_FLUX
    {59, "SV_MACH", 11, -1, "", 1, 1, -1}, // MACH
    {67, "SV_GRANULAR_TEMPERATURE", 15, -1, "Granular", 1, 1, -1}, // TEMP
    {70, "SV_VFLUX", 27, -1, "", 1, 1, -1}, // VOLUME_FLUX
    {80, "SV_VFLUX_M1", 27, -1, "M1", 1, 1, -1}, // VOLUME_FLUX
    {90, "SV_VFLUX_M2", 27, -1, "M2", 1, 1, -1}, // VOLUME_FLUX
    {96, "SV_WALL_DIST", 168, -1, "", 1, 1, -1}, // TURB_DIST
    {101, "SV_DENSITY", 8, -1, "", 1, 1, -1}, // DENS
    {102, "SV_MU_LAM", 150, -1, "", 1, 1, -1}, // MU_LAMB
    {103, "SV_MU_T", 151, -1, "", 1, 1, -1}, // MU_TURB
    {104, "SV_CP?", 89, -1, "", 1, 1, -1}, // CP
    {111, "SV_U", 4, -1, "", 3, 1, -3}, // V
    {112, "SV_V", 4, -1, "", 3, 2, -3}, // V
    {113, "SV_W", 4, -1, "", 3, 3, -3}, // V
    {114, "SV_WALL_V", 4, -1, "Wall", 3, 1, -2}, // V
    {115, "SV_U_M1", 4, -1, "M1", 3, 1, -3}, // V
    {116, "SV_V_M1", 4, -1, "M1", 3, 2, -3}, // V
    {117, "SV_W_M1", 4, -1, "M1", 3, 3, -3}, // V
    {119, "SV_K_M1", 85, -1, "M1", 1, 1, -1}, // TURB_KE
    {120, "SV_D_M1", 86, -1, "M1", 1, 1, -1}, // TURB_ED
    {126, "SV_K_M2", 85, -1, "M2", 1, 1, -1}, // TURB_KE
    {127, "SV_D_M2", 86, -1, "M2", 1, 1, -1}, // TURB_ED
    {128, "SV_S_REYNOLDSUU?", 35, 39, "", 6, 1, -3}, // S
    {129, "SV_S_REYNOLDSVV?", 35, 39, "", 6, 2, -3}, // S
    {130, "SV_S_REYNOLDSWW?", 35, 39, "", 6, 3, -3}, // S
    {131, "SV_S_REYNOLDSUV?", 35, 39, "", 6, 4, -3}, // S
    {132, "SV_S_REYNOLDSVW?", 35, 39, "", 6, 5, -3}, // S
    {133, "SV_S_REYNOLDSWU?", 35, 39, "", 6, 6, -3}, // S
    {150, "SV_VOF", 158, -1, "", 1, 1, -1}, // VOF
    {160, "SV_VOF_M1", 158, -1, "M1", 1, 1, -1}, // VOF
    {196, "SV_TVAR", 15, -1, "Variance", 1, 1, -1}, // TEMP
    {200, "SV_Y", 161, -1, "Mass", 0, 1, -1}, // FRACTION
    {400, "SV_P_MEAN", 19, 46, "", 1, 1, -1}, // PRES
    {401, "SV_P_RMS", 19, 54, "", 1, 1, -1}, // PRES
    {402, "SV_U_MEAN", 4, 46, "", 3, 1, -3}, // V
    {403, "SV_U_RMS", 4, 54, "", 3, 1, -3}, // V
    {404, "SV_V_MEAN", 4, 46, "", 3, 2, -3}, // V
    {405, "SV_V_RMS", 4, 54, "", 3, 2, -3}, // V
    {406, "SV_W_MEAN", 4, 46, "", 3, 3, -3}, // V
    {407, "SV_W_RMS", 4, 54, "", 3, 3, -3}, // V
    {408, "SV_T_MEAN", 15, 46, "", 1, 1, -1}, // TEMP
    {409, "SV_T_RMS", 15, 54, "", 1, 1, -1}, // TEMP
    {410, "SV_VOF_MEAN", 158, 46, "", 1, 1, -1}, // VOF
    {411, "SV_VOF_RMS", 158, 54, "", 1, 1, -1}, // VOF
    {412, "SV_P_M1", 19, -1, "M1", 1, 1, -1}, // PRES
    {413, "SV_P_M2", 19, -1, "M2", 1, 1, -1}, // PRES
    {414, "SV_GRANULAR_TEMPERATURE_MEAN", 15, 46, "Granular", 1, 1, -1}, // TEMP
    {415, "SV_GRANULAR_TEMPERATURE_RMS", 15, 54, "Granular", 1, 1, -1}, // TEMP
    {418, "SV_PHASE_DIAMETER_MEAN", 149, 46, "", 1, 1, -1}, // PHASE_DIAMETER
    {419, "SV_PHASE_DIAMETER_RMS", 149, 54, "", 1, 1, -1}, // PHASE_DIAMETER
    {437, "SV_SOUND_MODEL_SRC", 128, -1, "", 1, 1, -1}, // SOUND_MODEL
    {438, "SV_SOUND_MODEL_SRC_MEAN", 128, 46, "", 1, 1, -1}, // SOUND_MODEL
    {439, "SV_SOUND_MODEL_SRC_RMS", 128, 54, "", 1, 1, -1}, // SOUND_MODEL
    {500, "SV_NUT", 159, -1, "", 1, 1, -1}, // VISC_EDDY
    {515, "SV_ENERGY_M1", 100, -1, "M1", 1, 1, -1}, // ENERGY
    {516, "SV_ENERGY_M2", 100, -1, "M2", 1, 1, -1}, // ENERGY
    {517, "SV_DENSITY_M1", 8, -1, "M1", 1, 1, -1}, // DENS
    {518, "SV_DENSITY_M2", 8, -1, "M2", 1, 1, -1}, // DENS
    {680, "SV_WALL_SHEAR_MEAN", 153, 46, "", 3, 1, -2}, // WALL_SHEAR
    {681, "SV_UV_MEAN", 35, 46, "UV,Resolved", 1, 1, -1}, // S
    {682, "SV_UW_MEAN", 35, 46, "UW,Resolved", 1, 1, -1}, // S
    {683, "SV_VW_MEAN", 35, 46, "VW,Resolved", 1, 1, -1}, // S
    {684, "SV_UT_MEAN", 6, 46, "UT,Resolved", 1, 1, -1}, // HEAT_FLUX
    {685, "SV_VT_MEAN", 6, 46, "VT,Resolved", 1, 1, -1}, // HEAT_FLUX
    {686, "SV_WT_MEAN", 6, 46, "WT,Resolved", 1, 1, -1}, // HEAT_FLUX
    {687, "SV_HEAT_FLUX_MEAN", 6, 46, "Boundary", 1, 1, -1}, // HEAT_FLUX
    {1330, "SV_T_M1", 15, -1, "M1", 1, 1, -1}, // TEMP
    {1331, "SV_T_M2", 15, -1, "M2", 1, 1, -1}, // TEMP
    {8553, "SV_WALL_VV", 4, -1, "Wall_Original", 3, 1, -2}, // V
    {9253, "SV_HEAT_FLUX_SENSIBLE", 6, -1, "Sensible", 1, 1, -1}, // HEAT_FLUX
    {9320, "SV_F_MEAN", 161, 46, "Mixture", 1, 1, -1}, // FRACTION
    {9321, "SV_F_RMS", 161, 54, "Mixture", 1, 1, -1}, // FRACTION
    {9322, "SV_C_MEAN", 155, 46, "", 1, 1, -1}, // REACTION_PROGRESS
    {9323, "SV_C_RMS", 155, 54, "", 1, 1, -1}, // REACTION_PROGRESS
};

} // namespace

const vdm_FLUENTField* vdm_FLUENTLib_Field(int id)
{
    const vdm_FLUENTField* end = kFields + VDM_FLUENTLIB_NUMFIELDS;
    const vdm_FLUENTField* row =
        std::lower_bound(kFields, end, id, [](const vdm_FLUENTField& f, int value) { return f.id < value; });
    return row != end && row->id == id ? row : nullptr;
}

const vdm_FLUENTField* vdm_FLUENTLib_FieldAt(int row)
{
    return row >= 0 && row < VDM_FLUENTLIB_NUMFIELDS ? kFields + row : nullptr;
}
