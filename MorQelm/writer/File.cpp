/*
 * Holds one Qelm file while it is written: the owned container, the settings, the registered
 * databases and cases, and the session they share. create drops any earlier file, opens the
 * container, applies the settings and writes the main document, and only then makes the session.
 * close runs every database's final write, then every case's, and then closes the archive. abandon
 * tears everything down without finishing, so nothing appears under the file's name.
 */
#include "MorQelm/writer/File.h"

#include <algorithm>
#include <new>

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/WqOQelmDigestKeys.h"
#include "MorQelm/QelmComponent.h"
#include "MorQelm/writer/File_p.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

// ---------------------------------------------------------------------------------------
// Private part

FilePrivate::~FilePrivate()
{
    // Destroying the file without a successful close abandons it.
    abandon();
}

bool FilePrivate::addDatabase(Database* database)
{
    // Uniqueness is by the requested id, through a linear scan. A database whose creation failed
    // still takes its id, so a second Database with id 3 is logged and left out even when the
    // first one failed.
    const int id = database->m_pimpl->m_requestedId;
    for (const PtrRef<Database>& known : m_databases) {
        if (known->m_pimpl->m_requestedId == id) {
            QELM_API_ERROR(gzn::String("Database with id %1 already registered.").arg(id));
            return false;
        }
    }
    // The file's PtrRef takes its own counted reference, so the caller may release theirs.
    m_databases.push_back(PtrRef<Database>(database));
    return true;
}

bool FilePrivate::addCase(Case* aCase)
{
    // Case ids are checked only against other cases; a case and a database may share a number.
    const int id = aCase->m_pimpl->m_caseId;
    for (const PtrRef<Case>& known : m_cases) {
        if (known->m_pimpl->m_caseId == id) {
            QELM_API_ERROR(gzn::String("Case with id %1 already registered.").arg(id));
            return false;
        }
    }
    m_cases.push_back(PtrRef<Case>(aCase));
    return true;
}

void FilePrivate::abandon()
{
    // The shared pointer is cleared before the container is deleted, so a database or case holding
    // the session sees null rather than a deleted container.
    if (m_session.notNull())
        m_session->m_access = nullptr;
    m_session.reset();
    if (m_qelmAccess) {
        // A file that is thrown away never appears under its name.
        m_qelmAccess->Abandon();
        delete m_qelmAccess;
        m_qelmAccess = nullptr;
    }
    // A database or case may hold the last reference to another one: release the lists
    // only after they are emptied.
    std::vector<PtrRef<Database>> databases;
    std::vector<PtrRef<Case>> cases;
    databases.swap(m_databases);
    cases.swap(m_cases);
}

// ---------------------------------------------------------------------------------------
// File

File::File() : m_pimpl(new FilePrivate) {}

File::~File()
{
    delete m_pimpl;
}

QelmAccess* File::access() const
{
    return m_pimpl->m_qelmAccess;
}

const FileSettings& File::settings() const
{
    return m_pimpl->m_settings;
}

bool File::create(const mor::Str& fileName, const FileSettings& settings)
{
    // close's result is ignored; when it fails the file is still open and the abandon below
    // discards it.
    close();
    // A file that did not close is not continued in the new one.
    m_pimpl->abandon();
    FilePrivate& d = *m_pimpl;

    // These checks run before the settings are stored, so after an early failure settings() still
    // returns those of the previous create.
    if (!QelmComponent::isInitialized()) {
        UG_ASSERT_TEXT(false, nullptr, "Qelm Component has not been properly initialized.");
        QELM_API_ERROR("Qelm Component has not been properly initialized.");
        return false;
    }
    if (fileName.isEmpty()) {
        QELM_API_ERROR("File name string is NULL.");
        UG_ASSERT_TEXT(false, "!filename.isEmpty()", nullptr);
        return false;
    }
    d.m_settings = settings;

    // The container writes the archive under a temporary name beside the output and gives it
    // the output's name only when it closes successfully.
    d.m_qelmAccess = new (std::nothrow) QelmAccess();
    // The assertion only reports; a null container is handled by the check below.
    UG_ASSERT_TEXT(d.m_qelmAccess != nullptr, "m_qelmAccess", nullptr);
    if (!d.m_qelmAccess || !d.m_qelmAccess->Open(ug::toWqString(fileName), WQZIP_ACCESS_CREATE)) {
        d.abandon();
        QELM_API_ERROR("Error creating file.");
        return false;
    }
    // An Open that succeeded but left the archive closed is also treated as a failure.
    if (d.m_qelmAccess->IsClosed()) {
        d.abandon();
        QELM_API_ERROR("Unknown error while creating the Qelm file.");
        return false;
    }
    // The level is clamped to 0..9: 12 becomes 9 and -3 becomes 0.
    d.m_qelmAccess->SetCompressionSettings(std::min(9, std::max(0, settings.compressionLevel)), 7, 65536);
    // An empty password skips SetPassword; a failed SetPassword abandons the file.
    if (!settings.password.isEmpty() && !d.m_qelmAccess->SetPassword(ug::toWqString(settings.password))) {
        d.abandon();
        QELM_API_ERROR("Error creating file.");
        return false;
    }
    d.m_qelmAccess->SetCreateDigitalSignature(settings.createDigitalSignature);
    d.m_qelmAccess->SetSignatureKey(WqString(QELM_WRITER_SIGNATURE_KEY));
    gzn::ref<gzn::XmlDocument> mainDocument =
        d.m_qelmAccess->CreateMainDocument(ug::toWqString(settings.applicationName), ug::toWqString(settings.vendorName),
                                           QELM_EXPORT_VENDOR_ID, nullptr);
    // The main document goes in as "Qel.xml" before anything else; a null document or a failed
    // write abandons the file.
    if (mainDocument.isNull() || !d.m_qelmAccess->WriteXmlFile(WqString(L"Qel.xml"), *mainDocument, false)) {
        d.abandon();
        QELM_API_ERROR("Error creating file.");
        return false;
    }
    // Every failure path above has abandoned, so the session exists only for a fully created file.
    d.m_session = new FileSession;
    d.m_session->m_access = d.m_qelmAccess;
    return true;
}

bool File::close()
{
    FilePrivate& d = *m_pimpl;
    // Also false on a second close after a successful one, since the container is gone by then.
    if (!d.m_qelmAccess)
        return false;
    // The first failure stops the loop. The remaining databases and all cases are not tried, and
    // the lists and container stay in place for a retry.
    for (const PtrRef<Database>& database : d.m_databases) {
        if (!database->m_pimpl->doFinalWrite()) {
            QELM_API_ERROR(gzn::String("Could not write database (id %1) to file.").arg(database->m_pimpl->m_requestedId));
            return false;
        }
    }
    for (const PtrRef<Case>& aCase : d.m_cases) {
        if (!aCase->m_pimpl->doFinalWrite()) {
            QELM_API_ERROR(gzn::String("Could not write case (id %1) to file.").arg(aCase->m_pimpl->m_caseId));
            return false;
        }
    }
    // An archive that a failed write of the zip layer has closed cannot be finished.
    d.m_qelmAccess->SetSignatureKey(WqString(QELM_WRITER_SIGNATURE_KEY));
    // After a failed Close the container is kept, and the next close repeats every database's and
    // case's final write.
    if (d.m_qelmAccess->IsClosed() || !d.m_qelmAccess->Close()) {
        QELM_API_ERROR("Error writing file.");
        return false;
    }
    // The lists of databases and cases are kept after a successful close until the next create or
    // destruction; each one is refused further work through its cleared session.
    delete d.m_qelmAccess;
    d.m_qelmAccess = nullptr;
    d.m_session->m_access = nullptr;
    d.m_session.reset();
    return true;
}

} // namespace qelm
} // namespace mor
