// Nastran OUTPUT2 files through the reader kit's Nastran results library. The input is one
// file. The record reader walks it first on its own: the label, then every data block's
// header and its logical records, read in requests of several sizes (whole, by parts, skips,
// the values-only flag) with typed values taken after each read. Then the library opens the
// file (the last byte picks the values-only flag of the walk, the option flags, the fill mode
// and whether the file is appended to itself), reads every dataset of the library and of each superelement part, takes the same
// file appended and closes; then the file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

// Every block and record of the file through the record reader.
void Walk(const std::string& path, int pick)
{
    vdm_NASLibio* io = vdm_NASLibioBegin();
    if (!io)
        return;
    int err = 0;
    vdm_NASLibioOpen(io, path.c_str(), &err);
    if (err == 0) {
        int date[3];
        char tapeid[29], label[9], text[16] = "";
        float version = 0;
        vdm_NASLibioReadLabel(io, date, tapeid, label, &version, text, &err);
        vdm_NASLibioSetParami(io, 1, pick & 1);
        std::vector<int> words(4096);
        std::vector<double> values(4096);
        char chars[4 * 8 + 1];
        for (int block = 0; err == 0 && block < 1000; ++block) {
            char name[9];
            int trailer[7], header[4], recno = 0, end = 0;
            vdm_NASLibioReadHeader(io, name, trailer, header, &recno, &end);
            if (end)
                break;
            for (int record = 0; record < 100000; ++record) {
                int nread = 0, status = 0, rerr = 0;
                const int count = record % 3 == 0 ? 4096 : record % 3 == 1 ? 7 : -5;
                vdm_NASLibioRead(io, words.data(), count, record % 2, &nread, &status, &rerr);
                if (nread > 0) {
                    vdm_NASLibioGetValuesd(io, 0, nread < 4096 ? nread : 4096, values.data());
                    vdm_NASLibioGetText(io, 0, nread < 8 ? nread : 8, chars);
                }
                int peek[4], n = 0, pstatus = 0;
                vdm_NASLibioPeek(io, peek, 4, &n, &pstatus);
                if (rerr != 0 || status == 2)
                    break;
            }
            if (io->ierr)
                break;
        }
    }
    vdm_NASLibioClose(io);
    vsy_Free(io);
}

// The reading rules of the tables whose scanners may not define datasets yet, tried on the
// data parts of the first result dataset: a dataset of each kind (whole element-node,
// element and table layouts, a few steps and parts) at the same position, read whole and by
// a selection.
void ReadOtherKinds(vdm_NASLib* lib, vdm_DataFun* df, int pick)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    vdm_NASLoc* first = nullptr;
    for (int d = 0; d < count && !first; ++d) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(library, d, &ds);
        void* p = nullptr;
        if (ds)
            vdm_DatasetGetUserPtr(ds, &p);
        first = static_cast<vdm_NASLoc*>(p);
    }
    if (!first || lib->numelems <= 0 || lib->numelems > 100000)
        return;
    static const int kinds[] = {-12, -15, -17, -18, -35, -43, -49, -60, -61, -67, -64, 5108, 5110, 5111, 5113};
    std::vector<unsigned char> values;
    for (const int kind : kinds) {
        const bool table = kind == -60 || kind == -61 || kind == -67 || kind >= 5108;
        const int datatype = kind == -35 ? 4 + 3 * (pick & 1) : (pick & 16) && table ? 6 : 2;
        const int columns = table ? 16 : lib->numelems;
        const std::int64_t length = kind == -35 ? 64 : static_cast<std::int64_t>(columns) * 8 * 6 * 2;
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_NASLoc* loc = vdm_NASLocBegin();
        if (!ds || !loc) {
            vdm_DatasetEnd(ds);
            vdm_NASLocEnd(loc);
            return;
        }
        char name[64];
        std::snprintf(name, sizeof name, "FUZZ%d.E:1:1", kind < 0 ? -kind : kind);
        vdm_DatasetDef(ds, name, length, static_cast<int>(length / columns), columns, datatype);
        vdm_NASLocDef(loc, first->position, kind, (pick & 32) ? -1 : 0, 0, 1 + (pick & 2), kind == -64 ? 3 : 6,
                      (pick >> 6) & 3);
        loc->parts = 3;
        loc->steps = 2;
        loc->selector = first->selector;
        loc->resultkind = kind == -43 ? 67 : kind == -12 ? 10 : first->resultkind;
        loc->elemloc = (pick & 64) ? 1 : 0;
        vdm_NASLib_AddDataset(lib, loc, ds);
        int index = 0;
        vdm_DataFunGetNumDatasets(df, &index);
        --index;
        int width = 0;
        vsy_DataTypeSize(datatype, &width);
        values.assign(static_cast<std::size_t>(length * width) + 16, 0);
        vdm_DataFunReadDataset(df, index, values.data());
        vdm_DataFunError(df);
        if (!table && kind != -35) {
            // Room for the runs of three selected elements (64 nodes, 6 values, pairs, 2 steps).
            if (values.size() < 3 * 64 * 6 * 2 * 2 * sizeof(double))
                values.assign(3 * 64 * 6 * 2 * 2 * sizeof(double), 0);
            const int cols[3] = {1, lib->numelems, 1};
            std::int64_t offsets[4] = {0, 0, 0, 0};
            vdm_DataFunReadDatasetCols(df, index, 3, cols, values.data(), offsets);
            vdm_DataFunError(df);
        }
    }
}

void ReadAll(const std::string& path, int pick)
{
    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_NASLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, (pick & 2) ? VDM_NASLIB_OPT_DOUBLE : 0);
        vdm_DataFunSetMode(df, 1, pick & 4);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASLIB_OUTPUT2);
        vdm_DataFunError(df);
        if (lib->opentype != 0) {
            fuzz::readAllDatasets(df);
            ReadOtherKinds(lib, df, pick);
            for (int k = 0; k < lib->nummembers; ++k) {
                vdm_DataFunLibDataset(df, 1, lib->memberidx[k]);
                vdm_DataFunError(df);
                fuzz::readAllDatasets(df);
                vdm_DataFunLibDataset(df, 3, 0);
                vdm_DataFunError(df);
            }
            if (pick & 8) {
                vdm_DataFunAppend(df, path.c_str(), VDM_NASLIB_OUTPUT2);
                if (vdm_DataFunError(df) == 0)
                    fuzz::readAllDatasets(df);
            }
            vdm_DataFunClose(df);
        }
        vdm_DataFunError(df);
    }
    vdm_NASLibEnd(lib);
    vdm_DataFunEnd(df);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    static const bool registered = [] {
        vdm_NASLibPlexRegister();
        return true;
    }();
    (void)registered;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeScratchFile("m.op2", bytes);
    const std::string path = fuzz::scratchPath("m.op2");
    const int pick = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    Walk(path, pick);
    ReadAll(path, pick);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
