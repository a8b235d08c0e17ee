// Mechanica design studies through the reader kit's Mechanica library: the input's named
// files (see splitNamedFiles) make one study folder "bracket" with the analysis "static1":
// the report (.rpt) and p-element file (.pnu) go to the study folder, every other file to
// the analysis folder, a name beginning "step0001_" or "rms_" into that sub-folder of it.
// The analysis's .neu is opened and every dataset read. The first byte of the first file's
// contents picks the options (double coordinates) and the undefined fill.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/mechanica/vdm_RASLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    std::error_code ignored;
    std::filesystem::remove_all(fuzz::scratchPath("bracket"), ignored);
    const auto files = fuzz::splitNamedFiles(data, size);
    for (const auto& f : files)
        fuzz::placeStudyFile(f.first, f.second);
    const int pick = !files.empty() && !files[0].second.empty() ? static_cast<unsigned char>(files[0].second[0]) : 0;

    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    vdm_RASLib* lib = vdm_RASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_RASLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, (pick & 1) ? VDM_RASLIB_OPT_DOUBLE : 0);
        vdm_DataFunSetMode(df, 1, (pick & 2) ? 1 : 0);
        const std::string path = fuzz::scratchPath("bracket") + "/static1/bracket.neu";
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_RASLIB_TYPE);
        if (vdm_DataFunError(df) == 0)
            fuzz::readAllDatasets(df);
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_RASLibEnd(lib);
    vdm_DataFunEnd(df);
    vsy_ErrorSetHandler(previous);
    return 0;
}
