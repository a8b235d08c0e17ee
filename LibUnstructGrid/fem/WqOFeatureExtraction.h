#pragma once

// Containers the output-file reader fills with precomputed visualization items: pieces of
// cutting planes, iso-surfaces and iso-volumes, and particle traces.

#include <cstdint>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

namespace gzn
{
class Object;
}

class WqFeatureExtractionResult
{
public:
    WqFeatureExtractionResult();
    ~WqFeatureExtractionResult();

    // Counted references to foundation arrays (vertex positions, connectivity, values);
    // storing takes a reference and releases the previous one.
    void SetData(int slot, const gzn::Object* pArray);
    const gzn::Object* GetData(int slot) const { return m_data[slot]; }

    void SetColor(uint8_t red, uint8_t green, uint8_t blue);
    bool HasColor() const { return m_hasColor; }
    const uint8_t* GetColor() const { return m_color; }
    WqMatrix4& GetTransformation() { return m_transformation; }

    int64_t m_values[3] = {0, 0, 0};
    int m_sourceIndex = -1;
    int64_t m_sourceValue = -1;
    int m_index = -1;
    bool m_flag = false;
    bool m_flags[2] = {false, false};

private:
    WqFeatureExtractionResult(const WqFeatureExtractionResult&) = delete;
    WqFeatureExtractionResult& operator=(const WqFeatureExtractionResult&) = delete;

    const gzn::Object* m_data[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    WqMatrix4 m_transformation;
    uint8_t m_color[3] = {0, 0, 0};
    bool m_hasColor = false;
};

typedef WqAIP<WqFeatureExtractionResult*, WqANRC> WqFeatureExtractionResultPtrArray;

class WqParticleTraceData
{
public:
    WqParticleTraceData() {}
    ~WqParticleTraceData() { Clear(); }

    bool Allocate(bool withScalars, bool withTimes, bool withVectors, int pointCount);
    void Clear();
    int AddPoint(const WqVector& position);
    bool SetData(const WqVectorArray& positions, const WqRealArray* pScalars, const WqRealArray* pTimes);
    void SetScalarValue(int index, double value);
    void SetTime(int index, double value);
    bool ComputeRange();

    WqVectorArray& GetPositions() { return m_positions; }
    WqRealArray* GetScalars() const { return m_pScalars; }
    WqRealArray* GetTimes() const { return m_pTimes; }
    WqVectorArray* GetVectors() const { return m_pVectors; }
    const WqRange& GetRange() const { return m_range; }

private:
    WqParticleTraceData(const WqParticleTraceData&) = delete;
    WqParticleTraceData& operator=(const WqParticleTraceData&) = delete;

    WqVectorArray m_positions;
    WqRealArray* m_pScalars = nullptr;
    WqRealArray* m_pTimes = nullptr;
    WqVectorArray* m_pVectors = nullptr;
    WqRange m_range;
};
