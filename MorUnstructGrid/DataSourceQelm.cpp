/*
 * Opens a Qelm file, or one case of it, as the data source's database. It also adds the file's
 * precomputed cutting planes, isosurfaces and isovolumes to a model's visualization store. For a
 * non-zero case, openCase checks it through a temporary archive access and appends the case id to
 * the path. It then builds a database over a Qelm data interface that shares the process-wide
 * calculator registry. Only a successful open attaches the database and creates the directory;
 * failures are logged on the Qelm logger and mapped to error codes.
 */
#include "MorUnstructGrid/DataSourceQelm.h"

#include <memory>
#include <new>

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/Error_p.h"
#include "MorUnstructGrid/StrConvert.h"
#include "MorUnstructGrid/UnstructGridModel_p.h"

namespace mor {
namespace ug {

namespace {

gzn::Logger* qelmLogger()
{
    return gzn::LogManager::instance()->logger(gzn::String("mor.comp.UnstructGrid.qelm"));
}

bool errorOn(gzn::Logger* logger)
{
    return logger && logger->level() >= gzn::Logger::LEVEL_ERROR;
}

bool debugOn(gzn::Logger* logger)
{
    return logger && logger->level() >= gzn::Logger::LEVEL_DEBUG;
}

} // namespace

// Expects locals named logger and error in the enclosing function; it logs, sets the code and
// returns false from that function.
#define QELM_DS_FAIL(text, code)                                                               \
    do {                                                                                       \
        if (errorOn(logger))                                                                   \
            logger->error((text), GZN_CODE_LOCATION);                                          \
        setErrorCode(error, (code));                                                           \
        return false;                                                                          \
    } while (0)

// With the password empty, openCase sets none on the archive access, while the data interface
// receives it in every case.
DataSourceQelm::DataSourceQelm(int id) : DataSourceInterface(id), m_password("") {}

DataSourceQelm::~DataSourceQelm() = default;

bool DataSourceQelm::open(const mor::Str& path, Error* error)
{
    // Case index 0 is the plain open: openCase skips every check in its case block and opens the
    // path as given.
    return openCase(path, 0, error);
}

bool DataSourceQelm::openCase(const mor::Str& path, std::uint64_t caseIndex, Error* error)
{
    gzn::Logger* logger = qelmLogger();
    {
        WqDatabase* attached = wqDatabase();
        const bool isOpen = attached && attached->IsInterfaceReady();
        UG_ASSERT_TEXT(!isOpen, "!isOpen()", nullptr);
    }

    WqString wqPath = toWqString(path);
    if (debugOn(logger))
        logger->debug(gzn::String("Opening file: '%1'").arg(wqPath.ToGznString()), GZN_CODE_LOCATION);

    if (caseIndex != 0) {
        // The checks run in order and each failure maps to its own error code, so a missing file
        // is reported before any read-access or type problem.
        if (!WqFileAccess(wqPath, 3))
            QELM_DS_FAIL(gzn::String("Error opening file, file not found: '%1'").arg(wqPath.ToGznString()),
                         ERR_FILE_NOT_FOUND);
        if (!WqFileAccess(wqPath, 0))
            QELM_DS_FAIL(gzn::String("Error opening file, have not read access: '%1'").arg(wqPath.ToGznString()),
                         ERR_FILE_OPEN);
        if (!QelmAccess::IsQelmFileName(wqPath))
            QELM_DS_FAIL(gzn::String("Error opening file. The file is not a Qelm file: '%1'").arg(wqPath.ToGznString()),
                         ERR_FILE_TYPE);
        // The access object closes the archive on every path out of this block.
        std::unique_ptr<QelmAccess> access(new QelmAccess());
        if (!access->Open(wqPath, WQZIP_ACCESS_READONLY))
            QELM_DS_FAIL(gzn::String("Error opening file: '%1'").arg(wqPath.ToGznString()), ERR_FILE_OPEN);
        const WqString password = toWqString(m_password);
        if (!password.IsBlank())
            access->SetPassword(password);
        int numCases = 0;
        if (!access->GetNumCases(&numCases))
            QELM_DS_FAIL(gzn::String("Error getting num cases from file: '%1'").arg(wqPath.ToGznString()),
                         ERR_FILE_READ);
        // A position beyond the case list is a failure of this file, not a reason to read on.
        QelmInfoCase caseInfo;
        // The bounds check comes before the int cast: with 3 cases, index 2 reads the third case
        // and index 3 fails as a read error.
        if (numCases < 0 || caseIndex >= static_cast<std::uint64_t>(numCases) ||
            !access->GetCase(static_cast<int>(caseIndex), &caseInfo))
            QELM_DS_FAIL(gzn::String("Error getting case info from file: '%1'").arg(wqPath.ToGznString()),
                         ERR_FILE_READ);
        // The case's id, not its position, is appended: a case with id 12 turns "a.qelm" into
        // "a.qelm | 12".
        wqPath += WqString::Format(" | %d", caseInfo.id);
        if (debugOn(logger))
            logger->debug(gzn::String("QelmAccess success. Path with case number: '%1'").arg(wqPath.ToGznString()),
                          GZN_CODE_LOCATION);
    }

    WqDataQelmInterface* dataInterface = new WqDataQelmInterface();
    dataInterface->SetPassword(toWqString(m_password));
    WqDatabase* database = new WqDatabase(dataInterface);
    // This local reference is released on both the success and the failure path below.
    database->AddRef();
    database->SetId(id());
    database->SetFileName(wqPath);
    database->SetResultCalculatorRegistry(gzn::ref<WqResultCalculatorRegistry>(mor::imp::cae::resultCalculatorRegistry()));

    WqError wqError;
    if (database->Open(nullptr, &wqError)) {
        // The database must be attached before createDirectory, which reads it through
        // wqDatabase().
        setDatabase(database);
        database->Release();
        createDirectory();
        return true;
    }

    if (errorOn(logger))
        logger->error(gzn::String("Error opening Qelm file. (UnstructError: %1) '%2'")
                          .arg(wqError.GetCode())
                          .arg(wqPath.ToGznString()),
                      GZN_CODE_LOCATION);
    setErrorCode(error, errorCodeFromWq(wqError));
    database->Release();
    return false;
}

// Does nothing when no database is attached.
void DataSourceQelm::close()
{
    if (WqDatabase* database = wqDatabase())
        database->Close();
}

void DataSourceQelm::setupPrecomputedItems(UnstructGridModel* model)
{
    WqDatabase* database = wqDatabase();
    WqDataInterface* wqInterface = database ? database->GetInterface() : nullptr;
    UG_ASSERT_TEXT(wqInterface, "wqInterface", nullptr);
    if (!wqInterface)
        return;
    // The static_cast below depends on this type check, which only asserts.
    UG_ASSERT_TEXT(wqInterface->GetTypeId() == WQ_INTERFACE_QELM, "wqInterface->GetType() == WQ_INTERFACE_QELM",
                   nullptr);
    WqDataQelmInterface* qelm = static_cast<WqDataQelmInterface*>(wqInterface);
    UnstructGridModelPrivate* priv = model ? model->priv() : nullptr;
    VisualizationStore* store = priv ? priv->store() : nullptr;
    // Without a model, its private part or a store, nothing is added.
    if (!store)
        return;
    if (qelm->HasPrecomputedCuttingPlanes()) {
        // Each kind is added to the store's collection before it is set up on the model, and only
        // when the file holds items of that kind.
        qelm->AddPrecomputedCuttingPlanes(&store->cutPlanes());
        priv->setupPrecomputedCuttingPlanes();
    }
    if (qelm->HasPrecomputedIsosurfaces()) {
        qelm->AddPrecomputedIsosurfaces(&store->isoSurfaces());
        priv->setupPrecomputedIsosurfaces();
    }
    if (qelm->HasPrecomputedIsovolumes()) {
        qelm->AddPrecomputedIsovolumes(&store->isoVolumes());
        priv->setupPrecomputedIsovolumes();
    }
}

} // namespace ug
} // namespace mor
