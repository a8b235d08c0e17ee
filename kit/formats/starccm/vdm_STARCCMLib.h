#pragma once
// The reader kit's library front for STAR-CCM+ data bases (kit format code 29). It has the
// whole interface of a format library but no reader behind it: the data bases are read only
// through the vendor's own access library, which this system does not have, so Open always
// fails (SYS_ERROR_FILE, "ZPH_LIBAPI_STARCCM support not compiled") and the library never
// becomes open. The kit's dataset multiplexer creates it for format code 29
// (vdm_STARCCMLibPlexRegister registers it there): a data base appended to any open library
// makes that append fail with code 6 and leaves the appending library as it was.
//
//   vdm_STARCCMLib* lib = vdm_STARCCMLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_STARCCMLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "run.sim", VDM_STARCCMLIB_TYPE);   // fails: code 6
//   vdm_DataFunEnd(df);
//   vdm_STARCCMLibEnd(lib);
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag (its first field), which the
// interface's error slot reads and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;

enum { VDM_STARCCMLIB_TYPE = 29 };

enum { VDM_STARCCMLIB_PROGRESS = 256 };

struct vdm_STARCCMLib
{
    int ierr;
    int open;        // always 0
    int options;
    int doubleprec;  // option 0x10
    int option2;     // option 0x2
    int option10000; // option 0x10000
    int mode1;
    int mode2;
    int status;      // 1
    int params[4];   // slot 17: numbering kind and values
    int bases[3];    // -1
    int numnodes;
    int numelems;
    int numdatasets;
    vdm_Library* library;  // none
    vis_Connect* connect;  // in use: none
    vis_Connect* given;    // not owned
    int owndatasets;
    vdm_Plex* plex;        // none
    int state;
    char progress[VDM_STARCCMLIB_PROGRESS];
    int nummembers;        // member datasets whose libraries take SetMode: none
    int* members;
    vdm_STARCCMLib* data;  // the record that holds the data: itself
};

// Begin: a new record (null without memory: "STARCCMLib", SYS_ERROR_MEMORY, "Creation
// Failure"). End: frees it (the record owns nothing).
vdm_STARCCMLib* vdm_STARCCMLibBegin();
void vdm_STARCCMLib_Construct(vdm_STARCCMLib* lib);
void vdm_STARCCMLibEnd(vdm_STARCCMLib* lib);
// Fills the slots of an interface object: 1 SetMode, 2 options, 3 Open, 4 Close, 6
// GetNumEntities, 7 the library, 9 ReadDataset, 11 SetStatus, 13 Append, 14 the flag, 17 the
// four integers, 18 SetConnect, 19 the connectivity, 20 a no-op, 23 to 26 the directory's
// queries, 28 GetInteger, 29 GetString, 30 number of domains (0); 5, 8, 21 and 22 empty.
void vdm_STARCCMLibDataFun(vdm_STARCCMLib* lib, vdm_DataFun* datafun);
// Registers the front with the kit's dataset multiplexer as the member of format code 29.
void vdm_STARCCMLibPlexRegister();

// mode 1 or 2 store the value (and go to the libraries of the member datasets); other:
// SYS_ERROR_ENUM "mode= %d".
void vdm_STARCCMLibSetMode(vdm_STARCCMLib* lib, int mode, int value);
void vdm_STARCCMLibSetOptions(vdm_STARCCMLib* lib, int flags);
// Always fails: SYS_ERROR_FILE "ZPH_LIBAPI_STARCCM support not compiled".
void vdm_STARCCMLibOpen(vdm_STARCCMLib* lib, int domain, const char* path, int type);
// Closed (always): SYS_ERROR_OPERATION "Library not open".
void vdm_STARCCMLibClose(vdm_STARCCMLib* lib);
void vdm_STARCCMLibGetNumEntities(vdm_STARCCMLib* lib, int entitytype, int* count);
void vdm_STARCCMLibGetLibrary(vdm_STARCCMLib* lib, vdm_Library** library);
void vdm_STARCCMLibReadDataset(vdm_STARCCMLib* lib, int index, void* data);
void vdm_STARCCMLibSetStatus(vdm_STARCCMLib* lib, int status);
void vdm_STARCCMLibAppend(vdm_STARCCMLib* lib, const char* path, int type);
void vdm_STARCCMLibSetParams(vdm_STARCCMLib* lib, int kind, int a, int b, int c);
// While closed; open: SYS_ERROR_OPERATION "Connect previous set".
void vdm_STARCCMLibSetConnect(vdm_STARCCMLib* lib, vis_Connect* connect);
void vdm_STARCCMLibGetConnect(vdm_STARCCMLib* lib, vis_Connect** connect);
// The directory's queries: without a library there is no dataset (count 0; an index
// query reports SYS_ERROR_VALUE "idst= %d").
void vdm_STARCCMLibGetAttValue(vdm_STARCCMLib* lib, int index, int attindex, void* buffer);
void vdm_STARCCMLibGetNumDatasets(vdm_STARCCMLib* lib, int* count);
void vdm_STARCCMLibGetNumAttributes(vdm_STARCCMLib* lib, int index, int* count);
void vdm_STARCCMLibInqDataset(vdm_STARCCMLib* lib, int index, char* name, std::int64_t* length, int* rows,
                              int* columns, int* datatype);
void vdm_STARCCMLibGetInteger(vdm_STARCCMLib* lib, int type, int* value);
void vdm_STARCCMLibGetString(vdm_STARCCMLib* lib, int type, char* text);
