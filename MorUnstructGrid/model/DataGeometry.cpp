/*
 * Keeps thin public wrappers in step with the database geometry. A geometry update walks the
 * database parts in order. It reuses the wrapper of each part already wrapped, creates wrappers
 * for new parts, refreshes each part and swaps in the new list, so wrappers of parts that vanished
 * are released. A part update replaces its node and element wrappers only when the database
 * objects themselves changed. New geometries take their ids from a process-wide atomic counter.
 */
#include "MorUnstructGrid/model/DataGeometry_p.h"
#include "MorUnstructGrid/Assert_p.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace mor {
namespace ug {

namespace {
// Constant-initialised, so it holds 800000 before any code of the program runs.
std::atomic<std::int32_t> g_nextModelGeometryId{800000};
} // namespace

int peekNextModelGeometryId()
{
    // Reads without advancing the counter, so another thread may claim this value before the
    // caller uses it.
    return g_nextModelGeometryId.load();
}

// ---------------------------------------------------------------------------------------

DataGeometryPrivate::~DataGeometryPrivate()
{
    m_geometry.reset();
    m_parts.clear();
}

void DataGeometryPrivate::update()
{
    WqDataFEMGeometry* geometry = m_geometry.get();
    // A missing geometry or a negative part count leaves the part list empty after the swap.
    const int n = geometry ? geometry->GetNumParts() : 0;
    std::vector<PtrRef<DataPart>> parts;
    parts.reserve(static_cast<std::size_t>(std::max(n, 0)));
    // Built only when a part is not at its old index, so an unchanged geometry costs one pass.
    std::unordered_map<WqDataFEMPart*, DataPart*> byPart;
    bool indexed = false;
    for (int i = 0; i < n; ++i)
    {
        WqDataFEMPart* dbPart = geometry->GetPart(i);
        UG_ASSERT_TEXT(dbPart, "wqPart", nullptr);
        // A null database part is skipped, so the new list can be shorter than the part count and
        // later positions shift down.
        if (!dbPart)
            continue;
        DataPart* part = nullptr;
        // For example, with old parts A,B and new parts B,A, position 0 misses, so the map is
        // built once and both wrappers are found through it.
        if (static_cast<std::size_t>(i) < m_parts.size() && m_parts[i].notNull() && m_parts[i]->priv()->wqPart() == dbPart)
        {
            part = m_parts[i].get();
        }
        else
        {
            if (!indexed)
            {
                byPart.reserve(m_parts.size());
                for (const PtrRef<DataPart>& p : m_parts)
                {
                    UG_ASSERT_TEXT(p.notNull(), "part", nullptr);
                    if (p.notNull())
                        byPart.emplace(p->priv()->wqPart(), p.get()); // the first one wins
                }
                indexed = true;
            }
            auto it = byPart.find(dbPart);
            if (it != byPart.end())
                part = it->second;
        }
        // The reference taken here keeps a reused wrapper alive after the old list is swapped out
        // and released.
        PtrRef<DataPart> ref(part);
        if (!part)
        {
            // The new wrapper first builds its own fresh database part; setWqPart then replaces it
            // with the database's part.
            ref = new DataPart(dbPart->GetId());
            ref->priv()->setWqPart(dbPart);
        }
        // Reused wrappers are refreshed as well, since their part's node or element objects may
        // have been replaced.
        ref->priv()->update();
        parts.push_back(ref);
    }
    // Old wrappers that were not carried over are released when the swapped-out vector goes out of
    // scope.
    m_parts.swap(parts);
}

DataGeometry::DataGeometry() : m_pimpl(new DataGeometryPrivate)
{
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry();
    // fetch_add gives each geometry a distinct id even across threads; for example, the first two
    // geometries get 800000 and 800001.
    geometry->SetId(g_nextModelGeometryId.fetch_add(1));
    m_pimpl->setWqGeometry(geometry);
}

DataGeometry::~DataGeometry()
{
    delete m_pimpl;
}

int DataGeometry::id() const
{
    return m_pimpl->wqGeometry() ? m_pimpl->wqGeometry()->GetId() : -1;
}

std::size_t DataGeometry::partCount() const
{
    return m_pimpl->m_parts.size();
}

DataPart* DataGeometry::part(std::size_t index) const
{
    UG_ASSERT(index < m_pimpl->m_parts.size());
    return index < m_pimpl->m_parts.size() ? m_pimpl->m_parts[index].get() : nullptr;
}

// ---------------------------------------------------------------------------------------

DataPartPrivate::~DataPartPrivate()
{
    m_part.reset();
    m_elements.reset();
    m_nodes.reset();
}

void DataPartPrivate::update()
{
    WqDataFEMPart* part = m_part.get();
    // A part wrapper without a database part keeps its node and element wrappers unchanged.
    if (!part)
        return;
    if (WqNodes* nodes = part->GetNodes())
    {
        // The same node object keeps its existing wrapper, even if its contents changed; only a
        // different object gets a new wrapper.
        if (m_nodes.isNull() || m_nodes->priv()->wqNodes() != nodes)
        {
            // The wrapper is built with ids exactly when the database nodes have them; its own
            // fresh node object is then replaced by the database object.
            PtrRef<DataNodes> wrapper(new DataNodes(nodes->GetIds() != nullptr));
            wrapper->priv()->setWqNodes(nodes);
            m_nodes = wrapper;
        }
    }
    else
    {
        // A part that lost its nodes drops the wrapper, so nodes() then gives null.
        m_nodes.reset();
    }
    if (WqDataFEMElements* elements = part->GetElements())
    {
        if (m_elements.isNull() || m_elements->priv()->wqElements() != elements)
        {
            // A negative list count is treated as 0, and the DataElements constructor caps the
            // count at 3.
            const int lists = std::max(elements->GetNumUserPropertyLists(), 0);
            PtrRef<DataElements> wrapper(new DataElements(elements->GetElementIds() != nullptr, static_cast<std::size_t>(lists)));
            wrapper->priv()->setWqElements(elements);
            m_elements = wrapper;
        }
    }
    else
    {
        m_elements.reset();
    }
}

DataPart::DataPart(int partId) : m_pimpl(new DataPartPrivate)
{
    WqDataFEMPart* part = new WqDataFEMPart();
    part->SetId(partId);
    m_pimpl->setWqPart(part);
}

DataPart::~DataPart()
{
    delete m_pimpl;
}

int DataPart::id() const
{
    return m_pimpl->wqPart() ? m_pimpl->wqPart()->GetId() : -1;
}

DataNodes* DataPart::nodes() const
{
    return m_pimpl->m_nodes.get();
}

DataElements* DataPart::elements() const
{
    return m_pimpl->m_elements.get();
}

// ---------------------------------------------------------------------------------------

DataNodes::DataNodes(bool withNodeIds) : m_pimpl(new DataNodesPrivate)
{
    m_pimpl->setWqNodes(new WqNodes(withNodeIds, false));
}

DataNodes::~DataNodes()
{
    delete m_pimpl;
}

int DataNodes::nodeCount() const
{
    return m_pimpl->wqNodes() ? m_pimpl->wqNodes()->GetNumNodes() : 0;
}

bool DataNodes::hasNodeIds() const
{
    // Checks the held node object's id list, not the constructor flag, so the answer follows the
    // database object that replaced the fresh one.
    return m_pimpl->wqNodes() && m_pimpl->wqNodes()->GetIds();
}

DataElements::DataElements(bool withElementIds, std::size_t userPropertyCount) : m_pimpl(new DataElementsPrivate)
{
    // The cap keeps the database object at 3 lists at most; for example, a request for 5 gives 3,
    // and the check below reports the overflow.
    const int lists = static_cast<int>(std::min<std::size_t>(userPropertyCount, 3));
    m_pimpl->setWqElements(new WqDataFEMElements(false, withElementIds, false, lists));
    UG_ASSERT_MSG(userPropertyCount <= 3, "Maximum number of user properties is 3");
}

DataElements::~DataElements()
{
    delete m_pimpl;
}

int DataElements::elementCount() const
{
    return m_pimpl->wqElements() ? m_pimpl->wqElements()->GetNumElements() : 0;
}

bool DataElements::hasElementIds() const
{
    return m_pimpl->wqElements() && m_pimpl->wqElements()->GetElementIds();
}

int DataElements::userPropertyCount() const
{
    return m_pimpl->wqElements() ? m_pimpl->wqElements()->GetNumUserPropertyLists() : 0;
}

} // namespace ug
} // namespace mor
