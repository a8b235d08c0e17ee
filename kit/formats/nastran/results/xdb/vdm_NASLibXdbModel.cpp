// The model entities of an XDB database: grid points, coordinate systems, element
// connections, properties, materials and rigid elements, each record turned into kit model
// objects through the builders the bulk-data reader uses. Record words are numbered from 1.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

using R = int;

// Turns each record of an XDB model entry into kit model objects: grid points, coordinate systems,
// elements, properties, materials, rigid elements, composite properties and heat-transfer boundary
// elements. EachRecord loads the first 64 words of every record as both ints and reals and hands
// them to a per-kind reader, and every element goes through DefElem, which takes the next element
// index, maps the id, reorders the nodes, records the element type and adds the element to its
// group. The table below drives vdm_NASLib_xdbElements; its pid, second and first columns are
// 0-based word positions, so a first of 2 means the nodes start at word 3. Readers return 0 to go
// on and nonzero to end the open; element readers return 2 after a duplicate id.
// vdm_NASLib_xdbRigid and vdm_NASLib_xdbPCOMP look up the pool and ply tables, and CHBDYE records
// look up elements by id, so those tables and elements must be read first.
const vdm_NASLibXdbElem vdm_NASLibXdbElems[] = {
    {"CHEX    ", 2, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CPEN    ", 6, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CTET    ", 14, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CQD4    ", 1, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CTR3    ", 4, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CBAR    ", 12, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CBEM    ", 10, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CBEN    ", 54, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CELAS1  ", 16, 1, -1, 2, VDM_NASXDB_READ_ELAS},
    {"CELAS2  ", 17, -1, -1, 2, VDM_NASXDB_READ_ELAS},
    {"CELAS3  ", 18, 1, -1, 2, VDM_NASXDB_READ_ELAS},
    {"CELAS4  ", 19, -1, -1, 2, VDM_NASXDB_READ_ELAS},
    {"CMASS1  ", 24, 1, -1, 2, VDM_NASXDB_READ_MASS},
    {"CMASS2  ", 25, -1, -1, 2, VDM_NASXDB_READ_MASS},
    {"CMASS3  ", 26, 1, -1, 2, VDM_NASXDB_READ_MASS},
    {"CMASS4  ", 27, -1, -1, 2, VDM_NASXDB_READ_MASS},
    {"CDAMP1  ", 20, 1, -1, 2, VDM_NASXDB_READ_DAMP},
    {"CDAMP2  ", 21, -1, -1, 2, VDM_NASXDB_READ_DAMP},
    {"CDAMP3  ", 22, 1, -1, 2, VDM_NASXDB_READ_DAMP},
    {"CDAMP4  ", 23, -1, -1, 2, VDM_NASXDB_READ_DAMP},
    {"CDAMP5  ", -1, 1, -1, 2, VDM_NASXDB_READ_NONE},
    {"CQD8    ", 3, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CROD    ", 9, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CSHR    ", 11, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CTR6    ", 7, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CTX6    ", 28, -1, 1, 2, VDM_NASXDB_READ_SHELL},
    {"CTRIAX  ", 96, 1, -1, 2, VDM_NASXDB_READ_NONE},
    {"CQUAD   ", 94, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CQUADX  ", 95, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CTUB    ", 5, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CVISC   ", 93, 1, -1, 2, VDM_NASXDB_READ_GENERAL},
    {"CONM1   ", 30, -1, -1, 1, VDM_NASXDB_READ_CONM1},
    {"CONM2   ", 31, -1, -1, 1, VDM_NASXDB_READ_CONM2},
    {"CCON    ", 8, -1, 1, 2, VDM_NASXDB_READ_CONROD},
    {"CQDR    ", 29, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CTRR    ", 34, 1, -1, 2, VDM_NASXDB_READ_SHELL},
    {"CPLT    ", 49, -1, -1, 1, VDM_NASXDB_READ_GENERAL},
    {"CHBDYE  ", 44, -1, -1, -1, VDM_NASXDB_READ_CHBDYE},
    {"CHBDYG  ", 45, -1, -1, -1, VDM_NASXDB_READ_CHBDYG},
    {"CHBDYP  ", 46, -1, -1, -1, VDM_NASXDB_READ_CHBDYP},
    {"RBE1    ", -1, -1, -1, -1, VDM_NASXDB_READ_RIGID},
    {"RBE2    ", -1, -1, -1, -1, VDM_NASXDB_READ_RIGID},
    {"RBE3    ", -1, -1, -1, -1, VDM_NASXDB_READ_RIGID},
    {"RROD    ", -1, -1, -1, 1, VDM_NASXDB_READ_GENERAL},
    {"RBAR    ", -1, -1, -1, 1, VDM_NASXDB_READ_GENERAL},
    {"RTRPLT  ", -1, -1, -1, 1, VDM_NASXDB_READ_GENERAL},
    {"CGAP    ", 15, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CWELD   ", 53, 1, -1, 4, VDM_NASXDB_READ_WELD},
    {"CWELDP  ", 55, 1, -1, -1, VDM_NASXDB_READ_WELD},
    {"CFASTP  ", 68, 1, -1, 4, VDM_NASXDB_READ_LINE},
    {"CBUSH   ", 47, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CBUSH1D ", 92, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"RJOINT  ", -1, -1, -1, 3, VDM_NASXDB_READ_GENERAL},
    {"CBM3    ", 69, 1, -1, 2, VDM_NASXDB_READ_LINE},
    {"CELAS1NL", -1, 1, -1, 2, VDM_NASXDB_READ_NONE},
    {"CELAS2NL", -1, -1, -1, 2, VDM_NASXDB_READ_NONE},
};
// The row count comes from the array size, so rows added to the table are counted without further
// change.
const int vdm_NASLibXdbElemCount = static_cast<int>(sizeof vdm_NASLibXdbElems / sizeof vdm_NASLibXdbElems[0]);

// A linear scan over the first 8 characters. The names in the table are distinct, so the first
// match is the only one. name must hold 8 characters or end with a null within them.
const vdm_NASLibXdbElem* vdm_NASLib_xdbElem(const char* name)
{
    for (const vdm_NASLibXdbElem& e : vdm_NASLibXdbElems)
        if (std::strncmp(e.name, name, 8) == 0)
            return &e;
    return nullptr;
}

int vdm_NASLib_xdbElemCode(const char* name)
{
    // Every later matching row overwrites code, so the last row that carries the name wins. Rows
    // with an empty XDB name are never returned, even for an empty name.
    int code = -1;
    for (int c = 0; c < VDM_NASFIL_NUMELEMROWS; ++c)
        if (std::strncmp(vdm_NASFil_ElemTable[c].xdb, name, 8) == 0 && vdm_NASFil_ElemTable[c].xdb[0] != '\0')
            code = c;
    return code;
}

// The sorted table is built once, on the first call, as a function-local static. Each later call
// is a binary search over 8 raw bytes, so "CBAR" followed by a null does not match the entry "CBAR
// ".
int vdm_NASLib_xdbCardElemType(const char* card)
{
    // The rows that name an XDB entity, by card name (a later row of a name in place of an
    // earlier one), and the rows of no entity name whose card names still carry a number.
    struct Entry
    {
        char card[8];
        int etype;
    };
    static const struct Table
    {
        // There is at most one entry for each element-table row, plus the nine listed below.
        Entry rows[VDM_NASFIL_NUMELEMROWS + 9];
        int count = 0;
        Table()
        {
            // Blank-pads or truncates the name to 8 bytes. A card already present gets the newer
            // number instead of a second entry, so for a card on several rows the last row's
            // number stands.
            auto add = [&](const char* name, int etype) {
                Entry e;
                std::memset(e.card, ' ', sizeof e.card);
                std::memcpy(e.card, name, std::min<std::size_t>(std::strlen(name), sizeof e.card));
                for (int k = 0; k < count; ++k)
                    if (std::memcmp(rows[k].card, e.card, sizeof e.card) == 0) {
                        rows[k].etype = etype;
                        return;
                    }
                e.etype = etype;
                rows[count++] = e;
            };
            for (const vdm_NASFilElemRow& row : vdm_NASFil_ElemTable) {
                // A row counts only when its entity name is a kind of vdm_NASLibXdbElems. A card
                // whose kind carries -1 in etype is entered with -1 and so answers -1.
                const vdm_NASLibXdbElem* kind = row.xdb[0] ? vdm_NASLib_xdbElem(row.xdb) : nullptr;
                // CFAST shares the entity name of CFASTP but has no number of its own.
                if (kind)
                    add(row.card, std::strcmp(row.card, "CFAST   ") == 0 ? -1 : kind->etype);
            }
            static const Entry unnamed[9] = {{{'C', 'H', 'E', 'X', 'C', 'Z', ' ', ' '}, 2},
                                             {{'C', 'P', 'E', 'N', 'T', 'C', 'Z', ' '}, 6},
                                             {{'M', 'I', 'C', 'P', 'N', 'T', ' ', ' '}, 0},
                                             {{'C', 'R', 'O', 'D', 'F', ' ', ' ', ' '}, 9},
                                             {{'C', 'Q', 'U', 'A', 'D', '4', 'F', ' '}, 1},
                                             {{'C', 'T', 'R', 'I', 'A', '3', 'F', ' '}, 4},
                                             {{'C', 'H', 'E', 'X', 'A', 'F', ' ', ' '}, 2},
                                             {{'C', 'P', 'E', 'N', 'T', 'A', 'F', ' '}, 6},
                                             {{'C', 'T', 'E', 'T', 'R', 'A', 'F', ' '}, 14}};
            // These are appended without the duplicate check that add makes.
            for (const Entry& e : unnamed)
                rows[count++] = e;
            // lower_bound below needs the rows in this byte order.
            std::sort(rows, rows + count,
                      [](const Entry& a, const Entry& b) { return std::memcmp(a.card, b.card, 8) < 0; });
        }
    } table;
    const Entry* end = table.rows + table.count;
    const Entry* found = std::lower_bound(table.rows, end, card, [](const Entry& e, const char* name) {
        return std::memcmp(e.card, name, 8) < 0;
    });
    // The type is returned only when all 8 bytes are equal; a name that sorts between two entries
    // gives -1.
    return found != end && std::memcmp(found->card, card, 8) == 0 ? found->etype : -1;
}

namespace {

// The routine name under which every message of the entity readers is reported.
const char* const kOpen = "vdm_NASLibOpen";

// Record words are read in one go up to this many; longer records are read word by word.
enum { kWords = 64, kMaxNodes = 64 };

// One record's leading words, each seen both as an int and as a real, so a reader picks the view
// word by word; an int of -1 is how many readers tell an unset real.
struct Rec
{
    int i[kWords + 1];    // i[w]: int of word w (1 .. kWords)
    double d[kWords + 1]; // d[w]: real of word w
};

// Words past kWords are not here; LineOrient and WeldElement fetch them with direct reads on the
// stream. Slot 0 is zeroed so that index 0 reads as 0.
void Load(vdm_NASxdbio* io, Rec& r)
{
    vdm_NASxdbioRecordInts(io, 1, kWords, r.i + 1);
    vdm_NASxdbioRecordReals(io, 1, kWords, r.d + 1);
    r.i[0] = 0;
    r.d[0] = 0.0;
}

vdm_NASLibXdb* X(vdm_NASLib* lib)
{
    return lib->xdb;
}

// Walks the records of the current entry; fn returns 0 to go on, else the value that ends
// the walk (and the open). A stream that will not open or a failing read ends the open with
// SYS_ERROR_FILE and a message.
template <typename Fn> int EachRecord(vdm_NASLib* lib, Fn fn)
{
    vdm_NASxdbio* io = X(lib)->io;
    int keylen = 0;
    if (vdm_NASxdbioOpenData(io, &keylen) != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid XDB entity= %s", X(lib)->name);
        return 1;
    }
    Rec r;
    // Status 0 is the end of the entry, a negative status is a failed read, and a positive one is
    // a record to hand to fn.
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(io, &status);
        if (status == 0)
            return 0;
        if (status < 0) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid XDB entity= %s", X(lib)->name);
            return 1;
        }
        // The same Rec is reused, so each record overwrites the previous one and fn must not keep
        // references into it.
        Load(io, r);
        if (const int code = fn(r))
            return code;
    }
}

// Returns 1 so that a reader can return its result directly as the value that ends the walk.
int Memory(vdm_NASLib* lib, const char* what)
{
    lib->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(kOpen, SYS_ERROR_MEMORY, what);
    return 1;
}

// Appends an entity index to the group of the entry's group number.
int AddToGroup(vdm_NASLib* lib, vsy_HashTable* groups, int* count, int index, int enttype)
{
    // Group number 0 means the entity belongs to no group.
    const int group = X(lib)->group;
    if (group == 0)
        return 0;
    void* found = nullptr;
    vsy_HashTableLookup(groups, group, &found);
    vis_IdTran* set = static_cast<vis_IdTran*>(found);
    // The first index of a group creates its set, named by the decimal group number (group 12
    // gives "12"), with entity type enttype (1 from vdm_NASLib_xdbGrid, 4 from DefElem), and
    // raises *count by one.
    if (!set) {
        set = vis_IdTranBegin();
        if (!set)
            return Memory(lib, "Group");
        char name[32];
        std::snprintf(name, sizeof name, "%d", group);
        vis_IdTranSetName(set, name);
        vis_IdTranSetEntType(set, enttype, 0);
        vsy_HashTableInsert(groups, group, set);
        ++*count;
    }
    vis_IdTranAddId(set, index);
    return 0;
}

// Only ids entered in lib->elemids are seen here, so elements defined with addid false (rigid
// elements) never count as duplicates. The caller returns 2 on true, which EachRecord passes up
// and which ends the open.
bool Duplicate(vdm_NASLib* lib, int id)
{
    int index = 0;
    vis_IdTranIndex(lib->elemids, id, &index);
    if (index == 0)
        return false;
    lib->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(kOpen, SYS_ERROR_VALUE, "Duplicate element id= %d", id);
    return true;
}

// The element definition every element reader shares. nodes: user ids in the file's order.
int DefElem(vdm_NASLib* lib, int code, int etype, int* nodes, int shape, int maxi, int maxj, int id, int second,
            int pid, bool addid = true, int maxk = 0)
{
    vdm_NASLibXdb* x = X(lib);
    // An element code with no table row skips the record silently, with 0.
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    if (!row)
        return 0;
    if (lib->numelems == 0x7FFFFFFF) {
        lib->ierr = SYS_ERROR_OVERFLOW;
        vsy_ErrorReport(kOpen, SYS_ERROR_OVERFLOW, "Too many elements");
        return 1;
    }
    // Element indices are 1-based and follow lib->numelems; the count is raised only after the
    // builder has run.
    const int index = lib->numelems + 1;
    // Order 3 (maxi) on a shape between VIS_SHAPE_TRI and VIS_SHAPE_HEX in the shape enumeration
    // marks the model as quadratic.
    if (maxi == 3 && shape >= VIS_SHAPE_TRI && shape <= VIS_SHAPE_HEX)
        x->quadratic = 1;
    // Only the row values 1 and 3 are kept; any other value acts as 0.
    const int twod = row->twod == 1 || row->twod == 3 ? row->twod : 0;
    // lib->twodkind follows the last element of such a row: a solid shape resets it to 0, and a
    // triangle or quadrilateral sets it to the row's value.
    if (twod != 0) {
        if (shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX)
            lib->twodkind = 0;
        else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD)
            lib->twodkind = twod;
    }
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    // A shape that vis_ShapeNumNode cannot count is skipped without a message.
    if (count < 0)
        return 0;
    int variant = row->variant;
    // Beyond kMaxNodes no local copy exists, so a row that needs reordering is skipped, and
    // negative ids are zeroed in the caller's own array.
    if (count > kMaxNodes) {
        // Rigid elements and welds of many nodes: taken as they come, no reordering.
        if (variant > 0)
            return 0;
        for (int k = 0; k < count; ++k)
            if (nodes[k] < 0)
                nodes[k] = 0;
    }
    // A nine-node planar element without its centre node is the eight-node one.
    if (row->kind == VDM_NASFIL_KIND_SOLID && shape == VIS_SHAPE_QUAD && maxi == 3 && maxj == 3 && nodes[8] == -1) {
        // For example, a nine-node quadrilateral whose ninth word is -1 becomes maxj 0 and 8
        // nodes, with no reordering.
        maxj = 0;
        count = 8;
        variant = 0;
    }
    int small[kMaxNodes] = {0};
    // For up to kMaxNodes nodes a local copy is used, with every id of 0 or less written as 0;
    // longer lists are used in place.
    int* ordered = count > kMaxNodes ? nodes : small;
    for (int k = 0; k < count && ordered == small; ++k)
        ordered[k] = nodes[k] > 0 ? nodes[k] : 0;
    // The variant reorders nodes from file order through lib->connmap. The source copy is needed
    // because the map writes into ordered.
    if (variant > 0 && ordered == small) {
        int source[kMaxNodes];
        std::memcpy(source, ordered, sizeof source);
        vdm_ConnMapApply(lib->connmap, count, shape, variant, source, ordered);
    }
    // Beam rows with special 1 count as rods here as well.
    if (row->kind == VDM_NASFIL_KIND_BEAM && row->special == 1)
        ++x->numrods;
    // With addid false the element gets no id mapping, so Duplicate and id lookups cannot find it.
    if (addid)
        vis_IdTranSetId(lib->elemids, index, id);
    // The type is stored before the builder runs; a failed growth ends the open with a memory
    // error.
    if (!vdm_NASLib_xdbSetElemType(lib, index, etype))
        return Memory(lib, "Element types");
    vdm_NASFil_DefElem(lib->connect, index, code, id, second, pid, shape, maxi, maxj, maxk, ordered);
    lib->numelems = index;
    // Once any element has set twodkind nonzero, every later element gets this association,
    // carrying its own row's value, which is 0 for rows other than 1 and 3.
    if (lib->twodkind != 0)
        vis_ConnectSetElemAssoc(lib->connect, VDM_NASFIL_ASSOC_TWOD, index, twod);
    return AddToGroup(lib, x->elemgroups, &x->numelemgroups, index, 4);
}

// Passes 0 through. Any other builder code becomes the library's error code, is reported as
// "Property", and ends the walk with 1.
int PropFailed(vdm_NASLib* lib, int code)
{
    if (code == 0)
        return 0;
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, "Property");
    return 1;
}

// Orientation of a line element from word w: a node when the int of word w + 1 is -1.
void LineOrient(vdm_NASLib* lib, int index, const Rec& r, int w)
{
    // w is a word number. When words w to w + 2 are all loaded, the Rec is used: for CBAR (w 5),
    // an int of -1 in word 6 makes the int of word 5 the orientation node; otherwise the reals of
    // words 5 to 7 are the vector.
    vdm_NASLibXdb* x = X(lib);
    int g0 = 0;
    double v[3] = {0.0, 0.0, 0.0};
    if (w + 2 <= kWords) {
        if (r.i[w + 1] == -1) {
            g0 = r.i[w];
        } else {
            v[0] = r.d[w];
            v[1] = r.d[w + 1];
            v[2] = r.d[w + 2];
        }
    } else {
        // Orientations far into the record (CBUSH1D, CFASTP) are read on their own.
        int ints[2];
        vdm_NASxdbioRecordInts(x->io, w, 2, ints);
        if (ints[1] == -1)
            g0 = ints[0];
        else
            vdm_NASxdbioRecordReals(x->io, w, 3, v);
    }
    // Exactly one of g0 and v is set: a node, or a vector with g0 0.
    vdm_NASFil_SetBeamOrient(&x->beamorients, lib->connect, index, g0, v, 0);
    if (g0 != 0)
        x->orientnode = 1;
}

int LineElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    int count = 0;
    vis_ShapeNumNode(row->shape, row->maxi, row->maxj, 0, &count);
    // Any count other than 2 or 3 is treated as 2.
    if (count < 2 || count > 3)
        count = 2;
    int nodes[kMaxNodes] = {0};
    // kind->first is 0-based, so a first of 2 reads the nodes from words 3 onward.
    for (int k = 0; k < count; ++k)
        nodes[k] = r.i[kind->first + 1 + k];
    // A second node below 1 repeats the first. For CFAST names whose second node is then still 0,
    // the first node comes from word 9, and the second is the last positive word from word 10 on:
    // words 9 to 12 of 101, 5, 7, 0 give nodes 101 and 7.
    if (nodes[1] < 1) {
        nodes[1] = nodes[0];
        if (nodes[1] == 0 && std::strncmp(kind->name, "CFAST", 5) == 0) {
            nodes[0] = r.i[9];
            for (int w = 10; w <= 40 && r.i[w] > 0; ++w)
                nodes[1] = r.i[w];
        }
    }
    // With three nodes, the file's second and third nodes swap places before the definition.
    if (count == 3) {
        const int t = nodes[1];
        nodes[1] = nodes[2];
        nodes[2] = t;
    }
    const int pid = kind->pid >= 0 ? r.i[kind->pid + 1] : 0;
    if (const int c = DefElem(lib, code, kind->etype, nodes, row->shape, row->maxi, row->maxj, id, 0, pid))
        return c;
    // DefElem has just raised numelems, so this is the new element's index.
    const int index = lib->numelems;
    int offa = 0, offb = 0, orient = 0;
    // These are word numbers of the end-A and end-B offsets and of the orientation for each kind.
    // Other kinds get 256, which LineOrient reads straight from the stream.
    if (std::strncmp(kind->name, "CBAR    ", 8) == 0) {
        offa = 10; offb = 13; orient = 5;
    } else if (std::strncmp(kind->name, "CBEM    ", 8) == 0) {
        offa = 12; offb = 15; orient = 7;
    } else if (std::strncmp(kind->name, "CBM3    ", 8) == 0) {
        offa = 13; offb = 16; orient = 9;
    } else if (std::strncmp(kind->name, "CBEN    ", 8) == 0) {
        orient = 7;
    } else if (std::strncmp(kind->name, "CGAP    ", 8) == 0 || std::strncmp(kind->name, "CBUSH   ", 8) == 0) {
        orient = 5;
    } else {
        orient = 256;
    }
    // An offset word whose int is -1 counts as 0.0.
    if (offa > 0) {
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = r.i[offa + k] != -1 ? r.d[offa + k] : 0.0;
            b[k] = r.i[offb + k] != -1 ? r.d[offb + k] : 0.0;
        }
        if (vdm_NASFil_AddBeamOffsets(&x->beamoffsets, index, a, b) != 0)
            return Memory(lib, "Offsets");
    }
    LineOrient(lib, index, r, orient);
    return 0;
}

// Word numbers of the record (1-based): thickness of the first corner, offset, material system id
// and material angle.
struct ShellWords
{
    const char* name;
    int t, offset, mcid, theta; // word numbers, 0 none
};
const ShellWords kShells[] = {
    {"CQD4    ", 9, 8, 14, 7},  {"CQD8    ", 11, 0, 18, 15}, {"CQDR    ", 8, 12, 14, 7},
    {"CTR3    ", 8, 7, 12, 6},  {"CTR6    ", 11, 10, 15, 9}, {"CTRR    ", 7, 10, 12, 6},
    {"CTX6    ", 0, 0, 0, 9},   {"CQUAD   ", 0, 0, 0, 0},    {"CQUADX  ", 0, 0, 0, 0}};

// Nodes come from words first + 1 onward. pid and second are read only where the kind row gives
// them a column.
int ShellElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    int count = 0;
    vis_ShapeNumNode(row->shape, row->maxi, row->maxj, 0, &count);
    // A node list that would not fit in a local array or that runs past the loaded words skips the
    // record silently.
    if (count < 0 || count > kMaxNodes - 1 || kind->first + count > kWords)
        return 0;
    int nodes[kMaxNodes] = {0};
    for (int k = 0; k < count; ++k)
        nodes[k] = r.i[kind->first + 1 + k];
    const int pid = kind->pid >= 0 ? r.i[kind->pid + 1] : 0;
    const int second = kind->second >= 0 ? r.i[kind->second + 1] : 0;
    if (const int c = DefElem(lib, code, kind->etype, nodes, row->shape, row->maxi, row->maxj, id, second, pid))
        return c;
    const int index = lib->numelems;
    const ShellWords* s = nullptr;
    for (const ShellWords& w : kShells)
        if (std::strncmp(w.name, kind->name, 8) == 0)
            s = &w;
    if (!s)
        return 0;
    // Triangles read three corner thicknesses, and every other shape reads four; a corner whose
    // int is -1 is 0.0. A nonzero offset marks the model as having shell offsets.
    if (s->t > 0) {
        const int corners = row->shape == VIS_SHAPE_TRI ? 3 : 4;
        double t[4] = {0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < corners; ++k)
            t[k] = r.i[s->t + k] != -1 ? r.d[s->t + k] : 0.0;
        double zoffs = 0.0;
        if (s->offset > 0 && r.i[s->offset] != -1)
            zoffs = r.d[s->offset];
        if (zoffs != 0.0)
            x->shelloffset = 1;
        if (vdm_NASFil_AddShellThick(&x->shellthick, index, 0, t, zoffs) != 0)
            return Memory(lib, "Thicknesses");
    }
    int mcid = -1;
    double theta = 0.0;
    // A real of 512 or more in the angle word codes a system id as v / 512 - 1 (1536 gives 2, and
    // 512 gives 0); a smaller value is the angle itself. The system-id word is consulted only when
    // the angle word is absent or its int is -1.
    if (s->theta > 0 && r.i[s->theta] != -1) {
        const double v = r.d[s->theta];
        if (v >= 512.0) {
            const double c = v / 512.0 - 1.0;
            // A code beyond any system id names none.
            mcid = c < 0.0 || c > 2147483647.0 ? -1 : static_cast<int>(c);
        } else {
            theta = v;
        }
    } else if (s->mcid > 0 && r.i[s->mcid] >= 0) {
        mcid = r.i[s->mcid];
    }
    // A system id of 0 or a nonzero angle sets flag 0x4; an angle also sets 0x8.
    if (mcid >= 0 || theta != 0.0) {
        if (vdm_NASFil_SetMatOrient(&x->matorients, lib->connect, index, mcid, theta) != 0)
            return Memory(lib, "Orientations");
        x->orientflags |= 0x4;
        if (theta != 0.0)
            x->orientflags |= 0x8;
    }
    return 0;
}

// Springs, dampers and masses: id, property id or value in word 2, two nodes from word 3,
// components in words 5 and 6.
int ScalarElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    // Kinds with a pid column (numbers 1 and 3) take word 2 as the property id, and an id of 0 or
    // less means the element id. The others take the real of word 2 as the value.
    int pid = 0;
    if (kind->pid >= 0) {
        pid = r.i[2];
        if (pid <= 0)
            pid = id;
    }
    // An id of 0 or less in word 3 or 4 is stored as 0 by DefElem.
    int nodes[kMaxNodes] = {r.i[3], r.i[4]};
    int shape = row->shape, maxi = row->maxi;
    if (const int c = DefElem(lib, code, kind->etype, nodes, shape, maxi, row->maxj, id, 0, pid))
        return c;
    // The digit after the five-letter name: "CELAS2  " gives 2.
    const int number = kind->name[5] - '0';
    const bool withComponents = number == 1 || number == 2;
    const int c1 = withComponents ? r.i[5] : 0, c2 = withComponents ? r.i[6] : 0;
    const double value = kind->pid < 0 ? r.d[2] : 0.0;
    int built = 0;
    // Number 3 defines the element only, with no property built here.
    if (number == 3)
        return 0;
    if (kind->reader == VDM_NASXDB_READ_ELAS) {
        // Only number 2 carries the words 7 and 8 that go to the spring builder.
        const double ge = number == 2 ? r.d[7] : 0.0, s = number == 2 ? r.d[8] : 0.0;
        built = vdm_NASFil_PropSpring(x->propdict, x->scalarprops, lib->connect, code, pid, value, ge, s, c1, c2);
    } else if (kind->reader == VDM_NASXDB_READ_DAMP) {
        built = vdm_NASFil_PropDamper(x->propdict, x->scalarprops, lib->connect, code, pid, value, c1, c2);
    } else {
        built = vdm_NASFil_PropMass(x->propdict, x->scalarprops, lib->connect, code, pid, value, c1, c2);
    }
    return PropFailed(lib, built);
}

int MassElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    // The single node is word 2, and the system id is word 3 unless its int is -1.
    int nodes[kMaxNodes] = {r.i[2]};
    if (const int c = DefElem(lib, code, kind->etype, nodes, row->shape, row->maxi, row->maxj, id, 0, 0))
        return c;
    const int index = lib->numelems;
    if (r.i[3] != -1)
        vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_CSYS, index, r.i[3]);
    int built = 0;
    if (kind->reader == VDM_NASXDB_READ_CONM1) {
        double terms[21];
        // The 21 reals of words 4 to 24 go to the builder unchanged.
        for (int k = 0; k < 21; ++k)
            terms[k] = r.d[4 + k];
        built = vdm_NASFil_PropCONM1(x->propdict, x->scalarprops, lib->connect, terms);
    } else {
        const double offset[3] = {r.d[5], r.d[6], r.d[7]};
        // Words 8, 10 and 13 are passed first, then words 9, 11 and 12 with their signs flipped.
        const double inertia[6] = {r.d[8], r.d[10], r.d[13], -r.d[9], -r.d[11], -r.d[12]};
        built = vdm_NASFil_PropCONM2(x->propdict, x->scalarprops, lib->connect, r.d[4], offset, inertia);
    }
    return PropFailed(lib, built);
}

int ConrodElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    // Word 2 is passed both as the element's second id and as the first id given to the property
    // builder with the reals of words 5 to 8.
    int nodes[kMaxNodes] = {r.i[3], r.i[4]};
    if (const int c = DefElem(lib, code, kind->etype, nodes, row->shape, row->maxi, row->maxj, id, r.i[2], 0))
        return c;
    ++X(lib)->numrods;
    return PropFailed(lib, vdm_NASFil_PropCONROD(x->propdict, x->scalarprops, lib->connect, r.i[2], r.d[5], r.d[6],
                                                 r.d[7], r.d[8]));
}

int GeneralElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const vdm_NASFilElemRow* row,
                   const Rec& r)
{
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    int count = 0;
    vis_ShapeNumNode(row->shape, row->maxi, row->maxj, 0, &count);
    // A kind with no node position, or with nodes past the loaded words, skips the record
    // silently.
    if (count < 0 || count > kMaxNodes - 1 || kind->first < 0 || kind->first + count > kWords)
        return 0;
    int nodes[kMaxNodes] = {0};
    for (int k = 0; k < count; ++k)
        nodes[k] = r.i[kind->first + 1 + k];
    const int pid = kind->pid >= 0 ? r.i[kind->pid + 1] : 0;
    const int second = kind->second >= 0 ? r.i[kind->second + 1] : 0;
    return DefElem(lib, code, kind->etype, nodes, row->shape, row->maxi, row->maxj, id, second, pid);
}

// Weld elements: patches of nodes (types 0 and 2 by the connection code, others by counts);
// type 1 is a line between the GS node and the node of word 5.
int WeldElement(vdm_NASLib* lib, int code, const vdm_NASLibXdbElem* kind, const Rec& r)
{
    vdm_NASLibXdb* x = X(lib);
    // The flag is set even when the record turns out to be a duplicate.
    x->weld = 1;
    const int id = r.i[1];
    if (Duplicate(lib, id))
        return 2;
    const int pid = r.i[2], gs = r.i[3], type = r.i[4];
    // Negative values of words 5 and 6 become 0.
    const int w5 = r.i[5] < 0 ? 0 : r.i[5], w6 = r.i[6] < 0 ? 0 : r.i[6];
    int nodes[kMaxNodes] = {0};
    if (type == 1) {
        // The line's nodes: the GS node and the one of word 5 (a record never lends nodes
        // to the next).
        nodes[0] = gs;
        nodes[1] = w5;
        return DefElem(lib, code, kind->etype, nodes, VIS_SHAPE_LINE, 2, 0, id, 0, pid);
    }
    int na = 0, nb = 0, shapeA = 0, shapeB = 0, orderA = 0, orderB = 0;
    if (type == 0 || type == 2) {
        int sa = 0, sb = 0;
        // The connection code of word 7 gives the shape codes of the two patches: 43 gives 3 and
        // 2. A code not listed leaves both 0, so patch B is the GS node alone.
        switch (r.i[7]) {
        case 30: sa = 2; break;
        case 33: sa = 2; sb = 2; break;
        case 34: sa = 2; sb = 3; break;
        case 40: sa = 3; break;
        case 43: sa = 3; sb = 2; break;
        case 44: sa = 3; sb = 3; break;
        default: break;
        }
        // Patch A takes words 9 to 16 up to the first id below 1.
        for (int w = 9; w < 17 && r.i[w] >= 1; ++w)
            nodes[na++] = r.i[w];
        shapeA = sa;
        // Three or four nodes give order 2, and any other count gives 3: eight nodes give 3.
        orderA = na == 3 || na == 4 ? 2 : 3;
        if (sb != 0) {
            for (int w = 17; w < 25 && r.i[w] >= 1; ++w)
                nodes[na + nb++] = r.i[w];
            shapeB = sb;
            orderB = nb == 3 || nb == 4 ? 2 : 3;
        } else {
            // Without a second patch, the GS node stands as a one-node patch of order 1.
            nodes[na + nb++] = gs;
            orderB = 1;
        }
    } else {
        // Other types read the counts of words 52 and 64 straight from the stream, clamped to 0 to
        // 11 (15 becomes 11, -3 becomes 0), then the nodes from words 53 and 65.
        int counts[2];
        vdm_NASxdbioRecordInts(x->io, 52, 1, &counts[0]);
        vdm_NASxdbioRecordInts(x->io, 64, 1, &counts[1]);
        for (int p = 0; p < 2; ++p)
            if (counts[p] < 0 || counts[p] > 11)
                counts[p] = counts[p] < 0 ? 0 : 11;
        vdm_NASxdbioRecordInts(x->io, 53, counts[0], nodes);
        vdm_NASxdbioRecordInts(x->io, 65, counts[1], nodes + counts[0]);
        na = counts[0];
        nb = counts[1];
        // Up to three nodes give shape code 2, and more give 3; the orders are the counts
        // themselves.
        shapeA = na <= 3 ? 2 : 3;
        shapeB = nb <= 3 ? 2 : 3;
        orderA = na;
        orderB = nb;
    }
    // All patch nodes form one point element; SetWeld then records how they split.
    if (const int c = DefElem(lib, code, kind->etype, nodes, VIS_SHAPE_POINT, na + nb, 0, id, 0, pid))
        return c;
    vdm_NASFil_SetWeld(lib->connect, lib->numelems, shapeA, orderA, shapeB, orderB, w5, w6);
    return 0;
}

} // namespace

// Grows the table to cover index: from 1024, doubling, and capped at 0x7FFFFFFF. With room 1024
// and index 3000 it grows to 2048, then to 4096. A failed reallocation keeps the old table and
// returns false.
bool vdm_NASLib_xdbSetElemType(vdm_NASLib* lib, int index, int etype)
{
    vdm_NASLibXdb* x = X(lib);
    if (index > x->elemtyperoom) {
        int room = x->elemtyperoom > 0 ? x->elemtyperoom : 1024;
        while (room < index)
            room = room > 0x3FFFFFFF ? 0x7FFFFFFF : 2 * room;
        int* grown = static_cast<int*>(vsy_ReallocArray(x->elemtypes, room, sizeof(int)));
        if (!grown)
            return false;
        x->elemtypes = grown;
        x->elemtyperoom = room;
    }
    x->elemtypes[index - 1] = etype;
    return true;
}

// idword is the word that holds the grid id. With an outside model the records are still walked,
// but nothing is built.
int vdm_NASLib_xdbGrid(vdm_NASLib* lib, int idword)
{
    const bool build = !lib->outsidemodel;
    return EachRecord(lib, [&](const Rec& r) -> int {
        if (!build)
            return 0;
        const int id = r.i[idword];
        // Records with an id of 0 or less are passed over.
        if (id <= 0)
            return 0;
        int index = 0;
        vis_IdTranIndex(lib->nodeids, id, &index);
        const bool known = index != 0;
        // A new id takes the next node index. A known id reuses its index and is redefined from
        // this record, without being added to its group a second time.
        if (!known) {
            if (lib->numnodes == 0x7FFFFFFF) {
                lib->ierr = SYS_ERROR_OVERFLOW;
                vsy_ErrorReport(kOpen, SYS_ERROR_OVERFLOW, "Too many points");
                return 1;
            }
            index = lib->numnodes + 1;
            vis_IdTranSetId(lib->nodeids, index, id);
            lib->numnodes = index;
        }
        const double xyz[3] = {r.d[3], r.d[4], r.d[5]};
        vdm_NASFil_AddNode(lib->connect, index, VDM_NASFIL_GRIDPOINT, id, r.i[7], xyz, r.i[6], r.i[8], 0);
        if (known)
            return 0;
        return AddToGroup(lib, X(lib)->nodegroups, &X(lib)->numnodegroups, index, 1);
    });
}

int vdm_NASLib_xdbCoordSys(vdm_NASLib* lib)
{
    // Types 1, 2 and 3 of word 2 map to the kinds 1, 2 and 4: type 3 gives 4. Other types are
    // passed over.
    static const int kinds[3] = {1, 2, 4};
    return EachRecord(lib, [&](const Rec& r) -> int {
        const int type = r.i[2];
        if (type < 1 || type > 3)
            return 0;
        const double origin[3] = {r.d[3], r.d[4], r.d[5]};
        double m[9];
        // Word 6 + 3j + i goes to row i, column j of m, so words 6 to 8 fill the first column.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[3 * i + j] = r.d[6 + 3 * j + i];
        // Only a memory failure ends the walk; any other builder result is ignored.
        if (vdm_NASFil_DefCoordSysMatrix(lib->coordsys, r.i[1], kinds[type - 1], origin, m) == SYS_ERROR_MEMORY)
            return Memory(lib, "Coordinate system");
        return 0;
    });
}

int vdm_NASLib_xdbElements(vdm_NASLib* lib, const vdm_NASLibXdbElem* kind)
{
    const int code = vdm_NASLib_xdbElemCode(kind->name);
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    // Kinds with no element row or with no reader return before any record is read.
    if (!row || kind->reader == VDM_NASXDB_READ_NONE)
        return 0;
    const bool build = !lib->outsidemodel;
    return EachRecord(lib, [&](const Rec& r) -> int {
        // An error code already set ends the walk at the next record, whether or not the model is
        // built.
        if (!build || lib->ierr)
            return lib->ierr ? 1 : 0;
        // Rigid and boundary kinds fall to the default, since vdm_NASLib_xdbRigid and
        // vdm_NASLib_xdbBoundary read them.
        switch (kind->reader) {
        case VDM_NASXDB_READ_LINE: return LineElement(lib, code, kind, row, r);
        case VDM_NASXDB_READ_SHELL: return ShellElement(lib, code, kind, row, r);
        case VDM_NASXDB_READ_DAMP:
        case VDM_NASXDB_READ_ELAS:
        case VDM_NASXDB_READ_MASS: return ScalarElement(lib, code, kind, row, r);
        case VDM_NASXDB_READ_CONM1:
        case VDM_NASXDB_READ_CONM2: return MassElement(lib, code, kind, row, r);
        case VDM_NASXDB_READ_CONROD: return ConrodElement(lib, code, kind, row, r);
        case VDM_NASXDB_READ_WELD: return WeldElement(lib, code, kind, r);
        case VDM_NASXDB_READ_GENERAL: return GeneralElement(lib, code, kind, row, r);
        default: return 0;
        }
    });
}

int vdm_NASLib_xdbProperty(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = X(lib);
    const bool build = !lib->outsidemodel;
    char name[9];
    // The entry name is copied once and compared for each record.
    std::memcpy(name, x->name, 9);
    auto is = [&](const char* n) { return std::strncmp(name, n, 8) == 0; };
    vsy_Dictionary* dict = x->propdict;
    return EachRecord(lib, [&](const Rec& r) -> int {
        if (!build)
            return 0;
        const int pid = r.i[1];
        const double* d = r.d;
        int built = 0;
        if (is("PSOLID  ")) {
            built = vdm_NASFil_DefProperty(dict, "PSOLID  ", pid, r.i[2], 1, r.i[3], 0.0, 0.0);
        } else if (is("PSHELL  ")) {
            // The flags say whether words 9 and 10 hold values, since an int of -1 marks them
            // unset; the thickness is 0.0 when the int of word 3 is -1.
            const int z1 = r.i[9] != -1, z2 = r.i[10] != -1;
            const double t = r.i[3] != -1 ? d[3] : 0.0;
            built = vdm_NASFil_DefPSHELL(dict, pid, r.i[2], r.i[4], r.i[6], r.i[11], t, d[8], d[5], d[7], z1, z2,
                                         z1 ? d[9] : 0.0, z2 ? d[10] : 0.0);
        } else if (is("PBAR    ")) {
            double points[16];
            // Each point's pair of words is stored twice: p = 1 puts words 13 and 14 into
            // points[4] to points[7].
            for (int p = 0; p < 4; ++p) {
                points[4 * p] = points[4 * p + 2] = d[11 + 2 * p];
                points[4 * p + 1] = points[4 * p + 3] = d[12 + 2 * p];
            }
            built = vdm_NASFil_DefPBAR(dict, pid, r.i[2], d[3], d[4], d[5], d[6], d[7], d[9], d[10], d[8], points);
        } else if (is("PBEAM   ")) {
            vdm_NASFilBeamValues v = {};
            v.mid = r.i[2];
            double* pairs[6] = {v.area, v.i1, v.i2, v.i12, v.j, v.nsm};
            // End A's six values come from words 3 to 8 and end B's from words 19 to 24, one pair
            // per array.
            for (int k = 0; k < 6; ++k) {
                pairs[k][0] = d[3 + k];
                pairs[k][1] = d[19 + k];
            }
            v.k1[0] = v.k1[1] = d[33];
            v.k2[0] = v.k2[1] = d[34];
            v.warp[0] = d[39];
            v.warp[1] = d[40];
            const double ya = d[45], za = d[46], yb = d[47], zb = d[48];
            // The stress points of words 9 to 16 and 25 to 32 are made relative to the values of
            // words 45 and 46 at end A and 47 and 48 at end B. Those values also go to n1 and n2,
            // and their negatives to off21 and off22.
            for (int p = 0; p < 4; ++p) {
                v.points[p][0] = d[9 + 2 * p] - ya;
                v.points[p][1] = d[10 + 2 * p] - za;
                v.points[p][2] = d[25 + 2 * p] - yb;
                v.points[p][3] = d[26 + 2 * p] - zb;
            }
            v.n1[0] = ya;
            v.n1[1] = yb;
            v.n2[0] = za;
            v.n2[1] = zb;
            v.off21[0] = -ya;
            v.off21[1] = -yb;
            v.off22[0] = -za;
            v.off22[1] = -zb;
            built = vdm_NASFil_DefPBEAM(dict, pid, &v);
        } else if (is("PBUSH   ")) {
            double k[6], b[6], ge[6];
            for (int c = 0; c < 6; ++c) {
                k[c] = d[2 + c];
                b[c] = d[8 + c];
                ge[c] = d[14 + c];
            }
            built = vdm_NASFil_DefPBUSH(dict, pid, k, b, ge, d[20], d[21], d[22], d[23]);
        } else if (is("PDAMP   ")) {
            built = vdm_NASFil_DefPDAMP(dict, pid, d[2]);
        } else if (is("PELAS   ")) {
            built = vdm_NASFil_DefPELAS(dict, pid, d[2], d[3], d[4]);
        } else if (is("PGAP    ")) {
            built = vdm_NASFil_DefPGAP(dict, pid, d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10]);
        } else if (is("PHBDY   ")) {
            built = vdm_NASFil_DefPHBDY(dict, pid, d[2]);
        } else if (is("PMASS   ")) {
            built = vdm_NASFil_DefPMASS(dict, pid, d[2]);
        } else if (is("PROD    ")) {
            built = vdm_NASFil_DefPROD(dict, pid, r.i[2], d[3], d[4], d[5], d[6]);
        } else if (is("PSHEAR  ")) {
            built = vdm_NASFil_DefPSHEAR(dict, pid, r.i[2], d[3], d[4], d[5], d[6]);
        } else if (is("PTUBE   ")) {
            built = vdm_NASFil_DefPTUBE(dict, pid, r.i[2], d[3], d[4], d[6], d[5]);
        } else if (is("PVISC   ")) {
            built = vdm_NASFil_DefPVISC(dict, pid, d[2], d[3]);
        } else if (is("PWELD   ")) {
            built = vdm_NASFil_DefPWELD(dict, pid, r.i[2], d[3]);
        }
        // An entry name matched by no branch leaves built 0, so its records are passed over.
        return PropFailed(lib, built);
    });
}

// Unlike properties, a failing material builder sets the error code and ends the walk with no
// message reported here.
int vdm_NASLib_xdbMaterial(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = X(lib);
    const bool build = !lib->outsidemodel;
    char name[9];
    std::memcpy(name, x->name, 9);
    auto is = [&](const char* n) { return std::strncmp(name, n, 8) == 0; };
    vsy_HashTable* table = lib->materials;
    return EachRecord(lib, [&](const Rec& r) -> int {
        if (!build)
            return 0;
        const int mid = r.i[1];
        const double* d = r.d;
        int built = 0;
        if (is("MAT1    ")) {
            // Words 2, 4 and 3 are passed in that order.
            const double en[3] = {d[2], d[4], d[3]};
            built = vdm_NASFil_MatIsotropic(table, mid, en, d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
        } else if (is("MAT2    ")) {
            // The six terms of the 2-D stiffness (G11 G12 G13 G22 G23 G33) into the 3-D matrix.
            double g[21] = {0.0};
            g[0] = d[2];
            g[1] = d[3];
            g[2] = d[5];
            g[15] = d[4];
            g[16] = d[6];
            g[20] = d[7];
            g[5] = (g[0] + 1.0) * 0.25;
            g[9] = (g[2] + 1.0) * 0.25;
            // Words 9, 10 and 11 fill positions 0, 1 and 3; the others are 0.0.
            const double a[6] = {d[9], d[10], 0.0, d[11], 0.0, 0.0};
            built = vdm_NASFil_MatAniso(table, mid, g, d[8], a, d[12], d[13], d[14], d[15], d[16]);
        } else if (is("MAT3    ")) {
            const double e[3] = {d[2], d[3], d[4]};
            // The third term is word 2 times word 7 divided by word 4, or word 7 when word 4 is 0:
            // 200, 100 and 0.3 give 0.6.
            const double nu[3] = {d[5], d[6], d[4] != 0.0 ? d[2] * d[7] / d[4] : d[7]};
            const double g[3] = {d[11], 0.0, 0.0};
            const double a[3] = {d[12], d[13], d[14]};
            built = vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, d[8], d[15], d[16]);
        } else if (is("MAT8    ")) {
            const double e[3] = {d[2], d[3], 1.0};
            const double nu[3] = {d[4], 0.0, 0.0};
            // The second and third terms fall back to word 5 when they are 0.
            const double g[3] = {d[5], d[6] != 0.0 ? d[6] : d[5], d[7] != 0.0 ? d[7] : d[5]};
            const double a[3] = {d[9], d[10], 0.0};
            built = vdm_NASFil_MatOrthotropic(table, mid, e, nu, g, a, d[8], d[11], d[17]);
        } else if (is("MAT4    ")) {
            // The third argument is 1.0 when the int of word 4 is -1.
            built = vdm_NASFil_MatThermal(table, mid, d[2], d[3], r.i[4] == -1 ? 1.0 : d[4], d[5]);
        } else if (is("MAT5    ")) {
            const double k[6] = {d[2], d[3], d[4], d[5], d[6], d[7]};
            built = vdm_NASFil_MatThermalAniso(table, mid, k, d[8], d[9]);
        } else if (is("MAT9    ")) {
            double g[21];
            for (int k = 0; k < 21; ++k)
                g[k] = d[2 + k];
            const double a[6] = {d[24], d[25], d[26], d[27], d[28], d[29]};
            built = vdm_NASFil_MatAniso(table, mid, g, d[23], a, d[30], d[31], 0.0, 0.0, 0.0);
        } else if (is("MAT10   ")) {
            built = vdm_NASFil_MatFluid(table, mid, d[2], d[3], d[4], d[5]);
        }
        if (built == 0)
            return 0;
        lib->ierr = built;
        return 1;
    });
}

int vdm_NASLib_xdbRigid(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = X(lib);
    if (lib->outsidemodel)
        return 0;
    // The digit after "RBE" picks the kind: "RBE3    " gives 3.
    const int code = vdm_NASLib_xdbElemCode(x->name);
    const int kind = x->name[3] - '0';
    // One node buffer serves every record of the walk and is freed after it.
    int* nodes = nullptr;
    int room = 0;
    const int result = EachRecord(lib, [&](const Rec& r) -> int {
        // The node count restarts for each record.
        int n = 0;
        auto add = [&](int id) -> bool {
            if (n == room) {
                // The buffer starts at 64 and doubles, capped at 0x7FFFFFFF; once at the cap, add
                // fails and the record ends the open with a memory error.
                const int grown = room > 0 ? (room > 0x3FFFFFFF ? 0x7FFFFFFF : 2 * room) : 64;
                if (grown == room)
                    return false;
                int* more = static_cast<int*>(vsy_ReallocArray(nodes, grown, sizeof(int)));
                if (!more)
                    return false;
                nodes = more;
                room = grown;
            }
            nodes[n++] = id;
            return true;
        };
        // Follows a pool chain, taking the values `from`, `from` + step, ... of each pool up
        // to the first that is not above 0. A chain visits each pool at most once.
        auto chain = [&](int pool, int from, int step) -> int {
            int visited = 0, pools = 0;
            vsy_HashTableCount(x->pools, &pools);
            while (pool != 0) {
                void* found = nullptr;
                vsy_HashTableLookup(x->pools, pool, &found);
                // A chain that visits more pools than the table holds must loop, so it is reported
                // like a missing pool.
                if (!found || ++visited > pools) {
                    lib->ierr = SYS_ERROR_FILE;
                    vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Invalid RBEPOOL= %d", pool);
                    return 1;
                }
                const vdm_NASLibXdbPool* p = static_cast<const vdm_NASLibXdbPool*>(found);
                // Takes ids[from], ids[from + step], and so on, stopping at the first id of 0 or
                // less.
                for (int k = from; k < 12 && p->ids[k] > 0; k += step)
                    if (!add(p->ids[k]))
                        return Memory(lib, "Rigid element");
                pool = p->next;
            }
            return 0;
        };
        if (kind == 1) {
            // Kind 1 follows the chains of words 2 and 3, taking slots 0, 2, ..., 10 of each pool.
            if (chain(r.i[2], 0, 2) || chain(r.i[3], 0, 2))
                return 1;
        } else {
            // Other kinds take word 2 first, then the chain of word 4 from slot 0 (kind 2) or slot
            // 1 (kind 3), one slot at a time. Only kind 1 can end with no nodes, since this path
            // always adds word 2.
            if (!add(r.i[2]))
                return Memory(lib, "Rigid element");
            if (chain(r.i[4], kind == 2 ? 0 : 1, 1))
                return 1;
            if (kind == 3)
                ++x->numrbe3;
        }
        // A rigid element whose chains hold no grid connects nothing.
        if (n == 0)
            return 0;
        // Lists up to kMaxNodes are copied, so that DefElem's in-place changes to longer lists
        // touch only the shared buffer.
        int small[kMaxNodes + 1] = {0};
        int* list = nodes;
        if (n <= kMaxNodes) {
            std::memcpy(small, nodes, sizeof(int) * static_cast<std::size_t>(n));
            list = small;
        }
        // Rigid elements carry element type -1 and get no id mapping, so their ids never meet
        // Duplicate.
        return DefElem(lib, code, -1, list, VIS_SHAPE_POINT, n, 0, r.i[1], 0, 0, false);
    });
    // Freed on every outcome, including a walk that ended with an error.
    vsy_Free(nodes);
    return result;
}

int vdm_NASLib_xdbPCOMP(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = X(lib);
    if (lib->outsidemodel)
        return 0;
    return EachRecord(lib, [&](const Rec& r) -> int {
        int mids[kMaxNodes];
        double thick[kMaxNodes], angle[kMaxNodes];
        int n = 0, visited = 0, tables = 0;
        vsy_HashTableCount(x->plies, &tables);
        double total = 0.0;
        // Follows the ply chain from word 2, stopping at a missing or repeated table, at a
        // material id of 0, or at kMaxNodes plies; none of these is reported.
        for (int t = r.i[2]; t != 0 && n < kMaxNodes;) {
            void* found = nullptr;
            vsy_HashTableLookup(x->plies, t, &found);
            if (!found || ++visited > tables)
                break;
            const vdm_NASLibXdbPlies* p = static_cast<const vdm_NASLibXdbPlies*>(found);
            bool end = false;
            for (int k = 0; k < 5 && n < kMaxNodes; ++k) {
                if (p->mids[k] == 0) {
                    end = true;
                    break;
                }
                mids[n] = p->mids[k];
                thick[n] = p->thick[k];
                angle[n] = p->angle[k];
                total += thick[n];
                ++n;
            }
            if (end)
                break;
            t = p->next;
        }
        // When word 4 is 0, the offset passed is 0: a total of 2.0 gives z0 -1.0, and -1.0 + 1.0 =
        // 0. Word 4 of -0.5 with a total of 2.0 passes 0.5.
        double z0 = r.d[4];
        if (z0 == 0.0)
            z0 = -total / 2.0;
        return PropFailed(lib, vdm_NASFil_DefPCOMP(x->propdict, 2, r.i[1], 0, total, z0 + total / 2.0, r.d[5], n,
                                                   nullptr, mids, thick, angle, 0, 0));
    });
}

int vdm_NASLib_xdbBoundary(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = X(lib);
    if (lib->outsidemodel)
        return 0;
    const int code = vdm_NASLib_xdbElemCode(x->name);
    const vdm_NASLibXdbElem* kind = vdm_NASLib_xdbElem(x->name);
    if (code < 0 || !kind)
        return 0;
    // The report is made once per entry walk, but every element without a topology is passed over.
    bool warned = false;
    return EachRecord(lib, [&](const Rec& r) -> int {
        const int id = r.i[1];
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, pid = 0;
        int nodes[VDM_NASFIL_SIDE_NODES] = {0};
        int count = 0;
        if (kind->reader == VDM_NASXDB_READ_CHBDYE) {
            int index = 0;
            // The face comes from the element of word 2's id and side word 3; an unknown element
            // leaves count 0.
            if (r.i[2] > 0)
                vis_IdTranIndex(lib->elemids, r.i[2], &index);
            if (index != 0)
                count = vdm_NASFil_FaceTopo(lib->connect, 1, index, r.i[3], &shape, &maxi, &maxj, &maxk, nodes);
        } else if (kind->reader == VDM_NASXDB_READ_CHBDYG) {
            int grids[9], n = 0;
            // Grids are words 9 to 17, up to the first 0.
            for (int w = 9; w < 18 && r.i[w] != 0; ++w)
                grids[n++] = r.i[w];
            const int type = n == 3 ? VDM_NASFIL_SURF_AREA3 : n == 4 ? VDM_NASFIL_SURF_AREA4
                           : n == 6 ? VDM_NASFIL_SURF_AREA6 : n == 8 ? VDM_NASFIL_SURF_AREA8 : 0;
            if (type != 0)
                count = vdm_NASFil_SurfTopo(1, type, n, grids, &shape, &maxi, &maxj, &maxk, nodes);
        } else {
            const int type = r.i[3];
            int grids[2] = {r.i[6], r.i[7]};
            // Type 2 uses the two grids of words 6 and 7 and the middle node of word 11 when it is
            // positive; type 1 uses word 6 alone.
            const int n = type == 2 ? 2 : 1;
            const int gmid = type == 2 && r.i[11] > 0 ? r.i[11] : 0;
            pid = r.i[2];
            // Types other than 1 and 2 are passed over without a report.
            if (type == 1 || type == 2)
                count = vdm_NASFil_PointLineTopo(1, type, n, grids, gmid, &shape, &maxi, &maxj, nodes);
            else
                return 0;
        }
        if (count == 0) {
            // A boundary element without a topology: that element is passed over, once said.
            if (!warned)
                vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Unsupported boundary element= %d, entity= %s", id,
                                 x->name);
            warned = true;
            return 0;
        }
        int known = 0;
        vis_IdTranIndex(lib->elemids, id, &known);
        // An id that is already mapped is defined without the id, so the existing element keeps
        // the mapping; no duplicate error is raised here.
        return DefElem(lib, code, kind->etype, nodes, shape, maxi, maxj, id, 0, pid, known == 0, maxk);
    });
}
