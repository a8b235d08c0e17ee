// Patran neutral files and result files through the reader kit's Patran library. The input
// holds a neutral file and, after the separator lines, a nodal and an element result file
// (without them the neutral file is taken for both): the library opens the neutral file
// (coordinates in double precision when the last byte asks for it), reads every dataset,
// appends the nodal file through the multiplexer, reads every dataset again, then a second
// library reads the element file on the first one's model. Only crashes, hangs and leaks
// are findings.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

void ReadElemental(vis_Connect* connect, const std::string& path)
{
    vdm_PatLib* lib = vdm_PatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_PatLibDataFun(lib, df);
        lib->resultkind = 3; // the element reader
        vdm_DataFunSetConnect(df, connect);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_PATLIB_RESULT);
        if (vdm_DataFunError(df) == 0)
            fuzz::readAllDatasets(df);
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_PatLibEnd(lib);
}

void ReadAll(const std::string& neutral, const std::string& nodal, const std::string& elemental, int options)
{
    vdm_PatLib* lib = vdm_PatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_PatLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunOpen(df, 0, neutral.c_str(), VDM_PATLIB_NEUTRAL);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            vdm_DataFunAppend(df, nodal.c_str(), VDM_PATLIB_RESULT);
            vdm_DataFunError(df);
            fuzz::readAllDatasets(df);
            ReadElemental(lib->connect, elemental);
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_PatLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    static const bool registered = [] {
        vdm_PatLibPlexRegister();
        return true;
    }();
    (void)registered;
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    fuzz::writeScratchFile("m.out", files[0]);
    fuzz::writeScratchFile("r.nod", files.size() > 1 ? files[1] : files[0]);
    fuzz::writeScratchFile("r.ele", files.size() > 2 ? files[2] : files[0]);
    const int last = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(fuzz::scratchPath("m.out"), fuzz::scratchPath("r.nod"), fuzz::scratchPath("r.ele"),
            (last & 1) ? VDM_PATLIB_OPT_DOUBLE : 0);
    vsy_ErrorSetHandler(previous);
    return 0;
}
