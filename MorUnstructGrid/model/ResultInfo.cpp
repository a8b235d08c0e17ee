/*
 * Implements the three value descriptions declared in ResultInfo.h as handles over private
 * structs, and keeps the per-type table of the largest result ids. Each copy constructor and copy
 * assignment copies the whole private struct member by member, so two infos have separate fields
 * after a copy. Building a ResultInfo with a type and id records that id in the table. A later
 * trackResultId(type, 0, false) therefore yields an id above every id built so far for that type.
 * The table is a file-local array indexed by type minus one.
 */
#include "MorUnstructGrid/model/ResultInfo.h"
#include "MorUnstructGrid/Assert_p.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace mor {
namespace ug {

// Defaults of an unset info: unknown type and id -1, so isValid() is false. There is also no base
// result (RESULT_NONE, id -1, DERIVE_NONE), no strain type and no calculator.
class ResultInfoPrivate
{
public:
    ResultType type = RESULT_UNKNOWN;
    int id = -1;
    mor::Str name;
    mor::Str secondaryName;
    ResultMapping mapping = MAPPING_UNKNOWN;
    ResultType baseResultType = RESULT_NONE;
    int baseResultId = -1;
    ResultDeriveOperation deriveOperation = DERIVE_NONE;
    StrainType strainType = STRAIN_NONE;
    std::vector<int> sectionIds;
    std::map<mor::Str, mor::Str> attributes;
    std::vector<ResultInfo> baseResults;
    // A null calculator is what makes isCustomResult() false. setCustomResult is the only code
    // that sets it.
    PtrRef<RefCountedObject> calculator;
};

class StateInfoPrivate
{
public:
    int id = -1;
    mor::Str name;
    // The largest double is the default. The only StateInfo constructor shown overwrites it with
    // the caller's value.
    double referenceValue = std::numeric_limits<double>::max();
};

class StateGroupInfoPrivate
{
public:
    int id = -1;
    mor::Str name;
    std::vector<int> stateIds;
    // The same ids for the duplicate check, so that filling a large group stays linear.
    std::set<int> idSet;
};

namespace {
// One slot for each of the types 1 to 4, in enum order: scalar, vector, displacement, symmetric
// tensor. Slot i holds the largest id recorded for type i + 1.
std::int32_t g_largestResultId[4] = {-1, -1, -1, -1};
} // namespace

int trackResultId(ResultType type, int id, bool record)
{
    // The check works because the four tracked types have the contiguous values 1 to 4. Visibility
    // (5), element (6), none (7) and unknown (99) all fall outside it.
    if (type < RESULT_SCALAR || type > RESULT_SYMMETRIC_TENSOR)
    {
        UG_ASSERT_TEXT(false, "0", nullptr);
        return -1;
    }
    // A reference, so that recording writes through to the table. Example: the vector slot starts
    // at -1. Recording id 5 makes it 5 and returns 5; recording 3 afterwards keeps 5. A call
    // without record then returns 6.
    std::int32_t& value = g_largestResultId[type - 1];
    if (!record)
        return value + 1;
    // The id is narrowed to a 32-bit integer before the comparison.
    value = std::max(value, static_cast<std::int32_t>(id));
    return value;
}

// ---------------------------------------------------------------------------------------

ResultInfo::ResultInfo() : m_pimpl(new ResultInfoPrivate) {}

// The id is recorded as used for its type. Building an info whose type is outside 1 to 4 therefore
// hits the failed check in trackResultId, although all fields are still stored.
ResultInfo::ResultInfo(ResultType type, int id, const mor::Str& name, ResultMapping mapping,
                       ResultType baseResultType, int baseResultId, ResultDeriveOperation deriveOperation)
    : m_pimpl(new ResultInfoPrivate)
{
    m_pimpl->type = type;
    m_pimpl->id = id;
    m_pimpl->name = name;
    m_pimpl->mapping = mapping;
    m_pimpl->baseResultType = baseResultType;
    m_pimpl->baseResultId = baseResultId;
    m_pimpl->deriveOperation = deriveOperation;
    trackResultId(type, id, true);
}

// Delegates with no base result, so a plain result also records its id.
ResultInfo::ResultInfo(ResultType type, int id, const mor::Str& name, ResultMapping mapping)
    : ResultInfo(type, id, name, mapping, RESULT_NONE, -1, DERIVE_NONE)
{
}

// Allocates a new private struct copied from the other's. The vectors, the attribute map and the
// nested base ResultInfos are copied along with it.
ResultInfo::ResultInfo(const ResultInfo& other) : m_pimpl(new ResultInfoPrivate(*other.m_pimpl)) {}

ResultInfo& ResultInfo::operator=(const ResultInfo& other)
{
    // Without this guard, assigning an info to itself would copy its private struct onto itself.
    // The pimpl pointer is kept; only the pointed-to struct is overwritten.
    if (this != &other)
        *m_pimpl = *other.m_pimpl;
    return *this;
}

ResultInfo::~ResultInfo() = default;

ResultType ResultInfo::type() const { return m_pimpl->type; }
int ResultInfo::id() const { return m_pimpl->id; }
mor::Str ResultInfo::name() const { return m_pimpl->name; }
// Validity depends on the id alone. An info with an unknown type but an id other than -1 counts as
// valid.
bool ResultInfo::isValid() const { return m_pimpl->id != -1; }
mor::Str ResultInfo::secondaryName() const { return m_pimpl->secondaryName; }
ResultMapping ResultInfo::mapping() const { return m_pimpl->mapping; }
ResultType ResultInfo::baseResultType() const { return m_pimpl->baseResultType; }
int ResultInfo::baseResultId() const { return m_pimpl->baseResultId; }
ResultDeriveOperation ResultInfo::deriveOperation() const { return m_pimpl->deriveOperation; }
StrainType ResultInfo::strainType() const { return m_pimpl->strainType; }
std::vector<int> ResultInfo::sectionIds() const { return m_pimpl->sectionIds; }
std::map<mor::Str, mor::Str> ResultInfo::attributes() const { return m_pimpl->attributes; }

void ResultInfo::setAttribute(const mor::Str& name, const mor::Str& value)
{
    m_pimpl->attributes.insert(std::make_pair(name, value));
}

void ResultInfo::setSecondaryName(const mor::Str& text) { m_pimpl->secondaryName = text; }
void ResultInfo::setStrainType(StrainType strainType) { m_pimpl->strainType = strainType; }
void ResultInfo::setSectionIds(const std::vector<int>& ids) { m_pimpl->sectionIds = ids; }

void ResultInfo::setCustomResult(const PtrRef<RefCountedObject>& calculator, const std::vector<ResultInfo>& baseResults)
{
    m_pimpl->calculator = calculator;
    // The list may be (part of) our own; copy before replacing.
    std::vector<ResultInfo> copy(baseResults);
    m_pimpl->baseResults.swap(copy);
}

bool ResultInfo::isCustomResult() const { return m_pimpl->calculator.notNull(); }
PtrRef<RefCountedObject> ResultInfo::customResultCalculator() const { return m_pimpl->calculator; }
std::vector<ResultInfo> ResultInfo::baseResults() const { return m_pimpl->baseResults; }

// ---------------------------------------------------------------------------------------

StateInfo::StateInfo(int id, const mor::Str& name, double referenceValue) : m_pimpl(new StateInfoPrivate)
{
    m_pimpl->id = id;
    m_pimpl->name = name;
    m_pimpl->referenceValue = referenceValue;
}

// The same deep copy of the private struct as for ResultInfo.
StateInfo::StateInfo(const StateInfo& other) : m_pimpl(new StateInfoPrivate(*other.m_pimpl)) {}

StateInfo& StateInfo::operator=(const StateInfo& other)
{
    if (this != &other)
        *m_pimpl = *other.m_pimpl;
    return *this;
}

StateInfo::~StateInfo() = default;

int StateInfo::id() const { return m_pimpl->id; }
mor::Str StateInfo::name() const { return m_pimpl->name; }
double StateInfo::referenceValue() const { return m_pimpl->referenceValue; }

// ---------------------------------------------------------------------------------------

StateGroupInfo::StateGroupInfo() : m_pimpl(new StateGroupInfoPrivate) {}

StateGroupInfo::StateGroupInfo(int id, const mor::Str& name) : m_pimpl(new StateGroupInfoPrivate)
{
    m_pimpl->id = id;
    m_pimpl->name = name;
}

StateGroupInfo::StateGroupInfo(const StateGroupInfo& other) : m_pimpl(new StateGroupInfoPrivate(*other.m_pimpl)) {}

StateGroupInfo& StateGroupInfo::operator=(const StateGroupInfo& other)
{
    if (this != &other)
        *m_pimpl = *other.m_pimpl;
    return *this;
}

StateGroupInfo::~StateGroupInfo() = default;

int StateGroupInfo::id() const { return m_pimpl->id; }
mor::Str StateGroupInfo::name() const { return m_pimpl->name; }
std::size_t StateGroupInfo::stateCount() const { return m_pimpl->stateIds.size(); }

// Where a failed check does not stop the program, an index at or past stateCount() gives -1
// instead of reading past the vector.
int StateGroupInfo::stateId(std::size_t index) const
{
    UG_ASSERT(index < m_pimpl->stateIds.size());
    return index < m_pimpl->stateIds.size() ? m_pimpl->stateIds[index] : -1;
}

// Answers from the set, in logarithmic time, rather than by scanning stateIds.
bool StateGroupInfo::hasStateId(int stateId) const
{
    return m_pimpl->idSet.count(stateId) != 0;
}

// The set ignores a repeated id. A duplicate therefore shows up only in stateIds, and stateCount()
// counts it twice.
void StateGroupInfo::addStateId(int stateId)
{
    UG_ASSERT(!hasStateId(stateId));
    m_pimpl->stateIds.push_back(stateId);
    m_pimpl->idSet.insert(stateId);
}

} // namespace ug
} // namespace mor
