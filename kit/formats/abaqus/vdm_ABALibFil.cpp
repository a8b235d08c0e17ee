// The result-file branch of the Abaqus result library: the scan that runs when a result
// file is opened, and the dataset read.
#include <cstdio>
#include <cstring>
#include <utility>

#include "kit/core/vdm_ConnMap.h"
#include "kit/core/vsy_Error.h"
#include "kit/formats/abaqus/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABALibio.h"
#include "kit/model/vis_Connect.h"
#include "kit/model/vis_GProp.h"

namespace {

const char* const kScan = "vdm_ABALib_OpenFIL";
const int kHeadingKey = 1921;
const int kHeadingWords = 6; // release, date (2), time, elements, nodes

int Stop(vdm_ABALib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kScan, code, detail);
    return code;
}

// Data word i of the record in the buffer.
const unsigned char* Word(const vdm_ABALib* lib, int i)
{
    return static_cast<const unsigned char*>(lib->record) + 8 * static_cast<std::size_t>(i);
}

// An integer word: 32 bits in the word's first four bytes, reversed in a swapped file.
int IntWord(const vdm_ABALib* lib, int i)
{
    unsigned char b[4];
    std::memcpy(b, Word(lib, i), 4);
    if (lib->swap) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    int v;
    std::memcpy(&v, b, 4);
    return v;
}

// n text words from word i, NUL-terminated.
void TextWords(const vdm_ABALib* lib, int i, int n, char* text)
{
    std::memcpy(text, Word(lib, i), 8 * static_cast<std::size_t>(n));
    text[8 * n] = '\0';
}

} // namespace

int vdm_ABALib_OpenFIL(vdm_ABALib* lib)
{
    // The record buffer takes the data words of any record the reader delivers.
    vdm_ABALibioInq(lib->reader, 1, &lib->recordsize);
    vdm_ABALibioInq(lib->reader, 2, &lib->swap);
    lib->subheading[0] = '\0';
    lib->record = vsy_Malloc(static_cast<std::size_t>(lib->recordsize));
    if (!lib->record) {
        lib->recordsize = 0;
        return Stop(lib, SYS_ERROR_MEMORY, "Malloc record buffer");
    }

    int length = 0, key = 0, status = 0;
    vdm_ABALibioRead(lib->reader, &length, &key, lib->record, &status);
    if (status != 0)
        return Stop(lib, SYS_ERROR_OPERATION, "Premature EOF");
    std::snprintf(lib->progress, sizeof lib->progress, "record %d", key);
    if (key != kHeadingKey)
        return Stop(lib, SYS_ERROR_OPERATION, "Record key 1921 not first record");
    if (length - 2 < kHeadingWords)
        return Stop(lib, SYS_ERROR_FORMAT, "Improper number of words in record ");

    const int numelems = IntWord(lib, 4);
    const int numnodes = IntWord(lib, 5);
    // Every element and node has a record of its own, and no record is shorter than 8
    // bytes in any form: counts the file cannot hold are refused before anything is sized.
    std::int64_t fileSize = lib->reader->fileSize;
    if (numelems < 0 || numnodes < 0 ||
        (static_cast<std::int64_t>(numelems) + numnodes) > fileSize / 8) {
        lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kScan, SYS_ERROR_FORMAT, "Improper number of nodes or elements, nodes= %d, elements= %d",
                         numnodes, numelems);
        return SYS_ERROR_FORMAT;
    }
    lib->numelems = numelems;
    lib->numnodes = numnodes;
    TextWords(lib, 0, 1, lib->release);
    TextWords(lib, 1, 2, lib->date);
    TextWords(lib, 3, 1, lib->time);
    vis_GPropSetValuec(lib->gprop, 6, lib->release);
    vis_GPropSetValuec(lib->gprop, 8, lib->date);
    vis_GPropSetValuei(lib->gprop, 2, VDM_ABALIB_FIL);
    lib->analysistype = 0;
    lib->solutiontype = 0;
    lib->multiincr = 0;
    lib->twodform = 0;
    lib->numsolid = 0;
    lib->numshell = 0;
    lib->numbeam = 0;
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, numnodes, numelems);
    if (const int code = vis_ConnectError(lib->connect)) {
        lib->ierr = code;
        return code;
    }
    vdm_ConnMapSetFormat(lib->connmap, lib->opentype);
    return 0;
}

int vdm_ABALib_ReadFIL(vdm_ABALib* lib, int index, int, const int*, void*, std::int64_t*)
{
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_ABALib_ReadFIL", SYS_ERROR_OPERATION, "No values in the file, idst= %d", index);
    return SYS_ERROR_OPERATION;
}
