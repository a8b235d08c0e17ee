// FEMAP neutral files through the reader kit's FEMAP library: the file is opened and every
// dataset read (the model, its systems, sets, constraint cases, sections and the results
// from their data lines); then the file goes through the whole conversion. The first byte
// of the input picks the options (double coordinates, complex pairs as one dataset) and the
// undefined mode.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/femap/vdm_FEMAPLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

void ReadAll(const std::string& path, int options, int fill)
{
    vdm_FEMAPLib* lib = vdm_FEMAPLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_FEMAPLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, fill);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_FEMAPLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            fuzz::readAllDatasets(df); // values are read again from the file
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_FEMAPLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.neu", bytes);
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    const int pick = size > 0 ? data[0] : 0;
    const int options = ((pick & 1) ? VDM_FEMAPLIB_OPT_DOUBLE : 0) | ((pick & 2) ? VDM_FEMAPLIB_OPT_COMPLEX : 0);
    ReadAll(fuzz::scratchPath("m.neu"), options, (pick & 4) ? 0 : 1);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(fuzz::scratchPath("m.neu"));
    return 0;
}
