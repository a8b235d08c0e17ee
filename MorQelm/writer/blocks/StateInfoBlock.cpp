/*
 * Collects state and state-group records into the format's state info block, whose block id is 1.
 * States and groups both go through appendRecord, which also records in m_recordIndex the position
 * of each record under its id; this keeps ids unique across both kinds and lets a record be found
 * again by id. m_stateToGroup remembers which group named each state id, so the parent link is set
 * whether the group comes before or after the state. m_stateCount counts only states, and
 * checkValidity requires it to be non-zero.
 */
#include "MorQelm/writer/blocks/StateInfoBlock.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"
#include "MorQelm/writer/blocks/Convert.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

StateInfoBlock::StateInfoBlock() : Block(1), m_d(new StateInfoBlockPrivate)
{
    m_d->m_qelmStateInfoBlock = new (std::nothrow) QelmStateInfoBlock(nullptr, 1);
    UG_ASSERT_TEXT(m_d->m_qelmStateInfoBlock.notNull(), "m_qelmStateInfoBlock", nullptr);
}

StateInfoBlock::~StateInfoBlock()
{
    delete m_d;
}

namespace {

// Appends a record to the block and notes its position under its id; false when it cannot
// be made or kept.
bool appendRecord(StateInfoBlockPrivate& d, std::unique_ptr<QelmStateInfo> record)
{
    QelmStateInfoBlock* block = d.m_qelmStateInfoBlock.get();
    if (!block || !record)
        return false;
    const int id = record->id;
    // The new record will sit at the current count; for example, the third record appended gets
    // position 2. This is the index that GetStateInfo takes later.
    const int position = block->GetNumStateInfos();
    try {
        // The index entry goes in before the record is handed over, so an allocation failure here
        // leaves the block unchanged. If AddStateInfo then fails, the entry is taken out again.
        d.m_recordIndex.emplace(id, position);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!block->AddStateInfo(record.release())) {
        d.m_recordIndex.erase(id);
        return false;
    }
    return true;
}

std::unique_ptr<QelmStateInfo> newRecord(int id, const WqString& name)
{
    std::unique_ptr<QelmStateInfo> record(new (std::nothrow) QelmStateInfo());
    UG_ASSERT_TEXT(record != nullptr, "pStateInfo", nullptr);
    if (!record)
        return record;
    // Only the id, name and display flags are set here. Callers fill in the reference value, type,
    // parent and group flag.
    record->id = id;
    record->name = name;
    record->polygonModel = false;
    record->visiblePartsOnly = false;
    record->firstOrderNodesOnly = false;
    return record;
}

} // namespace

bool StateInfoBlock::addStateInfo(int stateId, const mor::Str& name, float referenceValue,
                                  ReferenceValueType referenceValueType)
{
    const int type = static_cast<int>(referenceValueType);
    // The range matches the four enum values TIME to OTHER. Any other cast value is reported.
    if (type < 0 || type > 3) {
        QELM_API_ERROR(gzn::String("Invalid reference value type %1 supplied.").arg(type));
        return false;
    }
    if (stateId < 0) {
        UG_ASSERT_TEXT(false, "stateId >= 0", nullptr);
        return false;
    }
    // The file stores the value as a number; readers refuse "nan" and "inf" there.
    if (!std::isfinite(referenceValue)) {
        QELM_API_ERROR(gzn::String("Reference value of state %1 is not a finite number.").arg(stateId));
        return false;
    }
    // Groups share this index, so a state id already used by a group is refused too.
    if (m_d->m_recordIndex.count(stateId)) {
        QELM_API_ERROR(gzn::String("State/group %1 already exist. Note that state and group ids cannot overlap.").arg(stateId));
        return false;
    }
    std::unique_ptr<QelmStateInfo> record =
        newRecord(stateId, name.isEmpty() ? WqString::Format("State %d", stateId) : ug::toWqString(name));
    if (!record)
        return false;
    record->refValue = referenceValue;
    record->refType = Convert::referenceValueTypeFromBinaryId(referenceValueType);
    const auto group = m_d->m_stateToGroup.find(stateId);
    // A group added before this state that listed its id becomes its parent. Otherwise the parent
    // is -1.
    record->parentId = group == m_d->m_stateToGroup.end() ? -1 : group->second;
    record->group = false;
    if (!appendRecord(*m_d, std::move(record)))
        return false;
    // The count goes up only after the record is kept, so failed adds never change stateCount.
    ++m_d->m_stateCount;
    return true;
}

bool StateInfoBlock::addGroupInfo(int groupId, const mor::Str& name, const std::vector<int>& stateIds)
{
    UG_ASSERT_TEXT(groupId >= 0, "groupId >= 0", "groupId must be >= 0");
    if (m_d->m_recordIndex.count(groupId)) {
        QELM_API_ERROR(gzn::String("Group/state id %1 already exist. Note that state and group ids cannot overlap.").arg(groupId));
        return false;
    }
    std::unique_ptr<QelmStateInfo> record =
        newRecord(groupId, name.isEmpty() ? WqString::Format("Group %d", groupId) : ug::toWqString(name));
    if (!record)
        return false;
    // A group has no reference value of its own, so it gets FLT_MAX and the type OTHER, and it
    // never has a parent.
    record->refValue = FLT_MAX;
    record->refType = WQ_REFTYPE_OTHER;
    record->parentId = -1;
    record->group = true;
    if (!appendRecord(*m_d, std::move(record)))
        return false;

    QelmStateInfoBlock* block = m_d->m_qelmStateInfoBlock.get();
    try {
        // Ids not added yet are noted in m_stateToGroup for addStateInfo to use. Ids already
        // present are reparented now, except group ids, which keep parent -1. A later group that
        // names the same state overwrites both.
        for (int stateId : stateIds) {
            const auto found = m_d->m_recordIndex.find(stateId);
            if (found != m_d->m_recordIndex.end()) {
                QelmStateInfo* state = block->GetStateInfo(found->second);
                UG_ASSERT_TEXT(state != nullptr, "info", nullptr);
                if (state && !state->group)
                    state->parentId = groupId;
            }
            m_d->m_stateToGroup[stateId] = groupId;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

size_t StateInfoBlock::stateCount() const
{
    return m_d->m_stateCount;
}

bool StateInfoBlock::checkValidity() const
{
    if (stateCount() == 0) {
        QELM_API_ERROR("No state information supplied to state info block.");
        return false;
    }
    return Block::checkValidity();
}

QelmBlock* StateInfoBlock::qelmBlock() const
{
    return m_d->m_qelmStateInfoBlock.get();
}

} // namespace qelm
} // namespace mor
