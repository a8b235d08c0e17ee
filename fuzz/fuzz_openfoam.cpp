// OpenFOAM cases through the reader kit's OpenFOAM library and its file reader. The input is
// a set of named files (fuzz/FuzzSupport.h); each is written into a case beside a valid
// controlDict, the first one also into constant/polyMesh, and "regionProperties" into
// constant. The library opens and scans the case; then every file is read by the file
// reader: its header, its tokens (with includes and references among the files), and after
// a count and "(" in a binary file the list's width probe and values, and a list skip after
// "List"; last the reader goes back to the data's start and reads on from there.
#include "fuzz/FuzzSupport.h"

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
    for (const char* dir : {"/system", "/0", "/constant/polyMesh"})
        std::filesystem::create_directories(caseDir + dir, ec);
    fuzz::writeScratchFile("case/system/controlDict",
                           "FoamFile { version 2.0; format ascii; class dictionary; object controlDict; }\n");
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size() && i < 16; ++i) {
        const std::string& name = files[i].first;
        const std::string where = name == "regionProperties" ? "case/constant/" : "case/0/";
        fuzz::writeScratchFile(where + name, files[i].second);
        paths.push_back(fuzz::scratchPath(where + name));
        if (i == 0) {
            fuzz::writeScratchFile("case/constant/polyMesh/" + name, files[i].second);
            paths.push_back(fuzz::scratchPath("case/constant/polyMesh/" + name));
        }
    }

    vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
    if (lib) {
        vdm_OpenFOAMLibOpen(lib, 0, (caseDir + "/system/controlDict").c_str(), VDM_OPENFOAMLIB_TYPE);
        if (lib->opentype != 0)
            vdm_OpenFOAMLibClose(lib);
        vdm_OpenFOAMLibEnd(lib);
    }
    vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
    if (io) {
        for (const std::string& path : paths)
            ReadFile(io, path, caseDir);
        vdm_OpenFOAMLibioEnd(io);
    }
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
