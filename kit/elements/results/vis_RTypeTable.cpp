// The result-type table: short name, description, four-character abbreviation and data type
// of each code. Rows holding a single blank name no type. Row 54 keeps the trailing blank
// of its description, row 144 that of its abbreviation and row 155 that of its name.
#include "kit/elements/results/vis_RTypeTable.h"
#include "kit/elements/results/vis_RType.h"

// Row i describes result type i, and the trailing number on each row is its code, so inserting a
// row shifts every later code. The array must keep VIS_RTYPE_MAX rows: any missing initializers
// would be zero-filled with null pointers. Each row holds the name matched by vis_RTypeFind, the
// description used by vis_RTypeDesc and vis_RTypeLabel, the abbreviation and the data type. The
// codes used are 0, 1, 2, 3, 5, 7 and 10. Blank rows keep later codes in place. A type is found by
// name only if no earlier row has its name. Abbreviations need not be unique (StRa, Radi).
// Descriptions longer than 31 characters would overflow the label buffer.
const vis_RTypeRow vis_RTypeRows[VIS_RTYPE_MAX] = {
    {"X", "Position", "Posi", 1}, // 0
    {"D", "Displacement", "Disp", 1}, // 1
    {"XF", "External Applied Force", "ExAF", 1}, // 2
    {"R", "Reaction Force", "ReFo", 1}, // 3
    {"V", "Velocity", "Velo", 1}, // 4
    {"A", "Acceleration", "Acce", 1}, // 5
    {"HEAT_FLUX", "Heat Flux", "HeFl", 1}, // 6
    {"VOLT", "Voltage", "Volt", 0}, // 7
    {"DENS", "Density", "Dens", 0}, // 8
    {"VISC", "Viscosity", "Visc", 0}, // 9
    {"COND", "Conductivity", "Cond", 0}, // 10
    {"MACH", "Mach Number", "MaNu", 0}, // 11
    {"STREAM", "Stream Function", "StFu", 0}, // 12
    {"ENTROPY", "Entropy", "Entr", 0}, // 13
    {"MASS_FLUX", "Mass Flux", "MaFx", 1}, // 14
    {"TEMP", "Temperature", "Temp", 0}, // 15
    {"FILM_COEF", "Film Coefficient", "FiCo", 0}, // 16
    {"J", "Current", "Curr", 0}, // 17
    {"TF", "Total Residual Force", "ToRF", 1}, // 18
    {"PRES", "Pressure", "Pres", 0}, // 19
    {"D_MAT", "Damping Matrix", "DMat", 7}, // 20
    {"ELEC_POT", "Electric Potential", "ElPo", 0}, // 21
    {"Q", "Electric Charge", "ElCh", 0}, // 22
    {"MAG_POT", "Magnetic Potential", "MaPo", 0}, // 23
    {"R_J", "Reaction Current", "ReCu", 0}, // 24
    {"MASS_FLOW", "Mass Flow", "MaFw", 0}, // 25
    {"VOLUME", "Volume", "Volu", 0}, // 26
    {"VOLUME_FLUX", "Volume Flux", "VoFl", 0}, // 27
    {"UNKNOWN", "Unknown", "Unkn", 0}, // 28
    {"V_DIV", "Velocity Divergence", "VDiv", 0}, // 29
    {"E", "Strain", "Stra", 2}, // 30
    {"INERTIA", "Rotary Inertia", "RtIn", 2}, // 31
    {"DENS_GRAD", "Density Gradient", "DnGr", 1}, // 32
    {"P", "Momentum", "Momm", 1}, // 33
    {"TIME", "Time", "Time", 0}, // 34
    {"S", "Stress", "Stre", 2}, // 35
    {"ID", "Identifier", "Iden", 0}, // 36
    {"V_GRAD", "Velocity Gradient", "VGrd", 3}, // 37
    {"USER", "User Selected Variable", "UsSV", 0}, // 38
    {"THICKNESS", "Element Thickness", "ElTh", 0}, // 39
    {"STIFF", "Stiffness", "Stif", 0}, // 40
    {"R_Q", "Reaction Charge", "ReCh", 0}, // 41
    {"SCALARS", "Scalars", "Slrs", 10}, // 42
    {"HEAT_GRAD", "Heat Gradient", "HeGr", 1}, // 43
    {"TE_ERROR", "Thermal Energy Error", "ThEE", 0}, // 44
    {"XF_Q", "External Applied Charge", "EACh", 0}, // 45
    {"ENERGY_DENSITY", "Energy Density", "EnDe", 0}, // 46
    {"SDV", "Solution Dependent Variable", "SoDV", 10}, // 47
    {"VIEW_FACT", "View Factor", "ViFa", 0}, // 48
    {"DAMP", "Damping", "Damp", 0}, // 49
    {"FREQ", "Frequency", "Freq", 0}, // 50
    {"SE_DENSITY", "Strain Energy Density", "StED", 0}, // 51
    {"K_MAT", "Stiffness Matrix", "KMat", 7}, // 52
    {"M_MAT", "Mass Matrix", "MMat", 7}, // 53
    {"L_VEC", "Load Vector ", "LVec", 1}, // 54
    {"ORDER", "Order", "Ordr", 0}, // 55
    {"AREA", "Area", "Area", 0}, // 56
    {"LENGTH", "Length", "Leng", 0}, // 57
    {"RADIUS", "Radius", "Radi", 0}, // 58
    {"NUMBER", "Number", "Numb", 0}, // 59
    {"KE_DENSITY", "Kinetic Energy Density", "KiED", 0}, // 60
    {"DAMAGE", "Damage", "Damg", 10}, // 61
    {"DIST", "Distance", "Dist", 0}, // 62
    {"TEMP_DOT", "Temperature 1st Time Derivative", "Te1D", 0}, // 63
    {"TE", "Thermal Energy", "ThEn", 0}, // 64
    {"COND_MAT", "Conductivity Matrix", "HMat", 7}, // 65
    {"CAP_MAT", "Capacitance Matrix", "CMat", 7}, // 66
    {"FAIL_INDEX", "Failure Index", "FaIn", 10}, // 67
    {"CODE_CHECK", "Code Check Value", "CoCV", 0}, // 68
    {"VOID_RATIO", "Void Ratio", "VoRa", 0}, // 69
    {"TEMP_GRAD", "Temperature Gradient", "TeGr", 1}, // 70
    {"PRES_COEF", "Pressure Coefficient", "PrCo", 0}, // 71
    {"LOAD_FACT", "Load Factor", "LdFa", 0}, // 72
    {"PRES_GRAD", "Pressure Gradient", "PrGr", 0}, // 73
    {"PRES_DOT", "Pressure 1st Time Derivative", "Pr1D", 0}, // 74
    {"PRES_DOTDOT", "Pressure 2nd Time Derivative", "Pr2D", 0}, // 75
    {"MASS", "Mass", "Mass", 0}, // 76
    {"HEAT", "Heat Generated", "HeGe", 0}, // 77
    {"CRACK_DENSITY", "Crack Density", "CrkD", 0}, // 78
    {"ELEC_FIELD", "Electric Field", "ElFi", 1}, // 79
    {"ELEC_FLUX", "Electric Flux", "ElFl", 1}, // 80
    {"R_HEAT_FLOW", "Reaction Heat Flow", "ReHF", 0}, // 81
    {"MAG_FLUX", "Magnetic Flux", "MgFx", 1}, // 82
    {"MAG_FIELD", "Magnetic Field", "MaFi", 1}, // 83
    {"J_DENSITY", "Current Density", "Cude", 1}, // 84
    {"TURB_KE", "Turbulent Kinetic Energy", "TuKE", 0}, // 85
    {"TURB_ED", "Turbulent Energy Dissipation", "TuEd", 0}, // 86
    {"CONC", "Concentration", "Conc", 0}, // 87
    {"H", "Enthalpy", "Enth", 0}, // 88
    {"CP", "Specific Heat", "SpHe", 0}, // 89
    {"POROSITY", "Porosity", "Poro", 0}, // 90
    {"H_DOT", "Enthalpy Rate", "EntR", 0}, // 91
    {"FACTOR", "Factor", "Fact", 0}, // 92
    {"HEAT_FLOW", "Heat flow", "Hefl", 0}, // 93
    {"SFM", "Stress and Moment Resultant", "SaMR", 5}, // 94
    {"SEK", "Strain and Curvature", "StaC", 5}, // 95
    {" ", " ", " ", 0}, // 96
    {"KE", "Kinetic Energy", "KiEn", 0}, // 97
    {"SE", "Strain Energy", "StEn", 0}, // 98
    {" ", " ", " ", 0}, // 99
    {"ENERGY", "Energy", "Ener", 0}, // 100
    {" ", " ", " ", 0}, // 101
    {"SEP", "Separation", "Sepa", 0}, // 102
    {" ", " ", " ", 0}, // 103
    {" ", " ", " ", 0}, // 104
    {"CLOSURE", "Closure", "Clos", 0}, // 105
    {" ", " ", " ", 0}, // 106
    {" ", " ", " ", 0}, // 107
    {"STAT", "Status", "Stat", 0}, // 108
    {"R_MASS_FLOW", "Reaction Mass Flow", "ReMF", 0}, // 109
    {"XF_MASS_FLOW", "External Applied Mass Flow", "EAMF", 0}, // 110
    {" ", " ", " ", 0}, // 111
    {" ", " ", " ", 0}, // 112
    {"E_RATE", "Strain Rate", "StRa", 2}, // 113
    {" ", " ", " ", 0}, // 114
    {" ", " ", " ", 0}, // 115
    {"S_ERROR_DENSITY", "Stress Error Density", "SsED", 0}, // 116
    {"SE_ERROR", "Strain Energy Error", "StEE", 0}, // 117
    {" ", " ", " ", 0}, // 118
    {"XF_HEAT_FLOW", "External Applied Heat Flow", "EAHF", 0}, // 119
    {"DIR_COS", "Direction Cosine Matrix", "DiCM", 3}, // 120
    {"SF", "Element Force", "ElFo", 1}, // 121
    {"SD", "Element Displacement", "ElDi", 1}, // 122
    {"YPLUS", "Y Plus", "YPlu", 0}, // 123
    {"UTAU", "U Tau", "UTau", 0}, // 124
    {"SE_PERCENT", "Strain Energy Percent", "StEP", 0}, // 125
    {"KE_PERCENT", "Kinetic Energy Percent", "KiEP", 0}, // 126
    {"DOM_FLUID_PHASE", "Dominant Fluid Phase", "DoFP", 0}, // 127
    {"SOUND_MODEL", "Sound Wave Model Source", "SoMo", 0}, // 128
    {"PENE_CONTACT", "Contact Penetration", "CoPe", 0}, // 129
    {"DISP_CONTACT", "Contact Displacement", "CoDi", 1}, // 130
    {" ", " ", " ", 0}, // 131
    {" ", " ", " ", 0}, // 132
    {" ", " ", " ", 0}, // 133
    {" ", " ", " ", 0}, // 134
    {" ", " ", " ", 0}, // 135
    {" ", " ", " ", 0}, // 136
    {" ", " ", " ", 0}, // 137
    {" ", " ", " ", 0}, // 138
    {"SAFE_FACT", "Safety Factor", "SaFa", 0}, // 139
    {"FAT_DAMAGE", "Fatigue Damage", "FaDa", 0}, // 140
    {"FAT_DAMAGE_DIR", "Fatigue Damage Direction", "FaDD", 1}, // 141
    {"FAT_LIFE", "Fatigue Life", "FaLi", 0}, // 142
    {"QUAL_INDEX", "Quality Index", "QuIn", 0}, // 143
    {"GAP", "Gap", "Gap ", 0}, // 144
    {"EN_FORC", "Element Nodal Force", "EnFc", 1}, // 145
    {"EN_FLUX", "Element Nodal Flux", "EnFx", 0}, // 146
    {"STRENGTH_SAFE_FACT", "Strength Safety Factor", "StSF", 0}, // 147
    {"FAT_SAFE_FACT", "Fatigue Safety Factor", "FaSF", 0}, // 148
    {"PHASE_DIAMETER", "Phase Diameter", "PhDi", 0}, // 149
    {"MU_LAMB", "Mu Lambda", "MuLa", 0}, // 150
    {"MU_TURB", "Mu Turbulent", "MuTu", 0}, // 151
    {"BODY_FORCE", "Body Force", "BoFo", 1}, // 152
    {"WALL_SHEAR", "Wall Shear", "WaSh", 1}, // 153
    {"VORTICITY", "Vorticity", "Vort", 1}, // 154
    {"REACTION_PROGRESS ", "Reaction Progress", "RePr", 0}, // 155
    {"SOUND_LEVEL", "Sound Level", "SoLe", 0}, // 156
    {"ROT_ANG", "Rotation Angle Vector", "RoAV", 1}, // 157
    {"VOF", "Volume of Fluid", "VooF", 0}, // 158
    {"VISC_EDDY", "Eddy Viscosity", "EdVi", 0}, // 159
    {"ROUGHNESS", "Roughness", "Roug", 0}, // 160
    {"FRACTION", "Fraction", "Frac", 0}, // 161
    {"CONV_COEF", "Convection Coefficient", "CoCo", 0}, // 162
    {"POWER", "Power", "Powe", 0}, // 163
    {"INTENSITY", "Intensity", "Ints", 1}, // 164
    {"TRAC", "Traction", "Trac", 1}, // 165
    {"XF_J", "External Applied Current", "EACr", 0}, // 166
    {"PRANDTL", "Prandtl Number", "PrNu", 0}, // 167
    {"TURB_DIST", "Turbulent Distance", "TuDi", 0}, // 168
    {"REYNOLDS", "Reynolds Number", "ReNu", 0}, // 169
    {"RADIANCE", "Radiance", "Radi", 0}, // 170
    {"FLUENCE", "Fluence", "Flue", 0}, // 171
    {"RC_PROD", "RC Product", "RCPr", 0}, // 172
    {"POWER_DENSITY", "Power Density", "PoDe", 0}, // 173
    {"WATER_ACCUM", "Water Accumulation", "WaAc", 0}, // 174
    {"TURB_SD", "Turbulent Specific Dissipation", "TuSD", 0}, // 175
    {"TE_DENSITY", "Thermal Energy Density", "ThED", 0}, // 176
    {"STRENGTH_RATIO", "Strength Ratio", "StRa", 10}, // 177
    {"DELETED", "Deleted Entities", "DeEn", 0}, // 178
    {"MARG_SAFE", "Margin of Safety", "MaSa", 0}, // 179
    {"MOMENT", "Moment", "Mome", 1}, // 180
    {"ROTATION", "Rotation", "Rota", 1}, // 181
    {"TRANSLATION", "Translation", "Trns", 1}, // 182
    {"FORCE", "Force", "Forc", 1}, // 183
    {"DECIBEL", "Decibel", "dBel", 0}, // 184
    {"PROBABILITY", "Probability", "Prob", 0}, // 185
};
