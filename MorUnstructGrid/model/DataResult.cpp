/*
 * Builds public result objects over database results. Each result and part constructor creates a
 * fresh database object and hands it to its private holder. Results take their id, and where
 * present their mapping, at construction; transformation and visibility results are always given
 * id 1. Part counts and part lookups share two templates that read the holder's part list. Tensor
 * parts keep one public tensor per database tensor, and displacement parts make sure their
 * database part has a node object.
 */
#include "MorUnstructGrid/model/DataResult_p.h"
#include "MorUnstructGrid/Assert_p.h"

namespace mor {
namespace ug {

DataPartSymmetricTensorPrivate::~DataPartSymmetricTensorPrivate()
{
    m_tensors.clear();
    m_part.reset();
}

void DataPartSymmetricTensorPrivate::setWqPart(WqDataPartTensorResult* part)
{
    m_part = part;
    // The old tensors are dropped even when the same part is set again, and the list is then
    // rebuilt from scratch.
    m_tensors.clear();
    // A null part, or a count of zero or less, leaves the list empty; for example, a part with 6
    // tensors gets 6 new tensors, each constructed with a null argument.
    const int count = part ? part->GetNumTensors() : 0;
    if (count > 0)
    {
        m_tensors.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_tensors.emplace_back(new mor::SymmetricTensor(nullptr));
    }
}

void DataPartDisplacementPrivate::setWqPart(WqDataPartDisplacements* part)
{
    UG_ASSERT_TEXT(part, "wqPart", nullptr);
    m_part = part;
    // Every part displacement handled by the model has a node object.
    if (part && !part->GetNodes())
        part->SetNodes(new WqNodes(false, false));
}

// ---------------------------------------------------------------------------------------
// Part objects

DataPartScalar::DataPartScalar() : m_pimpl(new DataPartScalarPrivate)
{
    m_pimpl->setWqPart(new WqDataPartScalarResult());
}
DataPartScalar::~DataPartScalar() { delete m_pimpl; }

DataPartVector::DataPartVector() : m_pimpl(new DataPartVectorPrivate)
{
    m_pimpl->setWqPart(new WqDataPartVectorResult());
}
DataPartVector::~DataPartVector() { delete m_pimpl; }

DataPartSymmetricTensor::DataPartSymmetricTensor() : m_pimpl(new DataPartSymmetricTensorPrivate)
{
    m_pimpl->setWqPart(new WqDataPartTensorResult());
}
DataPartSymmetricTensor::~DataPartSymmetricTensor() { delete m_pimpl; }
std::size_t DataPartSymmetricTensor::tensorCount() const { return m_pimpl->m_tensors.size(); }

DataPartDisplacement::DataPartDisplacement() : m_pimpl(new DataPartDisplacementPrivate)
{
    // Through setWqPart, the fresh displacement part also receives an empty node object when it
    // has none.
    m_pimpl->setWqPart(new WqDataPartDisplacements());
}
DataPartDisplacement::~DataPartDisplacement() { delete m_pimpl; }

// ---------------------------------------------------------------------------------------
// Results

namespace {
template <class Private>
std::size_t partCountOf(const Private* p)
{
    // Shared by every result kind that has parts; the holder type decides which part type partOf
    // returns.
    return p->m_parts.size();
}

template <class Private>
auto partOf(const Private* p, std::size_t index) -> decltype(p->m_parts[0].get())
{
    // An out-of-range index fails the check and gives null; for example, index 3 of three parts
    // gives null.
    UG_ASSERT(index < p->m_parts.size());
    return index < p->m_parts.size() ? p->m_parts[index].get() : nullptr;
}
} // namespace

DataResultScalar::DataResultScalar(int resultId, ResultMapping mapping) : m_pimpl(new DataResultScalarPrivate)
{
    WqDataScalarResult* result = new WqDataScalarResult();
    // id() reads back only the first field of this result id; the second field is fixed at -1
    // here.
    result->SetResultID(WqResultID(resultId, -1));
    m_pimpl->setWqResult(result);
    // The mapping is kept on the holder, not on the database result, and mapping() casts it back
    // to the public type.
    m_pimpl->m_mapping = mapping;
}
DataResultScalar::~DataResultScalar() { delete m_pimpl; }
// -1 when the holder has no database result.
int DataResultScalar::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetResultID().resultId : -1; }
ResultMapping DataResultScalar::mapping() const { return static_cast<ResultMapping>(m_pimpl->m_mapping); }
std::size_t DataResultScalar::partCount() const { return partCountOf(m_pimpl); }
DataPartScalar* DataResultScalar::part(std::size_t index) const { return partOf(m_pimpl, index); }

DataResultVector::DataResultVector(int resultId, ResultMapping mapping) : m_pimpl(new DataResultVectorPrivate)
{
    WqDataVectorResult* result = new WqDataVectorResult();
    result->SetResultID(WqResultID(resultId, -1));
    m_pimpl->setWqResult(result);
    m_pimpl->m_mapping = mapping;
}
DataResultVector::~DataResultVector() { delete m_pimpl; }
int DataResultVector::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetResultID().resultId : -1; }
ResultMapping DataResultVector::mapping() const { return static_cast<ResultMapping>(m_pimpl->m_mapping); }
std::size_t DataResultVector::partCount() const { return partCountOf(m_pimpl); }
DataPartVector* DataResultVector::part(std::size_t index) const { return partOf(m_pimpl, index); }

DataResultSymmetricTensor::DataResultSymmetricTensor(int resultId, ResultMapping mapping)
    : m_pimpl(new DataResultSymmetricTensorPrivate)
{
    WqDataTensorResult* result = new WqDataTensorResult();
    result->SetResultID(WqResultID(resultId, -1));
    m_pimpl->setWqResult(result);
    m_pimpl->m_mapping = mapping;
}
DataResultSymmetricTensor::~DataResultSymmetricTensor() { delete m_pimpl; }
int DataResultSymmetricTensor::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetResultID().resultId : -1; }
ResultMapping DataResultSymmetricTensor::mapping() const { return static_cast<ResultMapping>(m_pimpl->m_mapping); }
std::size_t DataResultSymmetricTensor::partCount() const { return partCountOf(m_pimpl); }
DataPartSymmetricTensor* DataResultSymmetricTensor::part(std::size_t index) const { return partOf(m_pimpl, index); }

DataResultDisplacement::DataResultDisplacement(int resultId) : m_pimpl(new DataResultDisplacementPrivate)
{
    WqDataDisplacements* result = new WqDataDisplacements();
    // Displacements carry a plain id instead of a result-id pair, and they take no mapping.
    result->SetId(resultId);
    m_pimpl->setWqResult(result);
}
DataResultDisplacement::~DataResultDisplacement() { delete m_pimpl; }
int DataResultDisplacement::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetId() : -1; }
std::size_t DataResultDisplacement::partCount() const { return partCountOf(m_pimpl); }
DataPartDisplacement* DataResultDisplacement::part(std::size_t index) const { return partOf(m_pimpl, index); }

DataResultTransformation::DataResultTransformation() : m_pimpl(new DataResultTransformationPrivate)
{
    WqDataTransformations* result = new WqDataTransformations();
    // Every transformation result gets id 1, so two of them cannot be told apart by id.
    result->SetId(1);
    m_pimpl->setWqResult(result);
}
DataResultTransformation::~DataResultTransformation() { delete m_pimpl; }
int DataResultTransformation::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetId() : -1; }

DataResultVisibility::DataResultVisibility() : m_pimpl(new DataResultVisibilityPrivate)
{
    WqDataVisibilityResult* result = new WqDataVisibilityResult();
    // As with transformations, every visibility result gets id 1.
    result->SetId(1);
    m_pimpl->setWqResult(result);
}
DataResultVisibility::~DataResultVisibility() { delete m_pimpl; }
int DataResultVisibility::id() const { return m_pimpl->wqResult() ? m_pimpl->wqResult()->GetId() : -1; }

} // namespace ug
} // namespace mor
