// The element property's value types 0..139: data type, values per row and rows (0: set by
// the controlling type's rule, vis_EProp.h), and the controlling type of each (-1 none;
// 124 and 125 depend on type 83 through the storage forms 122 and 123).
#include "kit/model/objects/vis_EProp.h"

// Indexed by element property type, so an entry's position is its type number and entries cannot
// be reordered or inserted without shifting every later type. Each entry gives the data type, the
// values per row and the rows; the total is their product (type 30: 2 × 2 = 4 doubles, type 54: 21
// doubles in one row, type 66: 9 chars in one row). Every entry with a 0 count has a controlling
// type in vis_EPropControl, and each of those controlling types (57, 83, 96, 106, 111, 113, 118)
// is a single int here.
const vis_ValueType vis_EPropTypes[VIS_EPROP_NUMTYPES] = {
    {VIS_VALUE_INT, 1, 1}, // 0
    {VIS_VALUE_INT, 1, 1}, // 1
    {VIS_VALUE_INT, 1, 1}, // 2
    {VIS_VALUE_INT, 1, 1}, // 3
    {VIS_VALUE_INT, 1, 1}, // 4
    {VIS_VALUE_INT, 1, 1}, // 5
    {VIS_VALUE_INT, 1, 1}, // 6
    {VIS_VALUE_DOUBLE, 1, 4}, // 7
    {VIS_VALUE_DOUBLE, 1, 4}, // 8
    {VIS_VALUE_DOUBLE, 1, 1}, // 9
    {VIS_VALUE_DOUBLE, 1, 1}, // 10
    {VIS_VALUE_DOUBLE, 1, 4}, // 11
    {VIS_VALUE_DOUBLE, 1, 4}, // 12
    {VIS_VALUE_DOUBLE, 1, 4}, // 13
    {VIS_VALUE_DOUBLE, 1, 2}, // 14
    {VIS_VALUE_DOUBLE, 1, 2}, // 15
    {VIS_VALUE_DOUBLE, 1, 2}, // 16
    {VIS_VALUE_DOUBLE, 1, 2}, // 17
    {VIS_VALUE_DOUBLE, 1, 2}, // 18
    {VIS_VALUE_DOUBLE, 1, 2}, // 19
    {VIS_VALUE_DOUBLE, 1, 2}, // 20
    {VIS_VALUE_DOUBLE, 1, 2}, // 21
    {VIS_VALUE_DOUBLE, 1, 2}, // 22
    {VIS_VALUE_DOUBLE, 1, 2}, // 23
    {VIS_VALUE_DOUBLE, 1, 2}, // 24
    {VIS_VALUE_DOUBLE, 1, 2}, // 25
    {VIS_VALUE_DOUBLE, 1, 2}, // 26
    {VIS_VALUE_DOUBLE, 1, 2}, // 27
    {VIS_VALUE_DOUBLE, 1, 1}, // 28
    {VIS_VALUE_DOUBLE, 1, 1}, // 29
    {VIS_VALUE_DOUBLE, 2, 2}, // 30
    {VIS_VALUE_DOUBLE, 2, 2}, // 31
    {VIS_VALUE_DOUBLE, 2, 2}, // 32
    {VIS_VALUE_DOUBLE, 2, 2}, // 33
    {VIS_VALUE_DOUBLE, 1, 1}, // 34
    {VIS_VALUE_DOUBLE, 1, 1}, // 35
    {VIS_VALUE_DOUBLE, 1, 1}, // 36
    {VIS_VALUE_DOUBLE, 1, 1}, // 37
    {VIS_VALUE_DOUBLE, 1, 1}, // 38
    {VIS_VALUE_DOUBLE, 1, 1}, // 39
    {VIS_VALUE_DOUBLE, 1, 1}, // 40
    {VIS_VALUE_DOUBLE, 1, 1}, // 41
    {VIS_VALUE_DOUBLE, 1, 1}, // 42
    {VIS_VALUE_DOUBLE, 1, 1}, // 43
    {VIS_VALUE_DOUBLE, 1, 1}, // 44
    {VIS_VALUE_INT, 1, 1}, // 45
    {VIS_VALUE_INT, 1, 1}, // 46
    {VIS_VALUE_DOUBLE, 1, 1}, // 47
    {VIS_VALUE_DOUBLE, 1, 1}, // 48
    {VIS_VALUE_INT, 1, 1}, // 49
    {VIS_VALUE_INT, 1, 1}, // 50
    {VIS_VALUE_DOUBLE, 3, 1}, // 51
    {VIS_VALUE_DOUBLE, 3, 1}, // 52
    {VIS_VALUE_DOUBLE, 6, 1}, // 53
    {VIS_VALUE_DOUBLE, 21, 1}, // 54
    {VIS_VALUE_DOUBLE, 21, 1}, // 55
    {VIS_VALUE_DOUBLE, 1, 1}, // 56
    {VIS_VALUE_INT, 1, 1}, // 57
    {VIS_VALUE_DOUBLE, 1, 0}, // 58
    {VIS_VALUE_INT, 1, 1}, // 59
    {VIS_VALUE_INT, 1, 0}, // 60
    {VIS_VALUE_DOUBLE, 1, 1}, // 61
    {VIS_VALUE_INT, 1, 1}, // 62
    {VIS_VALUE_DOUBLE, 1, 1}, // 63
    {VIS_VALUE_DOUBLE, 1, 2}, // 64
    {VIS_VALUE_DOUBLE, 1, 1}, // 65
    {VIS_VALUE_CHAR, 9, 1}, // 66
    {VIS_VALUE_CHAR, 9, 1}, // 67
    {VIS_VALUE_CHAR, 9, 1}, // 68
    {VIS_VALUE_CHAR, 9, 1}, // 69
    {VIS_VALUE_CHAR, 9, 1}, // 70
    {VIS_VALUE_CHAR, 9, 1}, // 71
    {VIS_VALUE_CHAR, 9, 1}, // 72
    {VIS_VALUE_CHAR, 9, 1}, // 73
    {VIS_VALUE_DOUBLE, 3, 1}, // 74
    {VIS_VALUE_DOUBLE, 3, 1}, // 75
    {VIS_VALUE_DOUBLE, 3, 1}, // 76
    {VIS_VALUE_DOUBLE, 3, 1}, // 77
    {VIS_VALUE_DOUBLE, 1, 1}, // 78
    {VIS_VALUE_DOUBLE, 1, 1}, // 79
    {VIS_VALUE_DOUBLE, 1, 1}, // 80
    {VIS_VALUE_INT, 1, 1}, // 81
    {VIS_VALUE_DOUBLE, 20, 2}, // 82
    {VIS_VALUE_INT, 1, 1}, // 83
    {VIS_VALUE_DOUBLE, 1, 0}, // 84
    {VIS_VALUE_INT, 1, 0}, // 85
    {VIS_VALUE_INT, 1, 0}, // 86
    {VIS_VALUE_DOUBLE, 1, 1}, // 87
    {VIS_VALUE_DOUBLE, 1, 1}, // 88
    {VIS_VALUE_INT, 1, 1}, // 89
    {VIS_VALUE_DOUBLE, 21, 1}, // 90
    {VIS_VALUE_DOUBLE, 6, 1}, // 91
    {VIS_VALUE_DOUBLE, 3, 1}, // 92
    {VIS_VALUE_DOUBLE, 2, 1}, // 93
    {VIS_VALUE_DOUBLE, 10, 1}, // 94
    {VIS_VALUE_DOUBLE, 4, 1}, // 95
    {VIS_VALUE_INT, 1, 1}, // 96
    {VIS_VALUE_DOUBLE, 0, 1}, // 97
    {VIS_VALUE_DOUBLE, 0, 1}, // 98
    {VIS_VALUE_INT, 0, 1}, // 99
    {VIS_VALUE_INT, 0, 1}, // 100
    {VIS_VALUE_DOUBLE, 1, 1}, // 101
    {VIS_VALUE_INT, 1, 1}, // 102
    {VIS_VALUE_INT, 1, 1}, // 103
    {VIS_VALUE_DOUBLE, 1, 1}, // 104
    {VIS_VALUE_INT, 1, 1}, // 105
    {VIS_VALUE_INT, 1, 1}, // 106
    {VIS_VALUE_INT, 0, 1}, // 107
    {VIS_VALUE_DOUBLE, 1, 1}, // 108
    {VIS_VALUE_DOUBLE, 1, 1}, // 109
    {VIS_VALUE_DOUBLE, 1, 1}, // 110
    {VIS_VALUE_INT, 1, 1}, // 111
    {VIS_VALUE_DOUBLE, 0, 2}, // 112
    {VIS_VALUE_INT, 1, 1}, // 113
    {VIS_VALUE_INT, 0, 1}, // 114
    {VIS_VALUE_INT, 0, 1}, // 115
    {VIS_VALUE_INT, 0, 1}, // 116
    {VIS_VALUE_INT, 0, 1}, // 117
    {VIS_VALUE_INT, 1, 1}, // 118
    {VIS_VALUE_DOUBLE, 0, 2}, // 119
    {VIS_VALUE_DOUBLE, 0, 2}, // 120
    {VIS_VALUE_DOUBLE, 1, 2}, // 121
    {VIS_VALUE_INT, 1, 1}, // 122
    {VIS_VALUE_INT, 1, 1}, // 123
    {VIS_VALUE_DOUBLE, 1, 1}, // 124
    {VIS_VALUE_DOUBLE, 1, 1}, // 125
    {VIS_VALUE_INT, 1, 1}, // 126
    {VIS_VALUE_DOUBLE, 3, 1}, // 127
    {VIS_VALUE_DOUBLE, 3, 1}, // 128
    {VIS_VALUE_DOUBLE, 9, 1}, // 129
    {VIS_VALUE_INT, 0, 1}, // 130
    {VIS_VALUE_DOUBLE, 3, 1}, // 131
    {VIS_VALUE_DOUBLE, 3, 1}, // 132
    {VIS_VALUE_DOUBLE, 3, 1}, // 133
    {VIS_VALUE_INT, 1, 1}, // 134
    {VIS_VALUE_DOUBLE, 1, 1}, // 135
    {VIS_VALUE_INT, 1, 1}, // 136
    {VIS_VALUE_DOUBLE, 1, 1}, // 137
    {VIS_VALUE_DOUBLE, 3, 1}, // 138
    {VIS_VALUE_DOUBLE, 3, 1}, // 139
};
// Same indexing as vis_EPropTypes, ten types per line. The entry is the type that controls this
// one, or -1. Types 58 and 60 take their rows from 57, types 97-100 and 130 take their values per
// row from 96, and types 84-86 and 124-125 follow 83. No controlling type is itself controlled, so
// a single lookup always reaches a type with fixed counts.
const int vis_EPropControl[VIS_EPROP_NUMTYPES] = {
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 0-9
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 10-19
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 20-29
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 30-39
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 40-49
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  57,  -1, // 50-59
     57,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 60-69
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 70-79
     -1,  -1,  -1,  -1,  83,  83,  83,  -1,  -1,  -1, // 80-89
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  96,  96,  96, // 90-99
     96,  -1,  -1,  -1,  -1,  -1,  -1, 106,  -1,  -1, // 100-109
     -1,  -1, 111,  -1, 113, 113, 113, 111,  -1, 118, // 110-119
    118,  -1,  -1,  -1,  83,  83,  -1,  -1,  -1,  -1, // 120-129
     96,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, // 130-139
};
