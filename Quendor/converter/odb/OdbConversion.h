#pragma once
// The direct output-database route: an input whose extension is exactly ".odb" (without
// "-vdmodb") is read through the output-database API and written block by block through the
// Qelm writer API. This is the route's frame: the API's lifetime and exceptions, the upgrade of
// databases written by an older release, the conversion frame and the route's console lines.
#include <string>

#include "MorCore/Str.h"

class Options;
class OdbExportSession;

namespace mor {
class Timer;
namespace qelm {
struct FileSettings;
}
} // namespace mor

// The route; the result is the process exit code. Exceptions of the API end it with their text
// and "ODB Application exited with error(s)" on the error stream and 1.
int runOdbConversion(const Options& options);

// The body of the route inside the API's lifetime: upgrade step, session, conversion.
int setUpOdbExport(const Options& options);

// What upgradeOdbIfNeeded returns when the question found no answer (standard input ended): the
// run ends with exit code 1.
const int ODB_UPGRADE_UNANSWERED = -2;

// The upgrade step. 1: go on, converting newName (the input itself, or its upgraded copy beside
// it); ODB_UPGRADE_UNANSWERED: see above; any other value ends the run with that exit code (0
// done or declined, 255 an upgraded copy exists already).
int upgradeOdbIfNeeded(const mor::Str& name, mor::Str& newName, bool silent, bool upgradeOnly);

// The upgrade step of the generic route ("-vdmodb"): the API is started and the step run on the
// input named by `name`. True: go on with `name`, now the database to read (the input, or its
// upgraded copy), the API stopped again. False: the run ends with exitCode (an unanswered
// question and an exception of the API, whose text goes to the error stream, give 1).
bool upgradeOdbForGenericRoute(const Options& options, mor::Str& name, int& exitCode);

// The settings of the route's output file: the writer's defaults (binary data files, no
// digital signature, no password) with the application and vendor names, compressed at the level
// of the generic route's export.
mor::qelm::FileSettings odbFileSettings();

// Creates the output file, its database, case and state-info block, opens the database and runs
// the export stages; prints the summary. False when the file cannot be made or a stage fails.
bool convertOdb(OdbExportSession& session, const mor::Str& output, const mor::qelm::FileSettings& settings);

// The name of the full model of a surface-only run: "tmp_" before the output's file name, in
// the output's folder, with one more "tmp_" while a file of that name exists.
mor::Str surfaceTemporaryName(const mor::Str& output);

// Opens the written full model as a data source and exports its skin (every part as its
// boundary faces, with the results on the kept nodes) to the output. False when the model
// cannot be opened or the export fails; the output's name is then as it was.
bool reexportSurfaceModel(const mor::Str& fullModel, const mor::Str& output);

// The title, and a line of one '-' per character under it.
void printTitle(const mor::Str& title);
// A line end, then ">>> <title> done. Time used : <seconds>" and two line ends.
void printTimeUsed(const std::string& title, const mor::Timer& timer);
// The element geometries, data types and result positions that were passed over, a line each;
// then the local coordinate systems that could not be turned into the global one and the count
// of element values that had no place in their element.
void printUnsupportedOdbItems(const OdbExportSession& session);
