#pragma once
// A block of node coordinates, with or without one id per node.
#include <cstddef>

#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class NodeBlockPrivate;

class NodeBlock : public Block
{
public:
    NodeBlock(int blockId, bool withNodeIds);
    ~NodeBlock() override;

    // Empties the block and makes room for exactly nodeCount nodes (and ids); false for 0 or
    // a count the format cannot hold. Nodes can only be added after a reserve.
    bool reserveNodes(size_t nodeCount);
    // Appends a node. nodeId must be >= 0 exactly when the block has node ids. False when the
    // id does not suit the block or the reserved room is used up.
    bool addNode(float x, float y, float z, int nodeId);

    QelmBlock* qelmBlock() const override;

private:
    NodeBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
