/*
 * Records the parts' names for each geometry index in a format block whose id is fixed at 1. The
 * geometry count is set once in the constructor and bounds the index of every part record added
 * later.
 */
#include "MorQelm/writer/blocks/GeometryInfoBlock.h"

#include <new>

#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

GeometryInfoBlock::GeometryInfoBlock(size_t geometryCountPerState) : Block(1), m_d(new GeometryInfoBlockPrivate)
{
    // Counts above INT_MAX are reported and become 0, as in GeometryBlock.
    const int count = formatGeometryCount(geometryCountPerState);
    m_d->m_geoInfoBlock = new (std::nothrow) QelmGeometryInfoBlock(nullptr, 1);
    UG_ASSERT_TEXT(m_d->m_geoInfoBlock.notNull(), "m_geoInfoBlock", nullptr);
    if (m_d->m_geoInfoBlock.notNull()) {
        try {
            m_d->m_geoInfoBlock->SetGeometryCount(count);
            // Stored only after SetGeometryCount returned, so the bound used by addPartInfo
            // matches the lists that were actually made.
            m_d->m_geometryCountPerState = static_cast<size_t>(count);
        } catch (const std::bad_alloc&) {
            UG_ASSERT_TEXT(false, "m_geoInfoBlock", "no memory for the part lists");
        }
    }
}

GeometryInfoBlock::~GeometryInfoBlock()
{
    delete m_d;
}

size_t GeometryInfoBlock::geometryCountPerState() const
{
    return m_d->m_geometryCountPerState;
}

void GeometryInfoBlock::addPartInfo(size_t geometryIndex, int partId, const mor::Str& partName)
{
    // The index is checked against the stored count: with 2 geometries, index 2 is reported and
    // ignored.
    if (geometryIndex >= m_d->m_geometryCountPerState) {
        UG_ASSERT_TEXT(false, "geometryIndex < geometryCountPerState()", nullptr);
        return;
    }
    QelmPartInfo part;
    part.partId = partId;
    part.partName = ug::toWqString(partName);
    // Part records made here are never marked as boundary conditions.
    part.boundaryCondition = false;
    m_d->m_geoInfoBlock->AddPartInfo(static_cast<int>(geometryIndex), part);
}

QelmBlock* GeometryInfoBlock::qelmBlock() const
{
    return m_d->m_geoInfoBlock.get();
}

} // namespace qelm
} // namespace mor
