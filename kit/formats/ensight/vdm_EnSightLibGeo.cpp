// The geometry files of an EnSight case: EnSight Gold and EnSight 6 layouts in the three
// encodings of the file stream, read into the model of a library (nodes, elements of every
// keyword with their ghost twins, polygons and polyhedra as closed node lists, structured
// blocks, part names, user ids), or, in coordinates mode, only the node coordinates of a
// later step of an unchanging mesh.
//
// Counts read from a file are checked against the bytes left in it before anything is sized
// by them (a value takes at least 4 bytes of a binary file and 1 byte of a text file); node
// and element totals stay within the int range. Gold element node numbers are local to their
// part and EnSight 6 ones are node ids: a number that names no node of the part, or an id
// never defined, fails the file with "Undefined element connection, element= %d, index= %d,
// node= %d" (SYS_ERROR_OPERATION).
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_EnSightLibOpen";

// Element association types this reader writes beyond the kit's named ones.
enum { kAssocBlank = 6, kAssocGhostFlag = 15, kAssocName1 = 31, kAssocName2 = 32, kAssocGhost = 37 };

// Nodes of a uniform or rectilinear block, whose coordinates the file does not list, beyond
// which the file must hold a byte a node.
const std::int64_t kGeneratedNodes = 1 << 24;

// Elements of a binary section read at a time.
const int kChunk = 65536;

// The element keywords: shape and order, and the type names stored in associations 31
// and 32.
struct Keyword
{
    const char* name;
    int shape;
    int maxi;
    const char* typeName;
    const char* ghostName;
};
const Keyword kKeywords[] = {
    {"point", 0, 1, "point   ", "g_point "},     {"bar2", 1, 0, "bar2    ", "g_bar2  "},
    {"bar3", 1, 3, "bar3    ", "g_bar3  "},      {"tria3", 2, 0, "tria3   ", "g_tria3 "},
    {"tria6", 2, 3, "tria6   ", "g_tria6 "},     {"quad4", 3, 0, "quad4   ", "g_quad4 "},
    {"quad8", 3, 3, "quad8   ", "g_quad8 "},     {"tetra4", 4, 0, "tetra4  ", "g_tetra4"},
    {"tetra10", 4, 3, "tetra10 ", "g_tet10 "},   {"pyramid5", 5, 0, "pyramid5", "g_pyr5  "},
    {"pyramid13", 5, 3, "pyr13   ", "g_pyr13 "}, {"penta6", 6, 0, "penta6  ", "g_penta6"},
    {"penta15", 6, 3, "penta15 ", "g_pen15 "},   {"hexa8", 7, 0, "hexa8   ", "g_hexa8 "},
    {"hexa20", 7, 3, "hexa20  ", "g_hexa20"},    {"nsided", 8, 0, "nsided  ", "g_nsided"},
    {"nfaced", 9, 0, "nfaced  ", "g_nfaced"},
};

bool StartsWith(const char* text, const char* prefix)
{
    return vdm_EnSightLib_Begins(text, prefix);
}

// The keyword of a section line: the table row whose name (or ghost name) begins the line.
const Keyword* FindKeyword(const char* line, bool* ghost)
{
    for (const Keyword& k : kKeywords) {
        if (StartsWith(line, k.name)) {
            *ghost = false;
            return &k;
        }
        if (line[0] == 'g' && line[1] == '_' && StartsWith(line + 2, k.name)) {
            *ghost = true;
            return &k;
        }
    }
    return nullptr;
}

// A 4-byte word of four characters, the first in the lowest byte.
int NameWord(const char* text)
{
    unsigned int w = 0;
    for (int i = 3; i >= 0; --i)
        w = (w << 8) | static_cast<unsigned char>(text[i]);
    return static_cast<int>(w);
}

// The n-th blank-separated word (from 1) of a text, into a buffer of `size` bytes; false
// when there is none.
bool WordOf(const char* text, int n, char* word, int size)
{
    const char* p = text;
    for (int k = 1;; ++k) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return false;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (k == n) {
            const int len = static_cast<int>(p - start) < size - 1 ? static_cast<int>(p - start) : size - 1;
            std::memcpy(word, start, static_cast<std::size_t>(len));
            word[len] = '\0';
            return true;
        }
    }
}

// The keyword of a section line cut at its first blank, at most 15 characters.
void CutKeyword(const char* line, char* keyword)
{
    int n = 0;
    while (line[n] && line[n] != ' ' && line[n] != '\t' && n < 15)
        ++n;
    std::memcpy(keyword, line, static_cast<std::size_t>(n));
    keyword[n] = '\0';
}

struct Geo
{
    vdm_EnSightLib* lib;
    vdm_EnSightStream* s;
    const char* file;
    vis_Connect* connect;
    bool model;          // building the model; otherwise delivering coordinates
    float* coords;       // coordinates mode: the caller's array ...
    std::int64_t capacity; // ... of that many floats
    bool gold;
    bool binary;
    bool nodeIds;
    bool elemIds;
    int part;            // the current part's number
    vdm_EnSightPart* cur; // its tables (model mode: made at its part line)
    int pending;         // nodes of the coordinate section not yet counted, -1 none
    bool failed;         // the error flag of the file
    bool reported;       // a failure was reported with its own text
    char text[VDM_ENSIGHTSTREAM_TEXT + 1];

    // The next 80-character text with its zero bytes as blanks; false at the end.
    bool Text() { return vdm_EnSightLib_Text(s, text); }
    bool Holds(std::int64_t values) const { return vdm_EnSightLib_Holds(s, binary, values); }
    void Invalid()
    {
        Report(SYS_ERROR_FILE, "Invalid file= %s", file);
    }
    void Report(int code, const char* format, const char* what)
    {
        lib->errorCode = code;
        vsy_ErrorReportf(kOpen, code, format, what);
        failed = true;
        reported = true;
    }
    // An element node number that names no node; `user` the element's id (its index when it
    // has none).
    void Undefined(int element, int user, int node)
    {
        lib->errorCode = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kOpen, SYS_ERROR_OPERATION, "Undefined element connection, element= %d, index= %d, node= %d",
                         user, element, node);
        failed = true;
        reported = true;
    }
    void Memory()
    {
        lib->errorCode = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kOpen, SYS_ERROR_MEMORY, "Creation Failure");
        failed = true;
        reported = true;
    }
    // Counts the pending coordinate section.
    void ClosePending()
    {
        if (pending < 0)
            return;
        if (model)
            lib->numNodes += pending;
        else
            lib->totalNodes += pending;
        pending = -1;
    }
    // The position of the model node that node j (from 1) of the section of a model part
    // takes in coordinates mode; 0 when the model has no such node.
    static int ModelNode(const vdm_EnSightPart* p, int j)
    {
        if (!p || j < 1 || j > p->numNodes)
            return 0;
        return p->firstNode + j - 1;
    }
    void PutCoords(int node, float x, float y, float z)
    {
        if (node < 1 || 3 * static_cast<std::int64_t>(node) > capacity)
            return;
        float* c = coords + 3 * static_cast<std::int64_t>(node - 1);
        c[0] = x;
        c[1] = y;
        c[2] = z;
    }
    // Node index of an EnSight 6 node id; 0 for an id never defined.
    int IndexOfId(int id) const
    {
        int index = 0;
        if (lib->nodeIndex)
            vsy_IntHashLookup(lib->nodeIndex, id, &index);
        return index;
    }
    bool EnterId(int id, int index)
    {
        if (!lib->nodeIndex) {
            lib->nodeIndex = vsy_IntHashBegin();
            if (!lib->nodeIndex)
                return false;
        }
        vsy_IntHashInsert(lib->nodeIndex, id, index);
        return vsy_ObjectError(lib->nodeIndex) == 0;
    }
};

// A temporary array of n values of 4 bytes (n checked by the caller), null when it cannot be
// had.
template <typename T> T* Scratch(std::int64_t n)
{
    return static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T)));
}

// ---------------------------------------------------------------- coordinates

int ReadCoords(Geo& g)
{
    int n = 0;
    if (vdm_EnSightStreamReadInt(g.s, 1, &n))
        return 1;
    if (n < 0) {
        g.Invalid();
        return 1;
    }
    if (g.model && g.cur)
        g.cur->numNodes = n;
    g.pending = n;
    if (n == 0)
        return 0;
    const std::int64_t values = 3 * static_cast<std::int64_t>(n) + (g.nodeIds ? n : 0);
    const std::int64_t base = g.model ? g.lib->numNodes : g.lib->totalNodes;
    if (!g.Holds(values) || base + n > INT_MAX) {
        g.pending = -1;
        if (g.cur && g.model)
            g.cur->numNodes = 0;
        g.Invalid();
        return 1;
    }
    int* ids = g.nodeIds ? Scratch<int>(n) : nullptr;
    float* xyz = Scratch<float>(3 * static_cast<std::int64_t>(n));
    if ((g.nodeIds && !ids) || !xyz) {
        vsy_Free(ids);
        vsy_Free(xyz);
        g.Memory();
        return 1;
    }
    // xyz holds the values as x, y, z per node (EnSight 6) or as three blocks (Gold).
    int failed = 0;
    bool interleaved = !g.gold;
    if (!g.gold && g.nodeIds && !g.binary) {
        const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                              VDM_ENSIGHTSTREAM_FLOAT};
        for (int j = 0; j < n && !failed; ++j) {
            unsigned char line[16];
            failed = vdm_EnSightStreamReadMixed(g.s, 4, kinds, line);
            std::memcpy(&ids[j], line, 4);
            std::memcpy(&xyz[3 * static_cast<std::int64_t>(j)], line + 4, 12);
        }
    } else {
        if (g.nodeIds)
            failed = vdm_EnSightStreamReadInt(g.s, n, ids);
        if (!failed)
            failed = vdm_EnSightStreamReadFloat(g.s, 3 * static_cast<std::int64_t>(n), xyz);
    }
    if (failed) {
        vsy_Free(ids);
        vsy_Free(xyz);
        g.pending = -1;
        if (g.cur && g.model)
            g.cur->numNodes = 0;
        return 1;
    }
    auto at = [&](int j, int c) -> float {
        return interleaved ? xyz[3 * static_cast<std::int64_t>(j) + c] : xyz[static_cast<std::int64_t>(c) * n + j];
    };
    bool positive = true;
    if (g.nodeIds)
        for (int j = 0; j < n && positive; ++j)
            positive = ids[j] > 0;
    const int first = static_cast<int>(base);
    const vdm_EnSightPart* modelPart = g.model ? nullptr : vdm_EnSightLib_Part(g.lib, g.part, 0);
    bool ok = true;
    for (int j = 0; j < n && ok; ++j) {
        const float x[3] = {at(j, 0), at(j, 1), at(j, 2)};
        if (g.model) {
            const int node = first + j + 1;
            vis_ConnectSetCoords(g.connect, node, x);
            if (g.nodeIds && (positive || !g.gold))
                vis_ConnectSetNodeAssoc(g.connect, VIS_ASSOC_USERID, node, ids[j]);
            if (!g.gold)
                ok = g.EnterId(g.nodeIds ? ids[j] : node, node);
        } else if (g.gold) {
            g.PutCoords(Geo::ModelNode(modelPart, j + 1), x[0], x[1], x[2]);
        } else {
            // EnSight 6: the whole model's nodes, placed by their ids.
            const int node = g.nodeIds ? g.IndexOfId(ids[j]) : first + j + 1;
            if (node >= 1 && node <= g.lib->numNodes)
                g.PutCoords(node, x[0], x[1], x[2]);
        }
    }
    vsy_Free(ids);
    vsy_Free(xyz);
    if (!ok || (g.model && vis_ConnectError(g.connect))) {
        g.Memory();
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- element sections

// Registers a section of the current part (the part number 0 before any part line); false
// when the part has it already (the file's error) or it cannot be stored.
bool Register(Geo& g, const char* keyword, int count)
{
    if (!g.model)
        return true;
    if (!g.cur) {
        g.cur = vdm_EnSightLib_Part(g.lib, g.part, 1);
        if (!g.cur) {
            g.Memory();
            return false;
        }
    }
    vdm_EnSightPart* p = g.cur;
    if (vdm_EnSightLib_Block(p, keyword)) {
        g.failed = true;
        return false;
    }
    if (p->numBlocks == p->capBlocks) {
        const int cap = p->capBlocks ? 2 * p->capBlocks : 4;
        void* grown = vsy_ReallocArray(p->blocks, cap, sizeof(vdm_EnSightBlock));
        if (!grown) {
            g.Memory();
            return false;
        }
        p->blocks = static_cast<vdm_EnSightBlock*>(grown);
        p->capBlocks = cap;
    }
    vdm_EnSightBlock& b = p->blocks[p->numBlocks++];
    vsy_StringCopyN(keyword, b.keyword, static_cast<int>(sizeof b.keyword));
    b.first = g.lib->numElems + 1;
    b.count = count;
    return true;
}

// The model node of a node number of an element: Gold part-local numbers, EnSight 6 ids;
// 0 when it names none.
int NodeOf(Geo& g, int number)
{
    if (g.gold) {
        const int nodes = g.pending > 0 ? g.pending : (g.cur ? g.cur->numNodes : 0);
        if (number < 1 || number > nodes)
            return 0;
        return g.lib->numNodes + number;
    }
    return g.IndexOfId(number);
}

// The element count of a section; false (after the report for an impossible count) when it
// does not read.
bool SectionCount(Geo& g, int* ne)
{
    if (vdm_EnSightStreamReadInt(g.s, 1, ne))
        return false;
    if (*ne < 0 || static_cast<std::int64_t>(g.lib->numElems) + *ne > INT_MAX || !g.Holds(*ne)) {
        g.Invalid();
        return false;
    }
    return true;
}

void SetElement(Geo& g, int element, int shape, int maxi, const int* nodes, const char* typeName, bool ghost)
{
    vis_Connect* c = g.connect;
    vis_ConnectSetTopology(c, element, shape, maxi, 0, 0);
    vis_ConnectSetElemNode(c, element, nodes);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, element, g.part);
    if (typeName) {
        vis_ConnectSetElemAssoc(c, kAssocName1, element, NameWord(typeName));
        vis_ConnectSetElemAssoc(c, kAssocName2, element, NameWord(typeName + 4));
    }
    if (ghost)
        vis_ConnectSetElemAssoc(c, kAssocGhost, element, 1);
}

// Element ids of a section (read when the file has them): association 10 in model mode.
bool ReadElemIds(Geo& g, int ne, int* ids)
{
    if (vdm_EnSightStreamReadInt(g.s, ne, ids))
        return false;
    return true;
}

int ReadElements(Geo& g, const char* keyword, const Keyword& k, bool ghost)
{
    int ne = 0;
    if (!SectionCount(g, &ne)) {
        g.failed = true;
        return 1;
    }
    if (!Register(g, keyword, ne))
        return 1;
    int nn = 0;
    vis_ShapeNumNode(k.shape, k.maxi, 0, 0, &nn);
    const bool idLines = !g.gold && !g.binary && g.elemIds;
    const bool idBlock = g.elemIds && (g.gold || g.binary);
    const std::int64_t values = static_cast<std::int64_t>(ne) * nn + (g.elemIds ? ne : 0);
    if (!g.Holds(values)) {
        g.Invalid();
        return 1;
    }
    if (!g.model) {
        // Coordinates mode passes over the section.
        int failed = idBlock ? vdm_EnSightStreamSkip(g.s, ne, VDM_ENSIGHTSTREAM_INT) : 0;
        for (int e = 0; e < ne && !failed && idLines; ++e)
            failed = vdm_EnSightStreamSkip(g.s, nn + 1, VDM_ENSIGHTSTREAM_INT);
        if (!failed && !idLines)
            failed = vdm_EnSightStreamSkip(g.s, static_cast<std::int64_t>(ne) * nn, VDM_ENSIGHTSTREAM_INT);
        if (failed)
            g.failed = true;
        return failed;
    }
    const int first = g.lib->numElems;
    // Room for the section's elements at once, and an eighth more of what came before, so
    // that many small sections do not resize the tables each time.
    const std::int64_t room = static_cast<std::int64_t>(first) + ne + first / 8;
    vis_ConnectReserveElems(g.connect, room < INT_MAX ? static_cast<int>(room) : INT_MAX);
    // Binary node lists are read a chunk of elements at a time; a text file's in one go, as
    // its lines may hold the numbers of several elements.
    const int chunk = g.binary && ne > kChunk ? kChunk : (ne > 0 ? ne : 1);
    int* ids = g.elemIds ? Scratch<int>(ne) : nullptr;
    int* conn = Scratch<int>(static_cast<std::int64_t>(chunk) * (nn + 1));
    if ((g.elemIds && !ids) || !conn) {
        vsy_Free(ids);
        vsy_Free(conn);
        g.lib->numElems += ne;
        g.Memory();
        return 1;
    }
    int failed = idBlock && !ReadElemIds(g, ne, ids);
    const char* typeName = ghost ? k.ghostName : k.typeName;
    int nodes[32];
    for (int from = 0; from < ne && !failed; from += chunk) {
        const int n = ne - from < chunk ? ne - from : chunk;
        if (idLines) {
            for (int e = 0; e < n && !failed; ++e) {
                int* line = conn + static_cast<std::int64_t>(e) * (nn + 1);
                failed = vdm_EnSightStreamReadInt(g.s, nn + 1, line);
                ids[from + e] = line[0];
            }
        } else {
            failed = vdm_EnSightStreamReadInt(g.s, static_cast<std::int64_t>(n) * nn, conn);
        }
        for (int e = 0; e < n && !failed; ++e) {
            const int element = first + from + e + 1;
            const int* list = idLines ? conn + static_cast<std::int64_t>(e) * (nn + 1) + 1
                                      : conn + static_cast<std::int64_t>(e) * nn;
            for (int i = 0; i < nn; ++i) {
                nodes[i] = NodeOf(g, list[i]);
                if (nodes[i] == 0) {
                    g.Undefined(element, ids ? ids[from + e] : element, list[i]);
                    failed = 1;
                    break;
                }
            }
            if (failed)
                break;
            SetElement(g, element, k.shape, k.maxi, nodes, typeName, ghost);
            if (ids)
                vis_ConnectSetElemAssoc(g.connect, VIS_ASSOC_USERID, element, ids[from + e]);
        }
    }
    vsy_Free(ids);
    vsy_Free(conn);
    g.lib->numElems += ne;
    if (vis_ConnectError(g.connect)) {
        g.Memory();
        return 1;
    }
    if (failed)
        g.failed = true;
    return failed;
}

// Polygons (nsided) and polyhedra (nfaced): closed node lists.
int ReadPolys(Geo& g, const char* keyword, const Keyword& k, bool ghost)
{
    const bool faced = k.shape == 9;
    int ne = 0;
    if (!SectionCount(g, &ne) || !Register(g, keyword, ne)) {
        g.failed = true;
        return 1;
    }
    if (ne == 0)
        return 0;
    int* ids = g.elemIds ? Scratch<int>(ne) : nullptr;
    int* counts = Scratch<int>(ne);
    int* faceCounts = nullptr;
    int* nodes = nullptr;
    int* list = nullptr;
    int failed = (g.elemIds && !ids) || !counts ? 2 : 0;
    if (!failed && g.elemIds)
        failed = vdm_EnSightStreamReadInt(g.s, ne, ids);
    if (!failed)
        failed = vdm_EnSightStreamReadInt(g.s, ne, counts);
    // Faces of the polyhedra (or nodes of the polygons), summed in 64 bits.
    std::int64_t faces = 0;
    for (int e = 0; e < ne && !failed; ++e) {
        if (counts[e] < 1 || counts[e] > VIS_CONNECT_MAXPOLYNODES)
            failed = 3;
        faces += counts[e];
    }
    std::int64_t total = faces;
    if (!failed && faced) {
        if (!g.Holds(faces)) {
            failed = 3;
        } else {
            faceCounts = Scratch<int>(faces);
            failed = !faceCounts ? 2 : vdm_EnSightStreamReadInt(g.s, faces, faceCounts);
            total = 0;
            for (std::int64_t f = 0; f < faces && !failed; ++f) {
                if (faceCounts[f] < 1 || faceCounts[f] > VIS_CONNECT_MAXPOLYNODES)
                    failed = 3;
                total += faceCounts[f];
            }
        }
    }
    if (!failed && !g.Holds(total))
        failed = 3;
    if (!failed && !g.model) {
        failed = vdm_EnSightStreamSkip(g.s, total, VDM_ENSIGHTSTREAM_INT);
    } else if (!failed) {
        nodes = Scratch<int>(total);
        list = Scratch<int>(VIS_CONNECT_MAXPOLYNODES + 1);
        failed = !nodes || !list ? 2 : vdm_EnSightStreamReadInt(g.s, total, nodes);
    }
    const int first = g.lib->numElems;
    std::int64_t at = 0, face = 0;
    const char* typeName = ghost ? k.ghostName : k.typeName;
    for (int e = 0; e < ne && !failed && g.model; ++e) {
        const int element = first + e + 1;
        const int loops = faced ? counts[e] : 1;
        int length = 0;
        for (int l = 0; l < loops && !failed; ++l) {
            const int n = faced ? faceCounts[face++] : counts[e];
            if (length + n + 1 > VIS_CONNECT_MAXPOLYNODES) {
                failed = 3;
                break;
            }
            const int start = length;
            for (int i = 0; i < n; ++i) {
                const int node = NodeOf(g, nodes[at + i]);
                if (node == 0) {
                    g.Undefined(element, ids ? ids[e] : element, nodes[at + i]);
                    failed = 4;
                    break;
                }
                list[length++] = node;
            }
            at += n;
            if (!failed)
                list[length++] = list[start];
        }
        if (failed)
            break;
        SetElement(g, element, k.shape, length, list, typeName, ghost);
        if (ids)
            vis_ConnectSetElemAssoc(g.connect, VIS_ASSOC_USERID, element, ids[e]);
    }
    vsy_Free(ids);
    vsy_Free(counts);
    vsy_Free(faceCounts);
    vsy_Free(nodes);
    vsy_Free(list);
    if (g.model)
        g.lib->numElems += ne;
    if (failed == 2 || (g.model && vis_ConnectError(g.connect))) {
        g.Memory();
        return 1;
    }
    if (failed == 3)
        g.Invalid();
    if (failed)
        g.failed = true;
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------- structured blocks

struct Range
{
    int min[3];
    int max[3];
    int n[3]; // nodes along each direction
};

// The coordinates of a block's nodes (k outermost, i innermost) into xyz (x, y, z per node).
int BlockCoords(Geo& g, bool rectilinear, bool uniform, const int dims[3], const Range& r, std::int64_t nodes,
                float* xyz)
{
    if (uniform) {
        float v[6];
        if (vdm_EnSightStreamReadFloat(g.s, 6, v))
            return 1;
        std::int64_t at = 0;
        for (int k = r.min[2]; k <= r.max[2]; ++k)
            for (int j = r.min[1]; j <= r.max[1]; ++j)
                for (int i = r.min[0]; i <= r.max[0]; ++i, at += 3) {
                    xyz[at] = v[0] + static_cast<float>(i - 1) * v[3];
                    xyz[at + 1] = v[1] + static_cast<float>(j - 1) * v[4];
                    xyz[at + 2] = v[2] + static_cast<float>(k - 1) * v[5];
                }
        return 0;
    }
    if (rectilinear) {
        const std::int64_t n = static_cast<std::int64_t>(dims[0]) + dims[1] + dims[2];
        if (!g.Holds(n))
            return 1;
        float* axes = Scratch<float>(n);
        if (!axes || vdm_EnSightStreamReadFloat(g.s, n, axes)) {
            vsy_Free(axes);
            return 1;
        }
        const float* ax = axes;
        const float* ay = axes + dims[0];
        const float* az = ay + dims[1];
        std::int64_t at = 0;
        for (int k = r.min[2]; k <= r.max[2]; ++k)
            for (int j = r.min[1]; j <= r.max[1]; ++j)
                for (int i = r.min[0]; i <= r.max[0]; ++i, at += 3) {
                    xyz[at] = ax[i - 1];
                    xyz[at + 1] = ay[j - 1];
                    xyz[at + 2] = az[k - 1];
                }
        vsy_Free(axes);
        return 0;
    }
    // Curvilinear: all x, then all y, then all z.
    float* blockValues = Scratch<float>(3 * nodes);
    if (!blockValues)
        return 2;
    if (vdm_EnSightStreamReadFloat(g.s, 3 * nodes, blockValues)) {
        vsy_Free(blockValues);
        return 1;
    }
    for (std::int64_t m = 0; m < nodes; ++m)
        for (int c = 0; c < 3; ++c)
            xyz[3 * m + c] = blockValues[c * nodes + m];
    vsy_Free(blockValues);
    return 0;
}

void BlockElements(Geo& g, const Range& r, int shape, int first)
{
    const int base = g.lib->numNodes + 1;
    int varying[3];
    int nv = 0;
    for (int d = 0; d < 3; ++d)
        if (r.max[d] > r.min[d])
            varying[nv++] = d;
    int element = first;
    if (nv == 0) {
        SetElement(g, ++element, 0, 1, &base, nullptr, false);
        return;
    }
    const int ni = r.n[0], nij = r.n[0] * r.n[1];
    // Corner cells: every node whose index along each varying direction is below its max.
    int lo[3], hi[3];
    for (int d = 0; d < 3; ++d) {
        lo[d] = 0;
        hi[d] = r.max[d] > r.min[d] ? r.n[d] - 1 : 1;
    }
    for (int k = lo[2]; k < hi[2]; ++k)
        for (int j = lo[1]; j < hi[1]; ++j)
            for (int i = lo[0]; i < hi[0]; ++i) {
                const int b = base + i + ni * (j + r.n[1] * k);
                int nodes[8];
                if (nv == 1) {
                    nodes[0] = b;
                    nodes[1] = b + 1;
                    SetElement(g, ++element, 1, 0, nodes, nullptr, false);
                } else if (nv == 2) {
                    const int np = r.n[varying[0]];
                    nodes[0] = b;
                    nodes[1] = b + 1;
                    nodes[2] = b + 1 + np;
                    nodes[3] = b + np;
                    SetElement(g, ++element, 3, 0, nodes, nullptr, false);
                } else {
                    nodes[0] = b;
                    nodes[1] = b + 1;
                    nodes[2] = b + 1 + ni;
                    nodes[3] = b + ni;
                    nodes[4] = b + nij;
                    nodes[5] = b + 1 + nij;
                    nodes[6] = b + 1 + ni + nij;
                    nodes[7] = b + ni + nij;
                    SetElement(g, ++element, 7, 0, nodes, nullptr, false);
                }
            }
    (void)shape;
}

// One integer per entity, into association `type` of nodes (first node `first`) or elements.
int BlockInts(Geo& g, std::int64_t count, int first, bool nodes, int type, bool alsoPart)
{
    if (!g.Holds(count))
        return 1;
    if (!g.model)
        return vdm_EnSightStreamSkip(g.s, count, VDM_ENSIGHTSTREAM_INT);
    int* v = Scratch<int>(count);
    if (!v)
        return 2;
    if (vdm_EnSightStreamReadInt(g.s, count, v)) {
        vsy_Free(v);
        return 1;
    }
    for (std::int64_t m = 0; m < count; ++m) {
        const int index = first + static_cast<int>(m);
        if (nodes) {
            vis_ConnectSetNodeAssoc(g.connect, type, index, v[m]);
        } else {
            vis_ConnectSetElemAssoc(g.connect, type, index, v[m]);
            if (alsoPart)
                vis_ConnectSetElemAssoc(g.connect, VIS_ASSOC_PART, index, g.part);
        }
    }
    vsy_Free(v);
    return 0;
}

int ReadBlock(Geo& g)
{
    bool rectilinear = false, uniform = false, iblanked = false, ghost = false, range = false;
    for (int w = 2; w <= 5; ++w) {
        char word[VDM_ENSIGHTSTREAM_TEXT + 1];
        if (!WordOf(g.text, w, word, sizeof word))
            break;
        rectilinear = rectilinear || std::strcmp(word, "rectilinear") == 0;
        uniform = uniform || std::strcmp(word, "uniform") == 0;
        iblanked = iblanked || std::strcmp(word, "iblanked") == 0;
        ghost = ghost || std::strncmp(word, "with_ghost", 8) == 0;
        range = range || std::strcmp(word, "range") == 0;
    }
    int dims[3];
    Range r;
    if (vdm_EnSightStreamReadInt(g.s, 3, dims)) {
        g.failed = true;
        return 1;
    }
    int ranges[6] = {1, dims[0], 1, dims[1], 1, dims[2]};
    if (range && vdm_EnSightStreamReadInt(g.s, 6, ranges)) {
        g.failed = true;
        return 1;
    }
    std::int64_t nodes = 1, elements = 1;
    for (int d = 0; d < 3; ++d) {
        r.min[d] = ranges[2 * d];
        r.max[d] = ranges[2 * d + 1];
        if (dims[d] < 1 || r.min[d] < 1 || r.min[d] > r.max[d] || r.max[d] > dims[d]) {
            g.Invalid();
            return 1;
        }
        r.n[d] = r.max[d] - r.min[d] + 1;
        nodes *= r.n[d];
        if (r.max[d] > r.min[d])
            elements *= r.max[d] - r.min[d];
        if (nodes > INT_MAX) {
            g.Invalid();
            return 1;
        }
    }
    const std::int64_t base = g.model ? g.lib->numNodes : g.lib->totalNodes;
    const std::int64_t listed = (rectilinear || uniform ? 0 : 3 * nodes) + (iblanked ? nodes : 0);
    const std::int64_t left = vdm_EnSightStreamRemaining(g.s);
    if (base + nodes > INT_MAX || static_cast<std::int64_t>(g.lib->numElems) + elements > INT_MAX ||
        !g.Holds(listed) || ((rectilinear || uniform) && nodes > kGeneratedNodes && left >= 0 && nodes > left)) {
        g.Invalid();
        return 1;
    }
    int shape = 0;
    int nv = 0;
    for (int d = 0; d < 3; ++d)
        nv += r.max[d] > r.min[d] ? 1 : 0;
    shape = nv == 0 ? 0 : nv == 1 ? 1 : nv == 2 ? 3 : 7;
    if (g.model) {
        if (!Register(g, "block", static_cast<int>(elements)))
            return 1;
        g.cur->numNodes = static_cast<int>(nodes);
    }
    float* xyz = Scratch<float>(3 * nodes);
    if (!xyz) {
        g.Memory();
        return 1;
    }
    const int got = BlockCoords(g, rectilinear, uniform, dims, r, nodes, xyz);
    if (got != 0) {
        vsy_Free(xyz);
        if (got == 2)
            g.Memory();
        g.failed = true;
        return 1;
    }
    const int firstNode = static_cast<int>(base) + 1;
    const vdm_EnSightPart* modelPart = g.model ? nullptr : vdm_EnSightLib_Part(g.lib, g.part, 0);
    bool ok = true;
    for (std::int64_t m = 0; m < nodes && ok; ++m) {
        const float* x = xyz + 3 * m;
        const int node = firstNode + static_cast<int>(m);
        if (g.model) {
            vis_ConnectSetCoords(g.connect, node, x);
            if (!g.gold)
                ok = g.EnterId(node, node);
        } else {
            g.PutCoords(Geo::ModelNode(modelPart, static_cast<int>(m) + 1), x[0], x[1], x[2]);
        }
    }
    vsy_Free(xyz);
    if (!ok) {
        g.Memory();
        return 1;
    }
    const int firstElem = g.lib->numElems;
    if (g.model)
        BlockElements(g, r, shape, firstElem);
    int failed = iblanked ? BlockInts(g, nodes, firstNode, true, kAssocBlank, false) : 0;
    // The sections that may follow a block, each once, in any order.
    bool seen[3] = {false, false, false};
    while (!failed) {
        vdm_EnSightStreamPos pos;
        vdm_EnSightStreamGetPos(g.s, &pos);
        if (!g.Text())
            break;
        char word[VDM_ENSIGHTSTREAM_TEXT + 1] = "";
        WordOf(g.text, 1, word, sizeof word);
        const int which = std::strcmp(word, "ghost_flags") == 0   ? 0
                          : std::strcmp(word, "node_ids") == 0    ? 1
                          : std::strcmp(word, "element_ids") == 0 ? 2
                                                                  : -1;
        if (which < 0 || seen[which]) {
            vdm_EnSightStreamSetPos(g.s, &pos);
            break;
        }
        seen[which] = true;
        if (which == 0 && !ghost) {
            g.Report(SYS_ERROR_FILE, "%s", "ghost_flags found but no with_ghost");
            return 1;
        }
        if (which == 0)
            failed = BlockInts(g, elements, firstElem + 1, false, kAssocGhostFlag, false);
        else if (which == 1)
            failed = BlockInts(g, nodes, firstNode, true, VIS_ASSOC_USERID, false);
        else
            failed = BlockInts(g, elements, firstElem + 1, false, VIS_ASSOC_USERID, true);
    }
    if (g.model) {
        g.lib->numNodes += static_cast<int>(nodes);
        g.lib->numElems += static_cast<int>(elements);
    } else {
        g.lib->totalNodes += static_cast<int>(nodes);
    }
    if (failed == 2 || (g.model && vis_ConnectError(g.connect))) {
        g.Memory();
        return 1;
    }
    if (failed)
        g.failed = true;
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------- the file

bool IsBlankText(const char* text)
{
    for (int i = 0; text[i]; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

// The third word of an id line is "given" or "ignore".
bool IdsPresent(const char* text)
{
    char word[VDM_ENSIGHTSTREAM_TEXT + 1];
    return WordOf(text, 3, word, sizeof word) && (std::strcmp(word, "given") == 0 || std::strcmp(word, "ignore") == 0);
}


void ReadParts(Geo& g)
{
    for (;;) {
        if (!g.Text())
            return;
        bool ghost = false;
        if (StartsWith(g.text, "part")) {
            int part = 0;
            if (!vdm_EnSightLib_PartNumber(g.s, g.text, g.gold, &part))
                return;
            if (part == -1)
                continue;
            g.ClosePending();
            g.part = part;
            g.cur = nullptr;
            if (g.model) {
                g.cur = vdm_EnSightLib_Part(g.lib, part, 1);
                if (!g.cur) {
                    g.Memory();
                    return;
                }
                g.cur->firstNode = g.lib->numNodes + 1;
                g.cur->numNodes = 0;
            }
            if (!g.Text())
                return;
            if (g.model) {
                int n = VDM_ENSIGHTSTREAM_TEXT;
                while (n > 1 && g.text[n - 1] == ' ')
                    --n;
                g.text[n] = '\0';
                vis_ConnectSetPartName(g.connect, part, g.text);
            }
        } else if (StartsWith(g.text, "coordinates")) {
            if (ReadCoords(g))
                return;
        } else if (const Keyword* k = FindKeyword(g.text, &ghost)) {
            char keyword[16];
            CutKeyword(g.text, keyword);
            const int failed = k->shape >= 8 ? ReadPolys(g, keyword, *k, ghost) : ReadElements(g, keyword, *k, ghost);
            if (failed) {
                g.failed = true;
                return;
            }
        } else if (StartsWith(g.text, "block")) {
            if (ReadBlock(g))
                return;
        } else {
            return;
        }
    }
}

void ReadFile(Geo& g, int atStep)
{
    // A binary file begins with its encoding; a step of a single-file series does not.
    if (g.binary && !atStep && !g.Text())
        return;
    if (!g.Text())
        return;
    if (vdm_EnSightLib_Begins(g.text, "BEGIN TIME STEP", true) && !g.Text())
        return;
    char description[2][VDM_ENSIGHTSTREAM_TEXT + 1];
    std::memcpy(description[0], g.text, sizeof g.text);
    if (!g.Text())
        return;
    std::memcpy(description[1], g.text, sizeof g.text);
    if (g.model) {
        for (int d = 0; d < 2; ++d) {
            vdm_EnSightLib* lib = g.lib;
            if (IsBlankText(description[d]))
                lib->description[d][0] = '\0';
            else
                std::memcpy(lib->description[d], description[d], sizeof lib->description[d]);
            vis_GPropSetValuec(lib->gprop, 3 + d, lib->description[d]);
        }
    }
    if (!g.Text())
        return;
    g.nodeIds = IdsPresent(g.text);
    if (!g.Text())
        return;
    g.elemIds = IdsPresent(g.text);
    vdm_EnSightStreamPos pos;
    vdm_EnSightStreamGetPos(g.s, &pos);
    if (!g.Text())
        return;
    if (g.gold && StartsWith(g.text, "extents")) {
        float extents[6];
        if (vdm_EnSightStreamReadFloat(g.s, 6, extents))
            return;
    } else if (!g.gold && StartsWith(g.text, "coordinates")) {
        g.part = 0;
        if (g.model) {
            g.cur = vdm_EnSightLib_Part(g.lib, 0, 1);
            if (!g.cur) {
                g.Memory();
                return;
            }
            g.cur->firstNode = 1;
        }
        if (ReadCoords(g) || !g.model)
            return;
        g.cur = nullptr;
    } else {
        vdm_EnSightStreamSetPos(g.s, &pos);
    }
    ReadParts(g);
}

} // namespace

int vdm_EnSightLib_ReadGeoFile(vdm_EnSightLib* lib, int step, int fileSet, const char* file, float* coords,
                               std::int64_t capacity)
{
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    Geo g;
    std::memset(&g, 0, sizeof g);
    g.lib = lib;
    g.file = file;
    g.connect = lib->connect;
    g.model = coords == nullptr;
    g.coords = coords;
    g.capacity = capacity;
    g.gold = lib->isGold != 0;
    g.pending = -1;
    lib->totalNodes = 0;
    if (g.model) {
        lib->numNodes = lib->numElems = lib->numParticles = 0;
        vdm_EnSightLib_FreeGeometry(lib);
        vis_ConnectDef(lib->connect, 0, 0);
    }
    char* used = nullptr;
    int atStep = 0;
    std::FILE* f = vdm_EnSightLib_OpenData(lib, step, fileSet, file, g.model ? kOpen : "vdm_EnSightLibReadDataset",
                                           &used, &atStep);
    if (!f && !g.model)
        return 1;
    const char* name = used ? used : file;
    g.file = name;
    if (f) {
        vdm_EnSightLib_SetLastFile(lib, name);
        g.binary = root->fileFormat != VDM_ENSIGHTLIB_ASCII;
        g.s = vdm_EnSightLib_Stream(lib, f, -1);
        if (!g.s) {
            g.Memory();
        } else {
            ReadFile(g, atStep);
            g.ClosePending();
            int swap = root->byteSwap;
            vdm_EnSightStreamGetSwap(g.s, &swap);
            root->byteSwap = swap;
            vdm_EnSightStreamEnd(g.s);
        }
        std::fclose(f);
    }
    int result = 0;
    if (g.model && (lib->numNodes == 0 || lib->numElems == 0)) {
        lib->errorCode = lib->errorCode ? lib->errorCode : SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, g.reported ? 0 : SYS_ERROR_FILE, "No nodes or elements in geometry file= %s", name);
        result = 1;
    } else if (g.failed) {
        lib->errorCode = lib->errorCode ? lib->errorCode : SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, g.reported ? 0 : SYS_ERROR_FILE, "Error in geometry file= %s", name);
        result = 1;
    }
    vsy_Free(used);
    return result;
}

vdm_EnSightPart* vdm_EnSightLib_Part(vdm_EnSightLib* lib, int part, int make)
{
    void* value = nullptr;
    if (lib->parts)
        vsy_HashTableLookup(lib->parts, part, &value);
    if (value || !make)
        return static_cast<vdm_EnSightPart*>(value);
    if (!lib->parts) {
        lib->parts = vsy_HashTableBegin();
        if (!lib->parts)
            return nullptr;
    }
    vdm_EnSightPart* p = static_cast<vdm_EnSightPart*>(vsy_Malloc(sizeof(vdm_EnSightPart)));
    if (!p)
        return nullptr;
    std::memset(p, 0, sizeof *p);
    vsy_HashTableInsert(lib->parts, part, p);
    if (vsy_ObjectError(lib->parts)) {
        vsy_Free(p);
        return nullptr;
    }
    return p;
}

const vdm_EnSightBlock* vdm_EnSightLib_Block(const vdm_EnSightPart* part, const char* keyword)
{
    if (!part)
        return nullptr;
    for (int b = 0; b < part->numBlocks; ++b)
        if (std::strcmp(part->blocks[b].keyword, keyword) == 0)
            return &part->blocks[b];
    return nullptr;
}

void vdm_EnSightLib_FreeGeometry(vdm_EnSightLib* lib)
{
    if (lib->parts) {
        vsy_HashTableForEach(lib->parts, [](void* object) {
            vdm_EnSightPart* p = static_cast<vdm_EnSightPart*>(object);
            vsy_Free(p->blocks);
            vsy_Free(p);
        });
        vsy_HashTableEnd(lib->parts);
        lib->parts = nullptr;
    }
    if (lib->nodeIndex) {
        vsy_IntHashEnd(lib->nodeIndex);
        lib->nodeIndex = nullptr;
    }
}
