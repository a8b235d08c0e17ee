// Writing: sets made in any open database (one open for reading keeps them in memory only, for
// the column reads of a converter), and the databases made by Odb: parts with their nodes and
// elements, instances, assembly nodes and elements, section categories and points, datum
// coordinate systems, sections through the section extension, steps, frames and field outputs
// with their values. odb_Odb::save writes such a database as a fixture (odbFixtureWriter.cpp).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/odbapi/odbExtensions.h"
#include "platform/odbapi/odbRecords_p.h"

using odbapi::detail::Builder;
using odbapi::detail::DatabaseRecord;
using odbapi::detail::EntityRecord;

namespace odbapi {
namespace detail {
namespace {

// Creates a set of the kind in `owner` over the labels of each named instance (an empty name:
// the root assembly's own entities when the owner is the root assembly). A label the instance
// lacks throws nex_Exception with "Invalid node label" or "Invalid element label".
odb_Set& createSet(EntityRecord& owner, bool ownerIsAssembly, SetKind kind, const odb_String& name,
                   const odb_SequenceString& instanceNames, const odb_SequenceSequenceInt& labels, bool internal)
{
    // The name is copied once into a std::string because the error messages and the record's name
    // field are both std::string.
    const std::string setName = name.cStr();
    // allElementSets and allNodeSets hold every set, internal ones included, while the visible
    // repositories get only non-internal sets at 541. Checking the name against `all` therefore
    // also rejects a name already used by an internal set.
    odb_SetRepository& all = kind == ELEMENT_SET ? owner.allElementSets : owner.allNodeSets;
    odb_SetRepository& visible = kind == ELEMENT_SET ? owner.elementSets : owner.nodeSets;
    if (all.isMember(name))
        throw nex_Exception(odb_String("A " + std::string(kind == ELEMENT_SET ? "element" : "node") + " set \"" +
                                       setName + "\" exists already in \"" + owner.name + "\"."));
    // Each instance name pairs with the label list at the same index. Every throw in this function
    // comes before anything is inserted, so a failing call leaves the owner unchanged and the
    // unique_ptr frees the half-built record.
    if (instanceNames.size() != labels.size())
        throw nex_Exception(odb_String("Set \"" + setName + "\": " + std::to_string(instanceNames.size()) +
                                       " instance names for " + std::to_string(labels.size()) + " label lists."));
    auto record = std::make_unique<SetRecord>();
    record->name = setName;
    record->internal = internal;
    record->kind = kind;
    // One SetMembers entry is made per instance name, in the caller's order, and the names are
    // recorded in the same order in record->instanceNames.
    for (int g = 0; g < instanceNames.size(); ++g)
    {
        const std::string instanceName = instanceNames[g].cStr();
        // When the owner is an instance, the given name is ignored for lookup and the labels
        // resolve in the owner itself. When the owner is the root assembly, an empty name keeps
        // the assembly's own nodes or elements.
        const EntityRecord* entity = &owner;
        if (ownerIsAssembly && !instanceName.empty())
        {
            if (!owner.instances.isMember(instanceNames[g]))
                throw nex_Exception(odb_String("Set \"" + setName + "\": there is no instance \"" + instanceName +
                                               "\"."));
            // The instance is looked up by name in owner.instances, so only instances made earlier
            // through odb_Assembly::Instance can be named.
            entity = Builder::record(owner.instances[instanceNames[g]]);
        }
        // The index maps a label to its position in the entity's stores, and members keep
        // positions, not labels. For example, if node 7 is at position 0 and node 3 at position 1,
        // the labels {7, 3} become indices {0, 1}.
        const std::unordered_map<int, int>& index =
            kind == NODE_SET ? entity->nodes.indexByLabel : entity->elements.indexByLabel;
        SetMembers members;
        members.entity = entity;
        const odb_SequenceInt& list = labels[g];
        members.indices.reserve(static_cast<std::size_t>(list.size()));
        for (int i = 0; i < list.size(); ++i)
        {
            const auto found = index.find(list[i]);
            if (found == index.end())
                throw nex_Exception(odb_String(std::string(kind == NODE_SET ? "Invalid node label " : "Invalid element label ") +
                                               std::to_string(list[i]) + " in instance \"" + entity->name +
                                               "\" (set \"" + setName + "\")."));
            // Labels are not deduplicated: a label listed twice is stored twice, in the order
            // given.
            members.indices.push_back(found->second);
        }
        record->members.push_back(std::move(members));
        record->instanceNames.append(instanceNames[g]);
    }
    // The handle holds the record's address. Moving the unique_ptr into owner.sets at 543 keeps
    // that address, so the handle stays valid.
    const odb_Set handle = Builder::set(record.get());
    Builder::insert(all, setName, handle);
    if (!internal)
        Builder::insert(visible, setName, handle);
    owner.sets.push_back(std::move(record));
    // The function returns a reference to the copy kept in owner.createdSets, not to the local
    // handle.
    owner.createdSets.push_back(handle);
    return owner.createdSets.back();
}

} // namespace
} // namespace detail
} // namespace odbapi

// Sets are created in any open database: one open for reading holds them in memory only (the
// column reads of a converter ask for them); a written database saves them.
odb_Set& odb_Instance::NodeSet(const odb_String& name, const odb_SequenceInt& labels, bool, bool internal)
{
    // The unnamed bool is accepted and not used. The single instance name is the owner's own name,
    // which createSet records but does not use for lookup, because ownerIsAssembly is false.
    odbapi::detail::EntityRecord& owner = Builder::changeable(*this);
    odb_SequenceString names;
    names.append(odb_String(owner.name));
    odb_SequenceSequenceInt lists;
    lists.append(labels);
    return odbapi::detail::createSet(owner, false, odbapi::detail::NODE_SET, name, names, lists, internal);
}

// This mirrors NodeSet: one label list over the instance's own elements, with the instance's name
// recorded as the set's only instance name.
odb_Set& odb_Instance::ElementSet(const odb_String& name, const odb_SequenceInt& labels, bool internal)
{
    odbapi::detail::EntityRecord& owner = Builder::changeable(*this);
    odb_SequenceString names;
    names.append(odb_String(owner.name));
    odb_SequenceSequenceInt lists;
    lists.append(labels);
    return odbapi::detail::createSet(owner, false, odbapi::detail::ELEMENT_SET, name, names, lists, internal);
}

// For an assembly set the caller gives one instance name per label list, and an empty name selects
// nodes of the root assembly itself.
odb_Set& odb_Assembly::NodeSet(const odb_String& name, const odb_SequenceString& instanceNames,
                               const odb_SequenceSequenceInt& labels, bool, bool internal)
{
    return odbapi::detail::createSet(Builder::changeable(*this), true, odbapi::detail::NODE_SET, name, instanceNames,
                                     labels, internal);
}

// The element form of 574: each list holds element labels of the named instance, or of the root
// assembly for an empty name.
odb_Set& odb_Assembly::ElementSet(const odb_String& name, const odb_SequenceString& instanceNames,
                                  const odb_SequenceSequenceInt& labels, bool internal)
{
    return odbapi::detail::createSet(Builder::changeable(*this), true, odbapi::detail::ELEMENT_SET, name,
                                     instanceNames, labels, internal);
}

namespace odbapi {
namespace detail {
namespace {

// This throws odb_Exception, not the nex_Exception used for invalid input, so callers can tell a
// write to a read-only database apart from bad arguments.
[[noreturn]] void readOnly(const char* operation)
{
    throw odb_Exception(odb_String(std::string(operation) +
                                   ": the database is open for reading; only a database made by Odb is written."));
}

// A null database pointer is taken to mean a database open for reading, and readOnly throws.
// Otherwise the record comes back by reference for the writer to change.
DatabaseRecord& writable(DatabaseRecord* database, const char* operation)
{
    if (!database)
        readOnly(operation);
    return *database;
}

// The geometry code of a written element type: from its name and node count (the codes of
// README.md; 0 when neither tells).
int geometryOf(const std::string& type, int nodes)
{
    // compare(0, len, prefix) returns non-zero when the type is shorter than the prefix, so such
    // names simply match no prefix.
    auto starts = [&](const char* prefix) { return type.compare(0, std::strlen(prefix), prefix) == 0; };
    const bool solid = starts("C3D") || starts("DC3D") || starts("AC3D") || starts("CIN3D");
    // starts("B") matches every type name beginning with B, not just beam names.
    const bool line = starts("B") || starts("T2D") || starts("T3D") || starts("SPRING") || starts("DASHPOT") ||
                      starts("CONN") || starts("R2D2") || starts("R3D2") || starts("RB") || starts("PIPE") ||
                      starts("GAP");
    // A one-node element gets code 1 whatever its name, because this test comes before the prefix
    // tests.
    if (nodes == 1)
        return 1;
    // Example: "C3D8" with 8 nodes gives 16 and "C3D10" with 10 nodes gives 17. A solid with a
    // node count not listed here gives 0.
    if (solid)
        return nodes == 4 ? 14 : nodes == 10 ? 17 : nodes == 6 ? 15 : nodes == 15 ? 18 : nodes == 8 ? 16
               : nodes == 20 || nodes == 27 ? 19 : 0;
    if (line)
        return nodes == 2 ? 3 : nodes == 3 ? 7 : 0;
    // Names matching neither group fall through to these codes by node count alone. For example,
    // "S4R" with 4 nodes gives 11, and any 2-node element gives 3.
    return nodes == 3 ? 10 : nodes == 4 ? 11 : nodes == 6 ? 12 : nodes == 8 || nodes == 9 ? 13 : nodes == 2 ? 3 : 0;
}

// Puts entities of the entity (positions in its stores) into its set of the name, made when
// it has none.
void addToSet(EntityRecord& entity, SetKind kind, const std::string& name, const std::vector<int>& indices,
              const std::string& instanceName)
{
    // An empty set name means the caller asked for no set, so the added entities are simply not
    // grouped.
    if (name.empty())
        return;
    odb_SetRepository& all = kind == ELEMENT_SET ? entity.allElementSets : entity.allNodeSets;
    odb_SetRepository& visible = kind == ELEMENT_SET ? entity.elementSets : entity.nodeSets;
    // If a set of that name already exists (internal ones included), the new positions are
    // appended after those of its first member list. No duplicates are removed.
    if (all.isMember(odb_String(name)))
    {
        SetRecord& set = const_cast<SetRecord&>(checked(Builder::record(all[odb_String(name)]), "set"));
        set.members.front().indices.insert(set.members.front().indices.end(), indices.begin(), indices.end());
        return;
    }
    // A new set gets exactly one member list, over this entity, and goes into both the all and
    // visible repositories. Unlike createSet, it is not added to createdSets.
    auto record = std::make_unique<SetRecord>();
    record->name = name;
    record->kind = kind;
    SetMembers members;
    members.entity = &entity;
    members.indices = indices;
    record->members.push_back(std::move(members));
    record->instanceNames.append(odb_String(instanceName));
    const odb_Set handle = Builder::set(record.get());
    Builder::insert(all, name, handle);
    Builder::insert(visible, name, handle);
    entity.sets.push_back(std::move(record));
}

void addNodes(EntityRecord& entity, const odb_SequenceInt& labels, const odb_SequenceSequenceFloat& coordinates,
              const odb_String& setName, const std::string& instanceName)
{
    // Each label pairs with the coordinate row at the same index.
    if (labels.size() != coordinates.size())
        throw nex_Exception(odb_String(std::to_string(labels.size()) + " node labels for " +
                                       std::to_string(coordinates.size()) + " coordinate rows."));
    NodeStore& store = entity.nodes;
    std::vector<int> added;
    added.reserve(static_cast<std::size_t>(labels.size()));
    for (int i = 0; i < labels.size(); ++i)
    {
        const int label = labels[i];
        const odb_SequenceFloat& row = coordinates[i];
        // Labels start at 1, and zero or negative labels are refused.
        if (label < 1)
            throw nex_Exception(odb_String("Node label " + std::to_string(label) + " is not positive."));
        // Rows may be 2-D or 3-D, and every node is stored with three floats. For example, {1.5,
        // 2.0} is stored as 1.5, 2.0, 0.0.
        if (row.size() != 2 && row.size() != 3)
            throw nex_Exception(odb_String("Node " + std::to_string(label) + " has " + std::to_string(row.size()) +
                                           " coordinates."));
        // The node's position is the current store size, so positions run from 0 in the order
        // nodes were added.
        const int index = static_cast<int>(store.labels.size());
        // A repeated label throws here. Nodes added earlier in the same call stay in the store,
        // but the set update at 685 is never reached for them.
        if (!store.indexByLabel.emplace(label, index).second)
            throw nex_Exception(odb_String("Node " + std::to_string(label) + " is in \"" + entity.name +
                                           "\" already."));
        store.labels.push_back(label);
        for (int c = 0; c < 3; ++c)
            store.coordinates.push_back(c < row.size() ? row[c] : 0.0f);
        // While the store's entity number is negative, each node also gets an identity pair (-1,
        // position). Instances set that number and clear the identities at 826 and 827.
        if (entity.nodes.entity < 0)
        {
            store.identities.push_back(-1);
            store.identities.push_back(index);
        }
        added.push_back(index);
    }
    // The set receives the positions of this call's nodes once all of them have been stored.
    addToSet(entity, NODE_SET, setName.cStr(), added, instanceName);
}

// Elements of one type; for the root assembly, the instance of each node (an empty name: a node
// of the root assembly).
void addElements(EntityRecord& entity, const odb_SequenceInt& labels, const odb_SequenceSequenceInt& connectivity,
                 const odb_Sequence<odb_SequenceString>* instanceNames, const odb_String& type,
                 const odb_String& setName, const odb_SectionCategory& category, const std::string& instanceName)
{
    // For the root assembly, instanceNames must also have one row per element. Its mismatch throws
    // the same message as a connectivity mismatch.
    if (labels.size() != connectivity.size() || (instanceNames && instanceNames->size() != labels.size()))
        throw nex_Exception(odb_String(std::to_string(labels.size()) + " element labels for " +
                                       std::to_string(connectivity.size()) + " connectivity rows."));
    if (type.empty())
        throw nex_Exception(odb_String("An element type needs a name."));
    const SectionCategoryRecord* categoryRecord = Builder::record(category);
    ElementStore& store = entity.elements;
    // connectivityStart begins at 0 so that element i's nodes occupy connectivity[start[i],
    // start[i+1]). For example, a 4-node and then a 3-node element give start {0, 4, 7}.
    if (store.connectivityStart.empty())
        store.connectivityStart.push_back(0);
    const bool assembly = instanceNames != nullptr;
    // Slot 0 of the assembly's instance-name table is the empty name, so a node with no instance
    // name maps to the root assembly.
    if (assembly && store.instanceNames.empty())
        store.instanceNames.push_back(std::string());
    std::vector<int> added;
    added.reserve(static_cast<std::size_t>(labels.size()));
    for (int i = 0; i < labels.size(); ++i)
    {
        const int label = labels[i];
        const odb_SequenceInt& nodes = connectivity[i];
        if (label < 1)
            throw nex_Exception(odb_String("Element label " + std::to_string(label) + " is not positive."));
        // Each element needs between 1 and 1000 nodes.
        if (nodes.size() < 1 || nodes.size() > 1000)
            throw nex_Exception(odb_String("Element " + std::to_string(label) + " has " +
                                           std::to_string(nodes.size()) + " nodes."));
        // One type entry per node count.
        int typeIndex = -1;
        // A type entry is reused only when its name, node count and category all match, and the
        // loop keeps the last match. So "S4R" given once with 4-node rows and once with 3-node
        // rows makes two entries with different geometry codes.
        for (std::size_t t = 0; t < store.types.size(); ++t)
        {
            const ElementType& known = store.types[t];
            if (known.name == type.cStr() && known.nodeCount == nodes.size() && known.category == categoryRecord)
                typeIndex = static_cast<int>(t);
        }
        if (typeIndex < 0)
        {
            ElementType added;
            added.name = type.cStr();
            added.nodeCount = nodes.size();
            added.geometry = geometryOf(added.name, added.nodeCount);
            added.category = categoryRecord;
            typeIndex = static_cast<int>(store.types.size());
            store.types.push_back(added);
        }
        // The element's position is the current label count. The duplicate-label test runs after a
        // new type entry may already have been added.
        const int index = static_cast<int>(store.labels.size());
        if (store.indexByLabel.count(label))
            throw nex_Exception(odb_String("Element " + std::to_string(label) + " is in \"" + entity.name +
                                           "\" already."));
        for (int n = 0; n < nodes.size(); ++n)
        {
            if (assembly)
            {
                // Names missing at the end of a row read as empty, so those nodes belong to the
                // root assembly.
                const odb_SequenceString& names = (*instanceNames)[i];
                const std::string name = n < names.size() ? names[n].cStr() : "";
                // A linear search finds the name's slot in the table, and an unseen name is
                // appended. nodeInstance then holds one slot per connectivity entry.
                int slot = 0;
                while (slot < static_cast<int>(store.instanceNames.size()) && store.instanceNames[slot] != name)
                    ++slot;
                if (slot == static_cast<int>(store.instanceNames.size()))
                    store.instanceNames.push_back(name);
                store.nodeInstance.push_back(slot);
            }
            else if (!entity.nodes.indexByLabel.count(nodes[n]))
            {
                throw nex_Exception(odb_String("Invalid node label " + std::to_string(nodes[n]) + " of element " +
                                               std::to_string(label) + " in \"" + entity.name + "\"."));
            }
            // Connectivity stores node labels, not positions.
            store.connectivity.push_back(nodes[n]);
        }
        // The label, type and end offset are recorded only after the whole row has been checked,
        // which keeps labels, typeOfElement and connectivityStart the same length.
        store.indexByLabel.emplace(label, index);
        store.labels.push_back(label);
        store.typeOfElement.push_back(typeIndex);
        store.connectivityStart.push_back(static_cast<std::int64_t>(store.connectivity.size()));
        added.push_back(index);
    }
    addToSet(entity, ELEMENT_SET, setName.cStr(), added, instanceName);
}

} // namespace
} // namespace detail
} // namespace odbapi

using namespace odbapi::detail;

odb_String odb_Part::name() const
{
    return checked(m_record, "part").name;
}

odb_Part& odb_Odb::Part(const odb_String& name, odb_Enum::odb_DimensionEnum dimension, int)
{
    // readOnly never returns, so the comma expression only serves to throw before any part is
    // made. The int parameter is accepted and not used.
    DatabaseRecord& db = m_record->readOnly ? (readOnly("odb_Odb::Part"), *m_record) : *m_record;
    // Part names are unique within the database, checked by a linear scan of the existing parts.
    for (const auto& part : db.partRecords)
    {
        if (part->name == name.cStr())
            throw nex_Exception(odb_String("A part \"" + part->name + "\" exists already."));
    }
    auto part = std::make_unique<EntityRecord>();
    part->name = name.cStr();
    part->embeddedSpace = dimension;
    // The mesh handle is built over this record's own element store. Each part shares the
    // database's internalSetsRead flag and points back to the database, which writable() and
    // addData rely on.
    part->mesh = Builder::mesh(&part->elements);
    part->internalSetsRead = &db.internalSetsRead;
    part->database = &db;
    // The handle is pushed before the record is moved. The record's address does not change with
    // the move, so the handle stays valid.
    db.partHandles.push_back(Builder::part(part.get()));
    db.partRecords.push_back(std::move(part));
    return db.partHandles.back();
}

void odb_Part::addNodes(const odb_SequenceInt& labels, const odb_SequenceSequenceFloat& coordinates,
                        const odb_String& nodeSetName)
{
    EntityRecord& part = Builder::changeable(*this);
    // The part's own name is recorded as the instance name of the set created from nodeSetName.
    odbapi::detail::addNodes(part, labels, coordinates, nodeSetName, part.name);
}

void odb_Part::addElements(const odb_SequenceInt& labels, const odb_SequenceSequenceInt& connectivity,
                           const odb_String& type, const odb_String& elementSetName,
                           const odb_SectionCategory& category, const odb_ElemCtrlParams&)
{
    EntityRecord& part = Builder::changeable(*this);
    // nullptr marks a non-assembly entity, so every node label is checked against the part's
    // nodes.
    odbapi::detail::addElements(part, labels, connectivity, nullptr, type, elementSetName, category, part.name);
}

// The transform parameter is accepted and not used.
odb_Instance& odb_Assembly::Instance(const odb_String& name, const odb_Part& part, const odb_SequenceSequenceFloat&)
{
    EntityRecord& assembly = Builder::changeable(*this);
    DatabaseRecord& db = writable(assembly.database, "odb_Assembly::Instance");
    const EntityRecord& source = Builder::changeable(part);
    // An empty name is refused because an empty instance name stands for the root assembly
    // elsewhere, for example in createSet and addElements.
    if (name.empty() || assembly.instances.isMember(name))
        throw nex_Exception(odb_String("An instance needs a name of its own, not \"" + std::string(name.cStr()) +
                                       "\"."));
    auto instance = std::make_unique<EntityRecord>();
    EntityRecord& e = *instance;
    e.name = name.cStr();
    e.embeddedSpace = source.embeddedSpace;
    // Nodes and elements are copied from the part, so nodes or elements added to the part
    // afterwards do not appear in this instance.
    e.nodes = source.nodes;
    // The entity number is the instance's index among the database's instances (taken before the
    // push at 848). Because it is no longer negative and identities are cleared, the identity
    // pairs of 678 are dropped.
    e.nodes.entity = static_cast<int>(db.instanceRecords.size());
    e.nodes.identities.clear();
    e.elements = source.elements;
    // The mesh must be rebuilt over the copied element store; the part's mesh still points at the
    // part's elements.
    e.mesh = Builder::mesh(&e.elements);
    e.internalSetsRead = &db.internalSetsRead;
    e.database = &db;
    // The part's sets, as sets of the instance.
    for (const auto& set : source.sets)
    {
        // Each part set is copied deeply, its members are re-pointed at this instance, and its
        // instance name becomes the new instance's name. Internal sets stay out of the visible
        // repositories.
        auto copy = std::make_unique<SetRecord>(*set);
        for (SetMembers& members : copy->members)
            members.entity = &e;
        copy->instanceNames = odb_SequenceString();
        copy->instanceNames.append(name);
        const odb_Set handle = Builder::set(copy.get());
        Builder::insert(copy->kind == ELEMENT_SET ? e.allElementSets : e.allNodeSets, copy->name, handle);
        if (!copy->internal)
            Builder::insert(copy->kind == ELEMENT_SET ? e.elementSets : e.nodeSets, copy->name, handle);
        e.sets.push_back(std::move(copy));
    }
    const odb_Instance handle = Builder::instance(&e);
    // Registering the instance under its name is what lets assembly sets and addElements refer to
    // it.
    Builder::insert(assembly.instances, e.name, handle);
    db.instanceRecords.push_back(std::move(instance));
    db.instanceHandles.push_back(handle);
    return db.instanceHandles.back();
}

void odb_Assembly::addNodes(const odb_SequenceInt& labels, const odb_SequenceSequenceFloat& coordinates,
                            const odb_String& nodeSetName)
{
    EntityRecord& assembly = Builder::changeable(*this);
    // The writable check throws for a database open for reading. Part::addNodes has no such check.
    writable(assembly.database, "odb_Assembly::addNodes");
    // An empty instance name is recorded for sets of root-assembly nodes.
    odbapi::detail::addNodes(assembly, labels, coordinates, nodeSetName, std::string());
}

void odb_Assembly::addElements(const odb_SequenceInt& labels, const odb_SequenceSequenceInt& connectivity,
                               const odb_Sequence<odb_SequenceString>& instanceNames, const odb_String& type,
                               const odb_String& elementSetName, const odb_SectionCategory& category,
                               const odb_ElemCtrlParams&)
{
    EntityRecord& assembly = Builder::changeable(*this);
    writable(assembly.database, "odb_Assembly::addElements");
    // Passing the address of instanceNames switches addElements to assembly mode: nodes are not
    // checked, and each one records its instance slot.
    odbapi::detail::addElements(assembly, labels, connectivity, &instanceNames, type, elementSetName, category,
                                std::string());
}

odb_DatumCsys& odb_Assembly::DatumCsysByThreePoints(const odb_String& name, odb_Enum::odb_DatumCsysTypeEnum type,
                                                    const float* origin, const float* point1, const float* point2)
{
    EntityRecord& assembly = Builder::changeable(*this);
    DatabaseRecord& db = writable(assembly.database, "odb_Assembly::DatumCsysByThreePoints");
    // The type is checked against the range from CARTESIAN to SPHERICAL before the name is checked
    // for duplicates.
    if (type < odb_Enum::CARTESIAN || type > odb_Enum::SPHERICAL)
        throw nex_Exception(odb_String("Datum coordinate system type " + std::to_string(type) + " is not one."));
    if (assembly.datumCsyses.isMember(name))
        throw nex_Exception(odb_String("A datum coordinate system \"" + std::string(name.cStr()) +
                                       "\" exists already."));
    // x towards the first point, z normal to the plane of the three points, y = z x x.
    double x[3], v[3], z[3], y[3];
    // Differences are computed in double from the float inputs, and all three pointers must
    // address three floats.
    for (int k = 0; k < 3; ++k)
    {
        x[k] = static_cast<double>(point1[k]) - origin[k];
        v[k] = static_cast<double>(point2[k]) - origin[k];
    }
    // z = x × v. For example, origin (0, 0, 0), point1 (2, 0, 0) and point2 (0, 3, 0) give x = (2,
    // 0, 0), v = (0, 3, 0) and z = (0, 0, 6).
    z[0] = x[1] * v[2] - x[2] * v[1];
    z[1] = x[2] * v[0] - x[0] * v[2];
    z[2] = x[0] * v[1] - x[1] * v[0];
    const double lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const double lz = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // Only exact zeros are caught: a coincident first point, or three points on one line. Nearly
    // collinear points pass.
    if (lx == 0.0 || lz == 0.0)
        throw nex_Exception(odb_String("The three points of datum coordinate system \"" + std::string(name.cStr()) +
                                       "\" lie on one line."));
    for (int k = 0; k < 3; ++k)
    {
        x[k] /= lx;
        z[k] /= lz;
    }
    // y = z × x. With x and z already unit and orthogonal, y is unit as well: (0, 0, 1) × (1, 0,
    // 0) = (0, 1, 0) in the example.
    y[0] = z[1] * x[2] - z[2] * x[1];
    y[1] = z[2] * x[0] - z[0] * x[2];
    y[2] = z[0] * x[1] - z[1] * x[0];
    // Twelve floats are stored: the origin as given, then the x, y and z axes.
    float values[12];
    for (int k = 0; k < 3; ++k)
    {
        values[k] = origin[k];
        values[3 + k] = static_cast<float>(x[k]);
        values[6 + k] = static_cast<float>(y[k]);
        values[9 + k] = static_cast<float>(z[k]);
    }
    const odb_DatumCsys csys = Builder::datumCsys(name.cStr(), type, values);
    Builder::insert(assembly.datumCsyses, name.cStr(), csys);
    db.csysHandles.push_back(csys);
    return db.csysHandles.back();
}

odb_SectionCategory& odb_Odb::SectionCategory(const odb_String& name, const odb_String& description)
{
    if (m_record->readOnly)
        readOnly("odb_Odb::SectionCategory");
    DatabaseRecord& db = *m_record;
    auto category = std::make_unique<SectionCategoryRecord>();
    category->name = name.cStr();
    category->description = description.cStr();
    // The writable flag is what lets SectionPoint add points to this category.
    category->writable = true;
    const odb_SectionCategory handle = Builder::category(category.get());
    // The handle is made before the insert. If the name is empty or taken, the throw discards both
    // the handle and the record.
    if (name.empty() || !Builder::insert(db.sectionCategories, category->name, handle))
        throw nex_Exception(odb_String("A section category needs a name of its own, not \"" + category->name +
                                       "\"."));
    db.categoryRecords.push_back(std::move(category));
    db.categoryHandles.push_back(handle);
    return db.categoryHandles.back();
}

odb_SectionPoint odb_SectionCategory::SectionPoint(int number, const odb_String& description)
{
    // The const_cast is needed because the handle only holds a const record pointer.
    SectionCategoryRecord& category = const_cast<SectionCategoryRecord&>(checked(m_record, "section category"));
    if (!category.writable)
        readOnly("odb_SectionCategory::SectionPoint");
    // Section point numbers must be unique within their category.
    for (int i = 0; i < category.points.size(); ++i)
    {
        if (category.points[i].number() == number)
            throw nex_Exception(odb_String("Section point " + std::to_string(number) + " exists already."));
    }
    // The point is appended to the category and returned by value.
    const odb_SectionPoint point(number, description);
    category.points.append(point);
    return point;
}

odb_Step& odb_Odb::Step(const odb_String& name, const odb_String& description, odb_Enum::odb_DomainEnum domain,
                        double timePeriod, const odb_String&, const odb_String& procedure, double totalTime,
                        bool nlgeom)
{
    // The String parameter after timePeriod is accepted and not used.
    if (m_record->readOnly)
        readOnly("odb_Odb::Step");
    DatabaseRecord& db = *m_record;
    auto step = std::make_unique<StepRecord>();
    step->name = name.cStr();
    step->description = description.cStr();
    step->procedure = procedure.cStr();
    step->domain = domain;
    step->timePeriod = timePeriod;
    step->totalTime = totalTime;
    step->nlgeom = nlgeom;
    step->database = &db;
    const odb_Step handle = Builder::step(step.get());
    // Step names must be non-empty and unique. The check comes after the handle is made, so a
    // failure drops both the handle and the record.
    if (name.empty() || !Builder::insert(db.steps, step->name, handle))
        throw nex_Exception(odb_String("A step needs a name of its own, not \"" + step->name + "\"."));
    db.stepRecords.push_back(std::move(step));
    db.stepHandles.push_back(handle);
    return db.stepHandles.back();
}

odb_Frame& odb_Step::Frame(int incrementNumber, float frameValue, const odb_String& description)
{
    StepRecord& step = const_cast<StepRecord&>(checked(m_record, "step"));
    writable(step.database, "odb_Step::Frame");
    auto frame = std::make_unique<FrameRecord>();
    // Frame ids count from 0 in creation order, and the frame takes its domain from the step.
    frame->frameId = static_cast<int>(step.frameRecords.size());
    frame->incrementNumber = incrementNumber;
    frame->frameValue = frameValue;
    frame->description = description.cStr();
    frame->domain = step.domain;
    frame->database = step.database;
    const odb_Frame handle = Builder::frame(frame.get());
    // Appending to step.frames is what makes the frame visible through frames().
    Builder::append(step.frames, handle);
    step.frameRecords.push_back(std::move(frame));
    step.frameHandles.push_back(handle);
    return step.frameHandles.back();
}

void odb_Step::setDefaultDeformedField(const odb_FieldOutput& field)
{
    StepRecord& step = const_cast<StepRecord&>(checked(m_record, "step"));
    writable(step.database, "odb_Step::setDefaultDeformedField");
    // Only the field's name is stored, not a handle to it.
    step.defaultDeformedField = checked(Builder::record(field), "field output").name;
}

odb_FieldOutput& odb_Frame::FieldOutput(const odb_String& name, const odb_String& description,
                                        odb_Enum::odb_DataTypeEnum type, const odb_SequenceString& componentLabels,
                                        const odb_Sequence<odb_InvariantEnum>& validInvariants, bool)
{
    FrameRecord& frame = const_cast<FrameRecord&>(checked(m_record, "frame"));
    writable(frame.database, "odb_Frame::FieldOutput");
    if (name.empty() || frame.fieldOutputs.isMember(name))
        throw nex_Exception(odb_String("A field output needs a name of its own in its frame, not \"" +
                                       std::string(name.cStr()) + "\"."));
    // The data type must lie between BOOLEAN and UNDEFINED_DATATYPE.
    if (type < odb_Enum::BOOLEAN || type > odb_Enum::UNDEFINED_DATATYPE)
        throw nex_Exception(odb_String("Data type " + std::to_string(type) + " is not one."));
    auto field = std::make_unique<FieldRecord>();
    field->name = name.cStr();
    field->description = description.cStr();
    field->dataType = type;
    field->componentLabels = componentLabels;
    field->invariants = validInvariants;
    field->database = frame.database;
    field->frame = &frame;
    // The field starts with empty locations and no blocks; addData fills them.
    Builder::insert(frame.fieldOutputs, field->name, Builder::field(field.get(), field->locations));
    frame.fieldRecords.push_back(std::move(field));
    // The reference returned is the repository entry itself, which addData's replace later updates
    // in place.
    return const_cast<odb_FieldOutput&>(frame.fieldOutputs[name]);
}

namespace {

// This is a linear search by number, used so a section point is listed only once per location.
bool hasPoint(const odb_SequenceSectionPoint& points, int number)
{
    for (int i = 0; i < points.size(); ++i)
    {
        if (points[i].number() == number)
            return true;
    }
    return false;
}

} // namespace

void odb_FieldOutput::addData(odb_Enum::odb_ResultPositionEnum position, const odb_Set& region,
                              const odb_SequenceSequenceFloat& data, const odb_SectionPoint& sectionPoint,
                              const odb_SequenceSequenceFloat& conjugateData)
{
    FieldRecord& field = const_cast<FieldRecord&>(checked(m_record, "field output"));
    DatabaseRecord& db = writable(field.database, "odb_FieldOutput::addData");
    const SetRecord& set = checked(Builder::record(region), "set");
    // Only nodal and element positions are accepted, and a nodal position requires a node set
    // while element positions require an element set.
    const bool nodal = position == odb_Enum::NODAL;
    const bool element = position == odb_Enum::ELEMENT_NODAL || position == odb_Enum::INTEGRATION_POINT ||
                         position == odb_Enum::CENTROID || position == odb_Enum::WHOLE_ELEMENT;
    if (!nodal && !element)
        throw nex_Exception(odb_String("Values at position " + std::to_string(position) + " cannot be added."));
    if ((nodal && set.kind != NODE_SET) || (element && set.kind != ELEMENT_SET))
        throw nex_Exception(odb_String("Set \"" + set.name + "\" is not a " + (nodal ? "node" : "element") +
                                       " set."));
    // Any conjugate rows make the call complex, and there must then be exactly one conjugate row
    // per data row.
    const bool complex = conjugateData.size() > 0;
    if (complex && conjugateData.size() != data.size())
        throw nex_Exception(odb_String(std::to_string(conjugateData.size()) + " conjugate rows for " +
                                       std::to_string(data.size()) + " rows."));
    // The width is taken from the first row and must be 1 to 64. An empty data sequence gives
    // width 0, which throws.
    const int width = data.size() > 0 ? data[0].size() : 0;
    if (width < 1 || width > 64)
        throw nex_Exception(odb_String("Rows of " + std::to_string(width) + " components cannot be added."));
    // The blocks: per instance of the set, and per number of values of an element.
    std::vector<std::unique_ptr<BulkBlockRecord>> blocks;
    int row = 0;
    // take consumes the next data row, and its conjugate row, into a block, checking each against
    // the width. Rows are used in the order the set's members are walked.
    auto take = [&](BulkBlockRecord& block) {
        if (row >= data.size())
            throw nex_Exception(odb_String("Set \"" + set.name + "\" needs more than the " +
                                           std::to_string(data.size()) + " rows given."));
        const odb_SequenceFloat& values = data[row];
        if (values.size() != width || (complex && conjugateData[row].size() != width))
            throw nex_Exception(odb_String("Row " + std::to_string(row) + " has not " + std::to_string(width) +
                                           " components."));
        for (int c = 0; c < width; ++c)
        {
            block.data.push_back(values[c]);
            if (complex)
                block.conjugate.push_back(conjugateData[row][c]);
        }
        ++block.length;
        ++row;
    };
    // All checks and throws come before anything touches the field, because blocks are built in a
    // local vector. A failing call therefore changes nothing.
    for (const SetMembers& members : set.members)
    {
        const EntityRecord& entity = *members.entity;
        const bool assembly = &entity == &db.assemblyRecord;
        auto start = [&]() {
            auto block = std::make_unique<BulkBlockRecord>();
            block->position = position;
            block->dataType = field.dataType;
            block->width = width;
            // Section point numbers below 1 mean no section point, so a default-made point is
            // stored.
            block->sectionPoint = sectionPoint.number() >= 1 ? sectionPoint : odb_SectionPoint();
            // Values on root-assembly entities are tagged with the database's assembly-level
            // instance rather than the assembly record.
            block->instance = Builder::instance(assembly ? &db.assemblyLevelInstance : &entity);
            blocks.push_back(std::move(block));
            return blocks.back().get();
        };
        BulkBlockRecord* block = nullptr;
        int perElement = -1;
        for (int index : members.indices)
        {
            const std::size_t i = static_cast<std::size_t>(index);
            // Nodal values use one block per member list, with one row per node.
            if (nodal)
            {
                if (!block)
                    block = start();
                block->nodeLabels.push_back(entity.nodes.labels[i]);
                take(*block);
                continue;
            }
            const ElementStore& store = entity.elements;
            const int count = static_cast<int>(store.connectivityStart[i + 1] - store.connectivityStart[i]);
            // At ELEMENT_NODAL an element takes one row per node; at the other element positions
            // it takes one row.
            const int values = position == odb_Enum::ELEMENT_NODAL ? count : 1;
            // A new block starts whenever the per-element value count changes. For example, at
            // ELEMENT_NODAL a 4-node element then a 3-node element use 7 rows in two blocks; at
            // CENTROID both share one block and use 2 rows.
            if (!block || values != perElement)
            {
                block = start();
                perElement = values;
            }
            ++block->numberOfElements;
            for (int v = 0; v < values; ++v)
            {
                block->elementLabels.push_back(store.labels[i]);
                if (position == odb_Enum::ELEMENT_NODAL)
                    block->nodeLabels.push_back(store.connectivity[static_cast<std::size_t>(store.connectivityStart[i]) +
                                                                   static_cast<std::size_t>(v)]);
                take(*block);
            }
        }
    }
    // Too many rows throws here, and too few throws inside take.
    if (row != data.size())
        throw nex_Exception(odb_String(std::to_string(data.size()) + " rows for the " + std::to_string(row) +
                                       " values of set \"" + set.name + "\"."));
    // The field's locations follow its blocks.
    int location = -1;
    // The last location at this position is the one that gets updated.
    for (int l = 0; l < field.locations.size(); ++l)
    {
        if (field.locations[l].position() == position)
            location = l;
    }
    odb_SequenceSectionPoint points = location >= 0 ? field.locations[location].sectionPoints() : odb_SequenceSectionPoint();
    // For example, INTEGRATION_POINT data at section point 1 gives the location
    // (INTEGRATION_POINT, {1}). A later call at section point 5 makes it {1, 5}, and a NODAL call
    // adds (NODAL, {}).
    if (sectionPoint.number() >= 1 && !hasPoint(points, sectionPoint.number()))
        points.append(sectionPoint);
    // The sequence is rebuilt because odb_Sequence offers no way to change an item in place.
    odb_SequenceFieldLocation locations;
    for (int l = 0; l < field.locations.size(); ++l)
        locations.append(l == location ? odb_FieldLocation(position, points) : field.locations[l]);
    if (location < 0)
        locations.append(odb_FieldLocation(position, points));
    field.locations = locations;
    // Once a field has had conjugate data it stays complex.
    if (complex)
        field.complex = true;
    // Moving the unique_ptrs keeps each block's address, so handles taken from the records remain
    // valid.
    for (auto& block : blocks)
        field.blocks.push_back(std::move(block));
    // Every handle of the field in its frame, and this one, show the values.
    const odb_FieldOutput refreshed = Builder::field(&field, field.locations);
    // replace changes the repository entry in place, so the reference returned by FieldOutput sees
    // the new blocks. Assigning to *this refreshes this handle too.
    Builder::replace(field.frame->fieldOutputs, field.name, refreshed);
    *this = refreshed;
}

// ---------------------------------------------------------------------------------------------
// Sections of a database being written.

namespace {

// Section names must be unique across the database, checked by a linear scan.
odb_Section& addSection(DatabaseRecord* database, std::deque<odb_Section>& made, std::unique_ptr<SectionRecord> record,
                        const char* operation)
{
    DatabaseRecord& db = writable(database, operation);
    for (const auto& section : db.sections)
    {
        if (section->name == record->name)
            throw nex_Exception(odb_String("A section \"" + record->name + "\" exists already."));
    }
    // made is a std::deque, so push_back keeps references to handles returned earlier valid.
    made.push_back(Builder::section(record.get()));
    db.sections.push_back(std::move(record));
    return made.back();
}

} // namespace

// The float parameter is accepted and not stored.
odb_Section& kseO_ApiExtension::HomogeneousSolidSection(const odb_String& name, const odb_String& material, float)
{
    auto record = std::make_unique<SectionRecord>();
    record->name = name.cStr();
    record->kind = "HomogeneousSolidSection";
    record->material = material.cStr();
    return addSection(m_database, m_made, std::move(record), "kseO_ApiExtension::HomogeneousSolidSection");
}

odb_Section& kseO_ApiExtension::HomogeneousShellSection(
    const odb_String& name, double thickness, const odb_String& numIntPts, int, const odb_String& thicknessType, bool,
    const odb_String&, double, const odb_String&, const odb_String&, const odb_String&, const odb_Union&,
    const odb_Union&, bool, double, const odb_String&, const odb_String&)
{
    auto record = std::make_unique<SectionRecord>();
    record->name = name.cStr();
    record->kind = "HomogeneousShellSection";
    record->thickness = thickness;
    // The integration point count is parsed with atoi, so text that does not start with a number
    // gives 0.
    record->numIntPts = std::atoi(numIntPts.cStr());
    record->thicknessType = thicknessType.cStr();
    return addSection(m_database, m_made, std::move(record), "kseO_ApiExtension::HomogeneousShellSection");
}

// The layup is copied into the record, along with the symmetric flag and thickness type. The other
// parameters are accepted and not used.
odb_Section& kseO_ApiExtension::CompositeShellSection(
    const odb_String& name, const kseO_SequenceSectionLayer& layup, bool symmetric, const odb_String&,
    const odb_String& thicknessType, bool, const odb_String&, double, const odb_String&, const odb_String&,
    const odb_String&, const odb_Union&, const odb_Union&, bool, double, const odb_String&, const odb_String&)
{
    auto record = std::make_unique<SectionRecord>();
    record->name = name.cStr();
    record->kind = "CompositeShellSection";
    record->layup = layup;
    record->symmetric = symmetric;
    record->thicknessType = thicknessType.cStr();
    return addSection(m_database, m_made, std::move(record), "kseO_ApiExtension::CompositeShellSection");
}
