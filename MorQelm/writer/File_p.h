#pragma once
// The private parts of the writer API's file, database and case.
#include <memory>
#include <string>
#include <vector>

#include "LibCore/xml/gznXmlDocument.h"
#include "MorCore/RefCountedObject.h"
#include "MorCore/values/PropertySet.h"
#include "MorQelm/writer/Case.h"
#include "MorQelm/writer/Database.h"
#include "MorQelm/writer/File.h"

class QelmAccess;
class QelmBlock;
class QelmDatabase;

namespace mor {
namespace qelm {

// What the databases and cases of one created file share with it: the container while that
// file is open. The file clears it when it closes, is released or is created anew, so a
// database or case that outlives its file never reaches a container that is gone.
class FileSession : public mor::RefCountedObject
{
public:
    QelmAccess* m_access = nullptr;
};

class FilePrivate
{
public:
    ~FilePrivate();

    // Registration of a new database or case; false (logged) for an id already registered.
    bool addDatabase(Database* database);
    bool addCase(Case* aCase);
    // Closes and deletes the container without finishing it (nothing appears under the file's
    // name) and forgets the databases and cases: nothing of the file is kept.
    void abandon();

    std::vector<PtrRef<Database>> m_databases;
    std::vector<PtrRef<Case>> m_cases;
    QelmAccess* m_qelmAccess = nullptr;  // owned
    FileSettings m_settings;
    PtrRef<FileSession> m_session;
};

class DatabasePrivate
{
public:
    ~DatabasePrivate();

    // The container while the file is open, else null.
    QelmAccess* access() const { return m_session.notNull() ? m_session->m_access : nullptr; }
    bool writeBlock(QelmBlock* block);
    // At close: the table of contents, after the checks that the state-info and geometry
    // blocks were written.
    bool doFinalWrite();

    int m_requestedId = -1;
    PtrRef<FileSession> m_session;
    QelmDatabase* m_database = nullptr;  // the folder object, owned; null when never made
    bool m_created = false;
    bool m_stateInfoWritten = false;
    bool m_geometryWritten = false;
};

// An image of 4 bytes per pixel (red, green, blue, alpha).
struct RgbaImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

class CasePrivate
{
public:
    QelmAccess* access() const { return m_access.notNull() ? m_access->m_access : nullptr; }
    bool createCaseDocument();
    bool doFinalWrite();
    bool writeToFile();

    // The file's session, kept only when construction succeeded.
    PtrRef<FileSession> m_access;
    int m_caseId = -1;
    int m_databaseId = -1;
    mor::Str m_name;
    mor::Str m_description;
    std::unique_ptr<RgbaImage> m_snapshot;
    PtrRef<mor::PropertySetCollection> m_properties;
    gzn::ref<gzn::XmlDocument> m_document;
};

} // namespace qelm
} // namespace mor
