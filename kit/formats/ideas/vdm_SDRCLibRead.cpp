// The dataset read of the universal-file library: the model datasets from the model
// objects, the library's own parameters, title texts and colour table, the lists that
// results on entity subsets and in sections link to, and the results from the file.
#include <cstring>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

// True for the three kinds whose values vdm_SDRCLib_ReadResult reads from the file; they are
// served only when the dataset carries a location record.
bool IsResultKind(int kind)
{
    return kind == VDM_SDRCLIB_READ_ELEM || kind == VDM_SDRCLIB_READ_NODE || kind == VDM_SDRCLIB_READ_ELEMNODE;
}

// The kinds ReadList serves from the library's dictionaries rather than from the file.
bool IsListKind(int kind)
{
    return kind == VDM_SDRCLIB_READ_NODELIST || kind == VDM_SDRCLIB_READ_ELEMLIST ||
           kind == VDM_SDRCLIB_READ_SECTIONS || kind == VDM_SDRCLIB_READ_POINTS;
}

// The id lists, section lists and point lists by the dataset's name: all their entries, or
// those of the columns with each one's start in count[0 .. ncols - 1] and the total after.
int ReadList(vdm_SDRCLib* lib, vdm_Dataset* dataset, int kind, int* data, std::int64_t length, int ncols,
             const int* cols, std::int64_t* count)
{
    // The kind picks the dictionary; any list kind other than the first three named falls to the
    // point lists.
    vsy_Dictionary* dict = kind == VDM_SDRCLIB_READ_NODELIST   ? lib->nodelists
                           : kind == VDM_SDRCLIB_READ_ELEMLIST ? lib->elemlists
                           : kind == VDM_SDRCLIB_READ_SECTIONS ? lib->sectlists
                                                               : lib->pointlists;
    char name[VDM_DATASET_NAME] = "";
    vdm_DatasetGetName(dataset, name);
    void* object = nullptr;
    vsy_DictionaryLookup(dict, name, &object);
    // A name missing from the dictionary is a value error, and like every failure here it is also
    // kept in lib->ierr.
    if (!object) {
        lib->ierr = SYS_ERROR_VALUE;
        return SYS_ERROR_VALUE;
    }
    // Point lists are column vectors read with vdm_DatasetReadCVect; node, element and section
    // lists are id translations read with vdm_DatasetReadIdTran.
    const bool rows = kind == VDM_SDRCLIB_READ_POINTS;
    // Section lists are read over all elements; node and element lists are read over their own
    // entry count.
    int n = lib->numelems;
    if (kind == VDM_SDRCLIB_READ_NODELIST || kind == VDM_SDRCLIB_READ_ELEMLIST)
        vis_IdTranCount(static_cast<vis_IdTran*>(object), 0, &n);
    int* offsets = nullptr;
    if (ncols > 0) {
        if (!cols || !count) {
            lib->ierr = SYS_ERROR_VALUE;
            return SYS_ERROR_VALUE;
        }
        // One slot more than the columns, for the total that is copied to count[ncols].
        offsets = static_cast<int*>(vsy_MallocArray(static_cast<std::size_t>(ncols) + 1, sizeof(int)));
        if (!offsets) {
            lib->ierr = SYS_ERROR_MEMORY;
            return SYS_ERROR_MEMORY;
        }
        // The values of the columns asked for.
        length = ncols;
        // Id lists give one value per column; a point list gives every point of each asked column,
        // so columns of 3 and 5 points make length 8.
        if (rows) {
            length = 0;
            for (int c = 0; c < ncols; ++c) {
                int num = 0;
                vsy_CVectNum(static_cast<vsy_CVect*>(object), cols[c], &num);
                length += num;
            }
        }
    }
    const int code = rows ? vdm_DatasetReadCVect(dict, name, n, ncols, cols, data, offsets, length)
                          : vdm_DatasetReadIdTran(dict, name, n, ncols, cols, data, offsets, length);
    // count is written only when the read succeeds, so a failed read leaves the caller's count as
    // it was.
    if (code == 0 && offsets)
        for (int c = 0; c <= ncols; ++c)
            count[c] = offsets[c];
    vsy_Free(offsets);
    if (code)
        lib->ierr = code;
    return code;
}

} // namespace

// Reads dataset index of the library into data: results go to the file reader, lists go to
// ReadList, and everything else is zero-filled, then offered to the model reader before the
// library's own datasets are tried.
int vdm_SDRCLib_ReadData(vdm_SDRCLib* lib, int index, int ncols, const int* cols, void* data, std::int64_t* count)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        lib->ierr = SYS_ERROR_VALUE;
        return SYS_ERROR_VALUE;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    const vdm_SDRCLoc* loc = static_cast<const vdm_SDRCLoc*>(pointer);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    // A dataset without a location record is known by its dataset id alone, so it can still be a
    // list or model dataset but never a result.
    const int kind = loc ? loc->kind : id;
    if (loc && IsResultKind(kind)) {
        if (const int code = vdm_SDRCLib_ReadResult(lib, dataset, loc, data, length, ncols, cols, count)) {
            lib->ierr = code;
            return code;
        }
        return 0;
    }
    if (IsListKind(kind))
        return ReadList(lib, dataset, kind, static_cast<int*>(data), length, ncols, cols, count);
    // This zero fill is what any dataset or slot left unset below returns.
    vdm_UtilFillData(data, length, datatype, 0);

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The model reader is given the dataset id and first index; a non-zero served means it filled
    // data and nothing below runs.
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodegroups, lib->elemgroups, nullptr,
                                              lib->mprops, lib->eprops, nullptr, lib->rcases, nullptr, lib->lcases,
                                              nullptr, nullptr, nullptr, nullptr, lib->gprop, lib->units, id, first,
                                              lib->doubleprec, data, length, &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;

    switch (kind) {
    case VDM_SDRCLIB_READ_MODELINT: {
        int* values = static_cast<int*>(data);
        // A buffer of fewer than 14 ints keeps its zero fill; slots 4 to 7 and 12 are never set
        // and stay zero.
        if (length < 14)
            break;
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[2] = lib->dimension;
        values[3] = lib->numdof;
        values[8] = lib->discipline;
        values[9] = lib->analysistype;
        values[10] = lib->planarkind;
        values[11] = lib->nonlinear;
        values[13] = VDM_SDRCLIB_TYPE;
        break;
    }
    case VDM_SDRCLIB_READ_MODELTEXT:
        vdm_UtilModelTexts(data, length, lib->modelname, lib->program, lib->version, lib->time, lib->date);
        break;
    case VDM_SDRCLIB_READ_COLORMAP:
        // The table is copied only when the buffer holds three values per colour; a shorter buffer
        // keeps its zeros.
        if (length >= 3 * VDM_SDRCLIB_COLORS)
            std::memcpy(data, lib->colormap, sizeof lib->colormap);
        break;
    case VDM_SDRCLIB_READ_THICKNESS:
        vdm_SDRCLib_ReadThickness(lib, static_cast<double*>(data), length);
        break;
    default:
        // Anything else keeps its fill.
        break;
    }
    return 0;
}
