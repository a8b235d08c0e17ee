// The dataset read of the Mechanica library: the model datasets from the model objects,
// the library's parameters and texts, the element sections, and the results from their
// files (node files, reaction files, element files element by element or, binary files of
// version 8 and later, by blocks of beams, shells and solids).
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// The routine name under which Fail reports every error of this file.
const char kName[] = "vdm_RASLib_ReadStudy";

// Entries of a block read at a time.
const std::int64_t kChunk = 65536;

// Kit component c takes the file's component kMap[c].
const int kMap[6] = {0, 1, 3, 2, 4, 5};

// Stores the code in lib->ierr as well as reporting it, then returns it, so a caller can end with
// return Fail(...).
int Fail(vdm_RASLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kName, code, detail);
    return code;
}

// The values being filled, bounded by the dataset's length.
struct Out
{
    // Points at the caller's buffer, which vdm_UtilFillData has already filled, so any slot never
    // Set keeps its fill value.
    float* data;
    std::int64_t length;
    // Writes outside 0 .. length-1 are dropped, so ids or element layouts larger than the dataset
    // never write past the buffer; with length 12, Set(12, v) does nothing.
    void Set(std::int64_t at, float value)
    {
        if (at >= 0 && at < length)
            data[at] = value;
    }
};

// Maps a node id read from a file to a 1-based node index through lib->nodeids. It returns 0 when
// the id is 0, unknown, or outside 1 .. numnodes, and callers skip the record on 0.
int NodeIndex(vdm_RASLib* lib, int id)
{
    // Starts at 0 so that a skipped or failed lookup leaves 0.
    int index = 0;
    if (id != 0)
        vis_IdTranIndex(lib->nodeids, id, &index);
    return index >= 1 && index <= lib->numnodes ? index : 0;
}

// Temperatures: one value per node record, at the node of the record's position.
void ReadTemperatures(vdm_RASLib* lib, const vdm_RASResult* r, Out& out)
{
    vdm_File* f = &lib->result;
    // Format 1 is text with one header line to skip; any other format skips a 28-word binary
    // header. A failed skip returns and leaves the whole dataset at its fill.
    if (r->format == 1 ? vdm_RASFileSkipLine(f) : vdm_RASFileSkipWords(f, 28))
        return;
    // Record j fills slot j, so the temperature is placed by the record's position and not by any
    // node id. The file must list nodes in the kit's order.
    for (int j = 0; j < lib->numnodes; ++j) {
        int id = 0;
        float value = 0;
        if (r->format == 1) {
            if (vdm_RASFileInt(f, &id) || vdm_RASFileReal(f, &value))
                return;
        } else {
            float words[2];
            if (vdm_RASFileFloats(f, 2, words))
                return;
            // Of the two words in a binary record, only the first is used.
            value = words[0];
        }
        // Any failed read above returns at once, and values placed so far stay.
        out.Set(j, value);
    }
}

// Node vectors: (id, x, y, z) records into components first .. first + 2 of rows per node.
void ReadVectors(vdm_RASLib* lib, int format, std::int64_t header, int first, int rows, Out& out)
{
    vdm_File* f = &lib->result;
    // The header size comes from the caller: 30 words for the first file of a vector result, 29
    // for the second.
    if (format == 1 ? vdm_RASFileSkipLine(f) : vdm_RASFileSkipWords(f, header))
        return;
    // At most numnodes records are read, and a shorter file stops at its first failed read.
    for (int j = 0; j < lib->numnodes; ++j) {
        int id = 0;
        float x[4];
        if (format == 1) {
            if (vdm_RASFileInt(f, &id) || vdm_RASFileReals(f, 3, x))
                return;
        } else {
            // A binary record is four 4-byte words: three floats, then the node id.
            if (vdm_RASFileFloats(f, 4, x))
                return;
            // The fourth word holds an integer's bits, so it is copied bytewise rather than
            // converted from float.
            std::memcpy(&id, &x[3], sizeof id);
        }
        const int node = NodeIndex(lib, id);
        if (node == 0)
            continue;
        // With node index 3, rows 6 and first 3, x, y and z land in slots (3-1)*6+3 = 15, 16 and
        // 17.
        for (int c = 0; c < 3; ++c)
            out.Set(static_cast<std::int64_t>(node - 1) * rows + first + c, x[c]);
    }
}

// One reaction line: a node id and six values.
bool ReactionLine(vdm_RASLib* lib, Out& out)
{
    int id = 0;
    float v[6];
    // Returns false only on a failed read, which makes the caller stop. A line with an unknown
    // node id still counts as read and is skipped.
    if (vdm_RASFileInt(&lib->result, &id) || vdm_RASFileReals(&lib->result, 6, v))
        return false;
    // Six values per node, so node 4 fills slots 18 .. 23.
    if (const int node = NodeIndex(lib, id))
        for (int c = 0; c < 6; ++c)
            out.Set(static_cast<std::int64_t>(node - 1) * 6 + c, v[c]);
    return true;
}

// Reads a reaction file in this order: three skipped lines; a word and a count n of single
// reaction lines; then a word, a group count m and one more integer; then m groups, each a two-int
// head followed by lib->order reaction lines.
void ReadReactions(vdm_RASLib* lib, Out& out)
{
    vdm_File* f = &lib->result;
    char word[256];
    int n = 0;
    // Any failure in the layout ends the read, keeping whatever was placed so far.
    if (vdm_RASFileSkipLines(f, 3) || vdm_RASFileWord(f, word, sizeof word) || vdm_RASFileInt(f, &n))
        return;
    for (int i = 0; i < n; ++i)
        if (!ReactionLine(lib, out))
            return;
    int m = 0, second = 0;
    if (vdm_RASFileWord(f, word, sizeof word) || vdm_RASFileInt(f, &m) || vdm_RASFileInt(f, &second))
        return;
    for (int g = 0; g < m; ++g) {
        int head[2];
        if (vdm_RASFileInts(f, 2, head))
            return;
        for (int i = 0; i < lib->order; ++i)
            if (!ReactionLine(lib, out))
                return;
    }
}

// Where each element's values start: positions x nodes x values per position.
std::int64_t* Bases(vdm_RASLib* lib, bool sectioned, int e)
{
    // Allocates numelems+1 offsets; the caller frees them with vsy_Free. The extra last slot holds
    // the total, so base[k] - base[k-1] is element k's span.
    auto* base = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1,
                                                            sizeof(std::int64_t)));
    if (!base)
        return nullptr;
    std::int64_t sum = 0;
    for (int k = 1; k <= lib->numelems; ++k) {
        base[k - 1] = sum;
        int n = 0, section = 1;
        vis_ConnectNumElemNode(lib->connect, k, &n);
        // Only a sectioned result looks up the element's section id. Id 1 takes one copy of nodes
        // x values, and any other id takes two.
        if (sectioned)
            vis_IdTranGetId(lib->elemsect, k, &section);
        // For example, an element of 4 nodes with e = 6 and section id 2 adds 2*4*6 = 48 entries.
        sum += static_cast<std::int64_t>(section == 1 ? 1 : 2) * n * e;
    }
    base[lib->numelems] = sum;
    return base;
}

// The element's node ids and count; its section count.
int ElemNodeIds(vdm_RASLib* lib, int k, int* ids, int* sections)
{
    int n = 0;
    // Fills ids with the element's connectivity, then converts them in place to node ids, so they
    // compare directly with ids read from a file.
    vis_ConnectElemNode(lib->connect, k, &n, ids);
    vis_IdTranGetIds(lib->nodeids, n, ids, ids);
    int section = 1;
    // Looks up the section whether or not the result is sectioned. An element with no entry keeps
    // the default of 1 section.
    vis_IdTranGetId(lib->elemsect, k, &section);
    *sections = section == 1 ? 1 : 2;
    return n;
}

// Returns the position of id in ids, or -1 if it is absent. The guess is tried first because files
// usually list an element's nodes in connectivity order; only a miss costs a linear scan.
int Place(const int* ids, int n, int id, int guess)
{
    if (guess >= 0 && guess < n && ids[guess] == id)
        return guess;
    for (int i = 0; i < n; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

// Element files read element by element.
int ReadElements(vdm_RASLib* lib, const vdm_RASResult* r, int e, bool sectioned, Out& out)
{
    vdm_File* f = &lib->result;
    // Binary element files carry a 28-word header for thermal kinds and 27 words for the others.
    const bool thermal = r->kind == VDM_RASKIND_TEMPGRAD || r->kind == VDM_RASKIND_FLUX;
    if (r->format == 1 ? vdm_RASFileSkipLine(f) : vdm_RASFileSkipWords(f, thermal ? 28 : 27))
        return 0;
    std::int64_t* base = Bases(lib, sectioned, e);
    // The node-id buffer is sized for the largest element, with at least one slot.
    int* ids = static_cast<int*>(vsy_MallocArray(lib->maxelemnode > 0 ? lib->maxelemnode : 1, sizeof(int)));
    if (!base || !ids) {
        vsy_Free(base);
        vsy_Free(ids);
        return Fail(lib, SYS_ERROR_MEMORY, "Element values");
    }
    // Records of physics 2 carry 2 ints and 6 reals; those of any other physics carry 3 ints and
    // 38 reals. head[1] is the node id and head[2] the dimension class.
    const bool structural = lib->physics != 2;
    const int nints = structural ? 3 : 2, nreals = structural ? 38 : 6;
    int code = 0;
    // Elements go in index order with one record per node, and the loop stops once code is set.
    for (int k = 1; k <= lib->numelems && code == 0; ++k) {
        int type = 0, sections = 1;
        // Elements whose association 8 is 0 are skipped and read no records, so the file must hold
        // none for them.
        vis_ConnectElemAssoc(lib->connect, 8, 1, &k, &type);
        if (type == 0)
            continue;
        const int n = ElemNodeIds(lib, k, ids, &sections);
        // block is the span of one section, values per node times nodes. A second section starts
        // block entries after the first.
        const std::int64_t block = static_cast<std::int64_t>(e) * n;
        for (int node = 0; node < n; ++node) {
            int head[3] = {0, 0, 0};
            float v[38];
            const int failed = r->format == 1
                                   ? (vdm_RASFileInts(f, nints, head) || vdm_RASFileReals(f, nreals, v))
                                   : (vdm_FileReadInts(f, nints, head) || vdm_RASFileFloats(f, nreals, v));
            // Running out of data is not treated as an error.
            if (failed) {
                vsy_Free(base);
                vsy_Free(ids);
                return 0; // the values read so far stay
            }
            // A node id that is not among the element's nodes is a format error, unlike a short
            // file.
            const int place = Place(ids, n, head[1], node);
            if (place < 0) {
                code = Fail(lib, SYS_ERROR_FORMAT, "Read from element result file");
                break;
            }
            // Each node position holds e values, so place 2 with e = 6 starts at base + 12.
            const std::int64_t at = base[k - 1] + static_cast<std::int64_t>(e) * place;
            const int dimclass = head[2];
            switch (r->kind) {
            case VDM_RASKIND_CONTACT:
                out.Set(at, v[24]);
                break;
            case VDM_RASKIND_FLUX:
                for (int c = 0; c < 3; ++c)
                    out.Set(at + c, v[3 + c]);
                break;
            case VDM_RASKIND_TEMPGRAD:
                for (int c = 0; c < 3; ++c)
                    out.Set(at + c, v[c]);
                break;
            case VDM_RASKIND_SEDENSITY:
                out.Set(at, v[34]);
                break;
            case VDM_RASKIND_STRESS:
            case VDM_RASKIND_STRAIN: {
                const bool stress = r->kind == VDM_RASKIND_STRESS;
                for (int c = 0; c < 6; ++c) {
                    if (dimclass == 1) {
                        // A beam: its axial stress in every component of every position.
                        for (int s = 0; s < sections; ++s)
                            out.Set(at + s * block + c, stress ? v[37] : 0.0f);
                    } else if (dimclass == 2) {
                        // Component c reads word kMap[c] of the six-word group. For stress, c = 2
                        // reads v[18 + 3] = v[21].
                        out.Set(at + c, v[(stress ? 18 : 6) + kMap[c]]);
                        // The second section is filled from the group six words lower, only when
                        // the element has two sections.
                        if (sections == 2)
                            out.Set(at + block + c, v[(stress ? 12 : 0) + kMap[c]]);
                    } else {
                        // Other dimension classes fill a single section from the lower group.
                        out.Set(at + c, v[(stress ? 12 : 0) + kMap[c]]);
                    }
                }
                break;
            }
            default:
                break;
            }
        }
    }
    // Both buffers are freed on the normal path as well as on the early returns above.
    vsy_Free(base);
    vsy_Free(ids);
    return code;
}

// The item codes of a block for a kind: up to six per section, -1 none.
void BlockItems(int kind, int block, int first[6], int second[6])
{
    // Each row lists six item codes in the kit's component order. first receives the codes for the
    // first section and second those for the second.
    static const int kShellStress[2][6] = {{52, 53, 55, 54, 56, 57}, {46, 47, 49, 48, 50, 51}};
    static const int kShellStrain[2][6] = {{40, 41, 43, 42, 44, 45}, {34, 35, 37, 36, 38, 39}};
    static const int kSolidStress[6] = {78, 79, 81, 80, 82, 83};
    static const int kSolidStrain[6] = {72, 73, 75, 74, 76, 77};
    // -1 marks a component with no item. ReadBlocks never Sets such a component, so it keeps its
    // fill.
    for (int c = 0; c < 6; ++c)
        first[c] = second[c] = -1;
    switch (kind) {
    // Block 0 of stress yields a single component, while for strain, block 0 gives no items at
    // all.
    case VDM_RASKIND_STRESS:
        if (block == 0) {
            first[0] = 16;
        } else if (block == 1) {
            std::memcpy(first, kShellStress[0], sizeof kShellStress[0]);
            std::memcpy(second, kShellStress[1], sizeof kShellStress[1]);
        } else {
            std::memcpy(first, kSolidStress, sizeof kSolidStress);
        }
        break;
    case VDM_RASKIND_STRAIN:
        if (block == 1) {
            std::memcpy(first, kShellStrain[0], sizeof kShellStrain[0]);
            std::memcpy(second, kShellStrain[1], sizeof kShellStrain[1]);
        } else if (block == 2) {
            std::memcpy(first, kSolidStrain, sizeof kSolidStrain);
        }
        break;
    case VDM_RASKIND_SEDENSITY:
        // Density results take one item per block, each block with its own code.
        first[0] = block == 0 ? 32 : block == 1 ? 68 : 86;
        break;
    case VDM_RASKIND_CONTACT:
        // Contact values exist only in block 2.
        if (block == 2)
            first[0] = 88;
        break;
    default:
        break;
    }
}

// Binary element files of version 8 and later: three blocks of (element id, node id)
// entries and the items' values, one 4-byte value per entry of a block.
int ReadBlocks(vdm_RASLib* lib, const vdm_RASResult* r, int e, bool sectioned, Out& out)
{
    vdm_File* f = &lib->result;
    // The file size bounds every count and position read from the table below.
    const std::int64_t size = f->size;
    if (vdm_RASFileSkipWords(f, 27))
        return 0;
    // From version 26, each block and item entry is followed by an 8-byte position; earlier
    // versions keep the position in a 4-byte word.
    const bool wide = lib->version >= 26;
    std::int64_t count[3] = {0, 0, 0}, position[3] = {0, 0, 0};
    for (int b = 0; b < 3; ++b) {
        int words[2];
        if (vdm_FileReadInts(f, 2, words))
            return 0;
        count[b] = words[0];
        if (wide) {
            std::int64_t p = 0;
            // Reads straight from the stream, so byte order is corrected here when f->swap is set.
            if (std::fread(&p, 8, 1, f->stream) != 1)
                return 0;
            if (f->swap)
                vsy_Swap8(&p, 8);
            position[b] = p;
        } else {
            position[b] = words[1];
        }
        // Entries are (element id, node id) pairs inside the file.
        if (count[b] < 0 || position[b] < 0 || count[b] > (size - position[b]) / 8)
            return Fail(lib, SYS_ERROR_FORMAT, "Read from element result file");
    }
    int numitems = 0;
    if (vdm_FileReadInts(f, 1, &numitems))
        return 0;
    // Each item entry takes at least 12 bytes, so more than size/12 items cannot fit.
    if (numitems < 0 || numitems > size / 12)
        return Fail(lib, SYS_ERROR_FORMAT, "Read from element result file");
    // The position of each item code (0 .. 127) that the table uses.
    std::int64_t items[128];
    for (std::int64_t& p : items)
        p = -1;
    for (int i = 0; i < numitems; ++i) {
        int words[3];
        std::int64_t p = 0;
        // words[0] is the item code. Narrow entries keep the position in words[2].
        if (vdm_FileReadInts(f, wide ? 2 : 3, words))
            return 0;
        if (wide) {
            if (std::fread(&p, 8, 1, f->stream) != 1)
                return 0;
            if (f->swap)
                vsy_Swap8(&p, 8);
        } else {
            p = words[2];
        }
        // Codes outside 0 .. 127 are ignored, and a repeated code keeps its last position.
        if (words[0] >= 0 && words[0] < 128)
            items[words[0]] = p;
    }

    std::int64_t* base = Bases(lib, sectioned, e);
    int* ids = static_cast<int*>(vsy_MallocArray(lib->maxelemnode > 0 ? lib->maxelemnode : 1, sizeof(int)));
    // Entries and item values pass in chunks: memory stays the same whatever the file.
    float* values = static_cast<float*>(vsy_MallocArray(12 * kChunk, sizeof(float)));
    int* pairs = static_cast<int*>(vsy_MallocArray(2 * kChunk, sizeof(int)));
    int code = 0;
    // On allocation failure code is set, the block loop never runs, and the frees below still
    // release whatever was allocated.
    if (!base || !ids || !values || !pairs)
        code = Fail(lib, SYS_ERROR_MEMORY, "Element values");
    for (int b = 0; b < 3 && code == 0; ++b) {
        int first[6], second[6];
        BlockItems(r->kind, b, first, second);
        int element = 0, n = 0, sections = 1, entry = 0, lastid = 0;
        bool ended = false;
        // Reads in chunks of kChunk entries; a count of 150000 gives chunks of 65536, 65536 and
        // 18928.
        for (std::int64_t start = 0; start < count[b] && !ended; start += kChunk) {
            const std::int64_t len = count[b] - start < kChunk ? count[b] - start : kChunk;
            // Twelve columns: 0 .. 5 for the first section and 6 .. 11 for the second.
            for (int a = 0; a < 12; ++a) {
                const int item = a < 6 ? first[a] : second[a - 6];
                float* column = values + a * kChunk;
                // An item is used only if its code exists in the table and its full column of
                // count[b] 4-byte values fits within the file.
                const bool present = item >= 0 && items[item] >= 0 && items[item] <= size &&
                                     count[b] <= (size - items[item]) / 4;
                // A missing item or a failed read zeroes its column instead of ending the block.
                if (!present || vdm_FileSeek(f, items[item] + 4 * start) ||
                    vdm_RASFileFloats(f, static_cast<int>(len), column))
                    std::memset(column, 0, static_cast<std::size_t>(len) * sizeof(float));
            }
            // A failed pair read ends only this block; the remaining blocks are still read.
            if (vdm_FileSeek(f, position[b] + 8 * start) || vdm_FileReadInts(f, static_cast<int>(2 * len), pairs)) {
                ended = true;
                break;
            }
            for (std::int64_t i = 0; i < len; ++i) {
                const int* pair = pairs + 2 * i;
                // An element's entries are consecutive. A new element id resets entry, which
                // serves as the guess for Place, while a following entry of the same element
                // advances it.
                if (pair[0] != lastid || element == 0) {
                    lastid = pair[0];
                    entry = 0;
                    vis_IdTranIndex(lib->elemids, pair[0], &element);
                    // An unknown element id skips the entry. element stays 0, so the next entry
                    // looks its id up again.
                    if (element < 1 || element > lib->numelems) {
                        element = 0;
                        continue;
                    }
                    n = ElemNodeIds(lib, element, ids, &sections);
                } else {
                    ++entry;
                }
                const int place = Place(ids, n, pair[1], entry);
                if (place < 0)
                    continue;
                const std::int64_t at = base[element - 1] + static_cast<std::int64_t>(e) * place;
                const std::int64_t block = static_cast<std::int64_t>(e) * n;
                // Only the first e components are copied, and a component whose code is -1 is left
                // at its fill.
                for (int c = 0; c < e; ++c) {
                    if (first[c] >= 0)
                        out.Set(at + c, values[c * kChunk + i]);
                    if (sections == 2 && second[c] >= 0)
                        out.Set(at + block + c, values[(6 + c) * kChunk + i]);
                }
            }
        }
    }
    vsy_Free(pairs);
    vsy_Free(values);
    vsy_Free(base);
    vsy_Free(ids);
    return code;
}

int ReadResult(vdm_RASLib* lib, const vdm_RASResult* r, int rows, Out& out)
{
    // The cast meets the open call's non-const parameter.
    if (vdm_RASFileOpen(&lib->result, const_cast<char*>(r->path)))
        return 0; // a file gone since the listing reads as the fill
    // The library's byte-order flag is copied to each newly opened result file.
    lib->result.swap = lib->swap;
    int code = 0;
    switch (r->kind) {
    case VDM_RASKIND_TEMP:
        ReadTemperatures(lib, r, out);
        break;
    case VDM_RASKIND_DISP:
    case VDM_RASKIND_VEL:
    case VDM_RASKIND_ACCEL:
        // The first file fills components 0 .. 2 of rows per node. When path2 names a second file,
        // it fills components 3 .. 5 with its own format.
        ReadVectors(lib, r->format, 30, 0, rows, out);
        if (r->path2[0]) {
            vdm_FileClose(&lib->result);
            // If the second file fails to open, components 3 .. 5 keep their fill.
            if (vdm_RASFileOpen(&lib->result, const_cast<char*>(r->path2)) == 0) {
                lib->result.swap = lib->swap;
                ReadVectors(lib, r->format2, 29, 3, rows, out);
            }
        }
        break;
    case VDM_RASKIND_REACTION:
        ReadReactions(lib, out);
        break;
    default: {
        const vdm_RASKind* kind = vdm_RASKindOf(r->kind);
        if (!kind)
            break;
        // Section id -4 marks a result with values per element section.
        const bool sectioned = r->section == -4;
        // The block layout applies only to binary files from version 8 on, and only for the four
        // kinds BlockItems knows.
        const bool blocks = r->format == 0 && lib->version >= 8 &&
                            (r->kind == VDM_RASKIND_STRAIN || r->kind == VDM_RASKIND_STRESS ||
                             r->kind == VDM_RASKIND_SEDENSITY || r->kind == VDM_RASKIND_CONTACT);
        code = blocks ? ReadBlocks(lib, r, kind->values, sectioned, out)
                      : ReadElements(lib, r, kind->values, sectioned, out);
        break;
    }
    }
    // Every path that opened a result file closes it here.
    vdm_FileClose(&lib->result);
    return code;
}

} // namespace

// Fills data for dataset index. Datasets carrying a vdm_RASResult user pointer are read from their
// result files. All others go first to the shared model read, then to the library's own integer,
// text and section datasets.
int vdm_RASLib_ReadStudy(vdm_RASLib* lib, int index, void* data)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        return Fail(lib, SYS_ERROR_VALUE, "Dataset");
    }
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    const auto* r = static_cast<const vdm_RASResult*>(pointer);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    // A result uses its kind, while a model dataset is selected by its dataset id.
    const int kind = r ? r->kind : id;
    // With fillmode set, reaction, gradient and flux results start filled in mode 1, and every
    // other dataset in mode 0. Slots that no reader finds keep that fill.
    const bool undefined = lib->fillmode != 0 && (kind == VDM_RASKIND_REACTION || kind == VDM_RASKIND_TEMPGRAD ||
                                                  kind == VDM_RASKIND_FLUX);
    // The fill must come first, because every reader writes only the slots it finds.
    vdm_UtilFillData(data, length, datatype, undefined ? 1 : 0);
    if (r) {
        // Result buffers are treated as floats.
        Out out{static_cast<float*>(data), length};
        return ReadResult(lib, r, rows, out);
    }

    int first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // Hands model datasets to the shared reader; a nonzero served means it handled this dataset
    // and nothing more is done.
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, nullptr, nullptr, nullptr, lib->mprops,
                                              lib->eprops, nullptr, lib->rcases, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, lib->gprop, nullptr, id, first, lib->doubleprec, data,
                                              length, &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;
    switch (kind) {
    case VDM_RASLIB_READ_MODELINT: {
        int* values = static_cast<int*>(data);
        // Buffers shorter than 14 stay at their fill. Slots 4 .. 7 and 12 are never written and
        // keep the fill.
        if (length < 14)
            break;
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[2] = lib->dimension;
        values[3] = lib->numdof;
        values[8] = lib->physics;
        values[9] = lib->analysis;
        values[10] = lib->planar;
        values[11] = lib->nonlinear;
        values[13] = VDM_RASLIB_TYPE;
        break;
    }
    case VDM_RASLIB_READ_MODELTEXT:
        vdm_UtilModelTexts(data, length, lib->title, "MECHANICA", lib->versiontext, lib->timetext, lib->datetext);
        break;
    case VDM_RASLIB_READ_SECTIONS:
        // Writes the element section ids from lib->sections into data, bounded by length, and
        // records any error code in lib->ierr.
        if (const int code = vdm_DatasetReadIdTran(lib->sections, name, lib->numelems, 0, nullptr,
                                                   static_cast<int*>(data), nullptr, length)) {
            lib->ierr = code;
            return code;
        }
        break;
    default:
        break;
    }
    return 0;
}
