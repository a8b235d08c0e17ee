// LS-DYNA state databases: the files of one input are the members of one family ("d3plot",
// "d3plot01", ...), except a file whose first line is "swforc" or "ncforc": the rest of it is
// that force text file beside the family. The d3plot library opens the family as a state
// database and reads every dataset, then opens it again as a time-history database and reads
// every dataset; a family that it opens as a state database then goes through the whole
// conversion (others would only exercise the detection of the other formats).
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Quiet(const char*, int, const char*) {}

// Every dataset of the current library, each into a buffer of its own size; the datasets of
// the child libraries (remeshed families) too.
void ReadAll(vdm_DataFun* df, bool top)
{
    int n = 0;
    vdm_DataFunGetNumDatasets(df, &n);
    for (int k = 0; k < n; ++k)
    {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, k, name, &length, &rows, &columns, &type);
        if (type == 0 && top)
        {
            vdm_DataFunLibDataset(df, 1, k);
            if (vdm_DataFunError(df) == 0)
                ReadAll(df, false);
            vdm_DataFunLibDataset(df, 3, 0);
            vdm_DataFunError(df);
            continue;
        }
        if (type == 0 || length <= 0 || length > (1 << 26))
            continue;
        std::vector<double> buffer(static_cast<std::size_t>(length) * (type == 7 ? 2 : 1) + 1);
        vdm_DataFunReadDataset(df, k, buffer.data());
        vdm_DataFunError(df);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    int members = 0;
    for (std::size_t f = 0; f < files.size() && members < 100; ++f)
    {
        const std::string& file = files[f];
        bool text = false;
        for (const char* force : {"swforc", "ncforc"})
            if (file.compare(0, 7, std::string(force) + "\n") == 0)
            {
                fuzz::writeScratchFile(force, file.substr(7));
                text = true;
            }
        if (text)
            continue;
        char name[16] = "d3plot";
        if (members > 0)
            std::snprintf(name, sizeof name, "d3plot%02d", members);
        fuzz::writeScratchFile(name, file);
        ++members;
    }
    const std::string path = fuzz::scratchPath("d3plot");

    const vsy_ErrorHandler handler = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Quiet);
    bool opened = false;
    for (const int format : {VDM_D3DLIB_D3PLOT, VDM_D3DLIB_TIMEHISTORY})
    {
        vdm_D3DLib* lib = vdm_D3DLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        if (lib && df)
        {
            vdm_D3DLibDataFun(lib, df);
            vdm_DataFunOpen(df, 0, path.c_str(), format);
            if (format == VDM_D3DLIB_D3PLOT)
                opened = vdm_DataFunError(df) == 0;
            vdm_DataFunError(df);
            ReadAll(df, true);
            vdm_DataFunClose(df);
            vdm_DataFunError(df);
        }
        vdm_DataFunEnd(df);
        vdm_D3DLibEnd(lib);
    }
    vsy_ErrorSetHandler(handler);

    if (opened)
        fuzz::convert(path);
    return 0;
}
