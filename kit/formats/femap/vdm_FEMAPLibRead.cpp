// The file read of an open: the blocks of a neutral file one after another, the model
// blocks (header, nodes, elements, coordinate systems, groups, constraint sets,
// node-to-geometry links) into kit model objects; output sets and vectors are recorded by
// vdm_FEMAPLibResult.cpp. Constraint blocks are read again after the whole file, so that
// they find the nodes wherever the node block stands.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/femap/vdm_FEMAPLib.h"
#include "kit/formats/femap/vdm_NeuFile.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Every failure of the file read is reported under the public open operation's name, not under the
// name of the step that failed.
const char* const kOpen = "vdm_FEMAPLibOpen";

// Room for `need` entries in a growable array (doubling).
template <typename T> bool Room(T*& array, int& capacity, int need)
{
    // The array and its capacity change only when the allocation succeeds. On failure both keep
    // their old values and the caller reports the memory error. Growth starts at 16 entries and
    // then doubles, or jumps straight to `need` if that is larger. For example, capacity 16 with
    // need 17 becomes 32, and capacity 0 with need 40 becomes 40. The size is capped at the
    // largest int.
    if (need <= capacity)
        return true;
    std::int64_t want = capacity > 0 ? 2 * static_cast<std::int64_t>(capacity) : 16;
    if (want < need)
        want = need;
    if (want > 0x7fffffff)
        want = 0x7fffffff;
    T* grown = static_cast<T*>(vsy_ReallocArray(array, want, sizeof(T)));
    if (!grown)
        return false;
    array = grown;
    capacity = static_cast<int>(want);
    return true;
}

// Sets the record's flag before reporting and returns the code, so a handler can end with `return
// Stop(...)` and the block loop sees a nonzero result.
int Stop(vdm_FEMAPLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

// The failure of the connectivity or of an id translation after storing an entity.
int Stored(vdm_FEMAPLib* lib, vis_IdTran* ids, const char* what)
{
    // The connectivity's error wins. The id translation's error is only consulted when the
    // connectivity reports none, and it is skipped when no translation is passed.
    int code = vis_ConnectError(lib->connect);
    if (ids && code == 0)
        code = vsy_ObjectError(ids);
    return code ? Stop(lib, code, what) : 0;
}

// ---------------------------------------------------------------- block 100

void ReadHeader(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    char title[VDM_NEUFILE_TEXT];
    if (vdm_NeuFileGetString(neu, 1, title) < 0)
        return;
    vsy_StringTrimRight(title);
    // The literal text "<NULL>" marks an untitled model. It clears the title and sets no property.
    if (std::strcmp(title, "<NULL>") == 0) {
        lib->title[0] = '\0';
    } else {
        vsy_StringCopyN(title, lib->title, VDM_FEMAPLIB_TITLE);
        vis_GPropSetValuec(lib->gprop, 3, lib->title);
    }
    double version = 0.0;
    // A version that cannot be read stops here. The version stays as before and the element reader
    // then uses the old flag layout if it was 0.
    if (vdm_NeuFileGetDouble(neu, 2, 0, &version))
        return;
    lib->version = version;
    char text[64];
    // The version is stored twice: as a number for the element reader's layout test, and as `%f`
    // text cut to the 9-byte field for the model property.
    vsy_StringFormat(text, sizeof text, "%f", version);
    vsy_StringCopyN(text, lib->versiontext, sizeof lib->versiontext);
    vis_GPropSetValuec(lib->gprop, 6, lib->versiontext);
}

// ---------------------------------------------------------------- block 403

int ReadNodes(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    vis_Connect* c = lib->connect;
    // Each node takes one line. The first line whose leading three integers cannot be read ends
    // the block normally with 0.
    for (int line = 1;; ++line) {
        int v[3] = {0, 0, 0};
        if (vdm_NeuFileGetInts(neu, line, 0, 3, v))
            return 0;
        double x[3] = {0.0, 0.0, 0.0};
        int kind = 0;
        vdm_NeuFileGetDoubles(neu, line, 11, 3, x);
        vdm_NeuFileGetInt(neu, line, 14, &kind);
        // Indices continue from the nodes already stored, so several node blocks append rather
        // than overwrite.
        const int index = lib->numnodes + 1;
        vis_ConnectSetCoordsdv(c, index, x);
        // Association 0 is 2 when field 14 is nonzero and 1 otherwise. Association 4 is the node's
        // output coordinate system, 10 its id and 15 its second field.
        vis_ConnectSetNodeAssoc(c, 0, index, kind != 0 ? 2 : 1);
        vis_ConnectSetNodeAssoc(c, 4, index, v[2]);
        vis_ConnectSetNodeAssoc(c, 10, index, v[0]);
        vis_ConnectSetNodeAssoc(c, 15, index, v[1]);
        if (v[2] != 0)
            lib->nodesystems = 1;
        vis_IdTranSetId(lib->nodeids, index, v[0]);
        // The node count advances only after the store is checked, so a failed node is not
        // counted.
        if (const int code = Stored(lib, lib->nodeids, "Node"))
            return code;
        lib->numnodes = index;
    }
}

// ---------------------------------------------------------------- block 404

void Name8(vis_Connect* c, int index, const char* name)
{
    // Packs up to eight characters into two ints, character k into byte k%4 of word k/4, low byte
    // first. For "RIGID   ", word 0 holds 'R' in its low byte and 'I' in its high byte. A shorter
    // name leaves zero bytes.
    int words[2] = {0, 0};
    for (int k = 0; k < 8 && name[k]; ++k)
        words[k / 4] |= static_cast<int>(static_cast<unsigned char>(name[k])) << (8 * (k % 4));
    vis_ConnectSetElemAssoc(c, 31, index, words[0]);
    vis_ConnectSetElemAssoc(c, 32, index, words[1]);
}

bool Append(vdm_FEMAPLib* lib, int list, int node)
{
    // The list grows before the write, so the count never passes the capacity.
    if (!Room(lib->lists[list], lib->listcap[list], lib->listcount[list] + 1))
        return false;
    lib->lists[list][lib->listcount[list]++] = node;
    return true;
}

// An element of the given topology and nodes at the next index; the nodes are node ids,
// turned into indices once the whole file is read.
int AddElement(vdm_FEMAPLib* lib, int shape, int maxi, const int* nodes, int id, int prop, int elemclass)
{
    // Used for the rigid and multi-list elements. Unlike the tabled branch, it sets no topology
    // association, dimension association or id translation.
    const int index = lib->numelems + 1;
    vis_Connect* c = lib->connect;
    vis_ConnectSetTopology(c, index, shape, maxi, 0, 0);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, 10, index, id);
    // A negative property, as the generic multi-list element passes, leaves associations 2 and 3
    // unset.
    if (prop >= 0) {
        vis_ConnectSetElemAssoc(c, 3, index, prop);
        vis_ConnectSetElemAssoc(c, 2, index, prop);
    }
    vis_ConnectSetElemAssoc(c, 0, index, elemclass);
    if (const int code = Stored(lib, nullptr, "Element"))
        return code;
    lib->numelems = index;
    return 0;
}

int ReadElements(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    vis_Connect* c = lib->connect;
    // From version 11.2 on, the four list flags on the element's seventh line move. The tolerance
    // keeps a version stored as 11.1999… on the new layout.
    const bool newflags = lib->version >= 11.2 - 1e-9;
    int line = 1;
    for (;;) {
        int head[5] = {0, 0, 0, 0, 0};
        // The element's first line gives the id (field 0), property (2), element type (3) and
        // topology (4). Running out of lines here ends the block normally.
        if (vdm_NeuFileGetInts(neu, line, 0, 5, head))
            return 0;
        const int id = head[0], prop = head[2], type = head[3], topo = head[4];
        if (id < 1) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "Element= %d not valid", id);
            return Stop(lib, SYS_ERROR_FILE, detail);
        }
        // Twenty node slots are read, ten from each of the second and third lines. Zero marks an
        // unused slot.
        int slots[VDM_FEMAP_SLOTS] = {0};
        if (vdm_NeuFileGetInts(neu, line + 1, 0, 10, slots) || vdm_NeuFileGetInts(neu, line + 2, 0, 10, slots + 10))
            return 0;
        int flags[4] = {0, 0, 0, 0};
        int first = 0;
        if (vdm_NeuFileGetInt(neu, line + 6, 0, &first))
            return 0;
        // Old files keep the flags at field 12. New files keep them at 13 when the line starts
        // with 0, and at 6 otherwise.
        const int at = !newflags ? 12 : (first == 0 ? 13 : 6);
        vdm_NeuFileGetInts(neu, line + 6, at, 4, flags);
        // Seven fixed lines per element. Any node lists follow, and `line` then points past them
        // to the next element.
        line += 7;
        // The lists are reused for every element and emptied here. Their memory stays allocated.
        for (int l = 0; l < 4; ++l)
            lib->listcount[l] = 0;
        const vdm_FEMAPTopoRow* row = vdm_FEMAPTopoRowOf(topo);
        // A rigid element's own nodes come first in its list 1.
        if (row && row->shape == VDM_FEMAP_RIGIDLIST) {
            // Each slot row stops at its first zero. For example, slots 5, 9, 0 in the first row
            // and 12 in the second give list 0 = 5, 9, 12 before the list lines are appended.
            for (int part = 0; part < 2; ++part)
                for (int k = 0; k < 10 && slots[10 * part + k] != 0; ++k)
                    if (!Append(lib, 0, slots[10 * part + k]))
                        return Stop(lib, SYS_ERROR_MEMORY, "Element node list");
        }
        // Only lists whose flag is nonzero appear in the file. Each one is node lines ended by -1,
        // and the terminator line is skipped.
        for (int l = 0; l < 4; ++l) {
            if (flags[l] == 0)
                continue;
            for (;; ++line) {
                int node = 0;
                if (vdm_NeuFileGetInt(neu, line, 0, &node))
                    return 0;
                if (node == -1) {
                    ++line;
                    break;
                }
                if (!Append(lib, l, node))
                    return Stop(lib, SYS_ERROR_MEMORY, "Element node list");
            }
        }
        // The list lines are already consumed, so skipping keeps the reader aligned with the next
        // element.
        if (!row)
            continue; // a topology without a row (14 ...) makes no element
        if (row->shape >= 0) {
            int nodes[VDM_FEMAP_SLOTS];
            int n = 0;
            // Slots are gathered in slot order, keeping those the topology row marks as used. They
            // are then reordered in place into the kit's node order.
            for (int s = 0; s < VDM_FEMAP_SLOTS; ++s)
                if (row->slot[s] != 0)
                    nodes[n++] = slots[s];
            vdm_ConnMapApply(lib->connmap, n, row->shape, row->variant, nodes, nodes);
            const int index = lib->numelems + 1;
            vis_ConnectSetTopology(c, index, row->shape, row->maxi, row->maxj, row->maxk);
            vis_ConnectSetElemNode(c, index, nodes);
            vis_ConnectSetElemAssoc(c, 10, index, id);
            vis_ConnectSetElemAssoc(c, 3, index, prop);
            vis_ConnectSetElemAssoc(c, 2, index, prop);
            vis_ConnectSetElemAssoc(c, 37, index, topo);
            // This relies on the kit's shape numbering: every shape numbered up to VIS_SHAPE_QUAD,
            // other than point and line, counts as two-dimensional. Point, line and 2-D elements
            // get association 4 set to -20.
            const int dimension = row->shape == VIS_SHAPE_POINT ? 0 : row->shape == VIS_SHAPE_LINE ? 1
                                  : row->shape <= VIS_SHAPE_QUAD                                 ? 2
                                                                                                  : 3;
            if (dimension < 3)
                vis_ConnectSetElemAssoc(c, 4, index, -20);
            vis_ConnectSetElemAssoc(c, 15, index, row->variant);
            const vdm_FEMAPElemRow* erow = vdm_FEMAPElemRowOf(type);
            if (erow && erow->elemclass >= 0) {
                vis_ConnectSetElemAssoc(c, 0, index, erow->elemclass);
                vis_ConnectSetElemAssoc(c, 12, index, erow->subclass);
                Name8(c, index, erow->name);
                // Element classes 2 and 4 mark the model as needing the section datasets later
                // defined for results.
                if (erow->elemclass == 2 || erow->elemclass == 4)
                    lib->sectionsneeded = 1;
            }
            vis_IdTranSetId(lib->elemids, index, id);
            if (const int code = Stored(lib, lib->elemids, "Element"))
                return code;
            lib->numelems = index;
        } else if (row->shape == VDM_FEMAP_RIGIDLIST) {
            // All nodes of list 0, the element's own slots included, become one point element of
            // class 10. An empty list makes no element.
            const int n = lib->listcount[0];
            if (n == 0)
                continue;
            if (const int code = AddElement(lib, VIS_SHAPE_POINT, n, lib->lists[0], id, prop, 10))
                return code;
            Name8(c, lib->numelems, "RIGID   ");
        } else if (row->shape == VDM_FEMAP_MULTILIST && type == 33) {
            for (int l = 0; l < 4; ++l) {
                for (int k = 0; k + 1 < lib->listcount[l]; ++k) {
                    if (const int code = AddElement(lib, VIS_SHAPE_LINE, 2, lib->lists[l] + k, id, prop, 14))
                        return code;
                    vis_ConnectSetElemAssoc(c, 12, lib->numelems, 1);
                    Name8(c, lib->numelems, "SLIDLINE");
                }
            }
        } else if (row->shape == VDM_FEMAP_MULTILIST) {
            int n = 0;
            for (int l = 0; l < 4; ++l) {
                if (l > 0 && lib->listcount[l] > 0) {
                    // Lists 1 to 3 are copied after the nodes already gathered in list 0, so list
                    // 0 ends up holding all four lists in order. The element gets class 11 and no
                    // property.
                    if (!Room(lib->lists[0], lib->listcap[0], n + lib->listcount[l]))
                        return Stop(lib, SYS_ERROR_MEMORY, "Element node list");
                    std::memcpy(lib->lists[0] + n, lib->lists[l],
                                sizeof(int) * static_cast<std::size_t>(lib->listcount[l]));
                }
                n += lib->listcount[l];
            }
            if (n == 0)
                continue;
            if (const int code = AddElement(lib, VIS_SHAPE_POINT, n, lib->lists[0], id, -1, 11))
                return code;
        }
        // Catches a connectivity error left by a branch that stored nothing, such as a skipped
        // empty list.
        if (const int code = Stored(lib, nullptr, "Element"))
            return code;
    }
}

// ---------------------------------------------------------------- block 405

// The direction cosines (rows: the local axes in global coordinates) of rotations about
// the global x, y and z axes, in this order, by the angles in degrees.
void AnglesToCosines(const double angles[3], double cosines[9])
{
    const double k = std::acos(-1.0) / 180.0;
    const double cx = std::cos(angles[0] * k), sx = std::sin(angles[0] * k);
    const double cy = std::cos(angles[1] * k), sy = std::sin(angles[1] * k);
    const double cz = std::cos(angles[2] * k), sz = std::sin(angles[2] * k);
    // R = Rz Ry Rx; local axis i is column i of R.
    const double r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                            {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                            {-sy, cy * sx, cy * cx}};
    // Row i is column i of R. For angles (0, 0, 90), cz = 0 and sz = 1, so R =
    // [[0,-1,0],[1,0,0],[0,0,1]] and row 0 is (0,1,0): the local x axis lies along global y.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cosines[3 * i + j] = r[j][i];
}

int ReadSystems(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    for (int line = 1;; line += 4) {
        int id = 0, type = 0;
        double origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
        if (vdm_NeuFileGetInt(neu, line, 0, &id) || vdm_NeuFileGetInt(neu, line, 2, &type) ||
            vdm_NeuFileGetDoubles(neu, line + 2, 0, 3, origin) || vdm_NeuFileGetDoubles(neu, line + 3, 0, 3, angles))
            return 0;
        // Only file types 0 to 2 are kept, stored as kit types 1 to 3. Other types are read past
        // without a system.
        if (type < 0 || type > 2)
            continue;
        void* old = nullptr;
        vsy_HashTableLookup(lib->coordsys, id, &old);
        if (old)
            continue; // the first system of an id stays
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs)
            return Stop(lib, SYS_ERROR_MEMORY, "Coordinate system");
        double cosines[9];
        AnglesToCosines(angles, cosines);
        vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
        vis_CoordSysDef(cs, type + 1);
        vis_CoordSysSetId(cs, id);
        vis_CoordSysSetObject(cs, 1020, lib->coordsys);
        // If the table cannot take the system, the new system is freed here so it is not leaked.
        if (!vdm_FEMAPLib_Keep(lib->coordsys, id, cs)) {
            vis_CoordSysEnd(cs);
            return Stop(lib, SYS_ERROR_MEMORY, "Coordinate system");
        }
    }
}

// ---------------------------------------------------------------- block 408

// The set of a group of the table, made (named after the group) when absent.
vis_IdTran* GroupSet(vdm_FEMAPLib* lib, bool elements, int id, const char* title)
{
    // Node and element groups of the same id are stored in separate tables, each keyed by the
    // group id.
    vsy_HashTable* table = elements ? lib->elemsets : lib->nodesets;
    void* value = nullptr;
    vsy_HashTableLookup(table, id, &value);
    if (value)
        return static_cast<vis_IdTran*>(value);
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    vis_IdTranSetName(set, title);
    vis_IdTranSetEntType(set, elements ? 4 : 1, 0);
    if (!vdm_FEMAPLib_Keep(table, id, set)) {
        vis_IdTranEnd(set);
        return nullptr;
    }
    // Counts only newly made sets, so a group listing elements in two lists still counts once.
    ++(elements ? lib->numelemsets : lib->numnodesets);
    return set;
}

int ReadGroups(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    int line = 1;
    for (;;) {
        int id = 0;
        char title[VDM_NEUFILE_TEXT] = "";
        // Group id on the first line, title on the second. Running out of lines ends the block
        // normally.
        if (vdm_NeuFileGetInt(neu, line, 0, &id) || vdm_NeuFileGetString(neu, line + 1, title) < 0)
            return 0;
        vsy_StringTrimRight(title);
        // Rules: a rule type, its entries up to -1; -1 ends the rules.
        line += 24;
        for (;;) {
            int rule = 0;
            if (vdm_NeuFileGetInt(neu, line++, 0, &rule))
                return 0;
            if (rule == -1)
                break;
            // The increment runs after each read, so on leaving, `line` is past the rule's -1
            // entry.
            for (int entry = 0; entry != -1; ++line)
                if (vdm_NeuFileGetInt(neu, line, 0, &entry))
                    return 0;
        }
        // Skips the line holding the number of lists. The lists themselves are read up to their -1
        // terminator instead.
        ++line; // the number of lists
        for (;;) {
            int type = 0;
            if (vdm_NeuFileGetInt(neu, line++, 0, &type))
                return 0;
            if (type == -1)
                break;
            vis_IdTran* set = nullptr;
            vis_IdTran* ids = nullptr;
            // Type 7 lists nodes and type 8 lists elements. Lists of other types are read through
            // to -1 and dropped.
            if (type == 7 || type == 8) {
                set = GroupSet(lib, type == 8, id, title);
                if (!set)
                    return Stop(lib, SYS_ERROR_MEMORY, "Group");
                ids = type == 8 ? lib->elemids : lib->nodeids;
            }
            for (;; ++line) {
                int entry = 0;
                if (vdm_NeuFileGetInt(neu, line, 0, &entry))
                    return 0;
                if (entry == -1) {
                    ++line;
                    break;
                }
                if (!set)
                    continue;
                int index = 0;
                // Entries are ids translated through the ids read so far. A group block that comes
                // before its nodes or elements therefore keeps none of them.
                vis_IdTranIndex(ids, entry, &index);
                if (index > 0)
                    vis_IdTranAddId(set, index);
            }
            if (set && vsy_ObjectError(set))
                return Stop(lib, SYS_ERROR_MEMORY, "Group");
        }
    }
}

// ---------------------------------------------------------------- block 506

int RememberBlock(vdm_FEMAPLib* lib)
{
    if (!Room(lib->deferred, lib->capdeferred, lib->numdeferred + 1))
        return Stop(lib, SYS_ERROR_MEMORY, "Constraint block");
    // Keeps the position and line counter where the block's data begins, so the constraints can be
    // reread once every node block has been seen.
    lib->deferred[lib->numdeferred].position = vdm_NeuFileTell(lib->neu);
    lib->deferred[lib->numdeferred].linecount = lib->neu->linecount;
    ++lib->numdeferred;
    return 0;
}

int ReadConstraints(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    int line = 1;
    for (;;) {
        int id = 0;
        if (vdm_NeuFileGetInt(neu, line, 0, &id))
            return 0;
        vis_RCase* rcase = nullptr;
        // The set for this id is looked up in the constraint table. A null result is taken as a
        // failure to allocate.
        vdm_HashGetRCase(lib->rcases, id, &rcase);
        if (!rcase)
            return Stop(lib, SYS_ERROR_MEMORY, "Constraint set");
        // One node a line from the line after the title, up to -1.
        for (line += 2;; ++line) {
            // The node id is at field 0, and fields 3 to 8 flag the six degrees of freedom. Each
            // nonzero flag fixes freedom d+1 of the node.
            int v[9] = {0};
            if (vdm_NeuFileGetInts(neu, line, 0, 9, v))
                return 0;
            if (v[0] == -1)
                break;
            int index = 0;
            vis_IdTranIndex(lib->nodeids, v[0], &index);
            // Nodes that are not in the model are skipped without error.
            if (index <= 0)
                continue;
            for (int d = 0; d < 6; ++d)
                if (v[3 + d] != 0)
                    vis_RCaseSetSPCdv(rcase, index, d + 1, 1, nullptr, 0);
            if (const int code = vsy_ObjectError(rcase))
                return Stop(lib, code, "Constraint set");
        }
        // The geometric constraints that follow end with five more -1 lines.
        for (int ends = 0; ends < 5;) {
            int v = 0;
            if (vdm_NeuFileGetInt(neu, ++line, 0, &v))
                return 0;
            ends += v == -1;
        }
        // Moves past the fifth -1 line to the next constraint set's id.
        ++line;
    }
}

int ReadDeferred(vdm_FEMAPLib* lib)
{
    for (int b = 0; b < lib->numdeferred; ++b) {
        // A block whose position cannot be restored is skipped and the remaining blocks are still
        // read.
        if (vdm_NeuFileSeekLine(lib->neu, lib->deferred[b].position, lib->deferred[b].linecount, 0))
            continue;
        if (const int code = ReadConstraints(lib))
            return code;
    }
    // Emptied so a later read of the same record does not reread these positions.
    lib->numdeferred = 0;
    return 0;
}

// ---------------------------------------------------------------- block 514

int ReadGeometry(vdm_FEMAPLib* lib)
{
    vdm_NeuFile* neu = lib->neu;
    int line = 1;
    for (;;) {
        int head[2] = {0, 0};
        // Each range list starts with a line giving the table (0 to 3) and the geometry id.
        if (vdm_NeuFileGetInts(neu, line++, 0, 2, head))
            return 0;
        for (;; ++line) {
            int range[2] = {0, 0};
            if (vdm_NeuFileGetInts(neu, line, 0, 2, range))
                return 0;
            if (range[0] == -1) {
                ++line;
                break;
            }
            // Ranges of a table outside 0 to 3 are read past but not kept.
            if (head[0] < 0 || head[0] > 3)
                continue;
            if (!Room(lib->georanges, lib->capgeoranges, lib->numgeoranges + 1))
                return Stop(lib, SYS_ERROR_MEMORY, "Geometry table");
            vdm_FEMAPGeoRange& g = lib->georanges[lib->numgeoranges++];
            g.table = head[0];
            g.first = range[0];
            // A zero end means a single node. For example, head (2, 15) with range (100, 0)
            // records face table nodes 100..100 on geometry 15 and sets bit 4 of geotables.
            g.last = range[1] == 0 ? range[0] : range[1];
            g.geometry = head[1];
            lib->geotables |= 1 << head[0];
        }
    }
}

} // namespace

void vdm_FEMAPLib_ReadNeutral(vdm_FEMAPLib* lib, const char* path, int* code)
{
    vdm_NeuFile* neu = lib->neu;
    vdm_NeuFileOpen(neu, path, code);
    // Any opening failure is reported to the caller as SYS_ERROR_FILE, whatever code the neutral
    // file gave.
    if (*code != 0) {
        *code = SYS_ERROR_FILE;
        return;
    }
    // Double precision must be requested before the first node block stores coordinates.
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    for (;;) {
        int id = 0;
        vdm_NeuFileNextBlock(neu, &id);
        // Block id 0 marks the end of the file.
        if (id == 0)
            break;
        // This text is what GetString type 2 returns while the open runs.
        vsy_StringFormat(lib->progress, sizeof lib->progress, "blockid= %d", id);
        int failed = 0;
        switch (id) {
        case 100: ReadHeader(lib); break;
        case 403: failed = ReadNodes(lib); break;
        case 404: failed = ReadElements(lib); break;
        case 405: failed = ReadSystems(lib); break;
        case 408: failed = ReadGroups(lib); break;
        case 450: failed = vdm_FEMAPLib_ReadOutSets(lib); break;
        case 451: failed = vdm_FEMAPLib_ReadOutVectors(lib); break;
        case 506: failed = RememberBlock(lib); break;
        case 514: failed = ReadGeometry(lib); break;
        default: break;
        }
        // A handler that fails has already reported and set the flag. The loop stops, but the
        // counts are still taken and `code` still ends as 0.
        if (failed)
            break;
        // An interrupt returns at once. The deferred constraint blocks are left unread and the
        // counts are not refreshed.
        if (vdm_FEMAPLib_Interrupt(lib)) {
            *code = -1;
            return;
        }
    }
    // The node and element counts are taken from the connectivity rather than from the counters
    // kept while reading.
    vis_ConnectInq(lib->connect, &lib->numnodes, &lib->numelems);
    // Constraints are read only after a clean read, once every node block has assigned its
    // indices.
    if (lib->ierr == 0)
        ReadDeferred(lib);
    lib->numdeferred = 0;
    *code = 0;
}
