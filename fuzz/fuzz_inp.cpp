// Abaqus input decks through the reader kit: first the line reader on its own, then the whole
// deck library. The input's files carry their names (see splitNamedFiles): the first is the
// deck, the others what it includes or names as data files.
//   - The line reader reads the deck three times: keyword by keyword, each keyword's data
//     lines in a mode of its own ("PARAMETER" lines as expressions, whose definitions are
//     made, so that later references find them), an "INPUT" parameter opening a data file,
//     the rest of a block read raw and dropped, a rewind before each later pass.
//   - The deck library opens the deck (its three scans and every keyword handler: parts and
//     their instances' copies, parameters through the calculator, amplitudes, orientations,
//     materials, sections and the other properties, surfaces, ties, couplings, constraints
//     and contact pairs with the completion that turns them into elements and pairs), every dataset
//     it defines is read, its log is fetched, and it is closed; an even-sized input is opened
//     with double-precision coordinates, internal sets kept and parts from instances.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/deck/vdm_ABAFil.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/system/vsy_Error.h"

namespace {

// Every result of the last line, as a handler would look at them.
void Touch(vdm_ABAInp* inp)
{
    volatile std::size_t sink = 0;
    const int n = vdm_ABAInpNumFields(inp);
    for (int i = -1; i <= n; ++i) {
        const char* name = nullptr;
        int type = 0;
        vdm_ABAInpParam(inp, i, &name, &type);
        double point[3];
        vdm_ABAInpFieldPoint(inp, i, point);
        sink = sink + std::strlen(name) + std::strlen(vdm_ABAInpFieldText(inp, i)) +
               static_cast<std::size_t>(vdm_ABAInpFieldType(inp, i) + vdm_ABAInpFieldInt(inp, i) +
                                        vdm_ABAInpFieldUnresolved(inp, i)) +
               (point[0] + point[1] + point[2] != 0.0);
    }
    int line = 0;
    vdm_ABAInpLineNumber(inp, 1, &line);
    sink = sink + std::strlen(vdm_ABAInpLineText(inp)) + std::strlen(vdm_ABAInpFileName(inp)) +
           std::strlen(vdm_ABAInpKeyword(inp)) + static_cast<std::size_t>(line);
}

// A "PARAMETER" line 'name = value' defines the name with its first value token.
void Define(vdm_ABAInp* inp)
{
    if (vdm_ABAInpNumFields(inp) < 3 || vdm_ABAInpFieldType(inp, 0) != VDM_ABAINP_TOK_NAME ||
        std::strcmp(vdm_ABAInpFieldText(inp, 1), "=") != 0)
        return;
    const int kind = vdm_ABAInpFieldType(inp, 2);
    if (kind < VDM_ABAINP_TOK_INT || kind > VDM_ABAINP_TOK_NAME)
        return;
    vdm_ABAInpDefParam(inp, vdm_ABAInpFieldText(inp, 0), kind, vdm_ABAInpFieldInt(inp, 2),
                       vdm_ABAInpFieldReal(inp, 2), vdm_ABAInpFieldText(inp, 2));
    vsy_ObjectError(inp);
}

int ModeOf(const char* keyword)
{
    if (std::strcmp(keyword, "PARAMETER") == 0)
        return VDM_ABAINP_EXPR;
    if (std::strcmp(keyword, "HEADING") == 0)
        return VDM_ABAINP_RAW;
    return static_cast<int>(std::strlen(keyword) % 3); // modes 0, 1 and 2
}

void Silent(const char*, int, const char*) {}

// The deck through the deck library: open, every dataset, the log, close.
void ReadLibrary(const std::string& path, bool options)
{
    vdm_ABAFil* fil = vdm_ABAFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (!fil || !df) {
        vdm_ABAFilEnd(fil);
        vdm_DataFunEnd(df);
        return;
    }
    vdm_ABAFilDataFun(fil, df);
    if (options)
        vdm_DataFunSetOptions(df, VDM_ABAFIL_OPT_DOUBLE | VDM_ABAFIL_OPT_INTERNALSETS | VDM_ABAFIL_OPT_PARTIDS);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABAFIL_TYPE);
    vdm_DataFunError(df);
    fuzz::readAllDatasets(df);
    int entries = 0;
    vdm_DataFunGetInteger(df, -1, &entries);
    if (entries > 0) {
        std::vector<int> lines(static_cast<std::size_t>(entries));
        vdm_DataFunGetInteger(df, -2, lines.data());
        vdm_DataFunGetInteger(df, -3, lines.data());
    }
    char position[VDM_ABAFIL_POSITION];
    vdm_DataFunGetString(df, 2, position);
    vdm_DataFunClose(df);
    vdm_DataFunError(df);
    vdm_DataFunEnd(df);
    vdm_ABAFilEnd(fil);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::pair<std::string, std::string>> files = fuzz::splitNamedFiles(data, size);
    for (const auto& file : files)
        fuzz::writeScratchFile(file.first, file.second);
    vdm_ABAInp* inp = vdm_ABAInpBegin();
    if (!inp)
        return 0;
    vdm_ABAInpSetParami(inp, 4, static_cast<int>(size % 2)); // includes strict or skipped
    int status = 0;
    vdm_ABAInpOpen(inp, fuzz::scratchPath(files[0].first).c_str(), &status);
    // Every read consumes a line or ends; the bound only keeps a reader fault from turning into
    // a hang of the target.
    long reads = 0;
    for (int pass = 0; status == 0 && pass < 3 && reads < 10000000; ++pass) {
        if (pass > 0)
            vdm_ABAInpRewind(inp);
        for (; reads < 10000000; ++reads) {
            int keyStatus = 0;
            vdm_ABAInpNextKeyword(inp, &keyStatus);
            Touch(inp);
            if (vsy_ObjectError(inp) != 0)
                break;
            if (keyStatus == VDM_ABAINP_BLANK)
                continue;
            if (keyStatus != VDM_ABAINP_KEYWORD)
                break;
            const int mode = ModeOf(vdm_ABAInpKeyword(inp));
            for (int i = 0; i < vdm_ABAInpNumFields(inp); ++i) {
                const char* name = nullptr;
                int type = 0;
                vdm_ABAInpParam(inp, i, &name, &type);
                if (std::strncmp(name, "INP", 3) == 0) {
                    int opened = 0;
                    vdm_ABAInpOpenData(inp, vdm_ABAInpParamText(inp, i), &opened);
                }
            }
            int dataStatus = VDM_ABAINP_DATA;
            for (; reads < 10000000 && (dataStatus == VDM_ABAINP_DATA || dataStatus == VDM_ABAINP_MORE); ++reads) {
                vdm_ABAInpReadData(inp, mode, &dataStatus);
                Touch(inp);
                if (mode == VDM_ABAINP_EXPR && dataStatus == VDM_ABAINP_DATA)
                    Define(inp);
            }
            if (vsy_ObjectError(inp) != 0)
                break;
            for (dataStatus = VDM_ABAINP_DATA; reads < 10000000 && dataStatus == VDM_ABAINP_DATA; ++reads)
                vdm_ABAInpReadData(inp, VDM_ABAINP_RAW, &dataStatus);
        }
    }
    vdm_ABAInpClose(inp);
    vdm_ABAInpEnd(inp);

    vsy_ErrorSetHandler(Silent);
    ReadLibrary(fuzz::scratchPath(files[0].first), size % 2 == 0);
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
