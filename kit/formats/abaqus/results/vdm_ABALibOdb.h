#pragma once
// The output-database branch of the Abaqus result library. Output databases are read and
// written by the output-database bridge through the Abaqus ODB API; the library reaches
// the bridge only through the operations it installs here, so the result library builds
// and runs without it. Until a bridge is installed, opening or upgrading an output
// database fails with SYS_ERROR_OPERATION "Output database bridge not available,
// filename= %s".
//
// The bridge's operations take the library record (their own fields odb and odbdata live
// in it) and report their failures themselves, leaving the code in the library's flag.
//
// Floating-point control: the ODB API is initialised once per process, on the first open
// or upgrade, and never finalised by the library. Open and upgrade save the caller's
// control word, initialise the API when it is used for the first time and keep the word
// in force right after that, make the call and restore the caller's word. Every other call
// (close, read, model and state writing) runs under the word kept at initialisation and
// restores the caller's word afterwards. The use count and the kept word are process-wide:
// the kit is driven from one thread.
#include <cstdint>

struct vdm_ABALib;
struct vis_Model;
struct vis_RProp;
struct vis_State;

struct vdm_ABALibOdbBridge
{
    void (*initializeAPI)();
    // Opens the database into the library's dataset directory (status 1 read, 2 write);
    // leaves lib->odb null on failure, after reporting it.
    void (*openGuarded)(vdm_ABALib* lib, const char* fileName, int status);
    // Closes the database and frees the bridge's data.
    void (*close)(vdm_ABALib* lib);
    // Reads one dataset (columns and count as the result-file read).
    void (*readDatasetGuarded)(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols,
                               std::int64_t* count);
    void (*writeModelGuarded)(vdm_ABALib* lib, vis_Model* model);
    void (*writeStateGuarded)(vdm_ABALib* lib, vis_State* state, vis_RProp* rprop);
    // Converts an older database into newName; SYS_ERROR_OPERATION on failure.
    void (*upgrade)(vdm_ABALib* lib, const char* oldName, const char* newName);
};

// Installs (a copy of) the bridge's operations; null removes them. Process-wide: install
// at start-up, before any library opens an output database. Every entry must be set, or
// the installation is refused and nothing is installed (no report).
void vdm_ABALibSetOdbBridge(const vdm_ABALibOdbBridge* bridge);
// 1 when a bridge is installed.
int vdm_ABALibHasOdbBridge();
// How often open and upgrade have used the ODB API in this process (never lowered).
int vdm_ABALibOdbUses();

// The library's calls into the bridge, each under the control-word handling above. Open
// and upgrade report the missing bridge under the library's operation name (the caller's
// `name`); the others do nothing without a bridge.
void vdm_ABALib_OdbOpen(vdm_ABALib* lib, const char* name, const char* fileName, int status);
void vdm_ABALib_OdbUpgrade(vdm_ABALib* lib, const char* name, const char* oldName, const char* newName);
void vdm_ABALib_OdbClose(vdm_ABALib* lib);
void vdm_ABALib_OdbRead(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols, std::int64_t* count);
void vdm_ABALib_OdbWriteModel(vdm_ABALib* lib, vis_Model* model);
void vdm_ABALib_OdbWriteState(vdm_ABALib* lib, vis_State* state, vis_RProp* rprop);
