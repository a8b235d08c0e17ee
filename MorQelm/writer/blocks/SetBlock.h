#pragma once
// An element set: element ids (or indices) grouped by the element block they belong to.
#include <cstddef>

#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorQelm/writer/blocks/Block.h"

class QelmSetItemGroup;

namespace mor {
namespace qelm {

class SetItemGroupPrivate;
class SetBlockPrivate;

// The items of one element block within a set; made by SetBlock::addItem.
class SetItemGroup : public mor::RefCountedObject
{
public:
    ~SetItemGroup() override;

    int blockId() const;
    void setBlockId(int blockId);
    // Stored as the format's block type number.
    void setBlockType(Block::BlockType blockType);
    void addItem(int itemId);
    // The format's record of the group (it belongs to the set's format block).
    QelmSetItemGroup* itemGroup() const;

private:
    friend class SetBlock;
    SetItemGroup(SetItemGroupPrivate* d);
    SetItemGroup(const SetItemGroup&) = delete;
    SetItemGroup& operator=(const SetItemGroup&) = delete;

    SetItemGroupPrivate* m_d;
};

class SetBlock : public Block
{
public:
    // The kind of the set's items; only element sets are written.
    enum ItemType
    {
        ELEMENT_ITEMS = 0,
        OTHER_ITEMS = 1
    };

    // itemsSpecifiedAsIds: the items are element ids (true) or element indices (false).
    SetBlock(int blockId, bool itemsSpecifiedAsIds);
    ~SetBlock() override;

    void setSetId(int setId);
    void setName(const mor::Str& name);
    // Adds one element of the element block blockId. Groups follow the order in which their
    // block ids first occur; items keep their order; duplicates stay.
    void addItem(int itemId, int blockId);

    size_t itemGroupCount() const;
    // The group at a position; null beyond the count.
    SetItemGroup* itemGroup(size_t index) const;

    QelmBlock* qelmBlock() const override;

private:
    SetBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
