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

#include "platform/os/qpConsoleControl.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpOutputFile.h"
#include "platform/os/qpProcess.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <locale>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Console lines. A line end is a newline followed by a flush, so that every line is out before
// the next step (and before an interrupt can end the process).

namespace {

// The bytes of a text as the user wrote them (file names round-trip exactly; see qpFileNames.h).
std::string bytesOf(const mor::Str& text)
{
    return qplatform::encodeFileNameUtf8(text.toStdWString());
}

void writeTo(std::FILE* stream, const std::string& text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stream);
}

void lineEnds(std::FILE* stream, int count)
{
    for (int i = 0; i < count; ++i)
    {
        std::fputc('\n', stream);
        std::fflush(stream);
    }
}

void printLine(const std::string& text, int lineEndCount = 1)
{
    writeTo(stdout, text);
    lineEnds(stdout, lineEndCount);
}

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
// The option record.

class Options
{
public:
    const mor::Str& inputFile() const { return m_inputFile; }
    const std::vector<mor::Str>& appendFiles() const { return m_appendFiles; }
    const mor::Str& outputFile() const { return m_outputFile; }
    bool isOdbDirect() const { return m_odbDirect; }
    bool isVdmodb() const { return m_vdmodb; }
    bool uniqueResultNames() const { return m_uniqueResultNames; }
    bool isSilent() const { return m_silent; }
    bool isUpgradeOnly() const { return m_upgradeOnly; }
    bool hasResultFilter() const { return m_hasResultFilter; }
    bool hasStepFilter() const { return m_hasStepFilter; }
    bool hasFrameFilter() const { return m_hasFrameFilter; }
    bool isParallel() const { return m_parallel; }
    bool lastStatePerGroup() const { return m_lastStatePerGroup; }
    bool isVerbose() const { return m_verbose; }
    bool isSurfaceOnly() const { return m_surfaceOnly; }
    const std::vector<mor::Str>& resultPatterns() const { return m_resultPatterns; }
    const std::vector<int>& stepIndices() const { return m_stepIndices; }
    const std::vector<int>& frameIndices() const { return m_frameIndices; }

    // Stores the two route flags and clears every other flag and list; the file names stay.
    void resetOptions(bool odbDirect, bool vdmodb)
    {
        m_odbDirect = odbDirect;
        m_vdmodb = vdmodb;
        m_uniqueResultNames = false;
        m_silent = false;
        m_upgradeOnly = false;
        m_hasResultFilter = false;
        m_hasStepFilter = false;
        m_hasFrameFilter = false;
        m_parallel = odbDirect;
        m_lastStatePerGroup = false;
        m_verbose = false;
        m_surfaceOnly = false;
        m_resultPatterns.clear();
        m_stepIndices.clear();
        m_frameIndices.clear();
    }

private:
    friend bool parseCommandLine(Options& options, int argc, char** argv);

    mor::Str m_inputFile;
    std::vector<mor::Str> m_appendFiles;
    mor::Str m_outputFile;
    bool m_odbDirect = false;
    bool m_vdmodb = false;
    bool m_uniqueResultNames = false;
    bool m_silent = false;
    bool m_upgradeOnly = false;
    bool m_hasResultFilter = false;
    bool m_hasStepFilter = false;
    bool m_hasFrameFilter = false;
    bool m_parallel = false;
    bool m_lastStatePerGroup = false;
    bool m_verbose = false;
    bool m_surfaceOnly = false;
    std::vector<mor::Str> m_resultPatterns;
    std::vector<int> m_stepIndices;
    std::vector<int> m_frameIndices;
};

// ---------------------------------------------------------------------------------------------
// Path helpers. Both '\\' and '/' separate folders; the later of the two ends the folder part.

namespace {

const std::size_t NPOS = std::wstring::npos;

std::size_t lastSeparator(const std::wstring& path)
{
    return path.find_last_of(L"\\/");
}

std::wstring withoutQuotes(std::wstring text)
{
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t c : text)
    {
        if (c != L'"')
            result.push_back(c);
    }
    return result;
}

} // namespace

// The file-name part of a path (double quotes removed); without keepExtension cut before its last '.'.
mor::Str fileName(const mor::Str& path, bool keepExtension)
{
    const std::wstring p = path.toStdWString();
    const std::size_t separator = lastSeparator(p);
    std::wstring name = withoutQuotes(separator == NPOS ? p : p.substr(separator + 1));
    if (!keepExtension)
    {
        const std::size_t dot = name.rfind(L'.');
        if (dot != NPOS)
            name.erase(dot);
    }
    return mor::Str(name);
}

// The extension of the file-name part, from its last '.' on (dot included); empty without one.
mor::Str fileExtension(const mor::Str& path)
{
    const std::wstring name = fileName(path, true).toStdWString();
    const std::size_t dot = name.rfind(L'.');
    return dot == NPOS ? mor::Str() : mor::Str(name.substr(dot));
}

// The folder part of a path (double quotes removed), with its separator when asked; without any
// separator: empty, or "./" (here) when the separator is asked for.
mor::Str directoryOf(const mor::Str& path, bool withSeparator)
{
    const std::wstring p = path.toStdWString();
    const std::size_t separator = lastSeparator(p);
    if (separator == NPOS)
        return withSeparator ? mor::Str("./") : mor::Str();
    return mor::Str(withoutQuotes(p.substr(0, withSeparator ? separator + 1 : separator)));
}

bool fileExists(const mor::Str& path)
{
    return qplatform::fileExistsUtf8(bytesOf(path).c_str());
}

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

void printUsage()
{
    static const char* const lines[] = {
        "Usage : Quendor CAE_file",
        "[-out Qelm_file]",
        "[-res result_name]",
        "[-vdmodb]",
        "[-append CAE_result_file]",
        "[-upgrade]",
        "[-silent]",
        "[-geo]",
        "[-step step_index]",
        "[-unique_result_names]",
        "[-last_frame_per_step]",
        "[-surface_only]",
        "",
        "Options",
        "",
        "-out                   : [All formats] Specify the Qelm output file. By default, the file name is the same "
        "as the input file with a .qelm extension",
        "-res                   : [All formats] Adds a result to be stored. Multiple occurrences of the option are "
        "handled, to allow selective storing of more than one result. Wildcards are accepted.\nCan be used any number "
        "of times.",
        "-last_state_per_group  : [All formats] Only the last state of each state group (usually a load case) will be "
        "stored",
        "-surface_only          : [All formats] Export skinned model - only surface data will be stored.",
        "",
        "-unique_result_names   : [All formats except ODB without -vdmodb] If results have same names, a suffix will "
        "be added indicating their result mapping [N],[E] or [EN] for nodes, elements and element-nodes",
        "-append                : [All formats except ODB without -vdmodb] For readers that store geometry and "
        "results in separate files, this option allows to specify a result file that will be appended to the "
        "model.\nCan be used any number of times.",
        "",
        "-upgrade               : [ODB only]    Only perform an upgrade to the latest version of Abaqus ODB API",
        "-silent_upgrade        : [ODB only]    Run upgrade silently. Upgrade will be performed if necessary.",
        "",
        "-geo                   : [ODB without -vdmodb option] Only geometry will be stored (no results), unless "
        "specific results are added with the \"-res\" option",
        "-step                  : [ODB without -vdmodb option] Adds a step to be stored. If none are provided, all "
        "steps will be stored. Multiple occurrences of the option are handled, to allow selective storing of more "
        "than one step",
        "-frame                 : [ODB without -vdmodb option] Adds a frame to be stored in every stored step. If "
        "none are provided, all frames will be stored. Multiple occurrences of the option are handled, to allow "
        "selective storing of more than one frame per step",
        "-last_frame_per_step   : [ODB without -vdmodb option] Only the last frame of each step will be stored (same "
        "as -last_state_per_group, but using ODB wording)",
        "",
    };
    for (const char* line : lines)
        printLine(line);
}

// ---------------------------------------------------------------------------------------------
// Routes.

// The direct Abaqus output-database route.
int runOdbConversion(const Options& options)
{
    printCommandLineError("\tERROR : the direct conversion of ODB files is not yet available");
    return 1;
}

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

// Seconds as the default floating-point output writes them (six significant digits), in the
// C locale.
std::string secondsText(double seconds)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << seconds;
    return text.str();
}

// Opens the input and its appended files, selects states and results and exports them.
int convertThroughDataSource(const Options& options, const mor::Str& name, mor::imp::cae::DataSourceCae* dataSource,
                             mor::Timer& timer)
{
    mor::ug::Error error;
    mor::imp::cae::DataSourceCae::readerSettings().setUniqueResultNames(options.uniqueResultNames());

    if (!dataSource->open(name, &error))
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
    const mor::Str name = options.inputFile();
    if (options.isVdmodb())
    {
        // Reading output databases through the reader kit needs the upgrade step of the direct
        // route first, which this build does not have yet.
        printLine("\tERROR : the conversion of ODB files with " + quoted("-vdmodb") + " is not yet available", 2);
        return 1;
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
    return true;
}

} // namespace

namespace {

int runConverter(int argc, char** argv)
{
    qplatform::keepLargeBlocksForReuse();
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
        return runOdbConversion(options);
    return runGenericConversion(options, timer);
}

} // namespace

int main(int argc, char** argv)
{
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
