// ANSYS input files (.cdb archives and command files) through the reader kit's input library.
// The file is first read record by record through the line reader in each of its modes (free
// commands, format lines, fixed-format data after every format line met, as the block commands
// read them), with every field read in every way; then the library opens it in single and
// double precision, both passes run and every dataset of the model is read; then the file goes
// through the whole conversion.
#include "fuzz/FuzzSupport.h"

#include <cstring>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/system/vsy_Error.h"

namespace {

void Silent(const char*, int, const char*) {}

volatile double g_sink = 0;

void Touch(vdm_ANSFilio* io)
{
    int n = 0;
    vdm_ANSFilioNumFields(io, &n);
    for (int i = -1; i <= n; ++i) {
        char text[VDM_ANSFILIO_FIELD];
        int kind = 0, value = 0, table = 0;
        double real = 0, xyz[3];
        vdm_ANSFilioFieldType(io, i, &kind);
        vdm_ANSFilioFieldInt(io, i, &value);
        vdm_ANSFilioFieldDouble(io, i, &real);
        vdm_ANSFilioFieldVector(io, i, xyz);
        vdm_ANSFilioFieldText(io, i, text);
        g_sink = g_sink + static_cast<double>(std::strlen(text));
        vdm_ANSFilioFieldRaw(io, i, text);
        vdm_ANSFilioFieldTable(io, i, &table, text);
        g_sink = g_sink + kind + value + real + xyz[2] + table + static_cast<double>(std::strlen(text));
    }
    char card[VDM_ANSFILIO_LINE + 1];
    vdm_ANSFilioCardImage(io, card);
    g_sink = g_sink + static_cast<double>(std::strlen(card));
}

void ReadRecords(const std::string& path)
{
    vdm_ANSFilio* io = vdm_ANSFilioBegin();
    if (!io)
        return;
    int status = 0;
    vdm_ANSFilioOpen(io, path.c_str(), &status);
    // Every read consumes a command or a line, or ends; the bound only keeps a fault from
    // hanging the target.
    for (long reads = 0; status == 0 && reads < 10000000; ++reads) {
        int got = 0;
        vdm_ANSFilioRead(io, &got);
        if (got == VDM_ANSFILIO_EOF)
            break;
        Touch(io);
        if (got == VDM_ANSFILIO_RECORD) {
            // After a command the next record is tried as a format line, as block commands do.
            vdm_ANSFilioSetMode(io, VDM_ANSFILIO_FORMAT);
            continue;
        }
        if (got == VDM_ANSFILIO_FORMATLINE) {
            int n = 0, kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
            vdm_ANSFilioGetFormat(io, &n, kinds, widths);
            vdm_ANSFilioSetFormat(io, n, kinds, widths);
            vdm_ANSFilioSetMode(io, VDM_ANSFILIO_FIXED);
            continue;
        }
        if (got != VDM_ANSFILIO_DATA)
            vdm_ANSFilioSetMode(io, VDM_ANSFILIO_FREE);
    }
    std::int64_t at = 0;
    vdm_ANSFilioTell(io, &at);
    vdm_ANSFilioSeek(io, at / 2);
    int got = 0;
    vdm_ANSFilioRead(io, &got);
    vdm_ANSFilioEnd(io);
}

void OpenLibrary(const std::string& path, int options)
{
    vdm_ANSFil* fil = vdm_ANSFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (fil && df) {
        vdm_ANSFilDataFun(fil, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_ANSFIL_TYPE);
        if (vdm_DataFunError(df) == 0)
            fuzz::readAllDatasets(df);
        vdm_DataFunError(df);
        int count = 0;
        vdm_DataFunGetInteger(df, -1, &count);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_ANSFilEnd(fil);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    fuzz::writeScratchFile("input.cdb", std::string(reinterpret_cast<const char*>(data), size));
    const std::string path = fuzz::scratchPath("input.cdb");
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadRecords(path);
    OpenLibrary(path, 0);
    OpenLibrary(path, VDM_ANSFIL_OPT_DOUBLE | VDM_ANSFIL_OPT_BODYPARTS);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
