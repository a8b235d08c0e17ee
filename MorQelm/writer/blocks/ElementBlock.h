#pragma once
// A block of elements grouped by element type, whose connectivity refers to one node block.
#include <vector>

#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class ElementBlockPrivate;

class ElementBlock : public Block
{
public:
    // The element types of the API; Convert::elementTypeFromBinaryId gives the grid
    // library's type of each.
    enum ElementType
    {
        POINTS = 0,
        BEAMS = 1,
        BEAMS_3 = 2,
        TRIANGLES = 3,
        TRIANGLES_6 = 4,
        QUADS = 5,
        QUADS_8 = 6,
        QUADS_9 = 7,
        PYRAMIDS = 8,
        PYRAMIDS_13 = 9,
        TETRAHEDRONS = 10,
        TETRAHEDRONS_10 = 11,
        HEXAHEDRONS = 12,
        HEXAHEDRONS_20 = 13,
        PENTAHEDRONS = 14,
        PENTAHEDRONS_15 = 15,
        POLYHEDRONS = 16,
        UNKNOWN_ELEMENTS = 17
    };

    // mapToNodeIds: the connectivity holds node ids (true) or node indices (false).
    ElementBlock(int blockId, bool withElementIds, bool mapToNodeIds);
    ~ElementBlock() override;

    // The node block that the connectivity refers to (-1 until set).
    void setNodeBlockId(int nodeBlockId);

    // Appends elements: elementTypes holds ElementType values, connectivities the nodes of
    // all elements one after the other, elementIds one id per element (or nothing; used only
    // by a block with element ids). Each call adds one group per element type, in the order
    // in which the types first appear; within a group the elements keep their order, and the
    // group's element indices are the positions within this call's input.
    // The whole input is checked first: the node counts of the types must add up to the
    // length of connectivities, elementIds must be empty or hold one id per element, and
    // polyhedra cannot be given this way. A refused call is logged and leaves the block as
    // it was.
    bool addElements(const std::vector<int>& elementTypes, const std::vector<int>& connectivities,
                     const std::vector<int>& elementIds);

    // Nodes of one element of the type; -1 for polyhedra.
    static int nodesPerElement(ElementType type);

    // Also fails when the node block id was never set.
    bool checkValidity() const override;
    QelmBlock* qelmBlock() const override;

private:
    ElementBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
