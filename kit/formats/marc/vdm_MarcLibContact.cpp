// Contact bodies of a Marc post file: analytic bodies become analytic surfaces with a
// contact pair each; bodies made of elements become element sets "<name> - CONTACT" whose
// faces or edges are the masters of a contact pair once the model is complete.
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Suffix that ElementBody appends to a body's name to form its element set name; DefContact finds
// those sets by searching for it and cuts the name there to recover the pair's name.
const char* const kContact = " - CONTACT";
// Object kind under which the pair of an element-made body receives the library's grid function.
const int kGridFunObject = 2070;

// A buffer of the kit's allocator, freed at the end of its scope.
template <typename T> struct Buffer
{
    T* data = nullptr;
    ~Buffer() { vsy_Free(data); }
    // Frees any earlier block first, so one Buffer can be made again. It asks for at least one
    // element, so a zero count still gives a real block, and a false result means only that
    // allocation failed.
    bool Make(std::int64_t n)
    {
        vsy_Free(data);
        data = static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T)));
        return data != nullptr;
    }
};

// Reports a memory error and sets s.stop, which ends the body loop in vdm_MarcLib_ReadBodies.
// Returning false lets callers write "return NoMemory(s)".
bool NoMemory(vdm_MarcScan& s)
{
    vdm_MarcLib_Stop(s.lib, SYS_ERROR_MEMORY, "Contact body");
    s.stop = true;
    return false;
}

// Null when the body has no pair yet. Callers use this as the "body already seen" test, because a
// pair is made the first time a body number occurs.
vis_CPair* PairOf(vdm_MarcLib* lib, int body)
{
    void* found = nullptr;
    vsy_HashTableLookup(lib->cpairs, body, &found);
    return static_cast<vis_CPair*>(found);
}

// The pair is named only after the insert succeeds. On an insert error it is ended and null is
// returned, which the callers report as a memory failure.
vis_CPair* NewPair(vdm_MarcLib* lib, int body, const char* name)
{
    vis_CPair* pair = vis_CPairBegin();
    if (!pair)
        return nullptr;
    vsy_HashTableInsert(lib->cpairs, body, pair);
    if (vsy_ObjectError(lib->cpairs)) {
        vis_CPairEnd(pair);
        return nullptr;
    }
    vis_CPairSetName(pair, name);
    return pair;
}

// The element set of a name (created when absent, numbered with the next set number).
vis_IdTran* ElementSet(vdm_MarcLib* lib, const char* name)
{
    void* found = nullptr;
    vsy_DictionaryLookup(lib->elemsetnames, name, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    // The new set takes the next number, for example 5 when four sets exist. numelemsets is
    // advanced only after the hash insert succeeds, so a failed insert leaves the numbering
    // unchanged.
    const int number = lib->numelemsets + 1;
    vis_IdTranSetName(set, name);
    vis_IdTranSetIdent(set, number);
    // Entity type 4 marks the set as a set of elements, the same code GetNumEntities uses for
    // elements.
    vis_IdTranSetEntType(set, 4, 0);
    vsy_HashTableInsert(lib->elemsets, number, set);
    if (vsy_ObjectError(lib->elemsets)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    vsy_DictionaryInsert(lib->elemsetnames, name, set);
    vsy_ObjectError(lib->elemsetnames);
    lib->numelemsets = number;
    return set;
}

// A body of elements: per entity a count and the element ids.
bool ElementBody(vdm_MarcScan& s, int body, int entities, const char* name)
{
    vdm_MarcLib* lib = s.lib;
    // The pair carries the library's grid function, so its masters can be located from the model's
    // elements.
    if (!PairOf(lib, body)) {
        vis_CPair* pair = NewPair(lib, body, name);
        if (!pair)
            return NoMemory(s);
        vis_CPairSetObject(pair, kGridFunObject, lib->gridfun);
    }
    // The name is cut to 80 characters, so with the 10 characters of kContact and a terminator it
    // fits in 128 bytes.
    char setname[128];
    vsy_StringCopyN(name, setname, 80);
    std::strcat(setname, kContact);
    vis_IdTran* set = ElementSet(lib, setname);
    if (!set)
        return NoMemory(s);
    for (int e = 0; e < entities; ++e) {
        int n = 0;
        // A count that vdm_MarcScanFits rejects ends the body before any ids are read.
        if (!vdm_MarcScanInts(s, 1, &n) || !vdm_MarcScanFits(s, n, 1))
            return false;
        for (int k = 0; k < n; ++k) {
            int id = 0, index = 0;
            if (!vdm_MarcScanInts(s, 1, &id))
                return false;
            // Every id is read, so the read position stays in step. Ids of 0 or below, and ids the
            // element translation does not know (index stays 0), are dropped; known elements join
            // the set by kit index.
            if (id > 0)
                vis_IdTranIndex(lib->elemids, id, &index);
            if (index > 0)
                vis_IdTranAddId(set, index);
        }
    }
    return true;
}

// The analytic surface being filled: points numbered from 1 across the body's entities.
struct Surface
{
    // Null when the body already had a pair: its entities are still read to keep the scan in step,
    // and the counters still advance.
    vis_ASurf* asurf; // null: the data are read and not stored
    int points;
    int segments;
    int facets;
    int nurbs;
    int trims;
    double z;         // z of two-dimensional points
};

// Counts points across the whole body even when nothing is stored, so point numbers stay
// consistent from one entity to the next.
bool SetPoint(Surface& S, double x, double y, double z)
{
    ++S.points;
    if (S.asurf) {
        const double xyz[3] = {x, y, z};
        vis_ASurfSetPointdv(S.asurf, S.points, xyz);
    }
    return true;
}

// Points of an entity: count of (1 id, dim reals); their numbers by id in the table.
bool ReadPoints(vdm_MarcScan& s, Surface& S, int count, int dim, vsy_IntHash* numbers)
{
    for (int k = 0; k < count; ++k) {
        int id = 0;
        float x[3] = {0.0f, 0.0f, 0.0f};
        if (!vdm_MarcScanInts(s, 1, &id) || !vdm_MarcScanFloats(s, dim, x))
            return false;
        // Segment points carry only two coordinates and take the body's z (reals[2]).
        SetPoint(S, x[0], x[1], dim == 2 ? S.z : x[2]);
        // Maps the file's point id to the running point number, which is how the pieces refer to
        // their points.
        vsy_IntHashInsert(numbers, id, S.points);
    }
    return true;
}

// Returns 0 for an id that no point of the entity listed.
int Number(vsy_IntHash* numbers, int id)
{
    int number = 0;
    vsy_IntHashLookup(numbers, id, &number);
    return number;
}

// Segments (type 1) or patches (type 2) of one entity.
bool Pieces(vdm_MarcScan& s, Surface& S, int type)
{
    int v[2] = {0, 0};
    if (!vdm_MarcScanInts(s, 2, v))
        return false;
    const int pieces = v[0], points = v[1];
    // Each segment row has 4 ints, with its two point ids in columns 2 and 3. Each patch row has 6
    // ints, with point ids in columns 2 to 5. Segment points are 2-D and patch points 3-D. For
    // example, 3 segments read 12 ints in one call.
    const int per = type == 1 ? 4 : 6;
    const int dim = type == 1 ? 2 : 3;
    // The pieces are read in one read of an int count.
    if (!vdm_MarcScanFits(s, pieces, per) || !vdm_MarcScanFits(s, points, 1 + dim) ||
        static_cast<std::int64_t>(pieces) * per > INT32_MAX)
        return false;
    Buffer<int> ids;
    vsy_IntHash* numbers = vsy_IntHashBegin();
    // The hash is ended here because no Buffer owns it.
    if (!numbers || !ids.Make(static_cast<std::int64_t>(pieces) * per)) {
        if (numbers)
            vsy_IntHashEnd(numbers);
        return NoMemory(s);
    }
    // All rows are read before the points, so point ids are resolved only after both reads. With
    // zero pieces no ints are read.
    bool ok = (pieces == 0 || vdm_MarcScanInts(s, pieces * per, ids.data)) && ReadPoints(s, S, points, dim, numbers);
    for (int p = 0; ok && S.asurf && p < pieces; ++p) {
        const int* row = ids.data + static_cast<std::int64_t>(p) * per;
        if (type == 1) {
            const int pair[2] = {Number(numbers, row[2]), Number(numbers, row[3])};
            vis_ASurfSegSegment(S.asurf, ++S.segments, 1, pair);
        } else {
            const int quad[4] = {Number(numbers, row[2]), Number(numbers, row[3]), Number(numbers, row[4]),
                                 Number(numbers, row[5])};
            vis_ASurfSetFacet(S.asurf, ++S.facets, 3, quad);
        }
    }
    vsy_IntHashEnd(numbers);
    return ok;
}

// n control points (3 reals each) set as points; their numbers into ids.
bool ControlPoints(vdm_MarcScan& s, Surface& S, int n, int* ids)
{
    // Each control point becomes the next surface point, and ids records its number. For example,
    // with 5 points already set, 4 control points receive 6 to 9.
    for (int k = 0; k < n; ++k) {
        float x[3];
        if (!vdm_MarcScanFloats(s, 3, x))
            return false;
        SetPoint(S, x[0], x[1], x[2]);
        ids[k] = S.points;
    }
    return true;
}

// A NURBS curve (type 3) or surface (type 4) with its trimming curves.
bool Nurbs(vdm_MarcScan& s, Surface& S, int type)
{
    // v[1] is nu, v[2] nv, v[3] ku, v[4] kv and v[5] the trim count. A curve (type 3) uses only nu
    // and ku; the others are forced to 0.
    int v[6] = {};
    if (!vdm_MarcScanInts(s, 6, v))
        return false;
    const int nu = v[1], nv = type == 4 ? v[2] : 0, ku = v[3], kv = type == 4 ? v[4] : 0;
    const int ntrim = type == 4 ? v[5] : 0;
    // A surface has nu*nv control points. For example, nu 4, nv 3, ku 6 and kv 5 give 12 control
    // points, 12 weights and 18 knots.
    const std::int64_t n = type == 4 ? static_cast<std::int64_t>(nu) * nv : nu;
    const std::int64_t nknots = static_cast<std::int64_t>(nu) + nv + ku + kv;
    // Counts are checked in 64 bits before they are narrowed to int for the reads.
    if (nu < 0 || nv < 0 || ku < 0 || kv < 0 || ntrim < 0 || !vdm_MarcScanFits(s, n, 4) ||
        !vdm_MarcScanFits(s, nknots, 1) || !vdm_MarcScanFits(s, ntrim, 6) || n > INT32_MAX || nknots > INT32_MAX)
        return false;
    Buffer<int> ids, trims;
    Buffer<float> weights, knots;
    if (!ids.Make(n) || !weights.Make(n) || !knots.Make(nknots) || !trims.Make(ntrim))
        return NoMemory(s);
    // The file order is control points, then weights, then knots.
    if (!ControlPoints(s, S, static_cast<int>(n), ids.data) ||
        (n > 0 && !vdm_MarcScanFloats(s, static_cast<int>(n), weights.data)) ||
        (nknots > 0 && !vdm_MarcScanFloats(s, static_cast<int>(nknots), knots.data)))
        return false;
    for (int t = 0; t < ntrim; ++t) {
        // w[1] is the trim's control points and w[3] its knots. A positive w[5] means tn + tn + tk
        // further values follow, which are skipped unread.
        int w[6] = {};
        if (!vdm_MarcScanInts(s, 6, w))
            return false;
        const int tn = w[1], tk = w[3];
        if (tn < 0 || tk < 0 || !vdm_MarcScanFits(s, tn, 3))
            return false;
        Buffer<int> tids;
        if (!tids.Make(tn))
            return NoMemory(s);
        if (!ControlPoints(s, S, tn, tids.data))
            return false;
        if (w[5] > 0 && !vdm_MarcScanSkip(s, static_cast<std::int64_t>(tn) + tn + tk))
            return false;
        // Records the trim's number so that the NURBS set below can refer to its trims.
        trims.data[t] = ++S.trims;
        if (S.asurf)
            vis_ASurfSetNURBSTrim(S.asurf, S.trims, tn, tids.data);
    }
    // Set after the trims because it refers to their numbers; 2 is passed for a surface and 1 for
    // a curve.
    if (S.asurf)
        vis_ASurfSetNURBS(S.asurf, ++S.nurbs, type == 4 ? 2 : 1, nu, ku, nv, kv, ids.data, weights.data, knots.data,
                          ntrim, trims.data);
    return true;
}

// An analytic body of type 1 to 4.
bool AnalyticBody(vdm_MarcScan& s, int body, int type, int entities, const char* name, const float* reals)
{
    vdm_MarcLib* lib = s.lib;
    Surface S = {};
    S.z = reals[2];
    // On the first sighting the surface is made with the kind of the body type (1 segments, 2
    // facets, 3 and 4 NURBS) under the next surface number. The pair refers to it by that number.
    if (!PairOf(lib, body)) {
        vis_ASurf* asurf = vis_ASurfBegin();
        if (!asurf)
            return NoMemory(s);
        vis_ASurfDef(asurf, type == 1 ? VIS_ASURF_SEGMENT : type == 2 ? VIS_ASURF_FACET : VIS_ASURF_NURBS);
        const int number = lib->numasurfs + 1;
        vsy_HashTableInsert(lib->asurfs, number, asurf);
        if (vsy_ObjectError(lib->asurfs)) {
            vis_ASurfEnd(asurf);
            return NoMemory(s);
        }
        lib->numasurfs = number;
        vis_CPair* pair = NewPair(lib, body, name);
        if (!pair)
            return NoMemory(s);
        vis_CPairDef(pair, VIS_CPAIR_ASURF, VIS_CPAIR_NONE);
        vis_CPairSetInt(pair, number);
        S.asurf = asurf;
    } else if (type == 2) {
        // The patches of a body already known are not read.
        return true;
    }
    // For a known body of type 1, 3 or 4, S.asurf stays null, so the entities are read but not
    // stored.
    for (int e = 0; e < entities; ++e) {
        const bool ok = type <= 2 ? Pieces(s, S, type) : Nurbs(s, S, type);
        if (!ok)
            return false;
    }
    if (S.asurf)
        vsy_ObjectError(S.asurf);
    return true;
}

} // namespace

// One record is read for each of numbodies bodies, returning at the first failed read. Before
// version 8 a record is three ints. Version 8 and later read four ints and a 24-character name in
// block 51400, otherwise six ints, eight skipped ints and two 80-character texts, then six reals.
void vdm_MarcLib_ReadBodies(vdm_MarcScan& s)
{
    vdm_MarcLib* lib = s.lib;
    const bool v8 = lib->versionnum >= 8;
    for (int body = 1; body <= lib->numbodies && !s.stop; ++body) {
        int h[6] = {};
        char name[96] = "";
        char unused[96];
        float reals[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        int skip[8];
        if (!v8) {
            if (!vdm_MarcScanInts(s, 3, h))
                return;
        } else if (s.block == 51400) {
            if (!vdm_MarcScanInts(s, 4, h) || !vdm_MarcScanChars(s, 24, name))
                return;
            vsy_StringTrimBlankNull(name, 24);
        } else {
            if (!vdm_MarcScanInts(s, 6, h) || !vdm_MarcScanInts(s, 8, skip) || !vdm_MarcScanChars(s, 80, name) ||
                !vdm_MarcScanChars(s, 80, unused))
                return;
            vsy_StringTrimBlankNull(name, 80);
        }
        if (v8 && !vdm_MarcScanFloats(s, 6, reals))
            return;
        // h[1] is the body type (0 elements, 1 to 4 analytic) and h[2] the count of entities.
        const int type = h[1], entities = h[2];
        if (entities < 0 || !vdm_MarcScanFits(s, entities, 1))
            return;
        // An empty analytic body is skipped. An empty element body (version 8 or later) still gets
        // its pair and set.
        if (entities == 0 && type != 0)
            continue;
        bool ok = true;
        // Before version 8 an element body reads nothing further. Types above 4 read nothing after
        // the header.
        if (type == 0) {
            if (v8)
                ok = ElementBody(s, body, entities, name);
        } else if (type >= 1 && type <= 4) {
            ok = AnalyticBody(s, body, type, entities, name, reals);
        }
        if (!ok)
            return;
    }
}

void vdm_MarcLib_DefContact(vdm_MarcLib* lib)
{
    vis_Connect* c = lib->connect;
    const int dimension = lib->dimension;
    int d = dimension == 2 ? 2 : 3;
    bool kernel = false;
    // Sets are visited in order; only those whose name contains kContact are handled.
    vsy_HashTableInitIterOrder(lib->elemsets);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->elemsets, &key, &value);
        if (!value)
            break;
        vis_IdTran* set = static_cast<vis_IdTran*>(value);
        char setname[96] = "";
        vis_IdTranGetName(set, setname);
        char* at = std::strstr(setname, kContact);
        if (!at)
            continue;
        int count = 0;
        vis_IdTranCount(set, 0, &count);
        int first = 0;
        if (count > 0)
            vis_IdTranGetId(set, 1, &first);
        // The first element's shape chooses d. Solids (TET and above) give 3. Triangles and
        // quadrilaterals give 3, or 2 in a two-dimensional model. Lines give 2. For example, a 2-D
        // model whose first element is a quadrilateral gets d 2 and uses edges.
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        if (first > 0)
            vis_ConnectTopology(c, first, &shape, &maxi, &maxj, &maxk);
        if (count == 0 || first <= 0) {
            d = dimension == 2 ? 2 : 3;
        } else if (shape >= VIS_SHAPE_TET) {
            d = 3;
        } else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) {
            d = dimension == 2 ? 2 : 3;
        } else if (shape == VIS_SHAPE_LINE) {
            d = 2;
        }
        *at = '\0';
        // The pair whose name equals the set name without kContact, the name ElementBody gave
        // both.
        vis_CPair* pair = nullptr;
        vsy_HashTableInitIterOrder(lib->cpairs);
        for (;;) {
            int body = 0;
            void* object = nullptr;
            vsy_HashTableNextIter(lib->cpairs, &body, &object);
            if (!object)
                break;
            char pairname[96] = "";
            vis_CPairGetName(static_cast<vis_CPair*>(object), pairname);
            if (std::strcmp(pairname, setname) == 0) {
                pair = static_cast<vis_CPair*>(object);
                break;
            }
        }
        if (!pair)
            continue;
        // The pair is defined with d even when its set is empty or has no valid first element.
        vis_CPairDef(pair, d, VIS_CPAIR_NONE);
        if (count == 0 || first <= 0)
            continue;
        // Line elements are masters as a whole, with entity number 1, so no topology kernel is
        // needed.
        const bool lines = shape == VIS_SHAPE_LINE;
        const bool faces = d == 3;
        if (lines) {
            for (int k = 1; k <= count; ++k) {
                int element = 0;
                vis_IdTranGetId(set, k, &element);
                if (element > 0)
                    vis_CPairSetMaster(pair, element, 1);
            }
            vsy_ObjectError(pair);
            continue;
        }
        // The kernel is built once, and only when a set needs face or edge groups.
        if (!kernel) {
            vis_ConnectKernel(c);
            kernel = true;
        }
        vis_Group* elements = vis_GroupBegin();
        vis_Group* flagged = vis_GroupBegin();
        if (!elements || !flagged) {
            if (elements)
                vis_GroupEnd(elements);
            if (flagged)
                vis_GroupEnd(flagged);
            vdm_MarcLib_Stop(lib, SYS_ERROR_MEMORY, "Contact pair");
            return;
        }
        vis_GroupDef(elements, lib->numelems, 4, 0);
        vis_GroupDef(flagged, lib->numelems, 4, d);
        vis_GroupIdTran(elements, set);
        // Fills flagged with the faces (d 3) or the edges of the set's elements; every flagged
        // entity number becomes a master of the pair below.
        if (faces)
            vis_ConnectFaceGroup(c, 1, elements, flagged);
        else
            vis_ConnectEdgeGroup(c, 1, elements, flagged);
        vis_ConnectError(c);
        for (int k = 1; k <= count; ++k) {
            int element = 0;
            vis_IdTranGetId(set, k, &element);
            int num = 0, maxno = 0;
            vis_GroupNumEntFlag(flagged, element, &num, &maxno);
            for (int no = 1; no <= maxno; ++no) {
                int flag = 0;
                vis_GroupGetEntFlag(flagged, element, no, &flag);
                if (flag)
                    vis_CPairSetMaster(pair, element, no);
            }
        }
        vsy_ObjectError(pair);
        // Both groups are ended for each set, because they are created anew on every pass.
        vis_GroupEnd(elements);
        vis_GroupEnd(flagged);
    }
}
