// Element sets of the direct output-database route.
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

bool exportOdbSets(OdbExportSession& session)
{
    // Set blocks are not written yet: a database whose converted instances have element sets
    // (of their own or of the root assembly) is refused rather than converted without them.
    const odb_Assembly& assembly = session.odb->constRootAssembly();
    odb_InstanceRepositoryIT it(assembly.instances());
    for (it.first(); !it.isDone(); it.next())
    {
        const odb_Instance& instance = it.currentValue();
        if (!session.elementPartsByInstance.count(mor::Str(instance.name().cStr())))
            continue;
        bool hasSets = instance.elementSets(false).size() > 0;
        odb_SetRepositoryIT sets(assembly.elementSets(false));
        for (sets.first(); !sets.isDone() && !hasSets; sets.next())
        {
            const odb_SequenceString& names = sets.currentValue().instanceNames();
            hasSets = names.findFirst(instance.name()) != names.size();
        }
        if (hasSets)
        {
            printLine("\tERROR : the conversion of the element sets of ODB files is not yet available");
            return false;
        }
    }
    return true;
}
