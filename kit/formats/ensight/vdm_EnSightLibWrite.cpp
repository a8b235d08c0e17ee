// The EnSight Gold writer: a kit model becomes the geometry file "<base>.geo", every result
// property of every state one variable file "<base>.file<n>_<step>", and Close writes the
// case file that names them with their time sets. All files are C binary in the machine's
// byte order: 80-byte texts, 32-bit integers and floats.
//
// The writer's tables live in a vdm_EnSightWriter hung on the library while it is open for
// writing: the written elements by part and EnSight element name (WriteState writes element
// values in the same order), and per variable key (data type, location, complex flag,
// result type, frequency and description) its file number and the steps and times written.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

// The steps and time values written for one variable key, and the time set Close gives it.
struct vdm_EnSightSeries
{
    vsy_IntVec* fileNumbers; // from index 1
    vsy_FltVec* times;       // from index 1
    // Both counts go up together in SeriesAdd, one per step written.
    int numFileNumbers;
    int numTimes;
    int cursor;
    // Set to 1 by the first SeriesAdd.
    int defined;
    // Set by TimeSets: its own set number when positive, minus the number of an earlier equal
    // series when negative.
    int timeSet;
};

// One variable key: its text, its file number and its series.
struct vdm_EnSightWriterVar
{
    // A vsy_StringDup copy of the key, freed by EndVar.
    char* key;
    // The number used in file names; a complex variable takes two numbers in a row, the second for
    // its imaginary part.
    int fileNumber;
    // Owned by the variable and freed by EndVar; seriesList holds the same pointer.
    vdm_EnSightSeries* series;
};

struct vdm_EnSightWriter
{
    // 1 when any written element has part 0; every written part id is then raised by 1, so part 0
    // is written as part 1.
    int partIdShift;
    vsy_HashTable* parts;   // part id -> vsy_Dictionary: EnSight name -> vsy_IntVec of elements (from 1)
    vsy_Dictionary* vars;   // key text -> vdm_EnSightWriterVar
    vsy_List* seriesList;   // the series in order of creation
    int numSeries;
    // Geometry steps. A model whose geometry changes is written once per geometry step, each
    // WriteModel after a state of the step before starting the next step (a WriteModel before
    // any state of the latest step replaces that step). One step is "<base>.geo"; from the
    // second on every step is "<base>.geo%06d" with its number (the first renamed to number
    // 1), and the case names them through a time set of their own: per step its number and
    // the time of its first state.
    int geometries;                    // steps in the case
    int numbered;                      // the steps' files carry their numbers
    int timedGeometries;               // steps that have their time
    vdm_EnSightSeries* geometrySeries; // per step its number and time
    float latestTime;                  // the largest time written so far
    // Whether latestTime holds a value yet.
    int anyTime;
};

namespace {

const char* const kWriteModel = "vdm_EnSightLibWriteModel";
const char* const kWriteState = "vdm_EnSightLibWriteState";

void* Calloc(std::size_t count, std::size_t size)
{
    // Returns zeroed memory, or null without memory.
    void* p = vsy_MallocArray(static_cast<std::int64_t>(count), size);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

int Fail(vdm_EnSightLib* lib, const char* name, int code, const char* detail)
{
    lib->errorCode = code;
    vsy_ErrorReport(name, code, detail);
    // Returns the code itself, so callers can return Fail(...) directly.
    return code;
}

// ---------------------------------------------------------------- series

vdm_EnSightSeries* SeriesBegin()
{
    auto* s = static_cast<vdm_EnSightSeries*>(vsy_Malloc(sizeof(vdm_EnSightSeries)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->fileNumbers = vsy_IntVecBegin();
    s->times = vsy_FltVecBegin();
    // Either both vectors exist or the series is freed and null returned.
    if (!s->fileNumbers || !s->times) {
        if (s->fileNumbers)
            vsy_IntVecEnd(s->fileNumbers);
        if (s->times)
            vsy_FltVecEnd(s->times);
        vsy_Free(s);
        return nullptr;
    }
    return s;
}

void SeriesEnd(vdm_EnSightSeries* s)
{
    if (!s)
        return;
    vsy_IntVecEnd(s->fileNumbers);
    vsy_FltVecEnd(s->times);
    vsy_Free(s);
}

bool SeriesAdd(vdm_EnSightSeries* s, int number, float time)
{
    // Values go to the next index from 1; false when either vector reports an error, which is how
    // a failed allocation shows.
    vsy_IntVecSet(s->fileNumbers, ++s->numFileNumbers, number);
    vsy_FltVecSet(s->times, ++s->numTimes, time);
    s->defined = 1;
    return vsy_ObjectError(s->fileNumbers) == 0 && vsy_ObjectError(s->times) == 0;
}

int SeriesNumber(vdm_EnSightSeries* s, int k)
{
    int v = 0;
    vsy_IntVecGet(s->fileNumbers, k, &v);
    return v;
}

float SeriesTime(vdm_EnSightSeries* s, int k)
{
    float v = 0;
    vsy_FltVecGet(s->times, k, &v);
    return v;
}

bool SeriesEqual(vdm_EnSightSeries* a, vdm_EnSightSeries* b)
{
    // Equal means the same step numbers and bit-for-bit equal times in the same order.
    if (a->numFileNumbers != b->numFileNumbers || a->numTimes != b->numTimes)
        return false;
    for (int k = 1; k <= a->numFileNumbers; ++k)
        if (SeriesNumber(a, k) != SeriesNumber(b, k))
            return false;
    for (int k = 1; k <= a->numTimes; ++k)
        if (SeriesTime(a, k) != SeriesTime(b, k))
            return false;
    return true;
}

// ---------------------------------------------------------------- the writer's tables

vdm_EnSightWriter* Writer(vdm_EnSightLib* lib)
{
    // Created on first use and kept in lib->writer until FreeWriter.
    if (lib->writer)
        return lib->writer;
    auto* w = static_cast<vdm_EnSightWriter*>(vsy_Malloc(sizeof(vdm_EnSightWriter)));
    if (!w)
        return nullptr;
    std::memset(w, 0, sizeof *w);
    w->parts = vsy_HashTableBegin();
    w->vars = vsy_DictionaryBegin();
    w->seriesList = vsy_ListBegin();
    w->geometrySeries = SeriesBegin();
    // lib->writer is set before the check so FreeWriter finds and ends whatever was created.
    lib->writer = w;
    if (!w->parts || !w->vars || !w->seriesList || !w->geometrySeries) {
        vdm_EnSightLib_FreeWriter(lib);
        return nullptr;
    }
    return w;
}

void EndNames(void* object)
{
    auto* names = static_cast<vsy_Dictionary*>(object);
    vsy_DictionaryVisit(names, [](const char*, void* value) { vsy_IntVecEnd(static_cast<vsy_IntVec*>(value)); });
    vsy_DictionaryEnd(names);
}

void EndVar(void* object)
{
    auto* v = static_cast<vdm_EnSightWriterVar*>(object);
    vsy_Free(v->key);
    SeriesEnd(v->series);
    vsy_Free(v);
}

void ClearParts(vdm_EnSightWriter* w)
{
    // Each part's dictionary and element lists are ended; the cleared table is reused by the next
    // WriteModel.
    vsy_HashTableForEach(w->parts, EndNames);
    vsy_HashTableClear(w->parts);
    w->partIdShift = 0;
}

// ---------------------------------------------------------------- binary output

// A binary file and whether every write so far succeeded.
struct Out
{
    std::FILE* file = nullptr;
    bool ok = true;

    void bytes(const void* p, std::size_t n)
    {
        // After the first failed write later ones are skipped, and ok stays false.
        if (ok && n > 0 && std::fwrite(p, 1, n, file) != n)
            ok = false;
    }
    void ints(const int* v, std::size_t n) { bytes(v, n * sizeof(int)); }
    void one(int v) { ints(&v, 1); }
    void floats(const float* v, std::size_t n) { bytes(v, n * sizeof(float)); }
    // Writes the text padded or cut to exactly 80 bytes.
    void text(const char* t) { ok = ok && vdm_EnSightLib_WriteText80(t, file) == 0; }
    // Closes the file: false when a write or the close failed (a full disk shows at the close).
    bool close()
    {
        if (std::ferror(file))
            ok = false;
        if (std::fclose(file) != 0)
            ok = false;
        file = nullptr;
        return ok;
    }
};

char* Joined(const char* base, const char* suffix)
{
    const std::size_t a = std::strlen(base), b = std::strlen(suffix);
    // The buffer comes from vsy_Malloc, and the caller frees it; null without memory.
    char* name = static_cast<char*>(vsy_Malloc(a + b + 1));
    if (name) {
        std::memcpy(name, base, a);
        std::memcpy(name + a, suffix, b + 1);
    }
    return name;
}

// The file of geometry step `number`: "<base>.geo" while the steps carry no number.
char* GeometryPath(vdm_EnSightLib* lib, int numbered, int number)
{
    // Base "out/run" with number 3 gives "out/run.geo000003"; without numbers it gives
    // "out/run.geo".
    char tail[32];
    if (numbered)
        std::snprintf(tail, sizeof tail, ".geo%06d", number);
    else
        std::snprintf(tail, sizeof tail, ".geo");
    return Joined(lib->baseName, tail);
}

// The times of the geometry steps that no state gave one (a last step written after the
// last state): each one after the largest time written so far.
void FinishGeometries(vdm_EnSightWriter* w)
{
    while (w->timedGeometries < w->geometries) {
        // Latest time 2.5 with two untimed steps gives 3.5 and 4.5; with no time at all the first
        // step gets 0 and the next 1.
        const float time = w->anyTime ? w->latestTime + 1.0f : static_cast<float>(w->timedGeometries);
        SeriesAdd(w->geometrySeries, ++w->timedGeometries, time);
        w->latestTime = time;
        w->anyTime = 1;
    }
}

// A state of the given time was written: the latest geometry step has its time now.
bool GeometryTime(vdm_EnSightWriter* w, float time)
{
    // latestTime keeps the largest time written, whatever order states come in.
    if (!w->anyTime || time > w->latestTime)
        w->latestTime = time;
    w->anyTime = 1;
    // Only the first state after a new step gives that step its time; later states of the same
    // step change nothing.
    if (w->timedGeometries >= w->geometries)
        return true;
    w->timedGeometries = w->geometries;
    return SeriesAdd(w->geometrySeries, w->geometries, time);
}

// The series of the case, from index 1 (vsy_Malloc; null without memory): the variables' in
// order of creation, then the geometry steps' when they carry numbers; each gets its time
// set, minus the number of an earlier equal series.
vdm_EnSightSeries** TimeSets(vdm_EnSightWriter* w, int* count)
{
    const bool geometry = w->numbered && w->geometries > 0;
    // The geometry series is completed first so it is compared in full with the variables' series.
    if (geometry)
        FinishGeometries(w);
    *count = w->numSeries + (geometry ? 1 : 0);
    // One extra slot because the array is used from index 1.
    auto** series = static_cast<vdm_EnSightSeries**>(
        vsy_MallocArray(static_cast<std::int64_t>(*count) + 1, sizeof(vdm_EnSightSeries*)));
    if (!series)
        return nullptr;
    for (int k = 1; k <= w->numSeries; ++k) {
        void* v = nullptr;
        vsy_ListGet(w->seriesList, k - 1, &v);
        series[k] = static_cast<vdm_EnSightSeries*>(v);
    }
    if (geometry)
        series[*count] = w->geometrySeries;
    int next = 0;
    // Each series is compared only with earlier ones that got their own set: A and C equal and B
    // different give 1, 2 and -1.
    for (int k = 1; k <= *count; ++k) {
        series[k]->timeSet = 0;
        for (int j = 1; j < k && series[k]->timeSet == 0; ++j)
            if (series[j]->timeSet > 0 && SeriesEqual(series[j], series[k]))
                series[k]->timeSet = -series[j]->timeSet;
        if (series[k]->timeSet == 0)
            series[k]->timeSet = ++next;
    }
    // The caller frees the array with vsy_Free; the series in it belong to their variables or the
    // writer.
    return series;
}

int WriteFailed(vdm_EnSightLib* lib, const char* reporter, const char* file)
{
    lib->errorCode = SYS_ERROR_FILE;
    vsy_ErrorReportf(reporter, SYS_ERROR_FILE, "Unable to write file= %s", file);
    return SYS_ERROR_FILE;
}

// The EnSight element name of an element (null for one the table does not hold).
const char* NameOf(vdm_EnSightLib* lib, vis_Connect* c, int e)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
    return vdm_EnSightLib_ElemName(lib, shape, maxi, maxj, maxk, 0);
}

// The elements in a list (appended from index 1).
int Count(vsy_IntVec* list)
{
    int top = 0;
    // The highest index appended, or 0 for an empty list.
    vsy_IntVecMaxIndex(list, &top);
    return top > 0 ? top : 0;
}

// The runs of a polyhedron's node list, each closed by a repeat of its first node: calls
// face(first, count) for each run without its closing node.
template <typename Face> int ForFaces(const int* list, int n, Face&& face)
{
    int faces = 0;
    // 1 2 3 1 4 5 6 4 gives the faces (1, 2, 3) and (4, 5, 6) and returns 2; a run with no closing
    // repeat ends at the list's end.
    for (int at = 0; at < n;) {
        int end = at + 1;
        while (end < n && list[end] != list[at])
            ++end;
        face(list + at, end - at);
        ++faces;
        at = end + 1;
    }
    return faces;
}

// The nodes used by a part's elements, numbered 1, 2 ... in node index order: local[node]
// holds the number (0 unused); the count, or -1 after the report of a bad node.
int PartNodes(vdm_EnSightLib* lib, vis_Connect* c, vsy_Dictionary* names, int numNodes, int* local, int* used)
{
    // local must be all zero on entry and used must hold numNodes entries; the first pass marks
    // the nodes used and the second numbers them, so nodes 7, 3 and 9 give local[3] = 1, local[7]
    // = 2, local[9] = 3 and used = 3, 7, 9.
    bool bad = false;
    vsy_DictionaryVisit(names, [&](const char*, void* value) {
        auto* list = static_cast<vsy_IntVec*>(value);
        const int count = Count(list);
        const int* elems = vsy_IntVecPtr(list);
        for (int k = 0; k < count && !bad; ++k) {
            int n = 0;
            int* nodes = nullptr;
            vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
            for (int i = 0; i < n; ++i) {
                if (nodes[i] < 1 || nodes[i] > numNodes) {
                    char text[96];
                    std::snprintf(text, sizeof text, "Invalid node in element= %d, ix[%d]= %d", elems[k], i + 1, nodes[i]);
                    Fail(lib, kWriteModel, SYS_ERROR_OPERATION, text);
                    // bad also ends the loop over this list's elements.
                    bad = true;
                    return false;
                }
                local[nodes[i]] = 1;
            }
        }
        return true;
    });
    if (bad)
        return -1;
    int count = 0;
    for (int n = 1; n <= numNodes; ++n)
        if (local[n]) {
            local[n] = ++count;
            used[count - 1] = n;
        }
    return count;
}

void ResetLocal(int* local, const int* used, int count)
{
    // Only the entries PartNodes set are cleared, at the cost of the part's node count instead of
    // numNodes.
    for (int k = 0; k < count; ++k)
        local[used[k]] = 0;
}

// The description lines: text values 19 and 20 of the model's first solution property.
void Descriptions(vis_Model* model, char lines[2][81])
{
    // Both lines stay empty when the model has no solution property.
    lines[0][0] = lines[1][0] = '\0';
    vsy_List* list = nullptr;
    vis_ModelGetList(model, VIS_OBJ_SPROP, &list);
    if (!list)
        return;
    int count = 0;
    vsy_ListCount(list, &count);
    void* first = nullptr;
    vsy_ListInitIter(list);
    int index = 0;
    vsy_ListNextIter(list, &index, &first);
    if (!first)
        return;
    char text[VIS_RPROP_NAME] = {};
    for (int k = 0; k < 2; ++k) {
        text[0] = '\0';
        vis_SPropValueString(static_cast<vis_SProp*>(first), 19 + k, text);
                // Each line is cut to 80 characters so it fits an 80-byte text.
                std::snprintf(lines[k], 81, "%s", text);
    }
}

int WriteModel(vdm_EnSightLib* lib, vis_Model* model)
{
    // Returns an error code; the order is to collect elements by part and name, pick the geometry
    // step, rename the first file when a second step begins, then write the file.
    if (lib->openType == 0 || lib->status != VDM_ENSIGHTLIB_WRITE || !lib->baseName || !lib->baseName[0])
        return Fail(lib, kWriteModel, SYS_ERROR_OPERATION, "EnSightLib not open");
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int numNodes = 0, numElems = 0;
    if (c)
        vis_ConnectInq(c, &numNodes, &numElems);
    if (!c || numNodes <= 0 || numElems <= 0)
        return Fail(lib, kWriteModel, SYS_ERROR_OPERATION, "No geometry in model");
    vdm_EnSightWriter* w = Writer(lib);
    if (!w)
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, "Creation Failure");
    // The tables follow the latest model, and geometryWritten stays 0 until the new file is whole,
    // so WriteState writes no element values against a failed geometry.
    ClearParts(w);
    lib->geometryWritten = 0;

    // The written elements by part and name, in element order.
    bool memory = false;
    for (int e = 1; e <= numElems && !memory; ++e) {
        const char* name = NameOf(lib, c, e);
        // Elements without an EnSight name are written nowhere, so the state files hold no values
        // for them either.
        if (!name)
            continue;
        int part = 0;
        vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &e, &part);
        if (part == 0)
            w->partIdShift = 1;
        void* value = nullptr;
        vsy_HashTableLookup(w->parts, part, &value);
        auto* names = static_cast<vsy_Dictionary*>(value);
        if (!names) {
            names = vsy_DictionaryBegin();
            if (!names) {
                memory = true;
                break;
            }
            vsy_HashTableInsert(w->parts, part, names);
        }
        vsy_DictionaryLookup(names, name, &value);
        auto* list = static_cast<vsy_IntVec*>(value);
        if (!list) {
            list = vsy_IntVecBegin();
            if (!list) {
                memory = true;
                break;
            }
            vsy_DictionaryInsert(names, name, list);
        }
        // Elements are appended in increasing index order, so each list keeps element order.
        vsy_IntVecAppend(list, e);
        memory = vsy_ObjectError(list) || vsy_ObjectError(names) || vsy_ObjectError(w->parts);
    }
    if (memory)
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, "Creation Failure");

    // A new geometry step once the latest one has a state; before that the model replaces
    // the latest step. The step counts only once its file is whole.
    const bool next = w->geometries > 0 && w->timedGeometries == w->geometries;
    // One step that already has a state gives number 2; one step without a state is rewritten as
    // 1; no step yet gives 1.
    const int number = next ? w->geometries + 1 : (w->geometries > 0 ? w->geometries : 1);
    // The step is uncounted until its file closes; a failed write leaves the count one lower.
    w->geometries = number - 1;
    // The rename happens only on the move from one step to two.
    if (number == 2 && !w->numbered) {
        // The first step's file takes its number.
        char* first = GeometryPath(lib, 0, 1);
        char* renamed = GeometryPath(lib, 1, 1);
        int code = 0;
        if (!first || !renamed) {
            code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, "Creation Failure");
        } else if (std::rename(first, renamed) != 0) {
            lib->errorCode = code = SYS_ERROR_FILE;
            vsy_ErrorReportf(kWriteModel, SYS_ERROR_FILE, "Unable to rename geometry file= %s", first);
        } else {
            w->numbered = 1;
        }
        vsy_Free(first);
        vsy_Free(renamed);
        if (code) {
            // When the rename fails the first step still counts and keeps its unnumbered file.
            w->geometries = 1;
            return code;
        }
    }
    char* path = GeometryPath(lib, w->numbered, number);
    if (!path)
        return Fail(lib, kWriteModel, SYS_ERROR_MEMORY, "Creation Failure");
    Out out;
    out.file = vsy_FileOpen(path, "wb");
    if (!out.file) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWriteModel, SYS_ERROR_FILE, "Unable to open geometry file= %s", path);
        vsy_Free(path);
        return SYS_ERROR_FILE;
    }
    char lines[2][81];
    Descriptions(model, lines);
    // The header: format, two description lines, then the flags saying node and element ids are
    // given and extents follow.
    out.text("C Binary");
    out.text(lines[0]);
    out.text(lines[1]);
    out.text("node id given");
    out.text("element id given");
    out.text("extents");
    float box[6] = {};
    vis_ConnectExtent(c, nullptr, box);
    // The extents are written as x min, x max, y min, y max, z min, z max, pairing box[0] with
    // box[3] and so on.
    const float extents[6] = {box[0], box[3], box[1], box[4], box[2], box[5]};
    out.floats(extents, 6);

    // local must start zeroed for PartNodes; the other buffers hold up to numNodes entries.
    int* local = static_cast<int*>(Calloc(static_cast<std::size_t>(numNodes) + 1, sizeof(int)));
    int* used = static_cast<int*>(vsy_Malloc((static_cast<std::size_t>(numNodes) + 1) * sizeof(int)));
    float* values = static_cast<float*>(vsy_Malloc((static_cast<std::size_t>(numNodes) + 1) * sizeof(float)));
    int* ints = static_cast<int*>(vsy_Malloc((static_cast<std::size_t>(numNodes) + 1) * sizeof(int)));
    double* xyz = static_cast<double*>(vsy_Malloc((static_cast<std::size_t>(numNodes) + 1) * 3 * sizeof(double)));
    int code = 0;
    if (!local || !used || !values || !ints || !xyz)
        code = Fail(lib, kWriteModel, SYS_ERROR_MEMORY, "Creation Failure");
    // Each part gives "part", its id, its name, "coordinates", the node count, the node ids, the
    // x, y and z blocks, then per element name its ids and connectivity.
    vsy_HashTableVisit(w->parts, true, [&](int part, void* value) {
        if (code || !out.ok)
            return false;
        auto* names = static_cast<vsy_Dictionary*>(value);
        const int count = PartNodes(lib, c, names, numNodes, local, used);
        if (count < 0) {
            code = SYS_ERROR_OPERATION;
            return false;
        }
        // Part 0 becomes 1 when partIdShift is set, and the name is looked up under the shifted
        // id.
        const int p = part + w->partIdShift;
        out.text("part");
        out.one(p);
        char pname[VIS_RPROP_NAME] = {};
        vis_ConnectPartName(c, p, pname);
                if (!pname[0])
            std::snprintf(pname, sizeof pname, "geometry for part= %d", p);
        out.text(pname);
        out.text("coordinates");
        out.one(count);
        // Node ids are the user ids of the part's nodes in local-number order.
        vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, count, used, ints);
        out.ints(ints, static_cast<std::size_t>(count));
        vis_ConnectCoordsdv(c, count, used, xyz);
        // Coordinates go as three whole blocks, x then y then z, not interleaved.
        for (int k = 0; k < 3; ++k) {
            for (int n = 0; n < count; ++n)
                values[n] = static_cast<float>(xyz[3 * n + k]);
            out.floats(values, static_cast<std::size_t>(count));
        }
        vsy_DictionaryVisit(names, [&](const char* name, void* v) {
            auto* list = static_cast<vsy_IntVec*>(v);
            const int ne = Count(list);
            const int* elems = vsy_IntVecPtr(list);
            out.text(name);
            out.one(ne);
            for (int k = 0; k < ne; ++k) {
                int id = 0;
                vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, elems + k, &id);
                out.one(id);
            }
            const bool sided = std::strcmp(name, "nsided") == 0, faced = std::strcmp(name, "nfaced") == 0;
            if (sided) {
                for (int k = 0; k < ne; ++k) {
                    int n = 0;
                    int* nodes = nullptr;
                    vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
                    // nsided elements give their node count without the closing repeat of the
                    // first node.
                    out.one(n > 1 && nodes[n - 1] == nodes[0] ? n - 1 : n);
                }
            } else if (faced) {
                for (int k = 0; k < ne; ++k) {
                    int n = 0;
                    int* nodes = nullptr;
                    vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
                    // nfaced elements give per element the face count, then per face the node
                    // count, then the nodes face by face.
                    out.one(ForFaces(nodes, n, [](const int*, int) {}));
                }
                for (int k = 0; k < ne; ++k) {
                    int n = 0;
                    int* nodes = nullptr;
                    vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
                    ForFaces(nodes, n, [&](const int*, int m) { out.one(m); });
                }
            }
            // Connectivity uses the part's local numbers, not global node indices.
            for (int k = 0; k < ne; ++k) {
                int n = 0;
                int* nodes = nullptr;
                vis_ConnectElemNodePtr(c, elems[k], &n, &nodes);
                if (faced) {
                    ForFaces(nodes, n, [&](const int* f, int m) {
                        for (int i = 0; i < m; ++i)
                            out.one(local[f[i]]);
                    });
                    continue;
                }
                if (sided && n > 1 && nodes[n - 1] == nodes[0])
                    --n;
                for (int i = 0; i < n; ++i)
                    out.one(local[nodes[i]]);
            }
        });
        ResetLocal(local, used, count);
        return true;
    });
    vsy_Free(local);
    vsy_Free(used);
    vsy_Free(values);
    vsy_Free(ints);
    vsy_Free(xyz);
    // The file is always closed; a write failure is reported only when no earlier error is set.
    const bool written = out.close();
    if (code == 0 && !written)
        code = WriteFailed(lib, kWriteModel, path);
    vsy_Free(path);
    if (code == 0) {
        lib->geometryWritten = 1;
        // The step counts only from here on.
        w->geometries = number;
    }
    return code;
}

// ---------------------------------------------------------------- states

// The variable name of a result property (see WriteState).
void VariableName(vis_RProp* rprop, int rtype, int complexMode, const char* part, char* name, std::size_t size)
{
    int ncomp = 0, comps[4] = {};
    char qualifier[VIS_RPROP_NAME] = {};
    vis_RPropGetComp(rprop, &ncomp, comps, qualifier);
    char kept[VIS_RPROP_NAME];
    std::size_t n = 0;
    // Characters from the list are dropped and at most 49 kept: "Top (ply 1)" becomes "Topply1".
    for (const char* p = qualifier; *p && n < 49; ++p)
        if (!std::strchr(" !#$()*+-/@[]^", *p))
            kept[n++] = *p;
    kept[n] = '\0';
    // A known result type puts a '.' before the qualifier, so the abbreviation and qualifier read
    // as "abbr.qualifier".
    std::snprintf(name, size, "%s%s", kept[0] && rtype != VIS_RTYPE_UNKNOWN ? "." : "", kept);
    if (complexMode) {
        const char* add = std::strcmp(part, "Magnitude") == 0 ? ".Mag" : std::strcmp(part, "Phase") == 0 ? ".Phs" : "";
        std::strncat(name, add, size - std::strlen(name) - 1);
    }
    // Each component adds ".name"; negative components are passed over.
    for (int k = 0; k < ncomp && k < 4; ++k) {
        if (comps[k] < 0)
            continue;
        char cname[VIS_RPROP_NAME] = {};
        vis_CompName(comps[k], cname);
        const std::size_t used = std::strlen(name);
        std::snprintf(name + used, size - used, ".%s", cname);
    }
}

int ComponentsOf(int datatype, int rtype)
{
    // Six-dof data is written as three components; an unknown data type takes its count from the
    // result type.
    switch (datatype) {
    case VIS_SCALAR: return 1;
    case VIS_VECTOR: return 3;
    case VIS_TENSOR: return 6;
    case VIS_GENERALTENSOR: return 9;
    case VIS_SIXDOF: return 3;
    default: {
        int dt = 0;
        vis_RTypeDataType(rtype, &dt);
        return dt;
    }
    }
}

int WriteState(vdm_EnSightLib* lib, vis_RProp* rprop, vis_State* state)
{
    if (lib->openType == 0 || lib->status != VDM_ENSIGHTLIB_WRITE || !lib->baseName || !lib->baseName[0])
        return Fail(lib, kWriteState, SYS_ERROR_OPERATION, "EnSightLib not open");
    if (!rprop)
        return Fail(lib, kWriteState, SYS_ERROR_NULLOBJECT, "GridFun object");
    // History properties are passed over without an error.
    int hist = 0;
    vis_RPropGetHist(rprop, &hist);
    if (hist)
        return 0;
    void* gridfun = nullptr;
    if (state)
        vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &gridfun);
    if (!state || !gridfun)
        return Fail(lib, kWriteState, SYS_ERROR_NULLOBJECT, "GridFun object");
    vdm_EnSightWriter* w = lib->writer;
    int ids[3] = {};
    vis_RPropGetIds(rprop, &ids[0], &ids[1], &ids[2]);
    char suffix[32] = "";
    // The step is the last non-zero id and the ids before it become the suffix: (4, 0, 0) gives
    // step 4, (2, 5, 0) gives ":2" and step 5, and (2, 3, 7) gives ":2.3" and step 7.
    int step = ids[0];
    if (ids[2] != 0) {
        std::snprintf(suffix, sizeof suffix, ":%d.%d", ids[0], ids[1]);
        step = ids[2];
    } else if (ids[1] != 0) {
        std::snprintf(suffix, sizeof suffix, ":%d", ids[0]);
        step = ids[1];
    }
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    if (child == 1 || datatype == VIS_ELEMENTRESULT || datatype == 10)
        return 0;
    parent = rprop->parenttype;
    child = rprop->childtype;
    // Only node (1) and element (4) values are written; other parents return 0.
    if (parent != 1 && parent != 4)
        return 0;
    const bool nodes = parent == 1;
    // Element values are written in the geometry's order: without a geometry there is none.
    if (!w || (!nodes && !lib->geometryWritten))
        return 0;
    const int rtype = rprop->type;

    // The complex part.
    int complexMode = 0;
    vis_RPropValueFlag(rprop, 11, &complexMode);
    char part[VIS_RPROP_TEXT] = "";
    if (complexMode)
        vis_RPropValueString(rprop, 11, part);
    char link[VIS_RPROP_TEXT] = "";
    int hasLink = 0;
    vis_RPropValueFlag(rprop, 22, &hasLink);
    if (hasLink)
        vis_RPropValueString(rprop, 22, link);
    const bool imaginary = complexMode && std::strcmp(part, "Imaginary") == 0;
    // The real and imaginary parts of one quantity share a key (and so a case line).
    const int cflag = link[0] || (complexMode && (imaginary || std::strcmp(part, "Real") == 0)) ? 1 : 0;
    if (cflag)
        lib->writerComplex = 1;
    float frequency = 0;
    // The frequency is part of the key, so the same description at two frequencies gives two
    // variables.
    if (cflag)
        vis_RPropValueFloat(rprop, 1, &frequency);
    
    char vname[3 * VIS_RPROP_NAME];
    VariableName(rprop, rtype, complexMode, part, vname, sizeof vname);
    char desc[4 * VIS_RPROP_NAME];
    if (rtype == VIS_RTYPE_UNKNOWN) {
        // An unknown result type gives, for example, "Temp_N"; a known one gives abbreviation,
        // name and ".N" or ".E".
        std::snprintf(desc, sizeof desc, nodes ? "%s_N" : "%s_E", vname);
    } else {
        char abbr[VIS_RPROP_NAME] = {};
        vis_RTypeAbbr(rtype, 0, abbr);
        std::snprintf(desc, sizeof desc, "%s%s%s", abbr, vname, nodes ? ".N" : ".E");
    }
    std::strncat(desc, suffix, sizeof desc - std::strlen(desc) - 1);
    // Cut to 79 characters so the text fits the 80-byte field.
    desc[79] = '\0';

    char key[5 * VIS_RPROP_NAME];
    // The description comes last because it may contain blanks; WriteCase reads the five numbers
    // back and takes the rest from the %n offset.
    std::snprintf(key, sizeof key, "%d %d %d %d %e %s", datatype, nodes ? 1 : 4, cflag, rtype, frequency, desc);
    void* value = nullptr;
    vsy_DictionaryLookup(w->vars, key, &value);
    auto* var = static_cast<vdm_EnSightWriterVar*>(value);
    if (!var) {
        var = static_cast<vdm_EnSightWriterVar*>(Calloc(1, sizeof(vdm_EnSightWriterVar)));
        if (var)
            var->key = vsy_StringDup(key);
        if (var)
            var->series = SeriesBegin();
        if (!var || !var->key || !var->series) {
            if (var)
                EndVar(var);
            return Fail(lib, kWriteState, SYS_ERROR_MEMORY, "Creation Failure");
        }
        // File numbers count up across all variables in the order they first appear.
        var->fileNumber = ++lib->writerFileCount;
        if (cflag)
            ++lib->writerFileCount; // the imaginary part's number
        vsy_DictionaryInsert(w->vars, key, var);
        vsy_ListAppend(w->seriesList, var->series);
        ++w->numSeries;
        if (vsy_ObjectError(w->vars) || vsy_ObjectError(w->seriesList))
            return Fail(lib, kWriteState, SYS_ERROR_MEMORY, "Creation Failure");
    }
    const int fileNumber = var->fileNumber + (imaginary ? 1 : 0);
    // The imaginary part records no step or time; it shares the steps the real part records.
    if (!imaginary) {
        float time = 0;
        vis_RPropValueFloat(rprop, 3, &time);
        if (!SeriesAdd(var->series, step, time) || !GeometryTime(w, time))
            return Fail(lib, kWriteState, SYS_ERROR_MEMORY, "Creation Failure");
    }

    // The values in the global system.
    int system = 0;
    vis_StateGetSystem(state, &system);
    // Values are read in the global system; the state's own system is restored at the end on every
    // path.
    if (system != 0)
        vis_StateSetSystem(state, 0);
    char tail[48];
    // Number 3 at step 12 gives "<base>.file3_000012".
    std::snprintf(tail, sizeof tail, ".file%d_%06d", fileNumber, step);
    char* path = Joined(lib->baseName, tail);
    int code = 0;
    Out out;
    if (!path)
        code = Fail(lib, kWriteState, SYS_ERROR_MEMORY, "Creation Failure");
    else if (!(out.file = vsy_FileOpen(path, "wb"))) {
        lib->errorCode = code = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWriteState, SYS_ERROR_FILE, "Unable to open file= %s", path);
    }
    if (code == 0) {
        const int ncomp = ComponentsOf(datatype, rtype);
        int stored = state->nvals;
        // At least ncomp values per entity are stored, so a state with fewer still yields ncomp
        // columns, padded with zeros.
        if (stored < ncomp)
            stored = ncomp;
        // Output components 0 to 3 keep their places, and 4 and 5 take stored components 5 and 4.
        static const int symmetric[6] = {0, 1, 2, 3, 5, 4};
                out.text(desc);
        int numNodes = 0, numElems = 0;
        // Node and element counts come from the model of the last WriteModel, not from the state.
        vis_Connect* c = lib->writerConnect;
        if (c)
            vis_ConnectInq(c, &numNodes, &numElems);
        int* local = static_cast<int*>(Calloc(static_cast<std::size_t>(numNodes) + 1, sizeof(int)));
        int* used = static_cast<int*>(vsy_Malloc((static_cast<std::size_t>(numNodes) + 1) * sizeof(int)));
        float* all = nullptr;
        float* comp = nullptr;
        const std::size_t most = static_cast<std::size_t>(numNodes > numElems ? numNodes : numElems) + 1;
        all = static_cast<float*>(vsy_Malloc(most * static_cast<std::size_t>(stored) * sizeof(float)));
        comp = static_cast<float*>(vsy_Malloc(most * sizeof(float)));
        if (!c || !local || !used || !all || !comp)
            code = Fail(lib, kWriteState, SYS_ERROR_MEMORY, "Creation Failure");
        // Writes the values of count entities as ncomp blocks, one component each, in the order ix
        // gives them.
        const auto values = [&](int count, const int* ix) {
            // Entities the state does not hold give zeros.
            for (std::size_t k = 0; k < static_cast<std::size_t>(count) * stored; ++k)
                all[k] = 0;
            bool held = true;
            // When every entity is within nument the state is read in one call; otherwise entities
            // are read one by one and the rest stay zero.
            for (int k = 0; k < count; ++k)
                held = held && ix[k] <= nument;
            if (held)
                vis_StateData(state, count, ix, all);
            else
                for (int k = 0; k < count; ++k)
                    if (ix[k] <= nument)
                        vis_StateData(state, 1, ix + k, all + static_cast<std::size_t>(k) * stored);
            for (int j = 0; j < ncomp; ++j) {
                const int at = datatype == VIS_TENSOR ? symmetric[j] : j;
                for (int k = 0; k < count; ++k)
                    comp[k] = at < stored ? all[static_cast<std::size_t>(k) * stored + at] : 0.0f;
                out.floats(comp, static_cast<std::size_t>(count));
            }
        };
        if (code == 0)
            vsy_HashTableVisit(w->parts, true, [&](int partId, void* v) {
                auto* names = static_cast<vsy_Dictionary*>(v);
                out.text("part");
                // The same shift as the geometry keeps part ids matching.
                out.one(partId + w->partIdShift);
                if (nodes) {
                    // PartNodes gives the same node set and order as the geometry file's part.
                    const int count = PartNodes(lib, c, names, numNodes, local, used);
                    if (count < 0) {
                        code = SYS_ERROR_OPERATION;
                        return false;
                    }
                    out.text("coordinates");
                    values(count, used);
                    ResetLocal(local, used, count);
                    return out.ok;
                }
                vsy_DictionaryVisit(names, [&](const char* name, void* e) {
                    auto* elems = static_cast<vsy_IntVec*>(e);
                    out.text(name);
                    // Element values follow the geometry's lists for each name, in the same order.
                    values(Count(elems), vsy_IntVecPtr(elems));
                });
                return out.ok;
            });
        vsy_Free(local);
        vsy_Free(used);
        vsy_Free(all);
        vsy_Free(comp);
        if (!out.close() && code == 0)
            code = WriteFailed(lib, kWriteState, path);
    }
    if (system != 0)
        vis_StateSetSystem(state, system);
    vsy_Free(path);
    return code;
}

} // namespace

int vdm_EnSightLib_WriteText80(const char* text, std::FILE* file)
{
    char line[80];
    // The line is padded with blanks to 80 bytes and longer text is cut, with no terminator
    // written; returns 0 or 1.
    std::memset(line, ' ', sizeof line);
    const std::size_t n = std::strlen(text);
    std::memcpy(line, text, n < 80 ? n : 80);
    return std::fwrite(line, 1, sizeof line, file) == sizeof line ? 0 : 1;
}

void vdm_EnSightLibWriteModel(vdm_EnSightLib* lib, vis_Model* model)
{
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    // The model is kept for WriteState even when WriteModel fails.
    lib->writerConnect = static_cast<vis_Connect*>(object);
    WriteModel(lib, model);
}

void vdm_EnSightLibWriteState(vdm_EnSightLib* lib, vis_RProp* rprop, vis_State* state)
{
    WriteState(lib, rprop, state);
}

void vdm_EnSightLib_FreeWriter(vdm_EnSightLib* lib)
{
    vdm_EnSightWriter* w = lib->writer;
    // The library's pointers are cleared first, so nothing refers to the writer once it is freed.
    lib->writer = nullptr;
    lib->writerConnect = nullptr;
    if (!w)
        return;
    if (w->parts) {
        ClearParts(w);
        vsy_HashTableEnd(w->parts);
    }
    if (w->vars) {
        // EndVar frees each variable's key and series.
        vsy_DictionaryForEach(w->vars, EndVar);
        vsy_DictionaryEnd(w->vars);
    }
    // The list holds the same series the variables own, which EndVar has already freed.
    if (w->seriesList)
        vsy_ListEnd(w->seriesList);
    SeriesEnd(w->geometrySeries);
    vsy_Free(w);
}

int vdm_EnSightLib_WriteGeometry(vdm_EnSightLib* lib, std::FILE* file)
{
    int index = -1;
    // The case names files by the part of baseName after the index given here, relative to the
    // case file.
    vsy_PathSplitIndex(lib->baseName, &index);
    const char* base = lib->baseName + index + 1;
    vdm_EnSightWriter* w = lib->writer;
    if (w && w->numbered && w->geometries > 0) {
        int count = 0;
        // TimeSets is called only for the geometry series' set number; the array is freed right
        // away.
        vdm_EnSightSeries** series = TimeSets(w, &count);
        if (!series)
            return SYS_ERROR_MEMORY;
        const int set = w->geometrySeries->timeSet < 0 ? -w->geometrySeries->timeSet : w->geometrySeries->timeSet;
        // "******" stands for the six digits of "%06d" in the numbered geometry files.
        std::fprintf(file, "GEOMETRY\nmodel:              %d %s.geo******\n", set, base);
        vsy_Free(series);
    } else if (lib->geometryWritten) {
        std::fprintf(file, "GEOMETRY\nmodel:              %s.geo\n", base);
    }
    return 0;
}

int vdm_EnSightLib_WriteCase(vdm_EnSightLib* lib, std::FILE* file)
{
    vdm_EnSightWriter* w = lib->writer;
    if (!w)
        return 0;
    int index = -1;
    vsy_PathSplitIndex(lib->baseName, &index);
    const char* base = lib->baseName + index + 1;

    // Time sets: a series equal to an earlier one takes minus that one's number.
    int numSeries = 0;
    // The set numbers come out the same as in WriteGeometry because the series are unchanged
    // between the two calls.
    vdm_EnSightSeries** series = TimeSets(w, &numSeries);
    if (!series)
        return SYS_ERROR_MEMORY;

    // The variables in file-number order.
    int count = 0;
    vsy_DictionaryCount(w->vars, &count);
    auto** vars = static_cast<vdm_EnSightWriterVar**>(Calloc(static_cast<std::size_t>(count) + 1,
                                                                   sizeof(vdm_EnSightWriterVar*)));
    vsy_IntDict* used = vsy_IntDictBegin();
    if ((!vars && count > 0) || !used) {
        vsy_Free(series);
        vsy_Free(vars);
        if (used)
            vsy_IntDictEnd(used);
        return SYS_ERROR_MEMORY;
    }
    // Sorting by file number writes the variables in the order they first appeared.
    int n = 0;
    vsy_DictionaryVisit(w->vars, [&](const char*, void* v) { vars[n++] = static_cast<vdm_EnSightWriterVar*>(v); });
    std::qsort(vars, static_cast<std::size_t>(n), sizeof *vars, [](const void* a, const void* b) {
        const int x = (*static_cast<vdm_EnSightWriterVar* const*>(a))->fileNumber;
        const int y = (*static_cast<vdm_EnSightWriterVar* const*>(b))->fileNumber;
        return (x > y) - (x < y);
    });
    if (n > 0)
        std::fputs("\nVARIABLE\n\n", file);
    for (int k = 0; k < n; ++k) {
        const vdm_EnSightWriterVar* v = vars[k];
        int datatype = 0, location = 0, cflag = 0, rtype = 0, consumed = 0;
        float frequency = 0;
        std::sscanf(v->key, "%d %d %d %d %e %n", &datatype, &location, &cflag, &rtype, &frequency, &consumed);
        char desc[4 * VIS_RPROP_NAME];
        // The description without ":0", made unique.
        std::size_t d = 0;
        // Each ":0" pair is dropped: "Temp.N:0" becomes "Temp.N", and "S.E:0.3" becomes "S.E.3".
        for (const char* p = v->key + consumed; *p && d + 1 < sizeof desc; ++p) {
            if (p[0] == ':' && p[1] == '0') {
                ++p;
                continue;
            }
            desc[d++] = *p;
        }
        desc[d] = '\0';
        int seen = 0;
        // A repeated description gets "-1", then "-2": a second "Temp.N" becomes "Temp.N-1".
        vsy_IntDictLookup(used, desc, &seen);
        vsy_IntDictInsert(used, desc, seen + 1);
        if (seen > 0) {
            const std::size_t at = std::strlen(desc);
            std::snprintf(desc + at, sizeof desc - at, "-%d", seen);
        }
        const bool node = location == 1;
        const char* kind = "";
        switch (datatype) {
        case VIS_SCALAR: kind = node ? "scalar per node:          " : "scalar per element:       "; break;
        case VIS_VECTOR: kind = node ? "vector per node:          " : "vector per element:       "; break;
        case VIS_TENSOR: kind = node ? "tensor symm per node:    " : "tensor symm per element: "; break;
        case VIS_GENERALTENSOR: kind = node ? "tensor asym per node:    " : "tensor asym per element: "; break;
        case VIS_SIXDOF: kind = node ? "vector per node:         " : "vector per element:      "; break;
        default: break;
        }
        const int set = v->series->timeSet < 0 ? -v->series->timeSet : v->series->timeSet;
        // A complex line names the real and imaginary files and the frequency; when the case has
        // any complex variable, other lines get eight blanks to line up with "complex ".
        std::fprintf(file, "%s%s%s%d %s %s.file%d_******", cflag ? "complex " : "", kind,
                     !cflag && lib->writerComplex ? "        " : "", set, desc, base, v->fileNumber);
        if (cflag)
            std::fprintf(file, " %s.file%d_****** %e\n", base, v->fileNumber + 1, frequency);
        else
            std::fputs("\n", file);
    }
    bool first = true;
    for (int k = 1; k <= numSeries; ++k) {
        vdm_EnSightSeries* s = series[k];
        // A negative set uses an earlier set's block, so only positive sets are written.
        if (s->timeSet < 0)
            continue;
        if (first)
            std::fputs("\nTIME\n\n", file);
        first = false;
        std::fprintf(file, "time set:            %d\n", s->timeSet);
        std::fprintf(file, "number of steps:     %d\n", s->numFileNumbers);
        std::fputs("filename numbers:    ", file);
        for (int j = 1; j <= s->numFileNumbers; ++j)
            std::fprintf(file, j == 1 ? "%6d\n" : "                     %6d\n", SeriesNumber(s, j));
        // When two consecutive times are equal, the step numbers are written as time values
        // instead: times 0, 0, 1 at steps 1, 2, 3 give 1, 2, 3.
        bool repeated = false;
        for (int j = 2; j <= s->numTimes; ++j)
            if (SeriesTime(s, j) == SeriesTime(s, j - 1))
                repeated = true;
        std::fputs("time values:         ", file);
        for (int j = 1; j <= s->numTimes; ++j) {
            const double t = repeated ? static_cast<double>(SeriesNumber(s, j)) : static_cast<double>(SeriesTime(s, j));
            std::fprintf(file, j == 1 ? "%e\n" : "                     %e\n", t);
        }
    }
    vsy_Free(series);
    vsy_Free(vars);
    vsy_IntDictEnd(used);
    return 0;
}
