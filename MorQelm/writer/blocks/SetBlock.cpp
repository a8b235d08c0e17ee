/*
 * Builds an element set for the format. SetBlock owns one format set block and, for each element
 * block id, one SetItemGroup whose private part points at a group record held by that format
 * block. addItem routes each item to the group of its block id and creates the group on the first
 * item of a new block id. m_groupOfBlock maps block ids to positions in m_itemGroups, which keeps
 * creation order. The group setters write straight into the format record and do nothing when it
 * is missing.
 */
#include "MorQelm/writer/blocks/SetBlock.h"

#include <memory>
#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"
#include "MorQelm/writer/blocks/Convert.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

// ---------------------------------------------------------------------------------------
// Item group

SetItemGroup::SetItemGroup(SetItemGroupPrivate* d) : m_d(d) {}

SetItemGroup::~SetItemGroup()
{
    delete m_d;
}

int SetItemGroup::blockId() const
{
    // Returns -1 when the group has no format record.
    return m_d->m_itemGroup ? m_d->m_itemGroup->blockId : -1;
}

void SetItemGroup::setBlockId(int blockId)
{
    if (m_d->m_itemGroup)
        m_d->m_itemGroup->blockId = blockId;
}

void SetItemGroup::setBlockType(Block::BlockType blockType)
{
    if (m_d->m_itemGroup)
        m_d->m_itemGroup->blockType = Convert::apiQelmBlockTypeFromBinaryId(blockType);
}

void SetItemGroup::addItem(int itemId)
{
    // A failed Add on the format's item list is reported as out of memory, and the item is
    // dropped.
    if (m_d->m_itemGroup && !m_d->m_itemGroup->items.Add(itemId))
        QELM_API_ERROR(gzn::String("Out of memory while adding an item to the set group of block %1.").arg(blockId()));
}

QelmSetItemGroup* SetItemGroup::itemGroup() const
{
    return m_d->m_itemGroup;
}

// ---------------------------------------------------------------------------------------
// Set block

SetBlock::SetBlock(int blockId, bool itemsSpecifiedAsIds) : Block(blockId), m_d(new SetBlockPrivate)
{
    // Made without throwing. If this fails, the setters below do nothing, addItem returns at once
    // and qelmBlock returns null.
    m_d->m_setBlock = new (std::nothrow) QelmSetBlock(nullptr, blockId);
    UG_ASSERT_TEXT(m_d->m_setBlock.notNull(), "m_setBlock", nullptr);
    if (m_d->m_setBlock.notNull())
        m_d->m_setBlock->SetItemsSpecifiedAsIDs(itemsSpecifiedAsIds);
}

SetBlock::~SetBlock()
{
    delete m_d;
}

void SetBlock::setSetId(int setId)
{
    if (m_d->m_setBlock.notNull())
        m_d->m_setBlock->SetSetID(setId);
}

void SetBlock::setName(const mor::Str& name)
{
    if (m_d->m_setBlock.notNull())
        m_d->m_setBlock->SetName(ug::toWqString(name));
}

void SetBlock::addItem(int itemId, int blockId)
{
    QelmSetBlock* block = m_d->m_setBlock.get();
    if (!block)
        return;
    // An item of a known block id goes to that block's existing group, so items of one block stay
    // together whatever order they arrive in.
    const auto found = m_d->m_groupOfBlock.find(blockId);
    if (found != m_d->m_groupOfBlock.end()) {
        m_d->m_itemGroups[found->second]->addItem(itemId);
        return;
    }
    try {
        std::unique_ptr<QelmSetItemGroup> record(new QelmSetItemGroup());
        std::unique_ptr<SetItemGroupPrivate> d(new SetItemGroupPrivate());
        d->m_setBlock = block;
        d->m_itemGroup = record.get();
        PtrRef<SetItemGroup> group(new SetItemGroup(d.release()));
        // Every set of the format holds elements, so the groups name element blocks.
        const bool elements = Convert::binaryIdFromSetItemType(block->GetItemType()) == ELEMENT_ITEMS;
        group->setBlockType(elements ? Block::ELEMENTS : Block::INVALID_BLOCK);
        // Reserving first means the push_back after AddItemGroup needs no reallocation once the
        // format block holds the record. The index recorded for blockId is the position the group
        // will take.
        m_d->m_itemGroups.reserve(m_d->m_itemGroups.size() + 1);
        m_d->m_groupOfBlock.emplace(blockId, m_d->m_itemGroups.size());
        // The record is handed to the format block here. If the block refuses it, the index entry
        // is removed, so a later item of this block tries again.
        if (!block->AddItemGroup(record.release())) {
            m_d->m_groupOfBlock.erase(blockId);
            return;
        }
        m_d->m_itemGroups.push_back(group);
        // The id and the first item are written only after the group is listed, through the same
        // record the format block now holds.
        group->setBlockId(blockId);
        group->addItem(itemId);
    } catch (const std::bad_alloc&) {
        QELM_API_ERROR(gzn::String("Out of memory while adding an item to set block (block id %1).").arg(this->blockId()));
    }
}

size_t SetBlock::itemGroupCount() const
{
    return m_d->m_itemGroups.size();
}

SetItemGroup* SetBlock::itemGroup(size_t index) const
{
    return index < m_d->m_itemGroups.size() ? m_d->m_itemGroups[index].get() : nullptr;
}

QelmBlock* SetBlock::qelmBlock() const
{
    return m_d->m_setBlock.get();
}

} // namespace qelm
} // namespace mor
