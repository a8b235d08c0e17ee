#pragma once
// The values of one result on the items of one node or element block in one state.
#include <vector>

#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class ResultValuesBlockPrivate;

class ResultValuesBlock : public Block
{
public:
    // Floats per value item.
    enum ResultValueDimension
    {
        DIM_SCALAR = 1,
        DIM_VECTOR = 3,
        DIM_TENSOR = 6
    };

    // mapToItemIds: the values come with one item id per value item. Another dimension than
    // 1, 3 or 6 is reported and taken as 1.
    ResultValuesBlock(int blockId, ResultValueDimension dimension, bool mapToItemIds);
    ~ResultValuesBlock() override;

    // The node block (Block::NODES) or element block (Block::ELEMENTS) whose items the values
    // follow. False for another type or a negative id.
    bool setMapToBlockId(int blockId, Block::BlockType blockType);

    // Replaces the values (and the ids) wholly. Ids must be given exactly when the block was
    // made with mapToItemIds, and values must not be empty. Counts that do not fit the
    // dimension (or the ids) are reported, and the whole items that both lists cover are
    // stored; nothing is read beyond either list.
    bool setResultValues(const std::vector<float>& resultValues, const std::vector<int>& mapToItemIds);

    // Also fails while the target block id is not set.
    bool checkValidity() const override;
    QelmBlock* qelmBlock() const override;

private:
    ResultValuesBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
