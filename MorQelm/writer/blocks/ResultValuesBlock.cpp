/*
 * Builds one result-values block of the format. The constructor fixes the number of floats per
 * item and whether item ids come with the values. setMapToBlockId names the node or element block
 * that the values follow, and setResultValues fills the format block. The wrapper and its private
 * part share one format block, made at construction; when it could not be allocated, both setters
 * return false and qelmBlock yields null. checkValidity requires a target block id before the base
 * checks run.
 */
#include "MorQelm/writer/blocks/ResultValuesBlock.h"

#include <algorithm>
#include <climits>
#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"

namespace mor {
namespace qelm {

ResultValuesBlock::ResultValuesBlock(int blockId, ResultValueDimension dimension, bool mapToItemIds)
    : Block(blockId), m_d(new ResultValuesBlockPrivate)
{
    // The enum value is the count of floats per item, so it is stored directly as the number of
    // dimensions. Any other value, such as 2, is reported and falls back to 1.
    int floats = static_cast<int>(dimension);
    if (floats != DIM_SCALAR && floats != DIM_VECTOR && floats != DIM_TENSOR) {
        QELM_API_ERROR("Invalid dimension supplied.");
        floats = DIM_SCALAR;
    }
    m_d->m_mapToItemIds = mapToItemIds;
    // Allocated without throwing. When allocation fails, the assert reports it and the block stays
    // null, which every later method checks.
    m_d->m_resultValuesBlock = new (std::nothrow) QelmResultValuesBlock(nullptr, blockId);
    UG_ASSERT_TEXT(m_d->m_resultValuesBlock.notNull(), "m_resultValuesBlock", nullptr);
    if (m_d->m_resultValuesBlock.notNull())
        m_d->m_resultValuesBlock->SetNumDimensions(floats);
}

ResultValuesBlock::~ResultValuesBlock()
{
    delete m_d;
}

bool ResultValuesBlock::setMapToBlockId(int blockId, Block::BlockType blockType)
{
    // Both checks report and return before anything reaches the format block.
    if (blockType != Block::ELEMENTS && blockType != Block::NODES) {
        UG_ASSERT_TEXT(false, "(blockType == Block::ELEMENTS) || (blockType == Block::NODES)", nullptr);
        return false;
    }
    if (blockId < 0) {
        UG_ASSERT_TEXT(false, "blockId >= 0", nullptr);
        return false;
    }
    if (m_d->m_resultValuesBlock.isNull())
        return false;
    m_d->m_resultValuesBlock->SetMapToBlockID(blockId);
    return true;
}

bool ResultValuesBlock::setResultValues(const std::vector<float>& resultValues, const std::vector<int>& mapToItemIds)
{
    // Ids must be present exactly when the block was built with mapToItemIds. A mismatch either
    // way is refused before the format block is touched.
    if (m_d->m_mapToItemIds && mapToItemIds.empty()) {
        UG_ASSERT_TEXT(false, nullptr, "ResultValuesBlock configured to use mapToItemIds, but no IDs provided");
        return false;
    }
    if (!m_d->m_mapToItemIds && !mapToItemIds.empty()) {
        UG_ASSERT_TEXT(false, nullptr, "ResultValuesBlock configured to not use mapToItemIds, but IDs are provided");
        return false;
    }
    if (resultValues.empty()) {
        UG_ASSERT_TEXT(false, "!resultValues.empty()", nullptr);
        return false;
    }
    QelmResultValuesBlock* block = m_d->m_resultValuesBlock.get();
    if (!block)
        return false;
    const size_t n = resultValues.size();
    const size_t ids = mapToItemIds.size();
    // These count checks only report. Execution continues, and the item count below trims whatever
    // does not fit.
    switch (block->GetNumDimensions()) {
    case 1:
        UG_ASSERT_TEXT(ids == 0 || ids == n, "mapToItemIds.empty() || mapToItemIds.size() == resultValues.size()", nullptr);
        break;
    case 3:
        UG_ASSERT_TEXT(n % 3 == 0, "resultValues.size() % 3 == 0", nullptr);
        UG_ASSERT_TEXT(ids == 0 || ids * 3 == n, "mapToItemIds.empty() || mapToItemIds.size() * 3 == resultValues.size()", nullptr);
        break;
    case 6:
        UG_ASSERT_TEXT(n % 6 == 0, "resultValues.size() % 6 == 0", nullptr);
        UG_ASSERT_TEXT(ids == 0 || ids * 6 == n, "mapToItemIds.empty() || mapToItemIds.size() * 6 == resultValues.size()", nullptr);
        break;
    default:
        break;
    }
    // The whole items that both lists cover replace everything the block held: values and
    // ids always describe the same items, and nothing is read beyond either list.
    const size_t dimension = static_cast<size_t>(block->GetNumDimensions());
    // Example: dimension 3 with 10 floats and 4 ids gives 10 / 3 = 3 items, and min(3, 4) = 3, so
    // 9 floats and the first 3 ids are stored. Without ids, 7 floats give 2 items and 6 floats.
    size_t items = n / dimension;
    if (m_d->m_mapToItemIds)
        items = std::min(items, ids);
    // The count is passed to SetValues as an int, hence the INT_MAX limit. Fewer floats than one
    // item (for example 2 floats at dimension 3) gives zero items. Both cases release the old
    // data, so nothing stale remains, and return false.
    if (items == 0 || items * dimension > static_cast<size_t>(INT_MAX)) {
        block->ReleaseData();
        return false;
    }
    if (!block->SetValues(resultValues.data(), static_cast<int>(items * dimension),
                          m_d->m_mapToItemIds ? mapToItemIds.data() : nullptr)) {
        // On failure the block's data is released as well, so the block never keeps the previous
        // values.
        block->ReleaseData();
        QELM_API_ERROR(gzn::String("Out of memory while storing the values of result values block (block id %1).").arg(blockId()));
        return false;
    }
    return true;
}

bool ResultValuesBlock::checkValidity() const
{
    const QelmResultValuesBlock* block = m_d->m_resultValuesBlock.get();
    // A negative target id counts as not set. This is checked before the base-class checks.
    if (!block || block->GetMapToBlockID() < 0) {
        QELM_API_ERROR(gzn::String("Target block id for mapping not set on result values block (block id %1)").arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

QelmBlock* ResultValuesBlock::qelmBlock() const
{
    return m_d->m_resultValuesBlock.get();
}

} // namespace qelm
} // namespace mor
