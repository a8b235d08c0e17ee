/*
 * Wraps one format node block: reserveNodes empties it and makes room, then addNode appends one
 * node at a time. Whether the block carries node ids is fixed at construction and decides which
 * node ids addNode accepts.
 */
#include "MorQelm/writer/blocks/NodeBlock.h"

#include <climits>
#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"

namespace mor {
namespace qelm {

NodeBlock::NodeBlock(int blockId, bool withNodeIds) : Block(blockId), m_d(new NodeBlockPrivate)
{
    m_d->m_nodeBlock = new (std::nothrow) QelmNodeBlock(nullptr, blockId);
    UG_ASSERT_TEXT(m_d->m_nodeBlock.notNull(), "m_nodeBlock", nullptr);
    m_d->m_withNodeIds = withNodeIds;
}

NodeBlock::~NodeBlock()
{
    delete m_d;
}

bool NodeBlock::reserveNodes(size_t nodeCount)
{
    QelmNodeBlock* block = m_d->m_nodeBlock.get();
    // 0 nodes and counts above INT_MAX are refused without touching the block.
    if (!block || nodeCount < 1 || nodeCount > static_cast<size_t>(INT_MAX))
        return false;
    // The id flag is passed on, so the id list is reserved with the same count as the coordinates.
    return block->Reserve(static_cast<int>(nodeCount), m_d->m_withNodeIds);
}

bool NodeBlock::addNode(float x, float y, float z, int nodeId)
{
    const bool withIds = m_d->m_withNodeIds;
    // Only an assertion; the checks below make the actual refusal.
    UG_ASSERT_TEXT((nodeId >= 0 && withIds) || (nodeId < 0 && !withIds),
                   "((nodeId >= 0) && m_withNodeIds) || ((nodeId < 0) && !m_withNodeIds)", nullptr);
    QelmNodeBlock* block = m_d->m_nodeBlock.get();
    if (!block)
        return false;
    if (nodeId >= 0) {
        // An id is refused when the block takes no ids or when no id list was reserved.
        if (!withIds || !block->HasIDs())
            return false;
    } else if (withIds) {
        return false;
    }
    // Coordinates and ids were reserved with one count: the room check of the coordinates
    // covers both lists.
    return block->AddNode(x, y, z, nodeId);
}

QelmBlock* NodeBlock::qelmBlock() const
{
    return m_d->m_nodeBlock.get();
}

} // namespace qelm
} // namespace mor
