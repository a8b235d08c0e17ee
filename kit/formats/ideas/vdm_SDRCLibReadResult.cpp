// The values of the result datasets of a universal file. A read seeks back to the dataset's
// position, reads its header again and walks its records: the values of every record of a
// node or element the model holds pass through the first value buffer and are put into the
// caller's buffer in the kit's layout (complex parts picked, symmetric tensors reordered,
// element-node values in the kit's node order); records of other entities are passed over.
// Counts read from the file are checked against the value buffers, the element and the
// caller's buffer before anything is stored.
#include <cstdint>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/ideas/vdm_SDRCElemTable.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// Kit tensor component j of a symmetric tensor the file writes xx, xy, yy, xz, yz, zz.
const int kTensorOrder[6] = {0, 2, 5, 1, 4, 3};

enum { kAssocDescriptor = 8 };

struct Reader
{
    vdm_SDRCLib* lib = nullptr;
    vdm_File* file = nullptr;
    const vdm_SDRCLoc* loc = nullptr;
    vdm_SDRCResultHeader h{};
    int nvals = 0;          // values per entity of the dataset
    int width = 1;          // floats per value in the buffer: 2 for complex mode 5
    int factor = 1;         // numbers per value in the file: 2 for complex data
    bool tensor = false;    // symmetric tensors in the file's order
    float* out = nullptr;
    std::int64_t limit = 0; // values the buffer holds
    std::int64_t next = 0;  // where the next entity goes when entities follow one another
    bool sequential = false;
    int ncols = 0;
    std::int64_t* starts = nullptr; // per column, and the total at [ncols]
    vis_IdTran* subset = nullptr;   // column -> entity index
    vis_IdTran* sections = nullptr; // element -> section count
    vis_IdTran* offsets = nullptr;  // element -> start of its values
    int* counter = nullptr;         // location 7: records met per element
};

int Fail(vdm_SDRCLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport("vdm_SDRCLibReadDataset", code, detail);
    return code;
}

// The values of one section of a record into the kit's layout: `taken` values from value
// `base` of the record's numbers, the rest of the entity's values zero.
void Extract(const Reader& r, const float* record, int base, int taken, float* destination)
{
    const int mode = r.loc->complex;
    const bool reorder = r.tensor && taken >= 6;
    for (int j = 0; j < r.nvals; ++j) {
        float* to = destination + static_cast<std::int64_t>(j) * r.width;
        if (j >= taken) {
            to[0] = 0.0f;
            if (r.width == 2)
                to[1] = 0.0f;
            continue;
        }
        const int v = base + (reorder ? kTensorOrder[j] : j);
        switch (mode) {
        case 1: to[0] = record[2 * v]; break;
        case 3: to[0] = record[2 * v + 1]; break;
        case 5:
            to[0] = record[2 * v];
            to[1] = record[2 * v + 1];
            break;
        default: to[0] = record[v]; break;
        }
    }
}

// The numbers of a record (count of them) into the first value buffer, or passed over
// (into null); false when the file ends or the record does not read.
bool RecordValues(Reader& r, std::int64_t count, float* into)
{
    if (count <= 0)
        return true;
    if (!r.lib->binary)
        return vdm_SDRCLib_ReadValueLines(r.file, static_cast<int>(count), r.h.datatype, into) == 0;
    if (into)
        return vdm_FileReadInts(r.file, static_cast<int>(count), reinterpret_cast<int*>(into)) == 0;
    const std::int64_t at = vdm_FileTell(r.file, nullptr);
    if (at < 0 || count > (r.file->size - at) / 4)
        return false;
    return vdm_FileSeek(r.file, at + 4 * count) == 0;
}

// The integers that begin a record; false at the end of the records.
bool RecordHead(Reader& r, int n, int* values)
{
    if (r.lib->binary) {
        if (vdm_FileReadInts(r.file, 1, values) || values[0] == -1)
            return false;
        return n == 1 || vdm_FileReadInts(r.file, n - 1, values + 1) == 0;
    }
    char line[VDM_FILE_LINE];
    if (vdm_FileReadLine(r.file, line) || vdm_FileIsDelimiter(line))
        return false;
    return vdm_FileScanInts(line, 10, n, values) == n;
}

// Where an entity's `size` values go: its own place (at), the next free place of a subset
// dataset, or the next place of a column read (its start kept at its column); -1 when the
// entity is not wanted or its values do not fit.
std::int64_t Place(Reader& r, int entity, std::int64_t at, std::int64_t size, bool first = true)
{
    std::int64_t position = at;
    if (r.ncols > 0) {
        int column = 0;
        vis_IdTranIndex(r.subset, entity, &column);
        if (column <= 0 || column > r.ncols || (first && r.starts[column - 1] != -1))
            return -1;
        position = r.next;
        if (first && position + size <= r.limit)
            r.starts[column - 1] = position;
    } else if (r.sequential) {
        position = r.next;
    }
    if (position < 0 || size > r.limit - position)
        return -1;
    if (r.ncols > 0 || r.sequential)
        r.next = position + size;
    return position;
}

int SectionsOf(const Reader& r, int e)
{
    int sections = 1;
    if (r.sections) {
        int packed = 0, code = 0;
        vis_IdTranGetId(r.sections, e, &packed);
        vis_LayPosUnpack(packed, &code, &sections);
    }
    return sections;
}

std::int64_t StartOf(const Reader& r, int e, int perElement)
{
    if (!r.offsets)
        return static_cast<std::int64_t>(e - 1) * perElement * r.nvals;
    int start = 0;
    vis_IdTranGetId(r.offsets, e, &start);
    return start;
}

// ---------------------------------------------------------------- nodes

void ReadNodes(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    float* record = lib->values[0];
    const int fileValues = r.h.values;
    const std::int64_t numbers = static_cast<std::int64_t>(fileValues) * r.factor;
    if (fileValues < 0 || numbers > VDM_SDRCLIB_VALUEWORDS)
        return;
    const int taken = fileValues < r.nvals ? fileValues : r.nvals;
    for (;;) {
        int label = 0;
        if (!RecordHead(r, 1, &label))
            return;
        int index = 0;
        vis_IdTranIndex(lib->nodeids, label, &index);
        std::int64_t at = -1;
        if (index > 0)
            at = Place(r, index, static_cast<std::int64_t>(index - 1) * r.nvals, r.nvals);
        if (!RecordValues(r, numbers, at >= 0 ? record : nullptr))
            return;
        if (at >= 0)
            Extract(r, record, 0, taken, r.out + at * r.width);
    }
}

// ---------------------------------------------------------------- elements

void ReadElements(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    float* record = lib->values[0];
    const bool points = r.h.location == 7;
    const int fields = points ? 4 : 2;
    for (;;) {
        int v[4] = {0, 0, 0, 0};
        if (!RecordHead(r, fields, v))
            return;
        const int valuecount = v[fields - 1];
        const std::int64_t numbers = static_cast<std::int64_t>(valuecount) * r.factor;
        if (valuecount < 0 || numbers > VDM_SDRCLIB_VALUEWORDS)
            return;
        int e = 0;
        vis_IdTranIndex(lib->elemids, v[0], &e);
        std::int64_t at = -1;
        int sections = 1, section = 0, perSection = valuecount;
        if (e > 0 && valuecount > 0) {
            sections = SectionsOf(r, e);
            if (points) {
                section = r.counter ? r.counter[e - 1]++ : 0;
                if (section < sections)
                    at = Place(r, e, StartOf(r, e, 1) + static_cast<std::int64_t>(section) * r.nvals, r.nvals,
                               section == 0);
                sections = 1;
            } else if (sections > 0) {
                perSection = valuecount / sections;
                at = Place(r, e, StartOf(r, e, 1), static_cast<std::int64_t>(sections) * r.nvals);
            }
        }
        if (!RecordValues(r, numbers, at >= 0 ? record : nullptr))
            return;
        if (at < 0)
            continue;
        const int taken = perSection < r.nvals ? perSection : r.nvals;
        for (int s = 0; s < sections; ++s)
            Extract(r, record, s * perSection, taken, r.out + (at + static_cast<std::int64_t>(s) * r.nvals) * r.width);
    }
}

// ---------------------------------------------------------------- element nodes

// One element's values from the first buffer into the caller's, through the second: section
// by section, node by node in the kit's node order.
void PutElementNodes(Reader& r, int e, int nodes, int sections, int perSection, int valuecount, bool everyNode,
                     std::int64_t at)
{
    vdm_SDRCLib* lib = r.lib;
    float* record = lib->values[0];
    float* ordered = lib->values[1];
    const int block = r.nvals * r.width;
    const int taken = perSection < r.nvals ? perSection : r.nvals;
    for (int s = 0; s < sections; ++s)
        for (int k = 0; k < nodes; ++k) {
            const float* source = record + (everyNode ? static_cast<std::int64_t>(k) * valuecount * r.factor : 0);
            Extract(r, source, s * perSection, taken, ordered + (static_cast<std::int64_t>(s) * nodes + k) * block);
        }
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, descriptor = 0;
    vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemAssoc(lib->connect, kAssocDescriptor, 1, &e, &descriptor);
    const vdm_SDRCElemRow* row = vdm_SDRCElemRowOf(descriptor);
    const bool missing = (maxj >> 16) != 0;
    const int map = row ? vdm_SDRCLib_ElemMap(lib, row, shape, maxi, missing) : 0;
    const int* flip = lib->flipflags && lib->flipflags[e - 1] ? vdm_SDRCLib_FlipOf(shape, maxk, nodes) : nullptr;
    for (int s = 0; s < sections; ++s) {
        const float* from = ordered + static_cast<std::int64_t>(s) * nodes * block;
        float* to = r.out + (at + static_cast<std::int64_t>(s) * nodes * r.nvals) * r.width;
        if (missing)
            vdm_ConnMapApplyElem(lib->connmap, shape, maxj, map, block, from, to);
        else
            vdm_ConnMapApplyFaces(lib->connmap, nodes, shape, map, block, from, to);
        if (flip) {
            // The nodes of an inverted solid were reordered at open: its values follow them.
            std::memcpy(record, to, sizeof(float) * static_cast<std::size_t>(nodes) * block);
            for (int k = 0; k < nodes; ++k)
                std::memcpy(to + static_cast<std::int64_t>(k) * block,
                            record + static_cast<std::int64_t>(flip[k] - 1) * block, sizeof(float) * block);
        }
    }
}

void ReadElementNodes(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    float* record = lib->values[0];
    for (;;) {
        int v[4] = {0, 0, 0, 0};
        if (!RecordHead(r, 4, v))
            return;
        const int code = v[1], nodecount = v[2], valuecount = v[3];
        const bool everyNode = code == 1;
        const std::int64_t per = static_cast<std::int64_t>(valuecount) * r.factor;
        const std::int64_t blocks = everyNode ? nodecount : 1;
        if (valuecount < 0 || nodecount < 0 || per * blocks > VDM_SDRCLIB_VALUEWORDS)
            return;
        int e = 0;
        vis_IdTranIndex(lib->elemids, v[0], &e);
        int nodes = 0, sections = 1;
        std::int64_t at = -1;
        if (e > 0 && valuecount > 0) {
            vis_ConnectNumElemNode(lib->connect, e, &nodes);
            sections = SectionsOf(r, e);
            const std::int64_t words = static_cast<std::int64_t>(sections) * nodes * r.nvals * r.width;
            // Values for other nodes than the element's, or more than a buffer holds, are
            // passed over.
            if ((!everyNode || nodecount == nodes) && sections > 0 && words <= VDM_SDRCLIB_VALUEWORDS)
                at = Place(r, e, StartOf(r, e, nodes), static_cast<std::int64_t>(sections) * nodes * r.nvals);
        }
        for (std::int64_t b = 0; b < blocks; ++b)
            if (!RecordValues(r, per, at >= 0 ? record + b * per : nullptr))
                return;
        if (at >= 0)
            PutElementNodes(r, e, nodes, sections, valuecount / sections, valuecount, everyNode, at);
    }
}

// ---------------------------------------------------------------- set-up

// The values a column read of these entities takes.
std::int64_t ColumnValues(Reader& r, int kind, int ncols, const int* cols)
{
    vdm_SDRCLib* lib = r.lib;
    std::int64_t total = 0;
    for (int c = 0; c < ncols; ++c) {
        const int e = cols[c];
        if (kind == VDM_SDRCLIB_READ_NODE) {
            total += r.nvals;
            continue;
        }
        if (e < 1 || e > lib->numelems)
            continue;
        int nodes = 1;
        if (kind == VDM_SDRCLIB_READ_ELEMNODE)
            vis_ConnectNumElemNode(lib->connect, e, &nodes);
        total += static_cast<std::int64_t>(SectionsOf(r, e)) * nodes * r.nvals;
    }
    return total;
}

} // namespace

int vdm_SDRCLib_ReadResult(vdm_SDRCLib* lib, vdm_Dataset* dataset, const vdm_SDRCLoc* loc, void* data,
                           std::int64_t length, int ncols, const int* cols, std::int64_t* count)
{
    Reader r;
    r.lib = lib;
    r.file = lib->file;
    r.loc = loc;
    r.nvals = loc->values;
    r.width = loc->complex == 5 ? 2 : 1;
    r.out = static_cast<float*>(data);
    r.limit = length;
    r.sequential = loc->subset != 0;
    const int kind = loc->kind;
    int datatype = 0;
    vdm_DatasetGetType(dataset, &datatype);
    if (r.nvals <= 0)
        return 0;
    if (loc->section == -4) {
        int linkkind = 0;
        void* object = nullptr;
        vdm_DatasetGetLinkSection(dataset, lib->sectlists, &linkkind, &object, nullptr, nullptr);
        r.sections = static_cast<vis_IdTran*>(object);
        if (!r.sections)
            return Fail(lib, SYS_ERROR_OPERATION, "Section link not found");
    }
    if (ncols > 0) {
        if (!cols || !count)
            return Fail(lib, SYS_ERROR_VALUE, "Columns");
        r.ncols = ncols;
        r.starts = count;
        r.subset = kind == VDM_SDRCLIB_READ_NODE ? lib->nodesubset : lib->elemsubset;
        vdm_IdTranMatchSet(r.subset, ncols, cols);
        if (const int code = vsy_ObjectError(r.subset))
            return Fail(lib, code, "Columns");
        for (int c = 0; c <= ncols; ++c)
            count[c] = -1;
        r.limit = ColumnValues(r, kind, ncols, cols);
    }
    vdm_UtilFillData(data, r.limit, datatype, lib->fillmode);
    if (kind != VDM_SDRCLIB_READ_NODE && !r.sequential && ncols == 0 &&
        (r.sections || kind == VDM_SDRCLIB_READ_ELEMNODE)) {
        r.offsets = vis_IdTranBegin();
        if (!r.offsets)
            return Fail(lib, SYS_ERROR_MEMORY, "Element offsets");
        vdm_ElemDataOffsets(r.sections, nullptr, lib->numelems, kind == VDM_SDRCLIB_READ_ELEMNODE ? 2 : 0,
                            lib->connect, r.nvals, r.offsets);
        if (const int code = vsy_ObjectError(r.offsets)) {
            vis_IdTranEnd(r.offsets);
            return Fail(lib, code, "Element offsets");
        }
    }
    int code = 0;
    if (vdm_FileSeek(r.file, loc->position) == 0 &&
        vdm_SDRCLib_ReadResultHeader(lib, loc->number, &r.h) == 0) {
        r.factor = vdm_SDRCLib_IsComplex(&r.h) ? 2 : 1;
        r.tensor = r.h.characteristic == 4 && r.nvals == 6;
        if (kind == VDM_SDRCLIB_READ_NODE) {
            ReadNodes(r);
        } else if (kind == VDM_SDRCLIB_READ_ELEM) {
            if (r.h.location == 7) {
                r.counter = static_cast<int*>(vsy_MallocArray(lib->numelems > 0 ? lib->numelems : 1, sizeof(int)));
                if (!r.counter)
                    code = Fail(lib, SYS_ERROR_MEMORY, "Element points");
                else
                    std::memset(r.counter, 0, sizeof(int) * static_cast<std::size_t>(lib->numelems));
            }
            if (code == 0)
                ReadElements(r);
        } else {
            ReadElementNodes(r);
        }
    }
    if (ncols > 0)
        count[ncols] = r.next;
    vsy_Free(r.counter);
    if (r.offsets)
        vis_IdTranEnd(r.offsets);
    return code;
}
