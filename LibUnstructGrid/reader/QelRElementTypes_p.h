#pragma once
// Node and face counts of the element types as the reader-side containers and the data
// interface read them. Types outside the table have neither.

#include "LibUnstructGrid/base/WqElementType.h"

inline int QelRTypeNodeCount(int type)
{
    return type >= 0 && type < WQFEM_ELEM_TYPE_COUNT ? WqFEMElementTypeTable[type].nodeCount : 0;
}

inline int QelRTypeFaceCount(int type)
{
    return type >= 0 && type < WQFEM_ELEM_TYPE_COUNT ? WqFEMElementTypeTable[type].faceCount : 0;
}
