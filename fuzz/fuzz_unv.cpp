// I-DEAS universal files (text and binary) through the reader kit's universal-file library:
// the file is opened and every dataset read (the model, its systems, units, colours and
// groups, and the results with their id, section and point lists), the results also by
// columns; then a text file goes through the whole conversion. The first byte of the input
// picks the options (double coordinates, id lists of subsets, complex results as one
// dataset) and the fill mode.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

// The results of the open library read by columns: the last entity and the first, in that
// order, into a buffer of the dataset's length (which the values of two distinct entities of
// a dataset of every entity never exceed; datasets of entity subsets are passed over).
void ReadColumns(vdm_SDRCLib* lib, vdm_DataFun* df)
{
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    for (int d = 0; d < count; ++d) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib->library, d, &ds);
        void* pointer = nullptr;
        if (ds)
            vdm_DatasetGetUserPtr(ds, &pointer);
        const vdm_SDRCLoc* loc = static_cast<const vdm_SDRCLoc*>(pointer);
        if (!loc || loc->subset || loc->kind == VDM_SDRCLIB_READ_COLORMAP)
            continue;
        const int n = loc->kind == VDM_SDRCLIB_READ_NODE ? lib->numnodes : lib->numelems;
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
        std::vector<float> values(static_cast<std::size_t>(length) * (type == SYS_COMPLEX ? 2 : 1) + 1);
        const int cols[2] = {n, 1};
        std::int64_t starts[3] = {0, 0, 0};
        vdm_DataFunReadDatasetCols(df, d, n > 1 ? 2 : 1, cols, values.data(), starts);
        vdm_DataFunError(df);
    }
}

// Opens the file and reads every dataset.
void ReadAll(const std::string& path, int options, int fill)
{
    vdm_SDRCLib* lib = vdm_SDRCLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_SDRCLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, fill);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            ReadColumns(lib, df);
        }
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
    const int pick = size > 0 ? data[0] : 0;
    const int options = ((pick & 1) ? VDM_SDRCLIB_OPT_DOUBLE : 0) | ((pick & 2) ? VDM_SDRCLIB_OPT_INDEX : 0) |
                        ((pick & 4) ? VDM_SDRCLIB_OPT_COMPLEX : 0);
    ReadAll(fuzz::scratchPath("m.unv"), options, (pick & 8) ? 0 : 1);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(fuzz::scratchPath("m.unv"));
    return 0;
}
