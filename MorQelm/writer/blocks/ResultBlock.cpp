/*
 * Wraps one format result block. The constructor checks the API result type and mapping, forces
 * node mapping for displacements, and stores both converted to format numbers. setResultId keeps
 * the section id and names an unnamed block. addResultValuesBlock keeps, per state id, one entry
 * of values block ids; a map in the private part finds each state's entry, and the entry is owned
 * by the format block. checkValidity needs at least one entry and a result id.
 */
#include "MorQelm/writer/blocks/ResultBlock.h"

#include <memory>
#include <new>

#include "LibUnstructGrid/fem/WqODataResult.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"
#include "MorQelm/writer/blocks/Convert.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

ResultBlock::ResultBlock(int blockId, ResultType resultType, ResultMapping resultMapping)
    : Block(blockId), m_d(new ResultBlockPrivate)
{
    const int type = static_cast<int>(resultType);
    int mapping = static_cast<int>(resultMapping);
    // Only logged; an invalid type goes on to Convert, which falls back to the scalar type.
    if (type < 0 || type > 3)
        QELM_API_ERROR(gzn::String("Invalid result type %1 supplied.").arg(type));
    // Mapping 2 and values outside 0..4 are only logged; Convert gives 99 for values it does not
    // know.
    if (mapping == 2 || mapping < 0 || mapping > 4)
        QELM_API_ERROR(gzn::String("Invalid result mapping type %1 supplied.").arg(mapping));
    if (resultType == DISPLACEMENT && resultMapping != NODE_MAPPING) {
        QELM_API_ERROR("Invalid result mapping type for displacements supplied (NODE_MAPPING required).");
        // Only the mapping is replaced; the result type stays a displacement.
        mapping = NODE_MAPPING;
    }
    m_d->m_qelmResultBlock = new (std::nothrow) QelmResultBlock(nullptr, blockId);
    UG_ASSERT_TEXT(m_d->m_qelmResultBlock.notNull(), "m_qelmResultBlock", nullptr);
    // Nothing is set on a missing block; the other methods check for it as well.
    if (m_d->m_qelmResultBlock.isNull())
        return;
    m_d->m_qelmResultBlock->SetResultMapping(
        Convert::apiResultMappingTypeFromBinaryId(static_cast<ResultMapping>(mapping)));
    m_d->m_qelmResultBlock->SetResultType(Convert::apiResultTypeFromBinaryId(resultType));
}

ResultBlock::~ResultBlock()
{
    delete m_d;
}

void ResultBlock::setName(const mor::Str& name)
{
    if (m_d->m_qelmResultBlock.notNull())
        m_d->m_qelmResultBlock->SetName(ug::toWqString(name));
}

void ResultBlock::setResultId(int resultId)
{
    QelmResultBlock* block = m_d->m_qelmResultBlock.get();
    if (!block)
        return;
    // Only the result id changes; the section id already held is kept.
    block->SetResultID(WqResultID(resultId, block->GetResultID().sectionId));
    // A name set earlier is kept; a later setName replaces the generated name.
    if (!block->GetName().IsBlank())
        return;
    // Indexed by the API result type: a type of value 1 and result id 7 give "Vector result 7".
    static const char* const kinds[] = {"Scalar", "Vector", "Displacement", "Tensor"};
    int kind = static_cast<int>(Convert::apiBinaryIdFromResultType(block->GetResultType()));
    // A value outside the table falls back to "Scalar".
    if (kind < 0 || kind > 3)
        kind = 0;
    block->SetName(WqString::Format("%s result %d", kinds[kind], resultId));
}

void ResultBlock::setStrainType(StrainType strainType)
{
    if (m_d->m_qelmResultBlock.notNull())
        m_d->m_qelmResultBlock->SetStrainType(Convert::strainTypeFromBinaryId(strainType));
}

void ResultBlock::setRelativeDisplacements(bool relative)
{
    if (m_d->m_qelmResultBlock.notNull())
        m_d->m_qelmResultBlock->SetRelativeDisplacements(relative);
}

void ResultBlock::addAttribute(const mor::Str& name, const mor::Str& value)
{
    if (m_d->m_qelmResultBlock.isNull())
        return;
    try {
        // Out of memory is logged, and the attribute is not added.
        m_d->m_qelmResultBlock->SetAttribute(ug::toWqString(name), ug::toWqString(value));
    } catch (const std::bad_alloc&) {
        QELM_API_ERROR(gzn::String("Out of memory while adding an attribute to result block (block id %1).").arg(blockId()));
    }
}

bool ResultBlock::addResultValuesBlock(int resultValuesBlockId, int stateId)
{
    if (resultValuesBlockId < 0) {
        UG_ASSERT_TEXT(false, "resultValuesBlockId >= 0", nullptr);
        return false;
    }
    if (stateId < 0) {
        UG_ASSERT_TEXT(false, "stateId >= 0", nullptr);
        return false;
    }
    QelmResultBlock* block = m_d->m_qelmResultBlock.get();
    if (!block)
        return false;
    // Looks up the state's entry without scanning the format block's entries.
    const auto found = m_d->m_stateEntries.find(stateId);
    if (found != m_d->m_stateEntries.end()) {
        WqIntArray& ids = found->second->ids;
        // A values block id already listed for this state succeeds without adding it twice.
        for (int i = 0; i < ids.GetCount(); ++i)
            if (ids[i] == resultValuesBlockId)
                return true;
        return ids.Add(resultValuesBlockId);
    }
    std::unique_ptr<QelmResultStateEntry> entry(new (std::nothrow) QelmResultStateEntry());
    UG_ASSERT_TEXT(entry != nullptr, "resState", nullptr);
    if (!entry)
        return false;
    entry->stateId = stateId;
    if (!entry->ids.Add(resultValuesBlockId))
        return false;
    // The map keeps a plain pointer; the entry itself goes to the format block.
    QelmResultStateEntry* kept = entry.get();
    try {
        m_d->m_stateEntries.emplace(stateId, kept);
    } catch (const std::bad_alloc&) {
        // The unique_ptr still owns the entry here and deletes it.
        return false;
    }
    if (!block->AddStateResult(entry.release())) {
        // The map entry is removed so that it never points to an entry the block refused.
        m_d->m_stateEntries.erase(stateId);
        return false;
    }
    return true;
}

ResultBlock::ResultType ResultBlock::resultType() const
{
    const QelmResultBlock* block = m_d->m_qelmResultBlock.get();
    // A missing block reports the scalar type.
    return Convert::apiBinaryIdFromResultType(block ? block->GetResultType() : WQ_RESTYPE_SCALAR);
}

ResultBlock::ResultMapping ResultBlock::resultMapping() const
{
    const QelmResultBlock* block = m_d->m_qelmResultBlock.get();
    // A missing block reports node mapping.
    return Convert::apiBinaryIdFromResultMappingType(block ? block->GetResultMapping() : WQFEM_RESMAPPING_NODE);
}

bool ResultBlock::checkValidity() const
{
    const QelmResultBlock* block = m_d->m_qelmResultBlock.get();
    if (!block || block->GetNumStateResults() == 0) {
        QELM_API_ERROR(gzn::String("No result values blocks added to result block (block id %1).").arg(blockId()));
        return false;
    }
    // A result id of -1 means setResultId was never called.
    if (block->GetResultID().resultId == -1) {
        QELM_API_ERROR(gzn::String("No result id defined for result block (block id %1).").arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

QelmBlock* ResultBlock::qelmBlock() const
{
    return m_d->m_qelmResultBlock.get();
}

} // namespace qelm
} // namespace mor
