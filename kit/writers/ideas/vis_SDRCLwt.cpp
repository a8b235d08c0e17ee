/*
 * Writes a kit model to a universal text file as a series of blocks, each opened by Begin with its
 * block number and closed by End. vis_SDRCLwtWriteModel fills the shared writer state first: file,
 * grid functions, connectivity, node and element counts, id flags, units and the system table.
 * Every helper reads that state, so helpers only work after that setup. The blocks then follow in
 * a fixed order: header, units, nodes, elements, systems, groups, load sets, restraint sets,
 * constraint sets, each only when its source exists. Nodes and elements are always written by
 * their grid-function ids, and reals go through the fixed-width PutShort and PutLong.
 */
#include "kit/writers/ideas/vis_SDRCLwt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

// Name under which vis_SDRCLwtWriteModel and its close step report errors.
const char* const kWrite = "vis_SDRCLwtWriteModel";

// Element association types passed to ElemAssoc; a feature of 0 marks an element that is skipped
// everywhere in this file.
enum { kFeature = 0, kMaterial = 1, kSpec = 12, kTwod = 25 };

// The file faces of the kit's faces 1, 2, ... per shape (0: none).
int FileFace(int shape, int face)
{
    // Each table gives the file face for kit face k at index k - 1. A tet's kit face 3 is file
    // face 4 and kit face 4 is file face 3, while pyramid faces pass through unchanged. Lines,
    // triangles and quads have only face 1, and any other face or shape gives 0.
    static const int kTet[] = {1, 2, 4, 3};
    static const int kWedge[] = {1, 2, 3, 5, 4};
    static const int kHex[] = {1, 2, 3, 5, 6, 4};
    switch (shape) {
    case VIS_SHAPE_LINE:
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_QUAD: return face == 1 ? 1 : 0;
    case VIS_SHAPE_TET: return face >= 1 && face <= 4 ? kTet[face - 1] : 0;
    case VIS_SHAPE_PYR: return face >= 1 && face <= 5 ? face : 0;
    case VIS_SHAPE_WED: return face >= 1 && face <= 5 ? kWedge[face - 1] : 0;
    case VIS_SHAPE_HEX: return face >= 1 && face <= 6 ? kHex[face - 1] : 0;
    default: return 0;
    }
}

// A block starts with a "    -1" line and then its number right-aligned in six columns; every
// Begin must be matched by End, or the next block merges into this one.
void Begin(vis_SDRCLwt* lwt, int number)
{
    std::fprintf(lwt->file, "    -1\n%6d\n", number);
}

void End(vis_SDRCLwt* lwt)
{
    std::fputs("    -1\n", lwt->file);
}

// Class association of one node, left 0 when there is no connectivity, the index is outside 1 ..
// numnode, or the node has no class. Callers treat 0 as a node that is not written.
int NodeKind(vis_SDRCLwt* lwt, int node)
{
    int kind = 0;
    if (lwt->connect && node >= 1 && node <= lwt->numnode)
        vis_ConnectNodeAssoc(lwt->connect, VIS_ASSOC_CLASS, 1, &node, &kind);
    return kind;
}

// Same range guard as NodeKind, but for any element association type; out of range or without
// connectivity the value is 0.
int ElemAssoc(vis_SDRCLwt* lwt, int type, int element)
{
    int value = 0;
    if (lwt->connect && element >= 1 && element <= lwt->numelem)
        vis_ConnectElemAssoc(lwt->connect, type, 1, &element, &value);
    return value;
}

// Index 0 returns 0 without asking the grid functions. Element node slots left empty by the mask
// expansion in WriteElements therefore print as node 0.
int NodeNumber(vis_SDRCLwt* lwt, int index)
{
    int id = 0;
    if (index != 0)
        vis_GridFunNodeId(lwt->gridfun, lwt->nodeflag, 1, &index, &id);
    return id;
}

// The id starts as the kit index, so that is the value written should the grid-function call leave
// it unset. Unlike NodeNumber there is no zero guard here.
int ElemNumber(vis_SDRCLwt* lwt, int index)
{
    int id = index;
    vis_GridFunElemId(lwt->gridfun, lwt->elemflag, 1, &index, &id);
    return id;
}

// ------------------------------------------------------------------ header and units

// A text of the global property, or the default when it holds none.
std::string GText(vis_GProp* gprop, int type, const char* fallback)
{
    // Falls back when there is no global property or when its value flag for this type is not 1,
    // meaning no value is set.
    if (!gprop)
        return fallback;
    int flag = 0;
    vis_GPropValueFlag(gprop, type, &flag);
    if (flag != 1)
        return fallback;
    // Zero-filled and wider than VIS_NAME_SIZE so the returned text stays terminated even if the
    // property fills a full name.
    char text[VIS_NAME_SIZE + 8] = {};
    vis_GPropValueString(gprop, type, text);
    return text;
}

// The header block holds three text lines from global property types 3, 4 and 5, with defaults.
// Next comes a line of date, time and an integer version, then the same date and time again. The
// library version text and the current date and time with the constant 447 finish the block.
void WriteHeader(vis_SDRCLwt* lwt, vis_GProp* gprop)
{
    Begin(lwt, 151);
    std::fprintf(lwt->file, "%s\n", GText(gprop, 3, " ").c_str());
    std::fprintf(lwt->file, "%s\n", GText(gprop, 4, "NONE").c_str());
    std::fprintf(lwt->file, "%s\n", GText(gprop, 5, "NONE").c_str());
    // Each text keeps at most 9 characters, so it fits its 10-wide field with at least one leading
    // space; a 12-character time becomes its first 9 characters.
    const std::string date = GText(gprop, 8, " ").substr(0, 9), time = GText(gprop, 7, " ").substr(0, 9);
    int version = 0;
    // The version stays 0 when the text does not begin with an integer, which includes the empty
    // default.
    std::sscanf(GText(gprop, 6, "").c_str(), "%d", &version);
    std::fprintf(lwt->file, "%10s%10s%10d\n", date.c_str(), time.c_str(), version);
    std::fprintf(lwt->file, "%10s%10s\n", date.c_str(), time.c_str());
    char text[64] = {}, now[16] = {}, clock[16] = {};
    vsy_VersionText(text);
    std::fprintf(lwt->file, "%s\n", text);
    int status = 0;
    vsy_DateText(&status, now);
    vsy_TimeText(&status, clock);
    std::fprintf(lwt->file, "%10s%10s%5d\n", now, clock, 447);
    End(lwt);
}

// The units block starts with a code and a mode, then SI conversion factors for length, mass and
// temperature, and one further factor from unit type 5.
void WriteUnits(vis_SDRCLwt* lwt)
{
    vis_Units* u = lwt->units;
    int length = 0, mass = 0, temperature = 0;
    vis_UnitsGetBase(u, 1, &length);
    vis_UnitsGetBase(u, 2, &mass);
    vis_UnitsGetBase(u, 4, &temperature);
    double massfactor = 1.0;
    vis_UnitsGetFactor(u, 2, &massfactor);
    int code = 9;
    // The unit system code comes from the base length and mass codes, falling back to 9. For
    // example, length 3 with mass 108 gives 8. The length 8 and mass 109 pair also needs the mass
    // factor within 3.5025e-5 of the listed value, which is a relative tolerance of 2e-7.
    if (length == 1 && mass == 101)
        code = 1;
    else if (length == 1 && mass == 107)
        code = 3;
    else if (length == 3 && mass == 101)
        code = 5;
    else if (length == 3 && mass == 108)
        code = 8;
    else if (length == 3 && mass == 105)
        code = 10;
    else if (length == 2 && mass == 101)
        code = 6;
    else if (length == 8 && mass == 109 && std::fabs(massfactor - 175.12683524647636) < 3.502536704929527e-05)
        code = 7;
    // Mode 1 only for temperature bases 301 and 303; every other temperature base gives 2.
    const int mode = temperature == 301 || temperature == 303 ? 1 : 2;
    // f is indexed by unit type, so entries 0 and 3 are never used. The default of 1 is what gets
    // written if a factor lookup leaves its slot untouched.
    double f[6] = {1, 1, 1, 1, 1, 1};
    for (int type : {1, 2, 4, 5})
        vis_UnitsGetBaseSIFactor(u, type, &f[type]);
    double own = 1.0;
    // Some bases override the SI factor with the unit's own factor. Length base 11 does this for
    // length, and mass base 109 reuses the mass factor read above. Temperature base 305 does it
    // for types 4 and 5.
    if (length == 11) {
        vis_UnitsGetFactor(u, 1, &own);
        f[1] = own;
    }
    if (mass == 109)
        f[2] = massfactor;
    if (temperature == 305) {
        vis_UnitsGetFactor(u, 4, &f[4]);
        vis_UnitsGetFactor(u, 5, &f[5]);
    }
    // The code and mode frame 20 blank columns. The reciprocals follow: with f[1] = 0.001 and f[2]
    // = 1000 the line holds 1000, then 1/(0.001 * 1000) = 1, then 1/f[4].
    Begin(lwt, 164);
    std::fprintf(lwt->file, "%10d%20s%10d\n", code, "", mode);
    vis_SDRCLwt_PutLong(lwt, 1.0 / f[1]);
    vis_SDRCLwt_PutLong(lwt, 1.0 / (f[1] * f[2]));
    vis_SDRCLwt_PutLong(lwt, 1.0 / f[4]);
    std::fputc('\n', lwt->file);
    vis_SDRCLwt_PutLong(lwt, f[5]);
    std::fputc('\n', lwt->file);
    End(lwt);
}

// ------------------------------------------------------------------ nodes and elements

void WriteNodes(vis_SDRCLwt* lwt)
{
    // One two-line record per node whose class is nonzero. The first line holds id, 0, coordinate
    // system association and association type 5; the second holds the three coordinates in long
    // fields.
    Begin(lwt, 2411);
    for (int n = 1; n <= lwt->numnode; ++n) {
        if (NodeKind(lwt, n) == 0)
            continue;
        int csys = 0, color = 0;
        vis_ConnectNodeAssoc(lwt->connect, VIS_ASSOC_CSYS, 1, &n, &csys);
        vis_ConnectNodeAssoc(lwt->connect, 5, 1, &n, &color);
        std::fprintf(lwt->file, "%10d%10d%10d%10d\n", NodeNumber(lwt, n), 0, csys, color);
        double x[3] = {};
        vis_ConnectCoordsdv(lwt->connect, 1, &n, x);
        for (double v : x)
            vis_SDRCLwt_PutLong(lwt, v);
        std::fputc('\n', lwt->file);
    }
    End(lwt);
}

void WriteElements(vis_SDRCLwt* lwt)
{
    // The element block. Each element is filtered, its node list possibly expanded, a descriptor
    // and file node order chosen, and the header line and nodes written.
    Begin(lwt, 2412);
    int maxnode = 0;
    vis_ConnectMaxElemNode(lwt->connect, &maxnode);
    // The buffers hold the largest element node count, but at least 20, plus 64 spare slots. This
    // leaves room for the mask-map expansion and for the order array, which point elements fill
    // with at least 2 entries.
    const std::size_t size = static_cast<std::size_t>(maxnode < 20 ? 20 : maxnode) + 64;
    std::vector<int> nodes(size), full(size), map(size), order(size);
    for (int e = 1; e <= lwt->numelem; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        const int feature = ElemAssoc(lwt, kFeature, e);
        vis_ConnectTopology(lwt->connect, e, &shape, &maxi, &maxj, &maxk);
        // Elements are skipped when their feature is 0, their shape is negative, or they are
        // polygons or polyhedra, because no descriptor exists for these.
        if (feature == 0 || shape < 0 || shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON)
            continue;
        vis_ConnectElemNode(lwt->connect, e, &n, nodes.data());
        const int spec = ElemAssoc(lwt, kSpec, e), twod = ElemAssoc(lwt, kTwod, e);
        // Elements with feature 14 and spec 37 are reduced in dimension before a descriptor is
        // chosen, so shape, sizes and nodes may all change here.
        if (feature == 14 && spec == 37)
            vis_ShapeReduceDim(&shape, &maxi, &maxj, &maxk, &n, nodes.data());
        // The low 16 bits of maxj carry the node layout, which the descriptor uses to pick a node
        // order; the high bits mark a node mask for the case below.
        const int layout = maxj & 0xFFFF;
        // For maxi 3 with layout 0 and a nonzero mask, the present nodes are spread over their
        // full positions. A map entry of 0 leaves that slot as node 0, which NodeNumber prints as
        // 0, and n becomes the full count.
        if (maxi == 3 && layout == 0 && (maxj >> 16) != 0) {
            int count = 0;
            vis_ShapeMaskMap(shape, maxi, maxj, maxk, &count, map.data());
            for (int k = 0; k < count; ++k)
                full[static_cast<std::size_t>(k)] = map[static_cast<std::size_t>(k)] > 0 ? nodes[static_cast<std::size_t>(map[static_cast<std::size_t>(k)] - 1)] : 0;
            std::copy(full.begin(), full.begin() + count, nodes.begin());
            n = count;
        }
        // A descriptor of 0 means no file element exists for this combination, so the element is
        // left out. Otherwise order[k] holds the local node index of file position k.
        const int descriptor = vis_SDRCLwt_Descriptor(shape, n, feature, twod, spec, layout, order.data());
        if (descriptor == 0)
            continue;
        const int property = ElemAssoc(lwt, VIS_ASSOC_PROPERTY, e);
        // Descriptors 121 and 122 never carry a material, so 0 is written in that field.
        const int material = descriptor == 121 || descriptor == 122 ? 0 : ElemAssoc(lwt, kMaterial, e);
        // A rigid element of two written nodes lists two; points of mass with one node one.
        int written = n;
        if (descriptor == 121)
            written = 2;
        else if (descriptor == 161)
            written = n > 1 ? 2 : 1;
        else if (descriptor == 181)
            written = 1;
        // The header line holds id, descriptor, property, material, a constant 1 and a node count.
        // The count is 1 for descriptor 181, and n in every other case, even when fewer nodes are
        // written.
        std::fprintf(lwt->file, "%10d%10d%10d%10d%10d%10d\n", ElemNumber(lwt, e), descriptor, property, material, 1,
                     descriptor == 181 ? 1 : n);
        // Descriptors 21, 24 and 25 carry an extra line of 0, 1, 1 before their nodes.
        if (descriptor == 21 || descriptor == 24 || descriptor == 25)
            std::fprintf(lwt->file, "%10d%10d%10d\n", 0, 1, 1);
        // Node ids go eight per line, and the last line ends early. An order entry at or past n
        // prints 0. A one-node point with descriptor 121 has order {0, 1} and writes its node and
        // then 0.
        for (int k = 0; k < written; ++k) {
            const int local = order[static_cast<std::size_t>(k)];
            std::fprintf(lwt->file, "%10d", local < n ? NodeNumber(lwt, nodes[static_cast<std::size_t>(local)]) : 0);
            if ((k + 1) % 8 == 0 || k + 1 == written)
                std::fputc('\n', lwt->file);
        }
    }
    End(lwt);
}

// ------------------------------------------------------------------ systems and groups

void WriteSystems(vis_SDRCLwt* lwt)
{
    // One block for every coordinate system in the table; iteration ends when the next value comes
    // back null.
    Begin(lwt, 18);
    vsy_HashTableInitIter(lwt->csys);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lwt->csys, &key, &value);
        if (!value)
            break;
        auto* cs = static_cast<vis_CoordSys*>(value);
        double o[3] = {}, d[9] = {};
        vis_CoordSysGetOriginVectorsdv(cs, o, d);
        // The system type is written one lower than the kit's, followed by 0, 0, 1 and a generated
        // name line.
        std::fprintf(lwt->file, "%10d%10d%10d%10d%10d\n", key, cs->type - 1, 0, 0, 1);
        std::fprintf(lwt->file, "COORDINATE SYSTEM %d\n", key);
        // Three points are written: the origin and origin plus the first axis on one line, then
        // origin plus the third axis on the next. The second vector, d[3] .. d[5], is never
        // written.
        for (int k = 0; k < 3; ++k)
            vis_SDRCLwt_PutShort(lwt, o[k]);
        for (int k = 0; k < 3; ++k)
            vis_SDRCLwt_PutShort(lwt, o[k] + d[k]);
        std::fputc('\n', lwt->file);
        for (int k = 0; k < 3; ++k)
            vis_SDRCLwt_PutShort(lwt, o[k] + d[6 + k]);
        std::fputc('\n', lwt->file);
    }
    End(lwt);
}

// Member ids of one group with the type code written before each; WriteGroups uses 7 for nodes and
// 8 for elements.
struct Members
{
    std::vector<int> ids;
    int type;
};

// The group header ends with the combined member count of a and b, and the name follows. Members
// of a then b go two per line at four fields each, and the line is closed after the last one when
// the count is odd. Callers never pass two empty lists.
void WriteGroup(vis_SDRCLwt* lwt, int id, const char* name, const Members& a, const Members& b)
{
    const std::size_t count = a.ids.size() + b.ids.size();
    std::fprintf(lwt->file, "%10d%10d%10d%10d%10d%10d%10d%10d\n", id, 0, 0, 0, 0, 0, 0, static_cast<int>(count));
    std::fprintf(lwt->file, "%-s\n", name);
    std::size_t k = 0;
    for (const Members* m : {&a, &b})
        for (int member : m->ids) {
            std::fprintf(lwt->file, "%10d%10d%10d%10d", m->type, member, 0, 0);
            if (++k % 2 == 0 || k == count)
                std::fputc('\n', lwt->file);
        }
}

void WriteGroups(vis_SDRCLwt* lwt, vsy_HashTable* nodesets, vsy_HashTable* elemsets)
{
    Begin(lwt, 2452);
    // The first pass merges the keys of both tables into one set, marking 1 for a node set, 2 for
    // an element set and 3 for both. This way each key is visited once below.
    vsy_IntHash* keys = vsy_IntHashBegin();
    for (vsy_HashTable* table : {nodesets, elemsets}) {
        if (!table)
            continue;
        const int bit = table == nodesets ? 1 : 2;
        vsy_HashTableInitIter(table);
        for (;;) {
            int key = 0;
            void* value = nullptr;
            vsy_HashTableNextIter(table, &key, &value);
            if (!value)
                break;
            int have = 0;
            vsy_IntHashLookup(keys, key, &have);
            vsy_IntHashInsert(keys, key, have | bit);
        }
    }
    // The node set count offsets element group ids when a key's node and element sets are written
    // apart. With 4 node sets, an element set with key 2 becomes group 6.
    int nodesetcount = 0;
    if (nodesets)
        vsy_HashTableCount(nodesets, &nodesetcount);
    vsy_IntHashInitIter(keys);
    for (;;) {
        int key = 0, which = 0;
        vsy_IntHashNextIter(keys, &key, &which);
        // Iteration of the key set ends when the key comes back 0.
        if (key == 0)
            break;
        void* found = nullptr;
        if (nodesets)
            vsy_HashTableLookup(nodesets, key, &found);
        auto* nodeset = static_cast<vis_IdTran*>(found);
        found = nullptr;
        if (elemsets)
            vsy_HashTableLookup(elemsets, key, &found);
        auto* elemset = static_cast<vis_IdTran*>(found);
        char nodename[VIS_NAME_SIZE] = {}, elemname[VIS_NAME_SIZE] = {};
        Members nodes{{}, 7}, elems{{}, 8};
        // Only nodes whose class is nonzero are kept, converted to file ids; index 0 and
        // unclassified nodes are dropped.
        if (nodeset) {
            vis_IdTranGetName(nodeset, nodename);
            int count = 0;
            vis_IdTranCount(nodeset, 0, &count);
            for (int k = 1; k <= count; ++k) {
                int node = 0;
                vis_IdTranGetId(nodeset, k, &node);
                if (node != 0 && NodeKind(lwt, node) != 0)
                    nodes.ids.push_back(NodeNumber(lwt, node));
            }
        }
        // Element members keep only elements with a nonzero feature, the same filter WriteElements
        // uses, so groups name only written elements.
        if (elemset) {
            vis_IdTranGetName(elemset, elemname);
            int count = 0;
            vis_IdTranCount(elemset, 0, &count);
            for (int k = 1; k <= count; ++k) {
                int e = 0;
                vis_IdTranGetId(elemset, k, &e);
                if (e != 0 && ElemAssoc(lwt, kFeature, e) != 0)
                    elems.ids.push_back(ElemNumber(lwt, e));
            }
        }
        const Members none{{}, 0};
        // Equal names give one group under the key, with node members first. A missing set leaves
        // its name empty, so a lone set with an empty name also goes this way. Different names
        // give a separate group for each set that has members.
        if (std::strcmp(nodename, elemname) == 0) {
            if (!nodes.ids.empty() || !elems.ids.empty())
                WriteGroup(lwt, key, nodename, nodes, elems);
        } else {
            if (nodeset && !nodes.ids.empty())
                WriteGroup(lwt, key, nodename, nodes, none);
            if (elemset && !elems.ids.empty())
                WriteGroup(lwt, key + nodesetcount, elemname, elems, none);
        }
    }
    vsy_IntHashEnd(keys);
    End(lwt);
}

// ------------------------------------------------------------------ load sets

void LoadSetHead(vis_SDRCLwt* lwt, int key, int type)
{
    // Opens a load set block of the given type with a generated name line. The caller writes the
    // records and must call End.
    Begin(lwt, 790);
    std::fprintf(lwt->file, "%10d%10d\nLOAD SET %d\n", key, type, key);
}

// Highest node index with a concentrated load of this type, or 0 when none, which callers use both
// as "any present" and as a loop bound.
int MaxConc(vis_LCase* lcase, int type)
{
    int max = 0;
    vis_LCaseConcMax(lcase, type, &max);
    return max;
}

// Highest element index with a distributed load of this entity and type, 0 when none.
int MaxDist(vis_LCase* lcase, int enttype, int type)
{
    int max = 0;
    vis_LCaseDistMax(lcase, enttype, type, &max);
    return max;
}

// Calls visit(element, entity number, values) for every loaded face (enttype 3) or edge (2)
// of the kind on a present element (edges only of elements that are not solids).
template <typename Visit>
void ForEachDist(vis_SDRCLwt* lwt, vis_LCase* lcase, int enttype, int type, Visit visit)
{
    // Only the first 32 faces or edges can be tested, since the flag is a 32-bit mask with bit f -
    // 1 for entity f. Elements above the highest loaded index or numelem are never visited. The
    // visitor also receives the element shape for face mapping.
    const int max = MaxDist(lcase, enttype, type);
    std::vector<double> values(64);
    for (int e = 1; e <= max && e <= lwt->numelem; ++e) {
        if (ElemAssoc(lwt, kFeature, e) == 0)
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(lwt->connect, e, &shape, &maxi, &maxj, &maxk);
        if (enttype == 2 && vis_ShapeDimension(shape) == 3)
            continue;
        int mask = 0;
        vis_LCaseDistFlag(lcase, enttype, e, type, &mask);
        const int count = vis_GridFun_ElemNum(lwt->gridfun, enttype, e);
        for (int f = 1; f <= count && f <= 32; ++f) {
            if (!(static_cast<unsigned>(mask) & (1u << (f - 1))))
                continue;
            // The value buffer grows to three values per entity node plus 8, starting from 64. It
            // is cleared each time, so values the case does not fill read as 0.
            const std::size_t need = static_cast<std::size_t>(vis_GridFun_EntNodeCount(lwt->gridfun, enttype, e, f)) * 3 + 8;
            if (values.size() < need)
                values.resize(need);
            std::fill(values.begin(), values.end(), 0.0);
            vis_LCaseDistdv(lcase, enttype, e, f, type, 0, values.data());
            visit(e, shape, f, values.data());
        }
    }
}

// Each load kind present becomes its own block with a distinct type code under the same key. The
// order is forces, face and edge pressure, heat sources, face and edge flux, face and edge
// convection, then temperatures.
void WriteLoadCase(vis_SDRCLwt* lwt, int key, vis_LCase* lcase)
{
    // Nodal forces and moments.
    if (MaxConc(lcase, 7) > 0) {
        LoadSetHead(lwt, key, 1);
        const int max = MaxConc(lcase, 7);
        for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lcase, n, 7, &flag);
            if (!flag || NodeKind(lwt, n) == 0)
                continue;
            double fm[6] = {};
            // Type 1 gives the three forces and type 2 the three moments. A node whose six values
            // are all zero is skipped even if flagged.
            vis_LCaseConcdv(lcase, n, 1, fm);
            vis_LCaseConcdv(lcase, n, 2, fm + 3);
            bool any = false;
            for (double v : fm)
                any = any || v != 0.0;
            if (!any)
                continue;
            // After id and 1 come six 2-wide flags, 1 for each nonzero value. Next are the values
            // three per line and a closing line of six zeros.
            std::fprintf(lwt->file, "%10d%10d", NodeNumber(lwt, n), 1);
            for (double v : fm)
                std::fprintf(lwt->file, "%2d", v != 0.0 ? 1 : 0);
            std::fputc('\n', lwt->file);
            for (int k = 0; k < 6; ++k) {
                vis_SDRCLwt_PutLong(lwt, fm[k]);
                if (k == 2 || k == 5)
                    std::fputc('\n', lwt->file);
            }
            std::fprintf(lwt->file, "%10d%10d%10d%10d%10d%10d\n", 0, 0, 0, 0, 0, 0);
        }
        End(lwt);
    }
    // Face records give the element id twice, the face mapped through FileFace, and 1.
    const auto faceLine = [&](int e, int shape, int f) {
        const int number = ElemNumber(lwt, e);
        std::fprintf(lwt->file, "%10d%10d%10d%10d\n", number, number, FileFace(shape, f), 1);
    };
    // Edge records use the kit edge number as it stands, with no mapping.
    const auto edgeLine = [&](int e, int f) {
        const int number = ElemNumber(lwt, e);
        std::fprintf(lwt->file, "%10d%10d%10d%10d\n", number, number, f, 1);
    };
    // Face pressure.
    if (MaxDist(lcase, 3, 2) > 0) {
        LoadSetHead(lwt, key, 2);
        // Only the first value of each face pressure is written, followed by a line holding 0.
        ForEachDist(lwt, lcase, 3, 2, [&](int e, int shape, int f, const double* v) {
            faceLine(e, shape, f);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        });
        End(lwt);
    }
    // Edge pressure.
    if (MaxDist(lcase, 2, 2) > 0) {
        LoadSetHead(lwt, key, 4);
        // The edge pressure value is written twice on one line, followed by three lines of zero
        // pairs and a line of four zeros.
        ForEachDist(lwt, lcase, 2, 2, [&](int e, int, int f, const double* v) {
            edgeLine(e, f);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            std::fputc('\n', lwt->file);
            for (int k = 0; k < 3; ++k) {
                vis_SDRCLwt_PutLong(lwt, 0.0);
                vis_SDRCLwt_PutLong(lwt, 0.0);
                std::fputc('\n', lwt->file);
            }
            std::fprintf(lwt->file, "%10d%10d%10d%10d\n", 0, 0, 0, 0);
        });
        End(lwt);
    }
    // Nodal heat sources.
    if (MaxConc(lcase, 3) > 0) {
        // Heat sources use concentrated type 3 and fit on one line: id, 1, the value and 0.
        LoadSetHead(lwt, key, 6);
        const int max = MaxConc(lcase, 3);
        for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lcase, n, 3, &flag);
            if (!flag || NodeKind(lwt, n) == 0)
                continue;
            double q = 0.0;
            vis_LCaseConcdv(lcase, n, 3, &q);
            std::fprintf(lwt->file, "%10d%10d", NodeNumber(lwt, n), 1);
            vis_SDRCLwt_PutLong(lwt, q);
            std::fprintf(lwt->file, "%10d\n", 0);
        }
        End(lwt);
    }
    // Face heat flux.
    if (MaxDist(lcase, 3, 5) > 0) {
        LoadSetHead(lwt, key, 3);
        ForEachDist(lwt, lcase, 3, 5, [&](int e, int shape, int f, const double* v) {
            faceLine(e, shape, f);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        });
        End(lwt);
    }
    // Edge heat flux.
    if (MaxDist(lcase, 2, 5) > 0) {
        LoadSetHead(lwt, key, 5);
        ForEachDist(lwt, lcase, 2, 5, [&](int e, int, int f, const double* v) {
            edgeLine(e, f);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        });
        End(lwt);
    }
    // Face convection: film coefficient and sink temperature.
    if (MaxDist(lcase, 3, 6) > 0) {
        LoadSetHead(lwt, key, 9);
        ForEachDist(lwt, lcase, 3, 6, [&](int e, int shape, int f, const double* v) {
            faceLine(e, shape, f);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            vis_SDRCLwt_PutLong(lwt, v[1]);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        });
        End(lwt);
    }
    // Edge convection.
    if (MaxDist(lcase, 2, 6) > 0) {
        LoadSetHead(lwt, key, 7);
        ForEachDist(lwt, lcase, 2, 6, [&](int e, int, int f, const double* v) {
            edgeLine(e, f);
            // Each of the two values is written twice, on its own line.
            vis_SDRCLwt_PutLong(lwt, v[0]);
            vis_SDRCLwt_PutLong(lwt, v[0]);
            std::fputc('\n', lwt->file);
            vis_SDRCLwt_PutLong(lwt, v[1]);
            vis_SDRCLwt_PutLong(lwt, v[1]);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        });
        End(lwt);
    }
    // Temperatures.
    if (MaxConc(lcase, 4) > 0) {
        // Temperatures use their own block number rather than LoadSetHead, with type 3 under the
        // same key.
        Begin(lwt, 792);
        std::fprintf(lwt->file, "%10d%10d\nTEMPERATURE SET %d\n", key, 3, key);
        const int max = MaxConc(lcase, 4);
        for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lcase, n, 4, &flag);
            if (!flag || NodeKind(lwt, n) == 0)
                continue;
            double t = 0.0;
            vis_LCaseConcdv(lcase, n, 4, &t);
            std::fprintf(lwt->file, "%10d%10d\n", NodeNumber(lwt, n), 1);
            vis_SDRCLwt_PutLong(lwt, t);
            std::fprintf(lwt->file, "\n%10d\n", 0);
        }
        End(lwt);
    }
}

// Writes each load case in table order, using its table key as the set number in every block it
// produces.
void WriteLoadSets(vis_SDRCLwt* lwt, vsy_HashTable* lcases)
{
    vsy_HashTableInitIter(lcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lcases, &key, &value);
        if (!value)
            break;
        WriteLoadCase(lwt, key, static_cast<vis_LCase*>(value));
    }
}

// ------------------------------------------------------------------ restraints and constraints

void WriteRestraintSets(vis_SDRCLwt* lwt, vsy_HashTable* rcases)
{
    vsy_HashTableInitIter(rcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(rcases, &key, &value);
        if (!value)
            break;
        auto* rcase = static_cast<vis_RCase*>(value);
        int ntags = 0, tags[VIS_RCASE_MAXTAG];
        vis_RCaseSPCTags(rcase, &ntags, tags);
        // A restraint set is kind 2 only when its single tag is 7; any other tag mix is kind 1.
        // The kind decides both the header and the record form.
        const int kind = ntags == 1 && tags[0] == 7 ? 2 : 1;
        Begin(lwt, 791);
        std::fprintf(lwt->file, "%10d%10d\nRESTRAINT SET %d\n", key, kind, key);
        int max = 0;
        vis_RCaseSPCMax(rcase, &max);
        for (int n = 1; n <= max && n <= lwt->numnode; ++n) {
            int count = 0, has[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(rcase, n, &count, has);
            if (count == 0 || NodeKind(lwt, n) == 0)
                continue;
            // Kind 2 records hold id, 2, 0 and the first value of the node's first tag on the next
            // line.
            if (kind == 2) {
                int type = 0, master = 0;
                double v[4] = {};
                vis_RCaseSPCdv(rcase, n, has[0], &type, v, &master);
                std::fprintf(lwt->file, "%10d%10d%10d\n", NodeNumber(lwt, n), 2, 0);
                vis_SDRCLwt_PutLong(lwt, v[0]);
                std::fputc('\n', lwt->file);
                continue;
            }
            int flags[6] = {};
            double values[6] = {};
            bool any = false;
            // Tags 1 to 6 fill the matching flag and value, and other tags are ignored. A node
            // with only such tags writes nothing.
            for (int k = 0; k < count; ++k) {
                const int tag = has[k];
                if (tag < 1 || tag > 6)
                    continue;
                int type = 0, master = 0;
                double v[4] = {};
                vis_RCaseSPCdv(rcase, n, tag, &type, v, &master);
                flags[tag - 1] = 1;
                values[tag - 1] = v[0];
                any = true;
            }
            if (!any)
                continue;
            std::fprintf(lwt->file, "%10d%10d", NodeNumber(lwt, n), 1);
            for (int f : flags)
                std::fprintf(lwt->file, "%2d", f);
            // The six restraint flags are followed by fixed 2-wide fields 0, 7 and 0; the values
            // come three per line, then a line of six zeros.
            std::fprintf(lwt->file, "%2d%2d%2d\n", 0, 7, 0);
            for (int k = 0; k < 6; ++k) {
                vis_SDRCLwt_PutLong(lwt, values[k]);
                if (k == 2 || k == 5)
                    std::fputc('\n', lwt->file);
            }
            std::fprintf(lwt->file, "%10d%10d%10d%10d%10d%10d\n", 0, 0, 0, 0, 0, 0);
        }
        End(lwt);
    }
}

void WriteConstraintSets(vis_SDRCLwt* lwt, vsy_HashTable* mcases)
{
    // All constraint cases share one block, and each case starts with its own header and name
    // line.
    Begin(lwt, 751);
    vsy_HashTableInitIter(mcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(mcases, &key, &value);
        if (!value)
            break;
        auto* mcase = static_cast<vis_MCase*>(value);
        std::fprintf(lwt->file, "%10d%10d\nCONSTRAINT SET %d\n", key, 2, key);
        int maxindex = 0, maxterms = 0, nrhs = 0;
        vis_MCaseMax(mcase, &maxindex, &maxterms, &nrhs);
        // The term arrays hold the case's largest term count, at least one entry, so every
        // equation fits.
        const std::size_t size = static_cast<std::size_t>(maxterms > 0 ? maxterms : 1);
        std::vector<int> nodes(size), tags(size);
        std::vector<double> coefficients(size);
        for (int i = 1; i <= maxindex; ++i) {
            int n = 0, type = 0;
            vis_MCaseNum(mcase, i, &n);
            vis_MCaseType(mcase, i, &type);
            // Only equations of type 1 with at least one term are written.
            if (n == 0 || type != 1)
                continue;
            double rhs = 0.0;
            vis_MCaseMPCdv(mcase, i, &n, nodes.data(), tags.data(), coefficients.data(), &rhs);
            // An equation line holds its index, term count, 2 and 1, then the right-hand side, 0.0
            // and 0. Each term follows on its own line as node id, 2-wide tag, coefficient and
            // 0.0.
            std::fprintf(lwt->file, "%10d%10d%10d%10d", i, n, 2, 1);
            vis_SDRCLwt_PutShort(lwt, rhs);
            vis_SDRCLwt_PutShort(lwt, 0.0);
            std::fprintf(lwt->file, "%10d\n", 0);
            for (int k = 0; k < n; ++k) {
                std::fprintf(lwt->file, "%10d%2d", NodeNumber(lwt, nodes[static_cast<std::size_t>(k)]),
                             tags[static_cast<std::size_t>(k)]);
                vis_SDRCLwt_PutShort(lwt, coefficients[static_cast<std::size_t>(k)]);
                vis_SDRCLwt_PutShort(lwt, 0.0);
                std::fputc('\n', lwt->file);
            }
        }
    }
    End(lwt);
}

// Entry count of a table, 0 for a null table, so a missing and an empty table are treated alike.
int TableCount(vsy_HashTable* table)
{
    int count = 0;
    if (table)
        vsy_HashTableCount(table, &count);
    return count;
}

} // namespace

// The writer is zeroed, so file, connectivity, counts and error start empty, with sclass and
// physics set to 1. On allocation failure the error is reported and null is returned.
vis_SDRCLwt* vis_SDRCLwtBegin()
{
    auto* lwt = static_cast<vis_SDRCLwt*>(vsy_Malloc(sizeof(vis_SDRCLwt)));
    if (!lwt) {
        vsy_ErrorReport("SDRCLwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(lwt, 0, sizeof *lwt);
    lwt->sclass = 1;
    lwt->physics = 1;
    return lwt;
}

// Formats a real in exponent form 12 characters wide and right-aligns it in 13 columns; PutLong
// does the same at 22 in 25.
void vis_SDRCLwt_PutShort(vis_SDRCLwt* lwt, double value)
{
    char text[32];
    vis_FormatRealExp(value, 12, 2, 1, 0, text);
    std::fprintf(lwt->file, "%13s", text);
}

void vis_SDRCLwt_PutLong(vis_SDRCLwt* lwt, double value)
{
    char text[32];
    vis_FormatRealExp(value, 22, 2, 1, 0, text);
    std::fprintf(lwt->file, "%25s", text);
}

void vis_SDRCLwt_Close(vis_SDRCLwt* lwt, const char* name, const char* path)
{
    // The stream error is read before fclose, because the stream cannot be queried afterwards.
    // Either failure sets ierr and reports the path, and the file pointer is cleared in every
    // case.
    const bool failed = std::ferror(lwt->file) != 0;
    const bool closed = std::fclose(lwt->file) == 0;
    lwt->file = nullptr;
    if (failed || !closed) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(name, SYS_ERROR_FILE, "path= %s", path);
    }
}

// Maps a shape, node count, feature and formulation to a file element descriptor, with 0 meaning
// none. It also fills order with the local kit node for each file position. order must hold at
// least count entries, and at least 2 for points.
int vis_SDRCLwt_Descriptor(int shape, int count, int feature, int formulation, int spec, int layout, int* order)
{
    // Copies an explicit permutation into order; the list length must match the node count of its
    // case.
    const auto put = [order](std::initializer_list<int> list) {
        int k = 0;
        for (int v : list)
            order[k++] = v;
    };
    const auto sequence = [order](int n) {
        for (int k = 0; k < n; ++k)
            order[k] = k;
    };
    const bool solid = feature == 1;
    switch (shape) {
    // Point elements always fill two order entries. Feature 10 gives 121 with spec 2 and 122
    // otherwise, feature 13 gives 161, and every other feature gives 181.
    case VIS_SHAPE_POINT:
        sequence(count > 2 ? count : 2);
        if (feature == 10)
            return spec == 2 ? 121 : 122;
        return feature == 13 ? 161 : 181;
    // Two-, three- and four-node lines are supported. Feature 2 gives 171 or 172 only with
    // formulation 3 and 0 otherwise. Two-node features 9 and 13 give 136 and 161, and other lines
    // give 21, 24 or 25 by count.
    case VIS_SHAPE_LINE:
        sequence(count);
        if (count == 2) {
            if (feature == 2)
                return formulation == 3 ? 171 : 0;
            return feature == 9 ? 136 : feature == 13 ? 161 : 21;
        }
        if (count == 3) {
            if (feature == 2)
                return formulation == 3 ? 172 : 0;
            return 24;
        }
        if (count == 4)
            return feature == 2 ? 0 : 25;
        return 0;
    // Feature 1 counts as solid and chooses by formulation: 3 gives 81, 1 gives 51 and others 41.
    // Non-solid three-node triangles give 91, and the larger triangles follow the same pattern.
    case VIS_SHAPE_TRI:
        if (count == 3) {
            sequence(3);
            return solid ? (formulation == 3 ? 81 : formulation == 1 ? 51 : 41) : 91;
        }
        if (count == 6) {
            // Layout 0 takes the kit's fourth node as file position 2, giving {0, 3, 1, 4, 2, 5};
            // other layouts keep the corners first and rotate the last three.
            if (layout == 0)
                put({0, 3, 1, 4, 2, 5});
            else
                put({0, 1, 2, 4, 5, 3});
            return solid ? (formulation == 3 ? 82 : formulation == 1 ? 52 : 42) : 92;
        }
        if (count == 9) {
            put({0, 3, 4, 1, 5, 6, 2, 7, 8});
            // For nine-node triangles and twelve-node quads, formulations 3 and 1 share one
            // descriptor.
            return solid ? (formulation == 3 || formulation == 1 ? 53 : 43) : 93;
        }
        return 0;
    case VIS_SHAPE_QUAD:
        if (count == 4) {
            sequence(4);
            return solid ? (formulation == 3 ? 84 : formulation == 1 ? 54 : 44) : 94;
        }
        if (count == 8) {
            put({0, 4, 1, 5, 2, 6, 3, 7});
            return solid ? (formulation == 3 ? 85 : formulation == 1 ? 55 : 45) : 95;
        }
        if (count == 12) {
            put({0, 4, 5, 1, 6, 7, 2, 8, 9, 3, 10, 11});
            return solid ? (formulation == 3 || formulation == 1 ? 56 : 46) : 96;
        }
        return 0;
    case VIS_SHAPE_TET:
        if (count == 4) {
            sequence(4);
            return 111;
        }
        if (count == 10) {
            // The ten-node tet order depends on layout the same way as the six-node triangle's.
            if (layout == 0)
                put({0, 4, 1, 5, 2, 6, 7, 8, 9, 3});
            else
                put({0, 1, 2, 4, 5, 3, 6, 7, 8, 9});
            return 118;
        }
        if (count == 16) {
            put({0, 4, 5, 1, 6, 7, 2, 8, 9, 10, 12, 14, 11, 13, 15, 3});
            return 126;
        }
        return 0;
    case VIS_SHAPE_PYR:
        if (count == 5) {
            sequence(5);
            return 119;
        }
        if (count == 13) {
            put({0, 5, 1, 6, 2, 7, 3, 8, 9, 10, 11, 12, 4});
            return 120;
        }
        if (count == 21) {
            put({0, 5, 6, 1, 7, 8, 2, 9, 10, 3, 11, 12, 13, 15, 17, 19, 14, 16, 18, 20, 4});
            return 125;
        }
        return 0;
    case VIS_SHAPE_WED:
        if (count == 6) {
            sequence(6);
            return 112;
        }
        if (count == 15) {
            put({0, 6, 1, 7, 2, 8, 12, 13, 14, 3, 9, 4, 10, 5, 11});
            return 113;
        }
        return 0;
    case VIS_SHAPE_HEX:
        if (count == 8) {
            sequence(8);
            return 115;
        }
        if (count == 20) {
            put({0, 8, 1, 9, 2, 10, 3, 11, 16, 17, 18, 19, 4, 12, 5, 13, 6, 14, 7, 15});
            return 116;
        }
        return 0;
    default: return 0;
    }
}

// Nothing is written unless the file opens. A null model leaves the grid functions null and ends
// at the check below, so the later model calls only run with a model.
void vis_SDRCLwtWriteModel(vis_SDRCLwt* lwt, vis_Model* model, const char* path)
{
    lwt->file = vsy_FileOpen(path, "w");
    if (!lwt->file) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    lwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    lwt->connect = static_cast<vis_Connect*>(object);
    // Without grid functions no ids can be written, so the file is closed, cleared and the null
    // object reported; missing connectivity alone is allowed.
    if (!lwt->gridfun) {
        std::fclose(lwt->file);
        lwt->file = nullptr;
        lwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    lwt->nodeflag = lwt->elemflag = 0;
    // The flags set here are passed to every id lookup in NodeNumber and ElemNumber.
    vis_GridFunDupIds(lwt->gridfun, &lwt->nodeflag, &lwt->elemflag);
    lwt->numnode = vis_GridFun_Number(lwt->gridfun, 1);
    lwt->numelem = vis_GridFun_Number(lwt->gridfun, 4);
    vsy_List* sprops = nullptr;
    // Only the first solution property is read. It sets sclass, and sets physics and nonlinear
    // only where their value flags, for types 0 and 16, are 1.
    vis_ModelGetList(model, VIS_OBJ_SPROP, &sprops);
    void* entry = nullptr;
    int maxindex = -1;
    if (sprops)
        vsy_ListMaxIndex(sprops, &maxindex);
    if (maxindex >= 1)
        vsy_ListGet(sprops, 1, &entry);
    if (auto* sprop = static_cast<vis_SProp*>(entry)) {
        lwt->sclass = sprop->sclass;
        int flag = 0;
        vis_SPropValueFlag(sprop, 0, &flag);
        if (flag == 1)
            vis_SPropValueInteger(sprop, 0, &lwt->physics);
        flag = 0;
        vis_SPropValueFlag(sprop, 16, &flag);
        if (flag == 1)
            vis_SPropValueInteger(sprop, 16, &lwt->nonlinear);
    }
    object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_UNITS, &object);
    lwt->units = static_cast<vis_Units*>(object);
    object = nullptr;
    // Object 2674 is taken as the global property that WriteHeader reads; if null, the header uses
    // its defaults.
    vis_ModelGetObject(model, 2674, &object);
    auto* gprop = static_cast<vis_GProp*>(object);
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &lwt->csys);
    vsy_HashTable *nodesets = nullptr, *elemsets = nullptr, *lcases = nullptr, *rcases = nullptr, *mcases = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_NODESETS, &nodesets);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &elemsets);
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &lcases);
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &rcases);
    vis_ModelGetHashTable(model, VIS_OBJ_MCASE, &mcases);
    // Without connectivity both counts are 0, so every node and element loop below runs empty.
    if (!lwt->connect)
        lwt->numnode = lwt->numelem = 0;

    WriteHeader(lwt, gprop);
    if (lwt->units)
        WriteUnits(lwt);
    if (lwt->connect) {
        WriteNodes(lwt);
        WriteElements(lwt);
    }
    if (TableCount(lwt->csys) > 0)
        WriteSystems(lwt);
    if (TableCount(nodesets) > 0 || TableCount(elemsets) > 0)
        WriteGroups(lwt, nodesets, elemsets);
    if (lcases)
        WriteLoadSets(lwt, lcases);
    if (rcases)
        WriteRestraintSets(lwt, rcases);
    if (TableCount(mcases) > 0)
        WriteConstraintSets(lwt, mcases);
    // Every path that reaches the writes ends here, so a failed write or close is caught even
    // after all blocks succeed.
    vis_SDRCLwt_Close(lwt, kWrite, path);
}
