// The H3D library's frame: the record, the interface slots, open, close and the reading of
// the model's datasets.
#include "kit/formats/h3d/vdm_H3DLib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/system/vsy_File.h"

namespace {

// Name under which open failures and vdm_H3DLib_Fail report, and the message name stored in each
// new record by vdm_H3DLibBegin.
const char* const kOpen = "vdm_H3DLibOpen";
enum { kNodeFlags = 0x1, kNodeDouble = 0x10, kElemFlags = 1041, kElemFlagsFlex = 3089 };
// Dataset ids that ReadData patches after the generic model read: 1012 gets the node count,
// element count and open type; 1013 gets the model name, format text and version text.
enum { kParameters = 1012, kTexts = 1013 };

// The data-function slots get back the object that vdm_H3DLibDataFun registered with
// vdm_DataFunSetObj, so this cast is only valid for owners set up that way.
vdm_H3DLib* Lib(void* owner)
{
    return static_cast<vdm_H3DLib*>(owner);
}

// Resolves the library whose model is active: a remeshed child selected by vdm_H3DLibLibDataset
// operation 1, or the library itself when current is unset or points back at it.
vdm_H3DLib* Current(vdm_H3DLib* lib)
{
    return lib->current ? lib->current : lib;
}

// Stores the code in ierr before reporting, so a later error query through the slots sees it.
void Fail(vdm_H3DLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Ends a non-null object and always nulls the pointer, so a second FreeModel on the same record
// does not end anything twice.
template <class T>
void EndObject(T*& object, void (*end)(T*))
{
    if (object)
        end(object);
    object = nullptr;
}

// Ends every stored value with the given function before ending the table itself, then nulls the
// pointer; a null table is left alone.
void EndTable(vsy_HashTable*& table, void (*end)(void*))
{
    if (!table)
        return;
    vsy_HashTableForEach(table, end);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// Adapter with the void* signature vsy_HashTableForEach expects, used for the coordinate system
// table.
void EndCoordSys(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

// Same adapter for the material property table.
void EndMProp(void* object)
{
    vis_MPropEnd(static_cast<vis_MProp*>(object));
}

} // namespace

// Creates the empty model objects for an open and zeroes the counts. It creates all of them before
// checking, so on SYS_ERROR_MEMORY some may exist and some be null; vdm_H3DLibOpen then calls
// FreeModel, which tolerates the nulls.
int vdm_H3DLib_NewModel(vdm_H3DLib* lib)
{
    lib->numnodes = lib->numelems = 0;
    lib->connect = vis_ConnectBegin();
    // Double precision comes from vdm_H3DLibSetOptions, so the option only takes effect when set
    // before the open.
    if (lib->connect && lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    lib->gprop = vis_GPropBegin();
    if (lib->gprop) {
        vis_GPropSetValuec(lib->gprop, 5, "H3D");
        vis_GPropSetValuei(lib->gprop, 2, VDM_H3DLIB_TYPE);
    }
    lib->csys = vsy_HashTableBegin();
    lib->modelName[0] = '\0';
    // Starting capacity of the node buffer, counted in ints.
    lib->nodeBufCap = 20;
    lib->nodeBuf = static_cast<int*>(vsy_MallocArray(lib->nodeBufCap, sizeof(int)));
    lib->elemSetCount = lib->nodeSetCount = 0;
    lib->elemSets = vsy_HashTableBegin();
    lib->nodeSets = vsy_HashTableBegin();
    if (!lib->connect || !lib->gprop || !lib->csys || !lib->nodeBuf || !lib->elemSets || !lib->nodeSets)
        return SYS_ERROR_MEMORY;
    return 0;
}

namespace {

// Lets vdm_LibraryFreeLibObject end each child library attached to a dataset, together with that
// child's own model.
void EndChild(void* child)
{
    vdm_H3DLibEnd(static_cast<vdm_H3DLib*>(child));
}

// Frees everything of an open file (vdm_H3DLibClose, and after a failed open).
void FreeModel(vdm_H3DLib* lib)
{
    // Dropping the count first makes ValidIndex reject every index while the model is torn down.
    lib->numdatasets = 0;
    // Library-level data exists only once vdm_LibraryDef gave the library a positive type during
    // open; the library is then redefined with no path under the same type.
    if (lib->library && lib->library->type > 0) {
        vdm_LibraryFreeUserPtr(lib->library, vdm_H3DLib_FreeSource);
        vdm_LibraryFreeLibObject(lib->library, EndChild);
        vdm_LibraryDef(lib->library, nullptr, lib->library->type);
    }
    lib->numRemesh = 0;
    EndObject(lib->connect, vis_ConnectEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndTable(lib->csys, EndCoordSys);
    vsy_Free(lib->nodeBuf);
    lib->nodeBuf = nullptr;
    lib->nodeBufCap = 0;
    vdm_UtilFreeObjHash(lib->elemSets);
    vdm_UtilFreeObjHash(lib->nodeSets);
    lib->elemSets = lib->nodeSets = nullptr;
    lib->elemSetCount = lib->nodeSetCount = 0;
    // Releases what the file reader holds, before the property tables that come after it are
    // freed.
    vdm_H3DLib_FreeFile(lib);
    // The property dictionary owns the properties; the table only refers to them.
    if (lib->epropNames)
        vdm_NASFil_PropEndAll(lib->epropNames, nullptr);
    // Only the table is ended here, because vdm_NASFil_PropEndAll above already ended the
    // properties it refers to.
    EndObject(lib->eprops, vsy_HashTableEnd);
    EndTable(lib->mprops, EndMProp);
    EndObject(lib->epropNames, vsy_DictionaryEnd);
    if (lib->sections) {
        // Each section id translation is ended before the dictionary that holds it.
        vsy_DictionaryForEach(lib->sections, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_DictionaryEnd(lib->sections);
    }
    lib->sections = nullptr;
    lib->sectionCount = 0;
    lib->numnodes = lib->numelems = 0;
    lib->elemNodeLength = 0;
    lib->maxElemNode = 0;
    // An openType of 0 marks the record closed, which is what vdm_H3DLibOpen, vdm_H3DLibClose,
    // vdm_H3DLibEnd and vdm_H3DLibSetStatus test; current is reset to the record itself.
    lib->openType = 0;
    lib->current = lib;
}

// Checks the index against the dataset count cached at open. With numdatasets 5, indices 0 to 4
// pass, while 5 or -1 set SYS_ERROR_VALUE and report the index.
bool ValidIndex(vdm_H3DLib* lib, const char* name, int index)
{
    if (index >= 0 && index < lib->numdatasets)
        return true;
    lib->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
    return false;
}

// The 80 characters of a text, blank padded, then the terminator's place is not written.
void PutField(char* out, const char* text, std::size_t width)
{
    // Copies at most width characters and pads the rest with blanks; "abc" in a width of 5 gives
    // "abc  ", and a longer text is cut at width.
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < width; ++i)
        out[i] = i < n ? text[i] : ' ';
}

// Fills data for one dataset, chosen by its id. A full read passes no offsets. A column read
// passes offsets, with n and ids naming the wanted entities, and only the reader-backed and
// thickness paths honor the entity list.
void ReadData(vdm_H3DLib* lib, const char* name, int index, void* data, std::int64_t* offsets, int n = 0,
              const int* ids = nullptr)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    // A missing dataset keeps the library's own error code; only when the library reports none is
    // a value error raised here.
    if (!dataset) {
        lib->ierr = vsy_ObjectError(lib->library);
        if (lib->ierr == 0)
            Fail(lib, name, SYS_ERROR_VALUE, "idst");
        return;
    }
    // Receives the dataset name, which the section path passes on to vdm_DatasetReadIdTran.
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (datatype == 0)
        return; // a library dataset (a remeshed model) holds no values
    void* source = nullptr;
    vdm_DatasetGetUserPtr(dataset, &source);
    if (source || id == 0 || id == 178) {
        // Results, positions and eroded elements come from the reader library.
        if (offsets && n > 0 && ids) {
            // Only the listed entities, each in a slot of its own.
            vdm_H3DLib_ReadResultCols(lib, dataset, id, n, ids, data, offsets);
            return;
        }
        // A column read without an entity list falls back to a full fill, and offsets[0] is set to
        // -2 instead of per-entity offsets.
        if (offsets)
            offsets[0] = -2;
        // The fill mode is 1 only for datasets backed by a source while undefmode
        // (vdm_H3DLibSetMode mode 1) is set; everything else is filled with mode 0 before the
        // reader writes its values.
        vdm_UtilFillData(data, length, datatype, source && lib->undefmode ? 1 : 0);
        vdm_H3DLib_ReadResult(lib, dataset, id, data);
        return;
    }
    if (id == 1050) {
        // A full read is pre-filled here; a column read leaves the slots to
        // vdm_H3DLib_ReadThickness.
        if (!(offsets && n > 0 && ids))
            vdm_UtilFillData(data, length, datatype, 0);
        // The element thickness at the element nodes (a column read: the listed elements').
        if (const int code = vdm_H3DLib_ReadThickness(lib, offsets ? n : 0, ids, data, datatype, length,
                                                      offsets && n > 0 ? offsets : nullptr)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
        }
        return;
    }
    if (offsets)
        offsets[0] = -2;
    vdm_UtilFillData(data, length, datatype, 0);
    // Lets the generic model reader fill the dataset from the connect, systems, sets and
    // properties; a nonzero served means it handled the id and nothing below applies.
    if (const int code = vdm_DatasetReadModel(lib->connect, vdm_H3DLib_Systems(lib), lib->nodeSets, lib->elemSets, nullptr,
                                              lib->mprops, lib->eprops, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, lib->gprop, nullptr, id, first,
                                              lib->doubleprec, data, length, &served)) {
        lib->ierr = code;
        vsy_ErrorReportf(name, code, "idst= %d", index);
        return;
    }
    if (served)
        return;
    if (id == 5105) {
        // The section words of the elements.
        if (const int code = vdm_DatasetReadIdTran(lib->sections, text, lib->numelems, 0, nullptr,
                                                   static_cast<int*>(data), nullptr, length)) {
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "idst= %d", index);
        }
        return;
    }
    if (id == kParameters) {
        int* values = static_cast<int*>(data);
        // Index 13 is written, so the buffer must hold at least 14 ints.
        if (length > 13) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[13] = lib->openType;
        }
    } else if (id == kTexts && length * 4 >= 112) {
        char* bytes = static_cast<char*>(data);
        PutField(bytes, lib->modelName, 80);
        PutField(bytes + 80, "Hyper3D", 16);
        PutField(bytes + 96, lib->versionText, 16);
    }
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    // Each slot below forwards the data-function call to the matching vdm_H3DLib function, so the
    // two paths behave alike.
    vdm_H3DLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_H3DLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* path, int type)
{
    vdm_H3DLibOpen(Lib(owner), domain, path, type);
}

void SlotClose(void* owner)
{
    vdm_H3DLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_H3DLibGetNumEntities(Lib(owner), enttype, count);
}

// Hands out the dataset library of the current record, so after a child is selected callers see
// the child's datasets.
void SlotGetLibrary(void* owner, vdm_Library** library)
{
    *library = Current(Lib(owner))->library;
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_H3DLibReadDataset(Lib(owner), index, data);
}

void SlotReadDatasetCols(void* owner, int index, int n, const int* ids, void* data, std::int64_t* offsets)
{
    vdm_H3DLibReadDatasetCols(Lib(owner), index, n, ids, data, offsets);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_H3DLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* path, int type)
{
    vdm_H3DLibAppend(Lib(owner), path, type);
}

// Reads the error through the object-error call on the owner pointer itself.
int SlotError(void* owner)
{
    return vsy_ObjectError(owner);
}

// Stores the four values as given, with no checking.
void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_H3DLib* lib = Lib(owner);
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

// Reports an operation error, then leaves ierr at SYS_ERROR_FILE.
void SlotSetConnect(void* owner, vis_Connect*)
{
    // A model cannot be handed to an H3D library: the file brings its own.
    Fail(Lib(owner), "vdm_H3DLibSetConnect", SYS_ERROR_OPERATION, "");
    Lib(owner)->ierr = SYS_ERROR_FILE;
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_H3DLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int operation, int index)
{
    vdm_H3DLibLibDataset(Lib(owner), operation, index);
}

// Copies the library's error only when it is nonzero, so an earlier error in ierr is not cleared.
void TakeLibraryError(vdm_H3DLib* lib, vdm_Library* library)
{
    if (const int code = vsy_ObjectError(library))
        lib->ierr = code;
}

// Attribute, count and inquiry slots all go to the current record's library and take over its
// error code.
void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    vdm_H3DLib* lib = Current(Lib(owner));
    vdm_LibraryGetAttValue(lib->library, index, attindex, buffer);
    TakeLibraryError(lib, lib->library);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_LibraryGetNumDataset(Current(Lib(owner))->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_H3DLib* lib = Current(Lib(owner));
    vdm_LibraryGetNumAttributes(lib->library, index, count);
    TakeLibraryError(lib, lib->library);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_H3DLib* lib = Current(Lib(owner));
    vdm_LibraryInqDataset(lib->library, index, name, length, rows, columns, datatype);
    TakeLibraryError(lib, lib->library);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_H3DLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_H3DLibGetString(Lib(owner), type, text);
}

} // namespace

// ---------------------------------------------------------------- the library

int vdm_H3DLib_Fail(vdm_H3DLib* lib, int code, const char* format, ...)
{
    // Sized to hold a file path plus surrounding text; vsnprintf truncates anything longer.
    char detail[VSY_PATH_BYTES + 1024]; // room for a file name the text holds
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

vdm_H3DLib* vdm_H3DLibBegin()
{
    // The record is value-initialized right after allocation, so every pointer and count starts at
    // null or zero.
    auto* lib = static_cast<vdm_H3DLib*>(vsy_Malloc(sizeof(vdm_H3DLib)));
    if (!lib) {
        vsy_ErrorReport("H3DLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *lib = vdm_H3DLib{};
    // Status starts at 1, the only value vdm_H3DLibSetStatus accepts.
    lib->status = 1;
    lib->current = lib;
    lib->messageName = kOpen;
    lib->library = vdm_LibraryBegin();
    // Without a dataset library the record is freed, and the caller gets null.
    if (!lib->library) {
        vsy_Free(lib);
        vsy_ErrorReport("H3DLib", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return lib;
}

void vdm_H3DLibEnd(vdm_H3DLib* lib)
{
    if (!lib)
        return;
    // FreeModel runs only for an open record; a closed one holds no model objects.
    if (lib->openType != 0)
        FreeModel(lib);
    vdm_LibraryEnd(lib->library);
    vsy_Free(lib);
}

// Clears the table first, so any slot not registered here stays unset; the domain count slot is a
// no-op.
void vdm_H3DLibDataFun(vdm_H3DLib* lib, vdm_DataFun* df)
{
    vdm_DataFun_Clear(df);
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
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SlotSetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, SlotReadDatasetCols);
}

// Mode 1 sets undefmode, which picks the fill mode in ReadData; mode 2 is only stored; any other
// mode is an enum error.
void vdm_H3DLibSetMode(vdm_H3DLib* lib, int mode, int value)
{
    if (mode == 1) {
        lib->undefmode = value;
    } else if (mode == 2) {
        lib->mode2 = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_H3DLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

// Replaces the whole flag word; the derived precision and complex flags are read at open, so they
// must be set before it.
void vdm_H3DLibSetOptions(vdm_H3DLib* lib, int flags)
{
    lib->options = flags;
    lib->doubleprec = (flags & VDM_H3DLIB_OPT_DOUBLE) ? 1 : 0;
    lib->complexone = (flags & VDM_H3DLIB_OPT_COMPLEX) ? 1 : 0;
}

// Allowed only while closed, and only the value 1 is accepted.
void vdm_H3DLibSetStatus(vdm_H3DLib* lib, int status)
{
    if (lib->openType != 0) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_H3DLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    if (status != 1) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_H3DLibSetStatus", SYS_ERROR_VALUE, "status= %d", status);
        return;
    }
    lib->status = status;
}

// Checks run in order: a single domain, not already open, the H3D type. The record is then marked
// open, the empty model built, the library defined with the path, and the file read by
// vdm_H3DLib_OpenSequence.
void vdm_H3DLibOpen(vdm_H3DLib* lib, int domain, const char* path, int type)
{
    if (domain > 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (lib->openType != 0) {
        Fail(lib, kOpen, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (type != VDM_H3DLIB_TYPE) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (!path)
        path = "";
    lib->openType = VDM_H3DLIB_TYPE;
    lib->current = lib;
    lib->phase = VDM_H3DLIB_PHASE_MODEL;
    lib->stepText[0] = '\0';
    // A partial build is freed at once, so the record returns to the closed state with a memory
    // error.
    if (vdm_H3DLib_NewModel(lib) != 0) {
        FreeModel(lib);
        Fail(lib, kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_LibraryDef(lib->library, path, VDM_H3DLIB_TYPE);
    // Failure is either a nonzero return or an error left in ierr by the reading.
    if (vdm_H3DLib_OpenSequence(lib, path) != 0 || lib->ierr != 0) {
        // A nonzero return with ierr still 0 becomes SYS_ERROR_OPERATION; the code is saved across
        // FreeModel and stored again after it.
        const int code = lib->ierr ? lib->ierr : SYS_ERROR_OPERATION;
        FreeModel(lib);
        lib->ierr = code;
        return;
    }
    // Caches the dataset count that ValidIndex checks against.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_H3DLibClose(vdm_H3DLib* lib)
{
    if (lib->openType == 0) {
        Fail(lib, "vdm_H3DLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    FreeModel(lib);
}

void vdm_H3DLibAppend(vdm_H3DLib* lib, const char* path, int type)
{
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_H3DLibAppend", SYS_ERROR_OPERATION, "filename= %s, type= %d", path ? path : "", type);
    lib->ierr = SYS_ERROR_FILE;
}

// Counts come from the current record: 1 asks for nodes, 4 for elements; the error goes to the
// record called.
void vdm_H3DLibGetNumEntities(vdm_H3DLib* lib, int entitytype, int* count)
{
    const vdm_H3DLib* cur = Current(lib);
    if (entitytype == 1) {
        *count = cur->numnodes;
    } else if (entitytype == 4) {
        *count = cur->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_H3DLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", entitytype);
    }
}

// Type 1 returns the current record's phase; every other type is an enum error.
void vdm_H3DLibGetInteger(vdm_H3DLib* lib, int type, int* value)
{
    if (type == 1) {
        *value = Current(lib)->phase;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_H3DLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_H3DLibGetString(vdm_H3DLib* lib, int type, char* text)
{
    if (type == 2) {
        // Copies the current record's step text, bounded by VDM_H3DLIB_TEXT.
        vsy_StringCopyN(Current(lib)->stepText, text, VDM_H3DLIB_TEXT);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_H3DLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_H3DLibGetConnect(vdm_H3DLib* lib, vis_Connect** connect)
{
    *connect = Current(lib)->connect;
}

// Operations act on the root record, found through the parent links: 1 makes a child the current
// one, 2 resets the current child and returns to its parent, and 3 returns to the root without
// resetting.
void vdm_H3DLibLibDataset(vdm_H3DLib* lib, int operation, int index)
{
    const char* const name = "vdm_H3DLibLibDataset";
    vdm_H3DLib* root = lib;
    while (root->parent)
        root = root->parent;
    if (operation == 1) {
        // The index is checked against the root's datasets, since children hang from the root's
        // library.
        if (index < 0 || index >= root->numdatasets) {
            lib->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
            return;
        }
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(root->library, index, &dataset);
        int datatype = -1;
        void* child = nullptr;
        if (dataset) {
            vdm_DatasetGetType(dataset, &datatype);
            vdm_DatasetGetLibObject(dataset, &child);
        }
        // Only a dataset of type 0 with a child library attached can be selected.
        if (datatype != 0 || !child) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
        // A child whose model is built (left with operation 3) is taken as it is; one whose
        // build failed is released and built anew.
        auto* next = static_cast<vdm_H3DLib*>(child);
        root->current = next;
        if (next->loaded)
            return;
        // Leftover nodes, elements or datasets from an earlier build are cleared before the remesh
        // is loaded again.
        if (next->numnodes > 0 || next->numelems > 0 || next->numdatasets > 0)
            vdm_H3DLib_ResetModel(next);
        if (const int code = vdm_H3DLib_LoadRemesh(next))
            lib->ierr = code; // the child stays current; its partial model goes with operation 2
        else
            next->loaded = 1;
    } else if (operation == 2) {
        // Acts only when the current record has a parent; at the root nothing changes.
        vdm_H3DLib* cur = Current(root);
        if (cur->parent) {
            vdm_H3DLib_ResetModel(cur);
            root->current = cur->parent;
        }
    } else if (operation == 3) {
        // The child keeps its model and loaded flag, so a later operation 1 reuses it without
        // rebuilding.
        root->current = root;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", operation);
    }
}

void vdm_H3DLibReadDataset(vdm_H3DLib* lib, int index, void* data)
{
    const char* const name = "vdm_H3DLibReadDataset";
    vdm_H3DLib* cur = Current(lib);
    // The index is validated against the current record, whose datasets may differ from the
    // root's.
    if (!ValidIndex(cur, name, index))
        return;
    ReadData(cur, name, index, data, nullptr);
}

void vdm_H3DLibReadDatasetCols(vdm_H3DLib* lib, int index, int n, const int* ids, void* data, std::int64_t* offsets)
{
    const char* const name = "vdm_H3DLibReadDatasetCols";
    vdm_H3DLib* cur = Current(lib);
    if (!ValidIndex(cur, name, index))
        return;
    // The column read passes the entity list and offsets through to ReadData.
    ReadData(cur, name, index, data, offsets, n, ids);
}
