// Marc post files (formatted, binary stream, binary records, either byte order) through the
// reader kit's Marc library: the input's files become a job ("job.t16" and, for a job split
// over several files, "1job.t16", "2job.t16", ...); the job is opened, every dataset of the
// library and of each remesh section read, and the first file goes through the whole
// conversion. The first byte of the input picks the options (double coordinates,
// integration-point datasets, complex results as one, fixed extrapolation factors) and the
// fill mode.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

void ReadAll(const std::string& path, int options, int fill)
{
    vdm_MarcLib* lib = vdm_MarcLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_MarcLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, fill);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_MARCLIB_TYPE);
        vdm_DataFunError(df);
        if (lib->openformat != 0) {
            fuzz::readAllDatasets(df);
            // Every remesh section: entered, read, left.
            for (int k = 0; k < lib->numsubs; ++k) {
                vdm_DataFunLibDataset(df, 1, lib->subindices[k]);
                vdm_DataFunError(df);
                fuzz::readAllDatasets(df);
                vdm_DataFunLibDataset(df, 3, 0);
                vdm_DataFunError(df);
            }
            vdm_DataFunClose(df);
        }
        vdm_DataFunError(df);
    }
    vdm_MarcLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    // The first file's first byte picks the options; the rest is the file.
    const int pick = !files.empty() && !files[0].empty() ? static_cast<unsigned char>(files[0][0]) : 0;
    for (std::size_t i = 0; i < files.size() && i < 8; ++i) {
        const std::string name = i == 0 ? "job.t16" : std::to_string(i) + "job.t16";
        fuzz::writeScratchFile(name, i == 0 && !files[0].empty() ? files[0].substr(1) : files[i]);
    }
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    const int options = ((pick & 1) ? VDM_MARCLIB_OPT_DOUBLE : 0) | ((pick & 2) ? VDM_MARCLIB_OPT_POINTS : 0) |
                        ((pick & 8) ? VDM_MARCLIB_OPT_COMPLEX : 0) | ((pick & 16) ? VDM_MARCLIB_OPT_NODALSTRESS : 0);
    ReadAll(fuzz::scratchPath("job.t16"), options, (pick & 4) ? 0 : 1);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(fuzz::scratchPath("job.t16"));
    return 0;
}
