/*
 * Keeps the load choices of a state behind a private block that each spec owns alone; copies and
 * assignments duplicate the whole block, and setters and getters move whole vectors by value. Only
 * the four result-id lists have setters here, so the transformation flag keeps its false default
 * and the element-set list stays empty.
 */
#include "MorCore/values/DataStateSpec.h"

namespace mor {
namespace ug {

class DataStateSpecPrivate
{
public:
    std::vector<int> m_scalarResultIds;
    std::vector<int> m_vectorResultIds;
    std::vector<int> m_displacementResultIds;
    std::vector<int> m_symmetricTensorResultIds;
    // Defaults to false; default construction also leaves every list empty.
    bool m_loadTransformation = false;
    std::vector<int> m_elementSetIds;
};

DataStateSpec::DataStateSpec()
    : m_p(new DataStateSpecPrivate())
{
}

// Deep copy: the new spec gets its own private block, so later changes to either spec never reach
// the other.
DataStateSpec::DataStateSpec(const DataStateSpec& other)
    : m_p(new DataStateSpecPrivate(*other.m_p))
{
}

// Assigns into the existing private block instead of replacing it; the self check skips a needless
// copy.
DataStateSpec& DataStateSpec::operator=(const DataStateSpec& other)
{
    if (this != &other)
        *m_p = *other.m_p;
    return *this;
}

DataStateSpec::~DataStateSpec() = default;

void DataStateSpec::setScalarResultIds(const std::vector<int>& ids)
{
    m_p->m_scalarResultIds = ids;
}

void DataStateSpec::setVectorResultIds(const std::vector<int>& ids)
{
    m_p->m_vectorResultIds = ids;
}

void DataStateSpec::setDisplacementResultIds(const std::vector<int>& ids)
{
    m_p->m_displacementResultIds = ids;
}

void DataStateSpec::setSymmetricTensorResultIds(const std::vector<int>& ids)
{
    m_p->m_symmetricTensorResultIds = ids;
}

std::vector<int> DataStateSpec::scalarResultIds() const
{
    return m_p->m_scalarResultIds;
}

std::vector<int> DataStateSpec::vectorResultIds() const
{
    return m_p->m_vectorResultIds;
}

std::vector<int> DataStateSpec::displacementResultIds() const
{
    return m_p->m_displacementResultIds;
}

std::vector<int> DataStateSpec::symmetricTensorResultIds() const
{
    return m_p->m_symmetricTensorResultIds;
}

bool DataStateSpec::loadTransformation() const
{
    return m_p->m_loadTransformation;
}

std::vector<int> DataStateSpec::elementSetIds() const
{
    return m_p->m_elementSetIds;
}

} // namespace ug
} // namespace mor
