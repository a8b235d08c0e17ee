// Output databases through the reader kit: the input is an output-database fixture (see
// platform/odbapi/README.md) opened by the Abaqus result library through the output-database
// bridge, once as a plain read and once with instance parts, numbered section points and
// internal sets, in two libraries at the same time (the second one shares the database); every
// dataset of the first is read whole and by three columns, then both are closed again; then the database is converted as
// "-vdmodb" does, through the output-database reader and the export. An old fixture is upgraded
// to a copy beside it, which is opened instead.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

struct Library
{
    vdm_ABALib* lib = vdm_ABALibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();

    Library()
    {
        if (lib && df)
            vdm_ABALibDataFun(lib, df);
    }
    ~Library()
    {
        if (lib && df && lib->opentype != 0)
            vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_ABALibEnd(lib);
    }
    bool ok() const { return lib && df; }
    // Reads every dataset of an open library into a buffer of its size.
    void readAll()
    {
        if (!ok() || lib->opentype == 0)
            return;
        int count = 0;
        vdm_DataFunGetNumDatasets(df, &count);
        std::vector<std::uint64_t> buffer;
        for (int i = 0; i < count; ++i) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
            vdm_DataFunError(df);
            if (length < 0 || length > (1 << 24))
                continue;
            buffer.assign(static_cast<std::size_t>(2 * length + 1), 0);
            vdm_DataFunReadDataset(df, i, buffer.data());
            vdm_DataFunError(df);
            // The columns of the first, the third and an entity beyond the model: the column
            // sets of the instances, or the whole output for the root assembly's entities.
            const int cols[3] = {1, 3, 1 << 30};
            std::int64_t offsets[4];
            vdm_DataFunReadDatasetCols(df, i, 3, cols, buffer.data(), offsets);
            vdm_DataFunError(df);
        }
    }
    // The library's error after the open (0: open).
    int open(const std::string& path, unsigned int options)
    {
        if (!ok())
            return -1;
        vdm_ABALibSetOptions(lib, options);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_ODB);
        return vdm_DataFunError(df);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        fuzz::startOnce();
        vsy_ErrorSetHandler(Silent);
        vdm_odbInstall();
        odb_initializeAPI();
        return true;
    }();
    (void)started;
    fuzz::clearScratch();
    std::string path = fuzz::scratchPath("m.odb");
    fuzz::writeScratchFile("m.odb", std::string(reinterpret_cast<const char*>(data), size));
    {
        Library first;
        first.open(path, 0);
        int upgrade = 0;
        if (first.ok())
            vdm_ABALibGetInteger(first.lib, -1, &upgrade);
        if (upgrade == 1) {
            const std::string upgraded = fuzz::scratchPath("m_upg.odb");
            vdm_ABALibUpgrade(first.lib, path.c_str(), upgraded.c_str());
            if (vdm_DataFunError(first.df) == 0)
                path = upgraded;
        }
    }
    {
        Library first, second;
        first.open(path, 0x8 | 0x4000 | 0x400000);
        second.open(path, 0);
        first.readAll();
    }
    fuzz::convert(path, {});
    // Whatever a failed open left to the API is closed here: each input starts afresh.
    odb_finalizeAPI();
    odb_initializeAPI();
    return 0;
}
