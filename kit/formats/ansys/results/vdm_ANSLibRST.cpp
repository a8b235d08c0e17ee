// The reading of an ANSYS result file's model: the file and results headers, the node and
// element number tables, the set table, the geometry header, the element types, real
// constants, coordinate systems, node locations and element descriptions, then (through
// vdm_ANSLibProp.cpp) components, sections, materials, cyclic groups and shell data, and the
// model datasets.
//
// Every count and position comes from the file: counts are checked against the words the
// file holds before anything is sized by them, positions are checked by the record file, and
// every record is read into a destination of known capacity.
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formats/ansys/vdm_ANSElemName.h"
#include "kit/formats/ansys/vdm_ANSLibDegenerate.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/model/state/vis_State.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Opens a result file: vdm_ANSLib_OpenRST counts the words in the file's pieces, seeks back to the
// first record and runs ReadModel, which reads headers, number tables, geometry tables, nodes,
// elements and the property data in file order. Each step that fails reports through
// vdm_ANSLib_Stop, which sets lib->ierr and returns the code, so ReadModel stops at the first
// nonzero result. Steps that return nothing leave only lib->ierr, which ReadModel checks after
// calling them. The helpers at the end (Seek, ReadInts, ReadDoubles, Keep, GrowBuffers, ReadIndex)
// are shared with vdm_ANSLibProp.cpp, and most reads go into lib->ibuf and lib->dbuf with capacity
// lib->bufsize. kOpen names the routine in every error report.
const char* const kOpen = "vdm_ANSLib_OpenRST";
// A zero two-word position, used as a start position and as a zero extra base.
const int kZero[2] = {0, 0};

// Node flags of the model datasets: node systems, double-precision coordinates.
const int kNodeFlags = 0x1;
// Used in place of kNodeFlags when lib->doubleprec is set.
const int kNodeFlagsDouble = 0x11;

// Coordinate-system types of the file (0 .. 3) as kit types.
const int kSystemTypes[4] = {1, 2, 3, 5};

// Unit systems 0 .. 7: length, mass and temperature units.
const int kUnits[8][3] = {{11, 109, 305}, {1, 101, 301}, {2, 102, 302}, {9, 104, 304},
                          {8, 104, 304},  {1, 101, 302}, {3, 105, 302}, {4, 101, 302}};

// The routine sets of the result directory.
bool InSet(int routine, std::initializer_list<int> set)
{
    for (int r : set)
        if (r == routine)
            return true;
    return false;
}

template <typename T> T* Allocate(vdm_ANSLib* lib, std::int64_t n)
{
    // At least one element is allocated, so a count of 0 still gives a pointer. On failure the
    // error is reported, lib->ierr is set and null is returned.
    T* p = static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T)));
    if (!p)
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc table");
    return p;
}

// A position of two words.
struct Pos
{
    // The two words are passed as they stand to the record file's seek. Word builds one with a
    // zero second word.
    int w[2];
};

Pos Word(int position)
{
    return {{position, 0}};
}

Pos Wide(const int* words)
{
    return {{words[0], words[1]}};
}

} // namespace

void vdm_ANSLib_HeaderText(const int* words, int n, int textrev, char* text)
{
    // text needs room for 4 * n + 1 characters; for example, n 20 fills the 81-character title.
    std::memcpy(text, words, static_cast<std::size_t>(4 * n));
    if (textrev)
        for (int k = 0; k < n; ++k) {
            char* w = text + 4 * k;
            std::swap(w[0], w[3]);
            std::swap(w[1], w[2]);
        }
    int len = 4 * n;
    text[len] = '\0';
    // Nulls inside the text become blanks so they do not cut it short, and then trailing blanks
    // are dropped. For example, the letters AB followed by two null bytes give AB.
    for (int k = 0; k < len; ++k)
        if (text[k] == '\0')
            text[k] = ' ';
    while (len > 0 && text[len - 1] == ' ')
        text[--len] = '\0';
}

namespace {

// A count of entities read from the file: not negative and not beyond the file's words.
bool CountOk(vdm_ANSLib* lib, std::int64_t n)
{
    // Counts are also kept within INT_MAX because they are stored as int.
    return n >= 0 && n <= lib->filewords && n <= INT_MAX;
}

int BadCount(vdm_ANSLib* lib, const char* what, std::int64_t n)
{
    char text[128];
    vsy_StringFormat(text, sizeof text, "%s count= %lld does not fit the file", what, static_cast<long long>(n));
    return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, text);
}

// The positions of the geometry tables: the 32-bit one of releases up to 8.5, else the
// 64-bit one as the extra base position.
struct Table
{
    Pos position;
    Pos extra;
};

Table GeoTable(vdm_ANSLib* lib, int word32, int word64)
{
    if (lib->release10 <= 85)
        return {Word(lib->ghead[word32]), Word(0)};
    return {Word(0), Wide(lib->ghead + word64)};
}

bool SeekTable(vdm_ANSLib* lib, const Table& t)
{
    return vdm_ANSLib_Seek(lib, t.position.w, t.extra.w);
}

// Reads an integer record of n values into a new array (zeros where the record is shorter
// or cannot be read: these tables are not checked).
int* ReadTable(vdm_ANSLib* lib, const Pos& position, const Pos& extra, std::int64_t n)
{
    // A short record is zeroed up to n words by ReadInts. When the seek fails, the whole table is
    // zeroed instead.
    int* values = Allocate<int>(lib, n);
    if (!values)
        return nullptr;
    int count = 0;
    if (vdm_ANSLib_Seek(lib, position.w, extra.w))
        vdm_ANSLib_ReadInts(lib, values, n, n, &count);
    else
        std::memset(values, 0, sizeof(int) * static_cast<std::size_t>(n > 0 ? n : 1));
    return values;
}

// The positions of a geometry table of the numbers 1 .. n (element types, real constants,
// coordinate systems, sections), one per number, 0 for a number not in use. The index is one
// record of n positions; files of release 21.1 and later may hold only the numbers in use,
// as a record of those numbers (ascending, within 1 .. n) followed by a record of their
// positions. error: the index record cannot be read into n positions (it is longer).
int* ReadIndex(vdm_ANSLib* lib, const Pos& position, const Pos& extra, std::int64_t n, bool* error)
{
    *error = false;
    int* index = Allocate<int>(lib, n);
    if (!index)
        return nullptr;
    // The index starts at zeros, so a failed seek returns a table of unused numbers.
    std::memset(index, 0, sizeof(int) * static_cast<std::size_t>(n > 0 ? n : 1));
    int count = 0;
    if (!vdm_ANSLib_Seek(lib, position.w, extra.w))
        return index;
    if (!vdm_ANSLib_ReadInts(lib, index, n, n, &count)) {
        *error = true;
        return index;
    }
    // Older releases, or an empty read, keep the first record as a dense index.
    if (lib->release10 < 211 || count <= 0)
        return index;
    // The first record is taken as a dense index unless its entries are strictly ascending numbers
    // within 1..n. A dense index containing a 0 or a repeated position therefore stays as read.
    for (int k = 0; k < count; ++k)
        if (index[k] < 1 || index[k] > n || (k > 0 && index[k] <= index[k - 1]))
            return index;
    // The positions record comes next. For example, numbers 2 and 5 with positions 100 and 180,
    // and n 6, give the index 0, 100, 0, 0, 180, 0.
    int* positions = Allocate<int>(lib, count);
    if (!positions) {
        vsy_Free(index);
        return nullptr;
    }
    int held = 0;
    // A short or unreadable second record leaves the first record as the index.
    if (vdm_ANSLib_ReadInts(lib, positions, count, 0, &held) && held == count) {
        int* numbers = index;
        index = Allocate<int>(lib, n);
        if (!index) {
            vsy_Free(numbers);
            vsy_Free(positions);
            return nullptr;
        }
        std::memset(index, 0, sizeof(int) * static_cast<std::size_t>(n > 0 ? n : 1));
        for (int k = 0; k < count; ++k)
            index[numbers[k] - 1] = positions[k];
        vsy_Free(numbers);
    }
    vsy_Free(positions);
    return index;
}

// An id translation of n entries from a table of numbers.
void FillIdTran(vis_IdTran* idtran, int n, const int* numbers)
{
    vis_IdTranDef(idtran, n);
    for (int i = 1; i <= n; ++i)
        vis_IdTranSetId(idtran, i, numbers[i - 1]);
}

// ---------------------------------------------------------------- headers

int ReadHeaders(vdm_ANSLib* lib)
{
    int count = 0;
    int header[VDM_ANSLIBIO_HEADER];
    // The file header is the first record. Reading at least VDM_ANSLIBIO_HEADER words zeroes any
    // words it lacks before the copy.
    if (!vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, VDM_ANSLIBIO_HEADER, &count))
        return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read file header");
    std::memcpy(header, lib->ibuf, sizeof header);
    // Words 2 and 3 are formatted as integers for the time and date texts.
    vsy_StringFormat(lib->timetext, sizeof lib->timetext, "%d", header[2]);
    vsy_StringFormat(lib->datetext, sizeof lib->datetext, "%d", header[3]);
    char title[81];
    // The title is the 20 words starting at word 40: 80 characters plus a terminator.
    vdm_ANSLib_HeaderText(header + 40, 20, lib->textrev, title);
    std::memcpy(lib->title, title, sizeof title);

    lib->gprop = vis_GPropBegin();
    if (!lib->gprop)
        return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
    vis_GPropSetValuec(lib->gprop, 3, lib->title);
    vis_GPropSetValuec(lib->gprop, 5, "ANSYS");
    vis_GPropSetValuec(lib->gprop, 6, lib->io->releasetext);
    vis_GPropSetValuec(lib->gprop, 8, lib->datetext);
    vis_GPropSetValuec(lib->gprop, 7, lib->timetext);
    vis_GPropSetValuei(lib->gprop, 2, VDM_ANSLIB_RST);

    static const int kPhysics[5] = {0, 1, 2, 4, 5};
    // filekind 1..4 selects kPhysics[filekind]; any other kind uses entry 0.
    lib->physics = kPhysics[lib->filekind >= 1 && lib->filekind <= 4 ? lib->filekind : 0];
    lib->twod = 0;
    lib->analysis = 0;

    // The results header is the next record and is copied into rhead whole.
    if (!vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, VDM_ANSLIB_HEADER, &count))
        return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read results header");
    std::memcpy(lib->rhead, lib->ibuf, sizeof lib->rhead);
    static const int kAnalysis[9] = {1, 3, 2, 6, 4, 4, 6, 5, 6};
    // rhead[7] indexes kAnalysis only within 0..8; otherwise analysis stays 0.
    if (lib->rhead[7] >= 0 && lib->rhead[7] <= 8)
        lib->analysis = kAnalysis[lib->rhead[7]];

    lib->connect = vis_ConnectBegin();
    if (!lib->connect)
        return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, 0, 0);

    // rhead[15] is the geometry header position that ReadGeometry seeks, so 0 leaves nothing to
    // read.
    if (lib->rhead[15] == 0)
        return vdm_ANSLib_Stop(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");

    const int unit = lib->rhead[19];
    // Unit systems 0..7 select a row of kUnits. Any other value leaves lib->units null, and then
    // no units dataset is defined.
    if (unit >= 0 && unit <= 7) {
        lib->units = vis_UnitsBegin();
        if (!lib->units)
            return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
        vis_UnitsSetBase(lib->units, 1, kUnits[unit][0]);
        vis_UnitsSetBase(lib->units, 2, kUnits[unit][1]);
        vis_UnitsSetBase(lib->units, 4, kUnits[unit][2]);
        vis_UnitsSetBase(lib->units, 7, 501);
    }

    // The DOF reference record follows the results header.
    const int ndof = lib->rhead[4];
    // ndof sizes dofrefs and dofnames and is copied out of ibuf, so it must fit bufsize.
    if (ndof < 0 || ndof > lib->bufsize)
        return BadCount(lib, "DOF", ndof);
    lib->dofrefs = Allocate<int>(lib, ndof);
    if (!lib->dofrefs)
        return lib->ierr;
    lib->dofnames = Allocate<char[VDM_ANSLIB_DOFNAME]>(lib, ndof);
    if (!lib->dofnames)
        return lib->ierr;
    lib->numdofs = ndof;
    // A short or failed read zeroes the buffer up to ndof words, so every reference copied next is
    // defined.
    vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, ndof, &count);
    std::memcpy(lib->dofrefs, lib->ibuf, sizeof(int) * static_cast<std::size_t>(ndof));
    // The DOFs are named by their reference numbers; fluid files name them by the labels of
    // their sets only.
    for (int k = 0; k < ndof; ++k) {
        const vdm_ANSLibDofRow* row = vdm_ANSLib_DofByRef(lib->dofrefs[k]);
        // A reference that vdm_ANSLib_DofByRef does not find gives an empty name.
        const char* name = row && lib->filekind != VDM_ANSLIB_KIND_RFL ? row->name : "";
        vsy_StringFormat(lib->dofnames[k], VDM_ANSLIB_DOFNAME, "%s", name);
    }
    // Both flags are stored as 0 or 1, from word 32 and from one bit of word 39.
    lib->complexflag = lib->rhead[32] != 0 ? 1 : 0;
    lib->reducedstress = (lib->rhead[39] & 0x4000000) != 0 ? 1 : 0;
    return 0;
}

// Node and element number tables, the set table.
int ReadNumbers(vdm_ANSLib* lib)
{
    const std::int64_t nnode = lib->rhead[2], nelem = lib->rhead[6];
    if (!CountOk(lib, nnode))
        return BadCount(lib, "Node", nnode);
    if (!CountOk(lib, nelem))
        return BadCount(lib, "Element", nelem);
    vdm_ANSLib_Progress(lib, "NOD");
    // The node numbers come from the table at rhead[14], in solution order, so solnodeids maps
    // index i to the file's number.
    int* numbers = ReadTable(lib, Word(lib->rhead[14]), Word(0), nnode);
    if (!numbers)
        return lib->ierr;
    FillIdTran(lib->solnodeids, static_cast<int>(nnode), numbers);
    vsy_Free(numbers);
    vdm_ANSLib_Progress(lib, "ELM");
    numbers = ReadTable(lib, Word(lib->rhead[13]), Word(0), nelem);
    if (!numbers)
        return lib->ierr;
    FillIdTran(lib->solelemids, static_cast<int>(nelem), numbers);
    vsy_Free(numbers);

    vdm_ANSLib_Progress(lib, "DSI");
    const std::int64_t maxsets = lib->rhead[3];
    if (!CountOk(lib, maxsets))
        return BadCount(lib, "Set", maxsets);
    lib->maxsets = static_cast<int>(maxsets);
    // numsets is rhead[8] clamped to 0..maxsets.
    lib->numsets = lib->rhead[8] < 0 ? 0 : lib->rhead[8] < lib->maxsets ? lib->rhead[8] : lib->maxsets;
    // After release 5.4 the set table has two halves of maxsets words. For example, maxsets 3
    // reads 6 words, and words s and 3 + s become the pair for set s in settable.
    const bool wide = lib->release10 > 54;
    int* table = ReadTable(lib, Word(lib->rhead[10]), Word(0), wide ? 2 * maxsets : maxsets);
    lib->settable = Allocate<int>(lib, 2 * maxsets);
    lib->setdofs = Allocate<int>(lib, lib->numsets);
    if (!table || !lib->settable || !lib->setdofs) {
        vsy_Free(table);
        return lib->ierr;
    }
    for (std::int64_t s = 0; s < maxsets; ++s) {
        lib->settable[2 * s] = table[s];
        lib->settable[2 * s + 1] = wide ? table[maxsets + s] : 0;
    }
    std::memset(lib->setdofs, 0, sizeof(int) * static_cast<std::size_t>(lib->numsets > 0 ? lib->numsets : 1));
    vsy_Free(table);
    return 0;
}

int ReadGeometry(vdm_ANSLib* lib)
{
    vdm_ANSLib_Progress(lib, "GEO");
    int count = 0;
    // When the seek fails, the header is zeroed, so every table in it reads as absent.
    if (vdm_ANSLib_Seek(lib, Word(lib->rhead[15]).w, kZero))
        vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, VDM_ANSLIB_HEADER, &count);
    else
        std::memset(lib->ibuf, 0, sizeof(int) * VDM_ANSLIB_HEADER);
    std::memcpy(lib->ghead, lib->ibuf, sizeof lib->ghead);
    // A release-8.1 layout written by a later release.
    if (lib->release10 > 81 && count == 20)
        lib->release10 = 81;
    // The node count comes from the geometry header; the element count comes from the results
    // header and was checked by ReadNumbers.
    const std::int64_t nnode = lib->ghead[3], nelem = lib->rhead[6];
    if (!CountOk(lib, nnode))
        return BadCount(lib, "Node", nnode);
    lib->numnodes = static_cast<int>(nnode);
    lib->numelems = static_cast<int>(nelem);
    // The connectivity is sized here; all node and element data below are indexed 1..numnodes and
    // 1..numelems.
    vis_ConnectDef(lib->connect, lib->numnodes, lib->numelems);
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_ANSLib_Stop(lib, code, "Connectivity");
    // Per-element arrays that OneElement fills and that vdm_ANSLibProp.cpp reads by element index
    // - 1.
    lib->elemform = Allocate<unsigned char>(lib, nelem);
    lib->elemroutine = Allocate<short>(lib, nelem);
    lib->elemtype = Allocate<int>(lib, nelem);
    if (!lib->elemform || !lib->elemroutine || !lib->elemtype)
        return lib->ierr;
    return 0;
}

int ReadTypes(vdm_ANSLib* lib)
{
    vdm_ANSLib_Progress(lib, "ETY");
    const std::int64_t ntype = lib->ghead[1];
    if (!CountOk(lib, ntype))
        return BadCount(lib, "Element type", ntype);
    lib->numtypes = static_cast<int>(ntype);
    lib->types = Allocate<vdm_ANSLibType>(lib, ntype);
    if (!lib->types)
        return lib->ierr;
    // The table is zeroed so that unused type numbers keep ref 0, which OneElement rejects as an
    // undefined type.
    std::memset(lib->types, 0, sizeof(vdm_ANSLibType) * static_cast<std::size_t>(ntype > 0 ? ntype : 1));
    const Table t = GeoTable(lib, 6, 20);
    bool error = false;
    int* index = ReadIndex(lib, t.position, t.extra, ntype, &error);
    if (!index)
        return lib->ierr;
    for (int k = 0; k < lib->numtypes; ++k) {
        int count = 0;
        // An index entry of 0 stands for a type number the file does not use.
        if (index[k] == 0 || !vdm_ANSLib_Seek(lib, Word(index[k]).w, t.extra.w))
            continue;
        // At least 94 words are read, so words up to 93 are defined, with zeros where the record
        // is shorter.
        vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 94, &count);
        vdm_ANSLibType& type = lib->types[k];
        const int* w = lib->ibuf;
        type.ref = w[0];
        type.routine = w[1];
        // keyopts[1..12] take words 2..13; keyopts[0] stays 0.
        for (int o = 1; o <= 12; ++o)
            type.keyopts[o] = w[1 + o];
        type.word33 = w[33];
        type.word60 = w[60];
        type.word62 = w[62];
        type.word93 = w[93];
        // A type enters the routine map only with a positive ref, a routine within range, nonzero
        // node words and word 62 at most 100. A later type of the same routine replaces an earlier
        // one.
        if (type.ref > 0 && type.routine >= 1 && type.routine <= VDM_ANSLIB_ROUTINES && type.word60 != 0 &&
            type.word62 <= 100)
            lib->routinemap[type.routine - 1] = type.ref;
    }
    vsy_Free(index);
    return 0;
}

int ReadRealIndex(vdm_ANSLib* lib)
{
    if (lib->ghead[2] == 0)
        return 0;
    vdm_ANSLib_Progress(lib, "REL");
    const std::int64_t nreal = lib->ghead[2];
    if (!CountOk(lib, nreal))
        return BadCount(lib, "Real constant", nreal);
    const Table t = GeoTable(lib, 7, 22);
    bool error = false;
    lib->realindex = ReadIndex(lib, t.position, t.extra, nreal, &error);
    if (!lib->realindex)
        return lib->ierr;
    lib->numreals = static_cast<int>(nreal);
    // The extra base is kept so that ElemThickness can seek a set's record relative to it later.
    lib->realbase[0] = t.extra.w[0];
    lib->realbase[1] = t.extra.w[1];
    return 0;
}

// Enters a system in the table under its number (a system held there before is ended);
// false (the system ended) when the table cannot take it.
bool EnterSystem(vdm_ANSLib* lib, int number, vis_CoordSys* cs)
{
    // The old entry is looked up before the insert, so a replaced system is ended only after the
    // new one is held.
    void* old = nullptr;
    vsy_HashTableLookup(lib->coordsys, number, &old);
    vis_CoordSysSetId(cs, number);
    if (!vdm_ANSLib_Keep(lib->coordsys, number, cs)) {
        vis_CoordSysEnd(cs);
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Coordinate system table");
        return false;
    }
    if (old && old != cs) {
        // An angle text may name the system it replaces.
        vis_CoordSysEnd(static_cast<vis_CoordSys*>(old));
    }
    int resolved = 0;
    vis_CoordSysResolve(cs, &resolved);
    // maxcsys tracks the largest number held, which RotatedNode uses to number new systems.
    if (number > lib->maxcsys)
        lib->maxcsys = number;
    return true;
}

vis_CoordSys* MakeSystem(vdm_ANSLib* lib, int type, const double* origin, const double* cosines)
{
    vis_CoordSys* cs = vis_CoordSysBegin();
    if (!cs) {
        vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
    vis_CoordSysDef(cs, type);
    return cs;
}

int ReadSystems(vdm_ANSLib* lib)
{
    vdm_ANSLib_Progress(lib, "CSY");
    const std::int64_t ncsys = lib->ghead[5];
    const double origin0[3] = {0, 0, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A file without systems gets systems 1 and 2, of kit types 1 and 2, with identity axes at the
    // origin.
    if (ncsys <= 0) {
        for (int k = 1; k <= 2; ++k) {
            vis_CoordSys* cs = MakeSystem(lib, k, origin0, identity);
            if (!cs || !EnterSystem(lib, k, cs))
                return lib->ierr;
        }
        return 0;
    }
    if (!CountOk(lib, ncsys))
        return BadCount(lib, "Coordinate system", ncsys);
    const Table t = GeoTable(lib, 9, 24);
    bool error = false;
    int* index = ReadIndex(lib, t.position, t.extra, ncsys, &error);
    if (!index)
        return lib->ierr;
    for (std::int64_t k = 0; k < ncsys; ++k) {
        int count = 0;
        if (index[k] == 0 || !vdm_ANSLib_Seek(lib, Word(index[k]).w, t.extra.w) ||
            !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 22, &count))
            continue;
        const double* d = lib->dbuf;
        // Word 21 is the system number, word 20 its file type, words 0..8 the cosines and words
        // 9..11 the origin.
        const double number = d[21];
        if (!(number >= 1 && number <= INT_MAX))
            continue;
        // A file type outside 0..3 falls back to kit type 1.
        const int type = d[20] >= 0 && d[20] <= 3 ? kSystemTypes[static_cast<int>(d[20])] : 1;
        vis_CoordSys* cs = MakeSystem(lib, type, d + 9, d);
        if (!cs || !EnterSystem(lib, static_cast<int>(number), cs)) {
            vsy_Free(index);
            return lib->ierr;
        }
    }
    vsy_Free(index);
    return 0;
}

void CyclicProperties(vdm_ANSLib* lib)
{
    // rhead[20] above 1 is stored as value 10. The origin and third axis of the system numbered
    // rhead[21] are added only when that system is held.
    if (lib->rhead[20] <= 1)
        return;
    vis_GPropSetValuei(lib->gprop, 10, lib->rhead[20]);
    void* value = nullptr;
    vsy_HashTableLookup(lib->coordsys, lib->rhead[21], &value);
    if (!value)
        return;
    double origin[3], cosines[9];
    vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(value), origin, cosines);
    vis_GPropSetValuedv(lib->gprop, 11, origin);
    vis_GPropSetValuedv(lib->gprop, 12, cosines + 6);
}

// A node with rotation angles: the angles go into the rotation state, the node into the
// group, and the node's displacement system is the one of these angles (made once per
// distinct text of the three angles).
int RotatedNode(vdm_ANSLib* lib, int node, const double* angles)
{
    // The state and the group are created on the first rotated node and sized for all nodes.
    if (!lib->rotstate) {
        lib->rotstate = vis_StateBegin();
        lib->rotgroup = vis_GroupBegin();
        if (!lib->rotstate || !lib->rotgroup)
            return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
        vis_StateDef(lib->rotstate, lib->numnodes, 1, 0, VIS_VECTOR);
        vis_GroupDef(lib->rotgroup, lib->numnodes, 1, 0);
    }
    vis_StateSetDatadv(lib->rotstate, node, angles);
    vis_GroupSetIndex(lib->rotgroup, node, 1);
    char text[96];
    // Angles are keyed by their text to 5 decimals, so angles equal to that precision share one
    // system. For example, 30, 0, 0 and 30.000001, 0, 0 give the same key.
    vsy_StringFormat(text, sizeof text, "%10.5f%10.5f%10.5f", angles[0], angles[1], angles[2]);
    void* value = nullptr;
    vsy_DictionaryLookup(lib->angles, text, &value);
    vis_CoordSys* cs = static_cast<vis_CoordSys*>(value);
    if (!cs) {
        // New systems take the number after the largest held, so INT_MAX leaves no number free.
        if (lib->maxcsys == INT_MAX)
            return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Too many coordinate systems");
        double cosines[9];
        int flag = 0;
        vsy_EulerToMat(cosines, 3, angles, &flag);
        const double origin[3] = {0, 0, 0};
        cs = MakeSystem(lib, 1, origin, cosines);
        if (!cs || !EnterSystem(lib, lib->maxcsys + 1, cs))
            return lib->ierr;
        vsy_DictionaryInsert(lib->angles, text, cs);
    }
    int id = 0;
    vis_CoordSysGetId(cs, &id);
    // The node's association 4 becomes the number of the system made for its angles.
    vis_ConnectSetNodeAssoc(lib->connect, 4, node, id);
    return 0;
}

int OneNode(vdm_ANSLib* lib, int node, const double* v)
{
    // Word 0 is the node number, words 1..3 the coordinates and words 4..6 the rotation angles. A
    // number outside the int range becomes 0.
    const int number = v[0] >= INT_MIN && v[0] <= INT_MAX ? static_cast<int>(v[0]) : 0;
    vis_IdTranSetId(lib->nodeids, node, number);
    vis_ConnectSetCoordsdv(lib->connect, node, v + 1);
    vis_ConnectSetNodeAssoc(lib->connect, 10, node, number);
    if (v[4] != 0 || v[5] != 0 || v[6] != 0)
        return RotatedNode(lib, node, v + 4);
    return 0;
}

int ReadNodes(vdm_ANSLib* lib)
{
    vdm_ANSLib_Progress(lib, "LOC");
    const int n = lib->numnodes;
    vis_IdTranDef(lib->nodeids, n);
    const Table t = GeoTable(lib, 8, 26);
    const bool seek = SeekTable(lib, t);
    int count = 0;
    // Up to release 8.5 one record holds seven values per node; for example, 100 nodes read 700
    // doubles at once.
    if (lib->release10 <= 85) {
        // One record of seven values per node.
        const std::int64_t values = 7 * static_cast<std::int64_t>(n);
        double* all = Allocate<double>(lib, values);
        if (!all)
            return lib->ierr;
        if (!seek || !vdm_ANSLib_ReadDoubles(lib, all, values, values, &count)) {
            vsy_Free(all);
            return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read node locations");
        }
        for (int i = 1; i <= n; ++i)
            if (const int code = OneNode(lib, i, all + 7 * static_cast<std::int64_t>(i - 1))) {
                vsy_Free(all);
                return code;
            }
        vsy_Free(all);
    } else {
        // Later releases hold one record of seven values per node, read one after another from the
        // table's start.
        for (int i = 1; i <= n; ++i) {
            if (!seek || !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 7, &count))
                return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read node locations");
            if (const int code = OneNode(lib, i, lib->dbuf))
                return code;
        }
    }
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_ANSLib_Stop(lib, code, "Node locations");
    // Systems are defined only after the nodes, because RotatedNode may add systems while the
    // nodes are read.
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

// ---------------------------------------------------------------- elements

// Work lists of one element, grown to the largest element.
struct Work
{
    int* ansys = nullptr; // node numbers in the file's order
    int* kit = nullptr;   // in the kit's order
    std::int64_t size = 0;

    ~Work()
    {
        vsy_Free(ansys);
        vsy_Free(kit);
    }
    // Both lists are grown. A list that was reallocated keeps its new pointer even when the other
    // fails, so the destructor frees the memory actually held.
    bool reserve(std::int64_t n)
    {
        if (n <= size)
            return true;
        int* a = static_cast<int*>(vsy_ReallocArray(ansys, n, sizeof(int)));
        if (a)
            ansys = a;
        int* k = static_cast<int*>(vsy_ReallocArray(kit, n, sizeof(int)));
        if (k)
            kit = k;
        if (!a || !k)
            return false;
        size = n;
        return true;
    }
};

// The property number and the section number kept for the element (word 2 real constants,
// word 3 section).
void PropertyNumber(vdm_ANSLib* lib, const int* d, int routine, const int* keyopts, int* property, int* section)
{
    // Fluid files and releases up to 5.4 have no section word.
    const int sect = lib->filekind == VDM_ANSLIB_KIND_RFL || lib->release10 <= 54 ? 0 : d[3];
    const int real = d[2];
    *property = sect;
    *section = sect;
    // Without a real constant set, the section number serves as both property and section.
    if (real == 0)
        return;
    // With both numbers present, routines 185-187 keep the section only when keyoption 3 is 1, and
    // otherwise drop both. Other routines prefer a held real constant set. For example, real 3
    // held with section 5 gives property 3 and section 0.
    if (sect == 0) {
        *property = real;
    } else if (routine >= 185 && routine <= 187) {
        if (keyopts[3] != 1)
            *property = *section = 0;
    } else if (real >= 1 && real <= lib->numreals && lib->realindex[real - 1] != 0) {
        *property = real;
        *section = 0;
    }
}

void Count(vdm_ANSLib* lib, int feature, int spec, int routine)
{
    if (feature == 1)
        ++lib->numsolid;
    else if (feature == 2 || feature == 3)
        ++lib->numshell;
    else if (feature == 4)
        ++lib->numbeam;
    else if (feature == 5)
        ++lib->numlink;
    else if (feature == 7)
        ++lib->numclass7;
    else if (feature == 14) {
        ++lib->numsurface;
        if (spec == 1)
            ++lib->numcontact;
    }
    // Any element of these routine sets turns the flag on for the whole model; nothing turns it
    // off.
    if (InSet(routine, {4, 24, 43, 44, 51, 61, 63, 91, 93, 99, 143, 161, 163, 181, 188, 189, 208, 209, 281, 282}))
        lib->forceresultant = 1;
    if (InSet(routine, {181, 188, 189, 208, 209, 281, 282}))
        lib->straincurvature = 1;
    if (InSet(routine, {181, 208, 209, 281, 282}))
        lib->thicknessroutine = 1;
}

int ElementError(vdm_ANSLib* lib, const char* what, int element, int value)
{
    char text[160];
    vsy_StringFormat(text, sizeof text, "%s, element= %d, value= %d", what, element, value);
    return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, text);
}

// One element description (d, its words) as element i.
int OneElement(vdm_ANSLib* lib, int i, const int* d, Work& work)
{
    vis_Connect* c = lib->connect;
    // The element number is word 8 after release 5.4 and word 3 before.
    const int number = lib->release10 > 54 ? d[8] : d[3];
    const int ref = d[1];
    if (ref < 1 || ref > lib->numtypes || lib->types[ref - 1].ref == 0)
        return ElementError(lib, "Undefined element type", number, ref);
    const vdm_ANSLibType& type = lib->types[ref - 1];
    const int routine = type.routine;
    if (routine < 1 || routine > VDM_ANSLIB_ROUTINES)
        return ElementError(lib, "Undefined element routine", number, routine);
    const int* keys = type.keyopts;
    int feature = 0, spec = 0, planar = 0;
    vis_ANSElemFeature(routine, keys, &feature);
    vis_ANSElemSpec(routine, keys, &spec);
    vis_ANSElemPlanar(routine, keys, &planar);
    int property = 0, section = 0;
    PropertyNumber(lib, d, routine, keys, &property, &section);

    // The node numbers and the topology.
    const int words = type.word60;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes = 0, surface = 0;
    // Word 7 is passed to the topology routine only when it is positive.
    vis_ANSElemTopology(routine, keys, d[7] > 0 ? d[7] : 0, &shape, &maxi, &maxj, &maxk, &nodes, &surface);
    // Point elements take all the node words of their type.
    if (shape == VIS_SHAPE_POINT && nodes < words)
        nodes = words;
    // The node count must be within the kit's limit and the file's size before it sizes the work
    // lists.
    if (nodes < 0 || nodes > VIS_CONNECT_MAXNODES || nodes > lib->filewords || maxk < 0)
        return ElementError(lib, "Element topology", number, nodes);
    if (shape > VIS_SHAPE_POINT && nodes > 0) {
        // A topology the kit does not count to the same nodes (keyoptions from the file).
        int kitnodes = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &kitnodes);
        if (kitnodes != nodes)
            return ElementError(lib, "Element topology", number, nodes);
    }
    // room covers the larger of the topology's nodes and the type's node words, plus
    // VIS_ANSELEM_IDENTITY entries.
    const std::int64_t room = (nodes > words ? nodes : words) + VIS_ANSELEM_IDENTITY;
    if (!work.reserve(room))
        return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc element");
    std::memset(work.ansys, 0, sizeof(int) * static_cast<std::size_t>(room));
    std::memset(work.kit, 0, sizeof(int) * static_cast<std::size_t>(room));
    // The node words start at word 10. ReadElements has zeroed any of them the record did not
    // hold.
    std::memcpy(work.ansys, d + 10, sizeof(int) * static_cast<std::size_t>(words));

    // Absent nodes of points and of quadratic elements, then the degenerate form.
    vis_ANSElemTrim(shape, nodes, work.ansys, &maxi, &nodes);
    int form = 0;
    if (shape > VIS_SHAPE_POINT)
        vdm_ANSLib_DegenerateForm(routine, keys, shape, &form, nodes, work.ansys);
    // A degenerate form replaces the topology, and the node count is recounted from it.
    if (form != 0) {
        vis_ANSElemDegenTopology(form, &shape, &maxi, &maxj, &maxk);
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &nodes);
    }

    // An orientation node after the nodes of a three-dimensional beam.
    int orient = 0;
    // For example, a beam of 2 nodes with 3 node words takes the third word as its orientation
    // node.
    if (feature == 4 && planar == 0 && words == nodes + 1)
        orient = work.ansys[nodes];

    // Word 4 is the system; 0 asks the element routine for its result system.
    int system = d[4];
    if (system == 0)
        vis_ANSElemResultSys(routine, keys, &system);
    if (planar != 0) {
        // Once any element is planar, lib->twod keeps that value and is written as association 25
        // for this and every later element.
        lib->twod = planar;
        vis_ConnectSetDimension(c, 2);
        vis_GPropSetValuei(lib->gprop, 1, planar);
    }

    vis_IdTranSetId(lib->elemids, i, number);
    if (feature == 0) {
        // No class: a blank element.
        shape = VIS_SHAPE_NONE;
        maxi = maxj = maxk = 0;
        nodes = 0;
    } else {
        // File node order is mapped to the kit's order, and the midside nodes of higher-order
        // shapes are arranged after that.
        vis_ANSElemNodeMap(0, form, nodes, work.ansys, work.kit);
        if (shape > VIS_SHAPE_POINT)
            vis_ANSElemMidside(shape, &nodes, &maxi, &maxj, work.kit);
    }
    vis_ConnectSetTopology(c, i, shape, maxi, maxj, maxk);
    vis_ConnectSetElemNode(c, i, work.kit);
    // Associations 0 (feature) and 4 (system) are read back by IsShell and ShellSystem, and 2
    // (property) by ElemThickness.
    vis_ConnectSetElemAssoc(c, 0, i, feature);
    if (d[0] != 0)
        vis_ConnectSetElemAssoc(c, 1, i, d[0]);
    if (property != 0) {
        vis_ConnectSetElemAssoc(c, 2, i, property);
        vis_ConnectSetElemAssoc(c, 3, i, property);
    }
    if (system != 0)
        vis_ConnectSetElemAssoc(c, 4, i, system);
    vis_ConnectSetElemAssoc(c, 8, i, ref);
    vis_ConnectSetElemAssoc(c, 10, i, number);
    if (spec != 0)
        vis_ConnectSetElemAssoc(c, 12, i, spec);
    if (lib->twod != 0)
        vis_ConnectSetElemAssoc(c, 25, i, lib->twod);
    if (orient != 0) {
        vis_ConnectSetElemAssoc(c, 30, i, orient);
        lib->orientnode = 1;
    }
    vdm_ANSLib_SetElemName(c, i, routine);
    if (section != 0)
        vis_IdTranSetId(lib->elemsectnums, i, section);

    // These arrays are read back by TypesOf and ElemThickness, indexed by element - 1.
    lib->elemform[i - 1] = static_cast<unsigned char>(form);
    lib->elemroutine[i - 1] = static_cast<short>(routine);
    lib->elemtype[i - 1] = ref;
    Count(lib, feature, spec, routine);
    return 0;
}

int ReadElements(vdm_ANSLib* lib)
{
    vdm_ANSLib_Progress(lib, "EID");
    const int n = lib->numelems;
    const Table t = GeoTable(lib, 10, 28);
    const bool wide = lib->release10 > 85;
    // After release 8.5 each element has a two-word position, so the table is 2n words.
    int* index = ReadTable(lib, t.position, t.extra, wide ? 2 * static_cast<std::int64_t>(n) : n);
    if (!index)
        return lib->ierr;
    vis_IdTranDef(lib->elemids, n);
    vis_IdTranDef(lib->elemsections, n);
    vis_IdTranSetConst(lib->elemsections, 1);
    vis_IdTranDef(lib->elemtemps, n);
    vis_IdTranSetConst(lib->elemtemps, 1);
    vis_IdTranDef(lib->elemsectnums, n);
    Work work;
    int code = 0;
    // The loop stops at the first element that fails, and that code is returned.
    for (int i = 1; i <= n && code == 0; ++i) {
        const Pos at = wide ? Pos{{index[2 * (i - 1)], index[2 * (i - 1) + 1]}} : Word(index[i - 1]);
        int count = 0;
        if (!vdm_ANSLib_Seek(lib, at.w, t.extra.w) || !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 10, &count)) {
            code = vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read element description");
            break;
        }
        // The node words the element's type gives must lie in the buffer; those the record
        // does not hold are 0.
        const int ref = lib->ibuf[1];
        const int words = ref >= 1 && ref <= lib->numtypes ? lib->types[ref - 1].word60 : 0;
        // The type's node words must fit after the 10 header words of ibuf.
        if (words < 0 || words > lib->bufsize - 10) {
            code = ElementError(lib, "Element node count", lib->release10 > 54 ? lib->ibuf[8] : lib->ibuf[3], words);
            break;
        }
        // Words the record did not hold are zeroed, so OneElement reads no stale node numbers.
        for (int k = count; k < 10 + words; ++k)
            lib->ibuf[k] = 0;
        code = OneElement(lib, i, lib->ibuf, work);
    }
    vsy_Free(index);
    // The record file's bases are set back to zero after the element table.
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    if (code == 0)
        if (const int err = vis_ConnectError(lib->connect))
            code = vdm_ANSLib_Stop(lib, err, "Element descriptions");
    return code;
}

// ---------------------------------------------------------------- the open

int ReadModel(vdm_ANSLib* lib)
{
    if (const int code = ReadHeaders(lib))
        return code;
    if (const int code = ReadNumbers(lib))
        return code;
    if (const int code = ReadGeometry(lib))
        return code;
    if (const int code = ReadTypes(lib))
        return code;
    // Components need the solution id tables from ReadNumbers and are read from release 18.2 on.
    // They report only through lib->ierr.
    if (lib->release10 >= 182 && lib->ghead[48] != 0)
        vdm_ANSLib_ReadComponents(lib, lib->ghead[48], lib->ghead[49], lib->ghead + 50);
    if (lib->ierr)
        return lib->ierr;
    if (const int code = ReadRealIndex(lib))
        return code;
    if (const int code = ReadSystems(lib))
        return code;
    CyclicProperties(lib);
    if (const int code = ReadNodes(lib))
        return code;
    if (const int code = ReadElements(lib))
        return code;

    // Sections, materials and cyclic groups.
    if (lib->release10 >= 130 && lib->ghead[11] > 0) {
        int error = 0;
        vdm_ANSLib_ReadSections(lib, lib->ghead[11], lib->ghead + 32, &error);
        if (lib->ierr)
            return lib->ierr;
        if (error)
            return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read section");
    }
    if (lib->release10 >= 130 && lib->ghead[13] > 0)
        vdm_ANSLib_ReadMaterials(lib, lib->ghead[13], lib->ghead[14], lib->ghead + 34);
    // Cyclic groups are built only when rhead[20] is above 1 and words 54 and 56 are 0.
    if (lib->rhead[20] > 1 && lib->rhead[54] == 0 && lib->rhead[56] == 0)
        vdm_ANSLib_CyclicGroups(lib);
    if (lib->ierr)
        return lib->ierr;

    // Node numbers become node indices.
    int elem = 0, nodeid = 0;
    // Element nodes hold file node numbers until this call. A number without a node gives the
    // element's index in elem and that number in nodeid.
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kOpen);
        return lib->ierr;
    }
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    // maxelemnode is set here, before the shell steps, because Prepare sizes its buffers from it.
    vis_ConnectMaxElemNode(lib->connect, &lib->maxelemnode);
    vis_ConnectLngElemNode(lib->connect, &lib->lenelemnode);

    // Shell data.
    if (lib->numshell > 0) {
        vis_ElemDat* systems = vis_ElemDatBegin();
        if (!systems)
            return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Creation Failure");
        int flag = 0;
        // The systems data are ended here unless flag shows they were kept in the element data
        // table.
        vdm_ANSLib_ElemSystems(lib, systems, &flag);
        if (!flag)
            vis_ElemDatEnd(systems);
        if (lib->ierr)
            return lib->ierr;
        lib->elemsysdata = flag;
        // Thickness runs after the systems step and reports only through lib->ierr.
        vdm_ANSLib_ElemThickness(lib);
        if (lib->ierr)
            return lib->ierr;
    }

    // The element flag bits added below depend on the shell systems, planar elements, shells and
    // orientation nodes found while reading.
    int elemflags = 0x10 | 0x400 | 0x1;
    if (lib->elemsysdata)
        elemflags |= 0x2;
    if (lib->twod != 0)
        elemflags |= 0x20;
    if (lib->numshell > 0)
        elemflags |= 0x800;
    if (lib->orientnode)
        elemflags |= 0x1000;
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags, elemflags);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_ANSLib_Stop(lib, code, "Model datasets");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    if (const int code = vdm_ANSLib_DefPropDatasets(lib))
        return code;
    // The stage is set to the model before the sets are read.
    lib->stage = VDM_ANSLIB_STAGE_MODEL;
    return vdm_ANSLib_ReadSets(lib);
}

// The words of the pieces that exist, piece after piece.
std::int64_t CountWords(vdm_ANSLibio* io)
{
    // Pieces after the first begin at multiples of piecewords. Each one is probed by seeking to
    // its start, and counting stops at the first piece that is absent.
    std::int64_t words = io->piecebytes[0] / 4;
    if (io->piecewords <= 0)
        return words;
    for (int k = 1; k < VDM_ANSLIBIO_PIECES; ++k) {
        const std::int64_t at = k * io->piecewords;
        // The 64-bit word offset is split into low and high 32-bit words. For example, piecewords
        // 2^31 makes piece 2 start at low 0, high 1.
        const int position[2] = {static_cast<int>(at & 0xFFFFFFFF), static_cast<int>(at >> 32)};
        int error = 0;
        const int bases[2] = {0, 0};
        vdm_ANSLibioSetBases(io, bases, bases);
        vdm_ANSLibioSeekPtr(io, position, bases, &error);
        if (error != 0 || !io->pieces[k])
            break;
        words += io->piecebytes[k] / 4;
    }
    return words;
}

} // namespace

int* vdm_ANSLib_ReadIndex(vdm_ANSLib* lib, const int* position, const int* extra, std::int64_t n, bool* error)
{
    return ReadIndex(lib, Wide(position), Wide(extra), n, error);
}

int vdm_ANSLib_Stop(vdm_ANSLib* lib, int code, const char* text)
{
    // The code is returned so that callers can return the result of the report directly.
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, text);
    return code;
}

std::int64_t vdm_ANSLib_FileWords(vdm_ANSLib* lib)
{
    return lib->filewords;
}

bool vdm_ANSLib_Keep(vsy_HashTable* table, int key, void* object)
{
    // The insert is checked by lookup. On a mismatch vsy_ObjectError is called on the table and
    // false is returned, leaving the object with the caller.
    vsy_HashTableInsert(table, key, object);
    void* held = nullptr;
    vsy_HashTableLookup(table, key, &held);
    if (held == object)
        return true;
    vsy_ObjectError(table);
    return false;
}

bool vdm_ANSLib_Seek(vdm_ANSLib* lib, const int* position, const int* extra)
{
    int error = 0;
    vdm_ANSLibioSeekPtr(lib->io, position, extra, &error);
    return error == 0;
}

namespace {

// A read of the record file into values of the capacity; the values beyond what it read, up
// to `least`, are 0.
template <typename T, typename Read>
bool ReadValues(vdm_ANSLib* lib, Read read, T* values, std::int64_t capacity, std::int64_t least, int* count)
{
    // On a read error n becomes 0, so the whole prefix up to least is zeroed. For example,
    // capacity 100, least 9 and 4 values read zero words 4..8.
    int error = 0, n = 0;
    read(lib->io, &n, values, capacity, &error);
    if (error != 0)
        n = 0;
    for (std::int64_t k = n; k < least && k < capacity; ++k)
        values[k] = 0;
    *count = n;
    return error == 0;
}

} // namespace

bool vdm_ANSLib_ReadInts(vdm_ANSLib* lib, int* values, std::int64_t capacity, std::int64_t least, int* count)
{
    return ReadValues(lib, vdm_ANSLibioReadInts, values, capacity, least, count);
}

bool vdm_ANSLib_ReadDoubles(vdm_ANSLib* lib, double* values, std::int64_t capacity, std::int64_t least, int* count)
{
    return ReadValues(lib, vdm_ANSLibioReadDoubles, values, capacity, least, count);
}

bool vdm_ANSLib_GrowBuffers(vdm_ANSLib* lib, std::int64_t n)
{
    // Both buffers are grown. A buffer that was reallocated keeps its new pointer even when the
    // other fails, and bufsize changes only when both succeed.
    if (n <= lib->bufsize)
        return true;
    int* ibuf = static_cast<int*>(vsy_ReallocArray(lib->ibuf, n, sizeof(int)));
    if (ibuf)
        lib->ibuf = ibuf;
    double* dbuf = static_cast<double*>(vsy_ReallocArray(lib->dbuf, n, sizeof(double)));
    if (dbuf)
        lib->dbuf = dbuf;
    if (!ibuf || !dbuf)
        return false;
    lib->bufsize = n;
    return true;
}

int vdm_ANSLib_OpenRST(vdm_ANSLib* lib)
{
    // Parameters 2 and 3 of the record file give the byte reversal of text words and the relative
    // flag.
    vdm_ANSLibioGetParami(lib->io, 2, &lib->textrev);
    vdm_ANSLibioGetParami(lib->io, 3, &lib->relative);
    lib->release = lib->io->release;
    // release10 is the integer form of the release compared throughout, such as 85, 130 or 211.
    lib->release10 = vdm_ANSLib_ReleaseInteger(lib->release);
    // A library opened again reads the new file into a model of its own.
    if (!vdm_ANSLib_ResetModel(lib) || !vdm_ANSLib_GrowBuffers(lib, VDM_ANSLIB_BUFFER))
        return vdm_ANSLib_Stop(lib, SYS_ERROR_MEMORY, "Malloc buffers");
    // The pieces of a family are found first; the file header is the first record again.
    lib->filewords = CountWords(lib->io);
    if (!vdm_ANSLib_Seek(lib, kZero, kZero))
        return vdm_ANSLib_Stop(lib, SYS_ERROR_FORMAT, "Read file header");
    return ReadModel(lib);
}
