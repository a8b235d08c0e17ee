// The values of the result datasets of an Abaqus result file. A read goes back to the
// block where the dataset's record key first appeared in its state and converts only the
// records of that key (8-byte file words into single-precision values) until it has seen
// as many as the scan counted. The record reader keeps its current block in memory, so
// moving back inside it costs nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibFil.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"

namespace {

// Every failure reported in this file is reported under this operation name; Fail also leaves its
// code in lib->ierr.
const char* const kRead = "vdm_ABALib_ReadFIL";

// Record keys: 1 opens an element or node block, 1504 opens a contact node, 1901 is the node
// record that rotation reads count in place of the variable's own key.
enum { kKeyHeader = 1, kKeyContactHeader = 1504, kKeyNode = 1901 };
// When the accepted header location equals this value, ReadElements gives each new point of the
// same element the next element-node slot.
enum { kLocElementNodes = 2 };

// Shear component k of a record (file order 12, 13, 23) goes to tensor position 3 + m(k).
const int kShearPos[3] = {0, 2, 1};

// Filled by vdm_ABAVarGet in field order: pos and offset are where the state's records for this
// key begin, records is how many value records the scan counted, key is the value record key,
// first (V) is the 1-based first data word and nvals (S) the values per entity.
struct Var
{
    int pos = 0;
    std::int64_t offset = 0;
    int records = 0;
    int kind = 0;
    int selector = 0;
    int key = 0;
    int first = 1; // V
    int nvals = 0; // S
    int allflag = 0;
};

// Returns the code so callers can write `return Fail(...)` and keep the flag and the report
// together.
int Fail(vdm_ABALib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kRead, code, detail);
    return code;
}

// The next record of the dataset's state: 0, or the reported failure. The state's records
// end at the next increment, increment end or mode: meeting one before the counted records
// are read means the file changed since it was opened.
int Next(vdm_ABALib* lib, int* words, int* key)
{
    // `key` and the record buffer are overwritten on every call; the data words then start at
    // vdm_ABALib_Word(lib, 0).
    int length = 0, status = 0;
    vdm_ABALibioRead(lib->reader, &length, key, lib->record, &status);
    if (status != 0 || *key == 2000 || *key == 2001 || *key == 1980)
        return Fail(lib, SYS_ERROR_OPERATION, "Premature EOF");
    *words = length - 2;
    // The data word count is the record length less two; callers bound every word index by it.
    return 0;
}

// Whether the header just read (an element header, its location in word 3) fits the values
// read so far: until a value record counts, each header fixes the location; after that only
// headers of that location count.
bool LocationFits(vdm_ABALib* lib, int matched, int& acceptedLoc)
{
    // Word 3 of the element header holds the output location.
    const int loc = vdm_ABALib_IntWord(lib, 3);
    // While matched is 0, each header replaces the location. For example, headers of location 1
    // then 2 before any value record leave 2; once a value record has counted, a later location-1
    // header is rejected.
    if (matched == 0)
        acceptedLoc = loc;
    return loc == acceptedLoc;
}

// The element header words used by the value layouts.
struct Header
{
    std::int64_t direct = 0;
    std::int64_t shear = 0;
    std::int64_t force = 0;
};

// Adds the values of one value record into out[0 .. S-1] (each word only when the record
// has it). `threeDirect`: three-value records take w5 words (nodal averaged output).
void AddValues(const vdm_ABALib* lib, int words, const Var& v, const Header& h, bool threeDirect, float* out)
{
    // File word i (0-based) is added into *target, negated on request, only if the record has that
    // word; missing words leave the target as it was.
    auto word = [&](std::int64_t i, float* target, bool negate = false) {
        if (i >= 0 && i < words) {
            const float x = static_cast<float>(vdm_ABALib_RealWord(lib, static_cast<int>(i)));
            *target += negate ? -x : x;
        }
    };
    // V is 1-based, so its word index is V - 1; V may also be 7, -1 or -2 with the meanings
    // handled below.
    const std::int64_t V = v.first;
    const int S = v.nvals;
    // With allflag set, S consecutive words from V are taken regardless of the layout.
    if (v.allflag) {
        for (int j = 0; j < S; ++j)
            word(V - 1 + j, &out[j]);
        return;
    }
    switch (S) {
    case 1:
        // V == 7 selects the word right after the direct and shear components: with 3 direct and 3
        // shear it is word 6.
        word(V == 7 ? h.direct + h.shear : V - 1, &out[0]);
        return;
    case 3:
        // Nodal averaged output takes only as many of the three values as the header has direct
        // components.
        if (threeDirect) {
            for (std::int64_t j = 0; j < std::min<std::int64_t>(h.direct, 3); ++j)
                word(V - 1 + j, &out[j]);
            return;
        }
        for (int j = 0; j < 3; ++j)
            word(V - 1 + j, &out[j]);
        return;
    case 6: {
        std::int64_t d0, s0;
        // V == -1 takes the first direct and shear set; V == -2 the second. With 3 direct and 3
        // shear, -2 reads direct words 6..8 and shear words 9..11; shear words go to positions 3,
        // 5, 4.
        if (V == -1) {
            d0 = 0;
            s0 = h.direct;
        } else if (V == -2) {
            d0 = h.direct + h.shear;
            s0 = 2 * h.direct + h.shear;
        } else {
            d0 = V - 1;
            s0 = V - 1 + h.direct;
        }
        for (std::int64_t j = 0; j < std::min<std::int64_t>(h.direct, 3); ++j)
            word(d0 + j, &out[j]);
        for (std::int64_t k = 0; k < std::min<std::int64_t>(h.shear, 3); ++k)
            word(s0 + k, &out[3 + kShearPos[k]]);
        return;
    }
    // F counts the force words, G the words after them. Beam example with V 1, F 3, 6 words: words
    // 0, 1, 2 go to out 0, 5, 4 and words 3, 4, 5 to out 1, 2 (negated) and 3. Shells put the
    // fourth and fifth forces into out 6 and 7.
    case 8: {
        // Section resultants: forces and moments of beams (one direct component) or shells.
        const std::int64_t F = h.force, G = words - F;
        word(V - 1, &out[0]);
        if (h.direct == 1) {
            if (F > 1)
                word(V, &out[5]);
            if (F > 2)
                word(V + 1, &out[4]);
            if (G > 0)
                word(V - 1 + F, &out[1]);
            if (G > 1)
                word(V + F, &out[2], true);
            if (G > 2)
                word(V + 1 + F, &out[3]);
        } else {
            if (F > 1)
                word(V, &out[1]);
            if (F > 2)
                word(V + 1, &out[2]);
            if (F > 3)
                word(V + 2, &out[6]);
            if (F > 4)
                word(V + 3, &out[7]);
            word(V - 1 + F, &out[3]);
            if (G > 1)
                word(V + F, &out[4]);
            if (G > 2)
                word(V + 1 + F, &out[5]);
        }
        return;
    }
    // Any other S takes S consecutive words from V.
    default:
        for (int j = 0; j < S; ++j)
            word(V - 1 + j, &out[j]);
        return;
    }
}

// Per-element value offsets into a fresh translation (kind 0 per element, 2 per element
// node), from the section counts when given.
int Offsets(vdm_ABALib* lib, vis_IdTran* sections, int kind, int nvals, vis_IdTran** offsets)
{
    *offsets = vis_IdTranBegin();
    // The caller owns a successful translation and ends it; on failure none is returned.
    if (!*offsets)
        return Fail(lib, SYS_ERROR_MEMORY, "Element offsets");
    vdm_ElemDataOffsets(sections, nullptr, lib->numelems, kind, lib->connect, nvals, *offsets);
    // Errors of the offset computation are read from the translation object itself and copied into
    // the flag.
    if (const int code = vsy_ObjectError(*offsets)) {
        vis_IdTranEnd(*offsets);
        *offsets = nullptr;
        lib->ierr = code;
        return code;
    }
    return 0;
}

// The arrays live in the library and are allocated once, then reused by later reads. Each has
// numelems + 1 entries so a 1-based element index fits. All four are kept or none is.
int WorkArrays(vdm_ABALib* lib)
{
    if (lib->elemcontrib)
        return 0;
    const std::size_t n = static_cast<std::size_t>(lib->numelems) + 1;
    lib->elemcontrib = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    lib->elemfirstsect = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    lib->elemoffset = static_cast<std::int64_t*>(vsy_MallocArray(n, sizeof(std::int64_t)));
    lib->elemcount = static_cast<std::int64_t*>(vsy_MallocArray(n, sizeof(std::int64_t)));
    if (!lib->elemcontrib || !lib->elemfirstsect || !lib->elemoffset || !lib->elemcount) {
        for (void* p : {static_cast<void*>(lib->elemcontrib), static_cast<void*>(lib->elemfirstsect),
                        static_cast<void*>(lib->elemoffset), static_cast<void*>(lib->elemcount)})
            vsy_Free(p);
        lib->elemcontrib = nullptr;
        lib->elemfirstsect = nullptr;
        lib->elemoffset = nullptr;
        lib->elemcount = nullptr;
        return Fail(lib, SYS_ERROR_MEMORY, "Element work arrays");
    }
    return 0;
}

// Kinds 2000 (element values, the mean over the element's records at its first layer and
// point) and 4000 (element-node values).
int ReadElements(vdm_ABALib* lib, vdm_Dataset* ds, const Var& v, float* data, std::int64_t length)
{
    // Needs the element work arrays before any value is placed.
    if (const int code = WorkArrays(lib))
        return code;
    const bool elemnode = v.kind == 4000;
    // Layered datasets (selector -4) get their per-element layer counts and layer flags from the
    // dataset's section link; without both the read fails.
    const bool layered = v.selector == -4;
    vis_IdTran* sections = nullptr;
    vis_Group* flags = nullptr;
    if (layered) {
        int lkind = 0;
        void* object = nullptr;
        void* group = nullptr;
        if (lib->sectlinks && lib->sectgroups)
            vdm_DatasetGetLinkSection(ds, lib->sectlinks, &lkind, &object, lib->sectgroups, &group);
        sections = static_cast<vis_IdTran*>(object);
        flags = static_cast<vis_Group*>(group);
        if (!sections || !flags)
            return Fail(lib, SYS_ERROR_OPERATION, "Section link not found");
    }
    vis_IdTran* offsets = nullptr;
    // Layered or element-node values have variable-length slots and need offsets; otherwise each
    // element has S values at (elem - 1) * S.
    if (layered || elemnode)
        if (const int code = Offsets(lib, sections, elemnode ? 2 : 0, v.nvals, &offsets))
            return code;
    // Reset per read: elemfirstsect -1 marks an element whose slot has not been zeroed yet,
    // elemcontrib counts the records to average by.
    for (int e = 0; e <= lib->numelems; ++e) {
        lib->elemcontrib[e] = 0;
        lib->elemfirstsect[e] = -1;
    }
    const int S = v.nvals;
    int matched = 0;
    int acceptedLoc = 0;
    bool headerAccepted = false; // the current header counts its value records
    bool valid = false;          // ... and they have a place
    int elem = 0, lastElem = 0, lastPoint = 0, ordinal = 0;
    std::int64_t position = 0;
    Header h;
    // Rewinds to the state's first record of this key; the loop stops after the scan's count.
    vdm_ABALibioSetPos(lib->reader, v.pos, v.offset);
    int code = 0;
    while (matched < v.records) {
        int words = 0, key = 0;
        // A failure ends the loop but still averages what was read and ends the offsets before
        // returning the code.
        if ((code = Next(lib, &words, &key)) != 0)
            break;
        if (key == kKeyHeader) {
            headerAccepted = false;
            valid = false;
            // Headers with fewer than 9 words lack word 8 (the force count) and their value
            // records are neither counted nor placed.
            if (words < 9)
                continue;
            if (!LocationFits(lib, matched, acceptedLoc))
                continue;
            headerAccepted = true;
            const int id = vdm_ABALib_IntWord(lib, 0);
            const int point = vdm_ABALib_IntWord(lib, 1);
            const int sect = vdm_ABALib_IntWord(lib, 2);
            h.direct = vdm_ABALib_IntWord(lib, 5);
            h.shear = vdm_ABALib_IntWord(lib, 6);
            h.force = vdm_ABALib_IntWord(lib, 8);
            elem = 0;
            // Unknown ids leave elem 0 and the header's values are skipped, though still counted.
            vis_IdTranIndex(lib->elemids, id, &elem);
            if (elem <= 0 || elem > lib->numelems)
                continue;
            int P = 1;
            if (elemnode)
                vis_ConnectNumElemNode(lib->connect, elem, &P);
            int count = 1;
            if (layered)
                vis_IdTranGetId(sections, elem, &count);
            std::int64_t off = 0;
            if (offsets) {
                int o = 0;
                vis_IdTranGetId(offsets, elem, &o);
                off = o;
            } else {
                off = static_cast<std::int64_t>(elem - 1) * S;
            }
            // Slot length is layers × element nodes × S: 3 layers, 4 nodes and 6 values give 72.
            const std::int64_t len = static_cast<std::int64_t>(count) * P * S;
            if (off < 0 || off + len > length)
                continue;
            // The first usable header of an element in this read fixes its slot and zeroes it, so
            // values add into clean storage.
            if (lib->elemfirstsect[elem] == -1) {
                lib->elemoffset[elem] = off;
                lib->elemcount[elem] = len;
                lib->elemfirstsect[elem] = sect;
                std::fill(data + off, data + off + len, 0.0f);
            }
            int layer = 0;
            if (layered && sect != 0) {
                int num = 0;
                // The layer is the position reported for section `sect` less one; section 0 stays
                // at layer 0.
                vis_GroupNthEntFlag(flags, elem, sect, &num);
                layer = num - 1;
            }
            // At element-node location the ordinal advances when the point changes within one
            // element: points 5, 5, 7 give ordinals 0, 0, 1; a new element restarts at 0.
            if (acceptedLoc == kLocElementNodes) {
                if (elem != lastElem)
                    ordinal = 0;
                else if (point != lastPoint)
                    ++ordinal;
            } else {
                ordinal = 0;
            }
            lastElem = elem;
            lastPoint = point;
            if (layer < 0 || layer >= count || ordinal >= P)
                continue;
            // Example: layer 1, 4 nodes, ordinal 2, S 6 gives the slot start plus 36.
            position = lib->elemoffset[elem] + (static_cast<std::int64_t>(layer) * P + ordinal) * S;
            valid = position >= lib->elemoffset[elem] &&
                    position + S <= lib->elemoffset[elem] + lib->elemcount[elem];
            continue;
        }
        // Value records of other keys, or after a rejected header, do not count toward the scan's
        // total.
        if (key != v.key || !headerAccepted)
            continue;
        // Counted even when the values have no place, so the loop ends after exactly the scanned
        // number of records.
        ++matched;
        if (!valid)
            continue;
        // Only records landing at the slot start add to the divisor; two integration-point records
        // at the first point give elemcontrib 2 and the whole slot is halved.
        if (position == lib->elemoffset[elem])
            ++lib->elemcontrib[elem];
        AddValues(lib, words, v, h, false, data + position);
    }
    // Averaging divides every value of the element's slot, all layers and nodes, by the same
    // count.
    for (int e = 1; e <= lib->numelems; ++e) {
        const int c = lib->elemcontrib[e];
        if (c <= 0)
            continue;
        const float scale = 1.0f / static_cast<float>(c);
        float* p = data + lib->elemoffset[e];
        for (std::int64_t j = 0; j < lib->elemcount[e]; ++j)
            p[j] *= scale;
    }
    if (offsets)
        vis_IdTranEnd(offsets);
    return code;
}

// Kind 2001: node values of nodal-averaged element output; the last record of a node wins.
int ReadNodalAveraged(vdm_ABALib* lib, const Var& v, float* data, std::int64_t length)
{
    // Node slots are (node - 1) * S; no work arrays or offsets are needed here.
    const int S = v.nvals;
    int matched = 0;
    bool headerAccepted = false, valid = false;
    int acceptedLoc = 0;
    std::int64_t position = 0;
    Header h;
    vdm_ABALibioSetPos(lib->reader, v.pos, v.offset);
    while (matched < v.records) {
        int words = 0, key = 0;
        if (const int code = Next(lib, &words, &key))
            return code;
        if (key == kKeyHeader) {
            headerAccepted = false;
            valid = false;
            if (words < 9)
                continue;
            if (!LocationFits(lib, matched, acceptedLoc))
                continue;
            headerAccepted = true;
            int node = 0;
            vis_IdTranIndex(lib->nodeids, vdm_ABALib_IntWord(lib, 0), &node);
            // Word 2 is compared with the node's lowest and highest section when the library keeps
            // them: selector -1 keeps only the lowest, -2 only the highest; n 0 or no range keeps
            // every header.
            const int n = vdm_ABALib_IntWord(lib, 2);
            h.direct = vdm_ABALib_IntWord(lib, 5);
            h.shear = vdm_ABALib_IntWord(lib, 6);
            h.force = vdm_ABALib_IntWord(lib, 8);
            if (node <= 0)
                continue;
            int lo = 0, hi = 0;
            if (lib->nodesectmax) {
                vis_IdTranGetId(lib->nodesectmin, node, &lo);
                vis_IdTranGetId(lib->nodesectmax, node, &hi);
            }
            if (n != 0 && hi != 0 && ((v.selector == -1 && n != lo) || (v.selector == -2 && n != hi)))
                continue;
            position = static_cast<std::int64_t>(node - 1) * S;
            // A slot beyond the buffer still counts its records but writes nothing.
            valid = position + S <= length;
            continue;
        }
        if (key != v.key || !headerAccepted)
            continue;
        ++matched;
        if (!valid)
            continue;
        // Zeroing before each add means the last record for a node replaces earlier ones.
        std::fill(data + position, data + position + S, 0.0f);
        AddValues(lib, words, v, h, true, data + position);
    }
    return 0;
}

// Kind 2002: element-node values of whole-element output (nodal forces).
int ReadWholeElement(vdm_ABALib* lib, const Var& v, float* data, std::int64_t length)
{
    vis_IdTran* offsets = nullptr;
    // Element-node offsets from the connectivity alone; each value record after a header fills the
    // next node's S values.
    if (const int code = Offsets(lib, nullptr, 2, v.nvals, &offsets))
        return code;
    const int S = v.nvals;
    int matched = 0, acceptedLoc = 0, elem = 0, counter = 0, nodes = 0;
    bool headerAccepted = false;
    std::int64_t position = 0;
    int code = 0;
    vdm_ABALibioSetPos(lib->reader, v.pos, v.offset);
    while (matched < v.records) {
        int words = 0, key = 0;
        if ((code = Next(lib, &words, &key)) != 0)
            break;
        if (key == kKeyHeader) {
            headerAccepted = false;
            elem = 0;
            if (words < 9)
                continue;
            if (!LocationFits(lib, matched, acceptedLoc))
                continue;
            headerAccepted = true;
            vis_IdTranIndex(lib->elemids, vdm_ABALib_IntWord(lib, 0), &elem);
            // counter numbers the value records of this header, limited to the element's node
            // count.
            counter = 0;
            nodes = 0;
            if (elem <= 0 || elem > lib->numelems) {
                elem = 0;
                continue;
            }
            int o = 0;
            vis_IdTranGetId(offsets, elem, &o);
            position = o;
            vis_ConnectNumElemNode(lib->connect, elem, &nodes);
            continue;
        }
        if (key != v.key || !headerAccepted)
            continue;
        ++matched;
        ++counter;
        // Records beyond the element's nodes or the buffer are counted but dropped.
        if (elem == 0 || counter > nodes || position + S > length)
            continue;
        // At most words - 1 values per record: with 4 words and S 6, values 3..5 are written as
        // zero.
        const int n = std::min(std::max(words - 1, 0), S);
        for (int j = 0; j < S; ++j) {
            float x = 0.0f;
            const int w = v.first + j;
            if (j < n && w < words) {
                x = static_cast<float>(vdm_ABALib_RealWord(lib, w));
                // Magnitudes up to 1e-37 are stored as exact zero.
                if (std::fabs(x) <= 1e-37f)
                    x = 0.0f;
            }
            data[position + j] = x;
        }
        // The next value record goes to the next node's slot.
        position += S;
    }
    vis_IdTranEnd(offsets);
    return code;
}

// One node value j of kind 3000 and the rotation angles.
float NodeValue(const vdm_ABALib* lib, int words, int j, int n, int w)
{
    // Values missing from the record, or past n, are zero.
    if (j >= n || w < 0 || w >= words)
        return 0.0f;
    // The third component is zero when lib->dofflags[2] is 0; magnitudes up to 1e-20 are also
    // zeroed.
    if (j == 2 && lib->dofflags[2] == 0)
        return 0.0f;
    const double x = vdm_ABALib_RealWord(lib, w);
    if (std::fabs(x) <= 1e-20)
        return 0.0f;
    return static_cast<float>(x);
}

// Kind 3000: node values; kind -2: rotation angles in degrees from the node records'
// direction words.
int ReadNodes(vdm_ABALib* lib, const Var& v, int rows, float* data, std::int64_t length)
{
    // Rotation reads count node records of key 1901, not the variable's key.
    const bool rotation = v.kind == VDM_ABALIB_READ_ROTATION;
    const int key = rotation ? kKeyNode : v.key;
    int matched = 0;
    vdm_ABALibioSetPos(lib->reader, v.pos, v.offset);
    while (matched < v.records) {
        int words = 0, k = 0;
        if (const int code = Next(lib, &words, &k))
            return code;
        if (k != key)
            continue;
        ++matched;
        if (words < 1)
            continue;
        int node = 0;
        vis_IdTranIndex(lib->nodeids, vdm_ABALib_IntWord(lib, 0), &node);
        // Each node has `rows` values at (node - 1) * rows; unknown nodes and slots past the
        // buffer are skipped.
        const std::int64_t position = static_cast<std::int64_t>(node - 1) * rows;
        if (node <= 0 || position + rows > length)
            continue;
        if (!rotation) {
            const int n = std::min(rows, words - 1);
            for (int j = 0; j < rows; ++j)
                data[position + j] = NodeValue(lib, words, j, n, v.first + j);
            continue;
        }
        // Rotation takes the three words after word V as the vector a; fewer available words leave
        // the rest zero.
        const int n = std::min(rows, words - v.first - 1);
        double a[3];
        for (int j = 0; j < 3; ++j)
            a[j] = NodeValue(lib, words, j, n, v.first + 1 + j);
        double m[9], r[3];
        // vsy_FrameFromXMin builds the matrix m from a and vsy_RotMatToVec turns m into r; each
        // component is scaled by 180/pi into the first three rows.
        vsy_FrameFromXMin(m, a);
        vsy_RotMatToVec(m, r);
        for (int j = 0; j < 3 && j < rows; ++j)
            data[position + j] = static_cast<float>(r[j] * 180.0 / 3.141592653589793);
    }
    return 0;
}

// Kind -1: contact values, one per node.
int ReadContact(vdm_ABALib* lib, const Var& v, float* data, std::int64_t length)
{
    int matched = 0;
    std::int64_t position = -1;
    vdm_ABALibioSetPos(lib->reader, v.pos, v.offset);
    while (matched < v.records) {
        int words = 0, key = 0;
        if (const int code = Next(lib, &words, &key))
            return code;
        // A contact header fixes the node for the value records after it; an unknown node sets -1
        // and those values are skipped.
        if (key == kKeyContactHeader) {
            int node = 0;
            if (words >= 1)
                vis_IdTranIndex(lib->nodeids, vdm_ABALib_IntWord(lib, 0), &node);
            position = node > 0 ? static_cast<std::int64_t>(node - 1) * v.nvals : -1;
            continue;
        }
        if (key != v.key)
            continue;
        ++matched;
        // Only the record's first word is stored, at the node's first value position.
        if (position >= 0 && position < length && words >= 1)
            data[position] = static_cast<float>(vdm_ABALib_RealWord(lib, 0));
    }
    return 0;
}

// Kinds 5105 and 5106: the section counts and layer lists of layered datasets.
int ReadLinks(vdm_ABALib* lib, vdm_Dataset* ds, int kind, int* data, std::int64_t length, int ncols, const int* cols,
              std::int64_t* count)
{
    // 5105 reads the section links, 5106 the layer links; both are looked up by the dataset's
    // name.
    vsy_Dictionary* dict = kind == 5105 ? lib->sectlinks : lib->laylinks;
    if (!dict)
        return Fail(lib, SYS_ERROR_VALUE, "No section links");
    char name[VDM_DATASET_NAME] = "";
    vdm_DatasetGetName(ds, name);
    int* offsets = nullptr;
    if (ncols > 0) {
        // ncols + 1 offsets: the last one is the total count returned through `count`.
        offsets = static_cast<int*>(vsy_MallocArray(static_cast<std::size_t>(ncols) + 1, sizeof(int)));
        if (!offsets)
            return Fail(lib, SYS_ERROR_MEMORY, "Column offsets");
    }
    const int s = ncols > 0 ? ncols : 0;
    const int code = kind == 5105
                         ? vdm_DatasetReadIdTran(dict, name, lib->numelems, s, cols, data, offsets, length)
                         : vdm_DatasetReadCVect(dict, name, lib->numelems, s, cols, data, offsets, length);
    if (code == 0 && count && offsets)
        *count = offsets[ncols];
    vsy_Free(offsets);
    if (code)
        lib->ierr = code;
    return code;
}

} // namespace

// Link kinds are served first since they need neither a variable nor the record reader.
int vdm_ABALib_ReadResults(vdm_ABALib* lib, vdm_Dataset* dataset, vdm_ABAVar* var, int kind, void* data,
                           std::int64_t length, int ncols, const int* cols, std::int64_t* count)
{
    if (kind == 5105 || kind == 5106)
        return ReadLinks(lib, dataset, kind, static_cast<int*>(data), length, ncols, cols, count);
    // Returns -1 without reporting or setting the flag.
    if (!var || !lib->reader)
        return -1;
    Var v;
    vdm_ABAVarGet(var, &v.pos, &v.offset, &v.records, &v.kind, &v.selector, &v.key, &v.first, &v.nvals, &v.allflag);
    char name[VDM_DATASET_NAME];
    std::int64_t dslength = 0;
    int rows = 0, entities = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &dslength, &rows, &entities, &datatype);
    // A variable without values, or a dataset without rows, is not read; -1, unreported.
    if (v.nvals <= 0 || rows <= 0)
        return -1;
    auto* values = static_cast<float*>(data);
    switch (kind) {
    case 2000:
    case 4000:
        // Both element kinds share ReadElements; kind 4000 selects the element-node layout inside
        // it.
        return ReadElements(lib, dataset, v, values, length);
    case 2001:
        return ReadNodalAveraged(lib, v, values, length);
    case 2002:
        return ReadWholeElement(lib, v, values, length);
    case 3000:
    case VDM_ABALIB_READ_ROTATION:
        return ReadNodes(lib, v, rows, values, length);
    case -1:
        return ReadContact(lib, v, values, length);
    default:
        return -1;
    }
}
