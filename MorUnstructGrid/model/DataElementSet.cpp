/*
 * Wraps one element set of the database. The constructor creates the database set with its id and
 * the element item type, and id() reads that id back from it.
 */
#include "MorUnstructGrid/model/DataElementSet_p.h"
#include "MorUnstructGrid/Assert_p.h"

namespace mor {
namespace ug {

DataElementSet::DataElementSet(int setId) : m_pimpl(new DataElementSetPrivate)
{
    WqDataSet* set = new WqDataSet();
    set->SetId(setId);
    set->SetItemType(ITEM_TYPE_ELEMENTS);
    m_pimpl->setWqSet(set);
}

DataElementSet::~DataElementSet()
{
    delete m_pimpl;
}

int DataElementSet::id() const
{
    UG_ASSERT_TEXT(m_pimpl->wqSet(), "m_pimpl->wqSet()", nullptr);
    return m_pimpl->wqSet() ? m_pimpl->wqSet()->GetId() : -1;
}

} // namespace ug
} // namespace mor
