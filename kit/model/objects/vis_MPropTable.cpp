// The material property's value types 0..38: data type and count (one row each).
#include "kit/model/objects/vis_MProp.h"

// Row i describes value type i: its data type, then the number of values the type holds. For
// example, row 11 gives 21 doubles for the stiffness matrix, and row 29 gives 27. Rows 18 and 31
// are the only int types. The row count must stay VIS_MPROP_NUMTYPES, because the store is given
// that count together with this array.
const vis_ValueType vis_MPropTypes[VIS_MPROP_NUMTYPES] = {
    {VIS_VALUE_DOUBLE, 1, 1}, // 0
    {VIS_VALUE_DOUBLE, 1, 1}, // 1
    {VIS_VALUE_DOUBLE, 1, 1}, // 2
    {VIS_VALUE_DOUBLE, 1, 1}, // 3
    {VIS_VALUE_DOUBLE, 1, 1}, // 4
    {VIS_VALUE_DOUBLE, 1, 1}, // 5
    {VIS_VALUE_DOUBLE, 1, 1}, // 6
    {VIS_VALUE_DOUBLE, 3, 1}, // 7
    {VIS_VALUE_DOUBLE, 3, 1}, // 8
    {VIS_VALUE_DOUBLE, 3, 1}, // 9
    {VIS_VALUE_DOUBLE, 3, 1}, // 10
    {VIS_VALUE_DOUBLE, 21, 1}, // 11
    {VIS_VALUE_DOUBLE, 6, 1}, // 12
    {VIS_VALUE_DOUBLE, 1, 1}, // 13
    {VIS_VALUE_DOUBLE, 1, 1}, // 14
    {VIS_VALUE_DOUBLE, 1, 1}, // 15
    {VIS_VALUE_DOUBLE, 1, 1}, // 16
    {VIS_VALUE_DOUBLE, 1, 1}, // 17
    {VIS_VALUE_INT, 1, 1}, // 18
    {VIS_VALUE_DOUBLE, 1, 1}, // 19
    {VIS_VALUE_DOUBLE, 1, 1}, // 20
    {VIS_VALUE_DOUBLE, 1, 1}, // 21
    {VIS_VALUE_DOUBLE, 1, 1}, // 22
    {VIS_VALUE_DOUBLE, 1, 1}, // 23
    {VIS_VALUE_DOUBLE, 1, 1}, // 24
    {VIS_VALUE_DOUBLE, 3, 1}, // 25
    {VIS_VALUE_DOUBLE, 6, 1}, // 26
    {VIS_VALUE_DOUBLE, 1, 1}, // 27
    {VIS_VALUE_DOUBLE, 1, 1}, // 28
    {VIS_VALUE_DOUBLE, 27, 1}, // 29
    {VIS_VALUE_DOUBLE, 6, 1}, // 30
    {VIS_VALUE_INT, 1, 1}, // 31
    {VIS_VALUE_DOUBLE, 1, 1}, // 32
    {VIS_VALUE_DOUBLE, 1, 1}, // 33
    {VIS_VALUE_DOUBLE, 1, 1}, // 34
    {VIS_VALUE_DOUBLE, 1, 1}, // 35
    {VIS_VALUE_DOUBLE, 1, 1}, // 36
    {VIS_VALUE_DOUBLE, 1, 1}, // 37
    {VIS_VALUE_DOUBLE, 1, 1}, // 38
};
