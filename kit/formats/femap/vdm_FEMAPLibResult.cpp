// Output sets (block 450) and output vectors (block 451): recorded while the file is read,
// turned into result datasets once the model is defined (one state per output set, several
// vectors joined into multi-component, element-node or layered datasets, complex pairs by
// their id ranges), and read again from their data lines whenever a dataset is read.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/femap/vdm_FEMAPLib.h"
#include "kit/formats/femap/vdm_NeuFile.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_FEMAPLibOpen";
const char* const kRead = "vdm_FEMAPLibReadDataset";

// A record line beyond the current one by a count read from the file: the block ends long
// before such a line, so the sum only has to stay an int.
int LineAfter(int line, std::int64_t count)
{
    const std::int64_t next = static_cast<std::int64_t>(line) + (count > 0 ? count : 0);
    return next > 0x7fffff00 ? 0x7fffff00 : static_cast<int>(next);
}

// Returns the record kept under this id, or creates one with an empty vector table and stores it
// in lib->outsets. Blocks 450 and 451 therefore share one record per id, whichever block names the
// id first. On failure the partial record is released and null is returned; callers report it as a
// memory error.
vdm_FEMAPOutSet* OutSet(vdm_FEMAPLib* lib, int id)
{
    void* value = nullptr;
    vsy_HashTableLookup(lib->outsets, id, &value);
    if (value)
        return static_cast<vdm_FEMAPOutSet*>(value);
    vdm_FEMAPOutSet* set = static_cast<vdm_FEMAPOutSet*>(vsy_Malloc(sizeof(vdm_FEMAPOutSet)));
    if (!set)
        return nullptr;
    std::memset(set, 0, sizeof *set);
    set->id = id;
    set->vectors = vsy_HashTableBegin();
    // If the table or the store fails, both are undone, so lib->outsets never holds a half-built
    // set.
    if (!set->vectors || !vdm_FEMAPLib_Keep(lib->outsets, id, set)) {
        if (set->vectors)
            vsy_HashTableEnd(set->vectors);
        vsy_Free(set);
        return nullptr;
    }
    return set;
}

// Null when the set has no vector of that id. Callers take null as a component that is absent.
vdm_FEMAPVector* VectorOf(vdm_FEMAPOutSet* set, int id)
{
    void* value = nullptr;
    vsy_HashTableLookup(set->vectors, id, &value);
    return static_cast<vdm_FEMAPVector*>(value);
}

// Records the code in lib->ierr, reports it under kOpen and hands it back, so callers can write
// `return Stop(...)`.
int Stop(vdm_FEMAPLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

// ---------------------------------------------------------------- definition

const vdm_FEMAPTitleRow* TitleRow(vdm_FEMAPLib* lib, const vdm_FEMAPVector* v)
{
    // Wide titles never match a row. Narrow titles are copied, cut to VDM_FEMAPLIB_TITLE bytes and
    // upper-cased before the lookup, so differences in case do not matter.
    if (v->widelength != 0)
        return nullptr;
    char key[VDM_FEMAPLIB_TITLE];
    vsy_StringCopyN(v->title, key, sizeof key);
    vsy_StringUpper(key);
    void* value = nullptr;
    vsy_DictionaryLookup(lib->titles, key, &value);
    return static_cast<const vdm_FEMAPTitleRow*>(value);
}

// What a vector's dataset is: its title row's columns, or a generic quantity.
struct Quantity
{
    // rtype, ncodes, codes and name go unchanged to the ResultDef definers in Define.
    int rtype;
    int ncodes;
    int codes[4];
    char name[64];
    // ncomp is the number of components per entity position (it becomes the result's rows), slot
    // is the component this vector fills, and layer is the layer code from the title row.
    int ncomp;
    int slot;
    int layer;
    // False when the generic fallback below was taken; FirstPass then picks the component count
    // itself.
    bool hasrow;
};

void QuantityOf(vdm_FEMAPLib* lib, const vdm_FEMAPVector* v, Quantity& q)
{
    // Resetting q first leaves hasrow false and every other field zero unless a title row is
    // found.
    q = Quantity{};
    if (const vdm_FEMAPTitleRow* row = TitleRow(lib, v)) {
        q.rtype = row->rtype;
        q.ncodes = row->ncodes;
        std::memcpy(q.codes, row->codes, sizeof q.codes);
        vsy_StringCopyN(row->name, q.name, sizeof q.name);
        q.ncomp = row->ncomp;
        q.slot = row->slot;
        q.layer = row->layer;
        q.hasrow = true;
        return;
    }
    // Without a title row: type 28 with a single component. FirstPass may later raise ncomp to 3
    // for a vector that lists three component ids.
    q.rtype = 28;
    q.ncomp = 1;
    if (v->widelength != 0) {
        // Wide titles are named by the number ReadOutVectors gave them; for example, the third
        // distinct wide title gives "Quantity-3".
        vsy_StringFormat(q.name, sizeof q.name, "Quantity-%d", v->quantity);
        return;
    }
    // Titles squeezed to 12 characters may meet ("CPRE: ..." and "CPIM: ..."): a title
    // whose squeezed name another title holds gets a number after it, so that the two
    // quantities stay apart instead of adding up in one dataset.
    char abbrev[64];
    vsy_StringAbbrev(v->title, 12, abbrev);
    vsy_StringCopyN(abbrev, q.name, sizeof q.name);
    // The loop runs only when lib->abbrevs exists. In each round, a free name is claimed for this
    // title, and a name held by this same title is kept. A name held by another title is retried
    // as abbrev-2, abbrev-3 and so on. Example: if "ABC" and "ABC-2" belong to other titles, this
    // one ends as "ABC-3".
    for (int n = 2; lib->abbrevs; ++n) {
        void* owner = nullptr;
        vsy_DictionaryLookup(lib->abbrevs, q.name, &owner);
        if (!owner) {
            char* copy = vsy_StringDup(v->title);
            // The dictionary keeps the copy on success. If storing fails, the copy is freed and
            // the name is still used, just not reserved.
            if (copy && !vdm_FEMAPLib_KeepNamed(lib->abbrevs, q.name, copy))
                vsy_Free(copy);
            return;
        }
        if (std::strcmp(static_cast<const char*>(owner), v->title) == 0)
            return;
        vsy_StringFormat(q.name, sizeof q.name, "%s-%d", abbrev, n);
    }
}

void AddLayer(vdm_FEMAPResult* r, int layer)
{
    // Positive layers raise maxlayer. Codes -1, -3 and -2 set bits 1, 2 and 4 of layerflags. Layer
    // 0 and any other negative code change nothing. DefineSections reads both fields to decide
    // whether sections are needed, and ElementSection uses layerflags & 7 as an index into its
    // tables.
    if (layer > r->maxlayer)
        r->maxlayer = layer;
    else if (layer == -1)
        r->layerflags |= 1;
    else if (layer == -3)
        r->layerflags |= 2;
    else if (layer == -2)
        r->layerflags |= 4;
}

bool Join(vdm_FEMAPLib* lib, vdm_FEMAPResult* r, vdm_FEMAPVector* v, int slot)
{
    // Vectors and slots are parallel arrays whose capacity grows 4, 8, 16 and so on. For
    // element-node results a slot packs component plus ncomp times corner, which ReadVector
    // undoes. Example: ncomp 6, component 2, corner 3 gives slot 20, read back as 20/6 = 3 and
    // 20%6 = 2.
    if (r->count == r->capacity) {
        const int want = r->capacity ? 2 * r->capacity : 4;
        vdm_FEMAPVector** vectors =
            static_cast<vdm_FEMAPVector**>(vsy_ReallocArray(r->vectors, want, sizeof(vdm_FEMAPVector*)));
        if (!vectors)
            return false;
        // Stored before the second allocation, so the grown vector array stays owned by r even if
        // the slots allocation fails.
        r->vectors = vectors;
        int* slots = static_cast<int*>(vsy_ReallocArray(r->slots, want, sizeof(int)));
        if (!slots)
            return false;
        r->slots = slots;
        r->capacity = want;
    }
    r->vectors[r->count] = v;
    r->slots[r->count] = slot;
    ++r->count;
    (void)lib;
    return true;
}

vdm_FEMAPResult* NewResult(vdm_FEMAPLib* lib, int kind, int rows)
{
    // lib->results owns every record, growing 16, 32 and so on; FreeResults releases them. rows is
    // the component count that ReadResult uses per position.
    if (lib->numresults == lib->capresults) {
        const int want = lib->capresults ? 2 * lib->capresults : 16;
        vdm_FEMAPResult** grown =
            static_cast<vdm_FEMAPResult**>(vsy_ReallocArray(lib->results, want, sizeof(vdm_FEMAPResult*)));
        if (!grown)
            return nullptr;
        lib->results = grown;
        lib->capresults = want;
    }
    vdm_FEMAPResult* r = static_cast<vdm_FEMAPResult*>(vsy_Malloc(sizeof(vdm_FEMAPResult)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    r->kind = kind;
    r->rows = rows;
    lib->results[lib->numresults++] = r;
    return r;
}

const char* StateName(const vdm_FEMAPOutSet* set)
{
    // Gives the attribute name for the set's value. Analysis kinds 2 and 6 give "Frequency" and
    // kind 3 gives "LoadFactor". Any other kind, or a set with no analysis row, gives "Time".
    const int kind = set->analysis ? set->analysis->kind : 0;
    return kind == 2 || kind == 6 ? "Frequency" : kind == 3 ? "LoadFactor" : "Time";
}

void ReplaceContents(vdm_Dataset* ds, const char* text)
{
    int index = -1, count = 0;
    // Rewrites the attribute only when exactly one Contents attribute exists; otherwise the
    // dataset is left as defined.
    vdm_DatasetSearchAttribute(ds, "Contents", 1, &index, &count);
    vdm_Attribute* attribute = nullptr;
    if (count == 1)
        vdm_DatasetGetAttribute(ds, index, &attribute);
    if (!attribute)
        return;
    // The length counts the terminating zero, so "AB" is defined with length 3.
    vdm_AttributeDef(attribute, "Contents", static_cast<int>(std::strlen(text)) + 1, 3);
    vdm_AttributeSetValuec(attribute, text);
}

struct Definition
{
    vdm_FEMAPOutSet* set;
    // In FirstPass this is the combining vector, which may itself carry no values. In SecondPass
    // it is the single vector that is joined.
    vdm_FEMAPVector* vector; // the one whose title names the dataset
    Quantity q;
    int kind;    // VDM_FEMAPLIB_NODE, _ELEM, _ELEMNODE
    // Zero except for nodal datasets in SecondPass whose set's solution kind is 2 or 6; those get
    // 2.
    int analysis;// kind handed to the definer
    bool first;  // defined by the first pass
};

vdm_Dataset* Define(vdm_FEMAPLib* lib, const Definition& d, int complex)
{
    vdm_Dataset* ds = nullptr;
    const int i = d.set->id;
    // Picks the definer by kind. The element-node length is the connectivity's total element-node
    // count times ncomp; for example, 100 element-node entries with 6 components give 600. ds
    // stays null if the definer fails, and callers treat that as a failure.
    switch (d.kind) {
    case VDM_FEMAPLIB_NODE:
        vdm_ResultDefNodeSec(0, d.q.rtype, d.q.ncodes, d.q.codes, d.q.name, 0, complex, d.analysis, 0, d.q.ncomp,
                             lib->numnodes, i, 0, 0, &ds);
        break;
    case VDM_FEMAPLIB_ELEM:
        vdm_ResultDefElemSec(0, d.q.rtype, d.q.ncodes, d.q.codes, d.q.name, 0, complex, d.analysis, 0, 0,
                             d.q.ncomp, lib->numelems, i, 0, 0, &ds);
        break;
    default: {
        std::int64_t nodes = 0;
        vis_ConnectLngElemNode(lib->connect, &nodes);
        vdm_ResultDefElemNodeSec(0, d.q.rtype, d.q.ncodes, d.q.codes, d.q.name, 0, complex, d.analysis, 0, 0,
                                 nodes * d.q.ncomp, d.q.ncomp, lib->numelems, i, 0, 0, &ds);
        break;
    }
    }
    return ds;
}

// The dataset of a definition: found under its key in the set's dictionary, or defined,
// given its attributes and stored. The result record to join; null on failure.
vdm_FEMAPResult* Probe(vdm_FEMAPLib* lib, const Definition& d)
{
    const vdm_FEMAPVector* v = d.vector;
    // complexmode comes from MarkComplex and is 0 for ordinary vectors. With complexasone, modes 1
    // and 3 are defined as 5 and modes 2 and 4 as 6, the two-float layouts that ReadResult
    // recognises as pairs.
    const int m = v->complexmode;
    int mode = m;
    if (lib->complexasone && m != 0)
        mode = (m == 1 || m == 3) ? 5 : 6;
    // The lookup dataset is always defined in the base mode, so both halves of a pair get the same
    // name. The key ends in 1 for modes 3 and 4 and in 0 otherwise. For example, set 7 gives "7
    // NAME 0" and "7 NAME 1" as two datasets, and DefineResults treats the ones ending in 1
    // separately.
    const int basemode = (m == 1 || m == 3) ? 1 : (m == 2 || m == 4) ? 2 : 0;
    vdm_Dataset* base = Define(lib, d, basemode);
    if (!base)
        return nullptr;
    char basename[256];
    vdm_DatasetGetName(base, basename);
    char key[300];
    std::snprintf(key, sizeof key, "%d %s %d", d.set->id, basename, (m == 3 || m == 4) ? 1 : 0);
    void* found = nullptr;
    vsy_DictionaryLookup(d.set->datasets, key, &found);
    // A match drops the probe dataset and returns the existing record. All vectors with the same
    // set, name and suffix therefore join one dataset.
    if (found) {
        vdm_DatasetEnd(base);
        void* pointer = nullptr;
        vdm_DatasetGetUserPtr(static_cast<vdm_Dataset*>(found), &pointer);
        return static_cast<vdm_FEMAPResult*>(pointer);
    }
    vdm_Dataset* ds = base;
    // Only with complexasone: the name comes from the base definition, and the dataset that is
    // kept is defined again in pair mode.
    if (mode != basemode) {
        vdm_DatasetEnd(base);
        ds = Define(lib, d, mode);
        if (!ds)
            return nullptr;
    }
    vdm_FEMAPResult* r = NewResult(lib, d.kind, d.q.ncomp);
    if (!r) {
        vdm_DatasetEnd(ds);
        return nullptr;
    }
    vdm_DatasetSetUserPtr(ds, r);
    // Datasets of the generic type take their Contents from the narrow title, or from the
    // "Quantity-n" name for wide titles.
    if (d.q.rtype == 28)
        ReplaceContents(ds, v->widelength ? d.q.name : v->title);
    if (v->widelength == 0) {
        vdm_DatasetSetDataSource(ds, v->title);
    } else if (vdm_Attribute* a = vdm_AttributeBegin()) {
        // The title's bytes as 16-bit units with a terminating zero unit.
        unsigned char units[2 * (VDM_FEMAPLIB_TITLE / 2 + 2)] = {};
        // widelength minus 2 bytes are copied, capped at VDM_FEMAPLIB_TITLE - 1. For example,
        // widelength 10 copies 8 bytes into (8+1)/2+1 = 5 units; the array's zero start makes the
        // last unit zero.
        const int bytes = v->widelength - 2 < VDM_FEMAPLIB_TITLE - 1 ? v->widelength - 2 : VDM_FEMAPLIB_TITLE - 1;
        std::memcpy(units, v->title, static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        vdm_AttributeDef(a, "DataSource", (bytes + 1) / 2 + 1, VDM_ATT_WIDE);
        vdm_AttributeSetValue(a, units);
        vdm_DatasetAddAttribute(ds, a);
    }
    // The set's value is attached under the name StateName chose, as a one-value float attribute.
    vdm_DatasetAddAttValfv(ds, StateName(d.set), 1, &d.set->value);
    // Only datasets defined by the first pass carry the model and set titles.
    if (d.first)
        vdm_DatasetSetTitles(ds, lib->title, nullptr, d.set->title, nullptr);
    // On an error or a failed store, the dataset is ended and null is returned. The record r stays
    // in lib->results and is freed with the rest.
    if (vsy_ObjectError(ds) || !vdm_FEMAPLib_KeepNamed(d.set->datasets, key, ds)) {
        vdm_DatasetEnd(ds);
        return nullptr;
    }
    return r;
}

void MarkComplex(vdm_FEMAPOutSet* set)
{
    // Ids 10000001–19999999 get mode 4, and the vector 10000000 lower gets mode 2 and link 1; for
    // example, 10000042 makes vector 42 mode 2. Ids 20000001–29999999 get mode 1 with link 1, and
    // ids 30000001–39999999 get mode 3. Other ids keep mode 0.
    vsy_HashTableInitIterOrder(set->vectors);
    for (;;) {
        int id = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(set->vectors, &id, &value);
        if (!value)
            break;
        vdm_FEMAPVector* v = static_cast<vdm_FEMAPVector*>(value);
        if (id >= 10000001 && id <= 19999999) {
            v->complexmode = 4;
            if (vdm_FEMAPVector* magnitude = VectorOf(set, id - 10000000)) {
                magnitude->complexmode = 2;
                magnitude->complexlink = 1;
            }
        } else if (id >= 20000001 && id <= 29999999) {
            v->complexmode = 1;
            v->complexlink = 1;
        } else if (id >= 30000001 && id <= 39999999) {
            v->complexmode = 3;
        }
    }
}

// The vectors of a set in ascending id (the table's ordered walk cannot nest).
int CollectVectors(vdm_FEMAPOutSet* set, vdm_FEMAPVector**& out, int& capacity)
{
    int n = 0;
    vsy_HashTableCount(set->vectors, &n);
    // The array only grows and is shared by every set and both passes; DefineResults frees it at
    // the end.
    if (n > capacity) {
        vdm_FEMAPVector** grown = static_cast<vdm_FEMAPVector**>(vsy_ReallocArray(out, n, sizeof(vdm_FEMAPVector*)));
        if (!grown)
            return -1;
        out = grown;
        capacity = n;
    }
    int k = 0;
    vsy_HashTableInitIterOrder(set->vectors);
    for (;;) {
        int id = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(set->vectors, &id, &value);
        // The k >= n test keeps writes within the n slots counted above. The function returns the
        // number collected, or -1 when growing fails.
        if (!value || k >= n)
            break;
        out[k++] = static_cast<vdm_FEMAPVector*>(value);
    }
    return k;
}

bool OnlyOwnId(const vdm_FEMAPVector* v, bool allowEmpty)
{
    // True when the only nonzero component id is the vector's own, or, with allowEmpty, when all
    // are zero. Example: vector 5 with comps {5,0,...} gives true, and with {5,6,7} gives false.
    int nonzero = 0, own = 0;
    for (int k = 0; k < VDM_FEMAP_SLOTS; ++k) {
        if (v->comps[k] == 0)
            continue;
        ++nonzero;
        own += v->comps[k] == v->id;
    }
    return (allowEmpty && nonzero == 0) || (nonzero == 1 && own == 1);
}

int FirstPass(vdm_FEMAPLib* lib, vdm_FEMAPOutSet* set, vdm_FEMAPVector** vectors, int n)
{
    // Claims vectors that combine others. An enttype 7 vector with several components becomes a
    // nodal multi-component dataset. An enttype 8 vector listing ids per corner becomes an
    // element-node dataset. Every vector folded in is marked handled, so SecondPass does not
    // define it again.
    for (int k = 0; k < n; ++k) {
        vdm_FEMAPVector* v = vectors[k];
        if (v->handled)
            continue;
        Definition d{set, v, {}, 0, 0, true};
        if (v->enttype == 7) {
            // Each nodal candidate updates the progress text and checks for an interrupt; an
            // interrupt returns -1 and ends both passes.
            vsy_StringCopyN(v->title, lib->progress, sizeof lib->progress);
            if (vdm_FEMAPLib_Interrupt(lib))
                return -1;
            QuantityOf(lib, v, d.q);
            if (!d.q.hasrow)
                d.q.ncomp = (v->comps[0] && v->comps[1] && v->comps[2]) ? 3 : 1;
            if (d.q.ncomp <= 1)
                continue;
            // The combining vector is marked handled but joined only if its own id appears among
            // its components.
            v->handled = 1;
            d.kind = VDM_FEMAPLIB_NODE;
            vdm_FEMAPResult* r = Probe(lib, d);
            if (!r)
                return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
            // Up to three component ids; part j goes to slot q.slot + j - 1 and is dropped when
            // beyond ncomp. With slot 0 and ncomp 3, parts 1–3 fill slots 0–2. With slot 1, the
            // third part would be slot 3 and is marked handled but never read.
            for (int j = 1; j <= 3; ++j) {
                vdm_FEMAPVector* part = v->comps[j - 1] ? VectorOf(set, v->comps[j - 1]) : nullptr;
                if (!part)
                    continue;
                part->handled = 1;
                // Parts take the combining vector's layer, so ReadVector puts them in the same
                // layer position.
                part->layer = v->layer;
                const int slot = d.q.slot + j - 1;
                if (slot >= d.q.ncomp)
                    continue;
                if (!Join(lib, r, part, slot))
                    return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
                AddLayer(r, part->layer);
            }
        } else if (v->enttype == 8 && (v->comps[0] != 0 || v->direction == 2 || v->direction == 3)) {
            // A vector that names only itself is an ordinary element vector and is left for
            // SecondPass.
            if (OnlyOwnId(v, false))
                continue;
            v->handled = 1;
            QuantityOf(lib, v, d.q);
            d.kind = VDM_FEMAPLIB_ELEMNODE;
            vdm_FEMAPResult* r = Probe(lib, d);
            if (!r)
                return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
            AddLayer(r, v->layer);
            // Component index c - 1 is the corner. Example: ncomp 1, slot 0 puts the part for
            // corner 4 at slot 3.
            for (int c = 1; c <= VDM_FEMAP_SLOTS; ++c) {
                vdm_FEMAPVector* part = v->comps[c - 1] ? VectorOf(set, v->comps[c - 1]) : nullptr;
                if (!part)
                    continue;
                part->handled = 1;
                part->layer = v->layer;
                if (d.q.slot >= d.q.ncomp)
                    continue;
                if (!Join(lib, r, part, d.q.slot + d.q.ncomp * (c - 1)))
                    return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
            }
        }
    }
    return 0;
}

int SecondPass(vdm_FEMAPLib* lib, vdm_FEMAPOutSet* set, vdm_FEMAPVector** vectors, int n)
{
    // Defines the vectors no combining vector claimed. Each is marked handled whether or not it
    // yields a dataset, and vectors that name other ids are skipped here entirely.
    for (int k = 0; k < n; ++k) {
        vdm_FEMAPVector* v = vectors[k];
        if (v->handled)
            continue;
        v->handled = 1;
        if (!OnlyOwnId(v, true))
            continue;
        Definition d{set, v, {}, 0, 0, false};
        QuantityOf(lib, v, d.q);
        // enttype 8 gives an element dataset; any other enttype gives a nodal dataset.
        if (v->enttype == 8) {
            d.kind = VDM_FEMAPLIB_ELEM;
        } else {
            d.kind = VDM_FEMAPLIB_NODE;
            const int solution = set->analysis ? set->analysis->kind : 0;
            d.analysis = solution == 2 || solution == 6 ? 2 : 0;
        }
        // A title row whose slot lies beyond its component count gives no dataset.
        if (d.q.slot >= d.q.ncomp)
            continue;
        vdm_FEMAPResult* r = Probe(lib, d);
        if (!r || !Join(lib, r, v, d.q.slot))
            return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
        AddLayer(r, v->layer);
    }
    return 0;
}

// Section word and positions of an element in a layered dataset.
void ElementSection(vdm_FEMAPLib* lib, const vdm_FEMAPResult* r, int e, int* word, int* positions)
{
    // Both tables are indexed by the three AddLayer bits. kCounts[i] is the number of bits set in
    // i, so each flagged layer code gets one position.
    static const int kCodes[8] = {0, 7, 1, 5, 8, 2, 6, 3};
    static const int kCounts[8] = {0, 1, 1, 2, 1, 2, 2, 3};
    int elemclass = 0;
    // Class 2 elements take their word from layerflags, and class 4 elements take maxlayer
    // positions. Any other class keeps word 1 and one position.
    vis_ConnectElemAssoc(lib->connect, 0, 1, &e, &elemclass);
    *word = 1;
    *positions = 1;
    if (elemclass == 2 && r->layerflags != 0) {
        vis_LayPosPack(kCodes[r->layerflags & 7], kCounts[r->layerflags & 7], word);
        *positions = kCounts[r->layerflags & 7];
    } else if (elemclass == 4 && r->maxlayer > 0) {
        *word = r->maxlayer;
        *positions = r->maxlayer;
    }
}

// Layered datasets get per-element section words, a section dataset and their length.
int DefineSections(vdm_FEMAPLib* lib, vdm_Dataset* ds, vdm_FEMAPResult* r)
{
    // Skipped when sections are not needed, when no layer was recorded, or for nodal results.
    if (!lib->sectionsneeded || (r->maxlayer == 0 && r->layerflags == 0) || r->kind == VDM_FEMAPLIB_NODE)
        return 0;
    // Each element's section word goes into lib->elemsections. total sums positions times nodes;
    // for example, an element-node element with 4 nodes and 2 positions adds 8.
    vis_IdTranDef(lib->elemsections, lib->numelems);
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        int word = 1, positions = 1;
        ElementSection(lib, r, e, &word, &positions);
        vis_IdTranSetId(lib->elemsections, e, word);
        int nodes = 1;
        if (r->kind == VDM_FEMAPLIB_ELEMNODE)
            vis_ConnectNumElemNode(lib->connect, e, &nodes);
        total += static_cast<std::int64_t>(positions) * nodes;
    }
    if (const int code = vsy_ObjectError(lib->elemsections))
        return Stop(lib, code, "Result sections");
    // The section dataset's name is written into r->section; ReadResult later takes a non-empty
    // name to mean the dataset is sectioned.
    vdm_LibraryDefElemSect(lib->library, lib->sections, lib->numelems, 0, &lib->numsections, lib->elemsections,
                           r->section, nullptr, nullptr);
    if (const int code = vsy_ObjectError(lib->library))
        return Stop(lib, code, "Result sections");
    vdm_DatasetAddAttValc(ds, "Link.Section", r->section);
    // The length is counted in positions times rows.
    vdm_DatasetSetLength(ds, total * r->rows);
    return 0;
}

// ---------------------------------------------------------------- reading

struct Reader
{
    vdm_FEMAPLib* lib;
    vdm_FEMAPResult* r;
    // out is the caller's buffer. length counts floats and is twice the dataset length for complex
    // pairs.
    float* out;
    std::int64_t length;
    // v is rows, or 2 * rows for pairs. s is 1, or 2 for pairs. part (0 or 1) picks which float of
    // a pair a value lands in.
    int v;    // values per entity position
    int s;    // component step
    int part;
    // Set only for sectioned datasets; when null, ElementExtent computes offsets from the
    // connectivity.
    vis_IdTran* offsets; // sectioned: per element its offset in rows
    // Nonzero means undefined values in a touched range are turned to zero before adding.
    int fill;
};

// Layer position of a vector's layer code in an element's section code.
int LayerPosition(int layer, int code)
{
    // Positive layers are 1-based positions. Codes -3 and -2 pick a position from the element's
    // section code, and every other code gives 0.
    if (layer >= 1)
        return layer - 1;
    if (layer == -3)
        return (code == 3 || code == 5) ? 1 : 0;
    if (layer == -2)
        return code == 8 ? 0 : (code == 2 || code == 6) ? 1 : code == 3 ? 2 : 0;
    return 0;
}

// Where an element's values lie: its first value and its number of positions.
void ElementExtent(Reader& rd, int e, int nodes, std::int64_t* base, int* positions, int* code)
{
    *positions = 1;
    *code = 0;
    // Sectioned: the offset counted in rows is scaled by the component step. The section word is
    // unpacked into the code and the number of positions.
    if (rd.offsets) {
        int offset = 0, word = 0, number = 0;
        vis_IdTranGetId(rd.offsets, e, &offset);
        vis_IdTranGetId(rd.lib->elemsections, e, &word);
        vis_LayPosUnpack(word, code, &number);
        *positions = number > 0 ? number : 1;
        *base = static_cast<std::int64_t>(offset) * rd.s;
        return;
    }
    // Unsectioned: element-node values start at the element's first element-node entry times v,
    // and element values start at (e - 1) times v.
    if (rd.r->kind == VDM_FEMAPLIB_ELEMNODE) {
        std::int64_t start = 0;
        vis_ConnectIndElemNodeLng(rd.lib->connect, e, &start);
        *base = start * rd.v;
    } else {
        *base = static_cast<std::int64_t>(e - 1) * rd.v;
    }
    (void)nodes;
}

void Add(Reader& rd, std::int64_t at, std::int64_t lo, std::int64_t hi, float value)
{
    // Adds rather than stores, so vectors joined into one slot sum. Positions outside [lo, hi) or
    // outside the buffer are dropped.
    if (at < lo || at >= hi || at < 0 || at >= rd.length)
        return;
    rd.out[at] += value;
}

void Defined(Reader& rd, std::int64_t lo, std::int64_t hi)
{
    // Called before the first Add of an entity, so with fill set the sums start from zero instead
    // of the undefined marker.
    if (rd.fill && lo >= 0 && hi <= rd.length && lo < hi)
        vdm_UtilUndefToZerof(rd.out + lo, hi - lo);
}

int ReadVector(Reader& rd, const vdm_FEMAPVector* vec, int slot)
{
    vdm_FEMAPLib* lib = rd.lib;
    vdm_NeuFile* neu = lib->neu;
    // Seeks back to the data lines recorded by ReadOutVectors. A failed seek returns 0: the vector
    // adds no values and reports no error.
    if (vdm_NeuFileSeekLine(neu, vec->position, vec->linecount, 0))
        return 0;
    const int kind = rd.r->kind;
    const int rows = rd.r->rows;
    // Undoes the packing from FirstPass. Example: rows 6 and slot 20 give corner 3 and component
    // 2.
    const int corner = kind == VDM_FEMAPLIB_ELEMNODE ? slot / rows : 0;
    const int comp = kind == VDM_FEMAPLIB_ELEMNODE ? slot % rows : slot;
    // Reads until an id of -1 or a failed read, both of which end the vector without error.
    for (int line = 1;; ++line) {
        int id = 0;
        double value = 0.0;
        if (vdm_NeuFileGetInt(neu, line, 0, &id))
            return 0;
        if (id == -1)
            return 0;
        vdm_NeuFileGetDouble(neu, line, 1, &value);
        const float f = static_cast<float>(value);
        int index = 0;
        // File ids become 1-based indices; ids not in the model give index 0 or less and are
        // skipped.
        vis_IdTranIndex(kind == VDM_FEMAPLIB_NODE ? lib->nodeids : lib->elemids, id, &index);
        if (index <= 0)
            continue;
        if (kind == VDM_FEMAPLIB_NODE) {
            const std::int64_t base = static_cast<std::int64_t>(index - 1) * rd.v;
            Defined(rd, base, base + rd.v);
            Add(rd, base + static_cast<std::int64_t>(comp) * rd.s + rd.part, base, base + rd.v, f);
            continue;
        }
        int n = 1;
        if (kind == VDM_FEMAPLIB_ELEMNODE)
            vis_ConnectNumElemNode(lib->connect, index, &n);
        std::int64_t base = 0;
        int positions = 1, code = 0;
        ElementExtent(rd, index, n, &base, &positions, &code);
        // One position spans n times v floats for element-node results and v floats otherwise. end
        // covers all positions of the element.
        const std::int64_t block = static_cast<std::int64_t>(kind == VDM_FEMAPLIB_ELEMNODE ? n : 1) * rd.v;
        const std::int64_t end = base + block * positions;
        Defined(rd, base, end);
        int q = 0;
        if (kind == VDM_FEMAPLIB_ELEMNODE) {
            int topo = 0;
            vis_ConnectElemAssoc(lib->connect, 37, 1, &index, &topo);
            const vdm_FEMAPTopoRow* row = vdm_FEMAPTopoRowOf(topo);
            // Without a topology row the corner is used directly, and a corner beyond the
            // element's node count is a format error that stops the read.
            if (!row) {
                if (corner >= n) {
                    lib->ierr = SYS_ERROR_FORMAT;
                    vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "Result at node= %d for element= %d", corner + 1, id);
                    return SYS_ERROR_FORMAT;
                }
                q = corner;
            } else {
                // The kit position of the node in the corner's slot; a slot the topology
                // does not use has no place.
                q = corner < VDM_FEMAP_SLOTS ? row->slot[corner] - 1 : -1;
                if (q < 0 || q >= n)
                    continue;
            }
        }
        const int layer = vec->layer;
        const std::int64_t offset = static_cast<std::int64_t>(q) * rd.v + static_cast<std::int64_t>(comp) * rd.s + rd.part;
        // An unsectioned dataset, or a vector with a layer, goes to one position. A sectioned
        // dataset with a layer-0 vector gets the value at every position; for example, 2 positions
        // receive it at p = 0 and p = 1.
        if (!rd.offsets || layer != 0) {
            const int p = LayerPosition(layer, code);
            if (p >= positions)
                continue;
            Add(rd, base + block * p + offset, base, end, f);
        } else {
            for (int p = 0; p < positions; ++p)
                Add(rd, base + block * p + offset, base, end, f);
        }
    }
}

// Non-corner nodes of quadratic elements from their corners.
void FillMidsides(Reader& rd)
{
    vdm_FEMAPLib* lib = rd.lib;
    // Holds 768 doubles; elements whose n times v exceeds that are skipped.
    double values[64 * 12];
    for (int e = 1; e <= lib->numelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
        // Only elements with maxi equal to 3 are filled.
        if (maxi != 3)
            continue;
        vis_ConnectNumElemNode(lib->connect, e, &n);
        if (n <= 0 || static_cast<std::int64_t>(n) * rd.v > 64 * 12)
            continue;
        std::int64_t base = 0;
        int positions = 1, code = 0;
        ElementExtent(rd, e, n, &base, &positions, &code);
        const std::int64_t block = static_cast<std::int64_t>(n) * rd.v;
        int corners = 0, corner[8] = {0};
        vis_ShapeNumCorn(shape, n, &corners);
        // Elements with more than eight corners are skipped, since corner[] holds eight.
        if (corners > 8)
            continue;
        vis_ShapeCorn(shape, maxi, maxj, maxk, corner);
        for (int p = 0; p < positions; ++p) {
            float* at = rd.out + base + block * p;
            // Stops before a position block would pass the end of the buffer.
            if (base + block * (p + 1) > rd.length)
                break;
            // Corners without values (undefined) leave the midsides as they are.
            bool undefined = false;
            for (int c = 0; c < corners && !undefined; ++c)
                for (int k = 0; k < rd.v && !undefined; ++k) {
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, at + static_cast<std::int64_t>(corner[c]) * rd.v + k, sizeof bits);
                    // The all-ones bit pattern is the undefined marker left by the fill.
                    undefined = bits == 0xffffffffu;
                }
            if (undefined)
                continue;
            for (std::int64_t k = 0; k < block; ++k)
                values[k] = at[k];
            // Interpolation runs in doubles, and the results are written back to every value of
            // the block.
            vis_ShapeMidsidedv(shape, maxi, maxj, maxk, rd.v, values);
            for (std::int64_t k = 0; k < block; ++k)
                at[k] = static_cast<float>(values[k]);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- blocks 450 and 451

int vdm_FEMAPLib_ReadOutSets(vdm_FEMAPLib* lib)
{
    // Record layout: id, then the title on line+1, type in field 1 of line+2, value on line+3 and
    // the note count on line+4. The loop ends with 0 when a read fails at the end of the block.
    vdm_NeuFile* neu = lib->neu;
    int line = 1;
    for (;;) {
        int id = 0;
        if (vdm_NeuFileGetInt(neu, line, 0, &id))
            return 0;
        // The set is created before its title is read, so a truncated record still leaves the set
        // in place.
        vdm_FEMAPOutSet* set = OutSet(lib, id);
        if (!set)
            return Stop(lib, SYS_ERROR_MEMORY, "Output set");
        char title[VDM_NEUFILE_TEXT] = "";
        int type = 0, notes = 0;
        double value = 0.0;
        if (vdm_NeuFileGetString(neu, line + 1, title) < 0)
            return 0;
        vsy_StringTrimRight(title);
        vsy_StringCopyN(title, set->title, sizeof set->title);
        if (vdm_NeuFileGetInt(neu, line + 2, 1, &type) || vdm_NeuFileGetDouble(neu, line + 3, 0, &value) ||
            vdm_NeuFileGetInt(neu, line + 4, 0, &notes))
            return 0;
        // May be null; StateName then gives "Time" and SecondPass uses analysis 0.
        set->analysis = vdm_FEMAPAnalysisRowOf(type);
        set->value = static_cast<float>(value);
        line = LineAfter(line, static_cast<std::int64_t>(notes) + 5 + (lib->version >= 11.0 - 1e-9 ? 1 : 0));
        // From 11.2 the lines up to and including an id of -1 are skipped, plus one more line from
        // 11.3.
        if (lib->version >= 11.2 - 1e-9) {
            for (int v = 0; v != -1; ++line)
                if (vdm_NeuFileGetInt(neu, line, 0, &v))
                    return 0;
            if (lib->version >= 11.3 - 1e-9)
                ++line;
        }
    }
}

int vdm_FEMAPLib_ReadOutVectors(vdm_FEMAPLib* lib)
{
    // Record layout: set id and vector id, then the title, 20 component ids on line+3 and line+4,
    // two header lines at h, and data lines ending with id -1.
    vdm_NeuFile* neu = lib->neu;
    int line = 1;
    for (;;) {
        int head[2] = {0, 0};
        if (vdm_NeuFileGetInts(neu, line, 0, 2, head))
            return 0;
        vdm_FEMAPOutSet* set = OutSet(lib, head[0]);
        if (!set)
            return Stop(lib, SYS_ERROR_MEMORY, "Output set");
        char title[VDM_NEUFILE_TEXT];
        // A negative answer is a format error, 0 is a narrow title, and a positive answer is the
        // byte length of a wide title.
        const int answer = vdm_NeuFileGetString(neu, line + 1, title);
        if (answer < 0)
            return Stop(lib, SYS_ERROR_FILE, "Invalid string in blockid= 451");
        vdm_FEMAPVector* v = static_cast<vdm_FEMAPVector*>(vsy_Malloc(sizeof(vdm_FEMAPVector)));
        if (!v)
            return Stop(lib, SYS_ERROR_MEMORY, "Output vector");
        std::memset(v, 0, sizeof *v);
        v->setid = head[0];
        v->id = head[1];
        std::memcpy(v->title, title, sizeof v->title);
        if (answer == 0) {
            vsy_StringTrimRight(v->title);
        } else {
            v->widelength = answer;
            // The first 20 ints of the title are the hash key, and each distinct wide title gets
            // the next number from 1.
            int key[20];
            std::memcpy(key, v->title, sizeof key);
            int number = 0;
            vsy_IntVHashLookup(lib->widetitles, key, &number);
            if (number == 0) {
                number = ++lib->numwidetitles;
                vsy_IntVHashInsert(lib->widetitles, key, number);
            }
            v->quantity = number;
            if (vsy_ObjectError(lib->widetitles)) {
                vsy_Free(v);
                return Stop(lib, SYS_ERROR_MEMORY, "Output vector");
            }
        }
        // A later vector of the same id replaces the earlier one.
        if (vdm_FEMAPVector* old = VectorOf(set, v->id)) {
            vsy_HashTableRemove(set->vectors, v->id);
            vsy_Free(old);
        }
        if (!vdm_FEMAPLib_Keep(set->vectors, v->id, v)) {
            vsy_Free(v);
            return Stop(lib, SYS_ERROR_MEMORY, "Output vector");
        }
        const int h = line + (lib->version >= 10.0 - 1e-9 ? 6 : 5);
        if (vdm_NeuFileGetInts(neu, line + 3, 0, 10, v->comps) || vdm_NeuFileGetInts(neu, line + 4, 0, 10, v->comps + 10) ||
            vdm_NeuFileGetInt(neu, h, 2, &v->header[0]) || vdm_NeuFileGetInt(neu, h, 3, &v->enttype) ||
            vdm_NeuFileGetInt(neu, h + 1, 1, &v->direction) || vdm_NeuFileGetInt(neu, h + 1, 2, &v->header[1]))
            return 0;
        // The place and line count after the headers are what ReadVector seeks back to before it
        // reads the data lines.
        v->position = vdm_NeuFileTell(neu);
        v->linecount = neu->linecount;
        // A narrow title with a row sets the layer; other vectors keep layer 0.
        if (const vdm_FEMAPTitleRow* row = TitleRow(lib, v))
            v->layer = row->layer;
        // Data lines are skipped up to the -1 line; the next record starts on the line after it.
        for (line = h + 2;; ++line) {
            int id = 0;
            if (vdm_NeuFileGetInt(neu, line, 0, &id))
                return 0;
            if (id == -1)
                break;
        }
        ++line;
    }
}

// ---------------------------------------------------------------- result datasets

int vdm_FEMAPLib_DefineResults(vdm_FEMAPLib* lib)
{
    vdm_FEMAPVector** vectors = nullptr;
    int capacity = 0;
    int code = 0;
    // Sets in ascending id.
    int nsets = 0;
    vsy_HashTableCount(lib->outsets, &nsets);
    // At least one element is allocated, so an empty table still gets a valid array.
    vdm_FEMAPOutSet** sets = static_cast<vdm_FEMAPOutSet**>(vsy_MallocArray(nsets > 0 ? nsets : 1, sizeof(void*)));
    if (!sets)
        return Stop(lib, SYS_ERROR_MEMORY, "Output sets");
    int k = 0;
    vsy_HashTableInitIterOrder(lib->outsets);
    for (;;) {
        int id = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->outsets, &id, &value);
        if (!value || k >= nsets)
            break;
        sets[k++] = static_cast<vdm_FEMAPOutSet*>(value);
    }
    // nsets becomes the count actually collected, which may be smaller than the table's count.
    nsets = k;
    for (int s = 0; s < nsets && code == 0; ++s) {
        // Complex modes must be set before either pass, because Probe reads them to pick the mode
        // and the key.
        MarkComplex(sets[s]);
        sets[s]->datasets = vsy_DictionaryBegin();
        if (!sets[s]->datasets)
            code = Stop(lib, SYS_ERROR_MEMORY, "Output sets");
    }
    // FirstPass runs over every set before SecondPass, so combining vectors claim their parts
    // before any part is defined alone.
    for (int pass = 0; pass < 2 && code == 0; ++pass) {
        for (int s = 0; s < nsets && code == 0; ++s) {
            const int n = CollectVectors(sets[s], vectors, capacity);
            if (n < 0) {
                code = Stop(lib, SYS_ERROR_MEMORY, "Output vectors");
                break;
            }
            code = pass == 0 ? FirstPass(lib, sets[s], vectors, n) : SecondPass(lib, sets[s], vectors, n);
        }
    }
    // Sections, then the datasets in ascending set id and key.
    if (code == 0 && lib->complexasone && !lib->companions) {
        lib->companions = vsy_DictionaryBegin();
        if (!lib->companions)
            code = Stop(lib, SYS_ERROR_MEMORY, "Output sets");
    }
    for (int s = 0; s < nsets; ++s) {
        vsy_Dictionary* dict = sets[s]->datasets;
        if (!dict)
            continue;
        // Datasets are taken in key order. After a failure, the remaining ones are ended instead
        // of added.
        vsy_DictionaryInitIterOrder(dict);
        for (;;) {
            const char* key = nullptr;
            void* value = nullptr;
            vsy_DictionaryNextIter(dict, &key, &value);
            if (!key)
                break;
            vdm_Dataset* ds = static_cast<vdm_Dataset*>(value);
            if (code != 0) {
                vdm_DatasetEnd(ds);
                continue;
            }
            void* pointer = nullptr;
            vdm_DatasetGetUserPtr(ds, &pointer);
            code = DefineSections(lib, ds, static_cast<vdm_FEMAPResult*>(pointer));
            if (code != 0) {
                vdm_DatasetEnd(ds);
                continue;
            }
            const std::size_t len = std::strlen(key);
            // Keys ending in 1 (modes 3 and 4) go into companions under the dataset name, ending
            // any earlier one of that name. All others go into the library.
            if (lib->complexasone && len > 0 && key[len - 1] == '1') {
                char name[256];
                vdm_DatasetGetName(ds, name);
                void* old = nullptr;
                vsy_DictionaryLookup(lib->companions, name, &old);
                if (old)
                    vdm_DatasetEnd(static_cast<vdm_Dataset*>(old));
                if (old)
                    vsy_DictionaryRemove(lib->companions, name);
                if (!vdm_FEMAPLib_KeepNamed(lib->companions, name, ds)) {
                    vdm_DatasetEnd(ds);
                    code = Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
                }
                continue;
            }
            vdm_LibraryAddDataset(lib->library, ds);
            if (const int failed = vsy_ObjectError(lib->library)) {
                vdm_DatasetEnd(ds);
                code = Stop(lib, failed, "Result dataset");
            }
        }
        // The dictionary is released and nulled; its datasets are now owned by the library or by
        // companions, or have been ended.
        vsy_DictionaryEnd(dict);
        sets[s]->datasets = nullptr;
    }
    vsy_Free(sets);
    vsy_Free(vectors);
    return code;
}

int vdm_FEMAPLib_ReadResult(vdm_FEMAPLib* lib, vdm_Dataset* dataset, int part, void* data)
{
    void* pointer = nullptr;
    // The user pointer is the result record Probe attached.
    vdm_DatasetGetUserPtr(dataset, &pointer);
    vdm_FEMAPResult* r = static_cast<vdm_FEMAPResult*>(pointer);
    std::int64_t length = 0;
    int datatype = 0, complex = 0;
    vdm_DatasetGetLength(dataset, &length);
    vdm_DatasetGetType(dataset, &datatype);
    vdm_DatasetGetComplex(dataset, &complex);
    // Modes 5 and 6 are the pair layouts Probe defines under complexasone.
    const bool pair = complex == 5 || complex == 6;
    // Complex pairs hold two floats per value, the real (magnitude) part first.
    Reader rd{lib, r, static_cast<float*>(data), pair ? 2 * length : length, r->rows, 1, part, nullptr,
              lib->fillmode};
    if (pair) {
        rd.v = 2 * r->rows;
        rd.s = 2;
    }
    // Only part 0 initialises the buffer; other parts write into whatever the caller passes.
    if (part == 0)
        vdm_UtilFillData(data, length, datatype, lib->fillmode);
    // Sectioned datasets take the linked section, copy its words into lib->elemsections for
    // ElementExtent, and compute per-element row offsets.
    if (r->section[0] && r->kind != VDM_FEMAPLIB_NODE) {
        int linkkind = 0;
        void* object = nullptr;
        vdm_DatasetGetLinkSection(dataset, lib->sections, &linkkind, &object, nullptr, nullptr);
        vis_IdTran* sections = static_cast<vis_IdTran*>(object);
        if (!sections) {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "Section link not found");
            return SYS_ERROR_OPERATION;
        }
        vis_IdTranCopy(lib->elemsections, sections);
        rd.offsets = vis_IdTranBegin();
        // On this path no error is reported and lib->ierr is left unchanged.
        if (!rd.offsets)
            return SYS_ERROR_MEMORY;
        vdm_ElemDataOffsets(sections, nullptr, lib->numelems, r->kind == VDM_FEMAPLIB_ELEMNODE ? 2 : 0, lib->connect,
                            r->rows, rd.offsets);
        if (const int code = vsy_ObjectError(rd.offsets)) {
            vis_IdTranEnd(rd.offsets);
            lib->ierr = code;
            return code;
        }
    }
    int code = 0;
    // The joined vectors are read in the order they were joined, stopping at the first error.
    for (int k = 0; k < r->count && code == 0; ++k)
        code = ReadVector(rd, r->vectors[k], r->slots[k]);
    // Midsides are filled for element-node results when the data is not a pair, when part 1 is
    // read, or when no companions exist.
    if (code == 0 && r->kind == VDM_FEMAPLIB_ELEMNODE && (!pair || part == 1 || !lib->companions))
        FillMidsides(rd);
    if (rd.offsets)
        vis_IdTranEnd(rd.offsets);
    return code;
}

void vdm_FEMAPLib_FreeResults(vdm_FEMAPLib* lib)
{
    // Frees every set with its vectors and any dictionary left, then the companions and the result
    // records. Pointers are nulled and counts zeroed, so a second call finds nothing to free.
    if (lib->outsets) {
        vsy_HashTableInitIter(lib->outsets);
        for (;;) {
            int id = 0;
            void* value = nullptr;
            vsy_HashTableNextIter(lib->outsets, &id, &value);
            if (!value)
                break;
            vdm_FEMAPOutSet* set = static_cast<vdm_FEMAPOutSet*>(value);
            vsy_HashTableForEach(set->vectors, vsy_Free);
            vsy_HashTableEnd(set->vectors);
            if (set->datasets)
                vsy_DictionaryEnd(set->datasets);
            vsy_Free(set);
        }
        vsy_HashTableEnd(lib->outsets);
        lib->outsets = nullptr;
    }
    if (lib->companions) {
        vsy_DictionaryForEach(lib->companions, [](void* ds) { vdm_DatasetEnd(static_cast<vdm_Dataset*>(ds)); });
        vsy_DictionaryEnd(lib->companions);
        lib->companions = nullptr;
    }
    for (int k = 0; k < lib->numresults; ++k) {
        vsy_Free(lib->results[k]->vectors);
        vsy_Free(lib->results[k]->slots);
        vsy_Free(lib->results[k]);
    }
    vsy_Free(lib->results);
    lib->results = nullptr;
    lib->numresults = lib->capresults = 0;
}
