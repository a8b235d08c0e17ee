// PLOT3D solution files on the nodes of the appending library's model: the datasets of
// density, momentum and energy, and their values read from the file.
//
// After the block dimensions, each block holds its head (four reals: Mach number, angle of
// attack, Reynolds number and time) and then its variables one array of ni·nj·nk reals
// after the other: density, the momentum components (two in a two-dimensional file) and
// the energy. The values are read in the file's own encoding, records and tokens included,
// from the data start on.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"
#include "kit/formats/plot3d/vdm_PLOT3DLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Name under which every failure of the open is reported, including the failures raised from
// Define.
const char* const kOpen = "vdm_PLOT3DLib_OpenSolution";

// Ids given to the datasets through vdm_ResultDefNode. ReadSolution compares a dataset's id with
// them to choose which variables of each block fill it.
enum { RTYPE_DENSITY = 8, RTYPE_VELOCITY = 4, RTYPE_ENERGY = 46 };

// The state numbers of the solution's datasets: 1 and 0, renumbered by slot 17.
void StateNumbers(vdm_PLOT3DLib* lib, int* id1, int* id2)
{
    // The bases and ids are widened to 64 bits so vdm_UtilSizeAccum can work on all four through
    // pointers. Whatever it leaves is pinned into int range.
    std::int64_t base[2] = {lib->bases[0], lib->bases[1]};
    std::int64_t ids[2] = {1, 0};
    vdm_UtilSizeAccum(lib->params[0], lib->params[1], lib->params[2], &base[0], &base[1], &ids[0], &ids[1]);
    const auto clamp = [](std::int64_t v) {
        // Out-of-range values saturate instead of wrapping. For example, 3000000000 becomes
        // 2147483647, and -3000000000 becomes INT32_MIN.
        return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The library keeps the updated bases, so the next call of StateNumbers starts from them
    // rather than from the constructed values.
    lib->bases[0] = clamp(base[0]);
    lib->bases[1] = clamp(base[1]);
    *id1 = clamp(ids[0]);
    *id2 = clamp(ids[1]);
}

// Makes a node dataset of rtype with rows values per node over all lib->numnodes nodes. Its data
// source is the basename, and it is added to the library. Returns 0, or the code from
// vdm_PLOT3DLib_Fail.
int Define(vdm_PLOT3DLib* lib, int rtype, int rows, int id1, int id2)
{
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNode(rtype, 0, nullptr, nullptr, 0, 0, 0, rows, lib->numnodes, id1, id2, 0, &ds);
    if (!ds)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", lib->basename);
    vdm_DatasetSetDataSource(ds, lib->basename);
    // Success is judged by the library's dataset count growing, not by the add call. A dataset
    // with an object error is never offered, so the count stays and the failure branch runs.
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    if (vsy_ObjectError(ds) == 0)
        vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        // The dataset is ended here only when the library did not take it.
        vdm_DatasetEnd(ds);
        vsy_ObjectError(lib->library);
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", lib->basename);
    }
    return 0;
}

} // namespace

// Needs a connectivity given beforehand, and the solution's point total must equal the node count.
// The steps run in this order: count, detect, read the head, check the points, probe precision,
// define the datasets, and save the data start. ReadSolution depends on that saved start.
int vdm_PLOT3DLib_OpenSolution(vdm_PLOT3DLib* lib)
{
    if (!lib->given)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Solution not appended");
    lib->connect = lib->given;
    // Entity type 1 gives the node count and 4 the element count, the same codes GetNumEntities
    // answers to.
    vis_ConnectNumber(lib->connect, 1, &lib->numnodes);
    vis_ConnectNumber(lib->connect, 4, &lib->numelems);
    int error = 0;
    // A detection error is not fatal here. ReadHead is then told detected 0 and tries the binary
    // variants itself.
    vdm_PLOT3DFile_Detect(&lib->file, &lib->blockmode, &lib->layout, &lib->ndim, &lib->nblocks, &error);
    // A one-dimensional file is refused only when detection succeeded, since ndim is meaningless
    // otherwise.
    if (!error && lib->ndim == 1)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, "One dimensional format not supported");
    const int head = vdm_PLOT3DLib_ReadHead(lib, 1, error ? 0 : 1);
    if (head == 2)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Initial file check");
    if (head != 0)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read dimensions");
    std::int64_t points = 0;
    // largest sizes the work buffer in ReadSolution. largestvar is the most variables any block
    // holds.
    lib->largest = 0;
    lib->largestvar = 0;
    for (int b = 0; b < lib->nblocks; ++b) {
        const std::int64_t m = vdm_PLOT3DLib_Points(lib, b, VDM_PLOT3D_WHOLE);
        if (m < 0)
            return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_FORMAT, "Read dimensions");
        points += m;
        lib->largest = std::max(lib->largest, m);
        lib->largestvar = std::max(lib->largestvar, lib->nvar[b]);
        // The sum only grows, so once it passes the node count the check below must fail. For
        // example, with 8 nodes and blocks of 8 and 27 points, the loop stops at 35.
        if (points > lib->numnodes)
            break;
    }
    // The values are written on the model's nodes in block order: a solution of another
    // number of points belongs to another grid.
    if (points != lib->numnodes)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, "Incompatible model");
    // The precision probe reads at most 1000 values of the last block. The buffer always has room
    // for at least one 8-byte value.
    const std::int64_t sample = std::min<std::int64_t>(vdm_PLOT3DLib_Points(lib, lib->nblocks - 1, 1), 1000);
    void* probe = vsy_MallocArray(std::max<std::int64_t>(sample, 1), 8);
    if (!probe)
        return vdm_PLOT3DLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, "%s", lib->basename);
    // Single precision is assumed before the probe; the probe's answer then replaces it.
    // FitPrecision may still overturn it from a binary file's structure.
    lib->file.single = 1;
    int single = 1;
    vdm_PLOT3DFile_ProbeSingle(&lib->file, 1e10, sample, probe, &single);
    vsy_Free(probe);
    lib->file.single = single;
    vdm_PLOT3DLib_FitPrecision(lib, 1);
    vsy_StringCopyN(lib->basename, lib->progress, sizeof lib->progress);
    // An interrupt ends the open early with 0, after the progress text is set but before any
    // dataset is defined.
    if (vdm_PLOT3DLib_Interrupt(lib))
        return 0;
    int id1 = 0, id2 = 0;
    StateNumbers(lib, &id1, &id2);
    const int defined[3][2] = {{RTYPE_DENSITY, 1}, {RTYPE_VELOCITY, 3}, {RTYPE_ENERGY, 1}};
    // Kind 1 defines density (1 value per node), momentum (3 values, even in a two-dimensional
    // file) and energy (1). Any other kind gets a single one-value dataset of lib->varrtype.
    if (lib->kind == 1) {
        for (const auto& d : defined)
            if (const int code = Define(lib, d[0], d[1], id1, id2))
                return code;
    } else if (const int code = Define(lib, lib->varrtype, 1, id1, id2)) {
        return code;
    }
    // The file state is saved right after the head, so every ReadSolution restores it and starts
    // at the first block.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    vdm_FileTell(&lib->file, &lib->datastart);
    vdm_PLOT3DFile_Save(&lib->file);
    lib->datastate = lib->file.saved;
    return 0;
}

// Fills data with one dataset's values node by node, blocks laid end to end in the same order the
// open counted them. Failures are reported; nothing is returned.
void vdm_PLOT3DLib_ReadSolution(vdm_PLOT3DLib* lib, int index, void* data)
{
    const char* const name = "vdm_PLOT3DLib_ReadSolution";
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        lib->ierr = vsy_ObjectError(lib->library);
        return;
    }
    char dsname[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, rtype = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &rtype);
    // The whole buffer gets the fill first. Any early return, and any node of a block left unread,
    // keeps that fill.
    vdm_UtilFillData(data, length, datatype, 1);
    // Only kind 1 float datasets whose length is rows values for every node are read. All others
    // stay filled.
    if (lib->kind != 1 || datatype != 2 || rows < 1 || length != static_cast<std::int64_t>(rows) * lib->numnodes)
        return;
    float* out = static_cast<float*>(data);
    if (rtype == RTYPE_VELOCITY && lib->ndim == 2)
        for (std::int64_t n = 0; n < lib->numnodes; ++n)
            out[n * rows + 2] = 0; // a two-dimensional flow has no third momentum
    // One block's worth of one variable at a time, 4 or 8 bytes per real by the library's
    // precision.
    void* work = vsy_MallocArray(std::max<std::int64_t>(lib->largest, 1), lib->single ? 4 : 8);
    if (!work) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_MEMORY, "idst= %d", index);
        return;
    }
    vdm_PLOT3DFile* f = &lib->file;
    // Puts the file back at the state saved by the open, so reads of any dataset, in any order,
    // start at the first block.
    f->saved = lib->datastate;
    vdm_PLOT3DFile_Restore(f);
    std::int64_t e = 0;
    int error = 0;
    for (int b = 0; b < lib->nblocks && !error; ++b) {
        const std::int64_t m = vdm_PLOT3DLib_Points(lib, b, VDM_PLOT3D_WHOLE);
        const int nvar = lib->nvar[b];
        // The head before each block is either a 4-byte word (headbytes set) or headreals reals.
        if (lib->headbytes)
            vdm_PLOT3DFile_SkipValues(f, lib->headbytes / 4, 1, &error);
        else
            vdm_PLOT3DFile_SkipValues(f, lib->headreals, 0, &error);
        for (int v = 0; v < nvar && !error; ++v) {
            int comp = -1;
            // With five variables, v0 is density, v1 to v3 are momentum components 0 to 2, and v4
            // is energy. With four (a two-dimensional file), min(3, 2) limits momentum to v1 and
            // v2, and v3 is energy.
            if (rtype == RTYPE_DENSITY && v == 0)
                comp = 0;
            else if (rtype == RTYPE_VELOCITY && v >= 1 && v <= std::min(3, nvar - 2))
                comp = v - 1;
            else if (rtype == RTYPE_ENERGY && v == nvar - 1)
                comp = 0;
            // Variables this dataset does not take, or components beyond its rows, are skipped so
            // the stream stays aligned on the next array.
            if (comp < 0 || comp >= rows) {
                vdm_PLOT3DFile_SkipValues(f, m, 0, &error);
                continue;
            }
            vdm_PLOT3DFile_ReadReals(f, m, work, &error);
            if (error)
                break;
            // Values interleave by node: node e+p, component comp lands at (e+p)·rows+comp. For
            // example, node 10, component 1 of the momentum goes to index 31.
            for (std::int64_t p = 0; p < m; ++p)
                out[(e + p) * rows + comp] = lib->single ? static_cast<float*>(work)[p]
                                                         : static_cast<float>(static_cast<double*>(work)[p]);
        }
        // The loop condition stops at the first error, so later blocks are not read and keep the
        // initial fill. The block is reported 1-based.
        if (error) {
            // The block keeps no value it could not read whole.
            vdm_UtilFillData(out + e * rows, m * rows, datatype, 1);
            vsy_ErrorReportf(name, SYS_ERROR_NONE, "Values not read from block %d, idst= %d", b + 1, index);
        }
        // e becomes the first node of the next block.
        e += m;
    }
    vsy_Free(work);
}
