// Result entities of XDB databases: each entity of the result-entity table defines, per
// subcase and state, a kit result dataset whose locator remembers the directory entries that
// hold its values; a read walks those entries' records again and puts the values where the
// dataset's locations lie.
#include "kit/formats/nastran/results/vdm_NASLibXdbResult.h"

#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/results/vdm_NASxdbio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

// The entity names of the result-entity table, in table order: a name ending in RI holds
// real and imaginary parts, one ending in MP magnitude and phase, every other real values.
const char* const vdm_NASLibXdbEntityNames[] = {
    "GPFV    ", "GPFVRI  ", "GPFVMP  ", "MPCFR   ", "MPCFRI  ", "MPCFMP  ", "DISPR   ", "DISPRI  ",
    "DISPMP  ", "VELOR   ", "VELORI  ", "VELOMP  ", "ACCER   ", "ACCERI  ", "ACCEMP  ", "LOADR   ",
    "LOADRI  ", "LOADMP  ", "SPCFR   ", "SPCFRI  ", "SPCFMP  ", "THERR   ", "STETR   ", "STETRI  ",
    "STETMP  ", "SPENR   ", "SPENRI  ", "SPENMP  ", "SHEXR   ", "SHEXRI  ", "SHEXMP  ", "ETETR   ",
    "ETETRI  ", "ETETMP  ", "EPENR   ", "EPENRI  ", "EPENMP  ", "EHEXR   ", "EHEXRI  ", "EHEXMP  ",
    "EQD4R   ", "EQD4RI  ", "EQD4MP  ", "EQDRCR  ", "EQDRCRI ", "EQDRCMP ", "SQDRCR  ", "SQDRCRI ",
    "SQDRCMP ", "STRRCR  ", "STRRCRI ", "STRRCMP ", "ETRRCR  ", "ETRRCRI ", "ETRRCMP ", "ETR3R   ",
    "ETR3RI  ", "ETR3MP  ", "EQD8R   ", "EQD8RI  ", "EQD8MP  ", "EQDRR   ", "EQDRRI  ", "EQDRMP  ",
    "ETR6R   ", "ETR6RI  ", "ETR6MP  ", "ETRRR   ", "ETRRRI  ", "ETRRMP  ", "SQD4R   ", "SQD4RI  ",
    "SQD4MP  ", "STR3R   ", "STR3RI  ", "STR3MP  ", "SQD8R   ", "SQD8RI  ", "SQD8MP  ", "SQDRRI  ",
    "SQDRMP  ", "SQDRR   ", "STR6R   ", "STR6RI  ", "STR6MP  ", "STRRR   ", "STRRRI  ", "STRRMP  ",
    "FBARR   ", "FBARRI  ", "FBARMP  ", "SBARR   ", "SBARRI  ", "SBARMP  ", "EBARR   ", "EBARRI  ",
    "EBARMP  ", "FELSR   ", "FELSRI  ", "FELSMP  ", "FDMPR   ", "FDMPRI  ", "FDMPMP  ", "SELSR   ",
    "SELSRI  ", "SELSMP  ", "EELSR   ", "EELSRI  ", "EELSMP  ", "TQD4R   ", "TQD8R   ", "TTR3R   ",
    "TTR6R   ", "TTRRR   ", "GTRRR   ", "TQDRR   ", "GQDRR   ", "GQD4R   ", "GQD8R   ", "GTR3R   ",
    "GTR6R   ", "EBEMR   ", "EBEMRI  ", "EBEMMP  ", "EQD4XR  ", "EQD4XRI ", "EQD4XMP ", "SQD4XR  ",
    "SQD4XRI ", "SQD4XMP ", "ERODR   ", "ERODRI  ", "ERODMP  ", "ECONR   ", "ECONRI  ", "ECONMP  ",
    "SRODR   ", "SRODRI  ", "SRODMP  ", "SCONR   ", "SCONRI  ", "SCONMP  ", "STUBR   ", "STUBRI  ",
    "STUBMP  ", "ETUBR   ", "ETUBRI  ", "ETUBMP  ", "SSHRR   ", "SSHRRI  ", "SSHRMP  ", "FBEMR   ",
    "FBEMRI  ", "FBEMMP  ", "FBENR   ", "FBENRI  ", "FBENMP  ", "FBRXR   ", "SBRXR   ", "FBSHR   ",
    "FBSHRI  ", "FBSHMP  ", "FCONR   ", "FCONRI  ", "FCONMP  ", "FQD4R   ", "FQD4RI  ", "FQD4MP  ",
    "FQD4XR  ", "FQD4XRI ", "FQD4XMP ", "FQD8R   ", "FQD8RI  ", "FQD8MP  ", "FQDRR   ", "FQDRRI  ",
    "FQDRMP  ", "FRODR   ", "FRODRI  ", "FRODMP  ", "FTR3R   ", "FTR3RI  ", "FTR3MP  ", "FTR6R   ",
    "FTR6RI  ", "FTR6MP  ", "FTRRR   ", "FTRRRI  ", "FTRRMP  ", "FTUBR   ", "FTUBRI  ", "FTUBMP  ",
    "FWLDR   ", "FWLDRI  ", "FWLDMP  ", "HTFFR   ", "HTFLR   ", "QHDYR   ", "QBARR   ", "QQD4R   ",
    "QQD8R   ", "QRODR   ", "QBEMR   ", "QCONR   ", "QTETR   ", "QHEXR   ", "QPENR   ", "QTR3R   ",
    "QTR6R   ", "QTX6R   ", "QTUBR   ", "SBEMR   ", "SBEMRI  ", "SBEMMP  ", "SBENR   ", "SBENRI  ",
    "SBENMP  ", "UFSTR   ", "UBARR   ", "UBEMR   ", "UBS1R   ", "UBENR   ", "UBSHR   ", "UCONR   ",
    "UGAPR   ", "UHEXR   ", "UPENR   ", "UQD4R   ", "UQD8R   ", "UQDRR   ", "URODR   ", "USHRR   ",
    "UTETR   ", "UTR3R   ", "UTRRR   ", "UTR6R   ", "UTX6R   ", "UTUBR   ", "UWLDR   ", "UELSR   ",
    "KFSTR   ", "KBARR   ", "KBEMR   ", "KBENR   ", "KCONR   ", "KHEXR   ", "KPENR   ", "KQD4R   ",
    "KQD8R   ", "KQDRR   ", "KRODR   ", "KSHRR   ", "KTETR   ", "KTR3R   ", "KTRRR   ", "KTR6R   ",
    "KTX6R   ", "KTUBR   ", "KWLDR   ", "KMASR   ", "KNM2R   ", "STX6R   ", "STX6RI  ", "STX6MP  ",
    "ETX6R   ", "ETX6RI  ", "ETX6MP  ", "SBSHR   ", "SBSHRI  ", "SBSHMP  ", "EBSHR   ", "EBSHRI  ",
    "EBSHMP  ", "FGAPR   ", "SWLDR   ", "SWLDRI  ", "SWLDMP  ", "SFSTR   ", "SFSTRI  ", "SFSTMP  ",
    "EFSTR   ", "EFSTRI  ", "EFSTMP  ", "FFSTR   ", "FFSTRI  ", "FFSTMP  ", "SBM3R   ", "SBM3RI  ",
    "SBM3MP  ", "FBM3R   ", "FBM3RI  ", "FBM3MP  ", "SWDPR   ", "SWDPRI  ", "SWDPMP  ", "EWDPR   ",
    "EWDPRI  ", "EWDPMP  ", "FWDPR   ", "FWDPRI  ", "FWDPMP  ",
};
// The count follows from the array itself, so adding a name to the initializer changes it with no
// other edit.
const int vdm_NASLibXdbEntityCount =
    static_cast<int>(sizeof vdm_NASLibXdbEntityNames / sizeof vdm_NASLibXdbEntityNames[0]);

// The rows known so far, in table order (rows of a name keep their order: the row's
// occurrence number counts among them). Per row: name, card, form, class, element-node,
// sections, ncomp, transform, same, rtype, qualifier, kind, line, first-part positions
// (64 per section; element-node blocks of 8 per section x 8 + corner), second-part positions.
const vdm_NASLibXdbRow vdm_NASLibXdbRows[] = {
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 2, "GPF", 13, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 3, "GPF", 14, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 3, "MPC GPF", 15, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 145, nullptr, 16, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"DISPR   ", nullptr, 0, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"DISPR   ", nullptr, 0, 1, 0, 1, 1, 0, 0, 19, nullptr, 10, 0,
     {1},
     {}},
    {"DISPRI  ", nullptr, 5, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0,
     {1, 2, 3, 4, 5, 6},
     {7, 8, 9, 10, 11, 12}},
    {"DISPMP  ", nullptr, 6, 1, 0, 1, 6, 0, 0, 1, nullptr, 9, 0,
     {1, 2, 3, 4, 5, 6},
     {7, 8, 9, 10, 11, 12}},
    {"VELOR   ", nullptr, 0, 1, 0, 1, 6, 0, 0, 4, nullptr, 0, 0,
     {1, 2, 3, 4, 5, 6},
     {}},
    {"STETR   ", "CTET    ", 0, 4, 0, 1, 6, 39, 0, 35, nullptr, 0, 0,
     {5, 13, 19, 6, 14, 20},
     {}},
    {"ETETR   ", "CTET    ", 0, 4, 0, 1, 6, -39, 0, 30, nullptr, 0, 0,
     {5, 13, 19, 6, 14, 20},
     {}},
    {"SQD4R   ", "CQD4    ", 0, 4, 0, 2, 6, 0, 0, 35, nullptr, 0, 0,
     {2, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 0, 12},
     {}},
    {"SQD4R   ", "CQD4    ", 0, 4, 1, 2, 6, 0, 1, 35, nullptr, 0, 0,
     {2, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 0, 12},
     {}},
    {"FBARR   ", "CBAR    ", 0, 4, 1, 1, 8, 0, 0, 94, nullptr, 0, 1,
     {7, 2, 1, 8, 5, 6, 0, 0, 7, 4, 3, 8, 5, 6},
     {}},
    {"SBARR   ", "CBAR    ", 0, 4, 1, 4, 6, 0, 0, 35, nullptr, 11, 0,
     {1, 0, 0, 0, 0, 0, 0, 5, 10, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 5, 11, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 5, 12, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 5, 13, 0, 0, 0, 0, 0, 0, 5},
     {}},
    {"SBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 35, "AXIAL", 0, 0,
     {5},
     {}},
    {"FELSR   ", nullptr, 0, 4, 0, 1, 8, 0, 0, 94, nullptr, 3, 0,
     {1},
     {}},
    {"FELSR   ", nullptr, 0, 4, 1, 1, 8, 0, 1, 94, nullptr, 3, 0,
     {1},
     {}},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "PLY", 5, 0,
     {1, 2, 0, 3},
     {}},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "INTERLAMINAR", 41, 0,
     {0, 0, 0, 0, 5, 4},
     {}},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "PLY", 42, 0,
     {1, 2, 0, 3, 5, 4},
     {}},
    {"QBARR   ", "CBAR    ", 0, 4, 0, 1, 3, 0, 0, 70, nullptr, 69, 0,
     {1, 2, 3},
     {}},
    {"QBARR   ", "CBAR    ", 0, 4, 0, 1, 3, 0, 0, 6, nullptr, 69, 0,
     {4, 5, 6},
     {}},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 98, nullptr, 0, 0,
     {1},
     {}},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 125, nullptr, 0, 0,
     {2},
     {}},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 51, nullptr, 12, 0,
     {3},
     {}},
    {"SBM3R   ", "CBM3    ", 0, 4, 1, 4, 6, 0, 0, 35, nullptr, 8, 0,
     {},
     {}},
};
// Computed the same way as the entity count; vdm_NASLib_xdbRow, vdm_NASLib_xdbRowReadable and the
// read's selector check all bound row indices by it.
const int vdm_NASLibXdbRowCount = static_cast<int>(sizeof vdm_NASLibXdbRows / sizeof vdm_NASLibXdbRows[0]);

namespace {

// Node association codes passed to vis_ConnectNodeAssoc: kAssocInternal gives each node's internal
// grid id to InternalNodes, and kAssocFluid gives the flag by which the read drops nodes for kind
// 9 and kind 10 rows.
enum { kAssocInternal = 37, kAssocFluid = 39 };

bool SameName(const char* a, const char* b)
{
    // Only the first 8 characters count, so the blanks that pad a name to 8 must match as well;
    // strncmp also stops early at a terminator.
    return std::strncmp(a, b, 8) == 0;
}

// The analysis kind of the library's solution type.
int StateKind(const vdm_NASLib* lib)
{
    // Solution types 2 and 7 give 2, type 3 gives 1, type 4 gives 4, and every other type gives 3;
    // DefinePart passes the value to the result definitions as their kind argument.
    switch (lib->soltype) {
    case 2:
    case 7: return 2;
    case 3: return 1;
    case 4: return 4;
    default: return 3;
    }
}

// Internal grid id -> node index, built once from the node associations of "EQEXING ".
vsy_IntHash* InternalNodes(vdm_NASLib* lib)
{
    // The map is cached on the XDB state and reused by every later scan and read. When its
    // creation fails the cache stays null, so the next call tries again.
    vdm_NASLibXdb* x = lib->xdb;
    if (x->internalnodes)
        return x->internalnodes;
    x->internalnodes = vsy_IntHashBegin();
    if (!x->internalnodes)
        return nullptr;
    // Every node is asked for its association, and only positive internal ids enter the map, so a
    // node without one can never receive grid values.
    for (int n = 1; n <= lib->numnodes; ++n) {
        int internal = 0;
        vis_ConnectNodeAssoc(lib->connect, kAssocInternal, 1, &n, &internal);
        if (internal > 0)
            vsy_IntHashInsert(x->internalnodes, internal, n);
    }
    return x->internalnodes;
}

int ElemType(const vdm_NASLibXdbRow& row)
{
    // Gives -1 for grid rows, which have no card, and for cards the element table does not know;
    // vdm_NASLib_xdbRowReadable rejects element rows that get -1.
    const vdm_NASLibXdbElem* e = row.card ? vdm_NASLib_xdbElem(row.card) : nullptr;
    return e ? e->etype : -1;
}

// The element index of an element key (0: not in the element key table).
int ElemIndex(vdm_NASLib* lib, int key, int etype)
{
    // The lookup key is key * 100 + etype, so key 12 of type 33 looks up 1233. The bound keeps
    // that sum within int, and non-positive keys or negative types give 0 at once.
    if (key <= 0 || etype < 0 || key > (0x7FFFFFFF - etype) / 100)
        return 0;
    int e = 0;
    // A miss leaves e at 0, and an index outside 1..numelems is also reported as 0, so callers
    // only test for 0.
    vsy_IntHashLookup(lib->xdb->elemkeys, key * 100 + etype, &e);
    return e >= 1 && e <= lib->numelems ? e : 0;
}

int NodeCount(vdm_NASLib* lib, int e)
{
    int n = 0;
    // A failed lookup or a non-positive count is reported as 0 nodes.
    vis_ConnectElemNum(lib->connect, 1, e, &n);
    return n > 0 ? n : 0;
}

std::int64_t ElemNodeLength(vdm_NASLib* lib)
{
    // Summed in 64 bits because the node counts of all elements together can exceed int.
    // DefinePart sizes element-node datasets as ncomp times this total.
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e)
        total += NodeCount(lib, e);
    return total;
}

// Enters one dataset of (subcase, state, row) in value form `form` (part 0 the first or
// only dataset, 1 the second of a pair), or adds the current entry to the one already
// defined under that key.
void DefinePart(vdm_NASLib* lib, int row, int subcase, int state, int part, int form)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    int pos = 0, page = 0;
    // The position of the current directory entry, as left by the caller's walk, is what the
    // dataset remembers; the read opens this entry again to find the records.
    vdm_NASxdbioEntryPos(x->io, &pos, &page);
    // Each row owns two key slots, 2 * row and 2 * row + 1, so the parts of a complex row never
    // meet another row's slot. For example, row 3 part 1 is slot 7 and row 4 part 0 is slot 8.
    const int key[3] = {subcase, state, 2 * row + part};
    void* found = nullptr;
    vsy_VHashTableLookup(x->resultsets, key, &found);
    // A dataset already exists for this subcase, state and part, so this entry only joins its
    // locator. vdm_NASLocAddKey drops null objects and the locator's own key (pos, page, 0), so
    // passing the row keeps the entry, and meeting the defining entry again adds nothing.
    if (found) {
        // The key set's objects are not owned: each further key carries its table row.
        vdm_NASLocAddKey(static_cast<vdm_NASLoc*>(found), pos, page, 0, const_cast<vdm_NASLibXdbRow*>(&r));
        return;
    }
    const int comps[1] = {-1};
    vdm_Dataset* ds = nullptr;
    const int kind = StateKind(lib);
    // Grid rows make a node dataset over all nodes, with the flag argument set to 1 only for 3 or
    // 6 components. Element-node rows size their data as ncomp times the summed node counts, and
    // other rows get one block per element.
    if (r.cls == 1) {
        vdm_ResultDefNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, r.ncomp == 3 || r.ncomp == 6 ? 1 : 0,
                             r.ncomp, lib->numnodes, subcase, state, 0, &ds);
    } else if (r.elemnode) {
        vdm_ResultDefElemNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0,
                                 r.ncomp * ElemNodeLength(lib), r.ncomp, lib->numelems, subcase, state, 0, &ds);
    } else {
        vdm_ResultDefElemSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0, r.ncomp, lib->numelems,
                             subcase, state, 0, &ds);
    }
    // When no dataset could be defined, nothing is stored under the key, so a later entry with the
    // same key tries again.
    if (!ds)
        return;
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (!loc) {
        vdm_DatasetEnd(ds);
        return;
    }
    // The arguments are position 0, kind -1, section r.form, curvature pos and start page. The
    // entry's place is therefore held in curvature and start, which makes the locator's own key
    // (pos, page, 0), and the read walks that key first.
    vdm_NASLocDef(loc, 0, -1, r.form, pos, page, r.ncomp, form);
    // The read finds the table row through the selector alone.
    loc->selector = row;
    // The locator is shared: the resultsets table finds it for later entries of the same key, and
    // vdm_NASLib_AddDataset pairs it with the dataset.
    vsy_VHashTableInsert(x->resultsets, key, loc);
    vdm_NASLib_AddDataset(lib, loc, ds);
    void* titles = nullptr;
    // Titles exist only when vdm_NASLib_xdbSubcaseTitles has filed this subcase; otherwise all
    // three texts are empty strings.
    if (x->titles)
        vsy_HashTableLookup(x->titles, subcase, &titles);
    const vdm_NASLibXdbTitles* t = static_cast<const vdm_NASLibXdbTitles*>(titles);
    // The argument after form is 1 for forms 1 and 2, the first datasets of a split pair. The next
    // one is 2 only for rtype 30 with 6 components.
    vdm_NASLib_SetDatasetAttributes(ds, t ? t->text[0] : "", t ? t->text[1] : "", t ? t->text[2] : "", form, form == 1 || form == 2 ? 1 : 0,
                                    r.rtype == 30 && r.ncomp == 6 ? 2 : 0, r.name);
}

// A real row gives one dataset; a complex row one of both parts with the complex-as-one
// option, else two: real and imaginary parts, or magnitude and phase.
void Define(vdm_NASLib* lib, int row, int subcase, int state)
{
    const int form = vdm_NASLibXdbRows[row].form;
    // A real row, or any complex row when lib->complexone is set, gives one dataset of the row's
    // own form (0, 5 or 6). For forms 5 and 6 the read then takes both parts as pairs.
    if (form == 0 || lib->complexone) {
        DefinePart(lib, row, subcase, state, 0, form);
        return;
    }
    // A split pair maps form 5 to forms 1 and 3 and form 6 to forms 2 and 4. The read takes
    // r.first for forms 1 and 2 and r.second for forms 3 and 4; a DISPRI row thus makes form 1 in
    // slot 2 * row and form 3 in slot 2 * row + 1.
    DefinePart(lib, row, subcase, state, 0, form == 5 ? 1 : 2);
    DefinePart(lib, row, subcase, state, 1, form == 5 ? 3 : 4);
}

} // namespace

int vdm_NASLib_xdbSubcaseTitles(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    // The title table is made once and kept on the XDB state.
    if (!x->titles) {
        x->titles = vsy_HashTableBegin();
        if (!x->titles)
            return 1;
    }
    int keylen = 0;
    // An entity without data yields no titles, and this is not treated as an error.
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0)
        return 0;
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        // Status 1 means a record was read; any other status ends the table with 0.
        if (status != 1)
            return 0;
        int subcase = 0;
        vdm_NASxdbioRecordInts(x->io, 1, 1, &subcase);
        // Word 1 of the record holds the subcase.
        if (subcase == 0)
            subcase = 1;
        // A repeated subcase reuses its entry, so the last record of a subcase sets its titles.
        void* held = nullptr;
        vsy_HashTableLookup(x->titles, subcase, &held);
        vdm_NASLibXdbTitles* t = static_cast<vdm_NASLibXdbTitles*>(held);
        if (!t) {
            // The block is not zeroed; all three texts are written below before it is read.
            t = static_cast<vdm_NASLibXdbTitles*>(vsy_Malloc(sizeof *t));
            if (!t)
                return 1;
            vsy_HashTableInsert(x->titles, subcase, t);
        }
        // Three texts of 32 words each, 4 characters a word.
        for (int k = 0; k < 3; ++k) {
            int words[32];
            char field[128];
            // Text k spans words 2 + 32k through 33 + 32k of the record; the third text, for
            // example, starts at word 66.
            vdm_NASxdbioRecordInts(x->io, 2 + 32 * k, 32, words);
            std::memcpy(field, words, sizeof field);
            // Null bytes become blanks so the trim sees one blank-padded field of 128 characters.
            for (char& c : field)
                if (c == '\0')
                    c = ' ';
            char trimmed[257];
            vdm_UtilTrimText(field, 128, trimmed);
            // A fixed-length copy followed by a terminator, so a longer text is cut rather than
            // overrunning the field.
            std::memcpy(t->text[k], trimmed, sizeof t->text[k] - 1);
            t->text[k][sizeof t->text[k] - 1] = '\0';
        }
    }
}

int vdm_NASLib_xdbRow(const char* name, int start)
{
    // A linear search. Passing the previous hit + 1 as start visits every row of one name in table
    // order.
    for (int k = start; k < vdm_NASLibXdbRowCount; ++k)
        if (SameName(vdm_NASLibXdbRows[k].name, name))
            return k;
    return -1;
}

int vdm_NASLib_xdbRowReadable(int row)
{
    if (row < 0 || row >= vdm_NASLibXdbRowCount)
        return 0;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    // In the table, the SQD4R rows have 2 sections and the STETR and ETETR rows have a transform,
    // so none of them is read.
    if (r.transform != 0 || r.sections > 1 || r.same)
        return 0;
    if (r.cls == 1)
        return r.kind == 0 || r.kind == 9 ? 1 : 0;
    // Element rows also need a card that vdm_NASLib_xdbElem knows; the FELSR rows have no card,
    // get -1 and are passed over.
    return (r.kind == 0 || r.kind == 12) && ElemType(r) >= 0 ? 1 : 0;
}

void vdm_NASLib_xdbScanResult(vdm_NASLib* lib, int subcase, int row)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    // This check comes before readability, so these result types set the analysis class even from
    // a row that defines no dataset.
    if (r.rtype == 6 || r.rtype == 15 || r.rtype == 70)
        lib->analysisclass = 2;
    if (!vdm_NASLib_xdbRowReadable(row))
        return;
    // The dataset table is made on the first readable row and keyed by three ints: subcase, state
    // and slot.
    if (!x->resultsets) {
        x->resultsets = vsy_VHashTableBegin();
        if (!x->resultsets)
            return;
        vsy_VHashTableDef(x->resultsets, 3, 64);
    }
    int keylen = 0;
    // Without data, or without a key, there is nothing to define.
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0 || keylen < 1)
        return;
    const int etype = ElemType(r);
    if (r.cls != 1 && etype < 0)
        return;
    // Building the internal-node map here means that a grid row whose map cannot be built defines
    // no datasets at all.
    vsy_IntHash* nodes = r.cls == 1 ? InternalNodes(lib) : nullptr;
    if (r.cls == 1 && !nodes)
        return;
    // The states this entry holds, each defined once.
    vsy_IntHash* seen = vsy_IntHashBegin();
    if (!seen)
        return;
    for (;;) {
        int key[3];
        if (!vdm_NASxdbioNextKey(x->io, key))
            break;
        // A three-word key holds the state first and the id second; shorter keys hold the id first
        // and the state second. State 0 of a nonzero subcase counts as state 1, and the read
        // applies the same rule.
        int state = keylen == 3 ? key[0] : key[1];
        if (state == 0 && subcase != 0)
            state = 1;
        int had = 0;
        vsy_IntHashLookup(seen, state, &had);
        // The first record of each state defines its datasets, or joins this entry to datasets
        // already defined. Later records of that state only advance.
        if (!had) {
            vsy_IntHashInsert(seen, state, 1);
            Define(lib, row, subcase, state);
        } else if (r.cls == 1) {
            // A grid entity lists each grid once per state: the first repeat of a state
            // means the values of every state have been seen.
            break;
        }
        int status = 0;
        // Any status other than 1 ends the entry.
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            break;
    }
    vsy_IntHashEnd(seen);
}

namespace {

// The values of one record at its positions into out, `stride` floats apart.
void TakeValues(vdm_NASxdbio* io, int keylen, const int* positions, int ncomp, int stride, float* out)
{
    // Position 0 marks a component with no word, and its output slot keeps its old value. Position
    // p is read from word p + keylen, so p 5 with a 2-word key is word 7.
    for (int c = 0; c < ncomp; ++c) {
        if (positions[c] <= 0)
            continue;
        float v = 0.0f;
        vdm_NASxdbioRecordFloats(io, positions[c] + keylen, 1, &v);
        out[c * stride] = v;
    }
}

} // namespace

void vdm_NASLib_xdbReadValues(vdm_NASLib* lib, vdm_Dataset* dataset, vdm_NASLoc* loc, int ncols, const int* cols,
                              float* values, std::int64_t length, std::int64_t* offsets)
{
    vdm_NASLibXdb* x = lib->xdb;
    // A locator whose selector is not a table row yields nothing.
    if (loc->selector < 0 || loc->selector >= vdm_NASLibXdbRowCount)
        return;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[loc->selector];
    int first = 0, second = 0, third = 0;
    // The second index is the state. The first index stands below where the scan used the subcase,
    // in the state-0 rule.
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    const int state = second;
    const int etype = ElemType(r);
    const int form = loc->form;
    const bool both = form == 5 || form == 6;
    // Forms 5 and 6 hold both parts interleaved, so each location takes 2 * ncomp floats; a
    // 6-component DISPRI row gives 12.
    const int perloc = both ? 2 * r.ncomp : r.ncomp;
    // The positions of the part this dataset holds; a both-part dataset takes pairs.
    const int* part = form == 3 || form == 4 ? r.second : r.first;
    // Grid rows need the internal-id map to place a record; without it the read stops.
    vsy_IntHash* nodes = r.cls == 1 ? InternalNodes(lib) : nullptr;
    if (r.cls == 1 && !nodes)
        return;
    const int numloc = r.cls == 1 ? lib->numnodes : lib->numelems;
    // Where each location's values start in the buffer.
    std::int64_t* start = static_cast<std::int64_t*>(vsy_MallocArray(numloc + 1, sizeof(std::int64_t)));
    vsy_IntHash* wanted = nullptr;
    // start is indexed from 1, so index 0 is unused and the array has numloc + 1 entries.
    if (!start)
        return;
    std::int64_t total = 0;
    if (ncols > 0) {
        // A selection: locations take their place in the order their values come.
        wanted = vsy_IntHashBegin();
        // wanted maps a location to its 1-based place in cols. Indices outside 1..numloc are left
        // out and so never receive values.
        for (int k = 0; k < ncols && wanted; ++k)
            if (cols[k] >= 1 && cols[k] <= numloc)
                vsy_IntHashInsert(wanted, cols[k], k + 1);
        // A location has no room until its first record arrives. Its start and offset are -1, and
        // a selected location that gets no values keeps -1.
        for (int k = 0; k <= numloc; ++k)
            start[k] = -1;
        for (int k = 0; k < ncols; ++k)
            offsets[k] = -1;
    } else {
        // A whole read lays locations out in index order. With 6 components per element node,
        // element 1 of 4 nodes starts at 0 and element 2 at 24.
        for (int k = 1; k <= numloc; ++k) {
            start[k] = total;
            total += static_cast<std::int64_t>(perloc) * (r.elemnode ? NodeCount(lib, k) : 1);
        }
    }
    // The walk yields first the locator's own key, the entry the dataset was defined from, then
    // each entry added later; a (0, 0) key ends the walk.
    vdm_NASLocInitKeys(loc);
    for (;;) {
        int pos = 0, page = 0, unused = 0;
        void* object = nullptr;
        vdm_NASLocNextKey(loc, &pos, &page, &unused, &object);
        if (pos == 0 && page == 0)
            break;
        char name[9];
        // An entry that cannot be read or opened is skipped, and its locations keep what they had.
        if (vdm_NASxdbioReadEntry(x->io, pos, page, name) != 0)
            continue;
        int keylen = 0;
        if (vdm_NASxdbioOpenData(x->io, &keylen) != 0 || keylen < 1)
            continue;
        for (;;) {
            int key[3];
            if (!vdm_NASxdbioNextKey(x->io, key))
                break;
            // The same key layout and state-0 rule as the scan. Records of other states leave at
            // at 0 and are passed over.
            int s = keylen == 3 ? key[0] : key[1];
            const int id = keylen == 3 ? key[1] : key[0];
            if (s == 0 && first != 0)
                s = 1;
            int at = 0;
            if (s == state) {
                if (r.cls == 1) {
                    vsy_IntHashLookup(nodes, id, &at);
                    // Kind 9 drops fluid nodes and kind 10 keeps only fluid nodes; kind 0 takes
                    // every mapped node.
                    if (at >= 1 && at <= numloc && r.kind != 0) {
                        int fluid = 0;
                        vis_ConnectNodeAssoc(lib->connect, kAssocFluid, 1, &at, &fluid);
                        if ((r.kind == 9 && fluid) || (r.kind == 10 && !fluid))
                            at = 0;
                    }
                } else {
                    // ElemIndex gives 0 for unknown keys, so such a record is skipped.
                    at = ElemIndex(lib, id, etype);
                }
            }
            // In a selection, a location gets its room from its first record. With cols {7, 3},
            // records for 3 then 7, and a 6-component element row, offsets become {6, 0} and
            // offsets[2] becomes 12. A location not in cols is dropped.
            if (at >= 1 && at <= numloc && wanted) {
                int k = 0;
                vsy_IntHashLookup(wanted, at, &k);
                if (k == 0) {
                    at = 0;
                } else if (start[at] < 0) {
                    const std::int64_t n =
                        static_cast<std::int64_t>(perloc) * (r.elemnode ? NodeCount(lib, at) : 1);
                    // Room that would pass length drops the location, and its offset stays -1.
                    if (total + n > length) {
                        at = 0;
                    } else {
                        start[at] = total;
                        offsets[k - 1] = total;
                        // The room is zeroed, so components without a position read as 0.
                        for (std::int64_t i = 0; i < n; ++i)
                            values[total + i] = 0.0f;
                        total += n;
                    }
                }
            }
            if (at >= 1 && at <= numloc) {
                const std::int64_t base = start[at];
                const int corners = r.elemnode ? NodeCount(lib, at) : 1;
                // Element-node values are written only when every corner's block fits within
                // length.
                if (r.elemnode && corners > 0 && base + static_cast<std::int64_t>(perloc) * corners <= length) {
                    float* out = values + base;
                    // A whole read does not clear the buffer, so with mode1 set the slice goes
                    // through vdm_UtilUndefToZerof first; a selection has already zeroed its room.
                    if (lib->mode1 && !wanted)
                        vdm_UtilUndefToZerof(out, static_cast<std::int64_t>(perloc) * corners);
                    // Only the first two corners are filled, each from its own block of 8
                    // positions (part + 8 * c) with at most 8 components. FBARR, for example,
                    // fills corner 1 from positions 7, 2, 1, 8, 5, 6 and corner 2 from 7, 4, 3, 8,
                    // 5, 6.
                    for (int c = 0; c < corners && c < 2; ++c)
                        TakeValues(x->io, keylen, part + 8 * c, r.ncomp < 8 ? r.ncomp : 8, 1, out + c * perloc);
                    // For line-element force rows of type 94, components 1 and 2 of each filled
                    // corner change sign.
                    if (r.line && r.rtype == 94)
                        for (int c = 0; c < corners && c < 2; ++c)
                            for (int k = 1; k <= 2 && k < perloc; ++k)
                                out[c * perloc + k] = -out[c * perloc + k];
                } else if (!r.elemnode && base + perloc <= length) {
                    float* out = values + base;
                    if (lib->mode1 && !wanted)
                        vdm_UtilUndefToZerof(out, perloc);
                    // Both parts go to alternate floats: component c of the first part goes to
                    // out[2c] and of the second part to out[2c + 1].
                    if (both) {
                        TakeValues(x->io, keylen, r.first, r.ncomp < 64 ? r.ncomp : 64, 2, out);
                        TakeValues(x->io, keylen, r.second, r.ncomp < 64 ? r.ncomp : 64, 2, out + 1);
                    } else {
                        TakeValues(x->io, keylen, part, r.ncomp < 64 ? r.ncomp : 64, 1, out);
                    }
                }
            }
            int status = 0;
            vdm_NASxdbioNextRecord(x->io, &status);
            if (status != 1)
                break;
        }
    }
    if (wanted) {
        // offsets receives the total used by the selection as its last entry, so it must have room
        // for ncols + 1 values.
        offsets[ncols] = total;
        vsy_IntHashEnd(wanted);
    }
    vsy_Free(start);
}
