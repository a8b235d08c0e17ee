#pragma once
#include "MorUnstructGrid/model/DataElementSet.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h" // complete model type for the state's inline list operations
#include "LibUnstructGrid/fem/WqODataState.h"

namespace mor {
namespace ug {

// The item type of a set of elements.
constexpr int ITEM_TYPE_ELEMENTS = 4;

class DataElementSetPrivate
{
public:
    WqDataSet* wqSet() const { return m_set.get(); }
    void setWqSet(WqDataSet* set) { m_set = set; }
    WqRef<WqDataSet> m_set;
};

} // namespace ug
} // namespace mor
