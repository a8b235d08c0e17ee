// The case of the OpenFOAM library: the controlDict, the case directory, the regions and the
// one scan of the case tree that records every file with a header and every mesh directory.
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

// Region name given to every file found outside a region directory; ScanDirectory replaces it with
// the directory's name when the scan enters a directory listed in the regions dictionary.
const char* const kDefaultRegion = "default_region";

// Copies at most size characters, bounded by the destination buffer; a null source gives an empty
// string, so callers may pass header fields that were never set.
void CopyText(char* destination, const char* source, std::size_t size)
{
    vsy_StringCopyN(source ? source : "", destination, static_cast<int>(size));
}

const char* ApiName(vdm_OpenFOAMLib* lib)
{
    return lib->apiname[0] ? lib->apiname : "vdm_OpenFOAMLibOpen";
}

// Stores the code in lib->ierr before reporting and returns it unchanged, so callers can write
// "return Report(...)" and still leave the error on the library.
int Report(vdm_OpenFOAMLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(ApiName(lib), code, detail);
    return code;
}

// Cuts the text at its last '/' or '\'; false when it has none.
bool CutLast(char* text)
{
    int index = -1;
    vsy_PathSplitIndex(text, &index);
    if (index < 0)
        return false;
    text[index] = '\0';
    return true;
}

// The mesh files of a polyMesh directory, by their header's object.
struct MeshFile
{
    // Compared against the header's object after Classify upper-cases it, so "points", "Points"
    // and "POINTS" all match this row.
    const char* object; // upper case
    const char* name;   // the file's name
    const char* cls1;   // required class (null: any)
    const char* cls2;
    // Message reported when the class check fails; rows with no required class never report.
    const char* invalid;
    // When true, a wrong class is an error even if the file name does not qualify; when false, a
    // file whose name does not qualify is skipped before its class is looked at.
    bool classFirst;    // the class is checked before the name
};

// The row index is the kind that MeshSlot maps to a field of the mesh directory, so rows must keep
// the order of MeshSlot's cases: 0 boundary, 1 points, 2 neighbour, 3 faces, 4 cellZones, 5 owner.
const MeshFile kMeshFiles[] = {
    {"BOUNDARY", "boundary", "polyBoundaryMesh", nullptr, "Invalid boundary file", false},
    {"POINTS", "points", "vectorField", nullptr, "Invalid points file", true},
    {"NEIGHBOUR", "neighbour", nullptr, nullptr, nullptr, false},
    {"FACES", "faces", "faceList", "faceCompactList", "Invalid faces file", true},
    {"CELLZONES", "cellZones", nullptr, nullptr, nullptr, false},
    {"OWNER", "owner", nullptr, nullptr, nullptr, false},
};

// The file name from the first occurrence of the word on is the word, or the word and ".gz".
bool NameQualifies(const char* fileName, const char* word)
{
    // Only the first occurrence is checked: "points.gz" and "points" qualify, while "points.orig"
    // does not.
    const char* at = std::strstr(fileName, word);
    if (!at)
        return false;
    const std::size_t n = std::strlen(word);
    return std::strcmp(at + n, "") == 0 || std::strcmp(at + n, ".gz") == 0;
}

// Returns a reference so callers can both read and assign the slot; any kind above 4 lands on
// owner.
vdm_OpenFOAMLibFile*& MeshSlot(vdm_OpenFOAMLibMeshDir* dir, int kind)
{
    switch (kind) {
    case 0: return dir->boundary;
    case 1: return dir->points;
    case 2: return dir->neighbour;
    case 3: return dir->faces;
    case 4: return dir->cellzones;
    default: return dir->owner;
    }
}

// Classifies a file of a mesh directory; 0 or the code reported.
int Classify(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibMeshDir* dir, vdm_OpenFOAMLibFile* file, const char* fileName)
{
    // Works on an upper-cased copy so the file record keeps the object as its header spelled it.
    char object[VDM_OPENFOAMLIB_TEXT];
    CopyText(object, file->object, sizeof object);
    vsy_StringUpper(object);
    for (int k = 0; k < static_cast<int>(sizeof kMeshFiles / sizeof kMeshFiles[0]); ++k) {
        const MeshFile& m = kMeshFiles[k];
        if (std::strcmp(object, m.object) != 0)
            continue;
        // Faces accept either of two classes; boundary and points need exactly one; neighbour,
        // cellZones and owner accept any class.
        const bool classOk =
            !m.cls1 || std::strcmp(file->cls, m.cls1) == 0 || (m.cls2 && std::strcmp(file->cls, m.cls2) == 0);
        if (m.classFirst && !classOk)
            return Report(lib, SYS_ERROR_FORMAT, m.invalid);
        if (!NameQualifies(fileName, m.name))
            return 0;
        if (!classOk)
            return Report(lib, SYS_ERROR_FORMAT, m.invalid);
        // A later qualifying file of the same kind in this directory overwrites the earlier slot.
        MeshSlot(dir, k) = file;
        return 0;
    }
    return 0;
}

// Looks the directory up first, so each path gets one record however often it is scanned; a new
// record is zeroed, so all six file slots start empty.
vdm_OpenFOAMLibMeshDir* MeshDirectory(vdm_OpenFOAMLib* lib, const char* directory)
{
    void* found = nullptr;
    vsy_DictionaryLookup(lib->meshdirs, directory, &found);
    if (found)
        return static_cast<vdm_OpenFOAMLibMeshDir*>(found);
    vdm_OpenFOAMLibMeshDir* dir = static_cast<vdm_OpenFOAMLibMeshDir*>(vsy_Malloc(sizeof(vdm_OpenFOAMLibMeshDir)));
    if (!dir)
        return nullptr;
    std::memset(dir, 0, sizeof *dir);
    dir->path = vsy_StringDup(directory);
    // Marks the record as the case's own constant/polyMesh only in a multi-region case; the path
    // must equal regionmeshdir exactly as ReadRegions joined it.
    dir->regionmesh = lib->multiregion && std::strcmp(directory, lib->regionmeshdir) == 0 ? 1 : 0;
    if (dir->path)
        vsy_DictionaryInsert(lib->meshdirs, directory, dir);
    // On a failed copy or insert the new record is freed and null returned, which ScanDirectory
    // reports as a memory error.
    if (!dir->path || vsy_ObjectError(lib->meshdirs)) {
        vsy_Free(dir->path);
        vsy_Free(dir);
        return nullptr;
    }
    return dir;
}

// Settings passed down the directory tree; each child directory starts from a copy of its parent's
// and changes only what its own name implies.
struct ScanContext
{
    const char* region;
    int processor;
    int timeflag;
    float time;
    int meshflag;
    const char* meshdir;
    int kind;
};

// Reads the header of one file and records it; 0 (also for a file skipped) or the code.
int ScanFile(vdm_OpenFOAMLib* lib, const char* directory, const char* name, const ScanContext& c,
             vdm_OpenFOAMLibMeshDir* meshdir)
{
    // Checked before joining so an over-long path is reported rather than written into the fixed
    // buffer.
    if (std::strlen(directory) + std::strlen(name) >= VDM_OPENFOAMLIB_PATH) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(ApiName(lib), SYS_ERROR_FILE, "Maximum path length exceeded= %s/%s", directory, name);
        return SYS_ERROR_FILE;
    }
    char path[VDM_OPENFOAMLIB_PATH];
    vsy_PathJoin(directory, name, path, sizeof path);
    // The path is kept in curfile while its header is read.
    CopyText(lib->curfile, path, sizeof lib->curfile);

    int format = 0, status = 0;
    float version = 0.0f;
    char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioOpenHeader(lib->io, name, path, &format, &version, cls, object, note, &offset, &unread, &status,
                                lib->casedirfs);
    vdm_OpenFOAMLibioClose(lib->io);
    // A file whose header cannot be read is not an error: it is simply left out of the file table.
    if (status != 0)
        return 0;

    vdm_OpenFOAMLibFile* file = static_cast<vdm_OpenFOAMLibFile*>(vsy_Malloc(sizeof(vdm_OpenFOAMLibFile)));
    if (!file)
        return Report(lib, SYS_ERROR_MEMORY, "Creation Failure");
    std::memset(file, 0, sizeof *file);
    file->processor = c.processor;
    file->format = format;
    CopyText(file->cls, cls, sizeof file->cls);
    CopyText(file->object, object, sizeof file->object);
    CopyText(file->note, note, sizeof file->note);
    CopyText(file->region, c.region, sizeof file->region);
    file->path = vsy_StringDup(path);
    // Length of the directory part: for "/c/constant/polyMesh/points" with name "points" this is
    // the path length minus 6, then one less to drop the trailing '/'.
    file->dirlen = static_cast<int>(std::strlen(path) - std::strlen(name));
    if (file->dirlen > 0 && (path[file->dirlen - 1] == '/'))
        --file->dirlen;
    // An empty meshdir means the file lies outside any polyMesh directory and is stored as null.
    file->meshdir = c.meshdir[0] ? vsy_StringDup(c.meshdir) : nullptr;
    file->time = c.time;
    // Subtracts the bytes the header reader had read ahead but not used, giving where the body
    // starts in the file.
    file->offset = offset - unread;
    file->timeflag = c.timeflag;
    file->meshflag = c.meshflag;
    file->kind = c.kind;
    if (!file->path || (c.meshdir[0] && !file->meshdir)) {
        vsy_Free(file->path);
        vsy_Free(file->meshdir);
        vsy_Free(file);
        return Report(lib, SYS_ERROR_MEMORY, "Creation Failure");
    }
    void* earlier = nullptr;
    vsy_DictionaryLookup(lib->files, path, &earlier);
    vsy_DictionaryInsert(lib->files, path, file);
    if (vsy_ObjectError(lib->files)) {
        vsy_Free(file->path);
        vsy_Free(file->meshdir);
        vsy_Free(file);
        return Report(lib, SYS_ERROR_MEMORY, "Creation Failure");
    }
    // The newer record has already been inserted under the same path, so only the older one is
    // freed here.
    if (earlier) {
        // A path scanned twice keeps its newer record; the mesh directory must not point to
        // the older one.
        vdm_OpenFOAMLibFile* old = static_cast<vdm_OpenFOAMLibFile*>(earlier);
        if (meshdir) {
            for (int k = 0; k < 6; ++k)
                if (MeshSlot(meshdir, k) == old)
                    MeshSlot(meshdir, k) = nullptr;
        }
        vsy_Free(old->path);
        vsy_Free(old->meshdir);
        vsy_Free(old);
    }
    // Only files with a header class can be classified as mesh files; name is the bare file name,
    // not the joined path.
    if (meshdir && file->cls[0] != '\0')
        return Classify(lib, meshdir, file, name);
    return 0;
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// The number of a processor directory ("processor" and decimal digits); -1 when the name is
// not one.
int ProcessorNumber(const char* name)
{
    if (std::strncmp(name, "processor", 9) != 0)
        return -1;
    const char* p = name + 9;
    const char* e = p;
    while (*e >= '0' && *e <= '9')
        ++e;
    if (e == p)
        return -1;
    int value = 0;
    const std::from_chars_result r = std::from_chars(p, e, value);
    // INT_MAX is refused as well, so the library's maxprocessor + 1 cannot overflow.
    if (r.ec != std::errc() || value == INT_MAX)
        return -1;
    return value;
}

} // namespace

// Accepts time directory names such as "0", "0.5" or "-1e-3": the first character must be a sign
// or digit and the rest only digits, signs, one '.' and one 'e' or 'E'.
int vdm_OpenFOAMLib_IsNumber(const char* name, float* value)
{
    const char c0 = name[0];
    if (!(c0 == '+' || c0 == '-' || (c0 >= '0' && c0 <= '9')))
        return 0;
    int dots = 0, exps = 0;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (c == '.')
            ++dots;
        else if (c == 'e' || c == 'E')
            ++exps;
        else if (!((c >= '0' && c <= '9') || c == '+' || c == '-'))
            return 0;
    }
    if (dots > 1 || exps > 1)
        return 0;
    // The value as "%e" reads it: the longest number at the start.
    const char* p = name;
    bool negative = false;
    // from_chars does not accept a leading '+', so the sign is taken off here and applied
    // afterwards.
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    float v = 0.0f;
    // Parsing stops at the first character that does not continue the number: "1e" reads as 1, and
    // "-1e-3" as 1e-3 made negative.
    const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    *value = negative ? -v : v;
    return 1;
}

int vdm_OpenFOAMLib_NextToken(vdm_OpenFOAMLib* lib)
{
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    int code = 0;
    // Error tokens are reported and also returned, so callers test the code the same way for every
    // token.
    vdm_OpenFOAMLibioGetToken(lib->io, &code, message);
    if (code == VDM_OPENFOAM_TOKEN_ERROR)
        Report(lib, SYS_ERROR_FILE, message);
    return code;
}

void vdm_OpenFOAMLib_ReadRegions(vdm_OpenFOAMLib* lib)
{
    char path[VDM_OPENFOAMLIB_PATH];
    // Without a readable constant/regionProperties the case stays single-region and the regions
    // dictionary is not created.
    if (vsy_PathJoin(lib->casedir, "constant/regionProperties", path, sizeof path) != 0)
        return;
    int format = 0, status = 0;
    float version = 0.0f;
    char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioOpenHeader(lib->io, nullptr, path, &format, &version, cls, object, note, &offset, &unread,
                                &status, lib->casedirfs);
    if (status != 0) {
        vdm_OpenFOAMLibioClose(lib->io);
        return;
    }
    // The case's own constant/polyMesh is remembered so MeshDirectory can tell it apart from the
    // mesh directories of the regions.
    if (vsy_PathJoin(lib->casedir, "constant/polyMesh", lib->regionmeshdir, sizeof lib->regionmeshdir) != 0)
        lib->regionmeshdir[0] = '\0';
    lib->multiregion = 1;
    if (!lib->regions)
        lib->regions = vsy_IntDictBegin();
    int mode = 0; // 1 fluid, 2 solid
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    char word[VDM_OPENFOAMLIBIO_WORD];
    // The lib->regions condition ends the loop at once when the dictionary could not be created.
    for (int code = 0; lib->regions;) {
        vdm_OpenFOAMLibioGetToken(lib->io, &code, message);
        if (code == VDM_OPENFOAM_TOKEN_END || code == VDM_OPENFOAM_TOKEN_ERROR)
            break;
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            continue;
        vdm_OpenFOAMLibioGetWord(lib->io, word);
        // Both the keyword and the short form switch the mode; words before either keyword are
        // ignored.
        if (std::strcmp(word, "fluidRegionNames") == 0 || std::strcmp(word, "fluid") == 0) {
            mode = 1;
        } else if (std::strcmp(word, "solidRegionNames") == 0 || std::strcmp(word, "solid") == 0) {
            mode = 2;
        } else if (mode != 0 && lib->regioncounter < INT_MAX) {
            const int n = ++lib->regioncounter;
            vsy_IntDictInsert(lib->regions, word, mode == 1 ? n : -n);
        }
    }
    vdm_OpenFOAMLibioClose(lib->io);
}

// Scans files first and subdirectories second, so a mesh directory's slots are filled before any
// deeper scan; the first nonzero code ends the scan and is returned.
int vdm_OpenFOAMLib_ScanDirectory(vdm_OpenFOAMLib* lib, const char* directory, const char* region, int processor,
                                  int timeflag, float time, int meshflag, const char* meshdir, int depth, int kind)
{
    vdm_OpenFOAMLibMeshDir* mesh = nullptr;
    if (meshflag) {
        // The record is made even when the directory holds no mesh files, so every polyMesh path
        // met in the tree appears in meshdirs.
        mesh = MeshDirectory(lib, directory);
        if (!mesh)
            return Report(lib, SYS_ERROR_MEMORY, "Creation Failure");
    }
    const ScanContext here = {region, processor, timeflag, time, meshflag, meshdir, kind};

    int count = 0;
    char** names = nullptr;
    vsy_DirList(directory, 0, &count, &names);
    int code = 0;
    for (int i = 0; i < count && code == 0; ++i)
        code = ScanFile(lib, directory, names[i], here, mesh);
    vsy_ArgvFree(count, names);
    if (code != 0)
        return code;

    count = 0;
    names = nullptr;
    vsy_DirList(directory, 1, &count, &names);
    for (int i = 0; i < count && code == 0; ++i) {
        const char* name = names[i];
        // Directories whose names contain these words are skipped together with everything below
        // them.
        if (Contains(name, "cellShapeControlMesh") || Contains(name, "tetDualMesh") ||
            Contains(name, "backgroundMeshDecomposition"))
            continue;
        ScanContext child = here;
        // A polyMesh directory marks only its own files; its subdirectories do not inherit the
        // flag.
        child.meshflag = 0;
        if (Contains(name, "cloudTracks"))
            child.kind = VDM_OPENFOAMLIB_KIND_TRACKS;
        const int number = ProcessorNumber(name);
        float value = 0.0f;
        const int isTime = vdm_OpenFOAMLib_IsNumber(name, &value);
        // At the case root only constant, processor and numeric time directories are scanned.
        if (depth == 0 && !(std::strcmp(name, "constant") == 0 || number >= 0 || isTime))
            continue; // system, postProcessing and the like
        if (std::strlen(directory) + std::strlen(name) >= VDM_OPENFOAMLIB_PATH) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(ApiName(lib), SYS_ERROR_FILE, "Maximum path length exceeded= %s/%s", directory, name);
            code = SYS_ERROR_FILE;
            break;
        }
        char path[VDM_OPENFOAMLIB_PATH];
        // path lives until the recursive call returns, so passing it as meshdir does not outlive
        // the buffer.
        vsy_PathJoin(directory, name, path, sizeof path);
        int regionflag = 0;
        if (number >= 0) {
            child.processor = number;
            // The highest processor number is tracked even when the domain is not scanned, so
            // counting domains needs no descent.
            if (number > lib->maxprocessor)
                lib->maxprocessor = number;
            if (lib->countdomains)
                continue;
            // A positive lib->domain selects one domain, numbered from 1: domain 3 scans only
            // processor2.
            if (lib->domain > 0 && number != lib->domain - 1)
                continue;
        } else if (std::strcmp(name, "polyMesh") == 0) {
            child.meshflag = 1;
            child.meshdir = path;
        } else if (std::strcmp(name, "lagrangian") == 0) {
            child.kind = VDM_OPENFOAMLIB_KIND_LAGRANGIAN;
        } else if (lib->regions && (vsy_IntDictLookup(lib->regions, name, &regionflag), regionflag != 0)) {
            child.region = name;
        } else if (isTime) {
            child.timeflag = 1;
            child.time = value;
        }
        code = vdm_OpenFOAMLib_ScanDirectory(lib, path, child.region, child.processor, child.timeflag, child.time,
                                             child.meshflag, child.meshdir, depth + 1, child.kind);
    }
    vsy_ArgvFree(count, names);
    return code;
}

int vdm_OpenFOAMLib_OpenCase(vdm_OpenFOAMLib* lib, int countonly)
{
    // controlDict and the case directory.
    char slashed[VDM_OPENFOAMLIB_PATH];
    // A copy with forward slashes is used only to detect a doubled system directory; lib->path
    // itself is left as given.
    CopyText(slashed, lib->path, sizeof slashed);
    vsy_StringReplaceChar(slashed, '\\', '/');
    const bool doubled = std::strstr(slashed, "system/system/controlDict") != nullptr;

    int format = 0, status = 0;
    float version = 0.0f;
    char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
    std::int64_t offset = 0, unread = 0;
    CopyText(lib->curfile, lib->path, sizeof lib->curfile);
    vdm_OpenFOAMLibioOpenHeader(lib->io, nullptr, lib->path, &format, &version, cls, object, note, &offset, &unread,
                                &status, "");
    vdm_OpenFOAMLibioClose(lib->io);
    if (status != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(ApiName(lib), SYS_ERROR_FILE, "Invalid %s file", lib->path);
        return SYS_ERROR_FILE;
    }
    // The byte order is left undecided here.
    lib->byteorder = -1;
    vsy_StringUpper(object);
    // The object is compared upper-case and as a substring, so any object containing "controldict"
    // in any case passes along with the dictionary class.
    if (std::strcmp(cls, "dictionary") != 0 || !std::strstr(object, "CONTROLDICT"))
        return Report(lib, SYS_ERROR_FORMAT, "Invalid controlDict file");
    char text[VIS_GPROP_TEXT];
    vsy_StringFormat(text, sizeof text, "%f", static_cast<double>(version));
    vis_GPropSetValuec(lib->gprop, 6, text);

    CopyText(lib->scratch, lib->path, sizeof lib->scratch);
    // The first cut removes controlDict and the second the system directory:
    // "/data/case/system/controlDict" gives "/data/case", and "system/controlDict" falls back to
    // ".".
    if (!CutLast(lib->scratch))
        return Report(lib, SYS_ERROR_FILE, "System directory");
    if (!CutLast(lib->scratch))
        CopyText(lib->scratch, ".", sizeof lib->scratch);
    else if (doubled && !CutLast(lib->scratch))
        CopyText(lib->scratch, ".", sizeof lib->scratch);
    // A case at the root of the file system.
    if (lib->scratch[0] == '\0')
        CopyText(lib->scratch, "/", sizeof lib->scratch);
    CopyText(lib->casedir, lib->scratch, sizeof lib->casedir);
    // The folder as the system gives it: on Linux a backslash is part of a name, and turned
    // into a separator it would name another folder.
    CopyText(lib->casedirfs, lib->casedir, sizeof lib->casedirfs);

    // Regions, then the tree.
    vdm_OpenFOAMLib_ReadRegions(lib);
    // The tables are created only once; a repeated open adds to the tables already present.
    if (!lib->files)
        lib->files = vsy_DictionaryBegin();
    if (!lib->meshdirs)
        lib->meshdirs = vsy_DictionaryBegin();
    if (!lib->files || !lib->meshdirs)
        return Report(lib, SYS_ERROR_MEMORY, "Creation Failure");
    // Reset before the scan so a case without processor directories ends with numprocessors 0.
    lib->maxprocessor = -1;
    if (const int code =
            vdm_OpenFOAMLib_ScanDirectory(lib, lib->casedir, kDefaultRegion, -1, 0, 0.0f, 0, "", 0, 0))
        return code;
    // countonly leaves numprocessors unset and reads neither times, mesh nor results; only
    // maxprocessor and the file tables are filled.
    if (countonly)
        return 0;
    // Processor numbers start at 0, so the highest one plus one is the number of domains.
    lib->numprocessors = lib->maxprocessor + 1;

    // The times and remesh sub-libraries, the model, then the results.
    if (const int code = vdm_OpenFOAMLib_FindTimes(lib))
        return code;
    if (const int code = vdm_OpenFOAMLib_ReadMesh(lib))
        return code;
    // The dataset count is taken after the mesh is read and before results are looked for.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    lib->phase = VDM_OPENFOAMLIB_PHASE_MESH;
    lib->curfile[0] = '\0';
    lib->phase = VDM_OPENFOAMLIB_PHASE_READY;
    if (const int code = vdm_OpenFOAMLib_FindResults(lib))
        return code;
    if (const int code = vdm_OpenFOAMLib_DefResults(lib))
        return code;
    // Cleared so later error reports do not name the last file the results pass read.
    lib->curfile[0] = '\0';
    return vdm_OpenFOAMLib_ListRemesh(lib);
}
