// The Mechanica library's record, its interface slots, and the open: the study's files are
// found from the given ".neu" path, opened and told apart (text or binary, byte order)
// before the study is read (vdm_RASLib_OpenStudy).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

vdm_RASLib* Lib(void* owner)
{
    return static_cast<vdm_RASLib*>(owner);
}

// Keeps the code in the record for slot 14 (SlotError) to read later, then reports it under the
// operation's name.
void Fail(vdm_RASLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Passed to vdm_LibraryFreeUserPtr so that the result records hung on the datasets as user
// pointers are released with vsy_Free.
void EndResult(void* record)
{
    vsy_Free(record);
}

void EndIdTran(void* object)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(object));
}

void EndCoordSys(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

void EndEProp(void* object)
{
    vis_EPropEnd(static_cast<vis_EProp*>(object));
}

void EndMProp(void* object)
{
    vis_MPropEnd(static_cast<vis_MProp*>(object));
}

void EndRCase(void* object)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(object));
}

// The objects of a table; the table stays, empty.
void ClearTable(vsy_HashTable* table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    // Every object is ended first and only then are the entries cleared, so after return the table
    // holds no pointers to ended objects.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableClear(table);
}

// Takes the pointer by reference so it is nulled once the table ends; a second call then does
// nothing.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    ClearTable(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// Ends the id translations owned by the sections dictionary and resets the counter and name, so
// the element-section dataset is defined again from scratch (sectcounter 0 means not yet defined).
void ClearSections(vdm_RASLib* lib)
{
    if (lib->sections) {
        vsy_DictionaryForEach(lib->sections, EndIdTran);
        vsy_DictionaryClear(lib->sections);
    }
    lib->sectcounter = 0;
    lib->sectname[0] = '\0';
}

void CloseFiles(vdm_RASLib* lib)
{
    vdm_FileClose(&lib->rpt);
    vdm_FileClose(&lib->pnu);
    vdm_FileClose(&lib->neu);
    vdm_FileClose(&lib->ter);
    vdm_FileClose(&lib->result);
}

// The result records go first, then the counts and files, and opentype 0 last, which lets
// vdm_RASLibOpen and vdm_RASLibSetStatus accept calls again.
void CloseOpen(vdm_RASLib* lib)
{
    vdm_LibraryFreeUserPtr(lib->library, EndResult);
    lib->numdatasets = 0;
    CloseFiles(lib);
    lib->opentype = 0;
}

// The last component of a folder path, split on '/' and '\'.
void LastComponent(const char* path, char* name)
{
    // The name starts one byte past the last separator: for "/runs/bracket/static1" the separator
    // is at 13, giving "static1".
    int index = -1;
    vsy_PathSplitIndex(path, &index);
    vsy_StringCopyN(path + index + 1, name, VDM_RASLIB_PATH);
}

// The folder part of a path (before its last separator); false without one.
bool FolderOf(const char* path, char* folder)
{
    int index = -1;
    vsy_PathSplitIndex(path, &index);
    if (index < 0)
        return false;
    if (index == 0) {
        // A file in the root folder: the folder is "/".
        vsy_StringCopyN("/", folder, VDM_RASLIB_PATH);
        return true;
    }
    // The copy is cut to fit the buffer with its terminator. For
    // "/runs/bracket/static1/bracket.neu" the separator is at 21, so the folder is
    // "/runs/bracket/static1".
    const int n = index < VDM_RASLIB_PATH - 1 ? index : VDM_RASLIB_PATH - 1;
    std::memcpy(folder, path, static_cast<std::size_t>(n));
    folder[n] = '\0';
    return true;
}

// <folder>/<study name><extension> into path.
bool StudyFile(const vdm_RASLib* lib, const char* folder, const char* extension, char* path)
{
    char name[VDM_RASLIB_PATH];
    // A formatting failure or a join that does not fit the buffer returns false. With study
    // "bracket" and ".rpt" the path is "<folder>/bracket.rpt".
    if (vsy_StringFormat(name, sizeof name, "%s%s", lib->studyname, extension) < 0)
        return false;
    return vsy_PathJoin(folder, name, path, VDM_RASLIB_PATH) == 0;
}

// Opens a file of the study; a failure reports (SYS_ERROR_FILE "<what> path= %s").
bool OpenStudyFile(vdm_RASLib* lib, vdm_File* file, const char* folder, const char* extension, const char* what)
{
    // Starts empty so the report still prints a string when the path could not be composed.
    char path[VDM_RASLIB_PATH] = "";
    // Composing the path and opening the file must both succeed; either failure gets the same
    // report.
    if (StudyFile(lib, folder, extension, path) && vdm_RASFileOpen(file, path) == 0)
        return true;
    lib->ierr = SYS_ERROR_FILE;
    vsy_ErrorReportf("vdm_RASLibOpen", SYS_ERROR_FILE, "%s path= %s", what, path);
    return false;
}

// The first n bytes of a file; false when it is shorter. The file is rewound.
bool Head(vdm_File* file, int n, char* bytes)
{
    // Rewinds before and after reading, so the probe neither depends on the stream's position nor
    // moves it; the next read starts at byte 0.
    std::rewind(file->stream);
    const bool whole = std::fread(bytes, 1, static_cast<std::size_t>(n), file->stream) == static_cast<std::size_t>(n);
    std::rewind(file->stream);
    return whole;
}

// Reads the files' forms; the library is left with the files open. False after a report.
bool OpenFiles(vdm_RASLib* lib, const char* fileName)
{
    const char* const name = "vdm_RASLibOpen";
    const std::size_t n = std::strlen(fileName);
    // Only names ending in the exact four bytes ".neu" are accepted, so "bracket.NEU" fails here
    // with the name in the report.
    if (n < 4 || std::strcmp(fileName + n - 4, ".neu") != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "filename= %s", fileName);
        return false;
    }
    // The analysis folder is the given name's folder; a bare file name has no separator and fails.
    if (!FolderOf(fileName, lib->analysisdir)) {
        Fail(lib, name, SYS_ERROR_FILE, "Analysis directory");
        return false;
    }
    LastComponent(lib->analysisdir, lib->analysisname);
    // The study folder is the analysis folder's parent. "/bracket.neu" gives the analysis folder
    // "/", which FolderOf accepts, so the strcmp is the check that rejects it.
    if (!FolderOf(lib->analysisdir, lib->studydir) || std::strcmp(lib->analysisdir, "/") == 0) {
        Fail(lib, name, SYS_ERROR_FILE, "Analysis root");
        return false;
    }
    // The study name comes from the study folder and names every companion file:
    // "/runs/bracket/static1/bracket.neu" gives study "bracket" and analysis "static1".
    LastComponent(lib->studydir, lib->studyname);

    // The report: its version, title, date and time.
    if (!OpenStudyFile(lib, &lib->rpt, lib->studydir, ".rpt", ".rpt"))
        return false;
    // A nonzero return ends the open; the files already opened are left for vdm_RASLibOpen to
    // close.
    if (vdm_RASLib_ReadReportHead(lib))
        return false;

    // The p-element file: text "p-nodes", "p-neutral" or binary.
    if (!OpenStudyFile(lib, &lib->pnu, lib->studydir, ".pnu", ".pnu"))
        return false;
    // Nine bytes hold the longest tag, "p-neutral", so a .pnu file shorter than nine bytes fails
    // as SYS_ERROR_FORMAT even when it is binary.
    char head[9];
    if (!Head(&lib->pnu, 9, head)) {
        Fail(lib, name, SYS_ERROR_FORMAT, ".pnu file type");
        return false;
    }
    // "p-nodes" and "p-neutral" share "p-n" and first differ at byte 3 ('o' against 'e'). Any
    // other head is taken as binary (0).
    lib->pnuformat = std::strncmp(head, "p-nodes", 7) == 0 ? 1 : std::strncmp(head, "p-neutral", 9) == 0 ? 2 : 0;

    // The optional model data.
    char path[VDM_RASLIB_PATH] = "";
    // The model data is optional: neither a failed path nor a failed open raises an error, and ter
    // stays closed.
    if (StudyFile(lib, lib->analysisdir, ".ter", path))
        vdm_RASFileOpen(&lib->ter, path);

    // The h-node file: text "h-nodes", or binary whose first byte tells the byte order of
    // every binary file of the study (2: this host's order).
    if (!OpenStudyFile(lib, &lib->neu, lib->analysisdir, ".neu", ".neu"))
        return false;
    // Seven bytes cover the "h-nodes" tag and a binary file's order byte; a shorter file fails.
    if (!Head(&lib->neu, 7, head)) {
        Fail(lib, name, SYS_ERROR_FORMAT, ".neu file type");
        return false;
    }
    lib->neuformat = std::strncmp(head, "h-nodes", 7) == 0 ? 1 : 0;
    // Only a binary .neu sets the byte order: a first byte of 2 means this host's order and any
    // other value means swap. A text .neu never swaps.
    lib->swap = lib->neuformat == 0 && head[0] != 2 ? 1 : 0;
    // The flag is copied into the .neu and .pnu handles so their binary reads use the same order;
    // the record's swap keeps it for the other files.
    lib->neu.swap = lib->pnu.swap = lib->swap;
    return true;
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_RASLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_RASLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_RASLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_RASLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_RASLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_RASLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_RASLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_RASLibAppend(Lib(owner), fileName, type);
}

// Read and clear: the code of the last failing call is returned once, and later calls return 0
// until another failure.
int SlotError(void* owner)
{
    vdm_RASLib* lib = Lib(owner);
    const int code = lib->ierr;
    lib->ierr = 0;
    return code;
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    // The four integers are stored as given, without checks.
    vdm_RASLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_RASLibGetConnect(Lib(owner), connect);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_RASLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_RASLibGetString(Lib(owner), type, text);
}

} // namespace

vdm_RASLib* vdm_RASLibBegin()
{
    vdm_RASLib* lib = static_cast<vdm_RASLib*>(vsy_Malloc(sizeof(vdm_RASLib)));
    // Called even when the allocation failed, because Construct reports the null record itself;
    // the null is then returned.
    vdm_RASLib_Construct(lib);
    // A sub-object that could not be made leaves ierr set. Destruct ends what was made and the
    // memory is freed, so the caller gets null rather than a partly built record.
    if (lib && lib->ierr != 0) {
        vdm_RASLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_RASLib_Construct(vdm_RASLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("RASLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_RASLib{};
    for (vdm_File* file : {&lib->rpt, &lib->pnu, &lib->neu, &lib->ter, &lib->result})
        vdm_File_Construct(file);
    // Status starts at 1, the only value SetStatus accepts. A firststate of -1 marks that no state
    // has been recorded yet.
    lib->status = 1;
    lib->firststate[0] = lib->firststate[1] = -1;
    lib->dimension = 3;
    lib->order = 3;
    lib->library = vdm_LibraryBegin();
    lib->gprop = vis_GPropBegin();
    lib->connect = vis_ConnectBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    lib->rcases = vsy_HashTableBegin();
    lib->sections = vsy_DictionaryBegin();
    lib->elemsect = vis_IdTranBegin();
    // All eleven objects are begun before this check, so the ones that failed are null and
    // Destruct ends only the others.
    if (!lib->library || !lib->gprop || !lib->connect || !lib->nodeids || !lib->elemids || !lib->coordsys ||
        !lib->eprops || !lib->mprops || !lib->rcases || !lib->sections || !lib->elemsect) {
        Fail(lib, "RASLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
}

void vdm_RASLib_Destruct(vdm_RASLib* lib)
{
    if (!lib)
        return;
    // The result records are freed while the library that holds them as user pointers still
    // exists.
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, EndResult);
    CloseFiles(lib);
    if (lib->library)
        vdm_LibraryEnd(lib->library);
    lib->library = nullptr;
    // When keep-connectivity is set (SetMode 2), the connectivity is not ended, so a caller that
    // took it through slot 19 still has it; the pointer is cleared either way.
    if (lib->connect && !lib->keepconnect)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = nullptr;
    for (vis_IdTran** idtran : {&lib->nodeids, &lib->elemids, &lib->elemsect}) {
        if (*idtran)
            vis_IdTranEnd(*idtran);
        *idtran = nullptr;
    }
    // The sections are cleared before the dictionary ends so that each owned id translation is
    // ended.
    ClearSections(lib);
    if (lib->sections)
        vsy_DictionaryEnd(lib->sections);
    lib->sections = nullptr;
    EndTable(lib->coordsys, EndCoordSys);
    EndTable(lib->eprops, EndEProp);
    EndTable(lib->mprops, EndMProp);
    EndTable(lib->rcases, EndRCase);
}

void vdm_RASLibEnd(vdm_RASLib* lib)
{
    if (!lib)
        return;
    vdm_RASLib_Destruct(lib);
    vsy_Free(lib);
}

int vdm_RASLib_ResetModel(vdm_RASLib* lib)
{
    // A kept connectivity is not ended here, only replaced by a fresh one for the new open.
    if (lib->connect && !lib->keepconnect)
        vis_ConnectEnd(lib->connect);
    lib->connect = vis_ConnectBegin();
    if (lib->gprop)
        vis_GPropEnd(lib->gprop);
    lib->gprop = vis_GPropBegin();
    if (!lib->connect || !lib->gprop)
        return vdm_RASLib_Fail(lib, SYS_ERROR_MEMORY, "Model objects");
    vis_IdTranDef(lib->nodeids, 0);
    vis_IdTranDef(lib->elemids, 0);
    vis_IdTranDef(lib->elemsect, 0);
    ClearSections(lib);
    ClearTable(lib->coordsys, EndCoordSys);
    ClearTable(lib->eprops, EndEProp);
    ClearTable(lib->mprops, EndMProp);
    ClearTable(lib->rcases, EndRCase);
    lib->numnodes = lib->numelems = 0;
    lib->numtwosect = lib->numcarrying = 0;
    lib->sectnodes = lib->elemnodes = 0;
    lib->maxelemnode = 0;
    // The order goes back to 3, as set in Construct, for the next model.
    lib->order = 3;
    lib->contact = 0;
    return 0;
}

void vdm_RASLibDataFun(vdm_RASLib* lib, vdm_DataFun* df)
{
    vdm_DataFun_Clear(df);
    // Makes the record the owner of the interface object, so every slot gets the record back
    // through Lib.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSetDirectory(df);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, SlotError);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, SlotGetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, SlotReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SlotSetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, SlotAppend);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SlotSetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

void vdm_RASLibSetMode(vdm_RASLib* lib, int mode, int value)
{
    if (mode == 1) {
        lib->fillmode = value;
    } else if (mode == 2) {
        lib->keepconnect = value;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_RASLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_RASLibSetOptions(vdm_RASLib* lib, int flags)
{
    lib->options = flags;
    // Only bit 0x10 is decoded here; the whole word is kept in options.
    lib->doubleprec = (flags & VDM_RASLIB_OPT_DOUBLE) ? 1 : 0;
}

void vdm_RASLibSetStatus(vdm_RASLib* lib, int status)
{
    // Being open comes first: while open, every status fails with SYS_ERROR_OPERATION, even 1.
    const int code = lib->opentype != 0 ? SYS_ERROR_OPERATION : status != 1 ? SYS_ERROR_VALUE : 0;
    if (code) {
        lib->ierr = code;
        vsy_ErrorReportf("vdm_RASLibSetStatus", code, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_RASLibSetParams(vdm_RASLib* lib, int mode, int stepoffset, int substepoffset, int spare)
{
    lib->renumber[0] = mode;
    lib->renumber[1] = stepoffset;
    lib->renumber[2] = substepoffset;
    lib->renumber[3] = spare;
}

void vdm_RASLibSetPoll(vdm_RASLib* lib, vdm_RASLibPollFunc function, void* data)
{
    lib->poll = function;
    lib->polldata = data;
    // Setting a poll function also clears any pending interrupt.
    lib->interrupt = 0;
}

void vdm_RASLibOpen(vdm_RASLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_RASLibOpen";
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    // The phase is set before the already-open check, so a refused second open still changes the
    // phase that GetInteger reports.
    lib->phase = VDM_RASLIB_PHASE_READING;
    if (lib->opentype != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    // The library is defined with the given type when it is positive, else 17, before the type
    // itself is checked.
    vdm_LibraryDef(lib->library, fileName, type > 0 ? type : VDM_RASLIB_TYPE);
    lib->numdatasets = 0;
    CloseFiles(lib);
    if (vdm_RASLib_ResetModel(lib))
        return;
    if (!OpenFiles(lib, fileName)) {
        CloseFiles(lib);
        return;
    }
    // The type is checked only after the files were found and probed, so a bad path is reported
    // before a bad type; type 0 fails here.
    if (type != VDM_RASLIB_TYPE) {
        CloseFiles(lib);
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // Set before the study is read and kept whatever OpenStudy returns, so after a failed read the
    // library is still open and needs Close.
    lib->opentype = VDM_RASLIB_TYPE;
    vdm_RASLib_OpenStudy(lib);
    // ReadDataset bounds its index by this count.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_RASLibClose(vdm_RASLib* lib)
{
    if (lib->opentype == 0) {
        Fail(lib, "vdm_RASLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    CloseOpen(lib);
}

void vdm_RASLibAppend(vdm_RASLib* lib, const char* fileName, int type)
{
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vdm_RASLibAppend", SYS_ERROR_OPERATION, "filename= %s, type= %d", fileName ? fileName : "",
                     type);
}

void vdm_RASLibGetNumEntities(vdm_RASLib* lib, int enttype, int* count)
{
    // Only entity types 1 and 4 are answered; on failure the count is left untouched.
    if (enttype == 1) {
        *count = lib->numnodes;
    } else if (enttype == 4) {
        *count = lib->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_RASLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_RASLibGetInteger(vdm_RASLib* lib, int type, int* value)
{
    if (type == 1) {
        *value = lib->phase;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_RASLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_RASLibGetString(vdm_RASLib* lib, int type, char* text)
{
    if (type == 2) {
        // Copies at most VDM_RASLIB_PROGRESS bytes into the caller's buffer.
        vsy_StringCopyN(lib->progress, text, VDM_RASLIB_PROGRESS);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_RASLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

// This is the library's own object; it is ended at the next open or at Destruct unless
// keep-connectivity is set.
void vdm_RASLibGetConnect(vdm_RASLib* lib, vis_Connect** connect)
{
    *connect = lib->connect;
}

void vdm_RASLibReadDataset(vdm_RASLib* lib, int index, void* data)
{
    // The bound is the count from the last open; Close sets it to 0, so afterwards every index
    // fails.
    if (index < 0 || index >= lib->numdatasets) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_RASLibReadDataset", SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    if (lib->opentype == VDM_RASLIB_TYPE)
        vdm_RASLib_ReadStudy(lib, index, data);
}
