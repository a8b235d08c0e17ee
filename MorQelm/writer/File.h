#pragma once
// One Qelm file written through the writer API: create it, make its databases and cases
// (mor::qelm::Database, mor::qelm::Case) against it, write blocks into the databases, then
// close it. Nothing is final before close: it writes every database's table of contents and
// every case, stores the digests and closes the archive.
//
// The archive is written under a temporary name beside the output and appears under its own
// name only when close succeeds; a file released (or created anew) without a successful close
// leaves nothing behind, and an interrupted process removes the temporary file.
//
// The file holds a counted reference to each database and case registered with it, so the
// caller may release its own; a database or case of a file that was closed, released or
// created anew refuses further work. Create all of them with new and hold them through
// mor::PtrRef. Failures are logged under "mor.comp.qelm".
#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorQelm/writer/FileSettings.h"

class QelmAccess;

namespace mor {
namespace qelm {

class FilePrivate;

class File : public mor::RefCountedObject
{
public:
    File();
    // An open file is abandoned: nothing of it is kept.
    ~File() override;

    // Closes an open file first (its result is not used), then creates a new Qelm file with
    // its main document. Needs the started output-format component.
    bool create(const mor::Str& fileName, const FileSettings& settings);
    // Writes every database (in registration order), then every case, stores the digests and
    // closes the archive. False without an open file; after a failed final write the file
    // stays open, so the missing blocks can still be written and close called again.
    bool close();

    // The container while the file is open, else null.
    QelmAccess* access() const;
    // The settings of the last create.
    const FileSettings& settings() const;

private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    friend class Database;
    friend class Case;

    FilePrivate* m_pimpl;
};

} // namespace qelm
} // namespace mor
