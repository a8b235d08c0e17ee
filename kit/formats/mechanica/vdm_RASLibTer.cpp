// The optional model-data file (".ter"): geometry edges and faces (kept aside to place
// constraints), coordinate systems, materials, shell properties and constraint sets.
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

// The scan width handed to every number read in this file.
enum { kWidth = 64 }; // characters of one number at most

// Prefix match that is case- and space-sensitive, so "Material " requires the trailing space.
bool Starts(const char* line, const char* text)
{
    return std::strncmp(line, text, std::strlen(text)) == 0;
}

// A geometry edge (two nodes) or face (three nodes) by its geometry id.
struct Entity
{
    int geometry;
    int count;
    // Only the first count entries are set.
    int nodes[3];
    int next; // the next entity of the same geometry id (index + 1), 0 at the end
};

// Reads the model-data file once with one line of look-ahead, collecting edges and faces by
// geometry id for the constraint sets that follow.
struct Reader
{
    vdm_RASLib* lib;
    // Grown by vdm_RASFileLine and freed by the destructor.
    char* line = nullptr;
    int capacity = 0;
    bool held = false; // the line is read but not yet looked at
    // Growable array; an entity index i is stored elsewhere as i + 1 so that 0 can mean none.
    Entity* entities = nullptr;
    int numentities = 0;
    int capentities = 0;
    vsy_IntHash* first = nullptr; // geometry id -> its first entity (index + 1)
    // Grown to lib->maxelemnode before element connectivity is read into it.
    int* scratch = nullptr;       // nodes of an element edge or face
    int scratchcap = 0;
    // Whether the connectivity kernel has been built; it is built once, at the first constraint
    // set.
    bool kernel = false;

    // Frees everything the reader grew, on every return path of the file reader.
    ~Reader()
    {
        vsy_Free(line);
        vsy_Free(entities);
        vsy_Free(scratch);
        if (first)
            vsy_IntHashEnd(first);
    }

    // The next line; false at the end of the file.
    bool Next()
    {
        // A held line is handed out again without reading.
        if (held) {
            held = false;
            return true;
        }
        // Reuses and grows the one line buffer.
        return vdm_RASFileLine(&lib->ter, &line, &capacity) == 0;
    }
    // Lets a section reader give back the first line that is not its own, so the main loop
    // dispatches it.
    void Hold() { held = true; }
    // False when the file ends before n lines are passed.
    bool Skip(int n)
    {
        for (int i = 0; i < n; ++i)
            if (!Next())
                return false;
        return true;
    }

    // Entities are dropped silently when the hash or the array cannot be allocated.
    void AddEntity(int geometry, int count, const int* nodes)
    {
        if (!first) {
            first = vsy_IntHashBegin();
            if (!first)
                return;
            vsy_IntHashDef(first, 64);
        }
        if (numentities == capentities) {
            // Capacity starts at 64 and doubles: 64, 128, 256.
            const int grown = capentities < 64 ? 64 : 2 * capentities;
            auto* bigger = static_cast<Entity*>(vsy_ReallocArray(entities, grown, sizeof(Entity)));
            if (!bigger)
                return;
            entities = bigger;
            capentities = grown;
        }
        Entity& e = entities[numentities];
        e.geometry = geometry;
        e.count = count;
        // count is 2 or 3, so at most three node ids are copied.
        std::memcpy(e.nodes, nodes, static_cast<std::size_t>(count) * sizeof(int));
        e.next = 0;
        // A lookup that finds nothing leaves head at 0, meaning the id has no entity yet.
        int head = 0;
        vsy_IntHashLookup(first, geometry, &head);
        if (head == 0) {
            // The index is stored plus one, so the first entity, index 0, is stored as 1.
            vsy_IntHashInsert(first, geometry, numentities + 1);
        } else {
            // Appended after the last entity of the id, so they are met in file order.
            while (entities[head - 1].next != 0)
                head = entities[head - 1].next;
            entities[head - 1].next = numentities + 1;
        }
        ++numentities;
    }
};

// Stores the object under the key, ending one stored there before.
template <typename T> void Store(vsy_HashTable* table, int key, T* object, void (*end)(T*))
{
    // A stored object with the same key is ended before replacement, so a repeated id keeps the
    // last one.
    void* old = nullptr;
    vsy_HashTableLookup(table, key, &old);
    if (old)
        end(static_cast<T*>(old));
    vsy_HashTableInsert(table, key, object);
}

// "%d %d ..." and "%e ..." of a line: how many were read.
int Ints(const char* text, int n, int* values)
{
    // Returns how many integers were read.
    return vdm_UtilScanInts(text, kWidth, n, values);
}

// After one header line, each line "n id node node" is an edge of geometry id v[1] with nodes v[2]
// and v[3].
void Edges(Reader& r)
{
    if (!r.Skip(1))
        return;
    while (r.Next()) {
        int v[4];
        // The first line that is not four integers ends the block and goes back to the main loop.
        if (Ints(r.line, 4, v) != 4) {
            r.Hold();
            return;
        }
        r.AddEntity(v[1], 2, v + 2);
    }
}

// After two header lines, each face takes three lines: two integers whose second is the geometry
// id, then "number name node node node", then a line skipped.
void Faces(Reader& r)
{
    if (!r.Skip(2))
        return;
    while (r.Next()) {
        int head[2];
        // A line that is not two integers ends the block.
        if (Ints(r.line, 2, head) != 2) {
            r.Hold();
            return;
        }
        if (!r.Next())
            return;
        // number, name, three node ids
        int number = 0;
        const char* end = nullptr;
        int nodes[3] = {0, 0, 0};
        // The name is passed over by searching for its first occurrence after the number; a face
        // whose line does not parse is left out.
        if (vdm_UtilScanInts(r.line, kWidth, 1, &number, &end) == 1) {
            char name[256];
            if (vdm_RASTextWord(end, 0, name, sizeof name) == 0) {
                const char* rest = std::strstr(end, name) + std::strlen(name);
                if (Ints(rest, 3, nodes) == 3)
                    r.AddEntity(head[1], 3, nodes);
            }
        }
        // Passes the third line of the face.
        if (!r.Next())
            return;
    }
}

// "%s %e %e %e": the three numbers after the word.
bool WordReals(const char* line, float* values)
{
    // On failure the three values are left as they were.
    char word[256];
    if (vdm_RASTextWord(line, 0, word, sizeof word))
        return false;
    const char* rest = std::strstr(line, word) + std::strlen(word);
    double d[3];
    if (vdm_UtilScanReals(rest, kWidth, 3, d) != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        values[i] = static_cast<float>(d[i]);
    return true;
}

// After three header lines, each system has a line "id n type" and four lines of a word and three
// numbers: origin, then the three axes.
void CoordSystems(Reader& r)
{
    vdm_RASLib* lib = r.lib;
    if (!r.Skip(3))
        return;
    while (r.Next()) {
        int head[2];
        const char* end = nullptr;
        char type[256];
        // The first line lacking two integers and a type word ends the block.
        if (vdm_UtilScanInts(r.line, kWidth, 2, head, &end) != 2 || vdm_RASTextWord(end, 0, type, sizeof type)) {
            r.Hold();
            return;
        }
        // Defaults give the origin and identity axes; a line that fails to parse keeps them.
        float origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int a = -1; a < 3; ++a) {
            if (!r.Next())
                return;
            // a = -1 fills the origin; a = 0, 1 and 2 fill the axes at offsets 0, 3 and 6.
            WordReals(r.line, a < 0 ? origin : axes + 3 * a);
        }
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs)
            return;
        // "cylindrical" gives type 2; any other type word gives 1.
        vis_CoordSysDef(cs, std::strcmp(type, "cylindrical") == 0 ? 2 : 1);
        vis_CoordSysSetOriginVectors(cs, origin, axes);
        vis_CoordSysSetId(cs, head[0]);
        // Stored by the system id, which is also set on the object.
        Store(lib->coordsys, head[0], cs, vis_CoordSysEnd);
    }
}

// The number after the label of a "label: value" line.
bool Value(const char* line, const char* label, double* value)
{
    // True on a label match even when no number follows; the value then stays as it was.
    if (!Starts(line, label))
        return false;
    vdm_UtilScanReals(line + std::strlen(label), kWidth, 1, value);
    return true;
}

// Reads labelled lines until the end of the file or a line of three characters or fewer.
void Material(Reader& r)
{
    vdm_RASLib* lib = r.lib;
    double id = 0, density = 0, modulus = 0, poisson = 0, cte = 0;
    int uid = 0;
    bool young = false;
    while (r.Next() && std::strlen(r.line) > 3) {
        // 11 is the length of the "    uidbid:" label.
        if (Starts(r.line, "    uidbid:")) {
            vdm_UtilScanInts(r.line + 11, kWidth, 1, &uid);
        } else if (Value(r.line, "    density:", &density) || Value(r.line, "    Poissons ratio:", &poisson) ||
                   Value(r.line, "    CTE           :", &cte)) {
        } else if (Value(r.line, "    Youngs modulus:", &modulus)) {
            young = true;
        }
    }
    (void)id;
    // A material without a Young's modulus line is not stored.
    if (!young)
        return;
    vis_MProp* mprop = vis_MPropBegin();
    if (!mprop)
        return;
    vis_MPropDef(mprop, 0);
    vis_MPropSetValued(mprop, 1, modulus);
    vis_MPropSetValued(mprop, 2, poisson);
    vis_MPropSetValued(mprop, 0, density);
    vis_MPropSetValued(mprop, 4, cte);
    vis_MPropSetId(mprop, uid);
    // Stored under its uidbid, 0 when the line was absent.
    Store(lib->mprops, uid, mprop, vis_MPropEnd);
}

// Like Material, reads until a line of three characters or fewer; the property is stored even
// without a thickness (0).
void ShellProperty(Reader& r)
{
    vdm_RASLib* lib = r.lib;
    int uid = 0;
    double thickness = 0;
    while (r.Next() && std::strlen(r.line) > 3) {
        // 20 is the length of the "             uidbid:" label.
        if (Starts(r.line, "             uidbid:"))
            vdm_UtilScanInts(r.line + 20, kWidth, 1, &uid);
        else
            Value(r.line, "          thickness:", &thickness);
    }
    vis_EProp* eprop = vis_EPropBegin();
    if (!eprop)
        return;
    vis_EPropDef(eprop, 2);
    vis_EPropSetValued(eprop, 7, thickness);
    vis_EPropSetId(eprop, uid);
    Store(lib->eprops, uid, eprop, vis_EPropEnd);
}

// Each flag character is one degree of freedom 1 to 6, '1' constraining it; flags "110000" with
// values (0, 0.5, ...) fix dof 1 and prescribe 0.5 on dof 2.
void Restrain(vis_RCase* rcase, int node, const char* flags, const double* values)
{
    // A flag string shorter than six characters ends the loop early.
    for (int d = 1; d <= 6 && flags[d - 1]; ++d) {
        if (flags[d - 1] != '1')
            continue;
        const float value = static_cast<float>(values[d - 1]);
        // A zero value gives a fixed constraint, any other a prescribed value.
        vis_RCaseSetSPC(rcase, node, d, value != 0 ? VIS_RCASE_VALUE : VIS_RCASE_FIXED, &value, 0);
    }
}

// The element edge or face on which the geometry entity lies: its nodes get the
// constraints. False when no element has it.
bool RestrainEntity(Reader& r, vis_RCase* rcase, const Entity& e, const char* flags, const double* values)
{
    vdm_RASLib* lib = r.lib;
    int ix[3];
    // Geometry node ids are turned into node indices; any id unknown to the model means no
    // placement.
    for (int i = 0; i < e.count; ++i) {
        vis_IdTranIndex(lib->nodeids, e.nodes[i], &ix[i]);
        if (ix[i] <= 0)
            return false;
    }
    // The element count at the first node bounds how many elements the adjacency can return.
    int maxelems = 0;
    vis_ConnectNumNodeElem(lib->connect, ix[0], &maxelems);
    if (maxelems <= 0)
        return false;
    int* elems = static_cast<int*>(vsy_MallocArray(maxelems, sizeof(int)));
    if (!elems)
        return false;
    int n = 0;
    // The first element holding all the entity's nodes is used; others are not looked at.
    vis_ConnectNodeAdj(lib->connect, e.count, ix, &n, elems);
    const int element = n > 0 ? elems[0] : 0;
    vsy_Free(elems);
    if (element == 0)
        return false;
    // Type 2 asks for the element's edges, type 3 for its faces.
    const int type = e.count == 2 ? 2 : 3;
    int count = 0;
    vis_ConnectElemNum(lib->connect, type, element, &count);
    // Grown only when smaller than the largest element node count.
    if (r.scratchcap < lib->maxelemnode) {
        int* bigger = static_cast<int*>(vsy_ReallocArray(r.scratch, lib->maxelemnode, sizeof(int)));
        if (!bigger)
            return false;
        r.scratch = bigger;
        r.scratchcap = lib->maxelemnode;
    }
    // Searches the element's edges or faces for the first whose nodes include all the entity's
    // nodes; every node of that edge or face gets the constraints, not only the entity's.
    for (int no = 1; no <= count; ++no) {
        int m = 0;
        vis_ConnectElemCon(lib->connect, type, element, no, &m, r.scratch);
        bool all = m > 0;
        for (int i = 0; i < e.count && all; ++i) {
            bool found = false;
            for (int k = 0; k < m && !found; ++k)
                found = r.scratch[k] == ix[i];
            all = found;
        }
        if (!all)
            continue;
        for (int k = 0; k < m; ++k)
            Restrain(rcase, r.scratch[k], flags, values);
        return true;
    }
    return false;
}

// Reads one constraint set and applies its "enforced" constraints to the load case of the set's
// id.
void ConstraintSet(Reader& r)
{
    vdm_RASLib* lib = r.lib;
    // The kernel is built before the first adjacency query and not again.
    if (!r.kernel) {
        vis_ConnectKernel(lib->connect);
        r.kernel = true;
    }
    // The set id is the second word of this line, 0 if it cannot be read.
    if (!r.Next())
        return;
    char word[256];
    int setid = 0;
    if (vdm_RASTextWord(r.line, 1, word, sizeof word) == 0)
        vdm_UtilScanInts(word, kWidth, 1, &setid);
    // Two lines on, the line gives the constraint count and one or two kind words.
    if (!r.Skip(2))
        return;
    int count = 0;
    const char* end = nullptr;
    char kind[256] = "", kind2[256] = "";
    vdm_UtilScanInts(r.line, kWidth, 1, &count, &end);
    if (end) {
        vdm_RASTextWord(end, 0, kind, sizeof kind);
        vdm_RASTextWord(end, 1, kind2, sizeof kind2);
    }
    if (std::strcmp(kind, "enforced") != 0 && std::strcmp(kind2, "enforced") != 0)
        return; // the set's lines are passed over as lines of no block
    vis_RCase* rcase = nullptr;
    // Nothing is restrained when no load case comes back for the id.
    vdm_HashGetRCase(lib->rcases, setid, &rcase);
    if (!rcase)
        return;
    // Each constraint: skip to its "n n flags v1 .. v6" line, then a line with the entity count, a
    // skipped line, one line per entity and a trailing line.
    for (int c = 0; c < count; ++c) {
        if (!r.Skip(2))
            return;
        int numbers[2];
        char flags[8] = "";
        double values[6] = {0, 0, 0, 0, 0, 0};
        if (vdm_UtilScanInts(r.line, kWidth, 2, numbers, &end) == 2 && vdm_RASTextWord(end, 0, word, sizeof word) == 0) {
            // Flags are cut to six characters, one per degree of freedom.
            const std::size_t n = std::strlen(word) < 6 ? std::strlen(word) : 6;
            std::memcpy(flags, word, n);
            flags[n] = '\0';
            const char* rest = std::strstr(end, word) + std::strlen(word);
            vdm_UtilScanReals(rest, kWidth, 6, values);
        }
        if (!r.Next())
            return;
        int entities = 0;
        Ints(r.line, 1, &entities);
        if (!r.Skip(1))
            return;
        // Each entity line gives a geometry id in its second integer.
        for (int k = 0; k < entities; ++k) {
            if (!r.Next())
                return;
            int pair[2];
            if (Ints(r.line, 2, pair) != 2)
                continue;
            int head = 0;
            if (r.first)
                vsy_IntHashLookup(r.first, pair[1], &head);
            bool placed = false;
            for (; head != 0; head = r.entities[head - 1].next)
                placed = RestrainEntity(r, rcase, r.entities[head - 1], flags, values) || placed;
            // With no edge or face placed, the id is tried as a node id of the model.
            if (!placed) {
                int node = 0;
                vis_IdTranIndex(lib->nodeids, pair[1], &node);
                if (node > 0)
                    Restrain(rcase, node, flags, values);
            }
        }
        // The line after the entities is passed.
        if (!r.Skip(1))
            return;
    }
}

} // namespace

// Reads the whole model-data file once; it always returns 0, and a section that cannot be read
// just ends early.
int vdm_RASLib_ReadTer(vdm_RASLib* lib)
{
    // The file is optional; without it there is nothing to read.
    if (!lib->ter.stream)
        return 0;
    Reader r;
    r.lib = lib;
    // Rewound so reading starts at the top whatever was done with the stream before.
    std::rewind(lib->ter.stream);
    // Lines that start no known section are passed over; a section reader that holds a line has it
    // dispatched here again.
    while (r.Next()) {
        const char* l = r.line;
        if (Starts(l, "edges"))
            Edges(r);
        else if (Starts(l, "faces"))
            Faces(r);
        else if (Starts(l, "Coordinate Systems"))
            CoordSystems(r);
        else if (Starts(l, "Material "))
            Material(r);
        else if (Starts(l, "Shell Property "))
            ShellProperty(r);
        else if (Starts(l, "Constraint Set:"))
            ConstraintSet(r);
    }
    // Closed after reading, so the model data is read only once.
    vdm_FileClose(&lib->ter);
    return 0;
}
