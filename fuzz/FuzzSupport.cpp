/*
 * Support code shared by the fuzz targets. It keeps a scratch folder per process, on /dev/shm when
 * that is a folder and /tmp otherwise, and splits one input into several files, optionally named
 * by their first line. It also places study files into a folder tree, starts the components once,
 * reads every dataset through a vdm_DataFun and runs one whole conversion to a .qelm file. convert
 * calls startOnce itself. clearScratch runs between inputs, and the exit handler registered by
 * startOnce clears the folder and removes it.
 */
#include "fuzz/FuzzSupport.h"

#include "LibCore/gznLogManager.h"
#include "MorCore/CoreComponent.h"
#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorCore/values/DataStateSpec.h"
#include "MorImportCae/DataSourceCae.h"
#include "MorImportCae/ImportCaeComponent.h"
#include "MorQelm/ExportDataSourceQelm.h"
#include "MorQelm/QelmComponent.h"
#include "MorUnstructGrid/DataSourceDirectory.h"
#include "MorUnstructGrid/model/ResultInfo.h"
#include "platform/os/qpFile.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_System.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

const char* const kFileSeparator = "\n--8<--\n";

void placeStudyFile(const std::string& name, const std::string& bytes)
{
    // The target folder follows the name. "x.rpt" goes to bracket/x.rpt and "step0001_a.dat" to
    // bracket/static1/step0001/a.dat. A name with no special suffix or prefix goes to
    // bracket/static1.
    const std::string study = scratchPath("bracket");
    std::string folder = study + "/static1";
    std::string file = name;
    const std::size_t n = name.size();
    // The length check comes first because compare throws std::out_of_range when the position
    // passes the end of a shorter name.
    if (n >= 4 && (name.compare(n - 4, 4, ".rpt") == 0 || name.compare(n - 4, 4, ".pnu") == 0)) {
        folder = study;
    } else if (name.rfind("step0001_", 0) == 0) {
        folder += "/step0001";
        file = name.substr(9);
    } else if (name.rfind("rms_", 0) == 0) {
        folder += "/rms";
        file = name.substr(4);
    }
    // A bare prefix such as "rms_" leaves no file name after stripping, so nothing is written.
    if (file.empty())
        return;
    // The error_code overload keeps an existing or uncreatable folder from throwing. A failed
    // write then goes unnoticed.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream(folder + "/" + file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> splitFiles(const std::uint8_t* data, std::size_t size)
{
    // The last piece is always pushed. An empty input therefore gives one empty file, and a
    // trailing separator gives a final empty file. For example, "a\n--8<--\nb" gives {"a", "b"}.
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string separator(kFileSeparator);
    std::vector<std::string> files;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t at = all.find(separator, start);
        if (at == std::string::npos)
            break;
        files.push_back(all.substr(start, at - start));
        start = at + separator.size();
    }
    files.push_back(all.substr(start));
    return files;
}

std::vector<std::pair<std::string, std::string>> splitNamedFiles(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const std::string& file : splitFiles(data, size))
    {
        // With no newline, the whole file is taken as its name and the contents are empty.
        const std::size_t end = file.find('\n');
        const std::string line = file.substr(0, end);
        std::string name;
        for (char c : line)
        {
            const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '.' || c == '_' || c == '-';
            // No '/' survives, so each name is a single path component. Kept characters past the
            // 64th are dropped.
            if (kept && name.size() < 64)
                name += c;
        }
        // "." and ".." would name folders, so they are replaced by "f" plus the file's index.
        // Duplicate names are not made unique, and the later write overwrites the earlier one.
        if (name.empty() || name == "." || name == "..")
            name = "f" + std::to_string(named.size());
        named.emplace_back(name, end == std::string::npos ? std::string() : file.substr(end + 1));
    }
    return named;
}

const std::string& scratchFolder()
{
    // This is built on first use only. The pid in the name keeps parallel fuzzing processes apart.
    // A failing mkdir, for example when the folder already exists, is ignored.
    static const std::string folder = [] {
        struct stat st;
        const std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        const std::string dir = base + "/quendor-fuzz-" + std::to_string(static_cast<long>(getpid()));
        mkdir(dir.c_str(), 0700);
        return dir;
    }();
    return folder;
}

std::string scratchPath(const std::string& name)
{
    return scratchFolder() + "/" + name;
}

void clearScratch()
{
    // Names are gathered first and unlinked after closedir, so the folder is not changed while it
    // is being read.
    DIR* d = opendir(scratchFolder().c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
    {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : names)
        unlink(scratchPath(name).c_str());
    // Nor are the files read by the previous input remembered (every input would otherwise
    // leave memory behind, and libFuzzer would look for leaks after each one).
    qplatform::forgetFilesOpenedForReading();
}

void writeScratchFile(const std::string& name, const std::string& bytes)
{
    // Aborting stops the fuzzer rather than running an input against a file that was never
    // written.
    std::FILE* f = std::fopen(scratchPath(name).c_str(), "wb");
    if (!f)
        std::abort();
    // Empty contents still create an empty file.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void startOnce()
{
    static const bool started = [] {
        // Being static, the core instance lives to the end of the process. A failure to initialise
        // either component aborts.
        static mor::PtrRef<mor::Instance> core = mor::CoreComponent::initialize(mor::InitializationOptions());
        if (!mor::QelmComponent::initialize(core.get()) || !mor::ImportCaeComponent::initialize(core.get()))
            std::abort();
        const char* log = std::getenv("QUENDOR_FUZZ_LOG");
        // Any non-empty value other than "0" keeps error-level logging.
        const bool keep = log && *log && std::strcmp(log, "0") != 0;
        gzn::LogManager::instance()->setLevelRecursive(gzn::String(),
                                                       keep ? gzn::Logger::LEVEL_ERROR : gzn::Logger::LEVEL_OFF);
        scratchFolder();  // made before the exit handler, so that it outlives it
        std::atexit([] {
            clearScratch();
            rmdir(scratchFolder().c_str());
        });
        return true;
    }();
    (void)started;
}

namespace {

std::vector<int> idsOf(const std::vector<mor::ug::ResultInfo>& results)
{
    std::vector<int> ids;
    ids.reserve(results.size());
    for (const mor::ug::ResultInfo& r : results)
        ids.push_back(r.id());
    return ids;
}

} // namespace

// For each dataset, the size is inquired, the values are read into a zeroed buffer and then every
// attribute is read. The call to vdm_DataFunError after each dataset clears its error, so one
// failing dataset does not stop the next ones.
void readAllDatasets(vdm_DataFun* df)
{
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    std::vector<unsigned char> values;
    for (int d = 0; d < count; ++d) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
        int width = 0;
        // Type 0 leaves the width at 0, so only the 16 spare bytes are allocated.
        if (type != 0)
            vsy_DataTypeSize(type, &width);
        // For example, a length of 10 with 8-byte values gives 96 bytes.
        values.assign(static_cast<std::size_t>(length * width) + 16, 0);
        vdm_DataFunReadDataset(df, d, values.data());
        int natt = 0;
        vdm_DataFunGetNumAttributes(df, d, &natt);
        for (int a = 0; a < natt; ++a) {
            unsigned char value[VDM_LIBRARY_NAME];
            vdm_DataFunGetAttValue(df, d, a, value);
        }
        vdm_DataFunError(df);
    }
}

// This fails when the primary file or any appended one does not open, when there is no directory,
// or when there are no states. Otherwise every state is exported with all scalar, vector,
// displacement and symmetric-tensor results.
bool convert(const std::string& inputPath, const std::vector<std::string>& appended)
{
    startOnce();
    mor::PtrRef<mor::imp::cae::DataSourceCae> source(new mor::imp::cae::DataSourceCae(999));
    mor::ug::Error error;
    if (!source->open(mor::Str(inputPath.c_str()), &error))
        return false;
    for (const std::string& path : appended)
        if (!source->openSecondary(mor::Str(path.c_str()), &error))
            return false;
    mor::ug::DataSourceDirectory* directory = source->directory();
    if (!directory)
        return false;
    std::vector<int> states;
    for (const mor::ug::StateInfo& state : directory->stateInfos())
        states.push_back(state.id());
    if (states.empty())
        return false;
    mor::ug::DataStateSpec spec;
    spec.setScalarResultIds(idsOf(directory->scalarResults()));
    spec.setVectorResultIds(idsOf(directory->vectorResults()));
    spec.setDisplacementResultIds(idsOf(directory->displacementResults()));
    spec.setSymmetricTensorResultIds(idsOf(directory->symmetricTensorResults()));
    bool written = false;
    {
        mor::exp::ExportDataSourceQelm exporter(source.get());
        written = exporter.exportStates(states, spec, mor::Str(scratchPath("out.qelm").c_str()));
    }
    source.reset();
    return written;
}

} // namespace fuzz
