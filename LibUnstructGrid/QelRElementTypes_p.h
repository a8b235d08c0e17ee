#pragma once
// Node and face counts of the element types as the reader-side containers and the data
// interface read them. Types outside 0..22 have neither.

inline int QelRTypeNodeCount(int type)
{
    static const unsigned char nodes[23] = {2, 3, 3, 6, 4, 8, 9, 4, 10, 8, 20, 6, 15, 8, 8, 4, 4, 1, 5, 13, 0, 0, 0};
    return type >= 0 && type < 23 ? nodes[type] : 0;
}

inline int QelRTypeFaceCount(int type)
{
    static const unsigned char faces[23] = {0, 0, 1, 1, 1, 1, 1, 4, 4, 6, 6, 5, 5, 6, 6, 1, 1, 0, 5, 5, 0, 0, 0};
    return type >= 0 && type < 23 ? faces[type] : 0;
}
