// Quendor: converts the model and result files of FE and CFD analyses into one .qelm file.
//
// The entry makes the process safe to interrupt, prints the banner, starts the components,
// parses the command line and hands the conversion to one of two routes: the direct Abaqus
// output-database route or the generic route. Its return value is the exit code:
//   0 done, 1 command-line error or failed conversion, -1 (255) a component failed to start,
//   130 interrupted by Ctrl+C.
#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "MorCore/AppLogging.h"
#include "MorCore/BannerCredit.h"
#include "MorCore/CoreComponent.h"
#include "MorCore/values/DataStateSpec.h"
#include "MorCore/Error.h"
#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorCore/Timer.h"
#include "MorCore/Version.h"
#include "MorImportCae/DataSourceCae.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorImportCae/ReaderSettings.h"
#include "MorQelm/ExportDataSourceQelm.h"
#include "MorQelm/QelmComponent.h"
#include "MorUnstructGrid/DataSourceDirectory.h"
#include "MorUnstructGrid/model/ResultInfo.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/Options.h"
#include "Quendor/converter/PathHelpers.h"
#include "Quendor/converter/odb/OdbConversion.h"

#include "vdm/vdmodb.h"

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpOutputFile.h"
#include "platform/os/qpProcess.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// An error of the command line: the message and two line ends.
void printCommandLineError(const std::string& message)
{
    printLine(message, 2);
}

std::string quoted(const char* optionName)
{
    return std::string("\"") + optionName + "\"";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Path helpers (more in Quendor/converter/PathHelpers.h).

namespace {

const std::size_t NPOS = std::wstring::npos;

} // namespace

bool isReadable(const mor::Str& path)
{
    return qplatform::fileReadableUtf8(bytesOf(path).c_str());
}

// True when the name exists and is not a regular file (a directory, FIFO, device, ...): such
// a name is never read, since reading it could block or never end.
bool isOtherThanRegularFile(const mor::Str& path)
{
    return qplatform::isNonRegularFileUtf8(bytesOf(path).c_str());
}

// The text without one leading double quote and then without one trailing double quote.
mor::Str stripQuotes(const mor::Str& text)
{
    std::wstring t = text.toStdWString();
    if (!t.empty() && t.front() == L'"')
        t.erase(0, 1);
    if (!t.empty() && t.back() == L'"')
        t.pop_back();
    return mor::Str(t);
}

namespace {

// The default output name: the input with the final extension of its file-name part replaced
// by ".qelm", or ".qelm" appended when the name has no extension. Folder names are left alone.
mor::Str defaultOutputFile(const mor::Str& inputFile)
{
    const std::wstring p = inputFile.toStdWString();
    const std::size_t separator = lastSeparator(p);
    const std::size_t nameStart = separator == NPOS ? 0 : separator + 1;
    const std::size_t dot = p.rfind(L'.');
    const std::wstring stem = (dot != NPOS && dot >= nameStart) ? p.substr(0, dot) : p;
    return mor::Str(stem + L".qelm");
}

// Reads an int as a formatted stream extraction does: leading white space skipped, an optional
// sign, then the digits; the text after them is ignored. False without digits or out of range.
bool extractInt(const char* text, int& value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : static_cast<long long>(INT_MAX);
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

mor::Str argumentText(const char* argument)
{
    return mor::Str(qplatform::decodeFileNameUtf8(argument));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Command line.

// Fills the record from the command line. On an error prints its one message and returns false
// (the caller prints the usage); nothing after the faulty argument is looked at.
bool parseCommandLine(Options& options, int argc, char** argv)
{
    if (argc < 2)
    {
        printCommandLineError("ERROR :  Missing CAE file argument");
        return false;
    }

    options.m_inputFile = argumentText(argv[1]);
    if (isOtherThanRegularFile(options.m_inputFile))
    {
        printCommandLineError("\tERROR : file " + bytesOf(options.m_inputFile) + " is not a regular file");
        return false;
    }
    if (!isReadable(options.m_inputFile))
    {
        printCommandLineError("\tERROR : file " + bytesOf(options.m_inputFile) + " does not have read access");
        return false;
    }

    // First pass: the output file and the route switch, which the other options depend on.
    int outPosition = -1;
    bool vdmodb = false;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-out") == 0)
        {
            outPosition = i;
            if (i + 1 >= argc)
            {
                printCommandLineError("\tERROR : missing file name argument after " + quoted("-o"));
                return false;
            }
            options.m_outputFile = argumentText(argv[i + 1]);
            ++i;
        }
        else if (std::strcmp(argv[i], "-vdmodb") == 0)
            vdmodb = true;
    }

    const mor::Str ext = fileExtension(options.m_inputFile);
    const bool odbDirect = ext == mor::Str(".odb") && !vdmodb;
    if (options.m_outputFile.isEmpty())
        options.m_outputFile = defaultOutputFile(options.m_inputFile);
    options.resetOptions(odbDirect, vdmodb);

    // Second pass: every other option, checked in command-line order.
    for (int i = 2; i < argc; ++i)
    {
        if (i == outPosition)
        {
            ++i;
            continue;
        }
        const char* arg = argv[i];
        const bool hasNext = i + 1 < argc;
        if (std::strcmp(arg, "-append") == 0)
        {
            if (odbDirect || vdmodb)
            {
                printCommandLineError("\tERROR : option " + quoted("-append") + " is not available for ODB files");
                return false;
            }
            if (!hasNext)
            {
                printCommandLineError("\tERROR : missing result name argument after " + quoted("-append"));
                return false;
            }
            options.m_appendFiles.push_back(stripQuotes(argumentText(argv[++i])));
            if (isOtherThanRegularFile(options.m_appendFiles.back()))
            {
                printCommandLineError("\tERROR : file " + bytesOf(options.m_appendFiles.back()) +
                                      " is not a regular file");
                return false;
            }
        }
        else if (std::strcmp(arg, "-upgrade") == 0)
        {
            if (!odbDirect && !vdmodb)
            {
                printCommandLineError("\tERROR : option " + quoted("-upgrade") + " is only available for ODB files");
                return false;
            }
            options.m_upgradeOnly = true;
        }
        else if (std::strcmp(arg, "-silent") == 0 || std::strcmp(arg, "-silent_upgrade") == 0)
        {
            if (!odbDirect && !vdmodb)
            {
                printCommandLineError("\tERROR : option " + quoted("-silent") + " is only available for ODB files");
                return false;
            }
            options.m_silent = true;
        }
        else if (std::strcmp(arg, "-geo") == 0)
        {
            if (!odbDirect)
            {
                printCommandLineError("\tERROR : option " + quoted("-geo") +
                                      " is only available for ODB files without the -vdmodb option");
                return false;
            }
            options.m_hasResultFilter = true;
            options.m_hasStepFilter = true;
        }
        else if (std::strcmp(arg, "-res") == 0)
        {
            if (!hasNext)
            {
                printCommandLineError("\tERROR : missing result name argument after " + quoted("-res"));
                return false;
            }
            options.m_resultPatterns.push_back(argumentText(argv[++i]));
            options.m_hasResultFilter = true;
        }
        else if (std::strcmp(arg, "-step") == 0 || std::strcmp(arg, "-frame") == 0)
        {
            const bool step = arg[1] == 's';
            const char* name = step ? "-step" : "-frame";
            if (!odbDirect)
            {
                printCommandLineError("\tERROR : option " + quoted(name) +
                                      " is only available for ODB files when not using the -vdmodb option");
                return false;
            }
            if (!hasNext)
            {
                printCommandLineError(std::string("\tERROR : missing ") + (step ? "step" : "frame") +
                                      " index argument after " + quoted(name));
                return false;
            }
            int index = 0;
            if (!extractInt(argv[++i], index))
            {
                // Both options name the index a step index in this message.
                printCommandLineError("\tERROR : invalid step index argument after " + quoted(name));
                return false;
            }
            if (step)
            {
                options.m_stepIndices.push_back(index);
                options.m_hasStepFilter = true;
            }
            else
            {
                options.m_frameIndices.push_back(index);
                options.m_hasFrameFilter = true;
            }
        }
        else if (std::strcmp(arg, "-seq") == 0)
            options.m_parallel = false;
        else if (std::strcmp(arg, "-uniqueResultNames") == 0 || std::strcmp(arg, "-unique_result_names") == 0)
        {
            if (odbDirect)
            {
                printCommandLineError("\tERROR : option " + quoted("-unique_result_names") +
                                      " is not available for ODB files");
                return false;
            }
            options.m_uniqueResultNames = true;
        }
        else if (std::strcmp(arg, "-last_frame_per_step") == 0)
        {
            if (!odbDirect && !vdmodb)
            {
                printCommandLineError("\tERROR : option " + quoted("-last_frame_per_step") +
                                      " is only available for ODB files");
                return false;
            }
            options.m_lastStatePerGroup = true;
        }
        else if (std::strcmp(arg, "-last_state_per_group") == 0)
            options.m_lastStatePerGroup = true;
        else if (std::strcmp(arg, "-verbose") == 0)
            options.m_verbose = true;
        else if (std::strcmp(arg, "-surface_only") == 0)
            options.m_surfaceOnly = true;
        else if (std::strcmp(arg, "-vdmodb") == 0)
        {
            // Taken in the first pass.
        }
        else
        {
            printCommandLineError(std::string("\tERROR : unknown option ") + arg);
            return false;
        }
    }

    // The output is written over its name only when the conversion succeeds; it must never be
    // the file being read (the same name, or another name of the same file).
    const std::string inputBytes = bytesOf(options.m_inputFile);
    const std::string outputBytes = bytesOf(options.m_outputFile);
    if (inputBytes == outputBytes || qplatform::isSameFileUtf8(inputBytes.c_str(), outputBytes.c_str()))
    {
        printCommandLineError("\tERROR : output file " + outputBytes +
                              " is the input file; name another output file with " + quoted("-out"));
        return false;
    }
    // What can be known about the output before any work: a directory or another file that is
    // not a regular file under its name, a folder that is missing or takes no new file.
    std::string reason;
    if (!qplatform::checkOutputFileUtf8(outputBytes.c_str(), reason))
    {
        printCommandLineError("\tERROR : cannot write output file " + outputBytes + " : " + reason);
        return false;
    }

    printLine("Converting :\t" + inputBytes);
    for (const mor::Str& appendFile : options.m_appendFiles)
        printLine("           \t" + bytesOf(appendFile));
    if (!options.m_appendFiles.empty())
        printLine("");
    printLine("Output file :\t" + outputBytes, 3);
    return true;
}


// ---------------------------------------------------------------------------------------------
// Routes.

// The state ids to export, in export order: every state of the directory, or with
// -last_state_per_group each group's id followed by the id of its last state (the export writes
// a group id as an entry of its own). False when the data source has no state.
bool gatherStates(const Options& options, mor::ug::DataSource* dataSource, std::vector<int>& stateIds)
{
    stateIds.clear();
    mor::ug::DataSourceDirectory* directory = dataSource ? dataSource->directory() : nullptr;
    const std::vector<mor::ug::StateInfo> states =
        directory ? directory->stateInfos() : std::vector<mor::ug::StateInfo>();
    if (states.empty())
    {
        printLine("\tERROR : no states found. Can't gather states. ", 2);
        return false;
    }
    if (!options.lastStatePerGroup())
    {
        stateIds.reserve(states.size());
        for (const mor::ug::StateInfo& state : states)
            stateIds.push_back(state.id());
        return true;
    }
    const std::vector<mor::ug::StateGroupInfo> groups = directory->stateGroupInfos();
    if (groups.empty())
    {
        stateIds.push_back(states.back().id());
        return true;
    }
    for (const mor::ug::StateGroupInfo& group : groups)
    {
        if (group.stateCount() == 0)
            continue;
        stateIds.push_back(group.id());
        stateIds.push_back(group.stateId(group.stateCount() - 1));
    }
    return true;
}

namespace {

// The ids of the results whose names match a pattern (all of them without patterns).
std::vector<int> selectResults(const std::vector<mor::ug::ResultInfo>& results, const std::vector<mor::Str>& patterns)
{
    std::vector<int> ids;
    ids.reserve(results.size());
    for (const mor::ug::ResultInfo& result : results)
    {
        bool selected = patterns.empty();
        if (!selected)
        {
            const mor::Str name = result.name();
            for (const mor::Str& pattern : patterns)
            {
                if (name.matchesWildcard(pattern))
                {
                    selected = true;
                    break;
                }
            }
        }
        if (selected)
            ids.push_back(result.id());
    }
    return ids;
}

} // namespace

// The results to export: of the scalar, vector, displacement and symmetric tensor results, those
// whose whole name matches one of the -res patterns ('*' and '?', case-sensitive), or every one
// without patterns. A pattern that matches nothing is not reported.
bool buildStateSpecification(const Options& options, mor::ug::DataSource* dataSource, mor::ug::DataStateSpec* spec)
{
    GZN_ASSERT(spec);
    if (!spec)
        return false;
    const std::vector<mor::Str> patterns = options.resultPatterns();
    mor::ug::DataSourceDirectory* directory = dataSource ? dataSource->directory() : nullptr;
    if (!directory)
        return false;
    const std::vector<int> scalars = selectResults(directory->scalarResults(), patterns);
    const std::vector<int> vectors = selectResults(directory->vectorResults(), patterns);
    const std::vector<int> displacements = selectResults(directory->displacementResults(), patterns);
    const std::vector<int> tensors = selectResults(directory->symmetricTensorResults(), patterns);
    spec->setScalarResultIds(scalars);
    spec->setVectorResultIds(vectors);
    spec->setDisplacementResultIds(displacements);
    spec->setSymmetricTensorResultIds(tensors);
    return true;
}

namespace {

// Opens the input and its appended files, selects states and results and exports them.
int convertThroughDataSource(const Options& options, const mor::Str& name, mor::imp::cae::DataSourceCae* dataSource,
                             mor::Timer& timer)
{
    mor::ug::Error error;
    mor::imp::cae::DataSourceCae::readerSettings().setUniqueResultNames(options.uniqueResultNames());

    const bool opened = dataSource->open(name, &error);
    qplatform::endHeapWarmLead();
    if (!opened)
    {
        printLine("\tERROR : failed to open input file " + bytesOf(name));
        return 1;
    }
    for (const mor::Str& appendFile : options.appendFiles())
    {
        if (!dataSource->openSecondary(appendFile, &error))
        {
            printLine("\tERROR : failed to open append result file " + bytesOf(appendFile));
            return 1;
        }
    }
    // The output may never replace a file the conversion reads: besides the input, the readers
    // have now opened its companions (the members of a collection, result and part-tree files).
    const std::string outputBytes = bytesOf(options.outputFile());
    if (qplatform::wasOpenedForReadingUtf8(outputBytes.c_str()))
    {
        printCommandLineError("\tERROR : output file " + outputBytes +
                              " is a file the conversion reads; name another output file with " + quoted("-out"));
        printUsage();
        return 1;
    }

    std::vector<int> stateIds;
    if (!gatherStates(options, dataSource, stateIds))
    {
        printLine("\tERROR : failed to build state specification");
        return 1;
    }
    mor::ug::DataStateSpec spec;
    if (!buildStateSpecification(options, dataSource, &spec))
    {
        printLine("\tERROR : failed to build state specification");
        return 1;
    }

    bool exported = false;
    {
        mor::exp::ExportDataSourceQelm exporter(dataSource);
        exporter.setDirectBlockWriting(options.isSurfaceOnly());
        exported = exporter.exportStates(stateIds, spec, options.outputFile());
    }
    if (!exported)
    {
        printLine("\tERROR : failed to write output file " + bytesOf(options.outputFile()));
        return 1;
    }
    printLine("\nTime used for conversion : " + secondsText(timer.time()));
    return 0;
}

} // namespace

// The generic route through the reader registry.
int runGenericConversion(const Options& options, mor::Timer& timer)
{
    mor::Str name = options.inputFile();
    if (options.isVdmodb())
    {
        // The database is read through the reader kit's output-database bridge, after the upgrade
        // step of the direct route.
        int exitCode = 0;
        if (!upgradeOdbForGenericRoute(options, name, exitCode))
            return exitCode;
    }

    // From here on the layers below report only their error lines.
    gzn::LogManager::instance()->setLevelRecursive(gzn::String(), gzn::Logger::LEVEL_ERROR);

    mor::PtrRef<mor::imp::cae::DataSourceCae> dataSource(new mor::imp::cae::DataSourceCae(999));
    const int result = convertThroughDataSource(options, name, dataSource.get(), timer);
    // Releasing the data source releases every database of the data manager.
    dataSource.reset();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Start-up.

// Ctrl+C: the files being written are removed and the process ends at once with 130, so that
// an interrupted conversion never reports success nor leaves a partial output behind.
bool handleConsoleControl(int eventCode)
{
    if (eventCode == qplatform::CONSOLE_EVENT_INTERRUPT)
    {
        qplatform::removeInterruptCleanupFiles();
        qplatform::exitProcessNow(130);
    }
    return true;
}

namespace {

void printBanner()
{
    const std::string dashes(75, '-');
    printLine("");
    printLine(dashes);
    printLine(std::string("CAE files to Qelm converter - Version ") + mor::CONVERTER_VERSION_TEXT);
    printLine(std::string("TQR Version:  ") + mor::COMPONENT_VERSION_TEXT);
    printLine(mor::BANNER_CREDIT_LINE);
    printLine(dashes);
    printLine("");
}

bool startComponents()
{
    mor::PtrRef<mor::Instance> instance = mor::CoreComponent::initialize(mor::InitializationOptions());
    if (!mor::QelmComponent::initialize(instance.get()))
    {
        writeTo(stderr, "\tERROR : QelmComponent failed to initialize");
        lineEnds(stderr, 2);
        return false;
    }
    if (!mor::ImportCaeComponent::initialize(instance.get()))
    {
        printLine("\tERROR : ImportCaeComponent failed to initialize", 2);
        return false;
    }
    // The components hold their own references.
    instance.reset();
    // Output databases read through the reader kit ("-vdmodb") reach the output-database API
    // through its bridge.
    vdm_odbInstall();
    return true;
}

} // namespace

namespace {

int runConverter(int argc, char** argv)
{
    qplatform::keepFreedMemoryForReuse();
    const qplatform::HeapPageWarmer warmer;
    if (!qplatform::addConsoleControlHandler(handleConsoleControl))
    {
        writeTo(stdout, "\nERROR: Could not set control handler");
        std::fflush(stdout);
        return 1;
    }

    mor::Timer timer;
    printBanner();

    if (!startComponents())
    {
        printLine("ERROR : Quendor failed to initialize", 2);
        return -1;
    }

    mor::AppLogging::setAppLoggerName(mor::Str("mor.quendor"));

    Options options;
    if (!parseCommandLine(options, argc, argv))
    {
        printUsage();
        return 1;
    }
    if (options.isOdbDirect())
    {
        // That route reads its input as it converts: the heap grows as asked throughout.
        qplatform::endHeapWarmLead();
        return runOdbConversion(options);
    }
    return runGenericConversion(options, timer);
}

} // namespace

int main(int argc, char** argv)
{
#ifndef QUENDOR_MAIN_IN_PROCESS
    // Before anything allocates or starts a thread: the heap on huge pages where that is free.
    // (Not where main is called inside another program: that program would be run again.)
    qplatform::rerunWithHugePageHeap(argv);
#endif
    // Failures are reported by results; anything thrown all the same (memory exhausted, an
    // assertion under the throwing action) ends the run as a failure, never as a crash.
    try
    {
        return runConverter(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        printLine("\tERROR : out of memory", 2);
    }
    catch (const std::exception& e)
    {
        printLine(std::string("\tERROR : ") + e.what(), 2);
    }
    catch (...)
    {
        printLine("\tERROR : unexpected failure", 2);
    }
    return 1;
}
