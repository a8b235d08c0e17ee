#pragma once
// One database folder of a Qelm file written through the writer API. Its folder, description
// and entry in the main document are written when it is made, each block when it is passed to
// writeBlock; its table of contents when the file is closed, which needs a state-info block
// and a geometry block written before.
#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"

namespace mor {
namespace qelm {

class Block;
class File;
class DatabasePrivate;

class Database : public mor::RefCountedObject
{
public:
    // Creates the folder "Database<id>" in the open file and registers the database with the
    // file (a database id already registered is refused). Failures are logged; a database
    // that failed is never written.
    Database(File* file, const mor::Str& name, int databaseId);
    ~Database() override;

    // The id of the created folder; -1 when it was not created.
    int databaseId() const;
    // Checks the block (Block::checkValidity) and writes it. False for a null or invalid
    // block, a database that was not created or whose file is no longer open, and a failed
    // write.
    bool writeBlock(const Block* block);

private:
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    friend class File;
    friend class FilePrivate;

    DatabasePrivate* m_pimpl;
};

} // namespace qelm
} // namespace mor
