// OpenFOAM cases through the reader kit's OpenFOAM library and its file reader. The input is
// a set of named files (fuzz/FuzzSupport.h) placed into a case beside a valid controlDict by
// their names: "points", "faces", "owner", "neighbour", "boundary" and "cellZones" (and names
// beginning with them) into constant/polyMesh, "regionProperties" into constant, "table"
// into the case folder; a name "t<time>-<rest>" goes into that time directory ("t1-time"
// being its uniform/time, a mesh file its polyMesh), "set-<name>" into polyMesh/sets, "cloud-<name>" into a lagrangian
// cloud of time 0, and a leading "p<digit>-" puts the rest into that processor directory;
// any other name into the time directory 0. The library opens the case (with boundary face
// elements), every dataset is read, every remesh library entered and read; then every file
// is read by the file reader: its header, its tokens (with includes and references among the
// files), and after a count and "(" in a binary file the list's width probe and values, and
// a list skip after "List"; last the reader goes back to the data's start and reads on.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

// The most values one list read takes: the reader checks nothing against the caller's count
// beyond what it reads, so the target bounds its buffers as the library does by file size.
const int kMaxValues = 1 << 16;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool MeshFile(const std::string& name)
{
    for (const char* mesh : {"points", "faces", "owner", "neighbour", "boundary", "cellZones"})
        if (StartsWith(name, mesh))
            return true;
    return false;
}

// Where a file of that name goes, below the case folder.
std::string Place(std::string name)
{
    std::string prefix;
    if (name.size() > 3 && name[0] == 'p' && name[1] >= '0' && name[1] <= '9' && name[2] == '-') {
        prefix = std::string("processor") + name[1] + "/";
        name = name.substr(3);
    }
    if (MeshFile(name))
        return prefix + "constant/polyMesh/" + name;
    if (name == "regionProperties")
        return prefix + "constant/" + name;
    if (name == "table")
        return name;
    if (StartsWith(name, "set-") && name.size() > 4)
        return prefix + "constant/polyMesh/sets/" + name.substr(4);
    if (StartsWith(name, "cloud-") && name.size() > 6)
        return prefix + "0/lagrangian/cloud/" + name.substr(6);
    const std::size_t dash = name.find('-');
    if (name.size() > 1 && name[0] == 't' && dash != std::string::npos && dash > 1 && dash + 1 < name.size()) {
        const std::string time = name.substr(1, dash - 1);
        const std::string rest = name.substr(dash + 1);
        if (time.find_first_not_of("0123456789.e") == std::string::npos)
            return prefix + time + "/" + (rest == "time" ? "uniform/time" : MeshFile(rest) ? "polyMesh/" + rest : rest);
    }
    return prefix + "0/" + name;
}

void ReadFile(vdm_OpenFOAMLibio* io, const std::string& path, const std::string& caseDir)
{
    int format = 0, status = 0;
    float version = 0;
    char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioOpenHeader(io, nullptr, path.c_str(), &format, &version, cls, object, note, &offset, &unread,
                                &status, caseDir.c_str());
    if (status != 0)
        return;
    std::vector<int> labels(kMaxValues);
    std::vector<double> reals(kMaxValues);
    int width = -1, order = -1, scalar = -1, rule = 1;
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    char word[VDM_OPENFOAMLIBIO_WORD];
    long count = -1;
    for (int pass = 0; pass < 2; ++pass) {
        // Every call either moves on or ends the file; the bound keeps a fault from hanging.
        for (int n = 0; n < 200000; ++n) {
            int code = 0;
            vdm_OpenFOAMLibioGetToken(io, &code, message);
            if (code == VDM_OPENFOAM_TOKEN_END)
                break;
            if (code == VDM_OPENFOAM_TOKEN_WORD) {
                vdm_OpenFOAMLibioGetWord(io, word);
                if (std::strcmp(word, "List") == 0) {
                    vdm_OpenFOAMLibioSkipList(io);
                    count = -1;
                    continue;
                }
                char* end = nullptr;
                count = std::strtol(word, &end, 10);
                if (end == word || *end != '\0')
                    count = -1;
                continue;
            }
            if (code == VDM_OPENFOAM_TOKEN_LPAREN && format == VDM_OPENFOAM_BINARY && count >= 0) {
                const int m = count < kMaxValues ? static_cast<int>(count) : kMaxValues;
                vdm_OpenFOAMLibioProbeWidth(io, m, &scalar);
                if (scalar == 2 || (scalar == -1 && (m & 1))) {
                    vdm_OpenFOAMLibioDatad(io, nullptr, m, reals.data(), &order, &status);
                } else if (scalar == 1) {
                    vdm_OpenFOAMLibioDataf(io, nullptr, m, reinterpret_cast<float*>(reals.data()), &order, &status);
                } else {
                    vdm_OpenFOAMLibioDatai(io, nullptr, m, labels.data(), rule, &width, &order, &status);
                    rule = rule == 1 ? 2 : 1;
                }
            }
            count = -1;
        }
        vdm_OpenFOAMLibioSetPos(io, offset, unread, &status);
    }
    vdm_OpenFOAMLibioClose(io);
}

// Opens the case, reads every dataset, and enters, reads and leaves every remesh library.
void ReadCase(const std::string& caseDir, unsigned int options)
{
    vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_OpenFOAMLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, static_cast<int>(options));
        vdm_DataFunSetMode(df, 1, 1);
        vdm_DataFunOpen(df, 0, (caseDir + "/system/controlDict").c_str(), VDM_OPENFOAMLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            for (int i = 0; i < lib->numremesh && i < 4; ++i) {
                vdm_DataFunLibDataset(df, 1, lib->remeshindices[i]);
                if (vdm_DataFunError(df) == 0)
                    fuzz::readAllDatasets(df);
                vdm_DataFunLibDataset(df, 2, 0);
                vdm_DataFunError(df);
            }
            vdm_DataFunClose(df);
        }
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_OpenFOAMLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    vsy_ErrorSetHandler(Silent);
    const auto files = fuzz::splitNamedFiles(data, size);
    const std::string caseDir = fuzz::scratchPath("case");
    std::error_code ec;
    std::filesystem::remove_all(caseDir, ec);
    std::filesystem::create_directories(caseDir + "/system", ec);
    fuzz::writeScratchFile("case/system/controlDict",
                           "FoamFile { version 2.0; format ascii; class dictionary; object controlDict; }\n");
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size() && i < 24; ++i) {
        const std::string where = "case/" + Place(files[i].first);
        std::filesystem::create_directories(std::filesystem::path(fuzz::scratchPath(where)).parent_path(), ec);
        fuzz::writeScratchFile(where, files[i].second);
        paths.push_back(fuzz::scratchPath(where));
    }

    ReadCase(caseDir, VDM_OPENFOAMLIB_OPT_BOUNDARY);
    ReadCase(caseDir, VDM_OPENFOAMLIB_OPT_BOUNDARY | VDM_OPENFOAMLIB_OPT_PROCAPART | VDM_OPENFOAMLIB_OPT_DOUBLE |
                          VDM_OPENFOAMLIB_OPT_DOUBLERESULTS);
    vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
    if (io) {
        for (const std::string& path : paths)
            ReadFile(io, path, caseDir);
        vdm_OpenFOAMLibioEnd(io);
    }
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
