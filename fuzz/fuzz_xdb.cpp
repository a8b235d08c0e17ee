// Nastran XDB databases through the reader kit's Nastran results library. The input is one
// file. The page file walks it first on its own: the directory (restarted once), and for
// every entry its record stream with keys (negative keys on for odd entries), values of every
// type and a return to the entry by its position. Then the library opens the file (the last
// byte picks the option flags, the fill mode and whether the file is appended to itself),
// reads every dataset and closes; then the file goes through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/system/vsy_Error.h"

#include <cstdint>
#include <string>

namespace {

void Silent(const char*, int, const char*) {}

void Walk(const std::string& path)
{
    vdm_NASxdbio* io = vdm_NASxdbioBegin();
    if (!io)
        return;
    char version[16];
    int status = 1;
    vdm_NASxdbioOpen(io, path.c_str(), version, &status);
    for (int pass = 0; status == 0 && pass < 2; ++pass) {
        if (vdm_NASxdbioFirstEntry(io) != 0)
            break;
        for (int entry = 0; entry < 10000; ++entry) {
            char name[9];
            int st = 0;
            vdm_NASxdbioNextEntry(io, name, &st);
            if (st != 1)
                break;
            int pos = 0, page = 0, value = 0, keylen = 0;
            vdm_NASxdbioEntryPos(io, &pos, &page);
            vdm_NASxdbioEntrySubcase(io, &value);
            if (vdm_NASxdbioOpenData(io, &keylen) != 0)
                continue;
            vdm_NASxdbioSetNegativeKeys(io, entry & 1);
            for (int record = 0; record < 100000; ++record) {
                int rs = 0, key[3], ints[8], length = 0;
                double reals[8];
                float floats[8];
                vdm_NASxdbioNextRecord(io, &rs);
                if (rs != 1)
                    break;
                vdm_NASxdbioNextKey(io, key);
                vdm_NASxdbioRecordLength(io, &length);
                vdm_NASxdbioRecordInts(io, 1 + record % 5, 8, ints);
                vdm_NASxdbioRecordReals(io, length - 3, 8, reals);
                vdm_NASxdbioRecordFloats(io, record % 300, 8, floats);
            }
            vdm_NASxdbioReadEntry(io, pos, page, name);
        }
    }
    vdm_NASxdbioEnd(io);
}

void ReadAll(const std::string& path, int pick)
{
    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_NASLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, (pick & 2) ? VDM_NASLIB_OPT_DOUBLE : 0);
        vdm_DataFunSetMode(df, 1, pick & 4);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASLIB_XDB);
        vdm_DataFunError(df);
        if (lib->opentype != 0) {
            fuzz::readAllDatasets(df);
            if (pick & 8) {
                vdm_DataFunAppend(df, path.c_str(), VDM_NASLIB_XDB);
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
    fuzz::writeScratchFile("m.xdb", bytes);
    const std::string path = fuzz::scratchPath("m.xdb");
    const int pick = size > 0 ? data[size - 1] : 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    Walk(path);
    ReadAll(path, pick);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
