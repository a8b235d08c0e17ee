// Native dataset files through the reader kit's native library: the file is opened for
// reading and every dataset's values and attributes are read; then a copy is opened for
// update, where a dataset is defined and written, an attribute added and the file updated,
// so that the free list, the chains and the tables the file declares are walked and changed.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

void Run(const std::string& path, int status)
{
    vdm_NatLib* lib = vdm_NatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_NatLibDataFun(lib, df);
        vdm_DataFunSetStatus(df, status);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_LIBRARY_NATIVE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            if (status == VDM_NATLIB_UPDATE) {
                const float values[4] = {1, 2, 3, 4};
                int index = -1, attindex = -1;
                vdm_DataFunDefDataset(df, "S.N:1", 4, 2, 2, SYS_FLOAT, &index);
                if (vdm_DataFunError(df) == 0)
                    vdm_DataFunWriteDataset(df, index, values);
                vdm_DataFunDefAttribute(df, 0, "Contents", 9, 3, &attindex);
                if (vdm_DataFunError(df) == 0)
                    vdm_DataFunSetAttVal(df, 0, attindex, "Position");
                vdm_DataFunUpdate(df);
            }
            vdm_DataFunError(df);
            vdm_DataFunClose(df);
        }
    }
    vdm_NatLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    vsy_ErrorSetHandler(Silent);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.vdm", bytes);
    Run(fuzz::scratchPath("m.vdm"), VDM_NATLIB_READ);
    Run(fuzz::scratchPath("m.vdm"), VDM_NATLIB_UPDATE);
    return 0;
}
