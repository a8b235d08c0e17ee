// Transcribed from the neutral-file format's tables; the title table's rows are matched
// without regard to case (kit/formats/femap/vdm_FEMAPLib.cpp builds the dictionary).
#include "kit/formats/femap/vdm_FEMAPTables.h"

namespace {

// Topology rows, looked up by their first member, code, through vdm_FEMAPTopoRowOf and listed
// whole through vdm_FEMAPTopoRows. Codes run from 0 to 13 and then from 15 to 17, so code 14 has
// no row and its lookup returns nullptr. Each row ends with a twenty-entry list. The rows for
// codes 13 and up carry a negative second value and leave that list all zero. If
// VDM_FEMAP_NUMTOPOLOGY is larger than the number of rows written here, C++ zero-fills the rest,
// and those rows are still scanned and counted. More initializers than the constant will not
// compile.
const vdm_FEMAPTopoRow kTopology[VDM_FEMAP_NUMTOPOLOGY] = {
    {0, 1, 2, 0, 0, 0, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 1, 3, 0, 0, 1, {1, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 2, 2, 0, 0, 0, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {3, 2, 3, 0, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {4, 3, 2, 0, 0, 0, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {5, 3, 3, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {6, 4, 2, 0, 0, 0, {1, 2, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {7, 6, 2, 0, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {8, 7, 2, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {9, 0, 1, 0, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {10, 4, 3, 0, 0, 0, {1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7, 0, 8, 9, 10, 0, 0, 0, 0, 0}},
    {11, 6, 3, 0, 0, 1, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 13, 14, 15, 0, 10, 11, 12, 0}},
    {12, 7, 3, 0, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16}},
    {13, -10, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {15, -11, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {16, -12, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {17, -13, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Element-type rows keyed by the int type member. Names are padded with spaces to eight characters
// and are not unique: types 13 and 14 share "MEMBRANE", and 5 and 37 share "BEAM". Callers must
// therefore tell rows apart by type, not by name. Types 4, 10 to 12, 23 to 26, 29 and 32 have no
// row. Only types 33 and 34 hold a negative third value.
const vdm_FEMAPElemRow kElemTypes[VDM_FEMAP_NUMELEMTYPE] = {
    {1, "ROD     ", 4, 0},
    {2, "BAR     ", 4, 0},
    {3, "TUBE    ", 4, 0},
    {5, "BEAM    ", 4, 0},
    {6, "SPRING  ", 9, 3},
    {7, "DOFSPRNG", 9, 0},
    {8, "CURVBEAM", 4, 0},
    {9, "GAP     ", 7, 0},
    {13, "MEMBRANE", 3, 0},
    {14, "MEMBRANE", 3, 0},
    {15, "BENDING ", 2, 0},
    {16, "BENDING ", 2, 0},
    {17, "PLATE   ", 2, 0},
    {18, "PLATE   ", 2, 0},
    {19, "PLANSTRN", 2, 0},
    {20, "PLANSTRN", 2, 0},
    {21, "LAMINATE", 2, 0},
    {22, "LAMINATE", 2, 0},
    {27, "MASS    ", 13, 0},
    {28, "MASSMAT ", 13, 0},
    {30, "STIFFMAT", 9, 0},
    {31, "CURVTUBE", 4, 0},
    {33, "SLIDLINE", -1, 0},
    {34, "CONTACT ", -2, 0},
    {35, "AXISHELL", 2, 0},
    {36, "AXISHELL", 2, 0},
    {37, "BEAM    ", 4, 0},
    {38, "WELD    ", 4, 2},
};

// Analysis rows keyed by the type member, covering types 1 to 12 and 19 to 21, so a lookup of 13
// through 18 returns nullptr. The second values fall between 0 and 6 and repeat across types, so
// they cannot be mapped back to a single type.
const vdm_FEMAPAnalysisRow kAnalysis[VDM_FEMAP_NUMANALYSIS] = {
    {1, 1},
    {2, 2},
    {3, 4},
    {4, 6},
    {5, 6},
    {6, 0},
    {7, 3},
    {8, 0},
    {9, 4},
    {10, 1},
    {11, 3},
    {12, 4},
    {19, 4},
    {20, 1},
    {21, 4},
};

// Result-title rows, reached only as a whole array through vdm_FEMAPTitleRows, since no keyed
// lookup exists in this file. In each row the third value equals the number of leading nonzero
// entries in the four-entry list, e.g. 2 with {33, 34, 0, 0} on the plastic-strain rows and 0 with
// an all-zero list. The seventh value stays below the sixth, e.g. 8 and 7 on "Plate Y TransShear
// Force". The last value is -1, -2 or -3 on Bot, Top and Mid rows and 1 to 4 on Pt1 to Pt4 rows.
// Two titles differing only in letter case would collide under case-blind matching.
const vdm_FEMAPTitleRow kTitles[VDM_FEMAP_NUMTITLES] = {
    {"Displacement", 1, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Complex Mode Shape", 1, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Total Translation", 1, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Total Rotation", 1, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R1 Rotation", 1, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R2 Rotation", 1, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R3 Rotation", 1, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"T1 Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"T2 Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 1, 0},
    {"Total Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"R1 Angular Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R2 Angular Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R3 Angular Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"Total Ang Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"T1 Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"T2 Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 1, 0},
    {"T3 Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 2, 0},
    {"Total Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Total Ang Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R1 Angular Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R2 Angular Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"R3 Angular Acceleration", 5, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"Total Applied Force", 2, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Total Applied Moment", 2, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"Total Constraint Force", 3, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Total Constraint Moment", 3, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"Temperature", 15, 0, {0, 0, 0, 0}, "", 1, 0, 0},
    {"Contact Pressure", 19, 1, {63, 0, 0, 0}, "", 1, 0, 0},
    {"Total Contact Traction", 165, 1, {63, 0, 0, 0}, "", 3, 0, 0},
    {"Total Contact Force", 183, 1, {63, 0, 0, 0}, "", 3, 0, 0},
    {"Gap X Force", 183, 1, {63, 0, 0, 0}, "", 3, 0, 0},
    {"Gap Y Shear Force", 183, 1, {63, 0, 0, 0}, "", 3, 1, 0},
    {"Gap Z Shear Force", 183, 1, {63, 0, 0, 0}, "", 3, 2, 0},
    {"Thermal Constraint Load", 81, 0, {0, 0, 0, 0}, "", 1, 0, 0},
    {"Solid X Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Solid Y Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 1, 0},
    {"Solid Z Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 2, 0},
    {"Solid XY Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 3, 0},
    {"Solid YZ Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 4, 0},
    {"Solid ZX Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 5, 0},
    {"Bar EndA Axial Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Bar EndB Axial Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Rod Axial Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 0},
    {"Elem X Heat Flux", 6, 0, {0, 0, 0, 0}, "", 3, 0, 0},
    {"Elem Y Heat Flux", 6, 0, {0, 0, 0, 0}, "", 3, 1, 0},
    {"Elem Z Heat Flux", 6, 0, {0, 0, 0, 0}, "", 3, 2, 0},
    {"Elem Total Heat Flux", 6, 1, {3, 0, 0, 0}, "", 1, 0, 0},
    {"Elem X Temp Gradient", 70, 0, {0, 0, 0, 0}, "", 3, 0, 0},
    {"Elem Y Temp Gradient", 70, 0, {0, 0, 0, 0}, "", 3, 1, 0},
    {"Elem Z Temp Gradient", 70, 0, {0, 0, 0, 0}, "", 3, 2, 0},
    {"Elem Total Temp Gradient", 70, 1, {3, 0, 0, 0}, "", 1, 0, 0},
    {"Plate Bot X Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 0, -1},
    {"Plate Bot Y Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 1, -1},
    {"Plate Bot XY Shear Strain", 30, 0, {0, 0, 0, 0}, "", 6, 3, -1},
    {"Plate Bot X Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, -1},
    {"Plate Bot Y Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 1, -1},
    {"Plate Bot XY Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 3, -1},
    {"Plate Top X Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 0, -2},
    {"Plate Top Y Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 1, -2},
    {"Plate Top XY Shear Strain", 30, 0, {0, 0, 0, 0}, "", 6, 3, -2},
    {"Plate Top X Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, -2},
    {"Plate Top Y Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 1, -2},
    {"Plate Top XY Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 3, -2},
    {"Plate Mid X Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 0, -3},
    {"Plate Mid Y Normal Strain", 30, 0, {0, 0, 0, 0}, "", 6, 1, -3},
    {"Plate Mid XY Shear Strain", 30, 0, {0, 0, 0, 0}, "", 6, 3, -3},
    {"Plate Mid X Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, -3},
    {"Plate Mid Y Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 1, -3},
    {"Plate Mid Z Normal Stress", 35, 0, {0, 0, 0, 0}, "", 6, 2, -3},
    {"Plate Mid XY Shear Stress", 35, 0, {0, 0, 0, 0}, "", 6, 3, -3},
    {"Plate X Membrane Force", 94, 0, {0, 0, 0, 0}, "", 8, 0, 0},
    {"Plate Y Membrane Force", 94, 0, {0, 0, 0, 0}, "", 8, 1, 0},
    {"Plate XY Membrane Force", 94, 0, {0, 0, 0, 0}, "", 8, 2, 0},
    {"Plate X Bending Moment", 94, 0, {0, 0, 0, 0}, "", 8, 3, 0},
    {"Plate Y Bending Moment", 94, 0, {0, 0, 0, 0}, "", 8, 4, 0},
    {"Plate XY Bending Moment", 94, 0, {0, 0, 0, 0}, "", 8, 5, 0},
    {"Plate X TransShear Force", 94, 0, {0, 0, 0, 0}, "", 8, 6, 0},
    {"Plate Y TransShear Force", 94, 0, {0, 0, 0, 0}, "", 8, 7, 0},
    {"Bar EndA Axial Force", 94, 0, {0, 0, 0, 0}, "", 8, 0, 0},
    {"Bar EndA Plane1 Moment", 94, 0, {0, 0, 0, 0}, "", 8, 1, 0},
    {"Bar EndA Plane2 Moment", 94, 0, {0, 0, 0, 0}, "", 8, 2, 0},
    {"Bar EndA Torque Force", 94, 0, {0, 0, 0, 0}, "", 8, 3, 0},
    {"Bar EndA Pl1 Shear Force", 94, 0, {0, 0, 0, 0}, "", 8, 4, 0},
    {"Bar EndA Pl2 Shear Force", 94, 0, {0, 0, 0, 0}, "", 8, 5, 0},
    {"Bar EndB Axial Force", 94, 0, {0, 0, 0, 0}, "", 8, 0, 0},
    {"Bar EndB Plane1 Moment", 94, 0, {0, 0, 0, 0}, "", 8, 1, 0},
    {"Bar EndB Plane2 Moment", 94, 0, {0, 0, 0, 0}, "", 8, 2, 0},
    {"Bar EndB Torque Force", 94, 0, {0, 0, 0, 0}, "", 8, 3, 0},
    {"Bar EndB Pl1 Shear Force", 94, 0, {0, 0, 0, 0}, "", 8, 4, 0},
    {"Bar EndB Pl2 Shear Force", 94, 0, {0, 0, 0, 0}, "", 8, 5, 0},
    {"Rod Axial Force", 94, 0, {0, 0, 0, 0}, "", 8, 0, 0},
    {"Rod Torque Force", 94, 0, {0, 0, 0, 0}, "", 8, 3, 0},
    {"Strain Energy", 98, 0, {0, 0, 0, 0}, "", 1, 0, 0},
    {"Strain Energy Density", 51, 0, {0, 0, 0, 0}, "", 1, 0, 0},
    {"Strain Energy Percent", 125, 0, {0, 0, 0, 0}, "", 1, 0, 0},
    {"Plate Bottom Fiber", 28, 0, {0, 0, 0, 0}, "Fiber", 1, 0, -1},
    {"Plate Top Fiber", 28, 0, {0, 0, 0, 0}, "Fiber", 1, 0, -2},
    {"Plate Bot Plastic Strain", 30, 2, {33, 34, 0, 0}, "", 1, 0, -1},
    {"Plate Mid Plastic Strain", 30, 2, {33, 34, 0, 0}, "", 1, 0, -3},
    {"Plate Top Plastic Strain", 30, 2, {33, 34, 0, 0}, "", 1, 0, -2},
    {"Rod Plastic Strain", 30, 2, {33, 34, 0, 0}, "", 1, 0, 0},
    {"Plate Bot Creep Strain", 30, 2, {33, 35, 0, 0}, "", 1, 0, -1},
    {"Plate Mid Creep Strain", 30, 2, {33, 35, 0, 0}, "", 1, 0, -3},
    {"Plate Top Creep Strain", 30, 2, {33, 35, 0, 0}, "", 1, 0, -2},
    {"Rod Creep Strain", 30, 2, {33, 35, 0, 0}, "", 1, 0, 0},
    {"Bar EndA Pt1 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 1},
    {"Bar EndB Pt1 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 1},
    {"Bar EndA Pt2 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 2},
    {"Bar EndB Pt2 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 2},
    {"Bar EndA Pt3 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 3},
    {"Bar EndB Pt3 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 3},
    {"Bar EndA Pt4 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 4},
    {"Bar EndB Pt4 Bend Stress", 35, 0, {0, 0, 0, 0}, "", 6, 0, 4},
    {"Plate BotX Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 0, -1},
    {"Plate BotY Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 1, -1},
    {"Plate BotXY Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 3, -1},
    {"Plate TopX Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 0, -2},
    {"Plate TopY Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 1, -2},
    {"Plate TopXY Stress +Cross", 35, 0, {0, 0, 0, 0}, "+Cross", 6, 3, -2},
    {"T1 Translation +Cross", 1, 0, {0, 0, 0, 0}, "+Cross", 6, 0, 0},
    {"T2 Translation +Cross", 1, 0, {0, 0, 0, 0}, "+Cross", 6, 1, 0},
    {"T3 Translation +Cross", 1, 0, {0, 0, 0, 0}, "+Cross", 6, 2, 0},
    {"T1 Acceleration +Cross", 5, 0, {0, 0, 0, 0}, "+Cross", 6, 0, 0},
    {"T2 Acceleration +Cross", 5, 0, {0, 0, 0, 0}, "+Cross", 6, 1, 0},
    {"T3 Acceleration +Cross", 5, 0, {0, 0, 0, 0}, "+Cross", 6, 2, 0},
    {"Plate BotX Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 0, -1},
    {"Plate BotY Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 1, -1},
    {"Plate BotXY Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 3, -1},
    {"Plate TopX Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 0, -2},
    {"Plate TopY Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 1, -2},
    {"Plate TopXY Stress RMS", 35, 1, {54, 0, 0, 0}, "", 6, 3, -2},
    {"T1 Translation RMS", 1, 1, {54, 0, 0, 0}, "", 6, 0, 0},
    {"T2 Translation RMS", 1, 1, {54, 0, 0, 0}, "", 6, 1, 0},
    {"T3 Translation RMS", 1, 1, {54, 0, 0, 0}, "", 6, 2, 0},
    {"T1 Acceleration RMS", 5, 1, {54, 0, 0, 0}, "", 6, 0, 0},
    {"T2 Acceleration RMS", 5, 1, {54, 0, 0, 0}, "", 6, 1, 0},
    {"T3 Acceleration RMS", 5, 1, {54, 0, 0, 0}, "", 6, 2, 0},
    {"Plate Bot ELEM TEMP", 15, 0, {0, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Top ELEM TEMP", 15, 0, {0, 0, 0, 0}, "", 1, 0, -2},
    {"Gap Slip V Displacement", 1, 2, {85, 63, 0, 0}, "", 3, 1, 0},
    {"Gap Slip W Displacement", 1, 2, {85, 63, 0, 0}, "", 3, 2, 0},
    {"Gap Axial Displacement", 1, 2, {29, 63, 0, 0}, "", 3, 0, 0},
    {"Gap Total V Displacement", 1, 2, {29, 63, 0, 0}, "", 3, 1, 0},
    {"Gap Total W Displacement", 1, 2, {29, 63, 0, 0}, "", 3, 2, 0},
    {"Rod Torsional Stress", 35, 1, {48, 0, 0, 0}, "", 1, 0, 0},
    {"Rod Equivalent Stress", 35, 1, {33, 0, 0, 0}, "", 1, 0, 0},
    {"Rod Total Strain", 30, 1, {29, 0, 0, 0}, "", 1, 0, 0},
    {"Plate Bot Major Strain", 30, 1, {26, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot Major Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot MajorPrn Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot MaxShear Strain", 30, 2, {26, 52, 0, 0}, "", 1, 0, -1},
    {"Plate Bot MaxShear Stress", 35, 2, {26, 52, 0, 0}, "", 1, 0, -1},
    {"Plate Bot Mean Strain", 30, 1, {46, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot Mean Stress", 35, 1, {46, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot Minor Strain", 30, 1, {25, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot Minor Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot MinorPrn Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot VonMises Strain", 30, 1, {10, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Bot VonMises Stress", 35, 1, {10, 0, 0, 0}, "", 1, 0, -1},
    {"Plate Top Major Strain", 30, 1, {26, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top Major Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top MajorPrn Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top MaxShear Strain", 30, 2, {26, 52, 0, 0}, "", 1, 0, -2},
    {"Plate Top MaxShear Stress", 35, 2, {26, 52, 0, 0}, "", 1, 0, -2},
    {"Plate Top Mean Strain", 30, 1, {46, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top Mean Stress", 35, 1, {46, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top Minor Strain", 30, 1, {25, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top Minor Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top MinorPrn Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top VonMises Strain", 30, 1, {10, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Top VonMises Stress", 35, 1, {10, 0, 0, 0}, "", 1, 0, -2},
    {"Plate Mid Major Strain", 30, 1, {26, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid Major Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid MaxShear Strain", 30, 2, {26, 52, 0, 0}, "", 1, 0, -3},
    {"Plate Mid MaxShear Stress", 35, 2, {26, 52, 0, 0}, "", 1, 0, -3},
    {"Plate Mid Mean Strain", 30, 1, {46, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid Mean Stress", 35, 1, {46, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid Minor Strain", 30, 1, {25, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid Minor Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid VonMises Strain", 30, 1, {10, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid VonMises Stress", 35, 1, {10, 0, 0, 0}, "", 1, 0, -3},
    {"Solid Int Prin Stress", 35, 1, {27, 0, 0, 0}, "", 1, 0, 0},
    {"Solid Max Prin Stress", 35, 1, {26, 0, 0, 0}, "", 1, 0, 0},
    {"Solid Max Shear Stress", 35, 2, {26, 52, 0, 0}, "", 1, 0, 0},
    {"Solid Mean Stress", 35, 1, {46, 0, 0, 0}, "", 1, 0, 0},
    {"Solid Min Prin Stress", 35, 1, {25, 0, 0, 0}, "", 1, 0, 0},
    {"Solid Von Mises Stress", 35, 1, {10, 0, 0, 0}, "", 1, 0, 0},
    {"Elem Total Heat Flow", 93, 1, {29, 0, 0, 0}, "", 1, 0, 0},
    {"Elem Forced Convection", 93, 2, {87, 75, 0, 0}, "", 1, 0, 0},
    {"Elem Free Convection", 93, 2, {86, 75, 0, 0}, "", 1, 0, 0},
    {"Elem Radiation", 93, 1, {73, 0, 0, 0}, "", 1, 0, 0},
    {"TOTL-PRESS AT NODES", 19, 1, {29, 0, 0, 0}, "", 1, 0, 0},
    {"STAT-PRESS AT NODES", 19, 1, {83, 0, 0, 0}, "", 1, 0, 0},
    {"FLUID-TEMP AT NODES", 15, 1, {88, 0, 0, 0}, "", 1, 0, 0},
    {"VELOCITY AT ELEMS X", 4, 0, {0, 0, 0, 0}, "", 3, 0, 0},
    {"VELOCITY AT ELEMS Y", 4, 0, {0, 0, 0, 0}, "", 3, 1, 0},
    {"VELOCITY AT ELEMS Z", 4, 0, {0, 0, 0, 0}, "", 3, 2, 0},
    {"VELOCITY AT ELEMS T", 4, 0, {0, 0, 0, 0}, "T", 1, 0, 0},
    {"Plate Mid IntPrin Strain", 30, 1, {27, 0, 0, 0}, "", 1, 0, -3},
    {"Plate Mid IntPrin Stress", 35, 1, {27, 0, 0, 0}, "", 1, 0, -3},
    // The third translational velocity, beside "T1 Velocity" and "T2 Velocity".
    {"T3 Velocity", 4, 0, {0, 0, 0, 0}, "", 6, 2, 0},
};

// Linear search over a fixed array that returns the address of the first row whose int member,
// chosen by the pointer-to-member argument, equals key. N is deduced from the array type, so the
// scan covers exactly the declared size, including any zero-filled rows, without relying on the
// count macros. The returned pointer refers to static storage and stays valid for the whole run.
// Callers must not free it.
template <typename Row, int N> const Row* Find(const Row (&rows)[N], int key, int Row::*member)
{
    // The first match wins, but the keys in all three keyed tables are unique, so the result does
    // not depend on row order. Example: vdm_FEMAPElemRowOf(14) passes types 1, 2, 3, 5, 6, 7, 8, 9
    // and 13, then stops on the tenth row.
    for (const Row& row : rows)
        if (row.*member == key)
            return &row;
    // Reached when no row matches, including keys that fall in a gap such as topology code 14 or
    // element type 4. Callers must check for nullptr before dereferencing.
    return nullptr;
}

} // namespace

// Maps a topology code to its row by comparing against the code member. It returns nullptr for
// negative codes, for 14 and for anything above 17.
const vdm_FEMAPTopoRow* vdm_FEMAPTopoRowOf(int code)
{
    return Find(kTopology, code, &vdm_FEMAPTopoRow::code);
}

// Looks up an element row by its numeric type. The padded name in the returned row cannot serve as
// a key in reverse, because names repeat across types.
const vdm_FEMAPElemRow* vdm_FEMAPElemRowOf(int type)
{
    return Find(kElemTypes, type, &vdm_FEMAPElemRow::type);
}

// Returns the analysis row whose type equals the argument, or nullptr for 0, for 13 to 18 and for
// any value above 21.
const vdm_FEMAPAnalysisRow* vdm_FEMAPAnalysisRowOf(int type)
{
    return Find(kAnalysis, type, &vdm_FEMAPAnalysisRow::type);
}

// count must point to writable storage, because it is written without a null check before the
// pointer is returned. Together they let callers iterate the topology table from index 0 to count
// minus 1.
const vdm_FEMAPTopoRow* vdm_FEMAPTopoRows(int* count)
{
    *count = VDM_FEMAP_NUMTOPOLOGY;
    // The array decays to a pointer to its first row. The storage is static and const, so callers
    // get a view of the table, not a copy.
    return kTopology;
}

// Writes the element-table size through count, which is dereferenced without a null check, and
// returns the table itself.
const vdm_FEMAPElemRow* vdm_FEMAPElemRows(int* count)
{
    *count = VDM_FEMAP_NUMELEMTYPE;
    // These are the same static rows that vdm_FEMAPElemRowOf searches, so pointers from either
    // call address one shared array.
    return kElemTypes;
}

// Follows the pattern of the topology and element accessors: count is set first, then the static
// analysis table is returned for iteration.
const vdm_FEMAPAnalysisRow* vdm_FEMAPAnalysisRows(int* count)
{
    *count = VDM_FEMAP_NUMANALYSIS;
    // Row pointers taken from this array and from vdm_FEMAPAnalysisRowOf point into the same
    // storage and can be compared directly.
    return kAnalysis;
}

// count must be non-null. It receives VDM_FEMAP_NUMTITLES, the declared size, which includes any
// zero-filled trailing rows if the constant exceeds the titles written above.
const vdm_FEMAPTitleRow* vdm_FEMAPTitleRows(int* count)
{
    *count = VDM_FEMAP_NUMTITLES;
    // kTitles sits in an unnamed namespace, so this pointer is the only way other files reach the
    // titles. It remains valid for the whole run.
    return kTitles;
}
