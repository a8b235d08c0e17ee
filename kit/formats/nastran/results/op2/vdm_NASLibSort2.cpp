// The history and special result tables of OUTPUT2 files (SORT2 tables, random response
// functions, modal and panel contributions, load-factor and acoustic power histories): their
// scanners at the open and the readers of the kinds no other reader serves.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScanSpecial.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSort2.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

// Element classes of the kit with sides (shells) and stress points (beams).
enum { kShellClass = 2, kBeamClass = 4 };

// Link kinds of the abscissa histories: time, frequency, load factor, eigenvalue, complex
// eigenvalue, arc length.
int TimeSlot(int linkkind)
{
    // Returns the link kind unchanged for the six kinds that have an abscissa dictionary in the
    // history store (1, 2, 3, 4, 7, 8) and 0 for any other. DefAbscissa then defines nothing for
    // such a kind, and TakeStep numbers the steps by their first word. For example, 5 (complex
    // eigenvalues of the contribution tables) gives 0.
    switch (linkkind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
        return linkkind;
    default:
        return 0;
    }
}

// Makes the scan's history store on first use and returns the same store on every later call. It
// returns null without a scan, or when any allocation fails; callers then pass over the table.
vdm_NASHist* HistOf(vdm_NASLib* lib)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan)
        return nullptr;
    if (!scan->hist) {
        auto* h = static_cast<vdm_NASHist*>(vsy_Malloc(sizeof(vdm_NASHist)));
        if (!h)
            return nullptr;
        // Zeroing leaves every dictionary and type-list pointer null and every counter 0, so
        // vdm_NASHistEnd's null checks skip whatever was not made yet.
        std::memset(h, 0, sizeof *h);
        h->steps = vsy_DictionaryBegin();
        h->comps = vsy_DictionaryBegin();
        // The time dictionaries are indexed directly by link kind, so only slots 1, 2, 3, 4, 7 and
        // 8 get one; the other slots stay null.
        for (int k : {1, 2, 3, 4, 7, 8})
            h->times[k] = vsy_DictionaryBegin();
        scan->hist = h;
        // If any dictionary is missing, the partial store is torn down and detached again, so a
        // later call starts afresh.
        if (!h->steps || !h->comps || !h->times[1] || !h->times[2] || !h->times[3] || !h->times[4] ||
            !h->times[7] || !h->times[8]) {
            vdm_NASHistEnd(h);
            scan->hist = nullptr;
            return nullptr;
        }
    }
    return scan->hist;
}

// The element type lists of the SORT2 stress and force tables, sized by the elements.
int* TypeList(vdm_NASLib* lib, vdm_NASHist* h, bool force)
{
    // A reference to the chosen member, so the allocation below is stored straight into the store.
    int*& list = force ? h->forcetypes : h->stresstypes;
    // The two lists share one size, numtypes. When the model's element count no longer matches it,
    // both lists are dropped together and rebuilt at the new size.
    if (!list || h->numtypes != lib->numelems) {
        vsy_Free(h->forcetypes);
        vsy_Free(h->stresstypes);
        h->forcetypes = h->stresstypes = nullptr;
        h->numtypes = lib->numelems;
    }
    if (!list) {
        // One int per element index from 1 (slot 0 unused), zeroed so that an element no SORT2
        // table typed reads as type 0.
        list = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
        if (list)
            std::memset(list, 0, (static_cast<std::size_t>(lib->numelems) + 1) * sizeof(int));
    }
    return list;
}

// Skips data parts until the block ends (status 2) or a read fails. Scanners use it to pass over a
// table they cannot scan.
void SkipTable(vdm_NASLib* lib)
{
    for (;;) {
        int status = 0, err = 0;
        vdm_NASLib_SkipPart(lib, &status, &err);
        if (err || status == 2)
            return;
    }
}

// The entries of one data part, numwde words each, as integers and floats.
struct Entries
{
    // i and f hold the same entry words, read as integers and as floats; i[k] and f[k] are one
    // word.
    int* i = nullptr;
    float* f = nullptr;
    // room is the capacity of both buffers; n is the current entry length, which Next reads.
    int room = 0;
    int n = 0;

    ~Entries()
    {
        vsy_Free(i);
        vsy_Free(f);
    }
    // Room for entries of w words; false for an unusable entry length or no memory.
    bool Prepare(int w)
    {
        // n is set before the checks, so a refused length still records the IDENT's word count. An
        // entry length outside 1 to VDM_NASLIBIO_CAPACITY is refused.
        n = w;
        if (w <= 0 || w > VDM_NASLIBIO_CAPACITY)
            return false;
        // The buffers only grow: a shorter entry reuses them.
        if (w <= room)
            return true;
        vsy_Free(i);
        vsy_Free(f);
        i = static_cast<int*>(vsy_MallocArray(w, sizeof(int)));
        f = static_cast<float*>(vsy_MallocArray(w, sizeof(float)));
        // Both buffers are needed. If either allocation fails, room becomes 0 and the next Prepare
        // tries again.
        room = i && f ? w : 0;
        return room != 0;
    }
    // The next whole entry: 1 read, 0 the part ended (status says how), -1 error.
    int Next(vdm_NASLib* lib, int* status)
    {
        int nread = 0, err = 0;
        // Reads n words as integers. The same n words are then fetched as floats, so both views of
        // the entry are filled.
        vdm_NASLibioRead(lib->io, i, n, 0, &nread, status, &err);
        if (err)
            return -1;
        // A short read means the part ended before a whole entry. Its words are not passed on.
        if (nread < n)
            return 0;
        vdm_NASLibioGetValuesf(lib->io, 0, n, f);
        return 1;
    }
};

// Reads (or skips) the rest of a data part, calling take(entries, number) for each whole
// entry; the number of whole entries, -1 on a read error, -2 at the end of the block.
template <class Take> int EachEntry(vdm_NASLib* lib, const vdm_NASIdent& id, Entries& e, Take take)
{
    // An unusable entry length skips the whole part. It still reports -1 on a read error and -2 at
    // the block end, else 0 entries.
    int status = 0, err = 0;
    if (!e.Prepare(id.numwde)) {
        vdm_NASLib_SkipPart(lib, &status, &err);
        return err ? -1 : status == 2 ? -2 : 0;
    }
    int count = 0;
    for (;;) {
        // The entry number passed to take counts from 0 within the part, so number 0 is the part's
        // first entry.
        const int r = e.Next(lib, &status);
        if (r < 0)
            return -1;
        if (r == 1)
            take(e, count++);
        // At the block end it returns -2 even after entries were taken. Callers then keep the
        // count they had from earlier parts.
        if (status == 2)
            return -2;
        // Any other nonzero status ends the part, and so does a short entry. The whole entries
        // taken are the count.
        if (status != 0 || r == 0)
            return count;
    }
}


// Adds a component only when the name is known (index 0 or above) and room is left, so *ncomp
// never exceeds room.
void AddComp(int* comps, int* ncomp, int room, const char* name)
{
    int c = -1;
    vis_CompFind(name, &c);
    if (c >= 0 && *ncomp < room)
        comps[(*ncomp)++] = c;
}

// Returns -1 for a result type name the kit does not know.
int RType(const char* name)
{
    int r = -1;
    vis_RTypeFind(name, &r);
    return r;
}

// The step and abscissa histories of the working vectors (the abscissa none, empty name,
// for a link kind without one).
void DefSteps(vdm_NASLib* lib, vsy_IntVec* steps, char* name)
{
    // The name is emptied first, so without a history store it stays "" and SetLinkAttributes
    // leaves out "Link.Step".
    name[0] = '\0';
    vdm_NASHist* h = HistOf(lib);
    if (h)
        vdm_LibraryDefHistStep(lib->library, h->steps, &h->stepcount, steps, name);
}

void DefAbscissa(vdm_NASLib* lib, int linkkind, vsy_DblVec* times, char* name)
{
    name[0] = '\0';
    vdm_NASHist* h = HistOf(lib);
    // A link kind without a slot defines nothing and leaves the name empty.
    const int slot = TimeSlot(linkkind);
    // Real and complex eigenvalue histories are numbered together: they share a name.
    if (h && slot)
        vdm_LibraryDefHistTime(lib->library, h->times[slot], linkkind, &h->timecount[slot == 7 ? 4 : slot], times,
                               name);
}

// The index dataset of an entity list (location 1 nodes, 4 elements, 14 modes, 15 panels).
void DefIndex(vdm_NASLib* lib, int location, vis_IdTran* ids, char* name)
{
    // An emptied name means a failed definition adds no "Link.Index".
    name[0] = '\0';
    // Modes and panels have no entity type of their own in a translation.
    if (location == 1 || location == 4)
        vis_IdTranSetEntType(ids, location, 0);
    // Each location has its own counter in the scan, so node, element, mode and panel index lists
    // are numbered separately.
    vdm_LibraryDefIndx(lib->library, lib->scan->indexes, location, &lib->scan->indexcount[location], ids, name);
}

// "Link.Index", "Link.Step" and the abscissa link of the link kind.
void SetLinkAttributes(vdm_Dataset* ds, int linkkind, const char* index, const char* step, const char* abscissa)
{
    // Null or empty names add no attribute, so callers may pass nullptr for the index and step
    // links.
    if (index && index[0])
        vdm_DatasetAddAttValc(ds, "Link.Index", index);
    if (step && step[0])
        vdm_DatasetAddAttValc(ds, "Link.Step", step);
    const char* link = nullptr;
    switch (linkkind) {
    case 1: link = "Link.Time"; break;
    case 2: link = "Link.Frequency"; break;
    case 3: link = "Link.LoadFactor"; break;
    // Real and complex eigenvalue abscissae both link as "Link.Eigenvalue". Link kind 5 and the
    // unknown kinds add no abscissa link.
    case 4:
    case 7: link = "Link.Eigenvalue"; break;
    case 8: link = "Link.ArcLength"; break;
    default: break;
    }
    if (link && abscissa && abscissa[0])
        vdm_DatasetAddAttValc(ds, link, abscissa);
}

// The random output qualifier of a random type 1 to 5.
void AddRandomComp(int random, int* comps, int* ncomp, int room)
{
    // Indexed by the random type itself; slot 0 is never used, since only 1 to 5 reach the lookup.
    static const char* const names[6] = {"", "PSD", "ATO", "RMS", "NOZ", "CRM"};
    if (random >= 1 && random <= 5)
        AddComp(comps, ncomp, room, names[random]);
}

// What the history datasets of one group share.
struct Group
{
    // Locators of the group's datasets start reading here.
    std::int64_t position = 0; // its first IDENT record
    int parts = 0;             // its data parts
    // Taken from the entries of the table's first data part. The random scanner uses its own
    // first-part count.
    int steps = 0;             // steps of each entity
    int subcase = 0;
    // Word 2 of the approach row, passed to the result definitions as the state kind.
    int statekind = 0;
    // Chosen by StepLink from the approach row's value kind. SetLinkAttributes turns it into the
    // abscissa link.
    int linkkind = 0;
    // The number of entities listed in the group's index list, which is the entity count of each
    // dataset.
    int entities = 0;
    std::int64_t elemnodes = 0;      // element nodes of its elements
    std::int64_t sectelems = 0;      // sections of its elements
    std::int64_t sectnodes = 0;      // sections times nodes
    // The index, step, abscissa, component, section and layer dataset names the group's datasets
    // link to. "" means no link.
    char index[256] = "";
    char step[256] = "";
    char abscissa[256] = "";
    char comp[256] = "";
    char sect[256] = "";
    char lays[256] = "";       // the ply layers of its sections ("" none)
    vdm_NASTitles titles{};
    // Eight characters and a terminator, filled by vdm_NASLib_SourceName.
    char source[9] = "";
};

// Builds a locator for one dataset of a group. It starts at the group's first IDENT, with its part
// and step counts, so the reader can walk exactly those parts. indexflag is set when the group has
// an index list. The locator may be null when it cannot be made; callers still pass it to
// vdm_NASLib_AddDataset.
vdm_NASLoc* HistLoc(const Group& g, int kind, int section, int curvature, int start, int count, int form,
                    int resultkind)
{
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (!loc)
        return nullptr;
    vdm_NASLocDef(loc, g.position, kind, section, curvature, start, count, form);
    loc->resultkind = resultkind;
    loc->parts = g.parts;
    loc->steps = g.steps;
    loc->indexflag = g.index[0] ? 1 : 0;
    return loc;
}

// One element or element-node history dataset of a descriptor (and its second complex part).
// elemnode 0: one value set per element and step; 2: per element node and step.
void DefElemHist(vdm_NASLib* lib, const Group& g, const vdm_NASClass& cls, const vdm_NASDesc& d, int kind,
                 int section, int elemnode, int straintype)
{
    // comps holds at most 16 components; AddComp stops at that room.
    int rtype = -1, ncomp = 0, comps[16];
    vdm_NASLib_ResultKind(0, d.kind, &rtype, &ncomp, comps);
    // No dataset is made without a known result type, an entity or a step.
    if (rtype < 0 || g.entities <= 0 || g.steps <= 0)
        return;
    AddRandomComp(cls.random, comps, &ncomp, 16);
    for (int k = 0; k < d.nextra; ++k)
        AddComp(comps, &ncomp, 16, d.extra[k]);
    // Section -4 (per-section values) is only kept when the group defined a section dataset;
    // otherwise the values are unsectioned (section 0).
    const bool sectioned = section == -4 && g.sect[0];
    if (section == -4 && !sectioned)
        section = 0;
    // p is the complex part: 1 or 2 means a pair of datasets. Descriptor kind 62 is always real.
    // With vonmises 2, so are kinds 2, 63, 64 and 65.
    int p = cls.complex;
    if (d.kind == 62 || (cls.vonmises == 2 && (d.kind == 2 || d.kind == 63 || d.kind == 64 || d.kind == 65)))
        p = 0;
    // Element-node datasets span the group's element nodes; element datasets span its elements.
    // Per-section counts apply only when sectioned.
    const std::int64_t total = elemnode ? g.elemnodes : g.entities;
    const std::int64_t sects = elemnode ? g.sectnodes : g.sectelems;
    auto define = [&](int complexarg, int variant, vdm_Dataset** ds) {
        if (elemnode)
            vdm_ResultDefElemNodeSec(g.steps, rtype, ncomp, comps, "", 0, complexarg, g.statekind, 0,
                                     section == -4 ? -4 : section, static_cast<std::int64_t>(d.count) * total * g.steps,
                                     d.count, g.entities, g.subcase, 0, variant, ds);
        else
            vdm_ResultDefElemSec(g.steps, rtype, ncomp, comps, "", 0, complexarg, g.statekind, 0, section, d.count,
                                 g.entities, g.subcase, 0, variant, ds);
    };
    // Finishes one part. It sets the locator's reading fields, registers the dataset and sets link
    // and title attributes. A sectioned dataset's length is recalculated from the section count.
    // Example: sectnodes 40, d.count 6 and 5 steps give 1200.
    auto finish = [&](vdm_Dataset* ds, int form, int part, int link) {
        vdm_NASLoc* loc = HistLoc(g, kind, section, cls.curvature, d.start, d.count, form, d.kind);
        if (loc) {
            loc->random = cls.random;
            loc->vonmises = cls.vonmises;
            loc->elemloc = elemnode ? 0 : 1;
            loc->selector = d.selector;
        }
        vdm_NASLib_AddDataset(lib, loc, ds);
        SetLinkAttributes(ds, g.linkkind, g.index, g.step, g.abscissa);
        vdm_NASLib_SetDatasetAttributes(ds, g.titles.title, g.titles.subtitle, g.titles.label, part, link,
                                        straintype, g.source);
        if (sectioned) {
            vdm_DatasetAddAttValc(ds, "Link.Section", g.sect);
            if (g.lays[0])
                vdm_DatasetAddAttValc(ds, "Link.Layers", g.lays);
            vdm_DatasetSetLength(ds, sects * d.count * g.steps);
        }
    };
    vdm_Dataset* ds = nullptr;
    // The first part is defined with complex argument 0 and variant 0. UniqueName reports the
    // variant number the second part then reuses.
    define(0, 0, &ds);
    if (!ds)
        return;
    int variantno = 0;
    vdm_NASLib_UniqueName(lib, ds, &variantno);
    // The first part carries the link flag only when a second part follows it.
    finish(ds, cls.complex, p, p == 1 || p == 2 ? 1 : 0);
    // Only the first part gets the component link.
    if (g.comp[0])
        vdm_DatasetAddAttValc(ds, "Link.Component", g.comp);
    // Only complex parts 1 and 2 get a second dataset, of part p + 2 (3 or 4).
    if (p != 1 && p != 2)
        return;
    vdm_Dataset* ds2 = nullptr;
    define(p + 2, variantno, &ds2);
    if (ds2)
        finish(ds2, p + 2, p + 2, 0);
}

// One node history dataset of a descriptor (and its second complex part).
void DefNodeHist(vdm_NASLib* lib, const Group& g, const vdm_NASDesc& d, int kind, int form, int random, bool cid)
{
    // comps holds at most 16 components, as in DefElemHist.
    int rtype = -1, ncomp = 0, comps[16];
    vdm_NASLib_ResultKind(1, d.kind, &rtype, &ncomp, comps);
    if (rtype < 0 || g.entities <= 0 || g.steps <= 0)
        return;
    AddRandomComp(random, comps, &ncomp, 16);
    // Forms 5 and 6 are passed to the definition as they are. Every other form defines the first
    // part with form 0.
    const bool both = form == 5 || form == 6;
    // The coordinate-system link applies only with node systems and more than one value per node.
    const int syslink = cid && d.count > 1 ? 1 : 0;
    auto finish = [&](vdm_Dataset* ds, int f, int part, int link) {
        vdm_NASLoc* loc = HistLoc(g, kind, 0, 0, 1, d.count, f, d.kind);
        vdm_NASLib_AddDataset(lib, loc, ds);
        SetLinkAttributes(ds, g.linkkind, g.index, g.step, g.abscissa);
        vdm_NASLib_SetDatasetAttributes(ds, g.titles.title, g.titles.subtitle, g.titles.label, part, link, 0,
                                        g.source);
    };
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNodeSec(g.steps, rtype, ncomp, comps, "", 0, both ? form : 0, g.statekind, syslink, d.count,
                         g.entities, g.subcase, 0, 0, &ds);
    if (!ds)
        return;
    int variantno = 0;
    vdm_NASLib_UniqueName(lib, ds, &variantno);
    // As for elements, the link flag marks a first part that a second part (form + 2) follows.
    finish(ds, form, form, form == 1 || form == 2 ? 1 : 0);
    if (g.comp[0])
        vdm_DatasetAddAttValc(ds, "Link.Component", g.comp);
    if (form != 1 && form != 2)
        return;
    vdm_Dataset* ds2 = nullptr;
    vdm_ResultDefNodeSec(g.steps, rtype, ncomp, comps, "", 0, form + 2, g.statekind, syslink, d.count, g.entities,
                         g.subcase, 0, variantno, &ds2);
    if (ds2)
        finish(ds2, form + 2, form + 2, 0);
}

// The working vectors and lists of one scan (made at its start, freed at its end).
struct Work
{
    // The step, abscissa and eigenvalue vectors start with 1000, 1000 and 100 places.
    vsy_IntVec* steps = vsy_IntVecBegin();
    vsy_DblVec* times = vsy_DblVecBegin();
    // Complex-mode steps: the eigenvalue pairs the complex-eigenvalue store gives the modes
    // the entries name, while it knows every one.
    vsy_DblVec* eigen = vsy_DblVecBegin();
    // Starts true for each table. TakeStep clears it on the first step whose complex eigenvalue is
    // not known.
    bool alleigen = true;
    vis_IdTran* ids = vis_IdTranBegin();
    // One int per entity index from 1. A slot holding the current group's stamp means the entity
    // is already in the group's list, so lists need no clearing between groups.
    int* marks = nullptr; // entity -> the group that took it
    // Stays 0 when marks could not be allocated, and ok() is false then.
    int nmarks = 0;

    Work(int n)
    {
        if (steps)
            vsy_IntVecDef(steps, 1000);
        if (times)
            vsy_DblVecDef(times, 1000);
        if (eigen)
            vsy_DblVecDef(eigen, 100);
        marks = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
        if (marks) {
            std::memset(marks, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
            nmarks = n;
        }
    }
    ~Work()
    {
        if (steps)
            vsy_IntVecEnd(steps);
        if (times)
            vsy_DblVecEnd(times);
        if (eigen)
            vsy_DblVecEnd(eigen);
        if (ids)
            vis_IdTranEnd(ids);
        vsy_Free(marks);
    }
    bool ok() const { return steps && times && eigen && ids && marks; }
    // Empties the step vectors and re-arms alleigen before a table's first data part is read.
    void ClearSteps()
    {
        vsy_IntVecClear(steps);
        vsy_DblVecClear(times);
        vsy_DblVecClear(eigen);
        alleigen = true;
    }
};

// An index list that names entities 1 .. n in order says nothing the dataset does not.
bool Identity(vis_IdTran* ids, int n, int total)
{
    // True only when the list has exactly as many entries as the model and entry i is i. Example:
    // 3 nodes listed 1, 2, 3 in a 3-node model give true, and the node history then gets no
    // "Link.Index".
    if (n != total)
        return false;
    for (int i = 1; i <= n; ++i) {
        int id = 0;
        vis_IdTranGetId(ids, i, &id);
        if (id != i)
            return false;
    }
    return true;
}

// Turns an element id into the model's element index, 0 when there is none. Element type 280 is
// looked up in the second id translation when the model has one.
int ElemIndex(vdm_NASLib* lib, int id, int type)
{
    int e = 0;
    if (id <= 0)
        return 0;
    if (type == 280 && lib->elemids2)
        vis_IdTranIndex(lib->elemids2, id, &e);
    else
        vis_IdTranIndex(lib->elemids, id, &e);
    return e >= 1 && e <= lib->numelems ? e : 0;
}

int NodeIndex(vdm_NASLib* lib, int id)
{
    int n = 0;
    if (id > 0)
        vis_IdTranIndex(lib->nodeids, id, &n);
    return n >= 1 && n <= lib->numnodes ? n : 0;
}

// Never below 1, so an element without connectivity still reserves one value slot.
int ElemNodes(vdm_NASLib* lib, int elem)
{
    int nodes = 0;
    vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
    return nodes > 0 ? nodes : 1;
}

// The steps of a table's first data part: each entry is a step; with a value kind its first
// word is the abscissa and the step its position, without one the first word is the step.
// A complex-mode entry's first word is also looked up as a mode number in the
// complex-eigenvalue store of the eigenvalue tables.
void TakeStep(vdm_NASLib* lib, Work& w, int valuekind, const Entries& e, int number)
{
    // Load cases and node numbers are no abscissa: such steps are numbered by their word.
    if (TimeSlot(valuekind) != 0) {
        // With an abscissa the step is the entry's position from 1, and its first word read as
        // float is the abscissa value.
        vsy_IntVecAppend(w.steps, number + 1);
        vsy_DblVecAppend(w.times, e.f[0]);
        double eigenvalue[2];
        // The first word, read as integer, is taken as the mode number. After the first failed
        // lookup no more lookups are made, and the eigenvalue list is not used.
        if (valuekind == 7 && w.alleigen && vdm_NASLib_ComplexEigen(lib, e.i[0], eigenvalue)) {
            vsy_DblVecAppend(w.eigen, eigenvalue[0]);
            vsy_DblVecAppend(w.eigen, eigenvalue[1]);
        } else {
            w.alleigen = false;
        }
    } else {
        // Without an abscissa the integer first word itself is the step number.
        vsy_IntVecAppend(w.steps, e.i[0]);
    }
}

// Declared ahead because StepLink uses it before its definition below.
int Count(vsy_IntVec* v);

// The abscissa of a history's steps by the approach row's value kind. The steps of complex
// modes whose eigenvalues the eigenvalue tables gave, every one, are those complex
// eigenvalues; otherwise an entry's one word a step is recorded as a (real) eigenvalue.
int StepLink(const Work& w, int valuekind)
{
    // Complex modes link as complex eigenvalues only when the eigenvalue list holds exactly two
    // values per step. Example: 3 steps with 6 values give 7; a missing eigenvalue clears alleigen
    // and gives 4.
    if (valuekind != 7)
        return valuekind;
    int m = 0;
    vsy_DblVecMaxIndex(w.eigen, &m);
    // The number of values held, counted like Count: 0 when the vector is empty.
    const int pairs = m < w.eigen->first ? 0 : m - w.eigen->first + 1;
    const int steps = Count(w.steps);
    return w.alleigen && steps > 0 && pairs == 2 * steps ? 7 : 4;
}

vsy_DblVec* StepValues(const Work& w, int linkkind)
{
    // Complex-eigenvalue histories take the eigenvalue pairs; all others take the first-word
    // abscissae.
    return linkkind == 7 ? w.eigen : w.times;
}

int Count(vsy_IntVec* v)
{
    // The number of values from the vector's first index to its highest, 0 when the highest lies
    // below the first.
    int m = 0;
    vsy_IntVecMaxIndex(v, &m);
    return m < v->first ? 0 : m - v->first + 1;
}

} // namespace

void vdm_NASHistEnd(vdm_NASHist* hist)
{
    if (!hist)
        return;
    // The steps and comps dictionaries hold integer vectors; each is ended before its dictionary.
    for (vsy_Dictionary* dict : {hist->steps, hist->comps}) {
        if (!dict)
            continue;
        vsy_DictionaryForEach(dict, [](void* p) { vsy_IntVecEnd(static_cast<vsy_IntVec*>(p)); });
        vsy_DictionaryEnd(dict);
    }
    // The time dictionaries hold double vectors; unmade slots are null and are skipped.
    for (vsy_Dictionary* dict : hist->times) {
        if (!dict)
            continue;
        vsy_DictionaryForEach(dict, [](void* p) { vsy_DblVecEnd(static_cast<vsy_DblVec*>(p)); });
        vsy_DictionaryEnd(dict);
    }
    vsy_Free(hist->stresstypes);
    vsy_Free(hist->forcetypes);
    vsy_Free(hist);
}

// ------------------------------------------------------------------ SORT2 element tables

void vdm_NASLib_ScanElemHist(vdm_NASLib* lib, const char* name, int tablekind, int family)
{
    vdm_NASScan* scan = lib->scan;
    vdm_NASLibio* io = lib->io;
    // Without a history store or model elements the whole table is passed over.
    vdm_NASHist* h = scan ? HistOf(lib) : nullptr;
    if (!h || lib->numelems <= 0) {
        SkipTable(lib);
        return;
    }
    // The first IDENT is read only to route and classify. The group loop rereads it from start.
    const std::int64_t start = vdm_NASLibioTell(io);
    vdm_NASIdent first;
    int status = 0, err = 0;
    vdm_NASLib_ReadIdent(lib, &first, &status, &err);
    if (err || status == 2)
        return;
    {
        vdm_NASTitles t0;
        vdm_NASLib_GetTitles(lib, &t0);
        vdm_NASLib* other = nullptr;
        // Route 1 hands the whole table to another library, rewound to its start. Route 2 passes
        // it over. Any other route scans it here.
        const int route = vdm_NASLib_SuperElemTarget(lib, t0.rawsubtitle, &other);
        if (route == 1) {
            vdm_NASLibioSeek(io, start);
            vdm_NASLib_ScanElemHist(other, name, tablekind, family);
            return;
        }
        if (route == 2) {
            SkipTable(lib);
            return;
        }
    }
    // Counted only once the table stays in this library.
    ++scan->tableno;
    vdm_NASClass cls;
    // Table kind 17 is classified as a balance table, all others as element tables of the family.
    if (tablekind == 17)
        vdm_NASLib_ClassifyBalance(lib, &first, &cls);
    else
        vdm_NASLib_ClassifyElem(lib, name, &first, family, &cls);
    vdm_NASLibioSeek(io, start);
    // kind is the class's kind code less 7, or 0 without a code. Kind 0 defines no datasets,
    // though the parts are still read.
    const int kind = cls.kindcode != 0 ? cls.kindcode - 7 : 0;
    // Kind -11 keeps the force type list and kinds -10 and -15 the stress type list, for the
    // random response scanner.
    int* forcetypes = kind == -11 ? TypeList(lib, h, true) : nullptr;
    int* stresstypes = kind == -10 || kind == -15 ? TypeList(lib, h, false) : nullptr;
    Work w(lib->numelems);
    if (!w.ok()) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // Composite plies: per element index its layout code and ply count (the data parts of
    // the element in the group); each ply's layer word goes to the scan's ply layers.
    int* plycodes = nullptr;
    int* plycounts = nullptr;
    // For kind -15 the per-element ply layout codes and ply counts are kept. The scan's ply layer
    // vector is made once and kept for later tables.
    if (kind == -15) {
        plycodes = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
        plycounts = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(int)));
        if (!scan->plylayers)
            scan->plylayers = vsy_CVectBegin();
        if (!plycodes || !plycounts || !scan->plylayers) {
            vsy_Free(plycodes);
            vsy_Free(plycounts);
            lib->ierr = SYS_ERROR_MEMORY;
            return;
        }
    }
    Entries entries;
    Group g;
    vdm_NASLib_SourceName(name, g.source);
    vdm_NASClass gcls = cls;
    // open marks a group being collected. firstpart is true until the table's first data part has
    // given the steps.
    bool open = false, firstpart = true, interlaminar = false, pressure = false;
    // stamp tags each group in Work::marks; count is the group's number of listed elements.
    int stamp = 0, count = 0, section = 0, fluids = 0, structurals = 0, plycode = 0, row[5] = {0, 0, 0, 0, 0};

    // Ends the open group. Nothing is defined when it is empty or kind is 0. The fluid rule works
    // on a copy of the group's class. Plies are packed before the element index list is defined.
    // The index, steps and abscissa are defined before the sections, and all of these before the
    // descriptors.
    auto close = [&]() {
        if (!open)
            return;
        open = false;
        if (count <= 0 || kind == 0)
            return;
        vdm_NASClass dcls = gcls;
        vdm_NASLib_FluidRule(lib, &dcls, fluids, structurals, pressure);
        g.sect[0] = g.lays[0] = '\0';
        if (kind == -15) {
            if (interlaminar)
                vdm_NASLib_AddInterlaminar(lib, &dcls);
            // A failed ply packing sets the memory error and defines no dataset for the group.
            if (!vdm_NASLib_PackPlies(lib, w.ids, count, plycodes, plycounts)) {
                lib->ierr = SYS_ERROR_MEMORY;
                return;
            }
        }
        g.entities = count;
        // A group always reports at least one data part to its locators.
        g.parts = g.parts > 0 ? g.parts : 1;
        DefIndex(lib, 4, w.ids, g.index);
        DefSteps(lib, w.steps, g.step);
        g.linkkind = StepLink(w, row[2]);
        DefAbscissa(lib, g.linkkind, StepValues(w, g.linkkind), g.abscissa);
        g.sectelems = g.sectnodes = 0;
        // Sections per element come from the scan's packed section words, at least 1 each.
        // Example: 2 elements with 3 and 1 sections and 4 nodes each give sectelems 4 and
        // sectnodes 16.
        if (section == -4) {
            for (int i = 1; i <= count; ++i) {
                int e = 0, packed = 0, code = 0, nsec = 1;
                vis_IdTranGetId(w.ids, i, &e);
                vis_IdTranGetId(scan->sectpack, e, &packed);
                vis_LayPosUnpack(packed, &code, &nsec);
                if (nsec < 1)
                    nsec = 1;
                g.sectelems += nsec;
                g.sectnodes += static_cast<std::int64_t>(nsec) * ElemNodes(lib, e);
            }
            // Ply tables define ply section and layer datasets. Other tables define the element
            // section dataset.
            if (kind == -15)
                vdm_NASLib_DefPlyDatasets(lib, g.sect, g.lays);
            else
                vdm_LibraryDefElemSect(lib->library, scan->sections, lib->numelems, lib->domain, &scan->sectcount,
                                       scan->sectpack, g.sect, nullptr, nullptr);
        }
        // Strain type 2 marks strain results: type "E" with 6 values, or "SEK".
        const int rE = RType("E"), rSEK = RType("SEK");
        for (int i = 0; i < dcls.ndesc; ++i) {
            const vdm_NASDesc& d = dcls.desc[i];
            int rtype = -1, nq = 0, q[3];
            vdm_NASLib_ResultKind(0, d.kind, &rtype, &nq, q);
            const int straintype = (rtype == rE && d.count == 6) || rtype == rSEK ? 2 : 0;
            // Kind -11 makes element datasets for descriptor kinds 60 to 62 and element-node
            // datasets otherwise. Kinds -10 and -15 section 1- and 6-value descriptors but not
            // 8-value ones. Kind -13 uses elements. Other kinds keep only 8-value descriptors.
            switch (kind) {
            case -11:
                DefElemHist(lib, g, dcls, d, kind, 0, d.kind >= 60 && d.kind <= 62 ? 0 : 2, straintype);
                break;
            case -10:
            case -15:
                if (d.count == 1 || d.count == 6)
                    DefElemHist(lib, g, dcls, d, kind, section, 2, straintype);
                else if (d.count == 8)
                    DefElemHist(lib, g, dcls, d, kind, 0, 2, straintype);
                break;
            case -13:
                DefElemHist(lib, g, dcls, d, kind, 0, 0, straintype);
                break;
            case -12:
                // The balance rows of a SORT2 table have no reader that fills them: only the
                // element contributions are histories.
                if (d.kind == 10 || d.kind == 31)
                    DefElemHist(lib, g, dcls, d, kind, 0, 2, 0);
                break;
            default:
                if (d.count == 8)
                    DefElemHist(lib, g, dcls, d, kind, 0, 2, straintype);
                break;
            }
        }
    };

    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(io);
        vdm_NASIdent id;
        // Each loop pass reads one IDENT and its data part. An error or the block end ends the
        // table.
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        const int subcase = id.w[4];
        // A new subcase (w[4]) ends the group.
        if (open && subcase != g.subcase)
            close();
        // Opening a group resets its list, counts and position and reclassifies its first IDENT.
        // Balance tables keep the first record's class. The approach row gives the state kind and
        // the model's solution values.
        if (!open) {
            open = true;
            ++stamp;
            count = 0;
            g.position = position;
            g.subcase = subcase;
            g.parts = 0;
            g.elemnodes = 0;
            vis_IdTranDef(w.ids, 0);
            vdm_NASLib_GetTitles(lib, &g.titles);
            if (tablekind != 17)
                vdm_NASLib_ClassifyElem(lib, name, &id, family, &gcls);
            vdm_NASLib_ApproachRow(lib, gcls.approach, row);
            g.statekind = row[1];
            vdm_NASLib_SetSolution(lib, subcase, gcls.approach, row[4], gcls.thermal);
            section = 0;
            fluids = structurals = 0;
            pressure = false;
            // Ply tables reset the section words, layer lists and per-element counts and mark ply
            // failure. elemresults stays 0 unless a part's w[14] is 0.
            if (kind == -15) {
                vis_IdTranDef(scan->sectpack, lib->numelems);
                vsy_CVectDef(scan->plylayers, lib->numelems);
                std::memset(plycodes, 0, (static_cast<std::size_t>(lib->numelems) + 1) * sizeof(int));
                std::memset(plycounts, 0, (static_cast<std::size_t>(lib->numelems) + 1) * sizeof(int));
                scan->plyfailure = 1;
                scan->elemresults = 0;
                section = -4;
                const int t = id.w[3];
                // Element types 95 to 98, 232 and 233 carry interlaminar values.
                interlaminar = (t >= 95 && t <= 98) || t == 232 || t == 233;
            } else if (kind != -12 && (scan->plyfailure || scan->shells)) {
                vdm_NASLib_InitElemSections(lib);
                section = -4;
            }
        }
        ++g.parts;
        const int type = id.w[3];
        // Balance tables name the element in w[6]. Others give id × 10 + device in w[5]. Example:
        // 1234 names element 123.
        const int elem = ElemIndex(lib, kind == -12 ? id.w[6] : id.w[5] / 10, type);
        if (elem > 0 && elem <= w.nmarks) {
            // An element is listed once per group, at its first data part; its nodes add to the
            // group's element-node count.
            if (w.marks[elem] != stamp) {
                w.marks[elem] = stamp;
                vis_IdTranSetId(w.ids, ++count, elem);
                g.elemnodes += ElemNodes(lib, elem);
            }
            // Each data part of a ply element is one more ply, with its layout; its layer word
            // gets the ply id of the part's first entry.
            if (kind == -15) {
                // Each part adds one ply to its element. The layer word appended here has ply 0,
                // and the part's first entry overwrites it below. plycodes keeps the largest
                // layout code met.
                plycode = vdm_NASLib_PlyLayout(lib->variant, cls.kindcode, type, &id);
                if (plycode > plycodes[elem])
                    plycodes[elem] = plycode;
                int word = 0;
                vis_LayPosPack(plycode, 0, &word);
                vsy_CVectAppend(scan->plylayers, elem, word);
                ++plycounts[elem];
                if (id.w[14] == 0)
                    scan->elemresults = 1;
                else
                    scan->elemnodeply = 1;
            }
            // The type lists keep the type of each element's last data part.
            if (forcetypes)
                forcetypes[elem] = type;
            if (stresstypes)
                stresstypes[elem] = type;
        }
        // The table's first data part gives the steps of every group; each group's step count
        // is that of its last data part.
        const bool steps = firstpart;
        if (firstpart) {
            w.ClearSteps();
            firstpart = false;
        }
        const bool acoustic = lib->numacoustic > 0;
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int number) {
            if (steps)
                TakeStep(lib, w, row[2], e, number);
            if (number != 0)
                return;
            // The data part's first entry: its ply id and what kind of element an acoustic
            // model's entry is.
            if (kind == -15 && elem > 0) {
                // The ply id is the entry's second word. Values outside 1 to 0xFFFFFF are packed
                // as 0. plycounts[elem] - 1 is the slot this part appended.
                const int ply = e.n > 1 ? e.i[1] : 0;
                int word = 0;
                vis_LayPosPack(plycode, ply > 0 && ply < 0x1000000 ? ply : 0, &word);
                vsy_CVectSetOne(scan->plylayers, elem, plycounts[elem] - 1, word);
            }
            // In acoustic models, element types 76 to 79 count as fluid parts and any other type
            // as structural. A fluid entry whose tenth word is not -1 sets pressure.
            if (acoustic && type >= 76 && type <= 79) {
                ++fluids;
                if (e.n >= 10 && e.i[9] != -1)
                    pressure = true;
            } else if (acoustic) {
                ++structurals;
            }
        });
        if (n == -1)
            break;
        // Each part's whole-entry count becomes the group's step count. A part ended by the block
        // end leaves the previous count.
        g.steps = n == -2 ? g.steps : n;
        if (n == -2)
            break;
    }
    // The last group is defined here, since the loop ends without closing it.
    close();
    vsy_Free(plycodes);
    vsy_Free(plycounts);
    // The reader's error code is cleared whatever ended the loop.
    lib->io->ierr = 0;
}

// ------------------------------------------------------------------ SORT2 grid tables

namespace {

// One pass over a SORT2 grid table (pass 0 structural points, pass 1 fluid points); fluid:
// pass 0 met fluid points and a result with a fluid form.
void NodeHistPass(vdm_NASLib* lib, int pass, const char* name, std::int64_t tablestart, bool* fluid, bool* routed)
{
    // Pass 0 lists structural grid points and pass 1 fluid points. fluidpoints counts entries
    // typed as fluid. fluidkind is set when an unmarked class has a motion descriptor.
    vdm_NASScan* scan = lib->scan;
    const bool acoustic = lib->numacoustic > 0;
    const bool structural = lib->numstructural > 0;
    int fluidpoints = 0;
    bool fluidkind = false;
    Work w(lib->numnodes);
    if (!w.ok()) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    Entries entries;
    Group g;
    vdm_NASLib_SourceName(name, g.source);
    vdm_NASClass cls;
    std::memset(&cls, 0, sizeof cls);
    // definenone suppresses the group's datasets; kind is the locator kind, 3100 unless the class
    // says otherwise.
    bool open = false, firstpart = true, definenone = false;
    int stamp = 0, count = 0, key = 0, kind = 3100, form = 0, row[5] = {0, 0, 0, 0, 0};

    // Defines the open group. An index list naming every node in order is left out, and with
    // definenone or no nodes nothing is defined.
    auto close = [&]() {
        if (!open)
            return;
        open = false;
        if (count <= 0 || definenone)
            return;
        g.entities = count;
        if (Identity(w.ids, count, lib->numnodes))
            g.index[0] = '\0';
        else
            DefIndex(lib, 1, w.ids, g.index);
        DefSteps(lib, w.steps, g.step);
        g.linkkind = StepLink(w, row[2]);
        DefAbscissa(lib, g.linkkind, StepValues(w, g.linkkind), g.abscissa);
        for (int i = 0; i < cls.ndesc; ++i)
            DefNodeHist(lib, g, cls.desc[i], kind, form, cls.random, scan->nodesys != 0);
    };

    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(lib->io);
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        vdm_NASTitles t;
        vdm_NASLib_GetTitles(lib, &t);
        vdm_NASLib* other = nullptr;
        const int route = vdm_NASLib_SuperElemTarget(lib, t.rawsubtitle, &other);
        // Routing closes what was collected, rewinds and scans the whole table in the other
        // library with the same pass. routed keeps the caller from starting a second pass.
        if (route == 1) {
            close();
            vdm_NASLibioSeek(lib->io, tablestart);
            vdm_NASLib_ScanNodeHist(other, pass, name);
            *routed = true;
            return;
        }
        vdm_NASClass c;
        vdm_NASLib_ClassifyNode(lib, name, &id, &c);
        bool skip = route == 2;
        // Pass 1 skips fluid-marked classes and turns the descriptors into their fluid forms.
        if (pass == 1) {
            skip = skip || c.fluidmark != 0;
            vdm_NASLib_FluidDescs(&c);
        } else if (c.fluidmark == 0) {
            for (int i = 0; i < c.ndesc; ++i)
                if (vdm_NASLib_IsMotionKind(c.desc[i].kind))
                    fluidkind = true;
        }
        const int k = c.ndesc > 0 ? c.desc[0].kind : -1;
        // A group ends when its first descriptor kind or subcase changes.
        if (!skip && open && (k != key || id.w[4] != g.subcase))
            close();
        if (!skip && !open) {
            open = true;
            ++stamp;
            count = 0;
            cls = c;
            key = k;
            g.position = position;
            g.subcase = id.w[4];
            g.parts = 0;
            g.titles = t;
            vis_IdTranDef(w.ids, 0);
            // Kind code -59 reads with locator kind -68 and names the node by the whole of w[5];
            // other codes drop the device digit (w[5] / 10).
            kind = c.kindcode == -59 ? -68 : 3100;
            vdm_NASLib_ApproachRow(lib, c.approach, row);
            g.statekind = row[1];
            vdm_NASLib_SetSolution(lib, id.w[4], c.approach, row[4], c.thermal);
            form = c.complex;
            // Complex forms 1 and 2 become 5 and 6 in complex-one files or with a sound mark.
            if ((form == 1 || form == 2) && (lib->complexone || c.soundmark != 0))
                form += 4;
            // Pass 0 defines nothing for motion groups of a model with acoustic but no structural
            // points; the fluid pass takes them instead.
            definenone = pass == 0 && c.fluidmark == 0 && acoustic && !structural && fluidkind;
        }
        if (!skip)
            ++g.parts;
        const int node = skip ? 0 : NodeIndex(lib, c.kindcode == -59 ? id.w[5] : id.w[5] / 10);
        // In acoustic models, code -42 without marks gives the point type in the first entry's
        // second word. Pass 0 keeps type 1; pass 1 keeps type 2, or any type when the model has no
        // structural points.
        const bool typed = c.kindcode == -42 && c.soundmark == 0 && c.fluidmark == 0 && acoustic;
        bool keep = node > 0;
        const bool steps = firstpart && !skip;
        if (steps) {
            w.ClearSteps();
            firstpart = false;
        }
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int number) {
            if (number == 0 && typed && e.n > 1) {
                const int type = e.i[1];
                keep = keep && (pass == 0 ? type == 1 : (type == 2 || !structural));
                if (type == 2 || !structural)
                    ++fluidpoints;
            }
            if (steps)
                TakeStep(lib, w, row[2], e, number);
        });
        // The node is listed after its entries were read, since its type is known only then, and
        // once per group by its stamp.
        if (keep && node <= w.nmarks && w.marks[node] != stamp) {
            w.marks[node] = stamp;
            vis_IdTranSetId(w.ids, ++count, node);
        }
        // Every group's step count is the step count of the table's first part.
        if (!skip && n >= 0)
            g.steps = Count(w.steps);
        if (n < 0)
            break;
    }
    close();
    *fluid = fluidpoints > 0 && fluidkind;
    lib->io->ierr = 0;
}

} // namespace

void vdm_NASLib_ScanNodeHist(vdm_NASLib* lib, int pass, const char* name)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan || !HistOf(lib) || lib->numnodes <= 0) {
        SkipTable(lib);
        return;
    }
    ++scan->tableno;
    const std::int64_t tablestart = vdm_NASLibioTell(lib->io);
    bool fluid = false, routed = false;
    NodeHistPass(lib, pass, name, tablestart, &fluid, &routed);
    // The fluid pass runs only after an unrouted pass 0 that found fluid results in an acoustic
    // model without error, from the table's start.
    if (pass == 0 && !routed && fluid && lib->numacoustic > 0 && !lib->ierr) {
        vdm_NASLibioSeek(lib->io, tablestart);
        NodeHistPass(lib, 1, name, tablestart, &fluid, &routed);
    }
}

// ------------------------------------------------------------ random response functions

void vdm_NASLib_ScanRandomHist(vdm_NASLib* lib, const char* name)
{
    vdm_NASScan* scan = lib->scan;
    vdm_NASHist* h = scan ? HistOf(lib) : nullptr;
    if (!h) {
        SkipTable(lib);
        return;
    }
    ++scan->tableno;
    // Groups may be grid points or elements, so the marks cover the larger count.
    const int nent = lib->numnodes > lib->numelems ? lib->numnodes : lib->numelems;
    Work w(nent);
    // The component vectors: plain, the two shell sides, the four beam stress points.
    vsy_IntVec* vecs[7] = {};
    bool used[7] = {};
    for (auto& v : vecs)
        v = vsy_IntVecBegin();
    // Ends the vectors on every return from here on.
    struct Free {
        vsy_IntVec** v;
        ~Free()
        {
            for (int k = 0; k < 7; ++k)
                if (v[k])
                    vsy_IntVecEnd(v[k]);
        }
    } freeing{vecs};
    // nmarks -1 marks a missing vector as a memory failure for the check below.
    for (auto* v : vecs)
        if (!v)
            w.nmarks = -1;
    if (!w.ok() || w.nmarks < 0) {
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    Entries entries;
    Group g;
    vdm_NASLib_SourceName(name, g.source);
    int gkind = 0, gresult = 0, current = 0, count = 0, lastentity = 0, row[5] = {0, 0, 0, 0, 0};
    std::int64_t blockstart = 0, blockend = 0;
    // carried turns true when a part names a value position. Groups without one define nothing.
    bool open = false, firstpart = true, carried = false, anypart = false;
    int tablesteps = 0;

    // Defines the open group: steps, abscissa, index, the component map, then the datasets. Length
    // is 6 per grid point, else 8 (forces) or 6 (stresses) per element node. Example: 4 four-node
    // stress elements give 96.
    auto close = [&]() {
        if (!open)
            return;
        open = false;
        if (!carried || count <= 0)
            return;
        g.entities = count;
        g.steps = tablesteps;
        DefSteps(lib, w.steps, g.step);
        g.linkkind = StepLink(w, row[2]);
        DefAbscissa(lib, g.linkkind, StepValues(w, g.linkkind), g.abscissa);
        const bool grid = gkind == -16;
        DefIndex(lib, grid ? 1 : 4, w.ids, g.index);
        const int e = gkind == -18 ? 8 : 6;
        const std::int64_t length = grid ? 6 * static_cast<std::int64_t>(count) : e * g.elemnodes;
        vdm_LibraryDefComp(lib->library, h->comps, grid ? 1 : 4, grid ? 0 : 1, length, grid ? 6 : e, count, g.index,
                           &h->compcount, vecs[current], g.comp);
        vdm_NASClass cls;
        std::memset(&cls, 0, sizeof cls);
        cls.random = 1;
        vdm_NASDesc d = {};
        d.kind = gresult;
        d.start = 1;
        d.count = e;
        // Grids give one node history and forces one element-node history. Stresses give one per
        // used slot, with section 0, -1, -2 or 1 to 4 by slot.
        if (grid) {
            DefNodeHist(lib, g, d, -16, 0, 1, false);
        } else if (gkind == -18) {
            DefElemHist(lib, g, cls, d, -18, 0, 2, 0);
        } else {
            const int straintype = gresult == 5 ? 2 : 0;
            static const int parts[7] = {0, -1, -2, 1, 2, 3, 4};
            for (int k = 0; k < 7; ++k)
                if (used[k])
                    DefElemHist(lib, g, cls, d, -17, parts[k], 2, straintype);
        }
    };

    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(lib->io);
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        anypart = true;
        // tt is the table type in the last two digits of w[2]; the approach is w[1] / 10.
        const int tt = id.w[2] % 100;
        const int approach = id.w[1] / 10;
        int result = 0, kind = 0;
        // Grid types 1, 2, 3, 10 and 11 give results 1, 2, 3, 5 and 6. Element forces and stresses
        // are taken only when a SORT2 table gave their element types; stress result 5 is set by
        // bit 1 of w[11].
        if (tt == 1 || tt == 2 || tt == 3 || tt == 10 || tt == 11) {
            kind = -16;
            result = tt == 1 ? 1 : tt == 2 ? 2 : tt == 3 ? 3 : tt == 10 ? 5 : 6;
        } else if (tt == 4 && h->forcetypes) {
            kind = -18;
            result = 8;
        } else if (tt == 5 && h->stresstypes) {
            kind = -17;
            result = (id.w[11] >> 1) & 1 ? 5 : 1;
        }
        vdm_NASLib_ApproachRow(lib, approach, row);
        vdm_NASLib_SetSolution(lib, 0, approach, row[4], 0);
        // A new table type or result ends the group.
        if (open && (kind != gkind || result != gresult))
            close();
        if (kind != 0 && !open) {
            open = true;
            g.position = position;
            g.parts = 0;
            g.subcase = 1;
            g.statekind = row[1];
            g.elemnodes = 0;
            gkind = kind;
            gresult = result;
            count = 0;
            lastentity = 0;
            blockstart = blockend = 0;
            carried = false;
            current = 0;
            vis_IdTranDef(w.ids, 0);
            for (int k = 0; k < 7; ++k) {
                vsy_IntVecClear(vecs[k]);
                used[k] = false;
            }
        }
        // The steps come from the table's first part with a kind.
        const bool steps = firstpart && kind != 0;
        if (firstpart && kind != 0) {
            w.ClearSteps();
            firstpart = false;
        }
        if (kind != 0) {
            ++g.parts;
            vdm_NASLib_GetTitles(lib, &g.titles);
            // w[6] is the item code of the part.
            const int c = id.w[6];
            const bool grid = kind == -16;
            const int entity = grid ? NodeIndex(lib, id.w[5] / 10) : ElemIndex(lib, id.w[5] / 10, 0);
            // A grid point or element the model lacks has no place in the group.
            if (entity > 0 && entity <= w.nmarks) {
                int e = 6, q = 0, v = 0, nodes = 1;
                // For grids the value position is the item code less 2. Example: code 3 is
                // position 1.
                if (grid) {
                    current = 0;
                    v = c - 2;
                } else {
                    nodes = ElemNodes(lib, entity);
                    int cls = 0;
                    vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &entity, &cls);
                    if (kind == -17) {
                        int s = 0;
                        vdm_NASLib_StressItem(h->stresstypes[entity], lib->variant, c, &s, &q, &v);
                        // Section 0 uses slot 0, shell sides -1 and -2 slots 1 and 2, and beam
                        // points 1 to 4 slots 3 to 6. Any other section keeps the slot of the part
                        // before.
                        if (s == 0)
                            current = 0;
                        else if (cls == kShellClass && (s == -1 || s == -2))
                            current = -s;
                        else if (cls == kBeamClass && s >= 1 && s <= 4)
                            current = 2 + s;
                        used[current] = true;
                    } else {
                        e = 8;
                        vdm_NASLib_ForceItem(h->forcetypes[entity], c, &q, &v);
                        current = 0;
                    }
                }
                const std::int64_t size = grid ? 6 : static_cast<std::int64_t>(e) * nodes;
                // A new entity takes the block after the last one, its positions zeroed in the
                // current slot. Example: the second grid point's block is positions 7 to 12.
                if (entity != lastentity) {
                    lastentity = entity;
                    vis_IdTranSetId(w.ids, ++count, entity);
                    blockstart = blockend;
                    blockend = blockstart + size;
                    if (!grid)
                        g.elemnodes += nodes;
                    // Positions above the largest int are not stored.
                    for (std::int64_t k = 1; k <= size && blockstart + k <= 0x7fffffff; ++k)
                        vsy_IntVecSet(vecs[current], static_cast<int>(blockstart + k), 0);
                }
                if (v != 0) {
                    carried = true;
                    // Stores the entity's running number at a position from 1 to the largest int.
                    auto store = [&](std::int64_t at) {
                        if (at >= 1 && at <= 0x7fffffff)
                            vsy_IntVecSet(vecs[current], static_cast<int>(at), count);
                    };
                    // Grids mark block + v. Elements mark node q's position, or position v of
                    // every node when q is 0. Example: e 6, q 2, v 3 and block 12 mark 21.
                    if (grid)
                        store(blockstart + v);
                    else if (q >= 1)
                        store(blockstart + v + static_cast<std::int64_t>(e) * (q - 1));
                    else
                        for (int k = 0; k < nodes; ++k)
                            store(blockstart + v + static_cast<std::int64_t>(e) * k);
                }
            }
        }
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int number) {
            if (steps) {
                vsy_IntVecAppend(w.steps, number + 1);
                vsy_DblVecAppend(w.times, e.f[0]);
            }
        });
        // The table's step count comes from its first part and serves every group.
        if (steps && n >= 0)
            tablesteps = n;
        if (n < 0)
            break;
    }
    // close runs only when some IDENT was read.
    if (anypart)
        close();
    // The reader's error code is cleared whatever ended the loop.
    lib->io->ierr = 0;
}

// ------------------------------------------------------------ modal and panel contributions

namespace {

// The words every contribution table's IDENT record gives.
struct Contrib
{
    // The IDENT words of a contribution part, decoded once by ContribWords.
    int approach, tabletype, compcode, subcase, grid, digit, quantity, form, numwde, maxmodes, values, panel;
};

Contrib ContribWords(const vdm_NASIdent& id)
{
    Contrib c;
    // Decodes the IDENT: approach w[1] / 10, table type w[2] % 100, component code w[3], subcase
    // w[4], grid and digit from w[5], quantity w[8]. w[9] 2 or 3 gives forms 5 or 6, else the
    // complex code's form. values is w[12] + 1.
    c.approach = id.w[1] / 10;
    c.tabletype = id.w[2] % 100;
    c.compcode = id.w[3];
    c.subcase = id.w[4];
    c.grid = id.w[5] / 10;
    c.digit = id.w[5] % 10;
    c.quantity = id.w[8];
    vdm_NASClass cls;
    std::memset(&cls, 0, sizeof cls);
    cls.sortcode = id.w[2] / 1000;
    cls.randomdigit = (id.w[2] / 100) % 10;
    vdm_NASLib_ComplexCode(&cls, &id);
    c.form = id.w[9] == 2 ? 5 : id.w[9] == 3 ? 6 : cls.complex;
    c.numwde = id.w[10];
    c.maxmodes = id.w[11];
    c.values = id.w[12] + 1;
    c.panel = id.w[13];
    return c;
}

// The result type by quantity code with a component digit (displacement, velocity,
// acceleration) or without one (pressure and its rates); -1 for another code.
int QuantityType(int quantity, bool digit)
{
    static const char* const motion[3] = {"D", "V", "A"};
    static const char* const pressure[3] = {"PRES", "PRES_DOT", "PRES_DOTDOT"};
    // Codes outside 1 to 3 give -1.
    if (quantity < 1 || quantity > 3)
        return -1;
    return RType(digit ? motion[quantity - 1] : pressure[quantity - 1]);
}

// Link kinds of the SORT2 contribution tables by approach code: frequency, time or
// eigenvalue (5 for complex eigenvalues, which have no abscissa history); -1 none.
int ContribLink(int approach, int form)
{
    // Approach 5 links to frequency, 6 to time, 9 to eigenvalues: real (4) for form 0, complex (5)
    // otherwise. Any other approach gives -1.
    if (approach == 5)
        return 2;
    if (approach == 6)
        return 1;
    if (approach == 9)
        return form == 0 ? 4 : 5;
    return -1;
}

// An 8-character panel name from two words.
void PanelName(vdm_NASLib* lib, int w1, int w2, char* text)
{
    // The two words' bytes make the eight characters. In swapped files each word's four bytes are
    // reversed.
    std::memcpy(text, &w1, 4);
    std::memcpy(text + 4, &w2, 4);
    text[8] = '\0';
    if (lib->swapped) {
        std::swap(text[0], text[3]);
        std::swap(text[1], text[2]);
        std::swap(text[4], text[7]);
        std::swap(text[5], text[6]);
    }
}

bool ZeroPanel(const char* text)
{
    // Only the first four characters are compared.
    return std::strncmp(text, "0   ", 4) == 0 || std::strncmp(text, "   0", 4) == 0;
}

// A panel's running number in the scan's dictionary (a new name the next number from 1).
int PanelNumber(vsy_Dictionary* dict, int* next, const char* text)
{
    // A number is held as the pointer value itself. Numbers start at 1, so a null value means the
    // name is new.
    void* value = nullptr;
    vsy_DictionaryLookup(dict, text, &value);
    if (value)
        return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    const int number = ++*next;
    vsy_DictionaryInsert(dict, text, reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
    return number;
}

// A history of one scalar per abscissa value at a location ("HIST." applied to the name
// composed with location, result type, components and text).
vdm_Dataset* ScalarHist(int rtype, int ncomp, const int* comps, const char* text, int enttype, int datatype,
                        int count, int i, int j, int k)
{
    // Entity type 14 (modes) is defined as a matrix row; others as a general result at that entity
    // type.
    vdm_Dataset* ds = nullptr;
    if (enttype == 14)
        vdm_ResultDefMatrixRow(rtype, ncomp, comps, text, datatype, 1, count, i, j, k, &ds);
    else
        vdm_ResultDefGeneral(rtype, ncomp, comps, text, 0, 0, enttype, 0, nullptr, count, 1, count, i, j, k, &ds);
    if (!ds)
        return nullptr;
    char name[256] = "", hist[300];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
    // The composed name gets the "HIST." prefix and the dataset is redefined under it with count
    // values.
    std::snprintf(hist, sizeof hist, "HIST.%s", name);
    vdm_DatasetDef(ds, hist, count, count, count, datatype);
    return ds;
}

vdm_NASLoc* ContribLoc(std::int64_t position, int kind, int count, int form)
{
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (loc) {
        // A contribution locator reads one data part from its IDENT, count values from word 1.
        vdm_NASLocDef(loc, position, kind, 0, 0, 1, count, form);
        loc->parts = 1;
    }
    return loc;
}

// The state attributes of a contribution data part (the value kind, words 6 and 7).
void ContribState(vdm_NASLib* lib, vdm_Dataset* ds, const vdm_NASIdent& id, int approach)
{
    int row[5];
    vdm_NASLib_ApproachRow(lib, approach, row);
    // The state values are the IDENT's float words f[6] and f[7]; w[6] goes with them, read as an
    // integer.
    const float values[3] = {id.f[6], id.f[7], 0.0f};
    vdm_NASLib_SetStateAttributes(ds, row[2], values, id.w[6]);
}

// The components of a contribution: the component digit's, then by the component code:
// modal contributions (rule 0) "ABS" for 1 and 11, "NORM" for 2 and 12, "FLUID" for 11 and
// 12, "PANEL" with the panel flag; SORT1 participation (rule 1) "ABS" and "NORM" for the
// codes and their negatives, "MODAL" for the positive ones; SORT2 participation (rule 2) the
// same for 1 and 2 alone.
void ContribComps(const Contrib& c, int rule, int* comps, int* ncomp)
{
    *ncomp = 0;
    // A nonzero component digit adds component digit + 18. Example: compcode 11 under rule 0 adds
    // "ABS" and "FLUID". Under rule 1, -11 adds only "ABS", while 11 also adds "MODAL".
    if (c.digit != 0)
        comps[(*ncomp)++] = c.digit + 18;
    const int k = c.compcode;
    const int a = k < 0 ? -k : k;
    const bool abs = rule == 0 ? k == 1 || k == 11 : rule == 1 ? a == 1 || a == 11 : a == 1;
    const bool norm = rule == 0 ? k == 2 || k == 12 : rule == 1 ? a == 2 || a == 12 : a == 2;
    if (abs)
        AddComp(comps, ncomp, 8, "ABS");
    if (norm)
        AddComp(comps, ncomp, 8, "NORM");
    if (rule == 0 && (k == 11 || k == 12))
        AddComp(comps, ncomp, 8, "FLUID");
    if (rule == 0 && c.panel != 0)
        AddComp(comps, ncomp, 8, "PANEL");
    if (rule != 0 && (abs || norm) && k > 0)
        AddComp(comps, ncomp, 8, "MODAL");
}

// A table of the contribution and single-curve scanners: false (the table passed over)
// without the scan state.
bool BeginTable(vdm_NASLib* lib)
{
    // Without a scan or history store the table is passed over and the caller scans nothing.
    if (!lib->scan || !HistOf(lib)) {
        SkipTable(lib);
        return false;
    }
    ++lib->scan->tableno;
    return true;
}

// Calls visit(position, ident, titles) for each IDENT record of the table; visit reads or
// skips the data part's entries and returns what EachEntry gave (below 0 ends the table).
template <class Visit> void EachPart(vdm_NASLib* lib, Visit visit)
{
    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(lib->io);
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        vdm_NASTitles t;
        vdm_NASLib_GetTitles(lib, &t);
        // The visitor reads the part's entries itself. A negative result (read error or block end)
        // ends the table.
        if (visit(position, id, t) < 0)
            break;
    }
    lib->io->ierr = 0;
}

// What the datasets of a contribution part are defined with: the result type (the part's
// own, else the one of the part before; false when neither has one, else it becomes the
// one before the next), the components by rule and the text naming the node.
bool ContribDefs(const Contrib& c, int rule, int& lasttype, int* rtype, int comps[8], int* ncomp, char text[64])
{
    // A part without its own result type takes the one of the part before.
    if (*rtype < 0)
        *rtype = lasttype;
    if (*rtype < 0)
        return false;
    lasttype = *rtype;
    ContribComps(c, rule, comps, ncomp);
    std::snprintf(text, 64, "Node=%d", c.grid);
    return true;
}

// The SORT1 contribution scanners' modes (running numbers by their eigenvalue word) and
// entity list.
struct ModeScan
{
    // modes maps an eigenvalue word to its running number; list is the entity list of one part.
    vsy_IntHash* modes = vsy_IntHashBegin();
    vis_IdTran* list = vis_IdTranBegin();
    int next = 0;

    ~ModeScan()
    {
        if (modes)
            vsy_IntHashEnd(modes);
        if (list)
            vis_IdTranEnd(list);
    }
    bool ok() const { return modes && list; }
    // 0 for the word 0.
    int Number(int word)
    {
        // Numbers run from 1 in the order words are first met. Example: words 5, 9, 5 give 1, 2,
        // 1.
        int mode = 0;
        if (word == 0)
            return 0;
        vsy_IntHashLookup(modes, word, &mode);
        if (mode == 0) {
            mode = ++next;
            vsy_IntHashInsert(modes, word, mode);
        }
        return mode;
    }
};

// Starts the scan of a contribution table; false (the error set when memory ran out) when
// it has nothing to scan.
bool BeginModeScan(vdm_NASLib* lib, const ModeScan& ms)
{
    if (!BeginTable(lib))
        return false;
    if (!ms.ok()) {
        lib->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    return true;
}

} // namespace

void vdm_NASLib_ScanModalContrib(vdm_NASLib* lib, const char* name)
{
    ModeScan ms;
    if (!BeginModeScan(lib, ms))
        return;
    vis_IdTran* list = ms.list;
    char source[9];
    vdm_NASLib_SourceName(name, source);
    Entries entries;
    int lasttype = -1;
    EachPart(lib, [&](std::int64_t position, const vdm_NASIdent& id, const vdm_NASTitles& t) {
        const Contrib c = ContribWords(id);
        // The part's mode is numbered by its eigenvalue word w[6]; word 0 gives mode 0, which
        // defines nothing.
        const int mode = ms.Number(id.w[6]);
        int taken = 0;
        vis_IdTranDef(list, 0);
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int) {
            // The contributing modes are the entries whose first word is positive, at most
            // maxmodes of them. The reader's kind 5108 takes the same ones.
            if (id.w[6] != 0 && taken < c.maxmodes && e.i[0] > 0)
                vis_IdTranSetId(list, ++taken, e.i[0]);
        });
        if (mode != 0 && taken > 0) {
            char index[256];
            DefIndex(lib, 14, list, index);
            int rtype = -1;
            // Table type 44 takes the quantity's type, 48 the type "R". Any other type relies on
            // the previous part's type.
            if (c.tabletype == 44)
                rtype = QuantityType(c.quantity, c.digit != 0);
            else if (c.tabletype == 48)
                rtype = RType("R");
            int comps[8], ncomp = 0;
            char text[64];
            if (ContribDefs(c, 0, lasttype, &rtype, comps, &ncomp, text)) {
                vdm_Dataset* ds = nullptr;
                // A row of c.values values per contributing mode, complex (type 6) for nonzero
                // forms, addressed by subcase and mode.
                vdm_ResultDefMatrixRow(rtype, ncomp, comps, text, c.form != 0 ? 6 : 2, c.values, taken, c.subcase,
                                       mode, 0, &ds);
                if (ds) {
                    int variant = 0;
                    vdm_NASLib_UniqueName(lib, ds, &variant);
                    // Kind 5108 reads c.values values per mode from the part at position.
                    vdm_NASLoc* loc = ContribLoc(position, 5108, c.values, c.form);
                    vdm_NASLib_AddDataset(lib, loc, ds);
                    ContribState(lib, ds, id, c.approach);
                    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, c.form, 0, 0, source);
                    vdm_DatasetAddAttValc(ds, "Link.Index", index);
                    if (loc)
                        loc->indexflag = 1;
                }
            }
        }
        return n;
    });
}

namespace {

// The SORT2 contribution scanners: one history per data part of an entity with abscissa
// values. modal: modal contributions (kind 5110), else panel and grid participation (5113).
void ScanContribHist(vdm_NASLib* lib, const char* name, bool modal)
{
    if (!BeginTable(lib))
        return;
    vsy_Dictionary* panels = vsy_DictionaryBegin();
    vsy_DblVec* times = vsy_DblVecBegin();
    if (!panels || !times) {
        if (panels)
            vsy_DictionaryEnd(panels);
        if (times)
            vsy_DblVecEnd(times);
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vsy_DblVecDef(times, 1000);
    char source[9];
    vdm_NASLib_SourceName(name, source);
    Entries entries;
    int nextpanel = 0, lasttype = -1, linkkind = -1, mode = 0;
    EachPart(lib, [&](std::int64_t position, const vdm_NASIdent& id, const vdm_NASTitles& t) {
        const Contrib c = ContribWords(id);
        char panel[9] = "";
        int panelno = 0, entity = 0, location = 1;
        // Modal histories lie on modes (location 14), grid participation on nodes (1) and panel
        // participation on panels (15).
        if (modal) {
            location = 14;
            // A panel's data part carries its name instead of a mode: the panel is its entity
            // and the name's mode index 0.
            if (c.panel != 0) {
                PanelName(lib, id.w[6], id.w[7], panel);
                panelno = PanelNumber(panels, &nextpanel, panel);
                mode = 0;
                entity = panelno;
            } else {
                // mode keeps its last value for the panels that follow; each dataset is addressed
                // by its own mode or panel number.
                mode = id.w[6];
                entity = mode;
            }
        } else if (c.tabletype == 50) {
            // Grid participation names the grid by its id in w[6], without translation.
            entity = id.w[6];
        } else {
            location = 15;
            PanelName(lib, id.w[6], id.w[7], panel);
            // A zero panel gets entity 0, so its entries are not taken.
            entity = ZeroPanel(panel) ? 0 : PanelNumber(panels, &nextpanel, panel);
        }
        const int form = modal ? c.form : id.w[9] == 2 ? 5 : id.w[9] == 3 ? 6 : c.form;
        const int link = ContribLink(c.approach, form);
        // An approach without a link keeps the link kind of an earlier part.
        if (link >= 0)
            linkkind = link;
        // Complex eigenvalue abscissae keep both words of each entry.
        const bool pairs = c.approach == 9 && form != 0;
        vsy_DblVecClear(times);
        int count = 0;
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int) {
            // Entries with a zero first word are left out; the reader's kinds 5110 and 5113 skip
            // them too, so positions match.
            if (entity == 0 || e.f[0] == 0.0f)
                return;
            ++count;
            vsy_DblVecAppend(times, e.f[0]);
            if (pairs && e.n > 1)
                vsy_DblVecAppend(times, e.f[1]);
        });
        if (count > 0) {
            char abscissa[256];
            DefAbscissa(lib, linkkind, times, abscissa);
            const bool digit = c.digit != 0;
            int rtype = -1;
            if (modal && c.tabletype == 48)
                rtype = RType("R");
            else if (!modal || c.tabletype == 44)
                rtype = QuantityType(c.quantity, digit);
            int comps[8], ncomp = 0;
            char text[64];
            if (ContribDefs(c, modal ? 0 : 2, lasttype, &rtype, comps, &ncomp, text)) {
                // Modal histories are addressed by subcase, mode and panel number; participation
                // histories by subcase and entity.
                vdm_Dataset* ds = modal ? ScalarHist(rtype, ncomp, comps, text, 14, form != 0 ? 6 : 2, count,
                                                     c.subcase, mode, panelno)
                                        : ScalarHist(rtype, ncomp, comps, text, location, form != 0 ? 6 : 2, count,
                                                     c.subcase, entity, 0);
                if (ds) {
                    int variant = 0;
                    vdm_NASLib_UniqueName(lib, ds, &variant);
                    vdm_NASLib_AddDataset(lib, ContribLoc(position, modal ? 5110 : 5113, 1, form), ds);
                    // The panel name, else the mode's frequency (IDENT float f[7]), else the grid
                    // id identifies the history.
                    if (panel[0])
                        vdm_DatasetAddAttValc(ds, "PanelName", panel);
                    else if (modal)
                        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &id.f[7]);
                    else
                        vdm_DatasetAddAttValiv(ds, "GridId", 1, &id.w[6]);
                    SetLinkAttributes(ds, linkkind, nullptr, nullptr, abscissa);
                    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, form, 0, 0, source);
                }
            }
        }
        return n;
    });
    vsy_DictionaryEnd(panels);
    vsy_DblVecEnd(times);
}

} // namespace

void vdm_NASLib_ScanModalContribHist(vdm_NASLib* lib, const char* name)
{
    ScanContribHist(lib, name, true);
}

void vdm_NASLib_ScanPanelContribHist(vdm_NASLib* lib, const char* name)
{
    ScanContribHist(lib, name, false);
}

void vdm_NASLib_ScanPanelContrib(vdm_NASLib* lib, const char* name)
{
    ModeScan ms;
    if (!BeginModeScan(lib, ms))
        return;
    vis_IdTran* list = ms.list;
    char source[9];
    vdm_NASLib_SourceName(name, source);
    Entries entries;
    int lasttype = -1;
    EachPart(lib, [&](std::int64_t position, const vdm_NASIdent& id, const vdm_NASTitles& t) {
        const Contrib c = ContribWords(id);
        const bool grid = c.tabletype == 50;
        const int location = grid ? 1 : 15;
        // Panel tables turn w[9] 2 or 3 into forms 5 or 6; grid tables keep the decoded form.
        const int form = grid ? c.form : id.w[9] == 2 ? 5 : id.w[9] == 3 ? 6 : c.form;
        const int mode = ms.Number(id.w[6]);
        int participants = 0, words = 0;
        vis_IdTranDef(list, 0);
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int) {
            if (grid) {
                // A grid point the model lacks has no place in the node index.
                const int node = NodeIndex(lib, e.i[0]);
                if (node > 0) {
                    vis_IdTranSetId(list, ++words, node);
                    ++participants;
                }
                return;
            }
            char text[9];
            // Each panel is listed by its two name words, so two list entries make one
            // participant; zero panels are left out.
            PanelName(lib, e.i[0], e.n > 1 ? e.i[1] : 0, text);
            if (ZeroPanel(text))
                return;
            vis_IdTranSetId(list, ++words, e.i[0]);
            vis_IdTranSetId(list, ++words, e.n > 1 ? e.i[1] : 0);
            ++participants;
        });
        if (mode != 0 && participants > 0) {
            char index[256];
            DefIndex(lib, location, list, index);
            int rtype = -1;
            // Types 49 and 50 use the component digit to choose motion or pressure; 51 always
            // takes the motion type.
            if (c.tabletype == 49 || c.tabletype == 50)
                rtype = QuantityType(c.quantity, c.digit != 0);
            else if (c.tabletype == 51)
                rtype = QuantityType(c.quantity, true);
            int comps[8], ncomp = 0;
            char text[64];
            if (ContribDefs(c, 1, lasttype, &rtype, comps, &ncomp, text)) {
                const bool both = form == 5 || form == 6;
                // Only complex grid participation sets the link flag on the first part.
                const int link = grid && (form == 1 || form == 2) ? 1 : 0;
                auto define = [&](int part, int variantin, int f) {
                    vdm_Dataset* ds = nullptr;
                    vdm_ResultDefGeneralSec(0, rtype, ncomp, comps, text, 0, part, 0, 0, 0, location, 0, nullptr,
                                            participants, 1, participants, c.subcase, mode, variantin, &ds);
                    if (!ds)
                        return 0;
                    int variant = 0;
                    // Only the first part gets a unique name; the second reuses its variant.
                    if (variantin == 0)
                        vdm_NASLib_UniqueName(lib, ds, &variant);
                    vdm_NASLoc* loc = ContribLoc(position, 5111, 1, f);
                    // Panels are named by "Link.Name": no element list to resolve when read.
                    if (loc && grid)
                        loc->indexflag = 1;
                    vdm_NASLib_AddDataset(lib, loc, ds);
                    ContribState(lib, ds, id, c.approach);
                    vdm_DatasetAddAttValc(ds, grid ? "Link.Index" : "Link.Name", index);
                    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, f, variantin ? 0 : link, 0,
                                                    source);
                    return variant;
                };
                // Forms 5 and 6 go to the first definition as they are. Forms 1 and 2 add a second
                // part of form + 2.
                const int variant = define(both ? form : 0, 0, form);
                if (form == 1 || form == 2)
                    define(form + 2, variant > 0 ? variant : 0, form + 2);
            }
        }
        return n;
    });
}

// ------------------------------------------------------------ load factors and acoustic power

namespace {

// Starts the scan of a table of one history a data part: the list of its abscissa values,
// null when there is nothing to scan (the error set when memory ran out).
vsy_DblVec* BeginTimeScan(vdm_NASLib* lib)
{
    // Without a scan state the caller scans nothing; a failed vector sets the memory error.
    if (!BeginTable(lib))
        return nullptr;
    vsy_DblVec* times = vsy_DblVecBegin();
    if (!times) {
        lib->ierr = SYS_ERROR_MEMORY;
        return nullptr;
    }
    vsy_DblVecDef(times, 1000);
    return times;
}

} // namespace

void vdm_NASLib_ScanLoadFactorHist(vdm_NASLib* lib, const char* name)
{
    vsy_DblVec* times = BeginTimeScan(lib);
    if (!times)
        return;
    char source[9];
    vdm_NASLib_SourceName(name, source);
    Entries entries;
    const int rtype = RType("LOAD_FACT");
    EachPart(lib, [&](std::int64_t position, const vdm_NASIdent& id, const vdm_NASTitles& t) {
        vsy_DblVecClear(times);
        int count = 0;
        // Each entry with at least two words is one value. Its second word is the abscissa, as arc
        // length (link kind 8).
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int) {
            if (e.n < 2)
                return;
            ++count;
            vsy_DblVecAppend(times, e.f[1]);
        });
        if (count > 0 && rtype >= 0) {
            char abscissa[256];
            DefAbscissa(lib, 8, times, abscissa);
            vdm_Dataset* ds = nullptr;
            // One value per entry, in the part's subcase (w[4]). Reader kind -67 takes each
            // entry's first word.
            vdm_ResultDefGeneralSec(1, rtype, 0, nullptr, "", 0, 0, 0, 0, 0, 0, 0, nullptr, count, 1, count,
                                    id.w[4], 0, 0, &ds);
            if (ds) {
                vdm_DatasetResize(ds, count, count, count);
                int variant = 0;
                vdm_NASLib_UniqueName(lib, ds, &variant);
                vdm_NASLib_AddDataset(lib, ContribLoc(position, -67, 1, 0), ds);
                SetLinkAttributes(ds, 8, nullptr, nullptr, abscissa);
                vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, 0, 0, 0, source);
            }
        }
        return n;
    });
    vsy_DblVecEnd(times);
}

void vdm_NASLib_ScanAcousticPower(vdm_NASLib* lib, const char* name)
{
    vsy_DblVec* times = BeginTimeScan(lib);
    if (!times)
        return;
    char source[9];
    vdm_NASLib_SourceName(name, source);
    Entries entries;
    const int rtype = RType("POWER");
    EachPart(lib, [&](std::int64_t position, const vdm_NASIdent& id, const vdm_NASTitles& t) {
        const Contrib c = ContribWords(id);
        char description[49];
        // The description is the text of IDENT words 10 to 12, 48 characters, cut off at the end.
        vdm_NASLibioGetText(lib->io, 10, 12, description);
        description[48] = '\0';
        vsy_DblVecClear(times);
        int count = 0;
        const int n = EachEntry(lib, id, entries, [&](const Entries& e, int) {
            ++count;
            vsy_DblVecAppend(times, e.f[0]);
        });
        if (count > 0 && rtype >= 0) {
            char abscissa[256];
            DefAbscissa(lib, 2, times, abscissa);
            int comps[1], ncomp = 0;
            AddComp(comps, &ncomp, 1, "ACOUSTIC");
            char text[64];
            // The set id in w[5] names the history and is the locator's selector. Reader kind -61
            // takes only parts of that set.
            std::snprintf(text, sizeof text, "Set=%d", id.w[5]);
            const int form = c.form;
            vdm_Dataset* ds = nullptr;
            // Forms 5 and 6 are passed on; nonzero forms make the values complex (type 6).
            vdm_ResultDefGeneralSec(1, rtype, ncomp, comps, text, 0, form == 5 || form == 6 ? form : 0, 0, 0, 0, 0, 0,
                                    nullptr, count, 1, count, id.w[4], 0, 0, &ds);
            if (ds) {
                vdm_DatasetResize(ds, count, count, count);
                if (form != 0)
                    vdm_DatasetSetType(ds, 6);
                int variant = 0;
                vdm_NASLib_UniqueName(lib, ds, &variant);
                vdm_NASLoc* loc = ContribLoc(position, -61, 1, form);
                if (loc)
                    loc->selector = id.w[5];
                vdm_NASLib_AddDataset(lib, loc, ds);
                vdm_DatasetAddAttValc(ds, "Description", description);
                SetLinkAttributes(ds, 2, nullptr, nullptr, abscissa);
                vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, form, 0, 0, source);
            }
        }
        return n;
    });
    vsy_DblVecEnd(times);
}

// ------------------------------------------------------------------------------ reading

int vdm_NASLib_ReadHistModel(vdm_NASLib* lib, int id, const char* name, void* values, std::int64_t length)
{
    // Only dataset ids 5101 to 5104 are served here; 0 tells the caller to try other readers.
    if (id < 5101 || id > 5104)
        return 0;
    vdm_NASHist* h = lib->scan ? lib->scan->hist : nullptr;
    void* found = nullptr;
    // Abscissae (5101) are searched in every time dictionary; steps (5102) and component maps are
    // looked up by name.
    if (h && id == 5101) {
        for (vsy_Dictionary* dict : h->times)
            if (dict && !found)
                vsy_DictionaryLookup(dict, name, &found);
    } else if (h) {
        vsy_DictionaryLookup(id == 5102 ? h->steps : h->comps, name, &found);
    }
    // An unknown name sets the value error and still returns 1: the id was this reader's.
    if (!found) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_NASLibReadDataset", SYS_ERROR_VALUE, "%s not held", name);
        return 1;
    }
    if (id == 5101) {
        auto* v = static_cast<vsy_DblVec*>(found);
        const int m = v->maxindex < v->first ? 0 : v->maxindex - v->first + 1;
        // Complex eigenvalues are pairs: the buffer holds two floats per value then.
        std::int64_t floats = length;
        if (m == 2 * length && length > 0)
            floats = 2 * length;
        auto* out = static_cast<float*>(values);
        for (std::int64_t k = 0; k < floats && k < m; ++k)
            out[k] = static_cast<float>(v->elements[v->first + k]);
        return 1;
    }
    auto* v = static_cast<vsy_IntVec*>(found);
    // Integer step and component values are copied up to the shorter of length and the values
    // held.
    const int m = Count(v);
    auto* out = static_cast<int*>(values);
    for (std::int64_t k = 0; k < length && k < m; ++k)
        out[k] = v->elements[v->first + k];
    return 1;
}

namespace {

// Walks the data parts of a locator from its position: at most `parts` of them (0: to the
// end of the block), calling part(ident) and, when it says yes, take(entries) for each whole
// entry.
template <class Part, class Take> void Walk(vdm_NASLib* lib, vdm_NASLoc* loc, int parts, Part part, Take take)
{
    // Reads from the locator's first IDENT. parts bounds the data parts, counting those not wanted
    // too.
    vdm_NASLibioSeek(lib->io, loc->position);
    Entries e;
    for (int k = 0; parts <= 0 || k < parts; ++k) {
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        const bool wanted = part(id);
        const int n = EachEntry(lib, id, e, [&](const Entries& entry, int number) {
            if (wanted)
                take(id, entry, number);
        });
        if (n < 0)
            break;
    }
    // The reader's error code is cleared whatever ended the walk.
    lib->io->ierr = 0;
}

} // namespace

int vdm_NASLib_ReadHistValues(vdm_NASLib* lib, vdm_NASLoc* loc, float* values, std::int64_t total, int floats,
                              vis_IdTran* sects)
{
    const int kind = loc->kind;
    // Returns 0 for kinds read elsewhere, 1 for the kinds below, even when nothing was read.
    if (kind != -12 && kind != -15 && kind != -17 && kind != -18 && kind != -61 && kind != -67 && kind != 5108 && kind != 5110 &&
        kind != 5111 && kind != 5113)
        return 0;
    const std::int64_t length = total * floats;
    // R is the values per position; N is 2 for forms 5 and 6, whose values come in pairs.
    const int R = loc->count;
    const int N = loc->form == 5 || loc->form == 6 ? 2 : 1;
    std::int64_t running = 0;
    // Values past length are not written, but the count runs on.
    auto put = [&](float v) {
        if (running < length)
            values[running] = v;
        ++running;
    };
    switch (kind) {
    case -67:
        Walk(lib, loc, 1, [](const vdm_NASIdent&) { return true; },
             [&](const vdm_NASIdent&, const Entries& e, int) { put(e.f[0]); });
        break;
    case -61:
        // Takes N words from the entry's second word, only in parts of the locator's set.
        Walk(lib, loc, 1, [&](const vdm_NASIdent& id) { return id.w[5] == loc->selector; },
             [&](const vdm_NASIdent&, const Entries& e, int) {
                 for (int k = 0; k < N && 1 + k < e.n; ++k)
                     put(e.f[1 + k]);
             });
        break;
    case 5110:
    case 5113:
        Walk(lib, loc, 1, [](const vdm_NASIdent&) { return true; },
             [&](const vdm_NASIdent&, const Entries& e, int) {
                 if (e.f[0] == 0.0f)
                     return;
                 // Values start at the entry's third word; entries with a zero first word are
                 // skipped as in the scan.
                 for (int k = 0; k < N && 2 + k < e.n; ++k)
                     put(e.f[2 + k]);
             });
        break;
    case 5108: {
        int taken = 0;
        Walk(lib, loc, 1, [](const vdm_NASIdent&) { return true; },
             [&](const vdm_NASIdent& id, const Entries& e, int) {
                 // The entries the scanner took as contributing modes, in order.
                 if (e.i[0] <= 0 || taken >= id.w[11])
                     return;
                 ++taken;
                 for (int k = 0; k < R * N; ++k)
                     put(2 + k < e.n ? e.f[2 + k] : 0.0f);
             });
        break;
    }
    case 5111:
        Walk(lib, loc, 1, [](const vdm_NASIdent&) { return true; },
             [&](const vdm_NASIdent& id, const Entries& e, int) {
                 // Grid and panel entries are filtered as in the scan. Complex pairs take words 3
                 // and 4; forms 3 and 4 word 4, others word 3.
                 if (id.w[2] % 100 == 50) {
                     if (NodeIndex(lib, e.i[0]) <= 0)
                         return;
                 } else {
                     char text[9];
                     PanelName(lib, e.i[0], e.n > 1 ? e.i[1] : 0, text);
                     if (e.i[0] == 0 || ZeroPanel(text))
                         return;
                 }
                 const int form = loc->form;
                 if (N == 2) {
                     put(e.n > 2 ? e.f[2] : 0.0f);
                     put(e.n > 3 ? e.f[3] : 0.0f);
                 } else {
                     const int w = form == 3 || form == 4 ? 3 : 2;
                     put(w < e.n ? e.f[w] : 0.0f);
                 }
             });
        break;
    case -12: {
        // Grid point force contributions: each element's block holds the steps of its nodes'
        // values, the blocks in the order the elements were met.
        const int n = lib->numelems;
        auto* blocks = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(std::int64_t)));
        if (!blocks)
            return 1;
        for (int k = 0; k <= n; ++k)
            blocks[k] = -1;
        // The entries are laid out as the balance table's: the source name in words 3 and 4,
        // the values from word 5 (the second parts from word 11).
        const int start = loc->form == 3 || loc->form == 4 ? 10 : 4;
        int nodes = 0, at = -1;
        std::int64_t block = 0, next = 0;
        Walk(lib, loc, loc->parts,
             [&](const vdm_NASIdent& id) {
                 const int elem = ElemIndex(lib, id.w[6], 0);
                 const int node = NodeIndex(lib, id.w[5] / 10);
                 if (elem <= 0 || node <= 0)
                     return false;
                 int* list = nullptr;
                 vis_ConnectElemNodePtr(lib->connect, elem, &nodes, &list);
                 at = -1;
                 for (int k = 0; k < nodes && list; ++k)
                     if (list[k] == node)
                         at = k;
                 // Elements get blocks in the order first met, each of nodes × steps × R × N
                 // values. Example: 4 nodes, 10 steps and R 6 give 240.
                 if (blocks[elem] < 0) {
                     blocks[elem] = next;
                     next += static_cast<std::int64_t>(nodes) * loc->steps * R * N;
                 }
                 block = blocks[elem];
                 return at >= 0;
             },
             [&](const vdm_NASIdent&, const Entries& e, int step) {
                 if (step >= loc->steps || e.n < 4)
                     return;
                 // The balance rows are no element's contribution.
                 char source[9];
                 PanelName(lib, e.i[2], e.i[3], source);
                 for (const char* row : {"F-OF-SPC", "F-OF-MPC", "APP-LOAD", "*TOTALS*"})
                     if (std::strncmp(source, row, 8) == 0)
                         return;
                 // Step 2 at node position 1 of 4, R 6 and N 1: block + 54. Pairs take word start
                 // + i and word start + 6 + i.
                 const std::int64_t base = block + (static_cast<std::int64_t>(step) * nodes + at) * R * N;
                 for (int i = 0; i < R; ++i) {
                     const std::int64_t at2 = base + static_cast<std::int64_t>(i) * N;
                     if (at2 < 0 || at2 + N > length)
                         continue;
                     if (N == 2) {
                         values[at2] = start + i < e.n ? e.f[start + i] : 0.0f;
                         values[at2 + 1] = start + 6 + i < e.n ? e.f[start + 6 + i] : 0.0f;
                     } else if (start + i < e.n) {
                         values[at2] = e.f[start + i];
                     }
                 }
             });
        vsy_Free(blocks);
        break;
    }
    case -15: {
        // Composite plies: each element's block holds its steps, each step its plies (the
        // element's data parts in order), each ply its nodes; the blocks in the order of the
        // elements' ids, as the scanner listed them.
        const int n = lib->numelems;
        auto* blocks = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(std::int64_t)));
        int* plies = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
        int* order = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
        if (!blocks || !plies || !order) {
            vsy_Free(blocks);
            vsy_Free(plies);
            vsy_Free(order);
            return 1;
        }
        for (int k = 0; k <= n; ++k)
            blocks[k] = -1, plies[k] = 0;
        auto sections = [&](int e) {
            int packed = 0, code = 0, count = 1;
            if (sects) {
                vis_IdTranGetId(sects, e, &packed);
                vis_LayPosUnpack(packed, &code, &count);
            }
            return count < 1 ? 1 : count;
        };
        int met = 0;
        // The first walk only lists the elements met, reading no values. They are then sorted by
        // id, as the scanner's list was.
        Walk(lib, loc, loc->parts,
             [&](const vdm_NASIdent& id) {
                 const int e = ElemIndex(lib, id.w[5] / 10, id.w[3]);
                 if (e > 0 && blocks[e] < 0 && met < n) {
                     blocks[e] = 0;
                     order[met++] = e;
                 }
                 return false;
             },
             [](const vdm_NASIdent&, const Entries&, int) {});
        vdm_NASLib_SortElemsById(lib, order, met);
        std::int64_t next = 0;
        for (int k = 0; k < met; ++k) {
            blocks[order[k]] = next;
            // Each block holds nodes × sections × R × steps values.
            next += static_cast<std::int64_t>(ElemNodes(lib, order[k])) * sections(order[k]) * R * loc->steps;
        }
        vsy_Free(order);
        int elem = 0, nodes = 1, nsec = 1, ply = 0, type = 0;
        Walk(lib, loc, loc->parts,
             [&](const vdm_NASIdent& id) {
                 type = id.w[3];
                 elem = ElemIndex(lib, id.w[5] / 10, type);
                 if (elem <= 0 || blocks[elem] < 0)
                     return false;
                 nodes = ElemNodes(lib, elem);
                 nsec = sections(elem);
                 ply = ++plies[elem];
                 // Each data part is the element's next ply. Plies beyond its section count are
                 // left out.
                 return ply <= nsec;
             },
             [&](const vdm_NASIdent&, const Entries& e, int step) {
                 // vals holds six values, so R above 6 reads nothing.
                 if (step >= loc->steps || R > 6)
                     return;
                 float vals[6];
                 const vdm_NASEntry entry = {e.f, e.i, e.n};
                 if (vdm_NASLib_PlyValues(lib, entry, type, loc, vals) == 0)
                     return;
                 const std::int64_t base =
                     blocks[elem] + (static_cast<std::int64_t>(step) * nsec + (ply - 1)) * nodes * R;
                 for (int k = 0; k < nodes; ++k) {
                     const std::int64_t at = base + static_cast<std::int64_t>(k) * R;
                     if (at >= 0 && at + R <= length)
                         std::memcpy(values + at, vals, static_cast<std::size_t>(R) * sizeof(float));
                 }
             });
        vsy_Free(blocks);
        vsy_Free(plies);
        break;
    }
    case -17:
    case -18: {
        vdm_NASHist* h = lib->scan ? lib->scan->hist : nullptr;
        // Element types come from the types the SORT2 tables recorded; without them nothing is
        // read.
        const int* types = h ? (kind == -18 ? h->forcetypes : h->stresstypes) : nullptr;
        if (!types)
            break;
        int entity = 0, nodes = 1, q = 0, v = 0;
        bool take = false;
        std::int64_t block = 0, blockend = 0;
        Walk(lib, loc, loc->parts,
             [&](const vdm_NASIdent& id) {
                 const int elem = ElemIndex(lib, id.w[5] / 10, 0);
                 take = false;
                 if (elem <= 0 || elem > h->numtypes)
                     return false;
                 // A new element takes the next block of nodes × R × steps values, in file order.
                 if (elem != entity) {
                     entity = elem;
                     nodes = ElemNodes(lib, elem);
                     block = blockend;
                     blockend = block + static_cast<std::int64_t>(nodes) * R * loc->steps;
                 }
                 // The item code (w[6]) gives the value position v and node q. Stress parts are
                 // read only for the locator's section.
                 if (kind == -18) {
                     vdm_NASLib_ForceItem(types[elem], id.w[6], &q, &v);
                     take = v > 0;
                 } else {
                     int s = 0;
                     vdm_NASLib_StressItem(types[elem], lib->variant, id.w[6], &s, &q, &v);
                     take = v > 0 && s == loc->section;
                 }
                 return take;
             },
             [&](const vdm_NASIdent&, const Entries& e, int step) {
                 if (step >= loc->steps || e.n < 2)
                     return;
                 // The value is the entry's second word. Example: 4 nodes, R 6, v 2 and step 3
                 // start at block + 73, and node k adds 6k.
                 const std::int64_t base = block + (v - 1) + static_cast<std::int64_t>(step) * nodes * R;
                 for (int k = 0; k < nodes; ++k) {
                     if (q >= 1 && k != q - 1)
                         continue;
                     const std::int64_t at = base + static_cast<std::int64_t>(k) * R;
                     if (at >= 0 && at < length)
                         values[at] = e.f[1];
                 }
             });
        break;
    }
    default:
        break;
    }
    return 1;
}
