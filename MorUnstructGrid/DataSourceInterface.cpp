/*
 * Feeds an attached database from a state spec. loadState maps the spec's public result ids to
 * database ids and builds a database state spec. It has the custom results computed first, then
 * adds the state and refreshes the private part. loadCustomResultBaseDependencies resolves the
 * requested results through the directory to their non-custom base results and loads those through
 * loadState. The file also holds the process-wide result-calculator registry handed to each opened
 * database.
 */
#include "MorUnstructGrid/DataSourceInterface.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/DataSourceDirectory_p.h"
#include "MorUnstructGrid/DataSource_p.h"
#include "MorUnstructGrid/Error_p.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"

#include <set>

namespace mor {
namespace ug {

DataSourceInterface::DataSourceInterface(int id) : DataSource(id) {}

DataSourceInterface::~DataSourceInterface() = default;

void DataSourceInterface::setDatabase(WqDatabase* database)
{
    priv()->setDatabase(database);
}

void DataSourceInterface::createDirectory()
{
    WqDatabase* database = wqDatabase();
    if (!database)
    {
        // Without a database the directory is still created, with a model count of zero.
        priv()->createDirectory(0);
        return;
    }
    const WqDatabaseMetaData* meta = database->GetMetaData();
    // A missing meta data or a negative count becomes zero before the size_t cast.
    const int models = meta ? meta->GetModelInfos().GetCount() : 0;
    priv()->createDirectory(static_cast<std::size_t>(models > 0 ? models : 0));
}

bool DataSourceInterface::loadState(int stateId, const DataStateSpec& spec, Error* error)
{
    WqDatabase* database = wqDatabase();
    // A state can only be loaded into an attached database.
    if (!database)
        return false;
    DataSourcePrivate* d = priv();

    WqResultIDArray scalars, vectors, tensors;
    WqIntArray displacements, transformations, sets;
    // Scalar, vector and tensor ids go through the private part's id mapping, using the same kind
    // numbers as the directory's lists. Displacement and element set ids are passed as given.
    for (int id : spec.scalarResultIds())
        scalars.Add(d->getWqResultID(1, id));
    for (int id : spec.vectorResultIds())
        vectors.Add(d->getWqResultID(2, id));
    for (int id : spec.symmetricTensorResultIds())
        tensors.Add(d->getWqResultID(5, id));
    for (int id : spec.displacementResultIds())
        displacements.Add(id);
    if (spec.loadTransformation() && database->GetMetaData())
    {
        WqIntArray ids;
        database->GetMetaData()->GetTransformationIds(ids);
        // Only the first transformation id of the meta data is requested, and only when the spec
        // asks for a transformation.
        if (ids.GetCount() > 0)
            transformations.Add(ids[0]);
    }
    for (int id : spec.elementSetIds())
        sets.Add(id);

    // The database spec points at the local arrays, which stay alive until AddState below has
    // returned.
    WqStateSpec wqSpec;
    wqSpec.m_pScalarResults = &scalars;
    wqSpec.m_pVectorResults = &vectors;
    wqSpec.m_pTensorResults = &tensors;
    wqSpec.m_pDisplacementResults = &displacements;
    wqSpec.m_pTransformations = &transformations;
    wqSpec.m_pSets = &sets;

    // Custom results are handled before AddState; a failure here returns false without setting
    // error.
    if (!computeCustomResults(stateId, spec))
        return false;

    WqError wqError;
    if (database->AddState(stateId, wqSpec, false, nullptr, &wqError))
    {
        // After a successful add, the private part brings the public state objects in line with
        // the database.
        d->update();
        return true;
    }
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.comp.UnstructGrid");
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(gzn::String("Error adding state from built-in interface. UnstructErrorCode: %1").arg(wqError.GetCode()),
                      GZN_CODE_LOCATION);
    setErrorCode(error, errorCodeFromWq(wqError));
    return false;
}

bool DataSourceInterface::loadCustomResultBaseDependencies(int stateId, const DataStateSpec& spec)
{
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.comp.UnstructGrid");
    if (logger->level() >= gzn::Logger::LEVEL_INFO)
        logger->info(gzn::String("Loading custom result base dependencies for state %1").arg(stateId), GZN_CODE_LOCATION);
    DataSourceDirectory* dir = directory();
    UG_ASSERT(dir);
    if (!dir)
        return false;

    std::vector<ResultInfo> bases;
    struct Kind
    {
        std::vector<int> ids;
        ResultInfo (DataSourceDirectory::*lookup)(int) const;
    };
    // Pairs each kind's requested ids with its directory lookup, so one loop walks every requested
    // id.
    const Kind kinds[] = {{spec.scalarResultIds(), &DataSourceDirectory::scalarResult},
                          {spec.vectorResultIds(), &DataSourceDirectory::vectorResult},
                          {spec.displacementResultIds(), &DataSourceDirectory::displacementResult},
                          {spec.symmetricTensorResultIds(), &DataSourceDirectory::symmetricTensorResult}};
    for (const Kind& kind : kinds)
    {
        for (int id : kind.ids)
        {
            const ResultInfo info = (dir->*kind.lookup)(id);
            UG_ASSERT(info.isValid());
            const std::vector<ResultInfo> leaves = collectBaseResults(dir, info);
            bases.insert(bases.end(), leaves.begin(), leaves.end());
        }
    }
    // No base results means there is nothing to load, which counts as success.
    if (bases.empty())
        return true;

    // One sorted set per public type, indexed by type minus one in the order the setters below
    // read them, so repeats collapse. Leaves scalar 7, scalar 3, scalar 7 and vector 2 give scalar
    // ids [3, 7] and vector ids [2].
    std::set<int> byType[4];
    for (const ResultInfo& base : bases)
    {
        const int type = base.type();
        // A leaf outside the four public kinds fails the whole call before anything is loaded.
        if (type < RESULT_SCALAR || type > RESULT_SYMMETRIC_TENSOR)
            return false;
        byType[type - 1].insert(base.id());
    }
    DataStateSpec baseSpec;
    baseSpec.setScalarResultIds(std::vector<int>(byType[0].begin(), byType[0].end()));
    baseSpec.setVectorResultIds(std::vector<int>(byType[1].begin(), byType[1].end()));
    baseSpec.setDisplacementResultIds(std::vector<int>(byType[2].begin(), byType[2].end()));
    baseSpec.setSymmetricTensorResultIds(std::vector<int>(byType[3].begin(), byType[3].end()));
    // The error from loading the bases is dropped; the caller sees only false.
    Error discarded;
    if (!loadState(stateId, baseSpec, &discarded))
        return false;
    priv()->update();
    return true;
}

bool DataSourceInterface::removeState(int stateId)
{
    // An unknown state id yields UNDEFINED_SIZE_T and nothing is removed.
    const std::size_t index = priv()->stateIndex(stateId);
    if (index == UNDEFINED_SIZE_T)
        return false;
    return priv()->removeStateAt(index);
}

} // namespace ug

namespace imp {
namespace cae {

namespace {
struct RegistryHolder
{
    RegistryHolder() : registry(new WqResultCalculatorRegistry()) {}
    gzn::ref<WqResultCalculatorRegistry> registry;
};
} // namespace

WqResultCalculatorRegistry* resultCalculatorRegistry()
{
    // The function-local static is built once, on the first call, with initialisation thread-safe
    // since C++11, and is destroyed at normal program termination. The holder's reference keeps
    // the registry alive; the raw pointer returned carries no reference of its own.
    static RegistryHolder holder;
    return holder.registry.p();
}

} // namespace cae
} // namespace imp
} // namespace mor
