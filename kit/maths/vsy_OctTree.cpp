/*
 * Builds and queries the point octree of ids. Def sets the enlarged box and a root with threshold
 * slots. Insert walks from the root towards the point's octant, stores the id in the first cell
 * with room and splits full cells through Split. RefInit and repeated RefNext calls walk the same
 * octant path for a query point and hand out each cell's ids in order. Child cells and their id
 * slots come from the last block, eight at a time; the root's list and any grown deepest-cell
 * lists are separate allocations that FreeCells frees through the root and the grown array. Insert
 * and the query need Def first.
 */
#include "kit/maths/vsy_OctTree.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// A multiple of 8, so the eight children of a split always fit in the current block and blocks
// fill exactly.
const int kBlockCells = 65536;

// Frees every cell, block and id list; the tree keeps its threshold and box.
void FreeCells(vsy_OctTree* tree)
{
    // Grown cells own their id arrays; every other cell's ids point into an id block, which is
    // freed below.
    for (int i = 0; i < tree->numgrown; ++i)
        vsy_Free(tree->grown[i]->ids);
    vsy_Free(tree->grown);
    tree->grown = nullptr;
    tree->numgrown = 0;
    tree->grownalloc = 0;
    for (int i = 0; i < tree->numblocks; ++i) {
        vsy_Free(tree->cellblocks[i]);
        vsy_Free(tree->idblocks[i]);
    }
    vsy_Free(tree->cellblocks);
    vsy_Free(tree->idblocks);
    tree->cellblocks = nullptr;
    tree->idblocks = nullptr;
    tree->numblocks = 0;
    tree->cellsused = 0;
    tree->cellsalloc = 0;
    // The root sits at depth 0 and never reaches the depth limit, so its list is the
    // threshold-sized array from Def.
    if (tree->root) {
        vsy_Free(tree->root->ids);
        vsy_Free(tree->root);
    }
    tree->root = nullptr;
    tree->current = nullptr;
    tree->position = 0;
}

void EmptyCell(vsy_OctCell* cell, int* ids, int capacity)
{
    cell->count = 0;
    cell->capacity = capacity;
    cell->ids = ids;
    cell->children = nullptr;
}

// Doubles the id list of a full cell at the depth limit. The first growth moves the ids out
// of the block's id array into an array of the cell's own, remembered for freeing.
bool GrowList(vsy_OctTree* tree, vsy_OctCell* cell)
{
    // Doubling a capacity from here on would overflow int.
    if (cell->capacity >= INT_MAX / 2 + 1)
        return false;
    const int capacity = cell->capacity * 2;
    // A capacity equal to the threshold means the list still lies in a block. For example, with
    // threshold 4, the first growth copies 4 ids into a new array of 8 and records the cell; the
    // next growth reallocates that array to 16.
    const bool owned = cell->capacity > tree->threshold;
    if (owned) {
        int* ids = static_cast<int*>(vsy_ReallocArray(cell->ids, capacity, sizeof(int)));
        if (!ids)
            return false;
        cell->ids = ids;
        cell->capacity = capacity;
        return true;
    }
    if (tree->numgrown == tree->grownalloc) {
        const int n = tree->grownalloc ? 2 * tree->grownalloc : 16;
        auto* grown = static_cast<vsy_OctCell**>(vsy_ReallocArray(tree->grown, n, sizeof(vsy_OctCell*)));
        if (!grown)
            return false;
        tree->grown = grown;
        tree->grownalloc = n;
    }
    int* ids = static_cast<int*>(vsy_MallocArray(capacity, sizeof(int)));
    if (!ids)
        return false;
    std::memcpy(ids, cell->ids, static_cast<std::size_t>(cell->count) * sizeof(int));
    cell->ids = ids;
    cell->capacity = capacity;
    tree->grown[tree->numgrown++] = cell;
    return true;
}

} // namespace

vsy_OctTree* vsy_OctTreeBegin()
{
    vsy_OctTree* tree = static_cast<vsy_OctTree*>(vsy_Malloc(sizeof(vsy_OctTree)));
    // On a null allocation Construct reports the memory error, and the null pointer is returned.
    vsy_OctTree_Construct(tree);
    return tree;
}

void vsy_OctTree_Construct(vsy_OctTree* tree)
{
    if (!tree) {
        vsy_ErrorReport("OctTree", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    std::memset(tree, 0, sizeof(vsy_OctTree));
}

void vsy_OctTree_Destruct(vsy_OctTree* tree)
{
    FreeCells(tree);
    // A root of null, left by FreeCells, makes Insert and RefInit report "Def not called".
    tree->threshold = 0;
}

void vsy_OctTreeEnd(vsy_OctTree* tree)
{
    if (!tree)
        return;
    vsy_OctTree_Destruct(tree);
    vsy_Free(tree);
}

void vsy_OctTreeDef(vsy_OctTree* tree, const double xmin[3], const double xmax[3], int threshold)
{
    if (threshold <= 0) {
        tree->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_OctTreeDef", SYS_ERROR_VALUE, "threshold= %d", threshold);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // The negated comparison also rejects NaN bounds.
        if (!(xmin[i] < xmax[i])) {
            tree->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf("vsy_OctTreeDef", SYS_ERROR_VALUE, "xmin[%d]= %e, xmax[%d]= %e", i, xmin[i], i, xmax[i]);
            return;
        }
    }
    // The new root is made before the old cells go, so that a failure keeps the tree.
    vsy_OctCell* root = static_cast<vsy_OctCell*>(vsy_Malloc(sizeof(vsy_OctCell)));
    int* ids = static_cast<int*>(vsy_MallocArray(threshold, sizeof(int)));
    if (!root || !ids) {
        vsy_Free(root);
        vsy_Free(ids);
        tree->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_OctTreeDef", SYS_ERROR_MEMORY, "threshold= %d", threshold);
        return;
    }
    FreeCells(tree);
    tree->threshold = threshold;
    for (int i = 0; i < 3; ++i) {
        // For example, a box of 0..10 is stored as -0.001..10.001, so points on the given faces
        // lie strictly inside.
        const double extent = xmax[i] - xmin[i];
        tree->xmin[i] = xmin[i] - extent * 0.0001;
        tree->xmax[i] = xmax[i] + extent * 0.0001;
    }
    EmptyCell(root, ids, threshold);
    tree->root = root;
}

bool vsy_OctTree_Split(vsy_OctTree* tree, vsy_OctCell* cell)
{
    // Because blocks hold a multiple of 8 cells, equality means the last block is full, or that
    // none exists yet.
    if (tree->cellsused == tree->cellsalloc) {
        // One block of cells and its ids; the id count is 64-bit and a block that cannot
        // be had is refused rather than wrapped.
        auto* cells = static_cast<vsy_OctCell*>(vsy_MallocArray(kBlockCells, sizeof(vsy_OctCell)));
        int* ids = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(kBlockCells) * tree->threshold, sizeof(int)));
        auto* cellblocks = cells && ids && tree->numblocks < INT_MAX
                               ? static_cast<vsy_OctCell**>(vsy_ReallocArray(tree->cellblocks, tree->numblocks + 1LL, sizeof(vsy_OctCell*)))
                               : nullptr;
        // Kept at once because the reallocation may have freed the old array; on the failure below
        // numblocks is unchanged, so the extra slot stays unused.
        if (cellblocks)
            tree->cellblocks = cellblocks;
        auto* idblocks = cellblocks ? static_cast<int**>(vsy_ReallocArray(tree->idblocks, tree->numblocks + 1LL, sizeof(int*))) : nullptr;
        if (!idblocks) {
            vsy_Free(cells);
            vsy_Free(ids);
            return false;
        }
        tree->idblocks = idblocks;
        tree->cellblocks[tree->numblocks] = cells;
        tree->idblocks[tree->numblocks] = ids;
        ++tree->numblocks;
        tree->cellsalloc += kBlockCells;
    }
    // For example, with threshold 3 and cellsused 65544, the children start at cell 8 of block 1,
    // and child k's ids start at offset 24 + 3k of that block's ids.
    const int local = static_cast<int>(tree->cellsused % kBlockCells);
    vsy_OctCell* children = tree->cellblocks[tree->numblocks - 1] + local;
    int* ids = tree->idblocks[tree->numblocks - 1] + static_cast<std::int64_t>(local) * tree->threshold;
    for (int k = 0; k < 8; ++k)
        EmptyCell(children + k, ids + static_cast<std::int64_t>(k) * tree->threshold, tree->threshold);
    tree->cellsused += 8;
    cell->children = children;
    return true;
}

int vsy_OctTree_OctantIndex(const double cellmin[3], const double cellmax[3], const double point[3])
{
    int octant = 0;
    for (int i = 0; i < 3; ++i) {
        // A coordinate on the centre goes to the upper half. For example, in the cell 0..2 on
        // every axis, the point (1.5, 0.5, 1) sets bits 0 and 2 and gives octant 5.
        if (point[i] >= 0.5 * (cellmin[i] + cellmax[i]))
            octant |= 1 << i;
    }
    return octant;
}

void vsy_OctTree_OctantBox(int octant, double boxmin[3], double boxmax[3])
{
    for (int i = 0; i < 3; ++i) {
        const double centre = 0.5 * (boxmin[i] + boxmax[i]);
        if (octant & (1 << i))
            boxmin[i] = centre;
        else
            boxmax[i] = centre;
    }
}

void vsy_OctTreeInsert(vsy_OctTree* tree, int id, const double point[3])
{
    if (!tree->root) {
        tree->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vsy_OctTreeInsert", SYS_ERROR_OPERATION, "Def not called");
        return;
    }
    double boxmin[3] = {tree->xmin[0], tree->xmin[1], tree->xmin[2]};
    double boxmax[3] = {tree->xmax[0], tree->xmax[1], tree->xmax[2]};
    vsy_OctCell* cell = tree->root;
    // depth counts levels below the root; a full cell at depth 32 grows its list instead of
    // splitting.
    for (int depth = 0;; ++depth) {
        // Only a cell's last id is compared. Inserting the same id at the same point twice in a
        // row stops at the cell where it was first stored, but an id stored earlier and then
        // followed by others is stored again.
        if (cell->count > 0 && cell->ids[cell->count - 1] == id)
            return;
        if (cell->count < cell->capacity) {
            cell->ids[cell->count++] = id;
            return;
        }
        if (depth == VSY_OCTTREE_MAXDEPTH) {
            if (!GrowList(tree, cell))
                break;
            cell->ids[cell->count++] = id;
            return;
        }
        // A full cell that already has children reuses them.
        if (!cell->children && !vsy_OctTree_Split(tree, cell))
            break;
        const int octant = vsy_OctTree_OctantIndex(boxmin, boxmax, point);
        vsy_OctTree_OctantBox(octant, boxmin, boxmax);
        cell = cell->children + octant;
    }
    // Reached only by a failed growth or split; the id is then not stored.
    tree->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReportf("vsy_OctTreeInsert", SYS_ERROR_MEMORY, "id= %d", id);
}

void vsy_OctTreeRefInit(vsy_OctTree* tree, const double point[3])
{
    if (!tree->root) {
        tree->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vsy_OctTreeRefInit", SYS_ERROR_OPERATION, "Def not called");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        tree->point[i] = point[i];
        tree->cellmin[i] = tree->xmin[i];
        tree->cellmax[i] = tree->xmax[i];
    }
    tree->current = tree->root;
    tree->position = 0;
}

void vsy_OctTreeRefNext(vsy_OctTree* tree, int* id)
{
    *id = 0;
    // Ids pass to children only when a cell is full, so a reached cell with count 0 has no
    // children and nothing deeper; the loop then ends with id 0. Further calls after the end keep
    // returning 0, because the state stays as it is.
    for (vsy_OctCell* cell = tree->current; cell && cell->count > 0; cell = tree->current) {
        if (tree->position < cell->count) {
            *id = cell->ids[tree->position++];
            return;
        }
        if (!cell->children)
            return;
        // The same octant choice as Insert, so the walk reaches every cell where an id inserted at
        // this point could have been stored, root ids first.
        const int octant = vsy_OctTree_OctantIndex(tree->cellmin, tree->cellmax, tree->point);
        vsy_OctTree_OctantBox(octant, tree->cellmin, tree->cellmax);
        tree->current = cell->children + octant;
        tree->position = 0;
    }
}
