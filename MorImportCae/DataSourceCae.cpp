/*
 * Opens a CAE model for the data-source layer. After a start-up check, the private part chooses a
 * reader and opens a database; that database then gets this source's id, becomes the source's
 * database and is used to build the directory. Open is logged at info level together with its
 * duration. Close and openSecondary pass straight through to the private part, which keeps the
 * database between calls.
 */
#include "MorImportCae/DataSourceCae.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "MorCore/Timer.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorImportCae/ReaderSettings.h"

namespace mor {
namespace imp {
namespace cae {

namespace {
gzn::Logger* importLogger()
{
    return gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae"));
}
} // namespace

DataSourceCae::DataSourceCae(int dataSourceId)
    : mor::ug::DataSourceInterface(dataSourceId), m_private(new DataSourceCaePrivate)
{
}

DataSourceCae::~DataSourceCae()
{
    delete m_private;
}

ReaderSettings& DataSourceCae::readerSettings()
{
    // Function-local static: one set of options for the whole process, built on first call.
    static ReaderSettings settings;
    return settings;
}

bool DataSourceCae::open(const mor::Str& fileName, mor::ug::Error* error)
{
    static const char* const notStarted = "Import CAE Component has not been properly initialized.";
    gzn::Logger* logger = importLogger();
    // Checked before the timer starts, so a refused open logs neither a start line nor a done
    // line.
    if (!mor::ImportCaeComponent::isInitialized())
    {
        GZN_FAIL(notStarted);
        if (logger->level() >= gzn::Logger::LEVEL_ERROR)
            logger->error(gzn::String(notStarted), GZN_CODE_LOCATION);
        return false;
    }

    mor::Timer timer;
    if (logger->level() >= gzn::Logger::LEVEL_INFO)
        logger->info(gzn::String("DataSourceCae::open() started. Filename: %1").arg(mor::toGznString(fileName)),
                     GZN_CODE_LOCATION);

    bool result = m_private->open(fileName, resultCalculatorRegistry(), error);
    // Only on success: a failed open leaves the source's database and directory as they were.
    if (result)
    {
        m_private->database->SetId(id());
        setDatabase(m_private->database);
        createDirectory();
    }

    // The done line and its time are logged for failed opens as well.
    if (logger->level() >= gzn::Logger::LEVEL_INFO)
        logger->info(gzn::String("DataSourceCae::open() done. Time used: %1").arg(timer.time()), GZN_CODE_LOCATION);
    return result;
}

void DataSourceCae::close()
{
    // Only the database of the last successful open is closed; a source that was never opened does
    // nothing.
    if (m_private->database)
        m_private->database->Close();
}

bool DataSourceCae::openSecondary(const mor::Str& fileName, mor::ug::Error* error)
{
    return m_private->openSecondary(fileName, error);
}

} // namespace cae
} // namespace imp
} // namespace mor
