// Writing a kit model as OUTPUT2 model data blocks: grids and coordinate systems (GEOM1S),
// element connections (GEOM2S), loads (GEOM3S), constraints (GEOM4S), element properties
// (EPTS) and materials (MPT).
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASLibWrite.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASop2io.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"

namespace {

// Every model block written here gets this same 7-word trailer in its header, whatever the block
// holds.
const int kModelTrailer[7] = {101, 0, 2048, 8, 0, 0, 0};

// Words an Entry can hold. Entry(words) does not compare its count with this, so every entry built
// here must stay at or below it; the longest, the beam property entry, has 197 words.
enum { kMaxEntry = 200 };

// One entry: integers and single-precision floats as 32-bit words.
struct Entry
{
    std::int32_t w[kMaxEntry];
    int n = 0;
    // Zeroing every word means a field left unset is written as integer 0 or float 0.0, since both
    // are all-zero bits. n is the number of words Add passes to the writer.
    explicit Entry(int words) : n(words) { std::memset(w, 0, sizeof w); }
    void i(int at, int v) { w[at] = v; }
    void f(int at, double v)
    {
        // The value is narrowed to single precision, and its bits are copied into the 32-bit word
        // rather than converted as an integer.
        const float x = static_cast<float>(v);
        std::memcpy(&w[at], &x, 4);
    }
};

// The data records of a block: one record per run of equal keys, the closing record of the
// key 65535, 65535, 65535, the block's end.
struct Block
{
    vdm_NASop2io* w;
    // The three-word key of the record that is open; it is meaningful only while open is true.
    int key[3] = {0, 0, 0};
    bool open = false;

    // The block header is written as soon as the Block is constructed, even if no entry follows.
    // For this reason the optional blocks check their hash tables and return before they create a
    // Block.
    Block(vdm_NASop2io* writer, const char* name, const char* headername) : w(writer)
    {
        vdm_NASop2ioWriteDBHead(w, name, kModelTrailer, headername, 0, nullptr);
    }
    // Adding entries with an unchanged key keeps extending one record. A different key closes that
    // record and starts a new one whose first three words are the key. As a result, interleaved
    // keys such as quad, tri, quad give three records, not two.
    void Start(int a, int b, int c)
    {
        if (open && key[0] == a && key[1] == b && key[2] == c)
            return;
        End();
        key[0] = a, key[1] = b, key[2] = c;
        vdm_NASop2ioDataInit(w);
        vdm_NASop2ioDataAdd(w, 3, key);
        open = true;
    }
    void Add(const Entry& e) { vdm_NASop2ioDataAdd(w, e.n, e.w); }
    // End can be called again without harm: once open is false it writes nothing.
    void End()
    {
        if (open)
            vdm_NASop2ioDataTerm(w);
        open = false;
    }
    // Closes any open record, writes a record holding only the key 65535, 65535, 65535, then
    // writes the block's tail. The Block must not be used after this call.
    void Finish()
    {
        End();
        Start(65535, 65535, 65535);
        End();
        vdm_NASop2ioWriteDBTail(w);
    }
};

vis_Connect* ConnectOf(vis_Model* model)
{
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    return static_cast<vis_Connect*>(object);
}

// Returns null both when the model has no table of this type and when the table is empty, so
// callers skip the whole block in either case.
vsy_HashTable* TableOf(vis_Model* model, int type)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, type, &table);
    int count = 0;
    if (table)
        vsy_HashTableCount(table, &count);
    return count > 0 ? table : nullptr;
}

// Turns a 1-based node index of the connect object into its user id; the id is 0 when the
// association returns nothing.
int NodeId(vis_Connect* c, int node)
{
    int id = 0;
    vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &node, &id);
    return id;
}

int ElemAssoc(vis_Connect* c, int type, int element)
{
    int v = 0;
    vis_ConnectElemAssoc(c, type, 1, &element, &v);
    return v;
}

// The GEOM2S record of an element: its key and entry length (0 when it is not written).
struct ElemKey
{
    int a, b, c, words;
};

// Chooses the GEOM2S key and the entry length from the shape, order (maxi 3 means quadratic),
// class (feature) and the associations passed as sub and plane. For example, a linear triangle
// with feature 2 gets {5959, 59, 282, 13}. A triangle with feature 1 and plane 5 is not planar and
// gets {10108, 101, 512, 9}. Any combination not listed returns 0 words, and its element is
// skipped.
ElemKey KeyOf(int shape, int maxi, int feature, int sub, int plane)
{
    const bool quadratic = maxi == 3;
    const bool planar = feature == 2 || (feature == 1 && plane >= 0 && plane <= 2);
    switch (shape) {
    case VIS_SHAPE_POINT:
        if (feature == 13 && sub == 0)
            return {1001, 10, 65, 6};
        if (feature == 13 && sub == 1)
            return {1501, 15, 64, 13};
        break;
    case VIS_SHAPE_LINE:
        if (feature == 4)
            return {5408, 54, 261, 18};
        if (feature == 5)
            return {1601, 16, 47, 8};
        if (feature == 7)
            return {1908, 19, 104, 9};
        if (feature == 9 && sub == 3)
            return {2608, 26, 60, 14};
        if (feature == 9 && sub == 4)
            return {201, 2, 69, 6};
        if (feature == 9 && sub == 0)
            return {601, 6, 73, 6};
        break;
    case VIS_SHAPE_TRI:
        if (planar)
            return quadratic ? ElemKey{4801, 48, 327, 13} : ElemKey{5959, 59, 282, 13};
        if (feature == 1)
            return {10108, 101, 512, 9};
        break;
    case VIS_SHAPE_QUAD:
        if (planar)
            return quadratic ? ElemKey{4701, 47, 326, 16} : ElemKey{2958, 51, 177, 14};
        if (feature == 1)
            return {9008, 90, 508, 11};
        break;
    case VIS_SHAPE_TET:
        if (feature == 1)
            return {5508, 55, 217, 12};
        break;
    case VIS_SHAPE_WED:
        if (feature == 1)
            return {4108, 41, 280, 17};
        break;
    case VIS_SHAPE_HEX:
        if (feature == 1)
            return {7308, 73, 253, 22};
        break;
    default:
        break;
    }
    return {0, 0, 0, 0};
}

// A component code listing degrees of freedom as decimal digits in increasing order.
int ComponentDigits(int count, const int* tags)
{
    // Builds the code digit by digit: tags {1, 2, 3} give 0, then 1, then 12, then 123. The code
    // is meaningful only for single-digit tags.
    int code = 0;
    for (int k = 0; k < count; ++k)
        code = code * 10 + tags[k];
    return code;
}

// Value `at` of a property's double values; the fallback when the property holds none.
double PropDouble(vis_EProp* p, int type, double fallback, int at = 0)
{
    // Every slot starts as NaN, so a slot the property leaves untouched is detected as unset and
    // the fallback is returned instead. For example, type 9 unset on a shell gives
    // 0.8333333333333334.
    double v[64];
    for (double& x : v)
        x = std::nan("");
    vis_EPropValueDouble(p, type, v);
    vsy_ObjectError(p);
    return std::isnan(v[at]) ? fallback : v[at];
}

int PropInt(vis_EProp* p, int type)
{
    // Zeroed beforehand, so a property without this integer gives 0.
    int v[64] = {0};
    vis_EPropValueInteger(p, type, v);
    vsy_ObjectError(p);
    return v[0];
}

double MatDouble(vis_MProp* m, int type, int at = 0)
{
    // Unlike PropDouble, this has no fallback: an absent value reads as 0.
    double v[64] = {0};
    vis_MPropValueDouble(m, type, v);
    vsy_ObjectError(m);
    return v[at];
}

} // namespace

// Requires a writer with an output and a model with a connect object; otherwise it reports the
// problem and writes nothing. The order of the calls matters. The label comes first. The connect
// map's format is set before GEOM2 reorders nodes through it. GEOM1 stores lib->numnodes, which
// GEOM4 loops over. The end-of-file key comes last.
void vdm_NASLibWriteModel(vdm_NASLib* lib, vis_Model* model)
{
    const char* const name = "vdm_NASLibWriteModel";
    if (!lib->writer || !lib->writer->op2) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "Library not open for writing");
        return;
    }
    if (!model || !ConnectOf(model)) {
        lib->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "Connect object");
        return;
    }
    vdm_ConnMapSetFormat(lib->connmap, VDM_NASLIB_OUTPUT2);
    int status = 0, day = 0, month = 0, year = 0;
    vsy_DateGet(&status, &day, &month, &year);
    vdm_NASop2io* w = lib->writer->op2;
    vdm_NASop2ioWriteLabel(w, day, month, year);
    lib->writer->labelled = 1;
    vdm_NASLib_WriteGEOM1(lib, model);
    vdm_NASLib_WriteGEOM2(lib, model);
    vdm_NASLib_WriteGEOM3(lib, model);
    vdm_NASLib_WriteGEOM4(lib, model);
    vdm_NASLib_WriteEPT(lib, model);
    vdm_NASLib_WriteMPT(lib, model);
    vdm_NASop2ioWriteEOD(w);
    // The output's error is collected only once, here, so a failure inside one block does not stop
    // the blocks that follow it.
    if (const int code = vsy_ObjectError(w))
        lib->ierr = code;
}

// Coordinate systems are written before the grids. They come in hash-visit order, so systems of
// different types may alternate and produce several records with the same key. All the grids are
// consecutive and share one key, so they form a single record.
void vdm_NASLib_WriteGEOM1(vdm_NASLib* lib, vis_Model* model)
{
    vis_Connect* c = ConnectOf(model);
    Block b(lib->writer->op2, "GEOM1S", "GEOM1");
    if (vsy_HashTable* systems = TableOf(model, VIS_OBJ_COORDSYS)) {
        static const int keys[3][3] = {{2101, 21, 8}, {2001, 20, 9}, {2201, 22, 10}};
        vsy_HashTableVisit(systems, false, [&](int id, void* object) {
            auto* cs = static_cast<vis_CoordSys*>(object);
            // The kit's spherical system of Nastran's convention (type 4) is a CORD2S too.
            const int type = cs->type == 4 ? 3 : cs->type;
            // Any type outside 1 to 3, after the mapping, is skipped without a report.
            if (type < 1 || type > 3)
                return;
            float origin[3], cosines[9];
            vis_CoordSysGetOriginVectors(cs, origin, cosines);
            // The keys are indexed by type - 1: type 1 uses {2101, 21, 8}, type 3 uses {2201, 22,
            // 10}.
            b.Start(keys[type - 1][0], keys[type - 1][1], keys[type - 1][2]);
            Entry e(13);
            e.i(0, id);
            e.i(1, type);
            e.i(2, 2);
            // Three points define the system: the origin at words 4 to 6, the origin plus the
            // third row of cosines at 7 to 9, and the origin plus the first row at 10 to 12. With
            // identity cosines and a zero origin, these are (0,0,0), (0,0,1) and (1,0,0). Word 3
            // stays 0.
            for (int k = 0; k < 3; ++k) {
                e.f(4 + k, origin[k]);
                e.f(7 + k, origin[k] + cosines[6 + k]);
                e.f(10 + k, origin[k] + cosines[k]);
            }
            b.Add(e);
        });
    }
    int numnodes = 0;
    vis_ConnectNumber(c, 1, &numnodes);
    for (int n = 1; n <= numnodes; ++n) {
        b.Start(4501, 45, 1);
        int kind = 0, cd = 0;
        vis_ConnectNodeAssoc(c, 0, 1, &n, &kind);
        vis_ConnectNodeAssoc(c, 4, 1, &n, &cd);
        float x[3];
        vis_ConnectCoords(c, 1, &n, x);
        Entry e(8);
        e.i(0, NodeId(c, n));
        // A node whose association 0 is 2 gets -1 in word 1; every other node gets 0.
        e.i(1, kind == 2 ? -1 : 0);
        e.f(2, x[0]);
        e.f(3, x[1]);
        e.f(4, x[2]);
        e.i(5, cd);
        b.Add(e);
    }
    b.Finish();
    // Stored here because WriteGEOM4 loops over nodes 1 to this count.
    lib->numnodes = numnodes;
}

void vdm_NASLib_WriteGEOM2(vdm_NASLib* lib, vis_Model* model)
{
    vis_Connect* c = ConnectOf(model);
    Block b(lib->writer->op2, "GEOM2S", "IGEOM2X");
    int numelems = 0;
    vis_ConnectNumber(c, 4, &numelems);
    for (int e = 1; e <= numelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        int nodes[VDM_CONNMAP_MAXNODES];
        vis_ConnectElemNum(c, 1, e, &n);
        // Elements of order above 3, or with a node count outside 1 to 20, are skipped before
        // their nodes are read.
        if (maxi > 3 || n > 20 || n < 1)
            continue;
        vis_ConnectElemNode(c, e, &n, nodes);
        const int feature = ElemAssoc(c, VIS_ASSOC_CLASS, e);
        const int sub = ElemAssoc(c, 12, e);
        const int plane = ElemAssoc(c, 25, e);
        const ElemKey key = KeyOf(shape, maxi, feature, sub, plane);
        if (key.words == 0)
            continue;
        int ids[VDM_CONNMAP_MAXNODES];
        for (int k = 0; k < n; ++k)
            ids[k] = NodeId(c, nodes[k]);
        Entry x(key.words);
        x.i(0, ElemAssoc(c, VIS_ASSOC_USERID, e));
        const int pid = ElemAssoc(c, VIS_ASSOC_PROPERTY, e);
        // The third key word selects the layout of the words after the user id.
        switch (key.c) {
        case 64: // CONM2: the element and its node
            x.i(1, ids[0]);
            break;
        case 47: // CONROD: its nodes and material
            x.i(1, ids[0]);
            x.i(2, n > 1 ? ids[1] : 0);
            x.i(3, ElemAssoc(c, 1, e));
            break;
        case 282:
        case 327:
        case 177:
        case 326: {
            x.i(1, pid);
            for (int k = 0; k < n; ++k)
                x.i(2 + k, ids[k]);
            // For the planar elements, words 10 onward hold one value per corner. With feature 2,
            // each value is the element's thickness at the node in that corner position. Otherwise
            // the value is 1.0, except for key 177, which leaves these words 0.
            int corners[8] = {0}, ncorn = 0;
            vis_ShapeNumCorn(shape, 0, &ncorn);
            vis_ShapeCorn(shape, maxi, maxj, maxk, corners);
            if (feature == 2) {
                double thickness[VDM_CONNMAP_MAXNODES] = {0};
                vis_ModelElemThickness(model, e, thickness);
                vsy_ObjectError(model);
                for (int k = 0; k < ncorn; ++k)
                    x.f(10 + k, thickness[corners[k]]);
            } else if (key.c != 177) {
                for (int k = 0; k < ncorn; ++k)
                    x.f(10 + k, 1.0);
            }
            break;
        }
        case 280:
        case 253: {
            x.i(1, pid);
            int ordered[VDM_CONNMAP_MAXNODES] = {0};
            // Wedges and hexahedra have their node ids put into the file's order through the
            // connect map (mode 1) before they are written.
            vdm_ConnMapApplyInverse(lib->connmap, n, shape, 1, ids, ordered);
            for (int k = 0; k < n; ++k)
                x.i(2 + k, ordered[k]);
            break;
        }
        case 508: {
            // The nine-node axisymmetric quadrilateral: its nodes in the file's order, as the
            // reader takes them.
            x.i(1, pid);
            int ordered[VDM_CONNMAP_MAXNODES] = {0};
            vdm_ConnMapApplyInverse(lib->connmap, n, shape, 2, ids, ordered);
            // The bound on key.words keeps extra nodes from spilling past the entry's length.
            for (int k = 0; k < n && 2 + k < key.words; ++k)
                x.i(2 + k, ordered[k]);
            break;
        }
        default:
            x.i(1, pid);
            for (int k = 0; k < n && 2 + k < key.words; ++k)
                x.i(2 + k, ids[k]);
            break;
        }
        // Consecutive elements with the same key share one record.
        b.Start(key.a, key.b, key.c);
        b.Add(x);
    }
    b.Finish();
    // This holds the full element count, including the elements that were skipped.
    lib->numelems = numelems;
}

void vdm_NASLib_WriteGEOM3(vdm_NASLib* lib, vis_Model* model)
{
    vsy_HashTable* cases = TableOf(model, VIS_OBJ_LCASE);
    if (!cases)
        return;
    vis_Connect* c = ConnectOf(model);
    Block b(lib->writer->op2, "GEOM3S", "GEOM3");
    vsy_HashTableVisit(cases, false, [&](int id, void* object) {
        auto* lc = static_cast<vis_LCase*>(object);
        // Concentrated loads: forces (type 1), moments (2), scalar loads (4).
        static const int conc[3][4] = {{1, 4201, 42, 18}, {2, 4801, 48, 19}, {4, 5701, 57, 27}};
        // Each concentrated kind ends its record after its loop, so a kind forms its own record
        // within each load case, and the next case starts a new one.
        for (const auto& kind : conc) {
            int max = 0;
            vis_LCaseConcMax(lc, kind[0], &max);
            for (int n = 1; n <= max; ++n) {
                int flag = 0;
                vis_LCaseConcFlag(lc, n, kind[0], &flag);
                if (!flag)
                    continue;
                double v[6] = {0, 0, 0, 0, 0, 0};
                vis_LCaseConcdv(lc, n, kind[0], v);
                b.Start(kind[1], kind[2], kind[3]);
                if (kind[0] == 4) {
                    // SLOAD: set, scalar point, load.
                    Entry e(3);
                    e.i(0, id);
                    e.i(1, NodeId(c, n));
                    e.f(2, v[0]);
                    b.Add(e);
                } else {
                    // The entry has 7 words: set id, node, word 2 left 0, scale 1.0 at word 3, and
                    // only the first three values at words 4 to 6.
                    Entry e(7);
                    e.i(0, id);
                    e.i(1, NodeId(c, n));
                    e.f(3, 1.0);
                    for (int k = 0; k < 3; ++k)
                        e.f(4 + k, v[k]);
                    b.Add(e);
                }
            }
            b.End();
        }
        int accel = 0;
        vis_LCaseAccelFlag(lc, &accel);
        if (accel) {
            double t[3], centre[3], omega[3], alpha[3];
            vis_LCaseAcceldv(lc, t, centre, omega, alpha);
            // The vector is written as a magnitude plus a unit direction. For example, t = (0, 0,
            // -9.81) gives 9.81 and (0, 0, -1). A zero vector writes magnitude 0 and its
            // components unchanged, all 0.
            const double m = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            Entry e(7);
            e.i(0, id);
            e.f(2, m);
            for (int k = 0; k < 3; ++k)
                e.f(3 + k, m > 0.0 ? t[k] / m : t[k]);
            e.i(6, -1);
            b.Start(4401, 44, 26);
            b.Add(e);
            b.End();
        }
        // Face loads of value kinds 1 (a vector per corner) and 2 (a scalar per corner).
        int max1 = 0, max2 = 0;
        vis_LCaseDistMax(lc, 3, 1, &max1);
        vis_LCaseDistMax(lc, 3, 2, &max2);
        // Elements are scanned up to the larger of the two kinds' maxima, so either kind can be
        // found.
        const int maxe = max1 > max2 ? max1 : max2;
        for (int el = 1; el <= maxe; ++el) {
            // Kind 1 is tried first; kind 2 is used only when the element has no kind 1 faces.
            int kind = 1, mask = 0;
            vis_LCaseDistFlag(lc, 3, el, 1, &mask);
            if (!mask) {
                kind = 2;
                vis_LCaseDistFlag(lc, 3, el, 2, &mask);
            }
            if (!mask)
                continue;
            int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
            vis_ConnectTopology(c, el, &shape, &maxi, &maxj, &maxk);
            int nodes[VDM_CONNMAP_MAXNODES];
            vis_ConnectElemNode(c, el, &n, nodes);
            const int feature = ElemAssoc(c, VIS_ASSOC_CLASS, el);
            for (int face = 1; face <= 32; ++face) {
                // Bit face - 1 of the mask marks a loaded face, so face 1 is bit 0, up to face 32.
                if (!(mask & (1 << (face - 1))))
                    continue;
                int ncorn = 0, corners[8] = {0};
                vis_ShapeFaceCorn(shape, maxi, maxj, maxk, face, &ncorn, corners);
                double values[3 * VDM_CONNMAP_MAXNODES] = {0};
                vis_LCaseDistdv(lc, 3, el, face, kind, 0, values);
                Entry e(12);
                e.i(0, id);
                e.i(1, ElemAssoc(c, VIS_ASSOC_USERID, el));
                double p[4] = {0, 0, 0, 0};
                // For vector loads, each corner's pressure is the vector's length. The first
                // corner's vector divided by its length gives the direction at words 9 to 11. For
                // example, (0, 0, -2) gives pressure 2 and direction (0, 0, -1).
                if (kind == 1) {
                    for (int k = 0; k < ncorn && k < 4; ++k) {
                        const double* v = values + 3 * k;
                        p[k] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    }
                    for (int k = 0; k < 3; ++k)
                        e.f(9 + k, p[0] > 0.0 ? values[k] / p[0] : values[k]);
                } else {
                    for (int k = 0; k < ncorn && k < 4; ++k)
                        p[k] = values[k];
                }
                // At most four corners are compared; equal is true when they all match the first.
                bool equal = true;
                for (int k = 1; k < ncorn && k < 4; ++k)
                    equal = equal && p[k] == p[0];
                // Scalar loads on feature 2 elements are written negated. When all corners are
                // equal, only word 2 is set and words 3 to 5 stay 0. In every other case, words 2
                // to 5 hold the four corner values as they are.
                if (kind == 2 && feature == 2) {
                    if (equal) {
                        e.f(2, -p[0]);
                    } else {
                        for (int k = 0; k < 4; ++k)
                            e.f(2 + k, -p[k]);
                    }
                } else {
                    for (int k = 0; k < 4; ++k)
                        e.f(2 + k, p[k]);
                }
                // Feature 1 elements also get the face's first corner node at word 6. Word 7 gets
                // the third corner for hexahedra and for four-corner wedge faces, node 4 - face
                // for tetrahedra (face 1 gives node index 3), and 0 otherwise.
                if (feature == 1 && ncorn > 0) {
                    e.i(6, NodeId(c, nodes[corners[0]]));
                    int g34 = 0;
                    if (shape == VIS_SHAPE_HEX || (shape == VIS_SHAPE_WED && ncorn == 4))
                        g34 = NodeId(c, nodes[corners[2]]);
                    else if (shape == VIS_SHAPE_TET && face >= 1 && face <= 4)
                        g34 = NodeId(c, nodes[4 - face]);
                    e.i(7, g34);
                }
                b.Start(7209, 72, 299);
                b.Add(e);
            }
        }
        // Closes this case's face-load record so the next case starts a new one.
        b.End();
    });
    b.Finish();
}

void vdm_NASLib_WriteGEOM4(vdm_NASLib* lib, vis_Model* model)
{
    vsy_HashTable* cases = TableOf(model, VIS_OBJ_RCASE);
    if (!cases)
        return;
    vis_Connect* c = ConnectOf(model);
    Block b(lib->writer->op2, "GEOM4S", "GEOM4");
    // All restraint cases share this one record, because nothing else changes the key.
    b.Start(5501, 55, 16);
    vsy_HashTableVisit(cases, false, [&](int id, void* object) {
        auto* rc = static_cast<vis_RCase*>(object);
        for (int n = 1; n <= lib->numnodes; ++n) {
            int count = 0, tags[32] = {0};
            vis_RCaseSPCTag(rc, n, &count, tags);
            if (count <= 0)
                continue;
            int kinds[32];
            double values[32];
            bool same = true;
            for (int k = 0; k < count; ++k) {
                double v[2] = {0, 0};
                int master = 0;
                vis_RCaseSPCdv(rc, n, tags[k], &kinds[k], v, &master);
                // Only kind 2 keeps its value; every other kind is written as 0.0. same stays true
                // only while each tag has the first tag's kind and value.
                values[k] = kinds[k] == 2 ? v[0] : 0.0;
                same = same && kinds[k] == kinds[0] && values[k] == values[0];
            }
            // More than one tag, all alike, with the last tag at most 6, collapse into one entry.
            // For example, tags 1, 2, 3 with value 0 become component 123. Otherwise each tag gets
            // its own entry: tags 1 to 6 as themselves, 7 as 0, anything else as 123456.
            const bool digits = count > 1 && same && tags[count - 1] <= 6;
            Entry e(4);
            e.i(0, id);
            e.i(1, NodeId(c, n));
            if (digits) {
                e.i(2, ComponentDigits(count, tags));
                e.f(3, values[0]);
                b.Add(e);
                continue;
            }
            for (int k = 0; k < count; ++k) {
                const int t = tags[k];
                e.i(2, t >= 1 && t <= 6 ? t : t == 7 ? 0 : 123456);
                e.f(3, values[k]);
                b.Add(e);
            }
        }
    });
    b.Finish();
}

void vdm_NASLib_WriteEPT(vdm_NASLib* lib, vis_Model* model)
{
    vsy_HashTable* props = TableOf(model, VIS_OBJ_EPROP);
    if (!props)
        return;
    Block b(lib->writer->op2, "EPTS", "EPT");
    // One pass per kind: solids, shells, beams.
    static const int kinds[3][4] = {{1, 2402, 24, 281}, {2, 2302, 23, 283}, {4, 5402, 54, 262}};
    // One visit per class keeps each class's entries contiguous in one record. Classes other than
    // 1, 2 and 4 are never written.
    for (const auto& kind : kinds) {
        vsy_HashTableVisit(props, false, [&](int id, void* object) {
            auto* p = static_cast<vis_EProp*>(object);
            int eclass = 0;
            vis_EPropGetClass(p, &eclass);
            if (eclass != kind[0])
                return;
            b.Start(kind[1], kind[2], kind[3]);
            if (eclass == 1) {
                Entry e(7);
                e.i(0, id);
                e.i(1, PropInt(p, 0));
                e.i(2, PropInt(p, 5));
                b.Add(e);
            } else if (eclass == 2) {
                Entry e(11);
                e.i(0, id);
                e.i(1, PropInt(p, 0));
                // When a value is unset, its default is used: types 7 and 11 give 0.0, type 10
                // gives 1.0, and type 9 gives 0.8333333333333334.
                e.f(2, PropDouble(p, 7, 0.0));
                e.i(3, PropInt(p, 1));
                e.f(4, PropDouble(p, 10, 1.0));
                e.i(5, PropInt(p, 2));
                e.f(6, PropDouble(p, 9, 0.8333333333333334));
                e.f(7, PropDouble(p, 11, 0.0));
                e.i(10, PropInt(p, 3));
                b.Add(e);
            } else {
                Entry e(197);
                e.i(0, id);
                e.i(1, PropInt(p, 0));
                e.i(3, 2);
                static const int ends[6] = {14, 16, 15, 17, 18, 11};
                static const double points[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                // Each end takes 16 words, at 5 to 20 for end 0 and 21 to 36 for end 1. These hold
                // 1.0, the station (0 or 1), six section values read at index end, and four points
                // read at indices 2*end and 2*end+1. The points default to (1,0), (0,1), (-1,0)
                // and (0,-1). Words 37 to 180 stay 0.
                for (int end = 0; end < 2; ++end) {
                    const int at = 5 + 16 * end;
                    e.f(at, 1.0);
                    e.f(at + 1, end == 0 ? 0.0 : 1.0);
                    for (int k = 0; k < 6; ++k)
                        e.f(at + 2 + k, PropDouble(p, ends[k], 0.0, end));
                    for (int k = 0; k < 4; ++k) {
                        // Two values per end: the point's two section coordinates.
                        e.f(at + 8 + 2 * k, PropDouble(p, 30 + k, points[k][0], 2 * end));
                        e.f(at + 9 + 2 * k, PropDouble(p, 30 + k, points[k][1], 2 * end + 1));
                    }
                }
                // From word 181: types 19 and 20, four words skipped, type 25 for both ends, four
                // words skipped, then types 21 and 22 for both ends. The last of these is word
                // 196, the entry's final word.
                int at = 181;
                e.f(at++, PropDouble(p, 19, 0.0));
                e.f(at++, PropDouble(p, 20, 0.0));
                at += 4;
                e.f(at++, PropDouble(p, 25, 0.0, 0));
                e.f(at++, PropDouble(p, 25, 0.0, 1));
                at += 4;
                e.f(at++, PropDouble(p, 21, 0.0, 0));
                e.f(at++, PropDouble(p, 21, 0.0, 1));
                e.f(at++, PropDouble(p, 22, 0.0, 0));
                e.f(at++, PropDouble(p, 22, 0.0, 1));
                b.Add(e);
            }
        });
        b.End();
    }
    b.Finish();
}

void vdm_NASLib_WriteMPT(vdm_NASLib* lib, vis_Model* model)
{
    vsy_HashTable* mats = TableOf(model, VIS_OBJ_MPROP);
    if (!mats)
        return;
    Block b(lib->writer->op2, "MPT", "MPT");
    // Pass 0 writes the isotropic materials (type 0 without value 21) and pass 1 writes type 3, so
    // each key forms one contiguous record. All other materials are skipped.
    for (int pass = 0; pass < 2; ++pass) {
        vsy_HashTableVisit(mats, false, [&](int id, void* object) {
            auto* m = static_cast<vis_MProp*>(object);
            int has21 = 0;
            vis_MPropValueFlag(m, 21, &has21);
            vsy_ObjectError(m);
            if (pass == 0 && m->type == 0 && !has21) {
                const double e = MatDouble(m, 1), nu = MatDouble(m, 2);
                Entry x(12);
                x.i(0, id);
                x.f(1, e);
                // The shear modulus is derived as E / (2(1 + nu)). For example, E 200000 and nu
                // 0.3 give about 76923.08.
                x.f(2, e / (2.0 * (1.0 + nu)));
                x.f(3, nu);
                x.f(4, MatDouble(m, 0));
                x.f(5, MatDouble(m, 4));
                x.f(6, MatDouble(m, 6));
                x.f(7, MatDouble(m, 5));
                b.Start(103, 1, 77);
                b.Add(x);
            } else if (pass == 1 && m->type == 3) {
                double lower[21] = {0};
                vis_MPropValueDouble(m, 11, lower);
                vsy_ObjectError(m);
                Entry x(35);
                x.i(0, id);
                // The lower triangle row by row, written as the upper triangle row by row.
                int at = 1;
                for (int i = 0; i < 6; ++i)
                    for (int j = i; j < 6; ++j)
                        x.f(at++, lower[j * (j + 1) / 2 + i]);
                x.f(22, MatDouble(m, 0));
                double alpha[6] = {0};
                vis_MPropValueDouble(m, 12, alpha);
                vsy_ObjectError(m);
                for (int k = 0; k < 6; ++k)
                    x.f(23 + k, alpha[k]);
                x.f(29, MatDouble(m, 6));
                x.f(30, MatDouble(m, 5));
                b.Start(2603, 26, 300);
                b.Add(x);
            }
        });
        b.End();
    }
    b.Finish();
}
