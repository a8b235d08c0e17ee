#pragma once
// The geometry of a database: per state, per geometry index, the element blocks that make up
// its parts. A block whose only state is state 1 describes the geometry of every state. The
// block id is always 1.
#include <cstddef>

#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class GeometryBlockPrivate;

class GeometryBlock : public Block
{
public:
    // A count of 0 is reported (the block is made with it all the same).
    explicit GeometryBlock(size_t geometryCountPerState);
    ~GeometryBlock() override;

    size_t geometryCountPerState() const;

    // Adds an element block as a part of a geometry index in a state. A repeated block id or
    // part id is reported and added all the same; false for an index not below the count.
    bool addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId);
    // The same for state 1.
    bool addElementBlock(size_t geometryIndex, int elementBlockId, int partId);

    // Every state must define the same parts, with the same part ids in the same order, per
    // geometry index; at least one state must be defined.
    bool checkValidity() const override;
    QelmBlock* qelmBlock() const override;

private:
    GeometryBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
