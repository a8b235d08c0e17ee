// Geometry of the direct output-database route: the instances of the root assembly become the
// parts of the output file.
#include "MorCore/Timer.h"
#include "MorQelm/writer/blocks/ElementBlock.h"
#include "MorQelm/writer/blocks/GeometryBlock.h"
#include "MorQelm/writer/blocks/GeometryInfoBlock.h"
#include "MorQelm/writer/blocks/NodeBlock.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

#include <string>

namespace {

// For each instance of the root assembly that has elements, fills the session's label-to-position
// table for the instance's nodes and turns the instance into parts: one per section assignment
// region, plus one for the elements no region took, or a single part named after the instance when
// it has no assignments. buildOdbPart writes each part's element block and node block and records
// the part, with the per-instance tables from element and node labels to part ids that the
// field-value stage reads later. Part ids start at 1 and rise across all instances. The geometry
// and geometry-info blocks gather every part and are written only after the last instance.
const int UNKNOWN_ELEMENT_TYPE = mor::qelm::ElementBlock::UNKNOWN_ELEMENTS;

// A built part's id and name, kept so that geometry entries can be added in the assignments' own
// order after the parts were built in reverse.
struct PartEntry
{
    int id = 0;
    mor::Str name;
};

// Adds a written part to the geometry and the geometry-info blocks.
bool addPart(mor::qelm::GeometryBlock& geometry, mor::qelm::GeometryInfoBlock& geometryInfo, const PartEntry& part)
{
    // Both ids are the part id, since buildOdbPart writes the part's element block and node block
    // under that id.
    if (!geometry.addElementBlock(0, part.id, part.id))
        return false;
    geometryInfo.addPartInfo(0, part.id, part.name);
    return true;
}

} // namespace

// Several codes share a kind; for example 3, 4, 5, 6 and 8 all give BEAMS. A code not listed gives
// the unknown type.
int classifyOdbElementType(int geometryCode)
{
    using mor::qelm::ElementBlock;
    switch (geometryCode)
    {
    case 1:
        return ElementBlock::POINTS;
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return ElementBlock::BEAMS;
    case 7:
    case 9:
        return ElementBlock::BEAMS_3;
    case 10:
        return ElementBlock::TRIANGLES;
    case 11:
        return ElementBlock::QUADS;
    case 12:
        return ElementBlock::TRIANGLES_6;
    case 13:
        return ElementBlock::QUADS_8;
    case 14:
        return ElementBlock::TETRAHEDRONS;
    case 15:
        return ElementBlock::PENTAHEDRONS;
    case 16:
        return ElementBlock::HEXAHEDRONS;
    case 17:
        return ElementBlock::TETRAHEDRONS_10;
    case 18:
        return ElementBlock::PENTAHEDRONS_15;
    case 19:
        return ElementBlock::HEXAHEDRONS_20;
    default:
        return UNKNOWN_ELEMENT_TYPE;
    }
}

// Needs session.nodeIndexByLabel filled for this instance. The record is stored only after both
// blocks are written, so a failed part leaves no entry in session.parts, though the label tables
// may already name it.
bool buildOdbPart(OdbExportSession& session, const odb_Instance& instance, int partId, const mor::Str& partName,
                  const odb_SequenceElement& elements, std::vector<bool>& used)
{
    printLine("\tBuilding part " + bytesOf(partName));
    mor::Timer timer;

    OdbPartRecord record;
    // Position of the part among those recorded; the field-value stage uses it to pick the part's
    // value list.
    record.partIndex = static_cast<int>(session.parts.size());
    record.partId = partId;

    const mor::Str instanceName(instance.name().cStr());
    mor::PtrRef<mor::qelm::ElementBlock> elementBlock(new mor::qelm::ElementBlock(partId, true, true));
    elementBlock->setNodeBlockId(partId);
    std::map<int, int>& elementTable = session.elementPartsByInstance[instanceName];

    std::vector<int> types;
    std::vector<int> connectivity;
    std::vector<int> ids;
    std::set<int> nodeLabels;
    types.reserve(static_cast<std::size_t>(elements.size()));
    ids.reserve(static_cast<std::size_t>(elements.size()));
    for (int i = 0; i < elements.size(); ++i)
    {
        const odb_Element element = elements[i];
        const int label = element.label();
        // The first part to claim a label keeps it; because assignments are built last to first,
        // the later assignment wins.
        if (!elementTable.emplace(label, partId).second)
            continue; // an earlier part of the instance holds it
        // The caller sizes this by the instance's element count; elements left false form the
        // remainder part.
        used[static_cast<std::size_t>(element.index())] = true;

        int nodeCount = 0;
        const int* nodes = element.connectivity(nodeCount);
        int type = classifyOdbElementType(element.geometry());
        // An element whose node count does not fit its type is kept as an unknown element,
        // which has no nodes, so that the connectivity written stays consistent.
        if (type != UNKNOWN_ELEMENT_TYPE &&
            mor::qelm::ElementBlock::nodesPerElement(static_cast<mor::qelm::ElementBlock::ElementType>(type)) !=
                nodeCount)
            type = UNKNOWN_ELEMENT_TYPE;
        if (type == UNKNOWN_ELEMENT_TYPE)
            session.unsupportedElementGeometries.insert(element.geometry());

        types.push_back(type);
        ids.push_back(label);
        // For example, a 4-node element then an 8-node one get offsets 0 and 4 and a count of 12.
        // An unknown element adds no slots, so its offset equals the next one's.
        record.elementNodeOffsets.push_back(record.connectivityCount);
        record.elementIndexByLabel[label] = record.elementCount;
        // The nodes of an unknown element still go into the node block, though no connectivity
        // refers to them.
        for (int n = 0; n < nodeCount; ++n)
        {
            nodeLabels.insert(nodes[n]);
            if (type != UNKNOWN_ELEMENT_TYPE)
                connectivity.push_back(nodes[n]);
        }
        if (type != UNKNOWN_ELEMENT_TYPE)
            record.connectivityCount += nodeCount;
        ++record.elementCount;
    }
    if (!elementBlock->addElements(types, connectivity, ids) || !session.database->writeBlock(elementBlock.get()))
        return false;
    // Element-nodal values find their slots by these labels.
    record.elementNodeLabels = std::move(connectivity);
    printLine("\t\tBuilt " + std::to_string(record.elementCount) + " elements. Time used " +
              secondsText(timer.lapTime()));

    // Nodes: the part's node labels in increasing order.
    record.nodeCount = static_cast<int>(nodeLabels.size());
    mor::PtrRef<mor::qelm::NodeBlock> nodeBlock(new mor::qelm::NodeBlock(partId, true));
    std::map<int, std::vector<int>>& nodeTable = session.nodePartsByInstance[instanceName];
    // A node shared by two parts gets a position in each, and its table entry lists both part ids,
    // e.g. node 7 in parts 1 and 2 maps to {1, 2}.
    int position = 0;
    for (int label : nodeLabels)
    {
        record.nodeIndexByLabel[label] = position++;
        nodeTable[label].push_back(partId);
    }
    if (record.nodeCount > 0)
        nodeBlock->reserveNodes(static_cast<std::size_t>(record.nodeCount));
    const odb_SequenceNode instanceNodes = instance.nodes();
    const int space = instance.embeddedSpace();
    if (space != odb_Enum::THREE_D && space != odb_Enum::TWO_D_PLANAR && space != odb_Enum::AXISYMMETRIC)
        printLine("\tWARNING : instance " + bytesOf(instanceName) + " has the unknown embedded space " +
                  std::to_string(space) + "; its nodes are written with x, y and z");
    for (int label : nodeLabels)
    {
        // A node that the instance does not list stops the whole export.
        const auto found = session.nodeIndexByLabel.find(label);
        if (found == session.nodeIndexByLabel.end())
        {
            printLine("\tERROR : node " + std::to_string(label) + " of part " + bytesOf(partName) +
                      " is not a node of instance " + bytesOf(instanceName));
            return false;
        }
        const odb_Node node = instanceNodes[found->second];
        const float* xyz = node.coordinates();
        // Planar and axisymmetric nodes are written with z = 0.
        const bool planar = space == odb_Enum::TWO_D_PLANAR || space == odb_Enum::AXISYMMETRIC;
        if (!nodeBlock->addNode(xyz[0], xyz[1], planar ? 0.0f : xyz[2], label))
            return false;
    }
    if (!session.database->writeBlock(nodeBlock.get()))
        return false;
    printLine("\t\tBuilt " + std::to_string(record.nodeCount) + " nodes. Time used " + secondsText(timer.lapTime()));

    session.parts.emplace(partId, std::move(record));
    return true;
}

bool exportOdbGeometry(OdbExportSession& session)
{
    mor::Timer timer;
    printTitle(mor::Str("Exporting model geometry"));

    // One geometry block and one geometry-info block, both with id 1, collect the parts of all
    // instances.
    mor::PtrRef<mor::qelm::GeometryBlock> geometry(new mor::qelm::GeometryBlock(1));
    mor::PtrRef<mor::qelm::GeometryInfoBlock> geometryInfo(new mor::qelm::GeometryInfoBlock(1));
    int nextPartId = 1;

    odb_InstanceRepositoryIT it(session.odb->constRootAssembly().instances());
    for (it.first(); !it.isDone(); it.next())
    {
        const odb_Instance& instance = it.currentValue();
        const mor::Str instanceName(instance.name().cStr());
        if (session.verbose)
            printLine("Writing instance " + bytesOf(instanceName));
        const odb_SequenceElement elements = instance.elements();
        const int n = elements.size();
        // An instance without elements gets no part and no label tables, so field values of it are
        // skipped later.
        if (n == 0)
            continue;
        std::vector<bool> used(static_cast<std::size_t>(n), false);

        // Rebuilt per instance because buildOdbPart looks up coordinates by position in the
        // current instance's node sequence.
        session.nodeIndexByLabel.clear();
        const odb_SequenceNode nodes = instance.nodes();
        for (int i = 0; i < nodes.size(); ++i)
            session.nodeIndexByLabel.emplace(nodes[i].label(), i); // a repeated label keeps its first index

        const odb_SequenceSectionAssignment& assignments = instance.sectionAssignments();
        const int m = assignments.size();
        if (session.verbose)
            printLine("\t# assignments : " + std::to_string(m));
        if (m > 0)
        {
            // The parts take their ids from the last assignment to the first (an element in two
            // regions goes to the later assignment); their geometry entries follow the
            // assignments' own order.
            std::vector<PartEntry> entries(static_cast<std::size_t>(m));
            for (int k = m - 1; k >= 0; --k)
            {
                const odb_Set& region = assignments[k].region();
                const mor::Str setName(region.name().cStr());
                // Names starting with an underscore get the instance name in front: instance A
                // with set _S gives A__S.
                const mor::Str partName =
                    setName.startsWith(mor::Str("_")) ? instanceName + mor::Str("_") + setName : setName;
                if (!buildOdbPart(session, instance, nextPartId, partName, region.elements(), used))
                    return false;
                // Stored by assignment index so that the loop below adds entries first assignment
                // first, whatever their ids.
                entries[static_cast<std::size_t>(k)] = {nextPartId, partName};
                ++nextPartId;
            }
            for (const PartEntry& entry : entries)
            {
                if (!addPart(*geometry, *geometryInfo, entry))
                    return false;
            }
            // Positions of the elements no assignment took; they become one more part.
            odb_SequenceInt rest;
            for (int i = 0; i < n; ++i)
            {
                if (!used[static_cast<std::size_t>(i)])
                    rest.append(i);
            }
            if (rest.size() > 0)
            {
                // The remainder part is named after its own id: after three assignments in the
                // first instance it is Part-4.
                const PartEntry entry{nextPartId, mor::Str("Part-%1").arg(nextPartId)};
                if (!buildOdbPart(session, instance, entry.id, entry.name, odb_SequenceElement(rest, instance.mesh()),
                                  used) ||
                    !addPart(*geometry, *geometryInfo, entry))
                    return false;
                ++nextPartId;
            }
        }
        else
        {
            const PartEntry entry{nextPartId, instanceName};
            if (!buildOdbPart(session, instance, entry.id, entry.name, elements, used) ||
                !addPart(*geometry, *geometryInfo, entry))
                return false;
            ++nextPartId;
        }
    }

    // Written once, after every instance, since each part adds an entry to both blocks.
    if (!session.database->writeBlock(geometry.get()) || !session.database->writeBlock(geometryInfo.get()))
        return false;
    printTimeUsed("geometry export", timer);
    return true;
}
