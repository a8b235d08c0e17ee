#pragma once
// Value descriptions handed out by the data-source directory: one result, one state, one
// state group. Each copies its private part deeply.
#include <cstddef>
#include <map>
#include <memory>
#include <vector>
#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorUnstructGrid/model/ResultTypes.h"

namespace mor {
namespace ug {

class ResultInfoPrivate;
class StateInfoPrivate;
class StateGroupInfoPrivate;

class ResultInfo
{
public:
    // An invalid info: type 99, id -1.
    ResultInfo();
    // Both constructors record the id as used for its type (trackResultId).
    ResultInfo(ResultType type, int id, const mor::Str& name, ResultMapping mapping,
               ResultType baseResultType, int baseResultId, ResultDeriveOperation deriveOperation);
    ResultInfo(ResultType type, int id, const mor::Str& name, ResultMapping mapping);
    ResultInfo(const ResultInfo& other);
    ResultInfo& operator=(const ResultInfo& other);
    ~ResultInfo();

    ResultType type() const;
    int id() const;
    mor::Str name() const;
    bool isValid() const;

    mor::Str secondaryName() const;
    ResultMapping mapping() const;
    ResultType baseResultType() const;
    int baseResultId() const;
    ResultDeriveOperation deriveOperation() const;
    StrainType strainType() const;
    std::vector<int> sectionIds() const;
    // Ordered by name.
    std::map<mor::Str, mor::Str> attributes() const;

    // A name already present keeps its first value.
    void setAttribute(const mor::Str& name, const mor::Str& value);
    void setSecondaryName(const mor::Str& text);
    void setStrainType(StrainType strainType);
    void setSectionIds(const std::vector<int>& ids);

    // Custom (calculated) results: the object that computes this one and its base results.
    void setCustomResult(const PtrRef<RefCountedObject>& calculator, const std::vector<ResultInfo>& baseResults);
    bool isCustomResult() const;
    PtrRef<RefCountedObject> customResultCalculator() const;
    std::vector<ResultInfo> baseResults() const;

private:
    std::unique_ptr<ResultInfoPrivate> m_pimpl;
};

class StateInfo
{
public:
    StateInfo(int id, const mor::Str& name, double referenceValue);
    StateInfo(const StateInfo& other);
    StateInfo& operator=(const StateInfo& other);
    ~StateInfo();

    int id() const;
    mor::Str name() const;
    double referenceValue() const;

private:
    std::unique_ptr<StateInfoPrivate> m_pimpl;
};

class StateGroupInfo
{
public:
    StateGroupInfo();
    StateGroupInfo(int id, const mor::Str& name);
    StateGroupInfo(const StateGroupInfo& other);
    StateGroupInfo& operator=(const StateGroupInfo& other);
    ~StateGroupInfo();

    int id() const;
    mor::Str name() const;
    std::size_t stateCount() const;
    // The index must be below stateCount().
    int stateId(std::size_t index) const;
    bool hasStateId(int stateId) const;
    // An id the group already holds fails a check; it is appended all the same.
    void addStateId(int stateId);

private:
    std::unique_ptr<StateGroupInfoPrivate> m_pimpl;
};

// The process-wide table of the largest result id per result type 1 to 4 (each -1 at start).
// With record set: the type's value becomes max(value, id) and is returned. Without: the
// next free id of the type (value + 1), nothing changed. Any other type fails a check and
// gives -1. Plain memory: main thread only.
int trackResultId(ResultType type, int id, bool record);

} // namespace ug
} // namespace mor
