#pragma once
// What the parts of the d3plot library share: the open scan (model half and state half),
// the dataset reader and the element class table.
#include <cstdint>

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
