#pragma once
// What the parts of the d3plot library share: the open scan (model half and state half),
// the dataset reader and the element class table.
#include <cstdint>

#include "kit/system/vsy_Error.h"

struct vdm_D3DLib;
struct vdm_D3DVar;

// The element classes of the databases.
struct vdm_D3DLibClass
{
    const char* name;
    const char* description;
    int type;    // kit element type (association 0)
    int special; // kit special type (association 12)
    int system;  // element coordinate system code (association 4)
};
enum {
    VDM_D3DLIB_CLASS_SOLID = 0,
    VDM_D3DLIB_CLASS_TSHELL = 1,
    VDM_D3DLIB_CLASS_SHELL = 2,
    VDM_D3DLIB_CLASS_BEAM = 3,
    VDM_D3DLIB_CLASS_SPH = 9,
    VDM_D3DLIB_CLASS_DES = 11,
    VDM_D3DLIB_NUMCLASSES = 12
};
// Row 0 .. 11; null outside.
const vdm_D3DLibClass* vdm_D3DLib_Class(int row);

// Result types and components of the kit's tables that the library defines and reads.
enum {
    VDM_D3DRT_X = 0,
    VDM_D3DRT_V = 4,
    VDM_D3DRT_A = 5,
    VDM_D3DRT_HEAT_FLUX = 6,
    VDM_D3DRT_DENS = 8,
    VDM_D3DRT_TEMP = 15,
    VDM_D3DRT_PRES = 19,
    VDM_D3DRT_E = 30,
    VDM_D3DRT_S = 35,
    VDM_D3DRT_ID = 36,
    VDM_D3DRT_THICKNESS = 39,
    VDM_D3DRT_SDV = 47,
    VDM_D3DRT_RADIUS = 58,
    VDM_D3DRT_NUMBER = 59,
    VDM_D3DRT_TEMP_GRAD = 70,
    VDM_D3DRT_MASS = 76,
    VDM_D3DRT_SFM = 94,
    VDM_D3DRT_SE = 98,
    VDM_D3DRT_DOM_FLUID_PHASE = 127,
    VDM_D3DRT_VOF = 158,
    VDM_D3DRT_DELETED = 178
};
enum {
    VDM_D3DCOMP_EQUIV = 33,
    VDM_D3DCOMP_PLAST = 34,
    VDM_D3DCOMP_FLUID = 88,
    VDM_D3DCOMP_PARTICLE = 126,
    VDM_D3DCOMP_NEIGHBORS = 127,
    VDM_D3DCOMP_SHELL = 128
};
// SPH particle variables in the order of their flags.
enum {
    VDM_D3DSPH_RADIUS,
    VDM_D3DSPH_PRESSURE,
    VDM_D3DSPH_STRESS,
    VDM_D3DSPH_PLASTIC,
    VDM_D3DSPH_DENSITY,
    VDM_D3DSPH_ENERGY,
    VDM_D3DSPH_NEIGHBORS,
    VDM_D3DSPH_STRAIN,
    VDM_D3DSPH_MASS
};

// n values through the kit's allocator (one at least); null when memory runs out or n is
// negative.
template <class T>
T* vdm_D3DLib_Alloc(std::int64_t n)
{
    return static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T)));
}

// Sets the library's flag and reports under "vdm_D3DLib_OpenLSTC3D"; returns the code.
int vdm_D3DLib_ScanFail(vdm_D3DLib* lib, int code, const char* detail);
// Calls the progress function; 1 when the open is to stop (the interrupt flag is cleared).
int vdm_D3DLib_Interrupt(vdm_D3DLib* lib);

// The open scan after the header test: control words, geometry, model datasets, then the
// states. 0, or the code it reported.
int vdm_D3DLib_OpenLSTC3D(vdm_D3DLib* lib);
// The state scan (from the first word after the geometry).
int vdm_D3DLib_ScanStates(vdm_D3DLib* lib);
// Reads dataset idst of this library into the buffer; 0 or the code reported.
int vdm_D3DLib_ReadDataset(vdm_D3DLib* lib, int idst, void* buffer);

// The running sums of section counts of the stress (strain: 1) section table, built when
// first asked for; null when memory runs out.
const std::int64_t* vdm_D3DLib_SectionSums(vdm_D3DLib* lib, int strain);
