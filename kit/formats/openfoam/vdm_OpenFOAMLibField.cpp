// The fields of the OpenFOAM library: the states of the time directories, the grouping of
// the field files of all processors into one result record per field and state, the result
// datasets, and the values read into them on request (internal fields of cells and points,
// boundary values of the patches' face elements, particle clouds and moved points).
//
// No value lands outside its dataset: every entity a file names is checked against the
// numbering of its mesh and every position against the dataset's length.
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibList.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_RegExp.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name under which the read path reports its format and memory errors; FindResults and
// DefResults report under their own names instead.
const char* const kRead = "vdm_OpenFOAMLibReadDataset";

// Location codes shared by FieldClass.location and a record's kind. DefResults makes element
// results for kAtCells and node results for kAtPoints, and treats any other kind as particles.
enum { kAtPoints = 1, kAtCells = 4, kAtParticles = 13 };

// Binary field values are read in blocks of this many entities; particle rows in blocks of
// this many rows.
const int kValueBlock = 100000;
// Particle blocks bound the stack arrays in ReadCloudValues: 300 rows of up to 3 components, so
// 900 doubles and 900 floats.
const int kParticleBlock = 300;

// The field classes that take part, by the kind of directory they lie in.
struct FieldClass
{
    // Compared exactly, case included, with the class named in the file's header.
    const char* cls;
    bool cloud;     // under a "lagrangian" or "cloudTracks" directory
    int location;   // 4 cells, 1 points, 13 particles
    // Goes into the record key and the dataset's component count; 6 also makes Store reorder the
    // tensor components.
    int components;
    bool real;      // false: integer values
};

// A file matches an entry only when both its class name and its cloud flag agree, so a class name
// is counted separately for each kind of directory. A file whose class is not listed here gets no
// record in FindResults.
const FieldClass kClasses[] = {
    {"volScalarField", false, kAtCells, 1, true},      {"volVectorField", false, kAtCells, 3, true},
    {"volSymmTensorField", false, kAtCells, 6, true},  {"pointScalarField", false, kAtPoints, 1, true},
    {"pointVectorField", false, kAtPoints, 3, true},   {"scalarField", true, kAtParticles, 1, true},
    {"vectorField", true, kAtParticles, 3, true},      {"labelField", true, kAtParticles, 1, false},
    {"Cloud<passiveParticle>", true, kAtParticles, 3, true},
};

// Any file kind other than a plain field counts as a cloud. The first entry that matches both
// cloud flag and class wins; nullptr means the file is not a result.
const FieldClass* ClassOf(const vdm_OpenFOAMLibFile* file)
{
    const bool cloud = file->kind != VDM_OPENFOAMLIB_KIND_FIELD;
    for (const FieldClass& c : kClasses)
        if (c.cloud == cloud && std::strcmp(c.cls, file->cls) == 0)
            return &c;
    return nullptr;
}

int Next(vdm_OpenFOAMLib* lib)
{
    return vdm_OpenFOAMLib_NextToken(lib);
}

// Setting lib->ierr makes later steps that check it stop; the returned code lets callers pass the
// failure straight up.
int MemoryFailure(vdm_OpenFOAMLib* lib, const char* name)
{
    lib->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
    return SYS_ERROR_MEMORY;
}

// The format takes exactly one %s, filled with the file's path.
int InvalidFile(vdm_OpenFOAMLib* lib, const char* format, const vdm_OpenFOAMLibFile* file)
{
    lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, format, file->path);
    return SYS_ERROR_FORMAT;
}

// A file that does not read as it should: a token error has been reported already, else
// "Invalid file %s".
int Malformed(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    // When lib->ierr is already set, the tokenizer has reported, so no second report is made and
    // its code is returned unchanged.
    return lib->ierr ? lib->ierr : InvalidFile(lib, "Invalid file %s", file);
}

// The next key of a dictionary (the semicolons between entries passed over): 0 with the
// key, -1 at the dictionary's "}", or the code reported.
int NextKey(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, char* key)
{
    // Repeats only to pass semicolons. A word is copied into key, which must hold
    // VDM_OPENFOAMLIBIO_WORD bytes. Any other token, the end of input included, is malformed.
    // Callers test the result as a boolean: -1 ends their loop with 0, and any other nonzero value
    // is returned.
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RBRACE)
            return -1;
        if (code == VDM_OPENFOAM_TOKEN_SEMICOLON)
            continue;
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            return Malformed(lib, file);
        vdm_OpenFOAMLibioGetWord(lib->io, key);
        return 0;
    }
}

// Compares without regard to case by upper-casing a copy truncated to VDM_OPENFOAMLIB_TEXT bytes,
// so upper must already be upper case. Example: "Time" becomes "TIME" and matches.
bool Upper(const char* text, const char* upper)
{
    char buffer[VDM_OPENFOAMLIB_TEXT];
    vsy_StringCopyN(text, buffer, static_cast<int>(sizeof buffer));
    vsy_StringUpper(buffer);
    return std::strcmp(buffer, upper) == 0;
}

int TimePosition(const vdm_OpenFOAMLib* lib, float time)
{
    return vdm_OpenFOAMLib_TimePosition(lib, time);
}

// The files of the case in path order.
vdm_OpenFOAMLibFile** SortedFiles(vdm_OpenFOAMLib* lib, int* n)
{
    // The array is allocated for the caller, which releases it with vsy_Free, as FindResults does.
    return reinterpret_cast<vdm_OpenFOAMLibFile**>(vdm_OpenFOAMLib_SortedValues(lib->files, n));
}

// The index entry of a time's "uniform/time" dictionary; -1 when it has none.
int ReadIndex(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    // Scans the whole dictionary for the word "index" and takes the word after it. Every other
    // word is cleared and passed over. If the token after "index" is not a word, the scan goes on.
    // Example: "index 42;" gives 42. The io is closed on each path once it has been opened.
    if (!vdm_OpenFOAMLib_OpenData(lib, file))
        return -1;
    int index = -1;
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_END || code == VDM_OPENFOAM_TOKEN_ERROR)
            break;
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            continue;
        const bool key = std::strcmp(lib->io->word, "index") == 0;
        vdm_OpenFOAMLibioClearWord(lib->io);
        if (key && Next(lib) == VDM_OPENFOAM_TOKEN_WORD) {
            int value = -1;
            // Keeping the value below INT_MAX lets FindResults add 1 for the state number without
            // overflow.
            if (std::sscanf(lib->io->word, "%d", &value) == 1 && value >= 0 && value < INT_MAX)
                index = value;
            vdm_OpenFOAMLibioClearWord(lib->io);
            break;
        }
    }
    vdm_OpenFOAMLibioClose(lib->io);
    return index;
}

// The complete meshes (points, faces and owner) that field files may use, by processor:
// those of processor p (-1 outside processor directories) are dirs[start[p+1] ..
// start[p+2]-1], in path order.
struct MeshIndex
{
    // Bucket 0 holds processor -1 and bucket p+1 holds processor p. start has buckets+1 entries,
    // so start[b+1] is always the end of bucket b.
    int buckets = 0;
    int* start = nullptr;
    vdm_OpenFOAMLibMeshDir** dirs = nullptr;
};

void FreeIndex(MeshIndex& index)
{
    vsy_Free(index.start);
    vsy_Free(index.dirs);
    index = MeshIndex();
}

bool BuildIndex(vdm_OpenFOAMLib* lib, MeshIndex& index)
{
    int n = 0;
    vdm_OpenFOAMLibMeshDir** sorted =
        reinterpret_cast<vdm_OpenFOAMLibMeshDir**>(vdm_OpenFOAMLib_SortedValues(lib->meshdirs, &n));
    // Example: maxprocessor 3 gives 5 buckets, for processors -1, 0, 1, 2 and 3. A negative
    // maxprocessor still gives the two buckets for -1 and 0.
    index.buckets = (lib->maxprocessor > 0 ? lib->maxprocessor : 0) + 2;
    index.start = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(index.buckets) + 1, sizeof(int)));
    // At least one slot, so a case without meshes still allocates and the index builds empty.
    index.dirs = static_cast<vdm_OpenFOAMLibMeshDir**>(vsy_MallocArray(n > 0 ? n : 1, sizeof(void*)));
    // On any failure all three arrays are freed and the index is reset to empty, so FreeIndex
    // afterwards does no harm.
    if (!sorted || !index.start || !index.dirs) {
        vsy_Free(sorted);
        FreeIndex(index);
        return false;
    }
    // The same predicate is used for counting and for filling, so every directory counted gets a
    // slot. A directory is usable only with points, faces and owner, only if it is not a region
    // mesh of a multiregion case, and only if its processor falls in a bucket.
    auto usable = [&](const vdm_OpenFOAMLibMeshDir* dir) {
        // A time directory with moved points only keeps the numbering of the mesh before it.
        return dir->points && dir->faces && dir->owner && !(lib->multiregion && dir->regionmesh) &&
               dir->points->processor + 1 >= 0 && dir->points->processor + 1 < index.buckets;
    };
    // Counting sort. Each directory is counted in start[bucket+1], and the prefix sums then make
    // start[bucket] its bucket's first slot.
    vsy_IntZero(index.start, static_cast<std::int64_t>(index.buckets) + 1);
    for (int i = 0; i < n; ++i)
        if (usable(sorted[i]))
            ++index.start[sorted[i]->points->processor + 2];
    for (int b = 1; b <= index.buckets; ++b)
        index.start[b] += index.start[b - 1];
    // Fill by advancing start[bucket]. Because the sorted input is walked in order, each bucket
    // keeps path order. Example: counts 1 and 2 give start [0,1,3]; after filling it is [1,3,3],
    // and the shift below restores [0,1,3].
    for (int i = 0; i < n; ++i)
        if (usable(sorted[i]))
            index.dirs[index.start[sorted[i]->points->processor + 1]++] = sorted[i];
    // The fill moved every start one bucket on: back.
    for (int b = index.buckets; b > 0; --b)
        index.start[b] = index.start[b - 1];
    index.start[0] = 0;
    vsy_Free(sorted);
    return true;
}

// The mesh directory whose numbering a field file uses: one of its processor and region
// read at or before its time (a mesh outside time directories unless the model comes from a
// time directory), the latest of them.
vdm_OpenFOAMLibMeshDir* FieldMesh(vdm_OpenFOAMLib* lib, const MeshIndex& index, const vdm_OpenFOAMLibFile* file)
{
    // A processor outside the index gives nullptr, and FindResults then skips the file.
    const int bucket = file->processor + 1;
    if (bucket < 0 || bucket >= index.buckets)
        return nullptr;
    vdm_OpenFOAMLibMeshDir* best = nullptr;
    bool bestTimed = false;
    float bestTime = 0;
    // Only the file's own processor bucket is searched; directories of other regions are passed
    // over.
    for (int i = index.start[bucket]; i < index.start[bucket + 1]; ++i) {
        vdm_OpenFOAMLibMeshDir* dir = index.dirs[i];
        const vdm_OpenFOAMLibFile* points = dir->points;
        if (std::strcmp(points->region, file->region) != 0)
            continue;
        // Among meshes in time directories, the latest time not after the file wins; on equal
        // times the earlier in path order stays, because the test is strict. Example: meshes at
        // 0.5 and 1.0 with a file at 0.7 give the 0.5 mesh.
        if (points->timeflag) {
            if (points->time > file->time)
                continue;
            if (!best || !bestTimed || points->time > bestTime) {
                best = dir;
                bestTimed = true;
                bestTime = points->time;
            }
        } else if (!lib->meshintime && !best) {
            best = dir;
        }
    }
    return best;
}

// The result record of a key in a time's dictionary, made on first use.
vdm_OpenFOAMLibGroup* Record(vsy_Dictionary* dict, const char* key, const char* name, int state, int location,
                             int components, float time, int track)
{
    // Files of every processor with the same key share one record, so a field of a decomposed case
    // is one record per state. A new record is ended again if inserting it fails, and nullptr is
    // returned, which callers report as a memory failure.
    void* found = nullptr;
    vsy_DictionaryLookup(dict, key, &found);
    if (found)
        return static_cast<vdm_OpenFOAMLibGroup*>(found);
    vdm_OpenFOAMLibGroup* record = vdm_OpenFOAMLibGroupBegin();
    if (!record)
        return nullptr;
    vdm_OpenFOAMLibGroupDef(record, name, state, location, components, time, track);
    vsy_DictionaryInsert(dict, key, record);
    if (vsy_ObjectError(dict)) {
        vdm_OpenFOAMLibGroupEnd(record);
        return nullptr;
    }
    return record;
}

void EndRecord(void* record)
{
    vdm_OpenFOAMLibGroupEnd(static_cast<vdm_OpenFOAMLibGroup*>(record));
}

// Ends every record in the dictionary, then the dictionary itself. Used for the entries of
// lib->states and for dictionaries that FindResults could not hand over.
void EndStateDictionary(void* object)
{
    vsy_Dictionary* dict = static_cast<vsy_Dictionary*>(object);
    vsy_DictionaryForEach(dict, EndRecord);
    vsy_DictionaryEnd(dict);
}

// The library that holds the states of a time: the remesh sub-library of the latest remesh
// time at or before it, else the library itself.
vdm_OpenFOAMLib* TimeLibrary(vdm_OpenFOAMLib* lib, float time)
{
    // Walks all remesh datasets in their stored order, and the last whose sub-library's meshtime
    // is at or before the time is kept. Example: sub-libraries at 1 and 2 with time 1.5 give the
    // first. A dataset without a library object is passed over.
    vdm_OpenFOAMLib* holder = lib;
    for (int i = 0; i < lib->numremesh; ++i) {
        void* object = nullptr;
        vdm_DatasetGetLibObject(lib->remeshdatasets[i], &object);
        vdm_OpenFOAMLib* sub = static_cast<vdm_OpenFOAMLib*>(object);
        if (sub && sub->meshtime <= time)
            holder = sub;
    }
    return holder;
}

// ---------------------------------------------------------------------------------------
// Particle counts.

struct ParticleCounts
{
    // For processor p, offsets[p] is the first dataset row and offsets[p+1]-offsets[p] is its row
    // count.
    int nproc;
    int* offsets; // nproc + 1 prefix sums
};

void EndCounts(void* object)
{
    ParticleCounts* counts = static_cast<ParticleCounts*>(object);
    vsy_Free(counts->offsets);
    vsy_Free(counts);
}

// The key holds the float's bit pattern, so two times meet only when their bits are equal. The
// track flag keeps field and track records of one time apart.
void CountsKey(float time, int track, int key[2])
{
    std::memcpy(&key[0], &time, sizeof(float));
    key[1] = track;
}

// The bytes of a file on disk; -1 when unknown.
std::int64_t FileBytes(const char* path)
{
    // Also gives -1 when seeking or ftell fails.
    std::FILE* f = vsy_FileOpen(path, "rb");
    if (!f)
        return -1;
    std::int64_t size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = static_cast<std::int64_t>(std::ftell(f));
    std::fclose(f);
    return size;
}

// The first word of a particle file: its particle count; -1 when it has none. A list of
// values cannot hold more particles than the file has bytes (a compressed file: than it
// inflates to at most); a uniform list, one value for all, at most 2^24.
int ParticleCount(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    // The word after the count decides the bound. An ASCII "{" is a uniform list and keeps 2^24. A
    // "(" list or a binary file is bounded by the file size, and an unknown size gives a bound of
    // 0, so only a count of 0 passes. Example: a 500-byte file claiming 1000 particles gives -1.
    if (!vdm_OpenFOAMLib_OpenData(lib, file))
        return -1;
    int count = -1;
    std::int64_t value = -1;
    if (Next(lib) == VDM_OPENFOAM_TOKEN_WORD && vdm_OpenFOAMLib_WordLabel(lib, &value) && value >= 0) {
        const int next = Next(lib);
        std::int64_t bound = 1 << 24;
        if (next != VDM_OPENFOAM_TOKEN_LBRACE || vdm_OpenFOAMLib_Binary(lib)) {
            const std::size_t len = std::strlen(file->path);
            const bool gz = len > 3 && std::strcmp(file->path + len - 3, ".gz") == 0;
            const std::int64_t bytes = FileBytes(file->path);
            // Example: a 500-byte ".gz" file allows up to 516000 particles.
            bound = bytes < 0 ? 0 : gz ? bytes * 1032 : bytes;
        }
        if (value <= bound)
            count = static_cast<int>(value);
    }
    vdm_OpenFOAMLibioClose(lib->io);
    return count;
}

// Counts the particles of a record's files by processor; the total, or -1 on failure.
int CountParticles(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibGroup* record)
{
    // nproc is at least 1. A file outside processor directories goes to slot 0. A file whose count
    // fails, or whose processor is at or beyond nproc, adds nothing. A second file of the same
    // processor overwrites the first.
    const int nproc = lib->numprocessors > 1 ? lib->numprocessors : 1;
    ParticleCounts* counts = static_cast<ParticleCounts*>(vsy_Malloc(sizeof(ParticleCounts)));
    int* offsets = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(nproc) + 1, sizeof(int)));
    if (!counts || !offsets) {
        vsy_Free(counts);
        vsy_Free(offsets);
        return -1;
    }
    vsy_IntZero(offsets, static_cast<std::int64_t>(nproc) + 1);
    vdm_OpenFOAMLibGroupInitIter(record);
    for (void* member = nullptr;;) {
        vdm_OpenFOAMLibGroupNextIter(record, &member);
        if (!member)
            break;
        const vdm_OpenFOAMLibFile* file = static_cast<const vdm_OpenFOAMLibFile*>(member);
        const int p = file->processor < 0 ? 0 : file->processor;
        const int n = ParticleCount(lib, file);
        if (p < nproc && n >= 0)
            offsets[p + 1] = n;
    }
    // Prefix sums, each clamped at INT_MAX. Example: processor counts 10, 0 and 5 give offsets
    // [0,10,10,15] and a total of 15.
    std::int64_t total = 0;
    for (int p = 1; p <= nproc; ++p) {
        total += offsets[p];
        if (total > INT_MAX)
            total = INT_MAX;
        offsets[p] = static_cast<int>(total);
    }
    counts->nproc = nproc;
    counts->offsets = offsets;
    // Both tables are made on first use and keyed by the two ints of CountsKey.
    if (!lib->particleoffsets) {
        lib->particleoffsets = vsy_VHashTableBegin();
        if (lib->particleoffsets)
            vsy_VHashTableDef(lib->particleoffsets, 2, 16);
    }
    if (!lib->particletotals) {
        lib->particletotals = vsy_IntVHashBegin();
        if (lib->particletotals)
            vsy_IntVHashDef(lib->particletotals, 2, 16);
    }
    if (!lib->particleoffsets || !lib->particletotals) {
        EndCounts(counts);
        return -1;
    }
    // Every record of one time and track shares this entry. Earlier counts are freed and replaced,
    // so the entry always holds the counts of the record counted last.
    int key[2];
    CountsKey(record->time, record->flag, key);
    void* earlier = nullptr;
    vsy_VHashTableLookup(lib->particleoffsets, key, &earlier);
    if (earlier) {
        vsy_VHashTableRemove(lib->particleoffsets, key);
        EndCounts(earlier);
    }
    vsy_VHashTableInsert(lib->particleoffsets, key, counts);
    vsy_IntVHashInsert(lib->particletotals, key, static_cast<int>(total));
    // On a failed insert, the entry is removed before counts is freed, so the table never points
    // at freed memory.
    if (vsy_ObjectError(lib->particleoffsets) || vsy_ObjectError(lib->particletotals)) {
        vsy_VHashTableRemove(lib->particleoffsets, key);
        EndCounts(counts);
        return -1;
    }
    return static_cast<int>(total);
}

// ---------------------------------------------------------------------------------------
// Values.

// Where the values of a list go: entity i of the list -> a 1-based entity of the dataset
// (0: not stored).
struct Target
{
    // Each entry is the 1-based dataset entity of list position i; a value below 1 stores nothing.
    vsy_IntVec* ids = nullptr;  // cells or points of a mesh (0-based)
    int count = 0;              // entities the list may address
    vis_IdTran* set = nullptr;  // or the elements of a face-element set
    vis_IdTran* merge = nullptr; // points: the node merge map
    // false: values are read, so the tokens are consumed, but nothing is stored. Used for sets
    // whose patchflag is 0.
    bool store = true;
    // Or the values kept by position (count x components, as the file gives them) with a
    // mark for each position given, to be stored into several sets.
    double* capture = nullptr;
    unsigned char* given = nullptr;
};

// Order of lookup: the face-element set by 1-based position first, else the mesh numbering, then
// the merge map when there is one. Example: i=4 with ids[4]=17 and merge mapping 17 to 9 gives 9.
// Positions outside 0..count-1 give 0.
int EntityOf(const Target& t, std::int64_t i)
{
    if (!t.store || i < 0 || i >= t.count)
        return 0;
    int e = 0;
    if (t.set) {
        vis_IdTranGetId(t.set, static_cast<int>(i) + 1, &e);
        return e;
    }
    vsy_IntVecGet(t.ids, static_cast<int>(i), &e);
    if (t.merge && e > 0) {
        int merged = 0;
        vis_IdTranGetId(t.merge, e, &merged);
        e = merged;
    }
    return e;
}

// The dataset's buffer.
struct Values
{
    // length counts scalars, that is entities times components, as vdm_DatasetInq reports it;
    // Store compares positions against it.
    void* buffer = nullptr;
    std::int64_t length = 0;
    int datatype = SYS_FLOAT;
    int components = 1;
};

// Put, defined first, calls Store.
void Store(const Values& v, int e, const double* x);

// Value i of a list goes to its entity, or is kept by position.
void Put(const Values& v, const Target& t, std::int64_t i, const double* x)
{
    // Positions at or beyond count are dropped. given marks what the file set, so that positions
    // it did not give never overwrite a set's values later.
    if (t.capture) {
        if (i >= 0 && i < t.count) {
            std::memcpy(t.capture + i * v.components, x, static_cast<std::size_t>(v.components) * sizeof(double));
            t.given[i] = 1;
        }
        return;
    }
    Store(v, EntityOf(t, i), x);
}

// Stores the components of entity e (1-based); symmetric tensors come in the order xx, xy,
// xz, yy, yz, zz and are stored as xx, yy, zz, xy, yz, xz.
void Store(const Values& v, int e, const double* x)
{
    // kSymm[k] is the buffer slot of file component k. Example: file xy (k=1) goes to slot 3, and
    // yy (k=3) goes to slot 1.
    static const int kSymm[6] = {0, 3, 5, 1, 4, 2};
    if (e < 1)
        return;
    // Example: e=3 with 3 components starts at 6 and is stored only if 9 does not exceed length.
    const std::int64_t at = (static_cast<std::int64_t>(e) - 1) * v.components;
    if (at + v.components > v.length)
        return;
    for (int k = 0; k < v.components; ++k) {
        const std::int64_t p = at + (v.components == 6 ? kSymm[k] : k);
        // Integer buffers take the value truncated toward zero; any datatype other than double or
        // integer is written as float.
        if (v.datatype == SYS_DOUBLE)
            static_cast<double*>(v.buffer)[p] = x[k];
        else if (v.datatype == SYS_INTEGER)
            static_cast<int*>(v.buffer)[p] = static_cast<int>(x[k]);
        else
            static_cast<float*>(v.buffer)[p] = static_cast<float>(x[k]);
    }
}

// Values first .. first+m-1 of a binary list (m x components, as read) to their entities,
// as Put would put them one by one. Lists of a mesh's cells or points without merged nodes
// look their entities up in the numbering directly.
template <typename Real> void PutBlock(const Values& v, const Target& t, std::int64_t first, int m, const Real* raw)
{
    const int n = v.components;
    double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The slow path is taken for captures, skipped lists, sets, merged nodes, a missing numbering,
    // a numbering whose first index is not 0, or more than 9 components (the size of x).
    if (t.capture || !t.store || t.set || t.merge || !t.ids || t.ids->first != 0 || n > 9) {
        for (int i = 0; i < m; ++i) {
            for (int k = 0; k < n; ++k)
                x[k] = raw[static_cast<std::int64_t>(i) * n + k];
            Put(v, t, first + i, x);
        }
        return;
    }
    // Entities the numbering holds (beyond them EntityOf finds 0 and nothing is stored).
    int highest = -1;
    // end is clamped to count and to the numbering's highest index plus 1, so ids[i] stays inside
    // the vector. Example: first 100000 and m 100000 with count 150000 stop at 150000.
    vsy_IntVecMaxIndex(t.ids, &highest);
    const int* ids = vsy_IntVecPtr(t.ids);
    std::int64_t end = first + m;
    end = std::min<std::int64_t>(end, t.count);
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(highest) + 1);
    // Without a pointer to the numbering, the block stores nothing.
    if (!ids)
        return;
    // Symmetric tensors go through Store for the reordering, and double or integer buffers go
    // through Store for the conversion.
    if (v.datatype == SYS_FLOAT && n != 6) {
        // Single precision in file order: straight into the buffer.
        float* out = static_cast<float*>(v.buffer);
        for (std::int64_t i = first; i < end; ++i) {
            const int e = ids[i];
            const std::int64_t at = (static_cast<std::int64_t>(e) - 1) * n;
            if (e < 1 || at + n > v.length)
                continue;
            const Real* from = raw + (i - first) * n;
            for (int k = 0; k < n; ++k)
                out[at + k] = static_cast<float>(from[k]);
        }
        return;
    }
    for (std::int64_t i = first; i < end; ++i) {
        const Real* from = raw + (i - first) * n;
        for (int k = 0; k < n; ++k)
            x[k] = from[k];
        Store(v, ids[i], x);
    }
}

// n words (one component) or "(" n words ")" into x; false when malformed.
bool ReadTuple(vdm_OpenFOAMLib* lib, int n, double* x)
{
    // A single component has no parentheses. ReadFieldValues pushes a "(" back with pending so
    // that this call reads it again.
    if (n > 1 && Next(lib) != VDM_OPENFOAM_TOKEN_LPAREN)
        return false;
    for (int k = 0; k < n; ++k)
        if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordReal(lib, &x[k]))
            return false;
    return n == 1 || Next(lib) == VDM_OPENFOAM_TOKEN_RPAREN;
}

// The value list after a keyword: "uniform" and one value for every entity, or
// "nonuniform" and a list of values. 0, or the code reported.
int ReadFieldValues(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, const Values& v, const Target& t)
{
    double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int n = v.components;
    if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
        return Malformed(lib, file);
    char word[VDM_OPENFOAMLIBIO_WORD];
    vdm_OpenFOAMLibioGetWord(lib->io, word);
    // A uniform value is put at every position 0..count-1 of the target; in capture mode this
    // marks every position as given.
    if (std::strcmp(word, "uniform") == 0) {
        if (!ReadTuple(lib, n, x))
            return Malformed(lib, file);
        for (std::int64_t i = 0; i < t.count; ++i)
            Put(v, t, i, x);
        return 0;
    }
    if (std::strcmp(word, "nonuniform") != 0)
        return InvalidFile(lib, "Invalid file %s", file);

    // [List <type>] count ( values )
    int code = Next(lib);
    // Optional "List<type>". The tokenizer may deliver "scalar>" as one word, whose '>' is
    // stripped, or a separate ">". The type must match the components, and an unknown type gives
    // 0, which never matches.
    if (code == VDM_OPENFOAM_TOKEN_WORD && std::strcmp(lib->io->word, "List") == 0) {
        vdm_OpenFOAMLibioClearWord(lib->io);
        if (Next(lib) != VDM_OPENFOAM_TOKEN_LANGLE || Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
            return Malformed(lib, file);
        vdm_OpenFOAMLibioGetWord(lib->io, word);
        std::size_t len = std::strlen(word);
        if (len > 0 && word[len - 1] == '>')
            word[--len] = '\0';
        else if (Next(lib) != VDM_OPENFOAM_TOKEN_RANGLE)
            return Malformed(lib, file);
        const int listed = std::strcmp(word, "scalar") == 0       ? 1
                           : std::strcmp(word, "vector") == 0     ? 3
                           : std::strcmp(word, "symmTensor") == 0 ? 6
                                                                  : 0;
        if (listed != n)
            return InvalidFile(lib, "Invalid file %s", file);
        code = Next(lib);
    }
    std::int64_t count = -1;
    if (code != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordLabel(lib, &count) || count < 0)
        return Malformed(lib, file);
    if (count == 0)
        return 0;
    if (Next(lib) != VDM_OPENFOAM_TOKEN_LPAREN)
        return Malformed(lib, file);

    if (vdm_OpenFOAMLib_Binary(lib)) {
        // The io calls take an int count of scalars, so count times n must fit in an int.
        if (count > INT_MAX / n)
            return InvalidFile(lib, "Invalid file %s", file);
        // -1 means the width is not known yet. It is probed on the first binary list and kept in
        // lib for all later lists; 1 means float and 2 means double.
        if (lib->scalarwidth == -1)
            vdm_OpenFOAMLibioProbeWidth(lib->io, static_cast<int>(count * n), &lib->scalarwidth);
        if (lib->scalarwidth != 1 && lib->scalarwidth != 2)
            return InvalidFile(lib, "Invalid binary file %s", file);
        // Example: 250000 values are read in blocks of 100000, 100000 and 50000. The buffer holds
        // one block of n scalars per value.
        const std::int64_t block = count < kValueBlock ? count : kValueBlock;
        void* raw = vsy_MallocArray(block * n, lib->scalarwidth == 2 ? sizeof(double) : sizeof(float));
        if (!raw)
            return MemoryFailure(lib, kRead);
        int failed = 0;
        for (std::int64_t first = 0; first < count && !failed; first += block) {
            const int m = static_cast<int>(count - first < block ? count - first : block);
            int status = 0;
            if (lib->scalarwidth == 2)
                vdm_OpenFOAMLibioDatad(lib->io, "", m * n, static_cast<double*>(raw), &lib->byteorder, &status);
            else
                vdm_OpenFOAMLibioDataf(lib->io, "", m * n, static_cast<float*>(raw), &lib->byteorder, &status);
            if (status != 0) {
                failed = 1;
                break;
            }
            if (lib->scalarwidth == 2)
                PutBlock(v, t, first, m, static_cast<const double*>(raw));
            else
                PutBlock(v, t, first, m, static_cast<const float*>(raw));
        }
        vsy_Free(raw);
        // The raw buffer is freed before the closing ")" is checked, so a malformed list releases
        // it too.
        if (failed || Next(lib) != VDM_OPENFOAM_TOKEN_RPAREN)
            return Malformed(lib, file);
        return 0;
    }
    // i counts the values read. Values beyond count are still read, and Put drops them, so the
    // closing ")" is still found. For tuples, the "(" already read is pushed back for ReadTuple.
    for (std::int64_t i = 0;; ++i) {
        code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RPAREN)
            return 0;
        if (n > 1) {
            if (code != VDM_OPENFOAM_TOKEN_LPAREN)
                return Malformed(lib, file);
            lib->io->pending = VDM_OPENFOAM_TOKEN_LPAREN;
        } else if (code == VDM_OPENFOAM_TOKEN_WORD) {
            if (!vdm_OpenFOAMLib_WordReal(lib, &x[0]))
                return InvalidFile(lib, "Invalid file %s", file);
            Put(v, t, i, x);
            continue;
        } else {
            return Malformed(lib, file);
        }
        if (!ReadTuple(lib, n, x))
            return Malformed(lib, file);
        Put(v, t, i, x);
    }
}

// ---------------------------------------------------------------------------------------
// Time tables.

// The rows of a table file: "(" then rows "(" time value ")" or "(" time "(" values ")" ")"
// and ")"; the curve of them. Null when the file cannot be read.
vis_TCurve* ReadTableFile(vdm_OpenFOAMLib* lib, const char* path, int n)
{
    // A separate io, so the field file open in lib->io keeps its place while the table is read.
    vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
    if (!io)
        return nullptr;
    int format = 0, status = 0;
    float version = 0;
    char cls[VDM_OPENFOAMLIBIO_TEXT], object[VDM_OPENFOAMLIBIO_TEXT], note[VDM_OPENFOAMLIBIO_TEXT];
    std::int64_t offset = 0, unread = 0;
    vdm_OpenFOAMLibioOpenHeader(io, nullptr, path, &format, &version, cls, object, note, &offset, &unread, &status,
                                lib->casedirfs);
    vis_TCurve* curve = nullptr;
    double* xs = nullptr;
    double* ys = nullptr;
    int rows = 0, capacity = 0;
    bool ok = status == 0;
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    // The token's message is fetched and not used.
    auto token = [&]() {
        int code = 0;
        vdm_OpenFOAMLibioGetToken(io, &code, message);
        return code;
    };
    // The leading '+' is skipped before parsing, and the whole word must parse as a number or the
    // row fails.
    auto real = [&](double* value) {
        if (token() != VDM_OPENFOAM_TOKEN_WORD)
            return false;
        char word[VDM_OPENFOAMLIBIO_WORD];
        char* end = vdm_OpenFOAMLibioGetWord(io, word);
        const char* begin = word[0] == '+' ? word + 1 : word;
        const std::from_chars_result r = std::from_chars(begin, end, *value);
        return r.ec == std::errc() && r.ptr == end;
    };
    if (ok)
        ok = token() == VDM_OPENFOAM_TOKEN_LPAREN;
    while (ok) {
        const int code = token();
        if (code == VDM_OPENFOAM_TOKEN_RPAREN)
            break;
        if (code != VDM_OPENFOAM_TOKEN_LPAREN || rows == INT_MAX) {
            ok = false;
            break;
        }
        // Capacity starts at 16, then doubles and is capped at INT_MAX. Each array is replaced
        // only when its realloc succeeds, so the old block can still be freed on failure.
        if (rows == capacity) {
            const int grown = capacity < 16 ? 16 : capacity > INT_MAX / 2 ? INT_MAX : capacity * 2;
            double* nx = static_cast<double*>(vsy_ReallocArray(xs, grown, sizeof(double)));
            if (nx)
                xs = nx;
            double* ny = static_cast<double*>(vsy_ReallocArray(ys, static_cast<std::int64_t>(grown) * n, sizeof(double)));
            if (ny)
                ys = ny;
            if (!nx || !ny) {
                ok = false;
                break;
            }
            capacity = grown;
        }
        // Row layout: xs[rows] is the time, and ys holds n values per row starting at rows*n.
        double* y = ys + static_cast<std::int64_t>(rows) * n;
        ok = real(&xs[rows]);
        if (ok && n > 1)
            ok = token() == VDM_OPENFOAM_TOKEN_LPAREN;
        for (int k = 0; ok && k < n; ++k)
            ok = real(&y[k]);
        if (ok && n > 1)
            ok = token() == VDM_OPENFOAM_TOKEN_RPAREN;
        if (ok)
            ok = token() == VDM_OPENFOAM_TOKEN_RPAREN;
        // rows grows only after a complete row. One failed row fails the whole table, so no curve
        // is made.
        if (ok)
            ++rows;
    }
    // A table with no rows gives no curve; otherwise the curve is piecewise linear through the
    // rows.
    if (ok && rows > 0) {
        curve = vis_TCurveBegin();
        if (curve) {
            vis_TCurveDef(curve, 0, n);
            vis_TCurveSetPWLineardv(curve, rows, xs, ys);
            if (vsy_ObjectError(curve)) {
                vis_TCurveEnd(curve);
                curve = nullptr;
            }
        }
    }
    vsy_Free(xs);
    vsy_Free(ys);
    vdm_OpenFOAMLibioEnd(io);
    return curve;
}

// After "tableFile": ";", "tableFileCoeffs" and its dictionary with "fileName" (and
// "outOfBounds"); the table evaluated at the time into x. 0, 1 when it cannot be read, or
// the code of a token error.
int ReadTable(vdm_OpenFOAMLib* lib, int n, float time, double* x)
{
    // Returns 1 for any unexpected token unless the tokenizer reported, in which case lib->ierr is
    // returned. Keys other than "fileName" are passed over as statements, and the last fileName
    // wins.
    char name[VDM_OPENFOAMLIB_PATH] = "";
    if (Next(lib) != VDM_OPENFOAM_TOKEN_SEMICOLON || Next(lib) != VDM_OPENFOAM_TOKEN_WORD ||
        std::strcmp(lib->io->word, "tableFileCoeffs") != 0)
        return lib->ierr ? lib->ierr : 1;
    vdm_OpenFOAMLibioClearWord(lib->io);
    if (Next(lib) != VDM_OPENFOAM_TOKEN_LBRACE)
        return lib->ierr ? lib->ierr : 1;
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RBRACE)
            break;
        if (code == VDM_OPENFOAM_TOKEN_SEMICOLON)
            continue;
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            return lib->ierr ? lib->ierr : 1;
        char key[VDM_OPENFOAMLIBIO_WORD];
        vdm_OpenFOAMLibioGetWord(lib->io, key);
        if (std::strcmp(key, "fileName") == 0) {
            if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
                return lib->ierr ? lib->ierr : 1;
            vsy_StringCopyN(lib->io->word, name, static_cast<int>(sizeof name));
            vdm_OpenFOAMLibioClearWord(lib->io);
        } else if (!vdm_OpenFOAMLib_SkipStatement(lib)) {
            return lib->ierr ? lib->ierr : 1;
        }
    }
    if (name[0] == '\0')
        return 1;
    // A relative name is the case's, never the process's current directory's.
    char path[VDM_OPENFOAMLIB_PATH];
    int relative = 0;
    vsy_PathIsRelative(name, &relative);
    if (relative) {
        // A join that fails, such as one too long for the buffer, counts as a table that cannot be
        // read.
        if (vsy_PathJoin(lib->casedirfs, name, path, sizeof path) != 0)
            return 1;
    } else {
        vsy_StringCopyN(name, path, static_cast<int>(sizeof path));
    }
    vis_TCurve* curve = ReadTableFile(lib, path, n);
    if (!curve)
        return 1;
    const double at = time;
    // The table is evaluated at the state's time, widened to double.
    vis_TCurveEvaldv(curve, 1, &at, x);
    vis_TCurveEnd(curve);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Boundary values.

bool SamePlace(const vdm_OpenFOAMLibPatchSet* record, const vdm_OpenFOAMLibFile* file)
{
    // A set without a record never matches. Both processor and region must agree, so sets of other
    // processors and regions take no values.
    return record && record->processor == file->processor && std::strcmp(record->region, file->region) == 0;
}

// A pattern the standard engine matches in bounded time on a name: no repeated group and at
// most three repetitions in all (the patterns of solver files, such as "wall.*" or
// "(inlet|outlet)", have one or none). Others match nothing.
bool SafePattern(const char* pattern)
{
    // Each character followed by a quantifier counts one repetition, and a ")" followed by one
    // rejects the pattern. Example: "wall.*" has one, "(a+)+" is rejected, and "a*b*c*d*" with
    // four is rejected.
    int repetitions = 0;
    for (const char* p = pattern; *p; ++p) {
        const bool repeat = p[1] == '*' || p[1] == '+' || p[1] == '?' || p[1] == '{';
        if (*p == ')' && repeat)
            return false;
        repetitions += repeat ? 1 : 0;
    }
    return repetitions <= 3;
}

// Reads one boundary entry after its "{" up to its "}" into the elements of a set (or keeps
// its values by position). 0, 1 for a table that cannot be read (reported, reading goes on),
// or a code reported.
int ReadEntry(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, const Values& v, const Target& t, float time)
{
    // Ends with 0 at the entry's "}". "value" is read into the target, "uniformValue" as a
    // constant or a table, a binary "List" is skipped whole, and any other key is passed over as a
    // statement.
    for (;;) {
        char key[VDM_OPENFOAMLIBIO_WORD];
        if (const int next = NextKey(lib, file, key))
            return next < 0 ? 0 : next;
        if (std::strcmp(key, "value") == 0) {
            if (const int failed = ReadFieldValues(lib, file, v, t))
                return failed;
        } else if (std::strcmp(key, "uniformValue") == 0) {
            if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
                return Malformed(lib, file);
            char kind[VDM_OPENFOAMLIBIO_WORD];
            vdm_OpenFOAMLibioGetWord(lib->io, kind);
            double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            if (std::strcmp(kind, "constant") == 0) {
                if (!ReadTuple(lib, v.components, x))
                    return Malformed(lib, file);
                for (int i = 0; i < t.count; ++i)
                    Put(v, t, i, x);
            } else if (std::strcmp(kind, "tableFile") == 0) {
                const int r = ReadTable(lib, v.components, time, x);
                // A table that cannot be read is reported and sets lib->ierr, and the rest of the
                // entry is still read. ReadBoundaryField sees a 0 result with lib->ierr set and
                // returns that error.
                if (r == 1) {
                    lib->ierr = SYS_ERROR_FORMAT;
                    vsy_ErrorReport(kRead, SYS_ERROR_FORMAT, "Invalid time-dependent data");
                } else if (r != 0) {
                    return r;
                } else {
                    for (int i = 0; i < t.count; ++i)
                        Put(v, t, i, x);
                }
            } else if (!vdm_OpenFOAMLib_SkipStatement(lib)) {
                return Malformed(lib, file);
            }
        } else if (std::strcmp(key, "List") == 0 && vdm_OpenFOAMLib_Binary(lib)) {
            if (!vdm_OpenFOAMLib_SkipBinaryList(lib))
                return Malformed(lib, file);
        } else if (!vdm_OpenFOAMLib_SkipStatement(lib)) {
            return Malformed(lib, file);
        }
    }
}

// Skips a dictionary after its "{" up to its "}".
bool SkipBlock(vdm_OpenFOAMLib* lib)
{
    // Each token other than "}" is pushed back and consumed as a statement. End of input or a
    // token error gives false.
    for (;;) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RBRACE)
            return true;
        if (code == VDM_OPENFOAM_TOKEN_END || code == VDM_OPENFOAM_TOKEN_ERROR)
            return false;
        lib->io->pending = code;
        if (!vdm_OpenFOAMLib_SkipStatement(lib))
            return false;
    }
}

// The boundaryField dictionary: each entry goes to the face-element set of that patch name,
// else to every set whose name its pattern matches.
int ReadBoundaryField(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, const Values& v, float time)
{
    // A boundaryField with no "{" after it is malformed.
    if (Next(lib) != VDM_OPENFOAM_TOKEN_LBRACE)
        return Malformed(lib, file);
    for (;;) {
        char name[VDM_OPENFOAMLIBIO_WORD];
        if (const int next = NextKey(lib, file, name))
            return next < 0 ? 0 : next;
        const int code = Next(lib);
        // A name without "{" after it is not a patch entry.
        if (code != VDM_OPENFOAM_TOKEN_LBRACE) {
            // Not a patch entry ("#..." statements and the like).
            lib->io->pending = code;
            if (!vdm_OpenFOAMLib_SkipStatement(lib))
                return Malformed(lib, file);
            continue;
        }

        // Pass 1: the set of that name; pass 2: the sets whose names the pattern matches.
        vis_IdTran* exact = nullptr;
        int key = 0;
        void* value = nullptr;
        // Pass 1 walks every set in order and stops at the first of the same processor, region and
        // name.
        vsy_HashTableInitIterOrder(lib->faceelemsets);
        for (vsy_HashTableNextIter(lib->faceelemsets, &key, &value); value && !exact;
             vsy_HashTableNextIter(lib->faceelemsets, &key, &value)) {
            vis_IdTran* set = static_cast<vis_IdTran*>(value);
            void* record = nullptr;
            vis_IdTranGetUserPtr(set, &record);
            const vdm_OpenFOAMLibPatchSet* patch = static_cast<const vdm_OpenFOAMLibPatchSet*>(record);
            if (SamePlace(patch, file) && std::strcmp(patch->name, name) == 0)
                exact = set;
        }
        int received = 0;
        if (exact) {
            void* record = nullptr;
            vis_IdTranGetUserPtr(exact, &record);
            Target t;
            t.set = exact;
            // A set whose patchflag is 0 still has its entry read, but stores nothing.
            t.store = static_cast<vdm_OpenFOAMLibPatchSet*>(record)->patchflag != 0;
            vis_IdTranCount(exact, 0, &t.count);
            const int r = ReadEntry(lib, file, v, t, time);
            // r above 1 is a reported code. r of 0 with lib->ierr set is an error reported inside
            // the entry, such as an unreadable table.
            if (r > 1 || (r == 0 && lib->ierr))
                return r ? r : lib->ierr;
            received = 1;
        } else if (SafePattern(name)) {
            // A single shared matcher, compiled again for each pattern entry.
            vsy_RegExpCompile(lib->patchmatcher, name);
            // The entry is read once, its values kept by position, then stored into every set
            // whose name the pattern matches.
            int nsets = 0;
            vsy_HashTableCount(lib->faceelemsets, &nsets);
            vis_IdTran** matched = static_cast<vis_IdTran**>(vsy_MallocArray(nsets > 0 ? nsets : 1, sizeof(void*)));
            if (!matched)
                return MemoryFailure(lib, kRead);
            // most is the size of the largest matched set, so the capture holds every position any
            // of them can take.
            int nmatched = 0, most = 0;
            vsy_HashTableInitIterOrder(lib->faceelemsets);
            for (vsy_HashTableNextIter(lib->faceelemsets, &key, &value); value && nmatched < nsets;
                 vsy_HashTableNextIter(lib->faceelemsets, &key, &value)) {
                vis_IdTran* set = static_cast<vis_IdTran*>(value);
                void* record = nullptr;
                vis_IdTranGetUserPtr(set, &record);
                const vdm_OpenFOAMLibPatchSet* patch = static_cast<const vdm_OpenFOAMLibPatchSet*>(record);
                int flag = 0;
                if (SamePlace(patch, file))
                    vsy_RegExpMatch(lib->patchmatcher, patch->name, &flag);
                if (!flag)
                    continue;
                matched[nmatched++] = set;
                int n = 0;
                vis_IdTranCount(set, 0, &n);
                most = n > most ? n : most;
            }
            Target t;
            t.count = most;
            // With no match, received stays 0 and the block is skipped below.
            if (nmatched > 0) {
                t.capture = static_cast<double*>(
                    vsy_MallocArray(static_cast<std::int64_t>(most > 0 ? most : 1) * v.components, sizeof(double)));
                t.given = static_cast<unsigned char*>(vsy_MallocArray(most > 0 ? most : 1, 1));
                if (!t.capture || !t.given) {
                    vsy_Free(t.capture);
                    vsy_Free(t.given);
                    vsy_Free(matched);
                    return MemoryFailure(lib, kRead);
                }
                vsy_ByteZero(t.given, most > 0 ? most : 1);
                const int r = ReadEntry(lib, file, v, t, time);
                if (r > 1 || (r == 0 && lib->ierr)) {
                    vsy_Free(t.capture);
                    vsy_Free(t.given);
                    vsy_Free(matched);
                    return r ? r : lib->ierr;
                }
                // Example: a pattern matching sets of 4 and 6 faces with 6 values in the file
                // stores values 0..3 into the first set and 0..5 into the second. Sets with
                // patchflag 0 take nothing.
                for (int k = 0; k < nmatched; ++k) {
                    void* record = nullptr;
                    vis_IdTranGetUserPtr(matched[k], &record);
                    if (!static_cast<vdm_OpenFOAMLibPatchSet*>(record)->patchflag)
                        continue;
                    Target one;
                    one.set = matched[k];
                    vis_IdTranCount(matched[k], 0, &one.count);
                    for (int i = 0; i < one.count; ++i)
                        if (t.given[i])
                            Store(v, EntityOf(one, i), t.capture + static_cast<std::int64_t>(i) * v.components);
                }
                received = nmatched;
            }
            vsy_Free(t.capture);
            vsy_Free(t.given);
            vsy_Free(matched);
        }
        // A read entry has already been consumed up to its "}". An entry without a set, or with a
        // rejected pattern, is skipped here.
        if (received == 0 && !SkipBlock(lib))
            return Malformed(lib, file);
    }
}

// ---------------------------------------------------------------------------------------
// Particle files.

void ReadCloudValues(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, const Values& v, int first, int rows,
                     bool positions)
{
    // Every failure returns quietly and leaves the rows unset; only tokenizer errors show in
    // lib->ierr. first is the processor's first dataset row, from ParticleCounts.
    if (!vdm_OpenFOAMLib_OpenData(lib, file))
        return;
    const int n = v.components;
    double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int64_t count = -1;
    if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordLabel(lib, &count) || count < 0)
        return;
    // rows never exceeds the count the file gives.
    if (count < rows)
        rows = static_cast<int>(count);
    const int code = Next(lib);
    const bool binary = vdm_OpenFOAMLib_Binary(lib);
    // An ASCII "{" is a uniform list: one tuple stored into every row.
    if (code == VDM_OPENFOAM_TOKEN_LBRACE && !binary) {
        if (!ReadTuple(lib, n, x))
            return;
        for (int r = 0; r < rows; ++r)
            Store(v, first + r + 1, x);
        return;
    }
    if (code != VDM_OPENFOAM_TOKEN_LPAREN && !(binary && code == VDM_OPENFOAM_TOKEN_LBRACE))
        return;
    // Position rows are "(" x y z ")" followed by a word in ASCII. In binary they are 3 floats
    // when the width is 1; otherwise they are 3 doubles then 4 labels, which are read and not
    // stored.
    if (positions) {
        for (int r = 0; r < rows; ++r) {
            if (Next(lib) != VDM_OPENFOAM_TOKEN_LPAREN)
                return;
            if (binary) {
                int status = 0;
                double d[3];
                float f[3];
                if (lib->scalarwidth == 1) {
                    vdm_OpenFOAMLibioDataf(lib->io, "", 3, f, &lib->byteorder, &status);
                    for (int k = 0; k < 3; ++k)
                        x[k] = f[k];
                } else {
                    vdm_OpenFOAMLibioDatad(lib->io, "", 3, d, &lib->byteorder, &status);
                    for (int k = 0; k < 3; ++k)
                        x[k] = d[k];
                    int labels[4];
                    // A label width still unknown (-1) is passed as 0.
                    int width = lib->labelwidth == -1 ? 0 : lib->labelwidth;
                    if (status == 0)
                        vdm_OpenFOAMLibioDatai(lib->io, "", 4, labels, 0, &width, &lib->byteorder, &status);
                }
                if (status != 0 || Next(lib) != VDM_OPENFOAM_TOKEN_RPAREN)
                    return;
            } else {
                for (int k = 0; k < 3; ++k)
                    if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD || !vdm_OpenFOAMLib_WordReal(lib, &x[k]))
                        return;
                if (Next(lib) != VDM_OPENFOAM_TOKEN_RPAREN || Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
                    return;
                vdm_OpenFOAMLibioClearWord(lib->io);
            }
            Store(v, first + r + 1, x);
        }
        return;
    }
    // Integer particle values are read in blocks of at most 300 labels.
    if (binary) {
        if (v.datatype == SYS_INTEGER) {
            int labels[kParticleBlock];
            for (int r = 0; r < rows; r += kParticleBlock) {
                const int m = rows - r < kParticleBlock ? rows - r : kParticleBlock;
                int status = 0;
                vdm_OpenFOAMLibioDatai(lib->io, "", m, labels, 0, &lib->labelwidth, &lib->byteorder, &status);
                if (status != 0)
                    return;
                for (int i = 0; i < m; ++i) {
                    x[0] = labels[i];
                    Store(v, first + r + i + 1, x);
                }
            }
            return;
        }
        // Only a width of 1 reads floats; a width of 2 or one still unknown reads doubles. The
        // particle classes have at most 3 components, so m*n fits the arrays.
        const bool doubles = lib->scalarwidth != 1;
        double d[kParticleBlock * 3];
        float f[kParticleBlock * 3];
        for (int r = 0; r < rows; r += kParticleBlock) {
            const int m = rows - r < kParticleBlock ? rows - r : kParticleBlock;
            int status = 0;
            if (doubles)
                vdm_OpenFOAMLibioDatad(lib->io, "", m * n, d, &lib->byteorder, &status);
            else
                vdm_OpenFOAMLibioDataf(lib->io, "", m * n, f, &lib->byteorder, &status);
            if (status != 0)
                return;
            for (int i = 0; i < m; ++i) {
                for (int k = 0; k < n; ++k)
                    x[k] = doubles ? d[i * n + k] : f[i * n + k];
                Store(v, first + r + i + 1, x);
            }
        }
        return;
    }
    // An ASCII "(" list holds one tuple per row.
    for (int r = 0; r < rows; ++r) {
        if (!ReadTuple(lib, n, x))
            return;
        Store(v, first + r + 1, x);
    }
}

// The file of an ordinary field: its internalField, and its boundaryField when the patches'
// face elements take values. 0 or the code reported.
int ReadFieldFile(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, const Values& v, int location, float time)
{
    // The mesh comes from file->meshdir, set by FindResults. A file without a mesh or a numbering
    // returns 0 without reading and leaves the dataset unchanged.
    void* found = nullptr;
    if (file->meshdir)
        vsy_DictionaryLookup(lib->meshdirs, file->meshdir, &found);
    vdm_OpenFOAMLibMeshDir* mesh = static_cast<vdm_OpenFOAMLibMeshDir*>(found);
    Target t;
    if (!mesh)
        return 0;
    // Cell fields use the cell numbering. Point fields use the point numbering and map it through
    // the node merge map.
    if (location == kAtCells) {
        t.ids = mesh->cellids;
        t.count = mesh->numcells;
    } else {
        t.ids = mesh->pointids;
        t.count = mesh->numpoints;
        t.merge = lib->nodemerge;
    }
    if (!t.ids)
        return 0;
    if (!vdm_OpenFOAMLib_OpenData(lib, file))
        return InvalidFile(lib, "Invalid file %s", file);
    bool internal = false, boundary = false;
    // Scans the top-level tokens until both keys have been handled or the input ends. "[ ... ]",
    // such as the dimensions, is passed over so its words are not mistaken for keys.
    while (!(internal && boundary)) {
        const int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_END)
            break;
        if (code == VDM_OPENFOAM_TOKEN_ERROR)
            return lib->ierr;
        if (code == VDM_OPENFOAM_TOKEN_LBRACKET) {
            int c = 0;
            do
                c = Next(lib);
            while (c != VDM_OPENFOAM_TOKEN_RBRACKET && c != VDM_OPENFOAM_TOKEN_END && c != VDM_OPENFOAM_TOKEN_ERROR);
            if (c == VDM_OPENFOAM_TOKEN_ERROR)
                return lib->ierr;
            continue;
        }
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            continue;
        char word[VDM_OPENFOAMLIBIO_WORD];
        vdm_OpenFOAMLibioGetWord(lib->io, word);
        if (std::strcmp(word, "internalField") == 0) {
            // The path is recorded in lib->curfile before the values are read.
            vsy_StringCopyN(file->path, lib->curfile, static_cast<int>(sizeof lib->curfile));
            if (const int failed = ReadFieldValues(lib, file, v, t))
                return failed;
            internal = true;
        } else if (std::strcmp(word, "boundaryField") == 0) {
            // Boundary values go to the patches' face elements only for cell fields, and only when
            // the library has boundary faces.
            if (lib->boundaryfaces && location == kAtCells) {
                if (const int failed = ReadBoundaryField(lib, file, v, time))
                    return failed;
            } else if (!internal) {
                // Only seen: passed over, so that an internalField after it is found.
                if (Next(lib) != VDM_OPENFOAM_TOKEN_LBRACE || !SkipBlock(lib))
                    return Malformed(lib, file);
            }
            // Set on every path, so that after an internalField the loop ends at the
            // boundaryField.
            boundary = true;
        } else if (std::strcmp(word, "List") == 0 && vdm_OpenFOAMLib_Binary(lib)) {
            if (!vdm_OpenFOAMLib_SkipBinaryList(lib))
                return Malformed(lib, file);
        }
    }
    return 0;
}

} // namespace

// Does nothing when there are no states; otherwise every state dictionary and its records are
// ended and the list is cleared.
void vdm_OpenFOAMLib_EndStates(vdm_OpenFOAMLib* lib)
{
    if (!lib->states)
        return;
    vsy_ListForEach(lib->states, EndStateDictionary);
    vsy_ListEnd(lib->states);
    lib->states = nullptr;
}

// Every ParticleCounts is freed before its table is ended; the totals hold plain ints.
void vdm_OpenFOAMLib_EndParticleCounts(vdm_OpenFOAMLib* lib)
{
    if (lib->particleoffsets) {
        vsy_VHashTableForEach(lib->particleoffsets, EndCounts);
        vsy_VHashTableEnd(lib->particleoffsets);
        lib->particleoffsets = nullptr;
    }
    if (lib->particletotals) {
        vsy_IntVHashEnd(lib->particletotals);
        lib->particletotals = nullptr;
    }
}

// Three passes in order: state numbers from "uniform/time" files, one record per field file and
// state, then moved-points records. Each time's dictionary of records is then handed to the
// library holding its mesh. Returns 0 at once when there are no times.
int vdm_OpenFOAMLib_FindResults(vdm_OpenFOAMLib* lib)
{
    const char* const kOpen = "vdm_OpenFOAMLibOpen";
    const int ntimes = lib->numtimes;
    if (ntimes == 0)
        return 0;
    int nfiles = 0;
    vdm_OpenFOAMLibFile** files = SortedFiles(lib, &nfiles);
    int* states = static_cast<int*>(vsy_MallocArray(ntimes, sizeof(int)));
    vsy_Dictionary** dicts = static_cast<vsy_Dictionary**>(vsy_MallocArray(ntimes, sizeof(void*)));
    if (!files || !states || !dicts) {
        vsy_Free(files);
        vsy_Free(states);
        vsy_Free(dicts);
        return MemoryFailure(lib, kOpen);
    }
    for (int t = 0; t < ntimes; ++t) {
        states[t] = 0;
        dicts[t] = nullptr;
    }

    // The state numbers: index + 1 of the times' "uniform/time" dictionaries, or 1, 2, ...
    // in time order when a time after the first has none.
    for (int i = 0; i < nfiles; ++i) {
        const vdm_OpenFOAMLibFile* file = files[i];
        // "uniform/time" dictionaries are found as files in time directories whose object is
        // "time" in any case.
        if (!file->timeflag || !Upper(file->object, "TIME"))
            continue;
        const int t = TimePosition(lib, file->time);
        const int index = ReadIndex(lib, file);
        if (t >= 0 && index >= 0)
            states[t] = index + 1;
        // A read error stops the scan, and the later passes then do nothing.
        if (lib->ierr)
            break;
    }
    bool renumber = false;
    // Example: indices 0, 5 and 10 give states 1, 6 and 11. If the second time has none, all are
    // renumbered 1, 2, 3. A missing index at the first time alone gives 1.
    for (int t = 1; t < ntimes; ++t)
        renumber = renumber || states[t] == 0;
    for (int t = 0; t < ntimes; ++t)
        if (renumber)
            states[t] = t + 1;
        else if (t == 0 && states[0] == 0)
            states[0] = 1;

    // The field files, one record per field, state, location and kind.
    MeshIndex index;
    int code = lib->ierr;
    if (code == 0 && !BuildIndex(lib, index))
        code = MemoryFailure(lib, kOpen);
    for (int i = 0; i < nfiles && code == 0; ++i) {
        vdm_OpenFOAMLibFile* file = files[i];
        // In a decomposed case, only files whose path contains "processor" take part.
        if (!file->timeflag || (lib->numprocessors > 1 && !std::strstr(file->path, "processor")))
            continue;
        const FieldClass* fc = ClassOf(file);
        const int t = TimePosition(lib, file->time);
        if (!fc || t < 0)
            continue;
        vdm_OpenFOAMLibMeshDir* mesh = FieldMesh(lib, index, file);
        if (!mesh)
            continue;
        // file->meshdir is replaced with the chosen mesh's path, which ReadFieldFile looks up in
        // lib->meshdirs.
        char* meshdir = vsy_StringDup(mesh->path);
        if (!meshdir) {
            code = MemoryFailure(lib, kOpen);
            break;
        }
        vsy_Free(file->meshdir);
        file->meshdir = meshdir;
        const int track = file->kind == VDM_OPENFOAMLIB_KIND_TRACKS ? 1 : 0;
        char key[2 * VDM_OPENFOAMLIB_TEXT + 64];
        // Files differing in state, object, components, location, time, value type or track get
        // separate records. Example key: "0 U 3 4 1.000000e+00 1 0".
        vsy_StringFormat(key, sizeof key, "%d %s %d %d %e %d %d", states[t] - 1, file->object, fc->components,
                         fc->location, static_cast<double>(file->time), fc->real ? 1 : 0, track);
        if (!dicts[t] && !(dicts[t] = vsy_DictionaryBegin())) {
            code = MemoryFailure(lib, kOpen);
            break;
        }
        vdm_OpenFOAMLibGroup* record =
            Record(dicts[t], key, file->object, states[t], fc->location, fc->components, file->time, track);
        if (!record) {
            code = MemoryFailure(lib, kOpen);
            break;
        }
        vdm_OpenFOAMLibGroupAppend(record, file);
        if (vsy_ObjectError(record))
            code = MemoryFailure(lib, kOpen);
        vsy_StringCopyN(file->path, lib->curfile, static_cast<int>(sizeof lib->curfile));
    }
    FreeIndex(index);

    // Moved points: a time directory whose mesh has points only.
    for (int t = 1; t < ntimes && code == 0; ++t) {
        const char* key = nullptr;
        void* value = nullptr;
        vsy_DictionaryInitIterOrder(lib->meshdirs);
        for (vsy_DictionaryNextIter(lib->meshdirs, &key, &value); key && code == 0;
             vsy_DictionaryNextIter(lib->meshdirs, &key, &value)) {
            vdm_OpenFOAMLibMeshDir* dir = static_cast<vdm_OpenFOAMLibMeshDir*>(value);
            vdm_OpenFOAMLibFile* points = dir->points;
            // Taken only when the points lie at exactly this time and faces or owner are missing;
            // in a decomposed case only processor meshes count.
            if (!points || !points->timeflag || points->time != lib->times[t] || (dir->faces && dir->owner) ||
                (lib->numprocessors > 1 && points->processor < 0))
                continue;
            char rkey[2 * VDM_OPENFOAMLIB_TEXT + 64];
            vsy_StringFormat(rkey, sizeof rkey, "%s %d %d %d %e %d 0", "points", 3, kAtPoints, states[t] - 1,
                             static_cast<double>(lib->times[t]), 1);
            if (!dicts[t] && !(dicts[t] = vsy_DictionaryBegin())) {
                code = MemoryFailure(lib, kOpen);
                break;
            }
            vdm_OpenFOAMLibGroup* record =
                Record(dicts[t], rkey, "points", states[t], kAtPoints, 3, lib->times[t], 0);
            if (!record) {
                code = MemoryFailure(lib, kOpen);
                break;
            }
            vdm_OpenFOAMLibGroupAppend(record, points);
            if (vsy_ObjectError(record))
                code = MemoryFailure(lib, kOpen);
        }
    }

    // Each time's records go to the library that holds its mesh.
    for (int t = 0; t < ntimes; ++t) {
        // States are inserted at position t+1. dicts[t] is cleared once handed over; any
        // dictionary left, after a failure, is ended here.
        if (!dicts[t])
            continue;
        vdm_OpenFOAMLib* holder = TimeLibrary(lib, lib->times[t]);
        if (code == 0 && !holder->states && !(holder->states = vsy_ListBegin()))
            code = MemoryFailure(lib, kOpen);
        if (code == 0) {
            vsy_ListInsert(holder->states, t + 1, dicts[t]);
            if (vsy_ObjectError(holder->states))
                code = MemoryFailure(lib, kOpen);
            else
                dicts[t] = nullptr;
        }
        if (dicts[t])
            EndStateDictionary(dicts[t]);
    }
    // The shared io is closed before returning.
    vdm_OpenFOAMLibioClose(lib->io);
    vsy_Free(files);
    vsy_Free(states);
    vsy_Free(dicts);
    return code;
}

// Datasets already in the library are recorded first, so that a record giving the same name again
// is dropped. Does nothing without states.
int vdm_OpenFOAMLib_DefResults(vdm_OpenFOAMLib* lib)
{
    const char* const name = lib->apiname[0] ? lib->apiname : "vdm_OpenFOAMLibOpen";
    if (!lib->states)
        return 0;
    vsy_Dictionary* names = vsy_DictionaryBegin();
    if (!names)
        return MemoryFailure(lib, name);
    // Names the library holds already.
    int ndatasets = 0;
    vdm_LibraryGetNumDataset(lib->library, &ndatasets);
    for (int i = 0; i < ndatasets; ++i) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib->library, i, &ds);
        char dsname[VDM_DATASET_NAME];
        if (ds) {
            vdm_DatasetGetName(ds, dsname);
            vsy_DictionaryInsert(names, dsname, ds);
        }
    }
    vsy_ObjectError(lib->library);
    int code = 0;
    int index = 0;
    void* object = nullptr;
    vsy_ListInitIter(lib->states);
    for (vsy_ListNextIter(lib->states, &index, &object); object && code == 0;
         vsy_ListNextIter(lib->states, &index, &object)) {
        vsy_Dictionary* dict = static_cast<vsy_Dictionary*>(object);
        const char* key = nullptr;
        void* value = nullptr;
        vsy_DictionaryInitIterOrder(dict);
        for (vsy_DictionaryNextIter(dict, &key, &value); key && code == 0; vsy_DictionaryNextIter(dict, &key, &value)) {
            vdm_OpenFOAMLibGroup* record = static_cast<vdm_OpenFOAMLibGroup*>(value);
            const int components = record->size;
            int rtype = 0;
            // resultnames holds the result type plus 1, so 0 means the name is unknown, and an
            // unknown name becomes the qualifier.
            vsy_IntDictLookup(lib->resultnames, record->name, &rtype);
            char suffix[VDM_OPENFOAMLIB_NAME + 8] = "";
            if (rtype > 0) {
                rtype -= 1;
            } else {
                rtype = VIS_RTYPE_UNKNOWN;
                vsy_StringCopyN(record->name, suffix, static_cast<int>(sizeof suffix));
            }
            if (record->flag) {
                if (suffix[0]) {
                    char tracked[sizeof suffix];
                    // Example: an unknown "nParticle" from tracks becomes "nParticle,TRACK".
                    vsy_StringFormat(tracked, static_cast<int>(sizeof tracked), "%s,TRACK", suffix);
                    vsy_StringCopyN(tracked, suffix, static_cast<int>(sizeof suffix));
                } else
                    vsy_StringCopyN("TRACK", suffix, static_cast<int>(sizeof suffix));
            }
            const char* qualifier = suffix[0] ? suffix : nullptr;
            const int dbl = lib->doubleresults ? 1 : 0;
            const int state = record->number - 1;
            vdm_Dataset* ds = nullptr;
            // Cells give element results over numelems, points give node results over numnodes,
            // and particles give a global result over the particle total. A labelField passes -1
            // for the value type.
            if (record->kind == kAtCells) {
                vdm_ResultDefElem(rtype, 0, nullptr, qualifier, dbl, 0, 0, components, lib->numelems, state, 0, 0,
                                  &ds);
            } else if (record->kind == kAtPoints) {
                vdm_ResultDefNode(rtype, 0, nullptr, qualifier, dbl, 0, 0, components, lib->numnodes, state, 0, 0,
                                  &ds);
            } else {
                const vdm_OpenFOAMLibFile* first = record->count > 0
                                                       ? static_cast<const vdm_OpenFOAMLibFile*>(record->members[0])
                                                       : nullptr;
                const bool integer = first && std::strcmp(first->cls, "labelField") == 0;
                // A failed count is reported as a memory failure; a total of 0 defines no dataset.
                const int total = CountParticles(lib, record);
                if (total < 0) {
                    code = MemoryFailure(lib, name);
                    break;
                }
                if (total > 0)
                    vdm_ResultDefGlobal(0, rtype, 0, nullptr, qualifier, integer ? -1 : dbl, components, total, state,
                                        0, 0, &ds);
            }
            if (!ds)
                continue; // nothing to define (no particles) or the definition failed
            // Results of unknown type with 3 or 6 components are marked as vectors or tensors.
            if (rtype == VIS_RTYPE_UNKNOWN && (components == 3 || components == 6))
                vdm_DatasetUpdateDataType(ds, components == 3 ? VIS_VECTOR : VIS_TENSOR);
            char dsname[VDM_DATASET_NAME];
            vdm_DatasetGetName(ds, dsname);
            void* known = nullptr;
            vsy_DictionaryLookup(names, dsname, &known);
            // The first dataset of a name stays; the new one is ended.
            if (known) {
                vdm_DatasetEnd(ds);
                continue;
            }
            const float time = record->time;
            vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
            if (record->count > 0)
                vdm_DatasetSetDataSource(ds, static_cast<const vdm_OpenFOAMLibFile*>(record->members[0])->path);
            // The record stays owned by its state dictionary; the dataset only points at it.
            vdm_DatasetSetUserPtr(ds, record);
            if (vsy_ObjectError(ds)) {
                vdm_DatasetEnd(ds);
                code = MemoryFailure(lib, name);
                break;
            }
            vdm_LibraryAddDataset(lib->library, ds);
            if (vsy_ObjectError(lib->library)) {
                vdm_DatasetEnd(ds);
                code = MemoryFailure(lib, name);
                break;
            }
            vsy_DictionaryInsert(names, dsname, ds);
            if (vsy_ObjectError(names))
                code = MemoryFailure(lib, name);
        }
    }
    vsy_DictionaryEnd(names);
    // Refreshed after every path, including failures part way through.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return code;
}

// Fills buffer for one dataset from every file of its record, in member order. Returns 0 or the
// code of the first file that fails.
int vdm_OpenFOAMLib_ReadDatasetData(vdm_OpenFOAMLib* lib, vdm_Dataset* dataset, vdm_OpenFOAMLibGroup* record,
                                    void* buffer)
{
    char dsname[VDM_DATASET_NAME];
    Values v;
    int rows = 0, entities = 0;
    vdm_DatasetInq(dataset, dsname, &v.length, &rows, &entities, &v.datatype);
    v.buffer = buffer;
    v.components = record->size < 1 ? 1 : record->size;
    // More than 9 components do not fit the 9-value tuples, so nothing is read and 0 is returned.
    if (v.components > 9)
        return 0;
    const int location = record->kind;
    int code = 0;
    // Particles: the counts of this record's own files (another record of its time may have
    // counted differently since).
    if (location == kAtParticles && CountParticles(lib, record) < 0)
        return MemoryFailure(lib, kRead);
    vdm_OpenFOAMLibGroupInitIter(record);
    for (void* member = nullptr; code == 0;) {
        vdm_OpenFOAMLibGroupNextIter(record, &member);
        if (!member)
            break;
        vdm_OpenFOAMLibFile* file = static_cast<vdm_OpenFOAMLibFile*>(member);
        // Moved points are found by their object name, "points" in any case, and are read against
        // the model's mesh of their processor and region.
        if (location == kAtPoints && Upper(file->object, "POINTS")) {
            vdm_OpenFOAMLibMeshDir* mesh = vdm_OpenFOAMLib_ModelMesh(lib, file->processor, file->region);
            code = vdm_OpenFOAMLib_ReadPointValues(lib, file, mesh, v.datatype == SYS_DOUBLE ? 1 : 0, buffer,
                                                   v.length);
            if (code) {
                // Reported under the open's name by the points reader: the read fails.
                lib->ierr = code;
            }
        } else if (location == kAtParticles) {
            int key[2];
            CountsKey(record->time, record->flag, key);
            void* found = nullptr;
            if (lib->particleoffsets)
                vsy_VHashTableLookup(lib->particleoffsets, key, &found);
            const ParticleCounts* counts = static_cast<const ParticleCounts*>(found);
            const int p = file->processor < 0 ? 0 : file->processor;
            // A processor at or beyond the counted ones is passed over.
            if (counts && p < counts->nproc) {
                const int first = counts->offsets[p];
                ReadCloudValues(lib, file, v, first, counts->offsets[p + 1] - first,
                                std::strcmp(file->cls, "Cloud<passiveParticle>") == 0);
                // ReadCloudValues returns nothing, so only lib->ierr can stop the loop here.
                code = lib->ierr;
            }
        } else {
            code = ReadFieldFile(lib, file, v, location, record->time);
        }
    }
    // Closed on every return after the loop, the failed ones included.
    vdm_OpenFOAMLibioClose(lib->io);
    return code;
}
