// The component table: name and description of each component code.
#include "kit/elements/results/vis_RTypeTable.h"
#include "kit/elements/results/vis_RType.h"

// Indexed by component code: row i holds the name and description of code i, as the trailing
// numbers mark. A row's position is its code, so inserting or moving a row renumbers every later
// code; new rows go at the end. If VIS_COMP_MAX exceeds the rows listed, the rest are
// zero-initialized to null pointers. Names are upper-case words, some with underscores, and
// contain no ",", ".", "]" or ":", the characters that split a name inside a dataset name.
const vis_CompRow vis_CompRows[VIS_COMP_MAX] = {
    {"X", "X Component"}, // 0
    {"Y", "Y Component"}, // 1
    {"Z", "Z Component"}, // 2
    {"MAG", "Magnitude"}, // 3
    {"XX", "XX Component"}, // 4
    {"YY", "YY Component"}, // 5
    {"ZZ", "ZZ Component"}, // 6
    {"XY", "XY Component"}, // 7
    {"YZ", "YZ Component"}, // 8
    {"ZX", "ZX Component"}, // 9
    {"VONMISES", "Von Mises"}, // 10
    {"NXX", "NXX Component"}, // 11
    {"NYY", "NYY Component"}, // 12
    {"NXY", "NXY Component"}, // 13
    {"MXX", "MXX Component"}, // 14
    {"MYY", "MYY Component"}, // 15
    {"MXY", "MXY Component"}, // 16
    {"QXY", "QXY Component"}, // 17
    {"QZX", "QZX Component"}, // 18
    {"TX", "X Translation"}, // 19
    {"TY", "Y Translation"}, // 20
    {"TZ", "Z Translation"}, // 21
    {"RX", "X Rotation"}, // 22
    {"RY", "Y Rotation"}, // 23
    {"RZ", "Z Rotation"}, // 24
    {"MINIMUM", "Minimum"}, // 25
    {"MAXIMUM", "Maximum"}, // 26
    {"INTERMEDIATE", "Intermediate"}, // 27
    {"EFF", "Effective"}, // 28
    {"TOT", "Total"}, // 29
    {"INC", "Incremental"}, // 30
    {"REL", "Relative"}, // 31
    {"ABS", "Absolute"}, // 32
    {"EQUIV", "Equivalent"}, // 33
    {"PLAST", "Plastic"}, // 34
    {"CREEP", "Creep"}, // 35
    {"THERMAL", "Thermal"}, // 36
    {"ELAST", "Elastic"}, // 37
    {"INELAST", "Inelastic"}, // 38
    {"REYNOLDS", "Reynolds"}, // 39
    {"STAG", "Stagnation"}, // 40
    {"CAUCHY", "Cauchy"}, // 41
    {"PK", "Piola-Kirchhoff"}, // 42
    {"LOG", "Logarithmic"}, // 43
    {"TRESCA", "Tresca"}, // 44
    {"YIELD", "Yield"}, // 45
    {"MEAN", "Mean"}, // 46
    {"NONLIN", "Nonlinear"}, // 47
    {"TORSION", "Torsion"}, // 48
    {"SWELLING", "Swelling"}, // 49
    {"CRACKING", "Cracking"}, // 50
    {"NORMAL", "Normal"}, // 51
    {"SHEAR", "Shear"}, // 52
    {"PSD", "Power Spectral Density"}, // 53
    {"RMS", "Root Mean Square"}, // 54
    {"NOM", "Nominal"}, // 55
    {"COMPONENT", "Component"}, // 56
    {"INTERLAMINAR", "Interlaminar"}, // 57
    {"PLY", "Ply"}, // 58
    {"BOND", "Bond"}, // 59
    {"CONSTRAINT", "Constraint"}, // 60
    {"PORE", "Pore"}, // 61
    {"GASKET", "Gasket"}, // 62
    {"CONTACT", "Contact"}, // 63
    {"INITIAL", "Initial"}, // 64
    {"FINAL", "Final"}, // 65
    {"TENS", "Tension"}, // 66
    {"COMP", "Compression"}, // 67
    {"INFRARED", "Infrared"}, // 68
    {"DIFFUSE", "Diffuse"}, // 69
    {"COLLIMATED", "Collimated"}, // 70
    {"SOLAR", "Solar"}, // 71
    {"SOUND", "Sound"}, // 72
    {"RADIATIVE", "Radiative"}, // 73
    {"CONDUCTIVE", "Conductive"}, // 74
    {"CONVECTIVE", "Convective"}, // 75
    {"RESIDUAL", "Residual"}, // 76
    {"ADJUSTED", "Adjusted"}, // 77
    {"PSIDE", "Plus Side"}, // 78
    {"MSIDE", "Minus Side"}, // 79
    {"LOCAL", "Local"}, // 80
    {"INTERNAL", "Internal"}, // 81
    {"BULK", "Bulk"}, // 82
    {"STATIC", "Static"}, // 83
    {"DYNAMIC", "Dynamic"}, // 84
    {"SLIP", "Slip"}, // 85
    {"FREE", "Free"}, // 86
    {"FORCED", "Forced"}, // 87
    {"FLUID", "Fluid"}, // 88
    {"HARMONIC", "Harmonic"}, // 89
    {"LORENTZ", "Lorentz"}, // 90
    {"BEARING", "Bearing"}, // 91
    {"RADIAL", "Radial"}, // 92
    {"TANG", "Tangential"}, // 93
    {"AXIAL", "Axial"}, // 94
    {"GREEN", "Green"}, // 95
    {"MEAMPRES", "Mean Pressure"}, // 96
    {"DEFORM", "Deformation"}, // 97
    {"GPF", "Element Grid Point"}, // 98
    {"VISC", "Viscous"}, // 99
    {"GLUE", "Glue"}, // 100
    {"FRICTION", "Friction"}, // 101
    {"SCALAR", "Scalar"}, // 102
    {"PRINCIPAL", "Principal"}, // 103
    {"NOZ", "Number of Zero Crossings"}, // 104
    {"ATO", "Auto-correlation"}, // 105
    {"CRM", "CRMS"}, // 106
    {"SOURCE", "Source"}, // 107
    {"SUM", "Sum"}, // 108
    {"NET", "Net"}, // 109
    {"ACOUSTIC", "Acoustic"}, // 110
    {"RADIOSITY", "Radiosity"}, // 111
    {"IRRADIANCE", "Irradiance"}, // 112
    {"TRANSMITTED", "Transmitted"}, // 113
    {"REFLECTED", "Reflected"}, // 114
    {"INCIDENT", "Incident"}, // 115
    {"ABSORBED", "Absorbed"}, // 116
    {"SOLID", "Solid"}, // 117
    {"DISSIPATED", "Dissipated"}, // 118
    {"OPT", "Optimization"}, // 119
    {"CONC", "Concentrated"}, // 120
    {"DIST", "Distributed"}, // 121
    {"ATTACHMENT", "Attachment"}, // 122
    {"INERTIA", "Inertia"}, // 123
    {"REDUCED", "Reduced"}, // 124
    {"MODAL", "Modal"}, // 125
    {"PARTICLE", "Particle"}, // 126
    {"NEIGHBORS", "Neighbors"}, // 127
    {"SHELL", "Shell"}, // 128
    {"ERROR", "Error"}, // 129
    {"NORM", "Norm"}, // 130
    {"EIP", "Element Integration Point"}, // 131
    {"PANEL", "Panel"}, // 132
    {"LCR", "Level Crossing"}, // 133
    {"PEAK", "Peak"}, // 134
    {"DIFFERENCE", "Difference"}, // 135
    {"CYCLIC", "Cyclic"}, // 136
    {"SIN", "Sine"}, // 137
    {"COS", "Cosine"}, // 138
    {"MPC", "Multi-Point Constraint"}, // 139
    {"TURB", "Turbulent"}, // 140
    {"SYM", "Symmetric"}, // 141
    {"ASYM", "ASymmetric"}, // 142
    {"DAMAGE", "Damage"}, // 143
    {"COHESIVE", "Cohesive"}, // 144
    {"BOLT", "Bolt"}, // 145
    {"CHOCKING", "Chocking"}, // 146
    {"MECH", "Mechanical"}, // 147
    {"ENTHALPY", "Enthalpy"}, // 148
    {"FLAME", "Flame"}, // 149
    {"GLASSTRANS", "Glass Transition"}, // 150
    {"EMITTED", "Emitted"}, // 151
    {"COUPLED", "Coupled"}, // 152
    {"UNCOUPLED", "Uncoupled"}, // 153
    {"STRUCT", "Structural"}, // 154
    {"TRANSPORT", "Transport"}, // 155
    {"WELD", "Weld"}, // 156
    {"KIRCH", "Kirchhoff"}, // 157
    {"NORMALIZED", "Normalized"}, // 158
    {"APPLIED", "Applied"}, // 159
    {"GYROSCOPIC", "Gyroscopic"}, // 160
    {"DAMPING", "Damping"}, // 161
    {"CIRCULATORY_FORCES", "Circulatory Forces"}, // 162
    {"TSAI_HILL", "Tsai Hill"}, // 163
    {"TSAI_WU", "Tsai Wu"}, // 164
    {"HASHIN", "Hashin"}, // 165
    {"STRESS", "Stress"}, // 166
    {"STRAIN", "Strain"}, // 167
    {"RICE_TRACEY", "Rice Tracey"}, // 168
    {"HOFFMAN", "Hoffman"}, // 169
    {"PUCK", "Puck"}, // 170
    {"LARC04", "Larc04"}, // 171
    {"TRACTION", "Traction"}, // 172
    {"PLANE_STRESS", "Plane Stress"}, // 173
    {"FIBER", "Fiber"}, // 174
    {"MATRIX", "Matrix"}, // 175
    {"RATIO", "Ratio"}, // 176
    {"VARIANT", "Variant"}, // 177
    {"CRITICAL", "Critical"}, // 178
    {"FULL", "Full"}, // 179
    {"MATERIAL", "Material"}, // 180
    {"AWEIGHT", "A Weighted"}, // 181
    {"INACTIVE", "Inactive"}, // 182
    {"OVERHEATING", "Overheating"}, // 183
    {"UNCONVERGED", "Unconverged"}, // 184
    {"VOLUME", "Volume"}, // 185
    {"VIBE", "Vibration"}, // 186
    {"PENETRATION", "Penetration"}, // 187
    {"BIOT", "Biot"}, // 188
    {"ENG", "Engineering"}, // 189
    {"CG", "Center of Gravity"}, // 190
    {"PARTICIPATION", "Participation"}, // 191
    {"AERO", "Aeroelastic"}, // 192
};
