// The PLOT3D library's frame: the record, the interface slots, open, close, append, the
// dataset read dispatch and the element helpers of the grid reading.
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"

#include <cstdarg>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/system/vsy_File.h"

namespace {

// Turns the opaque owner pointer passed back by the interface slots and the multiplexer into the
// record. It relies on that owner having been set by vdm_PLOT3DLibDataFun or returned by
// PlexBegin.
vdm_PLOT3DLib* Lib(void* owner)
{
    return static_cast<vdm_PLOT3DLib*>(owner);
}

// Frees the per-block dimension and variable-count arrays and nulls all four, so no later read or
// free reaches stale arrays.
void FreeBlocks(vdm_PLOT3DLib* lib)
{
    vsy_Free(lib->ni);
    vsy_Free(lib->nj);
    vsy_Free(lib->nk);
    vsy_Free(lib->nvar);
    lib->ni = lib->nj = lib->nk = lib->nvar = nullptr;
}

// The file name after its last separator ('/' or '\').
void BaseName(const char* path, char* base)
{
    // Start moves past each separator it meets, so "dir/sub\wing.xyz" gives "wing.xyz". A path
    // without a separator is copied whole, and one ending in a separator gives an empty name. The
    // copy is bounded by VDM_PLOT3DLIB_PATH.
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            start = p + 1;
    vsy_StringCopyN(start, base, VDM_PLOT3DLIB_PATH);
}

// The Slot functions match the interface object's signatures, which pass the owner as void*, and
// forward each call unchanged to the public operation of the same purpose.
void SlotSetMode(void* owner, int mode, int value)
{
    vdm_PLOT3DLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_PLOT3DLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_PLOT3DLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_PLOT3DLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int type, int* count)
{
    vdm_PLOT3DLibGetNumEntities(Lib(owner), type, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_PLOT3DLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_PLOT3DLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* path, int type)
{
    vdm_PLOT3DLibAppend(Lib(owner), path, type);
}

// Reads and clears the flag through the kit's generic object helper rather than through the
// record. This only works because the record begins with the directory pointer followed by ierr.
int SlotError(void* owner)
{
    return vsy_ObjectErrorB(owner);
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_PLOT3DLibSetParams(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_PLOT3DLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_PLOT3DLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_PLOT3DLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_PLOT3DLibGetString(Lib(owner), type, text);
}

// These four entry points are handed to the multiplexer: it creates a library, fills an interface
// object through PlexInstall, gives it the appending library's connectivity, and ends it.
void* PlexBegin()
{
    return vdm_PLOT3DLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_PLOT3DLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_PLOT3DLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_PLOT3DLibSetConnect(Lib(library), connect);
}

} // namespace

// The detail is formatted into a fixed buffer, so vsnprintf truncates longer text. The flag is set
// before reporting, and the code is returned so that callers can report and return it in one
// statement.
int vdm_PLOT3DLib_Fail(vdm_PLOT3DLib* lib, const char* name, int code, const char* format, ...)
{
    char detail[VSY_PATH_BYTES + 1024]; // room for a file name the text holds
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
    return code;
}

// A null record from a failed allocation is only reported. Otherwise the memset zeroes every
// pointer, count and flag, which leaves opentype 0 (closed) and ierr 0 before the nonzero defaults
// are set.
void vdm_PLOT3DLib_Construct(vdm_PLOT3DLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("PLOT3DLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    std::memset(lib, 0, sizeof *lib);
    lib->library = vdm_LibraryBegin();
    lib->status = 1;
    lib->bases[0] = lib->bases[1] = lib->bases[2] = -1;
    vdm_PLOT3DFile_Construct(&lib->file);
    lib->varrtype = 28;
    lib->kind = 1;
    lib->layout = VDM_PLOT3D_WHOLE;
}

// Ends the directory, the block arrays, the geometric properties and the file record in turn. It
// closes nothing else, so End calls Close first on an open library.
void vdm_PLOT3DLib_Destruct(vdm_PLOT3DLib* lib)
{
    if (lib->library)
        vdm_LibraryEnd(lib->library);
    lib->library = nullptr;
    FreeBlocks(lib);
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = nullptr;
    vdm_PLOT3DFile_Destruct(&lib->file);
}

vdm_PLOT3DLib* vdm_PLOT3DLibBegin()
{
    // A null allocation is reported inside Construct and passes through as null. Only the case of
    // a record without a directory needs the check below.
    vdm_PLOT3DLib* lib = static_cast<vdm_PLOT3DLib*>(vsy_Malloc(sizeof(vdm_PLOT3DLib)));
    vdm_PLOT3DLib_Construct(lib);
    if (lib && !lib->library) {
        vsy_Free(lib);
        vsy_ErrorReport("PLOT3DLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return lib;
}

void vdm_PLOT3DLibEnd(vdm_PLOT3DLib* lib)
{
    if (!lib)
        return;
    // Closing first releases the connectivity built by a grid open, the set table and the
    // multiplexer before the record is freed.
    if (lib->opentype != 0)
        vdm_PLOT3DLibClose(lib);
    vdm_PLOT3DLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_PLOT3DLibDataFun(vdm_PLOT3DLib* lib, vdm_DataFun* df)
{
    // Clearing first keeps no slot from an earlier owner. SetObj makes this record the owner that
    // every slot below receives.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_PLOT3DLibPlexRegister()
{
    // Begin, install, end and set-connectivity entries; the three remaining entries are left null.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_PLOT3D, &format);
}

void vdm_PLOT3DLibSetMode(vdm_PLOT3DLib* lib, int mode, int value)
{
    // mode1 is passed on to the multiplexer by Append. keepconnect stops Close from ending a
    // connectivity that the grid open built.
    if (mode == 1)
        lib->mode1 = value;
    else if (mode == 2)
        lib->keepconnect = value;
    else
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
}

void vdm_PLOT3DLibSetOptions(vdm_PLOT3DLib* lib, int flags)
{
    lib->options = flags;
    // Only bit 0x10 sets the flag: flags 0x11 gives 1, and 0x01 gives 0.
    lib->doubleprec = (flags & VDM_PLOT3DLIB_OPT_DOUBLE) ? 1 : 0;
}

void vdm_PLOT3DLibSetStatus(vdm_PLOT3DLib* lib, int status)
{
    const char* const name = "vdm_PLOT3DLibSetStatus";
    // The open check comes first, so an open library reports SYS_ERROR_OPERATION even for status
    // 1.
    if (lib->opentype != 0)
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_OPERATION, "status= %d", status);
    else if (status != 1)
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_VALUE, "status= %d", status);
    else
        lib->status = 1;
}

// Stored only; Append hands the four values to the multiplexer.
void vdm_PLOT3DLibSetParams(vdm_PLOT3DLib* lib, int kind, int a, int b, int c)
{
    lib->params[0] = kind;
    lib->params[1] = a;
    lib->params[2] = b;
    lib->params[3] = c;
}

void vdm_PLOT3DLibSetConnect(vdm_PLOT3DLib* lib, vis_Connect* connect)
{
    // Close clears the given connectivity, so it must be set again before each open that needs it.
    if (lib->opentype != 0) {
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
        return;
    }
    lib->given = connect;
}

void vdm_PLOT3DLibSetLayout(vdm_PLOT3DLib* lib, int layout)
{
    const char* const name = "vdm_PLOT3DLibSetLayout";
    // The choice takes effect at the next Open, and only for grid files.
    if (lib->opentype != 0)
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_OPERATION, "layout= %d", layout);
    else if (layout != VDM_PLOT3D_WHOLE && layout != VDM_PLOT3D_PLANES)
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_VALUE, "layout= %d", layout);
    else
        lib->planes = layout == VDM_PLOT3D_PLANES ? 1 : 0;
}

// Null while closed, and until an open puts a connectivity in use.
void vdm_PLOT3DLibGetConnect(vdm_PLOT3DLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_PLOT3DLibOpen(vdm_PLOT3DLib* lib, int domain, const char* path, int type)
{
    const char* const name = "vdm_PLOT3DLibOpen";
    // The domain is checked before the state changes. The state is OPENING before the already-open
    // check, and a grid open raises it afterwards.
    if (domain > 0) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    lib->state = VDM_PLOT3DLIB_STATE_OPENING;
    if (lib->opentype != 0) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!path)
        path = "";
    // A type of 0 or below defines the directory as a grid.
    vdm_LibraryDef(lib->library, path, type > 0 ? type : VDM_PLOT3DLIB_GRID);
    BaseName(path, lib->basename);
    int error = 0;
    // The file is opened before opentype is set, so a file that does not open leaves the library
    // closed.
    vdm_PLOT3DFile_Open(&lib->file, path, &error);
    if (error) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_FILE, "filename= %s", path);
        return;
    }
    // From here on the library counts as open: a later failure still needs Close.
    lib->opentype = type;
    lib->numdatasets = lib->owndatasets = 0;
    // Every file is detected afresh: nothing of an earlier file's variant carries over. A
    // grid read by planes is three-dimensional; the detection keeps a dimension count given.
    const bool planes = lib->planes && type == VDM_PLOT3DLIB_GRID;
    lib->ndim = planes ? 3 : 0;
    // Detecting the block mode afresh lets each file be single- or multiple-block independently of
    // the previous one.
    lib->blockmode = VDM_PLOT3D_DETECT;
    lib->layout = planes ? VDM_PLOT3D_PLANES : VDM_PLOT3D_WHOLE;
    lib->iblank = 0;
    lib->nblocks = 0;
    lib->numnodes = lib->numelems = 0;
    // Each open gets a new set table, and Close frees it with its objects.
    lib->sets = vsy_HashTableBegin();
    if (!lib->sets) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_MEMORY, "filename= %s", path);
        return;
    }
    int code = 0;
    // Any other type leaves code 0, so the library stays open with whatever datasets the directory
    // reports.
    if (type == VDM_PLOT3DLIB_GRID)
        code = vdm_PLOT3DLib_OpenGrid(lib);
    else if (type == VDM_PLOT3DLIB_SOLUTION)
        code = vdm_PLOT3DLib_OpenSolution(lib);
    if (code != 0) {
        // A failed open defines no dataset; the library stays open until Close.
        vdm_LibraryDef(lib->library, nullptr, type > 0 ? type : VDM_PLOT3DLIB_GRID);
        lib->numdatasets = lib->owndatasets = 0;
        lib->ierr = code;
        return;
    }
    // owndatasets marks where the library's own datasets end. ReadDataset sends indices from that
    // boundary on to the multiplexer.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    lib->owndatasets = lib->numdatasets;
}

void vdm_PLOT3DLibClose(vdm_PLOT3DLib* lib)
{
    if (lib->opentype == 0) {
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    // The connectivity is ended only when the grid open built it: not when it was given, and not
    // when mode 2 keeps it. The directory is cleared next, and opentype is set to 0 last.
    lib->numdatasets = lib->owndatasets = 0;
    vdm_PLOT3DFile_Destruct(&lib->file);
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = nullptr;
    if (lib->connect && !lib->given && !lib->keepconnect)
        vis_ConnectEnd(lib->connect);
    vdm_UtilFreeObjHash(lib->sets);
    lib->sets = nullptr;
    lib->connect = lib->given = nullptr;
    if (lib->plex)
        vdm_PlexEnd(lib->plex);
    lib->plex = nullptr;
    // This uses the same mapping as Open: a type of 0 or below is redefined as a grid.
    vdm_LibraryDef(lib->library, nullptr, lib->opentype > 0 ? lib->opentype : VDM_PLOT3DLIB_GRID);
    lib->opentype = 0;
}

void vdm_PLOT3DLibAppend(vdm_PLOT3DLib* lib, const char* path, int type)
{
    const char* const name = "vdm_PLOT3DLibAppend";
    if (lib->opentype == 0) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    if (!path)
        path = "";
    // Suppose a grid holds one dataset of its own. Appending a solution with three datasets gives
    // numdatasets 4, and owndatasets stays 1, so indices 1 to 3 are read through the multiplexer.
    int boundary = lib->owndatasets;
    // Passing &lib->plex lets the first append create the multiplexer, which Close ends.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &boundary, lib->numdatasets, lib->mode1, lib->options,
                                            lib->params, 0, nullptr, lib->connect, lib->library, path, type, name)) {
        lib->ierr = code;
        return;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_PLOT3DLibGetNumEntities(vdm_PLOT3DLib* lib, int entitytype, int* count)
{
    // The counts are 0 after Open resets them, until a reading open sets them.
    if (entitytype == 1)
        *count = lib->numnodes;
    else if (entitytype == 4)
        *count = lib->numelems;
    else
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", entitytype);
}

void vdm_PLOT3DLibGetInteger(vdm_PLOT3DLib* lib, int type, int* value)
{
    if (type == 1)
        *value = lib->state;
    else
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PLOT3DLibGetString(vdm_PLOT3DLib* lib, int type, char* text)
{
    // The caller's buffer must hold VDM_PLOT3DLIB_PROGRESS bytes.
    if (type == 2)
        vsy_StringCopyN(lib->progress, text, VDM_PLOT3DLIB_PROGRESS);
    else
        vdm_PLOT3DLib_Fail(lib, "vdm_PLOT3DLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_PLOT3DLibReadDataset(vdm_PLOT3DLib* lib, int index, void* data)
{
    const char* const name = "vdm_PLOT3DLibReadDataset";
    // The bound includes appended datasets.
    if (index < 0 || index >= lib->numdatasets) {
        vdm_PLOT3DLib_Fail(lib, name, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // An appended dataset is read only through the multiplexer. For example, with owndatasets 1
    // and index 2, the own readers are never reached.
    if (lib->plex && index >= lib->owndatasets) {
        if (const int code = vdm_PlexReadFile(lib->plex, index, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    // A library opened with another type reads nothing and reports nothing.
    if (lib->opentype == VDM_PLOT3DLIB_GRID)
        vdm_PLOT3DLib_ReadGrid(lib, index, data);
    else if (lib->opentype == VDM_PLOT3DLIB_SOLUTION)
        vdm_PLOT3DLib_ReadSolution(lib, index, data);
}

// The progress function runs first, so it can set the interrupt flag. The flag is then cleared, so
// the next call returns 0 unless the flag is set again.
int vdm_PLOT3DLib_Interrupt(vdm_PLOT3DLib* lib)
{
    if (lib->progressfun)
        lib->progressfun(lib, lib->userdata);
    if (lib->interrupt) {
        lib->interrupt = 0;
        return 1;
    }
    return 0;
}

// Node numbers start at 1 after o earlier nodes, and line i joins points i and i+1. With o 10 and
// i 0, the nodes are 11 and 12.
void vdm_PLOT3DLib_LineNodes(int o, int i, int* nodes)
{
    nodes[0] = o + i + 1;
    nodes[1] = o + i + 2;
}

// Point (i, j) is node o + ni*j + i + 1, and the corners go around the cell in the i-j plane. With
// ni 3, o 0 and i = j = 1, c is 5 and the nodes are 5, 6, 9, 8.
void vdm_PLOT3DLib_QuadNodes(int o, int ni, int i, int j, int* nodes)
{
    const int c = o + ni * j + i + 1;
    nodes[0] = c;
    nodes[1] = c + 1;
    nodes[2] = c + ni + 1;
    nodes[3] = c + ni;
}

// The first four nodes are the cell's quadrilateral in plane k, and the top face adds one plane of
// ni*nj points. With ni = nj = 2, o 0 and i = j = k = 0, the nodes are 1, 2, 4, 3, 5, 6, 8, 7.
void vdm_PLOT3DLib_HexNodes(int o, int ni, int nj, int i, int j, int k, int* nodes)
{
    const int d = o + ni * (j + nj * k) + i + 1;
    nodes[0] = d;
    nodes[1] = d + 1;
    nodes[2] = d + ni + 1;
    nodes[3] = d + ni;
    for (int n = 0; n < 4; ++n)
        nodes[4 + n] = nodes[n] + ni * nj;
}

// Writes into the connectivity in use, which must exist and hold index. The user id of each
// element is its own index.
void vdm_PLOT3DLib_SetElement(vdm_PLOT3DLib* lib, int index, int shape, const int* nodes, int kind, int special,
                              int part)
{
    vis_Connect* c = lib->connect;
    vis_ConnectSetTopology(c, index, shape, 0, 0, 0);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, index, part);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, index, index);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, index, kind);
    vis_ConnectSetElemAssoc(c, 12, index, special);
}
