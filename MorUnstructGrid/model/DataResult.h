#pragma once
// The results of one model of a state, one public object per database result. Scalar,
// vector, symmetric-tensor and displacement results hold one part object per part result of
// the database result (an empty entry where the database result has none). A result that
// several states share is one object shared by their result groups.
#include <cstddef>
#include "MorCore/RefCountedObject.h"
#include "MorUnstructGrid/model/ResultTypes.h"

namespace mor {
namespace ug {

class DataResultScalarPrivate;
class DataResultVectorPrivate;
class DataResultSymmetricTensorPrivate;
class DataResultDisplacementPrivate;
class DataResultTransformationPrivate;
class DataResultVisibilityPrivate;
class DataPartScalarPrivate;
class DataPartVectorPrivate;
class DataPartSymmetricTensorPrivate;
class DataPartDisplacementPrivate;

#define MOR_UG_NO_COPY(Class)                                                                 \
    Class(const Class&) = delete;                                                             \
    Class& operator=(const Class&) = delete

class DataPartScalar : public RefCountedObject
{
public:
    DataPartScalar();
    ~DataPartScalar() override;
    DataPartScalarPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataPartScalar);
    DataPartScalarPrivate* m_pimpl;
};

class DataPartVector : public RefCountedObject
{
public:
    DataPartVector();
    ~DataPartVector() override;
    DataPartVectorPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataPartVector);
    DataPartVectorPrivate* m_pimpl;
};

class DataPartSymmetricTensor : public RefCountedObject
{
public:
    DataPartSymmetricTensor();
    ~DataPartSymmetricTensor() override;
    // The number of tensor views (one per tensor of the database part result).
    std::size_t tensorCount() const;
    DataPartSymmetricTensorPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataPartSymmetricTensor);
    DataPartSymmetricTensorPrivate* m_pimpl;
};

class DataPartDisplacement : public RefCountedObject
{
public:
    // A fresh database part displacement with an empty node object.
    DataPartDisplacement();
    ~DataPartDisplacement() override;
    DataPartDisplacementPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataPartDisplacement);
    DataPartDisplacementPrivate* m_pimpl;
};

class DataResultScalar : public RefCountedObject
{
public:
    // A fresh database result with identifier (resultId, -1).
    DataResultScalar(int resultId, ResultMapping mapping);
    ~DataResultScalar() override;
    int id() const;
    ResultMapping mapping() const;
    std::size_t partCount() const;
    DataPartScalar* part(std::size_t index) const;
    DataResultScalarPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultScalar);
    DataResultScalarPrivate* m_pimpl;
};

class DataResultVector : public RefCountedObject
{
public:
    DataResultVector(int resultId, ResultMapping mapping);
    ~DataResultVector() override;
    int id() const;
    ResultMapping mapping() const;
    std::size_t partCount() const;
    DataPartVector* part(std::size_t index) const;
    DataResultVectorPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultVector);
    DataResultVectorPrivate* m_pimpl;
};

class DataResultSymmetricTensor : public RefCountedObject
{
public:
    DataResultSymmetricTensor(int resultId, ResultMapping mapping);
    ~DataResultSymmetricTensor() override;
    int id() const;
    ResultMapping mapping() const;
    std::size_t partCount() const;
    DataPartSymmetricTensor* part(std::size_t index) const;
    DataResultSymmetricTensorPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultSymmetricTensor);
    DataResultSymmetricTensorPrivate* m_pimpl;
};

class DataResultDisplacement : public RefCountedObject
{
public:
    explicit DataResultDisplacement(int resultId);
    ~DataResultDisplacement() override;
    int id() const;
    std::size_t partCount() const;
    DataPartDisplacement* part(std::size_t index) const;
    DataResultDisplacementPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultDisplacement);
    DataResultDisplacementPrivate* m_pimpl;
};

class DataResultTransformation : public RefCountedObject
{
public:
    // A fresh database transformation result with id 1.
    DataResultTransformation();
    ~DataResultTransformation() override;
    int id() const;
    DataResultTransformationPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultTransformation);
    DataResultTransformationPrivate* m_pimpl;
};

class DataResultVisibility : public RefCountedObject
{
public:
    // A fresh database visibility result with id 1.
    DataResultVisibility();
    ~DataResultVisibility() override;
    int id() const;
    DataResultVisibilityPrivate* priv() const { return m_pimpl; }
private:
    MOR_UG_NO_COPY(DataResultVisibility);
    DataResultVisibilityPrivate* m_pimpl;
};

#undef MOR_UG_NO_COPY

} // namespace ug
} // namespace mor
