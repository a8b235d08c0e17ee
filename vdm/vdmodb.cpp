// The output-database bridge: its operations for the Abaqus result library, the open with
// its guard, the register of open databases, the dataset flush, the close and the upgrade.
#include "vdm/vdmodb.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"
#include "vdm/vdmodbWrite.h"
#include "kit/model/state/vis_State.h"

namespace {

// Every error of the open is reported under this one name, whether it comes from the guard or from
// the open's own checks.
const char* const kOpen = "vdm_odbOpen";

// Process-wide, like the kit's error handler: file name -> 10 + the libraries that have the
// database open. It exists while some file is open.
vsy_IntDict* g_register = nullptr;

// A registered name holds this base plus its open count, so a name whose libraries all closed (10)
// stays apart from one never entered (0). Example: two libraries opening the same file give 12,
// and one close brings it to 11.
const int kRegisterBase = 10;

// Global property types the open sets.
enum {
    kPropSource = 2,
    kPropTitle = 3,
    kPropCode = 5,
    kPropVersion = 6,
    kPropSectors = 10,
    kPropCyclicOrigin = 11,
    kPropCyclicAxis = 12
};

// A null source is copied as empty text. The size passed is the destination's whole capacity.
void CopyText(char* destination, const char* source, std::size_t size)
{
    vsy_StringCopyN(source ? source : "", destination, static_cast<int>(size));
}

// The library keeps the handle untyped. It is null whenever nothing is open, so callers test the
// result before use.
odb_Odb* Database(vdm_ABALib* lib)
{
    return static_cast<odb_Odb*>(lib->odb);
}

// Word `which` (from 0) of the blank-separated words of the release text, at most 16
// characters; "Unknown" when there are fewer words.
void VersionWord(const char* text, int which, char* version)
{
    // Each pass skips blanks and tabs, then walks over one word. Example: for "a bb c" with which
    // 2, words 0 and 1 are passed over and "c" is copied. For "a bb", the third pass reaches the
    // end and the result is "Unknown".
    const char* p = text;
    for (int word = 0; word <= which; ++word) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (word == which) {
            const std::size_t n = static_cast<std::size_t>(p - start);
            // Longer words are cut so that the terminator still fits. The destination must
            // therefore hold VDM_ODB_VERSION characters.
            const std::size_t kept = n < VDM_ODB_VERSION - 1 ? n : VDM_ODB_VERSION - 1;
            std::memcpy(version, start, kept);
            version[kept] = '\0';
            return;
        }
    }
    std::strcpy(version, "Unknown");
}

// The database at the name is open in one more library.
bool RegisterOpen(const char* fileName)
{
    // The register is made on the first open, so it exists only while some file is registered.
    if (!g_register) {
        g_register = vsy_IntDictBegin();
        if (!g_register)
            return false;
    }
    int count = 0;
    vsy_IntDictLookup(g_register, fileName, &count);
    // A first open stores 10 + 1 = 11. An entry left at 10 by earlier closes also becomes 11, and
    // 12 becomes 13.
    vsy_IntDictInsert(g_register, fileName, count == 0 ? kRegisterBase + 1 : count + 1);
    // On a failed insert, a register that holds no entry is ended again. This keeps the rule that
    // it exists only while a file is open.
    if (vsy_ObjectError(g_register) == 0)
        return true;
    int entries = 0;
    vsy_IntDictCount(g_register, &entries);
    if (entries == 0) {
        vsy_IntDictEnd(g_register);
        g_register = nullptr;
    }
    return false;
}

} // namespace

// The answer of RegisterOpen is dropped here. A failed entry is seen only through
// vdm_odbRegisterEntry.
void vdm_odb_RegisterFile(const char* fileName)
{
    RegisterOpen(fileName);
}

namespace {

// One library less: true when it was the last one. The register ends once no file is open.
bool RegisterClose(const char* fileName)
{
    // With no register nothing is counted, so no close can be the last one.
    if (!g_register)
        return false;
    int count = 0;
    vsy_IntDictLookup(g_register, fileName, &count);
    // A name that was never entered, or whose count already fell to the base, is not lowered below
    // 10. The call reports false, so the database is not closed twice.
    if (count <= kRegisterBase)
        return false;
    --count;
    vsy_IntDictInsert(g_register, fileName, count);
    // The file's entry stays at 10 after its last close. The register is ended only when the scan
    // finds no entry above the base.
    const bool last = count == kRegisterBase;
    if (last) {
        bool anyOpen = false;
        const char* name = nullptr;
        int value = 0;
        vsy_IntDictInitIter(g_register);
        for (vsy_IntDictNextIter(g_register, &name, &value); name; vsy_IntDictNextIter(g_register, &name, &value))
            anyOpen = anyOpen || value > kRegisterBase;
        if (!anyOpen) {
            vsy_IntDictEnd(g_register);
            g_register = nullptr;
        }
    }
    return last;
}

// The database could not be opened: the error, the upgrade question and the release of
// what the open made.
void OpenFailed(vdm_ABALib* lib, const char* fileName, int code, const char* text, bool askUpgrade)
{
    // The handle is cleared before vdm_odbClose runs, so that close neither lowers the register
    // nor closes a database.
    vdm_odb_Fail(lib, code, text);
    lib->odb = nullptr;
    // Only API exceptions ask the question (askUpgrade is true only for them). A text saying the
    // file could not be opened is taken as no upgrade case, and flag -1 is set only on a yes.
    if (askUpgrade && !std::strstr(text, "Cannot open file")) {
        try {
            if (isUpgradeRequiredForOdb(odb_String(fileName), 0))
                lib->flagm1 = 1;
        } catch (const std::exception&) {
            // The API cannot tell: no upgrade is offered.
        }
    }
    // With open type 0, vdm_odbClose skips the register and releases only the bridge's state.
    lib->opentype = 0;
    vdm_odbClose(lib);
}

// Steps that only name the database: the version word, the global properties, the parts'
// count, the title and the cyclic symmetry.
int ReadDatabaseFacts(vdm_ABALib* lib, vdm_odbState* st, odb_Odb& odb)
{
    // The version word written here must already be in st->version; vdm_odbOpen fills it just
    // after openOdb.
    vis_GPropSetValuei(lib->gprop, kPropSource, VDM_ABALIB_ODB);
    vis_GPropSetValuec(lib->gprop, kPropCode, "Simulia");
    vis_GPropSetValuec(lib->gprop, kPropVersion, st->version);
    vis_ConnectGridFun(lib->connect, st->gridfun);
    // The first nonzero code from the materials or the sections ends the step. Those reads report
    // their own error.
    if (const int code = vdm_odb_ReadMaterials(lib, odb))
        return code;
    if (const int code = vdm_odb_ReadSections(lib, odb))
        return code;
    // Analysis, solution, nonlinear and 2D form are reset here. The later import steps may set
    // them from the mesh and the results.
    lib->analysistype = 0;
    lib->solutiontype = 0;
    st->nonlinear = 0;
    lib->twodform = 0;

    odb_Assembly& assembly = odb.rootAssembly();
    const odb_String assemblyName = assembly.name();
    // An assembly without a name is listed as "ASSEMBLY".
    CopyText(st->assembly, assemblyName.empty() ? "ASSEMBLY" : assemblyName.cStr(), sizeof st->assembly);
    // One part more than the instances: the last part stands for the root assembly itself.
    // vdm_odb_ColumnSets reads the whole output for an entity of that part.
    st->numparts = assembly.instances().size() + 1;
    CopyText(lib->title, odb.analysisTitle().cStr(), sizeof lib->title);
    vis_GPropSetValuec(lib->gprop, kPropTitle, lib->title);

    if (odb.hasSectorDefinition()) {
        const odb_SectorDefinition& sector = odb.sectorDefinition();
        vis_GPropSetValuei(lib->gprop, kPropSectors, sector.numSectors());
        const odb_SequenceSequenceFloat& axis = sector.symmetryAxis();
        // Two points of three coordinates each are needed. The origin is the first point; the axis
        // is the second minus the first, made unit length. Example: (0,0,0) and (0,0,2) give
        // direction (0,0,2), length 2, axis (0,0,1). Coincident points set the origin but no axis.
        if (axis.size() >= 2 && axis.get(0).size() >= 3 && axis.get(1).size() >= 3) {
            double first[3], direction[3];
            double length = 0.0;
            for (int k = 0; k < 3; ++k) {
                first[k] = axis.get(0).get(k);
                direction[k] = static_cast<double>(axis.get(1).get(k)) - first[k];
                length += direction[k] * direction[k];
            }
            vis_GPropSetValuedv(lib->gprop, kPropCyclicOrigin, first);
            length = std::sqrt(length);
            if (length != 0.0) {
                for (double& d : direction)
                    d /= length;
                vis_GPropSetValuedv(lib->gprop, kPropCyclicAxis, direction);
            }
        }
        // Cyclic models list every frame's outputs for themselves.
        lib->odbworking = 0;
    }
    // Both the property and the library are checked after the definition, and each failure is
    // reported as "Global properties".
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (const int code = vsy_ObjectError(lib->gprop))
        return vdm_odb_Fail(lib, code, "Global properties");
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_odb_Fail(lib, code, "Global properties");
    return 0;
}

void CountDatasets(vdm_ABALib* lib)
{
    // The count is read from the library's directory, so it is taken again after datasets are
    // added.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

} // namespace

void vdm_odbInitializeAPI()
{
    try {
        // An exception here is swallowed. A later open through the guard turns the API's failure
        // into the library's error.
        odb_initializeAPI();
    } catch (const std::exception&) {
        // The first open reports what the API cannot do.
    }
}

void vdm_odbFinalizeAPI()
{
    try {
        odb_finalizeAPI();
    } catch (const std::exception&) {
    }
}

// Returns 0 when the call finishes. An exception sets lib->ierr, is reported under the name and
// its code is returned. bad_alloc always gives SYS_ERROR_MEMORY, whatever code was passed. It is
// caught before std::exception, which would otherwise take it.
int vdm_odb_Guarded(vdm_ABALib* lib, const char* name, int code, void (*call)(void* data), void* data)
{
    try {
        call(data);
        return 0;
    } catch (const nex_Exception& e) {
        lib->ierr = code;
        vsy_ErrorReport(name, code, e.text().cStr());
    } catch (const std::bad_alloc&) {
        code = SYS_ERROR_MEMORY;
        lib->ierr = code;
        vsy_ErrorReport(name, code, "Not enough memory");
    } catch (const std::exception& e) {
        lib->ierr = code;
        vsy_ErrorReport(name, code, e.what());
    }
    return code;
}

void vdm_odbOpenGuarded(vdm_ABALib* lib, const char* fileName, int status)
{
    // The arguments travel in one struct because the capture-free lambda below turns into the
    // plain function pointer that vdm_odb_Guarded takes.
    struct Open
    {
        vdm_ABALib* lib;
        const char* fileName;
        int status;
    } open = {lib, fileName, status};
    vdm_odb_Guarded(lib, kOpen, SYS_ERROR_FILE,
                    [](void* data) {
                        const Open* o = static_cast<const Open*>(data);
                        vdm_odbOpen(o->lib, o->fileName, o->status);
                    },
                    &open);
}

void vdm_odbOpen(vdm_ABALib* lib, const char* fileName, int status)
{
    // A null name opens as the empty name, so the text copies and the register never see null.
    if (!fileName)
        fileName = "";
    // These are reset first, so a refused or failed open leaves no handle, upgrade flag or title
    // of an earlier open.
    lib->odb = nullptr;
    lib->flagm1 = 0;
    lib->title[0] = '\0';
    lib->progress[0] = '\0';
    vdm_odbState* st = vdm_odb_StateBegin(lib);
    // The property is made only when the state exists. Only the case of a state without a property
    // reports SYS_ERROR_MEMORY here.
    vis_GProp* gprop = st ? vis_GPropBegin() : nullptr;
    if (!gprop) {
        if (st)
            vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Global properties");
        lib->opentype = 0;
        vdm_odbClose(lib);
        return;
    }
    // A fresh global property: nothing of an earlier open of the library stays.
    vis_GPropEnd(lib->gprop);
    lib->gprop = gprop;
    // For writing, only the name is kept. There is no database and no register entry until
    // vdm_odbWriteModel makes the file.
    if (status == 2) {
        CopyText(st->writefile, fileName, sizeof st->writefile);
        return;
    }
    // Opening for update would delete the file first: refused, the file stays as it is.
    if (status != 1) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kOpen, SYS_ERROR_ENUM, "status= %d", status);
        lib->opentype = 0;
        vdm_odbClose(lib);
        return;
    }

    st->orientation = 0;
    st->displaybody = 0;
    odb_Odb* odb = nullptr;
    try {
        // The file is opened read-only. The database's internal sets are read only under
        // VDM_ODB_OPT_INTERNALSETS.
        odb = &openOdb(odb_String(fileName), true, (lib->options & VDM_ODB_OPT_INTERNALSETS) != 0, 0);
        const odb_String version = odb->jobData().version();
        // Word 2 of the job's release text is kept as the version and word 0 as the program.
        VersionWord(version.cStr(), 2, st->version);
        VersionWord(version.cStr(), 0, st->program);
    } catch (const nex_Exception& e) {
        OpenFailed(lib, fileName, SYS_ERROR_FILE, e.text().cStr(), true);
        return;
    } catch (const std::bad_alloc&) {
        OpenFailed(lib, fileName, SYS_ERROR_MEMORY, "Not enough memory", false);
        return;
    } catch (const std::exception& e) {
        OpenFailed(lib, fileName, SYS_ERROR_FILE, e.what(), false);
        return;
    }
    // The register is entered only after the API opened the file. A failure there is reported as a
    // memory error, without the upgrade question.
    if (!RegisterOpen(fileName)) {
        OpenFailed(lib, fileName, SYS_ERROR_MEMORY, "Open register", false);
        return;
    }
    // The handle is stored only once registered, so every later vdm_odbClose of this library
    // lowers a count that was raised.
    lib->odb = odb;

    // A failed step returns with the database still open and registered. Each step has reported
    // its own error.
    if (ReadDatabaseFacts(lib, st, *odb) != 0)
        return;
    if (vdm_odb_ImportMesh(lib, *odb) != 0)
        return;
    if (vdm_odb_ImportSets(lib, *odb) != 0)
        return;
    CountDatasets(lib);

    lib->phase = VDM_ABALIB_PHASE_MODEL;
    // A nonzero answer from the progress call ends the open after the model, before any result is
    // listed.
    if (vdm_odb_Progress(lib, ""))
        return;
    lib->phase = VDM_ABALIB_PHASE_RESULTS;
    if (vdm_odb_ListResults(lib, *odb) != 0)
        return;
    vdm_odb_FlushDatasets(lib);
}

void vdm_odb_FlushDatasets(vdm_ABALib* lib)
{
    // The flush does nothing without state or without a pending list, so repeated calls are
    // harmless.
    vdm_odbState* st = vdm_odb_State(lib);
    if (!st || !st->datasets)
        return;
    int last = -1;
    // last is left at -1 for an empty list, so the loop does not run.
    vsy_ListMaxIndex(st->datasets, &last);
    for (int i = 0; i <= last; ++i) {
        void* object = nullptr;
        vsy_ListGet(st->datasets, i, &object);
        if (!object)
            continue;
        vdm_Dataset* dataset = static_cast<vdm_Dataset*>(object);
        // The user pointer of each dataset is its variable record, freed as a vdm_ABAVar whenever
        // the bridge itself ends the dataset.
        const auto endVar = [](void* var) { vdm_ABAVarEnd(static_cast<vdm_ABAVar*>(var)); };
        std::int64_t length = 0;
        vdm_DatasetGetLength(dataset, &length);
        if (length <= 0) {
            // An output whose values name no entity of the model holds nothing to read.
            vsy_ListInsert(st->datasets, i, nullptr);
            vdm_DatasetFreeUserPtr(dataset, endVar);
            vdm_DatasetEnd(dataset);
            continue;
        }
        int suffix = 0;
        // The library checks the name against those it holds and, as the header says, adds a
        // ":<index>" suffix when it is taken.
        vdm_LibraryUniqueName(lib->library, dataset, &suffix);
        int before = 0, after = 0;
        // The counts before and after the add are the only sign of a refusal that this code
        // checks.
        vdm_LibraryGetNumDataset(lib->library, &before);
        vdm_LibraryAddDataset(lib->library, dataset);
        vdm_LibraryGetNumDataset(lib->library, &after);
        // The slot is cleared in both cases, so the list never holds a dataset that the library
        // now owns or that is about to be freed.
        vsy_ListInsert(st->datasets, i, nullptr);
        if (after == before) {
            // Refused by the library: still ours, with its variable record.
            vsy_ObjectError(lib->library);
            vdm_DatasetFreeUserPtr(dataset, endVar);
            vdm_DatasetEnd(dataset);
        }
    }
    // The count is taken again so that it matches the datasets the library accepted.
    CountDatasets(lib);
    vsy_ListEnd(st->datasets);
    st->datasets = nullptr;
    // The names listed for the open's lookups go with the list.
    if (st->listed) {
        vsy_DictionaryEnd(st->listed);
        st->listed = nullptr;
    }
    st->numlisted = 0;
}

void vdm_odbClose(vdm_ABALib* lib)
{
    odb_Odb* odb = Database(lib);
    // The register is lowered only for an open library with a handle, and under lib->filename,
    // which must be the name the open registered. The API close runs only on the last close, and
    // only when mode 3 is 0.
    if (lib->opentype != 0 && odb && RegisterClose(lib->filename) && lib->mode3 == 0) {
        try {
            odb->close();
        } catch (const std::exception&) {
            // Closing reports nothing; the API closes what is left when it stops.
        }
    }
    // The handle and the state are released in every case, even when the database stays open for
    // other libraries.
    lib->odb = nullptr;
    vdm_odb_StateEnd(vdm_odb_State(lib));
    lib->odbdata = nullptr;
}

void vdm_odbUpgrade(vdm_ABALib* lib, const char* oldName, const char* newName)
{
    // Null names become empty text before they reach the API.
    const char* names[2] = {oldName ? oldName : "", newName ? newName : ""};
    vdm_odb_Guarded(lib, "vdm_odbUpgrade", SYS_ERROR_OPERATION,
                    [](void* data) {
                        const char* const* n = static_cast<const char* const*>(data);
                        upgradeOdb(odb_String(n[0]), odb_String(n[1]), 0);
                    },
                    names);
}

void vdm_odbReadDatasetGuarded(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols,
                               std::int64_t* count)
{
    struct Read
    {
        vdm_ABALib* lib;
        int index;
        void* data;
        int ncols;
        const int* cols;
        std::int64_t* count;
    } read = {lib, index, data, ncols, cols, count};
    vdm_odb_Guarded(lib, "vdm_ABALibReadDataset", SYS_ERROR_FILE,
                    [](void* args) {
                        const Read* r = static_cast<const Read*>(args);
                        vdm_odbReadDataset(r->lib, r->index, r->data, r->ncols, r->cols, r->count);
                    },
                    &read);
}

void vdm_odbWriteModelGuarded(vdm_ABALib* lib, vis_Model* model)
{
    struct Args
    {
        vdm_ABALib* lib;
        vis_Model* model;
    } args = {lib, model};
    vdm_odb_Guarded(lib, "vdm_ABALibWriteModel", SYS_ERROR_FILE,
                    [](void* data) {
                        const Args* a = static_cast<const Args*>(data);
                        vdm_odbWriteModel(a->lib, a->model);
                    },
                    &args);
}

void vdm_odbWriteStateGuarded(vdm_ABALib* lib, vis_State* state, vis_RProp* rprop)
{
    // Without a handle there are two cases. A library opened for writing that kept a file name has
    // no written model yet; any other library has no file.
    if (!lib->odb) {
        vdm_odbState* st = vdm_odb_State(lib);
        if (lib->status == 2 && st && st->writefile[0]) {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport("vdm_ABALibWriteState", SYS_ERROR_OPERATION, "Model not saved");
        } else {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReport("vdm_ABALibWriteState", SYS_ERROR_FILE, "File not opened");
        }
        return;
    }
    // The state is checked first, so with both null the message names the State object.
    if (!state || !rprop) {
        lib->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport("vdm_ABALibWriteState", SYS_ERROR_NULLOBJECT, state ? "RProp object" : "State object");
        return;
    }
    // A database opened for reading has no written model to add states to.
    if (!vdm_odb_State(lib) || !vdm_odb_State(lib)->write) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReport("vdm_ABALibWriteState", SYS_ERROR_FILE, "File not opened");
        return;
    }
    struct Args
    {
        vdm_ABALib* lib;
        vis_State* state;
        vis_RProp* rprop;
    } args = {lib, state, rprop};
    vdm_odb_Guarded(lib, "vdm_ABALibWriteState", SYS_ERROR_FILE,
                    [](void* data) {
                        const Args* a = static_cast<const Args*>(data);
                        int nument = 0, parent = 0, child = 0, datatype = 0;
                        vis_StateInq(a->state, &nument, &parent, &child, &datatype);
                        // Any state other than element results (type 5) is written once, with kind
                        // 0.
                        if (datatype != 5) {
                            vdm_odbWriteState(a->lib, a->rprop, a->state, 0);
                            return;
                        }
                        // Element results: once per element result kind the state's elements have.
                        int flags[6];
                        vdm_odb_ResultKinds(a->lib, a->state, flags);
                        // Only kinds 1 to 5 are written; flags[0] is filled but not used.
                        for (int kind = 1; kind <= 5; ++kind)
                            if (flags[kind])
                                vdm_odbWriteState(a->lib, a->rprop, a->state, kind);
                    },
                    &args);
}

// Returns 0 for a null name or when no register exists, without creating the register.
int vdm_odbRegisterEntry(const char* fileName)
{
    int count = 0;
    if (g_register && fileName)
        vsy_IntDictLookup(g_register, fileName, &count);
    return count;
}

void vdm_odbBridgeOps(vdm_ABALibOdbBridge* ops)
{
    // Only these seven entries are set. vdm_odbInstall starts from a zeroed table, so any other
    // entry stays null.
    ops->initializeAPI = vdm_odbInitializeAPI;
    ops->openGuarded = vdm_odbOpenGuarded;
    ops->close = vdm_odbClose;
    ops->readDatasetGuarded = vdm_odbReadDatasetGuarded;
    ops->writeModelGuarded = vdm_odbWriteModelGuarded;
    ops->writeStateGuarded = vdm_odbWriteStateGuarded;
    ops->upgrade = vdm_odbUpgrade;
}

void vdm_odbInstall()
{
    vdm_ABALibOdbBridge ops = {};
    vdm_odbBridgeOps(&ops);
    vdm_ABALibSetOdbBridge(&ops);
}
