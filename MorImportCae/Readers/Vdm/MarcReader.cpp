/*
 * Opens a Marc post file through the kit and, when nodal stress is wanted, adds a nodal stress
 * result to the metadata. Init selects the single sub-library without identifier if there is
 * exactly one, and sets the nodal-stress option before initBase. GetMetaData then replaces the
 * first element-node stress tensor result with a nodal copy under a fresh id. It records the
 * substitution from the new id to the old one and appends the new id to every state that listed
 * the old one.
 */
#include "MorImportCae/Readers/Vdm/MarcReader.h"

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "kit/datasets/vdm_DataFun.h"

#include <new>

bool MarcReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    // A format whose library is absent from this build fails through failLibraryNotBuilt.
    if (!formatInfo().library)
        return failLibraryNotBuilt(files, error);
    if (files.GetCount() < 1 || !beginLibrary())
        return false;
    if (!m_vdmAccess.open(formatInfo().formatCode, firstFileUtf8(files)))
        return false;

    // A post file with exactly one sub-library without identifier: that library is read.
    int chosen = -1;
    // Looks for the one dataset whose id is zero; a second one resets the choice and ends the
    // search. For ids 3, 0, 7 index 1 is chosen; for ids 0, 4, 0 none is, and the default library
    // stays selected.
    for (int i = 0; i < m_vdmAccess.totalDatasetCount(); ++i)
    {
        if (m_vdmAccess.datasetAt(i).id() != 0)
            continue;
        if (chosen >= 0)
        {
            chosen = -1;
            break;
        }
        chosen = i;
    }
    if (chosen >= 0)
        vdm_DataFunLibDataset(m_vdmAccess.dataFun(), 1, chosen);

    // The option is set on every Init, so a reader reused with the flag cleared goes back to zero.
    vdm_DataFunSetOptions(m_vdmAccess.dataFun(), m_addNodalStress ? NODAL_STRESS_OPTION : 0);
    return initBase(files, error);
}

bool MarcReader::GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error)
{
    if (!VdmReader::GetMetaData(info, progress, error))
        return false;
    if (m_addNodalStress)
        addNodeStressMetaData(info);
    return true;
}

bool MarcReader::addNodeStressMetaData(QelRDatabaseInfo& info)
{
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.comp.ImportCae");
    QelRResultInfoPtrArray& results = info.results;
    if (results.GetCount() == 0)
    {
        logger->error("Cannot add nodal stress metadata, no results found", GZN_CODE_LOCATION);
        return false;
    }
    auto isTensorAt = [](const QelRResultInfo* r, int mapping) {
        return r && r->resultType == QELR_RESTYPE_STRESS_TENSOR && r->mappingType == mapping;
    };
    int found = -1;
    for (int i = 0; i < results.GetCount(); ++i)
    {
        // A nodal stress tensor that is already present means nothing is added; otherwise the loop
        // remembers only the first element-node tensor.
        if (isTensorAt(results.GetAt(i), QELR_MAPTYPE_NODES))
            return true;
        if (found < 0 && isTensorAt(results.GetAt(i), QELR_MAPTYPE_ELEMENT_NODES))
            found = i;
    }
    if (found < 0)
        return true;

    // The nodal result is read from the element-node result it replaces: the id of that result
    // (not its position in the list) is what states list and what the substitution reads.
    const int elementNodeId = results.GetAt(found)->id;
    // Above every id of the reader and of the list, so the new id names no other result.
    int largest = maxResultId();
    // Example: reader ids up to 12 and list ids 4, 9 and 15 give newId 16.
    for (int i = 0; i < results.GetCount(); ++i)
        if (results.GetAt(i) && results.GetAt(i)->id > largest)
            largest = results.GetAt(i)->id;
    const int newId = largest + 1;
    try
    {
        // The copy keeps every field of the element-node result except its mapping, id and name.
        QelRResultInfo* nodal = new QelRResultInfo(*results.GetAt(found));
        nodal->mappingType = QELR_MAPTYPE_NODES;
        nodal->id = newId;
        nodal->name = WqString(gzn::String("Stress (ID %1) (nodes)").arg(newId).c_str());
        if (results.Add(nodal) < 0)
        {
            // The list did not take the new entry, so it is freed here.
            delete nodal;
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    results.RemoveAt(found);
    // Reads of newId are served from elementNodeId's data, which is why the element-node entry can
    // leave the list.
    m_substituteResultId.Set(newId, elementNodeId);

    if (info.states.GetCount() == 0)
    {
        logger->error("Cannot add nodal stress metadata, no result cases found", GZN_CODE_LOCATION);
        return false;
    }
    for (int s = 0; s < info.states.GetCount(); ++s)
    {
        QelRStateInfo* state = info.states.GetAt(s);
        const WqIntArray* ids = state ? state->GetResultIds() : nullptr;
        if (!ids)
            continue;
        bool listed = false;
        for (int k = 0; k < ids->GetCount() && !listed; ++k)
            listed = ids->GetAt(k) == elementNodeId;
        if (!listed)
            continue;
        // The state gets a copy of its id list with newId appended; a state that never listed the
        // element-node result is left unchanged.
        WqIntArray extended;
        if (!extended.AddArray(*ids) || !extended.Add(newId) || !state->SetResultIds(&extended))
            return false;
    }
    return true;
}

std::string MarcReader::getPartName(const std::string& name) const
{
    // The kit part named "PostCode80" is shown as "Damage"; every other name goes to the base
    // class.
    if (name == "PostCode80")
        return "Damage";
    return VdmReader::getPartName(name);
}
