// ANSYS binary result files (.rst) through the reader kit: the input's files are a family
// (m.rst, m.rst02, m.rst03, ...). The record file reads the chain of records from the start,
// each as integers and, when that fails, as doubles; then it seeks to the positions that the
// second record's words name (as 32-bit and as 64-bit positions, with base positions taken
// from the file) and reads there. Then the result library opens the file, reading its model,
// and every dataset it lists is read, whole and for a selection of two entities; the library
// opens the file a second time with the undefined-value mode, the complex filter and
// rotation angles in double precision. Seeds: the samples' first records, generated records
// and small result files with a model and result sets (fuzz/rst_seeds.cpp).
#include "fuzz/FuzzSupport.h"

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/system/vsy_Error.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Quiet(const char*, int, const char*) {}

const std::int64_t kRoom = 1 << 16;        // values a read may deliver (beyond the read-ahead buffer)
const std::int64_t kMostDatasetBytes = 1 << 24;

// The current word position in the family.
std::int64_t Position(const vdm_ANSLibio* io)
{
    return io->piece * io->piecewords + (io->bufoffset + 4 * static_cast<std::int64_t>(io->bufnext)) / 4;
}

// Reads the record at the current position as integers, or else as doubles; false when
// neither reads.
bool ReadRecord(vdm_ANSLibio* io, std::vector<int>& ints, std::vector<double>& doubles, int* count)
{
    const std::int64_t at = Position(io);
    int error = 0;
    vdm_ANSLibioReadInts(io, count, ints.data(), kRoom, &error);
    if (error == 0)
        return true;
    const int words[2] = {static_cast<int>(at & 0xFFFFFFFF), static_cast<int>(at >> 32)};
    const int zero[2] = {0, 0};
    vdm_ANSLibioSeekPtr(io, words, zero, &error);
    if (error != 0)
        return false;
    vdm_ANSLibioReadDoubles(io, count, doubles.data(), kRoom, &error);
    return error == 0;
}

void ReadRecordFile(const std::string& path)
{
    vdm_ANSLibio* io = vdm_ANSLibioBegin();
    if (!io)
        return;
    int error = 0;
    vdm_ANSLibioOpen(io, path.c_str(), &error);
    if (error == 0) {
        static std::vector<int> ints(static_cast<std::size_t>(kRoom));
        static std::vector<double> doubles(static_cast<std::size_t>(kRoom));
        std::vector<int> second;
        int count = 0;
        // Every read either consumes a record or ends the loop; the bound keeps a reader fault
        // from turning into a hang of the target.
        for (int r = 0; r < 100000 && ReadRecord(io, ints, doubles, &count); ++r)
            if (r == 1)
                second.assign(ints.begin(), ints.begin() + std::min(count, 64));
        const int zero[2] = {0, 0};
        if (second.size() >= 4) {
            const int base1[2] = {second[2], second[3]};
            vdm_ANSLibioSetBases(io, base1, zero);
        }
        for (std::size_t w = 0; w + 1 < second.size(); ++w) {
            vdm_ANSLibioSeek(io, second[w], zero, &error);
            if (error == 0)
                ReadRecord(io, ints, doubles, &count);
            const int pair[2] = {second[w], second[w + 1]};
            vdm_ANSLibioSeekPtr(io, pair, zero, &error);
            if (error == 0)
                ReadRecord(io, ints, doubles, &count);
        }
        vdm_ANSLibioClose(io);
    }
    vdm_ANSLibioEnd(io);
}

// Opens the file in the library and reads every dataset it lists (the model's among them);
// then the library is opened again on the same file, as a second open reads into a model of
// its own.
void ReadLibrary(const std::string& path)
{
    vdm_ANSLib* lib = vdm_ANSLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_ANSLibDataFun(lib, df);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                vdm_DataFunSetMode(df, 1, 1);
                vdm_DataFunSetOptions(df, VDM_ANSLIB_OPT_COMPLEX | VDM_ANSLIB_OPT_ANGLEDOUBLE);
            }
            vdm_DataFunOpen(df, 0, path.c_str(), VDM_ANSLIB_RST);
            if (vdm_DataFunError(df) != 0 && lib->opentype == 0)
                break;
            int count = 0;
            vdm_DataFunGetNumEntities(df, 1, &count);
            vdm_DataFunGetNumEntities(df, 4, &count);
            int n = 0;
            vdm_DataFunGetNumDatasets(df, &n);
            std::vector<double> buffer;
            for (int d = 0; d < n; ++d) {
                char name[256];
                std::int64_t length = 0;
                int rows = 0, columns = 0, datatype = 0;
                vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &datatype);
                if (vdm_DataFunError(df) == 0 && length >= 0 && length <= kMostDatasetBytes / 16) {
                    buffer.assign(static_cast<std::size_t>(2 * length) + 2, 0.0);
                    vdm_DataFunReadDataset(df, d, buffer.data());
                    vdm_DataFunError(df);
                    const int cols[2] = {2, 1};
                    std::int64_t offsets[3] = {0, 0, 0};
                    vdm_DataFunReadDatasetCols(df, d, 2, cols, buffer.data(), offsets);
                }
                vdm_DataFunError(df);
            }
            vdm_DataFunClose(df);
            vdm_DataFunError(df);
        }
    }
    vdm_DataFunEnd(df);
    vdm_ANSLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    vsy_ErrorSetHandler(Quiet);
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    for (std::size_t k = 0; k < files.size() && k < VDM_ANSLIBIO_PIECES; ++k) {
        std::string name = "m.rst";
        if (k > 0)
            name += std::to_string((k + 1) / 10) + std::to_string((k + 1) % 10);
        fuzz::writeScratchFile(name, files[k]);
    }
    const std::string path = fuzz::scratchPath("m.rst");
    ReadRecordFile(path);
    ReadLibrary(path);
    return 0;
}
