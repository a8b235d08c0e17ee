/*
 * Builds a session around a new Qelm file and, on destruction, releases the file last, after the
 * objects built on it.
 */
#include "Quendor/converter/odb/OdbExportSession.h"

OdbExportSession::OdbExportSession(const mor::Str& databaseName)
    : file(new mor::qelm::File()), databaseName(databaseName)
{
}

OdbExportSession::~OdbExportSession()
{
    stateInfoBlock.reset();
    resultBlocks.clear();
    outputCase.reset();
    database.reset();
    file.reset();
}
