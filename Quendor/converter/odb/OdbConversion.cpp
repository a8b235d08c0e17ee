/*
 * Runs the direct output-database conversion. runOdbConversion starts the API and calls
 * setUpOdbExport, catching its exceptions. setUpOdbExport runs the upgrade step, refuses an output
 * that names the upgraded copy, and fills an OdbExportSession from the options. convertOdb then
 * creates the Qelm file, database and case, resets the session's id counters, opens the database
 * and runs the geometry, set and step stages in that order. For a surface-only run it exports the
 * skin of a temporary full model, then prints the summary and any unsupported items the stages
 * recorded in the session.
 */
#include "Quendor/converter/odb/OdbConversion.h"

#include "LibUnstructQelm/WqOQelmExportSettings.h"
#include "MorCore/Timer.h"
#include "MorCore/values/PropertySet.h"
#include "MorQelm/ExportDataSourceQelm.h"
#include "MorQelm/ExportVendor.h"
#include "MorQelm/writer/FileSettings.h"
#include "MorUnstructGrid/DataSourceQelm.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/Options.h"
#include "Quendor/converter/PathHelpers.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"
#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpScratchFile.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const std::string DASHES(75, '-');
// The line carries its own newline because it is written with fputs, not printLine.
const char* const EXIT_LINE = "ODB Application exited with error(s)\n";

void printErrorStream(const char* text)
{
    std::fputs(text, stderr);
    // Flushed at once so the error line is out even if the process ends right after.
    std::fflush(stderr);
}

// Reads single characters from standard input until one is 'y' or 'n' (every other character,
// line ends included, is passed over). 0 when the input ends first.
char readYesOrNo()
{
    // E.g. the input "x\nn" skips 'x' and the newline and returns 'n'.
    for (;;)
    {
        const int c = std::getchar();
        if (c == EOF)
            return 0;
        if (c == 'y' || c == 'n')
            return static_cast<char>(c);
    }
}

// A std::set iterates in ascending order, so the codes print sorted and each only once.
void printUnsupportedLines(const std::set<int>& codes, const char* prefix, const char* (*nameOf)(int))
{
    for (int code : codes)
        printLine(std::string(prefix) + nameOf(code));
}

const char* elementGeometryName(int code)
{
    // Only code 2 has a name here; every other code prints as "UNKNOWN".
    return code == 2 ? "PLOT" : "UNKNOWN";
}

const char* dataTypeName(int code)
{
    // Codes without a case, such as 2, 3 and 5, and anything above 12, print as "UNKNOWN".
    switch (code)
    {
    case 0:
        return "BOOLEAN";
    case 1:
        return "INTEGER";
    case 4:
        return "MATRIX";
    case 6:
        return "TENSOR_3D_PLANAR";
    case 7:
        return "TENSOR_3D_SURFACE";
    case 8:
        return "TENSOR_2D_PLANAR";
    case 9:
        return "TENSOR_2D_SURFACE";
    case 10:
        return "QUATERNION_3D";
    case 11:
        return "QUATERNION_2D";
    case 12:
        return "UNDEFINED_DATATYPE";
    default:
        return "UNKNOWN";
    }
}

const char* resultPositionName(int code)
{
    static const char* const positions5to15[] = {
        "ELEMENT_FACE",  "ELEMENT_FACE_INTEGRATION_POINT", "SURFACE_INTEGRATION_POINT", "WHOLE_ELEMENT",
        "WHOLE_REGION",  "WHOLE_PART_INSTANCE",            "WHOLE_MODEL",               "GENERAL_PARTICLE",
        "SURFACE_FACET", "SURFACE_NODAL",                  "NUM_OUTPUT_POSITION"};
    if (code == 0)
        return "UNDEFINED_POSITION";
    if (code == 3)
        return "INTEGRATION_POINT";
    // The table starts at code 5, e.g. code 8 gives index 3, "WHOLE_ELEMENT"; codes 1, 2, 4 and
    // those above 15 fall through to "UNKNOWN".
    if (code >= 5 && code <= 15)
        return positions5to15[code - 5];
    return "UNKNOWN";
}

// True when both names lead to the same file (the same text, or two names of one file).
bool sameFile(const mor::Str& a, const mor::Str& b)
{
    const std::string x = bytesOf(a);
    const std::string y = bytesOf(b);
    // Equal bytes settle it without the platform call; otherwise the platform decides whether two
    // different texts lead to one file.
    return x == y || qplatform::isSameFileUtf8(x.c_str(), y.c_str());
}

} // namespace

void printTitle(const mor::Str& title)
{
    printLine(bytesOf(title));
    // One '-' for each unit of title.size().
    printLine(std::string(title.size(), '-'));
}

void printTimeUsed(const std::string& title, const mor::Timer& timer)
{
    printLine("");
    // Two line ends leave a blank line after the timing.
    printLine(">>> " + title + " done. Time used : " + secondsText(timer.time()), 2);
}

void printUnsupportedOdbItems(const OdbExportSession& session)
{
    printUnsupportedLines(session.unsupportedElementGeometries, "! Unsupported ODB element geometry ",
                          elementGeometryName);
    printUnsupportedLines(session.unsupportedDataTypes, "! Unsupported ODB data type ", dataTypeName);
    printUnsupportedLines(session.unsupportedPositions, "! Unsupported ODB result position ", resultPositionName);
    for (int width : session.unsupportedOrientationWidths)
        printLine("! Unsupported ODB local coordinate system of " + std::to_string(width) +
                  " values (results written unrotated)");
    if (session.skippedElementValues > 0)
        printLine("! Skipped " + std::to_string(session.skippedElementValues) +
                  " element result values that have no place in their element");
}

int runOdbConversion(const Options& options)
{
    // The API is started outside the try, and neither catch rethrows, so odb_finalizeAPI below
    // runs on every path.
    odb_initializeAPI();
    int result = 1;
    try
    {
        result = setUpOdbExport(options);
    }
    catch (const nex_Exception& e)
    {
        const odb_String text = e.text();
        std::fprintf(stderr, "%s\n", text.cStr());
        printErrorStream(EXIT_LINE);
        result = 1;
    }
    catch (...)
    {
        // Among them the out-of-range error of a failed table lookup, also from a worker thread.
        printErrorStream(EXIT_LINE);
        result = 1;
    }
    odb_finalizeAPI();
    return result;
}

bool upgradeOdbForGenericRoute(const Options& options, mor::Str& name, int& exitCode)
{
    // The copy keeps the input name, because upgradeOdbIfNeeded writes its second argument, here
    // the same object as name, while it still reads the first.
    const mor::Str input = name;
    odb_initializeAPI();
    int result = 1;
    try
    {
        result = upgradeOdbIfNeeded(input, name, options.isSilent(), options.isUpgradeOnly());
    }
    catch (const nex_Exception& e)
    {
        const odb_String text = e.text();
        std::fprintf(stderr, "%s\n", text.cStr());
        printErrorStream(EXIT_LINE);
        exitCode = 1;
        return false;
    }
    if (result != 1)
    {
        // An unanswered question becomes exit code 1; 0 (declined or upgrade only) and 255 (copy
        // exists) pass through unchanged.
        exitCode = result == ODB_UPGRADE_UNANSWERED ? 1 : result;
        return false;
    }
    // The reader kit starts the API again when it opens the database.
    odb_finalizeAPI();
    return true;
}

mor::qelm::FileSettings odbFileSettings()
{
    mor::qelm::FileSettings settings;
    settings.compressionLevel = QELM_EXPORT_COMPRESSION_LEVEL;
    settings.applicationName = mor::Str("Quendor");
    settings.vendorName = mor::Str(QELM_EXPORT_VENDOR_NAME);
    return settings;
}

int setUpOdbExport(const Options& options)
{
    const mor::Str name = options.inputFile();
    const mor::Str output = options.outputFile();
    mor::Str convertName;
    // 1 goes on with convertName, the unanswered marker ends with 1, and any other result is the
    // exit code.
    const int r = upgradeOdbIfNeeded(name, convertName, options.isSilent(), options.isUpgradeOnly());
    if (r == ODB_UPGRADE_UNANSWERED)
        return 1;
    if (r != 1)
        return r;
    // Only an upgraded copy can clash with the output. E.g. "m.odb" gives the copy "./m_upg.odb",
    // and "-out m_upg.odb" differs as text, so the platform check is what finds the match.
    if (convertName != name && sameFile(convertName, output))
    {
        // The output is written over its name at the end; it must not replace the database read.
        printLine("\tERROR : output file " + bytesOf(output) + " is the upgraded input file; name another output "
                                                                  "file with \"-out\"",
                  2);
        return 1;
    }

    const mor::qelm::FileSettings settings = odbFileSettings();
    // The session reads the upgraded copy when there is one, since convertName stands in for the
    // input from here on.
    OdbExportSession session(convertName);
    session.setParallel(options.isParallel());
    session.setVerbose(options.isVerbose());
    // Each filter is switched on only with its flag, and only then are its patterns or numbers
    // handed over.
    if (options.hasResultFilter())
    {
        session.setResultFilter(true);
        session.setResultPatterns(options.resultPatterns());
    }
    if (options.hasStepFilter())
    {
        session.setStepFilter(true);
        session.setStepNumbers(options.stepIndices());
    }
    if (options.hasFrameFilter())
    {
        session.setFrameFilter(true);
        session.setFrameNumbers(options.frameIndices());
    }
    if (options.isSurfaceOnly())
        session.setSurfaceOnly(true);
    // Set on every run, false included, because the option always has a value.
    session.setLastFramePerStep(options.lastStatePerGroup());

    if (!convertOdb(session, output, settings))
    {
        // convertOdb returned false, so this line and exit code 1 end the run.
        printLine("\tERROR : Qelm writing failed");
        return 1;
    }
    return 0;
}

int upgradeOdbIfNeeded(const mor::Str& name, mor::Str& newName, bool silent, bool upgradeOnly)
{
    // Set first, so every early return of 1 converts the input itself.
    newName = name;
    if (!isUpgradeRequiredForOdb(bytesOf(name).c_str(), 0))
        return 1;

    // The upgraded copy lies beside the input: <folder>/<name>_upg<extension>.
    newName = directoryOf(name, true) + fileName(name, false) + mor::Str("_upg") + fileExtension(name);
    if (fileExists(newName))
    {
        // A silent run reuses the existing copy and returns 1 to go on; otherwise the run ends
        // with 255 after the usage text.
        if (silent)
        {
            printLine("\tWARNING : file had already been upgraded. Found " + bytesOf(newName));
            printLine("\tSkipping upgrade and using this file for Qelm conversion");
            printLine("\tDelete the upgraded file and restart to force conversion");
            printLine("");
            return 1;
        }
        printLine("\tERROR : file has already been upgraded. Found " + bytesOf(newName));
        printLine("\tDelete the upgraded file or use it for Qelm conversion");
        printLine("");
        printUsage();
        return 255;
    }
    // A silent run skips the question and upgrades at once.
    if (!silent)
    {
        printLine("File requires and upgrade to this version of ODB API");
        printLine("Ok to proceed [y/n] ?");
        const char answer = readYesOrNo();
        if (answer == 0)
        {
            printLine("\tERROR : no answer to the upgrade question (standard input ended)", 2);
            return ODB_UPGRADE_UNANSWERED;
        }
        // 'n' returns 0, ending the run without conversion; only 'y' reaches the upgrade.
        if (answer == 'n')
            return 0;
    }
    upgradeOdb(bytesOf(name).c_str(), bytesOf(newName).c_str(), 0);
    // With upgradeOnly the run ends after writing the copy; otherwise the copy is converted.
    return upgradeOnly ? 0 : 1;
}

mor::Str surfaceTemporaryName(const mor::Str& output)
{
    const mor::Str folder = directoryOf(output, true);
    mor::Str temporary = mor::Str("tmp_") + fileName(output, true);
    // E.g. for "out/res.qelm" it tries "out/tmp_res.qelm", then "out/tmp_tmp_res.qelm", and so on
    // until a name is free.
    while (fileExists(folder + temporary))
        temporary = mor::Str("tmp_") + temporary;
    return folder + temporary;
}

bool reexportSurfaceModel(const mor::Str& fullModel, const mor::Str& output)
{
    mor::PtrRef<mor::ug::DataSourceQelm> source(new mor::ug::DataSourceQelm(999));
    if (!source->open(fullModel, nullptr))
        return false;
    bool exported = false;
    {
        mor::exp::ExportDataSourceQelm exporter(source.get());
        exporter.setDirectBlockWriting(true);
        exported = exporter.exportToFile(output);
    }
    source->close();
    return exported;
}

namespace {

// The full model of a surface-only run: written beside the output under a name no file has,
// removed at the end of the run whatever its outcome, and on an interrupt.
class FullModelFile
{
public:
    explicit FullModelFile(const mor::Str& output) : m_name(surfaceTemporaryName(output))
    {
        // The returned slot identifies the registration, so the destructor can remove the file and
        // its interrupt entry together.
        m_slot = qplatform::registerInterruptCleanupFile(bytesOf(m_name).c_str());
    }
    // Runs on every return of convertOdb, success or failure, because a unique_ptr owns the
    // object.
    ~FullModelFile() { qplatform::removeScratchFile(bytesOf(m_name).c_str(), m_slot); }
    const mor::Str& name() const { return m_name; }

private:
    // Not copyable, so exactly one object removes the file and releases its slot.
    FullModelFile(const FullModelFile&) = delete;
    FullModelFile& operator=(const FullModelFile&) = delete;
    mor::Str m_name;
    int m_slot = -1;
};

} // namespace

bool convertOdb(OdbExportSession& session, const mor::Str& output, const mor::qelm::FileSettings& settings)
{
    mor::Timer total;
    // With "-surface_only" the full model goes to a file of its own, read back for the skin
    // written under the output's name: the output's name is only ever replaced by a finished
    // file.
    std::unique_ptr<FullModelFile> fullModel;
    // Only a surface-only run gets a temporary full model; otherwise the stages write straight to
    // the output.
    if (session.surfaceOnly)
        fullModel.reset(new FullModelFile(output));
    if (!session.file->create(fullModel ? fullModel->name() : output, settings))
        return false;

    // Both objects are built on session.file, so the session releases them before the file.
    session.database = new mor::qelm::Database(session.file.get(), session.databaseName, 1);
    session.outputCase = new mor::qelm::Case(session.file.get(), mor::Str("Case"), 1, 1);
    mor::PtrRef<mor::PropertySetCollection> properties(new mor::PropertySetCollection());
    session.outputCase->setProperties(properties.get());

    // The counters are reset before any stage runs, so every conversion numbers from the same
    // starting values.
    session.nextGroupId = 1000000;
    session.nextStateId = 1;
    session.nextResultId = 1;
    session.nextResultValuesBlockId = 1;
    session.nextSetBlockId = 1;
    session.stateInfoBlock = new mor::qelm::StateInfoBlock();

    mor::Timer opening;
    printTitle(mor::Str("Opening ODB file"));
    // The session keeps the address of the database that openOdb returns by reference.
    session.odb = &openOdb(bytesOf(session.databaseName).c_str(), true, false, 0);
    printTimeUsed("opening ODB", opening);

    // Short-circuit order: each stage runs only if the one before succeeded, and the file is
    // closed only after all three have.
    if (!exportOdbGeometry(session) || !exportOdbSets(session) || !exportOdbSteps(session) ||
        !session.file->close())
        return false;

    if (fullModel)
    {
        printLine("");
        printLine(DASHES);
        printLine("Converting to surface model.");
        printLine(DASHES);
        printLine("");
        // The closed full model is read back, and only a finished export replaces the output's
        // name.
        if (!reexportSurfaceModel(fullModel->name(), output))
        {
            printLine("A few warnings were issued : ", 2);
            return false;
        }
    }

    printLine("");
    printLine(DASHES);
    printLine("Model successfully converted to Qelm.");
    printLine("Time used: " + secondsText(total.time()) + " seconds.");
    printLine(DASHES);
    printLine("");

    // The warning block prints only when a stage recorded an unsupported item or a skipped value.
    if (!session.unsupportedElementGeometries.empty() || !session.unsupportedDataTypes.empty() ||
        !session.unsupportedPositions.empty() || !session.unsupportedOrientationWidths.empty() ||
        session.skippedElementValues > 0)
    {
        printLine("A few warnings were issued : ", 2);
        printUnsupportedOdbItems(session);
        printLine(DASHES);
    }
    return true;
}
