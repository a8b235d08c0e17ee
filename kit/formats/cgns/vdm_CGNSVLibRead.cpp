// The dataset read of the CGNS library: the model datasets from the model objects, the
// model's parameters and texts by the library.
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

int vdm_CGNSVLib_ReadDataset(vdm_CGNSVLib* lib, int idst, void* data)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        return SYS_ERROR_VALUE;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    int id = 0, first = 0, second = 0, third = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (datatype == 0)
        return SYS_ERROR_OPERATION; // a further base's library dataset holds no values
    vdm_UtilFillData(data, length, datatype, 0);
    int served = 0;
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, nullptr, nullptr, nullptr, nullptr,
                                              lib->eprops, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, lib->sprops, lib->gprop, lib->units, id, first,
                                              lib->doublecoords, data, length, &served))
        return code;
    if (served)
        return 0;
    if (id == VDM_CGNSVLIB_READ_MODELINT) {
        int* values = static_cast<int*>(data);
        if (length >= 14) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = 3;
            values[3] = 0;
            values[8] = 5;
            values[9] = 0;
            values[10] = 0;
            values[11] = 0;
            values[13] = VDM_CGNSVLIB_TYPE;
        }
    } else if (id == VDM_CGNSVLIB_READ_MODELTEXT) {
        vdm_UtilModelTexts(data, length, lib->basename, "CGNS", lib->versiontext, "", "");
    }
    return 0;
}
