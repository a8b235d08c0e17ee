// Nastran OUTPUT2 files through the reader kit's Nastran results library. The input is one
// file. The record reader walks it first on its own: the label, then every data block's
// header and its logical records, read in requests of several sizes (whole, by parts, skips,
// the values-only flag) with typed values taken after each read. Then the library opens the
// file (the last byte picks the values-only flag of the walk, the option flags, the fill mode
// and whether the file is appended to itself), reads every dataset of the library and of each superelement part, takes the same
// file appended and closes; then the file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibio.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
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
