#pragma once

// Results of one state: one part result per part of the model's geometry, in the
// geometry's part order. A value above 1e308 is undefined and skipped by ranges and
// averages.

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

class WqDataFEMGeometry;
class WqDataFEMPart;
class WqNodes;

// Where the values of a part result sit.
enum WqFEMResultMappingType
{
    WQFEM_RESMAPPING_NODE = 1,
    WQFEM_RESMAPPING_ELEMENT = 2,
    WQFEM_RESMAPPING_ELEMENT_NODE = 3,
    WQFEM_RESMAPPING_ELEMENT_FACE = 4,
    WQFEM_RESMAPPING_UNKNOWN = 99
};

// ---------------------------------------------------------------------------------------
// Part results

class WqDataPartScalarResult : public WqRefCountClass
{
public:
    WqDataPartScalarResult();
    ~WqDataPartScalarResult() override;

    // Takes ownership of a different list (the present one is deleted); null empties the
    // present list. The range is recomputed; held floats are dropped.
    void SetValues(WqRealArray* pValues);
    bool CopyValues(const WqRealArray& values);
    bool SetNumValues(int count);
    void SetValue(int index, double value);
    int GetNumValues() const { return m_pFloats ? m_pFloats->GetCount() : m_pValues->GetCount(); }
    // The values as doubles; floats held (SetFloatValues) are widened into them first, once
    // (out of memory: the array stays empty and the floats are kept).
    WqRealArray* GetValues() const;
    // Takes over the values of a state loaded only to be written in single precision as
    // floats (null: none); the doubles are emptied and the range is the floats'.
    void SetFloatValues(WqFloatArray* pFloats);
    // The floats held, or null when the values are doubles.
    WqFloatArray* GetFloatValues() const { return m_pFloats; }
    // The values in the given mapping: the own values, or the node averages for mapping 1.
    WqRealArray* GetValues(int mapping) const;
    const WqRange& GetRange() const { return m_range; }
    int GetMapping() const { return m_mapping; }
    void SetMapping(int mapping) { m_mapping = mapping; }
    WqRealArray* GetNodeAverages() const { return m_pNodeAverages; }
    const WqRange& GetNodeAverageRange() const { return m_nodeAverageRange; }

    void ComputeRange();
    void ConvertFloatUndefined();
    bool ComputeNodeAverages(const WqDataFEMPart* pPart);

private:
    mutable WqRealArray* m_pValues;
    mutable WqFloatArray* m_pFloats = nullptr;
    WqRange m_range;
    int m_mapping = WQFEM_RESMAPPING_UNKNOWN;
    WqRealArray* m_pNodeAverages = nullptr;
    WqRange m_nodeAverageRange;
};

class WqDataPartVectorResult : public WqRefCountClass
{
public:
    WqDataPartVectorResult();
    ~WqDataPartVectorResult() override;

    // Takes ownership of a different list (the present one is deleted); recomputes the range.
    // Held floats are dropped.
    void SetValues(WqVectorArray* pValues);
    int GetNumValues() const
    {
        return m_pFloats ? m_pFloats->GetCount() : (m_pValues ? m_pValues->GetCount() : 0);
    }
    // The vectors as doubles; floats held (SetFloatValues) are widened into them first, once
    // (out of memory: the floats are kept and the doubles stay as they were).
    WqVectorArray* GetValues() const;
    // Takes over the vectors of a state loaded only to be written in single precision as
    // floats (null: none); the doubles are dropped and the range is the floats'.
    void SetFloatValues(WqVectorFloatArray* pFloats);
    // The floats held, or null when the vectors are doubles.
    WqVectorFloatArray* GetFloatValues() const { return m_pFloats; }
    WqVectorArray* GetValues(int mapping) const;
    const WqRange& GetRange() const { return m_range; }
    int GetMapping() const { return m_mapping; }
    void SetMapping(int mapping) { m_mapping = mapping; }
    WqVectorArray* GetNodeAverages() const { return m_pNodeAverages; }
    const WqRange& GetNodeAverageRange() const { return m_nodeAverageRange; }

    void ComputeRange();
    void ConvertFloatUndefined();
    bool ComputeNodeAverages(const WqDataFEMPart* pPart);

private:
    mutable WqVectorArray* m_pValues = nullptr;
    mutable WqVectorFloatArray* m_pFloats = nullptr;
    WqRange m_range;
    int m_mapping = WQFEM_RESMAPPING_NODE;
    WqVectorArray* m_pNodeAverages = nullptr;
    WqRange m_nodeAverageRange;
};

class WqDataPartTensorResult : public WqRefCountClass
{
public:
    WqDataPartTensorResult();
    ~WqDataPartTensorResult() override;

    // Takes the array over (null: empties the values); held floats are dropped.
    void SetValues(WqRealArray* pValues);
    // The tensors as doubles; floats held (SetFloatValues) are widened into them first, once
    // (out of memory: the array stays empty and the floats are kept).
    WqRealArray* GetValues() const;
    // Takes over six floats per tensor, the values of a state loaded only to be written in
    // single precision; the doubles are emptied.
    void SetFloatValues(WqFloatArray* pFloats);
    // The floats held, or null when the values are doubles.
    WqFloatArray* GetFloatValues() const { return m_pFloats; }
    int GetNumTensors() const
    {
        return m_pFloats ? m_pFloats->GetCount() / 6 : (m_pValues ? m_pValues->GetCount() / 6 : 0);
    }
    // The result mapping of the tensors (1 to 4, 99).
    void SetTensorType(int mapping) { m_mapping = mapping; }
    int GetTensorType() const { return m_mapping; }

private:
    mutable WqRealArray* m_pValues;
    mutable WqFloatArray* m_pFloats = nullptr;
    int m_mapping = WQFEM_RESMAPPING_UNKNOWN;
};

class WqDataPartVisibilityResult : public WqRefCountClass
{
public:
    WqDataPartVisibilityResult();
    ~WqDataPartVisibilityResult() override;
    WqUbyteArray* GetValues() const { return m_pValues; }

private:
    WqUbyteArray* m_pValues;
};

class WqDataPartDisplacements : public WqRefCountClass
{
public:
    WqDataPartDisplacements();
    ~WqDataPartDisplacements() override;

    // Takes a counted reference to the displaced nodes; held floats are dropped.
    void SetNodes(WqNodes* pNodes);
    // The displaced nodes; floats held (SetFloatPositions) are widened into nodes of their
    // own first, once (out of memory: null, and the floats are kept).
    WqNodes* GetNodes() const;
    // Takes over the displaced positions of a state loaded only to be written in single
    // precision, already narrowed as they will be written (null: none); the nodes are let go.
    void SetFloatPositions(WqVectorFloatArray* pPositions);
    // The positions held as floats, or null.
    WqVectorFloatArray* GetFloatPositions() const { return m_pFloats; }
    // The number of displaced positions, held either way.
    int GetNumPositions() const;
    double GetScaleFactor() const { return m_scaleFactor; }
    WqRange& GetRange() { return m_range; }
    // Rescales the displaced positions to the factor, from the undisplaced nodes and, when
    // given, the displacement vectors.
    void SetScaleFactor(double factor, const WqNodes* pUndisplaced, const WqDataPartVectorResult* pVectors);

private:
    double m_scaleFactor = 1.0;
    mutable WqNodes* m_pNodes = nullptr;
    mutable WqVectorFloatArray* m_pFloats = nullptr;
    WqRange m_range;
};

// ---------------------------------------------------------------------------------------
// State-level results: one counted part result per part (null for a part without values).

template <class P>
class WqDataPartList
{
public:
    int GetNumParts() const { return m_parts.GetCount(); }
    P* GetPart(int index) const { return index >= 0 && index < m_parts.GetCount() ? m_parts[index] : nullptr; }
    // Stores a counted reference at an index the list already has.
    void SetPart(int index, P* pPart)
    {
        if (index < 0 || index >= m_parts.GetCount() || m_parts[index] == pPart)
            return;
        if (pPart)
            pPart->AddRef();
        P* old = m_parts[index];
        m_parts[index] = pPart;
        if (old)
            old->Release();
    }
    // Releases the entries from the index on and cuts (or grows) the list to the index.
    void RemovePartsFrom(int index)
    {
        if (index < 0)
            index = 0;
        if (index >= m_parts.GetCount())
            m_parts.resize(index);
        else
            m_parts.DeleteItemsFrom(index);
    }
    // The mapping of the first part result, 99 when there is none.
    int FirstMapping() const
    {
        for (int i = 0; i < m_parts.GetCount(); ++i)
            if (m_parts[i])
                return m_parts[i]->GetMapping();
        return WQFEM_RESMAPPING_UNKNOWN;
    }

protected:
    WqAIP<P*, WqARC> m_parts;
};

class WqDataScalarResult : public WqRefCountClass, public WqDataPartList<WqDataPartScalarResult>
{
public:
    void SetResultID(const WqResultID& id) { m_id = id; }
    const WqResultID& GetResultID() const { return m_id; }
    int GetMapping() const { return FirstMapping(); }
    bool ComputeNodeAverages(const WqDataFEMGeometry* pGeometry);

private:
    WqResultID m_id;
};

class WqDataVectorResult : public WqRefCountClass, public WqDataPartList<WqDataPartVectorResult>
{
public:
    void SetResultID(const WqResultID& id) { m_id = id; }
    const WqResultID& GetResultID() const { return m_id; }
    int GetMapping() const { return FirstMapping(); }
    bool ComputeNodeAverages(const WqDataFEMGeometry* pGeometry);

private:
    WqResultID m_id;
};

class WqDataTensorResult : public WqRefCountClass, public WqDataPartList<WqDataPartTensorResult>
{
public:
    void SetResultID(const WqResultID& id) { m_id = id; }
    const WqResultID& GetResultID() const { return m_id; }
    int GetTensorType() const;
    // The component ranges and three further ranges carried with the result.
    WqRange* GetComponentRanges() { return m_componentRanges; }
    WqRange* GetFurtherRanges() { return m_furtherRanges; }

private:
    WqResultID m_id;
    WqRange m_componentRanges[6];
    WqRange m_furtherRanges[3];
};

class WqDataDisplacements : public WqRefCountClass, public WqDataPartList<WqDataPartDisplacements>
{
public:
    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    WqRange& GetRange() { return m_range; }
    void SetScaleFactor(double factor, const WqDataFEMGeometry* pGeometry, const WqDataVectorResult* pVectors);

private:
    int m_id = -1;
    WqRange m_range;
};

class WqDataVisibilityResult : public WqRefCountClass, public WqDataPartList<WqDataPartVisibilityResult>
{
public:
    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }

private:
    int m_id = -1;
};

class WqDataTransformations : public WqRefCountClass
{
public:
    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    // Count above 0: room for count matrices (contents not kept); 0 frees them.
    bool SetNumParts(int count);
    int GetNumParts() const { return m_matrices.GetCount(); }
    void SetMatrix(int partIndex, const WqMatrix4& matrix);
    // The matrix of the part, null when the index is outside the list.
    const WqMatrix4* GetMatrix(int partIndex) const;

private:
    int m_id = -1;
    WqMatrix4Array m_matrices;
};
