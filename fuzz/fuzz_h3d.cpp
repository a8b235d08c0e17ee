// H3D fixtures (platform/h3d/README.md) through the reader kit's H3D library and the H3D
// reader library's stand-in. The input is one fixture: the library opens it (with double
// coordinates when the last byte asks for it), reads every dataset, refuses it appended,
// enters every remeshed model and reads its datasets, and closes; then the file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/h3d/vdm_H3DLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

void ReadAll(const std::string& path, int options)
{
    vdm_H3DLib* lib = vdm_H3DLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_H3DLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_H3DLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            vdm_DataFunAppend(df, path.c_str(), VDM_H3DLIB_TYPE);
            vdm_DataFunError(df);
            // Every remeshed model: entered, read, left.
            int count = 0;
            vdm_DataFunGetNumDatasets(df, &count);
            for (int i = 0; i < count; ++i) {
                char name[256];
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = -1;
                vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
                if (type != 0)
                    continue;
                vdm_DataFunLibDataset(df, 1, i);
                if (vdm_DataFunError(df) == 0)
                    fuzz::readAllDatasets(df);
                vdm_DataFunLibDataset(df, 2, 0);
                vdm_DataFunError(df);
            }
        }
        vdm_DataFunError(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_H3DLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.h3d", bytes);
    const std::string path = fuzz::scratchPath("m.h3d");
    const int last = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(path, (last & 1) ? VDM_H3DLIB_OPT_DOUBLE : 0);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
