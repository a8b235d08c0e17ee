/*
 * Reorders element node ids and per-node float blocks between a format library's node order and
 * the kit's, using the maps that vdm_ConnMapSetFormat copies from the generated format table. Each
 * operation first looks up the shape and variant as a Slot, which limits every index by the map's
 * count and by the format list's length. Shapes or variants outside the table fall back to the
 * shared identity map. The object holds only pointers into static tables, so the format can be
 * selected again at any time.
 */
#include "kit/formatutil/vdm_ConnMap.h"

#include <cstdint>

#include "kit/formatutil/vdm_ConnMapTable.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace {

struct Identity
{
    int entries[VDM_CONNMAP_MAXNODES];
    Identity()
    {
        for (int i = 0; i < VDM_CONNMAP_MAXNODES; ++i)
            entries[i] = i;
    }
};

// Built once, on the first call. SlotOf flags a map as identity only by comparing its address with
// this array, so a table row that happens to read 0, 1, 2, … is still treated as a real map.
const int* IdentityMap()
{
    static const Identity identity;
    return identity.entries;
}

// Corner nodes of shapes 0..7.
const int kCorners[VDM_CONNMAP_NUMSHAPES] = {1, 2, 3, 4, 4, 5, 6, 8};

// One map as the operations use it: its entries cut to the format's list.
struct Slot
{
    const int* map;
    int count;
    int source;
    bool identity;

    // Clamps a format position to the last entry of the format's list. With source 6, an entry of
    // 7 reads position 5. The ANSYS rows with kZeros have source 1, so every kit node reads
    // position 0.
    int at(int i) const
    {
        const int p = map[i];
        return p < source ? p : source - 1;
    }
};

bool InTable(int shape, int variant)
{
    return shape >= 0 && shape < VDM_CONNMAP_NUMSHAPES && variant >= 0 && variant < VDM_CONNMAP_NUMVARIANTS;
}

Slot SlotOf(const vdm_ConnMap* m, int shape, int variant)
{
    // Out-of-table shapes and variants get the full 64-entry identity map.
    if (!InTable(shape, variant))
        return {IdentityMap(), VDM_CONNMAP_MAXNODES, VDM_CONNMAP_MAXNODES, true};
    const int* map = m->map[shape][variant];
    return {map, m->count[shape][variant], m->source[shape][variant], map == IdentityMap()};
}

// Example: n 20 on the Nastran variant-2 triangle (count 6) gives 6, so only six values are read
// or written.
int Cut(int n, const Slot& slot)
{
    return n < slot.count ? n : slot.count;
}

// Handles what Apply and ApplyInverse do not reorder: nothing for no object or no count, a
// plain copy for points and for shapes or variants beyond the table. True when handled.
bool CopiedPlainly(const vdm_ConnMap* m, int n, int shape, int variant, const int* source, int* destination)
{
    if (!m || n <= 0)
        return true;
    // Shape 0 is copied even when the table has a row for it. The ANSYS point row is therefore
    // used only by vdm_ConnMapGet and vdm_ConnMapApplyElem.
    if (shape != 0 && InTable(shape, variant))
        return false;
    if (source != destination)
        vsy_IntCopy(source, destination, n);
    return true;
}

void SetIdentity(vdm_ConnMap* m)
{
    for (int s = 0; s < VDM_CONNMAP_NUMSHAPES; ++s) {
        for (int v = 0; v < VDM_CONNMAP_NUMVARIANTS; ++v) {
            m->map[s][v] = IdentityMap();
            m->count[s][v] = VDM_CONNMAP_MAXNODES;
            m->source[s][v] = VDM_CONNMAP_MAXNODES;
        }
    }
}

} // namespace

vdm_ConnMap* vdm_ConnMapBegin()
{
    auto* m = static_cast<vdm_ConnMap*>(vsy_Malloc(sizeof(vdm_ConnMap)));
    vdm_ConnMap_Construct(m);
    return m;
}

void vdm_ConnMap_Construct(vdm_ConnMap* m)
{
    if (!m) {
        vsy_ErrorReport("ConnMap", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    m->ierr = 0;
    m->format = 0;
    SetIdentity(m);
}

void vdm_ConnMapSetFormat(vdm_ConnMap* m, int format)
{
    if (!m)
        return;
    m->format = format;
    // Maps of an earlier code never stay behind: a library that switches formats would
    // otherwise reorder its elements by another format's rules.
    SetIdentity(m);
    // The first format whose code list names the code wins. An unknown code leaves every map as
    // the identity.
    for (const vdm_ConnMapFormat& f : vdm_ConnMapFormats) {
        bool named = false;
        for (int c = 0; c < f.ncodes; ++c)
            named = named || f.codes[c] == format;
        if (!named)
            continue;
        for (int r = 0; r < f.nrows; ++r) {
            const vdm_ConnMapRow& row = f.rows[r];
            m->map[row.shape][row.variant] = row.map;
            m->count[row.shape][row.variant] = row.count;
            m->source[row.shape][row.variant] = row.source;
        }
        return;
    }
}

void vdm_ConnMapApply(vdm_ConnMap* m, int n, int shape, int variant, const int* source, int* destination)
{
    if (CopiedPlainly(m, n, shape, variant, source, destination))
        return;
    const Slot slot = SlotOf(m, shape, variant);
    const int k = Cut(n, slot);
    // Gathering into a buffer before writing lets source and destination be the same array.
    // Writing straight into the destination could read values that had already been moved.
    int values[VDM_CONNMAP_MAXNODES];
    for (int i = 0; i < k; ++i)
        values[i] = source[slot.at(i)];
    vsy_IntCopy(values, destination, k);
}

void vdm_ConnMapApplyInverse(vdm_ConnMap* m, int n, int shape, int variant, const int* source, int* destination)
{
    if (CopiedPlainly(m, n, shape, variant, source, destination))
        return;
    const Slot slot = SlotOf(m, shape, variant);
    const int k = Cut(n, slot);
    int values[VDM_CONNMAP_MAXNODES];
    // The copy is taken first so that in-place use works. Where two kit nodes share a format
    // position, the later kit node's value is the one that stays.
    vsy_IntCopy(source, values, k);
    for (int i = 0; i < k; ++i)
        destination[slot.at(i)] = values[i];
}

void vdm_ConnMapReorder(vdm_ConnMap* m, int n, int shape, int variant, int* values)
{
    if (!m || n <= 0 || shape == 0)
        return;
    const Slot slot = SlotOf(m, shape, variant);
    // An identity map would only copy the values onto themselves, so the call is skipped.
    if (slot.identity)
        return;
    vdm_ConnMapApply(m, n, shape, variant, values, values);
}

void vdm_ConnMapGet(vdm_ConnMap* m, int n, int shape, int variant, int* destination)
{
    if (!m || n <= 0)
        return;
    const Slot slot = SlotOf(m, shape, variant);
    const int k = Cut(n, slot);
    for (int i = 0; i < k; ++i)
        destination[i] = slot.at(i);
}

void vdm_ConnMapApplyFaces(vdm_ConnMap* m, int n, int shape, int variant, int block, const float* source,
                           float* destination)
{
    if (!m || n <= 0 || block <= 0)
        return;
    // The product is taken in 64 bits so that a large n times block cannot overflow int.
    if (shape == 0 || !InTable(shape, variant)) {
        vsy_FloatCopy(source, destination, static_cast<std::int64_t>(n) * block);
        return;
    }
    const Slot slot = SlotOf(m, shape, variant);
    const int k = Cut(n, slot);
    for (int i = 0; i < k; ++i)
        vsy_FloatCopy(source + static_cast<std::int64_t>(slot.at(i)) * block,
                      destination + static_cast<std::int64_t>(i) * block, block);
}

void vdm_ConnMapApplyElem(vdm_ConnMap* m, int shape, int flags, int variant, int block, const float* source,
                          float* destination)
{
    if (!m || block <= 0 || shape < 0 || shape >= VDM_CONNMAP_NUMSHAPES)
        return;
    int n = 0;
    vis_ShapeNumNode(shape, 3, flags & 0xffff, 0, &n);
    const Slot slot = SlotOf(m, shape, variant);
    n = Cut(n, slot);
    // Bit j stands for kit node corners + j. For a quadratic tetrahedron (4 corners), bit 16 of
    // flags marks kit node 4 as absent.
    const unsigned missingBits = static_cast<unsigned>(flags) >> 16;
    const int corners = kCorners[shape];

    // Marks the format positions that a present kit node reads.
    bool present[VDM_CONNMAP_MAXNODES] = {};
    for (int i = 0; i < n; ++i) {
        const int j = i - corners;
        if (j >= 0 && j < 16 && (missingBits >> j & 1u))
            continue;
        present[slot.at(i)] = true;
    }
    // Blocks of the present format positions follow one another in the source.
    int missingBefore[VDM_CONNMAP_MAXNODES];
    int missing = 0;
    for (int p = 0; p < VDM_CONNMAP_MAXNODES; ++p) {
        missingBefore[p] = missing;
        if (!present[p])
            ++missing;
    }
    std::int64_t written = 0;
    // Writes follow kit order, so each present node's block lands right after the previous present
    // node's block.
    for (int i = 0; i < n; ++i) {
        const int p = slot.at(i);
        if (!present[p])
            continue;
        vsy_FloatCopy(source + static_cast<std::int64_t>(p - missingBefore[p]) * block,
                      destination + written * block, block);
        ++written;
    }
}
