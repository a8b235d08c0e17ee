#pragma once

#include "LibUnstructGrid/base/WqVector.h"

// Rewrites the node indices so that every reference to a node that sits at the same
// position as other nodes (within the relative double tolerance) points to one
// representative, the first of its run in position order. Coordinates are not changed and
// no node is removed. Indices outside the position list are left as they are.
void WqMergeCoincidentNodes(int* nodeIndices, int indexCount, const WqVector* positions, int positionCount);
