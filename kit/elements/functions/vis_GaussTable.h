#pragma once
// Integration rule tables (internal to the element library). Rules are stored one after
// another in table order; the starts below give each rule's first row.

struct vis_GaussPoint1
{
    double x, w;
};
struct vis_GaussPoint3
{
    double r, s, w;
};
struct vis_GaussPoint4
{
    double r, s, t, w;
};

// Gauss-Legendre rules of 1..8 points (n starts at row n(n-1)/2, 36 rows) and
// Gauss-Lobatto rules of 2..10 points (n starts at row n(n-1)/2 - 1, 54 rows), abscissae
// from -1 to 1.
extern const vis_GaussPoint1 vis_GaussLegendreTable[36];
extern const vis_GaussPoint1 vis_GaussLobattoTable[54];
// Triangle rules of 1, 3, -3, 4, 6 and 7 points (rows 0, 1, 4, 7, 11, 17; 24 rows).
extern const vis_GaussPoint3 vis_GaussTriTable[24];
// Tetrahedron rules of 1, 4, 5 and 11 points (rows 0, 1, 5, 10; 21 rows).
extern const vis_GaussPoint4 vis_GaussTetTable[21];
// Pyramid rules of 1, 5 and 13 points (rows 0, 1, 6; 19 rows).
extern const vis_GaussPoint4 vis_GaussPyrTable[19];
