/*
 * Does the opening work for the CAE data source. One data manager, created on first use, holds the
 * reader prototypes in its directory. Open has it create a database for the file, pushes the
 * process-wide reader options, opens the database and keeps it only on success. openSecondary
 * appends further files to that database's interface and refreshes its meta data. Failures are
 * logged and mapped into the caller's error code.
 */
#include "MorImportCae/DataSourceCae_p.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "MorImportCae/DataSourceCae.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorImportCae/ReaderRegistry.h"
#include "MorImportCae/ReaderSettings.h"
#include "MorUnstructGrid/Error_p.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace imp {
namespace cae {

namespace {

gzn::Logger* importLogger()
{
    return gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae"));
}

void logError(const gzn::String& message, const gzn::CodeLocation& location)
{
    gzn::Logger* logger = importLogger();
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(message, location);
}

// Maps the reader-library error onto the data-source error code and stores it in the caller's
// error.
void setMappedCode(mor::ug::Error* error, const WqError& wqError)
{
    mor::ug::setErrorCode(error, mor::ug::errorCodeFromWq(wqError));
}

// The registry's manager: created on first use, never released.
WqDataManager* g_dataManager = nullptr;

} // namespace

WqDataManager* DataSourceCaePrivate::dataManager()
{
    if (g_dataManager)
        return g_dataManager;
    // The extra reference keeps the manager alive for the rest of the process; nothing here
    // releases it.
    WqDataManager* manager = new WqDataManager;
    manager->AddRef();
    g_dataManager = manager;
    WqDataInterfaceDirectory* directory = manager->GetInterfaceDirectory();
    // The table is registered only into an empty directory; a directory that already has
    // interfaces is left as it is.
    if (directory && directory->GetNumInterfaces() == 0)
    {
        int count = 0;
        const ReaderTableRow* rows = readerTable(&count);
        registerReaders(*directory, rows, count);
    }
    return g_dataManager;
}

DataSourceCaePrivate::~DataSourceCaePrivate()
{
    // Destroying any instance empties the shared manager's database list, which also removes
    // databases opened by other sources.
    if (g_dataManager)
        g_dataManager->RemoveAllDatabases();
}

bool DataSourceCaePrivate::open(const mor::Str& fileName, WqResultCalculatorRegistry* registry, mor::ug::Error* error)
{
    static const char* const notStarted = "ImportCae Component has not been properly initialized.";
    if (!mor::ImportCaeComponent::isInitialized())
    {
        GZN_FAIL(notStarted);
        logError(gzn::String(notStarted), GZN_CODE_LOCATION);
        return false;
    }

    WqStringArray files;
    files.Add(mor::ug::toWqString(fileName));
    WqDatabase* created = dataManager()->AddCreateDatabase(files, -1, 0);
    // Error is left untouched on this path.
    if (!created)
        return false;  // the manager has said why

    created->SetResultCalculatorRegistry(gzn::ref<WqResultCalculatorRegistry>(registry));

    // The options must be in place before the reader's Init and meta data.
    if (WqDataFEMInterface* fem = dynamic_cast<WqDataFEMInterface*>(created->GetInterface()))
        pushReaderSettings(DataSourceCae::readerSettings(), fem->GetReader());

    WqProgress progress;
    WqError wqError;
    // On failure the new database is closed and database keeps its earlier value, so a previous
    // open's database stays current.
    if (!created->Open(&progress, &wqError))
    {
        logError(gzn::String("Error opening database '%1'").arg(mor::toGznString(fileName)), GZN_CODE_LOCATION);
        setMappedCode(error, wqError);
        created->Close();
        return false;
    }

    // A reader may open its file and still report that something it refers to is missing.
    if (wqError.GetCode() == WQ_ERR_NOT_FOUND)
        setMappedCode(error, wqError);
    // With keepResults at its default of false, 0 is passed on every open.
    if (WqDataInterface* dataInterface = created->GetInterface())
        dataInterface->SetInterfaceOption(keepResults ? 1 : 0);
    // Only now is the new database kept; a later open replaces the pointer without closing the
    // database before it.
    database = created;
    return true;
}

bool DataSourceCaePrivate::openSecondary(const mor::Str& fileName, mor::ug::Error* error)
{
    // A database from a successful open is required; error is not set in this case.
    if (!database)
        return false;

    WqStringArray files;
    files.Add(mor::ug::toWqString(fileName));
    // The appended file's type is detected separately from the main file.
    const int detectedType = dataManager()->DetectInterfaceType(files);

    WqDataInterface* dataInterface = database->GetInterface();
    WqProgress appendProgress;
    WqError appendError;
    // A database without an interface is treated like a failed append.
    if (!dataInterface || !dataInterface->AppendFiles(files, detectedType, &appendProgress, &appendError))
    {
        logError(gzn::String("Error opening secondary file '%1'").arg(mor::toGznString(fileName)),
                 GZN_CODE_LOCATION);
        setMappedCode(error, appendError);
        return false;
    }

    WqProgress metaProgress;
    WqError metaError;
    // Meta data is re-read only after a successful append; if this fails, false is returned after
    // the append has already happened.
    if (!database->UpdateMetaData(&metaProgress, &metaError))
    {
        logError(gzn::String("Error reading meta data from file '%1'").arg(mor::toGznString(fileName)),
                 GZN_CODE_LOCATION);
        setMappedCode(error, metaError);
        return false;
    }
    return true;
}

} // namespace cae
} // namespace imp
} // namespace mor
