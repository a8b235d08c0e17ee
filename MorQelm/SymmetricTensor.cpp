/*
 * Builds and frees the private part of a symmetric tensor. Every part made here is a view, so the
 * six values are never freed along with it.
 */
#include "MorQelm/SymmetricTensor.h"

#include <cfloat>

namespace mor {

SymmetricTensorPrivate::SymmetricTensorPrivate(double* data, bool view)
    : m_data(data),
      m_principalOutdated(true),
      m_equivalentOutdated(true),
      m_equivalent(DBL_MAX),
      m_principal{DBL_MAX, DBL_MAX, DBL_MAX},
      m_directions{UNDEFINED_VEC3D, UNDEFINED_VEC3D, UNDEFINED_VEC3D},
      m_view(view)
{
}

SymmetricTensorPrivate::~SymmetricTensorPrivate()
{
    if (!m_view)
        delete[] m_data;
}

SymmetricTensor::SymmetricTensor(double* data) : m_pimpl(new SymmetricTensorPrivate(data, true)) {}

SymmetricTensor::~SymmetricTensor() { delete m_pimpl; }

void SymmetricTensor::setData(double* data)
{
    // The new part starts with all derived values outdated, so nothing computed for the previous
    // data survives the switch.
    SymmetricTensorPrivate* fresh = new SymmetricTensorPrivate(data, true);
    if (fresh != m_pimpl)
        delete m_pimpl;
    m_pimpl = fresh;
}

} // namespace mor
