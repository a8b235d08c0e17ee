/*
 * Merges coincident nodes in a connectivity list. Node indices are sorted by position, each node
 * equal to its predecessor in that order is mapped to the first node of its run, and then every
 * in-range index is rewritten to that representative.
 */
#include "LibUnstructGrid/fem/WqOMergeNodes.h"

#include <new>
#include <vector>

#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/storage/WqOSort.h"

void WqMergeCoincidentNodes(int* nodeIndices, int indexCount, const WqVector* positions, int positionCount)
{
    if (!nodeIndices || !positions || indexCount <= 0 || positionCount <= 0)
        return;
    try
    {
        std::vector<int> order(static_cast<size_t>(positionCount));
        const int axisOrder[3] = {0, 1, 2};
        WqSortVectorIndex(positions, order.data(), positionCount, axisOrder);

        std::vector<int> representative(size_t(positionCount), -1);
        for (int i = 1; i < positionCount; ++i)
        {
            const int a = order[i - 1];
            const int b = order[i];
            const WqVector& pa = positions[a];
            const WqVector& pb = positions[b];
            // Only neighbours in sort order are compared. For a run a, b, c of equal points, b
            // gets a and c takes b's representative, so all three map to a.
            if (WqIsEqual(pa.x, pb.x) && WqIsEqual(pa.y, pb.y) && WqIsEqual(pa.z, pb.z))
                representative[b] = representative[a] >= 0 ? representative[a] : a;
        }
        for (int i = 0; i < indexCount; ++i)
        {
            const int node = nodeIndices[i];
            if (node >= 0 && node < positionCount && representative[node] >= 0)
                nodeIndices[i] = representative[node];
        }
    }
    catch (const std::bad_alloc&)
    {
        // Without room for the tables the connectivity stays unmerged.
    }
}
