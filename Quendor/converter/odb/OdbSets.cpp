// Element sets of the direct output-database route: each instance's own element sets and its
// share of the root assembly's element sets become set blocks, their items filed under the
// parts that hold the elements.
#include "MorQelm/writer/blocks/SetBlock.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

#include <string>

namespace {

// Writes the set's elements within the instance as one set block with the next set id.
bool writeOdbSetBlock(OdbExportSession& session, const odb_Set& set, const odb_Instance& instance,
                      const std::map<int, int>& elementParts)
{
    // The set id equals the block id. Both come from the session counter that every set block of
    // the run shares, and the counter advances before the block is written, so a failed write
    // still uses up its id.
    const int id = session.nextSetBlockId;
    mor::PtrRef<mor::qelm::SetBlock> block(new mor::qelm::SetBlock(id, true));
    block->setSetId(id);
    ++session.nextSetBlockId;
    const mor::Str setName(set.name().cStr());
    block->setName(setName);
    // Only this instance's share of the set is read, so an assembly set that spans several
    // instances becomes one block per instance, each under the same name.
    const odb_SequenceElement elements = set.elements(instance.name());
    for (int i = 0; i < elements.size(); ++i)
    {
        const int label = elements[i].label();
        // elementParts maps an element label to the part id the geometry stage gave it. For
        // example, with element 1 in part 2 and element 2 in part 1, labels 1 and 2 become items
        // (1, 2) and (2, 1).
        const auto part = elementParts.find(label);
        if (part == elementParts.end())
        {
            printLine("\tERROR : element " + std::to_string(label) + " of set " + bytesOf(setName) +
                      " is in no part of instance " + instance.name().cStr());
            // A label that no part holds ends the whole set stage, and this block is not written.
            return false;
        }
        block->addItem(label, part->second);
    }
    return session.database->writeBlock(block.get());
}

} // namespace

bool exportOdbSets(OdbExportSession& session)
{
    const odb_Assembly& assembly = session.odb->constRootAssembly();
    odb_InstanceRepositoryIT it(assembly.instances());
    for (it.first(); !it.isDone(); it.next())
    {
        const odb_Instance& instance = it.currentValue();
        // An instance without an entry in the table writes none of the sets, its own ones
        // included.
        const auto elementParts = session.elementPartsByInstance.find(mor::Str(instance.name().cStr()));
        if (elementParts == session.elementPartsByInstance.end())
            continue; // an instance without elements
        printLine(std::string("Writing element set contributions of instance ") + instance.name().cStr());

        // Within each instance the assembly's sets come first and the instance's own sets after,
        // so set ids follow that order across all instances.
        odb_SetRepositoryIT assemblySets(assembly.elementSets(false));
        for (assemblySets.first(); !assemblySets.isDone(); assemblySets.next())
        {
            const odb_Set& set = assemblySets.currentValue();
            const odb_SequenceString& names = set.instanceNames();
            // findFirst gives the sequence's size when the name is absent, so assembly sets that
            // do not name this instance are passed over.
            if (names.findFirst(instance.name()) == names.size())
                continue;
            printLine(std::string("\tContributions to assembly set ") + set.name().cStr());
            // The first failed block ends the stage with false, and no further sets are written.
            if (!writeOdbSetBlock(session, set, instance, elementParts->second))
                return false;
        }

        odb_SetRepositoryIT instanceSets(instance.elementSets(false));
        for (instanceSets.first(); !instanceSets.isDone(); instanceSets.next())
        {
            const odb_Set& set = instanceSets.currentValue();
            printLine(std::string("\tInstance element set  ") + set.name().cStr());
            if (!writeOdbSetBlock(session, set, instance, elementParts->second))
                return false;
        }
    }
    return true;
}
