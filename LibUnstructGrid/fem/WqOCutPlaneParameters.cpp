/*
 * Implements the definitions of cutting planes, iso-surfaces and iso-volumes, whose setters raise
 * m_modificationCount only when the stored value really changes. All comparisons go through the
 * Differs overloads, and SetCounted pairs the comparison with the increment. Assignment copies the
 * count as well, so a copy reports the same count as its source. Iso-volume parameters reuse the
 * iso-surface storage and add only the maximum setter.
 */
#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"

namespace
{
// A NaN never equals anything, so setting one always counts as a change.
inline bool Differs(double a, double b) { return !(a == b); }
// A vector differs when any one component differs, so a NaN component always counts as a change.
inline bool Differs(const WqVector& a, const WqVector& b) { return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z); }
inline bool Differs(const WqResultID& a, const WqResultID& b) { return a != b; }

// Setting the point (0,0,1) again leaves the count unchanged; setting (0,0,2) assigns it and adds
// one.
template <class T>
void SetCounted(T& field, const T& value, int& count)
{
    if (Differs(field, value))
    {
        field = value;
        ++count;
    }
}
} // namespace

WqCutPlaneParameters::WqCutPlaneParameters() : m_name("Cutting plane") {}

// The base is default-constructed so the reference count is not copied; operator= then copies
// every field.
WqCutPlaneParameters::WqCutPlaneParameters(const WqCutPlaneParameters& other) : WqRefCountClass()
{
    *this = other;
}

WqCutPlaneParameters::~WqCutPlaneParameters() {}

WqCutPlaneParameters& WqCutPlaneParameters::operator=(const WqCutPlaneParameters& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_name = other.m_name;
    m_point = other.m_point;
    m_normal = other.m_normal;
    m_scalarResult = other.m_scalarResult;
    m_flag1 = other.m_flag1;
    m_secondResult = other.m_secondResult;
    m_flag2 = other.m_flag2;
    m_vectorResult = other.m_vectorResult;
    m_flag3 = other.m_flag3;
    m_gridSpacing = other.m_gridSpacing;
    m_relativeSpacing = other.m_relativeSpacing;
    m_twoValues[0] = other.m_twoValues[0];
    m_twoValues[1] = other.m_twoValues[1];
    m_value = other.m_value;
    for (int i = 0; i < 4; ++i)
        m_fourFlags[i] = other.m_fourFlags[i];
    m_smallValue = other.m_smallValue;
    m_flag4 = other.m_flag4;
    m_precomputed = other.m_precomputed;
    // The modification count is copied as well, so comparing counts cannot tell a copy from its
    // source.
    m_matrices = other.m_matrices;
    m_modificationCount = other.m_modificationCount;
    return *this;
}

void WqCutPlaneParameters::SetId(int id)
{
    if (id != m_id)
    {
        m_id = id;
        ++m_modificationCount;
    }
}

void WqCutPlaneParameters::SetPoint(const WqVector& point) { SetCounted(m_point, point, m_modificationCount); }
void WqCutPlaneParameters::SetNormal(const WqVector& normal) { SetCounted(m_normal, normal, m_modificationCount); }
void WqCutPlaneParameters::SetScalarResult(const WqResultID& id) { SetCounted(m_scalarResult, id, m_modificationCount); }
void WqCutPlaneParameters::SetVectorResult(const WqResultID& id) { SetCounted(m_vectorResult, id, m_modificationCount); }

// Changing spacing, the relative flag or both adds exactly one to the count.
void WqCutPlaneParameters::SetGridSpacing(double spacing, bool relative)
{
    if (Differs(spacing, m_gridSpacing) || relative != m_relativeSpacing)
    {
        m_gridSpacing = spacing;
        m_relativeSpacing = relative;
        ++m_modificationCount;
    }
}

// ---------------------------------------------------------------------------------------

WqIsoSurfaceParameters::WqIsoSurfaceParameters() : m_name("Iso surface") {}

WqIsoSurfaceParameters::WqIsoSurfaceParameters(const char* name) : m_name(name) {}

WqIsoSurfaceParameters::WqIsoSurfaceParameters(const WqIsoSurfaceParameters& other) : WqRefCountClass()
{
    *this = other;
}

WqIsoSurfaceParameters::~WqIsoSurfaceParameters() {}

WqIsoSurfaceParameters& WqIsoSurfaceParameters::operator=(const WqIsoSurfaceParameters& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_name = other.m_name;
    m_value = other.m_value;
    m_maximum = other.m_maximum;
    for (int i = 0; i < 4; ++i)
        m_results[i] = other.m_results[i];
    for (int i = 0; i < 6; ++i)
        m_flags[i] = other.m_flags[i];
    m_modificationCount = other.m_modificationCount;
    m_precomputed = other.m_precomputed;
    return *this;
}

void WqIsoSurfaceParameters::SetId(int id)
{
    if (id != m_id)
    {
        m_id = id;
        ++m_modificationCount;
    }
}

// Returns the value before the call whether or not it changed.
double WqIsoSurfaceParameters::SetIsoValue(double value)
{
    const double previous = m_value;
    SetCounted(m_value, value, m_modificationCount);
    return previous;
}

// The index is not checked and must name one of the four result slots that operator= copies.
void WqIsoSurfaceParameters::SetResultAt(int index, const WqResultID& id)
{
    SetCounted(m_results[index], id, m_modificationCount);
}

void WqIsoSurfaceParameters::SetIsoResult(const WqResultID& id) { SetResultAt(0, id); }
void WqIsoSurfaceParameters::SetResult2(const WqResultID& id) { SetResultAt(1, id); }
void WqIsoSurfaceParameters::SetResult3(const WqResultID& id) { SetResultAt(2, id); }
void WqIsoSurfaceParameters::SetResult4(const WqResultID& id) { SetResultAt(3, id); }

// Only the default name differs from an iso-surface; all fields and setters come from the base.
WqIsoVolumeParameters::WqIsoVolumeParameters() : WqIsoSurfaceParameters("Iso volume") {}

WqIsoVolumeParameters::WqIsoVolumeParameters(const WqIsoVolumeParameters& other) : WqIsoSurfaceParameters(other) {}

// The base assignment already copies the maximum, so an iso volume needs nothing more.
WqIsoVolumeParameters& WqIsoVolumeParameters::operator=(const WqIsoVolumeParameters& other)
{
    WqIsoSurfaceParameters::operator=(other);
    return *this;
}

// Returns the previous maximum and counts a change only if the new value differs.
double WqIsoVolumeParameters::SetMaximum(double value)
{
    const double previous = m_maximum;
    SetCounted(m_maximum, value, m_modificationCount);
    return previous;
}
