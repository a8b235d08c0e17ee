// LS-DYNA keyword decks through the reader kit: first the card reader on its own, then the
// whole keyword-deck library. The input's files carry their names (see splitNamedFiles): the
// first is the deck, the others what it includes.
//   - The card reader reads the deck twice: keyword by keyword, each keyword's cards in field
//     mode with a format taken from the keyword's length (fixed widths of 8, 10, 16 or 20 of
//     the three field types), every result of each card looked at, an *INCLUDE's next line
//     opened as an included file, the rest of a block read as whole lines; a rewind between
//     the passes.
//   - The library opens the deck (its three passes and every handler), every dataset it
//     defines is read, its unhandled entries and progress text are fetched, and it is closed;
//     an even-sized input is opened with double-precision coordinates.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilCard.h"
#include "kit/system/vsy_Error.h"

namespace {

// Every result of the last card, as a handler would look at them.
void Touch(vdm_D3DFilCard* card)
{
    volatile std::size_t sink = 0;
    int count = 0, line = 0;
    vdm_D3DFilCardGetCount(card, &count);
    char text[VDM_D3DFILCARD_PATH];
    for (int i = -1; i <= count; ++i) {
        int integer = 0;
        double reals[3];
        vdm_D3DFilCardGetInt(card, i, &integer);
        vdm_D3DFilCardGetReals3(card, i, reals);
        vdm_D3DFilCardGetText(card, i, text);
        sink = sink + std::strlen(text) + static_cast<std::size_t>(integer) + (reals[0] + reals[2] != 0.0);
    }
    vdm_D3DFilCardGetLine(card, count % 300, text);
    sink = sink + std::strlen(text);
    vdm_D3DFilCardGetFileName(card, text);
    vdm_D3DFilCardGetLineNumber(card, &line);
    sink = sink + std::strlen(text) + static_cast<std::size_t>(line + vdm_D3DFilCardOverlong(card));
}

// A format from the keyword: n fields of one width, the types cycling from an offset.
void FormatOf(vdm_D3DFilCard* card, const char* keyword)
{
    static const int kWidths[4] = {8, 10, 16, 20};
    static const int kTypes[3] = {VDM_D3DFILCARD_INT, VDM_D3DFILCARD_REAL, VDM_D3DFILCARD_TEXTFIELD};
    const std::size_t length = std::strlen(keyword);
    const int n = static_cast<int>(length % 11);
    int widths[VDM_D3DFILCARD_MAXFORMAT], types[VDM_D3DFILCARD_MAXFORMAT];
    for (int i = 0; i < n; ++i) {
        widths[i] = kWidths[length % 4];
        types[i] = kTypes[(length + static_cast<std::size_t>(i)) % 3];
    }
    vdm_D3DFilCardFormat(card, n, widths, types);
}

void ReadCards(const std::string& path)
{
    vdm_D3DFilCard* card = vdm_D3DFilCardBegin();
    if (!card)
        return;
    int code = 0;
    vdm_D3DFilCardOpen(card, path.c_str(), &code);
    // Every read consumes a line or ends; the bound only keeps a reader fault from turning
    // into a hang of the target.
    long reads = 0;
    for (int pass = 0; code == 0 && pass < 2 && reads < 10000000; ++pass) {
        if (pass > 0 && vdm_D3DFilCardRewind(card) != 0)
            break;
        for (; reads < 10000000; ++reads) {
            int status = 0;
            vdm_D3DFilCardKeyword(card, &status);
            Touch(card);
            if (status == VDM_D3DFILCARD_END)
                break;
            if (status != VDM_D3DFILCARD_KEYWORD)
                continue;
            char keyword[VDM_D3DFILCARD_KEYLEN];
            vdm_D3DFilCardGetKeyword(card, keyword);
            if (std::strncmp(keyword, "INCLUDE", 7) == 0) {
                vdm_D3DFilCardRead(card, VDM_D3DFILCARD_WHOLE, &status);
                char name[VDM_D3DFILCARD_LINE];
                vdm_D3DFilCardGetLine(card, 0, name);
                int result = 0;
                vdm_D3DFilCardInclude(card, name, &result);
            }
            FormatOf(card, keyword);
            for (status = VDM_D3DFILCARD_DATA; reads < 10000000 && status == VDM_D3DFILCARD_DATA; ++reads) {
                vdm_D3DFilCardRead(card, VDM_D3DFILCARD_FIELDS, &status);
                Touch(card);
            }
            for (status = VDM_D3DFILCARD_DATA; reads < 10000000 && status == VDM_D3DFILCARD_DATA; ++reads)
                vdm_D3DFilCardRead(card, VDM_D3DFILCARD_WHOLE, &status);
        }
    }
    vdm_D3DFilCardCloseAll(card);
    vdm_D3DFilCardEnd(card);
}

void Silent(const char*, int, const char*) {}

// The deck through the keyword-deck library: open, every dataset, the entries, close.
void ReadLibrary(const std::string& path, bool doubles)
{
    vdm_D3DFil* fil = vdm_D3DFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (!fil || !df) {
        vdm_D3DFilEnd(fil);
        vdm_DataFunEnd(df);
        return;
    }
    vdm_D3DFilDataFun(fil, df);
    if (doubles)
        vdm_DataFunSetOptions(df, VDM_D3DFIL_OPT_DOUBLE);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_D3DFIL_TYPE);
    vdm_DataFunError(df);
    fuzz::readAllDatasets(df);
    int entries = 0;
    vdm_DataFunGetInteger(df, -1, &entries);
    if (entries > 0) {
        std::vector<int> lines(static_cast<std::size_t>(entries));
        vdm_DataFunGetInteger(df, -2, lines.data());
    }
    char progress[VDM_D3DFIL_PROGRESS];
    vdm_DataFunGetString(df, 2, progress);
    vdm_DataFunClose(df);
    vdm_DataFunError(df);
    vdm_DataFunEnd(df);
    vdm_D3DFilEnd(fil);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::pair<std::string, std::string>> files = fuzz::splitNamedFiles(data, size);
    for (const auto& file : files)
        fuzz::writeScratchFile(file.first, file.second);
    const std::string deck = fuzz::scratchPath(files[0].first);
    ReadCards(deck);
    vsy_ErrorSetHandler(Silent);
    ReadLibrary(deck, size % 2 == 0);
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
