// The element data of an OUTPUT2 model: end offsets and orientations of line elements, shell
// thicknesses and offsets, material systems and angles. The element readers keep them in
// the lists the bulk-data reader keeps; at the model build they are resolved the same way
// and become the same element datasets, so an OUTPUT2 model carries what its deck does.
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Concat.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSuper.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/system/vsy_Error.h"

namespace {

// Dataset identifiers the library fills itself.
enum {
    kElemSystems = 1018,   // "ERS.VEC.E"
    kMatVectors = 1061,    // "EMT.VEC.E"
    kOffsetVectors = 1052, // "OFFSET.VEC.EL"
    kThickness = 1050,     // "THICKNESS.EL"
    kFiberBottom = 1053,   // "FIBERBOT.EL"
    kFiberTop = 1054,      // "FIBERTOP.EL"
    kShellOffset = 1055    // "OFFSET.EL"
};

// Model dataset flags of element data (kit/datasets/vdm_LibraryDef.h).
enum {
    kElemSysVectors = 0x2,
    kElemThickness = 0x2800,
    kElemShellOffsets = 0x10000,
    kElemOffsetVectors = 0x20000
};

} // namespace

int vdm_NASLib_ResolveElemData(vdm_NASLib* lib)
{
    vdm_NASFil_ResolveBeamOrient(lib->beamorients, lib->connect, lib->coordsys);
    vdm_NASFil_ResolveOffsets(lib->beamoffsets, lib->connect, lib->coordsys);
    // The material angle of each element (0 without one): the axisymmetric and triaxial
    // results given in the material system are turned by it while they are read.
    vsy_Free(lib->matangle);
    lib->matangle = nullptr;
    if (lib->matorients && lib->numelems > 0) {
        lib->matangle = static_cast<float*>(vsy_MallocArray(lib->numelems, sizeof(float)));
        if (!lib->matangle) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_NASLib_OpenOUTPUT2", SYS_ERROR_MEMORY, "Material angles");
            return 0;
        }
        std::memset(lib->matangle, 0, static_cast<std::size_t>(lib->numelems) * sizeof(float));
    }
    vdm_NASFil_ResolveMatOrient(lib->matorients, lib->connect, lib->coordsys, lib->matangle);
    int flags = 0;
    if (lib->beamorients)
        flags |= kElemSysVectors;
    if (lib->shellthick) {
        flags |= kElemThickness;
        if (lib->shelloffset)
            flags |= kElemShellOffsets;
    }
    if (lib->beamoffsets)
        flags |= kElemOffsetVectors;
    return flags;
}

int vdm_NASLib_ReadElemData(vdm_NASLib* lib, int id, void* values, std::int64_t length)
{
    switch (id) {
    case kElemSystems:
    case kMatVectors:
        vdm_NASFil_GetOrientVectors(id == kElemSystems ? lib->beamorients : lib->matorients, lib->connect,
                                    static_cast<float*>(values), length);
        return 1;
    case kOffsetVectors:
        vdm_NASFil_GetOffsetVectors(lib->beamoffsets, lib->connect, static_cast<double*>(values), length);
        return 1;
    case kThickness:
    case kFiberBottom:
    case kFiberTop:
    case kShellOffset:
        // The option to take thicknesses from the properties wins over the records' own.
        vdm_NASFil_GetShellThick(lib->shellthick, lib->connect, lib->eprops, id == kShellOffset ? 0 : lib->propthick,
                                 id, static_cast<double*>(values), length);
        return 1;
    default:
        return 0;
    }
}

void vdm_NASLib_EndElemData(vdm_NASLib* lib)
{
    for (vsy_Concat** list : {&lib->beamoffsets, &lib->beamorients, &lib->shellthick, &lib->matorients}) {
        if (*list)
            vsy_ConcatEnd(*list);
        *list = nullptr;
    }
    lib->shelloffset = 0;
    lib->hasdefaultmcid = 0;
    lib->defaultmcid = 0;
    vdm_NASLib_SuperEnd(lib);
}
