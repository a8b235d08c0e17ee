// Node, element and indexed-face-set blocks.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "LibUnstructQelm/WqOQelmBlocks.h"

namespace {

// Converts a WqString into the gzn::String type that the XML attribute and child-element calls
// below take.
gzn::String G(const WqString& s) { return s.ToGznString(); }

// Appends a dash and n, zero-padded to at least four digits: base "E" with 3 gives "E-0003".
// Element groups and property arrays are numbered from 1 with it, so each one gets its own archive
// entry name.
WqString Suffix4(const WqString& base, int n) { return base + WqString::Format("-%.4d", n); }

// A blank file name when the condition is false.
WqString IfName(bool cond, const WqString& name) { return cond ? name : WqString(""); }

} // namespace

// =======================================================================================
// Node block

QelmNodeBlock::QelmNodeBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_NODES;
}

QelmNodeBlock::~QelmNodeBlock() = default;

// Clearing m_dataLoaded means that for a block with a file name, later count queries such as
// GetNumNodes read the description again instead of the freed arrays.
void QelmNodeBlock::ReleaseData()
{
    m_coordinates.Free();
    m_idIndex.reset();
    m_ids.reset();
    m_dataLoaded = false;
}

// Works on a copy so that the caller's array stays untouched. When the copy holds fewer entries
// than the source, false is returned before TakeNodes runs, and the block keeps its current nodes.
bool QelmNodeBlock::SetNodes(const WqVectorFloatArray& coordinates, const WqIntArray* ids)
{
    WqVectorFloatArray copy(coordinates);
    return copy.GetCount() == coordinates.GetCount() && TakeNodes(copy, ids);
}

// Swaps the caller's array into the block after freeing the old coordinates, so afterwards the
// caller holds the freed array. The id index is dropped because it was built over the previous
// ids. A null ids pointer removes any ids, so node ids then equal node positions in GetNodeIndex.
bool QelmNodeBlock::TakeNodes(WqVectorFloatArray& coordinates, const WqIntArray* ids)
{
    m_idIndex.reset();
    m_coordinates.Free();
    m_coordinates.Swap(coordinates);
    if (ids) {
        if (!m_ids)
            m_ids.reset(new WqIntArray());
        *m_ids = *ids;
    } else {
        m_ids.reset();
    }
    return true;
}

// Sets the capacity that AddNode fills, so it must be called before AddNode. With withIds false
// the ids array is dropped, and every later AddNode with an id of 0 or more then fails.
bool QelmNodeBlock::Reserve(int count, bool withIds)
{
    if (count < 1)
        return false;
    m_idIndex.reset();
    if (!m_coordinates.Alloc(count))
        return false;
    if (withIds) {
        if (!m_ids)
            m_ids.reset(new WqIntArray());
        if (!m_ids->Alloc(count))
            return false;
    } else {
        m_ids.reset();
    }
    return true;
}

// Appends only up to the capacity set by Reserve. A negative id means "no id" and succeeds at
// once. Otherwise the ids array needs room as well, and the id index is reset so that the next
// GetNodeIndex rebuilds it with the new id.
bool QelmNodeBlock::AddNode(float x, float y, float z, int id)
{
    if (m_coordinates.GetCount() >= m_coordinates.GetCapacity())
        return false;
    m_coordinates.Add(WqVectorFloat(x, y, z));
    if (id < 0)
        return true;
    if (!m_ids || m_ids->GetCount() >= m_ids->GetCapacity())
        return false;
    m_idIndex.reset();
    return m_ids->Add(id);
}

// Otherwise the count is taken from the NumItems attribute of the description's File element,
// without loading any coordinates. A missing root or File element gives 0, and a missing attribute
// gives -1.
int QelmNodeBlock::GetNumNodes()
{
    // A block filled in memory (no description to read) answers from its data.
    if (m_dataLoaded || m_fileName.IsEmpty())
        return m_coordinates.GetCount();
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElement(*doc);
    if (!root)
        return 0;
    const gzn::XmlElement* file = root->firstChildElement("File");
    if (!file)
        return 0;
    return file->getAttributeInt("NumItems", -1);
}

// Without ids, an id is its own position: with 10 nodes, id 5 gives 5 and id 10 gives -1.
int QelmNodeBlock::GetNodeIndex(int id)
{
    if (!m_ids)
        return (id >= 0 && id < m_coordinates.GetCount()) ? id : -1;
    // The index is built on the first lookup and reused until the ids change. TakeNodes, Reserve,
    // AddNode, ReleaseData and ReadBlock each reset it.
    if (!m_idIndex) {
        m_idIndex.reset(new WqIntArrayIndex(m_ids.get()));
        m_idIndex->Build();
    }
    return m_idIndex->Find(id);
}

// Converts each float coordinate into a WqVector at the same position. An empty block frees the
// target and counts as success. The target is resized only when its capacity is below the node
// count.
bool QelmNodeBlock::CopyNodes(WqVectorArray* target) const
{
    if (!target)
        return false;
    const int n = m_coordinates.GetCount();
    if (n == 0) {
        target->Free();
        return true;
    }
    if (target->GetCapacity() < n && !target->Resize(n))
        return false;
    for (int i = 0; i < n; ++i) {
        const WqVectorFloat& v = m_coordinates[i];
        target->SetAt(i, WqVector(v.x, v.y, v.z));
    }
    return true;
}

// The root element records in WithID whether ids exist. Data entries and the File element are
// written only for a non-empty block, so an empty block leaves only its description.
bool QelmNodeBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeBool("WithID", m_ids != nullptr);
    const WqString base = GetEntryName();
    const int n = m_coordinates.GetCount();
    if (n > 0) {
        if (!m_database->WriteDataVector(base, m_coordinates))
            return false;
        // Ids go to the entry name plus "-IDs". The File element lists this name only when ids
        // exist and gets a blank name otherwise; ReadBlock skips ids whose name is blank.
        const WqString idsName = base + WqString("-IDs");
        if (m_ids && !m_database->WriteDataInt(idsName, *m_ids, 1))
            return false;
        m_database->AddFileElement(root, base, static_cast<unsigned>(n), IfName(m_ids != nullptr, idsName));
    }
    return WriteDescription(*doc);
}

bool QelmNodeBlock::ReadBlock()
{
    // All node data is cleared before reading, so a failed read leaves no earlier nodes or stale
    // index behind.
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        m_idIndex.reset();
        m_ids.reset();
        m_coordinates.Free();
        const bool withId = root->getAttributeBool("WithID", false);
        WqString fileName, idsName;
        int numItems = -1;
        // When ReadFileElement fails, the read still succeeds with an empty block; this matches
        // WriteBlock, which adds no File element for zero nodes.
        if (!m_database->ReadFileElement(root, &fileName, &numItems, &idsName))
            return true;  // a block without data
        if (!m_database->ReadDataVector(fileName, &m_coordinates, numItems)) {
            QELM_BLOCK_ERROR("Error reading node data");
            return false;
        }
        // Ids are read only when both the WithID attribute and a non-blank ids name are present,
        // and they are expected to have as many items as there are coordinates.
        if (withId && !idsName.IsBlank()) {
            m_ids.reset(new WqIntArray());
            if (!m_database->ReadDataInt(idsName, m_ids.get(), numItems)) {
                QELM_BLOCK_ERROR("Error reading node IDs");
                return false;
            }
        }
        return true;
    });
}

// =======================================================================================
// Element block

int64_t QelmElementBlockGroup::GetNumNodeReferences() const
{
    // Polyhedra have no fixed node count, so their number of references is the length of their
    // connectivity. Every other type uses count times the type's node count: 10 elements with 8
    // nodes each give 80. The product is done in 64 bits so that large blocks do not overflow.
    if (type == WQFEM_ELEM_POLYHEDRON)
        return connectivity.GetCount();
    return static_cast<int64_t>(count) * WqGetElementNodeCount(type);
}

QelmElementBlock::QelmElementBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_ELEMENTS;
}

QelmElementBlock::~QelmElementBlock() = default;

void QelmElementBlock::ReleaseData()
{
    // Marking the id lookup stale makes GetElementIndex rebuild it from the remaining groups.
    m_idLookupBuilt = false;
    m_groups.clear();
    m_properties.clear();
    m_dataLoaded = false;
}

// The group is owned by the block from the start, so it is deleted on every false return,
// including an id mismatch and an allocation failure. The caller must not use or delete it after
// the call.
bool QelmElementBlock::AddElementGroup(QelmElementBlockGroup* group)
{
    if (!group)
        return false;
    std::unique_ptr<QelmElementBlockGroup> owned(group);
    m_idLookupBuilt = false;
    const bool hasIds = !group->ids.IsEmpty();
    // The first group decides whether the block carries ids, and each later group must match. A
    // group without ids after one with ids is reported and deleted.
    if (m_groups.empty()) {
        m_withIds = hasIds;
    } else if (hasIds != m_withIds) {
        QELM_BLOCK_ERROR(gzn::String("Either all element groups must have IDs or none. (Element block ID %1)").arg(m_id));
        return false;
    }
    try {
        m_groups.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Each call appends a copy as the next property array. WriteBlock numbers these arrays by their
// position in this list.
bool QelmElementBlock::AddElementProperties(const WqIntArray& properties)
{
    try {
        m_properties.emplace_back(new WqIntArray(properties));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Blocks held in memory or already loaded answer from the member. Otherwise the NodeBlock
// attribute is read from the description each time without being cached, and -1 is returned when
// it is missing.
int QelmElementBlock::GetNodeBlockID()
{
    if (m_dataLoaded || !m_groups.empty() || m_fileName.IsEmpty() || !m_database)
        return m_nodeBlockId;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElement(*doc);
    if (!root)
        return -1;
    return root->getAttributeInt("NodeBlock", -1);
}

// For groups in memory, the group counts are summed and capped at INT_MAX. For a block described
// in a file, the NodeBlock, MapToNodeIDs and WithID attributes are also stored into the members as
// a side effect, and the NumItems of each ElementGroup's File element are summed. For example,
// groups of 100 and 50 give 150.
int QelmElementBlock::GetNumElements()
{
    int64_t sum = 0;
    if (m_dataLoaded || !m_groups.empty() || m_fileName.IsEmpty()) {
        for (const auto& g : m_groups)
            sum += g->count;
        return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElement(*doc);
    if (!root)
        return 0;
    m_nodeBlockId = root->getAttributeInt("NodeBlock", -1);
    m_mapToNodeIds = root->getAttributeBool("MapToNodeIDs", false);
    m_withIds = root->getAttributeBool("WithID", false);
    for (const gzn::XmlElement* g = root->firstChildElement("ElementGroup"); g; g = g->nextSiblingElement("ElementGroup")) {
        const gzn::XmlElement* f = g->firstChildElement("File");
        if (f)
            sum += f->getAttributeInt("NumItems", 0);
    }
    // A negative total can only come from negative NumItems attributes, and it is reported as 0
    // elements.
    if (sum < 0)
        return 0;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

int QelmElementBlock::GetConnectivitySize() const
{
    int64_t sum = 0;
    for (const auto& g : m_groups)
        sum += g->GetNumNodeReferences();
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// On the first call after a change, builds sorted (id, position) pairs. A position is the start of
// its group in group order plus the element's index in the group; element indices are not used
// here. Groups without ids add no pairs but still advance the offset.
int QelmElementBlock::GetElementIndex(int id) const
{
    if (!m_idLookupBuilt) {
        m_idLookup.clear();
        try {
            int64_t offset = 0;
            for (const auto& g : m_groups) {
                for (int j = 0; j < g->ids.GetCount(); ++j)
                    m_idLookup.emplace_back(g->ids[j], static_cast<int>(offset + j));
                offset += g->count;
            }
        } catch (const std::bad_alloc&) {
            // After an allocation failure the lookup is not marked as built, so the next call
            // tries to build it again.
            m_idLookup.clear();
            return -1;
        }
        std::sort(m_idLookup.begin(), m_idLookup.end());
        m_idLookupBuilt = true;
    }
    // Pairing the id with INT_MIN finds the first pair that has this id, so a repeated id answers
    // with its smallest position.
    auto it = std::lower_bound(m_idLookup.begin(), m_idLookup.end(), std::make_pair(id, INT_MIN));
    if (it == m_idLookup.end() || it->first != id)
        return -1;
    return it->second;
}

// Capacity is set from GetNumElements. The ids are then appended group by group in group order,
// and any failed append stops the copy with false.
bool QelmElementBlock::CopyElementIDs(WqIntArray* ids)
{
    if (!ids)
        return false;
    if (!ids->Alloc(GetNumElements()))
        return false;
    for (const auto& g : m_groups)
        if (!ids->AddArray(g->ids))
            return false;
    return true;
}

// The root element records the node block, whether the connectivity holds node ids (MapToNodeIDs)
// or node positions, and whether the groups carry ids. The cross-section attributes are written
// only for a block that has a cross-section id.
bool QelmElementBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("NodeBlock", m_nodeBlockId);
    root->setAttributeBool("MapToNodeIDs", m_mapToNodeIds);
    root->setAttributeBool("WithID", m_withIds);
    if (m_crossSectionsId >= 0) {
        root->setAttributeInt("CrossSectionsID", m_crossSectionsId);
        root->setAttributeInt("NumEccPerElement", m_numEccPerElement);
    }
    const WqString base = GetEntryName();
    int g = 0;
    for (const auto& grp : m_groups) {
        ++g;
        gzn::XmlElement* ge = root->addChildElement("ElementGroup");
        ge->setAttributeString("Type", G(WqGetElementTypeName(grp->type)));
        // For polyhedra, ReadGroup takes the connectivity length from this attribute, because
        // their element count does not determine it.
        ge->setAttributeInt("NumElementNodes", grp->connectivity.GetCount());
        const WqString conn = Suffix4(base, g);
        const WqString idsName = conn + WqString("-IDs");
        if (m_withIds && !m_database->WriteDataInt(idsName, grp->ids, 1))
            return false;
        // Element indices are optional: they are written, and listed in the group, only when
        // present. ReadGroup reads them only when their element exists.
        if (!grp->elementIndices.IsEmpty()) {
            const WqString name = conn + WqString("-ElementIndices");
            if (!m_database->WriteDataInt(name, grp->elementIndices, 1))
                return false;
            m_database->AddFileElementNoIDs(ge, QelmElementIndicesElementName, name,
                                            static_cast<unsigned>(grp->elementIndices.GetCount()));
        }
        // Connectivity that holds node ids is stored unchanged. Node positions are 0-based in
        // memory and 1-based in the file: {0, 4, 2} is stored as {1, 5, 3}.
        if (m_mapToNodeIds) {
            if (!m_database->WriteDataInt(conn, grp->connectivity, 1))
                return false;
        } else {
            // Node positions are stored 1-based: shifted in place for the write (the archive
            // has its copy when the call returns) and back, instead of a copy of the array.
            WqIntArray& positions = grp->connectivity;
            const int n = positions.GetCount();
            int* v = positions.GetData();
            for (int i = 0; i < n; ++i)
                v[i] = static_cast<int>(static_cast<unsigned>(v[i]) + 1u);
            const bool written = m_database->WriteDataInt(conn, positions, 1);
            for (int i = 0; i < n; ++i)
                v[i] = static_cast<int>(static_cast<unsigned>(v[i]) - 1u);
            if (!written)
                return false;
        }
        // The File element's item count is the number of elements in the group, not the
        // connectivity length. The ids name stays blank when the block has no ids.
        m_database->AddFileElement(ge, conn, static_cast<unsigned>(grp->count), IfName(m_withIds, idsName));
        // Cross-section data is written only when the block has a cross-section id and the group
        // has a mapping. The mapping, the directions and the eccentricities each get their own
        // entry and their own file element.
        if (m_crossSectionsId >= 0 && !grp->crossSectionMapping.IsEmpty()) {
            const WqString mapName = conn + WqString("-ExpansionMapping");
            const WqString dirName = conn + WqString("-Directions");
            const WqString eccName = conn + WqString("-Eccentricities");
            if (!m_database->WriteDataInt(mapName, grp->crossSectionMapping, 1) ||
                !m_database->WriteDataVector(dirName, grp->directions) ||
                !m_database->WriteDataVector(eccName, grp->eccentricities))
                return false;
            m_database->AddFileElementNoIDs(ge, QelmElementToCrossSectionElementName, mapName,
                                            static_cast<unsigned>(grp->crossSectionMapping.GetCount()));
            m_database->AddFileElementNoIDs(ge, QelmDirectionsElementName, dirName,
                                            static_cast<unsigned>(grp->directions.GetCount()));
            m_database->AddFileElementNoIDs(ge, QelmEccentricitiesElementName, eccName,
                                            static_cast<unsigned>(grp->eccentricities.GetCount()));
        }
        // The four polyhedron arrays share one table of array, entry suffix and element name, so
        // writing and listing stay in step. All four arrays are written before any is listed, and
        // a failed write returns before the description is written.
        if (grp->type == WQFEM_ELEM_POLYHEDRON) {
            struct PolyFile {
                const WqIntArray& values;
                const char* suffix;
                const WqString& element;
            } files[] = {
                {grp->polyhedronElementNodeCounts, "-PolyhedronStartNodes", QelmPolyhedronElementNodeCountsElementName},
                {grp->polyhedronFaceCounts, "-PolyhedronFaceCounts", QelmPolyhedronFaceCountsElementName},
                {grp->polyhedronFaceLocalNodes, "-PolyhedronFaceLocalNodes", QelmPolyhedronFaceLocalNodesElementName},
                {grp->polyhedronFaceNodeCounts, "-PolyhedronFaceNodeCounts", QelmPolyhedronFaceNodeCountsElementName}};
            for (const PolyFile& f : files)
                if (!m_database->WriteDataInt(conn + WqString(f.suffix), f.values, 1))
                    return false;
            for (const PolyFile& f : files)
                m_database->AddFileElementNoIDs(ge, f.element, conn + WqString(f.suffix),
                                                static_cast<unsigned>(f.values.GetCount()));
        }
    }
    // Properties are numbered by their position in the list, including empty arrays, which are
    // skipped. With an empty first array, the second is stored as "base-0002-Properties", and on
    // reading it becomes the first array.
    int p = 0;
    for (const auto& prop : m_properties) {
        ++p;
        if (prop->IsEmpty())
            continue;
        const WqString name = Suffix4(base, p) + WqString("-Properties");
        if (!m_database->WriteDataInt(name, *prop, 1))
            return false;
        gzn::XmlElement* pe = root->addChildElement("Properties");
        m_database->AddFileElement(pe, name, static_cast<unsigned>(prop->GetCount()), WqString(""));
    }
    return WriteDescription(*doc);
}

// The group is appended only after every read and check has passed; on any earlier return, the
// unique_ptr frees it. ReadBlock must set m_withIds, m_mapToNodeIds and m_crossSectionsId before
// calling this, because they decide what is read here.
bool QelmElementBlock::ReadGroup(const gzn::XmlElement* ge)
{
    std::unique_ptr<QelmElementBlockGroup> grp(new QelmElementBlockGroup());
    grp->type = WqGetElementTypeFromName(WqString(ge->getAttributeString("Type")));
    const int numElementNodes = ge->getAttributeInt("NumElementNodes", -1);
    WqString fileName, idsName;
    int numItems = -1;
    if (!m_database->ReadFileElement(ge, &fileName, &numItems, &idsName) || numItems < 0) {
        QELM_BLOCK_ERROR(gzn::String("Cannot get element info from Xml (Element block ID %1)").arg(m_id));
        return false;
    }
    // For polyhedra, the length comes from NumElementNodes. Otherwise it is the item count times
    // the type's node count, for example 1000 elements with 4 nodes each give 4000. The length is
    // computed in 64 bits so that it can be checked against INT_MAX before being narrowed.
    const int64_t connLength = grp->type == WQFEM_ELEM_POLYHEDRON
                                   ? static_cast<int64_t>(numElementNodes)
                                   : static_cast<int64_t>(numItems) * WqGetElementNodeCount(grp->type);
    if (connLength > INT_MAX) {
        QELM_BLOCK_ERROR("Error reading element data");
        return false;
    }
    // A length of zero or less skips the read, which leaves the connectivity empty, for example a
    // polyhedron group without the NumElementNodes attribute.
    if (connLength > 0 && !m_database->ReadDataInt(fileName, &grp->connectivity, static_cast<int>(connLength))) {
        QELM_BLOCK_ERROR("Error reading element data");
        return false;
    }
    grp->count = numItems;
    if (m_withIds && !idsName.IsBlank() && !m_database->ReadDataInt(idsName, &grp->ids, numItems)) {
        QELM_BLOCK_ERROR("Error reading element data");
        return false;
    }
    WqString name;
    int n = -1;
    // Element indices are read only when their file element is found; a group without them keeps
    // an empty array, which later steps treat as consecutive numbering.
    if (m_database->ReadFileElementNoIDs(ge, QelmElementIndicesElementName, &name, &n) &&
        !m_database->ReadDataInt(name, &grp->elementIndices, n)) {
        QELM_BLOCK_ERROR("Error reading element indices");
        return false;
    }
    // Once the mapping element is present in a block with a cross-section id, the mapping,
    // directions and eccentricities are all required. A failure in any one of them fails the
    // group.
    if (m_crossSectionsId >= 0 && ge->firstChildElement(G(QelmElementToCrossSectionElementName))) {
        WqString dirName, eccName;
        int nd = -1, ne = -1;
        if (!m_database->ReadFileElementNoIDs(ge, QelmElementToCrossSectionElementName, &name, &n) ||
            !m_database->ReadDataInt(name, &grp->crossSectionMapping, n) ||
            !m_database->ReadFileElementNoIDs(ge, QelmDirectionsElementName, &dirName, &nd) ||
            !m_database->ReadDataVector(dirName, &grp->directions, nd) ||
            !m_database->ReadFileElementNoIDs(ge, QelmEccentricitiesElementName, &eccName, &ne) ||
            !m_database->ReadDataVector(eccName, &grp->eccentricities, ne)) {
            QELM_BLOCK_ERROR("Error reading element data");
            return false;
        }
    }
    struct PolyRead {
        WqIntArray* values;
        const WqString& element;
    } polys[] = {{&grp->polyhedronElementNodeCounts, QelmPolyhedronElementNodeCountsElementName},
                 {&grp->polyhedronFaceCounts, QelmPolyhedronFaceCountsElementName},
                 {&grp->polyhedronFaceLocalNodes, QelmPolyhedronFaceLocalNodesElementName},
                 {&grp->polyhedronFaceNodeCounts, QelmPolyhedronFaceNodeCountsElementName}};
    // Each polyhedron array is optional and is read only when its element exists.
    // CheckElementLayout later decides whether the arrays that were read fit together.
    for (const PolyRead& pr : polys) {
        if (!ge->firstChildElement(G(pr.element)))
            continue;
        WqString pname;
        int pn = -1;
        m_database->ReadFileElementNoIDs(ge, pr.element, &pname, &pn);
        if (!m_database->ReadDataInt(pname, pr.values, pn)) {
            QELM_BLOCK_ERROR(gzn::String("Error reading polyhedrons (%1)").arg(G(pr.element)));
            return false;
        }
    }
    // This runs after all reads, so that only connectivity that was read in full is shifted: a
    // stored {1, 5, 3} becomes {0, 4, 2}.
    if (!m_mapToNodeIds) {
        // 1-based node positions in the file; a stored 0 (or less) points at no node.
        int* c = grp->connectivity.GetData();
        const int cn = grp->connectivity.GetCount();
        for (int i = 0; i < cn; ++i) {
            if (c[i] < 1) {
                QELM_BLOCK_ERROR("Internal Qel Error!");
                return false;
            }
            c[i] -= 1;
        }
    }
    // The id lookup covers the previous group set, so it is marked stale before the new group
    // joins.
    m_idLookupBuilt = false;
    try {
        m_groups.push_back(std::move(grp));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The groups must describe every element exactly once, with enough node references: the
// conversion to the grid database's elements writes by these numbers.
bool QelmElementBlock::CheckElementLayout()
{
    // The element total is checked for negative counts and for going beyond INT_MAX before it is
    // used to size the seen array.
    int64_t total = 0;
    bool negative = false;
    for (const auto& g : m_groups) {
        total += g->count;
        negative = negative || g->count < 0;
    }
    if (negative || total > INT_MAX) {
        QELM_BLOCK_ERROR("Error reading element data");
        return false;
    }
    std::vector<unsigned char> seen(static_cast<size_t>(total), 0);
    // b carries over between groups: a group without indices numbers its elements from one past
    // the last number used. Indices {3, 0} followed by a plain group of 2 give 3, 0, 1 and 2,
    // which is a valid numbering of 4 elements. CreateFEMElements numbers elements the same way.
    int64_t b = 0;
    for (const auto& g : m_groups) {
        if (m_withIds && g->ids.GetCount() != g->count) {
            QELM_BLOCK_ERROR("Error reading element data");
            return false;
        }
        const bool indexed = !g->elementIndices.IsEmpty();
        if (indexed && g->elementIndices.GetCount() != g->count) {
            QELM_BLOCK_ERROR("Error reading element indices");
            return false;
        }
        for (int j = 0; j < g->count; ++j) {
            if (indexed)
                b = g->elementIndices[j];
            // Each number must fall inside [0, total) and be used only once. Together with the
            // total count, this makes the numbering a permutation.
            if (b < 0 || b >= total || seen[static_cast<size_t>(b)]) {
                QELM_BLOCK_ERROR("Error reading element indices");
                return false;
            }
            seen[static_cast<size_t>(b)] = 1;
            ++b;
        }
        if (g->type != WQFEM_ELEM_POLYHEDRON) {
            // Fixed-size types need at least count times the node count entries, because
            // CreateFEMElements reads that many.
            if (g->connectivity.GetCount() < g->GetNumNodeReferences()) {
                QELM_BLOCK_ERROR("Error reading element data");
                return false;
            }
            continue;
        }
        // Polyhedra: node counts add up to the connectivity; faces stay inside their element.
        const WqIntArray& nodeCounts = g->polyhedronElementNodeCounts;
        int64_t nodeSum = 0;
        // One node count per element, none negative, and their sum must equal the connectivity
        // length: counts {4, 5} require 9 entries.
        bool ok = nodeCounts.GetCount() == g->count;
        for (int j = 0; ok && j < nodeCounts.GetCount(); ++j) {
            ok = nodeCounts[j] >= 0;
            nodeSum += nodeCounts[j];
        }
        if (!ok || nodeSum != g->connectivity.GetCount()) {
            QELM_BLOCK_ERROR(gzn::String("Error reading polyhedrons (%1)").arg(G(QelmPolyhedronElementNodeCountsElementName)));
            return false;
        }
        const WqIntArray& faceCounts = g->polyhedronFaceCounts;
        const WqIntArray& faceNodeCounts = g->polyhedronFaceNodeCounts;
        const WqIntArray& localNodes = g->polyhedronFaceLocalNodes;
        // Face data is optional as a whole. When all three arrays are empty, only the node counts
        // are checked.
        if (faceCounts.IsEmpty() && faceNodeCounts.IsEmpty() && localNodes.IsEmpty())
            continue;
        // Each element's face count says how many face entries it owns, so the face counts must
        // add up to the length of the face node counts. Those in turn must add up to the length of
        // the local node list.
        ok = faceCounts.GetCount() == g->count;
        int64_t faceSum = 0;
        for (int j = 0; ok && j < faceCounts.GetCount(); ++j) {
            ok = faceCounts[j] >= 0;
            faceSum += faceCounts[j];
        }
        if (!ok || faceSum != faceNodeCounts.GetCount()) {
            QELM_BLOCK_ERROR(gzn::String("Error reading polyhedrons (%1)").arg(G(QelmPolyhedronFaceCountsElementName)));
            return false;
        }
        int64_t localSum = 0;
        for (int f = 0; ok && f < faceNodeCounts.GetCount(); ++f) {
            ok = faceNodeCounts[f] >= 0;
            localSum += faceNodeCounts[f];
        }
        if (!ok || localSum != localNodes.GetCount()) {
            QELM_BLOCK_ERROR(gzn::String("Error reading polyhedrons (%1)").arg(G(QelmPolyhedronFaceNodeCountsElementName)));
            return false;
        }
        // face and local step through the flattened face arrays in element order. A local node
        // must index into its own element's nodes, so for an element with 4 nodes, a local node of
        // 4 is refused.
        int face = 0, local = 0;
        for (int j = 0; j < g->count; ++j) {
            for (int f = 0; f < faceCounts[j]; ++f, ++face) {
                for (int k = 0; k < faceNodeCounts[face]; ++k, ++local) {
                    const int v = localNodes[local];
                    if (v < 0 || v >= nodeCounts[j]) {
                        QELM_BLOCK_ERROR(gzn::String("Error reading polyhedrons (%1)").arg(G(QelmPolyhedronFaceLocalNodesElementName)));
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

WqDataFEMElements* QelmElementBlock::CreateFEMElements()
{
    // A block read from a file converts only once its data is loaded; filled and read groups
    // alike are checked before anything is written by them.
    if ((!m_dataLoaded && !m_fileName.IsEmpty()) || !CheckElementLayout())
        return nullptr;
    const int n = GetNumElements();
    const int size = GetConnectivitySize();
    // With several groups, each element gets its own type. A single group instead sets one type
    // for all elements.
    const bool multi = m_groups.size() > 1;
    try {
        std::unique_ptr<WqDataFEMElements> e(new WqDataFEMElements());
        if (!e->Allocate(n, size, multi, m_withIds, false, 0, true))
            return nullptr;
        if (m_groups.size() == 1)
            e->SetSingleElementType(m_groups[0]->type);
        // Polyhedra take their node count from the per-element counts, and other types use the
        // type's fixed count.
        auto nodesOf = [](const QelmElementBlockGroup& g, int j) {
            return g.type == WQFEM_ELEM_POLYHEDRON ? g.polyhedronElementNodeCounts[j] : WqGetElementNodeCount(g.type);
        };
        // With explicit element indices the starts follow the element order, not the group
        // order. Every element is counted (the layout check made the numbering a permutation).
        std::vector<int> starts;
        // This is decided by the first group alone. Starts are then prefix sums over the node
        // counts in element order: counts {8, 4, 6} for elements 0 to 2 give starts {0, 8, 12}.
        const bool useStarts = multi && !m_groups[0]->elementIndices.IsEmpty();
        if (useStarts) {
            std::vector<int> counts(static_cast<size_t>(n), -1);
            int b = 0;
            for (const auto& g : m_groups) {
                const bool indexed = !g->elementIndices.IsEmpty();
                for (int j = 0; j < g->count; ++j, ++b) {
                    if (indexed)
                        b = g->elementIndices[j];
                    counts[static_cast<size_t>(b)] = nodesOf(*g, j);
                }
            }
            starts.assign(static_cast<size_t>(n), 0);
            for (int i = 1; i < n; ++i)
                starts[static_cast<size_t>(i)] = starts[static_cast<size_t>(i - 1)] + counts[static_cast<size_t>(i - 1)];
        }
        WqIntArray* ids = e->GetElementIds();
        int b = 0;
        int64_t offset = 0;
        for (const auto& g : m_groups) {
            const bool indexed = !g->elementIndices.IsEmpty();
            int position = 0;
            for (int j = 0; j < g->count; ++j, ++b) {
                if (indexed)
                    b = g->elementIndices[j];
                // Without precomputed starts, the connectivity is laid out group by group, so an
                // element starts at its group's offset plus the nodes of the earlier elements in
                // the same group.
                e->SetElementStart(b, useStarts ? starts[static_cast<size_t>(b)] : static_cast<int>(offset + position));
                if (multi)
                    e->SetElementType(b, g->type);
                const int count = nodesOf(*g, j);
                // The node source is the group's connectivity at the element's position within the
                // group, whichever start the element was given.
                if (count > 0)
                    e->SetElementNodes(b, count, g->connectivity.GetData() + position);
                // Ids are placed at the element's number, not its order within the group, so they
                // line up with the reordered elements.
                if (m_withIds && ids)
                    (*ids)[b] = g->ids[j];
                position += count;
            }
            offset += g->GetNumNodeReferences();
        }
        e->SetNumElements(n);
        // Ownership passes to the caller. On allocation failure, the unique_ptr frees the partly
        // built elements.
        return e.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool QelmElementBlock::ReadBlock()
{
    // Everything is cleared first, and the root attributes are read before the groups, because
    // ReadGroup depends on the id, mapping and cross-section settings.
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        m_idLookupBuilt = false;
        m_groups.clear();
        m_properties.clear();
        m_nodeBlockId = root->getAttributeInt("NodeBlock", -1);
        m_mapToNodeIds = root->getAttributeBool("MapToNodeIDs", false);
        m_withIds = root->getAttributeBool("WithID", false);
        m_crossSectionsId = root->getAttributeInt("CrossSectionsID", -1);
        m_numEccPerElement = root->getAttributeInt("NumEccPerElement", -1);
        for (const gzn::XmlElement* g = root->firstChildElement("ElementGroup"); g; g = g->nextSiblingElement("ElementGroup"))
            if (!ReadGroup(g))
                return false;
        for (const gzn::XmlElement* p = root->firstChildElement("Properties"); p; p = p->nextSiblingElement("Properties")) {
            WqString fileName;
            int n = -1;
            // A Properties element without a readable File element is skipped rather than failing
            // the read.
            if (!m_database->ReadFileElement(p, &fileName, &n, nullptr))
                continue;
            WqIntArray values;
            if (!m_database->ReadDataInt(fileName, &values, n) || !AddElementProperties(values)) {
                QELM_BLOCK_ERROR("Error reading element data");
                return false;
            }
        }
        // A block read from a file is checked here, so only a consistent layout is reported as
        // read.
        if (!CheckElementLayout())
            return false;
        return true;
    });
}

// =======================================================================================
// Indexed face set

QelmIndexedFaceSetBlock::QelmIndexedFaceSetBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_INDEXED_FACE_SET;
}

QelmIndexedFaceSetBlock::~QelmIndexedFaceSetBlock() = default;

void QelmIndexedFaceSetBlock::ReleaseData()
{
    // Clearing m_dataLoaded lets GetNodeBlockID answer from the description again once the
    // connectivity is freed.
    m_connects.Free();
    m_polygonStarts.Free();
    m_ids.reset();
    m_dataLoaded = false;
}

// Connectivity holds 0-based node positions. polygonStarts holds the offset in it where each
// polygon begins, which is how WriteBlock splits it. The arrays are copied, and a null ids pointer
// drops the ids.
bool QelmIndexedFaceSetBlock::SetPolygons(const WqIntArray& connects, const WqIntArray& polygonStarts,
                                          const WqIntArray* ids)
{
    m_connects = connects;
    m_polygonStarts = polygonStarts;
    if (ids)
        m_ids.reset(new WqIntArray(*ids));
    else
        m_ids.reset();
    return true;
}

int QelmIndexedFaceSetBlock::GetNodeBlockID()
{
    // Same rule as for element blocks: only a block with its description not yet loaded and no
    // connectivity in memory reads NodeBlock from the file, without caching it.
    if (m_dataLoaded || !m_connects.IsEmpty() || m_fileName.IsEmpty() || !m_database)
        return m_nodeBlockId;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElement(*doc);
    if (!root)
        return -1;
    return root->getAttributeInt("NodeBlock", -1);
}

WqIFS* QelmIndexedFaceSetBlock::CreateIFS()
{
    // The block is read again through ReadBlock on every call before the face set is built, so the
    // face set reflects what ReadBlock produced.
    if (!ReadBlock())
        return nullptr;
    try {
        WqIFS* ifs = new WqIFS();
        ifs->SetConnectivity(m_connects);
        // The face set receives a new copy of the polygon starts, and the per-face node counts are
        // then derived from those offsets.
        ifs->SetFaceOffsets(new WqIntArray(m_polygonStarts));
        ifs->ComputeFaceNodeCounts();
        return ifs;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool QelmIndexedFaceSetBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("NodeBlock", m_nodeBlockId);
    root->setAttributeBool("MapToNodeIDs", m_mapToNodeIds);
    root->setAttributeBool("WithID", m_ids != nullptr);
    root->setAttributeInt("NumPolygons", m_polygonStarts.GetCount());
    // Polygon ends are marked in the stored list itself instead of in a separate array. Only the
    // polygon count goes into the NumPolygons attribute, and ReadBlock rebuilds the starts from
    // the markers.
    if (!m_connects.IsEmpty()) {
        // Each polygon's last node position p is stored as -(p + 1), the others as p + 1.
        WqIntArray stored;
        const int nc = m_connects.GetCount();
        const int np = m_polygonStarts.GetCount();
        if (np > 0 && !stored.Alloc(nc))
            return false;
        // Each polygon runs from its start to the next start, or to the end for the last one,
        // clamped to [0, count]. Starts {0, 3} over {4, 0, 1, 1, 2, 3, 0} are stored as {5, 1, -2,
        // 2, 3, 4, -1}.
        for (int i = 0; i < np; ++i) {
            int begin = m_polygonStarts[i];
            int end = i + 1 < np ? m_polygonStarts[i + 1] : nc;
            if (begin < 0)
                begin = 0;
            if (end > nc)
                end = nc;
            for (int k = begin; k < end; ++k) {
                const unsigned p1 = static_cast<unsigned>(m_connects[k]) + 1u;
                // ~p equals -(p + 1) in two's complement, and doing it on unsigned values avoids
                // signed overflow for large positions.
                stored.Add(k + 1 == end ? static_cast<int>(~static_cast<unsigned>(m_connects[k])) : static_cast<int>(p1));
            }
        }
        const WqString base = GetEntryName();
        const WqString idsName = base + WqString("-IDs");
        if (!m_database->WriteDataInt(base, stored, 1))
            return false;
        if (m_ids && !m_database->WriteDataInt(idsName, *m_ids, 1))
            return false;
        // The File element counts the stored entries, which can differ from the connectivity
        // length when the polygon ranges do not cover it exactly.
        m_database->AddFileElement(root, base, static_cast<unsigned>(stored.GetCount()), IfName(m_ids != nullptr, idsName));
    }
    return WriteDescription(*doc);
}

bool QelmIndexedFaceSetBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        m_connects.Free();
        m_polygonStarts.Free();
        m_ids.reset();
        m_nodeBlockId = root->getAttributeInt("NodeBlock", -1);
        m_mapToNodeIds = root->getAttributeBool("MapToNodeIDs", false);
        const bool withId = root->getAttributeBool("WithID", false);
        // NumPolygons sizes the start list. A missing attribute gives 0, and then no end markers
        // are decoded.
        const int numPolygons = root->getAttributeInt("NumPolygons", 0);
        WqString fileName, idsName;
        int numItems = -1;
        if (!m_database->ReadFileElement(root, &fileName, &numItems, &idsName))
            return true;  // a block without data
        const gzn::String connectsError = gzn::String("Error reading IFS connects (IFS block ID %1)").arg(m_id);
        if (!m_database->ReadDataInt(fileName, &m_connects, numItems)) {
            QELM_BLOCK_ERROR(connectsError);
            return false;
        }
        if (numItems > 0 && numPolygons > 0) {
            // A list cannot end more polygons than it has entries.
            const int room = numPolygons < numItems ? numPolygons : numItems;
            if (!m_polygonStarts.Alloc(room))
                return false;
            int* c = m_connects.GetData();
            int current = 0;
            for (int i = 0; i < numItems; ++i) {
                if (c[i] < 0) {
                    // An end marker beyond the announced polygon count is refused rather than
                    // written past the start list.
                    if (c[i] == INT_MIN || m_polygonStarts.GetCount() >= room) {
                        QELM_BLOCK_ERROR(connectsError);
                        return false;
                    }
                    // The marker is turned back into its stored p + 1 value, and the next polygon
                    // begins after it: {5, 1, -2, 2, 3, 4, -1} yields starts {0, 3}.
                    c[i] = -c[i];
                    m_polygonStarts.Add(current);
                    current = i + 1;
                }
            }
            // The second pass shifts every entry from 1-based to 0-based. Anything below 1 at this
            // point was a stored 0, which points at no node.
            for (int i = 0; i < numItems; ++i) {
                if (c[i] < 1) {
                    QELM_BLOCK_ERROR(connectsError);
                    return false;
                }
                c[i] -= 1;
            }
        }
        // Ids are read only when both WithID and a non-blank name are present, with as many items
        // as the stored connectivity.
        if (withId && !idsName.IsBlank()) {
            m_ids.reset(new WqIntArray());
            if (!m_database->ReadDataInt(idsName, m_ids.get(), numItems)) {
                QELM_BLOCK_ERROR("Error reading IFS IDs");
                return false;
            }
        }
        return true;
    });
}
