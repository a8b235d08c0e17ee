/*
 * Keeps the API id of a block and makes the base check that Database::writeBlock runs before
 * writing.
 */
#include "MorQelm/writer/blocks/Block.h"

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"

namespace mor {
namespace qelm {

Block::Block(int blockId) : m_pimpl(new BlockPrivate(blockId))
{
    if (blockId < 0)
        QELM_API_ERROR(gzn::String("Negative block id %1 supplied.").arg(blockId));
}

Block::~Block()
{
    delete m_pimpl;
}

int Block::blockId() const
{
    return m_pimpl->m_blockId;
}

bool Block::checkValidity() const
{
    // Repeats the constructor's test, so a negative id is logged at construction and again at
    // every write attempt.
    if (m_pimpl->m_blockId < 0) {
        QELM_API_ERROR(gzn::String("Negative block id %1 supplied.").arg(m_pimpl->m_blockId));
        return false;
    }
    return true;
}

} // namespace qelm
} // namespace mor
