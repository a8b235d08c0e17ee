// EnSight cases through the reader kit's EnSight library and its file stream. The input is a
// set of named files (fuzz/FuzzSupport.h), written side by side; the first is the case file.
// The library opens it (the case file, the geometry of every geometry step, the measured
// particle counts, the dataset directory) and every dataset of the root and of its child
// libraries is read (variable, particle and changing-coordinate files); the names of every
// variable's step files are made from the time sets' file numbers. Then every file is detected and read by the stream
// in every encoding and byte order (texts, counts, blocks of integers and floats of those
// counts, particle lines, positions), and by the word reader.
#include "fuzz/FuzzSupport.h"

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Silent(const char*, int, const char*) {}

// The most values one block read takes (the readers bound their counts by the file's size).
const std::int64_t kMaxValues = 1 << 14;
// The most values of a dataset read (more than a fuzzing input's files can hold).
const std::int64_t kMaxDatasetValues = 1 << 20;

void StepNames(vdm_EnSightLib* lib)
{
    vsy_HashTableVisit(lib->variables, true, [&](int, void* value) {
        const vdm_EnSightVar* var = static_cast<const vdm_EnSightVar*>(value);
        void* found = nullptr;
        vsy_HashTableLookup(lib->timeSets, var->timeSet, &found);
        const vdm_EnSightTimeSet* set = static_cast<const vdm_EnSightTimeSet*>(found);
        const int steps = set ? (set->numSteps < 8 ? set->numSteps : 8) : 1;
        for (int k = 0; k < steps; ++k) {
            char* name = nullptr;
            vdm_EnSightLib_FileName(var->file, set ? set->fileNumbers[k] : k, &name);
            vsy_Free(name);
        }
    });
}

// Reads every dataset of the current library into a buffer of its own size (the library
// sizes its datasets by what the files hold); `depth` 0 also enters each child library.
void ReadDatasets(vdm_DataFun* df, int depth)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    int n = 0;
    vdm_DataFunGetNumDatasets(df, &n);
    for (int k = 0; k < n && library; ++k) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(library, k, &ds);
        if (!ds)
            continue;
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
        if (length < 0 || length > kMaxDatasetValues)
            continue;
        // Room for double and complex values.
        std::vector<double> buffer(2 * static_cast<std::size_t>(length) + 1);
        vdm_DataFunReadDataset(df, k, buffer.data());
        vdm_DataFunError(df);
        if (depth == 0 && std::strncmp(name, "REMESH.L:", 9) == 0) {
            vdm_DataFunLibDataset(df, 1, k);
            if (vdm_DataFunError(df) == 0) {
                ReadDatasets(df, 1);
                vdm_DataFunLibDataset(df, 2, 0);
            }
            vdm_DataFunError(df);
        }
    }
    int count = 0;
    vdm_DataFunGetNumEntities(df, 1, &count);
    vdm_DataFunGetNumEntities(df, 4, &count);
    vdm_DataFunGetNumEntities(df, 13, &count);
    vdm_DataFunError(df);
}

// The case through the library's slots: open (geometry, particle counts, directory), every
// dataset of the root and of each child library, the reads again with undefined values
// marked, close.
void DriveLibrary(const std::string& casePath, std::uint8_t selector)
{
    vdm_EnSightLib* lib = vdm_EnSightLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (!lib || !df) {
        vdm_EnSightLibEnd(lib);
        vdm_DataFunEnd(df);
        return;
    }
    vdm_EnSightLibDataFun(lib, df);
    vdm_DataFunSetOptions(df, (selector & 1) ? 0x100410 : 0);
    vdm_DataFunOpen(df, 0, casePath.c_str(), VDM_ENSIGHTLIB_TYPE);
    if (vdm_DataFunError(df) == 0 && lib->openType != 0) {
        StepNames(lib);
        if (lib->modelFile) {
            char* name = nullptr;
            vdm_EnSightLib_FileName(lib->modelFile, selector, &name);
            vsy_Free(name);
        }
        ReadDatasets(df, 0);
        // Mode 1 marks what the files do not give; mode 3 every library refuses (mode 2 would
        // hand the connectivities to the caller).
        vdm_DataFunSetMode(df, 1 + 2 * (selector & 2 ? 1 : 0), 1);
        vdm_DataFunError(df);
        if (selector & 4)
            ReadDatasets(df, 0);
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_EnSightLibEnd(lib);
}

// A reader's walk over a data file: texts, a count, a block of that many values, a particle
// line, a step back and forth.
void Walk(vdm_EnSightStream* s, bool ints)
{
    static std::vector<int> values(kMaxValues);
    const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                          VDM_ENSIGHTSTREAM_FLOAT};
    for (int step = 0; step < 64; ++step) {
        char text[81];
        if (vdm_EnSightStreamReadString(s, 80, text))
            return;
        int n = 0;
        if (vdm_EnSightStreamReadInt(s, 1, &n))
            return;
        const std::int64_t room = vdm_EnSightStreamRemaining(s);
        std::int64_t count = n < 0 ? 0 : n;
        if (count > kMaxValues)
            count = kMaxValues;
        if (room >= 0 && count > room / 4 + 1)
            count = room / 4 + 1;
        vdm_EnSightStreamPos pos;
        vdm_EnSightStreamGetPos(s, &pos);
        const int failed = ((ints ^ (step & 1)) != 0)
                               ? vdm_EnSightStreamReadInt(s, count, values.data())
                               : vdm_EnSightStreamReadFloat(s, count, reinterpret_cast<float*>(values.data()));
        if (failed)
            vdm_EnSightStreamSetPos(s, &pos);
        unsigned char words[16];
        vdm_EnSightStreamReadMixed(s, 4, kinds, words);
        vdm_EnSightStreamReadWords(s, step & 3, values.data());
    }
}

void ReadFile(const std::string& path)
{
    int format = 0, swap = 0;
    vdm_EnSightStreamDetect(path.c_str(), &format, &swap);
    struct Mode
    {
        int format, swap, wide;
    };
    const Mode modes[] = {{format, swap, 1},
                          {VDM_ENSIGHTSTREAM_CBINARY, -1, 0},
                          {VDM_ENSIGHTSTREAM_CBINARY, 1, 0},
                          {VDM_ENSIGHTSTREAM_FORTRAN, 0, 0},
                          {VDM_ENSIGHTSTREAM_FORTRAN, 1, 0},
                          {VDM_ENSIGHTSTREAM_ASCII, 0, 0},
                          {VDM_ENSIGHTSTREAM_ASCII, 0, 1}};
    for (const Mode& m : modes) {
        std::FILE* file = vsy_FileOpen(path.c_str(), "rb");
        if (!file)
            return;
        vdm_EnSightStream* s = vdm_EnSightStreamBegin();
        if (s) {
            vdm_EnSightStreamSetFile(s, file);
            vdm_EnSightStreamSetFormat(s, m.format);
            vdm_EnSightStreamSetSwap(s, m.swap);
            vdm_EnSightStreamSetWideInt(s, m.wide);
            Walk(s, m.wide != 0);
            vdm_EnSightStreamEnd(s);
        }
        std::fclose(file);
    }
    vdm_EnSightLib* lib = vdm_EnSightLibBegin();
    if (lib && vdm_EnSightLib_OpenWords(lib, path.c_str()) == 0) {
        for (int k = 0; k < (1 << 16) && *vdm_EnSightLib_NextWord(lib); ++k) {
        }
    }
    vdm_EnSightLibEnd(lib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    vsy_ErrorSetHandler(Silent);
    const auto files = fuzz::splitNamedFiles(data, size);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size() && i < 16; ++i) {
        fuzz::writeScratchFile(files[i].first, files[i].second);
        paths.push_back(fuzz::scratchPath(files[i].first));
    }
    if (!paths.empty()) {
        DriveLibrary(paths.front(), size > 0 ? data[size - 1] : 0);
        for (const std::string& path : paths)
            ReadFile(path);
    }
    vsy_ErrorSetHandler(nullptr);
    return 0;
}
