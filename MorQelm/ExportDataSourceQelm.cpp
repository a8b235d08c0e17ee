#include "MorQelm/ExportDataSourceQelm.h"
#include "MorQelm/ExportVendor.h"
#include "MorCore/RefCountedObject.h"
#include "MorUnstructGrid/DataSourceInterface.h"
#include "MorUnstructGrid/StrConvert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"

#include <string>
#include <unordered_map>

namespace mor {
namespace exp {

class ExportDataSourceQelmPrivate
{
public:
    ~ExportDataSourceQelmPrivate()
    {
        delete m_export;
        m_export = nullptr;
        m_dataSource.reset();
    }

    QelmDatabaseExport* m_export = nullptr;
    PtrRef<ug::DataSourceInterface> m_dataSource;
};

ExportDataSourceQelm::ExportDataSourceQelm(ug::DataSourceInterface* dataSource) : m_pimpl(new ExportDataSourceQelmPrivate)
{
    m_pimpl->m_export = new QelmDatabaseExport();
    m_pimpl->m_dataSource = dataSource;
    m_pimpl->m_export->SetVendorName(WqString(QELM_EXPORT_VENDOR_NAME));
    const std::string application =
        std::string("TQR - MorExport::ExportDataSourceQelm - ") + QELM_EXPORT_COMPONENT_VERSION;
    m_pimpl->m_export->SetExportApplication(WqString(application.c_str()));
    m_pimpl->m_export->SetSignatureKey(WqString(QELM_EXPORT_SIGNATURE_KEY));
}

ExportDataSourceQelm::~ExportDataSourceQelm()
{
    delete m_pimpl;
}

void ExportDataSourceQelm::setDirectBlockWriting(bool on)
{
    m_pimpl->m_export->SetSurfaceOnly(on);
}

bool ExportDataSourceQelm::exportToFile(const mor::Str& fileName)
{
    WqDatabase* database = m_pimpl->m_dataSource.notNull() ? m_pimpl->m_dataSource->wqDatabase() : nullptr;
    if (!database)
        return false;
    return m_pimpl->m_export->ExportDatabase(database, ug::toWqString(fileName));
}

namespace {

// The database identifier of a public result id of a kind: (id, -1) for a negative id, else
// (id, first section or -1) from the first result info with the id. False when the database
// does not know the id; the caller then starts nothing.
bool toResultIds(const WqDatabaseMetaData* meta, int kind, const std::vector<int>& ids, WqResultIDArray& out)
{
    const WqDataResultInfoINPArray* infos = meta->GetResultInfos(kind);
    // The first info of each id, found in constant time: a model can have a great many results.
    std::unordered_map<int, const WqDataResultInfo*> byId;
    if (!ids.empty() && infos)
    {
        byId.reserve(static_cast<std::size_t>(infos->GetCount()));
        for (int i = 0; i < infos->GetCount(); ++i)
        {
            const WqDataResultInfo* info = infos->Get(i);
            if (info)
                byId.emplace(info->GetId(), info);
        }
    }
    for (int id : ids)
    {
        WqResultID pair(id, -1);
        if (id >= 0)
        {
            const auto it = byId.find(id);
            const WqDataResultInfo* found = it == byId.end() ? nullptr : it->second;
            if (!found)
                pair = WqResultID(-1, -1);
            else
                pair = WqResultID(id, found->GetSectionIds().GetCount() > 0 ? found->GetSectionIds()[0] : -1);
        }
        if (pair == WqResultID(-1, -1))
        {
            // Named here so that the caller's failure line can be traced to the result.
            gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.gzn.unstruct.qelm");
            if (logger->level() >= gzn::Logger::LEVEL_ERROR)
                logger->error(gzn::String("Export: result of type %1 with ID %2 is not in the database.").arg(kind).arg(id),
                              GZN_CODE_LOCATION);
            return false;
        }
        out.Add(pair);
    }
    return true;
}

} // namespace

bool ExportDataSourceQelm::exportStates(std::vector<int> stateIds, const ug::DataStateSpec& spec, const mor::Str& fileName)
{
    WqDatabase* database = m_pimpl->m_dataSource.notNull() ? m_pimpl->m_dataSource->wqDatabase() : nullptr;
    WqDatabaseMetaData* meta = database ? database->GetMetaData() : nullptr;
    if (!database || !meta)
        return false;

    WqResultIDArray scalars, vectors, tensors;
    if (!toResultIds(meta, WQ_RESTYPE_SCALAR, spec.scalarResultIds(), scalars) ||
        !toResultIds(meta, WQ_RESTYPE_VECTOR, spec.vectorResultIds(), vectors) ||
        !toResultIds(meta, WQ_RESTYPE_TENSOR, spec.symmetricTensorResultIds(), tensors))
        return false;

    WqIntArray displacements, transformations, sets;
    for (int id : spec.displacementResultIds())
        displacements.Add(id);
    if (spec.loadTransformation())
    {
        WqIntArray ids;
        meta->GetTransformationIds(ids);
        if (ids.GetCount() > 0)
            transformations.Add(ids[0]);
    }
    for (int id : spec.elementSetIds())
        sets.Add(id);
    // Element visibility (the elements a crash analysis deleted) is not chosen by name: the
    // export gives every visibility result a result block, and each goes with the states
    // that hold it, so that the block carries its values instead of staying empty.
    WqIntArray visibility;
    meta->GetVisibilityResultIds(visibility);

    WqStateSpec wqSpec;
    wqSpec.m_pScalarResults = &scalars;
    wqSpec.m_pVectorResults = &vectors;
    wqSpec.m_pTensorResults = &tensors;
    wqSpec.m_pDisplacementResults = &displacements;
    wqSpec.m_pTransformations = &transformations;
    wqSpec.m_pVisibilityResults = &visibility;
    wqSpec.m_pSets = &sets;

    WqIntArray states;
    states.Alloc(static_cast<int>(stateIds.size()));
    for (int id : stateIds)
        states.Add(id);
    return m_pimpl->m_export->Export(states, wqSpec, database, ug::toWqString(fileName));
}

} // namespace exp
} // namespace mor
