#pragma once
// The output-database bridge: the Abaqus result library (kit/formats/abaqus/results) reads
// Abaqus output databases (library type 8) through it, and through it the Abaqus ODB API
// (platform/odbapi). The library reaches the bridge only through the operations installed
// with vdm_odbInstall (vdm_ABALibOdbBridge, vdm_ABALibOdb.h), which also frames every call
// with the API's floating-point control word.
//
// Open (vdm_odbOpenGuarded with the library's status):
//   1 read: the database is opened read-only (with its internal sets under option 0x4000)
//     and read in one pass: global properties, materials and sections (with their beam
//     profiles), parts, nodes, display bodies, elements (vdmodbState.h), sets, orientations,
//     surfaces and the model datasets (vdm_odb_ImportSets), then the result directory
//     (vdm_odb_ListResults, vdmodbResults.h): per step a solution property, per step, frame
//     and field output its result datasets, per step its history datasets;
//   2 write: nothing is opened; the file name is kept for the model write;
//   any other status is refused (SYS_ERROR_ENUM "status= %d"); nothing is deleted.
// A database that cannot be opened: SYS_ERROR_FILE with the API's text, the handle (and the
// library's open type) cleared; when the API says the file needs an upgrade, the library's
// flag -1 becomes 1. A later failure ("Process Connect", "No nodes or elements defined", an
// exception of the API) leaves the database open with what was built so far. Everything is
// reported under "vdm_odbOpen".
//
// The same file may be open in several libraries: a process-wide register counts them and
// the last close closes the database (unless the library's mode 3 keeps it open).
//
// Errors, allocation and object conventions: kit/system/vsy_Error.h. No exception of the API
// leaves these functions (vdm_odbOpen aside, which runs only inside the guard).
#include <cstdint>

struct vdm_ABALib;
struct vdm_ABALibOdbBridge;
struct vis_Model;
struct vis_RProp;
struct vis_State;

// The bridge's operations, and their installation into the Abaqus result library.
void vdm_odbBridgeOps(vdm_ABALibOdbBridge* ops);
void vdm_odbInstall();

// Starting and stopping the ODB API.
void vdm_odbInitializeAPI();
void vdm_odbFinalizeAPI();

// Opens the database named by the file name into the library, turning any exception of the
// API into the library's error (SYS_ERROR_FILE, the exception's text).
void vdm_odbOpenGuarded(vdm_ABALib* lib, const char* fileName, int status);
// The open itself; exceptions of the API after the database is open pass through.
void vdm_odbOpen(vdm_ABALib* lib, const char* fileName, int status);
// Hands the datasets listed by the open to the library's directory (a name the library holds
// already gets ":<index>").
void vdm_odb_FlushDatasets(vdm_ABALib* lib);
// Releases the bridge's state; while the library's open type is 8, also lowers the file's
// count in the register and closes the database when no library holds it any more.
void vdm_odbClose(vdm_ABALib* lib);
// Writes an upgraded copy of an older database at newName; SYS_ERROR_OPERATION with the API's
// text under "vdm_odbUpgrade" on failure.
void vdm_odbUpgrade(vdm_ABALib* lib, const char* oldName, const char* newName);

// Reads one dataset into the buffer (ncols 0 and no columns: the whole dataset; otherwise the
// listed entities, count[0 .. ncols] their offsets): the model datasets from the objects the
// open made, the parameters, element system vectors, step vectors, section and layer lists,
// history values and entity ids by the read itself, the field values from the record's frame
// (vdmodbFields.h). The buffer is zeroed first (set to the undefined
// marker for the kinds and reads the library's mode 1 asks it for). The guard turns an
// exception of the API into SYS_ERROR_FILE with its text, reported under
// "vdm_ABALibReadDataset"; the buffer keeps what was written before it.
void vdm_odbReadDatasetGuarded(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols,
                               std::int64_t* count);
void vdm_odbReadDataset(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols, std::int64_t* count);
// The write side (vdmodbWrite.h), each inside a guard that turns an exception of the API into
// SYS_ERROR_FILE with its text under "vdm_ABALibWriteModel" or "vdm_ABALibWriteState". A state
// written before a database exists: SYS_ERROR_OPERATION "Model not saved" when the library was
// opened for writing and no model was written, else SYS_ERROR_FILE "File not opened". An
// element-result state is written once per element result kind of its elements.
void vdm_odbWriteModelGuarded(vdm_ABALib* lib, vis_Model* model);
void vdm_odbWriteStateGuarded(vdm_ABALib* lib, vis_State* state, vis_RProp* rprop);

// The register's entry of a file name: 10 + the number of libraries that have it open (10
// once the last one closed it), 0 when the name is not entered or no register exists.
int vdm_odbRegisterEntry(const char* fileName);
