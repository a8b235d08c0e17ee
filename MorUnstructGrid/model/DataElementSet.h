#pragma once
// A set of elements standing for one data set of the database.
#include "MorCore/RefCountedObject.h"

namespace mor {
namespace ug {

class DataElementSetPrivate;

class DataElementSet : public RefCountedObject
{
public:
    // A fresh database set with the id and item type elements.
    explicit DataElementSet(int setId);
    ~DataElementSet() override;

    int id() const;

    DataElementSetPrivate* priv() const { return m_pimpl; }

private:
    DataElementSet(const DataElementSet&) = delete;
    DataElementSet& operator=(const DataElementSet&) = delete;
    DataElementSetPrivate* m_pimpl;
};

} // namespace ug
} // namespace mor
