#pragma once
// A small mesh behind a grid-function table, for tests of kit objects that reach a mesh
// only through grid functions (result states, element data, load cases). It answers the
// slots those objects ask: 1 entity counts, 2 element topology, 3 element nodes, 4 largest
// element, 8 nodes, edges or faces of an element, 10 face or edge topology, 15 local node
// numbers of a face or edge, 20 element node count and 28 integration points; face and
// edge topologies and node lists come from the element library.
//
//   KitTestMesh mesh(8);                              // 8 nodes
//   mesh.add(VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 8);
//   vis_StateSetObject(state, 2070, mesh.gridFun());
//
// The table is made on first use through the kit's allocation hooks and ended with the
// mesh, so a mesh lives inside the test body.
#include <vector>

#include "kit/model/connect/vis_GridFun.h"

class KitTestMesh
{
public:
    explicit KitTestMesh(int nodes);
    ~KitTestMesh();
    KitTestMesh(const KitTestMesh&) = delete;
    KitTestMesh& operator=(const KitTestMesh&) = delete;

    // Adds an element (numbered from 1 in order) with its orders, nodes and integration
    // points; returns its number.
    int add(int shape, int maxi, std::vector<int> nodes, int integrationPoints = 0, int maxj = 0, int maxk = 0);
    vis_GridFun* gridFun();

    struct Element
    {
        int shape, maxi, maxj, maxk;
        std::vector<int> nodes;
        int eip;
    };
    int nodeCount;
    std::vector<Element> elements;

private:
    vis_GridFun* table = nullptr;
};

// Faces of a shape as the tests' meshes count them (a surface is its own single face).
int KitTestFaceCount(int shape);
