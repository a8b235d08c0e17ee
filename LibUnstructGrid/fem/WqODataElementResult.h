#pragma once

// Results tied to points of their own (per part, point sets with a scalar or a vector and
// an integer per point) and the answers to data queries.

#include <cstdint>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

// Points with one scalar each.
class WqPointScalarSet
{
public:
    void AddPoint(const WqVector& position, float value);
    WqVectorArray& GetPositions() { return m_positions; }
    WqRealArray& GetValues() { return m_values; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }

private:
    WqVectorArray m_positions;
    WqRealArray m_values;
    bool m_flag = true;
};

// Points with one vector and one integer each.
class WqPointVectorSet
{
public:
    void AddPoint(const WqVector& position, const WqVector& vector, int value);
    WqVectorArray& GetPositions() { return m_positions; }
    WqVectorArray& GetVectors() { return m_vectors; }
    WqIntArray& GetIntegers() { return m_integers; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }

private:
    WqVectorArray m_positions;
    WqVectorArray m_vectors;
    bool m_flag = true;
    int m_secondFlag = 0;
    WqIntArray m_integers;
};

class WqDataPartElementResult : public WqRefCountClass
{
public:
    WqDataPartElementResult();
    ~WqDataPartElementResult() override;

    int GetNumScalarSets() const { return m_scalarSets.GetCount(); }
    int GetNumVectorSets() const { return m_vectorSets.GetCount(); }
    WqPointScalarSet* GetScalarSet(int index) const;
    WqPointVectorSet* GetVectorSet(int index) const;
    // Stores a set at the index (the list grows to it), owned from then on; the set stored
    // there before is deleted.
    void SetScalarSet(int index, WqPointScalarSet* pSet);
    void SetVectorSet(int index, WqPointVectorSet* pSet);
    void RemoveScalarSetsFrom(int index);
    void RemoveVectorSetsFrom(int index);
    // One entry per element: sets from count on are deleted, added entries are empty.
    void SetNumScalarSets(int count);
    void SetNumVectorSets(int count);
    void SetColor(uint8_t red, uint8_t green, uint8_t blue);
    void SetFactor(float factor) { m_factor = factor; }
    const uint8_t* GetColor() const { return m_color; }
    float GetFactor() const { return m_factor; }
    bool GetFlag() const { return m_flag; }
    const double* GetBounds(int index) const { return m_bounds[index]; }

private:
    WqAIP<WqPointScalarSet*, WqANRC> m_scalarSets;
    WqAIP<WqPointVectorSet*, WqANRC> m_vectorSets;
    bool m_flag = true;
    double m_bounds[3][2];
    uint8_t m_color[3] = {255, 255, 255};
    float m_factor = 1.0f;
};

class WqDataElementResult : public WqRefCountClass
{
public:
    WqDataElementResult() {}
    ~WqDataElementResult() override;

    void SetResultID(const WqResultID& id) { m_id = id; }
    const WqResultID& GetResultID() const { return m_id; }
    WqRange& GetRange() { return m_range; }
    int GetNumParts() const { return m_parts.GetCount(); }
    WqDataPartElementResult* GetPart(int index) const;
    // Counted store at the index (the list grows to it); nothing when the same.
    void SetPart(int index, WqDataPartElementResult* pPart);
    void RemovePartsFrom(int index);

private:
    WqResultID m_id;
    WqRange m_range;
    WqAIP<WqDataPartElementResult*, WqARC> m_parts;
};

// One answer to a data query: the value of a result at one item of one part of one state.
class WqDataValue
{
public:
    WqDataValue() {}
    WqDataValue(const WqDataValue& other);
    WqDataValue& operator=(const WqDataValue& other);

    void AddValue(double value) { m_values.Add(value); }
    void SetVectorValue(double x, double y, double z);
    void SetValues(const WqRealArray& values);
    const WqRealArray& GetValues() const { return m_values; }

    int m_geometryId = -1;
    int m_resultId = -1;
    int m_spare = -1;
    int m_stateId = -1;
    int m_partId = -1;
    int m_itemNumber = 0;
    uint8_t m_subIndex = 255;

private:
    WqRealArray m_values;
};

// The answers of one query request; each added value is copied.
class WqDataValueCollection
{
public:
    int Add(const WqDataValue& value);
    int GetCount() const { return m_values.GetCount(); }
    WqDataValue* GetAt(int index) const { return m_values[index]; }
    void Clear() { m_values.DeleteItemsFrom(0); }

private:
    WqAIP<WqDataValue*, WqANRC> m_values;
};

// One item of a query request.
struct WqFEMQueryItem
{
    int partIndex = -1;
    int partId = -1;
    int itemIndex = -1;
    int itemId = -1;
    uint8_t subIndex = 255;
};
