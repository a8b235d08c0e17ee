// Writing result states as OUTPUT2 result tables. States are kept in a native dataset file
// beside the output until Close, which loads them back kind by kind and writes one data
// block per kind: grid-point tables, element stress and strain tables, strain-energy tables
// and heat-flux tables.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASLibWrite.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASop2io.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/maths/vsy_Tensor.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Saves result states into a native dataset store beside the output file, then turns them into
// OUTPUT2 blocks when the writer is closed. vdm_NASLibWriteState creates the store on its first
// call, saves the mesh of the state's grid function once, and then saves each state with its
// result property. vdm_NASLib_FlushResults, reached through vdm_NASLib_CloseWrite, loads that mesh
// back, sorts its elements by type code and searches the store for each kTables pattern in turn.
// WriteResultTable then writes one block per matched row through WriteNodal, WriteStress,
// WriteEnergy or WriteFlux. A Writer value carries the shared library, output stream,
// connectivity, store, approach code, entity counts and sorted elements. Calls must run OpenWrite,
// then any number of WriteState calls, then CloseWrite; EndWrite discards the stored states
// without writing them, and either path removes the store file.
enum { kIdent = 146, kMaxNodes = 20, kMaxSect = 64, kEnergyTotals = 1000000000 };

// Trailer and header words that WriteResultTable passes to vdm_NASop2ioWriteDBHead for every
// result block; every kind uses the same values.
const int kResultTrailer[7] = {101, 0, 144, 0, 0, 0, 0};
const int kResultHeader[5] = {12, 18, 3, 0, 1};

// The result kinds in the order they are written.
enum Kind { kNodal, kStress, kEnergy, kFlux };
// One searchable result kind; a row whose pattern matches stored datasets writes a whole block of
// its own, so rows sharing a block name such as OUGV1 still give separate blocks.
struct Table
{
    // Wildcard dataset name handed to vdm_LibrarySearch.
    const char* pattern;
    const char* block;
    // Goes to IDENT word 2; WriteNodal adds 1000 to it for complex values.
    int tablecode;
    // Selects which writer WriteResultTable calls.
    Kind kind;
    int word10;  // stress tables: 1 stress, 15 strain
    // Copied unchanged into ident[22] by WriteNodal.
    int thermal; // grid-point tables: IDENT word 22
};
// Row order matters: TEMP_GRAD.E comes before HEAT_FLUX.E, so FlushResults can skip the flux row
// once gradient tables exist, because WriteFlux already pulls in the matching flux there.
const Table kTables[] = {
    {"D.N:*", "OUGV1", 1, kNodal, 0, 0},
    {"V.N:*", "OUGV1", 10, kNodal, 0, 0},
    {"A.N:*", "OUGV1", 11, kNodal, 0, 0},
    {"XF.N:*", "OPG1", 2, kNodal, 0, 0},
    {"R.N:*", "OQG1", 3, kNodal, 0, 0},
    {"S.EL:*", "OES1X", 5, kStress, 1, 0},
    {"E.EL:*", "OSTR1", 5, kStress, 15, 0},
    {"SE.E:*", "ONRGY1", 18, kEnergy, 0, 0},
    {"TEMP.N:*", "TOUGV1", 1, kNodal, 0, 1},
    {"R_HEAT_FLOW.N:*", "OQG1", 3, kNodal, 0, 1},
    {"XF_HEAT_FLOW.N:*", "OPG1", 2, kNodal, 0, 1},
    {"TEMP_GRAD.E:*", "HOEF1", 4, kFlux, 0, 0},
    {"HEAT_FLUX.E:*", "HOEF1", 4, kFlux, 0, 0},
};

// Keeps the code in lib->ierr, which ends the table loops in FlushResults and WriteResultTable,
// then reports it.
void Fail(vdm_NASLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// OUTPUT2 words are 4 bytes, so the value is narrowed to a single float and its bit pattern
// returned; precision beyond float is lost.
std::int32_t Bits(double v)
{
    const float f = static_cast<float>(v);
    std::int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Packs the first four characters into one word; the caller must pass at least four bytes.
std::int32_t Text4(const char* four)
{
    std::int32_t w;
    std::memcpy(&w, four, 4);
    return w;
}

// The elements of the written model with their type codes, sorted by code.
struct Elements
{
    int count = 0;
    // Filled by ElementTypes with count + 1 slots so that an empty model still gets a non-null
    // allocation.
    int* order = nullptr; // element indices by ascending code
    int* code = nullptr;  // by element index - 1
    ~Elements()
    {
        vsy_Free(order);
        vsy_Free(code);
    }
};

// What a table writer works with.
struct Writer
{
    // Its ierr is checked between datasets and tables to stop writing after the first error.
    vdm_NASLib* lib;
    vdm_NASop2io* w;
    vis_Connect* c;
    vdm_Library* store;
    // Set by FlushResults before each table and used as IDENT word 1 (approach * 10 + 2).
    int approach;
    // The smaller of the library's count and the loaded connectivity's count, so loops never pass
    // either.
    int numnodes;
    int numelems;
    Elements elems;
};

// Maps the solution type from SolutionType to an approach code, e.g. soltype 4 gives 6 and IDENT
// word 1 becomes 62; an unlisted type gives 1 for HIST. datasets and 0 otherwise.
int ApproachOf(int soltype, int hist)
{
    switch (soltype) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 8;
    case 4: return 6;
    case 6: return 5;
    case 7: return 9;
    default: return hist ? 1 : 0;
    }
}

// The solution type a result property stands for: the kit's result property carries no
// solution type of its own, so its values tell (frequency domain 6, a time 4, a frequency
// or eigenvalue 2, a load factor 3, else statics).
int SolutionType(vis_RProp* rprop)
{
    int flag[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        vis_RPropValueFlag(rprop, k, &flag[k]);
    // Domain is checked first, so a frequency-domain property that also has a frequency value
    // gives 6, not 2.
    if (rprop->domain == 2)
        return 6;
    if (flag[3])
        return 4;
    if (flag[1] || flag[2])
        return 2;
    if (flag[0])
        return 3;
    return 1;
}

// Builds the 146-word IDENT record; zeroing first leaves every unset word 0. Word 5 holds
// values[1] bits for approach 5, values[3] bits for approach 6 and id2 otherwise. Word 6 holds
// values[1] squared times the constant for approach 2, and values[0] for approach 8.
void Ident(Writer& wr, vis_RProp* rprop, int tablecode, int elemtype, int format, int entrywords,
           std::int32_t ident[kIdent])
{
    std::memset(ident, 0, kIdent * sizeof(std::int32_t));
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    double values[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        vis_RPropValueDouble(rprop, k, &values[k]);
    ident[0] = wr.approach * 10 + 2;
    ident[1] = tablecode;
    ident[2] = elemtype;
    ident[3] = id1;
    switch (wr.approach) {
    case 5:
        ident[4] = Bits(values[1]);
        break;
    case 6:
        ident[4] = Bits(values[3]);
        break;
    default:
        ident[4] = id2;
        break;
    }
    if (wr.approach == 2)
        ident[5] = Bits(39.47841760435743 * values[1] * values[1]);
    else if (wr.approach == 8)
        ident[5] = Bits(values[0]);
    ident[7] = id2;
    ident[8] = format;
    ident[9] = entrywords;
    // Titles: the result property's texts 12, 13 and 18, 128 characters each.
    static const int texts[3] = {12, 13, 18};
    // Each title fills 32 words (128 bytes) from word 50, so the third starts at 114 and ends
    // exactly at word 146.
    for (int t = 0; t < 3; ++t) {
        char text[VIS_RPROP_TEXT + 1] = "";
        vis_RPropValueString(rprop, texts[t], text);
        char padded[128];
        std::memset(padded, ' ', sizeof padded);
        const std::size_t length = std::strlen(text);
        // Longer texts are cut at 128 characters; no terminator is needed because the blank
        // padding fills the field.
        std::memcpy(padded, text, length < sizeof padded ? length : sizeof padded);
        std::memcpy(&ident[50 + 32 * t], padded, sizeof padded);
    }
}

// The IDENT goes out as a record of its own, ahead of the data record that the caller opens next.
void WriteIdent(Writer& wr, const std::int32_t ident[kIdent])
{
    vdm_NASop2ioDataInit(wr.w);
    vdm_NASop2ioDataAdd(wr.w, kIdent, ident);
    vdm_NASop2ioDataTerm(wr.w);
}

int NodeId(vis_Connect* c, int node)
{
    int id = 0;
    vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &node, &id);
    return id;
}

int ElemId(vis_Connect* c, int element)
{
    int id = 0;
    vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, &element, &id);
    return id;
}

// A nonzero data status means the state holds values for that entity; writers skip entities
// without them.
bool Defined(vis_State* state, int entity)
{
    int stat = 0;
    vis_StateDataStat(state, 1, &entity, &stat);
    return stat != 0;
}

// ---------------------------------------------------------------- grid-point tables

// Up to six values of a node in the state's current complex mode.
void NodeValues(vis_State* state, int n, std::int32_t* words)
{
    // Values go through a 64-float buffer; a state with more than 64 values per node is not read,
    // and its words become zeros.
    int nvalues = 0, npoints = 0, nsect = 0;
    vis_StateDataMax(state, &nvalues, &npoints, &nsect);
    float values[64];
    std::memset(values, 0, sizeof values);
    if (nvalues <= 64)
        vis_StateData(state, 1, &n, values);
    // With fewer than six values the remaining words keep the caller's contents, which the entry
    // initializer has zeroed.
    for (int k = 0; k < 6 && k < nvalues; ++k)
        words[k] = Bits(values[k]);
}

// Complex results: the real parts in words 2-7, the imaginary parts in words 8-13.
void WriteNodal(Writer& wr, vis_RProp* rprop, vis_State* state, const Table& t, bool complex, vis_State* imaginary)
{
    std::int32_t ident[kIdent];
    // Eight words for real entries (id, type, six values) and fourteen for complex ones.
    const int words = complex ? 14 : 8;
    // Complex tables are marked by adding 1000 to the table code and using format 2.
    Ident(wr, rprop, t.tablecode + (complex ? 1000 : 0), 0, complex ? 2 : 1, words, ident);
    ident[22] = t.thermal;
    WriteIdent(wr, ident);
    vdm_NASop2ioDataInit(wr.w);
    int mode = 1;
    vis_StateGetComplexMode(state, &mode);
    for (int n = 1; n <= wr.numnodes; ++n) {
        if (!Defined(state, n))
            continue;
        int kind = 0;
        vis_ConnectNodeAssoc(wr.c, 0, 1, &n, &kind);
        // Word 1 is the user id times 10 plus 2, e.g. node id 7 gives 72; word 2 is 1 for
        // association value 1 and 2 otherwise; the braces zero the remaining words.
        std::int32_t entry[14] = {NodeId(wr.c, n) * 10 + 2, kind == 1 ? 1 : 2};
        if (complex && imaginary) {
            // The imaginary parts are a dataset of their own.
            NodeValues(state, n, entry + 2);
            if (Defined(imaginary, n))
                NodeValues(imaginary, n, entry + 8);
        } else if (complex) {
            // Switches the state between modes 1 and 3 to read both parts, then restores the
            // caller's mode so the state is left as found.
            vis_StateSetComplexMode(state, 1);
            NodeValues(state, n, entry + 2);
            vis_StateSetComplexMode(state, 3);
            NodeValues(state, n, entry + 8);
            vis_StateSetComplexMode(state, mode);
        } else {
            NodeValues(state, n, entry + 2);
        }
        vdm_NASop2ioDataAdd(wr.w, words, entry);
    }
    vdm_NASop2ioDataTerm(wr.w);
}

// ---------------------------------------------------------------- element tables

// The element's nodes and its values at them, section by section ([section][node][value]).
struct ElemValues
{
    // Node count; it also sets the stride between sections in at().
    int n = 0;
    int nodes[kMaxNodes];
    int nsect = 1;
    // Values per node, derived in Load; 0 when the state reports no points or sections.
    int per = 0;
    // Sized for the largest accepted element: 64 sections, 20 nodes and 9 values per node.
    float v[kMaxSect * kMaxNodes * 9];
    // The offset is (sect * n + node) * per, e.g. n 4, per 6, section 1 and node 2 give 36.
    const float* at(int sect, int node) const { return v + (static_cast<std::size_t>(sect) * n + node) * per; }
};

// Fills ev with the element's nodes and values; returns false when they would overflow the fixed
// arrays, and the caller then writes no entry.
bool Load(Writer& wr, vis_State* state, int e, ElemValues& ev)
{
    vis_ConnectElemNode(wr.c, e, &ev.n, ev.nodes);
    int nvalues = 0, npoints = 0, nsect = 0;
    vis_StateDataMax(state, &nvalues, &npoints, &nsect);
    int sect = 1;
    vis_StateDataSect(state, 1, &e, &sect);
    ev.nsect = sect < 1 ? 1 : sect;
    int ndata = 0, np = 0, ns = 0;
    vis_StateDataNum(state, e, &ndata, &np, &ns);
    // e.g. 48 values over 4 points and 2 sections gives 6 per node.
    ev.per = np > 0 && ns > 0 ? ndata / (np * ns) : 0;
    if (ev.per > 9 || ev.nsect > kMaxSect || ev.n > kMaxNodes)
        return false;
    // Cleared so that missing values read as zero rather than as the previous element's.
    std::memset(ev.v, 0, sizeof ev.v);
    vis_StateDataElemNode(state, e, ev.n, ev.nodes, ev.v);
    return true;
}

// A 21-word solid block: the tensor (xx, yy, zz, xy, yz, zx) at a corner (id) or the centre.
void SolidStress(int id, const float s[6], std::int32_t out[21])
{
    float p[3], d[9];
    vsy_Principal3Df(s, 0, p, 1, d);
    // Nastran's principal 1 is the largest.
    const float p1 = p[2], p2 = p[1], p3 = p[0];
    const float* d1 = d + 6;
    const float* d2 = d + 3;
    const float* d3 = d;
    // For example, principals 3, 1 and 0 give sqrt((4 + 1 + 9) / 2) = sqrt(7), about 2.646.
    const double vm = std::sqrt(((p1 - p2) * (p1 - p2) + (p2 - p3) * (p2 - p3) + (p3 - p1) * (p3 - p1)) / 2.0);
    int k = 0;
    out[k++] = id;
    out[k++] = Bits(s[0]);
    out[k++] = Bits(s[3]);
    out[k++] = Bits(p1);
    for (int i = 0; i < 3; ++i)
        out[k++] = Bits(d1[i]);
    out[k++] = Bits((p1 + p2 + p3) / 3.0);
    out[k++] = Bits(vm);
    out[k++] = Bits(s[1]);
    out[k++] = Bits(s[4]);
    out[k++] = Bits(p2);
    for (int i = 0; i < 3; ++i)
        out[k++] = Bits(d2[i]);
    out[k++] = Bits(s[2]);
    out[k++] = Bits(s[5]);
    out[k++] = Bits(p3);
    for (int i = 0; i < 3; ++i)
        out[k++] = Bits(d3[i]);
}

// An 8-word fibre block of a shell: fibre distance, the in-plane tensor of the 3-D values
// (xx, yy, zz, xy, yz, zx), the principal angle, major, minor and the equivalent value.
void PlaneStress(double z, const float s[6], std::int32_t out[8])
{
    const float t[3] = {s[0], s[1], s[3]};
    float p[2], d[4];
    vsy_Principal2Df(t, 0, p, 1, d);
    const float minor = p[0], major = p[1];
    double cosine = d[2]; // x component of the major direction
    // Clamping keeps rounding just outside [-1, 1] from turning acos into NaN; the angle lies
    // between 0 and 180 degrees.
    cosine = cosine < -1.0 ? -1.0 : cosine > 1.0 ? 1.0 : cosine;
    out[0] = Bits(z);
    out[1] = Bits(s[0]);
    out[2] = Bits(s[1]);
    out[3] = Bits(s[3]);
    out[4] = Bits(std::acos(cosine) * 180.0 / 3.14159265358979323846);
    out[5] = Bits(major);
    out[6] = Bits(minor);
    // Equals sqrt(major^2 - major*minor + minor^2); e.g. major 3 and minor 1 give sqrt(7), about
    // 2.646.
    out[7] = Bits(std::sqrt(minor * minor + (major - minor) * (major - minor) + major * major) / std::sqrt(2.0));
}

// The element tables walk the elements by type code; a new group (IDENT record and data
// record) begins whenever the code changes.
template <class Entry, class Group>
void ForEachElement(Writer& wr, vis_State* test, Group group, Entry entry)
{
    int current = -1;
    for (int k = 0; k < wr.elems.count; ++k) {
        const int e = wr.elems.order[k];
        const int code = wr.elems.code[e - 1];
        if (code == 0 || !test || !Defined(test, e))
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(wr.c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNum(wr.c, 1, e, &n);
        if (maxi > 3 || n > kMaxNodes)
            continue;
        if (code != current) {
            if (current >= 0)
                group(current, false);
            current = code;
            group(code, true);
        }
        entry(e, code);
    }
    if (current >= 0)
        group(current, false);
}

// ElemValues is too large for the stack (11520 floats of values), so it is allocated once per call
// and reused for every element.
void WriteStress(Writer& wr, vis_RProp* rprop, vis_State* state, const Table& t, vis_State* thickness)
{
    ElemValues* ev = static_cast<ElemValues*>(vsy_Malloc(sizeof(ElemValues)));
    if (!ev) {
        Fail(wr.lib, "vdm_NASLibClose", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Corner count by code: 4 for codes 39, 144 and 64, 6 for 68, 8 for 67, otherwise 3.
    const auto corners = [](int code) {
        return code == 39 || code == 144 || code == 64 ? 4 : code == 68 ? 6 : code == 67 ? 8 : 3;
    };
    // Entry words by code, matching what the entry writer fills. Solids use 4 header words plus 21
    // for the centre and 21 per corner, e.g. code 67 gives 25 + 168 = 193. Shells use 19 for id,
    // CEN/, corner count and two centre fibres, plus 17 per corner. Code 74 keeps only id and the
    // centre's 16. Codes 1 and 255 get 5 words in their IDENT.
    const auto words = [&](int code) {
        switch (code) {
        case 34: return 17;
        case 39:
        case 68:
        case 67: return 25 + 21 * corners(code);
        case 74: return 17;
        case 144: return 19 + 17 * 4;
        case 64: return 19 + 17 * 4;
        case 75: return 19 + 17 * 3;
        default: return 5;
        }
    };
    ForEachElement(
        wr, state,
        [&](int code, bool begin) {
            if (begin) {
                std::int32_t ident[kIdent];
                Ident(wr, rprop, t.tablecode, code, 1, words(code), ident);
                ident[10] = t.word10;
                WriteIdent(wr, ident);
                vdm_NASop2ioDataInit(wr.w);
            } else {
                vdm_NASop2ioDataTerm(wr.w);
            }
        },
        [&](int e, int code) {
            // Rods (and pyramids) have an IDENT record and no entries.
            if (code == 1 || code == 255 || !Load(wr, state, e, *ev))
                return;
            // Sized for the largest entry (code 67, 193 words); zeroing leaves unfilled words 0,
            // including corner blocks beyond ev->n.
            std::int32_t entry[25 + 21 * 8];
            std::memset(entry, 0, sizeof entry);
            const int id = ElemId(wr.c, e) * 10 + 2;
            float s[6];
            const auto tensor = [&](int sect, int node) {
                std::memset(s, 0, sizeof s);
                const float* v = ev->at(sect, node);
                for (int k = 0; k < 6 && k < ev->per; ++k)
                    s[k] = v[k];
            };
            // Averages the tensor of one section over all of the element's nodes, not only its
            // corners.
            const auto centre = [&](int sect) {
                float sum[6] = {0, 0, 0, 0, 0, 0};
                for (int node = 0; node < ev->n; ++node) {
                    tensor(sect, node);
                    for (int k = 0; k < 6; ++k)
                        sum[k] += s[k] / static_cast<float>(ev->n);
                }
                std::memcpy(s, sum, sizeof s);
            };
            const int last = ev->nsect - 1;
            int n = 0;
            // e.g. end A values 1, 2, 3, 4 give max 4 and min 1. With fewer than four sections the
            // missing values count as 0 in the max and min, so sections 5 and 6 give max 6 and min
            // 0.
            if (code == 34) {
                // The element's id word, then for end A and end B the four section-point
                // values of the first component, 0, their maximum, their minimum, 0.
                entry[n++] = id;
                for (int end = 0; end < 2; ++end) {
                    float mx = -3.0e38f, mn = 3.0e38f;
                    for (int p = 0; p < 4; ++p) {
                        float v = 0.0f;
                        if (p < ev->nsect && end < ev->n && ev->per > 0)
                            v = ev->at(p, end)[0];
                        entry[n + p] = Bits(v);
                        mx = v > mx ? v : mx;
                        mn = v < mn ? v : mn;
                    }
                    entry[n + 5] = Bits(mx);
                    entry[n + 6] = Bits(mn);
                    n += 8;
                }
            } else if (code == 39 || code == 68 || code == 67) {
                entry[n++] = id;
                entry[n++] = 0;
                entry[n++] = Text4("GRID");
                entry[n++] = corners(code);
                // The centre block uses id 0 and section 0; corner blocks carry the corner node's
                // user id.
                centre(0);
                SolidStress(0, s, entry + n);
                n += 21;
                for (int node = 0; node < corners(code) && node < ev->n; ++node) {
                    tensor(0, node);
                    SolidStress(NodeId(wr.c, ev->nodes[node]), s, entry + n);
                    n += 21;
                }
            } else {
                // Fibres at half the thickness (1 unless the stored results hold one); the
                // centre takes the average over the nodes.
                float t[kMaxNodes];
                for (float& x : t)
                    x = 1.0f;
                // Without a defined thickness each node stays at 1, so fibres sit at -0.5 and
                // +0.5; thickness 0.2 everywhere gives -0.1 and +0.1.
                if (thickness && Defined(thickness, e))
                    vis_StateDataElemNode(thickness, e, ev->n, ev->nodes, t);
                float mean = 0.0f;
                for (int node = 0; node < ev->n; ++node)
                    mean += t[node] / static_cast<float>(ev->n);
                double half = 0.5 * mean;
                entry[n++] = id;
                if (code != 74) {
                    entry[n++] = Text4("CEN/");
                    entry[n++] = corners(code);
                }
                centre(0);
                PlaneStress(-half, s, entry + n);
                n += 8;
                // The top fibre uses the last section; with a single section both fibres carry
                // section 0 values at opposite distances.
                centre(last);
                PlaneStress(half, s, entry + n);
                n += 8;
                if (code != 74) {
                    for (int node = 0; node < corners(code) && node < ev->n; ++node) {
                        // Each corner's fibres use that node's own thickness rather than the mean.
                        half = 0.5 * t[node];
                        entry[n++] = NodeId(wr.c, ev->nodes[node]);
                        tensor(0, node);
                        PlaneStress(-half, s, entry + n);
                        n += 8;
                        tensor(last, node);
                        PlaneStress(half, s, entry + n);
                        n += 8;
                    }
                }
            }
            // Always writes words(code) words, whatever was filled, so every entry in a group has
            // the same length.
            vdm_NASop2ioDataAdd(wr.w, words(code), entry);
        });
    vsy_Free(ev);
}

// The element's scalar value (the average over its nodes of the first value).
float ElemScalar(Writer& wr, vis_State* state, int e, float* buffer, int size)
{
    int ndata = 0, np = 0, ns = 0;
    vis_StateDataNum(state, e, &ndata, &np, &ns);
    if (ndata <= 0 || ndata > size)
        return 0.0f;
    vis_StateData(state, 1, &e, buffer);
    const int per = np > 0 && ns > 0 ? ndata / (np * ns) : 1;
    const int points = np > 0 ? np : 1;
    float sum = 0.0f;
    for (int p = 0; p < points; ++p)
        sum += buffer[p * (per > 0 ? per : 1)];
    (void)wr;
    return sum / static_cast<float>(points);
}

// Averages the first three values of each point into out, e.g. 12 values over 4 points and 1
// section give 3 per point. Leaves zeros for a null state, an undefined element or oversized data.
void ElemVector(vis_State* state, int e, float out[3], float* buffer, int size)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!state || !Defined(state, e))
        return;
    int ndata = 0, np = 0, ns = 0;
    vis_StateDataNum(state, e, &ndata, &np, &ns);
    if (ndata <= 0 || ndata > size)
        return;
    vis_StateData(state, 1, &e, buffer);
    const int points = np > 0 ? np : 1;
    const int per = ns > 0 ? ndata / (points * ns) : ndata / points;
    for (int p = 0; p < points; ++p)
        for (int k = 0; k < 3 && k < per; ++k)
            out[k] += buffer[p * per + k] / static_cast<float>(points);
}

void WriteEnergy(Writer& wr, vis_RProp* rprop, vis_State* state, vis_State* density)
{
    enum { kBuffer = 4096 };
    float buffer[kBuffer];
    double total = 0.0;
    // A first pass over the same elements sums every energy, so each entry can give its share of
    // the total.
    ForEachElement(
        wr, state, [](int, bool) {}, [&](int e, int) { total += ElemScalar(wr, state, e, buffer, kBuffer); });
    double sum = 0.0;
    ForEachElement(
        wr, state,
        [&](int code, bool begin) {
            if (begin) {
                std::int32_t ident[kIdent];
                // Table code 18 and 4-word entries; word 3 and the words holding the type name are
                // then overwritten with the total and the code's name.
                Ident(wr, rprop, 18, 0, wr.approach, 4, ident);
                ident[2] = Bits(total);
                char name[9] = "        ";
                // Names from vdm_NASLib_ElementTypeName are 8 characters or empty, so the copy
                // fits the blank-filled buffer; an empty name leaves blanks.
                std::memcpy(name, vdm_NASLib_ElementTypeName(code), std::strlen(vdm_NASLib_ElementTypeName(code)));
                std::memcpy(&ident[5], name, 8);
                ident[11] = Bits(total);
                WriteIdent(wr, ident);
                vdm_NASop2ioDataInit(wr.w);
                // The sum restarts per group, so each closing record carries only its own code's
                // energy.
                sum = 0.0;
            } else {
                // Closing record of a group: the marker word, the group's energy sum, 0 and -1.0.
                const std::int32_t totals[4] = {kEnergyTotals, Bits(sum), 0, Bits(-1.0)};
                vdm_NASop2ioDataAdd(wr.w, 4, totals);
                vdm_NASop2ioDataTerm(wr.w);
            }
        },
        [&](int e, int) {
            const float energy = ElemScalar(wr, state, e, buffer, kBuffer);
            const float dens = density && Defined(density, e) ? ElemScalar(wr, density, e, buffer, kBuffer) : 0.0f;
            sum += energy;
            // The share is a percentage of the whole model, e.g. energy 50 of total 200 gives
            // 25.0; a zero total gives 0.
            const std::int32_t entry[4] = {ElemId(wr.c, e) * 10 + 2, Bits(energy),
                                           Bits(total != 0.0 ? energy * 100.0 / total : 0.0), Bits(dens)};
            vdm_NASop2ioDataAdd(wr.w, 4, entry);
        });
}

void WriteFlux(Writer& wr, vis_RProp* rprop, vis_State* gradient, vis_State* flux)
{
    enum { kBuffer = 4096 };
    float buffer[kBuffer];
    // Without a gradient state the flux state says which elements have values.
    vis_State* test = gradient ? gradient : flux;
    ForEachElement(
        wr, test,
        [&](int code, bool begin) {
            if (begin) {
                std::int32_t ident[kIdent];
                // Table code 4, the element code as element type, and 10-word entries.
                Ident(wr, rprop, 4, code, 1, 10, ident);
                WriteIdent(wr, ident);
                vdm_NASop2ioDataInit(wr.w);
            } else {
                vdm_NASop2ioDataTerm(wr.w);
            }
        },
        [&](int e, int code) {
            // Words: id * 10 + 2, the 8-character type name, averaged gradient (3), averaged flux
            // (3), and a last word left 0.
            std::int32_t entry[10];
            std::memset(entry, 0, sizeof entry);
            entry[0] = ElemId(wr.c, e) * 10 + 2;
            char name[9] = "        ";
            const char* typeName = vdm_NASLib_ElementTypeName(code);
            std::memcpy(name, typeName, std::strlen(typeName));
            std::memcpy(&entry[1], name, 8);
            float g[3], f[3];
            // A null gradient or flux state gives zeros, so a flux-only table writes zero
            // gradients.
            ElemVector(gradient, e, g, buffer, kBuffer);
            ElemVector(flux, e, f, buffer, kBuffer);
            for (int k = 0; k < 3; ++k) {
                entry[3 + k] = Bits(g[k]);
                entry[6 + k] = Bits(f[k]);
            }
            vdm_NASop2ioDataAdd(wr.w, 10, entry);
        });
}

// ---------------------------------------------------------------- loading from the store

struct Loaded
{
    vis_RProp* rprop = nullptr;
    vis_State* state = nullptr;
    ~Loaded()
    {
        if (rprop)
            vis_RPropEnd(rprop);
        if (state)
            vis_StateEnd(state);
    }
};

// Loads dataset index of the store into a new state over the written model's grid function.
bool LoadState(vdm_NASLib* lib, vdm_Library* store, int index, Loaded& out)
{
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(store, index, &ds);
    if (!ds)
        return false;
    char name[VDM_DATASET_NAME];
    vdm_DatasetGetName(ds, name);
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(ds, &enttype, &subtype);
    // When either creation fails, the Loaded destructor ends whichever one was made.
    out.rprop = vis_RPropBegin();
    out.state = vis_StateBegin();
    if (!out.rprop || !out.state) {
        Fail(lib, "vdm_NASLibClose", SYS_ERROR_MEMORY, "Creation Failure");
        return false;
    }
    // Binding to the written grid function makes node and element indices refer to the model that
    // FlushResults loaded.
    vis_StateSetObject(out.state, VIS_OBJ_GRIDFUN, lib->writegridfun);
    // Only subtypes 1 and 12 are kept; any other subtype is defined as 0.
    vis_RPropDef(out.rprop, enttype, subtype == 1 || subtype == 12 ? subtype : 0);
    vis_RPropSetDatasetName(out.rprop, name);
    vdm_LManLoadState(lib->writer->lman, out.state, out.rprop);
    if (const int code = vsy_ObjectError(lib->writer->lman)) {
        lib->ierr = code;
        return false;
    }
    return true;
}

// The index of the dataset of the store named like the result property's with another base
// name (-1 when none).
int Companion(vdm_Library* store, vis_RProp* rprop, const char* base, const char* where)
{
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    char name[VDM_DATASET_NAME];
    if (id3 != 0)
        std::snprintf(name, sizeof name, "%s.%s:%d:%d:%d", base, where, id1, id2, id3);
    else if (id2 != 0)
        std::snprintf(name, sizeof name, "%s.%s:%d:%d", base, where, id1, id2);
    else
        std::snprintf(name, sizeof name, "%s.%s:%d", base, where, id1);
    int found[2] = {-1, -1}, count = 0;
    // At most two matches are asked for, and the first one is used.
    vdm_LibrarySearch(store, name, 2, found, &count);
    return count >= 1 ? found[0] : -1;
}

// The dataset that the "Link.Complex" attribute of dataset index names (its imaginary
// parts); -1 when none.
int LinkedComplex(vdm_Library* store, int index)
{
    int count = 0;
    vdm_LibraryGetNumAttributes(store, index, &count);
    for (int a = 0; a < count; ++a) {
        char name[VDM_ATTRIBUTE_VALUE] = "";
        int length = 0, type = 0;
        vdm_LibraryInqAttribute(store, index, a, name, &length, &type);
        // Only an attribute of type 3 with that exact name and a value length that fits the buffer
        // is read.
        if (type != 3 || std::strcmp(name, "Link.Complex") != 0 || length <= 0 || length >= VDM_ATTRIBUTE_VALUE)
            continue;
        char value[VDM_ATTRIBUTE_VALUE + 1] = "";
        vdm_LibraryGetAttValue(store, index, a, value);
        int found[2] = {-1, -1}, n = 0;
        vdm_LibrarySearch(store, value, 2, found, &n);
        vsy_ObjectError(store);
        return n >= 1 ? found[0] : -1;
    }
    vsy_ObjectError(store);
    return -1;
}

// Writes one data block for a table row. Complexness is decided once, from the first dataset's
// data type or its complex link, and applies to every dataset in the block. The loop stops at the
// first dataset that fails to load or once ierr is set, yet the tail and end-of-data marks are
// still written.
void WriteResultTable(Writer& wr, const Table& t, const int* indices, int count)
{
    if (count <= 0)
        return;
    vdm_NASLib* lib = wr.lib;
    // Complex values (two parts) by the first dataset's data type.
    char first[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_LibraryInqDataset(wr.store, indices[0], first, &length, &rows, &columns, &datatype);
    const bool complex = datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX;
    const bool linked = LinkedComplex(wr.store, indices[0]) >= 0;
    vdm_NASop2ioRewindEOD(wr.w);
    vdm_NASop2ioWriteDBHead(wr.w, t.block, kResultTrailer, t.block, 5, kResultHeader);
    for (int k = 0; k < count && lib->ierr == 0; ++k) {
        Loaded ds;
        if (!LoadState(lib, wr.store, indices[k], ds))
            break;
        if (t.kind == kNodal) {
            Loaded imaginary;
            const int at = LinkedComplex(wr.store, indices[k]);
            const bool haveImaginary = at >= 0 && LoadState(lib, wr.store, at, imaginary);
            WriteNodal(wr, ds.rprop, ds.state, t, complex || linked, haveImaginary ? imaginary.state : nullptr);
        } else if (t.kind == kStress) {
            Loaded thickness;
            int found[2] = {-1, -1}, n = 0;
            // Every stress dataset uses the first dataset named THICKNESS.EL, whatever its
            // identifiers.
            vdm_LibrarySearch(wr.store, "THICKNESS.EL", 2, found, &n);
            const bool haveThickness = n >= 1 && LoadState(lib, wr.store, found[0], thickness);
            WriteStress(wr, ds.rprop, ds.state, t, haveThickness ? thickness.state : nullptr);
        } else if (t.kind == kEnergy) {
            Loaded density;
            const int at = Companion(wr.store, ds.rprop, "SE_DENSITY", "E");
            const bool haveDensity = at >= 0 && LoadState(lib, wr.store, at, density);
            WriteEnergy(wr, ds.rprop, ds.state, haveDensity ? density.state : nullptr);
        } else {
            // A gradient table takes the flux of the same identifiers; a flux-only table has
            // no gradient.
            if (ds.rprop->type == 6) {
                WriteFlux(wr, ds.rprop, nullptr, ds.state);
            } else {
                Loaded flux;
                const int at = Companion(wr.store, ds.rprop, "HEAT_FLUX", "E");
                const bool haveFlux = at >= 0 && LoadState(lib, wr.store, at, flux);
                WriteFlux(wr, ds.rprop, ds.state, haveFlux ? flux.state : nullptr);
            }
        }
    }
    vdm_NASop2ioWriteDBTail(wr.w);
    vdm_NASop2ioWriteEOD(wr.w);
}

// Gives each element its type code and a counting sort by code. For example, codes 67, 39, 67 for
// elements 1-3 give start[39] 0 and start[67] 1, so order becomes 2, 1, 3. Returns false on
// allocation failure, and the Elements destructor frees what was made.
bool ElementTypes(Writer& wr)
{
    Elements& el = wr.elems;
    el.count = wr.numelems;
    el.order = static_cast<int*>(vsy_MallocArray(el.count + 1, sizeof(int)));
    el.code = static_cast<int*>(vsy_MallocArray(el.count + 1, sizeof(int)));
    if (!el.order || !el.code)
        return false;
    // Indexing by code relies on vdm_NASLib_ElementTypeCode returning values below 256; its
    // largest is 255.
    int counts[256] = {0};
    for (int e = 1; e <= el.count; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, feature = 0;
        vis_ConnectTopology(wr.c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemAssoc(wr.c, VIS_ASSOC_CLASS, 1, &e, &feature);
        el.code[e - 1] = vdm_NASLib_ElementTypeCode(shape, maxi, feature, wr.lib->variant);
        ++counts[el.code[e - 1]];
    }
    // A counting sort by code keeps the element order within a code.
    int start[256];
    int at = 0;
    for (int code = 0; code < 256; ++code) {
        start[code] = at;
        at += counts[code];
    }
    for (int e = 1; e <= el.count; ++e)
        el.order[start[el.code[e - 1]]++] = e;
    return true;
}

// Closes and ends the store, then the native library and manager, removes the store file and
// resets the stored count, so any states not yet written are lost.
void EndStore(vdm_NASLibWriter* wr)
{
    if (wr->store) {
        vdm_DataFunClose(wr->store);
        vdm_DataFunError(wr->store);
        vdm_DataFunEnd(wr->store);
        wr->store = nullptr;
    }
    if (wr->natlib) {
        vdm_NatLibEnd(wr->natlib);
        wr->natlib = nullptr;
    }
    if (wr->lman) {
        vdm_LManEnd(wr->lman);
        wr->lman = nullptr;
    }
    if (wr->storename[0])
        std::remove(wr->storename);
    wr->stored = 0;
}

// Clears lib->writer after freeing, so later calls find no writer and return at once.
void FreeWriter(vdm_NASLib* lib)
{
    vdm_NASLibWriter* wr = lib->writer;
    if (!wr)
        return;
    EndStore(wr);
    if (wr->op2) {
        vdm_NASop2ioClose(wr->op2);
        vdm_NASop2ioEnd(wr->op2);
    }
    vsy_Free(wr);
    lib->writer = nullptr;
}

} // namespace

// Maps a shape to a type code; 0 means the element is never written. Lines give 1 or 34 by
// feature, triangles and quadrilaterals need feature 2 and give 75 or 64 when maxi is 3, and
// pyramids give 255 only for variant 7.
int vdm_NASLib_ElementTypeCode(int shape, int maxi, int feature, int variant)
{
    switch (shape) {
    case VIS_SHAPE_LINE:
        return feature == 5 ? 1 : feature == 4 ? 34 : 0;
    case VIS_SHAPE_TRI:
        return feature == 2 ? (maxi == 3 ? 75 : 74) : 0;
    case VIS_SHAPE_QUAD:
        return feature == 2 ? (maxi == 3 ? 64 : 144) : 0;
    case VIS_SHAPE_TET:
        return 39;
    case VIS_SHAPE_PYR:
        return variant == 7 ? 255 : 0;
    case VIS_SHAPE_WED:
        return 68;
    case VIS_SHAPE_HEX:
        return 67;
    default:
        return 0;
    }
}

// Names are blank-padded to 8 characters; any other code, 255 included, gives an empty string.
const char* vdm_NASLib_ElementTypeName(int code)
{
    switch (code) {
    case 1: return "ROD     ";
    case 34: return "BAR     ";
    case 74: return "TRIA3   ";
    case 75: return "TRIA6   ";
    case 64: return "QUAD8   ";
    case 144: return "QUAD4   ";
    case 39: return "TETRA   ";
    case 68: return "PENTA   ";
    case 67: return "HEXA    ";
    default: return "";
    }
}

// Drops any earlier writer first, then opens the output. The store file name is the output name
// plus ".vdm", e.g. "out.op2" gives "out.op2.vdm". The store itself is only created by the first
// vdm_NASLibWriteState.
int vdm_NASLib_OpenWrite(vdm_NASLib* lib, const char* filename, int mode)
{
    FreeWriter(lib);
    auto* wr = static_cast<vdm_NASLibWriter*>(vsy_Malloc(sizeof(vdm_NASLibWriter)));
    if (!wr)
        return SYS_ERROR_MEMORY;
    std::memset(wr, 0, sizeof *wr);
    lib->writer = wr;
    wr->op2 = vdm_NASop2ioBegin();
    if (!wr->op2) {
        FreeWriter(lib);
        return SYS_ERROR_MEMORY;
    }
    vdm_NASop2ioOpen(wr->op2, filename, mode);
    const int code = vsy_ObjectError(wr->op2);
    if (code != 0) {
        FreeWriter(lib);
        return code;
    }
    std::snprintf(wr->storename, sizeof wr->storename, "%s.vdm", filename);
    return 0;
}

// Writes the stored tables, then closes the output. Returns lib->ierr if it is set and otherwise
// the close error; the writer and its store file are freed in every case.
int vdm_NASLib_CloseWrite(vdm_NASLib* lib)
{
    vdm_NASLibWriter* wr = lib->writer;
    if (!wr)
        return 0;
    vdm_NASLib_FlushResults(lib);
    int code = lib->ierr;
    if (wr->op2) {
        vdm_NASop2ioClose(wr->op2);
        if (const int c = vsy_ObjectError(wr->op2))
            code = code ? code : c;
    }
    FreeWriter(lib);
    return code;
}

// Frees the writer without flushing, so stored states are discarded.
void vdm_NASLib_EndWrite(vdm_NASLib* lib)
{
    FreeWriter(lib);
}

// Needs an open writer, a state with a grid function, and a result property. The first call
// creates the store and saves the mesh of that state's grid function; later calls only save
// states.
void vdm_NASLibWriteState(vdm_NASLib* lib, vis_RProp* rprop, vis_State* state)
{
    const char* const name = "vdm_NASLibWriteState";
    vdm_NASLibWriter* wr = lib->writer;
    if (!wr) {
        Fail(lib, name, SYS_ERROR_OPERATION, "Library not open for writing");
        return;
    }
    void* gridfun = nullptr;
    if (state)
        vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &gridfun);
    if (!gridfun || !rprop) {
        Fail(lib, name, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    if (!wr->store) {
        wr->store = vdm_DataFunBegin();
        wr->natlib = vdm_NatLibBegin();
        wr->lman = vdm_LManBegin();
        if (!wr->store || !wr->natlib || !wr->lman) {
            EndStore(wr);
            Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        vdm_NatLibDataFun(wr->natlib, wr->store);
        vdm_DataFunSetStatus(wr->store, VDM_NATLIB_CREATE);
        vdm_DataFunOpen(wr->store, 0, wr->storename, 1);
        if (const int code = vdm_DataFunError(wr->store)) {
            EndStore(wr);
            lib->ierr = code;
            vsy_ErrorReportf(name, code, "filename= %s", wr->storename);
            return;
        }
        vdm_LManSetObject(wr->lman, VDM_LMAN_DATAFUN, wr->store);
        // The mesh of the state: a connectivity that forwards to its grid function.
        vis_Connect* c = vis_ConnectBegin();
        vis_Model* model = vis_ModelBegin();
        if (!c || !model) {
            if (c)
                vis_ConnectEnd(c);
            if (model)
                vis_ModelEnd(model);
            EndStore(wr);
            Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
            return;
        }
        vis_ConnectSetObject(c, VIS_OBJ_GRIDFUN, gridfun);
        vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
        vdm_LManSaveModel(wr->lman, model);
        vis_ModelEnd(model);
        vis_ConnectEnd(c);
        if (const int code = vsy_ObjectError(wr->lman)) {
            EndStore(wr);
            lib->ierr = code;
            return;
        }
    }
    lib->analysisclass = 1;
    // Set on each call, so the last state saved decides the solution type and thus every table's
    // approach code.
    lib->soltype = SolutionType(rprop);
    vdm_LManSetParami(wr->lman, LMAN_NODATA, 1);
    vdm_LManSaveState(wr->lman, state, rprop);
    if (const int code = vsy_ObjectError(wr->lman)) {
        lib->ierr = code;
        return;
    }
    // Counted only on success; FlushResults writes nothing while the count is 0.
    ++wr->stored;
}

// Returns at once when nothing was stored. Otherwise it writes each kTables row whose pattern
// matches, stopping at the first error, which stays in lib->ierr.
void vdm_NASLib_FlushResults(vdm_NASLib* lib)
{
    vdm_NASLibWriter* wr = lib->writer;
    if (!wr || !wr->store || wr->stored == 0)
        return;
    const char* const name = "vdm_NASLibClose";
    vis_Model* model = vis_ModelBegin();
    if (!model) {
        Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vdm_LManLoadModel(wr->lman, model);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    if (const int code = vsy_ObjectError(wr->lman)) {
        lib->ierr = code;
    } else if (!c) {
        Fail(lib, name, SYS_ERROR_NULLOBJECT, "Connect object");
    } else {
        vis_ConnectGridFun(c, lib->writegridfun);
        vdm_ConnMapSetFormat(lib->connmap, VDM_NASLIB_OUTPUT2);
        if (!wr->labelled) {
            // States without a model: the tables still follow a label, so the file reads.
            int status = 0, day = 0, month = 0, year = 0;
            vsy_DateGet(&status, &day, &month, &year);
            vdm_NASop2ioWriteLabel(wr->op2, day, month, year);
            vdm_NASop2ioWriteEOD(wr->op2);
            wr->labelled = 1;
        }
        // The counts and store are filled just below; the approach is set per table before it is
        // written.
        Writer w{lib, wr->op2, c, nullptr, 0, 0, 0, {}};
        vdm_DataFunGetLibrary(wr->store, &w.store);
        int nn = 0, ne = 0;
        vis_ConnectInq(c, &nn, &ne);
        w.numnodes = lib->numnodes < nn ? lib->numnodes : nn;
        w.numelems = lib->numelems < ne ? lib->numelems : ne;
        int numdatasets = 0;
        vdm_LibraryGetNumDataset(w.store, &numdatasets);
        // One slot more than the dataset count, so the search can never overflow it and the array
        // is never empty.
        int* indices = static_cast<int*>(vsy_MallocArray(numdatasets + 1, sizeof(int)));
        if (!indices || !ElementTypes(w)) {
            Fail(lib, name, SYS_ERROR_MEMORY, "Creation Failure");
        } else {
            bool gradients = false;
            for (const Table& t : kTables) {
                if (lib->ierr != 0)
                    break;
                const bool fluxTable = std::strcmp(t.pattern, "HEAT_FLUX.E:*") == 0;
                // Gradient tables already carry the flux of matching identifiers, so separate flux
                // tables are written only when no gradients were found.
                if (fluxTable && gradients)
                    continue;
                int count = 0;
                vdm_LibrarySearch(w.store, t.pattern, numdatasets + 1, indices, &count);
                if (count > 0) {
                    // The approach code comes from the solution type of the stored states.
                    int hist = 0;
                    vdm_Dataset* first = nullptr;
                    vdm_LibraryGetDataset(w.store, indices[0], &first);
                    char dsname[VDM_DATASET_NAME] = "";
                    if (first)
                        vdm_DatasetGetName(first, dsname);
                    // For example, with soltype 5 (not mapped by ApproachOf) a first dataset named
                    // HIST.D gives approach 1, any other name gives 0.
                    hist = std::strncmp(dsname, "HIST.", 5) == 0;
                    w.approach = ApproachOf(lib->soltype, hist);
                }
                if (std::strcmp(t.pattern, "TEMP_GRAD.E:*") == 0)
                    gradients = count > 0;
                WriteResultTable(w, t, indices, count);
                // Output stream errors become lib->ierr, which stops the following tables.
                if (const int code = vsy_ObjectError(wr->op2))
                    lib->ierr = code;
            }
        }
        vsy_Free(indices);
    }
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}
