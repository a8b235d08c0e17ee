// The Marc library object: construction, the interface slots, the open driver over the
// files of a job and its remesh sections, and the current-library navigation.
#include "kit/formats/marc/vdm_MarcLib.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/formats/marc/vdm_PostFile.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

// Reported as the routine name by vdm_MarcLib_Stop, OpenReader and vdm_MarcLibOpen, so every error
// found while opening carries this one name whatever step raised it.
const char* const vdm_MarcLib_OpenName = "vdm_MarcLibOpen";

namespace {

// The interface slots receive the library as an untyped owner pointer; this casts it back without
// any check.
vdm_MarcLib* Lib(void* owner)
{
    return static_cast<vdm_MarcLib*>(owner);
}

// Records the code on the library, where vdm_MarcLibError later collects it, and reports it under
// the caller's routine name.
void Fail(vdm_MarcLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Ends a held object only when it is set, then nulls the pointer so a second teardown of the same
// library ends nothing twice.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// The pointer is nulled after freeing so FreeScan can run again on the same library without
// freeing an array twice.
template <typename T> void FreeArray(T*& array)
{
    vsy_Free(array);
    array = nullptr;
}

// The four End*Object adapters give each object kind's end function the untyped signature that
// vsy_HashTableForEach expects in EndTable.
void EndIdTranObject(void* object)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(object));
}

void EndCoordSysObject(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

void EndASurfObject(void* object)
{
    vis_ASurfEnd(static_cast<vis_ASurf*>(object));
}

void EndCPairObject(void* object)
{
    vis_CPairEnd(static_cast<vis_CPair*>(object));
}

// A type record owns its codes and order arrays, so both are freed before the record itself.
void EndTypeRecord(void* object)
{
    vdm_MarcTypeRecord* record = static_cast<vdm_MarcTypeRecord*>(object);
    vsy_Free(record->codes);
    vsy_Free(record->order);
    vsy_Free(record);
}

// Passed to vdm_LibraryFreeLibObject so the directory ends each remesh sub-library it holds.
void EndSub(void* object)
{
    vdm_MarcLibEnd(static_cast<vdm_MarcLib*>(object));
}

// A table and the objects it holds.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    // Each held object is ended before the table, because the table end alone does not end what it
    // holds.
    vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// The model objects of a section: ended (the connectivity only when the caller does not
// keep it).
void EndModel(vdm_MarcLib* lib)
{
    // With mode2 set the caller keeps the connectivity, so it is only dropped from the library
    // here; in every case the pointer ends up null.
    if (!lib->mode2)
        EndObject(lib->connect, vis_ConnectEnd);
    lib->connect = nullptr;
    EndObject(lib->gridfun, vis_GridFunEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->nodeids, vis_IdTranEnd);
    EndObject(lib->elemids, vis_IdTranEnd);
    EndTable(lib->elemsets, EndIdTranObject);
    EndTable(lib->nodesets, EndIdTranObject);
    EndObject(lib->elemsetnames, vsy_DictionaryEnd);
    EndObject(lib->nodesetnames, vsy_DictionaryEnd);
    EndTable(lib->coordsys, EndCoordSysObject);
    EndTable(lib->asurfs, EndASurfObject);
    EndTable(lib->cpairs, EndCPairObject);
    EndObject(lib->increments, vsy_IntHashEnd);
    // The counts are zeroed with the objects so queries on a closed or failed section report no
    // entities.
    lib->numelemsets = lib->numnodesets = lib->numasurfs = 0;
    lib->numnodes = lib->numelems = 0;
}

// Fresh model objects for a section (those of an earlier open are ended first).
bool SetUpModel(vdm_MarcLib* lib)
{
    // Ending first lets a library that is opened again, or a section that is set up again, start
    // from empty objects instead of keeping those of an earlier open.
    EndModel(lib);
    lib->connect = vis_ConnectBegin();
    lib->gridfun = vis_GridFunBegin();
    lib->gprop = vis_GPropBegin();
    lib->nodeids = vis_IdTranBegin();
    lib->elemids = vis_IdTranBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->nodesets = vsy_HashTableBegin();
    lib->elemsetnames = vsy_DictionaryBegin();
    lib->nodesetnames = vsy_DictionaryBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->asurfs = vsy_HashTableBegin();
    lib->cpairs = vsy_HashTableBegin();
    lib->increments = vsy_IntHashBegin();
    // Any failed creation leaves the rest made; the caller stops the open and CloseOpen or
    // Destruct later ends whatever was made.
    if (!lib->connect || !lib->gridfun || !lib->gprop || !lib->nodeids || !lib->elemids || !lib->elemsets ||
        !lib->nodesets || !lib->elemsetnames || !lib->nodesetnames || !lib->coordsys || !lib->asurfs ||
        !lib->cpairs || !lib->increments)
        return false;
    // The double-precision option must be applied before vis_ConnectDef sizes the connectivity.
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, 0, 0);
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    vis_GPropSetValuec(lib->gprop, 5, "Marc");
    vis_GPropSetValuei(lib->gprop, 2, VDM_MARCLIB_TYPE);
    vdm_ConnMapSetFormat(lib->connmap, VDM_MARCLIB_TYPE);
    lib->dimension = 3;
    lib->twod = 0;
    lib->numincs = 0;
    // A failure inside the connectivity calls above is only seen through its error code, checked
    // here as the last step.
    return vis_ConnectError(lib->connect) == 0;
}

// What an open made for the scan and does not keep: readers, per-file tables, the tables
// of the scan. The sub-libraries are ended separately.
void FreeScan(vdm_MarcLib* lib)
{
    EndObject(lib->reader, vdm_PostFileEnd);
    // The readers array, when it exists, has filesallocated entries, the size ScanFile gives it.
    if (lib->readers) {
        for (int f = 0; f < lib->filesallocated; ++f)
            vdm_PostFileEnd(lib->readers[f]);
        FreeArray(lib->readers);
    }
    if (lib->filenodeids) {
        for (int f = 0; f < lib->filesallocated; ++f)
            if (lib->filenodeids[f])
                vis_IdTranEnd(lib->filenodeids[f]);
        FreeArray(lib->filenodeids);
    }
    FreeArray(lib->filecodes);
    FreeArray(lib->fileelems);
    FreeArray(lib->filepoints);
    FreeArray(lib->filetrans);
    FreeArray(lib->filesprings);
    FreeArray(lib->filestart);
    FreeArray(lib->filenodes);
    FreeArray(lib->fileaccum);
    FreeArray(lib->filepositions);
    FreeArray(lib->codes);
    lib->numcodes = 0;
    FreeArray(lib->nodelist);
    lib->nodelistcap = 0;
    EndTable(lib->typerecords, EndTypeRecord);
    EndObject(lib->elempos, vis_IdTranEnd);
    // Result tables are ended with the scan state; OpenSection starts a section's results again
    // with vdm_MarcLib_BeginResults.
    vdm_MarcLib_EndResults(lib);
    lib->filesallocated = 0;
}

// The sub-libraries: through the directory once their datasets were added, else directly.
void EndSubs(vdm_MarcLib* lib)
{
    // After Phase D of OpenPost the directory holds the sub datasets, so it ends them with EndSub;
    // before that, as when an open stops early, each sub and its dataset are ended here one by
    // one.
    if (lib->subsadded) {
        vdm_LibraryFreeLibObject(lib->library, EndSub);
    } else {
        for (int k = 0; k < lib->numsubs; ++k) {
            void* sub = nullptr;
            vdm_DatasetGetLibObject(lib->subdatasets[k], &sub);
            if (sub)
                vdm_MarcLibEnd(static_cast<vdm_MarcLib*>(sub));
            vdm_DatasetEnd(lib->subdatasets[k]);
        }
    }
    FreeArray(lib->subdatasets);
    FreeArray(lib->subindices);
    lib->numsubs = 0;
    lib->subsadded = 0;
}

void CloseOpen(vdm_MarcLib* lib)
{
    // Order matters: the scan state goes first, then the sub-libraries, and openformat 0 marks the
    // library as closed for vdm_MarcLibOpen and vdm_MarcLibClose.
    FreeScan(lib);
    EndSubs(lib);
    lib->numdatasets = 0;
    lib->openformat = 0;
    // Navigation returns to the top so queries after a close never reach an ended sub-library.
    lib->current = lib;
}

// Skips sub datasets that hold no library object.
template <class F> void ForEachSub(vdm_MarcLib* lib, F f)
{
    for (int k = 0; k < lib->numsubs; ++k) {
        void* sub = nullptr;
        vdm_DatasetGetLibObject(lib->subdatasets[k], &sub);
        if (sub)
            f(static_cast<vdm_MarcLib*>(sub));
    }
}

// Follows parent links to the root; sections made by NewSection point straight at the top library.
vdm_MarcLib* Top(vdm_MarcLib* lib)
{
    while (lib->parent)
        lib = lib->parent;
    return lib;
}

// Every library of the tree gets the same current, so a query through any of them reaches the
// library chosen by vdm_MarcLibLibDataset.
void SetCurrent(vdm_MarcLib* lib, vdm_MarcLib* current)
{
    lib->current = current;
    ForEachSub(lib, [current](vdm_MarcLib* sub) { SetCurrent(sub, current); });
}

// ------------------------------------------------------------------------ the open driver

// The name of file i of a job: the given name's directory part (up to and including its last
// '/' or '\'), the number, the rest of the name.
bool FileName(const char* given, int i, char* name, int size)
{
    // split is the index of the last separator, or -1 when there is none.
    int split = -1;
    for (int k = 0; given[k]; ++k)
        if (given[k] == '/' || given[k] == '\\')
            split = k;
    // For "dir/job.t16" and i = 2, split is 3, so the precision 4 prints "dir/", then "2", then
    // "job.t16", giving "dir/2job.t16"; without a separator the precision is 0 and the result is
    // "2job.t16".
    const int n = std::snprintf(name, static_cast<std::size_t>(size), "%.*s%d%s", split + 1, given, i, given + split + 1);
    // False on an output error or when the name did not fit into size bytes and was cut.
    return n > 0 && n < size;
}

// Opens a file of the job in a new reader: 0, or the reader's code, reported.
int OpenReader(vdm_MarcLib* lib, vdm_PostFile** reader, const char* name)
{
    *reader = vdm_PostFileBegin();
    // A failed allocation is reported through vdm_MarcLib_Stop and its code is returned.
    if (!*reader)
        return vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Post file reader");
    int status = 0;
    vdm_PostFileOpen(*reader, name, &status);
    // On a failed open the reader stays in *reader; FreeScan ends it with the rest of the scan
    // state.
    if (status != 0) {
        lib->ierr = status;
        vsy_ErrorReportf(vdm_MarcLib_OpenName, status, "filename= %s", name);
    }
    return status;
}

// The reader where a section's scan stopped: the single reader, or that of the first file.
vdm_PostFile* StopReader(vdm_MarcLib* lib)
{
    // In a multi-file job the section's data goes on in file 1, so that reader's position is where
    // the next remesh section starts.
    return lib->readers && lib->readers[0] ? lib->readers[0] : lib->reader;
}

// Makes the per-file reader and node translation of file index f of a section, opens
// file number f + 1 and scans it from the start.
void ScanFile(vdm_MarcLib* lib, int f, const char* name, std::int64_t start)
{
    // The readers array is made on first use with filesallocated entries and zeroed, so entries of
    // files not yet opened are null.
    if (!lib->readers) {
        lib->readers = static_cast<vdm_PostFile**>(vsy_MallocArray(lib->filesallocated, sizeof(vdm_PostFile*)));
        if (!lib->readers) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Post file reader");
            return;
        }
        std::memset(lib->readers, 0, sizeof(vdm_PostFile*) * static_cast<std::size_t>(lib->filesallocated));
    }
    if (!lib->filenodeids[f])
        lib->filenodeids[f] = vis_IdTranBegin();
    if (!lib->filenodeids[f]) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Node translation");
        return;
    }
    if (OpenReader(lib, &lib->readers[f], name) != 0)
        return;
    // filestart and curfile record where and in which file (numbered from 1) the scan is, for
    // vdm_MarcLib_ScanPost and later reads.
    lib->filestart[f] = start;
    lib->curfile = f + 1;
    vdm_MarcLib_ScanPost(lib, f, lib->readers[f], start);
}

// Phase A for one section library L: its first file (and file 1 of a multi-file job).
// False when the file cannot be opened (the section is then closed).
bool OpenSection(vdm_MarcLib* top, vdm_MarcLib* L, const char* filename, std::int64_t start)
{
    // While a section is scanned the top's current points at it, so queries made during the scan,
    // such as progress from the poll callback, see this section.
    top->current = L;
    vdm_LibraryDef(L->library, filename, VDM_MARCLIB_TYPE);
    if (const int code = vsy_ObjectError(L->library)) {
        L->ierr = code;
        return false;
    }
    // These setup calls run with numfiles set to 1; the count from before, which a continued
    // section got from NewSection, is put back right after.
    const int numfiles = L->numfiles;
    L->numfiles = 1;
    vdm_MarcLib_EndResults(L);
    if (!SetUpModel(L) || !vdm_MarcLib_GrowFiles(L, 1) || !vdm_MarcLib_BeginResults(L)) {
        vdm_MarcLib_Stop(L, SYS_ERROR_MEMORY, "Creation Failure");
        FreeScan(L);
        return false;
    }
    L->numfiles = numfiles;
    // A section that continues an increment begun before it registers that increment first, so its
    // results are attached to it; inc is -1 when there is none.
    if (L->continued && L->inc >= 0)
        vdm_MarcLib_AddIncrement(L, L->inc);
    vsy_StringCopyN(filename, L->filename, VDM_MARCLIB_FILENAME);
    L->inctitle[0] = '\0';
    if (OpenReader(L, &L->reader, filename) != 0) {
        FreeScan(L);
        return false;
    }
    L->openformat = VDM_MARCLIB_TYPE;
    L->title[0] = '\0';
    // The version text starts as 15 blanks; the scan may fill it from the file.
    std::memset(L->version, ' ', 15);
    L->version[15] = '\0';
    L->localsystems = 0;
    L->filestart[0] = start;
    L->curfile = 1;
    // The scan may set numfiles, when the file names further post files, and remeshpending, when a
    // remesh begins, leaving its reader at that point.
    vdm_MarcLib_ScanPost(L, 0, L->reader, start);

    // Sections inherit the file count of the top library so their per-file arrays cover every file
    // of the job.
    vdm_MarcLib* owner = L->parent ? L->parent : L;
    if (owner->numfiles > 1 && L->numfiles < owner->numfiles)
        L->numfiles = owner->numfiles;
    if (L->numfiles > 1) {
        char name[VDM_MARCLIB_FILENAME];
        if (!vdm_MarcLib_GrowFiles(L, L->numfiles)) {
            vdm_MarcLib_Stop(L, SYS_ERROR_MEMORY, "Creation Failure");
        } else if (!FileName(filename, 1, name, sizeof name)) {
            vdm_MarcLib_Stop(L, SYS_ERROR_FILE, "filename= too long");
        } else {
            // remeshpending is cleared before file 1 is scanned so only a remesh found in that
            // file leaves it set.
            L->remeshpending = 0;
            ScanFile(L, 0, name, start);
        }
    }
    // On the failing returns above, current stays at L; OpenPost sets it back at the end.
    top->current = top;
    return true;
}

// A new remesh section after L, scanned from the position where L's scan stopped.
vdm_MarcLib* NewSection(vdm_MarcLib* top, vdm_MarcLib* L, std::int64_t* position)
{
    *position = -1;
    // The new section starts at the byte position where L's scan stopped; a position below 0 means
    // the reader could not report one.
    vdm_PostFileTell(StopReader(L), position);
    if (*position < 0) {
        vdm_MarcLib_Stop(L, SYS_ERROR_FORMAT, "Corrupt file detected");
        return nullptr;
    }
    // Both arrays grow by one slot before anything is made, so a successful section can always be
    // stored at index numsubs.
    vdm_Dataset** datasets =
        static_cast<vdm_Dataset**>(vsy_ReallocArray(top->subdatasets, top->numsubs + 1, sizeof(vdm_Dataset*)));
    if (datasets)
        top->subdatasets = datasets;
    int* indices = static_cast<int*>(vsy_ReallocArray(top->subindices, top->numsubs + 1, sizeof(int)));
    if (indices)
        top->subindices = indices;
    vdm_MarcLib* N = datasets && indices ? vdm_MarcLibBegin() : nullptr;
    vdm_Dataset* dataset = N ? vdm_DatasetBegin() : nullptr;
    if (!dataset) {
        if (N)
            vdm_MarcLibEnd(N);
        vdm_MarcLib_Stop(top, SYS_ERROR_MEMORY, "Remesh library");
        return nullptr;
    }
    // The new section carries on the increment state and settings of the section before it, since
    // its data continues from the same point of the job.
    N->function = L->function;
    N->functionvalue = L->functionvalue;
    N->numfiles = L->numfiles;
    N->inc = L->inc;
    N->subinc = L->subinc;
    N->content = L->content;
    N->content100 = L->content100;
    N->numnodalq = L->numnodalq;
    N->inckind = L->inckind;
    N->loadselect = L->loadselect;
    N->timekind = L->timekind;
    std::memcpy(N->inctitle, L->inctitle, sizeof N->inctitle);
    N->continued = 1;
    vdm_MarcLibSetOptions(N, top->options);
    vdm_MarcLibSetParams(N, top->params[0], top->params[1], top->params[2], top->params[3]);
    N->mode1 = top->mode1;
    N->mode2 = top->mode2;
    N->parent = top;
    char name[64];
    // Sub datasets are named "REMESH.L:1", "REMESH.L:2", ... by their order of creation.
    std::snprintf(name, sizeof name, "REMESH.L:%d", top->numsubs + 1);
    vdm_DatasetDef(dataset, name, 0, 0, 0, 0);
    vdm_DatasetSetLibObject(dataset, N);
    top->subdatasets[top->numsubs++] = dataset;
    return N;
}

// Carries the increment of the library scanned before into a section that goes on in the
// next file.
void Continue(vdm_MarcLib* N, vdm_MarcLib* before, vdm_MarcLib* top)
{
    // Same copy as in NewSection, but taken from the library scanned just before in this file,
    // which may be the top or an earlier section.
    N->inc = before->inc;
    N->subinc = before->subinc;
    N->content = before->content;
    N->content100 = before->content100;
    N->numnodalq = before->numnodalq;
    N->inckind = before->inckind;
    N->loadselect = before->loadselect;
    N->timekind = before->timekind;
    std::memcpy(N->inctitle, before->inctitle, sizeof N->inctitle);
    N->continued = 1;
    vdm_MarcLibSetOptions(N, top->options);
    N->parent = top;
}

// A remesh section's dataset takes the time of the section's first timed dataset.
void SectionTime(vdm_MarcLib* S, vdm_Dataset* holder)
{
    int count = 0;
    vdm_LibraryGetNumDataset(S->library, &count);
    // The first dataset with a "Time" attribute wins; when none has one, the holder gets no time.
    for (int k = 0; k < count; ++k) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(S->library, k, &d);
        int index = -1, found = 0;
        if (d)
            vdm_DatasetSearchAttribute(d, "Time", 1, &index, &found);
        if (found < 1)
            continue;
        vdm_Attribute* attribute = nullptr;
        vdm_DatasetGetAttribute(d, index, &attribute);
        float time = 0.0f;
        // A time attribute that cannot be fetched gives the time 0.
        if (attribute)
            vdm_AttributeFloat(attribute, &time);
        vdm_DatasetAddAttValfv(holder, "Time", 1, &time);
        return;
    }
}

// The library held by sub dataset k; null when the dataset holds none.
vdm_MarcLib* Sub(vdm_MarcLib* top, int k)
{
    void* sub = nullptr;
    vdm_DatasetGetLibObject(top->subdatasets[k], &sub);
    return static_cast<vdm_MarcLib*>(sub);
}

// Drives an open in four phases: A scans the given file and splits it into remesh sections, B
// scans further files of a multi-file job, C finishes each section's model, D adds the section
// datasets to the top directory.
void OpenPost(vdm_MarcLib* lib, const char* filename)
{
    // Phase A: the given file and its remesh sections.
    if (!OpenSection(lib, lib, filename, 0))
        return;
    // Each new section starts where the one before stopped, and the loop goes on while the last
    // scanned section found another remesh.
    vdm_MarcLib* L = lib;
    while (L->remeshpending) {
        std::int64_t position = 0;
        vdm_MarcLib* N = NewSection(lib, L, &position);
        if (!N)
            break;
        N->remeshpending = 0;
        if (!OpenSection(lib, N, filename, position))
            break;
        L = N;
    }

    // Phase B: the further files of a multi-file job.
    for (int i = 2; i <= lib->numfiles; ++i) {
        char name[VDM_MARCLIB_FILENAME];
        if (!FileName(filename, i, name, sizeof name)) {
            vdm_MarcLib_Stop(lib, SYS_ERROR_FILE, "filename= too long");
            break;
        }
        lib->remeshpending = 0;
        ScanFile(lib, i - 1, name, 0);
        vdm_MarcLib* before = lib;
        for (int k = 0; k < lib->numsubs && before->remeshpending; ++k) {
            vdm_MarcLib* N = Sub(lib, k);
            std::int64_t position = -1;
            // The position in file i comes from the reader of that file in the library scanned
            // just before.
            if (before->readers && before->readers[i - 1])
                vdm_PostFileTell(before->readers[i - 1], &position);
            if (position < 0) {
                vdm_MarcLib_Stop(before, SYS_ERROR_FORMAT, "Corrupt file detected");
                break;
            }
            Continue(N, before, lib);
            if (!vdm_MarcLib_GrowFiles(N, lib->numfiles)) {
                vdm_MarcLib_Stop(N, SYS_ERROR_MEMORY, "Creation Failure");
                break;
            }
            N->remeshpending = 0;
            ScanFile(N, i - 1, name, position);
            before = N;
        }
    }

    // Phase C: finishing, the top library first.
    for (int k = -1; k < lib->numsubs; ++k) {
        vdm_MarcLib* S = k < 0 ? lib : Sub(lib, k);
        if (!S || S->openformat == 0)
            continue;
        int maxelemnode = 0;
        std::int64_t elemnodes = 0;
        lib->openprogress = VDM_MARCLIB_OPEN_FINISHING;
        const int result = vdm_MarcLib_FinishModel(S, &maxelemnode, &elemnodes);
        if (result != 0) {
            // A section's failure reaches the caller through the top library's code unless the top
            // already has one; the sections after it are not finished.
            if (S != lib && lib->ierr == 0)
                lib->ierr = S->ierr;
            break;
        }
        vdm_LibraryGetNumDataset(S->library, &S->numdatasets);
        if (S != lib)
            SectionTime(S, lib->subdatasets[k]);
        lib->progress[0] = '\0';
        // An interrupt raised through the poll callback stops the finishing of the remaining
        // sections.
        if (vdm_MarcLib_Poll(lib))
            break;
        lib->openprogress = VDM_MARCLIB_OPEN_DONE;
    }

    // Phase D: the sub-libraries' datasets after all others.
    for (int k = 0; k < lib->numsubs; ++k) {
        // subindices[k] records the count before the add, which is the index the sub dataset gets
        // in the directory.
        vdm_LibraryGetNumDataset(lib->library, &lib->subindices[k]);
        vdm_LibraryAddDataset(lib->library, lib->subdatasets[k]);
        if (const int code = vsy_ObjectError(lib->library)) {
            lib->ierr = code;
            // What the directory did not take is ended here.
            for (int j = k; j < lib->numsubs; ++j) {
                vdm_MarcLib* S = Sub(lib, j);
                if (S)
                    vdm_MarcLibEnd(S);
                vdm_DatasetEnd(lib->subdatasets[j]);
            }
            // The directory holds only the first k sub datasets, so numsubs shrinks to k and
            // EndSubs, now going through the directory, does not reach the ones ended here.
            lib->numsubs = k;
            break;
        }
    }
    lib->subsadded = 1;
    // Complex linking runs on every library only after all datasets are in place.
    vdm_MarcLib_LinkComplex(lib);
    ForEachSub(lib, [](vdm_MarcLib* sub) { vdm_MarcLib_LinkComplex(sub); });
    SetCurrent(lib, lib);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

// ------------------------------------------------------------------------ the slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_MarcLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_MarcLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_MarcLibOpen(Lib(owner), domain, fileName, type);
}

void SlotClose(void* owner)
{
    vdm_MarcLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_MarcLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_MarcLibGetLibrary(Lib(owner), library);
}

// The dataset is read from the current library, which vdm_MarcLibReadDataset looks up itself.
void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_MarcLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_MarcLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_MarcLibAppend(Lib(owner), fileName, type);
}

int SlotError(void* owner)
{
    return vdm_MarcLibError(Lib(owner));
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_MarcLibSetParams(Lib(owner), a, b, c, d);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_MarcLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_MarcLibLibDataset(Lib(owner), oper, idst);
}

// Moves the directory's error code into the library, since the library calls below report errors
// only on the directory object.
void TakeLibraryError(vdm_MarcLib* lib)
{
    if (const int code = vsy_ObjectError(lib->library))
        lib->ierr = code;
}

void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    // These dataset queries go to the directory of the library chosen by navigation, and any error
    // lands on that library.
    vdm_MarcLib* lib = Lib(owner)->current;
    vdm_LibraryGetAttValue(lib->library, index, attindex, buffer);
    TakeLibraryError(lib);
}

void SlotGetNumDatasets(void* owner, int* count)
{
    vdm_LibraryGetNumDataset(Lib(owner)->current->library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    vdm_MarcLib* lib = Lib(owner)->current;
    vdm_LibraryGetNumAttributes(lib->library, index, count);
    TakeLibraryError(lib);
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype)
{
    vdm_MarcLib* lib = Lib(owner)->current;
    vdm_LibraryInqDataset(lib->library, index, name, length, rows, columns, datatype);
    TakeLibraryError(lib);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_MarcLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_MarcLibGetString(Lib(owner), type, text);
}

// The dataset idst of the directory and the library it holds (null for a dataset of values).
bool LibraryAt(vdm_MarcLib* failing, const char* name, vdm_Library* library, int idst, vdm_MarcLib** sub)
{
    // idst is checked against the directory's dataset count; outside 0 .. count-1 the call fails
    // with SYS_ERROR_VALUE on the failing library.
    int count = 0;
    vdm_LibraryGetNumDataset(library, &count);
    if (idst < 0 || idst >= count) {
        failing->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", idst);
        return false;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(library, idst, &dataset);
    vsy_ObjectError(library);
    void* object = nullptr;
    if (dataset)
        vdm_DatasetGetLibObject(dataset, &object);
    *sub = static_cast<vdm_MarcLib*>(object);
    return true;
}

} // namespace

// ------------------------------------------------------------------------ shared

int vdm_MarcLib_Stop(vdm_MarcLib* lib, int code, const char* text)
{
    // Returns the code so a caller can report and return it in one statement.
    lib->ierr = code;
    vsy_ErrorReport(vdm_MarcLib_OpenName, code, text);
    return code;
}

bool vdm_MarcLib_GrowFiles(vdm_MarcLib* lib, int n)
{
    // Sizes every per-file array to n entries; asking for no more than already allocated changes
    // nothing.
    const int had = lib->filesallocated;
    if (n <= had)
        return true;
    bool ok = true;
    // The lambda takes each array's element type from the pointer, and the new slots from index
    // had on are zeroed; for had 1 and n 3 that is slots 1 and 2.
    auto grow = [&](auto*& array) {
        using T = std::remove_reference_t<decltype(*array)>;
        T* grown = static_cast<T*>(vsy_ReallocArray(array, n, sizeof(T)));
        if (!grown) {
            ok = false;
            return;
        }
        std::memset(static_cast<void*>(grown + had), 0, sizeof(T) * static_cast<std::size_t>(n - had));
        array = grown;
    };
    grow(lib->filecodes);
    grow(lib->fileelems);
    grow(lib->filepoints);
    grow(lib->filetrans);
    grow(lib->filesprings);
    grow(lib->filestart);
    grow(lib->filenodes);
    grow(lib->fileaccum);
    grow(lib->filepositions);
    grow(lib->filenodeids);
    // The readers array is grown only when it exists; ScanFile makes it later at the full size.
    if (ok && lib->readers) {
        grow(lib->readers);
    }
    if (!ok)
        return false;
    // Each new file gets its own node translation right away.
    for (int f = had; f < n; ++f) {
        lib->filenodeids[f] = vis_IdTranBegin();
        if (!lib->filenodeids[f])
            return false;
    }
    // filesallocated is raised only after every array and translation was made, so the loops in
    // FreeScan only cover full entries.
    lib->filesallocated = n;
    return true;
}

bool vdm_MarcLib_Poll(vdm_MarcLib* lib)
{
    // The callback runs first, so an interrupt it raises is seen in this same call.
    if (lib->function)
        lib->function(lib, lib->functionvalue);
    if (lib->interrupt) {
        // The interrupt is cleared when it is reported, so the next poll returns false unless it
        // is raised again.
        lib->interrupt = 0;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------------ object

vdm_MarcLib* vdm_MarcLibBegin()
{
    vdm_MarcLib* lib = static_cast<vdm_MarcLib*>(vsy_Malloc(sizeof(vdm_MarcLib)));
    vdm_MarcLib_Construct(lib);
    // A null allocation passes through Construct, which reports it, and null is returned; a
    // library whose own objects failed is torn down and also gives null.
    if (lib && lib->ierr != 0) {
        vdm_MarcLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_MarcLib_Construct(vdm_MarcLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("MarcLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing first gives every pointer, count and flag of the struct its empty value before the
    // defaults below.
    std::memset(static_cast<void*>(lib), 0, sizeof *lib);
    lib->status = 1;
    lib->firstinc = -1;
    lib->firstsubinc = -1;
    lib->dimension = 3;
    lib->numfiles = 1;
    lib->curfile = 1;
    lib->current = lib;
    // -1 marks no increment read yet; OpenSection tests inc >= 0 before carrying an increment
    // over.
    lib->subinc = lib->inc = lib->content = lib->content100 = -1;
    lib->numnodalq = lib->inckind = lib->loadselect = lib->timekind = -1;
    lib->library = vdm_LibraryBegin();
    lib->connmap = vdm_ConnMapBegin();
    if (!lib->library || !lib->connmap) {
        Fail(lib, "MarcLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_ConnMapSetFormat(lib->connmap, VDM_MARCLIB_TYPE);
}

void vdm_MarcLib_Destruct(vdm_MarcLib* lib)
{
    if (!lib)
        return;
    // An open library is closed first; FreeScan and EndSubs after it then meet only null pointers
    // and zero counts.
    if (lib->openformat != 0)
        CloseOpen(lib);
    FreeScan(lib);
    EndSubs(lib);
    EndObject(lib->library, vdm_LibraryEnd);
    EndModel(lib);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
}

void vdm_MarcLibEnd(vdm_MarcLib* lib)
{
    if (!lib)
        return;
    vdm_MarcLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_MarcLibDataFun(vdm_MarcLib* lib, vdm_DataFun* df)
{
    // The table is cleared so slots not set here are empty; the domain count slot is set to do
    // nothing.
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
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, SlotGetConnect);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, SlotLibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, SlotGetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, SlotGetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, SlotGetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, SlotInqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, SlotGetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, SlotGetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

// ------------------------------------------------------------------------ settings

void vdm_MarcLibSetMode(vdm_MarcLib* lib, int mode, int value)
{
    if (mode == 1) {
        lib->mode1 = value;
    } else if (mode == 2) {
        lib->mode2 = value;
    } else {
        // An unknown mode is reported, yet the loop below still passes it to each sub, where it is
        // reported again.
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MarcLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
    ForEachSub(lib, [&](vdm_MarcLib* sub) { vdm_MarcLibSetMode(sub, mode, value); });
}

void vdm_MarcLibSetOptions(vdm_MarcLib* lib, int flags)
{
    lib->options = flags;
    // The flags are kept whole for passing to new sections and decoded into separate switches for
    // the scan; sub-libraries take them only when NewSection or Continue copies them.
    lib->doubleprec = (flags & VDM_MARCLIB_OPT_DOUBLE) ? 1 : 0;
    lib->points = (flags & VDM_MARCLIB_OPT_POINTS) ? 1 : 0;
    lib->complexasone = (flags & VDM_MARCLIB_OPT_COMPLEX) ? 1 : 0;
    lib->nodalstress = (flags & VDM_MARCLIB_OPT_NODALSTRESS) ? 1 : 0;
}

void vdm_MarcLibSetParams(vdm_MarcLib* lib, int mode, int incoffset, int subincoffset, int spare)
{
    // Stored so NewSection can hand the same four values to each remesh section.
    lib->params[0] = mode;
    lib->params[1] = incoffset;
    lib->params[2] = subincoffset;
    lib->params[3] = spare;
}

void vdm_MarcLibSetStatus(vdm_MarcLib* lib, int status)
{
    // Only status 1 is accepted, and only while no file is open.
    if (lib->openformat != 0 || status != 1) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("vdm_MarcLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

// ------------------------------------------------------------------------ open and close

void vdm_MarcLibOpen(vdm_MarcLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = vdm_MarcLib_OpenName;
    // Only domain 0 or below is accepted.
    if (domain > 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (type != VDM_MARCLIB_TYPE) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (lib->openformat != 0) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    // A null file name is passed on as an empty name, so the reader reports the failed open.
    OpenPost(lib, fileName ? fileName : "");
}

void vdm_MarcLibClose(vdm_MarcLib* lib)
{
    if (lib->openformat == 0) {
        Fail(lib, "vdm_MarcLibClose", SYS_ERROR_OPERATION, "Library not open");
        return;
    }
    CloseOpen(lib);
}

void vdm_MarcLibAppend(vdm_MarcLib* lib, const char*, int)
{
    Fail(lib, "vdm_MarcLibAppend", SYS_ERROR_OPERATION, "Not supported");
}

// ------------------------------------------------------------------------ queries

void vdm_MarcLibGetNumEntities(vdm_MarcLib* lib, int enttype, int* count)
{
    // Counts come from the current library, but an unknown entity type is recorded on the library
    // called; type 1 is nodes, type 4 elements.
    vdm_MarcLib* cur = lib->current;
    if (enttype == 1) {
        *count = cur->numnodes;
    } else if (enttype == 4) {
        *count = cur->numelems;
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_MarcLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void vdm_MarcLibGetInteger(vdm_MarcLib* lib, int type, int* value)
{
    // Type 1 is the only integer, the open progress of the current library.
    if (type == 1) {
        *value = lib->current->openprogress;
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_MarcLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_MarcLibGetString(vdm_MarcLib* lib, int type, char* text)
{
    if (type == 2) {
        // Type 2 is the only string, the progress text, copied with at most VDM_MARCLIB_PROGRESS
        // as its size limit.
        vsy_StringCopyN(lib->current->progress, text, VDM_MARCLIB_PROGRESS);
        return;
    }
    lib->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_MarcLibGetString", SYS_ERROR_ENUM, "type= %d", type);
}

void vdm_MarcLibGetLibrary(vdm_MarcLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_MarcLibGetConnect(vdm_MarcLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

void vdm_MarcLibLibDataset(vdm_MarcLib* lib, int oper, int idst)
{
    const char* name = "vdm_MarcLibLibDataset";
    vdm_MarcLib* cur = lib->current;
    vdm_MarcLib* target = nullptr;
    // Oper 1 enters a library dataset of the current library, oper 2 goes to the parent (staying
    // at the top when there is none), oper 3 goes to the top.
    if (oper == 1) {
        if (!LibraryAt(lib, name, cur->library, idst, &target))
            return;
        if (!target) {
            Fail(lib, name, SYS_ERROR_OPERATION, "Dataset is not library");
            return;
        }
    } else if (oper == 2) {
        target = cur->parent ? cur->parent : cur;
    } else if (oper == 3) {
        target = Top(cur);
    } else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    // The new current is set from the root so every library of the tree agrees on it.
    SetCurrent(Top(lib), target);
}

void vdm_MarcLibReadDataset(vdm_MarcLib* lib, int idst, void* buffer)
{
    vdm_MarcLib* cur = lib->current;
    const char* name = "vdm_MarcLibReadDataset";
    vdm_MarcLib* sub = nullptr;
    // Indices are positions in the current library's directory; a dataset that holds a sub-library
    // is rejected.
    if (!LibraryAt(cur, name, cur->library, idst, &sub))
        return;
    if (sub) {
        cur->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "idst= %d is a library dataset", idst);
        return;
    }
    // The read error is recorded on the current library, so vdm_MarcLibError on the top still
    // finds it through its subs.
    if (const int code = vdm_MarcLib_Read(cur, idst, buffer)) {
        cur->ierr = code;
        vsy_ErrorReportf(name, code, "idst= %d", idst);
    }
}

int vdm_MarcLibError(vdm_MarcLib* lib)
{
    // The library's own code comes first, else the first nonzero code of its subs in order; every
    // sub is still visited, so all codes in the tree are cleared.
    int code = lib->ierr;
    lib->ierr = 0;
    ForEachSub(lib, [&](vdm_MarcLib* sub) {
        const int c = vdm_MarcLibError(sub);
        if (code == 0)
            code = c;
    });
    return code;
}
