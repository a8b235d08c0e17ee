/*
 * Builds the geometry block, whose id is fixed at 1: for each state id and geometry index, a list
 * of element blocks that form the parts. addElementBlockForState finds or creates the record of a
 * state, reports repeated block or part ids, and appends the reference. checkValidity compares
 * every state against the first one added, index by index and part by part. The geometry count is
 * fixed at construction and bounds every geometry index.
 */
#include "MorQelm/writer/blocks/GeometryBlock.h"

#include <climits>
#include <memory>
#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"

namespace mor {
namespace qelm {

// Shared with GeometryInfoBlock: a count above INT_MAX is reported and becomes 0.
int formatGeometryCount(size_t count)
{
    UG_ASSERT_TEXT(count <= static_cast<size_t>(INT_MAX), "geometryCountPerState <= INT_MAX", nullptr);
    return count <= static_cast<size_t>(INT_MAX) ? static_cast<int>(count) : 0;
}

GeometryBlock::GeometryBlock(size_t geometryCountPerState) : Block(1), m_d(new GeometryBlockPrivate)
{
    // Only reported; with a count of 0 every later geometry index is out of range, so nothing can
    // be added.
    UG_ASSERT_TEXT(geometryCountPerState > 0, "geometryCountPerState > 0", "geometryCountPerState cannot be 0");
    const int count = formatGeometryCount(geometryCountPerState);
    // The clamped count is stored, so the index check below uses the same bound as the format
    // block.
    m_d->m_geometryCountPerState = static_cast<size_t>(count);
    m_d->m_geometryBlock = new (std::nothrow) QelmGeometryBlock(nullptr, 1);
    UG_ASSERT_TEXT(m_d->m_geometryBlock.notNull(), "m_geometryBlock", nullptr);
    if (m_d->m_geometryBlock.notNull())
        m_d->m_geometryBlock->SetGeometryCountPerState(count);
}

GeometryBlock::~GeometryBlock()
{
    delete m_d;
}

size_t GeometryBlock::geometryCountPerState() const
{
    return m_d->m_geometryCountPerState;
}

bool GeometryBlock::addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId)
{
    const size_t count = m_d->m_geometryCountPerState;
    // The index must be below the count: with 3 geometries, indices 0..2 pass and 3 fails.
    if (geometryIndex >= count) {
        UG_ASSERT_TEXT(false, "geometryIndex < geometryCountPerState()",
                       gzn::String("Invalid geometry index: %1. This geometry block has %2 geometry(ies).")
                           .arg(static_cast<unsigned long long>(geometryIndex))
                           .arg(static_cast<unsigned long long>(count))
                           .toStdString()
                           .c_str());
        return false;
    }
    // Both checks only report; negative ids go on to be stored.
    UG_ASSERT_TEXT(elementBlockId >= 0, "elementBlockId >= 0", "elementBlockId cannot be negative.");
    UG_ASSERT_TEXT(stateId >= 0, "stateId >= 0", "stateId cannot be negative.");
    QelmGeometryBlock* block = m_d->m_geometryBlock.get();
    if (!block)
        return false;
    // Fits in int, since it is below count, which is at most INT_MAX.
    const int index = static_cast<int>(geometryIndex);

    // The record of exactly this state id.
    QelmGeometryState* state = nullptr;
    // Linear search over the state records; the loop stops at the first match.
    for (int i = 0; i < block->GetNumStateGeometries() && !state; ++i)
        if (block->GetStateGeometry(i)->GetStateID() == stateId)
            state = block->GetStateGeometry(i);
    if (!state) {
        // A record whose geometry count differs from count could not make room for its geometries
        // and is dropped.
        std::unique_ptr<QelmGeometryState> made(new (std::nothrow) QelmGeometryState(stateId, static_cast<int>(count)));
        // AddStateGeometry takes the record over, also when it refuses it.
        if (!made || made->GetGeometryCount() != static_cast<int>(count))
            return false;
        // The pointer is taken before release, so the record stays usable once the block owns it.
        state = made.get();
        if (!block->AddStateGeometry(made.release()))
            return false;
    }

    // Only element references of this index are compared; a match is logged, and the reference is
    // still added below.
    for (int i = 0; i < state->GetNumBlockRefs(index); ++i) {
        const QelmBlockRef ref = state->GetBlockRef(index, i);
        if (ref.blockType != QELM_BLOCK_ELEMENTS)
            continue;
        // A repeated block id is reported first; part id -1 means no part id, so several -1 parts
        // are never reported.
        if (ref.blockId == elementBlockId)
            QELM_API_ERROR(gzn::String("Found existing part with same block id (%1).").arg(elementBlockId));
        else if (ref.partId == partId && partId != -1)
            QELM_API_ERROR(gzn::String("Found existing part with same part id (%1).").arg(partId));
    }

    QelmBlockRef part;
    // Any negative part id is stored as -1, e.g. -5 becomes -1.
    part.partId = partId < 0 ? -1 : partId;
    part.blockId = elementBlockId;
    part.blockType = QELM_BLOCK_ELEMENTS;
    const bool added = state->AddBlockRef(index, part);
    UG_ASSERT_TEXT(added, "geoPart", nullptr);
    return added;
}

bool GeometryBlock::addElementBlock(size_t geometryIndex, int elementBlockId, int partId)
{
    // State 1 is the state id used when a single state describes the geometry.
    return addElementBlockForState(geometryIndex, elementBlockId, 1, partId);
}

bool GeometryBlock::checkValidity() const
{
    const QelmGeometryBlock* block = m_d->m_geometryBlock.get();
    // At least one state record is required.
    if (!block || block->GetNumStateGeometries() == 0) {
        QELM_API_ERROR("No states defined in geometry block, at least one state definition is required.");
        return false;
    }
    const int count = static_cast<int>(m_d->m_geometryCountPerState);
    const int states = block->GetNumStateGeometries();
    // Every state, the first included, is compared with the first one; state 1 with part ids 3, 5
    // and state 2 with 5, 3 fails at part index 0 with a part id error.
    const QelmGeometryState* reference = block->GetStateGeometry(0);
    for (int g = 0; g < count; ++g) {
        const int referenceParts = reference->GetNumBlockRefs(g);
        for (int s = 0; s < states; ++s) {
            const QelmGeometryState* state = block->GetStateGeometry(s);
            const int parts = state->GetNumBlockRefs(g);
            if (parts != referenceParts) {
                QELM_API_ERROR(gzn::String("Part count error: state id %1 defines %2 parts, whereas previous states defined %3 parts.")
                                   .arg(state->GetStateID())
                                   .arg(parts)
                                   .arg(referenceParts));
                return false;
            }
            for (int p = 0; p < parts; ++p) {
                const int partId = state->GetBlockRef(g, p).partId;
                const int referencePartId = reference->GetBlockRef(g, p).partId;
                if (partId != referencePartId) {
                    QELM_API_ERROR(gzn::String("Part id error: state id %1 defines part id %2 for part at index %3, whereas previous states defined part id %4.")
                                       .arg(state->GetStateID())
                                       .arg(partId)
                                       .arg(p)
                                       .arg(referencePartId));
                    return false;
                }
            }
        }
    }
    // Only an assertion; its outcome does not change the result.
    for (int s = 0; s < states; ++s)
        UG_ASSERT_TEXT(block->GetStateGeometry(s)->GetGeometryCount() == count,
                       "state->GetGeometryCountPerState() == geometryCount", nullptr);
    return Block::checkValidity();
}

QelmBlock* GeometryBlock::qelmBlock() const
{
    return m_d->m_geometryBlock.get();
}

} // namespace qelm
} // namespace mor
