#pragma once
// One symmetric tensor as the component layer hands it out: a value object over six
// component values that it either owns or only views, with room for derived values that are
// computed on demand (principal values and directions, an equivalent value).
#include "MorCore/values/Vec3d.h"

namespace mor {

class SymmetricTensorPrivate
{
public:
    // A private part over data; with view set the data belongs to someone else.
    explicit SymmetricTensorPrivate(double* data, bool view = true);
    virtual ~SymmetricTensorPrivate();
    SymmetricTensorPrivate(const SymmetricTensorPrivate&) = delete;
    SymmetricTensorPrivate& operator=(const SymmetricTensorPrivate&) = delete;

    double* m_data;               // the component values; null for a view over no data
    bool m_principalOutdated;     // the principal values and directions must be computed again
    bool m_equivalentOutdated;    // the equivalent value must be computed again
    double m_equivalent;          // largest double until computed
    double m_principal[3];        // largest double until computed
    Vec3d m_directions[3];        // undefined until computed
    bool m_view;                  // true: m_data is not freed with this part
};

class SymmetricTensor
{
public:
    // A view over data (which may be null); the tensor never frees it.
    explicit SymmetricTensor(double* data = nullptr);
    ~SymmetricTensor();
    SymmetricTensor(const SymmetricTensor&) = delete;
    SymmetricTensor& operator=(const SymmetricTensor&) = delete;

    // Makes a new view over data and deletes the previous private part when it differs.
    void setData(double* data);
    const SymmetricTensorPrivate* privatePart() const { return m_pimpl; }

private:
    SymmetricTensorPrivate* m_pimpl;
};

} // namespace mor
