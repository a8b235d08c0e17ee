/*
 * Writes one database folder of an open Qelm file. The constructor checks its arguments, makes the
 * folder object on the file's container and registers itself with the file. writeBlock checks each
 * block, writes it and notes whether a geometry or state-info block has gone in. doFinalWrite,
 * called by File::close, needs both of those before it writes the table of contents. The container
 * is reached only through the session shared with the file, so the database stops working once the
 * file clears it.
 */
#include "MorQelm/writer/Database.h"

#include <new>

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorQelm/writer/File_p.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorQelm/writer/blocks/Block.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

// ---------------------------------------------------------------------------------------
// Private part

DatabasePrivate::~DatabasePrivate()
{
    // Null when the database was never made; deleting null does nothing.
    delete m_database;
}

bool DatabasePrivate::writeBlock(QelmBlock* block)
{
    // Short-circuits: a null format block or a folder object that was never allocated gives false
    // without attempting the write.
    return block && m_database && block->WriteToDatabase(m_database);
}

bool DatabasePrivate::doFinalWrite()
{
    // State info is checked before geometry, so when both are missing only the state-info error is
    // logged.
    if (!m_stateInfoWritten) {
        QELM_API_ERROR(gzn::String("No state info block had been written to database (database id %1).").arg(m_requestedId));
        return false;
    }
    if (!m_geometryWritten) {
        QELM_API_ERROR(gzn::String("No geometry block had been written to database (database id %1).").arg(m_requestedId));
        return false;
    }
    // Blocks were written, so the folder exists; the file calls this only while it is open.
    if (!access() || !m_database->WriteTOC()) {
        QELM_API_ERROR(gzn::String("Error writing database TOC. (database id %1).").arg(m_requestedId));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Database

Database::Database(File* file, const mor::Str& name, int databaseId) : m_pimpl(new DatabasePrivate)
{
    DatabasePrivate& d = *m_pimpl;
    // Set first, so every error message and the file's duplicate-id check use the caller's id even
    // when creation fails.
    d.m_requestedId = databaseId;
    // Only the first failing check is logged; each leaves m_database null and m_created false, so
    // databaseId() gives -1 and writeBlock refuses.
    if (!file) {
        QELM_API_ERROR(gzn::String("Given file pointer name was NULL. (Database id %1).").arg(databaseId));
    } else if (name.isEmpty()) {
        QELM_API_ERROR(gzn::String("Given database name was empty. (Database id %1).").arg(databaseId));
    } else if (databaseId < 0) {
        QELM_API_ERROR(gzn::String("Given database id was negative. (Database id %1).").arg(databaseId));
    } else if (!file->access()) {
        QELM_API_ERROR(gzn::String("Given file was in invalid state. (Database id %1). File must be created or opened "
                                   "for append before adding a case.")
                           .arg(databaseId));
    } else {
        // The shared session, not the container itself, is kept; once the file clears it, access()
        // returns null here.
        d.m_session = file->m_pimpl->m_session;
        // nothrow: a failed allocation gives null, handled below, instead of an exception.
        d.m_database = new (std::nothrow) QelmDatabase(file->access());
        if (!d.m_database) {
            QELM_API_ERROR(gzn::String("Could not allocate database instance. (Database id %1).").arg(databaseId));
        } else {
            // binaryDataFiles false writes the data files as text.
            d.m_database->SetWriteAsciiData(!file->settings().binaryDataFiles);
            // The only place m_created can become true; the description passed is an empty string.
            d.m_created = d.m_database->Create(ug::toWqString(name), databaseId, WqString(L""));
            if (!d.m_created)
                QELM_API_ERROR("Error creating database.");
        }
    }
    // Runs even after a failed check whenever file is not null. A failed database that is
    // registered never gets its blocks, so its doFinalWrite fails and with it the file's close. A
    // duplicate id is refused here, leaving the database out of the file's list.
    if (file && !file->m_pimpl->addDatabase(this))
        QELM_API_ERROR(gzn::String("Could not register database instance. (Database id %1).").arg(databaseId));
}

Database::~Database()
{
    delete m_pimpl;
}

int Database::databaseId() const
{
    // -1 unless the folder was created; otherwise the id the format object reports.
    return m_pimpl->m_database && m_pimpl->m_created ? m_pimpl->m_database->GetID() : -1;
}

bool Database::writeBlock(const Block* block)
{
    DatabasePrivate& d = *m_pimpl;
    if (!block) {
        QELM_API_ERROR(gzn::String("Given block pointer was NULL. (database id %1).").arg(d.m_requestedId));
        // The check is reported and execution continues to the return.
        UG_ASSERT_TEXT(false, "block", nullptr);
        return false;
    }
    // Virtual: derived blocks add their own rules on top of the base id check.
    if (!block->checkValidity()) {
        QELM_API_ERROR(gzn::String("Cannot write block, weak validity check failed. (block id %1).").arg(block->blockId()));
        return false;
    }
    if (!d.m_created) {
        QELM_API_ERROR(gzn::String("Cannot write block to a database that was not created. (block id %1, database id %2).")
                           .arg(block->blockId())
                           .arg(d.m_requestedId));
        return false;
    }
    // Null after the file was closed, released or created anew, because the file clears the shared
    // session.
    if (!d.access()) {
        QELM_API_ERROR(gzn::String("Cannot write block, the file of the database is no longer open. (block id %1, "
                                   "database id %2).")
                           .arg(block->blockId())
                           .arg(d.m_requestedId));
        return false;
    }
    // May be null; d.writeBlock then fails, and the message falls back to the API block id.
    QelmBlock* qelmBlock = block->qelmBlock();
    if (!d.writeBlock(qelmBlock)) {
        QELM_API_ERROR(gzn::String("Error writing block to database. (block id %1, database id %2).")
                           .arg(qelmBlock ? qelmBlock->GetID() : block->blockId())
                           .arg(d.m_requestedId));
        return false;
    }
    // Reached only with a non-null format block. Both flags stay set once set, and other block
    // types leave them unchanged, so writing the same geometry block twice is harmless to the
    // checks.
    if (qelmBlock->GetType() == QELM_BLOCK_GEOMETRY)
        d.m_geometryWritten = true;
    else if (qelmBlock->GetType() == QELM_BLOCK_STATE_INFO)
        d.m_stateInfoWritten = true;
    return true;
}

} // namespace qelm
} // namespace mor
