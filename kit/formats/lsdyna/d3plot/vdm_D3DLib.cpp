/*
 * Implements the LS-DYNA database library object and the interface slots that drive it.
 * vdm_D3DLibDataFun makes a library the owner of a vdm_DataFun and points its slots at thin
 * wrappers around the public functions. Open reads the header, hands the scan to
 * vdm_D3DLib_OpenLSTC3D and then adds remeshed families as child libraries. Each child is held by
 * a "REMESH.L:<n>" dataset of its parent's directory. Every library in the tree shares one current
 * pointer, set by LibDataset, and the queries and dataset reads act on that current library. Close
 * and End free the children through the directory's object callbacks.
 */
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DVar.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFile.h"

namespace {

// The error text reported whenever a compressed database is refused, both by format code and by
// file content.
const char kFemzip[] = "ZPH_LIBAPI_FEMZIP support not compiled";
// Index 0 to 25 gives the suffix letter of a remesh candidate, so letter1 and letter2 must stay
// within that range when used.
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
// Remesh candidates that may fail in a row before the search ends.
const int kRemeshMisses = 25;

// The interface hands each slot the owner pointer set by vdm_DataFunSetObj, which
// vdm_D3DLibDataFun makes a vdm_D3DLib.
vdm_D3DLib* Lib(void* owner)
{
    return static_cast<vdm_D3DLib*>(owner);
}

// Leaves the code in the library's flag as well as reporting it, so the error slot can return it
// later.
void Fail(vdm_D3DLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// size must be at least 1; a longer source is cut to size - 1 bytes and is always terminated,
// which strncpy alone does not ensure.
void CopyText(char* destination, const char* source, std::size_t size)
{
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
}

// Matches the callback shape the directory uses when it frees the vdm_D3DVar records held as
// dataset user pointers.
void EndVar(void* var)
{
    vdm_D3DVarEnd(static_cast<vdm_D3DVar*>(var));
}

// Matches the callback shape the directory uses when it frees the child libraries held by
// "REMESH.L" datasets.
void EndChild(void* child)
{
    vdm_D3DLibEnd(static_cast<vdm_D3DLib*>(child));
}

// Takes the pointer by reference and nulls it, so FreeOpenData, CloseOpen and Destruct can each
// free the same field in any order without freeing it twice.
template <class T>
void FreeArray(T*& array)
{
    vsy_Free(array);
    array = nullptr;
}

// What one open reads besides the model objects.
void FreeOpenData(vdm_D3DLib* lib)
{
    // Run at the start of every open and at destruction, so arrays sized by one database never
    // carry over into the next.
    FreeArray(lib->usermat);
    FreeArray(lib->shellmat);
    FreeArray(lib->mattypes);
    FreeArray(lib->alemats);
    FreeArray(lib->solvers);
    FreeArray(lib->sectcodes);
    FreeArray(lib->straincodes);
    FreeArray(lib->sectsums);
    FreeArray(lib->strainsums);
    FreeArray(lib->statewords);
    FreeArray(lib->children);
    lib->nummattypes = 0;
    lib->numalemat = 0;
    lib->numsolvers = 0;
    lib->solvernodewords = 0;
    lib->numchildren = 0;
    // What only some databases set is cleared for the next open.
    lib->numrbe = lib->nsort = lib->nmmat = lib->nel20 = 0;
    lib->nairbags = lib->airbagfactor = lib->numairbagrec = lib->numairbagparticles = 0;
    lib->ngeom = lib->nvar = lib->npart = lib->nstgeom = 0;
    lib->numsphflags = lib->sphwords = 0;
    lib->numstates = 0;
    vdm_D3DLib_ClearShared(lib);
    vdm_D3DLib_FreeHist(lib);
}

void CloseOpen(vdm_D3DLib* lib)
{
    // Vars and child libraries are freed before the file is closed; the directory itself stays and
    // is redefined by the next Open.
    vdm_LibraryFreeUserPtr(lib->library, EndVar);
    vdm_LibraryFreeLibObject(lib->library, EndChild);
    vdm_D3DLibFile_Close(&lib->file);
    FreeArray(lib->statewords);
    FreeArray(lib->children);
    lib->numdatasets = 0;
    lib->numchildren = 0;
    lib->openformat = 0;
    // A closed library is its own current library again, so later queries do not reach through a
    // freed child.
    lib->current = lib;
}

// One candidate of the remeshed families: a child library for the first name of the
// sequence "aa", "ab", ... that opens; false when 25 names in a row do not.
bool AppendRemesh(vdm_D3DLib* lib)
{
    // Sized like lib->filename, so the snprintf check below fails only when the two suffix letters
    // do not fit.
    char name[VDM_D3DLIBFILE_NAME];
    // The miss counter starts over on every call, so each found child allows up to 25 more misses
    // before the search ends.
    for (int miss = 0; miss < kRemeshMisses; ++miss) {
        // letter1 reaches 26 only after "zz" has been tried, which ends the sequence.
        if (lib->letter1 > 25)
            return false;
        if (std::snprintf(name, sizeof name, "%s%c%c", lib->filename, kLetters[lib->letter1],
                          kLetters[lib->letter2]) >= static_cast<int>(sizeof name))
            return false;
        // Advances the suffix before probing, so a missing candidate is not tried again. For
        // example, "az" (0, 25) is followed by "ba" (1, 0).
        if (lib->letter2 == 25) {
            lib->letter2 = 0;
            ++lib->letter1;
        } else {
            ++lib->letter2;
        }
        // The candidate's base name is copied before the probe, so it names each candidate,
        // including those that do not exist.
        CopyText(lib->file.current, vdm_D3DLibFile_BaseName(name), sizeof lib->file.current);
        std::FILE* probe = vsy_FileOpen(name, "rb");
        if (!probe)
            continue;
        std::fclose(probe);

        // The array grows before the child is made; a failed realloc leaves the old array in place
        // and falls through to the memory failure below.
        int* children = static_cast<int*>(vsy_ReallocArray(lib->children, lib->numchildren + 1, sizeof(int)));
        vdm_D3DLib* child = children ? vdm_D3DLibBegin() : nullptr;
        vdm_Dataset* dataset = child ? vdm_DatasetBegin() : nullptr;
        if (children)
            lib->children = children;
        if (!dataset) {
            if (child)
                vdm_D3DLibEnd(child);
            Fail(lib, "vdm_D3DLibOpen", SYS_ERROR_MEMORY, "Remesh library");
            return false;
        }
        char dsname[64];
        std::snprintf(dsname, sizeof dsname, "REMESH.L:%d", lib->numchildren + 1);
        vdm_DatasetDef(dataset, dsname, 0, 0, 0, 0);
        vdm_DatasetSetLibObject(dataset, child);
        // The count before adding is the index the new dataset takes, which is what children[]
        // records.
        int index = 0;
        vdm_LibraryGetNumDataset(lib->library, &index);
        vdm_LibraryAddDataset(lib->library, dataset);
        if (const int code = vsy_ObjectError(lib->library)) {
            vdm_DatasetEnd(dataset);
            vdm_D3DLibEnd(child);
            lib->ierr = code;
            return false;
        }
        // Recorded only after the directory accepted the dataset; from then on the directory owns
        // the child and frees it through EndChild.
        lib->children[lib->numchildren++] = index;
        child->parent = lib;
        // The child takes the parent's settings at creation. Later SetMode and SetFunction reach
        // it through ForEachChild, but SetOptions and SetParams do not.
        vdm_D3DLibSetParams(child, lib->nummode, lib->numoffset, lib->numthird, lib->numfourth);
        vdm_D3DLibSetMode(child, 1, lib->mode1);
        vdm_D3DLibSetMode(child, 2, lib->mode2);
        vdm_D3DLibSetOptions(child, lib->options);
        vdm_D3DLibSetFunction(child, 2, lib->function, lib->functionvalue);
        // While the child opens, current points at it, so a progress function that queries through
        // the parent sees the child's phase and progress text.
        lib->current = child;
        vdm_D3DLibOpen(child, 0, name, lib->openformat);
        lib->current = lib;
        // numdatasets is refreshed because the directory has gained a dataset.
        vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------------ the slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot below forwards to the public function of the same name on the owner library.
    vdm_D3DLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_D3DLibSetOptions(Lib(owner), static_cast<unsigned int>(flags));
}

void SlotOpen(void* owner, int domain, const char* fileName, int format)
{
    vdm_D3DLibOpen(Lib(owner), domain, fileName, format);
}

void SlotClose(void* owner)
{
    vdm_D3DLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_D3DLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_D3DLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_D3DLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_D3DLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int format)
{
    vdm_D3DLibAppend(Lib(owner), fileName, format);
}

// The error slot returns the library's flag, or the first child flag, and clears them all.
int SlotError(void* owner)
{
    return vdm_D3DLibError(Lib(owner));
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_D3DLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_D3DLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_D3DLibLibDataset(Lib(owner), oper, idst);
}

// The directory operations act on the current library; its directory's failures become
// that library's flag.
void TakeLibraryError(vdm_D3DLib* lib)
{
    // Copies a non-zero directory flag into the library so the interface error slot sees it.
    if (const int code = vsy_ObjectError(lib->library))
        lib->ierr = code;
}

// The directory slots act on the current library rather than the owner, so after LibDataset they
// address a child's datasets.
void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_D3DLib* lib = Lib(owner)->current;
    vdm_LibraryGetAttValue(lib->library, index, attindex, buffer);
    TakeLibraryError(lib);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_LibraryGetNumDataset(Lib(owner)->current->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_D3DLib* lib = Lib(owner)->current;
    vdm_LibraryGetNumAttributes(lib->library, index, count);
    TakeLibraryError(lib);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_D3DLib* lib = Lib(owner)->current;
    vdm_LibraryInqDataset(lib->library, index, name, length, rows, columns, datatype);
    TakeLibraryError(lib);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_D3DLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_D3DLibGetString(Lib(owner), type, text);
}

// The library held by dataset idst of the directory; null when the dataset holds none.
vdm_D3DLib* ChildAt(vdm_Library* library, int idst)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(library, idst, &dataset);
    // The dataset lookup's error is read and dropped here; callers decide by the null result.
    vsy_ObjectError(library);
    void* child = nullptr;
    if (dataset)
        vdm_DatasetGetLibObject(dataset, &child);
    return static_cast<vdm_D3DLib*>(child);
}

// Whether idst is a dataset of the directory; else the failure is reported ("idst= %d").
bool InRange(vdm_D3DLib* failing, const char* name, vdm_Library* library, int idst)
{
    int count = 0;
    vdm_LibraryGetNumDataset(library, &count);
    // Valid indices run from 0 to count - 1. With 5 datasets, idst 5 is refused with "idst= 5".
    if (idst >= 0 && idst < count)
        return true;
    failing->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
    return false;
}

// The child libraries held by the directory, in order.
template <class F>
void ForEachChild(vdm_D3DLib* lib, F f)
{
    for (int c = 0; c < lib->numchildren; ++c)
        if (vdm_D3DLib* child = ChildAt(lib->library, lib->children[c]))
            f(child);
}

// Tells the library and its children, down the tree, which library is current.
void SetCurrent(vdm_D3DLib* lib, vdm_D3DLib* current)
{
    // Every library in the tree holds the same current pointer, so a query made through any of
    // them, at any depth, reaches the same library.
    lib->current = current;
    ForEachChild(lib, [current](vdm_D3DLib* child) { SetCurrent(child, current); });
}

} // namespace

// ------------------------------------------------------------------------ shared with the scan

int vdm_D3DLib_Interrupt(vdm_D3DLib* lib)
{
    // The progress function runs first, so it may set interrupt during this very call. The flag is
    // consumed, and stopped stays set until the next Open.
    if (lib->function)
        lib->function(lib, lib->functionvalue);
    if (lib->interrupt) {
        lib->interrupt = 0;
        lib->stopped = 1;
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------------------ object

vdm_D3DLib* vdm_D3DLibBegin()
{
    // A null allocation is reported by Construct, and the check below then returns null without
    // touching the record.
    vdm_D3DLib* lib = static_cast<vdm_D3DLib*>(vsy_Malloc(sizeof(vdm_D3DLib)));
    vdm_D3DLib_Construct(lib);
    // When a sub-object could not be made, Destruct frees those that were, since each free checks
    // its pointer.
    if (lib && lib->ierr != 0) {
        vdm_D3DLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_D3DLib_Construct(vdm_D3DLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("D3DLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing first makes every pointer null, so a partial failure can be destructed safely, and
    // clears the settings and counts.
    std::memset(lib, 0, sizeof *lib);
    // Both force files are wanted and assumed present until Open reads the file flags.
    lib->swwanted = lib->swpresent = 1;
    lib->ncwanted = lib->ncpresent = 1;
    lib->status = 1;
    lib->first[0] = lib->first[1] = lib->first[2] = -1;
    lib->dimension = 3;
    lib->analysis = 1;
    vdm_D3DLibFile_Init(&lib->file);
    lib->library = vdm_LibraryBegin();
    lib->gprop = vis_GPropBegin();
    lib->connect = vis_ConnectBegin();
    lib->gridfun = vis_GridFunBegin();
    lib->times = vsy_DblVecBegin();
    lib->swsteps = vsy_IntVecBegin();
    lib->swtimes = vsy_DblVecBegin();
    lib->swvalues = vsy_DblVecBegin();
    lib->elemindx = vsy_DictionaryBegin();
    lib->nodeindx = vsy_DictionaryBegin();
    lib->timedict = vsy_DictionaryBegin();
    lib->stepdict = vsy_DictionaryBegin();
    lib->current = lib;
    if (!lib->library || !lib->gprop || !lib->connect || !lib->gridfun || !lib->times || !lib->swsteps ||
        !lib->swtimes || !lib->swvalues || !lib->elemindx || !lib->nodeindx || !lib->timedict || !lib->stepdict)
        Fail(lib, "D3DLib", SYS_ERROR_MEMORY, "Creation Failure");
}

void vdm_D3DLib_Destruct(vdm_D3DLib* lib)
{
    if (!lib)
        return;
    // Only an open library has vars, children and a file to release.
    if (lib->openformat != 0)
        CloseOpen(lib);
    // Frees user pointers and child libraries again, which also covers any the directory holds
    // while openformat is 0.
    if (lib->library) {
        vdm_LibraryFreeUserPtr(lib->library, EndVar);
        vdm_LibraryFreeLibObject(lib->library, EndChild);
        vdm_LibraryEnd(lib->library);
    }
    lib->library = nullptr;
    FreeOpenData(lib);
    // With mode 2 set, the caller keeps the connectivity, so it is not ended here.
    if (lib->connect && lib->mode2 == 0)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = nullptr;
    if (lib->gridfun)
        vis_GridFunEnd(lib->gridfun);
    lib->gridfun = nullptr;
    if (lib->times)
        vsy_DblVecEnd(lib->times);
    lib->times = nullptr;
    for (vsy_IntVec** v : {&lib->swsteps})
        if (*v) {
            vsy_IntVecEnd(*v);
            *v = nullptr;
        }
    for (vsy_DblVec** v : {&lib->swtimes, &lib->swvalues})
        if (*v) {
            vsy_DblVecEnd(*v);
            *v = nullptr;
        }
    for (vsy_Dictionary** d : {&lib->elemindx, &lib->nodeindx, &lib->timedict, &lib->stepdict})
        if (*d) {
            vsy_DictionaryEnd(*d);
            *d = nullptr;
        }
}

void vdm_D3DLibEnd(vdm_D3DLib* lib)
{
    if (!lib)
        return;
    vdm_D3DLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_D3DLibDataFun(vdm_D3DLib* lib, vdm_DataFun* df)
{
    // Every slot is emptied first: one left from another library would be called with this
    // library as its owner.
    vdm_DataFun_Clear(df);
    // The library becomes the owner pointer that every slot below receives.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    // The number-of-domains slot does nothing, which matches Open refusing any domain above 0.
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

// ------------------------------------------------------------------------ settings

void vdm_D3DLibSetMode(vdm_D3DLib* lib, int mode, int value)
{
    if (mode == 1)
        lib->mode1 = value;
    else if (mode == 2)
        lib->mode2 = value;
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
    // Children get the same call even when the mode is rejected, so each of them reports the same
    // error too.
    ForEachChild(lib, [&](vdm_D3DLib* child) { vdm_D3DLibSetMode(child, mode, value); });
}

void vdm_D3DLibSetOptions(vdm_D3DLib* lib, unsigned int flags)
{
    lib->options = flags;
    // Only bit 0x10 is decoded here; the whole word is kept in options for children made later.
    lib->doubleprec = (flags & VDM_D3DLIB_OPT_DOUBLE) ? 1 : 0;
}

void vdm_D3DLibSetParams(vdm_D3DLib* lib, int mode, int offset, int third, int fourth)
{
    lib->nummode = mode;
    lib->numoffset = offset;
    lib->numthird = third;
    lib->numfourth = fourth;
}

void vdm_D3DLibSetFunction(vdm_D3DLib* lib, int type, vdm_D3DLibFunction function, void* value)
{
    if (type == 2) {
        lib->function = function;
        lib->functionvalue = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DLibSetFunction", SYS_ERROR_ENUM, "functype= %d", type);
    }
    ForEachChild(lib, [&](vdm_D3DLib* child) { vdm_D3DLibSetFunction(child, type, function, value); });
}

void vdm_D3DLibSetStatus(vdm_D3DLib* lib, int status)
{
    // The open check comes first, so an open library reports SYS_ERROR_OPERATION even for a status
    // other than 1.
    if (lib->openformat != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_D3DLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
    } else if (status != 1) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_D3DLibSetStatus", SYS_ERROR_VALUE, "status= %d", status);
    } else {
        lib->status = 1;
    }
}

// ------------------------------------------------------------------------ open and close

void vdm_D3DLibOpen(vdm_D3DLib* lib, int domain, const char* fileName, int format)
{
    const char* name = "vdm_D3DLibOpen";
    // Checked before anything changes, so a refused domain leaves the library as it was.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // The phase is set before the already-open check, so an open library reports the header phase
    // after a refused second Open.
    lib->phase = VDM_D3DLIB_PHASE_HEADER;
    if (lib->openformat != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (format == VDM_D3DLIB_COMPRESSED) {
        Fail(lib, name, SYS_ERROR_FILE, kFemzip);
        return;
    }
    // A null name is treated as empty from here on, for the directory and for the file open.
    if (!fileName)
        fileName = "";
    vdm_LibraryDef(lib->library, fileName, format);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return;
    }
    // Compressed content is refused even when the format code says otherwise; this happens after
    // the directory is defined but before any previous data is freed.
    if (vdm_D3DLib_IsCompressed(fileName)) {
        Fail(lib, name, SYS_ERROR_FILE, kFemzip);
        return;
    }
    // Arrays from an earlier open that failed or was closed are freed only here, once the new file
    // is about to be read.
    FreeOpenData(lib);
    lib->stopped = 0;
    // The file layer learns which force files to look for; after the open, flag bits 2 and 4
    // report each one as absent.
    lib->file.swwanted = lib->swwanted;
    lib->file.ncwanted = lib->ncwanted;
    int flag = 0;
    // Bit 1 of the flag means the database itself could not be opened.
    vdm_D3DLibFile_Open(&lib->file, fileName, &flag);
    if (flag & 1) {
        lib->ierr = SYS_ERROR_FILE;
        // An overlong path gets its own message; otherwise the platform's reason is added after ":
        // " only when it is non-empty.
        if (std::strlen(fileName) >= static_cast<std::size_t>(VSY_PATH_BYTES)) {
            vsy_ErrorReportf(name, SYS_ERROR_FILE, "File name too long, filename= %s", fileName);
        } else {
            const std::string why = qplatform::fileReadProblemUtf8(fileName);
            vsy_ErrorReportf(name, SYS_ERROR_FILE, "Cannot read the file%s%s, filename= %s", why.empty() ? "" : ": ",
                             why.c_str(), fileName);
        }
        return;
    }
    lib->swpresent = (flag & 2) ? 0 : 1;
    lib->ncpresent = (flag & 4) ? 0 : 1;
    CopyText(lib->progress, vdm_D3DLibFile_BaseName(fileName), sizeof lib->progress);
    // The first checkpoint comes once the file is open, with the progress text set to the base
    // name; on a stop the file is closed and openformat stays 0.
    if (vdm_D3DLib_Interrupt(lib)) {
        vdm_D3DLibFile_Close(&lib->file);
        return;
    }
    float version = 0.0f;
    vdm_D3DLibFile_ReadHeader(&lib->file, &version, &flag);
    // Any non-zero flag means no word size and byte order gave valid control words.
    if (flag) {
        vdm_D3DLibFile_Close(&lib->file);
        vsy_ErrorReportf(name, SYS_ERROR_FORMAT,
                         "Not an LS-DYNA binary database: no word size and byte order give its control words "
                         "(NDIM 4, 5 or 7 and ICODE 6), filename= %s",
                         fileName);
        lib->ierr = SYS_ERROR_FORMAT;
        return;
    }
    lib->version = version;
    // Written 12 wide with five decimals; for example, 1.5 becomes "     1.50000".
    std::snprintf(lib->versiontext, sizeof lib->versiontext, "%12.5f", static_cast<double>(version));
    // The format is checked only after the header read, so a wrong code also costs one file open.
    if (format != VDM_D3DLIB_D3PLOT && format != VDM_D3DLIB_TIMEHISTORY) {
        vdm_D3DLibFile_Close(&lib->file);
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", format);
        return;
    }
    lib->openformat = format;
    // The stored name is the stem of the remesh candidates, and their suffix counters start over
    // for each open.
    CopyText(lib->filename, fileName, sizeof lib->filename);
    lib->letter1 = lib->letter2 = 0;
    lib->first[0] = lib->first[1] = lib->first[2] = -1;
    const int code = vdm_D3DLib_OpenLSTC3D(lib);
    // The dataset count is refreshed even when the scan fails, so the directory slots see what was
    // defined.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // Remeshed families belong to state databases only.
    if (code != 0 || lib->parent || lib->stopped || format != VDM_D3DLIB_D3PLOT)
        return;
    // Children never look for families of their own, and a stopped or failed open adds none. The
    // progress function is consulted between candidates.
    while (AppendRemesh(lib))
        if (vdm_D3DLib_Interrupt(lib))
            break;
}

void vdm_D3DLibClose(vdm_D3DLib* lib)
{
    // Closing a closed library is an error and changes nothing.
    if (lib->openformat == 0) {
        Fail(lib, "vdm_D3DLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    CloseOpen(lib);
}

void vdm_D3DLibAppend(vdm_D3DLib* lib, const char* fileName, int format)
{
    // Every call fails the same way; the name and format appear only in the report.
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_D3DLibAppend", SYS_ERROR_OPERATION, "filename= %s, type= %d", fileName ? fileName : "",
                     format);
}

// ------------------------------------------------------------------------ queries

void vdm_D3DLibGetNumEntities(vdm_D3DLib* lib, int enttype, int* count)
{
    // The error goes on the current library's flag, and count is left untouched for other entity
    // types.
    vdm_D3DLib* cur = lib->current;
    if (enttype == 1)
        *count = cur->numnodes;
    else if (enttype == 4)
        *count = cur->numelems;
    else {
        cur->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_D3DLibGetInteger(vdm_D3DLib* lib, int type, int* value)
{
    vdm_D3DLib* cur = lib->current;
    if (type == 1)
        *value = cur->phase;
    else {
        cur->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_D3DLibGetString(vdm_D3DLib* lib, int type, char* text)
{
    vdm_D3DLib* cur = lib->current;
    // The text buffer must hold VDM_D3DLIB_PROGRESS bytes; the copy is always terminated.
    if (type == 2)
        CopyText(text, cur->progress, sizeof cur->progress);
    else {
        cur->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_D3DLibGetString", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vdm_D3DLibGetLibrary(vdm_D3DLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_D3DLibGetConnect(vdm_D3DLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

void vdm_D3DLibLibDataset(vdm_D3DLib* lib, int oper, int idst)
{
    const char* name = "vdm_D3DLibLibDataset";
    vdm_D3DLib* cur = lib->current;
    vdm_D3DLib* target = nullptr;
    if (oper == 1) {
        // Here the range failure lands on the calling library's flag, while ReadDataset puts it on
        // the current one.
        if (!InRange(lib, name, cur->library, idst))
            return;
        target = ChildAt(cur->library, idst);
        if (!target) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
    } else if (oper == 2) {
        // At the top, returning to the parent keeps the current library unchanged.
        target = cur->parent ? cur->parent : cur;
    } else if (oper == 3) {
        // The top is found from the called library, not from the current one.
        target = lib;
        while (target->parent)
            target = target->parent;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    // The new current is spread from the root, so every library in the tree agrees on it.
    vdm_D3DLib* top = lib;
    while (top->parent)
        top = top->parent;
    SetCurrent(top, target);
}

void vdm_D3DLibReadDataset(vdm_D3DLib* lib, int idst, void* buffer)
{
    vdm_D3DLib* cur = lib->current;
    const char* name = "vdm_D3DLibReadDataset";
    // The index counts the current library's datasets, including its "REMESH.L" entries.
    if (!InRange(cur, name, cur->library, idst))
        return;
    // A dataset that holds a child library has no values and must be entered with LibDataset
    // instead.
    if (ChildAt(cur->library, idst)) {
        cur->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d is a library dataset", idst);
        return;
    }
    // On a closed library, a valid index reads nothing and leaves the buffer and flag untouched.
    if (cur->openformat != 0)
        vdm_D3DLib_ReadDataset(cur, idst, buffer);
}

int vdm_D3DLibError(vdm_D3DLib* lib)
{
    // The own flag takes precedence. Every child flag, down the tree, is still cleared.
    int code = lib->ierr;
    lib->ierr = 0;
    // For example, own flag 0 and children 0, SYS_ERROR_FILE, SYS_ERROR_VALUE: this returns
    // SYS_ERROR_FILE and clears all four flags.
    ForEachChild(lib, [&](vdm_D3DLib* child) {
        const int c = vdm_D3DLibError(child);
        if (code == 0)
            code = c;
    });
    return code;
}
