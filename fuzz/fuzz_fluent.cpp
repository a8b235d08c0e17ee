// Fluent case, mesh and data files through the reader kit's Fluent library and its section
// reader. The input is one file: the section reader walks it section by section (each
// section's index, header and the first values of its body in the section's encoding, then
// a skip to its end, and back to a remembered position), the library opens it (with double
// coordinates, boundary-face elements and double-precision results when the last byte asks
// for them), reads every dataset (results of its data-field sections among them), takes the
// same file appended as a data file, reads again and closes; then the file goes through the
// whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

// Every section's index, up to eight header values, the body's first 64 values; at most a
// bounded number of sections, as a hostile file may hold any number.
void Walk(const std::string& path)
{
    vdm_FLUENTLibio* io = vdm_FLUENTLibioBegin();
    if (!io)
        return;
    int status = 0;
    vdm_FLUENTLibioOpen(io, path.c_str(), &status);
    std::int64_t second = -1;
    for (int section = 0; section < 4096 && io->file; ++section) {
        if (io->level != 0)
            break;
        std::int64_t at = 0;
        vdm_FLUENTLibioGetPos(io, &at);
        if (section == 1)
            second = at;
        vdm_FLUENTLibioSetMode(io, 1);
        vdm_FLUENTLibioStart(io, &status);
        if (status != 1)
            break;
        int index = 0, value = 0;
        vdm_FLUENTLibioDatai(io, &index, &status);
        if (status != 1 || io->level != 1)
            continue;
        const int binary = index >= 3000 ? 4 : index >= 2000 ? 3 : 0;
        vdm_FLUENTLibioSetMode(io, 2);
        vdm_FLUENTLibioStart(io, &status);
        for (int k = 0; k < 8 && status == 1 && io->level == 2; ++k)
            vdm_FLUENTLibioDatai(io, &value, &status);
        while (io->level > 1 && status != 2)
            vdm_FLUENTLibioSkip(io, &status);
        if (io->level == 1) {
            vdm_FLUENTLibioSetMode(io, binary ? binary : 2);
            vdm_FLUENTLibioStart(io, &status);
            int values[64];
            double real = 0;
            char text[VDM_FLUENTLIBIO_TOKEN];
            if (status == 1) {
                vdm_FLUENTLibioDataiv(io, 32, values, &status);
                vdm_FLUENTLibioDatad(io, &real, &status);
                vdm_FLUENTLibioSkipBinary(io, 1, 4);
                vdm_FLUENTLibioDatac(io, text, &status);
            }
            vdm_FLUENTLibioSetMode(io, binary ? binary : 1);
            while (io->level > 0 && status != 2)
                vdm_FLUENTLibioSkip(io, &status);
        }
    }
    if (second >= 0) {
        vdm_FLUENTLibioSetPos(io, second);
        vdm_FLUENTLibioSetMode(io, 1);
        vdm_FLUENTLibioStart(io, &status);
        char text[VDM_FLUENTLIBIO_TOKEN];
        vdm_FLUENTLibioDatac(io, text, &status);
    }
    vdm_FLUENTLibioClose(io);
    vdm_FLUENTLibioReopen(io);
    vdm_FLUENTLibioEnd(io);
}

// Opens the file, reads every dataset, appends the file as a data file, reads every dataset
// again (the member's among them) and closes.
void ReadAll(const std::string& path, int options)
{
    vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_FLUENTLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, 1);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_FLUENTLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            vdm_DataFunAppend(df, path.c_str(), VDM_FLUENTLIB_TYPE);
            if (vdm_DataFunError(df) == 0)
                fuzz::readAllDatasets(df); // the data file member's results as well
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_FLUENTLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    static const bool registered = [] {
        vdm_FLUENTLibPlexRegister();
        return true;
    }();
    (void)registered;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.cas", bytes);
    const std::string path = fuzz::scratchPath("m.cas");
    const int last = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    Walk(path);
    ReadAll(path, ((last & 1) ? VDM_FLUENTLIB_OPT_DOUBLE : 0) | ((last & 2) ? VDM_FLUENTLIB_OPT_BOUNDARY : 0) |
                      ((last & 4) ? VDM_FLUENTLIB_OPT_DOUBLERESULTS : 0));
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
