// PLOT3D grid and solution files through the reader kit's PLOT3D library. The input holds a
// grid file and, after the separator line, a solution file (without one the grid is taken
// as its own solution): the library opens the grid (coordinates in double precision when bit
// 1 of the last byte asks for it, the grid read plane by plane when bit 2 does), reads every
// dataset, appends the solution through the multiplexer and a STAR-CCM+ data base (whose
// front always refuses), reads every dataset again and closes. Only crashes, hangs and leaks
// are findings.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/formats/starccm/vdm_STARCCMLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

void ReadAll(const std::string& grid, const std::string& solution, int options, bool planes)
{
    vdm_PLOT3DLib* lib = vdm_PLOT3DLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_PLOT3DLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        if (planes)
            vdm_PLOT3DLibSetLayout(lib, VDM_PLOT3D_PLANES);
        vdm_DataFunOpen(df, 0, grid.c_str(), VDM_PLOT3DLIB_GRID);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            vdm_DataFunAppend(df, solution.c_str(), VDM_PLOT3DLIB_SOLUTION);
            vdm_DataFunError(df);
            vdm_DataFunAppend(df, solution.c_str(), VDM_STARCCMLIB_TYPE);
            vdm_DataFunError(df);
            fuzz::readAllDatasets(df);
            int state = 0;
            vdm_DataFunGetInteger(df, 1, &state);
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_PLOT3DLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    static const bool registered = [] {
        vdm_PLOT3DLibPlexRegister();
        vdm_STARCCMLibPlexRegister();
        return true;
    }();
    (void)registered;
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    fuzz::writeScratchFile("g.xyz", files[0]);
    fuzz::writeScratchFile("s.q", files.size() > 1 ? files[1] : files[0]);
    const int last = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(fuzz::scratchPath("g.xyz"), fuzz::scratchPath("s.q"), (last & 1) ? VDM_PLOT3DLIB_OPT_DOUBLE : 0,
            (last & 2) != 0);
    vsy_ErrorSetHandler(previous);
    return 0;
}
