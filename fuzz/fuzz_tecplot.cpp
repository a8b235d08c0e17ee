// Binary Tecplot files through the reader kit's Tecplot library. The input is one file: the
// library opens it (with double coordinates, double-precision results and face-based zones
// as standard shapes when the last byte asks for them), reads every dataset (the results
// from the positions kept at the open), takes the same file appended, reads again and
// closes; then the file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

void ReadAll(const std::string& path, int options)
{
    vdm_TecplotLib* lib = vdm_TecplotLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_TecplotLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_TECPLOTLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            vdm_DataFunAppend(df, path.c_str(), VDM_TECPLOTLIB_TYPE);
            if (vdm_DataFunError(df) == 0)
                fuzz::readAllDatasets(df); // the member's datasets on the shared connectivity
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_TecplotLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    static const bool registered = [] {
        vdm_TecplotLibPlexRegister();
        return true;
    }();
    (void)registered;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.plt", bytes);
    const std::string path = fuzz::scratchPath("m.plt");
    const int last = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(path, ((last & 1) ? VDM_TECPLOTLIB_OPT_DOUBLE : 0) | ((last & 2) ? VDM_TECPLOTLIB_OPT_DOUBLERESULTS : 0) |
                      ((last & 4) ? VDM_TECPLOTLIB_OPT_POLYSHAPES : 0));
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
