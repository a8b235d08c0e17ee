// The dataset read of the universal-file library: the model datasets from the model
// objects, and the library's own parameters, title texts and colour table.
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

bool IsResultKind(int kind)
{
    return kind == 2000 || kind == 3000 || kind == 4000;
}

} // namespace

int vdm_SDRCLib_ReadData(vdm_SDRCLib* lib, int index, void* data)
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
    const int kind = loc ? loc->kind : id;
    vdm_UtilFillData(data, length, datatype, lib->fillmode != 0 && IsResultKind(kind) ? 1 : 0);

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodegroups, lib->elemgroups, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, lib->gprop, lib->units, id, first, lib->doubleprec,
                                              data, length, &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;

    switch (kind) {
    case VDM_SDRCLIB_READ_MODELINT: {
        int* values = static_cast<int*>(data);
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
        if (length >= 3 * VDM_SDRCLIB_COLORS)
            std::memcpy(data, lib->colormap, sizeof lib->colormap);
        break;
    default:
        // Nothing else is read from the file yet: the buffer keeps its fill.
        break;
    }
    return 0;
}
