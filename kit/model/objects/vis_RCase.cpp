/*
 * Keeps a restraint case as two hash tables, nodes and elements, each mapping an index to a Record
 * of per-tag constraint types and lazily allocated number arrays. A Side bundles one table with
 * its largest index, tags in use and counters, so Set, Store, Read and Transfer serve both halves.
 * Each public setter validates through BadIndex, BadTag and BadSet, then calls Store in the case's
 * current complex mode, and each getter calls Read or ReadTIds in that same mode. Add and Copy
 * walk another case's tables with Transfer, and Empty frees every Record before the tables are
 * cleared or destroyed.
 */
#include "kit/model/objects/vis_RCase.h"

#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// One constrained node or element. The type bytes live in the record (tags stop at 31);
// the number arrays hold maxtag entries each, allocated when a set first needs them.
struct Record
{
    // Entries in each allocated number array; 1 for a new record, and it only grows.
    int maxtag;
    // Indexed by tag - 1; 0 means free or never set, so Tags lists only nonzero entries.
    unsigned char types[VIS_RCASE_MAXTAG];
    double* re;
    double* im;
    int* master;
    int* tidre;
    int* tidim;
    int* dot;
};

// The node or the element half of a case.
struct Side
{
    vsy_HashTable* table;
    // Largest index set on this side; the restraint flag reads it.
    int* max;
    // Entry tag - 1 becomes 1 on every successful set, even of type 0.
    int* tags;
    int* nvalue;
    // Element sets allow types only up to 2, so the master branch of Store, which needs this
    // pointer, does not run for them.
    int* nmaster; // null for elements
};

Side Nodes(vis_RCase* rc) { return {&rc->nodes, &rc->maxnode, rc->nodetags, &rc->nvalue, &rc->nmaster}; }
Side Elems(vis_RCase* rc) { return {&rc->elems, &rc->maxelem, rc->elemtags, &rc->nelemvalue, nullptr}; }

// Position of the imaginary part in a caller's array.
int ImagAt(int mode) { return mode == 5 ? 1 : 0; }
// Numbers per constraint in a caller's array.
int Width(int mode) { return mode == 5 ? 2 : 1; }

void Fail(vis_RCase* rc, const char* name, int code, const char* detail)
{
    rc->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void Failf(vis_RCase* rc, const char* name, int code, const char* format, int value)
{
    rc->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

void FreeRecord(void* object)
{
    auto* r = static_cast<Record*>(object);
    if (!r)
        return;
    vsy_Free(r->re);
    vsy_Free(r->im);
    vsy_Free(r->master);
    vsy_Free(r->tidre);
    vsy_Free(r->tidim);
    vsy_Free(r->dot);
    vsy_Free(r);
}

Record* NewRecord()
{
    auto* r = static_cast<Record*>(vsy_Malloc(sizeof(Record)));
    if (r) {
        // Zeroing leaves every number array null until a set needs it.
        std::memset(r, 0, sizeof(Record));
        r->maxtag = 1;
    }
    return r;
}

// Resizes an array of n entries to m, the new entries zero; false (array unchanged) when
// memory fails.
template <class T> bool Resize(T** array, int n, int m)
{
    // On failure the old block is left as it was, so the record stays usable.
    T* p = static_cast<T*>(vsy_ReallocArray(*array, m, sizeof(T)));
    if (!p)
        return false;
    // Example: growing from 2 to 5 entries zeroes entries 2, 3 and 4.
    for (int i = n; i < m; ++i)
        p[i] = T();
    *array = p;
    return true;
}

// The array allocated for the record's tags when absent.
template <class T> bool Need(Record* r, T** array)
{
    // A new array takes the record's current maxtag, so it lines up with the arrays already there.
    return *array || Resize(array, 0, r->maxtag);
}

// Grows the record to the tag: every allocated array follows the highest tag.
bool Grow(Record* r, int tag)
{
    if (tag <= r->maxtag)
        return true;
    const int n = r->maxtag;
    // Absent arrays stay absent. If a later resize fails, the earlier ones are already longer, but
    // maxtag keeps its old value.
    bool ok = (!r->re || Resize(&r->re, n, tag)) && (!r->im || Resize(&r->im, n, tag)) &&
              (!r->master || Resize(&r->master, n, tag)) && (!r->tidre || Resize(&r->tidre, n, tag)) &&
              (!r->tidim || Resize(&r->tidim, n, tag)) && (!r->dot || Resize(&r->dot, n, tag));
    if (ok)
        r->maxtag = tag;
    return ok;
}

Record* Find(vsy_HashTable* table, int index)
{
    void* value = nullptr;
    // value starts null, so an index without a record gives null even when the lookup writes
    // nothing.
    vsy_HashTableLookup(table, index, &value);
    return static_cast<Record*>(value);
}

// Stores one constraint in mode `mode` (values and master already validated); false when
// memory fails, the case then as it was (a record may have grown).
bool Store(vis_RCase* rc, const Side& side, int index, int tag, int type, const double* values, int master,
           int mode)
{
    Record* r = Find(side.table, index);
    const bool fresh = !r;
    if (fresh && !(r = NewRecord()))
        return false;
    const int t = tag - 1;
    // Growth and the arrays the type needs come before the table insert, so a failure on a fresh
    // record frees it before the table ever holds it.
    bool ok = Grow(r, tag);
    if (ok && type == VIS_RCASE_VALUE)
        ok = (!vis_ComplexReal(mode) || Need(r, &r->re)) && (!vis_ComplexImag(mode) || Need(r, &r->im));
    if (ok && type == VIS_RCASE_MASTER)
        ok = Need(r, &r->master);
    if (ok && fresh)
        ok = vis_ObjectTableAdd(side.table, index, r) != 0;
    if (!ok) {
        if (fresh)
            FreeRecord(r);
        return false;
    }
    // Tags in use, the largest index and the type are written only after every allocation
    // succeeded.
    side.tags[t] = 1;
    if (index > *side.max)
        *side.max = index;
    r->types[t] = static_cast<unsigned char>(type);
    if (type == VIS_RCASE_VALUE) {
        // The counter rises on each set, including overwrites of the same tag.
        ++*side.nvalue;
        // Example: mode 5 with values {2.0, 3.0} stores re = 2.0, im = 3.0 and sets the complex
        // flag; a null array stores zeros.
        if (vis_ComplexReal(mode))
            r->re[t] = values ? values[0] : 0.0;
        if (vis_ComplexImag(mode)) {
            r->im[t] = values ? values[ImagAt(mode)] : 0.0;
            rc->complex = 1;
        }
    } else if (type == VIS_RCASE_MASTER) {
        ++*side.nmaster;
        r->master[t] = master;
    }
    return true;
}

// Reads one constraint in mode `mode`: the type, and for type 2 the selected parts, for
// type 3 the master (null outputs skipped).
void Read(Record* r, int tag, int mode, int* type, double* values, int* master)
{
    const int t = tag - 1;
    // A tag beyond the record's arrays has never been set, so it reads as type 0.
    if (!r || tag > r->maxtag) {
        *type = 0;
        return;
    }
    *type = r->types[t];
    if (*type == VIS_RCASE_VALUE && values) {
        // Outputs are zeroed first, so a part that was never stored reads as 0.
        values[0] = 0.0;
        if (mode == 5)
            values[1] = 0.0;
        if (vis_ComplexReal(mode) && r->re)
            values[0] = r->re[t];
        if (vis_ComplexImag(mode) && r->im)
            values[ImagAt(mode)] = r->im[t];
    } else if (*type == VIS_RCASE_MASTER && master) {
        *master = r->master ? r->master[t] : 0;
    }
}

bool BadIndex(vis_RCase* rc, const char* name, int index)
{
    if (index >= 1)
        return false;
    // Index and tag checks report before any record is touched, so a failed validation changes
    // nothing.
    Failf(rc, name, SYS_ERROR_VALUE, "index= %d", index);
    return true;
}

bool BadTag(vis_RCase* rc, const char* name, int tag)
{
    if (tag >= 1 && tag <= VIS_RCASE_MAXTAG)
        return false;
    Failf(rc, name, SYS_ERROR_ENUM, "tag= %d", tag);
    return true;
}

// The checks of a set: index, tag, type 0..maxtype.
bool BadSet(vis_RCase* rc, const char* name, int index, int tag, int type, int maxtype)
{
    if (BadIndex(rc, name, index) || BadTag(rc, name, tag))
        return true;
    if (type >= 0 && type <= maxtype)
        return false;
    Failf(rc, name, SYS_ERROR_ENUM, "type= %d", type);
    return true;
}

void Set(vis_RCase* rc, const char* name, const Side& side, int index, int tag, int type, const double* values,
         int master, int maxtype)
{
    if (BadSet(rc, name, index, tag, type, maxtype))
        return;
    if (!Store(rc, side, index, tag, type, values, master, rc->mode))
        Fail(rc, name, SYS_ERROR_MEMORY, "");
}

// The tags of a record with a nonzero type, ascending.
void Tags(Record* r, int* count, int* tags)
{
    int n = 0;
    // At most maxtag, so never more than 31, entries are written.
    for (int t = 0; r && t < r->maxtag; ++t)
        if (r->types[t] != 0)
            tags[n++] = t + 1;
    *count = n;
}

void TagsInUse(const int* inuse, int* count, int* tags)
{
    int n = 0;
    for (int t = 0; t < VIS_RCASE_MAXTAG; ++t)
        if (inuse[t])
            tags[n++] = t + 1;
    *count = n;
}

// The record of a prescribed value on the node's tag for the table-id and derivative-type
// stores; null after the report (the error code is stored when the node has no record).
Record* Prescribed(vis_RCase* rc, const char* name, int node, int tag)
{
    Record* r = Find(&rc->nodes, node);
    if (!r) {
        // Only a missing record stores the error code; a tag that is not a prescribed value is
        // reported alone, and the code is left as it was.
        Fail(rc, name, SYS_ERROR_OPERATION, "");
        return nullptr;
    }
    if (tag > r->maxtag || r->types[tag - 1] != VIS_RCASE_VALUE) {
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "");
        return nullptr;
    }
    return r;
}

// Stores table ids in mode `mode` into a prescribed value's record; false when memory fails.
bool StoreTIds(vis_RCase* rc, Record* r, int tag, const int* tids, int mode)
{
    const int t = tag - 1;
    // Both needed arrays are allocated before any entry is written, so a memory failure leaves the
    // record's ids as they were.
    if ((vis_ComplexReal(mode) && !Need(r, &r->tidre)) || (vis_ComplexImag(mode) && !Need(r, &r->tidim)))
        return false;
    if (vis_ComplexReal(mode))
        r->tidre[t] = tids[0];
    if (vis_ComplexImag(mode))
        r->tidim[t] = tids[ImagAt(mode)];
    ++rc->ntid;
    return true;
}

// Table ids of a tag in mode `mode`: zeros unless it is a prescribed value.
void ReadTIds(Record* r, int tag, int mode, int* tids)
{
    const int t = tag - 1;
    // Zeros come first, so a tag that is no prescribed value yields zeros in every slot the mode
    // uses.
    tids[0] = 0;
    if (mode == 5)
        tids[1] = 0;
    if (!r || tag > r->maxtag || r->types[t] != VIS_RCASE_VALUE)
        return;
    if (vis_ComplexReal(mode) && r->tidre)
        tids[0] = r->tidre[t];
    if (vis_ComplexImag(mode) && r->tidim)
        tids[ImagAt(mode)] = r->tidim[t];
}

bool StoreDot(vis_RCase* rc, Record* r, int tag, int dottype)
{
    if (!Need(r, &r->dot))
        return false;
    r->dot[tag - 1] = dottype;
    ++rc->ndot;
    return true;
}

int ReadDot(Record* r, int tag)
{
    // An absent dot array means no derivative type was ever set, which reads as 0.
    if (!r || tag > r->maxtag || r->types[tag - 1] != VIS_RCASE_VALUE || !r->dot)
        return 0;
    return r->dot[tag - 1];
}

// Frees every record; both tables empty, largest indices and counters 0 (tags in use stay).
void Empty(vis_RCase* rc)
{
    // Records are freed before Clear removes the table entries that point to them.
    vsy_HashTableForEach(&rc->nodes, FreeRecord);
    vsy_HashTableForEach(&rc->elems, FreeRecord);
    vsy_HashTableClear(&rc->nodes);
    vsy_HashTableClear(&rc->elems);
    // Tags in use are not reset here, so a copied case keeps its own.
    rc->maxnode = rc->maxelem = 0;
    rc->nvalue = rc->nmaster = rc->ntid = rc->ndot = rc->nelemvalue = 0;
}

// Sets every nonzero-type constraint of one side of `from` (read in readmode) in the same
// side of `to` (written in writemode); with extras, table ids and derivative types too.
// False when memory fails.
bool Transfer(vis_RCase* to, const Side& toside, vsy_HashTable* from, int readmode, int writemode, bool extras)
{
    vsy_HashTableInitIter(from);
    for (;;) {
        int index = 0;
        void* value = nullptr;
        // Iteration ends when the next entry yields a null record.
        vsy_HashTableNextIter(from, &index, &value);
        auto* r = static_cast<Record*>(value);
        if (!r)
            return true;
        for (int tag = 1; tag <= r->maxtag; ++tag) {
            // Type 0 tags are skipped, so free constraints are not carried over.
            if (r->types[tag - 1] == 0)
                continue;
            int type = 0, master = 0;
            double values[2] = {0.0, 0.0};
            Read(r, tag, readmode, &type, values, &master);
            // Store is called without validation because the source records already passed it when
            // they were set.
            if (!Store(to, toside, index, tag, type, values, master, writemode))
                return false;
            if (!extras || type != VIS_RCASE_VALUE)
                continue;
            // The target record is looked up after Store, because Store may have just created it.
            Record* target = Find(toside.table, index);
            int tids[2] = {0, 0};
            ReadTIds(r, tag, readmode, tids);
            // Only nonzero ids and derivative types are written, so the target's counters rise
            // only for data that exist.
            if ((tids[0] != 0 || tids[1] != 0) && !StoreTIds(to, target, tag, tids, writemode))
                return false;
            const int dot = ReadDot(r, tag);
            if (dot != 0 && !StoreDot(to, target, tag, dot))
                return false;
        }
    }
}

} // namespace

vis_RCase* vis_RCaseBegin()
{
    auto* rc = static_cast<vis_RCase*>(vsy_Malloc(sizeof(vis_RCase)));
    // A null from vsy_Malloc is passed on; Construct reports the creation failure, and null is
    // returned.
    vis_RCase_Construct(rc);
    return rc;
}

void vis_RCase_Construct(vis_RCase* rcase)
{
    if (!rcase) {
        vsy_ErrorReport("RCase", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The tables are constructed after the memset, so the zeroing cannot wipe their state.
    std::memset(rcase, 0, sizeof(vis_RCase));
    rcase->mode = 1;
    vsy_HashTable_Construct(&rcase->nodes);
    vsy_HashTable_Construct(&rcase->elems);
}

void vis_RCase_Destruct(vis_RCase* rcase)
{
    // Records are freed while the tables still exist, and only then are the tables destructed.
    Empty(rcase);
    vsy_HashTable_Destruct(&rcase->nodes);
    vsy_HashTable_Destruct(&rcase->elems);
    vsy_Free(rcase->name);
    rcase->name = nullptr;
}

void vis_RCaseEnd(vis_RCase* rcase)
{
    if (!rcase)
        return;
    vis_RCase_Destruct(rcase);
    vsy_Free(rcase);
}

void vis_RCaseSetComplexMode(vis_RCase* rcase, int mode)
{
    rcase->mode = mode;
    // Selecting mode 3 or 5 sets the flag; selecting mode 1 later does not clear it.
    if (vis_ComplexImag(mode))
        rcase->complex = 1;
}

void vis_RCaseGetComplex(vis_RCase* rcase, int* flag) { *flag = rcase->complex; }
void vis_RCaseSetId(vis_RCase* rcase, int id) { rcase->id = id; }
void vis_RCaseGetId(vis_RCase* rcase, int* id) { *id = rcase->id; }

void vis_RCaseSetName(vis_RCase* rcase, const char* name)
{
    // A nonzero result from vsy_StringKeepName is taken as an allocation failure.
    if (vsy_StringKeepName(&rcase->name, name) != 0)
        Fail(rcase, "vis_RCaseSetName", SYS_ERROR_MEMORY, "");
}

void vis_RCaseGetName(vis_RCase* rcase, char* name)
{
    // An unset name copies the empty text into the caller's 81-byte buffer.
    vsy_StringCopyN(rcase->name ? rcase->name : "", name, VIS_NAME_SIZE);
}

void vis_RCaseSetSPCdv(vis_RCase* rcase, int node, int tag, int type, const double* values, int master)
{
    Set(rcase, "vis_RCaseSetSPCdv", Nodes(rcase), node, tag, type, values, master, VIS_RCASE_MASTER);
}

void vis_RCaseSetSPC(vis_RCase* rcase, int node, int tag, int type, const float* values, int master)
{
    double v[2] = {0.0, 0.0};
    // Only a prescribed value converts numbers, one or two by the mode; a null float array stays
    // null, so Store writes zeros.
    if (values && type == VIS_RCASE_VALUE)
        for (int i = 0; i < Width(rcase->mode); ++i)
            v[i] = values[i];
    Set(rcase, "vis_RCaseSetSPC", Nodes(rcase), node, tag, type, values ? v : nullptr, master, VIS_RCASE_MASTER);
}

void vis_RCaseSPCdv(vis_RCase* rcase, int node, int tag, int* type, double* values, int* master)
{
    static const char* const name = "vis_RCaseSPCdv";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    Read(Find(&rcase->nodes, node), tag, rcase->mode, type, values, master);
}

void vis_RCaseSPC(vis_RCase* rcase, int node, int tag, int* type, float* values, int* master)
{
    static const char* const name = "vis_RCaseSPC";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    double v[2] = {0.0, 0.0};
    Read(Find(&rcase->nodes, node), tag, rcase->mode, type, v, master);
    // Doubles are read first and narrowed only for a prescribed value, so other types leave values
    // untouched.
    if (*type == VIS_RCASE_VALUE && values)
        for (int i = 0; i < Width(rcase->mode); ++i)
            values[i] = static_cast<float>(v[i]);
}

void vis_RCaseSetSPCTId(vis_RCase* rcase, int node, int tag, const int* tids)
{
    static const char* const name = "vis_RCaseSetSPCTId";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    // Prescribed is called only after the index and tag checks, so its tag - 1 access stays within
    // 0..30.
    Record* r = Prescribed(rcase, name, node, tag);
    if (r && !StoreTIds(rcase, r, tag, tids, rcase->mode))
        Fail(rcase, name, SYS_ERROR_MEMORY, "");
}

void vis_RCaseSPCTId(vis_RCase* rcase, int node, int tag, int* tids)
{
    static const char* const name = "vis_RCaseSPCTId";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    ReadTIds(Find(&rcase->nodes, node), tag, rcase->mode, tids);
}

void vis_RCaseSetSPCDot(vis_RCase* rcase, int node, int tag, int dottype)
{
    static const char* const name = "vis_RCaseSetSPCDot";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    // Derivative types 0, 1 and 2 are accepted; the range check comes before the record lookup.
    if (dottype < 0 || dottype > 2) {
        Failf(rcase, name, SYS_ERROR_ENUM, "dottype= %d", dottype);
        return;
    }
    Record* r = Prescribed(rcase, name, node, tag);
    if (r && !StoreDot(rcase, r, tag, dottype))
        Fail(rcase, name, SYS_ERROR_MEMORY, "");
}

void vis_RCaseSPCDot(vis_RCase* rcase, int node, int tag, int* dottype)
{
    static const char* const name = "vis_RCaseSPCDot";
    if (BadIndex(rcase, name, node) || BadTag(rcase, name, tag))
        return;
    *dottype = ReadDot(Find(&rcase->nodes, node), tag);
}

void vis_RCaseSPCTag(vis_RCase* rcase, int node, int* count, int* tags)
{
    if (BadIndex(rcase, "vis_RCaseSPCTag", node))
        return;
    Tags(Find(&rcase->nodes, node), count, tags);
}

void vis_RCaseSPCTags(vis_RCase* rcase, int* count, int* tags) { TagsInUse(rcase->nodetags, count, tags); }
void vis_RCaseSPCMax(vis_RCase* rcase, int* max) { *max = rcase->maxnode; }

void vis_RCaseSPCNum(vis_RCase* rcase, int* nodes, int* nvalue, int* nmaster)
{
    // The node count is the number of records, whatever their types.
    vsy_HashTableCount(&rcase->nodes, nodes);
    *nvalue = rcase->nvalue;
    *nmaster = rcase->nmaster;
}

void vis_RCaseSPCNumTId(vis_RCase* rcase, int* count) { *count = rcase->ntid; }
void vis_RCaseSPCNumDot(vis_RCase* rcase, int* count) { *count = rcase->ndot; }

void vis_RCaseSetElemCdv(vis_RCase* rcase, int element, int tag, int type, const double* values)
{
    Set(rcase, "vis_RCaseSetElemCdv", Elems(rcase), element, tag, type, values, 0, VIS_RCASE_VALUE);
}

void vis_RCaseElemCdv(vis_RCase* rcase, int element, int tag, int* type, double* values)
{
    static const char* const name = "vis_RCaseElemCdv";
    if (BadIndex(rcase, name, element) || BadTag(rcase, name, tag))
        return;
    Read(Find(&rcase->elems, element), tag, rcase->mode, type, values, nullptr);
}

void vis_RCaseElemCTag(vis_RCase* rcase, int element, int* count, int* tags)
{
    if (BadIndex(rcase, "vis_RCaseElemCTag", element))
        return;
    Tags(Find(&rcase->elems, element), count, tags);
}

void vis_RCaseElemCTags(vis_RCase* rcase, int* count, int* tags) { TagsInUse(rcase->elemtags, count, tags); }
void vis_RCaseElemCMax(vis_RCase* rcase, int* max) { *max = rcase->maxelem; }

void vis_RCaseElemCNum(vis_RCase* rcase, int* elements, int* nvalue)
{
    vsy_HashTableCount(&rcase->elems, elements);
    *nvalue = rcase->nelemvalue;
}

// Relies on the largest indices, which only Empty resets to 0.
void vis_RCaseRestFlag(vis_RCase* rcase, int* flag) { *flag = rcase->maxnode != 0 || rcase->maxelem != 0; }

void vis_RCaseAdd(vis_RCase* rcase, vis_RCase* other)
{
    static const char* const name = "vis_RCaseAdd";
    // Adding a case into itself would walk the table while Store writes into it, so it is refused.
    if (other == rcase) {
        Fail(rcase, name, SYS_ERROR_OPERATION, "Cannot add to itself");
        return;
    }
    // Both sides use this case's mode; in mode 1 only the real parts move.
    const int mode = rcase->mode;
    if (!Transfer(rcase, Nodes(rcase), &other->nodes, mode, mode, false) ||
        !Transfer(rcase, Elems(rcase), &other->elems, mode, mode, false))
        Fail(rcase, name, SYS_ERROR_MEMORY, "");
}

void vis_RCaseCopy(vis_RCase* rcase, vis_RCase* other)
{
    static const char* const name = "vis_RCaseCopy";
    // Emptying a case to copy it onto itself would lose every constraint.
    if (other == rcase)
        return;
    Empty(rcase);
    // Without a source name, the existing buffer is truncated so the name reads as empty.
    if (other->name)
        vis_RCaseSetName(rcase, other->name);
    else if (rcase->name)
        rcase->name[0] = '\0';
    rcase->id = other->id;
    const int saved = other->mode;
    const bool complex = other->complex != 0;
    // For a complex source, its mode is briefly forced to 5 so both parts are read, and this case
    // is switched to mode 5 for good.
    if (complex) {
        other->mode = 5;
        vis_RCaseSetComplexMode(rcase, 5);
    }
    // Only the node side carries table ids and derivative types, so the element side passes extras
    // as false.
    if (!Transfer(rcase, Nodes(rcase), &other->nodes, other->mode, rcase->mode, true) ||
        !Transfer(rcase, Elems(rcase), &other->elems, other->mode, rcase->mode, false))
        Fail(rcase, name, SYS_ERROR_MEMORY, "");
    // The source's mode is restored even after a memory failure.
    if (complex)
        other->mode = saved;
}
