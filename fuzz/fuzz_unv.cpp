// I-DEAS universal files (text and binary) through the reader kit's universal-file library:
// the file is opened and every dataset read (the model, its systems, units, colours and
// groups); then a text file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

// Opens the file and reads every dataset.
void ReadAll(const std::string& path, int options)
{
    vdm_SDRCLib* lib = vdm_SDRCLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_SDRCLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, 1);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
        if (vdm_DataFunError(df) == 0)
            fuzz::readAllDatasets(df);
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_SDRCLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.unv", bytes);
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(fuzz::scratchPath("m.unv"), size > 0 && (data[0] & 1) ? VDM_SDRCLIB_OPT_DOUBLE : 0);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(fuzz::scratchPath("m.unv"));
    return 0;
}
