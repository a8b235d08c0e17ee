/*
 * Implements the grid-function callbacks that serve a KitTestMesh, plus the face-count helper.
 * gridFun builds the table once and binds the mesh as its object. Each callback casts that object
 * back to the mesh and looks up elements by their 1-based number through Find. For an element
 * number out of range, a callback writes a neutral answer: shape -1, zero counts, or zero orders.
 * Face and edge queries on shapes from VIS_SHAPE_TET up go to the element library with zero-based
 * face or edge numbers. Lower shapes answer as their own single face.
 */
#include "kit/tests/KitTestMesh.h"

#include <utility>

#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Maps a 1-based element number to its place in elements. It gives null for 0, for negatives and
// for numbers past the end; with 2 elements, 3 gives null.
const KitTestMesh::Element* Find(void* obj, int element)
{
    auto* mesh = static_cast<KitTestMesh*>(obj);
    if (element < 1 || element > static_cast<int>(mesh->elements.size()))
        return nullptr;
    return &mesh->elements[element - 1];
}

// Type 1 answers the node count and type 4 the element count; any other type answers 0.
void Number(void* obj, int type, int* n)
{
    auto* mesh = static_cast<KitTestMesh*>(obj);
    *n = type == 1 ? mesh->nodeCount : type == 4 ? static_cast<int>(mesh->elements.size()) : 0;
}

void Topology(void* obj, int element, int* shape, int* maxi, int* maxj, int* maxk)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *shape = e ? e->shape : -1;
    *maxi = e ? e->maxi : 0;
    *maxj = e ? e->maxj : 0;
    *maxk = e ? e->maxk : 0;
}

// The nodes array must have room for the element's node count. Nothing is read from e when the
// element is unknown, because *n is then 0.
void ElemNode(void* obj, int element, int* n, int* nodes)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *n = e ? static_cast<int>(e->nodes.size()) : 0;
    for (int k = 0; k < *n; ++k)
        nodes[k] = e->nodes[k];
}

// Largest node count over all elements; an empty mesh gives 0.
void MaxElemNode(void* obj, int* n)
{
    *n = 0;
    for (const KitTestMesh::Element& e : static_cast<KitTestMesh*>(obj)->elements)
        *n = static_cast<int>(e.nodes.size()) > *n ? static_cast<int>(e.nodes.size()) : *n;
}

// Type 1 counts nodes, 2 edges and 3 faces through the shape functions or KitTestFaceCount; other
// types leave 0.
void ElemNum(void* obj, int type, int element, int* n)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *n = 0;
    if (!e)
        return;
    if (type == 1)
        vis_ShapeNumNode(e->shape, e->maxi, e->maxj, e->maxk, n);
    else if (type == 2)
        vis_ShapeNumEdge(e->shape, e->maxi, n);
    else if (type == 3)
        *n = KitTestFaceCount(e->shape);
}

void ElemTopo(void* obj, int type, int element, int no, int* shape, int* maxi, int* maxj)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *shape = -1;
    *maxi = *maxj = 0;
    if (!e)
        return;
    // Face numbers arrive from 1, and the element library takes them from 0, hence no - 1.
    if (type == 3 && e->shape >= VIS_SHAPE_TET) {
        vis_ShapeFaceTopo(e->shape, e->maxi, e->maxj, e->maxk, no - 1, shape, maxi, maxj);
    } else if (type == 3) {
        *shape = e->shape;
        *maxi = e->maxi;
        *maxj = e->maxj;
    } else if (type == 2) {
        *shape = VIS_SHAPE_LINE;
        // An edge always reports the line shape; its maxi is filled by vis_ShapeEdgeNum for edge
        // no - 1, and maxj stays 0.
        vis_ShapeEdgeNum(e->shape, e->maxi, e->maxj, e->maxk, no - 1, maxi);
    }
}

// Element-local numbers (from 1) of face or edge no.
void ElemCnn(void* obj, int type, int element, int no, int* n, int* local)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *n = 0;
    if (!e)
        return;
    if (type == 3 && e->shape >= VIS_SHAPE_TET) {
        vis_ShapeFaceNode(e->shape, e->maxi, e->maxj, e->maxk, no - 1, n, local);
    } else if (type == 3) {
        *n = static_cast<int>(e->nodes.size());
        // The element's own face lists local numbers 0..n-1, so the shared increment below makes
        // them 1..n, like the library branches.
        for (int k = 0; k < *n; ++k)
            local[k] = k;
    } else if (type == 2) {
        vis_ShapeEdgeNode(e->shape, e->maxi, e->maxj, e->maxk, no - 1, n, local);
    }
    // Shifts every branch's local numbers to count from 1; for example 0, 1, 2 becomes 1, 2, 3.
    // When *n is 0, nothing is touched.
    for (int k = 0; k < *n; ++k)
        ++local[k];
}

void NumElemNode(void* obj, int element, int* n)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *n = e ? static_cast<int>(e->nodes.size()) : 0;
}

void NumEIP(void* obj, int element, int* n)
{
    const KitTestMesh::Element* e = Find(obj, element);
    *n = e ? e->eip : 0;
}

// The table stores one generic pointer type, so each callback must be called back with the exact
// signature it was written with.
template <typename F> vis_GridFunc Fn(F* f)
{
    return reinterpret_cast<vis_GridFunc>(f);
}

} // namespace

int KitTestFaceCount(int shape)
{
    switch (shape) {
    case VIS_SHAPE_TET:
        return 4;
    case VIS_SHAPE_PYR:
    case VIS_SHAPE_WED:
        return 5;
    case VIS_SHAPE_HEX:
        return 6;
    // Surface shapes count as one face; lines and unknown shapes count none.
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD:
        return 1;
    default:
        return 0;
    }
}

KitTestMesh::KitTestMesh(int nodes) : nodeCount(nodes) {}

KitTestMesh::~KitTestMesh()
{
    // The table lives only as long as the mesh, so pointers handed out by gridFun become invalid
    // after destruction.
    vis_GridFunEnd(table);
}

int KitTestMesh::add(int shape, int maxi, std::vector<int> nodes, int integrationPoints, int maxj, int maxk)
{
    // Elements are only appended, so a returned number stays valid for the mesh's life.
    elements.push_back(Element{shape, maxi, maxj, maxk, std::move(nodes), integrationPoints});
    return static_cast<int>(elements.size());
}

vis_GridFun* KitTestMesh::gridFun()
{
    // Only one table is made per mesh. Callbacks read the mesh at call time, so elements added
    // after this still show through the same table.
    if (table)
        return table;
    table = vis_GridFunBegin();
    // The table holds this pointer, so the mesh must stay in place while the table is in use.
    vis_GridFunSetObj(table, this);
    vis_GridFunSet(table, VIS_GRIDFUN_NUMBER, Fn(&Number));
    vis_GridFunSet(table, VIS_GRIDFUN_TOPOLOGY, Fn(&Topology));
    vis_GridFunSet(table, VIS_GRIDFUN_ELEMNODE, Fn(&ElemNode));
    vis_GridFunSet(table, VIS_GRIDFUN_MAXELEMNODE, Fn(&MaxElemNode));
    vis_GridFunSet(table, VIS_GRIDFUN_ELEMNUM, Fn(&ElemNum));
    vis_GridFunSet(table, VIS_GRIDFUN_ELEMTOPO, Fn(&ElemTopo));
    vis_GridFunSet(table, VIS_GRIDFUN_ELEMCNN, Fn(&ElemCnn));
    vis_GridFunSet(table, VIS_GRIDFUN_NUMELEMNODE, Fn(&NumElemNode));
    vis_GridFunSet(table, VIS_GRIDFUN_NUMEIP, Fn(&NumEIP));
    return table;
}
