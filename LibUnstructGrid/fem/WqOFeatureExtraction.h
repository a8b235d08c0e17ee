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

class WqDataPartScalarResult;
class WqDataPartVectorResult;

// The data slots of a feature-extraction result that the output-file reader fills.
enum WqFeatureExtractionSlot
{
    WQ_FER_VERTEX_POSITIONS = 0,   // gzn::Array<gzn::Vector3<float>>, one per vertex
    WQ_FER_TRIANGLE_INDICES = 1,   // gzn::Array<unsigned int>, three vertex indices per triangle
    WQ_FER_LINE_INDICES = 2,       // gzn::Array<unsigned int>, two vertex indices per segment
    WQ_FER_TRIANGLE_SOURCES = 3    // gzn::Array<unsigned int>, one source index per triangle
};

class WqFeatureExtractionResult
{
public:
    WqFeatureExtractionResult();
    ~WqFeatureExtractionResult();

    // Counted references to foundation arrays (vertex positions, connectivity, values);
    // storing takes a reference and releases the previous one.
    void SetData(int slot, const gzn::Object* pArray);
    const gzn::Object* GetData(int slot) const { return m_data[slot]; }

    // The piece's own values (one reference held each; the previous one is released).
    void SetScalarResult(WqDataPartScalarResult* result);
    WqDataPartScalarResult* GetScalarResult() const { return m_scalarResult; }
    void SetVectorResult(WqDataPartVectorResult* result);
    WqDataPartVectorResult* GetVectorResult() const { return m_vectorResult; }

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
    WqDataPartScalarResult* m_scalarResult = nullptr;
    WqDataPartVectorResult* m_vectorResult = nullptr;
};

typedef WqAIP<WqFeatureExtractionResult*, WqANRC> WqFeatureExtractionResultPtrArray;

// The regular sample grid of a precomputed cutting plane: NumI x NumJ points, each with a
// flag byte and optional scalar and vector values. Points and values start undefined.
class WqCutPlaneGrid
{
public:
    WqCutPlaneGrid(int numI, int numJ, bool hasScalars, bool hasVectors);
    ~WqCutPlaneGrid();

    WqVectorArray& GetPoints() { return m_points; }
    WqRealArray* GetScalars() const { return m_pScalars; }
    WqVectorArray* GetVectors() const { return m_pVectors; }
    WqUbyteArray& GetFlags() { return m_flags; }
    int GetNumI() const { return m_numI; }
    int GetNumJ() const { return m_numJ; }

private:
    WqCutPlaneGrid(const WqCutPlaneGrid&) = delete;
    WqCutPlaneGrid& operator=(const WqCutPlaneGrid&) = delete;

    WqVectorArray m_points;
    WqRealArray* m_pScalars = nullptr;
    WqVectorArray* m_pVectors = nullptr;
    WqUbyteArray m_flags;
    int m_numI = 0;
    int m_numJ = 0;
};

// A precomputed cut surface is asked for by its id.
class WqCutSurfaceParameters
{
public:
    explicit WqCutSurfaceParameters(int id = -1) : m_id(id) {}
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }

private:
    int m_id;
};

// The values of a cut surface: the owner provides both results (one reference held each).
class WqCutSurfaceResult
{
public:
    WqCutSurfaceResult(WqDataPartScalarResult* scalar, WqDataPartVectorResult* vector);
    ~WqCutSurfaceResult();
    WqDataPartScalarResult* GetScalarResult() const { return m_scalar; }
    WqDataPartVectorResult* GetVectorResult() const { return m_vector; }

private:
    WqCutSurfaceResult(const WqCutSurfaceResult&) = delete;
    WqCutSurfaceResult& operator=(const WqCutSurfaceResult&) = delete;

    WqDataPartScalarResult* m_scalar;
    WqDataPartVectorResult* m_vector;
};

// How a particle trace is to be computed; precomputed traces do not depend on it.
class WqParticleTraceParameters
{
};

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
