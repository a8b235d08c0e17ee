// The 410 rows of the universal result types, in type order: kit result type, qualifier
// component codes, extra name text, values per entity, strain type. The comment names the
// kit type and its qualifiers.
#include "kit/writers/ideas/vdm_SDRCResultTable.h"

#include <cstring>

namespace {

// Rows are indexed by the universal result type, so a row's position is its identity:
// vdm_SDRCResultRowOf returns &kRows[type] and vis_SDRCLwtTypeFind returns the index it matches. A
// kit type of -1 marks a row with no kit counterpart; most such rows have zero values per entity,
// though those marked "-" carry 1. A qualifier slot of -1 is empty, and every row fills slot 0
// before slot 1. One kit type can own several rows that differ only by qualifiers or extra text,
// e.g. kit 35 at rows 2, 19, 25, 47, 63, 217 and 218, so adding or removing a row renumbers every
// later type.
const vdm_SDRCResultRow kRows[VDM_SDRCRESULT_NUMROWS] = {
    {-1, {-1, -1}, nullptr, 0, 0}, // 0
    {-1, {-1, -1}, nullptr, 0, 0}, // 1
    {35, {-1, -1}, nullptr, 6, 0}, // 2 S
    {30, {-1, -1}, nullptr, 6, 2}, // 3 E
    {145, {-1, -1}, nullptr, 6, 0}, // 4 EN_FORC
    {15, {-1, -1}, nullptr, 1, 0}, // 5 TEMP
    {6, {-1, -1}, nullptr, 3, 0}, // 6 HEAT_FLUX
    {98, {-1, -1}, nullptr, 1, 0}, // 7 SE
    {1, {-1, -1}, nullptr, 3, 0}, // 8 D
    {3, {-1, -1}, nullptr, 3, 0}, // 9 R
    {97, {-1, -1}, nullptr, 1, 0}, // 10 KE
    {4, {-1, -1}, nullptr, 3, 0}, // 11 V
    {5, {-1, -1}, nullptr, 3, 0}, // 12 A
    {51, {-1, -1}, nullptr, 1, 0}, // 13 SE_DENSITY
    {60, {-1, -1}, nullptr, 1, 0}, // 14 KE_DENSITY
    {19, {-1, -1}, "Hydrostatic", 1, 0}, // 15 PRES
    {43, {-1, -1}, nullptr, 3, 0}, // 16 HEAT_GRAD
    {68, {-1, -1}, nullptr, 1, 0}, // 17 CODE_CHECK
    {71, {-1, -1}, nullptr, 1, 0}, // 18 PRES_COEF
    {35, {58, -1}, nullptr, 6, 0}, // 19 S PLY
    {30, {58, -1}, nullptr, 6, 2}, // 20 E PLY
    {67, {58, -1}, nullptr, 1, 0}, // 21 FAIL_INDEX PLY
    {67, {59, -1}, nullptr, 1, 0}, // 22 FAIL_INDEX BOND
    {81, {-1, -1}, nullptr, 1, 0}, // 23 R_HEAT_FLOW
    {116, {-1, -1}, nullptr, 1, 0}, // 24 S_ERROR_DENSITY
    {35, {-1, -1}, "Variation", 1, 0}, // 25 S
    {-1, {-1, -1}, nullptr, 0, 0}, // 26
    {94, {-1, -1}, nullptr, 8, 0}, // 27 SFM
    {57, {-1, -1}, nullptr, 1, 0}, // 28 LENGTH
    {56, {-1, -1}, nullptr, 1, 0}, // 29 AREA
    {26, {-1, -1}, nullptr, 1, 0}, // 30 VOLUME
    {76, {-1, -1}, nullptr, 1, 0}, // 31 MASS
    {183, {60, -1}, nullptr, 3, 0}, // 32 FORCE CONSTRAINT
    {-1, {-1, -1}, nullptr, 0, 0}, // 33
    {30, {34, -1}, nullptr, 6, 2}, // 34 E PLAST
    {30, {35, -1}, nullptr, 6, 2}, // 35 E CREEP
    {-1, {-1, -1}, nullptr, 1, 0}, // 36 -
    {-1, {-1, -1}, nullptr, 1, 0}, // 37 -
    {16, {-1, -1}, nullptr, 1, 0}, // 38 FILM_COEF
    {70, {-1, -1}, nullptr, 3, 0}, // 39 TEMP_GRAD
    {-1, {-1, -1}, nullptr, 1, 0}, // 40 -
    {98, {129, -1}, nullptr, 1, 1}, // 41 SE ERROR
    {25, {-1, -1}, nullptr, 1, 0}, // 42 MASS_FLOW
    {14, {-1, -1}, nullptr, 1, 0}, // 43 MASS_FLUX
    {93, {-1, -1}, nullptr, 1, 0}, // 44 HEAT_FLOW
    {48, {-1, -1}, nullptr, 1, 0}, // 45 VIEW_FACT
    {77, {-1, -1}, nullptr, 1, 0}, // 46 HEAT
    {35, {56, -1}, nullptr, 1, 0}, // 47 S COMPONENT
    {30, {95, -1}, nullptr, 6, 2}, // 48 E GREEN
    {183, {63, -1}, nullptr, 3, 0}, // 49 FORCE CONTACT
    {19, {63, -1}, nullptr, 1, 0}, // 50 PRES CONTACT
    {165, {63, -1}, nullptr, 3, 0}, // 51 TRAC CONTACT
    {165, {63, 101}, nullptr, 3, 0}, // 52 TRAC CONTACT,FRICTION
    {4, {56, -1}, nullptr, 1, 0}, // 53 V COMPONENT
    {6, {56, -1}, nullptr, 1, 0}, // 54 HEAT_FLUX COMPONENT
    {6, {68, -1}, nullptr, 1, 0}, // 55 HEAT_FLUX INFRARED
    {6, {71, 69}, nullptr, 1, 0}, // 56 HEAT_FLUX SOLAR,DIFFUSE
    {6, {71, 70}, nullptr, 1, 0}, // 57 HEAT_FLUX SOLAR,COLLIMATED
    {139, {-1, -1}, nullptr, 1, 0}, // 58 SAFE_FACT
    {140, {-1, -1}, nullptr, 1, 0}, // 59 FAT_DAMAGE
    {141, {-1, -1}, nullptr, 3, 0}, // 60 FAT_DAMAGE_DIR
    {142, {-1, -1}, nullptr, 1, 0}, // 61 FAT_LIFE
    {143, {-1, -1}, nullptr, 1, 0}, // 62 QUAL_INDEX
    {35, {-1, -1}, nullptr, 3, 0}, // 63 S
    {182, {-1, -1}, nullptr, 3, 0}, // 64 TRANSLATION
    {181, {-1, -1}, nullptr, 3, 0}, // 65 ROTATION
    {183, {-1, -1}, nullptr, 3, 0}, // 66 FORCE
    {180, {-1, -1}, nullptr, 3, 0}, // 67 MOMENT
    {-1, {-1, -1}, nullptr, 0, 0}, // 68
    {-1, {-1, -1}, nullptr, 0, 0}, // 69
    {-1, {-1, -1}, nullptr, 0, 0}, // 70
    {-1, {-1, -1}, nullptr, 0, 0}, // 71
    {-1, {-1, -1}, nullptr, 0, 0}, // 72
    {-1, {-1, -1}, nullptr, 0, 0}, // 73
    {2, {-1, -1}, nullptr, 3, 0}, // 74 XF
    {1, {56, -1}, nullptr, 1, 0}, // 75 D COMPONENT
    {5, {56, -1}, nullptr, 1, 0}, // 76 A COMPONENT
    {183, {56, -1}, nullptr, 1, 0}, // 77 FORCE COMPONENT
    {30, {56, -1}, nullptr, 1, 0}, // 78 E COMPONENT
    {-1, {-1, -1}, nullptr, 0, 0}, // 79
    {-1, {-1, -1}, nullptr, 0, 0}, // 80
    {-1, {-1, -1}, nullptr, 0, 0}, // 81
    {-1, {-1, -1}, nullptr, 0, 0}, // 82
    {-1, {-1, -1}, nullptr, 0, 0}, // 83
    {-1, {-1, -1}, nullptr, 0, 0}, // 84
    {-1, {-1, -1}, nullptr, 0, 0}, // 85
    {-1, {-1, -1}, nullptr, 0, 0}, // 86
    {-1, {-1, -1}, nullptr, 0, 0}, // 87
    {-1, {-1, -1}, nullptr, 0, 0}, // 88
    {-1, {-1, -1}, nullptr, 0, 0}, // 89
    {-1, {-1, -1}, nullptr, 0, 0}, // 90
    {-1, {-1, -1}, nullptr, 0, 0}, // 91
    {-1, {-1, -1}, nullptr, 0, 0}, // 92
    {-1, {-1, -1}, nullptr, 0, 0}, // 93
    {28, {-1, -1}, nullptr, 1, 0}, // 94 UNKNOWN
    {28, {-1, -1}, nullptr, 3, 0}, // 95 UNKNOWN
    {28, {-1, -1}, nullptr, 6, 0}, // 96 UNKNOWN
    {28, {-1, -1}, nullptr, 6, 0}, // 97 UNKNOWN
    {28, {-1, -1}, nullptr, 9, 0}, // 98 UNKNOWN
    {28, {-1, -1}, nullptr, 8, 0}, // 99 UNKNOWN
    {-1, {-1, -1}, nullptr, 0, 0}, // 100
    {144, {-1, -1}, nullptr, 1, 0}, // 101 GAP
    {-1, {-1, -1}, nullptr, 0, 0}, // 102
    {-1, {-1, -1}, nullptr, 0, 0}, // 103
    {-1, {-1, -1}, nullptr, 0, 0}, // 104
    {-1, {-1, -1}, nullptr, 0, 0}, // 105
    {-1, {-1, -1}, nullptr, 0, 0}, // 106
    {-1, {-1, -1}, nullptr, 0, 0}, // 107
    {-1, {-1, -1}, nullptr, 0, 0}, // 108
    {-1, {-1, -1}, nullptr, 0, 0}, // 109
    {-1, {-1, -1}, nullptr, 0, 0}, // 110
    {-1, {-1, -1}, nullptr, 0, 0}, // 111
    {-1, {-1, -1}, nullptr, 0, 0}, // 112
    {-1, {-1, -1}, nullptr, 0, 0}, // 113
    {-1, {-1, -1}, nullptr, 0, 0}, // 114
    {-1, {-1, -1}, nullptr, 0, 0}, // 115
    {8, {-1, -1}, nullptr, 1, 0}, // 116 DENS
    {19, {-1, -1}, nullptr, 1, 0}, // 117 PRES
    {-1, {-1, -1}, nullptr, 0, 0}, // 118
    {-1, {-1, -1}, nullptr, 0, 0}, // 119
    {-1, {-1, -1}, nullptr, 0, 0}, // 120
    {-1, {-1, -1}, nullptr, 0, 0}, // 121
    {-1, {-1, -1}, nullptr, 0, 0}, // 122
    {-1, {-1, -1}, nullptr, 0, 0}, // 123
    {-1, {-1, -1}, nullptr, 0, 0}, // 124
    {-1, {-1, -1}, nullptr, 0, 0}, // 125
    {-1, {-1, -1}, nullptr, 0, 0}, // 126
    {-1, {-1, -1}, nullptr, 0, 0}, // 127
    {-1, {-1, -1}, nullptr, 0, 0}, // 128
    {-1, {-1, -1}, nullptr, 0, 0}, // 129
    {-1, {-1, -1}, nullptr, 0, 0}, // 130
    {-1, {-1, -1}, nullptr, 0, 0}, // 131
    {-1, {-1, -1}, nullptr, 0, 0}, // 132
    {-1, {-1, -1}, nullptr, 0, 0}, // 133
    {6, {78, -1}, "Part", 3, 0}, // 134 HEAT_FLUX PSIDE
    {6, {79, -1}, "Part", 3, 0}, // 135 HEAT_FLUX MSIDE
    {15, {78, -1}, "Part-Wall", 0, 0}, // 136 TEMP PSIDE
    {15, {79, -1}, "Part-Wall", 0, 0}, // 137 TEMP MSIDE
    {-1, {-1, -1}, nullptr, 0, 0}, // 138
    {-1, {-1, -1}, nullptr, 0, 0}, // 139
    {-1, {-1, -1}, nullptr, 0, 0}, // 140
    {-1, {-1, -1}, nullptr, 0, 0}, // 141
    {-1, {-1, -1}, nullptr, 0, 0}, // 142
    {-1, {-1, -1}, nullptr, 0, 0}, // 143
    {-1, {-1, -1}, nullptr, 0, 0}, // 144
    {-1, {-1, -1}, nullptr, 0, 0}, // 145
    {-1, {-1, -1}, nullptr, 0, 0}, // 146
    {-1, {-1, -1}, nullptr, 0, 0}, // 147
    {-1, {-1, -1}, nullptr, 0, 0}, // 148
    {-1, {-1, -1}, nullptr, 0, 0}, // 149
    {169, {-1, -1}, nullptr, 1, 0}, // 150 REYNOLDS
    {-1, {-1, -1}, nullptr, 0, 0}, // 151
    {-1, {-1, -1}, nullptr, 0, 0}, // 152
    {-1, {-1, -1}, nullptr, 0, 0}, // 153
    {-1, {-1, -1}, nullptr, 0, 0}, // 154
    {-1, {-1, -1}, nullptr, 0, 0}, // 155
    {-1, {-1, -1}, nullptr, 0, 0}, // 156
    {-1, {-1, -1}, nullptr, 0, 0}, // 157
    {-1, {-1, -1}, nullptr, 0, 0}, // 158
    {-1, {-1, -1}, nullptr, 0, 0}, // 159
    {-1, {-1, -1}, nullptr, 0, 0}, // 160
    {-1, {-1, -1}, nullptr, 0, 0}, // 161
    {-1, {-1, -1}, nullptr, 0, 0}, // 162
    {-1, {-1, -1}, nullptr, 0, 0}, // 163
    {-1, {-1, -1}, nullptr, 0, 0}, // 164
    {-1, {-1, -1}, nullptr, 0, 0}, // 165
    {9, {-1, -1}, nullptr, 1, 0}, // 166 VISC
    {-1, {-1, -1}, nullptr, 0, 0}, // 167
    {-1, {-1, -1}, nullptr, 0, 0}, // 168
    {-1, {-1, -1}, nullptr, 0, 0}, // 169
    {-1, {-1, -1}, nullptr, 0, 0}, // 170
    {-1, {-1, -1}, nullptr, 0, 0}, // 171
    {-1, {-1, -1}, nullptr, 0, 0}, // 172
    {-1, {-1, -1}, nullptr, 0, 0}, // 173
    {-1, {-1, -1}, nullptr, 0, 0}, // 174
    {-1, {-1, -1}, nullptr, 0, 0}, // 175
    {-1, {-1, -1}, nullptr, 0, 0}, // 176
    {-1, {-1, -1}, nullptr, 0, 0}, // 177
    {-1, {-1, -1}, nullptr, 0, 0}, // 178
    {-1, {-1, -1}, nullptr, 0, 0}, // 179
    {-1, {-1, -1}, nullptr, 0, 0}, // 180
    {-1, {-1, -1}, nullptr, 0, 0}, // 181
    {-1, {-1, -1}, nullptr, 0, 0}, // 182
    {-1, {-1, -1}, nullptr, 0, 0}, // 183
    {-1, {-1, -1}, nullptr, 0, 0}, // 184
    {-1, {-1, -1}, nullptr, 0, 0}, // 185
    {-1, {-1, -1}, nullptr, 0, 0}, // 186
    {-1, {-1, -1}, nullptr, 0, 0}, // 187
    {-1, {-1, -1}, nullptr, 0, 0}, // 188
    {-1, {-1, -1}, nullptr, 0, 0}, // 189
    {-1, {-1, -1}, nullptr, 0, 0}, // 190
    {-1, {-1, -1}, nullptr, 0, 0}, // 191
    {-1, {-1, -1}, nullptr, 0, 0}, // 192
    {-1, {-1, -1}, nullptr, 0, 0}, // 193
    {-1, {-1, -1}, nullptr, 0, 0}, // 194
    {-1, {-1, -1}, nullptr, 0, 0}, // 195
    {-1, {-1, -1}, nullptr, 0, 0}, // 196
    {-1, {-1, -1}, nullptr, 0, 0}, // 197
    {-1, {-1, -1}, nullptr, 0, 0}, // 198
    {-1, {-1, -1}, nullptr, 0, 0}, // 199
    {-1, {-1, -1}, nullptr, 0, 0}, // 200
    {15, {26, -1}, nullptr, 1, 0}, // 201 TEMP MAXIMUM
    {15, {25, -1}, nullptr, 1, 0}, // 202 TEMP MINIMUM
    {34, {-1, -1}, "Maximum Temperature", 1, 0}, // 203 TIME
    {34, {-1, -1}, "Minimum Temperature", 1, 0}, // 204 TIME
    {6, {74, -1}, nullptr, 3, 0}, // 205 HEAT_FLUX CONDUCTIVE
    {6, {29, -1}, nullptr, 1, 0}, // 206 HEAT_FLUX TOT
    {93, {76, -1}, nullptr, 1, 0}, // 207 HEAT_FLOW RESIDUAL
    {48, {108, -1}, nullptr, 1, 0}, // 208 VIEW_FACT SUM
    {4, {77, -1}, nullptr, 3, 0}, // 209 V ADJUSTED
    {19, {78, -1}, nullptr, 1, 0}, // 210 PRES PSIDE
    {19, {79, -1}, nullptr, 1, 0}, // 211 PRES MSIDE
    {19, {83, -1}, nullptr, 1, 0}, // 212 PRES STATIC
    {19, {29, -1}, nullptr, 1, 0}, // 213 PRES TOT
    {85, {-1, -1}, nullptr, 1, 0}, // 214 TURB_KE
    {86, {-1, -1}, nullptr, 1, 0}, // 215 TURB_ED
    {8, {88, -1}, nullptr, 1, 0}, // 216 DENS FLUID
    {35, {78, 52}, nullptr, 1, 0}, // 217 S PSIDE,SHEAR
    {35, {79, 52}, nullptr, 1, 0}, // 218 S MSIDE,SHEAR
    {160, {78, -1}, nullptr, 1, 0}, // 219 ROUGHNESS PSIDE
    {160, {79, -1}, nullptr, 1, 0}, // 220 ROUGHNESS MSIDE
    {123, {78, -1}, nullptr, 1, 0}, // 221 YPLUS PSIDE
    {123, {79, -1}, nullptr, 1, 0}, // 222 YPLUS MSIDE
    {15, {88, -1}, nullptr, 1, 0}, // 223 TEMP FLUID
    {6, {75, -1}, nullptr, 1, 0}, // 224 HEAT_FLUX CONVECTIVE
    {162, {80, -1}, nullptr, 1, 0}, // 225 CONV_COEF LOCAL
    {162, {82, -1}, nullptr, 1, 0}, // 226 CONV_COEF BULK
    {6, {73, 107}, nullptr, 1, 0}, // 227 HEAT_FLUX RADIATIVE,SOURCE
    {170, {-1, -1}, nullptr, 1, 0}, // 228 RADIANCE
    {15, {-1, -1}, "Apparent", 1, 0}, // 229 TEMP
    {171, {-1, -1}, nullptr, 1, 0}, // 230 FLUENCE
    {172, {-1, -1}, nullptr, 1, 0}, // 231 RC_PROD
    {7, {-1, -1}, nullptr, 1, 0}, // 232 VOLT
    {173, {-1, -1}, nullptr, 1, 0}, // 233 POWER_DENSITY
    {4, {31, -1}, nullptr, 3, 0}, // 234 V REL
    {174, {-1, -1}, nullptr, 1, 0}, // 235 WATER_ACCUM
    {175, {-1, -1}, nullptr, 1, 0}, // 236 TURB_SD
    {93, {73, 109}, nullptr, 1, 0}, // 237 HEAT_FLOW RADIATIVE,NET
    {6, {73, 109}, nullptr, 1, 0}, // 238 HEAT_FLUX RADIATIVE,NET
    {93, {111, -1}, nullptr, 1, 0}, // 239 HEAT_FLOW RADIOSITY
    {6, {111, -1}, nullptr, 1, 0}, // 240 HEAT_FLUX RADIOSITY
    {93, {112, -1}, nullptr, 1, 0}, // 241 HEAT_FLOW IRRADIANCE
    {6, {112, -1}, nullptr, 1, 0}, // 242 HEAT_FLUX IRRADIANCE
    {8, {126, -1}, nullptr, 1, 0}, // 243 DENS PARTICLE
    {8, {126, -1}, "Mass", 1, 0}, // 244 DENS PARTICLE
    {6, {73, 116}, nullptr, 1, 0}, // 245 HEAT_FLUX RADIATIVE,ABSORBED
    {6, {73, 115}, nullptr, 1, 0}, // 246 HEAT_FLUX RADIATIVE,INCIDENT
    {6, {73, 114}, nullptr, 1, 0}, // 247 HEAT_FLUX RADIATIVE,REFLECTED
    {6, {73, 113}, nullptr, 1, 0}, // 248 HEAT_FLUX RADIATIVE,TRANSMITTED
    {173, {110, -1}, nullptr, 1, 0}, // 249 POWER_DENSITY ACOUSTIC
    {8, {88, -1}, "Duct", 1, 0}, // 250 DENS FLUID
    {39, {-1, -1}, "Film", 1, 0}, // 251 THICKNESS
    {123, {-1, -1}, nullptr, 1, 0}, // 252 YPLUS
    {15, {135, -1}, nullptr, 1, 0}, // 253 TEMP DIFFERENCE
    {15, {129, -1}, nullptr, 1, 0}, // 254 TEMP ERROR
    {84, {-1, -1}, nullptr, 0, 0}, // 255 J_DENSITY
    {9, {140, -1}, nullptr, 1, 0}, // 256 VISC TURB
    {113, {140, -1}, nullptr, 1, 0}, // 257 E_RATE TURB
    {178, {-1, -1}, nullptr, 1, 0}, // 258 DELETED
    {-1, {-1, -1}, nullptr, 0, 0}, // 259
    {-1, {-1, -1}, nullptr, 0, 0}, // 260
    {-1, {-1, -1}, nullptr, 0, 0}, // 261
    {-1, {-1, -1}, nullptr, 0, 0}, // 262
    {-1, {-1, -1}, nullptr, 0, 0}, // 263
    {-1, {-1, -1}, nullptr, 0, 0}, // 264
    {-1, {-1, -1}, nullptr, 0, 0}, // 265
    {-1, {-1, -1}, nullptr, 0, 0}, // 266
    {-1, {-1, -1}, nullptr, 0, 0}, // 267
    {-1, {-1, -1}, nullptr, 0, 0}, // 268
    {-1, {-1, -1}, nullptr, 0, 0}, // 269
    {-1, {-1, -1}, nullptr, 0, 0}, // 270
    {-1, {-1, -1}, nullptr, 0, 0}, // 271
    {-1, {-1, -1}, nullptr, 0, 0}, // 272
    {-1, {-1, -1}, nullptr, 0, 0}, // 273
    {-1, {-1, -1}, nullptr, 0, 0}, // 274
    {-1, {-1, -1}, nullptr, 0, 0}, // 275
    {-1, {-1, -1}, nullptr, 0, 0}, // 276
    {-1, {-1, -1}, nullptr, 0, 0}, // 277
    {-1, {-1, -1}, nullptr, 0, 0}, // 278
    {-1, {-1, -1}, nullptr, 0, 0}, // 279
    {-1, {-1, -1}, nullptr, 0, 0}, // 280
    {-1, {-1, -1}, nullptr, 0, 0}, // 281
    {-1, {-1, -1}, nullptr, 0, 0}, // 282
    {-1, {-1, -1}, nullptr, 0, 0}, // 283
    {-1, {-1, -1}, nullptr, 0, 0}, // 284
    {-1, {-1, -1}, nullptr, 0, 0}, // 285
    {-1, {-1, -1}, nullptr, 0, 0}, // 286
    {-1, {-1, -1}, nullptr, 0, 0}, // 287
    {-1, {-1, -1}, nullptr, 0, 0}, // 288
    {-1, {-1, -1}, nullptr, 0, 0}, // 289
    {-1, {-1, -1}, nullptr, 0, 0}, // 290
    {-1, {-1, -1}, nullptr, 0, 0}, // 291
    {-1, {-1, -1}, nullptr, 0, 0}, // 292
    {-1, {-1, -1}, nullptr, 0, 0}, // 293
    {-1, {-1, -1}, nullptr, 0, 0}, // 294
    {-1, {-1, -1}, nullptr, 0, 0}, // 295
    {-1, {-1, -1}, nullptr, 0, 0}, // 296
    {-1, {-1, -1}, nullptr, 0, 0}, // 297
    {-1, {-1, -1}, nullptr, 0, 0}, // 298
    {-1, {-1, -1}, nullptr, 0, 0}, // 299
    {-1, {-1, -1}, nullptr, 0, 0}, // 300
    {19, {72, -1}, nullptr, 1, 0}, // 301 PRES SOUND
    {163, {72, -1}, nullptr, 1, 0}, // 302 POWER SOUND
    {164, {72, -1}, nullptr, 1, 0}, // 303 INTENSITY SOUND
    {100, {72, -1}, nullptr, 1, 0}, // 304 ENERGY SOUND
    {46, {72, -1}, nullptr, 1, 0}, // 305 ENERGY_DENSITY SOUND
    {179, {58, -1}, nullptr, 1, 0}, // 306 MARG_SAFE PLY
    {179, {59, -1}, nullptr, 1, 0}, // 307 MARG_SAFE BOND
    {-1, {-1, -1}, nullptr, 0, 0}, // 308
    {-1, {-1, -1}, nullptr, 0, 0}, // 309
    {-1, {-1, -1}, nullptr, 0, 0}, // 310
    {-1, {-1, -1}, nullptr, 0, 0}, // 311
    {-1, {-1, -1}, nullptr, 0, 0}, // 312
    {-1, {-1, -1}, nullptr, 0, 0}, // 313
    {-1, {-1, -1}, nullptr, 0, 0}, // 314
    {-1, {-1, -1}, nullptr, 0, 0}, // 315
    {-1, {-1, -1}, nullptr, 0, 0}, // 316
    {-1, {-1, -1}, nullptr, 0, 0}, // 317
    {-1, {-1, -1}, nullptr, 0, 0}, // 318
    {-1, {-1, -1}, nullptr, 0, 0}, // 319
    {-1, {-1, -1}, nullptr, 0, 0}, // 320
    {-1, {-1, -1}, nullptr, 0, 0}, // 321
    {-1, {-1, -1}, nullptr, 0, 0}, // 322
    {-1, {-1, -1}, nullptr, 0, 0}, // 323
    {-1, {-1, -1}, nullptr, 0, 0}, // 324
    {-1, {-1, -1}, nullptr, 0, 0}, // 325
    {-1, {-1, -1}, nullptr, 0, 0}, // 326
    {-1, {-1, -1}, nullptr, 0, 0}, // 327
    {-1, {-1, -1}, nullptr, 0, 0}, // 328
    {-1, {-1, -1}, nullptr, 0, 0}, // 329
    {-1, {-1, -1}, nullptr, 0, 0}, // 330
    {-1, {-1, -1}, nullptr, 0, 0}, // 331
    {-1, {-1, -1}, nullptr, 0, 0}, // 332
    {-1, {-1, -1}, nullptr, 0, 0}, // 333
    {-1, {-1, -1}, nullptr, 0, 0}, // 334
    {-1, {-1, -1}, nullptr, 0, 0}, // 335
    {-1, {-1, -1}, nullptr, 0, 0}, // 336
    {-1, {-1, -1}, nullptr, 0, 0}, // 337
    {-1, {-1, -1}, nullptr, 0, 0}, // 338
    {-1, {-1, -1}, nullptr, 0, 0}, // 339
    {-1, {-1, -1}, nullptr, 0, 0}, // 340
    {-1, {-1, -1}, nullptr, 0, 0}, // 341
    {-1, {-1, -1}, nullptr, 0, 0}, // 342
    {-1, {-1, -1}, nullptr, 0, 0}, // 343
    {-1, {-1, -1}, nullptr, 0, 0}, // 344
    {-1, {-1, -1}, nullptr, 0, 0}, // 345
    {-1, {-1, -1}, nullptr, 0, 0}, // 346
    {-1, {-1, -1}, nullptr, 0, 0}, // 347
    {-1, {-1, -1}, nullptr, 0, 0}, // 348
    {-1, {-1, -1}, nullptr, 0, 0}, // 349
    {-1, {-1, -1}, nullptr, 0, 0}, // 350
    {-1, {-1, -1}, nullptr, 0, 0}, // 351
    {-1, {-1, -1}, nullptr, 0, 0}, // 352
    {-1, {-1, -1}, nullptr, 0, 0}, // 353
    {-1, {-1, -1}, nullptr, 0, 0}, // 354
    {-1, {-1, -1}, nullptr, 0, 0}, // 355
    {-1, {-1, -1}, nullptr, 0, 0}, // 356
    {-1, {-1, -1}, nullptr, 0, 0}, // 357
    {-1, {-1, -1}, nullptr, 0, 0}, // 358
    {-1, {-1, -1}, nullptr, 0, 0}, // 359
    {-1, {-1, -1}, nullptr, 0, 0}, // 360
    {-1, {-1, -1}, nullptr, 0, 0}, // 361
    {-1, {-1, -1}, nullptr, 0, 0}, // 362
    {-1, {-1, -1}, nullptr, 0, 0}, // 363
    {-1, {-1, -1}, nullptr, 0, 0}, // 364
    {-1, {-1, -1}, nullptr, 0, 0}, // 365
    {-1, {-1, -1}, nullptr, 0, 0}, // 366
    {-1, {-1, -1}, nullptr, 0, 0}, // 367
    {-1, {-1, -1}, nullptr, 0, 0}, // 368
    {-1, {-1, -1}, nullptr, 0, 0}, // 369
    {-1, {-1, -1}, nullptr, 0, 0}, // 370
    {-1, {-1, -1}, nullptr, 0, 0}, // 371
    {-1, {-1, -1}, nullptr, 0, 0}, // 372
    {-1, {-1, -1}, nullptr, 0, 0}, // 373
    {-1, {-1, -1}, nullptr, 0, 0}, // 374
    {-1, {-1, -1}, nullptr, 0, 0}, // 375
    {-1, {-1, -1}, nullptr, 0, 0}, // 376
    {-1, {-1, -1}, nullptr, 0, 0}, // 377
    {-1, {-1, -1}, nullptr, 0, 0}, // 378
    {-1, {-1, -1}, nullptr, 0, 0}, // 379
    {-1, {-1, -1}, nullptr, 0, 0}, // 380
    {-1, {-1, -1}, nullptr, 0, 0}, // 381
    {-1, {-1, -1}, nullptr, 0, 0}, // 382
    {-1, {-1, -1}, nullptr, 0, 0}, // 383
    {-1, {-1, -1}, nullptr, 0, 0}, // 384
    {-1, {-1, -1}, nullptr, 0, 0}, // 385
    {-1, {-1, -1}, nullptr, 0, 0}, // 386
    {-1, {-1, -1}, nullptr, 0, 0}, // 387
    {-1, {-1, -1}, nullptr, 0, 0}, // 388
    {-1, {-1, -1}, nullptr, 0, 0}, // 389
    {-1, {-1, -1}, nullptr, 0, 0}, // 390
    {-1, {-1, -1}, nullptr, 0, 0}, // 391
    {-1, {-1, -1}, nullptr, 0, 0}, // 392
    {-1, {-1, -1}, nullptr, 0, 0}, // 393
    {-1, {-1, -1}, nullptr, 0, 0}, // 394
    {-1, {-1, -1}, nullptr, 0, 0}, // 395
    {-1, {-1, -1}, nullptr, 0, 0}, // 396
    {-1, {-1, -1}, nullptr, 0, 0}, // 397
    {-1, {-1, -1}, nullptr, 0, 0}, // 398
    {-1, {-1, -1}, nullptr, 0, 0}, // 399
    {147, {-1, -1}, nullptr, 1, 0}, // 400 STRENGTH_SAFE_FACT
    {148, {-1, -1}, nullptr, 1, 0}, // 401 FAT_SAFE_FACT
    {-1, {-1, -1}, nullptr, 0, 0}, // 402
    {-1, {-1, -1}, nullptr, 0, 0}, // 403
    {-1, {-1, -1}, nullptr, 0, 0}, // 404
    {-1, {-1, -1}, nullptr, 0, 0}, // 405
    {-1, {-1, -1}, nullptr, 0, 0}, // 406
    {-1, {-1, -1}, nullptr, 0, 0}, // 407
    {-1, {-1, -1}, nullptr, 0, 0}, // 408
    {-1, {-1, -1}, nullptr, 0, 0}, // 409
};

} // namespace

// Maps a universal type number to its row, or nullptr when it lies outside
// 0..VDM_SDRCRESULT_NUMROWS-1. Range is the only test: a placeholder row such as 0 or 26 is still
// returned, and the caller recognises it by its kit type of -1.
const vdm_SDRCResultRow* vdm_SDRCResultRowOf(int type)
{
    // Both bounds are checked because type comes from the caller unvalidated; -1 or
    // VDM_SDRCRESULT_NUMROWS would otherwise index outside kRows.
    if (type < 0 || type >= VDM_SDRCRESULT_NUMROWS)
        return nullptr;
    // The pointer refers into a static const array, so it stays valid for the whole run and must
    // not be freed or written through.
    return &kRows[type];
}

// Unpacks the qualifiers and extra text of universal type `type`. comps receives only the
// non-negative qualifier codes, packed from index 0, and *ncomp their count (0, 1 or 2), so comps
// needs room for two ints. text receives a copy of the row's extra name or an empty string; it
// must hold the longest, "Maximum Temperature" plus its terminator, 20 chars. Example: type 52
// gives ncomp 2, comps {63, 101}, text ""; type 203 gives ncomp 0 and text "Maximum Temperature".
void vis_SDRCLwtTypeInfo(int type, int* ncomp, int* comps, char* text)
{
    *ncomp = 0;
    // Both outputs are reset before the lookup so that an out-of-range type still leaves the
    // caller a defined answer: no qualifiers and an empty name.
    text[0] = '\0';
    // The lookup goes through vdm_SDRCResultRowOf so the range check lives in one place.
    const vdm_SDRCResultRow* row = vdm_SDRCResultRowOf(type);
    // Out-of-range type: return with the reset outputs; comps is left untouched.
    if (!row)
        return;
    // Both slots are visited rather than stopping at the first -1, so any empty slot is skipped;
    // because rows fill slot 0 first, the copied codes keep their table order.
    for (int c : row->comps)
        if (c >= 0)
            comps[(*ncomp)++] = c;
    // A null text pointer means the row adds nothing to the name. strcpy copies the terminator but
    // checks no length, so sizing text is the caller's duty.
    if (row->text)
        std::strcpy(text, row->text);
}

// Reverse lookup: finds the universal type whose row has kit type rtype and the given qualifier
// codes, returning its index, or -1 when no row has rtype. The first pass considers only rows
// without extra text; the second is a fallback that ignores qualifiers and text. Examples: rtype
// 19 with ncomp 0 skips row 15 ("Hydrostatic") and returns 117; rtype 183 with ncomp 1 and comps
// {63} returns 49; rtype 34 has only rows with text, so the first pass fails and the second
// returns 203.
int vis_SDRCLwtTypeFind(int rtype, int ncomp, const int* comps)
{
    // Rows are scanned in ascending order, so when several fit, the lowest type number wins: rtype
    // 35 with no qualifiers fits both row 2 and row 63 and returns 2.
    for (int u = 0; u < VDM_SDRCRESULT_NUMROWS; ++u) {
        // kRows is read directly here; u is both the row index and the type number returned.
        const vdm_SDRCResultRow& r = kRows[u];
        // Rows with extra text are excluded because that text becomes part of the output name and
        // comps alone cannot select it; they are reachable only through the second pass.
        if (r.rtype != rtype || r.text)
            continue;
        // The comparison covers only as many slots as ncomp. With ncomp 1 the row's second slot is
        // not checked, so rtype 6 with comps {71} fits row 56 (71, 69) before row 57. With ncomp 0
        // only the first slot must be empty. Any other ncomp, negative or above 2, fits every
        // text-free row of rtype, so the first of them is returned. comps is read for at most two
        // entries and not at all when ncomp is 0.
        const bool fits = ncomp == 0   ? r.comps[0] < 0
                          : ncomp == 1 ? r.comps[0] == comps[0]
                          : ncomp == 2 ? r.comps[0] == comps[0] && r.comps[1] == comps[1]
                                       : true;
        // The first fit ends the search; a later row with the same fit can never be returned by
        // this pass.
        if (fits)
            return u;
    }
    // Reached when no text-free row fits: returns the first row of rtype whatever its qualifiers
    // or text, so the requested qualifiers may be dropped. Example: rtype 15 with ncomp 1 and
    // comps {34} fits none of rows 5, 201, 202, 223, 253 or 254 in the first pass, so row 5 (TEMP)
    // is returned.
    for (int u = 0; u < VDM_SDRCRESULT_NUMROWS; ++u)
        if (kRows[u].rtype == rtype)
            return u;
    // -1 is returned only when no row carries rtype at all. A search for rtype -1 itself never
    // gets here, because placeholder row 0 matches it in one of the two passes.
    return -1;
}
