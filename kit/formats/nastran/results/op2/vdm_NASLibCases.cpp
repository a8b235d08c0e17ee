// Loads (GEOM3), constraints and rigid elements (GEOM4) of an OUTPUT2 file. The constraints
// go through the builder the bulk-data reader uses, so a case read from a result file is
// the one read from its deck.
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"

#include <cstring>

#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"

namespace {

// kFixed and kEnforced are the constraint kinds handed to vdm_NASFil_AddSPC, and only the enforced
// kind is ever passed a nonzero value; kMaxHead bounds every head array below, so a group whose
// key gives a longer entry is passed over rather than read.
enum { kFixed = 1, kEnforced = 2, kMaxHead = 16 };

bool IsId(int w)
{
    // Ids run from 1 to 499999999, so the end markers -1, -2 and -3, zero and any larger word fail
    // this test; the readers use it to tell a grid from a marker or a stray word.
    return w >= 1 && w <= 499999999;
}

// The words of the current logical record, read a few at a time.
struct Record
{
    vdm_NASLib* lib;
    // Points at the block reader's end flag: a read error sets it, and every block reader returns
    // as soon as it is set.
    int* eof;
    int status; // 0 the record goes on, else it (or the block) ended

    // Reads up to n words (ints, and doubles in a file of 8-byte words); the number read.
    int Read(int n, int* w, double* d)
    {
        // Once status is nonzero nothing more is read and every call returns 0, which is what ends
        // the entry loops of the readers when a record runs out.
        if (status != 0 || n <= 0)
            return 0;
        int nread = 0, err = 0;
        vdm_NASLibioRead(lib->io, w, n, 0, &nread, &status, &err);
        // A failed read ends both the record (status 2, which makes NextGroup give up) and the
        // block, through the shared end flag.
        if (err != 0) {
            *eof = 1;
            status = 2;
            return 0;
        }
        // In an 8-byte file the words just read are also fetched as doubles, so d must have room
        // for n values whenever it is passed.
        if (d && lib->wide && nread > 0)
            vdm_NASLibioGetValuesd(lib->io, 0, nread, d);
        return nread;
    }
    bool Word(int* w)
    {
        return Read(1, w, nullptr) == 1;
    }
    // A real of precision prec: a double word in an 8-byte file, two words with precision
    // 2, else one float.
    bool Real(int prec, double* value)
    {
        int w[2] = {0, 0};
        double d[2] = {0.0, 0.0};
        // Example: a 4-byte file with precision 2 reads two words and joins them; an 8-byte file
        // reads one word and takes d[0]; any other case reads one word as a float.
        const int n = !lib->wide && prec == 2 ? 2 : 1;
        if (Read(n, w, d) != n)
            return false;
        if (lib->wide) {
            *value = d[0];
        } else if (n == 2) {
            // A byte-reversed file had each 4-byte word reversed: the halves swap places.
            int halves[2] = {lib->swapped ? w[1] : w[0], lib->swapped ? w[0] : w[1]};
            // Both words are copied into the double's 8 bytes as they are; no numeric conversion
            // happens in this case.
            std::memcpy(value, halves, sizeof *value);
        } else {
            float f = 0.0f;
            std::memcpy(&f, &w[0], sizeof f);
            *value = f;
        }
        return true;
    }
    // Passes over whatever is left of the current record; a record that already ended is left
    // alone so the next record is not touched.
    void Finish()
    {
        if (status != 0)
            return;
        int nread = 0, err = 0, w = 0;
        // A zero-word read with the fourth argument set moves the reader past the record's
        // remaining words.
        vdm_NASLibioRead(lib->io, &w, 0, 1, &nread, &status, &err);
        if (err != 0)
            *eof = 1;
        // The status is forced nonzero even when the reader reported 0, so Read stays shut until
        // NextGroup resets it for the next record.
        status = status == 0 ? 1 : status;
    }
};

// Reads the three key words of the next group (records too short for a key are passed
// over). false at the block's end or on a failure.
bool NextGroup(vdm_NASLib* lib, Record& rec, int* code, int* prec, int* len)
{
    for (;;) {
        // Each group is a new logical record: resetting status reopens Read, which the previous
        // Finish closed.
        rec.status = 0;
        int key[3] = {0, 0, 0};
        const int n = rec.Read(3, key, nullptr);
        // The end flag or status 2 means the block or the reader stopped; a record that ends
        // normally before 3 words is only a short record.
        if (*rec.eof || rec.status == 2)
            return false;
        if (n == 3) {
            // vdm_NASLib_RecordKey turns the three words into the record code, its precision and
            // its entry length; each reader falls back on its own default whenever len is not
            // positive.
            vdm_NASLib_RecordKey(key, code, prec, len);
            return true;
        }
        // A record of fewer than three words is finished and the loop tries the next one.
        rec.Finish();
        if (*rec.eof)
            return false;
    }
}

void NoMemory(vdm_NASLib* lib, const char* what)
{
    // Setting ierr stops every reader loop, since each tests lib->ierr; the message is cut to fit
    // errtext and always terminated.
    lib->ierr = SYS_ERROR_MEMORY;
    std::strncpy(lib->errtext, what, sizeof lib->errtext - 1);
    lib->errtext[sizeof lib->errtext - 1] = '\0';
}

vis_LCase* LoadCase(vdm_NASLib* lib, vdm_NASCases* c, int sid)
{
    vis_LCase* lc = nullptr;
    // A null case from vdm_HashGetLCase is reported as a memory failure, so callers only have to
    // test the pointer.
    vdm_HashGetLCase(c->loads, lib->gridfun, sid, &lc);
    if (!lc)
        NoMemory(lib, "Load case");
    return lc;
}

vis_RCase* RestCase(vdm_NASLib* lib, vdm_NASCases* c, int sid)
{
    vis_RCase* rc = nullptr;
    vdm_HashGetRCase(c->spcs, sid, &rc);
    if (!rc)
        NoMemory(lib, "Restraint case");
    return rc;
}

// A list of grids after a 3-word head (set or flag, components, through flag): a range
// (first, last) with the flag, else grid ids up to -1; each constrained into rc.
void ConstrainList(vdm_NASLib* lib, Record& rec, vis_RCase* rc, int components, int through)
{
    // Through form example: a range (100, 105) has span 6; with at least 6 nodes each id 100 to
    // 105 is constrained, otherwise the model's nodes are walked and those inside the range kept.
    if (through) {
        int range[2] = {0, 0};
        if (rec.Read(2, range, nullptr) != 2)
            return;
        // The two range words are read before this test, so a null case or an empty range still
        // leaves the record aligned at the next head.
        if (!rc || range[1] < range[0])
            return;
        // Only ids that are nodes matter: a range wider than the model walks the nodes.
        const std::int64_t span = static_cast<std::int64_t>(range[1]) - range[0] + 1;
        if (span <= lib->numnodes) {
            // The loop stops on equality instead of testing g <= range[1], so g is never
            // incremented past the last id.
            for (int g = range[0];; ++g) {
                vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, g, components, kFixed, 0.0, rc);
                if (g == range[1])
                    break;
            }
        } else {
            for (int i = 1; i <= lib->numnodes; ++i) {
                int g = 0;
                // vis_IdTranGetId maps the 1-based node index i to its grid id, which is then
                // compared with the range.
                vis_IdTranGetId(lib->nodeids, i, &g);
                if (g >= range[0] && g <= range[1])
                    vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, g, components, kFixed, 0.0, rc);
            }
        }
        return;
    }
    int g = 0;
    // List form: ids until -1 or the end of the record; with a null case the ids are still
    // consumed so the next head lines up.
    while (rec.Word(&g) && g != -1)
        if (rc)
            vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, g, components, kFixed, 0.0, rc);
}

// A growing list of node ids.
struct IdList
{
    int* ids = nullptr;
    int n = 0;
    int cap = 0;
    // failed is sticky: after a failed growth later Adds do nothing and the caller reports the
    // memory error.
    bool failed = false;
    ~IdList() { vsy_Free(ids); }
    void Add(int id)
    {
        if (failed)
            return;
        if (n == cap) {
            // Capacity goes 16, 32, 64 and so on; past 0x3FFFFFFF doubling would overflow int, so
            // growth fails instead.
            const int next = cap < 16 ? 16 : (cap > 0x3FFFFFFF ? -1 : cap * 2);
            int* grown = next > 0 ? static_cast<int*>(vsy_ReallocArray(ids, next, sizeof(int))) : nullptr;
            if (!grown) {
                failed = true;
                return;
            }
            ids = grown;
            cap = next;
        }
        ids[n++] = id;
    }
};

// The element table row of a rigid-element record code; -1 for none.
int RigidRow(int code)
{
    // Maps the record code to its row of vdm_NASFil_ElemTable; ReadRigid's switch and fixed counts
    // are keyed on these row numbers (40 to 47 and 82).
    switch (code) {
    case 294: return 40; // RBE1
    case 295: return 41; // RBE2
    case 187: return 42; // RBE3
    case 186: return 43; // RSPLINE
    case 291: return 44; // RROD
    case 292: return 45; // RBAR
    case 293: return 46; // RTRPLT
    case 561: return 47; // RWELD
    case 255: return 82; // RJOINT
    default: return -1;
    }
}

// One group of rigid elements: fixed heads of the row's length, followed for the list kinds
// by single words up to their end marker.
void ReadRigid(vdm_NASLib* lib, vdm_NASCases* c, Record& rec, int r, int len)
{
    const vdm_NASFilElemRow& row = vdm_NASFil_ElemTable[r];
    // The entry length comes from the key when given, else from the row's word count.
    const int length = len > 0 ? len : row.words;
    // A length of 0 or beyond kMaxHead cannot be read into the head array, so the whole record is
    // passed over.
    if (length < 1 || length > kMaxHead) {
        rec.Finish();
        return;
    }
    // fixed is the number of grid words after the element id in a head-only entry: 3 for row 46, 2
    // for rows 44, 45 and 82, 0 for the list kinds and RWELD, which gather their grids in the
    // switch.
    int fixed = 0;
    if (r == 46)
        fixed = 3;
    else if (r == 44 || r == 45 || r == 82)
        fixed = 2;
    for (int entry = 0; rec.status == 0 && !lib->ierr; ++entry) {
        // The spare word gives the realignment below room; zero filling keeps head words beyond
        // the entry length defined.
        int h[kMaxHead + 1] = {0};
        if (rec.Read(length, h, nullptr) != length)
            break;
        // A head that does not start with an id follows a stray word: shift it into place.
        if (entry > 0 && (c->machineprec || (lib->variant == 7 ? h[0] < 1 : !IsId(h[0])))) {
            std::memmove(h, h + 1, static_cast<std::size_t>(length - 1) * sizeof(int));
            if (!rec.Word(&h[length - 1]))
                break;
        }
        IdList nodes;
        // ended starts true for head-only entries; list kinds clear it and set it only on their
        // end marker, so a record that runs out mid-list stops the entry loop.
        bool ended = true;
        int w = 0;
        switch (r) {
        case 40: { // RBE1: grid and component pairs, -2 between the two parts
            nodes.Add(h[1]);
            // k counts the words other than -2, so only the even ones, the grid of each pair, are
            // kept. Example: 10, 123, 11, 456, -2, 12, 1, -1 adds grids 10, 11 and 12 after h[1].
            int k = 0;
            ended = false;
            while (rec.Word(&w)) {
                if (w == -1) {
                    ended = true;
                    break;
                }
                if (w == -2)
                    continue;
                if (k++ % 2 == 0)
                    nodes.Add(w);
            }
            break;
        }
        case 41: // RBE2
            // Every word up to -1 is a grid, added after the head's word 1.
            nodes.Add(h[1]);
            ended = false;
            while (rec.Word(&w)) {
                if (w == -1) {
                    ended = true;
                    break;
                }
                nodes.Add(w);
            }
            break;
        case 42: { // RBE3: groups of weight, components and grids; -2 the dependent part
            nodes.Add(h[1]);
            // k counts the words of a group since the last -1: its first two (weight and
            // components) are passed over and the rest are grids. After -2 nothing more is added,
            // and -3 ends the entry. Example: weight, 123, 5, 6, -1 adds 5 and 6.
            int k = 0;
            bool skipping = false;
            ended = false;
            while (rec.Word(&w)) {
                if (w == -3) {
                    ended = true;
                    break;
                }
                if (w == -1) {
                    k = 0;
                } else if (w == -2) {
                    skipping = true;
                } else if (!skipping && k++ >= 2) {
                    nodes.Add(w);
                }
            }
            break;
        }
        case 43: { // RSPLINE: pairs (grid, components) up to -1
            // Only a head of more than two words has a grid in word 2.
            if (length > 2)
                nodes.Add(h[2]);
            ended = false;
            int piece[2];
            // Words come in pairs whose first is a grid; the entry ends on a pair starting with
            // -1.
            while (rec.Read(2, piece, nullptr) == 2) {
                if (piece[0] == -1) {
                    ended = true;
                    break;
                }
                nodes.Add(piece[0]);
            }
            break;
        }
        case 47: // RWELD: word 2, then words 4 to 11 up to the first 0
            nodes.Add(h[1]);
            for (int k = 3; k < 11 && k < length && h[k] != 0; ++k)
                nodes.Add(h[k]);
            break;
        default:
            // Only rows 44, 45, 46 and 82 reach here, each with fixed above 0; the bound k + 1 <
            // length keeps reads inside the head.
            for (int k = 0; k < fixed && k + 1 < length; ++k)
                nodes.Add(h[k + 1]);
            break;
        }
        if (nodes.failed) {
            // The memory error stops the loops; the rest of the record is passed over by the
            // caller's Finish.
            NoMemory(lib, "Rigid element");
            return;
        }
        // Elements are defined only while the first GEOM4 block is read and only with at least one
        // grid; later blocks are read just to stay aligned.
        if (!c->geom4read && nodes.n > 0) {
            // The next index would overflow int.
            if (lib->numelems == 0x7FFFFFFF) {
                lib->ierr = SYS_ERROR_OVERFLOW;
                std::strcpy(lib->errtext, "Too many elements");
                return;
            }
            // Both id maps give the new 1-based index the element id, and the count grows only
            // once the element is defined.
            const int index = lib->numelems + 1;
            // Head-only kinds use the row's node count; list kinds use the number of grids
            // gathered.
            const int maxi = fixed > 0 ? row.maxi : nodes.n;
            vis_IdTranSetId(lib->elemids, index, h[0]);
            vis_IdTranSetId(lib->elemids2, index, h[0]);
            vdm_NASFil_DefElem(lib->connect, index, r, h[0], 0, 0, row.shape, maxi, 0, 0, nodes.ids);
            lib->numelems = index;
        }
        // A list entry that ran out before its end marker ends the group.
        if (!ended)
            break;
    }
    rec.Finish();
}

// Multipoint constraints: set id, terms (grid, component, coefficient) up to (-1, -1), the
// next set id and so on.
void ReadMPC(vdm_NASLib* lib, vdm_NASCases* c, Record& rec, int prec)
{
    // nodes, tags and coefs run in parallel, one slot per term; they are reused across sets by
    // resetting the counts, while coefs keeps its capacity in coefcap.
    IdList nodes, tags;
    double* coefs = nullptr;
    int coefcap = 0;
    int sid = 0;
    auto store = [&]() {
        // Nothing is stored for a set id below 1, an empty set, a model without nodes or any block
        // after the first GEOM4.
        if (sid < 1 || nodes.n == 0 || lib->numnodes <= 0 || c->geom4read)
            return;
        void* object = nullptr;
        vsy_HashTableLookup(c->mpcs, sid, &object);
        auto* mc = static_cast<vis_MCase*>(object);
        // A set seen for the first time gets a new case; if inserting it fails it is ended here,
        // since the table does not hold it.
        if (!mc) {
            mc = vis_MCaseBegin();
            if (!mc)
                return NoMemory(lib, "MPC case");
            vsy_HashTableInsert(c->mpcs, sid, mc);
            if (vsy_ObjectError(c->mpcs)) {
                vis_MCaseEnd(mc);
                return NoMemory(lib, "MPC case");
            }
        }
        int count = 0, maxterms = 0, nrhs = 0;
        // The new constraint is numbered one past the case's current count, so a set id met again
        // appends a constraint instead of overwriting one.
        vis_MCaseMax(mc, &count, &maxterms, &nrhs);
        vis_MCaseSetMPCdv(mc, count + 1, nodes.n, nodes.ids, tags.ids, coefs, 0.0);
    };
    // Each pass reads one set: its id, then terms up to (-1, -1).
    while (!lib->ierr && rec.Word(&sid)) {
        nodes.n = tags.n = 0;
        bool done = false;
        for (;;) {
            int gc[2];
            // A record that runs out mid-set ends the reading; the unfinished set is not stored.
            if (rec.Read(2, gc, nullptr) != 2) {
                done = true;
                break;
            }
            if (gc[0] == -1 && gc[1] == -1)
                break;
            if (!IsId(gc[0])) {
                // Not a term: the group cannot be followed further.
                rec.Finish();
                vsy_Free(coefs);
                return;
            }
            double coef = 0.0;
            if (!rec.Real(prec, &coef)) {
                done = true;
                break;
            }
            // Terms of a set id below 1 are read to stay aligned but not kept.
            if (sid < 1)
                continue;
            int node = 0;
            // The grid id becomes its node index, which is what the case stores.
            vis_IdTranIndex(lib->nodeids, gc[0], &node);
            nodes.Add(node);
            // Component 0 is stored as 1.
            tags.Add(gc[1] == 0 ? 1 : gc[1]);
            if (nodes.n > coefcap) {
                // coefs grows like IdList (16, then doubling); its failure is flagged on nodes so
                // one test below covers all three arrays.
                const int next = coefcap < 16 ? 16 : coefcap * 2;
                auto* grown = static_cast<double*>(vsy_ReallocArray(coefs, next, sizeof(double)));
                if (!grown) {
                    nodes.failed = true;
                } else {
                    coefs = grown;
                    coefcap = next;
                }
            }
            if (nodes.failed || tags.failed) {
                vsy_Free(coefs);
                return NoMemory(lib, "MPC case");
            }
            // The coefficient goes into the slot of the term just added.
            coefs[nodes.n - 1] = coef;
        }
        if (done)
            break;
        store();
    }
    vsy_Free(coefs);
    rec.Finish();
}

vis_RCase* Slot(vdm_NASLib* lib, vdm_NASCases* c, int flag)
{
    // Flag 0x20000000 selects slot 3, 0x40000000 slot 2, anything else slot 0, so slot 1 is never
    // picked here; each slot's case is made on first use.
    const int s = flag == 0x20000000 ? 3 : flag == 0x40000000 ? 2 : 0;
    if (!c->slots[s]) {
        c->slots[s] = vis_RCaseBegin();
        if (!c->slots[s])
            NoMemory(lib, "Restraint case");
    }
    return c->slots[s];
}

void EndTable(vsy_HashTable* table, vsy_ObjectFunc end)
{
    // A null table is allowed because vdm_NASLib_Cases ends partly built cases.
    if (!table)
        return;
    vsy_HashTableForEach(table, end);
    vsy_HashTableEnd(table);
}

} // namespace

vdm_NASCases* vdm_NASLib_Cases(vdm_NASLib* lib)
{
    // The cases are made once and cached on the library; later calls return the same object.
    if (lib->cases)
        return lib->cases;
    auto* c = static_cast<vdm_NASCases*>(vsy_Malloc(sizeof(vdm_NASCases)));
    if (!c) {
        NoMemory(lib, "Cases");
        return nullptr;
    }
    // Zero filling clears the slots and flags and lets vdm_NASCasesEnd run on a half-built object.
    std::memset(c, 0, sizeof *c);
    c->loads = vsy_HashTableBegin();
    c->spcs = vsy_HashTableBegin();
    c->mpcs = vsy_HashTableBegin();
    if (!c->loads || !c->spcs || !c->mpcs) {
        vdm_NASCasesEnd(c);
        NoMemory(lib, "Cases");
        return nullptr;
    }
    lib->cases = c;
    return c;
}

void vdm_NASCasesEnd(vdm_NASCases* c)
{
    if (!c)
        return;
    EndTable(c->loads, [](void* p) { vis_LCaseEnd(static_cast<vis_LCase*>(p)); });
    EndTable(c->spcs, [](void* p) { vis_RCaseEnd(static_cast<vis_RCase*>(p)); });
    EndTable(c->mpcs, [](void* p) { vis_MCaseEnd(static_cast<vis_MCase*>(p)); });
    // The slot cases live outside the tables, so they are ended one by one.
    for (vis_RCase* rc : c->slots)
        if (rc)
            vis_RCaseEnd(rc);
    vsy_Free(c);
}

void vdm_NASLib_ReadGEOM3(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASCases* c = vdm_NASLib_Cases(lib);
    if (!c)
        return;
    // When skipping, the groups are still read through so the block is consumed and then marked
    // read.
    const bool skip = c->geom3read || lib->numnodes <= 0 || lib->numelems <= 0;
    Record rec = {lib, eof, 0};
    int code = 0, prec = 0, len = 0;
    while (!lib->ierr && NextGroup(lib, rec, &code, &prec, &len)) {
        if (!skip && (code == 18 || code == 19 || code == 26)) {
            // rw is words per real: 2 for double precision in a 4-byte file, else 1.
            const int rw = !lib->wide && prec == 2 ? 2 : 1;
            // Default entry length 3 + 4 × rw: 7 words in single precision, 11 for doubles in a
            // 4-byte file.
            const int length = len > 0 ? len : 3 + 4 * rw;
            // Set id, then for forces and moments grid, coordinate system, scale and
            // direction; for gravity coordinate system, scale and direction.
            const int ints = code == 26 ? 2 : 3;
            while (rec.status == 0 && !lib->ierr) {
                int w[3] = {0, 0, 0};
                double v[4] = {0, 0, 0, 0};
                if (rec.Read(ints, w, nullptr) != ints)
                    break;
                bool ok = true;
                for (int k = 0; k < 4 && ok; ++k)
                    ok = rec.Real(prec, &v[k]);
                if (!ok)
                    break;
                // Words past the ints and the four reals are dropped; example: gravity with the
                // default length 7 has 2 ints and 4 reals, so 1 extra word is read and thrown
                // away.
                const int extra = length - ints - 4 * rw;
                for (int k = 0; k < extra; ++k) {
                    int x = 0;
                    if (!rec.Word(&x))
                        break;
                }
                if (code == 26) {
                    vis_LCase* lc = LoadCase(lib, c, w[0]);
                    if (!lc)
                        break;
                    // The acceleration is scale times direction: scale 9.81 with direction (0, 0,
                    // -1) gives (0, 0, -9.81).
                    const double accel[3] = {v[0] * v[1], v[0] * v[2], v[0] * v[3]};
                    const double zero[3] = {0.0, 0.0, 0.0};
                    vis_LCaseSetAcceldv(lc, accel, zero, zero, zero);
                    continue;
                }
                int node = 0;
                vis_IdTranIndex(lib->nodeids, w[1], &node);
                // A grid whose index is 0 is passed over before any load case is made for its set.
                if (node == 0)
                    continue;
                vis_LCase* lc = LoadCase(lib, c, w[0]);
                if (!lc)
                    break;
                const double value[3] = {v[0] * v[1], v[0] * v[2], v[0] * v[3]};
                // Forces and moments are also scale times direction; type 1 for forces (code 18),
                // 2 for moments.
                vis_LCaseAddConcdv(lc, node, code == 18 ? 1 : 2, value);
            }
        }
        // Every group is finished, read or skipped, so the next NextGroup starts at a record
        // boundary.
        rec.Finish();
        if (*eof)
            return;
    }
    // Only a block read through without an error or an early end counts as read.
    if (!*eof && !lib->ierr)
        c->geom3read = 1;
}

namespace {

// The model's global axis (global double vectors 11 and 12: a point and a direction) from
// a coordinate system: its origin and third direction when the system resolves, else the
// basic system's.
void GlobalAxis(vdm_NASLib* lib, int csid)
{
    // Defaults: origin at zero and axis along z, used when the system is missing or does not
    // resolve.
    double origin[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, 1.0};
    void* object = nullptr;
    if (lib->coordsys)
        vsy_HashTableLookup(lib->coordsys, csid, &object);
    if (object) {
        auto* cs = static_cast<vis_CoordSys*>(object);
        int resolved = 0;
        // The system is resolved before its origin and direction cosines are read, and they are
        // taken only when it resolves.
        vis_CoordSysResolve(cs, &resolved);
        if (resolved) {
            double cosines[9];
            vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
            // Entries 6 to 8 of the cosines are the system's third direction.
            for (int k = 0; k < 3; ++k)
                axis[k] = cosines[6 + k];
        }
    }
    vis_GPropSetValuedv(lib->gprop, 11, origin);
    vis_GPropSetValuedv(lib->gprop, 12, axis);
}

} // namespace

void vdm_NASLib_ReadGEOM4(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASCases* c = vdm_NASLib_Cases(lib);
    if (!c)
        return;
    Record rec = {lib, eof, 0};
    int code = 0, prec = 0, len = 0;
    // nodes gates constraint lists and the cases of unions; model (nodes and elements) gates the
    // other constraint kinds; MPCs, rigid elements and the global values are read either way.
    const bool nodes = lib->numnodes > 0;
    const bool model = nodes && lib->numelems > 0;
    while (!lib->ierr && NextGroup(lib, rec, &code, &prec, &len)) {
        const int rigid = RigidRow(code);
        if (code == 12 && nodes) {
            int h[3];
            // Each list has a 3-word head (set id, components, through flag) followed by its
            // grids, read by ConstrainList.
            while (!lib->ierr && rec.Read(3, h, nullptr) == 3) {
                vis_RCase* rc = RestCase(lib, c, h[0]);
                ConstrainList(lib, rec, rc, h[1], h[2]);
            }
        } else if (code == 13) {
            int sid = 0, other = 0;
            // A union entry is a set id and then other set ids up to -1; each other set already in
            // c->spcs and distinct from this one is added to it. The ids are consumed even when no
            // case is made.
            while (rec.Word(&sid)) {
                vis_RCase* rc = sid > 0 && nodes ? RestCase(lib, c, sid) : nullptr;
                while (rec.Word(&other) && other != -1) {
                    void* object = nullptr;
                    vsy_HashTableLookup(c->spcs, other, &object);
                    if (rc && object && object != rc)
                        vis_RCaseAdd(rc, static_cast<vis_RCase*>(object));
                }
            }
        } else if (code == 14 && model) {
            const int length = len > 0 ? len : 2;
            int h[kMaxHead];
            while (length <= kMaxHead && rec.Read(length, h, nullptr) == length) {
                // Head-only constraints go into set 0: h[0] is the grid, h[1] the components.
                vis_RCase* rc = RestCase(lib, c, 0);
                if (!rc)
                    break;
                vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, h[0], h[1], kFixed, 0.0, rc);
            }
        } else if ((code == 16 || code == 256) && model) {
            // Default length: 3 words plus one real, so 5 for doubles in a 4-byte file, else 4.
            int length = len > 0 ? len : (!lib->wide && prec == 2 ? 5 : 4);
            bool first = true;
            while (!lib->ierr && rec.status == 0) {
                int h[3];
                double value = 0.0;
                if (rec.Read(3, h, nullptr) != 3 || !rec.Real(prec, &value))
                    break;
                int used = 3 + (!lib->wide && prec == 2 ? 2 : 1);
                if (first && len <= 0) {
                    // A fifth word that is not an id belongs to this entry.
                    int look = 0, m = 0, ps = 0;
                    // Decided once, from the first entry, and only when the key gave no length.
                    // Example: used 4 and a next word of 0 make every entry 5 words.
                    vdm_NASLibioPeek(lib->io, &look, 1, &m, &ps);
                    if (m == 1 && !IsId(look))
                        length = used + 1;
                }
                first = false;
                // Words up to the entry length are dropped.
                for (; used < length; ++used) {
                    int x = 0;
                    if (!rec.Word(&x))
                        break;
                }
                // Set id h[0], grid h[1], components h[2], with the real as the enforced value;
                // set ids below 1 are read but not kept.
                if (h[0] > 0) {
                    vis_RCase* rc = RestCase(lib, c, h[0]);
                    if (rc)
                        vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, h[1], h[2], kEnforced, value, rc);
                }
            }
        } else if (code == 17) {
            ReadMPC(lib, c, rec, prec);
        } else if (rigid >= 0) {
            ReadRigid(lib, c, rec, rigid, len);
        } else if (code == 193 && model) {
            const int length = len > 0 ? len : 3;
            int h[kMaxHead];
            while (length >= 3 && length <= kMaxHead && rec.Read(length, h, nullptr) == length) {
                // The flag word picks the slot; h[1] is the grid and h[2] the components.
                vis_RCase* rc = Slot(lib, c, h[0]);
                if (!rc)
                    break;
                vdm_NASFil_AddSPC(lib->nodeids, lib->analysisclass, h[1], h[2], kFixed, 0.0, rc);
            }
        } else if (code == 194 && model) {
            int h[3];
            while (!lib->ierr && rec.Read(3, h, nullptr) == 3) {
                // Flagged lists: the same head as code 12 with the flag in place of the set id.
                vis_RCase* rc = Slot(lib, c, h[0]);
                ConstrainList(lib, rec, rc, h[1], h[2]);
            }
        } else if (code == 330) {
            // The first word of each piece is the model's global integer 10.
            int piece[2];
            // The last piece read wins.
            while (!lib->ierr && rec.Read(2, piece, nullptr) == 2)
                vis_GPropSetValuei(lib->gprop, 10, piece[0]);
        } else if (code == 640 && lib->variant == 7) {
            int h[6], w = 0, piece[2];
            // A 6-word head, then words up to -1, each word other than -1 followed by two more; a
            // record that ends before -1 stops the group.
            while (!lib->ierr && rec.Read(6, h, nullptr) == 6) {
                vis_GPropSetValuei(lib->gprop, 10, h[1]);
                while (rec.Word(&w) && w != -1)
                    if (rec.Read(2, piece, nullptr) != 2)
                        break;
                if (w != -1)
                    break;
            }
        } else if (code == 643 && lib->variant == 7) {
            const int length = len > 0 ? len : 1;
            int h[kMaxHead];
            // Each entry's first word is a coordinate system id; -1 is passed over and the last
            // entry read sets the axis.
            while (!lib->ierr && length <= kMaxHead && rec.Read(length, h, nullptr) == length)
                if (h[0] != -1)
                    GlobalAxis(lib, h[0]);
        }
        // Code 215 and any other code: passed over.
        rec.Finish();
        if (*eof)
            return;
    }
    // Same rule as GEOM3: only a block read through without an error or early end is marked.
    if (!*eof && !lib->ierr)
        c->geom4read = 1;
}

void vdm_NASLib_DefCases(vdm_NASLib* lib)
{
    vdm_NASCases* c = lib->cases;
    if (!c)
        return;
    int key = 0;
    void* object = nullptr;
    // Each table is walked in key order; the walk ends at the first null object.
    vsy_HashTableInitIterOrder(c->spcs);
    for (vsy_HashTableNextIter(c->spcs, &key, &object); object; vsy_HashTableNextIter(c->spcs, &key, &object))
        vdm_LibraryDefRCase(lib->library, c->spcs, key, lib->numnodes);
    vsy_HashTableInitIterOrder(c->mpcs);
    for (vsy_HashTableNextIter(c->mpcs, &key, &object); object; vsy_HashTableNextIter(c->mpcs, &key, &object))
        vdm_LibraryDefMCase(lib->library, c->mpcs, key);
    vsy_HashTableInitIterOrder(c->loads);
    for (vsy_HashTableNextIter(c->loads, &key, &object); object; vsy_HashTableNextIter(c->loads, &key, &object))
        vdm_LibraryDefLCase(lib->library, c->loads, key, 6, lib->numnodes, lib->numelems);
}
