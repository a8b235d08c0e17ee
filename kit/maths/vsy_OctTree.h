#pragma once
// vsy_OctTree: a point octree over a fixed box that stores non-zero integer ids, not
// coordinates. A reader inserts each point's id at the point's position and later asks for
// the ids stored on the path from the root to the deepest cell holding a query point (root
// ids first), as candidates for coincident or nearby points.
//
// A cell holds up to `threshold` ids; an id that finds its cell full passes to the child of
// its octant (a full cell gets its eight children at once). Octant of a point relative to
// a cell's centre: bit 0 when x >= centre x, bit 1 for y, bit 2 for z; its box is the upper
// half [centre, max] on the axes whose bit is set, the lower half [min, centre] otherwise.
// Points outside the box go to the outermost octant on their side. Cells below the root
// come eight at a time from blocks of 65536 cells, each block with one block of
// 65536 * threshold ids, so a tree of millions of points costs few allocations and ids
// never move.
//
// Cells at depth VSY_OCTTREE_MAXDEPTH do not split: their id list grows instead, so
// points that coincide (or lie closer than 2^-32 of the box) cost a bounded descent rather
// than one new level per threshold inserts.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

enum { VSY_OCTTREE_MAXDEPTH = 32 };

struct vsy_OctCell
{
    int count;    // ids held
    int capacity; // ids the array holds: the threshold, more once a deepest cell's list grew
    int* ids;
    vsy_OctCell* children; // null, or eight cells indexed by octant
};

struct vsy_OctTree
{
    int ierr;
    int threshold; // 0 while not defined
    int position;  // next id of the current query cell
    std::int64_t cellsused;
    std::int64_t cellsalloc;
    int numblocks;
    vsy_OctCell** cellblocks;
    int** idblocks;
    double xmin[3]; // the box, enlarged by 0.0001 of its extent at both ends
    double xmax[3];
    double point[3]; // the query point
    double cellmin[3]; // box of the current query cell
    double cellmax[3];
    vsy_OctCell* root;
    vsy_OctCell* current; // the current query cell, null without a query
    int numgrown;         // deepest cells whose id list was reallocated (owned arrays)
    int grownalloc;
    vsy_OctCell** grown;
};

vsy_OctTree* vsy_OctTreeBegin();
void vsy_OctTree_Construct(vsy_OctTree* tree);
void vsy_OctTree_Destruct(vsy_OctTree* tree);
void vsy_OctTreeEnd(vsy_OctTree* tree);
// Defines the box and a fresh empty root, dropping any ids stored before. A threshold
// below 1 is SYS_ERROR_VALUE "threshold= %d"; an axis whose minimum is not below its
// maximum SYS_ERROR_VALUE "xmin[i]= %e, xmax[i]= %e"; a root that cannot be allocated
// SYS_ERROR_MEMORY. A failed Def leaves the tree as it was.
void vsy_OctTreeDef(vsy_OctTree* tree, const double xmin[3], const double xmax[3], int threshold);
// Stores the id (non-zero) at the point. An id equal to the last id of a cell it reaches
// is not stored again. Without Def: SYS_ERROR_OPERATION "Def not called"; when a cell
// block cannot be allocated: SYS_ERROR_MEMORY "id= %d" and the id is not stored.
void vsy_OctTreeInsert(vsy_OctTree* tree, int id, const double point[3]);
// Starts a query at the point (without Def: SYS_ERROR_OPERATION "Def not called").
void vsy_OctTreeRefInit(vsy_OctTree* tree, const double point[3]);
// The next candidate id of the query, 0 at the end (and at once without a query).
void vsy_OctTreeRefNext(vsy_OctTree* tree, int* id);

// Internal steps.
// Gives the full cell its eight children; false (nothing changed) when a block cannot be
// allocated.
bool vsy_OctTree_Split(vsy_OctTree* tree, vsy_OctCell* cell);
int vsy_OctTree_OctantIndex(const double cellmin[3], const double cellmax[3], const double point[3]);
// Narrows the box [boxmin, boxmax] to the octant's box, in place.
void vsy_OctTree_OctantBox(int octant, double boxmin[3], double boxmax[3]);
