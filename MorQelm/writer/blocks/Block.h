#pragma once
// The base of the blocks a program builds in memory and hands to Database::writeBlock. Each
// block owns one block of the Qelm format (its XML description and data files), made with
// the block's id and attached to a database only while it is written, so one block can be
// written more than once.
//
// Blocks are reference counted: create them with new and hold them through mor::PtrRef.
#include "MorCore/RefCountedObject.h"

class QelmBlock;

namespace mor {
namespace qelm {

class BlockPrivate;

class Block : public mor::RefCountedObject
{
public:
    // The block types of the API; Convert::apiQelmBlockTypeFromBinaryId gives the format's
    // number of each.
    enum BlockType
    {
        NODES = 0,
        ELEMENTS = 1,
        GEOMETRY = 2,
        GEOMETRY_INFO = 3,
        RESULT = 4,
        RESULT_VALUES = 5,
        TRANSFORMATION_RESULT = 6,
        TRANSFORMATION_RESULT_VALUES = 7,
        STATE_INFO = 8,
        SET = 9,
        INVALID_BLOCK = 10
    };

    // A negative id is reported; the block is made all the same (and fails its check).
    explicit Block(int blockId);
    ~Block() override;

    int blockId() const;

    // The weak check that Database::writeBlock makes before writing; failures are logged.
    // Base rule: the block id is not negative.
    virtual bool checkValidity() const;

    // The format block that is written.
    virtual QelmBlock* qelmBlock() const = 0;

private:
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    BlockPrivate* m_pimpl;
};

} // namespace qelm
} // namespace mor
