#pragma once
// Element node coordinates for the element library's tests: an element form placed in
// space by a map of its natural coordinates.
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"

// x, y, z of every node of the form (local order): f(natural coordinates of the node, 3
// values) gives the node's point as a vector of 3.
template <class F>
std::vector<double> MappedNodes(int shape, int maxi, int maxj, int maxk, F f)
{
    int n = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    std::vector<double> nat(3 * static_cast<std::size_t>(n)), x;
    vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, nat.data());
    for (int i = 0; i < n; ++i) {
        const std::vector<double> p = f(&nat[3 * static_cast<std::size_t>(i)]);
        x.insert(x.end(), p.begin(), p.end());
    }
    return x;
}
