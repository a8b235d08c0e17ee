// The H3D library's results: the directory built at the end of the open from the file's
// datatypes, subcases, simulations and dataset infos (one dataset per quantity, location,
// complex part and simulation, each with the list of the file's pieces that make up its
// values), and the reading of a dataset through the reader library's data callback.
#include "kit/formats/h3d/vdm_H3DLib.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/h3d/h3dReader.h"

namespace {

// Function name given to the error reports of a failed dataset read, from PlaceSystems and from
// ReadSelected.
const char* const kRead = "vdm_H3DLibReadDataset";
const float kNoValue = -FLT_MAX; // the reader library's "no value" marker
const double kPi = 3.14159265358979323846;

// Every callback reaches its library through the handle's user pointer. CreateChild and
// vdm_H3DLib_LoadRemesh point it at a remesh child for their reads, so the same callbacks fill the
// child's records instead of the root's. A null handle gives null, which Stop treats as a reason
// to halt.
vdm_H3DLib* LibOf(H3DHandle* handle)
{
    return handle ? static_cast<vdm_H3DLib*>(handle->user) : nullptr;
}

// Each callback returns false to the reader library when this holds. Once an error is recorded in
// ierr, or when no file record is attached, the current read ends instead of placing more data.
bool Stop(vdm_H3DLib* lib)
{
    return lib == nullptr || lib->ierr != 0 || lib->file == nullptr;
}

// The step text names the read under way. The "%s failed" messages of vdm_H3DLib_Directory and
// vdm_H3DLib_LoadRemesh report it. snprintf cuts a long name at the buffer's size.
void SetStep(vdm_H3DLib* lib, const char* format, const char* text)
{
    std::snprintf(lib->stepText, sizeof lib->stepText, format, text);
}

// Grows an array of records to hold n; false (reported) without memory.
template <class T>
bool Reserve(vdm_H3DLib* lib, T*& array, int& cap, int n)
{
    // Capacity starts at 8 and then doubles, or jumps straight to n when that is larger. For
    // example, cap 0 with n 1 gives 8, and cap 8 with n 9 gives 16. On failure the array and cap
    // are left unchanged, so the records already held stay valid.
    if (n <= cap)
        return true;
    // Above INT_MAX / 2, doubling would overflow an int, so the growth is clamped to INT_MAX.
    const int grown = cap < 8 ? 8 : cap > INT_MAX / 2 ? INT_MAX : 2 * cap;
    T* p = static_cast<T*>(vsy_ReallocArray(array, grown < n ? n : grown, sizeof(T)));
    if (!p) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Result directory");
        return false;
    }
    array = p;
    // The capacity is recorded only after the reallocation has succeeded.
    cap = grown < n ? n : grown;
    return true;
}

// Returns null when the datatype table has not been made yet. Tables makes it, and it must run
// before any datatype callback.
vdm_H3DDatatype* FindDatatype(vdm_H3DFile* file, int id)
{
    void* found = nullptr;
    if (file->datatypes)
        vsy_HashTableLookup(file->datatypes, id, &found);
    return static_cast<vdm_H3DDatatype*>(found);
}

// Linear search by subcase id that returns the first match. AddSubcase keeps the ids unique by
// updating a record that already has the id rather than appending a second one.
vdm_H3DSubcase* FindSubcase(vdm_H3DFile* file, int id)
{
    for (int s = 0; s < file->numSubcases; ++s)
        if (file->subcases[s].id == id)
            return &file->subcases[s];
    return nullptr;
}

// Serves both as the hash table's ForEach callback in vdm_H3DLib_FreeDirectory and as a direct
// call. It accepts null, so AddDatatype can pass it the result of a lookup that found nothing.
void FreeDatatype(void* object)
{
    auto* d = static_cast<vdm_H3DDatatype*>(object);
    if (!d)
        return;
    for (int l = 0; l < d->numLists; ++l)
        vsy_Free(d->lists[l].positions);
    vsy_Free(d->lists);
    vsy_Free(d);
}

// ---------------------------------------------------------------- layer layouts

// Layer name kinds: 7 bottom, 1 middle, 8 top, 0 other.
int LayerKind(const char* name)
{
    // A null name, meaning the layer's string id resolved to nothing, counts as kind 0 (other).
    if (!name)
        return 0;
    if (std::strcmp(name, "Lower") == 0 || std::strcmp(name, "Z1") == 0)
        return 7;
    if (std::strcmp(name, "Mid") == 0 || std::strcmp(name, "Middle") == 0)
        return 1;
    if (std::strcmp(name, "Upper") == 0 || std::strcmp(name, "Z2") == 0)
        return 8;
    return 0;
}

} // namespace

// The packed layout of a layer list and each layer's section position.
void vdm_H3D_LayerLayout(int count, const int* kinds, int* layout, int* positions)
{
    // These flags record which kinds occur at all. A single layer of kind 0 keeps the code at 0,
    // so that list gets no recognized layout.
    bool bottom = false, middle = false, top = false, other = false;
    for (int k = 0; k < count; ++k) {
        bottom = bottom || kinds[k] == 7;
        middle = middle || kinds[k] == 1;
        top = top || kinds[k] == 8;
        other = other || kinds[k] == 0;
    }
    // The identity positions stay in force when no layout is recognized. Layer k then goes to
    // section k.
    for (int k = 0; k < count; ++k)
        positions[k] = k;
    // The packed value 1 reads as code 0 and count 1. This is the same word that DefSections gives
    // an element without layers.
    if (count == 0) {
        *layout = 1;
        return;
    }
    // The packed word carries the code above bit 24 and the layer count in the low 24 bits.
    // DefSections, SetDatasetData and Interpolate recover the count with & 0xFFFFFF.
    int code = 0;
    // Each kind once, in any order, and nothing else.
    const int kindsPresent = (bottom ? 1 : 0) + (middle ? 1 : 0) + (top ? 1 : 0);
    // Equality requires each recognized kind at most once. For kinds {7,7}, only bottom is
    // present, so kindsPresent is 1, not 2. The code then stays 0 and the positions stay 0,1. With
    // kinds {8,7}, bottom and top are present, giving code 2 and layout 2<<24|2.
    if (!other && kindsPresent == count) {
        if (count == 1)
            code = bottom ? 7 : middle ? 1 : 8;
        else if (count == 2)
            code = bottom && middle ? 5 : bottom && top ? 2 : 6;
        else
            code = 3;
        // Positions from the bottom up: bottom, middle, top among those present.
        for (int k = 0; k < count; ++k) {
            // A layer's position is the number of recognized kinds present below it. For kinds
            // {8,1,7}, the top layer gets 2, the middle 1 and the bottom 0. For {8,7}, the top
            // gets 1 because no middle layer is present.
            const int kind = kinds[k];
            int pos = 0;
            if (kind == 1)
                pos = bottom ? 1 : 0;
            else if (kind == 8)
                pos = (bottom ? 1 : 0) + (middle ? 1 : 0);
            positions[k] = pos;
        }
    }
    *layout = code << 24 | count;
}

namespace {

// ---------------------------------------------------------------- callbacks

bool AddDatatype(H3DHandle* handle, const H3DDatatypeRecord* r)
{
    // Registers one datatype record under its id. The type is mapped to a kind: 1 gives 1, types
    // 2, 6, 7, 13, 14 and 15 give 3, types 3, 8, 10, 11 and 12 give 6, and any other type gives 0.
    // DefSimulation later compares this kind with the result row's kind to decide whether the row
    // applies.
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    vdm_H3DFile* file = lib->file;
    // The record is value-initialized before use. Its layer lists, counts and corner flag start
    // empty, and AddLayers fills them later.
    auto* d = static_cast<vdm_H3DDatatype*>(vsy_Malloc(sizeof(vdm_H3DDatatype)));
    if (!d) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Datatype");
        return false;
    }
    *d = vdm_H3DDatatype{};
    d->id = r->id;
    vsy_StringCopyN(r->name ? r->name : "", d->name, VDM_H3DLIB_TEXT);
    // Trailing spaces, newlines and carriage returns are stripped from the name. DefSimulation
    // looks up the cleaned name, up to any colon, in the result-name and qualifier dictionaries.
    for (int n = static_cast<int>(std::strlen(d->name));
         n > 0 && (d->name[n - 1] == ' ' || d->name[n - 1] == '\n' || d->name[n - 1] == '\r'); --n)
        d->name[n - 1] = '\0';
    vsy_StringCopyN(r->text ? r->text : "", d->text, VDM_H3DLIB_TEXT);
    d->type = r->type;
    d->location = r->location;
    switch (r->type) {
    case 1: d->kind = 1; break;
    case 2: case 6: case 7: case 13: case 14: case 15: d->kind = 3; break;
    case 3: case 8: case 10: case 11: case 12: d->kind = 6; break;
    default: d->kind = 0; break;
    }
    SetStep(lib, "AddDatatype: %s", d->name);
    FreeDatatype(FindDatatype(file, d->id)); // a repeated id replaces the earlier record
    vsy_HashTableInsert(file->datatypes, d->id, d);
    // If the insert fails, the new record is freed and the failure is recorded. Returning false
    // then stops the reader library's datatype pass.
    if (vsy_ObjectError(file->datatypes)) {
        FreeDatatype(d);
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Datatype");
        return false;
    }
    return true;
}

// Appends one layer list to a datatype that has already been added. A list for an unknown datatype
// id fails the read, so layers must arrive after their datatype. Each layer's name id is turned
// into a string through the reader library and classified by LayerKind, and the packed layout and
// section positions are computed from those kinds.
bool AddLayers(H3DHandle* handle, const H3DLayersRecord* r)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    vdm_H3DDatatype* d = FindDatatype(lib->file, r->datatypeId);
    // The layer-count and name-array checks reject a negative count, or a positive count with no
    // name ids, before anything is allocated.
    if (!d || r->count < 0 || (r->count > 0 && !r->nameIds)) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Layers of datatype= %d, count= %d", r->datatypeId, r->count);
        return false;
    }
    if (!Reserve(lib, d->lists, d->capLists, d->numLists + 1))
        return false;
    vdm_H3DLayerList& list = d->lists[d->numLists];
    list = vdm_H3DLayerList{};
    // Both arrays request at least one element, so a list of zero layers still gets a buffer to
    // carry its positions.
    list.positions = static_cast<int*>(vsy_MallocArray(r->count > 0 ? r->count : 1, sizeof(int)));
    int* kinds = static_cast<int*>(vsy_MallocArray(r->count > 0 ? r->count : 1, sizeof(int)));
    if (!list.positions || !kinds) {
        vsy_Free(list.positions);
        vsy_Free(kinds);
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Layers");
        return false;
    }
    for (int k = 0; k < r->count; ++k)
        kinds[k] = LayerKind(Hyper3DLookupString(handle, r->nameIds[k]));
    vdm_H3D_LayerLayout(r->count, kinds, &list.layout, list.positions);
    vsy_Free(kinds);
    list.pool = r->poolId;
    list.count = r->count;
    list.corner = r->corner ? 1 : 0;
    list.fourth = r->fourth;
    // firstFourth comes only from the first list of the datatype. The corner flag is ORed over all
    // lists, so one corner list is enough for DefSimulation to add an element-node dataset.
    if (d->numLists == 0)
        d->firstFourth = r->fourth;
    d->corner |= list.corner;
    ++d->numLists;
    return true;
}

// Records a subcase, accepting only types 1 to 3. Type 2 is the complex one in DefineOne. A
// repeated id updates the existing record: its datatype ids, name, type and nodal type are
// replaced rather than appended to.
bool AddSubcase(H3DHandle* handle, const H3DSubcaseRecord* r)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    if (r->type != 1 && r->type != 2 && r->type != 3) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_FILE, "Unknown subcase type= %d", r->type);
        return false;
    }
    if (r->numDatatypes < 0 || (r->numDatatypes > 0 && !r->datatypeIds)) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Subcase= %d, datatypes= %d", r->id, r->numDatatypes);
        return false;
    }
    vdm_H3DFile* file = lib->file;
    // The datatype array is replaced only after the new one has been allocated. A memory failure
    // therefore leaves the earlier record intact, with its old ids.
    vdm_H3DSubcase* s = FindSubcase(file, r->id);
    if (!s) {
        if (!Reserve(lib, file->subcases, file->capSubcases, file->numSubcases + 1))
            return false;
        s = &file->subcases[file->numSubcases++];
        *s = vdm_H3DSubcase{};
    }
    // The datatype ids are copied into an array the subcase owns, which vdm_H3DLib_FreeDirectory
    // frees.
    int* ids = static_cast<int*>(vsy_MallocArray(r->numDatatypes > 0 ? r->numDatatypes : 1, sizeof(int)));
    if (!ids) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Subcase");
        return false;
    }
    for (int k = 0; k < r->numDatatypes; ++k)
        ids[k] = r->datatypeIds[k];
    vsy_Free(s->datatypes);
    s->datatypes = ids;
    s->numDatatypes = r->numDatatypes;
    vsy_StringCopyN(r->name ? r->name : "", s->name, VDM_H3DLIB_TEXT);
    s->id = r->id;
    s->type = r->type;
    s->nodalType = r->nodalType;
    return true;
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// Appends simulations in arrival order. A simulation's position plus one is its key, used by
// DefSimulation, by the entries' simKey and by the child's queue. The step kind is read from the
// upper-cased name. "Time = 0.5" gives 1. A name with both FREQ and MODE gives 4 when the file has
// flexible bodies and 2 otherwise. A name matching none of the tests keeps 0 and gets a "Time"
// attribute.
bool AddSimulation(H3DHandle* handle, const H3DSimulationRecord* r)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    vdm_H3DFile* file = lib->file;
    if (!Reserve(lib, file->sims, file->capSims, file->numSims + 1))
        return false;
    vdm_H3DSimulation& s = file->sims[file->numSims++];
    s = vdm_H3DSimulation{};
    s.index = r->index;
    s.subcase = r->subcaseId;
    vsy_StringCopyN(r->name ? r->name : "", s.name, VDM_H3DLIB_TEXT);
    s.value = r->value;
    s.remesh = r->remesh;
    s.eroded = r->eroded;
    char upper[VDM_H3DLIB_TEXT];
    // The copy stops at the terminator or at VDM_H3DLIB_TEXT characters, whichever comes first.
    // Only lower-case ASCII letters are changed.
    for (int k = 0; k < VDM_H3DLIB_TEXT; ++k) {
        const char c = s.name[k];
        upper[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (c == '\0')
            break;
    }
    // The tests run in order, so a name with TIME wins over one that also contains FREQ or LOAD.
    if (Contains(upper, "TIME"))
        s.stepKind = 1;
    else if (Contains(upper, "FREQ") && Contains(upper, "MODE") && file->hasFlexbodies)
        s.stepKind = 4;
    else if (Contains(upper, "FREQ") || Contains(upper, " F ="))
        s.stepKind = 2;
    else if (Contains(upper, "LOAD") && Contains(upper, "FACTOR"))
        s.stepKind = 3;
    SetStep(lib, "AddSimulation: %s", s.name);
    return true;
}

// Groups the dataset infos by the key (simulation index, subcase, datatype, flag). ReadSelected,
// CheckDatasets and DefSections look up the same key to find every piece of a dataset's values.
// The flag is 1 only for a nonzero distinction at a location other than 5, 7 or 8.
bool AddDatasetInfo(H3DHandle* handle, const H3DDatasetInfoRecord* r)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    vdm_H3DFile* file = lib->file;
    const int flag = r->distinction != 0 && r->location != 5 && r->location != 7 && r->location != 8 ? 1 : 0;
    const int key[4] = {r->simIndex, r->subcaseId, r->datatypeId, flag};
    int g = 0;
    vsy_IntVHashLookup(file->groupIndex, key, &g);
    if (g == 0) {
        if (!Reserve(lib, file->groups, file->capGroups, file->numGroups + 1))
            return false;
        vdm_H3DInfoGroup& group = file->groups[file->numGroups];
        group = vdm_H3DInfoGroup{};
        std::memcpy(group.key, key, sizeof key);
        // Group numbers stored in groupIndex are one-based. This lets a lookup that leaves g at 0
        // mean "no group" everywhere the index is read.
        g = ++file->numGroups;
        vsy_IntVHashInsert(file->groupIndex, key, g);
    }
    vdm_H3DInfoGroup& group = file->groups[g - 1];
    if (!Reserve(lib, group.infos, group.cap, group.count + 1))
        return false;
    vdm_H3DInfo& info = group.infos[group.count++];
    info.location = r->location;
    info.pool = r->poolId;
    // For versions above 9.0, a layer index of -1 becomes 0. Earlier files keep -1, and
    // SetDatasetData treats any layer index of 0 or below as layer 0, so both cases read the first
    // layer.
    info.layerIndex = r->layerIndex == -1 && handle->version > 9.0f ? 0 : r->layerIndex;
    info.partFilter = r->partFilter;
    std::memcpy(info.handle, r->handle, sizeof info.handle);
    std::snprintf(lib->stepText, sizeof lib->stepText, "AddDatasetInfo: simid= %d, subcaseid= %d", r->simIndex,
                  r->subcaseId);
    return true;
}

// ---------------------------------------------------------------- values

// The value of a delivered entry for the dataset's complex part: real values and magnitudes
// as they are, phases from radians to degrees; the negate rule changes the sign, or turns a
// phase by 180 degrees.
double PartValue(int phase, int negate, double value)
{
    // A phase of pi/2 radians gives 90 degrees, and 270 when negated. A phase of pi gives 180, and
    // with negation 360, which stays 360 because only values above 360 wrap. A phase of -pi/2
    // gives -90, and 90 when negated.
    if (!phase)
        return negate ? -value : value;
    double degrees = value * 180.0 / kPi;
    if (negate) {
        degrees += 180.0;
        if (degrees > 360.0)
            degrees -= 360.0;
    }
    return degrees;
}

// The raw bits are compared rather than the float value, so only the all-ones pattern matches.
// SetDatasetData uses this only when undefmode is set: a slot whose first float has this pattern
// is zeroed before values are placed into it.
bool IsUndefined(const float* value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

const vdm_H3DLayerList* ListFor(const vdm_H3DDatatype* dt, int pool);

// The system check of a delivered block: what the pool's result information says decides
// whether the dataset needs its system link (the check stays open while nothing decides).
bool CheckBlock(vdm_H3DLib* lib, vdm_H3DSource* src, const H3DDataBlock* b)
{
    // Always returns true, so the check never stops a read. It only closes checkOpen. A closed
    // check is what CheckDatasets takes as "link the dataset to a system dataset". Without the
    // first pool table, or once the check has already closed, a block has nothing to decide.
    vdm_H3DFile* file = lib->file;
    if (!file->resultSysFirst || !src->checkOpen)
        return true;
    int first = 0, second = 0;
    vsy_IntHashLookup(file->resultSysFirst, b->poolId, &first);
    vsy_IntHashLookup(file->resultSysSecond, b->poolId, &second);
    // A pool with no second entry leaves the question open for this block.
    if (second == 0)
        return true;
    // A second entry of -1 decides the whole dataset at once, with no values inspected.
    if (second == -1) {
        src->checkOpen = 0;
        return true;
    }
    if (first != 2 || !b->systemFlags || b->count < 0 || (b->count > 0 && !b->first))
        return true;
    // Each entity spans rows times columns floats, and only its first value is tested against the
    // no-value marker.
    const std::int64_t per = static_cast<std::int64_t>(b->rows) * b->columns;
    const int location = file->readInfo ? file->readInfo->location : 0;
    for (int i = 0; i < b->count && src->checkOpen; ++i) {
        if (b->first[i * per] == kNoValue)
            continue;
        // A delivered flag of 1 with a system id of 0 or more closes the check. At element
        // locations 3 and 15, a flag of -1 or INT_MIN closes it when the element's own system,
        // looked up through elemMap (using position i+1 for a zero or missing id), is negative.
        const int flag = b->systemFlags[i];
        const int id = b->systemIds ? b->systemIds[i] : 0;
        if (flag == 1 && id >= 0) {
            src->checkOpen = 0;
        } else if ((location == 3 || location == 15) && (flag == -1 || flag == INT_MIN)) {
            const int key[2] = {b->poolId, b->ids && b->ids[i] ? b->ids[i] : i + 1};
            int index = 0, sys = 0;
            vsy_IntVHashLookup(file->elemMap, key, &index);
            if (index > 0)
                vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CSYS, 1, &index, &sys);
            if (sys < 0)
                src->checkOpen = 0;
        }
    }
    return true;
}

// The system of each delivered node of a linked result into the system dataset: 0 global,
// the delivered id, the node's own system (flag -1) or 0; a node that another layer or piece
// gives another system fails the read.
bool PlaceSystems(vdm_H3DLib* lib, H3DHandle* handle, const vdm_H3DSource* src, const H3DDataBlock* b)
{
    // Fills the int buffer that ReadSelected prefilled with -100. The first system delivered for
    // an entity is kept; a later equal one is accepted. For example, if node 5 is given system 0
    // by one layer and 3 by another, the read fails.
    int* out = static_cast<int*>(handle->destination);
    if (!out || b->count < 0)
        return true;
    vdm_H3DFile* file = lib->file;
    vsy_IntVHash* map = src->location == 0 ? file->nodeMap : file->elemMap;
    for (int i = 0; i < b->count; ++i) {
        const int key[2] = {b->poolId, b->ids && b->ids[i] ? b->ids[i] : i + 1};
        int index = 0;
        vsy_IntVHashLookup(map, key, &index);
        // readLength here is the system dataset's length, one slot per node or element, so an
        // index past it has no slot.
        if (index < 1 || index > file->readLength)
            continue;
        const int flag = b->systemFlags ? b->systemFlags[i] : 0;
        int id = 0;
        if (flag == 1) {
            id = b->systemIds ? b->systemIds[i] : 0;
            if (id < 0)
                id = 0;
        } else if (flag == -1 || flag == INT_MIN) {
            // For elements, a flag of -1 or INT_MIN takes the element's own system. For nodes,
            // only -1 asks for the node's system, so INT_MIN on a node gives 0.
            if (src->location != 0)
                vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CSYS, 1, &index, &id);
            else if (flag == -1)
                vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_CSYS, 1, &index, &id);
        }
        int& slot = out[index - 1];
        if (slot != -100 && slot != id) {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "Changing coordinate system in layers not supported");
            return false;
        }
        slot = id;
    }
    return true;
}

// Flexible-body values (SetFlexData): the modal values, the element thickness, or the values
// of a flexible-body result by their node or element user ids.
bool SetFlexData(H3DHandle* handle, const H3DDataBlock* b)
{
    // The file's flexMode chooses the target. Mode 1 fills modal values, mode 2 fills element
    // thickness (both set by Flexbodies around its reads), and mode 0 places the result values of
    // a ReadSelected read.
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    if (!b || b->count < 0 || b->columns < 1 || (b->count > 0 && !b->first))
        return true;
    const std::int64_t width = static_cast<std::int64_t>(b->columns) * b->rows;
    // The first value of each entity is taken. Entities past numModal are dropped.
    if (file->flexMode == 1) {
        for (int i = 0; i < b->count && i < file->numModal; ++i)
            file->modalFrequencies[i] = b->first[i * width];
        return true;
    }
    // flexThickness is indexed by element index from 1 to numelems, and slot 0 is unused. Ids that
    // do not resolve to such an index are skipped.
    if (file->flexMode == 2) {
        for (int i = 0; i < b->count && b->ids; ++i) {
            int index = 0;
            vis_ConnectElemIndex(lib->connect, b->ids[i], &index);
            if (index >= 1 && index <= lib->numelems)
                file->flexThickness[index] = b->first[i * width];
        }
        return true;
    }
    const vdm_H3DSource* src = file->readSource;
    const vdm_H3DEntry* e = file->readEntry;
    float* out = static_cast<float*>(handle->destination);
    if (!src || !e || !out || !b->ids)
        return true;
    // Flexible-body entries carry the negated flex kind in datatype, as set by Flexbodies.
    const int kind = -e->datatype;
    const std::int64_t total = file->readLength;
    for (int i = 0; i < b->count; ++i) {
        const float* v = b->first + i * width;
        int index = 0;
        if (src->location == 0)
            vis_ConnectNodeIndex(lib->connect, b->ids[i], &index);
        else
            vis_ConnectElemIndex(lib->connect, b->ids[i], &index);
        if (index < 1 || index > (src->location == 0 ? lib->numnodes : lib->numelems))
            continue;
        // Without sections, an entity's values start at (index-1)*ncomp. A sectioned dataset takes
        // the element's offset from readOffsets instead, together with its section count from the
        // packed word.
        std::int64_t base = static_cast<std::int64_t>(index - 1) * src->ncomp;
        int sections = 1;
        if (src->sectioned && file->readOffsets) {
            int word = 1, offset = 0;
            vis_IdTranGetId(file->readSections, index, &word);
            vis_IdTranGetId(file->readOffsets, index, &offset);
            sections = word & 0xFFFFFF;
            base = offset;
        }
        auto put = [&](std::int64_t at, float value) {
            if (at >= 0 && at < total)
                out[at] = value;
        };
        // Kinds 4 and 5 each fill one triple of the six components: kind 4 fills components 0 to 2
        // and kind 5 fills 3 to 5. Columns beyond three are ignored.
        if (kind == 4 || kind == 5) {
            const int first = kind == 4 ? 0 : 3;
            for (int c = 0; c < 3 && c < b->columns; ++c)
                put(base + first + c, v[c]);
        } else {
            int cls = 0;
            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &index, &cls);
            // This branch applies only to elements of class 2 with at least two sections. Each
            // layer's six components are zeroed, and then three columns go to components 0, 1 and
            // 3. With six columns and ncomp 6, layer 0 takes v0, v1, v2 at base+0, 1, 3, and layer
            // 1 takes v3, v4, v5 at base+6, 7, 9.
            if ((kind == 6 || kind == 28) && cls == 2 && sections >= 2) {
                // Two layers of six components: xx, yy and xy of each.
                for (int layer = 0; layer < 2; ++layer) {
                    const std::int64_t at = base + static_cast<std::int64_t>(layer) * src->ncomp;
                    for (int c = 0; c < 6; ++c)
                        put(at + c, 0.0f);
                    if (b->columns >= 3 * (layer + 1)) {
                        put(at + 0, v[3 * layer]);
                        put(at + 1, v[3 * layer + 1]);
                        put(at + 3, v[3 * layer + 2]);
                    }
                }
            } else {
                for (int c = 0; c < 6 && c < b->columns; ++c)
                    put(base + c, v[c]);
            }
        }
    }
    return true;
}

// The flexible-body data kinds that give results: kit result type, components, location.
struct FlexKindRow
{
    int kind, rtype, ncomp, location;
};
// Only these flex kinds get datasets; Flexbodies skips any other kind. A result type of 30 also
// makes the Definition's strain value 2.
const FlexKindRow kFlexKinds[] = {{4, 1, 6, 0}, {5, 1, 6, 0}, {6, 35, 6, 1}, {28, 35, 6, 1}, {19, 30, 6, 1}, {21, 30, 6, 1}};

const FlexKindRow* FlexKind(int kind)
{
    for (const FlexKindRow& row : kFlexKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

int DefResultSource(vdm_H3DLib* lib, const struct Definition& def, vdm_Dataset* d, vdm_Dataset* phase,
                    const vdm_H3DEntry& entry, int complexMode);

// The flexible bodies' counts, modal values and element thickness, then a dataset for every
// result kind of every body and every simulation from the second on. 0 or the code.
int Flexbodies(vdm_H3DLib* lib);

// Places one delivered block: every entity's rows and columns at their components.
bool SetDatasetData(H3DHandle* handle, const H3DDataBlock* b)
{
    // The dispatch order matters. CheckDatasets reads with checking set and no destination, and
    // system-dataset reads set readSystems with an int buffer. Both must be caught before the
    // float placement below.
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    vdm_H3DSource* src = file->readSource;
    const vdm_H3DEntry* e = file->readEntry;
    if (b && src && file->checking)
        return CheckBlock(lib, src, b);
    if (b && src && e && file->readSystems)
        return PlaceSystems(lib, handle, src, b);
    float* out = static_cast<float*>(handle->destination);
    if (!b || !src || !e || !out)
        return true; // a read without a destination places nothing
    if (b->count < 0 || b->columns < 1 || b->rows < 1 || (b->count > 0 && !b->first)) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Data of pool= %d, count= %d", b->poolId, b->count);
        return false;
    }
    // Complex mode 6 interleaves two floats per value, the real part and then the phase, which
    // doubles the buffer. Mode 4 is the phase partner and takes only the second parts. Blocks
    // without second parts are skipped in both cases.
    const int mult = src->complexMode == 6 ? 2 : 1;
    const std::int64_t total = file->readLength * mult; // floats in the buffer
    const bool phaseOnly = src->complexMode == 4;
    if ((phaseOnly || src->complexMode == 6) && !b->second)
        return true; // no second parts: nothing to place
    const int ncomp = src->ncomp;
    const vdm_H3DDatatype* dt = FindDatatype(file, e->datatype);
    // Column c goes to component c, except that column 2 goes to component 3 for type 15 or when
    // firstFourth is 16. With three columns, that places 0, 1 and 3.
    int defaultMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (dt && (dt->type == 15 || dt->firstFourth == 16)) {
        defaultMap[2] = 3;
    }
    vsy_IntVHash* map = src->location == 0 ? file->nodeMap : file->elemMap;
    const std::int64_t perEntity = static_cast<std::int64_t>(b->rows) * b->columns;
    // A positional model addresses the entities by their position in the pool.
    int poolFirst = 0;
    // In a positional model (modelKind 1), entity i of the pool is at poolFirst+i, or nowhere if
    // that passes the entity count. A pool with no recorded first position falls back to the id
    // lookup.
    if (file->modelKind == 1)
        vsy_IntHashLookup(src->location == 0 ? file->nodePoolFirst : file->elemPoolFirst, b->poolId, &poolFirst);
    const int limit = src->location == 0 ? lib->numnodes : lib->numelems;
    for (int i = 0; i < b->count; ++i) {
        // An entity with a zero id, or a block without ids, is keyed by its position i+1 in the
        // pool.
        const int uid = b->ids && b->ids[i] != 0 ? b->ids[i] : i + 1;
        const int key[2] = {b->poolId, uid};
        int index = 0;
        if (poolFirst > 0)
            index = poolFirst + i <= limit ? poolFirst + i : 0;
        else
            vsy_IntVHashLookup(map, key, &index);
        if (index == 0)
            continue;
        const float* v = b->first + i * perEntity;
        const float* w = b->second ? b->second + i * perEntity : nullptr;
        // An entity whose first value is the no-value marker is skipped, except in positional
        // models, where every position takes its values.
        if (v[0] == kNoValue && file->modelKind != 1)
            continue;
        std::int64_t base = 0;
        int places = 1; // rows that have a place: nodes of an element, else one
        int nodes = 0;
        int sections = 1;
        if (src->location == 2)
            vis_ConnectNumElemNode(lib->connect, index, &nodes);
        std::int64_t slotStart = -1;
        // In a column read, readSelect[index] is the entity's one-based place in the caller's
        // list. A slot is given out on the entity's first delivery, so offsets follow delivery
        // order. For example, with slot sizes 6 and 12, if the second listed entity is delivered
        // first, it gets offset 0 and the first gets 12.
        if (file->readSelect) {
            const int pos = file->readSelect[index] - 1;
            if (pos < 0)
                continue; // not listed
            if (file->readOffsetsOut[pos] < 0) {
                // The entity's slot starts at its first value, at 0.
                file->readOffsetsOut[pos] = file->readNext;
                for (std::int64_t k = 0; k < file->readSlotSize[pos] && file->readNext + k < total; ++k)
                    out[file->readNext + k] = 0.0f;
                file->readNext += file->readSlotSize[pos];
            }
            slotStart = file->readOffsetsOut[pos];
        }
        // The section is the recovery point (made zero-based) or the info layer's position in the
        // pool's layer list. For example, positions {0,2,1} with layer index 1 give section 2.
        // Base is (offset + section*places*ncomp)*mult, so offset 40, section 1, 4 nodes, ncomp 6
        // and mult 1 give 64.
        if (src->location != 0 && src->sectioned && file->readOffsets) {
            // Sectioned: the info's layer (or the row's recovery point) is the section.
            int word = 1, offset = 0;
            vis_IdTranGetId(file->readSections, index, &word);
            vis_IdTranGetId(file->readOffsets, index, &offset);
            sections = word & 0xFFFFFF;
            int section = 0;
            if (e->recovery) {
                section = e->recovery - 1;
            } else {
                const vdm_H3DLayerList* list = ListFor(dt, b->poolId);
                const int layer = file->readInfo && file->readInfo->layerIndex > 0 ? file->readInfo->layerIndex : 0;
                section = list && layer < list->count ? list->positions[layer] : layer;
            }
            // An element laid out with fewer sections than the one delivered, for example one
            // section while the info names layer 2, gets nothing from this piece.
            if (section >= sections)
                continue; // beyond the element's sections
            places = src->location == 2 ? nodes : 1;
            base = (static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(section) * places * ncomp) * mult;
            if (slotStart >= 0)
                base = slotStart + static_cast<std::int64_t>(section) * places * ncomp * mult;
        } else if (src->location == 0 || src->location == 1) {
            // Node and element datasets without sections use one slot of ncomp*mult floats per
            // entity, or the column-read slot.
            base = slotStart >= 0 ? slotStart : static_cast<std::int64_t>(index - 1) * ncomp * mult;
        } else {
            // For element-node data without sections, the start comes from the element's first
            // element-node index, times ncomp*mult.
            std::int64_t start = 0;
            vis_ConnectIndElemNodeLng(lib->connect, index, &start);
            base = slotStart >= 0 ? slotStart : start * ncomp * mult;
            places = nodes;
        }
        // When a block delivers fewer rows than the element has nodes, for example 4 rows for an
        // 8-node element, the element is flagged. Interpolate then fills its other nodes after the
        // read.
        if (src->location == 2 && e->section == 0 && b->rows < nodes && file->readPartial)
            file->readPartial[index] = 1;
        const std::int64_t slot = static_cast<std::int64_t>(places) * ncomp * mult;
        // The whole slot must fit in the buffer; otherwise the entity is skipped rather than
        // partly written.
        if (base < 0 || base + slot > total)
            continue;
        // Zeroing the slot before placement means components that no column reaches read 0 rather
        // than the undefined marker.
        if (lib->undefmode && IsUndefined(out + base)) {
            for (std::int64_t k = 0; k < slot; ++k)
                out[base + k] = 0.0f;
        }
        // For element-node data, section 1 or 2 writes only row 0, to node place 0 or 1. Section
        // -1 writes every row to place 0, so the last row wins. Otherwise row r goes to node r.
        // Other locations take only row 0.
        for (int row = 0; row < b->rows; ++row) {
            int place = 0;
            if (src->location == 2) {
                if (e->section == 1 || e->section == 2)
                    place = row == 0 ? e->section - 1 : -1;
                else if (e->section == -1)
                    place = 0;
                else
                    place = row < nodes ? row : -1;
            } else {
                place = row == 0 ? 0 : -1; // one value per entity without sections
            }
            if (place < 0 || place >= places)
                continue;
            for (int col = 0; col < b->columns; ++col) {
                int comp = col < 8 ? defaultMap[col] : col;
                bool negate = e->negate != 0;
                // An entry's column map holds one-based component numbers. A 0 drops the column,
                // and a negative number flips the sign. For example, {2,-1,0} sends column 0 to
                // component 1, column 1 negated to component 0, and drops column 2.
                if (e->ncolumns > 0) {
                    const int m = col < e->ncolumns ? e->columns[col] : 0;
                    if (m == 0)
                        continue;
                    comp = (m > 0 ? m : -m) - 1;
                    if (m < 0)
                        negate = !negate;
                }
                // The row's component offset and the qualifier's offset shift every component.
                // Anything that lands outside 0 to ncomp-1 is dropped.
                comp += e->compOffset + e->qualOffset;
                if (comp < 0 || comp >= ncomp)
                    continue; // beyond the dataset's components
                // The position is base plus (place*ncomp + comp)*mult. With base 64, place 1,
                // ncomp 6, comp 2 and mult 2, that gives 64+16 = 80, and the phase goes to 81.
                const std::int64_t at = base + (static_cast<std::int64_t>(place) * ncomp + comp) * mult;
                const std::int64_t k = row * static_cast<std::int64_t>(b->columns) + col;
                if (src->complexMode == 6) {
                    out[at] = static_cast<float>(PartValue(0, negate, v[k]));
                    out[at + 1] = static_cast<float>(PartValue(1, negate, w[k]));
                } else if (phaseOnly) {
                    out[at] = static_cast<float>(PartValue(1, negate, w[k]));
                } else {
                    out[at] = static_cast<float>(PartValue(0, negate, v[k]));
                }
            }
        }
    }
    return true;
}

// Writes 1.0 for each eroded element that resolves to an index. Every other element keeps what the
// buffer held. ReadResultCols zeroes the buffer first for column reads.
bool AddErodedElements(H3DHandle* handle, int poolId, int count, const int* ids)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    float* out = static_cast<float*>(handle->destination);
    if (!out)
        return true;
    if (count < 0 || (count > 0 && !ids)) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Eroded elements of pool= %d, count= %d", poolId, count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int key[2] = {poolId, ids[i]};
        int index = 0;
        vsy_IntVHashLookup(lib->file->elemMap, key, &index);
        // A column read writes at the offset that ReadResultCols fixed for the listed element.
        // Elements not listed are skipped.
        if (lib->file->readSelect) {
            const int pos = index > 0 && index <= lib->numelems ? lib->file->readSelect[index] - 1 : -1;
            if (pos >= 0)
                out[lib->file->readOffsetsOut[pos]] = 1.0f;
        } else if (index > 0 && index <= lib->file->readLength) {
            out[index - 1] = 1.0f;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the directory

vdm_H3DSource* NewSource(int ncomp, int location, int complexMode)
{
    // Zeroes the source before setting its fields, so entries, partner, the check fields and the
    // section fields all start empty. Returns null without memory, and callers report it.
    auto* s = static_cast<vdm_H3DSource*>(vsy_Malloc(sizeof(vdm_H3DSource)));
    if (s) {
        *s = vdm_H3DSource{};
        s->ncomp = ncomp;
        s->location = location;
        s->complexMode = complexMode;
    }
    return s;
}

// Entries are copied by value, column map included, so a caller's local entry can be reused.
bool AddEntry(vdm_H3DLib* lib, vdm_H3DSource* s, const vdm_H3DEntry& e)
{
    if (!Reserve(lib, s->entries, s->cap, s->count + 1))
        return false;
    s->entries[s->count++] = e;
    return true;
}

// Datasets made without a source, such as DefSpecial's, THICKNESS.EL and the section datasets, are
// passed over by the callers that test the result for null.
vdm_H3DSource* SourceOf(vdm_Dataset* d)
{
    void* p = nullptr;
    vdm_DatasetGetUserPtr(d, &p);
    return static_cast<vdm_H3DSource*>(p);
}

// The step attribute of a dataset of the simulation.
void StepAttribute(vdm_Dataset* d, const vdm_H3DSimulation& sim, const vdm_H3DFile* file = nullptr)
{
    // For a vibration mode, the value is the mode number. With numModal 20 and mode 3, the
    // frequency index is 10+3-1 = 12. DefSpecial passes no file, so its datasets get the mode
    // without a frequency.
    const float value = sim.value;
    switch (sim.stepKind) {
    case 2: vdm_DatasetAddAttValfv(d, "Frequency", 1, &value); break;
    case 3: vdm_DatasetAddAttValfv(d, "LoadFactor", 1, &value); break;
    case 4: {
        const int mode = static_cast<int>(value);
        vdm_DatasetAddAttValiv(d, "Vibration Mode", 1, &mode);
        // The modes' frequencies are the second half of the flexible bodies' modal values.
        const int at = file ? file->numModal / 2 + mode - 1 : -1;
        if (file && file->modalFrequencies && at >= file->numModal / 2 && at < file->numModal)
            vdm_DatasetAddAttValfv(d, "Frequency", 1, &file->modalFrequencies[at]);
        break;
    }
    default: vdm_DatasetAddAttValfv(d, "Time", 1, &value); break;
    }
}

// Collects everything DefResultSource and DefineOne need to title and describe a dataset. A strain
// value of 2 comes from strain types, and generic is set in DefSimulation.
struct Definition
{
    const vdm_H3DSimulation* sim;
    const vdm_H3DSubcase* subcase;
    const vdm_H3DDatatype* dt;
    int ncomp;
    int location;
    int strain;
    int generic; // type 28 with more than one component: its data type
};

// Registers a new dataset (and its phase partner), or hands the entry to the dataset of the
// same name defined before; 0 or the code.
int DefResultSource(vdm_H3DLib* lib, const Definition& def, vdm_Dataset* d, vdm_Dataset* phase,
                    const vdm_H3DEntry& entry, int complexMode)
{
    // Datasets are merged by name. If a dataset of the same name already exists, the new one and
    // its phase are ended, and the entry joins the existing source and its partner. One dataset
    // can therefore gather several datatypes' pieces, and both complex parts read the same pieces.
    vdm_H3DFile* file = lib->file;
    char name[256];
    vdm_DatasetGetName(d, name);
    void* found = nullptr;
    vsy_DictionaryLookup(file->defined, name, &found);
    if (found) {
        vdm_DatasetEnd(d);
        if (phase)
            vdm_DatasetEnd(phase);
        vdm_H3DSource* s = SourceOf(static_cast<vdm_Dataset*>(found));
        if (!s || !AddEntry(lib, s, entry))
            return lib->ierr ? lib->ierr : vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Result dataset");
        if (s->partner && !AddEntry(lib, SourceOf(static_cast<vdm_Dataset*>(s->partner)), entry))
            return lib->ierr;
        return 0;
    }
    // The same steps run for the main dataset and for the phase partner when there is one. The
    // partner's source is given complex mode 4.
    vdm_Dataset* both[2] = {d, phase};
    vdm_H3DSource* sources[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        vdm_Dataset* x = both[k];
        if (!x)
            continue;
        StepAttribute(x, *def.sim, lib->file);
        vdm_DatasetSetTitles(x, lib->modelName, def.subcase->name, def.sim->name, def.dt->text);
        vdm_DatasetSetDataSource(x, def.dt->name);
        if (def.strain)
            vdm_DatasetSetStrainType(x, def.strain);
        if (def.generic)
            vdm_DatasetUpdateDataType(x, def.generic);
        sources[k] = NewSource(def.ncomp, def.location, k == 0 ? complexMode : 4);
        // The system check is set up only for datatype types 2, 3 and 15, and only at nodes or
        // when the file's result system code is 0. The phase partner gets a negative check kind,
        // so CheckDatasets links it only by following its base name.
        if (sources[k] && (def.dt->type == 2 || def.dt->type == 3 || def.dt->type == 15) &&
            (def.location == 0 || lib->file->resultSystemCode == 0)) {
            const int kind = def.location == 0 ? 3 : 2;
            sources[k]->checkKind = k == 0 ? kind : -kind;
            sources[k]->checkOpen = 1;
        }
        if (sources[k])
            sources[k]->h3dType = def.dt->type;
        if (!sources[k] || !AddEntry(lib, sources[k], entry)) {
            vdm_H3DLib_FreeSource(sources[0]);
            vdm_H3DLib_FreeSource(sources[1]);
            vdm_DatasetEnd(d);
            if (phase)
                vdm_DatasetEnd(phase);
            return lib->ierr ? lib->ierr : vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Result dataset");
        }
        vdm_DatasetSetUserPtr(x, sources[k]);
    }
    // The partner is attached to the main source after both are made, so later entries of the same
    // name reach the phase dataset too.
    if (phase)
        sources[0]->partner = phase;
    for (int k = 0; k < 2; ++k) {
        vdm_Dataset* x = both[k];
        if (!x)
            continue;
        char xname[256];
        vdm_DatasetGetName(x, xname);
        vdm_LibraryAddDataset(lib->library, x);
        // A library failure ends this dataset and its source. When it is the main dataset, the
        // phase is ended as well. Entries already added to the dictionary stay.
        if (const int code = vsy_ObjectError(lib->library)) {
            vdm_H3DLib_FreeSource(SourceOf(x));
            vdm_DatasetEnd(x);
            if (k == 0 && phase) {
                vdm_H3DLib_FreeSource(SourceOf(phase));
                vdm_DatasetEnd(phase);
            }
            return vdm_H3DLib_Fail(lib, code, "Result dataset %s", xname);
        }
        vsy_DictionaryInsert(file->defined, xname, x);
    }
    if (const int code = vsy_ObjectError(file->defined))
        return vdm_H3DLib_Fail(lib, code, "Result dataset");
    return 0;
}

// One dataset (and its phase partner for a complex subcase defined as two) of a location:
// 0 node, 1 element, 2 element node.
int DefineOne(vdm_H3DLib* lib, Definition def, int rtype, int nidx, const int* idx, const char* text,
              int modeShape, const vdm_H3DEntry& entry)
{
    // A complex subcase (type 2) gives one interleaved dataset in mode 6 when complexone is set.
    // Otherwise it gives a mode-2 dataset plus a mode-4 phase dataset. The subcase id and the
    // simulation index plus one go into the dataset's naming, as with DefSpecial's "X.N" names.
    const bool complex = def.subcase->type == 2;
    const int mode = !complex ? 0 : lib->complexone ? 6 : 2;
    const int i = def.subcase->id, j = def.sim->index + 1;
    const char* label = text && text[0] ? text : nullptr;
    vdm_Dataset* d = nullptr;
    vdm_Dataset* phase = nullptr;
    for (int part = 0; part < (complex && !lib->complexone ? 2 : 1); ++part) {
        const int m = part == 0 ? mode : 4;
        vdm_Dataset*& x = part == 0 ? d : phase;
        if (def.location == 0) {
            vdm_ResultDefNodeSec(0, rtype, nidx, idx, label, 0, m, modeShape, 0, def.ncomp, lib->numnodes, i, j, 0, &x);
        } else if (def.location == 1) {
            vdm_ResultDefElemSec(0, rtype, nidx, idx, label, 0, m, modeShape, 0, 0, def.ncomp, lib->numelems, i, j, 0,
                                 &x);
        } else {
            vdm_ResultDefElemNodeSec(0, rtype, nidx, idx, label, 0, m, modeShape, 0, 0,
                                     lib->elemNodeLength * def.ncomp, def.ncomp, lib->numelems, i, j, 0, &x);
        }
        // If the phase definition fails after the main dataset was made, the main dataset is ended
        // before the failure is reported.
        if (!x) {
            if (d)
                vdm_DatasetEnd(d);
            return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Result dataset of datatype %s", def.dt->name);
        }
        vdm_DatasetSetId(x, rtype);
    }
    char name[256];
    vdm_DatasetGetName(d, name);
    if (int code = DefResultSource(lib, def, d, phase, entry, mode))
        return code;
    // The dataset of the name (the new one, or the one it joined).
    void* found = nullptr;
    // lastDefined is the dataset the name now maps to, whether new or joined. DefThickness reads
    // it.
    vsy_DictionaryLookup(lib->file->defined, name, &found);
    lib->file->lastDefined = found;
    return 0;
}

const vdm_H3DResultRow* FindRow(vdm_H3DFile* file, const char* name)
{
    void* found = nullptr;
    vsy_DictionaryLookup(file->resultNames, name, &found);
    return static_cast<const vdm_H3DResultRow*>(found);
}

// The element thickness of the thickness subcase as element-node values ("THICKNESS.EL",
// read from the element thickness dataset just defined). 0 or the code.
int DefThickness(vdm_H3DLib* lib)
{
    // Records the element thickness dataset as the one vdm_H3DLib_ReadThickness reads, with id 39.
    // "THICKNESS.EL" is defined only once, and only when the library does not already hold it.
    lib->file->thickness = lib->file->lastDefined;
    int found[2] = {-1, -1}, count = 0;
    vdm_LibrarySearch(lib->library, "THICKNESS.EL", 2, found, &count);
    if (count > 0)
        return 0; // the model's (a file with flexible bodies) reads the thickness subcase first
    vdm_Dataset* d = nullptr;
    vdm_LibraryDefOne(lib->library, 1050, "THICKNESS.EL", lib->elemNodeLength, 1, lib->numelems, 2, &d);
    if (!d)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "THICKNESS.EL");
    vdm_DatasetAddAttValc(d, "Contents", "Element Thickness");
    vdm_DatasetAddAttValc(d, "DataType", "Scalar");
    vdm_DatasetAddAttValc(d, "Structure", "ElementNode");
    return 0;
}

// The results of one simulation: a dataset per datatype of its subcase (and location and
// complex part).
int DefSimulation(vdm_H3DLib* lib, int key)
{
    // Defines the datasets of one simulation, one datatype at a time. A name of the form
    // "NAME:QUAL" whose qualifier is known is cut at the colon, and the qualifier gives the
    // component count, offset and an index. Types 0 and 4 and unknown datatype ids are skipped.
    vdm_H3DFile* file = lib->file;
    const vdm_H3DSimulation& sim = file->sims[key - 1];
    const vdm_H3DSubcase* subcase = FindSubcase(file, sim.subcase);
    if (!subcase)
        return 0;
    for (int t = 0; t < subcase->numDatatypes; ++t) {
        const vdm_H3DDatatype* dt = FindDatatype(file, subcase->datatypes[t]);
        if (!dt || dt->type == 0 || dt->type == 4)
            continue;
        SetStep(lib, "AddSimulation: Datatype= %s", dt->name);
        char name[VDM_H3DLIB_TEXT];
        vsy_StringCopyN(dt->name, name, VDM_H3DLIB_TEXT);
        const vdm_H3DQualifier* qual = nullptr;
        if (char* colon = std::strchr(name, ':')) {
            void* q = nullptr;
            vsy_DictionaryLookup(file->qualifiers, colon + 1, &q);
            if (q) {
                qual = static_cast<const vdm_H3DQualifier*>(q);
                *colon = '\0';
            }
        }
        // The result row is looked up by the cut name. Without a row, the dataset stays a generic
        // type 28 titled by the name.
        const vdm_H3DResultRow* row = FindRow(file, name);
        char text[VDM_H3DLIB_TEXT];
        vsy_StringCopyN(name, text, VDM_H3DLIB_TEXT);
        bool propText = false;
        // For example, "Grid Point Stresses (Prop 12)" has no row of its own. It takes the shared
        // row and the text "Prop_12", from the 25 characters of the prefix, and keeps that text
        // over the row's.
        if (!row && std::strstr(name, "Grid Point Stresses (Prop")) {
            const char* after = std::strstr(name, "Grid Point Stresses (Prop") + 25;
            row = FindRow(file, "Grid Point Stresses (Prop");
            std::snprintf(text, sizeof text, "Prop_%d", std::atoi(after));
            propText = row != nullptr;
        }
        int rtype = 28, ncomp = qual ? qual->ncomp : 0, modeShape = 0;
        int idx[3] = {0, 0, 0}, nidx = 0;
        if (qual && qual->index)
            idx[nidx++] = qual->index;
        vdm_H3DEntry entry = {};
        entry.simKey = key;
        entry.datatype = dt->id;
        entry.qualOffset = qual ? qual->offset : 0;
        if (row) {
            // The row applies when its kind matches the datatype's, when a qualifier is present,
            // when it maps columns, or when it is of kind 6 for type 15. When it does not apply,
            // the rtype stays 28 and the text is cleared, but the row's section, negate, recovery
            // and column map still go into the entry.
            const bool applied =
                row->kind == dt->kind || qual || row->ncolumns > 0 || (row->kind == 6 && dt->type == 15);
            if (applied) {
                if (!qual)
                    ncomp = row->ncomp;
                rtype = row->rtype;
                // At most two indices are given. A qualifier index counts as one, so the row can
                // add one more.
                if (row->index1 && nidx < 2)
                    idx[nidx++] = row->index1;
                if (row->index2 && nidx < 2)
                    idx[nidx++] = row->index2;
                if (!propText)
                    vsy_StringCopyN(row->text ? row->text : "", text, VDM_H3DLIB_TEXT);
                entry.compOffset = row->offset;
                modeShape = row->modeShape;
            } else {
                text[0] = '\0';
            }
            entry.section = row->section;
            entry.negate = row->negate;
            entry.recovery = row->recovery;
            entry.ncolumns = row->ncolumns;
            std::memcpy(entry.columns, row->columns, sizeof entry.columns);
        }
        // Spaces, parentheses, dots and commas become '_', and a colon becomes ','. For example,
        // "Von Mises (Z1)" becomes "Von_Mises__Z1_".
        for (char* c = text; *c; ++c) {
            if (*c == ' ' || *c == '(' || *c == ')' || *c == '.' || *c == ',')
                *c = '_';
            else if (*c == ':')
                *c = ',';
        }
        Definition def = {&sim, subcase, dt, 0, 0, 0, 0};
        def.strain = (dt->type == 3 || dt->type == 15) && (dt->firstFourth == 8 || dt->firstFourth == 16) ? 2 : 0;
        // Without a component count from a qualifier or row, types 1, 2, 3 and 15 give 1, 3, 6 and
        // 6. Any other type gets no dataset.
        if (ncomp == 0) {
            if (dt->type == 1)
                ncomp = 1;
            else if (dt->type == 2)
                ncomp = 3;
            else if (dt->type == 3 || dt->type == 15)
                ncomp = 6;
            else
                continue;
        }
        def.ncomp = ncomp;
        // For type 28 with more than one component, the data type is set to 1 for type 2 and to 2
        // otherwise.
        if (rtype == 28 && ncomp > 1)
            def.generic = dt->type == 2 ? 1 : 2; // vector or tensor data
        const bool rowSection = row && row->section != 0;
        // Element datatypes give an element dataset unless the row names a section or the rtype is
        // 145. They give an element-node dataset when the datatype has corner lists, the row names
        // a section, or the rtype is 145. Corner data without a row section gets both.
        if (dt->location == 0) {
            def.location = 0;
            if (int code = DefineOne(lib, def, rtype, nidx, idx, text, modeShape, entry))
                return code;
        } else if (dt->location == 1) {
            if (!rowSection && rtype != 145) {
                def.location = 1;
                if (int code = DefineOne(lib, def, rtype, nidx, idx, text, modeShape, entry))
                    return code;
                // The thickness dataset is made once per file, the first time its test holds.
                if (rtype == 39 && subcase->id == 999999999 && !lib->file->thickness)
                    if (int code = DefThickness(lib))
                        return code;
            }
            if (dt->corner || rowSection || rtype == 145) {
                def.location = 2;
                if (int code = DefineOne(lib, def, rtype, nidx, idx, text, modeShape, entry))
                    return code;
            }
        }
    }
    return 0;
}

// In the first pass, each body kind's entity count is read. The first body's kind-0 data fills the
// modal values through SetFlexData mode 1, and kind-59 data fills the element thickness through
// mode 2. flexMode is reset to 0 after each read, so result reads place values. The second pass
// defines the datasets.
int Flexbodies(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    H3DHandle* h = file->handle;
    for (int b = 0; b < file->numBodies; ++b) {
        vdm_H3DFlexbody& body = file->bodies[b];
        for (int k = 0; k < body.numKinds; ++k) {
            int count = 0;
            // A failed count query or a negative count keeps the previous count.
            if (Hyper3DReadFlexbodyEntityCount(h, body.id, body.kinds[k], &count) && count >= 0)
                body.counts[k] = count;
            if (body.kinds[k] == 0 && !file->modalFrequencies && body.counts[k] > 0) {
                file->modalFrequencies =
                    static_cast<float*>(vsy_MallocArray(body.counts[k], sizeof(float)));
                if (!file->modalFrequencies)
                    return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Flexible bodies");
                file->numModal = body.counts[k];
                for (int m = 0; m < file->numModal; ++m)
                    file->modalFrequencies[m] = 0.0f;
                file->flexMode = 1;
                Hyper3DReadFlexDataType(h, body.id, 0, -1, nullptr);
                file->flexMode = 0;
            } else if (body.kinds[k] == 59 && !file->flexThickness) {
                // The thickness array is one-based, with numelems+1 slots, and is zeroed so
                // elements that are never delivered read 0.
                file->flexThickness =
                    static_cast<float*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(float)));
                if (!file->flexThickness)
                    return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Flexible bodies");
                for (int e = 0; e <= lib->numelems; ++e)
                    file->flexThickness[e] = 0.0f;
                file->flexMode = 2;
                Hyper3DReadFlexDataType(h, body.id, 59, -1, nullptr);
                file->flexMode = 0;
            }
            if (lib->ierr)
                return lib->ierr;
        }
    }
    // One shared datatype record gives every flexible-body dataset its data source name "Flexible
    // body" and empty text.
    static vdm_H3DDatatype flexType = [] {
        vdm_H3DDatatype d = {};
        std::strcpy(d.name, "Flexible body");
        return d;
    }();
    // Datasets are defined for each listed flex kind of each body, for every simulation from key 2
    // on, so the first simulation gets none.
    for (int b = 0; b < file->numBodies; ++b) {
        const vdm_H3DFlexbody& body = file->bodies[b];
        for (int k = 0; k < body.numKinds; ++k) {
            const FlexKindRow* row = FlexKind(body.kinds[k]);
            if (!row)
                continue;
            for (int key = 2; key <= file->numSims; ++key) {
                const vdm_H3DSimulation& sim = file->sims[key - 1];
                const vdm_H3DSubcase* subcase = FindSubcase(file, sim.subcase);
                if (!subcase)
                    continue;
                // The entry carries the negated kind and the body, which route ReadSelected to
                // Hyper3DReadFlexDataType instead of the dataset infos.
                Definition def = {&sim, subcase, &flexType, row->ncomp, row->location, row->rtype == 30 ? 2 : 0, 0};
                vdm_H3DEntry entry = {};
                entry.simKey = key;
                entry.datatype = -row->kind;
                entry.body = b;
                entry.qualOffset = k;
                // Simulations of step kind 4 (vibration modes) are defined as mode shapes.
                const int modeShape = sim.stepKind == 4 ? 2 : 0;
                vdm_Dataset* d = nullptr;
                if (row->location == 0)
                    vdm_ResultDefNodeSec(0, row->rtype, 0, nullptr, nullptr, 0, 0, modeShape, 0, row->ncomp,
                                         lib->numnodes, sim.subcase, sim.index + 1, 0, &d);
                else
                    vdm_ResultDefElemSec(0, row->rtype, 0, nullptr, nullptr, 0, 0, modeShape, 0, 0, row->ncomp,
                                         lib->numelems, sim.subcase, sim.index + 1, 0, &d);
                if (!d)
                    return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Flexible-body dataset");
                vdm_DatasetSetId(d, row->rtype);
                if (int code = DefResultSource(lib, def, d, nullptr, entry, 0))
                    return code;
            }
        }
    }
    return 0;
}

// A dataset the library reads itself: positions (identifier 0) or eroded elements (178).
int DefSpecial(vdm_H3DLib* lib, const vdm_H3DSimulation& sim, int id)
{
    // These datasets get no source. ReadSelected recognizes them by the id passed in, 0 or 178,
    // and reads them with the subcase and the index from the dataset's indices.
    char name[64];
    vdm_Dataset* d = nullptr;
    if (id == 0) {
        std::snprintf(name, sizeof name, "X.N:%d:%d", sim.subcase, sim.index + 1);
        // Positions are three components per node, named "X.N:subcase:index+1".
        vdm_LibraryDefOne(lib->library, 0, name, 3LL * lib->numnodes, 3, lib->numnodes, 2, &d);
        if (d) {
            vdm_DatasetAddAttValc(d, "Contents", "Position");
            vdm_DatasetAddAttValc(d, "DataType", "Vector");
        }
    } else {
        // Named like the simulation's results (index + 1), so that it joins their state.
        vdm_ResultDefElem(178, 0, nullptr, nullptr, 0, 0, 0, 1, lib->numelems, sim.subcase, sim.index + 1, 0, &d);
        // The eroded-element dataset is added to the library here. A failure ends it, and the
        // failure is reported below.
        if (d) {
            vdm_DatasetSetId(d, 178);
            vdm_LibraryAddDataset(lib->library, d);
            if (vsy_ObjectError(lib->library)) {
                vdm_DatasetEnd(d);
                d = nullptr;
            }
        }
    }
    if (!d)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Dataset of simulation %s", sim.name);
    StepAttribute(d, sim);
    return 0;
}

// A failed insert is recorded in the library's error. Tables returns that error after all inserts,
// so one failure fails the table setup.
void Insert(vdm_H3DLib* lib, vsy_Dictionary* dict, const char* name, const void* row)
{
    vsy_DictionaryInsert(dict, name, const_cast<void*>(row));
    if (const int code = vsy_ObjectError(dict))
        vdm_H3DLib_Fail(lib, code, "Result names");
}

// Must run before the reader library's callbacks. AddDatatype inserts into datatypes and
// AddDatasetInfo into groupIndex, which takes four-integer keys. Which one-dimensional force-name
// table is registered depends on optistruct14.
int Tables(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    file->datatypes = vsy_HashTableBegin();
    file->groupIndex = vsy_IntVHashBegin();
    file->resultNames = vsy_DictionaryBegin();
    file->qualifiers = vsy_DictionaryBegin();
    file->defined = vsy_DictionaryBegin();
    if (!file->datatypes || !file->groupIndex || !file->resultNames || !file->qualifiers || !file->defined)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Result directory");
    vsy_IntVHashDef(file->groupIndex, 4, 100);
    vsy_DictionaryDef(file->resultNames, 2 * (VDM_H3D_NUMRESULTNAMES + VDM_H3D_NUMFORCENAMES1D));
    vsy_DictionaryDef(file->qualifiers, 2 * VDM_H3D_NUMQUALIFIERS);
    vsy_DictionaryDef(file->defined, 1000);
    for (const vdm_H3DResultRow& row : vdm_H3D_ResultNames)
        Insert(lib, file->resultNames, row.name, &row);
    const vdm_H3DResultRow* force = file->optistruct14 ? vdm_H3D_ForceNames1D : vdm_H3D_ForceNames1DOld;
    for (int k = 0; k < VDM_H3D_NUMFORCENAMES1D; ++k)
        Insert(lib, file->resultNames, force[k].name, &force[k]);
    for (const vdm_H3DQualifier& q : vdm_H3D_Qualifiers)
        Insert(lib, file->qualifiers, q.name, &q);
    return lib->ierr;
}

// The layer list of a datatype for a pool: its own, else the last one; null without lists.
const vdm_H3DLayerList* ListFor(const vdm_H3DDatatype* dt, int pool)
{
    // Returns a datatype's layer list for a pool. For example, with lists for pools 3 and 7, pool
    // 7 gets its own list and pool 9 gets the list of pool 7.
    if (!dt || dt->numLists == 0)
        return nullptr;
    for (int l = 0; l < dt->numLists; ++l)
        if (dt->lists[l].pool == pool)
            return &dt->lists[l];
    return &dt->lists[dt->numLists - 1];
}

// The system check of every dataset that asked for it: the datasets whose data (or whose base
// name's data) show local systems get their system link, "ERS.CID.E" for element results, a
// "DOF.CID.N" dataset of their own for node results. 0 or the code.
int CheckDatasets(vdm_H3DLib* lib)
{
    // Runs over every dataset whose source asked for a check, once each, since checkKind is
    // cleared. Data is read with checking set and no destination, so SetDatasetData passes each
    // block to CheckBlock. Datasets sharing a base name, the part before the colon, share the
    // outcome of the first one checked.
    vdm_H3DFile* file = lib->file;
    H3DHandle* h = file->handle;
    vsy_Dictionary* linkedNames = vsy_DictionaryBegin();
    if (!linkedNames)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "System check");
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    int code = 0;
    for (int index = 0; index < count && code == 0; ++index) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(lib->library, index, &d);
        vdm_H3DSource* src = d ? SourceOf(d) : nullptr;
        // System datasets made below have a linked dataset and are skipped. So are datasets
        // without a source.
        if (!src || src->checkKind == 0 || src->linked)
            continue;
        char name[256], base[256];
        vdm_DatasetGetName(d, name);
        vsy_StringCopyN(name, base, static_cast<int>(sizeof base));
        if (char* colon = std::strchr(base, ':'))
            *colon = '\0';
        void* known = nullptr;
        vsy_DictionaryLookup(linkedNames, base, &known);
        bool link = known != nullptr;
        // A phase partner, with its negative check kind, is never read. It is linked exactly when
        // a dataset of its base name has already been linked.
        if (src->checkKind < 0) {
            // A phase partner follows its magnitude dataset.
            link = known != nullptr;
        } else if (!link) {
            // Every dataset info of every entry is read under both flags until the check closes.
            // readSource, readEntry and readInfo must be set because SetDatasetData and CheckBlock
            // read them.
            file->checking = 1;
            file->readSource = src;
            bool ok = true;
            for (int k = 0; ok && k < src->count && src->checkOpen && !lib->ierr; ++k) {
                const vdm_H3DEntry& e = src->entries[k];
                const vdm_H3DSimulation& sim = file->sims[e.simKey - 1];
                file->readEntry = &e;
                for (int flag = 0; flag < 2 && ok && src->checkOpen; ++flag) {
                    const int key[4] = {sim.index, sim.subcase, e.datatype, flag};
                    int g = 0;
                    vsy_IntVHashLookup(file->groupIndex, key, &g);
                    for (int i = 0; ok && g > 0 && i < file->groups[g - 1].count && src->checkOpen; ++i) {
                        const vdm_H3DInfo& info = file->groups[g - 1].infos[i];
                        file->readInfo = &info;
                        ok = Hyper3DReadDatasetData(h, info.handle[0], info.handle[1], info.handle[2], nullptr);
                    }
                }
            }
            file->checking = 0;
            file->readSource = nullptr;
            file->readEntry = nullptr;
            file->readInfo = nullptr;
            if (lib->ierr) {
                code = lib->ierr;
                break;
            }
            if (!ok) {
                code = vdm_H3DLib_Fail(lib, SYS_ERROR_FILE, "Error checking dataset %s", name);
                break;
            }
            // A closed check means something in the data decided that the dataset needs its system
            // link.
            link = !src->checkOpen;
        }
        // The check kind is cleared so a later pass does not check the dataset again. Kind 2 is
        // element data and 3 is node data, as set in DefResultSource.
        const int kind = src->checkKind < 0 ? -src->checkKind : src->checkKind;
        src->checkKind = 0;
        if (!link)
            continue;
        vsy_DictionaryInsert(linkedNames, base, d);
        // Grid point forces follow their nodes' systems when nodes have any.
        int rtype = 0, anyNode = 0;
        vdm_DatasetGetId(d, &rtype);
        // Element datasets of rtype 145 get "DOF.CID.N" as their system link, with no dataset of
        // their own, when any node of the model has a system.
        if (kind == 2 && rtype == 145)
            vis_ConnectAnyNodeAssoc(lib->connect, VIS_ASSOC_CSYS, &anyNode);
        if (anyNode) {
            vdm_DatasetAddAttValc(d, "Link.Cid", "DOF.CID.N");
            continue;
        }
        // A dataset of its own holds the system of each entity's values, as the file gives
        // it value by value: one id per node ("DOF.CID.N:n") or per element ("ERS.CID.E:n").
        const bool nodes = kind != 2;
        // The counters number the system datasets per file, so the first node one is
        // "DOF.CID.N:1".
        char ids[64];
        std::snprintf(ids, sizeof ids, nodes ? "DOF.CID.N:%d" : "ERS.CID.E:%d",
                      nodes ? ++file->dofCount : ++file->ersCount);
        const int count = nodes ? lib->numnodes : lib->numelems;
        vdm_Dataset* sys = nullptr;
        // The system dataset is defined with id -1 and one value per entity. Its source's linked
        // dataset tells ReadSelected to fill it from the result's pieces.
        vdm_LibraryDefOne(lib->library, -1, ids, count, 1, count, 1, &sys);
        vdm_H3DSource* s = sys ? NewSource(1, nodes ? 0 : 1, 0) : nullptr;
        if (!s) {
            code = vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "System dataset");
            break;
        }
        s->linked = d;
        vdm_DatasetSetUserPtr(sys, s);
        vdm_DatasetAddAttValc(d, "Link.Cid", ids);
    }
    vsy_DictionaryEnd(linkedNames);
    return code;
}

// Section layouts of the element and element-node results: the section word of every element
// of every pool that the dataset's infos name; a layout of two or more layers (or recovery
// points) makes the dataset sectioned, with its "ELEM.SECT.E" dataset. 0 or the code.
int DefSections(vdm_H3DLib* lib)
{
    // For each element or element-node dataset with a source, computes a section word per element.
    // Shells get two layers when the file has flexible bodies. Otherwise each info's pool gives
    // its layer layout, or a word of 4 with a recovery point. Only datasets with two or more
    // sections somewhere become sectioned.
    vdm_H3DFile* file = lib->file;
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    int* words = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
    if (!words)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Element sections");
    int code = 0;
    for (int index = 0; index < count && code == 0; ++index) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(lib->library, index, &d);
        vdm_H3DSource* src = d ? SourceOf(d) : nullptr;
        // Node datasets and datasets without a source are skipped.
        if (!src || src->location == 0)
            continue;
        std::memset(words, 0, sizeof(int) * (static_cast<std::size_t>(lib->numelems) + 1));
        bool sectioned = false;
        // In a file with flexible bodies, shells are given two layers and the infos are not
        // examined.
        if (file->hasFlexbodies) {
            // Shells of a file with flexible bodies have two layers.
            for (int elem = 1; elem <= lib->numelems; ++elem) {
                int cls = 0;
                vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &elem, &cls);
                if (cls == 2) {
                    words[elem] = 2 << 24 | 2;
                    sectioned = true;
                }
            }
        }
        for (int k = 0; k < src->count && code == 0 && !file->hasFlexbodies; ++k) {
            const vdm_H3DEntry& e = src->entries[k];
            const vdm_H3DSimulation& sim = file->sims[e.simKey - 1];
            const vdm_H3DDatatype* dt = FindDatatype(file, e.datatype);
            for (int flag = 0; flag < 2 && code == 0; ++flag) {
                const int key[4] = {sim.index, sim.subcase, e.datatype, flag};
                int g = 0;
                vsy_IntVHashLookup(file->groupIndex, key, &g);
                for (int i = 0; g > 0 && i < file->groups[g - 1].count; ++i) {
                    const vdm_H3DInfo& info = file->groups[g - 1].infos[i];
                    int lod = 0;
                    // Pools recorded in lodPools are skipped.
                    vsy_IntHashLookup(file->lodPools, info.pool, &lod);
                    if (lod)
                        continue;
                    void* found = nullptr;
                    vsy_HashTableLookup(lib->elemSets, info.pool, &found);
                    if (!found) {
                        code = vdm_H3DLib_Fail(lib, SYS_ERROR_FORMAT, "No elements with poolID= %d found", info.pool);
                        break;
                    }
                    int word = 0;
                    // A recovery point gives the word 4, which is four sections with code 0.
                    if (e.recovery) {
                        word = 4;
                        sectioned = true;
                    } else {
                        const vdm_H3DLayerList* list = ListFor(dt, info.pool);
                        word = list ? list->layout : 1;
                        if ((word & 0xFFFFFF) >= 2)
                            sectioned = true;
                    }
                    auto* set = static_cast<vis_IdTran*>(found);
                    int members = 0;
                    vis_IdTranCount(set, 0, &members);
                    for (int m = 1; m <= members; ++m) {
                        int elem = 0;
                        vis_IdTranGetId(set, m, &elem);
                        if (elem < 1 || elem > lib->numelems)
                            continue;
                        // A nonzero part filter restricts the info to elements of that part.
                        if (info.partFilter != 0) {
                            int part = 0;
                            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PART, 1, &elem, &part);
                            if (part != info.partFilter)
                                continue;
                        }
                        words[elem] = word;
                    }
                }
            }
        }
        if (code != 0 || !sectioned)
            continue;
        vis_IdTran* table = vis_IdTranBegin();
        if (!table) {
            code = vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Element sections");
            break;
        }
        vis_IdTranDef(table, lib->numelems);
        std::int64_t values = 0;
        for (int elem = 1; elem <= lib->numelems; ++elem) {
            // Elements that no info named get one section. The length is the sum of sections times
            // nodes, times ncomp. For example, two 4-node shells with word 2<<24|2 in an
            // element-node dataset with ncomp 6 give 2*2*4 = 16 values, so a length of 96.
            const int word = words[elem] == 0 ? 1 : words[elem];
            vis_IdTranSetId(table, elem, word);
            int nodes = 1;
            if (src->location == 2)
                vis_ConnectNumElemNode(lib->connect, elem, &nodes);
            values += static_cast<std::int64_t>(word & 0xFFFFFF) * nodes;
        }
        src->sectioned = 1;
        vdm_DatasetSetLength(d, values * src->ncomp);
        // The section dataset's name comes back from vdm_LibraryDefElemSect. ReadSelected and
        // ReadResultCols find the section table again by this name in lib->sections.
        char name[256] = {};
        vdm_LibraryDefElemSect(lib->library, lib->sections, lib->numelems, 0, &lib->sectionCount, table, name,
                               nullptr, nullptr);
        vis_IdTranEnd(table);
        vsy_StringCopyN(name, src->sectionName, static_cast<int>(sizeof src->sectionName));
        vdm_DatasetAddAttValc(d, "Link.Section", name);
        if (vsy_ObjectError(lib->library) || vsy_ObjectError(d))
            code = vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Element sections");
        // A dataset defined inside the loop is a section dataset: it is passed over (no source).
        vdm_LibraryGetNumDataset(lib->library, &count);
    }
    vsy_Free(words);
    return code;
}

// Elements whose rows covered their corners only: the other nodes' values from the corners,
// section by section.
void Interpolate(vdm_H3DLib* lib, const vdm_H3DSource* src, float* data, std::int64_t length)
{
    // Only elements flagged by SetDatasetData are touched, and only those with maxi of 3 or more.
    // Each section of the element's slot is handed to vdm_ElemDataReorder with ncomp*mult values
    // per node.
    vdm_H3DFile* file = lib->file;
    const int mult = src->complexMode == 6 ? 2 : 1;
    const std::int64_t total = length * mult;
    for (int elem = 1; elem <= lib->numelems; ++elem) {
        if (!file->readPartial[elem])
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0;
        vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
        vis_ConnectNumElemNode(lib->connect, elem, &nodes);
        if (maxi < 3)
            continue; // linear elements have corners only
        std::int64_t base = 0;
        int sections = 1;
        // A sectioned element's slot starts at its offset times mult, matching SetDatasetData's
        // placement.
        if (src->sectioned && file->readOffsets) {
            int word = 1, offset = 0;
            vis_IdTranGetId(file->readSections, elem, &word);
            vis_IdTranGetId(file->readOffsets, elem, &offset);
            sections = word & 0xFFFFFF;
            base = static_cast<std::int64_t>(offset) * mult;
        } else {
            vis_ConnectIndElemNodeLng(lib->connect, elem, &base);
            base *= static_cast<std::int64_t>(src->ncomp) * mult;
        }
        const std::int64_t slot = static_cast<std::int64_t>(nodes) * src->ncomp * mult;
        // The walk stops at the first section whose slot would pass the buffer.
        for (int sec = 0; sec < sections; ++sec) {
            const std::int64_t at = base + sec * slot;
            if (at < 0 || at + slot > total)
                break;
            vdm_ElemDataReorder(shape, maxi, maxj, src->ncomp * mult, data + at);
        }
    }
}

// ---------------------------------------------------------------- remeshed simulations

bool CopySteps(vsy_IntHash* from, vsy_IntHash* to)
{
    // Copies entries until the iterator yields a value of 0, which ends the walk. The result
    // reports the target table's error state.
    vsy_IntHashInitIter(from);
    for (;;) {
        int key = 0, value = 0;
        vsy_IntHashNextIter(from, &key, &value);
        if (value == 0)
            break;
        vsy_IntHashInsert(to, key, value);
    }
    return vsy_ObjectError(to) == 0;
}

bool CopySteps(vsy_IntVHash* from, vsy_IntVHash* to)
{
    vsy_IntVHashInitIter(from);
    for (;;) {
        int key[2] = {0, 0}, value = 0;
        vsy_IntVHashNextIter(from, key, &value);
        if (value == 0)
            break;
        vsy_IntVHashInsert(to, key, value);
    }
    return vsy_ObjectError(to) == 0;
}

// The child of a remeshed simulation: a library of its own that borrows the root's file
// records, starts from the step maps of the previous child (the root's for the first) and
// records the steps of the pools its simulation redefines; its library dataset
// "REMESH.L:%d" goes to the root. Null (reported) on failure.
vdm_H3DLib* CreateChild(vdm_H3DLib* root, int key, vdm_H3DLib* previous)
{
    // The child shares the root's file records: handle, datatypes, subcases, simulations, names,
    // qualifiers and flexible-body data. It is marked as borrowed. Its own node and element maps,
    // pool tables, groups and defined names start empty. Its pool steps start as a copy of the
    // previous child's, or of the root's for the first child, so each remesh builds on the last.
    vdm_H3DFile* rf = root->file;
    const vdm_H3DSimulation& sim = rf->sims[key - 1];
    vdm_H3DLib* child = vdm_H3DLibBegin();
    if (!child)
        return nullptr;
    child->parent = root;
    child->current = root;
    child->options = root->options;
    child->doubleprec = root->doubleprec;
    child->complexone = root->complexone;
    child->undefmode = root->undefmode;
    child->mode2 = root->mode2;
    std::memcpy(child->params, root->params, sizeof child->params);
    std::memcpy(child->modelName, root->modelName, sizeof child->modelName);
    std::memcpy(child->versionText, root->versionText, sizeof child->versionText);
    child->openType = VDM_H3DLIB_TYPE;
    bool ok = vdm_H3DLib_NewModel(child) == 0;
    auto* f = static_cast<vdm_H3DFile*>(vsy_Malloc(sizeof(vdm_H3DFile)));
    if (f) {
        *f = vdm_H3DFile{};
        child->file = f;
        f->borrowed = 1;
        f->handle = rf->handle;
        f->modelId = rf->modelId;
        f->modelKind = rf->modelKind;
        f->numModels = rf->numModels;
        f->modelValue = rf->modelValue;
        f->resultSystemCode = rf->resultSystemCode;
        f->resultSysFirst = rf->resultSysFirst;
        f->resultSysSecond = rf->resultSysSecond;
        f->optistruct14 = rf->optistruct14;
        f->hasFlexbodies = rf->hasFlexbodies;
        f->bodies = rf->bodies;
        f->numBodies = rf->numBodies;
        f->modalFrequencies = rf->modalFrequencies;
        f->numModal = rf->numModal;
        f->flexThickness = rf->flexThickness;
        std::memcpy(f->fileName, rf->fileName, sizeof f->fileName);
        f->simulation = key;
        f->datatypes = rf->datatypes;
        f->subcases = rf->subcases;
        f->numSubcases = rf->numSubcases;
        f->sims = rf->sims;
        f->numSims = rf->numSims;
        f->resultNames = rf->resultNames;
        f->qualifiers = rf->qualifiers;
        f->nodeMap = vsy_IntVHashBegin();
        f->elemMap = vsy_IntVHashBegin();
        f->elemPoolStep = vsy_IntVHashBegin();
        f->nodePoolFirst = vsy_IntHashBegin();
        f->elemPoolFirst = vsy_IntHashBegin();
        f->nodePoolStep = vsy_IntHashBegin();
        f->lodPools = vsy_IntHashBegin();
        f->groupIndex = vsy_IntVHashBegin();
        f->defined = vsy_DictionaryBegin();
        child->sections = vsy_DictionaryBegin();
        ok = ok && f->nodeMap && f->elemMap && f->elemPoolStep && f->nodePoolFirst && f->elemPoolFirst &&
             f->nodePoolStep && f->lodPools && f->groupIndex && f->defined && child->sections;
        if (ok) {
            vsy_IntVHashDef(f->nodeMap, 2, 1000);
            vsy_IntVHashDef(f->elemMap, 2, 1000);
            vsy_IntVHashDef(f->elemPoolStep, 2, 100);
            vsy_IntVHashDef(f->groupIndex, 4, 100);
            vsy_DictionaryDef(f->defined, 1000);
            vdm_H3DFile* from = previous ? previous->file : rf;
            ok = CopySteps(from->nodePoolStep, f->nodePoolStep) && CopySteps(from->elemPoolStep, f->elemPoolStep);
        }
    } else {
        ok = false;
    }
    // The child's library is defined even when setup has failed. The failure is caught by the null
    // dataset check below.
    vdm_LibraryDef(child->library, rf->fileName, VDM_H3DLIB_TYPE);
    char name[64];
    // The numbering follows root->numRemesh, which rises only after a child has been created
    // successfully.
    std::snprintf(name, sizeof name, "REMESH.L:%d", root->numRemesh + 1);
    vdm_Dataset* d = nullptr;
    if (ok)
        vdm_LibraryDefOne(root->library, -2, name, 0, 0, 0, 0, &d);
    if (!d) {
        vdm_H3DLibEnd(child);
        vdm_H3DLib_Fail(root, SYS_ERROR_MEMORY, "Remeshed model %s", sim.name);
        return nullptr;
    }
    vdm_DatasetSetLibObject(d, child);
    ++root->numRemesh;
    // Only the steps of the pools that the simulation redefines are recorded.
    H3DHandle* h = rf->handle;
    // The reads must reach the child, with mapMode 1. The user pointer is restored to the root
    // right after, so later callbacks of vdm_H3DLib_Directory fill the root.
    h->user = child;
    f->mapMode = 1;
    const bool read = Hyper3DReadPositionsR(h, sim.index, sim.subcase) && !child->ierr &&
                      Hyper3DReadElementsR(h, sim.index, sim.subcase) && !child->ierr;
    h->user = root;
    if (!read) {
        const int code = child->ierr ? child->ierr : SYS_ERROR_OPERATION;
        vdm_H3DLib_Fail(root, code, "Remeshed simulation %s", sim.name);
        return nullptr; // the child is released with the root's library datasets
    }
    return child;
}

int DefChildSimulation(vdm_H3DLib* child, int key, bool own)
{
    // The child's own simulation (own true) gets no position dataset of its own. Each queued
    // simulation of nodal type 1 gets one. Nodal type 0 fails.
    const vdm_H3DSimulation& sim = child->file->sims[key - 1];
    const vdm_H3DSubcase* subcase = FindSubcase(child->file, sim.subcase);
    if (!subcase)
        return 0;
    if (subcase->nodalType == 1 && !own) {
        if (int code = DefSpecial(child, sim, 0))
            return code;
    } else if (subcase->nodalType == 0) {
        child->ierr = SYS_ERROR_FILE;
        vsy_ErrorReport("vdm_H3DLibLibDataset", SYS_ERROR_FILE, "H3D_NODAL_DATA_TYPE=H3D_NODAL_UNKNOWN not supported");
        return SYS_ERROR_FILE;
    }
    if (int code = DefSimulation(child, key))
        return code;
    if (sim.eroded == 1)
        return DefSpecial(child, sim, 178);
    return 0;
}

} // namespace

// Rebuilds a child's model and results on demand. Base positions are read, then those of each
// remeshed simulation up to and including the child's own, in order, and then the elements in the
// same way, so the mesh is the one of the child's simulation. Then the model is defined, the own
// and queued simulations' datasets are made, their infos read, and the datasets checked and
// sectioned.
int vdm_H3DLib_LoadRemesh(vdm_H3DLib* child)
{
    vdm_H3DFile* file = child->file;
    if (!file)
        return 0;
    H3DHandle* h = file->handle;
    h->user = child;
    // mapMode 2 is the mode of this full model read; CreateChild used 1 for recording steps only.
    file->mapMode = 2;
    child->phase = VDM_H3DLIB_PHASE_MODEL;
    SetStep(child, "%s", "Hyper3DReadPositions");
    bool ok = Hyper3DReadPositions(h);
    for (int k = 1; ok && !child->ierr && k <= file->simulation; ++k)
        if (file->sims[k - 1].remesh)
            ok = Hyper3DReadPositionsR(h, file->sims[k - 1].index, file->sims[k - 1].subcase);
    SetStep(child, "%s", "Hyper3DReadElements");
    ok = ok && !child->ierr && Hyper3DReadElements(h);
    for (int k = 1; ok && !child->ierr && k <= file->simulation; ++k)
        if (file->sims[k - 1].remesh)
            ok = Hyper3DReadElementsR(h, file->sims[k - 1].index, file->sims[k - 1].subcase);
    if (child->ierr)
        return child->ierr;
    if (!ok)
        return vdm_H3DLib_Fail(child, SYS_ERROR_OPERATION, "%s failed", child->stepText);
    // A child whose reads gave no nodes or no elements cannot define datasets, so it fails here.
    if (child->numnodes == 0 || child->numelems == 0) {
        child->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_H3DLibLibDataset", SYS_ERROR_OPERATION, "No nodes or elements defined");
        return SYS_ERROR_OPERATION;
    }
    // Element systems must be set before the model and its datasets are defined, since the system
    // check reads element system associations.
    vdm_H3DLib_ElementSystems(child);
    if (int code = vdm_H3DLib_DefineModel(child))
        return code;
    child->phase = VDM_H3DLIB_PHASE_DEFINED;
    SetStep(child, "%s", "");
    child->phase = VDM_H3DLIB_PHASE_RESULTS;
    if (int code = DefChildSimulation(child, file->simulation, true))
        return code;
    for (int q = 0; q < file->numQueued; ++q)
        if (int code = DefChildSimulation(child, file->queued[q], false))
            return code;
    // The dataset infos of the child's own simulation and of those queued after it: without
    // theirs, the queued simulations' datasets would read nothing.
    for (int q = -1; q < file->numQueued; ++q) {
        // Key -1 stands for the child's own simulation, and the queued simulations follow.
        const vdm_H3DSimulation& sim = file->sims[(q < 0 ? file->simulation : file->queued[q]) - 1];
        if (!Hyper3DReadDatasets(h, sim.index, sim.subcase) && !child->ierr)
            return vdm_H3DLib_Fail(child, SYS_ERROR_OPERATION, "Hyper3DReadDatasets failed");
        if (child->ierr)
            break;
    }
    if (child->ierr)
        return child->ierr;
    if (int code = CheckDatasets(child))
        return code;
    if (int code = DefSections(child))
        return code;
    vdm_LibraryGetNumDataset(child->library, &child->numdatasets);
    return 0;
}

// Returns a child to its state before vdm_H3DLib_LoadRemesh. Sources are freed through the
// library's user pointers, and the model, sets and section tables are dropped. The file's maps,
// groups and defined names are cleared, while the borrowed records and the pool step tables are
// kept. A failing vdm_H3DLib_NewModel leaves a memory error in ierr.
void vdm_H3DLib_ResetModel(vdm_H3DLib* child)
{
    vdm_H3DFile* file = child->file;
    vdm_LibraryFreeUserPtr(child->library, vdm_H3DLib_FreeSource);
    vdm_LibraryDef(child->library, file ? file->fileName : nullptr, VDM_H3DLIB_TYPE);
    child->numdatasets = 0;
    if (child->connect)
        vis_ConnectEnd(child->connect);
    child->connect = nullptr;
    if (child->gprop)
        vis_GPropEnd(child->gprop);
    child->gprop = nullptr;
    if (child->csys)
        vsy_HashTableEnd(child->csys); // a child defines no systems of its own
    child->csys = nullptr;
    vsy_Free(child->nodeBuf);
    child->nodeBuf = nullptr;
    vdm_UtilFreeObjHash(child->elemSets);
    vdm_UtilFreeObjHash(child->nodeSets);
    child->elemSets = child->nodeSets = nullptr;
    if (child->sections) {
        vsy_DictionaryForEach(child->sections, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_DictionaryClear(child->sections);
    }
    child->sectionCount = 0;
    child->phase = 0;
    child->ierr = 0;
    child->loaded = 0;
    if (vdm_H3DLib_NewModel(child) != 0)
        child->ierr = SYS_ERROR_MEMORY;
    if (!file)
        return;
    // nodePoolStep and elemPoolStep are not cleared, so the steps recorded by CreateChild survive
    // a reset.
    vsy_IntVHashClear(file->nodeMap);
    vsy_IntVHashClear(file->elemMap);
    vsy_IntHashClear(file->nodePoolFirst);
    vsy_IntHashClear(file->elemPoolFirst);
    vsy_IntHashClear(file->lodPools);
    for (int g = 0; g < file->numGroups; ++g)
        vsy_Free(file->groups[g].infos);
    file->numGroups = 0;
    vsy_IntVHashClear(file->groupIndex);
    vsy_DictionaryClear(file->defined);
}

// Frees the entries and the source itself. The partner and linked datasets are not touched.
void vdm_H3DLib_FreeSource(void* source)
{
    auto* s = static_cast<vdm_H3DSource*>(source);
    if (!s)
        return;
    vsy_Free(s->entries);
    vsy_Free(s);
}

// Installs the result callbacks: directory records, data placement, eroded elements and
// flexible-body data.
void vdm_H3DLib_InstallResults(H3DReaderFunctionTable* t)
{
    H3DInstall<H3D_CB_ADDDATATYPE>(t, AddDatatype);
    H3DInstall<H3D_CB_ADDLAYERS>(t, AddLayers);
    H3DInstall<H3D_CB_ADDSUBCASE>(t, AddSubcase);
    H3DInstall<H3D_CB_ADDSIMULATION>(t, AddSimulation);
    H3DInstall<H3D_CB_ADDDATASETINFO>(t, AddDatasetInfo);
    H3DInstall<H3D_CB_SETDATASETDATA>(t, SetDatasetData);
    H3DInstall<H3D_CB_ADDERODEDELEMENTS>(t, AddErodedElements);
    H3DInstall<H3D_CB_SETFLEXDATA>(t, SetFlexData);
}

// Frees the directory records and tables, then nulls them and zeroes the counts, so a second call
// finds nothing to free.
void vdm_H3DLib_FreeDirectory(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    if (!file)
        return;
    if (file->datatypes) {
        vsy_HashTableForEach(file->datatypes, FreeDatatype);
        vsy_HashTableEnd(file->datatypes);
    }
    for (int s = 0; s < file->numSubcases; ++s)
        vsy_Free(file->subcases[s].datatypes);
    vsy_Free(file->subcases);
    vsy_Free(file->sims);
    for (int g = 0; g < file->numGroups; ++g)
        vsy_Free(file->groups[g].infos);
    vsy_Free(file->groups);
    vsy_IntVHashEnd(file->groupIndex);
    if (file->resultNames)
        vsy_DictionaryEnd(file->resultNames);
    if (file->qualifiers)
        vsy_DictionaryEnd(file->qualifiers);
    if (file->defined)
        vsy_DictionaryEnd(file->defined);
    file->datatypes = nullptr;
    file->subcases = nullptr;
    file->sims = nullptr;
    file->groups = nullptr;
    file->groupIndex = nullptr;
    file->resultNames = file->qualifiers = file->defined = nullptr;
    file->numSubcases = file->numSims = file->numGroups = 0;
}

// The directory pass runs in this order: tables, datatypes with their layers, subcases,
// simulations per subcase, and flexible bodies. Then each simulation is taken in key order. A
// remeshed one creates a child, and later simulations are queued to the latest child. The rest get
// their datasets and infos read right away. Finally come the system checks and the sections.
int vdm_H3DLib_Directory(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    if (int code = Tables(lib))
        return code;
    H3DHandle* h = file->handle;
    SetStep(lib, "%s", "Hyper3DReadDatatypes");
    bool ok = Hyper3DReadDatatypes(h);
    if (ok && !lib->ierr) {
        SetStep(lib, "%s", "Hyper3DReadSubcases");
        ok = Hyper3DReadSubcases(h);
    }
    // Simulations are read once per subcase, by subcase id.
    for (int s = 0; ok && !lib->ierr && s < file->numSubcases; ++s) {
        SetStep(lib, "%s", "Hyper3DReadSimulations");
        ok = Hyper3DReadSimulations(h, file->subcases[s].id);
    }
    if (lib->ierr)
        return lib->ierr;
    if (!ok)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "%s failed", lib->stepText);
    if (file->numBodies > 0)
        if (int code = Flexbodies(lib))
            return code;
    vdm_H3DLib* child = nullptr; // the latest remesh child
    for (int key = 1; key <= file->numSims; ++key) {
        const vdm_H3DSimulation& sim = file->sims[key - 1];
        const vdm_H3DSubcase* subcase = FindSubcase(file, sim.subcase);
        if (!subcase)
            continue;
        if (sim.remesh) {
            // A remeshed simulation brings a model of its own: a child, entered through its
            // library dataset; the simulations after it belong to it until the next one.
            child = CreateChild(lib, key, child);
            if (!child)
                return lib->ierr ? lib->ierr : vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Remeshed model");
            continue;
        }
        // Simulations after a remesh are only queued, and vdm_H3DLib_LoadRemesh defines them in
        // the child.
        if (child) {
            vdm_H3DFile* cf = child->file;
            if (!Reserve(lib, cf->queued, cf->capQueued, cf->numQueued + 1))
                return lib->ierr;
            cf->queued[cf->numQueued++] = key;
            continue;
        }
        file->currentSim = key;
        // Nodal type 1 adds a position dataset and nodal type 0 fails the open. Other values add
        // none.
        if (subcase->nodalType == 1) {
            if (int code = DefSpecial(lib, sim, 0))
                return code;
        } else if (subcase->nodalType == 0) {
            return vdm_H3DLib_Fail(lib, SYS_ERROR_FILE, "H3D_NODAL_DATA_TYPE=H3D_NODAL_UNKNOWN not supported");
        }
        if (int code = DefSimulation(lib, key))
            return code;
        if (sim.eroded == 1)
            if (int code = DefSpecial(lib, sim, 178))
                return code;
        // The simulation's dataset infos are grouped by AddDatasetInfo, and its datasets read them
        // later through groupIndex.
        if (!Hyper3DReadDatasets(h, sim.index, sim.subcase))
            return lib->ierr ? lib->ierr
                             : vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Hyper3DReadDatasets failed");
        if (lib->ierr)
            return lib->ierr;
    }
    // The user pointer is set back to the root so the system checks' reads fill the root's
    // sources.
    h->user = lib;
    lib->current = lib;
    if (int code = CheckDatasets(lib))
        return code;
    return DefSections(lib);
}

namespace {
int ReadSelected(vdm_H3DLib* lib, vdm_Dataset* d, int id, void* data, std::int64_t given);
}

int vdm_H3DLib_ReadResult(vdm_H3DLib* lib, void* dataset, int id, void* data)
{
    return ReadSelected(lib, static_cast<vdm_Dataset*>(dataset), id, data, -1);
}

namespace {

// Reads a dataset whole (given < 0) or into a column buffer of `given` values.
int ReadSelected(vdm_H3DLib* lib, vdm_Dataset* d, int id, void* data, std::int64_t given)
{
    // Reads one dataset into data. The dataset's first index is the subcase and its second is the
    // simulation index plus one, so "X.N:5:3" reads index 2 of subcase 5. A given length of 0 or
    // more replaces the dataset's length for column reads.
    vdm_H3DFile* file = lib->file;
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, first = 0, second = 0, third = 0;
    vdm_DatasetInq(d, name, &length, &rows, &columns, &datatype);
    if (given >= 0)
        length = given;
    vdm_DatasetGetIndices(d, &first, &second, &third);
    H3DHandle* h = file->handle;
    h->user = lib;
    h->destination = data;
    file->readLength = length;
    file->readDatatype = datatype;
    bool ok = true;
    if (id == 0) {
        file->readPositions = 1;
        ok = Hyper3DReadPositionsR(h, second - 1, first);
        file->readPositions = 0;
    } else if (id == 178) {
        // Eroded elements are read by the same simulation index and subcase.
        ok = Hyper3DReadErodedElements(h, second - 1, first);
    } else {
        vdm_H3DSource* src = SourceOf(d);
        if (src && src->linked) {
            // A system dataset: the systems that its result's pieces deliver, -100 "not set".
            int* iv = static_cast<int*>(data);
            // Every system slot starts as -100, "not set", so PlaceSystems can tell a first
            // delivery from a conflicting one.
            for (std::int64_t k = 0; k < length; ++k)
                iv[k] = -100;
            file->readSystems = 1;
            src = SourceOf(static_cast<vdm_Dataset*>(src->linked));
        }
        file->readSource = src;
        // A sectioned dataset finds its section table by name and computes each element's offset.
        // The offsets serve SetDatasetData and Interpolate. A system read needs neither.
        if (src && src->sectioned && !file->readSystems) {
            void* found = nullptr;
            vsy_DictionaryLookup(lib->sections, src->sectionName, &found);
            file->readSections = static_cast<vis_IdTran*>(found);
            file->readOffsets = vis_IdTranBegin();
            if (file->readSections && file->readOffsets)
                vdm_ElemDataOffsets(file->readSections, nullptr, lib->numelems, src->location == 2 ? 2 : 0,
                                    lib->connect, src->ncomp, file->readOffsets);
            if (!file->readSections || !file->readOffsets || vsy_ObjectError(file->readOffsets)) {
                ok = false;
                vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Element sections");
            }
        }
        // Partial-row flags are kept only for element-node value reads. A failed allocation leaves
        // them null, and then no element is flagged.
        if (src && src->location == 2 && !file->readSystems) {
            file->readPartial =
                static_cast<unsigned char*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, 1));
            if (file->readPartial)
                std::memset(file->readPartial, 0, static_cast<std::size_t>(lib->numelems) + 1);
        }
        // Entries whose simulation key is out of range are skipped.
        for (int k = 0; ok && src && k < src->count && !lib->ierr; ++k) {
            const vdm_H3DEntry& e = src->entries[k];
            if (e.simKey < 1 || e.simKey > file->numSims)
                continue;
            const vdm_H3DSimulation& sim = file->sims[e.simKey - 1];
            if (e.datatype < 0) {
                if (e.body < 0 || e.body >= file->numBodies)
                    continue;
                // A flexible body's element stresses and strains are not read below simulation
                // number 7 (the dataset name's second index): its first six modes are the
                // rigid-body modes, which strain nothing. Those datasets keep their fill.
                const int kind = -e.datatype;
                if ((kind == 6 || kind == 19 || kind == 21 || kind == 28) && second < 7)
                    continue;
                file->readEntry = &e;
                ok = Hyper3DReadFlexDataType(h, file->bodies[e.body].id, -e.datatype, sim.index, data);
                continue;
            }
            // Element-node entries without a section read the groups with flag 1, and all others
            // read flag 0. This matches the flag of the keys built by AddDatasetInfo.
            const int flag = src->location == 2 && e.section == 0 ? 1 : 0;
            const int key[4] = {sim.index, sim.subcase, e.datatype, flag};
            int g = 0;
            vsy_IntVHashLookup(file->groupIndex, key, &g);
            if (g == 0)
                continue;
            file->readEntry = &e;
            const vdm_H3DInfoGroup& group = file->groups[g - 1];
            for (int i = 0; ok && i < group.count && !lib->ierr; ++i) {
                file->readInfo = &group.infos[i];
                ok = Hyper3DReadDatasetData(h, group.infos[i].handle[0], group.infos[i].handle[1],
                                            group.infos[i].handle[2], data);
            }
        }
        // Interpolation runs only for whole reads. In column reads the slots follow delivery
        // order, not the full layout.
        if (ok && !lib->ierr && src && file->readPartial && !file->readSelect)
            Interpolate(lib, src, static_cast<float*>(data), length);
        // System slots that no piece set become 0, the global system.
        if (file->readSystems) {
            int* iv = static_cast<int*>(data);
            for (std::int64_t k = 0; k < length; ++k)
                if (iv[k] == -100)
                    iv[k] = 0;
            file->readSystems = 0;
        }
        // The read state is cleared on every path, so the next read or check starts without a
        // stale source, entry, info or offset table.
        vsy_Free(file->readPartial);
        file->readPartial = nullptr;
        if (file->readOffsets)
            vis_IdTranEnd(file->readOffsets);
        file->readOffsets = nullptr;
        file->readSections = nullptr;
        file->readSource = nullptr;
        file->readEntry = nullptr;
        file->readInfo = nullptr;
    }
    // The destination is cleared before returning, so a later callback with no read under way
    // places nothing.
    h->destination = nullptr;
    if (lib->ierr)
        return lib->ierr;
    if (!ok) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kRead, SYS_ERROR_FILE, "Error reading dataset %s", name);
        return SYS_ERROR_FILE;
    }
    return 0;
}

} // namespace

// Reads the values of the listed entities only. offsets needs n+1 slots. Unknown or repeated ids
// get offset -1. Each listed entity's slot holds ncomp*mult values per node and section. For
// example, three elements with ncomp 6, mode 6 and one section use 12 each, 36 in all, and the
// read is given 18 because SetDatasetData multiplies by mult.
int vdm_H3DLib_ReadResultCols(vdm_H3DLib* lib, void* dataset, int id, int n, const int* ids, void* data,
                              std::int64_t* offsets)
{
    vdm_H3DFile* file = lib->file;
    auto* d = static_cast<vdm_Dataset*>(dataset);
    vdm_H3DSource* src = SourceOf(d);
    const bool nodesOf = id == 0 || (src && src->location == 0);
    const int count = nodesOf ? lib->numnodes : lib->numelems;
    // select is indexed from 1 to count, and 0 means the entity was not listed.
    int* select = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(count) + 1, sizeof(int)));
    std::int64_t* sizes = static_cast<std::int64_t*>(vsy_MallocArray(n, sizeof(std::int64_t)));
    if (!select || !sizes) {
        vsy_Free(select);
        vsy_Free(sizes);
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Column read");
    }
    std::memset(select, 0, sizeof(int) * (static_cast<std::size_t>(count) + 1));
    // Each listed entity's slot: its values in the dataset's layout.
    std::int64_t total = 0;
    vis_IdTran* sections = nullptr;
    if (src && src->sectioned) {
        void* found = nullptr;
        vsy_DictionaryLookup(lib->sections, src->sectionName, &found);
        sections = static_cast<vis_IdTran*>(found);
    }
    const int mult = src && src->complexMode == 6 ? 2 : 1;
    for (int k = 0; k < n; ++k) {
        offsets[k] = -1;
        sizes[k] = 0;
        int index = 0;
        if (nodesOf)
            vis_ConnectNodeIndex(lib->connect, ids[k], &index);
        else
            vis_ConnectElemIndex(lib->connect, ids[k], &index);
        if (index < 1 || index > count || select[index] != 0)
            continue;
        select[index] = k + 1;
        std::int64_t size = id == 0 ? 3 : 1;
        if (src) {
            int nodes = 1, word = 1;
            if (src->location == 2)
                vis_ConnectNumElemNode(lib->connect, index, &nodes);
            if (sections)
                vis_IdTranGetId(sections, index, &word);
            // Without a source, a position slot is 3 and an eroded slot 1. A source multiplies
            // ncomp, the complex factor, the nodes for element-node data and the section count.
            size = static_cast<std::int64_t>(src->ncomp) * mult * nodes * (sections ? (word & 0xFFFFFF) : 1);
        }
        sizes[k] = size;
        total += size;
    }
    file->readSelect = select;
    file->readSlotSize = sizes;
    file->readOffsetsOut = offsets;
    file->readNext = 0;
    int code = 0;
    // Positions and eroded elements get fixed slots in list order, so their offsets are known
    // before the read, and the buffer is zeroed.
    if (id == 0 || id == 178) {
        // Positions and eroded elements have fixed slots: 3 values or 1 per listed entity.
        std::int64_t at = 0;
        for (int k = 0; k < n; ++k) {
            offsets[k] = at;
            at += sizes[k];
        }
        offsets[n] = at;
        std::memset(data, 0, sizeof(float) * static_cast<std::size_t>(at));
        code = ReadSelected(lib, d, id, data, at);
    } else {
        // For results, SetDatasetData gives out offsets as entities arrive, and offsets[n] is the
        // total it used.
        code = ReadSelected(lib, d, id, data, total / mult);
        offsets[n] = file->readNext;
    }
    file->readSelect = nullptr;
    file->readSlotSize = nullptr;
    file->readOffsetsOut = nullptr;
    vsy_Free(select);
    vsy_Free(sizes);
    return code;
}

// Expands each element's thickness into one value per element node, for all elements in index
// order when n is 0, or for the listed ids. A value of 4 in datatype writes doubles, and floats
// otherwise. Elements with no nodes, including unknown ids, get offset -1. Writing stops at
// length.
int vdm_H3DLib_ReadThickness(vdm_H3DLib* lib, int n, const int* ids, void* data, int datatype,
                             std::int64_t length, std::int64_t* offsets)
{
    vdm_H3DFile* file = lib->file;
    auto* source = static_cast<vdm_Dataset*>(file ? file->thickness : nullptr);
    // Without a thickness dataset and without flexible-body thickness there is nothing to write,
    // and the call succeeds.
    if (!source && !(file && file->flexThickness))
        return 0;
    float* perElement = static_cast<float*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(float)));
    if (!perElement)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "THICKNESS.EL");
    for (int e = 0; e <= lib->numelems; ++e)
        perElement[e] = 0.0f;
    int code = 0;
    if (source) {
        const int undef = lib->undefmode;
        // undefmode is turned off for this read, so SetDatasetData places values into the zeroed
        // buffer without testing slots for the undefined pattern.
        lib->undefmode = 0;
        code = ReadSelected(lib, source, 39, perElement, -1);
        lib->undefmode = undef;
    } else {
        // The flexible bodies' element thickness.
        for (int e = 1; e <= lib->numelems; ++e)
            perElement[e - 1] = file->flexThickness[e];
    }
    // perElement holds element e's thickness at e-1 in both branches, from the dataset read or
    // copied from the one-based flexible-body array.
    if (code == 0) {
        std::int64_t at = 0;
        const int count = n > 0 ? n : lib->numelems;
        for (int k = 0; k < count; ++k) {
            int elem = k + 1;
            if (n > 0)
                vis_ConnectElemIndex(lib->connect, ids[k], &elem);
            int nodes = 0;
            if (elem >= 1 && elem <= lib->numelems)
                vis_ConnectNumElemNode(lib->connect, elem, &nodes);
            if (offsets)
                offsets[k] = nodes > 0 ? at : -1;
            // Each node of the element repeats the element's thickness. For an element with 4
            // nodes at offset 8, positions 8 to 11 receive the same value.
            for (int j = 0; j < nodes && at < length; ++j, ++at) {
                if (datatype == 4)
                    static_cast<double*>(data)[at] = perElement[elem - 1];
                else
                    static_cast<float*>(data)[at] = perElement[elem - 1];
            }
        }
        if (offsets)
            offsets[count] = at;
    }
    vsy_Free(perElement);
    return code;
}
