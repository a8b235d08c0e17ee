// Memory-library streams through the reader kit's memory library: the input is loaded as a
// stream of its own size; when it loads, every dataset is inquired and read (sub-libraries
// entered), every attribute read, and the stream is appended to itself once through the
// multiplexer and its appended datasets read.
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/libraries/vdm_MemLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Quiet(const char*, int, const char*) {}

// Values of a dataset never written cost nothing in the stream: only those up to this size
// are read.
const std::int64_t kMostBytes = 1 << 24;

void ReadAll(vdm_DataFun* df, int from, int level, std::vector<unsigned char>& buffer)
{
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    for (int d = from; d < count; ++d) {
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, datatype = 0;
        vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &datatype);
        int natt = 0;
        vdm_DataFunGetNumAttributes(df, d, &natt);
        for (int a = 0; a < natt; ++a) {
            unsigned char value[VDM_ATTRIBUTE_VALUE];
            vdm_DataFunGetAttValue(df, d, a, value);
        }
        if (datatype == 0) {
            if (level < 4) {
                vdm_DataFunLibDataset(df, 1, d);
                if (vdm_DataFunError(df) == 0) {
                    ReadAll(df, 0, level + 1, buffer);
                    vdm_DataFunLibDataset(df, 2, d);
                }
            }
            continue;
        }
        const int width = vdm_MemLibWidth(datatype);
        if (width > 0 && length >= 0 && length <= kMostBytes / width) {
            buffer.assign(static_cast<std::size_t>(length * width) + 16, 0);
            vdm_DataFunReadDataset(df, d, buffer.data());
        }
        vdm_DataFunError(df);
    }
    vdm_DataFunError(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vsy_ErrorSetHandler(Quiet);
    vdm_MemLibStream stream = {};
    std::snprintf(stream.name, sizeof stream.name, "fuzz.mem");
    stream.data = data;
    stream.size = static_cast<std::int64_t>(size);

    vdm_MemLib* lib = vdm_MemLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_MemLibDataFun(lib, df);
        vdm_DataFunOpen(df, 0, stream.name, VDM_LIBRARY_MEMORY);
        if (vdm_DataFunError(df) == 0) {
            std::vector<unsigned char> buffer;
            ReadAll(df, 0, 0, buffer);
            int own = 0;
            vdm_DataFunGetNumDatasets(df, &own);
            vdm_DataFunAppend(df, stream.name, VDM_PLEX_MEMORY);
            if (vdm_DataFunError(df) == 0)
                ReadAll(df, own, 0, buffer);
            vdm_DataFunClose(df);
        }
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_MemLibEnd(lib);
    return 0;
}
