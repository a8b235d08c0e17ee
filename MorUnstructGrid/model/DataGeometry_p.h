#pragma once
#include <vector>
#include "MorUnstructGrid/model/DataGeometry.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"

namespace mor {
namespace ug {

class DataGeometryPrivate
{
public:
    ~DataGeometryPrivate();
    WqDataFEMGeometry* wqGeometry() const { return m_geometry.get(); }
    void setWqGeometry(WqDataFEMGeometry* geometry) { m_geometry = geometry; }
    // Brings the part list in line with the database geometry's parts.
    void update();

    std::vector<PtrRef<DataPart>> m_parts;
    WqRef<WqDataFEMGeometry> m_geometry;
};

class DataPartPrivate
{
public:
    ~DataPartPrivate();
    WqDataFEMPart* wqPart() const { return m_part.get(); }
    void setWqPart(WqDataFEMPart* part) { m_part = part; }
    // Wraps the database part's node and element objects (new wrappers only when they changed).
    void update();

    PtrRef<DataNodes> m_nodes;
    PtrRef<DataElements> m_elements;
    WqRef<WqDataFEMPart> m_part;
};

class DataNodesPrivate
{
public:
    WqNodes* wqNodes() const { return m_nodes.get(); }
    void setWqNodes(WqNodes* nodes) { m_nodes = nodes; }
    WqRef<WqNodes> m_nodes;
};

class DataElementsPrivate
{
public:
    WqDataFEMElements* wqElements() const { return m_elements.get(); }
    void setWqElements(WqDataFEMElements* elements) { m_elements = elements; }
    WqRef<WqDataFEMElements> m_elements;
};

// The value the next new DataGeometry takes (for tests); does not advance the counter.
int peekNextModelGeometryId();

} // namespace ug
} // namespace mor
