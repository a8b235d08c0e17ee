// The model handles: accessors over the records of an open database.
#include "platform/odbapi/odbRecords_p.h"

namespace odbapi {
namespace detail {

// Builds the message for a position outside a sequence; for example index 5 in a sequence of 3
// gives "Index 5 is outside the sequence of 3 items." The sequence lookups and the index
// constructor of odb_SequenceElement throw through it.
void throwIndexOutOfRange(int index, int size)
{
    throw nex_Exception(odb_String("Index " + std::to_string(index) + " is outside the sequence of " +
                                   std::to_string(size) + " items."));
}

// The kind and the quoted key go into the text, so a kind "set" and a key "A" read: There is no
// set "A".
void throwKeyNotFound(const char* kind, const odb_String& key)
{
    throw nex_Exception(odb_String(std::string("There is no ") + kind + " \"" + key.cStr() + "\"."));
}

void throwNoObject(const char* what)
{
    throw nex_Exception(odb_String(std::string("The ") + what + " is not part of an open database."));
}

// A sequence over one store gets at most one segment; an empty store or an empty index list gives
// a sequence with no segments and size 0.
odb_SequenceNode Builder::nodes(const NodeStore* store, const std::vector<int>* indices)
{
    odb_SequenceNode sequence;
    appendNodes(sequence, store, indices);
    return sequence;
}

odb_SequenceElement Builder::elements(const ElementStore* store, const std::vector<int>* indices)
{
    odb_SequenceElement sequence;
    appendElements(sequence, store, indices);
    return sequence;
}

// A null index list stands for every node of the store, so the count comes from its labels. The
// segment keeps the store and index pointers, not copies, so both must live as long as the
// sequence. Appending 3 nodes and then 4 leaves two segments and m_size 7. An empty part adds no
// segment, so every segment has a count of at least 1.
void Builder::appendNodes(odb_SequenceNode& sequence, const NodeStore* store, const std::vector<int>* indices)
{
    const int count = static_cast<int>(indices ? indices->size() : store->labels.size());
    if (count == 0)
        return;
    sequence.m_segments.push_back({store, indices, count});
    sequence.m_size += count;
}

// Same rule as appendNodes for elements; setMembers and the index constructor append through it.
void Builder::appendElements(odb_SequenceElement& sequence, const ElementStore* store,
                             const std::vector<int>* indices)
{
    const int count = static_cast<int>(indices ? indices->size() : store->labels.size());
    if (count == 0)
        return;
    sequence.m_segments.push_back({store, indices, count});
    sequence.m_size += count;
}

} // namespace detail
} // namespace odbapi

using odbapi::detail::Builder;
using odbapi::detail::checked;

// ---------------------------------------------------------------------------------------------
// Section categories.

odb_String odb_SectionCategory::name() const
{
    // Like each accessor of a handle here, this reads the record through checked, which is named
    // with the kind of handle.
    return checked(m_record, "section category").name;
}

odb_String odb_SectionCategory::description() const
{
    return checked(m_record, "section category").description;
}

const odb_SequenceSectionPoint& odb_SectionCategory::sectionPoints() const
{
    return checked(m_record, "section category").points;
}

// The bounds behaviour is that of odb_Sequence's operator[].
const odb_SectionPoint& odb_SectionCategory::sectionPoints(int index) const
{
    return sectionPoints()[index];
}

// ---------------------------------------------------------------------------------------------
// Nodes and elements.

odb_Node odb_SequenceNode::node(int index) const
{
    // After this check the index lies below the sum of the segment counts, because m_size grows
    // only by those counts.
    if (index < 0 || index >= m_size)
        odbapi::detail::throwIndexOutOfRange(index, m_size);
    // Walks the segments and subtracts each count until the index falls inside one. With segments
    // of 3 and 4, index 5 skips the first, becomes 2 and picks the third entry of the second.
    for (const Segment& segment : m_segments)
    {
        if (index < segment.count)
        {
            // Inside a segment the index is mapped to a store position through its index list, or
            // taken as it is when the segment covers the whole store.
            const int position = segment.indices ? (*segment.indices)[static_cast<std::size_t>(index)] : index;
            return Builder::node(segment.store, position);
        }
        index -= segment.count;
    }
    // Every index that passes the range check returns inside the loop; this throw only ends the
    // function on every path.
    odbapi::detail::throwIndexOutOfRange(index, m_size);
}

int odb_Element::label() const
{
    // Every element accessor indexes the store's arrays by m_index without a check of its own.
    return checked(m_store, "element").labels[static_cast<std::size_t>(m_index)];
}

odb_String odb_Element::type() const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    // Each element holds an index into the table of types, which carries the name, geometry and
    // section category that elements of one type share.
    return store.types[static_cast<std::size_t>(store.typeOfElement[static_cast<std::size_t>(m_index)])].name;
}

int odb_Element::geometry() const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    return store.types[static_cast<std::size_t>(store.typeOfElement[static_cast<std::size_t>(m_index)])].geometry;
}

int odb_Element::numberOfNodes() const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    const std::size_t i = static_cast<std::size_t>(m_index);
    // connectivityStart has one entry more than there are elements; element i's nodes run from
    // entry i to entry i+1. Starts 0, 8, 12 give element 1 four nodes.
    return static_cast<int>(store.connectivityStart[i + 1] - store.connectivityStart[i]);
}

const int* odb_Element::connectivity(int& count) const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    const std::size_t i = static_cast<std::size_t>(m_index);
    count = static_cast<int>(store.connectivityStart[i + 1] - store.connectivityStart[i]);
    // The pointer points into the store's own connectivity array, so it stays valid only while the
    // store does.
    return store.connectivity.data() + store.connectivityStart[i];
}

odb_SectionCategory odb_Element::sectionCategory() const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    return Builder::category(
        store.types[static_cast<std::size_t>(store.typeOfElement[static_cast<std::size_t>(m_index)])].category);
}

odb_SequenceString odb_Element::instanceNames() const
{
    const odbapi::detail::ElementStore& store = checked(m_store, "element");
    odb_SequenceString names;
    // Only stores whose nodes carry instances have nodeInstance filled; the stores of instances
    // leave it empty.
    if (store.nodeInstance.empty())
        return names; // an element of an instance
    const std::size_t i = static_cast<std::size_t>(m_index);
    // nodeInstance runs parallel to connectivity, one instance index per node entry, and is mapped
    // to a name here.
    for (std::int64_t k = store.connectivityStart[i]; k < store.connectivityStart[i + 1]; ++k)
        names.append(store.instanceNames[static_cast<std::size_t>(store.nodeInstance[static_cast<std::size_t>(k)])]);
    return names;
}

int odb_Mesh::numElements() const
{
    return static_cast<int>(checked(m_store, "mesh").labels.size());
}

// Every index is checked before anything is appended, so a bad index throws and leaves no partial
// sequence.
odb_SequenceElement::odb_SequenceElement(const odb_SequenceInt& indices, const odb_Mesh& mesh)
{
    const odbapi::detail::ElementStore& store = checked(mesh.m_store, "mesh");
    // The segment points into this vector. Holding it through a shared_ptr keeps it alive in every
    // copy of the sequence, so the copied segment pointers stay valid.
    auto own = std::make_shared<std::vector<int>>();
    own->reserve(static_cast<std::size_t>(indices.size()));
    for (int i = 0; i < indices.size(); ++i)
    {
        const int index = indices[i];
        // The bound is the mesh's element count; for a mesh of 10 elements, index 10 or -1 throws.
        if (index < 0 || static_cast<std::size_t>(index) >= store.labels.size())
            odbapi::detail::throwIndexOutOfRange(index, static_cast<int>(store.labels.size()));
        own->push_back(index);
    }
    m_ownIndices = own;
    // An empty index list appends no segment and gives size 0, though the vector is still held.
    Builder::appendElements(*this, &store, own.get());
}

odb_Element odb_SequenceElement::element(int index) const
{
    if (index < 0 || index >= m_size)
        odbapi::detail::throwIndexOutOfRange(index, m_size);
    for (const Segment& segment : m_segments)
    {
        // Same segment walk as odb_SequenceNode::node.
        if (index < segment.count)
            return Builder::element(segment.store,
                                    segment.indices ? (*segment.indices)[static_cast<std::size_t>(index)] : index);
        index -= segment.count;
    }
    odbapi::detail::throwIndexOutOfRange(index, m_size);
}

// ---------------------------------------------------------------------------------------------
// Sets and section assignments.

odb_String odb_Set::name() const
{
    return checked(m_record, "set").name;
}

bool odb_Set::isInternal() const
{
    return checked(m_record, "set").internal;
}

const odb_SequenceString& odb_Set::instanceNames() const
{
    return checked(m_record, "set").instanceNames;
}

namespace {

// The members of a set of the kind: all of them, or (with an instance name) those of one
// instance.
template <class Sequence, class Store>
Sequence setMembers(const odbapi::detail::SetRecord* record, odbapi::detail::SetKind kind,
                    const odb_String* instanceName, Store odbapi::detail::EntityRecord::*store,
                    void (*append)(Sequence&, const Store*, const std::vector<int>*))
{
    Sequence sequence;
    // A set of another kind gives an empty sequence, for example nodes asked of an element set.
    const odbapi::detail::SetRecord& set = checked(record, "set");
    // The elements of a surface are those its faces belong to.
    if (set.kind != kind && !(kind == odbapi::detail::ELEMENT_SET && set.kind == odbapi::detail::SURFACE_SET))
        return sequence;
    for (const odbapi::detail::SetMembers& members : set.members)
    {
        // A set holds one group of members per entity. The filter compares entity names with the
        // instance name, and the member pointer chooses the nodes or the elements store of that
        // entity. The segments point into the set record, so the result lives only as long as the
        // database does.
        if (!instanceName || members.entity->name == instanceName->cStr())
            append(sequence, &(members.entity->*store), &members.indices);
    }
    return sequence;
}

} // namespace

odb_SequenceElement odb_Set::elements() const
{
    return setMembers(m_record, odbapi::detail::ELEMENT_SET, nullptr, &odbapi::detail::EntityRecord::elements,
                      &Builder::appendElements);
}

odb_SequenceElement odb_Set::elements(const odb_String& instanceName) const
{
    return setMembers(m_record, odbapi::detail::ELEMENT_SET, &instanceName, &odbapi::detail::EntityRecord::elements,
                      &Builder::appendElements);
}

odb_SequenceNode odb_Set::nodes() const
{
    return setMembers(m_record, odbapi::detail::NODE_SET, nullptr, &odbapi::detail::EntityRecord::nodes,
                      &Builder::appendNodes);
}

odb_SequenceNode odb_Set::nodes(const odb_String& instanceName) const
{
    return setMembers(m_record, odbapi::detail::NODE_SET, &instanceName, &odbapi::detail::EntityRecord::nodes,
                      &Builder::appendNodes);
}

namespace {

// The face codes of a surface: all of them, or those of one instance; none for other sets.
odb_SequenceElementFace setFaces(const odbapi::detail::SetRecord* record, const odb_String* instanceName)
{
    odb_SequenceElementFace faces;
    const odbapi::detail::SetRecord& set = checked(record, "set");
    // Only surfaces have faces; for other sets the result is empty, not an error.
    if (set.kind != odbapi::detail::SURFACE_SET)
        return faces;
    for (const odbapi::detail::SetMembers& members : set.members)
    {
        if (instanceName && members.entity->name != instanceName->cStr())
            continue;
        // Unlike elements and nodes, face codes are copied into the result.
        for (int i = 0; i < members.faces.size(); ++i)
            faces.append(members.faces[i]);
    }
    return faces;
}

} // namespace

odb_SequenceElementFace odb_Set::faces() const
{
    return setFaces(m_record, nullptr);
}

odb_SequenceElementFace odb_Set::faces(const odb_String& instanceName) const
{
    return setFaces(m_record, &instanceName);
}

const odb_Set& odb_SectionAssignment::region() const
{
    return checked(m_record, "section assignment").region;
}

odb_String odb_SectionAssignment::sectionName() const
{
    return checked(m_record, "section assignment").sectionName;
}

float odb_Union::getFloat() const
{
    // A default-constructed union holds a text, so getFloat throws for it as well. The stored
    // double is narrowed to float.
    if (!m_isFloat)
        throw nex_Exception(odb_String("The value is a text, not a number."));
    return static_cast<float>(m_value);
}

// ---------------------------------------------------------------------------------------------
// Instances and the root assembly.

odb_String odb_DiscreteEntity::name() const
{
    return checked(m_record, "instance").name;
}

odb_Enum::odb_DimensionEnum odb_DiscreteEntity::embeddedSpace() const
{
    // The stored value is cast as it is, without a check against the enum's range.
    return static_cast<odb_Enum::odb_DimensionEnum>(checked(m_record, "instance").embeddedSpace);
}

odb_SequenceNode odb_DiscreteEntity::nodes() const
{
    // A null index list makes the sequence cover the whole store in store order.
    return Builder::nodes(&checked(m_record, "instance").nodes, nullptr);
}

odb_SequenceElement odb_DiscreteEntity::elements() const
{
    return Builder::elements(&checked(m_record, "instance").elements, nullptr);
}

namespace {

// Internal sets are listed when asked for, or always once the database was opened with them.
bool listsInternal(const odbapi::detail::EntityRecord& entity, bool includeInternal)
{
    // internalSetsRead may be null, and then only includeInternal decides. With it set and true,
    // the internal sets are listed even for a call with false.
    return includeInternal || (entity.internalSetsRead && *entity.internalSetsRead);
}

} // namespace

const odb_SetRepository& odb_DiscreteEntity::elementSets(bool includeInternal) const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    // The entity keeps two repositories, one with every set and one without the internal sets, and
    // the choice only picks between them.
    return listsInternal(entity, includeInternal) ? entity.allElementSets : entity.elementSets;
}

const odb_SetRepository& odb_DiscreteEntity::nodeSets(bool includeInternal) const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    return listsInternal(entity, includeInternal) ? entity.allNodeSets : entity.nodeSets;
}

const odb_SetRepository& odb_DiscreteEntity::surfaces(bool includeInternal) const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    return listsInternal(entity, includeInternal) ? entity.allSurfaces : entity.surfaces;
}

odb_Element odb_DiscreteEntity::getElementFromLabel(int label) const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    // Labels are found through a map from label to store position; a label the entity lacks throws
    // with the entity's name in the message.
    const auto found = entity.elements.indexByLabel.find(label);
    if (found == entity.elements.indexByLabel.end())
        throw nex_Exception(odb_String("Invalid element label " + std::to_string(label) + " in \"" + entity.name +
                                       "\"."));
    return Builder::element(&entity.elements, found->second);
}

odb_Node odb_DiscreteEntity::getNodeFromLabel(int label) const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    const auto found = entity.nodes.indexByLabel.find(label);
    if (found == entity.nodes.indexByLabel.end())
        throw nex_Exception(odb_String("Invalid node label " + std::to_string(label) + " in \"" + entity.name + "\"."));
    return Builder::node(&entity.nodes, found->second);
}

const odb_SequenceSectionAssignment& odb_Instance::sectionAssignments() const
{
    return checked(m_record, "instance").sectionAssignments;
}

const odb_Mesh& odb_Instance::mesh() const
{
    return checked(m_record, "instance").mesh;
}

const odb_SequenceBeamOrientation& odb_Instance::beamOrientations() const
{
    return checked(m_record, "instance").beamOrientations;
}

const odb_SequenceMaterialOrientation& odb_Instance::materialOrientations() const
{
    return checked(m_record, "instance").materialOrientations;
}

bool odb_Instance::hasAnalyticSurface() const
{
    return checked(m_record, "instance").hasAnalyticSurface;
}

const odb_AnalyticSurface& odb_Instance::analyticSurface() const
{
    const odbapi::detail::EntityRecord& entity = checked(m_record, "instance");
    // Asking for a surface the instance lacks throws instead of returning the default surface the
    // record holds; hasAnalyticSurface tells beforehand.
    if (!entity.hasAnalyticSurface)
        throw nex_Exception(odb_String("Instance \"" + entity.name + "\" has no analytic surface."));
    return entity.analyticSurface;
}

const odb_InstanceRepository& odb_Assembly::instances() const
{
    return checked(m_record, "assembly").instances;
}

const odb_SequenceSectionAssignment& odb_Assembly::sectionAssignments() const
{
    return checked(m_record, "assembly").sectionAssignments;
}

const odb_DatumCsysRepository& odb_Assembly::datumCsyses() const
{
    return checked(m_record, "assembly").datumCsyses;
}
