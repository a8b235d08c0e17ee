// The study's open after its files are found: report, model, model data, model datasets;
// then the result listing: for every state the result files that the analysis may have
// written are probed, and each quantity found becomes a dataset with a result record.
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

// kSteps bounds the step folders "step0001" to "step0100" looked at in layout 1; kTitle is the
// byte count of a binary file's title.
enum { kSteps = 100, kTitle = 80 };

// Saturates a 64-bit count to int instead of wrapping: 3000000000 becomes INT_MAX, and any value
// in int range passes unchanged.
int Clamp(std::int64_t v)
{
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// What a probe of one file found.
struct Probe
{
    // Used as the dataset's data source and as the progress text, so it stays relative to the
    // analysis folder.
    char relative[VDM_RASLIB_PATH]; // the name from the analysis folder
    // The joined full path; it is copied into the result record when the dataset is defined.
    char path[VDM_RASLIB_PATH];
    int format = -1; // 1 text, 0 binary, -1 not this quantity
    // 257 bytes hold the 256-byte word that a reaction title is trimmed from, plus its terminator;
    // binary titles use at most 80 of them.
    char title[257] = "";
    // Meaningful only when hasvalue is set; StateValue sets both together.
    float statevalue = 0;
    bool hasvalue = false;
};

// Case-insensitive match that never reads past the n bytes actually read: the keyword must end at
// or before n.
bool KeywordAt(const char* bytes, int n, const char* keyword, int at)
{
    const int k = static_cast<int>(std::strlen(keyword));
    return at + k <= n && vsy_StringNCaseEqual(bytes + at, keyword, k);
}

// Opens the file and tells its form by where the keyword stands: byte 0 text, byte 4
// binary. The file stays open (rewound) in the library's result record when found.
int Form(vdm_RASLib* lib, char* path, const char* keyword)
{
    // A file that does not open is simply not this quantity (-1), not an error.
    if (vdm_RASFileOpen(&lib->result, path))
        return -1;
    // Copied before any read so later binary reads of the result use the library's byte order.
    lib->result.swap = lib->swap;
    char bytes[64];
    // Four extra bytes so a keyword standing at byte 4 is still covered; the longest keyword in
    // the kind table has 13 characters, so want stays far below the 64-byte buffer.
    const int want = static_cast<int>(std::strlen(keyword)) + 4;
    const int n = static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(want), lib->result.stream));
    // Rewound so later readers start at byte 0 whatever the form turns out to be.
    std::rewind(lib->result.stream);
    // A short read fails both tests, so a file shorter than keyword plus four bytes counts as not
    // found.
    if (n == want && KeywordAt(bytes, n, keyword, 0))
        return 1;
    if (n == want && KeywordAt(bytes, n, keyword, 4))
        return 0;
    // Closed on no match, so lib->result is left open only when the result is 0 or 1.
    vdm_FileClose(&lib->result);
    return -1;
}

// The name of a state's file: in the analysis folder, a step folder or "rms".
void FileName(const vdm_RASLib* lib, int layout, int step, int k, const char* extension, char* relative)
{
    // With study "plate", extension ".d", step 3 and state 7: layout 1 gives "step0003/plate.d07",
    // layout 2 "rms/plate.d07", any other "plate.d07"; state 123 gives ".d123", since %02d only
    // pads.
    if (layout == 1)
        vsy_StringFormat(relative, VDM_RASLIB_PATH, "step%04d/%s%s%02d", step, lib->studyname, extension, k);
    else if (layout == 2)
        vsy_StringFormat(relative, VDM_RASLIB_PATH, "rms/%s%s%02d", lib->studyname, extension, k);
    else
        vsy_StringFormat(relative, VDM_RASLIB_PATH, "%s%s%02d", lib->studyname, extension, k);
}

// Every state file is named relative to the analysis folder.
void FullPath(const vdm_RASLib* lib, const char* relative, char* path)
{
    vsy_PathJoin(lib->analysisdir, relative, path, VDM_RASLIB_PATH);
}

// The 80 characters of a binary file's title from the word, trimmed.
void BinaryTitle(vdm_RASLib* lib, int word, char* title)
{
    // The title starts at byte 4 × word, so word 7 reads bytes 28 to 107.
    char bytes[kTitle];
    // Left empty when the seek or the 80-byte read fails.
    title[0] = '\0';
    if (vdm_FileSeek(&lib->result, 4 * static_cast<std::int64_t>(word)) == 0 &&
        std::fread(bytes, 1, kTitle, lib->result.stream) == kTitle)
        vdm_UtilTrimText(bytes, kTitle, title);
}

// The state value of a node or element file: text, the n-th number of the first line after
// its word; binary, the word.
void StateValue(vdm_RASLib* lib, Probe& p, int textnumber, int word)
{
    // Rewound first because BinaryTitle may have moved the stream after Form.
    std::rewind(lib->result.stream);
    if (p.format == 1) {
        // The line buffer is grown by vdm_RASFileLine and must be freed below even when reading
        // fails.
        char* line = nullptr;
        int capacity = 0;
        if (vdm_RASFileLine(&lib->result, &line, &capacity) == 0) {
            char first[256];
            // The numbers are scanned after the first occurrence of the first word, so the keyword
            // itself is skipped.
            if (vdm_RASTextWord(line, 0, first, sizeof first) == 0) {
                const char* rest = std::strstr(line, first) + std::strlen(first);
                double values[5];
                // Up to five reals; the value counts only when more than textnumber were read, so
                // textnumber 4 needs all five.
                if (vdm_UtilScanReals(rest, 64, 5, values) > textnumber) {
                    p.statevalue = static_cast<float>(values[textnumber]);
                    p.hasvalue = true;
                }
            }
        }
        vsy_Free(line);
    } else {
        // The first ten floats are read; the chosen word (7, 8 or 9) must lie among them.
        float words[10];
        if (vdm_RASFileFloats(&lib->result, 10, words) == 0) {
            p.statevalue = words[word];
            p.hasvalue = true;
        }
    }
    // Leaves the stream at its start for whoever reads next.
    std::rewind(lib->result.stream);
}

// True only with the file left open in lib->result; the caller must close it.
bool ProbeFile(vdm_RASLib* lib, int layout, int step, int k, const char* extension, const char* keyword, Probe& p)
{
    FileName(lib, layout, step, k, extension, p.relative);
    FullPath(lib, p.relative, p.path);
    p.format = Form(lib, p.path, keyword);
    return p.format >= 0;
}

// The reaction file (text): present when it lists nodes or element groups.
bool ProbeReactions(vdm_RASLib* lib, int step, int k, Probe& p)
{
    // Any layout other than 0 looks in the step folder, so in layout 2 the reaction file is looked
    // for there and not in "rms".
    FileName(lib, lib->layout == 0 ? 0 : 1, step, k, ".r", p.relative);
    FullPath(lib, p.relative, p.path);
    // A missing file leaves format at -1 and lists nothing.
    if (vdm_RASFileOpen(&lib->result, p.path))
        return false;
    char* line = nullptr;
    int capacity = 0;
    bool present = false;
    char word[256];
    int count = 0, second = 0;
    // The title is the fourth word of the second line; the first line is skipped.
    if (vdm_RASFileSkipLine(&lib->result) == 0 && vdm_RASFileLine(&lib->result, &line, &capacity) == 0) {
        if (vdm_RASTextWord(line, 3, word, sizeof word) == 0)
            vdm_UtilTrimText(word, 256, p.title);
        // After a third line is skipped, a word and a count follow; when that count is 0, a second
        // word and count are tried, so either list being non-empty makes the file present.
        if (vdm_RASFileSkipLine(&lib->result) == 0 && vdm_RASFileWord(&lib->result, word, sizeof word) == 0 &&
            vdm_RASFileInt(&lib->result, &count) == 0) {
            present = count != 0;
            if (!present && vdm_RASFileWord(&lib->result, word, sizeof word) == 0 &&
                vdm_RASFileInt(&lib->result, &second) == 0)
                present = second != 0;
        }
    }
    vsy_Free(line);
    // Closed on every path, unlike ProbeFile, so the caller has nothing to close.
    vdm_FileClose(&lib->result);
    p.format = present ? 1 : -1;
    return present;
}

// The state indices (k, 0), or (step, k) in step folders, through the state numbering of
// the four slot-17 integers.
void StateIds(vdm_RASLib* lib, int step, int k, int* id1, int* id2)
{
    // firststate is kept in the library and written back after each call, so state numbering
    // carries over from one state to the next.
    std::int64_t first[2] = {lib->firststate[0], lib->firststate[1]};
    // Layout 1 passes (step, k), other layouts (k, 0).
    std::int64_t ids[2] = {lib->layout == 1 ? step : k, lib->layout == 1 ? k : 0};
    vdm_UtilSizeAccum(lib->renumber[0], lib->renumber[1], lib->renumber[2], &first[0], &first[1], &ids[0], &ids[1]);
    lib->firststate[0] = Clamp(first[0]);
    lib->firststate[1] = Clamp(first[1]);
    *id1 = Clamp(ids[0]);
    *id2 = Clamp(ids[1]);
}

// Defines one dataset of the kind from the probed file(s) and adds it with its record.
// False after a failure (reported).
bool Define(vdm_RASLib* lib, const vdm_RASKind* kind, const Probe& p, const Probe* rotation, int id1, int id2)
{
    // One derived component is asked for only when the kind names one (contact has 63); others
    // pass none.
    const int ncomp = kind->derived >= 0 ? 1 : 0;
    const int comps[1] = {kind->derived};
    vdm_Dataset* ds = nullptr;
    int section = 0;
    if (!kind->elemnode) {
        // With a rotation file each node gets six rows, translations and rotations; otherwise the
        // kind's own value count.
        const int rows = rotation ? 6 : kind->values;
        vdm_ResultDefNode(kind->rtype, ncomp, comps, nullptr, 0, lib->defkind, 0, rows, lib->numnodes, id1, id2, 0,
                          &ds);
    } else {
        // Section -4 only for sectioned kinds (strain, stress, contact) when two-section elements
        // exist; it also decides which node count sizes the data.
        section = kind->sectioned && lib->numtwosect > 0 ? -4 : 0;
        // For stress, six values times the element-node count, or times the section node count
        // when sectioned.
        const std::int64_t length = kind->values * (section ? lib->sectnodes : lib->elemnodes);
        vdm_ResultDefElemNodeSec(0, kind->rtype, ncomp, comps, nullptr, 0, 0, lib->defkind, 0, section, length,
                                 kind->values, lib->numelems, id1, id2, 0, &ds);
    }
    if (!ds)
        return vdm_RASLib_Fail(lib, SYS_ERROR_MEMORY, "Result dataset") == 0;
    // The record becomes the dataset's user pointer; it is freed here only if the dataset is not
    // added.
    auto* record = static_cast<vdm_RASResult*>(vsy_Malloc(sizeof(vdm_RASResult)));
    if (!record) {
        vdm_DatasetEnd(ds);
        return vdm_RASLib_Fail(lib, SYS_ERROR_MEMORY, "Result record") == 0;
    }
    *record = vdm_RASResult{};
    vsy_StringCopyN(p.path, record->path, VDM_RASLIB_PATH);
    record->format = p.format;
    if (rotation) {
        vsy_StringCopyN(rotation->path, record->path2, VDM_RASLIB_PATH);
        record->format2 = rotation->format;
    }
    record->kind = kind->kind;
    record->section = section;
    vdm_DatasetSetTitles(ds, lib->studyname, lib->analysisname, p.title, nullptr);
    vdm_DatasetSetDataSource(ds, p.relative);
    if (section)
        vdm_DatasetAddAttValc(ds, "Link.Section", lib->sectname);
    if (kind->kind == VDM_RASKIND_STRAIN)
        vdm_DatasetSetStrainType(ds, 2);
    // Temperatures, gradients, fluxes and the node vectors carry the state's value.
    const bool valued = kind->kind >= VDM_RASKIND_TEMP || kind->kind == VDM_RASKIND_TEMPGRAD ||
                        kind->kind == VDM_RASKIND_FLUX;
    // Needs a non-empty attribute name in lib->statevalue and a value actually read from the file.
    if (valued && lib->statevalue[0] && p.hasvalue)
        vdm_DatasetAddAttValfv(ds, lib->statevalue, 1, &p.statevalue);
    vdm_DatasetSetUserPtr(ds, record);
    // Success is judged by the dataset count growing, since adding gives no result of its own.
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        vsy_Free(record);
        vdm_DatasetEnd(ds);
        // The library's own error code if it set one, else a memory error.
        const int code = vsy_ObjectError(lib->library);
        return vdm_RASLib_Fail(lib, code ? code : SYS_ERROR_MEMORY, "Result dataset") == 0;
    }
    // Kept equal to the library's count for later phases.
    lib->numdatasets = after;
    return true;
}

// After a file's datasets: the progress text and the poll step. True when interrupted.
bool Listed(vdm_RASLib* lib, const Probe& p)
{
    // The progress text is the file's relative name, set before polling so an interrupted caller
    // sees where listing stopped.
    vsy_StringCopyN(p.relative, lib->progress, VDM_RASLIB_PROGRESS);
    return vdm_RASLib_Interrupt(lib) != 0;
}

// The files of one state; the number of datasets listed, or -1 to end the listing.
int ListState(vdm_RASLib* lib, int step, int k)
{
    // One state's files are probed in table order, each kind's file at most once.
    const int layout = lib->layout;
    int id1 = 0, id2 = 0;
    bool ids = false;
    int listed = 0;
    // State ids are computed only at the first dataset of the state, so states without files do
    // not advance firststate.
    auto define = [&](const vdm_RASKind* kind, const Probe& p, const Probe* rotation) {
        if (!ids) {
            StateIds(lib, step, k, &id1, &id2);
            ids = true;
        }
        if (!Define(lib, kind, p, rotation, id1, id2))
            return false;
        ++listed;
        return true;
    };

    // Temperatures, fluxes, displacements, velocities, accelerations, reactions, stresses.
    for (int row = 0; row < VDM_RASKIND_NUMKINDS; ++row) {
        const vdm_RASKind* kind = vdm_RASKindRow(row);
        // These share a ".s" file with gradients or strain energy density and are defined from
        // that probe, so they are never probed on their own.
        if (kind->kind == VDM_RASKIND_FLUX || kind->kind == VDM_RASKIND_STRAIN || kind->kind == VDM_RASKIND_STRESS ||
            kind->kind == VDM_RASKIND_CONTACT)
            continue; // listed with the first kind of their file
        Probe p;
        // Reactions are a text file with their own presence test.
        if (kind->kind == VDM_RASKIND_REACTION) {
            if (!ProbeReactions(lib, step, k, p))
                continue;
            if (!define(kind, p, nullptr))
                return -1;
            if (Listed(lib, p))
                return -1;
            continue;
        }
        if (!ProbeFile(lib, layout, step, k, kind->extension, kind->keyword, p))
            continue;
        // Binary titles sit at word 7 in element-node files, word 10 in displacement files and
        // word 9 in other node files; text files keep an empty title.
        if (kind->elemnode) {
            if (p.format == 0)
                BinaryTitle(lib, 7, p.title);
        } else if (p.format == 0) {
            BinaryTitle(lib, kind->kind == VDM_RASKIND_DISP ? 10 : 9, p.title);
        }
        // Gradients take the third number or word 7, temperatures the fourth or word 8, and other
        // files the fifth or word 9.
        if (lib->statevalue[0] && kind->kind != VDM_RASKIND_SEDENSITY) {
            const bool grad = kind->kind == VDM_RASKIND_TEMPGRAD;
            const bool temp = kind->kind == VDM_RASKIND_TEMP;
            StateValue(lib, p, grad ? 2 : temp ? 3 : 4, grad ? 7 : temp ? 8 : 9);
        }
        // Closed before datasets are defined; the record keeps only the path and format.
        vdm_FileClose(&lib->result);
        bool ok = true;
        if (kind->kind == VDM_RASKIND_TEMPGRAD) {
            // Gradients and fluxes both come from the one ".s" file; fluxes are not defined if
            // gradients fail.
            ok = define(kind, p, nullptr) && define(vdm_RASKindOf(VDM_RASKIND_FLUX), p, nullptr);
        } else if (kind->kind == VDM_RASKIND_SEDENSITY) {
            ok = define(kind, p, nullptr);
            // Strain and stress, and then contact, are added only when the model has two-section
            // or carrying elements.
            if (ok && (lib->numtwosect > 0 || lib->numcarrying > 0)) {
                // Element sections are defined once for the library; the dataset count is read
                // again because defining them adds datasets.
                if (lib->numtwosect > 0 && lib->sectcounter == 0) {
                    vdm_LibraryDefElemSect(lib->library, lib->sections, lib->numelems, 0, &lib->sectcounter,
                                           lib->elemsect, lib->sectname, nullptr, nullptr);
                    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
                }
                ok = define(vdm_RASKindOf(VDM_RASKIND_STRAIN), p, nullptr) &&
                     define(vdm_RASKindOf(VDM_RASKIND_STRESS), p, nullptr);
                if (ok && lib->contact && lib->numcarrying > 0)
                    ok = define(vdm_RASKindOf(VDM_RASKIND_CONTACT), p, nullptr);
            }
        } else if (kind->extension2[0]) {
            // The rotation file is optional; without it the kind is defined from the translation
            // file alone.
            Probe r;
            const bool rotation = ProbeFile(lib, layout, step, k, kind->extension2, kind->keyword2, r);
            vdm_FileClose(&lib->result);
            ok = define(kind, p, rotation ? &r : nullptr);
        } else {
            ok = define(kind, p, nullptr);
        }
        // Polled once per file, after all its datasets.
        if (!ok || Listed(lib, p))
            return -1;
    }
    return listed;
}

} // namespace

// Lists every state's datasets, ending after a block of 100 state numbers with nothing found.
int vdm_RASLib_ListResults(vdm_RASLib* lib)
{
    // Step folders that do not exist hold no file: looked at once.
    bool stepdir[kSteps + 1] = {false};
    // Each step folder is checked once here, so ListState never probes files in a folder that does
    // not exist.
    if (lib->layout == 1) {
        for (int step = 1; step <= kSteps; ++step) {
            char relative[32], path[VDM_RASLIB_PATH];
            vsy_StringFormat(relative, sizeof relative, "step%04d", step);
            FullPath(lib, relative, path);
            int flag = 1;
            // A flag of 0 means the folder exists.
            vsy_DirCheck(path, &flag);
            stepdir[step] = flag == 0;
        }
    }
    // Whether any dataset was listed since the last block boundary.
    bool since = false;
    for (int k = 1; k < INT_MAX; ++k) {
        // At k = 100, 200, ... the listing stops if the last block found nothing: with states 1 to
        // 7 present, k = 100 resets the flag and k = 200 stops.
        if (k % 100 == 0) {
            if (!since)
                break;
            since = false;
        }
        // Layout 1 walks steps 1 to 100 for each state; other layouts use step 0 only.
        const int first = lib->layout == 1 ? 1 : 0, last = lib->layout == 1 ? kSteps : 0;
        for (int step = first; step <= last; ++step) {
            if (lib->layout == 1 && !stepdir[step])
                continue;
            const int listed = ListState(lib, step, k);
            // A failure and an interruption both end the listing with the library's stored error
            // code.
            if (listed < 0)
                return lib->ierr;
            since = since || listed > 0;
        }
    }
    return 0;
}

// Report, model and model data must be read in this order before any dataset is defined; each
// step's failure ends the open.
int vdm_RASLib_OpenStudy(vdm_RASLib* lib)
{
    if (const int code = vdm_RASLib_ReadReport(lib))
        return code;
    // A negative result means interrupted, which ends the open without an error.
    const int model = vdm_RASLib_ReadModel(lib);
    if (model < 0)
        return 0; // interrupted
    if (model)
        return model;
    if (const int code = vdm_RASLib_ReadTer(lib))
        return code;

    // The model datasets.
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    vdm_LibraryDefMProp(lib->mprops, lib->library);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    // Load cases are defined in the hash table's insertion order until the iterator yields no
    // value.
    vsy_HashTableInitIterOrder(lib->rcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->rcases, &key, &value);
        if (!value)
            break;
        vdm_LibraryDefRCase(lib->library, lib->rcases, key, lib->numnodes);
    }
    // The precision flag is 17 for double precision and 1 otherwise.
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? 17 : 1, 1025);
    // Errors of all the model definitions above are checked once, here.
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_RASLib_Fail(lib, code, "Model datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // The phase is set before polling so an interruption leaves the study open at the model phase.
    lib->phase = VDM_RASLIB_PHASE_MODEL;
    if (vdm_RASLib_Interrupt(lib))
        return 0;
    lib->phase = VDM_RASLIB_PHASE_RESULTS;
    return vdm_RASLib_ListResults(lib);
}
