#pragma once
// The geometry of one model with its parts, nodes and elements: thin counted objects over
// the grid database's own objects. One DataGeometry stands for one database geometry and is
// shared by every state whose models use it.
#include <cstddef>
#include "MorCore/RefCountedObject.h"

namespace mor {
namespace ug {

class DataGeometryPrivate;
class DataPartPrivate;
class DataNodesPrivate;
class DataElementsPrivate;
class DataPart;

class DataGeometry : public RefCountedObject
{
public:
    // A fresh database geometry whose id is the next model geometry id (800000 upwards).
    DataGeometry();
    ~DataGeometry() override;

    int id() const;
    std::size_t partCount() const;
    DataPart* part(std::size_t index) const;

    DataGeometryPrivate* priv() const { return m_pimpl; }

private:
    DataGeometry(const DataGeometry&) = delete;
    DataGeometry& operator=(const DataGeometry&) = delete;
    DataGeometryPrivate* m_pimpl;
};

class DataNodes;
class DataElements;

class DataPart : public RefCountedObject
{
public:
    // A fresh database part with the id.
    explicit DataPart(int partId);
    ~DataPart() override;

    int id() const;
    DataNodes* nodes() const;
    DataElements* elements() const;

    DataPartPrivate* priv() const { return m_pimpl; }

private:
    DataPart(const DataPart&) = delete;
    DataPart& operator=(const DataPart&) = delete;
    DataPartPrivate* m_pimpl;
};

class DataNodes : public RefCountedObject
{
public:
    // A fresh node object: empty coordinates and, on request, an empty node-id list.
    explicit DataNodes(bool withNodeIds);
    ~DataNodes() override;

    int nodeCount() const;
    bool hasNodeIds() const;

    DataNodesPrivate* priv() const { return m_pimpl; }

private:
    DataNodes(const DataNodes&) = delete;
    DataNodes& operator=(const DataNodes&) = delete;
    DataNodesPrivate* m_pimpl;
};

class DataElements : public RefCountedObject
{
public:
    // A fresh element object with an element-id list on request and min(count, 3)
    // user-property lists; more than 3 fails a check.
    DataElements(bool withElementIds, std::size_t userPropertyCount);
    ~DataElements() override;

    int elementCount() const;
    bool hasElementIds() const;
    int userPropertyCount() const;

    DataElementsPrivate* priv() const { return m_pimpl; }

private:
    DataElements(const DataElements&) = delete;
    DataElements& operator=(const DataElements&) = delete;
    DataElementsPrivate* m_pimpl;
};

} // namespace ug
} // namespace mor
