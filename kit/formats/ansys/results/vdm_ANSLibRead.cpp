// The dataset read of the ANSYS result library: the model datasets from the model objects
// and what the open read of the file.
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kRead = "vdm_ANSLib_ReadResult";

} // namespace

int vdm_ANSLib_ReadResult(vdm_ANSLib* lib, int index, int, const int*, void* data, std::int64_t*)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* descriptor = nullptr;
    vdm_DatasetGetUserPtr(dataset, &descriptor);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_UtilFillData(data, length, datatype, 0);
    if (descriptor) {
        // Result datasets are not defined by this library yet.
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kRead, SYS_ERROR_OPERATION, "No values in the file, idst= %d", index);
        return SYS_ERROR_OPERATION;
    }

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodegroups, lib->elemgroups, nullptr,
                                              lib->mprops, lib->eprops, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, lib->gprop, lib->units, id, first,
                                              lib->doubleprec, data, length, &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;

    int code = 0;
    switch (id) {
    case 1012: {
        int* values = static_cast<int*>(data);
        code = vdm_DatasetReadConnect(lib->connect, id, lib->doubleprec, values, nullptr, nullptr, length);
        if (code == 0 && length >= 14) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = lib->twod != 0 ? 2 : 3;
            values[3] = lib->numdofs;
            values[8] = lib->physics;
            values[9] = lib->analysis;
            values[10] = lib->twod;
            values[11] = 0;
            values[13] = VDM_ANSLIB_RST;
        }
        break;
    }
    case 1013:
        code = vdm_DatasetReadConnect(lib->connect, id, lib->doubleprec, static_cast<int*>(data), nullptr, nullptr,
                                      length);
        if (code == 0)
            vdm_UtilModelTexts(data, length, lib->title, "ANSYS", lib->io ? lib->io->releasetext : "",
                               lib->timetext, lib->datetext);
        break;
    case 1018:
        code = vdm_DatasetReadElemDat(lib->elemdata, VDM_ANSLIB_ELEMDAT_SYSTEMS, 0, static_cast<float*>(data), nullptr,
                                      length);
        break;
    case 1050:
        code = vdm_DatasetReadElemDat(lib->elemdata, VDM_ANSLIB_ELEMDAT_THICKNESS, 1, nullptr,
                                      static_cast<double*>(data), length);
        break;
    default:
        break;
    }
    if (code != 0)
        lib->ierr = code;
    return code;
}
