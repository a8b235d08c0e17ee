/*
 * Wraps one format element block and fills it from flat input vectors. addElements checks the
 * whole input first, sorting elements by API type into Collections, and only then allocates one
 * group per type, copies each element's nodes, input position and id into its group and hands the
 * groups to the block. The private part holds the format block and whether this block takes
 * element ids. checkValidity passes only after setNodeBlockId has stored a node block id.
 */
#include "MorQelm/writer/blocks/ElementBlock.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "LibUnstructGrid/base/WqElementType.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Blocks_p.h"
#include "MorQelm/writer/blocks/Convert.h"

namespace mor {
namespace qelm {

ElementBlock::ElementBlock(int blockId, bool withElementIds, bool mapToNodeIds)
    : Block(blockId), m_d(new ElementBlockPrivate)
{
    // A failed nothrow allocation leaves the pointer null; every method below checks for that and
    // then does nothing or returns false.
    m_d->m_elementBlock = new (std::nothrow) QelmElementBlock(nullptr, blockId);
    UG_ASSERT_TEXT(m_d->m_elementBlock.notNull(), "m_elementBlock", nullptr);
    if (m_d->m_elementBlock.notNull())
        m_d->m_elementBlock->SetMapToNodeIDs(mapToNodeIds);
    m_d->m_withElementIds = withElementIds;
}

ElementBlock::~ElementBlock()
{
    delete m_d;
}

void ElementBlock::setNodeBlockId(int nodeBlockId)
{
    if (m_d->m_elementBlock.notNull())
        m_d->m_elementBlock->SetNodeBlockID(nodeBlockId);
}

int ElementBlock::nodesPerElement(ElementType type)
{
    // Polyhedra have no fixed node count, so -1 is returned before the grid library is asked.
    if (type == POLYHEDRONS)
        return -1;
    return WqGetElementNodeCount(Convert::elementTypeFromBinaryId(type));
}

namespace {

// The elements of one type within one call.
struct Collection
{
    int wqType = WQFEM_ELEM_UNKNOWN;
    int nodes = 0;  // per element; -1 for polyhedra
    int count = 0;
    // Elements already copied into the group; also the slot where the next one goes.
    int filled = 0;
    // Owned here until handed to the block, so an early return or bad_alloc frees groups that were
    // never added.
    std::unique_ptr<QelmElementBlockGroup> group;
};

// The collection of each API type, in the order the types first appear. Known types are
// found in a table, others (which convert to the unknown type) in a map.
class Collections
{
public:
    // -1 marks a known type whose collection is not opened yet.
    Collections() { std::fill(m_known, m_known + kKnown, -1); }

    // The position of the type's collection, opened on first use.
    size_t find(int apiType)
    {
        // Types 0..17 use the table; any other value, such as 42, is kept in the map under its own
        // number.
        if (apiType >= 0 && apiType < kKnown) {
            int& slot = m_known[apiType];
            if (slot < 0)
                slot = open(apiType);
            return static_cast<size_t>(slot);
        }
        auto it = m_other.find(apiType);
        if (it == m_other.end())
            it = m_other.emplace(apiType, open(apiType)).first;
        return static_cast<size_t>(it->second);
    }
    // find hands out positions, not references, because open pushes onto m_list and may move its
    // elements.
    Collection& operator[](size_t i) { return m_list[i]; }
    std::vector<Collection>& list() { return m_list; }

private:
    // 18 slots, one per ElementType value.
    static constexpr int kKnown = ElementBlock::UNKNOWN_ELEMENTS + 1;

    int open(int apiType)
    {
        Collection c;
        c.nodes = ElementBlock::nodesPerElement(static_cast<ElementBlock::ElementType>(apiType));
        // Polyhedra get the polyhedron type directly; every other value goes through Convert,
        // which turns out-of-range values into the unknown type.
        c.wqType = c.nodes < 0 ? WQFEM_ELEM_POLYHEDRON
                               : Convert::elementTypeFromBinaryId(static_cast<ElementBlock::ElementType>(apiType));
        m_list.push_back(std::move(c));
        return static_cast<int>(m_list.size() - 1);
    }

    int m_known[kKnown];
    std::map<int, int> m_other;
    std::vector<Collection> m_list;
};

} // namespace

bool ElementBlock::addElements(const std::vector<int>& elementTypes, const std::vector<int>& connectivities,
                               const std::vector<int>& elementIds)
{
    QelmElementBlock* block = m_d->m_elementBlock.get();
    if (!block)
        return false;
    const int id = blockId();
    const size_t n = elementTypes.size();
    // Counts, indices and group sizes are stored as int, so larger inputs are refused.
    if (n > static_cast<size_t>(INT_MAX) || connectivities.size() > static_cast<size_t>(INT_MAX)) {
        QELM_API_ERROR(gzn::String("Too many elements or connectivity values for element block (block id %1).").arg(id));
        return false;
    }
    if (!elementIds.empty() && elementIds.size() != n) {
        QELM_API_ERROR(gzn::String("%1 element ids given for %2 elements of element block (block id %3).")
                           .arg(static_cast<unsigned long long>(elementIds.size()))
                           .arg(static_cast<unsigned long long>(n))
                           .arg(id));
        return false;
    }
    try {
        // The whole input is checked before anything is added.
        Collections collections;
        // Kept in 64 bits: 200 million elements of 20 nodes each need 4 billion values, more than
        // an int holds.
        int64_t nodeReferences = 0;
        for (size_t i = 0; i < n; ++i) {
            Collection& c = collections[collections.find(elementTypes[i])];
            // The call fails before anything has been allocated or added.
            if (c.nodes < 0) {
                QELM_API_ERROR(gzn::String("Polyhedron elements cannot be added to element block (block id %1).").arg(id));
                return false;
            }
            ++c.count;
            nodeReferences += c.nodes;
        }
        // For example, types of 3, 3 and 4 nodes need exactly 10 connectivity values; 9 or 11 are
        // refused.
        if (nodeReferences != static_cast<int64_t>(connectivities.size())) {
            QELM_API_ERROR(gzn::String("%1 connectivity values given where the element types need %2 (element block id %3).")
                               .arg(static_cast<unsigned long long>(connectivities.size()))
                               .arg(static_cast<long long>(nodeReferences))
                               .arg(id));
            return false;
        }
        // Empty input with empty connectivity succeeds and adds no groups.
        if (n == 0)
            return true;
        // Ids given to a block made without ids are ignored, not refused.
        const bool withIds = m_d->m_withElementIds && !elementIds.empty();
        // Once the block holds groups, each further call must match their id setting.
        if (block->GetNumElementGroups() > 0 && withIds != block->GetWithIDs()) {
            QELM_API_ERROR(gzn::String("Element ids must be given for all elements of element block or for none (block id %1).").arg(id));
            return false;
        }

        for (Collection& c : collections.list()) {
            c.group.reset(new QelmElementBlockGroup());
            c.group->type = c.wqType;
            c.group->count = c.count;
            // c.count * c.nodes cannot overflow, since it is part of the connectivity length,
            // which is at most INT_MAX. A failed Alloc becomes bad_alloc, so one handler frees all
            // groups made so far.
            if (!c.group->connectivity.Alloc(c.count * c.nodes, -1, true) ||
                !c.group->elementIndices.Alloc(c.count, -1, true) || (withIds && !c.group->ids.Alloc(c.count, -1, true)))
                throw std::bad_alloc();
        }
        // Walks connectivities once, in input order, taking each element's nodes as they come.
        const int* nodes = connectivities.data();
        for (size_t i = 0; i < n; ++i) {
            Collection& c = collections[collections.find(elementTypes[i])];
            QelmElementBlockGroup& g = *c.group;
            if (c.nodes > 0) {
                // The element's offset in its group is filled * nodes, widened to 64 bits before
                // the multiplication.
                std::memcpy(g.connectivity.GetData() + static_cast<int64_t>(c.filled) * c.nodes, nodes,
                            static_cast<size_t>(c.nodes) * sizeof(int));
                nodes += c.nodes;
            }
            // Positions in this call's input: types TRIANGLES, QUADS, TRIANGLES give the triangle
            // group indices 0 and 2 and the quad group index 1.
            g.elementIndices[c.filled] = static_cast<int>(i);
            if (withIds)
                g.ids[c.filled] = elementIds[i];
            ++c.filled;
        }
        // Added in the order the types first appeared; release passes each group's ownership to
        // the block.
        for (Collection& c : collections.list())
            block->AddElementGroup(c.group.release());
    } catch (const std::bad_alloc&) {
        QELM_API_ERROR(gzn::String("Out of memory while adding elements to element block (block id %1).").arg(id));
        return false;
    }
    return true;
}

bool ElementBlock::checkValidity() const
{
    const QelmElementBlock* block = m_d->m_elementBlock.get();
    // A missing format block counts as an unset node block id.
    const int nodeBlockId = block ? block->GetRefBlockID() : -1;
    if (nodeBlockId < 0) {
        QELM_API_ERROR(gzn::String("Target node block id %1 was invalid on element block (block id %2)")
                           .arg(nodeBlockId)
                           .arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

QelmBlock* ElementBlock::qelmBlock() const
{
    return m_d->m_elementBlock.get();
}

} // namespace qelm
} // namespace mor
