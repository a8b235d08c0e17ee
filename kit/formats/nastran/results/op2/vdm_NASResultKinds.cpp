// The result kinds of Nastran result tables: the element result kinds (0 to 90) and the
// grid-point result kinds (0 to 44), each the kit result type's short name and up to three
// component qualifiers. Rows that name the same result stay apart: the row number itself
// tells the reader which entry layout a dataset decodes.
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"

// Row k of this table is element result kind k, so each row's trailing number must stay equal to
// its position; inserting or removing a row in the middle renumbers every kind after it. Row 0 has
// an empty short name and no qualifiers, so kind 0 names no result. Qualifiers fill from the first
// slot and a null ends them; no element row uses the third slot. Rows 66 and 67, 82 and 83, and 88
// and 89 have identical contents and differ only in their numbers. Kind 45 is a named "UNKNOWN"
// row, not an empty one.
const vdm_NASResultKind vdm_NASElemResultKinds[] = {
    {"", {nullptr, nullptr, nullptr}},
    {"S", {nullptr, nullptr, nullptr}}, // 1
    {"S", {"VONMISES", nullptr, nullptr}}, // 2
    {"S", {"TORSION", nullptr, nullptr}}, // 3
    {"S", {"PRINCIPAL", nullptr, nullptr}}, // 4
    {"E", {nullptr, nullptr, nullptr}}, // 5
    {"E", {"EQUIV", "PLAST", nullptr}}, // 6
    {"E", {"EQUIV", "CREEP", nullptr}}, // 7
    {"SFM", {nullptr, nullptr, nullptr}}, // 8
    {"SEK", {nullptr, nullptr, nullptr}}, // 9
    {"EN_FORC", {nullptr, nullptr, nullptr}}, // 10
    {"SE", {nullptr, nullptr, nullptr}}, // 11
    {"SE_PERCENT", {nullptr, nullptr, nullptr}}, // 12
    {"SE_DENSITY", {nullptr, nullptr, nullptr}}, // 13
    {"STRENGTH_RATIO", {"PLY", nullptr, nullptr}}, // 14
    {"STRENGTH_RATIO", {"INTERLAMINAR", nullptr, nullptr}}, // 15
    {"FAIL_INDEX", {"PLY", nullptr, nullptr}}, // 16
    {"FAIL_INDEX", {"INTERLAMINAR", nullptr, nullptr}}, // 17
    {"KE", {nullptr, nullptr, nullptr}}, // 18
    {"KE_PERCENT", {nullptr, nullptr, nullptr}}, // 19
    {"KE_DENSITY", {nullptr, nullptr, nullptr}}, // 20
    {"THICKNESS", {nullptr, nullptr, nullptr}}, // 21
    {"PRES", {"GASKET", nullptr, nullptr}}, // 22
    {"CLOSURE", {"GASKET", nullptr, nullptr}}, // 23
    {"CLOSURE", {"GASKET", "PLAST", nullptr}}, // 24
    {"S", {"GASKET", "YIELD", nullptr}}, // 25
    {"STAT", {"GASKET", nullptr, nullptr}}, // 26
    {"FAIL_INDEX", {nullptr, nullptr, nullptr}}, // 27
    {"TEMP_GRAD", {nullptr, nullptr, nullptr}}, // 28
    {"HEAT_FLUX", {nullptr, nullptr, nullptr}}, // 29
    {"HEAT_FLUX", {"TOT", nullptr, nullptr}}, // 30
    {"EN_FLUX", {nullptr, nullptr, nullptr}}, // 31
    {"SAFE_FACT", {"TENS", nullptr, nullptr}}, // 32
    {"SAFE_FACT", {"COMP", nullptr, nullptr}}, // 33
    {"SF", {nullptr, nullptr, nullptr}}, // 34
    {"SD", {nullptr, nullptr, nullptr}}, // 35
    {"S", {"PLY", nullptr, nullptr}}, // 36
    {"E", {"PLY", nullptr, nullptr}}, // 37
    {"S", {"NONLIN", nullptr, nullptr}}, // 38
    {"E", {"NONLIN", nullptr, nullptr}}, // 39
    {"R", {"GPF", nullptr, nullptr}}, // 40
    {"R", {"MPC", "GPF", nullptr}}, // 41
    {"XF", {"GPF", nullptr, nullptr}}, // 42
    {"TF", {"GPF", nullptr, nullptr}}, // 43
    {"SFM", {"NONLIN", nullptr, nullptr}}, // 44
    {"UNKNOWN", {nullptr, nullptr, nullptr}}, // 45
    {"S", {"AXIAL", nullptr, nullptr}}, // 46
    {"S", {"INTERLAMINAR", nullptr, nullptr}}, // 47
    {"E", {"INTERLAMINAR", nullptr, nullptr}}, // 48
    {"E", {"TORSION", nullptr, nullptr}}, // 49
    {"E", {"AXIAL", nullptr, nullptr}}, // 50
    {"STRENGTH_RATIO", {"PLY", "SOLID", nullptr}}, // 51
    {"STRENGTH_RATIO", {"INTERLAMINAR", "SOLID", nullptr}}, // 52
    {"FAIL_INDEX", {"PLY", "SOLID", nullptr}}, // 53
    {"FAIL_INDEX", {"INTERLAMINAR", "SOLID", nullptr}}, // 54
    {"POWER", {nullptr, nullptr, nullptr}}, // 55
    {"POWER_DENSITY", {nullptr, nullptr, nullptr}}, // 56
    {"SE", {"ERROR", nullptr, nullptr}}, // 57
    {"S", {"NORM", "ERROR", nullptr}}, // 58
    {"S", {"NORM", nullptr, nullptr}}, // 59
    {"V", {"ACOUSTIC", nullptr, nullptr}}, // 60
    {"A", {"ACOUSTIC", nullptr, nullptr}}, // 61
    {"PRES", {"ACOUSTIC", nullptr, nullptr}}, // 62
    {"E", {"VONMISES", nullptr, nullptr}}, // 63
    {"S", {"PLY", "VONMISES", nullptr}}, // 64
    {"E", {"PLY", "VONMISES", nullptr}}, // 65
    {"PRES", {"COUPLED", nullptr, nullptr}}, // 66
    {"PRES", {"COUPLED", nullptr, nullptr}}, // 67
    {"DAMAGE", {"COHESIVE", nullptr, nullptr}}, // 68
    {"SEP", {"COHESIVE", "NORMAL", nullptr}}, // 69
    {"D", {"COHESIVE", "SLIP", nullptr}}, // 70
    {"PRES", {"COHESIVE", nullptr, nullptr}}, // 71
    {"TRAC", {"COHESIVE", nullptr, nullptr}}, // 72
    {"DAMAGE", {"PLY", nullptr, nullptr}}, // 73
    {"ENERGY", {"DAMAGE", nullptr, nullptr}}, // 74
    {"STAT", {"DAMAGE", nullptr, nullptr}}, // 75
    {"SCALARS", {"BOLT", nullptr, nullptr}}, // 76
    {"SDV", {nullptr, nullptr, nullptr}}, // 77
    {"GAP", {"CHOCKING", nullptr, nullptr}}, // 78
    {"DIST", {"ACOUSTIC", nullptr, nullptr}}, // 79
    {"S", {"VONMISES", "SHELL", nullptr}}, // 80
    {"DENS", {"NORMALIZED", nullptr, nullptr}}, // 81
    {"ROT_ANG", {nullptr, nullptr, nullptr}}, // 82
    {"ROT_ANG", {nullptr, nullptr, nullptr}}, // 83
    {"CRACK_DENSITY", {"PLY", "DAMAGE", nullptr}}, // 84
    {"TIME", {"INACTIVE", nullptr, nullptr}}, // 85
    {"TRAC", {"COUPLED", nullptr, nullptr}}, // 86
    {"FRACTION", {"VOLUME", nullptr, nullptr}}, // 87
    {"PRES", {"PENETRATION", nullptr, nullptr}}, // 88
    {"PRES", {"PENETRATION", nullptr, nullptr}}, // 89
    {"TRAC", {"PENETRATION", nullptr, nullptr}}, // 90
};
// The grid-point kinds are indexed the same way: row k is kind k, and row 0 is the empty
// placeholder. Only rows 31, 32, 36 and 37 fill all three qualifier slots. Rows 12 and 28 ("TEMP")
// and rows 23 and 30 ("STAT", "CONTACT") are identical and are told apart only by their numbers.
// Row 26 is the named "UNKNOWN" row.
const vdm_NASResultKind vdm_NASNodeResultKinds[] = {
    {"", {nullptr, nullptr, nullptr}},
    {"D", {nullptr, nullptr, nullptr}}, // 1
    {"XF", {nullptr, nullptr, nullptr}}, // 2
    {"R", {nullptr, nullptr, nullptr}}, // 3
    {"R", {"MPC", nullptr, nullptr}}, // 4
    {"V", {nullptr, nullptr, nullptr}}, // 5
    {"A", {nullptr, nullptr, nullptr}}, // 6
    {"PRES", {"CONTACT", nullptr, nullptr}}, // 7
    {"TRAC", {"CONTACT", nullptr, nullptr}}, // 8
    {"FORCE", {"CONTACT", nullptr, nullptr}}, // 9
    {"SEP", {"CONTACT", "INITIAL", nullptr}}, // 10
    {"SEP", {"CONTACT", "FINAL", nullptr}}, // 11
    {"TEMP", {nullptr, nullptr, nullptr}}, // 12
    {"XF_HEAT_FLOW", {nullptr, nullptr, nullptr}}, // 13
    {"R_HEAT_FLOW", {nullptr, nullptr, nullptr}}, // 14
    {"D", {"DEFORM", nullptr, nullptr}}, // 15
    {"V", {"DEFORM", nullptr, nullptr}}, // 16
    {"A", {"DEFORM", nullptr, nullptr}}, // 17
    {"H", {nullptr, nullptr, nullptr}}, // 18
    {"H_DOT", {nullptr, nullptr, nullptr}}, // 19
    {"PRES", {"GLUE", nullptr, nullptr}}, // 20
    {"TRAC", {"GLUE", nullptr, nullptr}}, // 21
    {"FORCE", {"GLUE", nullptr, nullptr}}, // 22
    {"STAT", {"CONTACT", nullptr, nullptr}}, // 23
    {"FORCE", {"CONTACT", "NORMAL", nullptr}}, // 24
    {"FORCE", {"CONTACT", "FRICTION", nullptr}}, // 25
    {"UNKNOWN", {nullptr, nullptr, nullptr}}, // 26
    {"D", {"OPT", nullptr, nullptr}}, // 27
    {"TEMP", {nullptr, nullptr, nullptr}}, // 28
    {"PRES", {nullptr, nullptr, nullptr}}, // 29
    {"STAT", {"CONTACT", nullptr, nullptr}}, // 30
    {"D", {"CONTACT", "SLIP", "INC"}}, // 31
    {"D", {"CONTACT", "SLIP", "TOT"}}, // 32
    {"PRES_DOT", {nullptr, nullptr, nullptr}}, // 33
    {"PRES_DOTDOT", {nullptr, nullptr, nullptr}}, // 34
    {"R", {"CYCLIC", nullptr, nullptr}}, // 35
    {"D", {"GLUE", "SLIP", "INC"}}, // 36
    {"D", {"GLUE", "SLIP", "TOT"}}, // 37
    {"V", {"ACOUSTIC", nullptr, nullptr}}, // 38
    {"INTENSITY", {"ACOUSTIC", nullptr, nullptr}}, // 39
    {"KE", {nullptr, nullptr, nullptr}}, // 40
    {"PRES", {"SOUND", nullptr, nullptr}}, // 41
    {"PRES", {"SOUND", "RMS", nullptr}}, // 42
    {"DECIBEL", {"SOUND", nullptr, nullptr}}, // 43
    {"DECIBEL", {"SOUND", "AWEIGHT", nullptr}}, // 44
};

// Derived from the array size, so adding a row at the end raises it without further edits. It
// counts row 0, which gives 91 here. The valid element kinds are therefore 0 to count - 1, and a
// kind equal to the count lies outside the table.
const int vdm_NASElemResultKindCount = static_cast<int>(sizeof vdm_NASElemResultKinds / sizeof vdm_NASElemResultKinds[0]);
// Derived in the same way: 45 rows including row 0, so the grid-point kinds run from 0 to 44.
const int vdm_NASNodeResultKindCount = static_cast<int>(sizeof vdm_NASNodeResultKinds / sizeof vdm_NASNodeResultKinds[0]);
