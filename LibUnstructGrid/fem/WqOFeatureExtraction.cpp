/*
 * Implements containers for extracted features. A feature result keeps counted references to one
 * part scalar result, one part vector result and up to eight gzn objects, and releases them all on
 * destruction. The cut-plane grid sizes its points, flags and optional scalars and vectors to numI
 * times numJ, filled with DBL_MAX as undefined. Particle trace data keeps positions with optional
 * parallel scalars, times and vectors that grow together, and tracks the range of the scalars.
 */
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"

#include <cfloat>
#include <new>

#include "LibCore/gznObject.h"
#include "LibUnstructGrid/fem/WqODataResult.h"

WqFeatureExtractionResult::WqFeatureExtractionResult()
{
    m_transformation.SetIdentity();
}

WqFeatureExtractionResult::~WqFeatureExtractionResult()
{
    // The loop binds a reference to each slot so the slot can be nulled after its release.
    for (const gzn::Object*& p : m_data)
    {
        if (p)
            p->release();
        p = nullptr;
    }
    WqRefCountClass::ReleaseSafe(m_scalarResult);
    WqRefCountClass::ReleaseSafe(m_vectorResult);
}

void WqFeatureExtractionResult::SetScalarResult(WqDataPartScalarResult* result)
{
    // Assigning the same result returns early; otherwise the new one is referenced before the old
    // one is released.
    if (result == m_scalarResult)
        return;
    WqRefCountClass::AddRefSafe(result);
    WqRefCountClass::ReleaseSafe(m_scalarResult);
    m_scalarResult = result;
}

void WqFeatureExtractionResult::SetVectorResult(WqDataPartVectorResult* result)
{
    if (result == m_vectorResult)
        return;
    WqRefCountClass::AddRefSafe(result);
    WqRefCountClass::ReleaseSafe(m_vectorResult);
    m_vectorResult = result;
}

WqCutPlaneGrid::WqCutPlaneGrid(int numI, int numJ, bool hasScalars, bool hasVectors) : m_numI(numI), m_numJ(numJ)
{
    // The product is taken in 64 bits: for 70000 by 70000 it is 4.9e9, above the int limit, so n
    // becomes 0 and no point arrays are sized. A zero or negative count also gives 0.
    const long long product = static_cast<long long>(numI) * static_cast<long long>(numJ);
    const int n = (numI > 0 && numJ > 0 && product <= 0x7FFFFFFF) ? static_cast<int>(product) : 0;
    const WqVector undefined(DBL_MAX, DBL_MAX, DBL_MAX);
    if (n > 0) {
        m_points.Alloc(n, -1, true);
        m_points.SetAll(undefined);
        m_flags.Alloc(n, -1, true);
        m_flags.SetAll(0);
    }
    // The scalar and vector arrays exist whenever they are requested, even when n is 0 and they
    // stay empty.
    if (hasScalars) {
        m_pScalars = new WqRealArray;
        if (n > 0) {
            m_pScalars->Alloc(n, -1, true);
            m_pScalars->SetAll(DBL_MAX);
        }
    }
    if (hasVectors) {
        m_pVectors = new WqVectorArray;
        if (n > 0) {
            m_pVectors->Alloc(n, -1, true);
            m_pVectors->SetAll(undefined);
        }
    }
}

WqCutPlaneGrid::~WqCutPlaneGrid()
{
    delete m_pScalars;
    delete m_pVectors;
}

WqCutSurfaceResult::WqCutSurfaceResult(WqDataPartScalarResult* scalar, WqDataPartVectorResult* vector)
    : m_scalar(scalar), m_vector(vector)
{
    // The result keeps its own references for its lifetime; the destructor releases them.
    WqRefCountClass::AddRefSafe(m_scalar);
    WqRefCountClass::AddRefSafe(m_vector);
}

WqCutSurfaceResult::~WqCutSurfaceResult()
{
    WqRefCountClass::ReleaseSafe(m_scalar);
    WqRefCountClass::ReleaseSafe(m_vector);
}

void WqFeatureExtractionResult::SetData(int slot, const gzn::Object* pArray)
{
    // Only slots 0 to 7 exist; an index outside them or the object already held changes nothing.
    if (slot < 0 || slot >= 8 || m_data[slot] == pArray)
        return;
    if (pArray)
        pArray->addRef();
    if (m_data[slot])
        m_data[slot]->release();
    m_data[slot] = pArray;
}

void WqFeatureExtractionResult::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    m_color[0] = red;
    m_color[1] = green;
    m_color[2] = blue;
    // The flag records that a color was set at all.
    m_hasColor = true;
}

bool WqParticleTraceData::Allocate(bool withScalars, bool withTimes, bool withVectors, int pointCount)
{
    // Clear runs first so arrays from an earlier allocation are freed before new ones are made.
    Clear();
    try
    {
        if (withScalars)
            m_pScalars = new WqRealArray;
        if (withTimes)
            m_pTimes = new WqRealArray;
        if (withVectors)
            m_pVectors = new WqVectorArray;
    }
    catch (const std::bad_alloc&)
    {
        Clear();
        return false;
    }
    // A count below 1 allocates nothing further. Any failed Alloc clears everything, so no partial
    // set of arrays survives.
    if (pointCount >= 1)
    {
        bool ok = m_positions.Alloc(pointCount, -1, false);
        // The "&& ok" comes last, so every Alloc still runs after an earlier one failed.
        if (m_pScalars)
            ok = m_pScalars->Alloc(pointCount, -1, false) && ok;
        if (m_pTimes)
            ok = m_pTimes->Alloc(pointCount, -1, false) && ok;
        if (m_pVectors)
            ok = m_pVectors->Alloc(pointCount, -1, false) && ok;
        if (!ok)
        {
            Clear();
            return false;
        }
    }
    return true;
}

void WqParticleTraceData::Clear()
{
    m_positions.Free();
    delete m_pScalars;
    delete m_pTimes;
    delete m_pVectors;
    m_pScalars = nullptr;
    m_pTimes = nullptr;
    m_pVectors = nullptr;
    m_range.Reset();
}

int WqParticleTraceData::AddPoint(const WqVector& position)
{
    // Placeholders of DBL_MAX keep every optional array as long as the positions; the return is
    // the new point's index.
    m_positions.Add(position);
    if (m_pScalars)
        m_pScalars->Add(DBL_MAX);
    if (m_pTimes)
        m_pTimes->Add(DBL_MAX);
    if (m_pVectors)
        m_pVectors->Add(WqVector(DBL_MAX, DBL_MAX, DBL_MAX));
    return m_positions.GetCount() - 1;
}

bool WqParticleTraceData::SetData(const WqVectorArray& positions, const WqRealArray* pScalars, const WqRealArray* pTimes)
{
    // The vector array is not touched here.
    m_positions = positions;
    if (pScalars)
    {
        if (!m_pScalars)
            m_pScalars = new WqRealArray;
        *m_pScalars = *pScalars;
    }
    else
    {
        delete m_pScalars;
        m_pScalars = nullptr;
    }
    if (pTimes)
    {
        // A count mismatch returns false; the positions and scalars assigned above stay replaced
        // and the range is not recomputed.
        if (pTimes->GetCount() != positions.GetCount())
            return false;
        if (!m_pTimes)
            m_pTimes = new WqRealArray;
        *m_pTimes = *pTimes;
    }
    else
    {
        delete m_pTimes;
        m_pTimes = nullptr;
    }
    ComputeRange();
    return true;
}

void WqParticleTraceData::SetScalarValue(int index, double value)
{
    if (!m_pScalars || index < 0 || index >= m_pScalars->GetCount())
        return;
    (*m_pScalars)[index] = value;
    // A value at an index that holds neither extreme only widens the range. If the index held the
    // min or max, the new value may shrink it, so a full recompute follows.
    if (m_range.IsInvalid(false) || (index != m_range.minIndex && index != m_range.maxIndex))
        m_range.Update(value, index, false);
    else
        ComputeRange();
}

void WqParticleTraceData::SetTime(int index, double value)
{
    // Out-of-range indices, or no times array, are ignored without a report.
    if (m_pTimes && index >= 0 && index < m_pTimes->GetCount())
        (*m_pTimes)[index] = value;
}

bool WqParticleTraceData::ComputeRange()
{
    m_range.Reset();
    if (!m_pScalars)
        return false;
    // One value per position; undefined values count, and the indices are not kept.
    const int n = m_positions.GetCount() < m_pScalars->GetCount() ? m_positions.GetCount() : m_pScalars->GetCount();
    for (int i = 0; i < n; ++i)
    {
        const double v = (*m_pScalars)[i];
        if (v < m_range.min)
            m_range.min = v;
        if (v > m_range.max)
            m_range.max = v;
    }
    return !(m_range.min > m_range.max);
}
