/*
 * Holds results attached to points of their own and the answers of data queries. A part result
 * owns its scalar and vector point sets outright and deletes a replaced set, while the element
 * result holds its parts by reference count. Both lists grow on demand when a set or part is
 * stored past their end, leaving empty entries in between. A data value is copied field by field,
 * and the collection stores a fresh copy of every value added.
 */
#include "LibUnstructGrid/fem/WqODataElementResult.h"

void WqPointScalarSet::AddPoint(const WqVector& position, float value)
{
    m_positions.Add(position);
    m_values.Add(double(value));
}

void WqPointVectorSet::AddPoint(const WqVector& position, const WqVector& vector, int value)
{
    m_positions.Add(position);
    m_vectors.Add(vector);
    m_integers.Add(value);
}

WqDataPartElementResult::WqDataPartElementResult()
{
    for (auto& b : m_bounds)
    {
        // Every axis of the bounds starts at the widest float range, from -1e30 to 1e30, until a
        // caller narrows it.
        b[0] = double(-1e30f);
        b[1] = double(1e30f);
    }
}

WqDataPartElementResult::~WqDataPartElementResult() {}

WqPointScalarSet* WqDataPartElementResult::GetScalarSet(int index) const
{
    return index >= 0 && index < m_scalarSets.GetCount() ? m_scalarSets[index] : nullptr;
}

WqPointVectorSet* WqDataPartElementResult::GetVectorSet(int index) const
{
    return index >= 0 && index < m_vectorSets.GetCount() ? m_vectorSets[index] : nullptr;
}

namespace
{
template <class List, class T>
void StoreOwned(List& list, int index, T* pItem)
{
    // A negative index is ignored. An index past the end grows the list, and the entries in
    // between stay empty.
    if (index < 0)
        return;
    if (index >= list.GetCount())
        list.resize(index + 1);
    // Storing the pointer already held returns early; otherwise the delete below would destroy the
    // set that is being stored.
    if (list[index] == pItem)
        return;
    delete list[index];
    list[index] = pItem;
}

template <class List>
void DeleteFrom(List& list, int index)
{
    // A negative start is treated as 0, which empties the whole list.
    if (index < 0)
        index = 0;
    if (index < list.GetCount())
        list.DeleteItemsFrom(index);
}
} // namespace

void WqDataPartElementResult::SetScalarSet(int index, WqPointScalarSet* pSet)
{
    StoreOwned(m_scalarSets, index, pSet);
}

void WqDataPartElementResult::SetVectorSet(int index, WqPointVectorSet* pSet)
{
    StoreOwned(m_vectorSets, index, pSet);
}

void WqDataPartElementResult::RemoveScalarSetsFrom(int index)
{
    DeleteFrom(m_scalarSets, index);
}

void WqDataPartElementResult::RemoveVectorSetsFrom(int index)
{
    DeleteFrom(m_vectorSets, index);
}

void WqDataPartElementResult::SetNumScalarSets(int count)
{
    // The sets from count on are deleted first, then the list is padded with empty entries. For
    // example, 5 sets and a count of 2 deletes 3 sets, while 5 sets and a count of 7 adds 2 empty
    // entries.
    DeleteFrom(m_scalarSets, count);
    if (count > m_scalarSets.GetCount())
        m_scalarSets.resize(count);
}

void WqDataPartElementResult::SetNumVectorSets(int count)
{
    DeleteFrom(m_vectorSets, count);
    if (count > m_vectorSets.GetCount())
        m_vectorSets.resize(count);
}

void WqDataPartElementResult::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    m_color[0] = red;
    m_color[1] = green;
    m_color[2] = blue;
}

WqDataElementResult::~WqDataElementResult() {}

WqDataPartElementResult* WqDataElementResult::GetPart(int index) const
{
    return index >= 0 && index < m_parts.GetCount() ? m_parts[index] : nullptr;
}

void WqDataElementResult::SetPart(int index, WqDataPartElementResult* pPart)
{
    if (index < 0)
        return;
    if (index >= m_parts.GetCount())
        m_parts.resize(index + 1);
    if (m_parts[index] == pPart)
        return;
    // The new part gets its reference before the old one is released, so swapping in a part that
    // is only reachable through the old one stays valid.
    WqRefCountClass::AddRefSafe(pPart);
    WqDataPartElementResult* old = m_parts[index];
    m_parts[index] = pPart;
    WqRefCountClass::ReleaseSafe(old);
}

void WqDataElementResult::RemovePartsFrom(int index)
{
    DeleteFrom(m_parts, index);
}

WqDataValue::WqDataValue(const WqDataValue& other)
{
    *this = other;
}

WqDataValue& WqDataValue::operator=(const WqDataValue& other)
{
    if (this == &other)
        return *this;
    m_geometryId = other.m_geometryId;
    m_resultId = other.m_resultId;
    m_spare = other.m_spare;
    m_stateId = other.m_stateId;
    m_partId = other.m_partId;
    m_itemNumber = other.m_itemNumber;
    m_subIndex = other.m_subIndex;
    m_values = other.m_values;
    return *this;
}

void WqDataValue::SetVectorValue(double x, double y, double z)
{
    // Any earlier values are dropped, leaving exactly the three components.
    m_values.Free();
    m_values.Add(x);
    m_values.Add(y);
    m_values.Add(z);
}

void WqDataValue::SetValues(const WqRealArray& values)
{
    m_values = values;
}

int WqDataValueCollection::Add(const WqDataValue& value)
{
    return m_values.Add(new WqDataValue(value));
}
