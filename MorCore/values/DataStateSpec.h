#pragma once
// Which results of a state to load: scalar, vector, displacement and symmetric tensor
// result ids of the data-source directory, whether to load the model's first
// transformation result, and which element sets to add with the state.
#include <memory>
#include <vector>

namespace mor {
namespace ug {

class DataStateSpecPrivate;

class DataStateSpec
{
public:
    DataStateSpec();
    DataStateSpec(const DataStateSpec& other);
    DataStateSpec& operator=(const DataStateSpec& other);
    ~DataStateSpec();

    // Setters replace a whole list by a copy; getters return copies.
    void setScalarResultIds(const std::vector<int>& ids);
    void setVectorResultIds(const std::vector<int>& ids);
    void setDisplacementResultIds(const std::vector<int>& ids);
    void setSymmetricTensorResultIds(const std::vector<int>& ids);

    std::vector<int> scalarResultIds() const;
    std::vector<int> vectorResultIds() const;
    std::vector<int> displacementResultIds() const;
    std::vector<int> symmetricTensorResultIds() const;
    bool loadTransformation() const;
    std::vector<int> elementSetIds() const;

private:
    std::unique_ptr<DataStateSpecPrivate> m_p;
};

} // namespace ug
} // namespace mor
