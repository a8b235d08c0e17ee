#pragma once
// Ties one geometry of a state to the results of the database model that uses it.
#include <cstddef>
#include "MorCore/RefCountedObject.h"

namespace mor {
namespace ug {

class DataGeometry;
class DataResultGroupPrivate;
class DataResultScalar;
class DataResultVector;
class DataResultSymmetricTensor;
class DataResultDisplacement;
class DataResultTransformation;
class DataResultVisibility;

class DataResultGroup : public RefCountedObject
{
public:
    explicit DataResultGroup(DataGeometry* geometry);
    ~DataResultGroup() override;

    DataGeometry* geometry() const;

    std::size_t scalarResultCount() const;
    DataResultScalar* scalarResult(std::size_t index) const;
    std::size_t vectorResultCount() const;
    DataResultVector* vectorResult(std::size_t index) const;
    std::size_t displacementResultCount() const;
    DataResultDisplacement* displacementResult(std::size_t index) const;
    std::size_t symmetricTensorResultCount() const;
    DataResultSymmetricTensor* symmetricTensorResult(std::size_t index) const;
    // Null when the model has none.
    DataResultTransformation* transformationResult() const;
    DataResultVisibility* visibilityResult() const;

    DataResultGroupPrivate* priv() const { return m_pimpl; }

private:
    DataResultGroup(const DataResultGroup&) = delete;
    DataResultGroup& operator=(const DataResultGroup&) = delete;
    DataResultGroupPrivate* m_pimpl;
};

} // namespace ug
} // namespace mor
