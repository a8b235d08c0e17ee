// Result entities of XDB databases: each entity of the result-entity table defines, per
// subcase and state, a kit result dataset whose locator remembers the directory entries that
// hold its values; a read walks those entries' records again and puts the values where the
// dataset's locations lie.
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdbResult.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLibTransform.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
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
const int vdm_NASLibXdbEntityCount =
    static_cast<int>(sizeof vdm_NASLibXdbEntityNames / sizeof vdm_NASLibXdbEntityNames[0]);

// The rows known so far, in table order (rows of a name keep their order: the row's
// occurrence number counts among them). Per row: name, card, form, class, element-node,
// sections, ncomp, transform, same, rtype, qualifier, kind, first-part positions
// (64 per section; element-node blocks of 8 per section x 8 + corner), second-part positions.
const vdm_NASLibXdbRow vdm_NASLibXdbRows[] = {
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 2, "GPF", 13,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 3, "GPF", 14,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 3, "MPC GPF", 15,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"GPFV    ", nullptr, 0, 1, 0, 1, 6, 0, 0, 145, nullptr, 16,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"DISPR   ", nullptr, 0, 1, 0, 1, 6, 0, 0, 1, nullptr, 9,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"DISPR   ", nullptr, 0, 1, 0, 1, 1, 0, 0, 19, nullptr, 10,
     {1},
     {}, 0},
    {"DISPRI  ", nullptr, 5, 1, 0, 1, 6, 0, 0, 1, nullptr, 9,
     {1, 2, 3, 4, 5, 6},
     {7, 8, 9, 10, 11, 12}, 0},
    {"DISPMP  ", nullptr, 6, 1, 0, 1, 6, 0, 0, 1, nullptr, 9,
     {1, 2, 3, 4, 5, 6},
     {7, 8, 9, 10, 11, 12}, 0},
    {"VELOR   ", nullptr, 0, 1, 0, 1, 6, 0, 0, 4, nullptr, 0,
     {1, 2, 3, 4, 5, 6},
     {}, 0},
    {"STETR   ", "CTET    ", 0, 4, 0, 1, 6, 39, 0, 35, nullptr, 0,
     {5, 13, 19, 6, 14, 20},
     {}, 0},
    {"ETETR   ", "CTET    ", 0, 4, 0, 1, 6, -39, 0, 30, nullptr, 0,
     {5, 13, 19, 6, 14, 20},
     {}, 0},
    {"SQD4R   ", "CQD4    ", 0, 4, 0, 2, 6, 0, 0, 35, nullptr, 0,
     {2, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 0, 12},
     {}, 2},
    {"SQD4R   ", "CQD4    ", 0, 4, 1, 2, 6, 0, 1, 35, nullptr, 0,
     {2, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 0, 12},
     {}, 2},
    {"FBARR   ", "CBAR    ", 0, 4, 1, 1, 8, 0, 0, 94, nullptr, 0,
     {7, 2, 1, 8, 5, 6, 0, 0, 7, 4, 3, 8, 5, 6},
     {}, 0},
    {"SBARR   ", "CBAR    ", 0, 4, 1, 4, 6, 0, 0, 35, nullptr, 11,
     {1, 0, 0, 0, 0, 0, 0, 5, 10, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 5, 11, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 5, 12, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 5, 13, 0, 0, 0, 0, 0, 0, 5},
     {}, 0},
    {"SBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 35, "AXIAL", 0,
     {5},
     {}, 0},
    {"FELSR   ", nullptr, 0, 4, 0, 1, 8, 0, 0, 94, nullptr, 3,
     {1},
     {}, 0},
    {"FELSR   ", nullptr, 0, 4, 1, 1, 8, 0, 1, 94, nullptr, 3,
     {1},
     {}, 0},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "PLY", 5,
     {1, 2, 0, 3},
     {}, 0},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "INTERLAMINAR", 41,
     {0, 0, 0, 0, 5, 4},
     {}, 0},
    {"TQD4R   ", "CQD4    ", 0, 4, 0, 1, 6, 0, 0, 35, "PLY", 42,
     {1, 2, 0, 3, 5, 4},
     {}, 0},
    {"QBARR   ", "CBAR    ", 0, 4, 0, 1, 3, 0, 0, 70, nullptr, 69,
     {1, 2, 3},
     {}, 0},
    {"QBARR   ", "CBAR    ", 0, 4, 0, 1, 3, 0, 0, 6, nullptr, 69,
     {4, 5, 6},
     {}, 0},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 98, nullptr, 0,
     {1},
     {}, 0},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 125, nullptr, 0,
     {2},
     {}, 0},
    {"UBARR   ", "CBAR    ", 0, 4, 0, 1, 1, 0, 0, 51, nullptr, 12,
     {3},
     {}, 0},
    {"SBM3R   ", "CBM3    ", 0, 4, 1, 4, 6, 0, 0, 35, nullptr, 8,
     {},
     {}, 0},
};
const int vdm_NASLibXdbRowCount = static_cast<int>(sizeof vdm_NASLibXdbRows / sizeof vdm_NASLibXdbRows[0]);

namespace {

enum { kAssocInternal = 37, kAssocFluid = 39 };

bool SameName(const char* a, const char* b)
{
    return std::strncmp(a, b, 8) == 0;
}

bool Layered(int kind)
{
    return kind == 5 || kind == 41 || kind == 42;
}

bool GpfKind(int kind)
{
    return kind >= 13 && kind <= 16;
}

// Values per element node: element-node rows and the element nodal forces of the grid point
// force balance.
bool ElemNode(const vdm_NASLibXdbRow& r)
{
    return r.elemnode || r.kind == 16;
}

bool GridRow(const vdm_NASLibXdbRow& r)
{
    return r.cls == 1 && r.kind != 16;
}

// The analysis kind of the library's solution type.
int StateKind(const vdm_NASLib* lib)
{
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
    vdm_NASLibXdb* x = lib->xdb;
    if (x->internalnodes)
        return x->internalnodes;
    x->internalnodes = vsy_IntHashBegin();
    if (!x->internalnodes)
        return nullptr;
    for (int n = 1; n <= lib->numnodes; ++n) {
        int internal = 0;
        vis_ConnectNodeAssoc(lib->connect, kAssocInternal, 1, &n, &internal);
        if (internal > 0)
            vsy_IntHashInsert(x->internalnodes, internal, n);
    }
    return x->internalnodes;
}

// The element-type numbers a row's records are keyed with: a range for the scalar and
// boundary kinds, else that of the row's element card. false: none.
bool ElemTypes(const vdm_NASLibXdbRow& r, int* first, int* last)
{
    switch (r.kind) {
    case 1: *first = 24, *last = 27; return true;
    case 3:
    case 36: *first = 16, *last = 19; return true;
    case 4: *first = 20, *last = 23; return true;
    case 7: *first = 44, *last = 46; return true;
    default: break;
    }
    const vdm_NASLibXdbElem* e = r.card ? vdm_NASLib_xdbElem(r.card) : nullptr;
    if (!e || e->etype < 0)
        return false;
    *first = *last = e->etype;
    return true;
}

// The element index of an element key (0: not in the element key table).
int ElemIndex(vdm_NASLib* lib, int key, int etype)
{
    if (key <= 0 || etype < 0 || key > (0x7FFFFFFF - etype) / 100)
        return 0;
    int e = 0;
    vsy_IntHashLookup(lib->xdb->elemkeys, key * 100 + etype, &e);
    return e >= 1 && e <= lib->numelems ? e : 0;
}

int FindElem(vdm_NASLib* lib, const vdm_NASLibXdbRow& r, int key)
{
    int first = 0, last = -1;
    if (!ElemTypes(r, &first, &last))
        return 0;
    for (int t = first; t <= last; ++t)
        if (const int e = ElemIndex(lib, key, t))
            return e;
    return 0;
}

int NodeCount(vdm_NASLib* lib, int e)
{
    int n = 0;
    vis_ConnectElemNum(lib->connect, 1, e, &n);
    return n > 0 ? n : 0;
}

std::int64_t ElemNodeLength(vdm_NASLib* lib)
{
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e)
        total += NodeCount(lib, e);
    return total;
}

bool AnyPosition(const vdm_NASLibXdbRow& r)
{
    for (int k = 0; k < 256; ++k)
        if (r.first[k] > 0)
            return true;
    return false;
}

// The state values of the library's solution type: times of a transient, eigenvalues and
// frequencies of modes, load factors of buckling modes.
void StateAttributes(vdm_NASLib* lib, vdm_Dataset* ds, int state)
{
    const vdm_NASLibXdb* x = lib->xdb;
    if (state < 1)
        return;
    switch (lib->soltype) {
    case 4:
        if (state <= x->numtimes)
            vdm_DatasetAddAttValfv(ds, "Time", 1, &x->times[state]);
        break;
    case 2:
    case 7:
        if (x->complexeig) {
            if (state <= (x->numeigenvalues) / 2)
                vdm_DatasetAddAttValfv(ds, "Eigenvalue", 2, &x->eigenvalues[2 * state - 1]);
        } else if (state <= x->numeigenvalues) {
            vdm_DatasetAddAttValfv(ds, "Eigenvalue", 1, &x->eigenvalues[state]);
        }
        if (state <= x->numfrequencies)
            vdm_DatasetAddAttValfv(ds, "Frequency", 1, &x->frequencies[state]);
        break;
    case 3:
        if (state <= x->numeigenvalues)
            vdm_DatasetAddAttValfv(ds, "LoadFactor", 1, &x->eigenvalues[state]);
        break;
    default: break;
    }
}

// A new entry of the table of result datasets; -1 when memory ran out.
int NewSet(vdm_NASLib* lib, vdm_Dataset* ds, int row, int perloc)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (x->numsets == x->setsroom) {
        const int room = x->setsroom > 0 ? 2 * x->setsroom : 64;
        void* more = vsy_ReallocArray(x->sets, room, sizeof(vdm_NASLibXdbSet));
        if (!more)
            return -1;
        x->sets = static_cast<vdm_NASLibXdbSet*>(more);
        x->setsroom = room;
    }
    vdm_NASLibXdbSet& s = x->sets[x->numsets];
    s.dataset = ds;
    s.row = row;
    s.perloc = perloc;
    s.sections = nullptr;
    s.layers = nullptr;
    return x->numsets++;
}

// Enters one dataset of (subcase, state, row) in value form `form` (part 0 the first or
// only dataset, 1 the second of a pair), or adds the current entry to the one already
// defined under that key. The dataset's entry in the set table, -1 none.
int DefinePart(vdm_NASLib* lib, int row, int subcase, int state, int part, int form)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    int pos = 0, page = 0;
    vdm_NASxdbioEntryPos(x->io, &pos, &page);
    const int key[3] = {subcase, state, 2 * row + part};
    void* found = nullptr;
    vsy_VHashTableLookup(x->resultsets, key, &found);
    if (found) {
        const int set = static_cast<int>(reinterpret_cast<std::intptr_t>(found)) - 1;
        vdm_NASLoc* loc = nullptr;
        vdm_DatasetGetUserPtr(x->sets[set].dataset, reinterpret_cast<void**>(&loc));
        // The key set's objects are not owned: each further key carries its table row.
        if (loc)
            vdm_NASLocAddKey(loc, pos, page, 0, const_cast<vdm_NASLibXdbRow*>(&r));
        return set;
    }
    const int comps[1] = {-1};
    vdm_Dataset* ds = nullptr;
    const int kind = StateKind(lib);
    if (GridRow(r)) {
        vdm_ResultDefNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, r.ncomp == 3 || r.ncomp == 6 ? 1 : 0,
                             r.ncomp, lib->numnodes, subcase, state, 0, &ds);
    } else if (ElemNode(r)) {
        vdm_ResultDefElemNodeSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0,
                                 r.ncomp * ElemNodeLength(lib), r.ncomp, lib->numelems, subcase, state, 0, &ds);
    } else {
        vdm_ResultDefElemSec(0, r.rtype, 1, comps, r.qualifier, 0, form, kind, 0, 0, r.ncomp, lib->numelems,
                             subcase, state, 0, &ds);
    }
    if (!ds)
        return -1;
    vdm_NASLoc* loc = vdm_NASLocBegin();
    const int set = loc ? NewSet(lib, ds, row, form == 5 || form == 6 ? 2 * r.ncomp : r.ncomp) : -1;
    if (set < 0) {
        vdm_NASLocEnd(loc);
        vdm_DatasetEnd(ds);
        return -1;
    }
    vdm_NASLocDef(loc, 0, -1, r.form, pos, page, r.ncomp, form);
    loc->selector = row;
    vsy_VHashTableInsert(x->resultsets, key, reinterpret_cast<void*>(static_cast<std::intptr_t>(set + 1)));
    vdm_NASLib_AddDataset(lib, loc, ds);
    StateAttributes(lib, ds, state);
    void* titles = nullptr;
    if (x->titles)
        vsy_HashTableLookup(x->titles, subcase, &titles);
    const vdm_NASLibXdbTitles* t = static_cast<const vdm_NASLibXdbTitles*>(titles);
    vdm_NASLib_SetDatasetAttributes(ds, t ? t->text[0] : "", t ? t->text[1] : "", t ? t->text[2] : "", form,
                                    form == 1 || form == 2 ? 1 : 0, r.rtype == 30 && r.ncomp == 6 ? 2 : 0, r.name);
    return set;
}

// A real row gives one dataset; a complex row one of both parts with the complex-as-one
// option, else two: real and imaginary parts, or magnitude and phase. sets: the two
// datasets' entries (-1 none).
void Define(vdm_NASLib* lib, int row, int subcase, int state, int sets[2])
{
    const int form = vdm_NASLibXdbRows[row].form;
    sets[1] = -1;
    if (form == 0 || lib->complexone) {
        sets[0] = DefinePart(lib, row, subcase, state, 0, form);
        return;
    }
    sets[0] = DefinePart(lib, row, subcase, state, 0, form == 5 ? 1 : 2);
    sets[1] = DefinePart(lib, row, subcase, state, 1, form == 5 ? 3 : 4);
}

// Records that element e has values in a dataset: its packed section word, or for layered
// results one more layer.
void AddElem(vdm_NASLib* lib, int set, int e, int code, int layer, bool layered)
{
    if (set < 0 || e < 1 || e > lib->numelems)
        return;
    vdm_NASLibXdbSet& s = lib->xdb->sets[set];
    if (!s.sections && !(s.sections = vsy_IntHashBegin()))
        return;
    if (layered) {
        if (!s.layers && !(s.layers = vsy_CVectBegin()))
            return;
        vsy_CVectAppend(s.layers, e, layer);
        vsy_IntHashInsert(s.sections, e, 1);
    } else if (code > 0) {
        vsy_IntHashInsert(s.sections, e, code);
    }
}

// The alias records of a layered entity with one-word keys (negative keys): each holds a
// further layer of the record that names it, its layer number in word 3, the next alias in
// word 2 and its values after them.
struct Aliases
{
    enum { kWords = 264 };  // record words kept at most: the 256 positions after link and layer
    vsy_IntHash* index = nullptr; // record word 1 -> entry + 1
    int* layer = nullptr;
    int* link = nullptr;
    std::int64_t* first = nullptr; // where each alias's words start in words
    int* length = nullptr;         // and how many it has
    float* words = nullptr;        // the records' words one after another, word 1 first
    std::int64_t used = 0, wordroom = 0;
    int count = 0, room = 0;

    ~Aliases()
    {
        if (index)
            vsy_IntHashEnd(index);
        vsy_Free(layer);
        vsy_Free(link);
        vsy_Free(first);
        vsy_Free(length);
        vsy_Free(words);
    }
    bool add(vdm_NASxdbio* io, int key)
    {
        if (count == room) {
            const int more = room > 0 ? 2 * room : 16;
            void* l = vsy_ReallocArray(layer, more, sizeof(int));
            if (l)
                layer = static_cast<int*>(l);
            void* k = l ? vsy_ReallocArray(link, more, sizeof(int)) : nullptr;
            if (k)
                link = static_cast<int*>(k);
            void* f = k ? vsy_ReallocArray(first, more, sizeof(std::int64_t)) : nullptr;
            if (f)
                first = static_cast<std::int64_t*>(f);
            void* n = f ? vsy_ReallocArray(length, more, sizeof(int)) : nullptr;
            if (!n)
                return false;
            length = static_cast<int*>(n);
            room = more;
        }
        // The words the record has (no more than the file holds), at most kWords.
        int reclen = 0;
        vdm_NASxdbioRecordLength(io, &reclen);
        const int n = reclen < 0 ? 0 : reclen > kWords ? kWords : reclen;
        if (used + n > wordroom) {
            const std::int64_t more = wordroom > 0 ? 2 * wordroom + n : 1024 + n;
            void* w = vsy_ReallocArray(words, more, sizeof(float));
            if (!w)
                return false;
            words = static_cast<float*>(w);
            wordroom = more;
        }
        int ints[3] = {0, 0, 0};
        vdm_NASxdbioRecordInts(io, 1, 3, ints);
        link[count] = ints[1];
        layer[count] = ints[2];
        first[count] = used;
        length[count] = n;
        vdm_NASxdbioRecordFloats(io, 1, n, words + used);
        used += n;
        vsy_IntHashInsert(index, key, ++count);
        return true;
    }
    // The alias a link names (a negative record key; a positive link names its negative).
    int find(int link) const
    {
        if (link == 0 || !index)
            return -1;
        int at = 0;
        vsy_IntHashLookup(index, link < 0 ? link : -link, &at);
        return at - 1;
    }
};

// Opens the current entry's stream; for layered rows with one-word keys the alias records
// are collected first and the stream opened again with negative keys let through. false
// when the stream cannot be read or memory ran out.
bool OpenStream(vdm_NASLib* lib, const vdm_NASLibXdbRow& r, int* keylen, Aliases* aliases)
{
    vdm_NASxdbio* io = lib->xdb->io;
    if (vdm_NASxdbioOpenData(io, keylen) != 0 || *keylen < 1)
        return false;
    if (*keylen != 1 || !Layered(r.kind))
        return true;
    if (!(aliases->index = vsy_IntHashBegin()))
        return false;
    vdm_NASxdbioSetNegativeKeys(io, 1);
    for (;;) {
        int key[3];
        if (!vdm_NASxdbioNextKey(io, key))
            break;
        int word1 = 0;
        vdm_NASxdbioRecordInts(io, 1, 1, &word1);
        if (word1 < 0 && word1 != -1 && !aliases->add(io, word1))
            return false;
        int status = 0;
        vdm_NASxdbioNextRecord(io, &status);
        if (status != 1)
            break;
    }
    if (vdm_NASxdbioOpenData(io, keylen) != 0)
        return false;
    vdm_NASxdbioSetNegativeKeys(io, 1);
    return true;
}

// What a record's key says: the grid or element key, the state index and, for layered rows,
// the layer number and the alias the record continues with. false: the record is passed
// over (an alias record, a key of 0 or -1).
struct Key
{
    int id, state, layer, link;
};
bool ReadKey(vdm_NASxdbio* io, const vdm_NASLibXdbRow& r, int keylen, const int key[3], int subcase, Key* k)
{
    k->layer = 0;
    k->link = 0;
    if (Layered(r.kind)) {
        if (keylen == 2) {
            k->id = key[0], k->layer = key[1], k->state = 1;
        } else if (keylen == 3) {
            k->state = key[0], k->id = key[1], k->layer = key[2];
        } else {
            int words[3] = {0, 0, 0};
            vdm_NASxdbioRecordInts(io, 1, 3, words);
            if (words[0] <= 0 || key[0] == 0)
                return false;
            k->id = key[0], k->state = key[1], k->link = words[1], k->layer = words[2];
        }
        return true;
    }
    k->id = keylen == 3 ? key[1] : key[0];
    k->state = keylen == 3 ? key[0] : key[1];
    if (k->state == 0 && subcase != 0)
        k->state = 1;
    return true;
}

// The layered kinds a library reads: interlaminar shears inside the ply dataset (kind 42)
// with the interlaminar option, else ply values and interlaminar shears apart (5 and 41).
bool LayeredKindRead(vdm_NASLib* lib, int kind)
{
    return lib->interlaminar ? kind == 42 : kind == 5 || kind == 41;
}

} // namespace

namespace {

// Each record of the current subcase entity with the subcase table's entry of the subcase in
// its word 1 (made when missing; subcase 0 counts as 1 with zeroIsOne); 0, or 1 when memory
// ran out.
template <typename Fn> int EachSubcase(vdm_NASLib* lib, bool zeroIsOne, Fn fn)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (!x->titles && !(x->titles = vsy_HashTableBegin()))
        return 1;
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0)
        return 0;
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            return 0;
        int subcase = 0;
        vdm_NASxdbioRecordInts(x->io, 1, 1, &subcase);
        if (subcase == 0 && zeroIsOne)
            subcase = 1;
        void* held = nullptr;
        vsy_HashTableLookup(x->titles, subcase, &held);
        vdm_NASLibXdbTitles* t = static_cast<vdm_NASLibXdbTitles*>(held);
        if (!t) {
            t = static_cast<vdm_NASLibXdbTitles*>(vsy_Malloc(sizeof *t));
            if (!t)
                return 1;
            std::memset(t, 0, sizeof *t);
            vsy_HashTableInsert(x->titles, subcase, t);
        }
        fn(t);
    }
}

} // namespace

int vdm_NASLib_xdbSubcaseTitles(vdm_NASLib* lib)
{
    vdm_NASxdbio* io = lib->xdb->io;
    return EachSubcase(lib, true, [io](vdm_NASLibXdbTitles* t) {
        // Three texts of 32 words each, 4 characters a word.
        for (int k = 0; k < 3; ++k) {
            int words[32];
            char field[128];
            vdm_NASxdbioRecordInts(io, 2 + 32 * k, 32, words);
            std::memcpy(field, words, sizeof field);
            for (char& c : field)
                if (c == '\0')
                    c = ' ';
            char trimmed[257];
            vdm_UtilTrimText(field, 128, trimmed);
            std::memcpy(t->text[k], trimmed, sizeof t->text[k] - 1);
            t->text[k][sizeof t->text[k] - 1] = '\0';
        }
    });
}

int vdm_NASLib_xdbSubcases(vdm_NASLib* lib)
{
    vdm_NASxdbio* io = lib->xdb->io;
    return EachSubcase(lib, false, [io](vdm_NASLibXdbTitles* t) { vdm_NASxdbioRecordInts(io, 2, 7, t->words); });
}

int vdm_NASLib_xdbRow(const char* name, int start)
{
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
    if (r.kind == 6 || !AnyPosition(r))
        return 0;
    if (r.cls == 1)
        return r.kind == 0 || r.kind == 9 || r.kind == 10 || GpfKind(r.kind) ? 1 : 0;
    int first = 0, last = 0;
    return ElemTypes(r, &first, &last) ? 1 : 0;
}

void vdm_NASLib_xdbScanResult(vdm_NASLib* lib, int subcase, int row)
{
    vdm_NASLibXdb* x = lib->xdb;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
    if (r.rtype == 6 || r.rtype == 15 || r.rtype == 70)
        lib->analysisclass = 2;
    if (!vdm_NASLib_xdbRowReadable(row) || GpfKind(r.kind))
        return;
    const bool layered = Layered(r.kind);
    if (layered && !LayeredKindRead(lib, r.kind))
        return;
    // Grid rows: every grid, structural grids while structural elements exist, fluid grids
    // while fluid elements exist.
    if (GridRow(r) && ((r.kind == 9 && x->numstruct == 0) || (r.kind == 10 && x->numfluid == 0)))
        return;
    if (!x->resultsets) {
        x->resultsets = vsy_VHashTableBegin();
        if (!x->resultsets)
            return;
        vsy_VHashTableDef(x->resultsets, 3, 64);
    }
    vsy_IntHash* nodes = GridRow(r) ? InternalNodes(lib) : nullptr;
    if (GridRow(r) && !nodes)
        return;
    int code = 0;
    vis_LayPosPack(r.sectkind, r.sections, &code);
    Aliases aliases;
    int keylen = 0;
    if (!OpenStream(lib, r, &keylen, &aliases))
        return;
    // The datasets of each state this entry holds: first and second dataset entries.
    vsy_IntHash* firsts = vsy_IntHashBegin();
    vsy_IntHash* seconds = vsy_IntHashBegin();
    for (;;) {
        if (!firsts || !seconds)
            break;
        int key[3];
        if (!vdm_NASxdbioNextKey(x->io, key))
            break;
        Key k;
        if (ReadKey(x->io, r, keylen, key, subcase, &k)) {
            int had = 0;
            vsy_IntHashLookup(firsts, k.state, &had);
            if (had && GridRow(r))
                // A grid entity lists each grid once per state: the first repeat of a state
                // means the values of every state have been seen.
                break;
            // The tables hold a dataset entry + 2 (an entry of -1: no dataset).
            int sets[2] = {had - 2, -1};
            if (!had) {
                Define(lib, row, subcase, k.state, sets);
                vsy_IntHashInsert(firsts, k.state, sets[0] + 2);
                vsy_IntHashInsert(seconds, k.state, sets[1] + 2);
            } else {
                int second = 0;
                vsy_IntHashLookup(seconds, k.state, &second);
                sets[1] = second - 2;
            }
            const int e = GridRow(r) ? 0 : FindElem(lib, r, k.id);
            if (e > 0 && (r.sections > 1 || layered)) {
                for (const int set : sets)
                    AddElem(lib, set, e, code, k.layer, layered);
                // The aliases a one-word-key record names add their layers.
                for (int a = aliases.find(k.link), steps = 0; a >= 0 && steps < aliases.count;
                     a = aliases.find(aliases.link[a]), ++steps)
                    for (const int set : sets)
                        AddElem(lib, set, e, code, aliases.layer[a], true);
            }
        }
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            break;
    }
    if (firsts)
        vsy_IntHashEnd(firsts);
    if (seconds)
        vsy_IntHashEnd(seconds);
}

int vdm_NASLib_xdbGPFPositions(vdm_NASLib* lib, int subcase)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (!x->gpfpositions && !(x->gpfpositions = vsy_HashTableBegin()))
        return 1;
    void* held = nullptr;
    vsy_HashTableLookup(x->gpfpositions, subcase, &held);
    vsy_IntHash* table = static_cast<vsy_IntHash*>(held);
    if (!table) {
        if (!(table = vsy_IntHashBegin()))
            return 1;
        vsy_HashTableInsert(x->gpfpositions, subcase, table);
    }
    vsy_IntHash* nodes = InternalNodes(lib);
    if (!nodes)
        return 1;
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0)
        return 0;
    int divisor = 1;
    for (;;) {
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            return 0;
        int w[2] = {0, 0};
        vdm_NASxdbioRecordInts(x->io, 1, 2, w);
        if (w[0] < 0)
            continue;
        if (w[0] == 0) {
            divisor = w[1] > 0 ? w[1] : 1;
            continue;
        }
        int node = 0;
        vsy_IntHashLookup(nodes, w[0] / divisor, &node);
        if (node > 0)
            vsy_IntHashInsert(table, w[1], node);
    }
}

void vdm_NASLib_xdbScanGPFV(vdm_NASLib* lib, int subcase)
{
    vdm_NASLibXdb* x = lib->xdb;
    // The four rows of the entity: applied loads, SPC forces, MPC forces, element forces.
    int rows[4];
    for (int k = 0, at = -1; k < 4; ++k)
        rows[k] = at = vdm_NASLib_xdbRow("GPFV    ", at + 1);
    if (rows[3] < 0)
        return;
    if (!x->resultsets) {
        x->resultsets = vsy_VHashTableBegin();
        if (!x->resultsets)
            return;
        vsy_VHashTableDef(x->resultsets, 3, 64);
    }
    int keylen = 0;
    if (vdm_NASxdbioOpenData(x->io, &keylen) != 0 || keylen < 1)
        return;
    vsy_IntHash* seen[4] = {vsy_IntHashBegin(), vsy_IntHashBegin(), vsy_IntHashBegin(), vsy_IntHashBegin()};
    for (;;) {
        if (!seen[0] || !seen[1] || !seen[2] || !seen[3])
            break;
        int key[3];
        if (!vdm_NASxdbioNextKey(x->io, key))
            break;
        int w[3] = {0, 0, 0};
        vdm_NASxdbioRecordInts(x->io, 1, 3, w);
        const int state = keylen == 1 ? key[1] : keylen == 2 ? 1 : w[2];
        const int code = keylen == 1 ? w[2] : w[1];
        const int which = code == -1 ? 0 : code == -2 ? 1 : code == -3 ? 2 : code > 0 ? 3 : -1;
        if (which >= 0) {
            int had = 0;
            vsy_IntHashLookup(seen[which], state, &had);
            if (!had) {
                vsy_IntHashInsert(seen[which], state, 1);
                int sets[2];
                Define(lib, rows[which], subcase, state, sets);
            }
        }
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            break;
    }
    for (int k = 0; k < 4; ++k)
        if (seen[k])
            vsy_IntHashEnd(seen[k]);
}

int vdm_NASLib_xdbFinishResults(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    for (int k = 0; k < x->numsets; ++k) {
        vdm_NASLibXdbSet& s = x->sets[k];
        if (!s.sections)
            continue;
        const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[s.row];
        if ((!x->sectlinks && !(x->sectlinks = vsy_DictionaryBegin())) ||
            (s.layers && !x->laylinks && !(x->laylinks = vsy_DictionaryBegin()))) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_NASLibOpen", SYS_ERROR_MEMORY, "Section tables");
            return 1;
        }
        vis_IdTran* table = vis_IdTranBegin();
        if (!table) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_NASLibOpen", SYS_ERROR_MEMORY, "Section tables");
            return 1;
        }
        vis_IdTranDef(table, lib->numelems);
        std::int64_t total = 0;
        for (int e = 1; e <= lib->numelems; ++e) {
            int packed = 0, count = 0;
            vsy_IntHashLookup(s.sections, e, &packed);
            if (s.layers) {
                vsy_CVectNum(s.layers, e, &count);
                vis_LayPosPack(r.sectkind, count, &packed);
            } else if (packed == 0) {
                // An element without values counts one section.
                vis_LayPosPack(r.sectkind, 1, &packed);
            }
            int kindcode = 0;
            vis_LayPosUnpack(packed, &kindcode, &count);
            vis_IdTranSetId(table, e, packed);
            total += static_cast<std::int64_t>(count) * (ElemNode(r) ? NodeCount(lib, e) : 1);
        }
        char name[256] = "";
        vdm_LibraryDefElemSect(lib->library, x->sectlinks, lib->numelems, 0, &x->sectcounter, table, name, nullptr,
                               nullptr);
        vis_IdTranEnd(table);
        vdm_DatasetAddAttValc(s.dataset, "Link.Section", name);
        if (s.layers) {
            char layname[256] = "";
            int flag = 0;
            vdm_LibraryDefElemLays(lib->library, x->laylinks, &x->laycounter, s.layers, layname, &flag);
            if (flag)
                vdm_DatasetAddAttValc(s.dataset, "Link.Layers", layname);
            vsy_CVectEnd(s.layers);
            s.layers = nullptr;
        }
        vdm_DatasetSetLength(s.dataset, total * r.ncomp);
        vsy_IntHashEnd(s.sections);
        s.sections = nullptr;
        if (const int code = vsy_ObjectError(lib->library)) {
            lib->ierr = code;
            vsy_ErrorReport("vdm_NASLibOpen", code, "Section tables");
            return 1;
        }
    }
    return 0;
}

void vdm_NASLib_xdbEndResults(vdm_NASLib* lib)
{
    vdm_NASLibXdb* x = lib->xdb;
    for (int k = 0; k < x->numsets; ++k) {
        if (x->sets[k].sections)
            vsy_IntHashEnd(x->sets[k].sections);
        if (x->sets[k].layers)
            vsy_CVectEnd(x->sets[k].layers);
    }
    vsy_Free(x->sets);
    x->sets = nullptr;
    x->numsets = x->setsroom = 0;
    if (x->elemcodes)
        vsy_IntHashEnd(x->elemcodes);
    x->elemcodes = nullptr;
    if (x->gpfpositions) {
        vsy_HashTableForEach(x->gpfpositions, [](void* p) { vsy_IntHashEnd(static_cast<vsy_IntHash*>(p)); });
        vsy_HashTableEnd(x->gpfpositions);
        x->gpfpositions = nullptr;
    }
    if (x->sectlinks) {
        vsy_DictionaryForEach(x->sectlinks, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_DictionaryEnd(x->sectlinks);
        x->sectlinks = nullptr;
    }
    if (x->laylinks) {
        vsy_DictionaryForEach(x->laylinks, [](void* p) { vsy_CVectEnd(static_cast<vsy_CVect*>(p)); });
        vsy_DictionaryEnd(x->laylinks);
        x->laylinks = nullptr;
    }
}

namespace {

// Where a record's values come from: the stream's current record, or an alias record's kept
// words; value positions count on from `base` words (the key, or the link and layer words).
struct Source
{
    vdm_NASxdbio* io;
    const float* words; // an alias record's words, word 1 first (null: the stream's record)
    int base;
    int count;          // the alias record's words

    float value(int pos) const
    {
        const std::int64_t at = static_cast<std::int64_t>(base) + pos;
        if (words)
            return at >= 1 && at <= count ? words[at - 1] : 0.0f;
        float v = 0.0f;
        vdm_NASxdbioRecordFloats(io, static_cast<int>(at), 1, &v);
        return v;
    }
    bool minusOne(int pos) const
    {
        if (words)
            return false;
        int i = 0;
        vdm_NASxdbioRecordInts(io, base + pos, 1, &i);
        return i == -1;
    }
};

// The values of n positions into out, `stride` floats apart. A word whose integer is -1
// holds no value: springs and heat results leave the slot unset, three-node beams put 0.
void Take(const Source& src, const int* pos, int n, int stride, int kind, float* out)
{
    const bool unset = kind == 3 || kind == 36 || kind == 69, zero = kind == 8;
    for (int c = 0; c < n; ++c) {
        if (pos[c] <= 0)
            continue;
        if ((unset || zero) && src.minusOne(pos[c])) {
            if (zero)
                out[c * stride] = 0.0f;
            continue;
        }
        out[c * stride] = src.value(pos[c]);
    }
}

// One block of positions (from index at of the row's position lists) in the dataset's form:
// the part it holds, or both parts as pairs.
void TakeBlock(const Source& src, const vdm_NASLibXdbRow& r, int at, int n, int form, float* out)
{
    if (form == 5 || form == 6) {
        Take(src, r.first + at, n, 2, r.kind, out);
        Take(src, r.second + at, n, 2, r.kind, out + 1);
    } else {
        Take(src, (form == 3 || form == 4 ? r.second : r.first) + at, n, 1, r.kind, out);
    }
}

void RectToPolar(double re, double im, float* magnitude, float* phase)
{
    *magnitude = static_cast<float>(std::sqrt(re * re + im * im));
    if (re == 0.0) {
        *phase = im > 0.0 ? 90.0f : im < 0.0 ? 270.0f : 0.0f;
        return;
    }
    double p = std::atan(im / re) * 180.0 / 3.141592653589793;
    if (re < 0.0)
        p += 180.0;
    *phase = static_cast<float>(p);
}

// Bar stresses and strains: the axial term (the block's eighth position) added to the
// block's first value; magnitudes and phases are added as the complex numbers they are.
void AddAxial(const Source& src, const vdm_NASLibXdbRow& r, int at, int form, float* out)
{
    const int p0 = r.first[at], p7 = r.first[at + 7], q0 = r.second[at], q7 = r.second[at + 7];
    switch (form) {
    case 0:
    case 1:
        if (p0 > 0 && p7 > 0)
            out[0] += src.value(p7);
        return;
    case 3:
        if (q0 > 0 && q7 > 0)
            out[0] += src.value(q7);
        return;
    case 5:
        if (p0 > 0 && p7 > 0)
            out[0] += src.value(p7);
        if (q0 > 0 && q7 > 0)
            out[1] += src.value(q7);
        return;
    default: break;
    }
    if (p0 <= 0 || p7 <= 0 || q0 <= 0 || q7 <= 0)
        return;
    const double rad = 3.141592653589793 / 180.0;
    const double m1 = src.value(p0), f1 = src.value(q0) * rad, m2 = src.value(p7), f2 = src.value(q7) * rad;
    float magnitude = 0.0f, phase = 0.0f;
    RectToPolar(m1 * std::cos(f1) + m2 * std::cos(f2), m1 * std::sin(f1) + m2 * std::sin(f2), &magnitude, &phase);
    if (form == 6) {
        out[0] = magnitude;
        out[1] = phase;
    } else {
        out[0] = form == 2 ? magnitude : phase;
    }
}

bool UndefinedValue(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

// Element forces: the shears of line elements and the moments of shell elements turn their
// sign, in the sense of the value form (values no record gave stay as they are).
void TurnForces(vdm_NASLib* lib, int e, int ncomp, int form, float* out)
{
    int cls = 0;
    vis_ConnectElemAssoc(lib->connect, 0, 1, &e, &cls);
    const int first = cls == 4 ? 1 : cls == 2 ? 3 : 0, last = cls == 4 ? 2 : cls == 2 ? 5 : -1;
    for (int c = first; c <= last && c < ncomp; ++c) {
        if (form == 5 || form == 6) {
            if (!UndefinedValue(out[2 * c]))
                out[2 * c] = vdm_NASLib_NegateValue(form == 5 ? 1 : 2, out[2 * c]);
            if (!UndefinedValue(out[2 * c + 1]))
                out[2 * c + 1] = vdm_NASLib_NegateValue(form == 5 ? 3 : 4, out[2 * c + 1]);
        } else if (!UndefinedValue(out[c])) {
            out[c] = vdm_NASLib_NegateValue(form, out[c]);
        }
    }
}

// What one read needs to put a location's values in the buffer.
struct Reader
{
    vdm_NASLib* lib;
    const vdm_NASLibXdbRow* r;
    int form, perloc, numloc;
    bool grid, elemnode;
    vis_IdTran* sections;     // packed section word by element (null: one section each)
    std::int64_t* start;      // where each location's values start (-1 not yet)
    vsy_IntHash* wanted;      // a selection: location -> its place among the ids + 1
    std::int64_t* offsets;
    std::int64_t total;
    float* values;
    std::int64_t length;

    int sectionCount(int at) const
    {
        if (!sections || grid)
            return 1;
        int packed = 0, code = 0, count = 0;
        vis_IdTranGetId(sections, at, &packed);
        vis_LayPosUnpack(packed, &code, &count);
        return count;
    }
    std::int64_t span(int at) const
    {
        return static_cast<std::int64_t>(perloc) * (elemnode ? NodeCount(lib, at) : 1) * sectionCount(at);
    }
    // The slots of a location (null: not read): a selected location takes its place the
    // first time a value of it comes.
    float* place(int at)
    {
        if (at < 1 || at > numloc)
            return nullptr;
        const std::int64_t n = span(at);
        if (wanted) {
            int k = 0;
            vsy_IntHashLookup(wanted, at, &k);
            if (k == 0)
                return nullptr;
            if (start[at] < 0) {
                if (total + n > length)
                    return nullptr;
                start[at] = total;
                offsets[k - 1] = total;
                for (std::int64_t i = 0; i < n; ++i)
                    values[total + i] = 0.0f;
                total += n;
            }
        }
        if (start[at] < 0 || start[at] + n > length)
            return nullptr;
        float* out = values + start[at];
        if (lib->mode1 && !wanted)
            vdm_UtilUndefToZerof(out, n);
        return out;
    }
};

// Grid point forces: applied loads, SPC and MPC forces at their grids, element nodal forces at
// the grid's place among the element's nodes.
void ReadGPF(Reader& rd, int keylen, int state)
{
    vdm_NASLib* lib = rd.lib;
    vdm_NASLibXdb* x = lib->xdb;
    vsy_IntHash* nodes = InternalNodes(lib);
    if (!nodes)
        return;
    int subcase = 0;
    vdm_NASxdbioEntrySubcase(x->io, &subcase);
    if (subcase == 0)
        subcase = 1;
    void* held = nullptr;
    if (x->gpfpositions)
        vsy_HashTableLookup(x->gpfpositions, subcase, &held);
    vsy_IntHash* positions = static_cast<vsy_IntHash*>(held);
    const int kind = rd.r->kind;
    const int want = kind == 13 ? -1 : kind == 14 ? -2 : kind == 15 ? -3 : 0;
    int pending = 0, chainnode = 0;
    for (;;) {
        int key[3];
        if (!vdm_NASxdbioNextKey(x->io, key))
            break;
        int w[3] = {0, 0, 0};
        vdm_NASxdbioRecordInts(x->io, 1, 3, w);
        int node = 0, code = 0, first = 0;
        bool take = true;
        if (keylen == 1) {
            // A grid's records are chained by their position keys: the records between are
            // passed over until the one the chain names.
            if (pending != 0 && w[0] != pending)
                take = false;
            if (take) {
                if (pending != 0) {
                    node = chainnode;
                } else if (positions) {
                    vsy_IntHashLookup(positions, w[0], &node);
                }
                pending = w[1];
                chainnode = node;
                code = w[2];
                first = 4;
                take = key[1] == state;
            }
        } else {
            vsy_IntHashLookup(nodes, w[0], &node);
            code = w[1];
            first = keylen == 2 ? 3 : 4;
            take = keylen == 2 || w[2] == state;
        }
        if (take && node >= 1 && node <= lib->numnodes) {
            float* out = nullptr;
            if (kind == 16 && code > 0) {
                int c = 0, e = 0;
                if (x->elemcodes)
                    vsy_IntHashLookup(x->elemcodes, code, &c);
                if (c != 0)
                    vsy_IntHashLookup(x->elemkeys, c, &e);
                int n = 0, conn[64];
                int slot = -1;
                if (e >= 1 && e <= lib->numelems) {
                    vis_ConnectElemNum(lib->connect, 1, e, &n);
                    if (n > 0 && n <= 64) {
                        vis_ConnectElemNode(lib->connect, e, &n, conn);
                        for (int k = 0; k < n && slot < 0; ++k)
                            if (conn[k] == node)
                                slot = k;
                    }
                }
                if (slot < 0) {
                    // An element not found ends the grid's chain.
                    chainnode = 0;
                } else if ((out = rd.place(e)) != nullptr) {
                    out += static_cast<std::int64_t>(slot) * rd.perloc;
                }
            } else if (code == want && want != 0) {
                out = rd.place(node);
            }
            if (out) {
                // Both parts: the real (or magnitude) parts first, the other parts after them.
                const int part = rd.form == 3 || rd.form == 4 ? first + 6 : first;
                vdm_NASxdbioRecordFloats(x->io, part, 6, out);
                if (rd.form == 5 || rd.form == 6)
                    vdm_NASxdbioRecordFloats(x->io, first + 6, 6, out + 6);
            }
        }
        if (pending == 0)
            chainnode = 0;
        int status = 0;
        vdm_NASxdbioNextRecord(x->io, &status);
        if (status != 1)
            break;
    }
}

// One element's values of one record (or alias) of an element-node row.
void FillElemNode(Reader& rd, const Source& src, int e, float* out)
{
    vdm_NASLib* lib = rd.lib;
    const vdm_NASLibXdbRow& r = *rd.r;
    const int nn = NodeCount(lib, e);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, corners = 0;
    vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
    vis_ShapeNumCorn(shape, nn, &corners);
    if (corners > nn || corners <= 0 || r.kind == 8)
        corners = nn;
    if (corners > 8)
        corners = 8;
    const bool quadratic = maxi == 3 && r.kind != 8 && corners < nn;
    const int sections = rd.sectionCount(e) < 4 ? rd.sectionCount(e) : 4;
    static const int beam3[3] = {0, 2, 1};
    for (int s = 0; s < sections && s < r.sections; ++s) {
        float* sect = out + static_cast<std::int64_t>(s) * nn * rd.perloc;
        for (int c = 0; c < corners; ++c) {
            const int corner = r.kind == 8 && c < 3 ? beam3[c] : c;
            if (corner >= nn)
                continue;
            // Quadratic elements take their corners first and their midside values after.
            const int slot = quadratic ? c : corner;
            const int block = 8 * (r.same ? s * 8 : s * 8 + c);
            float* v = sect + static_cast<std::int64_t>(slot) * rd.perloc;
            TakeBlock(src, r, block, r.ncomp < 8 ? r.ncomp : 8, rd.form, v);
            if (r.kind == 11 && (r.rtype == 30 || r.rtype == 35))
                AddAxial(src, r, block, rd.form, v);
            if (r.rtype == 94)
                TurnForces(lib, e, r.ncomp, rd.form, v);
            if (r.transform != 0 && (r.ncomp == 3 || r.ncomp == 6))
                vdm_NASLib_TransformValues(lib, e, r.transform < 0 ? -r.transform : r.transform, 0, 0, 0, 0, r.ncomp, r.transform < 0 ? 1 : 0, rd.form, v);
        }
        if (quadratic)
            vdm_ElemDataReorder(shape, maxi, maxj, rd.perloc, sect);
    }
}

// One element's values of one record (or alias) of an element row, section by section from
// slot `first` on.
void FillElem(Reader& rd, const Source& src, int e, float* out, int sections)
{
    const vdm_NASLibXdbRow& r = *rd.r;
    const int n = r.ncomp < 64 ? r.ncomp : 64;
    for (int s = 0; s < sections && s < 4; ++s) {
        float* v = out + static_cast<std::int64_t>(s) * rd.perloc;
        TakeBlock(src, r, 64 * s, n, rd.form, v);
        if (r.kind == 11 && (r.rtype == 30 || r.rtype == 35))
            AddAxial(src, r, 64 * s, rd.form, v);
        if (r.rtype == 94)
            TurnForces(rd.lib, e, r.ncomp, rd.form, v);
        if (r.transform != 0 && (r.ncomp == 3 || r.ncomp == 6))
            vdm_NASLib_TransformValues(rd.lib, e, r.transform < 0 ? -r.transform : r.transform, 0, 0, 0, 0, r.ncomp,
                                       r.transform < 0 ? 1 : 0, rd.form, v);
    }
}

} // namespace

void vdm_NASLib_xdbReadValues(vdm_NASLib* lib, vdm_Dataset* dataset, vdm_NASLoc* loc, int ncols, const int* cols,
                              float* values, std::int64_t length, std::int64_t* offsets)
{
    vdm_NASLibXdb* x = lib->xdb;
    if (loc->selector < 0 || loc->selector >= vdm_NASLibXdbRowCount)
        return;
    const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[loc->selector];
    int subcase = 0, state = 0, third = 0;
    vdm_DatasetGetIndices(dataset, &subcase, &state, &third);
    const bool layered = Layered(r.kind);
    Reader rd{};
    rd.lib = lib;
    rd.r = &r;
    rd.form = loc->form;
    rd.perloc = rd.form == 5 || rd.form == 6 ? 2 * r.ncomp : r.ncomp;
    rd.grid = GridRow(r);
    rd.elemnode = ElemNode(r);
    rd.numloc = rd.grid ? lib->numnodes : lib->numelems;
    rd.values = values;
    rd.length = length;
    rd.offsets = offsets;
    if (x->sectlinks && !rd.grid) {
        int kind = 0;
        void* object = nullptr;
        vdm_DatasetGetLinkSection(dataset, x->sectlinks, &kind, &object, nullptr, nullptr);
        rd.sections = static_cast<vis_IdTran*>(object);
    }
    vsy_IntHash* nodes = rd.grid ? InternalNodes(lib) : nullptr;
    if (rd.grid && !nodes)
        return;
    rd.start = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(rd.numloc) + 1, sizeof(std::int64_t)));
    if (!rd.start)
        return;
    // Layered results: each element's next layer slot; element-node results without a shared
    // block: elements already filled by their first record.
    int* nextlayer = layered ? static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(rd.numloc) + 1, sizeof(int))) : nullptr;
    unsigned char* filled = rd.elemnode && !r.same && !GpfKind(r.kind)
                                ? static_cast<unsigned char*>(vsy_MallocArray(static_cast<std::int64_t>(rd.numloc) + 1, 1))
                                : nullptr;
    if ((layered && !nextlayer) || (rd.elemnode && !r.same && !GpfKind(r.kind) && !filled)) {
        vsy_Free(rd.start);
        vsy_Free(nextlayer);
        vsy_Free(filled);
        return;
    }
    if (nextlayer)
        std::memset(nextlayer, 0, sizeof(int) * (static_cast<std::size_t>(rd.numloc) + 1));
    if (filled)
        std::memset(filled, 0, static_cast<std::size_t>(rd.numloc) + 1);
    if (ncols > 0) {
        // A selection: locations take their place in the order their values come.
        rd.wanted = vsy_IntHashBegin();
        for (int k = 0; k < ncols && rd.wanted; ++k)
            if (cols[k] >= 1 && cols[k] <= rd.numloc)
                vsy_IntHashInsert(rd.wanted, cols[k], k + 1);
        for (int k = 0; k <= rd.numloc; ++k)
            rd.start[k] = -1;
        for (int k = 0; k < ncols; ++k)
            offsets[k] = -1;
    } else {
        for (int k = 1; k <= rd.numloc; ++k) {
            rd.start[k] = rd.total;
            rd.total += rd.span(k);
        }
    }
    vdm_NASLocInitKeys(loc);
    for (;;) {
        int pos = 0, page = 0, unused = 0;
        void* object = nullptr;
        vdm_NASLocNextKey(loc, &pos, &page, &unused, &object);
        if (pos == 0 && page == 0)
            break;
        char name[9];
        if (vdm_NASxdbioReadEntry(x->io, pos, page, name) != 0)
            continue;
        Aliases aliases;
        int keylen = 0;
        if (!OpenStream(lib, r, &keylen, &aliases))
            continue;
        if (GpfKind(r.kind)) {
            // The grid point force balance of a state lies in one entry.
            ReadGPF(rd, keylen, state);
            break;
        }
        const Source src{x->io, nullptr, layered && keylen == 1 ? 3 : keylen, 0};
        for (;;) {
            int key[3];
            if (!vdm_NASxdbioNextKey(x->io, key))
                break;
            Key k;
            int at = 0;
            if (ReadKey(x->io, r, keylen, key, subcase, &k) && (k.state == 0 || k.state == state)) {
                if (rd.grid) {
                    vsy_IntHashLookup(nodes, k.id, &at);
                    if (at >= 1 && at <= rd.numloc && r.kind != 0) {
                        int fluid = 0;
                        vis_ConnectNodeAssoc(lib->connect, kAssocFluid, 1, &at, &fluid);
                        if ((r.kind == 9 && fluid) || (r.kind == 10 && !fluid))
                            at = 0;
                    }
                } else {
                    at = FindElem(lib, r, k.id);
                }
            }
            float* out = at >= 1 && at <= rd.numloc && !(filled && filled[at]) ? rd.place(at) : nullptr;
            if (out && rd.grid) {
                TakeBlock(src, r, 0, r.ncomp < 64 ? r.ncomp : 64, rd.form, out);
            } else if (out && layered) {
                // Each record, and each alias it names, is the element's next layer.
                const int count = rd.sectionCount(at);
                if (nextlayer[at] < count)
                    FillElem(rd, src, at, out + static_cast<std::int64_t>(nextlayer[at]++) * rd.perloc, 1);
                for (int a = aliases.find(k.link), steps = 0; a >= 0 && steps < aliases.count;
                     a = aliases.find(aliases.link[a]), ++steps) {
                    const Source alias{nullptr, aliases.words + aliases.first[a], 3, aliases.length[a]};
                    if (nextlayer[at] < count)
                        FillElem(rd, alias, at, out + static_cast<std::int64_t>(nextlayer[at]++) * rd.perloc, 1);
                }
            } else if (out && rd.elemnode) {
                if (filled)
                    filled[at] = 1;
                FillElemNode(rd, src, at, out);
            } else if (out) {
                FillElem(rd, src, at, out, rd.sectionCount(at) < r.sections ? rd.sectionCount(at) : r.sections);
            }
            int status = 0;
            vdm_NASxdbioNextRecord(x->io, &status);
            if (status != 1)
                break;
        }
    }
    if (rd.wanted) {
        offsets[ncols] = rd.total;
        vsy_IntHashEnd(rd.wanted);
    }
    vsy_Free(rd.start);
    vsy_Free(nextlayer);
    vsy_Free(filled);
}
