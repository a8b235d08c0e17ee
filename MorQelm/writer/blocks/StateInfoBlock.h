#pragma once
// The states and state groups of a database. States and groups share one id space. The block
// id is always 1.
#include <cstddef>
#include <vector>

#include "MorCore/Str.h"
#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class StateInfoBlockPrivate;

class StateInfoBlock : public Block
{
public:
    // The kind of a state's reference value; the same numbers as the format's.
    enum ReferenceValueType
    {
        TIME = 0,
        FREQUENCY = 1,
        LOAD_CASE = 2,
        OTHER = 3
    };

    StateInfoBlock();
    ~StateInfoBlock() override;

    // Adds a state; an empty name becomes "State <id>". A state named by an earlier group
    // gets that group as parent. False for a type outside 0..3, a negative id, a reference
    // value that is not finite or an id in use.
    bool addStateInfo(int stateId, const mor::Str& name, float referenceValue, ReferenceValueType referenceValueType);
    // Adds a state group; an empty name becomes "Group <id>". The listed states, those added
    // already and those added later, get the group as parent (a state named by two groups:
    // the later one). False for an id in use.
    bool addGroupInfo(int groupId, const mor::Str& name, const std::vector<int>& stateIds);
    // The records that are states (groups not counted).
    size_t stateCount() const;

    // Also fails without any state.
    bool checkValidity() const override;
    QelmBlock* qelmBlock() const override;

private:
    StateInfoBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
