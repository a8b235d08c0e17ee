// The CGNS library's object: creation, the interface slots, open, close, append, further
// bases and the queries.
#include "kit/formats/cgns/vdm_CGNSVLib.h"

#include <cgnslib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

// Report name for every failure during open. InitModel and ListFurtherBases use it too, so their
// failures appear under the open call.
const char* const vdm_CGNSVLib_OpenName = "vdm_CGNSVLibOpen";

namespace {

vdm_CGNSVLib* Lib(void* owner)
{
    return static_cast<vdm_CGNSVLib*>(owner);
}

// Ends the object if there is one and nulls the pointer, so a second free pass over the same
// library does nothing.
template <typename T> void EndObject(T*& object, void (*end)(T*))
{
    if (object) {
        end(object);
        object = nullptr;
    }
}

// Ends every stored value with endObject when one is given, then ends the table itself and nulls
// the pointer; a null table is left alone.
void EndTable(vsy_HashTable*& table, vsy_ObjectFunc endObject)
{
    if (!table)
        return;
    if (endObject)
        vsy_HashTableForEach(table, endObject);
    vsy_HashTableEnd(table);
    table = nullptr;
}

// These adapters give each kind of stored object the callback shape that vsy_HashTableForEach
// takes.
void EndEProp(void* eprop)
{
    vis_EPropEnd(static_cast<vis_EProp*>(eprop));
}

void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

void EndIdTran(void* set)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(set));
}

void EndLCase(void* lcase)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(lcase));
}

void FreeBlock(void* block)
{
    vsy_Free(block);
}

// A further base's library, held by its MESH.L dataset.
void EndChild(void* child)
{
    vdm_CGNSVLibEnd(static_cast<vdm_CGNSVLib*>(child));
}

// A nonzero opentype marks an open library. Otherwise a SYS_ERROR_OPERATION is reported under the
// caller's name and false is returned.
bool NeedOpen(vdm_CGNSVLib* lib, const char* name)
{
    if (lib->opentype != 0)
        return true;
    vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_OPERATION, false, "Library not open");
    return false;
}

// The top library of a family of bases.
vdm_CGNSVLib* Top(vdm_CGNSVLib* lib)
{
    // Follows parent links up to the library that has none.
    while (lib->parent)
        lib = lib->parent;
    return lib;
}

// Zone entries run from 0 to numzones inclusive. Each entry's coordinates, solution dictionary,
// pointer tables with their blocks, and element map are freed before the array itself. numzones is
// reset even when no array was made.
void FreeZones(vdm_CGNSVLib* lib)
{
    if (lib->zones) {
        for (int z = 0; z <= lib->numzones; ++z) {
            vdm_CGNSVLibZone& zone = lib->zones[z];
            vsy_Free(zone.coords);
            EndObject(zone.solutionptrs, vsy_IntDictEnd);
            EndTable(zone.gridptrs, FreeBlock);
            EndTable(zone.zoneptrs, FreeBlock);
            EndObject(zone.elemmap, vsy_IntHashEnd);
        }
        vsy_Free(lib->zones);
        lib->zones = nullptr;
    }
    lib->numzones = 0;
}

// The model objects of a fresh read (the directory is kept when there is one).
int InitModel(vdm_CGNSVLib* lib)
{
    lib->numnodes = 0;
    lib->numelems = 0;
    lib->runningnodes = 0;
    lib->givenlayout = 0;
    lib->numdatasets = 0;
    lib->partid = 0;
    lib->numparts = 0;
    lib->axisym = 0;
    lib->polygonal = 0;
    lib->numsteps = 0;
    lib->numeprops = 0;
    lib->numperiodic = 0;
    lib->numpairs = 0;
    lib->nummeshsets = 0;
    lib->interrupt = 0;
    // These are the same parameter words as Construct uses, so a reopened library starts from the
    // defaults.
    const int words[6] = {0, 3, 5, 0, 0, 0};
    std::memcpy(lib->paramwords, words, sizeof words);
    if (!lib->library)
        lib->library = vdm_LibraryBegin();
    lib->gprop = vis_GPropBegin();
    lib->equivalence = vis_IdTranBegin();
    lib->zonenames = vsy_IntDictBegin();
    lib->sprops = vsy_ListBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->periodic = vsy_HashTableBegin();
    lib->pairs = vsy_IntVHashBegin();
    lib->pairlist = vsy_IntVecBegin();
    lib->coordsys = vsy_HashTableBegin();
    lib->meshsets = vsy_IntVecBegin();
    lib->numnodesets = lib->numfacesets = lib->numelemsets = lib->numlcases = 0;
    lib->sets = vsy_DictionaryBegin();
    lib->setparts = vsy_IntDictBegin();
    lib->setzonetypes = vsy_IntDictBegin();
    lib->nodesets = vsy_HashTableBegin();
    lib->facesets = vsy_HashTableBegin();
    lib->elemsets = vsy_HashTableBegin();
    lib->bcnames = vsy_IntDictBegin();
    lib->lcases = vsy_HashTableBegin();
    // Any failed begin gives a memory error. The objects already made are left for the caller's
    // FreeModel to end.
    if (!lib->sets || !lib->setparts || !lib->setzonetypes || !lib->nodesets || !lib->facesets || !lib->elemsets ||
        !lib->bcnames || !lib->lcases)
        return vdm_CGNSVLib_Fail(lib, vdm_CGNSVLib_OpenName, SYS_ERROR_MEMORY, false, "Model objects");
    if (!lib->library || !lib->gprop || !lib->equivalence || !lib->zonenames || !lib->sprops || !lib->eprops ||
        !lib->periodic || !lib->pairs || !lib->pairlist || !lib->coordsys || !lib->meshsets)
        return vdm_CGNSVLib_Fail(lib, vdm_CGNSVLib_OpenName, SYS_ERROR_MEMORY, false, "Model objects");
    vsy_IntVHashDef(lib->pairs, 2, 0);
    // Slots 5 and 2 of the global properties get the format name and the format type; Open adds
    // the version text in slot 6.
    vis_GPropSetValuec(lib->gprop, 5, "CGNS");
    vis_GPropSetValuei(lib->gprop, 2, VDM_CGNSVLIB_TYPE);
    return 0;
}

// Defines the model datasets of the base just read; 0 or the code.
int FinishBase(vdm_CGNSVLib* lib)
{
    const int code = vdm_CGNSVLib_DefModel(lib);
    if (code != 0) {
        lib->numnodes = 0;
        lib->numelems = 0;
        return code;
    }
    // openphase moves to MODEL and then RESULTS, which GetInteger reports. numdatasets is taken
    // once the model datasets are defined and again after the results. On either failure the node
    // and element counts are zeroed, so the library reports no entities.
    lib->openphase = VDM_CGNSVLIB_MODEL;
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    lib->openphase = VDM_CGNSVLIB_RESULTS;
    if (const int results = vdm_CGNSVLib_DefResults(lib)) {
        lib->numnodes = 0;
        lib->numelems = 0;
        return results;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

// Reads the base of the open file into the model and defines the model datasets; 0 or the
// code.
int ReadBase(vdm_CGNSVLib* lib)
{
    // vdm_CGNSVLib_Open reads the base into the model; a failure zeroes the counts the same way
    // FinishBase does.
    const int code = vdm_CGNSVLib_Open(lib);
    if (code != 0) {
        lib->numnodes = 0;
        lib->numelems = 0;
        return code;
    }
    return FinishBase(lib);
}

// Every base after the first base with zones as a library dataset "MESH.L:<base>" whose
// library reads that base when it is entered.
int ListFurtherBases(vdm_CGNSVLib* lib)
{
    // Each base after firstbase gets a child library. For example, firstbase 1 with numbases 3
    // gives datasets MESH.L:2 and MESH.L:3.
    for (int b = lib->firstbase + 1; b <= lib->numbases; ++b) {
        vdm_CGNSVLib* child = vdm_CGNSVLibBegin();
        vdm_Dataset* dataset = child ? vdm_DatasetBegin() : nullptr;
        if (!dataset) {
            if (child)
                vdm_CGNSVLibEnd(child);
            // Children added in earlier rounds are held by their datasets, and FreeModel ends them
            // with the directory through EndChild.
            return vdm_CGNSVLib_Fail(lib, vdm_CGNSVLib_OpenName, SYS_ERROR_MEMORY, false, "Base library");
        }
        // The child shares the parent's file index with ownfile set to 0, so its own FreeModel
        // never closes the parent's file. Options, parameters and counts are copied so it reads
        // its base the same way.
        child->fileindex = lib->fileindex;
        child->ownfile = 0;
        child->version = lib->version;
        child->options = lib->options;
        child->doublecoords = lib->doublecoords;
        child->doubleresults = lib->doubleresults;
        child->keepinterfaces = lib->keepinterfaces;
        child->fillmode = lib->fillmode;
        std::memcpy(child->params, lib->params, sizeof lib->params);
        child->numbases = lib->numbases;
        child->base = b;
        child->parent = lib;
        std::snprintf(child->filename, sizeof child->filename, "%s", lib->filename);
        char name[64];
        std::snprintf(name, sizeof name, "MESH.L:%d", b);
        vdm_DatasetDef(dataset, name, 0, 0, 0, 0);
        vdm_DatasetSetLibObject(dataset, child);
        char basename[VDM_CGNSVLIB_NAME] = "";
        int celldim = 0, physdim = 0;
        // The base's name becomes the dataset's data source when it can be read; otherwise the
        // dataset has none.
        if (cg_base_read(lib->fileindex, b, basename, &celldim, &physdim) == CG_OK)
            vdm_DatasetSetDataSource(dataset, basename);
        int index = 0;
        // The count before adding is the index the new dataset gets. It is kept as the child's
        // meshindex and appended to meshsets, which SetCurrent walks.
        vdm_LibraryGetNumDataset(lib->library, &index);
        vdm_LibraryAddDataset(lib->library, dataset);
        if (const int code = vsy_ObjectError(lib->library)) {
            // When the add fails, both the dataset and the child are ended here, and the
            // directory's code becomes the library's flag.
            vdm_DatasetEnd(dataset);
            vdm_CGNSVLibEnd(child);
            lib->ierr = code;
            return code;
        }
        child->meshindex = index;
        vsy_IntVecSet(lib->meshsets, ++lib->nummeshsets, index);
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

// Leaves a further base: its model is freed; the library stays attached to its dataset
// and reads the base again from the parent's file when it is entered once more.
void Unload(vdm_CGNSVLib* child)
{
    // A child that was never entered, or has already been left, has nothing to free.
    if (!child->loaded)
        return;
    vdm_CGNSVLib_FreeModel(child);
    // Clearing loaded and opentype makes LibDataset read the base again the next time it is
    // entered.
    child->loaded = 0;
    child->opentype = 0;
}

void SetCurrent(vdm_CGNSVLib* top, vdm_CGNSVLib* current)
{
    // current is set on the top library and on every child listed in meshsets. So whichever
    // library of the family a query reaches, it forwards to the same base.
    top->current = current;
    if (!top->library)
        return;
    for (int k = 1; k <= top->nummeshsets; ++k) {
        // An index left at -1, or a dataset that cannot be found, means that entry is skipped.
        int index = -1;
        vsy_IntVecGet(top->meshsets, k, &index);
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(top->library, index, &dataset);
        void* object = nullptr;
        if (dataset)
            vdm_DatasetGetLibObject(dataset, &object);
        if (object)
            Lib(object)->current = current;
    }
}

// ---------------------------------------------------------------- interface slots

void SlotSetMode(void* owner, int mode, int value)
{
    vdm_CGNSVLibSetMode(Lib(owner), mode, value);
}

void SlotSetOptions(void* owner, int flags)
{
    vdm_CGNSVLibSetOptions(Lib(owner), flags);
}

void SlotOpen(void* owner, int domain, const char* fileName, int type)
{
    vdm_CGNSVLibOpen(Lib(owner), domain, fileName, type);
}

void SlotWriteModel(void* owner, vis_Model* model)
{
    vdm_CGNSVLibWriteModel(Lib(owner), model);
}

void SlotWriteState(void* owner, vis_RProp* rprop, vis_State* state)
{
    vdm_CGNSVLibWriteState(Lib(owner), rprop, state);
}

void SlotClose(void* owner)
{
    vdm_CGNSVLibClose(Lib(owner));
}

void SlotGetNumEntities(void* owner, int enttype, int* count)
{
    vdm_CGNSVLibGetNumEntities(Lib(owner), enttype, count);
}

void SlotGetLibrary(void* owner, vdm_Library** library)
{
    vdm_CGNSVLibGetLibrary(Lib(owner), library);
}

void SlotReadDataset(void* owner, int index, void* data)
{
    vdm_CGNSVLibReadDataset(Lib(owner), index, data);
}

void SlotSetStatus(void* owner, int status)
{
    vdm_CGNSVLibSetStatus(Lib(owner), status);
}

void SlotAppend(void* owner, const char* fileName, int type)
{
    vdm_CGNSVLibAppend(Lib(owner), fileName, type);
}

// The flag of the library, or of the further base entered; both are cleared.
int SlotError(void* owner)
{
    vdm_CGNSVLib* lib = Lib(owner);
    int code = lib->ierr;
    lib->ierr = 0;
    // The top library's own code comes first. The entered base's code is returned only when the
    // top has none, but both are cleared.
    if (lib->current && lib->current != lib) {
        if (code == 0)
            code = lib->current->ierr;
        lib->current->ierr = 0;
    }
    return code;
}

void SlotSetParams(void* owner, int a, int b, int c, int d)
{
    vdm_CGNSVLibSetStateNumbering(Lib(owner), a, b, c, d);
}

void SlotSetConnect(void* owner, vis_Connect* connect)
{
    vdm_CGNSVLibSetConnect(Lib(owner), connect);
}

void SlotGetConnect(void* owner, vis_Connect** connect)
{
    vdm_CGNSVLibGetConnect(Lib(owner), connect);
}

void SlotLibDataset(void* owner, int oper, int idst)
{
    vdm_CGNSVLibLibDataset(Lib(owner), oper, idst);
}

void SlotGetInteger(void* owner, int type, int* value)
{
    vdm_CGNSVLibGetInteger(Lib(owner), type, value);
}

void SlotGetString(void* owner, int type, char* text)
{
    vdm_CGNSVLibGetString(Lib(owner), type, text);
}

// The directory queries act on the current library's directory; its failures become the
// library's flag.
vdm_Library* Directory(void* owner)
{
    return Lib(owner)->current->library;
}

void TakeDirectoryError(void* owner)
{
    vdm_CGNSVLib* lib = Lib(owner);
    if (const int code = vsy_ObjectError(lib->current->library))
        lib->ierr = code;
}

void SlotGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    // Without a directory the query leaves its outputs as they are; only the dataset count query
    // zeroes its output first.
    if (vdm_Library* library = Directory(owner)) {
        vdm_LibraryGetAttValue(library, index, attindex, buffer);
        TakeDirectoryError(owner);
    }
}

void SlotGetNumDatasets(void* owner, int* count)
{
    *count = 0;
    if (vdm_Library* library = Directory(owner))
        vdm_LibraryGetNumDataset(library, count);
}

void SlotGetNumAttributes(void* owner, int index, int* count)
{
    if (vdm_Library* library = Directory(owner)) {
        vdm_LibraryGetNumAttributes(library, index, count);
        TakeDirectoryError(owner);
    }
}

void SlotInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns, int* datatype)
{
    if (vdm_Library* library = Directory(owner)) {
        vdm_LibraryInqDataset(library, index, name, length, rows, columns, datatype);
        TakeDirectoryError(owner);
    }
}

// ---------------------------------------------------------------- the multiplexer's member

void* PlexBegin()
{
    // The four hooks handed to vdm_PlexRegister below: create a library, install it into a
    // DataFun, end it, and set its connect.
    return vdm_CGNSVLibBegin();
}

void PlexInstall(void* library, vdm_DataFun* datafun)
{
    vdm_CGNSVLibDataFun(Lib(library), datafun);
}

void PlexEnd(void* library)
{
    vdm_CGNSVLibEnd(Lib(library));
}

void PlexSetConnect(void* library, vis_Connect* connect)
{
    vdm_CGNSVLibSetConnect(Lib(library), connect);
}

// The CGNS library's messages: errors are read with cg_get_error where they matter; its
// warnings would only clutter the console.
void Quiet(int, char*) {}

} // namespace

// ---------------------------------------------------------------- shared helpers

int vdm_CGNSVLib_Fail(vdm_CGNSVLib* lib, const char* name, int code, bool cgns, const char* format, ...)
{
    // Sized for the text: a detail may name a file by a path of any length.
    char small[1024];
    va_list args;
    va_start(args, format);
    // The first pass formats into the stack buffer; vsnprintf returns the full length the text
    // needs even when it cuts it.
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    char* detail = small;
    std::size_t size = sizeof small;
    const char* text = cgns ? cg_get_error() : nullptr;
    // When the CGNS message is appended, room is reserved for the 13 characters of the separator
    // plus the message itself.
    const std::size_t extra = cgns ? std::strlen("\nCGNS Error: ") + std::strlen(text ? text : "") : 0;
    // For example, a 1500-character detail with a 20-character CGNS message needs 1500 + 13 + 20 +
    // 1 = 1534 bytes. A heap buffer of that size is then formatted again, with the argument list
    // restarted because the first pass used it up. If the allocation fails, the cut stack text is
    // used.
    if (needed >= 0 && static_cast<std::size_t>(needed) + extra + 1 > sizeof small) {
        size = static_cast<std::size_t>(needed) + extra + 1;
        if (char* grown = static_cast<char*>(vsy_Malloc(size))) {
            detail = grown;
            va_start(args, format);
            std::vsnprintf(detail, size, format, args);
            va_end(args);
        } else {
            size = sizeof small;
        }
    }
    // The CGNS text goes after the detail, and snprintf cuts it if the stack buffer is already
    // full.
    if (cgns) {
        const std::size_t used = std::strlen(detail);
        std::snprintf(detail + used, size - used, "\nCGNS Error: %s", text ? text : "");
    }
    // The code becomes the library's flag and is returned, so callers can fail and return in one
    // statement.
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
    if (detail != small)
        vsy_Free(detail);
    return code;
}

void vdm_CGNSVLib_Configure(const char* folder)
{
    // The static flag installs the quiet handler only once per process.
    static bool quiet = false;
    if (!quiet) {
        cg_configure(CG_CONFIG_ERROR, reinterpret_cast<void*>(Quiet));
        quiet = true;
    }
    // Linked files are also looked for in the file's folder. The CGNS library keeps one search
    // path (adding one replaces the one before); it is set for every file, since the short
    // name of a folder may name another folder by now.
    if (folder && *folder)
        cg_configure(CG_CONFIG_ADD_PATH, const_cast<char*>(folder));
}

bool vdm_CGNSVLib_Grow(void** block, std::int64_t* have, std::int64_t need, std::int64_t most, std::size_t width)
{
    // Elements are width bytes each, and have is the current capacity. Capacity doubles from have,
    // or from 1024 when empty, and is capped at most. For example, have 1024 and need 3000 give
    // 4096, or 3500 when most is 3500; need 4000 with most 3500 fails. On failure neither *block
    // nor *have is assigned.
    if (need <= *have)
        return true;
    std::int64_t cap = *have > 0 ? *have : 1024;
    while (cap < need)
        cap *= 2;
    if (cap > most)
        cap = most;
    if (cap < need)
        return false;
    void* grown = vsy_ReallocArray(*block, cap, width);
    if (!grown)
        return false;
    // Elements from the old capacity up to the new one are zeroed.
    std::memset(static_cast<char*>(grown) + *have * static_cast<std::int64_t>(width), 0,
                static_cast<std::size_t>((cap - *have) * static_cast<std::int64_t>(width)));
    *block = grown;
    *have = cap;
    return true;
}

void vdm_CGNSVLib_FreeModel(vdm_CGNSVLib* lib)
{
    // Results are freed before the directory. The directory ends each child library held as a
    // dataset object through EndChild.
    vdm_CGNSVLib_FreeResults(lib);
    if (lib->library) {
        vdm_LibraryFreeLibObject(lib->library, EndChild);
        vdm_LibraryEnd(lib->library);
        lib->library = nullptr;
    }
    lib->numdatasets = 0;
    FreeZones(lib);
    vsy_Free(lib->families);
    lib->families = nullptr;
    lib->numfamilies = 0;
    vsy_Free(lib->timevalues);
    lib->timevalues = nullptr;
    vsy_Free(lib->numberofzones);
    lib->numberofzones = nullptr;
    vsy_Free(lib->zonepointers);
    lib->zonepointers = nullptr;
    // The connect is ended only when it is neither the one given through SetConnect nor kept by
    // mode 2; the pointer is dropped either way.
    if (lib->connect && lib->connect != lib->givenconnect && !lib->keepconnect)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    EndObject(lib->gridfun, vis_GridFunEnd);
    EndObject(lib->gprop, vis_GPropEnd);
    EndObject(lib->equivalence, vis_IdTranEnd);
    EndObject(lib->zonenames, vsy_IntDictEnd);
    vsy_Free(lib->multiplicity);
    lib->multiplicity = nullptr;
    vsy_Free(lib->nodecoords);
    lib->nodecoords = nullptr;
    if (lib->sprops) {
        vsy_ListInitIter(lib->sprops);
        for (;;) {
            int index = 0;
            void* sprop = nullptr;
            vsy_ListNextIter(lib->sprops, &index, &sprop);
            if (!sprop)
                break;
            vis_SPropEnd(static_cast<vis_SProp*>(sprop));
        }
        vsy_ListEnd(lib->sprops);
        lib->sprops = nullptr;
    }
    EndTable(lib->eprops, EndEProp);
    EndTable(lib->periodic, EndEProp);
    EndObject(lib->pairs, vsy_IntVHashEnd);
    EndObject(lib->pairlist, vsy_IntVecEnd);
    EndObject(lib->units, vis_UnitsEnd);
    EndTable(lib->coordsys, EndCoordSys);
    EndObject(lib->sets, vsy_DictionaryEnd);
    EndObject(lib->setparts, vsy_IntDictEnd);
    EndObject(lib->setzonetypes, vsy_IntDictEnd);
    EndTable(lib->nodesets, EndIdTran);
    EndTable(lib->facesets, EndIdTran);
    EndTable(lib->elemsets, EndIdTran);
    EndObject(lib->bcnames, vsy_IntDictEnd);
    EndTable(lib->lcases, EndLCase);
    lib->numnodesets = lib->numfacesets = lib->numelemsets = lib->numlcases = 0;
    EndObject(lib->meshsets, vsy_IntVecEnd);
    lib->nummeshsets = 0;
    vsy_Free(lib->elemnumbers);
    lib->elemnumbers = nullptr;
    lib->writtenelems = lib->writtennodes = lib->numwrittenmodel = 0;
    EndObject(lib->wsolnames, vsy_IntDictEnd);
    vsy_Free(lib->wtimes);
    lib->wtimes = nullptr;
    lib->numwtimes = 0;
    // The file is closed and its index cleared only when this library opened it; a child leaves
    // the index it shares with its parent untouched.
    if (lib->ownfile && lib->fileindex > 0)
        cg_close(lib->fileindex);
    if (lib->ownfile)
        lib->fileindex = 0;
    lib->ownfile = 0;
    vdm_CGNSVLib_CloseNames(lib);
}

int vdm_CGNSVLib_ZoneElement(vdm_CGNSVLib* lib, int zone, int number)
{
    // Zones are numbered from 1; a bad zone, an empty zone list or a number below 1 gives 0.
    if (zone < 1 || zone > lib->numzones || !lib->zones || number < 1)
        return 0;
    const vdm_CGNSVLibZone& z = lib->zones[zone];
    // With an element map, the lookup's result is returned, and the index starts at 0 before the
    // lookup.
    if (z.elemmap) {
        int index = 0;
        vsy_IntHashLookup(z.elemmap, number, &index);
        return index;
    }
    // Without a map, the zone's elements are contiguous. Number n maps to firstelem + n while n <=
    // lastelem - firstelem; for example, firstelem 10 and lastelem 14 map 1..4 to 11..14, and 5 to
    // 0.
    return number <= z.lastelem - z.firstelem ? z.firstelem + number : 0;
}

// ---------------------------------------------------------------- object

vdm_CGNSVLib* vdm_CGNSVLibBegin()
{
    vdm_CGNSVLib* lib = static_cast<vdm_CGNSVLib*>(vsy_Malloc(sizeof(vdm_CGNSVLib)));
    // Construct reports a failed allocation itself. A library whose ConnMap could not be made is
    // destroyed here, and nullptr is returned.
    vdm_CGNSVLib_Construct(lib);
    if (lib && lib->ierr != 0) {
        vdm_CGNSVLib_Destruct(lib);
        vsy_Free(lib);
        return nullptr;
    }
    return lib;
}

void vdm_CGNSVLib_Construct(vdm_CGNSVLib* lib)
{
    if (!lib) {
        vsy_ErrorReport("CGNSVLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *lib = vdm_CGNSVLib{};
    // The defaults are set after every field is value-initialised: status 1, write file type 2, no
    // first states, base 1, and current pointing at the library itself.
    lib->status = 1;
    lib->wfiletype = 2;
    lib->firststate[0] = lib->firststate[1] = lib->firststate[2] = -1;
    lib->base = 1;
    lib->current = lib;
    lib->namefds[0] = lib->namefds[1] = -1;
    const int words[6] = {0, 3, 5, 0, 0, 0};
    std::memcpy(lib->paramwords, words, sizeof words);
    lib->connmap = vdm_ConnMapBegin();
    if (!lib->connmap) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("CGNSVLib", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_ConnMapSetFormat(lib->connmap, VDM_CGNSVLIB_TYPE);
}

void vdm_CGNSVLib_Destruct(vdm_CGNSVLib* lib)
{
    if (!lib)
        return;
    // Anything left of a model is freed first, even when an open failed halfway.
    if (lib->opentype != 0 || lib->library || lib->zones)
        vdm_CGNSVLib_FreeModel(lib);
    EndObject(lib->plex, vdm_PlexEnd);
    if (lib->connmap) {
        vsy_FreeObject(lib->connmap);
        lib->connmap = nullptr;
    }
    lib->opentype = 0;
}

void vdm_CGNSVLibEnd(vdm_CGNSVLib* lib)
{
    if (!lib)
        return;
    vdm_CGNSVLib_Destruct(lib);
    vsy_Free(lib);
}

void vdm_CGNSVLibDataFun(vdm_CGNSVLib* lib, vdm_DataFun* df)
{
    // Every slot is emptied first: one left from another library would be called with this
    // library as its owner.
    vdm_DataFun_Clear(df);
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SlotSetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SlotSetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, SlotOpen);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SlotClose);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEMODEL, SlotWriteModel);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITESTATE, SlotWriteState);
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
}

void vdm_CGNSVLibPlexRegister()
{
    // The create, install, end and set-connect hooks; the last three entries are left null.
    const vdm_PlexFormat format = {PlexBegin, PlexInstall, PlexEnd, PlexSetConnect, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_CGNS, &format);
}

// ---------------------------------------------------------------- settings

void vdm_CGNSVLibSetMode(vdm_CGNSVLib* lib, int mode, int value)
{
    // Mode 1 sets fillmode. Mode 2 sets keepconnect, after which FreeModel leaves the connect
    // alive. Any other mode is an enum error.
    if (mode == 1)
        lib->fillmode = value;
    else if (mode == 2)
        lib->keepconnect = value;
    else
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibSetMode", SYS_ERROR_ENUM, false, "mode= %d", mode);
}

void vdm_CGNSVLibSetOptions(vdm_CGNSVLib* lib, int flags)
{
    // ListFurtherBases copies these options into children and Append passes them to the
    // multiplexer, so they are set before Open.
    lib->options = flags;
    lib->doublecoords = (flags & VDM_CGNSVLIB_OPT_DOUBLE) ? 1 : 0;
    lib->doubleresults = (flags & VDM_CGNSVLIB_OPT_DOUBLERESULTS) ? 1 : 0;
    lib->keepinterfaces = (flags & VDM_CGNSVLIB_OPT_KEEPINTERFACES) ? 1 : 0;
}

void vdm_CGNSVLibSetStatus(vdm_CGNSVLib* lib, int status)
{
    // Status can change only while the library is closed. Status 2 makes Open return once the file
    // is open, and makes Close write the iteration data.
    if (lib->opentype != 0) {
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibSetStatus", SYS_ERROR_OPERATION, false, "status= %d", status);
        return;
    }
    lib->status = status;
}

void vdm_CGNSVLibSetStateNumbering(vdm_CGNSVLib* lib, int method, int offset, int a, int b)
{
    // The numbering parameters are copied to further bases and handed to the multiplexer on
    // Append.
    lib->params[0] = method;
    lib->params[1] = offset;
    lib->params[2] = a;
    lib->params[3] = b;
}

void vdm_CGNSVLibSetConnect(vdm_CGNSVLib* lib, vis_Connect* connect)
{
    // A connect can be given only before open, and one given here is never ended by FreeModel.
    if (lib->opentype != 0) {
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibSetConnect", SYS_ERROR_OPERATION, false, "Connect previous set");
        return;
    }
    lib->givenconnect = connect;
}

// ---------------------------------------------------------------- open and close

void vdm_CGNSVLibOpen(vdm_CGNSVLib* lib, int domain, const char* fileName, int type)
{
    const char* const name = "vdm_CGNSVLibOpen";
    // Only a domain of 0 or less is accepted.
    if (domain > 0) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_OPERATION, false, "Multiple domains not supported");
        return;
    }
    if (lib->opentype != 0) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_OPERATION, false, "Library already open");
        return;
    }
    if (!fileName)
        fileName = "";
    // Phase and progress are reset so GetInteger and GetString report this open. The library
    // reports on itself until a further base is entered.
    lib->openphase = VDM_CGNSVLIB_OPENING;
    lib->progress[0] = '\0';
    lib->current = lib;
    // InitModel runs before opentype is set. After it, every failure frees the model and resets
    // opentype to 0, so Open can be called again.
    if (InitModel(lib) != 0) {
        vdm_CGNSVLib_FreeModel(lib);
        return;
    }
    lib->opentype = VDM_CGNSVLIB_TYPE;
    // A name that does not fit the filename buffer is refused rather than cut.
    if (std::strlen(fileName) >= sizeof lib->filename) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_FILE, false, "filename= %s\nThe file name is too long", fileName);
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
        return;
    }
    std::snprintf(lib->filename, sizeof lib->filename, "%s", fileName);
    vdm_LibraryDef(lib->library, fileName, type);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
        return;
    }
    lib->version = 0;
    if (vdm_CGNSVLib_OpenFile(lib, name, fileName) != 0) {
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
        return;
    }
    // From here on FreeModel closes the file, because the library owns it.
    lib->ownfile = 1;
    // With status 2, open stops with the file open and no base read.
    if (lib->status == 2)
        return;
    const int fn = lib->fileindex;
    lib->base = 1;
    lib->firstbase = 0;
    float version = 0;
    if (cg_nbases(fn, &lib->numbases) != CG_OK || cg_version(fn, &version) != CG_OK) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_FILE, true, "filename= %s", fileName);
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
        return;
    }
    // A file of CGNS 4 is read through a link file of version 3.4: its own version was read
    // when it was opened.
    if (lib->version == 0)
        lib->version = version;
    version = lib->version;
    char text[16];
    vsy_StringFormat(text, sizeof text, "%g", static_cast<double>(version));
    // Keeps at most five characters of the formatted version for the global property.
    text[5] = '\0';
    std::snprintf(lib->versiontext, sizeof lib->versiontext, "%s", text);
    vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
    if (ReadBase(lib) != 0) {
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
        return;
    }
    // Further bases are only listed here; each one is read when LibDataset enters its dataset.
    if (lib->numbases >= 2 && ListFurtherBases(lib) != 0) {
        vdm_CGNSVLib_FreeModel(lib);
        lib->opentype = 0;
    }
}

void vdm_CGNSVLibClose(vdm_CGNSVLib* lib)
{
    if (!NeedOpen(lib, "vdm_CGNSVLibClose"))
        return;
    // A library of a further base closes the family from its top, once.
    if (lib->parent) {
        vdm_CGNSVLib* top = Top(lib);
        // The guard on the top library stops a nested close of the same family from running twice.
        if (!top->closeguard && top->opentype != 0) {
            top->closeguard = 1;
            vdm_CGNSVLibClose(top);
            top->closeguard = 0;
        }
        return;
    }
    // With status 2, the iteration data is written before the model and the file go.
    if (lib->status == 2)
        vdm_CGNSVLib_WriteIterData(lib);
    // The libraries of further bases go with their datasets.
    lib->current = lib;
    vdm_CGNSVLib_FreeModel(lib);
    // Appended files go with the multiplexer, and plexbase returns to 0.
    EndObject(lib->plex, vdm_PlexEnd);
    lib->plexbase = 0;
    lib->opentype = 0;
}

void vdm_CGNSVLibAppend(vdm_CGNSVLib* lib, const char* fileName, int type)
{
    const char* const name = "vdm_CGNSVLibAppend";
    if (!NeedOpen(lib, name))
        return;
    if (lib->numbases >= 2) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_OPERATION, false, "Append not supported for multiple bases");
        return;
    }
    if (!fileName)
        fileName = "";
    // The multiplexer adds the appended file's datasets after numdatasets and records where they
    // start in plexbase; ReadDataset routes indices from there on to it.
    if (const int code = vdm_PlexAppendFile(&lib->plex, &lib->plexbase, lib->numdatasets, lib->fillmode, lib->options,
                                            lib->params, 0, nullptr, lib->connect, lib->library, fileName, type,
                                            name)) {
        lib->ierr = code;
        return;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

void vdm_CGNSVLibLibDataset(vdm_CGNSVLib* lib, int oper, int idst)
{
    const char* const name = "vdm_CGNSVLibLibDataset";
    vdm_CGNSVLib* top = Top(lib);
    // Operations 2 and 3 leave an entered base and make the top current again; they do nothing
    // when no base is entered.
    if (oper == 2 || oper == 3) {
        if (top->current != top) {
            Unload(top->current);
            SetCurrent(top, top);
        }
        return;
    }
    if (oper != 1) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_ENUM, false, "oper= %d", oper);
        return;
    }
    if (!NeedOpen(top, name))
        return;
    // idst is checked against the top library's directory, which holds the MESH.L datasets.
    if (idst < 0 || idst >= top->numdatasets) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_VALUE, false, "idst= %d", idst);
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(top->library, idst, &dataset);
    int datatype = -1;
    void* object = nullptr;
    if (dataset) {
        vdm_DatasetGetType(dataset, &datatype);
        vdm_DatasetGetLibObject(dataset, &object);
    }
    // Only a dataset of type 0 that carries a library object can be entered.
    if (datatype != 0 || !object) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_OPERATION, false, "Dataset is not library");
        return;
    }
    vdm_CGNSVLib* child = Lib(object);
    // Entering the base that is already loaded and current does nothing.
    if (top->current == child && child->loaded)
        return;
    // One further base is loaded at a time, so the previous one is unloaded first.
    if (top->current != top) {
        Unload(top->current);
        SetCurrent(top, top);
    }
    child->openphase = VDM_CGNSVLIB_OPENING;
    child->progress[0] = '\0';
    // The child reads through the top library's open file without owning it.
    child->fileindex = top->fileindex;
    child->ownfile = 0;
    child->current = child;
    if (InitModel(child) != 0) {
        lib->ierr = child->ierr;
        child->ierr = 0;
        vdm_CGNSVLib_FreeModel(child);
        return;
    }
    child->opentype = VDM_CGNSVLIB_TYPE;
    vdm_LibraryDef(child->library, top->filename, VDM_CGNSVLIB_TYPE);
    vis_GPropSetValuec(child->gprop, 6, top->versiontext);
    std::snprintf(child->versiontext, sizeof child->versiontext, "%s", top->versiontext);
    int code = vdm_CGNSVLib_Open(child);
    // A base with no zones is refused even when it reads without error.
    if (code == 0 && child->numzones == 0)
        code = vdm_CGNSVLib_Fail(child, name, SYS_ERROR_OPERATION, false, "Base has no zones");
    if (code == 0)
        code = FinishBase(child);
    // On failure the child's code moves to the caller's library and the child's own flag is
    // cleared, so the error is reported once.
    if (code != 0) {
        // The base cannot serve: the first base stays current, the library stays attached to
        // its dataset and may be entered again.
        lib->ierr = code;
        child->ierr = 0;
        vdm_CGNSVLib_FreeModel(child);
        child->opentype = 0;
        return;
    }
    child->loaded = 1;
    SetCurrent(top, child);
}

// ---------------------------------------------------------------- queries

void vdm_CGNSVLibGetNumEntities(vdm_CGNSVLib* lib, int enttype, int* count)
{
    // Counts come from the entered base when there is one: type 1 gives nodes and type 4 gives
    // elements.
    const vdm_CGNSVLib* cur = lib->current;
    if (enttype == 1)
        *count = cur->numnodes;
    else if (enttype == 4)
        *count = cur->numelems;
    else
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibGetNumEntities", SYS_ERROR_ENUM, false, "entitytype= %d", enttype);
}

void vdm_CGNSVLibGetInteger(vdm_CGNSVLib* lib, int type, int* value)
{
    if (type == 1)
        *value = lib->current->openphase;
    else
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibGetInteger", SYS_ERROR_ENUM, false, "type= %d", type);
}

void vdm_CGNSVLibGetString(vdm_CGNSVLib* lib, int type, char* text)
{
    if (type == 2)
        vsy_StringCopyN(lib->current->progress, text, VDM_CGNSVLIB_PROGRESS);
    else
        vdm_CGNSVLib_Fail(lib, "vdm_CGNSVLibGetString", SYS_ERROR_ENUM, false, "type= %d", type);
}

void vdm_CGNSVLibGetConnect(vdm_CGNSVLib* lib, vis_Connect** connect)
{
    *connect = lib->current->connect;
}

void vdm_CGNSVLibGetLibrary(vdm_CGNSVLib* lib, vdm_Library** library)
{
    *library = lib->current->library;
}

void vdm_CGNSVLibReadDataset(vdm_CGNSVLib* lib, int idst, void* data)
{
    const char* const name = "vdm_CGNSVLibReadDataset";
    vdm_CGNSVLib* cur = lib->current;
    // idst is checked against the entered base's count; indices at or past plexbase belong to an
    // appended file.
    if (idst < 0 || idst >= cur->numdatasets) {
        vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_VALUE, false, "idst= %d", idst);
        return;
    }
    if (cur->plex && idst >= cur->plexbase) {
        if (const int code = vdm_PlexReadFile(cur->plex, idst, 0, nullptr, data, nullptr, name))
            lib->ierr = code;
        return;
    }
    // A failed internal read has its flag moved from the entered library to this one, and the
    // report names the index.
    if (const int code = vdm_CGNSVLib_ReadDataset(cur, idst, data)) {
        cur->ierr = 0;
        vdm_CGNSVLib_Fail(lib, name, code, false, "idst= %d", idst);
    }
}
