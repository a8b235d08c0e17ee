// The values of a PERMAS result dataset, parsed at every read from the blocks its result
// table records (vdm_PERMASResTab.h): each block's data lines are read again from their
// position, so a read costs one pass over the dataset's own blocks and nothing else of the
// file. Where an entity's values go, how a line's columns, points (element nodes) and layers
// map to its tokens, complex values, the kit's node order of element-node values and
// selective reads by entity id.
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/permas/vdm_PERMASElemTable.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASLibText.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/formats/permas/vdm_PERMASResTab.h"
#include "kit/formats/permas/vdm_PERMASResTable.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kMaxNodes = 64 }; // node-order maps reach at most this many nodes

// What a read needs to know of its dataset.
struct Layout
{
    int ncomp = 0;         // components per point
    int factor = 1;        // floats per value: 2 for complex pairs
    bool nodes = false;    // node values
    bool elemnode = false; // element-node values
    std::int64_t total = 0; // floats in the whole dataset
    vis_IdTran* layers = nullptr;  // per element layers of a sectioned dataset
    vis_IdTran* offsets = nullptr; // per element start of a sectioned dataset's values
};

int CornerCount(int shape, int nodes)
{
    static const int corners[] = {1, 2, 3, 4, 4, 5, 6, 8};
    return shape >= 0 && shape < 8 ? corners[shape] : nodes;
}

bool Grow(vdm_PERMASLib* lib, std::int64_t n)
{
    if (n <= lib->scratchcap)
        return true;
    void* grown = vsy_ReallocArray(lib->scratch, n, sizeof(float));
    if (!grown)
        return false;
    lib->scratch = static_cast<float*>(grown);
    lib->scratchcap = n;
    return true;
}

// The slot of an entity: its start and size in floats, and its points and layers.
struct Slot
{
    std::int64_t start = 0;
    std::int64_t size = 0;
    int points = 1; // the element's nodes for element-node values
    int layers = 1;
};

Slot SlotOf(vdm_PERMASLib* lib, const Layout& L, int index)
{
    Slot s;
    const std::int64_t value = static_cast<std::int64_t>(L.ncomp) * L.factor;
    if (L.elemnode)
        vis_ConnectNumElemNode(lib->connect, index, &s.points);
    if (L.layers) {
        int layers = 0, offset = 0;
        vis_IdTranGetId(L.layers, index, &layers);
        vis_IdTranGetId(L.offsets, index, &offset);
        s.layers = layers & 0xFFFFFF;
        s.start = offset;
    } else if (L.elemnode) {
        std::int64_t position = 0;
        vis_ConnectIndElemNodeLng(lib->connect, index, &position);
        s.start = position * value;
    } else {
        s.start = static_cast<std::int64_t>(index - 1) * value;
    }
    s.size = value * s.points * s.layers;
    return s;
}

// One data line of a block into the entity's slot (the floats at `out`).
void ReadLine(vdm_PERMASLib* lib, const Layout& L, const vdm_PERMASResTab* table, const vdm_PERMASResEntry& e,
              int index, const Slot& s, float* out, int count)
{
    const vdm_PERMASResRow* row = e.row;
    const bool corners = L.elemnode && (row->flag & VDM_PERMASRES_CORNERS);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    if (L.elemnode)
        vis_ConnectTopology(lib->connect, index, &shape, &maxi, &maxj, &maxk);
    // Points the line gives: the element's nodes (its corners with flag 1), never more than
    // the block's element type has.
    int points = 1;
    if (L.elemnode) {
        points = corners ? CornerCount(shape, s.points) : s.points;
        if (points > s.points)
            points = s.points;
        if (e.eltype) {
            const int typed = corners ? points : e.eltype->numnodes;
            if (typed < points)
                points = typed;
        }
    }
    const int H = e.layers;
    const int stored = H < s.layers ? H : s.layers;
    const std::int64_t percol = e.ncol / (static_cast<std::int64_t>(points) * H);
    const int complexOne = L.factor == 2;
    // Element-node values are put together in the file's node order, then reordered.
    int map[kMaxNodes];
    bool mapped = false;
    if (L.elemnode && !corners && e.eltype && e.eltype->map != 0 && e.eltype->shape == shape && s.points <= kMaxNodes &&
        s.points == e.eltype->numnodes) {
        vdm_ConnMapGet(lib->connmap, s.points, shape, e.eltype->map, map);
        mapped = true;
    }
    // Corner values go to the corners' positions in the kit's node list.
    int position[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (corners && shape >= 1 && shape <= 7)
        vis_ShapeCorn(shape, maxi, maxj, maxk, position);
    const std::int64_t value = static_cast<std::int64_t>(L.ncomp) * L.factor;
    const std::int64_t layerSize = value * s.points;
    float* scratch = lib->scratch;
    for (int i = 0; i < stored; ++i) {
        float* layer = out + (s.layers > 1 ? layerSize * i : 0);
        if (mapped)
            for (int p = 0; p < s.points; ++p)
                std::memcpy(scratch + value * map[p], layer + value * p, sizeof(float) * value);
        float* target = mapped ? scratch : layer;
        for (int p = 0; p < points; ++p) {
            for (int j = 0; j < row->ncol && j < e.ncol; ++j) {
                const std::int64_t token = e.part + 2 + static_cast<std::int64_t>(row->cols[j] - 1) * table->tokens +
                                           percol * (static_cast<std::int64_t>(p) * H + (H - 1 - i));
                if (token > count)
                    continue; // beyond the line: no value
                const int t = row->targets[j] - 1;
                if (t < 0 || t >= L.ncomp)
                    continue;
                double real = 0;
                const int at = corners ? (p < 8 ? position[p] : -1) : p;
                if (at < 0 || at >= s.points)
                    continue;
                float* place = target + value * at + static_cast<std::int64_t>(t) * L.factor;
                if (vdm_PERMAS_Real(vdm_PERMASReaderTokenText(lib->reader, static_cast<int>(token)), &real))
                    place[0] = static_cast<float>(real);
                if (complexOne && token + 2 <= count &&
                    vdm_PERMAS_Real(vdm_PERMASReaderTokenText(lib->reader, static_cast<int>(token + 2)), &real))
                    place[1] = static_cast<float>(real);
            }
        }
        if (mapped)
            for (int p = 0; p < s.points; ++p)
                std::memcpy(layer + value * p, scratch + value * map[p], sizeof(float) * value);
        if (corners)
            vis_ShapeMidsidefv(shape, maxi, maxj, maxk, static_cast<int>(value), layer);
    }
}

} // namespace

int vdm_PERMASLib_ReadData(vdm_PERMASLib* lib, vdm_Dataset* dataset, int n, const int* ids, void* data,
                           std::int64_t* offsets)
{
    void* user = nullptr;
    vdm_DatasetGetUserPtr(dataset, &user);
    const auto* table = static_cast<const vdm_PERMASResTab*>(user);
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    Layout L;
    L.ncomp = rows;
    L.factor = datatype == SYS_COMPLEX ? 2 : 1;
    L.total = length * L.factor;
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(dataset, &enttype, &subtype);
    L.nodes = enttype == 1;
    L.elemnode = !L.nodes && subtype == 1;
    float* out = static_cast<float*>(data);
    const int numentities = L.nodes ? lib->numnodes : lib->numelems;
    int code = 0;
    if (!L.nodes) {
        int kind = 0;
        void* sections = nullptr;
        vdm_DatasetGetLinkSection(dataset, lib->sections, &kind, &sections, nullptr, nullptr);
        if (sections) {
            L.layers = static_cast<vis_IdTran*>(sections);
            if (!(L.offsets = vis_IdTranBegin()))
                return SYS_ERROR_MEMORY;
            vdm_ElemDataOffsets(L.layers, nullptr, lib->numelems, L.elemnode ? 2 : 0, lib->connect,
                                L.ncomp * L.factor, L.offsets);
            if ((code = vsy_ObjectError(L.offsets)) != 0) {
                vis_IdTranEnd(L.offsets);
                return code;
            }
        }
    }
    // Selective reads: each requested entity's slot is placed when the file first lists it.
    std::int64_t next = 0;
    if (n > 0) {
        if (numentities > lib->selectcap) {
            void* grown = vsy_ReallocArray(lib->select, numentities, sizeof(int));
            if (!grown) {
                if (L.offsets)
                    vis_IdTranEnd(L.offsets);
                return SYS_ERROR_MEMORY;
            }
            lib->select = static_cast<int*>(grown);
            lib->selectcap = numentities;
        }
        std::memset(lib->select, 0, sizeof(int) * static_cast<std::size_t>(numentities));
        vis_IdTran* idtran = L.nodes ? lib->nodeids : lib->elemids;
        for (int i = 0; i <= n; ++i)
            offsets[i] = -1;
        for (int i = 0; i < n; ++i) {
            int index = 0;
            vis_IdTranIndex(idtran, ids[i], &index);
            if (index >= 1 && index <= numentities && lib->select[index - 1] == 0)
                lib->select[index - 1] = i + 1;
        }
    } else {
        vdm_UtilFillData(data, length, datatype, lib->undefmode);
    }
    int maxnodes = 1;
    vis_ConnectMaxElemNode(lib->connect, &maxnodes);
    if (!Grow(lib, static_cast<std::int64_t>(maxnodes > 0 ? maxnodes : 1) * L.ncomp * L.factor)) {
        if (L.offsets)
            vis_IdTranEnd(L.offsets);
        return SYS_ERROR_MEMORY;
    }
    vdm_PERMASReader* reader = lib->reader;
    vis_IdTran* idtran = L.nodes ? lib->nodeids : lib->elemids;
    for (int b = 0; table && b < table->numentries; ++b) {
        const vdm_PERMASResEntry& e = table->entries[b];
        if (vdm_PERMASReaderPush(reader, e.file) != 0)
            continue;
        if (vdm_PERMASReaderSeek(reader, e.line, e.offset) == 0) {
            int count = 0;
            while (vdm_PERMASReaderNextData(reader, &count), count > 0) {
                int number = 0, index = 0;
                if (!vdm_PERMAS_WholeInt(vdm_PERMASReaderTokenText(reader, 1), &number))
                    continue;
                vis_IdTranIndex(idtran, number, &index);
                if (index < 1 || index > numentities)
                    continue; // not in the model
                Slot s = SlotOf(lib, L, index);
                if (s.size <= 0)
                    continue;
                if (n > 0) {
                    const int requested = lib->select[index - 1];
                    if (requested == 0)
                        continue;
                    if (offsets[requested - 1] < 0) {
                        if (next + s.size > L.total)
                            continue;
                        offsets[requested - 1] = next;
                        std::memset(out + next, 0, sizeof(float) * static_cast<std::size_t>(s.size));
                        next += s.size;
                    }
                    s.start = offsets[requested - 1];
                }
                if (s.start < 0 || s.start + s.size > L.total)
                    continue; // a slot outside the dataset: nothing is written
                if (lib->undefmode && n == 0)
                    vdm_UtilUndefToZerof(out + s.start, s.size);
                ReadLine(lib, L, table, e, index, s, out + s.start, count);
            }
        }
        vdm_PERMASReaderPop(reader);
    }
    if (n > 0)
        offsets[n] = next;
    if (L.offsets)
        vis_IdTranEnd(L.offsets);
    return 0;
}
