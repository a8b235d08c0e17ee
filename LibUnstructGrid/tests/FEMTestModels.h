#pragma once

// Small generated models shared by the grid database tests.

#include <vector>

#include "LibUnstructGrid/fem/WqODataFEMElements.h"

namespace femtest
{
// Node index of grid point (i, j, k) of an (nx+1) x (ny+1) x (nz+1) point lattice.
inline int LatticeNode(int i, int j, int k, int nx, int ny) { return i + (nx + 1) * (j + (ny + 1) * k); }

// The eight corners of cell (i, j, k) in hexahedron order.
inline void HexCorners(int i, int j, int k, int nx, int ny, int* out)
{
    out[0] = LatticeNode(i, j, k, nx, ny);
    out[1] = LatticeNode(i + 1, j, k, nx, ny);
    out[2] = LatticeNode(i + 1, j + 1, k, nx, ny);
    out[3] = LatticeNode(i, j + 1, k, nx, ny);
    out[4] = LatticeNode(i, j, k + 1, nx, ny);
    out[5] = LatticeNode(i + 1, j, k + 1, nx, ny);
    out[6] = LatticeNode(i + 1, j + 1, k + 1, nx, ny);
    out[7] = LatticeNode(i, j + 1, k + 1, nx, ny);
}

// Elements of mixed or single types from (type, nodes) lists.
struct ElementList
{
    std::vector<int> types;
    std::vector<std::vector<int>> nodes;
    void Add(int type, std::vector<int> n)
    {
        types.push_back(type);
        nodes.push_back(std::move(n));
    }
};

// A new, referenced element container holding the list; per-element types unless all
// elements share a type and singleType is asked for.
inline WqDataFEMElements* MakeElements(const ElementList& list, bool singleType = false)
{
    int total = 0;
    for (const auto& n : list.nodes)
        total += int(n.size());
    WqDataFEMElements* p = new WqDataFEMElements;
    p->AddRef();
    p->Allocate(int(list.types.size()), total, !singleType, false, false, 0, true);
    if (singleType && !list.types.empty())
        p->SetSingleElementType(list.types[0]);
    int start = 0;
    for (size_t e = 0; e < list.types.size(); ++e)
    {
        if (!singleType)
            p->SetElementType(int(e), list.types[e]);
        p->SetElementStart(int(e), start);
        p->SetElementNodes(int(e), int(list.nodes[e].size()), list.nodes[e].data());
        start += int(list.nodes[e].size());
    }
    return p;
}

// An nx x ny x nz block of hexahedra (single type), referenced.
inline WqDataFEMElements* MakeHexBlock(int nx, int ny, int nz)
{
    const int count = nx * ny * nz;
    WqDataFEMElements* p = new WqDataFEMElements;
    p->AddRef();
    p->Allocate(count, count * 8, false, false, false, 0, true);
    p->SetSingleElementType(9);
    int* nodes = p->GetNodeIndices().GetData();
    int e = 0;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i, ++e)
            {
                p->SetElementStart(e, e * 8);
                HexCorners(i, j, k, nx, ny, nodes + e * 8);
            }
    return p;
}
} // namespace femtest
