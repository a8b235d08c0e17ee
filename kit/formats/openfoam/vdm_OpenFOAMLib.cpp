/*
 * Implements the OpenFOAM case library object: its life cycle, opening and closing a case, the
 * slots that bind it to a vdm_DataFun, and its remesh sub-libraries. Open goes through OpenBody,
 * which either reads a case (status 1) or prepares an output directory (status 2). InitModel
 * creates the model objects and Reset ends them and clears opentype; a second open fails until
 * Reset has run. Remesh sub-libraries, each tied to a dataset, share the top library's files and
 * mesh directories, and lib->current, moved by LibDataset, picks the library that the query slots
 * answer for. Errors stay in ierr until GetError reads and clears them, those of the sub-libraries
 * included.
 */
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"

#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/containers/vsy_List.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_RegExp.h"
#include "kit/system/vsy_Text.h"

namespace {

// Names used in reports and kept in apiname to tell which entry point is running.
const char* const kOpen = "vdm_OpenFOAMLibOpen";
const char* const kNumDomains = "vdm_OpenFOAMLibNumDomains";
const char* const kRead = "vdm_OpenFOAMLibReadDataset";

// Model datasets whose parameters the library completes.
const int kParameterInt = 1012; // "PARAMETER.INT.T"
const int kParameterHol = 1013; // "PARAMETER.HOL.T"

// Field names with a kit result type of their own (stored as type + 1).
struct ResultName
{
    const char* name;
    int rtype;
};
// Looked up by field name through resultnames, which Construct fills.
const ResultName kResultNames[] = {
    {"U", 4}, {"p", 19}, {"T", 15}, {"points", 0}, {"origId", 36}, {"rho", 8}, {"positions", 0},
};

vdm_OpenFOAMLib* Lib(void* owner)
{
    return static_cast<vdm_OpenFOAMLib*>(owner);
}

// Keeps the code in ierr for GetError and reports it under the given entry name.
void Fail(vdm_OpenFOAMLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// A null source copies as an empty string; size is the destination's full size.
void CopyText(char* destination, const char* source, std::size_t size)
{
    vsy_StringCopyN(source ? source : "", destination, static_cast<int>(size));
}

// Ends the object only when it is set and then clears the pointer, so a second call does nothing.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

void EndIntVec(void* vec)
{
    vsy_IntVecEnd(static_cast<vsy_IntVec*>(vec));
}

// Ends every id set in the table, then the table, and clears the pointer.
void EndSetTable(vsy_HashTable*& table)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, EndIdTran);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// A dictionary and the objects it holds.
void EndDictionary(vsy_Dictionary*& dict, vsy_ObjectFunc endObject)
{
    if (!dict)
        return;
    if (endObject)
        vsy_DictionaryForEach(dict, endObject);
    vsy_DictionaryEnd(dict);
    dict = nullptr;
}

void EndFile(void* object)
{
    vdm_OpenFOAMLibFile* file = static_cast<vdm_OpenFOAMLibFile*>(object);
    vsy_Free(file->path);
    vsy_Free(file->meshdir);
    vsy_Free(file);
}

// Ends the directory's id maps, patch tables and zones before the record itself.
void EndMeshDir(void* object)
{
    vdm_OpenFOAMLibMeshDir* dir = static_cast<vdm_OpenFOAMLibMeshDir*>(object);
    EndObject(dir->pointids, vsy_IntVecEnd);
    EndObject(dir->faceids, vsy_IntVecEnd);
    EndObject(dir->cellids, vsy_IntVecEnd);
    EndObject(dir->patchstart, vsy_IntDictEnd);
    EndObject(dir->patchsize, vsy_IntDictEnd);
    EndDictionary(dir->zones, EndIntVec);
    vsy_Free(dir->path);
    vsy_Free(dir);
}

void EndSubLibrary(void* object)
{
    vdm_OpenFOAMLibEnd(static_cast<vdm_OpenFOAMLib*>(object));
}

void EndStates(vdm_OpenFOAMLib* lib)
{
    vdm_OpenFOAMLib_EndStates(lib);
}

// True when a case is open (opentype set); otherwise reports an operation error under name.
bool NeedOpen(vdm_OpenFOAMLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

// Walks the parent links up to the library that has none.
vdm_OpenFOAMLib* Top(vdm_OpenFOAMLib* lib)
{
    while (lib->parent)
        lib = lib->parent;
    return lib;
}

// Every remesh sub-library follows the library entered.
void ShareCurrent(vdm_OpenFOAMLib* lib)
{
    // Each sub-library is reached through its dataset; a dataset whose object is null is skipped.
    for (int i = 0; i < lib->numremesh; ++i) {
        void* object = nullptr;
        vdm_DatasetGetLibObject(lib->remeshdatasets[i], &object);
        if (object)
            static_cast<vdm_OpenFOAMLib*>(object)->current = lib->current;
    }
}

// The records of the remesh datasets, their sub-libraries and the datasets not yet handed
// to the library.
void EndRemesh(vdm_OpenFOAMLib* lib)
{
    for (int i = 0; i < lib->numremesh; ++i) {
        vdm_Dataset* dataset = lib->remeshdatasets[i];
        void* object = nullptr;
        vdm_DatasetGetLibObject(dataset, &object);
        // The dataset is detached before its sub-library is ended, so it no longer points to the
        // ended object.
        vdm_DatasetSetLibObject(dataset, nullptr);
        if (object)
            EndSubLibrary(object);
        // An index below 0 means ListRemesh never added this dataset to the library, so it is
        // ended here; listed ones are not ended here.
        if (lib->remeshindices[i] < 0)
            vdm_DatasetEnd(dataset);
    }
    vsy_Free(lib->remeshdatasets);
    vsy_Free(lib->remeshindices);
    lib->remeshdatasets = nullptr;
    lib->remeshindices = nullptr;
    lib->numremesh = 0;
}

// countonly runs the read branch only to count processor folders, writes the result into count and
// closes again; name is the entry point used in reports.
void OpenBody(vdm_OpenFOAMLib* lib, int domain, const char* path, int type, int countonly, int* count,
              const char* name)
{
    // Phase and current file are set first, so the integer and string queries describe this open
    // even when it fails.
    lib->phase = VDM_OPENFOAMLIB_PHASE_OPENING;
    lib->curfile[0] = '\0';
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    lib->countdomains = 0;
    lib->domain = 0;
    // Counting ignores domain; otherwise a negative domain becomes 0.
    if (countonly)
        lib->countdomains = 1;
    else
        lib->domain = domain > 0 ? domain : 0;
    CopyText(lib->apiname, kOpen, sizeof lib->apiname);
    if (type != VDM_OPENFOAMLIB_TYPE) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Write unsupported");
        return;
    }
    // The path must fit in lib->path with its terminator, since it is copied there below.
    if (!path || std::strlen(path) >= VDM_OPENFOAMLIB_PATH) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", path ? path : "");
        return;
    }
    // Status 1 reads a case; the only other status SetStatus accepts, 2, takes the writing branch
    // below.
    if (lib->status == 1) {
        vdm_OpenFOAMLib_InitModel(lib);
        CopyText(lib->path, path, sizeof lib->path);
        // When InitModel failed, opentype is still set so that the Reset below does not return
        // early and ends whatever was created.
        if (lib->ierr == 0) {
            vdm_LibraryDef(lib->library, path, VDM_OPENFOAMLIB_TYPE);
            lib->opentype = VDM_OPENFOAMLIB_TYPE;
            vdm_OpenFOAMLib_OpenCase(lib, countonly);
        } else {
            lib->opentype = VDM_OPENFOAMLIB_TYPE;
        }
        if (lib->ierr != 0) {
            vdm_OpenFOAMLib_Reset(lib);
        } else if (countonly) {
            *count = lib->maxprocessor >= 0 ? lib->maxprocessor + 1 : 1;
            vdm_OpenFOAMLib_Reset(lib);
        }
        return;
    }
    // Writing: the path is the output directory.
    int flag = 1;
    // '.' counts as an existing folder without a check.
    if (std::strcmp(path, ".") == 0)
        flag = 0;
    else
        vsy_DirCheck(path, &flag);
    // A nonzero flag after the check leads to an attempt to create the folder; a flag still
    // nonzero after that means both failed.
    if (flag != 0)
        vsy_DirCreate(path, &flag);
    if (flag != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "Directory= %s does not exist and cannot be created", path);
        return;
    }
    CopyText(lib->path, path, sizeof lib->path);
    vdm_OpenFOAMLib_InitModel(lib);
    vdm_LibraryDef(lib->library, path, VDM_OPENFOAMLIB_TYPE);
    lib->opentype = VDM_OPENFOAMLIB_TYPE;
    // Writing only prepares the empty model; a creation failure closes the library again.
    if (lib->ierr != 0)
        vdm_OpenFOAMLib_Reset(lib);
}

// The library's own directory operations, for the interface slots: failures become the
// calling library's flag.
void TakeLibraryError(vdm_OpenFOAMLib* lib, vdm_Library* library)
{
    // Only a nonzero code is taken, so an earlier code in ierr is not overwritten with 0.
    if (const int code = vsy_ObjectError(library))
        lib->ierr = code;
}

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_OpenFOAMLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int bits)
{
    vdm_OpenFOAMLibSetOptions(Lib(owner), static_cast<unsigned int>(bits));
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_OpenFOAMLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_OpenFOAMLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_OpenFOAMLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_OpenFOAMLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_OpenFOAMLibReadDataset(Lib(owner), index, data);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_OpenFOAMLibWriteModel(Lib(owner), model);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_OpenFOAMLibSetStatus(Lib(owner), status);
}

// Appending does nothing for this library.
void SlotAppend(void*, const char*, int) {}

int SlotError(void* owner)
{
    return vdm_OpenFOAMLibGetError(Lib(owner));
}

// The parameters are ignored.
void SlotSetParams(void*, int, int, int, int) {}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_OpenFOAMLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_OpenFOAMLibLibDataset(Lib(owner), oper, idst);
}

// Attribute, dataset and count queries act on the library entered through LibDataset, and its
// errors become the caller's ierr.
void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_OpenFOAMLib* lib = Lib(owner);
    vdm_Library* library = lib->current->library;
    vdm_LibraryGetAttValue(library, index, attindex, buffer);
    TakeLibraryError(lib, library);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_OpenFOAMLib* lib = Lib(owner);
    *count = 0;
    // Without a library the count stays 0.
    if (lib->current->library)
        vdm_LibraryGetNumDataset(lib->current->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_OpenFOAMLib* lib = Lib(owner);
    vdm_Library* library = lib->current->library;
    vdm_LibraryGetNumAttributes(library, index, count);
    TakeLibraryError(lib, library);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_OpenFOAMLib* lib = Lib(owner);
    vdm_Library* library = lib->current->library;
    vdm_LibraryInqDataset(library, index, name, length, rows, columns, datatype);
    TakeLibraryError(lib, library);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_OpenFOAMLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_OpenFOAMLibGetString(Lib(owner), type, text);
}

void SlotNumDomains(void* owner, int, int, int* count)
{
    // The interface hands no path: the library counts the case it was last given.
    vdm_OpenFOAMLib* lib = Lib(owner);
    // lib->path is copied out first because OpenBody copies its path argument into lib->path.
    char path[VDM_OPENFOAMLIB_PATH];
    CopyText(path, lib->path, sizeof path);
    vdm_OpenFOAMLibNumDomains(lib, path, VDM_OPENFOAMLIB_TYPE, count);
}

void PutText(char* destination, int size, const char* text)
{
    // strncpy pads with zeros up to size when the text is shorter, and writes no terminator when
    // the text fills the field.
    std::strncpy(destination, text, static_cast<std::size_t>(size));
}

} // namespace

vdm_OpenFOAMLib* vdm_OpenFOAMLibBegin()
{
    // Construct reports and returns on a null allocation, and Begin then returns that null.
    vdm_OpenFOAMLib* lib = static_cast<vdm_OpenFOAMLib*>(vsy_Malloc(sizeof(vdm_OpenFOAMLib)));
    vdm_OpenFOAMLib_Construct(lib);
    if (lib && lib->ierr) {
        vdm_OpenFOAMLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_OpenFOAMLib_Construct(vdm_OpenFOAMLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("OpenFOAM", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Everything starts at zero; the fields set below have other defaults.
    std::memset(lib, 0, sizeof *lib);
    lib->status = 1;
    // A library starts as its own current library.
    lib->current = lib;
    lib->labelwidth = -1;
    lib->scalarwidth = -1;
    lib->byteorder = -1;
    lib->maxprocessor = -1;
    lib->resultnames = vsy_IntDictBegin();
    lib->patchmatcher = vsy_RegExpBegin();
    lib->io = vdm_OpenFOAMLibioBegin();
    if (!lib->resultnames || !lib->patchmatcher || !lib->io) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("OpenFOAM", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Each field name maps to its result type plus one.
    for (const ResultName& r : kResultNames)
        vsy_IntDictInsert(lib->resultnames, r.name, r.rtype + 1);
    vsy_RegExpSetParami(lib->patchmatcher, 3, 1);
    if (vsy_ObjectError(lib->resultnames) || vsy_ObjectError(lib->patchmatcher)) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("OpenFOAM", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vdm_OpenFOAMLib_Destruct(vdm_OpenFOAMLib* lib)
{
    // Reset runs first and closes io, then the states and the objects made by Construct are ended,
    // io last.
    if (!lib)
        return;
    vdm_OpenFOAMLib_Reset(lib);
    EndStates(lib);
    EndObject(lib->resultnames, vsy_IntDictEnd);
    EndObject(lib->patchmatcher, vsy_RegExpEnd);
    EndObject(lib->io, vdm_OpenFOAMLibioEnd);
}

void vdm_OpenFOAMLibEnd(vdm_OpenFOAMLib* lib)
{
    if (!lib)
        return;
    vdm_OpenFOAMLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_OpenFOAMLibDataFun(vdm_OpenFOAMLib* lib, vdm_DataFun* df)
{
    // Each slot casts the owner back to this library and forwards to the function of the same
    // role; the slots for defining or writing datasets and attributes are left unset.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, SlotGetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSet(df, VDM_DATAFUN_NUMDOMAINS, SlotNumDomains);
}

void vdm_OpenFOAMLibSetOptions(vdm_OpenFOAMLib* lib, unsigned int bits)
{
    lib->options = bits;
    // Each option bit is also kept as a 0/1 field of its own.
    lib->doublecoords = (bits & VDM_OPENFOAMLIB_OPT_DOUBLE) ? 1u : 0u;
    lib->doubleresults = (bits & VDM_OPENFOAMLIB_OPT_DOUBLERESULTS) ? 1u : 0u;
    lib->procapart = (bits & VDM_OPENFOAMLIB_OPT_PROCAPART) ? 1u : 0u;
    lib->boundaryfaces = (bits & VDM_OPENFOAMLIB_OPT_BOUNDARY) ? 1u : 0u;
}

void vdm_OpenFOAMLibSetMode(vdm_OpenFOAMLib* lib, int mode, int value)
{
    // Mode 1 sets fillundefined, which ReadDataset uses to fill buffers; mode 2 sets keepconnect,
    // which makes Reset drop the connect pointer instead of ending the object.
    if (mode == 1) {
        lib->fillundefined = static_cast<unsigned int>(value);
    } else if (mode == 2) {
        lib->keepconnect = static_cast<unsigned int>(value);
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_OpenFOAMLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
        return;
    }
    // A valid mode is passed on to every remesh sub-library, recursively.
    for (int i = 0; i < lib->numremesh; ++i) {
        void* object = nullptr;
        vdm_DatasetGetLibObject(lib->remeshdatasets[i], &object);
        if (object)
            vdm_OpenFOAMLibSetMode(static_cast<vdm_OpenFOAMLib*>(object), mode, value);
    }
}

void vdm_OpenFOAMLibSetStatus(vdm_OpenFOAMLib* lib, int status)
{
    // The status can change only while the library is closed.
    if (lib->opentype != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_OpenFOAMLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    if (status != 1 && status != 2) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_OpenFOAMLibSetStatus", SYS_ERROR_VALUE, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_OpenFOAMLibOpen(vdm_OpenFOAMLib* lib, int domain, const char* path, int type)
{
    OpenBody(lib, domain, path, type, 0, nullptr, kOpen);
}

void vdm_OpenFOAMLibNumDomains(vdm_OpenFOAMLib* lib, const char* path, int type, int* count)
{
    int n = 0;
    OpenBody(lib, 0, path, type, 1, &n, kNumDomains);
    // OpenBody set countdomains for counting; it is cleared so the next open is a normal one.
    lib->countdomains = 0;
    // count is left untouched on failure.
    if (lib->ierr == 0)
        *count = n;
}

void vdm_OpenFOAMLibClose(vdm_OpenFOAMLib* lib)
{
    if (!NeedOpen(lib, "vdm_OpenFOAMLibClose"))
        return;
    // Reset leaves the sub-libraries' states alone, so they are ended here along with the top
    // library's.
    EndStates(lib);
    for (int i = 0; i < lib->numremesh; ++i) {
        void* object = nullptr;
        vdm_DatasetGetLibObject(lib->remeshdatasets[i], &object);
        if (object)
            EndStates(static_cast<vdm_OpenFOAMLib*>(object));
    }
    vdm_OpenFOAMLib_Reset(lib);
}

void vdm_OpenFOAMLibGetNumEntities(vdm_OpenFOAMLib* lib, int enttype, int* count)
{
    // Counts come from the library entered through LibDataset; entity type 1 gives nodes and 4
    // elements, and any other is an enum error.
    if (enttype == 1) {
        *count = lib->current->numnodes;
    } else if (enttype == 4) {
        *count = lib->current->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_OpenFOAMLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_OpenFOAMLibGetInteger(vdm_OpenFOAMLib* lib, int type, int* value)
{
    if (type == 1) {
        *value = lib->current->phase;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_OpenFOAMLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_OpenFOAMLibGetString(vdm_OpenFOAMLib* lib, int type, char* text)
{
    // The caller's buffer must hold curfile with its terminator.
    if (type == 2) {
        std::strcpy(text, lib->current->curfile);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_OpenFOAMLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_OpenFOAMLibGetLibrary(vdm_OpenFOAMLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_OpenFOAMLibGetConnect(vdm_OpenFOAMLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

int vdm_OpenFOAMLibGetError(vdm_OpenFOAMLib* lib)
{
    // The library's own code wins, else the first nonzero code of a sub-library. Every
    // sub-library's code is read and so cleared: own 0 and subs 0, 5, 7 return 5 and leave all at
    // 0.
    int code = lib->ierr;
    lib->ierr = 0;
    for (int i = 0; i < lib->numremesh; ++i) {
        void* object = nullptr;
        vdm_DatasetGetLibObject(lib->remeshdatasets[i], &object);
        if (!object)
            continue;
        const int sub = vdm_OpenFOAMLibGetError(static_cast<vdm_OpenFOAMLib*>(object));
        if (code == 0)
            code = sub;
    }
    return code;
}

void vdm_OpenFOAMLibLibDataset(vdm_OpenFOAMLib* lib, int oper, int idst)
{
    const char* const name = "vdm_OpenFOAMLibLibDataset";
    // Operation 1 enters the sub-library of dataset idst of the current library, 2 returns to its
    // parent, 3 goes back to the top.
    if (oper == 1) {
        if (!NeedOpen(lib, name))
            return;
        vdm_OpenFOAMLib* caller = lib->current;
        if (idst < 0 || idst >= caller->numdatasets) {
            lib->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
            return;
        }
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(caller->library, idst, &dataset);
        int datatype = -1;
        void* object = nullptr;
        if (dataset) {
            vdm_DatasetGetType(dataset, &datatype);
            vdm_DatasetGetLibObject(dataset, &object);
        }
        // Only a dataset with no data type that carries a library object can be entered.
        if (datatype != SYS_NODATATYPE || !object) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
        vdm_OpenFOAMLib* sub = static_cast<vdm_OpenFOAMLib*>(object);
        // A sub-library entered again starts from an empty model.
        if (sub->opentype != 0)
            vdm_OpenFOAMLib_Reset(sub);
        // current moves before the mesh is read, so the slots answer for the sub-library from here
        // on, even when the read fails.
        lib->current = sub;
        vdm_OpenFOAMLib_InitModel(sub);
        char libname[VDM_OPENFOAMLIB_PATH];
        int libtype = 0;
        // The sub-library's own dataset library gets the caller's library name and type.
        vdm_LibraryInq(caller->library, libname, &libtype);
        vdm_LibraryDef(sub->library, libname, libtype);
        sub->opentype = VDM_OPENFOAMLIB_TYPE;
        if (sub->ierr == 0)
            vdm_OpenFOAMLib_ReadMesh(sub);
        // The sub-library's code moves to the library that was called, and the sub-library is
        // cleared.
        if (sub->ierr != 0) {
            lib->ierr = sub->ierr;
            sub->ierr = 0;
            ShareCurrent(lib);
            return;
        }
        // Datasets are counted before DefResults runs; the phase passes through MESH to READY.
        vdm_LibraryGetNumDataset(sub->library, &sub->numdatasets);
        sub->phase = VDM_OPENFOAMLIB_PHASE_MESH;
        sub->curfile[0] = '\0';
        sub->phase = VDM_OPENFOAMLIB_PHASE_READY;
        if (vdm_OpenFOAMLib_DefResults(sub) != 0) {
            lib->ierr = sub->ierr;
            sub->ierr = 0;
        }
    } else if (oper == 2) {
        vdm_OpenFOAMLib* cur = lib->current;
        // Leaving the top library does nothing.
        if (!cur->parent)
            return;
        if (cur->meshdirs) {
            const char* key = nullptr;
            void* value = nullptr;
            vsy_DictionaryInitIter(cur->meshdirs);
            for (vsy_DictionaryNextIter(cur->meshdirs, &key, &value); key;
                 vsy_DictionaryNextIter(cur->meshdirs, &key, &value)) {
                vdm_OpenFOAMLibMeshDir* dir = static_cast<vdm_OpenFOAMLibMeshDir*>(value);
                // Mesh directories whose points carry a nonzero time lose their id maps and patch
                // tables; those without timed points, or at time 0, keep them.
                if (!dir->points || !dir->points->timeflag || dir->points->time == 0.0f)
                    continue;
                EndObject(dir->pointids, vsy_IntVecEnd);
                EndObject(dir->faceids, vsy_IntVecEnd);
                EndObject(dir->cellids, vsy_IntVecEnd);
                EndObject(dir->patchstart, vsy_IntDictEnd);
                EndObject(dir->patchsize, vsy_IntDictEnd);
            }
        }
        // The sub-library has a parent, so Reset keeps its states, files and mesh directories.
        vdm_OpenFOAMLib_Reset(cur);
        lib->current = cur->parent;
    } else if (oper == 3) {
        lib->current = Top(lib->current);
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    // Each remesh sub-library's current pointer is set to this library's after every move.
    ShareCurrent(lib);
}

void vdm_OpenFOAMLibReadDataset(vdm_OpenFOAMLib* lib, int idst, void* buffer)
{
    // Set before the open check, so reports from this read name this entry point.
    CopyText(lib->apiname, kRead, sizeof lib->apiname);
    if (!NeedOpen(lib, kRead))
        return;
    vdm_OpenFOAMLib* cur = lib->current;
    if (idst < 0 || idst >= cur->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(cur->library, idst, &dataset);
    // The library's own error is read and dropped, and the bad index is reported instead.
    if (!dataset) {
        vsy_ObjectError(cur->library);
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "idst= %d", idst);
        return;
    }
    char dsname[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
    // Library datasets are entered through LibDataset, not read.
    if (datatype == SYS_NODATATYPE) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kRead, SYS_ERROR_OPERATION, "idst= %d is a library dataset", idst);
        return;
    }
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The buffer is filled first, so any values the readers below do not set keep the fill;
    // fillundefined picks which fill.
    vdm_UtilFillData(buffer, length, datatype, cur->fillundefined ? 1 : 0);
    // The generic model reader serves what it can from the current library's model; served tells
    // whether it did.
    if (const int code = vdm_DatasetReadModel(cur->connect, nullptr, cur->nodesets, cur->elemsets, cur->facesets,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, cur->gprop, nullptr, id, first,
                                              cur->doublecoords ? 1 : 0, buffer, length, &served)) {
        lib->ierr = code;
        return;
    }
    if (served)
        return;
    // Other datasets are read through their group record, the dataset's user pointer; one without
    // a record leaves the buffer as filled.
    if (id != kParameterInt && id != kParameterHol) {
        void* record = nullptr;
        vdm_DatasetGetUserPtr(dataset, &record);
        if (record) {
            CopyText(cur->apiname, kRead, sizeof cur->apiname);
            if (vdm_OpenFOAMLib_ReadDatasetData(cur, dataset, static_cast<vdm_OpenFOAMLibGroup*>(record), buffer))
                lib->ierr = cur->ierr;
            // A sub-library's code moves to the library that was called; the top keeps its own in
            // ierr.
            if (cur != lib)
                cur->ierr = 0;
        }
        return;
    }
    int* ibuf = static_cast<int*>(buffer);
    // The parameter datasets are first filled from the connect object, then a few entries are set
    // here.
    if (const int code = vdm_DatasetReadConnect(cur->connect, id, cur->doublecoords ? 1 : 0, ibuf, nullptr, nullptr,
                                                length)) {
        lib->ierr = code;
        return;
    }
    if (id == kParameterInt) {
        // Needs at least 14 entries, since index 13 is written.
        if (length >= 14) {
            ibuf[2] = 3;
            ibuf[3] = 0;
            ibuf[13] = cur->opentype;
        }
    } else if (length * 4 >= 112) {
        char* text = static_cast<char*>(buffer);
        PutText(text + 80, 16, "OPENFOAM");
        PutText(text + 96, 16, "2.0");
    }
}

void vdm_OpenFOAMLib_InitModel(vdm_OpenFOAMLib* lib)
{
    // Counters restart for each open or entry; of the objects below, only the missing ones are
    // created.
    lib->numprocessors = 0;
    lib->numnodes = lib->numelems = lib->numcells = 0;
    lib->numfacesets = lib->numelemsets = lib->numnodesets = lib->numfaceelemsets = 0;
    lib->numdatasets = 0;
    lib->partcounter = 0;
    lib->scalarwidth = -1;
    lib->facecounter = lib->pointcounter = lib->faceconnectcounter = 0;
    lib->regioncounter = 0;
    // A remesh sub-library keeps the time of its mesh.
    if (!lib->parent) {
        lib->meshintime = 0;
        lib->meshtime = 0.0f;
    }
    lib->maxprocessor = -1;
    vdm_OpenFOAMLib_EndParticleCounts(lib);
    EndObject(lib->nodemerge, vis_IdTranEnd);

    if (!lib->library)
        lib->library = vdm_LibraryBegin();
    if (!lib->connect) {
        lib->connect = vis_ConnectBegin();
        // The connect object's precision follows the double-coordinates option.
        if (lib->connect)
            vis_ConnectPre(lib->connect, lib->doublecoords ? 4 : 2);
    }
    if (!lib->gprop) {
        lib->gprop = vis_GPropBegin();
        if (lib->gprop) {
            vis_GPropSetValuec(lib->gprop, 5, "OpenFOAM");
            vis_GPropSetValuei(lib->gprop, 2, VDM_OPENFOAMLIB_TYPE);
        }
    }
    if (!lib->elemsets)
        lib->elemsets = vsy_HashTableBegin();
    if (!lib->faceelemsets)
        lib->faceelemsets = vsy_HashTableBegin();
    if (!lib->nodesets)
        lib->nodesets = vsy_HashTableBegin();
    if (!lib->facesets)
        lib->facesets = vsy_HashTableBegin();
    if (!lib->facesetnames)
        lib->facesetnames = vsy_DictionaryBegin();
    if (!lib->elemsetnames)
        lib->elemsetnames = vsy_DictionaryBegin();
    if (!lib->nodesetnames)
        lib->nodesetnames = vsy_DictionaryBegin();
    if (!lib->procpatches)
        lib->procpatches = vsy_DictionaryBegin();
    if (!lib->regionparts)
        lib->regionparts = vsy_IntDictBegin();
    if (!lib->apartsets)
        lib->apartsets = vsy_ListBegin();
    // One check covers every allocation; the report names the running entry point, or Open when
    // none is set.
    if (!lib->library || !lib->connect || !lib->gprop || !lib->elemsets || !lib->faceelemsets || !lib->nodesets ||
        !lib->facesets || !lib->facesetnames || !lib->elemsetnames || !lib->nodesetnames || !lib->procpatches ||
        !lib->regionparts || !lib->apartsets || vsy_ObjectError(lib->gprop) || vis_ConnectError(lib->connect)) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(lib->apiname[0] ? lib->apiname : kOpen, SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vdm_OpenFOAMLib_Reset(vdm_OpenFOAMLib* lib)
{
    // A closed library has nothing to end, so a second Reset does nothing.
    if (lib->opentype == 0)
        return;
    // Remesh sub-libraries go first, while the library still holds their datasets.
    EndRemesh(lib);
    // A sub-library keeps its states for the next entry; they go with it.
    if (!lib->parent)
        EndStates(lib);
    EndObject(lib->library, vdm_LibraryEnd);
    // With keepconnect the connect pointer is only cleared, not ended.
    if (lib->keepconnect)
        lib->connect = nullptr;
    else
        EndObject(lib->connect, vis_ConnectEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndSetTable(lib->elemsets);
    if (lib->faceelemsets) {
        // Face element sets are ended through the patch-set function rather than EndIdTran.
        vsy_HashTableForEach(lib->faceelemsets, vdm_OpenFOAMLib_EndPatchSet);
        vsy_HashTableEnd(lib->faceelemsets);
        lib->faceelemsets = nullptr;
    }
    if (lib->apartsets) {
        vsy_ListForEach(lib->apartsets, EndIdTran);
        vsy_ListEnd(lib->apartsets);
        lib->apartsets = nullptr;
    }
    EndSetTable(lib->nodesets);
    EndSetTable(lib->facesets);
    EndDictionary(lib->facesetnames, nullptr);
    EndDictionary(lib->elemsetnames, nullptr);
    EndDictionary(lib->nodesetnames, nullptr);
    EndDictionary(lib->procpatches, nullptr);
    EndObject(lib->regionparts, vsy_IntDictEnd);
    EndDictionary(lib->pointmaps, EndIntVec);
    EndDictionary(lib->facemaps, EndIntVec);
    EndDictionary(lib->cellmaps, EndIntVec);
    EndObject(lib->regions, vsy_IntDictEnd);
    vdm_OpenFOAMLib_EndParticleCounts(lib);
    EndObject(lib->nodemerge, vis_IdTranEnd);
    vsy_Free(lib->times);
    lib->times = nullptr;
    lib->numtimes = 0;
    // The case's files and mesh directories belong to the top library; a sub-library keeps
    // pointing to them for its next entry.
    if (!lib->parent) {
        EndDictionary(lib->files, EndFile);
        EndDictionary(lib->meshdirs, EndMeshDir);
    }
    // io is only closed here; Destruct ends it.
    if (lib->io)
        vdm_OpenFOAMLibioClose(lib->io);
    lib->numdatasets = 0;
    lib->numnodes = lib->numelems = lib->numcells = 0;
    lib->multiregion = 0;
    lib->regionmeshdir[0] = '\0';
    // current returns to this library and opentype 0 marks it closed, so a new open is accepted.
    lib->current = lib;
    lib->opentype = 0;
}

// Adds a remesh sub-library for the given position and time, tied to a new dataset that ListRemesh
// adds to the library later; returns 0 or the memory error.
int vdm_OpenFOAMLib_AddRemesh(vdm_OpenFOAMLib* lib, int position, float time)
{
    const char* const name = lib->apiname[0] ? lib->apiname : kOpen;
    vdm_OpenFOAMLib* sub = vdm_OpenFOAMLibBegin();
    vdm_Dataset* dataset = vdm_DatasetBegin();
    // Each array is stored back only when its growth succeeds, so on failure the old arrays stay
    // in place and numremesh is unchanged.
    vdm_Dataset** datasets = static_cast<vdm_Dataset**>(
        vsy_ReallocArray(lib->remeshdatasets, static_cast<std::int64_t>(lib->numremesh) + 1, sizeof(vdm_Dataset*)));
    if (datasets)
        lib->remeshdatasets = datasets;
    int* indices = static_cast<int*>(
        vsy_ReallocArray(lib->remeshindices, static_cast<std::int64_t>(lib->numremesh) + 1, sizeof(int)));
    if (indices)
        lib->remeshindices = indices;
    if (!sub || !dataset || !datasets || !indices) {
        // Ending a null sub-library returns at once.
        vdm_OpenFOAMLibEnd(sub);
        vdm_DatasetEnd(dataset);
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    // Shared with the parent: the case's files and mesh directories and its settings.
    sub->parent = lib;
    sub->current = lib->current;
    sub->files = lib->files;
    sub->meshdirs = lib->meshdirs;
    sub->labelwidth = lib->labelwidth;
    sub->countdomains = lib->countdomains;
    sub->domain = lib->domain;
    vdm_OpenFOAMLibSetOptions(sub, lib->options);
    sub->fillundefined = lib->fillundefined;
    sub->keepconnect = lib->keepconnect;
    sub->byteorder = lib->byteorder;
    CopyText(sub->path, lib->path, sizeof sub->path);
    CopyText(sub->casedir, lib->casedir, sizeof sub->casedir);
    CopyText(sub->casedirfs, lib->casedirfs, sizeof sub->casedirfs);
    CopyText(sub->regionmeshdir, lib->regionmeshdir, sizeof sub->regionmeshdir);
    sub->multiregion = lib->multiregion;
    sub->numprocessors = lib->numprocessors;
    sub->phase = VDM_OPENFOAMLIB_PHASE_READY;

    char dsname[32];
    // Numbered from 1: the first remesh dataset is REMESH.L:1.
    vsy_StringFormat(dsname, sizeof dsname, "REMESH.L:%d", lib->numremesh + 1);
    // No data type marks it as a library dataset that LibDataset can enter.
    vdm_DatasetDef(dataset, dsname, 0, 0, 0, SYS_NODATATYPE);
    vdm_DatasetSetInt(dataset, 1, position);
    vdm_DatasetAddAttValfv(dataset, "Time", 1, &time);
    vdm_DatasetSetLibObject(dataset, sub);
    if (vsy_ObjectError(dataset)) {
        vdm_DatasetEnd(dataset);
        vdm_OpenFOAMLibEnd(sub);
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Creation Failure");
        return SYS_ERROR_MEMORY;
    }
    lib->remeshdatasets[lib->numremesh] = dataset;
    // Stays -1 until ListRemesh adds the dataset to the library.
    lib->remeshindices[lib->numremesh] = -1;
    ++lib->numremesh;
    return 0;
}

int vdm_OpenFOAMLib_ListRemesh(vdm_OpenFOAMLib* lib)
{
    // Adds each dataset not yet listed and skips the rest, so calling again adds no duplicates.
    for (int i = 0; i < lib->numremesh; ++i) {
        if (lib->remeshindices[i] >= 0)
            continue;
        int count = 0;
        vdm_LibraryGetNumDataset(lib->library, &count);
        vdm_LibraryAddDataset(lib->library, lib->remeshdatasets[i]);
        if (const int code = vsy_ObjectError(lib->library)) {
            lib->ierr = code;
            return code;
        }
        // The index is the count before adding: with 5 datasets, the first one listed gets index
        // 5.
        lib->remeshindices[i] = count;
    }
    // numdatasets is refreshed so that ReadDataset and LibDataset accept the new indices.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}
