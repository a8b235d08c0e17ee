#include "kit/formats/ansys/results/vdm_ANSLib.h"

#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/system/vsy_Error.h"

// The reading of a result file's model and result directory, and of its datasets' values,
// builds on the record file: until they are part of the library an open takes what the
// record file knows of the file (its release and text and position flags) and ends with a
// clear refusal, so that no conversion takes an empty model for the file's.

int vdm_ANSLib_OpenRST(vdm_ANSLib* lib)
{
    vdm_ANSLibioGetParami(lib->io, 2, &lib->textrev);
    vdm_ANSLibioGetParami(lib->io, 3, &lib->relative);
    lib->release = lib->io->release;
    lib->release10 = vdm_ANSLib_ReleaseInteger(lib->release);
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_ANSLib_OpenRST", SYS_ERROR_OPERATION,
                     "The model of ANSYS result files is not read yet (release %s)", lib->io->releasetext);
    return SYS_ERROR_OPERATION;
}

int vdm_ANSLib_ReadRST(vdm_ANSLib* lib, int index, int, const int*, void*, std::int64_t*)
{
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_ANSLib_ReadRST", SYS_ERROR_OPERATION, "No values in the file, idst= %d", index);
    return SYS_ERROR_OPERATION;
}
