// Nastran bulk-data decks through the reader kit's bulk-data library. The input's files carry
// their names (see splitNamedFiles): the first is the deck, the others what its INCLUDE
// statements name. The deck is read card by card through the line and field reader as the
// library's driver reads it (statements and their values, every field of every card,
// INCLUDE files opened where they are named); then the library opens it twice, in single and
// double precision, with and without an INCLUDE file that cannot be opened being an error, and
// with the properties' shell thicknesses winning: its grid, system and element cards build the
// model, both passes run and every dataset of the model is read; then the deck goes through
// the whole conversion.
#include "fuzz/FuzzSupport.h"

#include <cstring>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/system/vsy_Error.h"

namespace {

void Silent(const char*, int, const char*) {}

volatile double g_sink = 0;

// Every value of the current card and statement, as a handler would read them.
void Touch(vdm_NASFilio* io)
{
    const int n = vdm_NASFilioNumFields(io);
    for (int i = -1; i <= n; ++i) {
        double d[3];
        float f[3];
        int v[2];
        vdm_NASFilioFielddv(io, i, d);
        vdm_NASFilioFieldfv(io, i, f);
        vdm_NASFilioFieldiv(io, i, 2, v);
        g_sink = g_sink + d[0] + f[1] + v[1] + vdm_NASFilioFieldi(io, i) + vdm_NASFilioFieldBlank(io, i) +
                 vdm_NASFilioFieldNoDigit(io, i) + vdm_NASFilioFieldIsInteger(io, i) +
                 static_cast<double>(std::strlen(vdm_NASFilioFieldc(io, i)));
    }
    char text[VDM_NASFILIO_LINE];
    int value = 0;
    vdm_NASFilioStatementInt(io, &value);
    vdm_NASFilioStatementValue(io, text);
    g_sink = g_sink + value + static_cast<double>(std::strlen(text));
    vdm_NASFilioStatementParen(io, text);
    vdm_NASFilioGetCardText(io, text);
    g_sink = g_sink + static_cast<double>(std::strlen(text));
}

// Opens the file an INCLUDE names, from the scratch folder; false (the reading ends, as the
// library's does) when files are nested too deep or opened too often.
bool Include(vdm_NASFilio* io, const char* text)
{
    if (!vdm_NASFilioMayOpen(io))
        return false;
    std::string name(text);
    const std::size_t q = name.find('\'');
    if (q != std::string::npos)
        name = name.substr(q + 1, name.find('\'', q + 1) - q - 1);
    int status = 0;
    vdm_NASFilioOpen(io, fuzz::scratchPath(name).c_str(), &status);
    return true;
}

void ReadCards(const std::string& path)
{
    vdm_NASFilio* io = vdm_NASFilioBegin();
    if (!io)
        return;
    int status = 0;
    vdm_NASFilioOpen(io, path.c_str(), &status);
    // Every read consumes a line or ends; the bound only keeps a fault from hanging the target.
    long reads = 0;
    for (int pass = 0; status == 0 && pass < 2; ++pass) {
        if (pass > 0)
            vdm_NASFilioRewind(io);
        char line[VDM_NASFILIO_LINE];
        for (vdm_NASFilioReadStatement(io); !vdm_NASFilioIsEnd(io) && ++reads < 10000000;
             vdm_NASFilioReadStatement(io)) {
            Touch(io);
            vdm_NASFilioGetLine(io, line);
            if (std::strncmp(line, "INCLUDE", 7) == 0) {
                char value[VDM_NASFILIO_LINE];
                vdm_NASFilioStatementValue(io, value);
                if (!Include(io, value))
                    break;
            }
            if (std::strncmp(line, "BEGIN", 5) == 0)
                break;
        }
        for (vdm_NASFilioReadLine(io); !vdm_NASFilioIsEnd(io) && ++reads < 10000000;) {
            if (vdm_NASFilioIsComment(io)) {
                vdm_NASFilioReadCard(io);
                continue;
            }
            vdm_NASFilioClearFields(io);
            vdm_NASFilioReadCard(io);
            Touch(io);
            if (io->include) {
                if (!Include(io, vdm_NASFilioFieldc(io, 0)))
                    break;
                vdm_NASFilioReadLine(io);
            }
        }
        vsy_ObjectError(io);
    }
    vdm_NASFilioEnd(io);
}

void OpenLibrary(const std::string& path, int options)
{
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (fil && df) {
        vdm_NASFilDataFun(fil, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 4, options & 1);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASFIL_TYPE);
        if (vdm_DataFunError(df) == 0)
            fuzz::readAllDatasets(df);
        vdm_DataFunError(df);
        int count = 0;
        vdm_DataFunGetInteger(df, -1, &count);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_NASFilEnd(fil);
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
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadCards(deck);
    OpenLibrary(deck, 0);
    OpenLibrary(deck, size > 0 && (data[0] & 1) ? VDM_NASFIL_OPT_DOUBLE | VDM_NASFIL_OPT_64 | 1 : VDM_NASFIL_OPT_64);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(deck);
    return 0;
}
