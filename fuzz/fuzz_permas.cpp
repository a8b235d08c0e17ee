// PERMAS input files through the reader kit: first the statement reader on its own, then
// the whole PERMAS library. The input's files carry their names (see splitNamedFiles): the
// first is the deck, the others what it includes.
//   - The statement reader reads the deck statement by statement, every data line of each
//     with every token looked at, an $INCLUDE's file opened as an included file; the first
//     data block's position is kept and read again (Push, Seek, Pop) at the end.
//   - The library opens the deck (both passes and every handler), every dataset it defines
//     is read whole and for three entities, the phase and statement text are fetched, a copy of the deck is appended (a
//     member that takes over the model) and it is closed; an even-sized input is opened with
//     double-precision coordinates.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/system/vsy_Error.h"

namespace {

void Touch(vdm_PERMASReader* reader, int count)
{
    volatile std::size_t sink = 0;
    char token[VDM_PERMASREADER_TOKEN];
    for (int k = 0; k <= count + 1; ++k) {
        sink = sink + std::strlen(vdm_PERMASReaderTokenText(reader, k));
        vdm_PERMASReaderToken(reader, k, token);
        sink = sink + std::strlen(token);
    }
}

void ReadStatements(const std::string& path)
{
    vdm_PERMASReader* reader = vdm_PERMASReaderBegin();
    if (!reader)
        return;
    int result = 0;
    vdm_PERMASReaderOpen(reader, path.c_str(), &result);
    std::string kept;
    std::int64_t offset = 0;
    int line = 0;
    // Every read consumes a line or ends; the bound only keeps a reader fault from turning
    // into a hang of the target.
    for (long reads = 0; result == 0 && reads < 10000000; ++reads) {
        const char* keyword = "";
        int count = 0;
        vdm_PERMASReaderNextStatement(reader, &keyword, &count);
        if (count < 0)
            break;
        Touch(reader, count);
        if (kept.empty()) {
            const char* name = "";
            vdm_PERMASReaderTell(reader, &name, &offset, &line);
            kept = name;
        }
        if (std::strcmp(keyword, "INCLUDE") == 0 && count >= 3) {
            int included = 0;
            vdm_PERMASReaderInclude(reader, fuzz::scratchPath(vdm_PERMASReaderTokenText(reader, 3)).c_str(),
                                    &included);
        }
        for (int n = 1; n > 0 && reads < 10000000; ++reads) {
            vdm_PERMASReaderNextData(reader, &n);
            Touch(reader, n);
        }
    }
    if (!kept.empty() && vdm_PERMASReaderPush(reader, kept.c_str()) == 0) {
        if (vdm_PERMASReaderSeek(reader, line, offset) == 0)
            for (int n = 1, reads = 0; n > 0 && reads < 1000000; ++reads)
                vdm_PERMASReaderNextData(reader, &n);
        vdm_PERMASReaderPop(reader);
    }
    vdm_PERMASReaderEnd(reader);
}

void Silent(const char*, int, const char*) {}

void ReadLibrary(const std::string& path, bool doubles)
{
    vdm_PERMASLib* lib = vdm_PERMASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (!lib || !df) {
        vdm_PERMASLibEnd(lib);
        vdm_DataFunEnd(df);
        return;
    }
    vdm_PERMASLibDataFun(lib, df);
    if (doubles)
        vdm_DataFunSetOptions(df, VDM_PERMASLIB_OPT_DOUBLE);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_PERMASLIB_TYPE);
    if (vdm_DataFunError(df) == 0) {
        fuzz::readAllDatasets(df);
        // Result datasets read for a few entities, the last one missing from the model.
        int count = 0;
        vdm_DataFunGetNumDatasets(df, &count);
        const int ids[3] = {2, 1, -7};
        for (int d = 0; d < count; ++d) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
            if (length <= 0 || length > (1 << 24))
                continue;
            std::vector<double> buffer(static_cast<std::size_t>(length) + 2);
            std::int64_t offsets[4];
            vdm_DataFunReadDatasetCols(df, d, 3, ids, buffer.data(), offsets);
            vdm_DataFunError(df);
        }
        int phase = 0;
        vdm_DataFunGetInteger(df, 1, &phase);
        char text[VDM_PERMASLIB_TEXT];
        vdm_DataFunGetString(df, 2, text);
        vdm_DataFunAppend(df, path.c_str(), VDM_PERMASLIB_TYPE);
        vdm_DataFunError(df);
        fuzz::readAllDatasets(df);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_PERMASLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    static const bool registered = [] {
        vdm_PERMASLibPlexRegister();
        return true;
    }();
    (void)registered;
    fuzz::clearScratch();
    const std::vector<std::pair<std::string, std::string>> files = fuzz::splitNamedFiles(data, size);
    for (const auto& file : files)
        fuzz::writeScratchFile(file.first, file.second);
    const std::string deck = fuzz::scratchPath(files[0].first);
    vsy_ErrorSetHandler(Silent);
    ReadStatements(deck);
    ReadLibrary(deck, size % 2 == 0);
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
