#pragma once
// The names of the parts of each geometry index. The block id is always 1.
#include <cstddef>

#include "MorCore/Str.h"
#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class GeometryInfoBlockPrivate;

class GeometryInfoBlock : public Block
{
public:
    explicit GeometryInfoBlock(size_t geometryCountPerState);
    ~GeometryInfoBlock() override;

    size_t geometryCountPerState() const;
    // Appends a part record; an index not below the count is reported and adds nothing.
    void addPartInfo(size_t geometryIndex, int partId, const mor::Str& partName);

    QelmBlock* qelmBlock() const override;

private:
    GeometryInfoBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
