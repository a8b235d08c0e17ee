// The solution property's value types 0..78: data type and count (one row each; 0: the
// first int of the controlling type), and the controlling type of each (-1 none; 52 and 55
// name one although their count is fixed).
#include "kit/model/objects/vis_SProp.h"

// One row per value type, indexed by type number, so the row order must not change. A count of 0
// marks a type whose length Derive takes from its control, and 81 is the length of each text type.
// Every row's third field is 1. For example, row 4 is a double of count 0, so a store into it
// takes as many doubles as type 2's first int says.
const vis_ValueType vis_SPropTypes[VIS_SPROP_NUMTYPES] = {
    {VIS_VALUE_INT, 1, 1}, // 0
    {VIS_VALUE_INT, 1, 1}, // 1
    {VIS_VALUE_INT, 1, 1}, // 2
    {VIS_VALUE_INT, 0, 1}, // 3
    {VIS_VALUE_DOUBLE, 0, 1}, // 4
    {VIS_VALUE_DOUBLE, 1, 1}, // 5
    {VIS_VALUE_DOUBLE, 1, 1}, // 6
    {VIS_VALUE_DOUBLE, 1, 1}, // 7
    {VIS_VALUE_INT, 1, 1}, // 8
    {VIS_VALUE_DOUBLE, 1, 1}, // 9
    {VIS_VALUE_INT, 1, 1}, // 10
    {VIS_VALUE_DOUBLE, 1, 1}, // 11
    {VIS_VALUE_DOUBLE, 1, 1}, // 12
    {VIS_VALUE_DOUBLE, 1, 1}, // 13
    {VIS_VALUE_INT, 1, 1}, // 14
    {VIS_VALUE_INT, 1, 1}, // 15
    {VIS_VALUE_INT, 1, 1}, // 16
    {VIS_VALUE_INT, 1, 1}, // 17
    {VIS_VALUE_INT, 1, 1}, // 18
    {VIS_VALUE_CHAR, 81, 1}, // 19
    {VIS_VALUE_CHAR, 81, 1}, // 20
    {VIS_VALUE_CHAR, 81, 1}, // 21
    {VIS_VALUE_INT, 1, 1}, // 22
    {VIS_VALUE_INT, 0, 1}, // 23
    {VIS_VALUE_INT, 1, 1}, // 24
    {VIS_VALUE_INT, 1, 1}, // 25
    {VIS_VALUE_INT, 1, 1}, // 26
    {VIS_VALUE_INT, 1, 1}, // 27
    {VIS_VALUE_INT, 1, 1}, // 28
    {VIS_VALUE_INT, 0, 1}, // 29
    {VIS_VALUE_INT, 1, 1}, // 30
    {VIS_VALUE_INT, 0, 1}, // 31
    {VIS_VALUE_INT, 1, 1}, // 32
    {VIS_VALUE_INT, 0, 1}, // 33
    {VIS_VALUE_INT, 1, 1}, // 34
    {VIS_VALUE_INT, 1, 1}, // 35
    {VIS_VALUE_INT, 1, 1}, // 36
    {VIS_VALUE_DOUBLE, 1, 1}, // 37
    {VIS_VALUE_INT, 1, 1}, // 38
    {VIS_VALUE_INT, 1, 1}, // 39
    {VIS_VALUE_INT, 1, 1}, // 40
    {VIS_VALUE_INT, 1, 1}, // 41
    {VIS_VALUE_DOUBLE, 1, 1}, // 42
    {VIS_VALUE_DOUBLE, 1, 1}, // 43
    {VIS_VALUE_DOUBLE, 1, 1}, // 44
    {VIS_VALUE_DOUBLE, 1, 1}, // 45
    {VIS_VALUE_INT, 1, 1}, // 46
    {VIS_VALUE_INT, 1, 1}, // 47
    {VIS_VALUE_INT, 1, 1}, // 48
    {VIS_VALUE_CHAR, 81, 1}, // 49
    {VIS_VALUE_INT, 0, 1}, // 50
    {VIS_VALUE_INT, 0, 1}, // 51
    {VIS_VALUE_CHAR, 81, 1}, // 52
    {VIS_VALUE_INT, 0, 1}, // 53
    {VIS_VALUE_INT, 0, 1}, // 54
    {VIS_VALUE_CHAR, 81, 1}, // 55
    {VIS_VALUE_INT, 1, 1}, // 56
    {VIS_VALUE_DOUBLE, 1, 1}, // 57
    {VIS_VALUE_DOUBLE, 1, 1}, // 58
    {VIS_VALUE_INT, 1, 1}, // 59
    {VIS_VALUE_INT, 1, 1}, // 60
    {VIS_VALUE_INT, 1, 1}, // 61
    {VIS_VALUE_INT, 0, 1}, // 62
    {VIS_VALUE_INT, 0, 1}, // 63
    {VIS_VALUE_INT, 1, 1}, // 64
    {VIS_VALUE_INT, 0, 1}, // 65
    {VIS_VALUE_INT, 0, 1}, // 66
    {VIS_VALUE_INT, 1, 1}, // 67
    {VIS_VALUE_INT, 1, 1}, // 68
    {VIS_VALUE_INT, 1, 1}, // 69
    {VIS_VALUE_INT, 1, 1}, // 70
    {VIS_VALUE_DOUBLE, 0, 1}, // 71
    {VIS_VALUE_DOUBLE, 0, 1}, // 72
    {VIS_VALUE_INT, 0, 1}, // 73
    {VIS_VALUE_DOUBLE, 0, 1}, // 74
    {VIS_VALUE_INT, 1, 1}, // 75
    {VIS_VALUE_INT, 1, 1}, // 76
    {VIS_VALUE_INT, 1, 1}, // 77
    {VIS_VALUE_INT, 1, 1}, // 78
};
// Indexed by the dependent type, each entry gives the type whose first int supplies its count. For
// example, entries 3, 4, 23, 62 and 63 hold 2, entries 71 to 74 hold 70, and 29 holds 28. Every
// entry other than -1 is an int type with a fixed count of 1, which Derive relies on when it reads
// the first int. Entries 52 and 55 name 30 and 32, but their rows have count 81, so Derive returns
// before reading them and Controls skips them.
const int vis_SPropControl[VIS_SPROP_NUMTYPES] = {
     -1,  -1,  -1,   2,   2,  -1,  -1,  -1,  -1,  -1, // 0-9
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 10-19
     -1,  -1,  -1,   2,  -1,  -1,  -1,  -1,  -1,  28, // 20-29
     -1,  30,  -1,  32,  -1,  -1,  -1,  -1,  -1,  -1, // 30-39
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 40-49
     30,  30,  30,  32,  32,  32,  -1,  -1,  -1,  -1, // 50-59
     -1,  -1,   2,   2,  -1,  64,  64,  -1,  -1,  -1, // 60-69
     -1,  70,  70,  70,  70,  -1,  -1,  -1,  -1, // 70-78
};
