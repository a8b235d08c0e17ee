#pragma once
// What the parts of the d3plot library share: the open scan (model half, state half, the
// force text files, the time-history database), the dataset readers and the element class
// table.
#include <cstdint>

#include "kit/system/vsy_Error.h"

struct vdm_D3DLib;
struct vdm_D3DVar;
struct vdm_Dataset;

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
    VDM_D3DRT_LENGTH = 57,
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
    VDM_D3DRT_SF = 121,
    VDM_D3DRT_FORCE = 183,
    VDM_D3DRT_SE = 98,
    VDM_D3DRT_DOM_FLUID_PHASE = 127,
    VDM_D3DRT_VOF = 158,
    VDM_D3DRT_DELETED = 178
};
enum {
    VDM_D3DCOMP_SHEAR = 52,
    VDM_D3DCOMP_CONTACT = 63,
    VDM_D3DCOMP_AXIAL = 94,
    VDM_D3DCOMP_WELD = 156,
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

// Words of one shell integration point (6 stresses, the plastic strain, NEIPS history words,
// by the output flags), in 64 bits: NEIPS is read from the file.
std::int64_t vdm_D3DLib_PointWords(const vdm_D3DLib* lib);

// Sets the library's flag and reports under "vdm_D3DLib_OpenLSTC3D"; returns the code.
int vdm_D3DLib_ScanFail(vdm_D3DLib* lib, int code, const char* detail);
// Calls the progress function; 1 when the open is to stop (the interrupt flag is cleared).
int vdm_D3DLib_Interrupt(vdm_D3DLib* lib);

// The open scan after the header test: control words, geometry, model datasets, then the
// states. 0, or the code it reported.
int vdm_D3DLib_OpenLSTC3D(vdm_D3DLib* lib);
// The state scan (from the first word after the geometry).
int vdm_D3DLib_ScanStates(vdm_D3DLib* lib);
// A warning that names the family member that ended the states although it exists, and why
// it cannot be read; nothing when the family ended at a missing member.
void vdm_D3DLib_WarnFamilyEnd(vdm_D3DLib* lib, int states);
// Reads dataset idst of this library into the buffer; 0 or the code reported.
int vdm_D3DLib_ReadDataset(vdm_D3DLib* lib, int idst, void* buffer);
// Attaches the record to the dataset and adds it to the directory; on failure both are
// ended and the failure is reported under "vdm_D3DLib_OpenLSTC3D". 0 or the code.
int vdm_D3DLib_AddDataset(vdm_D3DLib* lib, vdm_Dataset* ds, vdm_D3DVar* var);
// Whether a time word is an end marker (no state follows in its member); whether its bits,
// taken as a signed integer, are no plausible time (not 0 and within +-9999999).
bool vdm_D3DLib_IsEndMarker(float time);
bool vdm_D3DLib_CheckTimeWord(std::int64_t bits);
// The number of the state counted `count` under the numbering parameters.
int vdm_D3DLib_StateNumber(vdm_D3DLib* lib, int count);
// A report under "vdm_D3DLibReadDataset" with the library's flag set; returns the code.
int vdm_D3DLib_ReadFail(vdm_D3DLib* lib, int code, const char* detail);

// The force text files: the scans after the state scan, and the readers of their datasets
// (spot-weld histories and steps, contact forces) and of the index, step and time datasets.
// 0, or the code of a failure of the kit (reported); a file that does not hold what a scan
// looks for ends it with the datasets made so far, unreported.
int vdm_D3DLib_ScanSwforc(vdm_D3DLib* lib);
int vdm_D3DLib_ScanNcforc(vdm_D3DLib* lib);
int vdm_D3DLib_ReadSwforcHist(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer);
int vdm_D3DLib_ReadSwforcStep(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer);
int vdm_D3DLib_ReadNcforc(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer);
// The index, step and time datasets by identifier (VDM_D3DLIB_INDXNODE ...) and name.
int vdm_D3DLib_ReadShared(vdm_D3DLib* lib, int id, const char* name, std::int64_t length, void* buffer);
// Ends every translation and vector the dictionaries hold and forgets them; the spot-weld
// cache and the counters are cleared too.
void vdm_D3DLib_ClearShared(vdm_D3DLib* lib);

// The time-history database: the subset ranges (read after the airbag records of the newer
// layout), the state scan that defines the step, time and history datasets, and the readers.
int vdm_D3DLib_ReadHistSubsets(vdm_D3DLib* lib);
int vdm_D3DLib_ScanHistStates(vdm_D3DLib* lib);
int vdm_D3DLib_ReadHist(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer);
// Frees what the subsets and the scan made.
void vdm_D3DLib_FreeHist(vdm_D3DLib* lib);
// A history dataset over `states` states (name "HIST." + result + ":1"), its links and its
// record; element-node datasets with the element-node total. extra: the surface (-1 bottom,
// -2 top) or 0. The dataset is added; 0 or the code reported.
int vdm_D3DLib_DefHistNode(vdm_D3DLib* lib, int rtype, int rows, int states, int entities, const char* index,
                           const char* step, const char* time, vdm_D3DVar* var);
int vdm_D3DLib_DefHistElem(vdm_D3DLib* lib, int rtype, int comp1, int comp2, int rows, std::int64_t elemnodes,
                           int states, int entities, int surface, int elemnode, const char* index, const char* step,
                           const char* time, vdm_D3DVar* var);
// Copies the values of the corners of a shape with n corners from a subset element's node
// record (node numbers, then the 3 coordinates, then the 3 velocities of each node): the
// wedge takes its nodes from the slots 4, 3, 7, 1, 2, 5, the others their first n.
void vdm_D3DLib_CopyElemNodeValues(int shape, int n, const float* source, float* destination);

// The running sums of section counts of the stress (strain: 1) section table, built when
// first asked for; null when memory runs out.
const std::int64_t* vdm_D3DLib_SectionSums(vdm_D3DLib* lib, int strain);
