// The Nastran bulk-data writer: the writer object, the deck's order, the number fields, the
// executive and case-control section, the solution parameters, grid points, elements,
// coordinate systems and the appended result state.
#include "kit/writers/nastran/vis_NASFwt.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/nastran/vis_NASFwtInternal.h"

using namespace nasfwt;

namespace {

const char* const kWriteModel = "vis_NASFwtWriteModel";
const char* const kWriteState = "vis_NASFwtWriteState";

// Node and element associations read here.
enum {
    // Association types queried per node or element; kAssocName1 and kAssocName2 are read as two
    // ints whose bytes spell a stored card name, and kAssocPins is read as a twelve-bit mask.
    kAssocKind = 0, kAssocPid = 2, kAssocCsys = 4, kAssocId = 10, kAssocSpec = 12, kAssocMatSys = 13,
    kAssocMatFlag = 14, kAssocTwoD = 25, kAssocOrient = 30, kAssocName1 = 31, kAssocName2 = 32, kAssocPins = 41
};
// Element data arrays of the model (table 2540).
enum { kDataThickness = 2, kDataVector = 28, kDataOffset = 37 };
// Property-usage codes.
enum { kUseCbar = 5, kUseCbeam = 6, kUseCelas1 = 8, kUseRod = 22, kUseCbush = 59 };

// Frees the old path first, so a failed allocation leaves w->path null, sets ierr to
// SYS_ERROR_MEMORY and returns false, and the caller then opens no file. On success the copy
// includes the terminator.
bool SetPath(vis_NASFwt* w, const char* name, const char* path)
{
    vsy_Free(w->path);
    const std::size_t n = std::strlen(path);
    w->path = static_cast<char*>(vsy_Malloc(n + 1));
    if (!w->path) {
        w->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(name, SYS_ERROR_MEMORY, "path");
        return false;
    }
    std::memcpy(w->path, path, n + 1);
    return true;
}

void FileError(vis_NASFwt* w, const char* name)
{
    // Sets ierr before reporting, so the public writers can return at once and callers still see
    // why.
    w->ierr = SYS_ERROR_FILE;
    vsy_ErrorReportf(name, SYS_ERROR_FILE, "path= %s", w->path);
}

// Closes the file; a write or close failure (a full disk) fails the operation.
void CloseFile(vis_NASFwt* w, const char* name)
{
    if (!w->file)
        return;
    // The error flag has to be read before fclose, because the stream cannot be asked anything
    // once it is closed.
    const bool bad = std::ferror(w->file) != 0;
    const int closed = std::fclose(w->file);
    w->file = nullptr;
    // Only a first error is recorded: an ierr already set by an earlier failure is left in place.
    if ((bad || closed != 0) && w->ierr == 0)
        FileError(w, name);
}

void* Lookup(vsy_HashTable* table, int key)
{
    // Starts as null, so a null table returns null without a query.
    void* value = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

int ElemAssoc(vis_NASFwt* w, int type, int e)
{
    // One-element query; value starts at 0 so the result is 0 when nothing is written into it.
    int value = 0;
    vis_ConnectElemAssoc(w->connect, type, 1, &e, &value);
    return value;
}

int NodeAssoc(vis_NASFwt* w, int type, int n)
{
    int value = 0;
    // Index 0, which Expand puts in an element's list for an absent node, returns 0 without a
    // query.
    if (n > 0)
        vis_ConnectNodeAssoc(w->connect, type, 1, &n, &value);
    return value;
}

// ------------------------------------------------------------ executive and case control

int SpropInt(vis_SProp* sp, int type, int fallback = 0)
{
    // Returns the fallback when the property's flag marks the type unset. For example,
    // SpropInt(sp, 22, i) gives the subcase index i when type 22 is unset.
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    if (!flag)
        return fallback;
    int value = fallback;
    vis_SPropValueInteger(sp, type, &value);
    return value;
}

bool SpropHas(vis_SProp* sp, int type)
{
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    return flag != 0;
}

double SpropDouble(vis_SProp* sp, int type, double fallback = 0.0)
{
    if (!SpropHas(sp, type))
        return fallback;
    double value = fallback;
    vis_SPropValueDouble(sp, type, &value);
    return value;
}

vis_SProp* SpropAt(vsy_List* list, int index)
{
    void* p = nullptr;
    vsy_ListGet(list, index, &p);
    return static_cast<vis_SProp*>(p);
}

// The name of the ASSIGN and ID lines: the last path component without its extension.
void DeckName(const char* path, char* name, std::size_t size)
{
    // Cuts at the last slash or backslash, then at the last dot of that component only.
    // "runs\\beam.v2.bdf" gives "beam.v2". The result is truncated to size - 1 characters.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::size_t n = std::strlen(base);
    if (const char* dot = std::strrchr(base, '.'))
        n = static_cast<std::size_t>(dot - base);
    if (n >= size)
        n = size - 1;
    std::memcpy(name, base, n);
    name[n] = '\0';
}

// An integer list of a solution property: count type and list type.
int SpropList(vis_SProp* sp, int counttype, int listtype, Work<int>& out)
{
    // The count comes from counttype. The list is read only when the count is positive and
    // listtype is flagged. On success out takes the new buffer by swap. On 0, out is left as it
    // was, so callers read only the first n entries.
    const int n = SpropInt(sp, counttype);
    if (n <= 0 || !SpropHas(sp, listtype))
        return 0;
    Work<int> list(n);
    if (!list)
        return 0;
    vis_SPropValueInteger(sp, listtype, list.p);
    std::swap(out.p, list.p);
    return n;
}

bool InList(int n, const int* list, int value)
{
    for (int k = 0; k < n; ++k)
        if (list[k] == value)
            return true;
    return false;
}

void OutputRequests(vis_NASFwt* w, vis_SProp* sp)
{
    // The plot and print lists hold result types. Each output line below says PLOT, PRINT or both,
    // depending on which lists hold its type. Buffers of one entry are given so the pointers are
    // valid even when a list is empty.
    Work<int> plot(1), print(1);
    const int nplot = SpropList(sp, 30, 31, plot);
    const int nprint = SpropList(sp, 32, 33, print);
    if (nplot == 0 && nprint == 0)
        return;
    Text(w, "OUTPUT\n");
    // Returns null for a type in neither list, and line() then writes nothing.
    auto request = [&](int type) -> const char* {
        const bool a = InList(nplot, plot.p, type), b = InList(nprint, print.p, type);
        return a && b ? "PLOT,PRINT" : a ? "PLOT" : b ? "PRINT" : nullptr;
    };
    auto line = [&](int type, const char* format) {
        if (const char* r = request(type))
            Put(w, format, r);
    };
    // Structural (atype 1) and heat (atype 2) analyses request different types. When type 98 is
    // requested, only its ESE line is written and type 51 is not consulted.
    if (w->atype == 1) {
        line(1, "DISPLACEMENT(%s) = ALL\n");
        line(35, "STRESS(%s,CORNER) = ALL\n");
        line(30, "STRAIN(%s,FIBER,CORNER) = ALL\n");
        line(94, "FORCE(%s,CORNER) = ALL\n");
        if (request(98))
            line(98, "ESE(%s) = ALL\n");
        else
            line(51, "ESE(%s) = ALL\n");
        line(2, "OLOAD(%s) = ALL\n");
        line(3, "SPCFORCES(%s) = ALL\n");
    } else if (w->atype == 2) {
        // THERMAL and FLUX always say PLOT, whichever list holds types 15 or 6.
        if (request(15))
            Text(w, "THERMAL(PLOT) = ALL\n");
        if (request(6))
            Text(w, "FLUX(PLOT) = ALL\n");
        line(119, "OLOAD(%s) = ALL\n");
        line(81, "SPCFORCES(%s) = ALL\n");
    }
}

bool HasTemperatures(vis_NASFwt* w, int sid)
{
    // A set id counts as a temperature set when its load case has concentrated values of type 4;
    // this chooses TEMP over LOAD in the case control.
    auto* lc = static_cast<vis_LCase*>(Lookup(w->lcases, sid));
    if (!lc)
        return false;
    int count = 0;
    vis_LCaseConcNum(lc, 4, &count);
    return count > 0;
}

void WriteCaseControl(vis_NASFwt* w, vsy_List* list)
{
    // The deck name from the output path names both the OUTPUT2 file and the ID line. For example,
    // path "out/plate.bdf" gives "ASSIGN,OUTPUT2='plate.op2',UNIT=12".
    char name[1024];
    DeckName(w->path, name, sizeof name);
    Put(w, "ASSIGN,OUTPUT2='%s.op2',UNIT=12\n", name);
    Put(w, "ID,NASTRAN,%s\n", name);
    int nonlinear = 0;
    // List indices start at 1. The first property sets w->sclass and w->atype for the whole deck,
    // and the later OutputRequests calls read w->atype. A class-1 first property followed by a
    // class-3 second one is promoted to class 3, which writes SOL 105.
    if (vis_SProp* first = SpropAt(list, 1)) {
        w->sclass = first->sclass;
        w->atype = SpropInt(first, 0, w->atype);
        nonlinear = SpropInt(first, 16);
        vis_SProp* second = SpropAt(list, 2);
        if (w->sclass == 1 && second && second->sclass == 3)
            w->sclass = 3;
    }
    // Traced from the chain: class 1 with atype 1 gives SOL 101, or SOL 106 when type 16 of the
    // first property is nonzero. Class 1 with atype 2 gives SOL 153, classes 2 and 5 give SOL 103,
    // class 3 gives SOL 105 and class 4 gives SOL 159. Any other class, such as 0 with no list,
    // writes no SOL line.
    if (w->sclass == 1 && w->atype == 1)
        Text(w, nonlinear ? "SOL 106\n" : "SOL 101\n");
    else if (w->sclass == 1 && w->atype == 2)
        Text(w, "SOL 153\n");
    else if (w->sclass == 2 || w->sclass == 5)
        Text(w, "SOL 103\n");
    else if (w->sclass == 3)
        Text(w, "SOL 105\n");
    else if (w->sclass == 4)
        Text(w, "SOL 159\n");
    Text(w, "TIME 10000\nCEND\n");
    if (w->atype == 2)
        Text(w, "ANALYSIS = HEAT\n");
    Text(w, "ECHO = NONE\n");
    int maxindex = 0;
    vsy_ListMaxIndex(list, &maxindex);
    // Absent entries are skipped, but each subcase is numbered by its list index, so gaps in the
    // list stay as gaps in the subcase numbers.
    for (int i = 1; i <= maxindex; ++i) {
        vis_SProp* sp = SpropAt(list, i);
        if (!sp)
            continue;
        const int cls = sp->sclass;
        Put(w, "SUBCASE = %d\n", i);
        OutputRequests(w, sp);
        // Types 19, 20 and 21 map in order to TITLE, SUBTITLE and LABEL; empty strings write
        // nothing.
        static const char* const kTitles[3] = {"TITLE", "SUBTITLE", "LABEL"};
        for (int t = 0; t < 3; ++t) {
            if (!SpropHas(sp, 19 + t))
                continue;
            char text[1024] = "";
            vis_SPropValueString(sp, 19 + t, text);
            if (text[0])
                Put(w, "%s = %s\n", kTitles[t], text);
        }
        // A set id of 0 means none, and no line is written for it.
        if (const int spc = SpropInt(sp, 8))
            Put(w, "SPC = %d\n", spc);
        if (const int mpc = SpropInt(sp, 18))
            Put(w, "MPC = %d\n", mpc);
        if (const int ic = SpropInt(sp, 10))
            Put(w, "IC = %d\n", ic);
        Work<int> loads(1);
        const int nloads = SpropList(sp, 2, 3, loads);
        for (int k = 0; k < nloads; ++k)
            Put(w, HasTemperatures(w, loads[k]) ? "TEMP = %d\n" : "LOAD = %d\n", loads[k]);
        // The id defaults to the subcase index, as in WriteParams, so the NLPARM or METHOD line
        // here names the NLPARM or EIGRL card that WriteParams writes for the same entry.
        const int method = SpropInt(sp, 22, i);
        if (cls == 1 && SpropInt(sp, 16))
            Put(w, "NLPARM = %d\n", method);
        else if (cls == 2 || cls == 3)
            Put(w, "METHOD = %d\n", method);
    }
}

// ------------------------------------------------------------ parameters

void WriteEigrl(vis_NASFwt* w, vis_SProp* sp, int cls, int id)
{
    // Fills three 8-column fields after the id: type 11 and type 12 reals, and the type 1 count.
    // Fields that are not filled stay blank. By mode: mode 2 with count 5 gives "lo hi 5", where
    // lo and hi appear only when flagged. Mode 2 with count 0 gives only the count 1. Mode 3
    // without either bound writes the count, or 1 for count 0. Mode 1 with hi flagged and count 0
    // writes the bounds. Any other combination leaves all three fields blank.
    const int mode = SpropInt(sp, 34);
    const bool v1 = SpropHas(sp, 11), v2 = SpropHas(sp, 12);
    const int nd = SpropInt(sp, 1);
    const double lo = SpropDouble(sp, 11), hi = SpropDouble(sp, 12);
    const char* blank = "        ";
    char fields[3][17] = {};
    for (auto& f : fields)
        std::strcpy(f, blank);
    auto real = [](double x, char* f) { SmallText(x, f); };
    auto integer = [](int x, char* f) { std::snprintf(f, 17, "%8d", x); };
    bool known = true;
    if (mode == 2) {
        if (nd != 0) {
            if (v1)
                real(lo, fields[0]);
            if (v2)
                real(hi, fields[1]);
            integer(nd, fields[2]);
        } else {
            integer(1, fields[2]);
        }
    } else if (mode == 3 && !v1 && !v2) {
        integer(nd != 0 ? nd : 1, fields[2]);
    } else if (mode == 1 && v2 && nd == 0) {
        if (v1)
            real(lo, fields[0]);
        real(hi, fields[1]);
    } else {
        known = false;
    }
    (void)known;
    // The line is left open so the normalization part below can finish it.
    Put(w, "EIGRL   %8d%s%s%s", id, fields[0], fields[1], fields[2]);
    // The norm defaults to 7 for class 2 and to 8 otherwise. 7 writes MASS and 8 writes MAX; the
    // leading blanks step past the three empty fields before them. Any other value ends the line
    // with no norm.
    const int norm = SpropInt(sp, 39, cls == 2 ? 7 : 8);
    if (norm == 7)
        Text(w, "                           MASS\n");
    else if (norm == 8)
        Text(w, "                           MAX\n");
    else
        Text(w, "\n");
}

// Walks the same list as WriteCaseControl and uses the same id default, so the cards written here
// match the case-control lines.
void WriteParams(vis_NASFwt* w, vsy_List* list)
{
    int maxindex = 0;
    vsy_ListMaxIndex(list, &maxindex);
    for (int i = 1; i <= maxindex; ++i) {
        vis_SProp* sp = SpropAt(list, i);
        if (!sp)
            continue;
        const int cls = sp->sclass;
        const int id = SpropInt(sp, 22, i);
        // The PARAM block is written once, and only when entry 1 exists with a nonzero class.
        if (i == 1 && cls != 0)
            Text(w, "PARAM,POST,-1\nPARAM,PATVER,3.0\nPARAM,K6ROT,100.0\nPARAM,MAXRATIO,1.E+8\nPARAM,GRDPNT,0\n");
        if (SpropHas(sp, 24))
            Text(w, "PARAM,INREL,-2\n");
        if (cls == 1 && SpropInt(sp, 16)) {
            // The increment count divides the end by the step: a step at or near zero would
            // give no sensible count, so one increment is written instead.
            const double step = SpropDouble(sp, 6) - 1e-6;
            const double q = std::fabs(step) > 1e-12 ? SpropDouble(sp, 7) / step : 1.0;
            const int inc = std::isfinite(q) && std::fabs(q) < 2e9 ? static_cast<int>(q) : 1;
            if (SpropHas(sp, 26))
                Put(w, "NLPARM  %8d%8d%40c%8s\n", id, inc, ' ', "YES");
            else
                Put(w, "NLPARM  %8d%8d\n", id, inc);
        }
        if (cls == 2 || cls == 3)
            WriteEigrl(w, sp, cls, id);
    }
}

// ------------------------------------------------------------ grids

void GridCoord(vis_NASFwt* w, double x)
{
    char text[24];
    // A 16-column exponent-form field of the large-field GRID* card.
    vis_FormatRealExp(x, 16, 0, 1, 0, text);
    Put(w, "%16s", text);
}

void WriteGrids(vis_NASFwt* w)
{
    Text(w, "$          Grid points\n");
    // Nodes of kind 2 become SPOINT and nodes of kind 1 become a two-line GRID*. Any other kind
    // writes nothing. The first line holds the id, CP 0, x and y; the "*" continuation holds z and
    // the node's displacement system.
    for (int n = 1; n <= w->numnp; ++n) {
        const int kind = NodeAssoc(w, kAssocKind, n);
        if (kind == 2) {
            Put(w, "SPOINT  %8d\n", NodeId(w, n));
        } else if (kind == 1) {
            double x[3] = {};
            vis_ConnectCoordsdv(w->connect, 1, &n, x);
            Put(w, "GRID*   %16d%16d", NodeId(w, n), 0);
            GridCoord(w, x[0]);
            GridCoord(w, x[1]);
            Text(w, "\n*       ");
            GridCoord(w, x[2]);
            Put(w, "%16d\n", NodeAssoc(w, kAssocCsys, n));
        }
    }
}

// ------------------------------------------------------------ orientation

vis_CoordSys* System(vis_NASFwt* w, int id)
{
    // Null for an unknown id or when the model has no system table.
    return static_cast<vis_CoordSys*>(Lookup(w->csys, id));
}

// A vector in the displacement system b at the node (system 0 keeps it).
bool ToNodeSystem(vis_NASFwt* w, int b, int node, const double* v, double* out)
{
    // The rotation comes from vis_CoordSysGlobalToLocal at the node's own position, so its axes
    // may depend on where the node is. Each output component is one row of m dotted with v. An
    // unknown system returns false and leaves out untouched.
    if (b == 0) {
        std::memcpy(out, v, 3 * sizeof(double));
        return true;
    }
    vis_CoordSys* cs = System(w, b);
    if (!cs)
        return false;
    double x[3] = {}, m[9] = {};
    vis_ConnectCoordsdv(w->connect, 1, &node, x);
    vis_CoordSysGlobalToLocal(cs, x, m);
    for (int i = 0; i < 3; ++i)
        out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
    return true;
}

bool ElemData(vis_NASFwt* w, int array, int e, double* values, int most)
{
    // Copies only when the array exists, the element has data in it and its length is between 1
    // and `most`. Otherwise it returns false and leaves values untouched, which is why callers
    // zero their buffers first.
    auto* ed = static_cast<vis_ElemDat*>(Lookup(w->elemdat, array));
    if (!ed)
        return false;
    int flag = 0;
    vis_ElemDatHasData(ed, e, 1, &flag);
    if (!flag)
        return false;
    const int length = vis_ElemDat_Length(ed, e, 1);
    if (length <= 0 || length > most)
        return false;
    vis_ElemDatDatadv(ed, e, 1, values);
    return true;
}

// The orientation vector of a line element in its first node's displacement system.
bool OrientVector(vis_NASFwt* w, int e, const int* nodes, double* v)
{
    // The element's csys association picks the source. -4 takes the first three stored vector
    // values as they are. Another value of 0 or below takes the second row of the line's direction
    // cosines, computed from both nodes' coordinates and the stored vector. A positive id takes
    // the second axis of that system. An unknown system returns false, and the caller then writes
    // no card.
    const int a = ElemAssoc(w, kAssocCsys, e);
    double vec[64] = {};
    ElemData(w, kDataVector, e, vec, 64);
    double g[3] = {};
    if (a == -4) {
        std::memcpy(g, vec, sizeof g);
    } else if (a <= 0) {
        double x[6] = {}, dc[9] = {};
        vis_ConnectCoordsdv(w->connect, 2, nodes, x);
        vis_DirCosLine(2, a, vec, 0.0, x, 0.0, dc);
        std::memcpy(g, dc + 3, sizeof g);
    } else {
        vis_CoordSys* cs = System(w, a);
        if (!cs)
            return false;
        double o[3] = {}, dc[9] = {};
        vis_CoordSysGetOriginVectorsdv(cs, o, dc);
        std::memcpy(g, dc + 3, sizeof g);
    }
    return ToNodeSystem(w, NodeAssoc(w, kAssocCsys, nodes[0]), nodes[0], g, v);
}

// ------------------------------------------------------------ elements

struct Elem
{
    // The 1-based element index used for association and data queries.
    int index;
    int shape, maxi, maxj, maxk;
    int n;
    // nodes and ids point into buffers owned by WriteElements and reused for every element;
    // entries past n are zeroed before each element.
    int* nodes; // indices (0 for absent nodes)
    int* ids;
    int eid, pid, feature, variant, twod;
    // Either empty or the material-system id already formatted as 8-column text, so shells can
    // write it as a plain %8s field.
    char mcid[16];
    // Up to eight printable characters plus a terminator; an empty name means the default card for
    // the shape.
    char cardname[9];
    vis_EProp* eprop;
};

int PropInt(vis_EProp* ep, int type, int fallback)
{
    // Returns the fallback for a null property or an unset type, and otherwise the first value of
    // the type.
    if (!ep)
        return fallback;
    int flag = 0;
    vis_EPropValueFlag(ep, type, &flag);
    if (!flag)
        return fallback;
    int value = fallback;
    PropInts(ep, type, 1, &value);
    return value;
}

bool PropHas(vis_EProp* ep, int type)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    return flag != 0;
}

void Ids(vis_NASFwt* w, Elem& el)
{
    // An index of 0 maps to id 0 through NodeId, so absent nodes become 0 fields on the cards.
    for (int k = 0; k < el.n; ++k)
        el.ids[k] = NodeId(w, el.nodes[k]);
}

// An element whose maxj marks absent midside nodes as its full list, 0 where absent.
void Expand(vis_NASFwt* w, Elem& el)
{
    // Acts only when the high 16 bits of maxj are set. The full node count uses the low bits, and
    // map gives for each full position the 1-based place in the stored short list, or a value
    // outside 1..n for an absent node, which becomes 0. maxj is cleared to its low bits
    // afterwards, so a second call does nothing.
    if ((el.maxj >> 16) == 0)
        return;
    int full = 0;
    int map[64] = {};
    vis_ShapeNumNode(el.shape, el.maxi, el.maxj & 0xffff, el.maxk, &full);
    if (full <= 0 || full > 64)
        return;
    vis_ShapeMaskMap(el.shape, el.maxi, el.maxj, el.maxk, &full, map);
    int list[64] = {};
    for (int k = 0; k < full; ++k)
        list[k] = map[k] > 0 && map[k] <= el.n ? el.nodes[map[k] - 1] : 0;
    // The buffers hold at least most + 64 ints, so any full list of up to 64 fits.
    std::memcpy(el.nodes, list, sizeof(int) * static_cast<std::size_t>(full));
    el.n = full;
    el.maxj &= 0xffff;
    Ids(w, el);
}

// N(k) is the id of the element's k-th node, counted from 1.
#define N(k) el.ids[(k) - 1]

void Line9(vis_NASFwt* w, const char* name, const Elem& el, const int* six)
{
    // A complete first line of nine 8-column fields: name, eid, pid and six node ids.
    Put(w, "%-8s%8d%8d%8d%8d%8d%8d%8d%8d\n", name, el.eid, el.pid, six[0], six[1], six[2], six[3], six[4], six[5]);
}

// The corner thicknesses of a shell when they differ from its property's thickness.
bool CornerThickness(vis_NASFwt* w, const Elem& el, double* t)
{
    // Reads the property's type 7 values for up to four corners. It returns true only when some
    // corner's element data differs from them by more than 2e-7 and the first corner's value is
    // nonzero. For example, property 0.1 everywhere with data 0.1, 0.1, 0.12, 0.1 returns true,
    // and t holds the data values.
    if (!el.eprop)
        return false;
    double values[256] = {};
    if (!ElemData(w, kDataThickness, el.index, values, 256))
        return false;
    double pt[4] = {};
    PropDoubles(el.eprop, 7, 4, pt);
    int nc = 0, corners[8] = {};
    vis_ShapeNumCorn(el.shape, el.maxi, &nc);
    vis_ShapeCorn(el.shape, el.maxi, el.maxj & 0xffff, el.maxk, corners);
    if (nc > 4)
        nc = 4;
    bool differ = false;
    for (int k = 0; k < nc; ++k) {
        // The data is indexed by the corner numbers that vis_ShapeCorn gives.
        t[k] = values[corners[k]];
        if (std::fabs(t[k] - pt[k]) > 2e-7)
            differ = true;
    }
    return differ && t[0] != 0.0;
}

void WriteSolid(vis_NASFwt* w, Elem& el)
{
    const int order = el.maxi;
    // Solid-feature elements, including the 2D forms. Triangles are CTRIAX when twod is 3, else
    // CTRIA6 for order above 2 and CTRIA3 otherwise. A card name from the property replaces the
    // default.
    if (el.shape == VIS_SHAPE_TRI) {
        const char* name = el.twod == 3 ? "CTRIAX" : order > 2 ? "CTRIA6" : "CTRIA3";
        if (el.cardname[0])
            name = el.cardname;
        if (order <= 2) {
            Put(w, "%-8s%8d%8d%8d%8d%8d\n", name, el.eid, el.pid, N(1), N(2), N(3));
        } else {
            // Expand first, so an absent midside node writes a 0 field instead of shifting the
            // fields after it.
            Expand(w, el);
            const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
            Line9(w, name, el, six);
        }
    } else if (el.shape == VIS_SHAPE_QUAD) {
        const char* name = el.twod == 3 ? "CQUADX" : order == 3 ? "CQUAD8" : "CQUAD4";
        if (el.cardname[0])
            name = el.cardname;
        if (order <= 2) {
            Put(w, "%-8s%8d%8d%8d%8d%8d%8d\n", name, el.eid, el.pid, N(1), N(2), N(3), N(4));
        } else {
            Expand(w, el);
            const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
            Line9(w, name, el, six);
            Put(w, "        %8d%8d\n", N(7), N(8));
        }
    } else if (el.shape == VIS_SHAPE_TET) {
        const char* name = el.cardname[0] ? el.cardname : "CTETRA";
        if (order <= 2) {
            Put(w, "%-8s%8d%8d%8d%8d%8d%8d\n", name, el.eid, el.pid, N(1), N(2), N(3), N(4));
        } else if ((el.maxj & 0xffff) == 3) {
            const int six[6] = {N(1), N(3), N(6), N(10), N(2), N(5)};
            Line9(w, name, el, six);
            Put(w, "        %8d%8d%8d%8d\n", N(4), N(7), N(8), N(9));
        } else {
            Expand(w, el);
            const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
            Line9(w, name, el, six);
            Put(w, "        %8d%8d%8d%8d\n", N(7), N(8), N(9), N(10));
        }
    } else if (el.shape == VIS_SHAPE_WED) {
        const char* name = el.cardname[0] ? el.cardname : "CPENTA";
        if (order > 2)
            Expand(w, el);
        const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
        Line9(w, name, el, six);
        if (order > 2) {
            // The continuation takes stored nodes 7, 8, 9, 13, 14, 15, 10, 11 and then 12 on a
            // line of its own.
            Put(w, "        %8d%8d%8d%8d%8d%8d%8d%8d\n", N(7), N(8), N(9), N(13), N(14), N(15), N(10), N(11));
            Put(w, "        %8d\n", N(12));
        }
    } else if (el.shape == VIS_SHAPE_HEX || el.shape == VIS_SHAPE_PYR) {
        const char* name = el.cardname[0] ? el.cardname : "CHEXA";
        if (order > 2)
            Expand(w, el);
        // A pyramid is turned into a hex by vis_ShapePyramidToHex and written as a CHEXA. If the
        // call does not return a hex, nothing is written. The ids are refreshed because the node
        // list was rewritten.
        if (el.shape == VIS_SHAPE_PYR) {
            int shape = el.shape, n = el.n;
            vis_ShapePyramidToHex(&shape, order, &n, el.nodes);
            if (shape != VIS_SHAPE_HEX)
                return;
            el.shape = shape;
            el.n = n;
            Ids(w, el);
        }
        const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
        Line9(w, name, el, six);
        if (order <= 2) {
            Put(w, "        %8d%8d\n", N(7), N(8));
        } else {
            // Quadratic hex continuation order: stored nodes 7 to 12, 17, 18, then 19, 20, 13 to
            // 16.
            Put(w, "        %8d%8d%8d%8d%8d%8d%8d%8d\n", N(7), N(8), N(9), N(10), N(11), N(12), N(17), N(18));
            Put(w, "        %8d%8d%8d%8d%8d%8d\n", N(19), N(20), N(13), N(14), N(15), N(16));
        }
    }
}

void WriteShell(vis_NASFwt* w, Elem& el)
{
    double t[4] = {};
    // Corner thicknesses go onto the card only when CornerThickness finds that they differ from
    // the property's values.
    const bool thick = CornerThickness(w, el, t);
    const int order = el.maxi;
    if (el.shape == VIS_SHAPE_TRI) {
        const char* name = el.cardname[0] ? el.cardname : order == 3 ? "CTRIA6" : "CTRIA3";
        if (order <= 2) {
            // A linear shell carries its material-system text in the field after the nodes, and
            // any thicknesses go on a continuation after three empty fields.
            Put(w, "%-8s%8d%8d%8d%8d%8d%8s\n", name, el.eid, el.pid, N(1), N(2), N(3), el.mcid);
            if (thick)
                Smalls(w, 3, 3, t, true);
            return;
        }
        // Read before Expand, which clears the high bits of maxj. A nonzero low part reorders the
        // six nodes to 1, 3, 6, 2, 5, 4.
        const bool lagrange = (el.maxj & 0xffff) != 0;
        Expand(w, el);
        if (lagrange) {
            const int six[6] = {N(1), N(3), N(6), N(2), N(5), N(4)};
            Line9(w, name, el, six);
        } else {
            const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
            Line9(w, name, el, six);
        }
        // The continuation holds the material-system text, then one empty field, then the three
        // thicknesses.
        if (thick) {
            Put(w, "        %8s", el.mcid);
            Smalls(w, 1, 3, t, true);
        } else if (el.mcid[0]) {
            Put(w, "        %8s\n", el.mcid);
        }
    } else if (el.shape == VIS_SHAPE_QUAD) {
        const char* name = el.cardname[0] ? el.cardname : order == 3 ? "CQUAD8" : "CQUAD4";
        if (order <= 2) {
            Put(w, "%-8s%8d%8d%8d%8d%8d%8d%8s\n", name, el.eid, el.pid, N(1), N(2), N(3), N(4), el.mcid);
            if (thick)
                Smalls(w, 3, 4, t, true);
            return;
        }
        Expand(w, el);
        const int six[6] = {N(1), N(2), N(3), N(4), N(5), N(6)};
        Line9(w, name, el, six);
        // The four thickness fields, or 32 blanks in their place, keep the material-system text in
        // the same column either way.
        Put(w, "        %8d%8d", N(7), N(8));
        if (thick)
            Smalls(w, 0, 4, t, false);
        else
            Text(w, "                                ");
        Put(w, "%8s\n", el.mcid);
    }
}

void WriteBeam(vis_NASFwt* w, Elem& el)
{
    // Only two-node line elements are written; others produce no card.
    if (el.n != 2)
        return;
    // A rod that a reader keeps as a line element is written as the rod it was: as a beam it
    // would lose its torsion constant and stress coefficient.
    if (std::strncmp(el.cardname, "CROD", 4) == 0) {
        // w->usage records, per property id, which card kind uses it. For beams and bars this is
        // recorded before the orientation is checked, so an element that writes no card still
        // marks its property.
        vsy_IntHashInsert(w->usage, el.pid, kUseRod);
        Put(w, "CROD    %8d%8d%8d%8d\n", el.eid, el.pid, el.ids[0], el.ids[1]);
        return;
    }
    const bool bar = std::strncmp(el.cardname, "CBAR", 4) == 0;
    vsy_IntHashInsert(w->usage, el.pid, bar ? kUseCbar : kUseCbeam);
    double v[3] = {};
    if (!OrientVector(w, el.index, el.nodes, v))
        return;
    Put(w, bar ? "CBAR    %8d%8d%8d%8d" : "CBEAM   %8d%8d%8d%8d", el.eid, el.pid, N(1), N(2));
    const int g0 = ElemAssoc(w, kAssocOrient, el.index);
    // A positive orientation-node association writes that node's id and ends the line; otherwise
    // the vector fills three fields.
    if (g0 > 0)
        Put(w, "%8d\n", NodeId(w, g0));
    else
        Smalls(w, 0, 3, v, true);
    // A continuation line is written only when the element has pins or offsets.
    const int pins = ElemAssoc(w, kAssocPins, el.index);
    double off[64] = {};
    const bool offsets = ElemData(w, kDataOffset, el.index, off, 64);
    if (!pins && !offsets)
        return;
    Text(w, "        ");
    if (pins) {
        int flags[12] = {}, pa = 0, pb = 0;
        // The first six of the twelve pin bits belong to end A and the last six to end B; each
        // group becomes one digit-code field.
        vsy_BitsToInts(12, pins, flags);
        vsy_FlagsToDigits(6, flags, &pa);
        vsy_FlagsToDigits(6, flags + 6, &pb);
        Put(w, "%8d%8d", pa, pb);
    } else {
        Put(w, "%8s%8s", " ", " ");
    }
    if (offsets) {
        // The first three offsets belong to end A and the last three to end B, each turned into
        // its own node's displacement system. If either system is unknown, both offsets are left
        // off and only the line end is written.
        double a[3] = {}, b[3] = {};
        if (ToNodeSystem(w, NodeAssoc(w, kAssocCsys, el.nodes[0]), el.nodes[0], off, a) &&
            ToNodeSystem(w, NodeAssoc(w, kAssocCsys, el.nodes[1]), el.nodes[1], off + 3, b)) {
            Smalls(w, 0, 3, a, false);
            Smalls(w, 0, 3, b, false);
        }
    }
    Text(w, "\n");
}

void WriteGap(vis_NASFwt* w, Elem& el)
{
    if (el.n < 2)
        return;
    // A positive element system id goes in the field after three zero vector fields. Without one,
    // the orientation vector is used, and no card is written when it cannot be found.
    const int cid = ElemAssoc(w, kAssocCsys, el.index);
    if (cid > 0) {
        Put(w, "CGAP    %8d%8d%8d%8d%8.4f%8.4f%8.4f%8d\n", el.eid, el.pid, N(1), N(2), 0.0, 0.0, 0.0, cid);
        return;
    }
    double v[3] = {};
    if (OrientVector(w, el.index, el.nodes, v))
        Put(w, "CGAP    %8d%8d%8d%8d%8.4f%8.4f%8.4f\n", el.eid, el.pid, N(1), N(2), v[0], v[1], v[2]);
}

void WriteSpring(vis_NASFwt* w, Elem& el)
{
    // Variant 0 writes CELAS1 with the component numbers from types 49 and 50, variant 3 writes
    // CBUSH, and any other variant writes nothing.
    if (el.variant == 0) {
        const int c1 = PropInt(el.eprop, 49, 0), c2 = PropInt(el.eprop, 50, 0);
        vsy_IntHashInsert(w->usage, el.pid, kUseCelas1);
        if (el.n == 1)
            Put(w, "CELAS1  %8d%8d%8d%8d\n", el.eid, el.pid, N(1), c1);
        else
            Put(w, "CELAS1  %8d%8d%8d%8d%8d%8d\n", el.eid, el.pid, N(1), c1, N(2), c2);
        return;
    }
    if (el.variant != 3)
        return;
    vsy_IntHashInsert(w->usage, el.pid, kUseCbush);
    const int cid = ElemAssoc(w, kAssocCsys, el.index);
    // A grounded bush, with one node or both nodes the same, leaves the second node and the three
    // orientation fields blank (32 columns) and then writes the system id.
    if (el.n == 1 || el.nodes[0] == el.nodes[1]) {
        Put(w, "CBUSH   %8d%8d%8d%32s%8d\n", el.eid, el.pid, N(1), "", cid);
        return;
    }
    Put(w, "CBUSH   %8d%8d%8d%8d", el.eid, el.pid, N(1), N(2));
    // The orientation order is a positive system id after three blank fields, then the stored
    // vector for -4, then an orientation node, and finally three blanks with a 0.
    if (cid > 0) {
        Put(w, "%24s%8d", "", cid);
    } else if (cid == -4) {
        double vec[64] = {};
        ElemData(w, kDataVector, el.index, vec, 64);
        Put(w, "%8.4f%8.4f%8.4f", vec[0], vec[1], vec[2]);
    } else {
        const int g0 = ElemAssoc(w, kAssocOrient, el.index);
        if (g0 > 0)
            Put(w, "%8d", NodeId(w, g0));
        else
            Put(w, "%24s%8d", "", 0);
    }
    Text(w, "\n");
    double off[64] = {};
    if (!ElemData(w, kDataOffset, el.index, off, 64))
        return;
    double x[6] = {};
    vis_ConnectCoordsdv(w->connect, 2, el.nodes, x);
    // L is the distance between the two nodes, and a and b are the lengths of the two offset
    // vectors. The card line was already ended above, so zero offsets (a + b below 1e-12) add
    // nothing.
    const double L = std::sqrt((x[3] - x[0]) * (x[3] - x[0]) + (x[4] - x[1]) * (x[4] - x[1]) +
                               (x[5] - x[2]) * (x[5] - x[2]));
    const double a = std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
    const double b = std::sqrt(off[3] * off[3] + off[4] * off[4] + off[5] * off[5]);
    if (a + b < 1e-12)
        return;
    // When the offsets span the element, only the fraction a/L is written, and only when it is not
    // 0.5. For example, L = 2, a = 0.5 and b = 1.5 writes 0.25 after the blank continuation field,
    // while a = b = 1 writes nothing. Otherwise the continuation holds a 0 in its third field and
    // end A's offset.
    if (L > 0.0 && std::fabs(a + b - L) / L < 1e-4) {
        const double s = a / L;
        if (std::fabs(s - 0.5) > 1e-4)
            Smalls(w, 1, 1, &s, true);
    } else {
        Put(w, "                %8d", 0);
        Smalls(w, 0, 3, off, true);
    }
}

// Fields of RBE2 and RBE3 after the header: five on the first line, eight on each
// continuation line (which begins with eight blanks).
struct FieldRun
{
    vis_NASFwt* w;
    // Unused by the methods shown.
    int used = 5;
    // The RBE2 and RBE3 headers leave five free fields on their first line, so room starts at 5.
    // For seven ids, five go on that line and two on the next.
    int room = 5;
    void next()
    {
        // A full line is ended and a new one begins with the 8-blank continuation field, which
        // leaves eight fields on each continuation.
        if (room == 0) {
            Text(w, "\n        ");
            room = 8;
        }
        --room;
    }
    void integer(int v)
    {
        next();
        Put(w, "%8d", v);
    }
    void real(double v)
    {
        next();
        Small(w, v);
    }
};

void WriteRigid(vis_NASFwt* w, Elem& el)
{
    vis_EProp* ep = el.eprop;
    // Default rows by variant. Variant 0 sets mask 63 in the first type-85 row and the second
    // type-86 row. Variants 1 and 4 swap these and give the second row weight 1. Variant 2 keeps
    // zeros, and any other variant writes nothing.
    int m85[2] = {0, 0}, m86[2] = {0, 0};
    double weights[2] = {0.0, 0.0};
    if (el.variant == 0) {
        m85[0] = 63;
        m86[1] = 63;
    } else if (el.variant == 1 || el.variant == 4) {
        m86[0] = 63;
        m85[1] = 63;
        weights[1] = 1.0;
    } else if (el.variant != 2) {
        return;
    }
    // A type 83 value of 0 or unset means 2. At least two rows are always allocated, so indices 0
    // and 1 are valid below.
    int limit = PropInt(ep, 83, 0);
    if (limit == 0)
        limit = 2;
    const int rows = limit > 2 ? limit : 2;
    Work<int> r85(rows), r86(rows);
    Work<double> r84(rows);
    if (!r85 || !r86 || !r84)
        return;
    // Each row gets its default first; flagged property types then overwrite them. Rows past the
    // second default to 0.
    for (int k = 0; k < rows; ++k) {
        r85[k] = k < 2 ? m85[k] : 0;
        r86[k] = k < 2 ? m86[k] : 0;
        r84[k] = k < 2 ? weights[k] : 0.0;
    }
    if (PropHas(ep, 85))
        PropInts(ep, 85, rows, r85.p);
    if (PropHas(ep, 86))
        PropInts(ep, 86, rows, r86.p);
    if (PropHas(ep, 84))
        PropDoubles(ep, 84, rows, r84.p);
    if (el.variant == 0) {
        const bool rbar = std::strncmp(el.cardname, "RBAR", 4) == 0;
        // Without an RBAR name and with a first-row mask of 63, the first node is independent, the
        // rest are dependent under the second row's type-86 code, and an RBE2 is written. An RBAR
        // name with that mask writes 123456 for the independent components. Any other mask needs
        // exactly two nodes.
        if (!rbar && r85[0] == 63) {
            Put(w, "RBE2    %8d%8d%8d", el.eid, N(1), MaskCode(r86[1]));
            FieldRun run{w};
            for (int k = 1; k < el.n; ++k)
                run.integer(el.ids[k]);
            Text(w, "\n");
        } else if (rbar && r85[0] == 63) {
            if (el.n >= 2)
                Put(w, "RBAR    %8d%8d%8d%8d\n", el.eid, N(1), N(2), 123456);
        } else if (el.n == 2) {
            Put(w, "RBAR    %8d%8d%8d%8d%8d%8d%8d\n", el.eid, N(1), N(2), MaskCode(r85[0]), MaskCode(r85[1]),
                MaskCode(r86[0]), MaskCode(r86[1]));
        }
    } else if (el.variant == 1 || el.variant == 4) {
        Put(w, "RBE3    %8d        %8d%8d", el.eid, N(1), MaskCode(r86[0]));
        FieldRun run{w};
        int g = 1;
        // A weight and a component code come before each node while g is below both limit and
        // rows. With the default limit of 2, only the second node gets them. For four nodes the
        // fields are r84[1], code of r85[1], then ids 2, 3 and 4.
        for (int k = 1; k < el.n; ++k) {
            if (g != limit && g < rows) {
                run.real(r84[g]);
                run.integer(MaskCode(r85[g]));
                ++g;
            }
            run.integer(el.ids[k]);
        }
        Text(w, "\n");
    } else if (el.n >= 2) {
        // An RROD is written only for masks [7, 0] or [0, 7] in the type-85 rows; the component
        // code then comes from the other end's type-86 row. Any other pair writes nothing.
        if (r85[0] == 7 && r85[1] == 0)
            Put(w, "RROD    %8d%8d%8d        %8d\n", el.eid, N(1), N(2), MaskCode(r86[1]));
        else if (r85[0] == 0 && r85[1] == 7)
            Put(w, "RROD    %8d%8d%8d%8d\n", el.eid, N(1), N(2), MaskCode(r86[0]));
    }
}

void WriteMass(vis_NASFwt* w, Elem& el)
{
    vis_EProp* ep = el.eprop;
    const int cid = ElemAssoc(w, kAssocCsys, el.index);
    // Type 51 (mass) writes CONM2, with its offset from type 52 and its six inertia values from
    // type 53. Without type 51, type 54 writes CONM1 with its 21 values split 5, 8 and 8.
    if (PropHas(ep, 51)) {
        double m = 0.0, off[3] = {}, in[6] = {};
        PropDoubles(ep, 51, 1, &m);
        PropDoubles(ep, 52, 3, off);
        PropDoubles(ep, 53, 6, in);
        // A positive system id that exists turns the offset into that system at the element's
        // first node.
        if (cid > 0 && System(w, cid)) {
            double turned[3] = {};
            ToNodeSystem(w, cid, el.nodes[0], off, turned);
            std::memcpy(off, turned, sizeof off);
        }
        Put(w, "CONM2   %8d%8d%8d", el.eid, N(1), cid);
        Small(w, m);
        Smalls(w, 0, 3, off, true);
        bool any = false;
        // The inertia continuation is written only when some value is nonzero. It holds, in order,
        // values 0, -3, 1, -4, -5 and 2.
        for (double v : in)
            any = any || v != 0.0;
        if (any) {
            const double row[6] = {in[0], -in[3], in[1], -in[4], -in[5], in[2]};
            Smalls(w, 1, 6, row, true);
        }
    } else if (PropHas(ep, 54)) {
        double t[21] = {};
        PropDoubles(ep, 54, 21, t);
        Put(w, "CONM1   %8d%8d%8d", el.eid, N(1), cid);
        Smalls(w, 0, 5, t, true);
        Smalls(w, 1, 8, t + 5, true);
        Smalls(w, 1, 8, t + 13, true);
    }
}

void WriteHeatSurface(vis_NASFwt* w, Elem& el)
{
    // Only variants 6 and 37 are written; others produce no card.
    if (el.variant != 6 && el.variant != 37)
        return;
    const int dim = vis_ShapeDimension(el.shape);
    int local[64] = {}, n = 0;
    const char* kind = nullptr;
    if (dim == 2) {
        // A 2D element uses its edge 0 and writes REV. A three-node edge lists positions 2 then 1
        // after its first node.
        vis_ShapeEdgeNode(el.shape, el.maxi, el.maxj, el.maxk, 0, &n, local);
        if (n == 3) {
            local[1] = 2;
            local[2] = 1;
        }
        kind = "REV";
    } else if (dim == 3) {
        // A 3D element uses face 0 with its node order reversed, and names the card by node count:
        // 3, 4, 6 or 8. Any other count writes no card.
        vis_ShapeFaceNode(el.shape, el.maxi, el.maxj, el.maxk, 0, &n, local);
        int fs = 0, fi = 0, fj = 0;
        vis_ShapeFaceTopo(el.shape, el.maxi, el.maxj, el.maxk, 0, &fs, &fi, &fj);
        vis_ShapeReverse(fs, fi, fj, local);
        kind = n == 3 ? "AREA3" : n == 4 ? "AREA4" : n == 6 ? "AREA6" : n == 8 ? "AREA8" : nullptr;
    }
    if (!kind || n <= 0 || n > el.n)
        return;
    Put(w, "CHBDYG  %8d        %8s\n        ", el.eid, kind);
    for (int k = 0; k < n; ++k)
        Put(w, "%8d", local[k] < el.n ? el.ids[local[k]] : 0);
    Text(w, "\n");
    if (el.eprop)
        Put(w, "CONV    %8d%8d                %8d\n", el.eid, el.pid, n < el.n ? el.ids[n] : 0);
}

#undef N

void WriteElements(vis_NASFwt* w)
{
    Text(w, "$          Elements\n");
    // The usage table is created on the first model write and emptied on later ones, so each deck
    // records only its own elements.
    if (!w->usage)
        w->usage = vsy_IntHashBegin();
    else
        vsy_IntHashClear(w->usage);
    if (!w->usage) {
        w->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kWriteModel, SYS_ERROR_MEMORY, "usage");
        return;
    }
    int most = 0;
    vis_ConnectMaxElemNode(w->connect, &most);
    // The 64 spare entries let Expand lay out a full list of up to 64 nodes.
    Work<int> nodes(static_cast<std::int64_t>(most) + 64), ids(static_cast<std::int64_t>(most) + 64);
    if (!nodes || !ids) {
        w->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kWriteModel, SYS_ERROR_MEMORY, "nodes");
        return;
    }
    // Indexed by shape, giving the property type that may name that shape's card; shapes below
    // VIS_SHAPE_TRI are not looked up.
    static const int kNameTypes[8] = {0, 0, 68, 69, 70, 71, 72, 73};
    for (int e = 1; e <= w->numel; ++e) {
        Elem el{};
        el.index = e;
        vis_ConnectTopology(w->connect, e, &el.shape, &el.maxi, &el.maxj, &el.maxk);
        if (el.shape == VIS_SHAPE_POLYGON || el.shape == VIS_SHAPE_POLYHEDRON || el.shape < 0 ||
            el.shape > VIS_SHAPE_POLYHEDRON)
            continue;
        el.nodes = nodes.p;
        el.ids = ids.p;
        // Zeroed for each element so that entries left by a longer previous element cannot appear
        // as node ids.
        std::memset(nodes.p, 0, sizeof(int) * (static_cast<std::size_t>(most) + 64));
        vis_ConnectElemNode(w->connect, e, &el.n, el.nodes);
        if (el.n <= 0 || el.n > most)
            continue;
        Ids(w, el);
        el.pid = ElemAssoc(w, kAssocPid, e);
        el.eid = ElemId(w, e);
        el.feature = ElemAssoc(w, kAssocKind, e);
        el.variant = ElemAssoc(w, kAssocSpec, e);
        el.twod = ElemAssoc(w, kAssocTwoD, e);
        if (ElemAssoc(w, kAssocMatFlag, e))
            std::snprintf(el.mcid, sizeof el.mcid, "%8d", ElemAssoc(w, kAssocMatSys, e));
        // The stored card name: two ints holding its characters in memory order.
        const int words[2] = {ElemAssoc(w, kAssocName1, e), ElemAssoc(w, kAssocName2, e)};
        // Bytes outside printable ASCII become terminators, so the name ends at the first of them.
        // An int pair whose bytes read "CBAR" followed by four zero bytes gives "CBAR".
        std::memcpy(el.cardname, words, 8);
        for (int k = 0; k < 8; ++k)
            if (el.cardname[k] < ' ' || el.cardname[k] > '~')
                el.cardname[k] = '\0';
        el.cardname[8] = '\0';
        el.eprop = static_cast<vis_EProp*>(Lookup(w->eprops, el.pid));
        // A property may name the card of a shape.
        char stored[9] = {};
        std::memcpy(stored, el.cardname, sizeof stored);
        // The stored name is kept aside and cleared, so that solids and shells use only a name
        // from their property, while beams and rigid elements get the stored name back below.
        el.cardname[0] = '\0';
        if (el.eprop && el.shape >= VIS_SHAPE_TRI && el.shape <= VIS_SHAPE_HEX &&
            PropHas(el.eprop, kNameTypes[el.shape])) {
            char text[128] = "";
            vis_EPropValueString(el.eprop, kNameTypes[el.shape], text);
            std::snprintf(el.cardname, sizeof el.cardname, "%s", text);
        }
        switch (el.feature) {
        case 1: WriteSolid(w, el); break;
        case 2:
        case 3: WriteShell(w, el); break;
        case 4:
            std::memcpy(el.cardname, stored, sizeof stored);
            WriteBeam(w, el);
            break;
        case 5:
            // A rod feature writes a plain two-node CROD and records no usage.
            if (el.n == 2)
                Put(w, "CROD    %8d%8d%8d%8d\n", el.eid, el.pid, el.ids[0], el.ids[1]);
            break;
        case 7: WriteGap(w, el); break;
        case 9: WriteSpring(w, el); break;
        case 10:
            std::memcpy(el.cardname, stored, sizeof stored);
            WriteRigid(w, el);
            break;
        case 13: WriteMass(w, el); break;
        case 14: WriteHeatSurface(w, el); break;
        default: break;
        }
    }
}

// ------------------------------------------------------------ coordinate systems

void WriteCoordSys(vis_NASFwt* w)
{
    Text(w, "$          Coordinate systems\n");
    // Only types 1, 2 and 4 are written, as CORD2R, CORD2C and CORD2S; other types are skipped.
    // The card gives three points: the origin, origin plus the third axis, and origin plus the
    // first axis.
    vsy_HashTableVisit(w->csys, true, [&](int id, void* p) {
        auto* cs = static_cast<vis_CoordSys*>(p);
        const char* card = cs->type == 1 ? "CORD2R* " : cs->type == 2 ? "CORD2C* " : cs->type == 4 ? "CORD2S* " : nullptr;
        if (!card)
            return;
        double o[3] = {}, dc[9] = {};
        vis_CoordSysGetOriginVectorsdv(cs, o, dc);
        const double z[3] = {o[0] + dc[6], o[1] + dc[7], o[2] + dc[8]};
        const double x[3] = {o[0] + dc[0], o[1] + dc[1], o[2] + dc[2]};
        // Large-field layout: id, reference 0, and the origin's x and y on the first line; the
        // origin's z and the z point on the first continuation; the x point on the second.
        Put(w, "%s%16d%16d", card, id, 0);
        Larges(w, 0, 2, o, true);
        Text(w, "*       ");
        Large(w, o[2]);
        Larges(w, 0, 3, z, true);
        Text(w, "*       ");
        Larges(w, 0, 3, x, true);
    });
}

// ------------------------------------------------------------ ids

void EndIds(vis_NASFwt* w)
{
    // The pointers are nulled so NodeId and ElemId return 0 after the tables are freed.
    vsy_Free(w->nodeids);
    vsy_Free(w->elemids);
    w->nodeids = nullptr;
    w->elemids = nullptr;
}

bool MakeIds(vis_NASFwt* w)
{
    // Both tables are 1-based with count + 1 slots, and slot 0 is set to 0 so that index 0 maps to
    // id 0.
    EndIds(w);
    w->nodeids = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(w->numnp) + 1, sizeof(int)));
    w->elemids = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(w->numel) + 1, sizeof(int)));
    if (!w->nodeids || !w->elemids) {
        EndIds(w);
        w->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kWriteModel, SYS_ERROR_MEMORY, "ids");
        return false;
    }
    // Ids in blocks so that the tables ask the grid function once per block.
    const int kBlock = 4096;
    int index[kBlock];
    for (int first = 1; first <= w->numnp; first += kBlock) {
        const int n = w->numnp - first + 1 < kBlock ? w->numnp - first + 1 : kBlock;
        for (int k = 0; k < n; ++k)
            index[k] = first + k;
        // Writing from nodeids + first keeps each id in the slot of its own index.
        vis_GridFunNodeId(w->gridfun, w->nodedup, n, index, w->nodeids + first);
    }
    for (int first = 1; first <= w->numel; first += kBlock) {
        const int n = w->numel - first + 1 < kBlock ? w->numel - first + 1 : kBlock;
        for (int k = 0; k < n; ++k)
            index[k] = first + k;
        vis_GridFunElemId(w->gridfun, w->elemdup, n, index, w->elemids + first);
    }
    w->nodeids[0] = 0;
    w->elemids[0] = 0;
    w->maxnodeid = 0;
    w->maxelemid = 0;
    // The highest ids are kept in the writer, and elements without an id are numbered from the
    // highest. For example, element ids 10, 0, 7, 0 become 10, 11, 7, 12. Nodes with id 0 are not
    // renumbered.
    for (int n = 1; n <= w->numnp; ++n)
        if (w->nodeids[n] > w->maxnodeid)
            w->maxnodeid = w->nodeids[n];
    for (int e = 1; e <= w->numel; ++e)
        if (w->elemids[e] > w->maxelemid)
            w->maxelemid = w->elemids[e];
    // Elements without an id are numbered after the highest, in index order.
    for (int e = 1; e <= w->numel; ++e)
        if (w->elemids[e] == 0)
            w->elemids[e] = ++w->maxelemid;
    return true;
}

} // namespace

// ------------------------------------------------------------ shared helpers

namespace nasfwt {

void Put(vis_NASFwt* w, const char* format, ...)
{
    // Without an open file this writes nothing, as does Text.
    if (!w->file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(w->file, format, args);
    va_end(args);
}

void Text(vis_NASFwt* w, const char* text)
{
    if (w->file)
        std::fputs(text, w->file);
}

void SmallText(double x, char text[17])
{
    // Makes an 8-column field. A formatted number longer than 6 characters is right-aligned in all
    // 8, and a shorter one is right-aligned in 7 with a trailing blank. "1.5" becomes "    1.5 ".
    char t[24];
    vis_FormatReal(x, 8, 1, 1, t);
    if (std::strlen(t) > 6)
        std::snprintf(text, 17, "%8s", t);
    else
        std::snprintf(text, 17, "%7s ", t);
}

void LargeText(double x, char text[17])
{
    // The 16-column form of SmallText: longer than 14 characters right-aligns in 16, and shorter
    // right-aligns in 15 plus a blank.
    char t[24];
    vis_FormatReal(x, 16, 1, 1, t);
    if (std::strlen(t) > 14)
        std::snprintf(text, 17, "%16s", t);
    else
        std::snprintf(text, 17, "%15s ", t);
}

void Small(vis_NASFwt* w, double x)
{
    char text[17];
    SmallText(x, text);
    Text(w, text);
}

void Large(vis_NASFwt* w, double x)
{
    char text[17];
    LargeText(x, text);
    Text(w, text);
}

void Smalls(vis_NASFwt* w, int skip, int n, const double* values, bool newline)
{
    // Writes `skip` empty 8-column fields, then n numbers, then a line end when asked.
    for (int k = 0; k < skip; ++k)
        Text(w, "        ");
    for (int k = 0; k < n; ++k)
        Small(w, values[k]);
    if (newline)
        Text(w, "\n");
}

void Larges(vis_NASFwt* w, int skip, int n, const double* values, bool newline)
{
    // The same as Smalls with 16-column fields.
    for (int k = 0; k < skip; ++k)
        Text(w, "                ");
    for (int k = 0; k < n; ++k)
        Large(w, values[k]);
    if (newline)
        Text(w, "\n");
}

int NodeId(vis_NASFwt* w, int index)
{
    // An index out of range, or tables not built (before MakeIds or after EndIds), gives 0.
    return index > 0 && index <= w->numnp && w->nodeids ? w->nodeids[index] : 0;
}

int ElemId(vis_NASFwt* w, int index)
{
    return index > 0 && index <= w->numel && w->elemids ? w->elemids[index] : 0;
}

int NodeKind(vis_NASFwt* w, int index)
{
    return index > 0 && index <= w->numnp ? NodeAssoc(w, kAssocKind, index) : 0;
}

namespace {

template <typename T, typename Params, typename Get>
bool ValuesOf(int n, T* out, Params params, Get get)
{
    // out is zeroed first, so a failed read leaves zeros. The buffer takes the larger of held and
    // n because the getter writes every held value. A property holding 6 values asked for 3 copies
    // the first 3; one holding 2 asked for 4 leaves the last 2 at 0.
    for (int k = 0; k < n; ++k)
        out[k] = T();
    const int held = params();
    if (held <= 0)
        return false;
    Work<T> all(held > n ? held : n);
    if (!all)
        return false;
    for (int k = 0; k < (held > n ? held : n); ++k)
        all[k] = T();
    get(all.p);
    for (int k = 0; k < n; ++k)
        out[k] = all[k];
    return true;
}

int EPropCount(vis_EProp* ep, int type)
{
    int flag = 0;
    if (!ep)
        return 0;
    vis_EPropValueFlag(ep, type, &flag);
    if (!flag)
        return 0;
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    // The count is nval times rows, with rows of 0 or below read as 1. Totals of 0 or less, or of
    // 2^24 or more, give 0, so nothing is read.
    const long long total = static_cast<long long>(nval) * (rows > 0 ? rows : 1);
    return total > 0 && total < (1 << 24) ? static_cast<int>(total) : 0;
}

} // namespace

bool PropDoubles(vis_EProp* ep, int type, int n, double* out)
{
    return ValuesOf(n, out, [&] { return EPropCount(ep, type); },
                    [&](double* all) { vis_EPropValueDouble(ep, type, all); });
}

bool PropInts(vis_EProp* ep, int type, int n, int* out)
{
    return ValuesOf(n, out, [&] { return EPropCount(ep, type); },
                    [&](int* all) { vis_EPropValueInteger(ep, type, all); });
}

bool MatDoubles(vis_MProp* mp, int type, int n, double* out)
{
    return ValuesOf(
        n, out,
        [&] {
            int flag = 0, count = 0, datatype = 0;
            vis_MPropValueFlag(mp, type, &flag);
            // Only a flag of exactly 1 counts as a value to read.
            if (flag != 1)
                return 0;
            vis_MPropGetParams(mp, type, &count, &datatype);
            return count > 0 && count < (1 << 24) ? count : 0;
        },
        [&](double* all) { vis_MPropValueDouble(mp, type, all); });
}

int MaskCode(int mask)
{
    int flags[6] = {}, code = 0;
    // The low six bits of the mask become six flags and then one digit-code value.
    vsy_BitsToInts(6, mask, flags);
    vsy_FlagsToDigits(6, flags, &code);
    return code;
}

} // namespace nasfwt

// ------------------------------------------------------------ the object

vis_NASFwt* vis_NASFwtBegin()
{
    // Every field starts zeroed, so all pointers are null and all counts are 0; atype starts at 1.
    auto* w = static_cast<vis_NASFwt*>(vsy_Malloc(sizeof(vis_NASFwt)));
    if (!w) {
        vsy_ErrorReport("NASFwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(w, 0, sizeof *w);
    w->atype = 1;
    return w;
}

void vis_NASFwtEnd(vis_NASFwt* w)
{
    // A null writer is ignored. The file is closed without the error check that CloseFile makes,
    // and ierr is cleared.
    if (!w)
        return;
    w->ierr = 0;
    if (w->file)
        std::fclose(w->file);
    if (w->usage)
        vsy_IntHashEnd(w->usage);
    EndIds(w);
    vsy_Free(w->path);
    vsy_Free(w);
}

void vis_NASFwtWriteModel(vis_NASFwt* w, vis_Model* model, const char* path)
{
    // Steps in order: store the path, open the output, then require a grid function. The
    // connection and the grid properties may be absent; without a connection only the case control
    // and the version line are written.
    if (!SetPath(w, kWriteModel, path ? path : ""))
        return;
    w->file = vsy_FileOpen(w->path, "wb");
    if (!w->file) {
        FileError(w, kWriteModel);
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    w->gridfun = static_cast<vis_GridFun*>(object);
    if (!w->gridfun) {
        w->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWriteModel, SYS_ERROR_NULLOBJECT, "GridFun");
        CloseFile(w, kWriteModel);
        return;
    }
    object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    w->connect = static_cast<vis_Connect*>(object);
    object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GPROP, &object);
    w->gprop = static_cast<vis_GProp*>(object);

    vis_GridFunDupIds(w->gridfun, &w->nodedup, &w->elemdup);
    // Negative counts are clamped to 0 so the id tables and loops stay empty.
    w->numnp = vis_GridFun_Number(w->gridfun, 1);
    w->numel = vis_GridFun_Number(w->gridfun, 4);
    if (w->numnp < 0)
        w->numnp = 0;
    if (w->numel < 0)
        w->numel = 0;
    if (!MakeIds(w)) {
        CloseFile(w, kWriteModel);
        return;
    }
    w->twod = 0;
    // The last element with a nonzero twod association sets w->twod.
    if (w->connect)
        for (int e = 1; e <= w->numel; ++e)
            if (const int v = ElemAssoc(w, kAssocTwoD, e))
                w->twod = v;

    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &w->csys);
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &w->mprops);
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &w->eprops);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMDAT, &w->elemdat);
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &w->lcases);
    // The highest property and material ids default to 0 when a table is missing.
    w->maxpropid = 0;
    w->maxmatid = 0;
    if (w->eprops)
        vsy_HashTableMaxKey(w->eprops, &w->maxpropid);
    if (w->mprops)
        vsy_HashTableMaxKey(w->mprops, &w->maxmatid);
    // Reset for each model, so the temperature sets added by vis_NASFwtWriteState count again from
    // the deck they are written into.
    w->sclass = 0;
    w->atype = 1;
    w->tempset = 0;

    vsy_List* list = nullptr;
    vis_ModelGetList(model, VIS_OBJ_SPROP, &list);
    if (list)
        WriteCaseControl(w, list);
    char version[128] = "";
    vsy_VersionText(version);
    Put(w, "$ %s\n", version);
    if (w->connect) {
        // Bulk cards go in a fixed order: parameters, grids, elements (which fill w->usage),
        // systems, properties, loads, initial conditions, restraints and MPCs.
        Text(w, "BEGIN BULK\n");
        if (list)
            WriteParams(w, list);
        if (w->gprop) {
            int flag = 0;
            vis_GPropValueFlag(w->gprop, 22, &flag);
            if (flag) {
                int value = 0;
                vis_GPropValueInteger(w->gprop, 22, &value);
                Text(w, value ? "PARAM,AUTOSPC,YES\n" : "PARAM,AUTOSPC,NO\n");
            }
        }
        WriteGrids(w);
        WriteElements(w);
        if (w->csys)
            WriteCoordSys(w);
        if (w->eprops || w->mprops)
            WriteProps(w);
        if (w->lcases)
            WriteLoads(w);
        WriteInitCond(w, model);
        WriteRestraints(w, model);
        WriteMpc(w, model);
        Text(w, "ENDDATA\n");
    }
    CloseFile(w, kWriteModel);
    // The id tables are freed after each model write, so they are rebuilt each time.
    EndIds(w);
}

// ------------------------------------------------------------ the sets of a deck

namespace {

// Cards whose first field (and, for TEMPD, every other field) is the id of a load,
// temperature, constraint or initial-condition set.
const char* const kSetCards[] = {"DAREA",  "DLOAD",   "FORCE",  "FORCE1", "FORCE2", "GRAV",    "LOAD",
                                 "MOMENT", "MOMENT1", "MOMENT2", "MPC",    "MPCADD", "PLOAD",   "PLOAD1",
                                 "PLOAD2", "PLOAD4",  "PLOADX1", "QBDY1",  "QBDY2",  "QBDY3",   "QHBDY",
                                 "QVOL",   "RFORCE",  "SLOAD",  "SPC",     "SPC1",   "SPCADD",  "SPCD",
                                 "TEMP",   "TEMPD",   "TEMPP1", "TIC"};

// Field k (1 ..) of a card line: free-field text between commas, else columns of 8 (16 for a
// name ending in "*") after the name's 8; empty beyond the line.
void LineField(const char* line, int length, bool free, bool large, int k, char* out, int size)
{
    // Traced: free-field "SPC,12,5" with k = 1 gives "12". Fixed small k = 1 takes columns 8 to
    // 15, and large k = 1 takes columns 8 to 23. Blanks and tabs are dropped, and a field past the
    // end of the line is empty.
    int from = 0, to = 0;
    if (free) {
        int field = 0;
        while (from < length && field < k) {
            if (line[from] == ',')
                ++field;
            ++from;
        }
        to = from;
        while (to < length && line[to] != ',')
            ++to;
        if (field < k)
            from = to = length;
    } else {
        const int width = large ? 16 : 8;
        from = 8 + width * (k - 1);
        to = from + width;
    }
    from = from < length ? from : length;
    to = to < length ? to : length;
    int n = 0;
    for (int i = from; i < to && n < size - 1; ++i)
        if (line[i] != ' ' && line[i] != '\t')
            out[n++] = line[i];
    out[n] = '\0';
}

// The positive int a field holds; 0 for any other text.
int FieldId(const char* text)
{
    // "+12" gives 12. "12.0", "-3", "", "+" and values above INT_MAX all give 0, which never
    // raises the highest set.
    long long v = 0;
    int k = 0;
    if (text[0] == '+')
        ++k;
    if (!text[k])
        return 0;
    for (; text[k]; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return 0;
        v = v * 10 + (text[k] - '0');
        if (v > 2147483647LL)
            return 0;
    }
    return static_cast<int>(v);
}

struct DeckSets
{
    // A BEGIN line in an INCLUDE file sets this for the rest of the scan too, since the scan's
    // sets are shared.
    bool bulk = false;      // a BEGIN line was met: only the cards after it count
    int highest = 0;        // the largest set id of all lines
    int highestBulk = 0;    // ... of the lines after BEGIN
    char include[VSY_PATH_BYTES] = {};  // the text of an INCLUDE line whose quoted name goes on
    int includeLength = 0;
    bool includeOpen = false;

    // A line of the deck. An INCLUDE line (with the lines its quoted name goes on to) puts the
    // name of the file it reads into `include` and gives true.
    bool line(const char* text, int length)
    {
        // While a quoted name is still open, each whole line is added to it.
        if (includeOpen)
            return addInclude(text, length);
        if (length >= 7 && vsy_StringNCaseEqual(text, "INCLUDE", 7)) {
            includeLength = 0;
            return addInclude(text + 7, length - 7);
        }
        card(text, length);
        return false;
    }

    bool addInclude(const char* text, int length)
    {
        // Text is added up to the buffer's capacity. A name split over lines is joined without a
        // break: "INCLUDE 'dir/" followed by "sub.bdf'" gives "dir/sub.bdf".
        const int room = static_cast<int>(sizeof include) - 1 - includeLength;
        const int n = length < room ? length : room;
        std::memcpy(include + includeLength, text, static_cast<std::size_t>(n > 0 ? n : 0));
        includeLength += n > 0 ? n : 0;
        include[includeLength] = '\0';
        char* first = std::strchr(include, '\'');
        includeOpen = false;
        if (!first) {
            // An unquoted name is the first word after the keyword.
            char* from = include + std::strspn(include, " \t");
            from[std::strcspn(from, " \t")] = '\0';
            std::memmove(include, from, std::strlen(from) + 1);
            // Gives false when the line holds no name.
            return include[0] != '\0';
        }
        char* close = std::strchr(first + 1, '\'');
        if (!close) {
            // A name longer than any path is given up.
            includeOpen = includeLength < static_cast<int>(sizeof include) - 1;
            return false;
        }
        *close = '\0';
        std::memmove(include, first + 1, std::strlen(first + 1) + 1);
        return include[0] != '\0';
    }

    void card(const char* text, int length)
    {
        // The name is up to eight characters, upper-cased, and ends at a comma, blank, tab or '*'.
        // The character after it picks free, large or small fields.
        char name[9];
        int n = 0;
        while (n < length && n < 8 && text[n] != ',' && text[n] != ' ' && text[n] != '\t' && text[n] != '*') {
            const char c = text[n];
            name[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        name[n] = '\0';
        if (n == 0 || name[0] == '$')
            return;
        // Any name starting with BEGIN counts as the bulk marker.
        if (std::strncmp(name, "BEGIN", 5) == 0) {
            bulk = true;
            return;
        }
        bool known = false;
        for (const char* card : kSetCards)
            known = known || std::strcmp(card, name) == 0;
        if (!known)
            return;
        const bool free = n < length && text[n] == ',';
        const bool large = !free && n < length && text[n] == '*';
        const bool tempd = std::strcmp(name, "TEMPD") == 0;
        // TEMPD reads fields 1, 3, 5 and 7; every other card reads field 1 only.
        for (int k = 1; k <= (tempd ? 7 : 1); k += 2) {
            char field[40];
            LineField(text, length, free, large, k, field, sizeof field);
            const int id = FieldId(field);
            if (id > highest)
                highest = id;
            if (bulk && id > highestBulk)
                highestBulk = id;
        }
    }
};

// INCLUDE files deeper than this, or more of them than this, are not followed: a file that
// includes itself would never end.
constexpr int kIncludeDepth = 16;
constexpr int kIncludeFiles = 1000;

struct DeckScan
{
    // One DeckSets is shared by the deck and all its INCLUDE files, so their ids and BEGIN state
    // add up in one place.
    DeckSets sets;
    char folder[VSY_PATH_BYTES] = {};   // the deck's folder, where relative INCLUDE names are found
    int files = 0;
};

bool ScanDeck(DeckScan& scan, std::FILE* file, long end, int depth);

// The cards of an INCLUDE file count as the deck's own. A file that cannot be opened is passed
// over: the deck reader says so when the deck is read.
void ScanInclude(DeckScan& scan, int depth)
{
    // The count is raised before it is checked, so every attempted file counts toward the limit.
    if (depth >= kIncludeDepth || ++scan.files > kIncludeFiles)
        return;
    const char* name = scan.sets.include;
    int relative = 1;
    vsy_PathIsRelative(name, &relative);
    // Relative names are joined to the deck's folder, which ends in '/'. An empty folder leaves
    // them as they are.
    const std::size_t prefix = relative ? std::strlen(scan.folder) : 0;
    const std::size_t n = std::strlen(name);
    char path[VSY_PATH_BYTES];
    if (prefix + n >= sizeof path)
        return;
    std::memcpy(path, scan.folder, prefix);
    std::memcpy(path + prefix, name, n + 1);
    vsy_StringReplaceChar(path, '\\', '/');
    std::FILE* file = vsy_FileOpen(path, "rb");
    if (!file)
        return;
    // The name has already been copied into path, so a nested scan that overwrites
    // scan.sets.include does not affect this call.
    ScanDeck(scan, file, LONG_MAX, depth + 1);
    std::fclose(file);
}

// Reads the lines of the file's first `end` bytes from where it stands. False when the file
// cannot be read.
bool ScanDeck(DeckScan& scan, std::FILE* file, long end, int depth)
{
    // Lines are kept to 160 characters, and longer ones are cut; '\r' is dropped. Reading stops
    // after `end` bytes or at end of file.
    enum { kKept = 160, kBuffer = 65536 };
    char* buffer = static_cast<char*>(vsy_Malloc(kBuffer));
    if (!buffer)
        return false;
    char line[kKept];
    int length = 0;
    long done = 0;
    while (done < end) {
        const long want = end - done < kBuffer ? end - done : kBuffer;
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(want), file);
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (scan.sets.line(line, length))
                    ScanInclude(scan, depth);
                length = 0;
            } else if (c != '\r' && length < kKept) {
                line[length++] = c;
            }
        }
        done += static_cast<long>(got);
    }
    vsy_Free(buffer);
    // A last line without '\n' is still counted.
    if (length > 0 && scan.sets.line(line, length))
        ScanInclude(scan, depth);
    // An unclosed quoted name ends with its file, so it cannot take in the including file's lines.
    scan.sets.includeOpen = false;
    return !std::ferror(file);
}

// The largest set id that the cards of the deck's first `end` bytes use, with those of the
// INCLUDE files they read (its bulk data's when it has a BEGIN line). False when the file
// cannot be read.
bool HighestDeckSet(std::FILE* file, const char* path, long end, int* highest)
{
    *highest = 0;
    // Scans from the start whatever the current position is; the caller seeks again afterwards
    // before writing.
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    void* memory = vsy_Malloc(sizeof(DeckScan));
    if (!memory)
        return false;
    // Built in vsy_Malloc memory by placement new and released with vsy_Free.
    DeckScan* scan = new (memory) DeckScan;
    vsy_StringCopyN(path, scan->folder, sizeof scan->folder);
    vsy_StringReplaceChar(scan->folder, '\\', '/');
    // Keeps the path up to and including its last '/', or nothing when there is none.
    char* slash = std::strrchr(scan->folder, '/');
    *(slash ? slash + 1 : scan->folder) = '\0';
    const bool read = ScanDeck(*scan, file, end, 0);
    *highest = scan->sets.bulk ? scan->sets.highestBulk : scan->sets.highest;
    vsy_Free(memory);
    return read;
}

} // namespace

void vis_NASFwtWriteState(vis_NASFwt* w, vis_RProp* rprop, vis_State* state, const char* path)
{
    if (!SetPath(w, kWriteState, path ? path : ""))
        return;
    // Opens the existing deck for update, so the cards are appended to it rather than written as a
    // new file.
    w->file = vsy_FileOpen(w->path, "rb+");
    if (!w->file) {
        FileError(w, kWriteState);
        return;
    }
    // Cards go in front of a final "ENDDATA" among the last ten bytes, else at the end.
    long at = -1;
    int highest = 0;
    if (std::fseek(w->file, 0, SEEK_END) == 0) {
        const long size = std::ftell(w->file);
        const long from = size > 10 ? size - 10 : 0;
        char tail[11] = {};
        if (size > 0 && std::fseek(w->file, from, SEEK_SET) == 0) {
            // Traced: a deck ending "ENDDATA\n" has ENDDATA at offset 2 of its last ten bytes, and
            // one ending "ENDDATA\r\n" at offset 1. Both fit in the nine-byte span checked.
            const std::size_t got = std::fread(tail, 1, static_cast<std::size_t>(size - from), w->file);
            const std::size_t span = got < 9 ? got : 9;
            for (std::size_t k = 0; k + 7 <= span; ++k)
                if (std::memcmp(tail + k, "ENDDATA", 7) == 0) {
                    at = from + static_cast<long>(k);
                    break;
                }
        }
        // The state's set joins none of the deck's own.
        if (size > 0 && !HighestDeckSet(w->file, w->path, at >= 0 ? at : size, &highest)) {
            FileError(w, kWriteState);
            CloseFile(w, kWriteState);
            return;
        }
        // Writing starts on the found ENDDATA, overwriting it, or else at the end of the file. The
        // seek is also the positioning call that C requires between reading and writing an update
        // stream.
        if (std::fseek(w->file, at >= 0 ? at : 0, at >= 0 ? SEEK_SET : SEEK_END) != 0)
            std::clearerr(w->file);
    }
    int nument = 0, parent = 0, child = 0, datatype = 0, nvalue = 0;
    void* object = nullptr;
    // The state and its result property are both needed; with either one null the grid function
    // stays null and the error below is reported.
    if (state && rprop) {
        vis_StateInq(state, &nument, &parent, &child, &datatype);
        vis_StateNumDerive(state, &nvalue);
        vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &object);
    }
    w->gridfun = static_cast<vis_GridFun*>(object);
    if (!w->gridfun) {
        w->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWriteState, SYS_ERROR_NULLOBJECT, "GridFun");
        CloseFile(w, kWriteState);
        return;
    }
    char label[1024] = "";
    int flag = 0;
    // Type 9 of the result property gives the label when flagged; otherwise the label is built
    // from the result type and its components.
    vis_RPropValueFlag(rprop, 9, &flag);
    if (flag) {
        vis_RPropValueString(rprop, 9, label);
    } else {
        int ncomp = 0, comps[4] = {};
        char extra[VIS_RPROP_NAME] = "";
        vis_RPropGetComp(rprop, &ncomp, comps, extra);
        vis_RTypeLabel(rprop->type, ncomp, comps, extra, label);
    }
    // Only node states with 1 value (TEMP) or 3 values (FORCE) per entry are written; anything
    // else writes only ENDDATA.
    if (parent == 1 && (nvalue == 1 || nvalue == 3)) {
        // Worked ids: a deck whose highest set is 40 gets set 41. A second state written with the
        // same writer rescans the deck, finds 41, and gets 42.
        if (highest > w->tempset)
            w->tempset = highest;
        if (w->tempset == INT_MAX) {
            w->ierr = SYS_ERROR_OVERFLOW;
            vsy_ErrorReport(kWriteState, SYS_ERROR_OVERFLOW, "No set id above the deck's");
            CloseFile(w, kWriteState);
            return;
        }
        const int set = ++w->tempset;
        vis_GridFunDupIds(w->gridfun, &w->nodedup, &w->elemdup);
        Put(w, nvalue == 1 ? "$          Node scalar, %s\n" : "$          Node vector, %s\n", label);
        for (int n = 1; n <= nument; ++n) {
            int stat = 0;
            vis_StateDataStat(state, 1, &n, &stat);
            // Nodes without data in the state are skipped.
            if (!stat)
                continue;
            double v[3] = {};
            vis_StateDatadv(state, 1, &n, v);
            // The id starts as the index, which is what it stays if vis_GridFunNodeId does not set
            // it.
            int id = n;
            vis_GridFunNodeId(w->gridfun, w->nodedup, 1, &n, &id);
            if (nvalue == 1) {
                Put(w, "TEMP*   %16d%16d", set, id);
                Large(w, v[0]);
                Text(w, "\n");
            } else {
                // FORCE* gives set, node, system 0 and scale 1.0; the vector's three values go on
                // the continuation.
                Put(w, "FORCE*  %16d%16d%16d%16f\n*       ", set, id, 0, 1.0);
                Larges(w, 0, 3, v, true);
            }
        }
    }
    // A deck ending "ENDDATA\r\n" written over with nothing before it keeps a stray line
    // end, which readers pass over.
    Text(w, "ENDDATA\n");
    CloseFile(w, kWriteState);
}
