// The data fields of Fluent case and data files as kit result datasets: the definition from
// the sections' headers in the second pass of the scan (the fields' zone sections grouped,
// vectors and tensors assembled from their component fields, face values located on their
// cells' elements through index datasets), node positions of a data-file member, and the
// reading of the values when a dataset is read.
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/formats/fluent/vdm_FLUENTLibio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kOk = VDM_FLUENTLIBIO_OK };

// The kit's result types and data types the definitions use beyond the table.
enum { kUnknownType = 28, kPositionType = 0, kSingle = 2, kDouble = 4 };

// The header of a data-field section.
struct Field
{
    int field = 0;
    int zone = 0;
    int size = 0;
    int levels = 0;
    int phase = 0;
    int first = 0;
    int last = 0;
};

// What a section defines: result type, component, qualifier, values per entity, the
// component index it fills and its read kind.
struct Desc
{
    int rtype = -1;
    int component = -1;
    char qualifier[VDM_FLUENTLIB_NAME] = "";
    int values = 0;
    int index = 1;
    int kind = -1;
};

// A member reads the case's zones, faces and cells.
vdm_FLUENTLib* Master(vdm_FLUENTLib* lib)
{
    return lib->master ? lib->master : lib;
}

vdm_FLUENTZone* ZoneOf(vdm_FLUENTLib* lib, int id)
{
    vdm_FLUENTLib* m = Master(lib);
    if (!m->zones)
        return nullptr;
    void* value = nullptr;
    vsy_HashTableLookup(m->zones, id, &value);
    return static_cast<vdm_FLUENTZone*>(value);
}

// The location of a section's values: 4 elements, 3 element faces, 2 element edges; 0 when
// the section is not listed (its zone has no record, its ids leave the zone's range, or,
// without boundary-face elements, it is an interior face zone or one of type 1000 or above).
// `stored` tells whether its values land on entities (face zones that have no boundary-face
// elements are read over).
int Location(vdm_FLUENTLib* lib, const Field& f, bool* stored)
{
    *stored = true;
    const vdm_FLUENTZone* zone = ZoneOf(lib, f.zone);
    if (!zone || f.first < zone->first || f.last > zone->last || f.first > f.last)
        return 0;
    if (zone->enttype == 4)
        return 4;
    const bool interior = zone->type == 2 || zone->type >= 1000;
    if (lib->boundaryfaces) {
        *stored = !interior;
        return 4;
    }
    if (interior)
        return 0;
    return lib->dimension == 2 ? 2 : 3;
}

// The qualifier (a buffer of VDM_FLUENTLIB_NAME bytes) with a further part after a comma.
void AddQualifier(char* qualifier, const char* text)
{
    char joined[VDM_FLUENTLIB_NAME];
    vsy_StringFormat(joined, sizeof joined, qualifier[0] != '\0' ? "%s,%s" : "%s%s", qualifier, text);
    vsy_StringCopyN(joined, qualifier, VDM_FLUENTLIB_NAME);
}

// The description of a section; false when the field is not listed.
bool Describe(vdm_FLUENTLib* lib, int kind, const Field& f, Desc& d)
{
    const vdm_FLUENTField* row = kind == 300 ? vdm_FLUENTLib_Field(f.field) : nullptr;
    const bool species = f.size == 1 && f.field >= 200 && f.field <= 219;
    if (species)
        row = vdm_FLUENTLib_Field(200);
    d.values = f.size;
    if (row) {
        d.rtype = row->rtype;
        d.component = row->component;
        vsy_StringCopyN(row->qualifier, d.qualifier, sizeof d.qualifier);
        d.values = species ? 1 : row->values != 0 ? row->values : f.size;
        d.index = row->index;
        d.kind = row->kind;
        if (species) {
            char text[32];
            vsy_StringFormat(text, sizeof text, "Species=%d", f.field - 200);
            AddQualifier(d.qualifier, text);
        }
    } else if (lib->comment[0] != '\0') {
        d.rtype = kUnknownType;
        vsy_StringCopyN(lib->comment, d.qualifier, sizeof d.qualifier);
        d.index = 1;
        d.kind = f.size == 1 ? -1 : -2;
    } else {
        return false;
    }
    if (f.phase > 1) {
        int phase = 0;
        vsy_IntVecGet(lib->phases, f.phase, &phase);
        char text[32];
        vsy_StringFormat(text, sizeof text, "Phase=%d", phase != 0 ? phase : f.phase);
        AddQualifier(d.qualifier, text);
    }
    return d.values >= 1 && d.values <= VDM_FLUENTLIB_MAXVALUES;
}

int Clamp(std::int64_t v)
{
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// The time step and 0 through the library's state numbering (appended files follow the
// states of the file they are appended to).
void StateIds(vdm_FLUENTLib* lib, int* id1, int* id2)
{
    std::int64_t first[2] = {lib->firststep, lib->firstsubstep};
    std::int64_t ids[2] = {lib->timestep, 0};
    vdm_UtilSizeAccum(lib->renumber[0], lib->renumber[1], lib->renumber[2], &first[0], &first[1], &ids[0], &ids[1]);
    lib->firststep = Clamp(first[0]);
    lib->firstsubstep = Clamp(first[1]);
    *id1 = Clamp(ids[0]);
    *id2 = Clamp(ids[1]);
}

int Fail(vdm_FLUENTLib* lib, int code, const char* format, int value = 0)
{
    return vdm_FLUENTLib_Fail(lib, code, format, value);
}

// Passes over the body of the section: a binary body by seeking over its n values of the
// section's width (checked against the file first) when its end follows them, a text body,
// or a binary body that does not hold what its header says (a file whose line ends were
// rewritten loses bytes), by skipping the group to its end marker.
void PassBody(vdm_FLUENTLib* lib, std::int64_t n)
{
    if (lib->binary != 0 && n > 0) {
        const int width = lib->binary == 3 ? 4 : 8;
        if (n > lib->budget / width) {
            Fail(lib, SYS_ERROR_FORMAT, "Bad data section= %d", lib->section);
            vdm_FLUENTLib_SkipSection(lib);
            return;
        }
        if (vdm_FLUENTLib_Body(lib, 1) && vdm_FLUENTLibioBodyEnds(lib->io, 0, n) == 1)
            vdm_FLUENTLibioSkipBinary(lib->io, 0, n);
    }
    vdm_FLUENTLib_SkipSection(lib);
}

std::int64_t Count(const Field& f)
{
    return (static_cast<std::int64_t>(f.last) - f.first + 1) * (f.size > 0 ? f.size : 0);
}

// The element of a cell number, 0 where none.
int CellElement(vdm_FLUENTLib* lib, int cell)
{
    vdm_FLUENTLib* m = Master(lib);
    if (m->cellelem)
        return cell > 0 && cell <= m->numcells ? m->cellelem[cell] : 0;
    int e = 0;
    if (lib->membercells)
        vsy_IntHashLookup(lib->membercells, cell, &e);
    return e;
}

// The (element, face) pairs of the faces first .. last of a face section, through the case's
// faces: the element of the face's c0 cell (c1 when c0 is 0) and the face's number on it.
void AddPairs(vdm_FLUENTLib* lib, const Field& f)
{
    vdm_FLUENTLib* m = Master(lib);
    if (!lib->pending || !m->faceids)
        return;
    for (std::int64_t id = f.first; id <= f.last && lib->ierr == 0; ++id) {
        int index = 0, element = 0, number = 0;
        vis_IdTranIndex(m->faceids, static_cast<int>(id), &index);
        if (index >= 1 && index <= m->numfaces) {
            const int c0 = m->c0[index], c1 = m->c1[index];
            element = CellElement(lib, c0 != 0 ? c0 : c1);
            int maxi = 0, n = 0;
            const int* nodes = nullptr;
            const int shape = vdm_FLUENTLib_Face(m, index, &maxi, &n, &nodes);
            if (element != 0 && shape >= 0 && nodes)
                number = vdm_FLUENTLib_FaceNumber(lib->connect, lib->dimension, element, shape, n, nodes);
            if (number == 0 && c0 != 0 && c1 != 0) {
                // The face may bound its c0 cell only through a face tree: try the other cell.
                if (const int other = CellElement(lib, c1)) {
                    if (shape >= 0 && nodes)
                        number = vdm_FLUENTLib_FaceNumber(lib->connect, lib->dimension, other, shape, n, nodes);
                    if (number != 0)
                        element = other;
                }
            }
        }
        vis_IdTranAddId(lib->pending, element);
        int count = 0;
        vis_IdTranCount(lib->pending, 0, &count);
        vis_IdTranSetEnt(lib->pending, count, number != 0 ? number : 1);
        vdm_FLUENTLib_Taken(lib, lib->pending);
    }
}

void EndRecord(void* record)
{
    vdm_FLUENTLibPosEnd(static_cast<vdm_FLUENTLibPos*>(record));
}

// A new dataset for the group; null after a failure (reported).
vdm_Dataset* Define(vdm_FLUENTLib* lib, const Desc& d, int location, const Field& f, int id1, int id2)
{
    const int dbl = lib->doubleresults && lib->binary == 4 ? 1 : 0;
    const int ncomp = d.component >= 0 ? 1 : 0;
    vdm_Dataset* ds = nullptr;
    if (location == 4) {
        vdm_ResultDefElem(d.rtype, ncomp, &d.component, d.qualifier, dbl, 0, 0, d.values, lib->numelems, id1, id2, 0,
                          &ds);
    } else {
        const int faces = f.last - f.first + 1;
        vdm_ResultDefGeneral(d.rtype, ncomp, &d.component, d.qualifier, dbl, 0, location, 0, nullptr,
                             static_cast<std::int64_t>(d.values) * faces, d.values, faces, id1, id2, 0, &ds);
    }
    if (!ds) {
        Fail(lib, SYS_ERROR_MEMORY, "Malloc result, field= %d", f.field);
        return nullptr;
    }
    vdm_FLUENTLibPos* record = vdm_FLUENTLibPosBegin();
    if (!record) {
        vdm_DatasetEnd(ds);
        Fail(lib, SYS_ERROR_MEMORY, "Malloc result, field= %d", f.field);
        return nullptr;
    }
    vdm_FLUENTLibPosDef(record, d.values, d.kind, 1);
    vdm_FLUENTLibPosSet(record, lib->sectionpos, d.index);
    vdm_DatasetSetUserPtr(ds, record);
    if (d.rtype == kUnknownType && d.values > 1)
        vdm_DatasetUpdateDataType(ds, VIS_SCALARS);
    vdm_DatasetSetDataSource(ds, lib->comment);
    const float time = lib->flowtime;
    vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
    if (const int code = vsy_ObjectError(ds)) {
        vdm_DatasetFreeUserPtr(ds, EndRecord);
        vdm_DatasetEnd(ds);
        lib->ierr = code;
        return nullptr;
    }
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        vdm_DatasetFreeUserPtr(ds, EndRecord);
        vdm_DatasetEnd(ds);
        vdm_FLUENTLib_Taken(lib, lib->library);
        if (lib->ierr == 0)
            Fail(lib, SYS_ERROR_MEMORY, "Malloc result, field= %d", f.field);
        return nullptr;
    }
    lib->numdatasets = after;
    lib->record = record;
    return ds;
}

// The dataset of a name in the library, null when none.
vdm_Dataset* Named(vdm_FLUENTLib* lib, const char* name)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(lib->library, name, 1, &index, &count);
    vsy_ObjectError(lib->library);
    vdm_Dataset* ds = nullptr;
    if (count > 0 && index >= 0)
        vdm_LibraryGetDataset(lib->library, index, &ds);
    return ds;
}

bool NewPending(vdm_FLUENTLib* lib, int location)
{
    if (!lib->pending) {
        lib->pending = vis_IdTranBegin();
        if (!lib->pending) {
            Fail(lib, SYS_ERROR_MEMORY, "Malloc face index");
            return false;
        }
    }
    vis_IdTranDef(lib->pending, 0);
    vis_IdTranSetEntType(lib->pending, 4, location);
    return vdm_FLUENTLib_Taken(lib, lib->pending) == 0;
}

int PendingCount(vdm_FLUENTLib* lib)
{
    int n = 0;
    if (lib->pending)
        vis_IdTranCount(lib->pending, 0, &n);
    return n;
}

// ------------------------------------------------------------ reading

void Put(void* data, int datatype, std::int64_t at, double value)
{
    if (datatype == kDouble)
        static_cast<double*>(data)[at] = value;
    else
        static_cast<float*>(data)[at] = static_cast<float>(value);
}

// What a read walks: the dataset's buffer and its shape.
struct Target
{
    void* data;
    int datatype;
    int rows;           // values per entity
    std::int64_t count; // entities
    int kind;
    int component;      // kind -3: the component (1 ..) being read
};

// The next section at the reader's position: its index (level 1 after it); false at the
// file's end or on anything that is no section.
bool NextSection(vdm_FLUENTLib* lib, int* index)
{
    vdm_FLUENTLibio* io = lib->io;
    vdm_FLUENTLibioSetMode(io, 1);
    int st = 0;
    while (io->level == 0) {
        vdm_FLUENTLibioStart(io, &st);
        if (st != kOk)
            return false;
    }
    if (io->level != 1)
        return false;
    vdm_FLUENTLibioDatai(io, index, &st);
    if (st != kOk || *index < 0)
        return false;
    lib->section = *index;
    lib->binary = *index >= 3000 ? 4 : *index >= 2000 ? 3 : 0;
    return true;
}

// The entity a value of the section's id goes to (1 .. count), 0 to read it over.
std::int64_t Entity(vdm_FLUENTLib* lib, const Target& t, int location, const vdm_FLUENTZone* zone, int id,
                    std::int64_t* next)
{
    std::int64_t e = 0;
    if (location != 4) {
        e = ++*next;
    } else if (zone->enttype == 4) {
        e = CellElement(lib, id);
    } else {
        int index = 0;
        vis_IdTranIndex(lib->elemids, id, &index);
        e = index;
    }
    return e >= 1 && e <= t.count ? e : 0;
}

// The values of the section's body from the reader's position.
bool PlaceValues(vdm_FLUENTLib* lib, const Target& t, const Field& f, int location, const vdm_FLUENTZone* zone,
                 std::int64_t* next)
{
    vdm_FLUENTLibio* io = lib->io;
    const std::int64_t n = static_cast<std::int64_t>(f.last) - f.first + 1;
    const int size = f.size;
    int st = kOk;
    double v = 0;
    if (t.kind == -1 && size > 1) {
        // Every entity's first value, then every second value ...
        std::int64_t* entities = static_cast<std::int64_t*>(vsy_MallocArray(n, sizeof(std::int64_t)));
        if (!entities)
            return false;
        for (std::int64_t i = 0; i < n; ++i)
            entities[i] = Entity(lib, t, location, zone, static_cast<int>(f.first + i), next);
        for (int k = 0; k < size && st == kOk; ++k)
            for (std::int64_t i = 0; i < n && st == kOk; ++i) {
                vdm_FLUENTLibioDatad(io, &v, &st);
                if (st == kOk && entities[i] != 0 && k < t.rows)
                    Put(t.data, t.datatype, (entities[i] - 1) * t.rows + k, v);
            }
        vsy_Free(entities);
        return st == kOk;
    }
    for (std::int64_t i = 0; i < n && st == kOk; ++i) {
        const std::int64_t e = Entity(lib, t, location, zone, static_cast<int>(f.first + i), next);
        const std::int64_t base = (e - 1) * t.rows;
        if (e != 0 && t.kind == -3 && t.component == 1)
            for (int k = 0; k < t.rows; ++k)
                Put(t.data, t.datatype, base + k, 0);
        for (int k = 0; k < size && st == kOk; ++k) {
            vdm_FLUENTLibioDatad(io, &v, &st);
            if (st != kOk || e == 0)
                continue;
            if (t.kind == -3) {
                if (k == 0 && t.component <= t.rows)
                    Put(t.data, t.datatype, base + t.component - 1, v);
            } else if (k < t.rows) {
                Put(t.data, t.datatype, base + k, v);
            }
        }
        // A 2-D vector of a 3-value dataset: its third value is 0.
        if (st == kOk && e != 0 && t.kind == -2)
            for (int k = size; k < t.rows; ++k)
                Put(t.data, t.datatype, base + k, 0);
    }
    return st == kOk;
}

// The values of one counted section into the buffer; false when a read failed.
bool Place(vdm_FLUENTLib* lib, const Target& t, const Field& f, int location, bool stored, std::int64_t* next)
{
    vdm_FLUENTLibio* io = lib->io;
    if (!vdm_FLUENTLib_Body(lib, 1))
        return false;
    const vdm_FLUENTZone* zone = ZoneOf(lib, f.zone);
    const std::int64_t n = static_cast<std::int64_t>(f.last) - f.first + 1;
    const int size = f.size;
    if (lib->binary != 0 && n * size > lib->budget / (lib->binary == 3 ? 4 : 8))
        return false; // more values than the file holds
    // A body that does not end after its values is read as it is, then left by its end marker.
    std::int64_t start = 0;
    vdm_FLUENTLibioTell(io, &start);
    const int ends = lib->binary != 0 ? vdm_FLUENTLibioBodyEnds(io, 0, n * size) : -1;
    if (!stored) {
        if (location != 4)
            *next += n;
        if (ends == 1)
            vdm_FLUENTLibioSkipBinary(io, 0, n * size);
        return true;
    }
    const bool read = PlaceValues(lib, t, f, location, zone, next);
    if (ends == 0)
        vdm_FLUENTLibioSeekBody(io, start);
    return read;
}

// Reads the run of `number` sections of one field and location that begins at `position`:
// other sections in between, and data-field sections of other fields, locations or
// unlisted zones, are passed over.
void ReadRun(vdm_FLUENTLib* lib, const Target& t, std::int64_t position, int number)
{
    vdm_FLUENTLibio* io = lib->io;
    vdm_FLUENTLibioSetPos(io, position);
    std::int64_t next = 0;
    int field = -1, location = -1, counted = 0;
    while (counted < number) {
        int index = 0;
        if (!NextSection(lib, &index))
            break;
        const int kind = index % 1000;
        Field f;
        bool stored = true;
        int loc = 0;
        if (kind == 300 || kind == 314) {
            int h[7] = {0, 0, 0, 0, 0, 0, 0};
            if (vdm_FLUENTLib_Header(lib, 1, 7, h) == 7) {
                f = Field{h[0], h[1], h[2], h[3], h[4], h[5], h[6]};
                loc = Location(lib, f, &stored);
            }
        }
        if (loc != 0 && field < 0) {
            field = f.field;
            location = loc;
        }
        if (loc != 0 && f.field == field && loc == location && f.size >= 1) {
            ++counted;
            if (!Place(lib, t, f, loc, stored, &next))
                break;
        } else if ((kind == 300 || kind == 314) && lib->binary != 0 && f.first >= 1 && f.last >= f.first &&
                   Count(f) <= lib->budget / (lib->binary == 3 ? 4 : 8) && vdm_FLUENTLib_Body(lib, 1) &&
                   vdm_FLUENTLibioBodyEnds(io, 0, Count(f)) == 1) {
            vdm_FLUENTLibioSkipBinary(io, 0, Count(f));
        }
        vdm_FLUENTLib_SkipSection(lib);
        if (io->level != 0)
            break;
    }
}

void ReadNodes(vdm_FLUENTLib* lib, const Target& t, std::int64_t position, int number)
{
    vdm_FLUENTLibio* io = lib->io;
    vdm_FLUENTLibioSetPos(io, position);
    const int dim = lib->dimension == 2 ? 2 : 3;
    int counted = 0;
    while (counted < number) {
        int index = 0;
        if (!NextSection(lib, &index))
            break;
        int h[4] = {0, 0, 0, 0};
        if (index % 1000 == 10 && vdm_FLUENTLib_Header(lib, 2, 4, h) >= 3 && h[0] != 0) {
            ++counted;
            const int first = h[1], last = h[2];
            if (first >= 1 && last >= first && last <= t.count && vdm_FLUENTLib_Body(lib, 1)) {
                int st = kOk;
                for (std::int64_t node = first; node <= last && st == kOk; ++node)
                    for (int j = 0; j < dim && st == kOk; ++j) {
                        double x = 0;
                        vdm_FLUENTLibioDatad(io, &x, &st);
                        if (st == kOk)
                            Put(t.data, t.datatype, (node - 1) * 3 + j, x);
                    }
                if (st != kOk)
                    break;
            }
        }
        vdm_FLUENTLib_SkipSection(lib);
        if (io->level != 0)
            break;
    }
}

} // namespace

void vdm_FLUENTLib_DataField(vdm_FLUENTLib* lib, int kind)
{
    int h[7] = {0, 0, 0, 0, 0, 0, 0};
    if (vdm_FLUENTLib_Header(lib, 1, 7, h) != 7) {
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    const Field f{h[0], h[1], h[2], h[3], h[4], h[5], h[6]};
    Desc d;
    bool stored = true;
    const int location = Location(lib, f, &stored);
    if (location == 0 || f.size < 1 || !Describe(lib, kind, f, d)) {
        PassBody(lib, f.first >= 1 && f.last >= f.first ? Count(f) : 0);
        return;
    }
    if (f.field == lib->lastfield && location == lib->lastlocation && lib->record) {
        // A further zone of the group.
        if (d.index == 1)
            vdm_FLUENTLibPosInc(lib->record);
    } else {
        lib->lastfield = f.field;
        lib->lastlocation = location;
        lib->lastrtype = d.rtype;
        int id1 = 0, id2 = 0;
        StateIds(lib, &id1, &id2);
        const int ncomp = d.component >= 0 ? 1 : 0;
        vdm_DatasetNameCompose(0, d.rtype, ncomp, &d.component, d.qualifier, 0, location, 0, id1, id2, 0,
                               lib->curname);
        if (vdm_Dataset* ds = Named(lib, lib->curname)) {
            // A field met again, or a further component of a vector or tensor.
            void* pointer = nullptr;
            vdm_DatasetGetUserPtr(ds, &pointer);
            vdm_FLUENTLibPos* record = static_cast<vdm_FLUENTLibPos*>(pointer);
            lib->record = record;
            if (record && d.kind == -3)
                vdm_FLUENTLibPosSet(record, lib->sectionpos, d.index);
            else if (record && location == 4 && d.index == 1)
                vdm_FLUENTLibPosInc(record); // a later run of cell zones is read as well
        } else {
            vdm_FLUENTLib_CompleteIndex(lib);
            vdm_Dataset* created = lib->ierr == 0 ? Define(lib, d, location, f, id1, id2) : nullptr;
            if (created && location != 4) {
                lib->facedataset = created;
                NewPending(lib, location);
            }
            if (!created)
                lib->record = nullptr;
        }
    }
    if (location != 4 && d.index == 1 && lib->ierr == 0)
        AddPairs(lib, f);
    PassBody(lib, Count(f));
}

void vdm_FLUENTLib_NodeField(vdm_FLUENTLib* lib, int zone, int first, int last)
{
    (void)zone;
    if (first < 1 || last < first || last > lib->numnodes) {
        PassBody(lib, 0);
        return;
    }
    int id1 = 0, id2 = 0;
    StateIds(lib, &id1, &id2);
    char name[VDM_FLUENTLIB_NAME];
    vdm_DatasetNameCompose(0, kPositionType, 0, nullptr, nullptr, 0, 1, 0, id1, id2, 0, name);
    const std::int64_t values = (static_cast<std::int64_t>(last) - first + 1) * (lib->dimension == 2 ? 2 : 3);
    if (vdm_Dataset* ds = Named(lib, name)) {
        void* pointer = nullptr;
        vdm_DatasetGetUserPtr(ds, &pointer);
        if (pointer)
            vdm_FLUENTLibPosInc(static_cast<vdm_FLUENTLibPos*>(pointer));
        PassBody(lib, values);
        return;
    }
    const int dbl = lib->doubleresults && lib->binary == 4 ? 1 : 0;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNode(kPositionType, 0, nullptr, nullptr, dbl, 0, 0, 3, lib->numnodes, id1, id2, 0, &ds);
    vdm_FLUENTLibPos* record = ds ? vdm_FLUENTLibPosBegin() : nullptr;
    if (!record) {
        if (ds)
            vdm_DatasetEnd(ds);
        Fail(lib, SYS_ERROR_MEMORY, "Malloc node positions");
        vdm_FLUENTLib_SkipSection(lib);
        return;
    }
    vdm_FLUENTLibPosDef(record, 3, -4, 1);
    vdm_FLUENTLibPosSet(record, lib->sectionpos, 1);
    vdm_DatasetSetUserPtr(ds, record);
    const float time = lib->flowtime;
    vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    if (vsy_ObjectError(ds) == 0)
        vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        vdm_DatasetFreeUserPtr(ds, EndRecord);
        vdm_DatasetEnd(ds);
        vdm_FLUENTLib_Taken(lib, lib->library);
        if (lib->ierr == 0)
            Fail(lib, SYS_ERROR_MEMORY, "Malloc node positions");
    }
    lib->numdatasets = after;
    PassBody(lib, values);
}

void vdm_FLUENTLib_CompleteIndex(vdm_FLUENTLib* lib)
{
    if (std::strcmp(lib->curname, lib->lastname) == 0)
        return;
    const int n = PendingCount(lib);
    if (n > 0 && lib->facedataset && lib->ierr == 0) {
        if (!lib->indexdict) {
            lib->indexdict = vsy_DictionaryBegin();
            if (!lib->indexdict) {
                Fail(lib, SYS_ERROR_MEMORY, "Malloc face index");
                return;
            }
            vsy_DictionaryDef(lib->indexdict, 16);
        }
        char name[VDM_FLUENTLIB_NAME] = "";
        int parent = 0, child = 0;
        vis_IdTranGetEntType(lib->pending, &parent, &child);
        vdm_LibraryDefIndx(lib->library, lib->indexdict, child == 2 ? 2 : 3, &lib->numindex, lib->pending, name);
        if (!vdm_FLUENTLib_Taken(lib, lib->library) && !vdm_FLUENTLib_Taken(lib, lib->indexdict)) {
            int rows = 0;
            std::int64_t length = 0;
            int columns = 0, datatype = 0;
            char dsname[VDM_FLUENTLIB_NAME];
            vdm_DatasetInq(lib->facedataset, dsname, &length, &rows, &columns, &datatype);
            vdm_DatasetResize(lib->facedataset, static_cast<std::int64_t>(rows) * n, rows, n);
            vdm_DatasetAddAttValc(lib->facedataset, "Link.Index", name);
            vdm_FLUENTLib_Taken(lib, lib->facedataset);
        }
        vis_IdTranDef(lib->pending, 0);
        vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    }
    vsy_StringCopyN(lib->curname, lib->lastname, sizeof lib->lastname);
}

void vdm_FLUENTLib_ReadResult(vdm_FLUENTLib* lib, vdm_Dataset* dataset, vdm_FLUENTLibPos* record, void* data)
{
    char name[VDM_FLUENTLIB_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    if (rows < 1 || (datatype != kSingle && datatype != kDouble) || !lib->io)
        return;
    std::int64_t positions[6];
    int highest = 0, count = 0, kind = 0, number = 0;
    vdm_FLUENTLibPosInq(record, positions, &highest, &count, &kind, &number);
    const int section = lib->section, binary = lib->binary;
    // Single-precision datasets read the tiny doubles of the file as 0.
    vdm_FLUENTLibioSetParami(lib->io, 2, datatype == kSingle ? 1 : 0);
    Target t{data, datatype, rows, length / rows, kind, 1};
    if (kind == -4) {
        ReadNodes(lib, t, positions[0], number);
    } else if (kind == -3) {
        for (int c = 1; c <= highest && c <= 6; ++c) {
            // A component whose field the file does not hold kept the first one's position.
            if (c > 1 && positions[c - 1] == positions[0])
                continue;
            t.component = c;
            ReadRun(lib, t, positions[c - 1], number);
        }
    } else {
        ReadRun(lib, t, positions[0], number);
    }
    vdm_FLUENTLibioSetParami(lib->io, 2, 0);
    vdm_FLUENTLibioSetMode(lib->io, 1);
    lib->section = section;
    lib->binary = binary;
}

int vdm_FLUENTLib_ReadIndex(vdm_FLUENTLib* lib, vdm_Dataset* dataset, int* data, std::int64_t length)
{
    char name[VDM_FLUENTLIB_NAME];
    vdm_DatasetGetName(dataset, name);
    void* value = nullptr;
    if (lib->indexdict)
        vsy_DictionaryLookup(lib->indexdict, name, &value);
    vis_IdTran* pairs = static_cast<vis_IdTran*>(value);
    if (!pairs)
        return SYS_ERROR_VALUE;
    int n = 0;
    vis_IdTranCount(pairs, 0, &n);
    if (static_cast<std::int64_t>(n) * 2 != length)
        return SYS_ERROR_VALUE;
    for (int i = 1; i <= n; ++i) {
        vis_IdTranGetId(pairs, i, data + 2 * (i - 1));
        vis_IdTranGetEnt(pairs, i, data + 2 * (i - 1) + 1);
    }
    return 0;
}
